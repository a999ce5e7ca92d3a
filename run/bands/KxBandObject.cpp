// Band objects and their factories (see KxBandObject.h).
#include "KxBandObject.h"

#include "Registry.h"
#include "SysUtils.h"
#include "TypInfo.h"
#include "vcl/Menus.h"
#include "win/Windows.h"

namespace kx {

// Puts a form into a shell band by answering the shell's COM interfaces, and writes the registry
// entries that make such bands known. SetSite starts the work: it creates the form in the site's
// window, chains its window procedure and installs a message hook. Sizes, focus and menu commands
// are then passed between shell and form until CloseDW, the destructor or an outside free ends the
// form. FBandForm is shared by nearly all of this, and null means there is no form. The factories
// each add their entries to those of their base class.
VCL_CLASS_EX(TwCustomBandObject, TComObject, nullptr, {
  Published<TwCustomBandObject>(Rec)
      .Implements<IDeskBand>()
      .Implements<IDockingWindow>()
      .Implements<IOleWindow>()
      .Implements<IObjectWithSite>()
      .Implements<IPersistStream>()
      .Implements<IPersist>()
      .Implements<IInputObject>()
      .Method<&TwCustomBandObject::MsgHookProc>("MsgHookProc");
})
VCL_CLASS_EX(TwContextMenuBandObject, TwCustomBandObject, nullptr,
             { Published<TwContextMenuBandObject>(Rec).Implements<IContextMenu>(); })
VCL_CLASS_EX(TwToolBandObject, TwCustomBandObject, nullptr, (void)0)
VCL_CLASS_EX(TwDeskBandObject, TwContextMenuBandObject, nullptr, (void)0)
VCL_CLASS_EX(TwInfoBandObject, TwContextMenuBandObject, nullptr, (void)0)
VCL_CLASS_EX(TwCommBandObject, TwContextMenuBandObject, nullptr, (void)0)

// Hears of the band form's end when something other than the band object
// frees it (its owner, the host), so the object never touches a freed form.
class TKxBandFormWatch : public TComponent {
  VCL_DECLARE_CLASS(TKxBandFormWatch, TComponent)
 public:
  // The band object is no component and so cannot receive free notifications itself; this helper
  // receives them for it. The band creates the watch and deletes it last in its destructor, so
  // FBand stays valid for the watch's whole life.
  TKxBandFormWatch(TwCustomBandObject* Band) : TComponent(nullptr), FBand(Band) {}

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    // Only a form freed from outside gets here, since FreeBandForm cancels the notification before
    // it deletes the form.
    if (Operation == opRemove && FBand && AComponent == FBand->FBandForm) FBand->BandFormGone();
  }

 private:
  TwCustomBandObject* FBand;
};
VCL_CLASS_EX(TKxBandFormWatch, TComponent, nullptr, (void)0)

// ---------------------------------------------------------------------------
// TwCustomBandObject
// ---------------------------------------------------------------------------
TwCustomBandObject::TwCustomBandObject(TComObjectFactory* Factory)
    : TComObject(Factory), FFormWatch(new TKxBandFormWatch(this)) {}

// The alive flag is cleared first, so a MsgHookProc call still running further up the stack knows
// not to touch the members. The hook goes before the form it serves, and the watch goes last
// because FreeBandForm still uses it. A failure while freeing the form is swallowed, as an
// exception must not leave a destructor.
TwCustomBandObject::~TwCustomBandObject() {
  *FAlive = false;
  ReleaseSite();
  RemoveHook();
  try {
    FreeBandForm();
  } catch (...) {
  }
  delete FFormWatch;
}

void TwCustomBandObject::FreeBandForm() {
  TKxBandForm* F = FBandForm;
  if (!F) return;
  // Order matters: the watch is detached and the pointer cleared before the delete, so anything
  // that calls back while the form is being destroyed finds no form instead of a half-destroyed
  // one.
  F->RemoveFreeNotification(FFormWatch);
  FBandForm = nullptr;
  delete F;
}

void TwCustomBandObject::BandFormGone() {
  // The form is already being destroyed by someone else, so it is only forgotten here and not
  // deleted.
  FBandForm = nullptr;
  RemoveHook();
}

void TwCustomBandObject::ReleaseSite() {
  if (FSite) FSite->Release();
  if (FCommandTarget) FCommandTarget->Release();
  FSite = nullptr;
  FCommandTarget = nullptr;
}

void TwCustomBandObject::RemoveHook() {
  if (FHook) UnhookWindowsHookEx(FHook);
  FHook = 0;
}

HRESULT TwCustomBandObject::GetBandInfo(DWORD BandID, DWORD ViewMode, TDeskBandInfo& Info) {
  // Remembered even when there is no form, because BandInfoChanged and Maximize later send this
  // number back to name the band.
  FBandID = BandID;
  FViewMode = ViewMode;
  if (!FBandForm) return E_UNEXPECTED;
  // The shell marks in dwMask which fields it wants; only those are filled and the others stay as
  // they came.
  if (Info.dwMask & DBIM_MINSIZE) Info.ptMinSize = FBandForm->GetMinSize();
  if (Info.dwMask & DBIM_MAXSIZE) Info.ptMaxSize = FBandForm->GetMaxSize();
  if (Info.dwMask & DBIM_INTEGRAL) Info.ptIntegral = FBandForm->GetIntegral();
  if (Info.dwMask & DBIM_ACTUAL) Info.ptActual = FBandForm->GetActualSize();
  if (Info.dwMask & DBIM_TITLE)
    StringToWideBuffer(FBandForm->Caption(), Info.wszTitle, sizeof(Info.wszTitle) / sizeof(Info.wszTitle[0]));
  if (Info.dwMask & DBIM_MODEFLAGS) {
    const TKxBandModeFlags M = FBandForm->GetBandModeFlags();
    Info.dwModeFlags = DBIMF_NORMAL;
    if (M.Contains(bmfVariableHeight)) Info.dwModeFlags |= DBIMF_VARIABLEHEIGHT;
    if (M.Contains(bmfDebossed)) Info.dwModeFlags |= DBIMF_DEBOSSED;
    if (M.Contains(bmfBkColor)) Info.dwModeFlags |= DBIMF_BKCOLOR;
  }
  if (Info.dwMask & DBIM_BKCOLOR) Info.crBkgnd = Cardinal(FBandForm->GetColor());
  return S_OK;
}

HRESULT TwCustomBandObject::ShowDW(bool Show) {
  if (!FBandForm) return S_OK;
  FHasFocus = Show;
  if (Show) {
    FBandForm->Show();
    FocusChange(true);
  } else {
    FBandForm->Hide();
  }
  return S_OK;
}

HRESULT TwCustomBandObject::CloseDW(DWORD) {
  if (FBandForm) {
    // A failure while hiding does not keep the form: it goes in any case,
    // since it calls back into this object.
    try {
      ShowDW(false);
    } catch (...) {
    }
    try {
      FreeBandForm();
    } catch (...) {
    }
    FBandForm = nullptr;
    // FreeBandForm detaches the watch, so BandFormGone does not run on this path and the hook has
    // to be removed here.
    RemoveHook();
  }
  return S_OK;
}

HRESULT TwCustomBandObject::ResizeBorderDW(const TRect&, IInterface*, bool) { return E_NOTIMPL; }
HRESULT TwCustomBandObject::ContextSensitiveHelp(bool) { return E_NOTIMPL; }

HRESULT TwCustomBandObject::GetWindow(HWND& Wnd) {
  Wnd = FBandForm ? FBandForm->Handle() : 0;
  return S_OK;
}

HRESULT TwCustomBandObject::SetSite(IInterface* Site) {
  // The references to the old site go first, whatever follows. A null site means the band is being
  // detached; the form is kept in that case.
  ReleaseSite();
  if (!Site) return S_OK;
  // The form is made for the first site only. A later site finds it in place, along with its
  // window procedure and hook, and just the interface pointers are fetched again. After CloseDW or
  // an outside free the next site makes a new form.
  if (!FBandForm) {
    IOleWindow* OleWindow = nullptr;
    if (Failed(Site->QueryInterface(IOleWindow::IID, reinterpret_cast<void**>(&OleWindow))) || !OleWindow)
      return E_FAIL;
    HWND ParentWnd = 0;
    HRESULT R = OleWindow->GetWindow(ParentWnd);
    OleWindow->Release();
    if (Failed(R)) return E_FAIL;
    try {
      FBandForm = CreateBandForm(ParentWnd);
    } catch (...) {
      FBandForm = nullptr;
      return E_FAIL;
    }
    if (!FBandForm) return E_FAIL;
    FBandForm->FreeNotification(FFormWatch);
    // The form's own procedure is saved before it is replaced, because BandWndProc passes each
    // message on to it. The new procedure captures this object, so the form must not outlive it;
    // the destructor sees to that.
    FSavedWndProc = FBandForm->WindowProc;
    FBandForm->WindowProc = TWndMethod([this](TMessage& M) { BandWndProc(M); });
    FHook = SetWindowsHookEx(
        WH_GETMESSAGE, THookFunction([this](Integer C, WPARAM W, LPARAM L) { return MsgHookProc(C, W, L); }), 0);
  }
  if (Failed(Site->QueryInterface(IInputObjectSite::IID, reinterpret_cast<void**>(&FSite))) || !FSite) {
    FSite = nullptr;
    return E_FAIL;
  }
  // A command target is optional: without one the site is still accepted, and ExecDeskBand answers
  // E_FAIL.
  if (Failed(FSite->QueryInterface(IOleCommandTarget::IID, reinterpret_cast<void**>(&FCommandTarget))))
    FCommandTarget = nullptr;
  return S_OK;
}

HRESULT TwCustomBandObject::GetSite(const TGUID& IID, void** Site) {
  if (!Site) return E_POINTER;
  *Site = nullptr;
  if (!FSite) return E_FAIL;
  return FSite->QueryInterface(IID, Site);
}

// The band keeps no persistent state: it is never dirty, loading and saving do nothing, and the
// size it reports is 0.
HRESULT TwCustomBandObject::IsDirty() { return S_FALSE; }
HRESULT TwCustomBandObject::Load(IStream*) { return S_OK; }
HRESULT TwCustomBandObject::Save(IStream*, bool) { return S_OK; }

HRESULT TwCustomBandObject::GetSizeMax(Int64& Size) {
  Size = 0;
  return S_OK;
}

HRESULT TwCustomBandObject::GetClassID(TCLSID& ClassID) {
  ClassID = Factory() ? Factory()->ClassID() : TCLSID();
  return S_OK;
}

HRESULT TwCustomBandObject::UIActivateIO(bool Activate, const TMsg*) {
  FHasFocus = Activate;
  // A hidden or disabled form cannot take the focus; nothing raises out of
  // the interface.
  if (Activate && FBandForm && FBandForm->Visible() && FBandForm->GetEnabled()) {
    try {
      FBandForm->SetFocus();
    } catch (Exception&) {
    }
  }
  return S_OK;
}

HRESULT TwCustomBandObject::HasFocusIO() { return FHasFocus ? S_OK : S_FALSE; }
HRESULT TwCustomBandObject::TranslateAcceleratorIO(const TMsg*) { return S_FALSE; }

HRESULT TwCustomBandObject::ExecDeskBand(DWORD Command, const Variant& Arg) {
  if (!FCommandTarget) return E_FAIL;
  Variant Out;
  return FCommandTarget->Exec(&CGID_DeskBand, Command, 0, &Arg, &Out);
}

HRESULT TwCustomBandObject::BandInfoChanged() { return ExecDeskBand(DBID_BANDINFOCHANGED, Variant(Integer(FBandID))); }
HRESULT TwCustomBandObject::Maximize() { return ExecDeskBand(DBID_MAXIMIZEBAND, Variant(Integer(FBandID))); }
// DBID_SHOWONLY is told apart by its argument: the number 0 hides all bands, 1 shows all, and an
// interface pointer, as ShowMeOnly passes, leaves just that band visible.
HRESULT TwCustomBandObject::HideAllBands() { return ExecDeskBand(DBID_SHOWONLY, Variant(Integer(0))); }
HRESULT TwCustomBandObject::ShowAllBands() { return ExecDeskBand(DBID_SHOWONLY, Variant(Integer(1))); }

HRESULT TwCustomBandObject::ShowMeOnly() {
  if (!FCommandTarget) return E_FAIL;
  IInterface* Self = nullptr;
  if (Failed(QueryInterface(IInterface::IID, reinterpret_cast<void**>(&Self))) || !Self) return E_FAIL;
  Variant Arg(Self);
  Self->Release();  // the variant holds its own reference
  return ExecDeskBand(DBID_SHOWONLY, Arg);
}

void TwCustomBandObject::BandWndProc(TMessage& Message) {
  // Windows sends this to a parent when a child window is created, destroyed or clicked. It is
  // taken as a sign that the band is in use, so the site is told that the focus is here. The
  // message still goes on to the form.
  if (Message.Msg == WM_PARENTNOTIFY) {
    FHasFocus = true;
    FocusChange(true);
  }
  if (FSavedWndProc) FSavedWndProc(Message);
}

void TwCustomBandObject::FocusChange(bool HasFocus) {
  if (FSite) FSite->OnFocusChangeIS(static_cast<IInputObject*>(this), HasFocus);
}

LRESULT TwCustomBandObject::MsgHookProc(Integer Code, WPARAM WParam, LPARAM LParam) {
  // Copied at the start because the processing below may destroy this object, and the call to the
  // next hook at the end still needs the handle.
  const HHOOK Hook = FHook;
  if (Code == HC_ACTION && FBandForm && LParam && !FInHook) {
    // What the hook processes may free the band: only locals are used
    // once that may have happened.
    const std::shared_ptr<bool> Alive = FAlive;
    // ProcessMessage below takes messages from the queue itself, which runs this hook again. The
    // flag makes such a nested call go straight to the next hook instead of recursing.
    FInHook = true;
    try {
      TMsg& M = *reinterpret_cast<TMsg*>(LParam);
      // Only a message that leaves the queue is handled: one a host only
      // looks at comes again when it is taken.
      const bool Taken = (WParam & PM_REMOVE) != 0;
      if (Taken && (M.message == WM_KEYDOWN || M.message == WM_KEYUP) && M.wParam == VK_BACK) {
        // When the form has used the Backspace key, the message is turned into WM_NULL so that the
        // host does not act on the same key as well.
        if (IsDialogMessage(FBandForm->Handle(), M)) M.message = WM_NULL;
      } else if (Taken && M.message == WM_MOUSEMOVE) {
        TMsg Next;
        // Handles one waiting message, or runs the application's idle work when none is waiting.
        if (!Application->ProcessMessage(Next)) Application->Idle(Next);
      }
    } catch (...) {
    }
    if (*Alive) FInHook = false;
  }
  return CallNextHookEx(Hook, Code, WParam, LParam);
}

// ---------------------------------------------------------------------------
// TwContextMenuBandObject
// ---------------------------------------------------------------------------
namespace {

// Appends the visible items below Parent in command order (post-order).
void CollectCommands(TMenuItem* Parent, std::vector<TMenuItem*>& Out) {
  for (Integer I = 0; I < Parent->Count(); ++I) {
    TMenuItem* Item = Parent->Items(I);
    if (!Item->Visible()) continue;
    // Children come before their parent, the same order in which InsertItems numbers them. For a
    // menu with File (Open, Close) and then Help, the offsets are Open 0, Close 1, File 2, Help 3.
    // Change both functions together, or a click will run the wrong item.
    CollectCommands(Item, Out);
    Out.push_back(Item);
  }
}

// Inserts the visible items below Parent into Menu from position Pos on;
// Counted numbers the commands. Identifiers stay within CmdFirst..CmdLast,
// the shell's range for this menu: what does not fit is left out.
void InsertItems(HMENU Menu, TMenuItem* Parent, UINT Pos, UINT CmdFirst, UINT CmdLast, UINT& Counted,
                 std::vector<TMenuItem*>& Commands) {
  for (Integer I = 0; I < Parent->Count(); ++I) {
    TMenuItem* Item = Parent->Items(I);
    if (!Item->Visible()) continue;
    // With CmdFirst 100 and CmdLast 102 the counts 0, 1 and 2 pass and 3 stops the loop. The
    // reversed range is tested first because the unsigned subtraction would wrap to a huge number.
    if (CmdLast < CmdFirst || Counted > CmdLast - CmdFirst) return;
    TMenuItemInfo Info;
    Info.fMask = MIIM_STATE | MIIM_ID | MIIM_TYPE;
    if (Item->Checked()) Info.fState |= MFS_CHECKED;
    if (Item->GetDefault()) Info.fState |= MFS_DEFAULT;
    if (!Item->Enabled()) Info.fState |= MFS_GRAYED;
    if (Item->Caption() == cLineCaption) {
      Info.fType = MFT_SEPARATOR;
    } else {
      Info.fType = MFT_STRING;
      Info.dwTypeData = Item->Caption();
    }
    if (Item->GetRadioItem()) Info.fType |= MFT_RADIOCHECK;
    // Taken after the visible sub-items would be wrong to assume here: the number set at this
    // point is the one used only once the recursion below has not yet advanced Counted.
    Info.wID = CmdFirst + Counted;
    if (Item->Count() > 0) {
      Info.fMask |= MIIM_SUBMENU;
      Info.hSubMenu = CreatePopupMenu();
      InsertItems(Info.hSubMenu, Item, 0, CmdFirst, CmdLast, Counted, Commands);
    }
    ++Counted;
    Commands.push_back(Item);
    // A sub-menu that found no place goes again.
    if (!InsertMenuItem(Menu, Pos++, true, Info) && Info.hSubMenu) DestroyMenu(Info.hSubMenu);
  }
}

}  // namespace

TMenuItem* TwContextMenuBandObject::ItemByOffset(UINT Offset) const {
  if (!FBandForm || !FBandForm->GetBandContextMenu()) return nullptr;
  std::vector<TMenuItem*> Items;
  // The list is built afresh on each call, so an offset means the same item as in the shell's menu
  // only while the visibility and order of the items are unchanged.
  CollectCommands(FBandForm->GetBandContextMenu()->Items(), Items);
  return Offset < Items.size() ? Items[Offset] : nullptr;
}

HRESULT TwContextMenuBandObject::QueryContextMenu(HMENU Menu, UINT IndexMenu, UINT CmdFirst, UINT CmdLast, UINT Flags) {
  FCommands.clear();
  if (Flags & CMF_DEFAULTONLY) return MakeResult(0);
  if (!FBandForm || !FBandForm->GetBandContextMenu()) return MakeResult(1);
  // The shell's menu is gone: nothing can be put in.
  if (!IsMenu(Menu)) return E_INVALIDARG;
  UINT Counted = 0;
  InsertItems(Menu, FBandForm->GetBandContextMenu()->Items(), IndexMenu, CmdFirst, CmdLast, Counted, FCommands);
  // The shell learns from this count how many identifiers were used up, so separators and sub-menu
  // parents are included.
  return MakeResult(Word(Counted));
}

HRESULT TwContextMenuBandObject::InvokeCommand(const TCMInvokeCommandInfo& Info) {
  const uintptr_t Verb = reinterpret_cast<uintptr_t>(Info.lpVerb);
  // A verb given as text (high word set) names no command of ours.
  if (Verb >> 16) return E_INVALIDARG;
  // The low word is the offset from the CmdFirst given to QueryContextMenu, not the full menu
  // identifier.
  TMenuItem* Item = ItemByOffset(UINT(Verb & 0xFFFF));
  if (!Item) return E_INVALIDARG;
  Item->Click();
  return S_OK;
}

HRESULT TwContextMenuBandObject::GetCommandString(UINT_PTR Cmd, UINT Type, UINT*, void* Buffer, UINT BufferSize) {
  if (!FBandForm || !FBandForm->GetBandContextMenu()) return E_INVALIDARG;
  TMenuItem* Item = Cmd > 0xFFFF ? nullptr : ItemByOffset(UINT(Cmd));
  if (!Item) return E_INVALIDARG;
  String Text;
  switch (Type) {
    case GCS_VERBW:
      Text = Item->Caption();
      // An item with sub-items opens them and runs no command by key, so its shortcut is left out.
      if (Item->ShortCut() != 0 && Item->Count() == 0) Text += "\t" + ShortCutToText(Item->ShortCut());
      break;
    case GCS_HELPTEXTW: Text = Item->GetHint(); break;
    case GCS_VALIDATEW: return S_OK;
    default: return E_INVALIDARG;
  }
  if (!Buffer && BufferSize) return E_INVALIDARG;
  StringToWideBuffer(Text, static_cast<char16_t*>(Buffer), BufferSize);
  return S_OK;
}

// ---------------------------------------------------------------------------
// Factories
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TwCustomBandObjectFactory, TComObjectFactory, nullptr, (void)0)
VCL_CLASS_EX(TwToolBandObjectFactory, TwCustomBandObjectFactory, nullptr, (void)0)
VCL_CLASS_EX(TwCatBandObjectFactory, TwCustomBandObjectFactory, nullptr, (void)0)
VCL_CLASS_EX(TwDeskBandObjectFactory, TwCatBandObjectFactory, nullptr, (void)0)
VCL_CLASS_EX(TwExplorerBarObjectFactory, TwCatBandObjectFactory, nullptr, (void)0)
VCL_CLASS_EX(TwInfoBandObjectFactory, TwExplorerBarObjectFactory, nullptr, (void)0)
VCL_CLASS_EX(TwCommBandObjectFactory, TwExplorerBarObjectFactory, nullptr, (void)0)

namespace {

const char* const ToolbarKey = "Software\\Microsoft\\Internet Explorer\\Toolbar";
// Ends in a backslash because the class identifier is appended as a subkey. ToolbarKey has none:
// there the identifier is the name of a value.
const char* const ExplorerBarsKey = "Software\\Microsoft\\Internet Explorer\\Explorer Bars\\";

[[noreturn]] void KeyFailed(const String& Root, const String& Key) {
  throw EOleRegistrationError("Could not open the registry key " + Root + "\\" + Key);
}

// COM for the length of one registration call.
struct TComScope {
  // Tied to a scope so that COM is also closed when OleCheck raises.
  TComScope() { CoInitialize(); }
  ~TComScope() { CoUninitialize(); }
};

}  // namespace

String TwCustomBandObjectFactory::GetClassIDString() const { return ClassIDToString(ClassID()); }

void TwToolBandObjectFactory::UpdateRegistry(bool Register) {
  // The base class registers first and unregisters last, so the toolbar entry is written after the
  // class is registered and removed before the class goes.
  if (Register) TwCustomBandObjectFactory::UpdateRegistry(true);
  {
    TRegistry R;
    R.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!R.OpenKey(ToolbarKey, true)) KeyFailed("HKEY_LOCAL_MACHINE", ToolbarKey);
    if (Register)
      R.WriteString(GetClassIDString(), Description());
    else
      R.DeleteValue(GetClassIDString());
    R.CloseKey();
  }
  if (!Register) TwCustomBandObjectFactory::UpdateRegistry(false);
}

void TwCatBandObjectFactory::UpdateRegistry(bool Register) {
  if (Register) TwCustomBandObjectFactory::UpdateRegistry(true);
  {
    TComScope Com;
    ICatRegister* Cat = nullptr;
    OleCheck(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, ICatRegister::IID,
                              reinterpret_cast<void**>(&Cat)));
    const TGUID CatID = GetImplCatID();
    HRESULT Result = Register ? Cat->RegisterClassImplCategories(ClassID(), 1, &CatID)
                              : Cat->UnRegisterClassImplCategories(ClassID(), 1, &CatID);
    Cat->Release();
    // Checked only after the release, because a raised error would otherwise leak the interface.
    OleCheck(Result);
  }
  if (!Register) {
    TRegistry R;
    R.SetRootKey(HKEY_CLASSES_ROOT);
    R.DeleteKey("CLSID\\" + GetClassIDString() + "\\Implemented Categories");
    TwCustomBandObjectFactory::UpdateRegistry(false);
  }
}

String TwExplorerBarObjectFactory::BarSize() const {
  const Word W = Word(GetBarWidth()), H = Word(GetBarHeight());
  // Width and height are written as two hexadecimal bytes each, low byte first, followed by four
  // zero bytes. A bar of 300 by 200 (012C and 00C8) gives 2C,01,C8,00,00,00,00,00.
  return Format("%.2X,%.2X,%.2X,%.2X,00,00,00,00",
                {TVarRec(Integer(W & 0xFF)), TVarRec(Integer(W >> 8)), TVarRec(Integer(H & 0xFF)), TVarRec(Integer(H >> 8))});
}

void TwExplorerBarObjectFactory::UpdateRegistry(bool Register) {
  const String Clsid = "CLSID\\" + GetClassIDString();
  const String BarKey = ExplorerBarsKey + GetClassIDString();
  if (Register) {
    TwCatBandObjectFactory::UpdateRegistry(true);
    // Only a bar with a URL gets the Instance keys; unregistering deletes them without asking
    // whether there is one.
    if (!GetURL().empty()) {
      TRegistry R;
      R.SetRootKey(HKEY_CLASSES_ROOT);
      if (!R.OpenKey(Clsid + "\\Instance\\CLSID", true)) KeyFailed("HKEY_CLASSES_ROOT", Clsid + "\\Instance\\CLSID");
      R.WriteString("", "{4D5C8C2A-D075-11D0-B416-00C04FB90376}");
      R.CloseKey();
      if (!R.OpenKey(Clsid + "\\Instance\\InitPropertyBag\\Url", true))
        KeyFailed("HKEY_CLASSES_ROOT", Clsid + "\\Instance\\InitPropertyBag\\Url");
      R.WriteString("", GetURL());
      R.CloseKey();
    }
    if (GetBarWidth() != 0 || GetBarHeight() != 0) {
      TRegistry R;
      R.SetRootKey(HKEY_CURRENT_USER);
      if (!R.OpenKey(BarKey, true)) KeyFailed("HKEY_CURRENT_USER", BarKey);
      R.WriteString("BarSize", BarSize());
      R.CloseKey();
    }
    return;
  }
  {
    TRegistry R;
    R.SetRootKey(HKEY_CURRENT_USER);
    if (R.OpenKey(BarKey, true)) {
      R.DeleteValue("BarSize");
      R.CloseKey();
    }
    R.DeleteKey(BarKey);
  }
  {
    TRegistry R;
    R.SetRootKey(HKEY_CLASSES_ROOT);
    // Listed from the inside out, so each key's own subkeys from this list are gone before it is
    // deleted.
    for (const char* Sub : {"\\Instance\\InitPropertyBag\\Url", "\\Instance\\InitPropertyBag", "\\Instance\\CLSID", "\\Instance"})
      R.DeleteKey(Clsid + Sub);
  }
  TwCatBandObjectFactory::UpdateRegistry(false);
}

}  // namespace kx
