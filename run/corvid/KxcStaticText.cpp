// The justified static text controls.
#include "KxcStaticText.h"

#include <vector>

#include "KxcUtils.h"

namespace kx {

// Lays out and paints multi-line text for two controls, by its own word layout when the text is
// justified on both margins and by DrawText otherwise. Both Paint methods choose a colour from
// their active flag, hand KxcStPaint a rule for the last line, and get back the height of the
// justified text or -1. With AutoSize on, that height goes into the control's bounds after the
// drawing, as the layout measures and draws in one pass. The mouse handlers flip the active flag
// that the next paint reads.
VCL_CLASS_EX(TKxcStaticText, TKxExGraphicControl, &DefaultFactory<TKxcStaticText>, {
  using C = TKxcStaticText;
  PublishExGraphicControl<C>(Rec);
  Published<C>(Rec)
      .RedeclareDefaults({{"AutoSize", 1}})
      .Prop("ActiveColor", &C::GetActiveColor, &C::SetActiveColor).Type(TypeInfoColor()).Default(16777215)
      .Prop("Alignment", &C::GetAlignment, &C::SetAlignment).Default(ftaBroadwise)
      .Prop("ShortLinesLeftAligned", &C::GetShortLinesLeftAligned, &C::SetShortLinesLeftAligned).Default(0)
      .Prop("Transparent", &C::GetTransparent, &C::SetTransparent).Default(1)
      .Prop("WordWrap", &C::GetWordWrap, &C::SetWordWrap).Default(1)
      .Prop("OnMouseEnter", &C::OnMouseEnter)
      .Prop("OnMouseLeave", &C::OnMouseLeave);
})
VCL_CLASS_EX(TKxcStaticTextLabel, TKxcCustomLabel, &DefaultFactory<TKxcStaticTextLabel>, {
  using C = TKxcStaticTextLabel;
  Published<C>(Rec)
      .Prop("ActiveColor", &C::GetActiveColor, &C::SetActiveColor).Type(TypeInfoColor()).Default(16777215)
      .Prop("Alignment", &C::GetAlignment, &C::SetAlignment).Default(ftaBroadwise)
      .Prop("Options", &C::GetOptions, &C::SetOptions).Default(TcrvStaticTextOptions{ftoActiveWhileControlFocused})
      .Prop("WordWrap", &C::GetWordWrap, &C::SetWordWrap).Default(1);
})

namespace {

// A word of the line being collected. It keeps its spaces so that a line drawn unjustified shows
// the spacing of the text itself.
struct TKxcStWord {
  String Text;  // with the spaces before it
  // Measured on Text, so the leading spaces count; the justified drawing measures the bare word
  // again.
  Integer Width;
  size_t Lead;  // number of those spaces
};

// Lays the text out justified across Width from the canvas's top-left
// corner and returns the lines drawn and their height. LastJustified says,
// from the free share of the width, whether the last line is justified.
struct TKxcStLayout {
  Integer Lines = 0;
  // Tallest extent measured so far; the top of a line is its index times this value.
  Integer LineHeight = 0;
};

void KxcStDrawLine(TCanvas* C, const std::vector<TKxcStWord>& Words, Integer Y, Integer Width, bool Justify) {
  // A single word has no gap to widen. Past this test Gaps is at least 1, so the divisions by it
  // below hold.
  if (!Justify || Words.size() < 2) {
    String Joined;
    for (size_t I = 0; I < Words.size(); ++I) Joined += I == 0 ? Words[I].Text.substr(Words[I].Lead) : Words[I].Text;
    C->TextOut(0, Y, Joined);
    return;
  }
  Integer Sum = 0;
  std::vector<Integer> Widths;
  for (const TKxcStWord& W : Words) {
    Widths.push_back(C->TextWidth(W.Text.substr(W.Lead)));
    Sum += Widths.back();
  }
  const Integer Gaps = Integer(Words.size()) - 1, Free = std::max(0, Width - Sum);
  Integer X = 0;
  for (size_t I = 0; I < Words.size(); ++I) {
    // Stops before a word that would cross the right edge; the first word is drawn however wide it
    // is.
    if (X + Widths[I] > Width && I > 0) break;
    C->TextOut(X, Y, Words[I].Text.substr(Words[I].Lead));
    // The remainder goes to the leftmost gaps, one pixel each. Width 100 with words of 20, 30 and
    // 27 leaves Free 23 over 2 gaps: the words start at 0, 32 and 73, and the last ends at exactly
    // 100.
    X += Widths[I] + Free / Gaps + (Integer(I) < Free % Gaps ? 1 : 0);
  }
}

// Fills lines greedily and draws each one as soon as it is complete. Only the space character
// separates words. Pos stays at the end of the last word taken, so the spaces before the next word
// are still ahead of it.
TKxcStLayout KxcStJustify(TCanvas* C, const String& Text, Integer Width,
                          const std::function<bool(double FreeShare)>& LastJustified) {
  TKxcStLayout L;
  const size_t Len = Text.size();
  size_t Pos = 0;
  while (true) {
    std::vector<TKxcStWord> Words;
    Integer Sum = 0;
    bool Ended = false, Full = false;
    while (true) {
      const size_t First = Text.find_first_not_of(' ', Pos);
      if (First == String::npos) {
        Ended = true;
        break;
      }
      // The last word has no space after it; min turns npos into the end of the text.
      const size_t End = std::min(Text.find(' ', First), Len);
      // The first word of a line loses the spaces at the break, later ones carry theirs: in "ab
      // cd" on one line, the second word is "  cd" with Lead 2.
      const size_t From = Words.empty() ? First : Pos;
      TKxcStWord W{Text.substr(From, End - From), 0, First - From};
      const TSize Ext = C->TextExtent(W.Text);
      W.Width = Ext.cx;
      L.LineHeight = std::max(L.LineHeight, Integer(Ext.cy));
      // The first word is taken even when wider than Width; otherwise it would never be consumed
      // and the outer loop would not end.
      if (Words.empty() || Sum + W.Width <= Width) {
        Sum += W.Width;
        Words.push_back(std::move(W));
        Pos = End;
        if (Sum > Width) {
          Full = true;
          break;
        }
        continue;
      }
      // The word that did not fit is not stored and Pos has not moved, so the next line starts by
      // reading it again.
      Full = true;
      break;
    }
    // Reached for text that is empty or all spaces, which gives zero lines.
    if (Words.empty()) return L;
    // The line is the last when nothing follows it.
    if (!Ended && Text.find_first_not_of(' ', Pos) == String::npos) Ended = true;
    // Lines before the last ended because they were full and are justified. For the last, 150 used
    // of 200 gives a free share of 0.25; a zero width gives 0 instead of a division by zero.
    const bool Justify = Ended ? LastJustified(Width > 0 ? double(Width - Sum) / Width : 0.0) : Full;
    KxcStDrawLine(C, Words, L.Lines * L.LineHeight, Width, Justify);
    ++L.Lines;
    if (Ended) return L;
  }
}

Cardinal KxcStFlags(TcrvAlignment A, bool WordWrap) {
  Cardinal F = A == ftaRightJustify ? DT_RIGHT : A == ftaCenter ? DT_CENTER : DT_LEFT;
  if (WordWrap) F |= DT_WORDBREAK;
  return F | DT_EXPANDTABS;
}

// Sizes the control to its text, keeping the right edge for right alignment.
void KxcStAdjustBounds(TControl* Control, TFont* Font, TcrvAlignment A, bool WordWrap) {
  // While properties are still being streamed in, the text or font may not be set yet, so nothing
  // is measured.
  if (!Control->GetAutoSize() || Control->ComponentState().Contains(csReading) ||
      Control->ComponentState().Contains(csLoading))
    return;
  TBitmap Screen;
  Screen.SetSize(1, 1);
  Screen.Canvas()->SetFont(Font);
  TRect R = Control->ClientRect();
  String Text = Control->GetText();
  // DT_CALCRECT draws nothing and writes the needed size into R; with word wrap the present client
  // width is where lines break.
  TDeviceContext::FromHandle(Screen.Canvas()->GetHandle())
      ->DrawText(Text, R, DT_CALCRECT | DT_EXPANDTABS | (WordWrap ? DT_WORDBREAK : 0));
  Integer Left = Control->Left();
  // Left 50 and width 100 with text 60 wide gives Left 90, so the right edge stays at 150.
  if (A == ftaRightJustify) Left += Control->Width() - R.Width();
  Control->SetBounds(Left, Control->Top(), R.Width(), R.Height());
}

// The paint both controls share; returns the lines' total height for the
// justified layout, else -1.
Integer KxcStPaint(TCanvas* C, TControl* Control, TFont* Font, TColor TextColor, bool Transparent,
                   TcrvAlignment A, bool WordWrap, const std::function<bool(double)>& LastJustified) {
  const String Text = Control->GetText();
  if (Text.empty()) return -1;
  C->SetFont(Font);
  // Set after SetFont, which brings the font's own colour with it.
  C->Font()->SetColor(TextColor);
  C->Brush()->SetStyle(Transparent ? bsClear : bsSolid);
  if (!Transparent) C->Brush()->SetColor(Control->GetColor());
  if (A == ftaBroadwise && WordWrap) {
    const TKxcStLayout L = KxcStJustify(C, Text, Control->Width(), LastJustified);
    // The floor of 12 keeps text made only of spaces, which has zero lines, from giving the
    // control no height.
    return std::max(12, L.Lines * L.LineHeight);
  }
  TRect R = Control->ClientRect();
  String T = Text;
  TDeviceContext::FromHandle(C->GetHandle())->DrawText(T, R, KxcStFlags(A == ftaBroadwise ? ftaLeftJustify : A, WordWrap));
  return -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// TKxcStaticText
// ---------------------------------------------------------------------------
TKxcStaticText::TKxcStaticText(TComponent* AOwner) : TKxExGraphicControl(AOwner) {
  SetBounds(Left(), Top(), 100, 100);
  // Calls the base directly: the override would measure the still empty text and undo the bounds
  // set above.
  TControl::SetAutoSize(true);
}

void TKxcStaticText::SetAlignment(TcrvAlignment V) {
  if (KxcStore(FAlignment, V)) Invalidate();
}
void TKxcStaticText::SetWordWrap(bool V) {
  if (KxcStore(FWordWrap, V)) Invalidate();
}
void TKxcStaticText::SetShortLinesLeftAligned(bool V) {
  if (KxcStore(FShortLinesLeftAligned, V)) Invalidate();
}
void TKxcStaticText::SetTransparent(bool V) {
  // The value is stored before the parent is tested, so it also holds for a control not yet placed
  // on a form.
  if (KxcStore(FTransparent, V) && GetParent()) Repaint();
}

void TKxcStaticText::SetAutoSize(bool V) {
  if (V == GetAutoSize()) return;
  // Must come before the fitting, which tests AutoSize itself: turning it off therefore leaves the
  // size as it is.
  TControl::SetAutoSize(V);
  KxcStAdjustBounds(this, GetFont(), FAlignment, FWordWrap);
  if (GetParent()) Repaint();
}

void TKxcStaticText::MouseEnter(TControl* AControl) {
  if (!ComponentState().Contains(csDesigning)) {
    FActive = true;
    // Repaints only where the change can be seen; clNone means there is no active colour, as in
    // Paint.
    if (FActiveColor != GetFont()->GetColor() && FActiveColor != clNone && GetParent()) Repaint();
  }
  KxcFireMouseEnter(this, AControl);
}

void TKxcStaticText::MouseLeave(TControl* AControl) {
  if (!ComponentState().Contains(csDesigning)) {
    FActive = false;
    if (FActiveColor != GetFont()->GetColor() && FActiveColor != clNone && GetParent()) Repaint();
  }
  TKxExGraphicControl::MouseLeave(AControl);
}

void TKxcStaticText::Paint() {
  ++FPaintCount;
  const TColor Color = FActive && FActiveColor != clNone ? FActiveColor : GetFont()->GetColor();
  const bool ShortLeft = FShortLinesLeftAligned;
  // The last line is justified when under 0.3 of the width is free: at width 200, 150 used (0.25)
  // is justified, 130 used (0.35) is not.
  const Integer H = KxcStPaint(Canvas(), this, GetFont(), Color, FTransparent, FAlignment, FWordWrap,
                               [ShortLeft](double Free) { return !ShortLeft && Free < 0.3; });
  // Once the height matches, no bounds are set, so a paint does not keep causing another.
  if (H >= 0 && GetAutoSize() && H != Height()) SetBounds(Left(), Top(), Width(), H);
}

// ---------------------------------------------------------------------------
// TKxcStaticTextLabel
// ---------------------------------------------------------------------------
TKxcStaticTextLabel::TKxcStaticTextLabel(TComponent* AOwner) : TKxcCustomLabel(AOwner) {
  SetBounds(Left(), Top(), 100, 16);
}

void TKxcStaticTextLabel::SetAlignment(TcrvAlignment V) {
  FAlignment = V;
  Invalidate();
}
void TKxcStaticTextLabel::SetWordWrap(bool V) {
  FWordWrap = V;
  Invalidate();
}

void TKxcStaticTextLabel::SetOptions(TcrvStaticTextOptions V) {
  FOptions = V;
  SetHookEnabled(V.Contains(ftoActiveWhileControlFocused));
  Invalidate();
}

// Has no test for an unchanged value, so setting it to true again refits the control to its text.
void TKxcStaticTextLabel::SetAutoSize(bool V) {
  TControl::SetAutoSize(V);
  KxcStAdjustBounds(this, GetFont(), FAlignment, FWordWrap);
}

void TKxcStaticTextLabel::MouseEnter(TControl* AControl) {
  // While the coupled control has the focus, or the mouse is ignored, the active state stays and
  // the base handler is not called either.
  if (FOptions.Contains(ftoIgnoreMouse) || FCoupling.Focused) return;
  if (!ComponentState().Contains(csDesigning)) {
    FActive = true;
    if (GetParent()) Repaint();
  }
  TKxcCustomLabel::MouseEnter(AControl);
}

void TKxcStaticTextLabel::MouseLeave(TControl* AControl) {
  if (FOptions.Contains(ftoIgnoreMouse) || FCoupling.Focused) return;
  if (!ComponentState().Contains(csDesigning)) {
    FActive = false;
    if (FOptions.Contains(ftoUnderlinedActive))
      Invalidate();
    else if (GetParent())
      Repaint();
  }
  TKxcCustomLabel::MouseLeave(AControl);
}

void TKxcStaticTextLabel::Paint() {
  TKxcCustomLabel::Paint();
  TFont F;
  // A copy, so that the underline of the active state never gets into the control's own font.
  F.Assign(GetFont());
  if (FOptions.Contains(ftoUnderlinedActive) && FActive) F.SetStyle(F.GetStyle() + TFontStyles{fsUnderline});
  const TColor Color = FActive && FActiveColor != clNone ? FActiveColor : GetFont()->GetColor();
  const bool LastToo = FOptions.Contains(ftoBroadwiseLastLine);
  // The free share plays no part here; the option alone decides on the last line.
  const Integer H = KxcStPaint(Canvas(), this, &F, Color, FTransparent, FAlignment, FWordWrap,
                               [LastToo](double) { return LastToo; });
  if (H >= 0 && GetAutoSize() && H != Height()) SetBounds(Left(), Top(), Width(), H);
}

}  // namespace kx
