// Rows kept in memory, narrow and wide, with and without blob fields:
// copies for cached changes and cloned cursors, tables changing shape
// between opens, calculated and lookup fields, filters, ranges and
// indexes over blob and text values, NULL against empty in each type.
#include "EngineFixture.h"
#include "db/BDE.h"

namespace engtest {

using ReviewRowStoreTest = EngineTest;

namespace {

// A table "shapes" with Id and, for Wide, text fields enough to pass the
// old 64-byte row block, and a memo when WithMemo.
std::unique_ptr<TTable> RvrsShapes(EngineTest& Fx, std::unique_ptr<TTable> T, bool Wide, bool WithMemo) {
  // The definitions must be complete before CreateTable. Wide gives 60 + 60 bytes of text against
  // 6 for the narrow shape. The table comes back open and empty, under the name the caller gave
  // NewTable.
  T->FieldDefs()->Add("Id", ftInteger, 0, true);
  T->FieldDefs()->Add("S", ftString, Wide ? 60 : 6);
  if (Wide) T->FieldDefs()->Add("S2", ftString, 60);
  if (WithMemo) T->FieldDefs()->Add("M", ftMemo);
  T->IndexDefs()->Add("", "Id", {ixPrimary});
  T->CreateTable();
  T->Open();
  (void)Fx;
  return T;
}

// Appends and posts one row. A null Memo leaves M unassigned, while "" assigns an empty string; on
// a table without M the argument is ignored, so the same calls serve every shape.
void RvrsAdd(TTable* T, Integer Id, const String& S, const char* Memo) {
  T->Append();
  T->FieldByName("Id")->SetAsInteger(Id);
  T->FieldByName("S")->SetAsString(S);
  if (Memo && T->FindField("M")) T->FieldByName("M")->SetAsString(Memo);
  T->Post();
}

// Walks the rows in their current order and leaves the dataset at its end, so a caller has to find
// its row again before editing. A null memo shows as "/-", but a null S looks the same as an empty
// one.
String RvrsDump(TDataSet* D) {
  String R;
  D->First();
  while (!D->Eof()) {
    R += (R.empty() ? "" : "|") + D->FieldByName("Id")->GetAsString() + ":" + D->FieldByName("S")->GetAsString();
    if (TField* M = D->FindField("M")) R += M->IsNull() ? "/-" : "/" + M->GetAsString();
    D->Next();
  }
  return R;
}

}  // namespace

// Each shape goes through the same steps: clone, cached edit, delete and insert, revert of one
// row, cancel of the rest, then one change applied for good. The clone stays open throughout, as
// the witness of the rows before any change.
TEST_F(ReviewRowStoreTest, CachedChangesAndClonesKeepNarrowWideAndBlobRows) {
  struct TShape {
    bool Wide, Memo;
  };
  for (TShape Sh : {TShape{false, false}, TShape{false, true}, TShape{true, false}, TShape{true, true}}) {
    SCOPED_TRACE(String(Sh.Wide ? "wide" : "narrow") + (Sh.Memo ? "+memo" : ""));
    String Name = String("shapes") + (Sh.Wide ? "w" : "n") + (Sh.Memo ? "m" : "");
    auto T = RvrsShapes(*this, NewTable(Name), Sh.Wide, Sh.Memo);
    RvrsAdd(T.get(), 1, "one", "m1");
    RvrsAdd(T.get(), 2, "two", nullptr);
    RvrsAdd(T.get(), 3, "", "");
    // With a memo this is "1:one/m1|2:two/-|3:/-": the empty memo of row 3 reads as null, just
    // like the one never given in row 2.
    const String Base = RvrsDump(T.get());

    // A clone sees the rows as they are, memo values included.
    hDBICur Clone = nullptr;
    ASSERT_EQ(DbiCloneCursor(T->Handle(), true, false, Clone), DBIERR_NONE);
    EXPECT_EQ(RvrsDump(static_cast<TBDEDataSet*>(Clone)), Base);

    // Cached edits, inserts and deletes, taken back one by one or all.
    T->SetCachedUpdates(true);
    ASSERT_TRUE(T->FindKey({1}));
    T->Edit();
    // The new text fills S to its declared size, 60 or 6, and the memo grows from two characters
    // to 5000, so the revert has to bring back both a full field and a much larger blob.
    T->FieldByName("S")->SetAsString(Sh.Wide ? String(60, 'w') : String("sixsix"));
    if (Sh.Memo) T->FieldByName("M")->SetAsString(String(5000, 'q'));
    T->Post();
    ASSERT_TRUE(T->FindKey({2}));
    T->Delete();
    RvrsAdd(T.get(), 4, "four", "m4");
    // RevertRecord works on the current record, hence the search first. It takes back the edit of
    // row 1 alone: the delete of 2 and the insert of 4 stay pending, which gives rows 1, 3 and 4
    // in the dump.
    ASSERT_TRUE(T->FindKey({1}));
    T->RevertRecord();
    EXPECT_EQ(T->FieldByName("S")->GetAsString(), "one");
    EXPECT_EQ(RvrsDump(T.get()), Sh.Memo ? "1:one/m1|3:/-|4:four/m4" : "1:one|3:|4:four");
    // Drops what was still pending, so row 2 returns and row 4 goes.
    T->CancelUpdates();
    EXPECT_EQ(RvrsDump(T.get()), Base);

    // Caching is still on here, so this post too is held back until ApplyUpdates, which has to
    // come before caching is switched off. The reopen at the end shows that the change reached the
    // table.
    ASSERT_TRUE(T->FindKey({3}));
    T->Edit();
    T->FieldByName("S")->SetAsString("three");
    T->Post();
    T->ApplyUpdates();
    T->SetCachedUpdates(false);
    // The clone keeps the rows it was made with.
    EXPECT_EQ(RvrsDump(static_cast<TBDEDataSet*>(Clone)), Base);
    // The clone is a cursor of its own and is given back by hand; closing the table is a separate
    // step.
    ASSERT_EQ(DbiCloseCursor(Clone), DBIERR_NONE);
    T->Close();
    T->Open();
    EXPECT_EQ(RvrsDump(T.get()), Sh.Memo ? "1:one/m1|2:two/-|3:three/-" : "1:one|2:two|3:three");
  }
}

TEST_F(ReviewRowStoreTest, ATableGainingAndLosingAMemoBetweenOpensReadsItsNewShape) {
  Db->Execute("CREATE TABLE grow (Id INTEGER PRIMARY KEY, S VARCHAR(10))");
  Db->Execute("INSERT INTO grow VALUES (1, 'a'), (2, 'b')");
  auto T = NewTable("grow");
  T->Open();
  EXPECT_EQ(RvrsDump(T.get()), "1:a|2:b");
  T->Close();
  // The definitions of the old shape are dropped while the table is closed, so that the next open
  // describes the columns as they are by then.
  T->FieldDefs()->Clear();
  Db->Execute("ALTER TABLE grow ADD COLUMN M TEXT");
  Db->Execute("ALTER TABLE grow ADD COLUMN Wide VARCHAR(200)");
  // Row 1 is left out, so both added columns stay null there and it dumps as "1:a/-"; row 2 gets
  // "memo 2".
  Db->Execute("UPDATE grow SET M = 'memo ' || Id, Wide = 'w' WHERE Id = 2");
  T->Open();
  ASSERT_NE(T->FindField("M"), nullptr);
  EXPECT_TRUE(T->FieldByName("M")->IsBlob());
  EXPECT_EQ(RvrsDump(T.get()), "1:a/-|2:b/memo 2");
  // A second dataset opened on the new shape sees the first one's posts.
  auto Other = NewTable("grow");
  // Opened before the edit below, when the memo of row 1 is still null. Its later search must
  // therefore bring the posted values without a Refresh or a reopen.
  Other->Open();
  ASSERT_TRUE(T->FindKey({1}));
  T->Edit();
  T->FieldByName("M")->SetAsString("given");
  T->FieldByName("Wide")->SetAsString(String(200, 'z'));
  T->Post();
  ASSERT_TRUE(Other->FindKey({1}));
  EXPECT_EQ(Other->FieldByName("M")->GetAsString(), "given");
  EXPECT_EQ(Other->FieldByName("Wide")->GetAsString(), String(200, 'z'));
  // Both datasets are closed before the column is dropped, so neither holds rows of the shape that
  // goes.
  Other->Close();
  T->Close();
  T->FieldDefs()->Clear();
  Db->Execute("ALTER TABLE grow DROP COLUMN M");
  T->Open();
  EXPECT_EQ(T->FindField("M"), nullptr);
  EXPECT_EQ(RvrsDump(T.get()), "1:a|2:b");
}

// The same checks run on rows just posted, read again, cloned and reverted, so a null flag lost in
// one kind of copy shows up under that name in the trace.
TEST_F(ReviewRowStoreTest, NullAndEmptyStayApartInEveryTypeThroughPostsReadsAndCopies) {
  auto T = NewTable("kinds");
  struct TKind {
    const char* Name;
    TFieldType Type;
    Integer Size;
    const char* Value;  // as a string
  };
  // Several values are zero or False on purpose: a field holding them must still not count as
  // null.
  const TKind Kinds[] = {
      {"S", ftString, 5, "ab"},        {"C", ftFixedChar, 4, "x"},   {"Sm", ftSmallint, 0, "-3"},
      {"I", ftInteger, 0, "0"},        {"W", ftWord, 0, "7"},        {"B", ftBoolean, 0, "False"},
      {"F", ftFloat, 0, "0"},          {"Cur", ftCurrency, 0, "0"}, {"Bcd", ftBCD, 2, "0"},
      {"L", ftLargeint, 0, "0"},       {"By", ftBytes, 2, "zz"},    {"VB", ftVarBytes, 4, "v"},
      {"Bl", ftBlob, 0, "b"},          {"M", ftMemo, 0, "m"},       {"G", ftGraphic, 0, "g"},
  };
  T->FieldDefs()->Add("Id", ftInteger, 0, true);
  for (const TKind& K : Kinds) T->FieldDefs()->Add(K.Name, K.Type, K.Size);
  T->FieldDefs()->Add("D", ftDate);
  T->FieldDefs()->Add("Tm", ftTime);
  T->FieldDefs()->Add("DT", ftDateTime);
  T->IndexDefs()->Add("", "Id", {ixPrimary});
  T->CreateTable();
  T->Open();
  // Row 1 all null; row 2 the values; row 3 empty strings where a type has them.
  for (Integer Id = 1; Id <= 3; ++Id) {
    // Nothing but Id is set on every row, so whatever the branches below leave out is posted as
    // null.
    T->Append();
    T->FieldByName("Id")->SetAsInteger(Id);
    if (Id == 2) {
      for (const TKind& K : Kinds) T->FieldByName(K.Name)->SetAsString(K.Value);
      T->FieldByName("D")->SetAsDateTime(EncodeDate(2000, 1, 1));
      // A time and a date-time of 0 are values too; Check wants them not null.
      T->FieldByName("Tm")->SetAsDateTime(0);
      T->FieldByName("DT")->SetAsDateTime(0);
    }
    if (Id == 3)
      for (const char* F : {"S", "C", "Bl", "M", "G"}) T->FieldByName(F)->SetAsString("");
    T->Post();
  }
  // Takes any dataset with these fields, which is why it uses Locate and not FindKey. A failed
  // ASSERT inside leaves this lambda, not the whole test. Row 3 is not looked at here.
  auto Check = [&](TDataSet* D, const char* Where) {
    SCOPED_TRACE(Where);
    ASSERT_TRUE(D->Locate("Id", 1, {}));
    for (const TKind& K : Kinds) EXPECT_TRUE(D->FieldByName(K.Name)->IsNull()) << K.Name;
    for (const char* F : {"D", "Tm", "DT"}) EXPECT_TRUE(D->FieldByName(F)->IsNull()) << F;
    ASSERT_TRUE(D->Locate("Id", 2, {}));
    for (const TKind& K : Kinds) {
      EXPECT_FALSE(D->FieldByName(K.Name)->IsNull()) << K.Name;
      String Want = K.Value;
      // SQLite keeps a CHAR value as given: no padding.
      if (K.Type == ftBytes) Want = "zz";
      EXPECT_EQ(D->FieldByName(K.Name)->GetAsString(), Want) << K.Name;
    }
    for (const char* F : {"D", "Tm", "DT"}) EXPECT_FALSE(D->FieldByName(F)->IsNull()) << F;
    EXPECT_EQ(D->FieldByName("D")->GetAsDateTime(), EncodeDate(2000, 1, 1));
  };
  Check(T.get(), "posted");
  T->Close();
  T->Open();
  Check(T.get(), "read");
  hDBICur Clone = nullptr;
  ASSERT_EQ(DbiCloneCursor(T->Handle(), true, false, Clone), DBIERR_NONE);
  Check(static_cast<TBDEDataSet*>(Clone), "cloned");
  DbiCloseCursor(Clone);
  T->SetCachedUpdates(true);
  // Clears every field of the list in row 2 under cached updates, then reverts it. Check
  // afterwards needs each value back and not null.
  ASSERT_TRUE(T->FindKey({2}));
  T->Edit();
  for (const TKind& K : Kinds) T->FieldByName(K.Name)->Clear();
  T->Post();
  T->RevertRecord();
  Check(T.get(), "reverted");
  T->SetCachedUpdates(false);

  // Empty strings read back as the same for a second dataset and a query.
  auto Q = std::make_unique<TQuery>(nullptr);
  Q->SetDatabaseName(Db->DatabaseName());
  Q->SQL()->SetText("SELECT * FROM kinds ORDER BY Id");
  Q->Open();
  for (TDataSet* D : {static_cast<TDataSet*>(T.get()), static_cast<TDataSet*>(Q.get())}) {
    ASSERT_TRUE(D->Locate("Id", 3, {}));
    // The expected answer is asked of the database, where IS NULL yields "1" or "0". The test does
    // not settle whether an empty string is stored as null, but that table and query both agree
    // with what is stored.
    for (const char* F : {"S", "C", "Bl", "M", "G"})
      EXPECT_EQ(D->FieldByName(F)->IsNull(), Raw(String("SELECT ") + F + " IS NULL FROM kinds WHERE Id = 3") == "1") << F;
  }
}

TEST_F(ReviewRowStoreTest, CalcLookupFilterRangeAndMemoIndexWorkOverTheRows) {
  auto Towns = NewTable("towns");
  Towns->FieldDefs()->Add("Code", ftString, 3);
  Towns->FieldDefs()->Add("Full", ftString, 80);
  Towns->IndexDefs()->Add("", "Code", {ixPrimary});
  Towns->CreateTable();
  Towns->Open();
  for (auto [C, F] : {std::pair{"osl", "Oslo"}, std::pair{"ber", "Bergen"}}) {
    Towns->Append();
    Towns->FieldByName("Code")->SetAsString(C);
    // The names come to 74 and 76 characters, within the 80 of the field, so the lookup below has
    // to carry long text uncut.
    Towns->FieldByName("Full")->SetAsString(String(F) + String(70, '.'));
    Towns->Post();
  }
  auto T = NewTable("notes");
  T->FieldDefs()->Add("Id", ftInteger, 0, true);
  T->FieldDefs()->Add("Town", ftString, 3);
  T->FieldDefs()->Add("Note", ftMemo);
  T->IndexDefs()->Add("", "Id", {ixPrimary});
  T->IndexDefs()->Add("ByNote", "Note", {ixCaseInsensitive});
  T->CreateTable();
  T->Open();
  for (auto [Id, Town, Note] : {std::tuple{1, "osl", "beta"}, std::tuple{2, "ber", "Alpha"}, std::tuple{3, "osl", ""}}) {
    T->Append();
    T->FieldByName("Id")->SetAsInteger(Id);
    T->FieldByName("Town")->SetAsString(Town);
    // Row 3 gets no note and stays null, which puts it first under ByNote.
    if (*Note) T->FieldByName("Note")->SetAsString(Note);
    T->Post();
  }
  T->Close();
  // Persistent fields: the data fields, a calculated and a lookup one.
  for (Integer I = 0; I < T->FieldDefs()->Count(); ++I) T->FieldDefs()->Items(I)->CreateField(T.get());
  auto* Twice = new TIntegerField(T.get());
  Twice->SetFieldName("Twice");
  Twice->SetFieldKind(fkCalculated);
  Twice->SetDataSet(T.get());
  auto* Full = new TStringField(T.get());
  Full->SetFieldName("TownName");
  Full->SetSize(80);
  Full->SetFieldKind(fkLookup);
  // For a row with Town "osl" the lookup finds Code "osl" in Towns and shows its Full text. Towns
  // was opened above and stays open for this.
  Full->SetLookupDataSet(Towns.get());
  Full->SetKeyFields("Town");
  Full->SetLookupKeyFields("Code");
  Full->SetLookupResultField("Full");
  Full->SetDataSet(T.get());
  T->OnCalcFields = [](TDataSet* D) { D->FieldByName("Twice")->SetAsInteger(D->FieldByName("Id")->GetAsInteger() * 2); };
  T->Open();
  EXPECT_EQ(Column(T.get(), "Twice"), "2,4,6");
  EXPECT_EQ(Column(T.get(), "TownName"), "Oslo" + String(70, '.') + ",Bergen" + String(70, '.') + ",Oslo" + String(70, '.'));

  // An index over the memo: nulls first, then case-folded order.
  T->SetIndexName("ByNote");
  // Row 3 has no note, and "Alpha" folds to come before "beta", hence 3, 2, 1.
  EXPECT_EQ(Column(T.get(), "Id"), "3,2,1");
  EXPECT_TRUE(T->FindKey({"BETA"}));
  EXPECT_EQ(T->FieldByName("Id")->GetAsInteger(), 1);
  // "alpha" lies between "a" and "az" because l comes before z; "beta" is past the end and the
  // null note before the start.
  T->SetRange({"a"}, {"az"});
  EXPECT_EQ(Column(T.get(), "Id"), "2");
  // The range has to go before the filter is tried, or row 1 with "beta" would stay hidden.
  T->CancelRange();
  T->SetFilter("Town = 'osl'");
  T->SetFiltered(true);
  EXPECT_EQ(Column(T.get(), "Id"), "3,1");
  // A post that moves the row within the memo order keeps the calculated
  // value and the bookmark.
  ASSERT_TRUE(T->Locate("Id", 3, {}));
  // Taken while row 3 is first in the order with its null note. After the post "zulu" sorts behind
  // "beta", and the bookmark must still lead to the same row in its new place.
  TBookmark Mark = T->GetBookmark();
  T->Edit();
  T->FieldByName("Note")->SetAsString("zulu");
  T->Post();
  EXPECT_EQ(Column(T.get(), "Id"), "1,3");
  T->GotoBookmark(Mark);
  EXPECT_EQ(T->FieldByName("Id")->GetAsInteger(), 3);
  EXPECT_EQ(T->FieldByName("Twice")->GetAsInteger(), 6);
  EXPECT_EQ(T->FieldByName("Note")->GetAsString(), "zulu");
}

// Sizes count bytes, not characters. "abc" with the euro sign takes six bytes; a cut at five would
// split the sign, so it is dropped whole and three bytes remain. Three two-byte letters likewise
// keep two, four bytes in all.
TEST_F(ReviewRowStoreTest, TextsAtAndPastTheirSizeAreCutAtACharacterBoundary) {
  auto T = NewTable("cut");
  T->FieldDefs()->Add("Id", ftInteger, 0, true);
  T->FieldDefs()->Add("S", ftString, 5);
  T->FieldDefs()->Add("C", ftFixedChar, 5);
  T->IndexDefs()->Add("", "Id", {ixPrimary});
  T->CreateTable();
  T->Open();
  struct TCase {
    const char* Given;
    const char* Kept;
  };
  const TCase Cases[] = {
      {"abcde", "abcde"}, {"abcdef", "abcde"}, {"ab\u20ac", "ab\u20ac"},  // three bytes: exactly five
      {"abc\u20ac", "abc"}, {"abcd\u00e9", "abcd"}, {"\u00e9\u00e9\u00e9", "\u00e9\u00e9"},
  };
  Integer Id = 0;
  for (const TCase& C : Cases) {
    T->Append();
    T->FieldByName("Id")->SetAsInteger(++Id);
    T->FieldByName("S")->SetAsString(C.Given);
    T->FieldByName("C")->SetAsString(C.Given);
    T->Post();
  }
  // The first pass reads the rows as posted; the reopen at its end makes the second pass read them
  // from the table.
  for (int Pass = 0; Pass < 2; ++Pass) {
    SCOPED_TRACE(Pass ? "read again" : "posted");
    Id = 0;
    for (const TCase& C : Cases) {
      SCOPED_TRACE(C.Given);
      ASSERT_TRUE(T->FindKey({++Id}));
      EXPECT_EQ(T->FieldByName("S")->GetAsString(), C.Kept);
      EXPECT_EQ(T->FieldByName("C")->GetAsString(), C.Kept);
      // Asked of the database directly, this shows the text was cut before it was stored, not
      // merely when the field is read.
      EXPECT_EQ(Raw("SELECT S FROM cut WHERE Id = " + IntToStr(Id)), C.Kept);
    }
    T->Close();
    T->Open();
  }
}

}  // namespace engtest
