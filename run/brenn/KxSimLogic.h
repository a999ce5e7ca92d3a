// A small digital-logic playground that an end user assembles at run time on
// one parent window: push buttons (sources), gates (AND, OR, NOT), fan-out
// elements, lights (sinks) and the wires that join them, all graphic
// controls and siblings of one palette, TKxSimLogicBox. The palette creates
// new elements, deletes what is dropped on its bin and drives the simulation
// with a 50 ms timer.
//
// There is no netlist: at every tick each wire reads the source under one of
// its ends and writes the input under the other, so moving an element or a
// wire end rewires the circuit. Elements carry the wire corners that touch
// them when they are dragged.
#pragma once

#include <memory>
#include <vector>

#include "vcl/Controls.h"
#include "vcl/ExtCtrls.h"

namespace kx {
using namespace vcl;

enum TKxGateStyle : Byte { jgsDI, jgsDO };
VCL_DECLARE_ENUM(TKxGateStyle)
enum TKxLogicFunc : Byte { jlfAND, jlfOR, jlfNOT };
VCL_DECLARE_ENUM(TKxLogicFunc)
// A corner of a wire's rectangle: the one being dragged, or the one an
// element carries.
enum TKxConMode : Byte { jcmTL, jcmTR, jcmBR, jcmBL };
VCL_DECLARE_ENUM(TKxConMode)
// The corner of a wire's source end; its destination is the opposite one.
enum TKxConPos : Byte { jcpTL, jcpTR, jcpBR, jcpBL };
VCL_DECLARE_ENUM(TKxConPos)
// The diagonal that joins a wire's two ends.
enum TKxConShape : Byte { jcsTLBR, jcsTRBL };
VCL_DECLARE_ENUM(TKxConShape)

// A lamp of an element: an input or an output, whether it is shown and
// connectable, and its top-left in the element's client coordinates.
#pragma pack(push, 1)
struct TKxGate {
  TKxGateStyle Style = jgsDI;
  bool State = false;
  bool Active = true;
  TPoint Pos;
};
#pragma pack(pop)

class TKxPointX : public TPersistent {
  VCL_DECLARE_CLASS(TKxPointX, TPersistent)
 public:
  TKxPointX() = default;
  void Assign(TPersistent* Source) override;
  Integer GetX() const { return FX; }
  void SetX(Integer V) { FX = V; }
  Integer GetY() const { return FY; }
  void SetY(Integer V) { FY = V; }
  TPoint Point() const { return TPoint(FX, FY); }
  void SetPoint(const TPoint& P) {
    FX = P.X;
    FY = P.Y;
  }

 private:
  Integer FX = 0, FY = 0;
};

class TKxLogic;
class TKxSIMConnector;
class TKxSimLookup;
class TKxSimLogicBox;

// What the elements share: a fixed size, the wires they carry while they
// are dragged, and the bin test when they are released.
class TKxSimElement : public TGraphicControl {
  VCL_DECLARE_CLASS(TKxSimElement, TGraphicControl)
 public:
  TKxSimElement(TComponent* AOwner, Integer FixedWidth, Integer FixedHeight);
  // Finds the wires whose corners touch the element (its bounds widened by
  // the wire's end size: on all sides, or left and right only) and anchors
  // them; MoveConnectors carries them to the element's new top-left.
  void AnchorConnectors();
  void MoveConnectors(const TPoint& NewTopLeft);
  // The wires found at the last mouse down.
  const std::vector<TKxSIMConnector*>& CarriedConnectors() const { return FCarried; }
  bool Moving() const { return FMoving; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Resize() override;
  // Starts a drag that moves the element (with its wires) with the mouse.
  void BeginMove(Integer X, Integer Y);
  // Moves the element while the left button is held in a move.
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void EndMove() { FMoving = false; }
  // The centre square of an element that takes presses (its border moves
  // the element).
  bool InCentre(Integer X, Integer Y) const { return TRect(15, 15, Width() - 15, Height() - 15).Contains(TPoint(X, Y)); }
  // The mouse handling of the pressable elements: a left press on the
  // centre starts a press, one on the border a move. EndPressOrMove ends
  // both; it answers false when OnMouseUp freed the element or the button
  // was not the left one, else whether a press was going on.
  void PressOrMove(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  bool EndPressOrMove(TMouseButton Button, TShiftState Shift, Integer X, Integer Y, bool& WasPressing);
  // The mouse handling of the elements that only move: a left press starts
  // a move, its release ends it and bins the element when it lands there.
  void MoveOnDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  void MoveOnUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  bool FPressing = false;
  // Whether the element carries wires widened on all four sides.
  virtual bool AnchorsVertically() const { return false; }
  // The one-pixel raised frame on a silver face every element is drawn on.
  void PaintFace();
  // A lamp at (X, Y): an input or an output, lit or not.
  void PaintLamp(Integer X, Integer Y, TKxGateStyle Style, bool On);
  void PaintGates(const TKxGate* Gates, size_t Count, const bool* Values);

 private:
  Integer FFixedWidth, FFixedHeight;
  std::vector<TKxSIMConnector*> FCarried;
  TPoint FDownPoint;
  bool FMoving = false;
};

// The wire. Its source end is a red square at corner ConPos, its
// destination a green one at the opposite corner. Dragging an end reshapes
// it (flipping across the other end), dragging near the vertical middle
// segment slides that segment, dragging elsewhere moves the whole wire.
class TKxSIMConnector : public TGraphicControl {
  VCL_DECLARE_CLASS(TKxSIMConnector, TGraphicControl)
 public:
  explicit TKxSIMConnector(TComponent* AOwner);
  ~TKxSIMConnector() override;

  // Stored and streamed for the application; the simulation reads the ends'
  // positions only.
  TKxLogic* GetFromLogic() const { return FFromLogic; }
  void SetFromLogic(TKxLogic* V);
  TKxLogic* GetToLogic() const { return FToLogic; }
  void SetToLogic(TKxLogic* V);
  Integer GetFromGate() const { return FFromGate; }
  void SetFromGate(Integer V) { FFromGate = V; }
  Integer GetToGate() const { return FToGate; }
  void SetToGate(Integer V) { FToGate = V; }
  TKxPointX* GetFromPoint() const { return FFromPoint.get(); }
  void SetFromPoint(TKxPointX* V) {
    if (V) FFromPoint->Assign(V);
  }
  TKxPointX* GetToPoint() const { return FToPoint.get(); }
  void SetToPoint(TKxPointX* V) {
    if (V) FToPoint->Assign(V);
  }

  // One propagation step: the value of the source under the source end goes
  // to the input under the destination end.
  void Connect();
  // The same step with the tick's look-up of the parent's elements.
  void ConnectThrough(const TKxSimLookup* Lookup);
  // Remembers the light or gate input under the destination end; the final
  // step clears it (a wire put back is reconnected by the next tick).
  void Disconnect();
  void DisconnectFinal();
  // Lets an element whose top-left is ElementTopLeft carry one corner.
  void AnchorCorner(const TPoint& ElementTopLeft, TKxConMode Corner);
  // Moves the carried corner with the element's new top-left.
  void MoveConnector(const TPoint& NewTopLeft);

  // The wire's shape: where the source end lies, which diagonal the ends
  // take, the middle segment's x as a fraction of the width.
  TKxConPos ConPos() const { return FConPos; }
  TKxConShape Shape() const { return FShape; }
  double MidPos() const { return FMidPos; }
  Integer ConSize() const { return FConSize; }
  // Sets the source corner (and the diagonal that goes with it).
  void SetConPos(TKxConPos V);
  // The end points in the parent's coordinates (h pixels inside the corners).
  TPoint SourcePoint() const;
  TPoint DestinationPoint() const;
  // Places the wire so that its source and destination points lie at the
  // two given parent points (a wire of at least the end size each way).
  void PlaceEnds(const TPoint& Source, const TPoint& Destination);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

 private:
  TPoint CornerPoint(Integer Corner) const;
  void FlipHorizontally();
  void FlipVertically();

  TKxLogic* FFromLogic = nullptr;
  TKxLogic* FToLogic = nullptr;
  Integer FFromGate = 0, FToGate = 0;
  std::unique_ptr<TKxPointX> FFromPoint, FToPoint;

  Integer FConSize = 8;
  TKxConPos FConPos = jcpTL;
  TKxConShape FShape = jcsTLBR;
  double FMidPos = 0.5;
  TKxConMode FDragMode = jcmTL;
  bool FMovingAll = false, FMovingMid = false, FDragging = false;
  TPoint FGrip, FLastPoint, FAnchor, FAnchorOffset;
  TKxConMode FAnchorCorner = jcmTL;
  TKxConPos FAnchorConPos = jcpTL;
  TControl* FDisTarget = nullptr;
  Integer FDisGate = 0;
};

// The gate: three input lamps on the left, three output lamps on the
// right; a click on its centre cycles AND, OR and NOT. AND and OR combine
// inputs 1 and 3, NOT inverts input 2; the result is output 2.
class TKxLogic : public TKxSimElement {
  VCL_DECLARE_CLASS(TKxLogic, TKxSimElement)
 public:
  explicit TKxLogic(TComponent* AOwner);
  bool GetInput1() const { return FInput[0]; }
  void SetInput1(bool V) { SetInput(1, V); }
  bool GetInput2() const { return FInput[1]; }
  void SetInput2(bool V) { SetInput(2, V); }
  bool GetInput3() const { return FInput[2]; }
  void SetInput3(bool V) { SetInput(3, V); }
  bool GetOutput1() const { return FOutput[0]; }
  void SetOutput1(bool V) { SetOutput(1, V); }
  bool GetOutput2() const { return FOutput[1]; }
  void SetOutput2(bool V) { SetOutput(2, V); }
  bool GetOutput3() const { return FOutput[2]; }
  void SetOutput3(bool V) { SetOutput(3, V); }
  TKxLogicFunc GetLogicFunc() const { return FLogicFunc; }
  void SetLogicFunc(TKxLogicFunc V);
  // Input Index and output Index, 1 to 3.
  bool Input(Integer Index) const;
  void SetInput(Integer Index, bool V);
  bool Output(Integer Index) const;
  void SetOutput(Integer Index, bool V);

  // Gate Index 0 to 5 (inputs 0 to 2, outputs 3 to 5).
  TKxGate GetGate(Integer Index) const;
  void OutCalc();
  bool Pressing() const { return FPressing; }

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

 private:
  void SetActivity();
  TKxGate FGates[6];
  bool FInput[3] = {false, false, false};
  bool FOutput[3] = {false, false, false};
  TKxLogicFunc FLogicFunc = jlfAND;
};

// The fan-out element: one input on the right, copied to its three
// outputs at the top, the left and the bottom.
class TKxSimReverse : public TKxSimElement {
  VCL_DECLARE_CLASS(TKxSimReverse, TKxSimElement)
 public:
  explicit TKxSimReverse(TComponent* AOwner);
  bool GetInput1() const { return FInput1; }
  void SetInput1(bool V);
  bool GetOutput1() const { return FOutput[0]; }
  void SetOutput1(bool V) { SetOutput(1, V); }
  bool GetOutput2() const { return FOutput[1]; }
  void SetOutput2(bool V) { SetOutput(2, V); }
  bool GetOutput3() const { return FOutput[2]; }
  void SetOutput3(bool V) { SetOutput(3, V); }
  // Output Index, 1 to 3.
  bool Output(Integer Index) const;
  void SetOutput(Integer Index, bool V);
  // Gate Index 0 to 3 (the input, then the top, left and bottom outputs).
  TKxGate GetGate(Integer Index) const;
  void OutCalc();

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

 private:
  TKxGate FGates[4];
  bool FInput1 = false;
  bool FOutput[3] = {false, false, false};
};

// The push button: a click on its centre toggles Down, its source value.
class TKxSimButton : public TKxSimElement {
  VCL_DECLARE_CLASS(TKxSimButton, TKxSimElement)
 public:
  explicit TKxSimButton(TComponent* AOwner);
  bool GetDown() const { return FDown; }
  void SetDown(bool V);
  bool Pressing() const { return FPressing; }

 protected:
  bool AnchorsVertically() const override { return true; }
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

 private:
  bool FDown = false;
};

// The light: lit while the wire into it carries true.
class TKxSimLight : public TKxSimElement {
  VCL_DECLARE_CLASS(TKxSimLight, TKxSimElement)
 public:
  explicit TKxSimLight(TComponent* AOwner);
  bool GetLit() const { return FLit; }
  void SetLit(bool V);
  TColor GetColorOn() const { return FColorOn; }
  void SetColorOn(TColor V);
  TColor GetColorOff() const { return FColorOff; }
  void SetColorOff(TColor V);

 protected:
  bool AnchorsVertically() const override { return true; }
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

 private:
  bool FLit = false;
  TColor FColorOn = clLime, FColorOff = clGreen;
};

// A picture of a bin; it takes no part in the simulation.
class TKxSimBin : public TGraphicControl {
  VCL_DECLARE_CLASS(TKxSimBin, TGraphicControl)
 public:
  explicit TKxSimBin(TComponent* AOwner);

 protected:
  void Paint() override;
  void Resize() override;
};

// The palette: five tool cells that create a wire, a gate, a button, a
// light or a fan-out element below the box, and a bin (its rightmost 32
// pixels) that frees an element released over it. Its timer runs the
// simulation: enabled when the box is read from a form file; a box made in
// code ticks once its Timer() is enabled.
class TKxSimLogicBox : public TGraphicControl {
  VCL_DECLARE_CLASS(TKxSimLogicBox, TGraphicControl)
 public:
  explicit TKxSimLogicBox(TComponent* AOwner);
  ~TKxSimLogicBox() override;

  TTimer* Timer() const { return FCpu.get(); }
  // One simulation tick: every wire among the parent's controls, in control
  // order, takes one step.
  void CpuOnTimer(TObject* Sender);
  // The bin's rectangle in the parent's coordinates.
  TRect BinRect() const;
  // Frees C once its mouse handling is over (when the message queue next
  // runs); C may go earlier by other means.
  void FreeLater(TControl* C);
  // The cell pressed at the last mouse down (0 to 4), or -1.
  Integer PressedCell() const;

  // The bin test of an element released by the mouse: it is freed when one
  // of its corners lies in the bin of a logic box on its parent.
  static bool RemoveIfBinned(TControl* C);

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Paint() override;
  void Resize() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

 private:
  void ReaperProc(TMessage& M);
  std::unique_ptr<TTimer> FCpu;
  std::unique_ptr<TBitmap> FBitmaps[6];
  bool FPressed[5] = {false, false, false, false, false};
  std::vector<TControl*> FPending;
  HWND FReaper = 0;
  bool FReapPosted = false;
};

}  // namespace kx
