/*
 * Turns a request to open something into the start of one detached process. A request goes to the
 * installed hook or, when there is none, to the default, which works out a program and its
 * argument list and launches them. Failures come back as a small code that is also the last error.
 * The current hook is the state shared between threads, so it is read and replaced under one lock.
 */
#include "win/ShellAPI.h"

#include <cerrno>
#include <mutex>

#include "Process.h"

namespace vcl {

namespace {

std::mutex ShellHookLock;
// Callers hold ShellHookLock while they use the returned reference. An empty hook means the
// default handling.
TShellExecuteHook& ShellCurrentHook() {
  static TShellExecuteHook Hook;
  return Hook;
}

// The code serves as both return value and last error, so it must stay at 32 or below to read as a
// failure.
HINSTANCE ShellFailure(Integer Code) {
  SetLastError(Code);
  return HINSTANCE(Code);
}

bool ShellIsOpen(const String& Operation) {
  String Op;
  for (char C : Operation) Op += char(C >= 'A' && C <= 'Z' ? C + 32 : C);
  return Op.empty() || Op == "open";
}

bool ShellIsExplore(const String& Operation) {
  String Op;
  for (char C : Operation) Op += char(C >= 'A' && C <= 'Z' ? C + 32 : C);
  return Op == "explore";
}

// Starts Args detached; the OS-style result.
HINSTANCE ShellLaunch(const std::vector<String>& Args, const String& Directory) {
  try {
    TProcess P(Args);
    P.SetDirectory(Directory);
    P.Start();
    P.Detach();
  } catch (const EOSError& E) {
    return ShellFailure(E.ErrorCode == EACCES ? SE_ERR_ACCESSDENIED : SE_ERR_FNF);
  }
  // The smallest value that counts as success, since callers test for above 32.
  return HINSTANCE(33);
}

}  // namespace

std::vector<String> SplitShellParameters(const String& Parameters) {
  std::vector<String> Result;
  String Current;
  bool InArg = false, Quoted = false;
  for (size_t I = 0; I < Parameters.size(); ++I) {
    char C = Parameters[I];
    if (C == '\\') {
      // Backslashes are literal unless they run into a quote: then each
      // pair is one backslash and an odd one quotes the quote.
      size_t N = 0;
      while (I < Parameters.size() && Parameters[I] == '\\') ++N, ++I;
      // Three backslashes before a quote give N = 3: one backslash is kept and the quote becomes
      // text. With N = 2 one backslash is kept and the quote opens or closes a group.
      if (I < Parameters.size() && Parameters[I] == '"') {
        Current.append(N / 2, '\\');
        if (N % 2) Current += '"';
        else Quoted = !Quoted;
      } else {
        Current.append(N, '\\');
        // The scan stopped one past the run, so step back and let the loop's own increment land on
        // the next character.
        --I;
      }
      InArg = true;
    } else if (C == '"') {
      Quoted = !Quoted;
      // Marks an argument even when nothing stands between the quotes, so a bare pair of quotes
      // yields an empty argument.
      InArg = true;
    } else if ((C == ' ' || C == '\t') && !Quoted) {
      if (InArg) Result.push_back(Current);
      Current.clear();
      InArg = false;
    } else {
      Current += C;
      InArg = true;
    }
  }
  if (InArg) Result.push_back(Current);
  return Result;
}

HINSTANCE DefaultShellExecute(HWND Wnd, const String& Operation, const String& File, const String& Parameters,
                              const String& Directory, Integer ShowCmd) {
  // Exploring may name its folder in Directory alone; otherwise File is required.
  if (File.empty() && !(ShellIsExplore(Operation) && !Directory.empty())) return ShellFailure(SE_ERR_FNF);
  String Opener = TProcess::FindProgram("xdg-open");
  if (ShellIsExplore(Operation)) {
    if (Opener.empty()) return ShellFailure(SE_ERR_NOASSOC);
    return ShellLaunch({Opener, File.empty() ? Directory : File}, Directory);
  }
  if (!ShellIsOpen(Operation)) return ShellFailure(SE_ERR_NOASSOC);
  if (!Parameters.empty()) {
    // A program with its arguments.
    String Program = TProcess::FindProgram(File);
    // A relative path containing a slash gets a second try below Directory; a bare name does not.
    if (Program.empty() && !Directory.empty() && File.find('/') != String::npos && File[0] != '/')
      Program = TProcess::FindProgram(Directory + "/" + File);
    if (Program.empty()) return ShellFailure(SE_ERR_FNF);
    std::vector<String> Args{Program};
    for (String& A : SplitShellParameters(Parameters)) Args.push_back(std::move(A));
    return ShellLaunch(Args, Directory);
  }
  if (Opener.empty()) return ShellFailure(SE_ERR_NOASSOC);
  return ShellLaunch({Opener, File}, Directory);
}

TShellExecuteHook SetShellExecuteHook(const TShellExecuteHook& Hook) {
  std::lock_guard<std::mutex> L(ShellHookLock);
  TShellExecuteHook Old = ShellCurrentHook();
  ShellCurrentHook() = Hook;
  return Old;
}

HINSTANCE ShellExecute(HWND Wnd, const String& Operation, const String& File, const String& Parameters,
                       const String& Directory, Integer ShowCmd) {
  TShellExecuteHook Hook;
  {
    // The hook is copied under the lock and called after it is released, so a hook may itself call
    // SetShellExecuteHook without deadlocking.
    std::lock_guard<std::mutex> L(ShellHookLock);
    Hook = ShellCurrentHook();
  }
  if (Hook) return Hook(Wnd, Operation, File, Parameters, Directory, ShowCmd);
  return DefaultShellExecute(Wnd, Operation, File, Parameters, Directory, ShowCmd);
}

}  // namespace vcl
