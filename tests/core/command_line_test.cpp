// The program's command line: the options, and a design opened at start-up
// as the FILE LOAD Menu would open it.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "files/files.h"
#include "harness.h"

namespace fs = std::filesystem;

namespace {
struct ProgramRun {
  int status = -1;
  std::string out;
};

// The real program with `args`; standard output and error as `streams` says.
ProgramRun run_program_with(const std::string& args, const char* streams) {
  const std::string cmd = std::string(SOLKAVER_PROGRAM) + " " + args + streams + " </dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  ProgramRun r;
  char buf[512];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p.get())) > 0;) r.out.append(buf, n);
  const int st = pclose(p.release());
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// An Info file of a design that says "hello" at the top left.
std::vector<uint8_t> hello_design() {
  Session s;
  s.run("hello");
  return info_file_bytes();
}

void write_file(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
}  // namespace

TEST(CommandLine, HelpAndVersionPrintAndExitZero) {
  ProgramRun help = run_program_with("--help", " 2>/dev/null");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: solkaver [OPTION]... [DESIGN.INF]\n", 0), 0u) << help.out;
  for (const char* option : {"--help", "--version"}) EXPECT_NE(help.out.find(std::string("  ") + option), std::string::npos);
  ProgramRun version = run_program_with("--version", " 2>/dev/null");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "SOLKAVER 1.09\n");
}

TEST(CommandLine, AWrongOptionPrintsTheUsageAndExitsTwo) {
  for (const char* args : {"--bogus", "-x", "ONE.INF TWO.INF", "--version=1", "--style", "--style pascal"}) {
    ProgramRun r = run_program_with(args, " 2>&1 >/dev/null");
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.out.find("usage: solkaver [OPTION]... [DESIGN.INF]"), std::string::npos) << args << ": " << r.out;
  }
}

// Without a terminal, a design name alone gets as far as asking for one:
// "-" and whatever follows "--" are names.
TEST(CommandLine, ADashAndWhatFollowsTwoDashesAreNames) {
  for (const char* args : {"CUST.INF", "-", "-- --version", "--style harbour -- -x"}) {
    ProgramRun r = run_program_with(args, " 2>&1");
    EXPECT_EQ(r.status, 1) << args;
    EXPECT_EQ(r.out, "solkaver: needs a terminal\n") << args;
  }
}

TEST(CommandLine, TheDesignNamedIsOpenedBeforeTheFirstKey) {
  const std::vector<uint8_t> bytes = hello_design();
  // The extension may be left out; the name is taken in capitals, as typed at the prompt.
  for (const char* named : {"CUST.INF", "CUST", "cust.inf", "cust"}) {
    Session s;
    write_file(s.dir.path / "CUST.INF", bytes);
    s.design = named;
    s.run("");
    EXPECT_EQ(s.row(0).substr(0, 6), "hello ") << named;
    EXPECT_EQ(s.beeps(), 0);
    EXPECT_EQ(design_faults(), "");
    // The next file command offers the name.
    EXPECT_STREQ(Files.prompt.current_name, "CUST.INF");
  }
}

TEST(CommandLine, SavingTheDesignNamedInSmallLettersKeepsItsNameAndItsBackupInCapitals) {
  const std::vector<uint8_t> bytes = hello_design();
  Session s;
  fs::create_directory(s.dir.path / "sub");
  write_file(s.dir.path / "sub" / "CUST.INF", bytes);
  s.design = "sub/cust";
  s.run("<F2>i<Enter>");
  EXPECT_STREQ(Files.prompt.current_name, "sub/CUST.INF");
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(s.dir.path / "sub")) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"CUST.INF", "CUST.INF.BAK"}));
}

TEST(CommandLine, ADesignThatCannotBeLoadedSaysWhyAndLeavesTheEmptyDesign) {
  struct Case {
    const char* file;  // written into the directory, or nullptr
    const char* says;  // on row 1
  } cases[] = {
      {nullptr, "Can't open CUST.INF: No such file or directory...press any key to continue "},
      {"garbage bytes", "Can't recognize version number...spacebar to continue, any other key to abort"},
  };
  for (const Case& c : cases) {
    Session s;
    if (c.file) std::ofstream(s.dir.path / "CUST.INF", std::ios::binary) << c.file;
    s.design = "CUST.INF";
    s.run("");
    const std::string said = s.row(0) + s.row(1);
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    Session t;
    if (c.file) std::ofstream(t.dir.path / "CUST.INF", std::ios::binary) << c.file;
    t.design = "CUST.INF";
    t.run("x");  // the key that answers the message
    EXPECT_EQ(t.row(1), std::string(80, ' '));
    EXPECT_EQ(t.row(0).substr(0, 20), std::string(20, ' '));
    EXPECT_EQ(Display.lay.layer_count, 1);
    EXPECT_EQ(design_faults(), "");
  }
}
