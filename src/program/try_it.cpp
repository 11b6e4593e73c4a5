// Try It, the part both front ends share: finding Harbour, the private
// directory with the form, its main program and copies of the tables,
// the compile and its messages, the run and how the form ended.
#include "program/try_it.h"

#include <cctype>
#include <set>

#include "platform/dos.h"
#include "platform/pc.h"
#include "platform/process.h"
#include "program/code_walk.h"

namespace tryit {

const char kNeedsHarbour[] = "Try It needs Harbour (hbmk2): make install-harbour, or set SOLKAVER_HBMK2";

namespace {

// The main program and what it leaves behind: names no design can take (a
// design's name has at most eight characters).
const char kMainName[] = "SOLKAVER_TRY";
const char kMainFile[] = "SOLKAVER_TRY.prg";
const char kOutcomeFile[] = "SOLKAVER_TRY.OUT";
const char kExecutable[] = "solkaver_try";
constexpr int kPlainRows = 25;

// Where `make install-harbour` puts hbmk2, below the prefix the program is
// installed in (the directory above its bin/).
const char* const kInstalledHbmk2[] = {"bin/hbmk2"};

// The main program: calls the form (.T. when it was accepted), and says how
// it ended in the outcome file: "accepted", "cancelled", or "error", the
// runtime's message and the form's line where it happened.
std::string main_program(const std::string& procedure) {
  const std::string p = procedure;
  return "PROCEDURE " + std::string(kMainName) +
         "()\r\n"
         "\r\n"
         "   ErrorBlock( {| oError | TryFailed( oError ) } )\r\n"
         "   hb_MemoWrit( \"" + kOutcomeFile + "\", iif( " + p + "( .F. ), \"accepted\", \"cancelled\" ) )\r\n"
         "\r\n"
         "   RETURN\r\n"
         "\r\n"
         "STATIC PROCEDURE TryFailed( oError )\r\n"
         "\r\n"
         "   LOCAL cText := iif( oError:severity > 1, \"Error \", \"Warning \" )\r\n"
         "   LOCAL nLevel := 1, nLine := 0\r\n"
         "\r\n"
         "   IF ValType( oError:subsystem ) == \"C\"\r\n"
         "      cText += oError:subsystem\r\n"
         "   ENDIF\r\n"
         "   IF ValType( oError:subCode ) == \"N\"\r\n"
         "      cText += \"/\" + hb_ntos( oError:subCode )\r\n"
         "   ENDIF\r\n"
         "   IF ValType( oError:description ) == \"C\"\r\n"
         "      cText += \"  \" + oError:description\r\n"
         "   ENDIF\r\n"
         "   IF ! Empty( oError:filename )\r\n"
         "      cText += \": \" + oError:filename\r\n"
         "   ELSEIF ! Empty( oError:operation )\r\n"
         "      cText += \": \" + oError:operation\r\n"
         "   ENDIF\r\n"
         "   DO WHILE ! Empty( ProcName( nLevel ) )\r\n"
         "      IF ProcName( nLevel ) == \"" + p + "\" .OR. ProcName( nLevel ) == \"(b)" + p + "\"\r\n"
         "         nLine := ProcLine( nLevel )\r\n"
         "         EXIT\r\n"
         "      ENDIF\r\n"
         "      nLevel++\r\n"
         "   ENDDO\r\n"
         "   hb_MemoWrit( \"" + kOutcomeFile + "\", \"error\" + Chr( 10 ) + cText + Chr( 10 ) + hb_ntos( nLine ) )\r\n"
         "   ErrorLevel( 1 )\r\n"
         "   QUIT\r\n"
         "\r\n"
         "   RETURN\r\n";
}

// The name Harbour opens for a table named `name`: without an extension in
// its last part it takes ".dbf".
std::string opened_name(const std::string& name) {
  const size_t slash = name.rfind('/');
  const std::string last = name.substr(slash == std::string::npos ? 0 : slash + 1);
  return last.find('.') == std::string::npos ? name + ".dbf" : name;
}

// The table's name without the extension of its last part.
std::string without_extension(const std::string& name) {
  const size_t slash = name.rfind('/');
  const size_t dot = name.rfind('.');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash) ? name.substr(0, dot) : name;
}

// A name the program could open outside its own directory.
bool leaves_directory(const std::string& name) {
  if (name.empty() || name[0] == '/') return true;
  size_t from = 0;
  for (;;) {
    const size_t slash = name.find('/', from);
    if (name.substr(from, slash == std::string::npos ? std::string::npos : slash - from) == "..") return true;
    if (slash == std::string::npos) return false;
    from = slash + 1;
  }
}

std::string prg_file(const Plan& plan) { return plan.procedure + ".PRG"; }

// Copies one table, and the memo files beside it, into `dir` under the
// names the program opens; "" or what went wrong.
std::string copy_table(const std::string& name, const std::string& dir) {
  const std::string opened = opened_name(name);
  if (leaves_directory(opened)) return "Try It works on tables in the design's directory, not " + name;
  const std::string source = dos::resolve(opened);
  std::string bytes, error;
  if (source.empty() || !proc::read_whole_file(source, bytes)) return "Try It: " + opened + " is not in the design's directory";
  if (!proc::write_new_file(dir, opened, bytes, error)) return "Try It: cannot copy " + opened + ": " + error;
  // Harbour looks for the memo file under the table's name with its own extension.
  for (const char* ext : {"dbt", "fpt"}) {
    std::string upper = ext;
    for (char& c : upper) c = char(std::toupper(uint8_t(c)));
    const std::string memo = dos::resolve(without_extension(opened) + "." + upper);
    if (memo.empty() || !proc::is_file(memo)) continue;
    if (!proc::read_whole_file(memo, bytes)) return "Try It: cannot read " + memo;
    if (!proc::write_new_file(dir, without_extension(opened) + "." + ext, bytes, error))
      return "Try It: cannot copy " + memo + ": " + error;
  }
  return "";
}

std::string prepare(const Plan& plan, const std::string& dir) {
  std::string error;
  if (!proc::write_new_file(dir, prg_file(plan), plan.code, error) ||
      !proc::write_new_file(dir, kMainFile, main_program(plan.procedure), error))
    return "Try It: cannot write the program: " + error;
  std::set<std::string> copied;
  for (const std::string& t : plan.tables) {
    if (!copied.insert(opened_name(t)).second) continue;
    const std::string why = copy_table(t, dir);
    if (!why.empty()) return why;
  }
  return "";
}

// Lines ended by LF, CR LF or a lone CR (the compiler's progress lines).
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find_first_of("\r\n", from);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(from, end - from));
    from = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

// How the form ended, from what its main program left.
void read_outcome(const Plan& plan, const std::string& dir, int status, Result& r) {
  const std::string prg = prg_file(plan);
  r.step = Result::Step::kRan;
  r.status = status < 0 ? 1 : status;
  std::string said;
  if (!proc::read_whole_file(dir + "/" + kOutcomeFile, said)) {
    r.message = status < 0 ? prg + " could not be started"
                           : prg + " ended without saying how (exit status " + std::to_string(status) + ")";
    return;
  }
  const std::vector<std::string> lines = lines_of(said);
  if (lines.size() >= 2 && lines[0] == "error") {
    const std::string line = lines.size() > 2 ? lines[2] : "0";
    r.message = prg + (line != "0" ? " line " + line : "") + ": " + lines[1];
    return;
  }
  r.message = prg + ": " + (lines.empty() ? std::string("ended") : lines[0]);
}

}  // namespace

std::string find_hbmk2(const std::string& configured_dir) {
  if (const char* given = dos::get_env("SOLKAVER_HBMK2"); given && *given)
    return proc::is_executable(given) ? std::string(given) : std::string();
  if (!configured_dir.empty() && proc::is_executable(configured_dir + "/hbmk2")) return configured_dir + "/hbmk2";
  std::string found = proc::find_in_path("hbmk2");
  if (!found.empty()) return found;
  const std::string bin = dos::program_dir();
  const size_t slash = bin.rfind('/');
  if (slash == std::string::npos) return "";
  const std::string prefix = bin.substr(0, slash);
  for (const char* at : kInstalledHbmk2)
    if (proc::is_executable(prefix + "/" + at)) return prefix + "/" + at;
  return "";
}

Plan plan_of(const InfoDesign& design, const std::string& file_name, std::string code, bool with_fields) {
  Plan p;
  p.procedure = harbour_procedure_name(file_name);
  p.code = std::move(code);
  p.rows = design.layers.empty() ? kPlainRows : design.layers[0].rect.bottom + 1;
  if (!with_fields) return p;
  for (const Layer& l : design.layers) {
    if (l.field < 0 || size_t(l.field) >= design.fields.size()) continue;
    const InfoField& f = design.fields[size_t(l.field)];
    std::string table = codegen::one_line(f.dbf_name);
    const size_t b = table.find_first_not_of(' '), e = table.find_last_not_of(' ');
    table = b == std::string::npos ? "" : table.substr(b, e - b + 1);
    if (f.field_memvar == 'F' && !table.empty()) p.tables.push_back(table);
  }
  return p;
}

std::vector<CompileMessage> compile_messages(const std::string& output, const std::string& prg_name,
                                             const std::string& code) {
  const std::vector<std::string> program = lines_of(code);
  auto source = [&](int line) { return line > 0 && size_t(line) <= program.size() ? program[size_t(line) - 1] : ""; };
  std::vector<CompileMessage> found, all;
  const std::string unknown = "Referenced, missing, but unknown function(s): ";
  for (const std::string& line : lines_of(output)) {
    if (line.find_first_not_of(' ') == std::string::npos) continue;
    all.push_back({line, 0, ""});
    // NAME.PRG(12) Error E0030  ...
    if (line.compare(0, prg_name.size() + 1, prg_name + "(") == 0) {
      const int n = std::atoi(line.c_str() + prg_name.size() + 1);
      found.push_back({line, n, source(n)});
      continue;
    }
    const size_t at = line.find(unknown);
    if (at == std::string::npos) continue;
    // Each function the linker misses, with the first line that calls it.
    std::string names = line.substr(at + unknown.size());
    for (size_t from = 0; from < names.size();) {
      size_t end = names.find(',', from);
      if (end == std::string::npos) end = names.size();
      std::string fn = names.substr(from, end - from);
      fn.erase(0, fn.find_first_not_of(' '));
      from = end + 1;
      if (fn.empty()) continue;
      const std::string call = fn.substr(0, fn.find('('));
      int n = 0;
      for (size_t i = 0; i < program.size() && !n; i++) {
        std::string upper = program[i];
        for (char& c : upper) c = char(std::toupper(uint8_t(c)));
        if (upper.find(call + "(") != std::string::npos) n = int(i) + 1;
      }
      found.push_back({"Unknown function " + fn, n, source(n)});
    }
  }
  return found.empty() ? all : found;
}

Result try_plan(const Plan& plan, const std::string& hbmk2, int terminal_rows,
                const std::function<void(const std::string& prg)>& compiling) {
  Result r;
  if (hbmk2.empty()) {
    r.step = Result::Step::kNoHarbour;
    r.message = kNeedsHarbour;
    return r;
  }
  if (plan.rows > terminal_rows) {
    r.step = Result::Step::kTooTall;
    r.message = "Try It: the design has " + std::to_string(plan.rows) + " rows, the terminal " +
                std::to_string(terminal_rows) + ": enlarge the terminal";
    return r;
  }
  proc::PrivateDir dir;
  if (!dir) {
    r.message = "Try It: no private temporary directory can be made";
    return r;
  }
  r.message = prepare(plan, dir.path());
  if (!r.message.empty()) {
    r.step = Result::Step::kCannotPrepare;
    return r;
  }
  const std::string prg = prg_file(plan);
  if (compiling) compiling(prg);
  std::string output;
  // Its own temporary files go into the private directory too.
  const proc::Command build{hbmk2, {"-q0", "-gttrm", std::string("-o") + kExecutable, kMainFile, prg}, dir.path(),
                            {"TMPDIR=" + dir.path()}};
  const int built = pc::backend().run_gathering(build, output);
  if (built != 0 || !proc::is_executable(dir.path() + "/" + kExecutable)) {
    r.step = Result::Step::kNotBuilt;
    r.message = "Compiling " + prg + " failed";
    r.errors = compile_messages(output, prg, plan.code);
    if (r.errors.empty()) r.errors.push_back({built < 0 ? output : "hbmk2 ended with status " + std::to_string(built), 0, ""});
    return r;
  }
  const int status = pc::backend().run_full_screen(proc::Command{dir.path() + "/" + kExecutable, {}, dir.path(), {}});
  read_outcome(plan, dir.path(), status, r);
  return r;
}

}  // namespace tryit
