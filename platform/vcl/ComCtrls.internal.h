// Pieces shared by the common controls' implementations.
#pragma once

#include <functional>

#include "vcl/StdCtrls.h"

namespace vcl {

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
