// Menus by handle, the OS's way: what a shell hands to an object that adds
// entries to its context menu. The entries are kept in a process-wide table;
// nothing draws them (a vcl::TPopupMenu is the framework's drawn menu).
#pragma once

#include <vector>

#include "win/WinTypes.h"

namespace vcl {

constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MFT_STRING = 0x0000;
constexpr UINT MFT_RADIOCHECK = 0x0200;
constexpr UINT MFT_SEPARATOR = 0x0800;
constexpr UINT MFS_ENABLED = 0x0000;
constexpr UINT MFS_GRAYED = 0x0003;
constexpr UINT MFS_DISABLED = MFS_GRAYED;
constexpr UINT MFS_CHECKED = 0x0008;
constexpr UINT MFS_DEFAULT = 0x1000;
constexpr UINT MIIM_STATE = 0x0001;
constexpr UINT MIIM_ID = 0x0002;
constexpr UINT MIIM_SUBMENU = 0x0004;
constexpr UINT MIIM_TYPE = 0x0010;
constexpr UINT MIIM_STRING = 0x0040;
constexpr UINT MIIM_FTYPE = 0x0100;

struct TMenuItemInfo {
  UINT cbSize = sizeof(TMenuItemInfo);
  UINT fMask = 0;
  UINT fType = 0;
  UINT fState = 0;
  UINT wID = 0;
  HMENU hSubMenu = 0;
  // The entry's text (MIIM_STRING, or MIIM_TYPE with MFT_STRING).
  String dwTypeData;
};
using MENUITEMINFO = TMenuItemInfo;

HMENU CreatePopupMenu();
HMENU CreateMenu();
// Frees the menu and its sub-menus.
bool DestroyMenu(HMENU Menu);
bool IsMenu(HMENU Menu);
// Inserts before the entry Item (a position with ByPosition, else a command
// identifier); a position past the end appends. False for a bad handle.
bool InsertMenuItem(HMENU Menu, UINT Item, bool ByPosition, const TMenuItemInfo& Info);
Integer GetMenuItemCount(HMENU Menu);  // -1 for a bad handle
// The entry by position or command identifier (searched in sub-menus too).
bool GetMenuItemInfo(HMENU Menu, UINT Item, bool ByPosition, TMenuItemInfo& Info);
HMENU GetSubMenu(HMENU Menu, Integer Pos);
UINT GetMenuItemID(HMENU Menu, Integer Pos);  // UINT(-1) for a sub-menu or bad position

}  // namespace vcl
