// Decoration controls that draw what lies behind them: the shade (a tinted
// copy of its parent's image, computed in the designer and stored with the
// form), the shadow box (a dithered drop shadow and a bevelled box hosting
// another control) and the bitmap image (wallpaper modes, alignment,
// transparency, masking and a disabled look through a cached result).
#pragma once

#include <memory>

#include "Kxc3DColors.h"
#include "KxExControls.h"
#include "KxPanel.h"
#include "KxcCommClasses.h"
#include "vcl/StdCtrls.h"

namespace kx {

class TKxcShade : public TKxCustomPanel {
  VCL_DECLARE_CLASS(TKxcShade, TKxCustomPanel)
 public:
  explicit TKxcShade(TComponent* AOwner);
  ~TKxcShade() override;
  TBitmap* GetImage() const { return FImage.get(); }
  void SetImage(TBitmap* V);
  // Computes the tinted picture again at the next paint.
  void RemakeBackground();
  // Lightens a colour as the shade does: each of red and green by $39,
  // held at 255 (no channel carries into the next).
  static TColor ShadeColor(TColor C);

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(WM_SIZE, WMSize, TMessage)
  VCL_END_MESSAGE_MAP(TKxCustomPanel)

 protected:
  void Paint() override;
  void WMSize(TMessage& M);

 private:
  std::unique_ptr<TBitmap> FImage;
  bool FCompute = false;
};

class TKxcShadow : public TKxExGraphicControl {
  VCL_DECLARE_CLASS(TKxcShadow, TKxExGraphicControl)
 public:
  explicit TKxcShadow(TComponent* AOwner);
  ~TKxcShadow() override;

  TControl* GetControl() const { return FControl; }
  // The shadow itself, and a control the shadow lies on, are refused
  // (EInvalidOperation).
  void SetControl(TControl* V);
  TKxcTextBoxStyle* GetStyle() const { return FStyle.get(); }
  void SetStyle(TKxcTextBoxStyle* V) { FStyle->Assign(V); }
  TKxcTextBoxStyle* GetStyleActive() const { return FStyleActive.get(); }
  void SetStyleActive(TKxcTextBoxStyle* V) { FStyleActive->Assign(V); }
  bool GetShadowed() const { return FShadowed; }
  void SetShadowed(bool V);
  Word GetShadowDepth() const { return FShadowDepth; }
  void SetShadowDepth(Word V);
  TBitmap* GetShadowImage() const { return FShadowImage.get(); }
  // Copies the pattern; it stays the shadow's pattern across rebuilds.
  void SetShadowImage(TBitmap* V);
  // Stored once a pattern other than the default one was given (also one
  // read from a form file).
  bool IsShadowImageStored() const;
  TcrvAutoTransparentColor GetAutoTransparentColor() const { return FAutoTransparentColor; }
  void SetAutoTransparentColor(TcrvAutoTransparentColor V);
  bool GetTransparentShadow() const { return FTransparentShadow; }
  void SetTransparentShadow(bool V);
  bool GetMaskedShadow() const { return FMaskedShadow; }
  void SetMaskedShadow(bool V);
  TColor GetTransparentColor() const { return FTransparentColor; }
  void SetTransparentColor(TColor V);
  TColor GetMaskedFromColor() const { return FMaskedFromColor; }
  void SetMaskedFromColor(TColor V);
  TColor GetMaskedToColor() const { return FMaskedToColor; }
  void SetMaskedToColor(TColor V);
  // The hosted control moves to the same parent.
  void SetParent(TWinControl* AParent) override;
  // The hosted control follows at once, not only at the next paint.
  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
  // The shadow as last built.
  TBitmap* ShadowBuffer() const { return FBuffer.get(); }

  TNotifyEvent AfterPaint;
  TNotifyEvent OnControlEnter;
  TNotifyEvent OnControlExit;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_FONTCHANGED, CMFontChanged, TMessage)
  VCL_END_MESSAGE_MAP(TKxExGraphicControl)

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Paint() override;
  void CMFontChanged(TMessage& M);

 private:
  void MakeDefaultPattern();
  void Rebuild();
  // The box interior for the style in use, in the shadow's coordinates.
  TRect BoxInterior(HDC DC);
  void PlaceControl(const TRect& Interior);
  void BuildBuffer(const TRect& R);
  void ControlEnter(TObject* Sender);
  void ControlExit(TObject* Sender);
  void StyleChanged(TObject* Sender);
  void TakeHandlersOff(TControl* C);

  std::unique_ptr<TKxcTextBoxStyle> FStyle, FStyleActive;
  std::unique_ptr<TBitmap> FShadowImage, FBuffer;
  std::unique_ptr<TKxc3DLocalColors> FColors;
  TControl* FControl = nullptr;
  bool FShadowed = true, FTransparentShadow = true, FMaskedShadow = false;
  bool FStoreShadowImage = false, FRebuild = true;
  Word FShadowDepth = 6;
  TcrvAutoTransparentColor FAutoTransparentColor = ftcRightTopPixel;
  TColor FTransparentColor = TColor(0x008080), FMaskedFromColor = TColor(0x008080), FMaskedToColor = clBtnFace;
};

class TKxcBitmapImage : public TKxExGraphicControl {
  VCL_DECLARE_CLASS(TKxcBitmapImage, TKxExGraphicControl)
 public:
  explicit TKxcBitmapImage(TComponent* AOwner);
  ~TKxcBitmapImage() override;

  bool GetAutoSize() const { return FAutoSize; }
  void SetAutoSize(bool V) override;
  // Created on first read.
  TBitmap* GetBitmap() const;
  void SetBitmap(TBitmap* V);
  TImage* GetImage() const { return FImage; }
  void SetImage(TImage* V);
  TKxc2DAlign* GetImageAlign() const { return FImageAlign.get(); }
  void SetImageAlign(TKxc2DAlign* V) { FImageAlign->Assign(V); }
  TcrvWallpaperOption GetBitmapOption() const { return FBitmapOption; }
  void SetBitmapOption(TcrvWallpaperOption V);
  TcrvDrawState GetDrawState() const { return FDrawState; }
  void SetDrawState(TcrvDrawState V);
  bool GetTransparent() const { return FTransparent; }
  void SetTransparent(bool V);
  TColor GetTransparentColor() const { return FTransparentColor; }
  // Taken only while AutoTransparentColor is ftcUser.
  void SetTransparentColor(TColor V);
  bool GetMasked() const { return FMasked; }
  void SetMasked(bool V);
  TColor GetMaskedColor() const { return FMaskedColor; }
  void SetMaskedColor(TColor V);
  TColor GetMaskedToColor() const { return FMaskedToColor; }
  void SetMaskedToColor(TColor V);
  TColor GetDisabledMaskColor() const { return FDisabledMaskColor; }
  void SetDisabledMaskColor(TColor V);
  TcrvAutoTransparentColor GetAutoTransparentColor() const { return FAutoTransparentColor; }
  void SetAutoTransparentColor(TcrvAutoTransparentColor V);
  bool GetFastDraw() const { return FFastDraw; }
  void SetFastDraw(bool V);
  void RemakeBackground();
  // Where the bitmap goes and the size it is drawn at for the control's
  // size (the alignment offset and, for fwoPropStretch, the scaled size).
  TRect PlacedRect() const;
  // How many times the result bitmap was built (for tests of FastDraw).
  Integer RebuildCount() const { return FRebuildCount; }

  TNotifyEvent OnChangeParams;

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Paint() override;

 private:
  void Changed();
  void AlignChanged(TObject*) { Changed(); }
  TBitmap* Effective() const;
  void Rederive();

  mutable std::unique_ptr<TBitmap> FBitmap;
  std::unique_ptr<TBitmap> FResult;
  std::unique_ptr<TKxc2DAlign> FImageAlign;
  TImage* FImage = nullptr;
  bool FAutoSize = false, FTransparent = false, FMasked = false, FFastDraw = false, FRebuild = true;
  TcrvWallpaperOption FBitmapOption = fwoNone;
  TcrvDrawState FDrawState = fdsDefault;
  TColor FTransparentColor = TColor(0x008080), FMaskedColor = TColor(0x008080), FMaskedToColor = clBtnFace;
  TColor FDisabledMaskColor = 0;
  TcrvAutoTransparentColor FAutoTransparentColor = ftcLeftBottomPixel;
  TPoint FLastSize;
  Integer FRebuildCount = 0;
};

}  // namespace kx
