// The exception logger.
#include "KxcExceptionHandler.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <fstream>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "AssertHook.h"
#include "Jpeg.h"
#include "KxSysUtils.h"
#include "SysUtils.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "win/ScreenCapture.h"
#include "win/Windows.h"

namespace kx {

// Turns exceptions and failed assertions into text entries for a log file, a mail slot and, on
// request, a screenshot. OnException, ProcessMessage and the assertion hook all end in Process,
// which builds the entry once, offers it to the slot first and then appends it to the file. A
// single global pointer names the handler that owns the assertion hook: Install takes the hook
// over and Uninstall gives it back. Message boxes can run code that frees the logger, so methods
// that go on afterwards keep a copy of FAlive and test it before touching a member.
VCL_ENUM(TExceptionHandlerOption, fehActiveDesignTime, fehActiveRunTime, fehFileLogging, fehSupressExceptions,
         feScreenShots)
VCL_SET(TExceptionHandlerOptions, TExceptionHandlerOption)
VCL_CLASS(EKxcHandlerException, EQuillException)

namespace {

const char* const HandlerCrLf = "\r\n";
// GetDeviceCaps index of the display's vertical refresh rate.
constexpr Integer HandlerVRefresh = 116;
TKxcExceptionHandler* GInstalledHandler = nullptr;
// The hook found by the first Install. It is saved only while no handler is installed, since
// otherwise KxcAssertHandler would be saved as its own predecessor.
TAssertErrorProc GAssertBefore = nullptr;

String HandlerAddr(const void* P) {
  char B[32];
  std::snprintf(B, sizeof(B), "%p", P);
  return B;
}

// Exceptions here carry no code address: entries and screenshots know an
// exception by its class and message instead, so the same failure raised
// again is the same "address".
const void* HandlerFingerprint(Exception* E) {
  if (!E) return nullptr;
  // The line break keeps class and message apart, so class "AB" with message "C" gives another key
  // than class "A" with message "BC".
  const String Key = E->ClassName() + "\n" + E->Message();
  UInt64 H = 1469598103934665603ull;
  for (unsigned char C : Key) {
    H ^= C;
    H *= 1099511628211ull;
  }
  // Setting the lowest bit keeps the result from being null, which stands for "no exception". The
  // value serves only as an identity and must not be dereferenced.
  return reinterpret_cast<const void*>(uintptr_t(H | 1));
}

// One "Key: value" line of /proc/cpuinfo.
String HandlerCpuInfo(const char* Key) {
  std::ifstream In("/proc/cpuinfo");
  std::string Line;
  const std::string K = Key;
  while (std::getline(In, Line)) {
    // A case-sensitive prefix match, so "Model" does not find a "model name" line. The first match
    // wins: with several processors listed, the first one is reported.
    if (Line.compare(0, K.size(), K) != 0) continue;
    const size_t Colon = Line.find(':');
    if (Colon == std::string::npos) continue;
    return Trim(Line.substr(Colon + 1));
  }
  return String();
}

String HandlerOsText() {
  utsname U;
  if (::uname(&U) != 0) throw EOSError("uname failed");
  return String(U.sysname) + " " + U.release + " " + U.version + " " + U.machine;
}

// Bytes of the process's address space in use (from /proc/self/statm).
UInt64 HandlerVirtualUsed() {
  std::ifstream In("/proc/self/statm");
  UInt64 Pages = 0;
  if (!(In >> Pages)) throw EOSError("cannot read /proc/self/statm");
  // The first figure of statm is the total program size in pages: 2500 pages of 4096 bytes give
  // 10240000.
  return Pages * UInt64(::sysconf(_SC_PAGESIZE));
}

}  // namespace

// The run time's assertion hook while a handler is installed: the failed
// assertion becomes an entry; Assert then raises as always.
void KxcAssertHandler(const String& Message, const String& FileName, Integer LineNumber, void* ErrorAddr) {
  TKxcExceptionHandler* H = GInstalledHandler;
  if (!H) return;
  // No Exception object exists yet, so the details travel as message text and the entry gets no
  // class line. ErrorAddr is also the screenshot key, so an assertion failing repeatedly at one
  // address is photographed once.
  H->Process(String("ExceptAddr=") + HandlerAddr(ErrorAddr) + HandlerCrLf + "LineNumber=" + IntToStr(LineNumber) + HandlerCrLf +
                 "FileName=" + FileName + HandlerCrLf + "Message=" + Message,
             "internal KxcExceptionHandler message", "", nullptr, ErrorAddr);
}

// The two defaults repeat the initial values of FActive and FOptions. VCL streaming leaves out a
// property that has its default value, so a change to one side needs the same change to the other.
VCL_CLASS_EX(TKxcExceptionHandler, TKxComponent, &DefaultFactory<TKxcExceptionHandler>, {
  using C = TKxcExceptionHandler;
  Published<C>(Rec)
      .Prop("Active", &C::GetActive, &C::SetActive)
      .Default(true)
      .Prop("EMail", &C::GetEMail, &C::SetEMail)
      .Prop("LogFileName", &C::GetLogFileName, &C::SetLogFileName)
      .Prop("MailSlot", &C::GetMailSlot, &C::SetMailSlot)
      .Prop("Options", &C::GetOptions, &C::SetOptions)
      .Type(TExceptionHandlerOptionsTypeInfo())
      .Default(TExceptionHandlerOptions{fehActiveRunTime, fehFileLogging});
})

TKxcExceptionHandler::TKxcExceptionHandler(TComponent* AOwner) : TKxComponent(AOwner), ProgramFileName(ParamStr(0)) {}

// FAlive is cleared first so that a Process or Raise_ still on the stack sees that its object is
// gone. The application's event is reset only if it still points here, which leaves a handler set
// later by other code in place.
TKxcExceptionHandler::~TKxcExceptionHandler() {
  *FAlive = false;
  Uninstall();
  if (Application && Application->OnException == TExceptionEvent::Bind<&TKxcExceptionHandler::OnException>(this))
    Application->OnException = nullptr;
}

TKxcExceptionHandler* TKxcExceptionHandler::Installed() { return GInstalledHandler; }

void TKxcExceptionHandler::SetMailSlot(TKxcMailSlotClient* V) {
  if (V == FMailSlot) return;
  if (FMailSlot) FMailSlot->RemoveFreeNotification(this);
  FMailSlot = V;
  if (FMailSlot) FMailSlot->FreeNotification(this);
}

void TKxcExceptionHandler::Notification(TComponent* AComponent, TOperation Operation) {
  TKxComponent::Notification(AComponent, Operation);
  // The slot belongs to someone else. Without this reset Process would send through a freed
  // object.
  if (Operation == opRemove && AComponent == FMailSlot) FMailSlot = nullptr;
}

// Runs once the properties have been read, so FActive and FOptions have their stored values. The
// setters only store: changing Active later neither installs nor removes anything, and code that
// needs that must call Install.
void TKxcExceptionHandler::Loaded() {
  TKxComponent::Loaded();
  const bool Designing = ComponentState().Contains(csDesigning);
  if (FActive && ((Designing && FOptions.Contains(fehActiveDesignTime)) ||
                  (!Designing && FOptions.Contains(fehActiveRunTime))))
    Install();
}

void TKxcExceptionHandler::Install() {
  Refresh();
  if (GInstalledHandler != this) {
    // With handler A installed over hook P, installing B keeps P as the saved hook, so B's
    // Uninstall brings back P and not A.
    if (!GInstalledHandler) GAssertBefore = AssertErrorProc;
    GInstalledHandler = this;
  }
  AssertErrorProc = &KxcAssertHandler;
  FInstalled = true;
}

void TKxcExceptionHandler::Uninstall() {
  if (GInstalledHandler != this) return;
  GInstalledHandler = nullptr;
  // A hook that other code has set since then is left alone. The saved one comes back only if ours
  // is still in place.
  if (AssertErrorProc == &KxcAssertHandler) AssertErrorProc = GAssertBefore;
  GAssertBefore = nullptr;
  FInstalled = false;
}

// Separate from Install so that the event can be taken back after other code has replaced it.
// Without an Application it does nothing.
void TKxcExceptionHandler::Refresh() {
  if (Application) Application->OnException = TExceptionEvent::Bind<&TKxcExceptionHandler::OnException>(this);
}

String TKxcExceptionHandler::LogFilePath() const {
  // An empty name comes back empty, and Process then writes no file. For the program /opt/app/demo
  // the default name gives /opt/app/_errors_log.txt.
  if (FLogFileName.empty() || FLogFileName[0] == '/') return FLogFileName;
  return ExtractFilePath(ProgramFileName) + FLogFileName;
}

String TKxcExceptionHandler::ScreenShotFolder() const {
  const String Name = ExtractFileName(ProgramFileName);
  const String Base = ChangeFileExt(Name, "");
  // A program without extension has its own name taken by itself.
  return ExtractFilePath(ProgramFileName) + (Base == Name ? Base + ".screenshots" : Base);
}

String TKxcExceptionHandler::LogHeader() const {
  String H = String("##################### exception log header") + HandlerCrLf;
  // Each figure the system cannot give just leaves its line out.
  auto Line = [&H](const char* Label, auto&& Value) {
    try {
      const String V = Value();
      H += String(Label) + V + HandlerCrLf;
    } catch (...) {
    }
  };
  struct sysinfo SI;
  const bool HaveInfo = ::sysinfo(&SI) == 0;
  auto Mem = [&](unsigned long V) -> String {
    if (!HaveInfo) throw EOSError("sysinfo failed");
    // sysinfo counts in units of mem_unit bytes. Widening before the multiplication keeps large
    // figures from overflowing where unsigned long has 32 bits.
    return IntToStr(Int64(UInt64(V) * SI.mem_unit));
  };
  Line("ExeModule= ", [&] { return ProgramFileName; });
  Line("OSPlatform= ", [] { return HandlerOsText(); });
  Line("CPUKind= ", [] {
    String F = HandlerCpuInfo("cpu family");
    if (F.empty()) F = HandlerCpuInfo("CPU architecture");
    if (F.empty()) throw EOSError("no processor kind");
    return F;
  });
  Line("CPUName= ", [] {
    String N = HandlerCpuInfo("model name");
    if (N.empty()) N = HandlerCpuInfo("Model");
    if (N.empty()) throw EOSError("no processor name");
    // Cuts to 48 bytes, whatever the length of the kernel's text.
    if (N.size() > 48) N.resize(48);
    return N;
  });
  Line("TotalPhys= ", [&] { return Mem(SI.totalram); });
  Line("AvailPhys= ", [&] { return Mem(SI.freeram); });
  Line("TotalPageFile= ", [&] { return Mem(SI.totalswap); });
  Line("AvailPageFile= ", [&] { return Mem(SI.freeswap); });
  // The address space a process may use: its limit, or the 128 TiB of the
  // user half on 64-bit Linux.
  UInt64 TotalVirtual = UInt64(1) << 47;
  rlimit L;
  if (::getrlimit(RLIMIT_AS, &L) == 0 && L.rlim_cur != RLIM_INFINITY) TotalVirtual = UInt64(L.rlim_cur);
  Line("TotalVirtual= ", [&] { return IntToStr(Int64(TotalVirtual)); });
  Line("AvailVirtual= ", [&] {
    const UInt64 Used = HandlerVirtualUsed();
    // Compared before subtracting because the values are unsigned: a limit of 1000 with 1200 in
    // use gives 0 instead of a huge number.
    return IntToStr(Int64(Used < TotalVirtual ? TotalVirtual - Used : 0));
  });
  HDC DC = GetDC(0);
  // Without a screen context these lines are missing from the header. Line swallows a failing
  // figure, so such a failure cannot skip ReleaseDC.
  if (DC) {
    Line("ColorDepth= ", [&] { return IntToStr(GetDeviceCaps(DC, BITSPIXEL)); });
    const Integer Ppi = GetDeviceCaps(DC, LOGPIXELSY);
    // Only 96 and 120 dots per inch have a name here. Any other density, 144 for example, writes
    // no SystemFont line.
    if (Ppi == 96) H += String("SystemFont=SmallFont") + HandlerCrLf;
    if (Ppi == 120) H += String("SystemFont=BigFont") + HandlerCrLf;
    Line("VRefreshRate= ", [&] { return IntToStr(GetDeviceCaps(DC, HandlerVRefresh)); });
    ReleaseDC(0, DC);
  }
  Line("GraphicResolution= ", [] {
    return Format("%dx%d", {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
  });
  H += String("##################### exception log header end") + HandlerCrLf;
  return H;
}

void TKxcExceptionHandler::OnException(TObject*, Exception* E) {
  // The Raise_ methods have already logged and shown the failure before throwing this class, so
  // handling it here would report it twice.
  if (!E || dynamic_cast<EKxcHandlerException*>(E)) return;
  const std::shared_ptr<bool> Alive = FAlive;
  Process(E->Message(), "", "", E, HandlerFingerprint(E));
  if (!*Alive) return;
  // fehSupressExceptions silences the box only. The entry has been written by now.
  if (!FOptions.Contains(fehSupressExceptions) && Application)
    Application->MessageBox(E->Message(), "Something has occured - " + Application->Title, MB_ICONERROR);
}

void TKxcExceptionHandler::ProcessMessage(const String& ExceptionMessage, const String& Message, const String& ID) {
  // Called inside a handler, the entry names the exception being handled.
  std::exception_ptr Current = std::current_exception();
  // Rethrowing is the way to reach the object behind an exception_ptr. Current keeps that object
  // alive, so E stays usable after the catch block. An exception of a foreign type leaves E null
  // and the entry without class and address.
  Exception* E = nullptr;
  if (Current) {
    try {
      std::rethrow_exception(Current);
    } catch (Exception& X) {
      E = &X;
    } catch (...) {
    }
  }
  Process(ExceptionMessage, Message, ID, E, HandlerFingerprint(E));
}

void TKxcExceptionHandler::Process(const String& ExceptionMessage, const String& Message, const String& ID,
                                   Exception* E, const void* Addr) {
  // An error of the logger itself must not log again.
  if (FInProcess) return;
  FInProcess = true;
  const std::shared_ptr<bool> Alive = FAlive;
  // Resets the flag on every way out, exceptions included. After the logger has been freed the
  // flag no longer exists, hence the test.
  struct TDone {
    bool& Flag;
    const std::shared_ptr<bool>& Alive;
    ~TDone() {
      if (*Alive) Flag = false;
    }
  } Done{FInProcess, Alive};

  const String Path = LogFilePath();
  const bool ToFile = FOptions.Contains(fehFileLogging) && !Trim(FLogFileName).empty();
  String Entry = HandlerCrLf;
  // Decided before the file is opened, because opening creates it. When no file is written, every
  // entry carries the header, since a slot's reader has no earlier one to look at.
  if (!ToFile || !FileExists(Path)) Entry += LogHeader();
  if (E) {
    Entry += "Exception class= " + E->ClassName() + HandlerCrLf;
    Entry += "ExceptAddr= " + HandlerAddr(Addr) + HandlerCrLf;
  }
  Entry += "Computer= " + GetComputerName() + HandlerCrLf;
  Entry += "User= " + TKxcMailSlotClient::UserName() + HandlerCrLf;
  // Read once, so that date and time cannot fall on different sides of midnight.
  const TDateTime T = Now();
  Entry += "Datetime= " + DateToStr(T) + "  " + TimeToStr(T) + HandlerCrLf;
  if (!ID.empty()) Entry += "ID= " + ID + HandlerCrLf;
  if (!ExceptionMessage.empty()) Entry += "ExceptionMessage= " + ExceptionMessage + HandlerCrLf;
  if (!Message.empty()) Entry += "Message= " + Message + HandlerCrLf;

  // A slot that fails does not keep the entry from the file.
  try {
    // A refused message is turned into an exception so that both kinds of failure end in the same
    // box.
    if (FMailSlot && !FMailSlot->Send(Entry))
      throw EKxcMailSlotError("The mail slot \"" + FMailSlot->GetMailSlotName() + "\" took no message");
  } catch (Exception& X) {
    ShowMessage(nullptr, String("An error occured while saving the log") + HandlerCrLf + HandlerCrLf + X.Message());
  }
  if (!*Alive) return;
  try {
    if (ToFile) {
      // The log holds user and computer names: readable by the user only.
      const int Fd = ::open(Path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
      if (Fd < 0) RaiseLastOSError(errno);
      const char* P = Entry.data();
      size_t Left = Entry.size();
      // The error is kept until the descriptor is closed, since close may change errno.
      int Err = 0;
      // write may take fewer bytes than asked: if 300 of 500 go out, the next turn sends the
      // remaining 200. An interrupted call is simply repeated.
      while (Left > 0) {
        const ssize_t N = ::write(Fd, P, Left);
        if (N < 0) {
          if (errno == EINTR) continue;
          Err = errno;
          break;
        }
        P += N;
        Left -= size_t(N);
      }
      ::close(Fd);
      if (Err) RaiseLastOSError(Err);
    }
  } catch (Exception& X) {
    ShowMessage(nullptr, String("An error occured while saving the log") + HandlerCrLf + HandlerCrLf + X.Message());
  }
  if (!*Alive) return;
  if (FOptions.Contains(feScreenShots)) {
    try {
      TakeScreenShot(ID, Addr);
    } catch (Exception& X) {
      ShowMessage(nullptr, String("An error occured while saving the screenshot") + HandlerCrLf + HandlerCrLf + X.Message());
    }
  }
}

void TKxcExceptionHandler::TakeScreenShot(const String& ID, const void* Addr) {
  // The key is recorded before the capture, so a failed screenshot is not tried again for the same
  // failure. Entries without an exception share the null key and get one picture between them.
  if (!FPhotographed.insert(Addr).second) return;
  TBitmap Screen;
  if (!CaptureScreen(Screen) || Screen.Empty()) throw EOSError("The screen could not be read");
  const String Folder = ScreenShotFolder();
  if (!ForceDirectories(Folder)) throw EOSError("Cannot create the folder \"" + Folder + "\"");
  // The ID names the file: nothing in it may lead out of the folder.
  String Clean;
  // Drops braces, slashes and control characters: "{12/AB}" becomes "12AB".
  for (char C : ID)
    if (C != '{' && C != '}' && C != '/' && C != '\\' && Byte(C) >= ' ') Clean += C;
  // Short enough for a file name with the rest of the name around it, cut
  // between two letters.
  const size_t Around = ChangeFileExt(ExtractFileName(ProgramFileName), "").size() + 1 + 22 + 4;
  // Linux file systems commonly allow 255 bytes per name. A program name of 200 bytes makes Around
  // 227 and leaves 28 for the ID. A short one leaves the cap of 120.
  const size_t Limit = std::min<size_t>(120, Around < 255 ? 255 - Around : 0);
  if (Clean.size() > Limit) {
    // Clean[Cut] is the first byte to be dropped. If it continues a UTF-8 letter, the cut moves
    // back to that letter's first byte and the letter goes as a whole.
    size_t Cut = Limit;
    while (Cut > 0 && (Byte(Clean[Cut]) & 0xC0) == 0x80) --Cut;
    Clean.resize(Cut);
  }
  Word Y, Mo, D, H, Mi, S, Ms;
  const TDateTime T = Now();
  DecodeDate(T, Y, Mo, D);
  DecodeTime(T, H, Mi, S, Ms);
  // The width 2 pads with a space, so 5 March gives " 5- 3-" and not "05-03-".
  const String Name = ChangeFileExt(ExtractFileName(ProgramFileName), "") + " " + Clean +
                      Format("  %2d-%2d-%4d %2d-%2d-%2d", {Integer(D), Integer(Mo), Integer(Y), Integer(H),
                                                           Integer(Mi), Integer(S)}) +
                      ".jpg";
  TJPEGImage Jpeg;
  Jpeg.SetCompressionQuality(50);
  Jpeg.Assign(&Screen);
  const String File = Folder + "/" + Name;
  Jpeg.SaveToFile(File);
  // Set after saving, so it names the last picture that was really written.
  FLastScreenShot = File;
}

// Msg is passed as the ID: it appears on the "ID=" line and in the name of a screenshot.
void TKxcExceptionHandler::Log_(const String& Msg) { ProcessMessage("", "", Msg); }
void TKxcExceptionHandler::Log_(Exception* E) { ProcessMessage(E ? E->Message() : String(), "", ""); }
void TKxcExceptionHandler::Log_(Exception* E, const String& Msg) {
  ProcessMessage(E ? E->Message() : String(), "", Msg);
}

// Logs, shows, then throws an exception that OnException ignores, so one failure gives one entry
// and one box. The throw happens even if the logger was freed meanwhile, as it needs no member.
void TKxcExceptionHandler::Raise_(const String& Msg) {
  const std::shared_ptr<bool> Alive = FAlive;
  Log_(Msg);
  if (*Alive && !Msg.empty()) ShowMessage(nullptr, Msg);
  throw EKxcHandlerException("");
}

void TKxcExceptionHandler::Raise_(Exception* E) {
  const std::shared_ptr<bool> Alive = FAlive;
  Log_(E);
  if (*Alive && E && !E->Message().empty()) ShowMessage(E, E->Message());
  throw EKxcHandlerException("");
}

void TKxcExceptionHandler::Raise_(Exception* E, const String& Msg) {
  const std::shared_ptr<bool> Alive = FAlive;
  Log_(E, Msg);
  if (*Alive && E && !E->Message().empty()) ShowMessage(E, E->Message() + HandlerCrLf + HandlerCrLf + Msg);
  throw EKxcHandlerException("");
}

void TKxcExceptionHandler::Raise_(Exception* E, const String& Msg, const String& ID) {
  const std::shared_ptr<bool> Alive = FAlive;
  ProcessMessage(E ? E->Message() : String(), Msg, ID);
  if (*Alive) ShowMessage(E, Msg);
  throw EKxcHandlerException("");
}

// Shows the text whatever the options say and writes no entry. It uses no member afterwards, so it
// needs no FAlive check.
void TKxcExceptionHandler::RaiseMessage(const String& Msg) {
  MessageDlg(Msg, mtCustom, TMsgDlgButtons{mbOK}, 0);
  throw EKxcHandlerException("");
}

// E may be null, since dynamic_cast then gives null. A text takes precedence over E, which is
// shown by itself only when Msg is empty.
void TKxcExceptionHandler::ShowMessage(Exception* E, const String& Msg) {
  if (dynamic_cast<EKxcHandlerException*>(E) || FOptions.Contains(fehSupressExceptions)) return;
  if (!Msg.empty())
    MessageDlg(Msg, mtError, TMsgDlgButtons{mbOK}, 0);
  else if (E && Application)
    Application->ShowException(E);
}

}  // namespace kx
