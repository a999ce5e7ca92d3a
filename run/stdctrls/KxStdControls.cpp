/*
 * Registers the plain controls for streaming and gives the file and folder edits their button
 * action. Both ButtonClick methods open a modal dialog that starts from the current text, write
 * the answer back only if the edit still exists and may be changed, and then call the inherited
 * ButtonClick, which fires OnButtonClick. That event therefore comes after the dialog, and also
 * after a cancelled one.
 */
#include "KxStdControls.h"

#include "vcl/ComponentWatch.h"
#include "vcl/Dialogs.h"

namespace kx {

namespace {
// What the file and folder edits publish of the combo edit.
template <class C>
void PublishPathEdit(TClassRec* Rec) {
  // The default of ClickKey is Alt (32768) plus VK_DOWN (40), the key the combo edit's constructor
  // sets; the two have to agree.
  Published<C>(Rec)
      .Prop("Alignment", &C::GetAlignment, &C::SetAlignment).Default(taLeftJustify)
      .Prop("AutoSelect", &C::GetAutoSelect, &C::SetAutoSelect).Default(true)
      .Prop("ButtonFlat", &C::GetButtonFlat, &C::SetButtonFlat).Default(false)
      .Prop("ButtonHint", &C::GetButtonHint, &C::SetButtonHint)
      .Prop("ButtonWidth", &C::GetButtonWidth, &C::SetButtonWidth).Default(21)
      .Prop("ClickKey", &C::GetClickKey, &C::SetClickKey).Default(32808)
      .Prop("DirectInput", &C::GetDirectInput, &C::SetDirectInput).Default(true)
      .Prop("MaxLength", &C::GetMaxLength, &C::SetMaxLength).Default(0)
      .Prop("ReadOnly", &C::GetReadOnly, &C::SetReadOnly).Default(false)
      .Prop("TabStop", &C::GetTabStop, &C::SetTabStop).Default(true)
      .Prop("OnButtonClick", &C::OnButtonClick)
      .Prop("OnChange", &C::OnChange);
}
}  // namespace

// The list box and the memo name the framework's class as their parent, so they publish the
// library's layer themselves. The others have a library class as parent and add nothing.
VCL_CLASS_EX(TKxListBox, TListBox, &DefaultFactory<TKxListBox>, { PublishExWinControl<TKxListBox>(Rec); })
VCL_CLASS_EX(TKxMemo, TMemo, &DefaultFactory<TKxMemo>, { PublishExWinControl<TKxMemo>(Rec); })
VCL_CLASS_EX(TKxCheckListBox, TKxExCheckListBox, &DefaultFactory<TKxCheckListBox>, (void)0)
VCL_CLASS_EX(TKxHotKey, TKxExHotKey, &DefaultFactory<TKxHotKey>, (void)0)
VCL_CLASS_EX(TKxListView, TKxExListView, &DefaultFactory<TKxListView>, (void)0)
VCL_CLASS_EX(TKxTreeView, TKxExTreeView, &DefaultFactory<TKxTreeView>, (void)0)
VCL_CLASS_EX(TKxScrollBox, TKxExScrollBox, &DefaultFactory<TKxScrollBox>, (void)0)

VCL_CLASS_EX(TKxFilenameEdit, TKxCustomComboEdit, &DefaultFactory<TKxFilenameEdit>, {
  PublishPathEdit<TKxFilenameEdit>(Rec);
  Published<TKxFilenameEdit>(Rec)
      .Prop("DefaultExt", &TKxFilenameEdit::GetDefaultExt, &TKxFilenameEdit::SetDefaultExt)
      .Prop("DialogTitle", &TKxFilenameEdit::GetDialogTitle, &TKxFilenameEdit::SetDialogTitle)
      .Prop("FileName", &TKxFilenameEdit::GetFileName, &TKxFilenameEdit::SetFileName)
      .Prop("Filter", &TKxFilenameEdit::GetFilter, &TKxFilenameEdit::SetFilter)
      .Prop("InitialDir", &TKxFilenameEdit::GetInitialDir, &TKxFilenameEdit::SetInitialDir)
      .Prop("ShowButton", &TKxFilenameEdit::GetShowButton, &TKxFilenameEdit::SetShowButton).Default(true);
})

TKxFilenameEdit::TKxFilenameEdit(TComponent* AOwner) : TKxCustomComboEdit(AOwner) {}

void TKxFilenameEdit::ButtonClick() {
  // Without an owner and on the stack, the dialog goes away with this call whatever happens to the
  // edit.
  TOpenDialog Dialog(nullptr);
  Dialog.SetFilter(FFilter);
  Dialog.SetDefaultExt(FDefaultExt);
  Dialog.SetTitle(FDialogTitle);
  Dialog.SetInitialDir(FInitialDir);
  Dialog.SetFileName(GetText());
  // The dialog's modal loop may free the edit; a read-only edit keeps its
  // text, as the library's date edit does with its calendar's answer.
  TComponentWatch Watch(this);
  const bool Taken = Dialog.Execute();
  if (Watch.Gone()) return;
  // EditCanModify is asked last, only once a file was chosen and the edit is not read-only.
  if (Taken && !GetReadOnly() && EditCanModify()) SetText(Dialog.GetFileName());
  // Setting the text can run a change handler that frees the edit, so the watch is asked again
  // before the inherited call.
  if (Watch.Gone()) return;
  TKxCustomComboEdit::ButtonClick();
}

VCL_CLASS_EX(TKxDirectoryEdit, TKxCustomComboEdit, &DefaultFactory<TKxDirectoryEdit>, {
  PublishPathEdit<TKxDirectoryEdit>(Rec);
  Published<TKxDirectoryEdit>(Rec)
      .Prop("InitialDir", &TKxDirectoryEdit::GetInitialDir, &TKxDirectoryEdit::SetInitialDir)
      .Prop("ShowButton", &TKxDirectoryEdit::GetShowButton, &TKxDirectoryEdit::SetShowButton).Default(true)
      .Prop("Text", &TKxDirectoryEdit::GetCaptionProp, &TKxDirectoryEdit::SetCaption);
})

TKxDirectoryEdit::TKxDirectoryEdit(TComponent* AOwner) : TKxCustomComboEdit(AOwner) {}

void TKxDirectoryEdit::ButtonClick() {
  // Dir goes in as the starting folder and comes back as the chosen one; being a copy, it leaves
  // the edit untouched on cancel.
  String Dir = GetText().empty() ? FInitialDir : GetText();
  TComponentWatch Watch(this);
  const bool Taken = SelectDirectory(Dir);
  // Asked before any member is used, since the edit may be gone once the dialog's modal loop
  // returns.
  if (Watch.Gone()) return;
  if (Taken && !GetReadOnly() && EditCanModify()) SetText(Dir);
  if (Watch.Gone()) return;
  TKxCustomComboEdit::ButtonClick();
}

}  // namespace kx
