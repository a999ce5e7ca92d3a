// Route maps: strips beside a wizard's pages that show where the user is and
// let the user jump to a page by clicking it. Nodes draw a line of square
// nodes, Steps the active step out of the total with links to the previous
// and next step, List boxed items with hot tracking.
#pragma once

#include <memory>
#include <vector>

#include "KxQuillUtils.h"
#include "KxWizard.h"

namespace kx {

using TKxWizardRouteMapDisplayEvent =
    TEvent<void(TObject* Sender, TKxWizardCustomPage* Page, bool& AllowDisplay)>;
using TKxWizardDrawRouteMapListItem = TEvent<void(TObject* Sender, TCanvas* ACanvas, TRect ARect,
                                                  TPoint MousePos, Integer PageIndex, bool& DefaultDraw)>;
enum TRouteMapListItemText { itNone, itCaption, itTitle, itSubtitle };
VCL_DECLARE_ENUM(TRouteMapListItemText)

class TKxWizardRouteMapControl : public TCustomControl {
  VCL_DECLARE_CLASS(TKxWizardRouteMapControl, TCustomControl)
 public:
  explicit TKxWizardRouteMapControl(TComponent* AOwner);
  ~TKxWizardRouteMapControl() override;
  // A wizard, a page of one (the map goes to its wizard) or none; anything
  // else raises EKxWizardError.
  void SetParent(TWinControl* AParent) override;
  // Null until the map is tied to a wizard, so callers must test the result before using it.
  TKxWizard* Wizard() const { return FWizard; }
  // One of the four sides; any other alignment raises EKxWizardError and
  // keeps the old one.
  void SetAlign(TKxWizardAlign V);
  // Starts at -1, meaning no active page. Check it against 0 and GetPageCount() before using it as
  // an index into FPages.
  Integer ActiveIndex() const { return FActiveIndex; }
  TKxWizardCustomPage* GetPage(Integer Index) const;
  // Counts what FPages holds and does not ask CanDisplay, so the number of pages drawn can be
  // smaller.
  Integer GetPageCount() const { return Integer(FPages.size()); }
  void SetPageIndex(Integer Index);
  bool HasPicture() const { return FImage->HasGraphic(); }
  TKxWizardImage* GetImage() const { return FImage.get(); }
  // Goes through Assign instead of swapping the pointer: the map keeps the same image object for
  // its whole life, and V stays the caller's property.
  void SetImage(TKxWizardImage* V) { FImage->Assign(V); }
  // The base map has no layout, so no point hits a page. Each of the three maps below overrides
  // this with its own hit test, and null stands for a point outside every page.
  virtual TKxWizardCustomPage* PageAtPos(TPoint Pt) { (void)Pt; return nullptr; }
  bool Designing() const { return ComponentState().Contains(csDesigning); }

  // Notifications from the wizard.
  void DoAddPage(TKxWizardCustomPage* Page);
  void DoDeletePage(TKxWizardCustomPage* Page);
  void DoActivatePage(TKxWizardCustomPage* Page);
  void DoUpdatePage(TKxWizardCustomPage* Page);
  // Only the old index is passed; code that needs the new position has to get it from the page or
  // the wizard.
  void DoMovePage(TKxWizardCustomPage* Page, Integer OldIndex);

  // AllowDisplay is passed by reference, so a handler answers by changing it rather than by
  // returning a value.
  TKxWizardRouteMapDisplayEvent OnDisplaying;

 protected:
  // Lets the wizard reach the protected part, such as Detach and the page list, without making it
  // public.
  friend class TKxWizard;
  // The Do methods above are not virtual; a descendant reacts to page changes through these hooks.
  // The base versions do nothing but ask for a repaint, so an override that changes what is drawn
  // must call the inherited one or Invalidate itself.
  virtual void WizardPageAdded(TKxWizardCustomPage*) { Invalidate(); }
  virtual void WizardPageDeleted(TKxWizardCustomPage*) { Invalidate(); }
  virtual void WizardPageUpdated(TKxWizardCustomPage*) { Invalidate(); }
  virtual void WizardPageActivated(TKxWizardCustomPage*) { Invalidate(); }
  virtual void WizardPageMoved(TKxWizardCustomPage*, Integer) { Invalidate(); }
  virtual bool CanDisplay(TKxWizardCustomPage* Page);
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void WndProc(TMessage& Message) override;
  // Takes the sender only to fit the shape of a VCL notify event; any change to the picture leads
  // to a repaint of the whole map.
  void ImageChanged(TObject*) { Invalidate(); }
  void Detach();
  TKxWizard* FWizard = nullptr;
  // Plain pointers: the vector does not own the pages and will not notice when one is destroyed. A
  // page must be taken out before it is freed, or later drawing and hit tests would use a dead
  // pointer.
  std::vector<TKxWizardCustomPage*> FPages;
  Integer FActiveIndex = -1;
  std::unique_ptr<TKxWizardImage> FImage;
};

class TKxWizardRouteMapNodeColors : public TPersistent {
  VCL_DECLARE_CLASS(TKxWizardRouteMapNodeColors, TPersistent)
 public:
  // Without a map the object is a plain holder of colors: the setters store values and there is
  // nothing to repaint.
  explicit TKxWizardRouteMapNodeColors(TControl* AMap = nullptr) : FMap(AMap) {}
  void Assign(TPersistent* Source) override;
  TColor GetSelected() const { return FSelected; }
  void SetSelected(TColor V) { Set(FSelected, V); }
  TColor GetUnselected() const { return FUnselected; }
  void SetUnselected(TColor V) { Set(FUnselected, V); }
  TColor GetDisabled() const { return FDisabled; }
  void SetDisabled(TColor V) { Set(FDisabled, V); }
  TColor GetLine() const { return FLine; }
  void SetLine(TColor V) { Set(FLine, V); }

 private:
  // All four setters pass through here, so only a real change costs a repaint. With the default
  // clLime, SetSelected(clLime) returns at once, while SetSelected(clRed) stores the color and
  // invalidates the map. Invalidate only marks the control, so setting several colors in a row
  // does not paint once for each.
  void Set(TColor& F, TColor V) {
    if (F == V) return;
    F = V;
    if (FMap) FMap->Invalidate();
  }
  // Not owned, may be null. Otherwise the control must live at least as long as this object,
  // because every color change calls it.
  TControl* FMap;
  TColor FSelected = clLime, FUnselected = clWhite, FDisabled = clBtnFace, FLine = clBtnShadow;
};

// Painting and hit testing are separate overrides that have to agree on the same geometry. Change
// how FItemHeight or FIndent is used in one and the other must follow, or a click would pick a
// different page from the one drawn under the mouse.
class TKxWizardRouteMapNodes : public TKxWizardRouteMapControl {
  VCL_DECLARE_CLASS(TKxWizardRouteMapNodes, TKxWizardRouteMapControl)
 public:
  explicit TKxWizardRouteMapNodes(TComponent* AOwner);
  ~TKxWizardRouteMapNodes() override;
  Integer GetItemHeight() const { return FItemHeight; }
  void SetItemHeight(Integer V);
  bool GetAllowClickableNodes() const { return FAllowClickableNodes; }
  // Stores the flag without a repaint; it takes effect the next time it is read.
  void SetAllowClickableNodes(bool V) { FAllowClickableNodes = V; }
  Integer GetIndent() const { return FIndent; }
  void SetIndent(Integer V);
  TKxWizardRouteMapNodeColors* GetNodeColors() const { return FNodeColors.get(); }
  void SetNodeColors(TKxWizardRouteMapNodeColors* V) { FNodeColors->Assign(V); }
  bool GetUsePageTitle() const { return FUsePageTitle; }
  void SetUsePageTitle(bool V);
  TKxWizardCustomPage* PageAtPos(TPoint Pt) override;

 protected:
  void Paint() override;
  Integer FItemHeight = 20;
  bool FAllowClickableNodes = true;
  Integer FIndent = 8;
  // Owned by the map. Colors are copied into this object, not replaced, because the link back to
  // the map is given at construction and a foreign object could point to another map or to none.
  std::unique_ptr<TKxWizardRouteMapNodeColors> FNodeColors;
  bool FUsePageTitle = true;
};

class TKxWizardRouteMapSteps : public TKxWizardRouteMapControl {
  VCL_DECLARE_CLASS(TKxWizardRouteMapSteps, TKxWizardRouteMapControl)
 public:
  explicit TKxWizardRouteMapSteps(TComponent* AOwner);
  // A hand this map gave the application's cursor goes with the map.
  ~TKxWizardRouteMapSteps() override;
  Integer GetIndent() const { return FIndent; }
  void SetIndent(Integer V);
  String GetPreviousStepText() const { return FPreviousStepText; }
  void SetPreviousStepText(const String& V);
  String GetActiveStepFormat() const { return FActiveStepFormat; }
  void SetActiveStepFormat(const String& V);
  String GetNextStepText() const { return FNextStepText; }
  void SetNextStepText(const String& V);
  bool GetShowDivider() const { return FShowDivider; }
  void SetShowDivider(bool V);
  bool GetShowNavigators() const { return FShowNavigators; }
  void SetShowNavigators(bool V);
  bool GetShowNavigation() const { return FShowNavigation; }
  void SetShowNavigation(bool V);
  bool IsPreviousStepTextStored() const;
  // Emptied texts are written as flags: a form file writes no empty string.
  void DefineProperties(TFiler* Filer) override;
  bool IsActiveStepFormatStored() const;
  bool IsNextStepTextStored() const;
  TKxWizardCustomPage* PageAtPos(TPoint Pt) override;
  // The step number of the active page and the number of steps.
  void DetectPageCount(Integer& ActivePageIndex, Integer& TotalPageCount) const;
  TRect GetActiveStepRect();
  // The only const one of these rectangles. TextHeight is not const, so this method cannot call
  // it, and a change that makes the arrow depend on the measured text would have to drop the const
  // here as well.
  TRect GetPreviousArrowRect() const;
  TRect GetPreviousStepRect();
  TRect GetNextArrowRect();
  TRect GetNextStepRect();

 protected:
  void Paint() override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void WndProc(TMessage& Message) override;
  Integer TextHeight();
  TKxWizardCustomPage* PreviousPage() const;
  TKxWizardCustomPage* NextPage() const;
  // Separate from the field of the same name in the nodes map, which starts at 8.
  Integer FIndent = 5;
  String FPreviousStepText, FActiveStepFormat, FNextStepText;
  // The screen cursor is shared by the whole application. The flag lets the map take back only its
  // own hand and leave alone a cursor that other code has set, such as an hourglass.
  bool FHandShown = false;  // this map set the screen cursor to the hand
  bool FShowDivider = true, FShowNavigators = true, FShowNavigation = true;
};

class TKxWizardRouteMapList : public TKxWizardRouteMapControl {
  VCL_DECLARE_CLASS(TKxWizardRouteMapList, TKxWizardRouteMapControl)
 public:
  explicit TKxWizardRouteMapList(TComponent* AOwner);
  ~TKxWizardRouteMapList() override;
  TFont* GetActiveFont() const { return FActiveFont.get(); }
  // Copies into the map's own font and does not invalidate; the repaint depends on the font's
  // change event.
  void SetActiveFont(TFont* V) { FActiveFont->Assign(V); }
  TKxTrackFontOptions GetActiveFontOptions() const { return FActiveFontOptions; }
  void SetActiveFontOptions(TKxTrackFontOptions V);
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment V) { SetField(FAlignment, V); }
  bool GetClickable() const { return FClickable; }
  void SetClickable(bool V) { FClickable = V; }
  Integer GetCurvature() const { return FCurvature; }
  void SetCurvature(Integer V) { SetField(FCurvature, V); }
  Integer GetHorzOffset() const { return FHorzOffset; }
  void SetHorzOffset(Integer V) { SetField(FHorzOffset, V); }
  Integer GetHotTrackBorder() const { return FHotTrackBorder; }
  void SetHotTrackBorder(Integer V) { SetField(FHotTrackBorder, V); }
  TCursor GetHotTrackCursor() const { return FHotTrackCursor; }
  // Only stores the value: a cursor already on display is not switched by this call.
  void SetHotTrackCursor(TCursor V) { FHotTrackCursor = V; }
  bool GetHotTrack() const { return FHotTrack; }
  void SetHotTrack(bool V) { SetField(FHotTrack, V); }
  TFont* GetHotTrackFont() const { return FHotTrackFont.get(); }
  void SetHotTrackFont(TFont* V) { FHotTrackFont->Assign(V); }
  TKxTrackFontOptions GetHotTrackFontOptions() const { return FHotTrackFontOptions; }
  void SetHotTrackFontOptions(TKxTrackFontOptions V);
  bool GetTextOnly() const { return FTextOnly; }
  void SetTextOnly(bool V) { SetField(FTextOnly, V); }
  bool GetIncludeDisabled() const { return FIncludeDisabled; }
  void SetIncludeDisabled(bool V) { SetField(FIncludeDisabled, V); }
  TColor GetBorderColor() const { return FBorderColor; }
  void SetBorderColor(TColor V) { SetField(FBorderColor, V); }
  TColor GetItemColor() const { return FItemColor; }
  void SetItemColor(TColor V) { SetField(FItemColor, V); }
  Integer GetItemHeight() const { return FItemHeight; }
  void SetItemHeight(Integer V) { SetField(FItemHeight, V); }
  TRouteMapListItemText GetItemText() const { return FItemText; }
  void SetItemText(TRouteMapListItemText V) { SetField(FItemText, V); }
  bool GetRounded() const { return FRounded; }
  void SetRounded(bool V) { SetField(FRounded, V); }
  bool GetShowImages() const { return FShowImages; }
  void SetShowImages(bool V) { SetField(FShowImages, V); }
  Integer GetTextOffset() const { return FTextOffset; }
  void SetTextOffset(Integer V) { SetField(FTextOffset, V); }
  Integer GetVertOffset() const { return FVertOffset; }
  void SetVertOffset(Integer V) { SetField(FVertOffset, V); }
  TKxWizardCustomPage* PageAtPos(TPoint Pt) override;
  // DefaultDraw is a reference, so the handler can tell the caller whether the standard drawing is
  // still wanted.
  TKxWizardDrawRouteMapListItem OnDrawItem;

 protected:
  void Paint() override;
  // Receives the canvas, the item's rectangle and the mouse position, so a descendant can restyle
  // one item without repeating the layout of the list.
  virtual void DrawPageItem(TCanvas* ACanvas, TRect ARect, Integer PageIndex, TPoint MousePos);
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  // Leaving the map ends the hot tracking: the cursor goes back, the item
  // is drawn plain again.
  void WndProc(TMessage& Message) override;
  void FontChanged(TObject* Sender) override;
  // The VCL calls this once the form file has been read, when all streamed properties have their
  // final values.
  void Loaded() override;
  // Shared body of the simple setters: an equal value is dropped, so SetItemHeight(25) on a new
  // list does nothing, while SetItemHeight(30) stores and repaints. T is deduced from both
  // arguments, so the value must have exactly the field's type. Use it only for fields that affect
  // the drawing and need no further work.
  template <class T>
  void SetField(T& F, const T& V) {
    if (F == V) return;
    F = V;
    Invalidate();
  }
  bool Shown(TKxWizardCustomPage* Page) const;
  // Fits the change event of a TFont. The font setters only call Assign, so this kind of handler
  // is what turns a changed font into a repaint.
  void TrackFontChanged(TObject*) { Invalidate(); }
  std::unique_ptr<TFont> FActiveFont, FHotTrackFont;
  // Two independent sets that merely start equal; changing one leaves the other as it is.
  TKxTrackFontOptions FActiveFontOptions = DefaultTrackFontOptions, FHotTrackFontOptions = DefaultTrackFontOptions;
  TAlignment FAlignment = taCenter;
  bool FClickable = true;
  Integer FCurvature = 9, FHorzOffset = 8, FHotTrackBorder = 2;
  TCursor FHotTrackCursor = crHandPoint;
  bool FHotTrack = true, FTextOnly = false, FIncludeDisabled = false;
  TColor FBorderColor = clNavy, FItemColor = clCream;
  Integer FItemHeight = 25;
  TRouteMapListItemText FItemText = itCaption;
  bool FRounded = false, FShowImages = false;
  Integer FTextOffset = 8, FVertOffset = 8;
  // Belongs together with FCursorChanged. SetHotTrackCursor may change the hot cursor at any time,
  // so comparing cursors would not reliably show whether the tracking one is in place; the flag
  // has to be kept in step with each switch.
  TCursor FNormalCursor = crDefault;
  bool FCursorChanged = false;
};

}  // namespace kx
