// The modified state (changes not saved in an Info file), the title that
// shows it, and the emergency Info file written when the program is killed.
#include <fstream>

#include "files/files.h"
#include "harness.h"

namespace fs = std::filesystem;

namespace {
struct Modified : ::testing::Test {
  Session s;
  void SetUp() override { s.start(); }
  void put(const std::string& file, const std::string& bytes) {
    std::ofstream(s.dir.path / file, std::ios::binary) << bytes;
  }
  std::string get(const std::string& file) {
    std::ifstream in(s.dir.path / file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};
}  // namespace

TEST_F(Modified, TheTitleShowsTheFileAndChangesNotSaved) {
  EXPECT_FALSE(design_modified());
  EXPECT_EQ(design_title(), "SOLKAVER");
  s.more("Hello");
  EXPECT_TRUE(design_modified());
  EXPECT_EQ(design_title(), "SOLKAVER *");
  s.more("<F2>I<Ctrl-Y>FORM<Enter>");
  EXPECT_EQ(design_title(), "SOLKAVER - FORM.INF");
  // Other files do not count: only an Info file holds the whole design.
  s.more("!<F2>T<Ctrl-Y>FORM<Enter>");
  EXPECT_EQ(design_title(), "SOLKAVER - FORM.TXT *");
  s.more("<F2>I<Enter>");
  EXPECT_EQ(design_title(), "SOLKAVER - FORM.INF");
  // A load is the new starting point; an overlay is a change.
  s.more("<Alt-Z>Y<Alt-G>I<Down><Enter>");
  EXPECT_FALSE(design_modified());
  s.more("<Alt-O><Down><Enter>");
  EXPECT_TRUE(design_modified());
}

TEST_F(Modified, AnEmergencySaveTakesANewNameAndLoadsBack) {
  EXPECT_EQ(emergency_save(), "");  // nothing to lose
  s.more("Work not saved<F10><Right>B");  // text, then a menu left open
  const std::vector<uint8_t> design = encode_info(capture_info_design());
  // Taken names, whatever their case or kind, are passed over.
  put("RESC0001.INF", "someone's file");
  fs::create_symlink("nowhere/at/all", s.dir.path / "resc0002.inf");
  EXPECT_EQ(emergency_save(), "RESC0003.INF");
  EXPECT_EQ(get("RESC0001.INF"), "someone's file");
  EXPECT_TRUE(fs::is_symlink(s.dir.path / "resc0002.inf"));
  EXPECT_FALSE(fs::exists(s.dir.path / "nowhere"));
  const std::string saved = get("RESC0003.INF");
  EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.end()), design);
  // It is listed by Alt-G and loads back to the same design.
  s.more("<Esc><Esc><Alt-Z>Y");
  ASSERT_NE(encode_info(capture_info_design()), design);
  s.more("<Alt-G>I<Down><Down><Enter>");
  EXPECT_STREQ(Files.prompt.current_name, "RESC0003.INF");
  EXPECT_EQ(encode_info(capture_info_design()), design);
  EXPECT_FALSE(design_modified());
  EXPECT_EQ(emergency_save(), "");
  // Opened from the command line, the same.
  s.more("<Alt-Z>Y");
  EXPECT_TRUE(design_modified());
  EXPECT_EQ(load_info_named("RESC0003"), 1);
  EXPECT_FALSE(design_modified());
}
