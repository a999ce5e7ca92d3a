// The answer-button list box: each item is a question (word-wrapped text
// with an optional glyph) followed by a row of push buttons with the same
// captions for every item. At most one button per item is pushed; its
// number (1-based) is the item's answer. Answers belong to their items: they
// move with them when items are inserted, deleted, moved or sorted.
#pragma once

#include <memory>
#include <set>
#include <vector>

#include "KxcCommClasses.h"
#include "KxcMeasuredItems.h"
#include "gfx/ImgList.h"
#include "vcl/StdCtrls.h"

namespace vcl {
class TImage;
}

namespace kx {

enum TcrvAskLBOption { aloAutoScroll, aloIgnoreMouse, aloShowFocus, aloTransparentButtons, aloWordWrap };
VCL_DECLARE_ENUM(TcrvAskLBOption)
using TcrvAskLBOptions = Set<TcrvAskLBOption>;
VCL_DECLARE_SET(TcrvAskLBOptions)

class TKxcAskListBox : public TCustomListBox {
  VCL_DECLARE_CLASS(TKxcAskListBox, TCustomListBox)
 public:
  explicit TKxcAskListBox(TComponent* AOwner);
  ~TKxcAskListBox() override;

  // The answer of item Line (0 none), -1 when Line is not an item.
  Integer GetPushedButtonInLine(Integer Line) const;
  // False when Line is not an item or Button is beyond the buttons; fires
  // no event.
  bool SetPushedButtonInLine(Integer Line, Integer Button);
  // Column 0: items with an answer; else items whose answer is Column.
  Integer CountPushedButtonsInColon(Integer Column) const;
  // Every item answered; false without items.
  bool IsFilled() const;
  // The rectangle of button Button (1-based) of item Line, in client
  // coordinates.
  TRect ButtonRect(Integer Line, Integer Button);
  Integer TextColumnWidth() const { return FTextWidth; }

  TcrvAutoTransparentColor GetAutoTransparentColor() const { return FAutoTransparentColor; }
  void SetAutoTransparentColor(TcrvAutoTransparentColor V);
  TBitmap* GetWallpaper() const;
  void SetWallpaper(TBitmap* V);
  TImage* GetWallpaperImage() const { return FWallpaperImage; }
  void SetWallpaperImage(TImage* V);
  TcrvWallpaperOption GetWallpaperOption() const { return FWallpaperOption; }
  void SetWallpaperOption(TcrvWallpaperOption V);
  Word GetNumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(Word V);
  TKxc2DAlign* GetGlyphsAlign() const { return FGlyphsAlign.get(); }
  void SetGlyphsAlign(TKxc2DAlign* V) { FGlyphsAlign->Assign(V); }
  TKxcAskListBoxItemStyle* GetItemStyle() const { return FItemStyle.get(); }
  void SetItemStyle(TKxcAskListBoxItemStyle* V) { FItemStyle->Assign(V); }
  TKxcAskListBoxItemStyle* GetItemSelStyle() const { return FItemSelStyle.get(); }
  void SetItemSelStyle(TKxcAskListBoxItemStyle* V) { FItemSelStyle->Assign(V); }
  TImageList* GetGlyphs() const { return FGlyphs; }
  void SetGlyphs(TImageList* V);
  TKxc2DAlign* GetTextAlign() const { return FTextAlign.get(); }
  void SetTextAlign(TKxc2DAlign* V) { FTextAlign->Assign(V); }
  // The least item height; only values above 6 are taken.
  Word GetAskItemHeight() const { return FAskItemHeight; }
  void SetAskItemHeight(Word V);
  bool GetShowText() const { return FShowText; }
  void SetShowText(bool V);
  TColor GetTransparentColor() const { return FTransparentColor; }
  void SetTransparentColor(TColor V);
  // The item drawn last, or the item whose answer a click changed while
  // OnButtonClicked runs.
  Word GetSelectedItem() const { return FSelectedItem; }
  void SetSelectedItem(Word V);
  TStrings* GetButtons() const { return FButtons.get(); }
  // An empty list keeps the old captions.
  void SetButtons(TStrings* V);
  Word GetButtonWidth() const { return FButtonWidth; }
  void SetButtonWidth(Word V);
  TcrvAskLBOptions GetOptions() const { return FOptions; }
  void SetOptions(TcrvAskLBOptions V);

  TNotifyEvent OnButtonClicked;

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Resize() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void DrawItem(Integer Index, TRect Rect, TOwnerDrawState State) override;
  void MeasureItem(Integer Index, Integer& Height) override;
  void ItemsChanged() override;

 private:
  friend class TKxcAskItems;
  friend class TKxcMeasuredItems<TKxcAskListBox>;
  void StyleChanged(TObject* Sender);
  // Full measures every item again; else only the items that came and went
  // since are measured (each once, as it came or went).
  void RecalcHeights(bool Full = true);
  Integer MeasureText(const String& S);
  void LearnHeight(const String& S);
  void ForgetHeight(const String& S);
  void InvalidateButtons(Integer Line);
  TBitmap* EffectiveWallpaper() const;
  void DrawWallpaper(TCanvas* C, const TRect& R);
  void DrawStyledText(TCanvas* C, TRect R, const String& Text, TFont* Font, TcrvTextStyle Style, Cardinal Format,
                      bool Caption);

  // One answer per item, kept in step with the items by TKxcAskItems.
  std::vector<Integer> FAnswers;
  TcrvAutoTransparentColor FAutoTransparentColor = ftcLeftBottomPixel;
  mutable std::unique_ptr<TBitmap> FWallpaper;
  TImage* FWallpaperImage = nullptr;
  TcrvWallpaperOption FWallpaperOption = fwoNone;
  Word FNumGlyphs = 1;
  std::unique_ptr<TKxc2DAlign> FGlyphsAlign, FTextAlign;
  std::unique_ptr<TKxcAskListBoxItemStyle> FItemStyle, FItemSelStyle;
  TImageList* FGlyphs = nullptr;
  Word FAskItemHeight = 12;
  bool FShowText = true;
  TColor FTransparentColor = TColor(0x008080);
  Word FSelectedItem = 0;
  std::unique_ptr<TStringList> FButtons;
  Word FButtonWidth = 30;
  TcrvAskLBOptions FOptions{aloWordWrap};
  Integer FTextWidth = 0;
  Cardinal FQuestionFormat = DT_VCENTER | DT_WORDBREAK;
  std::unique_ptr<TBitmap> FGlyphBitmap;
  bool FRecalculating = false;
  TKxcItemHeights FHeights;
};

}  // namespace kx
