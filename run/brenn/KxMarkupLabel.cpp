// The markup label: parse on a text or font change, layout and drawing on
// every paint.
#include "KxMarkupLabel.h"

#include <algorithm>

#include "KxThemes.h"
#include "TypInfo.h"

namespace kx {

// Shows markup text as wrapped lines on a control without a window. A new text or font goes
// through Refresh, which parses it into runs and measures them; margins, alignment and auto size
// only ask for a repaint. RenderHTML breaks the stored runs into lines again at every paint, draws
// each line once its width and ascent are known, and in auto-size mode ends by fitting the control
// to the result. The constructor calls Refresh, so the runs exist before the first paint.
VCL_CLASS_EX(TKxMarkupLabel, TKxExPubGraphicControl, &DefaultFactory<TKxMarkupLabel>, {
  using C = TKxMarkupLabel;
  Published<C>(Rec).RedeclareDefaults({{"Width", 200}, {"Height", 100}});
  Published<C>(Rec)
      .Prop("Text", &C::GetText, &C::SetText)
      .Prop("MarginLeft", &C::GetMarginLeft, &C::SetMarginLeft).Default(5)
      .Prop("MarginRight", &C::GetMarginRight, &C::SetMarginRight).Default(5)
      .Prop("MarginTop", &C::GetMarginTop, &C::SetMarginTop).Default(5)
      .Prop("Alignment", &C::GetAlignment, &C::SetAlignment).Default(taLeftJustify);
})

TKxMarkupLabel::TKxMarkupLabel(TComponent* AOwner)
    : TKxExPubGraphicControl(AOwner),
      FElements(std::make_unique<TKxHTMLElementStack>()),
      FTags(std::make_unique<TKxHTMLElementStack>()),
      FMeasure(std::make_unique<TBitmap>(1, 1)) {
  SetBounds(Left(), Top(), 200, 100);
  IncludeThemeStyle(this, TControlStyle{csParentBackground});
  Refresh();  // the empty text is one empty run
}

TKxMarkupLabel::~TKxMarkupLabel() = default;

void TKxMarkupLabel::SetText(const String& V) {
  const String S = NormalizeMarkupText(V);
  if (S == FText && V == FText) return;
  FText = S;
  Refresh();
}

void TKxMarkupLabel::Refresh() {
  TFont* F = GetFont();
  // The label's font is the starting state of the parse, so a font change needs a new parse and
  // not just a repaint.
  ParseMarkup(FText, {F->GetName(), F->GetSize(), F->GetStyle(), F->GetColor()}, TKxMarkupDialect::Label, *FElements,
              *FTags);
  MeasureMarkup(*FElements, FMeasure->Canvas());
  Invalidate();
}

void TKxMarkupLabel::FontChanged() {
  TKxExPubGraphicControl::FontChanged();
  Refresh();
}

void TKxMarkupLabel::SetMarginLeft(Integer V) {
  FMarginLeft = V;
  Invalidate();
}

void TKxMarkupLabel::SetMarginRight(Integer V) {
  FMarginRight = V;
  Invalidate();
}

void TKxMarkupLabel::SetMarginTop(Integer V) {
  FMarginTop = V;
  Invalidate();
}

void TKxMarkupLabel::SetAlignment(TAlignment V) {
  if (V == FAlignment) return;
  FAlignment = V;
  Invalidate();
}

void TKxMarkupLabel::SetAutoSize(bool V) {
  TKxExPubGraphicControl::SetAutoSize(V);
  // No size is worked out here: the next paint lays out the text and resizes the control at its
  // end.
  Invalidate();
}

void TKxMarkupLabel::DefineProperties(TFiler* Filer) {
  TKxExPubGraphicControl::DefineProperties(Filer);
  // Older forms kept the background as BackColor: read, never written.
  Filer->DefineProperty(
      "BackColor",
      [this](TReader* R) {
        // The stored value can be a colour name or a plain number, so its kind is checked before
        // it is read.
        if (R->NextValue() == vaIdent) {
          SetColor(StringToColor(R->ReadIdent()));
        } else {
          SetColor(TColor(R->ReadInteger()));
        }
      },
      nullptr, false);
}

void TKxMarkupLabel::Paint() { RenderHTML(); }

void TKxMarkupLabel::RenderHTML() {
  TCanvas* C = Canvas();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(GetColor());
  DrawThemedBackground(this, C, GetClientRect());
  TKxHTMLElementStack& E = *FElements;
  if (E.Count() == 0) return;
  ClearMarkupBreaks(E);
  const Integer W = GetAutoSize() ? 10000 : ClientWidth() - FMarginLeft - FMarginRight;
  C->Brush()->SetStyle(bsClear);
  const Integer Last = E.Count() - 1;
  Integer Y = FMarginTop, LineStart = 0, LineEnd = 0, LastBreak = -1, WidestLine = 0;
  bool BreakTaken = false;
  do {
    Integer LineWidth = 0, LineHeight = 0, LineAscent = 0, I = LineStart, Room = W;
    for (;;) {
      TKxHTMLElement* R = E.Item(I);
      if (R->BreakLine) {
        // A run with a break is met twice: first it ends the current line, then it opens the next.
        // LastBreak remembers it, so a run that wraps over several lines does not break again on
        // each of them.
        if (BreakTaken || I == LastBreak) {
          BreakTaken = false;
        } else {
          BreakTaken = true;
          LastBreak = I;
          LineEnd = I;
          break;
        }
      }
      LineHeight = std::max(LineHeight, R->Height);
      LineAscent = std::max(LineAscent, R->Ascent);
      if (!R->Text.empty()) {
        // Some piece of the run goes onto this line even when it is full:
        // the allowance grows in steps of 5 pixels until one fits. The
        // smallest piece is the run up to its first blank (or all of it),
        // so the steps are counted rather than tried one by one.
        const Integer Need = R->NextPieceWidth(C);
        Integer Allow = Room;
        // Rounds up to whole steps: a Need of 23 with 10 pixels left gives (13 + 4) / 5 = 3 steps,
        // so Allow becomes 25.
        if (Need > Allow) Allow += ((Need - Allow + 4) / 5) * 5;
        R->Breakup(C, Allow);
        Room = Allow - C->TextWidth(R->SolText);
      }
      if (R->SolText.empty()) {
        LineEnd = I;
        break;
      }
      LineWidth += C->TextWidth(R->SolText);
      if (!R->EolText.empty() || I == Last) {
        LineEnd = I;
        break;
      }
      ++I;
    }
    const Integer LineTop = Y;
    Integer X;
    if (GetAutoSize()) {
      X = FMarginLeft;
      WidestLine = std::max(WidestLine, FMarginLeft + LineWidth + FMarginRight);
    } else if (FAlignment == taRightJustify) {
      X = Width() - FMarginRight - LineWidth;
    } else if (FAlignment == taCenter) {
      // With a width of 200, margins of 5 and a line of 90, X is 5 + 100 / 2 = 55.
      X = FMarginLeft + (Width() - FMarginLeft - FMarginRight - LineWidth) / 2;
    } else {
      X = FMarginLeft;
    }
    for (Integer K = LineStart; K <= LineEnd; ++K) {
      TKxHTMLElement* R = E.Item(K);
      R->ApplyFont(C);
      if (R->SolText.empty()) continue;
      // For a piece of blanks only, the search gives npos; the min turns that into the length, so
      // substr gives an empty string instead of throwing.
      const String S = R->SolText.substr(std::min(R->SolText.find_first_not_of(' '), R->SolText.size()));
      // Puts all runs on one baseline: with a line ascent of 16, a run of ascent 11 is drawn 5
      // pixels lower.
      C->TextOut(X, LineTop + LineAscent - R->Ascent, S);
      X += C->TextWidth(S);
    }
    Y += LineHeight;
    // The run that ended this line opens the next one, where Breakup goes on with its waiting
    // text.
    LineStart = LineEnd;
  } while (LineEnd < Last || !E.Item(LineEnd)->EolText.empty());
  // Resizing can bring another paint; the comparison ends that cycle once the size matches the
  // layout.
  if (GetAutoSize() && (Width() != WidestLine || Height() != Y + 5)) SetBounds(Left(), Top(), WidestLine, Y + 5);
}

}  // namespace kx
