// The code editor's window side: class records and published settings,
// painting with the gutter, scrolling, the mouse and focus, and the Pascal
// highlighter of TKxHLEditor.
#include <algorithm>
#include <cctype>

#include "KxEditor.h"
#include "vcl/ComponentWatch.h"

namespace kx {

namespace {

// In UTF-8 every byte of a character after the first has the form 10xxxxxx, so "é" (C3 A9) is one
// start byte and one continuation byte.
bool EdpIsCont(char C) { return (Byte(C) & 0xC0) == 0x80; }

// Counts characters, not bytes, by leaving out continuation bytes: "né" is three bytes and gives
// 2.
Integer EdpLen(const String& S) {
  Integer N = 0;
  for (char C : S)
    if (!EdpIsCont(C)) ++N;
  return N;
}

// Where each character of S starts, in bytes, with S's size after the last:
// character I is S[Starts[I], Starts[I + 1]).
std::vector<size_t> EdpStarts(const String& S) {
  std::vector<size_t> R;
  R.reserve(S.size() + 1);
  // The first byte counts as a start whatever it is, so for non-empty text Starts[0] is 0 and no
  // byte falls outside a character. An empty string gives just {0}, which callers read as length 0
  // by taking size() - 1.
  for (size_t I = 0; I < S.size(); ++I)
    if (!EdpIsCont(S[I]) || I == 0) R.push_back(I);
  R.push_back(S.size());
  return R;
}

template <class C>
void PublishEditor(TClassRec* Rec) {
  // The member pointers are taken from the concrete class C, so TKxEditor and TKxHLEditor share
  // one list of settings and a new one is added here once.
  Published<C>(Rec)
      .RedeclareDefaults({{"TabStop", 1}, {"ParentColor", 0}, {"ParentFont", 0}})
      .Redeclare("Cursor").Default(Integer(crIBeam))
      .Prop("Lines", &C::GetLines, &C::SetLines)
      .Prop("Templates", &C::GetTemplates, &C::SetTemplates)
      .Prop("ReadOnly", &C::GetReadOnly, &C::SetReadOnly).Default(false)
      .Prop("InsertMode", &C::GetInsertMode, &C::SetInsertMode).Default(true)
      .Prop("AutoIndent", &C::GetAutoIndent, &C::SetAutoIndent).Default(true)
      .Prop("TabSize", &C::GetTabSize, &C::SetTabSize).Default(4)
      .Prop("GutterWidth", &C::GetGutterWidth, &C::SetGutterWidth).Default(30)
      .Prop("GutterColor", &C::GetGutterColor, &C::SetGutterColor).Type(TypeInfoColor()).Default(Integer(clBtnFace))
      .Prop("RightMargin", &C::GetRightMargin, &C::SetRightMargin).Default(80)
      .Prop("RightMarginVisible", &C::GetRightMarginVisible, &C::SetRightMarginVisible).Default(true)
      .Prop("RightMarginColor", &C::GetRightMarginColor, &C::SetRightMarginColor).Type(TypeInfoColor()).Default(Integer(clSilver))
      .Prop("SelForeColor", &C::GetSelForeColor, &C::SetSelForeColor).Type(TypeInfoColor()).Default(Integer(clHighlightText))
      .Prop("SelBackColor", &C::GetSelBackColor, &C::SetSelBackColor).Type(TypeInfoColor()).Default(Integer(clHighlight))
      .Prop("ScrollBars", &C::GetScrollBars, &C::SetScrollBars).Default(ssBoth)
      .Prop("BorderStyle", &C::GetBorderStyle, &C::SetBorderStyle).Default(bsSingle)
      .Prop("OnChange", &C::OnChange)
      .Prop("OnSelectionChange", &C::OnSelectionChange)
      .Prop("OnCompletion", &C::OnCompletion)
      .Prop("OnCommand", &C::OnCommand);
}

// Reserved words of the scripts' Pascal, lower case and sorted.
const char* const EdpKeywords[] = {
    "and",       "array",     "as",        "begin",     "case",      "class",     "const",
    "constructor", "destructor", "div",     "do",        "downto",    "else",      "end",
    "except",    "exit",      "finally",   "for",       "function",  "goto",      "if",
    "implementation", "in",   "inherited", "interface", "is",        "label",     "mod",
    "nil",       "not",       "object",    "of",        "or",        "out",       "private",
    "procedure", "program",   "property",  "protected", "public",    "published", "raise",
    "record",    "repeat",    "set",       "shl",       "shr",       "string",    "then",
    "to",        "try",       "type",      "unit",      "until",     "uses",      "var",
    "while",     "with",      "xor"};

}  // namespace

// The base class is registered with no factory and publishes nothing; the two classes below it
// publish the shared settings themselves.
VCL_CLASS_EX(TKxCustomEditor, TKxCustomControl, nullptr, (void)0)
VCL_CLASS_EX(TKxEditor, TKxCustomEditor, &DefaultFactory<TKxEditor>, { PublishEditor<TKxEditor>(Rec); })
VCL_CLASS_EX(TKxHLEditor, TKxCustomEditor, &DefaultFactory<TKxHLEditor>, {
  PublishEditor<TKxHLEditor>(Rec);
  using L = TKxHLEditor;
  Published<L>(Rec)
      .Prop("SyntaxHighlighting", &L::GetSyntaxHighlighting, &L::SetSyntaxHighlighting).Default(true)
      .Prop("KeywordColor", &L::GetKeywordColor, &L::SetKeywordColor).Type(TypeInfoColor()).Default(Integer(clNavy))
      .Prop("CommentColor", &L::GetCommentColor, &L::SetCommentColor).Type(TypeInfoColor()).Default(Integer(clGreen))
      .Prop("StringColor", &L::GetStringColor, &L::SetStringColor).Type(TypeInfoColor()).Default(Integer(clMaroon))
      .Prop("NumberColor", &L::GetNumberColor, &L::SetNumberColor).Type(TypeInfoColor()).Default(Integer(clBlue));
})

// ---------------------------------------------------------------------------
// Settings that repaint
// ---------------------------------------------------------------------------
void TKxCustomEditor::SetGutterWidth(Integer Value) {
  // The check comes before the assignment, so a refused value leaves the editor as it was.
  if (Value < 0 || Value > 10000)
    throw EKxEditorError("The gutter width " + IntToStr(Value) + " is out of range (0 to 10000)");
  if (FGutterWidth == Value) return;
  FGutterWidth = Value;
  // A wider gutter leaves fewer visible columns, so the horizontal bar's page size changes too.
  UpdateScrollBars();
  Invalidate();
}

void TKxCustomEditor::SetGutterColor(TColor Value) { FGutterColor = Value; Invalidate(); }
void TKxCustomEditor::SetRightMargin(Integer Value) {
  // There is no upper limit, which is why Paint works out the line's position in 64 bits. Zero is
  // allowed and puts the line before the first column.
  if (Value < 0) throw EKxEditorError("The right margin cannot be negative (" + IntToStr(Value) + ")");
  FRightMargin = Value;
  Invalidate();
}
void TKxCustomEditor::SetRightMarginVisible(bool Value) { FRightMarginVisible = Value; Invalidate(); }
void TKxCustomEditor::SetRightMarginColor(TColor Value) { FRightMarginColor = Value; Invalidate(); }
void TKxCustomEditor::SetSelForeColor(TColor Value) { FSelForeColor = Value; Invalidate(); }
void TKxCustomEditor::SetSelBackColor(TColor Value) { FSelBackColor = Value; Invalidate(); }

void TKxCustomEditor::SetScrollBars(TScrollStyle Value) {
  if (FScrollBars == Value) return;
  FScrollBars = Value;
  // The bars are window styles that CreateParams sets, so an existing window has to be made again.
  // Without a handle the field is simply read when the window is created.
  if (HandleAllocated()) RecreateWnd();
}

void TKxCustomEditor::SetBorderStyle(TBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  if (HandleAllocated()) RecreateWnd();
}

void TKxCustomEditor::CreateParams(TCreateParams& Params) {
  TKxCustomControl::CreateParams(Params);
  if (FBorderStyle == bsSingle) {
    // With Ctl3D the sunken client edge takes the place of the thin border; WS_BORDER is cleared
    // so that the two frames don't appear together.
    if (GetCtl3D()) {
      Params.Style &= ~WS_BORDER;
      Params.ExStyle |= WS_EX_CLIENTEDGE;
    } else {
      Params.Style |= WS_BORDER;
    }
  }
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) Params.Style |= WS_VSCROLL;
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) Params.Style |= WS_HSCROLL;
}

void TKxCustomEditor::CreateWnd() {
  TKxCustomControl::CreateWnd();
  // UpdateScrollBars does nothing without a handle, so whatever changed before this point reaches
  // the bars only now. The same call fills them again after RecreateWnd.
  UpdateScrollBars();
}

void TKxCustomEditor::FontChanged() {
  TKxCustomControl::FontChanged();
  // The cell size has to be measured first, because the page sizes in UpdateScrollBars are divided
  // by it.
  UpdateCellSize();
  UpdateScrollBars();
  Invalidate();
}

void TKxCustomEditor::BoundsChanged() {
  TKxCustomControl::BoundsChanged();
  UpdateScrollBars();
}

void TKxCustomEditor::UpdateCellSize() {
  // Measuring on a small bitmap needs no window handle, so the font can change before the window
  // exists. The lower limit of 1 keeps the divisions by FCellW and FCellH from dividing by zero.
  TBitmap B;
  B.SetSize(1, 1);
  B.Canvas()->Font()->Assign(GetFont());
  FCellW = std::max<Integer>(1, B.Canvas()->TextWidth("W"));
  FCellH = std::max<Integer>(1, B.Canvas()->TextHeight("Wg"));
}

// ---------------------------------------------------------------------------
// Geometry and scrolling
// ---------------------------------------------------------------------------
Integer TKxCustomEditor::VisibleColCount() const {
  // Counts whole columns only, and at least one. The 2 is the gap between gutter and text, which
  // CalcCellRect, PlaceFromPoint and Paint use as well and which must stay equal in all of them. A
  // client width of 500, a gutter of 30 and cells of 8 give 468 / 8 = 58.
  return std::max<Integer>(1, (const_cast<TKxCustomEditor*>(this)->ClientWidth() - FGutterWidth - 2) / FCellW);
}

Integer TKxCustomEditor::VisibleRowCount() const { return std::max<Integer>(1, const_cast<TKxCustomEditor*>(this)->ClientHeight() / FCellH); }

void TKxCustomEditor::SetCols(Integer Value) {
  if (Value < 1) throw EKxEditorError("Cols must be at least 1, not " + IntToStr(Value));
  FCols = Value;
  // Passing the present corner clamps it again. UpdateScrollBars still has to follow, since
  // SetLeftTop returns early when the corner stays the same even though the range may have
  // changed.
  SetLeftTop(FLeftCol, FTopRow);
  UpdateScrollBars();
}

void TKxCustomEditor::SetRows(Integer Value) {
  if (Value < 0) throw EKxEditorError("Rows cannot be negative (" + IntToStr(Value) + ")");
  FRows = Value;
  SetLeftTop(FLeftCol, FTopRow);
  UpdateScrollBars();
}

// The scrolling methods here all set the corner through this one, so they may pass targets outside
// the text. The last row may become the top row: with 100 rows, ATopRow ends up within 0 to 99,
// and with none it is 0.
void TKxCustomEditor::SetLeftTop(Integer ALeftCol, Integer ATopRow) {
  ALeftCol = std::clamp<Integer>(ALeftCol, 0, std::max<Integer>(0, ColExtent() - 1));
  ATopRow = std::clamp<Integer>(ATopRow, 0, std::max<Integer>(0, GetRows() - 1));
  // Scrolling on at either end of the text stops here and costs no repaint.
  if (ALeftCol == FLeftCol && ATopRow == FTopRow) return;
  FLeftCol = ALeftCol;
  FTopRow = ATopRow;
  UpdateScrollBars();
  Invalidate();
}

// Scrolls no further than needed. With 20 visible rows from row 10, going to row 35 makes 35 - 20
// + 1 = 16 the top row, so row 35 is the bottom one.
void TKxCustomEditor::MakeRowVisible(Integer Row) {
  Row = std::clamp<Integer>(Row, 0, std::max<Integer>(0, GetRows() - 1));
  if (Row < FTopRow)
    SetLeftTop(FLeftCol, Row);
  else if (Row > LastVisibleRow())
    SetLeftTop(FLeftCol, Row - VisibleRowCount() + 1);
}

void TKxCustomEditor::MakeCaretVisible() {
  // The row goes first; the column steps below then pass on the FTopRow it has set.
  MakeRowVisible(FCaret.Y);
  if (FCaret.X < FLeftCol)
    SetLeftTop(FCaret.X, FTopRow);
  else if (FCaret.X > LastVisibleCol())
    SetLeftTop(FCaret.X - VisibleColCount() + 1, FTopRow);
}

TRect TKxCustomEditor::CalcCellRect(Integer Col, Integer Row) const {
  // Held well inside the Integer range, so that the far side stays representable.
  constexpr Int64 Far = Int64(1) << 29;
  // The subtraction and product are done in 64 bits, so a distant column can't overflow before it
  // is clamped. With a gutter of 30, FLeftCol 2 and cells of 8, column 5 starts at 32 + 3 * 8 =
  // 56.
  const Integer L = Integer(std::clamp<Int64>(FGutterWidth + 2 + (Int64(Col) - FLeftCol) * FCellW, -Far, Far));
  const Integer T = Integer(std::clamp<Int64>((Int64(Row) - FTopRow) * FCellH, -Far, Far));
  return TRect(L, T, L + FCellW, T + FCellH);
}

TKxEditorPoint TKxCustomEditor::PlaceFromPoint(Integer X, Integer Y) const {
  // Above the window the division has to round away from zero. With cells 16 high, Y from -1 to
  // -16 is the row before the top one and -17 the row before that; a plain division would give the
  // top row for -1 to -15.
  const Integer Row = FTopRow + (Y < 0 ? -1 - (-Y - 1) / FCellH : Y / FCellH);
  // Half a cell is added before dividing: with cells of 8, Rel 11 gives column 1 and Rel 12 column
  // 2. A point in the gutter counts as the leftmost visible column.
  const Integer Rel = X - FGutterWidth - 2;
  // Nearer to a cell's right half: the place after it.
  const Integer Col = FLeftCol + (Rel < 0 ? 0 : (Rel + FCellW / 2) / FCellW);
  // The raw row may lie before the first or after the last one, as when the mouse is dragged out
  // of the window.
  return ClampPlace({Col, Row});
}

void TKxCustomEditor::UpdateScrollBars() {
  if (!HandleAllocated()) return;
  auto Bar = [&](Integer Kind, Integer Max, Integer Page, Integer Pos, bool Wanted) {
    if (!Wanted) return;
    TScrollInfo SI;
    // SIF_DISABLENOSCROLL greys out a bar that has nothing to scroll instead of hiding it, so the
    // client area keeps its size.
    SI.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    SI.nMin = 0;
    // nMax is inclusive, hence the callers' - 1. Windows stops the thumb at nMax - nPage + 1: with
    // 100 rows and 20 visible that is 80. SetLeftTop lets the top row go on to 99, and the thumb
    // then rests at its end.
    SI.nMax = Max;
    SI.nPage = UINT(Page);
    SI.nPos = Pos;
    SetScrollInfo(WindowHandle(), Kind, SI, true);
  };
  Bar(SB_HORZ, ColExtent() - 1, VisibleColCount(), FLeftCol, FScrollBars == ssHorizontal || FScrollBars == ssBoth);
  Bar(SB_VERT, GetRows() - 1, VisibleRowCount(), FTopRow, FScrollBars == ssVertical || FScrollBars == ssBoth);
}

namespace {
// The result isn't clamped: a page up from 5 by 20 gives -15, and SB_BOTTOM gives a number far
// beyond any usual text. The callers hand it to SetLeftTop, which brings it into range.
Integer EdpScrollTarget(HWND Wnd, Integer Kind, const TWMScroll& M, Integer Pos, Integer Page) {
  switch (M.ScrollCode) {
    case SB_LINEUP: return Pos - 1;
    case SB_LINEDOWN: return Pos + 1;
    case SB_PAGEUP: return Pos - Page;
    case SB_PAGEDOWN: return Pos + Page;
    case SB_TOP: return 0;
    case SB_BOTTOM: return 1 << 30;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      // The scroll message carries the thumb position in 16 bits only, so a long text needs the
      // 32-bit tracking position. The message's own value serves only if that query fails.
      TScrollInfo SI;
      SI.fMask = SIF_TRACKPOS;
      if (GetScrollInfo(Wnd, Kind, SI)) return SI.nTrackPos;
      return M.Pos;
    }
    // Other codes, such as SB_ENDSCROLL, leave the position alone.
    default: return Pos;
  }
}
}  // namespace

void TKxCustomEditor::WMVScroll(TWMScroll& M) {
  M.Result = 0;
  SetLeftTop(FLeftCol, EdpScrollTarget(WindowHandle(), SB_VERT, M, FTopRow, VisibleRowCount()));
}

void TKxCustomEditor::WMHScroll(TWMScroll& M) {
  M.Result = 0;
  SetLeftTop(EdpScrollTarget(WindowHandle(), SB_HORZ, M, FLeftCol, VisibleColCount()), FTopRow);
}

bool TKxCustomEditor::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
  // The inherited call goes first; if it handles the wheel, the editor doesn't scroll as well.
  if (TKxCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  // Three rows a notch; a fine-grained wheel's smaller steps scroll their share.
  SetLeftTop(FLeftCol, FTopRow - WheelDelta * 3 / WHEEL_DELTA);
  // The wheel counts as handled even when SetLeftTop finds the text already at its end.
  return true;
}

// ---------------------------------------------------------------------------
// Mouse and focus
// ---------------------------------------------------------------------------
void TKxCustomEditor::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TNotifyScope Notify(this);
  if (CanFocus() && !Focused()) {
    // A focus handler (OnEnter, another control's OnExit) may free the editor.
    TComponentWatch Alive(this);
    SetFocus();
    // Once the watch reports the editor gone, no member may be touched, so the click is dropped.
    if (Alive.Gone()) return;
  }
  if (Button == mbLeft && Shift.Contains(ssDouble)) {
    // Ends the drag, so that small mouse movements before the button is released don't change the
    // selected word.
    FMouseSelecting = false;
    TComponentWatch Alive(this);
    Command(ecSelWord);
    // OnCommand may free the editor.
    if (Alive.Gone()) return;
  } else if (Button == mbLeft) {
    FTypingRun = false;
    // Shift passes true, the same argument MouseMove gives while dragging, so a Shift+click acts
    // like a drag to that point.
    MoveCaret(PlaceFromPoint(X, Y), Shift.Contains(ssShift));
    // Taken from the caret after the move, not from the mouse, so it holds the column really
    // reached.
    FWantedX = FCaret.X;
    FMouseSelecting = true;
  }
  TKxCustomControl::MouseDown(Button, Shift, X, Y);
}

void TKxCustomEditor::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TNotifyScope Notify(this);
  // The button is tested as well as the flag: if its release never reached MouseUp, later moves
  // don't go on selecting.
  if (FMouseSelecting && Shift.Contains(ssLeft)) {
    MoveCaret(PlaceFromPoint(X, Y), true);
    FWantedX = FCaret.X;
  }
  TKxCustomControl::MouseMove(Shift, X, Y);
}

void TKxCustomEditor::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button == mbLeft) FMouseSelecting = false;
  TKxCustomControl::MouseUp(Button, Shift, X, Y);
}

void TKxCustomEditor::FocusSet(HWND PreviousWindow) {
  // The inherited call may run a handler that frees the editor, so the watch is set before it and
  // asked before PaintCaret uses any member.
  TComponentWatch Alive(this);
  TKxCustomControl::FocusSet(PreviousWindow);
  if (Alive.Gone()) return;
  PaintCaret(true);
}

void TKxCustomEditor::FocusKilled(HWND NextWindow) {
  FChordKey = 0;
  FMouseSelecting = false;
  // The editor's own state is settled before the inherited call, which may run handlers; nothing
  // of the editor is used after it.
  PaintCaret(false);
  TKxCustomControl::FocusKilled(NextWindow);
}

void TKxCustomEditor::PaintCaret(bool Show) {
  // Paint draws the caret itself from this flag, so showing or hiding it takes a repaint.
  if (FCaretShown == Show) return;
  FCaretShown = Show;
  Invalidate();
}

// ---------------------------------------------------------------------------
// Painting
// ---------------------------------------------------------------------------
void TKxCustomEditor::GetLineTokens(Integer Row, std::vector<TKxEditorToken>& Tokens) {
  // The plain form gives the whole row as one token in the font's colour. Start and Length count
  // characters, not bytes, and Paint relies on that in overriding versions too.
  Tokens.clear();
  TKxEditorToken T;
  T.Start = 0;
  T.Length = EdpLen(LineText(Row));
  T.Color = GetFont()->GetColor();
  Tokens.push_back(T);
}

// Paints in layers: background, text with the selection, right margin, caret and last the gutter,
// which covers whatever reached into its strip. Rows come from LineText, and their colours from
// the virtual GetLineTokens.
void TKxCustomEditor::Paint() {
  TCanvas* C = Canvas();
  const Integer W = ClientWidth(), H = ClientHeight();
  const Integer TextLeft = FGutterWidth + 2;
  C->Font()->Assign(GetFont());
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(GetColor());
  C->FillRect(TRect(TextLeft - 2, 0, W, H));

  const TKxEditorPoint SB = SelBegin(), SE = SelEnd();
  const bool HasSel = SelAvail();
  std::vector<TKxEditorToken> Tokens;
  // One row more than fits whole, so that a partly visible row at the bottom is drawn too; LastCol
  // does the same at the right edge and is exclusive.
  const Integer LastRow = std::min(LineCount() - 1, FTopRow + VisibleRowCount());
  const Integer LastCol = FLeftCol + VisibleColCount() + 1;
  for (Integer Row = FTopRow; Row <= LastRow; ++Row) {
    const Integer Top = (Row - FTopRow) * FCellH;
    const String LineS = LineText(Row);
    const std::vector<size_t> Starts = EdpStarts(LineS);
    const Integer Len = Integer(Starts.size()) - 1;
    auto CharOf = [&](Integer I) { return LineS.substr(Starts[size_t(I)], Starts[size_t(I) + 1] - Starts[size_t(I)]); };
    // Selection on this row: [SelFrom, SelTo), past the end for the break.
    Integer SelFrom = 0, SelTo = 0;
    if (HasSel && Row >= SB.Y && Row <= SE.Y) {
      SelFrom = Row == SB.Y ? SB.X : 0;
      // Len + 1 marks the line break as selected. In a selection over rows 3 to 5, a row 4 of 10
      // characters gets [0, 11).
      SelTo = Row == SE.Y ? SE.X : Len + 1;
    }
    GetLineTokens(Row, Tokens);
    for (const TKxEditorToken& T : Tokens) {
      // Cuts the token to the visible columns and to the row's real length, so a token that is too
      // long can't index past Starts.
      Integer From = std::max(T.Start, FLeftCol), To = std::min(T.Start + T.Length, std::min(Len, LastCol));
      // Runs split where the selection starts and ends.
      while (From < To) {
        // Each pass draws one run of a single state. A token of 10 characters with 3 to 6 selected
        // gives the runs 0-3, 3-6 and 6-10. Without a selection both limits are 0, neither branch
        // applies and the token is one run.
        const bool InSel = From >= SelFrom && From < SelTo;
        Integer End = To;
        if (InSel) End = std::min(End, SelTo);
        else if (From < SelFrom) End = std::min(End, SelFrom);
        const String Run = LineS.substr(Starts[size_t(From)], Starts[size_t(End)] - Starts[size_t(From)]);
        C->Brush()->SetColor(InSel ? FSelBackColor : GetColor());
        C->Font()->SetColor(InSel ? FSelForeColor : T.Color);
        // Starts from the editor's font for each run, so that bold from one token doesn't carry
        // over to the next.
        TFontStyles St = GetFont()->GetStyle();
        if (T.Bold) St.Include(fsBold);
        C->Font()->SetStyle(St);
        const Integer X0 = TextLeft + (From - FLeftCol) * FCellW;
        C->FillRect(TRect(X0, Top, X0 + (End - From) * FCellW, Top + FCellH));
        // The cells are already filled, so the text is drawn without a background of its own. The
        // brush has to be solid again before the next FillRect.
        C->Brush()->SetStyle(bsClear);
        // One cell a character, whatever width the font gives a glyph.
        bool Ascii = true;
        for (char Ch : Run)
          if (Byte(Ch) >= 128) Ascii = false;
        if (Ascii) {
          C->TextOut(X0, Top, Run);
        } else {
          // Each character is placed at its own column, so one with an unusual width doesn't shift
          // those after it.
          for (Integer I = From; I < End; ++I) C->TextOut(TextLeft + (I - FLeftCol) * FCellW, Top, CharOf(I));
        }
        C->Brush()->SetStyle(bsSolid);
        From = End;
      }
    }
    // The selected line break: one cell after the text.
    if (HasSel && SelTo > Len && Len >= FLeftCol) {
      // This also makes a selected empty row visible: Len is 0 and SelTo 1, so one cell is filled.
      const Integer X0 = TextLeft + (Len - FLeftCol) * FCellW;
      C->Brush()->SetColor(FSelBackColor);
      C->FillRect(TRect(X0, Top, X0 + FCellW, Top + FCellH));
    }
  }

  if (FRightMarginVisible && FRightMargin >= FLeftCol) {
    // With a gutter of 30, cells of 8 and no scrolling, margin 80 lies at 32 + 640 = 672, right
    // after the 80th character.
    const Int64 X = TextLeft + (Int64(FRightMargin) - FLeftCol) * FCellW;
    if (X < W) {
      C->Pen()->SetStyle(psSolid);
      C->Pen()->SetColor(FRightMarginColor);
      C->MoveTo(Integer(X), 0);
      C->LineTo(Integer(X), H);
    }
  }

  // The caret: a bar when inserting, a block under the character when overwriting.
  if (FCaretShown && FCaret.Y >= FTopRow && FCaret.Y <= LastVisibleRow() && FCaret.X >= FLeftCol) {
    const TRect R = CalcCellRect(FCaret.X, FCaret.Y);
    // The caret takes the font's colour. When overwriting it is a strip at the bottom of the cell,
    // a quarter of its height but at least 2 pixels: 4 for a cell of 16.
    C->Brush()->SetColor(GetFont()->GetColor());
    if (FInsertMode)
      C->FillRect(TRect(R.Left, R.Top, R.Left + 2, R.Bottom));
    else
      C->FillRect(TRect(R.Left, R.Bottom - std::max<Integer>(2, FCellH / 4), R.Right, R.Bottom));
  }

  // The gutter with the bookmarks of the visible rows.
  if (FGutterWidth > 0) {
    C->Brush()->SetColor(FGutterColor);
    C->FillRect(TRect(0, 0, FGutterWidth, H));
    C->Pen()->SetColor(clBtnShadow);
    C->MoveTo(FGutterWidth - 1, 0);
    C->LineTo(FGutterWidth - 1, H);
    for (Integer I = 0; I < KxEditorBookmarkCount; ++I) {
      const TBookmark& B = FBookmarks[size_t(I)];
      if (!B.Valid || B.Y < FTopRow || B.Y > LastVisibleRow()) continue;
      const Integer Top = (B.Y - FTopRow) * FCellH;
      // The box is one cell and a little more wide but stays inside the gutter's edge line: cells
      // of 8 give a right side of 14 in a gutter of 30, and of 7 in a gutter of 10.
      const TRect Box(2, Top + 1, std::min<Integer>(FGutterWidth - 3, 2 + FCellW + 4), Top + FCellH - 1);
      C->Brush()->SetColor(clNavy);
      C->FillRect(Box);
      C->Brush()->SetStyle(bsClear);
      C->Font()->SetColor(clWhite);
      C->Font()->SetStyle(TFontStyles());
      C->TextOut(Box.Left + 2, Top, IntToStr(I));
      C->Brush()->SetStyle(bsSolid);
    }
  }
}

// ---------------------------------------------------------------------------
// TKxHLEditor
// ---------------------------------------------------------------------------
TKxHLEditor::TKxHLEditor(TComponent* AOwner) : TKxCustomEditor(AOwner) {
  // The keyword, comment, string and number colours equal the defaults given where the class is
  // registered; change both together.
  FColors[tkText] = clWindowText;
  FColors[tkKeyword] = clNavy;
  FColors[tkComment] = clGreen;
  FColors[tkString] = clMaroon;
  FColors[tkNumber] = clBlue;
  FColors[tkSymbol] = clWindowText;
}

bool TKxHLEditor::IsKeyword(const String& Word) {
  if (Word.size() > 14) return false;  // longer than "implementation"
  const String L = LowerCase(Word);
  // The search needs the table sorted and in lower case. The comparison makes Strings of both
  // sides, as comparing the table's pointers would compare addresses.
  return std::binary_search(std::begin(EdpKeywords), std::end(EdpKeywords), L,
                            [](const auto& A, const auto& B) { return String(A) < String(B); });
}

void TKxHLEditor::SetColorOf(TKxTokenKind K, TColor V) {
  FColors[size_t(K)] = V;
  Invalidate();
}

void TKxHLEditor::SetSyntaxHighlighting(bool V) {
  if (FSyntaxHighlighting == V) return;
  FSyntaxHighlighting = V;
  Invalidate();
}

void TKxHLEditor::LinesChangedFrom(Integer Row) {
  // FStates[R] is the state at the start of row R, so a change in a row spoils only the entries
  // after it. For Row 5 entries 0 to 5 stay, and StateAt scans the rest again when asked; a
  // negative Row drops everything.
  if (Row < Integer(FStates.size())) FStates.resize(size_t(std::max<Integer>(0, Row + 1)));
}

// Scans one line from a start state; returns the state at its end.
Integer TKxHLEditor::Scan(const String& Line, Integer State, std::vector<TKxLexToken>* Tokens) const {
  // State is 0 outside comments, 1 inside { } and 2 inside (* *). Positions count characters, so
  // the tokens fit the columns Paint uses.
  const std::vector<size_t> St = EdpStarts(Line);
  const Integer N = Integer(St.size()) - 1;
  auto At = [&](Integer I) -> char {
    // Reading past the end gives '\0', so the look-aheads below need no bounds check. A character
    // of several bytes is returned as '\x80', which stands for any of them.
    if (I >= N) return '\0';
    return St[size_t(I) + 1] - St[size_t(I)] == 1 ? Line[St[size_t(I)]] : '\x80';
  };
  auto Emit = [&](Integer S, Integer E, TKxTokenKind K) {
    // With null Tokens only the end state is worked out, which is what StateAt needs.
    if (Tokens && E > S) Tokens->push_back(TKxLexToken{S, E - S, K});
  };
  Integer I = 0;
  Integer CommentFrom = -1;  // where an opened comment started
  while (I < N) {
    if (State == 1 || State == 2) {
      // A comment opened on this line starts at its opening mark; one carried over from the row
      // above starts at the current position, the line's beginning.
      const Integer S = CommentFrom >= 0 ? CommentFrom : I;
      CommentFrom = -1;
      while (I < N) {
        if (State == 1 && At(I) == '}') { ++I; State = 0; break; }
        if (State == 2 && At(I) == '*' && At(I + 1) == ')') { I += 2; State = 0; break; }
        ++I;
      }
      Emit(S, I, tkComment);
      continue;
    }
    const Integer S = I;
    const char C = At(I);
    if (C == '{' || (C == '(' && At(I + 1) == '*')) {
      State = C == '{' ? 1 : 2;
      // The state number is also the length of the opening mark, 1 for { and 2 for (*. Skipping
      // both characters keeps the star in "(*)" from closing the comment it opens.
      I += State;
      CommentFrom = S;
      // When the mark ends the line, the loop stops before the comment branch runs, so its token
      // is made here.
      if (I >= N) Emit(S, I, tkComment);
      continue;
    }
    if (C == '/' && At(I + 1) == '/') { Emit(S, N, tkComment); I = N; break; }
    // 'It''s'#13#10 is a single token: the outer loop goes on as long as another quote or #
    // follows directly.
    if (C == '\'' || C == '#') {
      // Quoted parts and #nn character codes make one string.
      while (I < N && (At(I) == '\'' || At(I) == '#')) {
        if (At(I) == '#') {
          ++I;
          if (At(I) == '$') ++I;
          while (I < N && std::isxdigit(Byte(At(I)))) ++I;
        } else {
          ++I;
          while (I < N) {
            if (At(I) == '\'') {
              // A doubled quote is a quote inside the string, not its end. A string left open
              // stops at the line's end and doesn't affect the next row.
              if (At(I + 1) == '\'') { I += 2; continue; }
              ++I;
              break;
            }
            ++I;
          }
        }
      }
      Emit(S, I, tkString);
      continue;
    }
    if (std::isdigit(Byte(C)) || (C == '$' && std::isxdigit(Byte(At(I + 1))))) {
      if (C == '$') {
        ++I;
        while (I < N && std::isxdigit(Byte(At(I)))) ++I;
      } else {
        while (I < N && std::isdigit(Byte(At(I)))) ++I;
        // The dot belongs to the number only if a digit follows, so the range 1..5 becomes 1, two
        // dots and 5.
        if (At(I) == '.' && std::isdigit(Byte(At(I + 1)))) {
          ++I;
          while (I < N && std::isdigit(Byte(At(I)))) ++I;
        }
        // An exponent needs a digit, after a sign or directly. 1.5e-3 is one number, while 2else
        // is the number 2 and the keyword.
        if ((At(I) == 'e' || At(I) == 'E') &&
            (std::isdigit(Byte(At(I + 1))) || ((At(I + 1) == '+' || At(I + 1) == '-') && std::isdigit(Byte(At(I + 2)))))) {
          // Skips the e and the sign, or the e and the first digit; the loop takes the digits that
          // are left.
          I += 2;
          while (I < N && std::isdigit(Byte(At(I)))) ++I;
        }
      }
      Emit(S, I, tkNumber);
      continue;
    }
    // Characters outside ASCII count as letters, so a name with accents stays one token.
    if (C == '_' || std::isalpha(Byte(C)) || C == '\x80') {
      String Word;
      while (I < N && (At(I) == '_' || std::isalnum(Byte(At(I))) || At(I) == '\x80')) ++I;
      Word = Line.substr(St[size_t(S)], St[size_t(I)] - St[size_t(S)]);
      Emit(S, I, IsKeyword(Word) ? tkKeyword : tkText);
      continue;
    }
    if (C == ' ' || C == '\t') {
      while (I < N && (At(I) == ' ' || At(I) == '\t')) ++I;
      Emit(S, I, tkText);
      continue;
    }
    // Anything else is a symbol of one character, including a $ with no hex digit after it. Moving
    // on here ensures that the scan ends.
    ++I;
    Emit(S, I, tkSymbol);
  }
  return State;
}

Integer TKxHLEditor::StateAt(Integer Row) {
  // The first row starts outside any comment; this entry seeds the cache again after
  // LinesChangedFrom has emptied it.
  if (FStates.empty()) FStates.push_back(0);
  // Scans only the rows not yet known: with two entries, asking for row 3 scans rows 1 and 2. The
  // first request far down a long text therefore scans everything above it. Row must not be
  // negative.
  while (Integer(FStates.size()) <= Row) {
    const Integer Y = Integer(FStates.size()) - 1;
    FStates.push_back(Scan(LineText(Y), FStates.back(), nullptr));
  }
  return FStates[size_t(Row)];
}

void TKxHLEditor::GetLexTokens(Integer Row, std::vector<TKxLexToken>& Tokens) {
  Tokens.clear();
  Scan(LineText(Row), StateAt(Row), &Tokens);
}

void TKxHLEditor::GetLineTokens(Integer Row, std::vector<TKxEditorToken>& Tokens) {
  // With highlighting off the row is one plain token, and no states are worked out.
  if (!FSyntaxHighlighting) return TKxCustomEditor::GetLineTokens(Row, Tokens);
  std::vector<TKxLexToken> Lex;
  GetLexTokens(Row, Lex);
  Tokens.clear();
  const TColor Plain = GetFont()->GetColor();
  for (const TKxLexToken& L : Lex) {
    TKxEditorToken T;
    T.Start = L.Start;
    T.Length = L.Length;
    // Plain text and symbols follow the editor's font, so the FColors entries for these two kinds
    // aren't read here.
    T.Color = L.Kind == tkText || L.Kind == tkSymbol ? Plain : FColors[size_t(L.Kind)];
    T.Bold = L.Kind == tkKeyword;
    Tokens.push_back(T);
  }
}

}  // namespace kx
