// The DBF header reader: whatever the bytes, it reads either nothing (the
// list left as it was) or at most 60 fields with names a field can have,
// sorted; Pick Field(s)' "new DBF" takes such a file the same way.
#include <cstring>

#include "fields/fields.h"
#include "files/files.h"
#include "fuzz.h"

namespace {
// dBASE 7 names may also hold blanks (not first) and punctuation; no name
// holds a control byte.
bool name_byte(uint8_t c, size_t at, bool dbase7) {
  if (dbase7) return c >= 0x80 || (c > ' ' && c < 0x7F) || (c == ' ' && at > 0);
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == ':' ||
         c >= 0x80;
}

bool dbase7_file(const uint8_t* data, size_t size) { return size > 0 && (data[0] == 0x04 || data[0] == 0x8C); }

void check_list(const DbfList& l, bool dbase7) {
  FUZZ_CHECK(l.count >= 1 && l.count <= kMaxDbfFields);
  for (int i = 0; i < l.count; i++) {
    const DbfField& f = l.fields[i];
    const size_t n = strnlen(f.name, sizeof f.name);
    FUZZ_CHECK(n >= 1 && n <= 10);
    for (size_t k = 0; k < n; k++) FUZZ_CHECK(name_byte(uint8_t(f.name[k]), k, dbase7));
    FUZZ_CHECK(f.name[n - 1] != ' ');
    FUZZ_CHECK(f.type >= 0x21 && f.type <= 0x7E);
    if (f.type != 'C') FUZZ_CHECK(f.length <= 255);
    if (i > 0) {
      const char* a = l.fields[i - 1].name;
      const char* b = f.name;
      FUZZ_CHECK(compare_names(&a, &b) <= 0);
    }
  }
}
}  // namespace

FUZZ_TARGET(const uint8_t* data, size_t size) {
  DbfList l;
  l.count = 1;
  std::strcpy(l.fields[0].name, "KEPT");
  const int n = read_dbf_header(data, size, l);
  if (n < 0) {
    FUZZ_CHECK(n == -1);
    FUZZ_CHECK(l.count == 1 && std::strcmp(l.fields[0].name, "KEPT") == 0);
  } else {
    FUZZ_CHECK(n == l.count);
    check_list(l, dbase7_file(data, size));
  }

  // Through the prompt: the directory list shows "new name/wc" and F.DBF.
  fuzz::write_file("F.DBF", data, size);
  fuzz::Program p;
  p.keys("<Down><Enter><Space>");
  int got = -2;
  p.run([&] { got = read_dbf_fields(); });
  FUZZ_CHECK(got == (n < 0 ? -1 : 1));
  FUZZ_CHECK(Fields.pick.dbf_read == (n < 0 ? 0 : 1));
  if (n >= 0) {
    FUZZ_CHECK(Fields.pick.dbf.count == n);
    FUZZ_CHECK(std::strcmp(Fields.pick.dbf_name, "F.DBF") == 0);
  }
  FUZZ_CHECK(Display.video.cursor_depth == 0);
  return 0;
}
