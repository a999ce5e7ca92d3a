// The database actions over a memory dataset and a data grid's selected
// rows: when each action is enabled, what executing it does, the events,
// the position, modify-all and SQL dialogs (answered headless), action lists
// and the actions the record edit dialog gives its buttons.
#include <functional>
#include <map>

#include "DBActionsTestSupport.h"
#include "db/DBConsts.h"
#include "vcl/Clipbrd.h"

using namespace kx;
using namespace kxtest;

namespace {

// A dataset engine that can show the statement of datasets named "People".
class TPeopleSQLEngine : public TKxDatabaseActionBaseDatasetEngine {
  // Declares the class reference that the SQL test hands to RegisterActionEngine.
  VCL_DECLARE_CLASS(TPeopleSQLEngine, TKxDatabaseActionBaseDatasetEngine)
 public:
  using TKxDatabaseActionBaseDatasetEngine::TKxDatabaseActionBaseDatasetEngine;
  // The name must match exactly, so the same table is refused until a test names it "People".
  bool Supports(TComponent* C) override { return dynamic_cast<TKxMemoryData*>(C) && C->GetName() == "People"; }
  String GetSQL() override { return "SELECT Name, Age FROM people"; }
  bool SupportsGetSQL() override { return true; }
};

}  // namespace

// Has to stand outside the unnamed namespace and repeat the base class given in the declaration.
VCL_CLASS(TPeopleSQLEngine, TKxDatabaseActionBaseDatasetEngine)

namespace {

// Fixture for actions that belong to no form. Tests call UpdateTarget and ExecuteTarget themselves
// with a null target, so neither idle time nor an active form is needed.
class DBActionsTest : public PeopleFixture {
 protected:
  void SetUp() override {
    // The tick count is frozen before the unit starts and released as the last step of TearDown,
    // so it stands still for the whole test.
    FreezeTickCount(true);
    StartUnits("KxDBActions");
    PeopleFixture::SetUp();
  }
  void TearDown() override {
    // Frees the actions first, while the components they are bound to still exist.
    Actions.clear();
    PeopleFixture::TearDown();
    FreezeTickCount(false);
  }
  // Moves the table to the record it reads, so a caller that cares about the position must call
  // GoTo again afterwards. The Variant keeps a null apart from 0.
  Variant AgeAt(Integer RecNo) {
    GoTo(RecNo);
    return Table->FieldByName("Age")->GetValue();
  }
  // The vector owns the action, so the returned pointer is good until TearDown. It is the base
  // class pointer that gets stored, whatever T is.
  template <class T>
  T* Make(TComponent* DataComponent) {
    auto* A = new T(nullptr);
    A->SetDataComponent(DataComponent);
    Actions.emplace_back(A);
    return A;
  }
  // The flag shows only what the last update found, so the update is run first. Tests that need
  // the flag without an update call GetEnabled directly.
  static bool Enabled(TKxDatabaseBaseAction* A) {
    A->UpdateTarget(nullptr);
    return A->GetEnabled();
  }
  // Answers the next parameter dialogs: SetControls fills them in, then
  // they close with Result.
  static void AnswerDialog(std::function<void(TCustomForm*)> SetControls, TModalResult Result = mrOk) {
    // Captured by value, since the hook outlives this call; without SetControls the dialog is
    // closed as it opened.
    Application->SetModalHook([=](TCustomForm* F) {
      if (SetControls) SetControls(F);
      F->SetModalResult(Result);
    });
  }
  // Finds a control by its component name. One of another type counts as missing, because the cast
  // gives null, and the name is put into the failure message.
  template <class T>
  static T* Control(TCustomForm* F, const String& Name) {
    auto* C = dynamic_cast<T*>(F->FindComponent(Name));
    EXPECT_NE(C, nullptr) << Name;
    return C;
  }

  std::vector<std::unique_ptr<TKxDatabaseBaseAction>> Actions;
};

// Every action class once, bound to the data source.
struct TActionSet {
  // A map sorts by name, so EnabledNames lists the actions alphabetically, whatever order they are
  // entered in. The pointers belong to the fixture's vector.
  std::map<String, TKxDatabaseBaseAction*> All;
  // Updates each action just before reading its flag, so every call reflects the dataset's state
  // at that moment.
  String EnabledNames() const {
    String R;
    for (const auto& [Name, A] : All) {
      A->UpdateTarget(nullptr);
      if (A->GetEnabled()) R += (R.empty() ? "" : ",") + Name;
    }
    return R;
  }
};

TEST_F(DBActionsTest, EnablingFollowsTheDatasetsStateForEveryAction) {
  TActionSet S;
  S.All = {{"First", Make<TKxDatabaseFirstAction>(Source.get())},
           {"Last", Make<TKxDatabaseLastAction>(Source.get())},
           {"Prior", Make<TKxDatabasePriorAction>(Source.get())},
           {"Next", Make<TKxDatabaseNextAction>(Source.get())},
           {"PriorBlock", Make<TKxDatabasePriorBlockAction>(Source.get())},
           {"NextBlock", Make<TKxDatabaseNextBlockAction>(Source.get())},
           {"Refresh", Make<TKxDatabaseRefreshAction>(Source.get())},
           {"Position", Make<TKxDatabasePositionAction>(Source.get())},
           {"Insert", Make<TKxDatabaseInsertAction>(Source.get())},
           {"Copy", Make<TKxDatabaseCopyAction>(Source.get())},
           {"Edit", Make<TKxDatabaseEditAction>(Source.get())},
           {"Delete", Make<TKxDatabaseDeleteAction>(Source.get())},
           {"Post", Make<TKxDatabasePostAction>(Source.get())},
           {"Cancel", Make<TKxDatabaseCancelAction>(Source.get())},
           {"Window", Make<TKxDatabaseSingleRecordWindowAction>(Source.get())},
           {"Open", Make<TKxDatabaseOpenAction>(Source.get())},
           {"Close", Make<TKxDatabaseCloseAction>(Source.get())},
           {"ModifyAll", Make<TKxDatabaseModifyAllAction>(Source.get())},
           {"SQL", Make<TKxDatabaseShowSQLStatementAction>(Source.get())}};

  // Insert and Window need no record, Close and Refresh only an open dataset. Open is missing
  // because the dataset is open already.
  EXPECT_EQ(S.EnabledNames(), "Close,Insert,Refresh,Window") << "open, empty, browsing";
  auto* Position = static_cast<TKxDatabasePositionAction*>(S.All["Position"]);
  // Both numbers are padded to four characters, and the blank at the end stays when no count of
  // selected rows follows.
  EXPECT_EQ(Position->GetCaption(), "   0 /   0 ");

  Fill(5);
  GoTo(3);
  // Record 3 of 5 has neighbours on both sides, so all navigation is on. ModifyAll is missing
  // because a data source has no selected rows, SQL because no dataset engine is registered.
  EXPECT_EQ(S.EnabledNames(),
            "Close,Copy,Delete,Edit,First,Insert,Last,Next,NextBlock,Position,Prior,PriorBlock,Refresh,Window");
  EXPECT_EQ(Position->GetCaption(), "   3 /   5 ");
  // On the first record First, Prior and PriorBlock drop out; the rest stays as it was.
  Table->First();
  EXPECT_EQ(S.EnabledNames(), "Close,Copy,Delete,Edit,Insert,Last,Next,NextBlock,Position,Refresh,Window");
  Table->Edit();
  // Post and Cancel come in, while Close, Copy, Delete, Edit and Insert go. Navigation stays on
  // during an edit.
  EXPECT_EQ(S.EnabledNames(), "Cancel,Last,Next,NextBlock,Position,Post,Refresh,Window")
      << "editing: no second edit, no close";
  Table->Cancel();
  // Comes after the Cancel, so that browsing with disabled controls is tested, and is undone by
  // EnableControls before the table closes.
  Table->DisableControls();
  EXPECT_EQ(S.EnabledNames(), "Close") << "disabled controls stop all but open and close";
  Table->EnableControls();
  Table->Close();
  EXPECT_EQ(S.EnabledNames(), "Open");

  // The same actions are bound to the table itself, which no control engine takes.
  for (auto& [Name, A] : S.All) A->SetDataComponent(Table.get());
  EXPECT_EQ(S.EnabledNames(), "") << "a dataset itself has no engine";
  EXPECT_FALSE(S.All["Next"]->HandlesTarget(nullptr));
  // Without an engine the count is -1, not the 0 of an empty dataset.
  EXPECT_EQ(S.All["Next"]->EngineRecordCount(), -1);
}

TEST_F(DBActionsTest, NavigationAndBlockMovesRepaintOnce) {
  Fill(100);
  auto* First = Make<TKxDatabaseFirstAction>(Source.get());
  auto* Last = Make<TKxDatabaseLastAction>(Source.get());
  auto* Prior = Make<TKxDatabasePriorAction>(Source.get());
  auto* Next = Make<TKxDatabaseNextAction>(Source.get());
  auto* PriorBlock = Make<TKxDatabasePriorBlockAction>(Grid.get());
  auto* NextBlock = Make<TKxDatabaseNextBlockAction>(Grid.get());
  Integer Changes = 0;
  // Counts the source's change events, which stand for the repaints of the controls on it.
  Source->OnDataChange = TDataChangeEvent([&](TObject*, TField*) { ++Changes; });

  GoTo(30);
  // GoTo raises events of its own, so the counter starts again just before the block move.
  Changes = 0;
  // BlockSize is left at its default here, which from record 30 reaches past the beginning.
  PriorBlock->ExecuteTarget(nullptr);
  EXPECT_EQ(Table->RecNo(), 1) << "the dataset stops at its first record";
  EXPECT_EQ(Changes, 1) << "one repaint, after the move";
  EXPECT_FALSE(Table->ControlsDisabled());
  // From record 1 a block of 10 leads to record 11.
  NextBlock->BlockSize = 10;
  NextBlock->ExecuteTarget(nullptr);
  EXPECT_EQ(Table->RecNo(), 11);

  Next->ExecuteTarget(nullptr);
  EXPECT_EQ(Table->RecNo(), 12);
  Prior->ExecuteTarget(nullptr);
  EXPECT_EQ(Table->RecNo(), 11);
  Last->ExecuteTarget(nullptr);
  EXPECT_EQ(Table->RecNo(), 100);
  // On record 100 nothing lies ahead, so the single step and the block move are both off.
  EXPECT_FALSE(Enabled(Next));
  EXPECT_FALSE(Enabled(NextBlock));
  First->ExecuteTarget(nullptr);
  EXPECT_EQ(Table->RecNo(), 1);
}

// Runs the editing actions in the order a user would, each one starting from the dataset state the
// one before it left.
TEST_F(DBActionsTest, EditingActionsAndAConfirmedDelete) {
  Fill(3);
  auto* Insert = Make<TKxDatabaseInsertAction>(Source.get());
  auto* Edit = Make<TKxDatabaseEditAction>(Source.get());
  auto* Post = Make<TKxDatabasePostAction>(Source.get());
  auto* Cancel = Make<TKxDatabaseCancelAction>(Source.get());
  auto* Delete = Make<TKxDatabaseDeleteAction>(Source.get());
  auto* Close = Make<TKxDatabaseCloseAction>(Source.get());
  auto* Open = Make<TKxDatabaseOpenAction>(Source.get());

  Insert->ExecuteTarget(nullptr);
  EXPECT_EQ(Table->State(), dsInsert);
  Table->FieldByName("Name")->SetAsString("New");
  Post->ExecuteTarget(nullptr);
  EXPECT_EQ(Table->State(), dsBrowse);
  EXPECT_EQ(Table->RecordCount(), 4);
  Edit->ExecuteTarget(nullptr);
  Table->FieldByName("Name")->SetAsString("Changed");
  Cancel->ExecuteTarget(nullptr);
  // Cancel brings back "New", the value the Post above stored, and not the name from before the
  // insert.
  EXPECT_EQ(Table->FieldByName("Name")->AsString(), "New");

  GoTo(2);
  // The answer has to be queued before the call, because the question is asked inside
  // ExecuteTarget.
  QueueMessageAnswer(mrNo);
  Delete->ExecuteTarget(nullptr);
  EXPECT_EQ(Table->RecordCount(), 4) << "No keeps the record";
  // One dialog so far also means that insert, post, edit and cancel asked nothing.
  ASSERT_EQ(ShownDialogs().size(), 1u);
  EXPECT_EQ(ShownDialogs().back().Text, SDeleteRecordQuestion);
  QueueMessageAnswer(mrYes);
  Delete->ExecuteTarget(nullptr);
  EXPECT_EQ(Table->RecordCount(), 3);
  // No answer is queued for this delete. The dialog count stays at 2, so the question was not
  // asked.
  Delete->ConfirmDelete = false;
  Delete->ExecuteTarget(nullptr);
  EXPECT_EQ(Table->RecordCount(), 2);
  EXPECT_EQ(ShownDialogs().size(), 2u) << "no question once the application turned it off";

  Close->ExecuteTarget(nullptr);
  EXPECT_FALSE(Table->Active());
  // Open has to work on the closed dataset, which it reaches through the source. Only the active
  // state is checked, because a memory table loses its records when closed.
  Open->ExecuteTarget(nullptr);
  EXPECT_TRUE(Table->Active());
}

TEST_F(DBActionsTest, EventsRunBeforeTheBuiltInWorkAndFrameworkErrorsPropagate) {
  Fill(3);
  auto* Next = Make<TKxDatabaseNextAction>(Grid.get());
  std::vector<String> Log;
  // Checks what the event receives: the action as sender, the engine it uses and the component it
  // is bound to, here the grid and not the grid's source.
  Next->OnExecute = TKxDatabaseExecuteEvent([&](TObject* Sender, TKxDatabaseActionBaseControlEngine* E, TComponent* C) {
    EXPECT_EQ(Sender, Next);
    EXPECT_EQ(E, Next->ControlEngine());
    EXPECT_EQ(C, Grid.get());
    Log.push_back("execute at " + IntToStr(Table->RecNo()));
  });
  Next->OnExecuteDataSource = TKxDatabaseExecuteDataSourceEvent([&](TObject*, TDataSource* S) {
    EXPECT_EQ(S, Source.get());
    Log.push_back("source at " + IntToStr(Table->RecNo()));
  });
  // Both events are set, but only OnExecute is called. It logs record 1, and then the built-in
  // step moves to record 2.
  Next->ExecuteTarget(nullptr);
  // With OnExecute emptied, the data source event gets its turn. It logs record 2 before the step
  // to record 3.
  Next->OnExecute = TKxDatabaseExecuteEvent();
  Next->ExecuteTarget(nullptr);
  EXPECT_EQ(Log, (std::vector<String>{"execute at 1", "source at 2"}));
  EXPECT_EQ(Table->RecNo(), 3);

  auto* Post = Make<TKxDatabasePostAction>(Source.get());
  EXPECT_THROW(Post->ExecuteTarget(nullptr), EDatabaseError) << "nothing to post in browse state";
}

TEST_F(DBActionsTest, PositionCaptionCountsSelectedRowsFromTheMinimum) {
  Fill(5);
  auto* P = Make<TKxDatabasePositionAction>(Grid.get());
  // Selecting and moving are separate: three rows are selected, yet the caption must show record
  // 4, which is not one of them.
  Select({2, 3, 5});
  GoTo(4);
  P->UpdateTarget(nullptr);
  EXPECT_EQ(P->GetCaption(), "   4 /   5 (3)");
  // Three selected rows are fewer than 4, so the count in brackets disappears.
  P->MinCountSelectedRows = 4;
  P->UpdateTarget(nullptr);
  EXPECT_EQ(P->GetCaption(), "   4 /   5 ");
  // The minimum is met again, so that only ShowSelectedRows can be what hides the count.
  P->MinCountSelectedRows = 2;
  P->ShowSelectedRows = false;
  P->UpdateTarget(nullptr);
  EXPECT_EQ(P->GetCaption(), "   4 /   5 ");
}

TEST_F(DBActionsTest, PositionDialogMovesByEachKind) {
  Fill(200);
  auto* P = Make<TKxDatabasePositionAction>(Source.get());
  struct TCase {
    Integer Kind;
    String Text;
    Integer Expected;
  };
  // All cases start at record 10 of 200. Kind 0 goes to record 7, kind 1 to 10 + 5 = 15 and kind 2
  // to 10 - 3 = 7. Kind 3 takes a percentage, so 10 gives 20 and 25 gives 50. Empty text does not
  // move.
  for (const TCase& C : std::vector<TCase>{{0, "7", 7}, {1, "5", 15}, {2, "3", 7}, {3, "10", 20}, {3, "25", 50}, {0, "", 10}}) {
    GoTo(10);
    // Filled while the dialog is open and compared after it has closed.
    String Current;
    AnswerDialog([&](TCustomForm* F) {
      Current = Control<TEdit>(F, "CurrentPosition")->GetText();
      EXPECT_TRUE(Control<TEdit>(F, "CurrentPosition")->GetReadOnly());
      Control<TEdit>(F, "NewPosition")->SetText(C.Text);
      Control<TRadioGroup>(F, "Kind")->SetItemIndex(C.Kind);
    });
    P->ExecuteTarget(nullptr);
    EXPECT_EQ(Current, "10 / 200") << "the record number the caption shows";
    EXPECT_EQ(Table->RecNo(), C.Expected) << C.Kind << " " << C.Text;
  }

  GoTo(10);
  // The text is a valid position, so only the cancelled result can keep the table on record 10.
  AnswerDialog([](TCustomForm* F) { Control<TEdit>(F, "NewPosition")->SetText("12"); }, mrCancel);
  P->ExecuteTarget(nullptr);
  EXPECT_EQ(Table->RecNo(), 10) << "a cancelled dialog does not move";

  AnswerDialog([](TCustomForm* F) { Control<TEdit>(F, "NewPosition")->SetText("twelve"); });
  EXPECT_THROW(P->ExecuteTarget(nullptr), EConvertError);
  // The exception passes through the action, and the controls must still end up enabled.
  EXPECT_FALSE(Table->ControlsDisabled());
  EXPECT_EQ(Table->RecNo(), 10);
}

TEST_F(DBActionsTest, CopyInsertsTheCurrentValuesUnlessStopped) {
  Fill(3);
  auto* Copy = Make<TKxDatabaseCopyAction>(Source.get());
  GoTo(2);
  // The handler holds a reference to this flag, so the same handler first stops the copy and later
  // lets it through.
  bool Allow = false;
  Copy->BeforeCopyRecord = TKxDatabaseBeforeCopyRecord([&](TDataSet* D, bool& RefreshAllowed) {
    // The flag arrives as true: a handler that leaves it alone lets the copy go on.
    EXPECT_TRUE(RefreshAllowed);
    RefreshAllowed = Allow;
  });
  Copy->ExecuteTarget(nullptr);
  // Stopped before anything happened: no insert was begun and the count is still 3.
  EXPECT_EQ(Table->State(), dsBrowse);
  EXPECT_EQ(Table->RecordCount(), 3);

  Allow = true;
  Integer After = 0;
  Copy->AfterCopyRecord = TKxDatabaseAfterCopyRecord([&](TDataSet*) { ++After; });
  Copy->ExecuteTarget(nullptr);
  EXPECT_EQ(Table->State(), dsInsert);
  EXPECT_EQ(Table->FieldByName("Name")->AsString(), "P2");
  EXPECT_EQ(Table->FieldByName("Age")->AsInteger(), 22);
  EXPECT_EQ(Table->FieldByName("Code")->AsString(), "C2");
  EXPECT_EQ(After, 1);
  // Drops the open copy and returns to record 2, where the next part begins.
  Table->Cancel();

  // A handler replaces the built-in assignment for each field. This one writes Name only, so every
  // other field of the copy stays null.
  Copy->OnCopyRecord = TKxDatabaseOnCopyRecord([](TField* F, const Variant& Old) {
    if (F->GetFieldName() == "Name") F->SetAsString(VarToStr(Old) + " (copy)");
  });
  // Leaves an edit pending on purpose, since a copy started in this state has to post it first.
  Table->Edit();
  Table->FieldByName("Age")->SetAsInteger(40);
  Copy->CopyRecord();
  EXPECT_EQ(Table->FieldByName("Name")->AsString(), "P2 (copy)");
  EXPECT_TRUE(Table->FieldByName("Age")->IsNull()) << "the handler decides what is written";
  Table->Cancel();
  // The second Cancel dropped only the copy. The 40 is still in record 2, so it had been posted by
  // then.
  EXPECT_EQ(AgeAt(2), Variant(40)) << "the pending edit was posted before the copy";
}

TEST_F(DBActionsTest, RefreshReturnsToTheRecordWhileItIsThere) {
  Fill(6);
  auto* R = Make<TKxDatabaseRefreshAction>(Source.get());
  GoTo(4);
  // A plain refresh keeps the records, so the action can find its way back to record 4.
  R->ExecuteTarget(nullptr);
  EXPECT_EQ(Table->RecNo(), 4);
  // Closing a memory dataset drops its records: the old bookmark is stale
  // and must not be followed.
  R->RefreshAsOpenClose = true;
  EXPECT_NO_THROW(R->ExecuteTarget(nullptr));
  EXPECT_TRUE(Table->Active());
  EXPECT_EQ(Table->RecordCount(), 0);
}

TEST_F(DBActionsTest, ModifyAllNeedsTwoSelectedRowsAndChangesOnlyThem) {
  Fill(5);
  auto* M = Make<TKxDatabaseModifyAllAction>(Grid.get());
  auto* OnSource = Make<TKxDatabaseModifyAllAction>(Source.get());
  EXPECT_FALSE(Enabled(M));
  // Select adds to the selection: after the second call rows 2 and 4 are both selected.
  Select({2});
  EXPECT_FALSE(Enabled(M)) << "one selected row is not enough";
  Select({4});
  EXPECT_TRUE(Enabled(M));
  EXPECT_FALSE(Enabled(OnSource)) << "a data source has no selected rows";
  // Lifts only the condition for enabling. What ModifyAll works on stays the same, as its result
  // of 0 further down shows.
  OnSource->EnabledOnlyIfSelectedRows = false;
  EXPECT_TRUE(Enabled(OnSource));

  // Makes Name read-only and so leaves Age as the only field on offer, as Code is invisible.
  Table->FieldByName("Name")->SetReadOnly(true);
  Grid->SetSelectedField(Table->FieldByName("Age"));
  std::vector<String> Offered;
  bool ChangeToDisabledByClear = false;
  AnswerDialog([&](TCustomForm* F) {
    auto* Field = Control<TComboBox>(F, "ModifyField");
    for (Integer I = 0; I < Field->Items()->Count(); ++I) Offered.push_back(Field->Items()->Strings(I));
    EXPECT_EQ(Field->GetText(), "Age") << "the grid's selected field comes preselected";
    // Ticking the box must disable the edit for the new value at once. It is unticked again so
    // that 99 is written and the fields are not cleared.
    Control<TCheckBox>(F, "ClearFieldValues")->SetChecked(true);
    ChangeToDisabledByClear = !Control<TEdit>(F, "ChangeTo")->GetEnabled();
    Control<TCheckBox>(F, "ClearFieldValues")->SetChecked(false);
    Control<TEdit>(F, "ChangeTo")->SetText("99");
  });
  QueueMessageAnswer(mrOk);  // the count of changed rows
  EXPECT_EQ(M->ModifyAll(), 2);
  EXPECT_EQ(Offered, (std::vector<String>{"Age"})) << "no read-only or invisible fields";
  EXPECT_TRUE(ChangeToDisabledByClear);
  // Rows 2 and 4 hold 99, while the others keep 20 plus their number, as 23 in row 3.
  for (Integer R = 1; R <= 5; ++R) EXPECT_EQ(AgeAt(R), Variant(R == 2 || R == 4 ? 99 : 20 + R)) << R;
  QueueMessageAnswer(mrOk);
  EXPECT_EQ(OnSource->ModifyAll(), 0) << "without selected rows nothing changes";
  Table->FieldByName("Name")->SetReadOnly(false);

  // A row the dataset refuses is reported; the others still change.
  Table->BeforePost = TDataSetNotifyEvent([](TDataSet* D) {
    // Record 4 is known by its Code because that value is not touched here; the Name is what the
    // action is changing.
    if (D->FieldByName("Code")->AsString() == "C4") throw EDatabaseError("P4 is locked");
  });
  AnswerDialog([&](TCustomForm* F) {
    // Name is on offer again now that it is no longer read-only. It is chosen by its place in the
    // list, as Age comes preselected.
    Control<TComboBox>(F, "ModifyField")->SetItemIndex(Control<TComboBox>(F, "ModifyField")->Items()->IndexOf("Name"));
    Control<TEdit>(F, "ChangeTo")->SetText("Renamed");
  });
  // Two answers, for the refused row's error and for the count that follows it.
  QueueMessageAnswer(mrOk);
  QueueMessageAnswer(mrOk);
  EXPECT_EQ(M->ModifyAll(), 1);
  ASSERT_GE(ShownDialogs().size(), 2u);
  // The count is shown last, so the error is the dialog before it.
  EXPECT_EQ(ShownDialogs()[ShownDialogs().size() - 2].Text, "P4 is locked");
  // The refused row's edit was cancelled, so the table is not left in edit state.
  EXPECT_EQ(Table->State(), dsBrowse);
  GoTo(2);
  EXPECT_EQ(Table->FieldByName("Name")->AsString(), "Renamed");
  GoTo(4);
  EXPECT_EQ(Table->FieldByName("Name")->AsString(), "P4");
  // Taken away again, or the Post on row 4 just below would be refused as well.
  Table->BeforePost = TDataSetNotifyEvent();

  GoTo(4);
  Table->Edit();
  // Row 4 now has no age while row 2 holds 99, so of the two selected rows only one passes the
  // OnlyIfNull test.
  Table->FieldByName("Age")->Clear();
  Table->Post();
  AnswerDialog([](TCustomForm* F) {
    Control<TEdit>(F, "ChangeTo")->SetText("7");
    Control<TCheckBox>(F, "OnlyIfNull")->SetChecked(true);
  });
  QueueMessageAnswer(mrOk);
  EXPECT_EQ(M->ModifyAll(), 1);
  EXPECT_EQ(AgeAt(2), Variant(99));
  EXPECT_EQ(AgeAt(4), Variant(7));

  // Clearing writes null into both selected rows whatever they held; row 3 is not selected and
  // keeps 23.
  AnswerDialog([](TCustomForm* F) { Control<TCheckBox>(F, "ClearFieldValues")->SetChecked(true); });
  QueueMessageAnswer(mrOk);
  EXPECT_EQ(M->ModifyAll(), 2);
  EXPECT_TRUE(VarIsNull(AgeAt(2)) && VarIsNull(AgeAt(4)));
  EXPECT_EQ(AgeAt(3), Variant(23));

  AnswerDialog(nullptr, mrCancel);
  // Cancelling gives the same 0 as a run that changed no row.
  EXPECT_EQ(M->ModifyAll(), 0);
}

TEST_F(DBActionsTest, SQLStatementNeedsADatasetEngineAndCopiesOnlyOnRequest) {
  RegisterActionEngine(TPeopleSQLEngine::StaticClass());
  auto* A = Make<TKxDatabaseShowSQLStatementAction>(Source.get());
  // The engine is registered, but the table does not yet have the name it asks for.
  EXPECT_FALSE(Enabled(A));
  Table->SetName("People");
  // Bound again after the naming, so that the dataset engine is looked up under the new name.
  A->SetDataComponent(Source.get());
  ASSERT_NE(A->DatasetEngine(), nullptr);
  // The action is bound to the source, but its dataset engine works on the table behind it.
  EXPECT_EQ(A->DatasetEngine()->DataSet(), Table.get());
  EXPECT_TRUE(Enabled(A));

  // A known text goes into the clipboard first, so that an unwanted copy would show.
  Clipboard()->SetAsText("kept");
  String Shown;
  AnswerDialog([&](TCustomForm* F) {
    auto* Memo = Control<TMemo>(F, "SQLStatement");
    Shown = Memo->GetText();
    EXPECT_TRUE(Memo->GetReadOnly());
  }, mrCancel);
  A->ExecuteTarget(nullptr);
  EXPECT_EQ(Shown, "SELECT Name, Age FROM people");
  EXPECT_EQ(Clipboard()->GetAsText(), "kept") << "nothing copied without the user asking";
  // Closing with mrOk is the request to copy; nothing in the dialog has to be changed for it.
  AnswerDialog(nullptr);
  A->ExecuteTarget(nullptr);
  EXPECT_EQ(Clipboard()->GetAsText(), "SELECT Name, Age FROM people");
}

TEST_F(DBActionsTest, ActionListsHandEachTheirOwnDataComponent) {
  Fill(5);
  // Declared before the source and the lists, so it is destroyed after them at the end of the
  // test.
  TKxMemoryData Other(nullptr);
  Other.FieldDefs()->Add("Name", ftString, 12);
  Other.Open();
  for (const char* N : {"a", "b", "c"}) Other.AppendRecord({N});
  Other.First();
  auto OtherSource = std::make_unique<TDataSource>(nullptr);
  OtherSource->SetDataSet(&Other);

  TKxDatabaseActionList List1(nullptr), List2(nullptr);
  TComponent* Announced = nullptr;
  List2.OnChangeDataComponent = TKxChangeDataComponent([&](TComponent* C) { Announced = C; });
  List1.SetDataComponent(Source.get());
  auto* Next1 = new TKxDatabaseNextAction(&List1);
  Next1->SetActionList(&List1);
  auto* Next2 = new TKxDatabaseNextAction(&List2);
  Next2->SetActionList(&List2);
  // This list had its component before the action joined. Next2 joins first and gets its component
  // afterwards, so both orders are covered.
  EXPECT_EQ(Next1->GetDataComponent(), Source.get()) << "taken from the owning list";
  List2.SetDataComponent(OtherSource.get());
  EXPECT_EQ(Announced, OtherSource.get());
  EXPECT_EQ(Next2->DataSet(), &Other);

  Next1->ExecuteTarget(nullptr);
  Next2->ExecuteTarget(nullptr);
  Next2->ExecuteTarget(nullptr);
  // One step in the first table and two in the other, so the numbers 2 and 3 would show a move in
  // the wrong dataset.
  EXPECT_EQ(Table->RecNo(), 2);
  EXPECT_EQ(Other.RecNo(), 3);

  // The list forgets the freed source and so do its actions, while the first list's action stays
  // enabled.
  OtherSource.reset();
  EXPECT_EQ(List2.GetDataComponent(), nullptr);
  EXPECT_EQ(Next2->GetDataComponent(), nullptr);
  EXPECT_FALSE(Next2->HandlesTarget(nullptr));
  EXPECT_FALSE(Enabled(Next2));
  EXPECT_TRUE(Enabled(Next1));
}

TEST_F(DBActionsTest, SimpleActionFollowsItsRequirementsAndManualSwitch) {
  Fill(2);
  auto* A = Make<TKxDatabaseSimpleAction>(Source.get());
  EXPECT_TRUE(Enabled(A));
  A->SetManualEnabled(false);
  // Read without an update, since SetManualEnabled takes effect by itself.
  EXPECT_FALSE(A->GetEnabled()) << "switched off at once";
  A->SetManualEnabled(true);
  EXPECT_TRUE(A->GetEnabled());
  // This requirement is a plain field and is looked at only by the next update, hence the calls to
  // Enabled from here on.
  A->EditModeActive = true;
  EXPECT_FALSE(Enabled(A));
  Table->Edit();
  EXPECT_TRUE(Enabled(A));
  Table->Cancel();
  A->EditModeActive = false;
  Table->Close();
  EXPECT_FALSE(Enabled(A));
  // The table is still closed: dropping these two requirements is all that enables the action
  // again.
  A->IsActive = false;
  A->HasData = false;
  EXPECT_TRUE(Enabled(A)) << "no requirement left but a dataset";
}

TEST_F(DBActionsTest, TheFrameworkUpdatesAndRunsAnActionOnTheActiveForm) {
  Fill(3);
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  F->Show();
  // Owned by the shown form, and run through Update and Execute, so that the framework finds the
  // target by itself.
  auto* Next = new TKxDatabaseNextAction(F.get());
  Next->SetDataComponent(Source.get());
  Table->Last();
  // The result says that the update was handled, not that the action is enabled: on the last
  // record it is true, yet Next is off.
  EXPECT_TRUE(Next->Update());
  EXPECT_FALSE(Next->GetEnabled());
  Table->First();
  EXPECT_TRUE(Next->Update());
  EXPECT_TRUE(Next->GetEnabled());
  EXPECT_TRUE(Next->Execute());
  EXPECT_EQ(Table->RecNo(), 2);
}

TEST_F(DBActionsTest, RecordWindowButtonsCarryPostAndCancelActions) {
  Fill(2);
  auto* W = Make<TKxDatabaseSingleRecordWindowAction>(Source.get());
  W->GetOptions()->DialogCaption = "Person";
  TKxDatabasePostAction* PostAction = nullptr;
  TKxDatabaseCancelAction* CancelAction = nullptr;
  // Both flags start as the opposite of what is expected, so the checks at the end fail if the
  // hook never gets that far.
  bool PostEnabledInBrowse = true, PostEnabledInEdit = false;
  Application->SetModalHook([&](TCustomForm* F) {
    for (Integer I = 0; I < F->ComponentCount(); ++I) {
      auto* B = dynamic_cast<TButton*>(F->Components(I));
      if (!B) continue;
      if (auto* P = dynamic_cast<TKxDatabasePostAction*>(B->GetAction())) PostAction = P;
      if (auto* C = dynamic_cast<TKxDatabaseCancelAction*>(B->GetAction())) CancelAction = C;
      // The Close button is known by its caption and must carry no action.
      if (B->Caption() == RsSRWCloseButtonCaption) {
        EXPECT_EQ(B->GetAction(), nullptr);
      }
    }
    // Without both actions the window is closed at once, and the null checks after ExecuteTarget
    // report the failure.
    if (!PostAction || !CancelAction) return F->SetModalResult(mrAbort);
    EXPECT_EQ(PostAction->GetCaption(), RsSRWPostButtonCaption);
    EXPECT_EQ(PostAction->GetDataComponent(), Source.get());
    EXPECT_EQ(CancelAction->GetDataComponent(), Source.get());
    // The window owns its actions, so they go when it goes.
    EXPECT_EQ(PostAction->Owner(), F);
    PostAction->UpdateTarget(nullptr);
    PostEnabledInBrowse = PostAction->GetEnabled();
    // The edit is begun while the window is open, to see the Post action turn on, and is cancelled
    // before closing so that no change is left pending.
    Table->Edit();
    PostAction->UpdateTarget(nullptr);
    PostEnabledInEdit = PostAction->GetEnabled();
    Table->Cancel();
    F->SetModalResult(mrAbort);
  });
  W->ExecuteTarget(nullptr);
  // The window has closed by now, so the pointers are only compared with null and not followed.
  EXPECT_NE(PostAction, nullptr);
  EXPECT_NE(CancelAction, nullptr);
  EXPECT_FALSE(PostEnabledInBrowse);
  EXPECT_TRUE(PostEnabledInEdit);

  // Without the actions unit the dialog's buttons carry none.
  FinalizeUnit("KxDBActions");
  // Counts the buttons that carry any action at all, not just post or cancel.
  Integer Linked = 0;
  Application->SetModalHook([&](TCustomForm* F) {
    for (Integer I = 0; I < F->ComponentCount(); ++I) {
      auto* B = dynamic_cast<TButton*>(F->Components(I));
      if (B && B->GetAction()) ++Linked;
    }
    F->SetModalResult(mrAbort);
  });
  // The dialog is opened directly and not through W, whose unit has just been finalized.
  EXPECT_EQ(ShowDataSourceEditDialog(Source.get(), "Person", RsSRWPostButtonCaption, RsSRWCancelButtonCaption,
                                     RsSRWCloseButtonCaption, false),
            mrAbort);
  EXPECT_EQ(Linked, 0);
  // Brings the unit back, so that it is initialized again when the fixture is taken down.
  InitializeUnit("KxDBActions");
}

}  // namespace
