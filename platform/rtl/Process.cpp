#include "Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

extern char** environ;

namespace vcl {

namespace {

[[noreturn]] void ProcRaiseError(int Code, const String& What) {
  EOSError E(What + ": " + std::strerror(Code));
  E.ErrorCode = Cardinal(Code);
  throw E;
}

void ProcCloseFd(int& Fd) {
  if (Fd >= 0) {
    ::close(Fd);
    Fd = -1;
  }
}

void ProcSetNonBlocking(int Fd) {
  int Flags = ::fcntl(Fd, F_GETFL);
  if (Flags >= 0) ::fcntl(Fd, F_SETFL, Flags | O_NONBLOCK);
}

// A pipe whose both ends close on exec; the child's end is put in place by
// the spawn's file actions (dup2 clears the flag on the copy).
void ProcMakePipe(int (&Fds)[2]) {
  if (::pipe2(Fds, O_CLOEXEC) != 0) ProcRaiseError(errno, "cannot create a pipe");
}

using TProcClock = std::chrono::steady_clock;

// Milliseconds left of a wait that started at Start; -1 without limit.
int ProcRemaining(TProcClock::time_point Start, Integer TimeoutMs) {
  if (TimeoutMs < 0) return -1;
  auto Spent = std::chrono::duration_cast<std::chrono::milliseconds>(TProcClock::now() - Start).count();
  return Spent >= TimeoutMs ? 0 : int(TimeoutMs - Spent);
}

int ProcPollOne(int Fd, short Events, int TimeoutMs) {
  pollfd P{Fd, Events, 0};
  for (;;) {
    int R = ::poll(&P, 1, TimeoutMs);
    if (R >= 0 || errno != EINTR) return R;
  }
}

bool ProcIsExecutableFile(const String& Path) {
  struct stat St;
  return ::stat(Path.c_str(), &St) == 0 && S_ISREG(St.st_mode) && ::access(Path.c_str(), X_OK) == 0;
}

// SIGPIPE blocked in this thread from construction to Restore, so a write
// to a reader that has gone fails with EPIPE instead of ending the program.
// Restore(Error) takes back the SIGPIPE a failed write left pending (not one
// that was pending before) and puts the thread's mask back.
class TProcSigPipeBlock {
 public:
  TProcSigPipeBlock() {
    sigemptyset(&FPipe);
    sigaddset(&FPipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &FPipe, &FOld);
    sigset_t Pending;
    sigpending(&Pending);
    FWasPending = sigismember(&Pending, SIGPIPE);
  }
  void Restore(int Error) {
    if (Error == EPIPE && !FWasPending) {
      timespec Zero{0, 0};
      ::sigtimedwait(&FPipe, nullptr, &Zero);
    }
    pthread_sigmask(SIG_SETMASK, &FOld, nullptr);
  }

 private:
  sigset_t FPipe, FOld;
  bool FWasPending;
};

}  // namespace

TProcess::TProcess() = default;

TProcess::TProcess(const std::vector<String>& Arguments) : FArguments(Arguments) {}

TProcess::~TProcess() {
  try {
    ProcCloseFd(FInput);
    if (Started() && !Reap(false)) Terminate();
  } catch (...) {
    // A destructor raises nothing; the descriptors still go below.
  }
  CloseAll();
}

void TProcess::CloseAll() {
  ProcCloseFd(FInput);
  ProcCloseFd(FOutput);
  ProcCloseFd(FError);
  ProcCloseFd(FPidFd);
}

void TProcess::SetArguments(const std::vector<String>& Value) {
  if (Started()) throw EInvalidOperation("the process has already been started");
  FArguments = Value;
}

void TProcess::SetShellCommand(const String& CommandLine) { SetArguments({"/bin/sh", "-c", CommandLine}); }

void TProcess::SetDirectory(const String& Value) {
  if (Started()) throw EInvalidOperation("the process has already been started");
  FDirectory = Value;
}

void TProcess::SetEnvironment(const std::vector<String>& Value) {
  if (Started()) throw EInvalidOperation("the process has already been started");
  FEnvironment = Value;
  FHasEnvironment = true;
}

void TProcess::ClearEnvironment() {
  if (Started()) throw EInvalidOperation("the process has already been started");
  FEnvironment.clear();
  FHasEnvironment = false;
}

String TProcess::FindProgram(const String& Program, const String& SearchPath) {
  if (Program.empty()) return String();
  if (Program.find('/') != String::npos) return ProcIsExecutableFile(Program) ? Program : String();
  String Path = SearchPath;
  if (Path.empty()) {
    const char* Env = ::getenv("PATH");
    Path = Env && *Env ? Env : "/usr/local/bin:/usr/bin:/bin";
  }
  size_t From = 0;
  for (;;) {
    size_t To = Path.find(':', From);
    String Dir = Path.substr(From, To == String::npos ? String::npos : To - From);
    if (Dir.empty()) Dir = ".";
    String Candidate = Dir + "/" + Program;
    if (ProcIsExecutableFile(Candidate)) return Candidate;
    if (To == String::npos) break;
    From = To + 1;
  }
  return String();
}

void TProcess::Start() {
  if (Started()) throw EInvalidOperation("the process has already been started");
  if (FArguments.empty() || FArguments[0].empty()) throw EInvalidOperation("no program to start");
  if (FArguments[0].find('\0') != String::npos) throw EInvalidOperation("the program name holds a NUL character");
  for (const String& A : FArguments)
    if (A.find('\0') != String::npos) throw EInvalidOperation("an argument holds a NUL character");

  // A bare name is looked up on PATH here, so that "not found" is told
  // apart from a program that fails; a path goes to the spawn as it stands
  // (relative to the working folder when one is set).
  String Program = FArguments[0];
  if (Program.find('/') == String::npos) {
    Program = FindProgram(Program);
    if (Program.empty()) ProcRaiseError(ENOENT, "program \"" + FArguments[0] + "\" not found on PATH");
  }

  int In[2] = {-1, -1}, Out[2] = {-1, -1}, Err[2] = {-1, -1};
  auto CloseLocal = [&] {
    for (int* P : {In, Out, Err}) {
      ProcCloseFd(P[0]);
      ProcCloseFd(P[1]);
    }
  };
  posix_spawn_file_actions_t Actions;
  posix_spawnattr_t Attr;
  posix_spawn_file_actions_init(&Actions);
  posix_spawnattr_init(&Attr);
  auto Cleanup = [&] {
    posix_spawn_file_actions_destroy(&Actions);
    posix_spawnattr_destroy(&Attr);
  };

  int Rc = 0;
  pid_t Pid = 0;
  try {
    if (PipeInput) ProcMakePipe(In);
    if (PipeOutput) ProcMakePipe(Out);
    if (PipeError && !ErrorToOutput) ProcMakePipe(Err);
    if (PipeInput) posix_spawn_file_actions_adddup2(&Actions, In[0], 0);
    if (PipeOutput) posix_spawn_file_actions_adddup2(&Actions, Out[1], 1);
    if (ErrorToOutput) {
      if (PipeOutput)
        posix_spawn_file_actions_adddup2(&Actions, Out[1], 2);
      else
        posix_spawn_file_actions_adddup2(&Actions, 1, 2);
    } else if (PipeError) {
      posix_spawn_file_actions_adddup2(&Actions, Err[1], 2);
    }
    // Nothing else the caller has open leaks into the child.
    posix_spawn_file_actions_addclosefrom_np(&Actions, 3);
    if (!FDirectory.empty()) posix_spawn_file_actions_addchdir_np(&Actions, FDirectory.c_str());

    short Flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    sigset_t Empty, All;
    sigemptyset(&Empty);
    sigfillset(&All);
    posix_spawnattr_setsigmask(&Attr, &Empty);
    posix_spawnattr_setsigdefault(&Attr, &All);
    if (NewProcessGroup) {
      Flags |= POSIX_SPAWN_SETPGROUP;
      posix_spawnattr_setpgroup(&Attr, 0);
    }
    posix_spawnattr_setflags(&Attr, Flags);

    std::vector<char*> Argv;
    for (String& A : FArguments) Argv.push_back(A.data());
    Argv.push_back(nullptr);
    std::vector<char*> Envp;
    char** Env = environ;
    if (FHasEnvironment) {
      for (String& E : FEnvironment) Envp.push_back(E.data());
      Envp.push_back(nullptr);
      Env = Envp.data();
    }
    Rc = ::posix_spawn(&Pid, Program.c_str(), &Actions, &Attr, Argv.data(), Env);
  } catch (...) {
    Cleanup();
    CloseLocal();
    throw;
  }
  Cleanup();
  if (Rc != 0) {
    CloseLocal();
    ProcRaiseError(Rc, "cannot start \"" + FArguments[0] + "\"");
  }

  FPid = Pid;
  FPidFd = int(::syscall(SYS_pidfd_open, Pid, 0));
  if (FPidFd >= 0) ::fcntl(FPidFd, F_SETFD, FD_CLOEXEC);
  ProcCloseFd(In[0]);
  ProcCloseFd(Out[1]);
  ProcCloseFd(Err[1]);
  FInput = In[1];
  FOutput = Out[0];
  FError = Err[0];
  for (int Fd : {FInput, FOutput, FError})
    if (Fd >= 0) ProcSetNonBlocking(Fd);
}

bool TProcess::Reap(bool Block) {
  std::lock_guard<std::mutex> L(FLock);
  if (FReaped) return true;
  if (FPid <= 0) return false;
  int Status = 0;
  pid_t R;
  do R = ::waitpid(FPid, &Status, Block ? 0 : WNOHANG);
  while (R < 0 && errno == EINTR);
  if (R == FPid) {
    FReaped = true;
    FStatus = Status;
    return true;
  }
  if (R < 0 && errno == ECHILD) {
    // Someone else reaped it (a SIGCHLD handler that ignores children):
    // the exit status is lost, the process is gone.
    FReaped = true;
    FLost = true;
    return true;
  }
  return false;
}

bool TProcess::StatusKnown() const {
  std::lock_guard<std::mutex> L(FLock);
  return FReaped && !FLost && !FDetached;
}

bool TProcess::Running() {
  if (!Started()) return false;
  return !Reap(false);
}

bool TProcess::Wait(Integer TimeoutMs) {
  if (!Started()) throw EInvalidOperation("the process has not been started");
  auto Start = TProcClock::now();
  int StepMs = 1;
  for (;;) {
    if (Reap(false)) return true;
    int Left = ProcRemaining(Start, TimeoutMs);
    if (Left == 0) return false;
    if (FPidFd >= 0) {
      ProcPollOne(FPidFd, POLLIN, Left);
    } else {
      // No process descriptor (an old kernel): look again in growing steps.
      int Nap = Left < 0 ? StepMs : std::min(StepMs, Left);
      std::this_thread::sleep_for(std::chrono::milliseconds(Nap));
      StepMs = std::min(StepMs * 2, 20);
    }
  }
}

bool TProcess::Exited() const {
  std::lock_guard<std::mutex> L(FLock);
  if (!FReaped) throw EInvalidOperation("the process has not ended");
  if (FDetached) throw EInvalidOperation("the process was detached: its end is not known");
  if (FLost) ProcRaiseError(ECHILD, "the exit status of the process was taken by someone else");
  return WIFEXITED(FStatus);
}

Integer TProcess::ExitCode() const {
  std::lock_guard<std::mutex> L(FLock);
  if (!FReaped) throw EInvalidOperation("the process has not ended");
  if (FDetached) throw EInvalidOperation("the process was detached: its end is not known");
  if (FLost) ProcRaiseError(ECHILD, "the exit status of the process was taken by someone else");
  if (WIFEXITED(FStatus)) return WEXITSTATUS(FStatus);
  if (WIFSIGNALED(FStatus)) return 128 + WTERMSIG(FStatus);
  return 0;
}

Integer TProcess::ExitSignal() const {
  std::lock_guard<std::mutex> L(FLock);
  if (!FReaped) throw EInvalidOperation("the process has not ended");
  if (FDetached) throw EInvalidOperation("the process was detached: its end is not known");
  if (FLost) ProcRaiseError(ECHILD, "the exit status of the process was taken by someone else");
  return WIFSIGNALED(FStatus) ? WTERMSIG(FStatus) : 0;
}

bool TProcess::Signal(Integer Sig) {
  // Under the lock: once reaped, the process id may belong to someone else.
  std::lock_guard<std::mutex> L(FLock);
  if (FPid <= 0 || FReaped) return false;
  if (NewProcessGroup && ::kill(-FPid, Sig) == 0) return true;
  return ::kill(FPid, Sig) == 0;
}

bool TProcess::EndedUnreaped() {
  std::lock_guard<std::mutex> L(FLock);
  if (FReaped || FPid <= 0) return true;
  siginfo_t Info{};
  int R;
  do R = ::waitid(P_PID, id_t(FPid), &Info, WEXITED | WNOHANG | WNOWAIT);
  while (R < 0 && errno == EINTR);
  return R < 0 || Info.si_pid == FPid;
}

bool TProcess::Terminate(Integer GraceMs) {
  if (!Started() || Reap(false)) return false;
  if (GraceMs < 0) GraceMs = TerminateGraceMs;
  Signal(SIGTERM);
  // The process is waited for without reaping it: while it is not reaped,
  // its number (and its group's) cannot go to another process.
  auto Start = TProcClock::now();
  int StepMs = 1;
  while (!EndedUnreaped()) {
    int Left = ProcRemaining(Start, GraceMs);
    if (Left == 0) break;
    if (FPidFd >= 0) {
      ProcPollOne(FPidFd, POLLIN, Left);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(StepMs, Left)));
      StepMs = std::min(StepMs * 2, 20);
    }
  }
  // Whatever still runs then, the process itself or what it started in its
  // group (a shell's child that ignores SIGTERM), ends now.
  Signal(SIGKILL);
  Wait(-1);
  return true;
}

void TProcess::Detach() {
  if (!Started()) throw EInvalidOperation("the process has not been started");
  CloseAll();
  std::lock_guard<std::mutex> L(FLock);
  if (!FReaped) {
    pid_t Pid = FPid;
    std::thread([Pid] {
      int Status;
      while (::waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
    // Reaped as far as this object knows: it no longer signals the id.
    FReaped = true;
    FStatus = 0;
  }
  FDetached = true;
}

void TProcess::Write(const String& Data) { Write(Data.data(), Integer(Data.size())); }

void TProcess::Write(const void* Data, Integer Count) {
  if (FInput < 0) throw EInvalidOperation("the process's input is not piped or has been closed");
  // A reader that has gone would raise SIGPIPE; it is blocked in this
  // thread for the write and a pending one taken back, so the caller gets
  // EPIPE instead of losing the program.
  TProcSigPipeBlock Block;
  const char* P = static_cast<const char*>(Data);
  int Error = 0;
  while (Count > 0) {
    ssize_t N = ::write(FInput, P, size_t(Count));
    if (N > 0) {
      P += N;
      Count -= Integer(N);
      continue;
    }
    if (N < 0 && errno == EINTR) continue;
    if (N < 0 && errno == EAGAIN) {
      ProcPollOne(FInput, POLLOUT, -1);
      continue;
    }
    Error = N < 0 ? errno : EIO;
    break;
  }
  Block.Restore(Error);
  if (Error) ProcRaiseError(Error, "cannot write to the process");
}

int TProcess::ReleaseInput() { return std::exchange(FInput, -1); }
int TProcess::ReleaseOutput() { return std::exchange(FOutput, -1); }
int TProcess::ReleaseError() { return std::exchange(FError, -1); }

void TProcess::CloseInput() { ProcCloseFd(FInput); }

Integer TProcess::ReadPipe(int& Fd, void* Buffer, Integer Count, Integer TimeoutMs) {
  if (Fd < 0) return -1;
  if (Count <= 0) return 0;
  if (TimeoutMs != 0 && ProcPollOne(Fd, POLLIN, TimeoutMs < 0 ? -1 : int(TimeoutMs)) == 0) return 0;
  for (;;) {
    ssize_t N = ::read(Fd, Buffer, size_t(Count));
    if (N > 0) return Integer(N);
    if (N == 0) {
      ProcCloseFd(Fd);
      return -1;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN) return 0;
    ProcRaiseError(errno, "cannot read from the process");
  }
}

Integer TProcess::ReadOutput(void* Buffer, Integer Count, Integer TimeoutMs) {
  return ReadPipe(FOutput, Buffer, Count, TimeoutMs);
}

Integer TProcess::ReadError(void* Buffer, Integer Count, Integer TimeoutMs) {
  return ReadPipe(FError, Buffer, Count, TimeoutMs);
}

namespace {
// Appends to Text what Read (a pipe's reader: buffer, count, timeout) has:
// the first block waited for up to TimeoutMs, the rest as far as it is
// there. False when reading failed.
template <class FRead>
bool AppendPipeText(String& Text, Integer TimeoutMs, FRead&& Read) {
  char Buf[4096];
  Integer N = Read(Buf, Integer(sizeof Buf), TimeoutMs);
  while (N > 0) {
    Text.append(Buf, size_t(N));
    N = Read(Buf, Integer(sizeof Buf), 0);
  }
  return N >= 0;
}
}  // namespace

bool TProcess::ReadOutput(String& Text, Integer TimeoutMs) {
  return AppendPipeText(Text, TimeoutMs, [this](void* B, Integer C, Integer T) { return ReadPipe(FOutput, B, C, T); });
}

bool TProcess::ReadError(String& Text, Integer TimeoutMs) {
  return AppendPipeText(Text, TimeoutMs, [this](void* B, Integer C, Integer T) { return ReadPipe(FError, B, C, T); });
}

bool TProcess::ReadAll(String& Output, String& Error, Integer TimeoutMs) {
  auto Start = TProcClock::now();
  for (;;) {
    pollfd P[2];
    nfds_t N = 0;
    if (FOutput >= 0) P[N++] = {FOutput, POLLIN, 0};
    if (FError >= 0) P[N++] = {FError, POLLIN, 0};
    if (N == 0) return true;
    int Left = ProcRemaining(Start, TimeoutMs);
    if (Left == 0 && TimeoutMs >= 0) {
      ReadOutput(Output);
      ReadError(Error);
      return FOutput < 0 && FError < 0;
    }
    int R = ::poll(P, N, Left);
    if (R < 0 && errno != EINTR) ProcRaiseError(errno, "cannot wait for the process's output");
    ReadOutput(Output);
    ReadError(Error);
  }
}

Integer TProcess::Run(const std::vector<String>& Arguments, const String& Input, String& Output, String& Error,
                      Integer TimeoutMs, bool* TimedOut) {
  TProcess P(Arguments);
  P.PipeInput = true;
  P.PipeOutput = true;
  P.PipeError = true;
  P.Start();
  if (TimedOut) *TimedOut = false;
  auto Start = TProcClock::now();
  size_t Written = 0;
  if (Input.empty()) P.CloseInput();
  // Input, output and error move together, so a child that answers before
  // it has read everything cannot stall on a full pipe.
  for (;;) {
    pollfd Fds[3];
    nfds_t N = 0;
    if (P.FInput >= 0) Fds[N++] = {P.FInput, POLLOUT, 0};
    if (P.FOutput >= 0) Fds[N++] = {P.FOutput, POLLIN, 0};
    if (P.FError >= 0) Fds[N++] = {P.FError, POLLIN, 0};
    if (N == 0) break;
    int Left = ProcRemaining(Start, TimeoutMs);
    if (Left == 0) {
      if (TimedOut) *TimedOut = true;
      break;
    }
    int R = ::poll(Fds, N, Left);
    if (R < 0 && errno != EINTR) ProcRaiseError(errno, "cannot wait for the process");
    if (P.FInput >= 0) {
      TProcSigPipeBlock Block;
      ssize_t W = ::write(P.FInput, Input.data() + Written, Input.size() - Written);
      int Code = W < 0 ? errno : 0;
      Block.Restore(Code);
      if (W > 0) Written += size_t(W);
      // The child closing its input early is its own business: it just
      // gets no more of it.
      if (Written >= Input.size() || (W < 0 && Code != EAGAIN && Code != EINTR)) P.CloseInput();
    }
    P.ReadOutput(Output);
    P.ReadError(Error);
  }
  if (TimedOut && *TimedOut) {
    P.Terminate();
  } else if (!P.Wait(ProcRemaining(Start, TimeoutMs))) {
    if (TimedOut) *TimedOut = true;
    P.Terminate();
  }
  P.ReadOutput(Output);
  P.ReadError(Error);
  return P.ExitCode();
}

}  // namespace vcl
