// The memory dataset: field types, navigation, bookmarks and record IDs,
// blobs, filters, sorting, Locate and Lookup, loading and saving, and change
// tracking with ApplyChanges; then its packed record store: texts at and
// past the limits of their short form and the fields behind them, counted
// values (wide texts, var-bytes), sort keys that carry only the start of a
// text, NaN in a sort, list positions after inserts, deletes and sorts, and
// the record handles a descendant works with.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>

#include "DataTestSupport.h"
#include "KxMemoryDataset.h"
#include "SysUtils.h"

using namespace kx;

namespace {

// A dataset with an integer ID and a string Name, open and filled.
std::unique_ptr<TKxMemoryData> MakeTable(const std::vector<std::pair<Integer, String>>& Rows,
                                         TComponent* Owner = nullptr) {
  auto T = std::make_unique<TKxMemoryData>(Owner);
  T->FieldDefs()->Add("ID", ftInteger);
  T->FieldDefs()->Add("Name", ftString, 20);
  T->Open();
  for (auto& [Id, Name] : Rows) T->AppendRecord({Id, Name});
  return T;
}

std::vector<String> Names(TDataSet* D, const String& Field = "Name") {
  std::vector<String> V;
  for (D->First(); !D->Eof(); D->Next()) V.push_back(D->FieldByName(Field)->AsString());
  return V;
}

Integer BookmarkId(TDataSet* D) {
  TBookmark B = D->GetBookmark();
  Integer Id = 0;
  std::memcpy(&Id, B.data(), sizeof Id);
  return Id;
}

}  // namespace

TEST(MemoryData, EveryFieldTypeKeepsItsValue) {
  TKxMemoryData M(nullptr);
  struct Col {
    const char* Name;
    TFieldType Type;
    Integer Size;
    Variant Value;
  };
  const std::vector<Col> Cols = {
      {"S", ftString, 10, "text"},
      {"Sm", ftSmallint, 0, Variant(short(-5))},
      {"I", ftInteger, 0, 123456},
      {"W", ftWord, 0, Variant((unsigned short)(65535))},
      {"B", ftBoolean, 0, true},
      {"F", ftFloat, 0, 2.5},
      {"C", ftCurrency, 0, 3.25},
      {"D", ftDate, 0, VarFromDateTime(EncodeDate(2020, 2, 29))},
      {"T", ftTime, 0, VarFromDateTime(EncodeTime(1, 2, 3, 0))},
      {"DT", ftDateTime, 0, VarFromDateTime(EncodeDate(2020, 2, 29) + EncodeTime(1, 2, 3, 0))},
      {"L", ftLargeint, 0, Variant(static_cast<long long>(1) << 40)},
      {"V", ftVariant, 0, "in a variant"},
      {"M", ftMemo, 0, String(5000, 'm')},
  };
  for (const Col& C : Cols) M.FieldDefs()->Add(C.Name, C.Type, C.Size);
  M.FieldDefs()->Add("WS", ftWideString, 128);
  M.FieldDefs()->Add("A", ftAutoInc);
  M.FieldDefs()->Add("G", ftGuid, 38);
  M.FieldDefs()->Add("Bcd", ftBCD, 2);
  M.Open();
  M.Append();
  for (const Col& C : Cols) M.FieldByName(C.Name)->SetValue(C.Value);
  const WideString Wide(128, u'\u00e9');
  M.FieldByName("WS")->SetAsWideString(Wide);
  M.FieldByName("G")->SetAsString("{A1B2C3D4-0000-0000-0000-000000000001}");
  M.FieldByName("Bcd")->SetAsCurrency(Currency(12.34));
  M.Post();
  M.Append();
  M.FieldByName("S")->SetAsString("");
  M.Post();
  M.First();
  for (const Col& C : Cols) {
    SCOPED_TRACE(C.Name);
    EXPECT_FALSE(M.FieldByName(C.Name)->IsNull());
    EXPECT_TRUE(M.FieldByName(C.Name)->Value() == C.Value) << VarToStr(M.FieldByName(C.Name)->Value());
  }
  EXPECT_EQ(M.FieldByName("WS")->AsWideString(), Wide);  // 128 characters are a value
  EXPECT_EQ(M.FieldByName("A")->AsInteger(), 1);
  EXPECT_EQ(M.FieldByName("G")->AsString(), "{A1B2C3D4-0000-0000-0000-000000000001}");
  EXPECT_EQ(M.FieldByName("Bcd")->AsCurrency(), Currency(12.34));
  M.Next();
  EXPECT_TRUE(M.FieldByName("S")->IsNull());  // an empty string is null
  EXPECT_TRUE(M.FieldByName("V")->IsNull());
  EXPECT_TRUE(M.FieldByName("M")->IsNull());
  EXPECT_EQ(M.FieldByName("A")->AsInteger(), 2);
}

TEST(MemoryData, UnsupportedPersistentFieldsAreRefused) {
  TKxMemoryData M(nullptr);
  auto* F = new TSQLTimeStampField(&M);
  F->SetFieldName("TS");
  F->SetDataSet(&M);
  EXPECT_THROW(M.Open(), EDatabaseError);
  EXPECT_FALSE(M.Active());
}

TEST(MemoryData, NavigationRecNoAndRecordIds) {
  auto T = MakeTable({{1, "a"}, {2, "b"}, {3, "c"}});
  T->First();
  EXPECT_EQ(T->RecNo(), 1);
  EXPECT_EQ(BookmarkId(T.get()), -2147483647);  // the first record's ID
  T->SetRecNoValue(3);
  EXPECT_EQ(T->FieldByName("Name")->AsString(), "c");
  T->SetRecNoValue(0);
  T->SetRecNoValue(4);
  EXPECT_EQ(T->RecNo(), 3);
  EXPECT_EQ(T->RecordCount(), 3);
  T->Prior();
  const TBookmark B = T->GetBookmark();
  T->Delete();
  EXPECT_FALSE(T->BookmarkValid(B));  // the record is gone
  EXPECT_EQ(T->FieldByName("Name")->AsString(), "c");
  while (!T->IsEmpty()) T->Delete();
  T->AppendRecord({9, "z"});
  EXPECT_EQ(BookmarkId(T.get()), -2147483647);  // IDs start again
  T->EmptyTable();
  EXPECT_TRUE(T->IsEmpty());
  T->AppendRecord({10, "y"});
  EXPECT_EQ(BookmarkId(T.get()), -2147483647);
}

TEST(MemoryData, InsertEditCancelAndBookmarks) {
  auto T = MakeTable({{1, "a"}, {3, "c"}});
  T->Last();
  T->Insert();
  T->FieldByName("ID")->SetAsInteger(2);
  T->FieldByName("Name")->SetAsString("b");
  T->Post();
  EXPECT_EQ(T->RecNo(), 2);
  EXPECT_EQ(Names(T.get()), (std::vector<String>{"a", "b", "c"}));
  T->First();
  const TBookmark First = T->GetBookmark();
  T->Edit();
  T->FieldByName("Name")->SetAsString("changed");
  T->Cancel();
  EXPECT_EQ(T->FieldByName("Name")->AsString(), "a");
  T->Last();
  T->GotoBookmark(First);
  EXPECT_EQ(T->FieldByName("ID")->AsInteger(), 1);
  TBookmark Last;
  T->Last();
  Last = T->GetBookmark();
  EXPECT_EQ(T->CompareBookmarks(First, Last), -1);
  EXPECT_EQ(T->CompareBookmarks(TBookmark(), TBookmark()), 0);
  EXPECT_EQ(T->CompareBookmarks(TBookmark(), Last), -1);
  EXPECT_THROW(T->FieldByName("ID")->SetAsInteger(5), EDatabaseError);  // not editing
}

TEST(MemoryData, BlobStreams) {
  TKxMemoryData M(nullptr);
  M.FieldDefs()->Add("ID", ftInteger);
  M.FieldDefs()->Add("Data", ftBlob);
  M.Open();
  M.Append();
  M.FieldByName("ID")->SetAsInteger(1);
  {
    std::unique_ptr<TStream> S(M.CreateBlobStream(M.FieldByName("Data"), bmWrite));
    S->WriteBuffer("hello", 5);
    S->Seek(-2, soEnd);
    S->WriteBuffer("LOX", 3);
  }
  M.Post();
  EXPECT_EQ(M.FieldByName("Data")->AsString(), "helLOX");
  M.Edit();
  M.FieldByName("Data")->SetAsString("other");
  M.Cancel();
  EXPECT_EQ(M.FieldByName("Data")->AsString(), "helLOX");
  std::unique_ptr<TStream> R(M.CreateBlobStream(M.FieldByName("Data"), bmRead));
  char Buf[3] = {};
  EXPECT_EQ(R->Read(Buf, 3), 3);
  EXPECT_EQ(String(Buf, 3), "hel");
  EXPECT_EQ(R->Write("x", 1), 0);  // a read stream writes nothing
  EXPECT_EQ(R->Seek(0, soEnd), 6);
  EXPECT_THROW(M.CreateBlobStream(M.FieldByName("Data"), bmWrite), EDatabaseError);  // not editing
}

TEST(MemoryData, FilterRecordHidesRecordsButLookupSeesThem) {
  auto T = MakeTable({{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}});
  T->SetOnFilterRecord([](TDataSet* D, bool& Accept) { Accept = D->FieldByName("ID")->AsInteger() % 2 == 0; });
  T->SetFiltered(true);
  EXPECT_EQ(Names(T.get()), (std::vector<String>{"b", "d"}));
  EXPECT_EQ(T->RecordCount(), 4);
  EXPECT_FALSE(T->IsSequenced());
  EXPECT_EQ(VarToStr(T->Lookup("ID", 3, "Name")), "c");
  EXPECT_TRUE(VarIsNull(T->Lookup("ID", 9, "Name")));
  T->SetFiltered(false);
  EXPECT_EQ(Names(T.get()).size(), 4u);
}

TEST(MemoryData, SortingIsStableAndTotal) {
  TKxMemoryData M(nullptr);
  M.FieldDefs()->Add("K", ftString, 10);
  M.FieldDefs()->Add("Tag", ftInteger);
  M.FieldDefs()->Add("Flag", ftBoolean);
  M.FieldDefs()->Add("G", ftGuid, 38);
  M.FieldDefs()->Add("Data", ftBlob);
  M.Open();
  M.AppendRecord({"b", 1, true, "{B0000000-0000-0000-0000-000000000000}"});
  M.AppendRecord({"a", 2, false, "{a0000000-0000-0000-0000-000000000000}"});
  M.AppendRecord({"B", 3, true, "{C0000000-0000-0000-0000-000000000000}"});
  M.Append();
  M.FieldByName("Tag")->SetAsInteger(4);  // K and Flag null
  M.Post();
  M.SortOnFields("K", true, false);
  EXPECT_EQ(Names(&M, "Tag"), (std::vector<String>{"4", "2", "1", "3"}));  // null first; b and B keep their order
  EXPECT_TRUE(M.FieldByName("K")->IsIndexField());
  M.SortOnFields("K", true, true);
  EXPECT_EQ(Names(&M, "Tag"), (std::vector<String>{"3", "1", "2", "4"}));
  M.SortOnFields("K", false, false);
  EXPECT_EQ(Names(&M, "Tag"), (std::vector<String>{"4", "2", "1", "3"}));  // lower case first
  M.SortOnFields("Flag;Tag");
  EXPECT_EQ(Names(&M, "Tag"), (std::vector<String>{"4", "2", "1", "3"}));
  M.SortOnFields("G");
  EXPECT_EQ(Names(&M, "Tag"), (std::vector<String>{"4", "2", "1", "3"}));  // GUIDs ignore case
  M.SetKeyFieldNames("");
  M.SortOnFields("Tag", true, true);
  M.SortOnFields("");  // no names and no key: the order stays
  EXPECT_EQ(Names(&M, "Tag"), (std::vector<String>{"4", "3", "2", "1"}));
  EXPECT_THROW(M.SortOnFields("Data"), EDatabaseError);
  EXPECT_FALSE(M.FieldByName("K")->IsIndexField());
  EXPECT_THROW(M.SortOnFields("Nope"), EDatabaseError);
}

TEST(MemoryData, LocateLookupAndGetValues) {
  auto T = MakeTable({{1, "Alpha"}, {2, "beta"}, {3, "Gamma"}});
  EXPECT_TRUE(T->Locate("Name", "BET", {loCaseInsensitive, loPartialKey}));
  EXPECT_EQ(T->FieldByName("ID")->AsInteger(), 2);
  EXPECT_FALSE(T->Locate("Name", "BETA", {}));
  EXPECT_EQ(T->FieldByName("ID")->AsInteger(), 2);  // back where it was
  EXPECT_TRUE(T->Locate("ID;Name", VarArrayOf({3, "Gamma"}), {}));
  EXPECT_EQ(T->RecNo(), 3);
  EXPECT_THROW(T->Locate("Nope", 1, {}), EDatabaseError);
  EXPECT_EQ(VarToStr(T->Lookup("Name", "Alpha", "ID")), "1");
  EXPECT_EQ(T->RecNo(), 3);  // lookup does not move
  const Variant V = T->GetValues("ID;Name");
  EXPECT_EQ(VarArrayHighBound(V, 1), 1);
  EXPECT_EQ(VarToStr(V.GetElement({1})), "Gamma");
  EXPECT_TRUE(VarIsNull(T->GetValues()));
  T->SetKeyFieldNames("ID");
  EXPECT_EQ(VarArrayHighBound(T->GetValues(), 1), 0);
}

TEST(MemoryData, LoadSaveAndCopyStructure) {
  TKxMemoryData Src(nullptr);
  Src.FieldDefs()->Add("ID", ftAutoInc);
  Src.FieldDefs()->Add("Name", ftString, 20);
  Src.Open();
  for (const char* N : {"x", "y", "z"}) Src.AppendRecord({nullptr, N});
  Src.First();
  Src.Next();

  TKxMemoryData Copy(nullptr);
  EXPECT_EQ(Copy.LoadFromDataSet(&Src, 0, lmCopy), 3);
  EXPECT_EQ(Copy.FieldByName("ID")->DataType(), ftAutoInc);
  EXPECT_EQ(Names(&Copy), (std::vector<String>{"x", "y", "z"}));
  EXPECT_EQ(Src.FieldByName("Name")->AsString(), "y");  // the source is back where it was
  EXPECT_EQ(Copy.LoadFromDataSet(&Copy, 0, lmAppend), 0);

  // Appending some records from the current one; read-only fields are
  // writable meanwhile and their Tag tells which were read-only.
  Copy.FieldByName("Name")->SetReadOnly(true);
  Src.Last();
  EXPECT_EQ(Copy.LoadFromDataSet(&Src, 1, lmAppend), 1);
  EXPECT_EQ(Copy.RecordCount(), 4);
  EXPECT_EQ(Copy.FieldByName("Name")->Tag(), 1);
  EXPECT_EQ(Copy.FieldByName("ID")->Tag(), 0);
  EXPECT_TRUE(Copy.FieldByName("Name")->ReadOnly());
  Copy.Last();
  EXPECT_EQ(Copy.FieldByName("ID")->AsInteger(), 4);

  TKxMemoryData Dest(nullptr);
  Dest.CopyStructure(&Src, true);
  EXPECT_EQ(Dest.FieldByName("ID")->DataType(), ftInteger);
  Dest.Open();
  EXPECT_EQ(Src.RecordCount(), 3);
  EXPECT_EQ(Copy.SaveToDataSet(&Dest, 0), 4);
  EXPECT_EQ(Names(&Dest), (std::vector<String>{"x", "y", "z", "z"}));
  EXPECT_EQ(Copy.SaveToDataSet(&Copy, 0), 0);
}

namespace {

// A source table, and a tracking copy of it loaded when it opens.
struct TTracked {
  std::unique_ptr<TKxMemoryData> Source = MakeTable({{1, "a"}, {2, "b"}, {3, "c"}});
  TKxMemoryData Mem{nullptr};
  explicit TTracked(TApplyMode Mode, const String& Keys = "ID") {
    Mem.SetDataSet(Source.get());
    Mem.SetLoadStructure(true);
    Mem.SetLoadRecords(true);
    Mem.SetDataSetClosed(false);
    Mem.SetApplyMode(Mode);
    Mem.SetKeyFieldNames(Keys);
    Mem.Open();
  }
};

}  // namespace

TEST(MemoryData, AppendModeKeepsWhatCameFromTheSource) {
  TTracked T(amAppend);
  EXPECT_EQ(T.Mem.RecordCount(), 3);
  EXPECT_EQ(T.Mem.FieldByName("ID")->AsInteger(), 3);  // the last record in append mode
  EXPECT_FALSE(T.Mem.FieldByName(KxMemStatusName)->Visible());
  T.Mem.First();
  T.Mem.Edit();
  T.Mem.FieldByName("Name")->SetAsString("edited");
  T.Mem.Post();
  EXPECT_EQ(T.Mem.FieldByName("Name")->AsString(), "a");
  T.Mem.Delete();
  EXPECT_EQ(T.Mem.RecordCount(), 3);
  T.Mem.AppendRecord({4, "d"});
  EXPECT_TRUE(T.Mem.IsInserted());
  EXPECT_EQ(T.Mem.RowsChanged(), 1);
  T.Mem.AppendRecord({5, "e"});
  T.Mem.Delete();
  EXPECT_EQ(T.Mem.RowsChanged(), 1);
  EXPECT_TRUE(T.Mem.ApplyChanges());
  EXPECT_EQ(Names(T.Source.get()), (std::vector<String>{"a", "b", "c", "d"}));
  EXPECT_EQ(T.Mem.RowsChanged(), 0);
  EXPECT_EQ(T.Mem.RecordCount(), 4);  // reloaded from the source
}

TEST(MemoryData, MergeModeTracksUpdatesInsertsAndDeletes) {
  TTracked T(amMerge);
  T.Mem.First();
  Integer Index = -1;
  T.Mem.Delete();  // ID 1
  EXPECT_EQ(T.Mem.DeletedCount(), 1);
  EXPECT_EQ(T.Mem.RowsChanged(), 1);
  T.Mem.AppendRecord({1, "again"});  // the deleted key comes back as an update
  EXPECT_TRUE(T.Mem.IsUpdated());
  EXPECT_FALSE(T.Mem.IsDeleted(Index));
  EXPECT_EQ(Index, -1);
  EXPECT_EQ(T.Mem.RowsChanged(), 1);
  T.Mem.Locate("ID", 2, {});
  T.Mem.Edit();
  T.Mem.FieldByName("Name")->SetAsString("B");
  T.Mem.Post();
  EXPECT_TRUE(T.Mem.IsUpdated());
  T.Mem.Locate("ID", 3, {});
  T.Mem.Delete();
  T.Mem.AppendRecord({7, "new"});
  EXPECT_EQ(T.Mem.RowsChanged(), 4);
  std::vector<std::pair<TRecordStatus, bool>> After;
  T.Mem.SetAfterApplyRecord(
      TApplyRecordEvent([&](TDataSet*, TRecordStatus S, bool Applied) { After.emplace_back(S, Applied); }));
  EXPECT_TRUE(T.Mem.ApplyChanges());
  EXPECT_EQ(After.size(), 4u);
  std::vector<String> Source = Names(T.Source.get());
  std::sort(Source.begin(), Source.end());
  EXPECT_EQ(Source, (std::vector<String>{"B", "again", "new"}));
  EXPECT_EQ(T.Mem.RowsChanged(), 0);
  EXPECT_EQ(T.Mem.DeletedCount(), 0);
  EXPECT_TRUE(T.Mem.ApplyChanges());  // nothing pending
}

TEST(MemoryData, TwoKeyFieldsMustBothMatchADeletedKey) {
  TTracked T(amMerge, "ID;Name");
  T.Mem.First();
  T.Mem.Delete();  // (1, a)
  T.Mem.AppendRecord({1, "other"});
  EXPECT_TRUE(T.Mem.IsInserted());
  EXPECT_EQ(T.Mem.RowsChanged(), 2);
}

TEST(MemoryData, AFailedApplyIsReportedAndStaysPending) {
  TTracked T(amMerge);
  T.Source->BeforePost = [](TDataSet* D) {
    if (D->FieldByName("Name")->AsString() == "bad") DatabaseError("refused");
  };
  T.Mem.AppendRecord({10, "good"});
  T.Mem.AppendRecord({11, "bad"});
  EXPECT_FALSE(T.Mem.ApplyChanges());
  EXPECT_EQ(T.Mem.RowsChanged(), 1);  // only the refused record is left
  EXPECT_TRUE(T.Source->Locate("ID", 10, {}));
  EXPECT_FALSE(T.Source->Locate("ID", 11, {}));
  EXPECT_EQ(T.Source->State(), dsBrowse);
  // Once the source accepts it, the rest goes through, once.
  T.Source->BeforePost = nullptr;
  EXPECT_TRUE(T.Mem.ApplyChanges());
  EXPECT_EQ(T.Source->RecordCount(), 5);

  TTracked Exact(amMerge);
  Exact.Mem.SetExactApply(true);
  Exact.Source->BeforePost = [](TDataSet*) { DatabaseError("refused"); };
  Exact.Mem.AppendRecord({12, "x"});
  bool AfterApply = false;
  Exact.Mem.SetAfterApply(TDataSetNotifyEvent([&](TDataSet*) { AfterApply = true; }));
  EXPECT_THROW(Exact.Mem.ApplyChanges(), EDatabaseError);
  EXPECT_FALSE(AfterApply);
  EXPECT_EQ(Exact.Mem.RowsChanged(), 1);
  EXPECT_FALSE(Exact.Mem.IsSaving());
}

TEST(MemoryData, ApplyNeedsAKeyASourceAndTwoDataFields) {
  TKxMemoryData Src(nullptr);
  Src.FieldDefs()->Add("ID", ftInteger);
  Src.Open();
  Src.AppendRecord({1});
  TKxMemoryData Mem(nullptr);
  Mem.SetDataSet(&Src);
  Mem.SetLoadStructure(true);
  Mem.SetLoadRecords(true);
  Mem.SetApplyMode(amMerge);
  Mem.SetKeyFieldNames("ID");
  Mem.Open();
  EXPECT_EQ(Mem.RecordCount(), 0);  // a single data field is not loaded
  Mem.AppendRecord({2});
  EXPECT_FALSE(Mem.ApplyChanges());
  Mem.CancelChanges();
  EXPECT_TRUE(Mem.IsEmpty());
}

TEST(MemoryData, SortingFollowsTheCollationWithNullsAndEqualKeys) {
  // Mixed case, digits, empty and null texts, duplicates and one non-ASCII
  // text: the order is the platform's collation, nulls first, equal keys in
  // the order they were added (Tag rises with it).
  const std::vector<const char*> Keys = {"beta", "Alpha", "alpha", nullptr, "", "B", "b", "beta",  "a1",
                                         "A1",   "ab",    "aB",    nullptr, "Ab", "a",  "beta", "\xC3\xA9t\xC3\xA9"};
  TKxMemoryData M(nullptr);
  M.FieldDefs()->Add("Name", ftString, 20);
  M.FieldDefs()->Add("Tag", ftInteger);
  M.Open();
  auto Add = [&](size_t I) {
    M.Append();
    if (Keys[I]) M.FieldByName("Name")->SetAsString(Keys[I]);
    M.FieldByName("Tag")->SetAsInteger(Integer(I));
    M.Post();
  };
  // First only ASCII texts, then with the last one, which is not.
  for (size_t I = 0; I + 1 < Keys.size(); ++I) Add(I);
  for (int Round = 0; Round < 2; ++Round) {
    if (Round == 1) Add(Keys.size() - 1);
    for (const bool IgnoreCase : {false, true}) {
      for (const bool Descending : {false, true}) {
        SCOPED_TRACE(String(IgnoreCase ? "ignore case" : "case") + (Descending ? ", descending" : ""));
        M.SortOnFields("Name", IgnoreCase, Descending);
        bool PrevNull = false;
        String Prev;
        Integer PrevTag = -1;
        bool First = true;
        for (M.First(); !M.Eof(); M.Next()) {
          const Integer Tag = M.FieldByName("Tag")->AsInteger();
          const bool Null = Keys[size_t(Tag)] == nullptr;  // an empty text also reads as null
          const String Name = M.FieldByName("Name")->AsString();
          if (!First) {
            Integer R;
            if (PrevNull || Null) R = PrevNull == Null ? 0 : (PrevNull ? -1 : 1);
            else R = IgnoreCase ? AnsiCompareText(Prev, Name) : AnsiCompareStr(Prev, Name);
            if (Descending) R = -R;
            EXPECT_LE(R, 0) << Prev << " before " << Name;
            if (R == 0) {
              EXPECT_EQ(PrevTag < Tag, !Descending) << Name;
            }
          }
          First = false;
          PrevNull = Null;
          Prev = Name;
          PrevTag = Tag;
        }
      }
    }
  }
}

TEST(MemoryData, BookmarksAndBlobsSurviveASort) {
  TKxMemoryData M(nullptr);
  M.FieldDefs()->Add("Name", ftString, 10);
  M.FieldDefs()->Add("Data", ftBlob);
  M.Open();
  for (const char* N : {"c", "a", "d", "b"}) M.AppendRecord({N, String("blob ") + N});
  M.First();
  M.Next();  // "a"
  const TBookmark MarkA = M.GetBookmark();
  M.Last();  // "b": stays current through the sort
  M.SortOnFields("Name", false, false);
  EXPECT_EQ(M.FieldByName("Name")->AsString(), "b");
  EXPECT_EQ(M.RecNo(), 2);
  M.GotoBookmark(MarkA);
  EXPECT_EQ(M.FieldByName("Name")->AsString(), "a");
  EXPECT_EQ(M.RecNo(), 1);
  // A blob edited after the sort lands in its own record only.
  M.Next();  // "b"
  M.Edit();
  M.FieldByName("Data")->SetAsString("changed");
  M.Post();
  std::vector<String> Blobs;
  for (M.First(); !M.Eof(); M.Next()) Blobs.push_back(M.FieldByName("Data")->AsString());
  EXPECT_EQ(Blobs, (std::vector<String>{"blob a", "changed", "blob c", "blob d"}));
  M.SortOnFields("Name", false, true);
  EXPECT_EQ(Names(&M, "Data"), (std::vector<String>{"blob d", "blob c", "changed", "blob a"}));
}

TEST(MemoryData, DeletedRecordsLeaveNothingBehind) {
  // Space of deleted records is reused: a new record starts empty.
  auto T = MakeTable({{1, "one"}, {2, "two"}, {3, "three"}});
  T->First();
  T->Delete();
  T->Delete();
  T->Append();
  T->Post();
  EXPECT_TRUE(T->FieldByName("ID")->IsNull());
  EXPECT_TRUE(T->FieldByName("Name")->IsNull());
  EXPECT_EQ(Names(T.get()), (std::vector<String>{"three", ""}));
  T->EmptyTable();
  T->AppendRecord({7, "seven"});
  EXPECT_EQ(Names(T.get()), (std::vector<String>{"seven"}));
}

TEST(MemoryData, LocateMatchesKeysOfEveryKind) {
  auto T = MakeTable({{1, "Alpha"}, {2, "beta"}, {3, ""}, {4, "BETA"}});
  T->Append();
  T->FieldByName("ID")->SetAsInteger(5);  // Name null
  T->Post();
  struct Case {
    const char* Fields;
    Variant Key;
    TLocateOptions Options;
    Integer Id;  // 0: not found
  };
  const Case Cases[] = {
      {"Name", "beta", {}, 2},
      {"Name", "BETA", {}, 4},
      {"Name", "Beta", {loCaseInsensitive}, 2},
      {"Name", "AL", {loPartialKey, loCaseInsensitive}, 1},
      {"Name", "Al", {loPartialKey}, 1},
      {"Name", "al", {loPartialKey}, 0},
      {"Name", Null(), {}, 3},  // an empty text reads as null
      {"Name", "", {}, 3},  // an empty text finds the first empty or null one
      {"ID", 4, {}, 4},
      {"ID", 4.0, {}, 4},
      {"ID", "4", {}, 4},
      {"ID", Null(), {}, 0},
      {"ID;Name", VarArrayOf({4, "beta"}), {loCaseInsensitive}, 4},
      {"ID;Name", VarArrayOf({4, "beta"}), {}, 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(String(C.Fields) + " " + (VarIsArray(C.Key) ? String("array") : VarToStr(C.Key)));
    T->First();
    EXPECT_EQ(T->Locate(C.Fields, C.Key, C.Options), C.Id != 0);
    if (C.Id) {
      EXPECT_EQ(T->FieldByName("ID")->AsInteger(), C.Id);
    } else {
      EXPECT_EQ(T->FieldByName("ID")->AsInteger(), 1);  // stays where it was
    }
  }
  // A filtered table finds only the records the filter lets through.
  T->SetOnFilterRecord([](TDataSet* D, bool& Accept) { Accept = D->FieldByName("ID")->AsInteger() != 2; });
  T->SetFiltered(true);
  T->First();
  EXPECT_TRUE(T->Locate("Name", "BETA", {loCaseInsensitive}));
  EXPECT_EQ(T->FieldByName("ID")->AsInteger(), 4);
}

TEST(MemoryData, SortingNumbersKeepsSignsNullsAndTies) {
  TKxMemoryData M(nullptr);
  M.FieldDefs()->Add("F", ftFloat);
  M.FieldDefs()->Add("I", ftInteger);
  M.FieldDefs()->Add("Tag", ftInteger);
  M.Open();
  // Tag: the order added. -0 and 0 are equal, so they keep that order.
  const std::vector<std::pair<Variant, Variant>> Rows = {
      {2.5, 3},   {-1.5, -7}, {Null(), 0}, {0.0, Null()}, {-0.0, 2147483647},
      {1e300, -2147483647 - 1}, {-1e-300, 3}, {2.5, -7}, {Null(), Null()}};
  for (size_t I = 0; I < Rows.size(); ++I) M.AppendRecord({Rows[I].first, Rows[I].second, Integer(I)});
  M.SortOnFields("F", false, false);
  EXPECT_EQ(Names(&M, "Tag"), (std::vector<String>{"2", "8", "1", "6", "3", "4", "0", "7", "5"}));
  M.SortOnFields("F", false, true);
  EXPECT_EQ(Names(&M, "Tag"), (std::vector<String>{"5", "7", "0", "4", "3", "6", "1", "8", "2"}));
  M.SortOnFields("I;F", false, false);
  EXPECT_EQ(Names(&M, "Tag"), (std::vector<String>{"8", "3", "5", "1", "7", "2", "6", "0", "4"}));
}

// What the record store keeps for a text field: texts of every length up to
// the field size and past it, empty and null texts, and edits that make a
// text longer or shorter, read back after the records around it changed.
TEST(MemoryData, TextsOfEveryLengthSurviveEditsAndNeighbours) {
  TKxMemoryData M(nullptr);
  M.FieldDefs()->Add("Tag", ftInteger);
  M.FieldDefs()->Add("Name", ftString, 10);
  M.FieldDefs()->Add("Amount", ftFloat);
  M.Open();
  struct Case {
    const char* Stored;  // nullptr: null
    const char* Read;    // what comes back; "" also for null
  };
  const std::vector<Case> Cases = {
      {"", ""},
      {nullptr, ""},
      {"a", "a"},
      {"exactly10!", "exactly10!"},
      {"eleven char", "eleven cha"},
      {"far longer than the field can hold", "far longer"},
  };
  for (size_t I = 0; I < Cases.size(); ++I) {
    M.Append();
    M.FieldByName("Tag")->SetAsInteger(Integer(I));
    if (Cases[I].Stored) M.FieldByName("Name")->SetAsString(Cases[I].Stored);
    M.FieldByName("Amount")->SetAsFloat(I + 0.5);
    M.Post();
  }
  auto Check = [&](const std::vector<String>& Expected) {
    EXPECT_EQ(Names(&M), Expected);
    Integer I = 0;
    for (M.First(); !M.Eof(); M.Next(), ++I) EXPECT_EQ(M.FieldByName("Amount")->AsFloat(), I + 0.5);
  };
  Check({"", "", "a", "exactly10!", "eleven cha", "far longer"});
  M.First();
  EXPECT_TRUE(M.FieldByName("Name")->IsNull());  // an empty text reads as null
  M.Next();
  EXPECT_TRUE(M.FieldByName("Name")->IsNull());
  // Lengthen a short one, shorten a full one, empty one and null another.
  const std::vector<std::pair<Integer, Variant>> Edits = {
      {2, "now ten ch"}, {3, "s"}, {4, ""}, {5, Null()}, {1, "was null"}};
  for (const auto& [Tag, Value] : Edits) {
    ASSERT_TRUE(M.Locate("Tag", Tag, {}));
    M.Edit();
    M.FieldByName("Name")->SetValue(Value);
    M.Post();
  }
  Check({"", "was null", "now ten ch", "s", "", ""});
  // A shortened text leaves nothing of the longer one behind.
  ASSERT_TRUE(M.Locate("Tag", 3, {}));
  M.Edit();
  M.FieldByName("Name")->SetAsString("exactly10!");
  M.Post();
  M.Edit();
  M.FieldByName("Name")->SetAsString("ab");
  M.Post();
  EXPECT_EQ(M.FieldByName("Name")->AsString(), "ab");
  EXPECT_TRUE(M.Locate("Name", "ab", {}));
  EXPECT_FALSE(M.Locate("Name", "exactly10!", {}));
  M.First();
  EXPECT_TRUE(M.Locate("Name", "a", {loPartialKey}));
  EXPECT_EQ(M.FieldByName("Tag")->AsInteger(), 3);
  // Cancelled edits keep the stored text.
  M.Edit();
  M.FieldByName("Name")->SetAsString("discarded");
  M.Cancel();
  EXPECT_EQ(M.FieldByName("Name")->AsString(), "ab");
}

// Many records deleted here and there, then new ones: the new records start
// empty, the others keep their values and bookmarks, a deleted record's
// bookmark stays invalid even when its space is used again.
TEST(MemoryData, DeletedSpaceIsReusedWithoutMixingRecords) {
  TKxMemoryData M(nullptr);
  M.FieldDefs()->Add("ID", ftInteger);
  M.FieldDefs()->Add("Name", ftString, 30);
  M.FieldDefs()->Add("Data", ftBlob);
  M.Open();
  constexpr Integer Count = 3000;  // several chunks of the record store
  // Texts of 6 to 30 characters (the field size).
  auto NameOf = [](Integer I) { return "name " + IntToStr(I) + String(size_t(I % 22), 'x'); };
  std::vector<TBookmark> Marks;
  for (Integer I = 0; I < Count; ++I) {
    M.AppendRecord({I, NameOf(I), "blob " + IntToStr(I)});
    Marks.push_back(M.GetBookmark());
  }
  // Delete every third record.
  M.First();
  while (!M.Eof()) {
    if (M.FieldByName("ID")->AsInteger() % 3 == 0) M.Delete();
    else M.Next();
  }
  EXPECT_EQ(M.RecordCount(), Count - (Count + 2) / 3);
  for (Integer I = 0; I < Count; I += 3) EXPECT_FALSE(M.BookmarkValid(Marks[size_t(I)])) << I;
  // New records take the freed space: empty until given values.
  for (Integer I = 0; I < Count / 3; ++I) {
    M.Append();
    EXPECT_TRUE(M.FieldByName("Name")->IsNull());
    EXPECT_TRUE(M.FieldByName("Data")->IsNull());
    M.FieldByName("ID")->SetAsInteger(Count + I);
    M.Post();
  }
  for (Integer I = 0; I < Count; I += 3) EXPECT_FALSE(M.BookmarkValid(Marks[size_t(I)])) << I;
  for (Integer I = 1; I < Count; I += (I % 3 == 1 ? 1 : 2)) {
    ASSERT_TRUE(M.BookmarkValid(Marks[size_t(I)])) << I;
    M.GotoBookmark(Marks[size_t(I)]);
    ASSERT_EQ(M.FieldByName("ID")->AsInteger(), I);
    EXPECT_EQ(M.FieldByName("Name")->AsString(), NameOf(I));
    EXPECT_EQ(M.FieldByName("Data")->AsString(), "blob " + IntToStr(I));
  }
  for (M.First(); M.FieldByName("ID")->AsInteger() < Count; M.Next()) {
  }
  for (Integer I = 0; !M.Eof(); M.Next(), ++I) {
    EXPECT_EQ(M.FieldByName("ID")->AsInteger(), Count + I);
    EXPECT_TRUE(M.FieldByName("Name")->IsNull());
  }
}

// Sort keys carry only the start of a text or a part of a number: texts
// that share long beginnings and numbers next to each other must still
// come out in order, with every bookmark and blob on its own record.
TEST(MemoryData, SortingLongCommonBeginningsAndNeighbouringNumbers) {
  TKxMemoryData M(nullptr);
  M.FieldDefs()->Add("Name", ftString, 30);
  M.FieldDefs()->Add("Big", ftLargeint);
  M.FieldDefs()->Add("Tag", ftInteger);
  M.FieldDefs()->Add("Data", ftBlob);
  M.Open();
  const std::vector<String> Bases = {"abcdefghi", "abcdefgh", "Abcdefghijklm", "abcdefghijklmn", "abcdefghijklmo",
                                     "abcdefghijklmnopqrstuvwxyz0123", "abcdefghijklmnopqrstuvwxyz0122",
                                     "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "abcdefghijkl", "abcdefghijk~", "abcdefghiJ",
                                     "abcdefghij", "abcdefghijklm"};
  const std::vector<Int64> Numbers = {2, 3, -2, -3, 0, -1, 1, Int64(1) << 62, (Int64(1) << 62) + 1,
                                      INT64_MAX, INT64_MIN, INT64_MAX - 1, INT64_MIN + 1};
  std::vector<TBookmark> Marks;
  for (size_t I = 0; I < Bases.size(); ++I) {
    M.AppendRecord({Bases[I], Variant(static_cast<long long>(Numbers[I])), Integer(I), "blob " + Bases[I]});
    Marks.push_back(M.GetBookmark());
  }
  for (const bool IgnoreCase : {false, true}) {
    for (const bool Descending : {false, true}) {
      SCOPED_TRACE(String(IgnoreCase ? "ignore case" : "case") + (Descending ? ", descending" : ""));
      M.SortOnFields("Name", IgnoreCase, Descending);
      std::vector<String> Expected = Bases;
      // Equal keys keep the order they were added in, reversed when descending.
      std::stable_sort(Expected.begin(), Expected.end(), [&](const String& A, const String& B) {
        return (IgnoreCase ? AnsiCompareText(A, B) : AnsiCompareStr(A, B)) < 0;
      });
      if (Descending) std::reverse(Expected.begin(), Expected.end());
      EXPECT_EQ(Names(&M), Expected);
      for (size_t I = 0; I < Bases.size(); ++I) {
        M.GotoBookmark(Marks[I]);
        EXPECT_EQ(M.FieldByName("Tag")->AsInteger(), Integer(I));
        EXPECT_EQ(M.FieldByName("Data")->AsString(), "blob " + Bases[I]);
      }
    }
  }
  for (const bool Descending : {false, true}) {
    M.SortOnFields("Big", false, Descending);
    std::vector<Int64> Expected = Numbers;
    std::sort(Expected.begin(), Expected.end());
    if (Descending) std::reverse(Expected.begin(), Expected.end());
    std::vector<Int64> Got;
    for (M.First(); !M.Eof(); M.Next()) Got.push_back(M.FieldByName("Big")->AsLargeInt());
    EXPECT_EQ(Got, Expected);
  }
}

// A text field of 300 characters with fields after it: texts on both sides
// of the 253-character limit of the short form, null and empty, edits that
// move a text across that limit, and the values behind it read, located
// and sorted on.
TEST(MemoryDataStore, LongTextsAndTheFieldsBehindThem) {
  TKxMemoryData M(nullptr);
  M.FieldDefs()->Add("Tag", ftInteger);
  M.FieldDefs()->Add("Text", ftString, 300);
  M.FieldDefs()->Add("After", ftInteger);
  M.FieldDefs()->Add("Amount", ftFloat);
  M.Open();
  const std::vector<Integer> Lengths = {-1, 1, 252, 253, 254, 255, 299, 300, 301};  // -1: null
  auto TextOf = [](Integer Tag, Integer Len) { return String(size_t(Len), char('a' + Tag % 26)); };
  for (size_t I = 0; I < Lengths.size(); ++I) {
    M.Append();
    M.FieldByName("Tag")->SetAsInteger(Integer(I));
    if (Lengths[I] >= 0) M.FieldByName("Text")->SetAsString(TextOf(Integer(I), Lengths[I]));
    M.FieldByName("After")->SetAsInteger(1000 - Integer(I));
    M.FieldByName("Amount")->SetAsFloat(I + 0.5);
    M.Post();
  }
  auto Check = [&](const std::vector<Integer>& Lens) {
    Integer I = 0;
    for (M.First(); !M.Eof(); M.Next(), ++I) {
      SCOPED_TRACE(I);
      const Integer Len = std::min(Lens[size_t(I)], 300);
      EXPECT_EQ(M.FieldByName("Text")->AsString(), Len > 0 ? TextOf(I, Len) : String());
      EXPECT_EQ(M.FieldByName("After")->AsInteger(), 1000 - I);
      EXPECT_EQ(M.FieldByName("Amount")->AsFloat(), I + 0.5);
    }
    EXPECT_EQ(I, Integer(Lens.size()));
  };
  Check(Lengths);
  // Across the limit both ways, to nothing and from nothing.
  std::vector<Integer> Edited = Lengths;
  const std::vector<std::pair<Integer, Integer>> Edits = {{3, 254}, {4, 253}, {7, 0}, {0, 300}, {1, 255}, {5, 1}};
  for (const auto& [Tag, Len] : Edits) {
    ASSERT_TRUE(M.Locate("After", 1000 - Tag, {}));
    M.Edit();
    if (Len > 0) M.FieldByName("Text")->SetAsString(TextOf(Tag, Len));
    else M.FieldByName("Text")->Clear();
    M.Post();
    Edited[size_t(Tag)] = Len;
  }
  Check(Edited);
  EXPECT_TRUE(M.Locate("Text", TextOf(3, 254), {}));
  EXPECT_EQ(M.FieldByName("Tag")->AsInteger(), 3);
  EXPECT_FALSE(M.Locate("Text", TextOf(3, 253), {}));
  EXPECT_TRUE(M.Locate("Text", TextOf(3, 253), {loPartialKey}));
  M.SortOnFields("After", false, false);
  EXPECT_EQ(Names(&M, "Tag"), (std::vector<String>{"8", "7", "6", "5", "4", "3", "2", "1", "0"}));
  M.SortOnFields("Amount", false, true);
  EXPECT_EQ(Names(&M, "Tag"), (std::vector<String>{"8", "7", "6", "5", "4", "3", "2", "1", "0"}));
}

// Wide texts and var-bytes keep their byte counts: empty, short, full, and
// edits in between, with a neighbour behind them.
TEST(MemoryDataStore, WideTextsAndVarBytesKeepTheirLengths) {
  TKxMemoryData M(nullptr);
  M.FieldDefs()->Add("W", ftWideString, 12);
  M.FieldDefs()->Add("VB", ftVarBytes, 16);
  M.FieldDefs()->Add("After", ftInteger);
  M.Open();
  const std::vector<WideString> Wides = {u"", u"x", u"\u00e9t\u00e9", WideString(12, u'\u20ac')};
  const std::vector<String> Bytes = {String(), String("\x01", 1), String("a\0b", 3), String(16, '\xff')};
  for (size_t I = 0; I < Wides.size(); ++I) {
    M.Append();
    if (!Wides[I].empty()) M.FieldByName("W")->SetAsWideString(Wides[I]);
    if (!Bytes[I].empty()) M.FieldByName("VB")->SetAsString(Bytes[I]);
    M.FieldByName("After")->SetAsInteger(Integer(I));
    M.Post();
  }
  auto Check = [&](const std::vector<WideString>& W, const std::vector<String>& B) {
    size_t I = 0;
    for (M.First(); !M.Eof(); M.Next(), ++I) {
      SCOPED_TRACE(I);
      EXPECT_EQ(M.FieldByName("W")->AsWideString(), W[I]);
      EXPECT_EQ(M.FieldByName("VB")->AsString(), B[I]);
      EXPECT_EQ(M.FieldByName("After")->AsInteger(), Integer(I));
    }
  };
  Check(Wides, Bytes);
  // Swap the shortest and the longest values around.
  std::vector<WideString> W2 = {Wides[3], Wides[2], u"", Wides[0]};
  std::vector<String> B2 = {Bytes[3], String("zz"), String(), Bytes[1]};
  Integer I = 0;
  for (M.First(); !M.Eof(); M.Next(), ++I) {
    M.Edit();
    if (W2[size_t(I)].empty()) M.FieldByName("W")->Clear();
    else M.FieldByName("W")->SetAsWideString(W2[size_t(I)]);
    if (B2[size_t(I)].empty()) M.FieldByName("VB")->Clear();
    else M.FieldByName("VB")->SetAsString(B2[size_t(I)]);
    M.Post();
  }
  Check(W2, B2);
}

// Sort keys carry only the start of the first field, in as few bits per
// character as the texts need: texts of one letter in two cases, of a few
// characters and of all printable ones must all come out in the order of
// the collation, equal texts in the order added, and every bookmark must
// still name its record.
TEST(MemoryDataStore, SortFollowsTheCollationWhateverTheAlphabet) {
  struct Alphabet {
    const char* Name;
    String Chars;
    Integer MaxLen;
  };
  String Printable;
  for (char C = ' '; C <= '~'; ++C) Printable += C;
  const std::vector<Alphabet> Alphabets = {{"one letter", "aA", 30}, {"four characters", "aB 0", 24}, {"printable", Printable, 16}};
  std::mt19937 Random(7);
  for (const Alphabet& A : Alphabets) {
    SCOPED_TRACE(A.Name);
    TKxMemoryData M(nullptr);
    M.FieldDefs()->Add("Name", ftString, 30);
    M.FieldDefs()->Add("Tag", ftInteger);
    M.Open();
    std::vector<std::pair<bool, String>> Rows;  // false: null
    std::vector<TBookmark> Marks;
    for (Integer I = 0; I < 600; ++I) {
      String Text;
      const Integer Len = 1 + Integer(Random() % unsigned(A.MaxLen));
      for (Integer K = 0; K < Len; ++K) Text += A.Chars[Random() % A.Chars.size()];
      // Long shared beginnings: many texts repeat another's start.
      if (I % 3 == 1 && !Rows.empty() && Rows.back().first)
        Text = Rows.back().second.substr(0, Rows.back().second.size() - 1) + Text.substr(0, 1);
      const bool Null = I % 41 == 0;
      M.Append();
      if (!Null) M.FieldByName("Name")->SetAsString(Text);
      M.FieldByName("Tag")->SetAsInteger(I);
      M.Post();
      Rows.emplace_back(!Null, Null ? String() : M.FieldByName("Name")->AsString());
      Marks.push_back(M.GetBookmark());
    }
    for (const bool IgnoreCase : {false, true}) {
      for (const bool Descending : {false, true}) {
        SCOPED_TRACE(String(IgnoreCase ? "ignore case" : "case") + (Descending ? ", descending" : ""));
        M.SortOnFields("Name", IgnoreCase, Descending);
        std::vector<Integer> Expected(Rows.size());
        for (size_t I = 0; I < Rows.size(); ++I) Expected[I] = Integer(I);
        std::stable_sort(Expected.begin(), Expected.end(), [&](Integer X, Integer Y) {
          const auto &RX = Rows[size_t(X)], &RY = Rows[size_t(Y)];
          if (!RX.first || !RY.first) return !RX.first && RY.first;
          return (IgnoreCase ? AnsiCompareText(RX.second, RY.second) : AnsiCompareStr(RX.second, RY.second)) < 0;
        });
        if (Descending) std::reverse(Expected.begin(), Expected.end());
        std::vector<String> ExpectedTags;
        for (Integer T : Expected) ExpectedTags.push_back(IntToStr(T));
        ASSERT_EQ(Names(&M, "Tag"), ExpectedTags);
        for (size_t I = 0; I < Marks.size(); I += 37) {
          M.GotoBookmark(Marks[I]);
          EXPECT_EQ(M.FieldByName("Tag")->AsInteger(), Integer(I));
        }
      }
    }
  }
}

namespace {
// Sorts the general way (CompareRecords on record handles), as every
// descendant does.
class TDescendant : public TKxMemoryData {
 public:
  using TKxMemoryData::TKxMemoryData;
};
}  // namespace

// NaN has no place among numbers: a sort puts it after them, whether the
// float field leads the sort or follows another field, and does not break;
// the same in a descendant.
TEST(MemoryDataStore, NaNSortsAfterTheNumbers) {
  TKxMemoryData Plain(nullptr);
  TDescendant Derived(nullptr);
  for (TKxMemoryData* M : {&Plain, static_cast<TKxMemoryData*>(&Derived)}) {
    SCOPED_TRACE(M == &Plain ? "plain" : "descendant");
    M->FieldDefs()->Add("F", ftFloat);
    M->FieldDefs()->Add("G", ftInteger);
    M->FieldDefs()->Add("Tag", ftInteger);
    M->Open();
    const Double NaN = std::numeric_limits<Double>::quiet_NaN();
    const std::vector<Double> Values = {2, NaN, -1, NaN, 0, 1e300, -std::numeric_limits<Double>::infinity(), 0.5};
    for (int Round = 0; Round < 40; ++Round)
      for (size_t I = 0; I < Values.size(); ++I)
        M->AppendRecord({Values[I], Integer(Round % 2), Integer(Round * 100 + Integer(I))});
    for (const String& Fields : {String("F"), String("G;F")}) {
      SCOPED_TRACE(Fields);
      M->SortOnFields(Fields, false, false);
      Integer LastG = -1;
      Double Last = -std::numeric_limits<Double>::infinity();
      bool SeenNaN = false;
      for (M->First(); !M->Eof(); M->Next()) {
        const Integer G = Fields == "F" ? 0 : M->FieldByName("G")->AsInteger();
        if (G != LastG) {
          LastG = G;
          Last = -std::numeric_limits<Double>::infinity();
          SeenNaN = false;
        }
        const Double F = M->FieldByName("F")->AsFloat();
        if (std::isnan(F)) {
          SeenNaN = true;
        } else {
          EXPECT_FALSE(SeenNaN) << "a number after NaN";
          EXPECT_GE(F, Last);
          Last = F;
        }
      }
      EXPECT_EQ(M->RecordCount(), 320);
    }
  }
}

// A record's list position is found from its bookmark after inserts and
// deletes in the middle of the list, appends and sorts.
TEST(MemoryDataStore, BookmarksFindTheirRecordsAfterTheListChanges) {
  TKxMemoryData M(nullptr);
  M.FieldDefs()->Add("Tag", ftInteger);
  M.FieldDefs()->Add("Name", ftString, 20);
  M.Open();
  std::vector<std::pair<TBookmark, Integer>> Marks;
  for (Integer I = 0; I < 300; ++I) {
    M.AppendRecord({I, "n" + IntToStr(I % 17)});
    Marks.emplace_back(M.GetBookmark(), I);
  }
  auto CheckAll = [&] {
    for (const auto& [Mark, Tag] : Marks) {
      ASSERT_TRUE(M.BookmarkValid(Mark)) << Tag;
      M.GotoBookmark(Mark);
      ASSERT_EQ(M.FieldByName("Tag")->AsInteger(), Tag);
    }
  };
  auto DeleteCurrent = [&] {
    const Integer Tag = M.FieldByName("Tag")->AsInteger();
    const TBookmark Mark = M.GetBookmark();
    M.Delete();
    EXPECT_FALSE(M.BookmarkValid(Mark));
    Marks.erase(std::remove_if(Marks.begin(), Marks.end(), [&](const auto& E) { return E.second == Tag; }),
                Marks.end());
  };
  CheckAll();
  M.SetRecNoValue(100);
  M.Insert();  // before record 100
  M.FieldByName("Tag")->SetAsInteger(1000);
  M.Post();
  Marks.emplace_back(M.GetBookmark(), 1000);
  EXPECT_EQ(M.RecNo(), 100);
  M.SetRecNoValue(50);
  DeleteCurrent();
  M.AppendRecord({2000, "last"});
  Marks.emplace_back(M.GetBookmark(), 2000);
  CheckAll();
  M.SortOnFields("Name;Tag", false, true);
  CheckAll();
  M.Last();
  DeleteCurrent();  // the last record going keeps the other positions
  CheckAll();
  M.SetRecNoValue(7);
  DeleteCurrent();
  CheckAll();
}

namespace {

// A descendant that sorts on the length of Name and reaches the records
// through their handles.
class TByLength : public TKxMemoryData {
 public:
  using TKxMemoryData::TKxMemoryData;
  using TKxMemoryData::GetMemoryRecord;
  using TKxMemoryData::FindRecordID;
  Integer Compared = 0;

 protected:
  Integer CompareRecords(TKxMemoryRecord* Item1, TKxMemoryRecord* Item2) override {
    ++Compared;
    TField* Name = FieldByName("Name");
    auto Len = [&](TKxMemoryRecord* R) {
      const Byte* Slot = FindFieldData(const_cast<Byte*>(R->Data()), Name);
      return Slot[0] ? Integer(std::strlen(reinterpret_cast<const char*>(Slot + 1))) : -1;
    };
    const Integer A = Len(Item1), B = Len(Item2);
    if (A != B) return A < B ? -1 : 1;
    return Item1->ID() < Item2->ID() ? -1 : (Item1->ID() > Item2->ID() ? 1 : 0);
  }
};

}  // namespace

TEST(MemoryDataStore, ADescendantSortsAndMovesRecordsThroughHandles) {
  TByLength M(nullptr);
  M.FieldDefs()->Add("Name", ftString, 20);
  M.FieldDefs()->Add("Data", ftBlob);
  M.Open();
  for (const char* N : {"ccc", "a", "bbbb", "dd", "e"}) M.AppendRecord({N, String("blob ") + N});
  M.SortOnFields("Name");
  EXPECT_GT(M.Compared, 0);
  EXPECT_EQ(Names(&M, "Name"), (std::vector<String>{"a", "e", "dd", "ccc", "bbbb"}));
  EXPECT_EQ(Names(&M, "Data"), (std::vector<String>{"blob a", "blob e", "blob dd", "blob ccc", "blob bbbb"}));

  // A handle names its record: ID, position, blobs; asking twice gives the same one.
  M.Last();
  TKxMemoryRecord* Rec = M.GetMemoryRecord(4);
  EXPECT_EQ(Rec, M.GetMemoryRecord(4));
  EXPECT_EQ(Rec->ID(), BookmarkId(&M));
  EXPECT_EQ(Rec->GetIndex(), 4);
  EXPECT_EQ(M.FindRecordID(Rec->ID()), Rec);
  ASSERT_EQ(Rec->Blobs().size(), 1u);
  EXPECT_EQ(Rec->Blobs()[0], "blob bbbb");
  Rec->SetIndex(0);
  EXPECT_EQ(Rec->GetIndex(), 0);
  EXPECT_EQ(Names(&M, "Name"), (std::vector<String>{"bbbb", "a", "e", "dd", "ccc"}));
  EXPECT_THROW(Rec->SetIndex(5), EListError);

  // Freeing a handle removes its record; a new one appends an empty record.
  const Integer LastId = M.GetMemoryRecord(2)->ID();  // "e", added last
  delete M.GetMemoryRecord(2);
  M.First();
  EXPECT_EQ(Names(&M, "Name"), (std::vector<String>{"bbbb", "a", "dd", "ccc"}));
  EXPECT_EQ(M.RecordCount(), 4);
  auto* Added = new TKxMemoryRecord(&M);
  EXPECT_EQ(Added->ID(), LastId + 1);
  EXPECT_EQ(Added->GetIndex(), 4);
  M.Last();
  EXPECT_TRUE(M.FieldByName("Name")->IsNull());
  EXPECT_TRUE(M.FieldByName("Data")->IsNull());
  // Deleting the record through the dataset frees its handle too (no leak,
  // no second free when the table closes).
  M.Delete();
  EXPECT_EQ(M.RecordCount(), 4);
  EXPECT_EQ(M.FindRecordID(LastId + 1), nullptr);
  M.Close();
}

TEST(MemoryDataStore, CapacityIsTheRoomOfTheList) {
  TKxMemoryData M(nullptr);
  M.FieldDefs()->Add("Tag", ftInteger);
  M.Open();
  M.SetCapacity(1000);
  EXPECT_EQ(M.GetCapacity(), 1000);
  for (Integer I = 0; I < 10; ++I) M.AppendRecord({I});
  EXPECT_EQ(M.GetCapacity(), 1000);
  EXPECT_THROW(M.SetCapacity(9), EListError);
  M.SetCapacity(10);
  EXPECT_EQ(M.GetCapacity(), 10);
  EXPECT_EQ(Names(&M, "Tag"), (std::vector<String>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
}
