// The owner-drawn tab strip of the styled tab and page controls.
#include "KxcTabTwin.h"

#include <type_traits>

#include "KxcUtils.h"
#include "vcl/StdCtrls.h"
#include "win/Windows.h"

namespace kx {

namespace {
// True while a form file is being read or its components are still being completed.
constexpr bool IsLoading(TComponentState S) { return S.Contains(csLoading) || S.Contains(csReading); }

// Sides without a case of their own, fsdTop among them, map to the top.
TTabPosition NativeSide(TcrvSide S) {
  switch (S) {
    case fsdLeft: return tpLeft;
    case fsdRight: return tpRight;
    case fsdBottom: return tpBottom;
    default: return tpTop;
  }
}

// Makes captions run along the strip: upwards on the left, downwards on the right, and level at
// the top and bottom.
TcrvLabelDir DirectionForSide(TcrvSide S) {
  switch (S) {
    case fsdLeft: return fldDownUp;
    case fsdRight: return fldUpDown;
    default: return fldLeftRight;
  }
}

// The angle is in tenths of a degree, counted counterclockwise, as Windows fonts expect. So 900 is
// a quarter turn that reads upwards, -900 one that reads downwards, and -1800 turns the text
// upside down.
Integer Escapement(TcrvLabelDir D) {
  switch (D) {
    case fldRightLeft: return -1800;
    case fldUpDown: return -900;
    case fldDownUp: return 900;
    default: return 0;
  }
}
}  // namespace

template <class Base>
TKxcTabTwin<Base>::TKxcTabTwin(TComponent* AOwner)
    : Base(AOwner),
      FWallpaper(std::make_unique<TKxcTabsWallpaper>()),
      FRecordFont(std::make_unique<TFont>()),
      FGlyphBitmap(std::make_unique<TBitmap>()),
      FGlyphsLink(std::make_unique<TChangeLink>()) {
  this->SetTabStop(false);
  this->SetOwnerDraw(true);
  // TColor(-1) marks a tab without a colour of its own, which is then drawn in its style's colour.
  FTabColors.fill(TColor(-1));
  FTabStyle = std::make_unique<TKxcTabStyle>(this);
  FTabSelectedStyle = std::make_unique<TKxcTabStyle>(this);
  // The font name is set on the font object itself, which does not fire OnFontChanged. The rotated
  // fonts are therefore made explicitly at the end of the constructor.
  for (TKxcTabStyle* S : {FTabStyle.get(), FTabSelectedStyle.get()}) {
    S->GetFont()->SetName("Arial");
    S->SetChanged(TNotifyEvent::Bind<&TKxcTabTwin::Repaint>(this), this);
    S->OnFontChanged = TNotifyEvent::Bind<&TKxcTabTwin::StyleFontChanged>(this);
  }
  // Only the page control gets these colours: unselected tabs are dark with light text, and the
  // selected one matches the button face.
  if constexpr (std::is_base_of_v<TPageControl, Base>) {
    FTabStyle->SetBackgrColor(clBtnShadow);
    FTabStyle->GetFont()->SetColor(clBtnHighlight);
    FTabStyle->SetCaptionHAlign(fhaCenter);
    FTabSelectedStyle->SetBackgrColor(clBtnFace);
    FTabSelectedStyle->GetFont()->SetColor(clBtnText);
    FTabSelectedStyle->SetCaptionHAlign(fhaCenter);
  }
  FTabStyle->KeepStartValues();
  FTabSelectedStyle->KeepStartValues();
  FWallpaper->OnChanged = TNotifyEvent::Bind<&TKxcTabTwin::Repaint>(this);
  // Has to precede any SetImage call, so that the wallpaper can register this control for the
  // image's free notification.
  FWallpaper->SetOwnerComponent(this);
  FGlyphsLink->OnChange = TNotifyEvent::Bind<&TKxcTabTwin::GlyphsChanged>(this);
  RemakeFonts();
}

template <class Base>
TKxcTabTwin<Base>::~TKxcTabTwin() {
  // The image list is not owned and may outlive the control, so it must forget the link before the
  // link is freed.
  if (FGlyphs) FGlyphs->UnRegisterChanges(FGlyphsLink.get());
  // SetImage below reports a change, which would repaint a control under destruction, so the
  // handler is cleared first. Calling SetImage(nullptr) withdraws the free notification from the
  // image.
  FWallpaper->OnChanged = nullptr;
  FWallpaper->SetImage(nullptr);
}

// Takes the two messages handled here ahead of the base class. Their handlers call the base
// versions themselves where needed, so both cases return instead of falling through.
template <class Base>
void TKxcTabTwin<Base>::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CN_DRAWITEM: CNDrawItem(Message); return;
    case CM_FONTCHANGED: CMFontChanged(Message); return;
    default: Base::Dispatch(Message);
  }
}

template <class Base>
void TKxcTabTwin<Base>::Repaint(TObject*) {
  this->Invalidate();
}

// The rotated fonts are copies, so they must be remade before the repaint or the tabs would show
// the old font.
template <class Base>
void TKxcTabTwin<Base>::StyleFontChanged(TObject*) {
  RemakeFonts();
  this->Invalidate();
}

template <class Base>
void TKxcTabTwin<Base>::GlyphsChanged(TObject*) {
  if (this->HandleAllocated() && FGlyphs) this->Perform(TCM_SETIMAGELIST, 0, LPARAM(FGlyphs));
}

// Builds the two fonts the tabs are drawn with from the style fonts and the caption direction.
// Painting starts from these copies, so a style font edited through GetFont has no effect until
// this runs again.
template <class Base>
void TKxcTabTwin<Base>::RemakeFonts() {
  // While properties are being read, each font or direction setter would rebuild the fonts. Loaded
  // does it once when all values are in.
  if (this->ComponentState().Contains(csReading)) return;
  // Each replaced font is freed with its predecessor; the style fonts stay.
  FNormalFont.reset(CreateRotatedFont(FTabStyle->GetFont(), Escapement(FFontDirection)));
  FSelectedFont.reset(CreateRotatedFont(FTabSelectedStyle->GetFont(), Escapement(FFontDirection)));
}

// These style bits take effect only when the window is created, which is why the setters for the
// button look and the tab position recreate it. TCS_OWNERDRAWFIXED is what makes the native
// control ask for each tab to be drawn.
template <class Base>
void TKxcTabTwin<Base>::CreateParams(TCreateParams& Params) {
  Base::CreateParams(Params);
  if (FLookLikeButtons) Params.Style |= TCS_BUTTONS;
  Params.Style |= TCS_OWNERDRAWFIXED;
  // TCS_RIGHT and TCS_BOTTOM are the same bit. It means right only together with TCS_VERTICAL, so
  // the right side needs both flags.
  switch (FTabsPosition) {
    case fsdLeft: Params.Style |= TCS_VERTICAL; break;
    case fsdRight: Params.Style |= TCS_VERTICAL | TCS_RIGHT; break;
    case fsdBottom: Params.Style |= TCS_BOTTOM; break;
    default: break;
  }
}

template <class Base>
void TKxcTabTwin<Base>::Loaded() {
  Base::Loaded();
  RemakeFonts();
  // When the form supplies both a bitmap and an image, the bitmap wins, whichever of the two was
  // read last.
  if (!FWallpaper->GetBitmap()->Empty()) FWallpaper->UseBitmap();
}

template <class Base>
void TKxcTabTwin<Base>::Notification(TComponent* AComponent, TOperation Operation) {
  Base::Notification(AComponent, Operation);
  // Only removals matter: the image and the glyph list are borrowed, and the pointers to them must
  // be dropped before they dangle.
  if (Operation != opRemove) return;
  if (AComponent == FWallpaper->GetImage()) FWallpaper->SetImage(nullptr);
  if (AComponent == FGlyphs) {
    FGlyphs->UnRegisterChanges(FGlyphsLink.get());
    FGlyphs = nullptr;
    // The native control is told as well, since it was handed the list in SetGlyphs.
    this->Perform(TCM_SETIMAGELIST, 0, 0);
  }
}

// Lets the base class insert a tab first and then gives the new tab its glyph, so tabs added after
// SetGlyphs get an image too.
template <class Base>
void TKxcTabTwin<Base>::WndProc(TMessage& Message) {
  Base::WndProc(Message);
  // The inserted index (or -1 for a failed insert) goes back to the caller
  // as the native control answered it.
  if (Message.Msg != TCM_INSERTITEM || !FGlyphs || Message.Result < 0) return;
  const Integer Inserted = Integer(Message.Result);
  // With three glyphs, a tab inserted at index 2 gets image 2 and one inserted at index 5 gets
  // none. With FSingleGlyph set, both get image 0.
  Integer Image = -1;
  if (FSingleGlyph)
    Image = 0;
  else if (Inserted < FGlyphs->Count())
    Image = Inserted;
  if (Image < 0) return;
  TTCItem Item;
  // Works on a copy so that the caller's structure stays unchanged. The mask is then narrowed to
  // the image, which leaves the new tab's text alone.
  if (auto* Caller = reinterpret_cast<TTCItem*>(Message.LParam)) Item = *Caller;
  Item.mask = TCIF_IMAGE;
  Item.iImage = Image;
  const LRESULT Keep = Message.Result;
  this->Perform(TCM_SETITEM, WPARAM(Inserted), LPARAM(&Item));
  Message.Result = Keep;
}

// --- properties ------------------------------------------------------------

template <class Base>
void TKxcTabTwin<Base>::SetGlyphs(TImageList* Value) {
  // The old list loses both registrations while FGlyphs still points to it.
  if (FGlyphs) {
    FGlyphs->UnRegisterChanges(FGlyphsLink.get());
    FGlyphs->RemoveFreeNotification(this);
  }
  FGlyphs = Value;
  if (!Value) {
    this->Perform(TCM_SETIMAGELIST, 0, 0);
    this->Invalidate();
    return;
  }
  // The list is borrowed. The link reports changes to its pictures, and the free notification lets
  // Notification clear the pointer.
  Value->RegisterChanges(FGlyphsLink.get());
  Value->FreeNotification(this);
  this->Perform(TCM_SETIMAGELIST, 0, LPARAM(Value));
  // Tabs that already have their own images keep them.
  const Integer N = std::min(Integer(this->Perform(TCM_GETITEMCOUNT)), Value->Count());
  // With five tabs and three glyphs, tabs 0 to 2 are checked. One image found there leaves all
  // tabs as they are; otherwise the images are handed out afresh. FGlyphs must already be set,
  // because GetGlyphIndex answers -1 without it.
  bool AnyOwn = false;
  for (Integer I = 0; I < N && !AnyOwn; ++I) AnyOwn = GetGlyphIndex(I) != -1;
  if (!AnyOwn) SetSingleGlyph(FSingleGlyph);
  this->Invalidate();
}

// Does not return early for an unchanged value, because SetGlyphs calls it with the current one to
// hand out the images.
template <class Base>
void TKxcTabTwin<Base>::SetSingleGlyph(bool Value) {
  FSingleGlyph = Value;
  const Integer N = Integer(this->Perform(TCM_GETITEMCOUNT));
  if (N == 0 || !FGlyphs) return;
  // With three glyphs and five tabs, false gives tabs 0 to 2 the images 0 to 2 and does not touch
  // tabs 3 and 4.
  for (Integer I = 0; I < N; ++I) {
    if (Value)
      SetGlyphIndex(I, 0);
    else if (I < FGlyphs->Count())
      SetGlyphIndex(I, I);
  }
}

// Answers -1 without a glyph list and when the native control cannot supply the item, so callers
// need only one test.
template <class Base>
Integer TKxcTabTwin<Base>::GetGlyphIndex(Integer Index) {
  if (!FGlyphs) return -1;
  TTCItem Item;
  Item.mask = TCIF_IMAGE;
  if (!this->Perform(TCM_GETITEM, WPARAM(Index), LPARAM(&Item))) return -1;
  return Item.iImage;
}

template <class Base>
void TKxcTabTwin<Base>::SetGlyphIndex(Integer Index, Integer Glyph) {
  TTCItem Item;
  Item.mask = TCIF_IMAGE;
  Item.iImage = Glyph;
  this->Perform(TCM_SETITEM, WPARAM(Index), LPARAM(&Item));
  TRect R;
  // Only the tab's own rectangle is redrawn if the control can report it; otherwise the whole
  // control is.
  if (this->Perform(TCM_GETITEMRECT, WPARAM(Index), LPARAM(&R)) && this->HandleAllocated())
    InvalidateRect(this->Handle(), &R, true);
  else
    this->Invalidate();
}

// Copies Value into the style the control owns, so the handlers bound in the constructor stay in
// place. The copied font reaches StyleFontChanged through the style's SetFont.
template <class Base>
void TKxcTabTwin<Base>::SetTabStyle(TKxcTabStyle* Value) {
  if (!Value || Value == FTabStyle.get()) return;
  FTabStyle->Assign(Value);
  if constexpr (std::is_base_of_v<TPageControl, Base>) RemakeFonts();
}

template <class Base>
void TKxcTabTwin<Base>::SetTabSelectedStyle(TKxcTabStyle* Value) {
  if (!Value || Value == FTabSelectedStyle.get()) return;
  FTabSelectedStyle->Assign(Value);
  if constexpr (std::is_base_of_v<TPageControl, Base>) RemakeFonts();
}

template <class Base>
void TKxcTabTwin<Base>::SetWallpaper(TKxcTabsWallpaper* Value) {
  if (Value && Value != FWallpaper.get()) FWallpaper->Assign(Value);
}

template <class Base>
void TKxcTabTwin<Base>::SetDrawGlyphsOption(TcrvWallpaperOption Value) {
  if (!KxcStore(FDrawGlyphsOption, Value)) return;
  this->Invalidate();
}

template <class Base>
void TKxcTabTwin<Base>::SetLookLikeButtons(bool Value) {
  if (FLookLikeButtons == Value) return;
  // A page control with flat buttons keeps that style, whichever value is set here.
  if (!std::is_base_of_v<TPageControl, Base> || this->GetStyle() != tsFlatButtons)
    this->SetStyle(Value ? tsButtons : tsTabs);
  // Must be stored before the window is recreated, since CreateParams reads it.
  FLookLikeButtons = Value;
  if (this->HandleAllocated()) TKxcPublicWinControl::RecreateWndOf(this);
}

template <class Base>
void TKxcTabTwin<Base>::SetTabsPosition(TcrvSide Value) {
  if (FTabsPosition == Value) return;
  this->SetTabPosition(NativeSide(Value));
  // CreateParams reads this field too, so it is set ahead of the recreation.
  FTabsPosition = Value;
  if (this->HandleAllocated()) TKxcPublicWinControl::RecreateWndOf(this);
  // During loading the direction is left alone, so that one read from the form is not overwritten.
  // Afterwards, moving the tabs to fsdLeft gives fldDownUp and fonts turned by 900.
  if (FOptions.Contains(ftoAutoFontDirection) && !IsLoading(this->ComponentState()))
    SetFontDirection(DirectionForSide(Value));
}

template <class Base>
void TKxcTabTwin<Base>::SetOptions(TcrvTabOptions Value) {
  if (!KxcStore(FOptions, Value)) return;
  // Turning the option on adapts the direction to the current side at once. The repaint below is
  // still needed for the other options, as SetFontDirection returns early when the direction stays
  // the same.
  if (FOptions.Contains(ftoAutoFontDirection)) SetFontDirection(DirectionForSide(FTabsPosition));
  this->Invalidate();
}

template <class Base>
void TKxcTabTwin<Base>::SetFontDirection(TcrvLabelDir Value) {
  if (!KxcStore(FFontDirection, Value)) return;
  RemakeFonts();
  this->Invalidate();
}

// An index outside the table gives the same answer as a tab without a colour, so such tabs are
// drawn in their style's colour.
template <class Base>
TColor TKxcTabTwin<Base>::GetTabColor(Integer Index) const {
  if (Index < 0 || Index >= KxcTabColorCount) return TColor(-1);
  return FTabColors[size_t(Index)];
}

// Indexes outside the table are ignored. A colour may be set before its tab exists; it is stored
// and no redraw is requested.
template <class Base>
void TKxcTabTwin<Base>::SetTabColor(Integer Index, TColor Color) {
  if (Index < 0 || Index >= KxcTabColorCount || FTabColors[size_t(Index)] == Color) return;
  FTabColors[size_t(Index)] = Color;
  // Setting the text again makes the native control redraw the tab.
  if (Index < this->Tabs()->Count()) {
    // Text must live until Perform returns, because the item only points into it.
    String Text = this->Tabs()->Get(Index);
    TTCItem Item;
    Item.mask = TCIF_TEXT;
    Item.pszText = Text.data();
    this->Perform(TCM_SETITEM, WPARAM(Index), LPARAM(&Item));
  }
}

// --- messages --------------------------------------------------------------

template <class Base>
void TKxcTabTwin<Base>::CMFontChanged(TMessage& M) {
  Base::CMFontChanged(M);
  if (!FOptions.Contains(ftoInheriteTabFonts)) return;
  // The fonts are assigned directly and not through SetFont, which could write back to the
  // control's font and would fire OnFontChanged for each style. That is why RemakeFonts is called
  // by hand.
  FTabStyle->GetFont()->Assign(this->GetFont());
  FTabSelectedStyle->GetFont()->Assign(this->GetFont());
  RemakeFonts();
}

// Collects everything about one tab into the record and passes it to DrawOwnTab. Requests for
// other control types go to the base class.
template <class Base>
void TKxcTabTwin<Base>::CNDrawItem(TMessage& M) {
  auto* Req = reinterpret_cast<TDrawItemStruct*>(M.LParam);
  if (!Req || Req->CtlType != ODT_TAB) return Base::CNDrawItem(M);
  const Integer Index = Integer(Req->itemID);
  // The record is a member reused for every tab, so a field not set here would carry over from the
  // tab drawn before.
  TDRAWTABSTRUCT& S = FRecord;
  S.DrawItemStruct = Req;
  S.Caption = Index >= 0 && Index < this->Tabs()->Count() ? this->Tabs()->Get(Index) : String();
  const Integer Glyph = GetGlyphIndex(Index);
  // Cleared first, so a tab without a glyph does not show its predecessor's. FGlyphBitmap is
  // shared as well and holds one tab's picture at a time.
  S.Glyph = nullptr;
  if (Glyph != -1 && FGlyphs && FGlyphs->GetBitmap(Glyph, FGlyphBitmap.get())) S.Glyph = FGlyphBitmap.get();
  // Disabled is tested before selected, so a tab that is both is drawn in the normal style.
  if (Req->itemState & ODS_DISABLED) {
    S.Style = FTabStyle.get();
    FRecordFont->Assign(FNormalFont.get());
  } else if (Req->itemState & ODS_SELECTED) {
    S.Style = FTabSelectedStyle.get();
    FRecordFont->Assign(FSelectedFont.get());
  } else {
    S.Style = FTabStyle.get();
    FRecordFont->Assign(FNormalFont.get());
  }
  S.Font = FRecordFont.get();
  // The handler's colour goes into FRecordFont, a copy, so the next tab starts again from its
  // style's font colour.
  if (OnGetItemFontColor) {
    TColor C = S.Font->GetColor();
    OnGetItemFontColor(this, Index, C);
    S.Font->SetColor(C);
  }
  S.GlyphOption = FDrawGlyphsOption;
  S.Wallpaper = FWallpaper.get();
  S.ClientR = this->GetClientRect();
  S.TabsCount = Integer(this->Perform(TCM_GETITEMCOUNT));
  S.LookLikeButtons = FLookLikeButtons;
  S.Position = FTabsPosition;
  S.Options = FOptions;
  S.FontDirection = FFontDirection;
  AskGradient(Index, S);
  // The handler comes first, then the colour from SetTabColor, then the style. The handler is
  // offered the style's colour, so while one is assigned the colours from SetTabColor are not
  // used.
  if (OnGetItemColor) {
    TColor C = S.Style->GetBackgrColor();
    OnGetItemColor(this, Index, C);
    S.BackgrColor = C;
  } else if (GetTabColor(Index) != TColor(-1)) {
    S.BackgrColor = GetTabColor(Index);
  } else {
    S.BackgrColor = S.Style->GetBackgrColor();
  }
  S.FlatButtons = FlatButtons();
  DrawOwnTab(S);
  // Tells the sender that the tab has been drawn.
  M.Result = 1;
}

// The member definitions are in a source file, so the template links only for the bases
// instantiated here. A further base needs its own line.
template class TKxcTabTwin<TTabControl>;
template class TKxcTabTwin<TPageControl>;

}  // namespace kx
