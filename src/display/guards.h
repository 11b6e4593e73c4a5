// Scope guards for the paired saves of the display: the cursor stack, the
// layer context, a pop-up's screen, a Layer on top of the table and a saved
// flag or mode. Leaving the scope in any way (an
// early return too) undoes the save as the pair's second call does. When an
// exception unwinds through a guard (the headless backend ends a run that
// way), the guard only rebalances its stack or puts its value back: the
// screen and the cursor stay as the last key wait showed them.
#pragma once
#include <exception>

#include "display/display.h"

class SavedCursor {
 public:
  SavedCursor() : unwinding_(std::uncaught_exceptions()) { push_cursor(); }
  ~SavedCursor() {
    if (done_) return;
    if (std::uncaught_exceptions() > unwinding_) drop_cursor();
    else pop_cursor();
  }
  // Pops the position now rather than at the end of the scope.
  void restore() {
    if (!done_) pop_cursor();
    done_ = true;
  }
  // Forgets the position: the cursor stays where it is now.
  void drop() {
    if (!done_) drop_cursor();
    done_ = true;
  }
  SavedCursor(const SavedCursor&) = delete;
  SavedCursor& operator=(const SavedCursor&) = delete;

 private:
  int unwinding_;
  bool done_ = false;
};

class ParkedLayer {
 public:
  ParkedLayer() : unwinding_(std::uncaught_exceptions()) { push_layer_context(); }
  ~ParkedLayer() {
    if (done_) return;
    if (std::uncaught_exceptions() > unwinding_) drop_layer_context();
    else pop_layer_context();
  }
  // Resumes the parked layer now rather than at the end of the scope.
  void restore() {
    if (!done_) pop_layer_context();
    done_ = true;
  }
  // Forgets the parked layer: the current layer stays as it is now.
  void drop() {
    if (!done_) drop_layer_context();
    done_ = true;
  }
  ParkedLayer(const ParkedLayer&) = delete;
  ParkedLayer& operator=(const ParkedLayer&) = delete;

 private:
  int unwinding_;
  bool done_ = false;
};

// A pop-up window for a scope: the screen under its rectangle goes onto the
// save heap when it is made (a framed style draws its frame), and comes back
// when the scope ends. open() says whether the save worked: a heap too full
// has shown its message and saved nothing. When an exception unwinds through
// it only the heap comes back down; nothing is drawn.
class PopUp {
 public:
  // `flat`: the frame keeps the attributes under it, as in flat mode.
  PopUp(const Rect& r, int style, bool flat = flat_mode())
      : unwinding_(std::uncaught_exceptions()), attempt_(attempt_save(r, style, flat)), open_(attempt_.saved) {}
  ~PopUp() { close(); }
  bool open() const { return open_; }
  // When the heap had no room: what ended its message.
  const Input& refused_by() const { return attempt_.refused_by; }
  // Puts the screen back now rather than at the end of the scope.
  void close() {
    if (!open_) return;
    open_ = false;
    if (std::uncaught_exceptions() > unwinding_) discard_popup();
    else pop_restore();
  }
  PopUp(const PopUp&) = delete;
  PopUp& operator=(const PopUp&) = delete;

 private:
  int unwinding_;
  SaveAttempt attempt_;
  bool open_;
};

// A Layer on top of the table for a scope (the block Layer of a block drag):
// whatever way the scope is left, the table ends below it again.
class TopLayer {
 public:
  TopLayer() = default;
  ~TopLayer() { drop(); }
  // Appends the record; false when the table is full.
  bool append(const Layer& rec) {
    index_ = append_layer(rec);
    return index_ >= 0;
  }
  // Its index in the table; -1 when it is not there.
  int index() const { return index_; }
  // Takes the Layer off the table now.
  void drop() {
    if (index_ >= 0 && Display.lay.layer_count == index_ + 1) drop_top_layer();
    index_ = -1;
  }
  TopLayer(const TopLayer&) = delete;
  TopLayer& operator=(const TopLayer&) = delete;

 private:
  int index_ = -1;
};

// What the screen shows in a rectangle, kept in a vector of its own for a
// scope (the file prompt's top rows while its messages wait): nothing on
// the heap, so a pop-up at the wait (the help) cannot overwrite it.
// restore() writes it back; leaving the scope does the same, and an
// exception unwinding leaves the screen as the last key wait showed it.
class KeptScreen {
 public:
  explicit KeptScreen(const Rect& r) : unwinding_(std::uncaught_exceptions()), rect_(r), cells_(rect_cells(r)) {}
  ~KeptScreen() {
    if (std::uncaught_exceptions() <= unwinding_) restore();
  }
  void restore() {
    if (done_) return;
    done_ = true;
    show_rect_cells(rect_, cells_);
  }
  KeptScreen(const KeptScreen&) = delete;
  KeptScreen& operator=(const KeptScreen&) = delete;

 private:
  int unwinding_;
  Rect rect_;
  std::vector<Cell> cells_;
  bool done_ = false;
};

// A copy of Layer `source` (its record and its Cells, appended to the heap)
// on top of the table for a scope, until it is placed: leaving the scope
// without commit() (a cancel, or an exception unwinding) takes the copy off
// the table and its Cells off the heap. ok() says whether the table and the
// heap had room for it.
class CopiedLayer {
 public:
  explicit CopiedLayer(int source) : heap_top_(Display.heap.top) { index_ = append_copy_of(source); }
  ~CopiedLayer() { cancel(); }
  bool ok() const { return index_ >= 0; }
  int index() const { return index_; }
  // The copy stays: it is part of the design now.
  void commit() { index_ = -1; }
  // Takes the copy away now (its record stays in the slot above the table).
  void cancel() {
    if (index_ < 0) return;
    if (Display.lay.layer_count == index_ + 1) drop_top_layer();
    lower_heap_top(heap_top_);
    index_ = -1;
  }
  CopiedLayer(const CopiedLayer&) = delete;
  CopiedLayer& operator=(const CopiedLayer&) = delete;

 private:
  int32_t heap_top_;
  int index_ = -1;
};

// A mode for a scope (F1 handed to a dialog while it runs): whatever way the
// scope is left, the mode is as before.
class KeptMode {
 public:
  KeptMode(Mode m, int16_t value) : mode_(m), old_(mode(m)) { set_mode(m, value); }
  ~KeptMode() { set_mode(mode_, old_); }
  int16_t old() const { return old_; }
  KeptMode(const KeptMode&) = delete;
  KeptMode& operator=(const KeptMode&) = delete;

 private:
  Mode mode_;
  int16_t old_;
};

// The record of Layer `index` for a scope: put back unless kept.
class KeptLayer {
 public:
  explicit KeptLayer(int index) : index_(index), old_(layer(index)) {}
  ~KeptLayer() {
    if (active_) set_layer(index_, old_);
  }
  void restore() { set_layer(index_, old_); }
  void keep() { active_ = false; }
  KeptLayer(const KeptLayer&) = delete;
  KeptLayer& operator=(const KeptLayer&) = delete;

 private:
  int index_;
  Layer old_;
  bool active_ = true;
};

// The text and frame colours for a scope (a picker that draws in its own).
class KeptColours {
 public:
  KeptColours() : text_(Display.video.text_colour), frame_(Display.video.frame_colour) {}
  ~KeptColours() { set_colours(text_, frame_); }
  KeptColours(const KeptColours&) = delete;
  KeptColours& operator=(const KeptColours&) = delete;

 private:
  uint8_t text_, frame_;
};

// Keeps a flag or mode: gives it `value` for the scope, then puts back what it was.
template <typename T>
class Kept {
 public:
  explicit Kept(T& var) : var_(var), old_(var) {}
  Kept(T& var, T value) : var_(var), old_(var) { var_ = value; }
  ~Kept() {
    if (active_) var_ = old_;
  }
  // Puts the old value back now rather than at the end of the scope.
  void restore() { var_ = old_; }
  // Leaves the value as it is now at the end of the scope.
  void keep() { active_ = false; }
  const T& old() const { return old_; }
  Kept(const Kept&) = delete;
  Kept& operator=(const Kept&) = delete;

 private:
  T& var_;
  T old_;
  bool active_ = true;
};
