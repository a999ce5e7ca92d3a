#include "KxOspreyLib.h"

#include <cstring>
#include <memory>

#include "SysUtils.h"

namespace kx {

VCL_CLASS(EOspreyError, Exception)
VCL_CLASS(EOspreyException, EOspreyError)
VCL_CLASS(EOspreyGFixError, EOspreyError)
VCL_CLASS(EOspreyDSQLError, EOspreyError)
VCL_CLASS(EOspreyDynError, EOspreyError)
VCL_CLASS(EOspreyGBakError, EOspreyError)
VCL_CLASS(EOspreyGSecError, EOspreyError)
VCL_CLASS(EOspreyLicenseError, EOspreyError)
VCL_CLASS(EOspreyGStatError, EOspreyError)
VCL_CLASS(EOspreyConvertError, Exception)
VCL_CLASS(EOspreyParser, Exception)
VCL_CLASS(TOspreyLibrary, TOspreyBaseLibrary)

EOspreyParser::EOspreyParser(Integer ALine, Integer AColumn)
    : Exception(Format("Parse error Line %d, Char %d", {ALine, AColumn})), Line(ALine), Column(AColumn) {}

String GetClientLibrary() { return "libfbclient.so.2"; }

namespace {

using Status = ISC_STATUS;
using StatusPtr = ISC_STATUS*;

// Exception of the class the facility table names.
std::unique_ptr<EOspreyError> FacilityError(Integer Facility, const String& Msg) {
  switch (Facility) {
    case 3: return std::make_unique<EOspreyGFixError>(Msg);
    case 7: return std::make_unique<EOspreyDSQLError>(Msg);
    case 8: return std::make_unique<EOspreyDynError>(Msg);
    case 12: return std::make_unique<EOspreyGBakError>(Msg);
    case 18: return std::make_unique<EOspreyGSecError>(Msg);
    case 19: return std::make_unique<EOspreyLicenseError>(Msg);
    case 21: return std::make_unique<EOspreyGStatError>(Msg);
    default: return std::make_unique<EOspreyError>(Msg);
  }
}

const char* Text(const String& S) { return S.empty() ? "" : S.data(); }

// The 16-bit length of a statement text; 0, which the client library reads as "up to the
// terminating zero", for a text longer than that (its length would be cut to the low bits).
uint16_t SqlLength(const String& S) { return S.size() > 65535 ? 0 : uint16_t(S.size()); }

}  // namespace

TOspreyLibrary::TOspreyLibrary() = default;

void TOspreyLibrary::CheckLoaded() const {
  if (!Loaded()) throw Exception(EOsprey_NOTLOADED);
}

// ---------------------------------------------------------------------------
// Errors
// ---------------------------------------------------------------------------
void TOspreyLibrary::CheckOspreyApiCall(ISC_STATUS Status) {
  if (Status == 0 || !RaiseOnError) return;
  uint32_t Code = uint32_t(Status);
  if ((Code >> 30) != 0) return;
  TOspreyLock G(*this);
  Integer Facility = Integer((Code >> 16) & 255);
  String Msg = ErrInterprete();
  std::unique_ptr<EOspreyError> E;
  EOspreyExceptionClass Cls = nullptr;
  if (Facility == 0 && Integer(Code) == isc_except) {
    Integer Number = Integer(StatusVector[3]);
    if (OnGetDBExceptionClass) OnGetDBExceptionClass(Number, Cls);
    auto X = std::make_unique<EOspreyException>(Msg);
    X->Number = Number;
    E = std::move(X);
  } else {
    E = FacilityError(Facility, Msg);
  }
  E->SQLCode = ErrSqlcode();
  if (E->SQLCode != 0) E->SetMessage(E->Message() + ErrSQLInterprete(SmallInt(E->SQLCode)) + "\n");
  E->ErrorCode = Integer(Code & 65535);
  E->SetMessage(E->Message() + "Error Code: " + IntToStr(E->ErrorCode));
  // A server that dies answers with a read or write error of the
  // connection; a shut-down database or attachment, or the lost-connection
  // code, ends the session as well.
  const bool Lost = Facility == 0 && (E->ErrorCode == isc_network_error_code || E->ErrorCode == 406 ||
                                      E->ErrorCode == 407 || E->ErrorCode == 421 || E->ErrorCode == 208 ||
                                      E->ErrorCode == 536);
  if (Lost && OnConnectionLost) OnConnectionLost(this);
  // A handler that names no class leaves the family's own one.
  if (Cls) Cls(static_cast<const EOspreyException&>(*E));
  E->Raise();
}

String TOspreyLibrary::ErrInterprete() {
  TOspreyLock G(*this);
  CheckLoaded();
  String Result;
  char Buffer[513];
  using FbInterpret = int32_t(char*, unsigned, const ISC_STATUS**);
  auto* Safe = reinterpret_cast<FbInterpret*>(OptionalEntry("fb_interpret"));
  const ISC_STATUS* Cursor = StatusVector;
  for (;;) {
    std::memset(Buffer, 0, sizeof Buffer);
    int32_t Len;
    if (Safe) {
      Len = Safe(Buffer, sizeof Buffer - 1, &Cursor);
    } else {
      ISC_STATUS* Mutable = const_cast<ISC_STATUS*>(Cursor);
      Len = Call<int32_t(char*, ISC_STATUS**)>(ep_isc_interprete)(Buffer, &Mutable);
      Cursor = Mutable;
    }
    if (Len <= 0) break;
    Result.append(Buffer, strnlen(Buffer, std::min<size_t>(size_t(Len), sizeof Buffer - 1)));
    // A line break, so that the lines do not run together where a message is
    // shown or logged (a bare carriage return is lost in both).
    Result += '\n';
  }
  return Result;
}

Integer TOspreyLibrary::ErrSqlcode() {
  TOspreyLock G(*this);
  CheckLoaded();
  return Call<int32_t(const ISC_STATUS*)>(ep_isc_sqlcode)(StatusVector);
}

String TOspreyLibrary::ErrSQLInterprete(SmallInt SQLCode) {
  char Buffer[256] = {};
  {
    TOspreyLock G(*this);
    CheckLoaded();
    Call<void(int16_t, char*, int16_t)>(ep_isc_sql_interprete)(SQLCode, Buffer, 255);
  }
  return String(Buffer, strnlen(Buffer, 255));
}

// ---------------------------------------------------------------------------
// Attach and transactions
// ---------------------------------------------------------------------------
void TOspreyLibrary::AttachDatabase(const String& FileName, isc_db_handle& DbHandle, const String& Params,
                                    Char Sep) {
  String DPB = CreateDBParams(Params, Sep);
  TOspreyLock G(*this);
  CheckLoaded();
  CheckOspreyApiCall(Call<Status(StatusPtr, int16_t, const char*, isc_db_handle*, int16_t, const char*)>(
      ep_isc_attach_database)(StatusVector, int16_t(FileName.size()), Text(FileName), &DbHandle,
                              int16_t(DPB.size()), DPB.data()));
}

void TOspreyLibrary::DetachDatabase(isc_db_handle& DbHandle) {
  TOspreyLock G(*this);
  CheckLoaded();
  CheckOspreyApiCall(Call<Status(StatusPtr, isc_db_handle*)>(ep_isc_detach_database)(StatusVector, &DbHandle));
  DbHandle = 0;
}

void TOspreyLibrary::TransactionStart(isc_tr_handle& TraHandle, isc_db_handle& DbHandle, const String& TPB) {
  TISCTEB Block{&DbHandle, intptr_t(TPB.size()), TPB.empty() ? nullptr : TPB.data()};
  TransactionStartMultiple(TraHandle, 1, &Block);
}

void TOspreyLibrary::TransactionStartMultiple(isc_tr_handle& TraHandle, SmallInt DBCount, TISCTEB* Vector) {
  TOspreyLock G(*this);
  CheckLoaded();
  CheckOspreyApiCall(Call<Status(StatusPtr, isc_tr_handle*, int16_t, void*)>(ep_isc_start_multiple)(
      StatusVector, &TraHandle, DBCount, Vector));
}

#define KX_OSPREY_HANDLE_CALL(Method_, Entry_, Type_, Zero_)                                  \
  void TOspreyLibrary::Method_(Type_& Handle) {                                               \
    TOspreyLock G(*this);                                                                     \
    CheckLoaded();                                                                            \
    CheckOspreyApiCall(Call<Status(StatusPtr, Type_*)>(Entry_)(StatusVector, &Handle));       \
    if (Zero_) Handle = 0;                                                                    \
  }
KX_OSPREY_HANDLE_CALL(TransactionCommit, ep_isc_commit_transaction, isc_tr_handle, true)
KX_OSPREY_HANDLE_CALL(TransactionRollback, ep_isc_rollback_transaction, isc_tr_handle, true)
KX_OSPREY_HANDLE_CALL(TransactionCommitRetaining, ep_isc_commit_retaining, isc_tr_handle, false)
KX_OSPREY_HANDLE_CALL(TransactionRollbackRetaining, ep_isc_rollback_retaining, isc_tr_handle, false)
KX_OSPREY_HANDLE_CALL(TransactionPrepare, ep_isc_prepare_transaction, isc_tr_handle, false)
KX_OSPREY_HANDLE_CALL(ServiceDetach, ep_isc_service_detach, isc_svc_handle, false)
KX_OSPREY_HANDLE_CALL(BlobClose, ep_isc_close_blob, isc_blob_handle, false)
#undef KX_OSPREY_HANDLE_CALL

// ---------------------------------------------------------------------------
// Dynamic SQL
// ---------------------------------------------------------------------------
namespace {
XSQLDA* AreaOf(const TSQLDA* Sqlda) { return Sqlda ? Sqlda->GetPointer() : nullptr; }
}  // namespace

void TOspreyLibrary::DSQLExecuteImmediate(isc_db_handle& DbHandle, isc_tr_handle& TraHandle,
                                          const String& Statement, Word Dialect, TSQLDA* Sqlda) {
  TOspreyLock G(*this);
  CheckLoaded();
  CheckOspreyApiCall(
      Call<Status(StatusPtr, isc_db_handle*, isc_tr_handle*, uint16_t, const char*, uint16_t, XSQLDA*)>(
          ep_isc_dsql_execute_immediate)(StatusVector, &DbHandle, &TraHandle, SqlLength(Statement),
                                         Text(Statement), Dialect, AreaOf(Sqlda)));
}

void TOspreyLibrary::DSQLExecuteImmediate(const String& Statement, Word Dialect, TSQLDA* Sqlda) {
  isc_db_handle Db = 0;
  isc_tr_handle Tr = 0;
  DSQLExecuteImmediate(Db, Tr, Statement, Dialect, Sqlda);
  // CREATE DATABASE leaves the new database attached; nobody else holds the handle.
  if (Db) DetachDatabase(Db);
}

void TOspreyLibrary::DSQLExecImmed2(isc_db_handle& DbHandle, isc_tr_handle& TraHandle, const String& Statement,
                                    Word Dialect, TSQLDA* InSqlda, TSQLDA* OutSqlda) {
  TOspreyLock G(*this);
  CheckLoaded();
  CheckOspreyApiCall(Call<Status(StatusPtr, isc_db_handle*, isc_tr_handle*, uint16_t, const char*, uint16_t,
                                 XSQLDA*, XSQLDA*)>(ep_isc_dsql_exec_immed2)(
      StatusVector, &DbHandle, &TraHandle, SqlLength(Statement), Text(Statement), Dialect,
      AreaOf(InSqlda), AreaOf(OutSqlda)));
}

void TOspreyLibrary::DSQLAllocateStatement(isc_db_handle& DbHandle, isc_stmt_handle& StmtHandle) {
  TOspreyLock G(*this);
  CheckLoaded();
  CheckOspreyApiCall(Call<Status(StatusPtr, isc_db_handle*, isc_stmt_handle*)>(ep_isc_dsql_allocate_statement)(
      StatusVector, &DbHandle, &StmtHandle));
}

bool TOspreyLibrary::InfoValue(const char* Reply, Integer Length, Byte Item, Int64& Value) {
  Integer i = 0;
  while (i + 3 <= Length) {
    Byte Tag = Byte(Reply[i]);
    if (Tag == 1 /* end */ || Tag == 2 /* truncated */) return false;
    Integer Len = Byte(Reply[i + 1]) | (Byte(Reply[i + 2]) << 8);
    if (i + 3 + Len > Length) return false;
    if (Tag == Item) {
      Int64 V = 0;
      for (Integer k = 0; k < Len && k < 8; ++k) V |= Int64(Byte(Reply[i + 3 + k])) << (8 * k);
      if (Len == 4) V = int32_t(uint32_t(V));
      Value = V;
      return true;
    }
    i += 3 + Len;
  }
  return false;
}

Int64 TOspreyLibrary::InfoItem(const char* Reply, Integer Length, Byte Item) {
  Int64 V = 0;
  if (!InfoValue(Reply, Length, Item, V)) throw Exception(Format(EOsprey_INFOITEMMISSING, {Integer(Item)}));
  return V;
}

TOspreyStatementType TOspreyLibrary::DSQLPrepare(isc_tr_handle& TraHandle, isc_stmt_handle& StmtHandle,
                                                 const String& Statement, Word Dialect, TSQLResult* Sqlda) {
  TOspreyStatementType Kind;
  {
    TOspreyLock G(*this);
    CheckLoaded();
    CheckOspreyApiCall(
        Call<Status(StatusPtr, isc_tr_handle*, isc_stmt_handle*, uint16_t, const char*, uint16_t, XSQLDA*)>(
            ep_isc_dsql_prepare)(StatusVector, &TraHandle, &StmtHandle, SqlLength(Statement),
                                 Text(Statement), Dialect, AreaOf(Sqlda)));
    Kind = DSQLInfoStatementType(StmtHandle);
  }
  if (Sqlda) {
    Sqlda->ClearRecords();
    if (Sqlda->GetActualFields() != Sqlda->GetAllocatedFields()) {
      Sqlda->SetAllocatedFields(Sqlda->GetActualFields());
      DSQLDescribe(StmtHandle, Dialect, Sqlda);
    } else {
      Sqlda->AllocateDataBuffer();
    }
  }
  return Kind;
}

void TOspreyLibrary::DSQLDescribe(isc_stmt_handle& StmtHandle, Word Dialect, TSQLResult* Sqlda) {
  {
    TOspreyLock G(*this);
    CheckLoaded();
    CheckOspreyApiCall(Call<Status(StatusPtr, isc_stmt_handle*, uint16_t, XSQLDA*)>(ep_isc_dsql_describe)(
        StatusVector, &StmtHandle, Dialect, AreaOf(Sqlda)));
  }
  if (Sqlda) Sqlda->AllocateDataBuffer();
}

void TOspreyLibrary::DSQLDescribeBind(isc_stmt_handle& StmtHandle, Word Dialect, TSQLDA* Sqlda) {
  TOspreyLock G(*this);
  CheckLoaded();
  CheckOspreyApiCall(Call<Status(StatusPtr, isc_stmt_handle*, uint16_t, XSQLDA*)>(ep_isc_dsql_describe_bind)(
      StatusVector, &StmtHandle, Dialect, AreaOf(Sqlda)));
}

void TOspreyLibrary::DSQLExecute(isc_tr_handle& TraHandle, isc_stmt_handle& StmtHandle, Word Dialect,
                                 TSQLParams* Sqlda) {
  TOspreyLock G(*this);
  CheckLoaded();
  CheckOspreyApiCall(Call<Status(StatusPtr, isc_tr_handle*, isc_stmt_handle*, uint16_t, XSQLDA*)>(
      ep_isc_dsql_execute)(StatusVector, &TraHandle, &StmtHandle, Dialect, AreaOf(Sqlda)));
}

void TOspreyLibrary::DSQLExecute2(isc_tr_handle& TraHandle, isc_stmt_handle& StmtHandle, Word Dialect,
                                  TSQLParams* InSqlda, TSQLResult* OutSqlda) {
  TOspreyLock G(*this);
  CheckLoaded();
  CheckOspreyApiCall(Call<Status(StatusPtr, isc_tr_handle*, isc_stmt_handle*, uint16_t, XSQLDA*, XSQLDA*)>(
      ep_isc_dsql_execute2)(StatusVector, &TraHandle, &StmtHandle, Dialect, AreaOf(InSqlda), AreaOf(OutSqlda)));
}

ISC_STATUS TOspreyLibrary::FetchInto(isc_stmt_handle& StmtHandle, Word Dialect, TSQLResult* Sqlda) {
  // Rows a non-caching result holds came from a saved result, and its record buffer
  // shares their blobs; the fetched rows replace them.
  if (Sqlda && !Sqlda->CachedFetch() && Sqlda->GetRecordCount() > 0) Sqlda->ClearRecords();
  if (Sqlda) Sqlda->SetEndOfData(false);
  CheckLoaded();
  return Call<Status(StatusPtr, isc_stmt_handle*, uint16_t, XSQLDA*)>(ep_isc_dsql_fetch)(StatusVector, &StmtHandle,
                                                                                         Dialect, AreaOf(Sqlda));
}

bool TOspreyLibrary::FetchEnded(ISC_STATUS Status, TSQLResult* Sqlda) {
  if (Status == 100) {
    if (Sqlda) Sqlda->SetEndOfData(true);
    return true;
  }
  CheckOspreyApiCall(Status);
  // A failure that raised nothing (errors switched off) is no row; a warning is.
  return (uint32_t(Status) >> 30) == 0;
}

bool TOspreyLibrary::DSQLFetch(isc_stmt_handle& StmtHandle, Word Dialect, TSQLResult* Sqlda) {
  {
    TOspreyLock G(*this);  // the fetch and the check of its status
    ISC_STATUS S = FetchInto(StmtHandle, Dialect, Sqlda);
    if (S != 0 && FetchEnded(S, Sqlda)) return false;
  }
  if (Sqlda && Sqlda->CachedFetch()) Sqlda->AddCurrentRecord();
  return true;
}

bool TOspreyLibrary::DSQLFetchWithBlobs(isc_db_handle& DbHandle, isc_tr_handle& TraHandle,
                                        isc_stmt_handle& StmtHandle, Word Dialect, TSQLResult* Sqlda) {
  {
    TOspreyLock G(*this);  // the fetch and the check of its status
    ISC_STATUS S = FetchInto(StmtHandle, Dialect, Sqlda);
    if (S != 0 && FetchEnded(S, Sqlda)) return false;
  }
  if (!Sqlda) return true;
  ReadRowBlobs(DbHandle, TraHandle, Sqlda);
  return true;
}

void TOspreyLibrary::ReadRowBlobs(isc_db_handle& DbHandle, isc_tr_handle& TraHandle, TSQLResult* Sqlda) {
  const auto& Columns = Sqlda->BlobColumns();
  Word Pos = 0;
  try {
    for (; Pos < Columns.size(); ++Pos) {
      Word Col = Columns[Pos];
      TBlobSlot& Slot = Sqlda->BlobSlot(Pos);
      if (!Sqlda->CachedFetch()) std::free(Slot.Data);
      Slot.Size = 0;
      Slot.Data = nullptr;
      if (Sqlda->GetIsNull(Col)) continue;
      isc_blob_handle Blob = 0;
      BlobOpen(DbHandle, TraHandle, Blob, Sqlda->GetAsQuad(Col));
      try {
        Cardinal Size = 0;
        void* Data = nullptr;
        BlobReadBuffer(Blob, Size, Data);
        // An empty blob keeps no block: a slot of size 0 has no data.
        if (Size == 0) {
          std::free(Data);
          Data = nullptr;
        }
        Slot.Size = Size;
        Slot.Data = Data;
      } catch (...) {
        BlobClose(Blob);
        throw;
      }
      BlobClose(Blob);
    }
  } catch (...) {
    // With CachedFetch the blocks read for this row belong to no cached row
    // yet: nobody else would free them.
    if (Sqlda->CachedFetch())
      for (Word k = 0; k < Pos; ++k) {
        TBlobSlot& Slot = Sqlda->BlobSlot(k);
        std::free(Slot.Data);
        Slot.Size = 0;
        Slot.Data = nullptr;
      }
    throw;
  }
  if (Sqlda->CachedFetch()) Sqlda->AddCurrentRecord();
}

void TOspreyLibrary::DSQLFreeStatement(isc_stmt_handle& StmtHandle, Word Option) {
  TOspreyLock G(*this);
  CheckLoaded();
  CheckOspreyApiCall(Call<Status(StatusPtr, isc_stmt_handle*, uint16_t)>(ep_isc_dsql_free_statement)(
      StatusVector, &StmtHandle, Option));
  if (Option == 2) StmtHandle = 0;
}

void TOspreyLibrary::DSQLSetCursorName(isc_stmt_handle& StmtHandle, const String& Cursor) {
  TOspreyLock G(*this);
  CheckLoaded();
  CheckOspreyApiCall(Call<Status(StatusPtr, isc_stmt_handle*, const char*, uint16_t)>(
      ep_isc_dsql_set_cursor_name)(StatusVector, &StmtHandle, Cursor.c_str(), 0));
}

void TOspreyLibrary::DSQLInfo(isc_stmt_handle& StmtHandle, const std::vector<Byte>& Items, String& Buffer) {
  TOspreyLock G(*this);
  CheckLoaded();
  CheckOspreyApiCall(Call<Status(StatusPtr, isc_stmt_handle*, int16_t, const char*, int16_t, char*)>(
      ep_isc_dsql_sql_info)(StatusVector, &StmtHandle, int16_t(Items.size()),
                            reinterpret_cast<const char*>(Items.data()), int16_t(Buffer.size()), Buffer.data()));
}

String TOspreyLibrary::DSQLInfoPlan(isc_stmt_handle& StmtHandle) {
  String Buffer;
  Integer Len = 0;
  // A plan longer than the buffer comes back cut and marked "truncated" (the marker
  // follows the cut text, or stands alone): ask again with room for it. The largest
  // reply the call allows keeps the server's cut text, which ends in "...".
  for (size_t Size = 1028;; Size = std::min<size_t>(Size * 4, 32767)) {
    Buffer.assign(Size, '\0');
    DSQLInfo(StmtHandle, {22}, Buffer);
    bool Truncated = Byte(Buffer[0]) == 2;
    if (Byte(Buffer[0]) == 22) {
      Len = Byte(Buffer[1]) | (Byte(Buffer[2]) << 8);
      Truncated = 3 + size_t(Len) >= Size || Byte(Buffer[3 + size_t(Len)]) == 2;
      Len = std::min<Integer>(Len, Integer(Size) - 3);
    }
    if (!Truncated || Size >= 32767) break;
  }
  if (Byte(Buffer[0]) == 1) return String();  // a statement without a plan
  if (Byte(Buffer[0]) != 22) throw Exception(Format(EOsprey_INFOITEMMISSING, {22}));
  String Plan = Buffer.substr(3, size_t(std::max(Len, 0)));
  // The server starts the plan on a fresh line.
  if (!Plan.empty() && Plan[0] == '\n') Plan.erase(0, 1);
  return Plan;
}

TOspreyStatementType TOspreyLibrary::DSQLInfoStatementType(isc_stmt_handle& StmtHandle) {
  char Buffer[8] = {};
  const char Item = 21;
  {
    TOspreyLock G(*this);
    CheckLoaded();
    Call<Status(StatusPtr, isc_stmt_handle*, int16_t, const char*, int16_t, char*)>(ep_isc_dsql_sql_info)(
        StatusVector, &StmtHandle, 1, &Item, int16_t(sizeof Buffer), Buffer);
  }
  Int64 V = InfoItem(Buffer, sizeof Buffer, 21);
  return TOspreyStatementType(V - 1);
}

Cardinal TOspreyLibrary::DSQLInfoRowsAffected(isc_stmt_handle& StmtHandle, TOspreyStatementType StatementType) {
  Byte Wanted;
  switch (StatementType) {
    case stInsert: Wanted = 14; break;
    case stUpdate: Wanted = 15; break;
    case stDelete: Wanted = 16; break;
    default: return 0;
  }
  String Buffer(64, '\0');
  DSQLInfo(StmtHandle, {23}, Buffer);
  if (Byte(Buffer[0]) != 23) throw Exception(Format(EOsprey_INFOITEMMISSING, {23}));
  Integer Len = Byte(Buffer[1]) | (Byte(Buffer[2]) << 8);
  return Cardinal(InfoItem(Buffer.data() + 3, std::min<Integer>(Len, Integer(Buffer.size()) - 3), Wanted));
}

void TOspreyLibrary::DDLExecute(isc_db_handle& DbHandle, isc_tr_handle& TraHandle, const String& DDL) {
  TOspreyLock G(*this);
  CheckLoaded();
  CheckOspreyApiCall(Call<Status(StatusPtr, isc_db_handle*, isc_tr_handle*, int16_t, const char*)>(ep_isc_ddl)(
      StatusVector, &DbHandle, &TraHandle, int16_t(DDL.size()), Text(DDL)));
}

// ---------------------------------------------------------------------------
// Arrays and services
// ---------------------------------------------------------------------------
ISC_ARRAY_DESC TOspreyLibrary::ArrayLookupBounds(isc_db_handle& DbHandle, isc_tr_handle& TraHandle,
                                                 const String& RelationName, const String& FieldName) {
  ISC_ARRAY_DESC Desc{};
  TOspreyLock G(*this);
  CheckLoaded();
  CheckOspreyApiCall(Call<Status(StatusPtr, isc_db_handle*, isc_tr_handle*, const char*, const char*,
                                 ISC_ARRAY_DESC*)>(ep_isc_array_lookup_bounds)(
      StatusVector, &DbHandle, &TraHandle, RelationName.c_str(), FieldName.c_str(), &Desc));
  return Desc;
}

void TOspreyLibrary::ArrayGetSlice(isc_db_handle& DbHandle, isc_tr_handle& TraHandle, GDS_QUAD ArrayId,
                                   ISC_ARRAY_DESC& Desc, void* DestArray, Integer& SliceSize) {
  TOspreyLock G(*this);
  CheckLoaded();
  CheckOspreyApiCall(Call<Status(StatusPtr, isc_db_handle*, isc_tr_handle*, GDS_QUAD*, ISC_ARRAY_DESC*, void*,
                                 Integer*)>(ep_isc_array_get_slice)(StatusVector, &DbHandle, &TraHandle, &ArrayId,
                                                                    &Desc, DestArray, &SliceSize));
}

void TOspreyLibrary::ArrayPutSlice(isc_db_handle& DbHandle, isc_tr_handle& TraHandle, GDS_QUAD& ArrayId,
                                   ISC_ARRAY_DESC& Desc, void* SourceArray, Integer& SliceSize) {
  TOspreyLock G(*this);
  CheckLoaded();
  CheckOspreyApiCall(Call<Status(StatusPtr, isc_db_handle*, isc_tr_handle*, GDS_QUAD*, ISC_ARRAY_DESC*, void*,
                                 Integer*)>(ep_isc_array_put_slice)(StatusVector, &DbHandle, &TraHandle, &ArrayId,
                                                                    &Desc, SourceArray, &SliceSize));
}

void TOspreyLibrary::ServiceAttach(const String& ServiceName, isc_svc_handle& SvcHandle, const String& Spb) {
  TOspreyLock G(*this);
  CheckLoaded();
  CheckOspreyApiCall(Call<Status(StatusPtr, uint16_t, const char*, isc_svc_handle*, uint16_t, const char*)>(
      ep_isc_service_attach)(StatusVector, uint16_t(ServiceName.size()), Text(ServiceName), &SvcHandle,
                             uint16_t(Spb.size()), Text(Spb)));
}

void TOspreyLibrary::ServiceQuery(isc_svc_handle& SvcHandle, const String& SendSpb, const String& RequestSpb,
                                  String& Buffer) {
  TOspreyLock G(*this);
  CheckLoaded();
  CheckOspreyApiCall(Call<Status(StatusPtr, isc_svc_handle*, void*, uint16_t, const char*, uint16_t, const char*,
                                 uint16_t, char*)>(ep_isc_service_query)(
      StatusVector, &SvcHandle, nullptr, uint16_t(SendSpb.size()), Text(SendSpb), uint16_t(RequestSpb.size()),
      Text(RequestSpb), uint16_t(Buffer.size()), Buffer.data()));
}

void TOspreyLibrary::ServiceStart(isc_svc_handle& SvcHandle, const String& Spb) {
  TOspreyLock G(*this);
  CheckLoaded();
  CheckOspreyApiCall(Call<Status(StatusPtr, isc_svc_handle*, void*, uint16_t, const char*)>(ep_isc_service_start)(
      StatusVector, &SvcHandle, nullptr, uint16_t(Spb.size()), Text(Spb)));
}

// ---------------------------------------------------------------------------
// Blobs
// ---------------------------------------------------------------------------
void TOspreyLibrary::BlobOpen(isc_db_handle& DbHandle, isc_tr_handle& TraHandle, isc_blob_handle& BlobHandle,
                              GDS_QUAD BlobId, const String& BPB) {
  TOspreyLock G(*this);
  CheckLoaded();
  ++FBlobsOpened;
  CheckOspreyApiCall(Call<Status(StatusPtr, isc_db_handle*, isc_tr_handle*, isc_blob_handle*, GDS_QUAD*, uint16_t,
                                 const char*)>(ep_isc_open_blob2)(StatusVector, &DbHandle, &TraHandle, &BlobHandle,
                                                                  &BlobId, uint16_t(BPB.size()), Text(BPB)));
}

GDS_QUAD TOspreyLibrary::BlobCreate(isc_db_handle& DbHandle, isc_tr_handle& TraHandle, isc_blob_handle& BlobHandle,
                                    const String& BPB) {
  GDS_QUAD Id{};
  TOspreyLock G(*this);
  CheckLoaded();
  CheckOspreyApiCall(Call<Status(StatusPtr, isc_db_handle*, isc_tr_handle*, isc_blob_handle*, GDS_QUAD*, int16_t,
                                 const char*)>(ep_isc_create_blob2)(StatusVector, &DbHandle, &TraHandle,
                                                                    &BlobHandle, &Id, int16_t(BPB.size()),
                                                                    Text(BPB)));
  return Id;
}

bool TOspreyLibrary::BlobGetSegment(isc_blob_handle& BlobHandle, Word& Length, Cardinal BufferLength,
                                    void* Buffer) {
  uint16_t Asked = uint16_t(std::min<Cardinal>(BufferLength, 65535));
  // The status is read under the same lock as the call: another thread's call would overwrite it.
  TOspreyLock G(*this);
  CheckLoaded();
  Length = 0;
  ISC_STATUS S = Call<Status(StatusPtr, isc_blob_handle*, uint16_t*, uint16_t, char*)>(ep_isc_get_segment)(
      StatusVector, &BlobHandle, &Length, Asked, static_cast<char*>(Buffer));
  if (Length > Asked) throw Exception(EOsprey_UNEXPECTEDERROR);  // more than the buffer holds
  bool Result = S == 0 || StatusVector[1] == isc_segment;
  if (!Result && StatusVector[1] != isc_segstr_eof) CheckOspreyApiCall(S);
  return Result;
}

void TOspreyLibrary::BlobWriteSegment(isc_blob_handle& BlobHandle, Cardinal BufferLength, const void* Buffer) {
  TOspreyLock G(*this);
  CheckLoaded();
  auto* Put = Call<Status(StatusPtr, isc_blob_handle*, uint16_t, const char*)>(ep_isc_put_segment);
  const char* P = static_cast<const char*>(Buffer);
  while (BufferLength > 0) {
    uint16_t n = uint16_t(std::min<Cardinal>(FSegmentSize, BufferLength));
    CheckOspreyApiCall(Put(StatusVector, &BlobHandle, n, P));
    P += n;
    BufferLength -= n;
  }
}

void TOspreyLibrary::BlobWriteString(isc_blob_handle& BlobHandle, const String& Str) {
  BlobWriteSegment(BlobHandle, Cardinal(Str.size()), Str.data());
}

void TOspreyLibrary::BlobWriteStream(isc_blob_handle& BlobHandle, TStream* Stream) {
  Stream->Seek(0, soBeginning);
  if (auto* M = dynamic_cast<TCustomMemoryStream*>(Stream)) {
    BlobWriteSegment(BlobHandle, Cardinal(M->Size()), M->Memory());
    return;
  }
  std::vector<char> Temp(size_t(Stream->Size()));
  if (!Temp.empty()) Stream->ReadBuffer(Temp.data(), Int64(Temp.size()));
  BlobWriteSegment(BlobHandle, Cardinal(Temp.size()), Temp.data());
  Stream->Seek(0, soBeginning);
}

namespace {
struct TBlobReply {
  char Data[64] = {};
};

// Segment reads in a row that bring no byte and do not report the end: a
// client library that keeps answering so would hold the read for ever.
constexpr Cardinal MaxIdleSegmentReads = 256;

// The reads below take a blob in parts of at most a megabyte: the total
// length the server reports is only its word, so the room for the bytes
// grows as they arrive instead of being taken for the whole length before
// the first byte comes. While a part is read, this tells the bytes read
// before it and the length reported, for a stalled read to say how far the
// whole blob came.
constexpr Cardinal BlobReadPart = 1u << 20;
struct TBlobReadProgress {
  Cardinal Before = 0;
  Cardinal Total = 0;
  bool Set = false;
};
thread_local TBlobReadProgress BlobProgress;

// Reads up to Total bytes through ReadInto (a BlobReadInto) into Bytes,
// part by part. False when the read failed (Bytes is then empty); segments
// that end early keep what came.
template <class TReadInto>
bool ReadGrowing(Cardinal Total, String& Bytes, TReadInto&& ReadInto) {
  struct TProgressHold {
    TBlobReadProgress Was = BlobProgress;
    ~TProgressHold() { BlobProgress = Was; }
  } Hold;
  Bytes.clear();
  Cardinal Read = 0;
  while (Read < Total) {
    const Cardinal Want = std::min<Cardinal>(Total - Read, BlobReadPart);
    Bytes.resize(size_t(Read) + Want);
    BlobProgress = {Read, Total, true};
    bool Failed = false;
    const Cardinal Got = ReadInto(Bytes.data() + Read, Want, Failed);
    if (Failed) {
      Bytes.clear();
      return false;
    }
    Read += Got;
    if (Got < Want) break;  // the segments ended before the reported length
  }
  Bytes.resize(Read);
  return true;
}

}  // namespace

void TOspreyLibrary::BlobStalled(const String& Blob, Cardinal Read, Cardinal Total) {
  const String Text = "The read of " + Blob + " stopped making progress: the client library returned " +
                      std::to_string(MaxIdleSegmentReads) + " empty segments in a row after " + std::to_string(Read) +
                      " of " + std::to_string(Total) + " bytes, without reporting the blob's end.";
  {
    // A failure told by its text, where the caller of a call with errors
    // switched off looks for it; the text lives as long as the status does.
    TOspreyLock G(*this);
    FStalledText = Text;
    std::memset(StatusVector, 0, sizeof StatusVector);
    StatusVector[0] = isc_arg_gds;
    StatusVector[1] = isc_random;
    StatusVector[2] = isc_arg_string;
    StatusVector[3] = reinterpret_cast<ISC_STATUS>(FStalledText.c_str());
    StatusVector[4] = isc_arg_end;
  }
  if (!RaiseOnError) return;
  EOspreyError E(Text);
  E.ErrorCode = Integer(uint32_t(isc_random) & 65535);
  throw E;
}

void TOspreyLibrary::BlobInfo(isc_blob_handle& BlobHandle, Cardinal& NumSegments, Cardinal& MaxSegment,
                              Cardinal& TotalLength, Byte& BlobType) {
  const char Items[] = {4, 5, 6, 7};
  TBlobReply R;
  {
    TOspreyLock G(*this);
    CheckLoaded();
    CheckOspreyApiCall(Call<Status(StatusPtr, isc_blob_handle*, int16_t, const char*, int16_t, char*)>(
        ep_isc_blob_info)(StatusVector, &BlobHandle, int16_t(sizeof Items), Items, int16_t(sizeof R.Data), R.Data));
  }
  NumSegments = Cardinal(InfoItem(R.Data, sizeof R.Data, 4));
  MaxSegment = Cardinal(InfoItem(R.Data, sizeof R.Data, 5));
  TotalLength = Cardinal(InfoItem(R.Data, sizeof R.Data, 6));
  BlobType = Byte(InfoItem(R.Data, sizeof R.Data, 7));
}

void TOspreyLibrary::BlobSize(isc_blob_handle& BlobHandle, Cardinal& Size) {
  Cardinal N, M;
  Byte T;
  BlobInfo(BlobHandle, N, M, Size, T);
}

void TOspreyLibrary::BlobMaxSegment(isc_blob_handle& BlobHandle, Cardinal& Size) {
  Cardinal N, L;
  Byte T;
  BlobInfo(BlobHandle, N, Size, L, T);
}

Cardinal TOspreyLibrary::BlobTotalLength(isc_blob_handle& BlobHandle) {
  // Only the length is asked for: it is read before every blob read.
  const char Items[] = {6};
  TBlobReply R;
  {
    TOspreyLock G(*this);
    CheckLoaded();
    CheckOspreyApiCall(Call<Status(StatusPtr, isc_blob_handle*, int16_t, const char*, int16_t, char*)>(
        ep_isc_blob_info)(StatusVector, &BlobHandle, int16_t(sizeof Items), Items, int16_t(sizeof R.Data), R.Data));
  }
  return Cardinal(InfoItem(R.Data, sizeof R.Data, 6));
}

void TOspreyLibrary::BlobDefaultDesc(ISC_BLOB_DESC& Desc, const String& RelationName, const String& FieldName) {
  TOspreyLock G(*this);
  CheckLoaded();
  Call<void(ISC_BLOB_DESC*, const char*, const char*)>(ep_isc_blob_default_desc)(&Desc, RelationName.c_str(),
                                                                                 FieldName.c_str());
}

void TOspreyLibrary::BlobSaveToStream(isc_blob_handle& BlobHandle, TStream* Stream) {
  // Read by the blob's total length: the call past the last segment, which
  // only reports the end, is not made (the client library unwinds an
  // exception inside to report it). The bytes are all read before the
  // stream is touched, so a read that fails or stalls leaves the stream as
  // it was (its bytes, size and position).
  String Bytes;
  if (!ReadGrowing(BlobTotalLength(BlobHandle), Bytes, [&](char* To, Cardinal Capacity, bool& Failed) {
        return BlobReadInto(BlobHandle, To, Capacity, Failed);
      }))
    return;  // reported, with errors switched off
  // Written from the stream's start, which is where it is left; the stream
  // is not cut, so bytes of its own behind the blob's stay.
  Stream->Seek(0, soBeginning);
  if (!Bytes.empty()) Stream->WriteBuffer(Bytes.data(), Int64(Bytes.size()));
  Stream->Seek(0, soBeginning);
}

void TOspreyLibrary::BlobReadWhole(isc_db_handle& DbHandle, isc_tr_handle& TraHandle, const GDS_QUAD& BlobId,
                                   String& Str) {
  // The steps of BlobOpen, BlobReadString and BlobClose, with the entry
  // points looked up and the lock taken once: the dataset reads a blob this
  // way for every record it is asked about.
  TOspreyLock G(*this);
  CheckLoaded();
  Str.clear();
  isc_blob_handle Blob = 0;
  GDS_QUAD Id = BlobId;
  ++FBlobsOpened;
  const Status Opened = Call<Status(StatusPtr, isc_db_handle*, isc_tr_handle*, isc_blob_handle*, GDS_QUAD*, uint16_t,
                                    const char*)>(ep_isc_open_blob2)(StatusVector, &DbHandle, &TraHandle, &Blob, &Id,
                                                                     0, nullptr);
  if (Opened != 0) {
    CheckOspreyApiCall(Opened);
    return;  // errors switched off: nothing was read
  }
  auto* Close = Call<Status(StatusPtr, isc_blob_handle*)>(ep_isc_close_blob);
  struct TCloser {
    isc_blob_handle& B;
    decltype(Close) Fn;
    ~TCloser() {
      // The status of the read (or its error) stays what the caller sees.
      ISC_STATUS Scratch[ISC_STATUS_LENGTH];
      if (B) Fn(Scratch, &B);
    }
  } Closer{Blob, Close};
  const char Items[] = {6};  // the total length
  char Reply[64] = {};
  CheckOspreyApiCall(Call<Status(StatusPtr, isc_blob_handle*, int16_t, const char*, int16_t, char*)>(
      ep_isc_blob_info)(StatusVector, &Blob, int16_t(sizeof Items), Items, int16_t(sizeof Reply), Reply));
  const Cardinal Total = Cardinal(InfoItem(Reply, sizeof Reply, 6));
  // The reported length is the server's word: room past the first
  // megabyte is taken as the bytes arrive, doubling.
  Str.resize(std::min<Cardinal>(Total, 1u << 20));
  auto* Get = Call<Status(StatusPtr, isc_blob_handle*, uint16_t*, uint16_t, char*)>(ep_isc_get_segment);
  Cardinal Read = 0;
  Cardinal Idle = 0;
  while (Read < Total) {
    const uint16_t Asked = uint16_t(std::min<Cardinal>(Total - Read, 65535));
    if (Str.size() < size_t(Read) + Asked)
      Str.resize(std::min<size_t>(Total, std::max<size_t>(size_t(Read) + Asked, Str.size() * 2)));
    uint16_t Length = 0;
    const Status S = Get(StatusVector, &Blob, &Length, Asked, Str.data() + Read);
    if (Length > Asked) throw Exception(EOsprey_UNEXPECTEDERROR);  // more than the buffer holds
    if (S != 0 && StatusVector[1] != isc_segment) {
      // The end of the segments before the reported length keeps what came.
      if (StatusVector[1] == isc_segstr_eof) break;
      // A failure, with errors switched off: no part passes for the whole.
      CheckOspreyApiCall(S);
      Str.clear();
      return;
    }
    if (Length == 0 && ++Idle >= MaxIdleSegmentReads) {
      Str.clear();  // no part of the blob passes for the whole of it
      BlobStalled("blob " + std::to_string(BlobId.gds_quad_high) + ":" + std::to_string(BlobId.gds_quad_low), Read,
                  Total);
      return;  // errors switched off: the failure is in the status vector
    }
    if (Length > 0) Idle = 0;
    Read += Length;
  }
  Str.resize(Read);
}

Cardinal TOspreyLibrary::BlobsOpened() {
  TOspreyLock G(*this);  // counted under the lock by the threads that open
  return FBlobsOpened;
}

Cardinal TOspreyLibrary::BlobReadInto(isc_blob_handle& BlobHandle, char* Target, Cardinal Capacity, bool& Failed) {
  Cardinal Read = 0;
  Cardinal Idle = 0;
  Word n = 0;
  Failed = false;
  while (Read < Capacity) {
    {
      // The status is read under the lock of the call that set it.
      TOspreyLock G(*this);
      if (!BlobGetSegment(BlobHandle, n, Capacity - Read, Target + Read)) {
        // The end of the segments keeps what came; a failure (errors
        // switched off, or it was raised) gives no part for the whole.
        Failed = StatusVector[1] != isc_segstr_eof;
        break;
      }
    }
    if (n > 0) {
      Idle = 0;
    } else if (++Idle >= MaxIdleSegmentReads) {
      if (BlobProgress.Set)
        BlobStalled("the blob of handle " + std::to_string(BlobHandle), BlobProgress.Before + Read, BlobProgress.Total);
      else
        BlobStalled("the blob of handle " + std::to_string(BlobHandle), Read, Capacity);
      Failed = true;
      return Read;
    }
    Read += n;
  }
  return Read;
}

void TOspreyLibrary::BlobReadString(isc_blob_handle& BlobHandle, String& Str) {
  // A blob whose segments end early keeps only the bytes that came; a read
  // that fails leaves no part of it (nor the room made) for the whole.
  const Cardinal Total = BlobTotalLength(BlobHandle);
  String Bytes;
  try {
    if (!ReadGrowing(Total, Bytes, [&](char* To, Cardinal Capacity, bool& Failed) {
          return BlobReadInto(BlobHandle, To, Capacity, Failed);
        })) {
      Str.clear();
      return;
    }
  } catch (...) {
    Str.clear();
    throw;
  }
  Str = std::move(Bytes);
}

String TOspreyLibrary::BlobReadString(isc_blob_handle& BlobHandle) {
  String S;
  BlobReadString(BlobHandle, S);
  return S;
}

void TOspreyLibrary::BlobReadBuffer(isc_blob_handle& BlobHandle, Cardinal& Size, void*& Buffer) {
  // The block the caller frees with free(), read into part by part and
  // grown as the bytes arrive (see ReadGrowing).
  const Cardinal Total = BlobTotalLength(BlobHandle);
  struct TBlock {
    char* P = nullptr;
    ~TBlock() { std::free(P); }
  } Block;
  size_t Room = std::max<size_t>(std::min(Total, BlobReadPart), 1);
  Block.P = static_cast<char*>(std::malloc(Room));
  if (!Block.P) throw EOutOfMemory("Out of memory");
  Cardinal Read = 0;
  while (Read < Total) {
    const Cardinal Want = std::min<Cardinal>(Total - Read, BlobReadPart);
    if (Room < size_t(Read) + Want) {
      const size_t Grown = std::min<size_t>(Total, std::max<size_t>(size_t(Read) + Want, Room * 2));
      char* Q = static_cast<char*>(std::realloc(Block.P, Grown));
      if (!Q) throw EOutOfMemory("Out of memory");
      Block.P = Q;
      Room = Grown;
    }
    struct TProgressHold {
      TBlobReadProgress Was = BlobProgress;
      ~TProgressHold() { BlobProgress = Was; }
    } Hold;
    BlobProgress = {Read, Total, true};
    bool Failed = false;
    const Cardinal Got = BlobReadInto(BlobHandle, Block.P + Read, Want, Failed);
    if (Failed) {
      // Errors switched off: nothing read stands for the blob.
      Size = 0;
      Buffer = nullptr;
      return;
    }
    Read += Got;
    if (Got < Want) break;  // the segments ended before the reported length
  }
  Size = Read;
  Buffer = Block.P;
  Block.P = nullptr;
}

namespace {
// Reads up to Capacity bytes of the blob into Buffer, all or nothing: the
// bytes land in room of their own first, grown as they arrive, and reach
// the caller's buffer only once the read went through, so a read that
// fails or stalls part way (with errors switched off, or raised) leaves the
// caller's bytes as they were, as the other blob reads give nothing then.
// Segments that end early still give what came.
template <class TReadInto>
void ReadSizedAllOrNothing(void* Buffer, Cardinal Capacity, TReadInto&& ReadInto) {
  String Bytes;
  if (!ReadGrowing(Capacity, Bytes, ReadInto)) return;
  if (!Bytes.empty()) std::memcpy(Buffer, Bytes.data(), Bytes.size());
}
}  // namespace

void TOspreyLibrary::BlobReadSizedBuffer(isc_blob_handle& BlobHandle, void* Buffer) {
  ReadSizedAllOrNothing(Buffer, BlobTotalLength(BlobHandle), [&](char* To, Cardinal Capacity, bool& Failed) {
    return BlobReadInto(BlobHandle, To, Capacity, Failed);
  });
}

void TOspreyLibrary::BlobReadSizedBuffer(isc_blob_handle& BlobHandle, void* Buffer, Cardinal MaxSize) {
  ReadSizedAllOrNothing(Buffer, std::min(MaxSize, BlobTotalLength(BlobHandle)),
                        [&](char* To, Cardinal Capacity, bool& Failed) {
                          return BlobReadInto(BlobHandle, To, Capacity, Failed);
                        });
}

void TOspreyLibrary::BlobReadVariant(isc_blob_handle& BlobHandle, Variant& Value) {
  String Bytes;
  if (!ReadGrowing(BlobTotalLength(BlobHandle), Bytes, [&](char* To, Cardinal Capacity, bool& Failed) {
        return BlobReadInto(BlobHandle, To, Capacity, Failed);
      }))
    return;  // errors switched off: the value stays as it was
  Value = VarArrayCreate({0, Integer(Bytes.size()) - 1}, varByte);
  if (Bytes.empty()) return;  // an empty array has no data to lock
  void* P = VarArrayLock(Value);
  std::memcpy(P, Bytes.data(), Bytes.size());
  VarArrayUnlock(Value);
}

BSTREAM* TOspreyLibrary::StreamBlobOpen(GDS_QUAD& BlobId, isc_db_handle& DbHandle, isc_tr_handle& TraHandle,
                                        Char Mode) {
  const char M[2] = {Mode, 0};
  TOspreyLock G(*this);
  CheckLoaded();
  return Call<BSTREAM*(GDS_QUAD*, isc_db_handle, isc_tr_handle, const char*)>(ep_Bopen)(&BlobId, DbHandle,
                                                                                       TraHandle, M);
}

Integer TOspreyLibrary::StreamBlobClose(BSTREAM* Stream) {
  TOspreyLock G(*this);
  CheckLoaded();
  return Call<int(BSTREAM*)>(ep_BLOB_close)(Stream);
}

Word TOspreyLibrary::GetSegmentSize() {
  TOspreyLock G(*this);
  return FSegmentSize;
}

void TOspreyLibrary::SetSegmentSize(Word Value) {
  TOspreyLock G(*this);
  if (Value == 0) throw EAssertionFailed("Segment size must be greater than 0.");
  FSegmentSize = Value;
}

}  // namespace kx
