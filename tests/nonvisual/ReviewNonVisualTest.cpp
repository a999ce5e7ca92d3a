#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

#include "Classes.h"
#include "FormSupport.h"
#include "KxCreateProcess.h"
#include "KxMergeManager.h"
#include "NonVisualTestSupport.h"
#include "KxPageManager.h"
#include "KxSimpleXML.h"
#include "KxTranslator.h"
#include "vcl/ComCtrls.ListView.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

using namespace kx;

namespace {

using nonvisualtest::ConsoleProcess;
using nonvisualtest::ProcState;
using nonvisualtest::PumpUntilSynced;


}  // namespace

// --- the launcher -----------------------------------------------------------

TEST(ReviewCreateProcess, StoppingRunsNoHandlerOfTheRunItStops) {
  // Output is on its way to the GUI (a reader waits for the GUI to take a
  // block) when the run is stopped or the launcher freed: no read handler
  // may run inside StopWaiting or the destructor.
  for (bool Free : {false, true}) {
    SCOPED_TRACE(Free ? "freed" : "stopped");
    auto P = ConsoleProcess("sh -c \"while :; do echo 0123456789; done\"", {coRedirect, coSeparateError});
    Integer Reads = 0, ReadsWhileStopping = 0;
    bool Stopping = false;
    P->SetOnRead(TKxCPSReadEvent([&](TObject*, const String&, bool) {
      ++Reads;
      if (Stopping) ++ReadsWhileStopping;
    }));
    P->Run();
    pid_t Pid = pid_t(P->ProcessID());
    ASSERT_TRUE(PumpUntilSynced([&] { return Reads > 0; }));
    usleep(50000);  // the reader has its next block ready and waits for the GUI
    Stopping = true;
    if (Free)
      P.reset();
    else
      P->StopWaiting();
    Stopping = false;
    EXPECT_EQ(ReadsWhileStopping, 0);
    kill(-Pid, SIGKILL);
    for (int I = 0; I < 10; ++I) CheckSynchronize(1), testsupport::Pump();
  }
}

TEST(ReviewCreateProcess, AProcessLeftToItselfLeavesNoZombie) {
  // Without WaitForTerminate the launcher forgets the process once it is
  // started: when it ends it must not stay behind as a zombie of this
  // program while the launcher lives on.
  TKxCreateProcess P(nullptr);
  P.SetWaitForTerminate(false);
  P.SetCommandLine("true");
  P.Run();
  EXPECT_EQ(P.GetState(), psRunning);
  pid_t Pid = pid_t(P.ProcessID());
  auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (ProcState(Pid) != 0 && ProcState(Pid) != 'Z' && std::chrono::steady_clock::now() < Until) usleep(2000);
  for (int I = 0; I < 50 && ProcState(Pid) == 'Z'; ++I) {
    CheckSynchronize(1);
    testsupport::Pump();
    usleep(2000);
  }
  EXPECT_NE(ProcState(Pid), 'Z');
  // Ending it by ID still works while it runs, and raises nothing once it
  // is gone.
  TKxCreateProcess Long(nullptr);
  Long.SetWaitForTerminate(false);
  Long.SetCommandLine("sleep 30");
  Long.Run();
  pid_t LongPid = pid_t(Long.ProcessID());
  EXPECT_TRUE(Long.Terminate());
  Until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (ProcState(LongPid) != 0 && std::chrono::steady_clock::now() < Until) usleep(2000);
  EXPECT_EQ(ProcState(LongPid), 0) << "ended and reaped";
  EXPECT_FALSE(Long.Terminate()) << "nothing left to end";
}

// --- the translator -----------------------------------------------------------

namespace {

class ReviewTranslatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Form.reset(CreateNewForm<TForm>(nullptr));
    Form->SetName("Dialog");
    Label = new TLabel(Form.get());
    Label->SetName("Info");
    Label->SetParent(Form.get());
    Memo = new TMemo(Form.get());
    Memo->SetName("Notes");
    Memo->SetParent(Form.get());
    Item = new TMenuItem(Form.get());
    Item->SetName("Entry");
  }
  std::unique_ptr<TForm> Form;
  TLabel* Label = nullptr;
  TMemo* Memo = nullptr;
  TMenuItem* Item = nullptr;
  TKxTranslator T{nullptr};
};

}  // namespace

TEST_F(ReviewTranslatorTest, NonAsciiAndMultiLineTextsGoToAFileAndBack) {
  const String Caption = "Größe: 10 € – ≤ 20 ‰ «ok»";
  const String Hint = "Zeile eins" + sLineBreak + "Ligne deux <&> \"quoted\"";
  const String Line = "日本語 テキスト";
  Form->SetCaption("Fenster \xC3\xA4");
  Label->SetCaption(Caption);
  Label->SetHint(Hint);
  Memo->Lines()->SetTextStr("erste\n" + Line + "\n");
  String Xml = T.ComponentToXML(Form.get(), true);
  ASSERT_FALSE(Xml.empty());
  String File = "/tmp/kx-review-lang-" + std::to_string(getpid()) + ".xml";
  T.Document()->SaveToFile(File);
  Form->SetCaption("x");
  Label->SetCaption("x");
  Label->SetHint("x");
  Memo->Lines()->SetTextStr("x\nx\n");
  TKxTranslator Reader(nullptr);
  EXPECT_TRUE(Reader.Translate(File, Form.get())) << Reader.LastError();
  unlink(File.c_str());
  EXPECT_EQ(Form->Caption(), "Fenster \xC3\xA4");
  EXPECT_EQ(Label->Caption(), Caption);
  EXPECT_EQ(Label->GetHint(), Hint) << Xml;
  EXPECT_EQ(Memo->Lines()->Strings(1), Line);
}

TEST_F(ReviewTranslatorTest, DamagedFilesSetNoWrappedOrHalfValues) {
  // Values a damaged or hostile file holds: beyond the property's type,
  // not numbers, indexes past the lists. Each is refused as a whole and
  // the properties keep what they had.
  Label->SetLeft(7);
  Label->SetTag(3);
  Item->SetGroupIndex(5);
  Memo->Lines()->SetTextStr("a\nb\n");
  struct TCase {
    const char* Xml;
  } Cases[] = {
      {"<Dialog><Info Left=\"4294967303\"/></Dialog>"},  // beyond Integer
      {"<Dialog><Info Left=\"-4294967296\"/></Dialog>"},
      {"<Dialog><Info Tag=\"9223372036854775807\"/></Dialog>"},
      {"<Dialog><Entry GroupIndex=\"258\"/></Dialog>"},  // beyond Byte
      {"<Dialog><Entry GroupIndex=\"256\"/></Dialog>"},
      {"<Dialog><Entry GroupIndex=\"-1\"/></Dialog>"},
      {"<Dialog><Notes><Lines><Item Index=\"4294967296\" Value=\"z\"/></Lines></Notes></Dialog>"},
      {"<Dialog><Notes><Lines><Item Index=\"x\" Value=\"z\"/></Lines></Notes></Dialog>"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Xml);
    Label->SetLeft(5);
    EXPECT_NO_THROW(T.TranslateString(C.Xml, Form.get()));
    EXPECT_EQ(Label->GetLeft(), 5);
    EXPECT_EQ(Label->GetTag(), 3);
    EXPECT_EQ(Item->GetGroupIndex(), 5);
    EXPECT_EQ(Memo->Lines()->Text(), "a\nb\n");
  }
}

TEST_F(ReviewTranslatorTest, AFileReachesNoComponentThroughAReference) {
  // The writer never writes a property that refers to another component;
  // a file that names one anyway (here the label's FocusControl, which
  // could as well lead to a component of another form or data module)
  // must not reach through it.
  Label->SetFocusControl(Memo);
  Memo->SetHint("mine");
  T.TranslateString("<Dialog><Info Hint=\"label\"><FocusControl Hint=\"through the label\"><Lines>"
                    "<Item Index=\"0\" Value=\"z\"/></Lines></FocusControl></Info></Dialog>",
                    Form.get());
  EXPECT_EQ(Label->GetHint(), "label");
  EXPECT_EQ(Memo->GetHint(), "mine");
}

// --- the merge manager ----------------------------------------------------------

namespace {

class ReviewMergeTest : public nonvisualtest::MergeHostTest {
 protected:
  void TearDown() override {
    for (TForm* F : Children)
      if (F) delete F;
    MergeHostTest::TearDown();
  }
  TForm* Child(const String& Name) {
    TForm* F = NewMenuForm(Name, Name);
    Children.push_back(F);
    return F;
  }
  void Free(TForm* F) {
    std::replace(Children.begin(), Children.end(), F, static_cast<TForm*>(nullptr));
    delete F;
  }
  std::vector<TForm*> Children;
};

}  // namespace

TEST_F(ReviewMergeTest, FreeingTheActiveFormActivatesTheOneNowInFront) {
  // Whichever form goes, the one the frame shows afterwards is the active
  // one: its menu is merged and the history's current entry is it.
  struct TCase {
    Integer Steps;      // GoBack steps after merging A, B, C; -1: GotoForm(A) instead
    Integer Freed;      // 0 = A, 1 = B, 2 = C
    const char* Shown;  // the form shown afterwards
  } Cases[] = {{0, 2, "B"}, {1, 1, "C"}, {2, 0, "B"}, {1, 0, "B"}, {-1, 0, "B"}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Steps << " back, free " << C.Freed);
    TForm* F[3] = {Child("A"), Child("B"), Child("C")};
    for (TForm* X : F) Manager->Merge(X, true);
    for (Integer I = 0; I < C.Steps; ++I) Manager->GoBack();
    if (C.Steps < 0) Manager->GotoForm(F[0]);
    Free(F[C.Freed]);
    TCustomForm* Front = Manager->GetActiveForm();
    ASSERT_NE(Front, nullptr);
    EXPECT_EQ(Front->Name(), C.Shown);
    EXPECT_EQ(TopCaptions(), (std::vector<String>{"File", C.Shown}));
    EXPECT_EQ(Manager->History()->GetForm(Manager->History()->Current()), Front);
    for (TForm*& X : Children) {
      delete X;
      X = nullptr;
    }
    Children.clear();
    Manager->History()->ResetHistory();
  }
  // The form active in a frame the manager has left is no longer its
  // business: freeing it activates nothing in the new frame.
  TForm* Old = Child("Old");
  Manager->Merge(Old, true);
  auto* Second = new TPanel(Host.get());
  Second->SetParent(Host.get());
  Manager->SetMergeFrame(Second);
  TForm* New = Child("New");
  MergeForm(Second, New, alClient, true);  // in the frame, never activated
  Integer Reorders = 0;
  Manager->OnReorder = TFormReorderEvent([&](TObject*, TCustomForm*, TCustomForm*) { ++Reorders; });
  Free(Old);
  EXPECT_EQ(Reorders, 0);
  EXPECT_EQ(Manager->History()->Count(), 0);
}


TEST_F(ReviewMergeTest, FreeingTheFrameOrTheHostWithItsFormsActivatesNothingOnTheWay) {
  // The frame frees the forms it holds: none of them is activated while
  // the frame goes, and the manager is left without frame or history.
  TForm* F[3] = {Child("A"), Child("B"), Child("C")};
  for (TForm* X : F) Manager->Merge(X, true);
  Integer Reorders = 0;
  Manager->OnReorder = TFormReorderEvent([&](TObject*, TCustomForm*, TCustomForm*) { ++Reorders; });
  for (TForm*& X : Children) X = nullptr;  // the frame frees them
  delete Frame;
  EXPECT_EQ(Reorders, 0);
  EXPECT_EQ(Manager->GetMergeFrame(), nullptr);
  EXPECT_EQ(Manager->History()->Count(), 0);
  EXPECT_EQ(TopCaptions(), (std::vector<String>{"File"}));
  // The host goes with merged forms in a frame of it.
  auto* Second = new TPanel(Host.get());
  Second->SetParent(Host.get());
  Manager->SetMergeFrame(Second);
  Manager->Merge(Child("D"), true);
  Manager->Merge(Child("E"), true);
  Manager->GoBack();
  for (TForm*& X : Children) X = nullptr;
  Host.reset();
  EXPECT_EQ(Reorders, 3) << "only the two merges and the step back";
}

// --- the page manager ------------------------------------------------------------

TEST(ReviewPageManager, AWizardFromAFormFileWalksItsPagesByClickAndKey) {
  RegisterClasses({TKxPageManager::StaticClass(), TKxPageProxy::StaticClass(), TNotebook::StaticClass(),
                   TPage::StaticClass(), TButton::StaticClass()});
  std::unique_ptr<TForm> Form(CreateNewForm<TForm>(nullptr));
  Form->SetName("Wizard");
  Form->SetBounds(0, 0, 400, 300);
  auto* Book = new TNotebook(Form.get());
  Book->SetName("Book");
  Book->SetParent(Form.get());
  Book->SetBounds(0, 0, 400, 200);
  Book->Pages()->SetTextStr("First\nSecond\nThird\n");
  auto* Prior = new TButton(Form.get());
  Prior->SetName("PriorButton");
  Prior->SetParent(Form.get());
  Prior->SetBounds(10, 220, 75, 25);
  auto* Next = new TButton(Form.get());
  Next->SetName("NextButton");
  Next->SetParent(Form.get());
  Next->SetBounds(100, 220, 75, 25);
  auto* M = new TKxPageManager(Form.get());
  M->SetName("Pages");
  M->SetPageOwner(Book);
  for (Integer I = 0; I < M->ProxyCount(); ++I) M->Proxy(I)->SetName("Proxy" + IntToStr(I));
  M->SetPriorBtn(Prior);
  M->SetNextBtn(Next);
  Book->SetPageIndex(2);  // stored on page 2: the start page is the first proxy's

  TMemoryStream Bin;
  Bin.WriteComponent(Form.get());
  Form.reset();
  Bin.SetPosition(0);
  std::unique_ptr<TForm> Copy(CreateNewForm<TForm>(nullptr));
  Bin.ReadComponent(Copy.get());
  auto* M2 = dynamic_cast<TKxPageManager*>(Copy->FindComponent("Pages"));
  auto* Book2 = dynamic_cast<TNotebook*>(Copy->FindComponent("Book"));
  auto* Prior2 = dynamic_cast<TButton*>(Copy->FindComponent("PriorButton"));
  auto* Next2 = dynamic_cast<TButton*>(Copy->FindComponent("NextButton"));
  ASSERT_TRUE(M2 && Book2 && Prior2 && Next2);
  ASSERT_EQ(M2->ProxyCount(), 3);
  EXPECT_EQ(M2->Proxy(0)->GetPageName(), "First");
  EXPECT_EQ(Book2->GetPageIndex(), 0) << "the first proxy's page";
  EXPECT_EQ(M2->History()->Count(), 1);
  Copy->Show();
  testsupport::Pump();
  EXPECT_FALSE(Prior2->GetEnabled());
  EXPECT_TRUE(Next2->GetEnabled());
  Integer Shown = 0;
  M2->Proxy(1)->OnShow = TPageNotifyEvent([&](bool N) { Shown += N ? 1 : 100; });
  // Pressed, then released outside the button: no step.
  SimulateMouseDown(testsupport::At(Next2, 5, 5));
  testsupport::Pump();
  SimulateMouseUp(testsupport::At(Next2, 5, 60));
  testsupport::Pump();
  EXPECT_EQ(Book2->GetPageIndex(), 0);
  SimulateClick(testsupport::At(Next2, 5, 5));
  testsupport::Pump();
  EXPECT_EQ(Book2->GetPageIndex(), 1);
  EXPECT_EQ(Shown, 1);
  // The keyboard presses the focused button the same way.
  Next2->SetFocus();
  testsupport::Pump();
  SimulateKeyPress(VK_SPACE);
  testsupport::Pump();
  EXPECT_EQ(Book2->GetPageIndex(), 2);
  EXPECT_FALSE(Next2->GetEnabled()) << "the last page";
  Prior2->SetFocus();
  testsupport::Pump();
  SimulateKeyPress(VK_RETURN);
  testsupport::Pump();
  EXPECT_EQ(Book2->GetPageIndex(), 1);
  EXPECT_EQ(Shown, 101);
  EXPECT_EQ(M2->History()->Count(), 4) << "every page shown, in order";
}
TEST(ReviewCreateProcess, AHandlerThatRaisesLosesNoOutput) {
  // A read handler raises: the error goes to the application's handler,
  // and the lines that follow (in the same block and in later ones) come
  // whole, each on its own line.
  struct TCase {
    const char* Name;
    bool RawRaises;
  } Cases[] = {{"OnRead raises", false}, {"OnRawRead raises", true}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto P = ConsoleProcess("sh -c \"printf 'one\\ntwo\\nthree\\n'; sleep 0.1; echo four\"", {coRedirect});
    std::vector<String> Lines;
    Integer Handled = 0, Ends = 0, Raw = 0;
    Application->OnException = TExceptionEvent([&](TObject* Sender, Exception*) {
      EXPECT_EQ(Sender, P.get());
      ++Handled;
    });
    P->SetOnRawRead(TKxCPSRawReadEvent([&](TObject*, const String&) {
      if (C.RawRaises && Raw++ == 0) throw EQuillException("raw");
    }));
    P->SetOnRead(TKxCPSReadEvent([&](TObject*, const String& S, bool) {
      if (S.empty()) return;
      Lines.push_back(S);
      if (!C.RawRaises && S == "one") throw EQuillException("read");
    }));
    P->OnTerminate = TKxCPSTerminateEvent([&](TObject*, Cardinal) { ++Ends; });
    P->Run();
    bool Ended = PumpUntilSynced([&] { return Ends > 0; });
    Application->OnException = nullptr;
    ASSERT_TRUE(Ended);
    EXPECT_EQ(Lines, (std::vector<String>{"one", "two", "three", "four"}));
    EXPECT_EQ(Handled, 1);
  }
}
TEST(ReviewCreateProcess, AnEntryWithoutAProcessLeavesThisProgramAlone) {
  // Process ID 0 names no process: setting its priority must not renice
  // this program (the system call reads 0 as "the caller").
  errno = 0;
  int Before = getpriority(PRIO_PROCESS, 0);
  TKxProcessEntry None(0, "", "");
  EXPECT_EQ(None.GetPriority(), ppNormal);
  for (TKxProcessPriority P : {ppIdle, ppHigh}) {
    SCOPED_TRACE(int(P));
    EXPECT_THROW(None.SetPriority(P), EOSError);
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), Before);
  }
  setpriority(PRIO_PROCESS, 0, Before);
  EXPECT_THROW(None.Terminate(), Exception);
}
TEST(ReviewTranslator, TheApplicationComesBackFromItsOwnLanguageFile) {
  // The file written for the application holds it in the element named
  // after its title, under "Translation": translating the application from
  // that file puts its forms' texts back (it did nothing, and said it had
  // worked).
  String OldTitle = Application->Title;
  Application->Title = "Review Probe";
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(Application));
  F->SetName("ProbeMain");
  auto* L = new TLabel(F.get());
  L->SetName("Lbl");
  L->SetParent(F.get());
  L->SetCaption("orig");
  TKxTranslator T(nullptr);
  String File = T.ComponentToXML(Application, true);
  struct TCase {
    const char* Name;
    std::function<bool(TKxTranslator&)> Load;
  } Cases[] = {
      {"text", [&](TKxTranslator& R) { return R.TranslateString(File); }},
      {"stream",
       [&](TKxTranslator& R) {
         TMemoryStream M;
         M.Write(File.data(), Integer(File.size()));
         M.SetPosition(0);
         return R.Translate(&M);
       }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    L->SetCaption("x");
    TKxTranslator R(nullptr);
    EXPECT_TRUE(C.Load(R)) << R.LastError();
    EXPECT_EQ(L->Caption(), "orig");
  }
  F.reset();
  Application->Title = OldTitle;
}

TEST(ReviewCreateProcess, AHandlerThatStopsTheRunHearsNoMoreOfIt) {
  // A read handler stops the run (and starts the next one): the rest of
  // the block being parsed belongs to the stopped run and is not reported,
  // nor mixed into the next run's lines.
  for (bool Restart : {false, true}) {
    SCOPED_TRACE(Restart ? "stop and run again" : "stop");
    auto P = ConsoleProcess("printf \"a\\nb\\nc\\n\"", {coRedirect});
    std::vector<String> Lines;
    bool Stopped = false;
    Integer Ends = 0;
    P->SetOnRead(TKxCPSReadEvent([&](TObject* Sender, const String& S, bool) {
      if (S.empty()) return;
      Lines.push_back(S);
      if (Stopped) return;
      Stopped = true;
      auto* Self = static_cast<TKxCreateProcess*>(Sender);
      Self->StopWaiting();
      if (Restart) {
        Self->SetCommandLine("printf \"x\\n\"");
        Self->Run();
      }
    }));
    P->OnTerminate = TKxCPSTerminateEvent([&](TObject*, Cardinal) { ++Ends; });
    P->Run();
    ASSERT_TRUE(PumpUntilSynced([&] { return Stopped && (!Restart || Ends > 0); }));
    for (int I = 0; I < 20; ++I) CheckSynchronize(1), testsupport::Pump();
    EXPECT_EQ(Lines, Restart ? (std::vector<String>{"a", "x"}) : (std::vector<String>{"a"}));
    EXPECT_EQ(Ends, Restart ? 1 : 0);
  }
}
TEST_F(ReviewMergeTest, AFormThatHoldsTheFrameIsRefusedUnchanged) {
  // The host form (which holds the frame) or the frame's own form cannot
  // go into the frame: the refusal leaves it as it was, border and all.
  Host->SetBorderStyle(bsSingle);
  EXPECT_THROW(Manager->Merge(Host.get(), true), Exception);
  EXPECT_EQ(Host->GetBorderStyle(), bsSingle);
  EXPECT_EQ(Host->Parent(), nullptr);
  EXPECT_EQ(Manager->History()->Count(), 0);
  std::unique_ptr<TForm> Outer(CreateNewForm<TForm>(nullptr));
  auto* Self = new TKxMergeManager(Outer.get());
  Self->SetMergeFrame(Outer.get());
  EXPECT_THROW(Self->Merge(Outer.get(), true), Exception);
  EXPECT_EQ(Outer->GetBorderStyle(), bsSizeable);
}

namespace {

// Starts a launcher following a run that streams output, under Owner, and
// ends the program at once.
[[noreturn]] void RvEndWithRunAlive(TComponent* Owner) {
  auto* P = new TKxCreateProcess(Owner);
  P->SetCommandLine("yes");
  P->SetConsoleOptions({coRedirect, coSeparateError});
  P->SetOnRead(TKxCPSReadEvent([](TObject*, const String&, bool) {}));
  P->Run();
  for (int I = 0; I < 20; ++I) CheckSynchronize(1), testsupport::Pump();
  std::exit(0);
}

}  // namespace

TEST(ReviewCreateProcessExit, TheProgramEndsWithARunAlive) {
  // A launcher of the application (never freed) still reads output.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RvEndWithRunAlive(Application), ::testing::ExitedWithCode(0), "");
}

// The launcher's hidden window comes from the foundation's AllocateHWndEx:
// a launcher owned by a static made before the first such window is freed
// at exit after every later static, and still finds the window registry.
TEST(ReviewCreateProcessExit, ALauncherOfAStaticOwnerEndsCleanlyAtExit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        static TComponent RvStaticOwner(nullptr);
        RvEndWithRunAlive(&RvStaticOwner);
      },
      ::testing::ExitedWithCode(0), "");
}
