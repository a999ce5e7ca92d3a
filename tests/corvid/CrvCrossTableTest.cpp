// The cross-table printer: a small table with its results, thousands of
// distinct values paged without loss, the filter it builds from data, and
// the events that veto or end printing.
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
};

// What a run drew, element by element.
struct TCrvCrossRecorder {
  std::vector<TCrvCrossElement> All;
  Integer Pages = 0;
  bool Draw = true;  // off: elements are only recorded, which is quicker
  void Attach(TKxcPrintCrossTable& T) {
    T.OnPrintTableElement = [this](TObject*, String& Text, Integer Col, Integer Row, TPCTableElement E, TFont*&, TColor&,
                                   Word&, bool& CanPrint) {
      All.push_back({Text, Col, Row, E});
      CanPrint = Draw;
    };
    T.OnPrintNewPage = [this](TObject*, Cardinal, Cardinal, TcrvPrintingStatus&) { ++Pages; };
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
  // Row totals past the first 1,025 rows.
  Integer Checked = 0;
  for (const auto& E : Rec.All)
    if (E.Kind == teRowRes && E.Row >= 1025) {
      EXPECT_EQ(E.Text, IntToStr(E.Row)) << E.Row;
      ++Checked;
    }
  EXPECT_EQ(Checked, 2000 - 1025);
  // Column totals: 0..999 and 1000..1999, plus the first row's extra ones.
  std::map<String, String> ColRes;
  for (const auto& E : Rec.All)
    if (E.Kind == teColRes) ColRes[Format("%d", {E.Col})] = E.Text;
  EXPECT_EQ(ColRes["30"], "499500");
  EXPECT_EQ(ColRes["31"], "1499500");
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
