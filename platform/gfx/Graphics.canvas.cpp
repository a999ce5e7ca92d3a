// TCanvas: the framework's drawing surface over a device context, and the
// control canvas whose context the control framework provides.
#include "Graphics.internal.h"

namespace vcl {

// Each drawing call holds the canvas's lock for its whole length, so two
// threads drawing on one canvas take turns instead of tearing the context's
// selected objects from under each other.
namespace {
using TCanvasCallGuard = std::lock_guard<std::recursive_mutex>;
}  // namespace

VCL_CLASS(TCanvas, TPersistent)
VCL_CLASS(TControlCanvas, TCanvas)

TCanvas::TCanvas() : FFont(new TFont), FPen(new TPen), FBrush(new TBrush) {}

TCanvas::~TCanvas() = default;

// The plain pointer is dropped before an owned context is destroyed, so FDC does not point at a
// deleted object. A context that came in through SetHandle is not in FOwnedDC and is merely
// forgotten.
void TCanvas::FreeHandle() {
  FDC = nullptr;
  FOwnedDC.reset();
}

// FOwnedDC keeps the context alive, and FDC is the plain pointer the drawing methods use. Passing
// null leaves the canvas without a context.
void TCanvas::SetOwnedDC(std::unique_ptr<TDeviceContext> DC) {
  FOwnedDC = std::move(DC);
  FDC = FOwnedDC.get();
}

// The new handle is looked up before the old context is let go, so an unknown handle raises and
// leaves the canvas as it was. Null simply detaches. The early return for the handle already in
// use matters for an owned context: FreeHandle would destroy the object about to be stored in FDC.
void TCanvas::SetHandle(HDC Value) {
  TCanvasCallGuard G(FLock);
  if (FDC && FDC->Handle() == Value) return;
  TDeviceContext* DC = Value ? TDeviceContext::FromHandle(Value) : nullptr;
  if (Value && !DC) throw EInvalidOperation("Invalid device context handle");
  FreeHandle();
  FDC = DC;
}

// Makes sure there is a context and loads into it just the tools the caller asks for. They are
// selected afresh on each call, so a change to FPen, FBrush or FFont reaches the context at the
// next drawing. The caller must hold FLock.
TDeviceContext& TCanvas::Required(bool NeedPen, bool NeedBrush, bool NeedFont) {
  // CreateHandle may come back without a context, as TControlCanvas does when it has no control,
  // so FDC is tested again. It may also call SetHandle, which locks once more on this thread; that
  // is why the mutex has to be recursive.
  if (!FDC) CreateHandle();
  if (!FDC) throw EInvalidOperation("Canvas does not allow drawing");
  if (NeedPen) {
    FDC->SelectPen(FPen->Data());
    FDC->SetROP2(PenModeToROP2(FPen->GetMode()));
  }
  if (NeedBrush) {
    FDC->SelectBrush(FBrush->Data());
    if (FBrush->GetStyle() == bsSolid) {
      FDC->SetBkColor(FBrush->GetColor());
      FDC->SetBkMode(OPAQUE);
    } else {
      // A brush that is not solid leaves the background see-through, so the gaps of a hatch keep
      // what lies beneath. The background colour becomes the complement of the brush colour:
      // 0x0000FF gives 0xFFFF00. ColorToRGB comes first because system colours are negative
      // numbers, not RGB values.
      FDC->SetBkColor(ColorToRGB(FBrush->GetColor()) ^ 0xFFFFFF);
      FDC->SetBkMode(TRANSPARENT);
    }
  }
  if (NeedFont) {
    FDC->SelectFont(FFont->Data());
    FDC->SetTextColor(FFont->GetColor());
  }
  return *FDC;
}

// All three tools are selected, so code that draws through the raw handle starts with the canvas's
// current pen, brush and font.
HDC TCanvas::GetHandle() {
  TCanvasCallGuard G(FLock);
  return Required(true, true, true).Handle();
}

TDeviceContext* TCanvas::DC() {
  TCanvasCallGuard G(FLock);
  return &Required(true, true, true);
}

// Reports on the context without creating one, unlike GetHandle.
TCanvasState TCanvas::State() const {
  if (!FDC) return TCanvasState();
  return TCanvasState{csHandleValid, csFontValid, csPenValid, csBrushValid};
}

void TCanvas::Changing() {
  if (OnChanging) OnChanging(this);
}

// Reached when the drawing has succeeded. If Required or the context raises, OnChanging has fired
// without a matching OnChange.
void TCanvas::Changed() {
  if (OnChange) OnChange(this);
}

TPoint TCanvas::GetPenPos() {
  TCanvasCallGuard G(FLock);
  return Required(false, false, false).CurrentPos();
}

void TCanvas::SetPenPos(const TPoint& P) {
  TCanvasCallGuard G(FLock);
  MoveTo(P.X, P.Y);
}

TRect TCanvas::GetClipRect() {
  TCanvasCallGuard G(FLock);
  return Required(false, false, false).ClipBox();
}

// Moving draws nothing, so neither event fires and no tool is selected.
void TCanvas::MoveTo(Integer X, Integer Y) {
  TCanvasCallGuard G(FLock);
  Required(false, false, false).MoveTo(X, Y);
}

void TCanvas::LineTo(Integer X, Integer Y) {
  TCanvasCallGuard G(FLock);
  Changing();
  Required(true, true, false).LineTo(X, Y);
  Changed();
}

// The shape methods share this order: Changing, the tools, the context's own call, Changed. Pen
// and brush are both needed, for the outline and the interior.
void TCanvas::Rectangle(Integer X1, Integer Y1, Integer X2, Integer Y2) {
  TCanvasCallGuard G(FLock);
  Changing();
  Required(true, true, false).Rectangle(TRect(X1, Y1, X2, Y2));
  Changed();
}

void TCanvas::RoundRect(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3) {
  TCanvasCallGuard G(FLock);
  Changing();
  Required(true, true, false).RoundRect(TRect(X1, Y1, X2, Y2), X3, Y3);
  Changed();
}

void TCanvas::Ellipse(Integer X1, Integer Y1, Integer X2, Integer Y2) {
  TCanvasCallGuard G(FLock);
  Changing();
  Required(true, true, false).Ellipse(TRect(X1, Y1, X2, Y2));
  Changed();
}

void TCanvas::Arc(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4) {
  TCanvasCallGuard G(FLock);
  Changing();
  Required(true, true, false).Arc(TRect(X1, Y1, X2, Y2), TPoint(X3, Y3), TPoint(X4, Y4));
  Changed();
}

void TCanvas::Chord(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4) {
  TCanvasCallGuard G(FLock);
  Changing();
  Required(true, true, false).Chord(TRect(X1, Y1, X2, Y2), TPoint(X3, Y3), TPoint(X4, Y4));
  Changed();
}

void TCanvas::Pie(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4) {
  TCanvasCallGuard G(FLock);
  Changing();
  Required(true, true, false).Pie(TRect(X1, Y1, X2, Y2), TPoint(X3, Y3), TPoint(X4, Y4));
  Changed();
}

void TCanvas::Polygon(const std::vector<TPoint>& Points) {
  TCanvasCallGuard G(FLock);
  Changing();
  Required(true, true, false).Polygon(Points.data(), Points.size());
  Changed();
}

void TCanvas::Polyline(const std::vector<TPoint>& Points) {
  TCanvasCallGuard G(FLock);
  Changing();
  Required(true, true, false).Polyline(Points.data(), Points.size());
  Changed();
}

void TCanvas::PolyBezier(const std::vector<TPoint>& Points) {
  TCanvasCallGuard G(FLock);
  Changing();
  Required(true, true, false).PolyBezier(Points.data(), Points.size());
  Changed();
}

void TCanvas::FillRect(const TRect& R) {
  TCanvasCallGuard G(FLock);
  Changing();
  TDeviceContext& DC = Required(false, true, false);
  DC.FillRect(R, DC.Brush());
  Changed();
}

// Works by changing the canvas's own brush and does not put it back, so later shapes are filled
// with Color too unless the caller sets the brush again.
void FillSolid(TCanvas* C, const TRect& R, TColor Color) {
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(Color);
  C->FillRect(R);
}

void TCanvas::FrameRect(const TRect& R) {
  TCanvasCallGuard G(FLock);
  Changing();
  TDeviceContext& DC = Required(false, true, false);
  DC.FrameRect(R, DC.Brush());
  Changed();
}

void TCanvas::DrawFocusRect(const TRect& R) {
  TCanvasCallGuard G(FLock);
  Changing();
  Required(false, true, false).DrawFocusRect(R);
  Changed();
}

void TCanvas::FloodFill(Integer X, Integer Y, TColor Color, TFillStyle FillStyle) {
  TCanvasCallGuard G(FLock);
  Changing();
  Required(false, true, false).FloodFill(X, Y, Color, FillStyle);
  Changed();
}

void TCanvas::TextOut(Integer X, Integer Y, const String& Text) {
  TCanvasCallGuard G(FLock);
  Changing();
  TDeviceContext& DC = Required(false, true, true);
  DC.TextOut(X, Y, Text);
  // Leaves the pen at the right end of the text: a text 35 pixels wide drawn at X = 10 moves it to
  // 45. The extent is measured with the font Required has just selected.
  DC.MoveTo(X + DC.TextExtent(Text).cx, Y);
  Changed();
}

void TCanvas::TextRect(const TRect& R, Integer X, Integer Y, const String& Text) {
  TCanvasCallGuard G(FLock);
  Changing();
  TDeviceContext& DC = Required(false, true, true);
  Cardinal Options = ETO_CLIPPED;
  // A clear brush keeps the background behind the text; with other styles the whole of R is
  // painted. Clipping to R applies in both cases.
  if (FBrush->GetStyle() != bsClear) Options |= ETO_OPAQUE;
  DC.ExtTextOut(X, Y, Options, &R, Text);
  Changed();
}

void TCanvas::TextRect(TRect& R, String& Text, const TTextFormat& Format) {
  TCanvasCallGuard G(FLock);
  // With tfCalcRect the call measures into R and draws nothing, so no change is announced.
  bool Drawing = !Format.Contains(tfCalcRect);
  if (Drawing) Changing();
  Required(false, true, true).DrawText(Text, R, TextFormatToDT(Format));
  if (Drawing) Changed();
}

TSize TCanvas::TextExtent(const String& Text) {
  TCanvasCallGuard G(FLock);
  return Required(false, false, true).TextExtent(Text);
}
Integer TCanvas::TextWidth(const String& Text) {
  TCanvasCallGuard G(FLock);
  return TextExtent(Text).cx;
}
Integer TCanvas::TextHeight(const String& Text) {
  TCanvasCallGuard G(FLock);
  return TextExtent(Text).cy;
}
TTextMetric TCanvas::GetTextMetrics() {
  TCanvasCallGuard G(FLock);
  return Required(false, false, true).GetTextMetrics();
}

void TCanvas::Draw(Integer X, Integer Y, TGraphic* Graphic) {
  TCanvasCallGuard G(FLock);
  Draw(X, Y, Graphic, 255);
}

void TCanvas::Draw(Integer X, Integer Y, TGraphic* Graphic, Byte Opacity) {
  TCanvasCallGuard G(FLock);
  // This test stands before Changing, so a missing or empty graphic fires no events.
  if (!Graphic || Graphic->Empty()) return;
  Changing();
  Graphic->Draw(Required(true, true, false), Bounds(X, Y, Graphic->Width(), Graphic->Height()), Opacity);
  Changed();
}

void TCanvas::StretchDraw(const TRect& R, TGraphic* Graphic) {
  TCanvasCallGuard G(FLock);
  if (!Graphic || Graphic->Empty()) return;
  Changing();
  Graphic->Draw(Required(true, true, false), R, 255);
  Changed();
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source) {
  // Both canvases are held; taken together, two threads copying each way
  // between two canvases cannot wait on each other.
  std::unique_lock<std::recursive_mutex> Mine(FLock, std::defer_lock);
  std::unique_lock<std::recursive_mutex> Theirs;
  if (Canvas && Canvas != this) {
    Theirs = std::unique_lock<std::recursive_mutex>(Canvas->FLock, std::defer_lock);
    std::lock(Mine, Theirs);
  } else {
    Mine.lock();
  }
  Changing();
  TDeviceContext& DC = Required(false, true, false);
  // The source asks for no tools. When both canvases are the same, this call therefore leaves the
  // brush selected one line above in place. A null canvas passes a null source on to StretchBlt.
  TDeviceContext* Src = Canvas ? &Canvas->Required(false, false, false) : nullptr;
  DC.StretchBlt(Dest, Src, Source, Cardinal(FCopyMode));
  Changed();
}

void TCanvas::BrushCopy(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor Color) {
  TCanvasCallGuard G(FLock);
  if (!Bitmap || Bitmap->Empty()) return;
  Changing();
  TDeviceContext& DC = Required(false, true, false);
  // The brush is laid down first and the bitmap drawn over it with Color as its transparent
  // colour, so the brush shows wherever the bitmap has that colour.
  DC.FillRect(Dest, DC.Brush());
  DC.DrawPixmap(Dest, Bitmap->Pixels(), Source, TBlitKind::Transparent, Cardinal(ColorToRGB(Color)));
  Changed();
}

TColor TCanvas::GetPixel(Integer X, Integer Y) {
  TCanvasCallGuard G(FLock);
  return Required(false, false, false).GetPixel(X, Y);
}

void TCanvas::SetPixel(Integer X, Integer Y, TColor Color) {
  TCanvasCallGuard G(FLock);
  Changing();
  Required(false, false, false).SetPixel(X, Y, Color);
  Changed();
}

void TCanvas::IntersectClipRect(const TRect& R) {
  TCanvasCallGuard G(FLock);
  Required(false, false, false).IntersectClipRect(R);
}
void TCanvas::ExcludeClipRect(const TRect& R) {
  TCanvasCallGuard G(FLock);
  Required(false, false, false).ExcludeClipRect(R);
}
void TCanvas::SelectClipRegion(const TClipRegion* R) {
  TCanvasCallGuard G(FLock);
  Required(false, false, false).SelectClipRegion(R);
}
Integer TCanvas::SaveState() {
  TCanvasCallGuard G(FLock);
  return Required(false, false, false).Save();
}
// Restoring changes the context but not FPen, FBrush and FFont, so the next drawing call selects
// the canvas's tools over the restored ones.
void TCanvas::RestoreState(Integer Level) {
  TCanvasCallGuard G(FLock);
  Required(false, false, false).Restore(Level);
}
TPoint TCanvas::GetBrushOrigin() {
  TCanvasCallGuard G(FLock);
  return Required(false, false, false).BrushOrigin();
}
void TCanvas::SetBrushOrigin(const TPoint& P) {
  TCanvasCallGuard G(FLock);
  Required(false, false, false).SetBrushOrigin(P);
}
TPoint TCanvas::GetWindowOrg() {
  TCanvasCallGuard G(FLock);
  return Required(false, false, false).WindowOrg();
}
void TCanvas::SetWindowOrg(const TPoint& P) {
  TCanvasCallGuard G(FLock);
  Required(false, false, false).SetWindowOrg(P);
}

// The count changes while the mutex is held: after locking here, before unlocking in Unlock. Calls
// nest on one thread, and each needs its own Unlock.
void TCanvas::Lock() {
  FLock.lock();
  ++FLockCount;
}

bool TCanvas::TryLock() {
  if (!FLock.try_lock()) return false;
  ++FLockCount;
  return true;
}

void TCanvas::Unlock() {
  --FLockCount;
  FLock.unlock();
}

// ---------------------------------------------------------------------------
// TControlCanvas
// ---------------------------------------------------------------------------
TControlCanvas::~TControlCanvas() { ReleaseControlDC(); }

void TControlCanvas::SetControl(TObject* AControl) {
  if (AControl == FControl) return;
  // The old context goes back before FControl changes, because ReleaseControlDC hands FControl to
  // the release hook. The new control's context is fetched by CreateHandle at the next drawing.
  ReleaseControlDC();
  FControl = AControl;
}

void TControlCanvas::CreateHandle() {
  if (!FControl || !GetControlDCHook) return;
  HDC DC = GetControlDCHook(FControl);
  if (!DC) return;
  SetHandle(DC);
  // Marks the handle as borrowed from the control, which is how ReleaseControlDC knows that there
  // is something to give back.
  FControlDC = DC;
}

void TControlCanvas::ReleaseControlDC() {
  if (!FControlDC) return;
  HDC DC = FControlDC;
  // Both references are cleared before the hook runs, so the canvas no longer points at a context
  // the hook may destroy, and a second call finds nothing to release.
  FControlDC = nullptr;
  SetHandle(nullptr);
  if (ReleaseControlDCHook) ReleaseControlDCHook(FControl, DC);
}

}  // namespace vcl
