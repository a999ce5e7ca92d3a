/*
 * Registers the wizard's enumerations, button set and error class with the framework, holds the
 * shared texts, and draws frames and pictures on a canvas the caller hands in. The styled frame
 * routine picks two colours and lets the plain one draw the lines, then returns what is left
 * inside. Drawing lines leaves the canvas pen changed, so a caller that needs its own pen must set
 * it again.
 */
#include "KxWizardCommon.h"

#include <memory>

#include "gfx/Graphics.h"

namespace kx {

VCL_ENUM(TKxWizardButtonKind, bkStart, bkLast, bkBack, bkNext, bkFinish, bkCancel, bkHelp)
VCL_SET(TKxWizardButtonSet, TKxWizardButtonKind)
VCL_ENUM(TKxWizardFrameStyle, fsWindows, fsNone, fsFlat, fsGroove, fsBump, fsLowered, fsRaised)
VCL_ENUM(TKxWizardImageAlignment, iaLeft, iaRight, iaCenter, iaStretch)
VCL_ENUM(TKxWizardImageLayout, ilTop, ilBottom, ilCenter, ilStretch, ilTile)
VCL_CLASS(EKxWizardError, Exception)

const char* const RsTitle = "Title";
const char* const RsSubtitle = "Subtitle";
const char* const RsWelcome = "Welcome";
const char* const RsFirstButtonCaption = "To &Start Page";
const char* const RsLastButtonCaption = "To &Last Page";
const char* const RsBackButtonCaption = "< &Back";
const char* const RsNextButtonCaption = "&Next >";
const char* const RsFinishButtonCaption = "&Finish";
const char* const RsCancelButtonCaption = "Cancel";
const char* const RsHelpButtonCaption = "&Help";
const char* const RsEInvalidWizardPage = "The pages belong to different wizards";
const char* const RsETilingError = "An image without width or height cannot be tiled";
const char* const RsEInvalidParentControl = "A route map can only be placed on a wizard or a wizard page";
const char* const RsBackTo = "Back to";
const char* const RsActiveStepFormat = "Step %d of %d";
const char* const RsNextStep = "Next Step";

TRect KxWizardDrawEdges(TCanvas* C, TRect R, TColor UpperLeft, TColor LowerRight, TAnchors Edges) {
  C->Pen()->SetStyle(psSolid);
  C->Pen()->SetMode(pmCopy);
  C->Pen()->SetWidth(1);
  C->Pen()->SetColor(UpperLeft);
  if (Edges.Contains(akLeft)) {
    C->MoveTo(R.Left, R.Top);
    C->LineTo(R.Left, R.Bottom);
  }
  if (Edges.Contains(akTop)) {
    C->MoveTo(R.Left, R.Top);
    C->LineTo(R.Right, R.Top);
  }
  // LineTo leaves out its end point, and R.Right and R.Bottom lie just outside the rectangle,
  // hence the - 1: for R from 0 to 10 the right line stands at x = 9. This colour comes second and
  // so wins in the shared corners.
  C->Pen()->SetColor(LowerRight);
  if (Edges.Contains(akRight)) {
    C->MoveTo(R.Right - 1, R.Top);
    C->LineTo(R.Right - 1, R.Bottom);
  }
  if (Edges.Contains(akBottom)) {
    C->MoveTo(R.Left, R.Bottom - 1);
    C->LineTo(R.Right, R.Bottom - 1);
  }
  if (Edges.Contains(akLeft)) ++R.Left;
  if (Edges.Contains(akTop)) ++R.Top;
  if (Edges.Contains(akRight)) --R.Right;
  if (Edges.Contains(akBottom)) --R.Bottom;
  return R;
}

TRect KxWizardDrawBorderEdges(TCanvas* C, TRect R, TKxWizardFrameStyle Style, TAnchors Edges) {
  TColor First = clBtnShadow, Second = clBtnHighlight;
  switch (Style) {
    case fsWindows:
    case fsNone: return R;
    case fsFlat: return KxWizardDrawEdges(C, R, clWindowFrame, clWindowFrame, Edges);
    case fsBump: First = clBtnHighlight, Second = clBtnShadow; break;
    case fsRaised: First = clBlack, Second = clBtnFace; break;
    default: break;  // groove and lowered
  }
  // Two one-pixel frames, shifted by one pixel, make up the relief. For R from 0 to 10, Second
  // falls on x = 1 and x = 9, First on x = 0 and x = 8.
  TRect Outer = R;
  Outer.Left += 1;
  Outer.Top += 1;
  KxWizardDrawEdges(C, Outer, Second, Second, Edges);
  TRect Inner = R;
  Inner.Right -= 1;
  Inner.Bottom -= 1;
  KxWizardDrawEdges(C, Inner, First, First, Edges);
  if (Edges.Contains(akLeft)) R.Left += 2;
  if (Edges.Contains(akTop)) R.Top += 2;
  if (Edges.Contains(akRight)) R.Right -= 2;
  if (Edges.Contains(akBottom)) R.Bottom -= 2;
  return R;
}

void KxWizardDrawImage(TCanvas* C, TGraphic* G, TRect R, TKxWizardImageAlignment Align,
                       TKxWizardImageLayout Layout) {
  if (!G) return;
  if (Layout == ilTile) {
    const Integer W = G->Width(), H = G->Height();
    // A step of zero would never end the tiling loops, so the size is tested first, even when R is
    // empty.
    if (W <= 0 || H <= 0) throw EKxWizardError(RsETilingError);
    if (R.Width() <= 0 || R.Height() <= 0) return;
    // Tiling into a bitmap of R's size cuts the outer tiles at R's edge: with R 100 wide and W 40,
    // tiles start at 0, 40 and 80, and the last shows 20 pixels.
    auto Tile = std::make_unique<TBitmap>(R.Width(), R.Height());
    Tile->Canvas()->Brush()->SetColor(C->Brush()->GetColor());
    Tile->Canvas()->FillRect(TRect(0, 0, R.Width(), R.Height()));
    for (Integer Y = 0; Y < R.Height(); Y += H)
      for (Integer X = 0; X < R.Width(); X += W) Tile->Canvas()->Draw(X, Y, G);
    C->Draw(R.Left, R.Top, Tile.get());
    return;
  }
  const Integer W = G->Width(), H = G->Height();
  Integer DX = 0, DY = 0;
  // For iaRight, R from 0 to 100 and W 40 give DX 60; R shrinks to 0..40 and is later shifted to
  // 60..100.
  if ((Align == iaRight || Align == iaCenter) && W < R.Width()) {
    DX = R.Width() - W;
    if (Align == iaCenter) DX /= 2;
    R.Right -= DX;
  }
  if ((Layout == ilBottom || Layout == ilCenter) && H < R.Height()) {
    DY = R.Height() - H;
    if (Layout == ilCenter) DY /= 2;
    R.Bottom -= DY;
  }
  if (Layout == ilTop && H < R.Height()) R.Bottom = R.Top + H;
  if (Align == iaLeft && W < R.Width()) R.Right = R.Left + W;
  OffsetRect(R, DX, DY);
  if (Align == iaStretch || Layout == ilStretch)
    C->StretchDraw(R, G);
  else
    C->Draw(R.Left, R.Top, G);
}

}  // namespace kx
