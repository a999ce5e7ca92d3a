// The form caption painter: repaints the caption bar of the form that owns
// it in the family style (bevelled boxes round the bar, the icon and the
// text, a fill colour or tiled texture, a 3D text style, optionally a close
// button of its own, shown with Tag 1 on a form without caption buttons).
// It hooks the form's window procedure and paints into the form's window
// DC after the default non-client painting. One per form.
#pragma once

#include <memory>

#include "KxComponent.h"
#include "KxcCommClasses.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

namespace kx {

extern const String RsEOnlyOneInstanceOfTKxcCaption;

class TKxcCaption : public TKxComponent {
  VCL_DECLARE_CLASS(TKxcCaption, TKxComponent)
 public:
  explicit TKxcCaption(TComponent* AOwner);
  ~TKxcCaption() override;

  bool GetExcludeButtons() const { return FExcludeButtons; }
  void SetExcludeButtons(bool V);
  bool GetExcludeIcon() const { return FExcludeIcon; }
  void SetExcludeIcon(bool V);
  TColor GetCaptionColor() const { return FCaptionColor; }
  void SetCaptionColor(TColor V);
  TcrvTextStyle GetTextStyle() const { return FTextStyle; }
  void SetTextStyle(TcrvTextStyle V);
  TFont* GetFont() const { return FFont.get(); }
  // Copies the font; null is ignored.
  void SetFont(TFont* V);
  TKxcBevelOptions* GetCaptBox() const { return FCaptBox.get(); }
  void SetCaptBox(TKxcBevelOptions* V) { FCaptBox->Assign(V); }
  TKxcBevelOptions* GetTextBox() const { return FTextBox.get(); }
  void SetTextBox(TKxcBevelOptions* V) { FTextBox->Assign(V); }
  TKxcBevelOptions* GetIconBox() const { return FIconBox.get(); }
  void SetIconBox(TKxcBevelOptions* V) { FIconBox->Assign(V); }
  // Created on first read.
  TBitmap* GetTexture() const;
  void SetTexture(TBitmap* V);
  TImage* GetImage() const { return FImage; }
  void SetImage(TImage* V);
  bool GetTextureTransparent() const { return FTextureTransparent; }
  void SetTextureTransparent(bool V);
  TcrvAutoTransparentColor GetAutoTransparentColor() const { return FAutoTransparentColor; }
  void SetAutoTransparentColor(TcrvAutoTransparentColor V);
  TColor GetTransparentColor() const { return FTransparentColor; }
  void SetTransparentColor(TColor V);

  // Sends the form WM_NCPAINT for its caption bar, which runs the hook.
  void Repaint();
  // The own close button in window coordinates; empty when there is none.
  TRect CloseButtonRect() const { return FCloseRect; }
  // The number of system caption buttons the bar leaves room for.
  Integer SystemButtonCount() const;
  void SetParentWindowHook();
  void FreeParentWindowHook();
  // What the form's window procedure calls (see the source).
  struct THookStub;

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void ParentWindowHookProc(TMessage& M);
  // Hooks the form's new window after the old one was destroyed while the
  // form lives on.
  void RehookProc(TMessage& M);
  LRESULT CallPrevious(TMessage& M);
  void PaintCaption(bool OuterOnly);
  void StyleChanged(TObject* Sender);
  void Changed();
  TCustomForm* Form() const { return FForm; }

  TCustomForm* FForm = nullptr;
  THookStub* FStub = nullptr;
  HWND FHookedWnd = 0;
  WNDPROC FPrevProc = nullptr, FInstance = nullptr;
  std::unique_ptr<TKxcBevelOptions> FCaptBox, FTextBox, FIconBox;
  std::unique_ptr<TFont> FFont;
  mutable std::unique_ptr<TBitmap> FTexture;
  std::unique_ptr<TBitmap> FCloseBitmap;
  // Where the effective texture comes from (not owned when the image's).
  enum TTextureSource { tsNone, tsOwn, tsImage } FEffSource = tsNone;
  TBitmap* EffectiveTexture() const;
  TImage* FImage = nullptr;
  bool FExcludeButtons = true, FExcludeIcon = false, FTextureTransparent = false;
  TColor FCaptionColor = clBtnFace, FTransparentColor = 0;
  TcrvTextStyle FTextStyle = fstRaised;
  TcrvAutoTransparentColor FAutoTransparentColor = ftcLeftBottomPixel;
  Integer FCaptionHeight = 0, FFrameW = 0, FFrameH = 0, FSmallIconW = 0, FSmallIconH = 0, FIconW = 0, FIconH = 0;
  Integer FFormWidth = 0;
  TRect FCloseRect;
  bool FClosePressed = false;
  HWND FRehookWnd = 0;
};

}  // namespace kx
