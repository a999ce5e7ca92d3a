// The picture brushes of the paint image control: light, effect and stretch
// brushes, colour circles, zoom, airbrush, mixing and clone brushes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "KxAirBrush.h"
#include "KxDrawImage.brushes.h"
#include "KxDrawImage.h"
#include "KxDrawImage.internal.h"
#include "KxResample.h"

namespace kx {

using namespace drawimage;

namespace drawimage {

// Pushes each pixel of S along its own ray from the centre to a new radius R2 and copies it into
// D. This is a forward mapping, so pixels of D that no source pixel lands on keep what D held.
// Both bitmaps must be 24-bit, because three bytes are copied per pixel.
void Rimple(TBitmap* S, TBitmap* D, float Amount) {
  if (Amount < 1) Amount = 1;
  const Integer C = S->GetWidth() / 2, CY = S->GetHeight() / 2;
  // Sets the wave height; a larger Amount gives more but shallower rings. With C = 50 and Amount =
  // 2, K is 25: radius 6.25 sits on the wave's crest and moves to 31.25, while radius 12.5 sits on
  // a zero and stays.
  const double K = C / double(Amount);
  const Integer DW = D->GetWidth(), DH = D->GetHeight();
  for (Integer Y = 0; Y < S->GetHeight(); ++Y) {
    const Byte* Src = Row24(S, Y);
    for (Integer X = 0; X < S->GetWidth(); ++X) {
      const double DX = X - C, DY = C - Y;
      const double R = std::sqrt(DX * DX + DY * DY);
      const double R2 = R + K * std::sin(R / C * Amount * 2 * M_PI);
      // Drops pixels thrown to or past radius C, and the exact centre, whose R2 is 0.
      if (!(R2 > 0 && R2 < C)) continue;
      const double A = std::atan2(DY, DX);
      const Integer TX = C + RoundEven(R2 * std::cos(A)), TY = CY + RoundEven(R2 * std::sin(A));
      // A target that rounds onto the far edge lies outside the square.
      if (TX < 0 || TY < 0 || TX >= DW || TY >= DH) continue;
      std::memcpy(Row24(D, TY) + 3 * TX, Src + 3 * X, 3);
    }
  }
}

// Recolours a disc of radius R inside Clip itself, so repeated calls on the same spot add up. The
// whole square is processed and the mask then hides its corners. Mode is the index that CircleMode
// returns, so the cases here and the names there must keep the same order.
void ColorCircle(TBitmap* Clip, Integer X, Integer Y, Integer R, Integer Mode) {
  const Integer S = 2 * R;
  std::unique_ptr<TBitmap> Disc(new TBitmap());
  Disc->SetSize(S, S);
  Make24(Disc.get());
  Disc->Canvas()->CopyRect(TRect(0, 0, S, S), Clip->Canvas(), TRect(X - R, Y - R, X + R, Y + R));
  for (Integer J = 0; J < S; ++J) {
    Byte* Row = Row24(Disc.get(), J);
    for (Integer I = 0; I < S; ++I) {
      Byte* P = Row + 3 * I;  // b, g, r
      switch (Mode) {
        case 0: P[1] = P[2] = 0; break;
        case 1: P[0] = P[2] = 0; break;
        case 2: P[0] = P[1] = 0; break;
        case 3: P[0] = 0; break;
        case 4: P[1] = 0; break;
        case 5: P[2] = 0; break;
        // Integer division rounds down, so 255 becomes 229 and repeated passes do reach 0.
        case 6: P[0] = Byte(P[0] * 9 / 10); break;
        case 7: P[1] = Byte(P[1] * 9 / 10); break;
        case 8: P[2] = Byte(P[2] * 9 / 10); break;
        case 9:
          for (int K = 0; K < 3; ++K) P[K] = Byte(RoundEven(P[K] * 10 / 11.0));
          break;
        case 10:  // lighter, limited to 255 rather than wrapped to dark
          for (int K = 0; K < 3; ++K) P[K] = Byte(std::min<Integer>(255, RoundEven(P[K] * 11 / 10.0)));
          break;
        case 11: {
          // The plain mean of the three channels, without weighting them for perceived brightness.
          const Byte G = Byte(RoundEven((P[0] + P[1] + P[2]) / 3.0));
          P[0] = P[1] = P[2] = G;
          break;
        }
        // Rotates the channels: blue takes green, green takes red, red takes the old blue. Three
        // passes over a pixel bring its colour back.
        case 12: {
          const Byte B = P[0];
          P[0] = P[1];
          P[1] = P[2];
          P[2] = B;
          break;
        }
        case 13:
          // The outermost rows and columns have no full set of four neighbours and stay
          // unsmoothed. The averaging works in place, so the left and upper neighbours already
          // hold their new values.
          if (I > 0 && I < S - 1 && J > 0 && J < S - 1) {
            Byte* Up = Row24(Disc.get(), J - 1) + 3 * I;
            Byte* Down = Row24(Disc.get(), J + 1) + 3 * I;
            for (int K = 0; K < 3; ++K) P[K] = Byte(RoundEven((P[K - 3] + P[K + 3] + Up[K] + Down[K]) / 4.0));
          }
          break;
        default: break;
      }
    }
  }
  ApplyDiscMask(Disc.get());
  Clip->Canvas()->Draw(X - R, Y - R, Disc.get());
}

// Makes the corners of D transparent so that it draws as a disc. The mask is white with a black
// ellipse; black is its transparent colour, so drawing it over D paints only the corners white,
// and white then becomes D's own transparent colour.
void ApplyDiscMask(TBitmap* D) {
  const Integer W = D->GetWidth(), H = D->GetHeight();
  std::unique_ptr<TBitmap> Mask(new TBitmap());
  Mask->SetSize(W, H);
  TCanvas* M = Mask->Canvas();
  M->Brush()->SetStyle(bsSolid);
  M->Brush()->SetColor(clWhite);
  M->FillRect(TRect(0, 0, W, H));
  M->Brush()->SetColor(clBlack);
  M->Pen()->SetColor(clBlack);
  M->Ellipse(0, 0, W - 1, H - 1);
  Mask->SetTransparentColor(clBlack);
  Mask->SetTransparent(true);
  D->Canvas()->Draw(0, 0, Mask.get());
  D->SetTransparentColor(clWhite);
  D->SetTransparent(true);
}

}  // namespace drawimage

namespace {

// Lists the brushes whose moves work from a clip taken once at the press. The colour circles of
// modes 0 to 8 are absent because BrushMove takes a fresh clip for them at every move.
bool TakesClipAtPress(const String& S) {
  static const char* const Names[] = {
      "darkerbrush", "mbHorOval", "mbVerOval", "mbVerBox", "mbHorBox", "mbHor", "mbTop", "mbBottom", "mbDiamond",
      "mbWaste", "mbRound", "mbRound2", "mbSplitRound", "mbSplitWaste", "brightnessbrush", "contrastbrush",
      "saturationbrush", "fisheyebrush", "fisheyefixbrush", "rotatebrush", "twistbrush", "rimplebrush",
      "lighterbrush", "graybrush", "rollmixbrush", "smoothbrush"};
  for (const char* N : Names)
    if (S == N) return true;
  return false;
}

// The position in this list is the Mode that ColorCircle switches on, and BrushMove also splits it
// at 8. Insert or reorder names only together with both. Other shapes give -1.
Integer CircleMode(const String& S) {
  static const char* const Names[] = {"Bluebrush", "Greenbrush", "redbrush", "notBluebrush", "notGreenbrush",
                                      "notredbrush", "halfBluebrush", "halfGreenbrush", "halfredbrush",
                                      "darkerbrush", "lighterbrush", "graybrush", "rollmixbrush", "smoothbrush"};
  for (Integer I = 0; I < 14; ++I)
    if (S == Names[I]) return I;
  return -1;
}

// Adds the list position to mbHor, so the enum must declare these nine styles consecutively in
// this order.
Integer LightStyleOf(const String& S) {
  static const char* const Names[] = {"mbHor", "mbTop", "mbBottom", "mbDiamond", "mbWaste",
                                      "mbRound", "mbRound2", "mbSplitRound", "mbSplitWaste"};
  for (Integer I = 0; I < 9; ++I)
    if (S == Names[I]) return Integer(mbHor) + I;
  return -1;
}

Integer MorphStyleOf(const String& S) {
  if (S == "mbVerBox") return mbVerBox;
  if (S == "mbHorBox") return mbHorBox;
  if (S == "mbVerOval") return mbVerOval;
  if (S == "mbHorOval") return mbHorOval;
  return -1;
}

// The working square of a brush: kept inside the clip as far as it fits.
void PlaceSquare(TBitmap* Clip, Integer R, Integer& CX, Integer& CY) {
  // With a clip 100 wide and R = 10, CX = 95 becomes 89 and the square spans 79 to 99. When the
  // square is too big the second pair of tests wins: R = 60 gives CX = 39 and a left edge of -21.
  CX = std::max(CX, R);
  CY = std::max(CY, R);
  if (CX + R > Clip->GetWidth() - 1) CX = Clip->GetWidth() - R - 1;
  if (CY + R > Clip->GetHeight() - 1) CY = Clip->GetHeight() - R - 1;
}

// Returns a separate 24-bit copy owned by the caller, so effects can change it and leave the clip
// as it was.
std::unique_ptr<TBitmap> SquareOf(TBitmap* Clip, const TRect& R) {
  std::unique_ptr<TBitmap> B(new TBitmap());
  B->SetSize(R.Right - R.Left, R.Bottom - R.Top);
  Make24(B.get());
  B->Canvas()->CopyRect(TRect(0, 0, B->GetWidth(), B->GetHeight()), Clip->Canvas(), R);
  return B;
}

}  // namespace

// Prepares what the following moves need. The result is true when FShape is one of the brushes
// handled here, and false otherwise.
bool TKxDrawImage::BrushPress(Integer X, Integer Y, TShiftState Shift) {
  TCanvas* C = DrawCanvas();
  if (TakesClipAtPress(FShape)) {
    ClipAll();
    return true;
  }
  if (FShape == "zoombrush" || FShape == "zoomkeepbrush") {
    TBitmap* Pic = Picture()->Bitmap();
    // The zoom moves read from this snapshot rather than from the canvas they paint on, and
    // releasing zoombrush puts it back.
    FZoomSnapshot->SetSize(Pic->GetWidth(), Pic->GetHeight());
    Make24(FZoomSnapshot);
    FZoomSnapshot->Canvas()->Draw(0, 0, Pic);
    return true;
  }
  if (FShape == "mixbrush") {
    const Integer W = C->Pen()->GetWidth();
    // The new pen colour mixes the two pixels one pen width to the left and right of the mouse;
    // with Alt, those above and below.
    if (!Shift.Contains(ssAlt)) C->Pen()->SetColor(MixColors(C->GetPixel(X - W, Y), C->GetPixel(X + W, Y)));
    else C->Pen()->SetColor(MixColors(C->GetPixel(X, Y - W), C->GetPixel(X, Y + W)));
    return true;
  }
  return false;
}

// Tries the brush families in turn and returns at the first that matches FShape. True means the
// shape belongs here, even if nothing was drawn, for example because the clip is empty.
bool TKxDrawImage::BrushMove(Integer X, Integer Y, TShiftState Shift) {
  TCanvas* C = DrawCanvas();
  TKxDrawStroke& S = FStroke;
  TBitmap* Pic = Picture()->Bitmap();

  // The light, effect and stretch brushes draw the clip (the picture as at
  // the press) and their processed disc or square on top of it.
  auto Composite = [&](TBitmap* D, Integer CX, Integer CY, Integer R, bool Disc) {
    if (Disc) {
      ApplyDiscMask(D);
      // Repainting the clip first wipes the disc drawn by the previous move, so only the current
      // one shows.
      C->Draw(0, 0, FClip);
    }
    C->Draw(CX - R, CY - R, D);
  };
  auto LightBrush = [&](Integer CX, Integer CY, Integer R, Integer Amount, TLightBrush Style) {
    PlaceSquare(FClip, R, CX, CY);
    auto W = SquareOf(FClip, TRect(CX - R, CY - R, CX + R, CY + R));
    if (Style == lbBrightness) TKxPaintFX::Lightness(W.get(), Amount);
    else if (Style == lbContrast) TKxPaintFX::Contrast(W.get(), Amount);
    else TKxPaintFX::Saturation(W.get(), Amount);
    Composite(W.get(), CX, CY, R, true);
  };
  // Unlike the light brushes, which change their square in place, these effects read one bitmap
  // and write another, so a second square of the same size is needed.
  auto EffectBrush = [&](Integer CX, Integer CY, Integer R, double Amount, TLightBrush Style) {
    PlaceSquare(FClip, R, CX, CY);
    auto Src = SquareOf(FClip, TRect(CX - R, CY - R, CX + R, CY + R));
    TBitmap* SP = Src.get();
    TBitmap* D = new TBitmap();
    std::unique_ptr<TBitmap> OwnD(D);
    D->SetSize(SP->GetWidth(), SP->GetHeight());
    Make24(D);
    switch (Style) {
      case lbFisheye: TKxPaintFX::FishEye(SP, D, float(Amount)); break;
      case lbrotate: TKxPaintFX::SmoothRotate(SP, D, SP->GetWidth() / 2, SP->GetHeight() / 2, float(Amount)); break;
      case lbtwist: TKxPaintFX::Twist(SP, D, RoundEven(Amount)); break;
      case lbrimple: Rimple(SP, D, float(Amount)); break;
      case mbSplitRound:
      case mbSplitWaste: TKxPaintFX::SplitRound(SP, D, RoundEven(Amount), Style); break;
      default:
        if (Style >= mbHor && Style <= mbRound2) TKxPaintFX::SqueezeHor(SP, D, RoundEven(Amount), Style);
        break;
    }
    Composite(D, CX, CY, R, true);
  };
  auto StretchBrush = [&](Integer CX, Integer CY, Integer R, double Amount, TMorphBrush Style) {
    PlaceSquare(FClip, R, CX, CY);
    std::unique_ptr<TBitmap> D(new TBitmap());
    D->SetSize(2 * R, 2 * R);
    Make24(D.get());
    // Half the thickness of the strip that is stretched over the full square. With R = 90 and
    // Amount = 60 it is 30, so a strip 60 thick fills 180, a threefold stretch. At 180 degrees it
    // equals R and nothing is stretched; the lower limit of 5 applies near 0, and the cap at R
    // keeps the strip inside the square.
    const Integer Sm = std::min(R, std::max<Integer>(5, RoundEven(std::max(std::abs(Amount), 1.0) * R / 180)));
    const bool Hor = Style == mbHorBox || Style == mbHorOval;
    const TRect Src = Hor ? TRect(CX - Sm, CY - R, CX + Sm, CY + R) : TRect(CX - R, CY - Sm, CX + R, CY + Sm);
    auto Part = SquareOf(FClip, Src);
    ImgStretch(Part.get(), D.get(), MitchellFilter, 2.0f);
    Composite(D.get(), CX, CY, R, Style == mbVerOval || Style == mbHorOval);
  };

  const Integer Light = FShape == "brightnessbrush" ? lbBrightness
                        : FShape == "contrastbrush" ? lbContrast
                        : FShape == "saturationbrush" ? lbSaturation
                                                      : -1;
  // Any shape not named here falls through to LightStyleOf, whose -1 means that it is no effect
  // brush either.
  const Integer Effect = FShape == "fisheyefixbrush" ? lbFisheye
                         : FShape == "rotatebrush" ? lbrotate
                         : FShape == "twistbrush" ? lbtwist
                         : FShape == "rimplebrush" ? lbrimple
                                                   : LightStyleOf(FShape);
  const Integer Morph = MorphStyleOf(FShape);
  if (Light >= 0 || Effect >= 0 || Morph >= 0) {
    if (FClip->Empty()) return true;  // the tool was picked in mid-stroke
    // S refers to FStroke, so the shifted centre persists for later moves. The shift comes before
    // radius and angle are measured from it.
    if (Shift.Contains(ssAlt)) S.Origin = TPoint(S.Origin.X + S.MoveDelta.X, S.Origin.Y + S.MoveDelta.Y);
    const TPoint O = S.Origin;
    double DX = X - O.X;
    if (DX == 0) DX = 0.01;
    const double DY = Y - O.Y, T = std::atan2(DY, DX);
    // The distance from the centre sets the size and the angle T sets the strength. An offset of
    // (30, 40) gives R = 50 and T of about 0.927, which makes a light amount of 30; above the
    // centre T and the amount are negative.
    const Integer R = std::max<Integer>(10, RoundEven(std::sqrt(double(X - O.X) * (X - O.X) + DY * DY)));
    if (Light >= 0) {
      LightBrush(O.X, O.Y, R, RoundEven(T * 100 / M_PI), TLightBrush(Light));
    } else if (Effect >= 0) {
      double Amount = T * 180 / M_PI;
      // Maps the angle to each effect's own range. Fisheye gets 0.75 at a quarter turn down and
      // 0.55 for all angles above the centre; twist ignores the sign and runs from 1 to 26; rimple
      // can fall below 1, which Rimple raises to 1.
      if (Effect == lbFisheye) Amount = std::clamp(T / M_PI * 0.5 + 0.5, 0.55, 0.99);
      else if (Effect == lbtwist) Amount = RoundEven(std::abs(T * 25 / M_PI) + 1);
      else if (Effect == lbrimple) Amount = T * 10 / M_PI + 1;
      EffectBrush(O.X, O.Y, R, Amount, TLightBrush(Effect));
    } else {
      StretchBrush(O.X, O.Y, R, T * 180 / M_PI, TMorphBrush(Morph));
    }
    return true;
  }
  if (FShape == "fisheyebrush") {
    if (FClip->Empty()) return true;
    // This fisheye follows the mouse with a fixed strength, and the pen width serves as its
    // radius; widths under 5 count as 50.
    Integer R = C->Pen()->GetWidth();
    if (R < 5) R = 50;
    EffectBrush(X, Y, R, 0.9, lbFisheye);
    return true;
  }
  const Integer Mode = CircleMode(FShape);
  if (Mode >= 0) {
    const Integer R = std::max<Integer>(5, C->Pen()->GetWidth());
    // Modes 0 to 8 start from the current picture at every move. The others go on with the clip
    // from the press, which ColorCircle keeps changing, so the stroke builds up there too.
    if (Mode <= 8 || FClip->Empty()) {
      Make24(Pic);
      FClip->Assign(Pic);
      Make24(FClip);
    }
    ColorCircle(FClip, X, Y, R, Mode);
    FClip->SetTransparent(false);
    Pic->Assign(FClip);
    return true;
  }
  if (FShape == "zoombrush" || FShape == "zoomkeepbrush") {
    if (FZoomSnapshot->Empty()) return true;
    Integer R = C->Pen()->GetWidth();
    if (R < 5) R = 50;
    // Right and Bottom are inclusive here, hence the + 1 in the sizes and the copy below. With R =
    // 50 and X = 20 on a wide picture, Z runs from 0 to 70, which is 71 columns.
    TRect Z(std::max(0, X - R), std::max(0, Y - R), std::min(FZoomSnapshot->GetWidth() - 1, X + R),
            std::min(FZoomSnapshot->GetHeight() - 1, Y + R));
    if (Z.Right < Z.Left || Z.Bottom < Z.Top) return true;  // the mouse is off the picture
    S.ZoomRect = Z;
    std::unique_ptr<TBitmap> W(new TBitmap());
    W->SetSize(Z.Right - Z.Left + 1, Z.Bottom - Z.Top + 1);
    Make24(W.get());
    W->Canvas()->CopyRect(TRect(0, 0, W->GetWidth(), W->GetHeight()), FZoomSnapshot->Canvas(),
                          TRect(Z.Left, Z.Top, Z.Right + 1, Z.Bottom + 1));
    // The area always fills the whole picture, so one cut off at an edge is stretched more in that
    // direction.
    C->StretchDraw(TRect(0, 0, FZoomSnapshot->GetWidth(), FZoomSnapshot->GetHeight()), W.get());
    return true;
  }
  if (FShape == "airbrush") {
    if (FAirBrush->GetAir()) FAirBrush->Draw(C, X, Y);
    return true;
  }
  if (FShape == "cloneall" || FShape == "clonenottarget") {
    const Integer W = C->Pen()->GetWidth();
    // The fixed offset from source to target. Origin (100, 80) and source (40, 80) give (60, 0),
    // so painting at (110, 90) copies from (50, 90).
    const TPoint D(S.Origin.X - S.CloneSource.X, S.Origin.Y - S.CloneSource.Y);
    if (FShape == "cloneall") {
      // CopyRect obeys the canvas's copy mode, so a plain copy is set first.
      C->SetCopyMode(cmSrcCopy);
      C->CopyRect(TRect(X, Y, X + W, Y + W), C, TRect(X - D.X, Y - D.Y, X - D.X + W, Y - D.Y + W));
    } else {
      PutClip(TRect(X - D.X, Y - D.Y, X - D.X + W, Y - D.Y + W));
      // Pixels with the colour found at the clone source point are left out of the copy.
      // Transparency is switched off again after drawing because other brushes share FClip and
      // draw it opaque.
      FClip->SetTransparentColor(C->GetPixel(S.CloneSource.X, S.CloneSource.Y));
      FClip->SetTransparent(true);
      C->Draw(X, Y, FClip);
      FClip->SetTransparent(false);
    }
    return true;
  }
  return false;
}

// Ends a zoom: zoombrush paints the snapshot back over the magnified view, while zoomkeepbrush
// leaves that view as the result.
bool TKxDrawImage::BrushRelease(Integer, Integer, TShiftState) {
  TCanvas* C = DrawCanvas();
  if (FShape == "zoombrush") {
    if (!FZoomSnapshot->Empty()) C->Draw(0, 0, FZoomSnapshot);
    return true;
  }
  if (FShape == "zoomkeepbrush") {
    // Switches to freehand drawing with a thin pen, so the next press draws on the enlarged
    // picture instead of zooming again.
    FShape = "freehand";
    C->Pen()->SetWidth(2);
    return true;
  }
  return false;
}

}  // namespace kx
