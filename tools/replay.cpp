// Runs the program on the headless backend with scripted keys and prints the
// screen and state when the keys are used up or the program exits.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "boxes/boxes.h"
#include "core/core.h"
#include "draw/draw.h"
#include "fields/fields.h"
#include "help/help.h"
#include "platform/dos.h"
#include "platform/headless.h"
#include "platform/pc.h"

namespace {
int usage(const std::string& why) {
  if (!why.empty()) std::cerr << "solkaver-replay: " << why << "\n";
  std::cerr << "usage: solkaver-replay [--adapter vga|ega|cga|mono] [--dir DIR] [--dump text|attr|both] "
               "(KEYS | --keys-file FILE)\n";
  return 2;
}
// Runs the program on the keys; the exit status it ended with, -1 when the
// keys ran out first, 3 on a design fault (said on standard error).
int play(bool& fault) {
  try {
    try {
      run_program("", true);
    } catch (const headless::KeysExhausted&) {
      // The keys ran out, perhaps inside a dialog: the command has unwound,
      // and what it left must keep the design's rules as a finished one does.
      check_design();
    }
  } catch (const headless::ProgramExit& e) {
    return e.status;
  } catch (const DesignFault& e) {
    // A debug build found the design broken.
    std::cerr << "solkaver-replay: design fault " << e.what() << "\n";
    fault = true;
  }
  return -1;
}
}  // namespace

int main(int argc, char** argv) {
  pc::Adapter adapter = pc::Adapter::VGA;
  std::string dir, dump = "text", keys_text;
  bool have_keys = false;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--adapter") {
      if (!value(v)) return usage("--adapter needs a value");
      if (v == "vga") adapter = pc::Adapter::VGA;
      else if (v == "ega") adapter = pc::Adapter::EGA;
      else if (v == "cga") adapter = pc::Adapter::CGA;
      else if (v == "mono") adapter = pc::Adapter::Mono;
      else return usage("unknown adapter: " + v);
    } else if (a == "--dir") {
      if (!value(dir)) return usage("--dir needs a value");
    } else if (a == "--dump") {
      if (!value(dump) || (dump != "text" && dump != "attr" && dump != "both")) return usage("--dump takes text, attr or both");
    } else if (a == "--keys-file") {
      if (!value(v) || have_keys) return usage("--keys-file needs one file");
      std::ifstream f(v, std::ios::binary);
      if (!f) return usage("cannot read " + v);
      std::stringstream ss;
      ss << f.rdbuf();
      keys_text = ss.str();
      have_keys = true;
    } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
      return usage("unknown option: " + a);
    } else {
      if (have_keys) return usage("more than one key argument");
      keys_text = a;
      have_keys = true;
    }
  }
  if (!have_keys) return usage("");
  headless::Headless hl;
  std::string error;
  if (!headless::parse_keys(keys_text, hl.keys, error)) return usage(error);

  pc::power_on(adapter);
  pc::set_backend(&hl);
  dos::set_working_dir(dir);
  reset_state();
  bool fault = false;
  const int exit_status = play(fault);
  if (fault) return 3;
  if (dump == "text" || dump == "both") std::cout << headless::screen_text();
  if (dump == "attr" || dump == "both") std::cout << headless::screen_attrs();
  const pc::Machine& m = pc::machine();
  std::cout << "cursor " << m.cursor_row << "," << m.cursor_col << ((m.cursor_shape & 0x2000) ? " hidden" : "") << "\n";
  std::cout << "beeps " << hl.beeps() << "\n";
  if (exit_status >= 0) std::cout << "exit " << exit_status << "\n";
  else std::cout << "running\n";
  return 0;
}
