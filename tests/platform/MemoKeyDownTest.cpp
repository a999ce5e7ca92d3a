// Every key a memo moves by reaches OnKeyDown first, wrapped or not: a
// handler that takes the key (Key = 0) keeps the caret where it is, and one
// that frees the memo or its form ends the key there.
#include "MemoTestSupport.h"
#include "vcl/ComponentWatch.h"

using namespace vcl;
using namespace ctltest;

namespace {

const char* const MkdText = "line one\nline two\nline three\nline four\nline five";
constexpr Integer MkdCaret = 12;  // "line two", before its fourth character

struct TMkdKey {
  const char* Name;
  Integer VK;
  bool Ctrl;
};

const TMkdKey MkdKeys[] = {
    {"Up", VK_UP, false},     {"Down", VK_DOWN, false}, {"PageUp", VK_PRIOR, false},
    {"PageDown", VK_NEXT, false}, {"Home", VK_HOME, false}, {"End", VK_END, false},
    {"CtrlEnd", VK_END, true}, {"Left", VK_LEFT, false},
};

// The memo, and an edit that takes the input once the memo is gone.
class MemoKeyDownTest : public MemoFixture {
 protected:
  void SetUp() override {
    MemoFixture::SetUp();
    Make();
  }
  void Make() {
    MakeMemo(TRect(50, 50, 470, 350), TRect(10, 10, 310, 70));
    Other = new TEdit(F);
    Other->SetParent(F);
    Other->SetBounds(10, 240, 120, 24);
    M->SetText(MkdText);
    ShowFocused();
  }
  TEdit* Other = nullptr;
};

TEST_F(MemoKeyDownTest, HandlerSeesEachMovingKeyOnceAndMayTakeIt) {
  for (bool Wrap : {true, false}) {
    M->SetWordWrap(Wrap);
    for (const TMkdKey& K : MkdKeys) {
      SCOPED_TRACE(std::string(K.Name) + (Wrap ? " wrapped" : " unwrapped"));
      for (bool Take : {false, true}) {
        M->SetSelStart(MkdCaret);
        Pump();
        Integer Seen = 0;
        M->OnKeyDown = [&](TObject* S, Word& Key, TShiftState) {
          EXPECT_EQ(S, M);
          if (Key == K.VK) ++Seen;
          if (Take) Key = 0;
        };
        SimulateKeyPress(K.VK, false, K.Ctrl);
        Pump();
        EXPECT_EQ(Seen, 1);
        if (Take) {
          EXPECT_EQ(M->GetSelStart(), MkdCaret) << "a taken key moves nothing";
        } else {
          EXPECT_NE(M->GetSelStart(), MkdCaret) << "the key moves the caret";
        }
        EXPECT_EQ(M->GetSelLength(), 0);
      }
    }
  }
  M->OnKeyDown = nullptr;
  EXPECT_EQ(M->GetText(), MkdText);
}

TEST_F(MemoKeyDownTest, HandlerFreeingTheMemoOrItsFormEndsTheKey) {
  for (bool FreesForm : {false, true}) {
    for (bool Wrap : {true, false}) {
      for (const TMkdKey& K : MkdKeys) {
        SCOPED_TRACE(std::string(K.Name) + (Wrap ? " wrapped" : " unwrapped") + (FreesForm ? ", form" : ", memo"));
        M->SetWordWrap(Wrap);
        M->SetSelStart(MkdCaret);
        Pump();
        TComponentWatch FormWatch(F), MemoWatch(M);
        M->OnKeyDown = [&](TObject*, Word&, TShiftState) {
          if (FreesForm) delete F;
          else delete M;
        };
        SimulateKeyPress(K.VK, false, K.Ctrl);
        Pump();
        EXPECT_TRUE(MemoWatch.Gone());
        ASSERT_EQ(FormWatch.Gone(), FreesForm);
        if (FreesForm) {
          // Input after the form went reaches nothing of it.
          SimulateKeyPress(VK_DOWN);
          Pump();
        } else {
          Other->SetFocus();
          Pump();
          SimulateText("z");
          Pump();
          EXPECT_EQ(Other->GetText(), "z");
          Other->SetText("");
        }
        // A fresh form and memo for the next key.
        if (!FreesForm) delete F;
        Make();
      }
    }
  }
}

}  // namespace
