// The engine API called by name, over the engine datasets.
#include "db/BDE.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <fnmatch.h>

#include "SysUtils.h"
#include "db/DBTables.internal.h"

namespace vcl {

// The dataset internals the engine calls work on.
struct TEngineAccess {
  using TFilter = TBDEDataSet::TEngineFilter;
  // Hands out the dataset's own row list, not a copy, so the clone cursor can append to it. The
  // rows are held by unique_ptr, so removing an entry frees the row.
  static std::vector<std::unique_ptr<TBDEDataSet::TRow>>& Rows(TBDEDataSet* D) { return D->FRows; }
  // Returned by reference because the navigation calls move the cursor by assigning to it. A
  // position from Lo to Hi - 1 stands on a row, Lo - 1 is before the first and Hi is after the
  // last.
  static Integer& Index(TBDEDataSet* D) { return D->FIndex; }
  // Lo and Hi bound the current range as a half-open interval: with Lo = 2 and Hi = 7 the rows 2
  // to 6 belong to it, five in all. Filters are not part of this and are applied by Passing.
  static Integer Lo(TBDEDataSet* D) { return D->FLo; }
  static Integer Hi(TBDEDataSet* D) { return D->FHi; }
  static Integer DataSize(TBDEDataSet* D) { return D->FDataSize; }
  static Integer RecordSize(TBDEDataSet* D) { return D->FBufferSize; }
  static auto& Filters(TBDEDataSet* D) { return D->FEngineFilters; }
  static const std::vector<TBDEDataSet::TKeyPart>& Order(TBDEDataSet* D) { return D->FOrder; }
  // Turns a row id into a position among the ordered rows. Callers take a negative answer to mean
  // that the row is not there.
  static Integer RowIndexOf(TBDEDataSet* D, Int64 Id) { return D->RowIndexOf(Id); }
  // Compares over the full length of FOrder, so two rows count as equal only when every part of
  // the order matches.
  static Integer CompareKeys(TBDEDataSet* D, const TBDEDataSet::TRow& A, const TBDEDataSet::TRow& B) {
    return D->CompareKeys(A.Data.data(), A.Blobs.get(), B.Data.data(), B.Blobs.get(), Integer(D->FOrder.size()));
  }
  static void UpdateCursorPos(TBDEDataSet* D) { D->UpdateCursorPos(); }
  // Each buffer from Alloc has to go back through Free on the same dataset, on the exception path
  // as well.
  static TRecordBuffer Alloc(TBDEDataSet* D) { return D->AllocRecordBuffer(); }
  static void Free(TBDEDataSet* D, TRecordBuffer& B) { D->FreeRecordBuffer(B); }
  static void ToBuffer(TBDEDataSet* D, const TBDEDataSet::TRow& R, TRecordBuffer B) { D->RowToBuffer(R, B); }
  static bool Accepts(TBDEDataSet* D, TRecordBuffer B) { return D->Accepts(B); }
  static void Reload(TBDEDataSet* D) { D->Reload(); }
  // The true passed on marks the write as an insert, so this is for new records and not for
  // changing one.
  static void WriteRow(TBDEDataSet* D, TRecordBuffer B) { D->WriteRow(B, true); }
  static void InitRecord(TBDEDataSet* D, TRecordBuffer B) { D->InternalInitRecord(B); }
  // FieldNo counts from 1, so field 1 is slot 0. A blob field is blank when its entry among the
  // buffer's blobs is empty. Any other field is blank when the first byte at its slot's offset is
  // 0. A number outside the slots makes at() throw, which is why DbiGetField checks the range
  // before it calls this.
  static bool FieldBlank(TBDEDataSet* D, Integer FieldNo, TRecordBuffer B) {
    const TBDEDataSet::TSlot& S = D->FSlots.at(size_t(FieldNo - 1));
    if (S.Blob >= 0) return D->BlobsOf(B)[size_t(S.Blob)].empty();
    return B[S.Offset] == 0;
  }
  static Integer FieldSlots(TBDEDataSet* D) { return Integer(D->FSlots.size()); }
};

namespace {

using A = TEngineAccess;

// The error stack of the last failed call.
struct TErrorEntry {
  DBIResult Code;
  String Message;
};
// One stack per thread, so DbiError and DbiGetErrorEntry must be called on the thread where the
// call failed. The front entry is the main error and the later ones add detail.
thread_local std::vector<TErrorEntry> GErrorStack;

// Replaces the whole stack with a single entry and hands the code back, so a caller can write
// "return Fail(...)". Without a message the engine's standard text for the code is stored.
DBIResult Fail(DBIResult Code, const String& Message = String()) {
  GErrorStack.clear();
  String Base = EngineErrorMessage(Code);
  GErrorStack.push_back({Code, Message.empty() ? Base : Message});
  return Code;
}

// Runs Body, answering its exceptions as results.
template <class F>
DBIResult Guard(F&& Body) {
  try {
    // Cleared before the body runs, so after a success through Guard no entry of an earlier
    // failure is left. A Fail inside the body then records its own entry.
    GErrorStack.clear();
    return Body();
  } catch (const EDBEngineError& E) {
    // An engine error can carry several entries, so it is caught ahead of the general exceptions
    // and copied entry by entry, in order. The other two handlers keep just the message, under
    // EngGeneralSQL.
    GErrorStack.clear();
    for (Integer I = 0; I < E.ErrorCount(); ++I) {
      TDBError* X = E.Errors(I);
      GErrorStack.push_back({X->ErrorCode(), X->Message()});
    }
    if (GErrorStack.empty()) GErrorStack.push_back({EngGeneralSQL, E.Message()});
    // A caught exception must not look like success, so a first entry whose code is 0 is answered
    // as EngGeneralSQL.
    return GErrorStack.front().Code ? GErrorStack.front().Code : DBIResult(EngGeneralSQL);
  } catch (const Exception& E) {
    return Fail(EngGeneralSQL, E.Message());
  } catch (const std::exception& E) {
    return Fail(EngGeneralSQL, E.what());
  }
}

// The open engine dataset of a cursor handle (null for a bad handle).
TBDEDataSet* CursorOf(hDBICur Cursor) {
  // A cursor handle is the address of the dataset itself. The dataset is asked for its Handle()
  // and must answer the same address, otherwise the cursor is treated as bad. A non-null handle
  // therefore has to point at a dataset object that still exists.
  if (!Cursor) return nullptr;
  auto* D = static_cast<TBDEDataSet*>(Cursor);
  return D->Handle() == Cursor ? D : nullptr;
}

// True while D is a database of a session (not freed).
bool LiveDatabase(TDatabase* D) {
  // Only addresses are compared and D is never dereferenced, so the question can be asked about a
  // pointer whose database may already be gone. Callers must ask it before they touch the
  // database.
  TSessionList* L = Sessions();
  for (Integer I = 0; I < L->Count(); ++I)
    for (Integer J = 0; J < L->Sessions(I)->DatabaseCount(); ++J)
      if (L->Sessions(I)->Databases(J) == D) return true;
  return false;
}

// Finds the database by comparing its connection handle with those of every session's databases.
// The early return for null matters: a database that is not connected can have a null Handle() and
// would otherwise match.
TDatabase* DatabaseOf(hDBIDb Db) {
  if (!Db) return nullptr;
  TSessionList* L = Sessions();
  for (Integer I = 0; I < L->Count(); ++I) {
    TSession* S = L->Sessions(I);
    for (Integer J = 0; J < S->DatabaseCount(); ++J)
      if (S->Databases(J)->Handle() == Db) return S->Databases(J);
  }
  return nullptr;
}

// The session that the calls without a database handle work for: the current one, or the default
// session when none is current.
TSession* CurrentEngineSession() {
  TSessionList* L = Sessions();
  return L->CurrentSession() ? L->CurrentSession() : L->DefaultSession();
}

// The position among the ordered rows of the row the filters let through
// from Start on in Step's direction (Hi or Lo - 1 when none).
Integer Passing(TBDEDataSet* D, Integer Start, Integer Step) {
  // Rows are tested one at a time in a scratch record buffer, and the cursor itself does not move.
  // Example with Lo = 0, Hi = 5 and only rows 1 and 3 accepted: from 0 forward gives 1, from 2
  // gives 3, from 4 gives 5 (Hi), and from 0 backward gives -1 (Lo - 1).
  auto& Rows = A::Rows(D);
  TRecordBuffer B = A::Alloc(D);
  try {
    for (Integer I = Start; I >= A::Lo(D) && I < A::Hi(D); I += Step) {
      A::ToBuffer(D, *Rows[size_t(I)], B);
      if (A::Accepts(D, B)) {
        A::Free(D, B);
        return I;
      }
    }
  } catch (...) {
    // Testing a row can throw, for instance out of a filter, and the scratch buffer must be
    // released before the exception goes on.
    A::Free(D, B);
    throw;
  }
  A::Free(D, B);
  // These two values are also the cursor's end positions, so callers can store the answer as the
  // new index without translating it.
  return Step > 0 ? A::Hi(D) : A::Lo(D) - 1;
}

// The sequence number (from 1) of row I among the passing rows.
uint32_t SeqOf(TBDEDataSet* D, Integer I) {
  // Counts from the start of the range each time, so the cost grows with the position. With Lo =
  // 0, Hi = 5 and rows 1 and 3 passing, row 3 gets number 2: the walk visits 1, then 3, then stops
  // at 5.
  uint32_t N = 0;
  for (Integer J = Passing(D, A::Lo(D), 1); J < A::Hi(D) && J <= I; J = Passing(D, J + 1, 1)) ++N;
  return N;
}

DBIResult ReadRecord(TBDEDataSet* D, Integer I, TRecordBuffer RecBuf, RECProps* Props) {
  const auto& R = *A::Rows(D)[size_t(I)];
  if (RecBuf) A::ToBuffer(D, R, RecBuf);
  if (Props) {
    *Props = RECProps();
    Props->iSeqNum = SeqOf(D, I);
    // The physical number is the row id cut to 32 bits. Unlike the sequence number it does not
    // depend on order, range or filters.
    Props->iPhyRecNum = uint32_t(R.RowId);
  }
  return DBIERR_NONE;
}

// Compares addresses within this one dataset's list, so a filter handle that belongs to another
// cursor comes back as null.
A::TFilter* FilterOf(TBDEDataSet* D, hDBIFilter F) {
  for (auto& X : A::Filters(D))
    if (X.get() == F) return X.get();
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Errors
// ---------------------------------------------------------------------------
void Check(DBIResult Result) {
  // Turns a result into an exception, so calls can be wrapped as Check(Dbi...(...)). Success
  // returns without touching the error stack.
  if (Result == DBIERR_NONE) return;
  DbiError(Result);
}

// Always throws. Example: Fail stored DBIERR_NOSUCHTABLE with "Table does not exist: Orders";
// called with the same code, this raises that text in place of the standard one.
void DbiError(DBIResult Result) {
  String Base = EngineErrorMessage(Result);
  // A code without a standard text still gets a readable message that shows its number.
  if (Base.empty()) Base = Format(SBDEError, {Integer(Result)});
  String Message = Base;
  // The stack is used only if its first entry has the code being raised. Otherwise it describes
  // some other failure and its text would mislead.
  if (!GErrorStack.empty() && GErrorStack.front().Code == Result && GErrorStack.front().Message != Base)
    Message = GErrorStack.front().Message;
  EDBEngineError E(Result, Message);
  // Starts at entry 1, since the code and message of entry 0 have already gone into the
  // exception's constructor.
  if (!GErrorStack.empty() && GErrorStack.front().Code == Result)
    for (size_t I = 1; I < GErrorStack.size(); ++I) E.AddError(GErrorStack[I].Code, 0, GErrorStack[I].Message);
  throw E;
}

// Looks up the standard text alone and does not read the error stack, so details recorded by Fail
// do not show up here. It answers success for any code.
DBIResult DbiGetErrorString(DBIResult Result, String& Message) {
  Message = EngineErrorMessage(Result);
  return DBIERR_NONE;
}

// Index counts from 1. An index past the end, or 0, gives code 0 and an empty message rather than
// an error, so a caller can read entries until the code is 0: with two entries, index 3 ends the
// loop. Reading does not clear the stack.
DBIResult DbiGetErrorEntry(uint16_t Index, DBIResult& ErrorCode, String& Message) {
  if (Index >= 1 && Index <= GErrorStack.size()) {
    ErrorCode = GErrorStack[Index - 1].Code;
    Message = GErrorStack[Index - 1].Message;
  } else {
    ErrorCode = 0;
    Message.clear();
  }
  return DBIERR_NONE;
}

// ---------------------------------------------------------------------------
// Cursors
// ---------------------------------------------------------------------------
DBIResult DbiGetCursorProps(hDBICur Cursor, CURProps& Props) {
  TBDEDataSet* D = CursorOf(Cursor);
  if (!D) return Fail(DBIERR_INVALIDHNDL);
  return Guard([&] {
    Props = CURProps();
    // Only a table cursor has a stored name and indexes. For other cursors both keep the defaults
    // set by the reset above.
    if (auto* T = dynamic_cast<TTable*>(D)) {
      Props.szName = T->StoredName();
      Props.iIndexes = uint16_t(T->IndexDefs()->Count());
    }
    Props.szTableType = "SQLITE";
    Props.iFields = uint16_t(D->FieldDefs()->Count());
    Props.iRecBufSize = uint16_t(A::RecordSize(D));
    // A bookmark is the row's 64-bit id, so 8 bytes. DbiCompareBookMarks insists on this size.
    Props.iBookMarkSize = 8;
    Props.bUniDirectional = D->IsUniDirectional();
    Props.iRecordCount = uint32_t(A::Hi(D) - A::Lo(D));
    return DBIERR_NONE;
  });
}

// The quick count: the width of the range, with filters ignored. With Lo = 2 and Hi = 7 it answers
// 5 even if a filter lets just one row through.
DBIResult DbiGetRecordCount(hDBICur Cursor, uint32_t& Count) {
  TBDEDataSet* D = CursorOf(Cursor);
  if (!D) return Fail(DBIERR_INVALIDHNDL);
  return Guard([&] {
    Count = uint32_t(A::Hi(D) - A::Lo(D));
    return DBIERR_NONE;
  });
}

// Counts the rows that pass the filters by testing every row of the range, so it is slower than
// DbiGetRecordCount and can give a smaller number.
DBIResult DbiGetExactRecordCount(hDBICur Cursor, uint32_t& Count) {
  TBDEDataSet* D = CursorOf(Cursor);
  if (!D) return Fail(DBIERR_INVALIDHNDL);
  return Guard([&] {
    uint32_t N = 0;
    for (Integer J = Passing(D, A::Lo(D), 1); J < A::Hi(D); J = Passing(D, J + 1, 1)) ++N;
    Count = N;
    return DBIERR_NONE;
  });
}

DBIResult DbiCompareBookMarks(hDBICur Cursor, const TBookmark& Bookmark1, const TBookmark& Bookmark2,
                              CMPBkMkRslt& Result) {
  TBDEDataSet* D = CursorOf(Cursor);
  if (!D) return Fail(DBIERR_INVALIDHNDL);
  // Both sizes are checked before the copies below, which read exactly 8 bytes from each.
  if (Bookmark1.size() != 8 || Bookmark2.size() != 8) return Fail(DBIERR_INVALIDPARAM, "Invalid bookmark");
  return Guard([&] {
    Int64 Id1, Id2;
    // The ids are copied out with memcpy because a bookmark's bytes need not be aligned for a
    // 64-bit integer.
    std::memcpy(&Id1, Bookmark1.data(), 8);
    std::memcpy(&Id2, Bookmark2.data(), 8);
    // Bookmarks compare by where their rows now stand in this cursor's order, not by the size of
    // the ids. A row that is no longer present makes the comparison fail.
    Integer I1 = A::RowIndexOf(D, Id1), I2 = A::RowIndexOf(D, Id2);
    if (I1 < 0 || I2 < 0) return Fail(DBIERR_RECNOTFOUND);
    // The order of the tests matters. The same row is CMPEQL; two different rows whose key parts
    // all match are CMPKEYEQL; only then do positions decide, so rows at 3 and 7 with different
    // keys give CMPLESS. A cursor without an order skips the key test.
    if (I1 == I2) Result = CMPEQL;
    else if (!A::Order(D).empty() && A::CompareKeys(D, *A::Rows(D)[size_t(I1)], *A::Rows(D)[size_t(I2)]) == 0)
      Result = CMPKEYEQL;
    else Result = I1 < I2 ? CMPLESS : CMPGTR;
    return DBIERR_NONE;
  });
}

DBIResult DbiGetSeqNo(hDBICur Cursor, uint32_t& SeqNo) {
  TBDEDataSet* D = CursorOf(Cursor);
  if (!D) return Fail(DBIERR_INVALIDHNDL);
  return Guard([&] {
    // The index is brought in line with the dataset's current record before it is read, so the
    // number belongs to the record the dataset shows.
    A::UpdateCursorPos(D);
    Integer I = A::Index(D);
    if (I < A::Lo(D)) return Fail(DBIERR_BOF);
    if (I >= A::Hi(D)) return Fail(DBIERR_EOF);
    SeqNo = SeqOf(D, I);
    return DBIERR_NONE;
  });
}

// Moves the cursor even when it fails: 0 puts it before the first row, and a number beyond the
// last passing row puts it after the end. If only rows 1 and 3 pass, 2 sets the index to 3, while
// 3 sets it to Hi and answers DBIERR_EOF.
DBIResult DbiSetToSeqNo(hDBICur Cursor, uint32_t SeqNo) {
  TBDEDataSet* D = CursorOf(Cursor);
  if (!D) return Fail(DBIERR_INVALIDHNDL);
  return Guard([&] {
    if (SeqNo < 1) {
      A::Index(D) = A::Lo(D) - 1;
      return Fail(DBIERR_BOF);
    }
    uint32_t N = 0;
    for (Integer J = Passing(D, A::Lo(D), 1); J < A::Hi(D); J = Passing(D, J + 1, 1))
      if (++N == SeqNo) {
        A::Index(D) = J;
        return DBIERR_NONE;
      }
    A::Index(D) = A::Hi(D);
    return Fail(DBIERR_EOF);
  });
}

// Stands before the first row, not on it, so DbiGetNextRecord then reads the first passing row
// while DbiGetRecord answers DBIERR_BOF.
DBIResult DbiSetToBegin(hDBICur Cursor) {
  TBDEDataSet* D = CursorOf(Cursor);
  if (!D) return Fail(DBIERR_INVALIDHNDL);
  A::Index(D) = A::Lo(D) - 1;
  return DBIERR_NONE;
}

// Stands after the last row, so DbiGetPriorRecord then reads the last passing row.
DBIResult DbiSetToEnd(hDBICur Cursor) {
  TBDEDataSet* D = CursorOf(Cursor);
  if (!D) return Fail(DBIERR_INVALIDHNDL);
  A::Index(D) = A::Hi(D);
  return DBIERR_NONE;
}

// Reads the row under the cursor without moving it. RecBuf and Props are both optional.
DBIResult DbiGetRecord(hDBICur Cursor, TRecordBuffer RecBuf, RECProps* Props) {
  TBDEDataSet* D = CursorOf(Cursor);
  if (!D) return Fail(DBIERR_INVALIDHNDL);
  return Guard([&] {
    Integer I = A::Index(D);
    if (I < A::Lo(D)) return Fail(DBIERR_BOF);
    if (I >= A::Hi(D)) return Fail(DBIERR_EOF);
    // Passing returns its starting position only when that row is accepted. A current row that the
    // filters hide is reported as not found; the next visible row is not put in its place.
    if (Passing(D, I, 1) != I) return Fail(DBIERR_RECNOTFOUND);
    return ReadRecord(D, I, RecBuf, Props);
  });
}

DBIResult DbiGetNextRecord(hDBICur Cursor, TRecordBuffer RecBuf, RECProps* Props) {
  TBDEDataSet* D = CursorOf(Cursor);
  if (!D) return Fail(DBIERR_INVALIDHNDL);
  return Guard([&] {
    // The max keeps the start inside the range: with the index at -1 and a range starting at 4 the
    // search begins at 4. When the cursor is already at Hi, the search starts beyond the range and
    // answers Hi again, so repeated calls stay at the end.
    Integer I = Passing(D, std::max(A::Index(D) + 1, A::Lo(D)), 1);
    // Stored before the end test, so a call that answers DBIERR_EOF leaves the cursor after the
    // last row and DbiGetPriorRecord can turn back from there.
    A::Index(D) = I;
    if (I >= A::Hi(D)) return Fail(DBIERR_EOF);
    return ReadRecord(D, I, RecBuf, Props);
  });
}

DBIResult DbiGetPriorRecord(hDBICur Cursor, TRecordBuffer RecBuf, RECProps* Props) {
  TBDEDataSet* D = CursorOf(Cursor);
  if (!D) return Fail(DBIERR_INVALIDHNDL);
  return Guard([&] {
    // The mirror of DbiGetNextRecord: from Hi the search starts at Hi - 1, and once before the
    // first row it stays at Lo - 1.
    Integer I = Passing(D, std::min(A::Index(D) - 1, A::Hi(D) - 1), -1);
    A::Index(D) = I;
    if (I < A::Lo(D)) return Fail(DBIERR_BOF);
    return ReadRecord(D, I, RecBuf, Props);
  });
}

// Only the handle is checked. The call writes nothing itself.
DBIResult DbiSaveChanges(hDBICur Cursor) {
  return CursorOf(Cursor) ? DBIERR_NONE : Fail(DBIERR_INVALIDHNDL);
}

DBIResult DbiRegenIndexes(hDBICur Cursor) {
  TBDEDataSet* D = CursorOf(Cursor);
  // A dynamic_cast of null gives null, so the cast may stand before the handle test. Keeping the
  // two tests apart lets a bad handle and a cursor that is no table report different errors.
  auto* T = dynamic_cast<TTable*>(D);
  if (!D) return Fail(DBIERR_INVALIDHNDL);
  if (!T) return Fail(DBIERR_NOTSUPPORTED, "Rebuilding indexes needs a table cursor");
  // A text table keeps no index: there is nothing to rebuild.
  if (T->TableType() == ttASCII) return DBIERR_NONE;
  return Guard([&] {
    T->Database()->Execute("REINDEX " + engine::QuoteName(T->StoredName()));
    return DBIERR_NONE;
  });
}

// When a cursor is given, its table and database are used and Db and TableName are ignored.
// Without one, Db must be a live handle and TableName the stored name.
DBIResult DbiPackTable(hDBIDb Db, hDBICur Cursor, const String& TableName, const String& DriverType, bool RegenIdx) {
  TDatabase* Database = nullptr;
  String Table = TableName;
  if (Cursor) {
    auto* T = dynamic_cast<TTable*>(CursorOf(Cursor));
    if (!T) return Fail(DBIERR_INVALIDHNDL);
    if (T->TableType() == ttASCII) return Fail(DBIERR_NOTSUPPORTED, "A text table is not packed: " + T->TableName());
    Database = T->Database();
    Table = T->StoredName();
  } else {
    Database = DatabaseOf(Db);
  }
  if (!Database) return Fail(DBIERR_INVALIDHNDL);
  if (!DriverType.empty() && CompareText(DriverType, "SQLITE") != 0 && CompareText(DriverType, "STANDARD") != 0)
    return Fail(DBIERR_WRONGDRVTYPE, "Wrong driver type: " + DriverType);
  return Guard([&] {
    // The table must exist; then the whole file is packed (SQLite packs
    // files, not tables).
    sqlite3_stmt* S = Database->Prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    // SQLITE_TRANSIENT makes SQLite take its own copy of the name, so the binding does not depend
    // on how long the string lives.
    sqlite3_bind_text(S, 1, Table.c_str(), int(Table.size()), SQLITE_TRANSIENT);
    bool Found = sqlite3_step(S) == SQLITE_ROW;
    // Finalized before anything else happens, since SQLite refuses VACUUM while a statement is
    // still running on the connection.
    sqlite3_finalize(S);
    if (!Found) return Fail(DBIERR_NOSUCHTABLE, "Table does not exist: " + Table);
    // SQLite cannot run VACUUM inside a transaction. Testing first gives a clear error and stops
    // before REINDEX has done any work.
    if (Database->InTransaction()) return Fail(EngTransactionActive, "A table cannot be packed inside a transaction");
    if (RegenIdx) Database->Execute("REINDEX " + engine::QuoteName(Table));
    Database->Execute("VACUUM");
    return DBIERR_NONE;
  });
}

// Of a restructure only the pack request is carried out. Passwords, constraints and field changes
// are refused before any work starts, so a refused description leaves the table as it was. A
// description that asks for nothing succeeds.
DBIResult DbiDoRestructure(hDBIDb Db, const CRTblDesc& Desc, bool Save) {
  (void)Save;
  if (!DatabaseOf(Db)) return Fail(DBIERR_INVALIDHNDL);
  if (Desc.bProtected || !Desc.szPassword.empty())
    return Fail(DBIERR_NOTSUPPORTED, "SQLite tables have no passwords");
  if (Desc.iRintCount || Desc.iFldCount)
    return Fail(DBIERR_NOTSUPPORTED, "Restructuring fields and constraints is not supported by this engine");
  if (!Desc.bPack) return DBIERR_NONE;
  // The table may be given as a file name: "orders.db" becomes "orders". A dot in first place is
  // kept, as cutting there would leave an empty name.
  String Name = ExtractFileName(Desc.szTblName);
  size_t Dot = Name.rfind('.');
  if (Dot != String::npos && Dot > 0) Name.erase(Dot);
  return DbiPackTable(Db, nullptr, Name, "", true);
}

// Needs a table cursor, because ranges are cancelled on TTable. Any other cursor is answered as a
// bad handle.
DBIResult DbiResetRange(hDBICur Cursor) {
  auto* T = dynamic_cast<TTable*>(CursorOf(Cursor));
  if (!T) return Fail(DBIERR_INVALIDHNDL);
  return Guard([&] {
    T->CancelRange();
    return DBIERR_NONE;
  });
}

// ---------------------------------------------------------------------------
// Properties
// ---------------------------------------------------------------------------
namespace {
// What a statement handle points to. The query is owned and goes with the statement, while Db is
// only borrowed and can disappear first, so the calls test it with LiveDatabase before use.
struct TEngineStatement {
  TDatabase* Db = nullptr;
  std::unique_ptr<TQuery> Query;
  bool Prepared = false;
  DBIQryLang Lang = qrylangSQL;
  // Settings that DbiSetProp stores and DbiGetProp gives back. RunQuery does not consult them.
  Int64 Liveness = 0, AuxTables = 1, Constrained = 0, Blanks = 0;
  // -1 stands for no count: before the first execution, and after one that handed out a result
  // cursor.
  Int64 RowsAffected = -1;
};
// The list decides which statement handles are valid. DbiQAlloc adds to it, and DbiQFree removes
// the entry before deleting the object.
std::vector<TEngineStatement*> GStatements;  // live statements
// Result cursors handed out by the statement calls (closed by
// DbiCloseCursor).
std::vector<TBDEDataSet*> GResultCursors;

// Looks the address up without dereferencing it, so it can be asked about any handle, including
// one already freed or one that is a cursor or a database.
bool IsStatement(hDBIStmt S) {
  return std::find(GStatements.begin(), GStatements.end(), static_cast<TEngineStatement*>(S)) != GStatements.end();
}
TEngineStatement* StatementOf(hDBIObj Object) {
  return IsStatement(Object) ? static_cast<TEngineStatement*>(Object) : nullptr;
}
}  // namespace

DBIResult DbiGetProp(hDBIObj Object, uint32_t Prop, Int64& Value) {
  if (!Object) return Fail(DBIERR_INVALIDHNDL);
  // Statements are tried first because that test only compares addresses. For other objects the
  // property number decides whether the handle is read as a cursor or as a database, so a property
  // of the wrong kind cannot be mixed with the object.
  if (TEngineStatement* S = StatementOf(Object)) {
    switch (Prop) {
      case stmtROWCOUNT: Value = S->RowsAffected; return DBIERR_NONE;
      case stmtLIVENESS: Value = S->Liveness; return DBIERR_NONE;
      case stmtAUXTBLS: Value = S->AuxTables; return DBIERR_NONE;
      case stmtCONSTRAINED: Value = S->Constrained; return DBIERR_NONE;
      case stmtBLANKS: Value = S->Blanks; return DBIERR_NONE;
      default: return Fail(DBIERR_NOTSUPPORTED, "Property " + IntToHex(unsigned(Prop), 8) + " is not supported by this engine");
    }
  }
  switch (Prop) {
    case curSOFTDELETEON:
      if (!CursorOf(Object)) return Fail(DBIERR_INVALIDHNDL);
      Value = 0;  // records are deleted for good
      return DBIERR_NONE;
    case dbQUOTECHAR:
    case dbASYNCSUPPORT:
    case dbNATIVEHNDL: {
      TDatabase* Db = DatabaseOf(static_cast<hDBIDb>(Object));
      if (!Db) return Fail(DBIERR_INVALIDHNDL);
      // Three properties share this value: the quote character as its code (34 for the double
      // quote), 0 for no asynchronous support, and the connection's address as an integer.
      Value = Prop == dbQUOTECHAR ? Int64('"') : Prop == dbASYNCSUPPORT ? 0 : Int64(reinterpret_cast<std::intptr_t>(Db->Handle()));
      return DBIERR_NONE;
    }
    default: return Fail(DBIERR_NOTSUPPORTED, "Property " + IntToHex(unsigned(Prop), 8) + " is not supported by this engine");
  }
}

// Accepts the four stored statement settings. The row count is a result and cannot be set, so it
// falls to the default case.
DBIResult DbiSetProp(hDBIObj Object, uint32_t Prop, Int64 Value) {
  if (!Object) return Fail(DBIERR_INVALIDHNDL);
  if (TEngineStatement* S = StatementOf(Object)) {
    switch (Prop) {
      case stmtLIVENESS: S->Liveness = Value; return DBIERR_NONE;
      case stmtAUXTBLS: S->AuxTables = Value; return DBIERR_NONE;
      case stmtCONSTRAINED: S->Constrained = Value; return DBIERR_NONE;
      case stmtBLANKS: S->Blanks = Value; return DBIERR_NONE;
      default: return Fail(DBIERR_NOTSUPPORTED, "Property " + IntToHex(unsigned(Prop), 8) + " cannot be set on a statement");
    }
  }
  if (Prop == curSOFTDELETEON) {
    if (!CursorOf(Object)) return Fail(DBIERR_INVALIDHNDL);
    // Nothing is soft-deleted: hiding deleted records is what happens anyway.
    if (Value == 0) return DBIERR_NONE;
    return Fail(DBIERR_NOTSUPPORTED, "Showing deleted records is not supported by this engine");
  }
  return Fail(DBIERR_NOTSUPPORTED, "Property " + IntToHex(unsigned(Prop), 8) + " is not supported by this engine");
}

// ---------------------------------------------------------------------------
// Databases
// ---------------------------------------------------------------------------
DBIResult DbiGetTranInfo(hDBIDb Db, XInfo& Info) {
  TDatabase* D = DatabaseOf(Db);
  if (!D) return Fail(DBIERR_INVALIDHNDL);
  Info = XInfo();
  Info.exState = D->InTransaction() ? xsACTIVE : xsINACTIVE;
  switch (D->TransIsolation()) {
    case tiDirtyRead: Info.eXIL = xilDIRTYREAD; break;
    case tiRepeatableRead: Info.eXIL = xilREPEATABLEREAD; break;
    default: Info.eXIL = xilREADCOMMITTED;
  }
  // The nesting depth is 1 or 0, following InTransaction.
  Info.uNests = D->InTransaction() ? 1 : 0;
  return DBIERR_NONE;
}

DBIResult DbiGetDatabaseDesc(const String& Name, DBDesc& Desc) {
  return Guard([&] {
    TSession* S = Session();
    if (!S->IsAlias(Name)) return Fail(DBIERR_INVALIDPARAM, "Unknown database: " + Name);
    auto P = std::make_unique<TStringList>();
    S->GetAliasParams(Name, P.get());
    // Desc is reset and filled only after the alias was found and its parameters read, so an
    // unknown name leaves the caller's structure untouched.
    Desc = DBDesc();
    Desc.szName = Name;
    Desc.szText = Name;
    Desc.szPhyName = P->Values("PATH");
    Desc.szDbType = S->GetAliasDriverName(Name);
    return DBIERR_NONE;
  });
}

DBIResult DbiGetDriverDesc(const String& DriverType, DRVType& Desc) {
  // Both names, in any letter case, stand for the same SQLite driver. The answer repeats the name
  // asked for, in capitals.
  if (CompareText(DriverType, "STANDARD") != 0 && CompareText(DriverType, "SQLITE") != 0)
    return Fail(DBIERR_INVALIDPARAM, "Unknown driver: " + DriverType);
  Desc = DRVType();
  Desc.szType = UpperCase(DriverType);
  Desc.szText = "SQLite database files";
  Desc.szDbType = "STANDARD";
  Desc.bTrueDb = true;
  return DBIERR_NONE;
}

DBIResult DbiGetDirectory(hDBIDb Db, String& Directory) {
  TDatabase* D = DatabaseOf(Db);
  if (!D) return Fail(DBIERR_INVALIDHNDL);
  Directory = D->Directory();
  return DBIERR_NONE;
}

// ---------------------------------------------------------------------------
// Statements: a statement is a query of the database; its result cursor is
// the query itself, open.
// ---------------------------------------------------------------------------
namespace {

DBIResult RunQuery(TDatabase* Db, TQuery* Q, hDBICur* Cursor) {
  // A statement with result columns opens; any other runs.
  sqlite3_stmt* S = nullptr;
  // The text is compiled once just to count its result columns and then discarded; the query does
  // its own run. Text holding no statement, such as a lone comment, gives a null S, counts as no
  // columns and goes to ExecSQL.
  String Text = Q->SQL()->Text();
  int Rc = sqlite3_prepare_v2(Db->Handle(), Text.c_str(), int(Text.size()), &S, nullptr);
  if (Rc != SQLITE_OK) {
    // Released before the error is raised, since control does not come back here from an
    // exception. Finalizing a null statement does nothing.
    sqlite3_finalize(S);
    Db->RaiseSQLite(Rc);
  }
  int Columns = S ? sqlite3_column_count(S) : 0;
  sqlite3_finalize(S);
  if (Columns > 0) {
    // Refused before the query is opened, so a SELECT without a place for its cursor does not run.
    if (!Cursor) return Fail(DBIERR_INVALIDPARAM, "The statement returns a result: a cursor is needed");
    Q->Open();
    *Cursor = Q->Handle();
  } else {
    Q->ExecSQL();
    if (Cursor) *Cursor = nullptr;
  }
  return DBIERR_NONE;
}
}  // namespace

DBIResult DbiQExecDirect(hDBIDb Db, const String& Sql, hDBICur* Cursor) {
  TDatabase* D = DatabaseOf(Db);
  if (!D) return Fail(DBIERR_INVALIDHNDL);
  // Set to null before the work starts, so a caller who ignores the result code does not keep an
  // old handle.
  if (Cursor) *Cursor = nullptr;
  return Guard([&] {
    auto Q = std::make_unique<TQuery>(nullptr);
    Q->SetSessionName(D->SessionName());
    Q->SetDatabaseName(D->DatabaseName());
    // Parameter parsing is switched off before the text is set, so a colon in the caller's SQL is
    // not taken for a named parameter.
    Q->SetParamCheck(false);
    Q->SQL()->SetText(Sql);
    DBIResult R = RunQuery(D, Q.get(), Cursor);
    // The query lives on only if it became a result cursor. In every other case, errors included,
    // the unique_ptr frees it on the way out.
    if (Cursor && *Cursor) GResultCursors.push_back(Q.release());  // freed by DbiCloseCursor
    return R;
  });
}

DBIResult DbiQAlloc(hDBIDb Db, hDBIStmt& Stmt) { return DbiQAlloc(Db, qrylangSQL, Stmt); }

// Creates an unprepared statement: DbiQPrepare must follow before DbiQExec accepts it. The
// language is only remembered here and takes effect when the text is prepared. The caller gives
// the handle back with DbiQFree.
DBIResult DbiQAlloc(hDBIDb Db, DBIQryLang Lang, hDBIStmt& Stmt) {
  if (Lang != qrylangSQL && Lang != qrylangQBE) return Fail(DBIERR_INVALIDPARAM, "Unknown query language");
  TDatabase* D = DatabaseOf(Db);
  if (!D) return Fail(DBIERR_INVALIDHNDL);
  auto* S = new TEngineStatement;
  S->Db = D;
  S->Query = std::make_unique<TQuery>(nullptr);
  S->Query->SetSessionName(D->SessionName());
  S->Query->SetDatabaseName(D->DatabaseName());
  S->Query->SetParamCheck(false);
  S->Lang = Lang;
  GStatements.push_back(S);
  Stmt = S;
  return DBIERR_NONE;
}

DBIResult DbiQPrepare(hDBIStmt Stmt, const String& Sql) {
  if (!IsStatement(Stmt)) return Fail(DBIERR_INVALIDHNDL);
  auto* S = static_cast<TEngineStatement*>(Stmt);
  // LiveDatabase must come first: it only compares addresses, while Connected() reads the object,
  // which may be gone.
  if (!LiveDatabase(S->Db) || !S->Db->Connected()) return Fail(DBIERR_INVALIDHNDL, "The statement's database is gone");
  return Guard([&] {
    // The cursor from an earlier execution is this very query, so preparing anew ends that cursor.
    S->Query->Close();
    // Stays false until Prepare has succeeded, so a statement whose text failed cannot be
    // executed.
    S->Prepared = false;
    S->Query->SQL()->SetText(S->Lang == qrylangQBE ? QBEToSQL(Sql) : Sql);
    S->Query->Prepare();
    S->Prepared = true;
    return DBIERR_NONE;
  });
}

DBIResult DbiQExec(hDBIStmt Stmt, hDBICur* Cursor) {
  if (!IsStatement(Stmt)) return Fail(DBIERR_INVALIDHNDL);
  auto* S = static_cast<TEngineStatement*>(Stmt);
  if (!LiveDatabase(S->Db) || !S->Db->Connected()) return Fail(DBIERR_INVALIDHNDL, "The statement's database is gone");
  if (!S->Prepared) return Fail(DBIERR_INVALIDPARAM, "The statement is not prepared");
  if (Cursor) *Cursor = nullptr;
  return Guard([&] {
    // Executing again closes the result of the previous run, and a cursor kept from that run is no
    // longer valid.
    S->Query->Close();
    S->RowsAffected = -1;
    DBIResult R = RunQuery(S->Db, S->Query.get(), Cursor);
    // A count is taken only when no cursor was handed out; otherwise the -1 set above stays.
    if (!Cursor || !*Cursor) S->RowsAffected = S->Query->RowsAffected();
    return R;
  });
}

// Deleting the statement deletes its query too, and with it any cursor DbiQExec handed out. The
// caller's handle is set to null.
DBIResult DbiQFree(hDBIStmt& Stmt) {
  if (!IsStatement(Stmt)) return Fail(DBIERR_INVALIDHNDL);
  auto* S = static_cast<TEngineStatement*>(Stmt);
  GStatements.erase(std::find(GStatements.begin(), GStatements.end(), S));
  delete S;
  Stmt = nullptr;
  return DBIERR_NONE;
}

namespace {
// In-memory tables: the table objects and their temporary table names.
struct TInMemTable {
  // Owned here, and also the cursor: the handle the caller holds is this object's address.
  std::unique_ptr<TTable> Table;
  TDatabase* Db;
  String Stored;
};
std::vector<TInMemTable> GInMemTables;
// Only ever counts up, so a stored name is not used again while the program runs, even after its
// table was dropped.
Integer GInMemCounter = 0;
}  // namespace

// Three kinds of cursor end differently: an in-memory table is closed, dropped and freed; a result
// cursor from the lists is freed; any other, such as a statement's query or the program's own
// dataset, is only closed because its owner still holds it. The first two are looked up by address
// before CursorOf, which would reject a dataset that is already closed.
DBIResult DbiCloseCursor(hDBICur& Cursor) {
  // An in-memory table goes with its cursor, also when its database closed
  // it first (the temporary table went with the connection then).
  auto Mem = std::find_if(GInMemTables.begin(), GInMemTables.end(),
                          [&](const TInMemTable& M) { return Cursor && M.Table.get() == Cursor; });
  if (Mem != GInMemTables.end()) {
    // Moved out of the list and erased first, so the entry is gone and the table object is freed
    // at the end of this block even if the DROP fails.
    TInMemTable M = std::move(*Mem);
    GInMemTables.erase(Mem);
    // The table has to be closed before the DROP below, because SQLite will not drop a table that
    // a running statement still reads.
    M.Table->Close();
    Cursor = nullptr;
    TDatabase* Db = LiveDatabase(M.Db) ? M.Db : nullptr;
    return Guard([&] {
      if (Db && Db->Connected()) Db->Execute("DROP TABLE IF EXISTS temp." + engine::QuoteName(M.Stored));
      return DBIERR_NONE;
    });
  }
  // Result cursors are freed here, also when their database closed them.
  auto It = std::find(GResultCursors.begin(), GResultCursors.end(), static_cast<TBDEDataSet*>(Cursor));
  if (Cursor && It != GResultCursors.end()) {
    TBDEDataSet* R = *It;
    GResultCursors.erase(It);
    delete R;
    Cursor = nullptr;
    return DBIERR_NONE;
  }
  TBDEDataSet* D = CursorOf(Cursor);
  if (!D) return Fail(DBIERR_INVALIDHNDL);
  D->Close();
  Cursor = nullptr;
  return DBIERR_NONE;
}

// ---------------------------------------------------------------------------
// Catalogue lists: queries of SQLite's catalogue with the names bound.
// ---------------------------------------------------------------------------
namespace {
// Unlike the statement calls this leaves parameter parsing on, so :tbl or :mask in the SQL become
// parameters and names are bound, never pasted into the text. On success GResultCursors owns the
// query until DbiCloseCursor; if Open throws, the query is freed and Cursor stays null.
DBIResult OpenList(hDBIDb Db, const String& Sql, const std::vector<std::pair<String, String>>& Params,
                   hDBICur& Cursor) {
  Cursor = nullptr;
  TDatabase* D = DatabaseOf(Db);
  if (!D) return Fail(DBIERR_INVALIDHNDL);
  return Guard([&] {
    auto Q = std::make_unique<TQuery>(nullptr);
    Q->SetSessionName(D->SessionName());
    Q->SetDatabaseName(D->DatabaseName());
    Q->SQL()->SetText(Sql);
    for (auto& [Name, Value] : Params) Q->ParamByName(Name)->SetAsString(Value);
    Q->Open();
    Cursor = Q->Handle();
    GResultCursors.push_back(Q.release());
    return DBIERR_NONE;
  });
}

// The stored name of a table given as a file name (no extension).
String StoredTableName(const String& Name) {
  // Only the last extension goes: "orders.db" gives "orders" and "a.b.c" gives "a.b". A name
  // without a dot, or with its only dot in front, stays whole.
  String S = ExtractFileName(Name);
  size_t Dot = S.rfind('.');
  return Dot == String::npos || Dot == 0 ? S : S.substr(0, Dot);
}

DBIResult CheckTable(hDBIDb Db, const String& Table) {
  TDatabase* D = DatabaseOf(Db);
  if (!D) return Fail(DBIERR_INVALIDHNDL);
  return Guard([&] {
    sqlite3_stmt* S = D->Prepare("SELECT 1 FROM sqlite_master WHERE type IN ('table', 'view') AND name = ?");
    sqlite3_bind_text(S, 1, Table.c_str(), int(Table.size()), SQLITE_TRANSIENT);
    bool Found = sqlite3_step(S) == SQLITE_ROW;
    sqlite3_finalize(S);
    return Found ? DBIERR_NONE : Fail(DBIERR_NOSUCHTABLE, "Table does not exist: " + Table);
  });
}
}  // namespace

DBIResult DbiOpenTableList(hDBIDb Db, bool Extended, bool System, const String& Mask, hDBICur& Cursor) {
  (void)Extended;
  // File-style wildcards become a GLOB pattern; the pattern is bound.
  String Glob;
  // An empty mask means every table, and an extension is cut off first, so "*.*" also becomes "*".
  for (char C : Mask.empty() ? String("*") : StoredTableName(Mask)) {
    // Square brackets are special in GLOB but plain in the mask, so each is wrapped as a set of
    // one character: "a[1]" becomes "a[[]1[]]" and matches just that name.
    if (C == '[' || C == ']') Glob += String("[") + C + "]";
    else Glob += C;
  }
  return OpenList(Db,
                  "SELECT CAST(name AS VARCHAR(260)) AS NAME, CAST('' AS VARCHAR(8)) AS EXTENSION, "
                  "CAST(CASE type WHEN 'view' THEN 'VIEW' ELSE 'TABLE' END AS VARCHAR(8)) AS TYPE, "
                  "CAST(type = 'view' AS BOOLEAN) AS VIEW, CAST(substr(name, 1, 7) = 'sqlite_' AS BOOLEAN) AS SYSTEM "
                  "FROM sqlite_master WHERE type IN ('table', 'view') AND name GLOB :mask "
                  "AND (:sys = '1' OR substr(name, 1, 7) <> 'sqlite_') ORDER BY name",
                  {{"mask", Glob}, {"sys", System ? "1" : "0"}}, Cursor);
}

DBIResult DbiOpenFieldList(hDBIDb Db, const String& TableName, const String& DriverType, bool PhysTypes,
                           hDBICur& Cursor) {
  (void)DriverType;
  (void)PhysTypes;
  Cursor = nullptr;
  String T = StoredTableName(TableName);
  // A zero result means the table exists. Any other code is returned as it is, with Cursor already
  // null.
  if (DBIResult R = CheckTable(Db, T)) return R;
  return OpenList(Db,
                  "SELECT CAST(cid + 1 AS INT) AS FLDNUM, CAST(name AS VARCHAR(260)) AS NAME, "
                  "CAST(type AS VARCHAR(64)) AS TYPE, CAST(\"notnull\" AS BOOLEAN) AS REQUIRED, "
                  "CAST(pk AS INT) AS KEY, CAST(dflt_value AS VARCHAR(255)) AS \"DEFAULT\" "
                  "FROM pragma_table_info(:tbl) ORDER BY cid",
                  {{"tbl", T}}, Cursor);
}

// The stored prefix is cut from index names: for table "Orders" the index "Orders.ByDate" matches
// on its first 7 characters, and the text from character 8 on, "ByDate", is returned. The primary
// key index gets an empty name and sorts first. The key columns are joined with ";" in index
// order.
DBIResult DbiOpenIndexList(hDBIDb Db, const String& TableName, const String& DriverType, hDBICur& Cursor) {
  (void)DriverType;
  Cursor = nullptr;
  String T = StoredTableName(TableName);
  if (DBIResult R = CheckTable(Db, T)) return R;
  // Secondary indexes are stored as "Table.Name".
  return OpenList(Db,
                  "SELECT CAST(CASE WHEN l.origin = 'pk' THEN '' "
                  "WHEN substr(l.name, 1, length(:tbl) + 1) = :tbl || '.' THEN substr(l.name, length(:tbl) + 2) "
                  "ELSE l.name END AS VARCHAR(260)) AS NAME, "
                  "CAST(l.origin = 'pk' AS BOOLEAN) AS \"PRIMARY\", CAST(l.\"unique\" AS BOOLEAN) AS \"UNIQUE\", "
                  "CAST((SELECT group_concat(name, ';') FROM (SELECT name FROM pragma_index_info(l.name) ORDER BY seqno)) "
                  "AS VARCHAR(1024)) AS KEYEXP, "
                  "CAST((SELECT count(*) FROM pragma_index_info(l.name)) AS INT) AS FIELDS "
                  "FROM pragma_index_list(:tbl) l ORDER BY l.origin <> 'pk', l.name",
                  {{"tbl", T}}, Cursor);
}

// SQLite returns one row per column of a foreign key. Grouping by id makes one row per key, named
// "FK0", "FK1" and so on, with the columns joined by ";".
DBIResult DbiOpenRintList(hDBIDb Db, const String& TableName, const String& DriverType, hDBICur& Cursor) {
  (void)DriverType;
  Cursor = nullptr;
  String T = StoredTableName(TableName);
  if (DBIResult R = CheckTable(Db, T)) return R;
  return OpenList(Db,
                  "SELECT CAST('FK' || id AS VARCHAR(32)) AS NAME, CAST(\"table\" AS VARCHAR(260)) AS MASTER, "
                  "CAST(group_concat(\"from\", ';') AS VARCHAR(1024)) AS FIELDS, "
                  "CAST(group_concat(\"to\", ';') AS VARCHAR(1024)) AS MASTERFIELDS, "
                  "CAST(on_update AS VARCHAR(16)) AS \"UPDATE\", CAST(on_delete AS VARCHAR(16)) AS \"DELETE\" "
                  "FROM pragma_foreign_key_list(:tbl) GROUP BY id ORDER BY id",
                  {{"tbl", T}}, Cursor);
}

namespace {
// A read-only cursor of rows made here (session-level lists, files).
class TEngineRowSet : public TBDEDataSet {
 public:
  using TBDEDataSet::TBDEDataSet;
  // True only while RowSetList fills the set. It lets Append and Post work; once it is false,
  // GetCanModify and WriteRow both turn changes away.
  bool Filling = true;
  bool GetCanModify() override { return Filling && Active(); }
  // Adds a row of texts (and integers given as text), one per field.
  void Add(const std::vector<String>& Values) {
    Append();
    // Values go in by position, so there may not be more of them than fields. An integer field
    // converts its text.
    for (size_t I = 0; I < Values.size(); ++I) Fields()->Fields(Integer(I))->SetAsString(Values[I]);
    Post();
  }

 protected:
  // There is no source to read from: the set opens empty and gets its rows from Add.
  void LoadRows() override {}
  void WriteRow(TRecordBuffer B, bool Inserting) override {
    if (!Filling) DatabaseError(SDataSetReadOnly, this);
    if (Inserting) {
      // Row ids count from 1 in the order of adding. The id goes into the first 8 bytes of the
      // record buffer, so each new row carries its own.
      Int64 Id = ++FNext;
      std::memcpy(B, &Id, 8);
    }
  }

 private:
  Int64 FNext = 0;
};

// Builds a finished read-only cursor from a field list and a function that adds the rows. A field
// size above 0 makes a text field of that length, and 0 makes an integer field.
DBIResult RowSetList(const std::vector<std::pair<String, Integer>>& Fields,
                     const std::function<void(TEngineRowSet&)>& Fill, hDBICur& Cursor) {
  Cursor = nullptr;
  return Guard([&] {
    auto R = std::make_unique<TEngineRowSet>(nullptr);
    for (auto& [Name, Size] : Fields) R->FieldDefs()->Add(Name, Size > 0 ? ftString : ftInteger, Size);
    // The field definitions must be complete before this, as the set opens with the fields they
    // describe.
    R->Open();
    Fill(*R);
    // The order counts: fill, then lock, then go to the first row, so the caller gets a read-only
    // cursor standing at the start. If filling throws, the set is freed and Cursor stays null.
    R->Filling = false;
    R->First();
    Cursor = R->Handle();
    GResultCursors.push_back(R.release());
    return DBIERR_NONE;
  });
}
}  // namespace

DBIResult DbiOpenDatabaseList(hDBICur& Cursor) {
  TSession* S = CurrentEngineSession();
  return RowSetList({{"NAME", 64}, {"DBTYPE", 32}, {"PHYNAME", 260}},
                    [&](TEngineRowSet& R) {
                      TStringList Names;
                      S->GetAliasNames(&Names);
                      for (Integer I = 0; I < Names.Count(); ++I) {
                        TStringList P;
                        S->GetAliasParams(Names.Strings(I), &P);
                        R.Add({Names.Strings(I), S->GetAliasDriverName(Names.Strings(I)), P.Values("PATH")});
                      }
                    },
                    Cursor);
}

DBIResult DbiOpenDriverList(hDBICur& Cursor) {
  TSession* S = CurrentEngineSession();
  return RowSetList({{"NAME", 64}},
                    [&](TEngineRowSet& R) {
                      TStringList Names;
                      S->GetDriverNames(&Names);
                      for (Integer I = 0; I < Names.Count(); ++I) R.Add({Names.Strings(I)});
                    },
                    Cursor);
}

DBIResult DbiOpenLdList(hDBICur& Cursor) {
  // SQLite keeps every text in UTF-8: that is the one "language driver".
  return RowSetList({{"NAME", 32}, {"DESCRIPTION", 64}, {"CODEPAGE", 0}},
                    [&](TEngineRowSet& R) { R.Add({"UTF8", "Unicode UTF-8 (SQLite text)", "65001"}); }, Cursor);
}

DBIResult DbiOpenFileList(hDBIDb Db, const String& Mask, hDBICur& Cursor) {
  Cursor = nullptr;
  TDatabase* D = DatabaseOf(Db);
  if (!D) return Fail(DBIERR_INVALIDHNDL);
  // A database file named without a folder lives in the working folder.
  const String FileDir = ExtractFileDir(D->FileName());
  const String Dir = FileDir.empty() ? String(".") : FileDir;
  const String Pattern = Mask.empty() ? String("*") : Mask;
  return RowSetList({{"FILENAME", 255}, {"EXTENSION", 32}, {"SIZE", 0}},
                    [&](TEngineRowSet& R) {
                      std::vector<std::filesystem::path> Files;
                      // With an error code the directory walk does not throw: a folder that cannot
                      // be read gives an empty list.
                      std::error_code Ec;
                      for (auto& E : std::filesystem::directory_iterator(Dir, Ec))
                        if (E.is_regular_file(Ec) && fnmatch(Pattern.c_str(), E.path().filename().c_str(), 0) == 0)
                          Files.push_back(E.path());
                      // The file system returns entries in no fixed order, so they are sorted by
                      // path to make the list repeatable.
                      std::sort(Files.begin(), Files.end());
                      for (auto& F : Files) {
                        // The name is split at its last dot and the dot itself dropped:
                        // "orders.tar.gz" gives "orders.tar" and "gz". A file without an extension
                        // gets an empty text.
                        String Ext = F.extension().string();
                        if (!Ext.empty()) Ext.erase(0, 1);
                        R.Add({F.stem().string(), Ext, IntToStr(Int64(std::filesystem::file_size(F, Ec)))});
                      }
                    },
                    Cursor);
}

DBIResult DbiOpenRepositoryList(hDBICur& Cursor) {
  // SQLite keeps no data repositories: the list is empty.
  return RowSetList({{"NAME", 64}, {"DESCRIPTION", 128}, {"DBNAME", 64}, {"TBLNAME", 260}},
                    [](TEngineRowSet&) {}, Cursor);
}

DBIResult DbiOpenSPList(hDBIDb Db, bool, bool, const String&, hDBICur& Cursor) {
  Cursor = nullptr;
  // The handle is still checked, so a bad database gives an error and not an empty list.
  if (!DatabaseOf(Db)) return Fail(DBIERR_INVALIDHNDL);
  // SQLite has no stored routines: the list is empty.
  return RowSetList({{"NAME", 64}, {"OWNER", 64}, {"TYPE", 16}}, [](TEngineRowSet&) {}, Cursor);
}

DBIResult DbiOpenFunctionList(hDBIDb Db, Integer, hDBICur& Cursor) {
  // The SQL functions the connection knows, one row per name.
  return OpenList(Db,
                  "SELECT DISTINCT CAST(name AS VARCHAR(64)) AS NAME, "
                  "CAST(CASE type WHEN 'a' THEN 'AGGREGATE' WHEN 'w' THEN 'WINDOW' ELSE 'SCALAR' END AS VARCHAR(16)) "
                  "AS TYPE FROM pragma_function_list ORDER BY name",
                  {}, Cursor);
}

DBIResult DbiOpenUserList(hDBICur& Cursor) {
  // SQLite files have no user accounts; the one user of the engine is the
  // program, under the name it runs as.
  TSession* S = CurrentEngineSession();
  const char* User = std::getenv("USER");
  return RowSetList({{"USERNAME", 64}, {"NETSESSION", 24}, {"PRIVATEDIR", 260}},
                    [&](TEngineRowSet& R) {
                      R.Add({User && *User ? String(User) : String("unknown"), IntToStr(Int64(S->Handle())),
                             S->PrivateDir()});
                    },
                    Cursor);
}

DBIResult DbiOpenSecurityList(hDBIDb Db, const String& TableName, const String&, hDBICur& Cursor) {
  Cursor = nullptr;
  if (DBIResult R = CheckTable(Db, StoredTableName(TableName))) return R;
  // SQLite tables carry no passwords or rights: the list is empty.
  return RowSetList({{"NUM", 0}, {"PRIVTABLE", 16}, {"FAMRIGHTS", 16}, {"PASSWORD", 32}}, [](TEngineRowSet&) {},
                    Cursor);
}

DBIResult DbiOpenVchkList(hDBIDb Db, const String& TableName, const String&, hDBICur& Cursor) {
  Cursor = nullptr;
  String T = StoredTableName(TableName);
  if (DBIResult R = CheckTable(Db, T)) return R;
  // The checks SQLite keeps per field: required and default values.
  return OpenList(Db,
                  "SELECT CAST(cid + 1 AS INT) AS FLDNUM, CAST(name AS VARCHAR(260)) AS NAME, "
                  "CAST(\"notnull\" AS BOOLEAN) AS REQUIRED, CAST(dflt_value IS NOT NULL AS BOOLEAN) AS HASDEFVAL, "
                  "CAST(dflt_value AS VARCHAR(255)) AS DEFVAL "
                  "FROM pragma_table_info(:tbl) WHERE \"notnull\" OR dflt_value IS NOT NULL ORDER BY cid",
                  {{"tbl", T}}, Cursor);
}

// The sort term is 0 for a table or view and 1 for the rest, so the object itself comes first and
// its indexes and triggers follow by name.
DBIResult DbiOpenFamilyList(hDBIDb Db, const String& TableName, const String&, hDBICur& Cursor) {
  Cursor = nullptr;
  String T = StoredTableName(TableName);
  if (DBIResult R = CheckTable(Db, T)) return R;
  // A table's family: the table and the indexes and triggers stored with it.
  return OpenList(Db,
                  "SELECT CAST(name AS VARCHAR(260)) AS NAME, CAST(upper(type) AS VARCHAR(16)) AS TYPE "
                  "FROM sqlite_master WHERE tbl_name = :tbl AND type IN ('table', 'view', 'index', 'trigger') "
                  "ORDER BY type <> 'table' AND type <> 'view', name",
                  {{"tbl", T}}, Cursor);
}

// ---------------------------------------------------------------------------
// Field descriptors and in-memory tables
// ---------------------------------------------------------------------------
const uint16_t FldTypeMap[FldTypeMapSize] = {
    fldUNKNOWN, fldZSTRING, fldINT16, fldINT32, fldUINT16, fldBOOL, fldFLOAT, fldFLOAT, fldBCD,  // .. ftBCD
    fldDATE, fldTIME, fldTIMESTAMP, fldBYTES, fldVARBYTES, fldINT32, fldBLOB, fldBLOB, fldBLOB,  // .. ftGraphic
    fldBLOB, fldBLOB, fldBLOB, fldBLOB, fldCURSOR, fldZSTRING, fldZSTRING,                       // .. ftWideString
    fldINT64, fldADT, fldARRAY, fldREF, fldTABLE, fldBLOB, fldBLOB, fldUNKNOWN,                 // .. ftVariant
    fldUNKNOWN, fldUNKNOWN, fldZSTRING, fldTIMESTAMP, fldBCD, fldZSTRING, fldBLOB,              // .. ftWideMemo
    fldTIMESTAMP, fldUNKNOWN};
// Runs parallel to FldTypeMap: both are indexed by the framework's field type and must be changed
// together. The pair tells apart types that share a logical type: entries 6 and 7 are both
// fldFLOAT, but only 7 has fldstMONEY.
const uint16_t FldSubTypeMap[FldTypeMapSize] = {
    fldstNONE, fldstNONE, fldstNONE, fldstNONE, fldstNONE, fldstNONE, fldstNONE, fldstMONEY, fldstNONE,
    fldstNONE, fldstNONE, fldstNONE, fldstNONE, fldstNONE, fldstAUTOINC, fldstBINARY, fldstMEMO, fldstGRAPHIC,
    fldstFMTMEMO, fldstOLEOBJ, fldstDBSOLEOBJ, fldstTYPEDBINARY, fldstNONE, fldstFIXED, fldstUNICODE,
    fldstNONE, fldstNONE, fldstNONE, fldstNONE, fldstNONE, fldstHBINARY, fldstHMEMO, fldstNONE,
    fldstNONE, fldstNONE, fldstNONE, fldstNONE, fldstNONE, fldstFIXED, fldstHMEMO,
    fldstNONE, fldstNONE};

// The first pass wants type and subtype to match, the second accepts the entry with fldstNONE. So
// fldFLOAT with fldstMONEY gives type 7, and fldFLOAT with an unlisted subtype gives type 6.
// fldBLOB has no plain entry, so a blob with an unlisted subtype ends as ftUnknown.
TFieldType FieldTypeOfLogical(uint16_t FldType, uint16_t SubType) {
  // The first framework type of that logical type and subtype; a subtype
  // the map does not know falls back to the plain one.
  for (int Pass = 0; Pass < 2; ++Pass)
    for (int T = 1; T < FldTypeMapSize; ++T)
      if (FldTypeMap[T] == FldType && (Pass == 1 ? FldSubTypeMap[T] == fldstNONE : FldSubTypeMap[T] == SubType))
        return TFieldType(T);
  return ftUnknown;
}

DBIResult DbiGetFieldDescs(hDBICur Cursor, std::vector<FLDDesc>& Fields) {
  TBDEDataSet* D = CursorOf(Cursor);
  if (!D) return Fail(DBIERR_INVALIDHNDL);
  return Guard([&] {
    Fields.clear();
    for (Integer I = 0; I < D->FieldDefs()->Count(); ++I) {
      TFieldDef* Def = D->FieldDefs()->Items(I);
      FLDDesc F;
      F.iFldNum = uint16_t(I + 1);
      F.szName = Def->Name();
      int T = int(Def->DataType());
      // The bound is checked because a field type beyond the maps would read past their end; such
      // a field is described as unknown.
      F.iFldType = T < FldTypeMapSize ? FldTypeMap[T] : uint16_t(fldUNKNOWN);
      F.iSubType = T < FldTypeMapSize ? FldSubTypeMap[T] : uint16_t(fldstNONE);
      // For ftBCD the two units are precision and scale, and the definition keeps the scale in
      // Size: precision 18 with size 4 gives 18 and 4. Other types put their size in the first
      // unit and 0 in the second, so a text of 40 gives 40 and 0.
      F.iUnits1 = int16_t(Def->DataType() == ftBCD ? Def->Precision() : Def->Size());
      F.iUnits2 = int16_t(Def->DataType() == ftBCD ? Def->Size() : 0);
      F.bRequired = Def->Required();
      Fields.push_back(F);
    }
    return DBIERR_NONE;
  });
}

DBIResult DbiTranslateRecordStructure(const String& DriverType, const std::vector<FLDDesc>& Logical,
                                      std::vector<FLDDesc>& Physical) {
  (void)DriverType;
  // All fields are checked before anything is copied, so a bad field leaves Physical unchanged. No
  // conversion follows: the physical structure equals the logical one.
  for (const FLDDesc& F : Logical)
    if (FieldTypeOfLogical(F.iFldType, F.iSubType) == ftUnknown)
      return Fail(DBIERR_INVALIDFLDTYPE, "Invalid field type of field " + F.szName);
  Physical = Logical;
  return DBIERR_NONE;
}

DBIResult DbiCreateInMemTable(hDBIDb Db, const String& Name, const std::vector<FLDDesc>& Fields, hDBICur& Cursor) {
  Cursor = nullptr;
  TDatabase* D = DatabaseOf(Db);
  if (!D) return Fail(DBIERR_INVALIDHNDL);
  if (Fields.empty()) return Fail(DBIERR_INVALIDPARAM, "An in-memory table needs fields");
  return Guard([&] {
    // A temporary table of a name no file table has; the given name is
    // only the caller's.
    String Stored = "$InMem$" + IntToStr(++GInMemCounter);
    TFieldDefs Defs(nullptr);
    String Sql;
    for (const FLDDesc& F : Fields) {
      TFieldType T = FieldTypeOfLogical(F.iFldType, F.iSubType);
      // Types without a column form are refused while the SQL is still being put together, so
      // nothing has been created that would need undoing.
      if (T == ftUnknown || T == ftCursor || T == ftADT || T == ftArray || T == ftReference || T == ftDataSet)
        return Fail(DBIERR_INVALIDFLDTYPE, "Invalid field type of field " + F.szName + " in " + Name);
      if (T == ftAutoInc) T = ftInteger;  // no AUTOINCREMENT in a temporary table
      TFieldDef* Def = Defs.AddFieldDef();
      Def->SetName(F.szName);
      Def->SetDataType(T);
      if (T == ftBCD) {
        // A precision from 1 to 32 is kept and anything else becomes 32: units 18 and 4 declare 18
        // and 4, while 0 and 4 declare 32 and 4.
        Def->SetPrecision(F.iUnits1 > 0 && F.iUnits1 <= 32 ? F.iUnits1 : 32);
        Def->SetSize(F.iUnits2);
      } else if (!ftBlobTypes.Contains(T)) {
        Def->SetSize(F.iUnits1);
      }
      Sql += (Sql.empty() ? "" : ", ") + engine::QuoteName(F.szName) + " " + engine::DeclOfType(Def) +
             (F.bRequired ? " NOT NULL" : "");
    }
    D->Execute("CREATE TEMP TABLE " + engine::QuoteName(Stored) + " (" + Sql + ")");
    TInMemTable M{std::make_unique<TTable>(nullptr), D, Stored};
    // The table takes the session and database names of D so that it works on the same connection.
    // A temporary table is visible only to the connection that created it.
    M.Table->SetSessionName(D->SessionName());
    M.Table->SetDatabaseName(D->DatabaseName());
    M.Table->SetTableName(Stored);
    try {
      M.Table->Open();
    } catch (...) {
      // The entry is not in GInMemTables yet, so DbiCloseCursor could never drop this table; it
      // has to go here before the error is passed on.
      D->Execute("DROP TABLE IF EXISTS temp." + engine::QuoteName(Stored));
      throw;
    }
    Cursor = M.Table->Handle();
    // Moving the entry moves only the pointer. The table object stays at its address, so the
    // handle just given out remains valid.
    GInMemTables.push_back(std::move(M));
    return DBIERR_NONE;
  });
}

DBIResult DbiInitRecord(hDBICur Cursor, TRecordBuffer RecBuf) {
  TBDEDataSet* D = CursorOf(Cursor);
  if (!D) return Fail(DBIERR_INVALIDHNDL);
  if (!RecBuf) return Fail(DBIERR_INVALIDPARAM, "No record buffer");
  return Guard([&] {
    A::InitRecord(D, RecBuf);
    return DBIERR_NONE;
  });
}

// Answers only whether the field is blank in the given buffer. The cursor's position plays no
// part, and the value itself is not returned.
DBIResult DbiGetField(hDBICur Cursor, uint16_t FieldNo, TRecordBuffer RecBuf, bool& IsBlank) {
  TBDEDataSet* D = CursorOf(Cursor);
  if (!D) return Fail(DBIERR_INVALIDHNDL);
  if (!RecBuf) return Fail(DBIERR_INVALIDPARAM, "No record buffer");
  if (FieldNo < 1 || FieldNo > A::FieldSlots(D)) return Fail(DBIERR_INVALIDPARAM, "No field " + IntToStr(FieldNo));
  IsBlank = A::FieldBlank(D, FieldNo, RecBuf);
  return DBIERR_NONE;
}

DBIResult DbiAppendRecord(hDBICur Cursor, TRecordBuffer RecBuf) {
  TBDEDataSet* D = CursorOf(Cursor);
  if (!D) return Fail(DBIERR_INVALIDHNDL);
  if (!RecBuf) return Fail(DBIERR_INVALIDPARAM, "No record buffer");
  return Guard([&] {
    // Read-only cursors, such as the session lists and clones, are turned away here before the
    // buffer is written.
    if (!D->CanModify()) return Fail(EngNotSupported, "The cursor cannot take records");
    A::WriteRow(D, RecBuf);
    // The rows are loaded again after the write, so the ordered list the other calls walk takes
    // the stored state into account.
    A::Reload(D);
    return DBIERR_NONE;
  });
}

// ---------------------------------------------------------------------------
// Callbacks
// ---------------------------------------------------------------------------
namespace {
// One registration: a session has at most one for each type. Buf and BufLen are kept only to be
// given back by DbiGetCallBack; the handlers below pass their own description structure to Fn.
struct TCallbackReg {
  TSession* Session;
  CBType Type;
  std::uintptr_t ClientData;
  uint16_t BufLen;
  void* Buf;
  pfDBICallBack Fn;
};
// Queries running in other threads read the registrations while the main
// thread changes them: every look and change holds the lock, and a handler
// runs on a copy of its registration with the lock let go (a handler that
// waits for the main thread, or registers, must not find it held).
std::mutex GCallbacksLock;
std::vector<TCallbackReg> GCallbacks;

// Does not take the lock itself. Callers must already hold GCallbacksLock, which is not recursive,
// so locking here would hang them.
bool AnyTracing() {
  return std::any_of(GCallbacks.begin(), GCallbacks.end(), [](const TCallbackReg& R) { return R.Type == cbTRACE; });
}

// Compares addresses only, so it may be asked about a session that has already been destroyed.
bool KnownSession(TSession* S) {
  TSessionList* L = Sessions();
  for (Integer I = 0; I < L->Count(); ++I)
    if (L->Sessions(I) == S) return true;
  return false;
}

// Returns a copy, so the lock is released before the caller runs the function and later changes to
// the list cannot disturb the call.
std::optional<TCallbackReg> FindCallback(TSession* S, CBType Type) {
  std::lock_guard<std::mutex> Hold(GCallbacksLock);
  for (const TCallbackReg& R : GCallbacks)
    if (R.Session == S && R.Type == Type && R.Fn) return R;
  return std::nullopt;
}

// The callback registration of Db's session for Type (none for none).
std::optional<TCallbackReg> CallbackOf(TDatabase* Db, CBType Type) {
  if (!Db) return std::nullopt;
  TSession* S = Db->Session();
  return S ? FindCallback(S, Type) : std::nullopt;
}

// SQLite's progress handler: every so many virtual machine steps.
int QueryProgress(void* Data) {
  auto* Db = static_cast<TDatabase*>(Data);
  const std::optional<TCallbackReg> R = CallbackOf(Db, cbQRYPROGRESS);
  if (!R) return 0;
  // Counts handler calls on this thread and carries on from one query to the next, so it shows
  // that work goes on rather than how many rows were read.
  static thread_local uint32_t Steps = 0;
  CBQRYPROGRESSDesc Info;
  Info.numRecs = ++Steps;
  // A nonzero answer tells SQLite to interrupt the running statement, so cbrABORT cancels the
  // query.
  return R->Fn(cbQRYPROGRESS, R->ClientData, &Info) == cbrABORT ? 1 : 0;
}

int TraceStatement(unsigned Kind, void* Data, void* Stmt, void*) {
  if (Kind != SQLITE_TRACE_STMT) return 0;
  auto* Db = static_cast<TDatabase*>(Data);
  const std::optional<TCallbackReg> R = CallbackOf(Db, cbTRACE);
  if (!R) return 0;
  TSession* S = Db->Session();
  // A statement is reported if either the database or its session has tfQExecute among its trace
  // flags.
  if (!Db->TraceFlags().Contains(tfQExecute) && !(S && S->TraceFlags().Contains(tfQExecute))) return 0;
  TRACEDesc Info;
  Info.eTraceCat = 1u << unsigned(tfQExecute);
  // This is the text as it was prepared, with parameter marks and not their bound values. It can
  // be null, which is passed on as an empty text.
  const char* Sql = sqlite3_sql(static_cast<sqlite3_stmt*>(Stmt));
  Info.pszTrace = Sql ? Sql : "";
  R->Fn(cbTRACE, R->ClientData, &Info);
  return 0;
}
}  // namespace

namespace engine {
void ConnectionOpened(TDatabase* Db, sqlite3* Handle) {
  // Installed on every connection, even with no callback registered, because one may be registered
  // later. Until then QueryProgress finds nothing and answers 0, which lets the query go on.
  sqlite3_progress_handler(Handle, 20000, &QueryProgress, Db);
  // Tracing costs a call per statement: hooked only while someone listens.
  bool Tracing;
  {
    std::lock_guard<std::mutex> Hold(GCallbacksLock);
    Tracing = AnyTracing();
  }
  if (Tracing) sqlite3_trace_v2(Handle, SQLITE_TRACE_STMT, &TraceStatement, Db);
}

// Drops all registrations of the session. They are found by address, so an entry left behind could
// be taken for that of a new session created at the same place.
void SessionGone(TSession* S) {
  std::lock_guard<std::mutex> Hold(GCallbacksLock);
  GCallbacks.erase(std::remove_if(GCallbacks.begin(), GCallbacks.end(), [&](const TCallbackReg& R) { return R.Session == S; }),
                   GCallbacks.end());
}

bool WantsProgress(TDatabase* Db) { return CallbackOf(Db, cbGENPROGRESS).has_value(); }

// Answers whether the work should go on: true with no callback, false only when the callback
// answers cbrABORT. Percent and message exclude each other: 40 with an empty message reports 40,
// while 40 with a text reports -1 and the text.
bool ReportProgress(TDatabase* Db, int Percent, const String& Message) {
  const std::optional<TCallbackReg> R = CallbackOf(Db, cbGENPROGRESS);
  if (!R) return true;
  CBPROGRESSDesc Info;
  Info.iPercentDone = int16_t(Message.empty() ? Percent : -1);
  Info.szMsg = Message;
  return R->Fn(cbGENPROGRESS, R->ClientData, &Info) != cbrABORT;
}
}  // namespace engine

DBIResult DbiRegisterCallBack(hDBICur Cursor, CBType Type, std::uintptr_t ClientData, uint16_t BufLen, void* Buf,
                              pfDBICallBack Callback) {
  // The cursor is optional and is only checked. The registration itself belongs to the current
  // session and not to the cursor.
  if (Cursor && !CursorOf(Cursor)) return Fail(DBIERR_INVALIDHNDL);
  if (Type != cbQRYPROGRESS && Type != cbGENPROGRESS && Type != cbTRACE)
    return Fail(DBIERR_NOTSUPPORTED, "Callback type " + IntToStr(Integer(Type)) + " is not supported by this engine");
  TSession* S = CurrentEngineSession();
  bool Tracing;
  {
    std::lock_guard<std::mutex> Hold(GCallbacksLock);
    // Registrations of sessions that are gone are dropped on the way.
    GCallbacks.erase(std::remove_if(GCallbacks.begin(), GCallbacks.end(),
                                    [&](const TCallbackReg& R) {
                                      // Any earlier entry for the same session and type goes
                                      // first, so registering again replaces it. A null Callback
                                      // adds nothing afterwards and so simply unregisters.
                                      return (R.Session == S && R.Type == Type) || !KnownSession(R.Session);
                                    }),
                     GCallbacks.end());
    if (Callback) GCallbacks.push_back({S, Type, ClientData, BufLen, Buf, Callback});
    Tracing = AnyTracing();
  }
  // Connections already open were hooked, or not, when they opened, so a change in tracing has to
  // reach them now. All sessions are visited. If no trace callback is left anywhere, the hook is
  // removed from every connection. This runs after the lock is released.
  if (Type == cbTRACE) {
    TSessionList* L = Sessions();
    for (Integer I = 0; I < L->Count(); ++I)
      for (Integer J = 0; J < L->Sessions(I)->DatabaseCount(); ++J) {
        TDatabase* D = L->Sessions(I)->Databases(J);
        if (D->Handle())
          sqlite3_trace_v2(D->Handle(), Tracing ? SQLITE_TRACE_STMT : 0, Tracing ? &TraceStatement : nullptr, D);
      }
  }
  return DBIERR_NONE;
}

DBIResult DbiGetCallBack(hDBICur Cursor, CBType Type, std::uintptr_t& ClientData, uint16_t& BufLen, void*& Buf,
                         pfDBICallBack& Callback) {
  if (Cursor && !CursorOf(Cursor)) return Fail(DBIERR_INVALIDHNDL);
  // The cursor plays no part in the lookup: the answer is the current session's registration for
  // that type.
  const std::optional<TCallbackReg> R = FindCallback(CurrentEngineSession(), Type);
  if (!R) {
    // None registered: a null function.
    ClientData = 0, BufLen = 0, Buf = nullptr, Callback = nullptr;
    return DBIERR_NONE;
  }
  ClientData = R->ClientData, BufLen = R->BufLen, Buf = R->Buf, Callback = R->Fn;
  return DBIERR_NONE;
}

// ---------------------------------------------------------------------------
// Filters
// ---------------------------------------------------------------------------
DBIResult DbiAddFilter(hDBICur Cursor, std::uintptr_t ClientData, uint16_t Priority, bool CanAbort,
                       const String& Expression, TFilterOptions Options, pfGENFilter Callback, hDBIFilter& Filter) {
  TBDEDataSet* D = CursorOf(Cursor);
  if (!D) return Fail(DBIERR_INVALIDHNDL);
  // Exactly one of the two must be given. With neither, both sides are true; with both, both sides
  // are false; either way they are equal and the call fails.
  if (Expression.empty() == !Callback) return Fail(DBIERR_INVALIDPARAM, "A filter needs an expression or a callback");
  return Guard([&] {
    auto F = std::make_shared<A::TFilter>();
    if (!Expression.empty()) F->Expr = std::make_unique<TFilterExpr>(D, Expression, Options);
    F->Callback = Callback;
    F->ClientData = ClientData;
    F->Priority = Priority;
    F->CanAbort = CanAbort;
    auto& L = A::Filters(D);
    // The new id is one above the highest in use, starting at 1: with ids 1 and 3 present the next
    // is 4. Dropping the filter with the highest id makes that id available again.
    uint16_t Id = 1;
    for (auto& X : L) Id = std::max<uint16_t>(Id, uint16_t(X->Id + 1));
    F->Id = Id;
    // Lowest priority first; equal priorities keep their order.
    auto At = std::upper_bound(L.begin(), L.end(), Priority,
                               [](uint16_t P, const std::shared_ptr<A::TFilter>& X) { return P < X->Priority; });
    // The handle is the filter's address, read before the pointer is moved into the list. It stays
    // valid until the filter is dropped.
    Filter = F.get();
    L.insert(At, std::move(F));
    return DBIERR_NONE;
  });
}

DBIResult DbiDropFilter(hDBICur Cursor, hDBIFilter Filter) {
  TBDEDataSet* D = CursorOf(Cursor);
  if (!D) return Fail(DBIERR_INVALIDHNDL);
  auto& L = A::Filters(D);
  // A null filter handle means all filters of the cursor. Dropping them succeeds even when there
  // are none.
  if (!Filter) {
    L.clear();
    return DBIERR_NONE;
  }
  auto It = std::find_if(L.begin(), L.end(), [&](auto& X) { return X.get() == Filter; });
  if (It == L.end()) return Fail(DBIERR_NOSUCHFILTER, "No such filter");
  L.erase(It);
  return DBIERR_NONE;
}

// A null handle activates every filter of the cursor. The cursor does not move, so the row it
// stands on may now be hidden and DbiGetRecord then answers DBIERR_RECNOTFOUND.
DBIResult DbiActivateFilter(hDBICur Cursor, hDBIFilter Filter) {
  TBDEDataSet* D = CursorOf(Cursor);
  if (!D) return Fail(DBIERR_INVALIDHNDL);
  if (!Filter) {
    for (auto& X : A::Filters(D)) X->Active = true;
    return DBIERR_NONE;
  }
  auto* F = FilterOf(D, Filter);
  if (!F) return Fail(DBIERR_NOSUCHFILTER, "No such filter");
  F->Active = true;
  return DBIERR_NONE;
}

DBIResult DbiDeactivateFilter(hDBICur Cursor, hDBIFilter Filter) {
  TBDEDataSet* D = CursorOf(Cursor);
  if (!D) return Fail(DBIERR_INVALIDHNDL);
  if (!Filter) {
    for (auto& X : A::Filters(D)) X->Active = false;
    return DBIERR_NONE;
  }
  auto* F = FilterOf(D, Filter);
  if (!F) return Fail(DBIERR_NOSUCHFILTER, "No such filter");
  F->Active = false;
  return DBIERR_NONE;
}

// The filter is looked up by handle if there is one, else by id, else by its place in the list
// counted from 1. The list is kept in priority order, so with priorities 2 and 7 place 1 is the
// filter of priority 2. All three being zero finds nothing.
DBIResult DbiGetFilterInfo(hDBICur Cursor, hDBIFilter Filter, uint16_t FilterId, uint16_t SeqNo, FILTERInfo& Info) {
  TBDEDataSet* D = CursorOf(Cursor);
  if (!D) return Fail(DBIERR_INVALIDHNDL);
  auto& L = A::Filters(D);
  A::TFilter* F = nullptr;
  if (Filter) F = FilterOf(D, Filter);
  else if (FilterId)
    for (auto& X : L) {
      if (X->Id == FilterId) F = X.get();
    }
  else if (SeqNo >= 1 && SeqNo <= L.size()) F = L[SeqNo - 1].get();
  if (!F) return Fail(DBIERR_NOSUCHFILTER, "No such filter");
  Info = FILTERInfo();
  Info.iFilterId = F->Id;
  Info.hFilter = F;
  Info.iClientData = F->ClientData;
  Info.iPriority = F->Priority;
  Info.bCanAbort = F->CanAbort;
  Info.bActive = F->Active;
  Info.pfFilter = F->Callback;
  // A filter made with a callback has no expression, so its text keeps the default.
  if (F->Expr) Info.szExpression = F->Expr->Text();
  return DBIERR_NONE;
}

// ---------------------------------------------------------------------------
// Clone cursors
// ---------------------------------------------------------------------------
namespace {
// A read-only copy of another cursor's rows, taken when it opens.
class TEngineCloneSet : public TBDEDataSet {
 public:
  using TBDEDataSet::TBDEDataSet;
  TBDEDataSet* From = nullptr;  // only while opening
  bool GetCanModify() override { return false; }

 protected:
  void LoadRows() override {
    // From is set only during the opening in DbiCloneCursor. Any later load finds null and adds
    // nothing, so the clone never reaches back to a source that may be closed.
    if (!From) return;
    // All rows of the source are copied, those outside its current range too, and each copy
    // belongs to the clone, so later changes to the source do not show.
    for (auto& R : A::Rows(From)) A::Rows(this).push_back(TBDEDataSet::TRow::Copy(*R));
  }
  void WriteRow(TRecordBuffer, bool) override { DatabaseError(SDataSetReadOnly, this); }
  void RemoveRow(Int64) override { DatabaseError(SDataSetReadOnly, this); }
};
}  // namespace

DBIResult DbiCloneCursor(hDBICur Cursor, bool ReadOnly, bool UniDirectional, hDBICur& Clone) {
  Clone = nullptr;
  TBDEDataSet* D = CursorOf(Cursor);
  if (!D) return Fail(DBIERR_INVALIDHNDL);
  (void)ReadOnly;  // a copy takes no changes, whatever is asked: edits raise SDataSetReadOnly
  return Guard([&] {
    auto C = std::make_unique<TEngineCloneSet>(nullptr);
    // The fields are copied before opening because the clone's record layout comes from them, and
    // the copied rows are read with that layout.
    for (Integer I = 0; I < D->FieldDefs()->Count(); ++I) C->FieldDefs()->AddFieldDef()->Assign(D->FieldDefs()->Items(I));
    // Open calls LoadRows, which reads From, so it must be set just before and cleared right
    // after.
    C->From = D;
    C->Open();
    C->From = nullptr;
    // The rows were copied as raw record data, so they make sense only if both cursors use the
    // same data size. On a mismatch the clone is freed and Clone stays null.
    if (A::DataSize(C.get()) != A::DataSize(D))
      return Fail(DBIERR_NOTSUPPORTED, "The cursor's record layout cannot be cloned");
    (void)UniDirectional;  // the copy moves both ways
    // The clone starts at its first row and not where the source stands. DbiSetToCursor can bring
    // it to the same record.
    C->First();
    Clone = C->Handle();
    GResultCursors.push_back(C.release());
    return DBIERR_NONE;
  });
}

DBIResult DbiSetToCursor(hDBICur Dest, hDBICur Source) {
  TBDEDataSet* D = CursorOf(Dest);
  TBDEDataSet* S = CursorOf(Source);
  if (!D || !S) return Fail(DBIERR_INVALIDHNDL);
  return Guard([&] {
    // Being at both ends at once means the source has no rows to show.
    if (S->Bof() && S->Eof()) return Fail(DBIERR_RECNOTFOUND, "The source cursor stands on no record");
    A::UpdateCursorPos(S);
    Integer I = A::Index(S);
    auto& Rows = A::Rows(S);
    if (I < 0 || size_t(I) >= Rows.size()) return Fail(DBIERR_RECNOTFOUND, "The source cursor stands on no record");
    // Matched by row id and not by position, so the cursors may be ordered differently: a row with
    // id 17 at position 2 in the source and position 5 in the target sets the target to 5. If the
    // row is missing there, the target does not move.
    Integer J = A::RowIndexOf(D, Rows[size_t(I)]->RowId);
    if (J < 0) return Fail(DBIERR_RECNOTFOUND, "The record is not among the cursor's rows");
    A::Index(D) = J;
    return DBIERR_NONE;
  });
}

}  // namespace vcl
