// The multi-sort grid: title clicks building one- and several-column sorts,
// applied through an index, IndexFieldNames or the application's handler;
// its errors; and the search through chosen fields.
#include "GridTestSupport.h"
#include "KxDBGridConst.h"
#include "KxDBUltimGrid.h"

using namespace kx;
using namespace kxtest;
using namespace ctltest;

namespace {

class KxDBUltimGridTest : public GridFixture<TKxDBUltimGrid> {
 protected:
  void ShowSortable() {
    Fill(9);
    G->SetTitleButtons(true);
    ShowFocused();
  }
  String Sorted() {
    String S;
    for (const TSortField& F : G->SortedFields()) S += F.Name + (F.Order == SortAscending ? "+" : "-") + " ";
    return S;
  }
};

TEST_F(KxDBUltimGridTest, TitleClicksBuildSingleAndMultiColumnSorts) {
  G->SortWith = swFields;
  ShowSortable();
  Integer Events = 0;
  G->OnTitleBtnClick = [&](TObject*, Integer, TField*) { ++Events; };
  ClickTitle("NAME");
  EXPECT_EQ(Sorted(), "NAME+ ");
  EXPECT_EQ(DS->GetIndexFieldNames(), "[NAME] ASC");
  ClickTitle("NAME");
  EXPECT_EQ(Sorted(), "NAME- ");
  ClickTitle("CITY", false, true);  // Ctrl adds a column
  EXPECT_EQ(Sorted(), "NAME- CITY+ ");
  ClickTitle("CITY", true, false);  // Shift reverses it in place
  EXPECT_EQ(Sorted(), "NAME- CITY- ");
  EXPECT_EQ(DS->GetIndexFieldNames(), "[NAME] DESC,[CITY] DESC");
  ClickTitle("CITY");  // a plain click on a sorted column: that column alone, reversed
  EXPECT_EQ(Sorted(), "CITY+ ");
  EXPECT_EQ(Events, 5);
  EXPECT_TRUE(G->SortOK());
  // The sort markers follow the sorted fields.
  ClickTitle("NAME", false, true);
  EXPECT_TRUE(G->GetSortMarker() == smUp || G->GetSortMarker() == smDown);
  // Without multi-column sorting a Ctrl-click is a plain click, and
  // switching it off keeps only the first field.
  G->SetMultiColSort(false);
  EXPECT_EQ(Sorted(), "CITY+ ");
  ClickTitle("QTY", false, true);
  EXPECT_EQ(Sorted(), "QTY+ ");
}

TEST_F(KxDBUltimGridTest, IndexSortTakesAFullyDescendingIndex) {
  DS->GetIndexDefs()->Add("NameCityAsc", "NAME;CITY", TIndexOptions{});
  DS->GetIndexDefs()->Add("NameCityDesc", "name;city", TIndexOptions{ixDescending});
  ShowSortable();
  G->Sort({{"NAME", SortAscending}, {"CITY", SortAscending}});
  EXPECT_EQ(DS->GetIndexName(), "NameCityAsc");
  G->Sort({{" NAME ", SortDescending}, {"CITY", SortAscending}});
  EXPECT_TRUE(G->SortOK());
  EXPECT_EQ(DS->GetIndexName(), "NameCityDesc");
  EXPECT_EQ(Sorted(), "NAME- CITY- ");
  DS->First();
  EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "P9") << "the dataset follows the index";
  // No index: the handler may add one and retry; without it an error.
  bool Asked = false;
  G->OnIndexNotFound = [&](TObject*, const TSortFields&, const String& Fields, const String& Desc, bool& Retry) {
    Asked = true;
    EXPECT_EQ(Fields, "QTY");
    EXPECT_EQ(Desc, "");
    DS->GetIndexDefs()->Add("ByQty", "QTY", TIndexOptions{});
    Retry = true;
  };
  G->Sort({{"QTY", SortAscending}});
  EXPECT_TRUE(Asked);
  EXPECT_EQ(DS->GetIndexName(), "ByQty");
  G->OnIndexNotFound = nullptr;
  EXPECT_THROW(G->Sort({{"AMOUNT", SortAscending}}), EQuillDbGridException);
  EXPECT_FALSE(G->SortOK());
  EXPECT_EQ(Sorted(), "QTY+ ") << "a failed sort leaves the previous one in force";
}

TEST_F(KxDBUltimGridTest, UnusableFieldsAndMissingSettingsFailClearly) {
  ShowSortable();
  G->SortWith = swFields;
  G->Sort({{"NAME", SortAscending}});
  // A BLOB column with BeepOnError: a beep and the sort stays.
  const Integer Beeps = BeepCount();
  G->SetLeftCol(ColOf("DATA"));
  Pump();
  ClickTitle("DATA");
  EXPECT_EQ(BeepCount(), Beeps + 1);
  EXPECT_EQ(Sorted(), "NAME+ ");
  G->BeepOnError = false;
  EXPECT_THROW(G->Sort({{"DATA", SortAscending}}), EQuillDbGridException);
  EXPECT_THROW(G->Sort({{"NOSUCH", SortAscending}}), EDatabaseError);
  // The application may decide which fields sort.
  G->OnCheckIfValidSortField = [](TObject*, TField* F) { return F->FieldName() != "NAME"; };
  EXPECT_THROW(G->Sort({{"NAME", SortAscending}}), EQuillDbGridException);
  G->OnCheckIfValidSortField = nullptr;
  // A dataset without the index properties cannot sort by index.
  TKxMemoryData Plain(nullptr);
  Plain.FieldDefs()->Add("A", ftInteger);
  Plain.Open();
  TDataSource PlainSource(nullptr);
  PlainSource.SetDataSet(&Plain);
  TKxDBUltimGrid Other(nullptr);
  Other.SetDataSource(&PlainSource);
  Other.SortWith = swIndex;
  EXPECT_THROW(Other.Sort({{"A", SortAscending}}), EQuillDbGridException);
  Other.SortWith = swFields;
  EXPECT_THROW(Other.Sort({{"A", SortAscending}}), EQuillDbGridException);
  Other.SortWith = swUserFunc;
  EXPECT_THROW(Other.Sort({{"A", SortAscending}}), EQuillDbGridException);
}

TEST_F(KxDBUltimGridTest, UserSortHandlerDecidesAndMayChangeTheList) {
  ShowSortable();
  String Seen;
  G->OnUserSort = [&](TObject*, TSortFields& Fields, const String& Text, bool& OK) {
    Seen = Text;
    Fields.push_back({"ID", SortAscending});
    OK = true;
  };
  G->Sort({{"NAME", SortAscending}, {"CITY", SortDescending}});
  EXPECT_EQ(G->SortWith, swUserFunc);
  EXPECT_EQ(Seen, "[NAME] ASC,[CITY] DESC");
  EXPECT_EQ(Sorted(), "NAME+ CITY- ID+ ");
  G->OnUserSort = [&](TObject*, TSortFields&, const String&, bool& OK) { OK = false; };
  G->Sort({{"QTY", SortAscending}});
  EXPECT_FALSE(G->SortOK());
  EXPECT_EQ(Sorted(), "NAME+ CITY- ID+ ");
}

TEST_F(KxDBUltimGridTest, SearchGoesThroughColumnsThenRecordsAndNextContinues) {
  Fill(6);
  ShowFocused();
  G->SearchFields()->Add("NAME");
  G->SearchFields()->Add("CITY");
  Integer Col = -1;
  TField* Fld = nullptr;
  // "o" occurs in Oslo (record 1's CITY) before any NAME.
  ASSERT_TRUE(G->Search(Variant("o"), Col, Fld, false, false, true));
  EXPECT_EQ(Fld->FieldName(), "CITY");
  EXPECT_EQ(DS->RecNo(), 1);
  EXPECT_EQ(Col, ColOf("CITY"));
  EXPECT_EQ(G->Col(), Col);
  ASSERT_TRUE(G->SearchNext(Col, Fld, false, false, true));
  EXPECT_EQ(DS->RecNo(), 3) << "Rome";
  // Whole-field and case-sensitive comparisons.
  EXPECT_FALSE(G->Search(Variant("rome"), Col, Fld, true, true, true));
  EXPECT_EQ(DS->RecNo(), 3) << "no match: back where it was";
  EXPECT_TRUE(G->Search(Variant("rome"), Col, Fld, false, true, true));
  EXPECT_TRUE(G->Search(Variant("P5"), Col, Fld, true, true, true));
  EXPECT_EQ(DS->RecNo(), 5);
  // Focus off: the match is reported but the grid stays.
  DS->First();
  EXPECT_TRUE(G->Search(Variant("Bergen"), Col, Fld, true, true, false));
  EXPECT_EQ(DS->RecNo(), 1);
  // Nothing to search.
  EXPECT_FALSE(G->Search(Null(), Col, Fld, false, false, true));
  EXPECT_FALSE(G->Search(Variant(""), Col, Fld, false, false, true));
}

// The library's memory dataset publishes no index properties: the index and
// IndexFieldNames modes refuse it, and it sorts through OnUserSort.
TEST_F(KxDBUltimGridTest, TitleClicksSortAMemoryDatasetThroughTheUserHandler) {
  TKxMemoryData Orders(nullptr);
  Orders.FieldDefs()->Add("ID", ftInteger);
  Orders.FieldDefs()->Add("CITY", ftString, 10);
  Orders.Open();
  const char* Cities[] = {"Rome", "Oslo", "Bergen", "Oslo"};
  for (Integer I = 0; I < 4; ++I) Orders.AppendRecord({I + 1, Cities[I]});
  TDataSource OrdersSource(nullptr);
  OrdersSource.SetDataSet(&Orders);
  G->SetTitleButtons(true);
  G->SetDataSource(&OrdersSource);
  F->Show();
  G->SetFocus();
  Pump();
  auto Ids = [&] {
    String S;
    for (Orders.First(); !Orders.Eof(); Orders.Next()) S += Orders.FieldByName("ID")->AsString();
    return S;
  };
  for (TSortWith Mode : {swIndex, swFields}) {
    G->SortWith = Mode;
    EXPECT_THROW(G->Sort({{"CITY", SortAscending}}), EQuillDbGridException);
  }
  G->OnUserSort = [&](TObject*, TSortFields& Fields, const String&, bool& OK) {
    String Names;
    for (TSortField& Fld : Fields) {
      Fld.Order = Fields.front().Order;  // one direction for all, as SortOnFields sorts
      Names += (Names.empty() ? "" : ";") + Fld.Name;
    }
    Orders.SortOnFields(Names, true, Fields.front().Order == SortDescending);
    OK = true;
  };
  ClickTitle("CITY");
  EXPECT_EQ(Sorted(), "CITY+ ");
  EXPECT_EQ(Ids(), "3241");
  ClickTitle("CITY");
  EXPECT_EQ(Sorted(), "CITY- ");
  EXPECT_EQ(Ids().substr(0, 1), "1");
  ClickTitle("ID", false, true);  // CITY descending, then ID
  EXPECT_EQ(Sorted(), "CITY- ID- ");
  EXPECT_EQ(Ids(), "1423");
  G->SetDataSource(nullptr);
}

}  // namespace

