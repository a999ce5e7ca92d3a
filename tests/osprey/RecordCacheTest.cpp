#include <cstring>

#include "OspreyTestSupport.h"

namespace kx::test {
namespace {

// A result with an integer id and, when wanted, a blob column, as a fetch leaves it.
std::unique_ptr<TSQLResult> MakeRows(bool Cached, bool Blobs) {
  auto R = std::make_unique<TSQLResult>(2, Cached, Blobs, 2);
  R->Var(0).sqltype = SQL_LONG + 1;
  R->Var(0).sqllen = 4;
  std::memcpy(R->Var(0).aliasname, "ID", 2);
  R->Var(0).aliasname_length = 2;
  std::memcpy(R->Var(0).relname, "T", 1);
  R->Var(0).relname_length = 1;
  R->Var(1).sqltype = SQL_BLOB + 1;
  R->Var(1).sqllen = 8;
  std::memcpy(R->Var(1).relname, "t", 1);
  R->Var(1).relname_length = 1;
  R->AllocateDataBuffer();
  return R;
}

// Fills the record buffer with row Id whose blob holds Text, as a fetch with blobs would.
void FetchRow(TSQLResult& R, int32_t Id, const String& Text) {
  std::memcpy(R.Var(0).sqldata, &Id, 4);
  *R.Var(0).sqlind = 0;
  *R.Var(1).sqlind = Text.empty() ? -1 : 0;
  if (R.FetchBlobs()) {
    TBlobSlot& S = R.BlobSlot(0);
    if (!R.CachedFetch() && S.Size > 0) std::free(S.Data);
    S = {Cardinal(Text.size()), nullptr};
    if (!Text.empty()) {
      S.Data = std::malloc(Text.size());
      std::memcpy(S.Data, Text.data(), Text.size());
    }
  }
  if (R.CachedFetch()) R.AddCurrentRecord();
}

TEST(OspreyRecordBuffer, LayoutPacksDataIndicatorsAndBlobSlots) {
  TSQLResult R(2, false, false, 10);
  R.Var(0).sqltype = SQL_LONG + 1;
  R.Var(0).sqllen = 4;
  R.Var(1).sqltype = SQL_VARYING;
  R.Var(1).sqllen = 10;
  R.AllocateDataBuffer();
  char* Base = static_cast<char*>(R.DataBuffer());
  EXPECT_EQ(R.RecordLength(), 18u);
  EXPECT_EQ(R.Var(0).sqldata, Base);
  EXPECT_EQ(reinterpret_cast<char*>(R.Var(0).sqlind), Base + 4);
  EXPECT_EQ(R.Var(1).sqldata, Base + 6);
  EXPECT_EQ(R.Var(1).sqlind, nullptr);
  auto WithBlobs = MakeRows(false, true);
  // 4 + 2 (id) + 8 + 2 (blob id), aligned to 8, then one 16-byte slot.
  EXPECT_EQ(WithBlobs->RecordLength(), 16u + sizeof(TBlobSlot));
  auto Without = MakeRows(false, false);
  EXPECT_EQ(Without->RecordLength(), 16u);
  EXPECT_TRUE(Without->GetBof());
  try {
    Without->GetBlobSize(1);
    FAIL();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "FetchBlob property must be set to use this method.");
  }
  try {
    WithBlobs->GetBlobSize(0);
    FAIL();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "Blob field num: 0 not found.");
  }
  EXPECT_EQ(WithBlobs->GetUniqueRelationName(), "T");
}

TEST(OspreyRecordCache, MovesAmongCachedRowsAndReportsEnds) {
  auto R = MakeRows(true, true);
  FetchRow(*R, 1, "one");
  FetchRow(*R, 2, "");
  FetchRow(*R, 3, "three");
  R->SetEndOfData(true);
  EXPECT_EQ(R->GetRecordCount(), 3);
  EXPECT_TRUE(R->GetEof());
  R->GetRecord(0);
  EXPECT_FALSE(R->GetEof());
  EXPECT_TRUE(R->GetBof());
  EXPECT_EQ(R->GetAsInteger(0), 1);
  EXPECT_EQ(R->GetAsString(1), "one");
  R->GetRecord(1);
  EXPECT_TRUE(R->GetIsNull(1));
  EXPECT_EQ(R->GetAsString(1), "");
  EXPECT_THROW(R->GetRecord(3), EListError);
  R->GetRecord(2);
  WideString W;
  R->ReadBlob(1, W);
  EXPECT_EQ(W.size(), 2u);  // five bytes: two UTF-16 code units
  Variant V = R->GetAsVariant(1);
  EXPECT_EQ(VarArrayHighBound(V, 1), 4);
}

TEST(OspreyRecordCache, SavedResultReadsBackWithItsBlobs) {
  auto R = MakeRows(true, true);
  FetchRow(*R, 10, "alpha");
  FetchRow(*R, 20, "");
  FetchRow(*R, 30, String(70000, 'z'));
  TMemoryStream S;
  R->SaveToStream(&S);
  S.Seek(0, soBeginning);
  TSQLResult Back(0, false, false, 1000);
  Back.LoadFromStream(&S);
  EXPECT_TRUE(Back.CachedFetch());
  EXPECT_TRUE(Back.FetchBlobs());
  EXPECT_EQ(Back.GetRecordCount(), 3);
  EXPECT_EQ(Back.BufferChunks(), 3u);
  EXPECT_TRUE(Back.EndOfData());
  EXPECT_EQ(Back.GetCurrentRecord(), 2);
  EXPECT_EQ(Back.GetAsString(1), String(70000, 'z'));
  Back.GetRecord(0);
  EXPECT_EQ(Back.GetByNameAsInteger("ID"), 10);
  EXPECT_EQ(Back.GetAsString(1), "alpha");
  Back.GetRecord(1);
  EXPECT_TRUE(Back.GetIsNull(1));

  // A saved result without rows keeps a usable page size.
  auto Empty = MakeRows(true, false);
  TMemoryStream E;
  Empty->SaveToStream(&E);
  E.Seek(0, soBeginning);
  TSQLResult FromEmpty(0, true, false, 7);
  FromEmpty.LoadFromStream(&E);
  EXPECT_EQ(FromEmpty.BufferChunks(), 7u);
  FromEmpty.AddCurrentRecord();
  EXPECT_EQ(FromEmpty.GetRecordCount(), 1);

  // A stream cut short raises instead of reading garbage.
  TMemoryStream Cut;
  Cut.WriteBuffer(S.Memory(), S.Size() - 10);
  Cut.Seek(0, soBeginning);
  TSQLResult Bad(0, false, false, 10);
  EXPECT_THROW(Bad.LoadFromStream(&Cut), Exception);
}

TEST(OspreyRecordCache, NonCachedBlobsAreReplacedRowByRow) {
  auto R = MakeRows(false, true);
  FetchRow(*R, 1, "first");
  FetchRow(*R, 2, "second");
  EXPECT_EQ(R->GetAsString(1), "second");
  EXPECT_EQ(R->GetRecordCount(), 0);
  EXPECT_EQ(R->GetCurrentRecord(), -1);
  R->SetEndOfData(true);
  EXPECT_TRUE(R->GetEof());
  R->AllocateDataBuffer();  // a new layout frees the blob the buffer owned
}

// Cached rows have the layout they were fetched with; a new layout cannot read them.
TEST(OspreyRecordCache, ANewLayoutDropsRowsOfTheOldOne) {
  auto R = MakeRows(true, true);
  FetchRow(*R, 1, "one");
  FetchRow(*R, 2, "two");
  R->SetAllocatedFields(3);
  R->Var(2).sqltype = SQL_VARYING;
  R->Var(2).sqllen = 200;
  R->AllocateDataBuffer();  // as a describe does
  EXPECT_EQ(R->GetRecordCount(), 0);
  FetchRow(*R, 3, "three");
  R->GetRecord(0);
  EXPECT_EQ(R->GetAsInteger(0), 3);
  EXPECT_EQ(R->GetAsString(1), "three");
}

TEST(OspreyMemoryPool, PagesItemsAndReuse) {
  TMemoryPool Small(4, 10);
  EXPECT_EQ(Small.ItemSize(), 8);  // room for the free-list link
  TMemoryPool Wide(1000, 1000);
  EXPECT_EQ(Wide.ItemsInPage(), 65);  // a page stays addressable by 16-bit offsets
  EXPECT_EQ(Wide.PageSize(), 65u * 1002u + 16u);
  TMemoryPool Huge(100000, 1000);
  EXPECT_EQ(Huge.ItemsInPage(), 1);  // a row wider than a page still gets one
  EXPECT_NE(Huge.New(), nullptr);

  TMemoryPool P(16, 3);
  std::vector<void*> Items;
  for (int i = 0; i < 5; ++i) {
    Items.push_back(P.New());
    std::memset(Items.back(), i, 16);
  }
  EXPECT_EQ(P.PageCount(), 2);
  EXPECT_EQ(P.PageUsageCount(0), 2);  // the newest page
  EXPECT_EQ(P.PageUsageCount(1), 3);
  EXPECT_EQ(P.PageUsageCount(2), -1);
  void* Gone = Items[3];
  P.Dispose(Gone);
  EXPECT_EQ(Gone, nullptr);
  Gone = Items[3];  // handed back twice, it must not enter the free list again
  EXPECT_THROW(P.Dispose(Gone), EInvalidPointer);
  EXPECT_EQ(P.PageUsageCount(0), 1);
  EXPECT_EQ(P.GetCount(), 4);
  for (int i = 0; i < P.GetCount(); ++i) EXPECT_NE(P.GetItems(i), Items[3]);
  void* Last = Items[4];
  P.Dispose(Last);
  EXPECT_EQ(P.RemoveUnusedPages(), 1);
  EXPECT_EQ(P.PageCount(), 1);
  EXPECT_EQ(static_cast<char*>(P.GetItems(2))[0], 2);
  // A page emptied while other pages' items are free too.
  void* First = Items[0];
  P.Dispose(First);
  for (int i = 0; i < 3; ++i) Items.push_back(P.New());
  for (int i = 5; i < 8; ++i) {
    void* It = Items[size_t(i)];
    P.Dispose(It);
  }
  EXPECT_EQ(P.RemoveUnusedPages(), 1);
  EXPECT_EQ(P.PageCount(), 1);
  // The freed page's items left the free list: the next item is the live page's free one.
  EXPECT_EQ(P.New(), Items[5]);
  EXPECT_EQ(P.PageCount(), 1);
  EXPECT_NE(P.New(), nullptr);
  EXPECT_EQ(P.PageCount(), 2);
}

}  // namespace
}  // namespace kx::test
