// The exception logger: the application's exception handler and the run
// time's assertion hook. Every exception or failed assertion is written as
// an entry to a log file beside the program (a new file starts with a block
// of system information), optionally sent to a local mail slot, optionally
// shown in a message box and optionally accompanied by a JPEG screenshot.
// A failed assertion is logged and then raises EAssertionFailed as before.
#pragma once

#include <memory>
#include <set>

#include "KxComponent.h"
#include "KxcMailSlots.h"

namespace kx {

enum TExceptionHandlerOption { fehActiveDesignTime, fehActiveRunTime, fehFileLogging, fehSupressExceptions, feScreenShots };
VCL_DECLARE_ENUM(TExceptionHandlerOption)
using TExceptionHandlerOptions = Set<TExceptionHandlerOption>;
VCL_DECLARE_SET(TExceptionHandlerOptions)

// What the Raise_ operations raise; never logged or shown again.
VCL_DECLARE_EXCEPTION(EKxcHandlerException, EQuillException)

class TKxcExceptionHandler : public TKxComponent {
  VCL_DECLARE_CLASS(TKxcExceptionHandler, TKxComponent)
 public:
  explicit TKxcExceptionHandler(TComponent* AOwner);
  ~TKxcExceptionHandler() override;

  bool GetActive() const { return FActive; }
  void SetActive(bool V) { FActive = V; }
  const String& GetEMail() const { return FEMail; }
  void SetEMail(const String& V) { FEMail = V; }
  const String& GetLogFileName() const { return FLogFileName; }
  void SetLogFileName(const String& V) { FLogFileName = V; }
  TKxcMailSlotClient* GetMailSlot() const { return FMailSlot; }
  void SetMailSlot(TKxcMailSlotClient* V);
  TExceptionHandlerOptions GetOptions() const { return FOptions; }
  void SetOptions(TExceptionHandlerOptions V) { FOptions = V; }

  // The program whose folder holds the log and the screenshots and whose
  // name they carry; ParamStr(0) unless the host says otherwise.
  String ProgramFileName;

  // The log file in use: an absolute LogFileName as given, a relative one
  // in the program's folder.
  String LogFilePath() const;
  // The folder of the screenshots, in the program's folder: the program's
  // name without extension ("name.screenshots" for a program without one,
  // whose own file has that name).
  String ScreenShotFolder() const;
  // The header block a new log starts with.
  String LogHeader() const;
  // The JPEG file of the last screenshot ("" before the first).
  const String& LastScreenShot() const { return FLastScreenShot; }

  // Installs the handlers as Loaded does when the options ask for it.
  void Install();
  // Installs the application's exception handler again.
  void Refresh();
  virtual void OnException(TObject* Sender, Exception* E);
  void ProcessMessage(const String& ExceptionMessage, const String& Message, const String& ID);
  void Log_(const String& Msg);
  void Log_(Exception* E);
  void Log_(Exception* E, const String& Msg);
  [[noreturn]] void Raise_(const String& Msg);
  [[noreturn]] void Raise_(Exception* E);
  [[noreturn]] void Raise_(Exception* E, const String& Msg);
  [[noreturn]] void Raise_(Exception* E, const String& Msg, const String& ID);
  [[noreturn]] void RaiseMessage(const String& Msg);
  void ShowMessage(Exception* E, const String& Msg);
  // The installed handler, or null.
  static TKxcExceptionHandler* Installed();

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend void KxcAssertHandler(const String&, const String&, Integer, void*);
  void Process(const String& ExceptionMessage, const String& Message, const String& ID, Exception* E,
               const void* Addr);
  void TakeScreenShot(const String& ID, const void* Addr);
  void Uninstall();

  bool FActive = true;
  String FEMail;
  String FLogFileName = "_errors_log.txt";
  TKxcMailSlotClient* FMailSlot = nullptr;
  TExceptionHandlerOptions FOptions{fehActiveRunTime, fehFileLogging};
  std::set<const void*> FPhotographed;
  String FLastScreenShot;
  bool FInstalled = false;
  bool FInProcess = false;
  // Cleared by the destructor: a box shown while logging may run code
  // that frees the logger, which then stops where it is.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

}  // namespace kx
