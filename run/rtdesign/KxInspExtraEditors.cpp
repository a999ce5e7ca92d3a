// Alignment, anchors and colour items.
#include "KxInspExtraEditors.h"

#include <algorithm>
#include <cstdint>

#include "KxInspector.internal.h"
#include "KxInspectorConst.h"
#include "SysUtils.h"
#include "vcl/Controls.h"
#include "win/Windows.h"

namespace kx {

namespace {
// Works for any item class that has these three getter and setter pairs, so the alignment and
// anchors items publish the same colour properties from one list.
template <class I>
void PublishEdgeColors(TClassRec* Rec) {
  Published<I>(Rec)
      .Prop("NoValueEdgeColor", &I::GetNoValueEdgeColor, &I::SetNoValueEdgeColor)
      .Type(TypeInfoColor())
      .Default(clGrayText)
      .Prop("UnsetEdgeColor", &I::GetUnsetEdgeColor, &I::SetUnsetEdgeColor)
      .Type(TypeInfoColor())
      .Default(clWindowText)
      .Prop("SetEdgeColor", &I::GetSetEdgeColor, &I::SetSetEdgeColor)
      .Type(TypeInfoColor())
      .Default(clBlue);
}

// The initialiser runs during static initialisation of this translation unit, so the helper class
// gets registered without anyone calling a setup function.
const bool HelperRegistered = [] {
  RegisterTypeInfoHelper(TKxTypeInfoExtraHelper::StaticClass());
  return true;
}();
}  // namespace

VCL_CLASS_EX(TKxTypeInfoExtraHelper, TPersistent, nullptr, {
  AddTypeInfoHelperProp(Rec, "TAlignProp", TypeInfo<TAlign>());
  AddTypeInfoHelperProp(Rec, "TAnchorsProp", TAnchorsTypeInfo());
  AddTypeInfoHelperProp(Rec, "TColorProp", TypeInfoColor());
  AddTypeInfoHelperProp(Rec, "TImageIndexProp", TypeInfoImageIndex());
})

PTypeInfo TypeInfoImageIndex() {
  // The function-local static is built on the first call and kept, so every caller gets the same
  // pointer. The signed range leaves room for -1 as an index.
  static PTypeInfo T = NewOrdTypeInfo(tkInteger, "TImageIndex", otSLong, INT32_MIN, INT32_MAX);
  return T;
}

// The factory lambda passes parent and data straight to the constructor, so each class named here
// needs a constructor with exactly those two arguments. Body_ is a macro argument: commas in it
// must stay inside parentheses, or the preprocessor splits it. A class with nothing to publish
// passes (void)0.
#define KX_EXTRA_ITEM_CLASS(Name_, Parent_, Body_)                                           \
  VCL_CLASS_EX(Name_, Parent_, nullptr, {                                                    \
    RegisterInspectorItemClass(Rec, [](TKxCustomInspectorItem* P, TKxCustomInspectorData* D) \
                                        -> TKxCustomInspectorItem* { return new Name_(P, D); }); \
    Body_;                                                                                   \
  })

KX_EXTRA_ITEM_CLASS(TKxInspectorAlignItem, TKxInspectorEnumItem, PublishEdgeColors<TKxInspectorAlignItem>(Rec))
KX_EXTRA_ITEM_CLASS(TKxInspectorAnchorsItem, TKxInspectorSetItem, PublishEdgeColors<TKxInspectorAnchorsItem>(Rec))
KX_EXTRA_ITEM_CLASS(TKxInspectorTImageIndexItem, TKxCustomInspectorItem, (void)0)
KX_EXTRA_ITEM_CLASS(TKxInspectorColorItem, TKxCustomInspectorItem, {
  using I = TKxInspectorColorItem;
  Published<I>(Rec).Prop("ListStandardColors", &I::GetListStandardColors, &I::SetListStandardColors).Default(true);
})

namespace {
void RegisterDefault(TClass ItemClass, PTypeInfo Type) {
  (void)HelperRegistered;
  TKxInspectorRegister* R = TKxCustomInspectorData::ItemRegister();
  // An item class that is already in the register is left alone, so repeated calls add no second
  // entry. The check looks at the class only, not at the type it was registered for.
  if (R->IndexOf(ItemClass) < 0) R->Add(new TKxInspectorTypeInfoRegItem(ItemClass, Type));
}

void UnregisterDefault(TClass ItemClass) {
  // Removes every entry of the class, including entries added elsewhere for other types, and does
  // nothing when there is none.
  TKxInspectorRegister* R = TKxCustomInspectorData::ItemRegister();
  while (R->IndexOf(ItemClass) >= 0) R->Delete(ItemClass);
}

// The checks short-circuit from left to right, so null or uninitialised data is never asked for
// its state. Drawing needs all of them; writing asks only for Live, so that unassigned data can
// still receive a value.
bool Valid(TKxCustomInspectorData* D) { return D && D->IsInitialized() && D->IsAssigned() && D->HasValue(); }
// Data whose object was freed has nothing to write to.
bool Live(TKxCustomInspectorData* D) { return D && D->IsInitialized(); }

// Both sets are compared as a whole with the incoming shift state, so an additional Shift or Alt
// makes the click or key not count.
const TShiftState LeftOnly{ssLeft};
const TShiftState CtrlOnly{ssCtrl};

// The box's edges, drawn clockwise from the top left: top, right, bottom, left.
void PaintEdgeBox(TCanvas* C, const TRect& R, TColor Base, TColor SetColor, const bool (&EdgeSet)[4]) {
  TColor SavedColor = C->Pen()->GetColor();
  Integer SavedWidth = C->Pen()->GetWidth();
  C->Pen()->SetWidth(2);
  // The ends are inset to keep the two pixel wide pen inside R. For R = (0, 0, 20, 16) the pen
  // starts at (2, 2) and goes to (17, 2), (17, 13), (2, 13) and (2, 1); the last leg runs one
  // pixel past the start and closes the corner.
  const TPoint Ends[4] = {TPoint(R.Right - 3, R.Top + 2), TPoint(R.Right - 3, R.Bottom - 3),
                          TPoint(R.Left + 2, R.Bottom - 3), TPoint(R.Left + 2, R.Top + 1)};
  C->MoveTo(R.Left + 2, R.Top + 2);
  for (Integer E = 0; E < 4; ++E) {
    // Each LineTo continues where the previous one ended, so the order of Ends and EdgeSet must
    // stay the same: top, right, bottom, left.
    C->Pen()->SetColor(EdgeSet[E] ? SetColor : Base);
    C->LineTo(Ends[E].X, Ends[E].Y);
  }
  C->Pen()->SetWidth(SavedWidth);
  C->Pen()->SetColor(SavedColor);
}

// Which band of the box a point lies in: 0 top, 1 right, 2 bottom, 3 left,
// 4 elsewhere inside, -1 outside.
Integer ZoneAt(const TRect& R, Integer X, Integer Y) {
  // The bands are 5 pixels deep and leave out the corners, which fall through to the middle zone.
  // With R = (0, 0, 40, 20), the point (20, 2) gives 0, (37, 10) gives 1, the corner point (2, 2)
  // gives 4 and (50, 10) gives -1.
  const TRect Zones[4] = {TRect(R.Left + 5, R.Top, R.Right - 5, R.Top + 5),
                          TRect(R.Right - 5, R.Top + 5, R.Right, R.Bottom - 5),
                          TRect(R.Left + 5, R.Bottom - 5, R.Right - 5, R.Bottom),
                          TRect(R.Left, R.Top + 5, R.Left + 5, R.Bottom - 5)};
  TPoint P(X, Y);
  for (Integer Z = 0; Z < 4; ++Z)
    if (Zones[Z].Contains(P)) return Z;
  return R.Contains(P) ? 4 : -1;
}

// The zone a Ctrl key stands for, -1 for other keys.
Integer ZoneOfKey(Word Key) {
  switch (Key) {
    // The results use the numbering of ZoneAt, so mouse and keyboard can share one table per item.
    // The pad's digit codes arrive with Num Lock on; with it off, 2, 4, 6, 7 and 8 send the arrow
    // and Home codes, hence both sets are listed.
    case VK_HOME: case VK_NUMPAD5: case VK_NUMPAD7: return 4;
    case VK_UP: case VK_NUMPAD8: return 0;
    case VK_RIGHT: case VK_NUMPAD6: return 1;
    case VK_DOWN: case VK_NUMPAD2: return 2;
    case VK_LEFT: case VK_NUMPAD4: return 3;
    default: return -1;
  }
}

// The square left of a swatch item's text: the value's height less 2, centred
// in the row rectangle R.
TRect SwatchSquare(TKxCustomInspectorItem* Item, const TRect& R) {
  // With a value height of 16 and a row R 18 high, Side is 14 and M is 2, so the square covers 2
  // to 16 from the top and the same span from the left edge.
  Integer Side = Item->GetRects(iprValue).Height() - 2;
  Integer M = (R.Height() - Side) / 2;
  return TRect(R.Left + M, R.Top + M, R.Left + M + Side, R.Top + M + Side);
}

// The value rectangle of a swatch item leaves room for the swatch.
TRect SwatchValueRect(TInspectorPaintRect Kind, TRect R) {
  // Only iprValue is narrowed, by 20 for a row 18 high. iprValueArea keeps its full width, because
  // the swatch is painted into it.
  if (Kind == iprValue) R.Left += R.Height() + 2;
  return R;
}

// Why a swatch item has no value to show, or empty text when it has one.
String NoValueText(TKxCustomInspectorData* D) {
  // The first reason that applies wins. The null test has to come first since the later ones call
  // into the data.
  if (!D || !D->IsInitialized()) return RsKxInspItemUnInitialized;
  if (!D->HasValue()) return RsKxInspItemNoValue;
  if (!D->IsAssigned()) return RsKxInspItemUnassigned;
  return String();
}

// Draws a swatch item's row: Value reads the ordinal and the text (the
// ordinal is left alone when there is nothing to read); Paint draws them.
template <class ReadFn, class PaintFn>
void DrawSwatchRow(TKxCustomInspectorItem* Item, TCanvas* C, Integer& Ordinal, ReadFn Read, PaintFn Paint) {
  String Text = NoValueText(Item->GetData());
  if (Text.empty()) {
    // A getter that throws must not break the painting of the row, so the exception's class and
    // message become the row's text. Read should set Ordinal as its last step; then a failure
    // leaves the caller's start value, which paints no swatch.
    try {
      Read(Ordinal, Text);
    } catch (Exception& E) {
      Text = RsKxInspItemValueException + E.ClassName() + ": " + E.Message();
    }
  }
  TColor Saved = C->Brush()->GetColor();
  // The brush is changed before Paint because Paint takes the row's background from it. It is put
  // back only after DrawEditor, and only when editing, the one case in which it was changed.
  if (Item->GetEditing()) C->Brush()->SetColor(clWindow);
  C->FillRect(Item->GetRects(iprValueArea));
  Paint(Ordinal, Text, C, Item->GetRects(iprValueArea));
  if (Item->GetEditing()) {
    Item->DrawEditor(C);
    C->Brush()->SetColor(Saved);
  }
}

// An entry of a swatch item's owner-drawn list.
template <class PaintFn>
void DrawSwatchListItem(TWinControl* Control, Integer Index, TRect Rect, TOwnerDrawState State, PaintFn Paint) {
  auto* LB = dynamic_cast<TCustomListBox*>(Control);
  if (!LB) return;
  TCanvas* C = LB->Canvas();
  if (State.Contains(odSelected)) C->Brush()->SetColor(clHighlight);
  C->FillRect(Rect);
  // Leaves one pixel free above and below, which uses up the 2 pixels the measuring methods add to
  // the height: 18 becomes 20 there and 18 again here.
  Rect.Top += 1;
  Rect.Bottom -= 1;
  // The entry's object slot holds the ordinal itself, put there by GetValueList; it is never used
  // as a pointer.
  Paint(Integer(reinterpret_cast<intptr_t>(LB->Items()->Objects(Index))), LB->Items()->Get(Index), C, Rect);
}

// The window colour shows only while assigned data is being edited; otherwise the area is filled
// with whatever brush the canvas already has.
void FillValueArea(TKxCustomInspectorItem* Item, TCanvas* C) {
  if (Item->GetEditing() && Item->GetData() && Item->GetData()->IsAssigned()) C->Brush()->SetColor(clWindow);
  C->FillRect(Item->GetRects(iprValueArea));
}
}  // namespace

// ---------------------------------------------------------------------------
// Alignment
// ---------------------------------------------------------------------------
void TKxInspectorAlignItem::RegisterAsDefaultItem() { RegisterDefault(StaticClass(), TypeInfo<TAlign>()); }
void TKxInspectorAlignItem::UnregisterAsDefaultItem() { UnregisterDefault(StaticClass()); }

// Only the editing state changes and the inherited InitEdit is not called: clicks in the box and
// Ctrl keys do the editing.
void TKxInspectorAlignItem::InitEdit() { SetEditingState(CanEdit()); }
// The argument is ignored because each click or key writes at once, which leaves nothing to accept
// or drop at the end.
void TKxInspectorAlignItem::DoneEdit(bool) { SetEditingState(false); }

void TKxInspectorAlignItem::DrawValue(TCanvas* ACanvas) {
  // The object needs a name to live until the end of the method; an unnamed temporary would be
  // destroyed at the semicolon.
  const TKxInspectorPainter::TOwnRowDrawing Own(this);
  bool IsValid = Valid(GetData());
  TAlign A = alNone;
  try {
    if (IsValid) A = TAlign(GetData()->GetAsOrdinal());
  } catch (Exception&) {
    // A value that cannot be read is drawn like an unassigned one: no edge set, and the base
    // colour for no value.
    IsValid = false;
  }
  FillValueArea(this, ACanvas);
  PaintAlignBox(A, ACanvas, GetRects(iprValueArea), !IsValid);
}

void TKxInspectorAlignItem::PaintAlignBox(TAlign Align, TCanvas* ACanvas, const TRect& R, bool Unassigned) {
  // The order is the one PaintEdgeBox expects. alClient sets all four edges, alTop only the first,
  // and alNone none.
  const bool Edges[4] = {Align == alClient || Align == alTop, Align == alClient || Align == alRight,
                         Align == alClient || Align == alBottom, Align == alClient || Align == alLeft};
  PaintEdgeBox(ACanvas, R, Unassigned ? GetNoValueEdgeColor() : GetUnsetEdgeColor(), GetSetEdgeColor(), Edges);
}

// Choosing the alignment that is already set takes it back: alTop on alTop writes alNone, alTop on
// alLeft writes alTop. Passing alNone means no choice and writes the current value again.
void TKxInspectorAlignItem::Write(TAlign Toggled) {
  TKxCustomInspectorData* D = GetData();
  // Unassigned data is not read but counts as alNone, so the first choice made on it is always
  // written as chosen.
  TAlign Current = D->IsAssigned() ? TAlign(D->GetAsOrdinal()) : alNone;
  D->SetAsOrdinal(Toggled == alNone ? Current : (Current == Toggled ? alNone : Toggled));
}

void TKxInspectorAlignItem::MouseDown(TMouseButton, TShiftState Shift, Integer X, Integer Y) {
  if (!GetEditing() || Shift != LeftOnly || !Live(GetData())) return;
  const TAlign ByZone[5] = {alTop, alRight, alBottom, alLeft, alClient};
  Integer Z = ZoneAt(GetRects(iprValueArea), X, Y);
  // A point outside the box still leads to a write, of the unchanged value. The anchors item
  // returns in that case instead.
  Write(Z < 0 ? alNone : ByZone[Z]);
}

void TKxInspectorAlignItem::EditKeyDown(TObject* Sender, Word& Key, TShiftState Shift) {
  // Keys without exactly Ctrl end here and do not reach the inherited handler; Ctrl keys that
  // stand for no zone are passed on below.
  if (!GetEditing() || Shift != CtrlOnly || !Live(GetData())) return;
  Integer Z = ZoneOfKey(Key);
  if (Z < 0) {
    TKxInspectorEnumItem::EditKeyDown(Sender, Key, Shift);
    return;
  }
  const TAlign ByZone[5] = {alTop, alRight, alBottom, alLeft, alClient};
  Write(ByZone[Z]);
  // Zero marks the key as handled, so the control that sent it does not act on it as well.
  Key = 0;
}

// ---------------------------------------------------------------------------
// Anchors
// ---------------------------------------------------------------------------
TKxInspectorAnchorsItem::TKxInspectorAnchorsItem(TKxCustomInspectorItem* AParent, TKxCustomInspectorData* AData)
    : TKxInspectorSetItem(AParent, AData) {
  // While the base constructor runs, a virtual call cannot reach this class's override. Setting
  // the flags again here puts them through it.
  SetItemSetFlags(GetItemSetFlags());
}

void TKxInspectorAnchorsItem::RegisterAsDefaultItem() { RegisterDefault(StaticClass(), TAnchorsTypeInfo()); }
void TKxInspectorAnchorsItem::UnregisterAsDefaultItem() { UnregisterDefault(StaticClass()); }

// Whatever flags a caller passes, the text form stays on and the member items stay off, so the box
// remains the way to change single anchors.
void TKxInspectorAnchorsItem::SetItemSetFlags(TInspectorSetFlags Value) {
  Value.Include(isfEditString);
  Value.Exclude(isfCreateMemberItems);
  TKxInspectorSetItem::SetItemSetFlags(Value);
}

void TKxInspectorAnchorsItem::InitEdit() { SetEditingState(CanEdit()); }
void TKxInspectorAnchorsItem::DoneEdit(bool) { SetEditingState(false); }

TAnchors TKxInspectorAnchorsItem::Current() {
  // A Pascal set takes up to 32 bytes, one bit per element, so the buffer fits any set. The four
  // anchors lie in the low bits of the first byte: akLeft with akTop reads as 3.
  unsigned char Buf[32] = {};
  GetData()->GetAsSet(Buf);
  TAnchors A;
  for (Integer K = akLeft; K <= akBottom; ++K)
    if ((Buf[0] >> K) & 1) A.Include(TAnchorKind(K));
  return A;
}

void TKxInspectorAnchorsItem::Write(TAnchors Value) {
  // The reverse of Current. The buffer starts at zero, so only the four anchor bits can be set in
  // what is written.
  unsigned char Buf[32] = {};
  for (Integer K = akLeft; K <= akBottom; ++K)
    if (Value.Contains(TAnchorKind(K))) Buf[0] |= static_cast<unsigned char>(1u << K);
  GetData()->SetAsSet(Buf);
}

void TKxInspectorAnchorsItem::DrawValue(TCanvas* ACanvas) {
  const TKxInspectorPainter::TOwnRowDrawing Own(this);
  bool IsValid = Valid(GetData());
  TAnchors A;
  try {
    if (IsValid) A = Current();
  } catch (Exception&) {
    IsValid = false;
  }
  FillValueArea(this, ACanvas);
  PaintAnchorsBox(A, ACanvas, GetRects(iprValueArea), !IsValid);
}

void TKxInspectorAnchorsItem::PaintAnchorsBox(TAnchors Anchors, TCanvas* ACanvas, const TRect& R, bool Unassigned) {
  const bool Edges[4] = {Anchors.Contains(akTop), Anchors.Contains(akRight), Anchors.Contains(akBottom),
                         Anchors.Contains(akLeft)};
  PaintEdgeBox(ACanvas, R, Unassigned ? GetNoValueEdgeColor() : GetUnsetEdgeColor(), GetSetEdgeColor(), Edges);
}

namespace {
// The anchors after toggling a zone: a band toggles its edge, the middle
// clears a set that holds any anchor and sets all four on an empty one.
TAnchors ToggleZone(TAnchors A, Integer Zone) {
  // Zone must be 0 to 4; both callers return on -1 before they get here. From left and top, zone 1
  // adds akRight, while zone 4 gives the empty set, and zone 4 once more gives all four.
  const TAnchorKind ByZone[4] = {akTop, akRight, akBottom, akLeft};
  if (Zone == 4) return A.Empty() ? TAnchors{akLeft, akTop, akRight, akBottom} : TAnchors();
  if (A.Contains(ByZone[Zone]))
    A.Exclude(ByZone[Zone]);
  else
    A.Include(ByZone[Zone]);
  return A;
}
}  // namespace

void TKxInspectorAnchorsItem::MouseDown(TMouseButton, TShiftState Shift, Integer X, Integer Y) {
  if (!GetEditing() || Shift != LeftOnly || !Live(GetData())) return;
  Integer Z = ZoneAt(GetRects(iprValueArea), X, Y);
  if (Z < 0) return;
  TAnchors Old = Current(), New = ToggleZone(Old, Z);
  if (New != Old) Write(New);
}

void TKxInspectorAnchorsItem::EditKeyDown(TObject* Sender, Word& Key, TShiftState Shift) {
  if (!GetEditing() || Shift != CtrlOnly || !Live(GetData())) return;
  Integer Z = ZoneOfKey(Key);
  if (Z < 0) {
    TKxInspectorSetItem::EditKeyDown(Sender, Key, Shift);
    return;
  }
  Write(ToggleZone(Current(), Z));
  Key = 0;
}

// ---------------------------------------------------------------------------
// Colour
// ---------------------------------------------------------------------------
TObject* TKxInspectorColorItem::ColorObject(TColor Color) {
  // The number travels in the pointer and must never be dereferenced or freed. Equal colours give
  // equal pointers, which is what lets IndexOfObject search by colour.
  return reinterpret_cast<TObject*>(static_cast<intptr_t>(Color));
}

TColor TKxInspectorColorItem::ObjectColor(TObject* Object) {
  return TColor(static_cast<int32_t>(reinterpret_cast<intptr_t>(Object)));
}

TKxInspectorColorItem::TKxInspectorColorItem(TKxCustomInspectorItem* AParent, TKxCustomInspectorData* AData)
    : TKxCustomInspectorItem(AParent, AData),
      FColors(std::make_unique<TStringList>()),
      FStandard(std::make_unique<TStringList>()) {
  // The standard names are collected once per item; FColors starts empty and is merged in whenever
  // the list is built.
  GetColorValues([this](const String& Name) { AddStdColor(Name); });
  FStandard->Sort();
  // The variable owner-draw flag given here does not survive: SetFlags replaces it with the fixed
  // one.
  SetFlags(TInspectorItemFlags{iifVisible, iifValueList, iifAllowNonListValues, iifOwnerDrawListVariable});
}

void TKxInspectorColorItem::RegisterAsDefaultItem() { RegisterDefault(StaticClass(), TypeInfoColor()); }
void TKxInspectorColorItem::UnregisterAsDefaultItem() { UnregisterDefault(StaticClass()); }

void TKxInspectorColorItem::AddStdColor(const String& Name) {
  FStandard->AddObject(Name, ColorObject(StrToTypedInt(Name, TypeInfoColor())));
}

void TKxInspectorColorItem::SetFlags(TInspectorItemFlags Value) {
  Value = Value + TInspectorItemFlags{iifValueList, iifAllowNonListValues, iifOwnerDrawListFixed};
  Value.Exclude(iifOwnerDrawListVariable);
  TKxCustomInspectorItem::SetFlags(Value);
}

void TKxInspectorColorItem::GetValueList(TStrings* Strings) {
  // Everything is gathered in a temporary list, so DoGetValueList sees the standard and own
  // colours together and its additions are sorted in too. Assign then replaces what the caller's
  // list held.
  TStringList Temp;
  if (FListStandardColors) Temp.AddStrings(FStandard.get());
  Temp.AddStrings(FColors.get());
  DoGetValueList(&Temp);
  Temp.Sort();
  Strings->Assign(&Temp);
}

String TKxInspectorColorItem::GetDisplayValue() const {
  TColor C = TColor(GetData()->GetAsOrdinal());
  TStringList L;
  const_cast<TKxInspectorColorItem*>(this)->GetValueList(&L);
  // When several names share a colour, the first in sorted order is shown. A colour that is not
  // listed, for instance with the standard colours switched off, gets its text from NameForColor.
  Integer I = L.IndexOfObject(ColorObject(C));
  return I >= 0 ? L.Get(I) : NameForColor(C);
}

void TKxInspectorColorItem::SetDisplayValue(const String& Value) {
  TStringList L;
  GetValueList(&L);
  // The list is searched before the text is parsed, so names that exist only in FColors or come
  // from DoGetValueList are understood too.
  Integer I = L.IndexOf(Value);
  GetData()->SetAsOrdinal(I >= 0 ? ObjectColor(L.Objects(I)) : StrToTypedInt(Value, TypeInfoColor()));
}

String TKxInspectorColorItem::NameForColor(TColor Color) { return TypedIntToStr(Color, TypeInfoColor()); }

// Picks a frame that stands out. A colour is light when any channel exceeds 192, so silver with
// 192 in each is still dark. Yellow on white is light on light and gets black; navy on white
// differs enough and is framed in itself; dark on dark gets white.
TColor TKxInspectorColorItem::BorderColor(TColor BackColor, TColor Color) {
  auto Light = [](TColor C) {
    // System colours are resolved to real RGB values first, since their own numbers hold no
    // channels.
    Cardinal V = Cardinal(ColorToRGB(C));
    return (V & 0xFF) > 192 || ((V >> 8) & 0xFF) > 192 || ((V >> 16) & 0xFF) > 192;
  };
  bool BackLight = Light(BackColor), ColorLight = Light(Color);
  if (BackLight && ColorLight) return clBlack;
  if (BackLight != ColorLight) return Color;
  return TColor(0xFFFFFF);
}

void TKxInspectorColorItem::PaintValue(TColor Color, const String& Text, TCanvas* ACanvas, const TRect& R) {
  TRect Square = SwatchSquare(this, R);
  if (Color != clNone) {
    // The brush must hold the row's background on entry: it decides the frame colour, and it is
    // restored before the text so that the text is not drawn on the swatch colour.
    TColor Brush = ACanvas->Brush()->GetColor(), Pen = ACanvas->Pen()->GetColor();
    ACanvas->Pen()->SetColor(BorderColor(Brush, Color));
    ACanvas->Brush()->SetColor(Color);
    ACanvas->Rectangle(Square);
    ACanvas->Brush()->SetColor(Brush);
    ACanvas->Pen()->SetColor(Pen);
  }
  TRect T = R;
  // The text starts at the same place when clNone leaves the swatch out, so rows stay aligned.
  T.Left = R.Left + R.Height() + 1;
  ACanvas->TextRect(T, T.Left, Square.Top, Text);
}

void TKxInspectorColorItem::SetRects(TInspectorPaintRect Kind, const TRect& Value) {
  TKxCustomInspectorItem::SetRects(Kind, SwatchValueRect(Kind, Value));
}

void TKxInspectorColorItem::DrawValue(TCanvas* ACanvas) {
  const TKxInspectorPainter::TOwnRowDrawing Own(this);
  Integer Color = clNone;
  DrawSwatchRow(
      this, ACanvas, Color,
      [this](Integer& C, String& Text) {
        // The ordinal is handed over only after the text was read. If GetDisplayValue throws,
        // Color stays clNone and the error text appears without a swatch.
        Integer V = TColor(GetData()->GetAsOrdinal());
        Text = GetDisplayValue();
        C = V;
      },
      [this](Integer C, const String& Text, TCanvas* Cv, const TRect& R) { PaintValue(C, Text, Cv, R); });
}

void TKxInspectorColorItem::DoDrawListItem(TWinControl* Control, Integer Index, TRect Rect, TOwnerDrawState State) {
  DrawSwatchListItem(Control, Index, Rect, State,
                     [this](Integer C, const String& Text, TCanvas* Cv, const TRect& R) { PaintValue(C, Text, Cv, R); });
}

void TKxInspectorColorItem::DoMeasureListItem(TWinControl*, Integer, Integer& Height) {
  Height = GetRects(iprValueArea).Height() + 2;
}

void TKxInspectorColorItem::DoMeasureListItemWidth(TWinControl*, Integer, Integer& Width) {
  // Adds room for the swatch to the width already passed in, rather than replacing it.
  Width += GetRects(iprValueArea).Height() + 2;
}

// ---------------------------------------------------------------------------
// Image index
// ---------------------------------------------------------------------------
TKxInspectorTImageIndexItem::TKxInspectorTImageIndexItem(TKxCustomInspectorItem* AParent,
                                                         TKxCustomInspectorData* AData)
    : TKxCustomInspectorItem(AParent, AData) {
  // Sends the inherited flags through this class's SetFlags, which the base constructor could not
  // reach.
  SetFlags(GetFlags());
}

// Hears the image list's freeing and clears the item's reference to it.
class TKxInspectorTImageIndexItem::TImagesWatch : public TComponent {
 public:
  explicit TImagesWatch(TKxInspectorTImageIndexItem* AItem) : TComponent(nullptr), Item(AItem) {}

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    // Notifications can concern other components as well, so only the removal of the current list
    // counts. The field is cleared directly, because a list that is being destroyed needs no
    // unhooking.
    if (Operation == opRemove && AComponent == Item->FImages) {
      Item->FImages = nullptr;
      Item->InvalidateItem();
    }
  }

 private:
  // The item owns the watch through FImagesWatch, so this plain pointer stays good as long as the
  // watch exists.
  TKxInspectorTImageIndexItem* Item;
};

// Unhooks the watch from a list that may outlive the item, while FImagesWatch still exists.
TKxInspectorTImageIndexItem::~TKxInspectorTImageIndexItem() { SetImages(nullptr); }

void TKxInspectorTImageIndexItem::SetImages(TCustomImageList* Value) {
  if (Value == FImages) return;
  if (!FImagesWatch) FImagesWatch = std::make_unique<TImagesWatch>(this);
  // The old list has to be released before FImages is overwritten, or it would keep notifying a
  // watch that no longer follows it. The watch is made on first use and kept for later lists.
  if (FImages) FImages->RemoveFreeNotification(FImagesWatch.get());
  FImages = Value;
  if (FImages) FImages->FreeNotification(FImagesWatch.get());
  InvalidateItem();
}

void TKxInspectorTImageIndexItem::RegisterAsDefaultItem() { RegisterDefault(StaticClass(), TypeInfoImageIndex()); }
void TKxInspectorTImageIndexItem::UnregisterAsDefaultItem() { UnregisterDefault(StaticClass()); }

void TKxInspectorTImageIndexItem::SetFlags(TInspectorItemFlags Value) {
  // The opposite choice to the colour item: here the variable owner-draw flag is forced and the
  // fixed one removed.
  Value = Value + TInspectorItemFlags{iifValueList, iifAllowNonListValues, iifOwnerDrawListVariable};
  Value.Exclude(iifOwnerDrawListFixed);
  TKxCustomInspectorItem::SetFlags(Value);
}

void TKxInspectorTImageIndexItem::GetValueList(TStrings* Strings) {
  Strings->BeginUpdate();
  try {
    // The text is what gets chosen; the object only steers the painting, where any negative number
    // means no picture.
    Strings->AddObject("-1", reinterpret_cast<TObject*>(intptr_t(-1000)));
    if (FImages)
      for (Integer I = 0; I < FImages->Count(); ++I) Strings->AddObject(IntToStr(I), reinterpret_cast<TObject*>(intptr_t(I)));
  } catch (...) {
    // C++ has no finally, so EndUpdate is called on both ways out to keep it paired with
    // BeginUpdate.
    Strings->EndUpdate();
    throw;
  }
  Strings->EndUpdate();
}

String TKxInspectorTImageIndexItem::GetDisplayValue() const {
  // Uses the type information of the data itself, not TImageIndex, so the text follows the
  // property's own type.
  return TypedIntToStr(Integer(GetData()->GetAsOrdinal()), GetData()->GetTypeInfo());
}

void TKxInspectorTImageIndexItem::SetDisplayValue(const String& Value) {
  PTypeInfo T = GetData()->GetTypeInfo();
  Integer V = StrToTypedInt(Value, T);
  // For an unsigned 32-bit type the bits are widened without sign, so -1 is written as 4294967295;
  // for other types it stays -1.
  GetData()->SetAsOrdinal(T && T->OrdType == otULong ? Int64(uint32_t(V)) : Int64(V));
}

void TKxInspectorTImageIndexItem::PaintValue(Integer Index, const String& Text, TCanvas* ACanvas, const TRect& R) {
  TRect Square = SwatchSquare(this, R);
  // An index below zero or beyond the list, or a missing list, draws only the text. The picture is
  // scaled to the square whatever its own size.
  if (Index >= 0 && FImages && Index < FImages->Count()) {
    TBitmap Bmp;
    if (FImages->GetBitmap(Index, &Bmp)) ACanvas->StretchDraw(Square, &Bmp);
  }
  ACanvas->TextOut(R.Left + R.Height() + 1, Square.Top, Text);
}

void TKxInspectorTImageIndexItem::SetRects(TInspectorPaintRect Kind, const TRect& Value) {
  TKxCustomInspectorItem::SetRects(Kind, SwatchValueRect(Kind, Value));
}

void TKxInspectorTImageIndexItem::DrawValue(TCanvas* ACanvas) {
  const TKxInspectorPainter::TOwnRowDrawing Own(this);
  Integer Index = -1;
  DrawSwatchRow(
      this, ACanvas, Index,
      [this](Integer& I, String& Text) {
        // As in the colour item, the index is set last, so a failing read leaves -1 and no picture
        // is drawn.
        Integer V = Integer(GetData()->GetAsOrdinal());
        Text = GetDisplayValue();
        I = V;
      },
      [this](Integer I, const String& Text, TCanvas* Cv, const TRect& R) { PaintValue(I, Text, Cv, R); });
}

void TKxInspectorTImageIndexItem::DoDrawListItem(TWinControl* Control, Integer Index, TRect Rect,
                                                 TOwnerDrawState State) {
  DrawSwatchListItem(Control, Index, Rect, State,
                     [this](Integer I, const String& Text, TCanvas* Cv, const TRect& R) { PaintValue(I, Text, Cv, R); });
}

void TKxInspectorTImageIndexItem::DoMeasureListItem(TWinControl*, Integer, Integer& Height) {
  Height = GetRects(iprValueArea).Height() + 2;
}

void TKxInspectorTImageIndexItem::DoMeasureListItemWidth(TWinControl*, Integer, Integer& Width) {
  Width += GetRects(iprValueArea).Height() + 2;
}

}  // namespace kx
