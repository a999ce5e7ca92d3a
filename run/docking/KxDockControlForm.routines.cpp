// Free routines of the dock components.
#include "KxDockControlForm.routines.h"

#include "KxDockControlForm.hosts.h"
#include "KxDockSupportProc.h"
#include "KxDockVSNetStyle.h"

namespace kx {

namespace {
// Nesting depth of the loading bracket. The lock taken by the outermost BeginDockLoading stays
// until the count is back at 0.
Integer GLoadCount = 0;
}

// Null also when the dock component found on the form is a server, because the cast then fails.
TKxDockClient* FindDockClient(TControl* Client) { return dynamic_cast<TKxDockClient*>(KxFindDockBaseControl(Client)); }

TKxDockServer* FindDockServer(TControl* Client) { return dynamic_cast<TKxDockServer*>(KxFindDockBaseControl(Client)); }

// The answer comes in two stages: the dock switches of both sides, then a comparison of style
// class names. A dock panel with a server asks that server's switches, and any other site asks the
// each-other switch of the form around it.
bool IsDockable(TWinControl* Sender, TControl* Client, TControl*, TAlign) {
  TKxDockClient* C = FindDockClient(Client);
  if (!C || !C->GetEnableDock()) return false;
  TKxDockBasicStyle* SiteStyle = nullptr;
  if (auto* P = dynamic_cast<TKxDockPanel*>(Sender); P && P->DockServer()) {
    TKxDockServer* S = P->DockServer();
    if (!S->GetEnableDock()) return false;
    bool Side = false;
    switch (P->GetAlign()) {
      case alLeft: Side = S->GetLeftDock() && C->GetLeftDock(); break;
      case alTop: Side = S->GetTopDock() && C->GetTopDock(); break;
      case alRight: Side = S->GetRightDock() && C->GetRightDock(); break;
      case alBottom: Side = S->GetBottomDock() && C->GetBottomDock(); break;
      default: break;
    }
    // A custom panel may have an alignment that the switch above refused or does not know, so it
    // gets a second chance here, decided by the client's custom switch alone.
    if (!Side && P->IsCustom && S->DockPanel(dpCustom) == P && C->GetCustomDock()) Side = true;
    if (!Side) return false;
    SiteStyle = S->GetDockStyle();
  } else {
    if (!C->GetEachOtherDock()) return false;
    TWinControl* Parent = Sender ? Sender->Parent() : nullptr;
    // A site with no parent (a floating form) answers with the dragged
    // form's own switch.
    if (Sender && !Parent) return true;
    // A host never takes a form it already holds.
    if (auto* Host = dynamic_cast<TKxDockableForm*>(Parent))
      if (TWinControl* Site = Host->GetDockableControl())
        for (Integer I = 0; I < Site->DockClientCount(); ++I)
          if (Site->DockClients(I) == Client) return false;
    // With a null Sender the client stands in for the site, so its style is compared with itself
    // and the answer is true.
    TKxDockClient* D = Sender ? FindDockClient(Parent) : C;
    // A site whose form has no dock client belongs to no style: the styles
    // are compared as missing.
    if (D && !D->GetEachOtherDock()) return false;
    SiteStyle = D ? D->GetDockStyle() : nullptr;
  }
  // The names must match exactly, so a style derived from the other one does not count as the
  // same. Two missing styles both give an empty name and do match.
  const String A = SiteStyle ? SiteStyle->ClassName() : String();
  const String B = C->GetDockStyle() ? C->GetDockStyle()->ClassName() : String();
  return A == B;
}

// The client area is cut into fifths. The left and right strips run the full height and so own the
// corners. For a 500 by 300 client Q is 100 and P is 60: point (50, 10) is alLeft with the
// rectangle 0,0,250,300, while (250, 150) is alClient with 100,60,400,240. A point outside gives
// alNone and leaves ARect untouched.
TAlign ComputeDockingRect(TControl* AControl, TRect& ARect, const TPoint& MousePos) {
  if (!AControl) return alNone;
  const Integer W = AControl->ClientWidth(), H = AControl->ClientHeight();
  const Integer Q = W / 5, P = H / 5;
  auto In = [&](Integer L, Integer T, Integer R, Integer B) {
    return MousePos.X >= L && MousePos.X < R && MousePos.Y >= T && MousePos.Y < B;
  };
  TAlign Region = alNone;
  TRect R;
  if (In(0, 0, Q, H)) Region = alLeft, R = TRect(0, 0, W / 2, H);
  else if (In(Q, 0, Q * 4, P)) Region = alTop, R = TRect(0, 0, W, H / 2);
  else if (In(Q * 4, 0, W, H)) Region = alRight, R = TRect(W / 2, 0, W, H);
  else if (In(Q, P * 4, Q * 4, H)) Region = alBottom, R = TRect(0, H / 2, W, H);
  else if (In(Q, P, Q * 4, P * 4)) Region = alClient, R = TRect(Q, P, Q * 4, P * 4);
  if (Region == alNone) return alNone;
  const TPoint TL = AControl->ClientToScreen(TPoint(R.Left, R.Top));
  const TPoint BR = AControl->ClientToScreen(TPoint(R.Right, R.Bottom));
  ARect = TRect(TL.X, TL.Y, BR.X, BR.Y);
  return Region;
}

// Adds up the thickness of the visible controls aligned to one side, leaving out splitters and
// dock panels. Two alTop bars 30 and 25 high give 55.
Integer GetClientAlignControlArea(TWinControl* AControl, TAlign Align, TControl* Exclude) {
  if (!AControl) return 0;
  Integer Sum = 0;
  for (Integer I = 0; I < AControl->ControlCount(); ++I) {
    TControl* C = AControl->Controls(I);
    if (C == Exclude || !C->Visible() || C->GetAlign() != Align) continue;
    if (dynamic_cast<TKxDockSplitter*>(C) || dynamic_cast<TKxDockPanel*>(C)) continue;
    Sum += (Align == alLeft || Align == alRight) ? C->Width() : C->Height();
  }
  return Sum;
}

String DockStateStr(Integer DockState) {
  switch (DockState) {
    case 0: return "Unknown";
    case 1: return "Docking";
    case 2: return "Floating";
    default: return IntToStr(DockState);
  }
}

namespace {

// Makes F visible: a host shows its other forms' events, a client form
// through its style (and takes the focus where its server lets it).
void ShowStep(TControl* Child, TWinControl* F) {
  // Child is the docked form being shown inside host F. Without a Child, a host falls through to
  // the second branch and is shown by its own style like a plain client form.
  if (auto* H = dynamic_cast<TKxDockableForm*>(F); H && Child) {
    if (TWinControl* Site = H->GetDockableControl())
      for (Integer I = 0; I < Site->DockClientCount(); ++I)
        if (Site->DockClients(I) != Child) MakeDockClientEvent(Site->DockClients(I), true);
    if (auto* S = dynamic_cast<TKxDockCustomControl*>(Child->HostDockSite())) S->UpdateCaption(nullptr);
  } else if (TKxDockClient* C = FindDockClient(F); C && C->GetDockStyle()) {
    C->GetDockStyle()->ShowDockForm(C);
    // The server is looked up on the outermost form, since F may sit several hosts deep. Where
    // that form has no server, nothing holds the focus back.
    TCustomForm* Top = ::vcl::GetParentForm(F);
    TKxDockServer* S = Top ? FindDockServer(Top) : nullptr;
    if (F->CanFocus() && !F->Focused() && (!S || S->GetAutoFocusDockedForm())) F->SetFocus();
  }
  if (!F->Parent() && F->HandleAllocated()) SetForegroundWindow(F->Handle());
}

// Climbs out of tab hosts: the form's page is made active, its host is shown, and the step repeats
// while that host is itself a tab page. Returns the outermost tab host reached, or F unchanged
// when it is on no tab page.
TWinControl* TabStep(TWinControl* F) {
  auto* PC = dynamic_cast<TKxDockTabPageControl*>(F->HostDockSite());
  if (!PC) return F;
  ShowStep(nullptr, F);
  if (auto* Sheet = dynamic_cast<TKxDockTabSheet*>(F->Parent())) PC->SetActivePage(Sheet);
  TWinControl* H = PC->Parent();
  if (!H) return F;
  ShowStep(F, H);
  if (dynamic_cast<TKxDockTabPageControl*>(H->HostDockSite())) return TabStep(H);
  ShowStep(nullptr, H);
  return H;
}

// Does the same for conjoin hosts. A dock panel ends the climb, because PanelStep deals with it.
TWinControl* ConjoinStep(TWinControl* F) {
  TWinControl* Site = F->HostDockSite();
  if (!Site || dynamic_cast<TKxDockPanel*>(Site)) return F;
  ShowStep(nullptr, F);
  TWinControl* H = Site->Parent();
  if (!H) return F;
  ShowStep(F, H);
  if (dynamic_cast<TKxDockConjoinPanel*>(H->HostDockSite())) return ConjoinStep(H);
  ShowStep(nullptr, H);
  return H;
}

// Opens the side panel that holds F. The null result tells DoShowDockForm that the climb is
// finished.
TWinControl* PanelStep(TWinControl* F) {
  auto* P = dynamic_cast<TKxDockPanel*>(F->HostDockSite());
  if (!P) return F;
  ShowStep(nullptr, F);
  P->ShowDockPanel(true, F, sdfDockPanel);
  return nullptr;
}

// The contents of a visible host are hidden before the host itself, each through its own style.
// MDI children are left as they are.
void HideStep(TControl* F) {
  if (auto* H = dynamic_cast<TKxDockableForm*>(F); H && H->Visible())
    if (TWinControl* Site = H->GetDockableControl())
      for (Integer I = 0; I < Site->DockClientCount(); ++I) HideStep(Site->DockClients(I));
  auto* Form = dynamic_cast<TCustomForm*>(F);
  if (!Form || Form->GetFormStyle() == fsMDIChild) return;
  if (TKxDockClient* C = FindDockClient(Form); C && C->GetDockStyle()) C->GetDockStyle()->HideDockForm(C);
}

// A site left without a visible form collapses, and so do the hosts that
// hold it.
void Collapse(TControl* F) {
  // Relies on the form being hidden already, as the visible clients are counted here. An empty
  // side panel closes and ends the climb; an empty host is hidden and its own site is checked
  // next.
  TWinControl* Site = F->HostDockSite();
  if (!Site || Site->VisibleDockClientCount() > 0) return;
  if (auto* P = dynamic_cast<TKxDockPanel*>(Site)) {
    P->ShowDockPanel(false, nullptr, sdfClient);
    return;
  }
  auto* Holder = dynamic_cast<TCustomForm*>(Site->Parent());
  if (!Holder) return;
  if (TKxDockClient* C = FindDockClient(Holder); C && C->GetDockStyle()) C->GetDockStyle()->HideDockForm(C);
  Collapse(Holder);
}

}  // namespace

// Each pass climbs through tab hosts, then conjoin hosts, then a side panel, and the loop stops
// once a pass changes nothing. A form in a conjoin host that is a page of a tab host in a side
// panel needs two passes: the first ends at the conjoin host, the second reaches the tab host and
// opens the panel.
void TKxDockBasicStyle::DoShowDockForm(TWinControl* Form) {
  TWinControl* W = Form;
  if (!W) return;
  // A floating form without a parent never enters the loop, so it has to be shown here.
  if (!W->HostDockSite()) ShowStep(nullptr, W);
  while (W && W->Parent()) {
    TWinControl* Next = PanelStep(ConjoinStep(TabStep(W)));
    if (Next == W) break;
    W = Next;
  }
}

// Hiding must come before Collapse, which counts the forms still visible. The site's caption is
// refreshed last, with this form excluded.
void TKxDockBasicStyle::DoHideDockForm(TWinControl* Form) {
  if (!Form) return;
  HideStep(Form);
  Collapse(Form);
  if (auto* S = dynamic_cast<TKxDockCustomControl*>(Form->HostDockSite())) S->UpdateCaption(Form);
}

// A docked form can be visible itself while something around it is closed, so the holders are
// asked in turn up to the top. A side panel of 0 by 400 has no area and counts as closed.
bool TKxDockBasicStyle::GetDockFormVisible(TKxDockClient* Client) {
  TControl* F = Client ? Client->ParentForm() : nullptr;
  if (!F) return true;
  if (!F->Visible()) return false;
  TWinControl* Site = F->HostDockSite();
  if (!Site) return true;
  if (auto* P = dynamic_cast<TKxDockPanel*>(Site)) return P->Width() * P->Height() > 0;
  TWinControl* Holder = Site->Parent();
  return Holder ? GetFormVisible(Holder) : true;
}

void ShowDockForm(TWinControl* DockWindow) {
  TKxDockClient* C = FindDockClient(DockWindow);
  if (C && C->GetDockStyle()) C->GetDockStyle()->DoShowDockForm(DockWindow);
}

void HideDockForm(TWinControl* DockWindow) {
  TKxDockClient* C = FindDockClient(DockWindow);
  if (C && C->GetDockStyle()) C->GetDockStyle()->DoHideDockForm(DockWindow);
}

// A window without a dock client or style counts as visible, whatever its own state.
bool GetFormVisible(TWinControl* DockWindow) {
  TKxDockClient* C = FindDockClient(DockWindow);
  return !C || !C->GetDockStyle() || C->GetDockStyle()->GetDockFormVisible(C);
}

// Records the last side panel and the screen position a form leaves from. A move from one side
// panel straight to another returns early and keeps the older record.
void ResetDockClient(TKxDockClient* DockClient, TControl* NewTarget) {
  if (!DockClient) return;
  TControl* F = DockClient->ParentForm();
  if (!F || F->ComponentState().Contains(csDestroying)) return;
  TWinControl* Site = F->HostDockSite();
  if (dynamic_cast<TKxDockPanel*>(Site) && dynamic_cast<TKxDockPanel*>(NewTarget)) return;
  auto* Last = dynamic_cast<TKxDockPanel*>(DockClient->LastDockSite());
  // Reached when the form goes into a different side panel after a stay outside them. The tree of
  // the remembered panel then drops the form, before the record is overwritten below.
  if (Last && Last != NewTarget && dynamic_cast<TKxDockPanel*>(NewTarget) && Last->UseDockManager() &&
      Last->GetKxDockManager())
    Last->GetKxDockManager()->RemoveControl(F);
  DockClient->SetLastDockSite(dynamic_cast<TKxDockPanel*>(Site));
  TPoint P(F->Left(), F->Top());
  // A docked form's position is relative to its site, while the record is kept in screen
  // coordinates.
  if (Site) P = Site->ClientToScreen(P);
  DockClient->UnDockLeft = P.X;
  DockClient->UnDockTop = P.Y;
}

bool KxDockMayReload(TWinControl* Site, TControl* Control) {
  auto* W = dynamic_cast<TWinControl*>(Control);
  return W && W != Site && !W->ContainsControl(Site);
}

// Calls may nest, and each needs its EndDockLoading. After two begins and one end the count is 1:
// the lock still holds and KxGlobalDockIsLoading still answers true.
void BeginDockLoading() {
  if (GLoadCount == 0) KxDockLockWindow(nullptr);
  ++GLoadCount;
  if (KxGlobalDockManager) KxGlobalDockManager->BeginLoad();
}

void EndDockLoading() {
  // An end without a beginning is ignored: the counter never drops below 0.
  if (GLoadCount == 0) return;
  // The count drops before EndLoad, so during the outermost EndLoad the loading flag already reads
  // false while the lock is still held.
  --GLoadCount;
  if (KxGlobalDockManager) KxGlobalDockManager->EndLoad();
  if (GLoadCount == 0) KxDockUnLockWindow();
}

bool KxGlobalDockIsLoading() { return GLoadCount > 0; }

}  // namespace kx

namespace kx {

// The Visible argument applies to Host alone. Forms docked in a visible host get the event that
// matches their site's visibility, and a host without a dock client passes nothing on.
void MakeDockClientEvent(TControl* Host, bool Visible) {
  TKxDockClient* C = FindDockClient(Host);
  if (!C) return;
  if (Visible)
    C->MakeShowEvent();
  else
    C->MakeHideEvent();
  if (auto* H = dynamic_cast<TKxDockableForm*>(Host); H && H->Visible())
    if (TWinControl* Site = H->GetDockableControl())
      for (Integer I = 0; I < Site->DockClientCount(); ++I) MakeDockClientEvent(Site->DockClients(I), Site->Visible());
}

void DoFloat(TControl* Sender, TControl* AControl) {
  if (!Sender || !AControl) return;
  // The offsets step from the client origin back to the frame's corner. With a border of 4 and a
  // caption of 19, D is 24; an undock size of 300 by 200 then spans (-7, -24) to (293, 176).
  const Integer B = KxDockGetSysBorderWidth();
  const Integer D = B + KxDockGetSysCaptionHeight() + 1;
  const TPoint TL = Sender->ClientToScreen(TPoint(-B - 3, -D));
  const TPoint BR = Sender->ClientToScreen(TPoint(AControl->GetUndockWidth() - B - 3, AControl->GetUndockHeight() - D));
  AControl->ManualFloat(TRect(TL.X, TL.Y, BR.X, BR.Y));
  // The float may not land on the requested corner, so the position is set again with the size it
  // ended up with.
  if (AControl->Left() != TL.X || AControl->Top() != TL.Y)
    AControl->SetBounds(TL.X, TL.Y, AControl->Width(), AControl->Height());
}

void DoFloatForm(TControl* DockForm) {
  if (!DockForm) return;
  if (auto* H = dynamic_cast<TKxDockableForm*>(DockForm)) {
    // Runs backwards and checks the index again, because floating one form can take others out of
    // the list.
    if (TWinControl* Site = H->GetDockableControl())
      for (Integer I = Site->DockClientCount() - 1; I >= 0; --I)
        if (I < Site->DockClientCount()) DoFloatForm(Site->DockClients(I));
    if (!H->Floating()) H->ManualDock(nullptr, nullptr, alNone);
    return;
  }
  if (auto* F = dynamic_cast<TCustomForm*>(DockForm)) {
    // A form with a dock server stays where it is; the forms in its four side panels float
    // instead.
    if (TKxDockServer* S = FindDockServer(F)) {
      for (TAlign A : {alTop, alBottom, alLeft, alRight}) {
        TKxDockPanel* P = S->DockPanelWithAlign(A);
        if (!P) continue;
        for (Integer I = P->DockClientCount() - 1; I >= 0; --I) DoFloatForm(P->DockClients(I));
        // The forms its auto-hide channel holds float too, taking their tabs.
        if (auto* V = dynamic_cast<TKxDockVSNETPanel*>(P); V && V->VSChannel && V->VSChannel->VSPopupPanel) {
          TKxDockVSPopupPanel* Popup = V->VSChannel->VSPopupPanel;
          for (Integer I = Popup->DockClientCount() - 1; I >= 0; --I)
            if (I < Popup->DockClientCount()) DoFloatForm(Popup->DockClients(I));
          V->VSChannel->RemoveAllBlock();
          V->VSChannel->HidePopupPanel(V->VSChannel->ActivePane);
          V->VSChannel->ResetPosition();
        }
      }
      return;
    }
  }
  // The last forms of a host leave it: the host floats its last one and
  // goes.
  if (TWinControl* Site = DockForm->HostDockSite())
    if (auto* H = dynamic_cast<TKxDockableForm*>(Site->Parent()); H && Site->DockClientCount() <= 2 &&
                                                                  H->HandleAllocated())
      PostMessage(H->WindowHandle(), WM_CLOSE);
  // The count above still includes this form, so 2 means one stays behind. WM_CLOSE is posted
  // rather than sent, which leaves the host to handle it from the message queue and not in the
  // middle of this float.
  if (!DockForm->Floating()) DockForm->ManualDock(nullptr, nullptr, alNone);
}

void DoFloatAllForm() {
  // The forms are gathered first because floating them can change the screen's list. Hosts are
  // skipped here: they empty as their forms leave, and FreeAllDockableForm then removes the empty
  // ones.
  std::vector<TCustomForm*> Forms;
  for (Integer I = 0; I < Screen->CustomFormCount(); ++I) {
    TCustomForm* F = Screen->CustomForms(I);
    if (dynamic_cast<TKxDockableForm*>(F)) continue;
    if (FindDockClient(F) || FindDockServer(F)) Forms.push_back(F);
  }
  for (TCustomForm* F : Forms) DoFloatForm(F);
  FreeAllDockableForm();
}

}  // namespace kx
