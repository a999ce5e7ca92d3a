// The formula parser: one arithmetic formula evaluated in 80-bit floating
// point by a table-driven shift/reduce parser.
#pragma once

#include <memory>
#include <unordered_map>

#include "Classes.h"
#include "KxTypes.h"
#include "vcl/ComCtrls.TreeView.h"

namespace kx {

enum TokenTypes { ttPlus, ttMinus, ttTimes, ttDivide, ttExpo, ttOParen, ttCParen, ttNum, ttFunc, ttEol, ttBad, ttErr, ttModu };
VCL_DECLARE_ENUM(TokenTypes)

// One entry of the parser stack: a state and the value or function name of
// the symbol it stands for.
struct TokenRec {
  Byte State = 0;
  Extended Value = 0;
  char FunctionName[6] = {};  // upper case, at most 5 characters
};

// 0 none, 1 stack full, 2 unused, 3 operand expected, 4 operator or end
// expected, 5 "(" expected after a function, 6 operator or ")" expected,
// 7 a number that does not convert.
using ErrorRange = Byte;

using TGetVarEvent = TEvent<void(TObject* Sender, String VarName, Extended& Value, bool& Found)>;
using TParseErrorEvent = TEvent<void(TObject* Sender, Integer ParseError)>;

class TKxMathParser : public TComponent {
  VCL_DECLARE_CLASS(TKxMathParser, TComponent)
 public:
  explicit TKxMathParser(TComponent* AOwner);
  ~TKxMathParser() override;

  // Evaluates ParseString; ResultValue, Failed and, after a syntax error,
  // ScanPos (the start of the offending token) tell the outcome.
  void Parse();

  const String& GetParseString() const { return FParseString; }
  void SetParseString(const String& V) { FParseString = V; }
  Extended ResultValue() const { return FResultValue; }
  bool Failed() const { return FFailed; }
  Integer ScanPos() const { return FScanPos; }  // 1-based
  ErrorRange SyntaxError() const { return FSyntaxError; }
  bool MathError() const { return FMathError; }

  TGetVarEvent OnGetVar;
  TParseErrorEvent OnParseError;

  static constexpr Integer StackSize = 15;

 protected:
  TokenTypes NextToken();
  bool IsFunc(const String& S);
  bool IsVar(Extended& Value);
  void Push(const TokenRec& Token);
  // Takes Count entries off the stack; the lowest of them.
  const TokenRec* Pop(Integer Count);
  void Shift(Word State);
  void Reduce(Word Reduction);
  Word GotoState(Word Production) const;

 private:
  String FParseString;
  Integer FScanPos = 1;
  Integer FTokenStart = 1;
  Extended FResultValue = 0;
  bool FFailed = false;
  bool FMathError = false;
  TokenRec FCurrToken;  // the look-ahead token's value or function name
  TokenRec FStack[StackSize];
  Integer FStackTop = 0;
  ErrorRange FSyntaxError = 0;
  Integer FTokenLength = 0;
  TokenTypes FLookAhead = ttEol;
  String FIdent;
  // Ends with the parser: a handler that frees the parser ends Parse.
  std::shared_ptr<bool> FAlive;
};

// ---------------------------------------------------------------------------
// The formula outline: a tree view whose "name=expression" nodes are
// recalculated on Enter, each result written into the node's first child.
// ---------------------------------------------------------------------------
class TKxVekTreeView;

// The eleven shortcuts of the outline; the tree view sets their defaults.
class TTreeKeyMappings : public TPersistent {
  VCL_DECLARE_CLASS(TTreeKeyMappings, TPersistent)
 public:
  void Assign(TPersistent* Source) override;

  TShortCut GetAddChildNode() const { return FAddChildNode; }
  void SetAddChildNode(TShortCut V) { FAddChildNode = V; }
  TShortCut GetAddNode() const { return FAddNode; }
  void SetAddNode(TShortCut V) { FAddNode = V; }
  TShortCut GetInsertNode() const { return FInsertNode; }
  void SetInsertNode(TShortCut V) { FInsertNode = V; }
  TShortCut GetDeleteNode() const { return FDeleteNode; }
  void SetDeleteNode(TShortCut V) { FDeleteNode = V; }
  TShortCut GetDuplicateNode() const { return FDuplicateNode; }
  void SetDuplicateNode(TShortCut V) { FDuplicateNode = V; }
  TShortCut GetEditNode() const { return FEditNode; }
  void SetEditNode(TShortCut V) { FEditNode = V; }
  TShortCut GetFindNode() const { return FFindNode; }
  void SetFindNode(TShortCut V) { FFindNode = V; }
  TShortCut GetLoadTree() const { return FLoadTree; }
  void SetLoadTree(TShortCut V) { FLoadTree = V; }
  TShortCut GetSaveTree() const { return FSaveTree; }
  void SetSaveTree(TShortCut V) { FSaveTree = V; }
  TShortCut GetSaveTreeAs() const { return FSaveTreeAs; }
  void SetSaveTreeAs(TShortCut V) { FSaveTreeAs = V; }
  TShortCut GetCloseTree() const { return FCloseTree; }
  void SetCloseTree(TShortCut V) { FCloseTree = V; }

 private:
  TShortCut FAddChildNode = 0, FAddNode = 0, FInsertNode = 0, FDeleteNode = 0, FDuplicateNode = 0, FEditNode = 0,
            FFindNode = 0, FLoadTree = 0, FSaveTree = 0, FSaveTreeAs = 0, FCloseTree = 0;
};

class TKxVekTreeView : public TTreeView {
  VCL_DECLARE_CLASS(TKxVekTreeView, TTreeView)
 public:
  explicit TKxVekTreeView(TComponent* AOwner);
  ~TKxVekTreeView() override;

  TTreeKeyMappings* GetKeyMappings() const { return FKeyMappings.get(); }
  // Takes over the values of V; the tree view keeps its own mappings.
  void SetKeyMappings(TTreeKeyMappings* V);
  bool GetKeyMappingsEnabled() const { return FKeyMappingsEnabled; }
  void SetKeyMappingsEnabled(bool V) { FKeyMappingsEnabled = V; }
  bool GetColorFormulas() const { return FColorFormulas; }
  // The colour settings repaint the outline.
  void SetColorFormulas(bool V);
  TColor GetFormuleColor() const { return FFormuleColor; }
  void SetFormuleColor(TColor V);
  String GetFileName() const { return FFileName; }
  void SetFileName(const String& V) { FFileName = V; }
  String GetDefaultExt() const { return FDefaultExt; }
  void SetDefaultExt(const String& V) { FDefaultExt = V; }

  // The node actions the shortcuts run.
  void DoAddNode();
  void DoAddChildNode();
  void DoInsertNode();
  void DoDeleteNode();
  void DoEditNode();
  void DuplicateNode();
  // Copies the texts of Source's subtree under Dest.
  void NodeDuplicate(TTreeNodes* Tree, TTreeNode* Source, TTreeNode* Dest);
  void DoFindNode();
  void DoLoadTree();
  void DoSaveTree();
  void DoSaveTreeAs();
  void DoCloseTree();
  // Every formula node gets its result. A formula that names a later
  // formula node sees that node's new result (it is worked out first); a
  // formula that depends on itself, a syntax error or an arithmetic failure
  // (division by zero, logarithm of zero ...) shows the recalculate error
  // and stops the recalculation.
  void Recalculate();
  void SetupKeyMappings();
  // Whether a text is drawn and opened as a link ("http://", "mailto:").
  static bool IsLinkText(const String& S);

 protected:
  void KeyPress(Char& Key) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  void DblClick() override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void DragOver(TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) override;
  void DragDrop(TObject* Source, Integer X, Integer Y) override;
  // Links and formulas are drawn by DoCustomDrawItem unless the application
  // assigned OnCustomDrawItem (or OnAdvancedCustomDrawItem), which then
  // replaces that drawing.
  bool IsCustomDrawn(TCustomDrawTarget Target, TCustomDrawStage Stage) override;
  bool CustomDrawItem(TTreeNode* Node, TCustomDrawState State, TCustomDrawStage Stage, bool& PaintImages) override;
  void DoCustomDrawItem(TCustomTreeView* Sender, TTreeNode* Node, TCustomDrawState State, bool& DefaultDraw);
  void ParserGetVar(TObject* Sender, String VarName, Extended& Value, bool& Found);
  void ParserParseError(TObject* Sender, Integer ParseError);

 private:
  struct TRecalc;
  void ParseVariables();
  void SaveOutline(const String& Name);
  std::unique_ptr<TTreeKeyMappings> FKeyMappings;
  std::unique_ptr<TKxMathParser> FParser;
  std::unique_ptr<TStringList> FVarList;
  // The variable list by lower-cased name (the first node of each name), so
  // a look-up does not walk the list.
  std::unordered_map<String, TTreeNode*> FVarIndex;
  bool FKeyMappingsEnabled = true;
  bool FColorFormulas = true;
  TColor FFormuleColor = clBlack;
  String FFileName;
  String FDefaultExt = "txt";
  String FSearchText;
  bool FParseError = false;
  TRecalc* FRecalc = nullptr;  // the recalculation under way
};

}  // namespace kx
