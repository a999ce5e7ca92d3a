// An engine query with macros, the line-by-line SQL script component that
// runs its statements through one, and the worker thread that opens or runs
// a query away from the GUI thread.
//
// Macros are text substitution in the statement the application writes
// (a table name, a column list, a whole condition): a value goes into the
// SQL as it stands. Values that come from users go in as parameters
// (":name"), never as macros.
#pragma once

#include <memory>

#include "Classes.h"
#include "KxComponentBase.h"
#include "KxDBUtils.h"
#include "db/DBTables.h"

namespace kx {
using namespace vcl;

// Finds the names marked by Marker in Text outside quoted texts ('...' and
// "...", not told apart) and adds one parameter per new name to List (may
// be null): with Macro a string input parameter whose value is "0=0",
// otherwise one of type ftUnknown. A name ends at a character for which
// NameDelimiter holds or one of ExtraDelimiters; a name written in quotes
// right after the marker may hold blanks and is kept without its quotes. A
// doubled marker starts no name and a marker followed by no name (as in
// "a % b") is left alone. Text is rewritten: each reference becomes "?" and
// a doubled marker one marker. A Marker of 0 finds nothing.
void CreateQueryParams(TParams* List, String& Text, bool Macro, Char Marker, const String& ExtraDelimiters);

enum TQueryOpenStatus { qsOpened, qsExecuted, qsFailed };
VCL_DECLARE_ENUM(TQueryOpenStatus)

// A TQuery whose published SQL is a pattern with macros (%Name by default):
// the framework query's own text is the pattern with every macro replaced
// by its value, made again on every change of the pattern and before every
// open, ExecSQL and Prepare. A macro is replaced where it is written as in
// its first occurrence (%Name or %"Name with blanks"), outside quoted
// texts, followed by a name delimiter, '.' or the end of the line; a value
// is not searched again for its own macro.
class TKxQuery : public TQuery {
  VCL_DECLARE_CLASS(TKxQuery, TQuery)
 public:
  explicit TKxQuery(TComponent* AOwner = nullptr);
  ~TKxQuery() override;

  // The pattern (hides TQuery::SQL, which is the expanded statement).
  TStrings* SQL() const { return FPattern.get(); }
  TStrings* GetSQL() const { return FPattern.get(); }
  void SetSQL(TStrings* Value);
  // Processes a pattern read from a form file first.
  TParams* Macros() const;
  TParams* GetMacros() const { return Macros(); }
  void SetMacros(TParams* Value);
  Char MacroChar() const { return FMacroChar; }
  Char GetMacroChar() const { return FMacroChar; }
  void SetMacroChar(Char Value);
  TQueryOpenStatus OpenStatus() const { return FOpenStatus; }

  // The macro of that name; EDatabaseError when there is none.
  TParam* MacroByName(const String& Value);
  Integer GetMacroCount() { return Macros()->Count(); }
  // The expanded statement (as it stands when expansion fails).
  String GetRealSQL();
  void ExpandMacros();
  void Expand(TStrings* Lines);
  void RecreateMacros();
  void CreateMacros(TParams* List, String& Text);
  // Opens; a statement that gives no rows runs instead (ChangeLive: a
  // refused live request is dropped and the open tried once more).
  void OpenOrExec(bool ChangeLive);
  // Runs the expanded text as it stands, unprepared, without a cursor.
  void ExecDirect();
  void ExecSQL();
  void Prepare();

  TQuillAboutInfo GetAboutQuill() const { return qaiAbout; }
  void SetAboutQuill(TQuillAboutInfo) {}

 protected:
  void Loaded() override;
  void OpenCursor(bool InfoQuery) override;
  void InternalFirst() override;
  TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) override;

 private:
  void PatternChanged(TObject* Sender);
  void QueryTextChanged(TObject* Sender);
  String ExpandLine(const String& Line) const;

  std::unique_ptr<TStringList> FPattern;
  std::unique_ptr<TParams> FMacros;
  TNotifyEvent FSavedChange;
  TQueryOpenStatus FOpenStatus = qsFailed;
  Char FMacroChar = '%';
  mutable bool FStreamPattern = false;
  bool FPatternChanged = false;
  bool FMarkerChanged = false;  // the next expansion runs even without macros
  bool FExpanding = false;
};

enum TScriptAction { saFail, saAbort, saRetry, saIgnore, saContinue };
VCL_DECLARE_ENUM(TScriptAction)
using TScriptErrorEvent =
    TEvent<void(TObject* Sender, EDatabaseError* E, Integer LineNo, Integer StatementNo, TScriptAction& Action)>;

// Runs a script line by line: a statement ends at a line holding only Term,
// or (SemicolonTerm) at the first ';' of a line. Statements take the
// script's ":name" parameters by name and pass through the macro expansion
// of the inner TKxQuery.
class TKxSQLScript : public TKxComponent {
  VCL_DECLARE_CLASS(TKxSQLScript, TKxComponent)
 public:
  explicit TKxSQLScript(TComponent* AOwner = nullptr);
  ~TKxSQLScript() override;

  void ExecSQL() { ExecStatement(-1); }
  // Runs statement StatementNo (from 0; -1 runs all).
  void ExecStatement(Integer StatementNo);
  TParam* ParamByName(const String& Value);
  Integer GetParamsCount() const { return FParams->Count(); }
  String GetText() const { return FSQL->Text(); }
  TDatabase* GetDatabase() const { return FRunDatabase ? FRunDatabase : FQuery->Database(); }
  TSession* GetDBSession() const { return FQuery->DBSession(); }
  TKxQuery* Query() const { return FQuery; }

  String GetDatabaseName() const { return FQuery->DatabaseName(); }
  void SetDatabaseName(const String& Value) { FQuery->SetDatabaseName(Value); }
  String GetSessionName() const { return FQuery->SessionName(); }
  void SetSessionName(const String& Value) { FQuery->SetSessionName(Value); }
  bool IgnoreParams() const { return FIgnoreParams; }
  void SetIgnoreParams(bool Value) { FIgnoreParams = Value; }
  bool SemicolonTerm() const { return FSemicolonTerm; }
  void SetSemicolonTerm(bool Value) { FSemicolonTerm = Value; }
  Char Term() const { return FTerm; }
  void SetTerm(Char Value) { FTerm = Value; }
  TStrings* SQL() const { return FSQL.get(); }
  void SetSQL(TStrings* Value);
  TParams* Params() const { return FParams.get(); }
  void SetParams(TParams* Value) { FParams->AssignValues(Value); }
  bool Transaction() const { return FTransaction; }
  void SetTransaction(bool Value) { FTransaction = Value; }

  TNotifyEvent BeforeExec, AfterExec;
  TScriptErrorEvent OnScriptError;

 protected:
  void DefineProperties(TFiler* Filer) override;
  virtual void ExecuteScript(Integer StatementNo);

 private:
  void SQLChanged(TObject* Sender);
  void CreateParams();
  void CheckExecQuery(Integer LineNo, Integer StatementNo);

  TKxQuery* FQuery;  // owned (as a component)
  TDatabase* FRunDatabase = nullptr;  // while a run holds it open
  std::unique_ptr<TStringList> FSQL;
  std::unique_ptr<TParams> FParams;
  Char FTerm = '/';
  bool FIgnoreParams = false;
  bool FSemicolonTerm = true;
  bool FTransaction = false;
};

enum TRunQueryMode { rqOpen, rqExecute, rqExecDirect, rqOpenOrExec };
VCL_DECLARE_ENUM(TRunQueryMode)

// Opens or runs one engine dataset in a worker thread, then frees itself.
// The dataset's controls stay disabled from creation until the thread ends;
// errors are shown in the GUI thread (the application's OnException, else
// its error display). While it runs nothing else may use the dataset or
// its database. Freeing the dataset, its database or the form that owns
// them stops the statement running on the worker's connection and waits
// for the thread; a thread that has not begun its work then does none, and
// what the work raised is not shown. Once the work is over the thread only
// reports, so a handler may free the dataset it is handed. A mode the dataset
// cannot run in is reported as an error.
class TKxQueryThread : public TThread {
  VCL_DECLARE_CLASS(TKxQueryThread, TThread)
 public:
  // Starts at once unless CreateSuspended (then the caller calls Start).
  TKxQueryThread(TBDEDataSet* Data, TRunQueryMode RunMode, bool Prepare, bool CreateSuspended);
  ~TKxQueryThread() override;
  TBDEDataSet* DataSet() const { return FData; }

  struct TRun;

 protected:
  void DoTerminate() override;
  void Execute() override;
  virtual void ModeError();
  virtual void HandleException();
  void DoHandleException();

 private:
  TBDEDataSet* FData;
  TRunQueryMode FMode;
  bool FPrepare;
  std::unique_ptr<Exception> FException;
  std::shared_ptr<TRun> FRun;
};

}  // namespace kx
