// Appearance objects, the style manager and the drawn elements of the
// navigation pane family.
#include "KxNavigationPane.h"

#include <cmath>

#include "KxQuillUtils.h"
#include "KxZEBUtils.h"
#include "vcl/Forms.h"

namespace kx {

// Holds the look of the navigation pane family: colours, fonts and a background picture, each
// reporting edits through its OnChange event. The style manager owns one colour set and one font
// set, fills them from a preset theme and tells its registered links, then its own event, when
// something changed. A direct edit of a colour or font comes back to the manager through the same
// events and turns the theme into the custom one. While the manager applies a preset it unhooks
// those events, as its own writes would otherwise count as edits. Colours can also be copied
// between a manager and the family's controls.
VCL_ENUM(TKxNavPanelTheme, nptStandard, nptXPBlue, nptXPSilver, nptXPOlive, nptCustom)
VCL_ENUM(TKxNavIconButtonType, nibDropDown, nibImage, nibDropArrow, nibClose)

namespace {
// Assign replaces the whole font, style included, so bold has to be set after it. Returns the font
// it was given.
TFont* BoldIconFont(TFont* F) {
  F->Assign(Screen->IconFont());
  F->SetStyle(TFontStyles{fsBold});
  return F;
}
}  // namespace

// ---------------------------------------------------------------------------
// Colours
// ---------------------------------------------------------------------------
#define KX_PUB_COLOR(N) \
  .Prop(#N, &TKxNavPanelColors::Get##N, &TKxNavPanelColors::Set##N).Type(TypeInfoColor())
// The declared defaults are read from a freshly built object, so they follow the constructor's
// table when a colour there changes.
VCL_CLASS_EX(TKxNavPanelColors, TPersistent, &DefaultFactory<TKxNavPanelColors>, {
  TKxNavPanelColors D;
  auto P = Published<TKxNavPanelColors>(Rec);
  P KX_PUB_COLOR(ButtonColorFrom).Default(D.GetButtonColorFrom())
      KX_PUB_COLOR(ButtonColorTo).Default(D.GetButtonColorTo())
      KX_PUB_COLOR(ButtonHotColorFrom).Default(D.GetButtonHotColorFrom())
      KX_PUB_COLOR(ButtonHotColorTo).Default(D.GetButtonHotColorTo())
      KX_PUB_COLOR(ButtonSelectedColorFrom).Default(D.GetButtonSelectedColorFrom())
      KX_PUB_COLOR(ButtonSelectedColorTo).Default(D.GetButtonSelectedColorTo())
      KX_PUB_COLOR(ButtonSeparatorColor).Default(D.GetButtonSeparatorColor())
      KX_PUB_COLOR(SplitterColorFrom).Default(D.GetSplitterColorFrom())
      KX_PUB_COLOR(SplitterColorTo).Default(D.GetSplitterColorTo())
      KX_PUB_COLOR(DividerColorFrom).Default(D.GetDividerColorFrom())
      KX_PUB_COLOR(DividerColorTo).Default(D.GetDividerColorTo())
      KX_PUB_COLOR(HeaderColorFrom).Default(D.GetHeaderColorFrom())
      KX_PUB_COLOR(HeaderColorTo).Default(D.GetHeaderColorTo())
      KX_PUB_COLOR(FrameColor).Default(D.GetFrameColor())
      KX_PUB_COLOR(ToolPanelColorFrom).Default(D.GetToolPanelColorFrom())
      KX_PUB_COLOR(ToolPanelColorTo).Default(D.GetToolPanelColorTo())
      KX_PUB_COLOR(ToolPanelHeaderColorFrom).Default(D.GetToolPanelHeaderColorFrom())
      KX_PUB_COLOR(ToolPanelHeaderColorTo).Default(D.GetToolPanelHeaderColorTo());
})
#undef KX_PUB_COLOR

VCL_CLASS_EX(TKxNavPaneManagerColors, TKxNavPanelColors, &DefaultFactory<TKxNavPaneManagerColors>, {
  auto P = Published<TKxNavPaneManagerColors>(Rec);
  for (const char* N : {"ButtonColorFrom", "ButtonColorTo", "ButtonHotColorFrom", "ButtonHotColorTo",
                        "ButtonSelectedColorFrom", "ButtonSelectedColorTo", "ButtonSeparatorColor",
                        "SplitterColorFrom", "SplitterColorTo", "DividerColorFrom", "DividerColorTo",
                        "HeaderColorFrom", "HeaderColorTo", "FrameColor", "ToolPanelColorFrom", "ToolPanelColorTo",
                        "ToolPanelHeaderColorFrom", "ToolPanelHeaderColorTo"})
    P.Redeclare(N).NoDefault();
})

TKxNavPanelColors::TKxNavPanelColors() {
  // One value per TKxNavColor slot, in the enum's order; a new slot needs its value at the same
  // position. TColor holds blue, green, red from the high byte down: 0xF7E2CD is red CD, green E2,
  // blue F7.
  static const TColor Defaults[ncCount] = {
      TColor(0xF7E2CD), TColor(0xF3A080), TColor(0xDBFBFF), TColor(0x5FC8FB), TColor(0xBBE2EA), TColor(0x389FDD),
      TColor(0x808080), TColor(0xB78676), TColor(0xA03D09), TColor(0xFFDBBC), TColor(0xF2C0A4), TColor(0xD0835C),
      TColor(0x903B09), TColor(0x6F2F0C), clWindow,         clWindow,         TColor(0xF7E2CD), TColor(0xF3A080)};
  std::copy(std::begin(Defaults), std::end(Defaults), FColors);
}

void TKxNavPanelColors::Set(TKxNavColor C, TColor Value) {
  // An unchanged value raises no event, so writing the same colour to a manager's set does not
  // turn its theme into custom.
  if (FColors[C] == Value) return;
  FColors[C] = Value;
  if (OnChange) OnChange(this);
}

void TKxNavPanelColors::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxNavPanelColors*>(Source);
  if (!S) return TPersistent::Assign(Source);
  if (S == this) return;
  // Copied past Set, so that the listener gets one notice for the whole set and not one per
  // changed colour.
  std::copy(std::begin(S->FColors), std::end(S->FColors), FColors);
  if (OnChange) OnChange(this);
}

// ---------------------------------------------------------------------------
// Fonts
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxNavPanelFonts, TPersistent, &DefaultFactory<TKxNavPanelFonts>, {
  Published<TKxNavPanelFonts>(Rec)
      .Prop("NavPanelFont", &TKxNavPanelFonts::GetNavPanelFont, &TKxNavPanelFonts::SetNavPanelFont)
      .Prop("NavPanelHotTrackFont", &TKxNavPanelFonts::GetNavPanelHotTrackFont,
            &TKxNavPanelFonts::SetNavPanelHotTrackFont)
      .Prop("NavPanelHotTrackFontOptions", &TKxNavPanelFonts::GetNavPanelHotTrackFontOptions,
            &TKxNavPanelFonts::SetNavPanelHotTrackFontOptions)
      .Default(DefaultTrackFontOptions)
      .Prop("DividerFont", &TKxNavPanelFonts::GetDividerFont, &TKxNavPanelFonts::SetDividerFont)
      .Prop("HeaderFont", &TKxNavPanelFonts::GetHeaderFont, &TKxNavPanelFonts::SetHeaderFont);
})

TKxNavPanelFonts::TKxNavPanelFonts()
    : FHeaderFont(std::make_unique<TFont>()), FNavPanelFont(std::make_unique<TFont>()),
      FDividerFont(std::make_unique<TFont>()), FNavPanelHotTrackFont(std::make_unique<TFont>()) {
  FHeaderFont->SetName("Arial");
  FHeaderFont->SetSize(12);
  FHeaderFont->SetStyle(TFontStyles{fsBold});
  FHeaderFont->SetColor(clWhite);
  FDividerFont->Assign(Screen->IconFont());
  BoldIconFont(FNavPanelFont.get());
  // Starts as a copy of the panel font, which must therefore be set up first; later changes to one
  // do not reach the other.
  FNavPanelHotTrackFont->Assign(FNavPanelFont.get());
  // Hooked last, when the fonts have their starting values; from here on a change to any of the
  // four is passed on by DoFontChange.
  for (TFont* F : {FHeaderFont.get(), FNavPanelFont.get(), FDividerFont.get(), FNavPanelHotTrackFont.get()})
    F->OnChange = TNotifyEvent::Bind<&TKxNavPanelFonts::DoFontChange>(this);
}

TKxNavPanelFonts::~TKxNavPanelFonts() = default;

void TKxNavPanelFonts::DoFontChange(TObject*) {
  if (OnChange) OnChange(this);
}

void TKxNavPanelFonts::SetNavPanelHotTrackFontOptions(TKxTrackFontOptions V) {
  if (V == FOptions) return;
  FOptions = V;
  if (OnChange) OnChange(this);
}

void TKxNavPanelFonts::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxNavPanelFonts*>(Source);
  if (!S) return TPersistent::Assign(Source);
  FNavPanelFont->Assign(S->FNavPanelFont.get());
  FDividerFont->Assign(S->FDividerFont.get());
  FHeaderFont->Assign(S->FHeaderFont.get());
}

// ---------------------------------------------------------------------------
// Background picture
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxNavPaneBackgroundImage, TPersistent, &DefaultFactory<TKxNavPaneBackgroundImage>, {
  using B = TKxNavPaneBackgroundImage;
  Published<B>(Rec)
      .Prop("Picture", &B::GetPicture, &B::SetPicture)
      .Prop("Stretch", &B::GetStretch, &B::SetStretch).Default(false)
      .Prop("Proportional", &B::GetProportional, &B::SetProportional).Default(false)
      .Prop("Center", &B::GetCenter, &B::SetCenter).Default(false)
      .Prop("Tile", &B::GetTile, &B::SetTile).Default(false)
      .Prop("Transparent", &B::GetTransparent, &B::SetTransparent).Default(false);
})

TKxNavPaneBackgroundImage::TKxNavPaneBackgroundImage() : FPicture(std::make_unique<TPicture>()) {
  // Covers edits made straight to the picture, which do not pass through this object's setters.
  FPicture->OnChange = TNotifyEvent::Bind<&TKxNavPaneBackgroundImage::PictureChanged>(this);
}

TKxNavPaneBackgroundImage::~TKxNavPaneBackgroundImage() = default;

void TKxNavPaneBackgroundImage::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxNavPaneBackgroundImage*>(Source);
  if (!S) return TPersistent::Assign(Source);
  // The flags go first: assigning the picture can call PictureChanged, which applies FTransparent
  // to the new graphic.
  FCenter = S->FCenter;
  FTile = S->FTile;
  FTransparent = S->FTransparent;
  FProportional = S->FProportional;
  FStretch = S->FStretch;
  FPicture->Assign(S->FPicture.get());
  // Called directly as well, so that the flags take effect and the listener hears of them even if
  // the picture itself raised no change.
  PictureChanged(nullptr);
}

bool TKxNavPaneBackgroundImage::HasImage() const {
  TGraphic* G = FPicture->GetGraphic();
  // DrawImage relies on the size test: a graphic without width or height would never move its
  // tiling loop forward.
  return G && G->Width() != 0 && G->Height() != 0;
}

void TKxNavPaneBackgroundImage::PictureChanged(TObject*) {
  TGraphic* G = FPicture->GetGraphic();
  // Metafiles and icons are left as they are; the flag is applied to other kinds of graphic.
  if (G && !dynamic_cast<TMetafile*>(G) && !dynamic_cast<TIcon*>(G)) G->SetTransparent(FTransparent);
  // A picture changed from within an OnChange handler still gets its transparency, but starts no
  // nested notice.
  if (!FNotifying) Change();
}

void TKxNavPaneBackgroundImage::Change() {
  FNotifying = true;
  // Clears the flag even when a handler throws; otherwise later picture changes would go
  // unreported.
  struct TReset {
    bool& F;
    ~TReset() { F = false; }
  } Reset{FNotifying};
  if (OnChange) OnChange(this);
}

// W and H are the area's size, w and h the picture's, which become the drawn size. A 200 x 100
// picture fitted proportionally into 100 x 100 is drawn 100 x 50, and centring moves it down by
// 25.
TRect TKxNavPaneBackgroundImage::CalcRect(const TRect& R) const {
  const Integer W = R.Right - R.Left, H = R.Bottom - R.Top;
  Integer w = FPicture->Width(), h = FPicture->Height();
  // Proportional alone only shrinks: a 50 x 25 picture in a 100 x 100 area keeps its size. With
  // Stretch as well it grows to 100 x 50.
  if (FStretch || (FProportional && (w > W || h > H))) {
    if (FProportional && w > 0 && h > 0) {
      const double A = double(w) / double(h);
      if (h < w) {
        // Wide pictures are fitted by width, then by height if still too tall: 300 x 200 in 150 x
        // 50 first gives 150 x 100, then 75 x 50.
        w = W;
        h = Integer(std::trunc(W / A));
        if (h > H) {
          h = H;
          w = Integer(std::trunc(H * A));
        }
      } else {
        // Tall and square pictures start from the height: 100 x 200 in 40 x 100 first gives 50 x
        // 100, which is too wide, then 40 x 80.
        h = H;
        w = Integer(std::trunc(H * A));
        if (w > W) {
          w = W;
          h = Integer(std::trunc(W / A));
        }
      }
    } else {
      // Plain stretching fills the area. A picture without a size also ends here, which keeps the
      // ratio from dividing by zero.
      w = W;
      h = H;
    }
  }
  TRect Result(R.Left, R.Top, R.Left + w, R.Top + h);
  // The offset is negative for a picture larger than the area: 140 wide in 100 starts 20 to the
  // left, so both sides overhang equally.
  if (FCenter) OffsetRect(Result, (W - w) / 2, (H - h) / 2);
  return Result;
}

void TKxNavPaneBackgroundImage::DrawImage(TCanvas* Canvas, const TRect& R) {
  if (!HasImage()) return;
  TGraphic* G = FPicture->GetGraphic();
  // Tiling wins over stretching, fitting and centring. Tiles are drawn at full size, row by row
  // from the top left, so the last ones can reach past R.
  if (FTile) {
    Integer X = R.Left, Y = R.Top;
    while (Y < R.Bottom) {
      Canvas->Draw(X, Y, G);
      X += G->Width();
      if (X > R.Right) {
        X = R.Left;
        Y += G->Height();
      }
    }
    return;
  }
  Canvas->StretchDraw(CalcRect(R), G);
}

// ---------------------------------------------------------------------------
// Style links and the style manager
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxNavStyleLink, TObject, nullptr, {})

TKxNavStyleLink::~TKxNavStyleLink() {
  // Takes the link off the manager's list, which holds bare pointers and would otherwise keep one
  // to a destroyed link.
  if (Sender) Sender->UnregisterChanges(this);
}

void TKxNavStyleLink::Change() {
  // Listeners get the manager as the event's sender, not the link.
  if (OnChange) OnChange(Sender);
}

VCL_CLASS_EX(TKxNavPaneStyleManager, TKxComponent, &DefaultFactory<TKxNavPaneStyleManager>, {
  using M = TKxNavPaneStyleManager;
  Published<M>(Rec)
      .Prop("Theme", &M::GetTheme, &M::SetTheme).NoDefault()
      .Prop("Colors", &M::GetColors, &M::SetColors).Stored(&M::IsColorsStored)
      .Prop("Fonts", &M::GetFonts, &M::SetFonts).Stored(&M::IsFontsStored)
      .Prop("OnThemeChange", &M::OnThemeChange);
})

TKxNavPaneStyleManager::TKxNavPaneStyleManager(TComponent* AOwner)
    : TKxComponent(AOwner), FColors(std::make_unique<TKxNavPaneManagerColors>()),
      FFonts(std::make_unique<TKxNavPanelFonts>()) {
  AttachEvents(true);
  // SetTheme ignores the theme already in force, so the field starts at another one to make the
  // standard colours really load.
  FTheme = nptCustom;
  SetTheme(nptStandard);
}

// Each call clears the link's Sender and shortens the list, which ends the loop. Links that
// outlive the manager then no longer call back into it.
TKxNavPaneStyleManager::~TKxNavPaneStyleManager() {
  while (!FLinks.empty()) UnregisterChanges(FLinks.back());
}

void TKxNavPaneStyleManager::AttachEvents(bool On) {
  FColors->OnChange = On ? TNotifyEvent::Bind<&TKxNavPaneStyleManager::DoThemeChange>(this) : TNotifyEvent();
  FFonts->OnChange = On ? TNotifyEvent::Bind<&TKxNavPaneStyleManager::DoThemeChange>(this) : TNotifyEvent();
}

void TKxNavPaneStyleManager::DoThemeChange(TObject*) {
  // Does nothing if the theme is custom already, so Change has to follow for such edits. Leaving a
  // preset thus notifies twice, once from SetTheme and once from here.
  SetTheme(nptCustom);
  Change();
}

void TKxNavPaneStyleManager::SetTheme(TKxNavPanelTheme Value) {
  if (Value == FTheme) return;
  // With the events attached, the first colour written below would call DoThemeChange and switch
  // to custom in the middle of the preset.
  AttachEvents(false);
  // Reattaches on every way out, an exception included. As the destructor runs last, the events
  // are still off during the Change call at the end.
  struct TAttach {
    TKxNavPaneStyleManager* M;
    ~TAttach() { M->AttachEvents(true); }
  } Attach{this};
  // Custom has no column in the table: choosing it keeps the present colours and fonts.
  if (Value != nptCustom) {
    // Columns: standard, XP blue, XP silver, XP olive.
    struct TRow {
      TKxNavColor Slot;
      // Indexed by the theme's own value, so the columns must stay in the enum's order:
      // nptXPSilver takes V[2].
      TColor V[4];
    };
    static const TRow Rows[] = {
        {ncButtonColorFrom, {TColor(0xFFFFFF), TColor(0xF7E2CD), TColor(0xF4E2E1), TColor(0xD6F3E3)}},
        {ncButtonColorTo, {TColor(0xBDBEBD), TColor(0xF3A080), TColor(0xB09494), TColor(0x93BFB2)}},
        {ncButtonSelectedColorFrom, {TColor(0xDECFCE), TColor(0xBBE2EA), TColor(0xBBE2EA), TColor(0xBBE2EA)}},
        {ncButtonSelectedColorTo, {TColor(0xDECFCE), TColor(0x389FDD), TColor(0x389FDD), TColor(0x389FDD)}},
        {ncFrameColor, {TColor(0x848484), TColor(0x6F2F0C), TColor(0x527D92), TColor(0x5A7972)}},
        {ncButtonHotColorFrom, {TColor(0xC68284), TColor(0xDBFBFF), TColor(0xDBFBFF), TColor(0xDBFBFF)}},
        {ncButtonHotColorTo, {TColor(0xC68284), TColor(0x5FC8FB), TColor(0x5FC8FB), TColor(0x5FC8FB)}},
        {ncDividerColorFrom, {TColor(0xEFF3EF), TColor(0xFFDBBC), TColor(0xF8F3F4), TColor(0xD2F4EE)}},
        {ncDividerColorTo, {TColor(0xC6C3C6), TColor(0xF2C0A4), TColor(0xEADADB), TColor(0xB5DFD8)}},
        {ncHeaderColorFrom, {TColor(0x848284), TColor(0xD0835C), TColor(0xBAA8BA), TColor(0x94BFB4)}},
        {ncHeaderColorTo, {TColor(0x848284), TColor(0x903B09), TColor(0x917275), TColor(0x427665)}},
        {ncSplitterColorFrom, {TColor(0xC6C3C6), TColor(0xB78676), TColor(0xB8ABA9), TColor(0x758D81)}},
        {ncSplitterColorTo, {TColor(0x8C8E8C), TColor(0xA03D09), TColor(0x81767E), TColor(0x3A584D)}},
        {ncButtonSeparatorColor, {TColor(0x808080), TColor(0x2D9600), TColor(0x947C7C), TColor(0x588060)}},
        {ncToolPanelColorFrom, {clWindow, clWindow, clWindow, clWindow}},
        {ncToolPanelColorTo, {clWindow, clWindow, clWindow, clWindow}},
        {ncToolPanelHeaderColorFrom, {TColor(0xFFFFFF), TColor(0xF7E2CD), TColor(0xF4E2E1), TColor(0xD6F3E3)}},
        {ncToolPanelHeaderColorTo, {TColor(0xBDBEBD), TColor(0xF3A080), TColor(0xB09494), TColor(0x93BFB2)}},
    };
    for (const TRow& R : Rows) FColors->Set(R.Slot, R.V[Value]);
    FFonts->GetHeaderFont()->SetColor(clWindow);
    FFonts->GetNavPanelFont()->SetColor(clWindowText);
    FFonts->GetNavPanelHotTrackFont()->SetColor(Value == nptStandard ? clWindow : clWindowText);
    FFonts->GetDividerFont()->SetColor(clWindowText);
  }
  FTheme = Value;
  Change();
}

void TKxNavPaneStyleManager::Change() {
  // Handlers may add or remove links while this runs, so the loop walks a copy. The lookup in the
  // live list skips links removed, and perhaps destroyed, meanwhile; ones added during the loop
  // wait for the next change.
  const std::vector<TKxNavStyleLink*> Links = FLinks;
  for (TKxNavStyleLink* L : Links)
    if (std::find(FLinks.begin(), FLinks.end(), L) != FLinks.end()) L->Change();
  if (OnThemeChange) OnThemeChange(this);
}

void TKxNavPaneStyleManager::RegisterChanges(TKxNavStyleLink* Link) {
  // The back pointer lets the link unregister itself when destroyed. The manager does not own the
  // link.
  Link->Sender = this;
  FLinks.push_back(Link);
}

void TKxNavPaneStyleManager::UnregisterChanges(TKxNavStyleLink* Link) {
  auto It = std::find(FLinks.begin(), FLinks.end(), Link);
  // A link not on this list keeps its Sender, which may be another manager.
  if (It == FLinks.end()) return;
  Link->Sender = nullptr;
  FLinks.erase(It);
}

namespace {
// Returns the control's own colour set, not a copy, so assigning to it changes the control. Null
// means the object is none of these controls.
TKxNavPanelColors* ColorsOf(TPersistent* P) {
  if (auto* B = dynamic_cast<TKxNavPanelButton*>(P)) return B->GetColors();
  if (auto* B = dynamic_cast<TKxNavIconButton*>(P)) return B->GetColors();
  if (auto* B = dynamic_cast<TKxIconPanel*>(P)) return B->GetColors();
  if (auto* B = dynamic_cast<TKxNavPanelPage*>(P)) return B->GetColors();
  if (auto* B = dynamic_cast<TKxCustomNavigationPane*>(P)) return B->GetColors();
  return nullptr;
}
}  // namespace

void TKxNavPaneStyleManager::Assign(TPersistent* Source) {
  if (auto* M = dynamic_cast<TKxNavPaneStyleManager*>(Source)) {
    // A preset's name is enough, as SetTheme rebuilds its colours from the table. Only a custom
    // theme has values of its own to copy.
    SetTheme(M->FTheme);
    if (FTheme == nptCustom) {
      FColors->Assign(M->FColors.get());
      FFonts->Assign(M->FFonts.get());
    }
    return;
  }
  // The copy raises the colour set's event, so taking colours from a control makes this manager's
  // theme custom.
  if (TKxNavPanelColors* C = ColorsOf(Source)) return FColors->Assign(C);
  TKxComponent::Assign(Source);
}

void TKxNavPaneStyleManager::AssignTo(TPersistent* Dest) {
  if (auto* M = dynamic_cast<TKxNavPaneStyleManager*>(Dest)) {
    // The target switches theme first; for a custom theme the copies that follow reach its links
    // through its own change events.
    M->SetTheme(FTheme);
    if (FTheme == nptCustom) {
      M->FColors->Assign(FColors.get());
      M->FFonts->Assign(FFonts.get());
    }
    return;
  }
  // Must come before the general case: ColorsOf accepts pages too, but here the colours go to the
  // page's button.
  if (auto* P = dynamic_cast<TKxNavPanelPage*>(Dest)) return P->NavPanelButton()->SetColors(FColors.get());
  if (TKxNavPanelColors* C = ColorsOf(Dest)) return C->Assign(FColors.get());
  TKxComponent::AssignTo(Dest);
}

}  // namespace kx
