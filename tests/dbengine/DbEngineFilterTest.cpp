// The engine filter: expression and callback filters together, their
// priorities, deactivation, capture mode and failing handlers.
#include "DbEngineFixture.h"

#include "KxBDEFilter.h"
#include "KxDbEngineConst.h"
#include "db/BDE.h"
#include "vcl/Forms.h"

namespace dbetest {
using namespace kx;

namespace {
class DbEngineFilter : public DbEngineTest {
 protected:
  void SetUp() override {
    DbEngineTest::SetUp();
    Tbl = People({{1, "Ann", "Oslo"}, {2, "Bob", "Rome"}, {3, "Cid", "Oslo"}, {4, "Dan", "Oslo"},
                  {5, "O'Neil", "Rome"}, {6, "Fay", "Oslo"}});
    Src = std::make_unique<TDataSource>(nullptr);
    Src->SetDataSet(Tbl.get());
    F = std::make_unique<TKxDBFilter>(nullptr);
    F->SetDataSource(Src.get());
  }
  void TearDown() override {
    F.reset();
    Src.reset();
    Tbl.reset();
    DbEngineTest::TearDown();
  }
  // The priorities of the engine filters of the table, in their order.
  String FilterPriorities() {
    String R;
    FILTERInfo Info;
    for (uint16_t N = 1; DbiGetFilterInfo(Tbl->Handle(), nullptr, 0, N, Info) == DBIERR_NONE; ++N)
      R += (R.empty() ? "" : ",") + IntToStr(Integer(Info.iPriority)) + (Info.bActive ? "+" : "-");
    return R;
  }
  std::unique_ptr<TTable> Tbl;
  std::unique_ptr<TDataSource> Src;
  std::unique_ptr<TKxDBFilter> F;
};

struct TFilterErrors {
  TExceptionEvent Saved;
  std::vector<String> Seen;
  TFilterErrors() : Saved(Application->OnException) {
    Application->OnException = TExceptionEvent([this](TObject*, Exception* E) { Seen.push_back(E->Message()); });
  }
  ~TFilterErrors() { Application->OnException = Saved; }
};
}  // namespace

TEST_F(DbEngineFilter, ExpressionAndCallbackFilterTogether) {
  F->Filter()->SetText("Town = 'Oslo'\n\nAND Id > 1");
  EXPECT_EQ(F->GetFilterText(), "Town = 'Oslo' AND Id > 1 ");
  Integer Asked = 0;
  F->SetOnFiltering([&](TObject*, TDataSet* D) {
    ++Asked;
    return D->FieldByName("Id")->GetAsInteger() % 2 == 0;
  });
  F->SetPriority(7);
  F->Activate();
  EXPECT_EQ(F->Filter()->Count(), 2);  // the empty line went
  EXPECT_EQ(Column(Tbl.get()), "Dan,Fay");
  EXPECT_GT(Asked, 0);
  EXPECT_EQ(FilterPriorities(), "7+,8+");
  // A second handler takes over from the next record on, no rebuild.
  F->SetOnFiltering([](TObject*, TDataSet* D) { return D->FieldByName("Id")->GetAsInteger() == 3; });
  F->UpdateFuncFilter();
  EXPECT_EQ(Column(Tbl.get()), "Cid");
  // A new priority while active rebuilds both; while inactive the filters
  // go, and activating builds them with the new priority.
  F->SetPriority(20);
  EXPECT_EQ(FilterPriorities(), "20+,21+");
  F->Deactivate();
  EXPECT_EQ(Column(Tbl.get()), "Ann,Bob,Cid,Dan,O'Neil,Fay");
  F->SetPriority(3);
  EXPECT_EQ(FilterPriorities(), "");
  F->Activate();
  EXPECT_EQ(FilterPriorities(), "3+,4+");
  // The filters follow the dataset through a close and an open.
  Tbl->Close();
  Tbl->Open();
  EXPECT_TRUE(F->Active());
  EXPECT_EQ(Column(Tbl.get()), "Cid");
}

TEST_F(DbEngineFilter, DeactivatingKeepsTheRecordAndBadTextIsTold) {
  F->Filter()->SetText("Town = 'Rome'");
  F->Activate();
  Tbl->Last();
  EXPECT_EQ(Tbl->FieldByName("Name")->GetAsString(), "O'Neil");
  F->Deactivate();
  EXPECT_EQ(Tbl->FieldByName("Name")->GetAsString(), "O'Neil");
  // An expression that does not parse: refused while active, left out
  // while inactive.
  F->Filter()->SetText("Town = = 'x'");
  EXPECT_FALSE(F->Active());
  EXPECT_EQ(Column(Tbl.get()), "Ann,Bob,Cid,Dan,O'Neil,Fay");
  EXPECT_THROW(F->Activate(), Exception);
  EXPECT_FALSE(F->Active());
  F->Filter()->SetText("Town = 'Rome'");
  F->Activate();
  {
    // Changed while active: the filter goes off and the error is shown.
    TFilterErrors Errors;
    F->Filter()->SetText("Town = = 'x'");
    EXPECT_EQ(Errors.Seen.size(), 1u);
    EXPECT_FALSE(F->Active());
    EXPECT_EQ(Column(Tbl.get()), "Ann,Bob,Cid,Dan,O'Neil,Fay");
  }
  // A line past the limit is refused with a clear error.
  F->Deactivate();
  F->Filter()->SetText("Name = '" + String(300, 'x') + "'");
  EXPECT_THROW(F->Activate(), EQuillFilterError);
}

TEST_F(DbEngineFilter, AFailingHandlerIsShownAndStopsTheEngine) {
  TFilterErrors Errors;
  F->SetOnFiltering([](TObject*, TDataSet* D) -> bool {
    if (D->FieldByName("Id")->GetAsInteger() == 3) throw Exception("bad record");
    return true;
  });
  F->Activate();
  // The scan that meets the failing record stops there (a silent abort:
  // the error was shown once).
  EXPECT_THROW(Column(Tbl.get(), "Id"), EAbort);
  ASSERT_EQ(Errors.Seen.size(), 1u);
  EXPECT_EQ(Errors.Seen.front(), "bad record");
}

TEST_F(DbEngineFilter, CaptureTurnsTypedValuesIntoFilterLines) {
  EXPECT_THROW(F->ReadCaptureControls(), EQuillFilterError);
  F->SetLogicCond(flOr);
  Integer Captures = 0, Releases = 0;
  F->OnSetCapture = [&](TObject*) { ++Captures; };
  F->OnReleaseCapture = [&](TObject*) { ++Releases; };
  F->SetCapture();
  ASSERT_TRUE(F->Captured());
  EXPECT_EQ(Tbl->State(), dsEdit);
  EXPECT_TRUE(Tbl->FieldByName("Name")->IsNull());
  EXPECT_THROW(F->Activate(), EQuillFilterError);
  EXPECT_TRUE(F->Captured());
  Tbl->FieldByName("Name")->SetAsString("O'Neil");
  Tbl->FieldByName("Town")->SetAsString("Oslo");
  // Posts nothing: the values become the filter (a silent abort).
  EXPECT_THROW(Tbl->Post(), EAbort);
  EXPECT_FALSE(F->Captured());
  ASSERT_EQ(F->Filter()->Count(), 2);
  EXPECT_EQ(F->Filter()->Strings(0), "([Town]='Oslo') OR");
  EXPECT_EQ(F->Filter()->Strings(1), "([Name]='O''Neil')");
  EXPECT_TRUE(F->Active());
  EXPECT_EQ(Tbl->State(), dsBrowse);
  EXPECT_EQ(Column(Tbl.get()), "Ann,Cid,Dan,O'Neil,Fay");
  EXPECT_EQ(Value("SELECT count(*) FROM people"), "6");
  // Cancelling a capture leaves the filter and the rows as they were.
  F->SetCapture();
  Tbl->FieldByName("Town")->SetAsString("Rome");
  Tbl->Cancel();
  EXPECT_FALSE(F->Captured());
  EXPECT_EQ(F->Filter()->Count(), 2);
  EXPECT_EQ(Captures, 2);
  EXPECT_EQ(Releases, 2);
  EXPECT_EQ(Value("SELECT Town FROM people WHERE Id = 2"), "Rome");
}

TEST_F(DbEngineFilter, TheDataSourceFreedUnderItIsLetGo) {
  F->Filter()->SetText("Id < 3");
  F->Activate();
  Src.reset();
  EXPECT_EQ(F->DataSource(), nullptr);
  EXPECT_EQ(Column(Tbl.get()), "Ann,Bob") << "the filters of a cursor stay with it";
  DropAllFilters(Tbl.get());
  EXPECT_EQ(Column(Tbl.get()), "Ann,Bob,Cid,Dan,O'Neil,Fay");
}

TEST_F(DbEngineFilter, TheComponentGoesThroughAFormFile) {
  RegisterClasses({TKxDBFilter::StaticClass(), TDataSource::StaticClass()});
  auto Form = std::unique_ptr<TForm>(CreateNewForm<TForm>(nullptr));
  auto* S = new TDataSource(Form.get());
  S->SetName("Src1");
  auto* F1 = new TKxDBFilter(Form.get());
  F1->SetName("Filter1");
  F1->SetDataSource(S);
  F1->Filter()->SetText("Town = 'Oslo'");
  F1->SetLogicCond(flOr);
  F1->SetPriority(9);
  F1->SetOptions(TFilterOptions{foCaseInsensitive});
  TMemoryStream M;
  M.WriteComponent(Form.get());
  M.SetPosition(0);
  auto Back = std::unique_ptr<TForm>(CreateNewForm<TForm>(nullptr));
  M.ReadComponent(Back.get());
  auto* F2 = dynamic_cast<TKxDBFilter*>(Back->FindComponent("Filter1"));
  ASSERT_NE(F2, nullptr);
  EXPECT_EQ(F2->DataSource(), Back->FindComponent("Src1"));
  EXPECT_EQ(F2->Filter()->Text(), F1->Filter()->Text());
  EXPECT_EQ(F2->LogicCond(), flOr);
  EXPECT_EQ(F2->Priority(), 9);
  EXPECT_TRUE(F2->Options().Contains(foCaseInsensitive));
  EXPECT_FALSE(F2->Active());
}

}  // namespace dbetest

namespace dbetest {
TEST_F(DbEngineFilter, TheTableFreedUnderAnActiveFilter) {
  F->Filter()->SetText("Id < 3");
  F->SetOnFiltering([](TObject*, TDataSet*) { return true; });
  F->Activate();
  Tbl.reset();
  EXPECT_EQ(F->DataSource()->DataSet(), nullptr);
  // Given a new table, the filter applies to it.
  Tbl = NewTable("people");
  Tbl->Open();
  Src->SetDataSet(Tbl.get());
  EXPECT_TRUE(F->Active());
  EXPECT_EQ(Column(Tbl.get()), "Ann,Bob");
}
}  // namespace dbetest

namespace dbetest {
TEST_F(DbEngineFilter, FreedWhileTheRecordIsEditedLeavesTheEdit) {
  F->Filter()->SetText("Town = 'Rome'");
  F->Activate();
  Tbl->First();
  Tbl->Edit();
  Tbl->FieldByName("Name")->SetAsString("Bea");
  F.reset();
  EXPECT_EQ(Tbl->State(), dsEdit);
  Tbl->Cancel();
  EXPECT_EQ(Value("SELECT Name FROM people WHERE Id = 2"), "Bob");
  EXPECT_EQ(Column(Tbl.get()), "Ann,Bob,Cid,Dan,O'Neil,Fay");
}
}  // namespace dbetest
