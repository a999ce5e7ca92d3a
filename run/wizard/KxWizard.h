// The wizard control: an ordered list of pages of which one is shown, a
// button bar of seven navigation buttons under a divider, and events that
// can veto or redirect every page change and button press. Pages are welcome
// pages (with a watermark strip) or interior pages; both show a header band
// with title, subtitle and an optional image, and can paint a background
// image and an inset panel.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "KxExControls.h"
#include "StartValues.h"
#include "KxWizardCommon.h"
#include "vcl/Buttons.h"

namespace kx {

// Declared ahead because the event types and back links below name these classes before their
// definitions. Only pointers to them may be used until the full class is seen.
class TKxWizard;
class TKxWizardCustomPage;
class TKxWizardRouteMapControl;
class TKxWizardPageHeader;

using TKxWizardPageClickEvent = TEvent<void(TObject* Sender, bool& Stop)>;
using TKxWizardPaintPageEvent = TEvent<void(TObject* Sender, TCanvas* ACanvas, TRect& ARect)>;
using TKxWizardChangePageEvent = TEvent<void(TObject* Sender, TKxWizardCustomPage* FromPage)>;
using TKxWizardChangingPageEvent = TEvent<void(TObject* Sender, TKxWizardCustomPage*& ToPage)>;
using TKxWizardSelectPageEvent =
    TEvent<void(TObject* Sender, TKxWizardCustomPage* FromPage, TKxWizardCustomPage*& ToPage)>;

// A picture with its placement; fires OnChange on picture, alignment and
// layout changes.
class TKxWizardImage : public TPersistent {
  VCL_DECLARE_CLASS(TKxWizardImage, TPersistent)
 public:
  TKxWizardImage();
  ~TKxWizardImage() override;
  void Assign(TPersistent* Source) override;
  // The image keeps ownership of the picture; callers get a plain pointer that must not be deleted
  // or kept beyond the image's life.
  TPicture* GetPicture() const { return FPicture.get(); }
  void SetPicture(TPicture* V);
  TKxWizardImageAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TKxWizardImageAlignment V);
  TKxWizardImageLayout GetLayout() const { return FLayout; }
  void SetLayout(TKxWizardImageLayout V);
  bool GetTransparent() const;
  void SetTransparent(bool V);
  bool HasGraphic() const;
  // Draws the picture into R as alignment and layout say.
  void PaintTo(TCanvas* ACanvas, const TRect& R);
  TNotifyEvent OnChange;

 private:
  void PictureChanged(TObject* Sender);
  std::unique_ptr<TPicture> FPicture;
  TKxWizardImageAlignment FAlignment = iaStretch;
  TKxWizardImageLayout FLayout = ilStretch;
  bool FTransparent = false;
};

// Common base of titles, headers, watermarks and panels: a colour and a visible flag with hooks
// for their changes. Both hooks end in DoChange, so a descendant that overrides DoChange hears of
// either. One that overrides VisibleChanged cuts that path for visibility, unless it calls the
// inherited method or DoChange itself.
class TKxWizardGraphicObject : public TPersistent {
  VCL_DECLARE_CLASS(TKxWizardGraphicObject, TPersistent)
 public:
  TKxWizardGraphicObject() = default;
  TColor GetColor() const { return FColor; }
  void SetColor(TColor V);
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool V);

 protected:
  virtual void VisibleChanged() { DoChange(); }
  virtual void ColorChanged() { DoChange(); }
  // Empty here because a bare graphic object knows nobody to tell. Titles and page objects
  // override it, as they have a header or page to report to.
  virtual void DoChange() {}
  TColor FColor = clBtnFace;
  bool FVisible = true;
};

// The title or subtitle of a page header.
class TKxWizardPageTitle : public TKxWizardGraphicObject {
  VCL_DECLARE_CLASS(TKxWizardPageTitle, TKxWizardGraphicObject)
 public:
  TKxWizardPageTitle();
  ~TKxWizardPageTitle() override;
  void Assign(TPersistent* Source) override;
  String GetText() const { return FText; }
  void SetText(const String& V);
  TAnchors GetAnchors() const { return FAnchors; }
  void SetAnchors(TAnchors V);
  Integer GetAnchorPlacement() const { return FAnchorPlacement; }
  void SetAnchorPlacement(Integer V);
  Integer GetIndent() const { return FIndent; }
  void SetIndent(Integer V);
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment V);
  TFont* GetFont() const { return FFont.get(); }
  void SetFont(TFont* V);
  // Paints into H and moves H's top below the text.
  void PaintTo(TCanvas* ACanvas, TRect& H);
  // Null until the owning header has filled in the link, so code that runs during construction
  // can't count on it.
  TKxWizardPageHeader* Header() const { return FHeader; }

 protected:
  // FHeader has no setter, so it can only be filled in by a class with access to the protected
  // part.
  friend class TKxWizardPageHeader;
  friend class TKxWizardWelcomePage;
  void DoChange() override;
  // The VCL calls this while a form file is read or written, to add entries beyond the published
  // properties. The flag for an emptied text needs such an entry.
  void DefineProperties(TFiler* Filer) override;
  void FontChanged(TObject* Sender);
  // Back link, not ownership: the header holds its titles in unique_ptr members and so outlives
  // them. Never delete it from here.
  TKxWizardPageHeader* FHeader = nullptr;
  String FText;
  // The text the title starts with: a form file writes no empty string, so
  // an emptied text is written as a flag of its own.
  String FStartText;
  TAnchors FAnchors{akLeft, akTop};
  Integer FAnchorPlacement = 4;
  Integer FIndent = 0;
  TAlignment FAlignment = taLeftJustify;
  std::unique_ptr<TFont> FFont;
  bool FSettingParentFont = false;
  // Given this while the title is still being built: the members above are already initialised,
  // but the constructor body hasn't run yet. As it is tied to this one object, it must not be
  // carried over to another title in Assign.
  TStartValues FStartValues{this};
};

// Base of the parts that belong to a page: header, watermark and panel. Their constructors take no
// page, so the link is set afterwards and work that needs the page belongs in Initialize, not in a
// constructor.
class TKxWizardPageObject : public TKxWizardGraphicObject {
  VCL_DECLARE_CLASS(TKxWizardPageObject, TKxWizardGraphicObject)
 public:
  TKxWizardCustomPage* Page() const { return FPage; }
  // Nothing to do by default. The header overrides it to take over the page's font, which is
  // possible only once FPage is set.
  virtual void Initialize() {}

 protected:
  // These two classes own the page objects and need access to FPage, which has no setter.
  // Friendship isn't inherited, so the welcome page is named beside its base.
  friend class TKxWizardCustomPage;
  friend class TKxWizardWelcomePage;
  void DoChange() override;
  // Plain back link to the page that owns this object; null until it is attached.
  TKxWizardCustomPage* FPage = nullptr;
};

class TKxWizardPageHeader : public TKxWizardPageObject {
  VCL_DECLARE_CLASS(TKxWizardPageHeader, TKxWizardPageObject)
 public:
  TKxWizardPageHeader();
  ~TKxWizardPageHeader() override;
  void Assign(TPersistent* Source) override;
  Integer GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer V);
  Integer GetImageOffset() const { return FImageOffset; }
  void SetImageOffset(Integer V);
  TKxWizardImageLeftRight GetImageAlignment() const { return FImageAlignment; }
  void SetImageAlignment(TKxWizardImageLeftRight V);
  Integer GetHeight() const { return FHeight; }
  void SetHeight(Integer V);
  bool GetParentFont() const { return FParentFont; }
  void SetParentFont(bool V);
  TKxWizardPageTitle* GetTitle() const { return FTitle.get(); }
  // Copies the settings of V into the header's own title and doesn't take V over. The title object
  // stays the same one, so a pointer from GetTitle remains valid as long as the header lives.
  void SetTitle(TKxWizardPageTitle* V) { FTitle->Assign(V); }
  TKxWizardPageTitle* GetSubtitle() const { return FSubtitle.get(); }
  void SetSubtitle(TKxWizardPageTitle* V) { FSubtitle->Assign(V); }
  bool GetShowDivider() const { return FShowDivider; }
  void SetShowDivider(bool V);
  // Paints into R (visible only); R's top moves down by Height.
  void PaintTo(TCanvas* ACanvas, TRect& R);
  // The page font's name and character set while ParentFont is on.
  void AdoptPageFont();
  void Initialize() override { AdoptPageFont(); }

 protected:
  friend class TKxWizardPageTitle;
  // Showing or hiding the band changes the room left to the page, since PaintTo takes Height only
  // while the header is visible. Visibility therefore has its own override beside the plain
  // DoChange path.
  void VisibleChanged() override;
  void TitleFontChanged();
  // -1 is the usual VCL index for no image, so a new header shows none.
  Integer FImageIndex = -1;
  Integer FImageOffset = 0;
  TKxWizardImageLeftRight FImageAlignment = iaRight;
  // The amount PaintTo takes off the page: with a rectangle whose top is 0, whatever is painted
  // after a visible header starts at 70.
  Integer FHeight = 70;
  bool FParentFont = true;
  bool FShowDivider = true;
  // Both must exist from construction on: SetTitle, SetSubtitle and the page's title shortcuts
  // dereference them without a null check.
  std::unique_ptr<TKxWizardPageTitle> FTitle, FSubtitle;
};

class TKxWizardWaterMark : public TKxWizardPageObject {
  VCL_DECLARE_CLASS(TKxWizardWaterMark, TKxWizardPageObject)
 public:
  TKxWizardWaterMark();
  ~TKxWizardWaterMark() override;
  void Assign(TPersistent* Source) override;
  TKxWizardLeftRight GetAlign() const { return FAlign; }
  void SetAlign(TKxWizardLeftRight V);
  Integer GetBorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(Integer V);
  TKxWizardImage* GetImage() const { return FImage.get(); }
  void SetImage(TKxWizardImage* V) { FImage->Assign(V); }
  Integer GetWidth() const { return FWidth; }
  void SetWidth(Integer V);
  // Takes the strip from R's side and paints it (visible only).
  void PaintTo(TCanvas* ACanvas, TRect& R);

 protected:
  // Like the header, the strip takes room from the page only while visible, so a change of
  // visibility affects layout as well as colour.
  void VisibleChanged() override;
  TKxWizardLeftRight FAlign = alLeft;
  Integer FBorderWidth = 1;
  std::unique_ptr<TKxWizardImage> FImage;
  Integer FWidth = 164;
};

class TKxWizardPagePanel : public TKxWizardPageObject {
  VCL_DECLARE_CLASS(TKxWizardPagePanel, TKxWizardPageObject)
 public:
  TKxWizardPagePanel();
  void Assign(TPersistent* Source) override;
  Word GetBorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(Word V);
  void PaintTo(TCanvas* ACanvas, TRect& R);

 protected:
  // Word is unsigned and 16 bits wide, so a negative width can't be stored: -1 handed to
  // SetBorderWidth arrives as 65535.
  Word FBorderWidth = 7;
};

// A page is a child control of its wizard and also an entry in the wizard's page list; SetWizard
// keeps the two together. It owns its header, background image and panel, and carries the button
// sets and click events that apply while it is the page shown.
class TKxWizardCustomPage : public TCustomControl {
  VCL_DECLARE_CLASS(TKxWizardCustomPage, TCustomControl)
 public:
  explicit TKxWizardCustomPage(TComponent* AOwner);
  ~TKxWizardCustomPage() override;

  TKxWizardPageHeader* GetHeader() const { return FHeader.get(); }
  void SetHeader(TKxWizardPageHeader* V) { FHeader->Assign(V); }
  // Title and Subtitle are shortcuts into the header. The page keeps no copy, so a change made
  // through either route is seen through the other.
  String GetTitle() const { return FHeader->GetTitle()->GetText(); }
  void SetTitle(const String& V) { FHeader->GetTitle()->SetText(V); }
  String GetSubtitle() const { return FHeader->GetSubtitle()->GetText(); }
  void SetSubtitle(const String& V) { FHeader->GetSubtitle()->SetText(V); }
  TKxWizardImage* GetImage() const { return FImage.get(); }
  void SetImage(TKxWizardImage* V) { FImage->Assign(V); }
  TKxWizardPagePanel* GetPanel() const { return FPanel.get(); }
  void SetPanel(TKxWizardPagePanel* V) { FPanel->Assign(V); }
  TKxWizardButtonSet GetEnabledButtons() const { return FEnabledButtons; }
  void SetEnabledButtons(TKxWizardButtonSet V);
  TKxWizardButtonSet GetVisibleButtons() const { return FVisibleButtons; }
  void SetVisibleButtons(TKxWizardButtonSet V);
  bool GetEnableJumpToPage() const { return FEnableJumpToPage; }
  // Only stores the flag; nothing is repainted or recalculated here, so it takes effect when it is
  // next read.
  void SetEnableJumpToPage(bool V) { FEnableJumpToPage = V; }
  // Overridden because disabling the page that is shown concerns the wizard too: it has to move to
  // another page, see TKxWizard::PageDisabled.
  void SetEnabled(bool V) override;

  TKxWizard* Wizard() const { return FWizard; }
  TKxWizard* GetWizard() const { return FWizard; }
  // Leaves the old wizard, makes the new one its parent and joins its list.
  void SetWizard(TKxWizard* AWizard);
  // The index isn't stored in the page but follows from the wizard's list, so it can change when
  // other pages are inserted, removed or moved.
  Integer GetPageIndex() const;
  // Moves the page in its wizard's list (ignored out of range or alone).
  void SetPageIndex(Integer Index);
  // Adds or removes one kind in EnabledButtons.
  virtual void EnableButton(TKxWizardButtonKind Kind, bool AEnabled);

  // These three tie the page to form streaming. HasParent tells the VCL that the page is stored
  // beneath a parent component, and on loading the reader hands that parent to SetParentComponent,
  // which is how a page read from a form gets to its wizard.
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* Value) override;
  bool HasParent() const override { return true; }

  TKxWizardChangePageEvent OnEnterPage, OnExitPage;
  TNotifyEvent OnPage;
  TKxWizardPaintPageEvent OnPaintPage;
  // Handlers receive Stop by reference, so setting it to true reaches the button that raised the
  // event and can hold back the button's usual action.
  TKxWizardPageClickEvent OnStartButtonClick, OnLastButtonClick, OnNextButtonClick, OnBackButtonClick,
      OnCancelButtonClick, OnFinishButtonClick, OnHelpButtonClick;
  // The page's event for a button kind.
  TKxWizardPageClickEvent& ClickEventOf(TKxWizardButtonKind Kind);

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(WM_ERASEBKGND, WMEraseBkgnd, TMessage)
  VCL_END_MESSAGE_MAP(TCustomControl)

 protected:
  // The wizard drives page changes through the protected Enter, Done and ExitPage; the list and
  // the page's own parts need the links and notifications kept here.
  friend class TKxWizard;
  friend class TKxWizardPageList;
  friend class TKxWizardPageObject;
  friend class TKxWizardPageHeader;
  friend class TKxWizardPageTitle;
  // A result of 1 tells Windows the background is already erased, which avoids flicker. In return
  // Paint has to cover the whole client area, or old pixels stay visible.
  void WMEraseBkgnd(TMessage& M) { M.Result = 1; }
  void WndProc(TMessage& Message) override;
  void Paint() override;
  // Gives the VCL the area for aligned child controls. It has to leave out the same bands that
  // DrawPage paints, or aligned children would cover the header.
  void AdjustClientRect(TRect& Rect) override;
  // A new page font concerns the header as well, because AdoptPageFont copies the font's name and
  // character set while ParentFont is on.
  void FontChanged(TObject* Sender) override;
  // ARect is passed by reference because the parts use it up in turn: each PaintTo takes its own
  // area off, and the next one paints in what is left. The order of the calls therefore decides
  // the layout.
  virtual void DrawPage(TCanvas* ACanvas, TRect& ARect);
  // The wizard's FActivePage starts out null, so the first page entered has no predecessor.
  virtual void Enter(TKxWizardCustomPage* FromPage);
  virtual void Done();
  virtual void ExitPage(TKxWizardCustomPage* ToPage);
  bool Designing() const { return ComponentState().Contains(csDesigning); }
  // A repaint is enough, because the background image lies behind the content and takes no room
  // from child controls.
  void ImageChanged(TObject* Sender) { Invalidate(); }
  // Tells the wizard's route map that the page changed.
  void PageUpdated();
  // Not owned. Null while the page belongs to no wizard, so check it before use.
  TKxWizard* FWizard = nullptr;
  std::unique_ptr<TKxWizardPageHeader> FHeader;
  std::unique_ptr<TKxWizardImage> FImage;
  std::unique_ptr<TKxWizardPagePanel> FPanel;
  // All seven kinds start enabled but only three start visible. Adding bkFinish to the visible set
  // is thus enough to offer a working Finish button, while Help stays hidden although it is
  // enabled.
  TKxWizardButtonSet FEnabledButtons{bkStart, bkLast, bkBack, bkNext, bkFinish, bkCancel, bkHelp};
  TKxWizardButtonSet FVisibleButtons{bkBack, bkNext, bkCancel};
  bool FEnableJumpToPage = true;
  bool FPainting = false;
};

// Adds the watermark strip to the common page. DrawPage and AdjustClientRect are overridden as a
// pair, so that the strip that is painted is also kept clear of aligned children; a change to one
// needs the matching change in the other.
class TKxWizardWelcomePage : public TKxWizardCustomPage {
  VCL_DECLARE_CLASS(TKxWizardWelcomePage, TKxWizardCustomPage)
 public:
  explicit TKxWizardWelcomePage(TComponent* AOwner);
  ~TKxWizardWelcomePage() override;
  TKxWizardWaterMark* GetWaterMark() const { return FWaterMark.get(); }
  void SetWaterMark(TKxWizardWaterMark* V) { FWaterMark->Assign(V); }

 protected:
  void DrawPage(TCanvas* ACanvas, TRect& ARect) override;
  void AdjustClientRect(TRect& Rect) override;
  // Built after the base page and destroyed before it, so code reached from the base constructor
  // or destructor must not use it.
  std::unique_ptr<TKxWizardWaterMark> FWaterMark;
};

// Adds no behaviour to the common page and inherits its constructor. Being a class of its own, it
// can be registered, streamed and told apart from a welcome page.
class TKxWizardInteriorPage : public TKxWizardCustomPage {
  VCL_DECLARE_CLASS(TKxWizardInteriorPage, TKxWizardCustomPage)
 public:
  using TKxWizardCustomPage::TKxWizardCustomPage;
};

// The wizard's pages in order, with a back link to the wizard.
class TKxWizardPageList : public TPersistent {
  VCL_DECLARE_CLASS(TKxWizardPageList, TPersistent)
 public:
  explicit TKxWizardPageList(TKxWizard* AWizard = nullptr) : FWizard(AWizard) {}
  Integer Count() const { return Integer(FItems.size()); }
  // Raises EListError out of range.
  TKxWizardCustomPage* Items(Integer Index) const;
  Integer IndexOf(const TKxWizardCustomPage* Page) const;
  TKxWizard* Wizard() const { return FWizard; }

 private:
  // Outside code can only read the list. Changes are left to the wizard and its pages, because
  // adding or removing an entry must go together with the page's wizard link and the wizard's
  // active page.
  friend class TKxWizard;
  friend class TKxWizardCustomPage;
  void Add(TKxWizardCustomPage* Page);
  void Remove(TKxWizardCustomPage* Page);
  void Move(Integer From, Integer To);
  TKxWizard* FWizard;
  // Plain pointers: the list deletes no page. A page must be removed before it is destroyed, or
  // Items would go on returning a dead object.
  std::vector<TKxWizardCustomPage*> FItems;
};

// Common base of the bar's buttons: a bitmap button that knows its wizard, its kind and the side
// of the bar it stands on.
class TKxWizardButtonControl : public TBitBtn {
  VCL_DECLARE_CLASS(TKxWizardButtonControl, TBitBtn)
 public:
  explicit TKxWizardButtonControl(TComponent* AOwner);
  TKxWizard* Wizard() const { return FWizard; }
  void SetWizard(TKxWizard* V) { FWizard = V; }
  TKxWizardLeftRight Side() const { return FSide; }
  // Only stores the side. The button moves when the wizard next runs RepositionButtons.
  void SetSide(TKxWizardLeftRight V) { FSide = V; }
  TKxWizardButtonKind ButtonKind() const { return FKind; }

 protected:
  friend class TKxWizard;
  void WndProc(TMessage& Message) override;
  TKxWizard* FWizard = nullptr;
  TKxWizardLeftRight FSide = alRight;
  // There is no public setter, so a concrete button has to set its own kind; one that forgets to
  // would be taken for the Cancel button.
  TKxWizardButtonKind FKind = bkCancel;
};

// Splits a click into two steps that can be overridden: ButtonClick, which gets the page and can
// set Stop, and SelectPage, which holds the action of the particular button.
class TKxWizardBaseButton : public TKxWizardButtonControl {
  VCL_DECLARE_CLASS(TKxWizardBaseButton, TKxWizardButtonControl)
 public:
  explicit TKxWizardBaseButton(TComponent* AOwner);
  void Click() override;

 protected:
  virtual void ButtonClick(TKxWizardCustomPage* Page, bool& Stop);
  // Empty so that a button without a page action, such as Help, needs no override.
  virtual void SelectPage() {}
};

// Declares one button class per use; the classes differ only in constructor and SelectPage, and
// both need a definition for each name. The macro ends with its own semicolon, so the uses below
// have none.
#define KX_WIZARD_BUTTON(Name_)                           \
  class Name_ : public TKxWizardBaseButton {              \
    VCL_DECLARE_CLASS(Name_, TKxWizardBaseButton)         \
   public:                                                \
    explicit Name_(TComponent* AOwner);                   \
                                                          \
   protected:                                             \
    void SelectPage() override;                           \
  };
// Six of the seven kinds fit the macro. Help is written out by hand because it overrides Click and
// not SelectPage.
KX_WIZARD_BUTTON(TKxWizardStartButton)
KX_WIZARD_BUTTON(TKxWizardLastButton)
KX_WIZARD_BUTTON(TKxWizardBackButton)
KX_WIZARD_BUTTON(TKxWizardNextButton)
KX_WIZARD_BUTTON(TKxWizardFinishButton)
KX_WIZARD_BUTTON(TKxWizardCancelButton)
#undef KX_WIZARD_BUTTON

class TKxWizardHelpButton : public TKxWizardBaseButton {
  VCL_DECLARE_CLASS(TKxWizardHelpButton, TKxWizardBaseButton)
 public:
  explicit TKxWizardHelpButton(TComponent* AOwner);
  void Click() override;
};

// The published face of one of the wizard's button controls. Assigning
// another navigate button copies its settings onto this one's control.
class TKxWizardNavigateButton : public TPersistent {
  VCL_DECLARE_CLASS(TKxWizardNavigateButton, TPersistent)
 public:
  TKxWizardNavigateButton() = default;
  void Assign(TPersistent* Source) override;
  TKxWizardButtonControl* Control() const { return FControl; }
  // Only swaps the pointer: settings of the previous control aren't carried to the new one.
  void SetControl(TKxWizardButtonControl* V) { FControl = V; }
  // Glyph, caption, layout, modal result and width have no field in this class. They live in the
  // button control, so without a control there is nowhere to keep them.
  TBitmap* GetGlyph() const;
  void SetGlyph(TBitmap* V);
  String GetCaption() const;
  void SetCaption(const String& V);
  TNumGlyphs GetNumGlyphs() const;
  void SetNumGlyphs(TNumGlyphs V);
  TButtonLayout GetLayout() const;
  void SetLayout(TButtonLayout V);
  TModalResult GetModalResult() const;
  void SetModalResult(TModalResult V);
  Integer GetWidth() const;
  void SetWidth(Integer V);

 protected:
  // Adds the flag for an emptied caption to the form file, as the title does for its text.
  void DefineProperties(TFiler* Filer) override;

 private:
  friend class TKxWizard;
  // Not owned, and null until the wizard attaches a control.
  TKxWizardButtonControl* FControl = nullptr;
  // The caption the button starts with: a form file writes no empty
  // string, so an emptied caption is written as a flag of its own.
  String FStartCaption;
  // The values the wizard's button of this kind starts with (a cancel
  // button's modal result) are what a form file leaves out.
  TStartValues FStartValues{this};
};

class TKxWizard : public TKxExCustomControl {
  VCL_DECLARE_CLASS(TKxWizard, TKxExCustomControl)
 public:
  explicit TKxWizard(TComponent* AOwner);
  ~TKxWizard() override;

  TKxWizardPageList* GetPages() const { return FPages.get(); }
  TKxWizardCustomPage* GetActivePage() const { return FActivePage; }
  void SetActivePage(TKxWizardCustomPage* Page);
  bool GetAutoHideButtonBar() const { return FAutoHideButtonBar; }
  void SetAutoHideButtonBar(bool V);
  Integer GetButtonBarHeight() const { return FButtonBarHeight; }
  void SetButtonBarHeight(Integer V);
  bool GetDefaultButtons() const { return FDefaultButtons; }
  void SetDefaultButtons(bool V);
  bool GetShowDivider() const { return FShowDivider; }
  void SetShowDivider(bool V);
  bool GetShowRouteMap() const;
  void SetShowRouteMap(bool V);
  TCustomImageList* GetHeaderImages() const { return FHeaderImages; }
  void SetHeaderImages(TCustomImageList* V);
  TKxWizardRouteMapControl* RouteMap() const { return FRouteMap; }

  // The navigate button of a kind; setting copies the given one's settings.
  TKxWizardNavigateButton* GetNavigateButton(TKxWizardButtonKind Kind) const {
    // The kind's numeric value is the slot in both button arrays, without a range check. The seven
    // kinds must therefore keep the values 0 to 6, and a new kind needs larger arrays.
    return FNavigateButtons[size_t(Kind)].get();
  }
  void SetNavigateButton(TKxWizardButtonKind Kind, TKxWizardNavigateButton* V);
  // The slots start as null, so this returns null for a kind whose control hasn't been created.
  TKxWizardButtonControl* ButtonControl(TKxWizardButtonKind Kind) const { return FButtons[size_t(Kind)]; }
  // The wizard's click event of a kind (kept in the button control's OnClick).
  TNotifyEvent GetButtonClick(TKxWizardButtonKind Kind) const;
  // As the handler is kept in the button control, it vanishes with that control. Code that
  // recreates the buttons has to carry the handlers over.
  void SetButtonClick(TKxWizardButtonKind Kind, const TNotifyEvent& V);

  void SelectFirstPage();
  void SelectLastPage();
  void SelectNextPage();
  void SelectPriorPage();
  TKxWizardCustomPage* FindNextPage(Integer PageIndex, Integer Step = 1, bool CheckDisable = true) const;
  TKxWizardCustomPage* FindNextEnabledPage(Integer PageIndex, Integer Step = 1, bool CheckDisable = true) const;
  bool IsFirstPage(const TKxWizardCustomPage* Page, bool CheckDisable = true) const;
  bool IsLastPage(const TKxWizardCustomPage* Page, bool CheckDisable = true) const;
  bool IsForward(const TKxWizardCustomPage* FromPage, const TKxWizardCustomPage* ToPage) const;
  Integer GetActivePageIndex() const;
  void SetActivePageIndex(Integer Index);
  void InsertPage(TKxWizardCustomPage* Page);
  void RemovePage(TKxWizardCustomPage* Page);
  Integer GetPageCount() const { return FPages->Count(); }
  TKxWizardCustomPage* GetWizardPages(Integer Index) const { return FPages->Items(Index); }
  void UpdateButtonsStatus();
  void RepositionButtons();
  bool Designing() const { return ComponentState().Contains(csDesigning); }

  // ToPage is passed by reference: a handler can replace the proposed page with another, for
  // instance to skip a step that an earlier answer made needless.
  TKxWizardSelectPageEvent OnSelectFirstPage, OnSelectLastPage, OnSelectNextPage, OnSelectPriorPage;
  TNotifyEvent OnActivePageChanged;
  TKxWizardChangingPageEvent OnActivePageChanging;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(WM_ERASEBKGND, WMEraseBkgnd, TMessage)
  VCL_END_MESSAGE_MAP(TKxExCustomControl)

 protected:
  friend class TKxWizardCustomPage;
  friend class TKxWizardRouteMapControl;
  friend class TKxWizardButtonControl;
  // Lets a descendant supply its own button class for a kind. The class must derive from
  // TKxWizardButtonControl, the type FButtons holds. A call made while this class's constructor
  // runs doesn't reach a descendant's override.
  virtual TClass GetButtonControlClass(TKxWizardButtonKind Kind);
  virtual void DoActivePageChanging(TKxWizardCustomPage*& Page);
  virtual void DoActivePageChanged();
  void ChangeActivePage(TKxWizardCustomPage* Page);
  void CreateNavigateButtons();
  void DestroyNavigateButtons();
  // The VCL calls this after the whole form has been read, when the pages and the references
  // between components are in place.
  void Loaded() override;
  // The image list and the route map are held by plain pointers and can be destroyed independently
  // of the wizard. The VCL announces that here with opRemove, and the matching pointer has to be
  // cleared.
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Keeps aligned pages off the button bar. With the default bar height of 42, a client area 300
  // high leaves at most 258 for the page while the bar is shown.
  void AdjustClientRect(TRect& Rect) override;
  void Paint() override;
  void Resize() override;
  // Decides which children are written to the form file. The button controls are made in code by
  // CreateNavigateButtons, so storing them too would give a loaded form a second set.
  void GetChildren(TGetChildProc Proc, TComponent* Root) override;
  void GetDlgCode(TDlgCodes& Code) override;
  void WndProc(TMessage& Message) override;
  void WMEraseBkgnd(TMessage& M) { M.Result = 1; }
  // The page was disabled while active: show another one.
  void PageDisabled(TKxWizardCustomPage* Page);
  void ImageListChange(TObject* Sender);
  TKxWizardButtonSet ShownButtons() const;

  // Members are destroyed before the base class part, which is where remaining child controls are
  // freed. A page still linked to the wizard at that point would reach a list that no longer
  // exists, so links have to be cut in the destructor body.
  std::unique_ptr<TKxWizardPageList> FPages;
  TKxWizardCustomPage* FActivePage = nullptr;
  // A second plain pointer to a page beside FActivePage. Whatever removes a page has to consider
  // both, or this one is left dangling.
  TKxWizardCustomPage* FLoadedActivePage = nullptr;
  TKxWizardRouteMapControl* FRouteMap = nullptr;
  bool FAutoHideButtonBar = true;
  Integer FButtonBarHeight = 42;
  bool FDefaultButtons = true;
  bool FShowDivider = true;
  TCustomImageList* FHeaderImages = nullptr;
  // Subscription to the image list's change notices. The wizard owns the link but not the list,
  // and destroying the link ends the subscription.
  std::unique_ptr<TChangeLink> FImageChangeLink;
  std::array<TKxWizardButtonControl*, 7> FButtons{};
  std::array<std::unique_ptr<TKxWizardNavigateButton>, 7> FNavigateButtons;
  bool FDestroying = false;
};

}  // namespace kx
