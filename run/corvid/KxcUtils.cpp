// Drawing routines: styled text, boxes and bevels, fonts and colours.
#include "KxcUtils.h"

#include <cmath>
#include <vector>

#include "Kxc3DColors.h"
#include "KxcCommClasses.h"
#include "KxZEBUtils.h"
#include "win/DrawEdge.h"

namespace kx {

namespace {
// Saves the DC's state and restores it when the scope ends.
struct TStateGuard {
  TDeviceContext& D;
  // Declared after D because members are initialised in order of declaration, and Save needs D
  // bound already.
  Integer Level = D.Save();
  // Restoring to the remembered level also undoes the font, text colour and background mode chosen
  // since, on early returns too.
  ~TStateGuard() { D.Restore(Level); }
};

// Font must not be null; both callers test it first. The colour set here is a starting value that
// the drawing passes replace.
void SelectFontOf(TDeviceContext& D, TFont* Font) {
  D.SelectFont(Font->Data());
  D.SetTextColor(Font->GetColor());
}

// The sum is formed in 64 bits and clamped before narrowing, so a channel saturates instead of
// wrapping: 250 plus 20 gives 255, and 10 minus 20 gives 0.
Byte ShiftChannel(Byte C, Int64 By) { return Byte(std::clamp<Int64>(Int64(C) + By, 0, 255)); }

TColor ShiftColor(TColor Color, Int64 By) {
  // System colours are resolved to RGB first, since their symbolic values have no channels to
  // shift.
  const TColorRef C = TColorRef(ColorToRGB(Color));
  return TColor(RGB(ShiftChannel(GetRValue(C), By), ShiftChannel(GetGValue(C), By), ShiftChannel(GetBValue(C), By)));
}
}  // namespace

// ---------------------------------------------------------------------------
// Text output
// ---------------------------------------------------------------------------
void DrawTextInRect(HDC DC, TRect R, const String& Text, TcrvTextStyle Style, TFont* Font, Cardinal Format) {
  TDeviceContext* D = TDeviceContext::FromHandle(DC);
  if (!Font || !D) return;
  // A zero Format means no choice was made, and gets one vertically centred line.
  if (Format == 0) Format = DT_SINGLELINE | DT_VCENTER;
  TStateGuard Keep{*D};
  D->SetBkMode(TRANSPARENT);
  SelectFontOf(*D, Font);
  const TColor Highlight = ColorToRGB(clBtnHighlight), Shadow = ColorToRGB(clBtnShadow), Face = Font->GetColor();
  // Each pass works on fresh copies of the rectangle and the text, so offsets do not add up and
  // nothing DrawText does to its arguments reaches the next pass.
  auto Pass = [&](TColor C, Integer DX, Integer DY) {
    TRect P = R;
    OffsetRect(P, DX, DY);
    String S = Text;
    D->SetTextColor(C);
    D->DrawText(S, P, Format);
  };
  switch (Style) {
    // The face is painted last so that it covers the middle of the two offset copies and leaves
    // just their rims showing.
    case fstRaised:
      Pass(Highlight, -1, -1);
      Pass(Shadow, 1, 1);
      Pass(Face, 0, 0);
      break;
    case fstRecessed:
      Pass(Shadow, -1, -1);
      Pass(Highlight, 1, 1);
      Pass(Face, 0, 0);
      break;
    // Pushed text has no face pass, so the font's own colour does not appear.
    case fstPushed:
      Pass(Highlight, 0, 0);
      Pass(Shadow, -1, -1);
      break;
    case fstShadow:
      Pass(Shadow, 2, 2);
      Pass(Face, 0, 0);
      break;
    // Volumetric text also lands here and is drawn flat; its depth effect exists in ExtTextOutExt.
    default: Pass(Face, 0, 0); break;
  }
}

void DrawTextInRectWithAlign(HDC DC, const TRect& R, const String& Text, TcrvHorAlign HAlign, TcrvVertAlign VAlign,
                             TcrvTextStyle Style, TFont* Font, Cardinal Format) {
  // Left and top add nothing because their DT_ flags are zero. DrawText honours DT_VCENTER and
  // DT_BOTTOM only together with DT_SINGLELINE, which is not added here, so the caller has to
  // include it in Format.
  if (HAlign == fhaCenter) Format |= DT_CENTER;
  if (HAlign == fhaRight) Format |= DT_RIGHT;
  if (VAlign == fvaCenter) Format |= DT_VCENTER;
  if (VAlign == fvaBottom) Format |= DT_BOTTOM;
  DrawTextInRect(DC, R, Text, Style, Font, Format);
}

void ExtTextOutExt(HDC DC, Integer X, Integer Y, const TRect& R, const String& Text, TcrvTextStyle Style,
                   bool Delineated, bool FaceOnly, TColor FontColor, TColor DelineateColor, TColor HighlightColor,
                   TColor ShadowColor, TKxcIllumination* Illumination, TKxcCustomGradient* Gradient, TFont* Font) {
  TDeviceContext* D = TDeviceContext::FromHandle(DC);
  if (!Font || !D) return;
  TStateGuard Keep{*D};
  D->SetBkMode(TRANSPARENT);
  SelectFontOf(*D, Font);
  auto Pass = [&](TColor C, Integer PX, Integer PY) {
    D->SetTextColor(C);
    D->ExtTextOut(PX, PY, ETO_CLIPPED, &R, Text);
  };
  // Pushed text is finished after two passes; the outline, gradient, illumination and FaceOnly
  // arguments play no part in it.
  if (Style == fstPushed) {
    Pass(HighlightColor, X + 1, Y + 1);
    Pass(ShadowColor, X, Y);
    return;
  }
  // S is the distance between the two effect copies. Raised and recessed text get 2, or 4 with an
  // outline to make room for it; plain and shadowed text get 2 / 2 - 1 = 0, or 4 / 2 - 1 = 1.
  Integer S = Delineated ? 4 : 2;
  if (Style == fstNone || Style == fstShadow) S = S / 2 - 1;
  Integer Depth = Illumination ? Illumination->GetShadowDepth() : 2;
  // Passes that start beyond what the clip rectangle and the context can
  // show paint nothing: a depth past them is cut there, so any depth ends
  // soon and no position overflows.
  if (Depth > 0) {
    TRect Vis;
    if (!IntersectRect(Vis, R, D->ClipBox())) {
      Depth = 0;  // the clipped effect passes cannot show at all
    } else {
      const TSize Ext = D->TextExtent(Text);
      // Reach is the largest offset worth drawing. With a visible area ending at (100, 40), text
      // at (10, 10) and an extent of 50 by 16, it is max(140, 46) + 4 = 144, so a depth of 1000
      // becomes 144. The 64-bit sums keep extreme positions from overflowing.
      const Int64 Reach = std::max<Int64>(Int64(Vis.Right) - X + Ext.cx, Int64(Vis.Bottom) - Y + Ext.cy) + 4;
      if (Int64(Depth) > Reach) Depth = Integer(std::max<Int64>(Reach, 0));
    }
  }
  if (!FaceOnly) switch (Style) {
      case fstRaised:
        Pass(HighlightColor, X, Y);
        Pass(ShadowColor, X + S, Y + S);
        break;
      case fstRecessed:
        Pass(ShadowColor, X, Y);
        Pass(HighlightColor, X + S, Y + S);
        break;
      case fstShadow: Pass(ShadowColor, X + S + Depth, Y + S + Depth); break;
      case fstVolumetric:
        // One copy per pixel of depth along the diagonal builds a solid side; a depth of zero or
        // less draws none.
        for (Integer I = 1; I <= Depth; ++I) Pass(ShadowColor, X + I, Y + I);
        break;
      default: break;
    }
  // Puts the face midway between the effect copies: they lie at 0 and 2, the face at 1. With an
  // outline they lie at 0 and 4, the outline copies at 1 and 3, and the face at 2.
  const Integer O = (Style == fstRaised || Style == fstRecessed) ? 1 : 0;
  Integer FX = X + O, FY = Y + O;
  if (Delineated) {
    // Four copies at the corners of a 2 by 2 square form the outline, and the face then moves to
    // its centre. FaceOnly skips the copies but keeps the move, so the face lands on the same
    // pixels either way.
    if (!FaceOnly)
      for (auto [DX, DY] : {std::pair{0, 0}, {2, 2}, {0, 2}, {2, 0}}) Pass(DelineateColor, FX + DX, FY + DY);
    ++FX;
    ++FY;
  }
  D->SetTextColor(FontColor);
  if (Gradient)
    Gradient->TextOut(DC, Text, R, FX, FY);
  else
    D->ExtTextOut(FX, FY, ETO_CLIPPED, &R, Text);
}

namespace {
// Text includes the spaces before the word, except for the first word of a later line, so Width
// already covers the normal gap.
struct TBroadWord {
  String Text;
  Integer Width = 0;
};

// Draws one line of words from R.Left, spreading Free pixels between them
// when Justify is set.
void DrawBroadLine(TCanvas* Canvas, const TRect& R, const std::vector<TBroadWord>& Words, Integer Top, bool Justify,
                   Integer Free) {
  const Integer Width = R.Width();
  // The position is kept as a fraction and truncated only for output, so rounding does not pile
  // up. With 5 free pixels and three words 20 wide, each gap gets 2.5 and the words start at 0, 22
  // and 45.
  double X = 0.0;
  for (const TBroadWord& W : Words) {
    Canvas->TextOut(R.Left + Integer(std::trunc(X)), Top, W.Text);
    X += W.Width;
    if (Words.size() > 1 && Justify) X += double(Free) / double(Words.size() - 1);
    // Stops once the next word would start beyond the right edge.
    if (Words.size() > 1 && Integer(std::trunc(X)) > Width) break;
  }
}

// Fills lines greedily, then draws each before collecting the next. Pos marks the first character
// not yet placed. Only the space character separates words; a line break is treated as part of a
// word.
void DrawBroadwise(TCanvas* Canvas, const String& Text, const TRect& R) {
  const Integer Width = R.Width();
  const size_t Len = Text.size();
  size_t Pos = 0;
  Integer LineIndex = 0;
  while (true) {
    std::vector<TBroadWord> Words;
    Integer Sum = 0, LineHeight = 0;
    bool Ended = false, Justify = false;
    while (true) {
      size_t First = Text.find_first_not_of(' ', Pos);
      // Nothing but spaces is left, so this is the last line, which is drawn without spreading.
      if (First == String::npos) {
        Ended = true;
        break;
      }
      const size_t End = std::min(Text.find(' ', First), Len);
      // Spaces at the start of the text are kept as an indent, while those at the start of a
      // wrapped line are dropped.
      const size_t From = (Words.empty() && LineIndex > 0) ? First : Pos;
      TBroadWord W{Text.substr(From, End - From), 0};
      TSize Ext = Canvas->TextExtent(W.Text);
      W.Width = Ext.cx;
      // The first word of a line is accepted even when it is wider than the line. Without this Pos
      // would never advance and the loop would not end.
      if (Sum + W.Width <= Width || Words.empty()) {
        LineHeight = std::max(LineHeight, Integer(Ext.cy));
        const bool Fits = Sum + W.Width <= Width;
        Sum += W.Width;
        Words.push_back(std::move(W));
        Pos = End;
        if (!Fits) {
          Justify = true;
          break;
        }
        continue;
      }
      // The word did not fit and Pos was left alone, so the next line begins with it.
      Justify = true;
      break;
    }
    // Reached with text made of spaces, or when only spaces follow an overlong word that closed
    // its line.
    if (Words.empty()) return;
    DrawBroadLine(Canvas, R, Words, R.Top + LineIndex * LineHeight, Justify && !Ended, Width - Sum);
    if (Ended) return;
    ++LineIndex;
  }
}
}  // namespace

void DrawTextExtAligned(TCanvas* Canvas, const String& Text, const TRect& R, TcrvAlignment Alignment,
                        bool WordWrap) {
  if (!Canvas || Text.empty()) return;
  // Broadwise text does its own wrapping, so WordWrap has no effect on it.
  if (Alignment == ftaBroadwise) return DrawBroadwise(Canvas, Text, R);
  Integer Flags = Alignment == ftaRightJustify ? DT_RIGHT : Alignment == ftaCenter ? DT_CENTER : DT_LEFT;
  Flags |= DT_EXPANDTABS;
  if (WordWrap) Flags |= DT_WORDBREAK;
  TRect Area = R;
  DrawText(Canvas, Text, -1, Area, Flags);
}

// ---------------------------------------------------------------------------
// Boxes and bevels
// ---------------------------------------------------------------------------
void DrawBox(HDC DC, TRect& R, TcrvBoxStyle Style, TColor, bool) {
  // Edge draws along the current R and none of the calls passes BF_ADJUST, so Shrink does the
  // moving. R belongs to the caller and ends as the area left for content, which makes the order
  // of the steps below part of the result.
  auto Edge = [&](UINT Kind, UINT Flags) { DrawEdge(DC, R, Kind, Flags); };
  auto Shrink = [&](Integer L, Integer T, Integer Rt, Integer B) {
    R.Left += L;
    R.Top += T;
    R.Right -= Rt;
    R.Bottom -= B;
  };
  switch (Style) {
    // Only reserves room; no edge is drawn.
    case fbsCtl3D: Shrink(2, 2, 2, 1); break;
    // A rectangle (0, 0, 100, 50) ends as (2, 2, 99, 48).
    case fbsRecessed:
      Shrink(0, 0, 0, 1);
      Edge(BDR_SUNKENINNER, BF_TOPLEFT);
      Edge(BDR_SUNKENOUTER, BF_BOTTOMRIGHT);
      Shrink(1, 1, 1, 1);
      Edge(BDR_SUNKENOUTER, BF_TOPLEFT | BF_MIDDLE);
      Shrink(1, 1, 0, 0);
      break;
    case fbsRaised:
      Shrink(2, 2, 2, 2);
      Edge(BDR_RAISEDOUTER, BF_BOTTOMRIGHT);
      Shrink(0, 0, 1, 1);
      Edge(BDR_RAISEDINNER, BF_TOPLEFT);
      Shrink(1, 1, 0, 0);
      Edge(BDR_RAISEDINNER, BF_BOTTOMRIGHT | BF_MIDDLE);
      break;
    // From (0, 0, 100, 50) this leaves (4, 4, 97, 47), the same as fbsRecessedFrame, so the two
    // styles can be swapped without moving the content.
    case fbsRaisedFrame:
      Edge(BDR_RAISEDOUTER, BF_BOTTOMRIGHT);
      Shrink(0, 0, 1, 1);
      Edge(BDR_RAISEDINNER, BF_TOPLEFT);
      Shrink(1, 1, 0, 0);
      Edge(BDR_RAISEDINNER, BF_BOTTOMRIGHT | BF_MIDDLE);
      Shrink(1, 1, 1, 1);
      Edge(BDR_SUNKENINNER, BF_TOPLEFT);
      Edge(BDR_SUNKENOUTER, BF_BOTTOMRIGHT);
      Shrink(1, 1, 1, 1);
      Edge(BDR_SUNKENOUTER, BF_TOPLEFT | BF_MIDDLE);
      Shrink(1, 1, 0, 0);
      break;
    case fbsRecessedFrame:
      Edge(BDR_SUNKENINNER, BF_TOPLEFT);
      Edge(BDR_SUNKENOUTER, BF_BOTTOMRIGHT);
      Shrink(1, 1, 1, 1);
      Edge(BDR_SUNKENOUTER, BF_TOPLEFT | BF_MIDDLE);
      Shrink(1, 1, 0, 0);
      Shrink(1, 1, 1, 1);
      Edge(BDR_RAISEDOUTER, BF_BOTTOMRIGHT);
      Shrink(0, 0, 1, 1);
      Edge(BDR_RAISEDINNER, BF_TOPLEFT);
      Shrink(1, 1, 0, 0);
      Edge(BDR_RAISEDINNER, BF_BOTTOMRIGHT | BF_MIDDLE);
      break;
    default: break;
  }
}

namespace {
struct TBevelPens {
  TPenData DkShadow, Highlight, Shadow;
};

// One bevel on the sides of Sides along Box; Interior moves in by what each
// side takes.
void DrawBevel(TDeviceContext& D, const TRect& Box, TRect& Interior, TcrvSides Sides, TBevelCut Cut, bool Bold,
               const TBevelPens& P) {
  // Rt and B are coordinates that get painted, not exclusive bounds. LineTo leaves out its end
  // point, which is why some lines run to B + 1 or Rt + 1: that decides which side owns a shared
  // corner.
  const Integer L = Box.Left, T = Box.Top, Rt = Box.Right, B = Box.Bottom;
  auto Line = [&](const TPenData& Pen, Integer X1, Integer Y1, Integer X2, Integer Y2) {
    D.SelectPen(Pen);
    D.MoveTo(X1, Y1);
    D.LineTo(X2, Y2);
  };
  if (Sides.Contains(fsdLeft)) {
    // Bold doubles just the dark sides: left and top of a lowered bevel, right and bottom of a
    // raised one. The others stay one pixel wide.
    if (Cut == bvLowered && Bold) {
      Line(P.DkShadow, L, T, L, B);
      Line(P.Shadow, L + 1, T + 1, L + 1, B + (Sides.Contains(fsdBottom) ? 0 : 1));
      Interior.Left += 2;
    } else {
      if (Cut == bvRaised) Line(P.Highlight, L, T, L, B + 1);
      else Line(P.Shadow, L, T, L, B);
      Interior.Left += 1;
    }
  }
  if (Sides.Contains(fsdTop)) {
    if (Cut == bvLowered && Bold) {
      Line(P.DkShadow, L, T, Rt, T);
      Line(P.Shadow, L + 1, T + 1, Rt, T + 1);
      Interior.Top += 2;
    } else {
      Line(Cut == bvRaised ? P.Highlight : P.Shadow, L, T, Rt, T);
      Interior.Top += 1;
    }
  }
  if (Sides.Contains(fsdRight)) {
    if (Cut == bvRaised && Bold) {
      Line(P.DkShadow, Rt, T, Rt, B + 1);
      Line(P.Shadow, Rt - 1, T + 1, Rt - 1, B + 1);
      Interior.Right -= 2;
    } else {
      if (Cut == bvLowered) Line(P.Highlight, Rt, T, Rt, B);
      else if (Cut == bvRaised) Line(P.Shadow, Rt, T, Rt, B + 1);
      else Line(P.Shadow, Rt, T, Rt, B);
      Interior.Right -= 1;
    }
  }
  if (Sides.Contains(fsdBottom)) {
    if (Cut == bvRaised && Bold) {
      Line(P.DkShadow, L, B, Rt, B);
      Line(P.Shadow, L + (Sides.Contains(fsdLeft) ? 1 : 0), B - 1, Rt, B - 1);
      Interior.Bottom -= 2;
    } else {
      if (Cut == bvLowered) Line(P.Highlight, L, B, Rt + 1, B);
      else if (Cut == bvRaised) Line(P.Shadow, L, B, Rt, B);
      else Line(P.Shadow, L, B, Rt + 1, B);
      Interior.Bottom -= 1;
    }
  }
}
}  // namespace

TRect DrawBoxEx(HDC DC, const TRect& R, TcrvSides Sides, TBevelCut Inner, TBevelCut Outer, bool Bold,
                TColor BackgroundColor, bool Transparent) {
  TDeviceContext* D = TDeviceContext::FromHandle(DC);
  if (!D) return R;
  TKxc3DLocalColors* Set = crvGlobalData.Active3DColors;
  // No full state is saved here, so the pen and the current position are remembered and put back
  // by hand before the fill.
  const TPenData Own = D->Pen();
  TPenData Base = Own;
  if (Base.Width == 0) Base.Width = 1;
  TBevelPens P{Base, Base, Base};
  P.DkShadow.Color = ColorToRGB(Set ? Set->GetDkShadow() : cl3DDkShadow);
  P.Highlight.Color = ColorToRGB(Set ? Set->GetHighlight() : clBtnHighlight);
  P.Shadow.Color = ColorToRGB(Set ? Set->GetShadow() : clBtnShadow);
  const TPoint Pos = D->CurrentPos();
  TRect Box = R, Interior = R;
  if (Outer != bvNone) {
    // The inner bevel starts where the outer one left off. With four sides and Bold, a raised
    // outer bevel turns (0, 0, 99, 49) into (1, 1, 97, 47), and a lowered inner one makes that (3,
    // 3, 96, 46).
    DrawBevel(*D, Box, Interior, Sides, Outer, Bold, P);
    Box = Interior;
  }
  if (Inner != bvNone) DrawBevel(*D, Box, Interior, Sides, Inner, Bold, P);
  D->SelectPen(Own);
  D->MoveTo(Pos.X, Pos.Y);
  if (!Transparent) {
    TBrushData B;
    B.Color = ColorToRGB(BackgroundColor);
    // Interior includes its right and bottom edges while FillRect excludes them, hence the added
    // 1.
    D->FillRect(TRect(Interior.Left, Interior.Top, Interior.Right + 1, Interior.Bottom + 1), B);
  }
  return Interior;
}

void GradientBox(HDC DC, const TRect& R, TKxcGradient* Gradient, TPenStyle PenStyle, Integer PenWidth) {
  if (Gradient) Gradient->Draw(DC, R, PenStyle, PenWidth);
}

// ---------------------------------------------------------------------------
// Fonts and colours
// ---------------------------------------------------------------------------
TFont* CreateRotatedFont(TFont* Font, Integer Escapement) {
  // The caller owns the returned font and must delete it. A null Font gives a default font with
  // the orientation applied.
  auto* F = new TFont();
  if (Font) F->Assign(Font);
  F->SetOrientation(Escapement);
  return F;
}

void CalcShadowAndHighlightColors(TColor BaseColor, TKxcCustomLabelColors* Colors) {
  if (!Colors) return;
  // Widening before negating keeps the most negative shift from overflowing. A colour whose
  // automatic flag is off keeps the value it has.
  if (Colors->GetAutoShadow()) Colors->SetShadow(ShiftColor(BaseColor, -Int64(Colors->GetColorShadowShift())));
  if (Colors->GetAutoHighlight()) Colors->SetHighlight(ShiftColor(BaseColor, Colors->GetColorHighlightShift()));
}

// Both functions saturate, so one does not always undo the other: a channel of 250 raised by 10
// stops at 255, and lowering it by 10 gives 245.
TColor IncColor(TColor Color, Byte Amount) { return ShiftColor(Color, Amount); }
TColor DecColor(TColor Color, Byte Amount) { return ShiftColor(Color, -Integer(Amount)); }

}  // namespace kx
