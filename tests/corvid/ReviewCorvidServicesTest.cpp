// Review of the family's non-visual services: logic flows kept through a
// form file and a copy, results that quote themselves in a loop, trace
// handlers that change the flow, dictionaries with damaged or untranslated
// lines, long screenshot IDs, blank log names, a logger freed by the box it
// shows, shaped windows in a screenshot, slots at the ends of their names
// and runtime folders, and the program ending with its services alive.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "../platform/FormTextSupport.h"
#include "../support/FormSupport.h"
#include "CrvServicesSupport.h"
#include "KxcExceptionHandler.h"
#include "KxcFileIterator.h"
#include "KxcLanguageLoader.h"
#include "KxcLogics.h"
#include "KxcMailSlots.h"
#include "KxcSingleInstance.h"
#include "gfx/Regions.h"
#include "win/ScreenCapture.h"
#include "vcl/ComCtrls.h"
#include "vcl/Dialogs.h"
#include "vcl/StdCtrls.h"

using namespace crvsvc;
using namespace kx;

namespace {

// Whether S is well-formed UTF-8 (no cut or stray sequences).
bool RvwSvcValidUtf8(const String& S) {
  size_t I = 0;
  while (I < S.size()) {
    const unsigned char C = S[I];
    const size_t N = C < 0x80 ? 1 : (C >> 5) == 6 ? 2 : (C >> 4) == 14 ? 3 : (C >> 3) == 30 ? 4 : 0;
    if (N == 0 || I + N > S.size()) return false;
    for (size_t K = 1; K < N; ++K)
      if ((static_cast<unsigned char>(S[I + K]) >> 6) != 2) return false;
    I += N;
  }
  return true;
}

// A flow of three elements A -> C (B deleted), so the IDs have a gap:
// A(0) true -> C(2); each appends its letter.
TKxcLogicProducer* RvwSvcGappedFlow(TComponent* Owner) {
  auto* P = new TKxcLogicProducer(Owner);
  P->SetName("Producer1");
  TKxcLogics* G = P->GetLogics();
  TKxcLogicElement* A = G->Add();
  G->Add();
  TKxcLogicElement* C = G->Add();
  A->SetExpression("x");
  A->SetRule(ltNotEmpty);
  A->SetTrueResult("A");
  C->SetExpression("x");
  C->SetRule(ltNotEmpty);
  C->SetTrueResult("C");
  A->SetNextElement(C);
  G->Delete(1);
  A->Loaded();
  C->Loaded();
  return P;
}

TEST(ReviewCorvidLogics, LinksSurviveAFormFileAndACopy) {
  RegisterClasses({TKxcLogicProducer::StaticClass()});
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  F->SetName("RvwLogicForm");
  TKxcLogicProducer* P = RvwSvcGappedFlow(F.get());
  P->GetLogics()->Analyze();
  ASSERT_EQ(P->GetLogics()->ResultText, "AC");

  // Through the form file.
  auto R = formtext::ReadForm(formtext::TextOf(F.get()));
  auto* RP = dynamic_cast<TKxcLogicProducer*>(R->FindComponent("Producer1"));
  ASSERT_NE(RP, nullptr);
  ASSERT_EQ(RP->GetLogics()->Count(), 2);
  EXPECT_EQ(RP->GetLogics()->Items(0)->NextElement(), RP->GetLogics()->Items(1));
  RP->GetLogics()->Analyze();
  EXPECT_EQ(RP->GetLogics()->ResultText, "AC");
  // Saved again and read again, the flow stays the same.
  auto R2 = formtext::ReadForm(formtext::TextOf(R.get()));
  auto* RP2 = dynamic_cast<TKxcLogicProducer*>(R2->FindComponent("Producer1"));
  ASSERT_NE(RP2, nullptr);
  RP2->GetLogics()->Analyze();
  EXPECT_EQ(RP2->GetLogics()->ResultText, "AC");

  // Through Assign, twice into the same flow (its IDs go on counting).
  TKxcLogicProducer Copy(nullptr);
  for (int Round = 0; Round < 2; ++Round) {
    Copy.GetLogics()->Assign(P->GetLogics());
    ASSERT_EQ(Copy.GetLogics()->Count(), 2);
    EXPECT_EQ(Copy.GetLogics()->Items(0)->NextElement(), Copy.GetLogics()->Items(1)) << "round " << Round;
    Copy.GetLogics()->Analyze();
    EXPECT_EQ(Copy.GetLogics()->ResultText, "AC") << "round " << Round;
  }
}

// A loop whose result quotes the result so far doubles the text at every
// step: the run must stop with an error long before memory runs out, and
// so must one substitution that would make too long a text.
TEST(ReviewCorvidLogics, AResultThatQuotesItselfInALoopStops) {
  TKxcLogicProducer P(nullptr);
  TKxcLogics* G = P.GetLogics();
  TKxcLogicElement* A = G->Add();
  A->SetExpression("x");
  A->SetRule(ltNotEmpty);
  A->SetTrueResult("[RESULT][result]x");
  A->Loaded();
  A->SetNextElement(A);
  EXPECT_THROW(G->Analyze(), EKxcLogicsError);
  EXPECT_LE(G->ResultText.size(), size_t(TKxcLogics::MaxResultLength));
  G->ResultText = String(TKxcLogics::MaxResultLength / 2 + 1, 'r');
  EXPECT_THROW(G->ParseExpression("[RESULT][Result]"), EKxcLogicsError);
  G->GetDictionary()->Add("big=" + String(1000, 'b'));
  G->ResultText.clear();
  String Many;
  for (Integer I = 0; I < 5000; ++I) Many += "[big]";
  EXPECT_THROW(G->ParseExpression(Many), EKxcLogicsError);
  EXPECT_EQ(G->ParseExpression("[big]").size(), 1000u);
}

TEST(ReviewCorvidLogics, ATraceHandlerMayDropTheChosenVariant) {
  TKxcLogicProducer P(nullptr);
  TKxcLogics* G = P.GetLogics();
  TKxcLogicElement* A = G->Add();
  A->SetExpression("x");
  A->SetRule(ltNotEmpty);
  A->SetTrueResult("kept");
  A->Loaded();
  Integer Calls = 0;
  G->OnTraceMessage = [&](TKxcLogics*, bool, const String&, const String&, const String&) {
    ++Calls;
    A->GetLogicVariants()->Clear();
  };
  G->Analyze();
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(G->ResultText, "kept") << "the result was chosen before the handler ran";
}

TEST(ReviewCorvidLogics, ATraceHandlerMayFreeTheProducer) {
  auto* P = new TKxcLogicProducer(nullptr);
  TKxcLogics* G = P->GetLogics();
  TKxcLogicElement* A = G->Add();
  TKxcLogicElement* B = G->Add();
  for (TKxcLogicElement* E : {A, B}) {
    E->SetExpression("x");
    E->SetRule(ltNotEmpty);
    E->SetTrueResult("t");
    E->Loaded();
  }
  A->SetNextElement(B);
  B->SetNextElement(A);
  Integer Calls = 0;
  G->OnTraceMessage = [&](TKxcLogics*, bool, const String&, const String&, const String&) {
    ++Calls;
    delete P;
  };
  EXPECT_NO_THROW(G->Analyze());
  EXPECT_EQ(Calls, 1);
}

// ---------------------------------------------------------------------------

struct ReviewCorvidDictionary : ::testing::Test {
  TCrvTempFolder T;
  std::unique_ptr<TForm> F;
  TLabel* Label = nullptr;
  TLabel* Blank = nullptr;
  TKxcLanguageLoader* Loader = nullptr;
  void SetUp() override {
    F.reset(CreateNewForm<TForm>(nullptr));
    F->SetName("RvwDictForm");
    F->SetCaption("Orders");
    Label = new TLabel(F.get());
    Label->SetName("Label1");
    Label->SetParent(F.get());
    Label->SetCaption("Customer");
    Blank = new TLabel(F.get());
    Blank->SetName("Label2");
    Blank->SetParent(F.get());
    Blank->SetCaption("");
    Loader = new TKxcLanguageLoader(F.get());
    Loader->SetName("Loader1");
  }
};

TEST_F(ReviewCorvidDictionary, DamagedLinesChangeNoEmptyText) {
  // A line without a source text, one without "=", and one good line.
  CrvWriteFile(T / "de.ini", "[RvwDictForm]\n=Leer\nnothing here\nCustomer=Kunde\n");
  Loader->SetDictionaryFileName(T / "de.ini");
  Loader->TranslateComponent(F.get(), false);
  EXPECT_EQ(Label->Caption(), "Kunde");
  EXPECT_EQ(Blank->Caption(), "") << "an empty text is no source text";
  EXPECT_EQ(F->GetHint(), "");
  EXPECT_EQ(Label->GetHint(), "");
}

TEST_F(ReviewCorvidDictionary, AnEntryLeftUntranslatedBlanksNothing) {
  // A starting dictionary with lines not yet translated.
  CrvWriteFile(T / "de.ini", "[RvwDictForm]\nOrders=\nCustomer=Kunde\n");
  CrvWriteFile(T / "fr.ini", "[RvwDictForm]\nOrders=Commandes\nCustomer=\n");
  Loader->SetDictionaryFileName(T / "de.ini");
  Loader->TranslateComponent(F.get(), false);
  EXPECT_EQ(F->Caption(), "Orders");
  EXPECT_EQ(Label->Caption(), "Kunde");
  // Switching to French through the German file: an empty text is not
  // the German translation of anything.
  Loader->SetDictionaryFileName(T / "fr.ini");
  Loader->ChangeTranslation(F.get(), false, T / "de.ini");
  EXPECT_EQ(F->Caption(), "Commandes");
  EXPECT_EQ(Label->Caption(), "Kunde") << "French has no text for it yet";
  EXPECT_EQ(Blank->Caption(), "");
  EXPECT_EQ(Label->GetHint(), "");
}

// ---------------------------------------------------------------------------

struct ReviewCorvidLogger : ::testing::Test {
  TCrvTempFolder T;
  TKxcExceptionHandler* H = nullptr;
  std::vector<String> Dialogs;
  TDialogHandler Before;
  void SetUp() override {
    H = new TKxcExceptionHandler(nullptr);
    H->ProgramFileName = T / "shop";
    Application->SetMessageBoxHook([](const String&, const String&, UINT) { return IDOK; });
    Before = SetDialogHandler([this](const TDialogRequest& R, TDialogAnswer& A) {
      Dialogs.push_back(R.Text);
      A.ModalResult = mrOk;
      return true;
    });
  }
  void TearDown() override {
    delete H;
    Application->SetMessageBoxHook(nullptr);
    SetDialogHandler(Before);
  }
};

TEST_F(ReviewCorvidLogger, ALongIdNamesAValidFile) {
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  F->SetBounds(0, 0, 50, 40);
  F->Show();
  testsupport::Pump();
  H->SetOptions(TExceptionHandlerOptions{fehFileLogging, feScreenShots});
  // One ASCII letter, then three-byte letters: a cut at a byte count lands
  // inside a letter.
  String Id = "a";
  for (int I = 0; I < 200; ++I) Id += "\xE2\x82\xAC";
  H->Log_(Id);
  EXPECT_TRUE(Dialogs.empty()) << (Dialogs.empty() ? String() : Dialogs[0]);
  const String Shot = H->LastScreenShot();
  ASSERT_FALSE(Shot.empty());
  EXPECT_TRUE(FileExists(Shot));
  const String Name = ExtractFileName(Shot);
  EXPECT_TRUE(RvwSvcValidUtf8(Name)) << Name;
  EXPECT_LE(Name.size(), 255u);
}

TEST_F(ReviewCorvidLogger, ABoxThatFreesTheLoggerEndsItsWork) {
  // The log cannot be written; the box telling so (or the exception's own
  // box) runs while the program goes on, and something there frees the
  // logger.
  struct TCase {
    const char* Name;
    std::function<void(TKxcExceptionHandler*)> Run;
  };
  const TCase Cases[] = {
      {"Log_", [](TKxcExceptionHandler* L) { L->Log_("lost"); }},
      {"Raise_ with an ID",
       [](TKxcExceptionHandler* L) {
         EConvertError E("bad");
         EXPECT_THROW(L->Raise_(&E, "while reading", "id"), EKxcHandlerException);
       }},
      {"OnException", [](TKxcExceptionHandler* L) {
         EConvertError E("bad");
         L->OnException(nullptr, &E);
       }}};
  for (const TCase& C : Cases) {
    if (!H) H = new TKxcExceptionHandler(nullptr);
    H->ProgramFileName = T / "shop";
    H->SetLogFileName(T / "no/such/folder/log.txt");
    H->SetOptions(TExceptionHandlerOptions{fehFileLogging, feScreenShots});
    Dialogs.clear();
    SetDialogHandler([this](const TDialogRequest& R, TDialogAnswer& A) {
      Dialogs.push_back(R.Text);
      delete H;
      H = nullptr;
      A.ModalResult = mrOk;
      return true;
    });
    C.Run(H);
    EXPECT_EQ(H, nullptr) << C.Name;
    EXPECT_EQ(Dialogs.size(), 1u) << C.Name;
  }
}

TEST_F(ReviewCorvidLogger, ABlankLogFileNameWritesNoFile) {
  for (const char* Blank : {"", "   ", "\t"}) {
    H->SetLogFileName(Blank);
    H->Log_("nowhere");
    EXPECT_TRUE(Dialogs.empty()) << "[" << Blank << "]";
    EXPECT_FALSE(FileExists(T / Blank)) << "[" << Blank << "]";
  }
}

// ---------------------------------------------------------------------------

std::vector<String> RvwSvcWalk(const String& Root, const String& Ext, bool Recursive) {
  std::vector<String> R;
  TKxcFileIterator It;
  for (It.First(Root + "/", Ext, faAnyFile, Recursive); !It.IsDone(); It.Next())
    R.push_back(It.GetPath().substr(Root.size() + 1) + It.GetCurrentItem().Name);
  std::sort(R.begin(), R.end());
  return R;
}

TEST(ReviewCorvidFileWalk, LinksAndUnicodeNames) {
  TCrvTempFolder T;
  ::mkdir((T / "sub").c_str(), 0700);
  CrvWriteFile(T / "Grüße.TXT", "x");
  CrvWriteFile(T / "sub/b.txt", "x");
  ASSERT_EQ(::symlink((T / "sub/b.txt").c_str(), (T / "link.txt").c_str()), 0);
  ASSERT_EQ(::symlink((T / "gone.txt").c_str(), (T / "dangling.txt").c_str()), 0);
  std::vector<String> Got;
  EXPECT_NO_THROW(Got = RvwSvcWalk(T.Path, ".txt", true));
  EXPECT_EQ(Got, (std::vector<String>{"Grüße.TXT", "dangling.txt", "link.txt", "sub/b.txt"}));
}

TEST(ReviewCorvidMailSlots, TextsAndAServerFreedWithMessagesWaiting) {
  FreezeTickCount(true);
  const String Name = "rvw-svc-" + IntToStr(Integer(::getpid()));
  std::vector<String> Got;
  auto S = std::make_unique<TKxcMailSlotServer>(nullptr);
  S->SetMailSlotName(Name);
  S->OnNewMessage = [&](TObject*, const String& M) { Got.push_back(M); };
  S->Open();
  TKxcMailSlotClient C(nullptr);
  C.SetMailSlotName(Name);
  const std::vector<String> Texts = {"Grüße ✓ 😀", String(60000, 'y'), "", "a\nb\r\nc"};
  for (const String& X : Texts) EXPECT_TRUE(C.Send(X));
  AdvanceTickCount(1000);
  testsupport::Pump();
  EXPECT_EQ(Got, (std::vector<String>{Texts[0], Texts[1], Texts[3]}));
  // Freed with a message waiting: the slot goes with it.
  EXPECT_TRUE(C.Send("left"));
  S.reset();
  EXPECT_FALSE(C.Send("after"));
  TKxcMailSlotServer Again(nullptr);
  Again.SetMailSlotName(Name);
  EXPECT_NO_THROW(Again.Open());
  Got.clear();
  Again.OnNewMessage = [&](TObject*, const String& M) { Got.push_back(M); };
  AdvanceTickCount(1000);
  testsupport::Pump();
  EXPECT_TRUE(Got.empty());
  FreezeTickCount(false);
}

TEST(ReviewCorvidNested, AnOwnedFormIsTranslatedWithItsTreeAndList) {
  TCrvTempFolder T;
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  F->SetName("RvwOuter");
  TForm* Inner = CreateNewForm<TForm>(F.get());
  Inner->SetName("Frame1");
  Inner->SetParent(F.get());
  auto* InnerLabel = new TLabel(Inner);
  InnerLabel->SetName("Label1");
  InnerLabel->SetParent(Inner);
  InnerLabel->SetCaption("Customer");
  auto* Tree = new TTreeView(Inner);
  Tree->SetName("Tree1");
  Tree->SetParent(Inner);
  Tree->GetItems()->AddChild(Tree->GetItems()->Add(nullptr, "Open"), "Customer");
  auto* View = new TListView(Inner);
  View->SetName("View1");
  View->SetParent(Inner);
  View->GetItems()->Add()->SetCaption(" Open ");
  auto* OuterLabel = new TLabel(F.get());
  OuterLabel->SetName("Label1");
  OuterLabel->SetParent(F.get());
  OuterLabel->SetCaption("Open");
  CrvWriteFile(T / "de.ini", "[RvwOuter]\nCustomer=Kunde\nOpen=Offen\n");
  TKxcLanguageLoader L(F.get());
  L.SetName("Loader1");
  L.SetDictionaryFileName(T / "de.ini");
  L.TranslateComponent(F.get(), false);
  EXPECT_EQ(InnerLabel->Caption(), "Kunde");
  EXPECT_EQ(OuterLabel->Caption(), "Offen");
  EXPECT_EQ(Tree->GetItems()->Item(0)->GetText(), "Offen");
  EXPECT_EQ(Tree->GetItems()->Item(1)->GetText(), "Kunde");
  EXPECT_EQ(View->GetItems()->Item(0)->GetCaption(), "Offen");
  // The dump of the same form names the inner texts by their own paths.
  L.SaveAllStrings(F.get(), T / "dump.ini");
  const String Dump = CrvReadFile(T / "dump.ini");
  EXPECT_NE(Dump.find("Kunde"), String::npos) << Dump;
}

TEST(ReviewCorvidScreen, AShapedWindowShowsOnlyItsShape) {
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  F->SetBorderStyle(bsNone);
  F->SetBounds(100, 100, 80, 80);
  F->SetColor(clRed);
  F->Show();
  SetWindowRgn(F->Handle(), CreateEllipticRgn(0, 0, 80, 80), true);
  testsupport::Pump();
  TBitmap Shot;
  ASSERT_TRUE(CaptureScreen(Shot));
  const TColor Desktop = ColorToRGB(clBackground);
  EXPECT_EQ(ColorToRGB(Shot.Canvas()->GetPixel(140, 140)), ColorToRGB(clRed)) << "the middle of the window";
  EXPECT_EQ(ColorToRGB(Shot.Canvas()->GetPixel(101, 101)), Desktop) << "a corner outside its region";
  EXPECT_EQ(ColorToRGB(Shot.Canvas()->GetPixel(178, 102)), Desktop);
}

// A second start whose guard lies on its main form, as a program has it:
// the program ends with the form alive and says why, and nothing else
// goes wrong on the way out.
TEST(ReviewCorvidSingleInstance, ASecondStartEndsWithItsFormAlive) {
  TKxcSingleInstance Guard(nullptr);
  ASSERT_TRUE(Guard.Holding());
  TCrvChildResult Second = CrvRunChild("ReviewCorvidSingleInstanceChild.*", "KX_RVW_SVC_SINGLE", "1");
  EXPECT_EQ(Second.ExitCode, 1) << Second.Output << Second.Error;
  EXPECT_NE(Second.Error.find(RsOneInstanceOfThisProgramIsAlreadyRu), String::npos) << Second.Error;
  EXPECT_EQ(Second.Error.find("Sanitizer"), String::npos) << Second.Error;
  EXPECT_EQ(Second.Error.find("runtime error"), String::npos) << Second.Error;
}

TEST(ReviewCorvidSingleInstanceChild, StartsWithAForm) {
  if (!std::getenv("KX_RVW_SVC_SINGLE")) GTEST_SKIP() << "runs as a child of ReviewCorvidSingleInstance";
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  F->Show();
  auto* L = new TLabel(F.get());
  L->SetParent(F.get());
  new TKxcSingleInstance(F.get());
  ADD_FAILURE() << "a second start goes on";
}

// A runtime folder named by the environment that is not this user's
// private one (another user's, after su; one open to others) is passed
// over for the private folder under /tmp, so slots and the single-instance
// guard still work.
TEST(ReviewCorvidMailSlots, AnUnusableRuntimeFolderIsPassedOver) {
  TCrvTempFolder T;
  ::chmod(T.Path.c_str(), 0755);
  const char* Old = std::getenv("XDG_RUNTIME_DIR");
  const String Kept = Old ? String(Old) : String();
  ::setenv("XDG_RUNTIME_DIR", T.Path.c_str(), 1);
  String Folder;
  EXPECT_NO_THROW(Folder = KxcUserRuntimeFolder("kx-mailslots"));
  if (Old) ::setenv("XDG_RUNTIME_DIR", Kept.c_str(), 1); else ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(Folder.rfind(T.Path, 0), String::npos) << Folder;
  struct stat St;
  ASSERT_EQ(::lstat(Folder.c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 077, 0u);
}

TEST(ReviewCorvidMailSlots, NamesAtAndPastTheirLength) {
  FreezeTickCount(true);
  const String Folder = KxcUserRuntimeFolder("kx-mailslots") + "/";
  const size_t Longest = sizeof(sockaddr_un{}.sun_path) - 1 - Folder.size();
  const String Tag = "rvw" + IntToStr(Integer(::getpid()));
  const String Fits = Tag + String(Longest - Tag.size(), 'n');
  TKxcMailSlotServer S(nullptr);
  S.SetMailSlotName(Fits);
  ASSERT_NO_THROW(S.Open());
  std::vector<String> Got;
  S.OnNewMessage = [&](TObject*, const String& M) { Got.push_back(M); };
  TKxcMailSlotClient C(nullptr);
  C.SetMailSlotName(Fits);
  EXPECT_TRUE(C.Send("fits"));
  AdvanceTickCount(1000);
  testsupport::Pump();
  EXPECT_EQ(Got, std::vector<String>{"fits"});
  TKxcMailSlotServer Past(nullptr);
  Past.SetMailSlotName(Fits + "x");
  EXPECT_THROW(Past.Open(), Exception);
  C.SetMailSlotName(Fits + "x");
  EXPECT_THROW(C.Send("past"), EKxcMailSlotError);
  FreezeTickCount(false);
}

// When two starts race for one slot, the later one's socket replaces the
// earlier one's file; the earlier server closing must not delete the slot
// the other now serves.
TEST(ReviewCorvidMailSlots, ClosingLeavesASlotThatIsNoLongerOurs) {
  const String Name = "rvw-race-" + IntToStr(Integer(::getpid()));
  TKxcMailSlotServer Early(nullptr);
  Early.SetMailSlotName(Name);
  Early.Open();
  const String Path = KxcMailSlotPath(Name);
  ::unlink(Path.c_str());
  const int Fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un A{};
  A.sun_family = AF_UNIX;
  std::memcpy(A.sun_path, Path.c_str(), Path.size());
  ASSERT_EQ(::bind(Fd, reinterpret_cast<sockaddr*>(&A), sizeof(A)), 0);
  Early.Close();
  EXPECT_EQ(::access(Path.c_str(), F_OK), 0) << "the later server's slot was removed";
  TKxcMailSlotClient C(nullptr);
  C.SetMailSlotName(Name);
  EXPECT_TRUE(C.Send("to the later one"));
  ::close(Fd);
  ::unlink(Path.c_str());
}

TEST(ReviewCorvidMailSlots, ASlotOfADeadServerTakesNothing) {
  const String Name = "rvw-dead-" + IntToStr(Integer(::getpid()));
  {
    // A server that ends without closing leaves its socket file.
    TKxcMailSlotServer S(nullptr);
    S.SetMailSlotName(Name);
    S.Open();
    const String Path = KxcMailSlotPath(Name);
    S.Close();
    const int Fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un A{};
    A.sun_family = AF_UNIX;
    std::memcpy(A.sun_path, Path.c_str(), Path.size());
    ASSERT_EQ(::bind(Fd, reinterpret_cast<sockaddr*>(&A), sizeof(A)), 0);
    ::close(Fd);
  }
  TKxcMailSlotClient C(nullptr);
  C.SetMailSlotName(Name);
  EXPECT_FALSE(C.Send("to nobody"));
  ::unlink(KxcMailSlotPath(Name).c_str());
}

// The program ends with a server, a client and a logger alive, owned by
// the application: it ends cleanly, and the slot it leaves is taken over by
// the next server.
TEST(ReviewCorvidEnding, ServicesAliveAtTheEnd) {
  const String Name = "rvw-end-" + IntToStr(Integer(::getpid()));
  TCrvChildResult R = CrvRunChild("ReviewCorvidEndingChild.*", "KX_RVW_SVC_END", Name);
  EXPECT_EQ(R.ExitCode, 0) << R.Output << R.Error;
  EXPECT_EQ(R.Error.find("Sanitizer"), String::npos) << R.Error;
  EXPECT_EQ(R.Error.find("runtime error"), String::npos) << R.Error;
  TKxcMailSlotServer Next(nullptr);
  Next.SetMailSlotName(Name);
  EXPECT_NO_THROW(Next.Open());
}

TEST(ReviewCorvidEndingChild, LeavesItsServicesAlive) {
  const char* Name = std::getenv("KX_RVW_SVC_END");
  if (!Name) GTEST_SKIP() << "runs as a child of ReviewCorvidEnding";
  auto* S = new TKxcMailSlotServer(Application);
  S->SetMailSlotName(Name);
  S->Open();
  auto* C = new TKxcMailSlotClient(Application);
  C->SetMailSlotName(Name);
  EXPECT_TRUE(C->Send("pending"));
  auto* L = new TKxcExceptionHandler(Application);
  L->SetMailSlot(C);
  L->SetOptions(TExceptionHandlerOptions{});
  L->Install();
}

}  // namespace
