/*
 * Runs real child processes through TProcess and checks what comes back: piped text, exit codes,
 * signals and errors. A test sets pipes, command, directory or environment first, then calls
 * Start, exchanges text through Write, ReadOutput or ReadAll, and asks for ExitCode after Wait;
 * the error tests show that the wrong order throws. Whether a process has really ended is also
 * checked from outside with ProcessIsRunning. The ShellExecute tests install a hook, put the old
 * one back, and check how a parameter string is split.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <chrono>

#include "Process.h"
#include "ProcessRunning.h"
#include "win/ShellAPI.h"

using namespace vcl;

namespace {

// Reads the output to its end (bounded, so a fault fails instead of hanging).
String ProcessTestDrain(TProcess& P) {
  // The two streams are joined, so text on a piped error stream would also upset the caller's
  // comparison.
  String Out, Err;
  EXPECT_TRUE(P.ReadAll(Out, Err, 10000));
  return Out + Err;
}

}  // namespace

TEST(ProcessPipes, CatEchoesInputAndShellReportsErrorAndExitCode) {
  TProcess Cat({"cat"});
  Cat.PipeInput = Cat.PipeOutput = true;
  Cat.Start();
  Cat.Write("one\ntwo\n");
  // The text may arrive in pieces that ReadOutput adds to Got, so the loop counts to 8 bytes: two
  // words of three letters and two newlines.
  String Got;
  // The answer arrives while cat still runs: reads wait for it, not for the end.
  while (Got.size() < 8 && Cat.ReadOutput(Got, 5000)) {
  }
  EXPECT_EQ(Got, "one\ntwo\n");
  EXPECT_TRUE(Cat.Running());
  // cat ends when its input does. Left open, the drain below would wait for output until its limit
  // of 10000 ms.
  Cat.CloseInput();
  EXPECT_EQ(ProcessTestDrain(Cat), "");
  ASSERT_TRUE(Cat.Wait(5000));
  EXPECT_TRUE(Cat.Exited());
  EXPECT_EQ(Cat.ExitCode(), 0);

  TProcess Sh;
  Sh.SetShellCommand("echo out; echo err >&2; exit 3");
  Sh.PipeOutput = Sh.PipeError = true;
  Sh.Start();
  String Out, Err;
  EXPECT_TRUE(Sh.ReadAll(Out, Err, 5000));
  EXPECT_EQ(Out, "out\n");
  EXPECT_EQ(Err, "err\n");
  ASSERT_TRUE(Sh.Wait(5000));
  EXPECT_EQ(Sh.ExitCode(), 3);
  EXPECT_EQ(Sh.ExitSignal(), 0);
  EXPECT_EQ(Sh.ReadOutput(Out), false) << "a closed pipe says so";

  TProcess Both;
  Both.SetShellCommand("echo a; echo b >&2");
  // Both streams share one pipe, which keeps the order in which the shell wrote a and b.
  Both.PipeOutput = Both.ErrorToOutput = true;
  Both.Start();
  EXPECT_EQ(ProcessTestDrain(Both), "a\nb\n");
}

TEST(ProcessPipes, ArgumentsReachTheProgramUnchangedWithoutAShell) {
  // Texts a shell would expand or split stay as they are.
  TProcess P({"printf", "%s|", "$HOME", "a b", "*", "; rm -rf x"});
  P.PipeOutput = true;
  P.Start();
  // printf repeats its format for each further argument, so the bars mark where one ends: "a b"
  // arrives as one argument, not two.
  EXPECT_EQ(ProcessTestDrain(P), "$HOME|a b|*|; rm -rf x|");
}

TEST(ProcessPipes, DirectoryEnvironmentAndNoLeakedDescriptors) {
  int Open = ::open("/dev/null", O_RDONLY);  // without close-on-exec
  // Numbers 0 to 2 are the standard streams, which the child has open anyway; only a higher one
  // can show a leak.
  ASSERT_GE(Open, 3);
  TProcess P;
  // $$ is the shell's own process id, so the child looks for the parent's descriptor number among
  // its own.
  P.SetShellCommand("pwd; echo \"$KX_PROBE\"; [ -e /proc/$$/fd/" + std::to_string(Open) + " ] && echo leaked; true");
  P.SetDirectory("/tmp");
  P.SetEnvironment({"KX_PROBE=set", "PATH=/usr/bin:/bin"});
  P.PipeOutput = true;
  P.Start();
  EXPECT_EQ(ProcessTestDrain(P), "/tmp\nset\n");
  ::close(Open);
}

TEST(ProcessErrors, StartAndAccessorsRefuseWhatCannotWork) {
  TProcess Missing({"kx-no-such-program-here"});
  try {
    Missing.Start();
    FAIL() << "started a missing program";
  } catch (const EOSError& E) {
    EXPECT_EQ(E.ErrorCode, Cardinal(ENOENT));
    EXPECT_NE(E.Message().find("kx-no-such-program-here"), String::npos);
  }
  EXPECT_FALSE(Missing.Started());
  TProcess BadPath({"/nonexistent/prog"});
  EXPECT_THROW(BadPath.Start(), EOSError);
  TProcess Empty;
  EXPECT_THROW(Empty.Start(), EInvalidOperation);
  // The explicit length keeps the zero byte in the string. A program's argument ends at its first
  // zero, so this one could not arrive whole.
  TProcess Nul({"echo", String("a\0b", 3)});
  EXPECT_THROW(Nul.Start(), EInvalidOperation);

  TProcess Sleeper({"sleep", "30"});
  // The test leaves sleep running, so the destructor has to end it; the short grace limits how
  // long that may take.
  Sleeper.TerminateGraceMs = 100;
  EXPECT_THROW(Sleeper.ExitCode(), EInvalidOperation) << "before the start";
  Sleeper.Start();
  EXPECT_THROW(Sleeper.Start(), EInvalidOperation);
  EXPECT_THROW(Sleeper.SetArguments({"true"}), EInvalidOperation);
  EXPECT_THROW(Sleeper.ExitCode(), EInvalidOperation) << "while it runs";
  EXPECT_THROW(Sleeper.Write("x"), EInvalidOperation) << "input not piped";
  EXPECT_FALSE(Sleeper.Wait(20));
  EXPECT_TRUE(Sleeper.Running());
}

TEST(ProcessErrors, WritingToAProcessThatClosedItsInputRaisesInsteadOfKilling) {
  TProcess P({"true"});
  P.PipeInput = true;
  P.Start();
  // true exits without reading. Once it has ended the pipe has no reader, so the write must fail
  // with EPIPE.
  ASSERT_TRUE(P.Wait(5000));
  try {
    P.Write(String(100000, 'x'));
    FAIL() << "the write succeeded";
  } catch (const EOSError& E) {
    EXPECT_EQ(E.ErrorCode, Cardinal(EPIPE));
  }
  // Such a write also raises SIGPIPE, which kills a process by default. If it were merely blocked
  // it would stay pending and strike on unblocking, so the pending set is checked too.
  sigset_t Pending;
  sigpending(&Pending);
  EXPECT_FALSE(sigismember(&Pending, SIGPIPE)) << "no SIGPIPE left waiting";
}

TEST(ProcessEnd, TerminateEndsWhatIgnoresTermAndWhatDoesNot) {
  // exec puts sleep in the shell's place, and SIGTERM ends it. The second shell ignores SIGTERM,
  // so Terminate has to go on to SIGKILL.
  struct TCase {
    const char* Command;
    Integer Signal;
  } Cases[] = {
      {"exec sleep 30", SIGTERM},
      {"trap '' TERM; echo ready; while :; do sleep 1; done", SIGKILL},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Command);
    TProcess P;
    P.SetShellCommand(C.Command);
    P.PipeOutput = true;
    P.Start();
    if (C.Signal == SIGKILL) {  // the trap is set once the shell says so
      // Without this wait SIGTERM could come before the trap and end the shell with the wrong
      // signal for this case.
      String Ready;
      while (Ready.empty() && P.ReadOutput(Ready, 5000)) {
      }
    }
    EXPECT_TRUE(P.Terminate(200));
    EXPECT_FALSE(P.Running());
    EXPECT_FALSE(P.Exited());
    EXPECT_EQ(P.ExitSignal(), C.Signal);
    // A death by signal is reported the way shells do it: SIGTERM is 15 and gives 143, SIGKILL is
    // 9 and gives 137.
    EXPECT_EQ(P.ExitCode(), 128 + C.Signal);
    EXPECT_FALSE(P.Terminate()) << "already ended";
    EXPECT_FALSE(P.Signal(SIGTERM));
  }
}

TEST(ProcessEnd, DestroyingARunningProcessEndsItsWholeGroup) {
  String Shell, Child;
  {
    TProcess P;
    // The background sleep holds the output pipe open after the shell.
    P.SetShellCommand("sleep 30 & echo $$ $!; wait");
    P.PipeOutput = true;
    P.TerminateGraceMs = 200;
    P.Start();
    String Got;
    while (Got.find('\n') == String::npos && P.ReadOutput(Got, 5000)) {
    }
    // The shell prints its own id and the sleep's. With "120 121\n" the blank is at 3 and the
    // second id takes 8 - 3 - 2 = 3 characters, leaving out the newline.
    size_t Blank = Got.find(' ');
    ASSERT_NE(Blank, String::npos) << Got;
    Shell = Got.substr(0, Blank);
    Child = Got.substr(Blank + 1, Got.size() - Blank - 2);
    ASSERT_TRUE(ProcessIsRunning(Child));
  }
  // The shell must be gone when the destructor returns; its orphaned child is polled for up to 200
  // times 5 ms, one second.
  EXPECT_FALSE(ProcessIsRunning(Shell));
  for (int I = 0; I < 200 && ProcessIsRunning(Child); ++I) ::usleep(5000);
  EXPECT_FALSE(ProcessIsRunning(Child)) << "the shell's child outlived the launcher";
}

TEST(ProcessRun, CollectsOutputOfLargeInputAndEndsWhatOverrunsItsTime) {
  String Input;
  for (int I = 0; I < 20000; ++I) Input += "line " + std::to_string(I) + "\n";  // beyond any pipe buffer
  String Out, Err;
  // Starts as true so that the check below proves that Run clears it.
  bool TimedOut = true;
  // cat answers while it is still being fed, so Run has to read between writes; writing everything
  // first would block both sides once the pipes are full.
  EXPECT_EQ(TProcess::Run({"cat"}, Input, Out, Err, 20000, &TimedOut), 0);
  EXPECT_FALSE(TimedOut);
  EXPECT_EQ(Out, Input);

  Out.clear();
  // Output from before the time limit is kept, and the end by SIGTERM shows as 128 + 15 = 143.
  EXPECT_EQ(TProcess::Run({"sh", "-c", "echo partial; exec sleep 30"}, "", Out, Err, 200, &TimedOut), 128 + SIGTERM);
  EXPECT_TRUE(TimedOut);
  EXPECT_EQ(Out, "partial\n");
}

TEST(ProcessRun, FindProgramLooksOnThePathOnlyForBareNames) {
  EXPECT_EQ(TProcess::FindProgram("sh", "/nonexistent:/bin"), "/bin/sh");
  EXPECT_EQ(TProcess::FindProgram("sh", "/nonexistent"), "");
  EXPECT_EQ(TProcess::FindProgram("/bin/sh"), "/bin/sh");
  EXPECT_EQ(TProcess::FindProgram("/etc/passwd"), "") << "not executable";
  EXPECT_EQ(TProcess::FindProgram(""), "");
}

TEST(ShellExecuteHook, CallsGoToTheInstalledHookAndTheDefaultComesBack) {
  struct TCall {
    HWND Wnd;
    String Op, File, Params, Dir;
    Integer Show;
  };
  std::vector<TCall> Calls;
  TShellExecuteHook Old = SetShellExecuteHook([&](HWND W, const String& Op, const String& F, const String& P,
                                                  const String& D, Integer S) -> HINSTANCE {
    Calls.push_back({W, Op, F, P, D, S});
    return 42;
  });
  EXPECT_EQ(ShellExecute(7, "open", "http://example.org/a b", "", "/tmp", 1), HINSTANCE(42));
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0].Wnd, HWND(7));
  EXPECT_EQ(Calls[0].Op, "open");
  EXPECT_EQ(Calls[0].File, "http://example.org/a b");
  EXPECT_EQ(Calls[0].Dir, "/tmp");
  EXPECT_EQ(Calls[0].Show, 1);
  // The hook refers to the local Calls. The count, still 1 at the end, shows that later calls no
  // longer reach it.
  SetShellExecuteHook(Old);
  // The default starts nothing for what it cannot handle.
  EXPECT_EQ(ShellExecute(0, "print", "/tmp/x.txt", "", "", 1), HINSTANCE(SE_ERR_NOASSOC));
  EXPECT_EQ(GetLastError(), SE_ERR_NOASSOC);
  EXPECT_EQ(ShellExecute(0, "open", "kx-no-such-program-here", "-x", "", 1), HINSTANCE(SE_ERR_FNF));
  EXPECT_EQ(ShellExecute(0, "open", "", "", "", 1), HINSTANCE(SE_ERR_FNF));
  EXPECT_EQ(Calls.size(), 1u);
}

TEST(ShellExecuteHook, ParametersSplitLikeACommandLineNotLikeAShell) {
  // Quotes group text and vanish, even inside a word, and an empty pair still makes an argument.
  // Backslashes are special only before a quote: one makes the quote literal, two give one
  // backslash and let the quote open a group.
  struct TCase {
    const char* Line;
    std::vector<String> Args;
  } Cases[] = {
      {"", {}},
      {"  a  b\tc ", {"a", "b", "c"}},
      {"\"a b\" c", {"a b", "c"}},
      {"x\"y z\"w", {"xy zw"}},
      {"\"\"", {""}},
      {"a\\\"b", {"a\"b"}},
      {"a\\\\\"b c\"", {"a\\b c"}},
      {"c:\\dir\\file", {"c:\\dir\\file"}},
      {"$HOME `id` ;|&", {"$HOME", "`id`", ";|&"}},
  };
  for (const TCase& C : Cases) EXPECT_EQ(SplitShellParameters(C.Line), C.Args) << C.Line;
}

TEST(ProcessEnd, AStatusReapedElsewhereIsReportedLostNotAsSuccess) {
  // With SIGCHLD ignored the kernel reaps children itself: the status is gone.
  struct sigaction Ignore{}, Old{};
  Ignore.sa_handler = SIG_IGN;
  sigaction(SIGCHLD, &Ignore, &Old);
  TProcess P({"sh", "-c", "exit 7"});
  P.Start();
  bool Ended = P.Wait(5000);
  // Restored before the assertions, so a failing one cannot leave SIGCHLD ignored for later tests.
  sigaction(SIGCHLD, &Old, nullptr);
  ASSERT_TRUE(Ended);
  EXPECT_FALSE(P.StatusKnown());
  EXPECT_THROW(P.ExitCode(), EOSError);
}
