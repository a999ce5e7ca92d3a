// The cross-table printer.
#include "KxcCrossTable.h"

#include <algorithm>
#include <unordered_map>

#include "KxcUtils.h"
#include "vcl/ComponentWatch.h"
#include "vcl/Printers.h"

namespace kx {

VCL_ENUM(TPCTOption, fcoIntermediateColResults, fcoIntermediateRowResults, fcoColResults, fcoRowResults,
         fcoIntermediateColCaptions, fcoIntermediateRowCaptions, fcoIntermediateLeftIndent, fcoIntermediateTopIndent,
         fcoIntermediateRightIndent, fcoIntermediateBottomIndent, fcoShowPageNumbers, fcoVertColCaptionsFont)
VCL_SET(TPCTOptions, TPCTOption)
VCL_ENUM(TcrvPrintingStatus, fpsContinue, fpsResume, fpsAbort)
VCL_ENUM(TPCTableElement, teTitle, teCell, teColCapt, teRowCapt, teColIRes, teRowIRes, teColRes, teRowRes)

VCL_CLASS_EX(TKxcPrintCrossTableIndents, TPersistent, &DefaultFactory<TKxcPrintCrossTableIndents>, {
  using C = TKxcPrintCrossTableIndents;
  Published<C>(Rec)
      .Prop("_Left", &C::GetLeft, &C::SetLeft)
      .Prop("_Top", &C::GetTop, &C::SetTop)
      .Prop("_Right", &C::GetRight, &C::SetRight)
      .Prop("_Bottom", &C::GetBottom, &C::SetBottom);
})

void TKxcPrintCrossTableIndents::Assign(TPersistent* Source) {
  // Only a source of this class or a descendant is copied here; anything else, null included, is
  // left to the base class.
  if (auto* S = dynamic_cast<TKxcPrintCrossTableIndents*>(Source)) {
    FLeft = S->FLeft;
    FTop = S->FTop;
    FRight = S->FRight;
    FBottom = S->FBottom;
    return;
  }
  TPersistent::Assign(Source);
}

VCL_CLASS_EX(TKxcPrintCrossTableFonts, TPersistent, &DefaultFactory<TKxcPrintCrossTableFonts>, {
  using C = TKxcPrintCrossTableFonts;
  Published<C>(Rec)
      .Prop("Titles", &C::GetTitles, &C::SetTitles)
      .Prop("ColCaptions", &C::GetColCaptions, &C::SetColCaptions)
      .Prop("RowCaptions", &C::GetRowCaptions, &C::SetRowCaptions)
      .Prop("Cells", &C::GetCells, &C::SetCells)
      .Prop("Results", &C::GetResults, &C::SetResults)
      .Prop("IntermediateResults", &C::GetIntermediateResults, &C::SetIntermediateResults);
})

TKxcPrintCrossTableFonts::TKxcPrintCrossTableFonts() {
  // The six fonts exist from construction on, so Assign can copy into them without a null check.
  for (auto& F : FFonts) F = std::make_unique<TFont>();
}
TKxcPrintCrossTableFonts::~TKxcPrintCrossTableFonts() = default;

void TKxcPrintCrossTableFonts::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TKxcPrintCrossTableFonts*>(Source)) {
    // Copies into the fonts already owned instead of replacing them, so font pointers handed out
    // earlier stay valid.
    for (size_t I = 0; I < 6; ++I) FFonts[I]->Assign(S->FFonts[I].get());
    return;
  }
  TPersistent::Assign(Source);
}

VCL_CLASS_EX(TKxcPrintCrossTableColors, TPersistent, &DefaultFactory<TKxcPrintCrossTableColors>, {
  using C = TKxcPrintCrossTableColors;
  Published<C>(Rec)
      .Prop("Captions", &C::GetCaptions, &C::SetCaptions).Type(TypeInfoColor()).Default(0xFFF2D2)
      .Prop("Cells", &C::GetCells, &C::SetCells).Type(TypeInfoColor()).Default(0xFFFFFF)
      .Prop("Results", &C::GetResults, &C::SetResults).Type(TypeInfoColor()).Default(12967621)
      .Prop("IntermediateResults", &C::GetIntermediateResults, &C::SetIntermediateResults)
      .Type(TypeInfoColor()).Default(11259121);
})

void TKxcPrintCrossTableColors::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TKxcPrintCrossTableColors*>(Source)) {
    FCaptions = S->FCaptions;
    FCells = S->FCells;
    FResults = S->FResults;
    FIntermediateResults = S->FIntermediateResults;
    return;
  }
  TPersistent::Assign(Source);
}

// PageWidth and PageHeight are published, yet a run replaces them: Print takes the printer's page
// size and PreviewTo the size it is given.
VCL_CLASS_EX(TKxcPrintCrossTable, TKxComponent, &DefaultFactory<TKxcPrintCrossTable>, {
  using C = TKxcPrintCrossTable;
  RegisterEventType("TPrintQueryEvent", TPrintQueryEvent::Signature());
  RegisterEventType("TPrintNewPageEvent", TPrintNewPageEvent::Signature());
  RegisterEventType("TPrintTableElement", TPrintTableElement::Signature());
  RegisterEventType("TCalcResultEvent", TCalcResultEvent::Signature());
  RegisterEventType("TDuplicateCellValueEvent", TDuplicateCellValueEvent::Signature());
  Published<C>(Rec)
      .Prop("DataSet", &C::GetDataSet, &C::SetDataSet)
      .Prop("ColumnFieldName", &C::GetColumnFieldName, &C::SetColumnFieldName)
      .Prop("RowFieldName", &C::GetRowFieldName, &C::SetRowFieldName)
      .Prop("ValueFieldName", &C::GetValueFieldName, &C::SetValueFieldName)
      .Prop("Options", &C::GetOptions, &C::SetOptions)
      .Type(TPCTOptionsTypeInfo())
      .Default(TPCTOptions{fcoIntermediateColResults, fcoIntermediateRowResults, fcoColResults, fcoRowResults,
                           fcoShowPageNumbers})
      .Prop("PageWidth", &C::GetPageWidth, &C::SetPageWidth).Default(0)
      .Prop("PageHeight", &C::GetPageHeight, &C::SetPageHeight).Default(0)
      .Prop("ColWidthInSantim", &C::GetColWidthInSantim, &C::SetColWidthInSantim)
      .Prop("RowHeightInSantim", &C::GetRowHeightInSantim, &C::SetRowHeightInSantim)
      .Prop("IndentsInSantim", &C::GetIndentsInSantim, &C::SetIndentsInSantim)
      .Prop("CaptColWidthInSantim", &C::GetCaptColWidthInSantim, &C::SetCaptColWidthInSantim)
      .Prop("CaptRowHeightInSantim", &C::GetCaptRowHeightInSantim, &C::SetCaptRowHeightInSantim)
      .Prop("Fonts", &C::GetFonts, &C::SetFonts)
      .Prop("Colors", &C::GetColors, &C::SetColors)
      .Prop("Title", &C::GetTitle, &C::SetTitle)
      .Prop("TitleAlignment", &C::GetTitleAlignment, &C::SetTitleAlignment).Default(taLeftJustify)
      .Prop("OnPrintQuery", &C::OnPrintQuery)
      .Prop("OnPrintNewPage", &C::OnPrintNewPage)
      .Prop("OnPrintTableElement", &C::OnPrintTableElement)
      .Prop("OnCalcResult", &C::OnCalcResult)
      .Prop("OnDuplicateCellValue", &C::OnDuplicateCellValue);
})

TKxcPrintCrossTable::TKxcPrintCrossTable(TComponent* AOwner)
    : TKxComponent(AOwner),
      FIndents(std::make_unique<TKxcPrintCrossTableIndents>()),
      FFonts(std::make_unique<TKxcPrintCrossTableFonts>()),
      FColors(std::make_unique<TKxcPrintCrossTableColors>()) {}

// Going through the setter withdraws the free notification, so the dataset does not later notify a
// destroyed component.
TKxcPrintCrossTable::~TKxcPrintCrossTable() { SetDataSet(nullptr); }

// The old dataset's notification is withdrawn before the new one's is requested. Setting the same
// dataset again does nothing, and null just detaches.
void TKxcPrintCrossTable::SetDataSet(TDataSet* V) {
  if (FDataSet == V) return;
  if (FDataSet) FDataSet->RemoveFreeNotification(this);
  FDataSet = V;
  if (FDataSet) FDataSet->FreeNotification(this);
}

void TKxcPrintCrossTable::Notification(TComponent* AComponent, TOperation Operation) {
  TKxComponent::Notification(AComponent, Operation);
  // The dataset is being destroyed here, so the pointer is simply dropped; a later Print then
  // finds no dataset and returns.
  if (Operation == opRemove && AComponent == FDataSet) FDataSet = nullptr;
}

// Gives the table column, from 0, that starts column page ColPage. The first page may hold a
// different number of columns than the later ones: with 5 on the first and 8 on the others, page 2
// starts at 5 + 1 * 8 = 13. The counts are those of the latest run.
Integer TKxcPrintCrossTable::CalcColNo(Integer ColPage) const {
  if (ColPage <= 0) return 0;
  return FColsFirst + (ColPage - 1) * FColsNext;
}

// The same reckoning for rows, from the row counts of the first and the later row pages.
Integer TKxcPrintCrossTable::CalcRowNo(Integer RowPage) const {
  if (RowPage <= 0) return 0;
  return FRowsFirst + (RowPage - 1) * FRowsNext;
}

// No canvas is passed because the printer's canvas is taken in Run, after BeginDoc.
void TKxcPrintCrossTable::Print() { Run(nullptr, true); }

// Draws the pages one after another on the same canvas, each starting with a white fill of the
// whole page. An OnPrintNewPage handler that answers fpsResume stops the run and leaves the page
// drawn before that call standing.
void TKxcPrintCrossTable::PreviewTo(TCanvas* Canvas, Integer Width, Integer Height) {
  if (!Canvas) throw Exception("PreviewTo needs a canvas");
  FPageWidth = Width;
  FPageHeight = Height;
  Run(Canvas, false);
}

namespace {

// Distinct texts in sorted order, looked up by binary search.
struct TCrossValues {
  std::vector<String> Items;
  void Finish() {
    // Sorting and removing duplicates use the same comparison, so spellings it holds equal share
    // one entry. Finish must run before any lookup: Search needs sorted items, and IndexOf
    // remembers places that a later sort would make wrong.
    std::sort(Items.begin(), Items.end(), [](const String& A, const String& B) { return AnsiCompareText(A, B) < 0; });
    Items.erase(std::unique(Items.begin(), Items.end(), [](const String& A, const String& B) { return AnsiCompareText(A, B) == 0; }),
                Items.end());
  }
  std::unordered_map<String, Integer> Exact;  // every spelling met, by its place
  // Remembers the place of each spelling, misses (-1) included, so that repeated texts in the
  // records cost one hash lookup instead of a binary search.
  Integer IndexOf(const String& S) {
    if (auto E = Exact.find(S); E != Exact.end()) return E->second;
    const Integer I = Search(S);
    Exact.emplace(S, I);
    return I;
  }
  Integer Search(const String& S) const {
    // lower_bound gives the first item not less than S, which need not equal it. With items a and
    // c, looking for b stops at c, the comparison fails and the result is -1.
    auto It = std::lower_bound(Items.begin(), Items.end(), S,
                               [](const String& A, const String& B) { return AnsiCompareText(A, B) < 0; });
    return It != Items.end() && AnsiCompareText(*It, S) == 0 ? Integer(It - Items.begin()) : -1;
  }
  Integer Count() const { return Integer(Items.size()); }
};

}  // namespace

// The state of one run, from measuring to the last page. Run fills it by position in a braced
// list, so a member added or moved here needs the same change there.
struct TKxcPrintCrossTable::TRun {
  TKxcPrintCrossTable& T;
  TCanvas* C;
  bool Printing;
  TDataSet* D;
  // Both watches live on Run's stack, not in the objects they watch, so they can still be asked
  // after a handler has freed the table or the dataset.
  const TComponentWatch* Watch;
  const TComponentWatch* SelfWatch;
  String SavedFilter;
  bool SavedFiltered;
  TField *ColField = nullptr, *RowField = nullptr, *ValueField = nullptr;
  // Pixel sizes worked out in Go: column width, row height, the extra width and height of the
  // caption strips, then the left, top, right and bottom indents.
  Integer CW = 0, RH = 0, CCW = 0, CRH = 0, IL = 0, IT = 0, IR = 0, IB = 0;
  TCrossValues Cols, Rows;
  // ColIRes and RowIRes are indexed by place on the page and cleared for each page. ColRes and
  // RowRes are indexed by place in the whole table and keep growing through the run.
  std::vector<Single> ColIRes, RowIRes, ColRes, RowRes;
  // A scratch copy of the element's font, so that what a handler changes in it does not reach the
  // table's own fonts.
  TFont Work;

  bool Has(TPCTOption O) const { return T.FOptions.Contains(O); }

  // After every event: a handler may have freed, closed or reopened the
  // dataset; the run stops with an error rather than use it, and takes the
  // fields again (a reopened dataset has new ones).
  void Live() {
    // The table is checked first because the field lookups below read its field names.
    if (SelfWatch->Gone()) throw Exception("The cross table was freed while it printed");
    if (Watch->Gone()) throw Exception("The cross table's dataset was freed while it was printed");
    if (!D->Active()) throw Exception("The cross table's dataset was closed while it was printed");
    ColField = D->FieldByName(T.FColumnFieldName);
    RowField = D->FieldByName(T.FRowFieldName);
    ValueField = D->FieldByName(T.FValueFieldName);
  }

  // The page's origin and caption strips.
  struct TPage {
    Integer I, J;
    Integer X0, Y0;            // top-left of the table
    Integer CaptW, CaptH;      // row-caption column width, column-caption row height (0: not shown)
    Integer FirstCol, NCols, FirstRow, NRows;
  };

  // Whole columns that fit on a column page, after the indents, the caption strip and the reserved
  // result columns. With a page width of 1000, indents of 50 each, CCW and CW of 100 and both row
  // results on, the first page holds (1000 - 100 - 200) / 100 - 2 = 5. The result can be zero or
  // negative, which Go rejects.
  Integer ColsFor(bool First) const {
    const bool Caps = First || Has(fcoIntermediateRowCaptions);
    const Integer L = First || Has(fcoIntermediateLeftIndent) ? IL : 0;
    const Integer R = First || Has(fcoIntermediateRightIndent) ? IR : 0;
    // Both result columns are reserved on each page, although the final totals are drawn only on
    // the last column page.
    const Integer Reserve = (Has(fcoIntermediateRowResults) ? 1 : 0) + (Has(fcoRowResults) ? 1 : 0);
    return (T.FPageWidth - L - R - (Caps ? CCW + CW : 0)) / CW - Reserve;
  }
  Integer RowsFor(bool First) const {
    const bool Caps = First || Has(fcoIntermediateColCaptions);
    const Integer Top = First || Has(fcoIntermediateTopIndent) ? IT : 0;
    const Integer B = First || Has(fcoIntermediateBottomIndent) ? IB : 0;
    const Integer Reserve = (Has(fcoIntermediateColResults) ? 1 : 0) + (Has(fcoColResults) ? 1 : 0);
    return (T.FPageHeight - Top - B - (Caps ? CRH + RH : 0)) / RH - Reserve;
  }
  // Rounds the rest after the first page up to whole pages. For 20 columns, 5 on the first page
  // and 8 on later ones: 1 + (15 + 7) / 8 = 3 pages. An empty table still gives one page. Next
  // must be above 0, which Go checks beforehand.
  static Integer Pages(Integer Count, Integer First, Integer Next) {
    if (Count <= First) return 1;
    return 1 + (Count - First + Next - 1) / Next;
  }

  TPage Page(Integer I, Integer J) const {
    TPage P{I, J, 0, 0, 0, 0, 0, 0, 0, 0};
    P.X0 = I == 0 || Has(fcoIntermediateLeftIndent) ? IL : 0;
    P.Y0 = J == 0 || Has(fcoIntermediateTopIndent) ? IT : 0;
    P.CaptW = I == 0 || Has(fcoIntermediateRowCaptions) ? CCW + CW : 0;
    P.CaptH = J == 0 || Has(fcoIntermediateColCaptions) ? CRH + RH : 0;
    P.FirstCol = T.CalcColNo(I);
    // The last page takes just what is left: with 20 columns, page 2 starting at 13 gets min(8, 7)
    // = 7. The lower bound of 0 covers an empty table.
    P.NCols = std::max<Integer>(0, std::min(I == 0 ? T.FColsFirst : T.FColsNext, Cols.Count() - P.FirstCol));
    P.FirstRow = T.CalcRowNo(J);
    P.NRows = std::max<Integer>(0, std::min(J == 0 ? T.FRowsFirst : T.FRowsNext, Rows.Count() - P.FirstRow));
    return P;
  }
  // Cell rectangle of page column K (NCols: the first result column) and
  // page row R; -1 is the caption strip.
  TRect CellRect(const TPage& P, Integer K, Integer R) const {
    // With X0 50, CaptW 200 and CW 100, page column 2 runs from 450 to 550. Result columns use the
    // same formula with K at NCols or beyond.
    const Integer X = K < 0 ? P.X0 : P.X0 + P.CaptW + K * CW;
    const Integer Y = R < 0 ? P.Y0 : P.Y0 + P.CaptH + R * RH;
    return TRect(X, Y, X + (K < 0 ? P.CaptW : CW), Y + (R < 0 ? P.CaptH : RH));
  }

  // ColNo and RowNo are the numbers the element event gets: from 1, on the
  // page for captions (1 on the axis a caption lacks), of the whole table
  // for cells and results.
  void Element(String Text, Integer ColNo, Integer RowNo, TPCTableElement E, const TRect& R) {
    TFont* Base = E == teCell       ? T.FFonts->GetCells()
                  : E == teColCapt  ? T.FFonts->GetColCaptions()
                  : E == teRowCapt  ? T.FFonts->GetRowCaptions()
                  : E == teColRes || E == teRowRes ? T.FFonts->GetResults()
                                                   : T.FFonts->GetIntermediateResults();
    TColor Color = E == teCell                   ? T.FColors->GetCells()
                   : E == teColCapt || E == teRowCapt ? T.FColors->GetCaptions()
                   : E == teColRes || E == teRowRes   ? T.FColors->GetResults()
                                                      : T.FColors->GetIntermediateResults();
    // The font is copied afresh for each element, so a change made for one element does not carry
    // over to the next.
    Work.Assign(Base);
    TFont* Font = &Work;
    const bool Caption = E == teColCapt || E == teRowCapt;
    const Word Offered = Word(Caption ? DT_WORDBREAK | DT_CENTER | DT_VCENTER : DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    Word Flags = Offered;
    bool CanPrint = true;
    // The handler may change how the element looks or refuse it. Live must follow before the table
    // or dataset is touched again.
    if (T.OnPrintTableElement) {
      T.OnPrintTableElement(&T, Text, ColNo, RowNo, E, Font, Color, Flags, CanPrint);
      Live();
    }
    // A refused cell is merely not drawn; Cells still adds its value to the results.
    if (!CanPrint) return;
    // For cells the colour and flags a handler sets are put back; its font still counts.
    if (E == teCell) {
      Color = T.FColors->GetCells();
      Flags = Offered;
    }
    // The text is centred vertically by the shift below; the flag would
    // move a single line down a second time.
    Flags = Word(Flags & ~DT_VCENTER);
    C->Font()->Assign(Font ? Font : &Work);
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Color);
    C->FillRect(R);
    // FrameRect paints with the brush, not the pen, hence the black brush. The frame lies one
    // pixel outside the filled rectangle.
    C->Brush()->SetColor(clBlack);
    C->FrameRect(TRect(R.Left - 1, R.Top - 1, R.Right + 1, R.Bottom + 1));
    C->Brush()->SetStyle(bsClear);
    // A turned caption starts near the cell's bottom left corner and is clipped to the cell. It
    // returns early, so the drawing flags and the centring below do not apply to it.
    if (E == teColCapt && Has(fcoVertColCaptionsFont)) {
      std::unique_ptr<TFont> Turned(CreateRotatedFont(C->Font(), 900));
      C->Font()->Assign(Turned.get());
      C->DC()->ExtTextOut(R.Left + 5, R.Bottom - 2, ETO_CLIPPED, &R, Text);
      return;
    }
    TRect M = R;
    String Copy = Text;
    // DT_CALCRECT draws nothing and sets M to the size of the text. If R runs from 100 to 140 and
    // the text ends at 116, it moves down by (140 - 116) / 2 = 12. Text taller than the cell
    // starts at its top.
    C->DC()->DrawText(Copy, M, Flags | DT_CALCRECT);
    TRect Draw = R;
    Draw.Top += std::max<Integer>(0, (R.Bottom - M.Bottom) / 2);
    Copy = Text;
    C->DC()->DrawText(Copy, Draw, Flags);
  }

  void Title(const TPage& P) {
    C->Font()->Assign(T.FFonts->GetTitles());
    // The title stands in the top indent, so it is left out where that indent is lower than one
    // line of the title font or is not kept on this page. The font must be set before it is
    // measured.
    if (IT < C->TextHeight("ky") || !(P.J == 0 || Has(fcoIntermediateTopIndent))) return;
    Word Flags = Word((T.FTitleAlignment == taRightJustify ? DT_RIGHT : T.FTitleAlignment == taCenter ? DT_CENTER : DT_LEFT) |
                      DT_SINGLELINE | DT_EXPANDTABS);
    String Text = T.FTitle;
    // Unlike Element, this hands the handler the canvas font itself, so changes to it take effect
    // at once; only a different font has to be assigned afterwards.
    TFont* Font = C->Font();
    TColor Color = clWhite;
    bool CanPrint = true;
    if (T.OnPrintTableElement) {
      T.OnPrintTableElement(&T, Text, -1, -1, teTitle, Font, Color, Flags, CanPrint);
      Live();
    }
    if (!CanPrint) return;
    if (Font && Font != C->Font()) C->Font()->Assign(Font);
    C->Brush()->SetStyle(bsClear);
    TRect R(IL, 10, T.FPageWidth - IR, T.FPageHeight - IB);
    C->DC()->DrawText(Text, R, Flags);
  }

  // Draws from back to front: ground, title, page number, grid, captions, cells, results. The
  // results must come after Cells, which gathers their sums while it draws.
  void DrawPage(const TPage& P) {
    std::fill(ColIRes.begin(), ColIRes.end(), 0.0f);
    std::fill(RowIRes.begin(), RowIRes.end(), 0.0f);
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clWhite);
    C->FillRect(TRect(0, 0, T.FPageWidth, T.FPageHeight));
    Title(P);
    const Integer ResCols = (Has(fcoIntermediateRowResults) ? 1 : 0) + (Has(fcoRowResults) ? 1 : 0);
    const Integer ResRows = (Has(fcoIntermediateColResults) ? 1 : 0) + (Has(fcoColResults) ? 1 : 0);
    // The frame of the table includes the reserved result rows and columns on each page, even
    // where the final totals are not drawn.
    const TRect Table(P.X0, P.Y0, P.X0 + P.CaptW + (P.NCols + ResCols) * CW, P.Y0 + P.CaptH + (P.NRows + ResRows) * RH);
    C->Brush()->SetColor(clWhite);
    C->FillRect(Table);
    C->Font()->Assign(T.FFonts->GetCells());
    if (Has(fcoShowPageNumbers)) {
      C->Brush()->SetStyle(bsClear);
      // The row page comes first, then the column page, both from 1: J 0 and I 1 give [ 1 / 2 ].
      C->TextOut(10, 10, "[ " + IntToStr(P.J + 1) + " / " + IntToStr(P.I + 1) + " ]");
    }
    // Grid.
    C->Pen()->SetStyle(psSolid);
    C->Pen()->SetWidth(1);
    C->Pen()->SetColor(clBlack);
    // The inclusive bound adds the closing line after the last column.
    for (Integer K = 0; K <= P.NCols + ResCols; ++K) {
      const Integer X = P.X0 + P.CaptW + K * CW;
      C->MoveTo(X, Table.Top);
      C->LineTo(X, Table.Bottom);
    }
    for (Integer K = 0; K <= P.NRows + ResRows; ++K) {
      const Integer Y = P.Y0 + P.CaptH + K * RH;
      C->MoveTo(Table.Left, Y);
      C->LineTo(Table.Right, Y);
    }
    if (P.CaptH > 0)
      for (Integer K = 0; K < P.NCols; ++K)
        Element(Cols.Items[size_t(P.FirstCol + K)], K + 1, 1, teColCapt, CellRect(P, K, -1));
    if (P.CaptW > 0)
      for (Integer R = 0; R < P.NRows; ++R)
        Element(Rows.Items[size_t(P.FirstRow + R)], 1, R + 1, teRowCapt, CellRect(P, -1, R));
    Cells(P);
    // Results are numbered by the table column and row they are drawn in.
    const Integer Col1 = P.FirstCol + 1, Row1 = P.FirstRow + 1;
    // The final totals move one place on when intermediate results are shown. With 8 rows on the
    // page, intermediate results stand in row 8 and totals in row 9; without them the totals take
    // row 8.
    Integer ResCol = P.NCols, ResRow = P.NRows;
    if (Has(fcoIntermediateColResults)) {
      for (Integer K = 0; K < P.NCols; ++K)
        Element(FloatToStr(ColIRes[size_t(K)]), Col1 + K, Row1 + P.NRows, teColIRes, CellRect(P, K, P.NRows));
      ++ResRow;
    }
    if (Has(fcoIntermediateRowResults)) {
      for (Integer R = 0; R < P.NRows; ++R)
        Element(FloatToStr(RowIRes[size_t(R)]), Col1 + P.NCols, Row1 + R, teRowIRes, CellRect(P, P.NCols, R));
      ++ResCol;
    }
    // Column totals are complete only on the last row page, after the cells of the row pages above
    // have been added.
    if (Has(fcoColResults) && P.J == T.FRowPages - 1)
      for (Integer K = 0; K < P.NCols; ++K)
        Element(FloatToStr(ColRes[size_t(P.FirstCol + K)]), Col1 + K, Row1 + ResRow, teColRes, CellRect(P, K, ResRow));
    // Row totals are complete on the last column page, because Go draws the column pages of a row
    // page from left to right.
    if (Has(fcoRowResults) && P.I == T.FColPages - 1)
      for (Integer R = 0; R < P.NRows; ++R)
        Element(FloatToStr(RowRes[size_t(P.FirstRow + R)]), Col1 + ResCol, Row1 + R, teRowRes, CellRect(P, ResCol, R));
  }

  // One pass over the records for the page: the records of the page's
  // columns and rows, filtered as the dataset itself was (its own filter
  // text only when its Filtered was on). No filter text is ever made from
  // the data.
  void Cells(const TPage& P) {
    if (P.NCols <= 0 || P.NRows <= 0) return;
    // One flag for each cell of the page, column by column: with 8 rows, column 2 and row 3 use
    // flag 2 * 8 + 3 = 19.
    std::vector<char> Drawn(size_t(P.NCols) * size_t(P.NRows));
    // Set again for each page, so a filter text left behind by a handler does not carry over to
    // the next page.
    D->SetFilter(SavedFilter);
    D->SetFiltered(SavedFiltered);
    D->First();
    while (!D->Eof()) {
      const Integer Col = Cols.IndexOf(ColField->AsString());
      // The row is looked up only when the column is on this page; otherwise -1 fails the range
      // test below. That test also keeps Cols.Items from being indexed with -1. Records with an
      // empty column text are not placed.
      const Integer Row = Col < P.FirstCol || Col >= P.FirstCol + P.NCols ? -1 : Rows.IndexOf(RowField->AsString());
      if (Row >= P.FirstRow && Row < P.FirstRow + P.NRows && !Cols.Items[size_t(Col)].empty()) {
        const Integer K = Col - P.FirstCol, R = Row - P.FirstRow;
        const String Text = ValueField->AsString();
        char& Seen = Drawn[size_t(K) * size_t(P.NRows) + size_t(R)];
        // The first record of a cell is used. A later one is used only if the duplicate handler
        // sets Use, and then it is drawn over the first and counts in the results too. This
        // handler gets places from 0, while the element event gets them from 1.
        bool Use = !Seen;
        if (!Use && T.OnDuplicateCellValue) {
          T.OnDuplicateCellValue(&T, Cardinal(Col), Cardinal(Row), Text, Use);
          Live();
        }
        if (Use) {
          Seen = 1;
          Element(Text, Col + 1, Row + 1, teCell, CellRect(P, K, R));
          // A handler of its own takes the results over: nothing is added.
          Extended X = 0;
          if (T.OnCalcResult) {
            T.OnCalcResult(&T, Cardinal(Col), Cardinal(Row), Text, ColIRes[size_t(K)], RowIRes[size_t(R)],
                           ColRes[size_t(Col)], RowRes[size_t(Row)]);
            Live();
          } else if (TryStrToFloat(Text, X)) {
            ColIRes[size_t(K)] += Single(X);
            RowIRes[size_t(R)] += Single(X);
            ColRes[size_t(Col)] += Single(X);
            RowRes[size_t(Row)] += Single(X);
          }
        }
      }
      D->Next();
    }
    D->SetFiltered(false);
  }

  void Go() {
    // The canvas must be ready by now, since the centimetres are converted for its device. The
    // last argument is true for widths and false for heights.
    CW = CentimetersToPixels(C->GetHandle(), T.FColWidth, true);
    RH = CentimetersToPixels(C->GetHandle(), T.FRowHeight, false);
    CCW = CentimetersToPixels(C->GetHandle(), T.FCaptColWidth, true);
    CRH = CentimetersToPixels(C->GetHandle(), T.FCaptRowHeight, false);
    IL = CentimetersToPixels(C->GetHandle(), T.FIndents->GetLeft(), true);
    IR = CentimetersToPixels(C->GetHandle(), T.FIndents->GetRight(), true);
    IT = CentimetersToPixels(C->GetHandle(), T.FIndents->GetTop(), false);
    IB = CentimetersToPixels(C->GetHandle(), T.FIndents->GetBottom(), false);
    // Both sizes are divisors in ColsFor and RowsFor, so zero must be stopped here.
    if (CW <= 0 || RH <= 0) throw Exception("The cross table's columns and rows need a width and a height");
    ColField = D->FieldByName(T.FColumnFieldName);
    RowField = D->FieldByName(T.FRowFieldName);
    ValueField = D->FieldByName(T.FValueFieldName);
    // The captions come from the records the cells are found among.
    D->SetFiltered(SavedFiltered);
    D->First();
    while (!D->Eof()) {
      // Collects the texts of all records, repeats included; Finish reduces them to the distinct
      // captions.
      Cols.Items.push_back(ColField->AsString());
      Rows.Items.push_back(RowField->AsString());
      D->Next();
    }
    D->SetFiltered(false);
    Cols.Finish();
    Rows.Finish();
    // Sized after Finish, because only then does Count give the number of distinct columns and
    // rows.
    ColRes.assign(size_t(Cols.Count()), 0.0f);
    RowRes.assign(size_t(Rows.Count()), 0.0f);
    // Kept in the table object, where CalcColNo, CalcRowNo and Page read them. The check that
    // follows must stay ahead of Pages, which divides by the later pages' counts.
    T.FColsFirst = ColsFor(true);
    T.FColsNext = ColsFor(false);
    T.FRowsFirst = RowsFor(true);
    T.FRowsNext = RowsFor(false);
    if (T.FColsFirst <= 0 || T.FColsNext <= 0 || T.FRowsFirst <= 0 || T.FRowsNext <= 0)
      throw Exception(Format("A page of %d x %d pixels holds no column or row of the cross table",
                             {T.FPageWidth, T.FPageHeight}));
    // Pages are counted upwards, so every value gets its place.
    T.FColPages = Pages(Cols.Count(), T.FColsFirst, T.FColsNext);
    T.FRowPages = Pages(Rows.Count(), T.FRowsFirst, T.FRowsNext);
    bool CanPrint = true;
    // When printing, the job has already begun, so a refusal has to abort it. Live is skipped
    // then, as neither the table nor the dataset is used again in Go.
    if (T.OnPrintQuery) {
      T.OnPrintQuery(&T, Cardinal(T.FColPages), Cardinal(T.FRowPages), CanPrint);
      if (CanPrint) Live();
    }
    if (!CanPrint) {
      if (Printing) Printer()->Abort();
      return;
    }
    // Sized for the larger kind of page: with 5 columns on the first page and 8 on later ones, 8
    // places serve both.
    ColIRes.assign(size_t(std::max(T.FColsFirst, T.FColsNext)), 0.0f);
    RowIRes.assign(size_t(std::max(T.FRowsFirst, T.FRowsNext)), 0.0f);
    bool FirstPage = true;
    // Row pages are the outer loop and column pages the inner one. The final totals in DrawPage
    // rely on this order.
    for (Integer J = 0; J < T.FRowPages; ++J) {
      for (Integer I = 0; I < T.FColPages; ++I) {
        TcrvPrintingStatus Status = fpsContinue;
        if (T.OnPrintNewPage) {
          T.OnPrintNewPage(&T, Cardinal(I), Cardinal(J), Status);
          if (Status == fpsContinue) Live();
        }
        // fpsAbort drops the print job, while fpsResume ends it normally and keeps the pages
        // already drawn. Both leave without touching the table, so Live is needed only for
        // fpsContinue.
        if (Status == fpsAbort) {
          if (Printing) Printer()->Abort();
          return;
        }
        if (Status == fpsResume) {
          if (Printing) Printer()->EndDoc();
          return;
        }
        // BeginDoc has already opened the first page, so a new one is started only before the
        // pages after it.
        if (Printing && !FirstPage) Printer()->NewPage();
        FirstPage = false;
        DrawPage(Page(I, J));
      }
    }
    if (Printing) Printer()->EndDoc();
  }
};

void TKxcPrintCrossTable::Run(TCanvas* Canvas, bool Printing) {
  if (!FDataSet) return;
  // A local copy is needed because Notification clears FDataSet when the dataset goes, and the
  // table itself may be freed during the run.
  TDataSet* D = FDataSet;
  // The filter state must be read before filtering is turned off, as Restore and the passes over
  // the records depend on it.
  const String SavedFilter = D->Filter();
  const bool SavedFiltered = D->Filtered();
  D->SetFiltered(false);
  TComponentWatch Watch(D), SelfWatch(this);
  TRun R{*this, Canvas, Printing, D, &Watch, &SelfWatch, SavedFilter, SavedFiltered, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, {}, {}, {}, {}, {}, {}, {}};
  // Puts back the filter text while filtering is off, then the old switch. It uses only locals of
  // Run, so it works even when the table has been freed.
  auto Restore = [&] {
    if (Watch.Gone()) return;  // freed by a handler
    D->SetFiltered(false);
    D->SetFilter(SavedFilter);
    D->SetFiltered(SavedFiltered);
  };
  try {
    // Opened inside the try block, so that a failed open also restores the filter. The run does
    // not close the dataset afterwards.
    D->Open();
    if (Printing) {
      TPrinter* P = Printer();
      FPageWidth = P->PageWidth();
      FPageHeight = P->PageHeight();
      // The job must begin before the canvas is taken, as Go measures and draws on it.
      P->BeginDoc();
      R.C = P->Canvas();
    }
    R.C->Brush()->SetColor(clBlack);
    R.Go();
  } catch (...) {
    // Go may already have ended or aborted the job, so it is aborted only while one is still
    // running.
    if (Printing && Printer()->Printing()) Printer()->Abort();
    Restore();
    throw;
  }
  Restore();
}

}  // namespace kx
