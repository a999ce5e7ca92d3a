// Forms through form text: what a form holds comes back as it was written,
// however many times it is saved and read (scrolling, notebooks, inherited
// settings, captions).
#include <gtest/gtest.h>

#include <memory>

#include "ControlsTestSupport.h"
#include "FormTextSupport.h"
#include "db/DBCtrls.h"
#include "vcl/ActnList.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace ctltest;
using namespace formtext;

namespace {

class FormStreamingKeeps : public ControlsFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    RegisterClasses({TButton::StaticClass(), TEdit::StaticClass(), TNotebook::StaticClass(), TPage::StaticClass()});
    Form.reset(CreateNewForm<TForm>(nullptr));
    Form->SetName("Keeps");
  }
  // The form saved and read back twice: the second text must equal the first.
  std::unique_ptr<TForm> RoundTrip() {
    const String First = TextOf(Form.get());
    auto Back = ReadForm(First);
    EXPECT_EQ(TextOf(Back.get()), First);
    return Back;
  }
  std::unique_ptr<TForm> Form;
};

}  // namespace

TEST_F(FormStreamingKeeps, AutoScrollSurvivesAFormWithControlsBeyondItsEdge) {
  Form->SetBounds(0, 0, 200, 150);
  auto* B = new TButton(Form.get());
  B->SetName("Far");
  B->SetParent(Form.get());
  B->SetBounds(500, 400, 80, 25);
  Form->HandleNeeded();
  ASSERT_TRUE(Form->AutoScroll());
  ASSERT_GT(Form->VertScrollBar()->GetRange(), 0);
  auto Back = RoundTrip();
  Back->HandleNeeded();
  EXPECT_TRUE(Back->AutoScroll());
  EXPECT_EQ(Back->VertScrollBar()->GetRange(), Form->VertScrollBar()->GetRange());

  // A range set by hand switches AutoScroll off, and both come back.
  Form->SetAutoScroll(true);
  Form->HorzScrollBar()->SetRange(900);
  ASSERT_FALSE(Form->AutoScroll());
  Back = RoundTrip();
  EXPECT_FALSE(Back->AutoScroll());
  EXPECT_EQ(Back->HorzScrollBar()->GetRange(), 900);
}

TEST_F(FormStreamingKeeps, NotebookKeepsItsPagesAndWhatIsOnThem) {
  auto* N = new TNotebook(Form.get());
  N->SetName("Book");
  N->SetParent(Form.get());
  N->Pages()->Add("Second");
  N->Pages()->Add("Third");
  auto* E = new TEdit(Form.get());
  E->SetName("OnSecond");
  E->SetParent(N->Page(1));
  N->SetPageIndex(2);
  auto Back = RoundTrip();
  auto* BN = dynamic_cast<TNotebook*>(Back->FindComponent("Book"));
  ASSERT_NE(BN, nullptr);
  ASSERT_EQ(BN->PageCount(), 3);
  EXPECT_EQ(BN->Pages()->Strings(0), "Default");
  EXPECT_EQ(BN->Pages()->Strings(2), "Third");
  EXPECT_EQ(BN->PageIndex(), 2);
  auto* BE = dynamic_cast<TEdit*>(Back->FindComponent("OnSecond"));
  ASSERT_NE(BE, nullptr);
  EXPECT_EQ(BE->GetParent(), BN->Page(1));
}

TEST_F(FormStreamingKeeps, FormSettingsThatDifferFromOtherControlsComeBack) {
  // A form starts with its own font, colour and hint setting; switched to
  // the parent's, that is kept too.
  for (bool Parent : {false, true}) {
    Form->SetParentFont(Parent);
    Form->SetParentColor(Parent);
    Form->SetParentShowHint(Parent);
    auto Back = RoundTrip();
    EXPECT_EQ(Back->GetParentFont(), Parent);
    EXPECT_EQ(Back->GetParentColor(), Parent);
    EXPECT_EQ(Back->GetParentShowHint(), Parent);
  }
  auto Fresh = std::unique_ptr<TForm>(CreateNewForm<TForm>(nullptr));
  EXPECT_FALSE(Fresh->GetParentFont());
}

TEST_F(FormStreamingKeeps, CaptionComesBackAsWrittenEvenWhenEmpty) {
  for (const char* Caption : {"", "Orders", "Keeps"}) {
    Form->SetCaption(Caption);
    auto Back = RoundTrip();
    EXPECT_EQ(Back->GetCaptionProp(), Caption);
  }
}

TEST_F(FormStreamingKeeps, ControlsFreedWithAParentThatFailsToReadAreForgotten) {
  // The second page fails; the notebook is discarded and frees its first
  // page with the edit on it, which were already read.
  const String Text =
      "object Keeps: TForm\n  object Book: TNotebook\n    object TPage\n      object E: TEdit\n      end\n"
      "    end\n    object TPage\n      NoSuchProperty = 1\n    end\n  end\nend\n";
  EXPECT_THROW(ReadForm(Text), EReadError);
}

TEST_F(FormStreamingKeeps, ANavigatorWrittenAsTheRootKeepsItsButtonsToItself) {
  RegisterClass(TDBNavigator::StaticClass());
  std::unique_ptr<TDBNavigator> Nav(new TDBNavigator(nullptr));
  Nav->SetName("Nav");
  const String Text = TextOf(Nav.get());
  EXPECT_EQ(Text.find("NavFirst"), String::npos) << Text;
  TStringStream In(Text), Bin;
  ObjectTextToBinary(&In, &Bin);
  Bin.SetPosition(0);
  std::unique_ptr<TComponent> Back(Bin.ReadComponent(nullptr));
  auto* B = dynamic_cast<TDBNavigator*>(Back.get());
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->ControlCount(), Nav->ControlCount());
  EXPECT_EQ(TextOf(B), Text);
}

// A check box linked to an action keeps the state its form file gives when
// the action agrees with it: a grayed box stays grayed under an unchecked
// action, and a checked action checks an unchecked box.
TEST_F(FormStreamingKeeps, CheckBoxStateSurvivesItsActionLinkWhileLoading) {
  RegisterClasses({TCheckBox::StaticClass(), TActionList::StaticClass(), TAction::StaticClass()});
  struct Case {
    const char* ActionChecked;
    const char* BoxState;
    TCheckBoxState Expect;
  } Cases[] = {{"False", "cbGrayed", cbGrayed}, {"True", "cbUnchecked", cbChecked}, {"False", "cbChecked", cbChecked}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(String(C.ActionChecked) + " " + C.BoxState);
    const String Text = String("object Keeps: TForm\n  object Acts: TActionList\n    object Act: TAction\n") +
                        "      Caption = 'Grid'\n      Checked = " + C.ActionChecked +
                        "\n    end\n  end\n  object Box: TCheckBox\n    Action = Act\n    AllowGrayed = True\n"
                        "    State = " + C.BoxState + "\n  end\nend\n";
    auto Back = ReadForm(Text);
    auto* Box = dynamic_cast<TCheckBox*>(Back->FindComponent("Box"));
    ASSERT_NE(Box, nullptr);
    EXPECT_EQ(Box->GetState(), C.Expect);
    EXPECT_EQ(Box->GetText(), "Grid");
  }
}
