// A dataset that runs a query-by-example text through the engine's QBE
// language. QBE has no bound parameters, so the component has its own:
// names marked by StartParam ('#') are collected into Params, and their
// values are written into the text each time the query is prepared. A
// text value goes in as a quoted QBE text (taken literally), so a value
// cannot change the query's form; a value with a line break is refused.
#pragma once

#include <memory>

#include "Classes.h"
#include "KxComponentBase.h"
#include "db/BDE.h"
#include "db/DBTables.h"

namespace kx {
using namespace vcl;

// The kinds of QBE check marks, for programs that build QBE text (scoped:
// ctNone is also a commit mode of the data utilities).
enum class TCheckType { ctNone, ctCheck, ctCheckPlus, ctCheckDesc, ctCheckGroup };

enum TUpdateMode { upWhereAll, upWhereChanged, upWhereKeyOnly };
VCL_DECLARE_ENUM(TUpdateMode)

class TKxQBEQuery : public TDBDataSet {
  VCL_DECLARE_CLASS(TKxQBEQuery, TDBDataSet)
 public:
  explicit TKxQBEQuery(TComponent* AOwner = nullptr);
  ~TKxQBEQuery() override;

  void Prepare();
  void UnPrepare();
  bool Prepared() const { return FPrepared; }
  void SetPrepare(bool Value);
  // Runs the query without an answer (a Delete query); the dataset must
  // be closed.
  void ExecQBE();
  // Closes and opens again, back on the record it was on when possible.
  void RefreshQuery();
  TParam* ParamByName(const String& Value) { return FParams->ParamByName(Value); }
  Integer GetParamsCount() const { return FParams->Count(); }
  // Every QBE line followed by one blank.
  String GetQBEText() const;
  // The rows the last run changed; -1 when unknown.
  Integer GetRowsAffected();
  // The text the engine is given: the lines with the parameter values
  // written in.
  String ExpandedText() const;

  // Provider hooks.
  TParams* PSGetParams() { return FParams.get(); }
  void PSSetParams(TParams* AParams);
  void PSExecute() { ExecQBE(); }
  void PSSetCommandText(const String& CommandText);

  bool AutoRefresh() const { return FAutoRefresh; }
  bool GetAutoRefresh() const { return FAutoRefresh; }
  void SetAutoRefresh(bool Value) { FAutoRefresh = Value; }
  bool AuxiliaryTables() const { return FAuxiliaryTables; }
  bool GetAuxiliaryTables() const { return FAuxiliaryTables; }
  void SetAuxiliaryTables(bool Value);
  bool ParamCheck() const { return FParamCheck; }
  bool GetParamCheck() const { return FParamCheck; }
  void SetParamCheck(bool Value) { FParamCheck = Value; }
  Char StartParam() const { return FStartParam; }
  Char GetStartParam() const { return FStartParam; }
  void SetStartParam(Char Value);
  TStrings* QBE() const { return FQBE.get(); }
  TStrings* GetQBE() const { return FQBE.get(); }
  void SetQBE(TStrings* Value);
  bool BlankAsZero() const { return FBlankAsZero; }
  bool GetBlankAsZero() const { return FBlankAsZero; }
  void SetBlankAsZero(bool Value);
  TParams* Params() const { return FParams.get(); }
  TParams* GetParams() const { return FParams.get(); }
  // Copies the values only, by name.
  void SetParams(TParams* Value) { FParams->AssignValues(Value); }
  bool RequestLive() const { return FRequestLive; }
  bool GetRequestLive() const { return FRequestLive; }
  void SetRequestLive(bool Value);
  TUpdateMode UpdateMode() const { return FUpdateMode; }
  TUpdateMode GetUpdateMode() const { return FUpdateMode; }
  void SetUpdateMode(TUpdateMode Value) { FUpdateMode = Value; }
  bool Constrained() const { return FConstrained; }
  bool GetConstrained() const { return FConstrained; }
  void SetConstrained(bool Value);

 protected:
  void DefineProperties(TFiler* Filer) override;
  void* CreateHandle() override;
  void Loaded() override;
  bool KeepsDatabase() const override { return FPrepared; }
  void OpenCursor(bool InfoQuery) override;
  void CloseCursor() override;
  void DatabaseGone() override;
  void Disconnect();

 private:
  void QueryChanged(TObject* Sender);
  void CreateParams(TParams* List, String& Text);
  void SetPrepared(bool Value);
  void FreeStatement();
  void ReleaseKeptDatabase();
  void ReplaceParams(TStrings* Lines) const;

  std::unique_ptr<TStringList> FQBE;
  std::unique_ptr<TParams> FParams;
  hDBIStmt FStmt = nullptr;
  TDatabase* FPrepDb = nullptr;  // held while prepared
  TDatabase* FKeptDb = nullptr;  // still holds this closed, prepared query
  String FText;                  // the text as last scanned
  Integer FRowsAffected = -1;
  TUpdateMode FUpdateMode = upWhereAll;
  Char FStartParam = '#';
  bool FPrepared = false;
  bool FAutoRefresh = false;
  bool FAuxiliaryTables = true;
  bool FParamCheck = true;
  bool FBlankAsZero = false;
  bool FRequestLive = false;
  bool FConstrained = false;
};

}  // namespace kx
