// The folders of src/ stand in layers: each library names in CMakeLists.txt
// the folders below it, and a folder includes only its own headers and those
// of the folders below it. The linker catches calls upwards; this catches
// includes upwards (a type or an inline function used from above).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {
std::string read_file(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Folder -> the folders it links directly, from the solkaver_module lines.
std::map<std::string, std::set<std::string>> declared() {
  std::map<std::string, std::set<std::string>> deps{{"platform", {}}};
  const std::string text = read_file(fs::path(SOLKAVER_SOURCE_DIR) / "CMakeLists.txt");
  const std::regex module(R"(solkaver_module\((\w+) DEPS ([^)]*)\))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), module); it != std::sregex_iterator(); ++it) {
    std::istringstream names((*it)[2].str());
    std::string name;
    auto& d = deps[(*it)[1].str()];
    while (names >> name) d.insert(name.substr(name.rfind('_') + 1));
  }
  return deps;
}

// What is wrong with one line of a file in a folder that may include the
// folders in allowed: empty when nothing is. A quoted include names its
// folder first and never climbs out of it ("../core/core.h" or
// "display/../core/core.h" would reach any folder unseen).
std::string include_fault(const std::string& line, const std::set<std::string>& allowed,
                          const std::string& folder = "display") {
  static const std::regex include(R"re(^\s*#\s*include\s*"([^"]*)")re");
  static const std::regex named(R"(^(\w+)/)");
  // The display's state changes only through its verbs: its changeable view
  // is the display's own.
  static const std::regex changeable(R"(\bTheDisplay\b|\bown_layer\b|\bown_cell\b|\bDisplayState\s*&|extern\s+DisplayState\b)");
  if (folder != "display" && (std::regex_search(line, changeable) || line.find("\"display/state.h\"") != std::string::npos))
    return "changes the display's state outside the display";
  std::smatch m;
  if (!std::regex_search(line, m, include)) return "";
  const std::string path = m[1].str();
  std::smatch f;
  if (path.find("..") != std::string::npos || !std::regex_search(path, f, named))
    return "includes \"" + path + "\", which does not name its folder";
  if (!allowed.count(f[1].str())) return "includes " + f[1].str() + "/";
  return "";
}
}  // namespace

TEST(Layering, AnIncludeMustNameAFolderBelow) {
  const std::set<std::string> display_may{"display", "platform"};
  const struct {
    const char* line;
    bool refused;
  } cases[] = {
      {"#include \"display/display.h\"", false},
      {"#include \"platform/pc.h\"", false},
      {"  #  include \"platform/pc.h\"  // spaced", false},
      {"#include <vector>", false},
      {"int x;  // not an include", false},
      {"#include \"core/core.h\"", true},
      {"#include \"../core/core.h\"", true},
      {"#include\"../core/core.h\"", true},
      {"#include \"display/../core/core.h\"", true},
      {"#include \"./keys.h\"", true},
      {"#include \"keys.h\"", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(!include_fault(c.line, display_may).empty(), c.refused) << c.line;
  // Outside the display its state is read only.
  const std::set<std::string> boxes_may{"boxes", "fields", "ui", "display", "platform"};
  for (const char* line : {"#include \"display/state.h\"", "  TheDisplay.heap.top = 0;", "own_layer(3).field = 2;",
                           "if (Cell* c = own_cell(1, 2, 3)) *c = 0;", "extern DisplayState Display;",
                           "DisplayState& d = const_cast<DisplayState&>(Display);"}) {
    EXPECT_FALSE(include_fault(line, boxes_may, "boxes").empty()) << line;
    EXPECT_TRUE(include_fault(line, display_may, "display").empty()) << line;
  }
  EXPECT_TRUE(include_fault("const Layer& l = layer(Display.lay.layer_count - 1);", boxes_may, "boxes").empty());
}

TEST(Layering, FoldersIncludeOnlyTheFoldersBelowThem) {
  const auto deps = declared();
  ASSERT_GT(deps.size(), 5u);
  // Everything below a folder, refusing a circle on the way.
  std::function<std::set<std::string>(const std::string&, std::set<std::string>)> below =
      [&](const std::string& m, std::set<std::string> path) {
        std::set<std::string> out;
        if (!path.insert(m).second) {
          ADD_FAILURE() << "circle through " << m;
          return out;
        }
        auto it = deps.find(m);
        if (it == deps.end()) return out;
        for (const std::string& d : it->second) {
          out.insert(d);
          for (const std::string& e : below(d, path)) out.insert(e);
        }
        return out;
      };
  int files = 0;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(SOLKAVER_SOURCE_DIR) / "src")) {
    if (!e.is_regular_file()) continue;
    const fs::path rel = fs::relative(e.path(), fs::path(SOLKAVER_SOURCE_DIR) / "src");
    if (rel.begin() == rel.end() || std::next(rel.begin()) == rel.end()) continue;  // src/main.cpp
    const std::string folder = rel.begin()->string();
    ASSERT_TRUE(deps.count(folder)) << folder << " has no library in CMakeLists.txt";
    std::set<std::string> allowed = below(folder, {});
    allowed.insert(folder);
    std::ifstream f(e.path());
    std::string line;
    int n = 0;
    while (std::getline(f, line)) {
      n++;
      const std::string fault = include_fault(line, allowed, folder);
      if (!fault.empty()) ADD_FAILURE() << rel.string() << ":" << n << " " << fault << ", not below " << folder;
    }
    files++;
  }
  EXPECT_GT(files, 20);
}
