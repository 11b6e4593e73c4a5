// Capturing and installing the design as one value.
#include "fields/design_value.h"

#include <algorithm>
#include <cstring>

namespace {
const char* defs_base() { return reinterpret_cast<const char*>(Fields.defs); }
// Spans the whole table, not just the records in use, so a text owned by a FieldDef still being
// made past field_count also gets an offset.
constexpr long kDefsBytes = long(sizeof Fields.defs);

// A reference outside the table, such as one in a local FieldDef, gives -1 just like a freed
// handle, so its text has no owner once installed.
int32_t owner_offset(const StringRef* owner) {
  if (!owner) return -1;
  const long at = reinterpret_cast<const char*>(owner) - defs_base();
  return at >= 0 && at < kDefsBytes ? int32_t(at) : -1;
}

StringRef* owner_at(int32_t offset) {
  if (offset < 0 || offset >= kDefsBytes) return nullptr;
  return reinterpret_cast<StringRef*>(reinterpret_cast<char*>(Fields.defs) + offset);
}
}  // namespace

namespace {
// Compares member by member because padding bytes between members may differ. References compare
// as handle numbers, so equal texts under different handles count as different.
bool same_def(const FieldDef& a, const FieldDef& b) {
  auto same = [](const auto& x, const auto& y) { return std::memcmp(x, y, sizeof x) == 0; };
  return a.length == b.length && a.decimals == b.decimals && a.type == b.type && a.colour == b.colour &&
         a.row == b.row && a.column == b.column && a.field_memvar == b.field_memvar && same(a.name, b.name) &&
         same(a.dbf_name, b.dbf_name) && same(a.alias, b.alias) && a.valid == b.valid &&
         a.default_value == b.default_value && a.picture == b.picture && a.picture_function == b.picture_function &&
         same(a.reserved, b.reserved) && a.range_low == b.range_low && a.range_high == b.range_high &&
         a.owner == b.owner && a.say_get == b.say_get;
}
}  // namespace

bool FieldsDesign::operator==(const FieldsDesign& o) const {
  return std::equal(defs.begin(), defs.end(), o.defs.begin(), o.defs.end(), same_def) && pool == o.pool &&
         handles == o.handles && owners == o.owners && used_bytes == o.used_bytes;
}

FieldsDesign capture_fields() {
  FieldsDesign d;
  // The clamps here and below keep a count out of range from reading past the fixed arrays.
  const int count = std::clamp<int>(Fields.field_count, 0, kMaxFields);
  d.defs.assign(Fields.defs, Fields.defs + count);
  // Bytes past the used ones are no text's.
  d.pool.assign(Fields.pool, Fields.pool + std::clamp<int>(Fields.used_bytes, 0, kPoolBytes));
  const int handles = std::clamp<int>(Fields.handle_count, 0, kMaxHandles);
  d.handles.assign(Fields.handles, Fields.handles + handles);
  // owners runs parallel to handles: entry h belongs to handle h, with -1 holding the place of a
  // freed one.
  for (int h = 0; h < handles; h++) d.owners.push_back(owner_offset(Fields.owners[h]));
  d.used_bytes = Fields.used_bytes;
  return d;
}

void install_fields(const FieldsDesign& d) {
  const int count = std::min<int>(int(d.defs.size()), kMaxFields);
  // Each record returns to the index it was captured from, which is what makes the owner offsets
  // valid again.
  std::copy(d.defs.begin(), d.defs.begin() + count, Fields.defs);
  Fields.field_count = int16_t(count);
  std::fill(Fields.pool, Fields.pool + kPoolBytes, 0);
  std::copy(d.pool.begin(), d.pool.begin() + std::min<long>(long(d.pool.size()), kPoolBytes), Fields.pool);
  const int handles = std::min<int>(int(d.handles.size()), kMaxHandles);
  // Clears every slot first, so that those past the installed handles keep no pointer from the
  // previous design.
  std::fill(Fields.owners, Fields.owners + kMaxHandles, nullptr);
  for (int h = 0; h < handles; h++) {
    Fields.handles[h] = d.handles[size_t(h)];
    // A handle left without an owner counts as freed, and the next compact_strings drops its
    // bytes.
    Fields.owners[h] = h < int(d.owners.size()) ? owner_at(d.owners[size_t(h)]) : nullptr;
  }
  Fields.handle_count = int16_t(handles);
  Fields.used_bytes = d.used_bytes;
}

Design capture_design() { return {capture_layers(), capture_fields()}; }

Design capture_absorbed_design() { return {capture_absorbed_layers(), capture_fields()}; }

void install_design_tables(const Design& d) {
  install_fields(d.fields);
  install_layers(d.display);
}

void install_design(const Design& d) {
  install_design_tables(d);
  // Comes last, since it draws from the tables just installed.
  repaint_rect(screen_rect());
}

// clear_fields resets counts and owners but leaves the old records in place; new_fielddef clears
// each as it hands it out.
void empty_design() {
  empty_layers();
  clear_fields();
}
