// The code editor driven the way a user meets it: keys and typed text
// through the input simulation, clicks and drags, undo and redo, bookmarks,
// the clipboard, and what it paints.
#include <functional>
#include <memory>

#include "ExTestSupport.h"
#include "KxEditor.h"
#include "vcl/Clipbrd.h"

using namespace vcl;
using namespace kx;
using namespace extest;

namespace {

class EditorTest : public ExFixture {
 public:
  void SetUp() override {
    ExFixture::SetUp();
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(100, 100, 420, 320);
    E = new TKxHLEditor(F);
    E->SetParent(F);
    E->SetBounds(10, 10, 380, 260);
    F->Show();
    E->SetFocus();
    Pump();
  }
  void TearDown() override {
    delete F;
    ExFixture::TearDown();
  }
  // Posts the UTF-8 bytes of Text as typed characters.
  void TypeUtf8(const String& Text) {
    for (char Ch : Text) PostMessage(E->GetHandle(), WM_CHAR, WPARAM(Byte(Ch)), 0);
    Pump();
  }
  void Key(Integer VK, bool Shift = false, bool Ctrl = false, bool Alt = false) {
    SimulateKeyPress(VK, Shift, Ctrl, Alt);
    Pump();
  }
  void Type(const String& Text) {
    SimulateText(Text);
    Pump();
  }
  void SetText(const String& Text) {
    E->GetLines()->SetText(Text);
    E->SetCaret(0, 0);
  }
  // The screen point at the middle of the left edge of a cell.
  TPoint CellPoint(Integer Col, Integer Row) {
    const TRect R = E->CalcCellRect(Col, Row);
    return At(E, R.Left + 1, (R.Top + R.Bottom) / 2);
  }
  String Text() { return E->GetEditorText(); }
  TForm* F = nullptr;
  TKxHLEditor* E = nullptr;
};

TEST_F(EditorTest, TypedTextGoesInByCharactersWithAutoIndentTabAndOverwrite) {
  Type("ab");
  Type("\xC3\xA9");  // e acute, as an input method sends it
  TypeUtf8("\xE6\x97\xA5");  // a CJK character, byte by byte
  EXPECT_EQ(E->LineText(0), "ab\xC3\xA9\xE6\x97\xA5");
  EXPECT_EQ(E->CaretX(), 4);
  EXPECT_EQ(E->GetTextLen(), 4);
  Key(VK_BACK);
  EXPECT_EQ(E->LineText(0), "ab\xC3\xA9");
  Key(VK_LEFT);
  Key(VK_BACK);
  EXPECT_EQ(E->LineText(0), "a\xC3\xA9");
  EXPECT_EQ(E->CaretX(), 1);

  SetText("");
  Type("  begin");
  Key(VK_RETURN);
  EXPECT_EQ(E->CaretX(), 2);
  Key(VK_TAB);  // to the next stop of four
  Type("x");
  EXPECT_EQ(E->LineText(1), "    x");
  // Ins: typing replaces the character under the caret.
  Key(VK_HOME);
  Key(VK_HOME);
  Key(VK_INSERT);
  EXPECT_FALSE(E->GetInsertMode());
  Type("ab");
  EXPECT_EQ(E->LineText(1), "ab  x");
  // Delete at a line's end joins the next line; Backspace at column 0 joins back.
  SetText("one\ntwo");
  Key(VK_END);
  Key(VK_DELETE);
  EXPECT_EQ(Text(), "onetwo");
  Key(VK_INSERT);
  Key(VK_RETURN);
  Key(VK_BACK);
  EXPECT_EQ(Text(), "onetwo");
  EXPECT_EQ(E->CaretX(), 3);
}

TEST_F(EditorTest, NavigationKeysMoveTheCaret) {
  struct TNavCase {
    const char* Name;
    Integer StartX, StartY;
    Integer VK;
    bool Shift, Ctrl;
    Integer X, Y;
  };
  // Row 1 is shorter than its neighbours: Up and Down keep the column.
  const TNavCase Cases[] = {
      {"Right", 0, 0, VK_RIGHT, false, false, 1, 0},
      {"Right at the end wraps", 14, 0, VK_RIGHT, false, false, 0, 1},
      {"Left at the start wraps", 0, 1, VK_LEFT, false, false, 14, 0},
      {"Ctrl+Right to the next word", 0, 0, VK_RIGHT, false, true, 4, 0},
      {"Ctrl+Right over symbols", 6, 0, VK_RIGHT, false, true, 9, 0},
      {"Ctrl+Right from a blank", 8, 0, VK_RIGHT, false, true, 9, 0},
      {"Ctrl+Left to the word start", 6, 0, VK_LEFT, false, true, 4, 0},
      {"Home goes to the indent", 5, 2, VK_HOME, false, false, 2, 2},
      {"Home at the indent goes to 0", 2, 2, VK_HOME, false, false, 0, 2},
      {"End", 0, 0, VK_END, false, false, 14, 0},
      {"Ctrl+End", 0, 0, VK_END, false, true, 8, 2},
      {"Ctrl+Home", 3, 2, VK_HOME, false, true, 0, 0},
      {"Down clamps into a short row", 10, 0, VK_DOWN, false, false, 2, 1},
      {"Up at the top stays", 3, 0, VK_UP, false, false, 3, 0},
  };
  for (const TNavCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    SetText("var x := y(1);\nab\n  end;  ");
    E->SetCaret(C.StartX, C.StartY);
    Key(C.VK, C.Shift, C.Ctrl);
    EXPECT_EQ(E->CaretX(), C.X);
    EXPECT_EQ(E->CaretY(), C.Y);
    EXPECT_FALSE(E->SelAvail());
  }
  // The wanted column survives a short row.
  SetText("abcdefgh\nab\nabcdefgh");
  E->SetCaret(6, 0);
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(E->CaretX(), 6);
  EXPECT_EQ(E->CaretY(), 2);
}

TEST_F(EditorTest, ShiftSelectsAndTheClipboardCopiesCutsAndPastes) {
  SetText("alpha beta\ngamma");
  E->SetCaret(6, 0);
  Key(VK_RIGHT, true);
  Key(VK_RIGHT, true, true);  // over "eta"
  Key(VK_DOWN, true);
  EXPECT_EQ(E->GetSelText(), "beta\ngamma");
  EXPECT_EQ(E->GetSelStart(), 6);
  EXPECT_EQ(E->GetSelLength(), 10);
  Key('C', false, true);
  EXPECT_EQ(Clipboard()->GetAsText(), "beta\ngamma");
  Key('X', false, true);
  EXPECT_EQ(Text(), "alpha ");
  Key(VK_HOME);
  Key('V', false, true);
  EXPECT_EQ(Text(), "beta\ngammaalpha ");
  EXPECT_EQ(E->CaretX(), 5);
  EXPECT_EQ(E->CaretY(), 1);
  // Typing over a selection replaces it; Ctrl+A selects everything.
  Key('A', false, true);
  EXPECT_EQ(E->GetSelLength(), E->GetTextLen());
  Type("z");
  EXPECT_EQ(Text(), "z");
  // Selection by positions counts characters, one for a line break.
  SetText("\xC3\xA9t\xC3\xA9\nxy");
  E->SetSelStart(2);
  E->SetSelLength(3);
  EXPECT_EQ(E->GetSelText(), "\xC3\xA9\nx");
  E->SetSelText("-");
  EXPECT_EQ(Text(), "\xC3\xA9t-y");
}

TEST_F(EditorTest, ClickDragAndDoubleClickSelect) {
  SetText("first line\nsecond line\nthird");
  SimulateClick(CellPoint(3, 1));
  Pump();
  EXPECT_EQ(E->CaretX(), 3);
  EXPECT_EQ(E->CaretY(), 1);
  EXPECT_FALSE(E->SelAvail());
  SimulateMouseDown(CellPoint(6, 0));
  SimulateMouseMove(CellPoint(3, 1));
  SimulateMouseMove(CellPoint(4, 2));
  SimulateMouseUp(CellPoint(4, 2));
  Pump();
  EXPECT_EQ(E->GetSelText(), "line\nsecond line\nthir");
  // A click past a row's end puts the caret at its end.
  SimulateClick(At(E, E->ClientWidth() - 5, E->CalcCellRect(0, 2).Top + 2));
  Pump();
  EXPECT_EQ(E->CaretX(), 5);
  EXPECT_EQ(E->CaretY(), 2);
  SimulateDblClick(CellPoint(8, 1));
  Pump();
  EXPECT_EQ(E->GetSelText(), "line");
}

TEST_F(EditorTest, UndoAndRedoWorkInGroups) {
  Type("hello world");
  EXPECT_TRUE(E->UndoBuffer()->CanUndo());
  // One typing run is one group.
  Key('Z', false, true);
  EXPECT_EQ(Text(), "");
  Key('Y', false, true);
  EXPECT_EQ(Text(), "hello world");
  EXPECT_EQ(E->CaretX(), 11);
  // A caret move ends the run; Enter with its indent, Backspace, paste: a group each.
  Key(VK_HOME);
  Type("  ");
  Key(VK_END);
  Key(VK_RETURN);
  Type("x");
  EXPECT_EQ(Text(), "  hello world\n  x");
  Key('Z', false, true);
  EXPECT_EQ(Text(), "  hello world\n  ");
  Key('Z', false, true);
  EXPECT_EQ(Text(), "  hello world");
  EXPECT_EQ(E->CaretX(), 13);
  Key('Z', false, true);
  EXPECT_EQ(Text(), "hello world");
  EXPECT_EQ(E->CaretX(), 0);
  // A new change forgets what could be redone.
  Type("!");
  EXPECT_FALSE(E->UndoBuffer()->CanRedo());
  // A compound bracket undoes as one.
  E->BeginCompound();
  E->InsertText("a");
  E->Command(ecInsertPara);
  E->InsertText("b");
  E->EndCompound();
  const String WithCompound = Text();
  EXPECT_EQ(WithCompound, "!a\nbhello world");
  E->Undo();
  EXPECT_EQ(Text(), "!hello world");
  E->Redo();
  EXPECT_EQ(Text(), WithCompound);
  // Undo everything and redo everything: the same text again.
  while (E->UndoBuffer()->CanUndo()) E->Undo();
  EXPECT_EQ(Text(), "");
  while (E->UndoBuffer()->CanRedo()) E->Redo();
  EXPECT_EQ(Text(), WithCompound);
  EXPECT_THROW(E->EndCompound(), EKxEditorError);
  EXPECT_EQ(Text(), WithCompound);
}

TEST_F(EditorTest, TextSetThroughLinesClearsUndoAndClampsTheCaret) {
  Type("some text");
  E->GetLines()->SetText("ab");
  EXPECT_FALSE(E->UndoBuffer()->CanUndo());
  EXPECT_EQ(E->CaretX(), 2);
  Type("c");
  EXPECT_EQ(Text(), "abc");
  E->GetLines()->Clear();
  EXPECT_EQ(E->CaretX(), 0);
  Type("d");
  EXPECT_EQ(Text(), "d");
}

TEST_F(EditorTest, BookmarksSetGoFollowTheTextAndRefuseBadNumbers) {
  SetText("a\nb\nc\nd");
  E->SetCaret(1, 2);
  Key('3', true, true);
  EXPECT_TRUE(E->GetBookMarkValid(3));
  EXPECT_EQ(E->GetBookMarkY(3), 2);
  Key(VK_HOME, false, true);
  Key(VK_RETURN);  // a line above the mark
  Key('3', false, true);
  EXPECT_EQ(E->CaretY(), 3);
  EXPECT_EQ(E->CaretX(), 1);
  // The chords Ctrl+K 5 and Ctrl+Q 5.
  E->SetCaret(0, 1);
  Key('K', false, true);
  Key('5');
  E->SetCaret(0, 4);
  Key('Q', false, true);
  Key('5');
  EXPECT_EQ(E->CaretY(), 1);
  EXPECT_EQ(Text(), "\na\nb\nc\nd");  // the chord's keys typed nothing
  // Setting a mark again on its row clears it.
  Key('5', true, true);
  EXPECT_FALSE(E->GetBookMarkValid(5));
  for (Integer Bad : {-1, 10}) {
    SCOPED_TRACE(Bad);
    EXPECT_THROW(E->GetBookMarkX(Bad), EKxEditorError);
    EXPECT_THROW(E->SetBookMarkValid(Bad, true), EKxEditorError);
    EXPECT_THROW(E->SetBookmark(Bad), EKxEditorError);
  }
  EXPECT_TRUE(E->GetBookMarkValid(3));
  EXPECT_EQ(E->GetBookMarkY(3), 3);
}

TEST_F(EditorTest, ReadOnlyKeepsTheTextButMoves) {
  SetText("fixed");
  E->SetReadOnly(true);
  Clipboard()->SetAsText("pasted");
  Type("x");
  Key(VK_DELETE);
  Key('V', false, true);
  Key(VK_RETURN);
  EXPECT_EQ(Text(), "fixed");
  Key(VK_END);
  EXPECT_EQ(E->CaretX(), 5);
}

TEST_F(EditorTest, IndentCaseMacrosAndCompletion) {
  SetText("one\ntwo\nthree");
  Key(VK_DOWN, true);
  Key(VK_DOWN, true);  // rows 0 and 1 (row 2 at column 0 stays out)
  Key(VK_TAB);
  EXPECT_EQ(Text(), "    one\n    two\nthree");
  Key(VK_TAB, true);
  EXPECT_EQ(Text(), "one\ntwo\nthree");
  Key('A', false, true);
  Key('K', false, true);
  Key('N');
  EXPECT_EQ(Text(), "ONE\nTWO\nTHREE");
  E->Undo();
  EXPECT_EQ(Text(), "one\ntwo\nthree");

  // A recorded macro plays the typed text and the commands again.
  SetText("");
  Key('R', true, true);
  EXPECT_TRUE(E->Recording());
  Type("ab");
  Key(VK_RETURN);
  Key('R', true, true);
  EXPECT_FALSE(E->Recording());
  Key('P', true, true);
  EXPECT_EQ(Text(), "ab\nab\n");
  E->Undo();  // the played macro is one group
  EXPECT_EQ(Text(), "ab\n");

  // Identifier completion from the text; templates from Templates.
  SetText("WriteLn(Counter);");
  Key(VK_END);
  Key(VK_RETURN);
  Type("Cou");
  Key(VK_SPACE, false, true);
  EXPECT_EQ(E->LineText(1), "Counter");
  // A word further down serves when none is above.
  SetText("x := Co\nCompute(1);");
  Key(VK_END);
  Key(VK_SPACE, false, true);
  EXPECT_EQ(E->LineText(0), "x := Compute");
  SetText("WriteLn(Counter);");
  Key(VK_END);
  Key(VK_RETURN);
  Type("Counter");
  E->GetTemplates()->Add("beg=begin end;");
  Type(" beg");
  Key('J', false, true);
  EXPECT_EQ(E->LineText(1), "Counter begin end;");
}

TEST_F(EditorTest, CommandsByNumberAndPostedCommands) {
  SetText("abc");
  E->Command(ecEndLine);
  E->Command(TKxEditCommand('!'));
  E->Command(0xE9);  // Latin-1 e acute
  EXPECT_EQ(Text(), "abc!\xC3\xA9");
  EXPECT_EQ(E->CaretX(), 5);
  EXPECT_THROW(E->Command(300), EKxEditorError);
  EXPECT_NO_THROW(E->Command(ecUser + 1));
  EXPECT_EQ(Text(), "abc!\xC3\xA9");
  E->PostCommand(ecBeginLine);
  EXPECT_EQ(E->CaretX(), 5);
  Pump();
  EXPECT_EQ(E->CaretX(), 0);
  // A command posted to an editor freed before it arrives is dropped.
  E->PostCommand(ecSelAll);
  delete E;
  E = nullptr;
  Pump();
  // The key table: a binding of the same keys replaces the earlier one.
  TKxKeyboard K;
  K.Add(ecUndo, 'Q', TShiftState{ssCtrl});
  K.Add(ecRedo, 'Q', TShiftState{ssCtrl});
  EXPECT_EQ(K.Count(), 1);
  EXPECT_EQ(K.Command('Q', TShiftState{ssCtrl}), ecRedo);
  EXPECT_EQ(K.Command('Q', TShiftState()), 0);
}

TEST_F(EditorTest, ScrollingFollowsTheCaretAndTheWheel) {
  String T;
  for (Integer I = 0; I < 100; ++I) T += "line " + IntToStr(I) + "\n";
  SetText(T);
  EXPECT_EQ(E->TopRow(), 0);
  const Integer V = E->VisibleRowCount();
  ASSERT_GT(V, 5);
  Key(VK_END, false, true);
  EXPECT_EQ(E->CaretY(), 99);
  EXPECT_EQ(E->LastVisibleRow(), 99);
  Key(VK_PRIOR);
  EXPECT_EQ(E->CaretY(), 99 - V);
  EXPECT_EQ(E->TopRow(), 100 - 2 * V);
  SimulateMouseWheel(At(E, 50, 50), WHEEL_DELTA);
  Pump();
  EXPECT_EQ(E->TopRow(), 100 - 2 * V - 3);
  SendMessage(E->GetHandle(), WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(E->TopRow(), 0);
  // A long row scrolls sideways with the caret, and Home brings it back.
  SetText("");
  Type(String(size_t(E->VisibleColCount() + 10), 'w'));
  EXPECT_GT(E->LeftCol(), 0);
  EXPECT_EQ(E->LastVisibleCol(), E->CaretX());
  Key(VK_HOME);
  EXPECT_EQ(E->LeftCol(), 0);
  E->SetLeftTop(-5, 1000);
  EXPECT_EQ(E->LeftCol(), 0);
  EXPECT_EQ(E->TopRow(), E->GetRows() - 1);
  // Rows taken away from outside bring the view back onto the text.
  E->GetLines()->SetText("short");
  EXPECT_EQ(E->TopRow(), 0);
}

// Handlers that free the editor they are handed: the editor is done with
// itself before any of its events fires.
TEST_F(EditorTest, HandlersMayFreeTheEditor) {
  struct TFreeCase {
    const char* Name;
    std::function<void(TKxHLEditor*, std::function<void()>)> Bind;
    std::function<void(EditorTest*)> Act;
  };
  const TFreeCase Cases[] = {
      {"OnChange while typing", [](TKxHLEditor* Ed, std::function<void()> Free) {
         Ed->OnChange = TNotifyEvent([Free](TObject*) { Free(); });
       }, [](EditorTest* T) { T->Type("ab"); }},
      {"OnChange in an undo", [](TKxHLEditor* Ed, std::function<void()> Free) {
         Ed->InsertText("one\ntwo");
         Ed->InsertText("three");
         Ed->BeginCompound();
         Ed->InsertText("x");
         Ed->InsertText("\ny");
         Ed->EndCompound();
         Ed->OnChange = TNotifyEvent([Free](TObject*) { Free(); });
       }, [](EditorTest* T) { T->Key('Z', false, true); }},
      {"OnSelectionChange on a click", [](TKxHLEditor* Ed, std::function<void()> Free) {
         Ed->GetLines()->SetText("abc\ndef");
         Ed->OnSelectionChange = TNotifyEvent([Free](TObject*) { Free(); });
       }, [](EditorTest* T) { SimulateClick(T->CellPoint(2, 1)); Pump(); }},
      {"OnCommand", [](TKxHLEditor* Ed, std::function<void()> Free) {
         Ed->OnCommand = TKxEditorCommandEvent([Free](TObject*, TKxEditCommand, bool&) { Free(); });
       }, [](EditorTest* T) { T->Key(VK_RETURN); }},
  };
  for (const TFreeCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (!E) {
      E = new TKxHLEditor(F);
      E->SetParent(F);
      E->SetBounds(10, 10, 380, 260);
      E->SetFocus();
      Pump();
    }
    TKxHLEditor* Ed = E;
    C.Bind(Ed, [this, Ed] {
      if (E == Ed) E = nullptr;
      delete Ed;
    });
    C.Act(this);
    EXPECT_EQ(E, nullptr);
    EXPECT_EQ(F->ComponentCount(), 0);
  }
}

// --- Painting --------------------------------------------------------------

class EditorPaintTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    E->SetBorderStyle(bsNone);
    E->SetScrollBars(ssNone);
    E->SetColor(clWhite);
    E->GetFont()->SetColor(clBlack);
    Pump();
  }
  std::unique_ptr<TBitmap> Picture() {
    auto B = std::make_unique<TBitmap>(E->Width(), E->Height());
    E->PaintTo(B->Canvas(), 0, 0);
    return B;
  }
  // Whether a cell holds a pixel of colour C; glyphs are smoothed, so a
  // pixel near C counts.
  bool CellHas(TBitmap* B, Integer Col, Integer Row, TColor C) {
    const TRect R = E->CalcCellRect(Col, Row);
    const Cardinal Want = Cardinal(ColorToRGB(C));
    for (Integer Y = R.Top; Y < R.Bottom; ++Y)
      for (Integer X = R.Left; X < R.Right; ++X) {
        const Cardinal P = Cardinal(B->Canvas()->GetPixel(X, Y));
        bool Near = true;
        for (Integer Sh : {0, 8, 16})
          if (std::abs(Integer((P >> Sh) & 0xFF) - Integer((Want >> Sh) & 0xFF)) > 40) Near = false;
        if (Near) return true;
      }
    return false;
  }
};

TEST_F(EditorPaintTest, GutterSelectionCaretAndBookmarkAtTheirPixels) {
  SetText("abc def\nxyz");
  E->SetCaret(1, 1);
  E->SetBookmark(2);
  E->SetCaret(4, 0);
  Key(VK_END, true);
  auto B = Picture();
  // The gutter in its colour, with the bookmark's box on row 1 only.
  EXPECT_EQ(B->Canvas()->GetPixel(E->GetGutterWidth() - 3, E->CalcCellRect(0, 2).Top + 3), ColorToRGB(clBtnFace));
  EXPECT_EQ(B->Canvas()->GetPixel(3, E->CalcCellRect(0, 1).Top + 3), ColorToRGB(clNavy));
  EXPECT_NE(B->Canvas()->GetPixel(3, E->CalcCellRect(0, 0).Top + 3), ColorToRGB(clNavy));
  // "def" is selected, "abc" is not.
  EXPECT_TRUE(CellHas(B.get(), 5, 0, clHighlight));
  EXPECT_FALSE(CellHas(B.get(), 1, 0, clHighlight));
  EXPECT_TRUE(CellHas(B.get(), 1, 0, clBlack));
  // The caret bar at the left edge of its cell; nothing beside an unselected row's end.
  const TRect Caret = E->CalcCellRect(7, 0);
  EXPECT_EQ(B->Canvas()->GetPixel(Caret.Left, Caret.Top + 3), ColorToRGB(clBlack));
  EXPECT_EQ(B->Canvas()->GetPixel(E->CalcCellRect(5, 1).Left + 4, E->CalcCellRect(5, 1).Top + 3), ColorToRGB(clWhite));
  // The right margin line.
  E->SetRightMargin(20);
  B = Picture();
  EXPECT_EQ(B->Canvas()->GetPixel(E->CalcCellRect(20, 0).Left, 40), ColorToRGB(clSilver));
}

TEST_F(EditorPaintTest, SyntaxColoursReachThePicture) {
  SetText("begin { open\n  still } x := 'it''s' + 42; // done\nend;");
  auto B = Picture();
  EXPECT_TRUE(CellHas(B.get(), 1, 0, clNavy));     // begin
  EXPECT_TRUE(CellHas(B.get(), 8, 0, clGreen));    // the comment's first row
  EXPECT_TRUE(CellHas(B.get(), 3, 1, clGreen));    // still inside on the next row
  EXPECT_FALSE(CellHas(B.get(), 10, 1, clGreen));  // x after the comment
  EXPECT_TRUE(CellHas(B.get(), 16, 1, clMaroon));  // the string
  EXPECT_TRUE(CellHas(B.get(), 25, 1, clBlue));    // 42
  EXPECT_TRUE(CellHas(B.get(), 33, 1, clGreen));   // // done
  EXPECT_TRUE(CellHas(B.get(), 1, 2, clNavy));     // end
  E->SetSyntaxHighlighting(false);
  B = Picture();
  EXPECT_FALSE(CellHas(B.get(), 1, 0, clNavy));
}

TEST(EditorLexer, TokenKindsOfPascalScripts) {
  std::unique_ptr<TKxHLEditor> E(new TKxHLEditor(nullptr));
  using K = TKxHLEditor::TKxTokenKind;
  struct TLexCase {
    const char* Line;
    std::vector<std::pair<const char*, K>> Tokens;  // the non-blank ones
  };
  const TLexCase Cases[] = {
      {"If x then", {{"If", K::tkKeyword}, {"x", K::tkText}, {"then", K::tkKeyword}}},
      {"s := 'a''b'#13#$0A;", {{"s", K::tkText}, {":", K::tkSymbol}, {"=", K::tkSymbol}, {"'a''b'#13#$0A", K::tkString}, {";", K::tkSymbol}}},
      {"$FF 1.5e3 2.x", {{"$FF", K::tkNumber}, {"1.5e3", K::tkNumber}, {"2", K::tkNumber}, {".", K::tkSymbol}, {"x", K::tkText}}},
      {"(* a *) b // c", {{"(* a *)", K::tkComment}, {"b", K::tkText}, {"// c", K::tkComment}}},
      {"\xC3\xA9t\xC3\xA9 end", {{"\xC3\xA9t\xC3\xA9", K::tkText}, {"end", K::tkKeyword}}},
  };
  for (const TLexCase& C : Cases) {
    SCOPED_TRACE(C.Line);
    E->GetLines()->SetText(C.Line);
    std::vector<TKxHLEditor::TKxLexToken> Tokens;
    E->GetLexTokens(0, Tokens);
    std::vector<std::pair<String, K>> Got;
    for (const auto& T : Tokens) {
      String S;
      const String Line = E->LineText(0);
      // Tokens count characters: rebuild the text by characters.
      Integer Col = 0;
      for (size_t I = 0; I < Line.size();) {
        size_t J = I + 1;
        while (J < Line.size() && (Byte(Line[J]) & 0xC0) == 0x80) ++J;
        if (Col >= T.Start && Col < T.Start + T.Length) S += Line.substr(I, J - I);
        ++Col;
        I = J;
      }
      if (Trim(S).empty()) continue;
      Got.emplace_back(S, T.Kind);
    }
    ASSERT_EQ(Got.size(), C.Tokens.size());
    for (size_t I = 0; I < Got.size(); ++I) {
      EXPECT_EQ(Got[I].first, C.Tokens[I].first);
      EXPECT_EQ(Got[I].second, C.Tokens[I].second) << Got[I].first;
    }
  }
  // A comment opened on one row colours the next until it closes, and the
  // state follows edits of an earlier row.
  E->GetLines()->SetText("a { b\nc } d\ne");
  std::vector<TKxHLEditor::TKxLexToken> T;
  E->GetLexTokens(1, T);
  EXPECT_EQ(T.front().Kind, K::tkComment);
  E->GetLines()->Put(0, "a b");
  E->GetLexTokens(1, T);
  EXPECT_EQ(T.front().Kind, K::tkText);
}

}  // namespace
