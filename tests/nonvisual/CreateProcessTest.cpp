/*
 * Runs real child processes through TKxCreateProcess and checks what the launcher reports about
 * their output, input and end. A test usually gets a launcher from ConsoleProcess, attaches a
 * TCpsRecorder, calls Run and then pumps with PumpUntilSynced until the awaited event has come.
 * Events are delivered while the test pumps, so a test that expects silence must also pump for a
 * while before it looks at the counts. The later tests cover freeing the launcher in mid-run,
 * splitting command lines, startup records, process entries and children that are slow or stop
 * reading.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <chrono>
#include <functional>
#include <memory>

#include "FormSupport.h"
#include "KxCreateProcess.h"
#include "NonVisualTestSupport.h"
#include "vcl/Forms.h"

using namespace kx;

namespace {

using nonvisualtest::ConsoleProcess;
using nonvisualtest::ProcState;
using nonvisualtest::PumpUntilSynced;

// Collects the events of one launcher. The handlers hold plain pointers to the recorder and the
// launcher, so both must be alive whenever an event is delivered.
struct TCpsRecorder {
  struct TRead {
    String S;
    // True when the text starts a new line, false when it replaces the last line, which has grown.
    bool NewLine;
  };
  std::vector<TRead> Reads, ErrorReads;
  std::vector<String> Raw;
  Integer Terminations = 0;
  Cardinal ExitCode = 0;
  // Starts as psWaiting, so that finding psReady later proves the handler ran and saw the launcher
  // already free for another run.
  TKxCPSState StateInHandler = psWaiting;

  void Attach(TKxCreateProcess* P) {
    P->SetOnRead(TKxCPSReadEvent([this](TObject*, const String& S, bool N) { Reads.push_back({S, N}); }));
    P->SetOnErrorRead(TKxCPSReadEvent([this](TObject*, const String& S, bool N) { ErrorReads.push_back({S, N}); }));
    P->SetOnRawRead(TKxCPSRawReadEvent([this](TObject*, const String& S) { Raw.push_back(S); }));
    P->OnTerminate = TKxCPSTerminateEvent([this, P](TObject*, Cardinal Code) {
      ++Terminations;
      ExitCode = Code;
      StateInHandler = P->GetState();
    });
  }
};

bool CpsAlive(pid_t Pid) {
  // A zombie (an orphan nobody reaps here) counts as ended.
  const char State = ProcState(Pid);
  // A state of zero counts as ended too.
  return State && State != 'Z' && State != 'X';
}

}  // namespace

TEST(CreateProcessConsole, CatEchoesInputLineByLineAndReportsTheEndOnce) {
  auto P = ConsoleProcess("cat");
  TCpsRecorder R;
  R.Attach(P.get());
  P->Run();
  EXPECT_EQ(P->GetState(), psWaiting);
  EXPECT_THROW(P->Run(), EQuillException);
  // A line that arrives in two blocks: reported as it grows.
  ASSERT_TRUE(P->Write("abc"));
  // The first block must be reported before the second is sent. Otherwise cat could return both at
  // once and the grown line would never be seen.
  ASSERT_TRUE(PumpUntilSynced([&] { return !R.Reads.empty(); }));
  ASSERT_TRUE(P->WriteLn("def"));
  ASSERT_TRUE(PumpUntilSynced([&] { return R.Reads.size() >= 3; }));
  // The end of its input is what makes cat exit.
  P->CloseWrite();
  EXPECT_FALSE(P->Write("late")) << "after CloseWrite";
  ASSERT_TRUE(PumpUntilSynced([&] { return R.Terminations > 0; }));
  ASSERT_EQ(R.Reads.size(), 3u);
  EXPECT_EQ(R.Reads[0].S, "abc");
  EXPECT_TRUE(R.Reads[0].NewLine);
  EXPECT_EQ(R.Reads[1].S, "abcdef");
  EXPECT_FALSE(R.Reads[1].NewLine);
  EXPECT_EQ(R.Reads[2].S, "");
  EXPECT_TRUE(R.Reads[2].NewLine);
  EXPECT_EQ(R.Terminations, 1);
  EXPECT_EQ(R.ExitCode, 0u);
  EXPECT_EQ(R.StateInHandler, psReady);
  EXPECT_EQ(P->GetConsoleOutput()->Text(), "abcdef\n\n") << "the grown line and the empty rest";
  // Goes on pumping after the end, so that a second report would have time to arrive.
  for (int I = 0; I < 20; ++I) CheckSynchronize(1), testsupport::Pump();
  EXPECT_EQ(R.Terminations, 1);
}

TEST(CreateProcessConsole, BlocksAreCutIntoLinesAsAConsoleShowsThem) {
  struct TCase {
    const char* Format;  // printf's format: its escapes make the bytes
    // The expected lines follow a console's cursor: after "ab" a carriage return goes back to the
    // start and "c" overwrites "a", giving "cb". A backspace at the start of a line does nothing,
    // a tab becomes spaces, and a zero byte or a bell becomes one space.
    std::vector<String> Lines;
  } Cases[] = {
      {"ab\\rc\\n", {"cb", ""}},
      {"a\\tb", {"a        b"}},
      {"\\bx", {"x"}},
      {"a\\000b\\007", {"a b "}},
      {"one\\ntwo", {"one", "two"}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Format);
    auto P = ConsoleProcess(String("printf \"") + C.Format + "\"", {coRedirect});
    TCpsRecorder R;
    R.Attach(P.get());
    P->Run();
    ASSERT_TRUE(PumpUntilSynced([&] { return R.Terminations > 0; }));
    std::vector<String> Got;
    for (Integer I = 0; I < P->GetConsoleOutput()->Count(); ++I) Got.push_back(P->GetConsoleOutput()->Strings(I));
    EXPECT_EQ(Got, C.Lines);
    String RawAll;
    // Output may come in any number of blocks, so only the joined text can be compared.
    for (const String& S : R.Raw) RawAll += S;
    if (String(C.Format) == "a\\000b\\007") {
      // The length is given because the text holds a zero byte, where a plain C string would end.
      EXPECT_EQ(RawAll, String("a\0b\a", 4)) << "raw bytes unchanged";
    }
  }
}

TEST(CreateProcessConsole, SeparateErrorHasItsOwnReaderAndTheExitCodeComesThrough) {
  auto P = ConsoleProcess("sh -c \"echo out; echo err >&2; exit 3\"", {coRedirect, coSeparateError, coOwnerData});
  TCpsRecorder R;
  R.Attach(P.get());
  P->Run();
  ASSERT_TRUE(PumpUntilSynced([&] { return R.Terminations > 0; }));
  ASSERT_FALSE(R.Reads.empty());
  EXPECT_EQ(R.Reads[0].S, "out");
  ASSERT_FALSE(R.ErrorReads.empty());
  EXPECT_EQ(R.ErrorReads[0].S, "err");
  EXPECT_EQ(R.ExitCode, 3u);

  // Without coSeparateError both streams share one reader, and the lines keep the order in which
  // the shell wrote them.
  auto Mixed = ConsoleProcess("sh -c \"echo out; echo err >&2\"", {coRedirect});
  TCpsRecorder M;
  M.Attach(Mixed.get());
  Mixed->Run();
  ASSERT_TRUE(PumpUntilSynced([&] { return M.Terminations > 0; }));
  EXPECT_TRUE(M.ErrorReads.empty());
  EXPECT_EQ(Mixed->GetConsoleOutput()->Text(), "out\nerr\n\n");
  EXPECT_EQ(P->GetConsoleOutput()->Count(), 0) << "coOwnerData keeps no lines";
}

TEST(CreateProcessConsole, InputBufferTakesWhatFitsAndNoMore) {
  // A child that reads nothing until told: the queue fills, nothing blocks.
  auto P = ConsoleProcess("sh -c \"read x; cat >/dev/null\"");
  TCpsRecorder R;
  R.Attach(P.get());
  EXPECT_FALSE(P->Write("x")) << "no console yet";
  P->Run();
  // A block is taken whole or not at all. 1025 bytes are one too many and are refused, while 1024
  // just fit, and an empty text is accepted.
  EXPECT_FALSE(P->Write(String(1025, 'a')));
  EXPECT_TRUE(P->Write(String(1024, 'a')));
  EXPECT_TRUE(P->Write(""));
  P->CloseWrite();
  ASSERT_TRUE(PumpUntilSynced([&] { return R.Terminations > 0; }));
  EXPECT_EQ(R.ExitCode, 0u) << "the queued input reached the child before its input closed";
}

TEST(CreateProcessEnd, AProcessThatDoesNotExitIsEndedAndReported) {
  auto P = ConsoleProcess("sleep 30");
  TCpsRecorder R;
  R.Attach(P.get());
  P->Run();
  EXPECT_TRUE(P->Terminate());
  ASSERT_TRUE(PumpUntilSynced([&] { return R.Terminations > 0; }));
  // A process ended by a signal reports 128 plus the signal number, as shells do: 137 for SIGKILL.
  EXPECT_EQ(R.ExitCode, 128u + SIGKILL);
  EXPECT_THROW(P->Terminate(), EQuillException) << "nothing runs any more";
}

TEST(CreateProcessEnd, PlainModesWaitOrForget) {
  // No console options here: the launcher still waits for the end and passes on the exit code, but
  // there is no output to read.
  TKxCreateProcess Waiting(nullptr);
  TCpsRecorder R;
  R.Attach(&Waiting);
  Waiting.SetCommandLine("sh -c \"exit 5\"");
  Waiting.Run();
  EXPECT_EQ(Waiting.GetState(), psWaiting);
  ASSERT_TRUE(PumpUntilSynced([&] { return R.Terminations > 0; }));
  EXPECT_EQ(R.ExitCode, 5u);

  TKxCreateProcess Forget(nullptr);
  TCpsRecorder F;
  F.Attach(&Forget);
  // Without waiting, the state is psRunning instead of psWaiting. Terminate still works, but the
  // end is not reported.
  Forget.SetWaitForTerminate(false);
  Forget.SetCommandLine("sleep 30");
  Forget.Run();
  EXPECT_EQ(Forget.GetState(), psRunning);
  EXPECT_TRUE(Forget.Terminate());
  for (int I = 0; I < 20; ++I) CheckSynchronize(1), testsupport::Pump();
  EXPECT_EQ(F.Terminations, 0);
}

TEST(CreateProcessEnd, StopWaitingLeavesTheProcessRunningAndReportsNothing) {
  auto P = ConsoleProcess("sleep 30");
  TCpsRecorder R;
  R.Attach(P.get());
  P->Run();
  // The ID is read while the launcher still waits, because the test needs it after the launcher
  // has let go of the process.
  pid_t Pid = pid_t(P->ProcessID());
  P->StopWaiting();
  EXPECT_EQ(P->GetState(), psReady);
  for (int I = 0; I < 20; ++I) CheckSynchronize(1), testsupport::Pump();
  EXPECT_EQ(R.Terminations, 0);
  EXPECT_TRUE(CpsAlive(Pid));
  // The negative number signals the whole process group, which the child leads. The launcher no
  // longer ends it, so the test must, or the sleep would outlive the test.
  kill(-Pid, SIGKILL);
}

TEST(CreateProcessFree, FreeingTheLauncherMidRunEndsItsThreads) {
  // Output keeps coming while the launcher goes: every thread must stop and
  // nothing may call into the freed launcher afterwards.
  auto P = ConsoleProcess("yes", {coRedirect, coSeparateError});
  TCpsRecorder R;
  R.Attach(P.get());
  P->Run();
  // More than ten reads make sure that the output is in full flow when the launcher is freed.
  ASSERT_TRUE(PumpUntilSynced([&] { return R.Reads.size() > 10; }));
  P.reset();
  // Anything still queued for the freed launcher would be delivered here.
  for (int I = 0; I < 20; ++I) CheckSynchronize(1), testsupport::Pump();
  EXPECT_EQ(R.Terminations, 0);
}

TEST(CreateProcessFree, HandlersThatFreeTheLauncher) {
  {
    // Freed from a read handler, in the middle of a block with more lines.
    TKxCreateProcess* P = ConsoleProcess("printf \"a\\nb\\nc\\n\"").release();
    Integer Reads = 0;
    P->SetOnRead(TKxCPSReadEvent([&](TObject* Sender, const String&, bool) {
      ++Reads;
      delete static_cast<TKxCreateProcess*>(Sender);
    }));
    P->Run();
    ASSERT_TRUE(PumpUntilSynced([&] { return Reads > 0; }));
    for (int I = 0; I < 20; ++I) CheckSynchronize(1), testsupport::Pump();
    // Three lines were printed, but the launcher is gone after the first, so the other two must
    // not be reported.
    EXPECT_EQ(Reads, 1);
  }
  {
    TKxCreateProcess* P = ConsoleProcess("true").release();
    bool Ended = false;
    P->OnTerminate = TKxCPSTerminateEvent([&](TObject* Sender, Cardinal) {
      Ended = true;
      delete static_cast<TKxCreateProcess*>(Sender);
    });
    P->Run();
    ASSERT_TRUE(PumpUntilSynced([&] { return Ended; }));
  }
}

TEST(CreateProcessSetup, CommandLinesSplitWithoutAShellAndStartupRecord) {
  TKxCreateProcess P(nullptr);
  P.SetCommandLine("prog \"a b\" $HOME;x");
  // Quotes group words and are dropped, while "$HOME;x" stays as written because no shell expands
  // it.
  EXPECT_EQ(P.Arguments(), (std::vector<String>{"prog", "a b", "$HOME;x"}));
  P.SetApplicationName("  /bin/echo ");
  EXPECT_EQ(P.GetApplicationName(), "/bin/echo");
  // The application name is trimmed and takes the place of the first argument; with an empty
  // command line it is the only one.
  EXPECT_EQ(P.Arguments()[0], "/bin/echo");
  P.SetCommandLine("");
  EXPECT_EQ(P.Arguments(), (std::vector<String>{"/bin/echo"}));

  TKxCreateProcess Missing(nullptr);
  Missing.SetCommandLine("kx-no-such-program-here");
  // A program that cannot be started fails in Run itself, not through OnTerminate, and the
  // launcher stays ready.
  EXPECT_THROW(Missing.Run(), EOSError);
  EXPECT_EQ(Missing.GetState(), psReady);
  TKxCreateProcess Empty(nullptr);
  EXPECT_THROW(Empty.Run(), EQuillException);
  TKxCreateProcess Suspended(nullptr);
  Suspended.SetCommandLine("true");
  Suspended.SetCreationFlags({cfSuspended});
  EXPECT_THROW(Suspended.Run(), EQuillException) << "a flag that cannot work here says so";

  TKxCPSStartupInfo Info;
  EXPECT_EQ(Info.GetStartupInfo().Flags, 0u);
  // Position and window state count only when their default is switched off, which also sets the
  // matching bit in Flags. An untouched record therefore has Flags of 0.
  Info.DefaultPosition = false;
  Info.Left = 3;
  Info.DefaultWindowState = false;
  Info.ShowWindow = swMaximize;
  Info.ForceOffFeedback = true;
  TKxStartupRecord Rec = Info.GetStartupInfo();
  EXPECT_EQ(Rec.cb, 68u);
  EXPECT_EQ(Rec.Flags, STARTF_USEPOSITION | STARTF_USESHOWWINDOW | STARTF_FORCEOFFFEEDBACK);
  EXPECT_EQ(Rec.X, 3u);
  EXPECT_EQ(Rec.ShowWindow, 3);
  TKxCPSStartupInfo Copy;
  Copy.Assign(&Info);
  EXPECT_EQ(Copy.GetStartupInfo().Flags, Rec.Flags);
  EXPECT_EQ(KxPriorityClass(ppHigh), 0x80u);
  // The values of the flags are combined into one number: 0x200 and 0x8 give 0x208.
  EXPECT_EQ(KxCreationFlagsValue({cfNewProcGroup, cfDetached}), 0x208u);
}

TEST(CreateProcessEntries, ByIDWhatTheSystemAllows) {
  TKxProcessEntry Self(Cardinal(getpid()), "self", "");
  EXPECT_EQ(TKxProcessEntry::PriorityText(ppIdle), "Idle");
  // This program's own windows are known: a shown form is asked to close.
  std::unique_ptr<TForm> Form(CreateNewForm<TForm>(nullptr));
  Form->Show();
  EXPECT_TRUE(Self.Close(false));
  // Close only asks, so the form disappears once its messages have been handled.
  for (int I = 0; I < 5; ++I) testsupport::Pump();
  EXPECT_FALSE(Form->Visible());
  TKxProcessEntry Other(1, "init", "");
  EXPECT_THROW(Other.Close(false), EQuillException) << "another process's windows are unknown here";
  EXPECT_THROW(Self.GetSystemIconIndex(0), EQuillException);
  // The number lies far above the highest process ID Linux gives out, so no such process can
  // exist.
  TKxProcessEntry Gone(0x7ffffff0, "gone", "");
  EXPECT_THROW(Gone.Terminate(), EOSError);
}

TEST(CreateProcessConsole, AChildThatStopsReadingNeverBlocksWrite) {
  auto P = ConsoleProcess("sleep 30");
  P->Run();
  String Block(1024, 'a');
  // The pipe fills, then the queue: Write says no instead of waiting.
  Integer Accepted = 0;
  auto LastAccepted = std::chrono::steady_clock::now();
  // One refusal proves little, as the queue may still be draining into the pipe. The loop ends
  // when nothing was accepted for 150 ms, or at 1000 blocks, about a megabyte, if Write never
  // refuses.
  while (std::chrono::steady_clock::now() - LastAccepted < std::chrono::milliseconds(150) && Accepted < 1000) {
    if (P->Write(Block)) {
      ++Accepted;
      LastAccepted = std::chrono::steady_clock::now();
    }
    CheckSynchronize(1);
  }
  EXPECT_LT(Accepted, 1000) << "a pipe takes far less than a megabyte";
  EXPECT_FALSE(P->Write(Block));
  P->Terminate();
}

// Bytes the process has written so far (its I/O account).
long CpsWritten(Cardinal Pid) {
  // Gives -1 when the account cannot be opened, for instance because the process has gone, or has
  // no "wchar" line.
  FILE* F = fopen(("/proc/" + std::to_string(Pid) + "/io").c_str(), "r");
  if (!F) return -1;
  char Line[128];
  long W = -1;
  while (fgets(Line, sizeof Line, F))
    if (sscanf(Line, "wchar: %ld", &W) == 1) break;
  fclose(F);
  return W;
}

TEST(CreateProcessConsole, OutputBeyondTheOldBacklogLimitArrivesWhole) {
  auto P = ConsoleProcess("sh -c \"i=0; while [ $i -lt 3000 ]; do echo 0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789; i=$((i+1)); done\"");
  size_t Bytes = 0;
  bool Ended = false, Stalled = false;
  P->SetOnRawRead(TKxCPSRawReadEvent([&](TObject* Sender, const String& S) {
    Bytes += S.size();
    // Bytes are counted for each block, but only the first one holds up the GUI thread.
    if (Stalled) return;
    Stalled = true;
    // The GUI is busy while the child goes on writing: until the child has
    // ended or stopped (its pipe full), well past the 128 KB the old
    // backlog kept.
    Cardinal Pid = static_cast<TKxCreateProcess*>(Sender)->ProcessID();
    // No reading can be -2, so the first one never counts as unchanged.
    long Last = -2;
    for (int Same = 0, I = 0; Same < 3 && I < 200; ++I) {
      long Now = CpsWritten(Pid);
      // Three unchanged readings in a row mean that the child is blocked or gone; a vanished
      // process keeps giving -1. At most 200 rounds of 20 ms limit the wait to about 4 s.
      Same = Now == Last ? Same + 1 : 0;
      Last = Now;
      usleep(20000);
    }
  }));
  P->OnTerminate = TKxCPSTerminateEvent([&](TObject*, Cardinal) { Ended = true; });
  P->Run();
  ASSERT_TRUE(PumpUntilSynced([&] { return Ended; }));
  EXPECT_TRUE(Stalled);
  // Each of the 3000 lines is 100 digits and a line feed, 303000 bytes in all.
  EXPECT_EQ(Bytes, 3000u * 101u) << "nothing dropped, however far the GUI falls behind";
}

TEST(CreateProcessEnd, AnExitStatusTakenElsewhereIsNotReportedAsSuccess) {
  struct sigaction Ignore{}, Old{};
  Ignore.sa_handler = SIG_IGN;
  // With SIGCHLD ignored the system discards the exit status of children, so the launcher cannot
  // learn it and reports 0xFFFFFFFF rather than 0.
  sigaction(SIGCHLD, &Ignore, &Old);
  TKxCreateProcess P(nullptr);
  TCpsRecorder R;
  R.Attach(&P);
  P.SetCommandLine("true");
  P.Run();
  bool Ended = PumpUntilSynced([&] { return R.Terminations > 0; });
  // The old handler is put back before the assertion, which returns on failure and would leave the
  // signal ignored for later tests.
  sigaction(SIGCHLD, &Old, nullptr);
  ASSERT_TRUE(Ended);
  EXPECT_EQ(R.ExitCode, 0xFFFFFFFFu);
}
