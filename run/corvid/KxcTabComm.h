// What the styled tab and page controls share: the per-state tab style, the
// wallpaper, the record a control fills for one owner-drawn tab and the
// routine that paints it.
#pragma once

#include <memory>

#include "KxcCommClasses.h"

namespace vcl {
class TImage;
struct TDrawItemStruct;
}  // namespace vcl

namespace kx {

// The look of the tabs in one state (normal or selected).
class TKxcTabStyle : public TPersistent {
  VCL_DECLARE_CLASS(TKxcTabStyle, TPersistent)
  KXC_CHANGE_MEMBERS
 public:
  // Control's font is copied into the style font; the control is not owned.
  explicit TKxcTabStyle(TControl* Control = nullptr);
  ~TKxcTabStyle() override;
  void Assign(TPersistent* Source) override;

  KXC_PROP(TcrvSides, Borders, crvAllSides)
  KXC_PROP(TBevelCut, BevelInner, bvNone)
  KXC_PROP(TBevelCut, BevelOuter, bvNone)
  KXC_PROP(bool, Bold, false)
  KXC_PROP(TColor, BackgrColor, clBtnFace)
  KXC_PROP(TcrvTextStyle, TextStyle, fstNone)
  KXC_PROP(TcrvHorAlign, CaptionHAlign, fhaLeft)
  KXC_PROP(TcrvVertAlign, CaptionVAlign, fvaCenter)
  KXC_PROP(TcrvHorAlign, GlyphHAlign, fhaLeft)
  KXC_PROP(TcrvVertAlign, GlyphVAlign, fvaCenter)
 public:
  TFont* GetFont() const { return FFont.get(); }
  // Copies Value; a smaller control font takes Value too, so that the tabs
  // are sized for the largest style font. Fires OnFontChanged.
  void SetFont(TFont* Value);
  TKxcGradient* GetGradient() const { return FGradient.get(); }
  void SetGradient(TKxcGradient* Value);
  // The style's and its gradient's change notification in one.
  void SetChanged(const TNotifyEvent& Handler, TControl* Control);
  TControl* Control() const { return FControl; }

  TNotifyEvent OnFontChanged;

 private:
  TControl* FControl;
  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TKxcGradient> FGradient;
};

// The picture behind the tabs, the strip beside them and the page area.
class TKxcTabsWallpaper : public TPersistent {
  VCL_DECLARE_CLASS(TKxcTabsWallpaper, TPersistent)
  KXC_CHANGE_MEMBERS
 public:
  TKxcTabsWallpaper();
  ~TKxcTabsWallpaper() override;
  void Assign(TPersistent* Source) override;

  TBitmap* GetBitmap() const { return FBitmap.get(); }
  // Copies Value; fires no change.
  void SetBitmap(TBitmap* Value);
  TImage* GetImage() const { return FImage; }
  // The image is not owned; the component given to SetOwnerComponent is
  // told when it is freed.
  void SetImage(TImage* Value);
  void SetOwnerComponent(TComponent* Owner) { FOwnerComponent = Owner; }
  // The bitmap drawn: the image's picture bitmap when there is one, else Bitmap.
  // Looked up at each call, so a picture the image replaces is never used.
  TBitmap* Effective() const;
  // Makes Bitmap the bitmap drawn.
  void UseBitmap() { FSource = wsBitmap; }

  KXC_PROP(bool, FillCaptions, true)
  KXC_PROP(bool, FillCaptionBakgr, false)
  KXC_PROP(bool, FillClient, false)
  KXC_PROP(bool, Tile, true)
  KXC_PROP(bool, IncludeBevels, true)

 private:
  std::unique_ptr<TBitmap> FBitmap;
  TImage* FImage = nullptr;
  enum { wsNone, wsBitmap, wsImage } FSource = wsNone;
  TComponent* FOwnerComponent = nullptr;
};

using TcrvOnGetGradientColors = TEvent<void(TObject* Sender, Integer Index, TKxcGradient*& Gradient)>;

// What a control hands DrawOwnTab for one tab.
struct TDRAWTABSTRUCT {
  TDrawItemStruct* DrawItemStruct = nullptr;
  TRect ClientR;
  Integer TabsCount = 0;
  String Caption;
  TKxcTabsWallpaper* Wallpaper = nullptr;
  TBitmap* Glyph = nullptr;
  TcrvWallpaperOption GlyphOption = fwoNone;
  TKxcTabStyle* Style = nullptr;
  TFont* Font = nullptr;
  bool LookLikeButtons = false;
  TcrvSide Position = fsdTop;
  TcrvTabOptions Options;
  TcrvLabelDir FontDirection = fldLeftRight;
  TColor BackgrColor = clBtnFace;
  bool FlatButtons = false;
  TKxcGradient* Gradient = nullptr;
};

// Paints one owner-drawn tab into the request's device context; nothing
// without a request.
void DrawOwnTab(const TDRAWTABSTRUCT& DrawTabStruct);

}  // namespace kx
