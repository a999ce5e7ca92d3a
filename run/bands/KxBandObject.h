// Band objects: the COM objects a shell creates through their class
// factories to show a band (a desk band, a tool band, an explorer bar), and
// those factories with their self-registration.
//
// A band library derives a band object class that overrides CreateBandForm
// and a form class from TKxBandForm, creates one factory per band at load
// and frees it at unload, and exports the standard entry points (see
// ComServerGetClassObject and ComServerUpdateRegistry in ComObj.h).
// Registration writes the platform's registry store only: no desktop shell
// here reads it, so nothing ever shows the band unless a host plays the
// shell (see docs/bands.md).
#pragma once

#include <memory>

#include "KxBandForms.h"
#include "win/Hooks.h"
#include "win/MenuHandles.h"

namespace vcl {
class TMenuItem;
}

namespace kx {

class TKxBandFormWatch;

class TwCustomBandObject : public TComObject,
                           public IDeskBand,
                           public IObjectWithSite,
                           public IPersistStream,
                           public IInputObject {
  VCL_DECLARE_CLASS(TwCustomBandObject, TComObject)
 public:
  explicit TwCustomBandObject(TComObjectFactory* Factory);
  // Releases the site, removes the message hook and frees a form still there.
  ~TwCustomBandObject() override;
  KX_COM_INTERFACE_FORWARDS

  // The band's form, made as a child of ParentWnd (the site's window);
  // usually TKxBandForm::CreateBandForm<TMyBandForm>(ParentWnd, this).
  virtual TKxBandForm* CreateBandForm(HWND ParentWnd) = 0;

  // IDeskBand, IDockingWindow, IOleWindow
  HRESULT GetBandInfo(DWORD BandID, DWORD ViewMode, TDeskBandInfo& Info) override;
  HRESULT ShowDW(bool Show) override;
  HRESULT CloseDW(DWORD Reserved) override;
  HRESULT ResizeBorderDW(const TRect& Border, IInterface* ToolbarSite, bool Reserved) override;
  HRESULT GetWindow(HWND& Wnd) override;
  HRESULT ContextSensitiveHelp(bool EnterMode) override;
  // IObjectWithSite
  HRESULT SetSite(IInterface* Site) override;
  HRESULT GetSite(const TGUID& IID, void** Site) override;
  // IPersistStream, IPersist
  HRESULT IsDirty() override;
  HRESULT Load(IStream* Stm) override;
  HRESULT Save(IStream* Stm, bool ClearDirty) override;
  HRESULT GetSizeMax(Int64& Size) override;
  HRESULT GetClassID(TCLSID& ClassID) override;
  // IInputObject
  HRESULT UIActivateIO(bool Activate, const TMsg* Msg) override;
  HRESULT HasFocusIO() override;
  HRESULT TranslateAcceleratorIO(const TMsg* Msg) override;

  // Requests to the shell through the site's command target (E_FAIL
  // without one).
  HRESULT BandInfoChanged();
  HRESULT Maximize();
  HRESULT HideAllBands();
  HRESULT ShowAllBands();
  HRESULT ShowMeOnly();

  // The message hook of the band's thread (see docs/bands.md).
  LRESULT MsgHookProc(Integer Code, WPARAM WParam, LPARAM LParam);

  TKxBandForm* BandForm() const { return FBandForm; }
  DWORD BandID() const { return FBandID; }
  DWORD ViewMode() const { return FViewMode; }
  bool HasFocus() const { return FHasFocus; }
  HHOOK MessageHook() const { return FHook; }

 protected:
  // The form's window procedure runs through this first.
  void BandWndProc(TMessage& Message);
  // Tells the site that the band gained or lost the focus.
  void FocusChange(bool HasFocus);
  void ReleaseSite();
  void RemoveHook();
  HRESULT ExecDeskBand(DWORD Command, const Variant& Arg);
  // The form was freed by someone else: forget it and its hooks.
  void BandFormGone();
  void FreeBandForm();

  TKxBandForm* FBandForm = nullptr;
  TKxBandFormWatch* FFormWatch = nullptr;
  DWORD FBandID = 0;
  DWORD FViewMode = 0;
  IInputObjectSite* FSite = nullptr;
  IOleCommandTarget* FCommandTarget = nullptr;
  TWndMethod FSavedWndProc;
  bool FHasFocus = false;
  HHOOK FHook = 0;
  bool FInHook = false;
  // False once the object is destroyed: its hook may free it.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
  friend class TKxBandFormWatch;
};

// A band object whose shell context menu shows its form's BandContextMenu.
// Its commands are numbered over the menu's visible items in post-order
// (sub-items before their parent, siblings in menu order); QueryContextMenu,
// InvokeCommand and GetCommandString all use that one numbering.
class TwContextMenuBandObject : public TwCustomBandObject, public IContextMenu {
  VCL_DECLARE_CLASS(TwContextMenuBandObject, TwCustomBandObject)
 public:
  using TwCustomBandObject::TwCustomBandObject;
  KX_COM_INTERFACE_FORWARDS

  HRESULT QueryContextMenu(HMENU Menu, UINT IndexMenu, UINT CmdFirst, UINT CmdLast, UINT Flags) override;
  HRESULT InvokeCommand(const TCMInvokeCommandInfo& Info) override;
  HRESULT GetCommandString(UINT_PTR Cmd, UINT Type, UINT* Reserved, void* Buffer, UINT BufferSize) override;

  // The menu item with command offset Offset, or null.
  TMenuItem* ItemByOffset(UINT Offset) const;
  // The items inserted by the last QueryContextMenu, by command offset.
  const std::vector<TMenuItem*>& Commands() const { return FCommands; }

 protected:
  std::vector<TMenuItem*> FCommands;
};

class TwToolBandObject : public TwCustomBandObject {
  VCL_DECLARE_CLASS(TwToolBandObject, TwCustomBandObject)
 public:
  using TwCustomBandObject::TwCustomBandObject;
};
class TwDeskBandObject : public TwContextMenuBandObject {
  VCL_DECLARE_CLASS(TwDeskBandObject, TwContextMenuBandObject)
 public:
  using TwContextMenuBandObject::TwContextMenuBandObject;
};
class TwInfoBandObject : public TwContextMenuBandObject {
  VCL_DECLARE_CLASS(TwInfoBandObject, TwContextMenuBandObject)
 public:
  using TwContextMenuBandObject::TwContextMenuBandObject;
};
class TwCommBandObject : public TwContextMenuBandObject {
  VCL_DECLARE_CLASS(TwCommBandObject, TwContextMenuBandObject)
 public:
  using TwContextMenuBandObject::TwContextMenuBandObject;
};

// ---------------------------------------------------------------------------
// Factories
// ---------------------------------------------------------------------------
class TwCustomBandObjectFactory : public TComObjectFactory {
  VCL_DECLARE_CLASS(TwCustomBandObjectFactory, TComObjectFactory)
 public:
  using TComObjectFactory::TComObjectFactory;
  String GetClassIDString() const;
};

// Tool bands: HKEY_LOCAL_MACHINE\Software\Microsoft\Internet Explorer\Toolbar
// holds a value named by the class identifier with the description.
class TwToolBandObjectFactory : public TwCustomBandObjectFactory {
  VCL_DECLARE_CLASS(TwToolBandObjectFactory, TwCustomBandObjectFactory)
 public:
  using TwCustomBandObjectFactory::TwCustomBandObjectFactory;
  void UpdateRegistry(bool Register) override;
};

// Bands found by their component category.
class TwCatBandObjectFactory : public TwCustomBandObjectFactory {
  VCL_DECLARE_CLASS(TwCatBandObjectFactory, TwCustomBandObjectFactory)
 public:
  using TwCustomBandObjectFactory::TwCustomBandObjectFactory;
  void UpdateRegistry(bool Register) override;
  virtual TGUID GetImplCatID() const = 0;
};

class TwDeskBandObjectFactory : public TwCatBandObjectFactory {
  VCL_DECLARE_CLASS(TwDeskBandObjectFactory, TwCatBandObjectFactory)
 public:
  using TwCatBandObjectFactory::TwCatBandObjectFactory;
  TGUID GetImplCatID() const override { return CATID_DeskBand; }
};

// Explorer bars: the category, and optionally a web page and a default size.
class TwExplorerBarObjectFactory : public TwCatBandObjectFactory {
  VCL_DECLARE_CLASS(TwExplorerBarObjectFactory, TwCatBandObjectFactory)
 public:
  using TwCatBandObjectFactory::TwCatBandObjectFactory;
  virtual String GetURL() const { return String(); }
  virtual Integer GetBarWidth() const { return 0; }
  virtual Integer GetBarHeight() const { return 0; }
  // "ww,WW,hh,HH,00,00,00,00": the bytes of the 16-bit width and height,
  // low byte first, as two hexadecimal digits each.
  String BarSize() const;
  void UpdateRegistry(bool Register) override;
};

class TwInfoBandObjectFactory : public TwExplorerBarObjectFactory {
  VCL_DECLARE_CLASS(TwInfoBandObjectFactory, TwExplorerBarObjectFactory)
 public:
  using TwExplorerBarObjectFactory::TwExplorerBarObjectFactory;
  TGUID GetImplCatID() const override { return CATID_InfoBand; }
};

class TwCommBandObjectFactory : public TwExplorerBarObjectFactory {
  VCL_DECLARE_CLASS(TwCommBandObjectFactory, TwExplorerBarObjectFactory)
 public:
  using TwExplorerBarObjectFactory::TwExplorerBarObjectFactory;
  TGUID GetImplCatID() const override { return CATID_CommBand; }
};

}  // namespace kx
