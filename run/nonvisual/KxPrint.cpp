/*
 * Lays out text lines down the pages of one print job and prints bitmaps as a single page. Print
 * and PrintHTML differ in the measuring and drawing callbacks they give PrintLines, which runs the
 * job and starts a new page when a line's height no longer fits. For HTML, SplitHTML cuts a line
 * into styled runs and WalkHTML places them; measuring and drawing share that walk, so they agree
 * on the height. Event handlers run in the middle of a text job and may end it, so the printer's
 * state is tested again after them.
 */
#include "KxPrint.h"

#include "vcl/Printers.h"
#include "win/DeviceCaps.h"
#include "win/Windows.h"

namespace kx {

// A property equal to its declared default is left out of the form file, so Default(0) must match
// the initial value of FOwnerDraw.
VCL_CLASS_EX(TKxPrint, TKxComponent, &DefaultFactory<TKxPrint>, {
  using P = TKxPrint;
  Published<P>(Rec)
      .Prop("OwnerDraw", &P::GetOwnerDraw, &P::SetOwnerDraw).Default(0)
      .Prop("OnBeginPrint", &P::OnBeginPrint)
      .Prop("OnFinishedPrint", &P::OnFinishedPrint)
      .Prop("OnProgress", &P::OnProgress)
      .Prop("OnNextPage", &P::OnNextPage)
      .Prop("OnMeasureItem", &P::OnMeasureItem)
      .Prop("OnDrawItem", &P::OnDrawItem);
})

// ---------------------------------------------------------------------------
// Simple HTML lines
// ---------------------------------------------------------------------------
namespace {

// Either a piece of text in a single style or, with Break set, a line break without text.
struct THTMLRun {
  String Text;
  TFontStyles Style;
  bool Break = false;
};

// For example "a <b>b</b>&amp;c<br>" gives "a " plain, "b" bold, "&c" plain and a break. Styles
// are a set, not a count, so one closing tag ends a style however often it was opened.
std::vector<THTMLRun> SplitHTML(const String& S) {
  std::vector<THTMLRun> Runs;
  TFontStyles Style;
  String Text;
  auto Flush = [&] {
    if (!Text.empty()) Runs.push_back({Text, Style, false});
    Text.clear();
  };
  for (size_t I = 0; I < S.size(); ++I) {
    if (S[I] == '<') {
      const size_t E = S.find('>', I);
      // A "<" that is never closed is ordinary text, and the rest of the line is kept as it
      // stands, entities included.
      if (E == String::npos) {
        Text += S.substr(I);
        break;
      }
      const String Tag = LowerCase(S.substr(I + 1, E - I - 1));
      // Must come before the style changes, because the text gathered so far belongs to the old
      // style. Unknown tags are dropped, but the text around them stays.
      Flush();
      if (Tag == "b") Style.Include(fsBold);
      else if (Tag == "/b") Style.Exclude(fsBold);
      else if (Tag == "i") Style.Include(fsItalic);
      else if (Tag == "/i") Style.Exclude(fsItalic);
      else if (Tag == "u") Style.Include(fsUnderline);
      else if (Tag == "/u") Style.Exclude(fsUnderline);
      else if (Tag == "br" || Tag == "br/" || Tag == "br /") Runs.push_back({String(), Style, true});
      I = E;
    } else if (S[I] == '&') {
      static const std::pair<const char*, char> Entities[] = {
          {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&nbsp;", ' '}};
      bool Done = false;
      for (const auto& [Name, C] : Entities) {
        const size_t L = strlen(Name);
        if (S.compare(I, L, Name) == 0) {
          Text += C;
          I += L - 1;
          Done = true;
          break;
        }
      }
      // Just the "&" is taken here; the characters after it follow as normal text.
      if (!Done) Text += '&';
    } else {
      Text += S[I];
    }
  }
  Flush();
  return Runs;
}

// Walks the runs line by line; Draw is called for each run with its place.
template <class F>
Integer WalkHTML(TCanvas* Canvas, const String& S, const TPoint& Origin, F Draw) {
  // Each run sets the font style outright, so the caller's style is saved here and put back at the
  // end.
  const TFontStyles Saved = Canvas->Font()->GetStyle();
  Integer X = Origin.X, Y = Origin.Y, LineH = Canvas->TextHeight("Wg");
  for (const THTMLRun& R : SplitHTML(S)) {
    if (R.Break) {
      Y += LineH;
      X = Origin.X;
      LineH = Canvas->TextHeight("Wg");
      continue;
    }
    Canvas->Font()->SetStyle(R.Style);
    LineH = std::max(LineH, Canvas->TextHeight(R.Text));
    Draw(X, Y, R.Text);
    X += Canvas->TextWidth(R.Text);
  }
  Canvas->Font()->SetStyle(Saved);
  return Y + LineH - Origin.Y;
}

}  // namespace

Integer KxHTMLTextHeight(TCanvas* Canvas, const String& Text, Integer) {
  return WalkHTML(Canvas, Text, TPoint(0, 0), [](Integer, Integer, const String&) {});
}

// Only the top-left corner of Rect is used; text is neither wrapped nor clipped to it.
void KxHTMLDrawText(TCanvas* Canvas, const TRect& Rect, const String& Text, Integer) {
  WalkHTML(Canvas, Text, TPoint(Rect.Left, Rect.Top),
           [Canvas](Integer X, Integer Y, const String& S) { Canvas->TextOut(X, Y, S); });
}

// ---------------------------------------------------------------------------
// TKxPrint
// ---------------------------------------------------------------------------
Integer TKxPrint::GetScaleX() const { return GetDeviceCaps(Printer()->Handle(), LOGPIXELSX); }
Integer TKxPrint::GetScaleY() const { return GetDeviceCaps(Printer()->Handle(), LOGPIXELSY); }

// Owner drawing needs both the OwnerDraw flag and a handler. The height starts at 0, so a handler
// has to set it or the next line lands at the same place.
Integer TKxPrint::MeasureItem(TCanvas* ACanvas, Integer AIndex, const String& AItem) {
  if (FOwnerDraw && OnMeasureItem) {
    Integer H = 0;
    OnMeasureItem(this, ACanvas, AIndex, AItem, H);
    return H;
  }
  return ACanvas->TextHeight(AItem);
}

void TKxPrint::DrawItem(TCanvas* ACanvas, const TRect& ARect, Integer AIndex, const String& AItem) {
  if (FOwnerDraw && OnDrawItem)
    OnDrawItem(this, ACanvas, ARect, AIndex, AItem);
  else
    ACanvas->TextOut(ARect.Left, ARect.Top, AItem);
}

template <class Measure, class Draw>
void TKxPrint::PrintLines(TStrings* Value, Measure M, Draw D) {
  // Raised before BeginDoc, while printer settings such as the orientation can still be changed.
  if (auto Handler = OnBeginPrint) Handler(this);
  TPrinter* P = Printer();
  P->BeginDoc();
  // An event handler may call Abort: the job is gone then, and the lines
  // after it are neither measured nor drawn.
  auto Aborted = [P] { return !P->Printing(); };
  try {
    Integer Y = 0, Page = 1;
    // Read once, so lines a handler adds during the job are not printed.
    const Integer Count = Value->Count();
    for (Integer I = 0; I < Count; ++I) {
      if (auto Handler = OnProgress) Handler(this, I + 1, Count);
      if (Aborted()) break;
      const String Line = Value->Strings(I);
      const Integer H = M(P->Canvas(), I, Line);
      if (Aborted()) break;
      // With a page height of 100 and lines of 30, three lines end at 90 and the fourth would
      // reach 120, so it opens a new page. A line that ends exactly at the page height still fits.
      if (Y + H > P->PageHeight()) {
        Y = 0;
        P->NewPage();
        ++Page;
        if (auto Handler = OnNextPage) Handler(this, Page);
        if (Aborted()) break;
      }
      D(P->Canvas(), TRect(0, Y, P->PageWidth(), Y + H), I, Line);
      if (Aborted()) break;
      Y += H;
    }
  } catch (...) {
    // The exception may come after a handler has already aborted the job. It is passed on, and
    // OnFinishedPrint is not raised then.
    if (P->Printing()) P->Abort();
    throw;
  }
  // An aborted job has no document left to end, but OnFinishedPrint is raised for it all the same.
  if (!Aborted()) P->EndDoc();
  if (auto Handler = OnFinishedPrint) Handler(this);
}

void TKxPrint::Print(TStringList* Value) {
  PrintLines(
      Value, [this](TCanvas* C, Integer I, const String& S) { return MeasureItem(C, I, S); },
      [this](TCanvas* C, const TRect& R, Integer I, const String& S) { DrawItem(C, R, I, S); });
}

void TKxPrint::PrintHTML(TStrings* Value) {
  const Integer Scale = GetScaleX();
  // The extra unit leaves a small gap between lines.
  PrintLines(
      Value, [Scale](TCanvas* C, Integer, const String& S) { return KxHTMLTextHeight(C, S, Scale) + 1; },
      [Scale](TCanvas* C, const TRect& R, Integer, const String& S) { KxHTMLDrawText(C, R, S, Scale); });
}

void TKxPrint::PrintImage(TBitmap* Value, TKxBitmapStyle Style) {
  if (auto Handler = OnBeginPrint) Handler(this);
  TPrinter* P = Printer();
  // Any other style value opens no job, though both events are still raised. Centring a bitmap
  // larger than the page gives negative offsets: 140 wide on 100 starts at -20 and loses 20 on
  // each side. Stretching ignores the proportions.
  if (Style == kbsNormal || Style == kbsCentered || Style == kbsStretched) {
    P->BeginDoc();
    try {
      TCanvas* C = P->Canvas();
      if (Style == kbsNormal)
        C->Draw(0, 0, Value);
      else if (Style == kbsCentered)
        C->Draw((P->PageWidth() - Value->Width()) / 2, (P->PageHeight() - Value->Height()) / 2, Value);
      else
        C->StretchDraw(TRect(0, 0, P->PageWidth(), P->PageHeight()), Value);
    } catch (...) {
      if (P->Printing()) P->Abort();
      throw;
    }
    P->EndDoc();
  }
  if (auto Handler = OnFinishedPrint) Handler(this);
}

void TKxPrint::Abort() {
  // Also called after the job ended (a cancel button pressed late): nothing
  // is left to abort then.
  if (Printer()->Printing()) Printer()->Abort();
}

}  // namespace kx
