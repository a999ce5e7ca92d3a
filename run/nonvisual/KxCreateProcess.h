// The process launcher: starts a program and follows it to its end, plain
// (waiting in a thread, or forgetting it) or as a console with its standard
// input, output and error through pipes. Output is cut into lines as a
// console shows them and delivered in the GUI thread.
//
// Here the program runs through the platform's process layer: the command
// line is split into arguments the way command lines are (double quotes
// group; no shell ever sees it), a bare program name is looked up on PATH.
// Read threads hand each block they read to the GUI thread through
// Synchronize and wait for it, so a GUI that falls behind slows the child
// down instead of losing its output. The end of each thread is posted to
// the component's hidden window; OnTerminate comes once, after all of them.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "KxComponentBase.h"

namespace vcl {
class TProcess;
}

namespace kx {
using namespace vcl;

enum TKxProcessPriority { ppIdle, ppNormal, ppHigh, ppRealTime };
VCL_DECLARE_ENUM(TKxProcessPriority)
enum TKxConsoleOption { coOwnerData, coRedirect, coSeparateError };
VCL_DECLARE_ENUM(TKxConsoleOption)
using TKxConsoleOptions = Set<TKxConsoleOption>;
VCL_DECLARE_SET(TKxConsoleOptions)
enum TKxCPSState { psReady, psRunning, psWaiting };
VCL_DECLARE_ENUM(TKxCPSState)
enum TKxCPSFlag {
  cfDefaultErrorMode, cfNewConsole, cfNewProcGroup, cfSeparateWdm, cfSharedWdm, cfSuspended, cfUnicode, cfDetached
};
VCL_DECLARE_ENUM(TKxCPSFlag)
using TKxCPSFlags = Set<TKxCPSFlag>;
VCL_DECLARE_SET(TKxCPSFlags)
enum TKxCPSShowWindow { swHide, swMinimize, swMaximize, swNormal };
VCL_DECLARE_ENUM(TKxCPSShowWindow)

using TKxCPSReadEvent = TEvent<void(TObject* Sender, const String& S, bool StartsOnNewLine)>;
using TKxCPSRawReadEvent = TEvent<void(TObject* Sender, const String& S)>;
using TKxCPSTerminateEvent = TEvent<void(TObject* Sender, Cardinal ExitCode)>;

// The OS's startup record, as the start-up information fills it. There are
// no console windows or desktops here: the record is filled and kept (a
// caller may read it), the child does not see it.
struct TKxStartupRecord {
  Cardinal cb = 0;
  String Desktop;
  String Title;
  Cardinal X = 0, Y = 0, XSize = 0, YSize = 0;
  Cardinal Flags = 0;
  Word ShowWindow = 0;
};
constexpr Cardinal STARTF_USESHOWWINDOW = 0x1;
constexpr Cardinal STARTF_USESIZE = 0x2;
constexpr Cardinal STARTF_USEPOSITION = 0x4;
constexpr Cardinal STARTF_FORCEONFEEDBACK = 0x40;
constexpr Cardinal STARTF_FORCEOFFFEEDBACK = 0x80;
constexpr Cardinal STARTF_USESTDHANDLES = 0x100;

// The OS values of priorities and creation flags.
Cardinal KxPriorityClass(TKxProcessPriority Priority);
Cardinal KxCreationFlagsValue(TKxCPSFlags Flags);

class TKxCPSStartupInfo : public TPersistent {
  VCL_DECLARE_CLASS(TKxCPSStartupInfo, TPersistent)
 public:
  TKxCPSStartupInfo() = default;
  TKxStartupRecord GetStartupInfo() const;

  String Desktop;
  String Title;
  Integer Left = 0;
  Integer Top = 0;
  bool DefaultPosition = true;
  Integer Width = 0;
  Integer Height = 0;
  bool DefaultSize = true;
  TKxCPSShowWindow ShowWindow = swNormal;
  bool DefaultWindowState = true;
  bool ForceOnFeedback = false;
  bool ForceOffFeedback = false;

 protected:
  void AssignTo(TPersistent* Dest) override;
};

class TKxCreateProcess;
class TKxReadThread;

class TKxBaseReader : public TObject {
  VCL_DECLARE_CLASS(TKxBaseReader, TObject)
 public:
  explicit TKxBaseReader(TKxCreateProcess* AOwner);
  ~TKxBaseReader() override;
  TStringList* GetConsoleOutput() const { return FConsoleOutput.get(); }

  TKxCPSReadEvent OnRead;
  TKxCPSRawReadEvent OnRawRead;

 protected:
  TKxCreateProcess* FOwner;
  std::unique_ptr<TStringList> FConsoleOutput;
};

class TKxReader : public TKxBaseReader {
  VCL_DECLARE_CLASS(TKxReader, TKxBaseReader)
 public:
  explicit TKxReader(TKxCreateProcess* AOwner);
  ~TKxReader() override;
  // Parses one block as the console would show it (GUI thread).
  void ParseBlock(const String& Block);
  // Reports what is left of an unfinished line (at the thread's end).
  void FlushLine();
  const String& CurrentLine() const { return *FLine; }
  Integer Cursor() const { return FCursor; }

 private:
  friend class TKxCreateProcess;
  friend class TKxReadThread;
  void Start(int ReadFd);
  // False once a handler freed the launcher.
  bool ReportLine(bool Ended);
  void WriteRun(const char* P, Integer K);
  // The line to change: a copy when a read handler still holds it.
  String& Line();
  void ClearLine();
  void ThreadTerminated(TObject* Sender);
  // An error a handler raised mid-block, raised again once the block is done.
  void KeepError();
  void RaisePending();
  std::exception_ptr FPendingError;
  Cardinal FRun = 0;  // counts the runs this reader served or saw stopped

  std::unique_ptr<TKxReadThread> FThread;
  // The current line, shared with a read handler while it runs.
  std::shared_ptr<String> FLine = std::make_shared<String>();
  // Where the line changed since its copy in ConsoleOutput was brought up
  // to date ([FChangedFrom, FChangedTo)), and that copy's buffer and size
  // then (no buffer: bring it up to date whole).
  size_t FChangedFrom = SIZE_MAX, FChangedTo = 0;
  const char* FShownData = nullptr;
  size_t FShownSize = 0;
  Integer FCursor = 0;
  bool FNewLine = true;
  // Set while the GUI thread runs this reader's work for its thread: the
  // thread waits for that call and cannot be waited for in turn.
  bool FDelivering = false;
};

class TKxWaitForProcessThread;
class TKxConsoleThread;

class TKxCreateProcess : public TKxComponent {
  VCL_DECLARE_CLASS(TKxCreateProcess, TKxComponent)
 public:
  static constexpr UINT CPS_READ = WM_USER + 1;
  static constexpr UINT CPS_THREADEND = WM_USER + 2;
  static constexpr Integer InputBufferSize = 1024;

  explicit TKxCreateProcess(TComponent* AOwner);
  ~TKxCreateProcess() override;

  // Starts the program. Raises EQuillException while a run is still
  // followed, EOSError when the program cannot be started.
  void Run();
  // Ends the process (and what it started in its group). Raises
  // EQuillException when no process was started.
  bool Terminate();
  // Asks the process's windows to close: works for the library's own
  // windows (this program's process); raises EQuillException for another
  // process, whose windows cannot be found here.
  bool CloseApplication(bool PostQuit);
  // Stops following the run without touching the process; no OnTerminate.
  void StopWaiting();
  // Queues S for the child's input; false when it does not fit into the
  // free part of the input buffer, without a console or after CloseWrite.
  bool Write(const String& S);
  // Write of S and a line end ("\n", the line end of this system).
  bool WriteLn(const String& S);
  void CloseWrite();
  void CloseRead();

  TKxCPSState GetState() const { return FState; }
  TStringList* GetConsoleOutput() const { return FOutputReader->GetConsoleOutput(); }
  TStringList* GetErrorOutput() const { return FErrorReader->GetConsoleOutput(); }
  HWND GetHandle();
  Cardinal ProcessID() const { return FProcessID; }
  Cardinal ExitCode() const { return FExitCode; }

  const String& GetApplicationName() const { return FApplicationName; }
  void SetApplicationName(const String& Value);
  const String& GetCommandLine() const { return FCommandLine; }
  void SetCommandLine(const String& Value) { FCommandLine = Value; }
  TKxCPSFlags GetCreationFlags() const { return FCreationFlags; }
  void SetCreationFlags(TKxCPSFlags Value) { FCreationFlags = Value; }
  const String& GetCurrentDirectory() const { return FCurrentDirectory; }
  void SetCurrentDirectory(const String& Value);
  TStrings* GetEnvironment() const { return FEnvironment.get(); }
  void SetEnvironment(TStrings* Value);
  TKxProcessPriority GetPriority() const { return FPriority; }
  void SetPriority(TKxProcessPriority Value) { FPriority = Value; }
  TKxCPSStartupInfo* GetStartupInfo() const { return FStartupInfo.get(); }
  void SetStartupInfo(TKxCPSStartupInfo* Value);
  bool GetWaitForTerminate() const { return FWaitForTerminate; }
  void SetWaitForTerminate(bool Value);
  TKxConsoleOptions GetConsoleOptions() const { return FConsoleOptions; }
  void SetConsoleOptions(TKxConsoleOptions Value) { FConsoleOptions = Value; }

  TKxCPSReadEvent GetOnRead() const { return FOutputReader->OnRead; }
  void SetOnRead(const TKxCPSReadEvent& Value) { FOutputReader->OnRead = Value; }
  TKxCPSRawReadEvent GetOnRawRead() const { return FOutputReader->OnRawRead; }
  void SetOnRawRead(const TKxCPSRawReadEvent& Value) { FOutputReader->OnRawRead = Value; }
  TKxCPSReadEvent GetOnErrorRead() const { return FErrorReader->OnRead; }
  void SetOnErrorRead(const TKxCPSReadEvent& Value) { FErrorReader->OnRead = Value; }
  TKxCPSRawReadEvent GetOnErrorRawRead() const { return FErrorReader->OnRawRead; }
  void SetOnErrorRawRead(const TKxCPSRawReadEvent& Value) { FErrorReader->OnRawRead = Value; }

  TKxCPSTerminateEvent OnTerminate;

  // The argument vector the command line gives (what Run starts).
  std::vector<String> Arguments() const;

 protected:
  friend class TKxReader;
  friend class TKxReadThread;
  void CheckReady();
  void CheckRunning();
  void CheckNotWaiting();
  void GotoReadyState();
  void GotoRunningState();
  void GotoWaitState(Integer Count);
  void TerminateWaitThread();
  void WaitThreadTerminated(TObject* Sender);
  void HandleThreadTerminated();
  void WndProc(TMessage& Message);
  void PostThreadEnded();

 private:
  void ReapFinishedThreads();

  String FApplicationName;
  String FCommandLine;
  TKxCPSFlags FCreationFlags;
  String FCurrentDirectory;
  std::unique_ptr<TStringList> FEnvironment;
  TKxProcessPriority FPriority = ppNormal;
  std::unique_ptr<TKxCPSStartupInfo> FStartupInfo;
  bool FWaitForTerminate = true;
  TKxConsoleOptions FConsoleOptions{coOwnerData};
  TKxCPSState FState = psReady;
  Cardinal FProcessID = 0;
  Cardinal FExitCode = 0;
  Integer FPendingThreads = 0;
  Cardinal FRunSerial = 0;
  TKxStartupRecord FLastStartup;
  std::unique_ptr<TProcess> FProcess;
  int FRunningFd = -1;  // psRunning: a descriptor of the process left to itself
  std::unique_ptr<TKxWaitForProcessThread> FWaitThread;
  std::vector<std::unique_ptr<TThread>> FFinished;  // ended, freed on the next turn
  std::unique_ptr<TKxReader> FOutputReader;
  std::unique_ptr<TKxReader> FErrorReader;
  HWND FHandle = 0;
  bool FDestroying = false;
  bool FStopping = false;  // while TerminateWaitThread waits for the run's threads
  // False once the launcher is gone: work in progress checks it after
  // every handler it calls.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

class TKxProcessEntry : public TObject {
  VCL_DECLARE_CLASS(TKxProcessEntry, TObject)
 public:
  TKxProcessEntry(Cardinal AProcessID, const String& AFileName, const String& ADescription);
  Cardinal ProcessID() const { return FProcessID; }
  const String& FileName() const { return FFileName; }
  const String& Description() const { return FDescription; }
  bool Close(bool PostQuit);
  bool Terminate();
  TKxProcessPriority GetPriority() const;
  void SetPriority(TKxProcessPriority Value);
  // There is no system image list here: raises EQuillException.
  Integer GetSystemIconIndex(Cardinal Flags) const;
  static String PriorityText(TKxProcessPriority Priority);

 private:
  Cardinal FProcessID;
  String FFileName;
  String FDescription;
};

// Posts WM_CLOSE (or WM_QUIT to their threads) to the top-level windows of
// ProcessID; true when any was found. Only this program's windows are
// known: another process raises EQuillException.
bool KxCloseProcessWindows(Cardinal ProcessID, bool PostQuit);
// Ends the process with that ID (SIGKILL to it). Raises EOSError when
// there is no such process or it may not be ended.
bool KxTerminateProcessByID(Cardinal ProcessID);

}  // namespace kx
