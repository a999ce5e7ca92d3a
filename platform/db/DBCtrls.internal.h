// Shared pieces of the data-aware controls' source files.
#pragma once

#include "db/DBCtrls.h"

namespace vcl {
namespace dbctrls {

// Keeps an event unassigned for the scope. The platform's controls edit
// their text inside KeyPress/KeyDown, where the OS would do it after the
// handler: a data-aware control fires the user's handler itself, asks its
// link for edit mode, and then lets the base edit the text without firing
// the handler a second time.
template <class E>
class TMuteEvent {
 public:
  explicit TMuteEvent(E& Event) : FEvent(Event), FSaved(Event) { FEvent = nullptr; }
  ~TMuteEvent() { FEvent = FSaved; }
  TMuteEvent(const TMuteEvent&) = delete;
  TMuteEvent& operator=(const TMuteEvent&) = delete;

 private:
  E& FEvent;
  E FSaved;
};

// Writes the control's pending change into the field. When the field
// refuses it the control takes the focus back (after Failed ran) and the
// error goes on.
void UpdateRecordOrRefocus(TWinControl* Control, TDataLink* Link, const std::function<void()>& Failed = nullptr);
// Text of a single character key.
inline bool IsTypedChar(Char Key) { return Byte(Key) >= 32; }
// Keys of the controls the user clicks rather than types in (check box,
// radio group): Backspace and Space ask for edit mode, Escape shows the
// field again.
void ButtonKeyPress(TFieldDataLink* Link, Char Key);
// Beeps for a key the control refuses.
void Refuse(Char& Key);
// The sunken double frame of edits and lists; shrinks R inside it.
void SunkenFrame(TCanvas* C, TRect& R);
// Paints Text the way an edit shows it: the frame, the colour, the text at
// the alignment (used for copies painted inside a grid).
void PaintEditCopy(TCanvas* C, TWinControl* Control, const String& Text, TAlignment Alignment, bool Border);

}  // namespace dbctrls
}  // namespace vcl
