// The styled list box: every item a box drawn with the item style of its
// state (bevels, fill colour, gradient) over an optional wallpaper, with a
// glyph from an image list and text with a 3D text style; hot tracking and
// a selection-change event. The check list box draws a check box in front
// of each item and keeps the check state in the item's object slot.
#pragma once

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "Kxc3DColors.h"
#include "KxcCommClasses.h"
#include "KxcMeasuredItems.h"
#include "gfx/ImgList.h"
#include "vcl/StdCtrls.h"

namespace vcl {
class TImage;
}

namespace kx {

enum TcrvLBWallpaperOption { fwlNone, fwlStretch, fwlTile, fwlGlobal };
VCL_DECLARE_ENUM(TcrvLBWallpaperOption)

using TcrvLBChangeEvent = TEvent<void(TObject* Sender, Integer FOldSelItemIndex, Integer FSelItemIndex)>;
// After an item was drawn: its index, rectangle and state.
using TcrvLBOnDrawEvent = TEvent<void(TObject* Sender, Integer Index, const TRect& Rect, TOwnerDrawState State)>;

class TKxcListBox : public TCustomListBox {
  VCL_DECLARE_CLASS(TKxcListBox, TCustomListBox)
 public:
  explicit TKxcListBox(TComponent* AOwner);
  ~TKxcListBox() override;

  // The object of the selected item, nil when none is selected.
  TObject* GetSelectedObject() const;
  // The number of selected items, also without MultiSelect.
  Integer SelCount() const;
  Integer HotItem() const { return FHotItem; }
  // Text format flags the items are drawn with.
  Cardinal TextFormat() const { return FTextFormat; }

  TcrvAutoTransparentColor GetAutoTransparentColor() const { return FAutoTransparentColor; }
  void SetAutoTransparentColor(TcrvAutoTransparentColor V);
  TBitmap* GetWallpaper() const;
  void SetWallpaper(TBitmap* V);
  TImage* GetWallpaperImage() const { return FWallpaperImage; }
  void SetWallpaperImage(TImage* V);
  TcrvLBWallpaperOption GetWallpaperOption() const { return FWallpaperOption; }
  void SetWallpaperOption(TcrvLBWallpaperOption V);
  Word GetNumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(Word V);
  TKxc2DAlign* GetGlyphsAlign() const { return FGlyphsAlign.get(); }
  void SetGlyphsAlign(TKxc2DAlign* V) { FGlyphsAlign->Assign(V); }
  TKxcListBoxItemStyle* GetItemStyle() const { return FItemStyle.get(); }
  void SetItemStyle(TKxcListBoxItemStyle* V) { FItemStyle->Assign(V); }
  TKxcListBoxItemStyle* GetItemSelStyle() const { return FItemSelStyle.get(); }
  void SetItemSelStyle(TKxcListBoxItemStyle* V) { FItemSelStyle->Assign(V); }
  TImageList* GetGlyphs() const { return FGlyphs; }
  void SetGlyphs(TImageList* V);
  TKxc2DAlign* GetTextAlign() const { return FTextAlign.get(); }
  void SetTextAlign(TKxc2DAlign* V) { FTextAlign->Assign(V); }
  // 0: the items are measured.
  Word GetFixedItemHeight() const { return FFixedItemHeight; }
  void SetFixedItemHeight(Word V);
  TColor GetTransparentColor() const { return FTransparentColor; }
  void SetTransparentColor(TColor V);
  TColor GetHotTrackColor() const { return FHotTrackColor; }
  void SetHotTrackColor(TColor V);
  TcrvListBoxOptions GetOptions() const { return FOptions; }
  void SetOptions(TcrvListBoxOptions V);
  TKxcTwainColors* GetChangeGlyphColor() const { return FChangeGlyphColor.get(); }
  void SetChangeGlyphColor(TKxcTwainColors* V) { FChangeGlyphColor->Assign(V); }

  TcrvLBOnDrawEvent OnDrawItem;
  TcrvLBChangeEvent OnChange;
  TcrvOnGetItemColorEvent OnGetItemColor;
  TcrvOnGetItemColorEvent OnGetItemFontColor;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_MOUSELEAVE, CMMouseLeave, TMessage)
  VCL_END_MESSAGE_MAP(TCustomListBox)

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Resize() override;
  void Paint() override;
  // OnChange found by the drawing fires once the painting is over, so that
  // a handler may free the box.
  void WndProc(TMessage& Message) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void DrawItem(Integer Index, TRect Rect, TOwnerDrawState State) override;
  void MeasureItem(Integer Index, Integer& Height) override;
  void ItemsChanged() override;
  void CMMouseLeave(TMessage& M);
  // Width of the strip in front of the text (the check boxes).
  Integer FCheckWidth = 0;

 private:
  friend class TKxcMeasuredItems<TKxcListBox>;
  void StyleChanged(TObject* Sender);
  void UpdateTextFormat();
  // Full measures every item again; else only the items that came and went
  // since are measured (each once, as it came or went).
  void Remeasure(bool Full = true);
  Integer MeasureText(const String& S);
  // While the box is being read, heights wait for the full measure after.
  bool HeightsDeferred() const;
  void LearnHeight(const String& S);
  void ForgetHeight(const String& S);
  void RepaintItem(Integer Index);
  TBitmap* EffectiveWallpaper() const;
  // The client area inside the border.
  TRect InnerRect();
  void DrawWallpaper(HDC DC, const TRect& R, Integer Index);
  void DrawGlyph(HDC DC, TRect& R, Integer Index, bool Selected);

  TcrvAutoTransparentColor FAutoTransparentColor = ftcLeftBottomPixel;
  mutable std::unique_ptr<TBitmap> FWallpaper;
  TImage* FWallpaperImage = nullptr;
  TcrvLBWallpaperOption FWallpaperOption = fwlNone;
  Word FNumGlyphs = 1;
  std::unique_ptr<TKxc2DAlign> FGlyphsAlign, FTextAlign;
  std::unique_ptr<TKxcListBoxItemStyle> FItemStyle, FItemSelStyle;
  TImageList* FGlyphs = nullptr;
  Word FFixedItemHeight = 0;
  TColor FTransparentColor = TColor(0x008080);
  TColor FHotTrackColor = clBlue;
  TcrvListBoxOptions FOptions{fboExcludeGlyphs, fboHotTrack, fboWordWrap};
  std::unique_ptr<TKxcTwainColors> FChangeGlyphColor;
  std::unique_ptr<TKxc3DLocalColors> FLocalColors;
  std::unique_ptr<TBitmap> FGlyphBitmap;
  Integer FHotItem = -1;
  Integer FOldSel = -1, FCurSel = -1;
  std::vector<std::pair<Integer, Integer>> FPendingChanges;
  Integer FPaintDepth = 0;
  Cardinal FTextFormat = 0;
  bool FMeasuring = false;
  TKxcItemHeights FHeights;
};

class TKxcCheckListBox : public TKxcListBox {
  VCL_DECLARE_CLASS(TKxcCheckListBox, TKxcListBox)
 public:
  explicit TKxcCheckListBox(TComponent* AOwner);
  // 0 unchecked, 1 checked, 2 grayed; 0 for an index outside the list.
  Integer GetState(Integer Index) const;
  bool GetChecked(Integer Index) const { return GetState(Index) == 1; }
  // Out of range raises EListError.
  void SetChecked(Integer Index, bool Value);
  void SetState(Integer Index, Integer State);

 protected:
  void DrawItem(Integer Index, TRect Rect, TOwnerDrawState State) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void KeyPress(Char& Key) override;
};

}  // namespace kx
