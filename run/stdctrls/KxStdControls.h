// The library's plain list, memo, tree, list view, check list, hot key and
// scroll box controls: the framework's controls with the library's message
// layer (mouse enter and leave, hint colour, dialog codes), and the edits
// that pick a file or a folder through their button.
#pragma once

#include "KxExCheckLst.h"
#include "KxExComCtrls.h"
#include "KxExForms.h"
#include "KxExStdCtrls.h"
#include "KxToolEdit.h"

namespace kx {
using namespace vcl;

class TKxListBox : public TKxExWinControlT<TListBox> {
  VCL_DECLARE_CLASS(TKxListBox, TListBox)
 public:
  using TKxExWinControlT<TListBox>::TKxExWinControlT;
};

class TKxMemo : public TKxExWinControlT<TMemo> {
  VCL_DECLARE_CLASS(TKxMemo, TMemo)
 public:
  using TKxExWinControlT<TMemo>::TKxExWinControlT;
};

class TKxCheckListBox : public TKxExCheckListBox {
  VCL_DECLARE_CLASS(TKxCheckListBox, TKxExCheckListBox)
 public:
  using TKxExCheckListBox::TKxExCheckListBox;
};

class TKxHotKey : public TKxExHotKey {
  VCL_DECLARE_CLASS(TKxHotKey, TKxExHotKey)
 public:
  using TKxExHotKey::TKxExHotKey;
};

class TKxListView : public TKxExListView {
  VCL_DECLARE_CLASS(TKxListView, TKxExListView)
 public:
  using TKxExListView::TKxExListView;
};

class TKxTreeView : public TKxExTreeView {
  VCL_DECLARE_CLASS(TKxTreeView, TKxExTreeView)
 public:
  using TKxExTreeView::TKxExTreeView;
};

class TKxScrollBox : public TKxExScrollBox {
  VCL_DECLARE_CLASS(TKxScrollBox, TKxExScrollBox)
 public:
  using TKxExScrollBox::TKxExScrollBox;
};

// A combo edit whose button asks for a file through an open dialog
// (Filter, DefaultExt, InitialDir and DialogTitle go to the dialog); the
// chosen file becomes the text. FileName is the text.
class TKxFilenameEdit : public TKxCustomComboEdit {
  VCL_DECLARE_CLASS(TKxFilenameEdit, TKxCustomComboEdit)
 public:
  explicit TKxFilenameEdit(TComponent* AOwner);
  String GetFileName() const { return const_cast<TKxFilenameEdit*>(this)->GetText(); }
  void SetFileName(const String& Value) { SetText(Value); }
  String GetFilter() const { return FFilter; }
  void SetFilter(const String& Value) { FFilter = Value; }
  String GetDefaultExt() const { return FDefaultExt; }
  void SetDefaultExt(const String& Value) { FDefaultExt = Value; }
  String GetInitialDir() const { return FInitialDir; }
  void SetInitialDir(const String& Value) { FInitialDir = Value; }
  String GetDialogTitle() const { return FDialogTitle; }
  void SetDialogTitle(const String& Value) { FDialogTitle = Value; }

 protected:
  void ButtonClick() override;

 private:
  String FFilter, FDefaultExt, FInitialDir, FDialogTitle;
};

// A combo edit whose button asks for a folder (starting at the text, or at
// InitialDir while the text is empty); the chosen folder becomes the text.
class TKxDirectoryEdit : public TKxCustomComboEdit {
  VCL_DECLARE_CLASS(TKxDirectoryEdit, TKxCustomComboEdit)
 public:
  explicit TKxDirectoryEdit(TComponent* AOwner);
  String GetInitialDir() const { return FInitialDir; }
  void SetInitialDir(const String& Value) { FInitialDir = Value; }

 protected:
  void ButtonClick() override;

 private:
  String FInitialDir;
};

}  // namespace kx
