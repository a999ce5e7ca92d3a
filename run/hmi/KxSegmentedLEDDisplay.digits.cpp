// The digits: state, geometry of the 7-, 14- and 16-segment classes,
// painting and hit testing.
#include <algorithm>
#include <cmath>

#include "KxSegmentedLEDDisplay.h"
#include "Regions.h"

namespace kx {

namespace {

// Finds the display by way of the digit's owning collection. A null collection also fails the
// cast, so InvalidateRefPoints, SetIndex and SetUseDP check Collection() before they reach for the
// display.
TKxCustomSegmentedLEDDisplay* DisplayOfDigits(const TCollection* C) {
  auto* Digits = dynamic_cast<const TKxSegmentedLEDDigits*>(C);
  Assert(Digits && Digits->Display(), "segmented LED digit without its display");
  return Digits->Display();
}

// The position in the table is the segment index, and so the bit number in the state mask. The
// order must agree with Slot(), DPIndex() and the slots that the Calc methods fill.
const char* const Names14[] = {"A", "B", "C", "D", "E", "F", "G1", "G2", "H", "I", "J", "K", "L", "M", "DP"};
// The split A and D bars push the later names up: B is 2 here instead of 1, and G1 is 8 instead of
// 6.
const char* const Names16[] = {"A1", "A2", "B", "C", "D1", "D2", "E", "F", "G1",
                               "G2", "H",  "I", "J", "K",  "L",  "M", "DP"};

// The names are upper case and Name is raised to match, so "g1" finds G1. Only a whole name
// counts: "A" gives -1 in the 16-segment table, which has just A1 and A2. N follows from the
// array, so a new entry needs no change here.
template <size_t N>
Integer FindNameBackwards(const char* const (&Names)[N], const String& Name) {
  String U = UpperCase(Name);
  for (Integer I = Integer(N) - 1; I >= 0; --I)
    if (U == Names[I]) return I;
  return -1;
}

double SlantFactor(Integer Slant) { return std::atan(Slant * M_PI / 180.0); }

}  // namespace

// ---------------------------------------------------------------------------
// Custom digit
// ---------------------------------------------------------------------------
TKxCustomSegmentedLEDDigit::TKxCustomSegmentedLEDDigit(TCollection* Collection) : TCollectionItem(Collection) {}

// Geometry is reset once the whole class is built: the constructor would only
// reach this class's segment count.
void TKxCustomSegmentedLEDDigit::AfterConstruction() {
  TCollectionItem::AfterConstruction();
  // A class prototype has no collection, hence no display to take sizes from.
  if (Collection()) InvalidateRefPoints();
}

TKxCustomSegmentedLEDDisplay* TKxCustomSegmentedLEDDigit::Display() const { return DisplayOfDigits(Collection()); }

Integer TKxCustomSegmentedLEDDigit::GetHeight() const { return Display()->GetDigitHeight(); }

// A leaning digit covers more columns than an upright one. FSlantWidth is the value stored by the
// last InvalidateRefPoints, not one worked out on demand.
Integer TKxCustomSegmentedLEDDigit::GetWidth() const { return Display()->GetDigitWidth() + FSlantWidth; }

void TKxCustomSegmentedLEDDigit::SetText(const String& Value) {
  // P walks the buffer of a local copy, so the text stays put while the mapping changes the digit,
  // even if Value refers to a string that is altered on the way. Text beyond what this digit takes
  // is dropped.
  const String Source = Value;
  const char* P = Source.c_str();
  Display()->Mapper()->MapText(P, this);
  Display()->UpdateText();
}

// Copies the display's metrics into the digit and marks the geometry stale. The shapes are worked
// out later, by the next Paint or GetHitInfo that needs them, so several changes in a row cost one
// calculation. A changed display metric has no effect on the digit until this runs.
void TKxCustomSegmentedLEDDigit::InvalidateRefPoints() {
  if (!Collection()) return;
  TKxCustomSegmentedLEDDisplay* D = Display();
  FSlant = D->GetSlant();
  FSegmentSpacing = D->GetSegmentSpacing();
  FSegmentThickness = D->GetSegmentThickness();
  FDotSize = D->GetDotSize();
  FSlantWidth = Integer(std::trunc(std::fabs(SlantFactor(FSlant) * D->GetDigitHeight())));
  FGeometryInvalid = true;
  // Clearing the entries matters as much as sizing them: a segment that has been switched off is
  // skipped by RecalcSegments, and its entry must be srtNone or the old shape would still be
  // painted and hit.
  FRenderInfo.assign(size_t(std::max<Integer>(SegmentCount(), 0)), TSegmentRenderInfo());
  D->Invalidate();
}

bool TKxCustomSegmentedLEDDigit::GetSegmentState(Integer Index) const {
  if (Index < 0 || Index > 63) return false;
  return (FSegmentStates >> Index) & 1;
}

void TKxCustomSegmentedLEDDigit::SetSegmentState(Integer Index, bool Lit) {
  // The range check keeps the shift below within the 64 bits of the mask. An unchanged state
  // returns early and causes no repaint.
  if (Index < 0 || Index > 63 || GetSegmentState(Index) == Lit) return;
  // The bit is known to differ from Lit at this point, so flipping it sets the wanted state.
  FSegmentStates ^= UInt64(1) << Index;
  Display()->Invalidate();
}

// Replaces the whole mask with a single repaint. Bits at or above SegmentCount() are kept but have
// no shape to paint.
void TKxCustomSegmentedLEDDigit::SetSegmentStates(UInt64 States) {
  if (States == FSegmentStates) return;
  FSegmentStates = States;
  Display()->Invalidate();
}

// The result tells only whether Index is valid. While the geometry is stale the call still returns
// true, with srtNone and no points, because nothing is recalculated here.
bool TKxCustomSegmentedLEDDigit::GetSegmentRenderInfo(Integer Index, TSegmentRenderType& RenderType,
                                                      TPointArray& Points) {
  RenderType = srtNone;
  Points.clear();
  if (Index < 0 || Index >= SegmentCount() || size_t(Index) >= FRenderInfo.size()) return false;
  RenderType = FRenderInfo[size_t(Index)].RenderType;
  Points = FRenderInfo[size_t(Index)].Points;
  return true;
}

// Points are final display coordinates with the slant already applied. The entry lasts until the
// next InvalidateRefPoints clears it, and storing it does not request a repaint.
void TKxCustomSegmentedLEDDigit::SetSegmentRenderInfo(Integer Index, TSegmentRenderType RenderType,
                                                      const TPointArray& Points) {
  if (Index < 0 || size_t(Index) >= FRenderInfo.size()) return;
  FRenderInfo[size_t(Index)].RenderType = RenderType;
  FRenderInfo[size_t(Index)].Points = Points;
}

TColor TKxCustomSegmentedLEDDigit::GetLitSegColor() const { return Display()->GetSegmentLitColor(); }

TColor TKxCustomSegmentedLEDDigit::GetUnlitSegColor() const { return Display()->GetRealUnlitColor(); }

TColor TKxCustomSegmentedLEDDigit::GetSegmentColor(Integer Index) const {
  return GetSegmentState(Index) ? GetLitSegColor() : GetUnlitSegColor();
}

TSLDHitInfo TKxCustomSegmentedLEDDigit::GetHitInfo(Integer X, Integer Y) {
  Integer S = -1;
  return GetHitInfo(X, Y, S);
}

TSLDHitInfo TKxCustomSegmentedLEDDigit::GetHitInfo(Integer X, Integer Y, Integer& SegmentIndex) {
  SegmentIndex = -1;
  TRect R(FLeft, 0, FLeft + GetWidth(), GetHeight() + GetBaseTop());
  if (!PtInRect(R, TPoint(X, Y))) return shiNowhere;
  // A hit test can come before the first paint, so the geometry is brought up to date here as
  // well. The reference points must come first, since the segment shapes are built from them.
  if (FGeometryInvalid) {
    RecalcRefPoints();
    RecalcSegments();
    FGeometryInvalid = false;
  }
  // Paint goes up through the indexes, so where two shapes overlap the higher one lies on top.
  // Searching downwards returns the one the user sees. Lit and unlit segments count alike.
  for (Integer I = SegmentCount() - 1; I >= 0; --I)
    if (PtInSegment(I, TPoint(X, Y))) {
      SegmentIndex = I;
      return shiDigitSegment;
    }
  return shiDigit;
}

// Tests against the same slanted points that are painted, so Pt needs no transform. Polygons and
// circles go through a temporary region, which is deleted before returning; if none could be
// created, the point counts as a miss.
bool TKxCustomSegmentedLEDDigit::PtInSegment(Integer Index, const TPoint& Pt) {
  if (Index < 0 || size_t(Index) >= FRenderInfo.size()) return false;
  const TSegmentRenderInfo& I = FRenderInfo[size_t(Index)];
  HRGN Rgn = nullptr;
  switch (I.RenderType) {
    case srtPolygon:
      Rgn = CreatePolygonRgn(I.Points.data(), Integer(I.Points.size()), WINDING);
      break;
    case srtRect:
      return I.Points.size() >= 2 && PtInRect(TRect(I.Points[0], I.Points[1]), Pt);
    case srtCircle:
      if (I.Points.size() >= 2) Rgn = CreateEllipticRgn(I.Points[0].X, I.Points[0].Y, I.Points[1].X, I.Points[1].Y);
      break;
    default:
      return false;
  }
  if (!Rgn) return false;
  bool Hit = PtInRegion(Rgn, Pt.X, Pt.Y);
  DeleteRgn(Rgn);
  return Hit;
}

void TKxCustomSegmentedLEDDigit::UpdateText(const String& Value) {
  if (Value == FText) return;
  FText = Value;
  Display()->UpdateText();
}

void TKxCustomSegmentedLEDDigit::Paint() {
  if (FGeometryInvalid) {
    RecalcRefPoints();
    RecalcSegments();
    FGeometryInvalid = false;
  }
  for (Integer I = 0; I < Integer(FRenderInfo.size()); ++I) PaintSegment(I);
}

// Unlit segments are painted too, in the unlit colour. The pen takes the same colour as the brush
// so that the outline belongs to the segment. With stale geometry the entry is empty and nothing
// is drawn, so Paint recalculates before calling this.
void TKxCustomSegmentedLEDDigit::PaintSegment(Integer Index) {
  if (Index < 0 || size_t(Index) >= FRenderInfo.size()) return;
  const TSegmentRenderInfo& I = FRenderInfo[size_t(Index)];
  if (I.RenderType == srtNone || I.Points.empty()) return;
  TCanvas* C = Display()->Canvas();
  TColor Color = GetSegmentColor(Index);
  C->Brush()->SetColor(Color);
  C->Brush()->SetStyle(bsSolid);
  C->Pen()->SetColor(Color);
  C->Pen()->SetStyle(psSolid);
  switch (I.RenderType) {
    case srtPolygon:
      C->Polygon(I.Points);
      break;
    case srtRect:
      if (I.Points.size() >= 2) C->Rectangle(I.Points[0].X, I.Points[0].Y, I.Points[1].X, I.Points[1].Y);
      break;
    case srtCircle:
      if (I.Points.size() >= 2) C->Ellipse(I.Points[0].X, I.Points[0].Y, I.Points[1].X, I.Points[1].Y);
      break;
    default:
      break;
  }
}

void TKxCustomSegmentedLEDDigit::SetLeft(Integer Value) {
  if (Value == FLeft) return;
  FLeft = Value;
  // The stored points include FLeft, so a move makes them all stale.
  InvalidateRefPoints();
}

void TKxCustomSegmentedLEDDigit::SetVertAdjust(Integer Value) {
  if (Value == FVertAdjust) return;
  FVertAdjust = Value;
  InvalidateRefPoints();
}

void TKxCustomSegmentedLEDDigit::SetIndex(Integer Value) {
  TCollectionItem::SetIndex(Value);
  if (!Collection()) return;
  Display()->UpdateDigitsPositions();
  // The text follows the digits as they now stand, or the next re-mapping
  // would put every character back where it was.
  Display()->UpdateText();
}

// Shifts a point left in proportion to its Y. Row 0 stays in place and lower rows move further,
// which makes the digit lean to the right. RecalcRefPoints adds FSlantWidth to the left edge to
// make up for this.
TPoint TKxCustomSegmentedLEDDigit::SlantPoint(Integer X, Integer Y) const {
  return TPoint(X - Integer(std::trunc(SlantFactor(FSlant) * Y)), Y);
}

// Takes upright vertices and slants them one by one, so the Calc methods can ignore the slant.
void TKxCustomSegmentedLEDDigit::SetPolygon(Integer Index, std::initializer_list<std::pair<Integer, Integer>> Vertices) {
  TPointArray P;
  P.reserve(Vertices.size());
  for (const auto& [X, Y] : Vertices) P.push_back(SlantPoint(X, Y));
  SetSegmentRenderInfo(Index, srtPolygon, P);
}

// Only the corner is slanted and the size is added afterwards, so the dot moves with the lean but
// stays round.
void TKxCustomSegmentedLEDDigit::SetCircle(Integer Index, Integer X, Integer Y) {
  TPoint A = SlantPoint(X, Y);
  SetSegmentRenderInfo(Index, srtCircle, {A, TPoint(A.X + FDotSize, A.Y + FDotSize)});
}

// ---------------------------------------------------------------------------
// Base digit (A to G and the decimal point)
// ---------------------------------------------------------------------------
Integer TKxBaseSegmentedLEDDigit::GetWidth() const { return TKxCustomSegmentedLEDDigit::GetWidth() + FDPWidth; }

void TKxBaseSegmentedLEDDigit::InvalidateRefPoints() {
  // The inherited call must come first: it refreshes the slant width, spacing and dot size that
  // UpdateDPWidth reads.
  TKxCustomSegmentedLEDDigit::InvalidateRefPoints();
  if (Collection()) UpdateDPWidth();
}

// The lean already leaves free space at the lower right, so the decimal point adds only what that
// space lacks. With spacing 2 and dot size 4 it needs 6 pixels: an upright digit grows by 6, one
// with a slant width of 4 by 2, and one with 6 or more not at all.
void TKxBaseSegmentedLEDDigit::UpdateDPWidth() {
  Integer W = 0;
  if (FUseDP) {
    Integer Room = FSegmentSpacing + FDotSize;
    W = FSlantWidth < Room ? Room - FSlantWidth : 0;
  }
  if (W == FDPWidth) return;
  // Stored before the display is told, so that if moving the digits leads back here, the equal
  // width ends the recursion.
  FDPWidth = W;
  Display()->UpdateDigitsPositions();
}

void TKxBaseSegmentedLEDDigit::SetUseDP(bool Value) {
  if (Value == FUseDP) return;
  FUseDP = Value;
  if (!Collection()) return;
  UpdateDPWidth();
  // Needed even when the width stays the same, as on a strongly slanted digit: the shapes must be
  // rebuilt with or without the dot.
  InvalidateRefPoints();
}

String TKxBaseSegmentedLEDDigit::GetSegmentName(Integer Index) const {
  if (Index >= 0 && Index < 7) return String(1, char('A' + Index));
  if (Index == 7) return "DP";
  return String();
}

Integer TKxBaseSegmentedLEDDigit::GetSegmentIndex(const String& Name) const {
  String U = UpperCase(Name);
  if (U.size() == 1 && U[0] >= 'A' && U[0] <= 'G') return U[0] - 'A';
  if (U == "DP") return 7;
  return -1;
}

// Lists the lit segments in index order, separated by commas. A mask of 6 has bits 1 and 2 set and
// gives "B,C"; no lit segment gives an empty string.
String TKxBaseSegmentedLEDDigit::GetSegmentString() const {
  String S;
  for (Integer I = 0; I < SegmentCount(); ++I)
    if (GetSegmentState(I)) {
      if (!S.empty()) S += ",";
      S += GetSegmentName(I);
    }
  return S;
}

// The edges are inclusive pixels, hence the - 1. For an upright digit at left 0, 20 wide and 30
// high, X runs 0, 9, 19 and Y runs 0, 14, 29. Examples below use this digit with spacing 2,
// thickness 2 and dot size 4.
void TKxBaseSegmentedLEDDigit::RecalcRefPoints() {
  TKxCustomSegmentedLEDDisplay* D = Display();
  FX0 = FLeft + FSlantWidth;
  FXC = FX0 + (D->GetDigitWidth() - 1) / 2;
  FX1 = FX0 + D->GetDigitWidth() - 1;
  FY0 = FVertAdjust;
  FYC = FY0 + (D->GetDigitHeight() - 1) / 2;
  FY1 = FY0 + D->GetDigitHeight() - 1;
}

void TKxBaseSegmentedLEDDigit::RecalcSegments() {
  CalcASeg();
  CalcBSeg();
  CalcCSeg();
  CalcDSeg();
  CalcESeg();
  CalcFSeg();
  CalcGSeg();
  if (FUseDP) CalcDPSeg();
}

// Neighbouring segments each give up h, half the spacing, where they meet. Integer division rounds
// down, so a spacing of 3 gives h = 1.
#define KX_SEG_VARS                      \
  const Integer h = FSegmentSpacing / 2; \
  const Integer t = FSegmentThickness;   \
  (void)h;                               \
  (void)t;

// The inner edge is shorter than the outer one by the thickness at both ends, which gives mitred
// corners that fit F and B. Example: (1,0), (18,0), (16,2), (3,2).
void TKxBaseSegmentedLEDDigit::CalcASeg() {
  KX_SEG_VARS
  SetPolygon(0, {{FX0 + h, FY0}, {FX1 - h, FY0}, {FX1 - h - t, FY0 + t}, {FX0 + h + t, FY0 + t}});
}
void TKxBaseSegmentedLEDDigit::CalcBSeg() {
  KX_SEG_VARS
  SetPolygon(1, {{FX1, FY0 + h}, {FX1, FYC - h}, {FX1 - t, FYC - h - t}, {FX1 - t, FY0 + h + t}});
}
void TKxBaseSegmentedLEDDigit::CalcCSeg() {
  KX_SEG_VARS
  SetPolygon(2, {{FX1, FYC + h}, {FX1, FY1 - h}, {FX1 - t, FY1 - h - t}, {FX1 - t, FYC + h + t}});
}
void TKxBaseSegmentedLEDDigit::CalcDSeg() {
  KX_SEG_VARS
  SetPolygon(3, {{FX0 + h, FY1}, {FX1 - h, FY1}, {FX1 - h - t, FY1 - t}, {FX0 + h + t, FY1 - t}});
}
void TKxBaseSegmentedLEDDigit::CalcESeg() {
  KX_SEG_VARS
  SetPolygon(4, {{FX0, FYC + h}, {FX0, FY1 - h}, {FX0 + t, FY1 - h - t}, {FX0 + t, FYC + h + t}});
}
void TKxBaseSegmentedLEDDigit::CalcFSeg() {
  KX_SEG_VARS
  SetPolygon(5, {{FX0, FY0 + h}, {FX0, FYC - h}, {FX0 + t, FYC - h - t}, {FX0 + t, FY0 + h + t}});
}
// The middle bar is centred on FYC and pointed at both ends, to fit between the upper and lower
// side segments. Example: (1,14), (2,13), (17,13), (18,14), (17,15), (2,15).
void TKxBaseSegmentedLEDDigit::CalcGSeg() {
  KX_SEG_VARS
  const Integer t2 = t / 2;
  SetPolygon(6, {{FX0 + h, FYC},
                 {FX0 + h + t2, FYC - t2},
                 {FX1 - h - t2, FYC - t2},
                 {FX1 - h, FYC},
                 {FX1 - h - t2, FYC + t2},
                 {FX0 + h + t2, FYC + t2}});
}
// Lies right of the digit's body with its bottom at FY1: in the example from (21,25) to (25,29),
// within the 6 extra pixels reserved by UpdateDPWidth.
void TKxBaseSegmentedLEDDigit::CalcDPSeg() { SetCircle(DPIndex(), FX1 + FSegmentSpacing, FY1 - FDotSize); }

// ---------------------------------------------------------------------------
// Seven segments with colon
// ---------------------------------------------------------------------------
String TKx7SegmentedLEDDigit::GetSegmentName(Integer Index) const {
  if (Index == 8) return "CL";
  if (Index == 9) return "CH";
  return TKxBaseSegmentedLEDDigit::GetSegmentName(Index);
}

// The colon dots come after DP at 7, so the inherited indexes stay valid and are tried first.
Integer TKx7SegmentedLEDDigit::GetSegmentIndex(const String& Name) const {
  Integer I = TKxBaseSegmentedLEDDigit::GetSegmentIndex(Name);
  if (I >= 0) return I;
  String U = UpperCase(Name);
  if (U == "CL") return 8;
  if (U == "CH") return 9;
  return -1;
}

void TKx7SegmentedLEDDigit::SetUseColon(T7SegColonUsage Value) {
  if (Value == FUseColon) return;
  FUseColon = Value;
  InvalidateRefPoints();
}

void TKx7SegmentedLEDDigit::EnableAllSegs() {
  TKxBaseSegmentedLEDDigit::EnableAllSegs();
  SetUseColon(scuFull);
}

void TKx7SegmentedLEDDigit::RecalcSegments() {
  // With scuColonOnly, A to G and the decimal point keep the empty entries left by
  // InvalidateRefPoints and are not drawn, whatever their state bits say.
  if (FUseColon != scuColonOnly) TKxBaseSegmentedLEDDigit::RecalcSegments();
  if (FUseColon != scuNone) CalcCLSeg();
  if (FUseColon == scuFull || FUseColon == scuColonOnly) CalcCHSeg();
}

void TKx7SegmentedLEDDigit::CalcCHSeg() { SetCircle(9, FXC - FDotSize / 2, FY0 + (FYC - FY0) / 2); }

// Centred on the digit's middle column, halfway between the middle line and the bottom. In the
// example the top is 14 + 7 - 2 = 19, so the dot spans (7,19) to (11,23).
void TKx7SegmentedLEDDigit::CalcCLSeg() {
  SetCircle(8, FXC - FDotSize / 2, FYC + (FY1 - FYC) / 2 - FDotSize / 2);
}

// ---------------------------------------------------------------------------
// Fourteen segments
// ---------------------------------------------------------------------------
String TKx14SegmentedLEDDigit::GetSegmentName(Integer Index) const {
  if (Index < 0 || Index >= 15) return String();
  return Names14[Index];
}

Integer TKx14SegmentedLEDDigit::GetSegmentIndex(const String& Name) const { return FindNameBackwards(Names14, Name); }

// A to F keep their base slots 0 to 5. The undivided G bar is left out, since slot 6 holds G1
// here.
void TKx14SegmentedLEDDigit::RecalcSegments() {
  CalcASeg();
  CalcBSeg();
  CalcCSeg();
  CalcDSeg();
  CalcESeg();
  CalcFSeg();
  CalcG1Seg();
  CalcG2Seg();
  CalcHSeg();
  CalcISeg();
  CalcJSeg();
  CalcKSeg();
  CalcLSeg();
  CalcMSeg();
  if (FUseDP) CalcDPSeg();
}

// The outer end tapers over half the thickness, the end at the centre over a quarter, so the inner
// tip is blunter. With thickness 4 the points are (1,14), (3,12), (7,12), (8,14), (7,16), (3,16).
void TKx14SegmentedLEDDigit::CalcG1Seg() {
  KX_SEG_VARS
  const Integer t2 = t / 2, t4 = t / 4;
  SetPolygon(Slot(6), {{FX0 + h, FYC},
                       {FX0 + h + t2, FYC - t2},
                       {FXC - h - t4, FYC - t2},
                       {FXC - h, FYC},
                       {FXC - h - t4, FYC + t2},
                       {FX0 + h + t2, FYC + t2}});
}
void TKx14SegmentedLEDDigit::CalcG2Seg() {
  KX_SEG_VARS
  const Integer t2 = t / 2, t4 = t / 4;
  SetPolygon(Slot(7), {{FXC + h, FYC},
                       {FXC + h + t4, FYC - t2},
                       {FX1 - h - t2, FYC - t2},
                       {FX1 - h, FYC},
                       {FX1 - h - t2, FYC + t2},
                       {FXC + h + t4, FYC + t2}});
}
// The diagonal from the top left corner to the centre. It keeps the full spacing, not half, from
// its neighbours. Example: it starts at (4,4) and (5,4) and ends around (6,10), (6,11) and (5,11).
// J, K and M are the same shape mirrored into the other quarters.
void TKx14SegmentedLEDDigit::CalcHSeg() {
  const Integer S = FSegmentSpacing, t = FSegmentThickness, t2 = t / 2, t4 = t / 4;
  SetPolygon(Slot(8), {{FX0 + S + t, FY0 + S + t},
                       {FX0 + S + t + t2, FY0 + S + t},
                       {FXC - S - t2, FYC - S - t},
                       {FXC - S - t2, FYC - S - t2},
                       {FXC - S - t, FYC - S - t2},
                       {FX0 + S + t, FY0 + S + t + t4}});
}
// The upper centre bar has a flat top under the unbroken A bar and a point at (9,12) towards the
// centre. L mirrors it below.
void TKx14SegmentedLEDDigit::CalcISeg() {
  const Integer S = FSegmentSpacing, t = FSegmentThickness, t2 = t / 2;
  SetPolygon(Slot(9), {{FXC + t2, FY0 + S + t},
                       {FXC + t2, FYC - S - t},
                       {FXC, FYC - S},
                       {FXC - t2, FYC - S - t},
                       {FXC - t2, FY0 + S + t}});
}
void TKx14SegmentedLEDDigit::CalcJSeg() {
  const Integer S = FSegmentSpacing, t = FSegmentThickness, t2 = t / 2, t4 = t / 4;
  SetPolygon(Slot(10), {{FX1 - S - t, FY0 + S + t},
                        {FX1 - S - t - t2, FY0 + S + t},
                        {FXC + S + t2, FYC - S - t},
                        {FXC + S + t2, FYC - S - t2},
                        {FXC + S + t, FYC - S - t2},
                        {FX1 - S - t, FY0 + S + t + t4}});
}
// H reflected about the middle line: offsets are taken upwards from FY1 and downwards from FYC.
// Example: from (4,25) and (5,25) to (6,18), (6,17) and (5,17).
void TKx14SegmentedLEDDigit::CalcKSeg() {
  const Integer S = FSegmentSpacing, t = FSegmentThickness, t2 = t / 2, t4 = t / 4;
  SetPolygon(Slot(11), {{FX0 + S + t, FY1 - S - t},
                        {FX0 + S + t + t2, FY1 - S - t},
                        {FXC - S - t2, FYC + S + t},
                        {FXC - S - t2, FYC + S + t2},
                        {FXC - S - t, FYC + S + t2},
                        {FX0 + S + t, FY1 - S - t - t4}});
}
void TKx14SegmentedLEDDigit::CalcLSeg() {
  const Integer S = FSegmentSpacing, t = FSegmentThickness, t2 = t / 2;
  SetPolygon(Slot(12), {{FXC + t2, FY1 - S - t},
                        {FXC + t2, FYC + S + t},
                        {FXC, FYC + S},
                        {FXC - t2, FYC + S + t},
                        {FXC - t2, FY1 - S - t}});
}
void TKx14SegmentedLEDDigit::CalcMSeg() {
  const Integer S = FSegmentSpacing, t = FSegmentThickness, t2 = t / 2, t4 = t / 4;
  SetPolygon(Slot(13), {{FX1 - S - t, FY1 - S - t},
                        {FX1 - S - t - t2, FY1 - S - t},
                        {FXC + S + t2, FYC + S + t},
                        {FXC + S + t2, FYC + S + t2},
                        {FXC + S + t, FYC + S + t2},
                        {FX1 - S - t, FY1 - S - t - t4}});
}

// ---------------------------------------------------------------------------
// Sixteen segments
// ---------------------------------------------------------------------------
String TKx16SegmentedLEDDigit::GetSegmentName(Integer Index) const {
  if (Index < 0 || Index >= 17) return String();
  return Names16[Index];
}

Integer TKx16SegmentedLEDDigit::GetSegmentIndex(const String& Name) const { return FindNameBackwards(Names16, Name); }

// G1..M of the 14-segment set move two places up.
Integer TKx16SegmentedLEDDigit::Slot(Integer Index14) const { return Index14 >= 6 ? Index14 + 2 : Index14; }

// Relies on InvalidateRefPoints having sized FRenderInfo to 17 entries, as the entries are indexed
// directly here.
void TKx16SegmentedLEDDigit::RecalcSegments() {
  // B, C, E and F sit at 2, 3, 6 and 7 here: computed at their base slots and moved.
  CalcBSeg();
  CalcCSeg();
  CalcESeg();
  CalcFSeg();
  // The copies must be taken before anything is moved: A2, D1 and D2 overwrite slots 1, 4 and 5,
  // where B, E and F were just computed, and B then lands in slot 2, where C was.
  TSegmentRenderInfo B = FRenderInfo[1], C = FRenderInfo[2], E = FRenderInfo[4], F = FRenderInfo[5];
  CalcA1Seg();
  CalcA2Seg();
  CalcD1Seg();
  CalcD2Seg();
  FRenderInfo[2] = B;
  FRenderInfo[3] = C;
  FRenderInfo[6] = E;
  FRenderInfo[7] = F;
  // From here on the inherited methods place their shapes through Slot(), so G1 goes to 8 and M to
  // 15.
  CalcG1Seg();
  CalcG2Seg();
  CalcHSeg();
  CalcISeg();
  CalcJSeg();
  CalcKSeg();
  CalcLSeg();
  CalcMSeg();
  if (FUseDP) CalcDPSeg();
}

// The left half of the top bar, mitred like A. It stops at FXC - h and A2 starts at FXC + h,
// leaving a gap that widens downwards for the tip of I.
void TKx16SegmentedLEDDigit::CalcA1Seg() {
  KX_SEG_VARS
  SetPolygon(0, {{FX0 + h, FY0}, {FXC - h, FY0}, {FXC - h - t, FY0 + t}, {FX0 + h + t, FY0 + t}});
}
void TKx16SegmentedLEDDigit::CalcA2Seg() {
  KX_SEG_VARS
  SetPolygon(1, {{FXC + h, FY0}, {FX1 - h, FY0}, {FX1 - h - t, FY0 + t}, {FXC + h + t, FY0 + t}});
}
void TKx16SegmentedLEDDigit::CalcD1Seg() {
  KX_SEG_VARS
  SetPolygon(4, {{FX0 + h, FY1}, {FXC - h, FY1}, {FXC - h - t, FY1 - t}, {FX0 + h + t, FY1 - t}});
}
void TKx16SegmentedLEDDigit::CalcD2Seg() {
  KX_SEG_VARS
  SetPolygon(5, {{FXC + h, FY1}, {FX1 - h, FY1}, {FX1 - h - t, FY1 - t}, {FXC + h + t, FY1 - t}});
}
// Unlike the 14-segment version, the top is pointed too, reaching up to (9,2) in the example, into
// the gap between A1 and A2. Slot 11 equals Slot(9).
void TKx16SegmentedLEDDigit::CalcISeg() {
  const Integer S = FSegmentSpacing, t = FSegmentThickness, t2 = t / 2;
  SetPolygon(11, {{FXC, FY0 + S},
                  {FXC + t2, FY0 + S + t},
                  {FXC + t2, FYC - S - t},
                  {FXC, FYC - S},
                  {FXC - t2, FYC - S - t},
                  {FXC - t2, FY0 + S + t}});
}
// Has a second point at the bottom, for the gap between D1 and D2. Slot 14 equals Slot(12).
void TKx16SegmentedLEDDigit::CalcLSeg() {
  const Integer S = FSegmentSpacing, t = FSegmentThickness, t2 = t / 2;
  SetPolygon(14, {{FXC, FY1 - S},
                  {FXC + t2, FY1 - S - t},
                  {FXC + t2, FYC + S + t},
                  {FXC, FYC + S},
                  {FXC - t2, FYC + S + t},
                  {FXC - t2, FY1 - S - t}});
}

#undef KX_SEG_VARS

}  // namespace kx
