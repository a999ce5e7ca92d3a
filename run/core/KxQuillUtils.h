// Gradient fills, hot-track fonts that follow a control's font, the
// library's drag cursors; links, icons and cursors from resources; finding
// forms and controls, message dialogs, and small control and menu helpers.
#pragma once

#include "KxFoundationUtils.h"  // GetDefaultSection
#include "gfx/Graphics.h"
#include "vcl/Controls.h"
#include "vcl/Dialogs.h"

namespace vcl {
class TCustomImageList;
class TCustomPanel;
class TMenuItem;
}  // namespace vcl

namespace kx {
using namespace vcl;

// Where a gradient starts: fdTopDown puts the start colour at the top,
// fdLeftRight at the left; the other two run the opposite way.
enum TFillDirection { fdTopDown, fdBottomUp, fdLeftRight, fdRightLeft };
VCL_DECLARE_ENUM(TFillDirection)

// Which attributes of a hot-track font keep their own value when the font
// follows the control's font (hoFollowFont).
enum TKxTrackFontOption {
  hoFollowFont, hoPreserveCharSet, hoPreserveColor, hoPreserveHeight, hoPreserveName, hoPreservePitch,
  hoPreserveStyle
};
VCL_DECLARE_ENUM(TKxTrackFontOption)
using TKxTrackFontOptions = Set<TKxTrackFontOption>;
VCL_DECLARE_SET(TKxTrackFontOptions)
// The usual choice of the library's controls.
inline const TKxTrackFontOptions DefaultTrackFontOptions{hoFollowFont, hoPreserveColor, hoPreserveStyle};

// The library's drag cursors, registered with the screen at start-up.
constexpr TCursor crMultiDragLink = 100;
constexpr TCursor crDragAlt = 101;
constexpr TCursor crMultiDragAlt = 102;
constexpr TCursor crMultiDragLinkAlt = 103;

// Fills ARect with Colors bands running from StartColor to EndColor. The
// canvas is locked for the call. Both colours clNone: nothing is drawn.
// Fewer than two colours, or equal colours, give a solid fill with the
// colour at the start of the direction (EndColor for the reversed ones).
// Pixels left over after the bands take the colour at the far edge.
void GradientFillRect(TCanvas* Canvas, const TRect& ARect, TColor StartColor, TColor EndColor,
                      TFillDirection Direction, Byte Colors);

// With hoFollowFont, copies the attributes of Font into TrackFont that the
// options do not preserve; without it, leaves TrackFont alone.
void UpdateTrackFont(TFont* TrackFont, TFont* Font, TKxTrackFontOptions TrackOptions);


// ---------------------------------------------------------------------------
// Links
// ---------------------------------------------------------------------------

// What a link stands for: the file a symbolic link leads to (every link of
// a chain followed), or the path in the URL of a desktop entry of the Link
// type (a ".desktop" file; file:// URLs become paths). Any other name comes
// back as it is.
String TargetFileName(const String& FileName);
// Resolves LinkFile as TargetFileName does into FileName. Answers 0, or a
// system error number (FileName unchanged): ENOENT when LinkFile is not
// there, EINVAL when it is no link. Wnd is not used.
Integer ResolveLink(HWND Wnd, const String& LinkFile, String& FileName);

// ---------------------------------------------------------------------------
// Resources (the program's resource table)
// ---------------------------------------------------------------------------

// Adds the icon resource ResName (an icon file registered as GROUP_ICON,
// or as ICON) to both image lists, each at its own size. EResNotFound when
// there is none; a nil list is skipped.
void LoadIcoToImage(TCustomImageList* Large, TCustomImageList* Small, const String& ResName);
// Would register the cursor resource ResName with the screen under a new
// cursor number. The platform's cursors are its stock shapes: EResNotFound
// when there is no such resource, EKxNotSupported otherwise.
SmallInt DefineCursor(HINST Instance, const char* ResName);

// ---------------------------------------------------------------------------
// Forms, controls and menus
// ---------------------------------------------------------------------------

// The first form on the screen whose class is named ClassName (ignoring
// case); nullptr when none is.
TCustomForm* FindFormByClassName(const String& ClassName);
// The first control of Parent (its own controls, then theirs, depth first)
// that is a ComponentClass (nullptr: of any class) and carries Tag.
TControl* FindByTag(TWinControl* Parent, TClass ComponentClass, Integer Tag);
// The visible control of Parent whose bounds hold the client point X, Y,
// disabled ones included; the one in front wins. nullptr when none does.
TControl* ControlAtPos2(TWinControl* Parent, Integer X, Integer Y);
// The Tag of the checked radio button among Parent's controls; -1 when
// none is checked.
Integer RBTag(TWinControl* Parent);
// Whether the application is minimised: it has a shown main form, and that
// form is minimised.
bool AppMinimized();
// A message dialog with a caption of its own (the application's title when
// Caption is empty). After it closes, Control (when not nil, still there
// and able to) takes the focus. Answers the modal result of the button chosen.
Integer MsgDlg2(const String& Msg, const String& Caption, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                Integer HelpContext, TWinControl* Control);
// The same with the default button chosen.
Integer MsgDlgDef(const String& Msg, const String& Caption, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                  TMsgDlgBtn DefButton, Integer HelpContext, TWinControl* Control);
// Waits MSecs milliseconds while the application handles its messages; it
// ends early once the application is terminated. Under a frozen tick count
// it moves the clock on by the time it waits.
void Delay(Integer MSecs);
// Enables or disables every control inside Control (not Control itself).
void EnableControls(TWinControl* Control, bool Enable);
// Enables or disables the items under MenuItem, at every level, whose Tag
// is Tag.
void EnableMenuItems(TMenuItem* MenuItem, Integer Tag, bool Enable);
// The width in pixels of a panel's frame: its border, outer and inner bevel
// and the single-line border style.
Integer PanelBorder(TCustomPanel* Panel);
// Pixels designed at 96 pixels per inch as the form of Control shows them
// (its PixelsPerInch; the screen's without a form).
Integer Pixels(TControl* Control, Integer APixels);

// How ShowMenu opens the menu. The platform draws menus without animation:
// every value shows the menu at once.
enum TKxMenuAnimation { maNone, maRandom, maUnfold, maSlide };
VCL_DECLARE_ENUM(TKxMenuAnimation)
// Drops the form's main menu down as a popup menu at the top left of its
// client area and runs it (see TPopupMenu::PopupItems). EInvalidOperation
// for a form without a main menu.
void ShowMenu(TForm* Form, TKxMenuAnimation MenuAni);

}  // namespace kx
