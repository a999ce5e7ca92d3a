// The engines behind the database actions: which engine a component gets,
// what the data source and grid engines answer with and without a dataset,
// the grid's selected rows, and the record window built from grid columns.
#include <functional>

#include "DBActionsTestSupport.h"

using namespace kx;
using namespace kxtest;

namespace {

// Fixture for tests that call the engines directly, with no action in between. Five records are
// filled in and each test begins on the first, so the record numbers expected below count from 1
// to 5.
class DBActionsEngineTest : public PeopleFixture {
 protected:
  void SetUp() override {
    // Started first, because the tests expect the unit's two engines to be in the registered list
    // already.
    StartUnits("KxDBActionsEngine");
    PeopleFixture::SetUp();
    Fill(5);
  }
  // Makes an engine of the asked class without going through the registered list. That also lets a
  // test bind an engine to a component its class does not suit, as the grid engine to a data
  // source below. The engine has no owner, so the returned pointer alone frees it.
  template <class T>
  static std::unique_ptr<T> Bound(TComponent* C) {
    auto E = std::make_unique<T>(nullptr);
    E->SetDatacomponent(C);
    return E;
  }
};

TEST_F(DBActionsEngineTest, EachComponentFindsItsOwnEngineAndTheListEndsWithTheUnit) {
  TKxDatabaseActionEngineList* L = RegisteredDatabaseActionEngineList();
  ASSERT_NE(L, nullptr);
  // An assertion that stops the test, since the next lines index the list at 0 and 1.
  ASSERT_EQ(L->Count(), 2);
  EXPECT_EQ(L->Engines(0)->ClassType(), TKxDatabaseActionBaseControlEngine::StaticClass());
  EXPECT_EQ(L->Engines(1)->ClassType(), TKxDatabaseActionDBGridControlEngine::StaticClass());
  // The pointers are compared, not the classes: the lookup hands out the registered engine itself
  // and makes no new one.
  EXPECT_EQ(L->GetControlEngine(Source.get()), L->Engines(0));
  EXPECT_EQ(L->GetControlEngine(Grid.get()), L->Engines(1));
  EXPECT_EQ(L->GetControlEngine(Table.get()), nullptr) << "a dataset is neither a data source nor a grid";
  EXPECT_EQ(L->GetControlEngine(nullptr), nullptr);
  EXPECT_FALSE(L->SupportsDataset(Table.get())) << "no dataset engine is registered here";

  // The argument is a valid class reference but not an engine's, so registering throws.
  EXPECT_THROW(RegisterActionEngine(TDataSource::StaticClass()), EQuillException);
  EXPECT_EQ(L->Count(), 2) << "a refused class leaves the list as it was";

  // L was read before this call and is not used after it; from here on the accessor answers null.
  FinalizeUnit("KxDBActionsEngine");
  EXPECT_EQ(RegisteredDatabaseActionEngineList(), nullptr);
  // With the list gone, registering is quietly ignored: it neither throws nor brings the list
  // back.
  EXPECT_NO_THROW(RegisterActionEngine(TKxDatabaseActionBaseControlEngine::StaticClass()));
  EXPECT_EQ(RegisteredDatabaseActionEngineList(), nullptr);
  // Balances the FinalizeUnit above, so that the test leaves the unit initialized.
  InitializeUnit("KxDBActionsEngine");
}

TEST_F(DBActionsEngineTest, DataSourceEngineAnswersFromTheDatasetUntilTheSourceGoes) {
  auto E = Bound<TKxDatabaseActionBaseControlEngine>(Source.get());
  EXPECT_EQ(E->DataSource(), Source.get());
  EXPECT_EQ(E->DataSet(), Table.get());
  EXPECT_TRUE(E->IsActive());
  EXPECT_TRUE(E->HasData());
  EXPECT_EQ(E->FieldCount(), 3);
  EXPECT_EQ(E->RecordCount(), 5);
  EXPECT_EQ(E->RecNo(), 1);
  EXPECT_TRUE(E->Bof());
  EXPECT_FALSE(E->Eof());
  EXPECT_TRUE(E->CanInsert() && E->CanUpdate() && E->CanDelete());
  // Two steps from record 1 lead to record 3. The table itself is asked, which shows that the
  // engine moved the dataset.
  E->MoveBy(2);
  EXPECT_EQ(Table->RecNo(), 3);
  E->Last();
  EXPECT_TRUE(E->Eof());
  Table->Edit();
  EXPECT_TRUE(E->EditModeActive());
  Table->Cancel();
  E->DisableControls();
  EXPECT_TRUE(E->ControlsDisabled());
  E->EnableControls();
  EXPECT_EQ(E->FieldById(1), Table->FieldByName("Age"));
  EXPECT_FALSE(E->IsFieldVisible("Code"));
  EXPECT_THROW(E->IsFieldReadOnly("Missing"), EDatabaseError);
  TStringList Names;
  // True limits the list to visible fields, so Code is missing here although FieldCount counted it
  // among the three.
  E->FillFieldList(&Names, true);
  EXPECT_EQ(Names.CommaText(), "Name,Age");
  // The same list is passed again: were it not emptied first, the text would begin with Name,Age
  // twice.
  E->FillFieldList(&Names, false);
  EXPECT_EQ(Names.CommaText(), "Name,Age,Code");
  // A data source has no selected rows, so even index 0 is out of range and the call answers
  // false.
  EXPECT_EQ(E->SelectedRowsCount(), 0);
  EXPECT_FALSE(E->GotoSelectedRow(0));

  // The grid goes before the source it shows, so that only the engine is left to hear of the
  // source's end.
  Grid.reset();
  Source.reset();
  EXPECT_EQ(E->Datacomponent(), nullptr) << "the engine hears of the source's end";
  EXPECT_FALSE(E->IsActive());
  EXPECT_FALSE(E->CanNavigate());
  // Without a dataset the numbers are -1, which keeps this case apart from an empty dataset's 0.
  EXPECT_EQ(E->RecordCount(), -1);
  EXPECT_EQ(E->RecNo(), -1);
  EXPECT_EQ(E->FieldCount(), -1);
  EXPECT_EQ(E->FieldByName("Name"), nullptr);
  // Names still holds three entries from the call above, so a count of 0 proves that the list is
  // cleared even without a dataset.
  E->FillFieldList(&Names, false);
  EXPECT_EQ(Names.Count(), 0);
  EXPECT_NO_THROW(E->First());
}

TEST_F(DBActionsEngineTest, GridEngineUsesTheGridsSourceFieldAndSelectedRows) {
  auto E = Bound<TKxDatabaseActionDBGridControlEngine>(Grid.get());
  EXPECT_EQ(E->Grid(), Grid.get());
  EXPECT_EQ(E->DataSource(), Source.get());
  EXPECT_EQ(E->DataSet(), Table.get());
  Grid->SetSelectedField(Table->FieldByName("Age"));
  EXPECT_EQ(E->GetSelectedField(), Table->FieldByName("Age"));

  Select({2, 4, 5});
  ASSERT_EQ(E->SelectedRowsCount(), 3);
  // The index is zero-based: index 1 is the second selected row, record 4.
  EXPECT_TRUE(E->GotoSelectedRow(1));
  EXPECT_EQ(Table->RecNo(), 4);
  // Valid indexes are 0 to 2 here, so -1 and 3 lie just outside on either side.
  for (Integer Bad : {-1, 3}) {
    EXPECT_FALSE(E->GotoSelectedRow(Bad)) << Bad;
    EXPECT_EQ(Table->RecNo(), 4) << "the dataset stays where it is";
  }

  // Binding a component of the wrong kind does not throw; the engine answers with nulls and zero
  // instead.
  auto Plain = Bound<TKxDatabaseActionDBGridControlEngine>(Source.get());
  EXPECT_EQ(Plain->Grid(), nullptr);
  EXPECT_EQ(Plain->DataSource(), nullptr) << "a data source is no grid";
  EXPECT_EQ(Plain->SelectedRowsCount(), 0);
  EXPECT_EQ(Plain->GetSelectedField(), nullptr);
}

TEST_F(DBActionsEngineTest, RecordWindowOfAGridShowsItsShownColumnsUnderTheirTitles) {
  Grid->Columns()->Items(1)->SetVisible(false);  // Age
  Grid->Columns()->Items(0)->Title()->SetCaption("Full name");
  auto E = Bound<TKxDatabaseActionDBGridControlEngine>(Grid.get());
  TKxShowSingleRecordWindowOptions Options;
  Options.DialogCaption = "Person";
  struct TSeen {
    std::vector<String> Labels;
    std::vector<Integer> PanelWidths;
    String Caption;
  };
  // Builds a modal hook that notes what the window shows. The hook keeps a reference to S, so the
  // TSeen must live until the window has closed.
  auto Inspect = [](TSeen& S) {
    return [&S](TCustomForm* F) {
      S.Caption = F->Caption();
      // A std::function because the walk calls itself. It goes down through owned components at
      // every depth, since a label may belong to a nested component and not to the form.
      std::function<void(TComponent*)> Walk = [&](TComponent* C) {
        for (Integer I = 0; I < C->ComponentCount(); ++I) {
          if (auto* L = dynamic_cast<TLabel*>(C->Components(I))) {
            S.Labels.push_back(L->Caption());
            S.PanelWidths.push_back(L->Parent()->GetWidth());
          }
          Walk(C->Components(I));
        }
      };
      Walk(F);
      // Gives the modal form a result, so that ShowSingleRecordWindow comes back without a user.
      F->SetModalResult(mrAbort);
    };
  };
  TSeen Shown;
  Application->SetModalHook(Inspect(Shown));
  E->ShowSingleRecordWindow(&Options);
  EXPECT_EQ(Shown.Caption, "Person");
  EXPECT_EQ(Shown.Labels, (std::vector<String>{"&Full name"})) << "the hidden column stays out";
  for (Integer W : Shown.PanelWidths) EXPECT_EQ(W % 50, 0) << W;

  // The hidden Age column now joins in. A fresh TSeen is used because the labels are appended, not
  // replaced.
  Options.GetFieldCreateOptions()->ShowInvisibleFields = true;
  TSeen All;
  Application->SetModalHook(Inspect(All));
  E->ShowSingleRecordWindow(&Options);
  EXPECT_EQ(All.Labels, (std::vector<String>{"&Full name", "&Age"})) << "only the grid's columns, never other fields";
}

TEST_F(DBActionsEngineTest, FieldWidthStepRoundsPanelsUpToTheNextMultiple) {
  TKxCreateDBFieldsOnControlOptions O;
  O.SetFieldWidthStep(50);
  TPanel P(nullptr);
  // With a step of 50, 120 goes up to 150 and 1 up to 50, while 150 is already a multiple and
  // stays.
  for (auto [Width, Expected] : std::vector<std::pair<Integer, Integer>>{{120, 150}, {150, 150}, {1, 50}}) {
    P.SetWidth(Width);
    ApplyFieldWidthStep(&P, &O);
    EXPECT_EQ(P.GetWidth(), Expected) << Width;
  }
}

}  // namespace
