/*
 * Registers the classes of one dock style and plugs them into the basic style through factory
 * pointers, so that panels, splitters, trees and zones are created as this style's types. Forms
 * dropped onto a client form go through the shared drop routine with this style's two choices. The
 * tab page control adds the one longer piece of logic here: it unpacks a tab host dropped onto it
 * and moves the pages over one by one.
 */
#include "KxDockDelphiStyle.h"

#include "KxDockControlForm.routines.h"

namespace kx {

namespace {
template <class T>
T* MakeDelphiPart(TComponent* Owner) {
  return new T(Owner);
}

}  // namespace

VCL_CLASS_EX(TKxDockDelphiStyle, TKxDockBasicStyle, &DefaultFactory<TKxDockDelphiStyle>, {
  Published<TKxDockDelphiStyle>(Rec)
      .Prop("ConjoinServerOption", &TKxDockDelphiStyle::ConjoinServerOption,
            &TKxDockDelphiStyle::SetConjoinServerOption)
      .Prop("TabServerOption", &TKxDockDelphiStyle::TabServerOption, &TKxDockDelphiStyle::SetTabServerOption);
})
VCL_CLASS_EX(TKxDockDelphiSplitter, TKxDockSplitter, &DefaultFactory<TKxDockDelphiSplitter>, (void)0)
VCL_CLASS_EX(TKxDockDelphiPanel, TKxDockPanel, &DefaultFactory<TKxDockDelphiPanel>, (void)0)
VCL_CLASS_EX(TKxDockDelphiConjoinPanel, TKxDockConjoinPanel, &DefaultFactory<TKxDockDelphiConjoinPanel>, (void)0)
VCL_CLASS_EX(TKxDockDelphiTabPageControl, TKxDockTabPageControl, &DefaultFactory<TKxDockDelphiTabPageControl>,
             (void)0)
VCL_CLASS_EX(TKxDockDelphiZone, TKxDockZone, nullptr, (void)0)
VCL_CLASS_EX(TKxDockDelphiTree, TKxDockTree, nullptr, (void)0)
VCL_CLASS_EX(TKxDockDelphiDragDockObject, TKxDockDragDockObject, nullptr, (void)0)

TKxDockDelphiStyle::TKxDockDelphiStyle(TComponent* AOwner) : TKxDockBasicStyle(AOwner) {
  DockPanelClass = [](TComponent* Owner) -> TKxDockPanel* { return new TKxDockDelphiPanel(Owner); };
  DockSplitterClass = [](TComponent* Owner) -> TKxDockSplitter* { return new TKxDockDelphiSplitter(Owner); };
  ConjoinPanelClass = [](TComponent* Owner) -> TKxDockConjoinPanel* { return new TKxDockDelphiConjoinPanel(Owner); };
  // KxMakeTabs also calls AfterConstruction, which a bare new would leave out.
  TabDockClass = &KxMakeTabs<TKxDockDelphiTabPageControl>;
  // Side panels and conjoin panels share one tree type and, below, one zone type.
  DockPanelTreeClass = ConjoinPanelTreeClass = &KxMakeTree<TKxDockDelphiTree>;
  DockPanelZoneClass = ConjoinPanelZoneClass = &KxMakeZone<TKxDockDelphiZone>;
}

void TKxDockDelphiStyle::FormDockDrop(TKxDockClient* Client, TKxDockDragDockObject* Source, Integer X, Integer Y) {
  KxDockDropOnForm(Client, Source, X, Y, true, false);
}

// Anything but a tab host with a page control goes on to the base handler.
void TKxDockDelphiTabPageControl::CMDockClient(TCMDockClient& M) {
  auto* Src = static_cast<TDragDockObject*>(M.DockSource);
  auto* Host = Src ? dynamic_cast<TKxDockTabHostForm*>(Src->Control()) : nullptr;
  if (!Host || !Host->PageControl) {
    TKxDockTabPageControl::Dispatch(reinterpret_cast<TMessage&>(M));
    return;
  }
  M.Result = 0;
  TKxDockTabPageControl* From = Host->PageControl;
  // N is the page count before the move. Walking backwards and placing each arrival at N keeps the
  // order: with A and B here and X, Y, Z arriving, Z lands at 2, then Y at 2, then X at 2, giving
  // A, B, X, Y, Z.
  const Integer N = GetCount();
  for (Integer I = From->DockClientCount() - 1; I >= 0; --I) {
    if (I >= From->DockClientCount()) continue;
    TControl* C = From->DockClients(I);
    // The form floats out of its old host before it docks here.
    DoFloat(Host, C);
    C->ManualDock(this, nullptr, alClient);
    if (auto* Sheet = dynamic_cast<TKxDockTabSheet*>(C->Parent())) Sheet->SetPageIndex(N);
  }
}

}  // namespace kx
