// SQL scripts: the scanner, the parse tree and the grammar that turns a whole
// script into one node per statement, each stamped with where its text ends.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string_view>
#include <vector>

#include "KxOspreyLib.h"

namespace kx {

enum class TSQLNodeType : uint8_t {
  NodeList, NodeSelect, NOdeAlterException, NodeAlterTable, NodeAlterTrigger, NodeAlterProcedure,
  NodeAlterDatabase, NodeAlterDomain, NodeAlterIndex, NodeReadBlob, NodeInsertBlob, NodeCommit,
  NodeRollback, NodeCreateException, NodeCreateIndex, NodeCreateProcedure, NodeCreateTable,
  NodeCreateTrigger, NodeCreateView, NodeCreateGenerator, NodeCreateDatabase, NodeCreateDomain,
  NodeCreateShadow, NodeCreateRole, NodeDeclareFilter, NodeDeclareFunction, NodeDeleteSearched,
  NodeDeletePositioned, NodeDropException, NodeDropIndex, NodeDropProcedure, NodeDropTable,
  NodeDropTrigger, NodeDropView, NodeDropFilter, NodeDropDomain, NodeDropExternal, NodeDropShadow,
  NodeDropRole, NodeDropGenerator, NodeGrant, NodeRevoke, NodeInsert, NodeInvokeProcedure,
  NodeRecreateProcedure, NodeRecreateTable, NodeRecreateView, NodeReplace, NodeSavepointSet,
  NodeSavepointRelease, NodeSavepointUndo, NodeSetTransaction, NodeSetGenerator, NodeSetStatistics,
  NodeUpdateSearched, NodeUpdatePositioned, NodeDebug, NodeSetNames, NodeSetSqlDialect,
  NodeSetAutoDDL, NodeConnect, NodeName, NodeUsername, NodePassWord, NodePageSize, NodeLength,
  NodeCreateCollation, NodeCreateFunction, NodeAlterFunction,
  NodeCreatePackage, NodeCreatePackageBody, NodeComment
};

// Name of a node kind as the enumeration spells it ("NodeSelect").
String SQLNodeTypeName(TSQLNodeType Kind);

// One node of a parsed script. Owns its children; lists never nest: a list
// built over a list takes that list's children instead.
class TSQLNode {
 public:
  TSQLNode(TSQLNodeType Kind, std::vector<TSQLNode*> Children);
  ~TSQLNode();
  TSQLNode(const TSQLNode&) = delete;
  TSQLNode& operator=(const TSQLNode&) = delete;

  TSQLNodeType NodeType;
  TSQLNode* Parent = nullptr;
  Integer Index = -1;
  Integer Line = 0;      // zero-based line of the reader when the node was made
  Integer Column = 0;    // characters taken from that line
  Integer Position = 0;  // byte offset just past the last line loaded
  // Statements only: the byte offset just past the statement's semicolon.
  // Slicing from the previous statement's TextEnd to this one gives each
  // statement its own text, also when several share a line (Position gives
  // the first the whole line and the others nothing).
  Integer TextEnd = 0;
  String Value;

  // Appends a child as the constructor does (a list's children when both
  // are lists).
  void Add(TSQLNode* Child);
  // Counts and indexes are 32-bit: a long script has more than 65535
  // statements.
  Integer GetNodCount() const { return static_cast<Integer>(FChildren.size()); }
  TSQLNode* GetNodeArg(Integer Index) const;
  // Where the node's text starts: the stamp of the previous sibling, or the
  // parent's start for a first child, or the top of the text for a root.
  void GetPosFrom(Integer& ALine, Integer& AColumn, Integer& APosition) const;

 private:
  std::vector<TSQLNode*> FChildren;
};

// Scanner of script text. Lines are loaded whole: the line and column
// counters and the position follow the last line loaded. The text is lent
// and must outlive the lexer.
class TOspreyLexer {
 public:
  // Longest identifier, quoted identifier or number accepted.
  static constexpr size_t MaxTokenLength = 1023;
  // Token code of a character no rule takes or of a quote never closed.
  static int InvalidToken();

  explicit TOspreyLexer(std::string_view Source);
  // Next token code; 0 at the end of the input.
  int yylex();
  int NextToken();  // the same, for the generated parser
  // Text of the last token read (quotes and doubled quotes kept; CR LF and
  // CR inside a literal read as LF).
  String Text() const;
  std::string_view RawText() const { return FText; }
  Integer LineCounter() const { return FLine; }
  Integer ColumnCounter() const { return FColumn; }
  Integer SourcePosition() const { return static_cast<Integer>(FNextLine); }
  // Byte offset just past the last token read.
  Integer TokenEnd() const {
    return FText.data() ? static_cast<Integer>(FText.data() - FSource.data() + FText.size()) : 0;
  }

 private:
  struct TReader {
    size_t LineStart = 0, LineEnd = 0, Taken = 0, NextLine = 0;
    bool EolTaken = true;
    Integer Line = 0, Column = 0;
  };
  int Get();
  int Peek();
  void Skip() { Get(); }
  TReader Save() const;
  void Restore(const TReader& R);
  [[noreturn]] void TooLong() const;
  int Word(size_t From);
  int Quoted(char Quote, int Code, size_t From);

  std::string_view FSource;
  size_t FLineStart = 0, FLineEnd = 0, FTaken = 0, FNextLine = 0;
  bool FEolTaken = true;  // the line end of the loaded line was taken
  Integer FLine = 0, FColumn = 0;
  std::string_view FText;
};

// Parser of whole scripts over a lexer. yyparse answers 0 when the script
// was accepted and RootNode holds a NodeList of its statements (or nothing
// for an empty script), 1 when it was refused.
class TOspreyGrammar {
 public:
  // Deepest parser stack; a deeper script is refused. An error of the
  // scanner is raised by yyparse once the parser has freed its nodes.
  static constexpr int MaxDepth = 1024;

  explicit TOspreyGrammar(TOspreyLexer& ALexer) : Lexer(ALexer) {}
  int yyparse();
  TSQLNode* MakeNode(TSQLNodeType Kind, std::vector<TSQLNode*> Children, const String& Value = String());
  // Stamps the node with the reader's line, column and position now.
  void Stamp(TSQLNode* Node);

  TOspreyLexer& Lexer;
  std::unique_ptr<TSQLNode> RootNode;
  String LastMessage;  // message of the parser's own failure, if any
  std::exception_ptr LexerError;  // the scanner's error that ended the parse
};

// Parses a whole script; a refused or empty script raises EOspreyParser
// with the lexer's line and column counters at the point of failure.
std::unique_ptr<TSQLNode> ParseSQLScript(std::string_view Script);

}  // namespace kx
