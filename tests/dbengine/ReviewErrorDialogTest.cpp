// The engine error dialog replaced while it shows an error, and walked
// through a longer stack.
#include <memory>
#include <vector>

#include "DbEngineFixture.h"
#include "KxBDECheckPasswordForm.h"
#include "KxBDEExceptionForm.h"
#include "KxDbEngineConst.h"
#include "KxLoginDialog.h"
#include "gfx/Graphics.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "win/Windows.h"

using namespace kx;

namespace {

// Sends engine errors through Application's exception handling and checks the dialogs that come
// up. A test throws an error, passes it to HandleException from inside the catch block, and works
// the shown form from a modal hook with simulated clicks and keys. The hook, the OnException
// handler, the current DbErrorDialog, the input state and the tick count are global to the
// program, so SetUp and TearDown reset them around each test. Two further tests build the dialogs
// directly and compare label sizes and painted pixels.
class ReviewErrorDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    FreezeTickCount(true);
    ResetInputState();
    Application->OnException = nullptr;
  }
  void TearDown() override {
    // Freeing the dialog puts back the handler it had replaced, so this must come before
    // OnException is cleared. The hook and handler must go too, as their lambdas refer to locals
    // of a finished test.
    delete DbErrorDialog();
    Application->SetModalHook(nullptr);
    Application->OnException = nullptr;
    ResetInputState();
    FreezeTickCount(false);
  }
  static void Click(TControl* C) {
    // Aims at the middle of the control in screen coordinates; the message pump then runs, so the
    // click has taken effect when the caller looks at the result.
    SimulateClick(C->ClientToScreen(TPoint(C->GetWidth() / 2, C->GetHeight() / 2)));
    Application->ProcessMessages();
  }
  template <class E>
  static void Handle(const E& X) {
    // HandleException is called inside the catch block, while the thrown copy is still the current
    // exception.
    try {
      throw X;
    } catch (...) {
      Application->HandleException(Application);
    }
  }
  static void RvErrRaise(const EDBEngineError& X) {
    try {
      throw X;
    } catch (...) {
      Application->HandleException(Application);
    }
  }
};

TEST_F(ReviewErrorDialog, ReplacingTheDialogWhileItShowsAnErrorWaitsForItsLoopAndKeepsTheChain) {
  std::vector<String> Original;
  Application->OnException = TExceptionEvent([&](TObject*, Exception* E) { Original.push_back(E->Message()); });
  DbErrorIntercept();
  TKxBdeErrorDlg* First = DbErrorDialog();
  std::vector<TCustomForm*> Shown;
  Application->SetModalHook([&](TCustomForm* F) {
    Shown.push_back(F);
    // The first error is walked by clicks with a replacement made midway; a later one is simply
    // closed.
    if (Shown.size() == 1) {
      auto* D = static_cast<TKxBdeErrorDlg*>(F);
      Click(D->DetailsBtn);
      DbErrorIntercept();  // as a timer's handler might, while the dialog shows
      EXPECT_NE(DbErrorDialog(), First);
      // The replaced dialog must still be alive here: its own buttons finish the walk and end its
      // loop.
      Click(D->Next);
      Click(D->OKBtn);
    } else {
      F->SetModalResult(mrOk);
    }
  });
  EDBEngineError E(13059, "first");
  E.AddError(12, 0, "second entry");
  RvErrRaise(E);
  ASSERT_EQ(Shown.size(), 1u);
  Application->ProcessMessages();
  int Dialogs = 0;
  // Counts the error dialogs that Application owns; after the pump only the replacement may be
  // left.
  for (Integer I = 0; I < Application->ComponentCount(); ++I)
    Dialogs += dynamic_cast<TKxBdeErrorDlg*>(Application->Components(I)) != nullptr;
  EXPECT_EQ(Dialogs, 1) << "the replaced dialog went after its loop";
  RvErrRaise(EDBEngineError(10024, "again"));
  ASSERT_EQ(Shown.size(), 2u);
  EXPECT_EQ(Shown[1], DbErrorDialog()) << "the new dialog shows the next error";
  // With both dialogs gone, the next error must reach the lambda set at the start. Original then
  // holds just "after", which also shows that neither earlier error was passed on to it.
  delete DbErrorDialog();
  RvErrRaise(EDBEngineError(10024, "after"));
  EXPECT_EQ(Original, std::vector<String>{"after"}) << "the handler from before both dialogs is back";
}

TEST_F(ReviewErrorDialog, NextAndBackWalkEveryEntryOfALongStack) {
  DbErrorIntercept();
  std::vector<String> Codes, Natives;
  Application->SetModalHook([&](TCustomForm* F) {
    auto* D = static_cast<TKxBdeErrorDlg*>(F);
    EXPECT_EQ(D->ErrorText->GetText(), "entry 0") << "no server entry right after 13059";
    Click(D->DetailsBtn);
    // Back is off on entry 0 and Next on entry 3, so four entries take three clicks on Next.
    for (int I = 0; I < 4; ++I) {
      Codes.push_back(D->DbResult->GetText());
      Natives.push_back(D->NativeResult->GetText());
      EXPECT_EQ(D->Back->GetEnabled(), I > 0) << I;
      EXPECT_EQ(D->Next->GetEnabled(), I < 3) << I;
      if (I < 3) Click(D->Next);
    }
    Click(D->Next);  // disabled: stays on the last entry
    EXPECT_EQ(D->DbResult->GetText(), "4");
    for (int I = 0; I < 3; ++I) Click(D->Back);
    EXPECT_EQ(D->DbResult->GetText(), "13059");
    // 13059 is 0x3303: the high byte 0x33 is the category and the low byte 0x03 the subcode.
    EXPECT_EQ(D->DbCatSub->GetText(), "[$33] [$03]");
    // Hiding and showing again starts at the first entry.
    Click(D->DetailsBtn);
    Click(D->DetailsBtn);
    EXPECT_EQ(D->DbResult->GetText(), "13059");
    // Escape closes the dialog with mrOk, so this hook sets no modal result itself.
    SimulateKeyPress(VK_ESCAPE);
    Application->ProcessMessages();
    EXPECT_EQ(F->ModalResult(), mrOk);
  });
  EDBEngineError E(13059, "entry 0");
  E.AddError(2, 0, "entry 1");
  E.AddError(3, 0, "entry 2");
  E.AddError(4, -7, "entry 3");
  RvErrRaise(E);
  // Compared after the loop, so a dialog that never showed fails here with empty lists. A native
  // code of 0 shows as empty text, and only -7 appears.
  EXPECT_EQ(Codes, (std::vector<String>{"13059", "2", "3", "4"}));
  EXPECT_EQ(Natives, (std::vector<String>{"", "", "", "-7"}));
}

// Fixed-size labels of the dialogs keep their designed width, show their
// whole caption and stay clear of the control beside them.
TEST_F(ReviewErrorDialog, FixedLabelsOfTheDialogsHoldTheirCaptions) {
  auto Change = std::make_unique<TKxChPswdForm>(nullptr);
  auto Err = std::make_unique<TKxBdeErrorDlg>(nullptr);
  struct Case {
    TLabel* Label;
    TControl* Beside;
    Integer Width;
  } Cases[] = {{Change->OldPswdLabel, Change->OldPswd, 94},
               {Change->NewPswdLabel, Change->NewPswd, 94},
               {Change->ConfirmLabel, Change->ConfirmNewPswd, 94},
               {Err->BDELabel, Err->DbResult, 121},
               {Err->NativeLabel, Err->NativeResult, 121}};
  for (const Case& C : Cases) {
    TLabel* L = C.Label;
    EXPECT_EQ(L->GetWidth(), C.Width) << L->Name();
    EXPECT_LE(L->GetLeft() + L->GetWidth(), C.Beside->GetLeft()) << L->Name();
    // A scratch label with the same parent, font and wrapping measures the room the caption needs.
    // Its width is fixed before AutoSize is turned on, so a wrapped caption grows in height, while
    // an unwrapped one that is too long grows wider and fails the width check.
    TLabel Need(nullptr);
    Need.SetParent(static_cast<TWinControl*>(L->GetParent()));
    Need.GetFont()->Assign(L->GetFont());
    Need.SetWordWrap(L->GetWordWrap());
    Need.SetAutoSize(false);
    Need.SetCaption(L->GetText());
    Need.SetWidth(L->GetWidth());
    Need.SetAutoSize(true);
    EXPECT_LE(Need.GetWidth(), L->GetWidth()) << L->Name();
    EXPECT_LE(Need.GetHeight(), L->GetHeight()) << L->Name();
  }
}

// Two dialogs made by the application, the first one hooked freed first:
// the handler chain closes over the gap.
TEST_F(ReviewErrorDialog, DialogsFreedInTheOrderTheyHookedKeepTheChain) {
  std::vector<String> Original;
  Application->OnException = TExceptionEvent([&](TObject*, Exception* E) { Original.push_back(E->Message()); });
  auto* First = new TKxBdeErrorDlg(nullptr);
  // Second hooks after First, so the handler it saved leads to First; freeing First must relink it
  // to the lambda above.
  auto* Second = new TKxBdeErrorDlg(nullptr);
  int Modal = 0;
  Application->SetModalHook([&](TCustomForm* F) {
    ++Modal;
    EXPECT_EQ(F, Second);
    F->SetModalResult(mrOk);
  });
  delete First;
  RvErrRaise(EDBEngineError(10024, "shown"));
  // Not an engine error, so Second shows nothing and passes it down the chain; Modal stays at 1.
  Handle(EConvertError("passed on"));
  EXPECT_EQ(Modal, 1);
  EXPECT_EQ(Original, std::vector<String>{"passed on"});
  delete Second;
  Handle(EConvertError("back"));
  EXPECT_EQ(Original, (std::vector<String>{"passed on", "back"}));
}

// Texts the dialogs show from outside (an engine message, a database name)
// keep their ampersands: they are drawn like a plain label's.
TEST_F(ReviewErrorDialog, AmpersandsInShownTextsAreDrawnAsWritten) {
  // Returns the number of pixels that differ between the label and a plain one of the same size,
  // font and wrapping with accelerators off. Were the ampersand taken as an accelerator mark,
  // "R&D" would be drawn as "RD" with the D underlined, and the count would not be 0.
  auto SameAsPlain = [](TLabel* L, const String& Text) {
    L->SetCaption(Text);
    TLabel Plain(nullptr);
    Plain.SetParent(static_cast<TWinControl*>(L->GetParent()));
    Plain.SetShowAccelChar(false);
    Plain.GetFont()->Assign(L->GetFont());
    Plain.SetWordWrap(L->GetWordWrap());
    Plain.SetAutoSize(false);
    Plain.SetBounds(0, 0, L->GetWidth(), L->GetHeight());
    Plain.SetCaption(Text);
    TBitmap A, B;
    for (TBitmap* Bmp : {&A, &B}) {
      Bmp->SetWidth(L->GetWidth());
      Bmp->SetHeight(L->GetHeight());
    }
    L->PaintToDC(A.Canvas()->GetHandle(), 0, 0);
    Plain.PaintToDC(B.Canvas()->GetHandle(), 0, 0);
    int Differ = 0;
    for (Integer Y = 0; Y < L->GetHeight(); ++Y)
      for (Integer X = 0; X < L->GetWidth(); ++X) Differ += A.Canvas()->GetPixel(X, Y) != B.Canvas()->GetPixel(X, Y);
    return Differ;
  };
  auto Err = std::make_unique<TKxBdeErrorDlg>(nullptr);
  Err->SetBounds(0, 0, 380, 252);
  EXPECT_EQ(SameAsPlain(Err->ErrorText, "Table R&D is locked"), 0);
  std::unique_ptr<TKxLoginForm> Login(CreateLoginDialog(false, false, nullptr, nullptr));
  EXPECT_EQ(SameAsPlain(Login->HintLabel, "Database: R&D"), 0);
}

}  // namespace
