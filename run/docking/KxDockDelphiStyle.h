// The plainest dock style: flat grabbers with two raised bars and a close
// button. Its classes keep their bases' behaviour; the style joins a form
// dropped onto a client form as the basic style does, except that a tab
// host dropped onto the middle of a floating form takes that form as its
// first page and a new conjoin host cannot be docked itself, and its tab
// page controls take over the pages of a tab host dropped onto them.
#pragma once

#include "KxDockControlForm.hosts.h"

namespace kx {

class TKxDockDelphiStyle : public TKxDockBasicStyle {
  VCL_DECLARE_CLASS(TKxDockDelphiStyle, TKxDockBasicStyle)
 public:
  explicit TKxDockDelphiStyle(TComponent* AOwner);
  void FormDockDrop(TKxDockClient* Client, TKxDockDragDockObject* Source, Integer X, Integer Y) override;
};

class TKxDockDelphiSplitter : public TKxDockSplitter {
  VCL_DECLARE_CLASS(TKxDockDelphiSplitter, TKxDockSplitter)
 public:
  using TKxDockSplitter::TKxDockSplitter;
};

class TKxDockDelphiPanel : public TKxDockPanel {
  VCL_DECLARE_CLASS(TKxDockDelphiPanel, TKxDockPanel)
 public:
  using TKxDockPanel::TKxDockPanel;
};

class TKxDockDelphiConjoinPanel : public TKxDockConjoinPanel {
  VCL_DECLARE_CLASS(TKxDockDelphiConjoinPanel, TKxDockConjoinPanel)
 public:
  using TKxDockConjoinPanel::TKxDockConjoinPanel;
};

class TKxDockDelphiTabPageControl : public TKxDockTabPageControl {
  VCL_DECLARE_CLASS(TKxDockDelphiTabPageControl, TKxDockTabPageControl)
 public:
  using TKxDockTabPageControl::TKxDockTabPageControl;
  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_DOCKCLIENT, CMDockClient, TCMDockClient)
  VCL_END_MESSAGE_MAP(TKxDockTabPageControl)

 protected:
  // A tab host docked here gives up its pages, which follow the pages
  // already here in their order; the emptied host goes.
  void CMDockClient(TCMDockClient& M);
};

class TKxDockDelphiZone : public TKxDockZone {
  VCL_DECLARE_CLASS(TKxDockDelphiZone, TKxDockZone)
 public:
  using TKxDockZone::TKxDockZone;
};

class TKxDockDelphiTree : public TKxDockTree {
  VCL_DECLARE_CLASS(TKxDockDelphiTree, TKxDockTree)
 public:
  using TKxDockTree::TKxDockTree;
};

class TKxDockDelphiDragDockObject : public TKxDockDragDockObject {
  VCL_DECLARE_CLASS(TKxDockDelphiDragDockObject, TKxDockDragDockObject)
 public:
  using TKxDockDragDockObject::TKxDockDragDockObject;
};

}  // namespace kx
