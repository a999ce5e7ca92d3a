// The grid printer's page layout, its preview form and printing.
//
// Pages are laid out in screen pixels on a page of the printer's size seen
// at screen resolution, in every mode: the pages counted, previewed and
// printed break at the same rows. Printing scales the laid-out positions to
// the printer's resolution; the fonts keep their point sizes. Titles and
// footers are always measured with the fonts they are drawn with.
#include "KxGridPreviewForm.h"

#include <algorithm>
#include <cmath>

#include "KxBrennConst.h"
#include "KxPaintFX.h"
#include "KxZEBUtils.h"
#include "SysUtils.h"
#include "TypInfo.h"
#include "vcl/ComponentWatch.h"

namespace kx {

// Lays a string grid out on pages and counts, previews or prints them with the same code.
// PageCount, UpdatePreview and Print each rebuild FRowHeights, set FPageCounter to 0 and call
// DrawToCanvas, which splits the columns into strips and runs the rows through a TLayout page by
// page. The form's controls write to the grid printer's print options and then call Changed, which
// redraws while Live is checked. FShowing is set while code fills the controls, so that their
// handlers do not take this for user input.
VCL_CLASS_EX(TKxGridPreviewForm, TKxForm, &DefaultFactory<TKxGridPreviewForm>, {
  using C = TKxGridPreviewForm;
  Published<C>(Rec)
      .Redeclare("Position").Default(poDesktopCenter)
      .Prop("GridPrinter", &C::GetGridPrinter, &C::SetGridPrinter)
      .Prop("Grid", &C::GetGrid, &C::SetGrid);
})

// ---------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------
namespace {
// Option values beyond any page (set from code or a form file) are taken at
// a size that keeps the layout's sums within Integer.
Integer Px(Cardinal V) { return Integer(std::min<Cardinal>(V, 32767)); }
Integer Pt(Cardinal V) { return Integer(std::min<Cardinal>(V, 1000)); }
}  // namespace

// The state of one DrawToCanvas run. Positions are kept in screen pixels and pass through X and Y
// just before drawing, so the page breaks do not depend on the canvas.
struct TKxGridPreviewForm::TLayout {
  TLayout(TKxGridPreviewForm* AForm, TKxPrintOptions* AO, TKxGridPrinter* AGP, TStringGrid* AG, TCanvas* AC,
          TKxPrintMode AMode)
      : Form(AForm), O(AO), GP(AGP), G(AG), C(AC), Mode(AMode) {}
  TKxGridPreviewForm* Form;
  TKxPrintOptions* O;
  TKxGridPrinter* GP;
  TStringGrid* G;
  TCanvas* C;
  TKxPrintMode Mode;
  Integer W = 0, H = 0;          // the page, screen pixels
  // Both stay 1 except when printing. At 600 dpi with a 96 dpi screen they are 6.25, and a
  // position of 100 lands on printer pixel 625.
  double Sx = 1, Sy = 1;         // screen pixels to canvas pixels
  // Text is measured here and not on C, which is null for a page count and has another resolution
  // when printing.
  TBitmap Measure;               // the grid's font at screen resolution
  // Logo keeps the file's size and gives the height for the layout; DrawnLogo is the copy scaled
  // to the canvas.
  std::unique_ptr<TBitmap> Logo, DrawnLogo;
  // First and last column of each strip, both inclusive.
  std::vector<std::pair<Integer, Integer>> Strips;
  Integer Strip = 0, PageInStrip = 0;
  Integer TitleW = 0, TitleH = 0, FooterH = 0;
  // Whether the page in progress is output. An undrawn page still advances the positions in the
  // same way.
  bool Drawn = false;
  bool Ended = false;            // the previewed page is done

  Integer X(Integer V) const { return Integer(std::lround(V * Sx)); }
  Integer Y(Integer V) const { return Integer(std::lround(V * Sy)); }

  void MeasureFont(Integer Size, bool Bold = false) {
    TFont* F = Measure.Canvas()->Font();
    // Starting from the grid's font each time keeps a size or style set by an earlier call from
    // lingering.
    F->Assign(G->GetFont());
    F->SetSize(Size);
    F->SetStyle(Bold ? TFontStyles{fsBold} : TFontStyles());
  }
  void CanvasFont(Integer Size, bool Bold) {
    TFont* F = C->Font();
    F->Assign(G->GetFont());
    F->SetSize(Size);
    // Text comes out black whatever colour the grid's font has.
    F->SetColor(clBlack);
    F->SetStyle(Bold ? TFontStyles{fsBold} : TFontStyles());
  }
  Integer TextH(const String& S) { return S.empty() ? 0 : Measure.Canvas()->TextHeight(S); }
  Integer TextW(const String& S) { return S.empty() ? 0 : Measure.Canvas()->TextWidth(S); }

  // Splits the footer at "|" into left, centre and right. "a|b" gives "a", "b" and an empty third
  // part; the resize guarantees the three entries TitleBlock reads, and parts after the third are
  // not drawn.
  std::vector<String> FooterParts() const {
    std::vector<String> Parts;
    const String& F = O->GetPageFooter();
    size_t Start = 0;
    for (;;) {
      const size_t Bar = F.find('|', Start);
      Parts.push_back(F.substr(Start, Bar == String::npos ? String::npos : Bar - Start));
      if (Bar == String::npos) break;
      Start = Bar + 1;
    }
    Parts.resize(std::max<size_t>(Parts.size(), 3));
    return Parts;
  }

  static void ReplaceFirst(String& S, const String& What, const String& With) {
    const size_t P = S.find(What);
    if (P != String::npos) S.replace(P, What.size(), With);
  }

  // The title, logo and footer of a page; the y below the header row.
  Integer TitleBlock() {
    // The position moves on by the same amounts whether or not the page is drawn, so counting and
    // printing reach the same rows.
    Integer Yp = Px(O->GetMarginTop());
    if (Drawn) {
      CanvasFont(Pt(O->GetHeaderSize()), false);
      C->Brush()->SetStyle(bsClear);
      if (DrawnLogo) C->Draw(X(Px(O->GetMarginLeft())), Y(Yp), DrawnLogo.get());
      // Centred with the measured width: on a page 800 wide, a title of 200 starts at 300.
      if (!O->GetPageTitle().empty()) C->TextOut(X(W / 2 - TitleW / 2), Y(Yp), O->GetPageTitle());
    }
    Yp += TitleH;
    // PageInStrip restarts with each strip, so a grid split into several strips adds the strip's
    // number: the third page of the second strip gets the text for 3 followed by "-2".
    String Label = Format(RsPaged, {PageInStrip});
    if (Strips.size() > 1) Label += "-" + IntToStr(Strip + 1);
    if (Drawn && !O->GetPageFooter().empty()) {
      CanvasFont(Pt(O->GetFooterSize()), false);
      MeasureFont(Pt(O->GetFooterSize()));
      // One reading serves both date and time, so the two cannot fall on different sides of
      // midnight.
      const TDateTime At = Now();
      std::vector<String> Parts = FooterParts();
      for (size_t I = 0; I < 3; ++I) {
        String S = Parts[I];
        ReplaceFirst(S, "date", FormatDateTime(O->GetDateFormat(), At));
        ReplaceFirst(S, "time", FormatDateTime(O->GetTimeFormat(), At));
        ReplaceFirst(S, "page", Label);
        if (S.empty()) continue;
        const Integer Tw = TextW(S), Th = TextH(S);
        // The text's lower edge rests on the bottom margin. DrawToCanvas reserves this space when
        // it works out Bottom.
        const Integer Ty = H - (Th + Px(O->GetMarginBottom()));
        const Integer Tx = I == 0   ? Px(O->GetMarginLeft())
                           : I == 1 ? W / 2 - Tw / 2
                                    : W - (Tw + Px(O->GetMarginRight()) + 10);
        C->TextOut(X(Tx), Y(Ty), S);
      }
      // Puts the measuring font back to the grid's size, as DrawToCanvas left it before the first
      // page.
      MeasureFont(G->GetFont()->GetSize());
    }
    Yp += Px(O->GetPageTitleMargin());
    // Row 0 is repeated on every page as the column header. The returned y is where the first data
    // row goes.
    DrawRow(0, Yp);
    return Yp + Form->FRowHeights[0];
  }

  // Draws one row's cells for the current strip, with its top at Yp in screen pixels. It does not
  // move Yp; the caller adds the row's height.
  void DrawRow(Integer Row, Integer Yp) {
    const Integer Rh = Form->FRowHeights[size_t(Row)];
    if (!Drawn) return;
    const auto [First, Last] = Strips[size_t(Strip)];
    Integer Xp = Px(O->GetMarginLeft());
    CanvasFont(G->GetFont()->GetSize(), Row == 0);
    for (Integer Col = First; Col <= Last; ++Col) {
      const Integer Cw = G->ColWidths(Col);
      // Each edge is scaled from its own page position and not from the scaled edge before it, so
      // rounding errors do not add up across the page.
      TRect R(X(Xp), Y(Yp), X(Xp + Cw), Y(Yp + Rh));
      if (O->GetBorderStyle() == bsSingle) {
        C->Brush()->SetStyle(bsClear);
        C->Pen()->SetColor(clBlack);
        C->Pen()->SetStyle(psSolid);
        // Rectangle leaves out its right and bottom edges, so the extra pixels lay the lines over
        // those of the neighbours. At scale 1, a cell from 10 to 60 passes 62 and draws its right
        // line at 61, where the next cell begins.
        C->Rectangle(R.Left, R.Top, R.Right + X(2), R.Bottom + Y(1));
      }
      String Text = G->Cells(Col, Row);
      Integer Flags = DT_NOPREFIX | DT_LEFT;
      Extended V = 0;
      // Text that reads as a number is formatted anew and set to the right; other text stays on
      // the left. The header row goes through the same test.
      if (GP->GetNumbersAlright() && !Text.empty() && TryStrToFloat(Text, V)) {
        Text = Format(GP->GetNumberFormat(), {V});
        Flags = DT_NOPREFIX | DT_RIGHT;
      }
      // The header row stays on a single line even with WordWrap, since UpdateRowHeights gives it
      // the grid's own height.
      Flags |= Row > 0 && GP->GetWordWrap() ? DT_WORDBREAK : DT_SINGLELINE;
      R.Left += X(Px(O->GetLeftpadding()));
      C->Brush()->SetStyle(bsClear);
      DrawText(C, Text, -1, R, Flags);
      // The extra pixel is the line between columns. The strip calculation in DrawToCanvas adds
      // the same one, and the two must agree for the columns to fit.
      Xp += Cw + 1;
    }
  }

  // Ends the page in progress; false when the work is done (the previewed
  // page was drawn).
  bool EndPage() {
    // Once the chosen page is drawn, the rest of the layout can be skipped.
    if (Mode == pmPreview && Drawn) {
      Ended = true;
      return false;
    }
    // DrawToCanvas calls this between pages and not after the last one, so a print job does not
    // end with a blank sheet.
    if (Mode == pmPrint) Printer()->NewPage();
    return true;
  }
  void BeginPage() {
    // The caller of DrawToCanvas must have set the counter to 0, so that the first page is number
    // 1. With PreviewPage at 3, pages 1 and 2 are laid out undrawn and page 3 is drawn.
    ++Form->FPageCounter;
    ++PageInStrip;
    Drawn = Mode == pmPrint || (Mode == pmPreview && Form->FPageCounter == Integer(O->GetPreviewPage()));
  }
};

// Fills FRowHeights with one height per grid row in screen pixels; 0 means the row is left out.
// Without WordWrap the grid's own heights are taken. With it, each visible row gets the height of
// its tallest wrapped cell, but at least the default row height.
void TKxGridPreviewForm::UpdateRowHeights() {
  FRowHeights.clear();
  if (!FGrid) return;
  const Integer Rows = FGrid->RowCount();
  FRowHeights.assign(size_t(Rows), 0);
  if (Rows == 0) return;
  FRowHeights[0] = FGrid->RowHeights(0);
  const bool Wrap = FGridPrinter && FGridPrinter->GetWordWrap();
  // Must be the same padding DrawRow indents by, or the text would wrap differently from how it
  // was measured.
  const Integer Pad = FGridPrinter ? Px(FGridPrinter->GetPrintOptions()->GetLeftpadding()) : 0;
  TBitmap Measure(1, 1);
  Measure.Canvas()->Font()->Assign(FGrid->GetFont());
  for (Integer R = 1; R < Rows; ++R) {
    // A row the grid hides (a filter's) is not printed.
    if (FGrid->RowHeights(R) <= 0) continue;
    if (!Wrap) {
      FRowHeights[size_t(R)] = FGrid->RowHeights(R);
      continue;
    }
    Integer Tallest = FGrid->GetDefaultRowHeight();
    for (Integer Col = 0; Col < FGrid->ColCount(); ++Col) {
      const String Text = FGrid->Cells(Col, R);
      if (Text.empty()) continue;
      // The column's width, not the on-screen cell: rows scrolled out of
      // sight measure the same as the ones shown. The text is drawn
      // indented by the padding, so it wraps in what is left.
      TRect Cell(0, 0, std::max<Integer>(FGrid->ColWidths(Col) - Pad, 1), 0);
      DrawText(Measure.Canvas(), Text, -1, Cell, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
      Tallest = std::max(Tallest, Cell.Height() + 1);
    }
    FRowHeights[size_t(R)] = Tallest;
  }
}

// Runs the layout in the given mode for the rows FirstRow to LastRow, held to the grid's data
// rows. Canvas may be null for a page count, and for a preview, which then draws on FPreview's own
// canvas.
void TKxGridPreviewForm::DrawToCanvas(TCanvas* Canvas, TKxPrintMode Mode, Integer FirstRow, Integer LastRow) {
  if (!FGrid || !FGridPrinter) return;
  // This notices only a changed number of rows. New texts, widths or options need a call of
  // UpdateRowHeights first, as PageCount, UpdatePreview and Print make.
  if (FRowHeights.size() != size_t(FGrid->RowCount())) UpdateRowHeights();
  TLayout L(this, FGridPrinter->GetPrintOptions(), FGridPrinter, FGrid, Canvas, Mode);
  TPrinter* P = Printer();
  // Comes before the page size is read, because the orientation decides it. During a job it is
  // left alone; Print has set it before BeginDoc.
  if (!P->Printing()) P->SetOrientation(L.O->GetOrientation());
  const Integer Ppi = std::max<Integer>(P->GetResolution(), 1);
  const Integer Sppi = std::max<Integer>(Screen->PixelsPerInch(), 1);
  // The printer's page at screen resolution: 4960 pixels at 600 dpi on a 96 dpi screen give 793.6,
  // cut to 793.
  L.W = Integer(std::floor(double(P->PageWidth()) * Sppi / Ppi));
  L.H = Integer(std::floor(double(P->PageHeight()) * Sppi / Ppi));
  if (Mode == pmPrint) L.Sx = L.Sy = double(Ppi) / Sppi;
  if (Mode == pmPreview) {
    FPreview->SetPixelFormat(pf24bit);
    FPreview->SetSize(L.W, L.H);
    if (!L.C) L.C = FPreview->Canvas();
    // Clears the page drawn before. If PreviewPage lies beyond the last page, this white sheet is
    // all that is shown.
    L.C->Brush()->SetStyle(bsSolid);
    L.C->Brush()->SetColor(clWhite);
    L.C->FillRect(TRect(0, 0, L.W, L.H));
  }
  if (Mode != pmPageCount && !L.C) return;

  const String& LogoName = L.O->GetLogo();
  // A name with no file behind it is passed over in every mode, printing included; the catch below
  // deals with files that exist but do not load.
  if (!LogoName.empty() && FileExists(LogoName)) {
    L.Logo = std::make_unique<TBitmap>();
    try {
      L.Logo->LoadFromFile(LogoName);
    } catch (const Exception&) {
      // The preview and the page count go on without a logo that cannot be
      // read, so that the preview opens and the logo can be corrected
      // there; printing reports it.
      if (Mode == pmPrint) throw;
      L.Logo.reset();
    }
    // A picture of no pixels draws nothing.
    if (L.Logo && (L.Logo->GetWidth() < 1 || L.Logo->GetHeight() < 1)) L.Logo.reset();
  }
  if (L.Logo) {
    L.Logo->SetPixelFormat(pf24bit);
    // A page count needs just the logo's height, so it skips the scaling.
    if (Mode != pmPageCount) {
      auto* Src = L.Logo.get();
      auto* Dst = new TBitmap();
      L.DrawnLogo.reset(Dst);
      Dst->SetPixelFormat(pf24bit);
      // A tiny logo must not round down to a bitmap of no pixels.
      Dst->SetSize(std::max(L.X(Src->GetWidth()), 1), std::max(L.Y(Src->GetHeight()), 1));
      TKxPaintFX::SmoothResize(Src, Dst);
    }
  }

  // Column strips: as many columns as fit between the side margins, at
  // least one.
  const Integer Cols = FGrid->ColCount();
  // On a page 800 wide with side margins of 50 and columns of 300, the right edge moves from 50 to
  // 351, 652 and 953. The last is beyond 750, so the strip takes two columns and the third starts
  // the next. Column 0 is not printed; a grid with no other column gets no strip and no page.
  for (Integer First = 1; First < Cols;) {
    Integer Xp = Px(L.O->GetMarginLeft()), Last = First;
    for (Integer Col = First; Col < Cols; ++Col) {
      Xp += FGrid->ColWidths(Col) + 1;
      // The first column is accepted however wide it is; otherwise First would not advance and the
      // loop would not end.
      if (Col > First && Xp > L.W - Px(L.O->GetMarginRight())) break;
      Last = Col;
    }
    L.Strips.emplace_back(First, Last);
    First = Last + 1;
  }

  // Titles and footers are measured with their own fonts on every page.
  L.MeasureFont(Pt(L.O->GetHeaderSize()));
  L.TitleW = L.TextW(L.O->GetPageTitle());
  // Title and logo start at the same height, so the block is as tall as the taller one.
  L.TitleH = std::max(L.TextH(L.O->GetPageTitle()), L.Logo ? L.Logo->GetHeight() : 0);
  L.MeasureFont(Pt(L.O->GetFooterSize()));
  L.FooterH = L.O->GetPageFooter().empty() ? 0 : L.TextH(L.O->GetPageFooter());
  L.MeasureFont(FGrid->GetFont()->GetSize());
  // The lowest y a row may reach, 20 pixels clear of the footer. A page 1100 high with a bottom
  // margin of 50 and a footer of 15 gives 1015.
  const Integer Bottom = L.H - (Px(L.O->GetMarginBottom()) + 20 + L.FooterH);

  // All rows of the first strip come first, then all rows of the next, so the pages run down the
  // grid before they go across.
  for (L.Strip = 0; L.Strip < Integer(L.Strips.size()); ++L.Strip) {
    if (L.Strip > 0 && !L.EndPage()) return;
    // The footer's number starts again here, while FPageCounter runs on over all strips.
    L.PageInStrip = 0;
    L.BeginPage();
    const Integer Top = L.TitleBlock();
    Integer Yp = Top;
    for (Integer Row = std::max<Integer>(FirstRow, 1); Row <= LastRow && Row < FGrid->RowCount(); ++Row) {
      const Integer Rh = FRowHeights[size_t(Row)];
      if (Rh <= 0) continue;
      // A row taller than a whole page is drawn below a fresh title block
      // anyway, so that every row is placed once.
      if (Yp + Rh > Bottom && Yp > Top) {
        if (!L.EndPage()) return;
        L.BeginPage();
        Yp = L.TitleBlock();
      }
      L.DrawRow(Row, Yp);
      Yp += Rh;
    }
    // Ends the preview when the chosen page is the last of its strip, where no row overflows to
    // call EndPage.
    if (L.Mode == pmPreview && L.Drawn) return;
  }
}

// Runs the whole layout without drawing and returns the pages it began. FPageCounter and the row
// heights are overwritten.
Integer TKxGridPreviewForm::PageCount() {
  if (!FGrid || !FGridPrinter) return 0;
  UpdateRowHeights();
  FPageCounter = 0;
  DrawToCanvas(nullptr, pmPageCount, 1, FGrid->RowCount() - 1);
  return FPageCounter;
}

void TKxGridPreviewForm::UpdatePreview(TCanvas* Canvas) {
  if (!FGrid || !FGridPrinter) return;
  UpdateRowHeights();  // the padding and WordWrap shape the rows
  FPageCounter = 0;
  DrawToCanvas(Canvas, pmPreview, 1, FGrid->RowCount() - 1);
}

void TKxGridPreviewForm::Print() {
  // Without a grid, or with no column beyond column 0, there is no page.
  if (!FGrid || !FGridPrinter || FGrid->ColCount() < 2) return;
  UpdateRowHeights();
  TPrinter* P = Printer();
  // Checked before the printer is used, so a missing printer gives a message instead of an
  // exception.
  if (P->Printers()->Count() == 0) {
    MessageDlg(RsNoPrinterIsInstalled, mtError, TMsgDlgButtons{mbOK}, 0);
    return;
  }
  TKxPrintOptions* O = FGridPrinter->GetPrintOptions();
  // Title, copies and orientation belong to the job and must be set before BeginDoc.
  P->Title = O->GetJobTitle();
  P->SetCopies(Integer(O->GetCopies()));
  P->SetOrientation(O->GetOrientation());
  P->BeginDoc();
  try {
    FPageCounter = 0;
    DrawToCanvas(P->Canvas(), pmPrint, 1, FGrid->RowCount() - 1);
  } catch (...) {
    // Drops the half-finished job and ends the printing state before the error goes on to the
    // caller.
    P->Abort();
    throw;
  }
  P->EndDoc();
}

// Shows a copy of the page scaled to W by H. FPreview itself keeps its size, so repeated zooming
// starts from the full page and does not blur further.
void TKxGridPreviewForm::ShowResized(Integer W, Integer H) {
  if (W < 1 || H < 1 || FPreview->GetWidth() < 1 || FPreview->GetHeight() < 1) return;
  TBitmap* Src = FPreview.get();
  TBitmap Out;
  TBitmap* Dst = &Out;
  Dst->SetPixelFormat(pf24bit);
  Dst->SetSize(W, H);
  TKxPaintFX::SmoothResize(Src, Dst);
  PreviewImage->Picture()->Assign(Dst);
}

// Fits the page to the scroll box's width and keeps its proportions: an 800 by 1100 page in a box
// 400 wide becomes 400 by 550.
void TKxGridPreviewForm::FullSize() {
  const Integer W = ScrollBox1->ClientWidth();
  if (FPreview->GetWidth() < 1) return;
  ShowResized(W, Integer(std::lround(double(W) * FPreview->GetHeight() / FPreview->GetWidth())));
}

// Factor is relative to the full-size page and not to the picture now shown.
void TKxGridPreviewForm::Zoom(Extended Factor) {
  const Integer W = Integer(std::lround(Factor * FPreview->GetWidth()));
  if (FPreview->GetWidth() < 1) return;
  ShowResized(W, Integer(std::lround(double(W) * FPreview->GetHeight() / FPreview->GetWidth())));
}

// ---------------------------------------------------------------------------
// The form
// ---------------------------------------------------------------------------
namespace {

template <class T>
T* PreviewPart(TComponent* Owner, TWinControl* Parent, const char* Name, Integer X, Integer Y, Integer W, Integer H) {
  // The owner frees the part, so the form's pointers to its controls need no delete.
  auto* C = new T(Owner);
  C->SetName(Name);
  C->SetParent(Parent);
  C->SetBounds(X, Y, W, H);
  return C;
}

}  // namespace

// Builds the controls in code. Starting values of the edits and the check box are set before their
// handlers are attached, so construction changes no option.
TKxGridPreviewForm::TKxGridPreviewForm(TComponent* AOwner) : TKxForm(AOwner, 0) {
  SetCaption("Preview");
  SetClientWidth(595);
  SetClientHeight(356);
  SetPosition(poDesktopCenter);

  Panel1 = PreviewPart<TPanel>(this, this, "Panel1", 0, 0, 157, 356);
  Panel1->SetAlign(alLeft);
  Panel1->SetCaption("");
  ScrollBox1 = PreviewPart<TScrollBox>(this, this, "ScrollBox1", 157, 0, 438, 356);
  ScrollBox1->SetAlign(alClient);
  PreviewImage = PreviewPart<TImage>(this, ScrollBox1, "PreviewImage", 0, 0, 100, 100);
  PreviewImage->SetAutoSize(true);
  PreviewImage->OnClick = TNotifyEvent::Bind<&TKxGridPreviewForm::PreviewImageClick>(this);

  Header = PreviewPart<TEdit>(this, Panel1, "Header", 4, 4, 124, 21);
  Header->SetText("Header");
  Header->OnChange = TNotifyEvent::Bind<&TKxGridPreviewForm::HeaderChange>(this);
  btnpic = PreviewPart<TSpeedButton>(this, Panel1, "btnpic", 130, 4, 23, 22);
  btnpic->SetFlat(true);
  btnpic->SetCaption("...");
  btnpic->OnClick = TNotifyEvent::Bind<&TKxGridPreviewForm::btnpicClick>(this);
  Headers = PreviewPart<TListBox>(this, Panel1, "Headers", 4, 28, 149, 72);
  Headers->SetColor(TColor(0x00FDFACE));
  // The order matters: HeadersClick and HeaderChange choose the option by its index here.
  Headers->Items()->AddStrings({"HeaderText", "FooterText", "DateFormat", "TimeFormat", "Logo"});
  Headers->OnClick = TNotifyEvent::Bind<&TKxGridPreviewForm::HeadersClick>(this);

  Edit1 = PreviewPart<TEdit>(this, Panel1, "Edit1", 4, 104, 50, 21);
  Edit1->SetText("0");
  Margin = PreviewPart<TUpDown>(this, Panel1, "Margin", 54, 104, 16, 21);
  Margin->SetMin(0);
  Margin->SetMax(400);
  Margin->SetAssociate(Edit1);
  Margin->OnClick = TUDClickEvent::Bind<&TKxGridPreviewForm::MarginClick>(this);
  ckborders = PreviewPart<TCheckBox>(this, Panel1, "ckborders", 80, 106, 73, 17);
  ckborders->SetCaption("Borders");
  ckborders->SetChecked(true);
  ckborders->OnClick = TNotifyEvent::Bind<&TKxGridPreviewForm::ckbordersClick>(this);
  Margins = PreviewPart<TListBox>(this, Panel1, "Margins", 4, 128, 149, 112);
  Margins->SetColor(TColor(0x00C8FFFF));
  // SelectedMargin and MarginClick rely on this order in the same way.
  Margins->Items()->AddStrings({"MarginTop", "MarginHeader", "MarginLeft", "MarginRight", "MarginBottom",
                                "PaddingLeft", "HeaderSize", "FooterSize"});
  Margins->OnClick = TNotifyEvent::Bind<&TKxGridPreviewForm::MarginsClick>(this);

  cklive = PreviewPart<TCheckBox>(this, Panel1, "cklive", 4, 246, 60, 17);
  cklive->SetCaption("Live");
  cklive->OnClick = TNotifyEvent::Bind<&TKxGridPreviewForm::ckliveClick>(this);
  struct {
    TSpeedButton** Button;
    const char* Name;
    const char* Caption;
    void (TKxGridPreviewForm::*Click)(TObject*);
  } Buttons[] = {{&btnshow, "btnshow", "Show", &TKxGridPreviewForm::btnshowClick},
                 {&btnfull, "btnfull", "Full", &TKxGridPreviewForm::btnfullClick},
                 {&btnsetup, "btnsetup", "Setup", &TKxGridPreviewForm::btnsetupClick},
                 {&btnprint, "btnprint", "Print", &TKxGridPreviewForm::btnprintClick}};
  Integer X = 4;
  for (auto& B : Buttons) {
    *B.Button = PreviewPart<TSpeedButton>(this, Panel1, B.Name, X, 268, 36, 22);
    (*B.Button)->SetFlat(true);
    (*B.Button)->SetCaption(B.Caption);
    // Copied so that the handler holds its own pointer; the Buttons table is gone when the
    // constructor returns.
    auto Click = B.Click;
    (*B.Button)->OnClick = TNotifyEvent([this, Click](TObject* S) { (this->*Click)(S); });
    X += 37;
  }
  btnfull->SetHint("Full View");
  btnfull->SetShowHint(true);

  Edit2 = PreviewPart<TEdit>(this, Panel1, "Edit2", 4, 296, 50, 21);
  Edit2->SetText("1");
  PreviewPage = PreviewPart<TUpDown>(this, Panel1, "PreviewPage", 54, 296, 16, 21);
  PreviewPage->SetMin(1);
  // A single page is assumed until FormShow has counted them.
  PreviewPage->SetMax(1);
  PreviewPage->SetAssociate(Edit2);
  PreviewPage->OnClick = TUDClickEvent::Bind<&TKxGridPreviewForm::PreviewPageClick>(this);
  lblpages = PreviewPart<TLabel>(this, Panel1, "lblpages", 76, 300, 77, 13);

  PrinterSetupDialog1 = new TPrinterSetupDialog(this);
  PrinterSetupDialog1->SetName("PrinterSetupDialog1");
  OpenPictureDialog1 = new TOpenPictureDialog(this);
  OpenPictureDialog1->SetName("OpenPictureDialog1");
  OpenPictureDialog1->SetFilter("Bitmap Files|*.bmp");

  FPreview = std::make_unique<TBitmap>();
  OnCreate = [this](TObject* S) { FormCreate(S); };
  OnShow = [this](TObject* S) { FormShow(S); };
  OnDestroy = [this](TObject* S) { FormDestroy(S); };
}

// The grid and the grid printer may outlive the form and must not notify it afterwards.
TKxGridPreviewForm::~TKxGridPreviewForm() {
  if (FGrid) FGrid->RemoveFreeNotification(this);
  if (FGridPrinter) FGridPrinter->RemoveFreeNotification(this);
}

void TKxGridPreviewForm::GetChildren(TGetChildProc Proc, TComponent* Root) {
  // Leaves out what the form itself owns. The constructor creates those controls every time, so
  // storing them would produce them twice on loading.
  TKxForm::GetChildren([&](TComponent* C) { if (C->Owner() != this) Proc(C); }, Root);
}

void TKxGridPreviewForm::SetGridPrinter(TKxGridPrinter* V) {
  if (V == FGridPrinter) return;
  if (FGridPrinter) FGridPrinter->RemoveFreeNotification(this);
  FGridPrinter = V;
  if (FGridPrinter) FGridPrinter->FreeNotification(this);
}

void TKxGridPreviewForm::SetGrid(TStringGrid* V) {
  if (V == FGrid) return;
  if (FGrid) FGrid->RemoveFreeNotification(this);
  FGrid = V;
  if (FGrid) FGrid->FreeNotification(this);
  // The heights belong to the former grid. A new one with the same number of rows would pass the
  // size check in DrawToCanvas and be laid out with them.
  FRowHeights.clear();
}

// Forgets a grid or grid printer that is being freed; the drawing methods and handlers test for
// null.
void TKxGridPreviewForm::Notification(TComponent* AComponent, TOperation Operation) {
  TKxForm::Notification(AComponent, Operation);
  if (Operation != opRemove || !AComponent) return;
  if (AComponent == FGrid) {
    FGrid = nullptr;
    FRowHeights.clear();
  }
  if (AComponent == FGridPrinter) FGridPrinter = nullptr;
}

void TKxGridPreviewForm::FormCreate(TObject*) {
  if (!FPreview) FPreview = std::make_unique<TBitmap>();
}

void TKxGridPreviewForm::FormDestroy(TObject*) {}

// Fills the controls from the print options and draws page 1. The work runs under FShowing, so the
// handlers neither write the options back nor redraw for each control.
void TKxGridPreviewForm::FormShow(TObject*) {
  if (!FGrid || !FGridPrinter) return;
  TKxPrintOptions* O = FGridPrinter->GetPrintOptions();
  FShowing = true;
  try {
    UpdateRowHeights();
    FPageCounter = 0;
    DrawToCanvas(FPreview->Canvas(), pmPreview, 1, FGrid->RowCount() - 1);
    PreviewImage->Picture()->Assign(FPreview.get());
    Header->SetText(O->GetPageTitle());
    Margins->SetItemIndex(0);
    Margin->SetMin(0);
    Margin->SetMax(400);
    Margin->SetPosition(SmallInt(std::min<Cardinal>(O->GetMarginTop(), 400)));
    const Integer Pages = PageCount();
    // The spin control needs a maximum of at least 1 even when there are no pages; the label shows
    // the real count.
    PreviewPage->SetMax(SmallInt(std::clamp<Integer>(Pages, 1, 32767)));
    lblpages->SetCaption(Format(RsOfd, {Pages}));
    O->SetPreviewPage(1);
    PreviewPage->SetPosition(1);
    ckborders->SetChecked(O->GetBorderStyle() == bsSingle);
    Headers->SetItemIndex(0);
  } catch (...) {
    // Left set, the flag would keep the controls from taking effect after a failed show.
    FShowing = false;
    throw;
  }
  FShowing = false;
  // The first drawing used whatever PreviewPage held before, so the page is drawn again now that
  // it is 1.
  btnshowClick(this);
}

// Called after an option has been changed. Without Live the picture stays as it is until Show is
// clicked.
void TKxGridPreviewForm::Changed() {
  if (!FShowing && cklive->GetChecked()) btnshowClick(this);
}

void TKxGridPreviewForm::btnshowClick(TObject*) {
  UpdatePreview(FPreview->Canvas());
  // Assigns the page at full size, which also undoes a zoom.
  PreviewImage->Picture()->Assign(FPreview.get());
}

void TKxGridPreviewForm::HeadersClick(TObject*) {
  if (!FGridPrinter) return;
  TKxPrintOptions* O = FGridPrinter->GetPrintOptions();
  const Integer I = Headers->GetItemIndex();
  // In the order of the Headers list, so the selected index picks the text.
  const String* Texts[] = {&O->GetPageTitle(), &O->GetPageFooter(), &O->GetDateFormat(), &O->GetTimeFormat(),
                           &O->GetLogo()};
  if (I < 0 || I > 4) return;
  // The old value is restored instead of false, so a call made while the flag is already set does
  // not clear it early.
  const bool Was = FShowing;
  FShowing = true;  // showing the option is no change of it
  Header->SetText(*Texts[I]);
  FShowing = Was;
}

void TKxGridPreviewForm::HeaderChange(TObject*) {
  // Text put in by code must not be written back to an option.
  if (!FGridPrinter || FShowing) return;
  TKxPrintOptions* O = FGridPrinter->GetPrintOptions();
  const String T = Header->GetText();
  switch (Headers->GetItemIndex()) {
    case 0: O->SetPageTitle(T); break;
    case 1: O->SetPageFooter(T); break;
    case 2: O->SetDateFormat(T); break;
    case 3: O->SetTimeFormat(T); break;
    case 4: O->SetLogo(T); break;
    default: return;
  }
  Changed();
}

void TKxGridPreviewForm::btnpicClick(TObject*) {
  if (!FGridPrinter || !OpenPictureDialog1->Execute()) return;
  // The chosen file is taken only while the Logo entry is selected, because the edit shows the
  // selected entry's text.
  if (Headers->GetItemIndex() != 4) return;
  const String Name = OpenPictureDialog1->GetFileName();
  FGridPrinter->GetPrintOptions()->SetLogo(Name);
  const bool Was = FShowing;
  // Keeps HeaderChange from setting the logo again and drawing a second time; Changed below does
  // it once.
  FShowing = true;
  Header->SetText(Name);
  FShowing = Was;
  Changed();
}

// Reads the value of the selected Margins entry and its limits: 0 to 400 pixels, or 6 to 72 for
// the two font sizes. Returns false and leaves Scratch alone when there is no grid printer or no
// selection.
bool TKxGridPreviewForm::SelectedMargin(Cardinal& Scratch, Integer& Lo, Integer& Hi) {
  Lo = 0;
  Hi = 400;
  if (!FGridPrinter) return false;
  TKxPrintOptions* O = FGridPrinter->GetPrintOptions();
  switch (Margins->GetItemIndex()) {
    case 0: Scratch = O->GetMarginTop(); break;
    case 1: Scratch = O->GetPageTitleMargin(); break;
    case 2: Scratch = O->GetMarginLeft(); break;
    case 3: Scratch = O->GetMarginRight(); break;
    case 4: Scratch = O->GetMarginBottom(); break;
    case 5: Scratch = O->GetLeftpadding(); break;
    case 6: Scratch = O->GetHeaderSize(); Lo = 6; Hi = 72; break;
    case 7: Scratch = O->GetFooterSize(); Lo = 6; Hi = 72; break;
    default: return false;
  }
  return true;
}

void TKxGridPreviewForm::MarginsClick(TObject*) {
  Integer Lo, Hi;
  Cardinal V = 0;
  if (!SelectedMargin(V, Lo, Hi)) return;
  // The limits go first, so that the position is set against the new entry's range. A stored
  // margin of 500 shows as 400, but the option keeps 500 until the spin control is clicked.
  Margin->SetMin(SmallInt(Lo));
  Margin->SetMax(SmallInt(Hi));
  Margin->SetPosition(SmallInt(std::clamp<Integer>(Integer(std::min<Cardinal>(V, 32767)), Lo, Hi)));
}

void TKxGridPreviewForm::MarginClick(TObject*, TUDBtnType) {
  if (!FGridPrinter) return;
  TKxPrintOptions* O = FGridPrinter->GetPrintOptions();
  // A negative position would turn into a huge Cardinal.
  const Cardinal V = Cardinal(std::max<Integer>(Margin->GetPosition(), 0));
  switch (Margins->GetItemIndex()) {
    case 0: O->SetMarginTop(V); break;
    case 1: O->SetPageTitleMargin(V); break;
    case 2: O->SetMarginLeft(V); break;
    case 3: O->SetMarginRight(V); break;
    case 4: O->SetMarginBottom(V); break;
    case 5: O->SetLeftpadding(V); break;
    case 6: O->SetHeaderSize(V); break;
    case 7: O->SetFooterSize(V); break;
    default: return;
  }
  Changed();
}

void TKxGridPreviewForm::ckbordersClick(TObject*) {
  if (!FGridPrinter || FShowing) return;
  // DrawRow draws cell borders for bsSingle alone.
  FGridPrinter->GetPrintOptions()->SetBorderStyle(ckborders->GetChecked() ? bsSingle : bsNone);
  Changed();
}

void TKxGridPreviewForm::ckliveClick(TObject*) {
  // Switching Live on catches up with changes made while it was off.
  if (cklive->GetChecked()) btnshowClick(this);
}

void TKxGridPreviewForm::btnfullClick(TObject*) { FullSize(); }

void TKxGridPreviewForm::btnsetupClick(TObject*) {
  if (!PrinterSetupDialog1->Execute() || !FGridPrinter) return;
  // DrawToCanvas and Print set the printer's orientation from the options, so the dialog's choice
  // would be lost if it were not copied here.
  FGridPrinter->GetPrintOptions()->SetOrientation(Printer()->GetOrientation());
  Changed();
}

void TKxGridPreviewForm::btnprintClick(TObject*) { Print(); }

void TKxGridPreviewForm::PreviewPageClick(TObject*, TUDBtnType) {
  if (!FGridPrinter) return;
  // Keeps the page within the range FormShow counted before it becomes an option.
  const SmallInt P = std::clamp(PreviewPage->GetPosition(), PreviewPage->GetMin(), PreviewPage->GetMax());
  if (P != PreviewPage->GetPosition()) PreviewPage->SetPosition(P);
  FGridPrinter->GetPrintOptions()->SetPreviewPage(Cardinal(std::max<SmallInt>(P, 1)));
  Changed();
}

// Each click enlarges the picture by 1.25, the inverse of 0.8, until it is wider than 80 percent
// of the page; the next click shows full size. A page 800 wide shown at 400 goes to 500, 625, 781
// and then 800.
void TKxGridPreviewForm::PreviewImageClick(TObject*) {
  const Integer Bw = FPreview->GetWidth();
  if (Bw < 1) return;
  const Integer Shown = PreviewImage->Picture()->Width();
  if (Shown > Integer(std::lround(0.8 * Bw)))
    PreviewImage->Picture()->Assign(FPreview.get());
  else
    Zoom(double(Shown) / Bw / 0.8);
}

}  // namespace kx
