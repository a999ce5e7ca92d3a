// A rotary knob: a bevelled round button with a pointer and tick marks whose
// position runs from Min to Max over an arc of angles. It turns by dragging
// the pointer, by pressing beside it (with auto-repeat) and by the keyboard.
#pragma once

#include <memory>
#include <vector>

#include "KxExControls.h"
#include "vcl/ComCtrls.Header.h"

namespace vcl {
class TBitmap;
class TTimer;
}  // namespace vcl

namespace kx {

enum TKxDialPointerShape { psLine, psTriangle, psDot, psOwnerDraw };
VCL_DECLARE_ENUM(TKxDialPointerShape)
enum TKxTickLength { tlShort = 4, tlMiddle = 6, tlLong = 10 };
using TKxDialAngle = Integer;    // 0..3600, tenths of a degree; 0 points down, clockwise
using TKxRepeatValue = Integer;  // 10..1000 ms
using TKxDialDrawEvent = TEvent<void(TObject* Sender, TRect ARect)>;

// A mark at a position, not at an angle, so it moves with the arc when MinAngle or MaxAngle
// changes. Length is in pixels outwards from the rim of the face; beyond tlLong it would leave the
// margin kept for ticks.
struct TKxDialTick {
  Integer Value = 0;
  Integer Length = tlShort;
  TColor Color = clBtnText;
  bool Changed = true;
};

class TKxCustomDialButton : public TKxExCustomControl {
  VCL_DECLARE_CLASS(TKxCustomDialButton, TKxExCustomControl)
 public:
  explicit TKxCustomDialButton(TComponent* AOwner);
  // Defined where TBitmap and TTimer are complete types, which the unique_ptr members need for
  // deletion.
  ~TKxCustomDialButton() override;

  TKxDialAngle GetAngle() const { return PosToAngle(FPosition); }
  // The knob stores only a position, so the angle read back may differ: with the defaults, setting
  // 1829 gives position 50 and reads back as 1800.
  void SetAngle(TKxDialAngle Value) { SetAngleParams(Value, FMinAngle, FMaxAngle); }
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  Integer GetButtonEdge() const { return FButtonEdge; }
  void SetButtonEdge(Integer Value);
  Integer GetDefaultPos() const { return FDefaultPos; }
  void SetDefaultPos(Integer Value) { FDefaultPos = Value; }
  Integer GetFrequency() const { return FFrequency; }
  void SetFrequency(Integer Value);
  Integer GetLargeChange() const { return FLargeChange; }
  void SetLargeChange(Integer Value);
  Integer GetMax() const { return FMax; }
  // Throws if Value is below Min. To move the range upwards past the old Max, set Max before Min,
  // or both at once with SetParams. A position above the new Max is lowered to it.
  void SetMax(Integer Value) { SetParams(FPosition, FMin, Value); }
  TKxDialAngle GetMaxAngle() const { return FMaxAngle; }
  // The angle is read before the arc changes, so the pointer holds its direction and the position
  // may move.
  void SetMaxAngle(TKxDialAngle Value) { SetAngleParams(GetAngle(), FMinAngle, Value); }
  Integer GetMin() const { return FMin; }
  void SetMin(Integer Value) { SetParams(FPosition, Value, FMax); }
  TKxDialAngle GetMinAngle() const { return FMinAngle; }
  void SetMinAngle(TKxDialAngle Value) { SetAngleParams(GetAngle(), Value, FMaxAngle); }
  TColor GetPointerColorOn() const { return FPointerColorOn; }
  void SetPointerColorOn(TColor Value);
  TColor GetPointerColorOff() const { return FPointerColorOff; }
  void SetPointerColorOff(TColor Value);
  Integer GetPointerSize() const { return FPointerSize; }
  void SetPointerSize(Integer Value);
  TKxDialPointerShape GetPointerShape() const { return FPointerShape; }
  void SetPointerShape(TKxDialPointerShape Value);
  Integer GetPosition() const { return FPosition; }
  void SetPosition(Integer Value) { SetParams(Value, FMin, FMax); }
  Integer GetRadius() const { return FRadius; }
  void SetRadius(Integer Value);
  TKxRepeatValue GetRepeatDelay() const { return FRepeatDelay; }
  void SetRepeatDelay(TKxRepeatValue Value);
  TKxRepeatValue GetRepeatRate() const { return FRepeatRate; }
  void SetRepeatRate(TKxRepeatValue Value);
  Integer GetSmallChange() const { return FSmallChange; }
  void SetSmallChange(Integer Value);
  bool GetState() const { return FState; }
  void SetState(bool Value);
  TTickStyle GetTickStyle() const { return FTickStyle; }
  void SetTickStyle(TTickStyle Value);

  TKxDialAngle PosToAngle(Integer Pos) const;
  Integer AngleToPos(TKxDialAngle Angle) const;
  // The angle of a client point seen from the knob's centre.
  TKxDialAngle MouseAngle(Integer X, Integer Y) const;
  TPoint GetCenter() const;
  // The knob owns the ticks; pointers into this list end when SetTicks rebuilds it, as a new range
  // does unless the style is tsManual.
  const std::vector<std::unique_ptr<TKxDialTick>>& Ticks() const { return FTicks; }
  // Where the pointer was last drawn (client coordinates, grown by 1).
  TRect PointerRect() const { return FPointerRect; }
  bool Repeating() const;

  // Also discards ticks added with SetTick.
  virtual void SetTicks(TTickStyle Style);
  virtual void SetAngleParams(TKxDialAngle Angle, TKxDialAngle MinAngle, TKxDialAngle MaxAngle);
  // The common path for range and position: an override sees each change made by a setter, a key,
  // a drag or a repeat.
  virtual void SetParams(Integer Position, Integer Min, Integer Max);
  // Value must lie in Min..Max, otherwise it throws.
  virtual void SetTick(Integer Value, Integer Length);
  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;

  TNotifyEvent OnChange;
  // Called during painting, only for psOwnerDraw, with the square where the dot of psDot would be;
  // FState tells which colour applies.
  TKxDialDrawEvent OnDrawPointer;

 protected:
  void Paint() override;
  void Loaded() override;
  void Click() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void GetDlgCode(TDlgCodes& Code) override;
  void FocusSet(HWND PreviousWindow) override;
  void FocusKilled(HWND NextWindow) override;
  void ColorChanged() override;
  void ParentColorChanged() override;
  void CreateParams(TCreateParams& Params) override;
  void WndProc(TMessage& Message) override;

  // Brings FBitmap up to date; code that reads the bitmap runs after it.
  virtual void BitmapNeeded();
  virtual void Change();
  virtual void DrawBorder();
  virtual void DrawButton();
  virtual void DrawPointer();
  virtual void DrawTick(TCanvas* Canvas, TKxDialTick& Tick);
  virtual void DrawTicks();
  virtual void IncPos(TShiftState Shift);
  virtual void DecPos(TShiftState Shift);

 private:
  void RepeatTimer(TObject* Sender);
  void StopRepeat();
  Integer BorderWidth() const;
  void RedrawPointer();

  std::unique_ptr<TBitmap> FBitmap;
  // Says that the cached bitmap is out of date. Invalidate alone repaints with the old bitmap, so
  // a change to the face, its size, colours or ticks has to set this too.
  bool FRedraw = true;
  TBorderStyle FBorderStyle = bsNone;
  Integer FButtonEdge = 5;
  Integer FDefaultPos = 0;
  // At least 1, since SetTicks divides by it.
  Integer FFrequency = 10;
  Integer FLargeChange = 2;
  Integer FMax = 100;
  TKxDialAngle FMaxAngle = 3300;
  Integer FMin = 0;
  TKxDialAngle FMinAngle = 300;
  TColor FPointerColorOn = clBtnText;
  TColor FPointerColorOff = clGrayText;
  Integer FPointerSize = 33;
  TKxDialPointerShape FPointerShape = psLine;
  // Within FMin..FMax except while a form loads; the angle is worked out from it.
  Integer FPosition = 0;
  TKxRepeatValue FRepeatDelay = 400;
  TKxRepeatValue FRepeatRate = 100;
  Integer FSmallChange = 1;
  // Picks the pointer colour and is toggled by each click; changing it does not fire OnChange.
  bool FState = true;
  TTickStyle FTickStyle = tsAuto;
  // In client coordinates; MouseDown tests presses against it, and it is as current as the last
  // paint.
  TRect FPointerRect;
  bool FPointerDrawn = false;
  Integer FRadius = 15;
  // 2 * FRadius + 23, so 53 for radius 15; the bitmap is one pixel larger each way.
  Integer FSize = 53;
  std::vector<std::unique_ptr<TKxDialTick>> FTicks;
  // -1 turns down, 1 turns up and 0 makes a timer event do nothing.
  Integer FRepeatDirection = 0;
  // Created at the first press beside the pointer, then kept and switched on and off.
  std::unique_ptr<TTimer> FRepeatTimer;
  bool FDragging = false;
};

// Adds no behaviour of its own: it is the class registered with a factory and published
// properties, while its base has neither.
class TKxDialButton : public TKxCustomDialButton {
  VCL_DECLARE_CLASS(TKxDialButton, TKxCustomDialButton)
 public:
  using TKxCustomDialButton::TKxCustomDialButton;
};

}  // namespace kx
