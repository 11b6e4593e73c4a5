// Delete and Unbox: removing the box or field under the cursor, with or
// without leaving its characters on what lies beneath.
#include "boxes/boxes.h"
#include "fields/fields.h"
#include "ui/ui.h"

void rehome_orphans(int mark, bool flat) {
  for (int i = 1; i < Display.lay.layer_count && i < kMaxLayers;) {
    FieldDef* f = field_of(i);
    if (f && f->owner == mark) {
      const Layer kept = layer(i);
      int j = restack_field(i, Display.lay.layer_count - 1);
      repaint_layer_rect(kept, whole_table(flat));
      if (j != i) continue;
    }
    i++;
  }
}

void remove_layer(int leave, bool flat) {
  SavedCursor cursor;
  leave_layer();
  const int n = top_layer_at_cursor(whole_table(flat));
  if (n == 0) {
    beep();
    return;
  }
  const Layer kept = layer(n);
  if (FieldDef* f = field_of(n)) {
    // The reserved texts go too: nothing else refers to them.
    free_field_texts(*f);
    f->owner = kOwnerDeleted;
    set_layer_field(n, kNoField);
  }
  rename_owner(n, kOwnerOrphan);
  absorb_layer_rect(kept, whole_table(flat));

  const int count = Display.lay.layer_count;
  remove_layer_record(n);
  for (int i = n + 1; i < count && i < kMaxLayers; i++) rename_owner(i, i - 1);
  set_spare_slot(Spare::Working, Layer{});
  rehome_orphans(kOwnerOrphan, flat);

  if (leave) {
    // The characters the box showed go into whatever now lies beneath, never
    // onto the borders of the boxes there.
    absorb_rect(kept.inside(), whole_table(flat), {.chars_only = true});
  }
  repaint_layer_rect(kept, whole_table(flat));
  make_current(0);
}
