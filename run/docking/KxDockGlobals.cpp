/*
 * Holds the dock library's error class, its message and hint texts, and the global hooks through
 * which its parts reach one another. The hooks start as null and are filled in elsewhere, so code
 * that uses them has to test them first, as KxDockClientOf does.
 */
#include "KxDockGlobals.h"

namespace kx {

// Raised, for one, when a stored tab layout turns out to be damaged.
VCL_CLASS(EKxDockError, EQuillException)

const String RsEDockTabPositionMustBetpBottom = "TabPosition property must be tpBottom";
// Texts with %s or %d are format patterns, so a changed text must keep the number, kind and order
// of its placeholders.
const String RsDockLikeDelphiStyle = "Similar to Delphi's %s";
const String RsDockLikeVCStyle = "Similar to Visual C++'s %s";
const String RsDockLikeVIDStyle = "Similar to Visual InterDev's %s";
const String RsDockLikeVSNETStyle = "Similar to Visual Studio.Net's %s";
const String RsDockLikeEclipseStyle = "Similar to Java Eclipse's %s";
const String RsDockCannotFindWindow = "Cannot find window";
const String RsEInvalidDockSiteOrientationValue = "Invalid DockSiteOrientation value doNoOrient";
const String RsDockStringSplitter = " ";
const String RsDockKxDockInfoSplitter = "@";
const String RsDockKxDockTreeCloseBtnHint = "Close";
const String RsDockVCDockTreeExpandBtnHint = "Expand";
const String RsDockVSNETDockTreeAutoHideBtnHint = "Auto Hide";
const String RsDockKxDockTreeVSplitterHint = "Vertical Splitter";
const String RsDockKxDockTreeHSplitterHint = "Horizontal Splitter";
const String RsDockTableIndexError = "Table's index out of range";
const String RsDockNodeExistedError = "Node already exist";
const String RsDockComProcError = "The function address is nil";
const String RsEDockControlCannotIsNil = "Control can not be nil";
const String RsEDockCannotGetValueWithNoOrient = "Cannot get data of control that has no dock orientation";
const String RsEDockCannotSetValueWithNoOrient = "Cannot set data of control that has no dock orientation";
const String RsEDockCannotChangeDockStyleProperty = "Changing DockStyle at runtime is not supported";
// Takes two strings, one for each %s.
const String RsEDockCannotLayAnother = "Only one %s allowed on each form. Cannot add another %s";
const String RsEDockCannotSetTabPosition = "Cannot set TabPosition property to tpLeft or tpRight";
// The version found comes first: 3 and 4 give "Dock tree stream has version 3, expected 4".
const String RsEDockTreeStreamVersion = "Dock tree stream has version %d, expected %d";
const String RsEDockTreeStreamCorrupt = "Dock tree stream is damaged: %s";
const String RsEDockHexTextOddLength = "Hexadecimal stream text has an odd number of digits (%d)";

// These pointers are null before any start-up constructor runs, so a null test is valid from the
// very beginning.
TKxFindDockClientProc KxFindDockClient = nullptr;
TKxDockRegisteredFormsProc KxDockRegisteredForms = nullptr;
TKxDockManager* KxGlobalDockManager = nullptr;
IKxDockClient* KxGlobalDockClient = nullptr;

// Null can mean a null control, a lookup hook not yet set, or a lookup that found nothing; the
// caller cannot tell these apart.
IKxDockClient* KxDockClientOf(TControl* Control) {
  return Control && KxFindDockClient ? KxFindDockClient(Control) : nullptr;
}

}  // namespace kx
