// The segment digit display.
#include "KxcDigits.h"

#include <algorithm>

#include "KxcUtils.h"

namespace kx {

// Turns a floating-point value into text and draws that text cell by cell as line segments.
// Property setters store the new value and ask for a repaint; SetValue and Changed also decide
// through FFill whether that repaint clears the background first. Paint hands the canvas to
// PaintTo, which draws gradient and bevel, takes the text from DisplayText, measures it to find
// the start position and then walks its characters, moving X along. PaintTo ends by setting FFill
// again, so a skipped fill holds for one finished paint.
VCL_ENUM(TKxcSpecialSymbol, ssyNone, ssyColon, ssySlash, ssyBackslash)

const Byte DigitsSet[12] = {0x7D, 0x50, 0x37, 0x57, 0x5A, 0x4F, 0x6F, 0x51, 0x7F, 0x5F, 0x00, 0x80};

// The defaults given here repeat the field initialisers in the header, such as 3 for Interspace
// and -1 for DigitCount. Change both together: in the VCL a default tells the streaming what it
// may leave out and does not set the field.
VCL_CLASS_EX(TKxcDigits, TKxExGraphicControl, &DefaultFactory<TKxcDigits>, {
  using C = TKxcDigits;
  PublishExGraphicControl<C>(Rec);
  // The constructor paints black.
  Published<C>(Rec).RedeclareDefaults({{"ParentColor", 0}, {"Color", clBlack}});
  Published<C>(Rec)
      .Prop("Value", &C::GetValue, &C::SetValue)
      .Prop("DigitSize", &C::GetDigitSize, &C::SetDigitSize)
      .Prop("ActiveColor", &C::GetActiveColor, &C::SetActiveColor).Type(TypeInfoColor()).Default(0xFFFFFF)
      .Prop("PassiveColor", &C::GetPassiveColor, &C::SetPassiveColor).Type(TypeInfoColor()).Default(0x202020)
      .Prop("BackgroundColor", &C::GetBackgroundColor, &C::SetBackgroundColor).Type(TypeInfoColor()).Default(0)
      .Prop("Positions", &C::GetPositions, &C::SetPositions).Default(0)
      .Prop("PenWidth", &C::GetPenWidth, &C::SetPenWidth).Default(1)
      .Prop("Gap", &C::GetGap, &C::SetGap).Default(1)
      .Prop("Interspace", &C::GetInterspace, &C::SetInterspace).Default(3)
      .Prop("Transparent", &C::GetTransparent, &C::SetTransparent).Default(0)
      .Prop("Alignment", &C::GetAlignment, &C::SetAlignment).Default(taCenter)
      .Prop("InteriorOffset", &C::GetInteriorOffset, &C::SetInteriorOffset).Default(0)
      .Prop("InsertSpecialSymbolAt", &C::GetInsertSpecialSymbolAt, &C::SetInsertSpecialSymbolAt).Default(-1)
      .Prop("PenStyle", &C::GetPenStyle, &C::SetPenStyle).Default(psSolid)
      .Prop("SpecialSymbol", &C::GetSpecialSymbol, &C::SetSpecialSymbol).Default(ssyNone)
      .Prop("Bevel", &C::GetBevel, &C::SetBevel)
      .Prop("Gradient", &C::GetGradient, &C::SetGradient)
      .Prop("DigitCount", &C::GetDigitCount, &C::SetDigitCount).Default(-1);
})

TKxcDigits::TKxcDigits(TComponent* AOwner)
    : TKxExGraphicControl(AOwner),
      FDigitSize(std::make_unique<TKxcPointClass>()),
      FBevel(std::make_unique<TKxcExtBevelOptions>()),
      FGradient(std::make_unique<TKxcGradient>()) {
  FDigitSize->SetX(10);
  FDigitSize->SetY(21);
  FDigitSize->KeepStartValues();
  // The handlers are attached only after the digit size is set, so these first values do not call
  // StyleChanged.
  const TNotifyEvent OnStyle = TNotifyEvent::Bind<&TKxcDigits::StyleChanged>(this);
  FDigitSize->OnChanged = OnStyle;
  FBevel->OnChanged = OnStyle;
  FGradient->OnChanged = OnStyle;
  SetBounds(Left(), Top(), 160, 28);
  SetColor(clBlack);
}

TKxcDigits::~TKxcDigits() = default;

// Serves digit size, bevel and gradient alike. It leaves FFill as it is; a finished paint has set
// it, so the repaint normally clears the old picture.
void TKxcDigits::StyleChanged(TObject*) {
  if (GetParent()) Repaint();
}

// With Fill false the next paint draws over the old picture, which suits changes that leave the
// segments in place. Without a parent only the flag is kept.
void TKxcDigits::Changed(bool Fill) {
  FFill = Fill;
  if (GetParent()) Repaint();
}

void TKxcDigits::WMSize(TMessage& M) {
  // This handler takes the message from the base class, so it has to pass it on itself.
  inherited::Dispatch(M);
  FFill = true;
}

void TKxcDigits::SetValue(Double V) {
  if (FValue == V) return;
  FValue = V;
  try {
    const Integer Len = Integer(FloatToStr(V).size());
    // Compares the lengths of the unpadded texts. From 12 to 15 the length stays 2, the cells stay
    // put and the fill is skipped; from 9 to 10 it grows from 1 to 2 and the background is
    // cleared.
    FFill = Len != FLastLength;
    FLastLength = Len;
    if (GetParent()) Repaint();
  } catch (Exception&) {
  }
}

#define KXC_DIGITS_SETTER(Name_, Type_, Fill_) \
  void TKxcDigits::Set##Name_(Type_ V) {       \
    if (KxcStore(F##Name_, V)) Changed(Fill_); \
  }
// The last argument is false where the segments keep their places; the rows further down that pass
// true change the layout or the background itself.
KXC_DIGITS_SETTER(ActiveColor, TColor, false)
KXC_DIGITS_SETTER(PassiveColor, TColor, false)
KXC_DIGITS_SETTER(PenStyle, TPenStyle, false)
KXC_DIGITS_SETTER(BackgroundColor, TColor, true)
KXC_DIGITS_SETTER(Positions, Word, true)
KXC_DIGITS_SETTER(PenWidth, Word, true)
KXC_DIGITS_SETTER(Interspace, Word, true)
KXC_DIGITS_SETTER(Gap, Word, true)
KXC_DIGITS_SETTER(Transparent, bool, true)
KXC_DIGITS_SETTER(Alignment, TAlignment, true)
KXC_DIGITS_SETTER(InteriorOffset, Word, true)
KXC_DIGITS_SETTER(InsertSpecialSymbolAt, Integer, true)
KXC_DIGITS_SETTER(DigitCount, Integer, true)
#undef KXC_DIGITS_SETTER

void TKxcDigits::SetSpecialSymbol(TKxcSpecialSymbol V) {
  if (FSpecialSymbol == V) return;
  FSpecialSymbol = V;
  // Dropping the symbol also forgets its position, so a later symbol shows only after
  // InsertSpecialSymbolAt is set again.
  if (V == ssyNone) FInsertSpecialSymbolAt = -1;
  Changed(true);
}

namespace {
// Zeros appended for DigitCount stop at as many cells as Positions can ask
// for: cells beyond any screen are not worth a text of a billion characters.
constexpr Integer KxcDigitsMaxCells = 65535;
// Screen coordinates kept within what the canvas takes; everything a cell
// draws lies far inside this range whenever any of it is visible.
Integer KxcDigitsCoord(Int64 V) { return Integer(std::clamp<Int64>(V, -0x1000000, 0x1000000)); }
}  // namespace

String TKxcDigits::DisplayText() const {
  String S = FloatToStr(FValue);
  const Integer Count = std::min(FDigitCount, KxcDigitsMaxCells);
  // The length counts the decimal separator too, and the zeros go at the end: 1.5 with DigitCount
  // 5 becomes 1.500. Positions 7 then puts two spaces in front.
  if (FDigitCount != -1 && Integer(S.size()) < Count) S += String(size_t(Count) - S.size(), '0');
  if (FPositions != 0 && S.size() < FPositions) S = String(size_t(FPositions) - S.size(), ' ') + S;
  return S;
}

// An exception raised while drawing stops here; a direct caller of PaintTo gets it.
void TKxcDigits::Paint() {
  try {
    PaintTo(Canvas());
  } catch (Exception&) {
  }
}

void TKxcDigits::PaintTo(TCanvas* C) {
  const HDC DC = C->GetHandle();
  TRect R = ClientRect();
  if (FGradient->GetActive()) {
    TRect G = R;
    InflateRect(G, -Integer(FInteriorOffset), -Integer(FInteriorOffset));
    GradientBox(DC, G, FGradient.get(), FBevel->GetBevelPenStyle(), FBevel->GetBevelPenWidth());
  }
  if (FBevel->GetActive()) {
    R = ClientRect();
    R.Right -= 1;
    R.Bottom -= 1;
    C->Pen()->SetWidth(FBevel->GetBevelPenWidth());
    C->Pen()->SetStyle(FBevel->GetBevelPenStyle());
    // The rectangle that comes back, widened again by one pixel, becomes the area for the fill and
    // the horizontal alignment.
    R = DrawBoxEx(DC, R, FBevel->GetSides(), FBevel->GetInner(), FBevel->GetOuter(), FBevel->GetBold(), 0, true);
    R.Right += 1;
    R.Bottom += 1;
  }
  const String Text = DisplayText();
  // Positions in 64 bits: cell sizes and counts may add up beyond Integer.
  const Int64 DX = FDigitSize->GetX(), DY = FDigitSize->GetY(), Sp = FInterspace;
  const Integer Len = Integer(Text.size());
  Int64 Total = 0;
  // A separator takes only Interspace, other characters a digit width more. With the default sizes
  // 1.5 needs 13 + 3 + 13 + 3 = 32; right-aligned in a width of 160 it starts at 131 and its last
  // digit ends at 157, 3 short of the edge.
  for (char Ch : Text) Total += (Ch == ',' || Ch == '.') ? Sp : DX + Sp;
  Total += Sp;
  if (FInsertSpecialSymbolAt > 0 && FInsertSpecialSymbolAt <= Len)
    Total += FSpecialSymbol == ssyColon ? 3 * Sp : DX + Sp;
  const Int64 RW = RectW(R);
  Int64 X = FAlignment == taLeftJustify ? Sp
            : FAlignment == taCenter    ? (RW - Total) / 2 + Sp
                                        : RW - Total + Sp;
  const Int64 Y = (Int64(Height()) - DY) / 2;
  // A comma can move while the length stays, as from 1,25 to 12,5, where its index goes from 1 to
  // 2. Cells shift then, so the fill is forced even if SetValue turned it off.
  const auto Comma = Text.find(',');
  if (Comma != String::npos && Integer(Comma) != FLastDot) FFill = true;
  if (FFill && !FTransparent && !FGradient->GetActive()) {
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(FBackgroundColor);
    C->FillRect(R);
  }
  C->Pen()->SetColor(FActiveColor);
  C->Pen()->SetStyle(FPenStyle);
  C->Pen()->SetWidth(FPenWidth);
  // Over a gradient unlit segments are left out so that it shows through. Without one they must be
  // drawn: after a skipped fill the passive colour is what covers the segments of the previous
  // digit.
  const bool DrawPassive = !FGradient->GetActive();
  const Int64 PW = FPenWidth;
  auto Line = [C](Int64 X1, Int64 Y1, Int64 X2, Int64 Y2, TColor Col) {
    C->Pen()->SetColor(Col);
    C->MoveTo(KxcDigitsCoord(X1), KxcDigitsCoord(Y1));
    C->LineTo(KxcDigitsCoord(X2), KxcDigitsCoord(Y2));
  };
  auto Dot = [C](Int64 PX, Int64 PY, TColor Col) { C->SetPixel(KxcDigitsCoord(PX), KxcDigitsCoord(PY), Col); };
  for (Integer I = 0; I < Len; ++I) {
    const char Ch = Text[size_t(I)];
    // The position counts from 1 and the symbol goes before that character: 3 in 1234 puts it
    // between 2 and 3. The colon moves X by three Interspaces in all, the same room Total
    // reserved.
    if (I + 1 == FInsertSpecialSymbolAt) {
      switch (FSpecialSymbol) {
        case ssyColon:
          X += Sp;
          Dot(X, Y + DY / 3, FActiveColor);
          Dot(X, Y + DY - DY / 3, FActiveColor);
          X += 2 * Sp;
          break;
        case ssySlash:
          Line(X + DX, Y + 1, X, Y + DY, FActiveColor);
          X += DX + Sp;
          break;
        case ssyBackslash:
          Line(X, Y + 1, X + DX, Y + DY, FActiveColor);
          X += DX + Sp;
          break;
        case ssyNone: break;
      }
    }
    const Int64 L = X, T = Y, Rt = X + DX, B = Y + DY;
    // M is the height of the middle bar, 10 below the top for a digit height of 21 and pen width
    // 1. LineTo leaves out its end point, so for a one-pixel pen e moves the end one pixel on.
    const Int64 M = (DY - PW) / 2 + T, e = PW == 1 ? 1 : 0;
    Integer Class;
    if (Ch == ' ')
      Class = 10;
    else if (Ch == ',' || Ch == '.')
      Class = 11;
    else if (Ch >= '0' && Ch <= '9')
      Class = Ch - '0';
    else
      break;  // a sign or an exponent ends the display
    // A cell that starts beyond the right edge is skipped, and X need not move any further for it.
    if (Width() < X) continue;
    if (Class == 11) {
      FLastDot = I;
      Dot(X, B, FActiveColor);
      X += Sp;
      continue;
    }
    // Seg takes enum values of TKxcGraphDigitsElem as bit numbers, so the table depends on the
    // order of that enum.
    const Byte Lit = DigitsSet[Class];
    const Int64 G = FGap;
    auto Seg = [&](Integer Bit, Int64 X1, Int64 Y1, Int64 X2, Int64 Y2) {
      const bool On = (Lit >> Bit) & 1;
      if (On)
        Line(X1, Y1, X2, Y2, FActiveColor);
      else if (DrawPassive)
        Line(X1, Y1, X2, Y2, FPassiveColor);
    };
    Seg(dlT, L + G, T, Rt + e - G, T);
    Seg(dlC, L + G, M, Rt + e - G, M);
    Seg(dlB, L + G, B, Rt + e - G, B);
    Seg(dlTL, L, T + G, L, M + e - G);
    Seg(dlTR, Rt, T + G, Rt, M + e - G);
    // The lower uprights run from the bottom towards the middle, so here e is subtracted.
    Seg(dlBL, L, B - G, L, PW + M + G - e);
    Seg(dlBR, Rt, B - G, Rt, PW + M + G - e);
    X += DX + Sp;
  }
  FFill = true;
}

}  // namespace kx
