// The markup viewer: layout into the off-screen bitmap, the visible window
// of the document and the scroll bar that moves it.
#include "KxMarkupViewer.h"

#include <algorithm>

#include "KxThemes.h"
#include "TypInfo.h"

namespace kx {

VCL_CLASS_EX(TKxMarkupViewer, TKxExCustomControl, &DefaultFactory<TKxMarkupViewer>, {
  using C = TKxMarkupViewer;
  Published<C>(Rec).RedeclareDefaults({{"Width", 300}, {"Height", 275}});
  Published<C>(Rec)
      .Prop("Text", &C::GetText, &C::SetText)
      .Prop("BackColor", &C::GetBackColor, &C::SetBackColor).Type(TypeInfoColor()).Default(Int64(clWhite))
      .Prop("MarginLeft", &C::GetMarginLeft, &C::SetMarginLeft).Default(5)
      .Prop("MarginRight", &C::GetMarginRight, &C::SetMarginRight).Default(5)
      .Prop("MarginTop", &C::GetMarginTop, &C::SetMarginTop).Default(5);
})

TKxMarkupViewer::TKxMarkupViewer(TComponent* AOwner)
    : TKxExCustomControl(AOwner),
      FDrawBitmap(std::make_unique<TBitmap>()),
      FMeasure(std::make_unique<TBitmap>(1, 1)),
      FElements(std::make_unique<TKxHTMLElementStack>()),
      FTags(std::make_unique<TKxHTMLElementStack>()) {
  SetBounds(Left(), Top(), 300, 275);
  IncludeThemeStyle(this, TControlStyle{csParentBackground});
}

TKxMarkupViewer::~TKxMarkupViewer() {
  if (FScrollBar) FScrollBar->OnChange = nullptr;
  FScrollBar.reset();
}

void TKxMarkupViewer::CreateWnd() {
  TKxExCustomControl::CreateWnd();
  // A window made again keeps the bar and bitmap it had.
  if (!FScrollBar) {
    FScrollBar = std::make_unique<TScrollBar>(nullptr);
    FScrollBar->SetKind(sbVertical);
    FScrollBar->SetParent(this);
    FScrollBar->SetAlign(alRight);
    FScrollBar->SetParams(0, 0, 0);
    FScrollBar->OnChange = [this](TObject* S) { ScrollViewer(S); };
  }
  FViewTop = FScrollBar->GetPosition();
  FViewBottom = ClientHeight() + FViewTop - 1;
  FDrawBitmap->SetSize(std::max(0, ClientWidth() - FScrollBar->Width()), ClientHeight());
}

void TKxMarkupViewer::SetText(const String& V) {
  const String S = NormalizeMarkupText(V);
  if (S == FText) return;
  ParseMarkup(S, {"Arial", 12, TFontStyles(), clBlack}, TKxMarkupDialect::Viewer, *FElements, *FTags);
  MeasureMarkup(*FElements, FMeasure->Canvas());
  FText = S;
  if (FScrollBar) FScrollBar->SetPosition(0);
  Invalidate();
}

void TKxMarkupViewer::SetBackColor(TColor V) {
  if (V == FBackColor) return;
  FBackColor = V;
  Invalidate();
}

void TKxMarkupViewer::SetMarginLeft(Integer V) {
  if (V == FMarginLeft) return;
  FMarginLeft = V;
  Invalidate();
}

void TKxMarkupViewer::SetMarginRight(Integer V) {
  if (V == FMarginRight) return;
  FMarginRight = V;
  Invalidate();
}

void TKxMarkupViewer::SetMarginTop(Integer V) {
  if (V == FMarginTop) return;
  FMarginTop = V;
  Invalidate();
}

void TKxMarkupViewer::Paint() {
  const Integer BarWidth = FScrollBar ? FScrollBar->Width() : 0;
  FDrawBitmap->SetSize(std::max(0, ClientWidth() - BarWidth), ClientHeight());
  // The view stays where the bar is: a repaint does not scroll.
  FViewTop = FScrollBar ? FScrollBar->GetPosition() : 0;
  FViewBottom = ClientHeight() + FViewTop - 1;
  RenderHTML();
  Canvas()->Draw(0, 0, FDrawBitmap.get());
  if (!FScrollBar) return;
  const Integer Max = std::max(0, FDocumentHeight - ClientHeight());
  FScrollBar->SetLargeChange(Integer(ClientHeight() * 0.8));
  // A shorter document pulls the view up (the change handler renders again).
  FScrollBar->SetParams(std::min(FScrollBar->GetPosition(), Max), 0, Max);
}

void TKxMarkupViewer::ScrollViewer(TObject*) {
  FViewTop = FScrollBar->GetPosition();
  FViewBottom = ClientHeight() + FViewTop - 1;
  // The next paint lays out and copies the new view.
  Invalidate();
}

void TKxMarkupViewer::RenderHTML() {
  TCanvas* C = FDrawBitmap->Canvas();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(FBackColor);
  C->FillRect(TRect(0, 0, FDrawBitmap->GetWidth(), FDrawBitmap->GetHeight()));
  TKxHTMLElementStack& E = *FElements;
  if (E.Count() == 0) return;
  ClearMarkupBreaks(E);
  const Integer LineRight = FDrawBitmap->GetWidth() - FMarginRight;
  C->Brush()->SetStyle(bsClear);
  const Integer Last = E.Count() - 1;
  Integer Y = FMarginTop, LineStart = 0, LineEnd = 0;
  bool BreakTaken = false;
  Integer Unplaced = -1;  // a run at the line's end that placed nothing on it
  do {
    Integer Room = LineRight, LineHeight = 0, LineAscent = 0, I = LineStart;
    bool EndedByBreak = false, AnyPlaced = false;
    Unplaced = -1;
    for (;;) {
      TKxHTMLElement* R = E.Item(I);
      if (R->BreakLine) {
        if (!BreakTaken) {
          BreakTaken = true;
          LineEnd = I - 1;
          EndedByBreak = true;
          break;
        }
        BreakTaken = false;
      }
      LineHeight = std::max(LineHeight, R->Height);
      LineAscent = std::max(LineAscent, R->Ascent);
      bool Placed = R->Breakup(C, Room);
      if (!Placed && !AnyPlaced && !R->Text.empty()) {
        // A word wider than the whole line: placed anyway, so the layout
        // goes on (it runs past the right margin, clipped by the bitmap).
        Placed = R->Breakup(C, std::max(Room, R->NextPieceWidth(C)));
      }
      if (!Placed && !R->Text.empty()) {
        // Nothing fits after what the line holds: the run starts the next line.
        LineEnd = I;
        Unplaced = I;
        break;
      }
      AnyPlaced = AnyPlaced || Placed;
      if (Placed) Room -= C->TextWidth(R->SolText);
      if (!R->EolText.empty() || I == Last) {
        LineEnd = I;
        break;
      }
      ++I;
    }
    if (Y + LineHeight >= FViewTop && FViewBottom >= Y) {
      Integer X = FMarginLeft;
      for (Integer K = LineStart; K <= LineEnd; ++K) {
        TKxHTMLElement* R = E.Item(K);
        R->ApplyFont(C);
        if (K == Unplaced || R->SolText.empty()) continue;
        C->TextOut(X, Y + LineAscent - R->Ascent - FViewTop, R->SolText);
        X += C->TextWidth(R->SolText);
      }
    }
    Y += LineHeight;
    LineStart = EndedByBreak ? LineEnd + 1 : LineEnd;
    // A run left for the next line still waits there, the last one too.
  } while (LineEnd < Last || Unplaced == LineEnd || !E.Item(LineEnd)->EolText.empty());
  FDocumentHeight = Y;
}

}  // namespace kx
