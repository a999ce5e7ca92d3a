// The cross-table printer: a small table with its results, thousands of
// distinct values paged without loss, filtering and filter text, the
// numbers and flags the element event gets, a result handler, and the
// events that veto or end printing.
#include <cstdio>
#include <filesystem>
#include <set>

#include "KxMemoryDataset.h"
#include "KxcCrossTable.h"
#include "vcl/Printers.h"

#include <gtest/gtest.h>

using namespace kx;

namespace {

// A memory dataset that keeps the filter texts it is given.
class TCrvCrossData : public TKxMemoryData {
 public:
  using TKxMemoryData::TKxMemoryData;
  std::vector<String> Filters;
  void SetFilterText(const String& Value) override {
    Filters.push_back(Value);
    TKxMemoryData::SetFilterText(Value);
  }
};

std::unique_ptr<TCrvCrossData> CrvCrossData(const std::vector<std::array<String, 3>>& Rows) {
  auto D = std::make_unique<TCrvCrossData>(nullptr);
  D->FieldDefs()->Add("Col", ftString, 20);
  D->FieldDefs()->Add("Row", ftString, 20);
  D->FieldDefs()->Add("Val", ftString, 20);
  D->Open();
  for (const auto& R : Rows) {
    D->Append();
    D->FieldByName("Col")->SetAsString(R[0]);
    D->FieldByName("Row")->SetAsString(R[1]);
    D->FieldByName("Val")->SetAsString(R[2]);
    D->Post();
  }
  return D;
}

struct TCrvCrossElement {
  String Text;
  Integer Col, Row;
  TPCTableElement Kind;
  Word Flags;
  Cardinal ColPage, RowPage;  // the page it was drawn on
};

// What a run drew, element by element.
struct TCrvCrossRecorder {
  std::vector<TCrvCrossElement> All;
  Integer Pages = 0;
  Cardinal ColPage = 0, RowPage = 0;
  bool Draw = true;  // off: elements are only recorded, which is quicker
  void Attach(TKxcPrintCrossTable& T) {
    T.OnPrintTableElement = [this](TObject*, String& Text, Integer Col, Integer Row, TPCTableElement E, TFont*&, TColor&,
                                   Word& Flags, bool& CanPrint) {
      All.push_back({Text, Col, Row, E, Flags, ColPage, RowPage});
      CanPrint = Draw;
    };
    T.OnPrintNewPage = [this](TObject*, Cardinal I, Cardinal J, TcrvPrintingStatus&) {
      ++Pages;
      ColPage = I;
      RowPage = J;
    };
  }
  std::vector<String> Of(TPCTableElement E) const {
    std::vector<String> R;
    for (const auto& X : All)
      if (X.Kind == E) R.push_back(X.Text);
    return R;
  }
};

std::unique_ptr<TKxcPrintCrossTable> CrvCrossTable(TDataSet* D) {
  auto T = std::make_unique<TKxcPrintCrossTable>(nullptr);
  T->SetDataSet(D);
  T->SetColumnFieldName("Col");
  T->SetRowFieldName("Row");
  T->SetValueFieldName("Val");
  return T;
}

TEST(CrvCrossTable, SmallTableWithResultsAndDuplicates) {
  auto D = CrvCrossData({{"B", "r2", "2"}, {"A", "r1", "1"}, {"C", "r1", "4"}, {"A", "r2", "10"},
                         {"C", "r2", "n/a"}, {"B", "r1", "0.5"}, {"A", "r1", "100"}});
  for (bool UseDuplicates : {false, true}) {
    SCOPED_TRACE(UseDuplicates);
    auto T = CrvCrossTable(D.get());
    TCrvCrossRecorder Rec;
    Rec.Attach(*T);
    Integer Asked = 0;
    T->OnDuplicateCellValue = [&](TObject*, Cardinal Col, Cardinal Row, const String& V, bool& Use) {
      ++Asked;
      EXPECT_EQ(Col, 0u);
      EXPECT_EQ(Row, 0u);
      EXPECT_EQ(V, "100");
      Use = UseDuplicates;
    };
    TBitmap B;
    B.SetSize(100, 100);
    T->PreviewTo(B.Canvas(), 800, 600);
    EXPECT_EQ(Rec.Pages, 1);
    EXPECT_EQ(T->ColPageCount(), 1);
    EXPECT_EQ(Asked, 1);
    EXPECT_EQ(Rec.Of(teColCapt), (std::vector<String>{"A", "B", "C"}));
    EXPECT_EQ(Rec.Of(teRowCapt), (std::vector<String>{"r1", "r2"}));
    EXPECT_EQ(Rec.Of(teCell).size(), UseDuplicates ? 7u : 6u);
    const String A = UseDuplicates ? "111" : "11";
    EXPECT_EQ(Rec.Of(teColIRes), (std::vector<String>{A, "2.5", "4"}));  // "n/a" adds nothing
    EXPECT_EQ(Rec.Of(teColRes), (std::vector<String>{A, "2.5", "4"}));
    EXPECT_EQ(Rec.Of(teRowRes), (std::vector<String>{UseDuplicates ? "105.5" : "5.5", "12"}));
    EXPECT_EQ(Rec.Of(teRowIRes).size(), 2u);
  }
}

TEST(CrvCrossTable, ThousandsOfDistinctValuesAreAllPaged) {
  // 2,000 distinct rows beyond any fixed table, 30 columns beyond one page
  // across; every value appears once and every total is right.
  std::vector<std::array<String, 3>> Rows;
  for (Integer I = 0; I < 2000; ++I) Rows.push_back({I < 1000 ? "x" : "y", Format("r%.4d", {I}), IntToStr(I)});
  for (Integer I = 0; I < 30; ++I) Rows.push_back({Format("c%.2d", {I}), "r0000", "1"});
  // Columns c00..c29, then x and y.
  auto D = CrvCrossData(Rows);
  auto T = CrvCrossTable(D.get());
  TCrvCrossRecorder Rec;
  Rec.Draw = false;
  Rec.Attach(*T);
  TBitmap B;
  B.SetSize(100, 100);
  T->PreviewTo(B.Canvas(), 700, 8000);
  EXPECT_GT(T->ColPageCount(), 1);
  EXPECT_GT(T->RowPageCount(), 1);
  EXPECT_EQ(Rec.Pages, T->ColPageCount() * T->RowPageCount());
  const auto RowCaps = Rec.Of(teRowCapt);
  const std::set<String> Distinct(RowCaps.begin(), RowCaps.end());
  EXPECT_EQ(Distinct.size(), 2000u);
  std::set<String> Cols;
  for (const auto& E : Rec.All)
    if (E.Kind == teColCapt) Cols.insert(E.Text);
  EXPECT_EQ(Cols.size(), 32u);
  // Row totals past the first 1,025 rows (the event numbers rows from 1).
  Integer Checked = 0;
  for (const auto& E : Rec.All)
    if (E.Kind == teRowRes && E.Row > 1025) {
      EXPECT_EQ(E.Text, IntToStr(E.Row - 1)) << E.Row;
      ++Checked;
    }
  EXPECT_EQ(Checked, 2000 - 1025);
  // Column totals: 0..999 and 1000..1999, plus the first row's extra ones.
  std::map<String, String> ColRes;
  for (const auto& E : Rec.All)
    if (E.Kind == teColRes) ColRes[Format("%d", {E.Col})] = E.Text;
  EXPECT_EQ(ColRes["31"], "499500");
  EXPECT_EQ(ColRes["32"], "1499500");
}

TEST(CrvCrossTable, DataNeverBecomesFilterText) {
  auto D = CrvCrossData({{"O'Brien", "r1", "1"}, {"Smith", "r1", "2"}});
  D->SetFilter("Val > 0");
  D->SetFiltered(true);
  D->Filters.clear();
  auto T = CrvCrossTable(D.get());
  TBitmap B;
  B.SetSize(100, 100);
  T->PreviewTo(B.Canvas(), 800, 600);
  // The dataset only ever gets its own filter text back: no column value
  // is quoted into the filter language.
  ASSERT_FALSE(D->Filters.empty());
  for (const String& F : D->Filters) EXPECT_EQ(F, "Val > 0");
  EXPECT_EQ(D->Filter(), "Val > 0");
  EXPECT_TRUE(D->Filtered());

  // A query answered no draws nothing and leaves the filter as it was.
  TCrvCrossRecorder Rec;
  Rec.Attach(*T);
  T->OnPrintQuery = [](TObject*, Cardinal Cols, Cardinal Rows, bool& CanPrint) {
    EXPECT_EQ(Cols, 1u);
    EXPECT_EQ(Rows, 1u);
    CanPrint = false;
  };
  T->PreviewTo(B.Canvas(), 800, 600);
  EXPECT_TRUE(Rec.All.empty());
  EXPECT_EQ(D->Filter(), "Val > 0");
  EXPECT_TRUE(D->Filtered());
  // A page too small for one column is refused, the filter kept.
  T->OnPrintQuery = nullptr;
  EXPECT_THROW(T->PreviewTo(B.Canvas(), 60, 60), Exception);
  EXPECT_EQ(D->Filter(), "Val > 0");
}

// The element event numbers columns and rows from 1: on the page for
// captions (1 on the axis a caption lacks), in the whole table for cells and
// results; captions are offered word-wrapped, the rest single-line.
TEST(CrvCrossTable, ElementNumbersAndAlignmentFlags) {
  auto D = CrvCrossData({{"A", "r1", "1"}, {"B", "r2", "2"}, {"C", "r1", "4"}});
  auto T = CrvCrossTable(D.get());
  T->SetTitle("Stock");
  TCrvCrossRecorder Rec;
  Rec.Attach(*T);
  TBitmap B;
  B.SetSize(100, 100);
  T->PreviewTo(B.Canvas(), 800, 600);
  using TAt = std::vector<std::pair<Integer, Integer>>;
  const Word Caption = Word(DT_WORDBREAK | DT_CENTER | DT_VCENTER), Other = Word(DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  const struct {
    TPCTableElement Kind;
    TAt At;
    Word Flags;
  } Cases[] = {
      {teTitle, {{-1, -1}}, Word(DT_LEFT | DT_SINGLELINE | DT_EXPANDTABS)},
      {teColCapt, {{1, 1}, {2, 1}, {3, 1}}, Caption},
      {teRowCapt, {{1, 1}, {1, 2}}, Caption},
      {teCell, {{1, 1}, {2, 2}, {3, 1}}, Other},
      {teColIRes, {{1, 3}, {2, 3}, {3, 3}}, Other},
      {teRowIRes, {{4, 1}, {4, 2}}, Other},
      {teColRes, {{1, 4}, {2, 4}, {3, 4}}, Other},
      {teRowRes, {{5, 1}, {5, 2}}, Other},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(int(C.Kind));
    TAt Got;
    for (const auto& E : Rec.All)
      if (E.Kind == C.Kind) {
        Got.push_back({E.Col, E.Row});
        EXPECT_EQ(E.Flags, C.Flags);
      }
    EXPECT_EQ(Got, C.At);
  }

  // On the second page across, captions count from 1 again while cells
  // keep their place in the table (each value is its column's index).
  std::vector<std::array<String, 3>> Wide;
  for (Integer I = 0; I < 12; ++I) Wide.push_back({Format("c%.2d", {I}), "r1", IntToStr(I)});
  auto W = CrvCrossData(Wide);
  auto T2 = CrvCrossTable(W.get());
  T2->SetOptions(T2->GetOptions() + TPCTOptions{fcoIntermediateRowCaptions});
  TCrvCrossRecorder Rec2;
  Rec2.Attach(*T2);
  T2->PreviewTo(B.Canvas(), 400, 600);
  ASSERT_GT(T2->ColPageCount(), 1);
  const Integer First = T2->CalcColNo(1);
  Integer Caps = 0, Cells = 0, RowCaps = 0;
  for (const auto& E : Rec2.All) {
    if (E.ColPage != 1) continue;
    if (E.Kind == teColCapt) {
      ++Caps;
      EXPECT_EQ(E.Row, 1);
      EXPECT_EQ(E.Text, Format("c%.2d", {First + E.Col - 1}));
    } else if (E.Kind == teRowCapt) {
      ++RowCaps;
      EXPECT_EQ(E.Col, 1);
      EXPECT_EQ(E.Row, 1);
    } else if (E.Kind == teCell) {
      ++Cells;
      EXPECT_EQ(E.Col, StrToInt(E.Text) + 1);
      EXPECT_EQ(E.Row, 1);
    }
  }
  EXPECT_GT(Caps, 0);
  EXPECT_EQ(Cells, Caps);
  EXPECT_EQ(RowCaps, 1);
}

// A result handler of its own takes the sums over: nothing is added, so it
// sees zeros and the results print as 0.
TEST(CrvCrossTable, ResultHandlerGetsSumsThatNothingIsAddedTo) {
  auto D = CrvCrossData({{"A", "r1", "1"}, {"B", "r2", "2"}, {"A", "r2", "4"}});
  auto T = CrvCrossTable(D.get());
  TCrvCrossRecorder Rec;
  Rec.Attach(*T);
  std::vector<String> Values;
  T->OnCalcResult = [&](TObject*, Cardinal, Cardinal, const String& V, Single ICol, Single IRow, Single Col,
                        Single Row) {
    Values.push_back(V);
    EXPECT_EQ(ICol, 0.0f);
    EXPECT_EQ(IRow, 0.0f);
    EXPECT_EQ(Col, 0.0f);
    EXPECT_EQ(Row, 0.0f);
  };
  TBitmap B;
  B.SetSize(100, 100);
  T->PreviewTo(B.Canvas(), 800, 600);
  EXPECT_EQ(Values, (std::vector<String>{"1", "2", "4"}));
  for (TPCTableElement E : {teColIRes, teRowIRes, teColRes, teRowRes}) {
    const auto Texts = Rec.Of(E);
    EXPECT_EQ(Texts, std::vector<String>(2, "0")) << int(E);
  }
}

// Captions and cells both come from the records the dataset itself shows:
// its filter text and OnFilterRecord apply only while Filtered is on.
TEST(CrvCrossTable, CaptionsAndCellsFollowTheDatasetsFiltering) {
  const struct {
    const char* Filter;
    bool Filtered, ByHandler;
    std::vector<String> Cols, Rows, Cells;
  } Cases[] = {
      {"Row = 'r1'", false, false, {"A", "B", "C"}, {"r1", "r2"}, {"1", "2", "4"}},
      {"Row = 'r1'", true, false, {"A", "C"}, {"r1"}, {"1", "4"}},
      {"", true, true, {"A", "C"}, {"r1"}, {"1", "4"}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(String(C.Filter) + (C.Filtered ? " on" : " off") + (C.ByHandler ? " handler" : ""));
    auto D = CrvCrossData({{"A", "r1", "1"}, {"B", "r2", "2"}, {"C", "r1", "4"}});
    if (C.ByHandler)
      D->SetOnFilterRecord([](TDataSet* Ds, bool& Accept) { Accept = Ds->FieldByName("Row")->AsString() == "r1"; });
    D->SetFilter(C.Filter);
    D->SetFiltered(C.Filtered);
    auto T = CrvCrossTable(D.get());
    TCrvCrossRecorder Rec;
    Rec.Attach(*T);
    TBitmap B;
    B.SetSize(100, 100);
    T->PreviewTo(B.Canvas(), 800, 600);
    EXPECT_EQ(Rec.Of(teColCapt), C.Cols);
    EXPECT_EQ(Rec.Of(teRowCapt), C.Rows);
    EXPECT_EQ(Rec.Of(teCell), C.Cells);
    EXPECT_EQ(D->Filter(), C.Filter);
    EXPECT_EQ(D->Filtered(), C.Filtered);
  }
}

TEST(CrvCrossTable, ResumeOnTheSecondPagePrintsOnePage) {
  namespace fs = std::filesystem;
  const fs::path Dir = fs::temp_directory_path() / ("crvcross" + std::to_string(::getpid()));
  fs::create_directories(Dir);
  TPrinter* Old = SetPrinter(new TPrinter);
  Printer()->SetPrinterIndex(Printer()->Printers()->IndexOf("PDF file"));
  Printer()->FileName = (Dir / "cross.pdf").string();
  std::vector<std::array<String, 3>> Rows;
  for (Integer I = 0; I < 200; ++I) Rows.push_back({"x", Format("r%.3d", {I}), "1"});
  auto D = CrvCrossData(Rows);
  auto T = CrvCrossTable(D.get());
  T->SetTitle("Stock");
  Integer Calls = 0;
  T->OnPrintNewPage = [&](TObject*, Cardinal, Cardinal Row, TcrvPrintingStatus& S) {
    ++Calls;
    if (Row == 1) S = fpsResume;
  };
  T->Print();
  EXPECT_EQ(Calls, 2);
  EXPECT_GT(T->RowPageCount(), 1);
  ASSERT_TRUE(fs::exists(Dir / "cross.pdf"));
  FILE* P = popen(("pdfinfo '" + (Dir / "cross.pdf").string() + "'").c_str(), "r");
  String Info;
  char Buf[4096];
  for (size_t N; P && (N = fread(Buf, 1, sizeof Buf, P)) > 0;) Info.append(Buf, N);
  if (P) pclose(P);
  const size_t At = Info.find("Pages:");
  ASSERT_NE(At, String::npos) << Info;
  EXPECT_EQ(StrToInt(Trim(Info.substr(At + 6, Info.find('\n', At) - At - 6))), 1) << Info;
  delete SetPrinter(Old);
  fs::remove_all(Dir);
}

}  // namespace
