// The statement and query components: the state ladder from transaction to
// open cursor, navigation, blobs and the stored-procedure call builder.
#include <memory>

#include "KxOsprey.h"
#include "SysUtils.h"

namespace kx {

// The order of the states is part of the logic: Prepare, GetPlan and InternalNext compare with <,
// so a new state must go in at its right rung. qsExecImme lies below qsStatement, so a statement
// that ran immediately still counts as not prepared.
VCL_ENUM(TQueryState, qsDataBase, qsTransaction, qsExecImme, qsStatement, qsPrepare, qsExecute)

namespace {
// A template over the class, so that the query component publishes the same properties under its
// own type and adds QuickScript to them.
template <class C>
void PublishStatement(Published<C>& P) {
  // The defaults repeat the initial values in the class declaration (etmRollback, true, false,
  // 1000); change the two together.
  P.Prop("SQL", &C::GetSQL, &C::SetSQL)
      .Prop("Transaction", &C::GetTransaction, &C::SetTransaction)
      .Prop("DataBase", &C::GetDataBase, &C::SetDataBase)
      .Prop("OnError", &C::OnError).Default(etmRollback)
      .Prop("CachedFetch", &C::CachedFetch).Default(1)
      .Prop("FetchBlobs", &C::FetchBlobs).Default(0)
      .Prop("BufferChunks", &C::BufferChunks).Default(1000)
      .Prop("OnClose", &C::OnClose);
}
}  // namespace

VCL_CLASS_EX(TKxOspreyStatement, TKxOspreyComponent, &DefaultFactory<TKxOspreyStatement>, {
  Published<TKxOspreyStatement> P(Rec);
  PublishStatement(P);
})
VCL_CLASS_EX(TKxOspreyQuery, TKxOspreyStatement, &DefaultFactory<TKxOspreyQuery>, {
  Published<TKxOspreyQuery> P(Rec);
  PublishStatement(P);
  P.Prop("QuickScript", &TKxOspreyQuery::GetQuickScript, &TKxOspreyQuery::SetQuickScript).Default(0);
})

namespace {
// A statement's SQL lines. The end of an update (Text, Assign, a form read,
// EndUpdate) runs the change handler from the update guard's destructor,
// where an exception would end the program; there the handler keeps a
// refusal of the text instead of raising it, and the statement raises it
// when it is to run.
class TStatementLines final : public TStringList {
 public:
  // Asked by DoSQLChange to choose between raising a refusal and keeping it.
  bool EndingUpdate() const { return FEndingUpdate; }

 protected:
  // The flag is up just while the base class ends the update, which is when it calls the change
  // handler. A change of a single line outside an update finds it down, and a refusal is then
  // raised at once.
  void SetUpdateState(bool Updating) override {
    if (Updating) return TStringList::SetUpdateState(true);
    FEndingUpdate = true;
    // Lowers the flag on every way out, an exception from the base call included; a flag left up
    // would silence the refusals of later single changes.
    struct Reset {
      bool& F;
      ~Reset() { F = false; }
    } R{FEndingUpdate};
    TStringList::SetUpdateState(false);
  }

 private:
  bool FEndingUpdate = false;
};

// The parameters take the server's description of the statement's input
// (TSQLParams::TakeDescription).
void TakeParamDescription(TOspreyLibrary* L, isc_stmt_handle& Stmt, Word Dialect, TSQLParams* P) {
  // Without parameters there is nothing to describe, and the call to the server is saved.
  if (P->GetFieldCount() == 0) return;
  TSQLResult D(SmallInt(P->GetFieldCount()), false, false, 1);
  L->DSQLDescribeBind(Stmt, Dialect, &D);
  // The server may describe fewer or more inputs than the text has parameters, so both counts
  // bound the loop. The lowest bit of sqltype marks a value that may be null: 496 becomes 497, and
  // a null can be sent even where the server described the input as not nullable.
  for (Word i = 0; i < D.GetActualFields() && i < P->GetFieldCount(); ++i)
    P->TakeDescription(i, D.Var(i).sqllen, SmallInt(D.Var(i).sqltype | 1), D.Var(i).sqlscale);
}
}  // namespace

// An owner that is a transaction is taken as the statement's transaction. FSQL must stay a
// TStatementLines, since DoSQLChange casts it without a check.
TKxOspreyStatement::TKxOspreyStatement(TComponent* AOwner)
    : TKxOspreyComponent(AOwner), FSQL(new TStatementLines()), FParams(new TSQLParams()) {
  if (auto* T = dynamic_cast<TKxOspreyTransaction*>(AOwner)) SetTransaction(T);
  FSQL->SetOnChange(TNotifyEvent([this](TObject* S) { DoSQLChange(S); }));
}

TKxOspreyStatement::~TKxOspreyStatement() {
  try {
    // Detaching closes the cursor and frees the server handle, which needs the members deleted
    // below, so it comes first.
    SetTransaction(nullptr);
  } catch (...) {
    // A failed end rolled back; a refused one (AutoStop off) left the
    // transaction for an explicit end. A destructor has no one to tell.
  }
  delete FResult;
  delete FSQL;
  delete FParams;
}

// Closes the statement under the old transaction before linking the new one, because the handle
// and the result belong to the old one. If that close raises, the statement ends up with no
// transaction and the new one is not linked.
void TKxOspreyStatement::SetTransaction(TKxOspreyTransaction* Value) {
  if (Value == FTransaction) return;
  if (FTransaction) {
    TKxOspreyTransaction* Old = FTransaction;
    // Unlinks in a destructor so that it happens even when the close raises; otherwise the old
    // transaction would keep a pointer to a statement that has left it.
    struct Detach {
      TKxOspreyStatement* S;
      TKxOspreyTransaction* T;
      ~Detach() {
        T->RemoveSQLComponent(S);
        S->FTransaction = nullptr;
        S->FState = qsDataBase;
      }
    } Guard{this, Old};
    // Without AutoRetain the mode is etmStayIn: the handle is freed and the transaction stays open
    // for its other statements. With it the transaction is asked to end as well.
    InternalClose(Old->GetAutoRetain() ? etmDefault : etmStayIn, true);
  }
  FTransaction = Value;
  if (Value) {
    Value->AddSQLComponent(this);
    Value->FreeNotification(this);
  }
  FState = qsDataBase;
}

void TKxOspreyStatement::SetDataBase(TKxOspreyDataBase* Value) {
  if (Value == FDataBase) return;
  // Must run before FDataBase changes: EndStatement finds the library that frees the handle
  // through the old link.
  if (FTransaction) InternalClose(FTransaction->GetAutoRetain() ? etmDefault : etmStayIn, true);
  FDataBase = Value;
  if (Value) Value->FreeNotification(this);
}

// Both links are dropped through their setters, so a transaction or database that goes away first
// closes this statement and leaves no dangling pointer here.
void TKxOspreyStatement::Notification(TComponent* AComponent, TOperation Operation) {
  TKxOspreyComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FTransaction) SetTransaction(nullptr);
  if (AComponent == FDataBase) SetDataBase(nullptr);
}

// The statement's own database wins over its transaction's; with neither, it raises instead of
// returning null.
TKxOspreyDataBase* TKxOspreyStatement::FindDataBase() const {
  if (FDataBase) return FDataBase;
  // Asked once: each question takes the transaction's lock.
  if (TKxOspreyDataBase* D = FTransaction ? FTransaction->GetDataBase() : nullptr) return D;
  throw Exception(EOsprey_DATABASENOTDEF);
}

TKxOspreyDataBase* TKxOspreyStatement::HeldDataBase() const {
  if (FDataBase) return FDataBase;
  if (TKxOspreyDataBase* D = FTransaction ? FTransaction->FDataBase : nullptr) return D;
  throw Exception(EOsprey_DATABASENOTDEF);
}

void TKxOspreyStatement::Lock() const {
  // The transaction (with its databases) first, then the statement: a
  // transaction's end holds the transaction and then closes its
  // statements. The link is read under the statement's own lock and checked
  // again once both are held.
  for (;;) {
    TKxOspreyComponent::Lock();
    const TKxOspreyTransaction* T = FTransaction;
    TKxOspreyComponent::UnLock();
    if (T) T->Lock();
    TKxOspreyComponent::Lock();
    // Between reading the link and holding both locks another thread may have moved the statement
    // to another transaction. Then the lock just taken is the wrong one, so both are given back
    // and the loop starts again.
    if (FTransaction == T) return;
    TKxOspreyComponent::UnLock();
    if (T) T->UnLock();
  }
}

// FTransaction is read while the statement's own lock is still held. A holder must not relink the
// statement between Lock and UnLock, or the release would go to another transaction than the one
// that was locked.
void TKxOspreyStatement::UnLock() const {
  if (FTransaction) FTransaction->UnLock();
  TKxOspreyComponent::UnLock();
}

String TKxOspreyStatement::SentText() const {
  return (FQuickScript || !FParseParams) ? FSQL->Text() : FParsedSQL;
}

// Any change of the lines makes the prepared statement stale, so it is closed, with the
// transaction left open, and the text is parsed anew into FParsedSQL and FParams.
void TKxOspreyStatement::DoSQLChange(TObject*) {
  InternalClose(etmStayIn, true);
  FParsedSQL.clear();
  FSQLRefusal.clear();
  if (FQuickScript && !FParseParams) return;
  try {
    FParsedSQL = FParams->Parse(FSQL->Text());
  } catch (const Exception& E) {
    // Nothing runs in place of a refused text: not the part before the
    // fault, not the text it replaced.
    FParams->Clear();
    // Kept for CheckSQLText, which raises it when the statement is about to be prepared or run.
    FSQLRefusal = E.Message();
    if (!static_cast<TStatementLines*>(FSQL)->EndingUpdate()) throw;
  }
}

void TKxOspreyStatement::CheckSQLText() const {
  if (!FSQLRefusal.empty() && !FQuickScript && FParseParams) throw Exception(FSQLRefusal);
}

// ---------------------------------------------------------------------------
// Steps forward
// ---------------------------------------------------------------------------
void TKxOspreyStatement::BeginTransaction() {
  if (!FTransaction) throw Exception(EOsprey_TRANSACTIONNOTDEF);
  FTransaction->BeginTransaction(true);
  FState = qsTransaction;
}

// Climbs one rung: begins the transaction, then allocates a server handle in it.
void TKxOspreyStatement::BeginStatement() {
  BeginTransaction();
  TKxOspreyGuard G(this);
  try {
    TKxOspreyDataBase* D = FindDataBase();
    D->Lib()->DSQLAllocateStatement(D->DbHandle(), FStHandle);
  } catch (...) {
    EndTransaction(OnError, false);
    throw;
  }
  // Counted after the allocation has succeeded and taken back in EndStatement when a handle is
  // freed, so the transaction's count matches the handles its statements hold.
  ++FTransaction->StatementHandleCount();
  FState = qsStatement;
}

// Allocates a handle if there is none, prepares the text, and lets the server describe the result
// columns and the parameters. The text is checked first, so a refused one costs no call to the
// server.
void TKxOspreyStatement::BeginPrepare() {
  CheckSQLText();
  if (FStHandle == 0) BeginStatement();
  // The fetch options are read here, so a change to CachedFetch, FetchBlobs or BufferChunks takes
  // effect with the next prepare.
  FResult = new TSQLResult(0, CachedFetch, FetchBlobs, BufferChunks);
  try {
    TKxOspreyGuard G(this);
    TOspreyLibrary* L = FindDataBase()->Lib();
    FStatementType = L->DSQLPrepare(FTransaction->TrHandle(), FStHandle, SentText(), FTransaction->SQLDialect(),
                                    FResult);
    TakeParamDescription(L, FStHandle, FTransaction->SQLDialect(), FParams);
    // The name derives from the handle, so statements with different handles get different cursor
    // names: handle 12 gives C12.
    FCursorName = "C" + IntToStr(Int64(FStHandle));
    L->DSQLSetCursorName(FStHandle, FCursorName);
  } catch (...) {
    // FResult must go back to null, because BeginExecute takes a non-null result as the sign that
    // the statement is prepared.
    delete FResult;
    FResult = nullptr;
    EndStatement(OnError, false);
    throw;
  }
  FState = qsPrepare;
}

// Runs the prepared statement, preparing it first if needed. A stored procedure run by EXECUTE
// PROCEDURE delivers its outputs with the call itself, so it takes a separate path from statements
// whose rows are fetched later.
void TKxOspreyStatement::BeginExecute() {
  if (!FResult) BeginPrepare();
  try {
    TKxOspreyGuard G(this);
    TOspreyLibrary* L = FindDataBase()->Lib();
    TSQLParams* P = FParams->GetFieldCount() ? FParams : nullptr;
    FOutputRowPending = false;
    if (FStatementType == stExecProcedure) {
      // A repeated execution must not show the row or the end mark of the run before.
      if (FResult->CachedFetch()) FResult->ClearRecords();
      FResult->SetEndOfData(false);
      L->DSQLExecute2(FTransaction->TrHandle(), FStHandle, FTransaction->SQLDialect(), P, FResult);
      // Tells InternalNext that one row is waiting in the result; a procedure without output
      // columns has none.
      FOutputRowPending = FResult->GetFieldCount() > 0;
    } else
      L->DSQLExecute(FTransaction->TrHandle(), FStHandle, FTransaction->SQLDialect(), P);
  } catch (...) {
    // With etmStayIn the statement stays prepared and the transaction open, so the caller can
    // correct a parameter and execute again.
    if (OnError != etmStayIn) EndPrepare(OnError, false);
    throw;
  }
  FState = qsExecute;
}

// Executes without a lasting handle or a result set, either the whole text once or, as a quick
// script, line by line.
void TKxOspreyStatement::BeginExecImme() {
  if (!FQuickScript) CheckSQLText();
  BeginTransaction();
  auto Run = [this](const String& Text, TSQLParams* P) {
    // Blank text is passed over, so empty lines in a script do no harm.
    if (Trim(Text).empty()) return;
    TKxOspreyGuard G(this);
    TKxOspreyDataBase* D = FindDataBase();
    D->Lib()->DSQLExecuteImmediate(D->DbHandle(), FTransaction->TrHandle(), Text, FTransaction->SQLDialect(), P);
  };
  // A truth value set on an untyped parameter went as a SMALLINT; whether
  // the server wants a BOOLEAN there only its description tells, which an
  // immediate execution has not had.
  auto Describe = [this](const String& Text) {
    // Prepares the text on a temporary handle just to learn its input types; the handle is dropped
    // before the statement itself runs, and FStHandle is not touched.
    TKxOspreyGuard G(this);
    TKxOspreyDataBase* D = FindDataBase();
    TOspreyLibrary* L = D->Lib();
    isc_stmt_handle H = 0;
    L->DSQLAllocateStatement(D->DbHandle(), H);
    try {
      L->DSQLPrepare(FTransaction->TrHandle(), H, Text, FTransaction->SQLDialect(), nullptr);
      TakeParamDescription(L, H, FTransaction->SQLDialect(), FParams);
    } catch (...) {
      // The prepare's error is the one to report, so a failure to free the handle is kept quiet
      // and the library's setting is put back before the rethrow.
      const bool Saved = L->RaiseOnError;
      L->RaiseOnError = false;
      try {
        L->DSQLFreeStatement(H, 2);
      } catch (...) {
      }
      L->RaiseOnError = Saved;
      throw;
    }
    L->DSQLFreeStatement(H, 2);
  };
  try {
    if (FQuickScript) {
      // Each line must be a complete statement and gets no parameters. They run in order: if the
      // second of three fails, the third does not run, and OnError decides what becomes of the
      // transaction that holds the first.
      for (Integer i = 0; i < FSQL->Count(); ++i) Run(FSQL->Get(i), nullptr);
    } else {
      if (FParams->HoldsUndescribedTruths() && !Trim(SentText()).empty()) Describe(SentText());
      Run(SentText(), FParams->GetFieldCount() ? FParams : nullptr);
    }
  } catch (...) {
    if (OnError != etmStayIn) EndExecImme(OnError, false);
    throw;
  }
  FState = qsExecImme;
}

// Moves one row forward: first through rows already held, then to the server. An unexecuted
// statement is executed first, which is how Open gets its first row.
void TKxOspreyStatement::InternalNext() {
  TKxOspreyGuard G(this);
  if (FState < qsExecute) BeginExecute();
  // After going back through cached rows the next one is already here. With 5 records and the
  // current one at 1, record 2 is shown again; at 4 the test 5 < 5 fails and a new row is fetched.
  if (FResult->GetCurrentRecord() + 1 < FResult->GetRecordCount()) {
    FResult->GetRecord(FResult->GetCurrentRecord() + 1);
    return;
  }
  try {
    TKxOspreyDataBase* D = HeldDataBase();
    // An executable procedure has no cursor: its one row of outputs came
    // with the execution, and after it the result ends.
    if (FStatementType == stExecProcedure) {
      // The second step on a procedure's result lands here and sets the end, which is what stops a
      // loop that runs until GetEof.
      if (!FOutputRowPending) {
        FResult->SetEndOfData(true);
        return;
      }
      FOutputRowPending = false;
      if (FResult->FetchBlobs())
        D->Lib()->ReadRowBlobs(D->DbHandle(), FTransaction->TrHandle(), FResult);
      else if (FResult->CachedFetch())
        FResult->AddCurrentRecord();
      return;
    }
    if (FResult->FetchBlobs())
      D->Lib()->DSQLFetchWithBlobs(D->DbHandle(), FTransaction->TrHandle(), FStHandle, FTransaction->SQLDialect(),
                                   FResult);
    else
      D->Lib()->DSQLFetch(FStHandle, FTransaction->SQLDialect(), FResult);
  } catch (...) {
    if (OnError != etmStayIn) EndExecute(OnError, false);
    throw;
  }
}

// Steps back among the cached rows, so it needs CachedFetch. On the first row it stays where it is
// and raises nothing.
void TKxOspreyStatement::InternalPrior() {
  if (!FResult) throw Exception(EOsprey_QUERYNOTOPEN);
  if (!FResult->CachedFetch()) throw Exception(EOsprey_CACHEDFETCHNOTSET);
  if (FResult->GetCurrentRecord() > 0) FResult->GetRecord(FResult->GetCurrentRecord() - 1);
}

// ---------------------------------------------------------------------------
// Steps back
// ---------------------------------------------------------------------------
void TKxOspreyStatement::InternalClose(TEndTransMode Mode, bool Auto) {
  switch (FState) {
    case qsExecImme: EndExecImme(Mode, Auto); break;
    case qsStatement: EndStatement(Mode, Auto); break;
    case qsPrepare: EndPrepare(Mode, Auto); break;
    case qsExecute: EndExecute(Mode, Auto); break;
    default: break;
  }
}

void TKxOspreyStatement::EndExecute(TEndTransMode Mode, bool Auto) {
  FState = qsPrepare;
  EndPrepare(Mode, Auto);
}

// The result goes before the handle; its null pointer is what makes the next execution prepare
// again.
void TKxOspreyStatement::EndPrepare(TEndTransMode Mode, bool Auto) {
  delete FResult;
  FResult = nullptr;
  FState = qsStatement;
  EndStatement(Mode, Auto);
}

// Frees the server handle and then, unless the mode is etmStayIn, ends the transaction.
void TKxOspreyStatement::EndStatement(TEndTransMode Mode, bool Auto) {
  {
    TKxOspreyGuard G(this);
    if (FStHandle != 0) {
      TOspreyLibrary* L = FindDataBase()->Lib();
      // A handle the server cannot free (a lost connection) is gone anyway.
      const bool Saved = L->RaiseOnError;
      L->RaiseOnError = false;
      // Option 2 drops the handle altogether, whereas option 1 in CloseCursor closes the cursor
      // and keeps the statement prepared.
      L->DSQLFreeStatement(FStHandle, 2 /* drop */);
      L->RaiseOnError = Saved;
      FStHandle = 0;
      --FTransaction->StatementHandleCount();
    }
    // Lowered before the transaction ends: that end closes the transaction's statements, and this
    // one must then be found with nothing left to close.
    FState = qsTransaction;
  }
  if (Mode != etmStayIn) EndTransaction(Mode, Auto);
  // Called with etmStayIn too, but not when ending the transaction raised. This method's own hold
  // of the lock is already released by now.
  if (OnClose) OnClose(this);
}

// An immediate execution left no handle and no result, so just the transaction is left to end, and
// OnClose is not called.
void TKxOspreyStatement::EndExecImme(TEndTransMode Mode, bool Auto) {
  FState = qsTransaction;
  if (Mode != etmStayIn) EndTransaction(Mode, Auto);
}

void TKxOspreyStatement::EndTransaction(TEndTransMode Mode, bool Auto) {
  if (!FTransaction) throw Exception(EOsprey_TRANSACTIONNOTDEF);
  // If the transaction reports that it did not end, the state stays at qsTransaction.
  if (FTransaction->EndTransaction(Mode, this, Auto)) FState = qsDataBase;
}

// Goes back one rung, from executed to prepared, so that the next Open executes again without a
// new prepare.
void TKxOspreyStatement::CloseCursor() {
  if (FState != qsExecute) return;
  try {
    TKxOspreyGuard G(this);
    FResult->ClearRecords();
    FOutputRowPending = false;
    // A procedure's execution opened no cursor, so there is none to close on the server.
    if (FStatementType != stExecProcedure) FindDataBase()->Lib()->DSQLFreeStatement(FStHandle, 1 /* close */);
  } catch (...) {
    // The state is still qsExecute here, so this close walks the whole ladder down.
    InternalClose(OnError, false);
    throw;
  }
  FState = qsPrepare;
}

// ---------------------------------------------------------------------------
// Use
// ---------------------------------------------------------------------------
void TKxOspreyStatement::Prepare() {
  if (FState < qsPrepare) BeginPrepare();
}

// Reopening an executed statement reuses its prepared form. With FetchFirst the first row is
// current on return; without it the first Next fetches that row.
void TKxOspreyStatement::Open(bool FetchFirst) {
  if (FState == qsExecute) CloseCursor();
  if (FetchFirst)
    InternalNext();
  else
    BeginExecute();
}

// Unlike Open, does not execute a statement that is not open but raises.
void TKxOspreyStatement::Next() {
  // Held from the check on: another thread's close of the transaction or
  // the database closes the statement under the same locks.
  TKxOspreyGuard G(this);
  if (FState != qsExecute) throw Exception(EOsprey_MUSTBEOPEN);
  InternalNext();
}

void TKxOspreyStatement::First() {
  if (FResult && FResult->GetRecordCount() > 0 && FResult->GetCurrentRecord() != 0) FResult->GetRecord(0);
}

// Reads every remaining row from the server, which can be long for a large result. Without a
// result GetEof is true, so nothing happens.
void TKxOspreyStatement::Last() {
  while (!GetEof()) Next();
}

TSQLResult* TKxOspreyStatement::GetFields() const {
  if (!FResult) throw Exception(EOsprey_QUERYNOTOPEN);
  return FResult;
}

String TKxOspreyStatement::GetPlan() {
  TKxOspreyGuard G(this);
  if (FState < qsPrepare) throw Exception(EOsprey_MUSTBEPREPARED);
  return FindDataBase()->Lib()->DSQLInfoPlan(FStHandle);
}

TOspreyStatementType TKxOspreyStatement::GetStatementType() const {
  if (FState < qsPrepare) throw Exception(EOsprey_MUSTBEPREPARED);
  return FStatementType;
}

Cardinal TKxOspreyStatement::GetRowsAffected() {
  TKxOspreyGuard G(this);
  if (FState < qsPrepare) throw Exception(EOsprey_MUSTBEPREPARED);
  return FindDataBase()->Lib()->DSQLInfoRowsAffected(FStHandle, FStatementType);
}

// ---------------------------------------------------------------------------
// Blobs
// ---------------------------------------------------------------------------
GDS_QUAD TKxOspreyStatement::ColumnBlobId(Word Index) const {
  TSQLResult* R = GetFields();
  R->CheckRange(Index);
  if (!R->GetIsBlob(Index)) throw EOspreyConvertError(EOsprey_CASTERROR);
  return R->GetAsQuad(Index);
}

// Opens the blob inside the statement's transaction, since the id has to be resolved there, and
// holds the lock until the blob is closed again.
template <class F>
void TKxOspreyStatement::WithServerBlob(const GDS_QUAD& Id, F Body) {
  TKxOspreyGuard G(this);
  TKxOspreyDataBase* D = FindDataBase();
  isc_blob_handle B = 0;
  D->Lib()->BlobOpen(D->DbHandle(), FTransaction->TrHandle(), B, Id);
  // Closes the blob even when Body raises. Library errors are switched off for the close, because
  // an exception leaving a destructor during unwinding would end the program.
  struct Closer {
    TOspreyLibrary* L;
    isc_blob_handle& B;
    ~Closer() {
      const bool Saved = L->RaiseOnError;
      L->RaiseOnError = false;
      L->BlobClose(B);
      L->RaiseOnError = Saved;
    }
  } C{D->Lib(), B};
  Body(*D->Lib(), B);
}

// With FetchBlobs the contents came with the row and the result hands them out. Otherwise the row
// holds just an id, and the contents are read from the server now, while the transaction is open.
void TKxOspreyStatement::ReadBlob(Word Index, String& Str) {
  // Held from the first look at the result: another thread's end of the
  // transaction closes the statement under the same lock.
  TKxOspreyGuard G(this);
  if (GetFields()->FetchBlobs()) return FResult->ReadBlob(Index, Str);
  const GDS_QUAD Id = ColumnBlobId(Index);
  // Cleared before the null test, so a null column reads as an empty string and not as the
  // caller's old text.
  Str.clear();
  if (FResult->GetIsNull(Index)) return;
  TKxOspreyDataBase* D = HeldDataBase();
  D->Lib()->BlobReadWhole(D->DbHandle(), FTransaction->TrHandle(), Id, Str);
}

void TKxOspreyStatement::ReadBlob(Word Index, TStream* Stream) {
  TKxOspreyGuard G(this);
  if (GetFields()->FetchBlobs()) return FResult->ReadBlob(Index, Stream);
  const GDS_QUAD Id = ColumnBlobId(Index);
  if (FResult->GetIsNull(Index)) return;
  WithServerBlob(Id, [&](TOspreyLibrary& L, isc_blob_handle& B) { L.BlobSaveToStream(B, Stream); });
}

void TKxOspreyStatement::ReadBlob(Word Index, Variant& Value) {
  TKxOspreyGuard G(this);
  if (GetFields()->FetchBlobs()) return FResult->ReadBlob(Index, Value);
  const GDS_QUAD Id = ColumnBlobId(Index);
  if (FResult->GetIsNull(Index)) return;
  WithServerBlob(Id, [&](TOspreyLibrary& L, isc_blob_handle& B) { L.BlobReadVariant(B, Value); });
}

// No length is passed, so the caller's buffer must have room for the whole blob; FieldBlobSize
// tells how much that is.
void TKxOspreyStatement::ReadBlob(Word Index, void* Buffer) {
  TKxOspreyGuard G(this);
  if (GetFields()->FetchBlobs()) return FResult->ReadBlob(Index, Buffer);
  const GDS_QUAD Id = ColumnBlobId(Index);
  if (FResult->GetIsNull(Index)) return;
  WithServerBlob(Id, [&](TOspreyLibrary& L, isc_blob_handle& B) { L.BlobReadSizedBuffer(B, Buffer); });
}

// A null column has size 0 and opens nothing on the server.
Cardinal TKxOspreyStatement::FieldBlobSize(Word Index) {
  TKxOspreyGuard G(this);
  if (GetFields()->FetchBlobs()) return FResult->GetBlobSize(Index);
  const GDS_QUAD Id = ColumnBlobId(Index);
  if (FResult->GetIsNull(Index)) return 0;
  Cardinal Size = 0;
  WithServerBlob(Id, [&](TOspreyLibrary& L, isc_blob_handle& B) { L.BlobSize(B, Size); });
  return Size;
}

// The parameter is taken to hold a blob id, as WriteBlob stores it.
Cardinal TKxOspreyStatement::ParamBlobSize(Word Index) {
  FParams->CheckRange(Index);
  if (FParams->GetIsNull(Index)) return 0;
  Cardinal Size = 0;
  WithServerBlob(FParams->GetAsQuad(Index), [&](TOspreyLibrary& L, isc_blob_handle& B) { L.BlobSize(B, Size); });
  return Size;
}

// Creates a blob on the server, puts its id into parameter Index and lets Body write the contents.
// The execution then sends just the id, so the blob must be written in the transaction that
// executes the statement.
template <class F>
void TKxOspreyStatement::WriteBlob(Word Index, F Body) {
  // The blob lives in the transaction: one ended since (a commit of the
  // last turn) is begun again.
  if (FState == qsDataBase || !FTransaction || !FTransaction->GetInTransaction()) BeginTransaction();
  TKxOspreyGuard G(this);
  TKxOspreyDataBase* D = FindDataBase();
  TOspreyLibrary* L = D->Lib();
  isc_blob_handle B = 0;
  const GDS_QUAD Id = L->BlobCreate(D->DbHandle(), FTransaction->TrHandle(), B);
  // Setting the parameter is inside the try as well: if it raises, the blob just created is still
  // closed.
  try {
    FParams->SetAsQuad(Index, Id);
    Body(*L, B);
  } catch (...) {
    // The blob is given up; a close that fails too (a lost connection)
    // must not hide the first error.
    const bool Saved = L->RaiseOnError;
    L->RaiseOnError = false;
    if (B) L->BlobClose(B);
    L->RaiseOnError = Saved;
    throw;
  }
  // Only a closed blob is stored: a failed close is the caller's error.
  L->BlobClose(B);
}

void TKxOspreyStatement::ParamsSetBlob(Word Index, TStream* Stream) {
  WriteBlob(Index, [&](TOspreyLibrary& L, isc_blob_handle& B) { L.BlobWriteStream(B, Stream); });
}
void TKxOspreyStatement::ParamsSetBlob(Word Index, const String& Str) {
  WriteBlob(Index, [&](TOspreyLibrary& L, isc_blob_handle& B) { L.BlobWriteString(B, Str); });
}
void TKxOspreyStatement::ParamsSetBlob(Word Index, const void* Buffer, Cardinal Size) {
  WriteBlob(Index, [&](TOspreyLibrary& L, isc_blob_handle& B) { L.BlobWriteSegment(B, Size, Buffer); });
}

// ---------------------------------------------------------------------------
// Server exceptions registered by name (needs a query, so it lives here)
// ---------------------------------------------------------------------------
Integer TKxOspreyDataBase::RegisterException(EOspreyExceptionClass ExceptionClass, const String& Name) {
  TKxOspreyTransaction T(nullptr);
  T.SetDataBase(this);
  TKxOspreyQuery Q(nullptr);
  Q.SetTransaction(&T);
  Q.CachedFetch = false;
  // Setting the text parses it and so creates parameter 0; the value can be set after this, not
  // before.
  Q.GetSQL()->SetText("SELECT RDB$EXCEPTION_NUMBER FROM RDB$EXCEPTIONS WHERE RDB$EXCEPTION_NAME = ?");
  // The server stores names written without quotes in upper case.
  Q.Params()->SetAsString(0, UpperCase(Name));
  Q.Open();
  // Stands for not found until a row has been read.
  Integer Number = -1;
  if (!Q.GetEof()) {
    Number = Q.GetFields()->GetAsInteger(0);
    RegisterException(ExceptionClass, Number);
  }
  // Closed before the check below, so the private transaction ends by a commit whether or not the
  // name was found.
  Q.Close(etmCommit);
  if (Number == -1) throw Exception(Format(EOsprey_EXCEPTIONNOTFOUND, {Name}));
  return Number;
}

// ---------------------------------------------------------------------------
// Query
// ---------------------------------------------------------------------------
void TKxOspreyQuery::BuildServerRoutine(const String& ProcName) {
  InternalClose(etmStayIn, true);
  const TNotifyEvent Saved = FSQL->GetOnChange();
  // With the handler on, each SetText below would close the statement and parse again, replacing
  // the typed parameters built here.
  FSQL->SetOnChange(TNotifyEvent());
  struct Restore {
    TKxOspreyQuery* Q;
    TNotifyEvent E;
    // The lookup must be closed before the handler returns. Errors are swallowed because this is a
    // destructor, and a failure in the body is already on its way to the caller.
    ~Restore() {
      try {
        Q->InternalClose(etmStayIn, true);
      } catch (...) {
      }
      Q->FSQL->SetOnChange(E);
    }
  } R{this, Saved};
  FParams->Clear();
  FSQLRefusal.clear();
  try {
    // The procedure name goes as a parameter, never into the text.
    // The procedure's own row comes along, with its kind: selectable (1) or
    // executable (2); a procedure without parameters gives one row of nulls.
    FParsedSQL =
        "SELECT FLD.RDB$FIELD_TYPE, PRM.RDB$PARAMETER_NAME, FLD.RDB$FIELD_SCALE, PRM.RDB$PARAMETER_TYPE, "
        "P.RDB$PROCEDURE_TYPE FROM RDB$PROCEDURES P LEFT JOIN RDB$PROCEDURE_PARAMETERS PRM ON "
        "PRM.RDB$PROCEDURE_NAME = P.RDB$PROCEDURE_NAME AND PRM.RDB$PACKAGE_NAME IS NULL LEFT JOIN RDB$FIELDS FLD ON "
        "PRM.RDB$FIELD_SOURCE = FLD.RDB$FIELD_NAME WHERE P.RDB$PROCEDURE_NAME = ? AND P.RDB$PACKAGE_NAME IS NULL "
        "ORDER BY PRM.RDB$PARAMETER_TYPE, PRM.RDB$PARAMETER_NUMBER";
    // The parser is bypassed, so the parameter for the single marker in the text is added by hand.
    FParams->AddField("NAME");
    FParams->SetAsString(0, UpperCase(ProcName));
    struct In {
      String Name;
      TOspreyFieldType Type;
      TScale Scale;
      Byte Precision;
    };
    std::vector<In> Inputs;
    Integer Outputs = 0;
    Integer Kind = 0;
    for (Open(); !GetEof(); Next()) {
      // Kind keeps 0 when the column is null, and the outputs decide further down.
      if (!FResult->GetIsNull(4)) Kind = FResult->GetAsInteger(4);
      if (FResult->GetIsNull(1)) continue;  // no parameters
      const Integer Code = FResult->GetAsInteger(0);
      // The system tables pad names with blanks, which would otherwise end up in the parameter
      // names.
      const String Name = Trim(FResult->GetAsString(1));
      const Integer Scale = FResult->GetAsInteger(2);
      // Type 0 is an input. Outputs are just counted, since they take no marker in the call; the
      // ORDER BY keeps the inputs in their declared order, which the markers rely on.
      if (FResult->GetAsInteger(3) != 0) {
        ++Outputs;
        continue;
      }
      // A negative scale means a decimal number stored as a scaled integer. The sign is turned for
      // the parameter: -2 in the table becomes 2 decimal places.
      if (Scale < 0) {
        Byte Prec;
        switch (Code) {
          case 7: Prec = 4; break;
          case 8: Prec = 7; break;
          case 9: case 16: case 27: Prec = 15; break;
          default: throw Exception(EOsprey_UNEXPECTEDERROR);
        }
        Inputs.push_back({Name, uftNumeric, TScale(-Scale), Prec});
        continue;
      }
      TOspreyFieldType T;
      // A code without a case raises, so no call is built with a guessed parameter type.
      switch (Code) {
        case 7: T = uftSmallint; break;
        case 8: T = uftInteger; break;
        case 9: T = uftQuad; break;
        case 10: case 11: T = uftFloat; break;
        case 12: T = uftDate; break;
        case 13: T = uftTime; break;
        case 14: case 15: case 37: case 38: case 40: case 41: T = uftChar; break;
        case 16: T = uftInt64; break;
        case 23: T = uftBoolean; break;
        case 27: T = uftDoublePrecision; break;
        case 35: T = uftTimestamp; break;
        case 45: case 261: T = uftBlob; break;
        default: throw Exception(EOsprey_UNEXPECTEDERROR);
      }
      Inputs.push_back({Name, T, 1, 0});
    }
    // The lookup ends here, with the transaction kept open. Its parameter must go before the
    // procedure's own are added, or it would take the first marker.
    InternalClose(etmStayIn, true);
    FParams->Clear();
    for (const auto& I : Inputs) FParams->AddFieldType(I.Name, I.Type, I.Scale, I.Precision);
    // Firebird 3 selects only from a selectable procedure; one that names no
    // kind (made by an older server) is taken by its outputs.
    const bool Selectable = Kind == 1 || (Kind == 0 && Outputs > 0);
    const String Prefix = Selectable ? "SELECT * FROM " : "EXECUTE PROCEDURE ";
    // The name as the lookup found it, quoted so that it stays one identifier.
    String Quoted = "\"";
    // A quote inside the name is doubled: A"B becomes "A""B".
    for (char C : UpperCase(ProcName)) {
      Quoted += C;
      if (C == '"') Quoted += '"';
    }
    Quoted += '"';
    if (Inputs.empty()) {
      FParsedSQL = Prefix + Quoted;
      FSQL->SetText(FParsedSQL);
    } else {
      // Two forms of the same list: markers for the server, names for the SQL property. With
      // inputs A and B the loop leaves " (?,?," and " (:A,:B,", and the last comma is then
      // overwritten to give " (?,?)" and " (:A,:B)".
      String Markers = " (", Names = " (";
      for (const auto& I : Inputs) {
        Markers += "?,";
        Names += ":" + I.Name + ",";
      }
      Markers.back() = ')';
      Names.back() = ')';
      FParsedSQL = Prefix + Quoted + Markers;
      FSQL->SetText(Prefix + Quoted + Names);
    }
  } catch (...) {
    // Neither the lookup's text nor a half-built parameter list may remain to be executed; the
    // statement is then closed as OnError says.
    FParsedSQL.clear();
    FParams->Clear();
    InternalClose(OnError, false);
    throw;
  }
}

}  // namespace kx
