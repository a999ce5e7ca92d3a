// Database actions over an unbound data source, an empty dataset and a
// read-only one, and after their data component is freed, driven by the
// framework's idle-time update; loose typed input in the position dialog.
#include <functional>

#include "DBActionsTestSupport.h"
#include "vcl/StdCtrls.h"

using namespace kx;
using namespace kxtest;

namespace {

// A table whose rows cannot be changed once it is filled.
class TReadOnlyTable : public TKxMemoryData {
 public:
  using TKxMemoryData::TKxMemoryData;
  // Locked starts as false because the rows must be appended first; once it is set, the dataset
  // reports that it cannot be modified.
  bool GetCanModify() override { return !Locked; }
  bool Locked = false;
};

// Fixture that puts every kind of action on the form at once and reads their flags after RunIdle.
// The form owns the actions, so the vector holds plain pointers and frees nothing.
class DBActionsModesTest : public ActionFormFixture {
 protected:
  // One action of every kind, each on a button of the form.
  void BindAll(TComponent* DataComponent) {
    Actions = {new TKxDatabaseFirstAction(Form.get()),      new TKxDatabaseLastAction(Form.get()),
               new TKxDatabaseNextAction(Form.get()),       new TKxDatabasePriorAction(Form.get()),
               new TKxDatabaseNextBlockAction(Form.get()),  new TKxDatabasePriorBlockAction(Form.get()),
               new TKxDatabaseInsertAction(Form.get()),     new TKxDatabaseEditAction(Form.get()),
               new TKxDatabaseDeleteAction(Form.get()),     new TKxDatabasePostAction(Form.get()),
               new TKxDatabaseCancelAction(Form.get()),     new TKxDatabaseCopyAction(Form.get()),
               new TKxDatabaseRefreshAction(Form.get()),    new TKxDatabasePositionAction(Form.get()),
               new TKxDatabaseOpenAction(Form.get()),       new TKxDatabaseCloseAction(Form.get()),
               new TKxDatabaseModifyAllAction(Form.get()),  new TKxDatabaseSingleRecordWindowAction(Form.get()),
               new TKxDatabaseShowSQLStatementAction(Form.get())};
    for (TKxDatabaseBaseAction* A : Actions) {
      A->SetDataComponent(DataComponent);
      auto* B = new TButton(Form.get());
      B->SetParent(Form.get());
      B->SetAction(A);
    }
  }
  // Reads the flags as the last idle update left them and updates nothing itself, so RunIdle has
  // to come first. The class names follow the order of BindAll, and an empty string means that no
  // action is enabled.
  String Enabled() const {
    String S;
    for (TKxDatabaseBaseAction* A : Actions)
      if (A->GetEnabled()) S += (S.empty() ? "" : " ") + A->ClassName();
    return S;
  }
  std::vector<TKxDatabaseBaseAction*> Actions;
};

TEST_F(DBActionsModesTest, NoDatasetOrAFreedDataComponentDisablesEveryAction) {
  Fill(3);
  BindAll(Source.get());
  RunIdle();
  // Makes sure something was enabled, so that the empty result further down is a real change.
  EXPECT_FALSE(Enabled().empty());

  // The source stays bound and only its dataset is taken away. Even Open is disabled then, as
  // there is nothing to open.
  Source->SetDataSet(nullptr);
  EXPECT_NO_THROW(RunIdle());
  EXPECT_EQ(Enabled(), "");
  // Executes the disabled actions as well: with no dataset behind the source, none of them may
  // throw.
  for (TKxDatabaseBaseAction* A : Actions) EXPECT_NO_THROW(A->Execute()) << A->ClassName();

  // Giving the table back is enough for the actions to recover; they are not bound again.
  Source->SetDataSet(Table.get());
  RunIdle();
  EXPECT_FALSE(Enabled().empty());
  // The grid lets go of the source first, so the actions are what is tested when the source is
  // freed.
  Grid->SetDataSource(nullptr);
  Source.reset();  // the data component the actions were bound to
  EXPECT_NO_THROW(RunIdle());
  EXPECT_EQ(Enabled(), "");
  for (TKxDatabaseBaseAction* A : Actions) {
    EXPECT_EQ(A->GetDataComponent(), nullptr) << A->ClassName();
    EXPECT_FALSE(A->Execute()) << A->ClassName();
  }
}

TEST_F(DBActionsModesTest, AnEmptyDatasetAllowsOnlyWhatNeedsNoRecord) {
  // No Fill comes before this, so the table is open but has no records.
  BindAll(Source.get());
  EXPECT_NO_THROW(RunIdle());
  for (TKxDatabaseBaseAction* A : Actions) {
    // These four kinds are exempt, and the loop claims nothing about them. Open is among those
    // that must be disabled, since the dataset is already open.
    const bool Needed = dynamic_cast<TKxDatabaseInsertAction*>(A) || dynamic_cast<TKxDatabaseRefreshAction*>(A) ||
                        dynamic_cast<TKxDatabaseCloseAction*>(A) || dynamic_cast<TKxDatabaseSingleRecordWindowAction*>(A);
    if (!Needed) {
      EXPECT_FALSE(A->GetEnabled()) << A->ClassName();
    }
  }
  // The update only looks at the dataset; it must not start an insert or an edit in the empty
  // table.
  EXPECT_EQ(Table->State(), dsBrowse);
}

TEST_F(DBActionsModesTest, AReadOnlyDatasetDisablesEveryChange) {
  auto RO = std::make_unique<TReadOnlyTable>(nullptr);
  RO->FieldDefs()->Add("Name", ftString, 12);
  RO->Open();
  RO->AppendRecord({"a"});
  RO->AppendRecord({"b"});
  RO->First();
  // Set only after the rows are in, because appending needs a dataset that can be modified.
  RO->Locked = true;
  Source->SetDataSet(RO.get());
  BindAll(Source.get());
  EXPECT_NO_THROW(RunIdle());
  for (TKxDatabaseBaseAction* A : Actions) {
    // Only the kinds that would change a record are checked. Navigation and the rest may stay
    // enabled on a read-only dataset.
    const bool Changes = dynamic_cast<TKxDatabaseInsertAction*>(A) || dynamic_cast<TKxDatabaseEditAction*>(A) ||
                         dynamic_cast<TKxDatabaseDeleteAction*>(A) || dynamic_cast<TKxDatabaseCopyAction*>(A) ||
                         dynamic_cast<TKxDatabaseModifyAllAction*>(A);
    if (Changes) {
      EXPECT_FALSE(A->GetEnabled()) << A->ClassName();
    }
  }
  // RO is freed when the test body ends, before the fixture's source, so the source is given its
  // old table back first.
  Source->SetDataSet(Table.get());
}

TEST_F(DBActionsModesTest, PositionDialogWithLooseInput) {
  Fill(20);
  auto* P = new TKxDatabasePositionAction(Form.get());
  P->SetDataComponent(Source.get());
  struct TCase {
    String Text;
    Integer Expected;  // 0: the conversion error, no move
  };
  // Empty text means no move and stays on record 10, while two blanks are a conversion error. A
  // leading blank or plus sign is accepted, but a blank or letter after the number is not.
  const TCase Cases[] = {
      {"", 10}, {"+5", 5}, {" 5", 5}, {"5 ", 0}, {"\xEF\xBC\x95", 0}, {"\xD9\xA5", 0}, {"5x", 0}, {"-", 0}, {"  ", 0},
  };
  for (const TCase& C : Cases) {
    Table->First();
    // Nine steps from record 1 lead to record 10, the start of every case.
    Table->MoveBy(9);
    // Kind is left as the dialog opens it. That is the absolute position, since "+5" leads to
    // record 5 and not to 15.
    Application->SetModalHook([&](TCustomForm* F) {
      dynamic_cast<TEdit*>(F->FindComponent("NewPosition"))->SetText(C.Text);
      F->SetModalResult(mrOk);
    });
    if (C.Expected == 0) {
      EXPECT_THROW(P->ExecuteTarget(nullptr), EConvertError) << "'" << C.Text << "'";
      EXPECT_EQ(Table->RecNo(), 10);
    } else {
      EXPECT_NO_THROW(P->ExecuteTarget(nullptr)) << "'" << C.Text << "'";
      EXPECT_EQ(Table->RecNo(), C.Expected) << "'" << C.Text << "'";
    }
    // Holds after both outcomes, the move and the conversion error.
    EXPECT_FALSE(Table->ControlsDisabled());
  }
}

}  // namespace
