// The navigation pane family: a side bar of pages in the style of a mail
// program (the active page on top, a splitter, one large button a page and
// an icon panel), its buttons, header, divider and tool panel, and the
// appearance objects they share: an eighteen-colour set, four fonts, a
// background picture and a style manager that restyles every registered
// member by theme. Members hand their style manager down to the members
// they contain with two component messages.
#pragma once

#include <memory>
#include <vector>

#include "KxButton.h"
#include "KxExExtCtrls.h"
#include "KxPageList.h"
#include "gfx/ImgList.h"

namespace kx {
using namespace vcl;

// CM_BASE is $B000 in the VCL and 526 is $20E, which gives the $B20E noted beside it. The numbers
// share one range with every other component message, so a new message needs an offset that is not
// yet taken.
constexpr UINT CM_PARENTSTYLEMANAGERCHANGE = CM_BASE + 526;   // $B20E
constexpr UINT CM_PARENTSTYLEMANAGERCHANGED = CM_BASE + 527;  // $B20F

// Declared early because TKxNavStyleLink points at the manager, while the manager in turn lists
// links.
class TKxNavPaneStyleManager;

// The colour slots of TKxNavPanelColors, in published order.
enum TKxNavColor {
  // No slot has an explicit value, so the order is also the index into FColors: ncButtonColorFrom
  // is 0, ncDividerColorTo is 10 and ncCount comes out as 18. A new slot goes before ncCount,
  // which sizes the array, and also needs its KX_NAV_COLOR line.
  ncButtonColorFrom, ncButtonColorTo, ncButtonHotColorFrom, ncButtonHotColorTo, ncButtonSelectedColorFrom,
  ncButtonSelectedColorTo, ncButtonSeparatorColor, ncSplitterColorFrom, ncSplitterColorTo, ncDividerColorFrom,
  ncDividerColorTo, ncHeaderColorFrom, ncHeaderColorTo, ncFrameColor, ncToolPanelColorFrom, ncToolPanelColorTo,
  ncToolPanelHeaderColorFrom, ncToolPanelHeaderColorTo, ncCount
};

// One array indexed by TKxNavColor holds the whole set, and the named properties are thin wrappers
// over it. The style manager, the buttons, the icon panel, the pane and the tool panel each own a
// set of their own, so changing one does not alter another by itself.
class TKxNavPanelColors : public TPersistent {
  VCL_DECLARE_CLASS(TKxNavPanelColors, TPersistent)
 public:
  TKxNavPanelColors();
  void Assign(TPersistent* Source) override;
  // The index is not checked. ncCount has the enum's type but lies one past the last slot, so it
  // must not be passed.
  TColor Get(TKxNavColor C) const { return FColors[C]; }
  // Stores a changed value and fires OnChange.
  void Set(TKxNavColor C, TColor Value);
// Pastes the property name onto "nc" to find the slot, so FrameColor reads FColors[ncFrameColor].
// The getter reads the array directly, but the setter goes through Set, so that a named property
// gives the same change notice as an indexed write. A misspelt name fails to compile.
#define KX_NAV_COLOR(N) \
  TColor Get##N() const { return FColors[nc##N]; } \
  void Set##N(TColor V) { Set(nc##N, V); }
  KX_NAV_COLOR(ButtonColorFrom) KX_NAV_COLOR(ButtonColorTo) KX_NAV_COLOR(ButtonHotColorFrom)
  KX_NAV_COLOR(ButtonHotColorTo) KX_NAV_COLOR(ButtonSelectedColorFrom) KX_NAV_COLOR(ButtonSelectedColorTo)
  KX_NAV_COLOR(ButtonSeparatorColor) KX_NAV_COLOR(SplitterColorFrom) KX_NAV_COLOR(SplitterColorTo)
  KX_NAV_COLOR(DividerColorFrom) KX_NAV_COLOR(DividerColorTo) KX_NAV_COLOR(HeaderColorFrom)
  KX_NAV_COLOR(HeaderColorTo) KX_NAV_COLOR(FrameColor) KX_NAV_COLOR(ToolPanelColorFrom)
  KX_NAV_COLOR(ToolPanelColorTo) KX_NAV_COLOR(ToolPanelHeaderColorFrom) KX_NAV_COLOR(ToolPanelHeaderColorTo)
#undef KX_NAV_COLOR
  TNotifyEvent OnChange;

 private:
  // The array has no initialiser here, so the starting colours have to come from the constructor;
  // Get on an unfilled slot would read an indeterminate value.
  TColor FColors[ncCount];
};

// The colour set of a style manager: a custom theme writes every colour, as
// the theme it started from need not be the set's declared defaults.
class TKxNavPaneManagerColors : public TKxNavPanelColors {
  VCL_DECLARE_CLASS(TKxNavPaneManagerColors, TKxNavPanelColors)
 public:
  // Runs only the base constructor, so a fresh set starts with the same colours as a plain
  // TKxNavPanelColors.
  TKxNavPaneManagerColors() = default;
};

// Owns four fonts for as long as the object lives. Setters copy into the existing font objects and
// do not swap them, so a pointer from a getter stays valid after a set, and the caller keeps
// ownership of the font it passed in.
class TKxNavPanelFonts : public TPersistent {
  VCL_DECLARE_CLASS(TKxNavPanelFonts, TPersistent)
 public:
  TKxNavPanelFonts();
  ~TKxNavPanelFonts() override;
  // Copies NavPanelFont, DividerFont and HeaderFont (not the hot-track font
  // nor its options).
  void Assign(TPersistent* Source) override;
  TFont* GetHeaderFont() const { return FHeaderFont.get(); }
  void SetHeaderFont(TFont* V) { FHeaderFont->Assign(V); }
  TFont* GetNavPanelFont() const { return FNavPanelFont.get(); }
  void SetNavPanelFont(TFont* V) { FNavPanelFont->Assign(V); }
  TFont* GetDividerFont() const { return FDividerFont.get(); }
  void SetDividerFont(TFont* V) { FDividerFont->Assign(V); }
  TFont* GetNavPanelHotTrackFont() const { return FNavPanelHotTrackFont.get(); }
  void SetNavPanelHotTrackFont(TFont* V) { FNavPanelHotTrackFont->Assign(V); }
  TKxTrackFontOptions GetNavPanelHotTrackFontOptions() const { return FOptions; }
  void SetNavPanelHotTrackFontOptions(TKxTrackFontOptions V);
  TNotifyEvent OnChange;

 private:
  // Has the signature of a TNotifyEvent, so it can serve as the change handler of a TFont; the
  // sender is unnamed because one handler can stand for all four fonts.
  void DoFontChange(TObject*);
  std::unique_ptr<TFont> FHeaderFont, FNavPanelFont, FDividerFont, FNavPanelHotTrackFont;
  TKxTrackFontOptions FOptions = DefaultTrackFontOptions;
};

// A picture with five layout flags. Both DrawImage and CalcRect take the target rectangle as an
// argument, so the object keeps no size of its own and one instance can serve an area that
// changes.
class TKxNavPaneBackgroundImage : public TPersistent {
  VCL_DECLARE_CLASS(TKxNavPaneBackgroundImage, TPersistent)
 public:
  TKxNavPaneBackgroundImage();
  ~TKxNavPaneBackgroundImage() override;
  void Assign(TPersistent* Source) override;
  bool HasImage() const;
  virtual void DrawImage(TCanvas* Canvas, const TRect& R);
  TRect CalcRect(const TRect& R) const;
  TPicture* GetPicture() const { return FPicture.get(); }
  void SetPicture(TPicture* V) { FPicture->Assign(V); }
// Writing the value a flag already has returns early, so setting Tile to true twice notifies once.
// A real change goes through PictureChanged with a null sender, the same method whose signature
// fits the picture's own change event, so it must not rely on the sender being set.
#define KX_BG_FLAG(N) \
  bool Get##N() const { return F##N; } \
  void Set##N(bool V) { if (V == F##N) return; F##N = V; PictureChanged(nullptr); }
  KX_BG_FLAG(Center) KX_BG_FLAG(Tile) KX_BG_FLAG(Transparent) KX_BG_FLAG(Proportional) KX_BG_FLAG(Stretch)
#undef KX_BG_FLAG
  TNotifyEvent OnChange;

 protected:
  // Virtual, so a descendant can react to a change of picture or flag without taking the OnChange
  // event away from the user of the object.
  virtual void Change();

 private:
  void PictureChanged(TObject*);
  bool FCenter = false, FTile = false, FTransparent = false, FProportional = false, FStretch = false;
  bool FNotifying = false;
  std::unique_ptr<TPicture> FPicture;
};

// Connects one member to one style manager. The manager keeps plain pointers to its links and each
// link keeps a plain pointer back, so neither side owns the other and both pointers have to be
// cleared when either side goes away.
class TKxNavStyleLink : public TObject {
  VCL_DECLARE_CLASS(TKxNavStyleLink, TObject)
 public:
  TKxNavStyleLink() = default;
  ~TKxNavStyleLink() override;
  virtual void Change();
  // Null until the link is tied to a manager, so code that uses it has to allow for null.
  TKxNavPaneStyleManager* Sender = nullptr;
  TNotifyEvent OnChange;
};

// The four named themes come first and nptCustom last. nptCustom has a second role: it is the one
// theme under which the manager reports its colours and fonts as stored.
enum TKxNavPanelTheme { nptStandard, nptXPBlue, nptXPSilver, nptXPOlive, nptCustom };
VCL_DECLARE_ENUM(TKxNavPanelTheme)

class TKxNavPaneStyleManager : public TKxComponent {
  VCL_DECLARE_CLASS(TKxNavPaneStyleManager, TKxComponent)
 public:
  explicit TKxNavPaneStyleManager(TComponent* AOwner);
  ~TKxNavPaneStyleManager() override;
  void Assign(TPersistent* Source) override;
  void AssignTo(TPersistent* Dest) override;

  TKxNavPanelColors* GetColors() const { return FColors.get(); }
  // Copies the values into the manager's own set. V stays with the caller, and the manager's set
  // object is not replaced.
  void SetColors(TKxNavPanelColors* V) { FColors->Assign(V); }
  TKxNavPanelFonts* GetFonts() const { return FFonts.get(); }
  void SetFonts(TKxNavPanelFonts* V) { FFonts->Assign(V); }
  TKxNavPanelTheme GetTheme() const { return FTheme; }
  void SetTheme(TKxNavPanelTheme Value);
  // Takes a plain pointer, not ownership: the link has to stay alive until UnregisterChanges is
  // called for it or the manager drops it.
  void RegisterChanges(TKxNavStyleLink* Link);
  void UnregisterChanges(TKxNavStyleLink* Link);
  // A named theme can be rebuilt from its name alone, so its colours need not be in the form file.
  // For example, nptXPBlue gives false here, while nptCustom gives true and the single colours are
  // written.
  bool IsColorsStored() const { return FTheme == nptCustom; }
  bool IsFontsStored() const { return FTheme == nptCustom; }
  TNotifyEvent OnThemeChange;

 protected:
  // Virtual, so a descendant can hook in where the manager passes a change on to its members.
  virtual void Change();

 private:
  void DoThemeChange(TObject*);
  // One switch for both directions, so that the handlers of the colour and font sets can be taken
  // off during a bulk update and put back afterwards without repeating the list of events.
  void AttachEvents(bool On);
  std::unique_ptr<TKxNavPanelColors> FColors;
  // The initial value is nptCustom, so IsColorsStored and IsFontsStored are true until another
  // theme is set.
  TKxNavPanelTheme FTheme = nptCustom;
  // Borrowed pointers: each link belongs to the TKxNavStyleState of its member, so destroying the
  // vector frees no link.
  std::vector<TKxNavStyleLink*> FLinks;
  std::unique_ptr<TKxNavPanelFonts> FFonts;
};

// The style-manager side every member of the family keeps.
struct TKxNavStyleState {
  // Not owned. The manager is a component with an owner of its own, so it can be freed while
  // members still refer to it.
  TKxNavPaneStyleManager* Manager = nullptr;
  // Created together with the state, so a member has a link even before it has a manager. The link
  // lives on the heap, so the address given to a manager does not depend on where the state is
  // stored.
  std::unique_ptr<TKxNavStyleLink> Link = std::make_unique<TKxNavStyleLink>();
  // Starts true, so a new member follows the manager handed down by its container until it is told
  // otherwise.
  bool ParentStyleManager = true;
};

// TKxNavIconButton and TKxNavPanelToolButton share this type but not its full range: the tool
// button refuses nibDropDown.
enum TKxNavIconButtonType { nibDropDown, nibImage, nibDropArrow, nibClose };
VCL_DECLARE_ENUM(TKxNavIconButtonType)

// Declares the protocol's members of a family control.
#define KX_NAV_STYLE_MEMBER                                                            \
 public:                                                                               \
  TKxNavPaneStyleManager* GetStyleManager() const { return FStyle.Manager; }           \
  void SetStyleManager(TKxNavPaneStyleManager* Value);                                 \
  bool GetParentStyleManager() const { return FStyle.ParentStyleManager; }             \
  void SetParentStyleManager(bool Value);                                              \
  /* Always written, so a form file keeps what the member showed. */                \
  bool IsColorsStored() const { return true; }                                         \
                                                                                       \
 protected:                                                                            \
  void DoStyleChange(TObject*);                                                        \
  TKxNavStyleState FStyle;

class TKxNavPanelButton : public TKxCustomGraphicButton {
  VCL_DECLARE_CLASS(TKxNavPanelButton, TKxCustomGraphicButton)
  KX_NAV_STYLE_MEMBER
 public:
  // KX_NAV_STYLE_MEMBER ends in a protected section, so each class that uses it has to open its
  // access section again before declaring its own public members.
  explicit TKxNavPanelButton(TComponent* AOwner);
  ~TKxNavPanelButton() override;
  TKxNavPanelColors* GetColors() const { return FColors.get(); }
  void SetColors(TKxNavPanelColors* V) { FColors->Assign(V); }
  Integer GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer V);
  TCustomImageList* GetImages() const { return FImages; }
  void SetImages(TCustomImageList* V);
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment V);
  bool GetWordWrap() const { return FWordWrap; }
  void SetWordWrap(bool V);

 protected:
  // Overrides PaintButton and not Paint, unlike the icon button below, so the base class keeps
  // control of the paint cycle and this method draws on the canvas it is given.
  void PaintButton(TCanvas* ACanvas) override;
  // The VCL calls this with opRemove when a component is being freed. FImages and the style
  // manager are borrowed pointers, and this is the place to drop them before they dangle.
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // The two CM_PARENTSTYLEMANAGER messages are outside the VCL's own set, so they reach the
  // control through its window procedure. Messages that are not handled have to go on to the
  // inherited one.
  void WndProc(TMessage& Message) override;

 private:
  // -1 is the VCL convention for no image; 0 is already the first image of a list.
  Integer FImageIndex = -1;
  TCustomImageList* FImages = nullptr;
  std::unique_ptr<TKxNavPanelColors> FColors;
  TAlignment FAlignment = taLeftJustify;
  bool FWordWrap = false;
};

// Small button drawn entirely by its own Paint. The button type selects what is drawn, and the
// image list and index matter for the type that shows an image.
class TKxNavIconButton : public TKxCustomGraphicButton {
  VCL_DECLARE_CLASS(TKxNavIconButton, TKxCustomGraphicButton)
  KX_NAV_STYLE_MEMBER
 public:
  explicit TKxNavIconButton(TComponent* AOwner);
  ~TKxNavIconButton() override;
  TKxNavPanelColors* GetColors() const { return FColors.get(); }
  void SetColors(TKxNavPanelColors* V) { FColors->Assign(V); }
  Integer GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer V);
  TCustomImageList* GetImages() const { return FImages; }
  void SetImages(TCustomImageList* V);
  TKxNavIconButtonType GetButtonType() const { return FButtonType; }
  void SetButtonType(TKxNavIconButtonType V);

 protected:
  void Paint() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void WndProc(TMessage& Message) override;

 private:
  // A TChangeLink is how an image list tells its users that its images changed. It has to be
  // registered with the current list, so replacing FImages means moving the link from the old list
  // to the new one.
  std::unique_ptr<TChangeLink> FChangeLink;
  TCustomImageList* FImages = nullptr;
  Integer FImageIndex = -1;
  TKxNavIconButtonType FButtonType = nibDropDown;
  std::unique_ptr<TKxNavPanelColors> FColors;
};

// A windowed control that shows a caption and an optional image. It keeps just the two gradient
// colours it needs and no full colour set, so a style change has to be copied into these two
// fields.
class TKxNavPanelHeader : public TKxExCustomControl {
  VCL_DECLARE_CLASS(TKxNavPanelHeader, TKxExCustomControl)
  KX_NAV_STYLE_MEMBER
 public:
  explicit TKxNavPanelHeader(TComponent* AOwner);
  ~TKxNavPanelHeader() override;
  TColor GetColorFrom() const { return FColorFrom; }
  void SetColorFrom(TColor V);
  TColor GetColorTo() const { return FColorTo; }
  void SetColorTo(TColor V);
  Integer GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer V);
  TCustomImageList* GetImages() const { return FImages; }
  void SetImages(TCustomImageList* V);
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment V);
  bool GetWordWrap() const { return FWordWrap; }
  void SetWordWrap(bool V);

 protected:
  void Paint() override;
  void TextChanged() override;
  // Returning true reports the background as already erased, which avoids flicker. In exchange,
  // Paint has to cover the whole client area.
  bool DoEraseBackground(TCanvas*, LPARAM) override { return true; }
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void WndProc(TMessage& Message) override;

 private:
  // TColor holds blue, green and red from the high byte to the low one, so 0xD0835C is red 92,
  // green 131, blue 208 and not the other way round as in web notation.
  TColor FColorFrom = TColor(0xD0835C), FColorTo = TColor(0x903B09);
  TCustomImageList* FImages = nullptr;
  Integer FImageIndex = -1;
  std::unique_ptr<TChangeLink> FChangeLink;
  bool FWordWrap = false;
  TAlignment FAlignment = taLeftJustify;
};

// A splitter that also shows a caption, which is why it overrides TextChanged and has an
// alignment. It keeps three colours of its own.
class TKxNavPanelDivider : public TKxExSplitter {
  VCL_DECLARE_CLASS(TKxNavPanelDivider, TKxExSplitter)
  KX_NAV_STYLE_MEMBER
 public:
  explicit TKxNavPanelDivider(TComponent* AOwner);
  ~TKxNavPanelDivider() override;
  TColor GetColorFrom() const { return FColorFrom; }
  void SetColorFrom(TColor V);
  TColor GetColorTo() const { return FColorTo; }
  void SetColorTo(TColor V);
  TColor GetFrameColor() const { return FFrameColor; }
  void SetFrameColor(TColor V);
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment V);

 protected:
  void Paint() override;
  void TextChanged() override;
  // Overridden along with the painting because a splitter's cursor and drag direction depend on
  // its Align value.
  void RequestAlign() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void WndProc(TMessage& Message) override;

 private:
  // The byte order is blue, green, red: the frame colour 0x6F2F0C is red 12, green 47, blue 111, a
  // dark blue.
  TColor FColorFrom = TColor(0xFFDBBC), FColorTo = TColor(0xF2C0A4), FFrameColor = TColor(0x6F2F0C);
  TAlignment FAlignment = taLeftJustify;
};

// Container for the small icon buttons, with a drop-down button of its own. The menu is kept by
// that button and not by the panel.
class TKxIconPanel : public TKxExCustomControl {
  VCL_DECLARE_CLASS(TKxIconPanel, TKxExCustomControl)
  KX_NAV_STYLE_MEMBER
 public:
  explicit TKxIconPanel(TComponent* AOwner);
  ~TKxIconPanel() override;
  TKxNavPanelColors* GetColors() const { return FColors.get(); }
  void SetColors(TKxNavPanelColors* V);
  TKxNavIconButton* DropButton() const { return FDropButton; }
  // Reads through the drop button without a null check, so the button has to exist for as long as
  // the panel can be queried.
  TPopupMenu* GetDropDownMenu() const { return FDropButton->GetDropDownMenu(); }
  void SetDropDownMenu(TPopupMenu* V);
  TContextPopupEvent OnDropDownMenu;

 protected:
  void Paint() override;
  bool DoEraseBackground(TCanvas*, LPARAM) override { return true; }
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void WndProc(TMessage& Message) override;

 private:
  void DoDropDownMenu(TObject* Sender, TPoint MousePos, bool& Handled);
  // Unlike the other pointers in this class family, this one has no default value, so the
  // constructor has to set it before DropButton or GetDropDownMenu is used.
  TKxNavIconButton* FDropButton;
  std::unique_ptr<TKxNavPanelColors> FColors;
};

// A splitter that can limit dragging to a zone of its surface: the mouse handlers work with
// MouseInDragZone, and GetDragZoneRect gives the matching rectangle, so both have to agree on what
// FDragZone means.
class TKxOutlookSplitter : public TKxExSplitter {
  VCL_DECLARE_CLASS(TKxOutlookSplitter, TKxExSplitter)
  KX_NAV_STYLE_MEMBER
 public:
  explicit TKxOutlookSplitter(TComponent* AOwner);
  ~TKxOutlookSplitter() override;
  TColor GetColorFrom() const { return FColorFrom; }
  void SetColorFrom(TColor V);
  TColor GetColorTo() const { return FColorTo; }
  void SetColorTo(TColor V);
  Integer GetDragZone() const { return FDragZone; }
  void SetDragZone(Integer V);
  TRect GetDragZoneRect();
  bool MouseInDragZone(Integer X, Integer Y);

 protected:
  void Paint() override;
  void EnabledChanged() override;
  void RequestAlign() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void WndProc(TMessage& Message) override;

 private:
  // Declared To before From, the reverse of the header and divider. Initialisers follow their own
  // names, so the start colour is 0xB78676 (red 118, green 134, blue 183).
  TColor FColorTo = TColor(0xA03D09), FColorFrom = TColor(0xB78676);
  Integer FDragZone = 0;
  TCursor FOldCursor = crDefault;
  bool FPressOutside = false;
};

// Needed by the page's friend declaration and by the return type of Pane(), as the pane itself is
// declared after the page.
class TKxCustomNavigationPane;

// A page together with the controls that stand for it outside its own area: a large button and an
// icon button. Much of the page's appearance is not stored here but read from the large button, so
// the two cannot disagree.
class TKxNavPanelPage : public TKxCustomPage {
  VCL_DECLARE_CLASS(TKxNavPanelPage, TKxCustomPage)
  KX_NAV_STYLE_MEMBER
 public:
  explicit TKxNavPanelPage(TComponent* AOwner);
  ~TKxNavPanelPage() override;

  String GetCaption() const;
  void SetNavCaption(const String& V);
  String GetNavHint() const;
  void SetNavHint(const String& V);
  Integer GetImageIndex() const;
  void SetImageIndex(Integer V);
  bool GetIconic() const;
  void SetIconic(bool V);
  // Returns the button's set, not one of the page. FButton starts null and is not checked here, so
  // it has to be created before colours, alignment or word wrap are read.
  TKxNavPanelColors* GetColors() const { return FButton->GetColors(); }
  void SetColors(TKxNavPanelColors* V);
  TAlignment GetAlignment() const { return FButton->GetAlignment(); }
  void SetAlignment(TAlignment V);
  bool GetWordWrap() const { return FButton->GetWordWrap(); }
  void SetWordWrap(bool V);
  // There is no separate flag: the header object itself is the state. Switching the property off
  // therefore means destroying the header, and anything set on it goes with it.
  bool GetAutoHeader() const { return FHeader != nullptr; }
  void SetAutoHeader(bool V);
  TKxNavPaneBackgroundImage* GetBackground() const { return FBackground.get(); }
  void SetBackground(TKxNavPaneBackgroundImage* V) { FBackground->Assign(V); }
  TKxNavPanelButton* NavPanelButton() const { return FButton; }
  TKxNavIconButton* IconButton() const { return FIconButton; }
  TKxNavPanelHeader* Header() const { return FHeader.get(); }
  TKxIconPanel* IconPanel() const { return FIconPanel; }
  void SetIconPanel(TKxIconPanel* V);
  void SetPageIndex(Integer Value) override;
  void SetParent(TWinControl* AParent) override;
  TNotifyEvent OnNavClick;

 protected:
  // Lets the pane reach the page's private controls to lay them out. The pane grants the page the
  // same access in return, so a change to private members of either class can affect the other.
  friend class TKxCustomNavigationPane;
  void Paint() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void WndProc(TMessage& Message) override;
  // Const and returning a pointer, so a page without a suitable pane can answer null; callers have
  // to allow for that.
  TKxCustomNavigationPane* Pane() const;

 private:
  void DoButtonClick(TObject* Sender);
  void UpdatePageList();
  bool NavSetManagerPage(TKxNavPaneStyleManager* V);
  // Borrowed pointers, in contrast to the header below, which the page owns through a unique_ptr.
  // Deleting one of these controls elsewhere would leave the page with a dangling pointer.
  TKxNavPanelButton* FButton = nullptr;
  TKxNavIconButton* FIconButton = nullptr;
  TKxIconPanel* FIconPanel = nullptr;
  std::unique_ptr<TKxNavPanelHeader> FHeader;
  Integer FImageIndex = -1;
  std::unique_ptr<TKxNavPaneBackgroundImage> FBackground;
};

// Ties the family together: it owns the shared appearance (colours, fonts, background), lays out
// the pages' buttons around the splitter and the icon panel, and keeps the image lists for both
// button sizes.
class TKxCustomNavigationPane : public TKxCustomPageList {
  VCL_DECLARE_CLASS(TKxCustomNavigationPane, TKxCustomPageList)
  KX_NAV_STYLE_MEMBER
 public:
  explicit TKxCustomNavigationPane(TComponent* AOwner);
  ~TKxCustomNavigationPane() override;

  // Gives null when the page found is not a TKxNavPanelPage or when GetPage returns null, so the
  // result has to be tested before use.
  TKxNavPanelPage* GetNavPage(Integer Index) const { return dynamic_cast<TKxNavPanelPage*>(GetPage(Index)); }
  Integer GetMaximizedCount() const;
  void SetMaximizedCount(Integer Value);
  void HidePanel(Integer Index);
  void ShowPanel(Integer Index);
  TCustomImageList* GetLargeImages() const { return FLargeImages; }
  void SetLargeImages(TCustomImageList* V);
  TCustomImageList* GetSmallImages() const { return FSmallImages; }
  void SetSmallImages(TCustomImageList* V);
  Integer GetButtonHeight() const { return FButtonHeight; }
  void SetButtonHeight(Integer V);
  Integer GetButtonWidth() const { return FButtonWidth; }
  void SetButtonWidth(Integer V);
  // Read straight from the splitter, so it follows a height changed on the control itself; the
  // pane keeps no second copy that could fall behind.
  Integer GetSplitterHeight() const { return FSplitter->Height(); }
  void SetSplitterHeight(Integer V);
  bool GetResizable() const { return FResizable; }
  void SetResizable(bool V);
  bool GetAutoHeaders() const { return FAutoHeaders; }
  void SetAutoHeaders(bool V);
  bool GetWordWrap() const { return FWordWrap; }
  void SetWordWrap(bool V);
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment V);
  TKxNavPanelColors* GetColors() const { return FColors.get(); }
  void SetColors(TKxNavPanelColors* V) { FColors->Assign(V); }
  TFont* GetNavPanelFont() const { return FNavPanelFont.get(); }
  // Copies into the pane's own font object. The pointer from GetNavPanelFont stays the same, and V
  // remains with the caller.
  void SetNavPanelFont(TFont* V) { FNavPanelFont->Assign(V); }
  TFont* GetNavPanelHotTrackFont() const { return FNavPanelHotTrackFont.get(); }
  void SetNavPanelHotTrackFont(TFont* V) { FNavPanelHotTrackFont->Assign(V); }
  TKxTrackFontOptions GetNavPanelHotTrackFontOptions() const { return FHotTrackOptions; }
  void SetNavPanelHotTrackFontOptions(TKxTrackFontOptions V);
  TKxNavPaneBackgroundImage* GetBackground() const { return FBackground.get(); }
  void SetBackground(TKxNavPaneBackgroundImage* V) { FBackground->Assign(V); }
  // Passes through two controls: the icon panel asks its drop button, which holds the menu.
  // FIconPanel is not checked for null on the way.
  TPopupMenu* GetDropDownMenu() const { return FIconPanel->GetDropDownMenu(); }
  void SetDropDownMenu(TPopupMenu* V) { FIconPanel->SetDropDownMenu(V); }
  TKxIconPanel* IconPanel() const { return FIconPanel; }
  TKxOutlookSplitter* Splitter() const { return FSplitter; }
  bool IsNavPanelFontStored() const;
  // Stored whenever the options differ from the usual ones.
  bool IsNavPanelHotTrackFontOptionsStored() const { return FHotTrackOptions != DefaultTrackFontOptions; }
  // Stored when one of the other two is, or when it differs from NavPanelFont.
  bool IsNavPanelHotTrackFontStored() const;
  // Combines the two tests above. With an unchanged panel font but altered hot-track options it is
  // true through the second term alone.
  bool IsNavPanelFontHotTrackStored() const {
    return IsNavPanelFontStored() || IsNavPanelHotTrackFontOptionsStored();
  }
  virtual void UpdatePages();
  void UpdatePositions();
  // Overrides of the page list's own operations: activating, hiding or showing a page changes
  // which buttons are visible or selected, so the buttons have to be brought up to date as well.
  void SetActivePage(TKxCustomPage* Page) override;
  TKxCustomPage* HidePage(TKxCustomPage* Page) override;
  TKxCustomPage* ShowPage(TKxCustomPage* Page, Integer PageIndex) override;
  TContextPopupEvent OnDropDownMenu;

// The handlers live in the splitter, and the pane keeps no copy. Setting OnSplitterMoved, for
// example, writes FSplitter->OnMoved directly and replaces the handler that was there, whoever had
// set it.
#define KX_SPLITTER_EVENT(N, F, T) \
  T Get##N() const { return FSplitter->F; } \
  void Set##N(T V) { FSplitter->F = V; }
  KX_SPLITTER_EVENT(OnSplitterCanResize, OnCanResize, TSplitterCanResizeEvent)
  KX_SPLITTER_EVENT(OnSplitterMoved, OnMoved, TNotifyEvent)
  KX_SPLITTER_EVENT(OnSplitterPaint, OnPaint, TNotifyEvent)
  KX_SPLITTER_EVENT(OnSplitterClick, OnClick, TNotifyEvent)
  KX_SPLITTER_EVENT(OnSplitterDblClick, OnDblClick, TNotifyEvent)
  KX_SPLITTER_EVENT(OnSplitterMouseEnter, OnMouseEnter, TNotifyEvent)
  KX_SPLITTER_EVENT(OnSplitterMouseLeave, OnMouseLeave, TNotifyEvent)
  KX_SPLITTER_EVENT(OnSplitterMouseDown, OnMouseDown, TMouseEvent)
  KX_SPLITTER_EVENT(OnSplitterMouseUp, OnMouseUp, TMouseEvent)
  KX_SPLITTER_EVENT(OnSplitterMouseMove, OnMouseMove, TMouseMoveEvent)
#undef KX_SPLITTER_EVENT

 protected:
  // The other half of the mutual access: pages can use the pane's private image lists, fonts and
  // controls.
  friend class TKxNavPanelPage;
  // Tells the page list which class of page belongs to this pane, which is what the cast in
  // GetNavPage looks for.
  TClass InternalGetPageClass() const override;
  void InsertPage(TKxCustomPage* Page) override;
  void RemovePage(TKxCustomPage* Page) override;
  // Runs after the whole form file has been read, when references to other components such as
  // image lists are resolved and the pages exist.
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void WndProc(TMessage& Message) override;
  bool DoEraseBackground(TCanvas* Canvas, LPARAM Param) override;
  void Paint() override;

 private:
  void DoColorsChange(TObject*);
  void DoNavPanelFontChange(TObject*);
  void DoSplitterCanResize(TObject* Sender, Integer& NewSize, bool& Accept);
  void DoDropDownMenu(TObject* Sender, TPoint MousePos, bool& Handled);
  // Null until the constructor creates them, yet the inline getters and the splitter events use
  // both pointers unchecked. They therefore have to be set before such a property is touched.
  TKxIconPanel* FIconPanel = nullptr;
  TKxOutlookSplitter* FSplitter = nullptr;
  TCustomImageList* FLargeImages = nullptr;
  TCustomImageList* FSmallImages = nullptr;
  std::unique_ptr<TKxNavPanelColors> FColors;
  std::unique_ptr<TFont> FNavPanelFont;
  bool FResizable = true;
  Integer FButtonWidth = 22, FButtonHeight = 28;
  std::unique_ptr<TFont> FNavPanelHotTrackFont;
  TKxTrackFontOptions FHotTrackOptions = DefaultTrackFontOptions;
  bool FAutoHeaders = false, FWordWrap = false;
  TAlignment FAlignment = taLeftJustify;
  std::unique_ptr<TKxNavPaneBackgroundImage> FBackground;
};

// Adds no behaviour. It inherits the constructors and gives the pane a concrete class name for
// forms, while descendants with other needs can start from the custom class.
class TKxNavigationPane : public TKxCustomNavigationPane {
  VCL_DECLARE_CLASS(TKxNavigationPane, TKxCustomNavigationPane)
 public:
  using TKxCustomNavigationPane::TKxCustomNavigationPane;
};

// ---------------------------------------------------------------------------
// Tool panel
// ---------------------------------------------------------------------------
using TKxNavPaneToolButtonClick = TEvent<void(TObject* Sender, Integer Index)>;

// Results are returned as a set, so one point can carry several values; a point beyond a corner,
// for instance, can be both above and to the left.
enum TKxToolPanelHitTestInfo {
  phtNowhere, phtAbove, phtBelow, phtToLeft, phtToRight, phtGrabber, phtHeader, phtClient
};
VCL_DECLARE_ENUM(TKxToolPanelHitTestInfo)
using TKxToolPanelHitTestInfos = Set<TKxToolPanelHitTestInfo>;

// The drawn button of a tool panel: the header's close and drop-down
// buttons and the buttons of the tool strip. It draws no drop-down
// double chevron: that type is refused when set.
class TKxNavPanelToolButton : public TKxCustomGraphicButton {
  VCL_DECLARE_CLASS(TKxNavPanelToolButton, TKxCustomGraphicButton)
 public:
  explicit TKxNavPanelToolButton(TComponent* AOwner);
  ~TKxNavPanelToolButton() override;
  TCustomImageList* GetImages() const { return FImages; }
  void SetImages(TCustomImageList* V);
  Integer GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer V);
  TKxNavIconButtonType GetButtonType() const { return FButtonType; }
  // nibDropDown raises EQuillException and keeps the current type.
  void SetButtonType(TKxNavIconButtonType V);
  bool GetDrawPartialMenuFrame() const { return FDrawPartialMenuFrame; }
  void SetDrawPartialMenuFrame(bool V) { FDrawPartialMenuFrame = V; }

 protected:
  void Paint() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  std::unique_ptr<TChangeLink> FChangeLink;
  TCustomImageList* FImages = nullptr;
  Integer FImageIndex = -1;
  // Starts at nibImage, where the icon button starts at nibDropDown: that value is not allowed for
  // this class.
  TKxNavIconButtonType FButtonType = nibImage;
  bool FDrawPartialMenuFrame = false;
};

// A collection item that wraps a real button control. Action, hint, image index and enabled state
// live in the button and are forwarded, so the item has nothing to keep in step with it.
class TKxNavPaneToolButton : public TCollectionItem {
  VCL_DECLARE_CLASS(TKxNavPaneToolButton, TCollectionItem)
 public:
  explicit TKxNavPaneToolButton(TCollection* Collection);
  ~TKxNavPaneToolButton() override;
  void Assign(TPersistent* Source) override;
  TKxNavPanelToolButton* Button() const { return FButton.get(); }
  TBasicAction* GetAction() const { return FButton->GetAction(); }
  void SetAction(TBasicAction* V);
  String GetHint() const { return FButton->GetHint(); }
  void SetHint(const String& V) { FButton->SetHint(V); }
  Integer GetImageIndex() const { return FButton->GetImageIndex(); }
  void SetImageIndex(Integer V) { FButton->SetImageIndex(V); }
  bool GetEnabled() const { return FButton->GetEnabled(); }
  void SetEnabled(bool V) { FButton->SetEnabled(V); }

 private:
  // The item owns its button, so deleting the item or clearing the collection removes the control
  // too. A pointer taken from Button() must not outlive the item.
  std::unique_ptr<TKxNavPanelToolButton> FButton;
};

class TKxCustomNavPaneToolPanel;

class TKxNavPaneToolButtons : public TOwnedCollection {
  VCL_DECLARE_CLASS(TKxNavPaneToolButtons, TOwnedCollection)
 public:
  explicit TKxNavPaneToolButtons(TKxCustomNavPaneToolPanel* APanel);
  // The static cast does no check at run time. It holds as long as the collection is set up to
  // create TKxNavPaneToolButton items.
  TKxNavPaneToolButton* Add() { return static_cast<TKxNavPaneToolButton*>(TOwnedCollection::Add()); }
  TKxNavPaneToolButton* GetItem(Integer I) const {
    return static_cast<TKxNavPaneToolButton*>(TOwnedCollection::GetItem(I));
  }

 protected:
  // The VCL calls this after items change, with a null Item when the change concerns the whole
  // collection, so Item must not be used untested.
  void Update(TCollectionItem* Item) override;

 private:
  // Back reference to the panel that owns the collection; the collection must not free it.
  TKxCustomNavPaneToolPanel* FPanel;
};

// A panel with a header, a strip of tool buttons and a client area. Its size settings feed
// painting, button placement, hit testing and the client rectangle alike, so these four have to
// use the same geometry or clicks will miss what is drawn.
class TKxCustomNavPaneToolPanel : public TKxExCustomControl {
  VCL_DECLARE_CLASS(TKxCustomNavPaneToolPanel, TKxExCustomControl)
  KX_NAV_STYLE_MEMBER
 public:
  explicit TKxCustomNavPaneToolPanel(TComponent* AOwner);
  ~TKxCustomNavPaneToolPanel() override;

  // Overridden because the buttons are placed by calculation: a new size means new positions for
  // them.
  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
  // The header buttons are placed as soon as the panel has a parent.
  void SetParent(TWinControl* AParent) override;
  TKxToolPanelHitTestInfos GetHitTestInfoAt(Integer X, Integer Y);
  void ButtonsChanged();

  TKxNavPaneToolButtons* GetButtons() const { return FButtons.get(); }
  void SetButtons(TKxNavPaneToolButtons* V) { FButtons->Assign(V); }
  Integer GetButtonWidth() const { return FButtonWidth; }
  void SetButtonWidth(Integer V);
  Integer GetButtonHeight() const { return FButtonHeight; }
  void SetButtonHeight(Integer V);
  Integer GetHeaderHeight() const { return FHeaderHeight; }
  void SetHeaderHeight(Integer V);
  Integer GetEdgeRounding() const { return FEdgeRounding; }
  void SetEdgeRounding(Integer V);
  bool GetShowGrabber() const { return FShowGrabber; }
  void SetShowGrabber(bool V);
  bool GetHeaderVisible() const { return FHeaderVisible; }
  void SetHeaderVisible(bool V);
  bool GetCloseButton() const;
  void SetCloseButton(bool V);
  TPopupMenu* GetDropDownMenu() const;
  void SetDropDownMenu(TPopupMenu* V);
  bool GetDrawPartialMenuFrame() const { return FDropDownButton->GetDrawPartialMenuFrame(); }
  // The flag is kept by the drop-down button; the panel has no field for it, so the button has to
  // exist first.
  void SetDrawPartialMenuFrame(bool V) { FDropDownButton->SetDrawPartialMenuFrame(V); }
  TCustomImageList* GetImages() const { return FImages; }
  void SetImages(TCustomImageList* V);
  TKxNavPanelColors* GetColors() const { return FColors.get(); }
  void SetColors(TKxNavPanelColors* V) { FColors->Assign(V); }
  TKxNavPaneBackgroundImage* GetBackground() const { return FBackground.get(); }
  void SetBackground(TKxNavPaneBackgroundImage* V) { FBackground->Assign(V); }
  TKxNavPanelToolButton* CloseButtonControl() const { return FCloseButton; }
  TKxNavPanelToolButton* DropDownButtonControl() const { return FDropDownButton; }

  TKxNavPaneToolButtonClick OnButtonClick;
  TNotifyEvent OnClose;
  TContextPopupEvent OnDropDownMenu;

 protected:
  // The VCL calls this to find the area left for aligned child controls. Whatever the header and
  // strip occupy has to be taken off here, or such children would cover them.
  void AdjustClientRect(TRect& Rect) override;
  void Paint() override;
  void TextChanged() override;
  using TKxExCustomControl::FontChanged;
  // Overriding one FontChanged hides the inherited overloads of that name; the using declaration
  // above keeps them visible.
  void FontChanged() override;
  bool DoEraseBackground(TCanvas*, LPARAM) override { return true; }
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void WndProc(TMessage& Message) override;

 private:
  void AlignButtons();
  // One handler for all strip buttons: it gets the button as Sender, while OnButtonClick reports
  // an index, so the index has to be found from the button.
  void InternalButtonClick(TObject* Sender);
  void DoCloseClick(TObject*);
  void DoDropDownMenu(TObject* Sender, TPoint MousePos, bool& Handled);
  std::unique_ptr<TChangeLink> FChangeLink;
  // Starting sizes in pixels: strip buttons of 25 by 22, a header 29 high and an edge rounding of
  // 9. Note that the order in this line is not width followed by height.
  Integer FButtonWidth = 25, FHeaderHeight = 29, FEdgeRounding = 9, FButtonHeight = 22;
  TCustomImageList* FImages = nullptr;
  // Declared after FChangeLink, so it is destroyed before it: C++ destroys members in reverse
  // order, and the items with their buttons go while the link still exists.
  std::unique_ptr<TKxNavPaneToolButtons> FButtons;
  TKxNavPanelToolButton* FDropDownButton = nullptr;
  TKxNavPanelToolButton* FCloseButton = nullptr;
  bool FShowGrabber = true;
  std::unique_ptr<TKxNavPaneBackgroundImage> FBackground;
  std::unique_ptr<TKxNavPanelColors> FColors;
  bool FHeaderVisible = true;
};

// Adds nothing to the custom panel but a concrete class name; the constructors are inherited as
// they are.
class TKxNavPaneToolPanel : public TKxCustomNavPaneToolPanel {
  VCL_DECLARE_CLASS(TKxNavPaneToolPanel, TKxCustomNavPaneToolPanel)
 public:
  using TKxCustomNavPaneToolPanel::TKxCustomNavPaneToolPanel;
};

}  // namespace kx
