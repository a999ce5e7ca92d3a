// The code editor's text, caret, selection, commands, key table and undo
// buffer. Painting, scrolling, the mouse and the highlighter are in
// KxEditor.paint.cpp.
#include "KxEditor.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "vcl/Clipbrd.h"
#include "vcl/ComponentWatch.h"

namespace kx {

VCL_CLASS(EKxEditorError, EQuillException)
VCL_CLASS_EX(TKxKeyboard, TPersistent, &DefaultFactory<TKxKeyboard>, (void)0)
VCL_CLASS_EX(TKxUndoBuffer, TObject, nullptr, (void)0)

namespace {

constexpr TShiftState EdNoShift{};
const TShiftState EdShift{ssShift}, EdCtrl{ssCtrl}, EdAlt{ssAlt}, EdCtrlShift{ssCtrl, ssShift};

// Drops the mouse-button and double-click flags a shift state can carry, so that key lookups
// compare Shift, Ctrl and Alt and nothing else.
TShiftState EdKeyShift(TShiftState S) { return S * TShiftState{ssShift, ssCtrl, ssAlt}; }

// UTF-8 continuation bytes have the top bits 10. For a two-byte character C3 A9, C3 & C0 gives C0
// (a start) and A9 & C0 gives 80 (a continuation), so it counts once.
bool EdIsCont(char C) { return (Byte(C) & 0xC0) == 0x80; }

// Characters (code points) of UTF-8 text.
Integer EdLen(const String& S) {
  Integer N = 0;
  for (char C : S)
    if (!EdIsCont(C)) ++N;
  return N;
}

// Byte offset of column Col, clamped to the end.
size_t EdByte(const String& S, Integer Col, size_t From = 0) {
  // From is a byte offset that must stand on a character's start, while Col counts characters from
  // there. A zero or negative Col returns From unchanged.
  size_t I = From;
  for (Integer C = 0; I < S.size() && C < Col; ++C) {
    ++I;
    while (I < S.size() && EdIsCont(S[I])) ++I;
  }
  return I;
}

// The second EdByte starts at A, so Count is measured from column From. Both offsets stop at the
// end of S, so a range past the end gives a shorter or empty string instead of an exception from
// substr.
String EdSub(const String& S, Integer From, Integer Count) {
  const size_t A = EdByte(S, From);
  const size_t B = EdByte(S, Count, A);
  return S.substr(A, B - A);
}

String EdFrom(const String& S, Integer From) { return S.substr(EdByte(S, From)); }
String EdHead(const String& S, Integer Count) { return S.substr(0, EdByte(S, Count)); }

// The code point at column Col, or 0 past the end.
char32_t EdCharAt(const String& S, Integer Col) {
  const size_t A = EdByte(S, Col);
  if (A >= S.size()) return 0;
  const size_t B = EdByte(S, 1, A);
  return TypedCharCode(S.substr(A, B - A));
}

// 0 blank, 1 word character, 2 anything else.
Integer EdClass(char32_t C) {
  // Code points from 128 up count as word characters, so accented letters do not split a word. The
  // 0 that EdCharAt gives past the end falls through to 2, which ends a word scan there.
  if (C == ' ' || C == '\t') return 0;
  if (C == '_' || (C >= '0' && C <= '9') || (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C >= 128) return 1;
  return 2;
}

// Text with CR LF and CR line breaks turned into LF.
String EdNormalize(const String& S) {
  String R;
  R.reserve(S.size());
  // With "a", CR, LF, CR, "b" the pair becomes one LF and the lone CR another, so the result has
  // two line breaks.
  for (size_t I = 0; I < S.size(); ++I) {
    if (S[I] == '\r') {
      R += '\n';
      // Steps over the LF of a pair; otherwise it would be copied as well and the break would
      // count twice.
      if (I + 1 < S.size() && S[I + 1] == '\n') ++I;
    } else {
      R += S[I];
    }
  }
  return R;
}

// The result has one element more than S has line breaks, so it is not empty even for an empty S,
// and a trailing LF adds an empty last element. DoInsert and EndPlaceOf take size minus one as the
// number of added rows.
std::vector<String> EdSplit(const String& S) {
  std::vector<String> R;
  size_t Start = 0;
  for (;;) {
    const size_t P = S.find('\n', Start);
    if (P == String::npos) {
      R.push_back(S.substr(Start));
      return R;
    }
    R.push_back(S.substr(Start, P - Start));
    Start = P + 1;
  }
}

// A + B, held inside the Integer range.
Integer EdSum(Int64 A, Int64 B) {
  // The sum is formed in 64 bits, where two Integer operands cannot overflow, and only then
  // clamped and narrowed.
  return Integer(std::clamp<Int64>(A + B, std::numeric_limits<Integer>::min(), std::numeric_limits<Integer>::max()));
}

String EdLeadingBlanks(const String& S) {
  size_t I = 0;
  while (I < S.size() && (S[I] == ' ' || S[I] == '\t')) ++I;
  return S.substr(0, I);
}

}  // namespace

// ---------------------------------------------------------------------------
// TKxKeyboard
// ---------------------------------------------------------------------------
void TKxKeyboard::Add(TKxEditCommand ACommand, Word Key, TShiftState Shift) { Add2(ACommand, Key, Shift, 0, EdNoShift); }

// Each key combination has at most one binding: adding it again replaces its command. The shift
// states are reduced first so that equal combinations compare equal.
void TKxKeyboard::Add2(TKxEditCommand ACommand, Word Key1, TShiftState Shift1, Word Key2, TShiftState Shift2) {
  Shift1 = EdKeyShift(Shift1);
  // Without a second key its shift state means nothing; clearing it keeps single-key bindings
  // comparable.
  Shift2 = Key2 ? EdKeyShift(Shift2) : EdNoShift;
  for (TBinding& B : FBindings)
    if (B.Key1 == Key1 && B.Shift1 == Shift1 && B.Key2 == Key2 && B.Shift2 == Shift2) {
      B.Command = ACommand;
      return;
    }
  FBindings.push_back(TBinding{ACommand, Key1, Shift1, Key2, Shift2});
}

// Looks at single-key bindings alone. The result 0 means that the key is unbound, and KeyDown
// tests for it.
TKxEditCommand TKxKeyboard::Command(Word Key, TShiftState Shift) const {
  Shift = EdKeyShift(Shift);
  for (const TBinding& B : FBindings)
    if (B.Key2 == 0 && B.Key1 == Key && B.Shift1 == Shift) return B.Command;
  return 0;
}

TKxEditCommand TKxKeyboard::Command2(Word Key1, TShiftState Shift1, Word Key2, TShiftState Shift2) const {
  Shift1 = EdKeyShift(Shift1);
  Shift2 = EdKeyShift(Shift2);
  for (const TBinding& B : FBindings)
    if (B.Key2 != 0 && B.Key1 == Key1 && B.Shift1 == Shift1 && B.Key2 == Key2 &&
        (B.Shift2 == Shift2 || (B.Shift2 == EdNoShift && Shift2 == Shift1)))
      return B.Command;
  return 0;
}

// KeyDown asks this before it looks for a single-key command, so a combination that begins a chord
// hides a single-key binding of the same combination.
bool TKxKeyboard::StartsChord(Word Key, TShiftState Shift) const {
  Shift = EdKeyShift(Shift);
  for (const TBinding& B : FBindings)
    if (B.Key2 != 0 && B.Key1 == Key && B.Shift1 == Shift) return true;
  return false;
}

void TKxKeyboard::Assign(TPersistent* Source) {
  if (auto* K = dynamic_cast<TKxKeyboard*>(Source)) {
    FBindings = K->FBindings;
    return;
  }
  TPersistent::Assign(Source);
}

// Replaces the whole table, so bindings added before this call are lost.
void TKxKeyboard::SetDefLayout() {
  Clear();
  struct TPlain {
    TKxEditCommand Cmd;
    Word Key;
    TShiftState Shift;
  };
  const TPlain Plain[] = {
      {ecLeft, VK_LEFT, EdNoShift},         {ecSelLeft, VK_LEFT, EdShift},
      {ecRight, VK_RIGHT, EdNoShift},       {ecSelRight, VK_RIGHT, EdShift},
      {ecUp, VK_UP, EdNoShift},             {ecSelUp, VK_UP, EdShift},
      {ecDown, VK_DOWN, EdNoShift},         {ecSelDown, VK_DOWN, EdShift},
      {ecPrevWord, VK_LEFT, EdCtrl},        {ecSelPrevWord, VK_LEFT, EdCtrlShift},
      {ecNextWord, VK_RIGHT, EdCtrl},       {ecSelNextWord, VK_RIGHT, EdCtrlShift},
      {ecScrollLineUp, VK_UP, EdCtrl},      {ecScrollLineDown, VK_DOWN, EdCtrl},
      {ecBeginLine, VK_HOME, EdNoShift},    {ecSelBeginLine, VK_HOME, EdShift},
      {ecEndLine, VK_END, EdNoShift},       {ecSelEndLine, VK_END, EdShift},
      {ecBeginDoc, VK_HOME, EdCtrl},        {ecSelBeginDoc, VK_HOME, EdCtrlShift},
      {ecEndDoc, VK_END, EdCtrl},           {ecSelEndDoc, VK_END, EdCtrlShift},
      {ecPrevPage, VK_PRIOR, EdNoShift},    {ecSelPrevPage, VK_PRIOR, EdShift},
      {ecNextPage, VK_NEXT, EdNoShift},     {ecSelNextPage, VK_NEXT, EdShift},
      {ecWindowTop, VK_PRIOR, EdCtrl},      {ecWindowBottom, VK_NEXT, EdCtrl},
      {ecSelAll, 'A', EdCtrl},              {ecSelWord, 'W', EdCtrlShift},
      {ecInsertPara, VK_RETURN, EdNoShift}, {ecInsertPara, VK_RETURN, EdShift},
      {ecBackspace, VK_BACK, EdNoShift},    {ecBackspace, VK_BACK, EdShift},
      {ecDelete, VK_DELETE, EdNoShift},     {ecChangeInsertMode, VK_INSERT, EdNoShift},
      {ecTab, VK_TAB, EdNoShift},           {ecBackTab, VK_TAB, EdShift},
      {ecIndent, 'I', EdCtrlShift},         {ecUnindent, 'U', EdCtrlShift},
      {ecClipboardCopy, 'C', EdCtrl},       {ecClipboardCopy, VK_INSERT, EdCtrl},
      {ecClipboardCut, 'X', EdCtrl},        {ecClipboardCut, VK_DELETE, EdShift},
      {ecClipBoardPaste, 'V', EdCtrl},      {ecClipBoardPaste, VK_INSERT, EdShift},
      {ecUndo, 'Z', EdCtrl},                {ecUndo, VK_BACK, EdAlt},
      {ecRedo, 'Y', EdCtrl},                {ecRedo, 'Z', EdCtrlShift},
      {ecDeleteLine, 'Y', EdCtrlShift},     {ecDeleteWord, 'T', EdCtrl},
      {ecCompletionIdentifiers, VK_SPACE, EdCtrl}, {ecCompletionTemplates, 'J', EdCtrl},
      {ecRecordMacro, 'R', EdCtrlShift},    {ecPlayMacro, 'P', EdCtrlShift},
  };
  for (const TPlain& P : Plain) Add(P.Cmd, P.Key, P.Shift);
  // Relies on the set and goto commands being numbered in a row. For I = 3 it binds Ctrl+Shift+3
  // and Ctrl+K, 3 to set bookmark 3, and Ctrl+3 and Ctrl+Q, 3 to go to it.
  for (Integer I = 0; I < KxEditorBookmarkCount; ++I) {
    const Word Digit = Word('0' + I);
    Add(TKxEditCommand(ecSetBookmark0 + I), Digit, EdCtrlShift);
    Add(TKxEditCommand(ecGotoBookmark0 + I), Digit, EdCtrl);
    Add2(TKxEditCommand(ecSetBookmark0 + I), 'K', EdCtrl, Digit, EdNoShift);
    Add2(TKxEditCommand(ecGotoBookmark0 + I), 'Q', EdCtrl, Digit, EdNoShift);
  }
  Add2(ecIndent, 'K', EdCtrl, 'I', EdNoShift);
  Add2(ecUnindent, 'K', EdCtrl, 'U', EdNoShift);
  Add2(ecToUpperCase, 'K', EdCtrl, 'N', EdNoShift);
  Add2(ecToLowerCase, 'K', EdCtrl, 'O', EdNoShift);
  Add2(ecChangeCase, 'K', EdCtrl, 'C', EdNoShift);
}

// ---------------------------------------------------------------------------
// TKxUndoBuffer
// ---------------------------------------------------------------------------
void TKxUndoBuffer::Add(const TAction& A) {
  // A newly recorded change makes the undone ones unreachable, so the redo list is dropped. Undo
  // and Redo replay with Record false and therefore do not come through here.
  FUndo.push_back(A);
  FRedo.clear();
  Trim();
}

Integer TKxUndoBuffer::NewGroup() {
  // Inside a compound the group stays the same, so edits that each ask for a new group are still
  // undone together.
  if (FCompound == 0) FGroup = FNextGroup++;
  return FGroup;
}

// Compounds nest by counting. The outermost one opens the group and the inner ones join it.
void TKxUndoBuffer::BeginCompound() {
  if (FCompound++ == 0) FGroup = FNextGroup++;
}

void TKxUndoBuffer::EndCompound() {
  // Checked before the count is lowered, so an unmatched call leaves the buffer as it was.
  if (FCompound == 0) throw EKxEditorError("EndCompound without a BeginCompound");
  --FCompound;
  // The next change starts its own group.
  if (FCompound == 0) FGroup = FNextGroup++;
}

void TKxUndoBuffer::Clear() {
  FUndo.clear();
  FRedo.clear();
}

void TKxUndoBuffer::SetLimit(Integer Value) {
  // A limit below 1 is refused before the field changes. The limit counts single changes, not
  // groups.
  if (Value < 1) throw EKxEditorError("The undo limit must be at least 1, not " + IntToStr(Value));
  FLimit = Value;
  Trim();
}

// Drops the oldest changes in whole groups, since half a group could not be undone to a state the
// text once had. With a limit of 3 and the groups 1, 1, 2, 2, both changes of group 1 go and two
// remain. A single group larger than the limit is kept entire.
void TKxUndoBuffer::Trim() {
  while (Integer(FUndo.size()) > FLimit) {
    const Integer G = FUndo.front().Group;
    size_t N = 0;
    while (N < FUndo.size() && FUndo[N].Group == G) ++N;
    // The group being recorded stays whole.
    if (N == FUndo.size()) return;
    FUndo.erase(FUndo.begin(), FUndo.begin() + std::ptrdiff_t(N));
  }
}

// Takes back the newest group, last change first, by applying the opposite of each change. False
// means that there was nothing to undo.
bool TKxUndoBuffer::Undo() {
  // Holds back the events until the text and the caret are both in their final state.
  TKxCustomEditor::TNotifyScope Notify(FEditor);
  if (FUndo.empty()) return false;
  const Integer G = FUndo.back().Group;
  TKxEditorPoint Caret;
  while (!FUndo.empty() && FUndo.back().Group == G) {
    // Copied because pop_back destroys the element, while its text is still needed for the replay
    // and for the redo list.
    TAction A = FUndo.back();
    FUndo.pop_back();
    if (A.Kind == maInsert)
      FEditor->DoDelete(A.Place, FEditor->EndPlaceOf(A.Place, A.Text), false);
    else
      FEditor->DoInsert(A.Place, A.Text, false);
    // Overwritten on each pass, so after the loop it is the caret from before the group's first
    // change.
    Caret = A.CaretBefore;
    // Pushing the newest change first leaves the group's oldest change at the back of FRedo, which
    // is where Redo starts.
    FRedo.push_back(std::move(A));
  }
  FEditor->MoveCaret(FEditor->ClampPlace(Caret), false);
  FEditor->FWantedX = FEditor->FCaret.X;
  // A change typed next does not join the undone group.
  if (FCompound == 0) FGroup = FNextGroup++;
  return true;
}

// Undo stored the group reversed, so taking changes from the back replays them in the order they
// were made. The caret ends where the group's last change left it.
bool TKxUndoBuffer::Redo() {
  TKxCustomEditor::TNotifyScope Notify(FEditor);
  if (FRedo.empty()) return false;
  const Integer G = FRedo.back().Group;
  TKxEditorPoint Caret;
  while (!FRedo.empty() && FRedo.back().Group == G) {
    TAction A = FRedo.back();
    FRedo.pop_back();
    if (A.Kind == maInsert)
      FEditor->DoInsert(A.Place, A.Text, false);
    else
      FEditor->DoDelete(A.Place, FEditor->EndPlaceOf(A.Place, A.Text), false);
    Caret = A.CaretAfter;
    // Pushed directly rather than through Add, which would clear FRedo while this loop is still
    // reading it.
    FUndo.push_back(std::move(A));
  }
  FEditor->MoveCaret(FEditor->ClampPlace(Caret), false);
  FEditor->FWantedX = FEditor->FCaret.X;
  if (FCompound == 0) FGroup = FNextGroup++;
  return true;
}

// ---------------------------------------------------------------------------
// TKxCustomEditor: text
// ---------------------------------------------------------------------------
TKxCustomEditor::TKxCustomEditor(TComponent* AOwner)
    : TKxCustomControl(AOwner),
      FLines(std::make_unique<TStringList>()),
      FTemplates(std::make_unique<TStringList>()),
      FKeyboard(std::make_unique<TKxKeyboard>()),
      FUndoBuffer(std::make_unique<TKxUndoBuffer>(this)),
      FFontStart(GetFont()) {
  ControlStyle.Include(csOpaque);
  ControlStyle.Include(csCaptureMouse);
  ControlStyle.Include(csDoubleClicks);
  ControlStyle.Exclude(csSetCaption);
  SetBounds(Left(), Top(), 185, 89);
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
  SetCursor(crIBeam);
  GetFont()->SetName("Courier New");
  GetFont()->SetSize(10);
  GetFont()->SetPitch(fpFixed);
  SetParentFont(false);
  FFontStart.Keep();
  FKeyboard->SetDefLayout();
  // Catches changes made through Lines from outside. The editor's own edits raise FInternalChange,
  // and LinesChange ignores those.
  FLines->SetOnChange(TNotifyEvent::Bind<&TKxCustomEditor::LinesChange>(this));
  UpdateCellSize();
}

TKxCustomEditor::~TKxCustomEditor() {
  *FAlive = false;
  // Unhooked so that the list cannot call LinesChange on an editor that is being destroyed.
  FLines->SetOnChange(nullptr);
}

// The list stays owned by the editor. Changes made through it reach LinesChange and so empty the
// undo buffer.
TStrings* TKxCustomEditor::GetLines() const { return FLines.get(); }
void TKxCustomEditor::SetLines(TStrings* Value) { FLines->Assign(Value); }

// An empty list counts as one empty line. The caret therefore has a row to stand on, and
// LineCount() - 1 is a valid upper bound for ClampPlace.
Integer TKxCustomEditor::LineCount() const { return std::max<Integer>(1, FLines->Count()); }

// Rows outside the list read as empty. This covers row 0 of an empty list, which LineCount reports
// although the list does not hold it.
String TKxCustomEditor::LineText(Integer Y) const {
  return Y >= 0 && Y < FLines->Count() ? FLines->Get(Y) : String();
}

Integer TKxCustomEditor::GetTextLen() const {
  // Starts with one character for each break between lines: the lines "ab" and "c" give 1 + 2 + 1
  // = 4.
  Integer N = LineCount() - 1;
  for (Integer I = 0; I < FLines->Count(); ++I) N += EdLen(FLines->Get(I));
  return N;
}

String TKxCustomEditor::GetEditorText() const { return TextRange({0, 0}, {EdLen(LineText(LineCount() - 1)), LineCount() - 1}); }

// Set through Lines from outside: what could be undone no longer fits.
void TKxCustomEditor::LinesChange(TObject*) {
  // A counter rather than a flag, raised by PutLine, InsertLine and RemoveLines around their own
  // list changes.
  if (FInternalChange) return;
  FUndoBuffer->Clear();
  FTypingRun = false;
  // Bookmarks below the new end become invalid. The others keep their numbers, because an outside
  // change does not tell which rows moved.
  for (TBookmark& B : FBookmarks) {
    if (B.Y >= LineCount()) B.Valid = false;
  }
  FCaret = ClampPlace(FCaret);
  FSelAnchor = ClampPlace(FSelAnchor);
  LinesChangedFrom(0);
  Changed();
}

void TKxCustomEditor::Changed() {
  // Rows taken away can leave the view past the text's end.
  SetLeftTop(FLeftCol, FTopRow);
  UpdateScrollBars();
  Invalidate();
  // The event is only marked here. Within a TNotifyScope it waits until the outermost scope ends,
  // so several changes in one operation give one OnChange.
  FChangePending = true;
  if (FNotifyDepth == 0) FlushNotifications();
}

void TKxCustomEditor::SelectionChanged() {
  FSelChangePending = true;
  if (FNotifyDepth == 0) FlushNotifications();
}

// Raises OnChange before OnSelectionChange. Each flag is cleared before its handler runs, so a
// change made by the handler marks a fresh event instead of being lost.
void TKxCustomEditor::FlushNotifications() {
  TComponentWatch Alive(this);
  if (FChangePending) {
    FChangePending = false;
    if (OnChange) OnChange(this);
    // The handler may have freed the editor, and then no member may be touched any more.
    if (Alive.Gone()) return;
  }
  if (FSelChangePending) {
    FSelChangePending = false;
    if (OnSelectionChange) OnSelectionChange(this);
  }
}

TKxCustomEditor::TNotifyScope::~TNotifyScope() noexcept(false) {
  // A handler may have freed the editor while this scope was open; the flag outlives it and keeps
  // FEditor from being used.
  if (!*FAlive) return;
  // The depth is lowered in either case, but while an exception is unwinding no handler is called,
  // since a second exception leaving this destructor would end the program. The pending flags stay
  // set for the next flush.
  if (--FEditor->FNotifyDepth == 0 && std::uncaught_exceptions() == 0) FEditor->FlushNotifications();
}

// Fills the list up to row Y first, so row 0 of an empty list can be written like any other.
void TKxCustomEditor::PutLine(Integer Y, const String& S) {
  ++FInternalChange;
  while (FLines->Count() <= Y) FLines->Add(String());
  FLines->Put(Y, S);
  --FInternalChange;
}

// Pads to Y rows, not Y + 1, because inserting at the index equal to the count appends.
void TKxCustomEditor::InsertLine(Integer Y, const String& S) {
  ++FInternalChange;
  while (FLines->Count() < Y) FLines->Add(String());
  FLines->Insert(Y, S);
  --FInternalChange;
}

void TKxCustomEditor::RemoveLines(Integer Y, Integer Count) {
  ++FInternalChange;
  // Deletes at the same index each time, since the rows below move up. It stops at the list's end
  // when Count is too large.
  for (Integer I = 0; I < Count && Y < FLines->Count(); ++I) FLines->Delete(Y);
  --FInternalChange;
}

TKxEditorPoint TKxCustomEditor::ClampPlace(TKxEditorPoint P) const {
  // The row is settled first because the limit for the column is the length of that row.
  P.Y = std::clamp<Integer>(P.Y, 0, LineCount() - 1);
  P.X = std::clamp<Integer>(P.X, 0, EdLen(LineText(P.Y)));
  return P;
}

// The place just after Text once it is inserted at At. From {4,2}, "ab" ends at {6,2}, while "ab",
// LF, "cde" ends at {3,3}. Only LF counts as a break, so Text has to be normalized already.
TKxEditorPoint TKxCustomEditor::EndPlaceOf(TKxEditorPoint At, const String& Text) const {
  const std::vector<String> Parts = EdSplit(Text);
  if (Parts.size() == 1) return {At.X + EdLen(Text), At.Y};
  return {EdLen(Parts.back()), At.Y + Integer(Parts.size()) - 1};
}

String TKxCustomEditor::TextRange(TKxEditorPoint From, TKxEditorPoint To) const {
  // The two places may come in either order. The rows are joined with LF whatever breaks the text
  // came with.
  if (To < From) std::swap(From, To);
  if (From.Y == To.Y) return EdSub(LineText(From.Y), From.X, To.X - From.X);
  String R = EdFrom(LineText(From.Y), From.X);
  for (Integer Y = From.Y + 1; Y < To.Y; ++Y) R += "\n" + LineText(Y);
  return R + "\n" + EdHead(LineText(To.Y), To.X);
}

// Together with DoDelete this is the way the editor's own edits reach the text. It returns the end
// of the inserted text but leaves the caret alone: callers move it afterwards, so that the undo
// record still sees the old caret.
TKxEditorPoint TKxCustomEditor::DoInsert(TKxEditorPoint At, const String& RawText, bool Record) {
  At = ClampPlace(At);
  const String Text = EdNormalize(RawText);
  // Inserting nothing leaves no undo record and does not mark the text modified.
  if (Text.empty()) return At;
  const std::vector<String> Parts = EdSplit(Text);
  const String Line = LineText(At.Y);
  const String Head = EdHead(Line, At.X), Tail = EdFrom(Line, At.X);
  const Integer Added = Integer(Parts.size()) - 1;
  if (Added == 0) {
    PutLine(At.Y, Head + Text + Tail);
  } else {
    // The part before the caret keeps the first piece and the part after it follows the last.
    // Inserting "1", LF, "2", LF, "3" at column 2 of "abcd" gives the rows "ab1", "2" and "3cd".
    PutLine(At.Y, Head + Parts[0]);
    for (Integer I = 1; I < Added; ++I) InsertLine(At.Y + I, Parts[size_t(I)]);
    InsertLine(At.Y + Added, Parts.back() + Tail);
  }
  const TKxEditorPoint End = EndPlaceOf(At, Text);
  // Bookmarks stay with the text they mark. Rows below shift down by Added, and a mark at or right
  // of the insertion moves along with the tail. In the "abcd" case a mark at column 3 goes to 1 +
  // (3 - 2) = 2 on the last row, still at the "d".
  for (TBookmark& B : FBookmarks) {
    if (!B.Valid) continue;
    if (B.Y > At.Y) {
      // EdSum is used because SetBookMarkX and SetBookMarkY store their values unchecked, and a
      // plain addition could overflow.
      B.Y = EdSum(B.Y, Added);
    } else if (B.Y == At.Y && B.X >= At.X) {
      B.X = EdSum(End.X, Int64(B.X) - At.X);
      B.Y = End.Y;
    }
  }
  FinishChange(maInsert, At, Text, End, Record);
  return End;
}

// Removes the text between two places given in either order and returns it. Like DoInsert it
// leaves the caret to the caller.
String TKxCustomEditor::DoDelete(TKxEditorPoint From, TKxEditorPoint To, bool Record) {
  From = ClampPlace(From);
  To = ClampPlace(To);
  if (To < From) std::swap(From, To);
  if (From == To) return String();
  // Has to be read before the lines change; it is both the result and what Undo puts back.
  const String Removed = TextRange(From, To);
  // Joins what is left of the first and last rows into the first. The rows after it, down to To.Y,
  // are then surplus and removed.
  PutLine(From.Y, EdHead(LineText(From.Y), From.X) + EdFrom(LineText(To.Y), To.X));
  RemoveLines(From.Y + 1, To.Y - From.Y);
  for (TBookmark& B : FBookmarks) {
    if (!B.Valid) continue;
    const TKxEditorPoint P{B.X, B.Y};
    // Marks at or behind the end move with the remaining text. Deleting {2,1} to {3,4} takes a
    // mark at {5,4} to column 2 + (5 - 3) = 4 on row 1. The column is adjusted first, because the
    // test needs the old row.
    if (To < P || P == To) {
      if (B.Y == To.Y) B.X = EdSum(From.X, Int64(B.X) - To.X);
      // Marks strictly inside the deleted range, handled by the next branch, collapse to its
      // start.
      B.Y = EdSum(B.Y, -(Int64(To.Y) - From.Y));
    } else if (From < P) {
      B.X = From.X;
      B.Y = From.Y;
    }
  }
  FinishChange(maDelete, From, Removed, From, Record);
  return Removed;
}

void TKxCustomEditor::FinishChange(Integer Kind, TKxEditorPoint Place, const String& Text, TKxEditorPoint CaretAfter,
                                   bool Record) {
  if (Record) {
    TKxUndoBuffer::TAction A;
    A.Kind = Kind;
    A.Place = Place;
    A.Text = Text;
    // Still the caret from before the edit, since callers move it after DoInsert or DoDelete has
    // returned.
    A.CaretBefore = FCaret;
    A.CaretAfter = CaretAfter;
    // The group was chosen earlier by StartEdit or BeginCompound, which is why one of them has to
    // run before a recorded edit.
    A.Group = FUndoBuffer->CurrentGroup();
    FUndoBuffer->Add(A);
  }
  FModified = true;
  LinesChangedFrom(Place.Y);
  // Between BeginUpdate and EndUpdate the display and event work is put off. The undo record and
  // the modified flag are not.
  if (FUpdateCount == 0) Changed();
}

// ---------------------------------------------------------------------------
// Caret and selection
// ---------------------------------------------------------------------------
void TKxCustomEditor::MoveCaret(TKxEditorPoint P, bool Select) {
  // The previous places are kept so that CaretChanged can tell whether anything moved.
  const TKxEditorPoint OldCaret = FCaret, OldAnchor = FSelAnchor;
  FCaret = ClampPlace(P);
  // Taking the anchor along empties the selection; leaving it behind extends the selection to the
  // new caret.
  if (!Select) FSelAnchor = FCaret;
  CaretChanged(OldCaret, OldAnchor);
}

// Code that sets FCaret and FSelAnchor directly passes the old places here, which gives one event
// for both. If neither moved, there is no scrolling, repainting or event.
void TKxCustomEditor::CaretChanged(TKxEditorPoint OldCaret, TKxEditorPoint OldAnchor) {
  if (OldCaret == FCaret && OldAnchor == FSelAnchor) return;
  MakeCaretVisible();
  Invalidate();
  SelectionChanged();
}

void TKxCustomEditor::SetCaret(Integer X, Integer Y) {
  TNotifyScope Notify(this);
  MoveCaret({X, Y}, false);
  // FWantedX is the column that vertical moves aim for, so a deliberate placement has to renew it.
  FWantedX = FCaret.X;
}

void TKxCustomEditor::SetCaretPosition(Integer Index, Integer Value) {
  // The coordinate not given is passed on as it is and then clamped: moving to a shorter row can
  // reduce X as well.
  TNotifyScope Notify(this);
  if (Index == 0)
    SetCaret(Value, FCaret.Y);
  else if (Index == 1)
    SetCaret(FCaret.X, Value);
  else
    throw EKxEditorError("Caret position index " + IntToStr(Index) + " is neither 0 (X) nor 1 (Y)");
}

// Character offset from the start of the text, counting each line break as one. With the lines
// "ab" and "cde", the place {1,1} is 2 + 1 + 1 = 4.
Integer TKxCustomEditor::PosFromCaret(Integer X, Integer Y) const {
  const TKxEditorPoint P = ClampPlace({X, Y});
  Integer Pos = 0;
  for (Integer I = 0; I < P.Y; ++I) Pos += EdLen(LineText(I)) + 1;
  return Pos + P.X;
}

// The reverse of PosFromCaret. For "ab" and "cde", position 4 exceeds the 2 characters of row 0,
// so 3 is taken off and {1,1} results. Negative positions give the start, and positions past the
// text give its end.
void TKxCustomEditor::CaretFromPos(Integer Pos, Integer& X, Integer& Y) const {
  Pos = std::max<Integer>(0, Pos);
  const Integer N = LineCount();
  for (Integer I = 0; I < N; ++I) {
    const Integer L = EdLen(LineText(I));
    if (Pos <= L || I == N - 1) {
      X = std::min(Pos, L);
      Y = I;
      return;
    }
    Pos -= L + 1;
  }
}

Integer TKxCustomEditor::GetSelStart() const { const TKxEditorPoint B = SelBegin(); return PosFromCaret(B.X, B.Y); }

Integer TKxCustomEditor::GetSelLength() const {
  const TKxEditorPoint B = SelBegin(), E = SelEnd();
  return PosFromCaret(E.X, E.Y) - PosFromCaret(B.X, B.Y);
}

void TKxCustomEditor::SetSelStart(Integer Value) {
  TNotifyScope Notify(this);
  TKxEditorPoint P;
  CaretFromPos(Value, P.X, P.Y);
  MoveCaret(P, false);
  FWantedX = FCaret.X;
}

void TKxCustomEditor::SetSelLength(Integer Value) {
  TNotifyScope Notify(this);
  // The selection keeps its start, while the caret goes to its end whichever side it was on
  // before.
  const Integer Start = GetSelStart();
  TKxEditorPoint B, E;
  CaretFromPos(Start, B.X, B.Y);
  // A negative length counts as 0, and a huge one saturates in EdSum instead of wrapping;
  // CaretFromPos then stops at the text's end.
  CaretFromPos(EdSum(Start, std::max<Integer>(0, Value)), E.X, E.Y);
  const TKxEditorPoint OldCaret = FCaret, OldAnchor = FSelAnchor;
  FSelAnchor = B;
  FCaret = E;
  FWantedX = FCaret.X;
  CaretChanged(OldCaret, OldAnchor);
}

String TKxCustomEditor::GetSelText() const { return SelAvail() ? TextRange(SelBegin(), SelEnd()) : String(); }

// Has to run before the edit. Characters typed one after the other share an undo group as long as
// the caret still stands where the last one ended and nothing is selected. Typing "ab", moving
// away and typing "c" gives two groups.
void TKxCustomEditor::StartEdit(bool Typing) {
  const bool Joins = Typing && FTypingRun && FCaret == FTypingEnd && !SelAvail();
  if (!Joins) FUndoBuffer->NewGroup();
  FTypingRun = Typing;
}

void TKxCustomEditor::DeleteSelection() {
  if (!SelAvail()) return;
  // Read first, because it depends on the caret and anchor, and MoveCaret changes both. Callers
  // open the undo group themselves.
  const TKxEditorPoint B = SelBegin();
  DoDelete(B, SelEnd());
  MoveCaret(B, false);
  FWantedX = FCaret.X;
}

// Deletion and insertion fall into the group opened by StartEdit, so one undo restores the
// replaced text. Read-only mode is not tested here; Command, ClipBoardPaste and TypeChar test it
// before they edit.
void TKxCustomEditor::SetSelText(const String& Value) {
  TNotifyScope Notify(this);
  StartEdit(false);
  DeleteSelection();
  MoveCaret(DoInsert(FCaret, Value), false);
  FWantedX = FCaret.X;
}

void TKxCustomEditor::InsertText(const String& Text) { SetSelText(Text); }

void TKxCustomEditor::DeleteSelected() {
  TNotifyScope Notify(this);
  if (!SelAvail()) return;
  StartEdit(false);
  DeleteSelection();
}

void TKxCustomEditor::SelectAll() {
  TNotifyScope Notify(this);
  const Integer Last = LineCount() - 1;
  const TKxEditorPoint OldCaret = FCaret, OldAnchor = FSelAnchor;
  FSelAnchor = {0, 0};
  FCaret = {EdLen(LineText(Last)), Last};
  CaretChanged(OldCaret, OldAnchor);
}

void TKxCustomEditor::WordBounds(TKxEditorPoint P, Integer& Start, Integer& End) const {
  const String Line = LineText(P.Y);
  const Integer Len = EdLen(Line);
  Start = End = std::min(P.X, Len);
  // A caret directly behind a word counts as being on it. In "foo bar" column 3 is blank, but
  // column 2 is a letter, so the bounds are 0 and 3. With no word on either side both bounds stay
  // at the caret.
  if (EdClass(EdCharAt(Line, Start)) != 1 && (Start == 0 || EdClass(EdCharAt(Line, Start - 1)) != 1)) return;
  while (Start > 0 && EdClass(EdCharAt(Line, Start - 1)) == 1) --Start;
  while (End < Len && EdClass(EdCharAt(Line, End)) == 1) ++End;
}

String TKxCustomEditor::GetWordOnCaret() const {
  Integer S, E;
  WordBounds(FCaret, S, E);
  return EdSub(LineText(FCaret.Y), S, E - S);
}

// Replaces the whole word around the caret, including the part behind it. The compound makes
// deletion and insertion one undo step. Without a word there, NewWord is just inserted.
void TKxCustomEditor::ReplaceWord(const String& NewWord) {
  TNotifyScope Notify(this);
  Integer S, E;
  WordBounds(FCaret, S, E);
  FUndoBuffer->BeginCompound();
  DoDelete({S, FCaret.Y}, {E, FCaret.Y});
  MoveCaret(DoInsert({S, FCaret.Y}, NewWord), false);
  FUndoBuffer->EndCompound();
  FWantedX = FCaret.X;
  FTypingRun = false;
}

// Replaces only the part of the word before the caret and keeps the rest, which is what Complete
// needs for a typed prefix.
void TKxCustomEditor::ReplaceWord2(const String& NewWord) {
  TNotifyScope Notify(this);
  Integer S, E;
  WordBounds(FCaret, S, E);
  S = std::min(S, FCaret.X);
  FUndoBuffer->BeginCompound();
  DoDelete({S, FCaret.Y}, FCaret);
  MoveCaret(DoInsert({S, FCaret.Y}, NewWord), false);
  FUndoBuffer->EndCompound();
  FWantedX = FCaret.X;
  FTypingRun = false;
}

// Skips blanks to the left and then one run of the same class. In "foo  bar" column 5 leads to 3
// and then to 0. Column 0 leads to the end of the row above, and the text's start returns itself.
TKxEditorPoint TKxCustomEditor::PrevWordPlace(TKxEditorPoint P) const {
  if (P.X == 0) return P.Y > 0 ? TKxEditorPoint{EdLen(LineText(P.Y - 1)), P.Y - 1} : P;
  const String Line = LineText(P.Y);
  while (P.X > 0 && EdClass(EdCharAt(Line, P.X - 1)) == 0) --P.X;
  if (P.X == 0) return P;
  const Integer K = EdClass(EdCharAt(Line, P.X - 1));
  while (P.X > 0 && EdClass(EdCharAt(Line, P.X - 1)) == K) --P.X;
  return P;
}

// Skips the run under the place and then the blanks behind it, so in "foo  bar" column 0 leads to
// 5. The end of a row leads to the next row's start. At the text's end P comes back unchanged,
// which DeleteWord relies on.
TKxEditorPoint TKxCustomEditor::NextWordPlace(TKxEditorPoint P) const {
  const String Line = LineText(P.Y);
  const Integer Len = EdLen(Line);
  if (P.X >= Len) return P.Y < LineCount() - 1 ? TKxEditorPoint{0, P.Y + 1} : P;
  const Integer K = EdClass(EdCharAt(Line, P.X));
  if (K != 0)
    while (P.X < Len && EdClass(EdCharAt(Line, P.X)) == K) ++P.X;
  while (P.X < Len && EdClass(EdCharAt(Line, P.X)) == 0) ++P.X;
  return P;
}

// ---------------------------------------------------------------------------
// Bookmarks
// ---------------------------------------------------------------------------
void TKxCustomEditor::CheckBookmark(Integer Index) const {
  if (Index < 0 || Index >= KxEditorBookmarkCount)
    throw EKxEditorError("Bookmark number " + IntToStr(Index) + " is out of range (0 to 9)");
}

Integer TKxCustomEditor::GetBookMarkX(Integer Index) const { CheckBookmark(Index); return FBookmarks[size_t(Index)].X; }
Integer TKxCustomEditor::GetBookMarkY(Integer Index) const { CheckBookmark(Index); return FBookmarks[size_t(Index)].Y; }
bool TKxCustomEditor::GetBookMarkValid(Integer Index) const { CheckBookmark(Index); return FBookmarks[size_t(Index)].Valid; }

// The number is stored without a range check. GotoBookmark goes through SetCaret, which clamps it
// to the text.
void TKxCustomEditor::SetBookMarkX(Integer Index, Integer Value) {
  CheckBookmark(Index);
  FBookmarks[size_t(Index)].X = Value;
  Invalidate();
}

void TKxCustomEditor::SetBookMarkY(Integer Index, Integer Value) {
  CheckBookmark(Index);
  FBookmarks[size_t(Index)].Y = Value;
  Invalidate();
}

void TKxCustomEditor::SetBookMarkValid(Integer Index, bool Value) {
  CheckBookmark(Index);
  FBookmarks[size_t(Index)].Valid = Value;
  Invalidate();
}

// Sets the bookmark at the caret; a second set on its row clears it.
void TKxCustomEditor::SetBookmark(Integer Index) {
  CheckBookmark(Index);
  TBookmark& B = FBookmarks[size_t(Index)];
  // The row alone decides, so the column may differ. A bookmark that is valid on another row is
  // moved here instead.
  if (B.Valid && B.Y == FCaret.Y) {
    B.Valid = false;
  } else {
    B.X = FCaret.X;
    B.Y = FCaret.Y;
    B.Valid = true;
  }
  Invalidate();
}

void TKxCustomEditor::GotoBookmark(Integer Index) {
  TNotifyScope Notify(this);
  CheckBookmark(Index);
  const TBookmark& B = FBookmarks[size_t(Index)];
  if (!B.Valid) return;
  SetCaret(B.X, B.Y);
}

// ---------------------------------------------------------------------------
// Update bracket, clipboard
// ---------------------------------------------------------------------------
void TKxCustomEditor::BeginUpdate() { ++FUpdateCount; }

void TKxCustomEditor::EndUpdate() {
  TNotifyScope Notify(this);
  if (FUpdateCount == 0) throw EKxEditorError("EndUpdate without a BeginUpdate");
  if (--FUpdateCount == 0) {
    // Edits inside the bracket may have shortened the text below the caret or the anchor, and
    // Changed should find both inside it.
    FCaret = ClampPlace(FCaret);
    FSelAnchor = ClampPlace(FSelAnchor);
    Changed();
  }
}

void TKxCustomEditor::ClipBoardCopy() {
  if (SelAvail()) Clipboard()->SetAsText(GetSelText());
}

void TKxCustomEditor::ClipBoardCut() {
  TNotifyScope Notify(this);
  if (!SelAvail() || !CanEdit()) return;
  // The copy has to come first, since the selection is gone after the deletion.
  ClipBoardCopy();
  DeleteSelected();
}

void TKxCustomEditor::ClipBoardPaste() {
  TNotifyScope Notify(this);
  if (!CanEdit()) return;
  const String Text = Clipboard()->GetAsText();
  // Without this, pasting when the clipboard has no text would delete the selection and put
  // nothing in its place.
  if (Text.empty()) return;
  SetSelText(Text);
}

// ---------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------
void TKxCustomEditor::PostCommand(TKxEditCommand ACommand) {
  // Posting needs a window handle, so the window is created if necessary. The command runs later
  // from the message loop, when the code that posted it has returned.
  HandleNeeded();
  PostMessage(WindowHandle(), CM_KXEDITORCOMMAND, WPARAM(ACommand), 0);
}

void TKxCustomEditor::CMEditorCommand(TMessage& M) {
  Command(TKxEditCommand(M.WParam));
  M.Result = 1;
}

void TKxCustomEditor::Record(TKxEditCommand ACommand, const String& Text) {
  // Typed characters are stored as command 0 with their text, which is how PlayMacro tells them
  // from commands. Steps being replayed are not recorded again.
  if (FRecording && !FPlaying) FRecordingMacro.push_back(TMacroStep{ACommand, Text});
}

void TKxCustomEditor::TypeChar(const String& Ch) {
  if (!CanEdit() || Ch.empty()) return;
  Record(0, Ch);
  // Called before the selection is deleted, because a selection must make this character start its
  // own undo group.
  StartEdit(true);
  if (SelAvail()) {
    DeleteSelection();
  } else if (!FInsertMode && FCaret.X < EdLen(LineText(FCaret.Y))) {
    // Overwrite mode replaces the character at the caret. At a row's end this branch is not taken,
    // so typing there appends and does not swallow the line break.
    DoDelete(FCaret, {FCaret.X + 1, FCaret.Y});
  }
  MoveCaret(DoInsert(FCaret, Ch), false);
  FWantedX = FCaret.X;
  // Remembered so that StartEdit can see whether the next character directly continues this one.
  FTypingEnd = FCaret;
}

void TKxCustomEditor::InsertPara() {
  StartEdit(false);
  DeleteSelection();
  // The indent is cut at the caret's column. In a row of four blanks and "foo" with the caret at
  // column 2, two blanks are inserted before the remaining two, so the new row again has four.
  const String Indent = FAutoIndent ? EdHead(EdLeadingBlanks(LineText(FCaret.Y)), FCaret.X) : String();
  MoveCaret(DoInsert(FCaret, "\n" + Indent), false);
  FWantedX = FCaret.X;
}

void TKxCustomEditor::Backspace() {
  StartEdit(false);
  if (SelAvail()) return DeleteSelection();
  // At column 0 the place before the caret is the end of the row above, so deleting up to the
  // caret joins the rows. At the very start nothing happens.
  TKxEditorPoint From = FCaret;
  if (From.X > 0)
    --From.X;
  else if (From.Y > 0)
    From = {EdLen(LineText(From.Y - 1)), From.Y - 1};
  else
    return;
  DoDelete(From, FCaret);
  MoveCaret(From, false);
  FWantedX = FCaret.X;
}

void TKxCustomEditor::DeleteChar() {
  StartEdit(false);
  if (SelAvail()) return DeleteSelection();
  TKxEditorPoint To = FCaret;
  if (To.X < EdLen(LineText(To.Y)))
    ++To.X;
  else if (To.Y < LineCount() - 1)
    To = {0, To.Y + 1};
  else
    return;
  // The caret does not need to move, since the deleted text lies behind it.
  DoDelete(FCaret, To);
}

void TKxCustomEditor::IndentLines(bool In) {
  Integer First = FCaret.Y, Last = FCaret.Y;
  if (SelAvail()) {
    First = SelBegin().Y;
    Last = SelEnd().Y;
    // A selection that ends at column 0 contains nothing of that row, so the row is left out.
    if (SelEnd().X == 0 && Last > First) --Last;
  }
  const bool HadSel = SelAvail();
  // However many rows are changed, one undo takes them all back.
  FUndoBuffer->BeginCompound();
  Integer CaretShift = 0;
  for (Integer Y = First; Y <= Last; ++Y) {
    if (In) {
      DoInsert({0, Y}, String(size_t(FTabSize), ' '));
      if (Y == FCaret.Y) CaretShift = FTabSize;
    } else {
      const String Line = LineText(Y);
      // Counts the leading blanks to remove, at most one tab width. With a tab size of 4, six
      // blanks lose four and two lose both; a row that begins with a tab character loses that one
      // character.
      Integer N = 0;
      while (N < FTabSize && N < Integer(Line.size()) && Line[size_t(N)] == ' ') ++N;
      if (N == 0 && !Line.empty() && Line[0] == '\t') N = 1;
      if (N) DoDelete({0, Y}, {N, Y});
      if (Y == FCaret.Y) CaretShift = -N;
    }
  }
  FUndoBuffer->EndCompound();
  if (HadSel) {
    const TKxEditorPoint OldCaret = FCaret, OldAnchor = FSelAnchor;
    // Selects whole rows from First on, with the caret at the start of the row after Last. The
    // check above leaves that row out again, so repeating the command works on the same rows.
    FSelAnchor = {0, First};
    FCaret = Last + 1 < LineCount() ? TKxEditorPoint{0, Last + 1} : TKxEditorPoint{EdLen(LineText(Last)), Last};
    CaretChanged(OldCaret, OldAnchor);
  } else {
    // The caret stays on its character. If it stood within the removed blanks, the sum could be
    // negative and is held at 0.
    MoveCaret({std::max<Integer>(0, FCaret.X + CaretShift), FCaret.Y}, false);
  }
  FWantedX = FCaret.X;
  FTypingRun = false;
}

void TKxCustomEditor::Tab(bool Back) {
  if (SelAvail() && SelBegin().Y != SelEnd().Y) return IndentLines(!Back);
  if (Back) {
    // Goes back to the previous tab stop without changing text: with a tab size of 4, column 8
    // gives 7 / 4 * 4 = 4, and column 5 gives 4 too.
    if (FCaret.X > 0) MoveCaret({(FCaret.X - 1) / FTabSize * FTabSize, FCaret.Y}, false);
    FWantedX = FCaret.X;
    return;
  }
  StartEdit(false);
  DeleteSelection();
  // Between 1 and FTabSize blanks, up to the next stop. With a tab size of 4, column 5 takes 3
  // blanks and column 4 takes 4.
  const Integer N = FTabSize - FCaret.X % FTabSize;
  MoveCaret(DoInsert(FCaret, String(size_t(N), ' ')), false);
  FWantedX = FCaret.X;
}

void TKxCustomEditor::DeleteLine() {
  StartEdit(false);
  const Integer Y = FCaret.Y;
  // A single row is only emptied. Other rows go together with the break behind them, and the last
  // row with the break before it, so no empty row remains.
  if (LineCount() == 1)
    DoDelete({0, 0}, {EdLen(LineText(0)), 0});
  else if (Y < LineCount() - 1)
    DoDelete({0, Y}, {0, Y + 1});
  else
    DoDelete({EdLen(LineText(Y - 1)), Y - 1}, {EdLen(LineText(Y)), Y});
  // The wanted column is used so that deleting several rows in turn does not let the caret drift
  // left at short ones.
  MoveCaret({FWantedX, std::min(Y, LineCount() - 1)}, false);
}

void TKxCustomEditor::DeleteWord() {
  StartEdit(false);
  if (SelAvail()) return DeleteSelection();
  TKxEditorPoint To = NextWordPlace(FCaret);
  if (To == FCaret) return;
  DoDelete(FCaret, To);
}

void TKxCustomEditor::ChangeCaseOf(TKxEditCommand ACommand) {
  TKxEditorPoint B = SelBegin(), E = SelEnd();
  const bool HadSel = SelAvail();
  if (!HadSel) {
    Integer S, En;
    WordBounds(FCaret, S, En);
    B = {S, FCaret.Y};
    E = {En, FCaret.Y};
  }
  const String Old = TextRange(B, E);
  String New;
  if (ACommand == ecToUpperCase) {
    New = AnsiUpperCase(Old);
  } else if (ACommand == ecToLowerCase) {
    New = AnsiLowerCase(Old);
  } else {
    // Goes character by character, not byte by byte, so multi-byte letters stay whole. A character
    // that upper-casing changes is taken as lower case and raised, any other is lowered: "aB1"
    // becomes "Ab1".
    for (size_t I = 0; I < Old.size();) {
      size_t J = I + 1;
      while (J < Old.size() && EdIsCont(Old[J])) ++J;
      const String Ch = Old.substr(I, J - I);
      const String Up = AnsiUpperCase(Ch);
      New += Up != Ch ? Up : AnsiLowerCase(Ch);
      I = J;
    }
  }
  // Leaves no empty step in the undo buffer and does not mark the text modified.
  if (New == Old) return;
  const TKxEditorPoint OldCaret = FCaret, OldAnchor = FSelAnchor;
  FUndoBuffer->BeginCompound();
  DoDelete(B, E);
  DoInsert(B, New);
  FUndoBuffer->EndCompound();
  FTypingRun = false;
  // The same characters stay selected (or the caret where it was).
  FCaret = ClampPlace(OldCaret);
  FSelAnchor = ClampPlace(OldAnchor);
  CaretChanged(OldCaret, OldAnchor);
}

// Offers the word part before the caret to OnCompletion first. If the handler reports it as
// handled, its Word is used, even for an empty prefix; otherwise the templates or the words of the
// text are searched.
void TKxCustomEditor::Complete(Integer Mode) {
  Integer S, E;
  WordBounds(FCaret, S, E);
  S = std::min(S, FCaret.X);
  const String Prefix = EdSub(LineText(FCaret.Y), S, FCaret.X - S);
  String Word = Prefix;
  bool Handled = false;
  if (OnCompletion) {
    TComponentWatch Alive(this);
    OnCompletion(this, Mode, Word, Handled);
    if (Alive.Gone()) return;
  }
  if (!Handled) {
    if (Prefix.empty()) return;
    // Discards what a handler may have put into Word without claiming the request.
    Word = Prefix;
    if (Mode == cmTemplates) {
      for (Integer I = 0; I < FTemplates->Count(); ++I)
        if (AnsiSameText(FTemplates->GetName(I), Prefix)) {
          Word = FTemplates->GetValueFromIndex(I);
          break;
        }
    } else {
      // The nearest longer word with this start, looking up from the caret
      // first, then down.
      const Integer N = LineCount();
      for (Integer Step = 0; Step < 2 * N && Word == Prefix; ++Step) {
        // With 10 rows and the caret on row 3, the first N steps give rows 3, 2, 1, 0 and then
        // negative numbers that are skipped. Step 10 gives row 4 and so on down.
        const Integer Y = Step < N ? FCaret.Y - Step : FCaret.Y + (Step - N) + 1;
        if (Y < 0 || Y >= N) continue;
        const String Line = LineText(Y);
        const Integer Len = EdLen(Line);
        for (Integer X = 0; X < Len;) {
          if (EdClass(EdCharAt(Line, X)) != 1) { ++X; continue; }
          Integer End = X;
          while (End < Len && EdClass(EdCharAt(Line, End)) == 1) ++End;
          // The word being completed is no candidate for itself.
          const bool Own = Y == FCaret.Y && X == S;
          // A candidate must be longer than the prefix, which is compared without case. Within a
          // row the leftmost one wins.
          if (!Own && End - X > FCaret.X - S &&
              AnsiSameText(EdSub(Line, X, FCaret.X - S), Prefix)) {
            Word = EdSub(Line, X, End - X);
            break;
          }
          X = End;
        }
      }
    }
  }
  if (Word != Prefix) ReplaceWord2(Word);
}

void TKxCustomEditor::PlayMacro() {
  // A macro is neither played while one is being recorded nor from within itself, which rules out
  // endless recursion.
  if (FRecording || FPlaying || FMacro.empty()) return;
  FPlaying = true;
  // The whole playback becomes one undo step.
  FUndoBuffer->BeginCompound();
  // A step's handler may free the editor. The shared flag outlives it and is tested before a
  // member is used again.
  const std::shared_ptr<bool> Alive = FAlive;
  const std::vector<TMacroStep> Steps = FMacro;  // a handler may record anew
  try {
    for (const TMacroStep& S : Steps) {
      if (!S.Text.empty())
        TypeChar(S.Text);
      else
        Command(S.Command);
      if (!*Alive) return;
    }
  } catch (...) {
    // An exception must still close the compound and clear FPlaying; otherwise later edits would
    // all join this group and no macro could be played again.
    if (*Alive) {
      FUndoBuffer->EndCompound();
      FPlaying = false;
    }
    throw;
  }
  FUndoBuffer->EndCompound();
  FPlaying = false;
}

void TKxCustomEditor::Command(TKxEditCommand ACommand) {
  // Events wait until the command is done, so handlers see text and caret in agreement.
  TNotifyScope Notify(this);
  if (OnCommand) {
    TComponentWatch Alive(this);
    bool Handled = false;
    OnCommand(this, ACommand, Handled);
    if (Handled || Alive.Gone()) return;
  }
  // Character commands are left out because TypeChar records what it types. The macro commands are
  // left out so that a recording does not contain its own control.
  if (ACommand > ecCharLast && ACommand != ecRecordMacro && ACommand != ecBeginRecord &&
      ACommand != ecEndRecord && ACommand != ecPlayMacro)
    Record(ACommand, String());
  const TKxEditorPoint C = FCaret;
  // These tests, like the ones for Edits, rely on the numeric order of the command constants, so a
  // command inserted between them changes what the ranges cover.
  const bool Sel = (ACommand >= ecSelLeft && ACommand <= ecSelDown) || ACommand == ecSelPrevWord ||
                   ACommand == ecSelNextWord || ACommand == ecSelPrevPage || ACommand == ecSelNextPage ||
                   (ACommand >= ecSelBeginLine && ACommand <= ecSelEndDoc);
  auto Horizontal = [&](TKxEditorPoint P) {
    MoveCaret(P, Sel);
    FWantedX = FCaret.X;
  };
  // Aims for FWantedX without changing it. From column 20, a row of 5 characters puts the caret at
  // 5, and a longer row after it brings the caret back to 20.
  auto Vertical = [&](Integer Y) {
    Y = std::clamp<Integer>(Y, 0, LineCount() - 1);
    MoveCaret({std::min(FWantedX, EdLen(LineText(Y))), Y}, Sel);
  };
  const Integer Page = std::max<Integer>(1, VisibleRowCount());
  // Commands that change the text do nothing in a read-only editor.
  const bool Edits = (ACommand >= ecInsertPara && ACommand <= ecUnindent && ACommand != ecChangeInsertMode) ||
                     ACommand == ecDeleteSelected || ACommand == ecClipboardCut || ACommand == ecClipBoardPaste ||
                     ACommand == ecDeleteLine || ACommand == ecDeleteWord ||
                     (ACommand >= ecToUpperCase && ACommand <= ecRedo) || ACommand == ecCompletionIdentifiers ||
                     ACommand == ecCompletionTemplates || ACommand <= ecCharLast;
  // Back-tab passes because it mostly just moves the caret; its case below turns away the
  // unindenting of several rows.
  if (Edits && !CanEdit() && ACommand != ecBackTab) return;
  // Any other command ends the run of typing, so the next character starts a new undo group.
  if (ACommand != ecUndo && ACommand != ecRedo && ACommand > ecCharLast) FTypingRun = false;

  if (ACommand >= ecSetBookmark0 && ACommand <= ecSetBookmark9) return SetBookmark(ACommand - ecSetBookmark0);
  if (ACommand >= ecGotoBookmark0 && ACommand <= ecGotoBookmark9) return GotoBookmark(ACommand - ecGotoBookmark0);

  switch (ACommand) {
    case ecLeft:
    case ecSelLeft:
      // At the text's start the caret cannot move, but Horizontal still runs, so an unshifted key
      // drops the selection.
      if (C.X > 0) Horizontal({C.X - 1, C.Y});
      else if (C.Y > 0) Horizontal({EdLen(LineText(C.Y - 1)), C.Y - 1});
      else Horizontal(C);
      return;
    case ecRight:
    case ecSelRight:
      if (C.X < EdLen(LineText(C.Y))) Horizontal({C.X + 1, C.Y});
      else if (C.Y < LineCount() - 1) Horizontal({0, C.Y + 1});
      else Horizontal(C);
      return;
    case ecUp:
    case ecSelUp: return Vertical(C.Y - 1);
    case ecDown:
    case ecSelDown: return Vertical(C.Y + 1);
    case ecPrevWord:
    case ecSelPrevWord: return Horizontal(PrevWordPlace(C));
    case ecNextWord:
    case ecSelNextWord: return Horizontal(NextWordPlace(C));
    case ecSelWord: {
      Integer S, E;
      WordBounds(C, S, E);
      const TKxEditorPoint OldCaret = FCaret, OldAnchor = FSelAnchor;
      FSelAnchor = {S, C.Y};
      FCaret = {E, C.Y};
      FWantedX = E;
      CaretChanged(OldCaret, OldAnchor);
      return;
    }
    case ecWindowTop: return Vertical(FTopRow);
    case ecWindowBottom: return Vertical(std::min(LastVisibleRow(), LineCount() - 1));
    case ecPrevPage:
    case ecSelPrevPage:
      // View and caret move by the same number of rows, so the caret keeps its height in the
      // window.
      SetLeftTop(FLeftCol, FTopRow - Page);
      return Vertical(C.Y - Page);
    case ecNextPage:
    case ecSelNextPage:
      // The top row stops where the last page fills the window: with 100 rows and a page of 20,
      // going on from row 70 gives 80, not 90.
      SetLeftTop(FLeftCol, std::min(FTopRow + Page, std::max<Integer>(0, LineCount() - Page)));
      return Vertical(C.Y + Page);
    case ecBeginLine:
    case ecSelBeginLine: {
      // First to the text's indent, then to column 0.
      const Integer Indent = EdLen(EdLeadingBlanks(LineText(C.Y)));
      return Horizontal({C.X != Indent ? Indent : 0, C.Y});
    }
    case ecEndLine:
    case ecSelEndLine: return Horizontal({EdLen(LineText(C.Y)), C.Y});
    case ecBeginDoc:
    case ecSelBeginDoc: return Horizontal({0, 0});
    case ecEndDoc:
    case ecSelEndDoc: return Horizontal({EdLen(LineText(LineCount() - 1)), LineCount() - 1});
    case ecSelAll: return SelectAll();
    case ecScrollLineUp:
      SetLeftTop(FLeftCol, FTopRow - 1);
      // The caret follows only if scrolling has left it outside the view.
      if (C.Y > LastVisibleRow()) Vertical(LastVisibleRow());
      return;
    case ecScrollLineDown:
      SetLeftTop(FLeftCol, FTopRow + 1);
      if (C.Y < FTopRow) Vertical(FTopRow);
      return;
    case ecInsertPara: return InsertPara();
    case ecBackspace: return Backspace();
    case ecDelete: return DeleteChar();
    case ecChangeInsertMode: return SetInsertMode(!FInsertMode);
    case ecTab: return Tab(false);
    case ecBackTab:
      if (!CanEdit() && SelAvail() && SelBegin().Y != SelEnd().Y) return;
      return Tab(true);
    case ecIndent: return IndentLines(true);
    case ecUnindent: return IndentLines(false);
    case ecDeleteSelected: return DeleteSelected();
    case ecClipboardCopy: return ClipBoardCopy();
    case ecClipboardCut: return ClipBoardCut();
    case ecClipBoardPaste: return ClipBoardPaste();
    case ecDeleteLine: return DeleteLine();
    case ecDeleteWord: return DeleteWord();
    case ecToUpperCase:
    case ecToLowerCase:
    case ecChangeCase: return ChangeCaseOf(ACommand);
    case ecUndo: FUndoBuffer->Undo(); FTypingRun = false; return;
    case ecRedo: FUndoBuffer->Redo(); FTypingRun = false; return;
    case ecBeginCompound: return BeginCompound();
    case ecEndCompound: return EndCompound();
    case ecBeginUpdate: return BeginUpdate();
    case ecEndUpdate: return EndUpdate();
    case ecCompletionIdentifiers: return Complete(cmIdentifiers);
    case ecCompletionTemplates: return Complete(cmTemplates);
    case ecRecordMacro:
      if (FRecording) {
        FRecording = false;
        // The previous macro is replaced only when the recording ends. Starting a recording clears
        // FRecordingMacro, so its moved-from state does not matter.
        FMacro = std::move(FRecordingMacro);
      } else {
        FRecording = true;
        FRecordingMacro.clear();
      }
      return;
    case ecBeginRecord:
      FRecording = true;
      FRecordingMacro.clear();
      return;
    case ecEndRecord:
      // Ending without a running recording keeps the stored macro.
      if (FRecording) FMacro = std::move(FRecordingMacro);
      FRecording = false;
      return;
    case ecPlayMacro: return PlayMacro();
    default: break;
  }
  if (ACommand <= ecCharLast) {
    // Character codes for backspace, tab and line ends act like their keys. Other control codes
    // and 127 are ignored, and the rest is typed as text.
    switch (ACommand) {
      case 8: return Backspace();
      case 9: return Tab(false);
      case 10:
      case 13: return InsertPara();
      default:
        if (ACommand >= 32 && ACommand != 127) TypeChar(TypedCharText(char32_t(ACommand)));
        return;
    }
  }
  // Numbers from ecUser on belong to the application (OnCommand).
  if (ACommand >= ecUser) return;
  throw EKxEditorError("Unknown editor command " + IntToStr(ACommand));
}

void TKxCustomEditor::SetInsertMode(bool Value) {
  if (FInsertMode == Value) return;
  FInsertMode = Value;
  Invalidate();
}

void TKxCustomEditor::SetTabSize(Integer Value) {
  // Tab divides by the tab size, so 0 must not get in.
  if (Value < 1 || Value > 64) throw EKxEditorError("Tab size " + IntToStr(Value) + " is out of range (1 to 64)");
  FTabSize = Value;
}

// ---------------------------------------------------------------------------
// Keyboard
// ---------------------------------------------------------------------------
void TKxCustomEditor::KeyDown(Word& Key, TShiftState Shift) {
  // FSkipChar tells KeyPress to drop the character that follows a key already used as a command.
  // Each new key starts without it.
  FSkipChar = false;
  {
    // OnKeyDown may free the editor: the key then goes no further.
    TComponentWatch Alive(this);
    TKxCustomControl::KeyDown(Key, Shift);
    if (Alive.Gone()) {
      Key = 0;
      return;
    }
  }
  if (Key == 0) return;
  if (Key == VK_SHIFT || Key == VK_CONTROL || Key == VK_MENU) return;
  TKxEditCommand Cmd = 0;
  if (FChordKey) {
    Cmd = FKeyboard->Command2(FChordKey, FChordShift, Key, Shift);
    // Cleared before the command runs, so an exception from it does not leave the chord waiting.
    FChordKey = 0;
    // An unbound second key ends the chord without a command.
    Key = 0;
    FSkipChar = true;
    if (Cmd) Command(Cmd);
    return;
  }
  if (FKeyboard->StartsChord(Key, Shift)) {
    FChordKey = Key;
    FChordShift = EdKeyShift(Shift);
    Key = 0;
    FSkipChar = true;
    return;
  }
  Cmd = FKeyboard->Command(Key, Shift);
  if (Cmd) {
    Key = 0;
    // Key and flag are set before the command, because its handlers may free the editor.
    FSkipChar = true;
    Command(Cmd);
  }
}

void TKxCustomEditor::KeyUp(Word& Key, TShiftState Shift) {
  // Releasing the key ends the wait, so a command key that produced no character does not swallow
  // the next one typed.
  FSkipChar = false;
  TKxCustomControl::KeyUp(Key, Shift);
}

void TKxCustomEditor::KeyPress(Char& Key) {
  TNotifyScope Notify(this);
  TKxCustomControl::KeyPress(Key);
  if (Key == 0) return;
  if (FSkipChar) {
    FSkipChar = false;
    return;
  }
  // Control characters come with keys the table already handled.
  if (Byte(Key) < 32 || Key == 127) {
    // A control character breaks off a character that was only partly received.
    FPendingChar.clear();
    return;
  }
  // Ctrl+letter and Alt chords are commands, not text.
  if (GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0) return;
  String Typed;
  // FPendingChar carries the state between calls. Until a whole character has come together,
  // nothing is typed.
  if (!TakeTypedChar(FPendingChar, Key, Typed)) return;
  TypeChar(Typed);
}

// Claims arrows, Tab and the other keys, which dialog navigation would otherwise take before
// KeyDown sees them.
void TKxCustomEditor::GetDlgCode(TDlgCodes& Code) {
  Code.Include(dgcArrows);
  Code.Include(dgcChars);
  Code.Include(dgcTab);
  Code.Include(dgcAllKeys);
  Code.Exclude(dgcNative);
}

}  // namespace kx
