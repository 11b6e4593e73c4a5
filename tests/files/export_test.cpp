// solkaver-export against the interactive commands of the program.
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <set>
#include <fstream>
#include <map>
#include <memory>

#include "boxes_shape/box_checks.h"
#include "files/design_builder.h"
#include "files/files.h"
#include "files/recorder.h"
#include "files/screens.h"
#include "harness.h"
#include "platform/cp437.h"

namespace fs = std::filesystem;

namespace {
using Bytes = std::vector<uint8_t>;

// A file that cannot be opened reads as empty Bytes, the same as an empty file, so two missing
// files compare equal. A comparison needs a check of size or emptiness beside it to show that
// anything was written.
Bytes read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}
// The temporary stream is closed at the end of the statement, so the bytes are out before an
// exporter process starts to read them. An existing file is truncated in place and keeps its mode
// and links.
void write_file(const fs::path& p, const Bytes& data) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

struct ExportRun {
  // Stays -1 when the command could not be started, and is -1 too when it did not exit normally,
  // so it matches none of the exit codes 0, 1 and 2 the tests expect.
  int status = -1;
  std::string output;
};
// Runs the exporter with `args`; its standard error and output are returned.
// `shell` goes before the command (e.g. "umask 077;"); `streams` sends its output.
ExportRun run_export(const std::string& args, const std::string& shell = "", const char* streams = " 2>&1") {
  ExportRun r;
  // The shell splits this string and nothing in it is quoted, so the paths in `args` must hold no
  // blanks or shell characters.
  const std::string cmd = shell + std::string(SOLKAVER_EXPORT) + " " + args + streams;
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  if (!p) return r;
  char buf[256];
  while (size_t n = std::fread(buf, 1, sizeof buf, p.get())) r.output.append(buf, n);
  // Closed by hand because the deleter would drop the exit status; release() comes first so that
  // the pipe is not closed twice.
  int st = pclose(p.release());
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// The designs the outputs are compared on.
struct Design {
  const char* name;
  InfoDesign (*make)();
};

InfoDesign background_alone() { return DesignBuilder(0x1F).d; }

InfoDesign boxes_and_text() {
  DesignBuilder b(0x07);
  b.text(0, 0, 0, "Customer entry", 0x0E);
  b.text(0, 24, 10, "blinking", 0x8C);
  int box = b.box(3, 5, 12, 60, 1, 0x1E);
  b.text(box, 5, 8, "Name:");
  int inner = b.box(7, 30, 10, 58, 0, 0x4F);
  b.text(inner, 8, 32, "\xB0\xB1\xB2 shades \xDB");
  return b.d;
}

InfoDesign fields() {
  DesignBuilder b(0x17);
  int box = b.box(2, 2, 8, 50, 1, 0x1F);
  b.text(box, 4, 4, "Name");
  InfoField& name = b.field("CUSTNAME", 4, 10, 20, 0x70, 'G', box);
  name.picture = "@!";
  // Kept by the Info file, the picture function reaches both programs.
  b.field("TOTAL", 6, 10, 8, 0x1E, 'S', box).picture_function = "@Z";
  b.text(0, 20, 0, "outside the box");
  return b.d;
}

InfoDesign tall() {
  DesignBuilder b(0x07, 43);
  b.text(0, 42, 0, "the last row of 43");
  b.box(30, 10, 40, 70, 3, 0x2F);
  return b.d;
}

const Design kDesigns[] = {
    {"background alone", background_alone},
    {"boxes and text", boxes_and_text},
    {"fields", fields},
    {"43 rows", tall},
};

// GoogleTest makes a new fixture for each test, so no test sees another's files. Within a test the
// directory is shared, and rounds of a loop overwrite each other's outputs.
struct Export : ::testing::Test {
  TempDir out;
  fs::path at(const std::string& name) { return out.path / name; }
};

// What the program writes for the design: the status line off (F5), the
// Info file loaded from the FILE LOAD Menu, then each command of the FILE
// WRITE Menu.
std::map<std::string, Bytes> interactive(const Bytes& info, int rows) {
  Session s(rows == 43 ? pc::Adapter::EGA : pc::Adapter::VGA, rows);
  Recorder rec;
  pc::set_backend(&rec);
  auto more = [&](const std::string& keys) { feed_main_loop(rec, keys); };
  s.start();
  EXPECT_EQ(Display.video.rows, rows);
  write_file(s.dir.path / "DESIGN.INF", info);
  more("<F5><Alt-G>I<Home><Enter><Ctrl-Y>DESIGN<Enter>");
  EXPECT_EQ(Display.lay.layer_count, int(decode_info(info.data(), info.size()).design.layers.size()));
  std::map<std::string, Bytes> files;
  // The screen shown, straight from video memory (all of it: an image of a
  // taller design goes on below the rows shown).
  const uint8_t* video = pc::machine().colour_mem;
  files["video"] = Bytes(video, video + pc::kMaxRows * 160);
  const struct {
    char entry;
    const char* file;
  } kSaves[] = {{'S', "OUT.IMG"}, {'K', "OUT.KPX"}, {'T', "OUT.TXT"}, {'A', "OUT.ANS"}, {'F', "OUT.MEM"}, {'D', "OUT.PRG"}};
  for (auto& sv : kSaves) {
    more(std::string("<F2>") + sv.entry + "<Ctrl-Y>OUT<Enter>");
    files[sv.file] = read_file(s.dir.path / sv.file);
  }
  more("<F2>C<Ctrl-Y>CLIP<Enter>");
  files["CLIP.MEM"] = read_file(s.dir.path / "CLIP.MEM");
  // The Harbour / Clipper program, chosen with Code Style.
  more("<F10><Left><Enter><Down><Enter><F2>D<Ctrl-Y>HB<Enter>");
  files["HB.PRG"] = read_file(s.dir.path / "HB.PRG");
  return files;
}
}  // namespace

// The files of a screen as their layouts lay it out, from the video memory
// bytes (character, attribute) the session showed: `rows` shown, `image_rows`
// in the image.
std::map<std::string, Bytes> laid_out(const Bytes& video, int rows, int image_rows) {
  const auto cells = [&](int n) { return Bytes(video.begin(), video.begin() + long(n) * 160); };
  std::map<std::string, Bytes> f;
  f["OUT.IMG"] = cells(image_rows);
  f["OUT.KPX"] = {0xFE, 0x01, 0x01, 0x19, 0x50, 0x19, 0x50, 0x01, 0x01, 0x01};
  f["OUT.KPX"].insert(f["OUT.KPX"].end(), video.begin(), video.begin() + long(image_rows) * 160);
  f["OUT.KPX"].push_back(0);
  for (int r = 0; r < rows; r++) {
    for (int c = 0; c < 80; c++) f["OUT.TXT"].push_back(video[size_t(r * 80 + c) * 2]);
    f["OUT.TXT"].insert(f["OUT.TXT"].end(), {'\r', '\n'});
  }
  f["OUT.MEM"] = {'O', 'U', 'T', 0, 0, 0, 0, 0, 0, 0, 0, 'S'};
  f["OUT.MEM"].resize(32, 0);
  f["OUT.MEM"].insert(f["OUT.MEM"].end(), video.begin(), video.begin() + 4000);
  const size_t length = size_t(rows) * 160 + 1;
  f["CLIP.MEM"] = {'C', 'L', 'I', 'P', 0, 0, 0, 0, 0, 0, 0, 'C' | 0x80, 0, 0, 0, 0, uint8_t(length), uint8_t(length >> 8)};
  f["CLIP.MEM"].resize(32, 0);
  const Bytes shown = cells(rows);
  f["CLIP.MEM"].insert(f["CLIP.MEM"].end(), shown.begin(), shown.end());
  f["CLIP.MEM"].insert(f["CLIP.MEM"].end(), {0, 0x1A});
  return f;
}

// The Cells an ANSI file paints (character, attribute), read by its escape
// sequences: ESC [ f homes, ESC [ ... m sets 0 (no blink, normal), 1 (bright),
// 5 (blink), 3N and 4N (the ANSI colour numbers: red 1, green 2, blue 4).
Bytes ansi_cells(const Bytes& ans) {
  Bytes out;
  auto pc_colour = [](int n) { return (n & 1) << 2 | (n & 2) | (n & 4) >> 2; };
  int fg = 0, bg = 0, bright = 0, blink = 0;
  for (size_t i = 0; i < ans.size(); i++) {
    if (ans[i] != 0x1B || i + 1 >= ans.size() || ans[i + 1] != '[') {
      out.push_back(ans[i]);
      out.push_back(uint8_t(blink << 7 | bg << 4 | bright << 3 | fg));
      continue;
    }
    size_t j = i + 2;
    std::string params;
    while (j < ans.size() && ans[j] != 'm' && ans[j] != 'f') params += char(ans[j++]);
    std::stringstream ss(params);
    for (std::string p; std::getline(ss, p, ';');) {
      const int n = std::atoi(p.c_str());
      if (n == 0) bright = blink = 0;
      else if (n == 1) bright = 1;
      else if (n == 5) blink = 1;
      else if (n >= 30 && n <= 37) fg = pc_colour(n - 30);
      else if (n >= 40 && n <= 47) bg = pc_colour(n - 40);
    }
    i = j;
  }
  return out;
}

// The export writes what the session's commands write, and both are the
// screen the session showed as each file's layout has it (the ANSI file as
// its escape sequences paint it).
TEST_F(Export, WritesWhatTheInteractiveCommandsWrite) {
  for (const Design& d : kDesigns) {
    const InfoDesign design = d.make();
    const Bytes info = encode_info(design);
    write_file(at("DESIGN.INF"), info);
    for (int rows : {25, 43, 50}) {
      SCOPED_TRACE(std::string(d.name) + ", " + std::to_string(rows) + " rows");
      ExportRun r = run_export(at("DESIGN.INF").string() + " --prg " + at("out.prg").string() + " --ans " +
                         at("out.ans").string() + " --img " + at("out.img").string() + " --kpx " +
                         at("out.kpx").string() + " --txt " + at("out.txt").string() + " --mem " +
                         at("out.mem").string() + " --clipper-mem " + at("CLIP.MEM").string() + " --rows " +
                         std::to_string(rows));
      ASSERT_EQ(r.status, 0) << r.output;
      EXPECT_EQ(r.output, "");
      r = run_export(at("DESIGN.INF").string() + " --style harbour --prg " + at("HB.PRG").string() + " --rows " +
                     std::to_string(rows));
      ASSERT_EQ(r.status, 0) << r.output;
      std::map<std::string, Bytes> expected = interactive(info, rows);
      // The image covers the background: the screen's rows, or the design's when it has more.
      const int image_rows = std::max(rows, design.layers[0].rect.bottom + 1);
      const Bytes& video = expected["video"];
      for (const auto& [file, bytes] : laid_out(video, rows, image_rows))
        EXPECT_TRUE(expected[file] == bytes) << file << " is not the screen shown";
      EXPECT_TRUE(ansi_cells(expected["OUT.ANS"]) == Bytes(video.begin(), video.begin() + rows * 160))
          << "OUT.ANS does not paint the screen shown";
      EXPECT_EQ(read_file(at("out.img")), expected["OUT.IMG"]);
      EXPECT_EQ(read_file(at("out.kpx")), expected["OUT.KPX"]);
      EXPECT_EQ(read_file(at("out.txt")), expected["OUT.TXT"]);
      EXPECT_EQ(read_file(at("out.ans")), expected["OUT.ANS"]);
      EXPECT_EQ(read_file(at("out.mem")), expected["OUT.MEM"]);
      EXPECT_EQ(read_file(at("out.prg")), expected["OUT.PRG"]);
      EXPECT_FALSE(expected["OUT.PRG"].empty());
      EXPECT_EQ(read_file(at("CLIP.MEM")), expected["CLIP.MEM"]);
      EXPECT_EQ(read_file(at("CLIP.MEM")).size(), size_t(rows) * 160 + 34);
      EXPECT_EQ(read_file(at("HB.PRG")), expected["HB.PRG"]);
      EXPECT_FALSE(expected["HB.PRG"].empty());
      const Bytes hb = read_file(at("HB.PRG"));
      EXPECT_EQ(std::string(hb.begin(), hb.end()).find("@Z") != std::string::npos, std::string(d.name) == "fields");
      EXPECT_EQ(read_file(at("out.img")).size(), size_t(image_rows) * 160);
    }
  }
}

TEST_F(Export, BadInputsAndOutputsWriteNothing) {
  const Bytes info = encode_info(boxes_and_text());
  write_file(at("GOOD.INF"), info);
  write_file(at("SHORT.INF"), Bytes(info.begin(), info.begin() + long(info.size() / 2)));
  write_file(at("keep.img"), {'o', 'l', 'd'});
  // A design at the heap limit: the program deletes its newest box once it is loaded.
  DesignBuilder full(0x07);
  for (int i = 0; i < 6; i++) full.box(0, 0, 24, 79, 0, 0x1F);
  full.box(0, 0, 6, 79, 0, 0x2F);
  ASSERT_EQ(full.d.cells.size(), size_t(kHeapLimit));
  write_file(at("FULL.INF"), encode_info(full.d));
  struct {
    const char* what;
    std::string args;
    std::string named;  // the file the message names
  } cases[] = {
      {"missing input", at("NONE.INF").string() + " --img " + at("keep.img").string(), at("NONE.INF").string()},
      {"damaged input", at("SHORT.INF").string() + " --img " + at("keep.img").string(), at("SHORT.INF").string()},
      {"a directory as input", out.str() + " --img " + at("keep.img").string(), out.str()},
      {"a design at the heap limit", at("FULL.INF").string() + " --img " + at("keep.img").string(),
       at("FULL.INF").string()},
      {"output in a missing directory",
       at("GOOD.INF").string() + " --img " + at("keep.img").string() + " --txt " + at("no/such.txt").string(),
       at("no/such.txt").string() + ": cannot write: No such file or directory"},
  };
  for (auto& c : cases) {
    ExportRun r = run_export(c.args);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << c.what << ": " << r.output;
    EXPECT_NE(r.output.find(c.named), std::string::npos) << c.what << ": " << r.output;
    EXPECT_EQ(read_file(at("keep.img")), (Bytes{'o', 'l', 'd'})) << c.what;
  }
  // Nothing else was left behind.
  int files = 0;
  for (auto& e : fs::directory_iterator(out.path)) files += e.is_regular_file();
  EXPECT_EQ(files, 4);
  // Bad arguments are a usage error.
  EXPECT_EQ(run_export("").status, 2);
  EXPECT_EQ(run_export(at("GOOD.INF").string() + " --rows 30").status, 2);
  EXPECT_EQ(run_export(at("GOOD.INF").string() + " --png x").status, 2);
  // A MEM file named only by its extension would hold a nameless variable.
  EXPECT_EQ(run_export(at("GOOD.INF").string() + " --mem " + at(".mem").string()).status, 2);
  EXPECT_EQ(run_export(at("GOOD.INF").string() + " --clipper-mem " + at(".mem").string()).status, 2);
  EXPECT_FALSE(std::filesystem::exists(at(".mem")));
  EXPECT_EQ(run_export(at("GOOD.INF").string() + " --style clipper --prg " + at("x.prg").string()).status, 2);
  EXPECT_EQ(run_export(at("GOOD.INF").string() + " --prg " + at("x.prg").string() + " --style").status, 2);
  EXPECT_FALSE(std::filesystem::exists(at("x.prg")));
}

TEST_F(Export, HelpGoesToStandardOutputAndFilesFollowTheUmask) {
  ExportRun help = run_export("--help", "", " 2>/dev/null");
  EXPECT_EQ(help.status, 0);
  // rfind() with position 0 can match only at the start, so this tests for a prefix. Standard
  // error was discarded, which proves that the text came on standard output.
  EXPECT_EQ(help.output.rfind("usage: solkaver-export DESIGN.INF [OPTION]...\n", 0), 0u) << help.output;
  write_file(at("GOOD.INF"), encode_info(boxes_and_text()));
  for (const char* mask : {"022", "077"}) {
    // A name for each mask, so that each file is newly created; an existing one would keep its
    // mode and hide the umask's effect.
    const std::string img = std::string("out") + mask + ".img";
    ExportRun r = run_export(at("GOOD.INF").string() + " --img " + at(img).string(),
                             std::string("umask ") + mask + "; ");
    ASSERT_EQ(r.status, 0) << r.output;
    const auto perms = fs::status(at(img)).permissions();
    // Creation mode 0666 without the mask's bits: 0666 less 022 is 0644, and 0666 less 077 is
    // 0600.
    EXPECT_EQ(perms, std::string(mask) == "022" ? fs::perms(0644) : fs::perms(0600)) << mask;
  }
  // A file written again keeps its own mode, whatever the umask.
  ExportRun again = run_export(at("GOOD.INF").string() + " --img " + at("out022.img").string(), "umask 077; ");
  ASSERT_EQ(again.status, 0) << again.output;
  // The file dates from the 022 round above; made anew under umask 077 it would be 0600.
  EXPECT_EQ(fs::status(at("out022.img")).permissions(), fs::perms(0644));
}

namespace {
// The options a text names: "--word" at the start of a line after blanks
// (--help), or after the man page's ".B " or ".BR " (the manual).
std::set<std::string> options_in(const std::string& text) {
  std::set<std::string> out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // The manual writes the two leading hyphens as \-\-, and the doubled backslashes are C++
    // escapes. Each lead already includes the hyphens, so `word` starts with them.
    for (const char* lead : {"  --", ".B \\-\\-", ".BI \\-\\-", ".BR \\-\\-"}) {
      if (line.rfind(lead, 0) != 0) continue;
      std::string word = "--";
      // The name ends at the first character that is neither alphanumeric nor a plain hyphen.
      // "\-\-clipper-mem" gives --clipper-mem, but an escaped hyphen inside the name would cut it
      // to --clipper. The cast keeps bytes above 0x7F from reaching isalnum() as negative values.
      for (size_t i = std::strlen(lead); i < line.size() && (std::isalnum(uint8_t(line[i])) || line[i] == '-'); i++)
        word += line[i];
      out.insert(word);
    }
  }
  return out;
}
}  // namespace

TEST_F(Export, HelpAndTheManualListEveryOptionALineEach) {
  ExportRun help = run_export("--help", "", " 2>/dev/null");
  const std::set<std::string> listed = options_in(help.output);
  const std::set<std::string> all = {"--prg",         "--ans",  "--img",   "--kpx",  "--txt", "--mem",
                                     "--clipper-mem", "--rows", "--style", "--utf8", "--try",  "--help"};
  EXPECT_EQ(listed, all) << help.output;
  for (const std::string& o : all) {
    // Each on one line of its own, with what it does.
    const size_t at = help.output.find("\n  " + o);
    ASSERT_NE(at, std::string::npos) << o;
    const std::string line = help.output.substr(at + 1, help.output.find('\n', at + 1) - at - 1);
    EXPECT_GT(line.size(), 24u) << line;
    EXPECT_LE(line.size(), 80u) << line;
  }
  std::ifstream man(fs::path(SOLKAVER_SOURCE_DIR) / "doc" / "solkaver-export.1");
  const std::string page((std::istreambuf_iterator<char>(man)), {});
  EXPECT_EQ(options_in(page), all) << "the manual page";
}

// An output that is the input, or another output, by any name (a link, a
// path through ".."), is refused before anything is read or written.
TEST_F(Export, AnOutputThatIsTheInputOrAnotherOutputIsRefused) {
  const Bytes info = encode_info(boxes_and_text());
  write_file(at("X.INF"), info);
  fs::create_directory(at("sub"));
  fs::create_symlink(at("X.INF"), at("LINK.INF"));
  fs::create_hard_link(at("X.INF"), at("HARD.INF"));
  const std::string in = at("X.INF").string();
  for (const std::string& args :
       {" --prg " + in, " --txt " + at("LINK.INF").string(), " --img " + at("HARD.INF").string(),
        " --ans " + at("sub/../X.INF").string(), " --txt " + at("a.txt").string() + " --ans " + at("sub/../a.txt").string()}) {
    ExportRun r = run_export(in + args);
    EXPECT_EQ(r.status, 2) << args << ": " << r.output;
    EXPECT_EQ(read_file(at("X.INF")), info) << args;
    EXPECT_FALSE(fs::exists(at("a.txt"))) << args;
  }
}

// The input is read only as far as an Info file can go: a huge one is
// refused at once, with the reason, and never takes the memory it would.
TEST_F(Export, AnInputLargerThanAnyInfoFileIsRefusedUnread) {
  write_file(at("HUGE.INF"), encode_info(boxes_and_text()));
  fs::resize_file(at("HUGE.INF"), uintmax_t(4) << 30);  // sparse: 4 GB that take no room
  ExportRun r = run_export(at("HUGE.INF").string() + " --txt " + at("x.txt").string(), "ulimit -t 20; ");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("larger than any Info file can be (" + std::to_string(kInfoMaxBytes) + " bytes at most)"),
            std::string::npos) << r.output;
  EXPECT_FALSE(fs::exists(at("x.txt")));
}

// Outputs that are not files (a device, standard output by its name, a
// FIFO) are written straight to.
TEST_F(Export, DevicesAndFifosAreWrittenStraightTo) {
  write_file(at("GOOD.INF"), encode_info(boxes_and_text()));
  ASSERT_EQ(run_export(at("GOOD.INF").string() + " --txt " + at("out.txt").string()).status, 0);
  const Bytes txt = read_file(at("out.txt"));
  EXPECT_EQ(run_export(at("GOOD.INF").string() + " --txt /dev/null --img " + at("o.img").string()).status, 0);
  EXPECT_TRUE(fs::exists(at("o.img")));
  ExportRun shown = run_export(at("GOOD.INF").string() + " --txt /dev/stdout", "", " 2>/dev/null");
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(Bytes(shown.output.begin(), shown.output.end()), txt);
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  ExportRun fifo = run_export(at("GOOD.INF").string() + " --txt " + at("fifo").string(),
                              "cat " + at("fifo").string() + " > " + at("got.txt").string() + " & ", " 2>&1; wait");
  EXPECT_EQ(fifo.status, 0) << fifo.output;
  EXPECT_EQ(read_file(at("got.txt")), txt);
}

TEST_F(Export, ADashIsStandardOutputForTheOnlyOutput) {
  write_file(at("GOOD.INF"), encode_info(boxes_and_text()));
  ASSERT_EQ(run_export(at("GOOD.INF").string() + " --txt " + at("out.txt").string()).status, 0);
  const Bytes txt = read_file(at("out.txt"));
  ExportRun r = run_export(at("GOOD.INF").string() + " --txt -", "", " 2>/dev/null");
  EXPECT_EQ(r.status, 0);
  // Equal byte for byte to the file of the same option; standard error is kept out so that no
  // message can mix with the data.
  EXPECT_EQ(Bytes(r.output.begin(), r.output.end()), txt);
  // The exporter inherits this process's current directory, so a "-" taken for a file name would
  // turn up there.
  EXPECT_FALSE(fs::exists(fs::current_path() / "-"));
  // Refused are a dash beside a second output, and a dash for --mem even though it is the only
  // one.
  for (const std::string& args : {" --txt - --ans " + at("x.ans").string(), std::string(" --mem -")}) {
    ExportRun bad = run_export(at("GOOD.INF").string() + args);
    EXPECT_EQ(bad.status, 2) << args;
    EXPECT_FALSE(fs::exists(at("x.ans")));
  }
}

namespace {
// Every character 0x00-0xFF in the top rows, on blue.
InfoDesign every_character() {
  DesignBuilder b(0x1F);
  for (int r = 0; r < 4; r++) {
    std::string row;
    for (int c = 0; c < 64; c++) row += char(r * 64 + c);
    b.text(0, r + 2, 8, row, uint8_t(0x1F + r));
  }
  int box = b.box(10, 5, 15, 40, 1, 0x4E);  // box drawing joins
  b.text(box, 12, 8, "\xC9\xCD\xCB\xBB\xBA\xCE\xC8\xBC \xB0\xB1\xB2\xDB");
  return b.d;
}

Bytes iconv_cp437(const fs::path& file) {
  const std::string cmd = "iconv -f CP437 -t UTF-8 " + file.string();
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  Bytes out;
  char buf[4096];
  while (size_t n = std::fread(buf, 1, sizeof buf, p.get())) out.insert(out.end(), buf, buf + n);
  // Closed by hand, as in run_export(), to check that iconv succeeded; the caller has already made
  // sure that it is installed.
  EXPECT_EQ(pclose(p.release()), 0) << cmd;
  return out;
}

// Valid for the first byte of a character only. 0xE2, which starts the box drawing characters,
// gives 3.
size_t utf8_length(uint8_t lead) { return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

// iconv's UTF-8 of a CP437 file, with the cells (`is_cell` says which bytes
// of the file are cells) of 0x01-0x1F and 0x7F as their glyphs.
Bytes expected_utf8(const Bytes& cp437_file, const Bytes& converted, const std::vector<bool>& is_cell) {
  Bytes out;
  size_t at = 0;
  for (size_t i = 0; i < cp437_file.size(); i++) {
    const uint8_t b = cp437_file[i];
    // Two positions run side by side: `i` goes one byte at a time through the code page file, `at`
    // one whole character through iconv's result.
    const size_t n = utf8_length(converted[at]);
    // iconv leaves these bytes as control characters. A cell of 0x01 takes one byte in `converted`
    // but three as its glyph, so `at` still moves by iconv's length and not by the glyph's.
    if (is_cell[i] && ((b >= 0x01 && b <= 0x1F) || b == 0x7F)) {
      const std::string g = cp437::glyph(b);
      out.insert(out.end(), g.begin(), g.end());
    } else {
      out.insert(out.end(), converted.begin() + long(at), converted.begin() + long(at + n));
    }
    at += n;
  }
  // Both walks must end together; a remainder would mean that the lengths had drifted apart.
  EXPECT_EQ(at, converted.size());
  return out;
}
}  // namespace

TEST_F(Export, Utf8TextAndAnsiAreWhatIconvMakesOfTheCodePage437Files) {
  if (std::system("command -v iconv >/dev/null") != 0) GTEST_SKIP() << "iconv is not installed";
  write_file(at("ALL.INF"), encode_info(every_character()));
  const std::string in = at("ALL.INF").string();
  ASSERT_EQ(run_export(in + " --txt " + at("cp.txt").string() + " --ans " + at("cp.ans").string()).status, 0);
  ASSERT_EQ(run_export(in + " --utf8 --txt " + at("u.txt").string() + " --ans " + at("u.ans").string()).status, 0);
  const Bytes cp_txt = read_file(at("cp.txt")), cp_ans = read_file(at("cp.ans"));
  // The text file's cells are all but the CR LF ending each row of 80.
  std::vector<bool> txt_cells(cp_txt.size(), true);
  // Each row takes 82 bytes, so CR stands at 80, 162 and so on, with LF after it. Left marked as
  // cells, they would be expected as the glyphs of 0x0D and 0x0A.
  for (size_t i = 80; i < cp_txt.size(); i += 82) txt_cells[i] = txt_cells[i + 1] = false;
  EXPECT_EQ(read_file(at("u.txt")), expected_utf8(cp_txt, iconv_cp437(at("cp.txt")), txt_cells));
  // The ANSI file's cells are all but its escape sequences (ESC [ ... m or f).
  std::vector<bool> ans_cells(cp_ans.size(), true);
  for (size_t i = 0; i + 1 < cp_ans.size(); i++) {
    // The design also holds 0x1B as a cell, but there the next character is 0x1C, so the test for
    // '[' tells it from a sequence.
    if (cp_ans[i] != 0x1B || cp_ans[i + 1] != '[') continue;
    size_t j = i;
    while (j < cp_ans.size() && cp_ans[j] != 'm' && cp_ans[j] != 'f') ans_cells[j++] = false;
    // The closing letter belongs to the sequence too; the search then goes on behind it.
    ans_cells[j] = false;
    i = j;
  }
  Bytes u_ans = read_file(at("u.ans"));
  const std::string reset = "\x1b[0m";
  ASSERT_GE(u_ans.size(), reset.size());
  EXPECT_EQ(std::string(u_ans.end() - long(reset.size()), u_ans.end()), reset) << "the ANSI file ends with a reset";
  // The reset is taken off before comparing because the expected bytes, made from the code page
  // file, do not have it.
  u_ans.resize(u_ans.size() - reset.size());
  EXPECT_EQ(u_ans, expected_utf8(cp_ans, iconv_cp437(at("cp.ans")), ans_cells));
  // The glyphs of the control cells and of box drawing, as a terminal shows them.
  const Bytes u_txt = read_file(at("u.txt"));
  const std::string text(u_txt.begin(), u_txt.end());
  // These literals do not come from cp437::glyph(), which the expected bytes above rely on, so a
  // wrong entry there for one of them shows here.
  for (const char* g : {"☺", "☻", "♥", "♪", "◙", "⌂", "╔═╦╗║╬╚╝", "░▒▓█"}) EXPECT_NE(text.find(g), std::string::npos) << g;
}

// The outputs are written as the program's saves are: through a symlink to
// its target, into a hard-linked file in place, with the old mode kept.
TEST_F(Export, OutputsKeepLinksAndMode) {
  write_file(at("GOOD.INF"), encode_info(boxes_and_text()));
  fs::create_directory(at("real"));
  write_file(at("real/OUT.PRG"), Bytes{'o', 'l', 'd'});
  // A relative target is resolved from the link's own directory, so this points to real/OUT.PRG
  // under the test's directory.
  fs::create_symlink("real/OUT.PRG", at("LINK.PRG"));
  write_file(at("HARD.TXT"), Bytes{'o', 'l', 'd'});
  fs::create_hard_link(at("HARD.TXT"), at("real/OTHER.TXT"));
  fs::permissions(at("HARD.TXT"), fs::perms(0600));
  ExportRun r = run_export(at("GOOD.INF").string() + " --prg " + at("LINK.PRG").string() + " --txt " +
                           at("HARD.TXT").string());
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(fs::is_symlink(at("LINK.PRG")));
  // The old content was three bytes, so more than ten means that the output went through the link
  // to its target.
  EXPECT_GT(read_file(at("real/OUT.PRG")).size(), 10u);
  EXPECT_GT(read_file(at("HARD.TXT")).size(), 10u);
  // Both names share one file. Had a new file been renamed over HARD.TXT, OTHER.TXT would still
  // hold the old bytes.
  EXPECT_EQ(read_file(at("real/OTHER.TXT")), read_file(at("HARD.TXT")));
  EXPECT_EQ(fs::status(at("HARD.TXT")).permissions(), fs::perms(0600));
  // Searches the subdirectories as well, since the link's target lies in real/, and no file with
  // this prefix may remain in either place.
  for (auto& e : fs::recursive_directory_iterator(out.path))
    EXPECT_NE(e.path().filename().string().rfind(".solkaver-", 0), 0u) << e.path();
}

// A write past the file size limit fails and is reported: the old output stays.
TEST_F(Export, AWritePastTheFileSizeLimitFailsAndKeepsTheOldFile) {
  write_file(at("GOOD.INF"), encode_info(boxes_and_text()));
  write_file(at("OUT.ANS"), Bytes{'o', 'l', 'd'});
  ExportRun r = run_export(at("GOOD.INF").string() + " --ans " + at("OUT.ANS").string(), "ulimit -f 2; ");
  // By default the system ends a process that writes past this limit with a signal; status 1 and
  // the message show that the exporter got an error and reported it instead.
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("OUT.ANS: cannot write"), std::string::npos) << r.output;
  EXPECT_EQ(read_file(at("OUT.ANS")), (Bytes{'o', 'l', 'd'}));
  for (auto& e : fs::directory_iterator(out.path))
    EXPECT_NE(e.path().filename().string().rfind(".solkaver-", 0), 0u) << e.path();
}
