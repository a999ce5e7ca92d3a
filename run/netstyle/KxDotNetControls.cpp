/*
 * Registers the plain .NET-style controls with their parent classes and default factories, and
 * implements the push button, which adds a Color property and its own message handling. The
 * button's published default and the colour set in its constructor are both clWindow and must
 * change together, since streaming omits a value equal to the default.
 */
#include "KxDotNetControls.h"

namespace kx {

VCL_CLASS_EX(TKxDotNetCheckListBox, TKxCheckListBox, &DefaultFactory<TKxDotNetCheckListBox>, (void)0)
VCL_CLASS_EX(TKxDotNetEdit, TKxEdit, &DefaultFactory<TKxDotNetEdit>, (void)0)
VCL_CLASS_EX(TKxDotNetHotKey, TKxHotKey, &DefaultFactory<TKxDotNetHotKey>, (void)0)
VCL_CLASS_EX(TKxDotNetListBox, TKxListBox, &DefaultFactory<TKxDotNetListBox>, (void)0)
VCL_CLASS_EX(TKxDotNetListView, TKxListView, &DefaultFactory<TKxDotNetListView>, (void)0)
VCL_CLASS_EX(TKxDotNetMaskEdit, TKxMaskEdit, &DefaultFactory<TKxDotNetMaskEdit>, (void)0)
VCL_CLASS_EX(TKxDotNetMemo, TKxMemo, &DefaultFactory<TKxDotNetMemo>, (void)0)
VCL_CLASS_EX(TKxDotNetRichEdit, TKxRichEdit, &DefaultFactory<TKxDotNetRichEdit>, (void)0)
VCL_CLASS_EX(TKxDotNetScrollBox, TKxScrollBox, &DefaultFactory<TKxDotNetScrollBox>, (void)0)
VCL_CLASS_EX(TKxDotNetTreeView, TKxTreeView, &DefaultFactory<TKxDotNetTreeView>, (void)0)
VCL_CLASS_EX(TKxDotNetFilenameEdit, TKxFilenameEdit, &DefaultFactory<TKxDotNetFilenameEdit>, (void)0)
VCL_CLASS_EX(TKxDotNetDirectoryEdit, TKxDirectoryEdit, &DefaultFactory<TKxDotNetDirectoryEdit>, (void)0)

VCL_CLASS_EX(TKxDotNetButton, TButton, &DefaultFactory<TKxDotNetButton>, {
  Published<TKxDotNetButton>(Rec).Prop("Color", &TKxDotNetButton::GetColor, &TKxDotNetButton::SetColor).Default(clWindow);
})

TKxDotNetButton::TKxDotNetButton(TComponent* AOwner) : TKxDotNetControlT<TButton>(AOwner) { SetColor(clWindow); }

void TKxDotNetButton::InternalWindowProc(TMessage& Msg) {
  // Copied before the inherited call, because a handler run by the message may free the button;
  // afterwards only this local copy can still be read.
  const std::shared_ptr<bool> Alive = AliveFlag();
  TKxDotNetControlT<TButton>::InternalWindowProc(Msg);
  // The order of the tests matters: ComponentState() may be called only once *Alive has shown that
  // the button still exists.
  if (*Alive && Msg.Msg == CM_MOUSELEAVE && !ComponentState().Contains(csDestroying)) Invalidate();
}

}  // namespace kx
