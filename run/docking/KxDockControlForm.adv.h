// The Adv variants of the style, the side panel and the host panels: a form
// leaving or arriving records where it was, so that a double click on its
// caption (or RestoreChild) can take it back there, and a side panel keeps
// the zone of a form that only floated away, hidden, for its return.
#pragma once

#include <utility>
#include <vector>

#include "KxDockControlForm.hosts.h"

namespace kx {

// Records where a form was before it moves (unless a layout is being
// loaded: the layout says where everything goes).
void KxDockRecordMove(TControl* Control, TControl* Target);

// The moves of a dock site of the Adv classes: each drop and undock first
// records where the moving form was, then the site's own behaviour runs.
template <class Site>
class TKxDockAdvMoves : public Site {
 public:
  using Site::Site;
  void CustomDockDrop(TKxDockDragDockObject* Source, Integer X, Integer Y) override {
    KxDockRecordMove(Source->Control(), Source->TargetControl());
    Site::CustomDockDrop(Source, X, Y);
  }
  bool CustomUnDock(TKxDockDragDockObject* Source, TWinControl* NewTarget, TControl* Client) override {
    KxDockRecordMove(Client, NewTarget);
    return Site::CustomUnDock(Source, NewTarget, Client);
  }
  void DockDrop(TDragDockObject* Source, Integer X, Integer Y) override {
    KxDockRecordMove(Source ? Source->Control() : nullptr,
                     Source ? dynamic_cast<TControl*>(Source->DragTarget) : nullptr);
    Site::DockDrop(Source, X, Y);
  }

 protected:
  bool DoUnDock(TWinControl* NewTarget, TControl* Client) override {
    KxDockRecordMove(Client, NewTarget);
    return Site::DoUnDock(NewTarget, Client);
  }
};

// A style whose clients go back and forth between floating and their last
// dock panel on a double click on the caption.
class TKxDockAdvStyle : public TKxDockBasicStyle {
  VCL_DECLARE_CLASS(TKxDockAdvStyle, TKxDockBasicStyle)
 public:
  using TKxDockBasicStyle::TKxDockBasicStyle;
  bool DockClientWindowProc(TKxDockClient* Client, TMessage& Message) override;
};

class TKxDockAdvPanel : public TKxDockAdvMoves<TKxDockPanel> {
  VCL_DECLARE_CLASS(TKxDockAdvPanel, TKxDockPanel)
 public:
  using TKxDockAdvMoves<TKxDockPanel>::TKxDockAdvMoves;
  // Empties List (which must be given) when the panel has a dock manager.
  void GetDockedControls(TList* List) override;
  // A form freed while it floats takes its hidden zone with it.
  void Notification(TComponent* AComponent, TOperation Operation) override;
  bool KeepsFloatedZones() const override { return true; }
  void KeepFloatedZone(TControl* Client) override { Watch(Client); }
  void ForgetFloatedZones() override { FFloated.clear(); }

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_UNDOCKCLIENT, CMUnDockClient, TCMUnDockClient)
  VCL_END_MESSAGE_MAP(TKxDockPanel)

 protected:
  // A form floated away keeps its zone hidden and this panel as its last
  // site; one docked elsewhere or freed loses its zone.
  void CMUnDockClient(TCMUnDockClient& M);

 private:
  // Client's zone stays here, hidden, while the form is away; its freeing is
  // watched.
  void Watch(TControl* Client);
  // The forms floated away from here whose zones are kept hidden, each
  // with the control pointer taken while it was whole.
  std::vector<std::pair<TComponent*, TControl*>> FFloated;
};

class TKxDockAdvConjoinPanel : public TKxDockAdvMoves<TKxDockConjoinPanel> {
  VCL_DECLARE_CLASS(TKxDockAdvConjoinPanel, TKxDockConjoinPanel)
 public:
  using TKxDockAdvMoves<TKxDockConjoinPanel>::TKxDockAdvMoves;
};

class TKxDockAdvTabPageControl : public TKxDockAdvMoves<TKxDockTabPageControl> {
  VCL_DECLARE_CLASS(TKxDockAdvTabPageControl, TKxDockTabPageControl)
 public:
  using TKxDockAdvMoves<TKxDockTabPageControl>::TKxDockAdvMoves;
};

}  // namespace kx
