// Lines of large 3D text animated one after another: each line grows from a
// small size up to full size (or shrinks from it) step by step on a timer,
// and may drift by a fixed shift per frame.
#pragma once

#include <memory>

#include "KxPanel.h"
#include "KxcCommClasses.h"

namespace vcl {
class TTimer;
}

namespace kx {

using TTextLineChangingEvent = TEvent<void(TObject* Sender, Integer LineNum)>;

class TKxcFlyingText : public TKxCustomPanel {
  VCL_DECLARE_CLASS(TKxcFlyingText, TKxCustomPanel)
 public:
  explicit TKxcFlyingText(TComponent* AOwner);
  ~TKxcFlyingText() override;

  TcrvHorAlign GetAlignTextHorizontal() const { return FHorAlign; }
  void SetAlignTextHorizontal(TcrvHorAlign V);
  TcrvVertAlign GetAlignTextVertical() const { return FVertAlign; }
  void SetAlignTextVertical(TcrvVertAlign V);
  bool GetTransparent() const { return FTransparent; }
  void SetTransparent(bool V);
  TColor GetBackgrColor() const { return FBackgrColor; }
  void SetBackgrColor(TColor V);
  TKxcGradient* GetGradient() const { return FGradient.get(); }
  void SetGradient(TKxcGradient* V) { FGradient->Assign(V); }
  TKxc3DGradient* GetGradient3D() const { return FGradient3D.get(); }
  void SetGradient3D(TKxc3DGradient* V) { FGradient3D->Assign(V); }
  Word GetInteriorOffset() const { return FInteriorOffset; }
  void SetInteriorOffset(Word V) { FInteriorOffset = V; }
  Integer GetScalePercent() const { return FScalePercent; }
  // Only 1..99 are taken.
  void SetScalePercent(Integer V);
  Single GetStepScaleFactor() const { return FStepScaleFactor; }
  // Clamped to 1..2.
  void SetStepScaleFactor(Single V);
  TFont* GetResultFont() const { return FResultFont.get(); }
  void SetResultFont(TFont* V);
  Word GetTimerInterval() const { return FTimerInterval; }
  void SetTimerInterval(Word V);
  bool GetActive() const { return FActive; }
  void SetActive(bool V);
  bool GetClearOldText() const { return FClearOldText; }
  void SetClearOldText(bool V) { FClearOldText = V; }
  bool GetClearOldTextWhileDrawing() const { return FClearOldTextWhileDrawing; }
  void SetClearOldTextWhileDrawing(bool V) { FClearOldTextWhileDrawing = V; }
  bool GetCycled() const { return FCycled; }
  void SetCycled(bool V) { FCycled = V; }
  TStrings* GetTextLines() const { return FText.get(); }
  // Copies the lines, each trimmed; the animation starts again at line 0.
  void SetTextLines(TStrings* V);
  bool GetFastDraw() const { return FFastDraw; }
  void SetFastDraw(bool V);
  TKxc2DAlign* GetView3D() const { return FView3D.get(); }
  void SetView3D(TKxc2DAlign* V) { FView3D->Assign(V); }
  TcrvScalingDir GetDirection() const { return FDirection; }
  void SetDirection(TcrvScalingDir V);
  bool GetShowTextWhilePassive() const { return FShowTextWhilePassive; }
  void SetShowTextWhilePassive(bool V);
  TKxcPointClass* GetStepShift() const { return FStepShift.get(); }
  void SetStepShift(TKxcPointClass* V) { FStepShift->Assign(V); }
  TTextLineChangingEvent OnTextLineChanging;

  void RepaintBackground();
  void RemakeBackground();
  // One step of the animation, as the timer runs it.
  void TimerStep();
  // State the tests and the demo look at.
  Integer CurrentLine() const { return FLine; }
  Single ScaledWidth() const { return FWidth; }
  Single ScaledHeight() const { return FHeight; }
  TPoint Shift() const { return FShift; }
  TBitmap* TextBitmap() const { return FTextBitmap.get(); }
  TTimer* Timer() const { return FTimer.get(); }

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(WM_SIZE, WMSize, TMessage)
  VCL_END_MESSAGE_MAP(TKxCustomPanel)

 protected:
  void Paint() override;
  void WMSize(TMessage& M);
  void VisibleChanged() override;

 private:
  void BuildBitmaps();
  void BuildTxtBitmap();
  void StyleChanged(TObject* Sender);
  void TimerFired(TObject* Sender);
  void Rebuild();
  void RepaintIfReady();
  // Where a frame of size A x B with shift S lands, and where in the scaled
  // text it starts.
  void Place(Single A, Single B, const TPoint& S, TRect& Dest, TPoint& Source) const;

  TcrvHorAlign FHorAlign = fhaCenter;
  TcrvVertAlign FVertAlign = fvaCenter;
  bool FTransparent = false;
  TColor FBackgrColor = clBlack;
  std::unique_ptr<TKxcGradient> FGradient;
  std::unique_ptr<TKxc3DGradient> FGradient3D;
  Word FInteriorOffset = 0;
  Integer FScalePercent = 5;
  Single FStepScaleFactor = 1.1f;
  std::unique_ptr<TFont> FResultFont;
  Word FTimerInterval = 10;
  bool FActive = false;
  bool FClearOldText = true, FClearOldTextWhileDrawing = true, FCycled = false;
  std::unique_ptr<TStringList> FText;
  bool FFastDraw = true;
  std::unique_ptr<TKxc2DAlign> FView3D;
  TcrvScalingDir FDirection = fsdRaising;
  bool FShowTextWhilePassive = true;
  std::unique_ptr<TKxcPointClass> FStepShift;

  Integer FLine = 0;
  std::unique_ptr<TBitmap> FTextBitmap, FScaled, FBackground, FTextBuffer, FWork;
  std::unique_ptr<TTimer> FTimer;
  Single FWidth = 0, FHeight = 0, FOldWidth = 0, FOldHeight = 0;
  TPoint FShift, FOldShift;
  bool FInitialised = false, FBackgroundStale = true, FFullRestore = true;
};

}  // namespace kx
