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
constexpr int kHeaderBytes = 65536;
constexpr int kChunk = 4096;
constexpr char kNotDbf[] = "not a readable DBF file...any key to continue";

// The first bytes of the open file, up to a whole header; false on a read error.
bool read_header(int handle, std::vector<uint8_t>& out) {
  uint8_t buf[kChunk];
  while (out.size() < size_t(kHeaderBytes)) {
    const int n = dos::read(handle, buf, kChunk);
    if (n < 0) return false;
    if (n == 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  return true;
}
}  // namespace

int read_dbf_fields() {
  FilePromptState& p = Files.prompt;
  const int opened = [&] {
    SavedCursor cursor;
    return ask_file_name(p.dbf_name, "DBF file name: ", "DBF", 0, p.dbf_load);
  }();
  // The picker's list reopens where the user left it, unless it was left with Esc.
  if (!p.cancelled) p.dbf_load = p.list;
  if (!opened) return p.cancelled ? 0 : -1;
  std::vector<uint8_t> bytes;
  const bool read = read_header(p.handle, bytes);
  dos::close(p.handle);
  p.handle = -1;
  DbfList list;
  if (!read || read_dbf_header(bytes.data(), bytes.size(), list) < 0) {
    show_message(kNotDbf);
    return -1;
  }
  take_dbf_fields(list, p.dbf_name);
  return 1;
}
