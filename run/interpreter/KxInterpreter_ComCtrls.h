// Script bindings of the common controls (tabs and pages, status bars,
// header controls, tree views, track and progress bars, rich edits, up-down
// and hot-key controls, list views, animation), their constants, and the
// event class that lets script functions serve their events.
#pragma once

#include "KxInterpreter.h"
#include "vcl/ComCtrls.h"

namespace kx {
namespace KxInterpreter_ComCtrls {
void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter);
}  // namespace KxInterpreter_ComCtrls

// Every handler returns void, so an answer goes back through the parameters taken by non-const
// reference; those passed by value or by const reference only inform.
class TKxInterpreterComCtrlsEvent : public TKxInterpreterEvent {
  VCL_DECLARE_CLASS(TKxInterpreterComCtrlsEvent, TKxInterpreterEvent)
 public:
  using TKxInterpreterEvent::TKxInterpreterEvent;
  // AllowChange works both ways: the caller's starting value stands unless the handler writes
  // another, so it has to be set before the call.
  void HandleTabChanging(TObject* Sender, bool& AllowChange);
  // Rect refers to the caller's own rectangle as const: it can be read during the call but not
  // altered.
  void HandleDrawPanel(TStatusBar* StatusBar, TStatusPanel* Panel, const TRect& Rect);
  void HandleDrawSection(THeaderControl* HeaderControl, THeaderSection* Section, const TRect& Rect, bool Pressed);
  void HandleSectionNotify(THeaderControl* HeaderControl, THeaderSection* Section);
  // Width and State arrive by value, so a handler can follow the tracking but cannot change the
  // width through them.
  void HandleSectionTrack(THeaderControl* HeaderControl, THeaderSection* Section, Integer Width,
                          TSectionTrackState State);
  void HandleTVChanging(TObject* Sender, TTreeNode* Node, bool& AllowChange);
  void HandleTVChanged(TObject* Sender, TTreeNode* Node);
  void HandleTVEditing(TObject* Sender, TTreeNode* Node, bool& AllowEdit);
  // S is the caller's own string, so text written to it replaces the text the caller holds.
  void HandleTVEdited(TObject* Sender, TTreeNode* Node, String& S);
  void HandleTVExpanding(TObject* Sender, TTreeNode* Node, bool& AllowExpansion);
  void HandleTVCollapsing(TObject* Sender, TTreeNode* Node, bool& AllowCollapse);
  void HandleTVExpanded(TObject* Sender, TTreeNode* Node);
  // The outcome of the comparison is left in Compare, as there is no return value to carry it.
  void HandleTVCompare(TObject* Sender, TTreeNode* Node1, TTreeNode* Node2, Integer Data, Integer& Compare);
  // Rect is a copy, so changes made to it end with the call.
  void HandleRichEditResize(TObject* Sender, TRect Rect);
  void HandleRichEditProtectChange(TObject* Sender, Integer StartPos, Integer EndPos, bool& AllowChange);
  void HandleRichEditSaveClipboard(TObject* Sender, Integer NumObjects, Integer NumChars, bool& SaveClipboard);
  void HandleUDClick(TObject* Sender, TUDBtnType Button);
  void HandleUDChanging(TObject* Sender, bool& AllowChange);
  void HandleLVDeleted(TObject* Sender, TListItem* Item);
  void HandleLVEditing(TObject* Sender, TListItem* Item, bool& AllowEdit);
  void HandleLVEdited(TObject* Sender, TListItem* Item, String& S);
  void HandleLVChange(TObject* Sender, TListItem* Item, TItemChange Change);
  void HandleLVChanging(TObject* Sender, TListItem* Item, TItemChange Change, bool& AllowChange);
  void HandleLVColumnClick(TObject* Sender, TListColumn* Column);
  void HandleLVCompare(TObject* Sender, TListItem* Item1, TListItem* Item2, Integer Data, Integer& Compare);
};

}  // namespace kx
