// The answer-button list box: answering by click, answers that stay with
// their questions whatever happens to the items, the counting members,
// painted buttons and form files.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "../support/FormSupport.h"
#include "CrvSupport.h"
#include "KxcAskListBox.h"
#include "KxcUtils.h"
#include "vcl/Forms.h"
#include "win/Windows.h"

using namespace crvtest;
using namespace kx;
using testsupport::At;
using testsupport::Pump;

namespace {

// Shows a form with a list of four questions and drives it with simulated mouse clicks. Lines
// count from 0 and buttons from 1; an answer of 0 means that no button is pushed. The form owns
// the list, so deleting the form frees both.
struct TAskFormFixture : ::testing::Test {
  TForm* Form = nullptr;
  TKxcAskListBox* Ask = nullptr;
  void SetUp() override {
    Form = CreateNewForm<TForm>(nullptr);
    Form->SetBounds(40, 40, 400, 300);
    Ask = new TKxcAskListBox(Form);
    Ask->SetParent(Form);
    Ask->SetBounds(10, 10, 360, 240);
    for (const char* Q : {"Q0", "Q1", "Q2", "Q3"}) Ask->Items()->Add(Q);
    Form->Show();
    Pump();
  }
  void TearDown() override { delete Form; }
  void ClickButton(Integer Line, Integer Button) {
    TRect B = Ask->ButtonRect(Line, Button);
    // Aims at the middle of the button. The rectangle is asked for at each click, so it follows
    // changed items and scrolling.
    SimulateClick(At(Ask, (B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2));
    Pump();
  }
  // The answer of the item whose text is Q.
  Integer AnswerOf(const char* Q) { return Ask->GetPushedButtonInLine(Ask->Items()->IndexOf(Q)); }
};

TEST_F(TAskFormFixture, ClicksAnswerAndReleaseQuestions) {
  std::vector<Integer> Seen;
  // Reads the selected item inside the event, so the click must have selected its line before the
  // handler is called.
  Ask->OnButtonClicked = [&](TObject*) { Seen.push_back(Ask->GetSelectedItem()); };
  ClickButton(1, 1);
  EXPECT_EQ(Ask->GetPushedButtonInLine(1), 1);
  ClickButton(1, 2);
  EXPECT_EQ(Ask->GetPushedButtonInLine(1), 2);
  // The pushed button is released by another click on it.
  ClickButton(1, 2);
  EXPECT_EQ(Ask->GetPushedButtonInLine(1), 0);
  ClickButton(3, 1);
  EXPECT_EQ(Seen, (std::vector<Integer>{1, 1, 1, 3}));
  // A click on the question text answers nothing.
  SimulateClick(At(Ask, 20, Ask->ItemRect(2).Top + 3));
  Pump();
  EXPECT_EQ(Ask->GetPushedButtonInLine(2), 0);
  EXPECT_EQ(Seen.size(), 4u);
  // Ignoring the mouse.
  Ask->SetOptions(TcrvAskLBOptions{aloIgnoreMouse});
  ClickButton(2, 1);
  EXPECT_EQ(Ask->GetPushedButtonInLine(2), 0);
}

TEST_F(TAskFormFixture, HandlerThatFreesTheListEndsTheClick) {
  // After this handler returns, the list's own click code must not touch the object any more.
  // ClickButton uses Ask only before the click, so the dangling pointer is not read.
  Ask->OnButtonClicked = [&](TObject*) { delete Ask; };
  ClickButton(0, 1);
  EXPECT_EQ(Form->ControlCount(), 0);
}

TEST_F(TAskFormFixture, AnswersStayWithTheirQuestions) {
  const struct {
    const char* Name;
    std::function<void(TStrings*)> Change;
  } Cases[] = {
      {"insert at the top", [](TStrings* S) { S->Insert(0, "New"); }},
      {"insert in the middle", [](TStrings* S) { S->Insert(2, "New"); }},
      {"delete the first", [](TStrings* S) { S->Delete(0); }},
      {"delete an unanswered one", [](TStrings* S) { S->Delete(2); }},
      {"move", [](TStrings* S) { S->Move(3, 0); }},
      {"exchange", [](TStrings* S) { S->Exchange(1, 3); }},
      {"sort", [](TStrings* S) { static_cast<TStringList*>(S)->CustomSort([](TStringList* L, Integer A, Integer B) {
         // The negated comparison sorts in descending order, giving Q3, Q2, Q1, Q0, so every
         // question changes its line.
         return -L->Get(A).compare(L->Get(B));
       }); }},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Drops the items and answers left by the previous case, so each change starts from the same
    // state.
    Ask->Items()->Clear();
    for (const char* Q : {"Q0", "Q1", "Q2", "Q3"}) Ask->Items()->Add(Q);
    Pump();
    ClickButton(0, 1);
    ClickButton(1, 2);
    ClickButton(3, 2);
    C.Change(Ask->Items());
    Pump();
    // One case deletes Q0, another deletes Q2, and only the inserts add New, so these are looked
    // up first. Q1 and Q3 survive every change and need no such check.
    if (Ask->Items()->IndexOf("Q0") >= 0) {
      EXPECT_EQ(AnswerOf("Q0"), 1);
    }
    EXPECT_EQ(AnswerOf("Q1"), 2);
    if (Ask->Items()->IndexOf("Q2") >= 0) {
      EXPECT_EQ(AnswerOf("Q2"), 0);
    }
    EXPECT_EQ(AnswerOf("Q3"), 2);
    if (Ask->Items()->IndexOf("New") >= 0) {
      EXPECT_EQ(AnswerOf("New"), 0);
    }
    // A click after the change answers the question under the mouse.
    const Integer Q2 = Ask->Items()->IndexOf("Q2");
    if (Q2 >= 0) {
      ClickButton(Q2, 1);
      EXPECT_EQ(AnswerOf("Q2"), 1);
    }
  }
  // A cleared list starts again without answers.
  Ask->Items()->Clear();
  Ask->Items()->Add("Fresh");
  EXPECT_EQ(Ask->GetPushedButtonInLine(0), 0);
}

TEST_F(TAskFormFixture, LongListsAreAnsweredEverywhere) {
  Ask->Items()->BeginUpdate();
  // Adds Q4 to Q1499 to the four existing items, which makes 1500 with 1499 as the last index.
  for (Integer I = 4; I < 1500; ++I) Ask->Items()->Add("Q" + std::to_string(I));
  Ask->Items()->EndUpdate();
  // Set by code while the line is still far below the visible part, so an answer does not depend
  // on its item having been shown.
  EXPECT_TRUE(Ask->SetPushedButtonInLine(1400, 2));
  EXPECT_EQ(Ask->GetPushedButtonInLine(1400), 2);
  // Scrolled to the end by the keyboard, the visible items take clicks.
  Ask->SetFocus();
  SimulateKeyPress(VK_END);
  Pump();
  EXPECT_EQ(Ask->ItemIndex(), 1499);
  ClickButton(1499, 1);
  EXPECT_EQ(Ask->GetPushedButtonInLine(1499), 1);
  // Column 0 counts the answered lines whatever their button: here 1400 and 1499.
  EXPECT_EQ(Ask->CountPushedButtonsInColon(0), 2);
}

TEST_F(TAskFormFixture, SettingAndCountingAnswers) {
  EXPECT_FALSE(Ask->IsFilled());
  EXPECT_FALSE(Ask->SetPushedButtonInLine(0, 3));  // one above the buttons
  EXPECT_FALSE(Ask->SetPushedButtonInLine(-1, 1));
  EXPECT_FALSE(Ask->SetPushedButtonInLine(4, 1));
  // A line that does not exist gives -1, which keeps it apart from 0 for an unanswered one.
  EXPECT_EQ(Ask->GetPushedButtonInLine(4), -1);
  // I % 2 + 1 gives the answers 1, 2, 1, 2, hence four answered lines and two for each button.
  for (Integer I = 0; I < 4; ++I) EXPECT_TRUE(Ask->SetPushedButtonInLine(I, I % 2 + 1));
  EXPECT_TRUE(Ask->IsFilled());
  EXPECT_EQ(Ask->CountPushedButtonsInColon(0), 4);
  EXPECT_EQ(Ask->CountPushedButtonsInColon(1), 2);
  EXPECT_EQ(Ask->CountPushedButtonsInColon(2), 2);
  EXPECT_TRUE(Ask->SetPushedButtonInLine(0, 0));  // clears
  EXPECT_FALSE(Ask->IsFilled());
  EXPECT_EQ(Ask->CountPushedButtonsInColon(0), 3);
  // Fewer buttons release the answers they no longer have.
  TStringList One;
  One.Add("Only");
  Ask->SetButtons(&One);
  EXPECT_EQ(Ask->GetPushedButtonInLine(1), 0);
  EXPECT_EQ(Ask->GetPushedButtonInLine(2), 1);
  TStringList Empty;
  Ask->SetButtons(&Empty);
  // An empty list of captions still leaves one button, so a question can always be answered.
  EXPECT_EQ(Ask->GetButtons()->Count(), 1);
  Ask->SetAskItemHeight(6);
  // Heights below the minimum are raised to 12, while 40 is taken as it is and reaches the list's
  // item height too.
  EXPECT_EQ(Ask->GetAskItemHeight(), 12);
  Ask->SetAskItemHeight(40);
  EXPECT_EQ(Ask->GetItemHeight(), 40);
}

TEST_F(TAskFormFixture, PushedButtonsArePaintedPushed) {
  Ask->GetItemStyle()->SetBtnColor(clYellow);
  Ask->SetPushedButtonInLine(0, 2);
  // The bitmap has the size of the control and is painted from 0, 0, so the rectangles from
  // ButtonRect serve as pixel positions.
  TBitmap Shot(Ask->GetWidth(), Ask->GetHeight());
  Ask->PaintTo(Shot.Canvas(), 0, 0);
  const TRect B1 = Ask->ButtonRect(0, 1), B2 = Ask->ButtonRect(0, 2);
  EXPECT_EQ(Px(Shot, B1.Left + 2, B1.Bottom - 3), Rgb(clYellow));
  // The left edge tells the two states apart: light for a raised button, dark for a pushed one.
  // The point lies 3 pixels below the top to stay clear of the corner.
  EXPECT_EQ(Px(Shot, B1.Left, B1.Top + 3), Rgb(clBtnHighlight));   // raised
  EXPECT_EQ(Px(Shot, B2.Left, B2.Top + 3), Rgb(clBtnShadow));      // pushed
}

TEST_F(TAskFormFixture, RoundTripKeepsSettings) {
  Ask->SetName("CrvAsk");
  const String Plain = ComponentToString(Ask);
  // A setting still at its default is not written to the form text. The button width is changed
  // below, so the copy has to get it from the stream.
  EXPECT_EQ(Plain.find("ButtonWidth"), String::npos);
  TStringList Three;
  for (const char* B : {"Yes", "No", "Maybe"}) Three.Add(B);
  Ask->SetButtons(&Three);
  Ask->SetButtonWidth(40);
  Ask->SetOptions(TcrvAskLBOptions{aloAutoScroll, aloShowFocus});
  Ask->GetItemSelStyle()->SetBtnColor(clRed);
  auto Copy = std::make_unique<TKxcAskListBox>(nullptr);
  StringToComponent(Copy.get(), ComponentToString(Ask));
  EXPECT_EQ(Copy->GetButtons()->Count(), 3);
  EXPECT_EQ(Copy->GetButtonWidth(), 40);
  EXPECT_EQ(Copy->GetOptions(), (TcrvAskLBOptions{aloAutoScroll, aloShowFocus}));
  EXPECT_EQ(Copy->GetItemSelStyle()->GetBtnColor(), clRed);
  EXPECT_EQ(Copy->Items()->Count(), 4);
}

}  // namespace
