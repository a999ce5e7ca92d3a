// Conjoin and tab hosts, the basic style's drops of a form onto another
// form, and the public routines on hosts.
#include "KxDockControlForm.hosts.h"

#include <cstdio>

#include "KxDockControlForm.routines.h"
#include "KxDockSupportProc.h"
#include "KxDockVSNetStyle.h"
#include "vcl/Menus.h"

namespace kx {

namespace {

// Border styles a new host takes in its constructor. SetConjoinDockHostBorderStyle and
// SetTabDockHostBorderStyle change them later and also reach hosts that already float, so a value
// written here directly would touch new hosts alone.
TFormBorderStyle GConjoinBorder = bsSizeToolWin;
TFormBorderStyle GTabBorder = bsSizeToolWin;
bool GHotTrack = false;

// The popup menu of the tab page controls, let go when it is freed.
class TPopupHolder : public TComponent {
 public:
  TPopupHolder() : TComponent(nullptr) {}
  // Moves the free notification from the old menu to the new one. Null is a valid value and leaves
  // the page controls without a menu; setting the same menu again changes nothing.
  void Set(TPopupMenu* V) {
    if (V == Menu) return;
    if (Menu) Menu->RemoveFreeNotification(this);
    Menu = V;
    if (Menu) Menu->FreeNotification(this);
  }
  TPopupMenu* Menu = nullptr;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    // The constructor of every new tab page control reads Menu, so a freed menu has to be
    // forgotten here or the next host would get a dangling pointer.
    if (Operation == opRemove && AComponent == Menu) Menu = nullptr;
  }
};

TPopupHolder& PopupHolder() {
  // Made at first use and not deleted, so it is still there when menus or page controls go while
  // the program shuts down.
  static TPopupHolder* H = new TPopupHolder;
  return *H;
}

TKxDockConjoinPanel* MakeConjoinPanel(TComponent* Owner) { return new TKxDockConjoinPanel(Owner); }

TKxDockTabPageControl* MakeTabPageControl(TComponent* Owner) {
  auto* P = new TKxDockTabPageControl(Owner);
  // AfterConstruction fires the style link, which brings hot track and tab position in line with
  // the dock style. It is called here, after the constructor has finished, so that virtual calls
  // reach the finished object.
  P->AfterConstruction();
  return P;
}

// A host asks itself to close once the queue gets to it; a host on its way
// out is left alone.
void AskToClose(TKxDockableForm* Host) {
  // The close is posted, not sent, because callers stand in the middle of an undock or a free
  // notification of the host's own panel; closing at once could free objects still in use further
  // up the stack. A null host, or one without a window handle, gets no message.
  if (Host && Host->HandleAllocated() && !Host->ComponentState().Contains(csDestroying))
    PostMessage(Host->WindowHandle(), WM_CLOSE);
}

// Watching the forms docked in a host's site: a form freed while docked
// leaves without an undock, and the host then goes as it would after one
// (with one form left it floats that form, empty it frees itself).
void Watch(TComponent* Site, std::vector<TComponent*>& Docked, TControl* Client) {
  // A form is entered once however often it is docked again into the same site, so the single
  // erase in Unwatch is enough.
  if (std::find(Docked.begin(), Docked.end(), Client) != Docked.end()) return;
  Docked.push_back(Client);
  Client->FreeNotification(Site);
}
void Unwatch(TComponent* Site, std::vector<TComponent*>& Docked, TControl* Client) {
  auto I = std::find(Docked.begin(), Docked.end(), Client);
  // A form that is not on the list keeps its free notification as it is.
  if (I == Docked.end()) return;
  Docked.erase(I);
  Client->RemoveFreeNotification(Site);
}
// True when AComponent was a watched form (now forgotten).
bool FreedWhileDocked(std::vector<TComponent*>& Docked, TComponent* AComponent, TOperation Operation) {
  if (Operation != opRemove) return false;
  // The component is already being destroyed, so it is compared by address alone and its
  // notification is not withdrawn.
  auto I = std::find(Docked.begin(), Docked.end(), AComponent);
  if (I == Docked.end()) return false;
  Docked.erase(I);
  return true;
}

// A form leaving a host becomes a dock site again (hosts themselves never
// are while they hold forms).
void BecomesSite(TControl* Client) {
  if (auto* W = dynamic_cast<TWinControl*>(Client); W && !dynamic_cast<TKxDockableForm*>(W)) KxDockSetDockSite(W, true);
}

// A form docked into a host: no focus kept inside it, no site of its own;
// a stay-on-top form keeps its host on top.
void DockedIntoHost(TForm* Host, TControl* Control) {
  auto* F = dynamic_cast<TCustomForm*>(Control);
  // A control that is not a form has no active control or form style to adjust and is left as it
  // is.
  if (!F) return;
  if (Host) Host->SetActiveControl(nullptr);
  F->SetActiveControl(nullptr);
  KxDockSetDockSite(F, false);
  if (Host && F->GetFormStyle() == fsStayOnTop) Host->SetFormStyle(fsStayOnTop);
}

// The caption of a host as the captions of its visible forms, each followed
// by a blank; then the hosts that hold it follow.
void JoinCaptions(TWinControl* Site, TControl* Exclude) {
  // Exclude is the form on its way out: during an undock it still counts among the dock clients
  // and would otherwise stay in the caption. With visible forms "Output" and "Watch" the host
  // reads "Output Watch "; with "Watch" excluded it reads "Output ". A panel whose parent is no
  // host form changes nothing.
  auto* Host = dynamic_cast<TKxDockableForm*>(Site->Parent());
  if (!Host) return;
  String Caption;
  for (Integer I = 0; I < Site->DockClientCount(); ++I) {
    TControl* C = Site->DockClients(I);
    if (C == Exclude || !C->GetVisible()) continue;
    Caption += C->GetText() + RsDockStringSplitter;
  }
  Host->SetText(Caption);
  // A nested host has changed its text, and the site holding it builds its own caption from that
  // text. The call climbs one level at a time and ends at a host that is not docked in such a
  // control.
  if (auto* Up = dynamic_cast<TKxDockCustomControl*>(Host->HostDockSite())) Up->UpdateCaption(nullptr);
}

// Docks Control into Site, keeping the sizes it docks with elsewhere.
void DockKeepingSizes(TControl* Control, TWinControl* Site, TAlign Align) {
  // The sizes are read before the dock and written back after it, so whatever docking into the
  // host does to them does not last.
  const Integer LR = Control->GetLRDockWidth(), TB = Control->GetTBDockHeight();
  Control->ManualDock(Site, nullptr, Align);
  Control->SetLRDockWidth(LR);
  Control->SetTBDockHeight(TB);
}

// "Prefix_Name1_Name2_XXXXXXXX", unique among the application's components.
String HostName(const char* Prefix, TControl* C1, TControl* C2) {
  // The serial number goes up on every try, including names found taken, so the loop moves on to a
  // fresh name. The first conjoin host of Form1 and Form2 ends in "_Form1_Form2_00000001". Eight
  // hex digits and the closing zero fit easily in the 16 bytes.
  static unsigned Serial = 0;
  for (;;) {
    char Id[16];
    std::snprintf(Id, sizeof Id, "%08X", ++Serial);
    const String N = String(Prefix) + "_" + C1->GetName() + "_" + C2->GetName() + "_" + Id;
    if (!Application->FindComponent(N)) return N;
  }
}

void RequireControl(TControl* Control, const char* What) {
  if (!Control) throw EKxDockError(String(What) + " needs a control");
}

}  // namespace

TKxDockConjoinPanelClass DefaultConjoinPanelClass = &MakeConjoinPanel;
TKxDockTabClass DefaultTabDockClass = &MakeTabPageControl;

// ---------------------------------------------------------------------------
// TKxDockConjoinPanel
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockConjoinPanel, TKxDockCustomPanel, &DefaultFactory<TKxDockConjoinPanel>,
             Published<TKxDockConjoinPanel>(Rec)
                 .Redeclare("Align")
                 .Default(alClient)
                 .Redeclare("ParentFont")
                 .Default(false)
                 .Redeclare("DoubleBuffered")
                 .Default(true))

// The host that builds the panel makes itself its parent.
TKxDockConjoinPanel::TKxDockConjoinPanel(TComponent* AOwner) : TKxDockCustomPanel(AOwner) {
  // These values match the defaults declared for the published properties above. A property equal
  // to its declared default is not stored, so the constructor and the declaration have to change
  // together.
  SetAlign(alClient);
  SetDoubleBuffered(true);
  SetParentFont(false);
  SetText(String());
}

namespace {
// The forms of a host's panel or page control that goes belong to the
// application, not to it: each still docked is set free at its undock place
// instead of going with the site's windows.
void SetDockedFormsFree(TWinControl* Site) {
  // Runs from the last form to the first, since each one set free drops out of the list. The count
  // is checked again inside the loop because one form leaving may take others with it: if the
  // count falls from 3 to 1 after index 2, index 1 is passed over and index 0 is still handled.
  for (Integer I = Site->DockClientCount() - 1; I >= 0; --I) {
    if (I >= Site->DockClientCount()) continue;
    TControl* C = Site->DockClients(I);
    TKxDockClient* DC = FindDockClient(C);
    // A form with a dock client returns to the place remembered in UnDockLeft and UnDockTop;
    // another control keeps its present left and top. The size is the undocked size in both cases.
    const TPoint At = DC ? TPoint(DC->UnDockLeft, DC->UnDockTop) : TPoint(C->Left(), C->Top());
    C->Dock(nullptr, Bounds(At.X, At.Y, C->GetUndockWidth(), C->GetUndockHeight()));
  }
}
}  // namespace

// The forms have to leave in the destructor's body: here the overrides of this class still answer
// and FDocked still exists, which DoRemoveDockClient needs to stop watching each form.
TKxDockConjoinPanel::~TKxDockConjoinPanel() { SetDockedFormsFree(this); }

// Null while the panel has no parent or sits on something other than a host form; the callers here
// test for it.
TKxDockableForm* TKxDockConjoinPanel::GetParentForm() const { return dynamic_cast<TKxDockableForm*>(Parent()); }

TKxDockClient* TKxDockConjoinPanel::GetDockClient() const {
  TKxDockableForm* H = GetParentForm();
  return H ? H->DockClient() : nullptr;
}

IDockManager* TKxDockConjoinPanel::CreateDockManager() {
  // The tree and zone classes come from the style of the host's own client, the one MakeHostPanel
  // has given the builder's settings before the panel exists. Without a client or a style, null is
  // passed for all three.
  TKxDockClient* C = GetDockClient();
  TKxDockBasicStyle* S = C ? C->GetDockStyle() : nullptr;
  return CreateDockManagerOf(S ? S->ConjoinPanelTreeClass : nullptr, S ? S->ConjoinPanelZoneClass : nullptr, S);
}

void TKxDockConjoinPanel::CustomStartDock(TKxDockDragDockObject*& Source) {
  // A new drag begins, so the form that left last is forgotten; DoClose would otherwise compare
  // the docked forms with an outdated one.
  if (TKxDockableForm* H = GetParentForm()) H->SetUnDockControl(nullptr);
  TKxDockCustomPanel::CustomStartDock(Source);
}

void TKxDockConjoinPanel::CustomGetSiteInfo(TKxDockDragDockObject* Source, TControl* Client, TRect& InfluenceRect,
                                            TPoint MousePos, bool& CanDock) {
  // The answer is worked out first and then handed to the inherited method by reference, which may
  // still change it. The tab page control does this in the other order and has the last word
  // itself. Source may be null here.
  CanDock = IsDockable(this, Client, Source ? Source->DropOnControl : nullptr, Source ? Source->DropAlign : alNone);
  TKxDockCustomPanel::CustomGetSiteInfo(Source, Client, InfluenceRect, MousePos, CanDock);
}

void TKxDockConjoinPanel::CustomDockOver(TKxDockDragDockObject* Source, Integer X, Integer Y, TDragState State,
                                         bool& Accept) {
  TKxDockCustomPanel::CustomDockOver(Source, X, Y, State, Accept);
  // Replaces whatever the inherited method decided, so the rules in IsDockable settle the drop.
  Accept = IsDockable(this, Source->Control(), Source->DropOnControl, Source->DropAlign);
}

void TKxDockConjoinPanel::CustomDockDrop(TKxDockDragDockObject* Source, Integer X, Integer Y) {
  TKxDockCustomPanel::CustomDockDrop(Source, X, Y);
  // The host is adjusted after the inherited drop, so that the new form already counts when the
  // caption is put together.
  DockedIntoHost(GetParentForm(), Source->Control());
  UpdateCaption(nullptr);
}

void TKxDockConjoinPanel::DockDrop(TDragDockObject* Source, Integer X, Integer Y) {
  // X and Y travel as two 16-bit words in one LPARAM. A negative result means the dock did not
  // take place: focus, site and the OnDockDrop event are then left out, while the caption is
  // rebuilt in both cases.
  const LRESULT R = Perform(CM_DOCKCLIENT, WPARAM(Source), MakeLParam(Word(X), Word(Y)));
  if (R >= 0) {
    DockedIntoHost(GetParentForm(), Source->Control());
    if (OnDockDrop) OnDockDrop(this, Source, X, Y);
  }
  UpdateCaption(nullptr);
}

bool TKxDockConjoinPanel::CustomUnDock(TKxDockDragDockObject*, TWinControl* NewTarget, TControl* Client) {
  // The leaving form is noted on the host before the undock message goes out, because DoClose uses
  // it to tell a close that follows an undock from a plain one. The caption is also rebuilt
  // beforehand, with the form excluded while it is still listed. A message result of 0 counts as
  // success.
  if (TKxDockableForm* H = GetParentForm()) H->SetUnDockControl(Client);
  BecomesSite(Client);
  UpdateCaption(Client);
  return Perform(CM_UNDOCKCLIENT, WPARAM(NewTarget), LPARAM(Client)) == 0;
}

void TKxDockConjoinPanel::DoAddDockClient(TControl* Client, const TRect& ARect) {
  TKxDockCustomPanel::DoAddDockClient(Client, ARect);
  // Watching starts once the form is in, and DoRemoveDockClient ends it before the form is out, so
  // FDocked follows the inherited list of dock clients.
  Watch(this, FDocked, Client);
}

void TKxDockConjoinPanel::DoRemoveDockClient(TControl* Client) {
  Unwatch(this, FDocked, Client);
  TKxDockCustomPanel::DoRemoveDockClient(Client);
}

void TKxDockConjoinPanel::ReloadDockedControl(const String& AControlName, TControl*& AControl) {
  TKxDockCustomPanel::ReloadDockedControl(AControlName, AControl);
  // A refused form is turned into null, which is how a name without a form is reported too.
  if (!KxDockMayReload(this, AControl)) AControl = nullptr;
}

void TKxDockConjoinPanel::Notification(TComponent* AComponent, TOperation Operation) {
  TKxDockCustomPanel::Notification(AComponent, Operation);
  // The form is struck from FDocked first, even when the panel itself is being destroyed; the
  // caption and the host are left alone in that case. Swapping the two tests would keep a freed
  // form on the list.
  if (!FreedWhileDocked(FDocked, AComponent, Operation) || ComponentState().Contains(csDestroying)) return;
  UpdateCaption(nullptr);
  // The count is taken as it stands here, without subtracting one as CMUnDockClient does. With one
  // form left, DoClose floats it; with none, the host frees itself.
  if (DockClientCount() < 2) AskToClose(GetParentForm());
}

bool TKxDockConjoinPanel::DoUnDock(TWinControl* NewTarget, TControl* Client) {
  // The same preparation as in CustomUnDock, for undocks that do not come from a drag of the dock
  // library; the inherited method then does the undock itself.
  if (TKxDockableForm* H = GetParentForm()) H->SetUnDockControl(Client);
  BecomesSite(Client);
  UpdateCaption(Client);
  return TKxDockCustomPanel::DoUnDock(NewTarget, Client);
}

void TKxDockConjoinPanel::CMUnDockClient(TCMUnDockClient& M) {
  // The inherited handling comes first, then the host is judged by what remains. Three docked
  // forms with one leaving give Left = 2 and the host stays; two with one leaving give Left = 1,
  // so the host is asked to close and DoClose floats the last form.
  TKxDockCustomPanel::Dispatch(reinterpret_cast<TMessage&>(M));
  auto* Client = static_cast<TControl*>(M.Client);
  // The leaving form is still counted here.
  const Integer Left = DockClientCount() - 1;
  // A form moving inside this panel does not empty it. A host left with two
  // forms stays as it is, also when one of them is hidden: closing it would
  // hide the form still shown with it.
  if (static_cast<TWinControl*>(M.NewTarget) != this && Left < 2) AskToClose(GetParentForm());
  UpdateCaption(Client);
  // The zones still have the sizes they had with the form that is leaving; the dock manager is
  // made to lay them out again.
  if (IKxDockManager* K = GetKxDockManager()) K->ResetBounds(true);
}

void TKxDockConjoinPanel::UpdateCaption(TControl* Exclude) { JoinCaptions(this, Exclude); }

// ---------------------------------------------------------------------------
// TKxDockTabPageControl
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockTabPageControl, TKxDockPageControl, &DefaultFactory<TKxDockTabPageControl>,
             Published<TKxDockTabPageControl>(Rec).Redeclare("DoubleBuffered").Default(true))

namespace {
// Closes a tab stream. A reader that has lost its place in the stream will hardly find this value
// where it expects it, so a layout that does not end with it is refused.
constexpr Integer kTabEndMark = -10;
// Upper limits for the counts and lengths read from a stream, so that a damaged number cannot
// start a huge loop or allocation.
constexpr Integer kMaxTabPages = 4096;
constexpr Integer kMaxTabName = 4096;

// Visible stays the raw number from the stream; LoadFromStream looks at its low byte alone.
struct TTabEntry {
  String Name;
  Integer Visible;
};

Integer ReadInt(TStream* S) {
  // Numbers are 32 bits wide in the stream whatever Integer is, here and in WriteInt. A short read
  // raises, so no half-read number is used.
  int32_t V = 0;
  if (S->Read(&V, 4) != 4) throw EKxDockError("Damaged tab layout: the stream ends early");
  return V;
}

void WriteInt(TStream* S, Integer V) {
  const int32_t W = V;
  S->WriteBuffer(&W, 4);
}

// Reads a whole tab stream; raises for a damaged one.
Integer ReadTabStream(TStream* S, std::vector<TTabEntry>& Entries) {
  (void)ReadInt(S);  // the version: every version reads alike
  // After the version come the page count, then for each page the length of the form's name, its
  // bytes and its visible flag, and at the end the active page and the end mark. One shown form
  // "Form1" takes 4 + 4 + 4 + 5 + 4 + 4 + 4 = 29 bytes.
  const Integer Count = ReadInt(S);
  if (Count < 0 || Count > kMaxTabPages) throw EKxDockError("Damaged tab layout: page count out of range");
  for (Integer I = 0; I < Count; ++I) {
    const Integer N = ReadInt(S);
    // The length is held against the bytes really left before the string is made: with 10 bytes
    // left, a length of 11 raises here. A length of 0 is accepted and gives an unnamed entry,
    // which LoadFromStream passes over.
    if (N < 0 || N > kMaxTabName || N > S->Size() - S->Position())
      throw EKxDockError("Damaged tab layout: name length out of range");
    String Name(size_t(N), '\0');
    if (N > 0) S->ReadBuffer(Name.data(), N);
    // A form is on one page only: a repeat would leave an empty page behind.
    if (!Name.empty())
      for (const TTabEntry& E : Entries)
        if (E.Name == Name) throw EKxDockError("Damaged tab layout: form \"" + Name + "\" named twice");
    Entries.push_back({Name, ReadInt(S)});
  }
  const Integer Active = ReadInt(S);
  if (ReadInt(S) != kTabEndMark) throw EKxDockError("Damaged tab layout: no end mark");
  return Active;
}
}  // namespace

// The host that builds the page control makes itself its parent.
TKxDockTabPageControl::TKxDockTabPageControl(TComponent* AOwner) : TKxDockPageControl(AOwner) {
  FStyleLink = new TKxDockStyleLink;
  // The handler is in place before the style is set, so a change reported while setting it is not
  // lost. It captures this object, which deletes the link in its destructor, so the handler cannot
  // outlive it.
  FStyleLink->OnStyleChanged = [this](TObject* Sender) { DockStyleChanged(Sender); };
  // AOwner is the host when MakeHostPanel builds the control, and the host's client has the
  // builder's settings by then. An owner without a dock client leaves the link without a style.
  if (TKxDockClient* C = FindDockClient(dynamic_cast<TControl*>(AOwner))) FStyleLink->SetDockStyle(C->GetDockStyle());
  KxDockSetDockSite(this, true);
  SetPopupMenu(PopupHolder().Menu);
  // A starting value from the global switch; a style with tab options overrides it in
  // SyncWithStyle.
  SetHotTrack(GHotTrack);
  SetDoubleBuffered(true);
  SetText(String());
}

TKxDockTabPageControl::~TKxDockTabPageControl() {
  // The forms go out first, while the overrides of this class, FDocked and the style link are all
  // still in working order.
  SetDockedFormsFree(this);
  delete FStyleLink;
  KxDockSetDockSite(this, false);
}

void TKxDockTabPageControl::AfterConstruction() {
  TKxDockPageControl::AfterConstruction();
  FStyleLink->StyleChanged();
}

TKxDockBasicStyle* TKxDockTabPageControl::GetDockStyle() const {
  // The link holds the wider observable type; a style that is not a TKxDockBasicStyle gives null
  // here.
  return dynamic_cast<TKxDockBasicStyle*>(FStyleLink->GetDockStyle());
}

TKxDockTabHostForm* TKxDockTabPageControl::GetParentForm() const { return dynamic_cast<TKxDockTabHostForm*>(Parent()); }

void TKxDockTabPageControl::DockStyleChanged(TObject*) { SyncWithStyle(); }

void TKxDockTabPageControl::SyncWithStyle() {
  TKxDockObservableStyle* S = FStyleLink->GetDockStyle();
  TKxDockBasicTabServerOption* O = S ? S->TabServerOption() : nullptr;
  // Without a style or without tab options, the hot track and tab position already set are kept.
  if (!O) return;
  SetHotTrack(O->GetHotTrack());
  const TTabPosition P = O->GetTabPosition();
  // Left and right tabs are taken over only by a control that can show them; otherwise the present
  // position stays, though hot track has been updated already.
  if (TakesSideTabs() || P == tpTop || P == tpBottom) SetTabPosition(P);
}

void TKxDockTabPageControl::AdjustClientRect(TRect& Rect) {
  // The inherited rectangle is trimmed per tab side. With bottom tabs, a page area from top 4 to
  // bottom 96 becomes 3 to 94: one pixel more above, two fewer below. Left or right tabs move just
  // the edge beside them by two pixels.
  TKxDockPageControl::AdjustClientRect(Rect);
  switch (GetTabPosition()) {
    case tpTop: break;
    case tpBottom:
      Rect.Top -= 1;
      Rect.Bottom -= 2;
      break;
    case tpLeft: Rect.Left += 2; break;
    case tpRight: Rect.Right -= 2; break;
  }
}

TForm* TKxDockTabPageControl::GetDockForm(Integer Index) const {
  // An index out of range gives null, and so does a page that holds no control, more than one
  // control, or a control that is not a form.
  if (Index < 0 || Index >= GetCount()) return nullptr;
  TKxDockTabSheet* P = Pages(Index);
  return P->ControlCount() == 1 ? dynamic_cast<TForm*>(P->Controls(0)) : nullptr;
}

void TKxDockTabPageControl::CustomGetSiteInfo(TKxDockDragDockObject* Source, TControl* Client, TRect& InfluenceRect,
                                              TPoint MousePos, bool& CanDock) {
  TKxDockPageControl::CustomGetSiteInfo(Source, Client, InfluenceRect, MousePos, CanDock);
  // Set after the inherited call, so this answer stands. A null Source is treated as no drop
  // control and no alignment.
  CanDock = IsDockable(this, Client, Source ? Source->DropOnControl : nullptr, Source ? Source->DropAlign : alNone);
}

void TKxDockTabPageControl::CustomDockOver(TKxDockDragDockObject* Source, Integer X, Integer Y, TDragState State,
                                           bool& Accept) {
  TKxDockPageControl::CustomDockOver(Source, X, Y, State, Accept);
  // The drop rectangle below is measured at the middle of the client area instead of at the mouse,
  // since a form dropped anywhere here becomes a page: in a control of 300 by 200 the point is
  // (150, 100). If no region is found there, DockRect stays as it was.
  Accept = IsDockable(this, Source->Control(), Source->DropOnControl, Source->DropAlign);
  if (!Accept) return;
  TRect R;
  if (ComputeDockingRect(this, R, TPoint(ClientWidth() / 2, ClientHeight() / 2)) != alNone) Source->DockRect = R;
}

void TKxDockTabPageControl::CustomGetDockEdge(TKxDockDragDockObject*, TPoint, TAlign& DropAlign) {
  // Every form dropped here becomes a page.
  DropAlign = alClient;
}

void TKxDockTabPageControl::CustomDockDrop(TKxDockDragDockObject* Source, Integer X, Integer Y) {
  // The pointer is converted to TDragDockObject before it becomes a number. The receiver can only
  // turn that number back into a pointer of the type it was made from, so the cast must not be
  // dropped.
  Perform(CM_DOCKCLIENT, WPARAM(static_cast<TDragDockObject*>(Source)), MakeLParam(Word(X), Word(Y)));
  UpdateCaption(nullptr);
  DockedIntoHost(GetParentForm(), Source->Control());
}

void TKxDockTabPageControl::DockDrop(TDragDockObject* Source, Integer X, Integer Y) {
  const LRESULT R = Perform(CM_DOCKCLIENT, WPARAM(Source), MakeLParam(Word(X), Word(Y)));
  // As in the conjoin panel, a negative result means that nothing was docked, so the host is not
  // adjusted and OnDockDrop does not fire.
  if (R >= 0) {
    DockedIntoHost(GetParentForm(), Source->Control());
    if (OnDockDrop) OnDockDrop(this, Source, X, Y);
  }
  UpdateCaption(nullptr);
}

bool TKxDockTabPageControl::CustomUnDock(TKxDockDragDockObject*, TWinControl* NewTarget, TControl* Client) {
  BecomesSite(Client);
  // Done before the undock message, while the form may still be the active page; passing it as
  // Exclude keeps its text off the host.
  UpdateCaption(Client);
  return Perform(CM_UNDOCKCLIENT, WPARAM(NewTarget), LPARAM(Client)) == 0;
}

void TKxDockTabPageControl::DoAddDockClient(TControl* Client, const TRect& ARect) {
  TKxDockPageControl::DoAddDockClient(Client, ARect);
  Watch(this, FDocked, Client);
}

void TKxDockTabPageControl::DoRemoveDockClient(TControl* Client) {
  Unwatch(this, FDocked, Client);
  TKxDockPageControl::DoRemoveDockClient(Client);
}

void TKxDockTabPageControl::Notification(TComponent* AComponent, TOperation Operation) {
  TKxDockPageControl::Notification(AComponent, Operation);
  // Forgets the form in every case but goes no further while the control itself is being
  // destroyed. The empty pages are then deleted from the last to the first, because a deleted page
  // shifts the numbers of those behind it.
  if (!FreedWhileDocked(FDocked, AComponent, Operation) || ComponentState().Contains(csDestroying)) return;
  // The freed form's page holds nothing now: no tab stays for it.
  for (Integer I = GetCount() - 1; I >= 0; --I)
    if (Pages(I)->ControlCount() == 0) delete Pages(I);
  // The page in front may have changed with the deletion, so the host takes its text from the form
  // now active.
  if (TKxDockTabHostForm* H = GetParentForm(); H && GetActiveDockForm()) H->UpdateCaption(GetActiveDockForm());
  if (DockClientCount() < 2) AskToClose(GetParentForm());
}

bool TKxDockTabPageControl::DoUnDock(TWinControl* NewTarget, TControl* Client) {
  BecomesSite(Client);
  UpdateCaption(Client);
  return TKxDockPageControl::DoUnDock(NewTarget, Client);
}

void TKxDockTabPageControl::UpdateCaption(TControl* Exclude) {
  TKxDockTabHostForm* Host = GetParentForm();
  if (!Host) return;
  // The host shows the caption of the page in front.
  TForm* F = GetActiveDockForm();
  // When the page in front is the one leaving, the host's text is cleared instead of keeping the
  // caption of a form that is going.
  if (F == Exclude) F = nullptr;
  Host->SetText(F ? F->GetText() : String());
  if (auto* Up = dynamic_cast<TKxDockCustomControl*>(Host->HostDockSite())) Up->UpdateCaption(nullptr);
}

void TKxDockTabPageControl::SaveToStream(TStream* Stream) {
  WriteInt(Stream, FVersion);
  WriteInt(Stream, GetCount());
  for (Integer I = 0; I < GetCount(); ++I) {
    TKxDockTabSheet* P = Pages(I);
    if (P->ControlCount() == 0) continue;
    TControl* C = P->Controls(0);
    // The name is what LoadFromStream finds the form by, so a form renamed between saving and
    // loading is not found again. The length is written in bytes, without a closing zero.
    const String N = C->GetName();
    WriteInt(Stream, Integer(N.size()));
    if (!N.empty()) Stream->WriteBuffer(N.data(), Integer(N.size()));
    // In an auto-hide popup the forms of the pages behind are hidden by
    // the channel: their sheets remember whether their tabs show.
    bool Visible = C->GetVisible();
    TKxDockTabHostForm* Host = GetParentForm();
    if (auto* VS = dynamic_cast<TKxDockVSNETTabSheet*>(P); VS && Host && RetrieveChannel(Host->HostDockSite()))
      Visible = VS->OldVisible;
    WriteInt(Stream, Visible ? 1 : 0);
  }
  WriteInt(Stream, GetActivePageIndex());
  WriteInt(Stream, kTabEndMark);
}

void TKxDockTabPageControl::CheckStream(TStream* Stream) {
  // Reads the layout to its end and discards it, so a damaged one raises without a form being
  // moved. The stream is left behind the end mark; a caller that wants to load it afterwards has
  // to set the position back.
  std::vector<TTabEntry> Entries;
  (void)ReadTabStream(Stream, Entries);
}

void TKxDockTabPageControl::LoadFromStream(TStream* Stream) {
  std::vector<TTabEntry> Entries;
  // The whole stream is read and checked before the first form is docked, so a damaged layout
  // raises while the pages are still untouched.
  const Integer Active = ReadTabStream(Stream, Entries);
  for (const TTabEntry& E : Entries) {
    if (E.Name.empty()) continue;
    TControl* C = nullptr;
    ReloadDockedControl(E.Name, C);
    // Only dockable forms are taken, and never the host or a form holding it.
    auto* W = dynamic_cast<TWinControl*>(C);
    if (!KxDockMayReload(this, W) || !FindDockClient(W)) continue;
    // Docking with alClient gives the form a page of its own, and the entries are taken in stream
    // order, which sets the order of the pages.
    W->ManualDock(this, nullptr, alClient);
    // The low byte alone decides: 1 shows the form, while 256 hides it, since 256 & 0xFF is 0.
    W->SetVisible((E.Visible & 0xFF) != 0);
    if (auto* VS = dynamic_cast<TKxDockVSNETTabSheet*>(W->Parent())) VS->OldVisible = W->GetVisible();
  }
  // Set after the loop, because the pages have to exist before one can be chosen and docking them
  // may change the active one.
  SetActivePageIndex(Active);
  // Called by its class name, so overrides of Change in derived classes do not run.
  TKxDockCustomTabControl::Change();
}

void TKxDockTabPageControl::ReloadDockedControl(const String& AControlName, TControl*& AControl) {
  // Looks the form up by name; the inherited lookup is not used. The result may be null, which
  // LoadFromStream tests before docking.
  AControl = KxDockFindDockFormFromScreen(AControlName);
}

// ---------------------------------------------------------------------------
// TKxDockableForm and the host forms
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDockableForm, TForm, nullptr, (void)0)
VCL_CLASS_EX(TKxDockConjoinHostForm, TKxDockableForm, nullptr, (void)0)
VCL_CLASS_EX(TKxDockTabHostForm, TKxDockableForm, nullptr, (void)0)

TKxDockableForm::TKxDockableForm(TComponent* AOwner) : TForm(AOwner) {
  SetBounds(168, 133, 272, 241);
  SetText(String());
  SetColor(clBtnFace);
  Font()->SetCharset(DEFAULT_CHARSET);
  Font()->SetColor(clWindowText);
  Font()->SetHeight(-12);
  Font()->SetName("Arial");
  SetVisible(false);
  SetDragKind(dkDock);
  // The host owns its dock client, so the client goes with it. MakeHostPanel later replaces its
  // settings with those of the client that builds the host.
  FDockClient = new TKxDockClient(this);
  if (auto* G = KxGlobalDockRegistry()) G->RegisterDockableForm(this);
}

TKxDockableForm::~TKxDockableForm() {
  // Set before anything else, so that a close reaching DoClose during the steps below is answered
  // with caNone.
  FReleasing = true;
  if (auto* G = KxGlobalDockRegistry()) G->UnRegisterDockableForm(this);
  // The forms still inside float: they are no part of the host.
  if (FDockableControl)
    for (Integer I = FDockableControl->DockClientCount() - 1; I >= 0; --I)
      if (I < FDockableControl->DockClientCount()) {
        TControl* C = FDockableControl->DockClients(I);
        // ManualDock may leave the form where it is; if it still belongs to this site, the next
        // line undocks it directly with its present bounds, so that it does not go down with the
        // host.
        C->ManualDock(nullptr, nullptr, alNone);
        if (C->HostDockSite() == FDockableControl) C->Dock(nullptr, C->BoundsRect());
      }
  SetFloatingChildLink(nullptr);
  SetUnDockControl(nullptr);
}

void TKxDockableForm::SetDockableControl(TWinControl* Value) {
  if (Value == FDockableControl) return;
  // The panel or page control may be freed before the host: the host hears
  // of it and lets it go.
  if (FDockableControl) FDockableControl->RemoveFreeNotification(this);
  FDockableControl = Value;
  // The notification is what clears FDockableControl, and with it Panel or PageControl, when the
  // control is freed on its own.
  if (Value) Value->FreeNotification(this);
}

void TKxDockableForm::SetUnDockControl(TControl* Value) {
  if (Value == FUnDockControl) return;
  // The undocked form and the floating child may be the same control and then share one free
  // notification. It is withdrawn only when the other field does not point to that control;
  // SetFloatingChildLink keeps the same rule from its side.
  if (FUnDockControl && FUnDockControl != FFloatingChild) FUnDockControl->RemoveFreeNotification(this);
  FUnDockControl = Value;
  if (Value) Value->FreeNotification(this);
}

void TKxDockableForm::SetFloatingChildLink(TControl* Value) {
  if (Value == FFloatingChild) return;
  if (FFloatingChild && FFloatingChild != FUnDockControl) FFloatingChild->RemoveFreeNotification(this);
  FFloatingChild = Value;
  if (Value) Value->FreeNotification(this);
}

void TKxDockableForm::Notification(TComponent* AComponent, TOperation Operation) {
  TForm::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FDockableControl) {
    FDockableControl = nullptr;
    // The typed field of the host names the same control as FDockableControl and has to be cleared
    // with it. While the host is being destroyed the cast gives null, as the derived part is
    // already gone.
    if (auto* C = dynamic_cast<TKxDockConjoinHostForm*>(this); C && C->Panel == AComponent) C->Panel = nullptr;
    if (auto* T = dynamic_cast<TKxDockTabHostForm*>(this); T && T->PageControl == AComponent) T->PageControl = nullptr;
  }
  if (AComponent == FUnDockControl) FUnDockControl = nullptr;
  if (AComponent == FFloatingChild) FFloatingChild = nullptr;
  if (AComponent == FDockClient) FDockClient = nullptr;
}

void TKxDockableForm::DoClose(TCloseAction& Action) {
  if (FReleasing) {
    // Already on its way out (a second close asked for while it went).
    Action = caNone;
    return;
  }
  // The number of docked forms decides the close: one is floated and the host freed, two or more
  // hide the host with its forms, none frees it. When exactly two are counted and one of them is
  // the form just undocked, the host stays as it is, because the close came from the undock.
  const Integer N = FDockableControl ? FDockableControl->DockClientCount() : 0;
  if (N == 1) {
    TControl* Child = FDockableControl->DockClients(0);
    // The link is set before DoFloat and is also read further down: with a floating child, the
    // dock panel holding this host is not collapsed.
    SetFloatingChildLink(Child);
    if (HostDockSite()) Child->SetVisible(false);
    DoFloat(this, Child);
    Action = caFree;
  } else if (N >= 2) {
    Action = caHide;
    if (FUnDockControl && N == 2 &&
        (FDockableControl->DockClients(0) == FUnDockControl || FDockableControl->DockClients(1) == FUnDockControl))
      Action = caNone;
  } else {
    Action = caFree;
  }
  // The host itself is taken out of the panel's visible count, as it is about to go. If it was the
  // only one shown, 1 - 1 = 0 and the panel closes; with a second form visible, 2 - 1 = 1 and it
  // stays open.
  if (auto* P = dynamic_cast<TKxDockPanel*>(HostDockSite());
      P && P->VisibleDockClientCount() - (GetVisible() ? 1 : 0) == 0 && !FFloatingChild)
    P->ShowDockPanel(false, this, sdfClient);
  // The inherited method runs the close event, which may change Action. FReleasing is therefore
  // set from the final value below, not from the one chosen above.
  TForm::DoClose(Action);
  SetUnDockControl(nullptr);
  if (Action == caFree) FReleasing = true;
}

TKxDockConjoinHostForm::TKxDockConjoinHostForm(TComponent* AOwner) : TKxDockableForm(AOwner) {
  SetBorderStyle(GConjoinBorder);
}

TKxDockTabHostForm::TKxDockTabHostForm(TComponent* AOwner) : TKxDockableForm(AOwner) { SetBorderStyle(GTabBorder); }

namespace {
TKxDockTabSheet* SheetOf(TKxDockTabPageControl* PC, TControl* Control) {
  // A control on a page of another page control is turned away as well, and a null page control
  // gives null, so callers need a single test.
  auto* Sheet = dynamic_cast<TKxDockTabSheet*>(Control->Parent());
  return Sheet && PC && Sheet->PageControl() == PC ? Sheet : nullptr;
}
}  // namespace

void TKxDockTabHostForm::ShowDockedControl(TControl* Control) {
  RequireControl(Control, "ShowDockedControl");
  TKxDockTabSheet* Sheet = SheetOf(PageControl, Control);
  if (!Sheet) return;
  // Brings the page to the front, which UpdateCaption below does not do; that one changes the
  // host's text only when the page is already in front.
  PageControl->SetActivePage(Sheet);
  if (dynamic_cast<TCustomForm*>(Control)) Sheet->SetText(Control->GetText());
  SetText(Sheet->GetText());
}

void TKxDockTabHostForm::UpdateCaption(TControl* Control) {
  RequireControl(Control, "UpdateCaption");
  TKxDockTabSheet* Sheet = SheetOf(PageControl, Control);
  if (!Sheet) return;
  if (dynamic_cast<TCustomForm*>(Control)) Sheet->SetText(Control->GetText());
  if (PageControl->ActivePage() == Sheet) SetText(Sheet->GetText());
}

// Null once the page control has been freed, since Notification clears the field.
TForm* TKxDockTabHostForm::GetActiveDockForm() const { return PageControl ? PageControl->GetActiveDockForm() : nullptr; }

// ---------------------------------------------------------------------------
// Building hosts (TKxDockClient)
// ---------------------------------------------------------------------------
namespace {
// The panel (page control) of a new host from Class: the host's own client
// takes the settings of the client that builds it first.
template <class THost, class TPanel>
TPanel* MakeHostPanel(TKxDockClient* Builder, TForm* Form, TPanel* (*Class)(TComponent*), TPanel* THost::*Field) {
  auto* Host = dynamic_cast<THost*>(Form);
  if (!Host) return nullptr;
  // Has to come before the panel is made: the tab page control looks up the host's client in its
  // constructor to find its dock style. It runs even when Class is unset, in which case the null
  // returned below makes NewHost free the host.
  if (TKxDockClient* D = Host->DockClient()) D->Assign(Builder);
  if (!Class) return nullptr;
  TPanel* P = Class(Host);
  // The parent is what GetParentForm of the panel and the page control goes by, so captions and
  // close requests reach the host from here on.
  P->SetParent(Host);
  P->SetAlign(alClient);
  // Registers the panel for the host's count of forms in DoClose, for floating them in the
  // destructor and for the free notification. Field is the typed member for the same object, Panel
  // or PageControl.
  Host->SetDockableControl(P);
  Host->*Field = P;
  KxDockSetDockSite(P, true);
  return P;
}
}  // namespace

TKxDockConjoinPanel* TKxDockClient::CreateConjoinPanelClass(TForm* ConjoinHost) {
  return MakeHostPanel(this, ConjoinHost, ConjoinPanelClass, &TKxDockConjoinHostForm::Panel);
}

TKxDockTabPageControl* TKxDockClient::CreateTabDockClass(TForm* TabHost) {
  return MakeHostPanel(this, TabHost, TabDockClass, &TKxDockTabHostForm::PageControl);
}

namespace {
// A new host at Control1's place with its undocked size; a host whose
// panel could not be made is freed at once.
template <class THost, class TMakePanel>
THost* NewHost(const char* Prefix, TControl* Control1, TControl* Control2, TMakePanel MakePanel) {
  // Both controls are checked before a host exists, as their names go into its name and the first
  // one gives its place.
  RequireControl(Control1, Prefix);
  RequireControl(Control2, Prefix);
  // The pointer owns the host until release, so an exception in naming it or making its panel
  // frees it again. After that the host belongs to Application.
  std::unique_ptr<THost> Host(CreateNewForm<THost>(Application));
  Host->SetName(HostName(Prefix, Control1, Control2));
  if (!MakePanel(Host.get())) return nullptr;
  // The bounds give the place and are then resized. A form docked at (0, 0) with 200 by 400 and an
  // undocked size of 300 by 250 gives a host at (0, 0) of 300 by 250.
  Host->SetBoundsRect(Control1->BoundsRect());
  Host->SetWidth(Control1->GetUndockWidth());
  Host->SetHeight(Control1->GetUndockHeight());
  return Host.release();
}
}  // namespace

TKxDockConjoinHostForm* TKxDockClient::CreateConjoinHostAndDockControl(TControl* Control1, TControl* Control2,
                                                                       TAlign DockType) {
  auto* Host = NewHost<TKxDockConjoinHostForm>("TKxDockConjoinHostForm", Control1, Control2,
                                               [&](TKxDockConjoinHostForm* H) { return CreateConjoinPanelClass(H); });
  if (!Host) return nullptr;
  // The first control goes in without a side and has the panel to itself; the second then takes
  // the side given by DockType. Changing the order would swap the two places.
  DockKeepingSizes(Control1, Host->Panel, alNone);
  DockKeepingSizes(Control2, Host->Panel, DockType);
  // From now on drops go to the panel inside, which MakeHostPanel has made a dock site, not to the
  // host form around it.
  KxDockSetDockSite(Host, false);
  return Host;
}

TKxDockTabHostForm* TKxDockClient::CreateTabHostAndDockControl(TControl* Control1, TControl* Control2) {
  auto* Host = NewHost<TKxDockTabHostForm>("TKxDockTabHostForm", Control1, Control2, [&](TKxDockTabHostForm* H) {
    TKxDockTabPageControl* P = CreateTabDockClass(H);
    // No serial number is needed here: a component's name has to be unique among those of its
    // owner, and the host was created just now.
    if (P) P->SetName(P->ClassName() + "_" + Control1->GetName() + "_" + Control2->GetName());
    return P;
  });
  if (!Host) return nullptr;
  DockKeepingSizes(Control1, Host->PageControl, alClient);
  DockKeepingSizes(Control2, Host->PageControl, alClient);
  KxDockSetDockSite(Host, false);
  // Fires when both pages are in; placing the host in a panel and showing it are left to the
  // caller, so the handler sees it before that.
  if (OnTabHostFormCreated) OnTabHostFormCreated(this, Host);
  return Host;
}

// ---------------------------------------------------------------------------
// The basic style's drops onto a client form
// ---------------------------------------------------------------------------
namespace {
// The client has two ParentForm methods, one returning a plain control and one returning the form.
// The cast picks the second, from TKxDockBaseControl.
TForm* FormOf(TKxDockClient* C) { return static_cast<const TKxDockBaseControl*>(C)->ParentForm(); }
}  // namespace

void TKxDockBasicStyle::FormGetSiteInfo(TKxDockClient* Client, TKxDockDragDockObject* Source, TControl* Dragged,
                                        TRect&, TPoint, bool& CanDock) {
  CanDock = Client->GetEnableDock() && Client->GetEachOtherDock() &&
            IsDockable(FormOf(Client), Dragged, Source ? Source->DropOnControl : nullptr,
                       Source ? Source->DropAlign : alNone);
}

void TKxDockBasicStyle::FormDockOver(TKxDockClient* Client, TKxDockDragDockObject* Source, Integer X, Integer Y,
                                     TDragState State, bool& Accept) {
  TForm* F = FormOf(Client);
  // Both switches have to be on: EnableDock for docking at all and EachOtherDock for forms dropped
  // on each other.
  Accept = Client->GetEnableDock() && Client->GetEachOtherDock() &&
           IsDockable(F->HostDockSite(), Source->Control(), Source->DropOnControl, Source->DropAlign);
  if (!Accept) return;
  TRect R;
  // A point of the form outside its client area (its caption, its frame) is
  // no drop region: the form does not take the drop, so a docked form
  // dropped there stays where it was instead of leaving its panel for
  // nothing.
  if (ComputeDockingRect(F, R, TPoint(X, Y)) == alNone) {
    Accept = false;
    return;
  }
  // The rectangle follows the mouse during a move; for the other drag states the one already in
  // Source is kept.
  if (State == dsDragMove) Source->DockRect = R;
}

void TKxDockBasicStyle::FormGetDockEdge(TKxDockClient* Client, TKxDockDragDockObject*, TPoint MousePos,
                                        TAlign& DropAlign) {
  DropAlign = FormOf(Client)->GetDockEdge(MousePos);
}

void TKxDockBasicStyle::FormDockDrop(TKxDockClient* Client, TKxDockDragDockObject* Source, Integer X, Integer Y) {
  // In this style a tab host dropped on the middle of a floating form becomes a page of a new host
  // instead of taking the form in, and a new conjoin host keeps its docking switched on.
  KxDockDropOnForm(Client, Source, X, Y, false, true);
}

namespace {
// F becomes the first page of tab host T, which takes F's place.
void AddToTabHost(TForm* F, TKxDockTabHostForm* T) {
  // Read before the dock, which changes the form's bounds; the tab host gets them at the end and
  // so appears where the form was.
  const TRect Kept = F->BoundsRect();
  F->ManualDock(T->PageControl, nullptr, alClient);
  // The form is moved from wherever docking put its page to index 0, which the next line makes the
  // active page.
  if (auto* Sheet = dynamic_cast<TKxDockTabSheet*>(F->Parent())) Sheet->SetPageIndex(0);
  T->PageControl->SetActivePageIndex(0);
  T->SetBoundsRect(Kept);
  if (F->GetFormStyle() == fsStayOnTop) T->SetFormStyle(fsStayOnTop);
}
}  // namespace

void KxDockDropOnForm(TKxDockClient* Client, TKxDockDragDockObject* Source, Integer X, Integer Y,
                      bool TabHostTakesForm, bool ConjoinHostDocks) {
  TForm* F = FormOf(Client);
  TControl* C = Source->Control();
  if (!C || !IsDockable(F, C, Source->DropOnControl, Source->DropAlign)) return;
  // Drawing is locked unless a layout is being loaded. The small guard object unlocks again on
  // every way out of the function, including an exception, and does nothing if no lock was taken.
  const bool Lock = !KxGlobalDockIsLoading();
  if (Lock) KxDockLockWindow(nullptr);
  struct TUnlock {
    bool On;
    ~TUnlock() {
      if (On) KxDockUnLockWindow();
    }
  } Unlock{Lock};
  TRect R;
  // The region is worked out before anything moves, since docking changes the bounds it is
  // measured against. alClient means the middle of the form, another side an edge, alNone no
  // region.
  const TAlign Region = ComputeDockingRect(F, R, TPoint(X, Y));
  auto NoSites = [&] {
    // Once inside a host, neither form may take drops of its own; the panel or page control around
    // them does that.
    KxDockSetDockSite(F, false);
    if (auto* W = dynamic_cast<TWinControl*>(C)) KxDockSetDockSite(W, false);
  };
  TForm* Host = nullptr;
  if (auto* P = dynamic_cast<TKxDockPanel*>(F->HostDockSite())) {
    if (auto* T = dynamic_cast<TKxDockTabHostForm*>(C); T && Region == alClient && T->PageControl) {
      // The dropped tab host is used as it is: the form leaves the panel to become its first page,
      // and the tab host then docks into the panel in its place. Host stays null, so the sizing at
      // the end is left out.
      AddToTabHost(F, T);
      T->ManualDock(P, nullptr, alClient);
    } else if (Region == alClient) {
      // Taken before the new host is built, because the form leaves the panel at that moment and
      // the panel may move or collapse.
      const TPoint Origin = P->ClientToScreen(TPoint(0, 0));
      if ((Host = Client->CreateTabHostAndDockControl(F, C))) {
        NoSites();
        Host->SetTop(Origin.Y);
        Host->SetLeft(Origin.X);
        Host->ManualDock(P, nullptr, alClient);
        Host->SetVisible(true);
      }
    } else {
      // On an edge of a docked form no host is built: the panel takes the dropped form at that
      // side. Its bounds are kept and put back, so the arriving form shares the room there is
      // instead of resizing the panel.
      const TRect Kept = P->BoundsRect();
      C->ManualDock(P, nullptr, Region);
      P->SetBoundsRect(Kept);
    }
  } else if (auto* T = dynamic_cast<TKxDockTabHostForm*>(C);
             T && TabHostTakesForm && Region == alClient && T->PageControl) {
    AddToTabHost(F, T);
  } else if (Region == alClient) {
    if ((Host = Client->CreateTabHostAndDockControl(F, C))) NoSites();
  } else if (Region != alNone) {
    auto* Conjoin = Client->CreateConjoinHostAndDockControl(F, C, Region);
    if ((Host = Conjoin)) {
      // Done on the new host's own client, so the two forms inside keep their docking switches.
      if (!ConjoinHostDocks && Conjoin->DockClient()) Conjoin->DockClient()->SetEnableDock(false);
      NoSites();
    }
  }
  // Null when an existing tab host or the panel took the form, and also when no host could be
  // made; there is nothing to size or show then.
  if (!Host) return;
  // The host takes the docking sizes of the dropped form, not those of the form it was dropped on.
  Host->SetLRDockWidth(C->GetLRDockWidth());
  Host->SetTBDockHeight(C->GetTBDockHeight());
  Host->SetVisible(true);
}

// ---------------------------------------------------------------------------
// Routines
// ---------------------------------------------------------------------------
namespace {
TKxDockClient* RequireClient(TForm* Form, const char* What) {
  // A null form and a form without a dock client raise the same error, so callers can use the
  // result without a test.
  TKxDockClient* C = Form ? FindDockClient(Form) : nullptr;
  if (!C) throw EKxDockError(String(What) + ": the form needs a dock client");
  return C;
}
// Two different forms with dock clients, and a site outside both; the first
// one's client.
TKxDockClient* RequireTwo(TWinControl* DockSite, TForm* Form1, TForm* Form2, const char* What) {
  // Both forms need a client, but the first one's is returned: its classes and settings build the
  // host. The checks all come before a form is shown, hidden or moved.
  TKxDockClient* C1 = RequireClient(Form1, What);
  RequireClient(Form2, What);
  if (Form1 == Form2) throw EKxDockError(String(What) + ": a form cannot share a host with itself");
  for (TForm* F : {Form1, Form2})
    if (DockSite && (DockSite == F || F->ContainsControl(DockSite)))
      throw EKxDockError(String(What) + ": the host cannot dock into one of its own forms");
  return C1;
}
}  // namespace

TKxDockConjoinHostForm* ManualConjoinDock(TWinControl* DockSite, TForm* Form1, TForm* Form2) {
  TKxDockClient* C1 = RequireTwo(DockSite, Form1, Form2, "ManualConjoinDock");
  Form1->Show();
  Form2->Show();
  // The second form is docked at the top, so it ends up above the first.
  TKxDockConjoinHostForm* Host = C1->CreateConjoinHostAndDockControl(Form1, Form2, alTop);
  if (!Host) return nullptr;
  ShowDockForm(Form2);
  // Without a dock site the new host stays floating; with one it is docked after both forms are
  // inside.
  if (DockSite) Host->ManualDock(DockSite, nullptr, alNone);
  Host->Show();
  return Host;
}

TKxDockTabHostForm* ManualTabDock(TWinControl* DockSite, TForm* Form1, TForm* Form2) {
  TKxDockClient* C1 = RequireTwo(DockSite, Form1, Form2, "ManualTabDock");
  // Kept for the case that building the host raises, since both forms are hidden in the loop that
  // follows.
  const bool Shown1 = Form1->Visible(), Shown2 = Form2->Visible();
  for (TForm* F : {Form1, Form2}) {
    F->Hide();
    // State 1 is the docked state, as IsDocked has it. Such a form is floated first, so it has
    // left its old site before the new host takes it. The client cannot be null here, because
    // RequireTwo has checked both forms.
    if (FindDockClient(F)->GetDockState() == 1) {
      TForm* Main = Application->MainForm();
      const TRect R = Main ? Main->GetClientRect() : F->BoundsRect();
      F->ManualFloat(R);
    }
  }
  TKxDockTabHostForm* Host = nullptr;
  try {
    Host = C1->CreateTabHostAndDockControl(Form1, Form2);
  } catch (...) {
    // A host that cannot be made leaves the forms shown as they were.
    if (Shown1 && !Form1->HostDockSite()) Form1->Show();
    // A form that already went into a site before the exception is left to that site.
    if (Shown2 && !Form2->HostDockSite()) Form2->Show();
    throw;
  }
  if (!Host) return nullptr;
  // The host stays hidden while it is docked and is shown after its forms are, so it appears with
  // its pages in place.
  Host->Hide();
  if (DockSite) Host->ManualDock(DockSite, nullptr, alNone);
  if (!Form1->Visible()) Form1->Show();
  if (!Form2->Visible()) Form2->Show();
  Host->Show();
  ShowDockForm(Form2);
  return Host;
}

void ManualTabDockAddPage(TKxDockTabHostForm* TabHost, TForm* AForm) {
  if (!TabHost || !TabHost->PageControl) throw EKxDockError("ManualTabDockAddPage needs a tab host with its pages");
  // Both arguments are checked before the dock, so an error leaves the form where it was.
  RequireControl(AForm, "ManualTabDockAddPage");
  AForm->ManualDock(TabHost->PageControl, nullptr, alNone);
  ShowDockForm(AForm);
}

void FreeAllDockableForm() {
  TKxGlobalDockManager* G = KxGlobalDockRegistry();
  if (!G) throw EKxDockError("FreeAllDockableForm needs the global dock manager");
  // Goes from the last host to the first because a deleted host takes itself off the registry. The
  // index is checked again in case deleting one host removed others. Hosts that still hold forms
  // are passed over.
  for (Integer I = G->GetDockableFormCount() - 1; I >= 0; --I) {
    if (I >= G->GetDockableFormCount()) continue;
    auto* H = dynamic_cast<TKxDockableForm*>(G->GetDockableForm(I));
    if (H && (!H->GetDockableControl() || H->GetDockableControl()->DockClientCount() == 0)) delete H;
  }
}

namespace {
template <class THost, class F>
void EachHost(F Work) {
  // Walks the live list of screen forms by index, so Work must not create or free forms; that
  // would shift the list under the loop.
  for (Integer I = 0; I < Screen->CustomFormCount(); ++I)
    if (auto* H = dynamic_cast<THost*>(Screen->CustomForms(I))) Work(H);
}
}  // namespace

void SetConjoinDockHostBorderStyle(TFormBorderStyle Value) {
  // Kept for hosts made later. Of the hosts that exist, the floating ones change at once and the
  // docked ones keep their border.
  GConjoinBorder = Value;
  EachHost<TKxDockConjoinHostForm>([&](TKxDockConjoinHostForm* H) {
    if (!H->HostDockSite()) H->SetBorderStyle(Value);
  });
}

void SetTabDockHostBorderStyle(TFormBorderStyle Value) {
  GTabBorder = Value;
  EachHost<TKxDockTabHostForm>([&](TKxDockTabHostForm* H) {
    if (!H->HostDockSite()) H->SetBorderStyle(Value);
  });
}

void SetDockPageControlHotTrack(bool Value) {
  // Later page controls start from this value. Existing ones change at once, though a style with
  // tab options sets its own value again at its next change.
  GHotTrack = Value;
  EachHost<TKxDockTabHostForm>([&](TKxDockTabHostForm* H) {
    if (H->PageControl) H->PageControl->SetHotTrack(Value);
  });
}

void SetDockPageControlPopupMenu(TPopupMenu* Value) {
  // The holder is updated first, so page controls made later get the same menu as those changed in
  // the loop. Null takes the menu away from all of them.
  PopupHolder().Set(Value);
  EachHost<TKxDockTabHostForm>([&](TKxDockTabHostForm* H) {
    if (H->PageControl) H->PageControl->SetPopupMenu(Value);
  });
}

TFormBorderStyle ConjoinDockHostBorderStyle() { return GConjoinBorder; }
TFormBorderStyle TabDockHostBorderStyle() { return GTabBorder; }

}  // namespace kx
