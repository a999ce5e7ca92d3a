// The query-by-example dataset.
#include "KxBDEQBE.h"

#include "KxBDEQuery.h"
#include "KxBdeUtils.h"
#include "KxDBUtils.h"
#include "SysUtils.h"
#include "db/DBConsts.h"

namespace kx {

// Registers and implements a dataset that runs a query text in which parameter values are written
// before the engine sees it. A change of the lines or of the marker goes through QueryChanged,
// which closes, unprepares and collects the parameters anew; a change of an engine option only
// disconnects, since SetPrepared reads the options. Opening reaches CreateHandle, which has
// SetPrepared expand the text and prepare FStmt, then executes it. FStmt lives on a database
// connection: FPrepDb and FKeptDb remember which one is still held, and UnPrepare lets go of them
// after the statement is freed.
VCL_ENUM(TUpdateMode, upWhereAll, upWhereChanged, upWhereKeyOnly)
VCL_CLASS_EX(TKxQBEQuery, TDBDataSet, &DefaultFactory<TKxQBEQuery>, {
  Published<TKxQBEQuery> P(Rec);
  PublishDataSetMembers(P);
  P.Prop("DatabaseName", &TKxQBEQuery::GetDatabaseName, &TKxQBEQuery::SetDatabaseName)
      .Prop("SessionName", &TKxQBEQuery::GetSessionName, &TKxQBEQuery::SetSessionName)
      .Prop("AutoRefresh", &TKxQBEQuery::GetAutoRefresh, &TKxQBEQuery::SetAutoRefresh)
      .Default(0)
      .Prop("AuxiliaryTables", &TKxQBEQuery::GetAuxiliaryTables, &TKxQBEQuery::SetAuxiliaryTables)
      .Default(1)
      .Prop("ParamCheck", &TKxQBEQuery::GetParamCheck, &TKxQBEQuery::SetParamCheck)
      .Default(1)
      .Prop("StartParam", &TKxQBEQuery::GetStartParam, &TKxQBEQuery::SetStartParam)
      .Default('#')
      .Prop("QBE", &TKxQBEQuery::GetQBE, &TKxQBEQuery::SetQBE)
      .Prop("BlankAsZero", &TKxQBEQuery::GetBlankAsZero, &TKxQBEQuery::SetBlankAsZero)
      .Default(0)
      .Prop("Params", &TKxQBEQuery::GetParams, &TKxQBEQuery::SetParams)
      .Stored(false)  // written as ParamData
      .Prop("RequestLive", &TKxQBEQuery::GetRequestLive, &TKxQBEQuery::SetRequestLive)
      .Default(0)
      .Prop("UpdateMode", &TKxQBEQuery::GetUpdateMode, &TKxQBEQuery::SetUpdateMode)
      .Default(Integer(upWhereAll))
      .Prop("UpdateObject", &TKxQBEQuery::GetUpdateObject, &TKxQBEQuery::SetUpdateObject)
      .Prop("Constrained", &TKxQBEQuery::GetConstrained, &TKxQBEQuery::SetConstrained)
      .Default(0);
})

namespace {
// Picks the parameter types whose values ReplaceParams writes in quotes; a value of another type,
// such as a number, goes in bare.
bool QbeIsTextType(TFieldType T) {
  return T == ftString || T == ftFixedChar || T == ftWideString || T == ftFixedWideChar || T == ftMemo ||
         T == ftWideMemo;
}
}  // namespace

TKxQBEQuery::TKxQBEQuery(TComponent* AOwner)
    : TDBDataSet(AOwner), FQBE(std::make_unique<TStringList>()), FParams(std::make_unique<TParams>(this)) {
  FQBE->SetOnChange(TNotifyEvent::Bind<&TKxQBEQuery::QueryChanged>(this));
}

// Disconnect has to run here: once this destructor is done, virtual calls no longer reach this
// class's CloseCursor, and the statement and the kept database would be left behind.
TKxQBEQuery::~TKxQBEQuery() {
  Destroying();
  Disconnect();
  FQBE->SetOnChange(nullptr);
}

void TKxQBEQuery::DefineProperties(TFiler* Filer) {
  TDBDataSet::DefineProperties(Filer);
  Filer->DefineProperty(
      "ParamData",
      [this](TReader* Reader) {
        Reader->ReadValue();  // the collection marker
        Reader->ReadCollection(FParams.get());
      },
      [this](TWriter* Writer) { Writer->WriteCollection(FParams.get()); }, true);
}

// A null Value clears the lines. An equal text returns early, so a prepared statement and an open
// cursor survive it. The change handler is off during the copy so that QueryChanged runs once, on
// the finished text.
void TKxQBEQuery::SetQBE(TStrings* Value) {
  if (Value && FQBE->Text() == Value->Text()) return;
  Disconnect();
  TNotifyEvent Saved = FQBE->GetOnChange();
  FQBE->SetOnChange(nullptr);
  if (Value) FQBE->Assign(Value);
  else FQBE->Clear();
  FQBE->SetOnChange(Saved);
  QueryChanged(nullptr);
}

void TKxQBEQuery::SetStartParam(Char Value) {
  if (Value == FStartParam) return;
  FStartParam = Value;
  QueryChanged(nullptr);
}

// The option is handed to the engine while preparing, so a change must drop the present statement;
// BlankAsZero, RequestLive and Constrained follow the same rule.
void TKxQBEQuery::SetAuxiliaryTables(bool Value) {
  if (Value == FAuxiliaryTables) return;
  Disconnect();
  FAuxiliaryTables = Value;
}

void TKxQBEQuery::SetBlankAsZero(bool Value) {
  if (Value == FBlankAsZero) return;
  Disconnect();
  FBlankAsZero = Value;
}

void TKxQBEQuery::SetRequestLive(bool Value) {
  if (Value == FRequestLive) return;
  Disconnect();
  FRequestLive = Value;
}

void TKxQBEQuery::SetConstrained(bool Value) {
  if (Value == FConstrained) return;
  Disconnect();
  FConstrained = Value;
}

void TKxQBEQuery::CreateParams(TParams* List, String& Text) {
  // The walk of the macro query, with StartParam as the marker.
  CreateQueryParams(List, Text, false, FStartParam, String());
}

void TKxQBEQuery::QueryChanged(TObject*) {
  if (ComponentState().Contains(csLoading)) {
    FText = FQBE->Text();
    FParams->Clear();
    CreateParams(FParams.get(), FText);
    return;
  }
  Disconnect();
  FText = FQBE->Text();
  // The scan turns references into "?", so it works on a copy; FText keeps the text as written.
  String Scan = FText;
  if (FParamCheck || ComponentState().Contains(csDesigning)) {
    // Values survive an edit by name: going from "#Id #Name" to "#Id #City" keeps the value of Id,
    // drops Name and adds City as ftUnknown, which ReplaceParams refuses until it has a type.
    TParams List(this);
    CreateParams(&List, Scan);
    List.AssignValues(FParams.get());
    FParams->Assign(&List);
  }
  DataEvent(dePropertyChange, 0);
}

void TKxQBEQuery::Loaded() {
  TDBDataSet::Loaded();
}

void TKxQBEQuery::Disconnect() {
  Close();
  UnPrepare();
}

void TKxQBEQuery::DatabaseGone() {
  // The statement went with its database.
  FreeStatement();
  // The pointers are only forgotten, not closed or left: the database is already going, and a
  // later UnPrepare must not touch it.
  FPrepared = false;
  FPrepDb = nullptr;
  FKeptDb = nullptr;
  TDBDataSet::DatabaseGone();
}

// A prepared query stays on its database's list when it closes or fails
// to open; unpreparing takes it off again (ReleaseKeptDatabase).
void TKxQBEQuery::OpenCursor(bool InfoQuery) {
  try {
    TDBDataSet::OpenCursor(InfoQuery);
  } catch (...) {
    // The failed open may have left no Database() to ask, so the database is looked up by name in
    // the session.
    if (FPrepared && !FKeptDb)
      if (TSession* S = DBSession()) FKeptDb = S->FindDatabase(DatabaseName());
    throw;
  }
}

void TKxQBEQuery::CloseCursor() {
  // Taken before the inherited close, after which Database() may be null; a prepared query then
  // records it in FKeptDb for ReleaseKeptDatabase.
  TDatabase* D = Database();
  TDBDataSet::CloseCursor();
  if (D && FPrepared && !Database()) FKeptDb = D;
}

void TKxQBEQuery::ReleaseKeptDatabase() {
  if (!FKeptDb) return;
  TDatabase* D = FKeptDb;
  FKeptDb = nullptr;
  LeaveDatabase(D);
}

void TKxQBEQuery::Prepare() {
  // Taken once: a second Prepare keeps the database it has, so the single CloseDatabase in
  // UnPrepare balances it.
  if (!FPrepDb) FPrepDb = OpenDatabase();
  try {
    SetPrepared(true);
  } catch (...) {
    if (!FPrepared && FPrepDb) {
      TDatabase* D = FPrepDb;
      FPrepDb = nullptr;
      CloseDatabase(D);
    }
    throw;
  }
}

void TKxQBEQuery::UnPrepare() {
  // The statement is freed first, while its connection is still held.
  SetPrepared(false);
  ReleaseKeptDatabase();
  if (FPrepDb) {
    TDatabase* D = FPrepDb;
    FPrepDb = nullptr;
    CloseDatabase(D);
  }
}

void TKxQBEQuery::SetPrepare(bool Value) {
  if (Value) Prepare();
  else UnPrepare();
}

void TKxQBEQuery::FreeStatement() {
  if (FStmt) DbiQFree(FStmt);
  FStmt = nullptr;
}

String TKxQBEQuery::ExpandedText() const {
  if (FParams->Count() == 0) return FText;
  TStringList Copy;
  Copy.Assign(FQBE.get());
  ReplaceParams(&Copy);
  return Copy.Text();
}

// Without parameters a prepared statement is reused. With parameters each call prepares again,
// because their values are part of the text and may have changed since.
void TKxQBEQuery::SetPrepared(bool Value) {
  if (Active() && Handle()) DatabaseError(SDataSetOpen, this);
  if (Value == FPrepared && FParams->Count() == 0) return;
  if (Value) {
    FRowsAffected = -1;
    // Expanded before the old statement is freed: a parameter without a value raises here and
    // leaves that statement as it was.
    String Text = ExpandedText();
    FreeStatement();
    if (Trim(Text).size() < 2) DatabaseError(SEmptySQLStatement, this);
    TDatabase* D = FPrepDb ? FPrepDb : Database();
    if (!D || !D->Connected()) D = OpenDatabase();
    hDBIStmt S = nullptr;
    Check(DbiQAlloc(D->Handle(), qrylangQBE, S));
    try {
      bool Live = FRequestLive && !CachedUpdates();
      Check(DbiSetProp(S, stmtLIVENESS, Live ? 1 : 2));
      Check(DbiSetProp(S, stmtAUXTBLS, FAuxiliaryTables ? 1 : 0));
      if (!D->IsSQLBased() && FRequestLive && FConstrained) Check(DbiSetProp(S, stmtCONSTRAINED, 1));
      if (FBlankAsZero) Check(DbiSetProp(S, stmtBLANKS, 1));
      Check(DbiQPrepare(S, Text));
    } catch (...) {
      DbiQFree(S);
      // The old statement is gone by now and FStmt is null; clearing the flag also tells Prepare
      // to give back its database.
      FPrepared = false;
      throw;
    }
    FStmt = S;
  } else {
    if (FStmt) {
      // The count can be asked only while the statement exists; GetRowsAffected answers from
      // FRowsAffected afterwards.
      Int64 N = -1;
      if (DbiGetProp(FStmt, stmtROWCOUNT, N) == DBIERR_NONE) FRowsAffected = Integer(N);
    }
    FreeStatement();
  }
  FPrepared = Value;
}

void TKxQBEQuery::ReplaceParams(TStrings* Lines) const {
  // Null gives BLANK, and so does an empty value of a non-text type, while an empty text gives "".
  // Quotes and backslashes get a backslash before them: the value a"b becomes "a\"b".
  auto Literal = [](TParam* P) -> String {
    if (P->IsNull()) return "BLANK";
    String V = P->GetAsString();
    if (!QbeIsTextType(P->DataType())) return V.empty() ? String("BLANK") : V;
    if (V.find_first_of("\r\n") != String::npos)
      DatabaseError("The value of parameter " + P->Name() + " holds a line break");
    String Q = "\"";
    for (Char C : V) {
      if (C == '"' || C == '\\') Q += '\\';
      Q += C;
    }
    return Q + "\"";
  };
  for (Integer L = 0; L < Lines->Count(); ++L) {
    String Line = Lines->Strings(L);
    for (Integer I = FParams->Count(); I-- > 0;) {
      TParam* P = FParams->Items(I);
      String Ref = String(1, FStartParam) + P->Name();
      for (;;) {
        size_t At = Line.find(Ref);
        if (At == String::npos) break;
        size_t End = At + Ref.size();
        // Quotes before it, a backslash inside quotes taking the character
        // after it (as a written value's \\ and \" do).
        Integer Quotes = 0;
        // In the line "a\"b" #X the first quote counts 1, the backslash skips the escaped quote
        // and the closing one makes 2: even, so #X stands outside quotes.
        for (size_t K = 0; K < At; ++K) {
          if (Quotes % 2 != 0 && Line[K] == '\\') ++K;
          else if (Line[K] == '"') ++Quotes;
        }
        // The name must end here too, so #Id does not match the start of #Idle. A text value that
        // holds its own reference is now inside quotes, which ends the loop instead of expanding
        // it again.
        if (!(End == Line.size() || NameDelimiter(Line[End])) || Quotes % 2 != 0) break;
        if (P->DataType() == ftUnknown)
          DatabaseError("The parameter " + P->Name() + " has no value", const_cast<TKxQBEQuery*>(this));
        Line.replace(At, Ref.size(), Literal(P));
      }
    }
    Lines->Put(L, Line);
  }
}

void* TKxQBEQuery::CreateHandle() {
  if (FQBE->Count() == 0) DatabaseError(SEmptySQLStatement, this);
  SetPrepared(true);
  hDBICur C = nullptr;
  Check(DbiQExec(FStmt, &C));
  return C;
}

void TKxQBEQuery::ExecQBE() {
  CheckInactive();
  TDatabase* D = OpenDatabase();
  try {
    SetPrepared(true);
    // A null cursor argument asks for no answer. The statement stays prepared after the run, so
    // its row count can still be read.
    Check(DbiQExec(FStmt, nullptr));
  } catch (...) {
    CloseDatabase(D);
    throw;
  }
  CloseDatabase(D);
}

void TKxQBEQuery::RefreshQuery() {
  DisableControls();
  try {
    // The bookmark has to be taken before Close, while there is a current record.
    TBookmark Mark = GetBookmark();
    Close();
    Open();
    try {
      if (!Mark.empty()) GotoBookmark(Mark);
    } catch (Exception&) {
      // the record is gone: the first one stays
    }
  } catch (...) {
    EnableControls();
    throw;
  }
  EnableControls();
}

Integer TKxQBEQuery::GetRowsAffected() {
  // Without a statement the answer is the count saved when the last one was freed.
  if (!FPrepared || !FStmt) return FRowsAffected;
  Int64 N = -1;
  if (DbiGetProp(FStmt, stmtROWCOUNT, N) != DBIERR_NONE) return -1;
  return Integer(N);
}

String TKxQBEQuery::GetQBEText() const {
  String R;
  for (Integer I = 0; I < FQBE->Count(); ++I) R += FQBE->Strings(I) + " ";
  return R;
}

void TKxQBEQuery::PSSetParams(TParams* AParams) {
  // A null or empty list keeps the present parameters. After an assignment closing is enough, as
  // the next open prepares again whenever there are parameters.
  if (AParams && AParams->Count() > 0) FParams->Assign(AParams);
  Close();
}

void TKxQBEQuery::PSSetCommandText(const String& CommandText) {
  if (CommandText.empty()) return;
  TStringList L;
  L.SetText(CommandText);
  SetQBE(&L);
}

}  // namespace kx
