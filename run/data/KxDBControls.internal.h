// Pieces the data-aware controls' sources share.
#pragma once

#include "KxToolEdit.h"
#include "db/DB.h"

namespace kx {
namespace dbctl {

using namespace vcl;

// The platform's edits change their text inside KeyPress/KeyDown (where the
// OS would do it after the handler). A data-aware edit fires the user's
// handler itself, asks its link for edit mode, and then lets the base edit
// the text with the handler muted, so that it fires once.
template <class E>
class TMute {
 public:
  explicit TMute(E& Event) : FEvent(Event), FSaved(Event) { FEvent = nullptr; }
  ~TMute() { FEvent = FSaved; }
  TMute(const TMute&) = delete;
  TMute& operator=(const TMute&) = delete;

 private:
  E& FEvent;
  E FSaved;
};

// Sets a flag for a scope (cleared also on an exception).
class TFlagScope {
 public:
  explicit TFlagScope(bool& Flag) : FFlag(Flag) { FFlag = true; }
  ~TFlagScope() { FFlag = false; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

 private:
  bool& FFlag;
};

// Raises a depth count for a scope (lowered also on an exception).
class TDepthScope {
 public:
  explicit TDepthScope(Integer& Depth) : FDepth(Depth) { ++FDepth; }
  ~TDepthScope() { --FDepth; }
  TDepthScope(const TDepthScope&) = delete;
  TDepthScope& operator=(const TDepthScope&) = delete;

 private:
  Integer& FDepth;
};

// Backspace, Ctrl+V, Ctrl+X and the typed characters: keys that change text.
inline bool IsChangeChar(Char Key) { return Byte(Key) == VK_BACK || Key == 22 || Key == 24 || Byte(Key) >= 32; }

// What the masked and button edits do with a character before the base
// edits the text: a character the field refuses is signalled and dropped,
// Escape throws the pending change away and selects all, a changing key
// asks for edit mode. False when the key is used up.
bool FieldEditKeyPress(TKxCustomComboEdit* Edit, TFieldDataLink* Link, Char& Key);

}  // namespace dbctl
}  // namespace kx
