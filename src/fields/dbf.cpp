// Reading the field descriptors of a DBF file header. The xBase writers lay
// their headers out in three ways:
//   dBASE II (version byte 0x02): 16-byte descriptors from offset 8;
//   dBASE 7 (0x04, 0x8C): 48-byte descriptors with 32-byte names from offset 68
//     (names of up to 31 characters, blanks included);
//   every other (dBASE III to V, FoxBASE, FoxPro, Visual FoxPro): 32-byte
//   descriptors from offset 32, the header length at offset 8.
// The descriptors end at the byte 0x0D; what follows it (the Visual FoxPro
// backlink) is not a descriptor.
#include <cstdlib>
#include <cstring>

#include "fields/fields.h"

namespace {
constexpr uint8_t kTerminator = 0x0D;
constexpr int kNameChars = 10;

// What a field name may hold: the xBase names of letters, digits, '_' (and
// ':' in dBASE II), or the freer names of dBASE 7, which may also hold
// blanks and punctuation (a real table has "Length CM"). Control bytes are
// in no writer's names.
enum class Names { kXbase, kFree };

struct Layout {
  int first;        // offset of the first descriptor
  int size;         // bytes per descriptor
  int name_bytes;   // bytes of the name
  int type_at, length_at, decimals_at;
  int max_count;    // descriptors the layout holds at most
  Names names;
};
constexpr Layout kDbase2 = {8, 16, 11, 11, 12, 15, 32, Names::kXbase};
constexpr Layout kDbase3 = {32, 32, 11, 11, 16, 17, kMaxDbfFields, Names::kXbase};
constexpr Layout kDbase7 = {68, 48, 32, 32, 33, 34, kMaxDbfFields, Names::kFree};

constexpr int kDbase2Header = 8 + 32 * 16 + 1;
constexpr int kVfpFlagsAt = 18;       // Visual FoxPro field flags
constexpr uint8_t kVfpSystem = 0x01;  // a hidden system field such as _NullFlags

constexpr uint8_t kDelete = 0x7F;

// Byte `n` of a name; a free name starts with no blank.
bool name_byte(uint8_t c, int n, Names names) {
  if (names == Names::kFree) return c >= 0x80 || (c > ' ' && c < kDelete) || (c == ' ' && n > 0);
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == ':' ||  // dBASE II names may hold colons
         c >= 0x80;   // national letters of the file's code page
}

// A name cut to its first ten bytes does not end in the blank it was cut at.
void trim_blanks(char* name) {
  for (size_t n = std::strlen(name); n > 0 && name[n - 1] == ' '; n--) name[n - 1] = 0;
}

bool is_vfp(uint8_t version) { return version == 0x30 || version == 0x31 || version == 0x32; }

// Reads the descriptors between `first` and `end` by one layout; -1 when one
// of them could not be the descriptor of a field, or none is there.
int read_layout(const uint8_t* p, long end, const Layout& lay, bool vfp, DbfList& out) {
  DbfList got;
  for (int i = 0; i < lay.max_count; i++) {
    const long at = lay.first + long(i) * lay.size;
    if (at < end && p[at] == kTerminator) break;
    if (at + lay.size > end) {
      // Without a terminator the descriptors end with the header; a descriptor
      // cut off by it is damage.
      if (at >= end) break;
      return -1;
    }
    const uint8_t* d = p + at;
    if (vfp && (d[kVfpFlagsAt] & kVfpSystem)) continue;
    if (got.count >= kMaxDbfFields) break;
    DbfField& f = got.fields[got.count];
    int n = 0;
    while (n < lay.name_bytes && d[n] != 0) {
      if (!name_byte(d[n], n, lay.names)) return -1;
      if (n < kNameChars) f.name[n] = char(d[n]);
      n++;
    }
    if (n == 0) return -1;
    trim_blanks(f.name);
    const uint8_t type = d[lay.type_at];
    if (type < 0x21 || type > 0x7E) return -1;
    f.type = char(type);
    f.length = d[lay.length_at];
    f.decimals = d[lay.decimals_at];
    // Character fields longer than 255 keep the high byte of their length
    // where other fields keep their decimals.
    if (f.type == 'C' && f.decimals != 0) {
      f.length = uint16_t(f.length + 256 * f.decimals);
      f.decimals = 0;
    }
    got.count++;
  }
  if (got.count == 0) return -1;
  std::qsort(got.fields, size_t(got.count), sizeof got.fields[0], [](const void* a, const void* b) {
    const char* x = static_cast<const DbfField*>(a)->name;
    const char* y = static_cast<const DbfField*>(b)->name;
    return compare_names(&x, &y);
  });
  out = got;
  return got.count;
}

unsigned header_length(const uint8_t* p) { return unsigned(p[8]) | unsigned(p[9]) << 8; }
}  // namespace

int read_dbf_header(const uint8_t* p, size_t size, DbfList& out) {
  if (!p || size < 32) return -1;
  const uint8_t version = p[0];
  if (version == 0x02) {
    const long end = long(size < size_t(kDbase2Header) ? size : size_t(kDbase2Header));
    if (read_layout(p, end, kDbase2, false, out) > 0) return out.count;
    // Some FoxBASE files carry this version byte on a dBASE III header.
  }
  const unsigned h = header_length(p);
  if (h > size) return -1;
  if (version == 0x04 || version == 0x8C) {
    if (h < unsigned(kDbase7.first + 1)) return -1;
    return read_layout(p, long(h), kDbase7, false, out);
  }
  if (h < unsigned(kDbase3.first + 1)) return -1;
  return read_layout(p, long(h), kDbase3, is_vfp(version), out);
}
