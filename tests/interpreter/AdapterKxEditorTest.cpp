// Scripts driving the code editor through its bindings: commands typed by
// number, text, selection, undo, the caret's var outputs, bookmarks, and a
// key table that scripts fill and the user's keys then follow.
#include <gtest/gtest.h>

#include <set>

#include "AdapterKit.h"
#include "KxEditor.h"
#include "KxInterpreter_KxEditor.h"

namespace {
using namespace kx;
using namespace kxtest;

// Every unit of the package and the editor's, which the package leaves to hosts.
TKxInterpreterAdapter* EditorUnitsAdapter() {
  // Kept apart from AllUnitsAdapter, so that the editor's names do not appear in tests that rely
  // on the package alone. It is filled on the first call and then shared by the programs of this
  // file.
  static TKxInterpreterAdapter* A = [] {
    auto* R = new TKxInterpreterAdapter(nullptr);
    RegisterKxInterpreterAdapters(R);
    KxInterpreter_KxEditor::RegisterKxInterpreterAdapter(R);
    return R;
  }();
  return A;
}

class TEditorScript : public TKxInterpreterProgram {
 public:
  // The member belongs to the base class, so it is assigned in the body, once the base is built.
  TEditorScript() : TKxInterpreterProgram(nullptr) { FSharedAdapter = EditorUnitsAdapter(); }
};

// An adapter that keeps the constants in their registration order.
class TEditorConstAdapter : public TCountingAdapter {
 public:
  std::vector<std::pair<String, Variant>> Consts;
  // Forwards to the counting class rather than to the plain adapter; otherwise the constants slot
  // of Counts would stay 0. The unit name is checked here for each constant as it arrives.
  void AddConstEx(const String& U, const String& N, const Variant& V, void* D) override {
    EXPECT_EQ(U, "KxEditor");
    Consts.emplace_back(N, V);
    TCountingAdapter::AddConstEx(U, N, V, D);
  }
};

// Checks the table from three sides: totals by kind, chosen rows by position, and the steps
// between neighbouring values, which cover the rows not listed.
TEST(AdapterKxEditor, RegistersItsCountsAndConstantsInOrder) {
  TEditorConstAdapter A;
  KxInterpreter_KxEditor::RegisterKxInterpreterAdapter(&A);
  // classes, gets, sets, igets, isets, routines, consts, events, default igets, default isets
  EXPECT_EQ(A.Counts, (std::array<int, rkKinds>{3, 47, 8, 3, 3, 0, 87, 0, 0, 0}));
  // Fatal on purpose: the rows below index Consts up to 86, which would run past the end of a
  // shorter list.
  ASSERT_EQ(A.Consts.size(), 87u);
  // Kind is the variant type the constant must be stored with. The rows show it widening with the
  // value: 2 is a varShortInt, 255 a varByte, 256 a varWord.
  struct TConstCase {
    size_t Index;
    const char* Name;
    Integer Value;
    Word Kind;
  };
  const TConstCase Cases[] = {
      {0, "maInsert", 1, varShortInt},          {1, "maDelete", 2, varShortInt},
      {2, "cmIdentifiers", 0, varShortInt},     {3, "cmTemplates", 1, varShortInt},
      {4, "ecCharFirst", 0, varShortInt},       {5, "ecCharLast", 255, varByte},
      {6, "ecCommandFirst", 256, varWord},      {7, "ecUser", 32768, varWord},
      {8, "ecLeft", 257, varWord},              {15, "ecSelDown", 268, varWord},
      {20, "ecSelWord", 273, varWord},          {35, "ecSelAll", 288, varWord},
      {37, "ecScrollLineDown", 290, varWord},   {38, "ecInsertPara", 377, varWord},
      {45, "ecUnindent", 384, varWord},         {46, "ecDeleteSelected", 387, varWord},
      {49, "ecClipBoardPaste", 390, varWord},   {55, "ecUndo", 396, varWord},
      {60, "ecEndUpdate", 401, varWord},        {61, "ecSetBookmark0", 402, varWord},
      {70, "ecSetBookmark9", 411, varWord},     {71, "ecGotoBookmark0", 412, varWord},
      {80, "ecGotoBookmark9", 421, varWord},    {81, "ecCompletionIdentifiers", 422, varWord},
      {86, "ecEndRecord", 427, varWord},
  };
  for (const TConstCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(A.Consts[C.Index].first, C.Name);
    EXPECT_EQ(A.Consts[C.Index].second.AsInteger(), C.Value);
    // AsInteger gives the same number whatever the integer type, so the stored type needs a check
    // of its own.
    EXPECT_EQ(A.Consts[C.Index].second.Data().VType, C.Kind);
  }
  // Within each run of the table the values climb by one.
  std::set<String> Names;
  for (size_t I = 0; I < A.Consts.size(); ++I) {
    Names.insert(A.Consts[I].first);
    // Index 8 is ecLeft, 257, so comparison starts with its successor. A gap is accepted only in
    // front of 265, 377 and 387: for example index 37 holds 290 and index 38 holds 377.
    if (I > 8 && A.Consts[I].second.AsInteger() != A.Consts[I - 1].second.AsInteger() + 1) {
      const Integer V = A.Consts[I].second.AsInteger();
      EXPECT_TRUE(V == 265 || V == 377 || V == 387) << A.Consts[I].first;
    }
  }
  // A set drops duplicates, so 87 names from 87 entries means that no name was registered twice.
  EXPECT_EQ(Names.size(), 87u);
  // Forms of script units can hold both editors.
  EXPECT_EQ(GetClass("TKxEditor"), TKxEditor::StaticClass());
  EXPECT_EQ(GetClass("TKxHLEditor"), TKxHLEditor::StaticClass());
}

// Puts a live, focused editor on a shown form and lets scripts reach it as Ed, so that a test can
// change it from the script and inspect it from C++, or the other way round.
class ScriptKxEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetInputState();
    Form.reset(CreateNewForm<TForm>(nullptr));
    Form->SetBounds(40, 40, 400, 300);
    // The form is the owner and frees the editor, so Ed must not be used once Form has been reset.
    Ed = new TKxHLEditor(Form.get());
    Ed->SetParent(Form.get());
    Ed->SetBounds(5, 5, 380, 250);
    // The form is shown before the editor takes the focus, because the simulated keys of the tests
    // are meant for the focused control.
    Form->Show();
    Ed->SetFocus();
    Pump();
    P.SetOnGetValue([this](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
      // The comma keeps both assignments under the one condition. For other names Done is left as
      // it was, and the name is not answered here.
      if (SameText(Id, "Ed")) V = O2V(Ed), Done = true;
    });
  }
  void TearDown() override {
    Form.reset();
    Pump();
    ResetInputState();
  }
  static void Pump() { Application->ProcessMessages(); }
  String Run(const String& Source) { return OutcomeOf(P, Source); }

  TEditorScript P;
  std::unique_ptr<TForm> Form;
  TKxHLEditor* Ed = nullptr;
};

// The steps build on each other's text, so their order matters. Commands 98 and 101 lie in the
// character range and type 'b' and 'e'; with 'gin', a line break and 'end' the length is 5 + 1 + 3
// = 9, and the caret stands at column 3 of row 1, both counted from 0.
TEST_F(ScriptKxEditor, CommandsTypeSelectAndUndo) {
  EXPECT_EQ(Run("begin Ed.Command(98); Ed.Command(101); Ed.InsertText('gin'); Ed.Command(ecInsertPara); "
                "Ed.SelText := 'end'; Result := IntToStr(Ed.CaretX) + ',' + IntToStr(Ed.CaretY) + ',' + "
                "IntToStr(Ed.GetTextLen); end"),
            "3,1,9");
  EXPECT_EQ(Ed->GetEditorText(), "begin\nend");
  EXPECT_EQ(Run("begin Ed.Command(ecSelBeginDoc); Result := Ed.GetSelText + '|' + IntToStr(Ed.SelStart) + ',' + "
                "IntToStr(Ed.SelLength); end"),
            "begin\nend|0,9");
  // Positions count from 0: in "begin" the three characters from 2 on are "gin".
  EXPECT_EQ(Run("begin Ed.SelStart := 2; Ed.SelLength := 3; Result := Ed.SelText; end"), "gin");
  // Undo by command, one group at a time; a compound bracket is one group.
  EXPECT_EQ(Run("begin Ed.Command(ecUndo); Ed.Command(ecSelAll); Result := Ed.SelText; end"), "begin\n");
  EXPECT_EQ(Run("begin Ed.BeginCompound; Ed.Command(ecEndDoc); Ed.InsertText('x'); Ed.InsertText('y'); "
                "Ed.EndCompound; Ed.Command(ecUndo); Ed.Command(ecSelAll); Result := Ed.SelText; end"),
            "begin\n");
  // One redo brings back both letters of the compound group: 6 characters of "begin" and its line
  // break, plus 2, make 8.
  EXPECT_EQ(Run("begin Ed.Command(ecRedo); Result := Ed.GetTextLen; end"), "8");
  EXPECT_EQ(Ed->GetEditorText(), "begin\nxy");
  // Modified is stored as given; the word at the caret and its replacement.
  EXPECT_EQ(Run("begin Ed.Modified := False; Ed.SetCaret(2, 0); Result := Ed.GetWordOnCaret; "
                "Ed.ReplaceWord('repeat'); Result := Result + ',' + Ed.Lines[0]; "
                "if Ed.Modified then Result := Result + ',modified'; end"),
            "begin,repeat,modified");
  // A posted command runs once the messages are handled.
  Ed->SetCaret(0, 0);
  Run("begin Ed.PostCommand(ecEndLine); end");
  EXPECT_EQ(Ed->CaretX(), 0);
  Pump();
  // The first line is now "repeat", so its end is column 6.
  EXPECT_EQ(Ed->CaretX(), 6);
}

TEST_F(ScriptKxEditor, CaretOutputsCaretRowAndGeometry) {
  // The lines start at positions 0, 7 and 10, as a line break counts as one character. Position 12
  // is therefore column 2 of row 2.
  Ed->GetLines()->SetText("abcdef\nxy\nlonger line");
  // Unassigned variables come back holding integers.
  EXPECT_EQ(Run("var X, Y: Variant; begin Ed.CaretFromPos(12, X, Y); Result := IntToStr(X + 0) + ',' + "
                "IntToStr(Y + 0) + ',' + IntToStr(Ed.PosFromCaret(X, Y)); end"),
            "2,2,12");
  Ed->SetCaret(4, 0);
  // Changing the row keeps column 4. The next step asks for column 99 and is held at 11, the
  // length of "longer line".
  EXPECT_EQ(Run("begin Ed.CaretY := 2; Result := IntToStr(Ed.CaretX) + ',' + IntToStr(Ed.CaretY); end"), "4,2");
  EXPECT_EQ(Run("begin Ed.CaretX := 99; Result := Ed.CaretX; end"), "11");
  // The difference of two neighbouring cells cancels whatever offset the text area has, leaving
  // one cell width.
  EXPECT_EQ(Run("begin Result := Ed.CalcCellRect(2, 1).Left - Ed.CalcCellRect(1, 1).Left; end"),
            IntToStr(Ed->CellWidth()));
  EXPECT_EQ(Run("begin Ed.SetLeftTop(0, 1); Result := IntToStr(Ed.TopRow) + ',' + "
                "IntToStr(Ed.LastVisibleRow - Ed.VisibleRowCount + 1); end"),
            "1,1");
  // Rows reach beyond the three lines of text here. Making row 40 visible scrolls only until it is
  // the last visible row.
  EXPECT_EQ(Run("begin Ed.Rows := 50; Ed.MakeRowVisible(40); Result := Ed.LastVisibleRow; end"), "40");
}

TEST_F(ScriptKxEditor, BookmarksCheckTheirNumber) {
  Ed->GetLines()->SetText("a\nb\nc");
  // Row, column and validity are set one by one, and the goto command then uses them together.
  EXPECT_EQ(Run("begin Ed.BookMarkY[4] := 2; Ed.BookMarkX[4] := 1; Ed.BookMarkValid[4] := True; "
                "Ed.Command(ecGotoBookmark4); Result := IntToStr(Ed.CaretX) + ',' + IntToStr(Ed.CaretY); end"),
            "1,2");
  EXPECT_EQ(Run("begin Ed.SetCaret(0, 1); Ed.Command(ecSetBookmark7); Result := Ed.BookMarkValid[7]; end"), "True");
  // Bookmarks run from 0 to 9, so 10, -1 and 12 are out of range for reading and writing alike.
  // Only the class name and colon, 15 characters, are compared.
  for (const char* Bad : {"begin Result := Ed.BookMarkX[10]; end", "begin Ed.BookMarkValid[-1] := True; end",
                          "begin Ed.BookMarkY[12] := 0; end"}) {
    EXPECT_EQ(Run(Bad).substr(0, 15), "EKxEditorError:") << Bad;
  }
  EXPECT_EQ(Ed->GetBookMarkY(4), 2);
  // Wrong counts and a command number past 16 bits are refused.
  EXPECT_EQ(Run("begin Ed.SetCaret(1); end").substr(0, 9), "error 182");
  EXPECT_EQ(Run("begin Ed.GetTextLen(1); end").substr(0, 9), "error 181");
  // Searching for "rror" accepts both "error" and a class name ending in "Error".
  EXPECT_NE(Run("begin Ed.Command(70000); end").find("rror"), String::npos);
  EXPECT_EQ(Ed->GetEditorText(), "a\nb\nc");
}

TEST_F(ScriptKxEditor, KeyTableFilledByScriptsDrivesTheKeys) {
  Ed->GetLines()->SetText("one two");
  // Clear comes first, so only these two entries can act. 81 is Q; the second entry is a two-key
  // sequence, 75 (K) with 4, the set value of ssCtrl, followed by 69 (E) with no modifier.
  Run("begin Ed.Keyboard.Clear; Ed.Keyboard.Add(ecSelAll, 81, [ssCtrl]); "
      "Ed.Keyboard.Add2(ecEndLine, 75, 4, 69, 0); end");
  SimulateKeyPress('Q', false, true);
  Pump();
  EXPECT_EQ(Ed->GetSelText(), "one two");
  // Starting from column 0 makes the move to 7, the end of "one two", proof that the sequence ran.
  Ed->SetCaret(0, 0);
  SimulateKeyPress('K', false, true);
  SimulateKeyPress('E');
  Pump();
  EXPECT_EQ(Ed->CaretX(), 7);
  // The old layout is gone until SetDefLayout brings it back.
  SimulateKeyPress(VK_HOME);
  Pump();
  EXPECT_EQ(Ed->CaretX(), 7);
  Run("begin Ed.Keyboard.SetDefLayout; end");
  SimulateKeyPress(VK_HOME);
  Pump();
  EXPECT_EQ(Ed->CaretX(), 0);
  // A key table of its own, freed by the script; the editor's own is not the script's to free.
  EXPECT_EQ(Run("var K: TKxKeyboard; begin K := TKxKeyboard.Create; K.Add(ecUndo, 90, 4); K.Free; Result := 1; end"),
            "1");
  EXPECT_EQ(Run("begin Ed.Keyboard.Free; end").substr(0, 9), "error 113");
  EXPECT_EQ(Run("begin Ed.UndoBuffer.Free; end").substr(0, 9), "error 113");
  // 32768 + 255 = 33023: the sum of two constants of different stored types must not wrap.
  EXPECT_EQ(Run("begin Result := ecUser + ecCharLast; end"), "33023");
}

TEST_F(ScriptKxEditor, ScriptMadeEditorTakesTypedText) {
  // The new editor gets the form as its owner through Ed.Owner, so it outlives the script's
  // variable, can be found by name, and is freed with the form.
  EXPECT_EQ(Run("var E: TKxCustomEditor; begin E := TKxCustomEditor.Create(Ed.Owner); E.Name := 'Made'; "
                "E.Parent := Ed.Parent; E.SetBounds(5, 5, 200, 100); E.SetFocus; Result := E.Recording; end"),
            "False");
  auto* Made = static_cast<TKxCustomEditor*>(Form->FindComponent("Made"));
  ASSERT_NE(Made, nullptr);
  Pump();
  SimulateText("x := 1;");
  Pump();
  EXPECT_EQ(Made->LineText(0), "x := 1;");
  // The command is a toggle: the first call starts recording and the second ends it, after the
  // result was taken.
  EXPECT_EQ(Run("begin Ed.Command(ecRecordMacro); Result := Ed.Recording; Ed.Command(ecRecordMacro); end"), "True");
}

}  // namespace
