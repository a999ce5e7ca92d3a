// Database actions whose data source, dataset or grid source is switched or
// freed while they stay bound, driven by the framework's idle-time update;
// typed extremes in the position dialog and copying past read-only fields.
#include <functional>
#include <limits>

#include "DBActionsTestSupport.h"
#include "KxDBActionsConst.h"
#include "vcl/StdCtrls.h"

using namespace kx;
using namespace kxtest;

namespace {

// Shows the statement of any named memory dataset.
class TNamedSQLEngine : public TKxDatabaseActionBaseDatasetEngine {
  // Provides the StaticClass that RegisterActionEngine takes; the matching VCL_CLASS line below
  // has to name the same base class.
  VCL_DECLARE_CLASS(TNamedSQLEngine, TKxDatabaseActionBaseDatasetEngine)
 public:
  using TKxDatabaseActionBaseDatasetEngine::TKxDatabaseActionBaseDatasetEngine;
  // An unnamed table is refused, so a table needs its name before an action looks for its dataset
  // engine.
  bool Supports(TComponent* C) override { return dynamic_cast<TKxMemoryData*>(C) && !C->GetName().empty(); }
  // Reads the name from the current dataset on each call, which is how the test can tell the
  // statement of one table from another's.
  String GetSQL() override { return "SELECT * FROM " + DataSet()->GetName(); }
  bool SupportsGetSQL() override { return true; }
};

}  // namespace

// Stands outside the unnamed namespace, which is closed for this line and opened again after it.
VCL_CLASS(TNamedSQLEngine, TKxDatabaseActionBaseDatasetEngine)

namespace {

// Fixture whose actions live on a form. The tests change or free what the actions are bound to,
// call RunIdle, and then read the enabled flags the update left behind.
class DBActionsLifetimeTest : public ActionFormFixture {
 protected:
  // An action owned by the form and shown on a button of it, so that the
  // idle-time update reaches it.
  template <class T>
  T* OnButton(TComponent* DataComponent) {
    // The form owns both the action and the button, so tests hold plain pointers and delete
    // neither.
    auto* A = new T(Form.get());
    A->SetDataComponent(DataComponent);
    auto* B = new TButton(Form.get());
    B->SetParent(Form.get());
    B->SetAction(A);
    return A;
  }
  // Makes an open table with a single Name field. It has no owner, so the test decides when it is
  // freed.
  static std::unique_ptr<TKxMemoryData> NewTable(const String& Name, std::initializer_list<const char*> Names) {
    auto T = std::make_unique<TKxMemoryData>(nullptr);
    T->SetName(Name);
    T->FieldDefs()->Add("Name", ftString, 12);
    T->Open();
    for (const char* N : Names) T->AppendRecord({N});
    // Appending leaves the table on its last record; the tests count their moves from record 1.
    T->First();
    return T;
  }
  static void AnswerDialog(std::function<void(TCustomForm*)> SetControls, TModalResult Result = mrOk) {
    // SetControls and Result are captured by value because the hook runs after this function has
    // returned. Whatever SetControls itself refers to must still be alive then.
    Application->SetModalHook([=](TCustomForm* F) {
      if (SetControls) SetControls(F);
      F->SetModalResult(Result);
    });
  }
};

TEST_F(DBActionsLifetimeTest, ADataSourceSwitchedToAnotherDatasetAndThatOneFreed) {
  RegisterActionEngine(TNamedSQLEngine::StaticClass());
  // Named before the actions are bound, since TNamedSQLEngine refuses a table without a name.
  Table->SetName("People");
  Fill(3);
  auto* Next = OnButton<TKxDatabaseNextAction>(Source.get());
  auto* Edit = OnButton<TKxDatabaseEditAction>(Source.get());
  auto* SQL = OnButton<TKxDatabaseShowSQLStatementAction>(Source.get());
  RunIdle();
  EXPECT_TRUE(Next->GetEnabled());
  ASSERT_NE(SQL->DatasetEngine(), nullptr);
  EXPECT_EQ(SQL->DatasetEngine()->GetSQL(), "SELECT * FROM People");

  auto Orders = NewTable("Orders", {"x", "y"});
  // Only the source is told of the new dataset. The actions are not bound again, so they have to
  // follow on their own.
  Source->SetDataSet(Orders.get());
  RunIdle();
  EXPECT_EQ(Next->DataSet(), Orders.get());
  EXPECT_TRUE(Next->Execute());
  EXPECT_EQ(Orders->RecNo(), 2);
  EXPECT_EQ(Table->RecNo(), 1) << "the dataset the source left is not moved";
  ASSERT_NE(SQL->DatasetEngine(), nullptr);
  EXPECT_EQ(SQL->DatasetEngine()->GetSQL(), "SELECT * FROM Orders");

  Orders.reset();  // freed under the living data source
  RunIdle();
  // The source lives on but has let go of the freed dataset, so the action reaches null through it
  // and not a dangling pointer.
  EXPECT_EQ(Next->DataSet(), nullptr);
  EXPECT_FALSE(Next->GetEnabled());
  EXPECT_FALSE(Edit->GetEnabled());
  EXPECT_FALSE(SQL->GetEnabled());
  EXPECT_EQ(SQL->DatasetEngine(), nullptr);
}

TEST_F(DBActionsLifetimeTest, AGridWhoseDataSourceIsReplacedAndFreed) {
  Fill(3);
  auto* Last = OnButton<TKxDatabaseLastAction>(Grid.get());
  auto Orders = NewTable("Orders", {"x", "y"});
  auto OrdersSource = std::make_unique<TDataSource>(nullptr);
  OrdersSource->SetDataSet(Orders.get());
  // The action is bound to the grid, so it has to take the source from the grid anew.
  Grid->SetDataSource(OrdersSource.get());
  RunIdle();
  EXPECT_EQ(Last->DataSource(), OrdersSource.get());
  EXPECT_TRUE(Last->Execute());
  // Orders has two records and Table three, so landing on 2 in Orders shows which dataset was
  // moved.
  EXPECT_EQ(Orders->RecNo(), 2);
  EXPECT_EQ(Table->RecNo(), 1);

  // Only the source is freed. Orders still exists, but no path leads from the grid to it any more.
  OrdersSource.reset();
  RunIdle();
  EXPECT_EQ(Last->DataSet(), nullptr);
  EXPECT_FALSE(Last->GetEnabled());
}

TEST_F(DBActionsLifetimeTest, AnActionWhoseEngineIsGoneIsDisabledByTheUpdate) {
  Fill(3);
  auto* Insert = OnButton<TKxDatabaseInsertAction>(Source.get());
  auto* Unbound = OnButton<TKxDatabaseInsertAction>(Form.get());  // no engine takes a form
  RunIdle();
  EXPECT_TRUE(Insert->GetEnabled());
  EXPECT_FALSE(Unbound->GetEnabled());

  // Detaches the grid first, so that the source is freed with only the action still bound to it.
  Grid->SetDataSource(nullptr);
  Source.reset();
  RunIdle();
  EXPECT_EQ(Insert->ControlEngine(), nullptr);
  EXPECT_FALSE(Insert->GetEnabled());
  EXPECT_FALSE(Insert->Execute());
  // Execute answered false, and the table shows that no insert was begun.
  EXPECT_EQ(Table->State(), dsBrowse);
}

TEST_F(DBActionsLifetimeTest, PositionDialogTakesTheIntegerRangesEnds) {
  Fill(20);
  auto* P = OnButton<TKxDatabasePositionAction>(Source.get());
  const String Min = IntToStr(std::numeric_limits<Integer>::min());
  const String Max = IntToStr(std::numeric_limits<Integer>::max());
  struct TCase {
    Integer Kind;
    String Text;
    Integer Expected;  // 0: the conversion error, no move
  };
  // Kind 0 is an absolute record, 1 a move forward, 2 a move back and 3 a percentage. Results
  // beyond the table stop at record 1 or 20. Going back by Min means going forward, though Min has
  // no positive counterpart in Integer. For 2000000000 percent of 20 records, the product no
  // longer fits 32 bits.
  const TCase Cases[] = {
      {0, Min, 1},           {1, Max, 20},          {2, Min, 20},  {2, Max, 1},
      {3, "2000000000", 20}, {3, "-2000000000", 1}, {1, Min, 1},   {0, "99999999999", 0},
  };
  for (const TCase& C : Cases) {
    // Each case starts from record 10 again, away from both ends, so that a move in either
    // direction shows.
    GoTo(10);
    AnswerDialog([&](TCustomForm* F) {
      dynamic_cast<TEdit*>(F->FindComponent("NewPosition"))->SetText(C.Text);
      dynamic_cast<TRadioGroup*>(F->FindComponent("Kind"))->SetItemIndex(C.Kind);
    });
    if (C.Expected == 0) {
      EXPECT_THROW(P->ExecuteTarget(nullptr), EConvertError) << C.Text;
      EXPECT_EQ(Table->RecNo(), 10);
    } else {
      P->ExecuteTarget(nullptr);
      EXPECT_EQ(Table->RecNo(), C.Expected) << C.Kind << " " << C.Text;
    }
    // Checked for the failing case too: an exception must not leave the controls disabled.
    EXPECT_FALSE(Table->ControlsDisabled());
  }
}

TEST_F(DBActionsLifetimeTest, CopySkipsReadOnlyFieldsAndLeavesNoHalfRecordOnFailure) {
  Fill(2);
  // Locked only after Fill, so record 2 does hold a Code that a copy could have taken.
  Table->FieldByName("Code")->SetReadOnly(true);
  auto* Copy = OnButton<TKxDatabaseCopyAction>(Source.get());
  GoTo(2);
  Copy->ExecuteTarget(nullptr);
  // The copy stays open as a new record in insert state; it is stored only by the Post below.
  ASSERT_EQ(Table->State(), dsInsert);
  EXPECT_EQ(Table->FieldByName("Name")->AsString(), "P2");
  EXPECT_EQ(Table->FieldByName("Age")->AsInteger(), 22);
  EXPECT_TRUE(Table->FieldByName("Code")->IsNull()) << "a read-only field keeps the new record's own value";
  Table->Post();
  EXPECT_EQ(Table->RecordCount(), 3);

  // Name comes before Age in the field order, so the new record already has a value when the
  // handler throws. CanModify keeps the handler from writing the read-only Code.
  Copy->OnCopyRecord = TKxDatabaseOnCopyRecord([](TField* F, const Variant& Old) {
    if (F->GetFieldName() == "Age") throw EDatabaseError("no copies of ages");
    if (F->CanModify()) F->SetValue(Old);
  });
  EXPECT_THROW(Copy->ExecuteTarget(nullptr), EDatabaseError);
  EXPECT_EQ(Table->State(), dsBrowse) << "the half-filled record is cancelled";
  EXPECT_EQ(Table->RecordCount(), 3);
}

TEST_F(DBActionsLifetimeTest, ModifyAllTellsHowManyRowsChanged) {
  Fill(5);
  auto* M = OnButton<TKxDatabaseModifyAllAction>(Grid.get());
  for (Integer R : {2, 4}) {
    // Selecting works on the current record, so the table has to be moved to each row first.
    GoTo(R);
    Grid->SelectedRows()->SetCurrentRowSelected(true);
  }
  // The dialog preselects the grid's selected field, which is why the answer below fills in only
  // ChangeTo.
  Grid->SetSelectedField(Table->FieldByName("Age"));
  AnswerDialog([](TCustomForm* F) { dynamic_cast<TEdit*>(F->FindComponent("ChangeTo"))->SetText("99"); });
  ClearShownDialogs();
  // Queued beforehand, because the message with the count appears while ExecuteTarget is still
  // running.
  QueueMessageAnswer(mrOk);
  M->ExecuteTarget(nullptr);
  ASSERT_FALSE(ShownDialogs().empty());
  // Rows 2 and 4 were selected, so the text must carry a count of 2.
  EXPECT_EQ(ShownDialogs().back().Text, Format(SModifyAllRowsChanged, {2}));
  EXPECT_FALSE(Table->ControlsDisabled()) << "the count is told after the grid is back";
}

}  // namespace
