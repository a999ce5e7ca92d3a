// The line-by-line SQL script component.
#include "Classes.Streaming.h"
#include "KxBDEQuery.h"
#include "KxBdeUtils.h"
#include "KxDbEngineConst.h"
#include "SysUtils.h"
#include "vcl/Forms.h"

namespace kx {

// What CheckExecQuery does after a failed statement: saFail raises the error again, saAbort ends
// the run with the silent abort exception, saRetry runs the same statement again, saIgnore goes on
// to the next one, and saContinue does so after showing the error.
VCL_ENUM(TScriptAction, saFail, saAbort, saRetry, saIgnore, saContinue)

VCL_CLASS_EX(TKxSQLScript, TKxComponent, &DefaultFactory<TKxSQLScript>, {
  RegisterEventType("TScriptErrorEvent", TScriptErrorEvent::Signature());
  Published<TKxSQLScript>(Rec)
      .Prop("DatabaseName", &TKxSQLScript::GetDatabaseName, &TKxSQLScript::SetDatabaseName)
      .Prop("SessionName", &TKxSQLScript::GetSessionName, &TKxSQLScript::SetSessionName)
      .Prop("IgnoreParams", &TKxSQLScript::IgnoreParams, &TKxSQLScript::SetIgnoreParams)
      .Default(0)
      .Prop("SemicolonTerm", &TKxSQLScript::SemicolonTerm, &TKxSQLScript::SetSemicolonTerm)
      .Default(1)
      .Prop("Term", &TKxSQLScript::Term, &TKxSQLScript::SetTerm)
      .Default('/')
      .Prop("SQL", &TKxSQLScript::SQL, &TKxSQLScript::SetSQL)
      .Prop("Params", &TKxSQLScript::Params, &TKxSQLScript::SetParams)
      .Stored(false)  // written as ParamData
      .Prop("Transaction", &TKxSQLScript::Transaction, &TKxSQLScript::SetTransaction)
      .Prop("BeforeExec", &TKxSQLScript::BeforeExec)
      .Prop("AfterExec", &TKxSQLScript::AfterExec)
      .Prop("OnScriptError", &TKxSQLScript::OnScriptError);
})

TKxSQLScript::TKxSQLScript(TComponent* AOwner)
    : TKxComponent(AOwner), FSQL(std::make_unique<TStringList>()), FParams(std::make_unique<TParams>(this)) {
  FQuery = new TKxQuery(this);
  FSQL->SetOnChange(TNotifyEvent::Bind<&TKxSQLScript::SQLChanged>(this));
}

TKxSQLScript::~TKxSQLScript() {
  Destroying();
  delete FQuery;
  FQuery = nullptr;
  // The handler is bound to this object, so the list must let go of it before the members are torn
  // down.
  FSQL->SetOnChange(TNotifyEvent());
}

void TKxSQLScript::SetSQL(TStrings* Value) {
  if (Value == FSQL.get()) return;
  TNotifyEvent Saved = FSQL->GetOnChange();
  // Change events are off during the copy, so the parameters are rebuilt once, from the complete
  // text, by the call at the end. If the copy raises, the handler is put back but the parameters
  // stay as they were.
  FSQL->SetOnChange(TNotifyEvent());
  try {
    FSQL->Assign(Value);
  } catch (...) {
    FSQL->SetOnChange(Saved);
    throw;
  }
  FSQL->SetOnChange(Saved);
  SQLChanged(nullptr);
}

void TKxSQLScript::SQLChanged(TObject*) { CreateParams(); }

void TKxSQLScript::CreateParams() {
  String Text = FSQL->Text();
  // While the form is being read there are no earlier values worth keeping: the list is filled
  // from the text, and the stored values come in through ParamData.
  if (ComponentState().Contains(csReading)) {
    FParams->Clear();
    CreateQueryParams(FParams.get(), Text, false, ':', String());
    return;
  }
  TParams Fresh(this);
  CreateQueryParams(&Fresh, Text, false, ':', String());
  // Values set earlier pass by name to the new list, so editing the SQL does not lose them. This
  // has to happen before FParams is cleared.
  Fresh.AssignValues(FParams.get());
  FParams->Clear();
  FParams->Assign(&Fresh);
}

TParam* TKxSQLScript::ParamByName(const String& Value) { return FParams->ParamByName(Value); }

void TKxSQLScript::DefineProperties(TFiler* Filer) {
  TKxComponent::DefineProperties(Filer);
  Filer->DefineProperty(
      "ParamData",
      [this](TReader* Reader) {
        Reader->ReadValue();  // the collection marker
        Reader->ReadCollection(FParams.get());
      },
      [this](TWriter* Writer) { Writer->WriteCollection(FParams.get()); }, true);
}

// A negative StatementNo runs the whole script; otherwise it is the index, from 0, of the one
// statement to run. For "a; b; c", 1 runs only b.
void TKxSQLScript::ExecStatement(Integer StatementNo) {
  if (FSQL->Count() == 0) _DBError(SEmptySQLStatement);
  // The inner query holds its database open for the whole run.
  TDatabase* Db = FQuery->OpenDatabase();
  // Closes the database on every way out, including an exception from the script or from a
  // handler.
  struct TRelease {
    TKxSQLScript* S;
    TDatabase* D;
    ~TRelease() {
      S->FRunDatabase = nullptr;
      S->FQuery->CloseDatabase(D);
    }
  } Release{this, Db};
  FRunDatabase = Db;
  if (!Db || !Db->Connected()) _DBError(SDatabaseClosed);
  if (BeforeExec) BeforeExec(this);
  ExecuteScript(StatementNo);
  if (AfterExec) AfterExec(this);
}

// Runs the statement now in FQuery. The loop exists for saRetry; success, saIgnore and saContinue
// return, and the other answers leave by exception. Errors that are not an EDatabaseError pass
// straight through, without asking OnScriptError.
void TKxSQLScript::CheckExecQuery(Integer LineNo, Integer StatementNo) {
  for (;;) {
    try {
      if (FIgnoreParams) {
        FQuery->ExecDirect();
      } else {
        TParams* Own = FQuery->Params();
        for (Integer I = 0; I < Own->Count(); ++I) {
          TParam* P = Own->Items(I);
          // The inner query has only the parameters of this one statement; each takes its value
          // from the script's parameter of the same name.
          P->Assign(ParamByName(P->Name()));
        }
        FQuery->ExecSQL();
      }
      return;
    } catch (EDatabaseError& E) {
      // Stands when there is no handler or the handler leaves Action alone.
      TScriptAction Action = saFail;
      String Where = Format(RsEScriptErrorAtLine, {LineNo});
      // The line goes into the message, which is what users see, and for
      // an engine error also onto its stack.
      if (auto* Engine = dynamic_cast<EDBEngineError*>(&E)) Engine->AddError(0, LineNo, Where);
      E.SetMessage(E.Message().empty() ? Where : E.Message() + ". " + Where);
      if (OnScriptError) OnScriptError(this, &E, LineNo, StatementNo, Action);
      switch (Action) {
        case saFail:
          throw;
        case saAbort:
          // Raises, so control does not fall into saRetry.
          Abort();
        case saRetry:
          continue;
        case saIgnore:
          return;
        case saContinue:
          Application->HandleException(this);
          return;
      }
    }
  }
}

namespace {
// The first ';' of Line that is not inside a quoted text ('...' or "...").
size_t SemicolonOutsideQuotes(const String& Line) {
  char Quote = 0;
  for (size_t I = 0; I < Line.size(); ++I) {
    char C = Line[I];
    if (Quote) {
      // A doubled quote closes and reopens at once, so in 'a'';b' the semicolon still counts as
      // quoted.
      if (C == Quote) Quote = 0;
    } else if (C == '\'' || C == '"') {
      Quote = C;
    } else if (C == ';') {
      return I;
    }
  }
  return String::npos;
}
}  // namespace

void TKxSQLScript::ExecuteScript(Integer StatementNo) {
  TDatabase* Db = GetDatabase();
  if (!Db) _DBError(SDatabaseClosed);
  bool InTrans = false;
  // A transaction is started only for a whole run, and only if none is active; one that the caller
  // began is left for the caller to end.
  if (FTransaction && !TransActive(Db) && StatementNo < 0) {
    if (!Db->IsSQLBased()) Db->SetTransIsolation(tiDirtyRead);
    // A transaction asked for and refused stops the run before anything
    // runs outside it.
    Db->StartTransaction();
    // Set only after the start succeeded, so the commit and rollback below touch only a
    // transaction begun here.
    InTrans = true;
  }
  try {
    // Line is the next line to read, Statement the number of the statement being collected.
    Integer Line = 0, Statement = 0;
    String Carry;
    bool Found = false;
    // Text after the semicolon of the last line is a statement too.
    while (Line < FSQL->Count() || !Carry.empty()) {
      TStrings* Target = FQuery->SQL();
      Target->BeginUpdate();
      try {
        Target->Clear();
        // Text after a semicolon goes on like a line of its own, so that
        // "a; b; c" gives three statements.
        for (;;) {
          String S;
          if (!Carry.empty()) {
            S = Carry;
            Carry.clear();
          } else if (Line < FSQL->Count()) {
            S = Trim(FSQL->Strings(Line));
            ++Line;
          } else {
            break;
          }
          size_t Semi = FSemicolonTerm ? SemicolonOutsideQuotes(S) : String::npos;
          if (Semi != String::npos) {
            // With "a; b; c" the first pass collects a and carries "b; c", the second collects b
            // and carries "c". The third adds c and reads on into the next lines, as no semicolon
            // has ended it yet.
            Carry = Trim(S.substr(Semi + 1));
            String Before = S.substr(0, Semi);
            if (!Before.empty()) Target->Add(Before);
            break;
          }
          if (S == String(1, FTerm)) break;
          if (!S.empty()) Target->Add(S);
        }
      } catch (...) {
        Target->EndUpdate();
        throw;
      }
      Target->EndUpdate();
      // Empty statements are neither run nor counted, so a stray ";" does not shift the numbers.
      if (Target->Count() == 0) continue;
      if (StatementNo < 0 || StatementNo == Statement) {
        Found = true;
        CheckExecQuery(Line - 1, Statement);
        if (StatementNo == Statement) break;
      }
      ++Statement;
    }
    if (!Found && StatementNo >= 0) DatabaseErrorFmt(SListIndexError, {StatementNo});
    if (InTrans) Db->Commit();
  } catch (...) {
    // The script may have ended the transaction with a statement of its own, hence the second
    // test.
    if (InTrans && Db->InTransaction()) Db->Rollback();
    throw;
  }
}

}  // namespace kx
