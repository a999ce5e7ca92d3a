// Dock server and client, side panels and splitters, the basic style and the
// global dock manager.
#include "KxDockControlForm.h"

#include <cmath>

#include "KxDockControlForm.hosts.h"
#include "KxDockControlForm.routines.h"
#include "KxDockSupportProc.h"
#include "vcl/Menus.h"

namespace kx {

VCL_ENUM(TKxDockPosition, dpLeft, dpRight, dpTop, dpBottom, dpCustom)

namespace {

// Serves as a class reference: the address of Make<T> is a plain function taking the owner, so a
// style can choose which panel or splitter class is created by storing another function.
template <class T>
T* Make(TComponent* Owner) {
  return new T(Owner);
}

bool IsSideAlign(TAlign A) { return A == alLeft || A == alRight || A == alTop || A == alBottom; }

TKxDockClient* ClientOfForm(TControl* C) { return dynamic_cast<TKxDockClient*>(KxFindDockBaseControl(C)); }

}  // namespace

// Fallbacks for a style that names no class of its own; a new TKxDockBasicStyle starts with them,
// and TKxDockServer::AddDockStyle uses them when the style's field is null.
TKxDockPanelClass DefaultDockPanelClass = &Make<TKxDockPanel>;
TKxDockSplitterClass DefaultDockSplitterClass = &Make<TKxDockSplitter>;

// Returns the first dock component the form owns. The first is enough because the
// TKxDockBaseControl constructor refuses a second one on the same form. ClientOfForm narrows the
// result, so it gives null for a form that carries a server.
TKxDockBaseControl* KxFindDockBaseControl(TComponent* Form) {
  if (!Form) return nullptr;
  for (Integer I = 0; I < Form->ComponentCount(); ++I)
    if (auto* B = dynamic_cast<TKxDockBaseControl*>(Form->Components(I))) return B;
  return nullptr;
}

// Null when the global manager could not be made or is of another class, so callers test the
// result before they register or look up anything.
TKxGlobalDockManager* KxGlobalDockRegistry() { return dynamic_cast<TKxGlobalDockManager*>(KxGlobalDockManager); }

// ---------------------------------------------------------------------------
// TKxDockPanel
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockPanel, TKxDockCustomPanel, &DefaultFactory<TKxDockPanel>,
             Published<TKxDockPanel>(Rec).Redeclare("DoubleBuffered").Default(true))

TKxDockPanel::TKxDockPanel(TComponent* AOwner) : TKxDockCustomPanel(AOwner) {
  SetWidth(10);
  SetHeight(10);
  SetDoubleBuffered(true);
}

// Goes from the last client to the first, since each Dock call takes one out of the list. The new
// place comes from the form's dock client if it has one, otherwise from the control's present Left
// and Top; the size is its undocked size.
TKxDockPanel::~TKxDockPanel() {
  // The forms docked here belong to the application, not to the panel: one
  // still docked (it may not float, or the server's form is being freed) is
  // set free at its undock place instead of going with the panel. Dock needs
  // no window of the panel, which may be gone already.
  for (Integer I = DockClientCount() - 1; I >= 0; --I) {
    TControl* C = DockClients(I);
    TKxDockClient* DC = ClientOfForm(C);
    const TPoint At = DC ? TPoint(DC->UnDockLeft, DC->UnDockTop) : TPoint(C->Left(), C->Top());
    C->Dock(nullptr, Bounds(At.X, At.Y, C->GetUndockWidth(), C->GetUndockHeight()));
  }
}

void TKxDockPanel::SetDockServer(TKxDockServer* Value) {
  if (Value == FDockServer) return;
  if (FDockServer) RemoveDockServer(FDockServer);
  FDockServer = Value;
  if (Value) AddDockServer(Value);
}

// Counts top, bottom, left, right, which is not the dpLeft, dpRight, dpTop, dpBottom order of the
// server's arrays, so the two kinds of index must not be mixed. A custom panel gives 4 only if it
// is aligned to none of the four sides.
Integer TKxDockPanel::GetPanelIndex() const {
  switch (GetAlign()) {
    case alTop: return 0;
    case alBottom: return 1;
    case alLeft: return 2;
    case alRight: return 3;
    default: return IsCustom ? 4 : -1;
  }
}

Integer TKxDockPanel::VisibleClientCount() const { return VisibleDockClientCount(); }

// Moves the panel just past the other visible controls of the same alignment, because the VCL
// orders controls on one side by their position. With toolbars of 30 and 20 at the top the panel
// goes to 51. At the bottom of a client area 600 high, with a status bar of 20 and a panel height
// of 0, it goes to 579.
void TKxDockPanel::ResetPosition() {
  TWinControl* P = Parent();
  if (!P) return;
  const TAlign A = GetAlign();
  Integer Area = 0;
  for (Integer I = 0; I < P->ControlCount(); ++I) {
    TControl* C = P->Controls(I);
    if (C == this || !C->Visible() || C->GetAlign() != A) continue;
    // Dock panels and splitters are left out of the sum: the panel is to lie inside the form's own
    // bars, not to be pushed in by the docking controls.
    if (dynamic_cast<TKxDockPanel*>(C) || dynamic_cast<TKxDockSplitter*>(C)) continue;
    Area += (A == alTop || A == alBottom) ? C->Height() : C->Width();
  }
  switch (A) {
    case alTop: SetTop(Area + 1); break;
    case alBottom: SetTop(P->ClientHeight() - Area - Height() - 1); break;
    case alLeft: SetLeft(Area + 1); break;
    case alRight: SetLeft(P->ClientWidth() - Area - Width() - 1); break;
    default: break;
  }
}

// Opens or collapses the panel. Collapsing stores the present size as docking sizes and sets the
// width or height to 0; opening reads those sizes back, and resizes only a panel whose area is 0.
// The sizes live in the client for sdfClient with a client given, otherwise in the panel itself.
// Without a global dock client the call does nothing.
void TKxDockPanel::ShowDockPanel(bool MakeVisible, TControl* Client, TKxDockSizeFrom PanelSizeFrom) {
  if (!KxGlobalDockClient) return;
  // The undock methods ask for the collapse while the leaving form is still docked and counted, so
  // a count of 1 must pass; with 2 or more visible forms the panel stays open.
  if (!MakeVisible && VisibleDockClientCount() > 1) return;
  const TAlign A = GetAlign();
  if (FDockServer)
    if (auto* S = FDockServer->DockSplitterWithAlign(A)) S->SetVisible(MakeVisible);
  TControl* Holder = (PanelSizeFrom == sdfClient && Client) ? Client : static_cast<TControl*>(this);
  if (!MakeVisible || !Client) {
    // Sizes of 0 are not stored. A panel that is already collapsed would otherwise overwrite the
    // size it should open with next time.
    if (Height() > 0) Holder->SetTBDockHeight(Height());
    if (Width() > 0) Holder->SetLRDockWidth(Width());
    if (A == alLeft || A == alRight) SetWidth(0);
    else SetHeight(0);
    ResetPosition();
  }
  // Reached when the panel is collapsed and a client is to be shown. A docking size of 0 falls
  // back to 100, so that the panel cannot open with nothing to see.
  if (MakeVisible && Client && Width() * Height() == 0 && Parent()) {
    Integer H = Holder->GetTBDockHeight(), W = Holder->GetLRDockWidth();
    if (H == 0) H = 100;
    if (W == 0) W = 100;
    TWinControl* P = Parent();
    // The parent must not lay out its controls between the moves of the panel and of its splitter,
    // or it could order them by half-changed positions. EnableAlign has to match this call on the
    // failing path too, or the parent would stay unaligned.
    P->DisableAlign();
    try {
      auto Area = [&](TAlign X) { return FDockServer ? FDockServer->GetClientAlignControl(X) : 0; };
      TKxDockSplitter* Sp = FDockServer ? FDockServer->DockSplitterWithAlign(A) : nullptr;
      switch (A) {
        case alTop:
          // With 30 pixels of toolbars and H = 100 the panel gets top 30 and the splitter top 130,
          // directly below it, so the next alignment keeps the splitter on the inner side.
          SetTop(Area(alTop));
          SetHeight(H);
          if (Sp) Sp->SetTop(Top() + Height());
          break;
        case alBottom:
          SetTop(P->ClientHeight() - Area(alBottom) - H + 1);
          SetHeight(H);
          if (Sp) Sp->SetTop(Top() + Sp->Height());
          break;
        case alLeft:
          SetLeft(Area(alLeft));
          SetWidth(W);
          if (Sp) Sp->SetLeft(Left() + Width());
          break;
        case alRight:
          // The width is set first and the left edge is then counted back from the right: client
          // width 800, no other controls there and W = 150 put the panel at 651, and a splitter 4
          // wide at 647.
          SetWidth(W);
          SetLeft(P->ClientWidth() - Area(alRight) - W + 1);
          if (Sp) Sp->SetLeft(Left() - Sp->Width());
          break;
        default: break;
      }
    } catch (...) {
      P->EnableAlign();
      if (UseDockManager() && GetKxDockManager()) GetKxDockManager()->ResetBounds(true);
      throw;
    }
    P->EnableAlign();
    // The zones still have the bounds of the collapsed panel, so the dock manager recomputes them
    // once the parent has aligned the panel to its new size.
    if (UseDockManager() && GetKxDockManager()) GetKxDockManager()->ResetBounds(true);
    if (FDockServer) FDockServer->DoFinishSetDockPanelSize(this);
  }
  if (MakeVisible && Client) {
    // The form is shown after the panel has its size. Focus comes last and is guarded by CanFocus,
    // because in the VCL setting the focus to a hidden or disabled window raises an exception. A
    // panel without a server does not move the focus.
    if (!Client->Visible()) Client->Show();
    auto* W = dynamic_cast<TWinControl*>(Client);
    if (FDockServer && FDockServer->GetAutoFocusDockedForm() && W && !W->Focused() && W->CanFocus()) W->SetFocus();
  }
}

namespace {

// Whether a control may dock into a panel: the dragged form's client and the
// panel's server both allow that side.
bool PanelTakes(TKxDockPanel* Panel, TControl* Control) {
  if (!Control) return false;
  const TAlign A = Panel->GetAlign();
  auto Allowed = [&](TKxDockBaseControl* B) {
    if (!B->GetEnableDock()) return false;
    return IsSideAlign(A) ? B->SideDock(A) : B->GetCustomDock();
  };
  // With a server the whole decision is left to IsDockable. Without one the form's client is
  // asked: EnableDock first, then the switch of this side, or CustomDock for an alignment that is
  // no side. A control without a dock client is accepted.
  if (Panel->DockServer()) return IsDockable(Panel, Control);
  if (auto* C = ClientOfForm(Control); C && !Allowed(C)) return false;
  return true;
}

}  // namespace

// The base fills in the rectangle, but its answer in CanDock is replaced by the panel's own rule,
// so the order of the two lines matters.
void TKxDockPanel::CustomGetSiteInfo(TKxDockDragDockObject* Source, TControl* Client, TRect& InfluenceRect,
                                     TPoint MousePos, bool& CanDock) {
  TKxDockCustomPanel::CustomGetSiteInfo(Source, Client, InfluenceRect, MousePos, CanDock);
  CanDock = PanelTakes(this, Client);
}

// Here the panel's rule comes first: a refused control does not reach the base method, while an
// accepted one can still be turned down by it.
void TKxDockPanel::CustomDockOver(TKxDockDragDockObject* Source, Integer X, Integer Y, TDragState State,
                                  bool& Accept) {
  Accept = PanelTakes(this, Source->Control());
  if (Accept) TKxDockCustomPanel::CustomDockOver(Source, X, Y, State, Accept);
}

// Shows where a form would go if this panel, with no visible client yet, opened for it. For a
// collapsed bottom panel at screen height 580 and a docking height of 100, the rectangle runs from
// 580 - 100 = 480 to 580 over the full width. A panel with visible clients keeps the rectangle
// worked out by the base.
void TKxDockPanel::CustomPositionDockRect(TKxDockDragDockObject* Source, Integer X, Integer Y) {
  TKxDockCustomPanel::CustomPositionDockRect(Source, X, Y);
  if (VisibleDockClientCount() > 0 || !KxGlobalDockClient) return;
  TControl* C = Source->Control();
  TPoint TL, BR;
  switch (GetAlign()) {
    case alTop: TL = TPoint(0, 0); BR = TPoint(Width(), C->GetTBDockHeight()); break;
    case alBottom: TL = TPoint(0, -C->GetTBDockHeight()); BR = TPoint(Width(), 0); break;
    case alLeft: TL = TPoint(0, 0); BR = TPoint(C->GetLRDockWidth(), Height()); break;
    case alRight: TL = TPoint(-C->GetLRDockWidth(), 0); BR = TPoint(Width(), Height()); break;
    case alClient: TL = TPoint(0, 0); BR = TPoint(Width(), Height()); break;
    default: return;
  }
  // The corners were given in the panel's client coordinates, while DockRect is in screen
  // coordinates. Negative values are valid here: they lie above or to the left of the panel.
  TL = ClientToScreen(TL);
  BR = ClientToScreen(BR);
  Source->DockRect = TRect(TL.X, TL.Y, BR.X, BR.Y);
}

void TKxDockPanel::CustomDockDrop(TKxDockDragDockObject* Source, Integer X, Integer Y) {
  TKxDockCustomPanel::CustomDockDrop(Source, X, Y);
  // The drop may have been refused or may have ended in another host, so the panel opens only if
  // the control is really docked in it now.
  if (Source->Control() && Source->Control()->HostDockSite() == this) ShowDockPanel(true, Source->Control(), sdfClient);
}

void TKxDockPanel::ReloadDockedControl(const String& AControlName, TControl*& AControl) {
  TKxDockCustomPanel::ReloadDockedControl(AControlName, AControl);
  // A refused control is reported by setting the reference to null, so the caller must check it
  // after the call.
  if (!KxDockMayReload(this, AControl)) AControl = nullptr;
}

IDockManager* TKxDockPanel::CreateDockManager() {
  TKxDockBasicStyle* S = FDockServer ? FDockServer->GetDockStyle() : nullptr;
  // The side panels keep the tree's own grabber and splitter sizes.
  return CreateDockManagerOf(S ? S->DockPanelTreeClass : nullptr, S ? S->DockPanelZoneClass : nullptr, nullptr);
}

// A negative result of CM_DOCKCLIENT means that nothing was docked; the form is then left as it is
// and OnDockDrop does not fire. A docked form stops being a dock site itself, and CustomUnDock and
// DoUnDock reverse that. ShowDockPanel runs either way and collapses the panel if it has no
// visible client.
void TKxDockPanel::DockDrop(TDragDockObject* Source, Integer X, Integer Y) {
  const LRESULT R = Perform(CM_DOCKCLIENT, WPARAM(Source), MakeLParam(Word(X), Word(Y)));
  TControl* C = Source ? Source->Control() : nullptr;
  if (R >= 0) {
    if (auto* F = dynamic_cast<TCustomForm*>(C)) {
      F->SetActiveControl(nullptr);
      KxDockSetDockSite(F, false);
    }
    if (OnDockDrop) OnDockDrop(this, Source, X, Y);
  }
  ShowDockPanel(VisibleDockClientCount() > 0, C, sdfClient);
}

namespace {
// Whether a panel keeps a visible form once Client has left it.
bool KeepsVisibleForm(TWinControl* Panel, TControl* Client) {
  // The leaving client still counts as docked, so it is taken off if it is visible. Two visible
  // forms with one leaving give 1 and the panel stays; a single visible one gives 0; a hidden one
  // leaving beside a visible one gives 1.
  return Panel->VisibleDockClientCount() - (Client && Client->GetVisible() ? 1 : 0) > 0;
}
}  // namespace

// Collapsing comes before the base call, while the client is still docked. KeepsVisibleForm
// discounts that client for this reason, and ShowDockPanel lets a count of 1 through.
bool TKxDockPanel::CustomUnDock(TKxDockDragDockObject* Source, TWinControl* NewTarget, TControl* Client) {
  // A hidden form leaving is no reason to collapse: the panel goes only when
  // no other visible form stays.
  if (!KeepsVisibleForm(this, Client)) ShowDockPanel(false, nullptr, sdfClient);
  const bool R = TKxDockCustomPanel::CustomUnDock(Source, NewTarget, Client);
  // A host never becomes a dock site: a form dropped on it would build a
  // host around the host.
  if (auto* W = dynamic_cast<TWinControl*>(Client); W && !dynamic_cast<TKxDockableForm*>(W))
    KxDockSetDockSite(W, true);
  return R;
}

// Follows the steps of CustomUnDock, except that the form becomes a dock site again only if the
// base reports success; after a refusal it is still docked and must stay closed to drops.
bool TKxDockPanel::DoUnDock(TWinControl* NewTarget, TControl* Client) {
  // Leaving is always allowed: the docking rules decide where a form may go,
  // and a side switched off must be able to send its forms away.
  if (!KeepsVisibleForm(this, Client)) ShowDockPanel(false, nullptr, sdfClient);
  const bool R = TKxDockCustomPanel::DoUnDock(NewTarget, Client);
  if (R)
    if (auto* W = dynamic_cast<TWinControl*>(Client); W && !dynamic_cast<TKxDockableForm*>(W))
      KxDockSetDockSite(W, true);
  return R;
}

// ---------------------------------------------------------------------------
// TKxDockSplitter
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockSplitter, TKxDockCustomPanelSplitter, &DefaultFactory<TKxDockSplitter>,
             Published<TKxDockSplitter>(Rec).Redeclare("AutoSnap").Default(false))

TKxDockSplitter::TKxDockSplitter(TComponent* AOwner) : TKxDockCustomPanelSplitter(AOwner) { SetAutoSnap(false); }

// Uses the numbers of TKxDockPanel::GetPanelIndex, so a panel and the splitter of the same side
// share an index; there is no value for a custom place.
Integer TKxDockSplitter::GetSplitterIndex() const {
  switch (GetAlign()) {
    case alTop: return 0;
    case alBottom: return 1;
    case alLeft: return 2;
    case alRight: return 3;
    default: return -1;
  }
}

// With a server the control to resize is found by side, so it does not depend on what happens to
// lie next to the splitter. An alignment that is none of the four sides gives null.
TControl* TKxDockSplitter::FindControl() {
  if (DockServer) return DockServer->DockPanelWithAlign(GetAlign());
  return TKxDockCustomPanelSplitter::FindControl();
}

// ---------------------------------------------------------------------------
// TKxDockSplitterStyle
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockSplitterStyle, TPersistent, nullptr, {
  Published<TKxDockSplitterStyle>(Rec)
      .Prop("Color", &TKxDockSplitterStyle::GetColor, &TKxDockSplitterStyle::SetColor)
      .Default(Int64(clBtnFace))
      .Prop("Cursor", &TKxDockSplitterStyle::GetCursor, &TKxDockSplitterStyle::SetCursor)
      .Type(TypeInfoCursor())
      .Prop("ParentColor", &TKxDockSplitterStyle::GetParentColor, &TKxDockSplitterStyle::SetParentColor)
      .Default(false)
      .Prop("ResizeStyle", &TKxDockSplitterStyle::GetResizeStyle, &TKxDockSplitterStyle::SetResizeStyle)
      .Default(rsPattern)
      .Prop("Size", &TKxDockSplitterStyle::GetSize, &TKxDockSplitterStyle::SetSize)
      .Default(3)
      .Prop("MinSize", &TKxDockSplitterStyle::GetMinSize, &TKxDockSplitterStyle::SetMinSize)
      .Default(30);
})

TKxDockSplitterStyle::TKxDockSplitterStyle(TKxDockServer* Server, TKxDockSplitter* Splitter, TCursor ACursor)
    : FSplitter(Splitter), FServer(Server) {
  // The colour -1 differs from clBtnFace, so that SetColor does not return early as if nothing had
  // changed. The values set here must agree with the defaults published above: the VCL does not
  // write a property that equals its default, so a reloaded form relies on the constructor to
  // supply it.
  FColor = TColor(-1);
  SetColor(clBtnFace);
  SetCursor(ACursor);
  FParentColor = false;
  FResizeStyle = rsPattern;
  FSize = 3;
  FMinSize = 30;
}

// Null only detaches: the stored values remain and are applied in full to the next splitter. This
// lets the server destroy and recreate its splitters without losing their look.
void TKxDockSplitterStyle::SetSplitter(TKxDockSplitter* Value) {
  FSplitter = Value;
  if (FSplitter) AssignToSplitter(FSplitter);
}

void TKxDockSplitterStyle::SetColor(TColor V) {
  if (V == FColor) return;
  FColor = V;
  // A colour set explicitly ends the use of the form's colour.
  FParentColor = false;
  if (FSplitter) FSplitter->SetColor(V);
}

void TKxDockSplitterStyle::SetCursor(TCursor V) {
  FCursor = V;
  if (FSplitter) FSplitter->SetCursor(V);
}

void TKxDockSplitterStyle::SetParentColor(bool V) {
  if (V == FParentColor) return;
  FParentColor = V;
  // FColor is written directly because SetColor would clear the flag just set. The form's colour
  // is copied so that a splitter attached later starts with it.
  if (V && FServer && FServer->ParentForm()) FColor = FServer->ParentForm()->GetColor();
  if (FSplitter) FSplitter->SetParentColor(V);
}

void TKxDockSplitterStyle::SetResizeStyle(TResizeStyle V) {
  FResizeStyle = V;
  if (FSplitter) FSplitter->SetResizeStyle(V);
}

// The range is checked before anything is stored, so a rejected value leaves the old size in
// place. The size is the thickness across the splitter: 5 means a height of 5 at the top or bottom
// and a width of 5 elsewhere.
void TKxDockSplitterStyle::SetSize(Integer V) {
  if (V < 0 || V > 32767) throw ERangeError("Splitter size out of range");
  FSize = V;
  if (!FSplitter) return;
  if (FSplitter->GetAlign() == alTop || FSplitter->GetAlign() == alBottom) FSplitter->SetHeight(V);
  else FSplitter->SetWidth(V);
}

void TKxDockSplitterStyle::SetMinSize(Integer V) {
  if (V < 0 || V > 32767) throw ERangeError("Splitter size out of range");
  FMinSize = V;
  if (FSplitter) FSplitter->SetMinSize(V);
}

void TKxDockSplitterStyle::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxDockSplitterStyle*>(Source);
  if (!S) {
    TPersistent::Assign(Source);
    return;
  }
  // The colour must go before ParentColor, since a changed colour clears that flag and would undo
  // the copied value if it came second.
  SetColor(S->FColor);
  SetCursor(S->FCursor);
  SetParentColor(S->FParentColor);
  SetResizeStyle(S->FResizeStyle);
  SetSize(S->FSize);
}

void TKxDockSplitterStyle::AssignToSplitter(TKxDockSplitter* Splitter) {
  Splitter->SetColor(FColor);
  Splitter->SetCursor(FCursor);
  Splitter->SetParentColor(FParentColor);
  Splitter->SetResizeStyle(FResizeStyle);
  // A MinSize read from a form file before the splitters exist still holds.
  Splitter->SetMinSize(FMinSize);
  if (Splitter->GetAlign() == alTop || Splitter->GetAlign() == alBottom) Splitter->SetHeight(FSize);
  else Splitter->SetWidth(FSize);
}

// ---------------------------------------------------------------------------
// TKxDockBasicStyle
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockBasicStyle, TKxDockObservableStyle, &DefaultFactory<TKxDockBasicStyle>, (void)0)

TKxDockBasicStyle::TKxDockBasicStyle(TComponent* AOwner)
    : TKxDockObservableStyle(AOwner), DockPanelClass(DefaultDockPanelClass),
      DockSplitterClass(DefaultDockSplitterClass), ConjoinPanelClass(DefaultConjoinPanelClass),
      TabDockClass(DefaultTabDockClass), DockPanelTreeClass(DefaultDockTreeClass),
      DockPanelZoneClass(DefaultDockZoneClass), ConjoinPanelTreeClass(DefaultDockTreeClass),
      ConjoinPanelZoneClass(DefaultDockZoneClass) {}

// The loop ends because SetDockStyle(nullptr) calls SetDockBaseControl(false, ...) on this style,
// which erases the component from FControls. A change that skipped that call would make it run
// forever.
TKxDockBasicStyle::~TKxDockBasicStyle() {
  // The linked components let go while this is still a whole style: their
  // docked forms float through it.
  while (!FControls.empty()) FControls.back()->SetDockStyle(nullptr);
}

// Adding a component twice or removing one that is not listed does nothing. The component's
// destructor relies on this, as it may take itself off the list more than once.
void TKxDockBasicStyle::SetDockBaseControl(bool IsCreate, TKxDockBaseControl* Control) {
  auto I = std::find(FControls.begin(), FControls.end(), Control);
  if (IsCreate && I == FControls.end()) FControls.push_back(Control);
  if (!IsCreate && I != FControls.end()) FControls.erase(I);
}

// Gives 0 without a client or form, 2 for a floating form and 1 for any other.
// TKxDockClient::FindTabHostForm counts on the 1.
Integer TKxDockBasicStyle::GetDockState(TKxDockClient* Client) {
  if (!Client || !Client->ParentForm()) return 0;
  return Client->ParentForm()->Floating() ? 2 : 1;
}

void TKxDockBasicStyle::ShowDockForm(TKxDockClient* Client) {
  if (!Client) return;
  // The form must be visible before the event is made, because MakeShowEvent returns at once for a
  // hidden form.
  Client->ParentForm()->SetVisible(true);
  Client->MakeShowEvent();
}

void TKxDockBasicStyle::HideDockForm(TKxDockClient* Client) {
  if (!Client) return;
  Client->ParentForm()->SetVisible(false);
  Client->MakeHideEvent();
}

// Switches a form between floating and its last panel. A docked form floats at its undock corner;
// a floating one goes back if the last panel's dock manager still has a zone for it, and otherwise
// stays where it is. Nothing happens unless the client has both CanFloat and EnableDock, which is
// why the switches are turned off only after the forms have left.
void TKxDockBasicStyle::RestoreClient(TKxDockClient* Client) {
  if (!Client || !Client->GetCanFloat() || !Client->GetEnableDock()) return;
  TControl* F = Client->ParentForm();
  // A docked form floats at its recorded undock corner; a floating one stays.
  auto Float = [&] {
    if (F->Floating()) return;
    // The rectangle joins the recorded corner with the undocked size: corner 200, 150 and size 300
    // by 250 give 200, 150, 500, 400.
    const TRect R(Client->UnDockLeft, Client->UnDockTop, Client->UnDockLeft + F->GetUndockWidth(),
                  Client->UnDockTop + F->GetUndockHeight());
    F->ManualFloat(R);
    // Floating may leave the form at another place than asked, so its corner is set once more,
    // this time with the size it has now.
    if (F->Left() != R.Left || F->Top() != R.Top) F->SetBounds(R.Left, R.Top, F->Width(), F->Height());
  };
  auto* L = dynamic_cast<TKxDockPanel*>(Client->LastDockSite());
  if (L) {
    const TAlign A = L->GetAlign();
    // The return needs the consent of both sides: the client's switch and, if the panel has a
    // server, that server's EnableDock and side switch. If one refuses, a docked form still floats
    // and a floating one stays. For a panel aligned to no side the side switches are not asked.
    const bool SideOk = !IsSideAlign(A) || Client->SideDock(A);
    TKxDockServer* S = L->DockServer();
    if (!SideOk || (S && (!S->GetEnableDock() || (IsSideAlign(A) && !S->SideDock(A))))) {
      Float();
      return;
    }
  }
  // The index is compared with the count again inside the loop, because restoring one form can
  // take more than one out of the panel. Forms whose last site is no side panel stay in the host.
  if (auto* Host = dynamic_cast<TKxDockConjoinHostForm*>(F)) {
    // A conjoin host sends its forms back to the panels they came from.
    if (TKxDockConjoinPanel* P = Host->Panel)
      for (Integer I = P->DockClientCount() - 1; I >= 0; --I)
        if (I < P->DockClientCount())
          if (TKxDockClient* C = ClientOfForm(P->DockClients(I)); C && dynamic_cast<TKxDockPanel*>(C->LastDockSite()))
            C->RestoreChild();
    return;
  }
  // The corner is kept across ResetDockClient, which updates the client's record of where it was;
  // Float below needs the corner as it stood on entry. L was read earlier, so the way back is also
  // the one known on entry.
  const Integer UL = Client->UnDockLeft, UT = Client->UnDockTop;
  ResetDockClient(Client, nullptr);
  Client->UnDockLeft = UL;
  Client->UnDockTop = UT;
  // Must be read before Float, which makes the form floating in any case. Without it a form that
  // has just left its panel would be docked again at once.
  const bool WasFloating = F->Floating();
  Float();
  if (!WasFloating || !L || !L->UseDockManager() || !L->GetKxDockManager() ||
      !L->GetKxDockManager()->HasZoneWithControl(F))
    return;
  // The panel is not to align its clients between the docking and the moment the zone is shown.
  // The empty rectangle asks for no place of its own: ShowControl brings back the zone that was
  // kept for this form.
  L->DisableAlign();
  try {
    F->Dock(L, TRect());
    L->GetKxDockManager()->ShowControl(F);
  } catch (...) {
    L->EnableAlign();
    throw;
  }
  L->EnableAlign();
  if (auto* W = dynamic_cast<TWinControl*>(F)) {
    KxDockSetDockSite(W, false);
    if (W->Visible() && W->CanFocus()) W->SetFocus();
  }
  // The size comes from the panel, which stored it when it collapsed, and not from the form.
  L->ShowDockPanel(true, F, sdfDockPanel);
}

void TKxDockBasicStyle::FormPositionDockRect(TKxDockClient*, TKxDockDragDockObject* Source) {
  Source->PositionFloatingRect();
}

// ---------------------------------------------------------------------------
// TKxDockBaseControl
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockBaseControl, TKxComponent, nullptr, (void)0)

TKxDockBaseControl::TKxDockBaseControl(TComponent* AOwner) : TKxComponent(AOwner) {
  // The owner must be a form without another dock component. The rest of the code depends on it:
  // FParentForm is used without further checks, and KxFindDockBaseControl takes the first
  // component it finds.
  FParentForm = dynamic_cast<TForm*>(AOwner);
  if (!FParentForm) throw EInvalidOperation("A dock component must be owned by a form");
  for (Integer I = 0; I < AOwner->ComponentCount(); ++I) {
    auto* Other = dynamic_cast<TKxDockBaseControl*>(AOwner->Components(I));
    if (Other && Other != this)
      throw EInvalidOperation(Format(RsEDockCannotLayAnother, {Other->ClassName(), ClassName()}));
  }
  if (Designing()) return;
  // Each handler is saved and then replaced by one that passes on to it, so the form's own events
  // still run. At design time nothing is hooked, and FHooked tells the destructor whether there is
  // anything to undo.
  FOldOnClose = FParentForm->OnClose;
  FParentForm->OnClose = TCloseEvent::Bind<&TKxDockBaseControl::DoFormOnClose>(this);
  FOldOnCreate = FParentForm->OnCreate;
  FParentForm->OnCreate = TNotifyEvent::Bind<&TKxDockBaseControl::DoFormOnCreate>(this);
  FOldWindowProc = FParentForm->WindowProc;
  FParentForm->WindowProc = TWndMethod::Bind<&TKxDockBaseControl::WindowProc>(this);
  FHooked = true;
}

TKxDockBaseControl::~TKxDockBaseControl() {
  if (FHooked && FormAlive()) {
    // The form must never call into this component again: its window
    // procedure and its close handler go back to what they were, where they
    // still lead here (a handler set later by the application stays), and a
    // form event component that hooked the form later passes on past it.
    FHooked = false;
    KxDockUnhook<TWndMethod>(FParentForm, FParentForm->WindowProc,
                             TWndMethod::Bind<&TKxDockBaseControl::WindowProc>(this), FOldWindowProc,
                             &IKxDockFormHook::HookedWindowProc);
    KxDockUnhook<TCloseEvent>(FParentForm, FParentForm->OnClose,
                              TCloseEvent::Bind<&TKxDockBaseControl::DoFormOnClose>(this), FOldOnClose,
                              &IKxDockFormHook::HookedOnClose);
    KxDockUnhook<TNotifyEvent>(FParentForm, FParentForm->OnCreate,
                               TNotifyEvent::Bind<&TKxDockBaseControl::DoFormOnCreate>(this), FOldOnCreate,
                               &IKxDockFormHook::HookedOnCreate);
  }
  // By now the derived part is gone and a virtual call reaches only this class. The server and the
  // client therefore call SetDockStyle(nullptr) in their own destructors, where their
  // RemoveDockStyle still runs; these two lines then find little or nothing to do.
  if (FDockStyle) FDockStyle->SetDockBaseControl(false, this);
  SetDockStyle(nullptr);
}

void TKxDockBaseControl::PassOn(TMessage& Message) {
  if (FOldWindowProc) FOldWindowProc(Message);
}

void TKxDockBaseControl::WindowProc(TMessage& Message) { PassOn(Message); }

void TKxDockBaseControl::DoFormOnClose(TObject* Sender, TCloseAction& Action) {
  if (FOldOnClose) FOldOnClose(Sender, Action);
}

void TKxDockBaseControl::DoFormOnCreate(TObject* Sender) {
  if (FOldOnCreate) FOldOnCreate(Sender);
}

void TKxDockBaseControl::Notification(TComponent* AComponent, TOperation Operation) {
  TKxComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDockStyle) SetDockStyle(nullptr);
}

// Takes the component from one style to another, with the form's alignment held so that panels
// removed and created in between cause no layout. Both links are two-way: the style lists the
// component, and the component asks to be told when the style is freed.
void TKxDockBaseControl::SetDockStyle(TKxDockBasicStyle* Value) {
  if (Value == FDockStyle) return;
  // A form on its way out has no alignment left to hold.
  TForm* Form = FormAlive() ? FParentForm : nullptr;
  if (Form) Form->DisableAlign();
  try {
    if (TKxDockBasicStyle* Old = FDockStyle) {
      Old->RemoveFreeNotification(this);
      // FDockStyle still points to the old style here and must: a client floats its docked form
      // through RestoreChild, which does nothing without a style.
      RemoveDockStyle(Old);
      Old->SetDockBaseControl(false, this);
      FDockStyle = nullptr;
    }
    FDockStyle = Value;
    if (Value) {
      Value->SetDockBaseControl(true, this);
      Value->FreeNotification(this);
      AddDockStyle(Value);
    }
  } catch (...) {
    if (Form) Form->EnableAlign();
    throw;
  }
  if (Form) Form->EnableAlign();
}

// Alignments other than the four sides, alNone and alClient among them, answer with CustomDock;
// EachOtherDock is not consulted here.
bool TKxDockBaseControl::SideDock(TAlign Align) const {
  switch (Align) {
    case alLeft: return FLeftDock;
    case alRight: return FRightDock;
    case alTop: return FTopDock;
    case alBottom: return FBottomDock;
    default: return FCustomDock;
  }
}

// Makes the setter of one switch. The style may refuse the change, and the old value then stays
// without an error, so a caller that needs to know must read it back. The alClient given for
// EachOtherDock stands for docking form to form: the client's SideOff takes it as any site that is
// not a side panel, and the server's ignores it.
#define KX_DOCK_SWITCH(Name, Ask, Side)                                \
  void TKxDockBaseControl::Set##Name(bool V) {                         \
    if (V == F##Name) return;                                          \
    if (FDockStyle && !FDockStyle->Ask(this)) return;                  \
    /* Forms leave while the side still lets them be restored. */      \
    if (!V) SideOff(Side);                                             \
    F##Name = V;                                                       \
  }
KX_DOCK_SWITCH(LeftDock, CanSetLeftDocked, alLeft)
KX_DOCK_SWITCH(RightDock, CanSetRightDocked, alRight)
KX_DOCK_SWITCH(TopDock, CanSetTopDocked, alTop)
KX_DOCK_SWITCH(BottomDock, CanSetBottomDocked, alBottom)
KX_DOCK_SWITCH(EachOtherDock, CanSetEachOtherDocked, alClient)
#undef KX_DOCK_SWITCH

void TKxDockBaseControl::SetEnableDock(bool V) {
  if (V == FEnableDock) return;
  if (FDockStyle && !FDockStyle->CanSetEnableDocked(this)) return;
  // Restoring asks EnableDock: the forms leave before it is switched off.
  if (!V)
    for (TAlign A : {alTop, alBottom, alLeft, alRight, alClient}) SideOff(A);
  FEnableDock = V;
}

void TKxDockBaseControl::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxDockBaseControl*>(Source);
  if (!S) {
    TKxComponent::Assign(Source);
    return;
  }
  // The style comes last, so the switches above are put to the style this component has at that
  // moment, and a newly linked style finds them already set.
  SetEnableDock(S->FEnableDock);
  SetLeftDock(S->FLeftDock);
  SetTopDock(S->FTopDock);
  SetRightDock(S->FRightDock);
  SetBottomDock(S->FBottomDock);
  FCustomDock = S->FCustomDock;
  SetEachOtherDock(S->FEachOtherDock);
  SetDockStyle(S->FDockStyle);
}

// ---------------------------------------------------------------------------
// TKxDockServer
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockServer, TKxDockBaseControl, &DefaultFactory<TKxDockServer>, {
  Published<TKxDockServer>(Rec)
      .Prop("LeftSplitterStyle", &TKxDockServer::GetLeftSplitterStyle, &TKxDockServer::SetLeftSplitterStyle)
      .Prop("RightSplitterStyle", &TKxDockServer::GetRightSplitterStyle, &TKxDockServer::SetRightSplitterStyle)
      .Prop("TopSplitterStyle", &TKxDockServer::GetTopSplitterStyle, &TKxDockServer::SetTopSplitterStyle)
      .Prop("BottomSplitterStyle", &TKxDockServer::GetBottomSplitterStyle, &TKxDockServer::SetBottomSplitterStyle)
      .Prop("AutoFocusDockedForm", &TKxDockServer::GetAutoFocusDockedForm, &TKxDockServer::SetAutoFocusDockedForm)
      .Default(true)
      .Prop("EnableDock", &TKxDockServer::GetEnableDock, &TKxDockServer::SetEnableDock)
      .Default(true)
      .Prop("LeftDock", &TKxDockServer::GetLeftDock, &TKxDockServer::SetLeftDock)
      .Default(true)
      .Prop("TopDock", &TKxDockServer::GetTopDock, &TKxDockServer::SetTopDock)
      .Default(true)
      .Prop("RightDock", &TKxDockServer::GetRightDock, &TKxDockServer::SetRightDock)
      .Default(true)
      .Prop("BottomDock", &TKxDockServer::GetBottomDock, &TKxDockServer::SetBottomDock)
      .Default(true)
      .Prop("DockStyle", &TKxDockServer::GetDockStyle, &TKxDockServer::SetDockStyle)
      .Prop("CustomDock", &TKxDockServer::GetCustomDock, &TKxDockServer::SetCustomDock)
      .Default(true)
      .Prop("OnGetClientAlignSize", &TKxDockServer::OnGetClientAlignSize)
      .Prop("OnFinishSetDockPanelSize", &TKxDockServer::OnFinishSetDockPanelSize)
      .Prop("OnCustomPanel", &TKxDockServer::OnCustomPanel);
})

TKxDockServer::TKxDockServer(TComponent* AOwner) : TKxDockBaseControl(AOwner) {
  // The order is left, right, top, bottom, custom, as in FSplitters. The styles exist before any
  // splitter does, so values read from a form file have a place to go; CreateDockPanelAndSplitter
  // attaches the splitters later.
  const TCursor Cursors[5] = {crHSplit, crHSplit, crVSplit, crVSplit, crNone};
  for (int I = 0; I < 5; ++I) FSplitterStyles[I] = new TKxDockSplitterStyle(this, nullptr, Cursors[I]);
}

// Unlinking the style floats the forms and destroys the panels. The second call covers a server
// that had no style and otherwise finds empty slots. The splitter styles go last because
// destroying the panels still calls SetSplitter on them.
TKxDockServer::~TKxDockServer() {
  SetDockStyle(nullptr);
  DestroyDockPanelAndSplitter();
  for (auto*& S : FSplitterStyles) {
    delete S;
    S = nullptr;
  }
}

// The custom panel is not reachable this way, even if its own alignment is one of the four sides.
TKxDockPanel* TKxDockServer::DockPanelWithAlign(TAlign A) const {
  switch (A) {
    case alLeft: return FPanels[dpLeft];
    case alRight: return FPanels[dpRight];
    case alTop: return FPanels[dpTop];
    case alBottom: return FPanels[dpBottom];
    default: return nullptr;
  }
}

TKxDockSplitter* TKxDockServer::DockSplitterWithAlign(TAlign A) const {
  switch (A) {
    case alLeft: return FSplitters[dpLeft];
    case alRight: return FSplitters[dpRight];
    case alTop: return FSplitters[dpTop];
    case alBottom: return FSplitters[dpBottom];
    default: return nullptr;
  }
}

// Adds up the visible controls the form itself has on one side; ShowDockPanel uses the sum as the
// distance from the edge. Toolbars of 30 and 20 at the top give 50. The event gets the sum by
// reference and can replace it.
Integer TKxDockServer::GetClientAlignControl(TAlign Align) {
  Integer Value = 0;
  for (Integer I = 0; I < FParentForm->ControlCount(); ++I) {
    TControl* C = FParentForm->Controls(I);
    if (!C->Visible() || C->GetAlign() != Align) continue;
    if (dynamic_cast<TKxDockPanel*>(C) || dynamic_cast<TKxDockSplitter*>(C)) continue;
    Value += (Align == alTop || Align == alBottom) ? C->Height() : C->Width();
  }
  if (OnGetClientAlignSize) OnGetClientAlignSize(Align, Value);
  return Value;
}

// The classes are chosen before the panels are made, since CreateDockPanelAndSplitter reads them.
// At design time the server registers but makes no panels.
void TKxDockServer::AddDockStyle(TKxDockBasicStyle* Style) {
  if (auto* G = KxGlobalDockRegistry()) G->RegisterDockServer(this);
  FDockPanelClass = Style && Style->DockPanelClass ? Style->DockPanelClass : DefaultDockPanelClass;
  FDockSplitterClass = Style && Style->DockSplitterClass ? Style->DockSplitterClass : DefaultDockSplitterClass;
  if (!Designing()) CreateDockPanelAndSplitter();
}

void TKxDockServer::RemoveDockStyle(TKxDockBasicStyle*) {
  // The forms must leave before the panels are destroyed, while they can still float through the
  // style. The custom panel is not in this list; forms still in it are set free by the panel's
  // destructor.
  if (FormAlive())
    for (TKxDockPosition P : {dpTop, dpBottom, dpLeft, dpRight}) DoFloatDockClients(FPanels[P]);
  DestroyDockPanelAndSplitter();
  FDockPanelClass = nullptr;
  FDockSplitterClass = nullptr;
  if (auto* G = KxGlobalDockRegistry()) G->UnRegisterDockServer(this);
}

// Makes a collapsed panel and a hidden splitter for each side, then the custom panel if a handler
// asks for one. All are owned by the server, and the server asks to be told when one is freed so
// that no slot keeps a dead pointer.
void TKxDockServer::CreateDockPanelAndSplitter() {
  struct TSide {
    const char* Panel;
    const char* Splitter;
    TAlign Align;
  };
  // The rows must stay in the order dpLeft, dpRight, dpTop, dpBottom: the row number is also the
  // index into FPanels and FSplitters, which the lookups by alignment read under those names.
  const TSide Sides[4] = {{"LeftDockPanel", "LeftSplitter", alLeft},
                          {"RightDockPanel", "RightSplitter", alRight},
                          {"TopDockPanel", "TopSplitter", alTop},
                          {"BottomDockPanel", "BottomSplitter", alBottom}};
  auto MakePanel = [&](TWinControl* Parent, const char* Name, TAlign Align) -> TKxDockPanel* {
    if (!FDockPanelClass) return nullptr;
    TKxDockPanel* P = FDockPanelClass(this);
    P->SetParent(Parent);
    P->SetName(Name);
    P->SetText("");
    P->SetAlign(Align);
    P->SetDockServer(this);
    P->ResetPosition();
    // A side panel starts with no height or no width. That zero area is what ShowDockPanel tests
    // for when the first form arrives.
    if (Align == alTop || Align == alBottom) P->SetHeight(0);
    else if (Align == alLeft || Align == alRight) P->SetWidth(0);
    KxDockSetDockSite(P, true);
    P->FreeNotification(this);
    return P;
  };
  for (int I = 0; I < 4; ++I) {
    FPanels[I] = MakePanel(FParentForm, Sides[I].Panel, Sides[I].Align);
    if (FDockSplitterClass) {
      TKxDockSplitter* S = FDockSplitterClass(this);
      S->SetParent(FParentForm);
      S->SetName(Sides[I].Splitter);
      S->SetVisible(false);
      S->SetAlign(Sides[I].Align);
      S->DockServer = this;
      S->FreeNotification(this);
      FSplitters[I] = S;
    }
  }
  FPanels[dpCustom] = nullptr;
  FSplitters[dpCustom] = nullptr;
  if (OnCustomPanel) {
    // The handler gets the form and alClient as a proposal and may change both. A null parent or
    // alNone means that no custom panel is made. It has no splitter, so its slot stays null.
    TWinControl* AParent = FParentForm;
    TAlign Align = alClient;
    OnCustomPanel(this, AParent, Align);
    if (AParent && Align != alNone) {
      FPanels[dpCustom] = MakePanel(AParent, "CustomDockPanel", Align);
      if (FPanels[dpCustom]) {
        FPanels[dpCustom]->IsCustom = true;
        if (auto* TP = dynamic_cast<TPanel*>(AParent)) FPanels[dpCustom]->SetColor(TP->GetColor());
      }
    }
  }
  // Attached only now, because a style chooses between height and width by the splitter's
  // alignment, which must be set by then.
  for (int I = 0; I < 5; ++I) FSplitterStyles[I]->SetSplitter(FSplitters[I]);
}

// Deleting a panel or splitter notifies this server, which would otherwise start the same work
// again; the flag stops that. Each slot is also emptied before its object is deleted, so nothing
// that runs meanwhile finds a half-destroyed one.
void TKxDockServer::DestroyDockPanelAndSplitter() {
  if (FDestroyingPanels) return;
  FDestroyingPanels = true;
  for (int I = 0; I < 5; ++I) {
    if (FSplitterStyles[I]) FSplitterStyles[I]->SetSplitter(nullptr);
    TKxDockSplitter* S = FSplitters[I];
    FSplitters[I] = nullptr;
    delete S;
    TKxDockPanel* P = FPanels[I];
    FPanels[I] = nullptr;
    delete P;
  }
  FDestroyingPanels = false;
}

// Goes backwards because a restored form leaves the list. A form without a dock client, or one
// whose client may not float, stays in the panel.
void TKxDockServer::DoFloatDockClients(TKxDockPanel* Panel) {
  if (Designing() || !Panel) return;
  for (Integer I = Panel->DockClientCount() - 1; I >= 0; --I)
    if (auto* C = ClientOfForm(Panel->DockClients(I))) C->RestoreChild();
}

void TKxDockServer::SideOff(TAlign Align) {
  if (Align == alClient) return;
  DoFloatDockClients(DockPanelWithAlign(Align));
}

void TKxDockServer::WindowProc(TMessage& Message) {
  // A style that returns true has dealt with the message: neither the form nor any handler hooked
  // before this server sees it.
  if (FDockStyle && FDockStyle->DockServerWindowProc(this, Message)) return;
  PassOn(Message);
}

// Panels and splitters work as one set, so when something else frees one of them the whole set
// goes. The slot is emptied first, or DestroyDockPanelAndSplitter would delete the same object
// again.
void TKxDockServer::Notification(TComponent* AComponent, TOperation Operation) {
  TKxDockBaseControl::Notification(AComponent, Operation);
  if (Operation != opRemove || FDestroyingPanels) return;
  for (int I = 0; I < 5; ++I) {
    if (AComponent == FPanels[I]) {
      FPanels[I] = nullptr;
      // The forms in the other panels float instead of going with them (when
      // the server's form is being freed its windows are gone already, and
      // the forms are only set free).
      if (FormAlive())
        for (TKxDockPanel* P : FPanels) DoFloatDockClients(P);
      DestroyDockPanelAndSplitter();
      return;
    }
    if (AComponent == FSplitters[I]) {
      FSplitters[I] = nullptr;
      FSplitterStyles[I]->SetSplitter(nullptr);
      if (FormAlive())
        for (TKxDockPanel* P : FPanels) DoFloatDockClients(P);
      DestroyDockPanelAndSplitter();
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// TKxDockClient
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockClient, TKxDockBaseControl, &DefaultFactory<TKxDockClient>, {
  Published<TKxDockClient>(Rec)
      .Prop("LRDockWidth", &TKxDockClient::GetLRDockWidth, &TKxDockClient::SetLRDockWidth)
      .Default(100)
      .Prop("TBDockHeight", &TKxDockClient::GetTBDockHeight, &TKxDockClient::SetTBDockHeight)
      .Default(100)
      .Prop("NCPopupMenu", &TKxDockClient::GetNCPopupMenu, &TKxDockClient::SetNCPopupMenu)
      .Prop("DirectDrag", &TKxDockClient::GetDirectDrag, &TKxDockClient::SetDirectDrag)
      .Default(false)
      .Prop("ShowHint", &TKxDockClient::GetShowHint, &TKxDockClient::SetShowHint)
      .Default(true)
      .Prop("CanFloat", &TKxDockClient::GetCanFloat, &TKxDockClient::SetCanFloat)
      .Default(true)
      .Prop("DockLevel", &TKxDockClient::GetDockLevel, &TKxDockClient::SetDockLevel)
      .Default(0)
      .Prop("EnableCloseButton", &TKxDockClient::GetEnableCloseButton, &TKxDockClient::SetEnableCloseButton)
      .Default(true)
      .Prop("EnableDock", &TKxDockClient::GetEnableDock, &TKxDockClient::SetEnableDock)
      .Default(true)
      .Prop("LeftDock", &TKxDockClient::GetLeftDock, &TKxDockClient::SetLeftDock)
      .Default(true)
      .Prop("TopDock", &TKxDockClient::GetTopDock, &TKxDockClient::SetTopDock)
      .Default(true)
      .Prop("RightDock", &TKxDockClient::GetRightDock, &TKxDockClient::SetRightDock)
      .Default(true)
      .Prop("BottomDock", &TKxDockClient::GetBottomDock, &TKxDockClient::SetBottomDock)
      .Default(true)
      .Prop("EachOtherDock", &TKxDockClient::GetEachOtherDock, &TKxDockClient::SetEachOtherDock)
      .Default(true)
      .Prop("CustomDock", &TKxDockClient::GetCustomDock, &TKxDockClient::SetCustomDock)
      .Default(true)
      .Prop("DockStyle", &TKxDockClient::GetDockStyle, &TKxDockClient::SetDockStyle)
      .Prop("OnFormShow", &TKxDockClient::OnFormShow)
      .Prop("OnFormHide", &TKxDockClient::OnFormHide)
      .Prop("OnCheckIsDockable", &TKxDockClient::OnCheckIsDockable)
      .Prop("OnNCButtonDown", &TKxDockClient::OnNCButtonDown)
      .Prop("OnNCButtonUp", &TKxDockClient::OnNCButtonUp)
      .Prop("OnNCButtonDblClk", &TKxDockClient::OnNCButtonDblClk)
      .Prop("OnNCMouseMove", &TKxDockClient::OnNCMouseMove)
      .Prop("OnPaintDockGrabber", &TKxDockClient::OnPaintDockGrabber)
      .Prop("OnPaintDockSplitter", &TKxDockClient::OnPaintDockSplitter)
      .Prop("OnFormShowHint", &TKxDockClient::OnFormShowHint)
      .Prop("OnTabHostFormCreated", &TKxDockClient::OnTabHostFormCreated);
})

TKxDockClient::TKxDockClient(TComponent* AOwner) : TKxDockBaseControl(AOwner) {
  // Prepares the form to be dragged for docking and to accept other forms. The first client made
  // becomes the global one, so that code such as ShowDockPanel, which stops without a global
  // client, has one before any caption is pressed.
  ParentVisible = FParentForm->Visible();
  FParentForm->SetDragKind(dkDock);
  FParentForm->SetDragMode(dmAutomatic);
  FParentForm->SetUseDockManager(false);
  KxDockSetDockSite(FParentForm, true);
  FParentForm->SetLRDockWidth(100);
  FParentForm->SetTBDockHeight(100);
  if (!KxGlobalDockClient) KxGlobalDockClient = this;
}

TKxDockClient::~TKxDockClient() {
  // Unlinked here, while the client's own removal still runs.
  SetDockStyle(nullptr);
  if (FormAlive()) {
    KxDockSetDockSite(FParentForm, false);
    FParentForm->SetDragKind(dkDrag);
    FParentForm->SetDragMode(dmManual);
  }
  SetLastDockSite(nullptr);
  // The global pointer is cleared if it names this client, so the code that tests it for null does
  // not reach a freed object.
  if (KxGlobalDockClient == static_cast<IKxDockClient*>(this)) KxGlobalDockClient = nullptr;
}

void TKxDockClient::Notification(TComponent* AComponent, TOperation Operation) {
  TKxDockBaseControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FLastDockSite) FLastDockSite = nullptr;
  if (AComponent == FNCPopupMenu) FNCPopupMenu = nullptr;
}

void TKxDockClient::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TKxDockClient*>(Source)) {
    ConjoinPanelClass = S->ConjoinPanelClass;
    TabDockClass = S->TabDockClass;
    ParentVisible = S->ParentVisible;
    SetNCPopupMenu(S->FNCPopupMenu);
    FDirectDrag = S->FDirectDrag;
    FShowHint = S->FShowHint;
    FCanFloat = S->FCanFloat;
    FDockLevel = S->FDockLevel;
    FCustomDock = S->FCustomDock;
    // Set before the base Assign, so the switches copied there are put to the new style, and the
    // base's own SetDockStyle at the end finds nothing to change.
    SetDockStyle(S->FDockStyle);
  }
  TKxDockBaseControl::Assign(Source);
}

// The site is watched while it is remembered; when it is freed, Notification sets the field to
// null and RestoreClient no longer tries to go back there.
void TKxDockClient::SetLastDockSite(TWinControl* Value) {
  if (Value == FLastDockSite) return;
  if (FLastDockSite) FLastDockSite->RemoveFreeNotification(this);
  FLastDockSite = Value;
  if (FLastDockSite) FLastDockSite->FreeNotification(this);
}

void TKxDockClient::SetNCPopupMenu(TPopupMenu* V) {
  if (V == FNCPopupMenu) return;
  if (FNCPopupMenu) FNCPopupMenu->RemoveFreeNotification(this);
  FNCPopupMenu = V;
  if (V) V->FreeNotification(this);
}

void TKxDockClient::SetDockLevel(Integer V) {
  if (V == FDockLevel) return;
  // A docked form leaves its site for a new level; a floating one only
  // stores it.
  if (FParentForm->HostDockSite()) DoFloatForm(FParentForm);
  FDockLevel = V;
}

// The style may refuse the change, so the value is compared afterwards instead of trusting V. The
// drag kind follows the switch: with dkDrag, CaptionPress no longer starts a docking drag.
void TKxDockClient::SetEnableDock(bool V) {
  const bool Was = FEnableDock;
  TKxDockBaseControl::SetEnableDock(V);
  if (FEnableDock != Was) FParentForm->SetDragKind(FEnableDock ? dkDock : dkDrag);
}

// Sends the form away only if it is docked in the place being switched off. With alLeft a form in
// the left panel leaves and one in the right panel stays; with alClient a form leaves any site
// that is not a side panel, such as a host shared with other forms.
void TKxDockClient::SideOff(TAlign Align) {
  TWinControl* Site = FParentForm->HostDockSite();
  if (!Site) return;
  if (Align == alClient) {
    if (!dynamic_cast<TKxDockPanel*>(Site)) RestoreChild();
    return;
  }
  if (auto* P = dynamic_cast<TKxDockPanel*>(Site); P && P->GetAlign() == Align) RestoreChild();
}

void TKxDockClient::AddDockStyle(TKxDockBasicStyle* Style) {
  if (auto* G = KxGlobalDockRegistry()) G->RegisterDockClient(this);
  ConjoinPanelClass = Style->ConjoinPanelClass ? Style->ConjoinPanelClass : DefaultConjoinPanelClass;
  TabDockClass = Style->TabDockClass ? Style->TabDockClass : DefaultTabDockClass;
}

// The form floats first, while the style is still linked and the client still registered; after
// that its host classes are cleared.
void TKxDockClient::RemoveDockStyle(TKxDockBasicStyle*) {
  if (FormAlive() && FParentForm->HostDockSite()) RestoreChild();
  ConjoinPanelClass = nullptr;
  TabDockClass = nullptr;
  if (auto* G = KxGlobalDockRegistry()) G->UnRegisterDockClient(this);
}

Integer TKxDockClient::GetDockState() { return FDockStyle ? FDockStyle->GetDockState(this) : 0; }

void TKxDockClient::RestoreChild() {
  if (FDockStyle) FDockStyle->RestoreClient(this);
}

void TKxDockClient::ShowParentForm() { ShowDockForm(FParentForm); }

void TKxDockClient::HideParentForm() { HideDockForm(FParentForm); }

// Climbs from the form to its tab sheet, then the page control and then the host. A step of
// another class gives null, so a docked form outside a tab host has no result; a floating form is
// turned away at the start.
TKxDockTabHostForm* TKxDockClient::FindTabHostForm() {
  if (GetDockState() != 1) return nullptr;
  auto* Sheet = dynamic_cast<TKxDockTabSheet*>(FParentForm->Parent());
  auto* Pages = Sheet ? dynamic_cast<TKxDockPageControl*>(Sheet->Parent()) : nullptr;
  return Pages ? dynamic_cast<TKxDockTabHostForm*>(Pages->Parent()) : nullptr;
}

// OnFormShow runs before ParentVisible changes, so the handler still sees the old value.
// MakeHideEvent does it the other way round: its handler already sees false.
void TKxDockClient::MakeShowEvent() {
  if (!FParentForm->Visible()) return;
  if (OnFormShow) OnFormShow(this);
  ParentVisible = true;
}

void TKxDockClient::MakeHideEvent() {
  ParentVisible = false;
  if (OnFormHide) OnFormHide(this);
}

void TKxDockClient::DoNCButtonDown(TWMNCHitMessage& Msg, TMouseButton Button, TKxDockMouseStation Station) {
  if (OnNCButtonDown) OnNCButtonDown(this, Button, Msg.XCursor, Msg.YCursor, Msg.HitTest, Station);
}

void TKxDockClient::DoNCButtonUp(TWMNCHitMessage& Msg, TMouseButton Button, TKxDockMouseStation Station) {
  if (OnNCButtonUp) OnNCButtonUp(this, Button, Msg.XCursor, Msg.YCursor, Msg.HitTest, Station);
  // The menu opens on the release of the right button, after the event handler has run. The
  // position is the screen point carried by the message.
  if (Button == mbRight) DoMenuPopup(Msg.XCursor, Msg.YCursor);
}

void TKxDockClient::DoNCButtonDblClk(TWMNCHitMessage& Msg, TMouseButton Button, TKxDockMouseStation Station) {
  if (OnNCButtonDblClk) OnNCButtonDblClk(this, Button, Msg.XCursor, Msg.YCursor, Msg.HitTest, Station);
}

void TKxDockClient::DoNCMouseMove(TWMNCHitMessage& Msg, TKxDockMouseStation Station) {
  if (OnNCMouseMove) OnNCMouseMove(this, Msg.XCursor, Msg.YCursor, Msg.HitTest, Station);
}

void TKxDockClient::DoMenuPopup(Integer X, Integer Y) {
  if (!FNCPopupMenu) return;
  // Tells the menu which form it was opened for, so one menu can serve several clients.
  FNCPopupMenu->SetPopupComponent(FParentForm);
  FNCPopupMenu->Popup(X, Y);
}

void TKxDockClient::DoFormShowHint(Integer HTFlag, String& HintStr, bool& CanShow) {
  if (OnFormShowHint) OnFormShowHint(HTFlag, HintStr, CanShow);
}

void TKxDockClient::FormStartDock(TKxDockDragDockObject*& Source) {
  if (FDockStyle) FDockStyle->FormStartDock(this, Source);
}

void TKxDockClient::FormGetSiteInfo(TKxDockDragDockObject* Source, TControl* Client, TRect& InfluenceRect,
                                    TPoint MousePos, bool& CanDock) {
  // The form's window, less 4 pixels on each side, is the area that reacts to a dragged form: 100,
  // 100, 400, 300 becomes 104, 104, 396, 296. The style may change it further; without a style the
  // form takes nothing.
  GetWindowRect(FParentForm->Handle(), InfluenceRect);
  InfluenceRect = TRect(InfluenceRect.Left + 4, InfluenceRect.Top + 4, InfluenceRect.Right - 4,
                        InfluenceRect.Bottom - 4);
  if (FDockStyle) FDockStyle->FormGetSiteInfo(this, Source, Client, InfluenceRect, MousePos, CanDock);
  else CanDock = false;
}

// The preview rectangle is positioned first, even for a drop that is then refused; without a style
// every drop is.
void TKxDockClient::FormDockOver(TKxDockDragDockObject* Source, Integer X, Integer Y, TDragState State,
                                 bool& Accept) {
  FormPositionDockRect(Source);
  if (FDockStyle) FDockStyle->FormDockOver(this, Source, X, Y, State, Accept);
  else Accept = false;
}

void TKxDockClient::FormPositionDockRect(TKxDockDragDockObject* Source) {
  if (FDockStyle) FDockStyle->FormPositionDockRect(this, Source);
}

void TKxDockClient::FormGetDockEdge(TKxDockDragDockObject* Source, TPoint MousePos, TAlign& DropAlign) {
  if (FDockStyle) FDockStyle->FormGetDockEdge(this, Source, MousePos, DropAlign);
  else DropAlign = alNone;
}

void TKxDockClient::FormDockDrop(TKxDockDragDockObject* Source, Integer X, Integer Y) {
  if (FDockStyle) FDockStyle->FormDockDrop(this, Source, X, Y);
}

void TKxDockClient::FormEndDock(TControl*, Integer, Integer) {}

void TKxDockClient::CheckIsDockable(TCustomForm* DockForm, bool& CanDock) {
  // CanDock goes to the handler by reference, so without a handler the caller's value stands. The
  // two null arguments mean that only a form is being asked about here.
  if (OnCheckIsDockable) OnCheckIsDockable(this, dynamic_cast<TForm*>(DockForm), nullptr, nullptr, CanDock);
}

// Handles caHide alone; the other actions go straight on. The form's own OnClose handler is called
// last, when HideDockForm has already run, and can still change the action.
void TKxDockClient::DoFormOnClose(TObject* Sender, TCloseAction& Action) {
  if (Action == caHide && FDockStyle) {
    HideDockForm(FParentForm);
    ParentVisible = true;
  }
  TKxDockBaseControl::DoFormOnClose(Sender, Action);
}

// Answers a press on the caption with a docking drag. Result 1 tells WindowProc that the press is
// used up; 0 lets it pass on, which happens off the caption, with another drag kind, at design
// time or when the form is minimized. The client becomes the global one before those tests, so any
// press on the form's frame selects it.
void TKxDockClient::CaptionPress(TMessage& Message) {
  auto& Msg = reinterpret_cast<TWMNCHitMessage&>(Message);
  DoNCButtonDown(Msg, mbLeft, msFloat);
  KxGlobalDockClient = this;
  Message.Result = 0;
  if (Msg.HitTest != HTCAPTION || FParentForm->GetDragKind() != dkDock || Designing() ||
      IsIconic(FParentForm->Handle()))
    return;
  // Moves and resizes nothing, but without SWP_NOACTIVATE it activates the window, and the drag
  // below starts only for an active form.
  SetWindowPos(FParentForm->Handle(), 0, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER);
  // The press is kept from the form's window procedure, so a matching release is posted at the
  // same point.
  PostMessage(FParentForm->Handle(), WM_NCLBUTTONUP, Message.WParam, Message.LParam);
  if (FParentForm->Active() && KxGlobalDockManager)
    KxGlobalDockManager->BeginDrag(FParentForm, FDirectDrag, FDirectDrag ? 1 : -1);
  Message.Result = 1;
}

// The style sees the message first and can end it there. After that the mouse messages of the
// form's frame become events with the station msFloat, and the message goes on to the procedure
// hooked before, except for a caption press that was used up and a right press on a client with a
// popup menu.
void TKxDockClient::WindowProc(TMessage& Message) {
  if (FDockStyle && FDockStyle->DockClientWindowProc(this, Message)) return;
  if (Designing()) {
    PassOn(Message);
    return;
  }
  // The hit message is read from the same memory as Message: the hit test lies in WParam and the
  // cursor in LParam. Its fields mean something only for the mouse messages listed below.
  auto& Hit = reinterpret_cast<TWMNCHitMessage&>(Message);
  switch (Message.Msg) {
    case WM_NCMOUSEMOVE: DoNCMouseMove(Hit, msFloat); break;
    case WM_NCLBUTTONDOWN:
      CaptionPress(Message);
      if (Message.Result == 1) return;
      break;
    case WM_NCLBUTTONUP: DoNCButtonUp(Hit, mbLeft, msFloat); break;
    case WM_NCLBUTTONDBLCLK: DoNCButtonDblClk(Hit, mbLeft, msFloat); break;
    case WM_NCRBUTTONDOWN:
      DoNCButtonDown(Hit, mbRight, msFloat);
      if (FNCPopupMenu) return;
      break;
    case WM_NCRBUTTONUP: DoNCButtonUp(Hit, mbRight, msFloat); break;
    case WM_NCRBUTTONDBLCLK: DoNCButtonDblClk(Hit, mbRight, msFloat); break;
    case WM_NCMBUTTONDOWN: DoNCButtonDown(Hit, mbMiddle, msFloat); break;
    case WM_NCMBUTTONUP: DoNCButtonUp(Hit, mbMiddle, msFloat); break;
    case WM_NCMBUTTONDBLCLK: DoNCButtonDblClk(Hit, mbMiddle, msFloat); break;
    default: break;
  }
  // Passed on before the caption is dealt with, so the form already has its new text when the host
  // reads it. The form may also have been freed meanwhile, hence the FormAlive test that follows.
  PassOn(Message);
  // Host captions follow the captions of their forms.
  if (Message.Msg == WM_SETTEXT && FormAlive())
    if (auto* Site = dynamic_cast<TKxDockCustomControl*>(FParentForm->HostDockSite())) Site->UpdateCaption(nullptr);
}

// ---------------------------------------------------------------------------
// TKxGlobalDockManager
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxGlobalDockManager, TKxDockManager, nullptr, (void)0)

TForm* TKxGlobalDockManager::FindDockServerForm(const String& Name) const {
  for (auto* S : FServers)
    if (S->ParentForm() && S->ParentForm()->GetName() == Name) return S->ParentForm();
  return nullptr;
}

TForm* TKxGlobalDockManager::FindDockClientForm(const String& Name) const {
  for (auto* C : FClients)
    if (C->ParentForm() && static_cast<TForm*>(C->ParentForm())->GetName() == Name)
      return static_cast<TForm*>(C->ParentForm());
  return nullptr;
}

// Servers are searched first, so if a server's form and a client's form share a name, the server's
// form is returned. An unknown name gives null.
TForm* TKxGlobalDockManager::FindDockControlForm(const String& Name) const {
  if (TForm* F = FindDockServerForm(Name)) return F;
  return FindDockClientForm(Name);
}

namespace {

IKxDockClient* FindClient(TControl* Control) { return ClientOfForm(Control); }

// Lists the owner forms of all registered servers or clients, in the order of the registry.
// Without a global manager the list is empty, so callers need no test of their own.
std::vector<TCustomForm*> RegisteredForms(bool Servers) {
  std::vector<TCustomForm*> R;
  auto* G = KxGlobalDockRegistry();
  if (!G) return R;
  if (Servers)
    for (Integer I = 0; I < G->GetDockServerCount(); ++I) R.push_back(G->GetDockServer(I)->ParentForm());
  else
    for (Integer I = 0; I < G->GetDockClientCount(); ++I)
      R.push_back(static_cast<TForm*>(G->GetDockClient(I)->ParentForm()));
  return R;
}

// The unit's start-up makes the global dock manager and installs the
// lookups; its end frees the manager.
struct TDockUnit {
  // Runs while the program's static objects are built, where an exception that escaped would end
  // the program. A failure is therefore caught and leaves the manager null, which the users of
  // KxGlobalDockRegistry test for. A manager already present is deleted first, so there is one at
  // most.
  TDockUnit() {
    KxFindDockClient = &FindClient;
    KxDockRegisteredForms = &RegisteredForms;
    delete KxGlobalDockManager;
    KxGlobalDockManager = nullptr;
    try {
      KxGlobalDockManager = new TKxGlobalDockManager;
    } catch (...) {
      KxGlobalDockManager = nullptr;
    }
  }
  ~TDockUnit() {
    // The pointer is set to null after the delete, so components destroyed later in the shutdown
    // find no registry instead of a freed one.
    delete KxGlobalDockManager;
    KxGlobalDockManager = nullptr;
  }
} DockUnit;

}  // namespace

}  // namespace kx
