// Paints the owner form's title bar with a colour gradient, the form's icon
// and a caption made of parts (each with its own font and inactive colour)
// followed by the form's own caption text. Parts that do not fit are hidden
// from one end, the one that is cut ends in an ellipsis. A right click in
// the frame can open a popup menu. At design time the component only keeps
// its settings and mirrors the form's caption.
#pragma once

#include <memory>

#include "KxQuillUtils.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"

namespace vcl {
class TStartValues;
}

namespace kx {

enum THideDirection { hdLeftToRight, hdRightToLeft };
VCL_DECLARE_ENUM(THideDirection)

class TKxGradientCaption;
class TKxCaptionList;

class TKxCaption : public TCollectionItem {
  VCL_DECLARE_CLASS(TKxCaption, TCollectionItem)
 public:
  explicit TKxCaption(TCollection* Collection);
  ~TKxCaption() override;
  void Assign(TPersistent* Source) override;
  // Inactive colour, visible, parent font (copied again).
  void RestoreDefaults();
  // Width of the caption in the part's font.
  Integer GetTextWidth() const;

  String GetCaption() const { return FCaption; }
  void SetCaption(const String& V);
  TFont* GetFont() const { return FFont.get(); }
  void SetFont(TFont* V);
  bool IsFontStored() const { return !FParentFont; }
  bool GetParentFont() const { return FParentFont; }
  void SetParentFont(bool V);
  TColor GetInactiveColor() const { return FInactiveColor; }
  void SetInactiveColor(TColor V);
  bool GetGlueNext() const { return FGlueNext; }
  void SetGlueNext(bool V);
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool V);

  // The component of the list this part is in, or null.
  TKxGradientCaption* GradientCaption() const;

 private:
  friend class TKxGradientCaption;
  void FontChanged(TObject* Sender);
  // Copies the component's font (a part outside a list: caption text colour).
  void CopyParentFont();
  String FCaption;
  std::unique_ptr<TFont> FFont;
  bool FParentFont = true;
  TColor FInactiveColor = clInactiveCaptionText;
  bool FGlueNext = false;
  bool FVisible = true;
  bool FCopying = false;
};

class TKxCaptionList : public TOwnedCollection {
  VCL_DECLARE_CLASS(TKxCaptionList, TOwnedCollection)
 public:
  explicit TKxCaptionList(TKxGradientCaption* AOwner);
  TKxCaption* Add() { return static_cast<TKxCaption*>(TCollection::Add()); }
  TKxCaption* GetCaption(Integer Index) const { return static_cast<TKxCaption*>(GetItem(Index)); }
  void SetCaption(Integer Index, TKxCaption* Value) { SetItem(Index, Value); }
  void RestoreDefaults();
  TKxGradientCaption* GradientCaption() const { return FGradient; }

 protected:
  void Update(TCollectionItem* Item) override;

 private:
  TKxGradientCaption* FGradient;
};

class TKxGradientCaption : public TComponent {
  VCL_DECLARE_CLASS(TKxGradientCaption, TComponent)
 public:
  explicit TKxGradientCaption(TComponent* AOwner);
  ~TKxGradientCaption() override;

  // Repaints the form's frame (run time).
  void Update();
  // Deletes every part.
  void Clear();
  void MoveCaption(Integer FromIndex, Integer ToIndex);

  // The stored flag at design time; at run time also an owner that is a form.
  bool GetActive() const;
  void SetActive(bool V);
  TColor GetStartColor() const { return FStartColor; }
  void SetStartColor(TColor V);
  TColor GetEndColor() const { return FEndColor; }
  void SetEndColor(TColor V);
  TFillDirection GetFillDirection() const { return FFillDirection; }
  void SetFillDirection(TFillDirection V);
  TKxCaptionList* GetCaptions() const { return FCaptions.get(); }
  void SetCaptions(TKxCaptionList* V);
  TFont* GetFont() const { return FFont.get(); }
  void SetFont(TFont* V);
  bool IsFontStored() const { return !FDefaultFont; }
  bool GetDefaultFont() const { return FDefaultFont; }
  void SetDefaultFont(bool V);
  TPopupMenu* GetPopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* V);
  THideDirection GetHideDirection() const { return FHideDirection; }
  void SetHideDirection(THideDirection V);
  bool GetGradientInactive() const { return FGradientInactive; }
  void SetGradientInactive(bool V);
  bool GetGradientActive() const { return FGradientActive; }
  void SetGradientActive(bool V);
  TColor GetFontInactiveColor() const { return FFontInactiveColor; }
  void SetFontInactiveColor(TColor V);
  String GetFormCaption() const;
  void SetFormCaption(const String& V);
  Integer GetGradientSteps() const { return FGradientSteps; }
  void SetGradientSteps(Integer V);

  // Whether the form counts as active for the painting.
  bool FormActive() const { return FFormActive; }
  // The title bar's part the component paints, in screen coordinates (empty
  // for a form without a border), and the buttons the frame shows there.
  TRect CaptionRect(TBorderIcons* Icons = nullptr, Integer* Buttons = nullptr) const;

  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TKxCaption;
  friend class TKxCaptionList;
  friend TKxGradientCaption* GradientFormCaption(TCustomForm* Form, TColor StartColor, TColor EndColor);
  TCustomForm* OwnerForm() const { return dynamic_cast<TCustomForm*>(GetOwner()); }
  bool Designing() const { return ComponentState().Contains(csDesigning); }
  bool GradientShown() const { return FFormActive ? FGradientActive : FGradientInactive; }
  void Changed();
  void SetDefaultFontValues();
  void FontChanged(TObject* Sender);
  void CaptionsChanged();
  void Hook(bool On);
  bool HookBefore(TMessage& M);
  bool HookAfter(TMessage& M);
  bool ShowMenu(const TMessage& M);
  void DrawGradientCaption();
  // Draws one part (or the form caption, Index -1) into Room; true when the
  // text went in whole.
  bool DrawPart(TCanvas* C, TRect& Room, const String& Text, Integer Index, bool FirstOfGroup, bool Glued,
                Integer Previous);
  void SelectPartFont(TCanvas* C, Integer Index) const;
  Integer PartWidth(TCanvas* C, Integer Index) const;
  bool RightToLeft() const;

  bool FActive = true;
  bool FFormActive = false;
  HRGN FSavedRgn = 0;
  HRGN FReplacementRgn = 0;
  bool FRegionReplaced = false;
  bool FHooked = false;
  TColor FStartColor = clWindowText;
  TColor FEndColor = clActiveCaption;
  TFillDirection FFillDirection = fdLeftRight;
  std::unique_ptr<TKxCaptionList> FCaptions;
  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TStartValues> FFontStart;
  bool FDefaultFont = true;
  bool FSettingFont = false;
  TPopupMenu* FPopupMenu = nullptr;
  bool FPendingRightClick = false;
  THideDirection FHideDirection = hdLeftToRight;
  bool FGradientInactive = false;
  bool FGradientActive = true;
  TColor FFontInactiveColor = clInactiveCaptionText;
  String FFormCaption;
  Integer FGradientSteps = 64;
};

// A gradient caption for Form with the two colours, showing the form's
// caption; freed again when the set-up fails.
TKxGradientCaption* GradientFormCaption(TCustomForm* Form, TColor StartColor, TColor EndColor);

// Text shortened from the end with "..." to fit Width on the canvas.
String MinimizeText(const String& Text, TCanvas* Canvas, Integer Width);

}  // namespace kx
