// Painting one owner-drawn tab: wallpaper, frame, gradient, bevels, glyph
// and the caption in any of the four directions.
#include "KxcTabComm.h"

#include "KxcUtils.h"
#include "win/WinTypes.h"

namespace kx {

namespace {
// Paints a tab from back to front, so that each layer lies over the one before: wallpaper, frame,
// gradient, bevels, glyph and caption. The rectangle R starts as the item's and is adjusted for
// position and state, and what the bevels leave of it holds the glyph. From it comes T, the room
// for the caption, which may give up space to the glyph. Captions running left to right go to a
// text routine that aligns them itself; for the other directions a start point is worked out from
// the measured text.
void FillWithWallpaper(HDC DC, TKxcTabsWallpaper* W, TRect R) {
  CreateBitmapExt(DC, W->Effective(), R, 0, 0, W->GetTile() ? fwoTile : fwoNone, fdsDefault, false, 0, 0);
}

void Line(TDeviceContext& D, Integer X1, Integer Y1, Integer X2, Integer Y2) {
  D.MoveTo(X1, Y1);
  D.LineTo(X2, Y2);
}
}  // namespace

void DrawOwnTab(const TDRAWTABSTRUCT& S) {
  // Item data and style are required, and without them nothing is drawn. Wallpaper and font may be
  // null and are tested where they are used.
  if (!S.DrawItemStruct || !S.Style) return;
  const TDrawItemStruct& Req = *S.DrawItemStruct;
  HDC DC = Req.hDC;
  TDeviceContext* D = TDeviceContext::FromHandle(DC);
  if (!D) return;
  const TRect Item = Req.rcItem;
  const Integer Index = Integer(Req.itemID);
  const bool Selected = (Req.itemState & ODS_SELECTED) != 0;
  TKxcTabsWallpaper* W = S.Wallpaper;
  TKxcTabStyle* St = S.Style;
  const bool Filled = W && IsItAFilledBitmap(W->Effective());

  // 1. The wallpaper behind the strip, the page and the tab.
  if (Filled) {
    // The strip beyond the tabs is filled only along with the last tab, from its right edge to the
    // client's.
    if (S.TabsCount - 1 == Index && W->GetFillCaptionBakgr())
      FillWithWallpaper(DC, W, TRect(Item.Right, 0, S.ClientR.Right, Item.Bottom + (S.LookLikeButtons ? 3 : 2)));
    if (W->GetFillClient()) {
      TRect P = S.ClientR;
      // Moves the page edge relative to the tab. With tabs on top, 20 high and a client top of 0,
      // the page starts at 19 for the selected tab, at 25 for another and at 24 for buttons.
      const Integer By = S.LookLikeButtons ? 0 : Selected ? -1 : 5;
      switch (S.Position) {
        case fsdLeft:
          P.Left += Item.Width() + (S.LookLikeButtons ? 3 : By);
          P.Right -= 1, P.Bottom -= 1, P.Top += 1;
          break;
        case fsdTop:
          P.Top += Item.Height() + (S.LookLikeButtons ? 4 : By);
          P.Right -= 1, P.Bottom -= 1, P.Left += 1;
          break;
        case fsdRight:
          P.Right -= Item.Width() + (S.LookLikeButtons ? 4 : Selected ? 1 : 5);
          P.Left += 1, P.Bottom -= 1, P.Top += 1;
          break;
        case fsdBottom:
          P.Bottom -= Item.Height() + (S.LookLikeButtons ? 4 : Selected ? 1 : 5);
          P.Right -= 1, P.Top += 1, P.Left += 1;
          break;
      }
      FillWithWallpaper(DC, W, P);
    }
    // With IncludeBevels the wallpaper goes down before the bevels and lies under them. Without
    // it, the fill waits until the bevels are drawn and covers only the rectangle they leave.
    if (W->GetFillCaptions() && W->GetIncludeBevels()) {
      TRect T = Item;
      if (!S.LookLikeButtons) switch (S.Position) {
          case fsdLeft: T.Right -= 1; break;
          case fsdTop: T.Bottom -= 1; break;
          case fsdRight:
            if (!Selected) T.Left -= 1;
            break;
          case fsdBottom: break;
        }
      FillWithWallpaper(DC, W, T);
    }
  }

  // 2. The frame rectangle.
  TRect R = Item;
  if (S.LookLikeButtons) {
    // An unselected button sits one pixel up and left of a selected one, which makes the selected
    // one look pressed.
    if (!Selected) OffsetRect(R, -1, -1);
  } else if (Selected) {
    // Save and Restore keep the pen chosen here from staying in the caller's device context. The
    // right and bottom cases use it to draw two lines in the button face colour along the tab's
    // edge.
    const Integer Level = D->Save();
    TPenData Pen;
    Pen.Color = ColorToRGB(clBtnFace);
    Pen.Width = 1;
    Pen.Style = psSolid;
    D->SelectPen(Pen);
    switch (S.Position) {
      case fsdLeft: InflateRect(R, -2, -2); break;
      case fsdTop:
        // A selected top tab of 0, 0, 60, 20 (left, top, right, bottom) becomes 3, 2, 56, 20, and
        // the later step for tabs takes the bottom to 18.
        R.Left += 3, R.Right -= 4, R.Top += 2;
        break;
      case fsdRight:
        Line(*D, Item.Left, Item.Top, Item.Left, Item.Bottom - 2);
        Line(*D, Item.Left + 1, Item.Top, Item.Left + 1, Item.Bottom - 2);
        R.Right -= 4, R.Top += 2, R.Bottom -= 2;
        break;
      case fsdBottom:
        Line(*D, Item.Left, Item.Top + 1, Item.Right - 2, Item.Top + 1);
        Line(*D, Item.Left, Item.Top, Item.Right - 2, Item.Top);
        R.Left += 3, R.Right -= 4, R.Bottom -= 1;
        break;
    }
    D->Restore(Level);
  } else {
    switch (S.Position) {
      case fsdLeft: R.Left += 2; break;
      case fsdTop:
        R.Left += 1, R.Right -= 2;
        OffsetRect(R, 0, 2);
        break;
      case fsdRight: R.Right -= 4; break;
      case fsdBottom:
        R.Left += 1, R.Right -= 2;
        OffsetRect(R, 0, -1);
        // Without a top border the rectangle grows by one pixel at the top.
        if (!St->GetBorders().Contains(fsdTop)) R.Top -= 1;
        break;
    }
  }
  if (!S.LookLikeButtons) R.Bottom -= 2;

  // 3.-5. Gradient and bevels.
  TKxcGradient* G = St->GetGradient();
  const bool GradientOn = G && G->GetActive();
  if (GradientOn) GradientBox(DC, R, G, psSolid, 1);
  // Wallpaper or gradient already lies in the tab at this point, so the box is drawn as
  // transparent.
  const bool Transparent = (Filled && W->GetFillCaptions()) || GradientOn;
  // For flat buttons the bevels are drawn 3 pixels further out, and the same amount is taken off
  // again afterwards.
  if (S.FlatButtons) InflateRect(R, 3, 3);
  R = DrawBoxEx(DC, R, St->GetBorders(), St->GetBevelInner(), St->GetBevelOuter(), St->GetBold(), S.BackgrColor,
                Transparent);
  if (S.FlatButtons) InflateRect(R, -3, -3);

  // 6. The wallpaper inside the bevels only.
  if (W && W->GetFillCaptions() && !W->GetIncludeBevels()) FillWithWallpaper(DC, W, R);

  // 7.-9. Glyph and text rectangle.
  R.Bottom += 1;
  TRect T = R;
  const bool Horizontal = S.Position == fsdTop || S.Position == fsdBottom;
  // In a horizontal strip a glyph at the left or right takes width from the caption, in a vertical
  // one a glyph at the top or bottom takes height. A 16 pixel glyph at the left moves T.Left by
  // 17; a centred one reserves nothing.
  if (IsItAFilledBitmap(S.Glyph) && !S.Options.Contains(ftoHideGlyphs)) {
    const Integer GW = S.Glyph->Width(), GH = S.Glyph->Height();
    Integer X = 0, Y = 0;
    switch (St->GetGlyphHAlign()) {
      case fhaLeft:
        X = 1;
        if (Horizontal) T.Left += GW + 1;
        break;
      case fhaCenter: X = (R.Width() - GW) / 2; break;
      case fhaRight:
        X = R.Width() - GW - 1;
        if (Horizontal) T.Right -= GW + 1;
        break;
    }
    switch (St->GetGlyphVAlign()) {
      case fvaTop:
        Y = 0;
        if (!Horizontal) T.Top += GH + 1;
        break;
      case fvaCenter: Y = (R.Height() - GH) / 2; break;
      case fvaBottom:
        Y = R.Height() - GH;
        if (!Horizontal) T.Bottom -= GH + 1;
        break;
    }
    // The bottom left pixel gives the glyph's transparent colour, as is usual for VCL bitmaps.
    const TColor Clear = S.Glyph->Canvas()->GetPixel(0, GH - 1);
    TRect GR = R;
    CreateBitmapExt(DC, S.Glyph, GR, X, Y, S.GlyphOption, fdsDefault, true, Clear, 0);
    // With any other option the room reserved for the glyph is given back, and the caption gets
    // the whole rectangle.
    if (S.GlyphOption != fwoNone)
      T = R;
    else
      T.Left += 1;
  }
  // The reserved room counts only with ftoExcludeGlyphs; otherwise the caption may run over the
  // glyph.
  if (!S.Options.Contains(ftoExcludeGlyphs)) T = R;

  // 10. Measuring the caption in its font.
  TFont* F = S.Font ? S.Font : St->GetFont();
  const Integer Level = D->Save();
  D->SetBkMode(TRANSPARENT);
  D->SelectFont(F->Data());
  D->SetTextColor(F->GetColor());
  const TSize Ext = D->TextExtent(S.Caption);
  D->Restore(Level);
  // Restore has also undone the background mode set for measuring, so it is set again for the
  // drawing.
  D->SetBkMode(TRANSPARENT);
  const Integer cx = Ext.cx, cy = Ext.cy, Wd = T.Width(), Ht = T.Height();

  // 11. The caption by direction.
  if (S.FontDirection == fldLeftRight) {
    // The measured size is not needed here. This call wraps at words only with ftoWordWrap and
    // otherwise keeps to one line.
    DrawTextInRectWithAlign(DC, T, S.Caption, St->GetCaptionHAlign(), St->GetCaptionVAlign(), St->GetTextStyle(), F,
                            S.Options.Contains(ftoWordWrap) ? DT_WORDBREAK : DT_SINGLELINE);
    return;
  }
  Integer X = 0, Y = 0;
  const TcrvHorAlign HA = St->GetCaptionHAlign();
  const TcrvVertAlign VA = St->GetCaptionVAlign();
  switch (S.FontDirection) {
    case fldRightLeft:
      // The text runs leftwards and upwards from its start point. With T from 0 to 100 and a text
      // width of 40, centring gives 70, and the text covers 70 down to 30.
      X = HA == fhaLeft ? T.Right : HA == fhaCenter ? T.Left + (Wd + cx) / 2 : T.Left + cx;
      Y = VA == fvaTop ? T.Bottom : VA == fvaCenter ? T.Top + (Ht + cy) / 2 : T.Top + cy;
      break;
    case fldUpDown:
      // Horizontal alignment now works along the height, as the text runs down. With a height of
      // 80 and a text width of 40, centring starts 24 below the top.
      Y = HA == fhaLeft ? T.Top + 4 : HA == fhaCenter ? T.Top + 4 + (Ht - cx) / 2 : T.Bottom - cx - 3;
      X = VA == fvaTop ? T.Right : VA == fvaCenter ? T.Right - (Wd - cy) / 2 : T.Left + cy;
      break;
    case fldDownUp:
      // The mirrored case: the text climbs from near the bottom, so with the same sizes centring
      // starts 24 above it.
      Y = HA == fhaLeft ? T.Bottom - 4 : HA == fhaCenter ? T.Bottom - 4 - (Ht - cx) / 2 : T.Top + cx + 3;
      X = VA == fvaTop ? T.Left : VA == fvaCenter ? T.Left + (Wd - cy) / 2 : T.Right - cy - 1;
      break;
    default: break;
  }
  ExtTextOutExt(DC, X, Y, T, S.Caption, St->GetTextStyle(), false, false, St->GetFont()->GetColor(), 0,
                clBtnHighlight, clBtnShadow, nullptr, nullptr, F);
}

}  // namespace kx
