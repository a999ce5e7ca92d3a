// The paint image control: an image whose picture is drawn on with the mouse
// by the tool named in Shape, with whole-picture effects, a quick-backdrop
// generator and a preview window of its own.
#pragma once

#include <vector>

#include "KxPaintFX.h"
#include "vcl/StdCtrls.h"

namespace kx {

class TKxAirBrush;
class TPainterEffectsForm;
class TQuickPreviewForm;
class TPainterQBForm;

using TColorPicked = TEvent<void(TObject* Sender, TColor AColor)>;

// Styles of the stretch brushes.
enum TMorphBrush : Byte { mbVerBox, mbHorBox, mbVerOval, mbHorOval };
VCL_DECLARE_ENUM(TMorphBrush)

// What one stroke carries from event to event. Every control has its own.
struct TKxDrawStroke {
  TPoint Origin, Last;
  bool Active = false;
  TPenMode SavedPenMode = pmCopy;
  TColor DownPenColor = clBlack, DownBrushColor = clWhite;
  TPoint CloneSource;
  TRect ClipRect{0, 0, 256, 256};
  TCopyMode ClipCopyMode = cmSrcCopy;
  String SnapDirection = "none";
  Integer SnapThreshold = 5;
  TColor TransparentCopyColor = clWhite;
  TBrushStyle SnapshotBrushStyle = bsSolid;
  Integer SnapshotPenWidth = 1;
  Integer RoundRectCorner = 10;
  Integer SpiroTurns = 40;
  double SpiralFactor = 0.99;
  Integer SpiralStep = 1;
  TRect ZoomRect{0, 0, 50, 50};
  TPoint MoveDelta;  // the mouse's move since the previous event
  // Figure points.
  TPoint Bezier[4];
  TPoint Corner[5];
  TPoint ArcPts[4];
  std::vector<TPoint> Vertices;     // "polyline" / "Polygon": every vertex counted
  std::vector<TPoint> StarVertices; // "sym": one per arm
  bool BezierHold1 = false, BezierHold2 = false;
};

class TKxDrawImage : public TImage {
  VCL_DECLARE_CLASS(TKxDrawImage, TImage)
 public:
  explicit TKxDrawImage(TComponent* AOwner);
  ~TKxDrawImage() override;

  // The canvas the tools draw on: the picture's bitmap (a bitmap is made
  // when the picture holds none). Pen, brush and pen mode are the host's.
  TCanvas* DrawCanvas();
  // A white 256 x 256 picture, as the constructor makes; AutoSize on.
  void ResetPicture();

  const String& GetShape() const { return FShape; }
  void SetShape(const String& V) { FShape = V; }
  bool GetPolygonChecked() const { return FPolygonChecked; }
  void SetPolygonChecked(bool V) { FPolygonChecked = V; }
  // Stars, StarPoints and Blocks take 1 or more, Spirals 0 or more; others
  // raise EKxPaintFXError and keep the value.
  Integer GetStars() const { return FStars; }
  void SetStars(Integer V);
  Integer GetStarPoints() const { return FStarPoints; }
  void SetStarPoints(Integer V);
  Integer GetBlocks() const { return FBlocks; }
  void SetBlocks(Integer V);
  Integer GetSpirals() const { return FSpirals; }
  void SetSpirals(Integer V);
  TColorPicked OnColorPicked;

  TStringList* GetShapes() const { return FShapeList; }
  TKxAirBrush* GetAirBrush() const { return FAirBrush; }
  void SetAirBrush(TKxAirBrush* V);
  TKxPaintFX* GetTransformer() const { return FTransformer; }
  void SetTransformer(TKxPaintFX* V);
  TKxDrawStroke& Stroke() { return FStroke; }
  TBitmap* ClipBitmap() const { return FClip; }
  TPainterEffectsForm* EffectsForm() const { return FEffectsForm; }
  TQuickPreviewForm* PreviewForm() const { return FPreviewForm; }
  TPainterQBForm* BackdropForm() const { return FQBForm; }

  void EscapePaint(Integer X, Integer Y, TShiftState Shift);
  void ColorPicked(TColor AColor);
  void Effects();
  void Backgrounds();
  void Preview(TBitmap* ABitmap);
  void Trace();
  static Integer GetRed(TColor C);
  static Integer GetGreen(TColor C);
  static Integer GetBlue(TColor C);
  static TColor MixColors(TColor A, TColor B);

  // Clip bitmap routines: rectangles include their right and bottom edge.
  void SetClip(TColor AColor);
  void CopyClip();
  void ClipAll();
  void PutClip(const TRect& R);

  // Runs effect Index (0 .. 54) of the effects window on a copy of the
  // picture and shows the result in the preview window.
  void RunEffect(Integer Index);
  // The sine ramp of the "Split Light" effect.
  const Byte* SineRamp() const { return FSinPixs; }

 protected:
  void Loaded() override;
  // A tool window the host frees is let go of.
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

 private:
  void BuildShapeList();
  void FillSinPixs();
  void Repaint24();
  // Per family: the press, move and release actions; each answers whether
  // the name was one of its tools.
  bool ClipToolPress(Integer X, Integer Y, TShiftState Shift);
  bool ClipToolMove(Integer X, Integer Y, TShiftState Shift);
  bool ClipToolRelease(Integer X, Integer Y, TShiftState Shift);
  bool FigurePress(Integer X, Integer Y, TShiftState Shift);
  bool FigureMove(Integer X, Integer Y, TShiftState Shift);
  bool FigureRelease(Integer X, Integer Y, TShiftState Shift);
  bool FillPress(Integer X, Integer Y, TShiftState Shift);
  bool FillMove(Integer X, Integer Y, TShiftState Shift);
  bool FillRelease(Integer X, Integer Y, TShiftState Shift);
  bool BrushPress(Integer X, Integer Y, TShiftState Shift);
  bool BrushMove(Integer X, Integer Y, TShiftState Shift);
  bool BrushRelease(Integer X, Integer Y, TShiftState Shift);

  Byte FSinPixs[256];
  String FShape = "line";
  TStringList* FShapeList = nullptr;
  TBitmap* FZoomSnapshot = nullptr;
  TKxAirBrush* FAirBrush = nullptr;
  bool FPolygonChecked = false;
  Integer FBlocks = 32, FStars = 1, FStarPoints = 5, FSpirals = 3;
  TBitmap* FClip = nullptr;
  TKxPaintFX* FTransformer = nullptr;
  TKxDrawStroke FStroke;
  TPainterEffectsForm* FEffectsForm = nullptr;
  TQuickPreviewForm* FPreviewForm = nullptr;
  TPainterQBForm* FQBForm = nullptr;
  // A colour picked by this release, reported once the release is done.
  bool FPicked = false;
};

}  // namespace kx
