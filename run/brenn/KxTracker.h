// A track bar drawn entirely by the control: a plain or tiled background, a
// track, and a thumb dragged with the left button that shows the value.
// The thumb's pixel position maps linearly to a value between Minimum and
// Maximum; every change made with the mouse is reported through
// OnChangedValue. Painting goes through an off-screen bitmap and the
// background is never erased, so the bar does not flicker.
#pragma once

#include <memory>

#include "KxExControls.h"
#include "vcl/StdCtrls.h"

namespace kx {

using TOnChangedValue = TEvent<void(TObject* Sender, Integer NewValue)>;

enum TktbOrientation : Byte { ktbHorizontal, ktbVertical };
VCL_DECLARE_ENUM(TktbOrientation)

class TKxTracker : public TKxExCustomControl {
  VCL_DECLARE_CLASS(TKxTracker, TKxExCustomControl)
 public:
  explicit TKxTracker(TComponent* AOwner);
  ~TKxTracker() override;

  Integer GetMinimum() const { return FMinimum; }
  void SetMinimum(Integer V);
  Integer GetMaximum() const { return FMaximum; }
  void SetMaximum(Integer V);
  Integer GetValue() const { return FValue; }
  void SetValue(Integer V);
  TktbOrientation GetOrientation() const { return FOrientation; }
  void SetOrientation(TktbOrientation V);
  TBitmap* GetBackBitmap() const { return FBackBitmap.get(); }
  void SetBackBitmap(TBitmap* V);
  TColor GetBackColor() const { return FBackColor; }
  void SetBackColor(TColor V) { SetAndRepaint(FBackColor, V); }
  bool GetBackBorder() const { return FBackBorder; }
  void SetBackBorder(bool V) { SetAndRepaint(FBackBorder, V); }
  TColor GetTrackColor() const { return FTrackColor; }
  void SetTrackColor(TColor V) { SetAndRepaint(FTrackColor, V); }
  bool GetTrackPositionColored() const { return FTrackPositionColored; }
  void SetTrackPositionColored(bool V) { SetAndRepaint(FTrackPositionColored, V); }
  bool GetTrackBorder() const { return FTrackBorder; }
  void SetTrackBorder(bool V) { SetAndRepaint(FTrackBorder, V); }
  TColor GetBorderColor() const { return FBorderColor; }
  void SetBorderColor(TColor V) { SetAndRepaint(FBorderColor, V); }
  TColor GetThumbColor() const { return FThumbColor; }
  void SetThumbColor(TColor V) { SetAndRepaint(FThumbColor, V); }
  // Published and stored; the thumb's raised frame is drawn either way.
  bool GetThumbBorder() const { return FThumbBorder; }
  void SetThumbBorder(bool V) { SetAndRepaint(FThumbBorder, V); }
  Integer GetThumbWidth() const { return FThumbWidth; }
  void SetThumbWidth(Integer V);
  Integer GetThumbHeight() const { return FThumbHeight; }
  void SetThumbHeight(Integer V);
  Integer GetTrackHeight() const { return FTrackHeight; }
  void SetTrackHeight(Integer V);
  bool GetShowCaption() const { return FShowCaption; }
  void SetShowCaption(bool V) { SetAndRepaint(FShowCaption, V); }
  TColor GetCaptionColor() const { return FCaptionColor; }
  void SetCaptionColor(TColor V) { SetAndRepaint(FCaptionColor, V); }
  bool GetCaptionBold() const { return FCaptionBold; }
  void SetCaptionBold(bool V) { SetAndRepaint(FCaptionBold, V); }
  TOnChangedValue OnChangedValue;

  // The geometry of the last computation, in client pixels.
  TRect HitRect() const { return FHitRect; }
  TRect TrackRect() const { return FTrackRect; }
  TRect ThumbRect() const { return FThumbRect; }
  Integer ThumbPosition() const { return FThumbPosition; }
  Integer ThumbMin() const { return FThumbMin; }
  Integer ThumbMax() const { return FThumbMax; }

 protected:
  // A form file gives Minimum, Maximum and Value one by one: they are
  // taken as stored and checked together here.
  void Loaded() override;
  void Paint() override;
  void BoundsChanged() override;
  bool DoEraseBackground(TCanvas* Canvas, LPARAM Param) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void DoChangedValue(Integer NewValue);

 private:
  template <class T>
  void SetAndRepaint(T& Field, T V) {
    if (Field == V) return;
    Field = V;
    Invalidate();
  }
  void SetThumbMinMax();
  void SetTrackRect();
  void SetThumbRect();
  void UpdateValue();
  void UpdatePosition();
  void BackBitmapChanged(TObject*) { Invalidate(); }

  TRect FHitRect, FTrackRect, FThumbRect;
  Integer FThumbPosition = 0, FThumbMin = 0, FThumbMax = 0;
  Integer FValue = 0, FMinimum = 0, FMaximum = 100;
  TColor FTrackColor = TColor(0x808080), FThumbColor = TColor(0xC0C0C0), FBackColor = TColor(0xC0C0C0);
  Integer FThumbWidth = 20, FThumbHeight = 16, FTrackHeight = 6;
  bool FShowCaption = true;
  TColor FCaptionColor = clBlack;
  bool FTrackBorder = true, FThumbBorder = false, FBackBorder = false, FCaptionBold = false;
  TktbOrientation FOrientation = ktbHorizontal;
  std::unique_ptr<TBitmap> FBackBitmap;
  bool FDragging = false;
  TColor FBorderColor = clBlack;
  bool FTrackPositionColored = false;
};

}  // namespace kx
