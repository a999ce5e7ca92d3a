// Child processes.
//
// A TProcess starts a program from an argument vector (Arguments[0] is the
// program; one without a '/' is looked up on the caller's PATH) with
// posix_spawn, never through a shell. SetShellCommand is the one, explicit
// way to have /bin/sh -c run a command line.
//
// Standard input, output and error are either inherited or, with the Pipe*
// options, pipes the caller writes to and reads from. Reads never block
// unless asked to wait; they tell "nothing yet" from "the pipe has closed".
// ErrorToOutput sends standard error down the output pipe.
//
// The child runs in a process group of its own (unless NewProcessGroup is
// cleared), so Terminate also reaches what a shell started: SIGTERM, then
// SIGKILL once the grace time has passed. The destructor ends a process that
// still runs the same way and reaps it; nothing is left behind as a zombie.
//
// Errors (program not found, spawn failure, writing to a closed pipe) raise
// EOSError with the errno in ErrorCode. One thread at a time uses a pipe;
// Wait, Running and Terminate may be called from any thread.
#pragma once

#include <mutex>
#include <vector>

#include "System.h"

namespace vcl {

class TProcess {
 public:
  TProcess();
  explicit TProcess(const std::vector<String>& Arguments);
  ~TProcess();
  TProcess(const TProcess&) = delete;
  TProcess& operator=(const TProcess&) = delete;

  // --- set up before Start ---
  const std::vector<String>& Arguments() const { return FArguments; }
  void SetArguments(const std::vector<String>& Value);
  // Arguments become /bin/sh -c CommandLine: the command line is handed to
  // the shell as it stands, with all the shell's quoting and expansion.
  void SetShellCommand(const String& CommandLine);
  // The child's working folder; empty: the caller's.
  const String& Directory() const { return FDirectory; }
  void SetDirectory(const String& Value);
  // The child's whole environment as NAME=VALUE entries; without one the
  // child inherits the caller's. ClearEnvironment goes back to inheriting.
  void SetEnvironment(const std::vector<String>& Value);
  void ClearEnvironment();
  bool HasEnvironment() const { return FHasEnvironment; }
  const std::vector<String>& Environment() const { return FEnvironment; }
  bool PipeInput = false;
  bool PipeOutput = false;
  bool PipeError = false;
  bool ErrorToOutput = false;
  bool NewProcessGroup = true;
  // How long Terminate (without a grace of its own) and the destructor give
  // the process between SIGTERM and SIGKILL, in milliseconds.
  Integer TerminateGraceMs = 2000;

  // Starts the process. Raises EOSError when the program cannot be found or
  // started, EInvalidOperation when this object already started one.
  void Start();

  // --- while and after it runs ---
  bool Started() const { return FPid > 0; }
  Integer ProcessID() const { return FPid; }
  // True until the process has ended (reaps it when it has).
  bool Running();
  // Waits up to TimeoutMs milliseconds (negative: without limit) for the
  // process to end; true when it has.
  bool Wait(Integer TimeoutMs = -1);
  // After the end: whether it exited normally, its exit code, or the
  // signal that ended it (0 when none). Raise EInvalidOperation while the
  // process runs or before it started.
  bool Exited() const;
  Integer ExitCode() const;
  Integer ExitSignal() const;
  // Sends Signal to the process (its group when it has one of its own);
  // false when it has already ended.
  bool Signal(Integer Signal);
  // SIGTERM, then SIGKILL when the process still runs after GraceMs
  // (negative: TerminateGraceMs), and to what else is left in its group
  // once it has ended; waits for its end. True when the process had to be
  // ended, false when it had already ended.
  bool Terminate(Integer GraceMs = -1);
  // Lets the process run on its own: the pipes close, this object forgets
  // it (its destructor no longer ends it) and a helper thread reaps it when
  // it ends. For programs started to live on, like a document viewer.
  // Afterwards Running is false and the exit accessors raise.
  void Detach();

  // Writes all of Data to standard input (blocking while the pipe is full).
  // Raises EOSError when the process closed its input (EPIPE) or the input
  // is not piped.
  void Write(const String& Data);
  void Write(const void* Data, Integer Count);
  // Closes the input pipe: the process reads end of file.
  void CloseInput();

  // Reads what standard output / error have now, at most Count bytes.
  // Returns the bytes read, 0 when nothing is there yet, -1 when the pipe
  // has closed (everything was read). TimeoutMs > 0 waits up to that long
  // for something to arrive; negative waits without limit.
  Integer ReadOutput(void* Buffer, Integer Count, Integer TimeoutMs = 0);
  Integer ReadError(void* Buffer, Integer Count, Integer TimeoutMs = 0);
  // Appends what is there now to Text; false once the pipe has closed.
  bool ReadOutput(String& Text, Integer TimeoutMs = 0);
  bool ReadError(String& Text, Integer TimeoutMs = 0);
  // The read ends as file descriptors (for poll); -1 when not piped or closed.
  int OutputHandle() const { return FOutput; }
  int ErrorHandle() const { return FError; }
  // Hand a pipe end over to the caller, who then owns (and closes) it;
  // -1 when not piped. The descriptors are non-blocking.
  int ReleaseInput();
  int ReleaseOutput();
  int ReleaseError();
  // A descriptor that polls readable once the process has ended (a Linux
  // process descriptor); -1 where the kernel has none.
  int ProcessHandle() const { return FPidFd; }
  // Whether the exit status is known: false when something else in the
  // program reaped the process (SIGCHLD ignored, another waitpid); the exit
  // accessors then raise EOSError (ECHILD) instead of inventing a status.
  bool StatusKnown() const;
  // Reads output and error to their ends; with TimeoutMs >= 0 stops after
  // that long. True when both have closed.
  bool ReadAll(String& Output, String& Error, Integer TimeoutMs = -1);

  // Runs Arguments with Input on standard input and collects output and
  // error; a process still running after TimeoutMs (negative: no limit) is
  // terminated. Returns the exit code (128 + signal for a signal); TimedOut
  // tells whether it had to be ended.
  static Integer Run(const std::vector<String>& Arguments, const String& Input, String& Output, String& Error,
                     Integer TimeoutMs = -1, bool* TimedOut = nullptr);

  // Finds Program on PATH (or the given path list) the way Start does;
  // empty when there is no such executable file.
  static String FindProgram(const String& Program, const String& SearchPath = String());

 private:
  bool Reap(bool Block);
  // Whether the process has ended, without reaping it.
  bool EndedUnreaped();
  Integer ReadPipe(int& Fd, void* Buffer, Integer Count, Integer TimeoutMs);
  void CloseAll();

  std::vector<String> FArguments;
  String FDirectory;
  std::vector<String> FEnvironment;
  bool FHasEnvironment = false;
  Integer FPid = 0;
  int FPidFd = -1;
  int FInput = -1;
  int FOutput = -1;
  int FError = -1;
  mutable std::mutex FLock;
  bool FReaped = false;   // under FLock
  int FStatus = 0;        // under FLock
  bool FDetached = false; // under FLock
  bool FLost = false;     // under FLock
};

}  // namespace vcl
