// Golden cases: each folder under tests/golden/cases holds a scripted session
// for the replay tool and what it must give.
//
//   keys     the keys, in replay notation (line breaks are ignored)
//   args     optional: more replay options, e.g. "--adapter mono --dump both"
//   given/   optional: files put into the working directory first
//   screen   what the replay prints: the screen, cursor, beeps, exit or running
//   files/   optional: files the session must leave in the working directory,
//            byte for byte (only these are compared)
//
// SOLKAVER_GOLDEN_UPDATE=1 writes `screen` (and the files already listed in
// files/) from the run instead of comparing; look at them before committing.
// Any other value fails, and so does the variable under CI.
//
// Each file of files/ is also read by an outside reader where one exists,
// in updates too: iconv takes every TXT as code page 437 text (rows of 80,
// and an IMG of the same name has the same characters), ansilove paints
// every ANS as the IMG of the same name, and Harbour compiles every PRG and
// restores every Clipper MEM file (Harbour.*). The others (INF, IMG, KPX,
// FoxBASE MEM, and `screen` itself) are snapshots of the program's own
// output: a change to them is looked at, not proved.
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace fs = std::filesystem;

namespace {
fs::path cases_dir() { return fs::path(SOLKAVER_GOLDEN_DIR) / "cases"; }

std::vector<std::string> case_names() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(cases_dir(), ec))
    if (e.is_directory() && fs::exists(e.path() / "keys")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void write_file(const fs::path& p, const std::string& bytes) {
  std::ofstream f(p, std::ios::binary);
  f << bytes;
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

// A single-quoted shell word.
std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct ReplayRun {
  std::string out;
  int status = -1;
};

ReplayRun replay(const fs::path& dir, const fs::path& keys, const std::string& args) {
  std::string cmd = std::string(SOLKAVER_REPLAY) + " --dir " + quoted(dir.string()) + " " + args +
                    " --keys-file " + quoted(keys.string()) + " 2>&1";
  ReplayRun r;
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p.get())) > 0) r.out.append(buf, n);
  const int st = pclose(p.release());
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

int run_shell(const std::string& cmd) {
  const int st = std::system(cmd.c_str());
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// iconv's UTF-8 of a code page 437 file, split into its lines; empty when it refused.
std::vector<std::string> iconv_lines(const fs::path& file) {
  const std::string cmd = "iconv -f CP437 -t UTF-8 " + quoted(file.string());
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  std::string out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p.get())) > 0;) out.append(buf, n);
  if (pclose(p.release()) != 0) return {};
  std::vector<std::string> lines;
  std::stringstream ss(out);
  for (std::string line; std::getline(ss, line);) lines.push_back(line);
  return lines;
}

size_t code_points(const std::string& s) {
  return size_t(std::count_if(s.begin(), s.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
}

// What iconv finds wrong with a text file: rows of 80 characters ending in
// CR LF, 25, 43 or 50 of them, the characters of the image of the same name.
std::string text_faults(const fs::path& txt, const fs::path& work) {
  const std::vector<std::string> lines = iconv_lines(txt);
  if (lines.empty()) return "iconv does not read it as code page 437";
  if (lines.size() != 25 && lines.size() != 43 && lines.size() != 50) return std::to_string(lines.size()) + " rows";
  for (size_t r = 0; r < lines.size(); r++)
    if (lines[r].empty() || lines[r].back() != '\r' || code_points(lines[r]) != 81)
      return "row " + std::to_string(r) + " is not 80 characters and CR LF";
  fs::path img = txt;
  img.replace_extension(".IMG");
  if (!fs::exists(img)) return "";
  const std::string cells = read_file(img);
  std::string chars;
  for (size_t r = 0; r < lines.size() && (r + 1) * 160 <= cells.size(); r++) {
    for (size_t c = 0; c < 80; c++) chars += cells[(r * 80 + c) * 2];
    chars += "\r\n";
  }
  write_file(work / "image-chars.txt", chars);
  const std::vector<std::string> shown = iconv_lines(work / "image-chars.txt");
  for (size_t r = 0; r < shown.size(); r++)
    if (shown[r] != lines[r]) return "row " + std::to_string(r) + " is not that of " + img.filename().string();
  return shown.size() == lines.size() ? "" : img.filename().string() + " has fewer rows";
}

// ansilove paints the ANSI file and the image of the same name alike.
std::string ansi_faults(const fs::path& ans, const fs::path& work) {
  fs::path img = ans;
  img.replace_extension(".IMG");
  if (!fs::exists(img)) return "no " + img.filename().string() + " of the same screen beside it";
  const fs::path compare = fs::path(SOLKAVER_SOURCE_DIR) / "tests" / "files" / "png_rgb.py";
  const std::string a = (work / "ans.png").string(), i = (work / "img.png").string();
  const std::string cmd = "ansilove -q -c 80 " + quoted(ans.string()) + " -o " + quoted(a) + " >/dev/null 2>&1 && ansilove -q -t bin -c 80 " +
                          quoted(img.string()) + " -o " + quoted(i) + " >/dev/null 2>&1 && /usr/bin/python3 " +
                          quoted(compare.string()) + " " + quoted(a) + " " + quoted(i) + " >/dev/null";
  return run_shell(cmd) == 0 ? "" : "ansilove does not paint it as " + img.filename().string();
}

// A Clipper memory file: its first variable's type byte has the high bit set.
bool clipper_mem(const fs::path& file) {
  const std::string b = read_file(file);
  return b.size() > 11 && (uint8_t(b[11]) & 0x80);
}

// What the outside reader of a golden file finds wrong with it; "" when it
// has none (a snapshot) or it reads the file as it should.
std::string outside_faults(const fs::path& file, const fs::path& work) {
  const std::string ext = file.extension().string();
  if (ext == ".TXT") return text_faults(file, work);
  if (ext == ".ANS") return ansi_faults(file, work);
  // Read in Harbour.*: each PRG compiled, each Clipper MEM file restored.
  if (ext == ".PRG" || (ext == ".MEM" && clipper_mem(file))) return "";
  // Snapshots: no reader outside the program.
  if (ext == ".INF" || ext == ".IMG" || ext == ".KPX" || ext == ".MEM") return "";
  return "no outside reader and not a snapshot kind: say which it is in golden_test.cpp";
}

// SOLKAVER_GOLDEN_UPDATE=1 asks for an update; any other value, or the
// variable under CI, is refused.
bool golden_update() {
  const char* v = std::getenv("SOLKAVER_GOLDEN_UPDATE");
  if (!v) return false;
  if (std::string(v) != "1") ADD_FAILURE() << "SOLKAVER_GOLDEN_UPDATE takes 1 or is not set, not \"" << v << "\"";
  else if (std::getenv("CI")) ADD_FAILURE() << "SOLKAVER_GOLDEN_UPDATE is refused under CI: a CI run compares";
  else return true;
  return false;
}

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, ReplayGivesTheExpectedScreenAndFiles) {
  const fs::path c = cases_dir() / GetParam();
  TempDir work;
  fs::copy_file(SOLKAVER_HELP_FILE, work.path / "solkaver.hlp");
  if (fs::is_directory(c / "given"))
    fs::copy(c / "given", work.path, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  const std::string args = fs::exists(c / "args") ? trimmed(read_file(c / "args")) : "";
  const ReplayRun r = replay(work.path, c / "keys", args);
  const bool update = golden_update();
  if (HasFailure()) return;
  if (update) {
    write_file(c / "screen", r.out);
  } else {
    ASSERT_TRUE(fs::exists(c / "screen")) << "no expected screen; run once with SOLKAVER_GOLDEN_UPDATE=1";
    EXPECT_EQ(r.out, read_file(c / "screen"));
  }
  EXPECT_EQ(r.status, 0) << r.out;
  if (!fs::is_directory(c / "files")) return;
  for (const auto& e : fs::recursive_directory_iterator(c / "files")) {
    if (!e.is_regular_file()) continue;
    const fs::path rel = fs::relative(e.path(), c / "files");
    const fs::path made = work.path / rel;
    if (update) {
      if (fs::exists(made)) write_file(e.path(), read_file(made));
      continue;
    }
    ASSERT_TRUE(fs::exists(made)) << rel << " was not written";
    EXPECT_TRUE(read_file(made) == read_file(e.path())) << rel << " differs";
  }
  for (const auto& e : fs::recursive_directory_iterator(c / "files")) {
    if (!e.is_regular_file()) continue;
    EXPECT_EQ(outside_faults(e.path(), work.path), "") << fs::relative(e.path(), c / "files");
  }
}

std::string test_name(const ::testing::TestParamInfo<std::string>& info) {
  std::string n;
  for (char ch : info.param) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, ::testing::ValuesIn(case_names()), test_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Golden);
}  // namespace
