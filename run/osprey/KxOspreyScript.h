// The script component: parses a whole SQL script and runs its statements
// one after another, handling the script's own commands (CONNECT, CREATE
// DATABASE, COMMIT, ROLLBACK, SET NAMES, SET SQL DIALECT, SET AUTODDL).
#pragma once

#include "KxOsprey.h"
#include "KxOspreySQLParser.h"

namespace kx {

using TOnParse = TEvent<void(TObject* Sender, TSQLNodeType NodeType, const String& Statement, Integer Position,
                             Integer Count)>;

class TKxOspreyScript : public TKxOspreyComponent {
  VCL_DECLARE_CLASS(TKxOspreyScript, TKxOspreyComponent)
 public:
  explicit TKxOspreyScript(TComponent* AOwner);
  ~TKxOspreyScript() override;

  TKxOspreyTransaction* GetTransaction() const { return FQuery->GetTransaction(); }
  void SetTransaction(TKxOspreyTransaction* Value) { FQuery->SetTransaction(Value); }
  TStrings* GetScript() const { return FScript; }
  void SetScript(TStrings* Value) { FScript->Assign(Value); }
  bool AutoDDL = true;
  // Fires before each statement runs. The text of a CONNECT or CREATE
  // DATABASE statement comes with its password masked.
  TOnParse OnParse;

  void ExecuteScript();

 private:
  void Run(const TSQLNode* Node, const String& Text);
  TKxOspreyDataBase* RequireDataBase() const;
  TKxOspreyQuery* FQuery;
  TStringList* FScript;
};

// A parsed script: its statement nodes and each one's text, from the end of
// the previous statement's semicolon to the end of its own (comments before
// a statement belong to it).
struct TSQLScriptParts {
  std::unique_ptr<TSQLNode> Root;
  std::vector<String> Texts;
};
TSQLScriptParts SplitSQLScript(const String& Text);

// The text of a statement with the literal of each PASSWORD clause, wherever
// it stands in the text, replaced by asterisks.
String MaskScriptPasswords(const TSQLNode* Statement, const String& Text);

}  // namespace kx
