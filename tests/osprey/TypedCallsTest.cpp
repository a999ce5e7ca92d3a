#include <cstring>
#include <atomic>
#include <thread>

#include "OspreyTestSupport.h"

namespace kx::test {
namespace {

using TypedCalls = FakeClientTest;

TEST_F(TypedCalls, HandlesAreZeroedOnlyAfterSuccess) {
  isc_tr_handle Tr = 5;
  Fail("isc_commit_transaction", StatusOf7());
  EXPECT_THROW(Lib->TransactionCommit(Tr), EOspreyError);
  EXPECT_EQ(Tr, 5u);
  Lib->TransactionCommit(Tr);
  EXPECT_EQ(Tr, 0u);
  Tr = 5;
  Lib->TransactionCommitRetaining(Tr);
  EXPECT_EQ(Tr, 5u);
  isc_stmt_handle Stmt = 9;
  Lib->DSQLFreeStatement(Stmt, 1);
  EXPECT_EQ(Stmt, 9u);
  Lib->DSQLFreeStatement(Stmt, 2);
  EXPECT_EQ(Stmt, 0u);
}

TEST_F(TypedCalls, RowsAffectedAreFoundByItemWhateverTheirOrder) {
  Statement(2, 1, 11, 22, 33);
  isc_stmt_handle Stmt = 9;
  EXPECT_EQ(Lib->DSQLInfoRowsAffected(Stmt, stInsert), 11u);
  EXPECT_EQ(Lib->DSQLInfoRowsAffected(Stmt, stUpdate), 22u);
  EXPECT_EQ(Lib->DSQLInfoRowsAffected(Stmt, stDelete), 33u);
  String Before = Calls();
  EXPECT_EQ(Lib->DSQLInfoRowsAffected(Stmt, stSelect), 0u);
  EXPECT_EQ(Calls(), Before);  // no client call for a select
}

TEST_F(TypedCalls, PlanKeepsItsFirstCharacter) {
  isc_stmt_handle Stmt = 9;
  EXPECT_EQ(Lib->DSQLInfoPlan(Stmt), "PLAN (T NATURAL)");
}

TEST_F(TypedCalls, PlansLongerThanTheFirstBufferComeBackWhole) {
  using FakePlan = void (*)(const char*);
  auto SetPlan = reinterpret_cast<FakePlan>(GetProcAddress(Module, "fake_set_plan"));
  String Long = "PLAN JOIN (" + String(5000, 'T') + ")";
  SetPlan(("\n" + Long).c_str());
  isc_stmt_handle Stmt = 9;
  EXPECT_EQ(Lib->DSQLInfoPlan(Stmt), Long);
}

// A reply that lacks the item asked for is an error, not a count of 0.
TEST_F(TypedCalls, RepliesWithoutTheAskedItemRaise) {
  isc_blob_handle Blob = 11;
  unsigned short Segs[] = {3};
  SetBlob("abc", 3, Segs, 1, -1);  // no total length in the reply
  try {
    Lib->BlobReadString(Blob);
    FAIL();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "The client library's reply lacks item 6.");
  }
  Statement(0, 0, 0, 0, 0);  // no statement kind in the reply
  isc_tr_handle Tr = 5;
  isc_stmt_handle Stmt = 9;
  EXPECT_THROW(Lib->DSQLPrepare(Tr, Stmt, "SELECT 1 FROM T", 3), Exception);
}

TEST_F(TypedCalls, PrepareWithoutResultAreaReturnsTheKind) {
  Statement(4, 0, 0, 0, 0);
  isc_tr_handle Tr = 5;
  isc_stmt_handle Stmt = 9;
  EXPECT_EQ(Lib->DSQLPrepare(Tr, Stmt, "DELETE FROM T", 3), stDelete);
  EXPECT_NE(Calls().find("isc_dsql_prepare(0)"), String::npos);
}

TEST_F(TypedCalls, FetchReportsEndAndFailures) {
  TSQLResult R(0, false, false, 10);
  isc_stmt_handle Stmt = 9;
  EXPECT_TRUE(Lib->DSQLFetch(Stmt, 3, &R));
  EXPECT_FALSE(R.EndOfData());
  ISC_STATUS NoMore[] = {1, 0, 0};
  Push("isc_dsql_fetch", 100, NoMore, 3);
  EXPECT_FALSE(Lib->DSQLFetch(Stmt, 3, &R));
  EXPECT_TRUE(R.EndOfData());
  EXPECT_TRUE(R.GetEof());
  // A lost connection while the owner has errors switched off: no row.
  Lib->RaiseOnError = false;
  Fail("isc_dsql_fetch", isc_network_error);
  EXPECT_FALSE(Lib->DSQLFetch(Stmt, 3, &R));
  Lib->RaiseOnError = true;
  Fail("isc_dsql_fetch", isc_network_error);
  EXPECT_THROW(Lib->DSQLFetch(Stmt, 3, &R), EOspreyError);
}

TEST_F(TypedCalls, BlobWritesAreCutIntoSegments) {
  isc_blob_handle Blob = 11;
  String Data(40000, 'x');
  Lib->BlobWriteString(Blob, Data);
  EXPECT_EQ(Calls(), "isc_put_segment(16384);isc_put_segment(16384);isc_put_segment(7232);");
  Lib->BlobWriteSegment(Blob, 0, Data.data());
  EXPECT_EQ(Calls(), "isc_put_segment(16384);isc_put_segment(16384);isc_put_segment(7232);");
  EXPECT_THROW(Lib->SetSegmentSize(0), EAssertionFailed);
  EXPECT_EQ(Lib->GetSegmentSize(), 16384);
  Fail("isc_put_segment", StatusOf7());
  EXPECT_THROW(Lib->BlobWriteString(Blob, Data), EOspreyError);
}

TEST_F(TypedCalls, SegmentReadsAskForAtMost65535Bytes) {
  isc_blob_handle Blob = 11;
  std::vector<char> Buffer(100000);
  Word Len = 0;
  EXPECT_FALSE(Lib->BlobGetSegment(Blob, Len, Cardinal(Buffer.size()), Buffer.data()));  // empty: end, no raise
  EXPECT_EQ(Calls(), "isc_get_segment(65535);");
  Fail("isc_get_segment", StatusOf7());
  EXPECT_THROW(Lib->BlobGetSegment(Blob, Len, 10, Buffer.data()), EOspreyError);
}

TEST_F(TypedCalls, BlobReadsFollowSegmentsAndStopWhereTheyEnd) {
  isc_blob_handle Blob = 11;
  struct Case {
    const char* Name;
    String Data;
    std::vector<unsigned short> Segments;
    int Reported;
    String Expected;
  } Cases[] = {
      {"whole", "hello world", {5, 6}, 11, "hello world"},
      {"segment longer than the buffer", String(70000, 'q'), {40000, 30000}, 70000, String(70000, 'q')},
      {"empty", "", {}, 0, ""},
      // The segments end before the reported length: only what came is kept.
      {"ends early", "abcdef", {6}, 10, "abcdef"},
  };
  for (const Case& C : Cases) {
    SetBlob(C.Data.data(), int(C.Data.size()), C.Segments.data(), int(C.Segments.size()), C.Reported);
    EXPECT_EQ(Lib->BlobReadString(Blob), C.Expected) << C.Name;
  }
  String Data = "0123456789";
  unsigned short Segs[] = {4, 6};
  SetBlob(Data.data(), 10, Segs, 2, 10);
  Variant V;
  Lib->BlobReadVariant(Blob, V);
  EXPECT_EQ(VarArrayHighBound(V, 1), 9);
  SetBlob(Data.data(), 10, Segs, 2, 10);
  TMemoryStream S;
  Lib->BlobSaveToStream(Blob, &S);
  EXPECT_EQ(S.Size(), 10);
  EXPECT_EQ(S.Position(), 0);
  SetBlob(Data.data(), 10, Segs, 2, 10);
  char Small[4] = {};
  Lib->BlobReadSizedBuffer(Blob, Small, 3);
  EXPECT_EQ(String(Small, 3), "012");
}

TEST_F(TypedCalls, FetchWithBlobsClosesTheBlobWhenTheReadFails) {
  TSQLResult R(1, false, true, 10);
  XSQLVAR& V = R.Var(0);
  V.sqltype = SQL_BLOB + 1;
  V.sqllen = 8;
  R.AllocateDataBuffer();
  *V.sqlind = 0;
  isc_db_handle Db = 7;
  isc_tr_handle Tr = 5;
  isc_stmt_handle Stmt = 9;
  Fail("isc_blob_info", StatusOf7());
  EXPECT_THROW(Lib->DSQLFetchWithBlobs(Db, Tr, Stmt, 3, &R), EOspreyError);
  EXPECT_NE(Calls().find("isc_close_blob"), String::npos);
  String Data = "blob!";
  unsigned short Segs[] = {5};
  SetBlob(Data.data(), 5, Segs, 1, 5);
  EXPECT_TRUE(Lib->DSQLFetchWithBlobs(Db, Tr, Stmt, 3, &R));
  EXPECT_EQ(R.GetAsString(0), "blob!");
  *V.sqlind = -1;
  EXPECT_TRUE(Lib->DSQLFetchWithBlobs(Db, Tr, Stmt, 3, &R));  // the previous row's blob is freed
  EXPECT_EQ(R.GetBlobSize(0), 0u);
}

// With CachedFetch the blobs of a row belong to the row once it is cached; a
// read that fails for a later column leaves no block of the earlier ones
// behind (nothing else would free it), and the next row fetches as usual.
TEST_F(TypedCalls, FetchWithBlobsKeepsNoBlockOfARowThatFailed) {
  TSQLResult R(2, true, true, 10);
  for (Word i = 0; i < 2; ++i) {
    R.Var(i).sqltype = SQL_BLOB + 1;
    R.Var(i).sqllen = 8;
  }
  R.AllocateDataBuffer();
  *R.Var(0).sqlind = 0;
  *R.Var(1).sqlind = 0;
  isc_db_handle Db = 7;
  isc_tr_handle Tr = 5;
  isc_stmt_handle Stmt = 9;
  String Data = "first";
  unsigned short Segs[] = {5};
  SetBlob(Data.data(), 5, Segs, 1, 5);
  const ISC_STATUS Ok[] = {1, 0, 0};
  Push("isc_open_blob2", 0, Ok, 3);
  Fail("isc_open_blob2", StatusOf7());
  EXPECT_THROW(Lib->DSQLFetchWithBlobs(Db, Tr, Stmt, 3, &R), EOspreyError);
  EXPECT_EQ(R.BlobSlot(0).Size, 0u);
  EXPECT_EQ(R.BlobSlot(0).Data, nullptr);
  EXPECT_EQ(R.GetRecordCount(), 0);
  *R.Var(1).sqlind = -1;
  SetBlob(Data.data(), 5, Segs, 1, 5);
  EXPECT_TRUE(Lib->DSQLFetchWithBlobs(Db, Tr, Stmt, 3, &R));
  EXPECT_EQ(R.GetRecordCount(), 1);
  EXPECT_EQ(R.GetAsString(0), "first");
}

TEST_F(TypedCalls, ThreadsSharingOneBindingDoNotInterleaveABlobWrite) {
  auto Writer = [this] {
    isc_blob_handle Blob = 11;
    String Data(40000, 'w');
    for (int i = 0; i < 20; ++i) Lib->BlobWriteString(Blob, Data);
  };
  std::thread A(Writer), B(Writer);
  A.join();
  B.join();
  String Expected;
  for (int i = 0; i < 40; ++i) Expected += "isc_put_segment(16384);isc_put_segment(16384);isc_put_segment(7232);";
  EXPECT_EQ(Calls(), Expected);
}

// Each call reads its own status: another thread's call between a client call and
// its check must not turn the end of a blob into an error, nor an error into a row.
TEST_F(TypedCalls, ThreadsSharingOneBindingKeepTheirOwnStatus) {
  std::atomic<bool> Stop{false};
  std::atomic<int> Wrong{0};
  std::thread Other([&] {
    isc_tr_handle Tr = 5;
    while (!Stop) Lib->TransactionCommitRetaining(Tr);  // each success clears the status vector
  });
  isc_blob_handle Blob = 11;
  char Buffer[8];
  for (int i = 0; i < 100000 && Wrong == 0; ++i) {
    Word Len = 0;
    try {
      if (Lib->BlobGetSegment(Blob, Len, sizeof Buffer, Buffer)) ++Wrong;  // the blob is empty
    } catch (const Exception&) {
      ++Wrong;
    }
  }
  Stop = true;
  Other.join();
  EXPECT_EQ(Wrong, 0);
}

// A saved result read back without CachedFetch keeps its rows in the cache, which own
// their blobs; fetching into it again must neither free what a cached row holds nor
// leak what it fetched.
TEST_F(TypedCalls, FetchWithBlobsIntoALoadedResultKeepsTheCachedRowsBlobs) {
  TSQLResult Saved(1, true, true, 10);
  Saved.Var(0).sqltype = SQL_BLOB + 1;
  Saved.Var(0).sqllen = 8;
  Saved.AllocateDataBuffer();
  void* Data = std::malloc(3);
  std::memcpy(Data, "old", 3);
  Saved.BlobSlot(0) = {3, Data};
  Saved.AddCurrentRecord();
  TMemoryStream S;
  Saved.SaveToStream(&S);
  String Bytes(static_cast<const char*>(S.Memory()), size_t(S.Size()));
  Bytes[0] = 0;  // saved without CachedFetch
  TMemoryStream In;
  In.WriteBuffer(Bytes.data(), Int64(Bytes.size()));
  In.Seek(0, soBeginning);
  TSQLResult R(0, false, false, 10);
  R.LoadFromStream(&In);
  ASSERT_FALSE(R.CachedFetch());
  String Fresh = "new";
  unsigned short Segs[] = {3};
  SetBlob(Fresh.data(), 3, Segs, 1, 3);
  *R.Var(0).sqlind = 0;
  isc_db_handle Db = 7;
  isc_tr_handle Tr = 5;
  isc_stmt_handle Stmt = 9;
  EXPECT_TRUE(Lib->DSQLFetchWithBlobs(Db, Tr, Stmt, 3, &R));
  EXPECT_EQ(R.GetAsString(0), "new");
  EXPECT_EQ(R.GetRecordCount(), 0);  // the fetched rows replace the saved ones
}

TEST_F(TypedCalls, ImmediateStatementWithoutHandlesLeavesNoAttachment) {
  Lib->DSQLExecuteImmediate("CREATE DATABASE '/tmp/x.fdb'", 3);
  EXPECT_EQ(Calls(), "isc_dsql_execute_immediate(28);isc_detach_database(3);");
}

TEST_F(TypedCalls, CallsOnAnUnloadedBindingRaise) {
  Lib->Unload();
  isc_tr_handle Tr = 5;
  EXPECT_THROW(Lib->TransactionCommit(Tr), Exception);
}

}  // namespace
}  // namespace kx::test
