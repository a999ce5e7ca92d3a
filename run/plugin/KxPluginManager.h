// The host's plug-in manager: finds plug-in libraries in a folder, loads
// them, takes each one's plug-in object from its RegisterPlugin export,
// announces the plug-in's commands, forwards messages and unloads them again.
//
// Loading is restricted (see docs/plugin.md): LoadPlugins reads only the
// folder the host names (PluginFolder, an absolute path; empty = the
// program's own folder, never the current directory) and loads only the
// files the host allows, by name (AllowedFiles) or by a check
// (OnAllowPlugin). With neither rule it loads nothing and says so.
#pragma once

#include <vector>

#include "KxPlugin.h"

namespace vcl {
class TBitmap;
class TStrings;
class TStringList;
}  // namespace vcl

namespace kx {

enum TPluginKind { plgDLL, plgPackage, plgCustom };
VCL_DECLARE_ENUM(TPluginKind)

VCL_DECLARE_EXCEPTION(EKxPlugInError, Exception)
VCL_DECLARE_EXCEPTION(EKxLoadPluginError, EKxPlugInError)
VCL_DECLARE_EXCEPTION(EKxExtensionPlugInError, EKxPlugInError)
VCL_DECLARE_EXCEPTION(EKxInitializationPlugInError, EKxPlugInError)
VCL_DECLARE_EXCEPTION(EKxInitializationCustomPlugInError, EKxPlugInError)
VCL_DECLARE_EXCEPTION(EKxCantRegisterPlugInError, EKxPlugInError)

// One loaded plug-in.
class TPluginInfo : public TObject {
  VCL_DECLARE_CLASS(TPluginInfo, TObject)
 public:
  TPluginKind PluginKind = plgCustom;
  HMODULE Handle = 0;  // 0 for custom plug-ins
  TKxPlugIn* PlugIn = nullptr;
};

using TKxBeforeLoadEvent = TEvent<void(TObject* Sender, const String& FileName, bool& AllowLoad)>;
using TKxAfterLoadEvent =
    TEvent<void(TObject* Sender, const String& FileName, const NativeUInt ALibHandle, bool& AllowLoad)>;
using TNewCommandEvent = TEvent<void(TObject* Sender, const String& ACaption, const String& AHint,
                                     const String& AData, Word AShortCut, TBitmap* ABitmap, TNotifyEvent AEvent)>;
using TKxBeforeCommandsEvent = TEvent<void(TObject* Sender, TKxPlugIn* APlugIn)>;
using TKxAfterCommandsEvent = TEvent<void(TObject* Sender, TKxPlugIn* APlugIn)>;
using TKxPlgInErrorEvent = TEvent<void(TObject* Sender, Exception& AError)>;
// Allow starts true when FileName (without its folder) is in AllowedFiles.
using TKxAllowPluginEvent = TEvent<void(TObject* Sender, const String& FileName, bool& Allow)>;

class TKxPluginManager : public TKxComponent {
  VCL_DECLARE_CLASS(TKxPluginManager, TKxComponent)
 public:
  explicit TKxPluginManager(TComponent* AOwner);
  // Unloads the plug-ins in load order.
  ~TKxPluginManager() override;

  // Every allowed file of the plug-in folder with the extension; a broken
  // one is reported (ShowLoadPluginErrors) or passed over, and the scan goes
  // on. Files are taken in name order.
  void LoadPlugins();
  // One library. A relative name is taken from the plug-in folder.
  void LoadPlugin(const String& FileName, TPluginKind PlgKind);
  // Records a plug-in object the host made itself; true when recorded (the
  // manager then owns it). False leaves the object with the caller.
  bool AddCustomPlugin(TKxPlugIn* PlugIn, const String& FileName = String());
  // Frees the plug-in object, then unloads its library.
  void UnloadPlugin(Integer Index);
  void UnloadLibrary(TPluginKind Kind, HMODULE LibHandle);
  void GetLoadedPlugins(TStrings* PlugInList);
  void SendMessage(Integer AMessage, const String& AMessageText);

  Integer GetPluginCount() const { return Integer(FPluginInfos.size()); }
  Integer PluginCount() const { return GetPluginCount(); }
  TKxPlugIn* GetPlugin(Integer Index) const;
  TKxPlugIn* Plugins(Integer Index) const { return GetPlugin(Index); }
  const TPluginInfo* PluginInfo(Integer Index) const;

  String GetExtension() const { return FExtension; }
  void SetExtension(const String& Value);
  String GetPluginFolder() const { return FPluginFolder; }
  void SetPluginFolder(const String& Value) { FPluginFolder = Value; }
  TPluginKind GetPluginKind() const { return FPluginKind; }
  void SetPluginKind(TPluginKind Value);
  bool GetShowLoadPluginErrors() const { return FShowLoadPluginErrors; }
  void SetShowLoadPluginErrors(bool Value) { FShowLoadPluginErrors = Value; }
  TStrings* GetAllowedFiles() const;
  void SetAllowedFiles(TStrings* Value);
  // The folder LoadPlugins reads, with its trailing delimiter.
  String EffectiveFolder() const;

  TKxBeforeLoadEvent OnBeforeLoad;
  TKxAfterLoadEvent OnAfterLoad;
  TNewCommandEvent OnNewCommand;
  TKxBeforeCommandsEvent OnBeforeNewCommand;
  TKxAfterCommandsEvent OnAfterNewCommand;
  TKxPlgInErrorEvent OnPlugInError;
  TKxAllowPluginEvent OnAllowPlugin;
  // Before a plug-in whose commands were announced goes (unloaded, or its
  // announcement failed): the host drops what it made of the commands, whose
  // handlers live in the plug-in's library.
  TKxBeforeCommandsEvent OnBeforeUnload;

 protected:
  virtual bool DoBeforeLoad(const String& FileName);
  virtual bool DoAfterLoad(const String& FileName, NativeUInt LibHandle);
  bool IsAllowed(const String& FileName);

 private:
  Integer IndexOfPlugin(const TKxPlugIn* PlugIn) const;
  // AddCustomPlugin's work with the entry's kind and library set from the
  // start; Gone tells that a handler unloaded the plug-in meanwhile.
  bool AddPlugin(TKxPlugIn* PlugIn, const String& FileName, TPluginKind Kind, HMODULE Handle, bool& Gone);
  void LoadPluginFile(const String& FileName, TPluginKind PlgKind, bool InFolder);
  String FExtension = "dll";
  String FPluginFolder;
  TPluginKind FPluginKind = plgDLL;
  std::vector<TPluginInfo*> FPluginInfos;
  bool FShowLoadPluginErrors = false;
  TStringList* FAllowedFiles;
  // While commands are announced, libraries unloaded by a handler wait
  // until the announcement ends: its copies of the handlers are theirs.
  Integer FAnnouncing = 0;
  std::vector<std::pair<TPluginKind, HMODULE>> FPendingUnloads;
};

}  // namespace kx
