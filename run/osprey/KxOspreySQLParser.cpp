/*
 * Builds the tree of statement nodes for a script and reports failures. ParseSQLScript sets up a
 * lexer and a grammar and runs yyparse, which drives the generated parser; nodes made through
 * MakeNode are stamped with the lexer's counters. Nodes own their children, and GetPosFrom finds
 * where a node starts from the stamps of the nodes before it.
 */
#include "KxOspreySQLParser.h"

#include <cassert>
#include <utility>

#include "KxOspreySQLGrammar.hpp"
#include "SysUtils.h"

namespace kx {

namespace {
// Indexed by the enumeration's value, so the order must match it. The assertion below catches a
// missing entry, not two swapped ones.
const char* const NodeTypeNames[] = {
    "NodeList", "NodeSelect", "NOdeAlterException", "NodeAlterTable", "NodeAlterTrigger", "NodeAlterProcedure",
    "NodeAlterDatabase", "NodeAlterDomain", "NodeAlterIndex", "NodeReadBlob", "NodeInsertBlob", "NodeCommit",
    "NodeRollback", "NodeCreateException", "NodeCreateIndex", "NodeCreateProcedure", "NodeCreateTable",
    "NodeCreateTrigger", "NodeCreateView", "NodeCreateGenerator", "NodeCreateDatabase", "NodeCreateDomain",
    "NodeCreateShadow", "NodeCreateRole", "NodeDeclareFilter", "NodeDeclareFunction", "NodeDeleteSearched",
    "NodeDeletePositioned", "NodeDropException", "NodeDropIndex", "NodeDropProcedure", "NodeDropTable",
    "NodeDropTrigger", "NodeDropView", "NodeDropFilter", "NodeDropDomain", "NodeDropExternal", "NodeDropShadow",
    "NodeDropRole", "NodeDropGenerator", "NodeGrant", "NodeRevoke", "NodeInsert", "NodeInvokeProcedure",
    "NodeRecreateProcedure", "NodeRecreateTable", "NodeRecreateView", "NodeReplace", "NodeSavepointSet",
    "NodeSavepointRelease", "NodeSavepointUndo", "NodeSetTransaction", "NodeSetGenerator", "NodeSetStatistics",
    "NodeUpdateSearched", "NodeUpdatePositioned", "NodeDebug", "NodeSetNames", "NodeSetSqlDialect",
    "NodeSetAutoDDL", "NodeConnect", "NodeName", "NodeUsername", "NodePassWord", "NodePageSize", "NodeLength",
    "NodeCreateCollation", "NodeCreateFunction", "NodeAlterFunction",
    "NodeCreatePackage", "NodeCreatePackageBody", "NodeComment"};
static_assert(sizeof(NodeTypeNames) / sizeof(NodeTypeNames[0]) == size_t(TSQLNodeType::NodeComment) + 1);
}  // namespace

String SQLNodeTypeName(TSQLNodeType Kind) {
  size_t I = static_cast<size_t>(Kind);
  return I < sizeof(NodeTypeNames) / sizeof(NodeTypeNames[0]) ? NodeTypeNames[I] : "?";
}

// Takes ownership of the children; a list passed to a list is deleted by Add, so its pointer must
// not be used afterwards.
TSQLNode::TSQLNode(TSQLNodeType Kind, std::vector<TSQLNode*> Children) : NodeType(Kind) {
  for (TSQLNode* Child : Children) Add(Child);
}

void TSQLNode::Add(TSQLNode* Child) {
  assert(Child);
  if (NodeType == TSQLNodeType::NodeList && Child->NodeType == TSQLNodeType::NodeList) {
    for (TSQLNode* Grand : Child->FChildren) {
      Grand->Parent = this;
      // Indexes continue after the present children: three statements added to a list of two get
      // 2, 3 and 4.
      Grand->Index = static_cast<Integer>(FChildren.size());
      FChildren.push_back(Grand);
    }
    // The grandchildren now belong to this node; without the clear, deleting Child would delete
    // them too.
    Child->FChildren.clear();
    delete Child;
    return;
  }
  Child->Parent = this;
  Child->Index = static_cast<Integer>(FChildren.size());
  FChildren.push_back(Child);
}

TSQLNode::~TSQLNode() {
  for (TSQLNode* Child : FChildren) delete Child;
}

// A wrong index is the caller's error: raised in every build, never a read
// beyond the children.
TSQLNode* TSQLNode::GetNodeArg(Integer AIndex) const {
  VCL_ASSERT(AIndex >= 0 && size_t(AIndex) < FChildren.size(), Format("Node index %d out of bounds", {AIndex}));
  return FChildren[size_t(AIndex)];
}

void TSQLNode::GetPosFrom(Integer& ALine, Integer& AColumn, Integer& APosition) const {
  if (Index < 0 || !Parent) {
    ALine = AColumn = APosition = 0;
  } else if (Index > 0) {
    const TSQLNode* Prev = Parent->GetNodeArg(Index - 1);
    ALine = Prev->Line;
    AColumn = Prev->Column;
    APosition = Prev->Position;
  } else {
    // A first child starts where its parent does, so the first child of the second statement gets
    // the first statement's stamp.
    Parent->GetPosFrom(ALine, AColumn, APosition);
  }
}

// The caller owns the returned node until Add hands it to a parent.
TSQLNode* TOspreyGrammar::MakeNode(TSQLNodeType Kind, std::vector<TSQLNode*> Children, const String& Value) {
  auto* N = new TSQLNode(Kind, std::move(Children));
  N->Value = Value;
  Stamp(N);
  return N;
}

void TOspreyGrammar::Stamp(TSQLNode* Node) {
  Node->Line = Lexer.LineCounter() - 1;
  Node->Column = Lexer.ColumnCounter() - 1;
  Node->Position = Lexer.SourcePosition();
}

int TOspreyGrammar::yyparse() {
  RootNode.reset();
  LastMessage.clear();
  LexerError = nullptr;
  int Result = kxsqlparse(*this) == 0 ? 0 : 1;
  if (LexerError) {
    // A scanner error outranks the parser's result, so a partial tree is dropped first. The
    // exchange leaves LexerError empty for the next run.
    RootNode.reset();
    std::rethrow_exception(std::exchange(LexerError, nullptr));
  }
  return Result;
}

std::unique_ptr<TSQLNode> ParseSQLScript(std::string_view Script) {
  TOspreyLexer Lexer(Script);
  TOspreyGrammar Grammar(Lexer);
  if (Grammar.yyparse() != 0 || !Grammar.RootNode) {
    EOspreyParser E(Lexer.LineCounter(), Lexer.ColumnCounter());
    // The parser's own limit says so; a plain syntax error keeps the
    // standard text.
    if (Grammar.LastMessage == "memory exhausted")
      E.SetMessage(Format("Script nested too deeply Line %d, Char %d", {E.Line, E.Column}));
    throw E;
  }
  // RootNode is a member, not a local variable, so it needs the explicit move.
  return std::move(Grammar.RootNode);
}

}  // namespace kx
