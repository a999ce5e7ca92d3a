// Help requests for the owning form's help file through the platform's help
// engine (win/Help.h): the application's help hook, or HTML help pages
// opened in the desktop's viewer. Each request answers whether the engine
// took it.
#pragma once

#include "KxComponentBase.h"

namespace vcl {
class TCustomForm;
class TControl;
}  // namespace vcl

namespace kx {
using namespace vcl;

class TKxWinHelp : public TKxComponent {
  VCL_DECLARE_CLASS(TKxWinHelp, TKxComponent)
 public:
  // An owner that is not a form and does not sit on one raises
  // EQuillException (RsEOwnerForm).
  explicit TKxWinHelp(TComponent* AOwner);
  ~TKxWinHelp() override;

  bool ShowContents();
  bool ShowIndex();
  bool ShowHelp(TControl* Control);
  bool ShowContextualHelp(TControl* Control);
  bool ShowHelpOnHelp();
  bool ShowKeyword(const String& Keyword);
  bool ShowPartialKeyWord(const String& Keyword);
  // Runs a help macro: never pass text a user typed.
  bool ExecuteCommand(const String& Command);
  bool SetWindowPos(Integer Left, Integer Top, Integer Width, Integer Height, Integer Visibility);

  const String& GetHelpFile() const { return FHelpFile; }
  void SetHelpFile(const String& Value) { FHelpFile = Value; }
  // The file the requests go to: HelpFile, else the owning form's.
  String EffectiveHelpFile() const;
  TCustomForm* OwnerForm() const { return FOwner; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  bool Call(UINT Command, UINT_PTR Data);
  HWND HelpWindow() const;
  String FHelpFile;
  TCustomForm* FOwner = nullptr;
};

}  // namespace kx
