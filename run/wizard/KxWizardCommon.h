// Types, texts, the error class and the drawing routines shared by the
// wizard control, its pages and its route maps.
#pragma once

#include "vcl/Controls.h"

namespace kx {
using namespace vcl;

enum TKxWizardButtonKind { bkStart, bkLast, bkBack, bkNext, bkFinish, bkCancel, bkHelp };
VCL_DECLARE_ENUM(TKxWizardButtonKind)
using TKxWizardButtonSet = Set<TKxWizardButtonKind>;
VCL_DECLARE_SET(TKxWizardButtonSet)

enum TKxWizardFrameStyle { fsWindows, fsNone, fsFlat, fsGroove, fsBump, fsLowered, fsRaised };
VCL_DECLARE_ENUM(TKxWizardFrameStyle)
enum TKxWizardImageAlignment { iaLeft, iaRight, iaCenter, iaStretch };
VCL_DECLARE_ENUM(TKxWizardImageAlignment)
enum TKxWizardImageLayout { ilTop, ilBottom, ilCenter, ilStretch, ilTile };
VCL_DECLARE_ENUM(TKxWizardImageLayout)

// The framework's alignments the wizard uses: alTop..alRight for a route
// map, alLeft/alRight for a button's side and a watermark.
using TKxWizardAlign = TAlign;
using TKxWizardLeftRight = TAlign;
using TKxWizardImageLeftRight = TKxWizardImageAlignment;  // iaLeft or iaRight

VCL_DECLARE_EXCEPTION(EKxWizardError, Exception)

extern const char* const RsTitle;
extern const char* const RsSubtitle;
extern const char* const RsWelcome;
extern const char* const RsFirstButtonCaption;
extern const char* const RsLastButtonCaption;
extern const char* const RsBackButtonCaption;
extern const char* const RsNextButtonCaption;
extern const char* const RsFinishButtonCaption;
extern const char* const RsCancelButtonCaption;
extern const char* const RsHelpButtonCaption;
extern const char* const RsEInvalidWizardPage;
extern const char* const RsETilingError;
extern const char* const RsEInvalidParentControl;
extern const char* const RsBackTo;
extern const char* const RsActiveStepFormat;
extern const char* const RsNextStep;

// Lines along the chosen edges (akLeft..akBottom) of R: left and top in
// UpperLeft, right and bottom in LowerRight. Returns R shrunk by one pixel
// on each drawn side.
TRect KxWizardDrawEdges(TCanvas* ACanvas, TRect R, TColor UpperLeft, TColor LowerRight, TAnchors Edges);
// The frame of a style along the chosen edges; returns the inner rectangle.
TRect KxWizardDrawBorderEdges(TCanvas* ACanvas, TRect R, TKxWizardFrameStyle Style, TAnchors Edges);
// Draws Graphic placed in R by alignment and layout (ilTile tiles it; a
// graphic without size cannot be tiled: EKxWizardError).
void KxWizardDrawImage(TCanvas* ACanvas, TGraphic* Graphic, TRect R, TKxWizardImageAlignment Align,
                       TKxWizardImageLayout Layout);

}  // namespace kx
