// The figure and line tools of the paint image control: rubber-band and
// multi-click figures, vertex figures, generated outlines, freehand and
// mirrored strokes, graded strokes, spray and flood fill.
#include <algorithm>
#include <cmath>

#include "KxBrennConst.h"
#include "KxDrawImage.h"
#include "KxDrawImage.internal.h"
#include "SysUtils.h"
#include "vcl/Dialogs.h"

namespace kx {

using namespace drawimage;

namespace {

// Keeps a difference at least 0.001 away from zero without changing its sign; zero itself counts
// as positive.
void SafeDelta(double& D) {
  if (D >= 0 && D < 0.001) D = 0.001;
  else if (D < 0 && D > -0.001) D = -0.001;
}

// Goes through polar coordinates and rounds to whole pixels. As Y grows downwards, a positive
// angle turns clockwise on screen: (100, 0) around (0, 0) by a quarter turn gives (0, 100).
// Repeated turns add up their rounding.
TPoint Rotate(const TPoint& C, const TPoint& P, double Angle) {
  double DX = P.X - C.X, DY = P.Y - C.Y;
  SafeDelta(DX);
  double R = std::sqrt(DX * DX + DY * DY), A = std::atan2(DY, DX);
  return TPoint(RoundEven(C.X + R * std::cos(A + Angle)), RoundEven(C.Y + R * std::sin(A + Angle)));
}

// Moves P along its ray from C to F times the distance: around (0, 0), (30, 40) with F = 0.5 gives
// (15, 20). A factor above 1 moves it outwards.
TPoint ReduceVector(const TPoint& C, const TPoint& P, double F) {
  double DX = P.X - C.X, DY = P.Y - C.Y;
  SafeDelta(DX);
  double R = std::sqrt(DX * DX + DY * DY), A = std::atan2(DY, DX);
  return TPoint(RoundEven(C.X + F * R * std::cos(A)), RoundEven(C.Y + F * R * std::sin(A)));
}

TPoint Add(const TPoint& A, const TPoint& B) { return TPoint(A.X + B.X, A.Y + B.Y); }
TPoint Sub(const TPoint& A, const TPoint& B) { return TPoint(A.X - B.X, A.Y - B.Y); }

void Line(TCanvas* C, const TPoint& A, const TPoint& B) {
  C->MoveTo(A.X, A.Y);
  C->LineTo(B.X, B.Y);
}

// P must point to four points: start, two control points and end.
void DrawBezier(TCanvas* C, const TPoint* P) { C->PolyBezier({P[0], P[1], P[2], P[3]}); }

// Cp[0] to Cp[3] are the front face in order around it, and Cp[4] is where the third corner lies
// on the back face. With Cp[2] = (100, 100) and Cp[4] = (130, 80) the depth is (30, -20). Its
// direction selects which back edges are visible, and the hidden ones are not drawn.
void DrawCube(TCanvas* C, const TPoint* Cp) {
  const TPoint &C1 = Cp[0], &C2 = Cp[1], &C3 = Cp[2], &C4 = Cp[3];
  C->Polyline({C1, C2, C3, C4, C1});
  const TPoint D = Sub(Cp[4], C3);
  if (D.X >= 0 && D.Y <= 0) {
    C->Polyline({C1, Add(C1, D), Add(C2, D), Add(C3, D), C3});
    Line(C, C2, Add(C2, D));
  } else if (D.X >= 0 && D.Y > 0) {
    C->Polyline({C2, Add(C2, D), Add(C3, D), Add(C4, D), C4});
    Line(C, C3, Add(C3, D));
  } else if (D.X < 0 && D.Y > 0) {
    C->Polyline({C1, Add(C1, D), Add(C4, D), Add(C3, D), C3});
    Line(C, C4, Add(C4, D));
  } else if (D.X < 0 && D.Y < 0) {
    C->Polyline({C2, Add(C2, D), Add(C1, D), Add(C4, D), C4});
    Line(C, C1, Add(C1, D));
  }
}

// The kind of rubber band a figure drags.
enum class TBand { None, Line, Rect, RoundRect, Ellipse, Dotted };

// Only the first stage of a figure has a band here. Stage names such as "triangle1" or "cube1"
// give None and reach their own branches in FigureMove.
TBand BandOf(const String& S) {
  if (S == "line" || S == "rotateText" || S == "triangle" || S == "skewrect" || S == "Star" || S == "spiral" ||
      S == "Spiro" || S == "cone" || S == "decobar")
    return TBand::Line;
  if (S == "rectangle" || S == "maze" || S == "cube") return TBand::Rect;
  if (S == "roundrect") return TBand::RoundRect;
  if (S == "ellipse" || S == "globe" || S == "chord" || S == "arc" || S == "pie" || S == "decooval")
    return TBand::Ellipse;
  if (S == "bars" || S == "border") return TBand::Dotted;
  return TBand::None;
}

// Draws in the current pen mode. FigureMove sets pmNotXor first, so the same call repeated with
// the same points removes the band.
void DrawBand(TCanvas* C, TBand B, const TPoint& O, const TPoint& P, Integer Corner) {
  switch (B) {
    case TBand::Line: Line(C, O, P); break;
    case TBand::Rect: C->Rectangle(O.X, O.Y, P.X, P.Y); break;
    case TBand::RoundRect: C->RoundRect(O.X, O.Y, P.X, P.Y, Corner, Corner); break;
    case TBand::Ellipse: C->Ellipse(O.X, O.Y, P.X, P.Y); break;
    case TBand::Dotted: DottedRect(C, O, P); break;
    case TBand::None: break;
  }
}

// Limits the value before the cast, because a bare cast to a byte would wrap 256 to 0.
Byte ClampByte(double V) { return Byte(std::clamp<Integer>(RoundEven(V), 0, 255)); }

}  // namespace

bool TKxDrawImage::FigurePress(Integer X, Integer Y, TShiftState) {
  TCanvas* C = DrawCanvas();
  TKxDrawStroke& S = FStroke;
  if (FShape == "sym") {
    // The strokes are repeated around the centre of the picture. The press point is the first
    // vertex and each further one is the previous turned by one step, 60 degrees for six points.
    // SetStarPoints refuses values below 1, so index 0 exists.
    const TPoint M(Picture()->Bitmap()->GetWidth() / 2, Picture()->Bitmap()->GetHeight() / 2);
    const double Step = 2 * M_PI / FStarPoints;
    S.StarVertices.assign(size_t(FStarPoints), TPoint());
    S.StarVertices[0] = TPoint(X, Y);
    for (size_t I = 1; I < S.StarVertices.size(); ++I) S.StarVertices[I] = Rotate(M, S.StarVertices[I - 1], Step);
    return true;
  }
  if (FShape == "chord3" || FShape == "pie3" || FShape == "arc3") {
    // The third stage means the figure is finished. Cutting off the digit turns "chord3" into
    // "chord", so this press already starts a new one from the origin MouseDown has set.
    FShape = FShape.substr(0, FShape.size() - 1);
    return true;
  }
  if (FShape == "bezier3") { FShape = "bezier"; return true; }
  if (FShape == "skewrect2") { FShape = "skewrect"; return true; }
  if (FShape == "triangle2") { FShape = "triangle"; return true; }
  if (FShape == "cube2") { FShape = "cube"; return true; }
  if (FShape == "bezier1" || FShape == "bezier2") {
    // The curve is already on the picture from the stage before. Drawing it once more removes it,
    // then the control point moves to the pointer and the new curve is drawn.
    C->Pen()->SetMode(pmNotXor);
    DrawBezier(C, S.Bezier);
    S.Bezier[FShape == "bezier1" ? 1 : 2] = TPoint(X, Y);
    DrawBezier(C, S.Bezier);
    return true;
  }
  return false;
}

bool TKxDrawImage::FigureMove(Integer X, Integer Y, TShiftState Shift) {
  TCanvas* C = DrawCanvas();
  TKxDrawStroke& S = FStroke;
  const TPoint O = S.Origin, L = S.Last, P(X, Y);
  // The mirrored strokes are reflected within the control's width and height, while Blocks and sym
  // measure the picture's bitmap.
  const Integer W = GetWidth(), H = GetHeight();
  const TBand B = BandOf(FShape);
  if (B != TBand::None) {
    C->Pen()->SetMode(pmNotXor);
    // The first call takes away the band of the previous move and the second draws the new one.
    // Changing the order of the points or the corner size between them would leave marks behind.
    DrawBand(C, B, O, L, S.RoundRectCorner);
    DrawBand(C, B, O, P, S.RoundRectCorner);
    S.Last = P;
    return true;
  }
  if (FShape == "Blocks") {
    // With a picture 256 wide and 10 blocks a cell is 25 wide, and X = 130 falls in cell 5, from
    // 125 to 150. More blocks than pixels would give a cell size of 0 and a division by zero, and
    // a negative position would be truncated into the first cell, so both are skipped.
    const Integer CW = Picture()->Bitmap()->GetWidth() / FBlocks, CH = Picture()->Bitmap()->GetHeight() / FBlocks;
    if (CW > 0 && CH > 0 && X >= 0 && Y >= 0)
      C->FillRect(TRect(CW * (X / CW), CH * (Y / CH), CW * (X / CW + 1), CH * (Y / CH) + CH));
    return true;
  }
  if (FShape == "triangle1" || FShape == "skewrect1") {
    const bool Tri = FShape == "triangle1";
    auto Path = [&]() {
      if (Tri) C->Polyline({S.Corner[0], S.Corner[1], S.Corner[2], S.Corner[0]});
      else C->Polyline({S.Corner[0], S.Corner[1], S.Corner[2], S.Corner[3], S.Corner[0]});
    };
    C->Pen()->SetMode(pmNotXor);
    Path();
    S.Corner[2] = P;
    // The fourth corner completes a parallelogram: (0, 0), (100, 0) and (130, 50) give (30, 50).
    if (!Tri) S.Corner[3] = Sub(Add(S.Corner[2], S.Corner[0]), S.Corner[1]);
    Path();
    return true;
  }
  if (FShape == "cube1") {
    C->Pen()->SetMode(pmNotXor);
    DrawCube(C, S.Corner);
    // Only the depth point follows the pointer; the front face stays as the first drag left it.
    S.Corner[4] = P;
    DrawCube(C, S.Corner);
    return true;
  }
  if (FShape == "bezier") {
    C->Pen()->SetMode(pmNotXor);
    // With each control point on an end point the curve is a straight line. The next two stages
    // pull the control points away one at a time.
    S.Bezier[0] = S.Bezier[1] = O;
    S.Bezier[2] = S.Bezier[3] = L;
    DrawBezier(C, S.Bezier);
    S.Bezier[2] = S.Bezier[3] = P;
    DrawBezier(C, S.Bezier);
    return true;
  }
  if (FShape == "bezier1" || FShape == "bezier2") {
    C->Pen()->SetMode(pmNotXor);
    DrawBezier(C, S.Bezier);
    S.Bezier[FShape == "bezier1" ? 1 : 2] = P;
    DrawBezier(C, S.Bezier);
    return true;
  }
  if (FShape == "polyline" || FShape == "Polygon") {
    C->Pen()->SetMode(pmNotXor);
    // Each press sets Origin, so the band runs from the latest vertex to the pointer.
    Line(C, O, L);
    Line(C, O, P);
    return true;
  }
  if (FShape == "polybezier") {
    C->Pen()->SetMode(pmNotXor);
    TPoint* Bz = S.Bezier;
    // A control point that is not held sits at a corner of the box spanned by the ends: from (10,
    // 10) to (50, 80) they are (10, 80) and (50, 10).
    auto Corners = [&]() {
      if (!S.BezierHold1) Bz[1] = TPoint(Bz[0].X, Bz[3].Y);
      if (!S.BezierHold2) Bz[2] = TPoint(Bz[3].X, Bz[0].Y);
    };
    Bz[0] = O;
    // Rebuilds the curve of the previous move in order to erase it. This has to happen before Ctrl
    // or Shift moves a control point, or the old curve could no longer be found.
    Bz[3] = L;
    Corners();
    DrawBezier(C, Bz);
    Bz[3] = P;
    // Once held, a control point keeps its place on later moves without the key; EscapePaint lets
    // go of both.
    if (Shift.Contains(ssCtrl)) {
      S.BezierHold1 = true;
      Bz[1] = P;
    }
    if (Shift.Contains(ssShift)) {
      S.BezierHold2 = true;
      Bz[2] = P;
    }
    Corners();
    DrawBezier(C, Bz);
    return true;
  }
  if (FShape == "sym") {
    const TPoint M(Picture()->Bitmap()->GetWidth() / 2, Picture()->Bitmap()->GetHeight() / 2);
    const double Step = 2 * M_PI / FStarPoints;
    TPoint Q = P;
    // Every vertex draws from its own last position to the pointer turned by its share of the
    // circle, then remembers that point as the start of the next move.
    for (TPoint& V : S.StarVertices) {
      Line(C, V, Q);
      V = Q;
      Q = Rotate(M, Q, Step);
    }
    return true;
  }
  if (FShape == "freehand" || FShape == "Waveline" || FShape == "fastWaveline" || FShape == "colorWaveline" ||
      FShape == "mixbrush") {
    // Continues from the canvas pen position, which MouseDown put at the press point.
    C->LineTo(X, Y);
    return true;
  }
  if (FShape == "borderWaveline") {
    Line(C, L, P);
    // A copy is drawn with both of its ends, because the canvas keeps just one pen position. Point
    // (40, 30) in a 256 by 256 control is mirrored to (216, 226).
    Line(C, TPoint(W - L.X, H - L.Y), TPoint(W - X, H - Y));
    return true;
  }
  if (FShape == "vmirror") {
    Line(C, TPoint(W - L.X, L.Y), TPoint(W - X, Y));
    Line(C, L, P);
    return true;
  }
  if (FShape == "hmirror") {
    Line(C, TPoint(L.X, H - L.Y), TPoint(X, H - Y));
    Line(C, L, P);
    return true;
  }
  if (FShape == "cmirror") {
    Line(C, TPoint(W - L.X, H - L.Y), TPoint(W - X, H - Y));
    Line(C, L, P);
    return true;
  }
  if (FShape == "mirror4") {
    Line(C, TPoint(W - L.X, H - L.Y), TPoint(W - X, H - Y));
    Line(C, TPoint(W - L.X, L.Y), TPoint(W - X, Y));
    Line(C, TPoint(L.X, H - L.Y), TPoint(X, H - Y));
    Line(C, L, P);
    return true;
  }
  if (FShape == "decoline") {
    // The plain line is drawn first, then one twice as wide that keeps only the bits of the
    // picture not set in the pen. A red pen on white thus gives a black core with a cyan rim. The
    // width is restored here, since the next move doubles it again.
    const Integer PW = C->Pen()->GetWidth();
    C->Pen()->SetColor(S.DownPenColor);
    C->Pen()->SetMode(pmCopy);
    Line(C, L, P);
    C->Pen()->SetWidth(2 * PW);
    C->Pen()->SetMode(pmMaskNotPen);
    Line(C, L, P);
    C->Pen()->SetWidth(PW);
    C->Pen()->SetMode(pmCopy);
    C->Pen()->SetMode(S.SavedPenMode);
    return true;
  }
  if (FShape == "spray") {
    const TColor Col = C->Brush()->GetColor();
    for (int I = 0; I < 10; ++I) {
      // Offsets run from -15 to 14, so each move scatters ten dots over a 30 pixel square around
      // the pointer.
      const Integer DX = Random(30) - 15;
      const Integer DY = Random(30) - 15;
      C->SetPixel(X + DX, Y + DY, Col);
    }
    return true;
  }
  if (FShape == "sline") {
    // The first move decides by the longer way from the origin; a tie gives "h".
    if (S.SnapDirection == "none") S.SnapDirection = std::abs(X - O.X) < std::abs(Y - O.Y) ? "v" : "h";
    // One after the other: a jump far across both ways turns back to "h".
    if (S.SnapDirection == "h" && std::abs(Y - L.Y) > S.SnapThreshold) S.SnapDirection = "v";
    // The threshold is compared with the jump since the last event, not with the whole way: at a
    // threshold of 10, a single move of 12 pixels across turns the line, but several of 4 do not.
    if (S.SnapDirection == "v" && std::abs(X - L.X) > S.SnapThreshold) S.SnapDirection = "h";
    if (S.SnapDirection == "h") C->LineTo(X, L.Y);
    else C->LineTo(L.X, Y);
    return true;
  }
  return false;
}

// The spirograph of the circle through A around the picture's centre and
// the wheel of radius |B - A| rolling on it.
static void DrawSpiro(TCanvas* C, Integer PW, Integer PH, Integer Turns, const TPoint& A, const TPoint& B) {
  const Integer CX = PW / 2, CY = PH / 2;
  // The halves are compared, since only the centre matters below: sides of 256 and 257 both give
  // 128.
  if (CX != CY) {
    ShowMessage(RsImageMustBeSquare);
    return;
  }
  const Integer R1 = RoundEven(std::sqrt(double(A.X - CX) * (A.X - CX) + double(A.Y - CY) * (A.Y - CY)));
  const Integer R2 = RoundEven(std::sqrt(double(B.X - A.X) * (B.X - A.X) + double(B.Y - A.Y) * (B.Y - A.Y)));
  // The curve reaches R1 + R2 from the centre at most, so this keeps it within the picture.
  if (R1 + R2 > CX) {
    ShowMessage(RsSumOfRadiTolarge);
    return;
  }
  // The lower limit also keeps R1, the divisor below, away from zero.
  if (R1 < 5 || R2 < 5) {
    ShowMessage(Format(RsBothRadiMustBeGr, {5}));
    return;
  }
  // The wheel's angle A1 advances 10 degrees a step, and its centre advances in the ratio of the
  // radii: R1 = 60 and R2 = 30 give 5 degrees, so one trip around the circle takes 72 steps, or
  // two of the given turns.
  const double S1 = M_PI / 18, S2 = (double(R2) / R1) * S1;
  double A1 = 0, A2 = 0;
  C->MoveTo(CX + R1 + R2, CY);
  for (Integer I = 0; I < Turns * 36; ++I) {
    C->LineTo(RoundEven(CX + R1 * std::cos(A2) + R2 * std::cos(A1)), RoundEven(CY + R1 * std::sin(A2) + R2 * std::sin(A1)));
    A1 += S1;
    A2 += S2;
  }
}

bool TKxDrawImage::FigureRelease(Integer X, Integer Y, TShiftState Shift) {
  TCanvas* C = DrawCanvas();
  TKxDrawStroke& S = FStroke;
  const TPoint O = S.Origin, L = S.Last, P(X, Y);
  // If the user's own pen mode is pmNotXor, the band left by the last move already is the finished
  // figure and drawing it once more would erase it. Most branches below therefore skip the final
  // outline in that case.
  const bool Xor = S.SavedPenMode == pmNotXor;
  const Integer PW = Picture()->Bitmap()->GetWidth(), PH = Picture()->Bitmap()->GetHeight();
  const Integer W = GetWidth(), H = GetHeight();
  // Draws FStars - 1 smaller figures inside the outer one. From (0, 0) to (100, 60) with 5 stars
  // the step is (10, 6), so the first runs from (10, 6) to (90, 54) and the last from (40, 24) to
  // (60, 36).
  auto Concentric = [&](auto Draw) {
    if (FStars <= 1) return;
    const Integer DX = ((X - O.X) / 2) / FStars, DY = ((Y - O.Y) / 2) / FStars;
    for (Integer I = 1; I < FStars; ++I) Draw(O.X + I * DX, O.Y + I * DY, X - I * DX, Y - I * DY);
  };
  if (FShape == "line") {
    C->MoveTo(O.X, O.Y);
    if (!Xor) C->LineTo(X, Y);
    return true;
  }
  if (FShape == "rotateText") return true;
  if (FShape == "rectangle" || FShape == "roundrect" || FShape == "ellipse") {
    const Integer K = S.RoundRectCorner;
    auto Draw = [&](Integer A, Integer B, Integer Cc, Integer D) {
      if (FShape == "rectangle") C->Rectangle(A, B, Cc, D);
      else if (FShape == "roundrect") C->RoundRect(A, B, Cc, D, K, K);
      else C->Ellipse(A, B, Cc, D);
    };
    if (!Xor) Draw(O.X, O.Y, X, Y);
    Concentric(Draw);
    return true;
  }
  if (FShape == "maze") {
    if (!Xor) C->Rectangle(O.X, O.Y, X, Y);
    // Each pass is a closed four-sided figure with one corner on each side of the rectangle,
    // shifted by a tenth per pass. On the tenth pass the corners meet those of the rectangle if
    // its sides divide by ten.
    const Integer DX = (X - O.X) / 10, DY = (Y - O.Y) / 10;
    for (Integer I = 1; I <= 10; ++I) {
      const TPoint A(O.X + I * DX, Y);
      C->Polyline({A, TPoint(X, Y - I * DY), TPoint(X - I * DX, O.Y), TPoint(O.X, O.Y + I * DY), A});
    }
    return true;
  }
  if (FShape == "globe") {
    if (!Xor) C->Ellipse(O.X, O.Y, X, Y);
    for (Integer I = 1; I <= 10; ++I) {
      // Each pass narrows one ellipse from the sides and flattens another from top and bottom. At
      // a width of 200 the inset grows by 10, so the tenth ellipse has shrunk to the middle line.
      // The division comes first, so below 20 pixels there is no inset.
      const Integer TX = ((X - O.X) / 20) * I, TY = ((Y - O.Y) / 20) * I;
      C->Ellipse(O.X + TX, O.Y, X - TX, Y);
      C->Ellipse(O.X, O.Y + TY, X, Y - TY);
    }
    return true;
  }
  if (FShape == "bars" || FShape == "border") {
    C->Pen()->SetMode(pmNotXor);
    DottedRect(C, O, L);
    if (FShape == "bars") {
      // A bar that starts or ends within 10 pixels of the control's edge is extended to that edge.
      // It spans the full width wherever the drag lies.
      const Integer Top = O.Y < 10 ? 0 : O.Y;
      const Integer Bottom = Y > H - 10 ? H : Y;
      C->FillRect(TRect(0, Top, W, Bottom));
    } else {
      // The length of the drag gives the thickness, not the place: 20 pixels across and 15 down
      // give strips 20 wide at the sides and 15 high at top and bottom.
      C->FillRect(TRect(0, 0, W, Y - O.Y));
      C->FillRect(TRect(0, H + O.Y - Y, W, H));
      C->FillRect(TRect(0, 0, X - O.X, H));
      C->FillRect(TRect(W + O.X - X, 0, W, H));
    }
    return true;
  }
  if (FShape == "Blocks") {
    // The cell is filled on release too, so a click without a move also paints one.
    const Integer CW = PW / FBlocks, CH = PH / FBlocks;
    if (CW > 0 && CH > 0 && X >= 0 && Y >= 0)
      C->FillRect(TRect(CW * (X / CW), CH * (Y / CH), CW * (X / CW + 1), CH * (Y / CH) + CH));
    return true;
  }
  // Multi-click figures: later stages first.
  for (const char* Base : {"chord", "arc", "pie"}) {
    const String B = Base;
    // The third release supplies the end of the arc, and only now are all four points known and
    // the figure drawn. The first drag gave the bounding box and the second release the start of
    // the arc.
    if (FShape == B + "2") {
      S.ArcPts[3] = P;
      FShape = B + "3";
      const TPoint* A = S.ArcPts;
      if (B == "chord") C->Chord(A[0].X, A[0].Y, A[1].X, A[1].Y, A[2].X, A[2].Y, A[3].X, A[3].Y);
      else if (B == "arc") C->Arc(A[0].X, A[0].Y, A[1].X, A[1].Y, A[2].X, A[2].Y, A[3].X, A[3].Y);
      else C->Pie(A[0].X, A[0].Y, A[1].X, A[1].Y, A[2].X, A[2].Y, A[3].X, A[3].Y);
      return true;
    }
    if (FShape == B + "1") {
      S.ArcPts[2] = P;
      FShape = B + "2";
      return true;
    }
    if (FShape == B) {
      S.ArcPts[0] = O;
      S.ArcPts[1] = P;
      FShape = B + "1";
      return true;
    }
  }
  if (FShape == "triangle1") {
    if (!Xor) C->Polyline({S.Corner[0], S.Corner[1], S.Corner[2], S.Corner[0]});
    FShape = "triangle2";
    return true;
  }
  if (FShape == "skewrect1") {
    if (!Xor) C->Polyline({S.Corner[0], S.Corner[1], S.Corner[2], S.Corner[3], S.Corner[0]});
    FShape = "skewrect2";
    return true;
  }
  if (FShape == "triangle" || FShape == "skewrect") {
    C->MoveTo(O.X, O.Y);
    if (!Xor) C->LineTo(X, Y);
    // The third corner begins on top of the second, and for a skewed rectangle the fourth on the
    // first. That already fits the parallelogram rule in FigureMove, so the next drag unfolds the
    // figure from a line.
    S.Corner[0] = O;
    S.Corner[1] = P;
    S.Corner[2] = P;
    if (FShape == "triangle") {
      FShape = "triangle1";
    } else {
      S.Corner[3] = S.Corner[0];
      FShape = "skewrect1";
    }
    return true;
  }
  if (FShape == "cube1") {
    if (!Xor) DrawCube(C, S.Corner);
    FShape = "cube2";
    return true;
  }
  if (FShape == "cube") {
    // Corner 4 equals corner 2, which makes the depth zero: only the front face shows until the
    // next drag pulls the back face away.
    S.Corner[0] = O;
    S.Corner[2] = P;
    S.Corner[4] = P;
    S.Corner[1] = TPoint(X, O.Y);
    S.Corner[3] = TPoint(O.X, Y);
    DrawCube(C, S.Corner);
    FShape = "cube1";
    return true;
  }
  if (FShape == "bezier2") {
    C->MoveTo(O.X, O.Y);
    if (!Xor) {
      S.Bezier[2] = P;
      DrawBezier(C, S.Bezier);
    }
    // MouseUp sees this name right after and sets the tool back to "bezier".
    FShape = "bezier3";
    return true;
  }
  if (FShape == "bezier1") {
    FShape = "bezier2";
    return true;
  }
  if (FShape == "bezier") {
    FShape = "bezier1";
    return true;
  }
  if (FShape == "polyline" || FShape == "Polygon") {
    // The stroke stays active after the release, and the right button is what ends the figure in
    // EscapePaint.
    C->MoveTo(O.X, O.Y);
    if (!Xor) C->LineTo(X, Y);
    // Every vertex is kept: a long figure loses none of its clicks.
    S.Vertices.push_back(S.Vertices.empty() ? O : P);
    return true;
  }
  if (FShape == "Star") {
    C->Pen()->SetMode(pmNotXor);
    // Removes the guide line of the last move, then returns to the user's mode for the star
    // itself.
    Line(C, O, L);
    C->Pen()->SetMode(S.SavedPenMode);
    Integer K = 1;
    // K is how many points each edge moves on. Five points with K = 2 turn 144 degrees at a time
    // and give the crossing star, while K = 1 gives a plain polygon, used for other counts or when
    // PolygonChecked is set.
    if (!FPolygonChecked) {
      switch (FStarPoints) {
        case 5: K = 2; break;
        case 7: K = 3; break;
        case 9: K = 4; break;
        case 11: K = 5; break;
        default: K = 1;
      }
    }
    const double Step = 2.0 * K * M_PI / FStarPoints;
    std::vector<TPoint> V(static_cast<size_t>(FStarPoints));
    for (Integer U = 1; U <= FStars; ++U) {
      // Stars of growing size share the centre: for three of them the radius is one third, two
      // thirds and the whole drag.
      V[0] = ReduceVector(O, P, double(U) / FStars);
      for (size_t N = 1; N < V.size(); ++N) V[N] = Rotate(O, V[N - 1], Step);
      C->Polygon(V);
    }
    return true;
  }
  if (FShape == "spiral") {
    C->Pen()->SetMode(pmNotXor);
    Line(C, O, L);
    C->Pen()->SetMode(S.SavedPenMode);
    // Rotate and ReduceVector round to integers on every step. Working in hundredths of a pixel
    // keeps that error from bending the spiral.
    TPoint Q(100 * X, 100 * Y);
    const TPoint O100(100 * O.X, 100 * O.Y);
    for (Integer I = 0; I < FSpirals * 36; ++I) {
      // One step is SpiralStep times 10 degrees, so with 1 the 36 steps make a full turn;
      // SpiralFactor then changes the radius. The first segment starts at L, where the guide line
      // left the pen.
      Q = Rotate(O100, Q, S.SpiralStep * M_PI / 18);
      Q = ReduceVector(O100, Q, S.SpiralFactor);
      C->LineTo(Q.X / 100, Q.Y / 100);
    }
    return true;
  }
  if (FShape == "Spiro" || FShape == "cone") {
    C->MoveTo(O.X, O.Y);
    C->Pen()->SetMode(pmNotXor);
    C->LineTo(X, Y);
    C->Pen()->SetMode(S.SavedPenMode);
    if (FShape == "Spiro") {
      // The distance from the picture's centre to the press point becomes the fixed circle's
      // radius, and the length of the drag that of the wheel.
      DrawSpiro(C, PW, PH, S.SpiroTurns, O, P);
    } else {
      // A and B are a tenth of the half width at the top and bottom rim, measured from the middle
      // of the picture. With PW = 256 and O.X = 28, A is 10 and the rim runs from 28 to 228.
      const Integer Cc = PW / 2, A = (PW - 2 * O.X) / 20, B = (PW - 2 * X) / 20;
      for (Integer I = 0; I <= 10; ++I) {
        Line(C, TPoint(Cc + A * I, O.Y), TPoint(Cc + B * I, Y));
        Line(C, TPoint(Cc - A * I, O.Y), TPoint(Cc - B * I, Y));
      }
      Line(C, TPoint(Cc + 10 * A, O.Y), TPoint(Cc - 10 * A, O.Y));
      Line(C, TPoint(Cc + 10 * B, Y), TPoint(Cc - 10 * B, Y));
    }
    return true;
  }
  if (FShape == "floodfill") {
    // Normally the area of the clicked pixel's colour is filled. With Alt the fill spreads over
    // any colours until it meets the pen's colour.
    if (!Shift.Contains(ssAlt)) C->FloodFill(X, Y, C->GetPixel(X, Y), fsSurface);
    else C->FloodFill(X, Y, C->Pen()->GetColor(), fsBorder);
    return true;
  }
  if (FShape == "decobar" || FShape == "decooval") {
    const bool Bar = FShape == "decobar";
    Make24(Picture()->Bitmap());
    if (!Bar) {
      C->Pen()->SetMode(pmNotXor);
      // The band was last drawn to L, so it is erased there and not at the release point.
      C->Ellipse(O.X, O.Y, L.X, L.Y);
      C->Pen()->SetMode(pmCopy);
    }
    const Integer W0 = C->Pen()->GetWidth();
    const TColor SavedPen = C->Pen()->GetColor();
    if (!Bar) C->Brush()->SetStyle(bsClear);
    const TColor SC = ColorToRGB(S.DownBrushColor);
    const TColor EC = ColorToRGB(Bar ? C->Pen()->GetColor() : S.DownPenColor);
    // A width of 30 gives ten strokes, enough for the grade to show.
    if (W0 < 30) C->Pen()->SetWidth(30);
    // The grade spans the rings that are drawn, so it ends at the end
    // colour also when a narrow pen was widened to 30.
    const double Rings = C->Pen()->GetWidth() / 3.0;
    const double SR = GetRValue(SC), SG = GetGValue(SC), SB = GetBValue(SC);
    const double DR = (SR - GetRValue(EC)) / Rings, DG = (SG - GetGValue(EC)) / Rings,
                 DB = (SB - GetBValue(EC)) / Rings;
    double R = SR, G = SG, Bl = SB;
    const Integer N = C->Pen()->GetWidth() / 3;
    for (Integer I = 0; I < N; ++I) {
      // Each stroke is 2 narrower than the one below it, which leaves a 1 pixel rim of the earlier
      // colour on both sides. The oval narrows before drawing, from 28 to 10, and the bar after
      // it, from 30 to 12.
      if (!Bar) C->Pen()->SetWidth(C->Pen()->GetWidth() - 2);
      // The step is taken before drawing: from 200 to 0 in ten rings the first is 180 and the last
      // 0.
      R -= DR;
      G -= DG;
      Bl -= DB;
      C->Pen()->SetColor(TColor(RGB(ClampByte(R), ClampByte(G), ClampByte(Bl))));
      if (Bar) {
        Line(C, O, P);
        C->Pen()->SetWidth(C->Pen()->GetWidth() - 2);
      } else {
        C->Ellipse(O.X, O.Y, X, Y);
      }
    }
    // The loop has worn the width down, so the user's own is put back.
    C->Pen()->SetWidth(W0);
    if (Bar) C->Pen()->SetColor(SavedPen);
    return true;
  }
  return false;
}

}  // namespace kx
