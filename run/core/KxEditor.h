// The library's code editor: text held in lines, a caret and a stream
// selection counted in characters (UTF-8 text, one column a character), key
// bindings that turn keys and two-key chords into command numbers, undo and
// redo in groups, ten bookmarks, keyboard macros, word and template
// completion, the platform clipboard, scrolling and painting in a fixed-pitch
// font with a gutter. TKxHLEditor adds syntax colours for Pascal-like
// scripts.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "KxComponent.h"
#include "rtl/StartValues.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace kx {
using namespace vcl;

// ---------------------------------------------------------------------------
// Command numbers. 0 to 255 type the character of that code (Latin-1).
// ---------------------------------------------------------------------------
using TKxEditCommand = Word;

constexpr TKxEditCommand ecCharFirst = 0, ecCharLast = 255, ecCommandFirst = 256, ecUser = 32768;
constexpr TKxEditCommand ecLeft = 257, ecUp = 258, ecRight = 259, ecDown = 260;
constexpr TKxEditCommand ecSelLeft = 265, ecSelUp = 266, ecSelRight = 267, ecSelDown = 268;
constexpr TKxEditCommand ecPrevWord = 269, ecNextWord = 270, ecSelPrevWord = 271, ecSelNextWord = 272,
                         ecSelWord = 273;
constexpr TKxEditCommand ecWindowTop = 274, ecWindowBottom = 275, ecPrevPage = 276, ecNextPage = 277,
                         ecSelPrevPage = 278, ecSelNextPage = 279;
constexpr TKxEditCommand ecBeginLine = 280, ecEndLine = 281, ecBeginDoc = 282, ecEndDoc = 283,
                         ecSelBeginLine = 284, ecSelEndLine = 285, ecSelBeginDoc = 286, ecSelEndDoc = 287,
                         ecSelAll = 288;
constexpr TKxEditCommand ecScrollLineUp = 289, ecScrollLineDown = 290;
constexpr TKxEditCommand ecInsertPara = 377, ecBackspace = 378, ecDelete = 379, ecChangeInsertMode = 380,
                         ecTab = 381, ecBackTab = 382, ecIndent = 383, ecUnindent = 384;
constexpr TKxEditCommand ecDeleteSelected = 387, ecClipboardCopy = 388, ecClipboardCut = 389,
                         ecClipBoardPaste = 390, ecDeleteLine = 391, ecDeleteWord = 392;
constexpr TKxEditCommand ecToUpperCase = 393, ecToLowerCase = 394, ecChangeCase = 395, ecUndo = 396,
                         ecRedo = 397, ecBeginCompound = 398, ecEndCompound = 399, ecBeginUpdate = 400,
                         ecEndUpdate = 401;
constexpr TKxEditCommand ecSetBookmark0 = 402, ecSetBookmark9 = 411;
constexpr TKxEditCommand ecGotoBookmark0 = 412, ecGotoBookmark9 = 421;
constexpr TKxEditCommand ecCompletionIdentifiers = 422, ecCompletionTemplates = 423, ecRecordMacro = 424,
                         ecPlayMacro = 425, ecBeginRecord = 426, ecEndRecord = 427;

// Kinds of undo actions.
constexpr Integer maInsert = 1, maDelete = 2;
// Completion modes.
constexpr Integer cmIdentifiers = 0, cmTemplates = 1;

constexpr Integer KxEditorBookmarkCount = 10;

// Carries a command posted with PostCommand.
constexpr UINT CM_KXEDITORCOMMAND = CM_BASE + 2100;

VCL_DECLARE_EXCEPTION(EKxEditorError, EQuillException)

// ---------------------------------------------------------------------------
// The key table: a key with a shift state, or a chord of two, gives a command.
// ---------------------------------------------------------------------------
class TKxKeyboard : public TPersistent {
  VCL_DECLARE_CLASS(TKxKeyboard, TPersistent)
 public:
  struct TBinding {
    TKxEditCommand Command = 0;
    Word Key1 = 0;
    TShiftState Shift1;
    Word Key2 = 0;  // 0: a single key
    TShiftState Shift2;
  };

  TKxKeyboard() = default;
  // A later binding of the same keys replaces the earlier one.
  void Add(TKxEditCommand ACommand, Word Key, TShiftState Shift);
  void Add2(TKxEditCommand ACommand, Word Key1, TShiftState Shift1, Word Key2, TShiftState Shift2);
  void Clear() { FBindings.clear(); }
  // The bindings a user of a code editor expects (see docs/core.md).
  void SetDefLayout();
  void Assign(TPersistent* Source) override;

  // The command of a single key, or 0.
  TKxEditCommand Command(Word Key, TShiftState Shift) const;
  // The command of a chord, or 0.
  TKxEditCommand Command2(Word Key1, TShiftState Shift1, Word Key2, TShiftState Shift2) const;
  // Whether some chord starts with this key.
  bool StartsChord(Word Key, TShiftState Shift) const;
  Integer Count() const { return Integer(FBindings.size()); }
  const std::vector<TBinding>& Bindings() const { return FBindings; }

 private:
  std::vector<TBinding> FBindings;
};

// A caret or text place: column X (characters) in row Y.
struct TKxEditorPoint {
  Integer X = 0, Y = 0;
  bool operator==(const TKxEditorPoint& O) const { return X == O.X && Y == O.Y; }
  bool operator!=(const TKxEditorPoint& O) const { return !(*this == O); }
  bool operator<(const TKxEditorPoint& O) const { return Y < O.Y || (Y == O.Y && X < O.X); }
};

class TKxCustomEditor;

// ---------------------------------------------------------------------------
// The undo buffer: every change as an insertion or a deletion of text at a
// place, in groups that undo and redo as one.
// ---------------------------------------------------------------------------
class TKxUndoBuffer : public TObject {
  VCL_DECLARE_CLASS(TKxUndoBuffer, TObject)
 public:
  struct TAction {
    Integer Kind = maInsert;  // maInsert or maDelete
    TKxEditorPoint Place;     // where the text starts
    String Text;
    TKxEditorPoint CaretBefore, CaretAfter;
    Integer Group = 0;
  };

  explicit TKxUndoBuffer(TKxCustomEditor* AEditor) : FEditor(AEditor) {}
  bool CanUndo() const { return !FUndo.empty(); }
  bool CanRedo() const { return !FRedo.empty(); }
  // Reverts the last group; false when there is nothing to undo.
  bool Undo();
  bool Redo();
  void Clear();
  Integer UndoCount() const { return Integer(FUndo.size()); }
  Integer RedoCount() const { return Integer(FRedo.size()); }
  const std::vector<TAction>& Actions() const { return FUndo; }
  // Records a change (a new change forgets what could be redone).
  void Add(const TAction& A);
  // The group the next change joins; a new one unless a compound is open.
  Integer NewGroup();
  Integer CurrentGroup() const { return FGroup; }
  void BeginCompound();
  void EndCompound();
  bool InCompound() const { return FCompound > 0; }
  // Limit of actions kept; the oldest groups go first.
  Integer GetLimit() const { return FLimit; }
  void SetLimit(Integer Value);

 private:
  void Trim();
  TKxCustomEditor* FEditor;
  std::vector<TAction> FUndo, FRedo;
  Integer FGroup = 0, FNextGroup = 1, FCompound = 0, FLimit = 10000;
};

// One run of a line painted in one colour.
struct TKxEditorToken {
  Integer Start = 0, Length = 0;  // in characters
  TColor Color = clWindowText;
  bool Bold = false;
};

// Asked first for every command; Handled skips the editor's own handling.
using TKxEditorCommandEvent = TEvent<void(TObject* Sender, TKxEditCommand Command, bool& Handled)>;
using TKxEditorCompletionEvent = TEvent<void(TObject* Sender, Integer Mode, String& Word, bool& Handled)>;

// ---------------------------------------------------------------------------
// The editor base.
// ---------------------------------------------------------------------------
class TKxCustomEditor : public TKxCustomControl {
  VCL_DECLARE_CLASS(TKxCustomEditor, TKxCustomControl)
  friend class TKxUndoBuffer;

 public:
  explicit TKxCustomEditor(TComponent* AOwner);
  ~TKxCustomEditor() override;

  // --- Text ---
  TStrings* GetLines() const;
  void SetLines(TStrings* Value);
  // Row Y's text ("" past the end); LineCount is at least 1.
  String LineText(Integer Y) const;
  Integer LineCount() const;
  // Characters of the whole text, one for each line break.
  Integer GetTextLen() const;
  String GetEditorText() const;

  // --- Caret and selection ---
  Integer CaretX() const { return FCaret.X; }
  Integer CaretY() const { return FCaret.Y; }
  // Moves the caret without a selection, clamped into the text.
  void SetCaret(Integer X, Integer Y);
  // Index 0 sets X, 1 sets Y; the other stays.
  void SetCaretPosition(Integer Index, Integer Value);
  void CaretFromPos(Integer Pos, Integer& X, Integer& Y) const;
  Integer PosFromCaret(Integer X, Integer Y) const;
  bool SelAvail() const { return FSelAnchor != FCaret; }
  Integer GetSelStart() const;
  void SetSelStart(Integer Value);
  Integer GetSelLength() const;
  void SetSelLength(Integer Value);
  String GetSelText() const;
  // Replaces the selection (or inserts at the caret) as one undo group.
  void SetSelText(const String& Value);
  void SelectAll();
  void ClearSelection() { FSelAnchor = FCaret; Invalidate(); }
  String GetWordOnCaret() const;
  // Replaces the word at the caret.
  void ReplaceWord(const String& NewWord);
  // Replaces the part of the word left of the caret.
  void ReplaceWord2(const String& NewWord);
  void InsertText(const String& Text);
  void DeleteSelected();

  // --- Commands ---
  virtual void Command(TKxEditCommand ACommand);
  // Runs the command once the messages waiting now are handled.
  void PostCommand(TKxEditCommand ACommand);
  TKxKeyboard* Keyboard() const { return FKeyboard.get(); }
  TKxUndoBuffer* UndoBuffer() const { return FUndoBuffer.get(); }
  void Undo() { Command(ecUndo); }
  void Redo() { Command(ecRedo); }
  void BeginCompound() { FUndoBuffer->BeginCompound(); }
  void EndCompound() { FUndoBuffer->EndCompound(); }
  void BeginUpdate();
  void EndUpdate();
  bool Recording() const { return FRecording; }

  virtual void ClipBoardCopy();
  virtual void ClipBoardPaste();
  virtual void ClipBoardCut();

  // --- Bookmarks 0 to 9; another number raises EKxEditorError ---
  Integer GetBookMarkX(Integer Index) const;
  Integer GetBookMarkY(Integer Index) const;
  bool GetBookMarkValid(Integer Index) const;
  void SetBookMarkX(Integer Index, Integer Value);
  void SetBookMarkY(Integer Index, Integer Value);
  void SetBookMarkValid(Integer Index, bool Value);
  void SetBookmark(Integer Index);
  void GotoBookmark(Integer Index);

  // --- Scrolling and geometry ---
  Integer LeftCol() const { return FLeftCol; }
  Integer TopRow() const { return FTopRow; }
  void SetLeftTop(Integer ALeftCol, Integer ATopRow);
  Integer VisibleColCount() const;
  Integer VisibleRowCount() const;
  Integer LastVisibleCol() const { return FLeftCol + VisibleColCount() - 1; }
  Integer LastVisibleRow() const { return FTopRow + VisibleRowCount() - 1; }
  // Scroll extent in columns and rows; rows never fall below the line count.
  Integer GetCols() const { return FCols; }
  void SetCols(Integer Value);
  Integer GetRows() const { return std::max(FRows, LineCount()); }
  // The columns the view scrolls over: Cols, or further to keep the caret in view.
  Integer ColExtent() const { return std::max(FCols, FCaret.X + 1); }
  void SetRows(Integer Value);
  void MakeRowVisible(Integer Row);
  TRect CalcCellRect(Integer Col, Integer Row) const;
  // The text place under a client point (clamped into the text).
  TKxEditorPoint PlaceFromPoint(Integer X, Integer Y) const;
  Integer CellWidth() const { return FCellW; }
  Integer CellHeight() const { return FCellH; }
  void PaintCaret(bool Show);

  bool GetModified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }

  // --- Published settings ---
  bool GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  bool GetInsertMode() const { return FInsertMode; }
  void SetInsertMode(bool Value);
  bool GetAutoIndent() const { return FAutoIndent; }
  void SetAutoIndent(bool Value) { FAutoIndent = Value; }
  Integer GetTabSize() const { return FTabSize; }
  void SetTabSize(Integer Value);
  Integer GetGutterWidth() const { return FGutterWidth; }
  void SetGutterWidth(Integer Value);
  TColor GetGutterColor() const { return FGutterColor; }
  void SetGutterColor(TColor Value);
  Integer GetRightMargin() const { return FRightMargin; }
  void SetRightMargin(Integer Value);
  bool GetRightMarginVisible() const { return FRightMarginVisible; }
  void SetRightMarginVisible(bool Value);
  TColor GetRightMarginColor() const { return FRightMarginColor; }
  void SetRightMarginColor(TColor Value);
  TColor GetSelForeColor() const { return FSelForeColor; }
  void SetSelForeColor(TColor Value);
  TColor GetSelBackColor() const { return FSelBackColor; }
  void SetSelBackColor(TColor Value);
  TScrollStyle GetScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value);
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  TStrings* GetTemplates() const { return FTemplates.get(); }
  void SetTemplates(TStrings* Value) { FTemplates->Assign(Value); }

  // The colour runs of a row; the base paints the whole row in the font colour.
  virtual void GetLineTokens(Integer Row, std::vector<TKxEditorToken>& Tokens);

  TNotifyEvent OnChange;
  TNotifyEvent OnSelectionChange;
  // Asked before a completion: set Word (the replacement) and Handled.
  TKxEditorCompletionEvent OnCompletion;
  TKxEditorCommandEvent OnCommand;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(WM_HSCROLL, WMHScroll, TWMScroll)
    VCL_MESSAGE_HANDLER(WM_VSCROLL, WMVScroll, TWMScroll)
    VCL_MESSAGE_HANDLER(CM_KXEDITORCOMMAND, CMEditorCommand, TMessage)
  VCL_END_MESSAGE_MAP(TKxCustomControl)

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Paint() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;
  void GetDlgCode(TDlgCodes& Code) override;
  void FocusSet(HWND PreviousWindow) override;
  void FocusKilled(HWND NextWindow) override;
  using TKxCustomControl::FontChanged;
  void FontChanged() override;
  void BoundsChanged() override;
  bool DoEraseBackground(TCanvas* Canvas, LPARAM Param) override { (void)Canvas; (void)Param; return true; }
  // The text changed (typed, undone or set through Lines).
  virtual void Changed();
  virtual void SelectionChanged();
  // Where the highlighter must start over: rows from Row on changed.
  virtual void LinesChangedFrom(Integer Row) { (void)Row; }

  // Types one character (UTF-8) at the caret, over the selection.
  void TypeChar(const String& Ch);

  // Holds OnChange and OnSelectionChange back until the outermost operation
  // is done, so a handler that frees the editor frees it only once nothing
  // of the editor is used any more. Declare it first in the operation.
  class TNotifyScope {
   public:
    explicit TNotifyScope(TKxCustomEditor* AEditor) : FEditor(AEditor), FAlive(AEditor->FAlive) {
      ++FEditor->FNotifyDepth;
    }
    ~TNotifyScope() noexcept(false);
    TNotifyScope(const TNotifyScope&) = delete;
    TNotifyScope& operator=(const TNotifyScope&) = delete;

   private:
    TKxCustomEditor* FEditor;
    std::shared_ptr<const bool> FAlive;
  };

 private:
  struct TMacroStep {
    TKxEditCommand Command = 0;
    String Text;  // a typed character
  };
  struct TBookmark {
    Integer X = 0, Y = 0;
    bool Valid = false;
  };

  void CheckBookmark(Integer Index) const;
  void FlushNotifications();
  void LinesChange(TObject* Sender);
  void CMEditorCommand(TMessage& M);
  void WMHScroll(TWMScroll& M);
  void WMVScroll(TWMScroll& M);
  void UpdateCellSize();
  void UpdateScrollBars();
  void MakeCaretVisible();
  void MoveCaret(TKxEditorPoint P, bool Select);
  void CaretChanged(TKxEditorPoint OldCaret, TKxEditorPoint OldAnchor);
  TKxEditorPoint ClampPlace(TKxEditorPoint P) const;
  TKxEditorPoint SelBegin() const { return std::min(FSelAnchor, FCaret); }
  TKxEditorPoint SelEnd() const { return std::max(FSelAnchor, FCaret); }
  TKxEditorPoint PrevWordPlace(TKxEditorPoint P) const;
  TKxEditorPoint NextWordPlace(TKxEditorPoint P) const;
  void WordBounds(TKxEditorPoint P, Integer& Start, Integer& End) const;
  bool CanEdit() const { return !FReadOnly; }

  // The two changes all editing goes through; both record undo actions.
  TKxEditorPoint DoInsert(TKxEditorPoint At, const String& Text, bool Record = true);
  String DoDelete(TKxEditorPoint From, TKxEditorPoint To, bool Record = true);
  // Their common end: the undo action of Kind (maInsert or maDelete) for
  // Text at Place when Record, the modified flag, and the change notices
  // from Place's line on.
  void FinishChange(Integer Kind, TKxEditorPoint Place, const String& Text, TKxEditorPoint CaretAfter, bool Record);
  // Raw changes of the line list.
  void PutLine(Integer Y, const String& S);
  void InsertLine(Integer Y, const String& S);
  void RemoveLines(Integer Y, Integer Count);
  TKxEditorPoint EndPlaceOf(TKxEditorPoint At, const String& Text) const;
  String TextRange(TKxEditorPoint From, TKxEditorPoint To) const;

  // Editing commands.
  void DeleteSelection();
  void InsertPara();
  void Backspace();
  void DeleteChar();
  void Tab(bool Back);
  void IndentLines(bool In);
  void DeleteLine();
  void DeleteWord();
  void ChangeCaseOf(TKxEditCommand ACommand);
  void Complete(Integer Mode);
  void PlayMacro();
  void Record(TKxEditCommand ACommand, const String& Text);
  // Opens the undo group of one editing command.
  void StartEdit(bool Typing);

  std::unique_ptr<TStringList> FLines;
  std::unique_ptr<TStringList> FTemplates;
  std::unique_ptr<TKxKeyboard> FKeyboard;
  std::unique_ptr<TKxUndoBuffer> FUndoBuffer;
  TStartValues FFontStart;
  TKxEditorPoint FCaret, FSelAnchor;
  Integer FWantedX = 0;  // column kept by vertical moves
  std::array<TBookmark, KxEditorBookmarkCount> FBookmarks{};
  Integer FLeftCol = 0, FTopRow = 0, FCols = 256, FRows = 0;
  Integer FCellW = 8, FCellH = 16;
  Integer FUpdateCount = 0;
  Integer FInternalChange = 0;
  Integer FNotifyDepth = 0;
  // False once the editor is destroyed (an event handler may free it).
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
  bool FChangePending = false, FSelChangePending = false;
  bool FModified = false;
  bool FReadOnly = false;
  bool FInsertMode = true;
  bool FAutoIndent = true;
  Integer FTabSize = 4;
  Integer FGutterWidth = 30;
  TColor FGutterColor = clBtnFace;
  Integer FRightMargin = 80;
  bool FRightMarginVisible = true;
  TColor FRightMarginColor = clSilver;
  TColor FSelForeColor = clHighlightText;
  TColor FSelBackColor = clHighlight;
  TScrollStyle FScrollBars = ssBoth;
  TBorderStyle FBorderStyle = bsSingle;
  bool FCaretShown = false;
  bool FMouseSelecting = false;
  // Undo grouping of typed characters.
  bool FTypingRun = false;
  TKxEditorPoint FTypingEnd;
  // Two-key chords: the first key waiting for its second.
  Word FChordKey = 0;
  TShiftState FChordShift;
  String FPendingChar;  // bytes of a typed character still to come
  bool FSkipChar = false;  // the key down became a command: drop its character
  bool FRecording = false, FPlaying = false;
  std::vector<TMacroStep> FMacro, FRecordingMacro;
};

// The plain editor with its settings published.
class TKxEditor : public TKxCustomEditor {
  VCL_DECLARE_CLASS(TKxEditor, TKxCustomEditor)
 public:
  using TKxCustomEditor::TKxCustomEditor;
};

// The editor with syntax colours for Pascal-like scripts: keywords,
// comments ({ }, (* *) and //, across lines), strings and numbers.
class TKxHLEditor : public TKxCustomEditor {
  VCL_DECLARE_CLASS(TKxHLEditor, TKxCustomEditor)
 public:
  explicit TKxHLEditor(TComponent* AOwner);

  // Token classes of a row, for painting and for callers that inspect it.
  enum TKxTokenKind { tkText, tkKeyword, tkComment, tkString, tkNumber, tkSymbol };
  struct TKxLexToken {
    Integer Start = 0, Length = 0;
    TKxTokenKind Kind = tkText;
  };
  void GetLexTokens(Integer Row, std::vector<TKxLexToken>& Tokens);
  static bool IsKeyword(const String& Word);

  void GetLineTokens(Integer Row, std::vector<TKxEditorToken>& Tokens) override;

  TColor GetKeywordColor() const { return FColors[tkKeyword]; }
  void SetKeywordColor(TColor V) { SetColorOf(tkKeyword, V); }
  TColor GetCommentColor() const { return FColors[tkComment]; }
  void SetCommentColor(TColor V) { SetColorOf(tkComment, V); }
  TColor GetStringColor() const { return FColors[tkString]; }
  void SetStringColor(TColor V) { SetColorOf(tkString, V); }
  TColor GetNumberColor() const { return FColors[tkNumber]; }
  void SetNumberColor(TColor V) { SetColorOf(tkNumber, V); }
  bool GetSyntaxHighlighting() const { return FSyntaxHighlighting; }
  void SetSyntaxHighlighting(bool V);

 protected:
  void LinesChangedFrom(Integer Row) override;

 private:
  // Comment state at the start of a row: 0 none, 1 inside { }, 2 inside (* *).
  Integer StateAt(Integer Row);
  Integer Scan(const String& Line, Integer State, std::vector<TKxLexToken>* Tokens) const;
  void SetColorOf(TKxTokenKind K, TColor V);
  std::array<TColor, 6> FColors{};
  bool FSyntaxHighlighting = true;
  std::vector<Integer> FStates;  // start state of each row scanned so far
};

}  // namespace kx
