// The owner-drawn tab strip the styled tab control and the styled page
// control share: two tab styles, a wallpaper, glyphs from an image list,
// per-tab colours and rotated captions. Instantiated for TTabControl and
// TPageControl only (in KxcTabTwin.cpp).
#pragma once

#include <array>
#include <memory>

#include "KxcTabComm.h"
#include "vcl/ComCtrls.Pages.h"

namespace kx {

// Tab colours are kept for this many tabs; later tabs use their style's.
constexpr Integer KxcTabColorCount = 100;

template <class Base>
class TKxcTabTwin : public Base {
 public:
  explicit TKxcTabTwin(TComponent* AOwner);
  ~TKxcTabTwin() override;

  TImageList* GetGlyphs() const { return FGlyphs; }
  void SetGlyphs(TImageList* Value);
  bool GetSingleGlyph() const { return FSingleGlyph; }
  void SetSingleGlyph(bool Value);
  TKxcTabStyle* GetTabStyle() const { return FTabStyle.get(); }
  // Copies the settings of Value.
  void SetTabStyle(TKxcTabStyle* Value);
  TKxcTabStyle* GetTabSelectedStyle() const { return FTabSelectedStyle.get(); }
  void SetTabSelectedStyle(TKxcTabStyle* Value);
  TKxcTabsWallpaper* GetWallpaper() const { return FWallpaper.get(); }
  void SetWallpaper(TKxcTabsWallpaper* Value);
  TcrvWallpaperOption GetDrawGlyphsOption() const { return FDrawGlyphsOption; }
  void SetDrawGlyphsOption(TcrvWallpaperOption Value);
  bool GetLookLikeButtons() const { return FLookLikeButtons; }
  // The framework draws buttons only for tabs on top: other sides raise
  // EInvalidOperation and leave the control as it was.
  void SetLookLikeButtons(bool Value);
  TcrvSide GetTabsPosition() const { return FTabsPosition; }
  void SetTabsPosition(TcrvSide Value);
  TcrvTabOptions GetOptions() const { return FOptions; }
  void SetOptions(TcrvTabOptions Value);
  TcrvLabelDir GetFontDirection() const { return FFontDirection; }
  void SetFontDirection(TcrvLabelDir Value);

  // Colour of tab Index (0..99), -1 for none; others read -1.
  TColor GetTabColor(Integer Index) const;
  // Indexes outside 0..99 are ignored.
  void SetTabColor(Integer Index, TColor Color);
  // Image index of tab Index, -1 without glyphs.
  Integer GetGlyphIndex(Integer Index);
  void SetGlyphIndex(Integer Index, Integer Glyph);

  // The rotated fonts the captions are drawn with.
  TFont* NormalFont() const { return FNormalFont.get(); }
  TFont* SelectedFont() const { return FSelectedFont.get(); }

  TcrvOnGetItemColorEvent OnGetItemColor;
  TcrvOnGetItemColorEvent OnGetItemFontColor;

  void Dispatch(TMessage& Message) override;

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void WndProc(TMessage& Message) override;
  void CreateParams(TCreateParams& Params) override;
  void CNDrawItem(TMessage& M);
  void CMFontChanged(TMessage& M);
  void RemakeFonts();
  void Repaint(TObject* Sender);
  void StyleFontChanged(TObject* Sender);
  void GlyphsChanged(TObject* Sender);
  // Page control: the gradient handed to OnGetGradientColors.
  virtual void AskGradient(Integer Index, TDRAWTABSTRUCT& S) { (void)Index, (void)S; }
  virtual bool FlatButtons() const { return false; }

  TImageList* FGlyphs = nullptr;
  bool FSingleGlyph = false;
  std::unique_ptr<TKxcTabStyle> FTabStyle, FTabSelectedStyle;
  std::unique_ptr<TKxcTabsWallpaper> FWallpaper;
  TcrvWallpaperOption FDrawGlyphsOption = fwoNone;
  bool FLookLikeButtons = false;
  TcrvSide FTabsPosition = fsdTop;
  TcrvTabOptions FOptions{ftoAutoFontDirection, ftoExcludeGlyphs};
  TcrvLabelDir FFontDirection = fldLeftRight;
  std::array<TColor, KxcTabColorCount> FTabColors;
  TDRAWTABSTRUCT FRecord;
  std::unique_ptr<TFont> FRecordFont;
  std::unique_ptr<TBitmap> FGlyphBitmap;
  std::unique_ptr<TFont> FNormalFont, FSelectedFont;
  std::unique_ptr<TChangeLink> FGlyphsLink;
};

}  // namespace kx
