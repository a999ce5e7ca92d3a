/*
 * Paints a form's title bar itself: a gradient or plain fill, the icon, a row of text parts and
 * the form caption. Two hooks around the form's window procedure drive it: the first cuts the
 * caption out of the WM_NCPAINT region and tracks activation and right clicks, the second draws
 * once the frame is done. Changes that affect the look end in Update, which sets or removes the
 * hooks and sends WM_NCPAINT. FFormActive, shared by hooks, setters and drawing, picks active or
 * inactive text colours. Parts that follow the parent font hold a copy, so a font change must be
 * handed on to them.
 */
#include "KxGradientCaption.h"

#include "KxWndProcHook.h"
#include "KxZEBUtils.h"
#include "gfx/Regions.h"
#include "rtl/StartValues.h"
#include "vcl/AppExtras.h"
#include "win/Desktop.h"

namespace kx {

VCL_ENUM(THideDirection, hdLeftToRight, hdRightToLeft)

String MinimizeText(const String& Text, TCanvas* Canvas, Integer Width) {
  if (Canvas->TextWidth(Text) <= Width) return Text;
  String S = Text;
  // Characters go from the end until the rest fits together with the dots. If nothing fits, the
  // bare dots come back even when they are wider than Width; DrawPart tests for exactly that
  // result.
  while (!S.empty()) {
    size_t I = S.size() - 1;
    while (I > 0 && (static_cast<unsigned char>(S[I]) & 0xC0) == 0x80) --I;
    S.erase(I);
    if (Canvas->TextWidth(S + "...") <= Width) return S + "...";
  }
  return "...";
}

// ---------------------------------------------------------------------------
// TKxCaption
// ---------------------------------------------------------------------------
TKxCaption::TKxCaption(TCollection* Collection) : TCollectionItem(Collection), FFont(std::make_unique<TFont>()) {
  CopyParentFont();
  FFont->OnChange = TNotifyEvent::Bind<&TKxCaption::FontChanged>(this);
}

TKxCaption::~TKxCaption() { FFont->OnChange = nullptr; }

TKxGradientCaption* TKxCaption::GradientCaption() const {
  auto* L = dynamic_cast<TKxCaptionList*>(GetCollection());
  return L ? L->GradientCaption() : nullptr;
}

// FCopying silences FontChanged during the copy; otherwise taking over the parent's font would
// itself count as a font change and switch FParentFont off. An item outside a gradient caption's
// list gets just the caption text colour.
void TKxCaption::CopyParentFont() {
  FCopying = true;
  if (TKxGradientCaption* G = GradientCaption())
    FFont->Assign(G->GetFont());
  else
    FFont->SetColor(clCaptionText);
  FCopying = false;
}

// Reached when the font is changed directly, which makes it the part's own: later changes of the
// parent font no longer overwrite it.
void TKxCaption::FontChanged(TObject*) {
  if (FCopying) return;
  FParentFont = false;
  Changed(false);
}

void TKxCaption::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxCaption*>(Source);
  if (!S) {
    TCollectionItem::Assign(Source);
    return;
  }
  TCollection* L = GetCollection();
  // Holds back the collection's notification until EndUpdate, so the setters below lead to one
  // repaint instead of one each.
  if (L) L->BeginUpdate();
  RestoreDefaults();
  SetCaption(S->FCaption);
  SetParentFont(S->FParentFont);
  // Skipped for a part that follows its parent, because assigning a font fires FontChanged and
  // would clear the FParentFont value set just before.
  if (!S->FParentFont) SetFont(S->FFont.get());
  SetInactiveColor(S->FInactiveColor);
  SetGlueNext(S->FGlueNext);
  SetVisible(S->FVisible);
  if (L) L->EndUpdate();
}

// Caption text and GlueNext keep their values here; Assign sets those two itself afterwards.
void TKxCaption::RestoreDefaults() {
  FInactiveColor = clInactiveCaptionText;
  FVisible = true;
  FParentFont = true;
  CopyParentFont();
  Changed(false);
}

// Measures on a one-pixel bitmap, so the width is available before the form has a window.
Integer TKxCaption::GetTextWidth() const {
  TBitmap B;
  B.SetSize(1, 1);
  B.Canvas()->SetFont(FParentFont && GradientCaption() ? GradientCaption()->GetFont() : FFont.get());
  return B.Canvas()->TextWidth(FCaption);
}

void TKxCaption::SetCaption(const String& V) {
  if (V == FCaption) return;
  FCaption = V;
  Changed(false);
}

void TKxCaption::SetFont(TFont* V) { FFont->Assign(V); }

// Switching to false keeps the last copied font as the starting point; switching to true
// overwrites the part's font with the parent's.
void TKxCaption::SetParentFont(bool V) {
  if (V == FParentFont) return;
  FParentFont = V;
  if (V) CopyParentFont();
  Changed(false);
}

void TKxCaption::SetInactiveColor(TColor V) {
  if (V == FInactiveColor) return;
  FInactiveColor = V;
  TKxGradientCaption* G = GradientCaption();
  // The inactive colour is not on screen while the form is active, so a repaint then would change
  // nothing.
  if (G && !G->FormActive()) Changed(false);
}

void TKxCaption::SetGlueNext(bool V) {
  if (V == FGlueNext) return;
  FGlueNext = V;
  Changed(false);
}

void TKxCaption::SetVisible(bool V) {
  if (V == FVisible) return;
  FVisible = V;
  Changed(false);
}

VCL_CLASS_EX(TKxCaption, TCollectionItem, &DefaultFactory<TKxCaption>, {
  using T = TKxCaption;
  Published<T>(Rec)
      .Prop("Caption", &T::GetCaption, &T::SetCaption)
      .Prop("ParentFont", &T::GetParentFont, &T::SetParentFont)
      .Default(true)
      .Prop("Font", &T::GetFont, &T::SetFont)
      .Stored(&T::IsFontStored)
      .Prop("InactiveColor", &T::GetInactiveColor, &T::SetInactiveColor)
      .Type(TypeInfoColor())
      .Default(clInactiveCaptionText)
      .Prop("GlueNext", &T::GetGlueNext, &T::SetGlueNext)
      .Default(false)
      .Prop("Visible", &T::GetVisible, &T::SetVisible)
      .Default(true);
})

// ---------------------------------------------------------------------------
// TKxCaptionList
// ---------------------------------------------------------------------------
TKxCaptionList::TKxCaptionList(TKxGradientCaption* AOwner)
    : TOwnedCollection(AOwner, TKxCaption::StaticClass()), FGradient(AOwner) {}

void TKxCaptionList::RestoreDefaults() {
  TCollectionUpdate U(this);
  for (TCollectionItem* I : *this) static_cast<TKxCaption*>(I)->RestoreDefaults();
}

// The collection calls this after an item or the list has changed; it is the path by which a
// part's Changed call reaches the title bar.
void TKxCaptionList::Update(TCollectionItem*) {
  if (FGradient) FGradient->CaptionsChanged();
}

// Registered without a factory, since the constructor needs the gradient caption that owns the
// list.
VCL_CLASS_EX(TKxCaptionList, TOwnedCollection, nullptr, {})

// ---------------------------------------------------------------------------
// TKxGradientCaption
// ---------------------------------------------------------------------------
TKxGradientCaption::TKxGradientCaption(TComponent* AOwner)
    : TComponent(AOwner), FCaptions(std::make_unique<TKxCaptionList>(this)), FFont(std::make_unique<TFont>()) {
  FFont->OnChange = TNotifyEvent::Bind<&TKxGradientCaption::FontChanged>(this);
  SetDefaultFontValues();
  FFontStart = std::make_unique<TStartValues>(FFont.get());
  FFontStart->Keep();
}

// The events are cleared first so that no handler runs during destruction, and the hooks go before
// the data they use. A replacement region can still be held if destruction comes between the two
// paint hooks, so it is deleted here. FFontStart was built on FFont and goes while the font still
// exists.
TKxGradientCaption::~TKxGradientCaption() {
  OnActivate = nullptr;
  OnDeactivate = nullptr;
  Hook(false);
  if (FReplacementRgn) DeleteRgn(FReplacementRgn);
  FCaptions.reset();
  FFont->OnChange = nullptr;
  FFontStart.reset();
}

// At design time this is the stored flag; at run time it also needs an owner form, so callers that
// test it may use OwnerForm() without a null check.
bool TKxGradientCaption::GetActive() const {
  if (Designing()) return FActive;
  return FActive && OwnerForm() != nullptr;
}

// Takes the system's caption font, the small one for tool windows, or a fixed font when the system
// gives none. FSettingFont keeps FontChanged quiet meanwhile: without it each setter would clear
// FDefaultFont and could start a repaint. Parts that follow this font are not refreshed here;
// SetDefaultFont does that itself.
void TKxGradientCaption::SetDefaultFontValues() {
  FSettingFont = true;
  TCustomForm* F = OwnerForm();
  const bool Tool = F && (F->GetBorderStyle() == bsToolWindow || F->GetBorderStyle() == bsSizeToolWin);
  TCaptionFontInfo Info;
  if (GetCaptionFontInfo(Tool, Info)) {
    FFont->SetName(Info.Name);
    FFont->SetHeight(Info.Height);
    FFont->SetStyle(Info.Bold ? TFontStyles{fsBold} : TFontStyles{});
  } else {
    FFont->SetName("MS Sans Serif");
    FFont->SetSize(8);
    FFont->SetStyle(TFontStyles{fsBold});
  }
  FFont->SetColor(clCaptionText);
  FFont->SetCharset(DEFAULT_CHARSET);
  FSettingFont = false;
  FDefaultFont = true;
}

void TKxGradientCaption::FontChanged(TObject*) {
  if (FSettingFont) return;
  FDefaultFont = false;
  {
    // One update scope around the loop, so that copying the font into several parts does not
    // repaint the title bar for each.
    TCollectionUpdate U(FCaptions.get());
    for (TCollectionItem* I : *FCaptions) {
      auto* P = static_cast<TKxCaption*>(I);
      if (P->FParentFont) P->CopyParentFont();
    }
  }
  Changed();
}

void TKxGradientCaption::CaptionsChanged() {
  if (GetActive() && !ComponentState().Contains(csLoading)) Update();
}

void TKxGradientCaption::Changed() {
  if (GetActive()) Update();
}

void TKxGradientCaption::SetActive(bool V) {
  if (V == FActive) return;
  FActive = V;
  FPendingRightClick = false;
  // Calls Update directly because Changed does nothing once GetActive is false, and switching off
  // must still remove the hooks and have the standard title bar painted.
  Update();
  const TComponentState S = ComponentState();
  // The events report changes made at run time, not the value read from a stored form or a change
  // during destruction.
  if (S.Contains(csReading) || S.Contains(csLoading) || S.Contains(csDestroying)) return;
  if (V && OnActivate) OnActivate(this);
  if (!V && OnDeactivate) OnDeactivate(this);
}

void TKxGradientCaption::SetStartColor(TColor V) {
  if (V == FStartColor) return;
  FStartColor = V;
  Changed();
}

void TKxGradientCaption::SetEndColor(TColor V) {
  if (V == FEndColor) return;
  FEndColor = V;
  Changed();
}

void TKxGradientCaption::SetFillDirection(TFillDirection V) {
  if (V == FFillDirection) return;
  FFillDirection = V;
  Changed();
}

void TKxGradientCaption::SetCaptions(TKxCaptionList* V) { FCaptions->Assign(V); }

void TKxGradientCaption::SetFont(TFont* V) { FFont->Assign(V); }

void TKxGradientCaption::SetDefaultFont(bool V) {
  if (V == FDefaultFont) return;
  if (V) {
    SetDefaultFontValues();
    // SetDefaultFontValues suppresses FontChanged, so the parts that follow this font have to be
    // refreshed by hand.
    TCollectionUpdate U(FCaptions.get());
    for (TCollectionItem* I : *FCaptions) {
      auto* P = static_cast<TKxCaption*>(I);
      if (P->FParentFont) P->CopyParentFont();
    }
  } else {
    FDefaultFont = false;
  }
  Changed();
}

void TKxGradientCaption::SetPopupMenu(TPopupMenu* V) {
  if (V == FPopupMenu) return;
  // The notification request moves from the old menu to the new one; through it Notification
  // clears FPopupMenu when the menu is freed first.
  if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
  FPopupMenu = V;
  if (V) V->FreeNotification(this);
}

void TKxGradientCaption::SetHideDirection(THideDirection V) {
  if (V == FHideDirection) return;
  FHideDirection = V;
  Changed();
}

void TKxGradientCaption::SetGradientInactive(bool V) {
  if (V == FGradientInactive) return;
  FGradientInactive = V;
  if (!FFormActive) Changed();
}

void TKxGradientCaption::SetGradientActive(bool V) {
  if (V == FGradientActive) return;
  FGradientActive = V;
  if (FFormActive) Changed();
}

void TKxGradientCaption::SetFontInactiveColor(TColor V) {
  if (V == FFontInactiveColor) return;
  FFontInactiveColor = V;
  if (!FFormActive) Changed();
}

// At design time the form's own text is shown and edited through this property; at run time the
// stored text is separate from it.
String TKxGradientCaption::GetFormCaption() const {
  TCustomForm* F = OwnerForm();
  if (Designing() && F) return F->GetText();
  return FFormCaption;
}

void TKxGradientCaption::SetFormCaption(const String& V) {
  TCustomForm* F = OwnerForm();
  if (Designing() && F) F->SetCaption(V);
  if (V == FFormCaption) return;
  FFormCaption = V;
  Changed();
}

void TKxGradientCaption::SetGradientSteps(Integer V) {
  // Drawing passes the number on as a Byte, so larger values wrap: 256 is stored as 0 and 300 as
  // 44.
  V %= 256;
  if (V == FGradientSteps) return;
  FGradientSteps = V;
  if (GradientShown()) Changed();
}

void TKxGradientCaption::Clear() { FCaptions->Clear(); }

void TKxGradientCaption::MoveCaption(Integer FromIndex, Integer ToIndex) { FCaptions->Move(FromIndex, ToIndex); }

void TKxGradientCaption::Loaded() {
  TComponent::Loaded();
  // Update returns early while loading, so an Active value read from the stored form sets its
  // hooks here.
  if (!Designing() && OwnerForm()) Update();
}

void TKxGradientCaption::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FPopupMenu) FPopupMenu = nullptr;
}

void TKxGradientCaption::Hook(bool On) {
  TCustomForm* F = OwnerForm();
  // Comparing with FHooked keeps repeated Update calls from registering the same pair of hooks
  // twice.
  if (On == FHooked || !F) return;
  if (On) {
    RegisterWndProcHook(F, this, [this](TMessage& M) { return HookBefore(M); }, hoBeforeMsg);
    RegisterWndProcHook(F, this, [this](TMessage& M) { return HookAfter(M); }, hoAfterMsg);
  } else {
    UnRegisterWndProcHook(F, this, hoBeforeMsg);
    UnRegisterWndProcHook(F, this, hoAfterMsg);
  }
  FHooked = On;
}

void TKxGradientCaption::Update() {
  TCustomForm* F = OwnerForm();
  if (Designing() || !F || ComponentState().Contains(csLoading)) return;
  const bool On = GetActive();
  // The hooks are switched before the repaint below, so that repaint already comes from the right
  // painter: this component when on, the form's standard procedure when off.
  Hook(On);
  if (!F->HandleAllocated() || !F->GetVisible()) return;
  // Recomputed rather than kept, since no WM_NCACTIVATE was seen while the hooks were off.
  FFormActive = On && GetActiveWindow() == F->Handle() && Application && Application->Active();
  TRect Bounds;
  GetWindowRect(F->Handle(), Bounds);
  HRGN R = CreateRectRgnIndirect(Bounds);
  // SendMessage returns after the frame is painted, so the region stays valid for both hooks and
  // may be deleted right after.
  SendMessage(F->Handle(), WM_NCPAINT, WPARAM(R), 0);
  DeleteRgn(R);
}

// Works out the part of the title bar this component may paint, in screen coordinates: the window
// rectangle less its frame and less the buttons on the right. The button count follows the border
// icons that the border style lets appear. Without a window the result is an empty rectangle,
// which DrawGradientCaption takes as nothing to draw.
TRect TKxGradientCaption::CaptionRect(TBorderIcons* IconsOut, Integer* ButtonsOut) const {
  TCustomForm* F = OwnerForm();
  if (!F || !F->HandleAllocated()) return TRect();
  TRect R;
  GetWindowRect(F->Handle(), R);
  const TFormBorderStyle Style = F->GetBorderStyle();
  TBorderIcons Icons = F->GetBorderIcons();
  const bool Tool = Style == bsToolWindow || Style == bsSizeToolWin;
  if (Style == bsDialog) {
    Icons = Icons * TBorderIcons{biSystemMenu, biHelp};
  } else if (Tool) {
    Icons = Icons * TBorderIcons{biSystemMenu};
  } else {
    if (!Icons.Contains(biSystemMenu)) Icons = Icons - TBorderIcons{biMinimize, biMaximize};
    if (Icons.Contains(biMinimize) || Icons.Contains(biMaximize)) Icons = Icons - TBorderIcons{biHelp};
  }
  Integer Buttons = 0;
  for (TBorderIcon I : {biSystemMenu, biMinimize, biMaximize, biHelp})
    if (Icons.Contains(I)) ++Buttons;
  // Windows shows minimize and maximize as a pair, the missing one greyed. With the system menu
  // and minimize alone the loop counts 2, and this makes it 3: close, minimize and maximize.
  if (Icons.Contains(biMinimize) != Icons.Contains(biMaximize)) ++Buttons;
  if (Style == bsSizeable || Style == bsSizeToolWin)
    InflateRect(R, -GetSystemMetrics(SM_CXFRAME), -GetSystemMetrics(SM_CYFRAME));
  else if (Style == bsSingle || Style == bsDialog || Style == bsToolWindow)
    InflateRect(R, -GetSystemMetrics(SM_CXDLGFRAME), -GetSystemMetrics(SM_CYDLGFRAME));
  R.Bottom = R.Top + GetSystemMetrics(Tool ? SM_CYSMCAPTION : SM_CYCAPTION) - 1;
  // With 3 buttons of 18 pixels the caption ends 54 pixels earlier, so the drawing never covers
  // the buttons.
  R.Right -= Buttons * GetSystemMetrics(Tool ? SM_CXSMSIZE : SM_CXSIZE);
  if (IconsOut) *IconsOut = Icons;
  if (ButtonsOut) *ButtonsOut = Buttons;
  return R;
}

// Runs before the form's window procedure; returning true ends the message there. Apart from
// handled right clicks, messages go on, a paint message possibly with another region.
bool TKxGradientCaption::HookBefore(TMessage& M) {
  if (!GetActive()) return false;
  TCustomForm* F = OwnerForm();
  switch (M.Msg) {
    case WM_NCPAINT: {
      // The sender's region is kept so that HookAfter can put it back into the message.
      FSavedRgn = HRGN(M.WParam);
      FRegionReplaced = false;
      if (F->GetBorderStyle() == bsNone) break;
      const TRect Cap = CaptionRect();
      TRect Window;
      GetWindowRect(F->Handle(), Window);
      // 1 stands for the whole window.
      HRGN Update = FSavedRgn && M.WParam != 1 ? FSavedRgn : 0;
      TRect Box = Window;
      if (Update) GetRgnBox(Update, Box);
      TRect Both;
      // The damaged area misses the caption, so the message goes on with its own region.
      if (!IntersectRect(Both, Box, Cap)) break;
      HRGN Rest = Update ? CreateRectRgn(0, 0, 0, 0) : CreateRectRgnIndirect(Window);
      // The region in the message belongs to the sender, so the caption is cut from a copy.
      // RGN_COPY needs an existing target, hence the empty region created above.
      if (Update) CombineRgn(Rest, Update, 0, RGN_COPY);
      HRGN CapRgn = CreateRectRgnIndirect(Cap);
      CombineRgn(Rest, Rest, CapRgn, RGN_DIFF);
      DeleteRgn(CapRgn);
      if (FReplacementRgn) DeleteRgn(FReplacementRgn);
      FReplacementRgn = Rest;
      M.WParam = WPARAM(Rest);
      FRegionReplaced = true;
      break;
    }
    // Set before the form handles the message, so the drawing in HookAfter already uses the new
    // state.
    case WM_NCACTIVATE: FFormActive = M.WParam != 0; break;
    case WM_NCRBUTTONDOWN:
      if (FPopupMenu && FPopupMenu->GetAutoPopup()) {
        FPendingRightClick = true;
        // The release may come anywhere: the form takes the mouse until then.
        SetCapture(F->Handle());
        M.Result = 0;
        // Consumed, so the default handling of a right click on the frame does not open the system
        // menu as well.
        return true;
      }
      break;
    case WM_NCRBUTTONUP:
      if (FPendingRightClick) {
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED and so comes back into this
        // hook.
        FPendingRightClick = false;
        if (GetCapture() == F->Handle()) ReleaseCapture();
        if (ShowMenu(M)) {
          M.Result = 0;
          return true;
        }
      }
      break;
    case WM_RBUTTONUP:
      // Released while the form holds the mouse: a click on the frame only
      // when the release is on the frame too.
      if (FPendingRightClick) {
        FPendingRightClick = false;
        if (GetCapture() == F->Handle()) ReleaseCapture();
        // Mouse positions come as signed 16-bit halves relative to the client area: FFF6 means
        // -10, a point above or left of it, which is where the title bar lies. WM_NCHITTEST and
        // ShowMenu expect screen coordinates, hence the conversion.
        TPoint P(SmallInt(Word(M.LParam & 0xFFFF)), SmallInt(Word((M.LParam >> 16) & 0xFFFF)));
        P = F->ClientToScreen(P);
        const LPARAM At = MakeLParam(Word(P.X), Word(P.Y));
        const LRESULT Hit = SendMessage(F->Handle(), WM_NCHITTEST, 0, At);
        if (Hit != HTCLIENT && Hit != HTNOWHERE && Hit != HTERROR) {
          // A copy carries the screen position, so the form still gets its client coordinates if
          // no menu appears.
          TMessage Up = M;
          Up.LParam = At;
          if (ShowMenu(Up)) {
            M.Result = 0;
            return true;
          }
        }
      }
      break;
    case WM_RBUTTONDOWN:
    case WM_CAPTURECHANGED:
    // Another press, a lost capture or a cancelled mode ends the pending click, so a later release
    // does not open the menu.
    case WM_CANCELMODE: FPendingRightClick = false; break;
    default: break;
  }
  return false;
}

bool TKxGradientCaption::HookAfter(TMessage& M) {
  if (!GetActive()) return false;
  if (M.Msg == WM_NCPAINT) {
    if (FRegionReplaced) {
      // The form's window procedure is done with the replacement region, so it can be deleted and
      // the sender's value restored. The flag tells a replaced region from a message that passed
      // through unchanged.
      FRegionReplaced = false;
      if (FReplacementRgn) DeleteRgn(FReplacementRgn);
      FReplacementRgn = 0;
      M.WParam = WPARAM(FSavedRgn);
    }
    DrawGradientCaption();
  } else if (M.Msg == WM_NCACTIVATE) {
    // Default handling of WM_NCACTIVATE paints the standard title bar in its new state, so the own
    // one is drawn over it again.
    DrawGradientCaption();
  }
  return false;
}

// Expects the screen position in LParam. False means that no menu was shown and the caller should
// let the message go on.
bool TKxGradientCaption::ShowMenu(const TMessage& M) {
  TCustomForm* F = OwnerForm();
  if (Designing() || !FPopupMenu || !FPopupMenu->GetAutoPopup() || !F) return false;
  FPopupMenu->SetPopupComponent(this);
  F->SendCancelMode(nullptr);
  // The signed conversion matters on monitors left of or above the primary one: FF9C is -100, not
  // 65436.
  const Integer X = SmallInt(Word(M.LParam & 0xFFFF)), Y = SmallInt(Word((M.LParam >> 16) & 0xFFFF));
  FPopupMenu->Popup(X, Y);
  return true;
}

bool TKxGradientCaption::RightToLeft() const {
  TCustomForm* F = OwnerForm();
  return (F && F->GetBiDiMode() != bdLeftToRight) || ApplicationExtras().BiDiMode != bdLeftToRight;
}

// Index -1 stands for the form caption, other values for a part. An inactive form replaces the
// font's colour by the matching inactive colour.
void TKxGradientCaption::SelectPartFont(TCanvas* C, Integer Index) const {
  const TKxCaption* P = Index >= 0 ? FCaptions->GetCaption(Index) : nullptr;
  C->SetFont(!P || P->FParentFont ? FFont.get() : P->FFont.get());
  if (!FFormActive) C->Font()->SetColor(P ? P->FInactiveColor : FFontInactiveColor);
}

Integer TKxGradientCaption::PartWidth(TCanvas* C, Integer Index) const {
  SelectPartFont(C, Index);
  return C->TextWidth(Index >= 0 ? FCaptions->GetCaption(Index)->FCaption : FFormCaption);
}

// Draws one text into Room and takes its width off the side where text starts, so the next call
// continues there. True means the whole text was drawn; false tells the caller that it was
// shortened or left out.
bool TKxGradientCaption::DrawPart(TCanvas* C, TRect& Room, const String& Text, Integer Index, bool FirstOfGroup,
                                  bool Glued, Integer Previous) {
  if (Text.empty()) return true;
  SelectPartFont(C, Index);
  String S = MinimizeText(Text, C, Room.Width());
  // A text glued to the next one must leave space for at least a dot. With the text 50 wide, a dot
  // 3 and 52 of room, 53 does not fit, so dots are added to show the cut, and the result counts as
  // shortened.
  if (Glued && S == Text && C->TextWidth(Text + ".") > Room.Width()) S = FirstOfGroup ? String("...") : Text + "...";
  if (S == "...") {
    // Bare dots are drawn only where the caller allows them through FirstOfGroup; elsewhere the
    // text is left out and Room stays as it was.
    if (!FirstOfGroup) return false;
    SelectPartFont(C, -1);
    if (Previous > 0) {
      const TKxCaption* P = FCaptions->GetCaption(Previous);
      const TFont* PF = P->FParentFont ? FFont.get() : P->FFont.get();
      C->Font()->SetColor(FFormActive ? PF->GetColor() : P->FInactiveColor);
    }
  }
  const Integer W = C->TextWidth(S);
  TRect R = Room;
  UINT Flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
  if (RightToLeft()) {
    Flags |= DT_RIGHT | DT_RTLREADING;
    DrawText(C, S, -1, R, Integer(Flags));
    // Right-to-left text uses up the room from its right end, other text from its left.
    Room.Right -= W;
  } else {
    DrawText(C, S, -1, R, Integer(Flags));
    Room.Left += W;
  }
  return S == Text;
}

void TKxGradientCaption::DrawGradientCaption() {
  TCustomForm* F = OwnerForm();
  if (!F || !F->HandleAllocated() || F->GetBorderStyle() == bsNone) return;
  TBorderIcons Icons;
  TRect Cap = CaptionRect(&Icons);
  TRect Window;
  GetWindowRect(F->Handle(), Window);
  // The bitmap goes out through a window DC, whose origin is the window's top left corner, not the
  // screen's.
  OffsetRect(Cap, -Window.Left, -Window.Top);
  const Integer W = Cap.Width(), H = Cap.Height();
  if (W <= 0 || H <= 0) return;
  TBitmap Bmp;
  Bmp.SetSize(W, H);
  TCanvas* C = Bmp.Canvas();
  if (GradientShown()) {
    // The fill starts a quarter of the width outside the bitmap. With W 400 it runs from -100 to
    // 400, so a left-to-right gradient is already a fifth of its way along at the visible edge.
    GradientFillRect(C, TRect(-(W / 4), 0, W, H), FStartColor, FEndColor, FFillDirection, Byte(FGradientSteps));
  } else {
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(FEndColor);
    C->FillRect(TRect(0, 0, W, H));
  }
  Integer TextLeft = 0;
  const TFormBorderStyle Style = F->GetBorderStyle();
  if (Icons.Contains(biSystemMenu) && (Style == bsSingle || Style == bsSizeable)) {
    // The form's own icon comes first, then the application's. With neither, the square space for
    // an icon is still kept free by TextLeft.
    TIcon* Icon = !F->Icon()->Empty() ? F->Icon() : !ApplicationExtras().Icon()->Empty() ? ApplicationExtras().Icon() : nullptr;
    const Integer IW = GetSystemMetrics(SM_CXSMICON), IH = GetSystemMetrics(SM_CYSMICON);
    // Centred in the caption height: with H 22 and a 16 pixel icon, X is 4 and Y is 3.
    const Integer X = 1 + (H - IW) / 2, Y = (H - IH) / 2;
    if (Icon) C->StretchDraw(Bounds(X, Y, IW, IH), Icon);
    TextLeft = H;
  }
  const Integer Count = FCaptions->Count();
  if (!FFormCaption.empty() || Count > 0) {
    C->Brush()->SetStyle(bsClear);
    TRect Room(TextLeft + 2, 0, W, H);
    if (FHideDirection == hdLeftToRight) {
      // In this mode parts give way from the left until the rest fits. With visible parts of 30
      // and 40, a form caption of 60 and a room of 110, Need is 132; dropping the first part
      // leaves 102, so the second part and the form caption are drawn.
      Integer Need = 2 + PartWidth(C, -1);
      for (Integer I = 0; I < Count; ++I)
        if (FCaptions->GetCaption(I)->FVisible) Need += PartWidth(C, I);
      Integer First = 0;
      while (Need > Room.Width() && First < Count) {
        Need -= PartWidth(C, First);
        while (FCaptions->GetCaption(First)->FGlueNext && First < Count - 1) Need -= PartWidth(C, ++First);
        ++First;
      }
      // The extra round at Count draws the form caption last, in whatever room is left, down to
      // bare dots.
      for (Integer I = First; I <= Count; ++I) {
        if (I == Count)
          DrawPart(C, Room, FFormCaption, -1, true, false, -1);
        else if (FCaptions->GetCaption(I)->FVisible)
          DrawPart(C, Room, FCaptions->GetCaption(I)->FCaption, I, false, false, -1);
      }
    } else {
      // Here the parts keep their place from the left and the end gives way. With a room of 100
      // and unglued visible parts of 40, 50 and 30, Width grows from 2 to 122 and Last is 3; the
      // third part is tried in the remaining 10 pixels and shortened there.
      Integer Width = 2, Last = 0;
      while (Width < Room.Width() && Last < Count) {
        if (FCaptions->GetCaption(Last)->FVisible) {
          Width += PartWidth(C, Last);
          while (FCaptions->GetCaption(Last)->FGlueNext && Last < Count - 1) Width += PartWidth(C, ++Last);
        }
        ++Last;
      }
      bool Show = true;
      for (Integer J = 0; J < Last; ++J) {
        const TKxCaption* P = FCaptions->GetCaption(J);
        if (!P->FVisible || !Show || P->FCaption.empty()) continue;
        const bool First = J == 0 || FCaptions->GetCaption(J - 1)->FGlueNext;
        const bool Whole = DrawPart(C, Room, P->FCaption, J, First, P->FGlueNext, J - 1);
        // Nothing may follow a shortened text. A glued part lets its successor try even without
        // room, so that the successor decides about the dots.
        Show = Whole && (P->FGlueNext || Room.Width() > 0);
      }
      if (Room.Width() > 0 && Show && !FFormCaption.empty()) DrawPart(C, Room, FFormCaption, -1, false, false, -1);
    }
  }
  HDC DC = GetWindowDC(F->Handle());
  TCanvas Out;
  Out.SetHandle(DC);
  Out.Draw(Cap.Left, Cap.Top, &Bmp);
  // The canvas lets go of the DC before it is released, so it does not end up holding a dead
  // handle.
  Out.SetHandle(0);
  ReleaseDC(F->Handle(), DC);
}

// The form owns the result and frees it with its other components, so the caller need not. Colours
// go straight into the fields to avoid a repaint for each; the closing Update is needed because
// SetFormCaption does nothing when the text is unchanged, such as an empty one.
TKxGradientCaption* GradientFormCaption(TCustomForm* Form, TColor StartColor, TColor EndColor) {
  auto* G = new TKxGradientCaption(Form);
  try {
    G->FStartColor = StartColor;
    G->FEndColor = EndColor;
    G->SetFormCaption(Form->GetText());
    G->Update();
  } catch (...) {
    // Deleting the component also removes it from the form, so a failed setup leaves nothing
    // behind.
    delete G;
    throw;
  }
  return G;
}

// Streaming leaves out a property that equals its Default, so each value here must match the
// field's initial value; otherwise a saved form would load with a different setting.
VCL_CLASS_EX(TKxGradientCaption, TComponent, &DefaultFactory<TKxGradientCaption>, {
  using T = TKxGradientCaption;
  Published<T>(Rec)
      .Prop("Active", &T::GetActive, &T::SetActive)
      .Default(true)
      .Prop("StartColor", &T::GetStartColor, &T::SetStartColor)
      .Type(TypeInfoColor())
      .Default(clWindowText)
      .Prop("EndColor", &T::GetEndColor, &T::SetEndColor)
      .Type(TypeInfoColor())
      .Default(clActiveCaption)
      .Prop("FillDirection", &T::GetFillDirection, &T::SetFillDirection)
      .Default(fdLeftRight)
      .Prop("Captions", &T::GetCaptions, &T::SetCaptions)
      .Prop("DefaultFont", &T::GetDefaultFont, &T::SetDefaultFont)
      .Default(true)
      .Prop("Font", &T::GetFont, &T::SetFont)
      .Stored(&T::IsFontStored)
      .Prop("PopupMenu", &T::GetPopupMenu, &T::SetPopupMenu)
      .Prop("HideDirection", &T::GetHideDirection, &T::SetHideDirection)
      .Default(hdLeftToRight)
      .Prop("GradientInactive", &T::GetGradientInactive, &T::SetGradientInactive)
      .Default(false)
      .Prop("GradientActive", &T::GetGradientActive, &T::SetGradientActive)
      .Default(true)
      .Prop("FontInactiveColor", &T::GetFontInactiveColor, &T::SetFontInactiveColor)
      .Type(TypeInfoColor())
      .Default(clInactiveCaptionText)
      .Prop("FormCaption", &T::GetFormCaption, &T::SetFormCaption)
      .Prop("GradientSteps", &T::GetGradientSteps, &T::SetGradientSteps)
      .Default(64)
      .Prop("OnActivate", &T::OnActivate)
      .Prop("OnDeactivate", &T::OnDeactivate);
})

}  // namespace kx
