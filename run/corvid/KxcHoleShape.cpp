// The hole shape.
#include "KxcHoleShape.h"

#include <algorithm>

#include "gfx/Regions.h"
#include "vcl/Forms.h"

namespace kx {

// Cuts holes into the window that owns the shapes and draws bevels round them. The window has one
// region, so a change to one shape makes UpdateRGN build it anew from all shapes on the owner that
// take part, in component order. Property changes reach it through InternalUpdate, which waits
// while a form is loading; Loaded then catches up. Paint also rebuilds the region when the bounds,
// the window handle or the frame no longer match those it was made for.
VCL_ENUM(THoleShapeType, stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle)
VCL_ENUM(TRGNCombineMode, cmAND, cmCOPY, cmDIFF, cmOR, cmXOR)

VCL_CLASS_EX(TKxcHoleShape, TKxExGraphicControl, &DefaultFactory<TKxcHoleShape>, {
  using C = TKxcHoleShape;
  PublishExGraphicControl<C>(Rec);
  Published<C>(Rec)
      .Prop("EnabledAllInDesignTime", &C::GetEnabledAllInDesignTime, &C::SetEnabledAllInDesignTime).Default(1)
      .Prop("Shape", &C::GetShape, &C::SetShape).Default(stEllipse)
      .Prop("BevelInner", &C::GetBevelInner, &C::SetBevelInner).Default(bvNone)
      .Prop("BevelOuter", &C::GetBevelOuter, &C::SetBevelOuter).Default(bvLowered)
      .Prop("BevelInnerBold", &C::GetBevelInnerBold, &C::SetBevelInnerBold).Default(1)
      .Prop("BevelOuterBold", &C::GetBevelOuterBold, &C::SetBevelOuterBold).Default(1)
      .Prop("CombineMode", &C::GetCombineMode, &C::SetCombineMode).Default(cmDIFF)
      .Prop("BevelOffset", &C::GetBevelOffset, &C::SetBevelOffset).Default(0)
      .Prop("RectEllipse", &C::GetRectEllipse, &C::SetRectEllipse)
      .Prop("ShapeBitmap", &C::GetShapeBitmap, &C::SetShapeBitmap);
})

namespace {
bool HoleLoading(const TComponent* C) {
  return C->ComponentState().Contains(csLoading) || C->ComponentState().Contains(csReading);
}

// R shrinks by a bevel of the given cut.
void HoleBevelShrink(TRect& R, TBevelCut Cut, bool Bold) {
  // HoleRegion and Paint both shrink by this rule, which keeps hole and bevel in step. From
  // 0,0,112,112 a bold lowered cut leaves 2,2,111,111 and a bold raised one 1,1,110,110; other
  // cuts leave R alone.
  if (Cut == bvLowered) {
    InflateRect(R, -1, -1);
    if (Bold) {
      R.Left += 1;
      R.Top += 1;
    }
  } else if (Cut == bvRaised) {
    InflateRect(R, -1, -1);
    if (Bold) {
      R.Right -= 1;
      R.Bottom -= 1;
    }
  }
}

bool HoleIsSquare(THoleShapeType S) { return S == stSquare || S == stRoundSquare || S == stCircle; }
bool HoleIsRound(THoleShapeType S) { return S == stRoundRect || S == stRoundSquare; }
bool HoleIsEllipse(THoleShapeType S) { return S == stEllipse || S == stCircle; }

// Indexed by TRGNCombineMode in UpdateRGN, so the order here must match the enum's.
constexpr Integer HoleRegionOp[] = {RGN_AND, RGN_COPY, RGN_DIFF, RGN_OR, RGN_XOR};
}  // namespace

TKxcHoleShape::TKxcHoleShape(TComponent* AOwner)
    : TKxExGraphicControl(AOwner), FRectEllipse(std::make_unique<TKxcPointClass>()),
      FShapeBitmap(std::make_unique<TBitmap>()) {
  // The parent has to paint behind the shape, which does not fill its whole rectangle.
  ControlStyle.Exclude(csOpaque);
  FRectEllipse->SetX(45);
  FRectEllipse->SetY(45);
  FRectEllipse->KeepStartValues();
  // Bound after the start values are set, so setting them does not build a region.
  FRectEllipse->OnChanged = TNotifyEvent::Bind<&TKxcHoleShape::PointChanged>(this);
  const bool Windowed = dynamic_cast<TWinControl*>(AOwner) != nullptr;
  FEnabledAllInDesignTime = Windowed;
  // The base setter is called directly because this class's own returns at once without an owner
  // window.
  if (!Windowed) TKxExGraphicControl::SetEnabled(false);
  SetBounds(Left(), Top(), 112, 112);
}

// The shape is still in the owner's component list here, so both flags that TakesPart can read are
// cleared before the rebuild. An exception must not leave a destructor.
TKxcHoleShape::~TKxcHoleShape() {
  TWinControl* O = OwnerWindow();
  if (O && !O->ComponentState().Contains(csDestroying) && !ComponentState().Contains(csLoading)) {
    // The owner lives on: its region is made again without this hole.
    FEnabledAllInDesignTime = false;
    TKxExGraphicControl::SetEnabled(false);
    try {
      UpdateRGN();
    } catch (...) {
    }
  }
}

TWinControl* TKxcHoleShape::OwnerWindow() const { return dynamic_cast<TWinControl*>(GetOwner()); }

// The designer goes by the flag shared among the owner's shapes, run time by each shape's own
// Enabled.
bool TKxcHoleShape::TakesPart() const {
  return ComponentState().Contains(csDesigning) ? FEnabledAllInDesignTime : GetEnabled();
}

void TKxcHoleShape::PointChanged(TObject*) { InternalUpdate(); }

void TKxcHoleShape::InternalUpdate() {
  if (HoleLoading(this)) return;
  UpdateRGN();
  Invalidate();
}

void TKxcHoleShape::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  const TRect Was = BoundsRect();
  TKxExGraphicControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  // UpdateRGN asks for the window's handle, which would create the window; a mere move does not
  // force that. Paint notices the changed bounds later.
  if (BoundsRect() != Was && !HoleLoading(this) && OwnerWindow() && OwnerWindow()->HandleAllocated() &&
      TakesPart())
    UpdateRGN();
}

void TKxcHoleShape::SetEnabled(bool V) {
  if (!OwnerWindow() || V == GetEnabled()) return;
  TKxExGraphicControl::SetEnabled(V);
  InternalUpdate();
}

void TKxcHoleShape::SetEnabledAllInDesignTime(bool V) {
  TWinControl* O = OwnerWindow();
  if (!O || V == FEnabledAllInDesignTime) return;
  // The fields are written directly, so the region is rebuilt once for all shapes and not once for
  // each.
  for (Integer I = 0; I < O->ComponentCount(); ++I)
    if (auto* S = dynamic_cast<TKxcHoleShape*>(O->Components(I))) S->FEnabledAllInDesignTime = V;
  FEnabledAllInDesignTime = V;
  InternalUpdate();
}

#define KXC_HOLE_SETTER(Name_, Type_)            \
  void TKxcHoleShape::Set##Name_(Type_ V) {      \
    if (F##Name_ == V) return;                   \
    F##Name_ = V;                                \
    InternalUpdate();                            \
  }
KXC_HOLE_SETTER(Shape, THoleShapeType)
KXC_HOLE_SETTER(BevelInner, TBevelCut)
KXC_HOLE_SETTER(BevelOuter, TBevelCut)
KXC_HOLE_SETTER(BevelInnerBold, bool)
KXC_HOLE_SETTER(BevelOuterBold, bool)
KXC_HOLE_SETTER(CombineMode, TRGNCombineMode)
#undef KXC_HOLE_SETTER

void TKxcHoleShape::SetBevelOffset(Integer V) {
  // A negative offset is ignored, and a large one is cut to the shorter side less 2: on a shape of
  // 112 by 40, 50 becomes 38.
  if (V == FBevelOffset || V < 0) return;
  if (V > Width() - 2 || V > Height() - 2) V = std::max(0, std::min(Width(), Height()) - 2);
  FBevelOffset = V;
  InternalUpdate();
}

void TKxcHoleShape::SetShapeBitmap(TBitmap* V) {
  if (V == FShapeBitmap.get()) return;
  if (V)
    FShapeBitmap->Assign(V);
  else
    FShapeBitmap->Assign(nullptr);
  // The control takes the bitmap's size, so the hole cut from the bitmap's pixels and the picture
  // cover the same area.
  if (FShapeBitmap->Width() > 0 && FShapeBitmap->Height() > 0)
    SetBounds(Left(), Top(), FShapeBitmap->Width(), FShapeBitmap->Height());
  FNeedRecalc = true;
  InternalUpdate();
}

void TKxcHoleShape::Loaded() {
  TKxExGraphicControl::Loaded();
  // The setters skipped their updates while the form was read, so the region is made here for the
  // first time with the final values.
  FNeedRecalc = true;
  UpdateRGN();
  Invalidate();
}

TRect TKxcHoleShape::ShapeRect() const {
  Integer W = Width(), H = Height();
  // Square kinds use the shorter side and stay at the upper left: 112 by 80 gives 80 by 80.
  if (HoleIsSquare(FShape)) W = H = std::min(W, H);
  return TRect(0, 0, W, H);
}

// Returns a new region in the owner window's coordinates; the caller must delete it.
HRGN TKxcHoleShape::HoleRegion() {
  HRGN Rgn = nullptr;
  if (!FShapeBitmap->Empty() && FShapeBitmap->Width() > 0 && FShapeBitmap->Height() > 0) {
    const TColor Key = FShapeBitmap->Canvas()->GetPixel(0, FShapeBitmap->Height() - 1);
    Rgn = CreateRgnFromBitmap(FShapeBitmap.get(), Key);
  } else {
    TRect R = ShapeRect();
    HoleBevelShrink(R, FBevelOuter, FBevelOuterBold);
    // An offset replaces the inner bevel in the hole's size; the two are not added.
    if (FBevelOffset == 0)
      HoleBevelShrink(R, FBevelInner, FBevelInnerBold);
    else
      InflateRect(R, -FBevelOffset, -FBevelOffset);
    if (HoleIsRound(FShape))
      Rgn = CreateRoundRectRgn(R.Left + 1, R.Top + 1, R.Right + 2, R.Bottom + 2, FRectEllipse->GetX(),
                               FRectEllipse->GetY());
    else if (HoleIsEllipse(FShape))
      Rgn = CreateEllipticRgn(R.Left + 1, R.Top + 1, R.Right + 2, R.Bottom + 2);
    else
      Rgn = CreateRectRgn(R.Left + 1, R.Top + 1, R.Right + 1, R.Bottom + 1);
  }
  // Into the owner window's coordinates: the client area's place in the
  // window (its frame and caption), less the one pixel the shapes start at.
  const TPoint D = OwnerClientOffset();
  // With a bold lowered outer bevel, an ellipse of 112 starts at 2 and its region at 3. For Left
  // 10 and a frame 8 wide the shift is 8 - 1 + 10 = 17, so the hole begins at 20, which is 8 + 10
  // + 2.
  OffsetRgn(Rgn, D.X - 1 + Left(), D.Y - 1 + Top());
  return Rgn;
}

// Window regions count from the window's corner, controls from the client area's. A window at 100
// whose client area starts at 108 on the screen gives 8. Without a handle the result is zero, and
// no window is created.
TPoint TKxcHoleShape::OwnerClientOffset() const {
  TWinControl* O = OwnerWindow();
  if (!O || !O->HandleAllocated()) return TPoint(0, 0);
  TRect WR;
  vcl::GetWindowRect(O->Handle(), WR);
  TPoint P(0, 0);
  vcl::ClientToScreen(O->Handle(), P);
  return TPoint(P.X - WR.Left, P.Y - WR.Top);
}

bool TKxcHoleShape::OwnerWindowChanged() const {
  TWinControl* O = OwnerWindow();
  if (!O || !O->HandleAllocated()) return false;
  return O->Handle() != FLastWnd || OwnerClientOffset() != FLastOffset;
}

void TKxcHoleShape::UpdateRGN() {
  TWinControl* O = OwnerWindow();
  if (!O || O->ComponentState().Contains(csDestroying)) return;
  HWND H = O->Handle();
  // The holes are cut from the whole window, whatever its size, and from
  // what it may grow to later (a window region stays as it was set when the
  // window is resized): the largest window an X server shows.
  TRect WR;
  GetWindowRect(H, WR);
  HRGN Rgn = CreateRectRgn(0, 0, std::max<Integer>(WR.Width(), 32767), std::max<Integer>(WR.Height(), 32767));
  for (Integer I = 0; I < O->ComponentCount(); ++I) {
    auto* S = dynamic_cast<TKxcHoleShape*>(O->Components(I));
    if (!S || !S->TakesPart()) continue;
    HRGN Hole = S->HoleRegion();
    // The order of the components matters: cmCOPY drops what the earlier shapes have built, and
    // cmOR can give back what one of them cut out.
    const Integer Op = HoleRegionOp[S->FCombineMode];
    if (Op == RGN_COPY)
      CombineRgn(Rgn, Hole, nullptr, RGN_COPY);
    else
      CombineRgn(Rgn, Rgn, Hole, Op);
    // CombineRgn has copied the shape into Rgn, so the hole's own handle is released in each
    // round.
    DeleteRgn(Hole);
    S->FNeedRecalc = false;
    S->FLastBounds = S->BoundsRect();
  }
  // From here on the system owns Rgn; it must be neither deleted nor used again.
  SetWindowRgn(H, Rgn, true);
  // Set for this shape even when it takes no part and the loop passed it over; otherwise its Paint
  // would rebuild the region every time.
  FNeedRecalc = false;
  FLastBounds = BoundsRect();
  // The window and client offset the region was made for: a window made
  // again (a new border style) or a frame of another size needs it again.
  const TPoint Offset = OwnerClientOffset();
  // Every shape on the owner gets the new marks, so one rebuild serves them all and their Paint
  // calls do not repeat it.
  for (Integer I = 0; I < O->ComponentCount(); ++I)
    if (auto* S = dynamic_cast<TKxcHoleShape*>(O->Components(I))) {
      S->FLastWnd = H;
      S->FLastOffset = Offset;
    }
}

void TKxcHoleShape::Paint() {
  // Done before drawing; UpdateRGN brings all three tests up to date, so the repaint it causes
  // does not start another rebuild.
  if (FNeedRecalc || BoundsRect() != FLastBounds || (TakesPart() && OwnerWindowChanged())) UpdateRGN();
  TCanvas* C = Canvas();
  if (!FShapeBitmap->Empty() && FShapeBitmap->Width() > 0) {
    C->StretchDraw(TRect(-1, -1, Width() - 1, Height() - 1), FShapeBitmap.get());
    return;
  }
  TRect R = ShapeRect();
  const Integer EX = HoleIsRound(FShape) ? FRectEllipse->GetX() : 0;
  const Integer EY = HoleIsRound(FShape) ? FRectEllipse->GetY() : 0;
  // Curved shapes are drawn as solid figures laid over one another, each leaving a rim of the one
  // below; straight ones are drawn as outlines. A round kind with a zero in RectEllipse counts as
  // straight.
  const bool Filled = HoleIsEllipse(FShape) || (EX != 0 && EY != 0);
  auto Shape = [&](const TRect& S, TColor Color) {
    C->Pen()->SetColor(Color);
    C->Brush()->SetColor(Color);
    C->Brush()->SetStyle(Filled ? bsSolid : bsClear);
    if (HoleIsEllipse(FShape))
      C->Ellipse(S.Left, S.Top, S.Right, S.Bottom);
    else
      C->RoundRect(S.Left, S.Top, S.Right, S.Bottom, EX, EY);
  };
  auto Bevel = [&](TRect& B, TBevelCut Cut, bool Bold) {
    if (Cut == bvLowered) {
      // The later figures stop one pixel short at the right and bottom, so the highlight stays
      // visible there and the shadows lie at the upper left.
      Shape(B, clBtnHighlight);
      Shape(TRect(B.Left, B.Top, B.Right - 1, B.Bottom - 1), clBtnShadow);
      if (Bold) Shape(TRect(B.Left + 1, B.Top + 1, B.Right - 1, B.Bottom - 1), cl3DDkShadow);
    } else if (Cut == bvRaised) {
      // For a raised cut the later figures start one pixel in, which leaves the highlight at the
      // upper left and the dark edges at the lower right.
      Shape(B, clBtnHighlight);
      if (Bold) Shape(TRect(B.Left + 1, B.Top + 1, B.Right, B.Bottom), cl3DDkShadow);
      Shape(TRect(B.Left + 1, B.Top + 1, B.Right - (Bold ? 1 : 0), B.Bottom - (Bold ? 1 : 0)), clBtnShadow);
    }
    // B is changed for the caller, so the next bevel starts inside this one, further in by the
    // offset.
    HoleBevelShrink(B, Cut, Bold);
  };
  Bevel(R, FBevelOuter, FBevelOuterBold);
  InflateRect(R, -FBevelOffset, -FBevelOffset);
  Bevel(R, FBevelInner, FBevelInnerBold);
  C->Pen()->SetColor(clBtnFace);
  C->Brush()->SetColor(clBtnFace);
  C->Brush()->SetStyle(bsSolid);
}

}  // namespace kx
