// The DBF file of Pick Field(s): asked for with the file-name prompt; its
// header's field descriptors become the field list.
#include <vector>

#include "display/display.h"
#include "display/guards.h"
#include "fields/fields.h"
#include "files/files.h"
#include "platform/dos.h"

namespace {
// The header length is a 16-bit number: no header reaches past this.
constexpr size_t kHeaderBytes = 65536;
constexpr char kNotDbf[] = "not a readable DBF file...any key to continue";
}  // namespace

int read_dbf_fields() {
  FilePromptState& p = Files.prompt;
  const FileRead file = [&] {
    SavedCursor cursor;
    return ask_and_read(p.dbf_name, "DBF file name: ", "DBF", p.dbf_load, kHeaderBytes);
  }();
  // The picker's list reopens where the user left it, unless it was left with Esc.
  if (file.outcome != FileRead::Outcome::kCancelled) p.dbf_load = p.list;
  if (file.outcome == FileRead::Outcome::kCancelled) return 0;
  if (!file) return -1;
  DbfList list;
  if (read_dbf_header(file.bytes.data(), file.bytes.size(), list) < 0) {
    show_message(kNotDbf);
    return -1;
  }
  take_dbf_fields(list, p.dbf_name);
  return 1;
}
