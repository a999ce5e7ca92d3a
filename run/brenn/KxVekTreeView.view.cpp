// The formula outline: node actions, shortcuts, links, dragging, drawing
// and the recalculation of its formulas.
#include <map>

#include "KxBrennConst.h"
#include "KxSysUtils.h"
#include "KxVekTreeView.h"
#include "SysUtils.h"
#include "TypInfo.h"
#include "gfx/Graphics.h"
#include "vcl/ComponentWatch.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "win/ShellAPI.h"
#include "win/Windows.h"

namespace kx {

// The same shortcut texts stand in SetupKeyMappings. A default changed here must be changed there
// too, or the declared default and the value a new tree view starts with drift apart.
VCL_CLASS_EX(TTreeKeyMappings, TPersistent, &DefaultFactory<TTreeKeyMappings>, {
  using M = TTreeKeyMappings;
  // The defaults are those the tree view gives its mappings.
  Published<M>(Rec)
      .Prop("AddChildNode", &M::GetAddChildNode, &M::SetAddChildNode).Default(TextToShortCut("Ctrl+Ins"))
      .Prop("AddNode", &M::GetAddNode, &M::SetAddNode).Default(TextToShortCut("Ctrl+Shift+Ins"))
      .Prop("InsertNode", &M::GetInsertNode, &M::SetInsertNode).Default(TextToShortCut("Shift+Ins"))
      .Prop("DeleteNode", &M::GetDeleteNode, &M::SetDeleteNode).Default(TextToShortCut("Shift+Del"))
      .Prop("DuplicateNode", &M::GetDuplicateNode, &M::SetDuplicateNode).Default(TextToShortCut("Ctrl+D"))
      .Prop("EditNode", &M::GetEditNode, &M::SetEditNode).Default(TextToShortCut("F2"))
      .Prop("FindNode", &M::GetFindNode, &M::SetFindNode).Default(TextToShortCut("Ctrl+F"))
      .Prop("LoadTree", &M::GetLoadTree, &M::SetLoadTree).Default(TextToShortCut("Ctrl+O"))
      .Prop("SaveTree", &M::GetSaveTree, &M::SetSaveTree).Default(TextToShortCut("Ctrl+S"))
      .Prop("SaveTreeAs", &M::GetSaveTreeAs, &M::SetSaveTreeAs).Default(TextToShortCut("Ctrl+Alt+S"))
      .Prop("CloseTree", &M::GetCloseTree, &M::SetCloseTree).Default(TextToShortCut("Ctrl+Alt+C"));
})

VCL_CLASS_EX(TKxVekTreeView, TTreeView, &DefaultFactory<TKxVekTreeView>, {
  using C = TKxVekTreeView;
  Published<C>(Rec)
      .RedeclareDefaults({{"DragMode", Int64(dmAutomatic)}})
      .Prop("KeyMappings", &C::GetKeyMappings, &C::SetKeyMappings)
      .Prop("KeyMappingsEnabled", &C::GetKeyMappingsEnabled, &C::SetKeyMappingsEnabled).Default(true)
      .Prop("ColorFormulas", &C::GetColorFormulas, &C::SetColorFormulas).Default(true)
      .Prop("FormuleColor", &C::GetFormuleColor, &C::SetFormuleColor).Type(TypeInfoColor()).Default(0)
      .Prop("FileName", &C::GetFileName, &C::SetFileName)
      .Prop("DefaultExt", &C::GetDefaultExt, &C::SetDefaultExt);
})

void TTreeKeyMappings::Assign(TPersistent* Source) {
  // A null Source gives a null cast as well, so it takes the same way to the base class as an
  // object of another class.
  auto* S = dynamic_cast<TTreeKeyMappings*>(Source);
  if (!S) {
    TPersistent::Assign(Source);
    return;
  }
  // The fields are copied one by one. A new shortcut needs a line here, one in SetupKeyMappings, a
  // published property and a row in the table of KeyUp.
  FAddChildNode = S->FAddChildNode;
  FAddNode = S->FAddNode;
  FInsertNode = S->FInsertNode;
  FDeleteNode = S->FDeleteNode;
  FDuplicateNode = S->FDuplicateNode;
  FEditNode = S->FEditNode;
  FFindNode = S->FFindNode;
  FLoadTree = S->FLoadTree;
  FSaveTree = S->FSaveTree;
  FSaveTreeAs = S->FSaveTreeAs;
  FCloseTree = S->FCloseTree;
}

namespace {

bool VekStartsWith(const String& S, const char* Prefix) {
  const size_t N = std::char_traits<char>::length(Prefix);
  return S.size() >= N && S.compare(0, N, Prefix) == 0;
}

// The name and the expression of a formula node's text.
bool VekSplitFormula(const String& Text, String& Name, String& Expr) {
  // Only the first "=" splits: "a=b=c" gives the name "a" and the expression "b=c". "=5" gives an
  // empty name; Recalculate still works it out, but ParseVariables does not list it. Without "="
  // both outputs keep their old values.
  const size_t Eq = Text.find('=');
  if (Eq == String::npos) return false;
  Name = Text.substr(0, Eq);
  Expr = Text.substr(Eq + 1);
  return true;
}

}  // namespace

// The state of one recalculation: which formula nodes have their new
// result, which are being worked out (waiting for the formulas they name),
// the formula the one being parsed needs first, and the first expression
// that failed.
struct TKxVekTreeView::TRecalc {
  // A node that is not in States has not been started yet, so absence is the third state.
  enum TState { Working, Done };
  std::map<TTreeNode*, TState> States;
  // Set by ParserGetVar in the middle of a parse and cleared by Recalculate before the next one.
  TTreeNode* Missing = nullptr;
  String FailedExpression;
  bool Failed = false;
};

TKxVekTreeView::TKxVekTreeView(TComponent* AOwner)
    : TTreeView(AOwner),
      FKeyMappings(std::make_unique<TTreeKeyMappings>()),
      FParser(std::make_unique<TKxMathParser>(nullptr)),
      FVarList(std::make_unique<TStringList>()) {
  // Parsing calls back into the tree view: ParserGetVar supplies the variables and
  // ParserParseError notes a syntax error for Recalculate.
  FParser->OnGetVar = TGetVarEvent::Bind<&TKxVekTreeView::ParserGetVar>(this);
  FParser->OnParseError = TParseErrorEvent::Bind<&TKxVekTreeView::ParserParseError>(this);
  // Matches FVarIndex, whose keys are lower-cased, so both treat "Rate" and "rate" as one name.
  FVarList->SetCaseSensitive(false);
  SetDragMode(dmAutomatic);
  SetupKeyMappings();
}

TKxVekTreeView::~TKxVekTreeView() = default;

void TKxVekTreeView::SetKeyMappings(TTreeKeyMappings* V) {
  // Copying the values keeps the object handed out by GetKeyMappings in place. Null and the tree
  // view's own mappings change nothing.
  if (V && V != FKeyMappings.get()) FKeyMappings->Assign(V);
}

void TKxVekTreeView::SetupKeyMappings() {
  TTreeKeyMappings* M = FKeyMappings.get();
  M->SetAddChildNode(TextToShortCut("Ctrl+Ins"));
  M->SetAddNode(TextToShortCut("Ctrl+Shift+Ins"));
  M->SetInsertNode(TextToShortCut("Shift+Ins"));
  M->SetDeleteNode(TextToShortCut("Shift+Del"));
  M->SetDuplicateNode(TextToShortCut("Ctrl+D"));
  M->SetEditNode(TextToShortCut("F2"));
  M->SetFindNode(TextToShortCut("Ctrl+F"));
  M->SetLoadTree(TextToShortCut("Ctrl+O"));
  M->SetSaveTree(TextToShortCut("Ctrl+S"));
  M->SetSaveTreeAs(TextToShortCut("Ctrl+Alt+S"));
  M->SetCloseTree(TextToShortCut("Ctrl+Alt+C"));
}

void TKxVekTreeView::SetColorFormulas(bool V) {
  // An unchanged value returns early and saves a repaint.
  if (V == FColorFormulas) return;
  FColorFormulas = V;
  Invalidate();
}

void TKxVekTreeView::SetFormuleColor(TColor V) {
  if (V == FFormuleColor) return;
  FFormuleColor = V;
  Invalidate();
}

bool TKxVekTreeView::IsLinkText(const String& S) { return VekStartsWith(S, "http://") || VekStartsWith(S, "mailto:"); }

// ---------------------------------------------------------------------------
// Node actions
// ---------------------------------------------------------------------------
void TKxVekTreeView::DoAddNode() {
  TTreeNodes* N = GetItems();
  N->BeginUpdate();
  TTreeNode* New = nullptr;
  try {
    // The new node becomes a sibling of the selected one. Unlike the child and insert actions,
    // this one goes on without a selection.
    New = N->Add(GetSelected(), RsNewNode);
  } catch (...) {
    // Each BeginUpdate needs its EndUpdate, also when adding throws; otherwise the node list would
    // stay in its update state.
    N->EndUpdate();
    throw;
  }
  N->EndUpdate();
  SetSelected(New);
}

void TKxVekTreeView::DoAddChildNode() {
  TTreeNode* Sel = GetSelected();
  if (!Sel) return;
  TTreeNode* New = GetItems()->AddChild(Sel, RsNewNode);
  SetSelected(New);
}

void TKxVekTreeView::DoInsertNode() {
  TTreeNode* Sel = GetSelected();
  if (!Sel) return;
  TTreeNodes* N = GetItems();
  N->BeginUpdate();
  TTreeNode* New = nullptr;
  try {
    // Insert puts the new node directly before the selected one, where Add appends it after the
    // last sibling.
    New = N->Insert(Sel, RsNewNode);
  } catch (...) {
    N->EndUpdate();
    throw;
  }
  N->EndUpdate();
  SetSelected(New);
}

void TKxVekTreeView::DoDeleteNode() {
  if (TTreeNode* Sel = GetSelected()) Sel->Delete();
}

void TKxVekTreeView::DoEditNode() {
  if (TTreeNode* Sel = GetSelected()) Sel->EditText();
}

void TKxVekTreeView::DuplicateNode() {
  TTreeNode* Sel = GetSelected();
  if (!Sel) return;
  // The copy must be a sibling and not a child of Sel, because NodeDuplicate relies on Dest lying
  // outside the subtree it reads. The selection stays on the original.
  TTreeNode* Copy = GetItems()->Add(Sel, Sel->GetText());
  NodeDuplicate(GetItems(), Sel, Copy);
}

void TKxVekTreeView::NodeDuplicate(TTreeNodes* Tree, TTreeNode* Source, TTreeNode* Dest) {
  // The copy lies outside Source's subtree (a later sibling), so walking
  // Source while adding to Dest never meets a node just added.
  for (TTreeNode* C = Source->GetFirstChild(); C; C = C->GetNextSibling()) {
    // Only the text is carried over. The recursion goes one call deeper for each level of the
    // outline.
    TTreeNode* D = Tree->AddChild(Dest, C->GetText());
    if (C->GetFirstChild()) NodeDuplicate(Tree, C, D);
  }
}

void TKxVekTreeView::DoFindNode() {
  TTreeNode* Sel = GetSelected();
  if (!Sel) return;
  // The input box handles messages while it is open, so the tree view may be destroyed meanwhile.
  // Watch is asked before any member is touched again.
  TComponentWatch Watch(this);
  const String Answer = InputBox(RsSearch, RsSearchFor, FSearchText);
  if (Watch.Gone() || Answer.empty()) return;
  FSearchText = Answer;
  const String Lower = LowerCase(Answer);
  // The dialog may have let the selected node go.
  Sel = GetSelected();
  // The search starts behind the selected node and does not wrap round. Running it again with the
  // remembered text therefore goes on to the next hit. If the selection is gone, the loop is
  // skipped and the message below appears.
  for (TTreeNode* N = Sel ? Sel->GetNext() : nullptr; N; N = N->GetNext())
    if (LowerCase(N->GetText()).find(Lower) != String::npos) {
      SetSelected(N);
      return;
    }
  ShowMessage(Format(RsNoMoresFound, {Lower}));
}

namespace {
// "txt" gives the mask "*.txt", an empty extension "*.*".
String VekFilter(const String& Ext) { return RsTreeViewFiles + "|*." + (Ext.empty() ? String("*") : Ext); }
}  // namespace

// The outline goes to a temporary file that then replaces the old one, so
// a failed write keeps the old file.
void TKxVekTreeView::SaveOutline(const String& Name) {
  // The whole outline is streamed into memory first, so an error while streaming comes before the
  // file is touched.
  TMemoryStream M;
  SaveToStream(&M);
  SaveString(Name, String(static_cast<const char*>(M.Memory()), size_t(M.Size())));
}

void TKxVekTreeView::DoLoadTree() {
  std::unique_ptr<TOpenDialog> D(new TOpenDialog(nullptr));
  D->SetDefaultExt(FDefaultExt);
  D->SetFilter(VekFilter(FDefaultExt));
  TComponentWatch Watch(this);
  if (!D->Execute() || Watch.Gone()) return;
  LoadFromFile(D->GetFileName());
  // The name is taken over only after loading; if LoadFromFile throws, the former file name stays
  // in force for the next save.
  FFileName = D->GetFileName();
  Recalculate();
}

void TKxVekTreeView::DoSaveTreeAs() {
  std::unique_ptr<TSaveDialog> D(new TSaveDialog(nullptr));
  D->SetDefaultExt(FDefaultExt);
  D->SetFilter(VekFilter(FDefaultExt));
  TComponentWatch Watch(this);
  if (!D->Execute() || Watch.Gone()) return;
  // Saving comes before FFileName changes, so a failed write does not redirect later saves to the
  // new name.
  SaveOutline(D->GetFileName());
  FFileName = D->GetFileName();
}

void TKxVekTreeView::DoSaveTree() {
  if (!FFileName.empty())
    SaveOutline(FFileName);
  else
    DoSaveTreeAs();
}

void TKxVekTreeView::DoCloseTree() {
  TComponentWatch Watch(this);
  // Answering No skips only the save; the outline is closed either way. The && order makes sure
  // DoSaveTree is not called on a tree view destroyed during the question.
  if (MessageDlg(RsSaveCurrentTree, mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0) == mrYes && !Watch.Gone())
    DoSaveTree();
  // Asked again because DoSaveTree may have opened its own dialog.
  if (Watch.Gone()) return;
  TTreeNodes* N = GetItems();
  N->BeginUpdate();
  try {
    N->Clear();
  } catch (...) {
    N->EndUpdate();
    throw;
  }
  N->EndUpdate();
  // Without a name, the next DoSaveTree asks for one instead of overwriting the file just closed.
  FFileName.clear();
}

// ---------------------------------------------------------------------------
// Recalculation
// ---------------------------------------------------------------------------
void TKxVekTreeView::ParseVariables() {
  // The lists hold plain node pointers, good only as long as the nodes live, so Recalculate
  // rebuilds them at the start of each pass.
  FVarList->Clear();
  FVarIndex.clear();
  String Name, Expr;
  for (TTreeNode* N : GetItems()->ToList())
    if (VekSplitFormula(N->GetText(), Name, Expr) && !Name.empty()) {
      FVarList->AddObject(Name, N);
      // emplace keeps an entry that is already there: with "a=1" above "A=2", the name a means the
      // first node.
      FVarIndex.emplace(LowerCase(Name), N);
    }
}

void TKxVekTreeView::ParserGetVar(TObject*, String VarName, Extended& Value, bool& Found) {
  Found = false;
  const auto Entry = FVarIndex.find(LowerCase(VarName));
  if (Entry != FVarIndex.end()) {
    TTreeNode* Node = Entry->second;
    // Once a node is missing or the pass has failed, the rest of this parse is thrown away, so
    // later variables must not replace the first finding.
    if (FRecalc && !FRecalc->Failed && !FRecalc->Missing) {
      // A formula not worked out yet in this pass is worked out first (the
      // parse that needs it is repeated then); one still waiting for the
      // formulas it names needs itself.
      String Name, Expr;
      // A node such as "x=" has nothing to work out; its first child is read as an input value.
      if (VekSplitFormula(Node->GetText(), Name, Expr) && !Expr.empty()) {
        const auto It = FRecalc->States.find(Node);
        if (It == FRecalc->States.end()) {
          FRecalc->Missing = Node;
        } else if (It->second == TRecalc::Working) {
          // With "a=b" and "b=a", a waits for b, and parsing b asks for a, which is still Working.
          // The pass fails and reports a's expression, "b".
          FRecalc->Failed = true;
          FRecalc->FailedExpression = Expr;
        }
      }
    }
    // Found stays false here. Recalculate looks at Failed and Missing before it looks at parse
    // errors, so this does not count as an unknown variable.
    if (FRecalc && (FRecalc->Failed || FRecalc->Missing)) return;
    if (TTreeNode* Child = Node->GetFirstChild()) {
      Extended V = 0;
      // Results travel between formulas as the child's text, so a dependent formula sees the value
      // as FloatToStr wrote it.
      if (TryStrToFloat(Child->GetText(), V)) {
        Value = V;
        Found = true;
      }
    }
    // A node of the outline wins over the built-in constant: a node named "pi" without a numeric
    // child does not fall back to it.
    return;
  }
  if (LowerCase(VarName) == "pi") {
    Value = 3.14159265358979323846264338327950288L;
    Found = true;
  }
}

// The error code is not kept; Recalculate needs only the flag, which it resets before each parse.
void TKxVekTreeView::ParserParseError(TObject*, Integer) { FParseError = true; }

void TKxVekTreeView::Recalculate() {
  // FRecalc also serves as the guard against re-entry: a call made while results are being written
  // returns at once.
  if (GetItems()->GetCount() == 0 || FRecalc) return;
  ParseVariables();
  TRecalc R;
  // R lives on the stack, so FRecalc must be null again on both ways out before this method ends.
  FRecalc = &R;
  // A snapshot, because AddChild below adds nodes during the loop; new result nodes are not
  // visited.
  const std::vector<TTreeNode*> Nodes = GetItems()->ToList();
  // The results are written within one update of the node list.
  TTreeNodes* Items = GetItems();
  Items->BeginUpdate();
  try {
    String Name, Expr;
    // The formulas waiting for the ones they name, without recursion, so a
    // chain of any length is worked out.
    std::vector<TTreeNode*> Waiting;
    for (TTreeNode* N : Nodes) {
      // A formula may already be done because an earlier one needed it.
      if (!VekSplitFormula(N->GetText(), Name, Expr) || Expr.empty() || R.States.count(N)) continue;
      // Waiting is a stack with the formula to parse next on top. For "a=b+1" and "b=2", parsing a
      // reports b as missing and b is pushed; b gives 2 and is popped; a is parsed again and gives
      // 3.
      Waiting.assign(1, N);
      while (!Waiting.empty()) {
        TTreeNode* X = Waiting.back();
        R.States[X] = TRecalc::Working;
        R.Missing = nullptr;
        VekSplitFormula(X->GetText(), Name, Expr);
        FParseError = false;
        FParser->SetParseString(Expr);
        FParser->Parse();
        if (R.Failed) break;
        // Must come before the error test: the parse that found a missing formula ran without its
        // value, so its outcome means nothing.
        if (R.Missing) {
          Waiting.push_back(R.Missing);
          continue;
        }
        if (FParseError || FParser->MathError()) {
          R.Failed = true;
          R.FailedExpression = Expr;
          break;
        }
        // The first child is the result's place, whatever text it held before.
        TTreeNode* Child = X->GetFirstChild();
        if (!Child) Child = GetItems()->AddChild(X, RsNew);
        Child->SetText(FloatToStr(FParser->ResultValue()));
        // Done may be set only after the child's text, since ParserGetVar reads that text for a
        // finished formula.
        R.States[X] = TRecalc::Done;
        Waiting.pop_back();
      }
      if (R.Failed) break;
    }
  } catch (...) {
    FRecalc = nullptr;
    Items->EndUpdate();
    throw;
  }
  FRecalc = nullptr;
  Items->EndUpdate();
  // The message waits until the update has ended and FRecalc is null, because the dialog handles
  // messages and may lead to a repaint or another recalculation. Results written before the
  // failure stay.
  if (R.Failed) MessageDlg(Format(RsRecalculateErr, {R.FailedExpression}), mtError, TMsgDlgButtons{mbOK}, 0);
}

// ---------------------------------------------------------------------------
// Keys, mouse and dragging
// ---------------------------------------------------------------------------
void TKxVekTreeView::KeyPress(Char& Key) {
  // The base class gets Key by reference and runs first, so a handler that clears the key prevents
  // the recalculation.
  TTreeView::KeyPress(Key);
  if (Key == '\r') Recalculate();
}

void TKxVekTreeView::KeyUp(Word& Key, TShiftState Shift) {
  // A key handler run by the base class may destroy the tree view.
  TComponentWatch Watch(this);
  TTreeView::KeyUp(Key, Shift);
  if (Watch.Gone() || !FKeyMappingsEnabled) return;
  const TTreeKeyMappings* M = FKeyMappings.get();
  using Action = void (TKxVekTreeView::*)();
  // The order decides when two actions share a shortcut: the first match runs alone.
  const std::pair<TShortCut, Action> Order[] = {
      {M->GetAddNode(), &TKxVekTreeView::DoAddNode},         {M->GetDeleteNode(), &TKxVekTreeView::DoDeleteNode},
      {M->GetInsertNode(), &TKxVekTreeView::DoInsertNode},   {M->GetAddChildNode(), &TKxVekTreeView::DoAddChildNode},
      {M->GetDuplicateNode(), &TKxVekTreeView::DuplicateNode}, {M->GetEditNode(), &TKxVekTreeView::DoEditNode},
      {M->GetFindNode(), &TKxVekTreeView::DoFindNode},       {M->GetLoadTree(), &TKxVekTreeView::DoLoadTree},
      {M->GetSaveTree(), &TKxVekTreeView::DoSaveTree},       {M->GetSaveTreeAs(), &TKxVekTreeView::DoSaveTreeAs},
      {M->GetCloseTree(), &TKxVekTreeView::DoCloseTree}};
  // Mouse buttons and other flags are dropped, as the comparison below wants exactly the modifiers
  // of the shortcut.
  const TShiftState Mods = Shift * TShiftState{ssShift, ssCtrl, ssAlt};
  for (const auto& [SC, Run] : Order) {
    // Zero means that no shortcut is assigned to the action.
    if (SC == 0) continue;
    Word K = 0;
    TShiftState S;
    ShortCutToKey(SC, K, S);
    if (K == Key && S == Mods) {
      (this->*Run)();
      // Leaves at once: an action with a dialog may have ended the tree view, so no member is
      // touched after it.
      return;
    }
  }
}

void TKxVekTreeView::DblClick() {
  TComponentWatch Watch(this);
  if (TTreeNode* Sel = GetSelected()) {
    const String Text = Sel->GetText();
    if (IsLinkText(Text)) ShellExecute(GetHandle(), "open", Text, "", "", SW_SHOWNORMAL);
  }
  if (!Watch.Gone()) TTreeView::DblClick();
}

void TKxVekTreeView::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TTreeNode* N = GetNodeAt(X, Y);
  // Only the label counts, not the icon or the empty space beside it.
  const bool OnLink = N && GetHitTestInfoAt(X, Y).Contains(htOnLabel) && IsLinkText(N->GetText());
  // Set before the base class runs, so a mouse handler called there can still choose another
  // cursor.
  SetCursor(OnLink ? crHandPoint : crDefault);
  TTreeView::MouseMove(Shift, X, Y);
}

void TKxVekTreeView::DragOver(TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) {
  // Drags from the tree itself are accepted by default; the handler gets this answer and may
  // change it either way.
  Accept = Source == this;
  if (OnDragOver) OnDragOver(this, Source, X, Y, State, Accept);
}

void TKxVekTreeView::DragDrop(TObject* Source, Integer X, Integer Y) {
  TTreeNode* Target = GetNodeAt(X, Y);
  if (Source == this && Target && GetHitTestInfoAt(X, Y).Contains(htOnLabel)) {
    TTreeNode* Sel = GetSelected();
    // Nothing selected: the drop ends here, without OnDragDrop.
    if (!Sel) return;
    // The selected node is taken as the dragged one and goes directly before Target as its
    // sibling. Dropping a node on itself moves nothing.
    if (Sel != Target) Sel->MoveTo(Target, naInsert);
  }
  TTreeView::DragDrop(Source, X, Y);
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------
bool TKxVekTreeView::IsCustomDrawn(TCustomDrawTarget Target, TCustomDrawStage Stage) {
  // Pre-paint is claimed even without a handler, because the class draws links and formulas
  // itself.
  if (Stage == cdPrePaint && (Target == dtItem || Target == dtControl)) return true;
  return TTreeView::IsCustomDrawn(Target, Stage);
}

bool TKxVekTreeView::CustomDrawItem(TTreeNode* Node, TCustomDrawState State, TCustomDrawStage Stage,
                                    bool& PaintImages) {
  if (OnCustomDrawItem || OnAdvancedCustomDrawItem) return TTreeView::CustomDrawItem(Node, State, Stage, PaintImages);
  PaintImages = true;
  bool DefaultDraw = true;
  // The other stages draw nothing here and report default drawing.
  if (Stage == cdPrePaint) DoCustomDrawItem(this, Node, State, DefaultDraw);
  return DefaultDraw;
}

void TKxVekTreeView::DoCustomDrawItem(TCustomTreeView*, TTreeNode* Node, TCustomDrawState State, bool& DefaultDraw) {
  // Selected and focused nodes keep the default drawing and with it their highlight.
  if (State.Contains(cdsSelected) || State.Contains(cdsFocused)) return;
  const String Text = Node->GetText();
  const bool Link = IsLinkText(Text);
  if (!Link && !(FColorFormulas && Text.find('=') != String::npos)) return;
  TCanvas* C = Canvas();
  const TRect R = Node->DisplayRect(true);
  // Starting from the control's font for each node drops the underline and colour the previous one
  // left on the canvas.
  C->SetFont(GetFont());
  if (Link) {
    C->Font()->SetStyle(C->Font()->GetStyle() + TFontStyles{fsUnderline});
    C->Font()->SetColor(clBlue);
  } else {
    C->Font()->SetColor(FFormuleColor);
  }
  // A clear brush draws the letters without filling the background behind them.
  C->Brush()->SetStyle(bsClear);
  C->TextOut(R.Left, R.Top, Text);
  // Tells the caller that the text is already drawn, so it is not drawn a second time.
  DefaultDraw = false;
}

}  // namespace kx
