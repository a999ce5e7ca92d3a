// The shaped button: window regions per shape, and the bevelled face drawn
// in a work bitmap and copied in one step.
#include "KxShapedButton.h"

#include <cmath>

#include "KxPaintFX.h"
#include "KxThemes.h"
#include "TypInfo.h"
#include "gfx/Regions.h"

namespace kx {

VCL_ENUM(TKxButtonShapes, kxSLeftArrow, kxSRightArrow, kxSRound, kxSHex, kxSOctagon, kxSPar, kxSDiamond,
         kxSTriangleUp, kxSTriangleDown, kxSTriangleLeft, kxSTriangleRight, kxSPentagon, kxSRevPentagon, kxSRing)

VCL_CLASS_EX(TKxShapedButton, TKxExButton, &DefaultFactory<TKxShapedButton>, {
  using C = TKxShapedButton;
  Published<C>(Rec).Implements<IKxNoSubclassMarker>();
  Published<C>(Rec)
      .RedeclareDefaults({{"Width", 65}, {"Height", 65}, {"Color", Int64(clWindow)}})
      .Prop("ButtonShape", &C::GetButtonShape, &C::SetButtonShape).Default(kxSTriangleUp)
      .Prop("AntiAlias", &C::GetAntiAlias, &C::SetAntiAlias).Default(false)
      .Prop("HotColor", &C::GetHotColor, &C::SetHotColor).Type(TypeInfoColor()).Default(Int64(clBlue))
      .Prop("Flat", &C::GetFlat, &C::SetFlat).Default(false)
      .Prop("FlatBorderColor", &C::GetFlatBorderColor, &C::SetFlatBorderColor).Type(TypeInfoColor())
      .Default(Int64(clWhite))
      .Prop("FlatArrow", &C::GetFlatArrow, &C::SetFlatArrow).Default(false);
})

namespace {

// Round half to even, as the framework's Round.
Integer ShapedRound(double V) { return Integer(std::nearbyint(V)); }

bool ShapedDesigning(const TComponent* C) { return C->ComponentState().Contains(csDesigning); }

}  // namespace

TKxShapedButton::TKxShapedButton(TComponent* AOwner)
    : TKxExButton(AOwner), FWorkBitmap(std::make_unique<TBitmap>()) {
  // This already reaches the override below, but without a window SetButton returns at once;
  // CreateWnd applies the region later.
  SetBounds(Left(), Top(), 65, 65);
  SetColor(clWindow);
}

TKxShapedButton::~TKxShapedButton() = default;

bool TKxShapedButton::GetInterface(const TGUID& IID, void** Obj) {
  // The cast picks the marker's own subobject, whose address can differ from that of the button
  // under multiple inheritance. Other identifiers go to the base class.
  if (IID == IKxNoSubclassMarker::IID) {
    *Obj = static_cast<IKxNoSubclassMarker*>(this);
    return true;
  }
  return TKxExButton::GetInterface(IID, Obj);
}

// A new shape needs a new window region as well as a repaint. For the two pentagons SetButton also
// refreshes the insets that Vertices reads, so it comes before the repaint.
void TKxShapedButton::SetButtonShape(TKxButtonShapes V) {
  if (V == FShape) return;
  FShape = V;
  SetButton(Left(), Top(), Width(), Height());
  Invalidate();
}

void TKxShapedButton::SetAntiAlias(bool V) {
  if (V == FAntiAlias) return;
  FAntiAlias = V;
  Invalidate();
}

void TKxShapedButton::SetFlat(bool V) {
  FFlat = V;
  Invalidate();
}

void TKxShapedButton::SetFlatArrow(bool V) {
  if (V == FFlatArrow) return;
  FFlatArrow = V;
  // The bounds stay the same; the call is made for its SetButton step, because the depth of the
  // arrow's notch is part of the region. A 64 pixel wide arrow has a notch of 8, or 4 when flat.
  SetBounds(Left(), Top(), Width(), Height());
  Invalidate();
}

void TKxShapedButton::CreateParams(TCreateParams& Params) {
  TKxExButton::CreateParams(Params);
  Params.Style |= 0x0B;  // owner-drawn button
}

// Shape and size changes made before the window existed left no region behind, so it is built
// here, and again whenever the window is recreated.
void TKxShapedButton::CreateWnd() {
  TKxExButton::CreateWnd();
  SetButton(Left(), Top(), Width(), Height());
}

// A window region does not scale with its window, so each change of size builds a new one.
void TKxShapedButton::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  TKxExButton::SetBounds(ALeft, ATop, AWidth, AHeight);
  SetButton(ALeft, ATop, AWidth, AHeight);
}

// R is the radius at which the two side corners, 18 degrees above the centre, just reach the
// button's edges. For 65 x 65, Half is 32 and R is 34, so PentagonY is 32 - 11 = 21 and PentagonX
// is 12: the side corners lie 21 below the top and the base is inset by 12.
void TKxShapedButton::CalcPentagon(Integer W, Integer H, Integer& PentagonX, Integer& PentagonY) {
  const double Pi = 3.14159265358979323846;
  const Integer Half = W / 2;
  const Integer R = ShapedRound(Half / std::cos(Pi / 10));
  PentagonY = H / 2 - ShapedRound(std::sin(Pi / 10) * R);
  PentagonX = ShapedRound(Half - std::sin(Pi / 5) * R);
}

// Builds the outline from fractions of the size; at 65 x 65, A and H4 are 16, M is 32 and C is 8,
// or 4 for flat arrows. PentagonX and PentagonY are written for the two pentagon shapes and
// otherwise keep their values. Vertices repeats these proportions for painting, so the two must
// change together.
HRGN TKxShapedButton::ShapeRegion(TKxButtonShapes Shape, Integer W, Integer H, bool FlatArrow, Integer& PentagonX,
                                  Integer& PentagonY) {
  const Integer A = W / 4, H4 = H / 4, M = H / 2, C = FlatArrow ? W / 16 : W / 8;
  auto Poly = [](std::vector<TPoint> P) { return CreatePolygonRgn(P.data(), Integer(P.size()), WINDING); };
  switch (Shape) {
    case kxSLeftArrow: return Poly({{0, 0}, {W - C, 0}, {W, M}, {W - C, H}, {0, H}, {C, M}});
    case kxSRightArrow: return Poly({{C, 0}, {W, 0}, {W - C, M}, {W, H}, {C, H}, {0, M}});
    case kxSRound: return CreateEllipticRgn(0, 0, W, H);
    case kxSHex: return Poly({{A, 0}, {W - A, 0}, {W, M}, {W - A, H}, {A, H}, {0, M}});
    case kxSOctagon:
      return Poly({{A, 0}, {W - A, 0}, {W, H4}, {W, H - H4}, {W - A, H}, {A, H}, {0, H - H4}, {0, H4}});
    case kxSPar: return Poly({{A, 0}, {W, 0}, {W - A, H}, {0, H}});
    case kxSDiamond: return Poly({{W / 2, 0}, {W, M}, {W / 2, H}, {0, M}});
    case kxSTriangleUp: return Poly({{W / 2, 0}, {W, H}, {0, H}});
    case kxSTriangleDown: return Poly({{0, 0}, {W, 0}, {W / 2, H}});
    case kxSTriangleLeft: return Poly({{0, M}, {W, 0}, {W, H}});
    case kxSTriangleRight: return Poly({{0, 0}, {W, M}, {0, H}});
    case kxSPentagon:
      CalcPentagon(W, H, PentagonX, PentagonY);
      return Poly({{W / 2, 0}, {W, PentagonY}, {W - PentagonX, H}, {PentagonX, H}, {0, PentagonY}});
    case kxSRevPentagon:
      CalcPentagon(W, H, PentagonX, PentagonY);
      return Poly({{PentagonX, 0}, {W - PentagonX, 0}, {W, H - PentagonY}, {W / 2, H}, {0, H - PentagonY}});
    case kxSRing: {
      HRGN Outer = CreateEllipticRgn(0, 0, W + 1, H + 1);
      HRGN Inner = CreateEllipticRgn(A, H4, W - A, H - H4);
      // The inner ellipse lies within the outer one, so the exclusive-or leaves just the band
      // between them. The result replaces Outer, which goes to the caller, while Inner is still
      // owned here and has to be deleted.
      CombineRgn(Outer, Outer, Inner, RGN_XOR);
      DeleteRgn(Inner);
      return Outer;
    }
  }
  // Reached for a value outside the enumeration; SetButton then leaves the window's region alone.
  return nullptr;
}

// Position does not matter, as the region is in window coordinates. Once SetWindowRgn succeeds the
// system owns the handle, so it is deleted here only after a failure.
void TKxShapedButton::SetButton(Integer, Integer, Integer AWidth, Integer AHeight) {
  if (!HandleAllocated()) return;
  HRGN Rgn = ShapeRegion(FShape, AWidth, AHeight, FFlatArrow, FPentagonX, FPentagonY);
  // Tiny sizes make degenerate polygons: such a button keeps no region.
  if (Rgn && SetWindowRgn(GetHandle(), Rgn, true) == 0) DeleteRgn(Rgn);
}

void TKxShapedButton::WMLButtonDblClk(TMessage& M) {
  // A quick second click is a second press, not a double-click.
  Perform(WM_LBUTTONDOWN, M.WParam, M.LParam);
}

void TKxShapedButton::MouseEnter(TControl* AControl) {
  // The hot look is kept out of the designer, and the test of FHot saves a repaint when the state
  // does not change.
  if (!ShapedDesigning(this) && !FHot) {
    FHot = true;
    Invalidate();
  }
  TKxExButton::MouseEnter(AControl);
}

void TKxShapedButton::MouseLeave(TControl* AControl) {
  if (FHot) {
    FHot = false;
    Invalidate();
  }
  TKxExButton::MouseLeave(AControl);
}

void TKxShapedButton::FontChanged() {
  TKxExButton::FontChanged();
  Invalidate();
}

void TKxShapedButton::EnabledChanged() {
  TKxExButton::EnabledChanged();
  Invalidate();
}

// Paints the parent's colour behind the button, which is what shows through the face of a ring.
// Returning true, even without a canvas, reports the background as done so that no default erase
// follows.
bool TKxShapedButton::DoEraseBackground(TCanvas* Canvas, LPARAM) {
  if (Canvas) {
    TColor Back = GetParent() ? GetParent()->GetColor() : clBtnFace;
    DrawThemedBackground(this, Canvas, GetClientRect(), Back, false);
  }
  return true;
}

void TKxShapedButton::DoAntiAlias(TBitmap* Bitmap) {
  if (FAntiAlias) TKxPaintFX::AntiAlias(Bitmap);
}

// The flat border belongs to the button at rest: pressed, hot or in the designer it gets the bevel
// instead.
bool TKxShapedButton::FlatLook(bool Down) const { return FFlat && !Down && !FHot && !ShapedDesigning(this); }

// Returns the corners clockwise, with two index paths that split the outline into its dark and
// light sides. For the upward triangle, corner 0 is the apex, 1 the lower right and 2 the lower
// left: {0, 1, 2} runs down the right side and along the base, {2, 0} up the left side. Round and
// ring shapes give an empty list and are painted elsewhere.
std::vector<TPoint> TKxShapedButton::Vertices(const TRect& R, std::vector<Integer>& LowerRight,
                                              std::vector<Integer>& UpperLeft) const {
  const Integer L = R.Left, T = R.Top, Rt = R.Right, B = R.Bottom;
  // R names its last pixels, hence the + 1: a 65 pixel button passes 0 to 64 and gets the same
  // proportions as its region.
  const Integer W = Rt - L + 1, H = B - T + 1, A = W / 4, H4 = H / 4, C = FFlatArrow ? W / 16 : W / 8;
  // The insets are those of the last region built, not recomputed for the smaller rectangle of the
  // inner bevel line.
  const Integer Px = FPentagonX, Py = FPentagonY;
  switch (FShape) {
    case kxSLeftArrow:
      LowerRight = {1, 2, 3, 4};
      UpperLeft = {4, 5, 0, 1};
      return {{L, T}, {Rt - C, T}, {Rt, H / 2}, {Rt - C, B}, {0, B}, {C, H / 2}};
    case kxSRightArrow:
      LowerRight = {1, 2, 3, 4};
      UpperLeft = {4, 5, 0, 1};
      return {{L + C, T}, {Rt, T}, {Rt - C, H / 2}, {Rt, B}, {L + C, B}, {L, H / 2}};
    case kxSHex:
      LowerRight = {1, 2, 3, 4};
      UpperLeft = {4, 5, 0, 1};
      return {{L + A, T}, {Rt - A, T}, {Rt, H / 2}, {Rt - A, B}, {L + A, B}, {L, H / 2}};
    case kxSOctagon:
      LowerRight = {1, 2, 3, 4, 5};
      UpperLeft = {5, 6, 7, 0, 1};
      return {{L + A, T}, {Rt - A, T}, {Rt, T + H4}, {Rt, B - H4}, {Rt - A, B}, {L + A, B}, {L, B - H4}, {L, H4}};
    case kxSPar:
      LowerRight = {1, 2, 3};
      UpperLeft = {3, 0, 1};
      return {{L + A, T}, {Rt, T}, {Rt - A, B}, {L, B}};
    case kxSDiamond:
      LowerRight = {0, 1, 2};
      UpperLeft = {2, 3, 0};
      return {{L + W / 2, T}, {Rt, T + H / 2}, {L + W / 2, B}, {L, T + H / 2}};
    case kxSTriangleUp:
      LowerRight = {0, 1, 2};
      UpperLeft = {2, 0};
      return {{L + W / 2, T}, {Rt, B}, {L, B}};
    case kxSTriangleDown:
      LowerRight = {1, 2};
      UpperLeft = {2, 0, 1};
      return {{L, T}, {Rt, T}, {L + W / 2, B}};
    case kxSTriangleLeft:
      LowerRight = {1, 2};
      UpperLeft = {2, 0, 1};
      return {{L, T + H / 2}, {Rt, T}, {Rt, B}};
    case kxSTriangleRight:
      LowerRight = {0, 1, 2};
      UpperLeft = {2, 0};
      return {{L, T}, {Rt, T + H / 2}, {L, B}};
    case kxSPentagon:
      LowerRight = {0, 1, 2, 3};
      UpperLeft = {3, 4, 0};
      return {{L + W / 2, T}, {Rt, T + Py}, {Rt - Px, B}, {L + Px, B}, {L, T + Py}};
    case kxSRevPentagon:
      LowerRight = {1, 2, 3};
      UpperLeft = {3, 4, 0, 1};
      return {{L + Px, T}, {Rt - Px, T}, {Rt, B - Py}, {L + W / 2, B}, {L, B - Py}};
    default: return {};
  }
}

namespace {

// Joins the corners in the order of the index list and leaves the line open, so each half of the
// bevel can have its own colour.
void DrawPart(TCanvas* C, const std::vector<TPoint>& P, const std::vector<Integer>& Part, TColor Color) {
  std::vector<TPoint> Line;
  for (Integer I : Part) Line.push_back(P[size_t(I)]);
  C->Pen()->SetColor(Color);
  C->Polyline(Line);
}

void Outline(TCanvas* C, const std::vector<TPoint>& P, TColor Color) {
  std::vector<TPoint> Line = P;
  // Repeating the first corner closes the line; P must not be empty.
  Line.push_back(P.front());
  C->Pen()->SetColor(Color);
  C->Polyline(Line);
}

// The two halves of an ellipse's outline: from the lower-left corner's ray
// through the bottom and right to the upper-right one, and back over the
// top and left. Rays is the rectangle whose corners give the rays.
void LowerRightArc(TCanvas* C, const TRect& E, const TRect& Rays, TColor Color) {
  C->Pen()->SetColor(Color);
  // Arc runs counter-clockwise from the first ray to the second, so swapping the rays gives the
  // other half, as UpperLeftArc does.
  C->Arc(E.Left, E.Top, E.Right, E.Bottom, Rays.Left, Rays.Bottom, Rays.Right, Rays.Top);
}

void UpperLeftArc(TCanvas* C, const TRect& E, const TRect& Rays, TColor Color) {
  C->Pen()->SetColor(Color);
  C->Arc(E.Left, E.Top, E.Right, E.Bottom, Rays.Right, Rays.Top, Rays.Left, Rays.Bottom);
}

}  // namespace

void TKxShapedButton::PaintPolygon(TCanvas* C, TRect R, bool Down) {
  std::vector<Integer> LR, UL;
  std::vector<TPoint> P = Vertices(R, LR, UL);
  if (FlatLook(Down)) {
    Outline(C, P, FFlatBorderColor);
    return;
  }
  if (Down) {
    Outline(C, P, clBtnShadow);
    DrawPart(C, P, LR, clBtnHighlight);
    DrawPart(C, P, UL, clWindowFrame);
  } else {
    DrawPart(C, P, LR, clWindowFrame);
    DrawPart(C, P, UL, clBtnHighlight);
  }
  // A second, darker line one pixel further in gives the lower right side its depth, pressed or
  // not. R is a copy, so the caller's rectangle is untouched.
  InflateRect(R, -1, -1);
  P = Vertices(R, LR, UL);
  DrawPart(C, P, LR, clBtnShadow);
}

void TKxShapedButton::PaintRound(TCanvas* C, TRect R, bool Down) {
  if (FlatLook(Down)) {
    C->Pen()->SetColor(FFlatBorderColor);
    C->Ellipse(R);
    return;
  }
  if (Down) {
    C->Pen()->SetColor(clBtnShadow);
    C->Ellipse(R);
    LowerRightArc(C, R, R, clBtnHighlight);
    UpperLeftArc(C, R, R, clBtnShadow);
    return;
  }
  LowerRightArc(C, R, R, clWindowFrame);
  UpperLeftArc(C, R, R, clBtnHighlight);
  InflateRect(R, -1, -1);
  LowerRightArc(C, R, R, clBtnShadow);
}

void TKxShapedButton::PaintRing(TCanvas* C, bool Down) {
  const Integer W = Width(), H = Height();
  TRect Outer(0, 0, W - 1, H - 1);
  // One pixel wider on each side than the hole in the region: at 65 pixels the hole spans 16 to 49
  // and this rectangle 15 to 50, so the line falls on the band and is not clipped away.
  TRect Inner(W / 4 - 1, H / 4 - 1, W - W / 4 + 1, H - H / 4 + 1);
  // Taken before Outer shrinks, so that both ellipses are split along the same diagonal
  // throughout.
  const TRect Rays = Outer;
  if (FlatLook(Down)) {
    C->Pen()->SetColor(FFlatBorderColor);
    C->Ellipse(Outer);
    C->Ellipse(Inner);
    return;
  }
  if (Down) {
    C->Pen()->SetColor(clBtnShadow);
    C->Ellipse(Outer);
    C->Ellipse(Inner);
    LowerRightArc(C, Outer, Rays, clBtnHighlight);
    LowerRightArc(C, Inner, Rays, clBtnShadow);
    UpperLeftArc(C, Outer, Rays, clBtnShadow);
    UpperLeftArc(C, Inner, Rays, clBtnHighlight);
    return;
  }
  LowerRightArc(C, Outer, Rays, clWindowFrame);
  // The hole's edge faces the other way, so its light and dark halves are the reverse of the outer
  // edge's.
  LowerRightArc(C, Inner, Rays, clBtnHighlight);
  UpperLeftArc(C, Outer, Rays, clBtnHighlight);
  UpperLeftArc(C, Inner, Rays, clBtnShadow);
  // The second pair of lines moves into the band from both sides: the outer ellipse shrinks while
  // the inner one grows.
  InflateRect(Outer, -1, -1);
  InflateRect(Inner, 1, 1);
  LowerRightArc(C, Outer, Rays, clBtnShadow);
  LowerRightArc(C, Inner, Rays, clBtnHighlight);
}

void TKxShapedButton::Paint() {
  if (ComponentState().Contains(csDestroying)) return;
  const Integer W = Width(), H = Height();
  const bool Down = FPressed;
  TRect R(0, 0, W - 1, H - 1);
  TBitmap* B = FWorkBitmap.get();
  if (FShape == kxSRound || FShape == kxSRing) B->SetPixelFormat(pf24bit);
  // The bitmap is kept between paints, and a ring leaves it transparent.
  B->SetTransparent(false);
  B->SetSize(W, H);
  TCanvas* C = B->Canvas();
  C->Pen()->SetStyle(psSolid);
  C->Pen()->SetWidth(2);
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(GetColor());
  C->FillRect(TRect(0, 0, W, H));
  // The face is filled; from here a clear brush keeps the ellipses from painting over it.
  C->Brush()->SetStyle(bsClear);
  if (FShape == kxSRing) {
    PaintRing(C, Down);
    DoAntiAlias(B);
    // Only the bevel lines show: the face lets the background through.
    B->SetTransparentColor(GetColor());
    B->SetTransparent(true);
    Canvas()->Draw(0, 0, B);
    return;
  }
  if (FShape == kxSRound)
    PaintRound(C, R, Down);
  else
    PaintPolygon(C, R, Down);
  DoAntiAlias(B);
  C = B->Canvas();
  // The caption keeps a fifth of the size free on each side: 13 to 51 at 65 pixels. When pressed,
  // only left and top move by 2, so the centred text shifts by 1.
  TRect T(R.Left + W / 5, R.Top + H / 5, R.Right - W / 5, R.Bottom - H / 5);
  if (Down) T.Left += 2, T.Top += 2;
  C->SetFont(GetFont());
  // Must follow SetFont, which would otherwise bring back the normal caption colour.
  if (FHot && !Down) C->Font()->SetColor(FHotColor);
  C->Brush()->SetStyle(bsClear);
  String S = GetText();
  C->DC()->DrawText(S, T, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  if (FActive || Focused()) {
    C->Brush()->SetStyle(bsSolid);
    C->Pen()->SetColor(clBlack);
    C->Brush()->SetColor(clWhite);
    C->DrawFocusRect(T);
  }
  Canvas()->Draw(0, 0, B);
}

}  // namespace kx
