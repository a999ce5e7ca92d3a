/*
 * Draws a list box whose rows carry a check box, and keeps the state behind each box. The state
 * lives in a small record that the item list wraps around the caller's object as a line is
 * inserted, so it stays attached to its line. The constructor must swap the inherited item list
 * for this one before items are added, because later code casts to it. Mouse and keyboard input
 * meet in ToggleClickCheck, which goes through SetState and then fires the event. Painting reads
 * the same records.
 */
#include "vcl/CheckLst.h"

#include <algorithm>

namespace vcl {

namespace {

// What a check list keeps for each item, in the item's object slot; the
// item's own object is kept inside it.
class TCheckItemData : public TObject {
 public:
  // This pointer is borrowed: the record has no destructor, so deleting a record leaves the
  // caller's object alone.
  TObject* Data = nullptr;
  TCheckBoxState State = cbUnchecked;
  bool Enabled = true;
  bool Header = false;
};

// The items of a check list box: every line carries its check data, which
// moves with it; Objects[] reads and writes the caller's own object.
class TCheckListItems : public TControlItems {
 public:
  // The list owns the wrapper records and frees them with their lines; ownership does not reach
  // through to Data.
  TCheckListItems() { SetOwnsObjects(true); }
  TObject* GetObject(Integer Index) const override {
    auto* D = DataOf(Index);
    return D ? D->Data : nullptr;
  }
  void PutObject(Integer Index, TObject* AObject) override {
    if (auto* D = DataOf(Index)) D->Data = AObject;
  }
  // Goes to TStringList::GetObject by name, because the override above would return the caller's
  // object instead of the record. The cast holds because InsertItem fills the slot with a record
  // and PutObject changes only the Data inside it.
  TCheckItemData* DataOf(Integer Index) const {
    return static_cast<TCheckItemData*>(TStringList::GetObject(Index));
  }

 protected:
  // Wraps AObject in a fresh record, unchecked and enabled, before the line goes in. If the
  // insertion throws, the list has not taken the record, so it is deleted here.
  void InsertItem(Integer Index, const String& S, TObject* AObject) override {
    auto* D = new TCheckItemData;
    D->Data = AObject;
    try {
      TControlItems::InsertItem(Index, S, D);
    } catch (...) {
      delete D;
      throw;
    }
  }
};

constexpr Integer CheckBoxSize = 13;

}  // namespace

VCL_CLASS_EX(TCheckListBox, TCustomListBox, &DefaultFactory<TCheckListBox>, {
  Published<TCheckListBox>(Rec)
      .Prop("AllowGrayed", &TCheckListBox::GetAllowGrayed, &TCheckListBox::SetAllowGrayed).Default(false)
      .Prop("BorderStyle", &TCheckListBox::GetBorderStyle, &TCheckListBox::SetBorderStyle).Default(bsSingle)
      .Prop("Flat", &TCheckListBox::GetFlat, &TCheckListBox::SetFlat).Default(true)
      .Prop("HeaderColor", &TCheckListBox::GetHeaderColor, &TCheckListBox::SetHeaderColor).Type(TypeInfoColor())
      .Prop("HeaderBackgroundColor", &TCheckListBox::GetHeaderBackgroundColor,
            &TCheckListBox::SetHeaderBackgroundColor).Type(TypeInfoColor())
      .Prop("IntegralHeight", &TCheckListBox::GetIntegralHeight, &TCheckListBox::SetIntegralHeight).Default(false)
      .Prop("ItemHeight", &TCheckListBox::GetItemHeight, &TCheckListBox::SetItemHeight).Default(16)
      .Prop("Items", &TCheckListBox::GetItems, &TCheckListBox::SetItems)
      .Prop("Sorted", &TCheckListBox::GetSorted, &TCheckListBox::SetSorted).Default(false)
      .Prop("Style", &TCheckListBox::GetStyle, &TCheckListBox::SetStyle).Default(lbStandard)
      .Prop("TabStop", &TCheckListBox::GetTabStop, &TCheckListBox::SetTabStop).Default(true)
      .Prop("OnClickCheck", &TCheckListBox::OnClickCheck)
      .Prop("OnDrawItem", &TCheckListBox::OnDrawItem)
      .Prop("OnMeasureItem", &TCheckListBox::OnMeasureItem);
})

TCheckListBox::TCheckListBox(TComponent* AOwner) : TCustomListBox(AOwner) {
  // The callback is cut before the old list is destroyed, so that its destruction cannot call
  // ItemsChanged while FItems is being replaced.
  FItems->OnItemsChange = nullptr;
  FItems = std::make_unique<TCheckListItems>();
  FItems->OnItemsChange = [this]() { ItemsChanged(); };
}

TCheckListBox::~TCheckListBox() = default;

// Valid indexes run from 0 to Count() - 1, so on an empty list even 0 raises.
void TCheckListBox::CheckIndex(Integer Index) const {
  if (Index < 0 || Index >= FItems->Count())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

namespace {
// The cast relies on the list installed by the constructor. There is no range check here; the item
// accessors call CheckIndex first.
TCheckItemData* ItemData(const std::unique_ptr<TControlItems>& Items, Integer Index) {
  return static_cast<TCheckListItems*>(Items.get())->DataOf(Index);
}
}  // namespace

TCheckBoxState TCheckListBox::GetState(Integer Index) const {
  CheckIndex(Index);
  return ItemData(FItems, Index)->State;
}

void TCheckListBox::SetState(Integer Index, TCheckBoxState V) {
  CheckIndex(Index);
  auto* D = ItemData(FItems, Index);
  if (D->State == V) return;
  D->State = V;
  Invalidate();
}

// False also clears a grayed item. GetChecked already reports false for such an item, yet its
// state changes from grayed to unchecked.
void TCheckListBox::SetChecked(Integer Index, bool V) { SetState(Index, V ? cbChecked : cbUnchecked); }

bool TCheckListBox::GetItemEnabled(Integer Index) const {
  CheckIndex(Index);
  return ItemData(FItems, Index)->Enabled;
}

void TCheckListBox::SetItemEnabled(Integer Index, bool V) {
  CheckIndex(Index);
  auto* D = ItemData(FItems, Index);
  if (D->Enabled == V) return;
  D->Enabled = V;
  Invalidate();
}

bool TCheckListBox::GetHeader(Integer Index) const {
  CheckIndex(Index);
  return ItemData(FItems, Index)->Header;
}

void TCheckListBox::SetHeader(Integer Index, bool V) {
  CheckIndex(Index);
  auto* D = ItemData(FItems, Index);
  if (D->Header == V) return;
  D->Header = V;
  Invalidate();
}

void TCheckListBox::SetFlat(bool V) {
  if (FFlat == V) return;
  FFlat = V;
  Invalidate();
}

void TCheckListBox::SetHeaderColor(TColor V) {
  if (FHeaderColor == V) return;
  FHeaderColor = V;
  Invalidate();
}

void TCheckListBox::SetHeaderBackgroundColor(TColor V) {
  if (FHeaderBackgroundColor == V) return;
  FHeaderBackgroundColor = V;
  Invalidate();
}

// The AllowGrayed parameter filters items by their present state and has nothing to do with the
// AllowGrayed property. With it false, a grayed item stays grayed while its neighbours take
// AState. The records are written directly, so a long list asks for one repaint.
void TCheckListBox::CheckAll(TCheckBoxState AState, bool AllowGrayed, bool AllowDisabled) {
  for (Integer I = 0; I < FItems->Count(); ++I) {
    auto* D = ItemData(FItems, I);
    if ((AllowDisabled || D->Enabled) && (AllowGrayed || D->State != cbGrayed)) D->State = AState;
  }
  Invalidate();
}

// The 13-pixel box plus 2 pixels on either side gives a column 17 wide.
Integer TCheckListBox::GetCheckWidth() const { return CheckBoxSize + 4; }

// Centres the box vertically in the row. For a row 100 wide and 16 high at the origin, the box
// spans 2 to 15 across and 1 to 14 down; right to left, it spans 85 to 98 across.
TRect TCheckListBox::CheckRect(Integer Index) {
  TRect R = ItemRect(Index);
  Integer W = GetCheckWidth();
  Integer X = UseRightToLeftAlignment() ? R.Right - W + 2 : R.Left + 2;
  Integer Y = R.Top + (R.Height() - CheckBoxSize) / 2;
  return TRect(X, Y, X + CheckBoxSize, Y + CheckBoxSize);
}

void TCheckListBox::ClickCheck() {
  if (OnClickCheck) OnClickCheck(this);
}

void TCheckListBox::ToggleClickCheck(Integer Index) {
  // An index outside the list is ignored rather than raised, so Space with no current item does
  // nothing.
  if (Index < 0 || Index >= FItems->Count()) return;
  auto* D = ItemData(FItems, Index);
  if (!D->Enabled || D->Header || !GetEnabled()) return;
  TCheckBoxState S = D->State;
  // A grayed item moves on to checked even when FAllowGrayed is off, so an item grayed from code
  // does not get stuck.
  switch (S) {
    case cbUnchecked: S = FAllowGrayed ? cbGrayed : cbChecked; break;
    case cbChecked: S = cbUnchecked; break;
    case cbGrayed: S = cbChecked; break;
  }
  SetState(Index, S);
  // The event comes after the new state is stored, so a handler reading GetState sees the result
  // of the click.
  ClickCheck();
}

void TCheckListBox::KeyPress(Char& Key) {
  if (Key == ' ') {
    // Space goes to TCustomControl directly, passing over the list box's own KeyPress. A key
    // handler can set Key to 0 there to prevent the toggle.
    TCustomControl::KeyPress(Key);
    if (Key == 0) return;
    ToggleClickCheck(FItemIndex);
    Key = 0;
    return;
  }
  TCustomListBox::KeyPress(Key);
}

void TCheckListBox::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button == mbLeft) {
    Integer I = ItemAtPos(TPoint(X, Y), true);
    if (I >= 0) {
      TRect R = ItemRect(I);
      // Only X is tested, so the full height of the 17-pixel column reacts, not just the drawn
      // box. The toggle, with its event, runs before the list box handles the press.
      bool InBox = UseRightToLeftAlignment() ? X >= R.Right - GetCheckWidth() : X - R.Left < GetCheckWidth();
      if (InBox) ToggleClickCheck(I);
    }
  }
  TCustomListBox::MouseDown(Button, Shift, X, Y);
}

void TCheckListBox::DrawCheck(const TRect& R, TCheckBoxState AState, bool AEnabled) {
  TCanvas* C = Canvas();
  TRect B = R;
  TColor Face = (AState == cbGrayed || !AEnabled) ? clBtnFace : clWindow;
  if (FFlat) {
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clBtnShadow);
    C->FrameRect(B);
    InflateRect(B, -1, -1);
  } else {
    Frame3D(C, B, clBtnShadow, clBtnHighlight, 1);
    Frame3D(C, B, cl3DDkShadow, clBtnFace, 1);
  }
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(Face);
  C->FillRect(B);
  if (AState == cbUnchecked) return;
  C->Pen()->SetStyle(psSolid);
  C->Pen()->SetWidth(1);
  C->Pen()->SetColor(AState == cbGrayed || !AEnabled ? clBtnShadow : clWindowText);
  // The tick is one bent stroke drawn three times, each a pixel lower. In a flat box at the origin
  // B starts at 1, so the first stroke runs from (2,6) through (4,8) towards (9,3).
  Integer X = B.Left + 1, Y = B.Top + 3;
  for (Integer K = 0; K < 3; ++K) {
    C->MoveTo(X, Y + 2 + K);
    C->LineTo(X + 2, Y + 4 + K);
    C->LineTo(X + 7, Y - 1 + K);
  }
}

void TCheckListBox::DrawItem(Integer Index, TRect Rect, TOwnerDrawState State) {
  TCanvas* C = Canvas();
  auto* D = ItemData(FItems, Index);
  // A header row is painted in its own two colours and returns early, so State and the stored
  // check state have no effect on it.
  if (D->Header) {
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(FHeaderBackgroundColor);
    C->FillRect(Rect);
    C->Font()->SetColor(FHeaderColor);
    C->Brush()->SetStyle(bsClear);
    C->TextOut(Rect.Left + 2, Rect.Top + (Rect.Height() - C->TextHeight("Wg")) / 2, FItems->Get(Index));
    C->Brush()->SetStyle(bsSolid);
    return;
  }
  // The box column keeps the list's own background.
  TColor Back = C->Brush()->GetColor();
  // The colours found on entry are kept because painting the box changes the brush; they are put
  // back before the inherited method draws the text.
  TColor Fore = C->Font()->GetColor();
  Integer W = GetCheckWidth();
  bool RTL = UseRightToLeftAlignment();
  TRect Box = RTL ? TRect(Rect.Right - W, Rect.Top, Rect.Right, Rect.Bottom) : TRect(Rect.Left, Rect.Top, Rect.Left + W, Rect.Bottom);
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(GetColor());
  C->FillRect(Box);
  bool Enabled = D->Enabled && GetEnabled();
  DrawCheck(CheckRect(Index), D->State, Enabled);
  // Taking the box column off Rect keeps the inherited drawing, selection colours included, clear
  // of the box.
  if (RTL) Rect.Right -= W;
  else Rect.Left += W;
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(Back);
  C->Font()->SetColor(Enabled ? Fore : clGrayText);
  if (!D->Enabled) State.Include(odDisabled);
  TCustomListBox::DrawItem(Index, Rect, State);
}

}  // namespace vcl
