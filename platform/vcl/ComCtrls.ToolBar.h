// Tool bars: a row (or rows) of tool buttons, separators and other controls
// along an edge of a form, with the edges of a tool window.
#pragma once

#include "gfx/ImgList.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

namespace vcl {

enum TEdgeBorder { ebLeft, ebTop, ebRight, ebBottom };
VCL_DECLARE_ENUM(TEdgeBorder)
using TEdgeBorders = Set<TEdgeBorder>;
VCL_DECLARE_SET(TEdgeBorders)
enum TEdgeStyle { esNone, esRaised, esLowered };
VCL_DECLARE_ENUM(TEdgeStyle)

// A container that draws edges along the sides EdgeBorders names: the outer
// line in EdgeOuter's style, the inner one in EdgeInner's (esNone draws no
// line). The lines take room from what the control aligns inside.
class TToolWindow : public TCustomControl {
  VCL_DECLARE_CLASS(TToolWindow, TCustomControl)
 public:
  explicit TToolWindow(TComponent* AOwner);
  TEdgeBorders GetEdgeBorders() const { return FEdgeBorders; }
  void SetEdgeBorders(TEdgeBorders V);
  TEdgeStyle GetEdgeInner() const { return FEdgeInner; }
  void SetEdgeInner(TEdgeStyle V);
  TEdgeStyle GetEdgeOuter() const { return FEdgeOuter; }
  void SetEdgeOuter(TEdgeStyle V);

 protected:
  void AdjustClientRect(TRect& Rect) override;
  void Paint() override;
  void PaintEdges();
  // Lines an edge takes (0..2).
  Integer EdgeWidth() const { return (FEdgeInner != esNone) + (FEdgeOuter != esNone); }
  void EdgesChanged();

 private:
  TEdgeBorders FEdgeBorders{ebTop};
  TEdgeStyle FEdgeInner = esRaised;
  TEdgeStyle FEdgeOuter = esLowered;
};

class TToolBar;

enum TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };
VCL_DECLARE_ENUM(TToolButtonStyle)

// A button of a tool bar. Check buttons stay down when clicked; Grouped
// check buttons next to each other let one of them be down at a time
// (AllowAllUp: none). A drop-down button opens DropdownMenu from its arrow.
// Separators and dividers only keep room (a divider draws a groove).
class TToolButton : public TGraphicControl {
  VCL_DECLARE_CLASS(TToolButton, TGraphicControl)
 public:
  explicit TToolButton(TComponent* AOwner);
  ~TToolButton() override;

  TToolBar* ToolBar() const;
  bool GetAllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool V) { FAllowAllUp = V; }
  bool GetDown() const { return FDown; }
  void SetDown(bool V);
  TPopupMenu* GetDropdownMenu() const { return FDropdownMenu; }
  void SetDropdownMenu(TPopupMenu* V);
  bool GetGrouped() const { return FGrouped; }
  void SetGrouped(bool V) { FGrouped = V; }
  Integer GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer V);
  bool GetIndeterminate() const { return FIndeterminate; }
  void SetIndeterminate(bool V);
  bool GetMarked() const { return FMarked; }
  void SetMarked(bool V);
  TToolButtonStyle GetStyle() const { return FStyle; }
  void SetStyle(TToolButtonStyle V);
  bool GetWrap() const { return FWrap; }
  void SetWrap(bool V);
  // Width of the drop-down arrow part of a tbsDropDown button.
  static constexpr Integer DropDownWidth = 14;

  void Click() override;
  void SetParent(TWinControl* AParent) override;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // The tool bar arranges its buttons again.
  void Relayout();

 private:
  friend class TToolBar;
  void DrawFace(TCanvas* C, TToolBar* Bar);
  // Grouped check buttons next to this one (this one included).
  std::vector<TToolButton*> Group();
  bool FAllowAllUp = false;
  bool FDown = false;
  TPopupMenu* FDropdownMenu = nullptr;
  bool FGrouped = false;
  Integer FImageIndex = -1;
  bool FIndeterminate = false;
  bool FMarked = false;
  TToolButtonStyle FStyle = tbsButton;
  bool FWrap = false;
  bool FPressed = false;  // held down by the mouse
  bool FTracking = false;
};

// Tool buttons (and other controls) left to right in the order they were
// put on the bar, starting Indent pixels in; buttons are ButtonWidth x
// ButtonHeight (larger to fit their captions when ShowCaptions is on,
// captions beside the image when List is on). Wrapable starts a new row
// where the next control does not fit; a button's Wrap always does.
class TToolBar : public TToolWindow {
  VCL_DECLARE_CLASS(TToolBar, TToolWindow)
 public:
  explicit TToolBar(TComponent* AOwner);
  ~TToolBar() override;

  Integer ButtonCount() const;
  TToolButton* Buttons(Integer Index) const;
  Integer GetButtonHeight() const { return FButtonHeight; }
  void SetButtonHeight(Integer V);
  Integer GetButtonWidth() const { return FButtonWidth; }
  void SetButtonWidth(Integer V);
  TCustomImageList* GetDisabledImages() const { return FDisabledImages; }
  void SetDisabledImages(TCustomImageList* V) { SetImageList(FDisabledImages, V); }
  bool GetFlat() const { return FFlat; }
  void SetFlat(bool V);
  TCustomImageList* GetHotImages() const { return FHotImages; }
  void SetHotImages(TCustomImageList* V) { SetImageList(FHotImages, V); }
  TCustomImageList* GetImages() const { return FImages; }
  void SetImages(TCustomImageList* V) { SetImageList(FImages, V); }
  Integer GetIndent() const { return FIndent; }
  void SetIndent(Integer V);
  bool GetList() const { return FList; }
  void SetList(bool V);
  bool GetShowCaptions() const { return FShowCaptions; }
  void SetShowCaptions(bool V);
  bool GetTransparent() const { return FTransparent; }
  void SetTransparent(bool V);
  bool GetWrapable() const { return FWrapable; }
  void SetWrapable(bool V);
  // Size every tool button gets (captions included when shown).
  TPoint ButtonSize();
  // Places the controls; called whenever something that moves them changes.
  void ArrangeControls();

 protected:
  void AlignControls(TControl* AControl, TRect& Rect) override;
  bool CanAutoSize(Integer& NewWidth, Integer& NewHeight) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Paint() override;

 private:
  void SetImageList(TCustomImageList*& Field, TCustomImageList* V);
  // Where ArrangeControls puts the controls; the bottom of the last row.
  Integer Layout(Integer ClientWidth, std::vector<std::pair<TControl*, TRect>>* Places);
  Integer FButtonHeight = 22;
  Integer FButtonWidth = 23;
  TCustomImageList* FDisabledImages = nullptr;
  TCustomImageList* FHotImages = nullptr;
  TCustomImageList* FImages = nullptr;
  bool FFlat = false;
  Integer FIndent = 0;
  bool FList = false;
  bool FShowCaptions = false;
  bool FTransparent = false;
  bool FWrapable = true;
  bool FArranging = false;
};

}  // namespace vcl
