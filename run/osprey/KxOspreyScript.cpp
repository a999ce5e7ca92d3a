// The script component.
#include "KxOspreyScript.h"

#include "SysUtils.h"

namespace kx {

namespace {

// The internal query passes statement texts on as they stand: a colon in a
// procedure body is not a parameter.
class TScriptQuery : public TKxOspreyQuery {
 public:
  // A failing statement stops the run but undoes nothing: the statements
  // before it stay executed in the transaction.
  TScriptQuery() : TKxOspreyQuery(nullptr) {
    FParseParams = false;
    OnError = etmStayIn;
    // A SELECT's rows are read through and dropped, not kept.
    CachedFetch = false;
  }
};

// A string literal's text: the quotes removed and doubled quotes undoubled.
String Unquote(const String& Literal) {
  if (Literal.size() < 2) return String();
  const char Q = Literal.front();
  String R;
  for (size_t i = 1; i + 1 < Literal.size(); ++i) {
    R += Literal[i];
    if (Literal[i] == Q && Literal[i + 1] == Q) ++i;
  }
  return R;
}

// Byte offsets where the script's lines start, split as the scanner splits
// them (LF, CR, CR LF or character 0).
std::vector<size_t> LineStarts(const String& Text) {
  std::vector<size_t> R{0};
  for (size_t i = 0; i < Text.size(); ++i) {
    const char C = Text[i];
    if (C == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
    if (C == '\r' || C == '\n' || C == '\0') R.push_back(i + 1);
  }
  return R;
}

// Where a statement's text ends: just past its semicolon, from the line and
// column the parser stamped it with.
size_t EndOf(const TSQLNode* N, const std::vector<size_t>& Starts, size_t Size) {
  if (N->Line < 0 || size_t(N->Line) >= Starts.size()) return Size;
  return std::min(Size, Starts[size_t(N->Line)] + size_t(std::max<Integer>(N->Column, 0)));
}

}  // namespace

VCL_CLASS_EX(TKxOspreyScript, TKxOspreyComponent, &DefaultFactory<TKxOspreyScript>, {
  using C = TKxOspreyScript;
  Published<C>(Rec)
      .Prop("Transaction", &C::GetTransaction, &C::SetTransaction)
      .Prop("Script", &C::GetScript, &C::SetScript)
      .Prop("AutoDDL", &C::AutoDDL).Default(1)
      .Prop("OnParse", &C::OnParse);
})

TKxOspreyScript::TKxOspreyScript(TComponent* AOwner)
    : TKxOspreyComponent(AOwner), FQuery(new TScriptQuery()), FScript(new TStringList()) {}

TKxOspreyScript::~TKxOspreyScript() {
  delete FQuery;
  delete FScript;
}

String MaskScriptPasswords(const TSQLNode* Statement, const String& Text) {
  std::vector<const TSQLNode*> Secrets;
  auto Scan = [&](const TSQLNode* N) {
    for (Integer i = 0; i < N->GetNodCount(); ++i)
      if (N->GetNodeArg(i)->NodeType == TSQLNodeType::NodePassWord) Secrets.push_back(N->GetNodeArg(i));
  };
  if (Statement->NodeType == TSQLNodeType::NodeConnect) Scan(Statement);
  if (Statement->NodeType == TSQLNodeType::NodeCreateDatabase && Statement->GetNodCount() > 0)
    Scan(Statement->GetNodeArg(0));
  // Every place the password's literal stands, not only the one right after
  // the keyword: a comment may stand between them, and the same literal
  // elsewhere in the statement is the same secret.
  String R = Text;
  for (const TSQLNode* S : Secrets) {
    const String& Lit = S->Value;
    if (Lit.empty()) continue;
    for (size_t p = R.find(Lit); p != String::npos; p = R.find(Lit, p + 6)) R.replace(p, Lit.size(), "'****'");
  }
  return R;
}

TKxOspreyDataBase* TKxOspreyScript::RequireDataBase() const {
  if (!FQuery->GetTransaction()) throw Exception(EOsprey_TRANSACTIONNOTDEF);
  TKxOspreyDataBase* D = FQuery->FindDataBase();
  if (!D) throw Exception(EOsprey_DATABASENOTDEF);
  return D;
}

void TKxOspreyScript::ExecuteScript() {
  const String Text = FScript->Text();
  struct TCloser {
    TKxOspreyQuery* Q;
    ~TCloser() {
      try {
        Q->Close(etmStayIn);
      } catch (...) {
      }
    }
  } Closer{FQuery};
  const TSQLScriptParts Parts = SplitSQLScript(Text);
  const Integer Count = Parts.Root->GetNodCount();
  for (Integer i = 0; i < Count; ++i) {
    const TSQLNode* N = Parts.Root->GetNodeArg(i);
    const String& Slice = Parts.Texts[size_t(i)];
    if (OnParse) OnParse(this, N->NodeType, MaskScriptPasswords(N, Slice), i, Count);
    Run(N, Slice);
  }
}

TSQLScriptParts SplitSQLScript(const String& Text) {
  TSQLScriptParts R;
  R.Root = ParseSQLScript(Text);
  const std::vector<size_t> Starts = LineStarts(Text);
  size_t From = 0;
  for (Integer i = 0; i < R.Root->GetNodCount(); ++i) {
    const size_t To = std::max(From, EndOf(R.Root->GetNodeArg(i), Starts, Text.size()));
    R.Texts.push_back(Text.substr(From, To - From));
    From = To;
  }
  return R;
}

void TKxOspreyScript::Run(const TSQLNode* N, const String& Text) {
  using NT = TSQLNodeType;
  auto Exec = [&](TEndTransMode Mode) {
    FQuery->GetSQL()->SetText(Trim(Text));
    FQuery->ExecSQL();
    FQuery->Close(Mode);
  };
  switch (N->NodeType) {
    case NT::NodeSelect:
      // A query is opened as a cursor and read to its end, as isql reads it:
      // a selectable procedure does the work of every row, and a row that
      // fails stops the script.
      FQuery->GetSQL()->SetText(Trim(Text));
      for (FQuery->Open(); !FQuery->GetEof();) FQuery->Next();
      FQuery->Close(etmStayIn);
      break;
    case NT::NodeInsert: case NT::NodeUpdateSearched: case NT::NodeUpdatePositioned:
    case NT::NodeDeleteSearched: case NT::NodeDeletePositioned:
    // A procedure call changes data and defines nothing. Savepoints live in
    // the transaction: committing after them would destroy them.
    case NT::NodeInvokeProcedure:
    case NT::NodeSavepointSet: case NT::NodeSavepointRelease: case NT::NodeSavepointUndo:
      Exec(etmStayIn);
      break;
    case NT::NodeSetTransaction:
      // Starts the script's transaction with the statement's parameters;
      // one already running is committed first, as isql does.
      RequireDataBase();
      FQuery->Close(etmStayIn);
      if (FQuery->GetTransaction()->GetInTransaction()) FQuery->GetTransaction()->Commit();
      FQuery->GetTransaction()->BeginTransactionWith(Trim(Text));
      break;
    case NT::NodeCommit:
      RequireDataBase();
      FQuery->GetTransaction()->Commit();
      break;
    case NT::NodeRollback:
      RequireDataBase();
      FQuery->GetTransaction()->RollBack();
      break;
    case NT::NodeCreateDatabase: {
      TKxOspreyDataBase* D = RequireDataBase();
      D->SetConnected(false);
      if (!D->Lib()->Loaded() && !D->Lib()->Load(D->GetLibraryName()))
        throw Exception(Format(EOsprey_CANTLOADLIB, {D->GetLibraryName()}));
      {
        TKxOspreyGuard G(D);
        isc_tr_handle None = 0;
        D->Lib()->DSQLExecuteImmediate(D->DbHandle(), None, Text, Word(D->GetSQLDialect()));
      }
      if (N->GetNodCount() > 0) {
        const TSQLNode* L = N->GetNodeArg(0);
        for (Integer i = 0; i < L->GetNodCount(); ++i) {
          const TSQLNode* C = L->GetNodeArg(i);
          if (C->NodeType == NT::NodeName) D->SetDatabaseName(Unquote(C->Value));
          if (C->NodeType == NT::NodeUsername) D->SetUserName(Unquote(C->Value));
          if (C->NodeType == NT::NodePassWord) D->SetPassWord(Unquote(C->Value));
        }
      }
      break;
    }
    case NT::NodeConnect: {
      TKxOspreyDataBase* D = FQuery->FindDataBase();
      if (!D) throw Exception(EOsprey_DATABASENOTDEF);
      D->SetConnected(false);
      D->SetDatabaseName(Unquote(N->GetNodeArg(0)->Value));
      D->SetUserName(Unquote(N->GetNodeArg(1)->Value));
      D->SetPassWord(Unquote(N->GetNodeArg(2)->Value));
      D->SetConnected(true);
      break;
    }
    case NT::NodeSetNames: {
      TKxOspreyDataBase* D = RequireDataBase();
      for (Integer c = 0; c < CharacterSetCount; ++c)
        if (SameText(N->Value, CharacterSetStr[c])) {
          D->SetCharacterSet(TCharacterSet(c));
          return;
        }
      throw Exception(EOsprey_PARSESETNAMES);
    }
    case NT::NodeSetSqlDialect: {
      TKxOspreyDataBase* D = RequireDataBase();
      Integer Dialect = 0;
      if (!TryStrToInt(N->Value, Dialect)) throw Exception(EOsprey_PARSESQLDIALECT);
      D->SetSQLDialect(Dialect);
      break;
    }
    case NT::NodeSetAutoDDL: {
      const String V = UpperCase(N->Value);
      if (V == "ON")
        AutoDDL = true;
      else if (V == "OFF")
        AutoDDL = false;
      else
        throw Exception(EOsprey_BADAUTODLL);
      break;
    }
    default:
      Exec(AutoDDL ? etmCommit : etmStayIn);
      break;
  }
}

}  // namespace kx
