// The managed-thread components: their published properties and form
// files, lazy creation of what they wrap, the thread component's runs and
// copies, sections, buffers and the manager's end with its form.
#include "MTTestSupport.h"

#include "../formfiles/FormStreamSupport.h"
#include "TypInfo.h"
#include "vcl/Forms.h"

using namespace mttest;

namespace {

// Default doubles as a switch: NoDefault marks a property with no stored default, such as an event
// or an object reference, and its current value is then not read.
struct TMTPropCase {
  const char* Name;
  TTypeKind Kind;
  bool Writable;
  Int64 Default;
};

// Looks each property up by name in the object's published type information. A missing one ends
// only this helper, since ASSERT returns from the function it stands in; the caller goes on with
// its next component. The helper does not free O, which belongs to its owner.
void ExpectMTProps(TObject* O, std::initializer_list<TMTPropCase> Cases) {
  for (const TMTPropCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    PPropInfo P = GetPropInfo(O, C.Name);
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(P->Kind(), C.Kind);
    EXPECT_EQ(P->IsWritable(), C.Writable);
    EXPECT_EQ(P->Default, C.Default);
    // The declared default must also be the value a new component really has. Streaming leaves out
    // a property that equals its default, so a mismatch would change the setting after a form is
    // saved and loaded.
    if (C.Default != NoDefault) {
      EXPECT_EQ(GetOrdProp(O, P), C.Default);
    }
  }
}

TEST(MTComponentsTest, EveryComponentPublishesItsPropertiesWithTheirDefaults) {
  TComponent Owner(nullptr);
  ExpectMTProps(new TKxMTThread(&Owner), {{"Manager", tkClass, true, NoDefault},
                                          {"RunOnCreate", tkEnumeration, true, 0},
                                          {"OnExecute", tkMethod, true, NoDefault},
                                          {"OnFinished", tkMethod, true, NoDefault},
                                          {"OnTerminating", tkMethod, true, NoDefault}});
  ExpectMTProps(new TKxMTSection(&Owner), {{"Active", tkEnumeration, false, NoDefault},
                                           {"AllowRecursion", tkEnumeration, true, 1},
                                           {"InitEntered", tkEnumeration, true, 0}});
  ExpectMTProps(new TKxMTCountingSection(&Owner), {{"Active", tkEnumeration, false, NoDefault},
                                                   {"InitCount", tkInteger, true, 0},
                                                   {"MaxCount", tkInteger, true, 1}});
  ExpectMTProps(new TKxMTThreadToVCL(&Owner),
                {{"MaxBufferSize", tkInteger, true, 32}, {"OnCanRead", tkMethod, true, NoDefault}});
  ExpectMTProps(new TKxMTVCLToThread(&Owner),
                {{"MaxBufferSize", tkInteger, true, 32}, {"OnCanWrite", tkMethod, true, NoDefault}});
  ExpectMTProps(new TKxMTThreadToThread(&Owner), {{"MaxBufferSize", tkInteger, true, 32}});
  auto* Sec = new TKxMTSection(&Owner);
  // A section nobody has entered yet reports itself inactive.
  EXPECT_FALSE(Sec->GetActive());
}

// The parameter picks the form file's format: false for binary, true for text, as the suite's name
// generator spells out.
class MTComponentsFormFileTest : public ::testing::TestWithParam<bool> {
 protected:
  // A form reader creates components from the class names in the stream, so every class used below
  // has to be registered before the form is read back.
  void SetUp() override {
    RegisterClasses({TKxMTManager::StaticClass(), TKxMTThread::StaticClass(), TKxMTSection::StaticClass(),
                     TKxMTCountingSection::StaticClass(), TKxMTThreadToVCL::StaticClass(),
                     TKxMTVCLToThread::StaticClass(), TKxMTThreadToThread::StaticClass(),
                     TKxMTMonitorSection::StaticClass()});
  }
};

// Fills a form with non-default settings, reads it back as a running form and then as a designed
// one. The same RunOnCreate = true must start the worker in the first case and have no effect in
// the second.
TEST_P(MTComponentsFormFileTest, SettingsComeBackAndNothingStartsInTheDesigner) {
  std::unique_ptr<TForm> Src(CreateNewForm<TForm>(nullptr));
  Src->SetName("MTForm");
  auto* M = new TKxMTManager(Src.get());
  M->SetName("Threads");
  auto* T = new TKxMTThread(Src.get());
  T->SetName("Worker");
  T->SetManager(M);
  T->SetRunOnCreate(true);
  auto* S = new TKxMTSection(Src.get());
  S->SetName("Section");
  S->SetAllowRecursion(false);
  S->SetInitEntered(true);
  auto* C = new TKxMTCountingSection(Src.get());
  C->SetName("Counter");
  // MaxCount goes first: it starts at 1, and an InitCount of 2 would be refused while the maximum
  // is still 1.
  C->SetMaxCount(5);
  C->SetInitCount(2);
  auto* B1 = new TKxMTThreadToVCL(Src.get());
  B1->SetName("ToMain");
  B1->SetMaxBufferSize(7);
  auto* B2 = new TKxMTVCLToThread(Src.get());
  B2->SetName("FromMain");
  B2->SetMaxBufferSize(3);
  auto* B3 = new TKxMTThreadToThread(Src.get());
  B3->SetName("Between");
  B3->SetMaxBufferSize(9);
  (new TKxMTMonitorSection(Src.get()))->SetName("Monitor");

  auto F = formfiles::ReadBack<TForm>(Src.get(), GetParam());
  auto* T2 = dynamic_cast<TKxMTThread*>(F->FindComponent("Worker"));
  ASSERT_NE(T2, nullptr);
  // The file holds the manager as a reference by name, which has to resolve to the "Threads" of
  // the new form and not to the one in Src.
  EXPECT_EQ(T2->GetManager(), F->FindComponent("Threads"));
  EXPECT_TRUE(T2->GetRunOnCreate());
  // Loaded at run time with RunOnCreate: it ran (with no work) already.
  EXPECT_NE(T2->GetStatus(), tsInitializing);
  T2->Wait();
  auto* S2 = dynamic_cast<TKxMTSection*>(F->FindComponent("Section"));
  ASSERT_NE(S2, nullptr);
  EXPECT_FALSE(S2->GetAllowRecursion());
  EXPECT_TRUE(S2->GetInitEntered());
  // InitEntered is only a setting until the section is first used, so a loaded section is not
  // active yet.
  EXPECT_FALSE(S2->GetActive());
  auto* C2 = dynamic_cast<TKxMTCountingSection*>(F->FindComponent("Counter"));
  ASSERT_NE(C2, nullptr);
  EXPECT_EQ(C2->GetMaxCount(), 5);
  EXPECT_EQ(C2->GetInitCount(), 2);
  EXPECT_EQ(dynamic_cast<TKxMTThreadToVCL*>(F->FindComponent("ToMain"))->GetMaxBufferSize(), 7);
  EXPECT_EQ(dynamic_cast<TKxMTVCLToThread*>(F->FindComponent("FromMain"))->GetMaxBufferSize(), 3);
  EXPECT_EQ(dynamic_cast<TKxMTThreadToThread*>(F->FindComponent("Between"))->GetMaxBufferSize(), 9);
  EXPECT_NE(dynamic_cast<TKxMTMonitorSection*>(F->FindComponent("Monitor")), nullptr);

  // The same file read into a form in the designer starts nothing.
  TMemoryStream Bin;
  Bin.WriteComponent(Src.get());
  Bin.SetPosition(0);
  std::unique_ptr<TForm> D(CreateNewForm<TForm>(nullptr));
  // The designing state has to be set before reading: the file carries RunOnCreate = true, which
  // takes effect during loading.
  D->SetDesigning(true);
  Bin.ReadComponent(D.get());
  auto* DM = dynamic_cast<TKxMTManager*>(D->FindComponent("Threads"));
  ASSERT_NE(DM, nullptr);
  EXPECT_EQ(DM->ThreadManager(), nullptr);
  auto* DT = dynamic_cast<TKxMTThread*>(D->FindComponent("Worker"));
  // An explicit Run is refused in the designer as well, not only the automatic one.
  EXPECT_THROW(DT->Run(), EThread);
}

INSTANTIATE_TEST_SUITE_P(BinaryAndText, MTComponentsFormFileTest, ::testing::Values(false, true),
                         [](const auto& I) { return String(I.param ? "Text" : "Binary"); });

// A form with a manager and a thread component that loops until terminated.
class MTThreadComponentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Form.reset(CreateNewForm<TForm>(nullptr));
    Manager = new TKxMTManager(Form.get());
    Thread = new TKxMTThread(Form.get());
    Thread->SetName("Looper");
    Thread->SetManager(Manager);
    // The loop has no exit of its own: CheckTerminate leaves it by an exception once the run is
    // told to terminate. A test that waits for a run without terminating it first would therefore
    // hang.
    Thread->SetOnExecute(TKxMTThreadEvent([this](TKxMTThread* Sender, TKxMTSingleThread* MT) {
      EXPECT_EQ(Sender, Thread);
      ++Started;
      for (;;) {
        MT->CheckTerminate();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }));
    Thread->SetOnFinished(TKxMTThreadEvent([this](TKxMTThread*, TKxMTSingleThread*) { ++Finished; }));
  }
  // The form owns both components, so the two pointers below are plain references. A test may
  // delete either one early, because a component removes itself from its owner when it is
  // destroyed.
  std::unique_ptr<TForm> Form;
  TKxMTManager* Manager;
  TKxMTThread* Thread;
  // Counted in the worker threads and polled by the test while they run, hence atomic. Finished is
  // read only after Wait, or after the component, manager or form has been freed.
  std::atomic<int> Started{0};
  int Finished = 0;
};

// Walks one component through its states: initializing, running, finished, then running again with
// another handler. While a run is active, a second Run and changes to the handler or the manager
// raise and leave the old settings in force.
TEST_F(MTThreadComponentTest, RunTwiceRaisesAndChangingEventsWhileRunningKeepsTheOld) {
  EXPECT_EQ(Thread->GetStatus(), tsInitializing);
  Thread->Run();
  ASSERT_TRUE(ServeUntil([&] { return Started == 1; }));
  EXPECT_THROW(Thread->Run(), EMTThreadError);
  int Other = 0;
  EXPECT_THROW(Thread->SetOnExecute(TKxMTThreadEvent([&](TKxMTThread*, TKxMTSingleThread*) { ++Other; })),
               EThread);
  EXPECT_THROW(Thread->SetManager(nullptr), EThread);
  EXPECT_EQ(Thread->GetManager(), Manager);
  Thread->Terminate();
  Thread->Wait();
  EXPECT_EQ(Finished, 1);
  EXPECT_EQ(Thread->GetStatus(), tsFinished);
  // Finishing alone does not make the component runnable again; the Run after the handler has been
  // replaced below is the one that succeeds.
  EXPECT_THROW(Thread->Run(), EMTThreadError);
  // Finished: the new handler is taken and the next Run uses it.
  std::atomic<int> NewRuns{0};
  Thread->SetOnExecute(TKxMTThreadEvent([&](TKxMTThread*, TKxMTSingleThread*) { ++NewRuns; }));
  Thread->Run();
  // Returns without a Terminate only because the new handler ends by itself; the old one would
  // loop here for ever.
  Thread->Wait();
  EXPECT_EQ(NewRuns, 1);
  EXPECT_EQ(Started, 1);
}

// RunCopy starts another run while earlier ones are still going, and the component keeps track of
// those. One Run and two RunCopy calls give three runs: the newest is the current one and the
// other two are counted as earlier runs.
TEST_F(MTThreadComponentTest, RunCopyKeepsEarlierRunsWatched) {
  Thread->Run();
  Thread->RunCopy();
  Thread->RunCopy();
  ASSERT_TRUE(ServeUntil([&] { return Started == 3; }));
  EXPECT_EQ(Thread->EarlierRunCount(), 2);
  // Terminate and Wait reach every run, not only the newest.
  Thread->Terminate();
  Thread->Wait();
  EXPECT_EQ(Finished, 3);
  EXPECT_EQ(Thread->EarlierRunCount(), 0);
  EXPECT_FALSE(Manager->ActiveThreads());
  // A finished run is simply replaced.
  Thread->RunCopy();
  ASSERT_TRUE(ServeUntil([&] { return Started == 4; }));
  // The previous run had ended, so it is not added to the earlier ones: the count stays 0 although
  // a fourth run has started.
  EXPECT_EQ(Thread->EarlierRunCount(), 0);
  Thread->Terminate();
  Thread->Wait();
}

TEST_F(MTThreadComponentTest, FreeingTheComponentStopsItsRunsFirst) {
  Thread->Run();
  Thread->RunCopy();
  ASSERT_TRUE(ServeUntil([&] { return Started == 2; }));
  // The runs call into the component: it must not go while they still run.
  delete Thread;
  Thread = nullptr;
  // OnFinished was delivered for both the current and the earlier run before the destructor
  // returned.
  EXPECT_EQ(Finished, 2);
  EXPECT_FALSE(Manager->ActiveThreads());
  EXPECT_EQ(Manager->ThreadManager()->ThreadCount(), 0);
}

TEST_F(MTThreadComponentTest, FreeingTheFormStopsTheThreadsBeforeTheOtherComponents) {
  // Created after the manager and the thread component. Owned components are freed newest first,
  // so unless the form stops the threads beforehand, the section would be gone when OnTerminating
  // reads it. AllowRecursion is true by default, which is what sets SawSection.
  auto* Sec = new TKxMTSection(Form.get());
  std::atomic<bool> SawSection{false};
  Thread->SetOnTerminating(TKxMTThreadEvent([&, Sec](TKxMTThread*, TKxMTSingleThread*) {
    // Still there while the thread ends.
    SawSection = Sec->GetAllowRecursion();
  }));
  Thread->Run();
  ASSERT_TRUE(ServeUntil([&] { return Started == 1; }));
  // Freed here and not left to the fixture, because the handler writes to SawSection, a local that
  // ends with the test body.
  Form.reset();
  EXPECT_TRUE(SawSection);
  EXPECT_EQ(Finished, 1);
}

TEST_F(MTThreadComponentTest, NoManagerRaisesAndAFreedManagerIsDropped) {
  TKxMTThread Lone(nullptr);
  EXPECT_THROW(Lone.Run(), EThread);
  Thread->Run();
  ASSERT_TRUE(ServeUntil([&] { return Started == 1; }));
  delete Manager;  // terminates and waits for the run, then tells the component
  EXPECT_EQ(Thread->GetManager(), nullptr);
  EXPECT_EQ(Finished, 1);
  EXPECT_THROW(Thread->Run(), EThread);
}

// InitCount is the number of places already taken at the start, not the number free. With a
// maximum of 3 and 1 taken, two of the worker's three Enter calls pass and the third blocks until
// a place is given back.
TEST(MTSectionComponentsTest, CountingSectionAdmitsWhatIsLeft) {
  TComponent Owner(nullptr);
  TKxMTManager Mgr(&Owner);
  auto* C = new TKxMTCountingSection(&Owner);
  C->SetMaxCount(3);
  C->SetInitCount(1);
  std::atomic<int> Entered{0};
  TMTThread* T = StartManaged(*Mgr.ThreadManager(), [&](TMTThread*) {
    for (int I = 0; I < 3; ++I) {
      C->Enter();
      ++Entered;
    }
  });
  ASSERT_TRUE(ServeUntil([&] { return Entered == 2; }));
  // Gives the third Enter time to get through wrongly before the count is checked again.
  ServeFor(30);
  EXPECT_EQ(Entered, 2);
  EXPECT_TRUE(C->GetActive());
  EXPECT_THROW(C->SetMaxCount(4), EThread);
  // The main thread never entered: Leave gives back a place whichever thread calls it, here the
  // one InitCount had taken.
  C->Leave();
  EXPECT_TRUE(ServeUntil([&] { return Entered == 3; }));
  StopManaged(T);
}

// MaxCount must be at least 1 and InitCount must lie between 0 and MaxCount, so 2 is refused
// against the default maximum of 1. A refused value leaves the old setting in place.
TEST(MTSectionComponentsTest, CountsOutOfRangeRaise) {
  TKxMTCountingSection C(nullptr);
  EXPECT_THROW(C.SetMaxCount(0), EInvalidOperation);
  EXPECT_THROW(C.SetInitCount(-1), EInvalidOperation);
  EXPECT_THROW(C.SetInitCount(2), EInvalidOperation);
  EXPECT_EQ(C.GetMaxCount(), 1);
  EXPECT_EQ(C.GetInitCount(), 0);
}

TEST(MTSectionComponentsTest, InitEnteredSectionIsHeldByItsFirstUser) {
  // The two modes would fail differently. Without recursion, a section really held beforehand
  // would block the first Enter; with recursion, an extra entry would survive the single Leave and
  // the other thread would never get in.
  for (bool Recursive : {true, false}) {
    SCOPED_TRACE(Recursive);
    TKxMTSection S(nullptr);
    S.SetAllowRecursion(Recursive);
    S.SetInitEntered(true);
    // The first Enter takes the section made entered: it neither blocks
    // nor needs a second Leave.
    S.Enter();
    std::atomic<bool> In{false};
    std::thread Other([&] {
      S.Enter();
      In = true;
      S.Leave();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(In);
    S.Leave();
    Other.join();
    EXPECT_TRUE(In);
    EXPECT_THROW(S.SetInitEntered(false), EThread);
  }
}

// Eight threads race to the first Enter of a section not used before. If two of them got different
// sections, increments of the plain int could be lost and the total would fall short of 8 * 200 =
// 1600.
TEST(MTSectionComponentsTest, SectionMadeOnceWhenManyThreadsArriveTogether) {
  TComponent Owner(nullptr);
  TKxMTManager Mgr(&Owner);
  auto* S = new TKxMTSection(&Owner);
  int Counter = 0;  // guarded by the section
  std::vector<TMTThread*> Ts;
  for (int I = 0; I < 8; ++I) Ts.push_back(StartManaged(*Mgr.ThreadManager(), [&](TMTThread*) {
    for (int K = 0; K < 200; ++K) {
      S->Enter();
      ++Counter;
      S->Leave();
    }
  }));
  for (auto* T : Ts) {
    T->Wait();
    T->Release();
  }
  EXPECT_EQ(Counter, 1600);
}

// Sends 20 objects through two worker stages and back to the main thread. Each stage hands its
// object on by pointer, and the last reader frees it. Value 1 becomes 10 and then 11, value 20
// becomes 200 and then 201; the results keep their order because each stage is a single thread.
TEST(MTBufferComponentsTest, ThreadToMainAndBackThroughTheComponents) {
  RegisterClasses({TKxMTVCLToThread::StaticClass()});
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto* Mgr = new TKxMTManager(F.get());
  auto* Up = new TKxMTThreadToVCL(F.get());
  auto* Down = new TKxMTVCLToThread(F.get());
  auto* Between = new TKxMTThreadToThread(F.get());
  Up->SetMaxBufferSize(4);
  std::vector<int> Results;
  Up->OnCanRead = TNotifyEvent([&](TObject* S) {
    EXPECT_EQ(S, Up);
    std::unique_ptr<TObject> O(Up->Read());
    Results.push_back(static_cast<TMTCounted*>(O.get())->Value);
  });
  int CanWrite = 0;
  Down->OnCanWrite = TNotifyEvent([&](TObject*) { ++CanWrite; });
  // Main → Down → stage 1 → Between → stage 2 → Up → main.
  TMTThread* Stage1 = StartManaged(*Mgr->ThreadManager(), [&](TMTThread*) {
    for (;;) {
      auto* O = static_cast<TMTCounted*>(Down->Read());
      O->Value *= 10;
      Between->Write(O);
    }
  });
  TMTThread* Stage2 = StartManaged(*Mgr->ThreadManager(), [&](TMTThread*) {
    for (;;) {
      auto* O = static_cast<TMTCounted*>(Between->Read());
      O->Value += 1;
      Up->Write(O);
    }
  });
  for (int I = 1; I <= 20; ++I) {
    // Each write after the first waits until OnCanWrite has fired once for every earlier write, so
    // the main thread does not have to block in Write. The fifth write, for example, needs four
    // events.
    if (I > 1) {
      ASSERT_TRUE(ServeUntil([&] { return CanWrite >= I - 1; }));
    }
    Down->Write(new TMTCounted(I));
  }
  EXPECT_TRUE(ServeUntil([&] { return Results.size() == 20; }));
  for (int I = 0; I < 20; ++I) EXPECT_EQ(Results[size_t(I)], (I + 1) * 10 + 1);
  EXPECT_THROW(Up->SetMaxBufferSize(8), EThread);
  EXPECT_THROW(Between->SetMaxBufferSize(8), EThread);
  // Once the buffer is in use, its size is fixed, and that is checked before the range: 0 raises
  // EThread here but EInvalidOperation on the unused component below.
  EXPECT_THROW(Down->SetMaxBufferSize(0), EThread);
  EXPECT_THROW((TKxMTThreadToThread(nullptr).SetMaxBufferSize(0)), EInvalidOperation);
  // The wrong side: refused and freed.
  EXPECT_THROW(Up->Write(new TMTCounted), EThread);
  // Both stages use buffers the form owns, so they have to end before the form is freed.
  StopManaged(Stage1);
  StopManaged(Stage2);
  F.reset();
  EXPECT_EQ(TMTCounted::Alive, 0);
}

TEST(MTBufferComponentsTest, MainToThreadFiresCanWriteOnceLoaded) {
  RegisterClasses({TKxMTVCLToThread::StaticClass()});
  std::unique_ptr<TForm> Src(CreateNewForm<TForm>(nullptr));
  (new TKxMTVCLToThread(Src.get()))->SetName("Feed");
  auto F = formfiles::ReadBack<TForm>(Src.get(), false);
  auto* Feed = dynamic_cast<TKxMTVCLToThread*>(F->FindComponent("Feed"));
  ASSERT_NE(Feed, nullptr);
  // Made on loading; the first Write does not wait.
  Feed->Write(new TMTCounted);
  EXPECT_EQ(static_cast<TMTVCLToBuffer*>(Feed->Buffer())->WorkerName(), "Feed.WorkerThread");
}

TEST(MTMonitorComponentTest, ForwardsToItsMonitor) {
  TComponent Owner(nullptr);
  TKxMTManager Mgr(&Owner);
  auto* Mon = new TKxMTMonitorSection(&Owner);
  std::atomic<bool> Ready{false}, Got{false};
  TMTThread* W = StartManaged(*Mgr.ThreadManager(), [&](TMTThread*) {
    Mon->Enter();
    Ready = true;
    Mon->GetCondition(3)->Wait();
    Got = true;
    Mon->Leave();
  });
  // Ready is set before the worker calls Wait, so it does not prove that anyone is waiting.
  // Checking the count too keeps the signal from coming too early. The signalling thread can enter
  // the monitor because Wait gives it up meanwhile.
  ASSERT_TRUE(ServeUntil([&] { return Ready && Mon->GetCondition(3)->WaitingCount() == 1; }));
  TMTThread* S = StartManaged(*Mgr.ThreadManager(), [&](TMTThread*) {
    Mon->Enter();
    Mon->GetCondition(3)->Signal();
    Mon->Leave();
  });
  EXPECT_TRUE(ServeUntil([&] { return Got.load(); }));
  StopManaged(S);
  StopManaged(W);
}

}  // namespace
