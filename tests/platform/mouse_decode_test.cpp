// The mouse reports a terminal sends, byte for byte, and what they decode to.
#include <gtest/gtest.h>

#include <string>

#include "platform/terminal.h"

namespace {
using term::KeyStatus;
using term::MouseAction;
using term::MouseReport;

std::string x10(int b, int x, int y) { return std::string("\x1b[M") + char(b + 32) + char(x + 32) + char(y + 32); }

TEST(MouseDecode, ReportsOfBothForms) {
  const struct {
    std::string bytes;
    MouseReport want;
  } cases[] = {
      {"\x1b[<0;1;1M", {MouseAction::Press, 1, 0, 0, 0}},
      {"\x1b[<0;80;25M", {MouseAction::Press, 1, 0, 24, 79}},
      {"\x1b[<1;10;5M", {MouseAction::Press, 2, 0, 4, 9}},
      {"\x1b[<2;10;5M", {MouseAction::Press, 3, 0, 4, 9}},
      {"\x1b[<0;10;5m", {MouseAction::Release, 1, 0, 4, 9}},
      {"\x1b[<32;11;5M", {MouseAction::Drag, 1, 0, 4, 10}},
      {"\x1b[<34;11;5M", {MouseAction::Drag, 3, 0, 4, 10}},
      {"\x1b[<64;3;2M", {MouseAction::WheelUp, 0, 0, 1, 2}},
      {"\x1b[<65;3;2M", {MouseAction::WheelDown, 0, 0, 1, 2}},
      {"\x1b[<4;3;2M", {MouseAction::Press, 1, term::kMouseShift, 1, 2}},
      {"\x1b[<8;3;2M", {MouseAction::Press, 1, term::kMouseAlt, 1, 2}},
      {"\x1b[<16;3;2M", {MouseAction::Press, 1, term::kMouseCtrl, 1, 2}},
      {"\x1b[<28;3;2M", {MouseAction::Press, 1, term::kMouseShift | term::kMouseAlt | term::kMouseCtrl, 1, 2}},
      {"\x1b[<0;300;200M", {MouseAction::Press, 1, 0, 199, 299}},  // beyond X10's reach
      {x10(0, 1, 1), {MouseAction::Press, 1, 0, 0, 0}},
      {x10(3, 7, 4), {MouseAction::Release, 0, 0, 3, 6}},
      {x10(32, 8, 4), {MouseAction::Drag, 1, 0, 3, 7}},
      {x10(65, 8, 4), {MouseAction::WheelDown, 0, 0, 3, 7}},
      {x10(16 + 1, 80, 25), {MouseAction::Press, 2, term::kMouseCtrl, 24, 79}},
  };
  for (const auto& c : cases) {
    const term::MouseDecoded d = term::decode_mouse(c.bytes + "x");
    ASSERT_EQ(d.status, KeyStatus::Key) << testing::PrintToString(c.bytes);
    EXPECT_EQ(d.length, c.bytes.size()) << testing::PrintToString(c.bytes);
    EXPECT_EQ(d.report, c.want) << testing::PrintToString(c.bytes);
  }
}

// Cut reports wait for their rest, or are dropped whole once no more comes;
// malformed ones and reports of what the program has no use for are dropped
// whole, so that none of their bytes is taken for a key.
TEST(MouseDecode, CutMalformedAndUnusedReports) {
  const struct {
    std::string bytes;
    KeyStatus status;
    size_t length;  // with NeedMore: what a time-out drops
  } cases[] = {
      {"\x1b[<", KeyStatus::NeedMore, 3},
      {"\x1b[<0;1", KeyStatus::NeedMore, 6},
      {"\x1b[<0;1;", KeyStatus::NeedMore, 7},
      {"\x1b[<0;1;1", KeyStatus::NeedMore, 8},
      {"\x1b[M", KeyStatus::NeedMore, 3},
      {"\x1b[M !", KeyStatus::NeedMore, 5},
      {"\x1b[<0;1;1X", KeyStatus::NotKey, 9},
      {"\x1b[<;1;1M", KeyStatus::NotKey, 4},
      {"\x1b[<0:1;1;1M", KeyStatus::NotKey, 5},
      {"\x1b[<0;0;1M", KeyStatus::NotKey, 9},       // columns count from 1
      {"\x1b[<66;3;2M", KeyStatus::NotKey, 10},     // the wheel sideways
      {"\x1b[<128;3;2M", KeyStatus::NotKey, 11},    // button 8
      {"\x1b[<35;3;2M", KeyStatus::NotKey, 10},     // a move with no button held
      {"\x1b[<64;3;2m", KeyStatus::NotKey, 10},     // a wheel "release"
      {"\x1b[<1234567;1;1M", KeyStatus::NotKey, 11},
      {std::string("\x1b[M") + char(31) + "!!", KeyStatus::NotKey, 6},
      {std::string("\x1b[M") + " " + char(32) + "!", KeyStatus::NotKey, 6},  // column 0
  };
  for (const auto& c : cases) {
    const term::MouseDecoded d = term::decode_mouse(c.bytes);
    EXPECT_EQ(d.status, c.status) << testing::PrintToString(c.bytes);
    if (c.status == KeyStatus::NeedMore) {
      const term::MouseDecoded t = term::decode_mouse(c.bytes, true);
      EXPECT_EQ(t.status, KeyStatus::NotKey) << testing::PrintToString(c.bytes);
      EXPECT_EQ(t.length, c.length) << testing::PrintToString(c.bytes);
    } else {
      EXPECT_EQ(d.length, c.length) << testing::PrintToString(c.bytes);
    }
  }
  std::string endless = "\x1b[<0;1;";
  endless += std::string(40, '1');
  EXPECT_EQ(term::decode_mouse(endless).status, KeyStatus::NotKey);
}
// No byte of a report reaches the keyboard as a key, in either form.
TEST(MouseDecode, AReportIsNoKey) {
  for (const std::string& bytes : {std::string("\x1b[<0;12;5M"), std::string("\x1b[<0;12;5m"), x10(0, 40, 10), x10(3, 40, 10)}) {
    const term::Decoded d = term::decode_key(bytes + "a");
    EXPECT_EQ(d.status, KeyStatus::NotKey) << testing::PrintToString(bytes);
    EXPECT_EQ(d.length, bytes.size()) << testing::PrintToString(bytes);
    EXPECT_EQ(term::decode_key(bytes.substr(0, bytes.size() - 1)).status, KeyStatus::NeedMore);
  }
}
}  // namespace
