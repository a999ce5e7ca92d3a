// Pieces shared by the common controls' implementations.
#pragma once

#include <functional>
#include <mutex>
#include <cstdint>
#include <unordered_map>

#include "vcl/StdCtrls.h"

namespace vcl {

// Runs an event a destructor fires: what it raises goes to the
// application's exception handler (or is dropped without one), as nothing
// may leave a destructor.
template <class F>
void FireFromDestructor(TObject* Sender, F&& Fire) {
  try {
    Fire();
  } catch (...) {
    if (ControlHooks().HandleException) ControlHooks().HandleException(Sender);
  }
}

// The objects of one kind that exist now, each with a number that no other
// object of the set ever has (so a new object at a freed one's address is
// told apart from it).
class TLiveSet {
 public:
  void Add(const void* P) {
    std::lock_guard<std::mutex> G(FLock);
    FLive[P] = ++FLast;
  }
  void Remove(const void* P) {
    std::lock_guard<std::mutex> G(FLock);
    FLive.erase(P);
  }
  // The number of P while it exists; 0 otherwise.
  uint64_t Serial(const void* P) {
    std::lock_guard<std::mutex> G(FLock);
    auto It = FLive.find(P);
    return It == FLive.end() ? 0 : It->second;
  }

 private:
  std::mutex FLock;
  std::unordered_map<const void*, uint64_t> FLive;
  uint64_t FLast = 0;
};

// The live objects of class T.
template <class T>
TLiveSet& LiveSetOf() {
  static TLiveSet* S = new TLiveSet;
  return *S;
}

// The type information of an event property published under its event
// type's own name: several event types share one signature, and the name
// by signature would make them all look alike to scripts and form files.
template <class TEventType>
PTypeInfo NamedEventType(const char* Name) {
  return NewMethodTypeInfo(Name, TEventType::Signature());
}

// The in-place edit of an item's caption in the tree and list views. It
// takes every key while it has the focus; Enter ends the edit, Escape
// cancels it, and losing the focus ends it too. The view is told through
// OnEnd(Cancel, FocusLost).
class TInPlaceEdit : public TCustomEdit {
 public:
  TInPlaceEdit(std::function<void(bool Cancel, bool FocusLost)> OnEnd, bool AutoSelect)
      : TCustomEdit(nullptr), FOnEnd(std::move(OnEnd)) {
    FAutoSize = false;  // the view gives the item's bounds
    SetBorderStyle(bsSingle);
    SetAutoSelect(AutoSelect);
    FTabStop = false;
  }
  void WndProc(TMessage& M) override {
    TCustomEdit::WndProc(M);
    if (M.Msg == WM_GETDLGCODE)
      M.Result |= DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS;
    else if (M.Msg == WM_KILLFOCUS)
      FOnEnd(false, true);
  }

 protected:
  void KeyDown(Word& Key, TShiftState Shift) override {
    if (Key == VK_RETURN || Key == VK_ESCAPE) {
      bool Cancel = Key == VK_ESCAPE;
      Key = 0;
      FOnEnd(Cancel, false);
      return;
    }
    TCustomEdit::KeyDown(Key, Shift);
  }
  void KeyPress(Char& Key) override {
    if (Key == '\r' || Key == 27) {
      Key = 0;
      return;
    }
    TCustomEdit::KeyPress(Key);
  }

 private:
  std::function<void(bool, bool)> FOnEnd;
};

}  // namespace vcl
