// The typed items: text conversions of integers, enumerations, floats, sets,
// characters, 64-bit integers, strings and variants, and the Boolean check box.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "KxInspector.h"
#include "KxInspector.sources.h"
#include "SysUtils.h"
#include "Variants.h"
#include "win/Windows.h"

namespace kx {

namespace {
const String RsItemInvalidValue = "%s is not a valid value";
// 32 bytes give 256 bits, so a set buffer spans 256 consecutive ordinals, counted from the set
// type's first ordinal.
constexpr Integer SetBytes = 32;

// Doubles each quote inside the text, Pascal style, so that it's becomes 'it''s' in a message.
String Quoted(const String& S) {
  String R = "'";
  for (char C : S) {
    R += C;
    if (C == '\'') R += '\'';
  }
  return R + "'";
}

[[noreturn]] void RaiseInvalidItemValue(const String& Text) {
  throw EKxInspectorItem(Format(RsItemInvalidValue, {Quoted(Text)}));
}

// Null when the item has no data. The conversions below accept a null type and then fall back to
// plain numbers or refuse the text.
PTypeInfo TypeOf(const TKxCustomInspectorItem* Item) {
  return Item->GetData() ? Item->GetData()->GetTypeInfo() : nullptr;
}
}  // namespace

// isfEditString allows editing the set as text (see CanEdit). Either of the other two makes
// InvalidateMetaData build a row per member.
VCL_ENUM(TInspectorSetFlag, isfEditString, isfCreateMemberItems, isfRenderAsCategory)
VCL_SET(TInspectorSetFlags, TInspectorSetFlag)

#define KX_TYPED_ITEM_CLASS(Name_, Parent_, Body_)                                           \
  VCL_CLASS_EX(Name_, Parent_, nullptr, {                                                    \
    RegisterInspectorItemClass(Rec, [](TKxCustomInspectorItem* P, TKxCustomInspectorData* D) \
                                        -> TKxCustomInspectorItem* { return new Name_(P, D); }); \
    Body_;                                                                                   \
  })

KX_TYPED_ITEM_CLASS(TKxInspectorFloatItem, TKxCustomInspectorItem, {
  Published<TKxInspectorFloatItem>(Rec).Prop("Format", &TKxInspectorFloatItem::GetFormat,
                                              &TKxInspectorFloatItem::SetFormat);
})
KX_TYPED_ITEM_CLASS(TKxInspectorSetItem, TKxCustomInspectorItem, {
  using I = TKxInspectorSetItem;
  Published<I>(Rec)
      .Prop("ItemSetFlags", &I::GetItemSetFlags, &I::SetItemSetFlags)
      .Type(TInspectorSetFlagsTypeInfo())
      .Default(Int64(TInspectorSetFlags{isfCreateMemberItems}.ToInt()))
      .Prop("CreateMemberItems", &I::GetCreateMemberItems, &I::SetCreateMemberItems).Default(true)
      .Prop("EditString", &I::GetEditString, &I::SetEditString).Default(false)
      .Prop("RenderAsCategory", &I::GetRenderAsCategory, &I::SetRenderAsCategory).Default(false);
})
KX_TYPED_ITEM_CLASS(TKxInspectorDateItem, TKxInspectorFloatItem, {
  using I = TKxInspectorDateItem;
  Published<I>(Rec).Prop("Format", &I::GetDateFormat, &I::SetDateFormat);
})
KX_TYPED_ITEM_CLASS(TKxInspectorTimeItem, TKxInspectorFloatItem, {
  using I = TKxInspectorTimeItem;
  Published<I>(Rec)
      .Prop("ShowAMPM", &I::GetShowAMPM, &I::SetShowAMPM).Default(false)
      .Prop("ShowSeconds", &I::GetShowSeconds, &I::SetShowSeconds).Default(true);
})
KX_TYPED_ITEM_CLASS(TKxInspectorBooleanItem, TKxInspectorEnumItem, {
  using I = TKxInspectorBooleanItem;
  Published<I>(Rec).Prop("ShowAsCheckBox", &I::GetShowAsCheckBox, &I::SetShowAsCheckBox).Default(false);
})

// ---------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------
String TypedIntToStr(Integer Value, PTypeInfo TypeInfo) {
  String Ident;
  // A registered identifier wins over the number. If the type has no converter, or the converter
  // does not know the value, the number is shown.
  if (TIntToIdent F = TypeInfo ? FindIntToIdent(TypeInfo) : nullptr; F && F(Value, Ident)) return Ident;
  // An unsigned 32-bit value travels in a signed Integer, so its bits are reinterpreted before
  // printing: -1 shows as 4294967295.
  if (TypeInfo && TypeInfo->OrdType == otULong) return IntToStr(Int64(uint32_t(Value)));
  return IntToStr(Value);
}

// Inverse of TypedIntToStr: a registered identifier is tried first, then a number. For an unsigned
// type the result is the bit pattern in a signed Integer, which the caller must widen again
// through uint32_t.
Integer StrToTypedInt(const String& Text, PTypeInfo TypeInfo) {
  Integer V = 0;
  if (TIdentToInt F = TypeInfo ? FindIdentToInt(TypeInfo) : nullptr; F && F(Trim(Text), V)) return V;
  // A signed type takes what fits 32 signed bits (hex may give the bit
  // pattern); an unsigned one takes 0 to 4294967295 and no negative number.
  if (!TypeInfo || TypeInfo->OrdType != otULong) return StrToInt(Text);
  // Parsed in 64 bits because the upper half of the unsigned range does not fit an Integer.
  // 4294967295 passes the check and returns as -1; 4294967296 and -1 are refused.
  Int64 Wide = StrToInt64(Text);
  if (Wide < 0 || Wide > Int64(UINT32_MAX)) throw EConvertError(Quoted(Text) + " is not a valid integer value");
  return Integer(uint32_t(Wide));
}

// Names are stored from MinValue on, not from zero: with MinValue 1, ordinal 3 reads EnumNames[2].
// An ordinal outside the bounds or past the names becomes its number. A blank name is returned as
// it is, which is why the enumeration item tests for blank results.
String EnumNameOrNumber(PTypeInfo T, Int64 Ordinal) {
  if (T && Ordinal >= T->MinValue && Ordinal <= T->MaxValue) {
    size_t Index = size_t(Ordinal - T->MinValue);
    if (Index < T->EnumNames.size()) return T->EnumNames[Index];
  }
  return IntToStr(Ordinal);
}

namespace {
// Sets over something other than an enumeration, such as a number range, list their members as
// numbers.
String MemberName(PTypeInfo Comp, Int64 Ordinal) {
  return Comp && Comp->Kind == tkEnumeration ? EnumNameOrNumber(Comp, Ordinal) : IntToStr(Ordinal);
}
}  // namespace

// Writes the set as [a,b,c] in ordinal order. Bit 0 of byte 0 stands for the set type's first
// ordinal, so with a first ordinal of 8 the bit 3 is ordinal 11. An empty set gives [].
String SetBufferToStr(PTypeInfo SetType, const void* Buffer, Integer Bytes) {
  PTypeInfo Comp = SetType ? SetType->CompType : nullptr;
  const auto* B = static_cast<const unsigned char*>(Buffer);
  Integer First = SetTypeFirstOrdinal(SetType);
  String R = "[";
  for (Integer Bit = 0; Bit < 8 * Bytes; ++Bit) {
    if (!((B[Bit / 8] >> (Bit % 8)) & 1)) continue;
    // A length of 1 means that R still holds just the opening bracket, so no comma is due yet.
    if (R.size() > 1) R += ",";
    R += MemberName(Comp, First + Bit);
  }
  return R + "]";
}

// Inverse of SetBufferToStr. The buffer is cleared first and filled name by name, so when a name
// is refused it is left partly filled; callers should parse into a buffer of their own and store
// it after success. A repeated name sets the same bit again and does no harm.
void StrToSetBuffer(PTypeInfo SetType, const String& Text, void* Buffer, Integer Bytes) {
  PTypeInfo Comp = SetType ? SetType->CompType : nullptr;
  auto* B = static_cast<unsigned char*>(Buffer);
  std::memset(B, 0, size_t(Bytes));
  String S = Trim(Text);
  // Each bracket is optional by itself, so a,b and [a,b] read alike.
  if (!S.empty() && S.front() == '[') S.erase(0, 1);
  if (!S.empty() && S.back() == ']') S.pop_back();
  Integer First = SetTypeFirstOrdinal(SetType);
  size_t Pos = 0;
  while (Pos <= S.size()) {
    size_t Comma = S.find(',', Pos);
    String Name = Trim(S.substr(Pos, Comma == String::npos ? String::npos : Comma - Pos));
    // Moving Pos past the end marks the last piece as taken and ends the loop.
    Pos = Comma == String::npos ? S.size() + 1 : Comma + 1;
    if (Name.empty()) {
      // An empty last piece is accepted, which covers both [] and a trailing comma as in [a,]. An
      // empty piece before a comma, as in [a,,b], is refused.
      if (Comma == String::npos && Pos > S.size()) break;
      RaiseInvalidItemValue(Text);
    }
    // Stays -1 when a numeric member does not parse, and the bounds check below then decides.
    Int64 Ord = -1;
    if (Comp && Comp->Kind == tkEnumeration) {
      Ord = GetEnumValue(Comp, Name);
    } else if (Int64 N; TryStrToInt64(Name, N)) {
      Ord = N;
    }
    // Must come before the bit is set: it keeps the index within the buffer as well as the ordinal
    // within the type. With 32 bytes and a first ordinal of 0, ordinal 255 is the last one that
    // fits.
    if (!Comp || Ord < Comp->MinValue || Ord > Comp->MaxValue || Ord - First >= 8 * Bytes) RaiseInvalidItemValue(Text);
    Int64 Bit = Ord - First;
    B[Bit / 8] |= static_cast<unsigned char>(1u << (Bit % 8));
  }
}

// ---------------------------------------------------------------------------
// String, integer, 64-bit integer, variant
// ---------------------------------------------------------------------------
String TKxInspectorStringItem::GetDisplayValue() const { return GetData()->GetAsString(); }
void TKxInspectorStringItem::SetDisplayValue(const String& Value) { GetData()->SetAsString(Value); }

String TKxInspectorIntegerItem::GetDisplayValue() const {
  // The cast to Integer may turn a large unsigned value negative; TypedIntToStr undoes that by
  // looking at the type.
  return TypedIntToStr(Integer(GetData()->GetAsOrdinal()), TypeOf(this));
}

void TKxInspectorIntegerItem::SetDisplayValue(const String& Value) {
  PTypeInfo T = TypeOf(this);
  Integer V = StrToTypedInt(Value, T);
  // The data takes a 64-bit ordinal, so an unsigned value is widened without its sign: the -1 that
  // stands for 4294967295 is stored as 4294967295.
  GetData()->SetAsOrdinal(T && T->OrdType == otULong ? Int64(uint32_t(V)) : Int64(V));
}

String TKxInspectorInt64Item::GetDisplayValue() const { return IntToStr(GetData()->GetAsInt64()); }
void TKxInspectorInt64Item::SetDisplayValue(const String& Value) { GetData()->SetAsInt64(StrToInt64(Value)); }

String TKxInspectorVariantItem::GetDisplayValue() const { return VarToStr(GetData()->GetAsVariant()); }
void TKxInspectorVariantItem::SetDisplayValue(const String& Value) { GetData()->SetAsVariant(Variant(Value)); }

// ---------------------------------------------------------------------------
// Character
// ---------------------------------------------------------------------------
String TKxInspectorCharItem::GetDisplayValue() const {
  Int64 V = GetData()->GetAsOrdinal();
  // Printable characters show as themselves. The space, control characters and codes above 126
  // show as a number, so 32 gives #32, which SetDisplayValue reads back.
  if (V >= 33 && V <= 126) return String(1, char(V));
  return "#" + IntToStr(V);
}

namespace {
// Bytes of the UTF-8 sequence that starts with Lead (1 for a stray byte).
size_t Utf8Length(unsigned char Lead) {
  if (Lead >= 0xF0 && Lead < 0xF8) return 4;
  if (Lead >= 0xE0) return Lead < 0xF0 ? 3 : 1;
  if (Lead >= 0xC0) return 2;
  return 1;
}

// Joins the payload bits of an N-byte sequence. For the bytes C3 A9: (03 << 6) | 29 in hex gives
// E9, that is 233. N must not exceed the length of S, since the bytes are read without a check.
Int64 Utf8Code(const String& S, size_t N) {
  auto B = [&S](size_t I) { return Int64(static_cast<unsigned char>(S[I])); };
  switch (N) {
    case 2: return ((B(0) & 0x1F) << 6) | (B(1) & 0x3F);
    case 3: return ((B(0) & 0x0F) << 12) | ((B(1) & 0x3F) << 6) | (B(2) & 0x3F);
    case 4: return ((B(0) & 0x07) << 18) | ((B(1) & 0x3F) << 12) | ((B(2) & 0x3F) << 6) | (B(3) & 0x3F);
    default: return B(0);
  }
}
}  // namespace

// Empty text stores 0. A single character, which may take several UTF-8 bytes, stores its code. In
// longer text the first character is skipped and the rest read as a number: #65 gives 65, while
// the lone # gives its own code, 35.
void TKxInspectorCharItem::SetDisplayValue(const String& Value) {
  Int64 V = 0;
  if (!Value.empty()) {
    // Capped by the text's length, so that a lead byte whose sequence is cut short does not make
    // Utf8Code read past the end.
    size_t First = std::min(Utf8Length(static_cast<unsigned char>(Value[0])), Value.size());
    V = First == Value.size() ? Utf8Code(Value, First) : Int64(StrToInt(Value.substr(First)));
  }
  GetData()->SetAsOrdinal(V);
}

// ---------------------------------------------------------------------------
// Float
// ---------------------------------------------------------------------------
void TKxInspectorFloatItem::SetFormat(const String& Value) {
  if (Value == FFormat) return;
  FFormat = Value;
  InvalidateItem();
}

String TKxInspectorFloatItem::GetDisplayValue() const {
  // The data may hold text rather than a number, so reading it as a float can raise a conversion
  // error. Drawing a row must survive that, hence a fallback text instead of the exception.
  try {
    return FormatFloat(FFormat, GetData()->GetAsFloat());
  } catch (EConvertError&) {
    // A stored text that is no number is shown as it is.
    if (auto* Conf = dynamic_cast<TKxInspectorCustomConfData*>(GetData())) return Conf->ForceString();
    return "0";
  }
}

// A number too large for the float type would be stored as infinity.
void TKxInspectorFloatItem::SetDisplayValue(const String& Value) {
  const Extended V = StrToFloat(Value);
  const PTypeInfo T = TypeOf(this);
  // A Single has a much smaller range than a Double: 1e39 is refused for the first and accepted
  // for the second. Without a known float type the Double limit applies.
  const Extended Max = T && T->Kind == tkFloat && T->FloatType == ftSingle ? Extended(FLT_MAX) : DBL_MAX;
  // Written as a negated comparison so that NaN, for which every comparison is false, is refused
  // along with values that are too large.
  if (!(std::fabs(V) <= Max)) throw EConvertError(Quoted(Value) + " is not a valid floating point value");
  GetData()->SetAsFloat(V);
}

// ---------------------------------------------------------------------------
// Enumeration
// ---------------------------------------------------------------------------
TKxInspectorEnumItem::TKxInspectorEnumItem(TKxCustomInspectorItem* AParent, TKxCustomInspectorData* AData)
    : TKxCustomInspectorItem(AParent, AData) {
  // While the base constructor runs, this class's SetFlags cannot be reached. Passing the flags
  // through it once more adds iifValueList from the start.
  SetFlags(GetFlags());
}

void TKxInspectorEnumItem::SetFlags(TInspectorItemFlags Value) {
  // The value list flag is put back whatever the caller passes, so it cannot be cleared on an
  // enumeration item.
  TKxCustomInspectorItem::SetFlags(Value + TInspectorItemFlags{iifValueList});
}

String TKxInspectorEnumItem::GetDisplayValue() const {
  Int64 V = GetData()->GetAsOrdinal();
  // Negative ordinals skip the name lookup and show as numbers.
  return V < 0 ? IntToStr(V) : EnumNameOrNumber(TypeOf(this), V);
}

// Takes a name first, then a number within the type's bounds whose name is not blank. This matches
// GetValueList, which leaves blank names out, so a nameless ordinal can be neither picked nor
// typed.
void TKxInspectorEnumItem::SetDisplayValue(const String& Value) {
  PTypeInfo T = TypeOf(this);
  Integer V = T ? GetEnumValue(T, Value) : -1;
  if (V < 0) {
    Int64 N;
    if (!T || !TryStrToInt64(Value, N) || N < T->MinValue || N > T->MaxValue ||
        Trim(EnumNameOrNumber(T, N)).empty())
      RaiseInvalidItemValue(Value);
    V = Integer(N);
  }
  GetData()->SetAsOrdinal(V);
}

void TKxInspectorEnumItem::GetValueList(TStrings* Strings) {
  PTypeInfo T = TypeOf(this);
  if (T)
    for (Int64 I = T->MinValue; I <= T->MaxValue; ++I) {
      String N = EnumNameOrNumber(T, I);
      // Ordinals with a blank name are gaps in the enumeration and are not offered.
      if (!Trim(N).empty()) Strings->Add(N);
    }
  // The base adds its own entries after the type's names.
  TKxCustomInspectorItem::GetValueList(Strings);
}

// ---------------------------------------------------------------------------
// Set
// ---------------------------------------------------------------------------
String TKxInspectorSetItem::GetDisplayValue() const {
  unsigned char Buf[SetBytes] = {};
  GetData()->GetAsSet(Buf);
  return SetBufferToStr(TypeOf(this), Buf, SetBytes);
}

void TKxInspectorSetItem::SetDisplayValue(const String& Value) {
  unsigned char Buf[SetBytes] = {};
  // Parsed into a local buffer, so text that is refused raises before the data is touched.
  StrToSetBuffer(TypeOf(this), Value, Buf, SetBytes);
  GetData()->SetAsSet(Buf);
}

// Without isfEditString the set's text cannot be edited, even when the base would allow it.
bool TKxInspectorSetItem::CanEdit() const { return TKxCustomInspectorItem::CanEdit() && GetEditString(); }

// Brings the member rows in line with the flags before the base handles the change.
// SetItemSetFlags ends here, so changing a flag rebuilds or removes the rows at once.
void TKxInspectorSetItem::InvalidateMetaData() {
  if (GetCreateMemberItems() || GetRenderAsCategory())
    CreateMembers();
  else
    DeleteMembers();
  TKxCustomInspectorItem::InvalidateMetaData();
}

namespace {
// Holds the inspector's updates for a scope.
struct TUpdateHold {
  TKxCustomInspector* I;
  // An item may have no inspector, in which case nothing is held. EndUpdate sits in the destructor
  // so that early returns and exceptions cannot leave the inspector locked.
  explicit TUpdateHold(TKxCustomInspector* AI) : I(AI) {
    if (I) I->BeginUpdate();
  }
  ~TUpdateHold() {
    if (I) I->EndUpdate();
  }
};
}  // namespace

// Old member rows go first, so calling this again does not double them. If the type has no
// component type, the item is left without member rows.
void TKxInspectorSetItem::CreateMembers() {
  TUpdateHold Hold(GetInspector());
  DeleteMembers();
  PTypeInfo Comp = TypeOf(this) ? TypeOf(this)->CompType : nullptr;
  if (!Comp) return;
  // Members past what a set buffer holds have no bit to show.
  Int64 Last = std::min(Comp->MaxValue, Int64(SetTypeFirstOrdinal(TypeOf(this))) + 8 * SetBytes - 1);
  // New may return no row for a member, hence the test before its read-only state is set to the
  // set's own.
  for (Int64 O = Comp->MinValue; O <= Last; ++O)
    if (TKxCustomInspectorItem* M = TKxInspectorSetMemberData::New(this, Integer(O), GetData()))
      M->SetReadOnly(GetReadOnly());
}

void TKxInspectorSetItem::DeleteMembers() {
  TUpdateHold Hold(GetInspector());
  // Runs backwards because deleting a row shifts those after it. Child rows whose data is not a
  // set member's are kept.
  for (Integer I = GetCount() - 1; I >= 0; --I)
    if (dynamic_cast<TKxInspectorSetMemberData*>(GetItems(I)->GetData())) Delete(I);
}

void TKxInspectorSetItem::SetItemSetFlags(TInspectorSetFlags Value) {
  if (Value == FItemSetFlags) return;
  FItemSetFlags = Value;
  InvalidateMetaData();
}

void TKxInspectorSetItem::SetSetFlag(TInspectorSetFlag F, bool On) {
  TInspectorSetFlags V = FItemSetFlags;
  if (On)
    V.Include(F);
  else
    V.Exclude(F);
  // Goes through SetItemSetFlags, which does nothing if the flag already had that state and
  // otherwise refreshes the rows.
  SetItemSetFlags(V);
}

void TKxInspectorSetItem::SetFlags(TInspectorItemFlags Value) {
  // Read before the base stores the new flags; afterwards the old state is lost and a change could
  // not be detected.
  bool WasReadOnly = GetReadOnly();
  TKxCustomInspectorItem::SetFlags(Value);
  // Members made for a category row alone are as writable as the set.
  if (WasReadOnly != GetReadOnly() && (GetCreateMemberItems() || GetRenderAsCategory()))
    for (Integer I = 0; I < GetCount(); ++I) GetItems(I)->SetReadOnly(GetReadOnly());
}

// ---------------------------------------------------------------------------
// Boolean
// ---------------------------------------------------------------------------
void TKxInspectorBooleanItem::DrawValue(TCanvas* ACanvas) {
  const TKxInspectorPainter::TOwnRowDrawing Own(this);
  if (!FShowAsCheckBox) {
    TKxInspectorEnumItem::DrawValue(ACanvas);
    return;
  }
  TKxCustomInspectorData* D = GetData();
  bool Checked = false;
  // Reading the value may raise, and drawing must not fail for it, so such a value shows as
  // unchecked. Unassigned values show unchecked too.
  try {
    Checked = D && D->IsInitialized() && D->IsAssigned() && D->HasValue() && D->GetAsOrdinal() != 0;
  } catch (Exception&) {
  }
  if (GetEditing() && D && D->IsAssigned()) ACanvas->Brush()->SetColor(clWindow);
  ACanvas->FillRect(GetRects(iprValueArea));
  // The active border is the frame's colour, but in this palette it is the
  // button face that rows are filled with; a box drawn in it would not show.
  TColor Frame = clActiveBorder;
  // Compared as RGB because two different system colours can resolve to the same shade. The brush
  // must already have its final colour here.
  if (ColorToRGB(Frame) == ColorToRGB(ACanvas->Brush()->GetColor())) Frame = clBtnShadow;
  TRect V = GetRects(iprValue);
  // A 13 by 13 box, 2 pixels in from the left: a value area starting at 100, 20 gives 102, 20 to
  // 115, 33.
  TRect Box(V.Left + 2, V.Top, V.Left + 2 + 13, V.Top + 13);
  // The visible part of the box, kept for MouseDown as its hit area. If the value area ends at
  // 110, clicks count from 102 up to 110. It therefore reflects the last drawing.
  FCheckBoxRect = TRect(std::max(Box.Left, V.Left), std::max(Box.Top, V.Top), std::min(Box.Right, V.Right),
                        std::min(Box.Bottom, V.Bottom));
  // A value area too narrow or too low would turn the rectangle inside out; it becomes empty
  // instead.
  if (FCheckBoxRect.Right < FCheckBoxRect.Left || FCheckBoxRect.Bottom < FCheckBoxRect.Top) FCheckBoxRect = TRect();
  Integer Saved = ACanvas->SaveState();
  try {
    ACanvas->IntersectClipRect(FCheckBoxRect);
    ACanvas->Pen()->SetWidth(1);
    ACanvas->Pen()->SetColor(Frame);
    // The inside was filled above, so the box is drawn as an outline. RestoreState brings the old
    // brush style back.
    ACanvas->Brush()->SetStyle(bsClear);
    ACanvas->Rectangle(Box);
    if (Checked) {
      Integer L = Box.Left + 2, T = Box.Top + 2;
      ACanvas->Pen()->SetColor(clWindowText);
      // The tick is one thin line drawn three times, each a pixel lower, which makes it three
      // pixels thick.
      for (Integer K = 0; K < 3; ++K) {
        ACanvas->MoveTo(L + 1, T + 3 + K);
        ACanvas->LineTo(L + 3, T + 5 + K);
        ACanvas->LineTo(L + 8, T + K);
      }
    }
  } catch (...) {
    // The clip region and pen must be restored on failure as well, or later drawing on this canvas
    // would be cut to the box.
    ACanvas->RestoreState(Saved);
    throw;
  }
  ACanvas->RestoreState(Saved);
}

void TKxInspectorBooleanItem::Toggle() {
  TKxCustomInspectorData* D = GetData();
  // Data whose object was freed has nothing to write to.
  if (!D || !D->IsInitialized()) return;
  // An unassigned value becomes True on the first toggle, without its ordinal being read.
  // Otherwise any non-zero ordinal counts as True and becomes 0.
  bool New = !D->IsAssigned() || D->GetAsOrdinal() == 0;
  D->SetAsOrdinal(New ? 1 : 0);
  InvalidateItem();
}

void TKxInspectorBooleanItem::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (!FShowAsCheckBox) {
    TKxInspectorEnumItem::MouseDown(Button, Shift, X, Y);
    return;
  }
  // The shift state must be exactly the left button, so a click with Ctrl or Shift held does not
  // toggle. The row must already be in its editing state.
  if (Button == mbLeft && Shift == TShiftState{ssLeft} && GetEditing() && FCheckBoxRect.Contains(TPoint(X, Y)))
    Toggle();
}

void TKxInspectorBooleanItem::EditKeyDown(TObject* Sender, Word& Key, TShiftState Shift) {
  if (!FShowAsCheckBox) {
    TKxInspectorEnumItem::EditKeyDown(Sender, Key, Shift);
    return;
  }
  if (GetEditing() && Shift.Empty() && Key == VK_SPACE) {
    Toggle();
    // Clearing the key marks it as handled, so the space is not processed further.
    Key = 0;
  }
}

void TKxInspectorBooleanItem::InitEdit() {
  if (!FShowAsCheckBox) {
    TKxInspectorEnumItem::InitEdit();
    return;
  }
  // The check box needs no text editor. The editing state alone is set, and MouseDown and
  // EditKeyDown test it before they toggle.
  SetEditingState(CanEdit());
}

void TKxInspectorBooleanItem::DoneEdit(bool CancelEdits) {
  if (!FShowAsCheckBox) {
    TKxInspectorEnumItem::DoneEdit(CancelEdits);
    return;
  }
  // CancelEdits has no effect in this mode, because Toggle writes the value at once and nothing is
  // pending.
  SetEditingState(false);
}

void TKxInspectorBooleanItem::SetShowAsCheckBox(bool Value) {
  if (Value == FShowAsCheckBox) return;
  bool WasEditing = GetEditing();
  // The edit must end while the old mode still holds, since DoneEdit and InitEdit choose their way
  // by FShowAsCheckBox. Once the field has changed, the edit starts again in the new mode.
  if (WasEditing) DoneEdit(false);
  FShowAsCheckBox = Value;
  InvalidateMetaData();
  if (WasEditing) InitEdit();
}

// ---------------------------------------------------------------------------
// Date and time
// ---------------------------------------------------------------------------
const String RsESpecifierBeforeSeparator = "A date separator must stand between the specifiers";
const String RsEDOrDDOnlyOnce = "The day (d or dd) may appear only once";
const String RsEOnlyDOrDDAllowed = "Only d or dd may give the day";
const String RsEMOrMMOnlyOnce = "The month (m or mm) may appear only once";
const String RsEOnlyMOrMMAllowed = "Only m or mm may give the month";
const String RsEYYOrYYYYOnlyOnce = "The year (yy or yyyy) may appear only once";
const String RsEOnlyYYOrYYYYAllowed = "Only yy or yyyy may give the year";
// The %s is filled with the separator in force when the check runs.
const String RsEOnlyDMYSAllowed = "Only d, m, y and the separator %s are allowed";
const String RsEOnlyTwoSeparators = "Only two date separators are allowed";
const String RsEDOrDDRequired = "The day (d or dd) is missing";
const String RsEMOrMMRequired = "The month (m or mm) is missing";
const String RsEYYOrYYYYRequired = "The year (yy or yyyy) is missing";

// Walks the format once, counting day, month and year letters and separators, and raises
// EKxInspectorData at the first broken rule. The parts may come in any order. With / as separator,
// dd/mm/yyyy ends with the counts 2, 2, 4 and 2 and passes.
void CheckDateFormat(const String& Format, Char Separator) {
  auto Fail = [](const String& Msg) { throw EKxInspectorData(Msg); };
  Integer D = 0, M = 0, Y = 0, Seps = 0;
  for (size_t I = 0; I < Format.size(); ++I) {
    const char C = Format[I];
    const bool First = I == 0;
    const char Prev = First ? '\0' : Format[I - 1];
    if (C == 'd' || C == 'm') {
      // Day and month share their rules, so N refers to the counter of whichever letter was met.
      Integer& N = C == 'd' ? D : M;
      // The first letter of a part must open the format or follow a separator: in dm/yyyy the m is
      // refused.
      if (N == 0 && !First && Prev != Separator) Fail(RsESpecifierBeforeSeparator);
      // A second letter must touch the first: dd passes, while the last d of d/m/d is refused as a
      // second day.
      if (N == 1 && Prev != C) Fail(C == 'd' ? RsEDOrDDOnlyOnce : RsEMOrMMOnlyOnce);
      if (N == 2) Fail(C == 'd' ? RsEOnlyDOrDDAllowed : RsEOnlyMOrMMAllowed);
      ++N;
    } else if (C == 'y') {
      if (Y == 0 && !First && Prev != Separator) Fail(RsESpecifierBeforeSeparator);
      if ((Y == 2 || Y == 3) && Prev != 'y') Fail(RsEYYOrYYYYOnlyOnce);
      if (Y == 4) Fail(RsEOnlyYYOrYYYYAllowed);
      ++Y;
    } else if (C != Separator) {
      // The parameter Format hides the function of that name, hence the kx:: qualifier.
      Fail(kx::Format(RsEOnlyDMYSAllowed, {String(1, Separator)}));
    } else {
      // A separator may not open or close the format, nor directly follow the first separator.
      if (First || (Seps == 1 && Prev == Separator) || I + 1 == Format.size()) Fail(RsESpecifierBeforeSeparator);
      if (Seps == 2) Fail(RsEOnlyTwoSeparators);
      ++Seps;
    }
  }
  if (D == 0) Fail(RsEDOrDDRequired);
  if (M == 0) Fail(RsEMOrMMRequired);
  if (Y == 0) Fail(RsEYYOrYYYYRequired);
  // Lengths 1 and 3 can be judged only here, because during the walk they may still grow to yy or
  // yyyy.
  if (Y == 1 || Y == 3) Fail(RsEOnlyYYOrYYYYAllowed);
}

namespace {
// Ends a running edit for the scope and starts it again afterwards.
struct TEditRestart {
  TKxCustomInspectorItem* Item;
  bool Was;
  // The edit is ended without cancelling, while the item's old format still applies. The
  // destructor starts a new one after the change, and does nothing if no edit was running.
  explicit TEditRestart(TKxCustomInspectorItem* AItem) : Item(AItem), Was(AItem->GetEditing()) {
    if (Was) Item->DoneEdit(false);
  }
  ~TEditRestart() {
    if (Was) Item->InitEdit();
  }
};

// Cuts towards zero, as date values need: -1.25 is day -1 at 06:00, and rounding down would give
// day -2.
Double WholeDays(Double V) { return std::trunc(V); }
}  // namespace

TKxInspectorDateItem::TKxInspectorDateItem(TKxCustomInspectorItem* AParent, TKxCustomInspectorData* AData)
    : TKxInspectorFloatItem(AParent, AData) {
  // The system's short date format goes straight to the base setter and does not pass through
  // CheckDateFormat.
  TKxInspectorFloatItem::SetFormat(ShortDateFormat());
}

void TKxInspectorDateItem::SetDateFormat(const String& Value) {
  // Checked before anything else, so a refused format leaves both the item and a running edit as
  // they were.
  CheckDateFormat(Value, DateSeparator());
  if (Value == GetFormat()) return;
  TEditRestart Restart(this);
  TKxInspectorFloatItem::SetFormat(Value);
}

String TKxInspectorDateItem::GetDisplayValue() const {
  return FormatDateTime(GetFormat(), GetData()->GetAsFloat());
}

// Read with the item's own format, so that a date shows and reads back alike.
void TKxInspectorDateItem::SetDisplayValue(const String& Value) {
  // A copy, so the item's own format guides the parsing without changing the settings of the whole
  // program.
  TFormatSettings S = FormatSettings;
  if (!GetFormat().empty()) S.ShortDateFormat = GetFormat();
  Double New = WholeDays(StrToDate(Value, S));
  TKxCustomInspectorData* D = GetData();
  // Before 30 December 1899 a value counts its time of day backwards.
  if (D->IsAssigned()) New = ComposeDateTime(New, D->GetAsFloat());
  D->SetAsFloat(New);
}

TKxInspectorTimeItem::TKxInspectorTimeItem(TKxCustomInspectorItem* AParent, TKxCustomInspectorData* AData)
    : TKxInspectorFloatItem(AParent, AData) {
  // Assigns the field to itself; the purpose is the side effect of building the format from the
  // initial flags.
  Rederive(FShowSeconds, FShowSeconds);
}

void TKxInspectorTimeItem::Rederive(bool& Field, bool Value) {
  // The field must be stored first, because the format is built from both fields. With both on it
  // reads hh:nn:ss ampm; nn is minutes, as mm can mean the month.
  Field = Value;
  SetFormat(String("hh:nn") + (FShowSeconds ? ":ss" : "") + (FShowAMPM ? " ampm" : ""));
}

void TKxInspectorTimeItem::SetShowAMPM(bool Value) {
  if (Value == FShowAMPM) return;
  TEditRestart Restart(this);
  Rederive(FShowAMPM, Value);
}

void TKxInspectorTimeItem::SetShowSeconds(bool Value) {
  if (Value == FShowSeconds) return;
  TEditRestart Restart(this);
  Rederive(FShowSeconds, Value);
}

String TKxInspectorTimeItem::GetDisplayValue() const {
  return FormatDateTime(GetFormat(), GetData()->GetAsFloat());
}

void TKxInspectorTimeItem::SetDisplayValue(const String& Value) {
  Double T = StrToTime(Value);
  // Drops a day part, so that just the time of day is combined below.
  T -= WholeDays(T);
  TKxCustomInspectorData* D = GetData();
  // The counterpart of the date item: the stored day stays and the time is replaced. 10.75 with
  // 06:00 typed in becomes 10.25.
  if (D->IsAssigned()) T = ComposeDateTime(D->GetAsFloat(), T);
  D->SetAsFloat(T);
}

}  // namespace kx
