// The styled list box and check list box.
#include "KxcListBox.h"

#include <algorithm>

#include "KxcUtils.h"
#include "vcl/ComponentWatch.h"
#include "win/Windows.h"

namespace kx {

// Draws list boxes whose rows can carry bevels, gradients, glyphs, a wallpaper and, in the derived
// class, a check box, and works out one row height that fits the tallest item. Setters and style
// callbacks end in Remeasure, UpdateTextFormat or Invalidate, depending on whether they affect
// height, text layout or just looks. While the form is loading, measuring is put off, and Loaded
// catches up. DrawItem paints a row in layers from the box up to the text, and also notices
// selection changes, which it queues. WndProc hands that queue to OnChange once no painting is
// under way, so handlers do not run in the middle of a paint.
VCL_ENUM(TcrvLBWallpaperOption, fwlNone, fwlStretch, fwlTile, fwlGlobal)

namespace {
bool BoldOf(TKxcListBoxItemStyle* S) { return S->GetBevel()->GetBold(); }
}  // namespace

TKxcListBox::TKxcListBox(TComponent* AOwner)
    : TCustomListBox(AOwner),
      FGlyphsAlign(std::make_unique<TKxc2DAlign>()),
      FTextAlign(std::make_unique<TKxc2DAlign>()),
      FItemStyle(std::make_unique<TKxcListBoxItemStyle>()),
      FItemSelStyle(std::make_unique<TKxcListBoxItemStyle>()),
      FChangeGlyphColor(std::make_unique<TKxcTwainColors>()),
      FLocalColors(std::make_unique<TKxc3DLocalColors>(nullptr)),
      FGlyphBitmap(std::make_unique<TBitmap>()) {
  // The callback is set through the concrete type before ownership moves to FItems. Changes to the
  // list then reach ItemsChanged, which keeps the hot item and the row height in step.
  auto Items = std::make_unique<TKxcMeasuredItems<TKxcListBox>>(this);
  Items->OnItemsChange = [this]() { ItemsChanged(); };
  FItems = std::move(Items);
  SetStyle(lbOwnerDrawVariable);
  FChangeGlyphColor->SetFromColor(clBlack);
  FChangeGlyphColor->SetToColor(clWhite);
  FChangeGlyphColor->KeepStartValues();
  if (ComponentState().Contains(csDesigning)) {
    FItemStyle->SetColor(clBtnFace);
    FItemSelStyle->SetColor(clBtnShadow);
  }
  // Bound after the default colours are set, so setting those does not run StyleChanged on a
  // half-built box. UpdateTextFormat is therefore called directly at the end, to give FTextFormat
  // its first value.
  const TNotifyEvent Changed = TNotifyEvent::Bind<&TKxcListBox::StyleChanged>(this);
  FItemStyle->SetOnChanged(Changed);
  FItemSelStyle->SetOnChanged(Changed);
  FGlyphsAlign->OnChanged = Changed;
  FTextAlign->OnChanged = Changed;
  FChangeGlyphColor->OnChanged = Changed;
  UpdateTextFormat();
}

TKxcListBox::~TKxcListBox() = default;

// Null without a selection. In a check list box the object slot holds the check state as a number,
// so there the result must not be used as an object.
TObject* TKxcListBox::GetSelectedObject() const {
  const Integer I = ItemIndex();
  return I >= 0 && I < Items()->Count() ? Items()->GetObject(I) : nullptr;
}

// The base count is used just for multi-select; with single selection the answer is derived from
// ItemIndex and is 0 or 1.
Integer TKxcListBox::SelCount() const {
  if (GetMultiSelect()) return TCustomListBox::SelCount();
  return ItemIndex() >= 0 ? 1 : 0;
}

// Shared handler of both item styles, both alignments and the glyph colours. While loading it does
// nothing, since Loaded brings the format and the heights up to date in one go.
void TKxcListBox::StyleChanged(TObject*) {
  if (ComponentState().Contains(csLoading)) return;
  Remeasure();
  UpdateTextFormat();
  Invalidate();
}

void TKxcListBox::UpdateTextFormat() {
  // Built from scratch on each call, so flags of an earlier alignment cannot linger. DT_NOPREFIX
  // makes an ampersand in an item show as itself. Without word wrap and centred both ways the
  // result is DT_NOPREFIX, DT_SINGLELINE, DT_CENTER and DT_VCENTER; left and top add no flag.
  FTextFormat = DT_NOPREFIX | (FOptions.Contains(fboWordWrap) ? DT_WORDBREAK : DT_SINGLELINE);
  if (FTextAlign->GetHorizontal() == fhaCenter) FTextFormat |= DT_CENTER;
  if (FTextAlign->GetHorizontal() == fhaRight) FTextFormat |= DT_RIGHT;
  if (FTextAlign->GetVertical() == fvaCenter) FTextFormat |= DT_VCENTER;
  if (FTextAlign->GetVertical() == fvaBottom) FTextFormat |= DT_BOTTOM;
}

// --- properties ------------------------------------------------------------

void TKxcListBox::SetAutoTransparentColor(TcrvAutoTransparentColor V) {
  if (KxcStore(FAutoTransparentColor, V)) Invalidate();
}

// Creates the bitmap on first use, so callers get a non-null pointer that the box owns. A bitmap
// created this way is still empty, and EffectiveWallpaper skips it for that reason.
TBitmap* TKxcListBox::GetWallpaper() const {
  if (!FWallpaper) FWallpaper = std::make_unique<TBitmap>();
  return FWallpaper.get();
}

void TKxcListBox::SetWallpaper(TBitmap* V) {
  GetWallpaper()->Assign(V);
  Invalidate();
}

void TKxcListBox::SetWallpaperImage(TImage* V) {
  // The box does not own the image; the free notification lets Notification clear the pointer when
  // the image goes away. The old one must be released first: with the same image passed again, the
  // reverse order would drop the notification just requested.
  if (FWallpaperImage) FWallpaperImage->RemoveFreeNotification(this);
  FWallpaperImage = V;
  if (V) V->FreeNotification(this);
  Invalidate();
}

void TKxcListBox::SetWallpaperOption(TcrvLBWallpaperOption V) {
  FWallpaperOption = V;
  Invalidate();
}

void TKxcListBox::SetNumGlyphs(Word V) {
  // Zero is ignored and the previous count stays.
  if (V == 0) return;
  FNumGlyphs = V;
  Invalidate();
}

void TKxcListBox::SetGlyphs(TImageList* V) {
  if (FGlyphs) FGlyphs->RemoveFreeNotification(this);
  FGlyphs = V;
  if (V) V->FreeNotification(this);
  // The glyph height is a lower bound for the row height, and with fboExcludeGlyphs the glyph
  // width narrows the text, so new glyphs can change each measured height.
  Remeasure();
  Invalidate();
}

void TKxcListBox::SetFixedItemHeight(Word V) {
  FFixedItemHeight = V;
  Remeasure();
}

void TKxcListBox::SetTransparentColor(TColor V) {
  FTransparentColor = V;
  if (FAutoTransparentColor != ftcUser) Invalidate();
}

void TKxcListBox::SetHotTrackColor(TColor V) {
  // The colour shows on the hot item alone, so one row is repainted. RepaintItem ignores the index
  // -1 that stands for no hot item.
  if (KxcStore(FHotTrackColor, V)) RepaintItem(FHotItem);
}

void TKxcListBox::SetOptions(TcrvListBoxOptions V) {
  if (!KxcStore(FOptions, V)) return;
  // Word wrap is part of the text format, and both word wrap and fboExcludeGlyphs enter
  // MeasureText, so format and heights are renewed along with the picture.
  UpdateTextFormat();
  Remeasure();
  Invalidate();
}

void TKxcListBox::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomListBox::Notification(AComponent, Operation);
  // Only removal matters here. The box merely refers to the image and the glyph list, so a pointer
  // kept past this call would dangle.
  if (Operation != opRemove) return;
  if (AComponent == FWallpaperImage) FWallpaperImage = nullptr;
  if (AComponent == FGlyphs) FGlyphs = nullptr;
}

// The box's own bitmap, if not empty, wins over the one in WallpaperImage. The result may be null,
// which callers must check, and it stays owned by the box or by the image.
TBitmap* TKxcListBox::EffectiveWallpaper() const {
  if (FWallpaper && !FWallpaper->Empty()) return FWallpaper.get();
  if (FWallpaperImage)
    if (auto* B = dynamic_cast<TBitmap*>(FWallpaperImage->GetPicture()->GetGraphic()); IsItAFilledBitmap(B)) return B;
  return nullptr;
}

// --- heights ---------------------------------------------------------------

void TKxcListBox::Loaded() {
  // The base class comes first. Remeasure then makes up for the calls that were put off during
  // loading and had only marked the heights as stale.
  TCustomListBox::Loaded();
  UpdateTextFormat();
  Remeasure();
  if (FOptions.Contains(fboTransparent) && GetParent()) {
    // The parent's image behind the box becomes the wallpaper.
    TBitmap* W = GetWallpaper();
    // The size is set before the copy because the parent's image is drawn straight into this
    // bitmap. It takes the place of whatever Wallpaper held before.
    W->SetSize(GetWidth(), GetHeight());
    GetParentImageRect(this, TRect(GetLeft(), GetTop(), GetLeft() + GetWidth(), GetTop() + GetHeight()), W->Canvas()->GetHandle());
  }
}

void TKxcListBox::Resize() {
  // A resize handler run by the base class may destroy the box, so the watch is asked before any
  // member is used again. The new width can wrap texts differently, hence the full measurement.
  TComponentWatch Watch(this);
  TCustomListBox::Resize();
  if (!Watch.Gone()) Remeasure();
}

void TKxcListBox::ItemsChanged() {
  TCustomListBox::ItemsChanged();
  // With five items and item 4 hot, deleting one leaves a count of 4, and 4 >= 4 clears the hot
  // item. An index past the end would otherwise stay until the next mouse move.
  if (FHotItem >= Items()->Count()) FHotItem = -1;
  // False reuses the heights already recorded in FHeights and just takes the tallest, unless they
  // are stale; a full run would measure every text again on each change.
  Remeasure(false);
}

void TKxcListBox::MeasureItem(Integer Index, Integer& Height) { Height = MeasureText(Items()->Get(Index)); }

// The same two states make Remeasure put its work off, so single heights and full runs wait under
// the same condition.
bool TKxcListBox::HeightsDeferred() const {
  return ComponentState().Contains(csLoading) || ComponentState().Contains(csReading);
}

void TKxcListBox::LearnHeight(const String& S) {
  // The measurement is passed as a callable, so FHeights decides whether the text is measured at
  // all. ForgetHeight does the same for a text that leaves.
  FHeights.Learn(HeightsDeferred(), [&] { return MeasureText(S); });
}

void TKxcListBox::ForgetHeight(const String& S) {
  FHeights.Forget(HeightsDeferred(), [&] { return MeasureText(S); });
}

// Measures on a scratch bitmap, so no window or paint is needed. The width is the client width
// less the check strip and, if glyphs are excluded, the glyph: 200 wide with a strip of 22 and a
// left glyph of 16 leaves 16 to 178 for the text. The font is that of the normal style; the
// selected style counts only through its bevel and text style.
Integer TKxcListBox::MeasureText(const String& Text) {
  TBitmap Scratch(1, 1);
  TCanvas* C = Scratch.Canvas();
  C->SetFont(FItemStyle->GetFont());
  TRect R(0, 0, GetClientRect().Width() - FCheckWidth, 0);
  if (FOptions.Contains(fboExcludeGlyphs) && FGlyphs) {
    if (FGlyphsAlign->GetHorizontal() == fhaLeft) R.Left = FGlyphs->GetWidth();
    if (FGlyphsAlign->GetHorizontal() == fhaRight) R.Right -= FGlyphs->GetWidth();
  }
  String S = Text;
  C->DC()->DrawText(S, R, DT_CALCRECT | (FOptions.Contains(fboWordWrap) ? DT_WORDBREAK : 0));
  // A measured height of zero counts as 14, so such an item still gets a usable row. The glyph
  // height is then a minimum, applied before the room for bevels is added.
  Integer H = R.Height() == 0 ? 14 : R.Height();
  if (FGlyphs) H = std::max(H, FGlyphs->GetHeight());
  Integer Extra = 0;
  TKxcBevelOptions *A = FItemStyle->GetBevel(), *B = FItemSelStyle->GetBevel();
  // One height serves both styles, so a bevel in either one counts, and bold in either doubles the
  // edge. Text 26 high with an inner and an outer bevel, bold, and a text style gives 26 + 2 + 2 +
  // 2 = 32. A nonzero FFixedItemHeight overrides the whole result.
  const Integer Per = (BoldOf(FItemStyle.get()) || BoldOf(FItemSelStyle.get())) ? 2 : 1;
  if (A->GetInner() != bvNone || B->GetInner() != bvNone) Extra += Per;
  if (A->GetOuter() != bvNone || B->GetOuter() != bvNone) Extra += Per;
  if (FItemStyle->GetTextStyle() != fstNone || FItemSelStyle->GetTextStyle() != fstNone) Extra += 2;
  return FFixedItemHeight != 0 ? FFixedItemHeight : H + Extra;
}

void TKxcListBox::Remeasure(bool Full) {
  // A call made while measuring, or during loading, only marks the heights as stale. The next run
  // that gets through then measures all items even when Full is false.
  if (FMeasuring || ComponentState().Contains(csLoading) || ComponentState().Contains(csReading)) {
    FHeights.Stale = true;
    return;
  }
  FMeasuring = true;
  if (Full || FHeights.Stale) {
    FHeights.MeasureAll(Items()->Count(), [this](Integer I) {
      // Each height goes through MeasureItem rather than straight to MeasureText, so that method
      // decides the height of an item.
      Integer Own = 0;
      MeasureItem(I, Own);
      return Own;
    });
  }
  // The framework's list holds one height for all items: the tallest sets it.
  const Integer H = FHeights.Tallest();
  // When no height above 0 is known, the current item height is kept.
  if (H > 0) SetItemHeight(H);
  FMeasuring = false;
}

// --- hot tracking ----------------------------------------------------------

void TKxcListBox::RepaintItem(Integer Index) {
  // Callers may pass -1 or an outdated index. The window must already exist, as the rectangle is
  // invalidated through its handle; false skips erasing the background, because the item paints
  // its own.
  if (Index < 0 || Index >= Items()->Count() || !HandleAllocated()) return;
  TRect R = ItemRect(Index);
  InvalidateRect(WindowHandle(), &R, false);
}

void TKxcListBox::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TComponentWatch Watch(this);
  TCustomListBox::MouseMove(Shift, X, Y);
  if (Watch.Gone() || !(FOptions.Contains(fboHotTrack) || FOptions.Contains(fboHotTrackSelect))) return;
  const Integer I = ItemAtPos(TPoint(X, Y), true);
  if (I == FHotItem) return;
  // This mode takes precedence over fboHotTrack: the selection itself follows the mouse, and
  // FHotItem is left alone. A position outside the items leaves the selection as it is.
  if (FOptions.Contains(fboHotTrackSelect)) {
    if (I >= 0) SetItemIndex(I);
    Invalidate();
    return;
  }
  // RepaintItem only marks the row, so both rows are drawn later, when FHotItem already has its
  // new value. Moving from item 2 to item 3 repaints just those two.
  RepaintItem(FHotItem);
  FHotItem = I;
  RepaintItem(I);
}

void TKxcListBox::CMMouseLeave(TMessage& M) {
  inherited::Dispatch(M);
  // The row must be marked before the index is cleared, since RepaintItem(-1) does nothing.
  RepaintItem(FHotItem);
  FHotItem = -1;
}

// --- drawing ---------------------------------------------------------------

void TKxcListBox::DrawWallpaper(HDC DC, const TRect& R, Integer Index) {
  TBitmap* W = EffectiveWallpaper();
  TDeviceContext* D = TDeviceContext::FromHandle(DC);
  if (!W || !D) return;
  TDeviceContext* S = W->Canvas()->DC();
  // The saved state is restored after the switch, so the clip to this row does not affect the
  // glyph and text drawn next.
  const Integer Level = D->Save();
  D->IntersectClipRect(R);
  switch (FWallpaperOption) {
    // Takes the smaller of both sizes, so a small wallpaper is neither stretched nor read past its
    // edge.
    case fwlNone: D->BitBlt(R.Left, R.Top, std::min(W->Width(), R.Width()), std::min(W->Height(), R.Height()), S, 0, 0, SRCCOPY); break;
    case fwlStretch: D->StretchBlt(R, S, TRect(0, 0, W->Width(), W->Height()), SRCCOPY); break;
    case fwlTile: {
      TRect T = R;
      CreateBitmapExt(DC, W, T, 0, 0, fwoTile, fdsDefault, false, 0, 0);
      break;
    }
    case fwlGlobal: {
      // Aligned with the control: the part at the item's own height.
      const Integer Top = ItemRect(Index).Top;
      D->BitBlt(R.Left + 1, R.Top, R.Width(), R.Height(), S, R.Left + 1, Top, SRCCOPY);
      break;
    }
  }
  // This must come before the part below the last item, which lies outside the row and would be
  // clipped away. With the last item ending at 100 and the inner area at 150, that part copies 50
  // rows starting at wallpaper row 100.
  D->Restore(Level);
  // Below the last item the wallpaper goes on to the bottom of the box.
  if (FWallpaperOption == fwlGlobal && Index == Items()->Count() - 1) {
    const TRect Inner = InnerRect();
    const Integer Bottom = ItemRect(Index).Bottom;
    if (Bottom < Inner.Bottom)
      D->BitBlt(R.Left + 1, Bottom, R.Width(), Inner.Bottom - Bottom, S, R.Left + 1, Bottom, SRCCOPY);
  }
}

TRect TKxcListBox::InnerRect() {
  TRect R = GetClientRect();
  if (GetBorderStyle() == bsSingle) InflateRect(R, -2, -2);
  return R;
}

// Draws the glyph and takes its width off R when glyphs are excluded, so the text lands beside it.
// With NumGlyphs 3, items 0 to 2 show glyphs 0 to 2 and later items none; fboSingleGlyph gives
// each item glyph 0. An item without a glyph leaves R unchanged.
void TKxcListBox::DrawGlyph(HDC DC, TRect& R, Integer Index, bool Selected) {
  if (!FGlyphs || FGlyphs->Count() == 0) return;
  Integer G = -1;
  if (FOptions.Contains(fboSingleGlyph))
    G = 0;
  else if (Index < FNumGlyphs)
    G = Index;
  if (G < 0 || !FGlyphs->GetBitmap(G, FGlyphBitmap.get())) return;
  const Integer GW = FGlyphBitmap->Width(), GH = FGlyphBitmap->Height();
  TRect GR(R.Left + 1, R.Top + 1, R.Right, R.Bottom);
  // GR starts one pixel inside R, and the offsets allow for that. For R from 0 to 100 and a glyph
  // 16 wide, centring adds (100 - 1 - 16) / 2 = 41 and puts the left edge at 42; right alignment
  // adds 82 and puts it at 83, one pixel short of the right edge.
  if (FGlyphsAlign->GetHorizontal() == fhaCenter) OffsetRect(GR, (R.Right - GR.Left - GW) / 2, 0);
  if (FGlyphsAlign->GetHorizontal() == fhaRight) OffsetRect(GR, R.Right - GR.Left - GW - 1, 0);
  if (FGlyphsAlign->GetVertical() == fvaCenter) OffsetRect(GR, 0, (GR.Height() - GH) / 2);
  if (FGlyphsAlign->GetVertical() == fvaBottom) OffsetRect(GR, 0, GR.Height() - GH - 1);
  // The recolouring changes FGlyphBitmap, which is filled anew from the image list for each item,
  // and not the list itself.
  if (Selected && FOptions.Contains(fboChangeGlyphColor))
    ChangeBitmapColor(FGlyphBitmap.get(), FChangeGlyphColor->GetFromColor(), FChangeGlyphColor->GetToColor());
  // Determined after the recolouring, so a background that was recoloured too is still recognised.
  // The kx:: prefix is needed because the property getter of the same name hides the free function
  // inside the class.
  const TColor Clear =
      FAutoTransparentColor == ftcUser ? FTransparentColor : kx::GetTransparentColor(FGlyphBitmap.get(), FAutoTransparentColor);
  TRect Box(GR.Left, GR.Top, GR.Left + GW, GR.Top + GH);
  CreateBitmapExt(DC, FGlyphBitmap.get(), Box, 0, 0, fwoNone, fdsDefault, true, Clear, 0);
  // A centred glyph takes no room from the text, which is then drawn over it.
  if (FOptions.Contains(fboExcludeGlyphs)) {
    if (FGlyphsAlign->GetHorizontal() == fhaLeft) R.Left += GW;
    if (FGlyphsAlign->GetHorizontal() == fhaRight) R.Right -= GW;
  }
}

void TKxcListBox::DrawItem(Integer Index, TRect Rect, TOwnerDrawState State) {
  if (Items()->Count() == 0 || Index < 0 || Index >= Items()->Count()) return;
  TCanvas* C = Canvas();
  HDC DC = C->GetHandle();
  // Selected: the selected state alone or with the focus (not disabled).
  const bool Selected = (State - TOwnerDrawState{odFocused}) == TOwnerDrawState{odSelected};
  TKxcListBoxItemStyle* St = Selected ? FItemSelStyle.get() : FItemStyle.get();
  const bool Filled = EffectiveWallpaper() != nullptr;
  // The wallpaper is painted after the box and would hide a selection colour, so a selected item
  // shows it only if both styles share the same colour.
  const bool Transparent = Filled && (!Selected || FItemStyle->GetColor() == FItemSelStyle->GetColor());
  TRect R = Rect;
  // The box keeps one pixel clear at the left, right and bottom. After DrawBoxEx the same pixels
  // are added back to the area it returns, which the later layers use.
  R.Left += 1, R.Right -= 1, R.Bottom -= 1;
  TColor Colour = St->GetColor();
  // The handler may change the colour for this item alone; the style keeps its own. The result
  // feeds the box, the automatic 3D colours and the gradient ends.
  if (OnGetItemColor) OnGetItemColor(this, Index, Colour);
  if (FOptions.Contains(fboAutoCtl3DColors)) {
    FLocalColors->CreateAuto3DColors(Colour);
    FLocalColors->MakeGlobal();
  }
  TKxcBevelOptions* Bv = St->GetBevel();
  R = DrawBoxEx(DC, R, Bv->GetSides(), Bv->GetInner(), Bv->GetOuter(), Bv->GetBold(), Colour, Transparent);
  if (FOptions.Contains(fboAutoCtl3DColors)) FLocalColors->MakeLocal();
  R.Left -= 1, R.Right += 1, R.Bottom += 1;
  if (TKxcGradient* G = St->GetGradient(); G->GetActive()) {
    // The gradient belongs to the style and is shared by its items, so its colours are replaced
    // for this one and then put back. Only a colour above 0 is taken over: black, which is 0, and
    // the negative system colours such as clBtnFace leave the gradient's own ends.
    const TColor From = G->GetFromColor(), To = G->GetToColor();
    if (Colour > 0 && FOptions.Contains(fboItemColorAsGradientFrom)) G->SetFromColor(Colour);
    if (Colour > 0 && FOptions.Contains(fboItemColorAsGradientTo)) G->SetToColor(Colour);
    GradientBox(DC, R, G, psSolid, 1);
    G->SetFromColor(From);
    G->SetToColor(To);
  }
  if (Transparent) DrawWallpaper(DC, R, Index);
  DrawGlyph(DC, R, Index, Selected);
  // Leaves room for the check box that the derived class draws afterwards, with the same width
  // that MeasureText takes off.
  R.Left += FCheckWidth;
  TRect T = R;
  T.Left += 1, T.Right -= 2;
  if (!FOptions.Contains(fboHideText)) {
    TFont* F = St->GetFont();
    if (OnGetItemFontColor) {
      TColor FC = F->GetColor();
      OnGetItemFontColor(this, Index, FC);
      F->SetColor(FC);
    }
    const bool Hot = Index == FHotItem && FOptions.Contains(fboHotTrack);
    // The font is shared by the items of this style, so the hot colour is set for this one text
    // and taken back.
    const TColor Keep = F->GetColor();
    if (Hot) F->SetColor(FHotTrackColor);
    DrawTextInRect(DC, T, Items()->Get(Index), St->GetTextStyle(), F, FTextFormat);
    if (Hot) F->SetColor(Keep);
  }
  if (State.Contains(odFocused) && FOptions.Contains(fboShowFocus)) C->DrawFocusRect(Rect);
  // Runs after the other layers, so a handler draws on top of the finished item.
  if (OnDrawItem) OnDrawItem(this, Index, Rect, State);
  // A new selection is noticed here because it makes items repaint. Going from item 2 to item 5
  // queues the pair (2, 5) at the first item drawn; the others in that pass find 5 on both sides
  // and add nothing. The event is not fired here, as a handler could change or free the box while
  // it is being painted.
  if (OnChange) {
    FOldSel = FCurSel;
    FCurSel = ItemIndex();
    if (FOldSel != FCurSel) FPendingChanges.emplace_back(FOldSel, FCurSel);
  }
}

void TKxcListBox::Paint() {
  // While this is above zero, WndProc holds back the queued OnChange calls. It must drop again on
  // both ways out: left raised after an exception, it would block the event for good.
  ++FPaintDepth;
  try {
    TCustomListBox::Paint();
    // An empty list shows its wallpaper.
    if (Items()->Count() == 0)
      if (TBitmap* W = EffectiveWallpaper()) {
        // DrawItem has nothing to draw in an empty list, so the wallpaper is painted here, aligned
        // with the control and regardless of WallpaperOption.
        const TRect R = InnerRect();
        TDeviceContext* D = Canvas()->DC();
        const Integer Level = D->Save();
        D->IntersectClipRect(R);
        D->BitBlt(R.Left, R.Top, R.Width(), R.Height(), W->Canvas()->DC(), R.Left, R.Top, SRCCOPY);
        D->Restore(Level);
      }
  } catch (...) {
    --FPaintDepth;
    throw;
  }
  --FPaintDepth;
}

void TKxcListBox::WndProc(TMessage& Message) {
  TComponentWatch Watch(this);
  TCustomListBox::WndProc(Message);
  // The base call may have destroyed the box, so the watch is asked before FPaintDepth is read. A
  // message handled during a paint leaves the queue to a later call with no paint under way.
  if (Watch.Gone() || FPaintDepth > 0) return;
  while (!FPendingChanges.empty()) {
    // The pair is copied and removed before the handler runs. A handler that handles messages
    // itself comes back into this loop and must not find the same change again. It may also free
    // the box, hence the check after each call.
    const auto [Old, New] = FPendingChanges.front();
    FPendingChanges.erase(FPendingChanges.begin());
    if (OnChange) OnChange(this, Old, New);
    if (Watch.Gone()) return;
  }
}

// ---------------------------------------------------------------------------
// TKxcCheckListBox
// ---------------------------------------------------------------------------
TKxcCheckListBox::TKxcCheckListBox(TComponent* AOwner) : TKxcListBox(AOwner) { FCheckWidth = 22; }

// The state is kept as a number in the item's object slot: 0 unchecked, 1 checked, 2 grayed. Items
// of this class therefore cannot carry an object as well. An index out of range reads as 0,
// whereas SetState throws.
Integer TKxcCheckListBox::GetState(Integer Index) const {
  if (Index < 0 || Index >= Items()->Count()) return 0;
  return Integer(reinterpret_cast<intptr_t>(Items()->GetObject(Index)));
}

void TKxcCheckListBox::SetState(Integer Index, Integer State) {
  if (Index < 0 || Index >= Items()->Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  // Values outside the range are pulled in: 5 is stored as 2 and -1 as 0.
  Items()->PutObject(Index, reinterpret_cast<TObject*>(intptr_t(std::clamp(State, 0, 2))));
  Invalidate();
}

void TKxcCheckListBox::SetChecked(Integer Index, bool Value) { SetState(Index, Value ? 1 : 0); }

void TKxcCheckListBox::DrawItem(Integer Index, TRect Rect, TOwnerDrawState State) {
  // The base method runs the host's drawing handlers, which may free the box or remove items, so
  // both the watch and the index are checked again before the check box is drawn.
  TComponentWatch Watch(this);
  TKxcListBox::DrawItem(Index, Rect, State);
  if (Watch.Gone() || Index < 0 || Index >= Items()->Count()) return;
  // The check box, centred in the strip in front of the text.
  const Integer Size = 14, Strip = Size + 5;
  // The box starts (19 - 14) / 2 = 2 pixels from the left and ends at 16, clear of the text, for
  // which 22 pixels are reserved. In a row 20 high it begins 3 pixels down.
  const Integer X = Rect.Left + (Strip - Size) / 2, Y = Rect.Top + (Rect.Height() - Size) / 2;
  TCanvas* C = Canvas();
  const Integer S = GetState(Index);
  C->Pen()->SetColor(clBtnShadow);
  C->Brush()->SetColor(S == 2 ? clBtnFace : clWindow);
  C->Rectangle(X, Y, X + Size, Y + Size);
  if (S != 0) {
    C->Pen()->SetColor(S == 2 ? clGrayText : clWindowText);
    // The same tick is drawn three times, each one pixel lower, which makes its line three pixels
    // thick. A grayed item gets the tick too, in gray on a button-coloured box.
    for (Integer I = 0; I < 3; ++I) {
      C->MoveTo(X + 3, Y + 5 + I);
      C->LineTo(X + 5, Y + 7 + I);
      C->LineTo(X + 10, Y + 2 + I);
    }
  }
}

void TKxcCheckListBox::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TComponentWatch Watch(this);
  TKxcListBox::MouseDown(Button, Shift, X, Y);
  if (Watch.Gone() || Button != mbLeft) return;
  // The whole row toggles the item, not just the check box. A click below the last item gives a
  // negative index and does nothing.
  const Integer I = ItemAtPos(TPoint(X, Y), true);
  // A grayed item stays grayed.
  if (I >= 0 && GetState(I) != 2) SetState(I, GetState(I) == 1 ? 0 : 1);
}

void TKxcCheckListBox::KeyPress(Char& Key) {
  if (Key == ' ' && ItemIndex() >= 0) {
    if (GetState(ItemIndex()) != 2) SetState(ItemIndex(), GetState(ItemIndex()) == 1 ? 0 : 1);
    // The space is used up here, even on a grayed item that keeps its state, and is not passed to
    // the base class. Without a selected item it goes on to the base class like other keys.
    Key = 0;
    return;
  }
  TKxcListBox::KeyPress(Key);
}

// ---------------------------------------------------------------------------
// Type information
// ---------------------------------------------------------------------------
#define KXC_LB_PROPS                                                                                      \
  .Prop("AutoTransparentColor", &C::GetAutoTransparentColor, &C::SetAutoTransparentColor)                 \
      .Default(ftcLeftBottomPixel)                                                                        \
      .Prop("Wallpaper", &C::GetWallpaper, &C::SetWallpaper)                                              \
      .Prop("WallpaperImage", &C::GetWallpaperImage, &C::SetWallpaperImage)                               \
      .Prop("WallpaperOption", &C::GetWallpaperOption, &C::SetWallpaperOption)                            \
      .Default(fwlNone)                                                                                   \
      .Prop("NumGlyphs", &C::GetNumGlyphs, &C::SetNumGlyphs)                                              \
      .Default(1)                                                                                         \
      .Prop("GlyphsAlign", &C::GetGlyphsAlign, &C::SetGlyphsAlign)                                        \
      .Prop("ItemStyle", &C::GetItemStyle, &C::SetItemStyle)                                              \
      .Prop("ItemSelStyle", &C::GetItemSelStyle, &C::SetItemSelStyle)                                     \
      .Prop("Glyphs", &C::GetGlyphs, &C::SetGlyphs)                                                       \
      .Prop("TextAlign", &C::GetTextAlign, &C::SetTextAlign)                                              \
      .Prop("ItemHeight", &C::GetFixedItemHeight, &C::SetFixedItemHeight)                                 \
      .Default(0)                                                                                         \
      .Prop("TransparentColor", &C::GetTransparentColor, &C::SetTransparentColor)                         \
      .Type(TypeInfoColor())                                                                              \
      .NoDefault()                                                                                        \
      .Prop("HotTrackColor", &C::GetHotTrackColor, &C::SetHotTrackColor)                                  \
      .Type(TypeInfoColor())                                                                              \
      .Default(Integer(clBlue))                                                                           \
      .Prop("Options", &C::GetOptions, &C::SetOptions)                                                    \
      .Type(TcrvListBoxOptionsTypeInfo())                                                                 \
      .Default(TcrvListBoxOptions{fboExcludeGlyphs, fboHotTrack, fboWordWrap})                            \
      .Prop("ChangeGlyphColor", &C::GetChangeGlyphColor, &C::SetChangeGlyphColor)                         \
      .Prop("BorderStyle", &C::GetBorderStyle, &C::SetBorderStyle)                                        \
      .Default(bsSingle)                                                                                  \
      .Prop("MultiSelect", &C::GetMultiSelect, &C::SetMultiSelect)                                        \
      .Default(0)                                                                                         \
      .Prop("Items", &C::GetItems, &C::SetItems)                                                          \
      .Prop("Sorted", &C::GetSorted, &C::SetSorted)                                                       \
      .Default(0)                                                                                         \
      .Prop("OnDrawItem", &C::OnDrawItem)                                                                 \
      .Prop("OnChange", &C::OnChange)                                                                     \
      .Prop("OnGetItemColor", &C::OnGetItemColor)                                                         \
      .Prop("OnGetItemFontColor", &C::OnGetItemFontColor)                                                 \
      .Prop("OnClick", &C::OnClick)                                                                       \
      .Prop("OnDblClick", &C::OnDblClick)

// The published ItemHeight is the fixed height, where 0 means that the measured height applies. As
// usual in the VCL, a default only tells the streaming which value can be left out and sets
// nothing, so each must match the value a new box starts with. The check list box adds no
// properties of its own.
VCL_CLASS_EX(TKxcListBox, TCustomListBox, &DefaultFactory<TKxcListBox>, {
  using C = TKxcListBox;
  RegisterEventType("TcrvLBChangeEvent", TcrvLBChangeEvent::Signature());
  RegisterEventType("TcrvLBOnDrawEvent", TcrvLBOnDrawEvent::Signature());
  RegisterEventType("TcrvOnGetItemColorEvent", TcrvOnGetItemColorEvent::Signature());
  Published<C>(Rec) KXC_LB_PROPS;
})
VCL_CLASS_EX(TKxcCheckListBox, TKxcListBox, &DefaultFactory<TKxcCheckListBox>, (void)0)

}  // namespace kx
