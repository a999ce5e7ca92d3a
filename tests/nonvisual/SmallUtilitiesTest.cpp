// Printing, help, the key sequence, Enter as Tab and the control component.
#include <filesystem>

#include "KxControlComponent.h"
#include "KxEasterEgg.h"
#include "KxEnterTab.h"
#include "KxPrint.h"
#include "KxWinHelp.h"
#include "NonVisualUtilSupport.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Printers.h"
#include "vcl/StdCtrls.h"
#include "win/Help.h"
#include "win/Windows.h"

using namespace kx;
using namespace nvutiltest;

// Drives one print component through text, HTML and image jobs, writing to a PDF printer in a
// temporary directory. The counters run on through the whole test, so later expectations include
// earlier jobs.
TEST(KxPrint, LinesBreakIntoPagesWithProgressAndPageEvents) {
  NvTempDir Dir;
  NvPdfPrinter Pdf(Dir.Path("out.pdf"));
  TKxPrint P(nullptr);
  const Integer PageH = Printer()->PageHeight();
  // Integer division rounds down, so 25 lines fit on a page and 100 lines fill exactly four.
  const Integer LineH = PageH / 25;
  std::vector<Integer> Pages, Progress;
  std::vector<Integer> Tops;
  P.SetOwnerDraw(true);
  // A fixed height for every line makes the page breaks predictable.
  P.OnMeasureItem = [&](TObject*, TCanvas*, Integer, const String&, Integer& H) { H = LineH; };
  P.OnDrawItem = [&](TObject*, TCanvas* C, TRect R, Integer, const String& S) {
    // One entry per line drawn, in drawing order, so Tops[I] is the top of line I.
    Tops.push_back(R.Top);
    C->TextOut(R.Left, R.Top, S);
  };
  P.OnNextPage = [&](TObject*, Integer Page) { Pages.push_back(Page); };
  // The total is pinned to 100, so this handler has to be detached before a job with another
  // number of lines is printed.
  P.OnProgress = [&](TObject*, Integer Current, Integer Total) {
    EXPECT_EQ(Total, 100);
    Progress.push_back(Current);
  };
  int Begin = 0, Finished = 0;
  P.OnBeginPrint = [&](TObject*) { ++Begin; };
  P.OnFinishedPrint = [&](TObject*) { ++Finished; };
  TStringList Lines;
  for (int I = 0; I < 100; ++I) Lines.Add("line " + IntToStr(I));
  P.Print(&Lines);
  // The event announces a page that follows another: four pages give 2, 3 and 4, and page 1 is not
  // reported.
  EXPECT_EQ(Pages, (std::vector<Integer>{2, 3, 4}));
  ASSERT_EQ(Progress.size(), 100u);
  EXPECT_EQ(Progress.front(), 1);
  EXPECT_EQ(Progress.back(), 100);
  EXPECT_EQ(Tops[25], 0);
  EXPECT_EQ(Tops[24], 24 * LineH);
  EXPECT_EQ(Begin, 1);
  EXPECT_EQ(Finished, 1);
  EXPECT_GT(std::filesystem::file_size(Dir.Path("out.pdf")), 0u);

  // HTML lines and images print too; an unknown image style prints nothing
  // but still fires both events.
  P.OnProgress = nullptr;
  TStringList Html;
  Html.AddStrings({"<b>bold</b> &amp; plain", "two<br>lines"});
  P.PrintHTML(&Html);
  TBitmap B;
  B.SetSize(20, 10);
  for (TKxBitmapStyle S : {kbsNormal, kbsCentered, kbsStretched, TKxBitmapStyle(7)}) P.PrintImage(&B, S);
  // One text job, one HTML job and four images, the unknown style among them, make six.
  EXPECT_EQ(Begin, 6);
  EXPECT_EQ(Finished, 6);
}

TEST(KxWinHelp, RequestsGoToTheHelpHookWithTheFormsHelpFile) {
  struct Call {
    String File;
    UINT Command;
    String Text;
  };
  std::vector<Call> Calls;
  // The hook holds Calls by reference, so the old hook has to be put back before this test
  // returns.
  THelpHook Old = SetHelpHook([&](HWND, const String& File, UINT Command, UINT_PTR Data) {
    // What Data means depends on the command: a pointer to text, a pointer to a HELPWININFO, or a
    // plain number such as a context id. Casting a number to a pointer here would read a wild
    // address.
    String Text = Command == HELP_KEY || Command == HELP_PARTIALKEY || Command == HELP_COMMAND
                      ? String(reinterpret_cast<const char*>(Data))
                      : Command == HELP_SETWINPOS ? IntToStr(reinterpret_cast<const HELPWININFO*>(Data)->dx)
                                                  : IntToStr(Integer(Data));
    Calls.push_back({File, Command, Text});
    return true;
  });
  {
    // The form owns the help component, so the end of this block frees both, and that produces the
    // sixth call, checked after it.
    std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
    F->HelpFile = "/usr/share/app/help.html";
    auto* Panel = new TPanel(F.get());
    Panel->SetParent(F.get());
    Panel->SetHelpContext(42);
    auto* H = new TKxWinHelp(F.get());
    EXPECT_TRUE(H->ShowContents());
    EXPECT_TRUE(H->ShowHelp(Panel));
    EXPECT_TRUE(H->ShowKeyword("index"));
    // From here the component's own file wins over the form's: Calls[0] carries the form's path,
    // Calls[3] this one.
    H->SetHelpFile("own.html");
    EXPECT_TRUE(H->ShowPartialKeyWord("ind"));
    // The third argument is the width. It arrives in dx, which the hook records as "300".
    EXPECT_TRUE(H->SetWindowPos(1, 2, 300, 400, 1));
    ASSERT_EQ(Calls.size(), 5u);
    EXPECT_EQ(Calls[0].File, "/usr/share/app/help.html");
    EXPECT_EQ(Calls[0].Command, HELP_CONTENTS);
    EXPECT_EQ(Calls[1].Command, HELP_CONTEXT);
    EXPECT_EQ(Calls[1].Text, "42");
    EXPECT_EQ(Calls[2].Text, "index");
    EXPECT_EQ(Calls[3].File, "own.html");
    EXPECT_EQ(Calls[4].Text, "300");
  }
  ASSERT_EQ(Calls.size(), 6u);
  EXPECT_EQ(Calls[5].Command, HELP_QUIT) << "freeing the component closes its help";
  EXPECT_THROW(TKxWinHelp(nullptr), EQuillException);
  SetHelpHook(Old);
  // Without a hook only HTML help files can be shown here.
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  F->HelpFile = "/no/such/help.hlp";
  TKxWinHelp H(F.get());
  EXPECT_FALSE(H.ShowContents());
}

namespace {

// Three edits and a button in tab order 0 to 3 on a shown form, with the first edit active. Tests
// add the component they examine to this form and send it keys through Press.
class FormKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Form.reset(CreateNewForm<TForm>(nullptr));
    Form->SetBounds(0, 0, 300, 200);
    for (int I = 0; I < 3; ++I) {
      auto* E = new TEdit(Form.get());
      E->SetParent(Form.get());
      E->SetBounds(10, 10 + I * 30, 100, 24);
      E->SetTabOrder(I);
      Edits.push_back(E);
    }
    Button = new TButton(Form.get());
    Button->SetParent(Form.get());
    Button->SetBounds(10, 110, 80, 25);
    Button->SetTabOrder(3);
    Button->OnClick = [this](TObject*) { ++Clicks; };
    Form->Show();
    Form->SetActiveControl(Edits[0]);
    testsupport::Pump();
  }
  // The input state is reset first, while the form and its controls still exist.
  void TearDown() override {
    ResetInputState();
    Form.reset();
  }
  // Messages are pumped after the key, so its effects can be checked as soon as this returns.
  void Press(Integer Key, bool Shift = false, bool Alt = false) {
    SimulateKeyPress(Key, Shift, false, Alt);
    testsupport::Pump();
  }
  // Owns the edits and the button; the raw pointers below are valid only until TearDown resets it.
  std::unique_ptr<TForm> Form;
  std::vector<TEdit*> Edits;
  TButton* Button = nullptr;
  int Clicks = 0;
};

}  // namespace

TEST_F(FormKeysTest, TheKeySequenceFiresWithExactlyItsModifiers) {
  auto* Egg = new TKxEasterEgg(Form.get());
  Egg->SetEgg("abc");
  int Found = 0;
  Egg->OnEggFound = [&](TObject*) { ++Found; };
  // With Alt held, X breaks the match begun by the first A, and the second A starts a new one, so
  // the five keys fire once. The lower-case "abc" matches the same keys as "ABC" does later.
  for (Integer K : {'A', 'X', 'A', 'B', 'C'}) Press(K, false, true);
  EXPECT_EQ(Found, 1);
  for (Integer K : {'A', 'B', 'C'}) Press(K);
  EXPECT_EQ(Found, 1) << "without Alt nothing";
  Egg->SetControlKeys({ssShift, ssAlt});
  Egg->SetEgg("ABC");
  for (Integer K : {'A', 'B', 'C'}) Press(K, true, true);
  EXPECT_EQ(Found, 2);
  // A handler may free the component; the keys after it reach nothing.
  Egg->OnEggFound = [&](TObject*) {
    ++Found;
    delete Egg;
  };
  for (Integer K : {'A', 'B', 'C'}) Press(K, true, true);
  for (Integer K : {'A', 'B', 'C'}) Press(K, true, true);
  // The first loop raises the count from 2 to 3 and deletes the component inside its own event;
  // the second loop must leave it at 3.
  EXPECT_EQ(Found, 3);
}

TEST_F(FormKeysTest, EnterMovesTheFocusLikeTab) {
  auto* E = new TKxEnterAsTab(Form.get());
  E->SetParent(Form.get());
  E->SetBounds(200, 10, 50, 50);
  // The component keeps its own size whatever bounds it is given, and stays hidden although it has
  // a parent.
  EXPECT_EQ(E->Width(), 28);
  EXPECT_FALSE(E->Visible());
  Press(VK_RETURN);
  EXPECT_EQ(Form->ActiveControl(), Edits[1]);
  Form->SetActiveControl(Button);
  testsupport::Pump();
  Press(VK_RETURN);
  EXPECT_EQ(Clicks, 1) << "a button keeps its Enter";
  EXPECT_EQ(Form->ActiveControl(), Button);
  // Without this exemption the button loses its Enter too: no click is counted, and the focus
  // wraps from the last tab stop to the first edit.
  E->SetAllowDefault(false);
  Press(VK_RETURN);
  EXPECT_EQ(Clicks, 1);
  EXPECT_EQ(Form->ActiveControl(), Edits[0]);
  // The handler decides for any control.
  E->SetAllowDefault(true);
  // Handled set to true takes the key away from the component, so the focus stays on Edits[0]
  // instead of moving to Edits[1].
  E->OnHandleEnter = [](TObject*, TWinControl*, bool& Handled) { Handled = true; };
  Press(VK_RETURN);
  EXPECT_EQ(Form->ActiveControl(), Edits[0]);
  // The handler is removed as well, so that only the switch can be what keeps the focus in place.
  E->SetEnterAsTab(false);
  E->OnHandleEnter = nullptr;
  Press(VK_RETURN);
  EXPECT_EQ(Form->ActiveControl(), Edits[0]);
}

// The form owns the part while the panel is only its parent. Writing the form and reading it back
// has to turn that parent into the owner.
TEST(KxControlComponent, TheParentControlBecomesTheOwnerWhenLoaded) {
  RegisterClasses({TKxCustomControlComponent::StaticClass(), TPanel::StaticClass()});
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto* Panel = new TPanel(F.get());
  Panel->SetName("Panel1");
  Panel->SetParent(F.get());
  auto* C = new TKxCustomControlComponent(F.get());
  C->SetName("Part");
  C->SetParent(Panel);
  EXPECT_EQ(C->GetParentComponent(), Panel);
  // GetParentComponent places the part inside the panel in the form file, so the reader meets it
  // there. That is why it is looked up in Panel2 and not in the copied form.
  auto Copy = NvUtilReadBack(F.get());
  auto* Panel2 = dynamic_cast<TPanel*>(Copy->FindComponent("Panel1"));
  ASSERT_NE(Panel2, nullptr);
  auto* C2 = dynamic_cast<TKxCustomControlComponent*>(Panel2->FindComponent("Part"));
  ASSERT_NE(C2, nullptr) << "moved into the panel's components";
  EXPECT_EQ(C2->GetParent(), Panel2);
  // The parent freed first leaves no dangling parent behind.
  std::unique_ptr<TKxCustomControlComponent> Free(new TKxCustomControlComponent(nullptr));
  auto* P = new TPanel(nullptr);
  Free->SetParent(P);
  delete P;
  EXPECT_EQ(Free->GetParent(), nullptr);
}
