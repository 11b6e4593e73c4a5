// Keys that run out at every key of long sessions. Wherever a command is
// when its keys end (a menu, a dialog, a picker, the band of New Box or Size
// Box, a drag, the help, block mode), the run unwinds through its guards, and
// what it leaves must keep the design's rules as a finished command does.
#include <sys/wait.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "display/keys.h"
#include "harness.h"

namespace fs = std::filesystem;

namespace {

struct Script {
  std::string name, keys;
  pc::Adapter adapter = pc::Adapter::VGA;
  fs::path given = {};  // files put into the working directory first
  std::string design = {};  // an Info file named on the command line
};
void PrintTo(const Script& s, std::ostream* os) { *os << s.name; }

// Sessions of our own, for what the golden cases do not reach.
std::vector<Script> own_scripts() {
  return {
      {"menus",
       "<F10><Right><Right><Enter><Esc><Right>W<Esc><Esc><Left><Left><Down><Down><Up><Esc>"
       "<F2>I<Esc><Esc><Alt-G>S<Esc><Esc><F10><Left><Down><Down><Enter><F10><Left><Down><Down><Enter>"
       "<F10><Right><Right><Right><Right><Left><Esc>"},
      {"pickers and styles",
       "<Down><Down><Right><Right><Alt-B>B<Right><Right><Down><Enter><Right><Right><Right><Right><Right>"
       "<Down><Down><Down><Enter><Up><Left><Alt-C><Right><Down><Grey+><Enter><F10><Right>B<Right><Enter>"
       "<F10><Right>I<Left><Enter><F10><Right>F<Up><Enter><Alt-P><Right><Enter>ab<Ctrl-Q>"
       "<Ctrl-A><Right><Right><Enter>c<Ctrl-Q><Ctrl-A><Esc><Alt-C><Esc>"},
      {"sizing and drags",
       "<Down><Down><Right><Right><Alt-B>D<Right><Right><Right><Right><Right><Right><Right><Right>"
       "<Down><Down><Down><Down><Enter><Up><Up>in<F4><Right><Right><Down><Left><Up><Up><Enter>"
       "<F4><End><PgDn><Home><PgUp><Esc><F3><Right><Right><Down><Enter><Alt-F3><Left><Up><Enter>"
       "<F8><Right><Right><Right><Right><Right><Right><Right><Right><Right><Right><Right><Right><Enter>"
       "<F10><Right>S<Right><Enter><Alt-S><F4><Right><F1>x<Down><Enter><F3><Left><F1>y<Enter><Alt-S>"
       "<Ctrl-L><Alt-D><F10><Right>N<Enter><Right><Down><Esc>"},
      {"help everywhere",
       "ab<F1>x<Alt-S><F1>y<F10><F1>z<Esc><Alt-M><F1>q<Esc><Alt-B><F1>w<Esc><Alt-C><F1>e<Esc>"
       "<Alt-S><Esc><F1>xN"},
      {"block mode",
       "<Down>ONE TWO<Down><Home>THREE<Alt-M>NAME<Ctrl-End><Up><Up><Home><F6><Down><Right><Right>"
       "<Right><Right><Ctrl-B><Ctrl-F><Right><Enter><Alt-C><Right><Enter><F10><Down><Down><Down><Enter>"
       "<Right><Enter><F3><Down><Right><Enter><F8><Down><Down><Enter><Esc><F6><Right><Right><F3><Right>"
       "<Esc><Esc>"},
      {"fields and files",
       "<Down><Down><Alt-M><Ctrl-Y>amount<Enter>N<Ctrl-Y>10<Enter><Ctrl-W><F9><Down><Ctrl-Y>12<Enter>"
       "<Ctrl-W><F9><Esc><Ctrl-P><Down><Enter><Esc><Esc><Ctrl-P><Enter><Esc><F2>I<Ctrl-Y>DEMO<Enter>"
       "<F2>I<Ctrl-Y>DEMO<Enter><Alt-O><Home><Enter><Ctrl-Y>DEMO<Enter><Alt-Z>N<Alt-Z>Y"
       "<Alt-G>I<Down><Enter><Alt-G>I<Enter><Ctrl-Y>NOPE<Enter>x<F2>D<Ctrl-Y>CODE<Enter><Alt-X><Esc>N"},
      // The load of a file named on the command line fails: its message waits first.
      {"a load that fails", "x<F1>y<Alt-B>S<Right><Down><Enter>", pc::Adapter::VGA, {}, "NOSUCH"},
      // A field and a box copied and placed, cancelled, and copied over the heap's edge.
      {"copies",
       "<Alt-M>NAME<Ctrl-W><Down><Down><Alt-B>S<Right><Right><Right><Down><Down><Enter><Up><F8><Right><Right>"
       "<Right><Right><Right><Right><Down><Enter><F8><Down><Esc><Home><Up><Up><Up><F8><Down><Down><Down><Down>"
       "<F1>x<Right><Enter><F8><Right><Right><Ctrl-PgUp><Esc>"},
  };
}

// The golden cases' sessions, with their adapters and given files.
std::vector<Script> golden_scripts() {
  std::vector<Script> out;
  const fs::path cases = fs::path(SOLKAVER_GOLDEN_DIR) / "cases";
  for (const auto& e : fs::directory_iterator(cases)) {
    if (!fs::exists(e.path() / "keys")) continue;
    auto read = [](const fs::path& p) {
      std::ifstream f(p, std::ios::binary);
      std::stringstream ss;
      ss << f.rdbuf();
      return ss.str();
    };
    Script s{e.path().filename().string(), read(e.path() / "keys")};
    const std::string args = fs::exists(e.path() / "args") ? read(e.path() / "args") : "";
    if (args.find("--adapter ega") != std::string::npos) s.adapter = pc::Adapter::EGA;
    if (args.find("--adapter cga") != std::string::npos) s.adapter = pc::Adapter::CGA;
    if (args.find("--adapter mono") != std::string::npos) s.adapter = pc::Adapter::Mono;
    if (fs::exists(e.path() / "given")) s.given = e.path() / "given";
    out.push_back(s);
  }
  return out;
}

// What must hold once a run has unwound, besides the design's own rules.
std::string left_over() {
  std::string why = design_faults();
  const pc::Machine& m = pc::machine();
  if (m.popup_top <= m.popup_bottom) why += "the platform still shows a pop-up; ";
  if (open_menu_windows() != 0) why += "a menu window is open; ";
  if (Help.available != 1) why += "the help is not available again; ";
  return why;
}

// A character typed after another, or an arrow after the same arrow: a key
// wait of the same kind as the one before it.
bool repeats(const std::vector<Input>& keys, size_t n) {
  if (n < 2) return false;
  const uint16_t a = keys[n - 2].key, b = keys[n - 1].key;
  auto typed = [](uint16_t k) { return (k & 0xFF) >= 0x20 && (k & 0xFF) < 0x7F; };
  auto arrow = [](uint16_t k) { return k == key::Up || k == key::Down || k == key::Left || k == key::Right; };
  return (typed(a) && typed(b)) || (arrow(b) && a == b);
}

// Each cut replays its keys from a fresh start, which costs as much as this
// many keys more.
constexpr size_t kStartCost = 40;
// What the cuts of one script may take in all.
constexpr double kCutSeconds = 0.4;

// The lengths to cut the script at, besides its whole length, which took
// `whole` seconds (a cut of n keys takes its share of that): every length
// when they fit the time; otherwise every length but those that end on a
// key of the same kind as the one before, and when even those take too
// long, every k-th of them, spread over the whole script (which ones thus
// follows the speed of the machine). SOLKAVER_KEYS_RUN_OUT=all takes every
// length whatever it costs.
std::vector<size_t> cut_lengths(const std::vector<Input>& keys, double whole) {
  const double per_key = whole / double(keys.size() + kStartCost);
  auto seconds = [&](const std::vector<size_t>& cuts) {
    double t = 0;
    for (size_t n : cuts) t += per_key * double(n + kStartCost);
    return t;
  };
  std::vector<size_t> all;
  for (size_t n = 0; n < keys.size(); n++) all.push_back(n);
  const char* every = std::getenv("SOLKAVER_KEYS_RUN_OUT");
  if ((every && std::string(every) == "all") || seconds(all) <= kCutSeconds) return all;
  std::vector<size_t> kinds;
  for (size_t n : all)
    if (!repeats(keys, n)) kinds.push_back(n);
  const size_t k = size_t(std::ceil(seconds(kinds) / kCutSeconds));
  std::vector<size_t> cuts;
  for (size_t i = 0; i < kinds.size(); i += std::max<size_t>(k, 1)) cuts.push_back(kinds[i]);
  return cuts;
}

// The first n keys of the script on a fresh program: what the run left
// once it unwound ("" when it kept every rule, or the program ended).
std::string cut_after(const Script& sc, const std::vector<Input>& keys, size_t n) {
  Session s(sc.adapter);
  s.design = sc.design;
  if (!sc.given.empty())
    for (const auto& f : fs::directory_iterator(sc.given)) fs::copy_file(f.path(), s.dir.path / f.path().filename());
  s.hl.keys.assign(keys.begin(), keys.begin() + long(n));
  try {
    if (!s.run("")) return "";  // the program ended (a confirmed exit)
    return left_over();
  } catch (const DesignFault& e) {
    return std::string("after a command: ") + e.what();
  }
}

// Plays the whole script, then its first n keys for each n of cut_lengths.
void play_every_length(const Script& sc) {
  std::vector<Input> keys;  // the mouse's reports too
  std::string error;
  ASSERT_TRUE(headless::parse_keys(sc.keys, keys, error)) << error;
  const auto start = std::chrono::steady_clock::now();
  std::string fault = cut_after(sc, keys, keys.size());
  const std::chrono::duration<double> whole = std::chrono::steady_clock::now() - start;
  size_t n = keys.size();
  if (fault.empty()) {
    for (size_t cut : cut_lengths(keys, whole.count())) {
      fault = cut_after(sc, keys, n = cut);
      if (!fault.empty()) break;
    }
  }
  if (!fault.empty())
    ADD_FAILURE() << sc.name << " cut after " << n << " keys (at key " << (n ? headless::notation(keys[n - 1]) : std::string("none")) << "): " << fault;
}

// One test per session (ours and the golden cases'), so that they run side by side.
class KeysRunOut : public ::testing::TestWithParam<Script> {};

TEST_P(KeysRunOut, AtEveryKey) { play_every_length(GetParam()); }

std::string script_name(const ::testing::TestParamInfo<Script>& i) {
  std::string n = i.param.name;
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
}

// The Layers' rectangles and Cells and the fields: what a copy that is
// never placed must leave as it was.
std::string layers_and_fields() {
  std::ostringstream out;
  const LayerDesign d = capture_layers();
  for (const Layer& l : d.layers)
    out << l.rect.top << "," << l.rect.left << "," << l.rect.bottom << "," << l.rect.right << "," << l.field << "," << l.cells << ";";
  out << " heap " << d.cells.size() << " fields " << Fields.field_count << " texts " << Fields.used_bytes;
  // The Cells, as a checksum that a failure can show.
  uint64_t sum = 1469598103934665603ull;
  for (Cell c : d.cells) sum = (sum ^ c) * 1099511628211ull;
  out << " cells " << std::hex << sum;
  return out.str();
}

// A box and a field copied: keys that end anywhere inside the copy's drag
// leave the design as it was before F8.
TEST(KeysRunOutInACopy, AtEveryKeyTheCopyGoesAway) {
  const std::string setup =
      "<Alt-M>NAME<Ctrl-W><Down><Down><Alt-B>S<Right><Right><Right><Down><Down><Enter>xy<Up>";
  for (const char* copy : {"<F8><Right><Right><Down><Ctrl-PgUp><F1>x<Home><End><PgDn><Ctrl-C><Enter>",
                           "<Up><Up><Up><Left><F8><Down><Down><Down><Right><Esc><F8><Down><Down><Down><Enter>"}) {
    SCOPED_TRACE(copy);
    std::vector<uint16_t> before_keys, keys;
    std::string error;
    ASSERT_TRUE(parse_key_codes(setup, before_keys, error)) << error;
    ASSERT_TRUE(parse_key_codes(setup + copy, keys, error)) << error;
    for (size_t f8 = before_keys.size(); f8 < keys.size(); f8++) {
      if (keys[f8] != key::F8) continue;
      Session s;
      s.hl.keys.assign(keys.begin(), keys.begin() + long(f8));
      ASSERT_TRUE(s.run(""));
      const std::string before = layers_and_fields();
      // Every cut from the F8 itself up to the key that places or cancels the copy.
      size_t end = f8 + 1;
      while (end < keys.size() && keys[end] != key::Enter && keys[end] != key::Esc) end++;
      for (size_t n = f8 + 1; n <= end; n++) {
        Session t;
        t.hl.keys.assign(keys.begin(), keys.begin() + long(n));
        ASSERT_TRUE(t.run("")) << n;
        EXPECT_EQ(left_over(), "") << "cut after " << n << " keys";
        EXPECT_EQ(layers_and_fields(), before) << "cut after " << n << " keys";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Ours, KeysRunOut, ::testing::ValuesIn(own_scripts()), script_name);
INSTANTIATE_TEST_SUITE_P(Golden, KeysRunOut, ::testing::ValuesIn(golden_scripts()), script_name);

// The scripts that once left the design unbalanced, played by the replay
// tool, which checks the design when the keys run out (status 3 on a fault).
TEST(KeysRunOutReplay, TheReplayChecksTheEndOfTheKeys) {
  const char* const scripts[] = {
      "<F10><Right>I", "<Alt-B>", "<F2>", "<Alt-M>", "<Alt-S><F1>",
      "<Alt-B>S<Right><Right><Down><Down><Enter><Up><F4>",
  };
  TempDir dir;
  for (const char* keys : scripts) {
    SCOPED_TRACE(keys);
    const std::string cmd = std::string(SOLKAVER_REPLAY) + " --dir '" + dir.str() + "' '" + keys + "' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int st = pclose(p);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0) << out;
    EXPECT_EQ(out.substr(out.size() >= 8 ? out.size() - 8 : 0), "running\n");
  }
}

}  // namespace
