// DOS file services on Linux files.
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "harness.h"

namespace {
void write_file(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}
std::string read_all(int h) {
  std::string out;
  char buf[64];
  int n;
  while ((n = dos::read(h, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
  return out;
}
}  // namespace

TEST(Dos, NamesMatchWhateverTheirCase) {
  TempDir d;
  dos::set_working_dir(d.str());
  std::filesystem::create_directory(d.path / "Sub");
  write_file(d.path / "Sub" / "Screen.PRG", "hello");
  for (const char* name : {"sub/screen.prg", "SUB\\SCREEN.PRG", "C:sub\\Screen.prg", "a:\\SUB\\screen.prg"}) {
    int h = dos::open(name, dos::kRead);
    ASSERT_GE(h, 0) << name;
    EXPECT_EQ(read_all(h), "hello");
    dos::close(h);
  }
  // A new file gets the name as given, in the existing directory.
  int h = dos::create("SUB\\New.Txt");
  ASSERT_GE(h, 0);
  EXPECT_EQ(dos::write(h, "abc", 3), 3);
  dos::close(h);
  EXPECT_TRUE(std::filesystem::exists(d.path / "Sub" / "New.Txt"));
  // A drive's root is the working directory as well.
  h = dos::create("A:\\Rooted.Prg");
  ASSERT_GE(h, 0);
  dos::close(h);
  EXPECT_TRUE(std::filesystem::exists(d.path / "Rooted.Prg"));
  EXPECT_FALSE(std::filesystem::exists("/Rooted.Prg"));
  EXPECT_EQ(dos::open("missing.txt", dos::kRead), -1);
  EXPECT_EQ(dos::last_error(), dos::kFileNotFound);
  EXPECT_EQ(dos::open("nodir\\x.txt", dos::kRead), -1);
  EXPECT_EQ(dos::last_error(), dos::kPathNotFound);
  dos::set_working_dir("");
}

// A name is looked up as given, in upper and in lower case before the
// directory is read through: of two files that differ only in case, those
// forms win, in that order, over the one only a listing finds.
TEST(Dos, TheNameAsGivenThenUpperThenLowerCaseComeBeforeAListing) {
  TempDir d;
  dos::set_working_dir(d.str());
  std::filesystem::create_directory(d.path / "SUB");
  std::filesystem::create_directory(d.path / "Sub");
  write_file(d.path / "SUB" / "Data.Txt", "mixed");
  write_file(d.path / "SUB" / "DATA.TXT", "upper");
  write_file(d.path / "SUB" / "data.txt", "lower");
  write_file(d.path / "Sub" / "Only.Txt", "mixed in Sub");
  write_file(d.path / "Sub" / "only.txt", "lower in Sub");
  write_file(d.path / "Sub" / "Solo.Txt", "solo");
  const struct {
    const char* name;
    const char* found;
  } cases[] = {
      {"SUB\\Data.Txt", "mixed"}, {"sub\\Data.TXT", "upper"}, {"SUB\\DATA.TXT", "upper"},
      {"Sub\\ONLY.txt", "lower in Sub"}, {"Sub\\SOLO.txt", "solo"},  // a listing finds it
  };
  for (const auto& c : cases) {
    int h = dos::open(c.name, dos::kRead);
    ASSERT_GE(h, 0) << c.name;
    EXPECT_EQ(read_all(h), c.found) << c.name;
    dos::close(h);
  }
  // Without a listing only the three forms are found.
  EXPECT_EQ(dos::open_without_listing("Sub\\SOLO.txt", dos::kRead), -1);
  int h = dos::open_without_listing("sub\\solo.txt", dos::kRead);  // SUB has no SOLO.TXT
  EXPECT_EQ(h, -1);
  h = dos::open_without_listing("Sub\\Solo.Txt", dos::kRead);
  ASSERT_GE(h, 0);
  EXPECT_EQ(read_all(h), "solo");
  dos::close(h);
  dos::set_working_dir("");
}

TEST(Dos, FileWithoutWritePermissionIsReadOnlyEvenForRoot) {
  TempDir d;
  dos::set_working_dir(d.str());
  write_file(d.path / "ro.inf", "data");
  ::chmod((d.path / "ro.inf").c_str(), 0444);
  EXPECT_TRUE(dos::is_read_only("RO.INF"));
  EXPECT_EQ(dos::open("ro.inf", dos::kReadWrite), -1);
  EXPECT_EQ(dos::last_error(), dos::kAccessDenied);
  EXPECT_EQ(dos::create("ro.inf"), -1);
  EXPECT_EQ(dos::remove("ro.inf"), -1);
  int h = dos::open("ro.inf", dos::kRead);
  EXPECT_GE(h, 0);
  dos::close(h);
  dos::set_working_dir("");
}

TEST(Dos, OnlyRegularFilesOpenAndNothingBlocks) {
  TempDir d;
  dos::set_working_dir(d.str());
  ASSERT_EQ(::mkfifo((d.path / "pipe.prg").c_str(), 0666), 0);
  std::filesystem::create_symlink("/dev/zero", d.path / "zero.inf");
  std::filesystem::create_symlink("/dev/null", d.path / "null.txt");
  write_file(d.path / "plain.txt", "keep");
  std::filesystem::create_symlink(d.path / "plain.txt", d.path / "link.txt");
  // A FIFO without a writer would block a plain open for ever; a device is not a file.
  for (const char* name : {"PIPE.PRG", "zero.inf", "null.txt"}) {
    for (dos::OpenMode mode : {dos::kRead, dos::kWrite, dos::kReadWrite}) {
      EXPECT_EQ(dos::open(name, mode), -1) << name << " " << mode;
      EXPECT_EQ(dos::last_error(), dos::kAccessDenied) << name;
    }
    EXPECT_EQ(dos::create(name), -1) << name;
    EXPECT_EQ(dos::last_error(), dos::kAccessDenied) << name;
  }
  // A link to a regular file is that file; what it is read through blocks as usual.
  int h = dos::open("LINK.TXT", dos::kRead);
  ASSERT_GE(h, 0);
  EXPECT_EQ(read_all(h), "keep");
  dos::close(h);
  h = dos::create("plain.txt");
  ASSERT_GE(h, 0);
  dos::close(h);
  EXPECT_EQ(std::filesystem::file_size(d.path / "plain.txt"), 0u);
  dos::set_working_dir("");
}

TEST(Dos, RenameAndRemove) {
  TempDir d;
  dos::set_working_dir(d.str());
  write_file(d.path / "a.prg", "1");
  write_file(d.path / "b.bak", "2");
  EXPECT_EQ(dos::rename("A.PRG", "b.bak"), -1);  // no replacing on rename
  EXPECT_EQ(dos::remove("B.BAK"), 0);
  EXPECT_EQ(dos::rename("A.PRG", "a.bak"), 0);
  EXPECT_TRUE(std::filesystem::exists(d.path / "a.bak"));
  EXPECT_FALSE(std::filesystem::exists(d.path / "a.prg"));
  dos::set_working_dir("");
}

TEST(Dos, FindFirstAndNextWithWildcards) {
  TempDir d;
  dos::set_working_dir(d.str());
  for (const char* n : {"one.prg", "Two.PRG", "three.inf", "noext", "a_very_long_name.prg", "abcdefgh.prg"})
    write_file(d.path / n, "x");
  std::filesystem::create_directory(d.path / "dir.prg");
  std::vector<std::string> found;
  dos::FindData fd;
  for (int r = dos::find_first("*.prg", dos::kAttrArchive, fd); r == 0; r = dos::find_next(fd)) found.push_back(fd.name);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"ABCDEFGH.PRG", "ONE.PRG", "TWO.PRG"}));
  found.clear();
  for (int r = dos::find_first("*.*", 0, fd); r == 0; r = dos::find_next(fd)) found.push_back(fd.name);
  EXPECT_EQ(found.size(), 5u);
  EXPECT_NE(dos::find_first("*.xyz", 0, fd), 0);
  struct { const char* pattern; const char* name; bool match; } cases[] = {
      {"*.PRG", "screen.prg", true}, {"S?REEN.*", "screen.prg", true}, {"*.*", "noext", true},
      {"*.prg", "screen.prgx", false}, {"a*", "screen", false}, {"screen.*", "screen", true},
      // A trailing star matches nothing too.
      {"A*", "a", true}, {"A*.*", "a", true}, {"ABCDEFGH.PR*", "abcdefgh.prg", true},
  };
  for (auto& c : cases) EXPECT_EQ(dos::wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  dos::set_working_dir("");
}

TEST(Dos, EnvironmentForChildren) {
  dos::set_env("SOLKAVER_TEST_VAR=Type EXIT $_$n$g");
  ASSERT_NE(dos::get_env("SOLKAVER_TEST_VAR"), nullptr);
  EXPECT_STREQ(dos::get_env("SOLKAVER_TEST_VAR"), "Type EXIT $_$n$g");
}

TEST(Dos, AReplacementTouchesNothingUntilItIsInstalled) {
  namespace fs = std::filesystem;
  TempDir d;
  dos::set_working_dir(d.str());
  auto read = [&](const char* name) {
    std::ifstream in(d.path / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  auto files = [&] { return size_t(std::distance(fs::directory_iterator(d.path), fs::directory_iterator{})); };
  write_file(d.path / "design.prg", "old");
  write_file(d.path / "design.bak", "older");
  {
    // Written but not installed: everything as it was, no temporary file.
    dos::Replacement r;
    ASSERT_EQ(r.begin("DESIGN.PRG", "DESIGN.BAK"), dos::Replacement::Begun::kReady);
    EXPECT_TRUE(r.replaces_existing());
    EXPECT_EQ(files(), 3u);  // the temporary file beside it
    EXPECT_EQ(r.write("new", 3), 0);
  }
  EXPECT_EQ(read("design.prg"), "old");
  EXPECT_EQ(read("design.bak"), "older");
  EXPECT_EQ(files(), 2u);
  {
    dos::Replacement r;
    ASSERT_EQ(r.begin("DESIGN.PRG", "DESIGN.BAK"), dos::Replacement::Begun::kReady);
    ASSERT_EQ(r.write("new", 3), 0);
    EXPECT_EQ(r.install(), 0);
  }
  EXPECT_EQ(read("design.prg"), "new");
  EXPECT_EQ(read("design.bak"), "old");
  EXPECT_EQ(files(), 2u);
  // A read-only file, or a backup that could not be replaced, is refused first.
  fs::permissions(d.path / "design.prg", fs::perms(0444));
  EXPECT_EQ(dos::Replacement().begin("DESIGN.PRG", "DESIGN.BAK"), dos::Replacement::Begun::kCannotCreate);
  fs::permissions(d.path / "design.prg", fs::perms(0644));
  fs::permissions(d.path / "design.bak", fs::perms(0444));
  EXPECT_EQ(dos::Replacement().begin("DESIGN.PRG", "DESIGN.BAK"), dos::Replacement::Begun::kCannotBackUp);
  EXPECT_EQ(files(), 2u);
  // A dangling symlink is saved through: its target is made.
  fs::create_symlink("made.txt", d.path / "LINK.TXT");
  {
    dos::Replacement r;
    ASSERT_EQ(r.begin("LINK.TXT", "LINK.BAK"), dos::Replacement::Begun::kReady);
    ASSERT_EQ(r.write("through", 7), 0);
    EXPECT_EQ(r.install(), 0);
  }
  EXPECT_TRUE(fs::is_symlink(d.path / "LINK.TXT"));
  EXPECT_EQ(read("made.txt"), "through");
  // A file that must be new takes no name that anything has.
  EXPECT_EQ(dos::Replacement().begin_new("link.txt"), dos::Replacement::Begun::kTaken);
  {
    dos::Replacement r;
    ASSERT_EQ(r.begin_new("FRESH.INF"), dos::Replacement::Begun::kReady);
    ASSERT_EQ(r.write("x", 1), 0);
    write_file(d.path / "FRESH.INF", "came first");
    EXPECT_EQ(r.install_new(), dos::Replacement::kNameTaken);
  }
  EXPECT_EQ(read("FRESH.INF"), "came first");
  EXPECT_EQ(files(), 5u);
  dos::set_working_dir("");
}
