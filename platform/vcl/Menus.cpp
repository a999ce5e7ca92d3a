/*
 * Keeps trees of menu items with the menus that hold them, and runs popup menus in a message loop
 * of their own. A change to an item climbs through its parents to the root item, whose menu tells
 * its window. While a popup is open, RunMenu hands input to HandleKey or HandleMouse, which open
 * and close the windows in FLevels or call Choose; the chosen item is clicked only after those
 * windows are gone. Shortcuts and command numbers are found by searching the item tree and end in
 * TMenuItem::Click as well.
 */
#include "vcl/Menus.h"

#include <algorithm>

#include "SysUtils.h"
#include "vcl/ActnList.h"
#include "vcl/ComponentWatch.h"
#include "vcl/Forms.h"

namespace vcl {

VCL_ENUM(TMenuBreak, mbNone, mbBreak, mbBarBreak)
VCL_ENUM(TPopupAlignment, paLeft, paRight, paCenter)
VCL_CLASS(EMenuError, Exception)

const char cHotkeyPrefix = '&';
const char* const cLineCaption = "-";

namespace {

TPopupMenuHook& MenuHook() {
  // Built on first use, so a hook can be set from static initialisers that run before this unit's
  // own.
  static TPopupMenuHook H;
  return H;
}

// Command numbers of live menu items.
std::vector<bool>& UsedCommands() {
  // Slot 0 is taken from the start, so 0 can stand for "no command" in AllocCommand and
  // FreeCommand.
  static std::vector<bool> V(1, true);
  return V;
}

// Hands out the lowest free number, so numbers of deleted items come back into use: with 1, 2 and
// 3 taken and 2 freed, the next item gets 2. Numbers must fit a Word; once the table has 0xFFFF
// slots and none is free, the result is 0, which FreeCommand ignores.
Word AllocCommand() {
  auto& V = UsedCommands();
  for (size_t I = 1; I < V.size(); ++I)
    if (!V[I]) {
      V[I] = true;
      return Word(I);
    }
  if (V.size() >= 0xFFFF) return 0;
  V.push_back(true);
  return Word(V.size() - 1);
}

void FreeCommand(Word C) {
  auto& V = UsedCommands();
  if (C && C < V.size()) V[C] = false;
}

// Both sides lose their hotkey marks first, so "&Open" and "O&pen" count as the same caption.
bool SameCaption(const String& A, const String& B) { return SameText(StripHotkey(A), StripHotkey(B)); }

// Installs the control layer's popup-menu hooks once.
struct TMenuHooksInstaller {
  TMenuHooksInstaller() {
    // Returns false when nothing was shown. Popup returns only after the menu has closed, and by
    // then a handler may have freed Menu, so nothing after that call may touch it.
    ControlHooks().PopupMenu = [](TPopupMenu* Menu, TControl* Sender, const TPoint& P) {
      if (!Menu || !Menu->GetAutoPopup()) return false;
      Menu->SetPopupComponent(Sender);
      Menu->Popup(P.X, P.Y);
      return true;
    };
    ControlHooks().PopupMenuShortCut = [](TPopupMenu* Menu, TWMKey& M) { return Menu && Menu->IsShortCut(M); };
  }
} GMenuHooksInstaller;

}  // namespace

// A single '&' is dropped and a doubled one becomes one literal '&': "Save && E&xit" gives "Save &
// Exit". A lone '&' at the very end is dropped too.
String StripHotkey(const String& Text) {
  String R;
  for (size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] == cHotkeyPrefix) {
      if (I + 1 < Text.size() && Text[I + 1] == cHotkeyPrefix) {
        R += cHotkeyPrefix;
        ++I;
      }
      continue;
    }
    R += Text[I];
  }
  return R;
}

// Returns the character after the first single '&', or an empty string without one. Doubled marks
// are stepped over as a pair, so "Save && E&xit" gives "x" and not a blank. The bound I + 1 < size
// also covers the empty string, where size - 1 would wrap round.
String GetHotkey(const String& Text) {
  for (size_t I = 0; I + 1 < Text.size(); ++I) {
    if (Text[I] != cHotkeyPrefix) continue;
    if (Text[I + 1] == cHotkeyPrefix) {
      ++I;
      continue;
    }
    return String(1, Text[I + 1]);
  }
  return String();
}

// Returns the previous hook so that the caller can put it back afterwards. An installed hook also
// lets RunMenu open a menu when no display is active.
TPopupMenuHook SetPopupMenuHook(const TPopupMenuHook& Hook) {
  TPopupMenuHook Old = MenuHook();
  MenuHook() = Hook;
  return Old;
}

// ---------------------------------------------------------------------------
// Action link of menu items
// ---------------------------------------------------------------------------
class TMenuActionLink : public TActionLink {
 public:
  explicit TMenuActionLink(TMenuItem* Item) : TActionLink(Item), FItem(Item) {}
  void SetCaption(const String& V) override { FItem->SetCaption(V); }
  void SetChecked(bool V) override { FItem->SetChecked(V); }
  void SetEnabled(bool V) override { FItem->SetEnabled(V); }
  void SetHelpContext(Integer V) override { FItem->SetHelpContext(V); }
  void SetHint(const String& V) override { FItem->SetHint(V); }
  void SetImageIndex(Integer V) override { FItem->SetImageIndex(V); }
  void SetShortCut(TShortCut V) override { FItem->SetShortCut(V); }
  void SetVisible(bool V) override { FItem->SetVisible(V); }
  void SetAutoCheck(bool V) override { FItem->SetAutoCheck(V); }
  // Decides what Click runs: without a handler of its own, or with the same handler as the action,
  // the item executes the action. A different OnClick on the item takes the action's place.
  bool IsOnExecuteLinked() override { return !FItem->OnClick || (FAction && FItem->OnClick == FAction->GetOnExecute()); }

 private:
  TMenuItem* FItem;
};

// ---------------------------------------------------------------------------
// TMenuItem
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TMenuItem, TComponent, &DefaultFactory<TMenuItem>, {
  Published<TMenuItem>(Rec)
      .Prop("Action", &TMenuItem::GetAction, &TMenuItem::SetAction)
      .Prop("AutoCheck", &TMenuItem::GetAutoCheck, &TMenuItem::SetAutoCheck).Default(false)
      .Prop("Break", &TMenuItem::GetBreak, &TMenuItem::SetBreak).Default(mbNone)
      .Prop("Caption", &TMenuItem::GetCaption, &TMenuItem::SetCaption)
      .Prop("Checked", &TMenuItem::GetChecked, &TMenuItem::SetChecked).Default(false)
      .Prop("Default", &TMenuItem::GetDefault, &TMenuItem::SetDefault).Default(false)
      .Prop("Enabled", &TMenuItem::GetEnabled, &TMenuItem::SetEnabled).Default(true)
      .Prop("GroupIndex", &TMenuItem::GetGroupIndex, &TMenuItem::SetGroupIndex).Default(0)
      .Prop("HelpContext", &TMenuItem::GetHelpContext, &TMenuItem::SetHelpContext).Default(0)
      .Prop("Hint", &TMenuItem::GetHint, &TMenuItem::SetHint)
      .Prop("ImageIndex", &TMenuItem::GetImageIndex, &TMenuItem::SetImageIndex).Default(-1)
      .Prop("RadioItem", &TMenuItem::GetRadioItem, &TMenuItem::SetRadioItem).Default(false)
      .Prop("ShortCut", &TMenuItem::GetShortCut, &TMenuItem::SetShortCut).Default(0)
      .Prop("Visible", &TMenuItem::GetVisible, &TMenuItem::SetVisible).Default(true)
      .Prop("OnClick", &TMenuItem::OnClick);
})

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), FCommand(AllocCommand()) {}

// Each child is taken off the list and loses its parent before it is deleted. Otherwise its own
// destructor would call Remove on this half-destroyed item, changing FItems under the loop and
// sending change notices. The command number is given back last.
TMenuItem::~TMenuItem() {
  Destroying();
  FActionLink.reset();
  if (FParent) FParent->Remove(this);
  while (!FItems.empty()) {
    TMenuItem* I = FItems.back();
    FItems.pop_back();
    I->FParent = nullptr;
    delete I;
  }
  FreeCommand(FCommand);
}

TMenuItem* TMenuItem::Items(Integer Index) const {
  if (Index < 0 || Index >= Count()) throw EMenuError("Menu index out of range (" + std::to_string(Index) + ")");
  return FItems[size_t(Index)];
}

void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }

void TMenuItem::Add(const std::vector<TMenuItem*>& AItems) {
  for (TMenuItem* I : AItems) Add(I);
}

// The item must have no parent yet, so to move one, Remove it first. The walk up from this item
// refuses the item itself and its ancestors, which would close the tree into a ring and make every
// climb through FParent endless. Index may equal Count, which appends. All checks come before the
// first change, so a refused insert leaves the tree as it was.
void TMenuItem::Insert(Integer Index, TMenuItem* Item) {
  if (!Item) throw EMenuError("Cannot insert a null menu item");
  if (Item->FParent) throw EMenuError("Menu item \"" + Item->FCaption + "\" is already in a menu");
  for (const TMenuItem* P = this; P; P = P->FParent)
    if (P == Item) throw EMenuError("A menu item cannot contain itself");
  if (Index < 0 || Index > Count()) throw EMenuError("Menu index out of range (" + std::to_string(Index) + ")");
  FItems.insert(FItems.begin() + Index, Item);
  Item->FParent = this;
  MenuChanged();
}

// Taking the item out first leaves it without a parent, so its destructor does not try to remove
// it again. Items throws on a bad index before anything changes.
void TMenuItem::Delete(Integer Index) {
  TMenuItem* I = Items(Index);
  Remove(I);
  delete I;
}

// Only detaches the item; it is not freed, and the caller has to delete it or add it elsewhere.
void TMenuItem::Remove(TMenuItem* Item) {
  auto It = std::find(FItems.begin(), FItems.end(), Item);
  if (It == FItems.end()) throw EMenuError("Menu item not found");
  FItems.erase(It);
  Item->FParent = nullptr;
  MenuChanged();
}

void TMenuItem::Clear() {
  while (!FItems.empty()) Delete(Count() - 1);
}

Integer TMenuItem::IndexOf(const TMenuItem* Item) const {
  auto It = std::find(FItems.begin(), FItems.end(), Item);
  return It == FItems.end() ? -1 : Integer(It - FItems.begin());
}

TMenuItem* TMenuItem::Find(const String& ACaption) const {
  for (TMenuItem* I : FItems)
    if (SameCaption(I->FCaption, ACaption)) return I;
  return nullptr;
}

// The menu is read from the topmost item, where TMenu's constructor stores it. A tree that hangs
// under no menu gives null.
TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* R = this;
  while (R->FParent) R = R->FParent;
  return R->FMenu;
}

Integer TMenuItem::GetMenuIndex() const { return FParent ? FParent->IndexOf(this) : -1; }

// V is the place the item has after the move, since it is taken out before it is put back: moving
// A in A, B, C to 2 leaves B, C and inserts at 2, giving B, C, A. Values out of range go to the
// nearest end, and an item without a parent is left alone.
void TMenuItem::SetMenuIndex(Integer V) {
  if (!FParent) return;
  auto& L = FParent->FItems;
  Integer Cur = GetMenuIndex();
  V = std::clamp(V, 0, Integer(L.size()) - 1);
  if (V == Cur) return;
  L.erase(L.begin() + Cur);
  L.insert(L.begin() + V, this);
  FParent->MenuChanged();
}

// Items of the top level report the menu itself and not its hidden root item. SetParentComponent
// does the reverse and turns a menu into its root item.
TComponent* TMenuItem::GetParentComponent() const {
  if (FParent && FParent->FMenu) return FParent->FMenu;
  return FParent;
}

void TMenuItem::SetParentComponent(TComponent* Value) {
  // Add refuses an item that still has a parent, so the old one is left first. If Value is neither
  // a menu nor a menu item, the item stays detached.
  if (FParent) FParent->Remove(this);
  if (auto* M = dynamic_cast<TMenu*>(Value))
    M->Items()->Add(this);
  else if (auto* I = dynamic_cast<TMenuItem*>(Value))
    I->Add(this);
}

void TMenuItem::GetChildren(TGetChildProc Proc, TComponent* Root) {
  for (TMenuItem* I : FItems) Proc(I);
}

void TMenuItem::SetChildOrder(TComponent* Child, Integer Order) {
  if (auto* I = dynamic_cast<TMenuItem*>(Child); I && I->FParent == this) I->SetMenuIndex(Order);
}

void TMenuItem::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // The action is being destroyed, so the link that points to it has to go. SetAction asked for
  // this notice through FreeNotification.
  if (Operation == opRemove && FActionLink && static_cast<TComponent*>(FActionLink->Action()) == AComponent)
    FActionLink.reset();
}

// OnChange fires on this item, then on each parent up to the root. The root alone sends
// CM_MENUCHANGED, and only if its menu has a live window. SendMessage returns after the window has
// handled it, so handlers run inside the setter that caused the change. The setters return early
// on an equal value to avoid needless notices.
void TMenuItem::MenuChanged() {
  if (OnChange) OnChange(this);
  if (FParent)
    FParent->MenuChanged();
  else if (FMenu && FMenu->FWindowHandle && IsWindow(FMenu->FWindowHandle))
    SendMessage(FMenu->FWindowHandle, CM_MENUCHANGED, 0, LPARAM(FMenu));
}

void TMenuItem::SetCaption(const String& V) {
  if (FCaption == V) return;
  FCaption = V;
  MenuChanged();
}

// Checking a radio item clears the other radio items of the same GroupIndex under the same parent.
// They are cleared through the field and not through SetChecked, so one notice covers the whole
// switch. Unchecking clears only this item and may leave the group with none checked.
void TMenuItem::SetChecked(bool V) {
  if (FChecked == V) return;
  FChecked = V;
  if (V && FRadioItem && FParent)
    for (TMenuItem* S : FParent->FItems)
      if (S != this && S->FRadioItem && S->FGroupIndex == FGroupIndex) S->FChecked = false;
  MenuChanged();
}

void TMenuItem::SetEnabled(bool V) {
  if (FEnabled == V) return;
  FEnabled = V;
  MenuChanged();
}

void TMenuItem::SetVisible(bool V) {
  if (FVisible == V) return;
  FVisible = V;
  MenuChanged();
}

// At most one item of a parent is the default: setting it clears the flag on all siblings first.
// Clearing it does not pick another.
void TMenuItem::SetDefault(bool V) {
  if (FDefault == V) return;
  if (V && FParent)
    for (TMenuItem* S : FParent->FItems) S->FDefault = false;
  FDefault = V;
  MenuChanged();
}

void TMenuItem::SetRadioItem(bool V) {
  if (FRadioItem == V) return;
  FRadioItem = V;
  if (V && FChecked) {
    // An item that was already checked now joins a radio group. Resetting the field gets
    // SetChecked past its test for an equal value, so that it clears the other checked item of the
    // group.
    FChecked = false;
    SetChecked(true);
  }
  MenuChanged();
}

void TMenuItem::SetGroupIndex(Byte V) {
  if (FGroupIndex == V) return;
  FGroupIndex = V;
  // A checked radio item takes its check into the new group: the field is reset so that SetChecked
  // runs in full and clears the item that was checked there.
  if (FChecked && FRadioItem) {
    FChecked = false;
    SetChecked(true);
  }
  MenuChanged();
}

void TMenuItem::SetShortCut(TShortCut V) {
  if (FShortCut == V) return;
  FShortCut = V;
  MenuChanged();
}

void TMenuItem::SetImageIndex(Integer V) {
  if (FImageIndex == V) return;
  FImageIndex = V;
  MenuChanged();
}

void TMenuItem::SetBreak(TMenuBreak V) {
  if (FBreak == V) return;
  FBreak = V;
  MenuChanged();
}

TBasicAction* TMenuItem::GetAction() const { return FActionLink ? FActionLink->Action() : nullptr; }

// Null only drops the link; the item keeps the caption, state and other values it last took from
// the action. Otherwise an existing link is reused, and the values of a TCustomAction are copied
// through the setters, overwriting what the item had.
void TMenuItem::SetAction(TBasicAction* V) {
  if (!V) {
    FActionLink.reset();
    return;
  }
  if (!FActionLink) FActionLink = std::make_unique<TMenuActionLink>(this);
  FActionLink->SetAction(V);
  V->FreeNotification(this);
  if (auto* A = dynamic_cast<TCustomAction*>(V)) {
    SetAutoCheck(A->GetAutoCheck());
    SetCaption(A->GetCaption());
    SetChecked(A->GetChecked());
    SetEnabled(A->GetEnabled());
    SetHelpContext(A->GetHelpContext());
    SetHint(A->GetHint());
    SetImageIndex(A->GetImageIndex());
    SetShortCut(A->GetShortCut());
    SetVisible(A->GetVisible());
  }
}

// Lets the linked action bring its state up to date. RunMenu and IsShortCut call this before they
// look at whether items are enabled or visible.
void TMenuItem::InitiateAction() {
  if (FActionLink) FActionLink->Update();
}

// A disabled item ignores the click. If both the item and its action check automatically, only the
// action does it, since two flips would end where they began. At design time the action is not
// executed, and the item's own OnClick runs if there is one.
void TMenuItem::Click() {
  if (!FEnabled) return;
  // An action with its own auto-check does the checking.
  bool ActionChecks = FActionLink && dynamic_cast<TCustomAction*>(FActionLink->Action()) &&
                      static_cast<TCustomAction*>(FActionLink->Action())->GetAutoCheck();
  if (FAutoCheck && !ActionChecks) SetChecked(!FChecked);
  if (FActionLink && FActionLink->IsOnExecuteLinked() && !ComponentState().Contains(csDesigning))
    FActionLink->Execute(this);
  else if (OnClick)
    OnClick(this);
}

// ---------------------------------------------------------------------------
// TMenu
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TMenu, TComponent, nullptr, {
  Published<TMenu>(Rec).Prop("Images", &TMenu::GetImages, &TMenu::SetImages);
})

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), FItems(new TMenuItem(nullptr)) {
  // The root item has neither owner nor parent. This back link is how GetParentMenu and
  // MenuChanged get from the tree to the menu, and the destructor has to delete the root itself.
  FItems->FMenu = this;
  FItems->SetName("Items");
}

TMenu::~TMenu() {
  Destroying();
  delete FItems;
}

// The free notice moves from the old list to the new one, so that Notification can clear FImages
// when the list is destroyed first.
void TMenu::SetImages(TCustomImageList* V) {
  if (FImages == V) return;
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = V;
  if (V) V->FreeNotification(this);
}

void TMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FImages) FImages = nullptr;
}

void TMenu::GetChildren(TGetChildProc Proc, TComponent* Root) { FItems->GetChildren(Proc, Root); }

void TMenu::SetChildOrder(TComponent* Child, Integer Order) { FItems->SetChildOrder(Child, Order); }

// Returns a copy of the root's direct children, hidden ones included. TMainMenu has its own
// version that mixes in merged menus.
std::vector<TMenuItem*> TMenu::VisibleTopItems() const { return FItems->FItems; }

namespace {

// Searches depth first and tests an item before its children, so with two matches the one met
// first from the top wins. Returns null when none matches.
TMenuItem* FindIn(const std::vector<TMenuItem*>& Items, const std::function<bool(TMenuItem*)>& Match) {
  for (TMenuItem* I : Items) {
    if (Match(I)) return I;
    std::vector<TMenuItem*> Sub;
    for (Integer K = 0; K < I->Count(); ++K) Sub.push_back(I->Items(K));
    if (TMenuItem* R = FindIn(Sub, Match)) return R;
  }
  return nullptr;
}

}  // namespace

TMenuItem* TMenu::FindItem(Integer Value, TFindItemKind Kind) const {
  return FindIn(VisibleTopItems(), [&](TMenuItem* I) {
    switch (Kind) {
      case fkCommand: return I->Command() == Value;
      // Items without a shortcut hold 0, so a search for 0 must find nothing instead of the first
      // such item.
      case fkShortCut: return Value != 0 && I->GetShortCut() == Value;
      default: return false;
    }
  });
}

// If the item has no help context of its own, the nearest ancestor with a nonzero one supplies it.
// The result is 0 when there is none or the item is not found.
Integer TMenu::GetHelpContext(Integer Value, bool ByCommand) const {
  TMenuItem* I = FindItem(Value, ByCommand ? fkCommand : fkHandle);
  while (I && I->GetHelpContext() == 0) I = I->Parent();
  return I ? I->GetHelpContext() : 0;
}

// True means that the command belongs to this menu, even if the item is disabled and Click did
// nothing.
bool TMenu::DispatchCommand(Word ACommand) {
  TMenuItem* I = FindItem(ACommand, fkCommand);
  if (!I) return false;
  I->Click();
  return true;
}

// Returns true when the key belongs to an item here, even if that item or one above it is disabled
// or hidden: the key is then used up without a click. The chain runs from the top-level item down
// to the item itself and leaves out the root, which has no parent. Each action is updated just
// before its item is tested, so the test sees the current state.
bool TMenu::IsShortCut(TWMKey& Message) {
  TShortCut SC = ShortCut(Message.CharCode, KeyDataToShiftState(Message.KeyData));
  if (SC == scNone) return false;
  TMenuItem* Item = FindItem(SC, fkShortCut);
  if (!Item) return false;
  // The parents must be enabled and visible too; refresh their actions first.
  std::vector<TMenuItem*> Chain;
  for (TMenuItem* P = Item; P && P->Parent(); P = P->Parent()) Chain.insert(Chain.begin(), P);
  for (TMenuItem* P : Chain) {
    P->InitiateAction();
    if (!P->GetEnabled() || !P->GetVisible()) return true;
  }
  Item->Click();
  return true;
}

// ---------------------------------------------------------------------------
// TMainMenu
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TMainMenu, TMenu, &DefaultFactory<TMainMenu>, {
  Published<TMainMenu>(Rec).Prop("AutoMerge", &TMainMenu::GetAutoMerge, &TMainMenu::SetAutoMerge).Default(false);
})

TMainMenu::~TMainMenu() {
  // Merged menus are not owned and live on; they only have to forget this menu, so that they do
  // not notify it after it is gone.
  Destroying();
  for (TMainMenu* M : FMerged) M->RemoveFreeNotification(this);
}

// Only remembers the other menu; its items stay where they are and are mixed in by VisibleTopItems
// on each call. Null, the menu itself and a menu already merged are ignored.
void TMainMenu::Merge(TMainMenu* Menu) {
  if (!Menu || Menu == this || std::find(FMerged.begin(), FMerged.end(), Menu) != FMerged.end()) return;
  FMerged.push_back(Menu);
  Menu->FreeNotification(this);
  FItems->MenuChanged();
}

void TMainMenu::Unmerge(TMainMenu* Menu) {
  auto It = std::find(FMerged.begin(), FMerged.end(), Menu);
  if (It == FMerged.end()) return;
  FMerged.erase(It);
  Menu->RemoveFreeNotification(this);
  FItems->MenuChanged();
}

void TMainMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TMenu::Notification(AComponent, Operation);
  if (Operation == opRemove)
    FMerged.erase(std::remove_if(FMerged.begin(), FMerged.end(),
                                 [&](TMainMenu* M) { return static_cast<TComponent*>(M) == AComponent; }),
                  FMerged.end());
}

// Builds the bar in order of GroupIndex. With File (0), Edit (1) and Help (9) here, merging a menu
// with Edit (1) and View (2) drops this menu's Edit and puts each new item before the first one of
// a higher group: File, the merged Edit, View, Help. Items of equal group keep their order. With
// several merged menus, a later one also replaces groups of an earlier one.
std::vector<TMenuItem*> TMainMenu::VisibleTopItems() const {
  std::vector<TMenuItem*> R = TMenu::VisibleTopItems();
  for (TMainMenu* M : FMerged) {
    // The qualified call takes only the other menu's own items and not what is merged into it, so
    // two menus merged into each other do not recurse.
    std::vector<TMenuItem*> Add = M->TMenu::VisibleTopItems();
    // Merged items replace this menu's items of their group.
    for (TMenuItem* A : Add)
      R.erase(std::remove_if(R.begin(), R.end(),
                             [&](TMenuItem* I) {
                               return I->GetGroupIndex() == A->GetGroupIndex() &&
                                      std::find(Add.begin(), Add.end(), I) == Add.end();
                             }),
              R.end());
    for (TMenuItem* A : Add) {
      auto Pos = std::find_if(R.begin(), R.end(), [&](TMenuItem* I) { return I->GetGroupIndex() > A->GetGroupIndex(); });
      R.insert(Pos, A);
    }
  }
  return R;
}

bool TMainMenu::IsShortCut(TWMKey& Message) { return TMenu::IsShortCut(Message); }

// ---------------------------------------------------------------------------
// The window of an open popup menu level
// ---------------------------------------------------------------------------
namespace {
// Measure and ItemRectAt add up the same row heights, and painting and mouse hits go through
// ItemRectAt. A height changed in just one of them would cut off rows or shift the hits.
constexpr Integer ItemHeight = 20;
constexpr Integer LineHeight = 8;
constexpr Integer CheckWidth = 20;
constexpr Integer SubArrowWidth = 18;
}  // namespace

// One open level of a popup menu. The visible items are collected once, in the constructor, so
// items added or shown later do not appear until the level is opened again. Highlight and the
// index parameters count within this list, not within the parent's items. The window has no owner;
// TPopupMenu holds it in FLevels.
class TMenuWindow : public TCustomControl {
 public:
  TMenuWindow(TPopupMenu* Menu, TMenuItem* Parent) : TCustomControl(nullptr), FMenu(Menu), FParentItem(Parent) {
    FColor = clMenu;
    FParentColor = false;
    FParentFont = false;
    FVisible = false;
    for (Integer I = 0; I < Parent->Count(); ++I)
      if (Parent->Items(I)->GetVisible()) FShown.push_back(Parent->Items(I));
  }
  TMenuItem* ParentItem() const { return FParentItem; }
  void WndProc(TMessage& M) override {
    if (M.Msg == WM_MOUSEACTIVATE) {
      // A click on the menu must not take the activation away from the form beneath it.
      M.Result = MA_NOACTIVATE;
      return;
    }
    TCustomControl::WndProc(M);
  }
  const std::vector<TMenuItem*>& Shown() const { return FShown; }
  Integer Highlight = -1;

  // Measures on a one-pixel bitmap, because the window does not exist yet. Two items and a line
  // give a height of 4 + 20 + 20 + 8 = 52. A caption 50 wide needs 20 + 50 + 12 + 18 = 100, and a
  // shortcut 40 wide adds 24 + 40, so the window becomes 164 + 4 = 168 wide.
  TSize Measure() {
    TBitmap B(1, 1);
    B.Canvas()->SetFont(FFont.get());
    Integer W = 80, H = 4;
    for (TMenuItem* I : FShown) {
      H += I->IsLine() ? LineHeight : ItemHeight;
      Integer TW = CheckWidth + B.Canvas()->TextWidth(StripHotkey(I->GetCaption())) + 12 + SubArrowWidth;
      if (I->GetShortCut()) TW += 24 + B.Canvas()->TextWidth(ShortCutToText(I->GetShortCut()));
      W = std::max(W, TW);
    }
    return TSize{W + 4, H};
  }
  // Rows start 2 below the window's top, half of the 4 that Measure adds. For an item, a line and
  // an item, the third row runs from 2 + 20 + 8 = 30 to 50. An index out of range gives an empty
  // rectangle.
  TRect ItemRectAt(Integer Index) const {
    Integer Y = 2;
    for (Integer I = 0; I < Integer(FShown.size()); ++I) {
      Integer H = FShown[size_t(I)]->IsLine() ? LineHeight : ItemHeight;
      if (I == Index) return TRect(2, Y, FWidth - 2, Y + H);
      Y += H;
    }
    return TRect();
  }
  Integer IndexAt(const TPoint& P) const {
    for (Integer I = 0; I < Integer(FShown.size()); ++I)
      if (PtInRect(ItemRectAt(I), P)) return I;
    return -1;
  }
  // Disabled items count as selectable: they can be highlighted, and Choose is what refuses them.
  bool Selectable(Integer I) const {
    return I >= 0 && I < Integer(FShown.size()) && !FShown[size_t(I)]->IsLine();
  }
  void SetHighlight(Integer I) {
    if (I == Highlight) return;
    Highlight = I;
    Invalidate();
  }
  // Steps on past lines and wraps at the ends. Adding N keeps the remainder from going negative:
  // with three rows, up from 0 gives (0 - 1 + 3) % 3 = 2. Without a highlight it starts at the
  // first or last row, depending on the direction. After N tries it gives up, so a menu of nothing
  // but lines leaves the highlight alone.
  void MoveHighlight(Integer Step) {
    Integer N = Integer(FShown.size());
    if (N == 0) return;
    Integer I = Highlight;
    for (Integer K = 0; K < N; ++K) {
      I = I < 0 ? (Step > 0 ? 0 : N - 1) : (I + Step + N) % N;
      if (Selectable(I)) {
        SetHighlight(I);
        return;
      }
    }
  }

 protected:
  // The window floats above the others and never becomes active, so the focus stays in the form.
  // Keys reach the menu only because RunMenu takes them out of the queue.
  void CreateParams(TCreateParams& P) override {
    TCustomControl::CreateParams(P);
    P.Style = WS_POPUP | WS_BORDER;
    P.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    P.WndParent = 0;
  }
  void Paint() override {
    TCanvas* C = Canvas();
    C->Brush()->SetColor(clMenu);
    C->FillRect(GetClientRect());
    C->SetFont(FFont.get());
    for (Integer I = 0; I < Integer(FShown.size()); ++I) {
      TMenuItem* It = FShown[size_t(I)];
      TRect R = ItemRectAt(I);
      if (It->IsLine()) {
        Integer Y = R.Top + R.Height() / 2 - 1;
        C->Pen()->SetColor(clBtnShadow);
        C->MoveTo(R.Left + 1, Y);
        C->LineTo(R.Right - 1, Y);
        C->Pen()->SetColor(clBtnHighlight);
        C->MoveTo(R.Left + 1, Y + 1);
        C->LineTo(R.Right - 1, Y + 1);
        continue;
      }
      bool Hot = I == Highlight;
      C->Brush()->SetColor(Hot ? clHighlight : clMenu);
      C->FillRect(R);
      // Keeps the text and the mark from painting a box over the row just filled. The end of the
      // loop body sets the brush solid again for the next row.
      C->Brush()->SetStyle(bsClear);
      TColor Text = !It->GetEnabled() ? clGrayText : Hot ? clHighlightText : clMenuText;
      C->Font()->SetColor(Text);
      C->Font()->SetStyle(It->GetDefault() ? TFontStyles{fsBold} : TFontStyles{});
      if (It->GetChecked()) {
        C->Pen()->SetColor(Text);
        Integer X = R.Left + 6, Y = R.Top + R.Height() / 2;
        if (It->GetRadioItem()) {
          C->Brush()->SetColor(Text);
          C->Ellipse(X, Y - 3, X + 7, Y + 4);
          C->Brush()->SetStyle(bsClear);
        } else {
          // Draws the tick twice, the second time one pixel lower, which makes the stroke two
          // pixels thick.
          for (Integer K = 0; K < 2; ++K) {
            C->MoveTo(X, Y - 1 + K);
            C->LineTo(X + 2, Y + 1 + K);
            C->LineTo(X + 7, Y - 4 + K);
          }
        }
      }
      String Cap = It->GetCaption();
      // Caption and shortcut share this rectangle, one drawn from the left and one from the right.
      // The extra 24 in Measure is what keeps them apart.
      TRect TR(R.Left + CheckWidth, R.Top, R.Right - SubArrowWidth, R.Bottom);
      C->TextRect(TR, Cap, TTextFormat{tfSingleLine, tfVerticalCenter, tfLeft});
      if (It->GetShortCut()) {
        String SC = ShortCutToText(It->GetShortCut());
        C->TextRect(TR, SC, TTextFormat{tfSingleLine, tfVerticalCenter, tfRight});
      }
      if (It->Count() > 0) {
        C->Brush()->SetColor(Text);
        C->Pen()->SetColor(Text);
        Integer X = R.Right - 12, Y = R.Top + R.Height() / 2;
        C->Polygon({TPoint(X, Y - 4), TPoint(X + 4, Y), TPoint(X, Y + 4)});
      }
      C->Brush()->SetStyle(bsSolid);
    }
  }

 private:
  TPopupMenu* FMenu;
  TMenuItem* FParentItem;
  std::vector<TMenuItem*> FShown;
};

// ---------------------------------------------------------------------------
// TPopupMenu
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TPopupMenu, TMenu, &DefaultFactory<TPopupMenu>, {
  Published<TPopupMenu>(Rec)
      .Prop("Alignment", &TPopupMenu::GetAlignment, &TPopupMenu::SetAlignment).Default(paLeft)
      .Prop("AutoPopup", &TPopupMenu::GetAutoPopup, &TPopupMenu::SetAutoPopup).Default(true)
      .Prop("OnClose", &TPopupMenu::OnClose)
      .Prop("OnPopup", &TPopupMenu::OnPopup);
})

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}

TPopupMenu::~TPopupMenu() {
  Destroying();
  // The windows point to this menu and its items, so they must go before TMenu's destructor
  // deletes the items.
  FLevels.clear();
}

void TPopupMenu::SetPopupComponent(TComponent* V) {
  if (FPopupComponent == V) return;
  if (FPopupComponent) FPopupComponent->RemoveFreeNotification(this);
  FPopupComponent = V;
  if (V) V->FreeNotification(this);
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TMenu::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FPopupComponent) FPopupComponent = nullptr;
}

void TPopupMenu::DoPopup(TObject* Sender) {
  if (OnPopup) OnPopup(Sender);
}

// Alignment moves only the first level; submenus go where the caller puts them. The position is
// then pushed into the work area: with an area from 0 to 800 and a width of 200, X = 700 becomes
// 600. The inner max keeps the upper bound from falling below the lower one when the menu is
// larger than the area. The level joins FLevels last, since the test for the first level relies on
// that.
void TPopupMenu::OpenLevel(TMenuItem* Parent, const TPoint& At) {
  auto W = std::make_unique<TMenuWindow>(this, Parent);
  W->GetFont()->Assign(Screen ? Screen->MenuFont() : W->GetFont());
  TSize S = W->Measure();
  TPoint P = At;
  if (FLevels.empty()) {
    if (FAlignment == paRight) P.X -= S.cx;
    if (FAlignment == paCenter) P.X -= S.cx / 2;
  }
  TRect Work = GetWorkArea();
  P.X = std::clamp(P.X, Work.Left, std::max(Work.Left, Work.Right - S.cx));
  P.Y = std::clamp(P.Y, Work.Top, std::max(Work.Top, Work.Bottom - S.cy));
  W->SetBounds(P.X, P.Y, S.cx, S.cy);
  HWND H = W->Handle();
  SetWindowPos(H, HWND_TOPMOST, P.X, P.Y, S.cx, S.cy, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  UpdateWindow(H);
  FLevels.push_back(std::move(W));
}

// Levels are removed from the deepest up, so a submenu goes before the window it was opened from.
void TPopupMenu::CloseLevelsFrom(size_t Level) {
  while (FLevels.size() > Level) FLevels.pop_back();
}

// Clearing FOpen is what ends the loop in RunMenu.
void TPopupMenu::CloseMenu() {
  FOpen = false;
  CloseLevelsFrom(0);
}

// Does not click the item; it only notes it and closes the menu. RunMenu does the click once its
// loop has ended. A refused item leaves the menu open.
void TPopupMenu::Choose(TMenuItem* Item) {
  if (!FOpen || !Item || !Item->GetEnabled() || Item->IsLine()) return;
  FChosen = Item;
  CloseMenu();
}

TRect TPopupMenu::PopupWindowRect(Integer Level) const {
  if (Level < 0 || Level >= Integer(FLevels.size())) return TRect();
  return FLevels[size_t(Level)]->BoundsRect();
}

// In screen coordinates, because the row's rectangle is shifted by the window's position. An item
// shown on no open level gives an empty rectangle.
TRect TPopupMenu::ItemRect(TMenuItem* Item) const {
  for (auto& L : FLevels) {
    auto& S = L->Shown();
    auto It = std::find(S.begin(), S.end(), Item);
    if (It == S.end()) continue;
    TRect R = L->ItemRectAt(Integer(It - S.begin()));
    OffsetRect(R, L->Left(), L->Top());
    return R;
  }
  return TRect();
}

TMenuItem* TPopupMenu::HighlightedItem() const {
  if (FLevels.empty()) return nullptr;
  auto& L = FLevels.back();
  return L->Selectable(L->Highlight) ? L->Shown()[size_t(L->Highlight)] : nullptr;
}

// Keys go to the deepest open level. W stays valid when OpenSub adds a level, because FLevels
// holds pointers to the windows and not the windows themselves.
void TPopupMenu::HandleKey(Word Key) {
  if (FLevels.empty()) return;
  TMenuWindow* W = FLevels.back().get();
  auto OpenSub = [&](TMenuItem* I) {
    TRect R = ItemRect(I);
    // Starting 2 above the row makes up for the margin inside the new window, so its first row
    // lines up with the row it came from. Opened by key, a submenu also gets its first selectable
    // row highlighted.
    OpenLevel(I, TPoint(R.Right, R.Top - 2));
    FLevels.back()->MoveHighlight(1);
  };
  switch (Key) {
    case VK_DOWN: W->MoveHighlight(1); return;
    case VK_UP: W->MoveHighlight(-1); return;
    case VK_ESCAPE:
      if (FLevels.size() > 1) CloseLevelsFrom(FLevels.size() - 1);
      else CloseMenu();
      return;
    case VK_LEFT:
      if (FLevels.size() > 1) {
        CloseLevelsFrom(FLevels.size() - 1);
      } else if (FBarMode) {
        // In bar mode the first level has nowhere to go back to, so the menu closes and leaves the
        // direction in FBarStep: -1 here, 1 for the right key. RunMenu resets it to 0 on the next
        // opening.
        FBarStep = -1;
        CloseMenu();
      }
      return;
    case VK_RIGHT:
      if (TMenuItem* I = HighlightedItem(); I && I->Count() > 0 && I->GetEnabled()) {
        OpenSub(I);
      } else if (FBarMode) {
        FBarStep = 1;
        CloseMenu();
      }
      return;
    case VK_RETURN:
    case VK_SPACE:
      if (TMenuItem* I = HighlightedItem()) {
        if (I->Count() > 0) {
          if (I->GetEnabled()) OpenSub(I);
        } else {
          Choose(I);
        }
      }
      return;
    default: break;
  }
  // An accelerator letter: the item with it, or the only item starting with it.
  Char Ch = VirtualKeyToChar(Key, false);
  if (!Ch) return;
  auto& S = W->Shown();
  // The first row with a matching accelerator wins. A disabled one is still highlighted, but it
  // neither opens nor closes anything.
  for (Integer I = 0; I < Integer(S.size()); ++I)
    if (IsAccel(Key, S[size_t(I)]->GetCaption())) {
      W->SetHighlight(I);
      if (S[size_t(I)]->Count() > 0) {
        if (S[size_t(I)]->GetEnabled()) OpenSub(S[size_t(I)]);
      } else {
        Choose(S[size_t(I)]);
      }
      return;
    }
}

bool TPopupMenu::HandleMouse(UINT Msg, const TPoint& Screen) {
  // Goes from the deepest level up, because a submenu may lie over its parent and should then get
  // the mouse. The decrement inside the test lets the unsigned index reach 0 without wrapping.
  for (size_t L = FLevels.size(); L-- > 0;) {
    TMenuWindow* W = FLevels[L].get();
    if (!PtInRect(W->BoundsRect(), Screen)) continue;
    Integer I = W->IndexAt(TPoint(Screen.X - W->Left(), Screen.Y - W->Top()));
    if (!W->Selectable(I)) return true;
    TMenuItem* It = W->Shown()[size_t(I)];
    W->SetHighlight(I);
    if (Msg == WM_MOUSEMOVE || Msg == WM_LBUTTONDOWN || Msg == WM_RBUTTONDOWN) {
      // A submenu already open for this item stays as it is; otherwise each mouse move would close
      // it and build it anew. Closing from L + 1 leaves W itself alive.
      if (It->Count() > 0 && It->GetEnabled() &&
          (FLevels.size() == L + 1 || FLevels[L + 1]->ParentItem() != It)) {
        CloseLevelsFrom(L + 1);
        TRect R = ItemRect(It);
        OpenLevel(It, TPoint(R.Right, R.Top - 2));
      } else if (It->Count() == 0) {
        CloseLevelsFrom(L + 1);
      }
      return true;
    }
    // An item is chosen when either button is released over it, and only if it has no submenu. A
    // release outside all levels does nothing, so letting go of the button that opened the menu
    // does not close it.
    if ((Msg == WM_LBUTTONUP || Msg == WM_RBUTTONUP) && It->Count() == 0) Choose(It);
    return true;
  }
  // A press outside every level cancels the menu.
  if (Msg == WM_LBUTTONDOWN || Msg == WM_RBUTTONDOWN || Msg == WM_MBUTTONDOWN) CloseMenu();
  return true;
}

void TPopupMenu::Popup(Integer X, Integer Y) {
  FBarMode = false;
  FPopupPoint = TPoint(X, Y);
  RunMenu(FItems);
}

// Shows the items under Root, which may belong to another menu, and turns on bar mode, so that the
// left and right keys can leave the menu with a step in FBarStep.
void TPopupMenu::PopupItems(TMenuItem* Root, Integer X, Integer Y) {
  if (!Root) throw EMenuError("No menu item to show");
  FBarMode = true;
  FPopupPoint = TPoint(X, Y);
  RunMenu(Root);
}

// Runs the menu from opening to click and returns only when both are over. The order matters:
// OnPopup comes first so that it can still change items, then the actions are updated, and only
// then does OpenLevel collect the visible items. Opening a menu that is already open, or one that
// has neither a hook nor a display, throws before anything is changed.
void TPopupMenu::RunMenu(TMenuItem* Root) {
  if (FOpen) throw EMenuError("The popup menu is already open");
  if (!MenuHook() && !DisplayActive())
    throw EMenuError("Popup menu \"" + GetName() +
                     "\" shown with no one to answer it: install an answer with SetPopupMenuHook");
  FBarStep = 0;
  DoPopup(this);
  // Goes through all submenus at once, not just the first level, since a level opened later takes
  // its items as they are then.
  std::function<void(TMenuItem*)> Refresh = [&](TMenuItem* P) {
    for (Integer I = 0; I < P->Count(); ++I) {
      P->Items(I)->InitiateAction();
      Refresh(P->Items(I));
    }
  };
  Refresh(Root);
  // Makes the window that holds the mouse capture end what it is doing, such as a drag, before the
  // menu takes the capture.
  if (HWND C = GetCapture()) SendMessage(C, WM_CANCELMODE);
  FChosen = nullptr;
  FOpen = true;
  // The chosen item's click runs before the guard ends and may free the
  // menu (closing the form that owns it): the guard then leaves it alone.
  struct TGuard {
    TPopupMenu* M;
    TComponentWatch Watch;
    explicit TGuard(TPopupMenu* AMenu) : M(AMenu), Watch(AMenu) {}
    // Also covers exceptions from the hook or a handler: without it FOpen would stay set and the
    // next Popup would be refused. Releasing the capture needs nothing from the menu, so it
    // happens even if the menu is gone.
    ~TGuard() {
      if (!Watch.Gone()) {
        M->FOpen = false;
        M->CloseLevelsFrom(0);
      }
      ReleaseCapture();
    }
  } Guard(this);
  OpenLevel(Root, FPopupPoint);
  // With the capture on the first level, presses outside the menu arrive here too and can cancel
  // it.
  SetCapture(FLevels.front()->Handle());
  // Works on a copy, so the hook may replace itself while it runs. If it closes the menu, the loop
  // below is not entered.
  if (TPopupMenuHook Hook = MenuHook()) Hook(this);
  // The menu loop: keyboard and mouse input go to the menu; the rest is
  // handled as usual. Headless, input that was queued for the menu is used
  // up, then a menu nobody closed is cancelled; on a display the menu waits
  // for the user.
  const bool Interactive = DisplayActive();
  TMsg Msg;
  while (FOpen) {
    if (!Interactive && GetQueueLength() == 0) break;
    if (!PeekMessage(Msg, 0, 0, 0, PM_REMOVE)) {
      if (!Interactive) break;
      WaitMessage();
      continue;
    }
    if (Msg.message == WM_QUIT) {
      // The quit message was taken from the queue here, so it is posted again for the outer
      // message loop.
      PostQuitMessage(Integer(Msg.wParam));
      break;
    }
    if (Msg.message == WM_KEYDOWN || Msg.message == WM_SYSKEYDOWN) {
      HandleKey(Word(Msg.wParam));
      continue;
    }
    // Drops the remaining key messages, such as key releases, so that the focused control does not
    // react to typing meant for the menu.
    if ((Msg.message >= WM_KEYFIRST && Msg.message <= WM_KEYLAST)) continue;
    if (Msg.message >= WM_MOUSEFIRST && Msg.message <= WM_MOUSELAST) {
      // The coordinates are signed 16-bit values: 0xFFF6 is -10, a point left of the capturing
      // window. Without the cast it would become 65526.
      TPoint P(SmallInt(Msg.lParam & 0xFFFF), SmallInt((Msg.lParam >> 16) & 0xFFFF));
      ClientToScreen(Msg.hwnd, P);
      HandleMouse(Msg.message, P);
      continue;
    }
    TranslateMessage(Msg);
    DispatchMessage(Msg);
  }
  // The loop can also end by a break with the menu still open, so it is closed here in any case.
  CloseMenu();
  // Moved into a local, because the menu and its fields may be gone after OnClose. By the time of
  // the click FOpen is false, so the handler may open this menu again.
  TMenuItem* Chosen = FChosen;
  FChosen = nullptr;
  // OnClose may free the menu and its items (closing their form).
  TComponentWatch Watch(Chosen);
  if (OnClose) OnClose(this);
  if (Chosen && !Watch.Gone()) Chosen->Click();
}

// ---------------------------------------------------------------------------
// Building menus in code
// ---------------------------------------------------------------------------
TMainMenu* NewMenu(TComponent* Owner, const String& AName, const std::vector<TMenuItem*>& Items) {
  auto* M = new TMainMenu(Owner);
  if (!AName.empty()) M->SetName(AName);
  // The items hang in the menu's tree from here on and are deleted with it. Each must be without a
  // parent, or Add throws.
  M->Items()->Add(Items);
  return M;
}

TPopupMenu* NewPopupMenu(TComponent* Owner, const String& AName, TPopupAlignment Alignment, bool AutoPopup,
                         const std::vector<TMenuItem*>& Items) {
  auto* M = new TPopupMenu(Owner);
  if (!AName.empty()) M->SetName(AName);
  M->SetAlignment(Alignment);
  M->SetAutoPopup(AutoPopup);
  M->Items()->Add(Items);
  return M;
}

TMenuItem* NewSubMenu(const String& ACaption, Word HelpContext, const String& AName,
                      const std::vector<TMenuItem*>& Items, bool AEnabled) {
  // The new item has no owner: the caller must put it into a menu, which then deletes it, or
  // delete it itself. The same goes for NewItem and NewLine.
  auto* I = new TMenuItem(nullptr);
  I->SetCaption(ACaption);
  I->SetHelpContext(HelpContext);
  if (!AName.empty()) I->SetName(AName);
  I->SetEnabled(AEnabled);
  I->Add(Items);
  return I;
}

TMenuItem* NewItem(const String& ACaption, TShortCut AShortCut, bool AChecked, bool AEnabled,
                   const TNotifyEvent& AOnClick, Word HelpContext, const String& AName) {
  auto* I = new TMenuItem(nullptr);
  I->SetCaption(ACaption);
  I->SetShortCut(AShortCut);
  I->SetChecked(AChecked);
  I->SetEnabled(AEnabled);
  I->OnClick = AOnClick;
  I->SetHelpContext(HelpContext);
  if (!AName.empty()) I->SetName(AName);
  return I;
}

TMenuItem* NewLine() {
  auto* I = new TMenuItem(nullptr);
  I->SetCaption(cLineCaption);
  return I;
}

}  // namespace vcl
