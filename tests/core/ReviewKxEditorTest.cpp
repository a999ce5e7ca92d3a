// The code editor under a reviewer's hands: handlers that free it from the
// keyboard and the mouse, and the view following the caret along a line
// longer than the scroll extent.
#include <functional>
#include <memory>

#include "ExTestSupport.h"
#include "KxEditor.h"

using namespace vcl;
using namespace kx;
using namespace extest;

namespace {

class RevEdFixture : public ExFixture {
 public:
  void SetUp() override {
    ExFixture::SetUp();
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(100, 100, 420, 320);
    MakeEditor();
    F->Show();
    E->SetFocus();
    Pump();
  }
  void TearDown() override {
    delete F;
    ExFixture::TearDown();
  }
  void MakeEditor() {
    E = new TKxHLEditor(F);
    E->SetParent(F);
    E->SetBounds(10, 10, 380, 260);
  }
  void RevKey(Integer VK, bool Shift = false, bool Ctrl = false) {
    SimulateKeyPress(VK, Shift, Ctrl, false);
    Pump();
  }
  TPoint RevCell(Integer Col, Integer Row) {
    const TRect R = E->CalcCellRect(Col, Row);
    return At(E, R.Left + 1, (R.Top + R.Bottom) / 2);
  }
  // Frees the editor from inside a handler, once.
  void RevFree() {
    TKxHLEditor* Ed = E;
    E = nullptr;
    delete Ed;
  }
  TForm* F = nullptr;
  TKxHLEditor* E = nullptr;
  TEdit* Other = nullptr;
};

TEST_F(RevEdFixture, KeyAndMouseHandlersMayFreeTheEditor) {
  struct TRevFreeCase {
    const char* Name;
    std::function<void(RevEdFixture*)> Bind;
    std::function<void(RevEdFixture*)> Act;
  };
  const TRevFreeCase Cases[] = {
      {"OnKeyDown on a bound key",
       [](RevEdFixture* T) { T->E->OnKeyDown = TKeyEvent([T](TObject*, Word&, TShiftState) { T->RevFree(); }); },
       [](RevEdFixture* T) { T->RevKey(VK_RETURN); }},
      {"OnKeyDown on a letter",
       [](RevEdFixture* T) { T->E->OnKeyDown = TKeyEvent([T](TObject*, Word&, TShiftState) { T->RevFree(); }); },
       [](RevEdFixture* T) { T->RevKey('A'); }},
      {"OnCommand on a double click",
       [](RevEdFixture* T) {
         T->E->GetLines()->SetText("word");
         T->E->OnCommand = TKxEditorCommandEvent([T](TObject*, TKxEditCommand C, bool&) {
           if (C == ecSelWord) T->RevFree();
         });
       },
       [](RevEdFixture* T) {
         SimulateDblClick(T->RevCell(1, 0));
         Pump();
       }},
      {"OnEnter on a click that focuses it",
       [](RevEdFixture* T) {
         T->Other = new TEdit(T->F);
         T->Other->SetParent(T->F);
         T->Other->SetBounds(10, 280, 100, 20);
         T->Other->SetFocus();
         Pump();
         T->E->OnEnter = TNotifyEvent([T](TObject*) { T->RevFree(); });
       },
       [](RevEdFixture* T) {
         SimulateClick(T->RevCell(0, 0));
         Pump();
         delete T->Other;
       }},
  };
  for (const TRevFreeCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (!E) {
      MakeEditor();
      E->SetFocus();
      Pump();
    }
    C.Bind(this);
    C.Act(this);
    EXPECT_EQ(E, nullptr);
    EXPECT_EQ(F->ComponentCount(), 0);
  }
}

TEST_F(RevEdFixture, TheViewFollowsTheCaretPastTheScrollExtent) {
  ASSERT_EQ(E->GetCols(), 256);
  E->GetLines()->SetText(String(1000, 'x'));
  RevKey(VK_END);
  EXPECT_EQ(E->CaretX(), 1000);
  EXPECT_GE(E->CaretX(), E->LeftCol());
  EXPECT_LE(E->CaretX(), E->LastVisibleCol());
  // Typed text at the end stays in view too, and Home brings the start back.
  SimulateText("yz");
  Pump();
  EXPECT_LE(E->CaretX(), E->LastVisibleCol());
  RevKey(VK_HOME);
  EXPECT_EQ(E->LeftCol(), 0);
  EXPECT_EQ(E->GetCols(), 256);
}

}  // namespace

namespace {

// Numbers at the end of the Integer range, as a script may hand them over.
TEST_F(RevEdFixture, NumbersAtTheEndOfTheIntegerRangeDoNotOverflow) {
  constexpr Integer Big = 2147483647;
  E->GetLines()->SetText("abc\ndef");
  E->SetSelStart(1);
  E->SetSelLength(Big);
  EXPECT_EQ(E->GetSelText(), "bc\ndef");
  // A cell far right of the view lies right of the client area.
  EXPECT_GT(E->CalcCellRect(Big, 0).Left, E->ClientWidth());
  EXPECT_LT(E->CalcCellRect(0, -Big).Top, 0);
  // A bookmark placed far right of its row's text, then text typed before it.
  E->SetBookMarkY(2, 0);
  E->SetBookMarkX(2, Big);
  E->SetBookMarkValid(2, true);
  E->SetCaret(0, 0);
  SimulateText("q");
  Pump();
  EXPECT_EQ(E->GetBookMarkY(2), 0);
  EXPECT_GE(E->GetBookMarkX(2), 4);
  // A right margin far away paints nothing; a gutter wider than any screen is refused.
  E->SetRightMargin(Big);
  TBitmap B(E->Width(), E->Height());
  E->PaintTo(B.Canvas(), 0, 0);
  EXPECT_THROW(E->SetGutterWidth(Big), EKxEditorError);
  EXPECT_EQ(E->GetGutterWidth(), 30);
}

}  // namespace

namespace {

// A touchpad sends the wheel in steps smaller than a notch.
TEST_F(RevEdFixture, FineWheelStepsScrollTheirShare) {
  String S;
  for (Integer I = 0; I < 100; ++I) S += IntToStr(I) + "\n";
  E->GetLines()->SetText(S);
  const struct {
    Integer Delta, Top;
  } Steps[] = {{-40, 1}, {-40, 2}, {-120, 5}, {80, 3}};
  for (const auto& St : Steps) {
    SimulateMouseWheel(RevCell(1, 1), St.Delta);
    Pump();
    EXPECT_EQ(E->TopRow(), St.Top) << St.Delta;
  }
}

}  // namespace
