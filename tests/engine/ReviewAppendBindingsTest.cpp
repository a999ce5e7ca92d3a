// Rows written one after another through one table: nothing of the row
// before leaks into the next (NULLs, emptied blobs, a post that failed), a
// text is cut at a character boundary within its field's size, and an
// append that fails goes back to the record that was current.
#include <thread>

#include "EngineFixture.h"

namespace engtest {

namespace {
// A table whose new records can be made to fail.
class ReviewFailingInitTable : public TTable {
 public:
  using TTable::TTable;
  // Off by default, so Open and Next work as in the base class; the test sets it just before the
  // append that has to fail.
  bool Fail = false;

 protected:
  // Throws before the base class has prepared Buffer, so the failure comes in the middle of
  // Append, with the new record not yet set up.
  void InternalInitRecord(TRecordBuffer Buffer) override {
    if (Fail) DatabaseError("no new record now");
    TTable::InternalInitRecord(Buffer);
  }
};
}  // namespace

using ReviewAppendBindingsTest = EngineTest;

TEST_F(ReviewAppendBindingsTest, ARowLeftEmptyOrRewrittenTakesNothingFromTheRowBefore) {
  auto T = NewTable("kinds");
  T->FieldDefs()->Add("K", ftInteger, 0, true);
  T->FieldDefs()->Add("S", ftString, 10);
  T->FieldDefs()->Add("I", ftInteger);
  T->FieldDefs()->Add("F", ftFloat);
  T->FieldDefs()->Add("D", ftDate);
  T->FieldDefs()->Add("VB", ftVarBytes, 8);
  T->FieldDefs()->Add("B", ftBlob);
  T->FieldDefs()->Add("M", ftMemo);
  T->IndexDefs()->Add("", "K", {ixPrimary, ixUnique});
  T->CreateTable();
  T->Open();
  // Gives every column a value, so anything carried over into the next row would show. K is the
  // unique primary key, so each call needs a number not used before.
  auto Full = [&](Integer K) {
    T->Append();
    T->FieldByName("K")->SetAsInteger(K);
    T->FieldByName("S")->SetAsString("full");
    T->FieldByName("I")->SetAsInteger(7);
    T->FieldByName("F")->SetAsFloat(2.5);
    T->FieldByName("D")->SetAsDateTime(EncodeDate(2024, 2, 29));
    T->FieldByName("VB")->SetAsString("xyz");
    T->FieldByName("B")->SetAsString("blob");
    T->FieldByName("M")->SetAsString("memo");
    T->Post();
  };
  // One dash for each NULL column, so an empty row reads as seven dashes. A blob stored as zero
  // bytes instead of NULL would lose its dash. VB is tested with IS NULL because hex(NULL) gives
  // an empty text, which coalesce would let through.
  const char* Cols = "coalesce(S,'-')||coalesce(I,'-')||coalesce(F,'-')||coalesce(D,'-')||"
                     "iif(VB IS NULL,'-',hex(VB))||coalesce(B,'-')||coalesce(M,'-')";
  Full(1);
  // "full", then 7, then 78797A (the bytes of "xyz" in hex), then the blob and the memo.
  EXPECT_EQ(Raw("SELECT S||I||hex(VB)||B||M FROM kinds WHERE K = 1"), "full778797Ablobmemo");
  // Only the key set: every other column is NULL.
  T->Append();
  T->FieldByName("K")->SetAsInteger(2);
  T->Post();
  EXPECT_EQ(Raw(String("SELECT ") + Cols + " FROM kinds WHERE K = 2"), "-------");
  // A post refused by the key, then one that leaves the columns empty.
  Full(3);
  T->Append();
  T->FieldByName("K")->SetAsInteger(3);
  // Set only in the refused row: if it leaked, row 4 would start with "dup" instead of a dash.
  T->FieldByName("S")->SetAsString("dup");
  EXPECT_THROW(T->Post(), EDBEngineError);
  T->Cancel();
  T->Append();
  T->FieldByName("K")->SetAsInteger(4);
  T->Post();
  EXPECT_EQ(Raw(String("SELECT ") + Cols + " FROM kinds WHERE K = 4"), "-------");
  // An edit that empties every column of a full row.
  EXPECT_TRUE(T->Locate("K", 3, {}));
  T->Edit();
  for (const char* F : {"S", "I", "F", "D", "VB", "B", "M"}) T->FieldByName(F)->Clear();
  T->Post();
  EXPECT_EQ(Raw(String("SELECT ") + Cols + " FROM kinds WHERE K = 3"), "-------");
  // Rows 1 to 4; the refused second 3 left nothing behind.
  EXPECT_EQ(Raw("SELECT count(*) FROM kinds"), "4");
}

TEST_F(ReviewAppendBindingsTest, TextsAreCutAtACharacterBoundaryWithinTheirSize) {
  struct TCase {
    Integer Size;
    String Value;
    String Kept;
  };
  const String E2 = "\xC3\xA9";  // a two-byte character
  // Size counts bytes. "ab" plus the two-byte character is 4 bytes: a cut at 3 would split the
  // character, so only "ab" stays. With "a" in front the character ends exactly at byte 3 and is
  // kept.
  const TCase Cases[] = {
      {1, "", ""},
      {1, E2, ""},
      {3, "a" + E2 + "b", "a" + E2},
      {3, "ab" + E2, "ab"},
      {255, String(254, 'x') + E2, String(254, 'x')},
      {255, String(255, 'y') + "z", String(255, 'y')},
      {256, String(254, 'x') + E2 + "z", String(254, 'x') + E2},
      {256, String(300, 'w'), String(256, 'w')},
      {2000, String(1999, 'v') + E2, String(1999, 'v')},
  };
  int N = 0;
  for (const TCase& C : Cases) {
    SCOPED_TRACE("size " + IntToStr(C.Size) + " value of " + IntToStr(Integer(C.Value.size())) + " bytes");
    String Name = "cut" + IntToStr(++N);
    auto T = NewTable(Name);
    T->FieldDefs()->Add("S", ftString, C.Size);
    T->CreateTable();
    T->Open();
    T->Append();
    T->FieldByName("S")->SetAsString(C.Value);
    // The cut is already visible before Post; the stored value is then checked against the same
    // text.
    EXPECT_EQ(T->FieldByName("S")->AsString(), C.Kept);
    T->Post();
    EXPECT_EQ(Raw("SELECT coalesce(S, '') FROM " + Name), C.Kept);
  }
}

TEST_F(ReviewAppendBindingsTest, AFailedAppendGoesBackToTheRecordThatWasCurrent) {
  // Only the stored rows are needed here; the dataset that People returns is not kept.
  People({{1, "Ann", "Rome"}, {2, "Bob", "Oslo"}, {3, "Cy", "Lima"}});
  ReviewFailingInitTable T(nullptr);
  T.SetDatabaseName(Db->DatabaseName());
  T.SetTableName("people");
  T.SetIndexFieldNames("Id");
  T.Open();
  T.Next();
  ASSERT_EQ(T.FieldByName("Name")->AsString(), "Bob");
  T.Fail = true;
  EXPECT_THROW(T.Append(), EDatabaseError);
  EXPECT_EQ(T.State(), dsBrowse);
  EXPECT_EQ(T.FieldByName("Name")->AsString(), "Bob");
  // The same dataset must still be able to append after the failure.
  T.Fail = false;
  T.Append();
  T.FieldByName("Id")->SetAsInteger(4);
  T.FieldByName("Name")->SetAsString("Dee");
  T.Post();
  EXPECT_EQ(Names(&T), "Ann,Bob,Cy,Dee");
}

TEST_F(ReviewAppendBindingsTest, ABlobStreamOpenedOnAnotherThreadWritesNothingOnceItsEditIsOver) {
  auto T = NewTable("docs");
  T->FieldDefs()->Add("K", ftInteger);
  T->FieldDefs()->Add("B", ftBlob);
  T->CreateTable();
  T->Open();
  T->Append();
  T->FieldByName("K")->SetAsInteger(1);
  T->FieldByName("B")->SetAsString("kept");
  T->Post();
  for (bool Posting : {false, true}) {
    SCOPED_TRACE(Posting ? "post" : "cancel");
    T->Edit();
    std::unique_ptr<TBlobStream> S;
    // Joined at once, so the threads never run side by side; only the thread that creates the
    // stream differs.
    std::thread([&] { S = std::make_unique<TBlobStream>(static_cast<TBlobField*>(T->FieldByName("B")), bmWrite); }).join();
    if (Posting) T->Post();
    else T->Cancel();
    S->Write("late", 4);
    // The stream is destroyed before the checks, so a write made at its end would be caught too.
    S.reset();
    EXPECT_EQ(T->State(), dsBrowse);
    EXPECT_EQ(T->FieldByName("B")->AsString(), "kept");
    EXPECT_EQ(Raw("SELECT B FROM docs"), "kept");
  }
  // A stream that outlives its dataset.
  T->Edit();
  auto S = std::make_unique<TBlobStream>(static_cast<TBlobField*>(T->FieldByName("B")), bmWrite);
  // The dataset goes while its edit is still open and the stream is still alive.
  T.reset();
  S->Write("late", 4);
  S.reset();
  EXPECT_EQ(Raw("SELECT B FROM docs"), "kept");
}

}  // namespace engtest
