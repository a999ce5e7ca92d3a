// A windowless button whose face is a bitmap. Two more faces are derived
// from it, a lighter one while the mouse is over it and a darker one while
// it is pressed or latched down; an optional caption is written on all
// three. The button takes its bitmap's size, and only the bitmap's visible
// pixels (those that differ from its bottom-left pixel) press it.
#pragma once

#include <memory>

#include "KxExControls.h"

namespace kx {

class TKxBitmapButton : public TKxExGraphicControl {
  VCL_DECLARE_CLASS(TKxBitmapButton, TKxExGraphicControl)
 public:
  explicit TKxBitmapButton(TComponent* AOwner);
  ~TKxBitmapButton() override;

  TBitmap* GetBitmap() const { return FBitmap.get(); }
  // Copies the picture in and marks it transparent.
  void SetBitmap(TBitmap* V);
  String GetCaption() const { return FCaption; }
  void SetCaption(const String& V);
  Integer GetCaptionLeft() const { return FCaptionLeft; }
  void SetCaptionLeft(Integer V);
  Integer GetCaptionTop() const { return FCaptionTop; }
  void SetCaptionTop(Integer V);
  TColor GetLighterFontColor() const { return FLighterFontColor; }
  void SetLighterFontColor(TColor V);
  TColor GetDarkerFontColor() const { return FDarkerFontColor; }
  void SetDarkerFontColor(TColor V);
  bool GetDown() const { return FDown; }
  // Down only while Latching is on.
  void SetDown(bool V);
  bool GetLatching() const { return FLatching; }
  void SetLatching(bool V);
  bool GetHotTrack() const { return FHotTrack; }
  void SetHotTrack(bool V) { FHotTrack = V; }

  bool Pushed() const { return FPushed; }
  bool Hot() const { return FHot; }
  TBitmap* LighterImage() const { return FLighter.get(); }
  TBitmap* DarkerImage() const { return FDarker.get(); }
  TBitmap* NormalImage() const { return FNormal.get(); }
  // Whether the bitmap's pixel at (X, Y) shows (differs from the
  // bottom-left pixel); false outside the bitmap.
  bool IsVisiblePixel(Integer X, Integer Y);
  // The derived faces' channel rules (round half to even).
  static Byte LighterByte(Byte C);
  static Byte DarkerByte(Byte C);

 protected:
  void Loaded() override;
  void Paint() override;
  void FontChanged() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseLeave(TControl* AControl) override;
  void Click() override;
  void Resize() override;

 private:
  void DoBitmapChange(TObject* Sender);
  void UpdateBitmaps();
  void MakeLighter();
  void MakeDarker();
  void MakeNormal();
  void MakeHelperBitmap(TBitmap* Target, Byte (*Transform)(Byte));
  void MakeCaption(TBitmap* Target, TColor Color);

  std::unique_ptr<TBitmap> FBitmap, FLighter, FDarker, FNormal;
  bool FPushed = false, FHot = false, FLatching = false, FDown = false, FHotTrack = true;
  String FCaption;
  Integer FCaptionLeft = 0, FCaptionTop = 0;
  TColor FLighterFontColor = clBlack, FDarkerFontColor = clBlack;
};

}  // namespace kx
