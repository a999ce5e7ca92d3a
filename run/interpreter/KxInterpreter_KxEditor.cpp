/*
 * Lets scripts drive the code editor: its key table, caret, selection, undo groups and bookmarks,
 * plus the command numbers to pass to Command. The handlers get the object through Self and their
 * arguments from A; V carries the result when a member is read and the new value when it is set.
 * Entries made through R belong to the class that R.Class named last, so they must stay below
 * their own class and above the next. The two command tables feed the constants at the end of the
 * registration.
 */
#include "KxInterpreter_KxEditor.h"

#include "KxEditor.h"
#include "KxInterpreterAdapterKit.internal.h"

namespace kx {
namespace KxInterpreter_KxEditor {
using namespace adapt;

namespace {

using E = TKxCustomEditor;

// A key or command number: a 16-bit value, anything wider refused.
Word WordArg(TKxInterpreterArgs& A, int I) { return Arg<Word>(A, I); }

TShiftState ShiftArg(TKxInterpreterArgs& A, int I) { return Arg<TShiftState>(A, I); }

// Slot 0 goes in, slots 1 and 2 come out. They are written after the call, so an exception leaves
// the script's variables unchanged.
void CaretFromPos(Variant&, TKxInterpreterArgs& A) {
  Integer X = 0, Y = 0;
  Self<E>(A)->CaretFromPos(Arg<Integer>(A, 0), X, Y);
  A.Values[1] = X;
  A.Values[2] = Y;
}

// The command constants in their order: name and value.
struct TCommandConst {
  const char* Name;
  // Kept as Word, so the constant a script sees has the same 16-bit range that WordArg accepts for
  // Command.
  Word Value;
};
// Each name stands beside its own C++ constant, so a changed value follows by itself, but a new
// command has to be added by hand before scripts know it. The numbered bookmark commands are left
// to the loops in the registration.
const TCommandConst Commands[] = {
    {"ecCommandFirst", ecCommandFirst}, {"ecUser", ecUser},
    {"ecLeft", ecLeft}, {"ecUp", ecUp}, {"ecRight", ecRight}, {"ecDown", ecDown},
    {"ecSelLeft", ecSelLeft}, {"ecSelUp", ecSelUp}, {"ecSelRight", ecSelRight}, {"ecSelDown", ecSelDown},
    {"ecPrevWord", ecPrevWord}, {"ecNextWord", ecNextWord}, {"ecSelPrevWord", ecSelPrevWord},
    {"ecSelNextWord", ecSelNextWord}, {"ecSelWord", ecSelWord},
    {"ecWindowTop", ecWindowTop}, {"ecWindowBottom", ecWindowBottom}, {"ecPrevPage", ecPrevPage},
    {"ecNextPage", ecNextPage}, {"ecSelPrevPage", ecSelPrevPage}, {"ecSelNextPage", ecSelNextPage},
    {"ecBeginLine", ecBeginLine}, {"ecEndLine", ecEndLine}, {"ecBeginDoc", ecBeginDoc}, {"ecEndDoc", ecEndDoc},
    {"ecSelBeginLine", ecSelBeginLine}, {"ecSelEndLine", ecSelEndLine}, {"ecSelBeginDoc", ecSelBeginDoc},
    {"ecSelEndDoc", ecSelEndDoc}, {"ecSelAll", ecSelAll},
    {"ecScrollLineUp", ecScrollLineUp}, {"ecScrollLineDown", ecScrollLineDown},
    {"ecInsertPara", ecInsertPara}, {"ecBackspace", ecBackspace}, {"ecDelete", ecDelete},
    {"ecChangeInsertMode", ecChangeInsertMode}, {"ecTab", ecTab}, {"ecBackTab", ecBackTab},
    {"ecIndent", ecIndent}, {"ecUnindent", ecUnindent},
    {"ecDeleteSelected", ecDeleteSelected}, {"ecClipboardCopy", ecClipboardCopy},
    {"ecClipboardCut", ecClipboardCut}, {"ecClipBoardPaste", ecClipBoardPaste}, {"ecDeleteLine", ecDeleteLine},
    {"ecDeleteWord", ecDeleteWord},
    {"ecToUpperCase", ecToUpperCase}, {"ecToLowerCase", ecToLowerCase}, {"ecChangeCase", ecChangeCase},
    {"ecUndo", ecUndo}, {"ecRedo", ecRedo}, {"ecBeginCompound", ecBeginCompound},
    {"ecEndCompound", ecEndCompound}, {"ecBeginUpdate", ecBeginUpdate}, {"ecEndUpdate", ecEndUpdate},
};
// Registered after the bookmark loops, and so kept apart from Commands.
const TCommandConst LastCommands[] = {
    {"ecCompletionIdentifiers", ecCompletionIdentifiers}, {"ecCompletionTemplates", ecCompletionTemplates},
    {"ecRecordMacro", ecRecordMacro}, {"ecPlayMacro", ecPlayMacro}, {"ecBeginRecord", ecBeginRecord},
    {"ecEndRecord", ecEndRecord},
};

// The key table and the undo buffer belong to their editor.
Variant EditorPart(TObject* O) { return O ? Held(O, "TKxCustomEditor") : O2V(nullptr); }

}  // namespace

void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter) {
  TUnitReg R(Adapter, "KxEditor");
  R.Const("maInsert", Variant(ShortInt(maInsert)));
  R.Const("maDelete", Variant(ShortInt(maDelete)));

  R.Class<TKxKeyboard>();
  R.Get("Create", &New<TKxKeyboard>, 0);
  // WordArg refuses a number such as 65537, which a plain cast would turn into 1 and so into
  // another key or command.
  R.Get("Add", KX_GET(Self<TKxKeyboard>(A)->Add(WordArg(A, 0), WordArg(A, 1), ShiftArg(A, 2))), 3);
  R.Get("Add2", KX_GET(Self<TKxKeyboard>(A)->Add2(WordArg(A, 0), WordArg(A, 1), ShiftArg(A, 2), WordArg(A, 3),
                                                   ShiftArg(A, 4))),
        5);
  R.Method<&TKxKeyboard::Clear>("Clear");
  R.Method<&TKxKeyboard::SetDefLayout>("SetDefLayout");

  R.Class<EKxEditorError>();

  R.Class<TKxCustomEditor>();
  R.Get("Create", &NewOwned<E>, 1);
  R.Method<&E::SetLeftTop>("SetLeftTop");
  R.Method<&E::ClipBoardCopy>("ClipBoardCopy");
  R.Method<&E::ClipBoardPaste>("ClipBoardPaste");
  R.Method<&E::ClipBoardCut>("ClipBoardCut");
  R.Method<&E::DeleteSelected>("DeleteSelected");
  R.Method<&E::CalcCellRect>("CalcCellRect");
  R.Method<&E::SetCaret>("SetCaret");
  // The two 0x4000 entries mark the slots that CaretFromPos writes; moving a parameter means
  // changing both places.
  R.Get("CaretFromPos", &CaretFromPos, 3, {0, 0x4000, 0x4000});
  R.Method<&E::PosFromCaret>("PosFromCaret");
  R.Method<&E::PaintCaret>("PaintCaret");
  R.Method<&E::GetTextLen>("GetTextLen");
  R.Method<&E::GetSelText>("GetSelText");
  R.Method<&E::SetSelText>("SetSelText");
  R.Method<&E::GetWordOnCaret>("GetWordOnCaret");
  R.Method<&E::BeginUpdate>("BeginUpdate");
  R.Method<&E::EndUpdate>("EndUpdate");
  R.Method<&E::MakeRowVisible>("MakeRowVisible");
  R.Get("Command", KX_GET(Self<E>(A)->Command(WordArg(A, 0))), 1);
  R.Get("PostCommand", KX_GET(Self<E>(A)->PostCommand(WordArg(A, 0))), 1);
  R.Method<&E::InsertText>("InsertText");
  R.Method<&E::ReplaceWord>("ReplaceWord");
  R.Method<&E::ReplaceWord2>("ReplaceWord2");
  R.Method<&E::BeginCompound>("BeginCompound");
  R.Method<&E::EndCompound>("EndCompound");
  // The ReadOnly entries have no Set counterpart below; a member that scripts may assign is
  // registered as a Get and a Set under one name.
  R.ReadOnly<&E::LeftCol>("LeftCol");
  R.ReadOnly<&E::TopRow>("TopRow");
  R.ReadOnly<&E::VisibleColCount>("VisibleColCount");
  R.ReadOnly<&E::VisibleRowCount>("VisibleRowCount");
  R.ReadOnly<&E::LastVisibleCol>("LastVisibleCol");
  R.ReadOnly<&E::LastVisibleRow>("LastVisibleRow");
  R.Get("Cols", &Read<&E::GetCols>);
  R.Get("Rows", &Read<&E::GetRows>);
  R.Get("CaretX", &Read<&E::CaretX>);
  R.Get("CaretY", &Read<&E::CaretY>);
  R.Get("Modified", &Read<&E::GetModified>);
  R.Get("SelStart", &Read<&E::GetSelStart>);
  R.Get("SelLength", &Read<&E::GetSelLength>);
  // Goes to the same function as the GetSelText method above, so both forms give the same text;
  // the SelText setter likewise shares SetSelText.
  R.Get("SelText", &Read<&E::GetSelText>);
  // EditorPart hands out nil for a null part and otherwise names the editor class as the holder of
  // the object.
  R.Get("Keyboard", KX_GET(V = EditorPart(Self<E>(A)->Keyboard())));
  R.Get("UndoBuffer", KX_GET(V = EditorPart(Self<E>(A)->UndoBuffer())));
  R.ReadOnly<&E::Recording>("Recording");
  R.Set("Cols", &Write<&E::SetCols>);
  R.Set("Rows", &Write<&E::SetRows>);
  // One C++ setter serves both coordinates and its first argument picks which: CaretX := 5 becomes
  // SetCaretPosition(0, 5), CaretY := 5 becomes SetCaretPosition(1, 5).
  R.Set("CaretX", KX_SET(Self<E>(A)->SetCaretPosition(0, From<Integer>(V))));
  R.Set("CaretY", KX_SET(Self<E>(A)->SetCaretPosition(1, From<Integer>(V))));
  R.Set("Modified", &Write<&E::SetModified>);
  R.Set("SelStart", &Write<&E::SetSelStart>);
  R.Set("SelLength", &Write<&E::SetSelLength>);
  R.Set("SelText", &Write<&E::SetSelText>);
  // The bookmark number is checked by the editor: EKxEditorError outside 0 to 9.
  R.IGet("BookMarkX", KX_GET(V = Self<E>(A)->GetBookMarkX(Arg<Integer>(A, 0))), 1, {varInteger});
  R.IGet("BookMarkY", KX_GET(V = Self<E>(A)->GetBookMarkY(Arg<Integer>(A, 0))), 1, {varInteger});
  R.IGet("BookMarkValid", KX_GET(V = Self<E>(A)->GetBookMarkValid(Arg<Integer>(A, 0))), 1, {varInteger});
  // The indexed setters go to the adapter directly, so the class has to be given. For BookMarkX[3]
  // := 7, A holds 3 and V holds 7.
  Adapter->AddISet(E::StaticClass(), "BookMarkX",
                   KX_SET(Self<E>(A)->SetBookMarkX(Arg<Integer>(A, 0), From<Integer>(V))), 1, {varInteger});
  Adapter->AddISet(E::StaticClass(), "BookMarkY",
                   KX_SET(Self<E>(A)->SetBookMarkY(Arg<Integer>(A, 0), From<Integer>(V))), 1, {varInteger});
  Adapter->AddISet(E::StaticClass(), "BookMarkValid",
                   KX_SET(Self<E>(A)->SetBookMarkValid(Arg<Integer>(A, 0), V.AsBoolean())), 1, {varInteger});

  R.Const("cmIdentifiers", Variant(ShortInt(cmIdentifiers)));
  R.Const("cmTemplates", Variant(ShortInt(cmTemplates)));
  R.Const("ecCharFirst", Variant(ShortInt(ecCharFirst)));
  // A Byte, unlike ecCharFirst: ShortInt ends at 127, Byte at 255.
  R.Const("ecCharLast", Variant(Byte(ecCharLast)));
  for (const TCommandConst& C : Commands) R.Const(C.Name, Variant(C.Value));
  // Relies on the ten codes being consecutive: I = 3 gives ecSetBookmark3 the value ecSetBookmark0
  // + 3. The sum is an Integer, and the cast makes it a Word like the commands from the tables.
  for (Integer I = 0; I <= 9; ++I) R.Const("ecSetBookmark" + IntToStr(I), Variant(Word(ecSetBookmark0 + I)));
  for (Integer I = 0; I <= 9; ++I) R.Const("ecGotoBookmark" + IntToStr(I), Variant(Word(ecGotoBookmark0 + I)));
  for (const TCommandConst& C : LastCommands) R.Const(C.Name, Variant(C.Value));

  // These two classes get no member entries here; registering them lets them be found by class
  // name, as the streaming of a form needs.
  RegisterClasses({TKxEditor::StaticClass(), TKxHLEditor::StaticClass()});
}

}  // namespace KxInterpreter_KxEditor
}  // namespace kx
