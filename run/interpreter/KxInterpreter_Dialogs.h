// Script bindings of the common dialogs, the message and input routines and
// their constants; and the find and replace dialogs scripts may name.
#pragma once

#include "KxInterpreter.h"
#include "vcl/Dialogs.h"

namespace kx {
namespace KxInterpreter_Dialogs {
void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter);
}  // namespace KxInterpreter_Dialogs

enum TFindOption {
  frDown, frFindNext, frHideMatchCase, frHideWholeWord, frHideUpDown, frMatchCase, frDisableMatchCase,
  frDisableUpDown, frDisableWholeWord, frReplace, frReplaceAll, frWholeWord, frShowHelp
};
VCL_DECLARE_ENUM(TFindOption)
using TFindOptions = Set<TFindOption>;

// The settings of a find dialog. There is no modeless find window on this
// platform: Execute raises a clear error, and the settings are kept for
// the script.
class TFindDialog : public TCommonDialog {
  VCL_DECLARE_CLASS(TFindDialog, TCommonDialog)
 public:
  explicit TFindDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}
  bool Execute() override;
  // No find window is ever open, so there is none to close.
  void CloseDialog() {}
  TPoint GetPosition() const { return TPoint(Left, Top); }
  void SetPosition(const TPoint& P) { Left = P.X, Top = P.Y; }
  TFindOptions GetOptions() const { return FOptions; }
  void SetOptions(TFindOptions V) { FOptions = V; }

  Integer Left = -1, Top = -1;
  String FindText;

 private:
  TFindOptions FOptions = {frDown};
};

class TReplaceDialog : public TFindDialog {
  VCL_DECLARE_CLASS(TReplaceDialog, TFindDialog)
 public:
  using TFindDialog::TFindDialog;
  String ReplaceText;
};

}  // namespace kx
