// The dataset state machine, navigation through the buffer ring, editing,
// bookmarks, searching, filtering and calculated and lookup fields.
#include <gtest/gtest.h>

#include "DBTestDataSet.h"

using namespace vcl;
using namespace vcl::testing;

namespace {

// Exercises the dataset without controls, on a small in-memory table of ID, Name and Amount in
// which ID is required. Most tests call Fill, attach the event log, carry out one operation, and
// compare the event order, the current record and the stored rows. Attaching the log after Fill
// keeps the opening and appending events out of the expected text. Results are read in two ways:
// through the cursor, with ID and Forward, and straight from storage, with Stored and StoredValue.
class DataSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DS = std::make_unique<TTestDataSet>();
    DS->SetName("Table1");
    DS->FieldDefs()->Add("ID", ftInteger, 0, true);
    DS->FieldDefs()->Add("Name", ftString, 20);
    DS->FieldDefs()->Add("Amount", ftFloat);
  }
  // Opens the dataset with records 1..N ("N1".."Nn", amount 1.5 * i).
  void Fill(int N) {
    DS->Open();
    for (int I = 1; I <= N; ++I) DS->AppendRecord({I, "N" + IntToStr(I), I * 1.5});
    DS->First();
  }
  int ID() { return DS->FieldByName("ID")->AsInteger(); }
  // Walks the dataset through its public navigation, so filters apply. It leaves the cursor on the
  // last record with Eof set, so a position has to be checked before calling it.
  std::vector<int> Forward() {
    std::vector<int> R;
    for (DS->First(); !DS->Eof(); DS->Next()) R.push_back(ID());
    return R;
  }
  // Reads the rows from storage by index, without moving the cursor or ending an edit in progress.
  std::vector<int> Stored() {
    std::vector<int> R;
    for (int I = 0; I < DS->StoredCount(); ++I) R.push_back(DS->StoredValue(I, "ID").AsInteger());
    return R;
  }
  template <class F>
  String ErrorOf(F&& Fn) {
    try {
      Fn();
    } catch (EDatabaseError& E) {
      return E.Message();
    }
    return "no error";
  }

  std::unique_ptr<TTestDataSet> DS;
  TEventLog Log;
};

// ---------------------------------------------------------------------------
// Opening and closing
// ---------------------------------------------------------------------------
TEST_F(DataSetTest, OpenCreatesDefaultFieldsAndCloseDestroysThem) {
  LogDataSetEvents(DS.get(), Log);
  DS->Open();
  EXPECT_EQ(DS->State(), dsBrowse);
  ASSERT_EQ(DS->FieldCount(), 3);
  EXPECT_TRUE(Is<TIntegerField>(DS->Fields()->GetField(0)));
  // The lower-case name shows that fields are found regardless of case.
  EXPECT_TRUE(Is<TStringField>(DS->FieldByName("name")));
  EXPECT_EQ(DS->FieldByName("Name")->Size(), 20);
  EXPECT_TRUE(DS->FieldByName("ID")->Required());
  EXPECT_TRUE(DS->IsEmpty());
  // With no records the cursor is at both ends at once.
  EXPECT_TRUE(DS->Bof() && DS->Eof());
  DS->Close();
  EXPECT_EQ(DS->State(), dsInactive);
  EXPECT_EQ(DS->FieldCount(), 0);
  // an empty dataset does not scroll after opening
  EXPECT_EQ(Log.Text(), "BeforeOpen AfterOpen BeforeClose AfterClose");
}

TEST_F(DataSetTest, OpenScrollsToTheFirstRecordAndKeepsPersistentFields) {
  Fill(3);
  DS->Close();
  // A field created before opening is persistent: it replaces the default set, so the open dataset
  // has this one field and not three.
  auto* Name = new TStringField(DS.get());
  Name->SetFieldName("Name");
  Name->SetDataSet(DS.get());
  // The stored rows outlive Close, so this open finds records and ends with a scroll, unlike the
  // opening of an empty dataset.
  LogDataSetEvents(DS.get(), Log);
  DS->Open();
  EXPECT_EQ(Log.Text(), "BeforeOpen AfterOpen AfterScroll");
  ASSERT_EQ(DS->FieldCount(), 1);
  EXPECT_EQ(DS->Fields()->GetField(0), Name);
  EXPECT_EQ(Name->AsString(), "N1");
  DS->Close();
  EXPECT_EQ(DS->FieldCount(), 1) << "persistent fields survive closing";
}

TEST_F(DataSetTest, FailedOpenLeavesTheDatasetClosed) {
  // The definition of Name is a string, so an integer field with that name cannot be bound and the
  // open has to fail.
  auto* Name = new TIntegerField(DS.get());
  Name->SetFieldName("Name");
  Name->SetDataSet(DS.get());
  EXPECT_EQ(ErrorOf([&] { DS->Open(); }), "Table1: Type mismatch for field 'Name', expecting: Integer actual: String");
  EXPECT_FALSE(DS->Active());
  EXPECT_EQ(DS->State(), dsInactive);
  auto* Missing = new TStringField(DS.get());
  Missing->SetFieldName("Other");
  // The mismatched field is removed first. Otherwise its error could hide the one expected for the
  // unknown field name.
  Name->Free();
  Missing->SetDataSet(DS.get());
  EXPECT_EQ(ErrorOf([&] { DS->Open(); }), "Table1: Field 'Other' not found");
  EXPECT_FALSE(DS->Active());
}

TEST_F(DataSetTest, OperationsOnAClosedDatasetAreRefused) {
  const String Closed = "Table1: Cannot perform this operation on a closed dataset";
  EXPECT_EQ(ErrorOf([&] { DS->First(); }), Closed);
  EXPECT_EQ(ErrorOf([&] { DS->Next(); }), Closed);
  EXPECT_EQ(ErrorOf([&] { DS->Edit(); }), Closed);
  EXPECT_EQ(ErrorOf([&] { DS->Append(); }), Closed);
  EXPECT_EQ(ErrorOf([&] { DS->Delete(); }), Closed);
  EXPECT_EQ(ErrorOf([&] { DS->Locate("ID", 1, {}); }), Closed);
  DS->Open();
  // The reverse rule: this setting can be changed while the dataset is closed, not while it is
  // open.
  EXPECT_EQ(ErrorOf([&] { DS->SetObjectView(true); }),
            "Table1: Cannot perform this operation on an open dataset");
}

// ---------------------------------------------------------------------------
// Navigation
// ---------------------------------------------------------------------------
TEST_F(DataSetTest, NavigatesBothWaysWithBofAndEof) {
  Fill(5);
  EXPECT_EQ(Forward(), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_TRUE(DS->Eof());
  EXPECT_EQ(ID(), 5) << "Next at the end stays on the last record";
  std::vector<int> Back;
  // Mirrors Forward. Prior on the first record sets Bof without moving, which ends the loop with
  // the cursor still on 1.
  for (DS->Last(); !DS->Bof(); DS->Prior()) Back.push_back(ID());
  EXPECT_EQ(Back, (std::vector<int>{5, 4, 3, 2, 1}));
  EXPECT_EQ(ID(), 1);

  DS->First();
  EXPECT_TRUE(DS->Bof());
  // MoveBy returns the distance really covered. From record 1 a move of 2 gives 2, from record 3 a
  // move of 10 stops at 5 and also gives 2, and from there -10 stops at 1 and gives -4.
  EXPECT_EQ(DS->MoveBy(2), 2);
  EXPECT_EQ(ID(), 3);
  EXPECT_FALSE(DS->Bof() || DS->Eof());
  EXPECT_EQ(DS->MoveBy(10), 2);
  EXPECT_TRUE(DS->Eof());
  EXPECT_EQ(DS->MoveBy(-10), -4);
  EXPECT_TRUE(DS->Bof());
  EXPECT_EQ(DS->RecNo(), 1);
  EXPECT_EQ(DS->RecordCount(), 5);
}

TEST_F(DataSetTest, ScrollEventsOnlyWhenTheCursorCanMove) {
  Fill(2);
  LogDataSetEvents(DS.get(), Log);
  DS->Next();
  DS->Next();  // on the last record: it finds the end
  EXPECT_TRUE(DS->Eof());
  DS->Next();  // at the end: nothing to move to
  // The first Next moves and the second discovers the end, and both give a full pair of events.
  // The third starts at Eof, so it announces a scroll that is not completed.
  EXPECT_EQ(Log.Text(), "BeforeScroll AfterScroll BeforeScroll AfterScroll BeforeScroll");
  Log.Clear();
  DS->First();
  DS->Last();
  EXPECT_EQ(Log.Text(), "BeforeScroll AfterScroll BeforeScroll AfterScroll");
}

TEST_F(DataSetTest, RecNoMovesTheCursor) {
  Fill(5);
  DS->SetRecNoValue(4);
  EXPECT_EQ(ID(), 4);
  // There are five records, so 9 is out of range. The cursor stays where it is and no error is
  // raised.
  DS->SetRecNoValue(9);
  EXPECT_EQ(ID(), 4);
}

// A link asking for four buffers makes the dataset keep a window of four
// records; the link's ActiveRecord shows where the current one sits in it.
TEST_F(DataSetTest, BufferRingFollowsTheWindowOfALink) {
  Fill(10);
  TDataSource Source(nullptr);
  Source.SetDataSet(DS.get());
  TEventLog L;
  TLogLink Link(L, "");
  Link.SetDataSource(&Source);
  Link.SetBufferCount(4);
  EXPECT_EQ(DS->Buffers(), 4);
  EXPECT_EQ(DS->BufferedRecords(), 4);
  EXPECT_EQ(Link.ActiveRecord(), 0);
  // The window holds records 1 to 4, so moving to record 4 changes the active row from 0 to 3
  // without scrolling the window.
  DS->MoveBy(3);
  EXPECT_EQ(Link.ActiveRecord(), 3);
  L.Clear();
  DS->Next();  // past the window: the window scrolls by one
  EXPECT_EQ(L.Text(), "CheckBrowseMode Scrolled(1)");
  EXPECT_EQ(Link.ActiveRecord(), 3);
  EXPECT_EQ(ID(), 5);
  // read every record of the window the way a grid draws it
  std::vector<int> Window;
  Integer Saved = Link.ActiveRecord();
  for (Integer I = 0; I < Link.RecordCount(); ++I) {
    // Setting the active row makes field reads come from that buffer while the cursor stays put.
    // The saved row has to be restored, or later reads would return another record's values.
    Link.SetActiveRecord(I);
    Window.push_back(ID());
  }
  Link.SetActiveRecord(Saved);
  // After scrolling by one, the window of four covers records 2 to 5, with the current record 5 in
  // its last row.
  EXPECT_EQ(Window, (std::vector<int>{2, 3, 4, 5}));
  DS->Last();
  EXPECT_EQ(Link.ActiveRecord(), 3);
  EXPECT_EQ(ID(), 10);
  DS->First();
  EXPECT_EQ(Link.ActiveRecord(), 0);
  // Shrinking the window must not lose the current record, and walking all ten records must still
  // work with two buffers.
  Link.SetBufferCount(2);
  EXPECT_EQ(DS->Buffers(), 2);
  EXPECT_EQ(ID(), 1);
  EXPECT_EQ(Forward(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

// ---------------------------------------------------------------------------
// Editing
// ---------------------------------------------------------------------------
TEST_F(DataSetTest, EditPostStoresTheChangeWithEventsInOrder) {
  Fill(3);
  DS->Next();
  LogDataSetEvents(DS.get(), Log);
  DS->Edit();
  EXPECT_EQ(DS->State(), dsEdit);
  // Entering Edit does not count as a change. The flag is set by the write to a field below.
  EXPECT_FALSE(DS->Modified());
  DS->FieldByName("Name")->SetAsString("Changed");
  EXPECT_TRUE(DS->Modified());
  DS->Post();
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(Log.Text(), "BeforeEdit AfterEdit BeforePost AfterPost");
  // Storage is indexed from 0, so index 1 is the second record, the one being edited.
  EXPECT_EQ(DS->StoredValue(1, "Name").AsString(), "Changed");
  EXPECT_EQ(ID(), 2);
}

TEST_F(DataSetTest, CancelRestoresTheRecord) {
  Fill(3);
  LogDataSetEvents(DS.get(), Log);
  DS->Edit();
  DS->FieldByName("Name")->SetAsString("Changed");
  DS->Cancel();
  EXPECT_EQ(Log.Text(), "BeforeEdit AfterEdit BeforeCancel AfterCancel");
  // Both places are checked: the record buffer is restored, and storage never received the change.
  EXPECT_EQ(DS->FieldByName("Name")->AsString(), "N1");
  EXPECT_EQ(DS->StoredValue(0, "Name").AsString(), "N1");
}

TEST_F(DataSetTest, InsertGoesBeforeTheCurrentRecordAndAppendAtTheEnd) {
  Fill(3);
  DS->Next();
  LogDataSetEvents(DS.get(), Log);
  DS->Insert();
  EXPECT_EQ(DS->State(), dsInsert);
  EXPECT_TRUE(DS->FieldByName("ID")->IsNull());
  DS->FieldByName("ID")->SetAsInteger(10);
  DS->Post();
  // Insert also moves to a new record, so its own events enclose a scroll. OnNewRecord comes
  // before AfterInsert, and values set there are already present for that handler.
  EXPECT_EQ(Log.Text(), "BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll BeforePost AfterPost");
  EXPECT_EQ(ID(), 10);
  DS->Append();
  DS->FieldByName("ID")->SetAsInteger(20);
  DS->Post();
  EXPECT_EQ(ID(), 20);
  // Insert was called on record 2, so 10 lands between 1 and 2, while the appended 20 goes to the
  // end.
  EXPECT_EQ(Forward(), (std::vector<int>{1, 10, 2, 3, 20}));
}

TEST_F(DataSetTest, InsertAndAppendIntoAnEmptyDataset) {
  DS->Open();
  DS->Insert();
  DS->FieldByName("ID")->SetAsInteger(1);
  DS->Post();
  DS->Append();
  DS->FieldByName("ID")->SetAsInteger(2);
  DS->Post();
  DS->Insert();
  DS->FieldByName("ID")->SetAsInteger(3);
  DS->Post();
  // The cursor was on record 2 when 3 was inserted, which puts 3 in front of it.
  EXPECT_EQ(Forward(), (std::vector<int>{1, 3, 2}));
  EXPECT_FALSE(DS->IsEmpty());
}

TEST_F(DataSetTest, CancelledInsertAndAppendReturnToTheRecordBefore) {
  Fill(4);
  DS->MoveBy(2);
  DS->Insert();
  DS->Cancel();
  // Insert was called on record 3, and cancelling returns to it.
  EXPECT_EQ(ID(), 3);
  DS->Append();
  DS->Cancel();
  EXPECT_EQ(ID(), 4) << "a cancelled append leaves the cursor at the end";
  EXPECT_EQ(DS->StoredCount(), 4);
}

TEST_F(DataSetTest, EditOnAnEmptyDatasetInserts) {
  DS->Open();
  // There is no record to edit, so the call starts a new one instead of failing.
  DS->Edit();
  EXPECT_EQ(DS->State(), dsInsert);
}

TEST_F(DataSetTest, DeleteMovesToTheNextRecordOrTheLast) {
  Fill(3);
  LogDataSetEvents(DS.get(), Log);
  DS->Delete();
  EXPECT_EQ(Log.Text(), "BeforeDelete BeforeScroll AfterDelete AfterScroll");
  // Deleting the first record makes the one after it current. Deleting the last has no successor,
  // so the cursor falls back to the one before.
  EXPECT_EQ(ID(), 2);
  DS->Last();
  DS->Delete();
  EXPECT_EQ(ID(), 2);
  DS->Delete();
  EXPECT_TRUE(DS->IsEmpty());
  EXPECT_TRUE(DS->Bof() && DS->Eof());
  EXPECT_EQ(ErrorOf([&] { DS->Delete(); }), "Table1: Cannot perform this operation on an empty dataset");
}

TEST_F(DataSetTest, DeleteWhileInsertingCancelsTheInsert) {
  Fill(2);
  DS->Insert();
  // The record being deleted was never stored, so dropping it leaves both stored rows in place.
  DS->Delete();
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(DS->StoredCount(), 2);
}

TEST_F(DataSetTest, CheckBrowseModePostsModifiedAndCancelsUnmodifiedEdits) {
  Fill(3);
  LogDataSetEvents(DS.get(), Log);
  DS->Edit();
  // Nothing was changed since Edit, so moving on cancels the edit instead of posting it.
  DS->Next();
  EXPECT_EQ(Log.Text(), "BeforeEdit AfterEdit BeforeCancel AfterCancel BeforeScroll AfterScroll");
  Log.Clear();
  DS->Edit();
  DS->FieldByName("Amount")->SetAsFloat(7);
  // A field was written this time, so the same move posts the record first. The cursor is on the
  // second record, hence index 1 below.
  DS->Next();
  EXPECT_EQ(Log.Text(), "BeforeEdit AfterEdit BeforePost AfterPost BeforeScroll AfterScroll");
  EXPECT_EQ(DS->StoredValue(1, "Amount").AsDouble(), 7);
  // values set by OnNewRecord alone do not make a new record worth keeping
  DS->OnNewRecord = [](TDataSet* D) { D->FieldByName("ID")->SetAsInteger(99); };
  DS->Append();
  // Moving away from the new record discards it although its ID is 99, because the user's code
  // wrote nothing after OnNewRecord. The count stays at 3.
  DS->First();
  EXPECT_EQ(DS->StoredCount(), 3);
}

TEST_F(DataSetTest, ClearFieldsAndSetFieldsWorkOnTheEditedRecord) {
  Fill(2);
  DS->Edit();
  DS->ClearFields();
  EXPECT_TRUE(DS->FieldByName("Name")->IsNull());
  EXPECT_TRUE(DS->FieldByName("ID")->IsNull());
  // Values are assigned by position: 5 to ID, "Five" to Name and 1.25 to Amount.
  DS->SetFields({5, "Five", 1.25});
  DS->Post();
  EXPECT_EQ(DS->StoredValue(0, "Name").AsString(), "Five");
  EXPECT_EQ(DS->StoredValue(0, "Amount").AsDouble(), 1.25);
  EXPECT_EQ(ErrorOf([&] { DS->SetFields({1}); }), "Table1: Dataset not in edit or insert mode");
  DS->Edit();
  // A raw pointer cannot be turned into an integer, so the first field rejects it and is the one
  // named in the message.
  EXPECT_EQ(ErrorOf([&] { DS->SetFields({TVarRec(reinterpret_cast<const void*>(1))}); }),
            "Table1: Invalid value for field 'ID'");
}

TEST_F(DataSetTest, InsertRecordAndAppendRecordPostAtOnce) {
  Fill(2);
  // Two values are given for three fields. The remaining one, Amount, stays null.
  DS->InsertRecord({7, "Seven"});
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(ID(), 7);
  EXPECT_TRUE(DS->FieldByName("Amount")->IsNull());
  // A null pointer in the list writes a null value, which skips a field without shifting the ones
  // after it.
  DS->AppendRecord({8, nullptr, 2.5});
  EXPECT_TRUE(DS->FieldByName("Name")->IsNull());
  EXPECT_EQ(Forward(), (std::vector<int>{7, 1, 2, 8}));
  // a record that cannot be posted is not left half-inserted
  EXPECT_EQ(ErrorOf([&] { DS->AppendRecord({nullptr, "x"}); }), "Field 'ID' must have a value");
  // The required ID was null, so the post failed and the insert was cancelled as a whole. A record
  // begun with a separate Append stays open after the same error.
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(DS->StoredCount(), 4);
}

// ---------------------------------------------------------------------------
// Refused operations leave everything as it was
// ---------------------------------------------------------------------------
TEST_F(DataSetTest, WritingOutsideEditModeIsRefused) {
  Fill(2);
  EXPECT_EQ(ErrorOf([&] { DS->Post(); }), "Table1: Dataset not in edit or insert mode");
  EXPECT_EQ(ErrorOf([&] { DS->FieldByName("Name")->SetAsString("x"); }), "Table1: Dataset not in edit or insert mode");
  EXPECT_EQ(ErrorOf([&] { DS->ClearFields(); }), "Table1: Dataset not in edit or insert mode");
  // The refused write did not reach the record buffer.
  EXPECT_EQ(DS->FieldByName("Name")->AsString(), "N1");
  EXPECT_EQ(ErrorOf([&] { DS->FieldByName("Nope"); }), "Table1: Field 'Nope' not found");
}

TEST_F(DataSetTest, ReadOnlyDatasetAndFieldRefuseChanges) {
  Fill(2);
  DS->ReadOnly = true;
  const String ReadOnly = "Table1: Cannot modify a read-only dataset";
  EXPECT_EQ(ErrorOf([&] { DS->Edit(); }), ReadOnly);
  EXPECT_EQ(ErrorOf([&] { DS->Insert(); }), ReadOnly);
  EXPECT_EQ(ErrorOf([&] { DS->Append(); }), ReadOnly);
  // Edit, Insert, Append and Delete are all refused before they change the state or the stored
  // rows.
  EXPECT_EQ(ErrorOf([&] { DS->Delete(); }), ReadOnly);
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(DS->StoredCount(), 2);
  EXPECT_FALSE(DS->FieldByName("Name")->CanModify());

  DS->ReadOnly = false;
  DS->FieldByName("Name")->SetReadOnly(true);
  // A read-only field does not keep the record from being edited. The refusal comes from writing
  // that field.
  DS->Edit();
  EXPECT_EQ(ErrorOf([&] { DS->FieldByName("Name")->SetAsString("x"); }), "Table1: Field 'Name' cannot be modified");
  EXPECT_EQ(DS->FieldByName("Name")->AsString(), "N1");
}

TEST_F(DataSetTest, RequiredFieldKeepsTheInsertWithItsData) {
  Fill(1);
  DS->Append();
  DS->FieldByName("Name")->SetAsString("Kept");
  EXPECT_EQ(ErrorOf([&] { DS->Post(); }), "Field 'ID' must have a value");
  // The failed Post keeps the new record open with the values entered so far, so filling in the
  // missing ID is enough to post it.
  EXPECT_EQ(DS->State(), dsInsert);
  EXPECT_EQ(DS->FieldByName("Name")->AsString(), "Kept");
  DS->FieldByName("ID")->SetAsInteger(2);
  DS->Post();
  EXPECT_EQ(Stored(), (std::vector<int>{1, 2}));
}

TEST_F(DataSetTest, FailedPostStaysInEditAndLosesNothing) {
  Fill(2);
  DS->Edit();
  DS->FieldByName("Name")->SetAsString("Pending");
  DS->FailPost = true;
  LogDataSetEvents(DS.get(), Log);
  EXPECT_EQ(ErrorOf([&] { DS->Post(); }), "Table1: Post refused");
  // The log was attached after Edit, so it starts with the post. AfterPost is missing because
  // storage refused the record.
  EXPECT_EQ(Log.Text(), "BeforePost");
  EXPECT_EQ(DS->State(), dsEdit);
  EXPECT_TRUE(DS->Modified());
  EXPECT_EQ(DS->FieldByName("Name")->AsString(), "Pending");
  EXPECT_EQ(DS->StoredValue(0, "Name").AsString(), "N1");
  // moving away must not lose the edit either
  EXPECT_THROW(DS->Next(), EDatabaseError);
  EXPECT_EQ(DS->State(), dsEdit);
  // With the refusal lifted, the same pending edit can be posted without entering anything again.
  DS->FailPost = false;
  DS->Post();
  EXPECT_EQ(DS->StoredValue(0, "Name").AsString(), "Pending");
}

TEST_F(DataSetTest, ErrorEventsRetryAbortOrFail) {
  Fill(2);
  int Calls = 0;
  // Removes the cause before asking for a retry. Returning daRetry while the refusal is still in
  // place would lead to the same error again.
  DS->OnPostError = [&](TDataSet* D, EDatabaseError* E, TDataAction& Action) {
    ++Calls;
    EXPECT_EQ(E->Message(), "Table1: Post refused");
    static_cast<TTestDataSet*>(D)->FailPost = false;
    Action = daRetry;
  };
  DS->Edit();
  DS->FieldByName("Name")->SetAsString("Retried");
  DS->FailPost = true;
  DS->Post();
  // One call means that the second attempt succeeded and Post returned normally.
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(DS->StoredValue(0, "Name").AsString(), "Retried");

  // Abort replaces the database error with EAbort, which ErrorOf would not catch, so the exception
  // type is checked directly. The record and the cursor stay as they were.
  DS->OnDeleteError = [](TDataSet*, EDatabaseError*, TDataAction& Action) { Action = daAbort; };
  DS->FailDelete = true;
  EXPECT_THROW(DS->Delete(), EAbort);
  EXPECT_EQ(DS->StoredCount(), 2);
  EXPECT_EQ(ID(), 1);

  DS->OnEditError = nullptr;
  DS->FailEdit = true;
  // With no handler to choose an action, the original error reaches the caller and the dataset
  // stays in Browse.
  EXPECT_EQ(ErrorOf([&] { DS->Edit(); }), "Table1: Edit refused");
  EXPECT_EQ(DS->State(), dsBrowse);
}

TEST_F(DataSetTest, FailingOnNewRecordAddsNothing) {
  Fill(2);
  DS->Next();
  // The handler fails while the new record is being set up. The insert has to be undone so that
  // the cursor is back on record 2 and no blank row remains.
  DS->OnNewRecord = [](TDataSet*) { DatabaseError("no new records"); };
  EXPECT_EQ(ErrorOf([&] { DS->Insert(); }), "no new records");
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(ID(), 2);
  EXPECT_EQ(Forward(), (std::vector<int>{1, 2}));
}

TEST_F(DataSetTest, ValidationRefusalKeepsTheOldValue) {
  Fill(1);
  TField* Name = DS->FieldByName("Name");
  String Seen;
  // During validation the field returns the candidate value, so the handler can judge it before it
  // is accepted.
  Name->SetOnValidate([&](TField* F) {
    Seen = F->AsString();
    if (Seen == "bad") DatabaseError("Name refused");
  });
  DS->Edit();
  Name->SetAsString("good");
  EXPECT_EQ(Seen, "good") << "the handler reads the value being written";
  EXPECT_EQ(ErrorOf([&] { Name->SetAsString("bad"); }), "Name refused");
  // The value kept is the last accepted one, "good", which is itself still unposted, not the
  // stored "N1".
  EXPECT_EQ(Name->AsString(), "good");
}

// ---------------------------------------------------------------------------
// Bookmarks
// ---------------------------------------------------------------------------
TEST_F(DataSetTest, BookmarksReturnToTheirRecord) {
  Fill(5);
  DS->MoveBy(2);
  TBookmark B = DS->GetBookmark();
  ASSERT_FALSE(B.empty());
  DS->Last();
  EXPECT_TRUE(DS->BookmarkValid(B));
  DS->GotoBookmark(B);
  EXPECT_EQ(ID(), 3);
  DS->First();
  TBookmark First = DS->GetBookmark();
  // Bookmarks compare by position: record 1 comes before record 3, so the result is negative, and
  // positive with the arguments exchanged.
  EXPECT_LT(DS->CompareBookmarks(First, B), 0);
  EXPECT_GT(DS->CompareBookmarks(B, First), 0);
  EXPECT_EQ(DS->CompareBookmarks(B, B), 0);
  DS->FreeBookmark(First);
  // Freeing a bookmark empties the caller's variable, so it cannot be mistaken for a usable one.
  EXPECT_TRUE(First.empty());

  DS->GotoBookmark(B);
  DS->Delete();
  // The bookmark points at the record just deleted. It must not quietly stand for the record that
  // took its place.
  EXPECT_FALSE(DS->BookmarkValid(B));
  DS->First();
  EXPECT_EQ(ErrorOf([&] { DS->GotoBookmark(B); }), "Table1: Record not found");
  EXPECT_EQ(ID(), 1);
  // After the failed jump the cursor must still navigate normally, from record 1 to record 2.
  DS->Next();
  EXPECT_EQ(ID(), 2);
}

TEST_F(DataSetTest, NoBookmarkOnAnEmptyDatasetOrAnUnpostedRecord) {
  DS->Open();
  EXPECT_TRUE(DS->GetBookmark().empty());
  DS->Append();
  // The appended record has no place in storage yet, so there is nothing for a bookmark to refer
  // to.
  EXPECT_TRUE(DS->GetBookmark().empty());
}

// ---------------------------------------------------------------------------
// Locate and Lookup
// ---------------------------------------------------------------------------
TEST_F(DataSetTest, LocateFindsBySeveralKindsOfKey) {
  Fill(5);
  // One search: the field names, the key, the options and the ID of the record that should become
  // current.
  struct Case {
    const char* Fields;
    Variant Key;
    TLocateOptions Options;
    int Expected;  // 0: not found
  };
  const Case Cases[] = {
      {"ID", 4, {}, 4},
      {"ID", "3", {}, 3},
      {"Name", "n2", {}, 0},
      {"Name", "n2", {loCaseInsensitive}, 2},
      {"Name", "N", {}, 0},
      {"Name", "N", {loPartialKey}, 1},
      {"ID;Name", VarArrayOf({5, "N5"}), {}, 5},
      {"ID;Name", VarArrayOf({5, "N4"}), {}, 0},
      {"Amount", 4.5, {}, 3},
      {"Name", Null(), {}, 0},
  };
  for (const Case& C : Cases) {
    DS->First();
    // Starting on record 2 tells a search that left the cursor alone from one that reset it to the
    // first record. The partial key "N" must give record 1, so the search begins at the top and
    // not at the current record.
    DS->Next();
    bool Found = DS->Locate(C.Fields, C.Key, C.Options);
    EXPECT_EQ(Found, C.Expected != 0) << C.Fields << " " << VarToStr(C.Key);
    EXPECT_EQ(ID(), C.Expected ? C.Expected : 2) << "a failed Locate does not move";
  }
}

TEST_F(DataSetTest, LocateScrollsOnlyWhenFound) {
  Fill(3);
  LogDataSetEvents(DS.get(), Log);
  DS->Locate("ID", 9, {});
  // A move is announced before the search. When no match is found there is no AfterScroll.
  EXPECT_EQ(Log.Text(), "BeforeScroll");
  Log.Clear();
  DS->Locate("ID", 3, {});
  EXPECT_EQ(Log.Text(), "BeforeScroll AfterScroll");
  EXPECT_EQ(ErrorOf([&] { DS->Locate("Nope", 1, {}); }), "Table1: Field 'Nope' not found");
  DS->Edit();
  DS->FieldByName("Name")->SetAsString("posted first");
  // The pending change to record 3 is posted before the cursor leaves it, which is why it can be
  // read from storage at index 2.
  DS->Locate("ID", 1, {});
  EXPECT_EQ(DS->StoredValue(2, "Name").AsString(), "posted first");
}

TEST_F(DataSetTest, LookupDoesNotMove) {
  Fill(4);
  DS->Next();
  TEventLog Links;
  TDataSource Source(nullptr);
  Source.SetDataSet(DS.get());
  TLogLink Link(Links, "");
  Link.SetDataSource(&Source);
  // Connecting the link may log events of its own. Clearing them leaves those caused by the three
  // lookups.
  Links.Clear();
  LogDataSetEvents(DS.get(), Log);
  EXPECT_EQ(DS->Lookup("Name", "N3", "ID").AsInteger(), 3);
  // Several result fields come back as an array in the order of the names, so element 0 is Name
  // and element 1 is Amount, 4 * 1.5 = 6.
  Variant Both = DS->Lookup("ID", 4, "Name;Amount");
  ASSERT_TRUE(VarIsArray(Both));
  EXPECT_EQ(VarToStr(Both[0]), "N4");
  EXPECT_EQ(Both[1].AsDouble(), 6.0);
  // A key without a match gives null and raises no error.
  EXPECT_TRUE(VarIsNull(DS->Lookup("ID", 42, "Name")));
  EXPECT_EQ(ID(), 2);
  EXPECT_EQ(Log.Text(), "");
  EXPECT_EQ(Links.Text(), "CheckBrowseMode CheckBrowseMode CheckBrowseMode")
      << "controls are asked to post their edits, and hear nothing else";
  // The lookups read other records through the dataset, so a further step from record 2 has to
  // lead to 3 and not to a record found by a lookup.
  DS->Next();
  EXPECT_EQ(ID(), 3);
}

// ---------------------------------------------------------------------------
// Filtering
// ---------------------------------------------------------------------------
TEST_F(DataSetTest, FilteredRecordsAreSkippedEverywhere) {
  Fill(6);
  // The handler runs in a state of its own, in which field reads come from the candidate record
  // and not from the current one. Accepting even IDs leaves 2, 4 and 6.
  DS->SetOnFilterRecord([](TDataSet* D, bool& Accept) {
    EXPECT_EQ(D->State(), dsFilter);
    Accept = D->FieldByName("ID")->AsInteger() % 2 == 0;
  });
  // Installing a handler does not filter by itself. All six records remain until Filtered is set.
  EXPECT_EQ(Forward(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  DS->SetFiltered(true);
  // The cursor was on 6 after Forward. Turning the filter on goes to the first accepted record.
  EXPECT_EQ(ID(), 2);
  EXPECT_EQ(Forward(), (std::vector<int>{2, 4, 6}));
  // Record 3 exists in storage but is filtered out, so searching cannot reach it.
  EXPECT_FALSE(DS->Locate("ID", 3, {}));
  EXPECT_TRUE(DS->Locate("ID", 4, {}));
  DS->Last();
  // Stepping back from 6 skips the rejected 5 and lands on 4.
  DS->Prior();
  EXPECT_EQ(ID(), 4);
  DS->SetFiltered(false);
  EXPECT_EQ(Forward().size(), 6u);
}

// ---------------------------------------------------------------------------
// Calculated and lookup fields
// ---------------------------------------------------------------------------
TEST_F(DataSetTest, CalculatedFieldsFollowTheirSources) {
  Fill(2);
  DS->Close();
  // A calculated field on its own would suppress the default fields, so the stored ones are made
  // persistent as well.
  for (const char* N : {"ID", "Name", "Amount"}) DS->FieldDefs()->Find(N)->CreateField(DS.get());
  auto* Twice = new TFloatField(DS.get());
  Twice->SetFieldName("Twice");
  Twice->SetFieldKind(fkCalculated);
  Twice->SetDataSet(DS.get());
  int Calcs = 0;
  // Runs in the calculation state, where the calculated field may be written although CanModify is
  // false for it and the dataset is not being edited.
  DS->OnCalcFields = [&](TDataSet* D) {
    ++Calcs;
    EXPECT_EQ(D->State(), dsCalcFields);
    D->FieldByName("Twice")->SetAsFloat(D->FieldByName("Amount")->AsFloat() * 2);
  };
  DS->Open();
  // Record 1 has an Amount of 1.5, which doubles to 3, and record 2 has 3, which doubles to 6.
  EXPECT_EQ(Twice->AsFloat(), 3.0);
  EXPECT_FALSE(Twice->CanModify());
  DS->Next();
  EXPECT_EQ(Twice->AsFloat(), 6.0);
  DS->Edit();
  DS->FieldByName("Amount")->SetAsFloat(10);
  EXPECT_EQ(Twice->AsFloat(), 20.0) << "recalculated when a source field changes";
  DS->Cancel();
  // Cancelling restores Amount to 3, and the calculated value has to follow it back from 20 to 6.
  EXPECT_EQ(Twice->AsFloat(), 6.0);
  // Looking up a calculated field computes it for the record found, 1, while the cursor stays on
  // record 2.
  EXPECT_EQ(DS->Lookup("ID", 1, "Twice").AsDouble(), 3.0);
  EXPECT_GT(Calcs, 0);
}

TEST_F(DataSetTest, LookupFieldsResolveThroughTheirDataset) {
  TTestDataSet Cities;
  Cities.SetName("Cities");
  Cities.FieldDefs()->Add("Code", ftInteger);
  Cities.FieldDefs()->Add("City", ftString, 30);
  Cities.Open();
  Cities.AppendRecord({1, "Oslo"});
  Cities.AppendRecord({2, "Lima"});

  DS->FieldDefs()->Add("CityCode", ftInteger);
  // Amount is left out, so the three positional values appended below go to ID, Name and CityCode.
  for (const char* N : {"ID", "Name", "CityCode"}) DS->FieldDefs()->Find(N)->CreateField(DS.get());
  auto* City = new TStringField(DS.get());
  City->SetFieldName("City");
  City->SetSize(30);
  City->SetFieldKind(fkLookup);
  // The field resolves in steps: CityCode of this record is searched for in the Code column of the
  // other dataset, and the City of the match becomes the value.
  City->SetLookupDataSet(&Cities);
  City->SetKeyFields("CityCode");
  City->SetLookupKeyFields("Code");
  City->SetLookupResultField("City");
  City->SetDataSet(DS.get());
  DS->Open();
  DS->AppendRecord({1, "a", 2});
  DS->AppendRecord({2, "b", 1});
  DS->AppendRecord({3, "c", 9});
  DS->First();
  // The first record holds code 2, which is Lima, and the second holds code 1, which is Oslo. The
  // third holds 9, which has no match and so gives null.
  EXPECT_EQ(City->AsString(), "Lima");
  DS->Next();
  EXPECT_EQ(City->AsString(), "Oslo");
  DS->Next();
  EXPECT_TRUE(City->IsNull());
  DS->Edit();
  DS->FieldByName("CityCode")->SetAsInteger(1);
  // The value is resolved again as soon as the key field changes, before the record is posted.
  EXPECT_EQ(City->AsString(), "Oslo");
  DS->Cancel();

  DS->Close();
  City->SetLookupCache(true);
  DS->Open();
  // With the cache on, opening reads the pairs of the lookup dataset into a list, one entry for
  // each of the two cities.
  EXPECT_EQ(City->LookupList()->Count(), 2);
  EXPECT_EQ(City->AsString(), "Lima");

  DS->Close();
  // Without a result field the lookup is incomplete. That is reported when the dataset is opened,
  // not when the property is set.
  City->SetLookupResultField("");
  EXPECT_EQ(ErrorOf([&] { DS->Open(); }), "Table1: Lookup information for field 'City' is incomplete");
  EXPECT_FALSE(DS->Active());
}

TEST_F(DataSetTest, FreeingTheLookupDatasetClearsTheReference) {
  auto* Other = new TTestDataSet();
  auto* F = new TStringField(DS.get());
  F->SetLookupDataSet(Other);
  // The field refers to the dataset without owning it. Its pointer must be cleared here, or it
  // would dangle.
  delete Other;
  EXPECT_EQ(F->LookupDataSet(), nullptr);
}

// ---------------------------------------------------------------------------
// Controls, refresh and field values
// ---------------------------------------------------------------------------
TEST_F(DataSetTest, DisabledControlsHearOneChangeAtTheEnd) {
  Fill(5);
  TDataSource Source(nullptr);
  Source.SetDataSet(DS.get());
  TLogLink Link(Log, "");
  Link.SetDataSource(&Source);
  Log.Clear();
  DS->DisableControls();
  // The calls nest, so two of them need two matching EnableControls calls before the link hears
  // anything.
  DS->DisableControls();
  DS->Next();
  DS->Last();
  DS->EnableControls();
  EXPECT_TRUE(DS->ControlsDisabled());
  EXPECT_EQ(Log.Text(), "");
  DS->EnableControls();
  EXPECT_FALSE(DS->ControlsDisabled());
  // Two moves took place while the controls were disabled, and the link is told of them in one
  // notification.
  EXPECT_EQ(Log.Text(), "DataSetChanged");
  // a state change on the way asks for the layout to be checked again
  Log.Clear();
  DS->DisableControls();
  DS->Edit();
  DS->FieldByName("Name")->SetAsString("x");
  DS->Post();
  DS->EnableControls();
  EXPECT_EQ(Log.Text(), "LayoutChanged");

  // closing while disabled still takes the links down at once
  Log.Clear();
  DS->DisableControls();
  DS->Close();
  // The link cannot wait for EnableControls here, because it would go on treating a closed dataset
  // as open.
  EXPECT_EQ(Log.Text(), "Inactive");
  EXPECT_FALSE(Link.Active());
  // Balances the DisableControls call above, so the dataset does not end the test with its
  // controls disabled.
  DS->EnableControls();
}

TEST_F(DataSetTest, RefreshAndResyncKeepTheCurrentRecord) {
  Fill(4);
  DS->MoveBy(2);
  LogDataSetEvents(DS.get(), Log);
  DS->BeforeRefresh = [&](TDataSet*) { Log.Add("BeforeRefresh"); };
  DS->AfterRefresh = [&](TDataSet*) { Log.Add("AfterRefresh"); };
  DS->Refresh();
  // The cursor stays on its record, so a refresh brings no scroll events between its own two.
  EXPECT_EQ(Log.Text(), "BeforeRefresh AfterRefresh");
  EXPECT_EQ(ID(), 3);
  // Fetches the buffers again around the current record. The Next below checks that navigation
  // goes on from 3 to 4 afterwards.
  DS->Resync({rmExact, rmCenter});
  EXPECT_EQ(ID(), 3);
  DS->Next();
  EXPECT_EQ(ID(), 4);
}

TEST_F(DataSetTest, FieldValuesReadAndWriteSeveralFields) {
  Fill(2);
  // Several names give an array of values in the order in which the names are listed.
  Variant V = DS->FieldValues("ID;Name");
  EXPECT_EQ(V[0].AsInteger(), 1);
  EXPECT_EQ(VarToStr(V[1]), "N1");
  DS->Edit();
  // The array is spread over the named fields by position, "Both" to Name and 9.5 to Amount.
  DS->SetFieldValue("Name;Amount", VarArrayOf({"Both", 9.5}));
  DS->Post();
  EXPECT_EQ(DS->StoredValue(0, "Name").AsString(), "Both");
  EXPECT_EQ(DS->StoredValue(0, "Amount").AsDouble(), 9.5);
  TStringList Names;
  DS->GetFieldNames(&Names);
  EXPECT_EQ(Names.CommaText(), "ID,Name,Amount");
  std::vector<TField*> List;
  // The result follows the order of the names given, not that of the fields in the dataset, and
  // the blank after the semicolon is ignored.
  DS->GetFieldList(List, "Amount; ID");
  ASSERT_EQ(List.size(), 2u);
  EXPECT_EQ(List[0]->FieldName(), "Amount");
}

TEST_F(DataSetTest, OldValueIsTheStoredOne) {
  Fill(1);
  DS->Edit();
  DS->FieldByName("Name")->SetAsString("New");
  EXPECT_EQ(VarToStr(DS->FieldByName("Name")->OldValue()), "N1");
  EXPECT_EQ(VarToStr(DS->FieldByName("Name")->Value()), "New");
  DS->Post();
  // After Post the new text is the stored one, so the old and the current value agree again.
  EXPECT_EQ(VarToStr(DS->FieldByName("Name")->OldValue()), "New");
}

TEST_F(DataSetTest, DestroyingAFieldClosesItsDataset) {
  Fill(1);
  DS->Close();
  for (const char* N : {"ID", "Name"}) DS->FieldDefs()->Find(N)->CreateField(DS.get());
  DS->Open();
  // An open dataset cannot go on with a field missing from its bindings. Deleting the field closes
  // the dataset and takes the field out of the list, leaving ID.
  delete DS->FieldByName("Name");
  EXPECT_FALSE(DS->Active());
  EXPECT_EQ(DS->FieldCount(), 1);
}

}  // namespace
