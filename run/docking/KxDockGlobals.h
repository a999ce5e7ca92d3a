// Texts and global state shared by the whole docking framework.
#pragma once

#include <vector>

#include "vcl/Controls.h"

namespace kx {

using namespace vcl;

VCL_DECLARE_EXCEPTION(EKxDockError, EQuillException)

extern const String RsEDockTabPositionMustBetpBottom;
extern const String RsDockLikeDelphiStyle;
extern const String RsDockLikeVCStyle;
extern const String RsDockLikeVIDStyle;
extern const String RsDockLikeVSNETStyle;
extern const String RsDockLikeEclipseStyle;
extern const String RsDockCannotFindWindow;
extern const String RsEInvalidDockSiteOrientationValue;
extern const String RsDockStringSplitter;
extern const String RsDockKxDockInfoSplitter;
extern const String RsDockKxDockTreeCloseBtnHint;
extern const String RsDockVCDockTreeExpandBtnHint;
extern const String RsDockVSNETDockTreeAutoHideBtnHint;
extern const String RsDockKxDockTreeVSplitterHint;
extern const String RsDockKxDockTreeHSplitterHint;
extern const String RsDockTableIndexError;
extern const String RsDockNodeExistedError;
extern const String RsDockComProcError;
extern const String RsEDockControlCannotIsNil;
extern const String RsEDockCannotGetValueWithNoOrient;
extern const String RsEDockCannotSetValueWithNoOrient;
extern const String RsEDockCannotChangeDockStyleProperty;
extern const String RsEDockCannotLayAnother;
extern const String RsEDockCannotSetTabPosition;
// Texts of the zone-tree stream reader and of the hexadecimal stream text.
extern const String RsEDockTreeStreamVersion;
extern const String RsEDockTreeStreamCorrupt;
extern const String RsEDockHexTextOddLength;

class TKxDockManager;
class TKxDockDragDockObject;

// Where a non-client mouse event on a docked form came from.
enum TKxDockMouseStation { msFloat, msConjoin, msTabPage, msVSNet };

// What the docking core asks of a dockable form's dock client. The dock
// client component implements it; the core reaches it through
// KxFindDockClient.
class IKxDockClient {
 public:
  virtual ~IKxDockClient() = default;
  virtual TControl* ParentForm() = 0;
  virtual bool DirectDrag() = 0;
  virtual bool CanFloat() = 0;
  virtual bool EnableCloseButton() = 0;
  virtual bool ShowHint() = 0;
  // The form reports itself docked (in a panel, conjoin or tab host).
  virtual bool IsDocked() = 0;
  virtual void DoNCButtonDown(TWMNCHitMessage& Msg, TMouseButton Button, TKxDockMouseStation Station) = 0;
  virtual void DoNCButtonUp(TWMNCHitMessage& Msg, TMouseButton Button, TKxDockMouseStation Station) = 0;
  virtual void DoNCButtonDblClk(TWMNCHitMessage& Msg, TMouseButton Button, TKxDockMouseStation Station) = 0;
  virtual void DoNCMouseMove(TWMNCHitMessage& Msg, TKxDockMouseStation Station) = 0;
  virtual void DoFormShowHint(Integer HTFlag, String& HintStr, bool& CanShow) = 0;
  // The drop-target operations of a form site and the drag object factory.
  virtual void FormStartDock(TKxDockDragDockObject*& Source) = 0;
  virtual void FormGetSiteInfo(TKxDockDragDockObject* Source, TControl* Client, TRect& InfluenceRect,
                               TPoint MousePos, bool& CanDock) = 0;
  virtual void FormDockOver(TKxDockDragDockObject* Source, Integer X, Integer Y, TDragState State,
                            bool& Accept) = 0;
  virtual void FormPositionDockRect(TKxDockDragDockObject* Source) = 0;
  virtual void FormGetDockEdge(TKxDockDragDockObject* Source, TPoint MousePos, TAlign& DropAlign) = 0;
  virtual void FormDockDrop(TKxDockDragDockObject* Source, Integer X, Integer Y) = 0;
  virtual void FormEndDock(TControl* Target, Integer X, Integer Y) = 0;
  // Asked when a form is about to be dropped onto this client's form: the
  // client's application may turn the drop off. DockForm is the dragged
  // control when it is a form, else null.
  virtual void CheckIsDockable(TCustomForm* DockForm, bool& CanDock) {}
};

// The dock client of a control, or null. The dock client unit installs the
// lookup; until then no control has one.
using TKxFindDockClientProc = IKxDockClient* (*)(TControl* Control);
extern TKxFindDockClientProc KxFindDockClient;
IKxDockClient* KxDockClientOf(TControl* Control);

// The forms of the dock servers (Servers true) or of the dock clients
// registered with the global dock manager, in registration order. The unit
// that keeps that registry installs the lookup; until then no server or
// client exists and the list is empty.
using TKxDockRegisteredFormsProc = std::vector<TCustomForm*> (*)(bool Servers);
extern TKxDockRegisteredFormsProc KxDockRegisteredForms;

// The one drag manager of the framework.
extern TKxDockManager* KxGlobalDockManager;
// The dock client recorded by the last press on a caption, grabber or tab.
extern IKxDockClient* KxGlobalDockClient;

// True while the drag manager loads a dock layout.
bool KxDockIsLoading();
// Start and cancel a drag through the global drag manager (nothing when
// there is none).
void KxDockBeginDrag(TControl* Control, bool Immediate, Integer Threshold);
void KxDockCancelDrag();

enum TKxDockListScanKind { lskForward, lskBackward };

}  // namespace kx
