/*
 * Implements a wizard control that shows one page at a time above a bar of seven buttons. Pages
 * join and leave through InsertPage and RemovePage, which keep the page list, the active page and
 * the optional route map in step. A button click runs the active page's event, then the button's
 * own OnClick, then a page search that ends in ChangeActivePage, where the exit and enter steps
 * run. Painting hands one rectangle from part to part, and each part that takes room cuts it down
 * for the next. User handlers can free components, so watches guard the code after them.
 */
#include "KxWizard.h"

#include <algorithm>
#include <cassert>

#include "KxWizardRouteMaps.h"
#include "gfx/ImgList.h"
#include "vcl/ComponentWatch.h"
#include "vcl/Forms.h"

namespace kx {

// ---------------------------------------------------------------------------
// Published tables
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxWizardImage, TPersistent, &DefaultFactory<TKxWizardImage>, {
  using C = TKxWizardImage;
  Published<C>(Rec)
      .Prop("Picture", &C::GetPicture, &C::SetPicture)
      .Prop("Alignment", &C::GetAlignment, &C::SetAlignment).Default(iaStretch)
      .Prop("Layout", &C::GetLayout, &C::SetLayout).Default(ilStretch)
      .Prop("Transparent", &C::GetTransparent, &C::SetTransparent).Default(false)
      .Prop("OnChange", &C::OnChange);
})
VCL_CLASS_EX(TKxWizardGraphicObject, TPersistent, nullptr, {})
VCL_CLASS_EX(TKxWizardPageTitle, TKxWizardGraphicObject, &DefaultFactory<TKxWizardPageTitle>, {
  using C = TKxWizardPageTitle;
  Published<C>(Rec)
      .Prop("Text", &C::GetText, &C::SetText)
      .Prop("Anchors", &C::GetAnchors, &C::SetAnchors).Type(TAnchorsTypeInfo()).Default(TAnchors{akLeft, akTop})
      .Prop("AnchorPlacement", &C::GetAnchorPlacement, &C::SetAnchorPlacement).Default(4)
      .Prop("Indent", &C::GetIndent, &C::SetIndent).Default(0)
      .Prop("Alignment", &C::GetAlignment, &C::SetAlignment).Default(taLeftJustify)
      .Prop("Font", &C::GetFont, &C::SetFont)
      .Prop("Color", &C::GetColor, &C::SetColor).Type(TypeInfoColor()).Default(Int64(clNone))
      .Prop("Visible", &C::GetVisible, &C::SetVisible).Default(true);
})
VCL_CLASS_EX(TKxWizardPageObject, TKxWizardGraphicObject, nullptr, {})
VCL_CLASS_EX(TKxWizardPageHeader, TKxWizardPageObject, &DefaultFactory<TKxWizardPageHeader>, {
  using C = TKxWizardPageHeader;
  Published<C>(Rec)
      .Prop("ImageIndex", &C::GetImageIndex, &C::SetImageIndex).Default(-1)
      .Prop("ImageOffset", &C::GetImageOffset, &C::SetImageOffset).Default(0)
      .Prop("ImageAlignment", &C::GetImageAlignment, &C::SetImageAlignment).Default(iaRight)
      .Prop("Height", &C::GetHeight, &C::SetHeight).Default(70)
      .Prop("ParentFont", &C::GetParentFont, &C::SetParentFont).Default(true)
      .Prop("Title", &C::GetTitle, &C::SetTitle)
      .Prop("Subtitle", &C::GetSubtitle, &C::SetSubtitle)
      .Prop("ShowDivider", &C::GetShowDivider, &C::SetShowDivider).Default(true)
      .Prop("Color", &C::GetColor, &C::SetColor).Type(TypeInfoColor()).Default(Int64(clWindow))
      .Prop("Visible", &C::GetVisible, &C::SetVisible).Default(true);
})
VCL_CLASS_EX(TKxWizardWaterMark, TKxWizardPageObject, &DefaultFactory<TKxWizardWaterMark>, {
  using C = TKxWizardWaterMark;
  Published<C>(Rec)
      .Prop("Align", &C::GetAlign, &C::SetAlign).Default(alLeft)
      .Prop("BorderWidth", &C::GetBorderWidth, &C::SetBorderWidth).Default(1)
      .Prop("Image", &C::GetImage, &C::SetImage)
      .Prop("Width", &C::GetWidth, &C::SetWidth).Default(164)
      .Prop("Color", &C::GetColor, &C::SetColor).Type(TypeInfoColor()).Default(Int64(clActiveCaption))
      .Prop("Visible", &C::GetVisible, &C::SetVisible).Default(true);
})
VCL_CLASS_EX(TKxWizardPagePanel, TKxWizardPageObject, &DefaultFactory<TKxWizardPagePanel>, {
  using C = TKxWizardPagePanel;
  Published<C>(Rec)
      .Prop("BorderWidth", &C::GetBorderWidth, &C::SetBorderWidth).Default(7)
      .Prop("Color", &C::GetColor, &C::SetColor).Type(TypeInfoColor()).Default(Int64(clBtnFace))
      .Prop("Visible", &C::GetVisible, &C::SetVisible).Default(false);
})

namespace {
// Publishes the properties shared by the concrete page classes. Left, Top, Width and Height are
// not stored because a page is aligned alClient and gets its bounds from the wizard.
template <class C>
void PublishPage(TClassRec* Rec) {
  Published<C>(Rec)
      .Prop("Header", &C::GetHeader, &C::SetHeader)
      .Prop("Title", &C::GetTitle, &C::SetTitle).Stored(false)
      .Prop("Subtitle", &C::GetSubtitle, &C::SetSubtitle).Stored(false)
      .Prop("Image", &C::GetImage, &C::SetImage)
      .Prop("Panel", &C::GetPanel, &C::SetPanel)
      .Prop("EnabledButtons", &C::GetEnabledButtons, &C::SetEnabledButtons)
      .Type(TKxWizardButtonSetTypeInfo())
      .Default(127)
      .Prop("VisibleButtons", &C::GetVisibleButtons, &C::SetVisibleButtons)
      .Type(TKxWizardButtonSetTypeInfo())
      .Default(44)
      .Prop("EnableJumpToPage", &C::GetEnableJumpToPage, &C::SetEnableJumpToPage).Default(true)
      .Redeclare("Align").Default(alClient)
      .Redeclare("ParentColor").Default(false)
      .Redeclare("DoubleBuffered").Default(true)
      .Hide("Visible")  // the wizard shows the active page only
      .Redeclare("Left").Stored(false)
      .Redeclare("Top").Stored(false)
      .Redeclare("Width").Stored(false)
      .Redeclare("Height").Stored(false)
      .Prop("OnEnterPage", &C::OnEnterPage)
      .Prop("OnExitPage", &C::OnExitPage)
      .Prop("OnPage", &C::OnPage)
      .Prop("OnPaintPage", &C::OnPaintPage)
      .Prop("OnStartButtonClick", &C::OnStartButtonClick)
      .Prop("OnLastButtonClick", &C::OnLastButtonClick)
      .Prop("OnNextButtonClick", &C::OnNextButtonClick)
      .Prop("OnBackButtonClick", &C::OnBackButtonClick)
      .Prop("OnCancelButtonClick", &C::OnCancelButtonClick)
      .Prop("OnFinishButtonClick", &C::OnFinishButtonClick)
      .Prop("OnHelpButtonClick", &C::OnHelpButtonClick);
}
}  // namespace

// The base page is registered with an empty table and no factory. The two concrete page classes
// below publish the shared properties themselves through PublishPage, so a new page class has to
// call it too.
VCL_CLASS_EX(TKxWizardCustomPage, TCustomControl, nullptr, {})
VCL_CLASS_EX(TKxWizardWelcomePage, TKxWizardCustomPage, &DefaultFactory<TKxWizardWelcomePage>, {
  using C = TKxWizardWelcomePage;
  PublishPage<C>(Rec);
  Published<C>(Rec)
      .Redeclare("Color").Default(Int64(clWindow))
      .Prop("WaterMark", &C::GetWaterMark, &C::SetWaterMark);
})
VCL_CLASS_EX(TKxWizardInteriorPage, TKxWizardCustomPage, &DefaultFactory<TKxWizardInteriorPage>, {
  using C = TKxWizardInteriorPage;
  PublishPage<C>(Rec);
  Published<C>(Rec).Redeclare("Color").Default(Int64(clBtnFace));
})
VCL_CLASS_EX(TKxWizardPageList, TPersistent, nullptr, {})
VCL_CLASS_EX(TKxWizardButtonControl, TBitBtn, nullptr, {})
VCL_CLASS_EX(TKxWizardBaseButton, TKxWizardButtonControl, nullptr, {})
VCL_CLASS_EX(TKxWizardStartButton, TKxWizardBaseButton, nullptr, {})
VCL_CLASS_EX(TKxWizardLastButton, TKxWizardBaseButton, nullptr, {})
VCL_CLASS_EX(TKxWizardBackButton, TKxWizardBaseButton, nullptr, {})
VCL_CLASS_EX(TKxWizardNextButton, TKxWizardBaseButton, nullptr, {})
VCL_CLASS_EX(TKxWizardFinishButton, TKxWizardBaseButton, nullptr, {})
VCL_CLASS_EX(TKxWizardCancelButton, TKxWizardBaseButton, nullptr, {})
VCL_CLASS_EX(TKxWizardHelpButton, TKxWizardBaseButton, nullptr, {})
VCL_CLASS_EX(TKxWizardNavigateButton, TPersistent, &DefaultFactory<TKxWizardNavigateButton>, {
  using C = TKxWizardNavigateButton;
  Published<C>(Rec)
      .Prop("Glyph", &C::GetGlyph, &C::SetGlyph)
      .Prop("Caption", &C::GetCaption, &C::SetCaption)
      .Prop("NumGlyphs", &C::GetNumGlyphs, &C::SetNumGlyphs).Default(1)
      .Prop("Layout", &C::GetLayout, &C::SetLayout).Default(blGlyphLeft)
      .Prop("ModalResult", &C::GetModalResult, &C::SetModalResult).Default(0)
      .Prop("Width", &C::GetWidth, &C::SetWidth).NoDefault();
})

namespace {
// The button kind is a template argument, so one function body serves the seven kinds and the
// compiler makes a separate function for each.
template <TKxWizardButtonKind K>
TKxWizardNavigateButton* GetNav(const TKxWizard* W) { return W->GetNavigateButton(K); }
template <TKxWizardButtonKind K>
void SetNav(TKxWizard* W, TKxWizardNavigateButton* V) { W->SetNavigateButton(K, V); }
template <TKxWizardButtonKind K>
TNotifyEvent GetClick(const TKxWizard* W) { return W->GetButtonClick(K); }
template <TKxWizardButtonKind K>
void SetClick(TKxWizard* W, const TNotifyEvent& V) { W->SetButtonClick(K, V); }

// Published accessors of the seven buttons, bound through small wrappers so
// that one kind each needs no member of its own.
struct TWizardNav : TKxWizard {
// Makes four members for one button. KX_NAV(ButtonNext, bkNext), for example, gives GetButtonNext,
// SetButtonNext, GetOnButtonNextClick and SetOnButtonNextClick, and the published table below
// refers to them by those names.
#define KX_NAV(N_, K_)                                                               \
  TKxWizardNavigateButton* Get##N_() const { return GetNav<K_>(this); }             \
  void Set##N_(TKxWizardNavigateButton* V) { SetNav<K_>(this, V); }                 \
  TNotifyEvent GetOn##N_##Click() const { return GetClick<K_>(this); }             \
  void SetOn##N_##Click(TNotifyEvent V) { SetClick<K_>(this, V); }
  KX_NAV(ButtonStart, bkStart)
  KX_NAV(ButtonLast, bkLast)
  KX_NAV(ButtonBack, bkBack)
  KX_NAV(ButtonNext, bkNext)
  KX_NAV(ButtonFinish, bkFinish)
  KX_NAV(ButtonCancel, bkCancel)
  KX_NAV(ButtonHelp, bkHelp)
#undef KX_NAV
};
}  // namespace

// The defaults for Align, Color, Width and Height repeat what the constructor sets. The two places
// have to agree, since a property at its default is left out of the form file and then comes from
// the constructor on loading.
VCL_CLASS_EX(TKxWizard, TKxExCustomControl, &DefaultFactory<TKxWizard>, {
  using C = TKxWizard;
  using N = TWizardNav;
  PublishExWinControl<C>(Rec);
  Published<C>(Rec)
      .Redeclare("Align").Default(alClient)
      .Redeclare("Color").Default(Int64(clWindow))
      .Redeclare("ParentColor").Default(false)
      .Redeclare("Width").Default(400)
      .Redeclare("Height").Default(300)
      .Prop("Pages", &C::GetPages, nullptr)
      .Prop("ActivePage", &C::GetActivePage, &C::SetActivePage)
      .Prop("AutoHideButtonBar", &C::GetAutoHideButtonBar, &C::SetAutoHideButtonBar).Default(true)
      .Prop("ButtonBarHeight", &C::GetButtonBarHeight, &C::SetButtonBarHeight).NoDefault()
      .Prop("DefaultButtons", &C::GetDefaultButtons, &C::SetDefaultButtons).Default(true)
      .Prop("ShowDivider", &C::GetShowDivider, &C::SetShowDivider).Default(true)
      .Prop("ShowRouteMap", &C::GetShowRouteMap, &C::SetShowRouteMap).Default(false)
      .Prop("HeaderImages", &C::GetHeaderImages, &C::SetHeaderImages)
      .Prop("OnSelectFirstPage", &C::OnSelectFirstPage)
      .Prop("OnSelectLastPage", &C::OnSelectLastPage)
      .Prop("OnSelectNextPage", &C::OnSelectNextPage)
      .Prop("OnSelectPriorPage", &C::OnSelectPriorPage)
      .Prop("OnActivePageChanged", &C::OnActivePageChanged)
      .Prop("OnActivePageChanging", &C::OnActivePageChanging);
  // The button kinds' members live on the wrapper, which has no fields of its own.
  Published<N>(Rec)
      .Prop("ButtonStart", &N::GetButtonStart, &N::SetButtonStart)
      .Prop("ButtonLast", &N::GetButtonLast, &N::SetButtonLast)
      .Prop("ButtonBack", &N::GetButtonBack, &N::SetButtonBack)
      .Prop("ButtonNext", &N::GetButtonNext, &N::SetButtonNext)
      .Prop("ButtonFinish", &N::GetButtonFinish, &N::SetButtonFinish)
      .Prop("ButtonCancel", &N::GetButtonCancel, &N::SetButtonCancel)
      .Prop("ButtonHelp", &N::GetButtonHelp, &N::SetButtonHelp)
      .Prop("OnStartButtonClick", &N::GetOnButtonStartClick, &N::SetOnButtonStartClick)
      .Prop("OnLastButtonClick", &N::GetOnButtonLastClick, &N::SetOnButtonLastClick)
      .Prop("OnBackButtonClick", &N::GetOnButtonBackClick, &N::SetOnButtonBackClick)
      .Prop("OnNextButtonClick", &N::GetOnButtonNextClick, &N::SetOnButtonNextClick)
      .Prop("OnFinishButtonClick", &N::GetOnButtonFinishClick, &N::SetOnButtonFinishClick)
      .Prop("OnCancelButtonClick", &N::GetOnButtonCancelClick, &N::SetOnButtonCancelClick)
      .Prop("OnHelpButtonClick", &N::GetOnButtonHelpClick, &N::SetOnButtonHelpClick);
})

// ---------------------------------------------------------------------------
// TKxWizardImage
// ---------------------------------------------------------------------------
TKxWizardImage::TKxWizardImage() : FPicture(std::make_unique<TPicture>()) {
  // Changes inside the picture object arrive through this event, so both SetPicture and direct
  // edits of the picture end up in PictureChanged.
  FPicture->OnChange = TNotifyEvent::Bind<&TKxWizardImage::PictureChanged>(this);
}

// The picture is a member and is destroyed after this body, so the link is cut first to keep a
// late change event from reaching an object that is going away.
TKxWizardImage::~TKxWizardImage() { FPicture->OnChange = nullptr; }

// The transparency is copied before the picture because assigning the picture runs PictureChanged,
// which applies FTransparent to the new graphic. The final OnChange reports the copied alignment
// and layout as well.
void TKxWizardImage::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxWizardImage*>(Source);
  if (!S) return TPersistent::Assign(Source);
  FAlignment = S->FAlignment;
  FLayout = S->FLayout;
  FTransparent = S->FTransparent;
  FPicture->Assign(S->FPicture.get());
  if (OnChange) OnChange(this);
}

void TKxWizardImage::SetPicture(TPicture* V) { FPicture->Assign(V); }

void TKxWizardImage::PictureChanged(TObject*) {
  // A new graphic takes the stored transparency.
  TGraphic* G = FPicture->GetGraphic();
  // Metafiles and icons keep their own transparency. The comparison also ends the recursion:
  // SetTransparent makes the graphic report a change, which comes back here and then finds the
  // values equal.
  if (G && !G->InheritsFrom(TMetafile::StaticClass()) && !G->InheritsFrom(TIcon::StaticClass()) &&
      G->GetTransparent() != FTransparent)
    G->SetTransparent(FTransparent);
  if (OnChange) OnChange(this);
}

void TKxWizardImage::SetAlignment(TKxWizardImageAlignment V) {
  if (V == FAlignment) return;
  FAlignment = V;
  if (OnChange) OnChange(this);
}

void TKxWizardImage::SetLayout(TKxWizardImageLayout V) {
  if (V == FLayout) return;
  FLayout = V;
  if (OnChange) OnChange(this);
}

// While a graphic is loaded its own flag is the answer, which for a metafile or icon can differ
// from the stored one. Without a graphic the stored value is returned.
bool TKxWizardImage::GetTransparent() const {
  TGraphic* G = FPicture->GetGraphic();
  return G ? G->GetTransparent() : FTransparent;
}

// The value is stored even when no graphic is loaded, so that PictureChanged can apply it to the
// one that comes later.
void TKxWizardImage::SetTransparent(bool V) {
  FTransparent = V;
  TGraphic* G = FPicture->GetGraphic();
  if (G && !G->InheritsFrom(TMetafile::StaticClass()) && !G->InheritsFrom(TIcon::StaticClass()))
    G->SetTransparent(V);
}

// A picture can hold a graphic object that has no content yet, so existence alone is not enough to
// go on to drawing.
bool TKxWizardImage::HasGraphic() const {
  TGraphic* G = FPicture->GetGraphic();
  return G && !G->Empty();
}

void TKxWizardImage::PaintTo(TCanvas* ACanvas, const TRect& R) {
  if (HasGraphic()) KxWizardDrawImage(ACanvas, FPicture->GetGraphic(), R, FAlignment, FLayout);
}

// ---------------------------------------------------------------------------
// Graphic objects
// ---------------------------------------------------------------------------
void TKxWizardGraphicObject::SetColor(TColor V) {
  if (V == FColor) return;
  FColor = V;
  ColorChanged();
}

// Subclasses react through VisibleChanged. Header and watermark realign the page there, since
// showing or hiding them changes the room left for child controls.
void TKxWizardGraphicObject::SetVisible(bool V) {
  if (V == FVisible) return;
  FVisible = V;
  VisibleChanged();
}

// FHeader is filled in later by the header's constructor. Until then DoChange and FontChanged find
// no header and have nothing to tell.
TKxWizardPageTitle::TKxWizardPageTitle() : FFont(std::make_unique<TFont>()) {
  FColor = clNone;
  FFont->OnChange = TNotifyEvent::Bind<&TKxWizardPageTitle::FontChanged>(this);
}

TKxWizardPageTitle::~TKxWizardPageTitle() { FFont->OnChange = nullptr; }

// Copies the fields directly, so the setters do not ask for a repaint one by one. The font goes
// through its own Assign, whose change event runs FontChanged and so ends ParentFont in the owning
// header; the header's Assign allows for that.
void TKxWizardPageTitle::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxWizardPageTitle*>(Source);
  if (!S) return TPersistent::Assign(Source);
  FText = S->FText;
  FAnchors = S->FAnchors;
  FAnchorPlacement = S->FAnchorPlacement;
  FIndent = S->FIndent;
  FAlignment = S->FAlignment;
  FColor = S->FColor;
  FVisible = S->FVisible;
  FFont->Assign(S->FFont.get());
  DoChange();
}

void TKxWizardPageTitle::SetText(const String& V) {
  if (V == FText) return;
  FText = V;
  DoChange();
  // The text also goes to PageUpdated, unlike the other title settings, because that call tells
  // the route map to update its entry for this page.
  if (FHeader && FHeader->Page()) FHeader->Page()->PageUpdated();
}

void TKxWizardPageTitle::SetAnchors(TAnchors V) {
  if (V == FAnchors) return;
  FAnchors = V;
  DoChange();
}

void TKxWizardPageTitle::SetAnchorPlacement(Integer V) {
  if (V == FAnchorPlacement) return;
  FAnchorPlacement = V;
  DoChange();
}

void TKxWizardPageTitle::SetIndent(Integer V) {
  if (V == FIndent) return;
  FIndent = V;
  DoChange();
}

void TKxWizardPageTitle::SetAlignment(TAlignment V) {
  if (V == FAlignment) return;
  FAlignment = V;
  DoChange();
}

void TKxWizardPageTitle::SetFont(TFont* V) { FFont->Assign(V); }

void TKxWizardPageTitle::FontChanged(TObject*) {
  // A change of its own (not the page font handed down) ends ParentFont.
  if (FHeader && !FSettingParentFont) FHeader->TitleFontChanged();
  DoChange();
}

// Header and page may both be missing while the objects are being built, so each link is tested
// before the repaint request.
void TKxWizardPageTitle::DoChange() {
  if (FHeader && FHeader->Page()) FHeader->Page()->Invalidate();
}

// Stores a marker when a text that started non-empty has been emptied. Without it a loaded title
// would come up with the text from its constructor, since an empty string is not written as a
// value. On reading, the marker clears the text.
void TKxWizardPageTitle::DefineProperties(TFiler* Filer) {
  TKxWizardGraphicObject::DefineProperties(Filer);
  Filer->DefineProperty(
      "EmptyText",
      [this](TReader* R) {
        if (R->ReadBoolean()) SetText(String());
      },
      [](TWriter* W) { W->WriteBoolean(true); }, FText.empty() && !FStartText.empty());
}

// Draws the text inside H and moves H.Top to the bottom of the text box, so the next title starts
// below it. A hidden title returns before that and leaves its room to the other one.
void TKxWizardPageTitle::PaintTo(TCanvas* C, TRect& H) {
  if (!FVisible || !FHeader || !FHeader->Page()) return;
  C->SetFont(FFont.get());
  const TSize Ext = C->TextExtent(FText);
  // Starts with a box of the text's size at the top left and lets the anchors shift or stretch it.
  // With H 400 wide and 70 high, a placement of 4 and a text of 100 by 20, left and top give 4,4
  // to 104,24, and a right anchor stretches the right edge to 396.
  TRect T(H.Left, H.Top, H.Left + Ext.cx, H.Top + Ext.cy);
  if (FAnchors.Contains(akLeft)) OffsetRect(T, FAnchorPlacement, 0);
  if (FAnchors.Contains(akTop)) OffsetRect(T, 0, FAnchorPlacement);
  if (FAnchors.Contains(akRight)) T.Right = H.Right - FAnchorPlacement;
  if (FAnchors.Contains(akBottom)) T.Bottom = H.Bottom - FAnchorPlacement;
  T.Left += FIndent;
  T.Right -= FIndent;
  // Clipping to H comes after the anchors and the indent, so a long text without a right anchor
  // still ends at the header's edge or at the header image.
  T.Right = std::min(T.Right, H.Right);
  T.Bottom = std::min(T.Bottom, H.Bottom);
  if (FColor != clNone) {
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(FColor);
    C->FillRect(T);
  }
  // A clear brush keeps the text background from painting over the header colour or the title's
  // own fill.
  C->Brush()->SetStyle(bsClear);
  // DT_NOPREFIX makes an ampersand show as a character and not as an underline. Left alignment
  // needs no flag because DT_LEFT is zero.
  Cardinal Flags = DT_WORDBREAK | DT_NOPREFIX;
  if (FAlignment == taRightJustify) Flags |= DT_RIGHT;
  if (FAlignment == taCenter) Flags |= DT_CENTER;
  // DrawText works on copies, so T keeps the box for the design frame and for H.Top below.
  TRect D = T;
  String S = FText;
  C->DC()->DrawText(S, D, Flags);
  if (FHeader->Page()->ComponentState().Contains(csDesigning)) {
    // An XOR pen keeps the dotted frame visible on differing backgrounds. Mode and style are put
    // back right after, since the canvas is used for the rest of the page.
    C->Pen()->SetMode(pmXor);
    C->Pen()->SetStyle(psDot);
    C->Pen()->SetColor(TColor(0xFFD8CE));
    C->Brush()->SetStyle(bsClear);
    C->Rectangle(T);
    C->Pen()->SetMode(pmCopy);
    C->Pen()->SetStyle(psSolid);
  }
  C->Brush()->SetStyle(bsSolid);
  H.Top = T.Bottom;
}

void TKxWizardPageObject::DoChange() {
  if (FPage) FPage->Invalidate();
}

// Builds both titles with their starting texts, anchors and fonts by writing the fields directly.
// No page is attached at this point, so there is nothing to repaint.
TKxWizardPageHeader::TKxWizardPageHeader()
    : FTitle(std::make_unique<TKxWizardPageTitle>()), FSubtitle(std::make_unique<TKxWizardPageTitle>()) {
  FColor = clWindow;
  FTitle->FHeader = FSubtitle->FHeader = this;
  // The flag is held during the font setup because FontChanged would otherwise call
  // TitleFontChanged and switch ParentFont off in a new header.
  FTitle->FSettingParentFont = FSubtitle->FSettingParentFont = true;
  FTitle->FText = RsTitle;
  FTitle->FAnchors = TAnchors{akLeft, akTop, akRight};
  FTitle->FFont->SetSize(12);
  FTitle->FFont->SetStyle(TFontStyles{fsBold});
  FSubtitle->FText = RsSubtitle;
  FSubtitle->FAnchors = TAnchors{akLeft, akTop, akRight, akBottom};
  FTitle->FSettingParentFont = FSubtitle->FSettingParentFont = false;
  FTitle->FStartValues.Keep();
  FSubtitle->FStartValues.Keep();
  // The start texts are what DefineProperties compares with to tell a title emptied by the user
  // from one that was empty from the beginning.
  FTitle->FStartText = FTitle->FText;
  FSubtitle->FStartText = FSubtitle->FText;
}

TKxWizardPageHeader::~TKxWizardPageHeader() = default;

// Copies the settings, then takes the font of this header's own page if ParentFont was on in the
// source, and ends with a realign because height and visibility may differ.
void TKxWizardPageHeader::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxWizardPageHeader*>(Source);
  if (!S) return TPersistent::Assign(Source);
  FImageIndex = S->FImageIndex;
  FImageOffset = S->FImageOffset;
  FImageAlignment = S->FImageAlignment;
  FHeight = S->FHeight;
  FShowDivider = S->FShowDivider;
  FColor = S->FColor;
  FTitle->Assign(S->FTitle.get());
  FSubtitle->Assign(S->FSubtitle.get());
  // This has to follow the two title assignments: their font changes call TitleFontChanged, which
  // sets FParentFont to false and would wipe out a value copied earlier.
  FParentFont = S->FParentFont;
  FVisible = S->FVisible;
  AdoptPageFont();
  VisibleChanged();
}

void TKxWizardPageHeader::SetImageIndex(Integer V) {
  if (V == FImageIndex) return;
  FImageIndex = V;
  DoChange();
}

void TKxWizardPageHeader::SetImageOffset(Integer V) {
  if (V == FImageOffset) return;
  FImageOffset = V;
  DoChange();
}

void TKxWizardPageHeader::SetImageAlignment(TKxWizardImageLeftRight V) {
  if (V == FImageAlignment) return;
  FImageAlignment = V;
  DoChange();
}

// The header height is part of the page's AdjustClientRect, so child controls are aligned anew
// before the repaint.
void TKxWizardPageHeader::SetHeight(Integer V) {
  if (V == FHeight) return;
  FHeight = V;
  if (FPage) FPage->Realign();
  DoChange();
}

// Switching it on takes the page font at once. Switching it off leaves the fonts as they are,
// because AdoptPageFont returns early.
void TKxWizardPageHeader::SetParentFont(bool V) {
  if (V == FParentFont) return;
  FParentFont = V;
  AdoptPageFont();
  DoChange();
}

void TKxWizardPageHeader::SetShowDivider(bool V) {
  if (V == FShowDivider) return;
  FShowDivider = V;
  DoChange();
}

void TKxWizardPageHeader::VisibleChanged() {
  if (FPage) FPage->Realign();
  DoChange();
}

void TKxWizardPageHeader::TitleFontChanged() { FParentFont = false; }

// Takes just the name and the character set from the page font, so the title keeps its size 12 and
// bold style. The flag marks these changes as coming from the page; without it the first one would
// end ParentFont through FontChanged.
void TKxWizardPageHeader::AdoptPageFont() {
  if (!FParentFont || !FPage) return;
  for (TKxWizardPageTitle* T : {FTitle.get(), FSubtitle.get()}) {
    T->FSettingParentFont = true;
    T->FFont->SetName(FPage->GetFont()->GetName());
    T->FFont->SetCharset(FPage->GetFont()->GetCharset());
    T->FSettingParentFont = false;
  }
}

// Paints background, divider, image and the two titles, then lowers R.Top by the header height so
// that the page body starts below. A hidden header leaves R untouched.
void TKxWizardPageHeader::PaintTo(TCanvas* C, TRect& R) {
  if (!FVisible) return;
  TRect H = R;
  H.Bottom = H.Top + FHeight;
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(FColor);
  C->FillRect(H);
  if (FShowDivider) KxWizardDrawBorderEdges(C, H, fsGroove, TAnchors{akBottom});
  // The images belong to the wizard, so a page outside a wizard draws no header image. An index
  // outside the list is passed over as well.
  TCustomImageList* Images = FPage && FPage->Wizard() ? FPage->Wizard()->GetHeaderImages() : nullptr;
  if (Images && FImageIndex >= 0 && FImageIndex < Images->Count()) {
    const Integer IW = Images->GetWidth(), IH = Images->GetHeight();
    // Centres the image vertically at the left edge: a height of 70 and an image of 48 give a top
    // margin of 11.
    TRect I = Bounds(H.Left, H.Top + (H.Height() - IH) / 2, IW, IH);
    // The right side keeps a margin of 4. In a header 400 wide an image of 48 starts at 348, and
    // an offset of 10 then moves it inwards to 338, which becomes the right limit for the titles.
    if (FImageAlignment == iaRight) OffsetRect(I, H.Width() - IW - 4, 0);
    if (FImageAlignment == iaRight) {
      OffsetRect(I, -FImageOffset, 0);
      H.Right = I.Left;
    } else {
      OffsetRect(I, FImageOffset, 0);
      H.Left = I.Right;
    }
    Images->Draw(C, I.Left, I.Top, FImageIndex, FPage->GetEnabled());
  }
  // The order matters: the title moves H.Top down to its own bottom edge, and the subtitle is laid
  // out in what is left.
  FTitle->PaintTo(C, H);
  FSubtitle->PaintTo(C, H);
  R.Top += FHeight;
}

TKxWizardWaterMark::TKxWizardWaterMark() : FImage(std::make_unique<TKxWizardImage>()) {
  FColor = clActiveCaption;
  // A change of the image's picture, alignment or layout repaints the page through DoChange.
  FImage->OnChange = [this](TObject*) { DoChange(); };
}

TKxWizardWaterMark::~TKxWizardWaterMark() { FImage->OnChange = nullptr; }

void TKxWizardWaterMark::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxWizardWaterMark*>(Source);
  if (!S) return TPersistent::Assign(Source);
  FAlign = S->FAlign;
  FBorderWidth = S->FBorderWidth;
  FWidth = S->FWidth;
  FColor = S->FColor;
  FVisible = S->FVisible;
  FImage->Assign(S->FImage.get());
  VisibleChanged();
}

// Accepts just the two sides, because PaintTo and AdjustClientRect treat a value other than alLeft
// as the right side. Changing sides moves the free area, hence the realign in VisibleChanged.
void TKxWizardWaterMark::SetAlign(TKxWizardLeftRight V) {
  if (V != alLeft && V != alRight) throw EKxWizardError("A watermark goes on the left or the right");
  if (V == FAlign) return;
  FAlign = V;
  VisibleChanged();
}

void TKxWizardWaterMark::SetBorderWidth(Integer V) {
  if (V == FBorderWidth) return;
  FBorderWidth = V;
  DoChange();
}

void TKxWizardWaterMark::SetWidth(Integer V) {
  if (V == FWidth) return;
  FWidth = V;
  if (FPage) FPage->Realign();
  DoChange();
}

void TKxWizardWaterMark::VisibleChanged() {
  if (FPage) FPage->Realign();
  DoChange();
}

// Cuts the watermark strip off R at its full width, the same amount that the welcome page's
// AdjustClientRect takes from the child controls, so drawing and layout agree.
void TKxWizardWaterMark::PaintTo(TCanvas* C, TRect& R) {
  if (!FVisible) return;
  TRect S = R;
  if (FAlign == alLeft) {
    S.Right = S.Left + FWidth;
    R.Left = S.Right;
  } else {
    S.Left = S.Right - FWidth;
    R.Right = S.Left;
  }
  // The border is taken from the strip after R has been cut. With a width of 164 and a border of
  // 1, the fill runs from 1 to 163 while the rest of the page still starts at 164.
  InflateRect(S, -FBorderWidth, -FBorderWidth);
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(FColor);
  C->FillRect(S);
  FImage->PaintTo(C, S);
}

TKxWizardPagePanel::TKxWizardPagePanel() {
  FColor = clBtnFace;
  FVisible = false;
}

void TKxWizardPagePanel::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxWizardPagePanel*>(Source);
  if (!S) return TPersistent::Assign(Source);
  FBorderWidth = S->FBorderWidth;
  FColor = S->FColor;
  FVisible = S->FVisible;
  DoChange();
}

void TKxWizardPagePanel::SetBorderWidth(Word V) {
  if (V == FBorderWidth) return;
  FBorderWidth = V;
  DoChange();
}

// Shrinks R by the border width and draws a groove around what remains. A border of 0 means no
// panel at all, and clNone draws the frame without a fill.
void TKxWizardPagePanel::PaintTo(TCanvas* C, TRect& R) {
  if (!FVisible || FBorderWidth == 0) return;
  InflateRect(R, -Integer(FBorderWidth), -Integer(FBorderWidth));
  KxWizardDrawBorderEdges(C, R, fsGroove, TAnchors{akLeft, akTop, akRight, akBottom});
  if (FColor == clNone) return;
  // Moves inwards past the two pixels of the groove so that the fill does not cover it.
  InflateRect(R, -2, -2);
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(FColor);
  C->FillRect(R);
}

// ---------------------------------------------------------------------------
// Pages
// ---------------------------------------------------------------------------
TKxWizardCustomPage::TKxWizardCustomPage(TComponent* AOwner)
    : TCustomControl(AOwner),
      FHeader(std::make_unique<TKxWizardPageHeader>()),
      FImage(std::make_unique<TKxWizardImage>()),
      FPanel(std::make_unique<TKxWizardPagePanel>()) {
  // With csNoDesignVisible an invisible page stays hidden in the designer too; otherwise the pages
  // of a wizard would lie on top of each other there.
  ControlStyle = ControlStyle + TControlStyle{csAcceptsControls, csNoDesignVisible};
  FHeader->FPage = this;
  FPanel->FPage = this;
  FImage->OnChange = TNotifyEvent::Bind<&TKxWizardCustomPage::ImageChanged>(this);
  SetDoubleBuffered(true);
  SetColor(clBtnFace);
  SetAlign(alClient);
  SetVisible(false);
  // Comes after the page link is set, since AdoptPageFont does nothing for a header without a
  // page.
  FHeader->AdoptPageFont();
}

TKxWizardCustomPage::~TKxWizardCustomPage() {
  // Leaves the wizard while the page's members still exist, because RemovePage may activate
  // another page and reports to the route map. RemovePage also clears the page's FWizard.
  if (FWizard) FWizard->RemovePage(this);
  FImage->OnChange = nullptr;
}

// Moves the page between wizards. Leaving the old one comes first and lets it choose another
// active page; InsertPage then lists the page in the new wizard without activating it. A null
// wizard just takes the page out.
void TKxWizardCustomPage::SetWizard(TKxWizard* AWizard) {
  // Already listed here, the page may still have another window parent, so just the parent is
  // corrected.
  if (AWizard == FWizard) {
    if (AWizard && Parent() != AWizard) SetParent(AWizard);
    return;
  }
  if (FWizard) FWizard->RemovePage(this);
  // Active in the old wizard, the page is not in the new one: shown pages
  // are the active ones only.
  SetVisible(false);
  SetParent(AWizard);
  if (AWizard) AWizard->InsertPage(this);
}

Integer TKxWizardCustomPage::GetPageIndex() const { return FWizard ? FWizard->FPages->IndexOf(this) : -1; }

// Does nothing for a page without a wizard or for an index outside the list, which matters because
// the list's Move does no range check. The route map gets the old index and can read the new one
// from the page.
void TKxWizardCustomPage::SetPageIndex(Integer Index) {
  if (!FWizard || Index < 0 || Index >= FWizard->GetPageCount()) return;
  const Integer Old = GetPageIndex();
  if (Old == Index) return;
  FWizard->FPages->Move(Old, Index);
  if (FWizard->FRouteMap) FWizard->FRouteMap->DoMovePage(this, Old);
}

TComponent* TKxWizardCustomPage::GetParentComponent() const {
  if (FWizard) return FWizard;
  return TCustomControl::GetParentComponent();
}

// Form loading places a component through this call. A wizard as parent goes through SetWizard so
// that the page is also entered in the page list.
void TKxWizardCustomPage::SetParentComponent(TComponent* Value) {
  if (auto* W = dynamic_cast<TKxWizard*>(Value))
    SetWizard(W);
  else
    TCustomControl::SetParentComponent(Value);
}

// The button bar reflects the active page, so a change on another page is just stored and takes
// effect when that page is activated.
void TKxWizardCustomPage::SetEnabledButtons(TKxWizardButtonSet V) {
  if (V == FEnabledButtons) return;
  FEnabledButtons = V;
  if (FWizard && FWizard->FActivePage == this) FWizard->UpdateButtonsStatus();
}

void TKxWizardCustomPage::SetVisibleButtons(TKxWizardButtonSet V) {
  if (V == FVisibleButtons) return;
  FVisibleButtons = V;
  if (FWizard && FWizard->FActivePage == this) {
    // The bar collapses when the page shows no buttons and otherwise returns to 42, which replaces
    // a height set by hand while auto hiding is on.
    if (FWizard->FAutoHideButtonBar) FWizard->SetButtonBarHeight(V.Empty() ? 0 : 42);
    FWizard->UpdateButtonsStatus();
    FWizard->RepositionButtons();
  }
}

// Works on a copy and hands it to SetEnabledButtons, which updates the bar and ignores a set that
// did not change.
void TKxWizardCustomPage::EnableButton(TKxWizardButtonKind Kind, bool AEnabled) {
  TKxWizardButtonSet S = FEnabledButtons;
  if (AEnabled)
    S.Include(Kind);
  else
    S.Exclude(Kind);
  SetEnabledButtons(S);
}

void TKxWizardCustomPage::SetEnabled(bool V) {
  if (V == GetEnabled()) return;
  TCustomControl::SetEnabled(V);
  if (!FWizard) return;
  // At run time the active page may not stay disabled, so the wizard moves on. The page already
  // counts as disabled at this point, so its OnExitPage does not fire during the switch.
  if (!V && FWizard->FActivePage == this && !Designing()) FWizard->PageDisabled(this);
  PageUpdated();
  if (FWizard->FActivePage == this) FWizard->UpdateButtonsStatus();
}

// Returns a reference to the page's own event, so the button code can test and call it without a
// copy. Help is the default branch, which also gives the function a result for a value outside the
// enumeration.
TKxWizardPageClickEvent& TKxWizardCustomPage::ClickEventOf(TKxWizardButtonKind Kind) {
  switch (Kind) {
    case bkStart: return OnStartButtonClick;
    case bkLast: return OnLastButtonClick;
    case bkBack: return OnBackButtonClick;
    case bkNext: return OnNextButtonClick;
    case bkFinish: return OnFinishButtonClick;
    case bkCancel: return OnCancelButtonClick;
    default: return OnHelpButtonClick;
  }
}

void TKxWizardCustomPage::PageUpdated() {
  Invalidate();
  if (FWizard && FWizard->FRouteMap) FWizard->FRouteMap->DoUpdatePage(this);
}

void TKxWizardCustomPage::WndProc(TMessage& Message) {
  TCustomControl::WndProc(Message);
  // The base class handles the message first, so the new caption is in place when the route map is
  // told.
  if (Message.Msg == CM_TEXTCHANGED) PageUpdated();
}

void TKxWizardCustomPage::FontChanged(TObject* Sender) {
  TCustomControl::FontChanged(Sender);
  FHeader->AdoptPageFont();
}

// Reserves the header strip for child controls; a hidden header takes no room. The page panel is
// not counted here, so it does not move the child controls.
void TKxWizardCustomPage::AdjustClientRect(TRect& Rect) {
  TCustomControl::AdjustClientRect(Rect);
  if (FHeader->GetVisible()) Rect.Top += FHeader->GetHeight();
}

void TKxWizardCustomPage::DrawPage(TCanvas* ACanvas, TRect& ARect) { FHeader->PaintTo(ACanvas, ARect); }

void TKxWizardCustomPage::Paint() {
  // Stops a second paint from starting inside the first, for instance from a paint handler. The
  // flag is also cleared when a handler throws; otherwise the page would stay unpainted from then
  // on.
  if (FPainting) return;
  FPainting = true;
  try {
    TCanvas* C = Canvas();
    TRect R = ClientRect();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(GetColor());
    C->FillRect(R);
    DrawPage(C, R);
    // A paint handler replaces the image and the panel at run time, but not the background and
    // header, and it receives the rectangle that DrawPage left over. In the designer the built-in
    // drawing is used.
    if (!OnPaintPage || Designing()) {
      FImage->PaintTo(C, R);
      FPanel->PaintTo(C, R);
    } else {
      OnPaintPage(this, C, R);
    }
    if (Designing()) {
      C->SetFont(GetFont());
      C->Brush()->SetStyle(bsClear);
      String S = GetText();
      C->DC()->DrawText(S, R, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
  } catch (...) {
    FPainting = false;
    throw;
  }
  FPainting = false;
}

// ChangeActivePage calls ExitPage on the old page, then Enter on the new one before it is shown,
// and Done once it is active. The three fire their events only for an enabled page at run time.
void TKxWizardCustomPage::Enter(TKxWizardCustomPage* FromPage) {
  if (GetEnabled() && !Designing() && OnEnterPage) OnEnterPage(this, FromPage);
}

void TKxWizardCustomPage::Done() {
  Invalidate();
  if (GetEnabled() && !Designing() && OnPage) OnPage(this);
}

void TKxWizardCustomPage::ExitPage(TKxWizardCustomPage* ToPage) {
  if (GetEnabled() && !Designing() && OnExitPage) OnExitPage(this, ToPage);
}

TKxWizardWelcomePage::TKxWizardWelcomePage(TComponent* AOwner)
    : TKxWizardCustomPage(AOwner), FWaterMark(std::make_unique<TKxWizardWaterMark>()) {
  FWaterMark->FPage = this;
  SetColor(clWindow);
  // Text and start text are set together, so a cleared welcome title is still recognised as
  // emptied when it is written to a form file.
  FHeader->GetTitle()->FText = FHeader->GetTitle()->FStartText = RsWelcome;
}

TKxWizardWelcomePage::~TKxWizardWelcomePage() = default;

// The watermark goes first and narrows the rectangle, so the header covers just the width beside
// it.
void TKxWizardWelcomePage::DrawPage(TCanvas* ACanvas, TRect& ARect) {
  FWaterMark->PaintTo(ACanvas, ARect);
  FHeader->PaintTo(ACanvas, ARect);
}

// Adds the watermark to the header strip of the base class. With a header of 70 and a watermark of
// 164 on the left, child controls start at 164,70.
void TKxWizardWelcomePage::AdjustClientRect(TRect& Rect) {
  TKxWizardCustomPage::AdjustClientRect(Rect);
  if (!FWaterMark->GetVisible()) return;
  if (FWaterMark->GetAlign() == alLeft)
    Rect.Left += FWaterMark->GetWidth();
  else
    Rect.Right -= FWaterMark->GetWidth();
}

// ---------------------------------------------------------------------------
// Page list
// ---------------------------------------------------------------------------
TKxWizardCustomPage* TKxWizardPageList::Items(Integer Index) const {
  if (Index < 0 || Index >= Count()) throw EListError(Format("List index out of bounds (%d)", {Index}));
  return FItems[size_t(Index)];
}

// The result of -1 for an unlisted page is used by InsertPage and RemovePage to ignore pages that
// are already in or already out.
Integer TKxWizardPageList::IndexOf(const TKxWizardCustomPage* Page) const {
  auto It = std::find(FItems.begin(), FItems.end(), Page);
  return It == FItems.end() ? -1 : Integer(It - FItems.begin());
}

// Sets the page's back link together with the list entry. Duplicates are not checked here;
// InsertPage does that before the call.
void TKxWizardPageList::Add(TKxWizardCustomPage* Page) {
  FItems.push_back(Page);
  Page->FWizard = FWizard;
}

// Clears the back link together with the entry but does not free the page, so a removed page acts
// as one without a wizard.
void TKxWizardPageList::Remove(TKxWizardCustomPage* Page) {
  auto It = std::find(FItems.begin(), FItems.end(), Page);
  if (It == FItems.end()) return;
  FItems.erase(It);
  Page->FWizard = nullptr;
}

// The target index counts after the removal, so the page ends up exactly at To: moving 0 to 2 in
// A, B, C, D gives B, C, A, D. Both indexes must be in range.
void TKxWizardPageList::Move(Integer From, Integer To) {
  TKxWizardCustomPage* P = FItems[size_t(From)];
  FItems.erase(FItems.begin() + From);
  FItems.insert(FItems.begin() + To, P);
}

// ---------------------------------------------------------------------------
// Buttons
// ---------------------------------------------------------------------------
TKxWizardButtonControl::TKxWizardButtonControl(TComponent* AOwner) : TBitBtn(AOwner) {
  ControlStyle = ControlStyle + TControlStyle{csNoDesignVisible};
  SetKind(bkCustom);
  SetAnchors(TAnchors{akRight, akBottom});
  SetHeight(25);
}

TKxWizardBaseButton::TKxWizardBaseButton(TComponent* AOwner) : TKxWizardButtonControl(AOwner) {}

// Runs the active page's event for this button's kind. The handler sets Stop to end the click
// before OnClick and before the page change.
void TKxWizardBaseButton::ButtonClick(TKxWizardCustomPage* Page, bool& Stop) {
  TKxWizardPageClickEvent& E = Page->ClickEventOf(FKind);
  if (E) E(Page, Stop);
}

// A click runs in three steps: the active page's event, the button's own OnClick with its modal
// result, and the page change in SelectPage. Without a wizard, as during its destruction, the
// button acts as a plain one.
void TKxWizardBaseButton::Click() {
  if (!FWizard) return TBitBtn::Click();
  // In the designer a click turns the page and runs no handlers.
  if (FWizard->Designing()) {
    SelectPage();
    return;
  }
  // The handlers may free the wizard (closing its form).
  TComponentWatch Watch(this);
  if (TKxWizardCustomPage* Page = FWizard->GetActivePage()) {
    bool Stop = false;
    ButtonClick(Page, Stop);
    // Stop is tested first, but a freed button also ends the click here, before its members are
    // touched again.
    if (Stop || Watch.Gone()) return;
  }
  TBitBtn::Click();
  if (Watch.Gone() || !FWizard) return;
  SelectPage();
}

// The side set here decides from which end of the bar RepositionButtons places the button, and the
// anchors have to match it. Visibility is just a starting value that UpdateButtonsStatus replaces.
TKxWizardStartButton::TKxWizardStartButton(TComponent* AOwner) : TKxWizardBaseButton(AOwner) {
  FKind = bkStart;
  FSide = alLeft;
  SetCaption(RsFirstButtonCaption);
  SetWidth(85);
  SetVisible(false);
  SetAnchors(TAnchors{akLeft, akBottom});
}
void TKxWizardStartButton::SelectPage() { FWizard->SelectFirstPage(); }

TKxWizardLastButton::TKxWizardLastButton(TComponent* AOwner) : TKxWizardBaseButton(AOwner) {
  FKind = bkLast;
  FSide = alLeft;
  SetCaption(RsLastButtonCaption);
  SetWidth(85);
  SetVisible(false);
  SetAnchors(TAnchors{akLeft, akBottom});
}
void TKxWizardLastButton::SelectPage() { FWizard->SelectLastPage(); }

TKxWizardBackButton::TKxWizardBackButton(TComponent* AOwner) : TKxWizardBaseButton(AOwner) {
  FKind = bkBack;
  SetCaption(RsBackButtonCaption);
  SetWidth(75);
  SetEnabled(false);
}
void TKxWizardBackButton::SelectPage() { FWizard->SelectPriorPage(); }

TKxWizardNextButton::TKxWizardNextButton(TComponent* AOwner) : TKxWizardBaseButton(AOwner) {
  FKind = bkNext;
  SetCaption(RsNextButtonCaption);
  SetWidth(75);
  SetEnabled(false);
}
void TKxWizardNextButton::SelectPage() { FWizard->SelectNextPage(); }

TKxWizardFinishButton::TKxWizardFinishButton(TComponent* AOwner) : TKxWizardBaseButton(AOwner) {
  FKind = bkFinish;
  SetCaption(RsFinishButtonCaption);
  SetWidth(75);
  SetVisible(false);
}
// Finish turns no page by itself: the page event, OnClick and the modal result are what a click on
// it can do.
void TKxWizardFinishButton::SelectPage() {}

TKxWizardCancelButton::TKxWizardCancelButton(TComponent* AOwner) : TKxWizardBaseButton(AOwner) {
  FKind = bkCancel;
  SetCaption(RsCancelButtonCaption);
  SetWidth(75);
  // Marks the button as the one that Escape presses. Its modal result closes a form shown modally.
  SetCancel(true);
  SetModalResult(mrCancel);
}
void TKxWizardCancelButton::SelectPage() {}

TKxWizardHelpButton::TKxWizardHelpButton(TComponent* AOwner) : TKxWizardBaseButton(AOwner) {
  FKind = bkHelp;
  FSide = alLeft;
  SetCaption(RsHelpButtonCaption);
  SetWidth(75);
  SetVisible(false);
  SetAnchors(TAnchors{akLeft, akBottom});
}

// A help handler on the page takes the normal click path. Otherwise the help context of the active
// page is opened, or that of the form when there is no page, and a context of 0 opens nothing.
void TKxWizardHelpButton::Click() {
  if (!FWizard) return TBitBtn::Click();
  if (FWizard->Designing()) return;
  TKxWizardCustomPage* Page = FWizard->GetActivePage();
  if (Page && Page->OnHelpButtonClick) return TKxWizardBaseButton::Click();
  TControl* Source = Page;
  if (!Source) Source = GetParentForm(this);
  const Integer Context = Source ? Source->GetHelpContext() : 0;
  if (Context != 0) Application->HelpContext(Context);
}

// Copies the settings from control to control through the setters, so it needs a live button on
// both sides and otherwise changes nothing. The width comes last and lays out the bar again if it
// differs.
void TKxWizardNavigateButton::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxWizardNavigateButton*>(Source);
  if (!S) return TPersistent::Assign(Source);
  if (S == this || !FControl) return;
  if (!S->FControl) return;
  SetGlyph(S->GetGlyph());
  SetCaption(S->GetCaption());
  SetNumGlyphs(S->GetNumGlyphs());
  SetLayout(S->GetLayout());
  SetModalResult(S->GetModalResult());
  SetWidth(S->GetWidth());
}

// Writes a marker for a caption that was emptied after starting with a text, so that loading
// clears the caption set by the button's constructor.
void TKxWizardNavigateButton::DefineProperties(TFiler* Filer) {
  TPersistent::DefineProperties(Filer);
  Filer->DefineProperty(
      "EmptyCaption",
      [this](TReader* R) {
        if (R->ReadBoolean()) SetCaption(String());
      },
      [](TWriter* W) { W->WriteBoolean(true); }, FControl && GetCaption().empty() && !FStartCaption.empty());
}

// These accessors pass through to the real button. Once that button is gone, getters return
// neutral values and setters do nothing, so the settings object can outlive its button.
TBitmap* TKxWizardNavigateButton::GetGlyph() const { return FControl ? FControl->GetGlyph() : nullptr; }
void TKxWizardNavigateButton::SetGlyph(TBitmap* V) {
  if (FControl) FControl->SetGlyph(V);
}
String TKxWizardNavigateButton::GetCaption() const { return FControl ? FControl->GetCaptionProp() : String(); }
void TKxWizardNavigateButton::SetCaption(const String& V) {
  if (FControl) FControl->SetCaption(V);
}
TNumGlyphs TKxWizardNavigateButton::GetNumGlyphs() const { return FControl ? FControl->GetNumGlyphs() : 1; }
void TKxWizardNavigateButton::SetNumGlyphs(TNumGlyphs V) {
  if (FControl) FControl->SetNumGlyphs(V);
}
TButtonLayout TKxWizardNavigateButton::GetLayout() const { return FControl ? FControl->GetLayout() : blGlyphLeft; }
void TKxWizardNavigateButton::SetLayout(TButtonLayout V) {
  if (FControl) FControl->SetLayout(V);
}
TModalResult TKxWizardNavigateButton::GetModalResult() const { return FControl ? FControl->GetModalResult() : 0; }
void TKxWizardNavigateButton::SetModalResult(TModalResult V) {
  if (FControl) FControl->SetModalResult(V);
}
Integer TKxWizardNavigateButton::GetWidth() const { return FControl ? FControl->Width() : 0; }
// The neighbours' positions depend on this width, so the whole row is placed again.
void TKxWizardNavigateButton::SetWidth(Integer V) {
  if (!FControl || V == FControl->Width()) return;
  FControl->SetWidth(V);
  if (FControl->Wizard()) FControl->Wizard()->RepositionButtons();
}

// ---------------------------------------------------------------------------
// TKxWizard
// ---------------------------------------------------------------------------
TKxWizard::TKxWizard(TComponent* AOwner)
    : TKxExCustomControl(AOwner),
      FPages(std::make_unique<TKxWizardPageList>(this)),
      FImageChangeLink(std::make_unique<TChangeLink>()) {
  ControlStyle = ControlStyle + TControlStyle{csAcceptsControls};
  FImageChangeLink->OnChange = TNotifyEvent::Bind<&TKxWizard::ImageListChange>(this);
  SetColor(clWindow);
  SetBounds(Left(), Top(), 400, 300);
  SetAlign(alClient);
  CreateNavigateButtons();
}

// Cuts the links in both directions before the members go. The pages are taken from the list
// directly and not through RemovePage, which would search for a next page and tell the route map.
TKxWizard::~TKxWizard() {
  FDestroying = true;
  if (FRouteMap) FRouteMap->FWizard = nullptr;
  FRouteMap = nullptr;
  DestroyNavigateButtons();
  while (FPages->Count() > 0) FPages->Remove(FPages->Items(FPages->Count() - 1));
  FActivePage = nullptr;
  // The image list can live on after the wizard and must not keep the pointer to this change link.
  if (FHeaderImages) FHeaderImages->UnRegisterChanges(FImageChangeLink.get());
}

TClass TKxWizard::GetButtonControlClass(TKxWizardButtonKind Kind) {
  switch (Kind) {
    case bkStart: return TKxWizardStartButton::StaticClass();
    case bkLast: return TKxWizardLastButton::StaticClass();
    case bkBack: return TKxWizardBackButton::StaticClass();
    case bkNext: return TKxWizardNextButton::StaticClass();
    case bkFinish: return TKxWizardFinishButton::StaticClass();
    case bkCancel: return TKxWizardCancelButton::StaticClass();
    case bkHelp: return TKxWizardHelpButton::StaticClass();
  }
  return TKxWizardButtonControl::StaticClass();
}

// Makes one control and one settings object for each button kind and stores them under the kind's
// number, which the other methods use as the array index.
void TKxWizard::CreateNavigateButtons() {
  for (Integer K = bkStart; K <= bkHelp; ++K) {
    TClass Cls = GetButtonControlClass(TKxWizardButtonKind(K));
    // The wizard's own button classes are made here (they are never read
    // from form files); a descendant's class comes through its factory.
    TKxWizardButtonControl* B = nullptr;
    switch (K) {
      case bkStart: if (Cls == TKxWizardStartButton::StaticClass()) B = new TKxWizardStartButton(this); break;
      case bkLast: if (Cls == TKxWizardLastButton::StaticClass()) B = new TKxWizardLastButton(this); break;
      case bkBack: if (Cls == TKxWizardBackButton::StaticClass()) B = new TKxWizardBackButton(this); break;
      case bkNext: if (Cls == TKxWizardNextButton::StaticClass()) B = new TKxWizardNextButton(this); break;
      case bkFinish: if (Cls == TKxWizardFinishButton::StaticClass()) B = new TKxWizardFinishButton(this); break;
      case bkCancel: if (Cls == TKxWizardCancelButton::StaticClass()) B = new TKxWizardCancelButton(this); break;
      default: if (Cls == TKxWizardHelpButton::StaticClass()) B = new TKxWizardHelpButton(this); break;
    }
    if (!B) B = static_cast<TKxWizardButtonControl*>(Cls->Create(this));
    B->FWizard = this;
    B->SetParent(this);
    FButtons[size_t(K)] = B;
    FNavigateButtons[size_t(K)] = std::make_unique<TKxWizardNavigateButton>();
    FNavigateButtons[size_t(K)]->SetControl(B);
    FNavigateButtons[size_t(K)]->FStartValues.Keep();
    // The caption is read after the control's constructor has set it, so EmptyCaption compares
    // with the real starting text.
    FNavigateButtons[size_t(K)]->FStartCaption = B->GetCaptionProp();
  }
}

void TKxWizard::DestroyNavigateButtons() {
  // The settings objects refer to the buttons and so go first. Clearing FWizard in the buttons
  // then makes a late click behave like that of a plain button.
  for (auto& N : FNavigateButtons) N.reset();
  for (auto*& B : FButtons)
    if (B) {
      B->FWizard = nullptr;
      B = nullptr;  // owned by the wizard as components
    }
}

void TKxWizard::SetNavigateButton(TKxWizardButtonKind Kind, TKxWizardNavigateButton* V) {
  // The wizard keeps its own object: another one only hands over its settings.
  TKxWizardNavigateButton* Own = FNavigateButtons[size_t(Kind)].get();
  if (V && V != Own) Own->Assign(V);
}

TNotifyEvent TKxWizard::GetButtonClick(TKxWizardButtonKind Kind) const {
  TKxWizardButtonControl* B = FButtons[size_t(Kind)];
  return B ? B->OnClick : TNotifyEvent();
}

// The wizard's click events are the OnClick events of the buttons, so they run after the active
// page's event and are skipped when that sets Stop.
void TKxWizard::SetButtonClick(TKxWizardButtonKind Kind, const TNotifyEvent& V) {
  if (TKxWizardButtonControl* B = FButtons[size_t(Kind)]) B->OnClick = V;
}

bool TKxWizard::GetShowRouteMap() const { return FRouteMap && FRouteMap->GetVisible(); }

void TKxWizard::SetShowRouteMap(bool V) {
  if (FRouteMap) FRouteMap->SetVisible(V);
}

// Change link and free notification are taken from the old list and given to the new one. The
// first triggers repaints; the second lets Notification drop the pointer when the list is freed
// elsewhere.
void TKxWizard::SetHeaderImages(TCustomImageList* V) {
  if (V == FHeaderImages) return;
  if (FHeaderImages) {
    FHeaderImages->UnRegisterChanges(FImageChangeLink.get());
    FHeaderImages->RemoveFreeNotification(this);
  }
  FHeaderImages = V;
  if (FHeaderImages) {
    FHeaderImages->RegisterChanges(FImageChangeLink.get());
    FHeaderImages->FreeNotification(this);
  }
  if (FActivePage) FActivePage->Invalidate();
}

void TKxWizard::ImageListChange(TObject*) {
  if (FActivePage && HandleAllocated()) FActivePage->Invalidate();
}

// Drops pointers to components that are being freed. Pages other than the remembered
// FLoadedActivePage need no handling, because a page's destructor calls RemovePage.
void TKxWizard::Notification(TComponent* AComponent, TOperation Operation) {
  TKxExCustomControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FHeaderImages) {
    FHeaderImages = nullptr;
    if (FActivePage) FActivePage->Invalidate();
  }
  for (auto*& B : FButtons)
    if (AComponent == B) {
      // The settings object loses its control together with the array entry; otherwise its
      // accessors would reach into a freed button.
      for (auto& N : FNavigateButtons)
        if (N && N->Control() == B) N->SetControl(nullptr);
      B = nullptr;
    }
  if (AComponent == FLoadedActivePage) FLoadedActivePage = nullptr;
}

// Switching it on sets the height to suit the active page, 0 without visible buttons and 42
// otherwise. Switching it off keeps the present height.
void TKxWizard::SetAutoHideButtonBar(bool V) {
  if (V == FAutoHideButtonBar) return;
  FAutoHideButtonBar = V;
  if (V) {
    const bool None = FActivePage && FActivePage->GetVisibleButtons().Empty();
    SetButtonBarHeight(None ? 0 : 42);
  }
  UpdateButtonsStatus();
  RepositionButtons();
}

// The page area depends on the bar height, so the pages are realigned first and the buttons placed
// after that.
void TKxWizard::SetButtonBarHeight(Integer V) {
  if (V == FButtonBarHeight) return;
  FButtonBarHeight = V;
  Realign();
  RepositionButtons();
  UpdateButtonsStatus();
  Invalidate();
}

void TKxWizard::SetDefaultButtons(bool V) {
  if (V == FDefaultButtons) return;
  FDefaultButtons = V;
  UpdateButtonsStatus();
}

void TKxWizard::SetShowDivider(bool V) {
  if (V == FShowDivider) return;
  FShowDivider = V;
  Invalidate();
}

// Walks from PageIndex in steps of Step, not counting PageIndex itself, so -1 with step 1 starts
// at the first page and the page count with step -1 at the last. From 0 in a list of three with
// page 1 disabled, a checked search returns page 2.
TKxWizardCustomPage* TKxWizard::FindNextPage(Integer PageIndex, Integer Step, bool CheckDisable) const {
  assert(Step != 0 && "a page search needs a direction");
  // The exception keeps the rule in builds where assert is compiled out. A step of 0 would look at
  // the same page again and again.
  if (Step == 0) throw EAssertionFailed("FindNextPage: step 0");
  const Integer N = FPages->Count();
  if (N == 0) return nullptr;
  Integer I = PageIndex;
  Integer Tries = 0;
  while (true) {
    I += Step;
    // The designer wraps around at both ends, so its buttons can cycle through the pages. At run
    // time the search ends there with null.
    if (Designing()) {
      if (I < 0) I = N - 1;
      if (I >= N) I = 0;
    }
    if (I < 0 || I >= N) return nullptr;
    TKxWizardCustomPage* P = FPages->Items(I);
    if (!CheckDisable || P->GetEnabled()) return P;
    if (++Tries > N) return nullptr;  // every page disabled (design-time wrap)
  }
}

// The second search starts at the skipped page and does not test for jumping again, so of two such
// pages in a row the second is returned. If nothing follows, the result is null.
TKxWizardCustomPage* TKxWizard::FindNextEnabledPage(Integer PageIndex, Integer Step, bool CheckDisable) const {
  TKxWizardCustomPage* P = FindNextPage(PageIndex, Step, CheckDisable);
  // A page that cannot be jumped to is passed over once.
  if (P && !P->GetEnableJumpToPage()) P = FindNextPage(FPages->IndexOf(P), Step, CheckDisable);
  return P;
}

// Compares the page with the one a search from the start would find, so with checking on disabled
// pages in front do not count. If no page is found at all, the answer is true.
bool TKxWizard::IsFirstPage(const TKxWizardCustomPage* Page, bool CheckDisable) const {
  const TKxWizardCustomPage* P = Designing() ? (FPages->Count() ? FPages->Items(0) : nullptr)
                                             : FindNextPage(-1, 1, CheckDisable);
  return !P || P == Page;
}

bool TKxWizard::IsLastPage(const TKxWizardCustomPage* Page, bool CheckDisable) const {
  const Integer N = FPages->Count();
  const TKxWizardCustomPage* P = Designing() ? (N ? FPages->Items(N - 1) : nullptr)
                                             : FindNextPage(N, -1, CheckDisable);
  return !P || P == Page;
}

// Without a starting page a move counts as forward; with a start but no target it does not. Pages
// of different wizards have no common order, so that throws.
bool TKxWizard::IsForward(const TKxWizardCustomPage* FromPage, const TKxWizardCustomPage* ToPage) const {
  if (!FromPage) return true;
  if (ToPage && FromPage->Wizard() != ToPage->Wizard()) throw EKxWizardError(RsEInvalidWizardPage);
  return ToPage && FromPage->GetPageIndex() < ToPage->GetPageIndex();
}

namespace {
// Shared end of the four Select methods. A missing target does nothing, so Next on the last page
// has no effect at run time. The select event comes before the page change, and SetActivePage
// still applies its own checks.
void RunSelect(TKxWizard* W, TKxWizardCustomPage* Target, const TKxWizardSelectPageEvent& Ev) {
  if (!Target) return;
  if (!W->Designing() && Ev) {
    // The handler may free the wizard (closing its form).
    TComponentWatch Watch(W);
    Ev(W, W->GetActivePage(), Target);
    if (Watch.Gone()) return;
  }
  if (Target) W->SetActivePage(Target);
}
}  // namespace

void TKxWizard::SelectFirstPage() { RunSelect(this, FindNextEnabledPage(-1, 1, !Designing()), OnSelectFirstPage); }

void TKxWizard::SelectLastPage() {
  RunSelect(this, FindNextEnabledPage(FPages->Count(), -1, !Designing()), OnSelectLastPage);
}

void TKxWizard::SelectNextPage() {
  RunSelect(this, FindNextEnabledPage(GetActivePageIndex(), 1, !Designing()), OnSelectNextPage);
}

void TKxWizard::SelectPriorPage() {
  RunSelect(this, FindNextEnabledPage(GetActivePageIndex(), -1, !Designing()), OnSelectPriorPage);
}

// While the form is loading the page is just remembered, since it may not be set up yet; Loaded
// activates it. Pages of another wizard and, at run time, disabled pages are ignored, while null
// means no active page.
void TKxWizard::SetActivePage(TKxWizardCustomPage* Page) {
  if (ComponentState().Contains(csLoading)) {
    FLoadedActivePage = Page;
    return;
  }
  if (Page && Page->Wizard() != this) return;
  if (Page && !Designing() && !Page->GetEnabled()) return;
  ChangeActivePage(Page);
}

Integer TKxWizard::GetActivePageIndex() const { return FActivePage ? FPages->IndexOf(FActivePage) : -1; }

// An index outside the list clears the active page instead of raising an error.
void TKxWizard::SetActivePageIndex(Integer Index) {
  SetActivePage(Index >= 0 && Index < FPages->Count() ? FPages->Items(Index) : nullptr);
}

void TKxWizard::DoActivePageChanging(TKxWizardCustomPage*& Page) {
  if (OnActivePageChanging) OnActivePageChanging(this, Page);
}

void TKxWizard::DoActivePageChanged() {
  if (OnActivePageChanged) OnActivePageChanged(this);
}

// Carries out a page switch: ask, leave the old page, enter and show the new one, update the bar,
// report. Exit and enter handlers can free the wizard or the target or disable the target, so the
// state is tested again after each of these steps.
void TKxWizard::ChangeActivePage(TKxWizardCustomPage* Page) {
  if (Page == FActivePage) return;
  TComponentWatch Watch(this);
  DoActivePageChanging(Page);
  // Page is passed by reference and may come back changed. If it comes back as the present page,
  // the switch ends without further events.
  if (Watch.Gone() || Page == FActivePage) return;
  if (Page && Page->Wizard() != this) return;
  TKxWizardCustomPage* Old = FActivePage;
  TCustomForm* Form = GetParentForm(this);
  // Moves the focus from a child control to the old page before that page is left and hidden, so
  // the form's active control does not sit on a hidden page.
  if (Old && Form && Form->ActiveControl() && Old->ContainsControl(Form->ActiveControl()) && Old->CanFocus())
    Form->SetActiveControl(Old);
  // The exit and enter handlers may free the target page: the change then
  // ends without a page.
  std::unique_ptr<TComponentWatch> Target(Page ? new TComponentWatch(Page) : nullptr);
  auto TargetGone = [&] { return Target && Target->Gone(); };
  if (Old) {
    TComponentWatch OldWatch(Old);
    Old->ExitPage(Page);
    if (Watch.Gone()) return;
    if (!OldWatch.Gone()) Old->SetVisible(false);
    else Old = nullptr;
    if (TargetGone()) Page = nullptr;
  }
  // The target may be disabled by now. The search then goes on from the old page in the same
  // direction: going from page 1 to a disabled page 2 reaches page 3 if that is enabled. If none
  // is found, the switch ends without a page.
  if (Page && !Page->GetEnabled() && !Designing()) {
    const Integer From = Old ? Old->GetPageIndex() : -1;
    Page = FindNextPage(From, IsForward(Old, Page) ? 1 : -1, true);
    // The watch must follow the replacement page, or the test after Enter would look at the wrong
    // component.
    Target.reset(Page ? new TComponentWatch(Page) : nullptr);
  }
  if (Page) {
    Page->Enter(Old);
    if (Watch.Gone()) return;
    if (TargetGone()) Page = nullptr;
  }
  if (Page) {
    Page->BringToFront();
    Page->SetVisible(true);
    if (Form) {
      if (Page->CanFocus())
        Form->SetActiveControl(Page);
      else if (CanFocus())
        Form->SetActiveControl(this);
    }
  }
  // The field changes after the exit and enter handlers have run. The code below needs the new
  // value, because the button methods read FActivePage.
  FActivePage = Page;
  if (FRouteMap) FRouteMap->DoActivatePage(Page);
  if (FAutoHideButtonBar) SetButtonBarHeight(Page && Page->GetVisibleButtons().Empty() ? 0 : 42);
  UpdateButtonsStatus();
  RepositionButtons();
  if (Page) {
    // If the page itself took the focus, it is passed on to the page's first control. This waits
    // until the page is visible and the buttons are up to date.
    if (Form && Form->ActiveControl() == Page) Page->SelectFirst();
    Page->Done();
    if (Watch.Gone()) return;
  }
  DoActivePageChanged();
}

// Prefers the next enabled page, then an earlier one. If both searches fail, null goes on to
// ChangeActivePage and the wizard is left without an active page.
void TKxWizard::PageDisabled(TKxWizardCustomPage* Page) {
  const Integer I = FPages->IndexOf(Page);
  TKxWizardCustomPage* Next = FindNextPage(I, 1, true);
  if (!Next) Next = FindNextPage(I, -1, true);
  ChangeActivePage(Next);
}

// Ignores null and pages already listed. Adding comes first because it sets the page's wizard link
// before the route map is told; the page does not become active.
void TKxWizard::InsertPage(TKxWizardCustomPage* Page) {
  if (!Page || FPages->IndexOf(Page) >= 0) return;
  FPages->Add(Page);
  Page->FHeader->AdoptPageFont();
  if (FRouteMap) FRouteMap->DoAddPage(Page);
}

// Takes a page out and, if it was active, activates the one after it. The next page is looked up
// before the removal, while the page still has an index, and the route map is told while the page
// is still listed.
void TKxWizard::RemovePage(TKxWizardCustomPage* Page) {
  if (!Page || FPages->IndexOf(Page) < 0) return;
  TKxWizardCustomPage* Next = nullptr;
  const bool WasActive = Page == FActivePage;
  if (WasActive) Next = FindNextPage(FPages->IndexOf(Page), 1, !Designing());
  if (FRouteMap) FRouteMap->DoDeletePage(Page);
  FPages->Remove(Page);
  if (!WasActive) return;
  // The design-time search wraps around, so with a single page it finds the page being removed.
  if (Next == Page) Next = nullptr;
  // With the field cleared, ChangeActivePage sees no old page and runs no exit step on the removed
  // one.
  FActivePage = nullptr;
  if (FDestroying || ComponentState().Contains(csDestroying)) return;
  if (Next)
    ChangeActivePage(Next);
  else {
    // ChangeActivePage(nullptr) would return at once because FActivePage is already null, so the
    // updates and the report are made directly.
    if (FRouteMap) FRouteMap->DoActivatePage(nullptr);
    UpdateButtonsStatus();
    RepositionButtons();
    DoActivePageChanged();
  }
}

// Follows the same rule for shown buttons as UpdateButtonsStatus. The two must stay equal, since
// one places the buttons and the other makes them visible.
TKxWizardButtonSet TKxWizard::ShownButtons() const {
  TKxWizardButtonSet V = FActivePage ? FActivePage->GetVisibleButtons() : TKxWizardButtonSet{bkBack, bkNext, bkCancel};
  if (FActivePage && Designing()) {
    V.Include(bkBack);
    V.Include(bkNext);
    V.Exclude(bkFinish);
  }
  return V;
}

// Applies the active page's button sets to the controls. Without a page Back, Next and Cancel are
// shown but just Cancel is enabled; in the designer Back and Next stay usable for turning pages.
void TKxWizard::UpdateButtonsStatus() {
  if (!Parent()) return;
  TKxWizardButtonSet Enabled{bkCancel}, Shown{bkBack, bkNext, bkCancel};
  if (FActivePage) {
    // Writes the field directly because SetEnabledButtons would call this method again for the
    // active page.
    if (!Designing() && IsFirstPage(FActivePage)) FActivePage->FEnabledButtons.Exclude(bkBack);
    Enabled = FActivePage->GetEnabledButtons();
    Shown = FActivePage->GetVisibleButtons();
    if (Designing()) {
      Enabled.Include(bkBack);
      Enabled.Include(bkNext);
      Shown.Include(bkBack);
      Shown.Include(bkNext);
      Shown.Exclude(bkFinish);
    }
  }
  for (Integer K = bkStart; K <= bkHelp; ++K)
    if (TKxWizardButtonControl* B = FButtons[size_t(K)]) {
      B->SetVisible(Shown.Contains(TKxWizardButtonKind(K)));
      B->SetEnabled(Enabled.Contains(TKxWizardButtonKind(K)));
    }
  TKxWizardButtonControl* Next = FButtons[bkNext];
  TKxWizardButtonControl* Finish = FButtons[bkFinish];
  // Enter goes to Next while that is visible and enabled, and otherwise to Finish, so that at most
  // one of the two is the default button.
  const bool NextOn = Next && Next->GetVisible() && Next->GetEnabled();
  const bool FinishOn = Finish && Finish->GetVisible() && Finish->GetEnabled();
  if (Next) Next->SetDefault(NextOn && FDefaultButtons);
  if (Finish) Finish->SetDefault(!NextOn && FinishOn && FDefaultButtons);
}

// Places the shown buttons from both ends of the bar. A client area of 400 by 300 with a bar of 42
// puts them at a top of 268. A button that is not shown takes no room, so the next one moves up
// into its place.
void TKxWizard::RepositionButtons() {
  if (!Parent()) return;
  const TRect C = ClientRect();
  // A bar no higher than the button height of 25 counts as collapsed. The buttons get height 0 but
  // keep their width for when the bar returns.
  if (FButtonBarHeight <= 25) {
    for (auto* B : FButtons)
      if (B) B->SetBounds(0, 0, B->Width(), 0);
    return;
  }
  const TKxWizardButtonSet Shown = ShownButtons();
  const Integer Top = C.Bottom - FButtonBarHeight + 10;
  auto Place = [&](TKxWizardButtonKind K, Integer& X, Integer Gap) {
    TKxWizardButtonControl* B = FButtons[size_t(K)];
    if (!B || !Shown.Contains(K)) return;
    // X is the free edge: buttons on the right step left before being placed, buttons on the left
    // step right afterwards. Gaps are therefore negative on the right side.
    if (B->Side() == alRight) X -= B->Width();
    B->SetBounds(X, Top, B->Width(), 25);
    if (B->Side() == alLeft) X += B->Width();
    X += Gap;
  };
  Integer X = C.Left + 8;
  Place(bkHelp, X, 10);
  Place(bkStart, X, 1);
  Place(bkLast, X, 0);
  X = C.Right - 8;
  // Next and Finish together put Finish close to Cancel and Next beyond a gap of 10. With a width
  // of 400 and buttons of 75, Cancel stands at 317, Finish at 241, Next at 156 and Back at 79;
  // without Finish, Next stands at 232 and Back at 155.
  const bool Both = Shown.Contains(bkNext) && Shown.Contains(bkFinish);
  Place(bkCancel, X, Both ? -1 : -10);
  Place(bkFinish, X, Both ? -10 : -1);
  Place(bkNext, X, -2);
  Place(bkBack, X, 0);
}

// Activates the page remembered during loading. The base call comes first because it ends the
// loading state, in which SetActivePage would just remember the page again.
void TKxWizard::Loaded() {
  TKxExCustomControl::Loaded();
  RepositionButtons();
  TKxWizardCustomPage* Wanted = FLoadedActivePage;
  FLoadedActivePage = nullptr;
  if (Wanted && Wanted->Wizard() == this)
    SetActivePage(Wanted);
  // Also covers a remembered page that SetActivePage refused, for example a disabled one.
  if (!FActivePage && FPages->Count() > 0) SelectFirstPage();
}

// Keeps the pages clear of the bar: with a height of 300 and a bar of 42 they get 258. The limit
// of 25 is the same as in RepositionButtons and Paint.
void TKxWizard::AdjustClientRect(TRect& Rect) {
  TKxExCustomControl::AdjustClientRect(Rect);
  if (FButtonBarHeight > 25) Rect.Bottom -= FButtonBarHeight;
}

void TKxWizard::Paint() {
  TCanvas* C = Canvas();
  const TRect R = ClientRect();
  if (GetColor() != clNone) {
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(GetColor());
    C->FillRect(R);
  }
  if (FButtonBarHeight > 25 && FShowDivider) {
    TRect Bar(R.Left, R.Bottom - FButtonBarHeight, R.Right, R.Bottom);
    KxWizardDrawBorderEdges(C, Bar, fsGroove, TAnchors{akTop});
  }
}

void TKxWizard::Resize() {
  TKxExCustomControl::Resize();
  RepositionButtons();
}

// Reports the pages in list order, because BringToFront changes the order of the child controls.
// Other children follow if Root owns them; the buttons belong to the wizard, so a form as Root
// does not store them.
void TKxWizard::GetChildren(TGetChildProc Proc, TComponent* Root) {
  for (Integer I = 0; I < FPages->Count(); ++I) Proc(FPages->Items(I));
  for (Integer I = 0; I < ControlCount(); ++I) {
    TControl* C = Controls(I);
    if (dynamic_cast<TKxWizardCustomPage*>(C) && FPages->IndexOf(static_cast<TKxWizardCustomPage*>(C)) >= 0) continue;
    if (C->Owner() == Root) Proc(C);
  }
}

void TKxWizardButtonControl::WndProc(TMessage& Message) {
  // In the designer an enabled button takes clicks, so the designer can
  // page through the wizard.
  if (Message.Msg == CM_DESIGNHITTEST) {
    Message.Result = GetEnabled() ? 1 : 0;
    return;
  }
  // A collapsed button bar hides the buttons (height 0): Enter, Escape and
  // Alt shortcuts leave them alone.
  if ((Message.Msg == CM_DIALOGKEY || Message.Msg == CM_DIALOGCHAR) && FWizard && FWizard->Parent() &&
      FWizard->GetButtonBarHeight() <= 25) {
    Message.Result = 0;
    return;
  }
  TBitBtn::WndProc(Message);
}

void TKxWizard::WndProc(TMessage& Message) {
  // In the designer clicks inside the active page belong to the wizard.
  if (Message.Msg == CM_DESIGNHITTEST) {
    // The two halves of LParam are read as signed 16-bit values, so a low word of 0xFFFF becomes
    // -1 and not 65535 when the point lies left of the control.
    const TPoint P(SmallInt(Message.LParam & 0xFFFF), SmallInt((Message.LParam >> 16) & 0xFFFF));
    Message.Result = FActivePage && FActivePage->BoundsRect().Contains(P) ? 1 : 0;
    return;
  }
  TKxExCustomControl::WndProc(Message);
}

// The wizard takes the focus itself when its page cannot, see ChangeActivePage, so it asks for the
// arrow keys and the other keys on its own behalf.
void TKxWizard::GetDlgCode(TDlgCodes& Code) {
  Code.Include(dgcArrows);
  Code.Include(dgcAllKeys);
  Code.Exclude(dgcNative);
}

}  // namespace kx
