// Menus by handle (see MenuHandles.h).
#include <map>
#include <mutex>

#include "win/MenuHandles.h"

namespace vcl {

namespace {

// Keeps menus as lists of entries in one table under numeric handles; a submenu is just the handle
// of another menu in that table. A public call takes the table's lock once and the helpers rely on
// it, since locking a std::mutex again on the same thread is not allowed. InsertMenuItem refuses
// cycles, and that is what lets the recursive searches end.
struct TMenuEntry {
  UINT Type = 0, State = 0, ID = 0;
  HMENU Sub = 0;
  String Text;
};
struct TMenuTable {
  std::mutex Lock;
  std::map<HMENU, std::vector<TMenuEntry>> Menus;
  HMENU Next = 0x4000;
};
TMenuTable& Table() {
  static TMenuTable T;
  return T;
}

// Under the table's lock.
TMenuEntry* FindEntry(TMenuTable& T, HMENU Menu, UINT Item, bool ByPosition) {
  auto It = T.Menus.find(Menu);
  if (It == T.Menus.end()) return nullptr;
  auto& E = It->second;
  // A position counts only in this menu, while an ID is also looked for in the submenus below it.
  if (ByPosition) return Item < E.size() ? &E[Item] : nullptr;
  // Commands come first: a plain entry here or deeper down wins over an entry of this menu that
  // opens a submenu and has the same ID.
  for (auto& X : E) {
    if (!X.Sub && X.ID == Item) return &X;
    if (X.Sub)
      if (TMenuEntry* Found = FindEntry(T, X.Sub, Item, false)) return Found;
  }
  for (auto& X : E)
    if (X.Sub && X.ID == Item) return &X;
  return nullptr;
}

// Whether Menu is Within or lies below it. Under the table's lock.
bool MenuBelow(TMenuTable& T, HMENU Within, HMENU Menu) {
  if (Within == Menu) return true;
  auto It = T.Menus.find(Within);
  if (It == T.Menus.end()) return false;
  for (auto& X : It->second)
    if (X.Sub && MenuBelow(T, X.Sub, Menu)) return true;
  return false;
}

void DestroyLocked(TMenuTable& T, HMENU Menu) {
  auto It = T.Menus.find(Menu);
  if (It == T.Menus.end()) return;
  // The entries are moved out and the menu erased before its submenus are followed, so a submenu
  // listed twice is simply not found the second time.
  std::vector<TMenuEntry> E = std::move(It->second);
  T.Menus.erase(It);
  for (auto& X : E)
    if (X.Sub) DestroyLocked(T, X.Sub);
}

}  // namespace

HMENU CreatePopupMenu() {
  TMenuTable& T = Table();
  std::lock_guard<std::mutex> G(T.Lock);
  HMENU H = T.Next++;
  // Indexing the map creates the empty list, which makes the handle valid.
  T.Menus[H];
  return H;
}

HMENU CreateMenu() { return CreatePopupMenu(); }

bool DestroyMenu(HMENU Menu) {
  TMenuTable& T = Table();
  std::lock_guard<std::mutex> G(T.Lock);
  if (!T.Menus.count(Menu)) return false;
  DestroyLocked(T, Menu);
  return true;
}

bool IsMenu(HMENU Menu) {
  TMenuTable& T = Table();
  std::lock_guard<std::mutex> G(T.Lock);
  return T.Menus.count(Menu) != 0;
}

bool InsertMenuItem(HMENU Menu, UINT Item, bool ByPosition, const TMenuItemInfo& Info) {
  TMenuTable& T = Table();
  std::lock_guard<std::mutex> G(T.Lock);
  auto It = T.Menus.find(Menu);
  if (It == T.Menus.end()) return false;
  auto& E = It->second;
  size_t At = E.size();
  if (ByPosition) {
    // A position past the end appends: with 3 entries, 10 becomes 3.
    At = std::min<size_t>(Item, E.size());
  } else {
    // The new item goes before the first entry with that ID in this menu itself, or at the end
    // when there is none.
    for (size_t I = 0; I < E.size(); ++I)
      if (E[I].ID == Item) { At = I; break; }
  }
  // Built apart from the list, so a refused submenu leaves the menu unchanged.
  TMenuEntry N;
  if (Info.fMask & (MIIM_TYPE | MIIM_FTYPE)) N.Type = Info.fType;
  if (Info.fMask & MIIM_STATE) N.State = Info.fState;
  if (Info.fMask & MIIM_ID) N.ID = Info.wID;
  if (Info.fMask & MIIM_SUBMENU) {
    if (Info.hSubMenu && !T.Menus.count(Info.hSubMenu)) return false;
    // A menu is never put below itself.
    if (Info.hSubMenu && MenuBelow(T, Info.hSubMenu, Menu)) return false;
    N.Sub = Info.hSubMenu;
  }
  if ((Info.fMask & MIIM_STRING) || ((Info.fMask & MIIM_TYPE) && !(Info.fType & MFT_SEPARATOR))) N.Text = Info.dwTypeData;
  E.insert(E.begin() + std::ptrdiff_t(At), std::move(N));
  return true;
}

Integer GetMenuItemCount(HMENU Menu) {
  TMenuTable& T = Table();
  std::lock_guard<std::mutex> G(T.Lock);
  auto It = T.Menus.find(Menu);
  return It == T.Menus.end() ? -1 : Integer(It->second.size());
}

bool GetMenuItemInfo(HMENU Menu, UINT Item, bool ByPosition, TMenuItemInfo& Info) {
  TMenuTable& T = Table();
  std::lock_guard<std::mutex> G(T.Lock);
  // The pointer leads into the table, so it is good only while the lock is held; the fields are
  // copied out before then.
  TMenuEntry* E = FindEntry(T, Menu, Item, ByPosition);
  if (!E) return false;
  Info.fType = E->Type;
  Info.fState = E->State;
  Info.wID = E->ID;
  Info.hSubMenu = E->Sub;
  Info.dwTypeData = E->Text;
  return true;
}

HMENU GetSubMenu(HMENU Menu, Integer Pos) {
  TMenuTable& T = Table();
  std::lock_guard<std::mutex> G(T.Lock);
  TMenuEntry* E = Pos < 0 ? nullptr : FindEntry(T, Menu, UINT(Pos), true);
  return E ? E->Sub : 0;
}

UINT GetMenuItemID(HMENU Menu, Integer Pos) {
  TMenuTable& T = Table();
  std::lock_guard<std::mutex> G(T.Lock);
  TMenuEntry* E = Pos < 0 ? nullptr : FindEntry(T, Menu, UINT(Pos), true);
  // The same answer stands for a missing entry and for one that opens a submenu.
  return E && !E->Sub ? E->ID : UINT(-1);
}

}  // namespace vcl
