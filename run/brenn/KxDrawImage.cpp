/*
 * Implements a paint control whose picture is drawn on with the mouse, one named tool at a time.
 * FShape holds the tool's name and, for figures built over several drags, the stage reached.
 * Press, move and release fire the host's events first, then offer the position to the clip tools,
 * brushes, fills and figures in that order, and the first that answers true ends the search.
 * FStroke carries origin, last position, colours and pen mode from one event to the next. Clip
 * operations work through FClip, cut from the picture by the corners in FStroke.ClipRect, so a
 * snapshot has to come before a paste.
 */
#include "KxDrawImage.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "KxAirBrush.h"
#include "KxBrennConst.h"
#include "KxDrawImage.internal.h"
#include "KxPainterEffectsForm.h"
#include "KxPainterQBForm.h"
#include "SysUtils.h"
#include "TypInfo.h"
#include "vcl/ComponentWatch.h"
#include "win/Windows.h"

namespace kx {

VCL_ENUM(TMorphBrush, mbVerBox, mbHorBox, mbVerOval, mbHorOval)

VCL_CLASS_EX(TKxDrawImage, TImage, &DefaultFactory<TKxDrawImage>, {
  using P = TKxDrawImage;
  Published<P>(Rec)
      .Prop("Shape", &P::GetShape, &P::SetShape)
      .Prop("PolygonChecked", &P::GetPolygonChecked, &P::SetPolygonChecked)
      .Prop("Stars", &P::GetStars, &P::SetStars)
      .Prop("StarPoints", &P::GetStarPoints, &P::SetStarPoints)
      .Prop("Blocks", &P::GetBlocks, &P::SetBlocks)
      .Prop("Spirals", &P::GetSpirals, &P::SetSpirals)
      .Prop("OnColorPicked", &P::OnColorPicked)
      .RedeclareDefaults({{"Width", 256}, {"Height", 256}})
      .Redeclare("AutoSize").Default(true);
})

namespace drawimage {

// In the default rounding mode ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
Integer RoundEven(double V) { return Integer(std::nearbyint(V)); }

// Orders the corners, so (30, 40, 10, 20) becomes (10, 20, 30, 40). The clip tools count both
// corners as inside the area, which is why their callers add 1 to get a width or height.
TRect Normal(const TRect& R) {
  return TRect(std::min(R.Left, R.Right), std::min(R.Top, R.Bottom), std::max(R.Left, R.Right),
               std::max(R.Top, R.Bottom));
}

void Make24(TBitmap* B) { B->SetPixelFormat(pf24bit); }

// The row is raw memory without a format check. It holds three bytes a pixel only for a pf24bit
// bitmap, so Make24 belongs before it.
Byte* Row24(TBitmap* B, Integer Y) { return static_cast<Byte*>(B->ScanLine(Y)); }

}  // namespace drawimage

using namespace drawimage;

namespace {
// The tool names offered to hosts, in the list's order.
const char* const ShapeNames[] = {
    "airbrush", "arc", "bars", "bezier", "Blocks", "Bluebrush", "Blurcurves", "BlurLines", "Blurovals",
    "Blurpoly", "BlurRects", "border", "brightnessbrush", "chord", "cloneall", "clonenottarget", "cmirror",
    "cone", "contrastbrush", "cube", "darkerbrush", "decobar", "decooval", "DropletSphere", "ellipse",
    "fisheyebrush", "fisheyefixbrush", "floodfill", "freehand", "globe", "gradientbrush", "graybrush",
    "Greenbrush", "halfBluebrush", "halfGreenbrush", "halfredbrush", "hmirror", "interColumn", "Interprect",
    "interSphere", "lighterbrush", "line", "maze", "mbBottom", "mbDiamond", "mbHor", "mbHorBox", "mbHorOval",
    "mbRound", "mbRound2", "mbSplitRound", "mbSplitWaste", "mbTop", "mbVerBox", "mbVerOval", "mbWaste",
    "mirror4", "mixbrush", "MultiSphere", "notBluebrush", "notGreenbrush", "notredbrush", "paintpick", "paste",
    "pastecolor", "pastecolorx", "pie", "polybezier", "Polygon", "polyline", "rangemove", "rangesmear",
    "rectangle", "redbrush", "rimplebrush", "RisingWaveSphere", "rollmixbrush", "rotatebrush", "roundrect",
    "saturationbrush", "skewrect", "sline", "smoothbrush", "snapshot", "spiral", "Spiro", "Star", "sym",
    "Texcurves", "TexLines", "Texovals", "Texpoly", "TexRects", "transcopy", "triangle", "twistbrush",
    "vmirror", "WaveSphere", "zoombrush", "zoomkeepbrush"};
}  // namespace

// Bitmaps, helpers and list are created before the three forms, which receive the control through
// SetDrawImage. The raw pointers are owned here and deleted in the destructor.
TKxDrawImage::TKxDrawImage(TComponent* AOwner) : TImage(AOwner) {
  // A stroke pressed on the picture ends where the button is released, on
  // the picture or off it.
  ControlStyle.Include(csCaptureMouse);
  SetWidth(256);
  SetHeight(256);
  FClip = new TBitmap();
  FZoomSnapshot = new TBitmap();
  FAirBrush = new TKxAirBrush(this);
  FTransformer = new TKxPaintFX(this);
  FillSinPixs();
  FShapeList = new TStringList();
  BuildShapeList();
  FEffectsForm = CreateNewForm<TPainterEffectsForm>(this);
  FEffectsForm->SetDrawImage(this);
  FPreviewForm = CreateNewForm<TQuickPreviewForm>(this);
  FPreviewForm->SetDrawImage(this);
  FQBForm = CreateNewForm<TPainterQBForm>(this);
  FQBForm->SetDrawImage(this);
  // The white picture is there from the start, so that a picture read from
  // a form file is never painted over afterwards.
  ResetPicture();
}

// A form that was freed earlier has had its pointer set to null by Notification, and deleting null
// does nothing.
TKxDrawImage::~TKxDrawImage() {
  // The windows first: their handlers reach the control and its bitmaps.
  delete FQBForm;
  delete FPreviewForm;
  delete FEffectsForm;
  delete FShapeList;
  delete FClip;
  delete FZoomSnapshot;
  delete FAirBrush;
  delete FTransformer;
}

// Clearing first keeps a second call from listing the names twice.
void TKxDrawImage::BuildShapeList() {
  FShapeList->Clear();
  for (const char* N : ShapeNames) FShapeList->Add(N);
}

// Quarter sine wave scaled to bytes: entry 0 is 0, entry 255 is 255, and entry 128 is 181, so the
// middle values are lifted while both ends stay fixed.
void TKxDrawImage::FillSinPixs() {
  for (int I = 0; I < 256; ++I) FSinPixs[I] = Byte(RoundEven(std::sin(I / 255.0 * M_PI / 2) * 255));
}

// At least 1, because the concentric figures and the star sizes in FigureRelease divide by this
// count.
void TKxDrawImage::SetStars(Integer V) {
  if (V < 1) throw EKxPaintFXError(Format(RsEBrennDrawRange, {"Stars", V, 1}));
  FStars = V;
}
// The angle between points is a full turn divided by this number, and the vertex lists are sized
// by it and then written at index 0, so 0 has to be refused.
void TKxDrawImage::SetStarPoints(Integer V) {
  if (V < 1) throw EKxPaintFXError(Format(RsEBrennDrawRange, {"StarPoints", V, 1}));
  FStarPoints = V;
}
// The picture's width and height are divided by this count to get the cell size.
void TKxDrawImage::SetBlocks(Integer V) {
  if (V < 1) throw EKxPaintFXError(Format(RsEBrennDrawRange, {"Blocks", V, 1}));
  FBlocks = V;
}
// Zero is allowed and simply draws no turns. The upper limit is 59652323, whose product with 36 is
// 2147483628 and still fits; one more would overflow the loop bound in FigureRelease.
void TKxDrawImage::SetSpirals(Integer V) {
  if (V < 0) throw EKxPaintFXError(Format(RsEBrennDrawRange, {"Spirals", V, 0}));
  // The spiral counts its 36 steps a turn in an Integer.
  if (V > MaxInt / 36) throw EKxPaintFXError(Format(RsEBrennDrawMax, {"Spirals", V, MaxInt / 36}));
  FSpirals = V;
}

// The caller's object is not taken over: Assign runs on the control's own one, so the destructor
// still deletes what the constructor made.
void TKxDrawImage::SetAirBrush(TKxAirBrush* V) { FAirBrush->Assign(V); }
void TKxDrawImage::SetTransformer(TKxPaintFX* V) { FTransformer->Assign(V); }

// Fetched anew on each call, so it belongs to whatever bitmap the picture holds at that moment.
TCanvas* TKxDrawImage::DrawCanvas() { return Picture()->Bitmap()->Canvas(); }

void TKxDrawImage::ResetPicture() {
  SetAutoSize(true);
  TBitmap* B = Picture()->Bitmap();
  B->SetHeight(256);
  B->SetWidth(256);
  TCanvas* C = B->Canvas();
  C->Brush()->SetColor(clWhite);
  C->Brush()->SetStyle(bsSolid);
  C->FillRect(TRect(0, 0, B->GetWidth(), B->GetHeight()));
  // With a clear brush the figures drawn next show their outline and leave the inside as it was.
  C->Brush()->SetStyle(bsClear);
  // White on white, this line leaves no mark. The pen turns black only after it, and black is the
  // colour the first stroke gets.
  C->Pen()->SetColor(clWhite);
  C->MoveTo(100, 100);
  C->LineTo(128, 128);
  C->Pen()->SetColor(clBlack);
}

void TKxDrawImage::Loaded() { TImage::Loaded(); }

// Drops the pointer to a form that is being destroyed. Effects, Backgrounds and Preview test for
// null and then do nothing.
void TKxDrawImage::Notification(TComponent* AComponent, TOperation Operation) {
  TImage::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FEffectsForm) FEffectsForm = nullptr;
  if (AComponent == FPreviewForm) FPreviewForm = nullptr;
  if (AComponent == FQBForm) FQBForm = nullptr;
}

void TKxDrawImage::Repaint24() { Invalidate(); }

// ---------------------------------------------------------------------------
// The event frame
// ---------------------------------------------------------------------------
// The inherited mouse methods fire the host's events first; a handler that
// frees the control ends the event there.
void TKxDrawImage::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  {
    // The watch has to exist before the inherited call. Afterwards the control may be gone, and
    // even asking DrawCanvas for the picture would read freed memory.
    TComponentWatch W(this);
    TImage::MouseDown(Button, Shift, X, Y);
    if (W.Gone()) return;
  }
  TCanvas* C = DrawCanvas();
  // Both colours are kept before a tool can change them; the graded strokes read them back during
  // the move or at the release.
  FStroke.DownPenColor = C->Pen()->GetColor();
  FStroke.DownBrushColor = C->Brush()->GetColor();
  if (Button == mbRight) {
    EscapePaint(X, Y, Shift);
    return;
  }
  // Ctrl+Shift starts the stroke at the point of the last right click instead of under the
  // pointer. The cursor is moved there as well, so that the following moves continue from that
  // point.
  if (Shift.Contains(ssCtrl) && Shift.Contains(ssShift)) {
    X = FStroke.CloneSource.X;
    Y = FStroke.CloneSource.Y;
    TPoint S = ClientToScreen(FStroke.CloneSource);
    SetCursorPos(S.X, S.Y);
  }
  // Freehand strokes only call LineTo, so the pen position set here is where their first segment
  // begins.
  C->MoveTo(X, Y);
  FStroke.Origin = TPoint(X, Y);
  FStroke.Last = TPoint(X, Y);
  FStroke.SnapDirection = "none";
  FStroke.Active = true;
  // Tools switch the pen to pmNotXor for their rubber bands. The mode is saved before they run and
  // put back afterwards, and FigureRelease also reads it to learn which mode the user chose.
  FStroke.SavedPenMode = C->Pen()->GetMode();
  if (!ClipToolPress(X, Y, Shift) && !BrushPress(X, Y, Shift) && !FillPress(X, Y, Shift))
    FigurePress(X, Y, Shift);
  DrawCanvas()->Pen()->SetMode(FStroke.SavedPenMode);
}

// The right button ends or restarts the figures made of many clicks. A polygon is closed if it has
// at least three vertices, a polyline just forgets its vertices, and a polybezier starts again at
// this point unless Alt ends it. For every tool the point becomes the clone source.
void TKxDrawImage::EscapePaint(Integer X, Integer Y, TShiftState Shift) {
  TCanvas* C = DrawCanvas();
  if (FShape == "Polygon") {
    if (FStroke.Vertices.size() > 2) C->Polygon(FStroke.Vertices);
    FStroke.Vertices.clear();
    FStroke.Active = false;
  }
  if (FShape == "polyline") {
    FStroke.Vertices.clear();
    FStroke.Active = false;
  }
  if (FShape == "polybezier") {
    FStroke.BezierHold1 = FStroke.BezierHold2 = false;
    FStroke.Origin = FStroke.Last = TPoint(X, Y);
    if (Shift.Contains(ssAlt)) FStroke.Active = false;
  }
  C->Pen()->SetMode(FStroke.SavedPenMode);
  FStroke.CloneSource = TPoint(X, Y);
}

void TKxDrawImage::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  {
    TComponentWatch W(this);
    TImage::MouseMove(Shift, X, Y);
    if (W.Gone()) return;
  }
  if (Shift.Contains(ssCtrl) && Shift.Contains(ssAlt)) return;
  TCanvas* C = DrawCanvas();
  // Must be taken before Last is overwritten at the end of the event, otherwise the difference
  // would be zero.
  FStroke.MoveDelta = TPoint(X - FStroke.Last.X, Y - FStroke.Last.Y);
  FStroke.SavedPenMode = C->Pen()->GetMode();
  if (FStroke.Active) {
    if (!ClipToolMove(X, Y, Shift) && !BrushMove(X, Y, Shift) && !FillMove(X, Y, Shift)) FigureMove(X, Y, Shift);
  }
  DrawCanvas()->Pen()->SetMode(FStroke.SavedPenMode);
  // Rubber bands are erased by drawing them again at Last, so it has to be the position the
  // previous move drew to.
  FStroke.Last = TPoint(X, Y);
}

void TKxDrawImage::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  {
    TComponentWatch W(this);
    TImage::MouseUp(Button, Shift, X, Y);
    if (W.Gone()) return;
  }
  // The press of the right button has done all its work in EscapePaint.
  if (Button == mbRight) return;
  if (Shift.Contains(ssCtrl) && Shift.Contains(ssAlt)) return;
  TCanvas* C = DrawCanvas();
  FStroke.SavedPenMode = C->Pen()->GetMode();
  if (!ClipToolRelease(X, Y, Shift) && !BrushRelease(X, Y, Shift) && !FillRelease(X, Y, Shift))
    FigureRelease(X, Y, Shift);
  // The release that completes a Bezier curve starts the next one.
  if (FShape == "bezier3") FShape = "bezier";
  DrawCanvas()->Pen()->SetMode(FStroke.SavedPenMode);
  // These three stay active with the button up, so their band follows the pointer from one click
  // to the next.
  if (FShape != "Polygon" && FShape != "polyline" && FShape != "polybezier") FStroke.Active = false;
  // Last: the handler may free the control or pick the next tool.
  if (FPicked) {
    // Reset before the call, since nothing may be written to the control once the handler has run.
    FPicked = false;
    ColorPicked(C->Brush()->GetColor());
  }
}

// ---------------------------------------------------------------------------
// Small public operations
// ---------------------------------------------------------------------------
void TKxDrawImage::ColorPicked(TColor AColor) {
  // The event is copied to a local, so the call runs through the copy even if the handler replaces
  // the property.
  if (const TColorPicked E = OnColorPicked) E(this, AColor);
}

void TKxDrawImage::Effects() {
  if (!FEffectsForm) return;
  TScrollBar* CX = FEffectsForm->CXBar;
  TScrollBar* CY = FEffectsForm->CYBar;
  // The ranges are set before the positions, which are half of them: a form 400 wide gives a
  // maximum of 400 and a position of 200.
  CX->SetMax(FEffectsForm->GetWidth());
  CY->SetMax(FEffectsForm->GetHeight());
  CX->SetPosition(CX->GetMax() / 2);
  CY->SetPosition(CY->GetMax() / 2);
  FEffectsForm->Show();
}

void TKxDrawImage::Backgrounds() {
  if (!FQBForm) return;
  FQBForm->Show();
  FQBForm->BringToFront();
}

void TKxDrawImage::Preview(TBitmap* ABitmap) {
  if (!FPreviewForm) return;
  FPreviewForm->Show();
  FPreviewForm->PreviewImage->Picture()->Bitmap()->Assign(ABitmap);
  FPreviewForm->PreviewImage->Invalidate();
}

void TKxDrawImage::Trace() {
  // The effect runs on a 24-bit copy, so the picture changes only once the result is complete, and
  // the copy is released even if a step throws.
  std::unique_ptr<TBitmap> B(new TBitmap());
  B->Assign(Picture()->Bitmap());
  Make24(B.get());
  TKxPaintFX::Trace(B.get(), 1);
  Picture()->Bitmap()->Assign(B.get());
  Invalidate();
}

// ColorToRGB comes first because a system colour is an index, not three channels; only its
// resolved value has a red byte to take out.
Integer TKxDrawImage::GetRed(TColor C) { return Integer(GetRValue(TColorRef(ColorToRGB(C)))); }
Integer TKxDrawImage::GetGreen(TColor C) { return Integer(GetGValue(TColorRef(ColorToRGB(C)))); }
Integer TKxDrawImage::GetBlue(TColor C) { return Integer(GetBValue(TColorRef(ColorToRGB(C)))); }

// Averages each channel in integers, rounding down: 10 and 13 give 11, 255 and 0 give 127.
TColor TKxDrawImage::MixColors(TColor A, TColor B) {
  return TColor(RGB(Byte((GetRed(A) + GetRed(B)) / 2), Byte((GetGreen(A) + GetGreen(B)) / 2),
                    Byte((GetBlue(A) + GetBlue(B)) / 2)));
}

// ---------------------------------------------------------------------------
// The clip bitmap
// ---------------------------------------------------------------------------
// A reversed snapshot drag gives a rectangle whose corners are swapped; the
// clip covers the same area either way.
void TKxDrawImage::SetClip(TColor AColor) {
  // Both corners belong to the area: 10 to 19 is ten pixels, hence the added 1.
  TRect R = Normal(FStroke.ClipRect);
  FClip->SetSize(R.Right - R.Left + 1, R.Bottom - R.Top + 1);
  FClip->Canvas()->Brush()->SetStyle(bsSolid);
  FClip->Canvas()->Brush()->SetColor(AColor);
  FClip->Canvas()->FillRect(TRect(0, 0, FClip->GetWidth(), FClip->GetHeight()));
}

void TKxDrawImage::CopyClip() {
  TRect R = Normal(FStroke.ClipRect);
  Integer W = R.Right - R.Left + 1, H = R.Bottom - R.Top + 1;
  FClip->SetSize(W, H);
  // With cmSrcInvert the picture is XORed with what the clip already holds, so SetClip must have
  // filled it first. Over white this yields the inverted picture.
  FClip->Canvas()->SetCopyMode(FStroke.ClipCopyMode);
  FClip->Canvas()->CopyRect(TRect(0, 0, W, H), DrawCanvas(), TRect(R.Left, R.Top, R.Right + 1, R.Bottom + 1));
  FClip->Canvas()->SetCopyMode(cmSrcCopy);
  Make24(FClip);
}

void TKxDrawImage::ClipAll() {
  TBitmap* B = Picture()->Bitmap();
  // The last column and row are stored, since CopyClip adds the 1 back: a 256 wide picture gives 0
  // to 255. This replaces the area of an earlier snapshot.
  FStroke.ClipRect = TRect(0, 0, B->GetWidth() - 1, B->GetHeight() - 1);
  FStroke.ClipCopyMode = cmSrcCopy;
  SetClip(clWhite);
  CopyClip();
}

// Copies from the picture into the clip. Unlike CopyClip it uses the given rectangle, leaves
// FStroke.ClipRect alone and takes over the picture's pixel format.
void TKxDrawImage::PutClip(const TRect& Rc) {
  TRect R = Normal(Rc);
  Integer W = R.Right - R.Left + 1, H = R.Bottom - R.Top + 1;
  FClip->SetSize(W, H);
  FClip->SetPixelFormat(Picture()->Bitmap()->GetPixelFormat());
  FClip->Canvas()->SetCopyMode(cmSrcCopy);
  FClip->Canvas()->CopyRect(TRect(0, 0, W, H), DrawCanvas(), TRect(R.Left, R.Top, R.Right + 1, R.Bottom + 1));
}

// ---------------------------------------------------------------------------
// Clip tools
// ---------------------------------------------------------------------------
void drawimage::DottedRect(TCanvas* C, const TPoint& A, const TPoint& B) {
  // The pen mode is the caller's: under pmNotXor a second call with the same corners removes the
  // rectangle. The style is left solid.
  C->Pen()->SetStyle(psDot);
  C->Rectangle(A.X, A.Y, B.X, B.Y);
  C->Pen()->SetStyle(psSolid);
}

bool TKxDrawImage::ClipToolPress(Integer X, Integer Y, TShiftState) {
  TCanvas* C = DrawCanvas();
  if (FShape == "rangemove" || FShape == "rangesmear") {
    // The clip becomes the inverted area and is then XORed onto the picture. A byte 0x30 is stored
    // as 0xCF, and on white 0xFF XOR 0xCF shows 0x30 again. Because XOR undoes itself, a second
    // copy at the same place restores what was below.
    FStroke.ClipCopyMode = cmSrcInvert;
    SetClip(clWhite);
    CopyClip();
    C->SetCopyMode(cmSrcInvert);
    C->CopyRect(TRect(X, Y, X + FClip->GetWidth(), Y + FClip->GetHeight()), FClip->Canvas(),
                TRect(0, 0, FClip->GetWidth(), FClip->GetHeight()));
    return true;
  }
  if (FShape == "snapshot") {
    // The band needs a clear brush, or it would fill its inside, and a thin pen. Style and width
    // are kept for the release to put back.
    FStroke.SnapshotBrushStyle = C->Brush()->GetStyle();
    C->Brush()->SetStyle(bsClear);
    FStroke.SnapshotPenWidth = C->Pen()->GetWidth();
    C->Pen()->SetWidth(1);
    return true;
  }
  return false;
}

bool TKxDrawImage::ClipToolMove(Integer X, Integer Y, TShiftState Shift) {
  TCanvas* C = DrawCanvas();
  const TPoint O = FStroke.Origin, L = FStroke.Last;
  if (FShape == "snapshot") {
    C->Pen()->SetMode(pmNotXor);
    DottedRect(C, O, L);
    DottedRect(C, O, TPoint(X, Y));
    return true;
  }
  if (FShape == "paste") {
    if (Shift.Contains(ssShift)) {
      // The source is the picture itself, not FClip, so with Shift held each move stamps the area
      // as it looks now.
      TRect R = Normal(FStroke.ClipRect);
      C->SetCopyMode(cmSrcCopy);
      C->CopyRect(TRect(X, Y, X + R.Right - R.Left + 1, Y + R.Bottom - R.Top + 1), C,
                  TRect(R.Left, R.Top, R.Right + 1, R.Bottom + 1));
    }
    return true;
  }
  if (FShape == "rangemove" || FShape == "rangesmear") {
    C->SetCopyMode(cmSrcInvert);
    const TRect Src(0, 0, FClip->GetWidth(), FClip->GetHeight());
    // Copying again at the last place takes the range off there. The smear skips this and so
    // leaves a trail of copies.
    if (FShape == "rangemove")
      C->CopyRect(TRect(L.X, L.Y, L.X + Src.Right, L.Y + Src.Bottom), FClip->Canvas(), Src);
    C->CopyRect(TRect(X, Y, X + Src.Right, Y + Src.Bottom), FClip->Canvas(), Src);
    FStroke.Last = TPoint(X, Y);
    return true;
  }
  return false;
}

bool TKxDrawImage::ClipToolRelease(Integer X, Integer Y, TShiftState Shift) {
  TCanvas* C = DrawCanvas();
  if (FShape == "snapshot") {
    C->Pen()->SetMode(pmNotXor);
    // The band is erased at Last, where the last move drew it, while the clip area runs to the
    // release point.
    DottedRect(C, FStroke.Origin, FStroke.Last);
    FStroke.ClipRect = TRect(FStroke.Origin.X, FStroke.Origin.Y, X, Y);
    C->Brush()->SetStyle(FStroke.SnapshotBrushStyle);
    C->Pen()->SetWidth(FStroke.SnapshotPenWidth);
    FShape = String();
    return true;
  }
  if (FShape == "paste") {
    TRect R = Normal(FStroke.ClipRect);
    C->SetCopyMode(cmSrcCopy);
    C->CopyRect(TRect(X, Y, X + R.Right - R.Left + 1, Y + R.Bottom - R.Top + 1), C,
                TRect(R.Left, R.Top, R.Right + 1, R.Bottom + 1));
    return true;
  }
  if (FShape == "pastecolor" || FShape == "pastecolorx") {
    // Set afresh because a range tool leaves cmSrcInvert behind, which would give an inverted
    // clip.
    FStroke.ClipCopyMode = cmSrcCopy;
    SetClip(clWhite);
    CopyClip();
    if (FShape == "pastecolor")
      TKxPaintFX::ExtractColor(FClip, C->Brush()->GetColor());
    else
      TKxPaintFX::ExcludeColor(FClip, C->Brush()->GetColor());
    C->Draw(X, Y, FClip);
    FClip->SetTransparent(false);
    return true;
  }
  if (FShape == "transcopy") {
    FStroke.ClipCopyMode = cmSrcCopy;
    SetClip(clWhite);
    CopyClip();
    const Integer W = FClip->GetWidth(), H = FClip->GetHeight();
    // BrushCopy puts the canvas brush in place of the pixels that have TransparentCopyColor.
    C->BrushCopy(TRect(X, Y, X + W, Y + H), FClip, TRect(0, 0, W, H), FStroke.TransparentCopyColor);
    FStroke.Active = false;
    return true;
  }
  if (FShape == "paintpick") {
    // Off the picture there is no colour to pick: the tool waits for a
    // release on it. The mix takes its two samples from the picture.
    TBitmap* Pic = Picture()->Bitmap();
    if (X < 0 || Y < 0 || X >= Pic->GetWidth() || Y >= Pic->GetHeight()) return true;
    // With Alt the colour is the mean of the pixels 5 to the left and right, held inside the
    // picture: at X = 2 the columns are 0 and 7.
    if (!Shift.Contains(ssAlt))
      C->Brush()->SetColor(C->GetPixel(X, Y));
    else
      C->Brush()->SetColor(MixColors(C->GetPixel(std::max(X - 5, 0), Y),
                                     C->GetPixel(std::min(X + 5, Pic->GetWidth() - 1), Y)));
    FShape = String();
    // Only noted here; MouseUp reports the colour when its own work is done.
    FPicked = true;
    return true;
  }
  // The last XOR copy stays as the result, so there is nothing to draw, but the release must not
  // reach the other tools.
  return FShape == "rangemove" || FShape == "rangesmear";
}

}  // namespace kx
