// A headless backend that keeps the screen of every key wait, so that a
// test can look at messages and pop-ups that are gone when the keys end.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/pc.h"

// The screen at one key wait.
struct Seen {
  std::vector<std::string> rows;  // UTF-8 text
  std::string attrs;              // two hex digits per Cell, rows after each other
  int cursor_row = 0, cursor_col = 0;
  std::string row(int r) const { return rows[size_t(r)]; }
  // 13 characters of a directory-list row (inside the frame; ASCII names).
  std::string list(int r) const { return rows[size_t(r)].substr(3, 13); }
  int attr(int r, int c) const { return std::stoi(attrs.substr(size_t(r * 160 + c * 2), 2), nullptr, 16); }
};

// Keeps the screen of every key wait.
struct Recorder : headless::Headless {
  std::vector<Seen> seen;
  Input wait_input() override {
    Seen v;
    std::string text = headless::screen_text();
    for (size_t p = 0; p < text.size();) {
      size_t nl = text.find('\n', p);
      v.rows.push_back(text.substr(p, nl - p));
      p = nl == std::string::npos ? text.size() : nl + 1;
    }
    std::string a = headless::screen_attrs();
    a.erase(std::remove(a.begin(), a.end(), '\n'), a.end());
    v.attrs = a;
    v.cursor_row = pc::machine().cursor_row;
    v.cursor_col = pc::machine().cursor_col;
    seen.push_back(v);
    return Headless::wait_input();
  }
  // Whether row `r` began with `text` at some key wait.
  bool seen_on_row(int r, const std::string& text) const {
    for (auto& v : seen)
      if (v.row(r).compare(0, text.size(), text) == 0) return true;
    return false;
  }
};

// Keeps only the top two rows of every key wait, where file messages show.
struct TopRowsRecorder : headless::Headless {
  std::vector<std::string> top_rows;
  Input wait_input() override {
    top_rows.push_back(headless::row_text(0) + "\n" + headless::row_text(1));
    return Headless::wait_input();
  }
  // Whether `text` stood on the top rows at some key wait.
  bool shown(const std::string& text) const {
    for (const std::string& r : top_rows)
      if (r.find(text) != std::string::npos) return true;
    return false;
  }
};
