/*
 * Sends help requests to the platform's help engine on behalf of the form the component sits on.
 * The constructor finds that form, and the request methods differ only in the command and data
 * they hand to Call. Call works out the window and the help file anew for each request, so a
 * changed HelpFile or a vanished form takes effect at the next one.
 */
#include "KxWinHelp.h"

#include "KxNonVisualConst.h"
#include "vcl/Forms.h"
#include "win/Help.h"

namespace kx {

VCL_CLASS_EX(TKxWinHelp, TKxComponent, &DefaultFactory<TKxWinHelp>, {
  Published<TKxWinHelp>(Rec).Prop("HelpFile", &TKxWinHelp::GetHelpFile, &TKxWinHelp::SetHelpFile);
})

TKxWinHelp::TKxWinHelp(TComponent* AOwner) : TKxComponent(AOwner) {
  // Climbs to the topmost parent; a null owner leaves Top null, so the cast yields null and the
  // constructor throws.
  TComponent* Top = AOwner;
  while (Top && Top->GetParentComponent()) Top = Top->GetParentComponent();
  FOwner = dynamic_cast<TCustomForm*>(Top);
  if (!FOwner) throw EQuillException(RsEOwnerForm);
  // The form may go before this component when it is not the owner.
  if (FOwner != AOwner) FOwner->FreeNotification(this);
}

TKxWinHelp::~TKxWinHelp() {
  Call(HELP_QUIT, 0);
  // Undoes the constructor's registration under the same condition; Notification has already
  // nulled FOwner if the form went first.
  if (FOwner && FOwner != Owner()) FOwner->RemoveFreeNotification(this);
}

void TKxWinHelp::Notification(TComponent* AComponent, TOperation Operation) {
  TKxComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FOwner) FOwner = nullptr;
}

String TKxWinHelp::EffectiveHelpFile() const {
  if (!FHelpFile.empty()) return FHelpFile;
  // A form in destruction is not asked, so the result is then the empty FHelpFile.
  if (FOwner && !FOwner->ComponentState().Contains(csDestroying)) return FOwner->HelpFile;
  return FHelpFile;
}

HWND TKxWinHelp::HelpWindow() const {
  if (FOwner && !FOwner->ComponentState().Contains(csDestroying)) return FOwner->Handle();
  // Without a usable owning form, the active form comes next, then the main form, then the
  // application's own window, and finally 0.
  if (Screen && Screen->ActiveForm()) return Screen->ActiveForm()->Handle();
  if (Application) {
    if (Application->MainForm()) return Application->MainForm()->Handle();
    if (!Application->ComponentState().Contains(csDestroying)) return Application->Handle();
  }
  return 0;
}

bool TKxWinHelp::Call(UINT Command, UINT_PTR Data) { return WinHelp(HelpWindow(), EffectiveHelpFile(), Command, Data); }

bool TKxWinHelp::ShowContents() { return Call(HELP_CONTENTS, 0); }
bool TKxWinHelp::ShowIndex() { return Call(HELP_CONTENTS, 0); }
// No control asks for the help context 0.
bool TKxWinHelp::ShowHelp(TControl* Control) {
  return Call(HELP_CONTEXT, UINT_PTR(Control ? Control->GetHelpContext() : 0));
}
bool TKxWinHelp::ShowContextualHelp(TControl* Control) {
  return Call(HELP_CONTEXTPOPUP, UINT_PTR(Control ? Control->GetHelpContext() : 0));
}
bool TKxWinHelp::ShowHelpOnHelp() { return Call(HELP_HELPONHELP, 0); }
bool TKxWinHelp::ShowKeyword(const String& Keyword) { return Call(HELP_KEY, UINT_PTR(Keyword.c_str())); }
bool TKxWinHelp::ShowPartialKeyWord(const String& Keyword) {
  return Call(HELP_PARTIALKEY, UINT_PTR(Keyword.c_str()));
}
bool TKxWinHelp::ExecuteCommand(const String& Command) { return Call(HELP_COMMAND, UINT_PTR(Command.c_str())); }

bool TKxWinHelp::SetWindowPos(Integer Left, Integer Top, Integer Width, Integer Height, Integer Visibility) {
  HELPWININFO Info;
  Info.wStructSize = 28;
  Info.x = Left;
  Info.y = Top;
  Info.dx = Width;
  Info.dy = Height;
  Info.wMax = Visibility;
  // Info is a local passed by address, so it is valid only until this call returns.
  return Call(HELP_SETWINPOS, UINT_PTR(&Info));
}

}  // namespace kx
