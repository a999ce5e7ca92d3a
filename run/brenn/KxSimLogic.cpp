// The logic playground: elements, wires, the palette with its bin, and the
// tick that moves values along the wires.
#include "KxSimLogic.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "KxBrennConst.h"
#include "SysUtils.h"
#include "TypInfo.h"
#include "vcl/ComponentWatch.h"
#include "vcl/StdCtrls.h"

namespace kx {

VCL_ENUM(TKxGateStyle, jgsDI, jgsDO)
VCL_ENUM(TKxLogicFunc, jlfAND, jlfOR, jlfNOT)
VCL_ENUM(TKxConMode, jcmTL, jcmTR, jcmBR, jcmBL)
VCL_ENUM(TKxConPos, jcpTL, jcpTR, jcpBR, jcpBL)
VCL_ENUM(TKxConShape, jcsTLBR, jcsTRBL)

static_assert(sizeof(TKxGate) == 3 + sizeof(TPoint), "a gate is a packed record");

VCL_CLASS_EX(TKxPointX, TPersistent, &DefaultFactory<TKxPointX>, {
  using C = TKxPointX;
  Published<C>(Rec).Prop("X", &C::GetX, &C::SetX).Default(0).Prop("Y", &C::GetY, &C::SetY).Default(0);
})

VCL_CLASS(TKxSimElement, TGraphicControl)

VCL_CLASS_EX(TKxSIMConnector, TGraphicControl, &DefaultFactory<TKxSIMConnector>, {
  using C = TKxSIMConnector;
  Published<C>(Rec)
      .RedeclareDefaults({{"Width", 100}, {"Height", 50}})
      .Prop("FromLogic", &C::GetFromLogic, &C::SetFromLogic)
      .Prop("ToLogic", &C::GetToLogic, &C::SetToLogic)
      .Prop("FromGate", &C::GetFromGate, &C::SetFromGate).Default(0)
      .Prop("ToGate", &C::GetToGate, &C::SetToGate).Default(0)
      .Prop("FromPoint", &C::GetFromPoint, &C::SetFromPoint)
      .Prop("ToPoint", &C::GetToPoint, &C::SetToPoint);
})

VCL_CLASS_EX(TKxLogic, TKxSimElement, &DefaultFactory<TKxLogic>, {
  using C = TKxLogic;
  Published<C>(Rec)
      .RedeclareDefaults({{"Width", 65}, {"Height", 65}})
      .Prop("Input1", &C::GetInput1, &C::SetInput1).Default(0)
      .Prop("Input2", &C::GetInput2, &C::SetInput2).Default(0)
      .Prop("Input3", &C::GetInput3, &C::SetInput3).Default(0)
      .Prop("Output1", &C::GetOutput1, &C::SetOutput1).Default(0)
      .Prop("Output2", &C::GetOutput2, &C::SetOutput2).Default(0)
      .Prop("Output3", &C::GetOutput3, &C::SetOutput3).Default(0)
      .Prop("LogicFunc", &C::GetLogicFunc, &C::SetLogicFunc).Default(jlfAND);
})

VCL_CLASS_EX(TKxSimReverse, TKxSimElement, &DefaultFactory<TKxSimReverse>, {
  using C = TKxSimReverse;
  Published<C>(Rec)
      .RedeclareDefaults({{"Width", 42}, {"Height", 42}})
      .Prop("Input1", &C::GetInput1, &C::SetInput1).Default(0)
      .Prop("Output1", &C::GetOutput1, &C::SetOutput1).Default(0)
      .Prop("Output2", &C::GetOutput2, &C::SetOutput2).Default(0)
      .Prop("Output3", &C::GetOutput3, &C::SetOutput3).Default(0);
})

VCL_CLASS_EX(TKxSimButton, TKxSimElement, &DefaultFactory<TKxSimButton>, {
  using C = TKxSimButton;
  Published<C>(Rec)
      .RedeclareDefaults({{"Width", 65}, {"Height", 65}})
      .Prop("Down", &C::GetDown, &C::SetDown).Default(0);
})

VCL_CLASS_EX(TKxSimLight, TKxSimElement, &DefaultFactory<TKxSimLight>, {
  using C = TKxSimLight;
  Published<C>(Rec)
      .RedeclareDefaults({{"Width", 65}, {"Height", 65}})
      .Prop("Lit", &C::GetLit, &C::SetLit).Default(0)
      .Prop("ColorOn", &C::GetColorOn, &C::SetColorOn).Type(TypeInfoColor()).Default(clLime)
      .Prop("ColorOff", &C::GetColorOff, &C::SetColorOff).Type(TypeInfoColor()).Default(clGreen);
})

VCL_CLASS_EX(TKxSimBin, TGraphicControl, &DefaultFactory<TKxSimBin>, {
  Published<TKxSimBin>(Rec).RedeclareDefaults({{"Width", 65}, {"Height", 65}});
})

VCL_CLASS_EX(TKxSimLogicBox, TGraphicControl, &DefaultFactory<TKxSimLogicBox>, {
  Published<TKxSimLogicBox>(Rec).RedeclareDefaults({{"Width", 130}, {"Height", 65}});
})

namespace {

// Rounds halves to the even neighbour under the default rounding mode: 2.5 gives 2 and 3.5 gives
// 4.
Integer SimRound(double V) { return Integer(std::nearbyint(V)); }

// Corners share one order in TKxConMode and TKxConPos: TL, TR, BR, BL.
Integer SimOpposite(Integer Corner) { return (Corner + 2) % 4; }
// Swaps left and right: TL (0) with TR (1), BR (2) with BL (3). The mask keeps the index inside
// the table.
Integer SimMirrorH(Integer Corner) {
  static const Integer M[4] = {1, 0, 3, 2};
  return M[Corner & 3];
}
// Swaps top and bottom: TL (0) with BL (3), TR (1) with BR (2).
Integer SimMirrorV(Integer Corner) {
  static const Integer M[4] = {3, 2, 1, 0};
  return M[Corner & 3];
}
// A wire's two ends lie on opposite corners, so one corner is enough to tell which diagonal it
// takes.
TKxConShape SimShapeOf(Integer Corner) { return Corner == jcpTL || Corner == jcpBR ? jcsTLBR : jcsTRBL; }
bool SimLeftCorner(Integer Corner) { return Corner == jcmTL || Corner == jcmBL; }
bool SimTopCorner(Integer Corner) { return Corner == jcmTL || Corner == jcmTR; }

// A control's bounds widened by Dx left and right and Dy above and below.
TRect SimWidened(const TControl* C, Integer Dx, Integer Dy) {
  const TRect B = C->BoundsRect();
  return TRect(B.Left - Dx, B.Top - Dy, B.Right + Dx, B.Bottom + Dy);
}

// The four corner pixels of a control's bounds, in the order TL, TR, BR, BL.
void SimCorners(const TControl* C, TPoint (&P)[4]) {
  const TRect B = C->BoundsRect();
  P[0] = TPoint(B.Left, B.Top);
  P[1] = TPoint(B.Right, B.Top);
  P[2] = TPoint(B.Right, B.Bottom);
  P[3] = TPoint(B.Left, B.Bottom);
}

// The input or output band (0 to 2) of a gate element's y, or -1.
Integer SimGateBand(Integer Y, Integer Top) {
  // The bands split the 65 pixel height around the three lamps, which start at 10, 28 and 46 and
  // are 13 high. A point 30 below the top falls into band 1, the middle lamp.
  if (Y >= Top && Y < Top + 23) return 0;
  if (Y >= Top + 23 && Y < Top + 45) return 1;
  if (Y >= Top + 45 && Y < Top + 65) return 2;
  return -1;
}

// Whether element Ctl offers a source value at S (parent coordinates).
bool SimSourceAt(TControl* Ctl, const TPoint& S, Integer C, bool& Value) {
  // Value is written only when the answer is true. C widens the areas so that a wire's end may
  // also lie just beside the element. A light matches none of the cases and so offers nothing.
  const Integer L = Ctl->Left(), T = Ctl->Top(), W = Ctl->Width(), H = Ctl->Height();
  // A button offers its state over its whole face, not just at the lamp.
  if (auto* B = dynamic_cast<TKxSimButton*>(Ctl)) {
    if (!SimWidened(B, C, 0).Contains(S)) return false;
    Value = B->GetDown();
    return true;
  }
  if (auto* R = dynamic_cast<TKxSimReverse*>(Ctl)) {
    if (!SimWidened(R, C, C).Contains(S)) return false;
    // One area around each output lamp, top, left and bottom, stretched outwards by C. Gate 0 is
    // the input, so area G belongs to gate and output G + 1.
    const TRect Areas[3] = {TRect(L + 14, T - C, L + 26, T + 13), TRect(L - C, T + 14, L + 13, T + 26),
                            TRect(L + 14, T + 28, L + 26, T + H + C)};
    for (Integer G = 0; G < 3; ++G)
      if (R->GetGate(G + 1).Active && Areas[G].Contains(S)) {
        Value = R->Output(G + 1);
        return true;
      }
    return false;
  }
  if (auto* G = dynamic_cast<TKxLogic*>(Ctl)) {
    // Outputs sit on the right, so a point has to lie in that half; the left half belongs to the
    // inputs in SimSinkAt. The output gates are numbers 3 to 5, hence 3 + Band.
    if (!SimWidened(G, C, 0).Contains(S) || S.X < L + 33 || S.X >= L + W + C) return false;
    const Integer Band = SimGateBand(S.Y, T);
    if (Band < 0 || !G->GetGate(3 + Band).Active) return false;
    Value = G->Output(Band + 1);
    return true;
  }
  return false;
}

// Whether element Ctl takes a value at D: a light, a gate input (Gate 1 to
// 3), or a fan-out input when asked for.
bool SimSinkAt(TControl* Ctl, const TPoint& D, Integer C, bool WithFanOut, Integer& Gate) {
  // Gate is reset first, so it stays 0 for a light and for a miss; for gate elements it counts
  // from 1, as SetInput expects.
  const Integer L = Ctl->Left(), T = Ctl->Top(), W = Ctl->Width();
  Gate = 0;
  if (auto* Li = dynamic_cast<TKxSimLight*>(Ctl)) return SimWidened(Li, C, 0).Contains(D);
  if (auto* R = dynamic_cast<TKxSimReverse*>(Ctl)) {
    // The fan-out's input lies on its right side. Connecting asks for it, while Disconnect does
    // not, so a fan-out is never remembered as a target to switch off.
    if (!WithFanOut || !SimWidened(R, C, 0).Contains(D) || !TRect(L + 28, T + 14, L + W + C, T + 26).Contains(D))
      return false;
    Gate = 1;
    return true;
  }
  if (auto* G = dynamic_cast<TKxLogic*>(Ctl)) {
    if (!SimWidened(G, C, 0).Contains(D) || D.X < L - C || D.X >= L + 32) return false;
    const Integer Band = SimGateBand(D.Y, T);
    if (Band < 0 || !G->GetGate(Band).Active) return false;
    Gate = Band + 1;
    return true;
  }
  return false;
}

}  // namespace

// The elements of one parent for the points of one tick: a grid of cells
// listing, in control order, the elements whose widened bounds reach into
// each cell. A point's first match among its cell's elements is its first
// match among all the parent's controls.
class TKxSimLookup {
 public:
  // Reach must not be smaller than the ConSize by which the hit tests widen an element, or a point
  // could match an element that its cell does not list.
  static constexpr Integer Cell = 64, Reach = 16;
  // Enters each element in every cell its widened bounds touch: one of 65 x 65 at (0, 0) covers
  // -16 to 81, that is cells -1 to 1 on both axes, nine in all. Wires and palettes are left out,
  // as no hit test accepts them. The lists hold plain pointers and the positions of this moment,
  // so a look-up must not outlive a change to the elements.
  explicit TKxSimLookup(TWinControl* P) {
    for (Integer I = 0; I < P->ControlCount(); ++I) {
      TControl* Ctl = P->Controls(I);
      if (!dynamic_cast<TKxSimElement*>(Ctl)) continue;
      const TRect B = Ctl->BoundsRect();
      for (Integer Y = Floor(B.Top - Reach); Y <= Floor(B.Bottom + Reach); ++Y)
        for (Integer X = Floor(B.Left - Reach); X <= Floor(B.Right + Reach); ++X) FCells[Key(X, Y)].push_back(Ctl);
    }
  }
  const std::vector<TControl*>* At(const TPoint& P) const {
    auto It = FCells.find(Key(Floor(P.X), Floor(P.Y)));
    return It == FCells.end() ? nullptr : &It->second;
  }

 private:
  // Division in C++ truncates towards zero, which would merge the cells on both sides of 0. This
  // rounds down instead: -1 and -64 give cell -1, -65 gives -2.
  static Integer Floor(Integer V) { return V >= 0 ? V / Cell : -((-V + Cell - 1) / Cell); }
  // X fills the upper half and Y the lower. Without the cast to unsigned, a negative Y would
  // spread its sign bits over X.
  static Int64 Key(Integer X, Integer Y) { return (Int64(X) << 32) ^ Int64(uint32_t(Y)); }
  std::unordered_map<Int64, std::vector<TControl*>> FCells;
};

namespace {

// The controls to look at for a point: its cell's elements, or every
// control of the parent.
template <class Fn>
TControl* SimFirst(TWinControl* P, const TKxSimLookup* Lookup, const TPoint& Pt, Fn&& Match) {
  if (Lookup) {
    if (const auto* List = Lookup->At(Pt))
      for (TControl* Ctl : *List)
        if (Match(Ctl)) return Ctl;
    // A cell without a match is a final answer, since the look-up lists all elements near the
    // point; there is no fall-back to the full scan.
    return nullptr;
  }
  for (Integer I = 0; I < P->ControlCount(); ++I)
    if (Match(P->Controls(I))) return P->Controls(I);
  return nullptr;
}

// The value a source element offers at S (parent coordinates), if any.
bool SimReadSource(TWinControl* P, const TKxSimLookup* Lookup, const TPoint& S, Integer C, bool& Value) {
  return SimFirst(P, Lookup, S, [&](TControl* Ctl) { return SimSourceAt(Ctl, S, C, Value); }) != nullptr;
}

// The light or the gate input (1 to 3) at D; fan-out inputs too when asked.
TControl* SimFindSink(TWinControl* P, const TKxSimLookup* Lookup, const TPoint& D, Integer C, bool WithFanOut,
                      Integer& Gate) {
  // SimSinkAt resets this for each element it tries, so after the search it holds the gate of the
  // match, or 0.
  Integer Found = 0;
  TControl* Sink = SimFirst(P, Lookup, D, [&](TControl* Ctl) { return SimSinkAt(Ctl, D, C, WithFanOut, Found); });
  Gate = Found;
  return Sink;
}

[[noreturn]] void SimIndexError(const char* What, Integer Index, Integer High) {
  throw EKxSimError(Format(RsESimIndex, {String(What), Index, High}));
}

}  // namespace

// ---------------------------------------------------------------------------
// TKxPointX
// ---------------------------------------------------------------------------
void TKxPointX::Assign(TPersistent* Source) {
  // Copies the coordinates of another point; any other source is left to the base class.
  if (auto* S = dynamic_cast<TKxPointX*>(Source)) {
    FX = S->FX;
    FY = S->FY;
    return;
  }
  TPersistent::Assign(Source);
}

// ---------------------------------------------------------------------------
// Elements
// ---------------------------------------------------------------------------
TKxSimElement::TKxSimElement(TComponent* AOwner, Integer FixedWidth, Integer FixedHeight)
    : TGraphicControl(AOwner), FFixedWidth(FixedWidth), FFixedHeight(FixedHeight) {
  // Capturing the mouse keeps the moves coming while a drag runs ahead of the element's bounds.
  ControlStyle.Include(csCaptureMouse);
  SetBounds(Left(), Top(), FixedWidth, FixedHeight);
}

// Elements have one size, because hit areas and lamps use fixed pixel offsets. Any other size is
// set back, and the return leaves the base class's handling to the call made with the right size.
void TKxSimElement::Resize() {
  if (Width() != FFixedWidth || Height() != FFixedHeight) {
    SetBounds(Left(), Top(), FFixedWidth, FFixedHeight);
    return;
  }
  TGraphicControl::Resize();
}

void TKxSimElement::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  // Every component of the owner hears of every removal: most elements carry
  // nothing and are done at once.
  if (Operation != opRemove || FCarried.empty()) return;
  // A wire freed during a drag leaves the list here; MoveConnectors relies on this to tell which
  // of its copied pointers are still alive.
  FCarried.erase(std::remove(FCarried.begin(), FCarried.end(), AComponent), FCarried.end());
}

// Collects the wires that touch the element at the start of a drag and has each note its offset
// from the element. Wires that come near later in the same drag are not picked up.
void TKxSimElement::AnchorConnectors() {
  FCarried.clear();
  TWinControl* P = Parent();
  if (!P) return;
  for (Integer I = 0; I < P->ControlCount(); ++I) {
    auto* W = dynamic_cast<TKxSIMConnector*>(P->Controls(I));
    if (!W) continue;
    const Integer C = W->ConSize();
    // The area is widened sideways for each element, but above and below only where
    // AnchorsVertically says so.
    const TRect Area = SimWidened(this, C, AnchorsVertically() ? C : 0);
    TPoint Corner[4];
    SimCorners(W, Corner);
    // A thin wire has two corners in the area: the one that is an end of the
    // wire goes with the element (carrying the other would pull the far end
    // off what it touches).
    Integer Carried = -1;
    // The first pass accepts only corners on the wire's own diagonal, where its ends are; the
    // second takes any corner that lies in the area.
    for (Integer K = 0; K < 4 && Carried < 0; ++K)
      if (Area.Contains(Corner[K]) && SimShapeOf(K) == W->Shape()) Carried = K;
    for (Integer K = 0; K < 4 && Carried < 0; ++K)
      if (Area.Contains(Corner[K])) Carried = K;
    if (Carried < 0) continue;
    FCarried.push_back(W);
    W->FreeNotification(this);
    W->AnchorCorner(TPoint(Left(), Top()), TKxConMode(Carried));
  }
}

void TKxSimElement::MoveConnectors(const TPoint& NewTopLeft) {
  // A wire may be freed by what a move sets off: walk a copy.
  const std::vector<TKxSIMConnector*> Carried = FCarried;
  // The copy may hold a wire that is already gone. Its address is only compared with the current
  // list, and the wire is used only if it is still there.
  for (TKxSIMConnector* W : Carried)
    if (std::find(FCarried.begin(), FCarried.end(), W) != FCarried.end()) W->MoveConnector(NewTopLeft);
}

// The grabbed point is in the element's own coordinates and stays the same for the whole drag.
void TKxSimElement::BeginMove(Integer X, Integer Y) {
  FDownPoint = TPoint(X, Y);
  FMoving = true;
  AnchorConnectors();
}

void TKxSimElement::PressOrMove(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // OnMouseDown may free the element.
  TComponentWatch Watch(this);
  // The qualified name matters: the MouseDown overrides call this method, and a virtual call would
  // lead back into them without end.
  TKxSimElement::MouseDown(Button, Shift, X, Y);
  if (Watch.Gone() || Button != mbLeft) return;
  // A press on the centre is a click in the making and does not start a drag; anywhere else on the
  // face the element is picked up, with its wires.
  if (InCentre(X, Y)) {
    FPressing = true;
    Invalidate();
  } else {
    BeginMove(X, Y);
  }
}

// Returns false when the element is gone or another button was released. After false a caller must
// not touch the element's members. WasPressing gets the state from before the reset.
bool TKxSimElement::EndPressOrMove(TMouseButton Button, TShiftState Shift, Integer X, Integer Y, bool& WasPressing) {
  // OnMouseUp may free the element.
  TComponentWatch Watch(this);
  TKxSimElement::MouseUp(Button, Shift, X, Y);
  if (Watch.Gone() || Button != mbLeft) return false;
  WasPressing = FPressing;
  FPressing = false;
  EndMove();
  return true;
}

void TKxSimElement::MoveOnDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TComponentWatch Watch(this);  // OnMouseDown may free the element
  TKxSimElement::MouseDown(Button, Shift, X, Y);
  if (!Watch.Gone() && Button == mbLeft) BeginMove(X, Y);
}

void TKxSimElement::MoveOnUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TComponentWatch Watch(this);  // OnMouseUp may free the element
  TKxSimElement::MouseUp(Button, Shift, X, Y);
  if (Watch.Gone() || Button != mbLeft) return;
  EndMove();
  // Comes last, with the drag already ended; the element is only queued for freeing, so this call
  // still returns into a live object.
  TKxSimLogicBox::RemoveIfBinned(this);
}

void TKxSimElement::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TComponentWatch Watch(this);  // OnMouseMove may free the control
  TGraphicControl::MouseMove(Shift, X, Y);
  if (Watch.Gone()) return;
  if (!FMoving || !Shift.Contains(ssLeft)) return;
  // X and Y are relative to the element: grabbed at 10 with Left at 100, a mouse at 25 gives 115.
  // After the move the mouse is at 10 again, so the grabbed point needs no update.
  const TPoint N(Left() + X - FDownPoint.X, Top() + Y - FDownPoint.Y);
  // The wires get the new corner as an argument and work from their stored offsets, so they do not
  // depend on the element's bounds having changed yet.
  MoveConnectors(N);
  SetBounds(N.X, N.Y, Width(), Height());
}

void TKxSimElement::PaintFace() {
  TCanvas* Cv = Canvas();
  TRect R(0, 0, Width(), Height());
  Cv->Brush()->SetStyle(bsSolid);
  Cv->Brush()->SetColor(clSilver);
  Cv->FillRect(R);
  Frame3D(Cv, R, clWhite, clGray, 1);
}

// Draws a round lamp in a cell of 12 x 13 pixels: inputs in green, outputs in red, bright when on.
// The silver fill first removes the previous lamp.
void TKxSimElement::PaintLamp(Integer X, Integer Y, TKxGateStyle Style, bool On) {
  TCanvas* Cv = Canvas();
  TColor Fill, Light;
  if (Style == jgsDI) {
    Fill = On ? clLime : clGreen;
    Light = On ? clWhite : clLime;
  } else {
    Fill = On ? clRed : clMaroon;
    Light = On ? clWhite : clRed;
  }
  Cv->Pen()->SetWidth(1);
  Cv->Pen()->SetStyle(psSolid);
  Cv->Brush()->SetStyle(bsSolid);
  Cv->Brush()->SetColor(clSilver);
  Cv->FillRect(TRect(X, Y, X + 12, Y + 13));
  Cv->Brush()->SetStyle(bsClear);
  Cv->Pen()->SetColor(clGray);
  Cv->Ellipse(X, Y, X + 12, Y + 13);
  Cv->Brush()->SetStyle(bsSolid);
  Cv->Brush()->SetColor(Fill);
  Cv->Pen()->SetColor(clBlack);
  Cv->Ellipse(X + 1, Y + 1, X + 11, Y + 12);
  Cv->Pen()->SetColor(clWhite);
  // Arcs run counter-clockwise, so this one lights the rim from the lower left through the bottom
  // to the upper right; the small arc below is the glint at the upper left.
  Cv->Arc(X + 1, Y + 1, X + 11, Y + 12, X + 1, Y + 12, X + 11, Y + 1);
  Cv->Pen()->SetColor(Light);
  Cv->Arc(X + 3, Y + 3, X + 8, Y + 9, X + 5, Y + 3, X + 3, Y + 6);
}

// Values must run parallel to Gates and hold Count entries. Inactive gates are not drawn.
void TKxSimElement::PaintGates(const TKxGate* Gates, size_t Count, const bool* Values) {
  for (size_t I = 0; I < Count; ++I)
    if (Gates[I].Active) PaintLamp(Gates[I].Pos.X, Gates[I].Pos.Y, Gates[I].Style, Values[I]);
}

// ---------------------------------------------------------------------------
// TKxLogic
// ---------------------------------------------------------------------------
TKxLogic::TKxLogic(TComponent* AOwner) : TKxSimElement(AOwner, 65, 65) {
  // The lamp tops; each lamp has to stay inside its band in SimGateBand, or wires would meet a
  // different gate than the one shown.
  const Integer Ys[3] = {10, 28, 46};
  for (Integer I = 0; I < 3; ++I) {
    FGates[I] = TKxGate{jgsDI, false, true, TPoint(1, Ys[I])};
    FGates[3 + I] = TKxGate{jgsDO, false, true, TPoint(52, Ys[I])};
  }
  // Replaces the active flags just set by those that fit the function.
  SetActivity();
}

// AND and OR use the outer two inputs, NOT the middle one, and the result always leaves by the
// middle output. Wires ignore inactive gates, so this also decides where they can connect.
void TKxLogic::SetActivity() {
  const bool Not = FLogicFunc == jlfNOT;
  FGates[0].Active = !Not;
  FGates[1].Active = Not;
  FGates[2].Active = !Not;
  FGates[3].Active = false;
  FGates[4].Active = true;
  FGates[5].Active = false;
}

// Gates count from 0, inputs first and then outputs, while Input and Output count from 1:
// Output(2) belongs to gate 4.
TKxGate TKxLogic::GetGate(Integer Index) const {
  if (Index < 0 || Index > 5) SimIndexError("Gate", Index, 5);
  return FGates[Index];
}

bool TKxLogic::Input(Integer Index) const {
  if (Index < 1 || Index > 3) SimIndexError("Input", Index, 3);
  return FInput[Index - 1];
}

bool TKxLogic::Output(Integer Index) const {
  if (Index < 1 || Index > 3) SimIndexError("Output", Index, 3);
  return FOutput[Index - 1];
}

void TKxLogic::SetInput(Integer Index, bool V) {
  if (Index < 1 || Index > 3) SimIndexError("Input", Index, 3);
  // Wires set their inputs on every tick, so an unchanged value must end here to avoid constant
  // repainting.
  if (FInput[Index - 1] == V) return;
  FInput[Index - 1] = V;
  Invalidate();
  // The output follows at once, so a wire handled later in the same tick already reads the new
  // result.
  OutCalc();
}

void TKxLogic::SetOutput(Integer Index, bool V) {
  if (Index < 1 || Index > 3) SimIndexError("Output", Index, 3);
  if (FOutput[Index - 1] == V) return;
  FOutput[Index - 1] = V;
  Invalidate();
}

// Reads only the inputs active for the function. The others keep their last value and count again
// when the function changes back.
void TKxLogic::OutCalc() {
  switch (FLogicFunc) {
    case jlfAND: SetOutput2(FInput[0] && FInput[2]); break;
    case jlfOR: SetOutput2(FInput[0] || FInput[2]); break;
    case jlfNOT: SetOutput2(!FInput[1]); break;
  }
}

void TKxLogic::SetLogicFunc(TKxLogicFunc V) {
  if (V == FLogicFunc) return;
  // Paint uses the function as an index into three names, so a larger value must not be stored.
  if (V > jlfNOT) throw EKxSimError(Format(RsESimIndex, {String("LogicFunc"), Integer(V), Integer(jlfNOT)}));
  FLogicFunc = V;
  // The gates change first, then the output is recomputed from the inputs that now count.
  SetActivity();
  Invalidate();
  OutCalc();
}

void TKxLogic::Paint() {
  PaintFace();
  // In the order of FGates: inputs 0 to 2, then outputs 3 to 5.
  bool Values[6] = {FInput[0], FInput[1], FInput[2], FOutput[0], FOutput[1], FOutput[2]};
  PaintGates(FGates, 6, Values);
  TCanvas* Cv = Canvas();
  TRect R(15, 15, Width() - 15, Height() - 15);
  if (FPressing)
    Frame3D(Cv, R, clGray, clWhite, 1);
  else
    Frame3D(Cv, R, clWhite, clGray, 1);
  static const char* Names[3] = {"AND", "OR", "NOT"};
  const String Text = Names[FLogicFunc];
  Cv->Brush()->SetStyle(bsClear);
  Cv->Font()->SetColor(clBlack);
  const Integer TW = Cv->TextWidth(Text), TH = Cv->TextHeight(Text);
  Cv->TextOut(R.Left + (R.Width() - TW) / 2, R.Top + (R.Height() - TH) / 2, Text);
}

void TKxLogic::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  PressOrMove(Button, Shift, X, Y);
}

void TKxLogic::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  bool WasPressing = false;
  if (!EndPressOrMove(Button, Shift, X, Y, WasPressing)) return;
  // A press that began on the centre needs a repaint to raise the frame again. If it also ends
  // there, the function steps on: AND, OR, NOT, and from NOT (2 + 1) % 3 = 0 back to AND.
  if (WasPressing) {
    Invalidate();
    // A press taken back off the centre (or lost with the capture) leaves
    // the function as it is.
    if (InCentre(X, Y)) SetLogicFunc(TKxLogicFunc((FLogicFunc + 1) % 3));
  }
  TKxSimLogicBox::RemoveIfBinned(this);
}

// ---------------------------------------------------------------------------
// TKxSimReverse
// ---------------------------------------------------------------------------
TKxSimReverse::TKxSimReverse(TComponent* AOwner) : TKxSimElement(AOwner, 42, 42) {
  // The signal runs from right to left: the input sits on the right, the outputs at the top, left
  // and bottom. SimSourceAt and SimSinkAt repeat these positions as pixel areas and must change
  // with them.
  FGates[0] = TKxGate{jgsDI, false, true, TPoint(28, 14)};
  FGates[1] = TKxGate{jgsDO, false, true, TPoint(14, 1)};
  FGates[2] = TKxGate{jgsDO, false, true, TPoint(1, 14)};
  FGates[3] = TKxGate{jgsDO, false, true, TPoint(14, 28)};
}

TKxGate TKxSimReverse::GetGate(Integer Index) const {
  if (Index < 0 || Index > 3) SimIndexError("Gate", Index, 3);
  return FGates[Index];
}

bool TKxSimReverse::Output(Integer Index) const {
  if (Index < 1 || Index > 3) SimIndexError("Output", Index, 3);
  return FOutput[Index - 1];
}

// Called by a wire on every tick; only a real change repaints the element and passes the value on.
void TKxSimReverse::SetInput1(bool V) {
  if (V == FInput1) return;
  FInput1 = V;
  Invalidate();
  OutCalc();
}

void TKxSimReverse::SetOutput(Integer Index, bool V) {
  if (Index < 1 || Index > 3) SimIndexError("Output", Index, 3);
  if (FOutput[Index - 1] == V) return;
  FOutput[Index - 1] = V;
  Invalidate();
}

// A fan-out has no logic of its own: its one input is copied to all three outputs.
void TKxSimReverse::OutCalc() {
  for (Integer I = 1; I <= 3; ++I) SetOutput(I, FInput1);
}

void TKxSimReverse::Paint() {
  PaintFace();
  const bool Values[4] = {FInput1, FOutput[0], FOutput[1], FOutput[2]};
  PaintGates(FGates, 4, Values);
  TCanvas* Cv = Canvas();
  Cv->Pen()->SetColor(clBlack);
  Cv->Brush()->SetStyle(bsSolid);
  Cv->Brush()->SetColor(clBlack);
  // The triangle points left, in the direction of the signal.
  Cv->Polygon({TPoint(14, 20), TPoint(26, 14), TPoint(26, 26)});
}

void TKxSimReverse::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  MoveOnDown(Button, Shift, X, Y);
}

void TKxSimReverse::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  MoveOnUp(Button, Shift, X, Y);
}

// ---------------------------------------------------------------------------
// TKxSimButton
// ---------------------------------------------------------------------------
TKxSimButton::TKxSimButton(TComponent* AOwner) : TKxSimElement(AOwner, 65, 65) {}

void TKxSimButton::SetDown(bool V) {
  if (V == FDown) return;
  FDown = V;
  Invalidate();
}

void TKxSimButton::Paint() {
  PaintFace();
  TRect R(15, 15, Width() - 15, Height() - 15);
  // The frame looks sunken during a press and as long as the button is switched on, while the lamp
  // shows the switched state alone.
  if (FPressing || FDown)
    Frame3D(Canvas(), R, clGray, clWhite, 1);
  else
    Frame3D(Canvas(), R, clWhite, clGray, 1);
  PaintLamp(Width() / 2 - 6, Height() / 2 - 6, jgsDO, FDown);
}

void TKxSimButton::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  PressOrMove(Button, Shift, X, Y);
}

void TKxSimButton::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  bool WasPressing = false;
  if (!EndPressOrMove(Button, Shift, X, Y, WasPressing)) return;
  Invalidate();
  // Pressed and released on the centre, the button toggles and stays where it is. Any other
  // release may be the end of a drag, so the bin is checked.
  if (WasPressing && InCentre(X, Y))
    SetDown(!FDown);
  else
    TKxSimLogicBox::RemoveIfBinned(this);
}

// ---------------------------------------------------------------------------
// TKxSimLight
// ---------------------------------------------------------------------------
TKxSimLight::TKxSimLight(TComponent* AOwner) : TKxSimElement(AOwner, 65, 65) {}

void TKxSimLight::SetLit(bool V) {
  // Wires write here on each tick; without this test the light would repaint all the time.
  if (V == FLit) return;
  FLit = V;
  Invalidate();
}

void TKxSimLight::SetColorOn(TColor V) {
  if (V == FColorOn) return;
  FColorOn = V;
  Invalidate();
}

void TKxSimLight::SetColorOff(TColor V) {
  if (V == FColorOff) return;
  FColorOff = V;
  Invalidate();
}

void TKxSimLight::Paint() {
  PaintFace();
  TCanvas* Cv = Canvas();
  const TRect R(15, 15, Width() - 15, Height() - 15);
  Cv->Pen()->SetStyle(psSolid);
  Cv->Pen()->SetWidth(1);
  Cv->Pen()->SetColor(FLit ? FColorOn : FColorOff);
  Cv->Brush()->SetStyle(bsSolid);
  Cv->Brush()->SetColor(FLit ? FColorOn : FColorOff);
  Cv->Ellipse(R);
  Cv->Pen()->SetWidth(2);
  Cv->Pen()->SetColor(clWhite);
  // The white rim covers the top and left, the gray one the bottom and right, because arcs run
  // counter-clockwise from the first ray to the second.
  Cv->Arc(R.Left, R.Top, R.Right, R.Bottom, R.Right, R.Top, R.Left, R.Bottom);
  Cv->Pen()->SetColor(clGray);
  Cv->Arc(R.Left, R.Top, R.Right, R.Bottom, R.Left, R.Bottom, R.Right, R.Top);
  Cv->Pen()->SetWidth(1);
}

void TKxSimLight::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  MoveOnDown(Button, Shift, X, Y);
}

void TKxSimLight::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  MoveOnUp(Button, Shift, X, Y);
}

// ---------------------------------------------------------------------------
// TKxSIMConnector
// ---------------------------------------------------------------------------
TKxSIMConnector::TKxSIMConnector(TComponent* AOwner)
    : TGraphicControl(AOwner), FFromPoint(std::make_unique<TKxPointX>()), FToPoint(std::make_unique<TKxPointX>()) {
  ControlStyle.Include(csCaptureMouse);
  SetBounds(Left(), Top(), 100, 50);
}

TKxSIMConnector::~TKxSIMConnector() = default;

void TKxSIMConnector::SetFromLogic(TKxLogic* V) {
  FFromLogic = V;
  // Asks to be told when the element is freed, so that Notification can clear the pointer.
  if (V) V->FreeNotification(this);
}

void TKxSIMConnector::SetToLogic(TKxLogic* V) {
  FToLogic = V;
  if (V) V->FreeNotification(this);
}

void TKxSIMConnector::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FFromLogic) FFromLogic = nullptr;
  if (AComponent == FToLogic) FToLogic = nullptr;
  // Without a target the remembered gate has no meaning, so both go together and DisconnectFinal
  // finds nothing to switch off.
  if (AComponent == FDisTarget) {
    FDisTarget = nullptr;
    FDisGate = 0;
  }
}

// The mask keeps the corner within 0 to 3, and the diagonal is derived from it here so that the
// two cannot disagree.
void TKxSIMConnector::SetConPos(TKxConPos V) {
  FConPos = TKxConPos(V & 3);
  FShape = SimShapeOf(FConPos);
  Invalidate();
}

// The middle of a corner's end square in parent coordinates, which is where the wire looks for
// elements. With an FConSize of 10, a wire at Left 100 and 100 wide has its end points at x = 105
// and x = 194.
TPoint TKxSIMConnector::CornerPoint(Integer Corner) const {
  const Integer H = FConSize / 2, L = Left(), T = Top(), W = Width(), Hg = Height();
  switch (Corner & 3) {
    case 0: return TPoint(L + H, T + H);
    case 1: return TPoint(L + W - H - 1, T + H);
    case 2: return TPoint(L + W - H - 1, T + Hg - H - 1);
    default: return TPoint(L + H, T + Hg - H - 1);
  }
}

TPoint TKxSIMConnector::SourcePoint() const { return CornerPoint(FConPos); }
TPoint TKxSIMConnector::DestinationPoint() const { return CornerPoint(SimOpposite(FConPos)); }

// The reverse of CornerPoint: the bounds are chosen so that SourcePoint and DestinationPoint give
// back the two points passed in. When both share an x or y, the source counts as left or top.
void TKxSIMConnector::PlaceEnds(const TPoint& Source, const TPoint& Destination) {
  const Integer H = FConSize / 2;
  const bool SourceLeft = Source.X <= Destination.X, SourceTop = Source.Y <= Destination.Y;
  const Integer L = std::min(Source.X, Destination.X) - H, T = std::min(Source.Y, Destination.Y) - H;
  const Integer W = std::max(std::abs(Source.X - Destination.X) + 2 * H + 1, FConSize);
  const Integer Hg = std::max(std::abs(Source.Y - Destination.Y) + 2 * H + 1, FConSize);
  SetBounds(L, T, W, Hg);
  SetConPos(SourceTop ? (SourceLeft ? jcpTL : jcpTR) : (SourceLeft ? jcpBL : jcpBR));
}

void TKxSIMConnector::Connect() { ConnectThrough(nullptr); }

// Carries one value across the wire. With no source under its start the wire changes nothing, and
// the sink keeps its last value. L may be null, in which case the parent's controls are searched
// directly.
void TKxSIMConnector::ConnectThrough(const TKxSimLookup* L) {
  TWinControl* P = Parent();
  if (!P) return;
  bool Value = false;
  if (!SimReadSource(P, L, SourcePoint(), FConSize, Value)) return;
  Integer Gate = 0;
  // With no sink the result is null, each of the casts below yields null too, and nothing is set.
  TControl* Sink = SimFindSink(P, L, DestinationPoint(), FConSize, true, Gate);
  if (auto* Li = dynamic_cast<TKxSimLight*>(Sink))
    Li->SetLit(Value);
  else if (auto* R = dynamic_cast<TKxSimReverse*>(Sink))
    R->SetInput1(Value);
  else if (auto* G = dynamic_cast<TKxLogic*>(Sink))
    G->SetInput(Gate, Value);
}

// Notes what the wire feeds before a drag moves it, since by the time of release its end lies
// elsewhere. Nothing is switched off yet; that is left to DisconnectFinal.
void TKxSIMConnector::Disconnect() {
  FDisTarget = nullptr;
  FDisGate = 0;
  TWinControl* P = Parent();
  if (!P) return;
  Integer Gate = 0;
  TControl* Sink = SimFindSink(P, nullptr, DestinationPoint(), FConSize, false, Gate);
  if (!Sink) return;
  FDisTarget = Sink;
  FDisGate = Gate;
  Sink->FreeNotification(this);
}

// Switches the remembered light or gate input off once the drag is over, as it would otherwise
// hold its last value. Where a wire still feeds it, a later tick sets the value again.
void TKxSIMConnector::DisconnectFinal() {
  TControl* Target = FDisTarget;
  const Integer Gate = FDisGate;
  // Cleared before use, so one drag switches its target off at most once.
  FDisTarget = nullptr;
  FDisGate = 0;
  if (auto* Li = dynamic_cast<TKxSimLight*>(Target))
    Li->SetLit(false);
  else if (auto* G = dynamic_cast<TKxLogic*>(Target); G && Gate >= 1 && Gate <= 3)
    G->SetInput(Gate, false);
}

// Records the state at the start of an element's drag: the carried corner's offset from the
// element, the opposite corner as the point that stays, and the source corner. MoveConnector works
// from these, not from the result of the previous move.
void TKxSIMConnector::AnchorCorner(const TPoint& ElementTopLeft, TKxConMode Corner) {
  TPoint P[4];
  SimCorners(this, P);
  FAnchorCorner = TKxConMode(Corner & 3);
  FAnchorConPos = FConPos;
  FAnchorOffset = TPoint(P[FAnchorCorner].X - ElementTopLeft.X, P[FAnchorCorner].Y - ElementTopLeft.Y);
  FAnchor = P[SimOpposite(FAnchorCorner)];
}

void TKxSIMConnector::MoveConnector(const TPoint& NewTopLeft) {
  const Integer C = FConSize;
  const TPoint M(NewTopLeft.X + FAnchorOffset.X, NewTopLeft.Y + FAnchorOffset.Y);
  Integer L, T, W, H;
  bool FlipX, FlipY;
  // The anchor lies on the high side of an axis when the carried corner was
  // on its low side (left, top). The low edge is recomputed from the anchor
  // every time, so a wire flipped by an earlier move comes back whole.
  if (SimLeftCorner(FAnchorCorner)) {
    // With C = 10 and the anchor at 200, a corner at 150 gives L = 150 and W = 50. Carried past
    // the anchor to 220, D is -20, so the wire flips to L = 190 and W = 40. The anchored end keeps
    // its square from 190 to 200, and the carried one takes 220 to 230.
    const Integer D = FAnchor.X - M.X;
    FlipX = D < C;
    L = FlipX ? FAnchor.X - C : M.X;
    W = FlipX ? 2 * C - D : D;
  } else {
    // The same with the anchor on the left: after a flip the right edge is FAnchor.X + C, so the
    // anchored square again stays in place.
    const Integer D = M.X - FAnchor.X;
    FlipX = D < C;
    L = FlipX ? M.X - C : FAnchor.X;
    W = FlipX ? 2 * C - D : D;
  }
  if (SimTopCorner(FAnchorCorner)) {
    const Integer D = FAnchor.Y - M.Y;
    FlipY = D < C;
    T = FlipY ? FAnchor.Y - C : M.Y;
    H = FlipY ? 2 * C - D : D;
  } else {
    const Integer D = M.Y - FAnchor.Y;
    FlipY = D < C;
    T = FlipY ? M.Y - C : FAnchor.Y;
    H = FlipY ? 2 * C - D : D;
  }
  // Starts from the source corner at the beginning of the drag and mirrors it once per flipped
  // axis; flipping both takes TL over TR to BR.
  Integer Pos = FAnchorConPos;
  if (FlipX) Pos = SimMirrorH(Pos);
  if (FlipY) Pos = SimMirrorV(Pos);
  FConPos = TKxConPos(Pos);
  FShape = SimShapeOf(Pos);
  SetBounds(L, T, W, H);
  Invalidate();
}

void TKxSIMConnector::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // OnMouseDown may free the control.
  TComponentWatch Watch(this);
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Watch.Gone() || Button != mbLeft) return;
  const Integer C = FConSize, W = Width(), H = Height();
  FMovingAll = FMovingMid = false;
  FDragging = true;
  FLastPoint = TPoint(X, Y);
  const TPoint Pt(X, Y);
  // Just the two corners on the wire's diagonal carry an end, so the other two cannot be grabbed
  // as one.
  if (FShape == jcsTLBR && TRect(0, 0, C, C).Contains(Pt)) {
    FDragMode = jcmTL;
    FGrip = TPoint(X, Y);
  } else if (FShape == jcsTRBL && TRect(W - 1 - C, 0, W - 1, C).Contains(Pt)) {
    FDragMode = jcmTR;
    // The grip is the mouse's distance from the edges being dragged, so for a right corner it is
    // measured from the right, and for a bottom corner from below.
    FGrip = TPoint(W - X, Y);
  } else if (FShape == jcsTLBR && TRect(W - 1 - C, H - 1 - C, W - 1, H - 1).Contains(Pt)) {
    FDragMode = jcmBR;
    FGrip = TPoint(W - X, H - Y);
  } else if (FShape == jcsTRBL && TRect(0, H - 1 - C, C, H - 1).Contains(Pt)) {
    FDragMode = jcmBL;
    FGrip = TPoint(X, H - Y);
  } else if (std::abs(X - SimRound(W * FMidPos)) < 10) {
    // Within 10 pixels of the bend's position only the bend is dragged. The ends stay where they
    // are, so this case skips Disconnect.
    FMovingMid = true;
  } else {
    FMovingAll = true;
    FGrip = TPoint(X, Y);
    // Moving the wire as a whole takes both ends away, so its links to elements are given up at
    // once.
    SetFromLogic(nullptr);
    SetToLogic(nullptr);
  }
  if (!FMovingMid) Disconnect();
}

// A flip across one axis, worked out from the corner dragged until then: the
// drag passes to its mirror image, the wire takes the other diagonal, and
// the source end follows when it lay on the dragged corner's diagonal.
void TKxSIMConnector::FlipHorizontally() {
  // Kept because FDragMode changes on the next line while the shape and source still depend on the
  // old corner. Dragging TL with the source there turns all three: drag corner TR, the other
  // diagonal, source TR.
  const Integer M0 = FDragMode;
  FDragMode = TKxConMode(SimMirrorH(M0));
  FShape = SimShapeOf(M0) == jcsTLBR ? jcsTRBL : jcsTLBR;
  if (SimShapeOf(FConPos) == SimShapeOf(M0)) FConPos = TKxConPos(SimMirrorH(FConPos));
}

void TKxSIMConnector::FlipVertically() {
  // As in the horizontal case, with top and bottom swapped. After a horizontal flip it starts from
  // the corner reached there, so TL ends up at BR.
  const Integer M0 = FDragMode;
  FDragMode = TKxConMode(SimMirrorV(M0));
  FShape = SimShapeOf(M0) == jcsTLBR ? jcsTRBL : jcsTLBR;
  if (SimShapeOf(FConPos) == SimShapeOf(M0)) FConPos = TKxConPos(SimMirrorV(FConPos));
}

void TKxSIMConnector::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TComponentWatch Watch(this);  // OnMouseMove may free the control
  TGraphicControl::MouseMove(Shift, X, Y);
  if (Watch.Gone()) return;
  if (!FDragging || !Shift.Contains(ssLeft)) return;
  const Integer C = FConSize, Half = C / 2, W = Width(), H = Height();
  const TPoint P(Left() + X, Top() + Y);
  FLastPoint = TPoint(X, Y);
  if (FMovingMid) {
    // Stored as a fraction of the width, so the bend keeps its relative place when the wire is
    // resized.
    FMidPos = W > 0 ? std::clamp(double(X) / W, 0.0, 1.0) : 0.5;
    Invalidate();
    return;
  }
  if (FMovingAll) {
    SetBounds(P.X - FGrip.X, P.Y - FGrip.Y, W, H);
    return;
  }
  // The opposite corner stays; the dragged one follows the mouse, and the
  // wire flips across the fixed end when the mouse passes it.
  Integer NL = Left(), NT = Top(), NW, NH;
  const bool LeftCorner = SimLeftCorner(FDragMode), TopCorner = SimTopCorner(FDragMode);
  if (LeftCorner) NL = P.X - FGrip.X;
  // The width the drag asks for. With W = 100 and a grip of 3, the left corner dragged to X = -17
  // gives 3 + 17 + 100 = 120. Past the opposite end the value becomes negative.
  const Integer NewW = LeftCorner ? FGrip.X - X + W : X + FGrip.X;
  const bool FlipX = NewW < Half;
  if (FlipX) {
    // With C = 10 and the right edge staying at 200, a left corner dragged to 220 gives NewW =
    // -20: the wire then starts at 220 - 20 - 10 = 190 and is 40 wide, so the square of the end
    // that stays is still 190 to 200.
    NL = NL + NewW - C;
    NW = 2 * C - NewW;
    // Mirrored along with the wire, so the bend stays equally far from the same end.
    FMidPos = 1 - FMidPos;
  } else {
    NW = NewW;
  }
  if (TopCorner) NT = P.Y - FGrip.Y;
  const Integer NewH = TopCorner ? FGrip.Y - Y + H : FGrip.Y + Y;
  const bool FlipY = NewH < Half;
  if (FlipY) {
    NT = NT + NewH - C;
    NH = 2 * C - NewH;
  } else {
    NH = NewH;
  }
  // Both flips in one move (a fast diagonal drag) compose: the second works
  // from the corner the first one reached.
  if (FlipX) FlipHorizontally();
  // Has to run after the horizontal flip, and both before SetBounds, so that corner and diagonal
  // fit the new bounds.
  if (FlipY) FlipVertically();
  SetBounds(NL, NT, NW, NH);
  Invalidate();
}

void TKxSIMConnector::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // OnMouseUp may free the wire.
  TComponentWatch Watch(this);
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (Watch.Gone() || Button != mbLeft || !FDragging) return;
  FDragging = false;
  // Saved before the flags are cleared: after dragging just the bend, the wire still feeds its
  // sink and nothing may be switched off.
  const bool Mid = FMovingMid;
  FMovingAll = FMovingMid = false;
  if (!Mid) DisconnectFinal();
  TKxSimLogicBox::RemoveIfBinned(this);
}

void TKxSIMConnector::Paint() {
  TCanvas* Cv = Canvas();
  const Integer C = FConSize, H = C / 2, W = Width(), Hg = Height(), W1 = W - 1, H1 = Hg - 1;
  const Integer M = SimRound(W * FMidPos);
  Cv->Pen()->SetStyle(psSolid);
  Cv->Pen()->SetWidth(1);
  Cv->Pen()->SetColor(clBlack);
  switch (FConPos) {
    // With the source on the left the wire runs across, down at the movable bend M, and across
    // again. It starts beside the end squares so that they stay clear.
    case jcpTL:
      Cv->MoveTo(C, H);
      Cv->LineTo(M, H);
      Cv->LineTo(M, H1 - H);
      Cv->LineTo(W1 - C, H1 - H);
      break;
    case jcpBL:
      Cv->MoveTo(W1 - C, H);
      Cv->LineTo(M, H);
      Cv->LineTo(M, H1 - H);
      Cv->LineTo(C - 1, H1 - H);
      break;
    // With the source on the right there is one corner at the right-hand end's centre and no
    // movable bend.
    case jcpTR:
      Cv->MoveTo(W1 - H, C);
      Cv->LineTo(W1 - H, H1 - H);
      Cv->LineTo(C, H1 - H);
      break;
    case jcpBR:
      Cv->MoveTo(C, H);
      Cv->LineTo(W1 - H, H);
      Cv->LineTo(W1 - H, H1 - C);
      break;
  }
  // In corner order TL, TR, BR, BL, so the source corner is the index: red marks the source and
  // lime the opposite end.
  const TRect Squares[4] = {TRect(0, 0, C, C), TRect(W - C, 0, W, C), TRect(W - C, Hg - C, W, Hg),
                            TRect(0, Hg - C, C, Hg)};
  Cv->Brush()->SetStyle(bsSolid);
  Cv->Brush()->SetColor(clRed);
  Cv->FillRect(Squares[FConPos]);
  Cv->Brush()->SetColor(clLime);
  Cv->FillRect(Squares[SimOpposite(FConPos)]);
}

// ---------------------------------------------------------------------------
// TKxSimBin
// ---------------------------------------------------------------------------
namespace {

// A bin of Size x Size pixels at (X, Y): lid, handle, body with ribs.
void SimDrawBin(TCanvas* Cv, Integer X, Integer Y, Integer Size) {
  // The picture is laid out on a 32 unit grid and scaled in whole pixels: at size 48, 11 becomes
  // 528 / 32 = 16.
  const auto S = [Size](Integer V) { return V * Size / 32; };
  Cv->Pen()->SetStyle(psSolid);
  Cv->Pen()->SetWidth(1);
  Cv->Pen()->SetColor(clBlack);
  Cv->Brush()->SetStyle(bsSolid);
  Cv->Brush()->SetColor(clGray);
  Cv->Rectangle(X + S(11), Y + S(2), X + S(21), Y + S(6));
  Cv->Rectangle(X + S(4), Y + S(5), X + S(28), Y + S(9));
  Cv->Polygon({TPoint(X + S(6), Y + S(9)), TPoint(X + S(26), Y + S(9)), TPoint(X + S(24), Y + S(30)),
               TPoint(X + S(8), Y + S(30))});
  for (Integer R : {12, 16, 20}) {
    Cv->MoveTo(X + S(R), Y + S(12));
    Cv->LineTo(X + S(R), Y + S(27));
  }
}

// The palette's pictures, made once and kept as the package's bitmap
// resources under their names.
void SimRegisterBitmaps() {
  // The pictures are shared by all palettes, so only the first one created has to register them.
  static bool Done = false;
  if (Done) return;
  Done = true;
  // Draws onto a silver square, writes the bitmap to a stream and registers the bytes under Name,
  // from where the palette's constructor loads them.
  const auto Make = [](const char* Name, Integer Size, auto&& Draw) {
    TBitmap B;
    B.SetPixelFormat(pf24bit);
    B.SetSize(Size, Size);
    TCanvas* Cv = B.Canvas();
    Cv->Brush()->SetColor(clSilver);
    Cv->FillRect(TRect(0, 0, Size, Size));
    Draw(Cv);
    TStringStream S;
    B.SaveToStream(&S);
    RegisterResourceData(RT_RCDATA, Name, S.DataString());
  };
  Make("KxSimLogicBoxCON", 24, [](TCanvas* Cv) {
    Cv->Pen()->SetColor(clBlack);
    Cv->MoveTo(6, 4);
    Cv->LineTo(12, 4);
    Cv->LineTo(12, 19);
    Cv->LineTo(18, 19);
    Cv->Brush()->SetColor(clRed);
    Cv->FillRect(TRect(1, 1, 7, 7));
    Cv->Brush()->SetColor(clLime);
    Cv->FillRect(TRect(17, 16, 23, 22));
  });
  Make("KxSimLogicBoxLOGIC", 24, [](TCanvas* Cv) {
    Cv->Pen()->SetColor(clBlack);
    Cv->Brush()->SetColor(clWhite);
    Cv->Rectangle(5, 2, 19, 22);
    for (Integer Y : {7, 17}) {
      Cv->MoveTo(0, Y);
      Cv->LineTo(5, Y);
    }
    Cv->MoveTo(19, 12);
    Cv->LineTo(24, 12);
    Cv->Font()->SetSize(8);
    Cv->Brush()->SetStyle(bsClear);
    Cv->TextOut(8, 5, "&");
  });
  Make("KxSimLogicBoxBUTTON", 24, [](TCanvas* Cv) {
    TRect R(2, 2, 22, 22);
    Frame3D(Cv, R, clWhite, clGray, 2);
    Cv->Pen()->SetColor(clBlack);
    Cv->Brush()->SetColor(clRed);
    Cv->Ellipse(8, 8, 16, 16);
  });
  Make("KxSimLogicBoxLIGHT", 24, [](TCanvas* Cv) {
    Cv->Pen()->SetColor(clBlack);
    Cv->Brush()->SetColor(clLime);
    Cv->Ellipse(3, 3, 21, 21);
  });
  Make("KxSimLogicBoxREV", 24, [](TCanvas* Cv) {
    Cv->Pen()->SetColor(clBlack);
    Cv->Brush()->SetColor(clBlack);
    Cv->Polygon({TPoint(5, 12), TPoint(17, 5), TPoint(17, 19)});
    Cv->MoveTo(17, 12);
    Cv->LineTo(23, 12);
  });
  Make("KxSimLogicBoxBIN", 32, [](TCanvas* Cv) { SimDrawBin(Cv, 0, 0, 32); });
}

// The palette's cells in its own coordinates. The index is shared by SimCellBitmaps, the first
// five bitmap names, FPressed and the switch in MouseUp, so a new order must be applied to all of
// them. The sixth name is the bin, which is not a cell.
const TRect SimCells[5] = {TRect(0, 0, 32, 32), TRect(33, 0, 64, 32), TRect(0, 33, 32, 64), TRect(33, 33, 64, 64),
                           TRect(65, 0, 97, 32)};
const TPoint SimCellBitmaps[5] = {TPoint(4, 4), TPoint(36, 4), TPoint(4, 36), TPoint(36, 36), TPoint(68, 3)};
const char* const SimBitmapNames[6] = {"KxSimLogicBoxCON",   "KxSimLogicBoxLOGIC", "KxSimLogicBoxBUTTON",
                                       "KxSimLogicBoxLIGHT", "KxSimLogicBoxREV",   "KxSimLogicBoxBIN"};
const UINT SimReapMessage = WM_USER + 0x140;

}  // namespace

TKxSimBin::TKxSimBin(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(Left(), Top(), 65, 65); }

void TKxSimBin::Resize() {
  TGraphicControl::Resize();
  if (Width() != 65 || Height() != 65) SetBounds(Left(), Top(), 65, 65);
}

void TKxSimBin::Paint() {
  TCanvas* Cv = Canvas();
  TRect R(0, 0, Width(), Height());
  Cv->Brush()->SetStyle(bsSolid);
  Cv->Brush()->SetColor(clSilver);
  Cv->FillRect(R);
  Frame3D(Cv, R, clWhite, clGray, 1);
  SimDrawBin(Cv, 8, 8, 48);
}

// ---------------------------------------------------------------------------
// TKxSimLogicBox
// ---------------------------------------------------------------------------
TKxSimLogicBox::TKxSimLogicBox(TComponent* AOwner) : TGraphicControl(AOwner), FCpu(std::make_unique<TTimer>(nullptr)) {
  ControlStyle.Include(csCaptureMouse);
  // The timer stays off until Loaded, so no tick runs while the form is still being read.
  FCpu->SetEnabled(false);
  FCpu->SetInterval(50);
  FCpu->SetOnTimer(TNotifyEvent::Bind<&TKxSimLogicBox::CpuOnTimer>(this));
  // The pictures must be registered before they can be loaded by name below.
  SimRegisterBitmaps();
  for (Integer I = 0; I < 6; ++I) {
    FBitmaps[I] = std::make_unique<TBitmap>();
    FBitmaps[I]->LoadFromResourceName(0, SimBitmapNames[I]);
  }
  SetBounds(Left(), Top(), 130, 65);
}

TKxSimLogicBox::~TKxSimLogicBox() {
  // Stopped first, so that no tick can reach a palette that is being taken apart.
  FCpu->SetEnabled(false);
  // Elements binned but not yet freed stay: the box may be going with the
  // form that owns them, which frees them itself.
  FPending.clear();
  if (FReaper) DeallocateHWnd(FReaper);
}

void TKxSimLogicBox::Loaded() {
  TGraphicControl::Loaded();
  // In the designer the timer stays off, so wires carry no values there.
  if (!ComponentState().Contains(csDesigning)) FCpu->SetEnabled(true);
}

void TKxSimLogicBox::Resize() {
  if (Width() != 130 || Height() != 65) {
    SetBounds(Left(), Top(), 130, 65);
    return;
  }
  TGraphicControl::Resize();
}

void TKxSimLogicBox::CpuOnTimer(TObject*) {
  TWinControl* P = Parent();
  if (!P) return;
  // One look-up of the elements for the whole tick: a wire finds what lies
  // under its ends among the few elements near them.
  const TKxSimLookup Lookup(P);
  // Wires run in control order and each sink updates at once. A change can thus cross several
  // wires in one tick if their order follows the signal; otherwise it needs further ticks of 50
  // ms.
  for (Integer I = 0; I < P->ControlCount(); ++I)
    if (auto* W = dynamic_cast<TKxSIMConnector*>(P->Controls(I))) W->ConnectThrough(&Lookup);
}

TRect TKxSimLogicBox::BinRect() const {
  const TRect B = BoundsRect();
  // The bin is the right-hand strip of the palette, in parent coordinates: 98 to 130 for a palette
  // at 0, just beyond the last cell, which ends at 97.
  return TRect(B.Right - 32, B.Top, B.Right, B.Bottom);
}

Integer TKxSimLogicBox::PressedCell() const {
  for (Integer I = 0; I < 5; ++I)
    if (FPressed[I]) return I;
  return -1;
}

// One corner inside any palette's bin is enough; a control that covers the bin with no corner in
// it stays. True means that the control is queued for freeing, not that it is already gone.
bool TKxSimLogicBox::RemoveIfBinned(TControl* C) {
  TWinControl* P = C ? C->Parent() : nullptr;
  if (!P) return false;
  TPoint Corner[4];
  SimCorners(C, Corner);
  for (Integer I = 0; I < P->ControlCount(); ++I) {
    auto* Box = dynamic_cast<TKxSimLogicBox*>(P->Controls(I));
    if (!Box || Box == C) continue;
    const TRect Bin = Box->BinRect();
    for (const TPoint& Pt : Corner)
      if (Bin.Contains(Pt)) {
        Box->FreeLater(C);
        return true;
      }
  }
  return false;
}

// The control is usually still inside its own MouseUp here, so deleting it now would pull it away
// from running code. It is listed instead, and a posted message frees it after that handler has
// returned. The duplicate test prevents a second delete.
void TKxSimLogicBox::FreeLater(TControl* C) {
  if (!C || C == this || std::find(FPending.begin(), FPending.end(), C) != FPending.end()) return;
  FPending.push_back(C);
  // If something else frees the control before the message arrives, Notification takes it off the
  // list.
  C->FreeNotification(this);
  if (!FReaper) FReaper = AllocateHWnd(TWndMethod::Bind<&TKxSimLogicBox::ReaperProc>(this));
  // One message serves all controls waiting at that time.
  if (!FReapPosted) {
    FReapPosted = true;
    PostMessage(FReaper, SimReapMessage, 0, 0);
  }
}

void TKxSimLogicBox::ReaperProc(TMessage& M) {
  if (M.Msg != SimReapMessage) return;
  // Cleared before the loop, so that a control queued while others are being freed can post a
  // message again.
  FReapPosted = false;
  // Freeing one may free others that are waiting (a control it owns): each
  // leaves the list through its free notification.
  while (!FPending.empty()) {
    TControl* C = FPending.back();
    // Taken off the list before the delete, so the entry is gone whatever the destructor sets off.
    FPending.pop_back();
    delete C;
  }
}

void TKxSimLogicBox::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  if (Operation == opRemove && !FPending.empty())
    FPending.erase(std::remove(FPending.begin(), FPending.end(), AComponent), FPending.end());
}

void TKxSimLogicBox::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // OnMouseDown may free the control.
  TComponentWatch Watch(this);
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Watch.Gone() || Button != mbLeft) return;
  std::fill(std::begin(FPressed), std::end(FPressed), false);
  // The bin and the gaps between cells match nothing, so a press there leaves no cell marked and
  // the release creates nothing.
  for (Integer I = 0; I < 5; ++I)
    if (SimCells[I].Contains(TPoint(X, Y))) {
      FPressed[I] = true;
      break;
    }
  Invalidate();
}

void TKxSimLogicBox::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // OnMouseUp may free the control.
  TComponentWatch Watch(this);
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (Watch.Gone() || Button != mbLeft) return;
  // Read before the flags are cleared. The cell pressed decides what is created, not the place
  // where the button is released.
  const Integer Cell = PressedCell();
  std::fill(std::begin(FPressed), std::end(FPressed), false);
  Invalidate();
  TWinControl* P = Parent();
  if (Cell < 0 || !P) return;
  TControl* New = nullptr;
  // The cases follow the order of SimCells. The parent is passed as owner as well, so it frees the
  // new control unless the bin does so earlier.
  switch (Cell) {
    case 0: New = new TKxSIMConnector(P); break;
    case 1: New = new TKxLogic(P); break;
    case 2: New = new TKxSimButton(P); break;
    case 3: New = new TKxSimLight(P); break;
    default: New = new TKxSimReverse(P); break;
  }
  New->SetParent(P);
  // Every new control appears at the same spot, left-aligned and 10 pixels below the palette, in
  // its own default size.
  New->SetBounds(Left(), Top() + Height() + 10, New->Width(), New->Height());
}

void TKxSimLogicBox::Paint() {
  TCanvas* Cv = Canvas();
  TRect R(0, 0, Width(), Height());
  Cv->Brush()->SetStyle(bsSolid);
  Cv->Brush()->SetColor(clSilver);
  Cv->FillRect(R);
  Frame3D(Cv, R, clWhite, clGray, 1);
  for (Integer I = 0; I < 5; ++I) {
    TRect Cell = SimCells[I];
    // The pressed cell gets its frame colours swapped and so looks sunken until the button is
    // released.
    if (FPressed[I])
      Frame3D(Cv, Cell, clGray, clWhite, 1);
    else
      Frame3D(Cv, Cell, clWhite, clGray, 1);
    Cv->Draw(SimCellBitmaps[I].X, SimCellBitmaps[I].Y, FBitmaps[I].get());
  }
  Cv->Draw(100, 16, FBitmaps[5].get());
}

}  // namespace kx
