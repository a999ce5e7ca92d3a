// The Adv variants of the style, the side panel and the host panels: a form
// leaving or arriving records where it was, so that a double click on its
// caption (or RestoreChild) can take it back there, and a side panel keeps
// the zone of a form that only floated away, hidden, for its return.
#pragma once

#include <utility>
#include <vector>

#include "KxDockControlForm.hosts.h"

namespace kx {

// A style whose clients go back and forth between floating and their last
// dock panel on a double click on the caption.
class TKxDockAdvStyle : public TKxDockBasicStyle {
  VCL_DECLARE_CLASS(TKxDockAdvStyle, TKxDockBasicStyle)
 public:
  using TKxDockBasicStyle::TKxDockBasicStyle;
  bool DockClientWindowProc(TKxDockClient* Client, TMessage& Message) override;
};

class TKxDockAdvPanel : public TKxDockPanel {
  VCL_DECLARE_CLASS(TKxDockAdvPanel, TKxDockPanel)
 public:
  using TKxDockPanel::TKxDockPanel;
  void CustomDockDrop(TKxDockDragDockObject* Source, Integer X, Integer Y) override;
  bool CustomUnDock(TKxDockDragDockObject* Source, TWinControl* NewTarget, TControl* Client) override;
  void DockDrop(TDragDockObject* Source, Integer X, Integer Y) override;
  // Empties List (which must be given) when the panel has a dock manager.
  void GetDockedControls(TList* List) override;
  // A form freed while it floats takes its hidden zone with it.
  void Notification(TComponent* AComponent, TOperation Operation) override;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_UNDOCKCLIENT, CMUnDockClient, TCMUnDockClient)
  VCL_END_MESSAGE_MAP(TKxDockPanel)

 protected:
  bool DoUnDock(TWinControl* NewTarget, TControl* Client) override;
  // A form floated away keeps its zone hidden and this panel as its last
  // site; one docked elsewhere or freed loses its zone.
  void CMUnDockClient(TCMUnDockClient& M);

 private:
  // The forms floated away from here whose zones are kept hidden, each
  // with the control pointer taken while it was whole.
  std::vector<std::pair<TComponent*, TControl*>> FFloated;
};

class TKxDockAdvConjoinPanel : public TKxDockConjoinPanel {
  VCL_DECLARE_CLASS(TKxDockAdvConjoinPanel, TKxDockConjoinPanel)
 public:
  using TKxDockConjoinPanel::TKxDockConjoinPanel;
  void CustomDockDrop(TKxDockDragDockObject* Source, Integer X, Integer Y) override;
  bool CustomUnDock(TKxDockDragDockObject* Source, TWinControl* NewTarget, TControl* Client) override;
  void DockDrop(TDragDockObject* Source, Integer X, Integer Y) override;

 protected:
  bool DoUnDock(TWinControl* NewTarget, TControl* Client) override;
};

class TKxDockAdvTabPageControl : public TKxDockTabPageControl {
  VCL_DECLARE_CLASS(TKxDockAdvTabPageControl, TKxDockTabPageControl)
 public:
  using TKxDockTabPageControl::TKxDockTabPageControl;
  void CustomDockDrop(TKxDockDragDockObject* Source, Integer X, Integer Y) override;
  bool CustomUnDock(TKxDockDragDockObject* Source, TWinControl* NewTarget, TControl* Client) override;
  void DockDrop(TDragDockObject* Source, Integer X, Integer Y) override;

 protected:
  bool DoUnDock(TWinControl* NewTarget, TControl* Client) override;
};

}  // namespace kx
