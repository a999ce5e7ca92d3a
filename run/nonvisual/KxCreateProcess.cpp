#include "KxCreateProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "KxNonVisualConst.h"
#include "KxSysUtils.h"
#include "Process.h"
#include "SysUtils.h"
#include "vcl/Forms.h"
#include "win/ShellAPI.h"

namespace kx {

VCL_ENUM(TKxProcessPriority, ppIdle, ppNormal, ppHigh, ppRealTime)
VCL_ENUM(TKxConsoleOption, coOwnerData, coRedirect, coSeparateError)
VCL_SET(TKxConsoleOptions, TKxConsoleOption)
VCL_ENUM(TKxCPSState, psReady, psRunning, psWaiting)
VCL_ENUM(TKxCPSFlag, cfDefaultErrorMode, cfNewConsole, cfNewProcGroup, cfSeparateWdm, cfSharedWdm, cfSuspended,
         cfUnicode, cfDetached)
VCL_SET(TKxCPSFlags, TKxCPSFlag)
VCL_ENUM(TKxCPSShowWindow, swHide, swMinimize, swMaximize, swNormal)

namespace {

// A pipe that wakes a worker out of its poll: stop requests and new input.
struct TCpsWake {
  int Fds[2] = {-1, -1};
  TCpsWake() {
    if (::pipe2(Fds, O_CLOEXEC | O_NONBLOCK) != 0) {
      EOSError E(String("cannot create a pipe: ") + std::strerror(errno));
      E.ErrorCode = Cardinal(errno);
      throw E;
    }
  }
  ~TCpsWake() {
    ::close(Fds[0]);
    ::close(Fds[1]);
  }
  void Signal() {
    char C = 1;
    (void)!::write(Fds[1], &C, 1);
  }
  void Drain() {
    char Buf[64];
    while (::read(Fds[0], Buf, sizeof Buf) > 0) {
    }
  }
};

int CpsPoll(pollfd* P, nfds_t N, int Timeout) {
  for (;;) {
    int R = ::poll(P, N, Timeout);
    if (R >= 0 || errno != EINTR) return R;
  }
}

Cardinal CpsExitCode(TProcess& P) { return P.StatusKnown() ? Cardinal(P.ExitCode()) : Cardinal(0xFFFFFFFF); }

}  // namespace

// ---------------------------------------------------------------------------
// Worker threads
// ---------------------------------------------------------------------------
// Waits for the end of the process or a stop request.
class TKxWaitForProcessThread : public TThread {
 public:
  explicit TKxWaitForProcessThread(TProcess* AProcess) : TThread(true), FProcess(AProcess) {}
  ~TKxWaitForProcessThread() override {
    Terminate();
    if (!Suspended()) WaitFor();
  }
  Cardinal ExitCode = 0;

 protected:
  void TerminatedSet() override { FWake.Signal(); }
  // One turn of the wait: true when the thread is done.
  virtual bool Turn(pollfd* Extra, nfds_t ExtraCount) { return false; }
  virtual nfds_t ExtraFds(pollfd* Extra) { return 0; }
  void Execute() override {
    for (;;) {
      pollfd P[3];
      P[0] = {FWake.Fds[0], POLLIN, 0};
      nfds_t N = 1;
      int ProcessFd = FProcess->ProcessHandle();
      if (ProcessFd >= 0) P[N++] = {ProcessFd, POLLIN, 0};
      nfds_t First = N;
      N += ExtraFds(P + First);
      // Without a process descriptor the end is looked for every 20 ms.
      CpsPoll(P, N, ProcessFd >= 0 ? -1 : 20);
      if (P[0].revents) FWake.Drain();
      if (Terminated()) {
        ExitCode = 0xFFFFFFFF;
        return;
      }
      if (!FProcess->Running()) {
        // What the process left in its input buffer goes nowhere now.
        ExitCode = CpsExitCode(*FProcess);
        return;
      }
      if (Turn(P + First, N - First)) return;
    }
  }

  TProcess* FProcess;
  TCpsWake FWake;
};

// The wait thread of a console: also writes the queued input to the child.
class TKxConsoleThread : public TKxWaitForProcessThread {
 public:
  TKxConsoleThread(TProcess* AProcess, int InputFd) : TKxWaitForProcessThread(AProcess), FInput(InputFd) {}
  ~TKxConsoleThread() override {
    Terminate();
    if (!Suspended()) WaitFor();
    if (FInput >= 0) ::close(FInput);
  }
  // GUI thread: never waits for the pipe, only for the short lock.
  bool Queue(const String& S) {
    {
      std::lock_guard<std::mutex> L(FLock);
      if (FInput < 0 || FCloseAsked) return false;
      if (Integer(S.size() + FBuffer.size()) > TKxCreateProcess::InputBufferSize) return false;
      FBuffer += S;
    }
    FWake.Signal();
    return true;
  }
  // Closes the input once what was queued has been written.
  void CloseInput() {
    {
      std::lock_guard<std::mutex> L(FLock);
      FCloseAsked = true;
    }
    FWake.Signal();
  }
  bool InputOpen() {
    std::lock_guard<std::mutex> L(FLock);
    return FInput >= 0 && !FCloseAsked;
  }

 protected:
  nfds_t ExtraFds(pollfd* Extra) override {
    std::lock_guard<std::mutex> L(FLock);
    if (FInput < 0) return 0;
    if (FBuffer.empty()) {
      if (FCloseAsked) {
        ::close(FInput);
        FInput = -1;
      }
      return 0;
    }
    Extra[0] = {FInput, POLLOUT, 0};
    return 1;
  }
  bool Turn(pollfd* Extra, nfds_t Count) override {
    if (Count == 0 || !Extra[0].revents) return false;
    String Chunk;
    int Fd;
    {
      std::lock_guard<std::mutex> L(FLock);
      Chunk = FBuffer;
      Fd = FInput;
    }
    if (Fd < 0 || Chunk.empty()) return false;
    // The write runs outside the lock (the GUI's Write never waits for the
    // pipe); only this thread writes or closes the descriptor.
    sigset_t Pipe, Old;
    sigemptyset(&Pipe);
    sigaddset(&Pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &Pipe, &Old);
    ssize_t N = ::write(Fd, Chunk.data(), Chunk.size());
    int Code = N < 0 ? errno : 0;
    if (Code == EPIPE) {
      timespec Zero{0, 0};
      ::sigtimedwait(&Pipe, nullptr, &Zero);
    }
    pthread_sigmask(SIG_SETMASK, &Old, nullptr);
    std::lock_guard<std::mutex> L(FLock);
    if (N > 0) FBuffer.erase(0, size_t(N));
    if (Code == EPIPE || (Code != 0 && Code != EAGAIN && Code != EINTR)) {
      // The child closed its input: what is queued cannot go anywhere.
      ::close(FInput);
      FInput = -1;
      FBuffer.clear();
    }
    return false;
  }

 private:
  std::mutex FLock;
  int FInput;
  String FBuffer;  // under FLock
  bool FCloseAsked = false;  // under FLock
};

// Reads one pipe and hands every block to the GUI thread.
class TKxReadThread : public TThread {
 public:
  TKxReadThread(TKxReader* AReader, int Fd) : TThread(true), FReader(AReader), FFd(Fd) {}
  ~TKxReadThread() override {
    Terminate();
    // A thread left to free itself is past its work when it gets here.
    if (!Suspended() && !FreeOnTerminate()) WaitFor();
    if (FFd >= 0) ::close(FFd);
  }
  // Stops reading; the thread closes its end of the pipe.
  void CloseRead() {
    FCloseAsked = true;
    FWake.Signal();
  }

 protected:
  void TerminatedSet() override { FWake.Signal(); }
  void Execute() override {
    char Block[1024];
    while (!Terminated() && !FCloseAsked) {
      pollfd P[2] = {{FFd, POLLIN, 0}, {FWake.Fds[0], POLLIN, 0}};
      CpsPoll(P, 2, -1);
      if (P[1].revents) FWake.Drain();
      if (Terminated() || FCloseAsked) break;
      if (!P[0].revents) continue;
      ssize_t N = ::read(FFd, Block, sizeof Block);
      if (N == 0) break;
      if (N < 0) {
        if (errno == EAGAIN || errno == EINTR) continue;
        break;
      }
      String S(Block, size_t(N));
      // The GUI takes the block before the next is read: a GUI that falls
      // behind slows the child down, nothing is dropped.
      Synchronize(TThreadMethod([this, S] {
        if (!Terminated()) Deliver(S);
      }));
    }
    ::close(FFd);
    FFd = -1;
  }

 private:
  void Deliver(const String& S) {
    TKxCreateProcess* Owner = FReader->FOwner;
    std::shared_ptr<bool> Alive = Owner->FAlive;
    FReader->FDelivering = true;
    try {
      FReader->ParseBlock(S);
    } catch (...) {
      if (*Alive && Application) Application->HandleException(Owner);
    }
    // A handler may have freed the launcher and this reader with it.
    if (*Alive) FReader->FDelivering = false;
  }
  TKxReader* FReader;
  int FFd;
  std::atomic<bool> FCloseAsked{false};
  TCpsWake FWake;
};

// ---------------------------------------------------------------------------
// Values of the OS
// ---------------------------------------------------------------------------
Cardinal KxPriorityClass(TKxProcessPriority Priority) {
  static const Cardinal Classes[] = {0x40, 0x20, 0x80, 0x100};
  return Classes[Priority];
}

Cardinal KxCreationFlagsValue(TKxCPSFlags Flags) {
  static const Cardinal Values[] = {0x04000000, 0x10, 0x200, 0x800, 0x1000, 0x4, 0x400, 0x8};
  Cardinal R = 0;
  for (int F = cfDefaultErrorMode; F <= cfDetached; ++F)
    if (Flags.Contains(TKxCPSFlag(F))) R |= Values[F];
  return R;
}

// ---------------------------------------------------------------------------
// Start-up information
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxCPSStartupInfo, TPersistent, &DefaultFactory<TKxCPSStartupInfo>, {
  using S = TKxCPSStartupInfo;
  Published<S>(Rec)
      .Prop("Desktop", &S::Desktop)
      .Prop("Title", &S::Title)
      .Prop("Left", &S::Left).Default(0)
      .Prop("Top", &S::Top).Default(0)
      .Prop("DefaultPosition", &S::DefaultPosition).Default(1)
      .Prop("Width", &S::Width).Default(0)
      .Prop("Height", &S::Height).Default(0)
      .Prop("DefaultSize", &S::DefaultSize).Default(1)
      .Prop("ShowWindow", &S::ShowWindow).Default(swNormal)
      .Prop("DefaultWindowState", &S::DefaultWindowState).Default(1)
      .Prop("ForceOnFeedback", &S::ForceOnFeedback).Default(0)
      .Prop("ForceOffFeedback", &S::ForceOffFeedback).Default(0);
})

void TKxCPSStartupInfo::AssignTo(TPersistent* Dest) {
  auto* D = dynamic_cast<TKxCPSStartupInfo*>(Dest);
  if (!D) {
    TPersistent::AssignTo(Dest);
    return;
  }
  D->Desktop = Desktop;
  D->Title = Title;
  D->Left = Left;
  D->Top = Top;
  D->DefaultPosition = DefaultPosition;
  D->Width = Width;
  D->Height = Height;
  D->DefaultSize = DefaultSize;
  D->ShowWindow = ShowWindow;
  D->DefaultWindowState = DefaultWindowState;
  D->ForceOnFeedback = ForceOnFeedback;
  D->ForceOffFeedback = ForceOffFeedback;
}

TKxStartupRecord TKxCPSStartupInfo::GetStartupInfo() const {
  static const Word Shows[] = {0, 2, 3, 1};
  TKxStartupRecord R;
  R.cb = 68;
  R.Desktop = Desktop;
  R.Title = Title;
  if (!DefaultPosition) {
    R.X = Cardinal(Left);
    R.Y = Cardinal(Top);
    R.Flags |= STARTF_USEPOSITION;
  }
  if (!DefaultSize) {
    R.XSize = Cardinal(Width);
    R.YSize = Cardinal(Height);
    R.Flags |= STARTF_USESIZE;
  }
  if (!DefaultWindowState) {
    R.ShowWindow = Shows[ShowWindow];
    R.Flags |= STARTF_USESHOWWINDOW;
  }
  if (ForceOnFeedback) R.Flags |= STARTF_FORCEONFEEDBACK;
  if (ForceOffFeedback) R.Flags |= STARTF_FORCEOFFFEEDBACK;
  return R;
}

// ---------------------------------------------------------------------------
// Readers
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxBaseReader, TObject, nullptr, {})
VCL_CLASS_EX(TKxReader, TKxBaseReader, nullptr, {})

TKxBaseReader::TKxBaseReader(TKxCreateProcess* AOwner) : FOwner(AOwner), FConsoleOutput(new TStringList) {}
TKxBaseReader::~TKxBaseReader() = default;
TKxReader::TKxReader(TKxCreateProcess* AOwner) : TKxBaseReader(AOwner) {}
TKxReader::~TKxReader() = default;

void TKxReader::Start(int ReadFd) {
  ++FRun;
  FPendingError = nullptr;
  FNewLine = true;
  ClearLine();
  FCursor = 0;
  FOwner->GetHandle();
  FThread.reset(new TKxReadThread(this, ReadFd));
  FThread->SetPriority(tpLower);
  FThread->SetOnTerminate(TNotifyEvent([this](TObject* Sender) { ThreadTerminated(Sender); }));
  FThread->Start();
}

String& TKxReader::Line() {
  if (FLine.use_count() > 1) FLine = std::make_shared<String>(*FLine);
  return *FLine;
}

void TKxReader::ClearLine() {
  if (FLine.use_count() > 1) FLine = std::make_shared<String>();
  else FLine->clear();
  FChangedFrom = SIZE_MAX;
  FChangedTo = 0;
  FShownData = nullptr;
}

void TKxReader::WriteRun(const char* P, Integer K) {
  if (K <= 0) return;
  String& L = Line();
  FChangedFrom = std::min({FChangedFrom, size_t(FCursor), L.size()});
  if (Integer(L.size()) < FCursor + K) L.resize(size_t(FCursor + K), ' ');
  L.replace(size_t(FCursor), size_t(K), P, size_t(K));
  FCursor += K;
  FChangedTo = std::max(FChangedTo, size_t(FCursor));
}

bool TKxReader::ReportLine(bool Ended) {
  if (!FOwner->GetConsoleOptions().Contains(coOwnerData)) {
    TStringList* Out = FConsoleOutput.get();
    const String& L = *FLine;
    if (FNewLine || Out->Count() == 0) {
      Out->Add(L);
      FShownData = nullptr;
    } else {
      // Only what changed is copied, unless the last line is no longer the
      // copy this reader keeps up to date.
      Out->EditString(Out->Count() - 1, [&](String& Shown) {
        if (Shown.data() == FShownData && Shown.size() == FShownSize && Shown.size() <= L.size()) {
          Shown.resize(L.size());
          if (FChangedFrom < FChangedTo)
            Shown.replace(FChangedFrom, FChangedTo - FChangedFrom, L, FChangedFrom, FChangedTo - FChangedFrom);
        } else {
          Shown = L;
        }
        FShownData = Shown.data();
        FShownSize = Shown.size();
      });
    }
    FChangedFrom = SIZE_MAX;
    FChangedTo = 0;
  }
  if (TKxCPSReadEvent Handler = OnRead) {
    std::shared_ptr<bool> Alive = FOwner->FAlive;
    Cardinal Run = FRun;
    // Kept alive and unchanged for the handler, also when it frees the
    // launcher or feeds the reader more.
    const std::shared_ptr<String> Shared = FLine;
    try {
      Handler(FOwner, *Shared, FNewLine);
    } catch (...) {
      if (!*Alive) return false;
      // The line is over all the same (the next one must not be glued to
      // it); the error is raised once the whole block is parsed.
      KeepError();
    }
    // Freed, or the run stopped (maybe the next started): the rest is not
    // this reader's any more.
    if (!*Alive || FRun != Run) return false;
  }
  if (Ended) {
    ClearLine();
    FCursor = 0;
  }
  FNewLine = Ended;
  return true;
}

void TKxReader::KeepError() {
  if (!FPendingError) FPendingError = std::current_exception();
}

void TKxReader::RaisePending() {
  if (std::exception_ptr E = std::exchange(FPendingError, nullptr)) std::rethrow_exception(E);
}

void TKxReader::ParseBlock(const String& Block) {
  if (TKxCPSRawReadEvent Handler = OnRawRead) {
    std::shared_ptr<bool> Alive = FOwner->FAlive;
    Cardinal Run = FRun;
    try {
      Handler(FOwner, Block);
    } catch (...) {
      if (!*Alive) return;
      KeepError();  // the block's lines still come
    }
    if (!*Alive || FRun != Run) return;
  }
  String B = Block;
  size_t RunStart = 0;
  for (size_t I = 0; I < B.size(); ++I) {
    unsigned char C = static_cast<unsigned char>(B[I]);
    if (C == 0 || C == 7) {
      B[I] = ' ';
      continue;
    }
    if (C != 8 && C != 9 && C != 10 && C != 13) continue;
    WriteRun(B.data() + RunStart, Integer(I - RunStart));
    switch (C) {
      case 8:
        if (FCursor > 0) --FCursor;
        break;
      case 9:
        WriteRun("        ", 8);
        break;
      case 10:
        if (!ReportLine(true)) return;
        break;
      case 13:
        FCursor = 0;
        break;
    }
    RunStart = I + 1;
  }
  WriteRun(B.data() + RunStart, Integer(B.size() - RunStart));
  if (ReportLine(false)) RaisePending();
}

void TKxReader::FlushLine() {
  if (!FLine->empty() && ReportLine(false)) RaisePending();
}

void TKxReader::ThreadTerminated(TObject* Sender) {
  if (FOwner->FDestroying || FOwner->FStopping || !FThread) return;
  std::shared_ptr<bool> Alive = FOwner->FAlive;
  FDelivering = true;
  try {
    FlushLine();
  } catch (...) {
    if (*Alive && Application) Application->HandleException(FOwner);
  }
  if (!*Alive) return;
  FDelivering = false;
  // The thread object is still returning from this call: it is freed on
  // the next turn of the message loop.
  FOwner->FFinished.push_back(std::move(FThread));
  FOwner->PostThreadEnded();
}

// ---------------------------------------------------------------------------
// The launcher
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxCreateProcess, TKxComponent, &DefaultFactory<TKxCreateProcess>, {
  using C = TKxCreateProcess;
  Published<C>(Rec)
      .Prop("ApplicationName", &C::GetApplicationName, &C::SetApplicationName)
      .Prop("CommandLine", &C::GetCommandLine, &C::SetCommandLine)
      .Prop("CreationFlags", &C::GetCreationFlags, &C::SetCreationFlags).Default(0)
      .Prop("CurrentDirectory", &C::GetCurrentDirectory, &C::SetCurrentDirectory)
      .Prop("Environment", &C::GetEnvironment, &C::SetEnvironment)
      .Prop("Priority", &C::GetPriority, &C::SetPriority).Default(ppNormal)
      .Prop("StartupInfo", &C::GetStartupInfo, &C::SetStartupInfo)
      .Prop("WaitForTerminate", &C::GetWaitForTerminate, &C::SetWaitForTerminate).Default(1)
      .Prop("ConsoleOptions", &C::GetConsoleOptions, &C::SetConsoleOptions).Default(1 << coOwnerData)
      .Prop("OnTerminate", &C::OnTerminate)
      .Prop("OnRead", &C::GetOnRead, &C::SetOnRead)
      .Prop("OnRawRead", &C::GetOnRawRead, &C::SetOnRawRead)
      .Prop("OnErrorRead", &C::GetOnErrorRead, &C::SetOnErrorRead)
      .Prop("OnErrorRawRead", &C::GetOnErrorRawRead, &C::SetOnErrorRawRead);
})

TKxCreateProcess::TKxCreateProcess(TComponent* AOwner)
    : TKxComponent(AOwner),
      FEnvironment(new TStringList),
      FStartupInfo(new TKxCPSStartupInfo),
      FOutputReader(new TKxReader(this)),
      FErrorReader(new TKxReader(this)) {}

TKxCreateProcess::~TKxCreateProcess() {
  *FAlive = false;
  try {
    TerminateWaitThread();
  } catch (...) {
  }
  FDestroying = true;
  FFinished.clear();
  if (FProcess) {
    // The process is not ours to end: it goes on without us.
    if (FProcess->Running()) FProcess->Detach();
    FProcess.reset();
  }
  if (FRunningFd >= 0) ::close(FRunningFd);
  if (FHandle) DeallocateHWndEx(FHandle);
}

void TKxCreateProcess::SetApplicationName(const String& Value) { FApplicationName = Trim(Value); }
void TKxCreateProcess::SetCurrentDirectory(const String& Value) { FCurrentDirectory = Trim(Value); }
void TKxCreateProcess::SetEnvironment(TStrings* Value) { FEnvironment->Assign(Value); }
void TKxCreateProcess::SetStartupInfo(TKxCPSStartupInfo* Value) { FStartupInfo->Assign(Value); }

void TKxCreateProcess::SetWaitForTerminate(bool Value) {
  GotoReadyState();
  FWaitForTerminate = Value;
}

HWND TKxCreateProcess::GetHandle() {
  if (!FHandle) FHandle = AllocateHWndEx(TWndMethod([this](TMessage& M) { WndProc(M); }));
  return FHandle;
}

std::vector<String> TKxCreateProcess::Arguments() const {
  std::vector<String> Args = SplitShellParameters(FCommandLine);
  // A module name replaces the command line's first word (which names the
  // program by custom); the rest of the command line are its arguments.
  if (!FApplicationName.empty()) {
    if (Args.empty())
      Args.push_back(FApplicationName);
    else
      Args[0] = FApplicationName;
  }
  return Args;
}

void TKxCreateProcess::CheckReady() {
  if (FState != psReady) throw EQuillException(RsEProcessIsRunning);
}

void TKxCreateProcess::CheckRunning() {
  if (FState == psReady) throw EQuillException(RsEProcessNotRunning);
}

void TKxCreateProcess::CheckNotWaiting() {
  if (FState == psWaiting && FPendingThreads > 0) throw EQuillException(RsEProcessIsRunning);
}

void TKxCreateProcess::GotoReadyState() {
  CheckNotWaiting();
  FState = psReady;
  FPendingThreads = 0;
  if (FRunningFd >= 0) {
    ::close(FRunningFd);
    FRunningFd = -1;
  }
  if (FProcess) {
    // A process started without waiting is forgotten, not ended.
    if (FProcess->Running()) FProcess->Detach();
    FProcess.reset();
  }
}

void TKxCreateProcess::GotoRunningState() {
  CheckReady();
  FState = psRunning;
}

void TKxCreateProcess::GotoWaitState(Integer Count) {
  CheckReady();
  FPendingThreads = Count;
  FState = psWaiting;
}

void TKxCreateProcess::PostThreadEnded() {
  // The run's number goes along, so that an end notice of a run that was
  // stopped cannot count against the next one.
  PostMessage(GetHandle(), CPS_THREADEND, WPARAM(FRunSerial), 0);
}

void TKxCreateProcess::Run() {
  GotoReadyState();
  ReapFinishedThreads();
  FProcessID = 0;
  if (FCreationFlags.Contains(cfSuspended))
    throw EQuillException(Format(RsEProcessFlagUnsupported, {String("cfSuspended")}));
  std::vector<String> Args = Arguments();
  if (Args.empty()) throw EQuillException(RsEProcessNoProgram);

  FLastStartup = FStartupInfo->GetStartupInfo();
  bool Console = FConsoleOptions.Contains(coRedirect);
  bool SeparateError = Console && FConsoleOptions.Contains(coSeparateError);
  if (Console) FLastStartup.Flags |= STARTF_USESTDHANDLES;

  std::unique_ptr<TProcess> P(new TProcess(Args));
  P->SetDirectory(FCurrentDirectory);
  if (FEnvironment->Count() > 0) {
    std::vector<String> Env;
    for (Integer I = 0; I < FEnvironment->Count(); ++I) Env.push_back(FEnvironment->Strings(I));
    P->SetEnvironment(Env);
  }
  P->PipeInput = P->PipeOutput = Console;
  P->PipeError = SeparateError;
  P->ErrorToOutput = Console && !SeparateError;
  P->Start();  // EOSError when the program cannot be started; still ready
  if (FPriority != ppNormal) {
    static const int Nice[] = {19, 0, -10, -20};
    if (::setpriority(PRIO_PROCESS, id_t(P->ProcessID()), Nice[FPriority]) != 0) {
      int Code = errno;
      P->Terminate(0);
      EOSError E(Format(RsEProcessPriority, {TKxProcessEntry::PriorityText(FPriority), String(std::strerror(Code))}));
      E.ErrorCode = Cardinal(Code);
      throw E;
    }
  }
  FProcessID = Cardinal(P->ProcessID());
  FExitCode = 0;
  ++FRunSerial;
  FProcess = std::move(P);
  GetHandle();

  auto StartWaiter = [this](TKxWaitForProcessThread* T) {
    FWaitThread.reset(T);
    T->SetPriority(tpLower);
    T->SetOnTerminate(TNotifyEvent([this](TObject* Sender) { WaitThreadTerminated(Sender); }));
    T->Start();
  };
  if (Console) {
    GotoWaitState(SeparateError ? 3 : 2);
    int In = FProcess->ReleaseInput(), Out = FProcess->ReleaseOutput(), Err = FProcess->ReleaseError();
    StartWaiter(new TKxConsoleThread(FProcess.get(), In));
    FOutputReader->Start(Out);
    if (SeparateError) FErrorReader->Start(Err);
  } else if (FWaitForTerminate) {
    GotoWaitState(1);
    StartWaiter(new TKxWaitForProcessThread(FProcess.get()));
  } else {
    GotoRunningState();
    // Left to itself: a helper reaps it when it ends, so it never stays a
    // zombie; a descriptor of it is kept to end it by ID, which cannot hit
    // a later process that got the same number.
    int Fd = FProcess->ProcessHandle();
    FRunningFd = Fd >= 0 ? ::fcntl(Fd, F_DUPFD_CLOEXEC, 0) : -1;
    FProcess->Detach();
    FProcess.reset();
  }
}

void TKxCreateProcess::WaitThreadTerminated(TObject* Sender) {
  if (FDestroying || FStopping || !FWaitThread) return;
  FExitCode = FWaitThread->ExitCode;
  FFinished.push_back(std::move(FWaitThread));
  PostThreadEnded();
}

void TKxCreateProcess::HandleThreadTerminated() {
  if (FState != psWaiting) return;
  if (--FPendingThreads > 0) return;
  ReapFinishedThreads();
  GotoReadyState();
  if (auto Handler = OnTerminate) Handler(this, FExitCode);
}

void TKxCreateProcess::ReapFinishedThreads() { FFinished.clear(); }

void TKxCreateProcess::WndProc(TMessage& Message) {
  try {
    if (Message.Msg == CPS_THREADEND) {
      if (Message.WParam == WPARAM(FRunSerial)) HandleThreadTerminated();
      return;
    }
    Message.Result = DefWindowProc(FHandle, Message.Msg, Message.WParam, Message.LParam);
  } catch (...) {
    if (Application) Application->HandleException(this);
  }
}

void TKxCreateProcess::TerminateWaitThread() {
  if (FState != psWaiting) return;
  // Threads stopped here report nothing: every thread of the run loses its
  // end handler and is told to stop before any of them is waited for (a
  // wait runs the calls threads have handed to the GUI, and a block or an
  // end notice of this run found there must do nothing).
  std::vector<TThread*> Waited;
  auto Tell = [](TThread* T) {
    T->SetOnTerminate(nullptr);
    T->Terminate();
  };
  if (FWaitThread) {
    Tell(FWaitThread.get());
    Waited.push_back(FWaitThread.get());
  }
  for (TKxReader* R : {FOutputReader.get(), FErrorReader.get()}) {
    ++R->FRun;  // a block being parsed now belongs to a stopped run
    if (!R->FThread) continue;
    Tell(R->FThread.get());
    if (R->FDelivering) {
      // A handler of this reader's block stops the run: its thread waits
      // for that very call, so it is left to end and free itself.
      TThread* T = R->FThread.release();
      T->SetFreeOnTerminate(true);
      R->FDelivering = false;
    } else {
      Waited.push_back(R->FThread.get());
    }
  }
  FStopping = true;
  try {
    for (TThread* T : Waited) T->WaitFor();
  } catch (...) {
    FStopping = false;
    throw;
  }
  FStopping = false;
  FWaitThread.reset();
  FOutputReader->FThread.reset();
  FErrorReader->FThread.reset();
  FFinished.clear();
  FPendingThreads = 0;
  ++FRunSerial;  // end notices already posted are for a run that is over
  GotoReadyState();
}

void TKxCreateProcess::StopWaiting() { TerminateWaitThread(); }

bool TKxCreateProcess::Terminate() {
  CheckRunning();
  // Through the process object: its ID cannot have gone to another
  // process while it is not reaped.
  if (FProcess) return FProcess->Signal(SIGKILL);
  // A process left to itself: false once it has ended (and been reaped).
  if (FRunningFd < 0 || ::syscall(SYS_pidfd_send_signal, FRunningFd, 0, nullptr, 0) != 0) return false;
  // Alive, so its process group (which bears its number) is its own.
  if (::kill(-pid_t(FProcessID), SIGKILL) == 0) return true;
  return ::syscall(SYS_pidfd_send_signal, FRunningFd, SIGKILL, nullptr, 0) == 0;
}

bool TKxCreateProcess::CloseApplication(bool PostQuit) {
  CheckRunning();
  return KxCloseProcessWindows(FProcessID, PostQuit);
}

bool TKxCreateProcess::Write(const String& S) {
  if (S.empty()) return true;
  auto* Console = dynamic_cast<TKxConsoleThread*>(FWaitThread.get());
  if (!Console) return false;
  return Console->Queue(S);
}

bool TKxCreateProcess::WriteLn(const String& S) { return Write(S + "\n"); }

void TKxCreateProcess::CloseWrite() {
  if (auto* Console = dynamic_cast<TKxConsoleThread*>(FWaitThread.get())) Console->CloseInput();
}

void TKxCreateProcess::CloseRead() {
  for (TKxReader* R : {FOutputReader.get(), FErrorReader.get()})
    if (R->FThread) static_cast<TKxReadThread*>(R->FThread.get())->CloseRead();
}

// ---------------------------------------------------------------------------
// Processes by ID
// ---------------------------------------------------------------------------
bool KxCloseProcessWindows(Cardinal ProcessID, bool PostQuit) {
  if (ProcessID != Cardinal(::getpid()))
    throw EQuillException(Format(RsEProcessWindowsUnknown, {Integer(ProcessID)}));
  bool Found = false;
  for (HWND W : GetTopLevelWindows()) {
    DWORD Pid = 0;
    DWORD Thread = GetWindowThreadProcessId(W, &Pid);
    if (Pid != ProcessID) continue;
    Found = true;
    if (PostQuit)
      PostThreadMessage(Thread, WM_QUIT, 0, 0);
    else if (IsWindowVisible(W))
      PostMessage(W, WM_CLOSE, 0, 0);
  }
  return Found;
}

bool KxTerminateProcessByID(Cardinal ProcessID) {
  if (ProcessID == 0) throw EQuillException(RsEProcessNotRunning);
  // A process descriptor pins the process between finding and signalling it.
  int Fd = int(::syscall(SYS_pidfd_open, pid_t(ProcessID), 0));
  int Rc = Fd >= 0 ? int(::syscall(SYS_pidfd_send_signal, Fd, SIGKILL, nullptr, 0)) : -1;
  int Code = errno;
  if (Fd >= 0) ::close(Fd);
  if (Rc != 0) {
    EOSError E(Format(RsEProcessCannotEnd, {Integer(ProcessID), String(std::strerror(Code))}));
    E.ErrorCode = Cardinal(Code);
    throw E;
  }
  return true;
}

VCL_CLASS_EX(TKxProcessEntry, TObject, nullptr, {})

TKxProcessEntry::TKxProcessEntry(Cardinal AProcessID, const String& AFileName, const String& ADescription)
    : FProcessID(AProcessID), FFileName(AFileName), FDescription(ADescription) {}

bool TKxProcessEntry::Close(bool PostQuit) { return KxCloseProcessWindows(FProcessID, PostQuit); }

bool TKxProcessEntry::Terminate() { return KxTerminateProcessByID(FProcessID); }

TKxProcessPriority TKxProcessEntry::GetPriority() const {
  if (FProcessID == 0) return ppNormal;
  errno = 0;
  int Nice = ::getpriority(PRIO_PROCESS, id_t(FProcessID));
  if (Nice == -1 && errno != 0) {
    int Code = errno;
    EOSError E(Format(RsEProcessCannotEnd, {Integer(FProcessID), String(std::strerror(Code))}));
    E.ErrorCode = Cardinal(Code);
    throw E;
  }
  if (Nice >= 10) return ppIdle;
  if (Nice <= -15) return ppRealTime;
  if (Nice < 0) return ppHigh;
  return ppNormal;
}

void TKxProcessEntry::SetPriority(TKxProcessPriority Value) {
  static const int Nice[] = {19, 0, -10, -20};
  // The system call reads ID 0 as the caller: no process has that ID.
  if (FProcessID == 0 || ::setpriority(PRIO_PROCESS, id_t(FProcessID), Nice[Value]) != 0) {
    int Code = FProcessID == 0 ? ESRCH : errno;
    EOSError E(Format(RsEProcessPriority, {PriorityText(Value), String(std::strerror(Code))}));
    E.ErrorCode = Cardinal(Code);
    throw E;
  }
}

Integer TKxProcessEntry::GetSystemIconIndex(Cardinal Flags) const { throw EQuillException(RsEProcessNoIconList); }

String TKxProcessEntry::PriorityText(TKxProcessPriority Priority) {
  switch (Priority) {
    case ppIdle: return RsIdle;
    case ppHigh: return RsHigh;
    case ppRealTime: return RsRealTime;
    default: return RsNormal;
  }
}

}  // namespace kx
