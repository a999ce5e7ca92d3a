// The shell's band-object interfaces, with the OS's identifiers and
// constants. There is no desktop shell here: a host that plays the shell
// (a test, a demo) creates the band through its class factory and hands it
// a site that answers IOleWindow, IInputObjectSite and IOleCommandTarget.
#pragma once

#include "ComObj.h"
#include "Variants.h"
#include "win/WinTypes.h"

namespace vcl {

class IStream;

struct TDeskBandInfo {
  DWORD dwMask = 0;
  TPoint ptMinSize;
  TPoint ptMaxSize;
  TPoint ptIntegral;
  TPoint ptActual;
  char16_t wszTitle[256] = {};
  DWORD dwModeFlags = 0;
  Cardinal crBkgnd = 0;  // a colour value as given
};
using DESKBANDINFO = TDeskBandInfo;

constexpr DWORD DBIM_MINSIZE = 0x0001;
constexpr DWORD DBIM_MAXSIZE = 0x0002;
constexpr DWORD DBIM_INTEGRAL = 0x0004;
constexpr DWORD DBIM_ACTUAL = 0x0008;
constexpr DWORD DBIM_TITLE = 0x0010;
constexpr DWORD DBIM_MODEFLAGS = 0x0020;
constexpr DWORD DBIM_BKCOLOR = 0x0040;
constexpr DWORD DBIMF_NORMAL = 0x0000;
constexpr DWORD DBIMF_VARIABLEHEIGHT = 0x0008;
constexpr DWORD DBIMF_DEBOSSED = 0x0020;
constexpr DWORD DBIMF_BKCOLOR = 0x0040;
constexpr DWORD DBIF_VIEWMODE_NORMAL = 0x0000;
constexpr DWORD DBIF_VIEWMODE_VERTICAL = 0x0001;
constexpr DWORD DBIF_VIEWMODE_FLOATING = 0x0002;
constexpr DWORD DBIF_VIEWMODE_TRANSPARENT = 0x0004;

// Desk-band command group of IOleCommandTarget::Exec.
extern const TGUID CGID_DeskBand;  // {EB0FE172-1A3A-11D0-89B3-00A0C90A90AC}
constexpr DWORD DBID_BANDINFOCHANGED = 0;
constexpr DWORD DBID_SHOWONLY = 1;
constexpr DWORD DBID_MAXIMIZEBAND = 2;

// Component categories of bands.
extern const TGUID CATID_DeskBand;       // {00021492-0000-0000-C000-000000000046}
extern const TGUID CATID_InfoBand;       // {00021493-0000-0000-C000-000000000046}
extern const TGUID CATID_CommBand;       // {00021494-0000-0000-C000-000000000046}

class IOleWindow : public IInterface {
 public:
  static const TGUID IID;  // {00000114-0000-0000-C000-000000000046}
  virtual HRESULT GetWindow(HWND& Wnd) = 0;
  virtual HRESULT ContextSensitiveHelp(bool EnterMode) = 0;

 protected:
  ~IOleWindow() = default;
};

class IDockingWindow : public IOleWindow {
 public:
  static const TGUID IID;  // {012DD920-7B26-11D0-8CA9-00A0C92DBFE8}
  virtual HRESULT ShowDW(bool Show) = 0;
  virtual HRESULT CloseDW(DWORD Reserved) = 0;
  virtual HRESULT ResizeBorderDW(const TRect& Border, IInterface* ToolbarSite, bool Reserved) = 0;

 protected:
  ~IDockingWindow() = default;
};

class IDeskBand : public IDockingWindow {
 public:
  static const TGUID IID;  // {EB0FE172-1A3A-11D0-89B3-00A0C90A90AC}
  virtual HRESULT GetBandInfo(DWORD BandID, DWORD ViewMode, TDeskBandInfo& Info) = 0;

 protected:
  ~IDeskBand() = default;
};

class IObjectWithSite : public IInterface {
 public:
  static const TGUID IID;  // {FC4801A3-2BA9-11CF-A229-00AA003D7352}
  virtual HRESULT SetSite(IInterface* Site) = 0;
  virtual HRESULT GetSite(const TGUID& IID, void** Site) = 0;

 protected:
  ~IObjectWithSite() = default;
};

class IPersist : public IInterface {
 public:
  static const TGUID IID;  // {0000010C-0000-0000-C000-000000000046}
  virtual HRESULT GetClassID(TCLSID& ClassID) = 0;

 protected:
  ~IPersist() = default;
};

class IPersistStream : public IPersist {
 public:
  static const TGUID IID;  // {00000109-0000-0000-C000-000000000046}
  virtual HRESULT IsDirty() = 0;
  virtual HRESULT Load(IStream* Stm) = 0;
  virtual HRESULT Save(IStream* Stm, bool ClearDirty) = 0;
  virtual HRESULT GetSizeMax(Int64& Size) = 0;

 protected:
  ~IPersistStream() = default;
};

class IInputObject : public IInterface {
 public:
  static const TGUID IID;  // {68284FAA-6A48-11D0-8C78-00C04FD918B4}
  virtual HRESULT UIActivateIO(bool Activate, const TMsg* Msg) = 0;
  virtual HRESULT HasFocusIO() = 0;
  virtual HRESULT TranslateAcceleratorIO(const TMsg* Msg) = 0;

 protected:
  ~IInputObject() = default;
};

class IInputObjectSite : public IInterface {
 public:
  static const TGUID IID;  // {F1DB8392-7331-11D0-8C99-00A0C92DBFE8}
  virtual HRESULT OnFocusChangeIS(IInterface* Object, bool SetFocus) = 0;

 protected:
  ~IInputObjectSite() = default;
};

struct TOleCmd {
  Cardinal CmdID = 0;
  Cardinal Flags = 0;
};

class IOleCommandTarget : public IInterface {
 public:
  static const TGUID IID;  // {B722BCCB-4E68-101B-A2BC-00AA00404770}
  virtual HRESULT QueryStatus(const TGUID* CmdGroup, Cardinal Count, TOleCmd* Cmds, void* CmdText) = 0;
  virtual HRESULT Exec(const TGUID* CmdGroup, DWORD CmdID, DWORD CmdExecOpt, const Variant* In, Variant* Out) = 0;

 protected:
  ~IOleCommandTarget() = default;
};

// IContextMenu
constexpr UINT CMF_NORMAL = 0x0000;
constexpr UINT CMF_DEFAULTONLY = 0x0001;
constexpr UINT GCS_VERBA = 0x0000;
constexpr UINT GCS_HELPTEXTA = 0x0001;
constexpr UINT GCS_VALIDATEA = 0x0002;
constexpr UINT GCS_VERBW = 0x0004;
constexpr UINT GCS_HELPTEXTW = 0x0005;
constexpr UINT GCS_VALIDATEW = 0x0006;

struct TCMInvokeCommandInfo {
  DWORD cbSize = sizeof(TCMInvokeCommandInfo);
  DWORD fMask = 0;
  HWND hwnd = 0;
  // A command offset in its low word (high word 0), or a verb text.
  const char* lpVerb = nullptr;
  const char* lpParameters = nullptr;
  const char* lpDirectory = nullptr;
  Integer nShow = 0;
  DWORD dwHotKey = 0;
  NativeUInt hIcon = 0;
};
// The verb pointer that carries a command offset (the OS's MAKEINTRESOURCE).
inline const char* CommandOffsetVerb(Word Offset) { return reinterpret_cast<const char*>(uintptr_t(Offset)); }

class IContextMenu : public IInterface {
 public:
  static const TGUID IID;  // {000214E4-0000-0000-C000-000000000046}
  virtual HRESULT QueryContextMenu(HMENU Menu, UINT IndexMenu, UINT CmdFirst, UINT CmdLast, UINT Flags) = 0;
  virtual HRESULT InvokeCommand(const TCMInvokeCommandInfo& Info) = 0;
  // Buffer holds BufferSize characters: UTF-16 units for the wide types,
  // bytes for the others.
  virtual HRESULT GetCommandString(UINT_PTR Cmd, UINT Type, UINT* Reserved, void* Buffer, UINT BufferSize) = 0;

 protected:
  ~IContextMenu() = default;
};

// The text of a UTF-16 buffer of Max units (up to its terminator).
String WideBufferToString(const char16_t* Buffer, size_t Max);
// Copies S as UTF-16 into Buffer, at most Max units with the terminator
// (cut short when longer); nothing for Max 0.
void StringToWideBuffer(const String& S, char16_t* Buffer, size_t Max);

}  // namespace vcl
