// Check list boxes: a list box with a check box in front of every item.
//
// Each item has a state (unchecked, checked, grayed), can be disabled, and
// can be a header (a caption line in its own colours, without a box). The
// states travel with their items when items are inserted, moved or sorted.
// Clicking an item's box or pressing Space toggles it (unchecked -> grayed,
// when AllowGrayed, -> checked -> unchecked) and fires OnClickCheck; states
// set from code fire nothing.
#pragma once

#include "vcl/StdCtrls.h"

namespace vcl {

class TCheckListBox : public TCustomListBox {
  VCL_DECLARE_CLASS(TCheckListBox, TCustomListBox)
 public:
  explicit TCheckListBox(TComponent* AOwner);
  ~TCheckListBox() override;
  // Indexes out of range raise EListError.
  bool GetChecked(Integer Index) const { return GetState(Index) == cbChecked; }
  void SetChecked(Integer Index, bool V);
  TCheckBoxState GetState(Integer Index) const;
  void SetState(Integer Index, TCheckBoxState V);
  bool GetItemEnabled(Integer Index) const;
  void SetItemEnabled(Integer Index, bool V);
  bool GetHeader(Integer Index) const;
  void SetHeader(Integer Index, bool V);
  bool GetAllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool V) { FAllowGrayed = V; }
  bool GetFlat() const { return FFlat; }
  void SetFlat(bool V);
  TColor GetHeaderColor() const { return FHeaderColor; }
  void SetHeaderColor(TColor V);
  TColor GetHeaderBackgroundColor() const { return FHeaderBackgroundColor; }
  void SetHeaderBackgroundColor(TColor V);
  // Gives every item AState: disabled items only with AllowDisabled,
  // grayed items only with AllowGrayed.
  void CheckAll(TCheckBoxState AState, bool AllowGrayed = true, bool AllowDisabled = true);
  // The width of the box column at the left of the items.
  Integer GetCheckWidth() const;
  // The box of an item, in client coordinates.
  TRect CheckRect(Integer Index);
  // Toggles an item as a click on its box does (fires OnClickCheck).
  void ToggleClickCheck(Integer Index);
  TNotifyEvent OnClickCheck;

 protected:
  void KeyPress(Char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void DrawItem(Integer Index, TRect Rect, TOwnerDrawState State) override;
  virtual void ClickCheck();
  // Draws the box of an item into R.
  virtual void DrawCheck(const TRect& R, TCheckBoxState AState, bool AEnabled);
  void CheckIndex(Integer Index) const;
  bool FAllowGrayed = false;
  bool FFlat = true;
  TColor FHeaderColor = clInfoText;
  TColor FHeaderBackgroundColor = clInfoBk;
};

}  // namespace vcl
