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

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, ReplayGivesTheExpectedScreenAndFiles) {
  const fs::path c = cases_dir() / GetParam();
  TempDir work;
  fs::copy_file(SOLKAVER_HELP_FILE, work.path / "solkaver.hlp");
  if (fs::is_directory(c / "given"))
    fs::copy(c / "given", work.path, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  const std::string args = fs::exists(c / "args") ? trimmed(read_file(c / "args")) : "";
  const ReplayRun r = replay(work.path, c / "keys", args);
  const bool update = std::getenv("SOLKAVER_GOLDEN_UPDATE") != nullptr;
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
}

std::string test_name(const ::testing::TestParamInfo<std::string>& info) {
  std::string n;
  for (char ch : info.param) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, ::testing::ValuesIn(case_names()), test_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Golden);
}  // namespace
