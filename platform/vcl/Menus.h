// Menus: menu items, main menus and popup menus.
//
// A popup menu shown with Popup(X, Y) runs its own loop until an item is
// chosen or the menu is cancelled, then runs the chosen item's Click. While
// it is open it takes the keyboard (arrows, Enter, Escape, accelerator
// letters) and the mouse (a click on an item chooses it, a click elsewhere
// cancels).
//
// On a display (StartDisplay) the menu waits for the user, and a hook is
// optional. Headless use: there is no one to look at the menu, so something
// must answer it. SetPopupMenuHook installs that answer: the hook runs once the
// menu's window is showing and either simulates input (SimulateKeyPress,
// SimulateClick on PopupWindowRect) or calls Choose / CloseMenu. When the
// hook has returned and the queued input is used up, a menu still open is
// cancelled, so nothing ever waits. Without a hook Popup raises EMenuError
// and runs nothing.
#pragma once

#include <functional>
#include <vector>

#include "gfx/ImgList.h"
#include "vcl/Controls.h"

namespace vcl {

class TMenu;
class TMenuItem;
class TPopupMenu;
class TMenuActionLink;
class TMenuWindow;

VCL_DECLARE_EXCEPTION(EMenuError, Exception)

enum TMenuBreak { mbNone, mbBreak, mbBarBreak };
VCL_DECLARE_ENUM(TMenuBreak)
enum TPopupAlignment { paLeft, paRight, paCenter };
VCL_DECLARE_ENUM(TPopupAlignment)
enum TFindItemKind { fkCommand, fkHandle, fkShortCut };

extern const char cHotkeyPrefix;
extern const char* const cLineCaption;

// ---------------------------------------------------------------------------
// TMenuItem
// ---------------------------------------------------------------------------
class TMenuItem : public TComponent {
  VCL_DECLARE_CLASS(TMenuItem, TComponent)
 public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;

  // Sub-items. Adding an item that already has a parent raises EMenuError.
  Integer Count() const { return Integer(FItems.size()); }
  TMenuItem* Items(Integer Index) const;
  TMenuItem* operator[](Integer Index) const { return Items(Index); }
  void Add(TMenuItem* Item);
  void Add(const std::vector<TMenuItem*>& AItems);
  void Insert(Integer Index, TMenuItem* Item);
  // Removes and frees the sub-item.
  void Delete(Integer Index);
  // Takes the sub-item out without freeing it.
  void Remove(TMenuItem* Item);
  // Frees every sub-item.
  void Clear();
  Integer IndexOf(const TMenuItem* Item) const;
  // Sub-item by caption, ignoring "&" and case; null when none.
  TMenuItem* Find(const String& ACaption) const;
  TMenuItem* Parent() const { return FParent; }
  TMenu* GetParentMenu() const;
  Integer GetMenuIndex() const;
  void SetMenuIndex(Integer V);
  Integer MenuIndex() const { return GetMenuIndex(); }
  bool IsLine() const { return FCaption == cLineCaption; }
  // The unique number of the item (the WM_COMMAND id).
  Word Command() const { return FCommand; }
  // Runs the item: toggles an auto-check item, then runs its action or OnClick.
  virtual void Click();
  // Asks the linked action to refresh this item.
  void InitiateAction();

  String GetCaption() const { return FCaption; }
  void SetCaption(const String& V);
  String Caption() const { return FCaption; }
  bool GetChecked() const { return FChecked; }
  // Checking a radio item unchecks the radio items of its group among its siblings.
  void SetChecked(bool V);
  bool Checked() const { return FChecked; }
  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool V);
  bool Enabled() const { return FEnabled; }
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool V);
  bool Visible() const { return FVisible; }
  bool GetDefault() const { return FDefault; }
  void SetDefault(bool V);
  bool GetRadioItem() const { return FRadioItem; }
  void SetRadioItem(bool V);
  bool GetAutoCheck() const { return FAutoCheck; }
  void SetAutoCheck(bool V) { FAutoCheck = V; }
  Byte GetGroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(Byte V);
  TShortCut GetShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut V);
  TShortCut ShortCut() const { return FShortCut; }
  String GetHint() const { return FHint; }
  void SetHint(const String& V) { FHint = V; }
  Integer GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer V);
  Integer GetHelpContext() const { return FHelpContext; }
  void SetHelpContext(Integer V) { FHelpContext = V; }
  TMenuBreak GetBreak() const { return FBreak; }
  void SetBreak(TMenuBreak V);
  TBasicAction* GetAction() const;
  void SetAction(TBasicAction* V);
  TNotifyEvent OnClick;

  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* Value) override;
  void GetChildren(TGetChildProc Proc, TComponent* Root) override;
  TNotifyEvent OnChange;  // the item or its sub-items changed

 protected:
  friend class TMenu;
  friend class TMainMenu;
  friend class TMenuActionLink;
  friend class TMenuWindow;
  void SetChildOrder(TComponent* Child, Integer Order) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  virtual void MenuChanged();

  std::vector<TMenuItem*> FItems;
  TMenuItem* FParent = nullptr;
  TMenu* FMenu = nullptr;  // set on a menu's root item
  String FCaption;
  bool FChecked = false, FEnabled = true, FVisible = true, FDefault = false, FRadioItem = false;
  bool FAutoCheck = false;
  Byte FGroupIndex = 0;
  TShortCut FShortCut = 0;
  String FHint;
  Integer FImageIndex = -1;
  Integer FHelpContext = 0;
  TMenuBreak FBreak = mbNone;
  Word FCommand = 0;
  std::unique_ptr<TMenuActionLink> FActionLink;
};

// ---------------------------------------------------------------------------
// Menus
// ---------------------------------------------------------------------------
class TMenu : public TComponent {
  VCL_DECLARE_CLASS(TMenu, TComponent)
 public:
  explicit TMenu(TComponent* AOwner);
  ~TMenu() override;
  TMenuItem* Items() const { return FItems; }
  TCustomImageList* GetImages() const { return FImages; }
  void SetImages(TCustomImageList* V);
  // Runs the item whose shortcut the key message is (the item, or its
  // action, must be enabled); true when the shortcut belongs to an item.
  virtual bool IsShortCut(TWMKey& Message);
  // Runs the item with this command number; true when there was one.
  bool DispatchCommand(Word ACommand);
  TMenuItem* FindItem(Integer Value, TFindItemKind Kind) const;
  Integer GetHelpContext(Integer Value, bool ByCommand) const;
  void GetChildren(TGetChildProc Proc, TComponent* Root) override;
  // The top-level items as the menu shows them (merged menus included).
  virtual std::vector<TMenuItem*> VisibleTopItems() const;
  // The window that shows the menu (a form's, for a main menu): it gets
  // CM_MENUCHANGED when the menu's items change.
  HWND GetWindowHandle() const { return FWindowHandle; }
  void SetWindowHandle(HWND Value) { FWindowHandle = Value; }

 protected:
  friend class TMenuItem;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void SetChildOrder(TComponent* Child, Integer Order) override;
  TMenuItem* FItems;
  TCustomImageList* FImages = nullptr;
  HWND FWindowHandle = 0;
};

class TMainMenu : public TMenu {
  VCL_DECLARE_CLASS(TMainMenu, TMenu)
 public:
  using TMenu::TMenu;
  ~TMainMenu() override;
  // Shows the top-level items of Menu with this menu's: an item of Menu
  // replaces this menu's items of its GroupIndex and goes in GroupIndex
  // order. Neither menu's items move; Unmerge undoes it.
  void Merge(TMainMenu* Menu);
  void Unmerge(TMainMenu* Menu);
  bool GetAutoMerge() const { return FAutoMerge; }
  void SetAutoMerge(bool V) { FAutoMerge = V; }
  std::vector<TMenuItem*> VisibleTopItems() const override;
  bool IsShortCut(TWMKey& Message) override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  std::vector<TMainMenu*> FMerged;
  bool FAutoMerge = false;
};

using TPopupMenuHook = std::function<void(TPopupMenu* Menu)>;

class TPopupMenu : public TMenu {
  VCL_DECLARE_CLASS(TPopupMenu, TMenu)
 public:
  explicit TPopupMenu(TComponent* AOwner);
  ~TPopupMenu() override;
  // Shows the menu with its alignment point at the screen point X, Y and
  // runs the menu loop (see the top of this file).
  virtual void Popup(Integer X, Integer Y);
  // Shows the sub-items of Root (an item of any menu) as this menu, the way
  // a menu bar drops one of its items down. Left on the first level and
  // Right on an item without sub-items close it with BarStep -1 / +1.
  void PopupItems(TMenuItem* Root, Integer X, Integer Y);
  Integer BarStep() const { return FBarStep; }
  // While open: closes the menu without choosing.
  void CloseMenu();
  // While open: chooses an item (its Click runs when the menu has closed).
  void Choose(TMenuItem* Item);
  bool IsOpen() const { return FOpen; }
  // Screen rectangle of the open menu window of a level (0: the menu,
  // 1: the open sub-menu, ...), and of an item in it; empty when closed.
  TRect PopupWindowRect(Integer Level = 0) const;
  TRect ItemRect(TMenuItem* Item) const;
  TMenuItem* HighlightedItem() const;

  TComponent* PopupComponent() const { return FPopupComponent; }
  void SetPopupComponent(TComponent* V);
  TPoint PopupPoint() const { return FPopupPoint; }
  TPopupAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TPopupAlignment V) { FAlignment = V; }
  bool GetAutoPopup() const { return FAutoPopup; }
  void SetAutoPopup(bool V) { FAutoPopup = V; }
  TNotifyEvent OnPopup;
  TNotifyEvent OnClose;

 protected:
  friend class TMenuWindow;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  virtual void DoPopup(TObject* Sender);
  void OpenLevel(TMenuItem* Parent, const TPoint& At);
  void CloseLevelsFrom(size_t Level);
  void HandleKey(Word Key);
  bool HandleMouse(UINT Msg, const TPoint& Screen);
  void RunMenu(TMenuItem* Root);
  TComponent* FPopupComponent = nullptr;
  bool FBarMode = false;
  Integer FBarStep = 0;
  TPoint FPopupPoint;
  TPopupAlignment FAlignment = paLeft;
  bool FAutoPopup = true;
  bool FOpen = false;
  TMenuItem* FChosen = nullptr;
  std::vector<std::unique_ptr<TMenuWindow>> FLevels;
};

// The answer of headless popup menus (null removes it). Returns the old one.
TPopupMenuHook SetPopupMenuHook(const TPopupMenuHook& Hook);

// ---------------------------------------------------------------------------
// Building menus in code
// ---------------------------------------------------------------------------
TMainMenu* NewMenu(TComponent* Owner, const String& AName, const std::vector<TMenuItem*>& Items);
TPopupMenu* NewPopupMenu(TComponent* Owner, const String& AName, TPopupAlignment Alignment, bool AutoPopup,
                         const std::vector<TMenuItem*>& Items);
TMenuItem* NewSubMenu(const String& ACaption, Word HelpContext, const String& AName,
                      const std::vector<TMenuItem*>& Items, bool AEnabled = true);
TMenuItem* NewItem(const String& ACaption, TShortCut AShortCut, bool AChecked, bool AEnabled,
                   const TNotifyEvent& AOnClick, Word HelpContext, const String& AName);
TMenuItem* NewLine();
// The caption without its "&" markers ("&&" stays one "&").
String StripHotkey(const String& Text);
// The accelerator letter of a caption ("" when none).
String GetHotkey(const String& Text);

}  // namespace vcl
