// Styled tree views: a tiled wallpaper behind the native tree, a bevel round
// the selected node, bold selection and window-style switches; the check
// tree view shows check marks (unchecked, checked, semi-checked) as state
// images, as check boxes or radio buttons, optionally inherited between
// parents and children. Nodes and their check states are kept in form files.
#pragma once

#include <memory>

#include "KxExComCtrls.h"
#include "KxcCommClasses.h"

namespace kx {

using FOnTNDrawEvent = TEvent<void(TObject* Sender, TWMPaint& Msg)>;

class TKxcCustomTreeView : public TKxExCustomTreeView {
  VCL_DECLARE_CLASS(TKxcCustomTreeView, TKxExCustomTreeView)
 public:
  explicit TKxcCustomTreeView(TComponent* AOwner);
  ~TKxcCustomTreeView() override;
  // From a styled tree view: size, alignment, parent and all nodes.
  void Assign(TPersistent* Source) override;

  // Created when first read.
  TBitmap* GetWallpaper() const;
  void SetWallpaper(TBitmap* V);
  TcrvTreeViewOptions GetOptions() const { return FOptions; }
  void SetOptions(TcrvTreeViewOptions V);
  bool GetBoldSelection() const { return FBoldSelection; }
  void SetBoldSelection(bool V);
  TKxcBevelOptions* GetBevelSelection() const { return FBevelSelection.get(); }
  void SetBevelSelection(TKxcBevelOptions* V) { FBevelSelection->Assign(V); }
  bool GetHotTrack() const { return FHotTrackStyle; }
  void SetHotTrack(bool V);
  bool GetCheckBoxes() const { return FCheckBoxesStyle; }
  void SetCheckBoxes(bool V);
  bool GetToolTips() const { return FToolTipsStyle; }
  void SetToolTips(bool V);
  void SetNodeBoldState(TTreeNode* Node, bool Bold);
  void SetNodeState_(TTreeNode* Node, UINT StateMask, UINT State);
  // Flat scroll bars are a look of the OS's; here the call only keeps the
  // tree's own bars in step and raises nothing.
  virtual void UpdateFlatScrollBar();
  bool Editing() const { return FEditing; }

  FOnTNDrawEvent OnDraw;
  TNotifyEvent OnEndEdit;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CN_NOTIFY, CNNotify, TMessage)
    VCL_MESSAGE_HANDLER(CM_DESIGNHITTEST, CMDesignHitTest, TMessage)
  VCL_END_MESSAGE_MAP(TKxExCustomTreeView)

 protected:
  void DefineProperties(TFiler* Filer) override;
  void CreateParams(TCreateParams& Params) override;
  void PaintWindow(HDC DC) override;
  void CNNotify(TMessage& M);
  void CMDesignHitTest(TMessage& M);
  // The nodes as text: one line a node with its level, state, image and
  // selected image indexes and its text. Reading refuses a damaged text
  // before any node changes.
  String NodesText() const;
  virtual void ReadNodesText(const String& Text);

 private:
  void BevelChanged(TObject* Sender);
  mutable std::unique_ptr<TBitmap> FWallpaper;
  TcrvTreeViewOptions FOptions;
  bool FBoldSelection = false;
  std::unique_ptr<TKxcBevelOptions> FBevelSelection;
  bool FHotTrackStyle = false, FCheckBoxesStyle = false, FToolTipsStyle = true;
  bool FEditing = false;
};

class TKxcTreeView : public TKxcCustomTreeView {
  VCL_DECLARE_CLASS(TKxcTreeView, TKxcCustomTreeView)
 public:
  using TKxcCustomTreeView::TKxcCustomTreeView;
};

class TKxcCheckTreeView : public TKxcCustomTreeView {
  VCL_DECLARE_CLASS(TKxcCheckTreeView, TKxcCustomTreeView)
 public:
  explicit TKxcCheckTreeView(TComponent* AOwner);
  ~TKxcCheckTreeView() override;
  void Assign(TPersistent* Source) override;

  // True for checked and semi-checked nodes.
  bool Checked(TTreeNode* Node) const;
  void SetChecked(TTreeNode* Node, bool Value);
  // The first node in index order that is checked (not semi-checked).
  TTreeNode* CheckedItem() const;
  // 1 unchecked, 2 checked, 3 semi-checked; radio buttons keep one checked.
  void SetStateIndex(TTreeNode* Node, Integer State);

  TBitmap* GetGlyphChecked() const { return FGlyphChecked.get(); }
  void SetGlyphChecked(TBitmap* V);
  TBitmap* GetGlyphUnChecked() const { return FGlyphUnChecked.get(); }
  void SetGlyphUnChecked(TBitmap* V);
  TBitmap* GetGlyphSemiChecked() const { return FGlyphSemiChecked.get(); }
  void SetGlyphSemiChecked(TBitmap* V);
  TcrvCheckKind GetCheckKind() const { return FCheckKind; }
  void SetCheckKind(TcrvCheckKind V) { FCheckKind = V; }
  Integer GetChecksScheme() const { return FChecksScheme; }
  // 0..5 a built-in picture set, -1 the glyph properties.
  void SetChecksScheme(Integer N);
  bool GetCheckStateInheritance() const { return FCheckStateInheritance; }
  void SetCheckStateInheritance(bool V) { FCheckStateInheritance = V; }
  TImageList* CheckImages() const { return FImages.get(); }

  TTVChangedEvent OnChangeCheck;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(TVM_INSERTITEM, TVMInsertItem, TMessage)
    VCL_MESSAGE_HANDLER(WM_LBUTTONDOWN, WMLButtonDown, TMessage)
    // A quick second click on a check mark toggles it again.
    VCL_MESSAGE_HANDLER(WM_LBUTTONDBLCLK, WMLButtonDown, TMessage)
    VCL_MESSAGE_HANDLER(WM_KEYDOWN, WMKeyDown, TMessage)
  VCL_END_MESSAGE_MAP(TKxcCustomTreeView)

 protected:
  void Loaded() override;
  void ReadNodesText(const String& Text) override;
  void TVMInsertItem(TMessage& M);
  void WMLButtonDown(TMessage& M);
  void WMKeyDown(TMessage& M);

 private:
  // The user's toggle of Node (a click on its state icon or Space).
  void Toggle(TTreeNode* Node);
  void RebuildImages();
  void Apply(TTreeNode* Node, Integer State);
  std::unique_ptr<TImageList> FImages;
  std::unique_ptr<TBitmap> FGlyphChecked, FGlyphUnChecked, FGlyphSemiChecked;
  TcrvCheckKind FCheckKind = fckCheckBoxes;
  Integer FChecksScheme = 0;
  bool FCheckStateInheritance = false;
  // Check states read from a form file, applied once loading ends.
  bool FStatesRead = false;
};

// Registers the built-in check pictures "KxcCheckTreeViewCHECKS0" to "...5"
// (strips of 16 x 16 images on the mask colour $008080).
void KxcRegisterTreeCheckResources();

}  // namespace kx
