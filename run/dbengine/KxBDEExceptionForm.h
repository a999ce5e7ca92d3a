// A dialog for the application's unhandled engine errors: the main message
// and, on request, the error stack entry by entry (engine code, category
// and sub-code, the server's native code and message). Other exceptions go
// to the handlers installed before (or the framework's display). While the
// dialog lives it is the application's exception handler.
#pragma once

#include "KxComponent.h"
#include "db/DBTables.h"

namespace vcl {
class TButton;
class TEdit;
class TImage;
class TLabel;
class TMemo;
class TPanel;
}  // namespace vcl

namespace kx {
using namespace vcl;

// An entry of the stack and the text shown for it (which may be changed).
using TDBErrorEvent = TEvent<void(TDBError* Error, String& Msg)>;
using TKxGlobalExceptionHandler = void (*)(TObject* Sender, Exception* E);

class TKxBdeErrorDlg : public TKxForm {
  VCL_DECLARE_CLASS(TKxBdeErrorDlg, TKxForm)
 public:
  explicit TKxBdeErrorDlg(TComponent* AOwner);
  ~TKxBdeErrorDlg() override;

  void ShowException(TObject* Sender, Exception* E);
  void SetGlobalExceptionHandler(TKxGlobalExceptionHandler Handler) { FGlobalHandler = Handler; }
  void SetShowDetails(bool Value);
  bool DetailsShown() const { return FDetails; }
  Integer Position() const { return FPosition; }
  TDBErrorEvent OnErrorMsg;

  TPanel* BasicPanel = nullptr;
  TLabel* ErrorText = nullptr;
  TPanel* IconPanel = nullptr;
  TImage* IconImage = nullptr;
  TPanel* TopPanel = nullptr;
  TPanel* RightPanel = nullptr;
  TPanel* BottomPanel = nullptr;
  TPanel* DetailsPanel = nullptr;
  TLabel* BDELabel = nullptr;
  TLabel* NativeLabel = nullptr;
  TEdit* DbResult = nullptr;
  TEdit* DbCatSub = nullptr;
  TEdit* NativeResult = nullptr;
  TMemo* DbMessageText = nullptr;
  TButton* Back = nullptr;
  TButton* Next = nullptr;
  TPanel* ButtonPanel = nullptr;
  TButton* DetailsBtn = nullptr;
  TButton* OKBtn = nullptr;

 protected:
  void DoShow() override;

 private:
  void ShowError();
  void GetErrorMsg(TDBError* Error, String& Msg);
  Integer FPosition = 0;
  Integer FDetailsHeight = 144;
  Integer FBasicHeight = 108;
  bool FDetails = false;
  EDBEngineError* FDbException = nullptr;
  TKxGlobalExceptionHandler FGlobalHandler = nullptr;
  TExceptionEvent FPrevOnException;
  // Replaced while it showed an error: it has handed back the handler it
  // replaced and frees itself once its modal loop has ended.
  bool FDetached = false;
  // The handler this dialog installed (kept alive with it, also while one
  // of its calls runs after it was unhooked).
  TExceptionEvent FOwnHandler;
  void Unhook();
  friend void DbErrorIntercept(TKxGlobalExceptionHandler Handler);
};

// Makes a new dialog the application's exception handler (freeing the one
// made before); Handler, when given, runs after every exception shown.
void DbErrorIntercept(TKxGlobalExceptionHandler Handler = nullptr);
// The dialog made by DbErrorIntercept (null when none).
TKxBdeErrorDlg* DbErrorDialog();

}  // namespace kx
