// The plug-in manager (see KxPluginManager.h).
#include "KxPluginManager.h"

#include <dlfcn.h>

#include <algorithm>
#include <exception>
#include <memory>

#include "DynLibs.h"
#include "KxPluginConst.h"
#include "SysUtils.h"
#include "TypInfo.h"
#include "vcl/Forms.h"

namespace kx {

VCL_ENUM(TPluginKind, plgDLL, plgPackage, plgCustom)

VCL_CLASS(EKxPlugInError, Exception)
VCL_CLASS(EKxLoadPluginError, EKxPlugInError)
VCL_CLASS(EKxExtensionPlugInError, EKxPlugInError)
VCL_CLASS(EKxInitializationPlugInError, EKxPlugInError)
VCL_CLASS(EKxInitializationCustomPlugInError, EKxPlugInError)
VCL_CLASS(EKxCantRegisterPlugInError, EKxPlugInError)
VCL_CLASS(TPluginInfo, TObject)

VCL_CLASS_EX(TKxPluginManager, TKxComponent, &DefaultFactory<TKxPluginManager>, {
  Published<TKxPluginManager>(Rec)
      .Prop("Extension", &TKxPluginManager::GetExtension, &TKxPluginManager::SetExtension)
      .Prop("PluginFolder", &TKxPluginManager::GetPluginFolder, &TKxPluginManager::SetPluginFolder)
      .Prop("PluginKind", &TKxPluginManager::GetPluginKind, &TKxPluginManager::SetPluginKind)
      .Default(plgDLL)
      .Prop("OnBeforeLoad", &TKxPluginManager::OnBeforeLoad)
      .Prop("OnAfterLoad", &TKxPluginManager::OnAfterLoad)
      .Prop("OnNewCommand", &TKxPluginManager::OnNewCommand)
      .Prop("OnBeforeNewCommand", &TKxPluginManager::OnBeforeNewCommand)
      .Prop("OnAfterNewCommand", &TKxPluginManager::OnAfterNewCommand)
      .Prop("OnPlugInError", &TKxPluginManager::OnPlugInError)
      .Prop("ShowLoadPluginErrors", &TKxPluginManager::GetShowLoadPluginErrors,
            &TKxPluginManager::SetShowLoadPluginErrors)
      .Default(0)
      .Prop("AllowedFiles", &TKxPluginManager::GetAllowedFiles, &TKxPluginManager::SetAllowedFiles)
      .Prop("OnAllowPlugin", &TKxPluginManager::OnAllowPlugin)
      .Prop("OnBeforeUnload", &TKxPluginManager::OnBeforeUnload);
})

namespace {

const char* const RegisterPluginName = "RegisterPlugin";

String DefaultExtension(TPluginKind Kind) {
  switch (Kind) {
    case plgDLL: return "dll";
    case plgPackage: return "bpl";
    default: return "xxx";
  }
}

// Frees a plug-in object: its OnDestroy runs while all of it still exists.
void FreePlugIn(TKxPlugIn* PlugIn) {
  if (!PlugIn) return;
  try {
    PlugIn->BeforeDestruction();
  } catch (...) {
    delete PlugIn;
    throw;
  }
  delete PlugIn;
}

// Whether the code or data at Address belongs to the library file FileName.
bool InLibrary(const void* Address, const String& FileName) {
  Dl_info Info{};
  if (!Address || !dladdr(Address, &Info) || !Info.dli_fname) return false;
  return ExpandFileName(Info.dli_fname) == ExpandFileName(FileName);
}

// An exception whose class lives in a library about to be unloaded cannot
// outlive it: such an error is carried on as the manager's own.
std::unique_ptr<Exception> DetachError(Exception& E, const String& LibraryFile) {
  if (!InLibrary(*reinterpret_cast<void* const*>(&E), LibraryFile)) return nullptr;
  return std::make_unique<EKxPlugInError>(E.ClassName() + ": " + E.Message());
}

// The error being handled as the framework's exception: itself, or one of
// the manager's carrying its text when it is of another kind. Only inside a
// catch block; Holder keeps a made one.
Exception& CurrentError(std::unique_ptr<Exception>& Holder) {
  try {
    throw;
  } catch (Exception& E) {
    return E;
  } catch (std::exception& E) {
    Holder = std::make_unique<EKxPlugInError>(E.what());
  } catch (...) {
    Holder = std::make_unique<EKxPlugInError>("Unknown error");
  }
  return *Holder;
}

// Whether the file FileName, its links followed, lies inside Folder.
bool InsideFolder(const String& FileName, const String& Folder) {
  char* Dir = realpath(Folder.c_str(), nullptr);
  char* File = realpath(FileName.c_str(), nullptr);
  // A file that is not there is left to the loader to report.
  bool Inside = !File;
  if (Dir && File) {
    const String D = IncludeTrailingPathDelimiter(Dir);
    Inside = String(File).compare(0, D.size(), D) == 0;
  }
  free(Dir);
  free(File);
  return Inside;
}

}  // namespace

TKxPluginManager::TKxPluginManager(TComponent* AOwner) : TKxComponent(AOwner), FAllowedFiles(new TStringList) {}

TKxPluginManager::~TKxPluginManager() {
  // Nothing escapes a destructor: every plug-in goes, whatever fails.
  while (!FPluginInfos.empty()) {
    try {
      UnloadPlugin(0);
    } catch (...) {
    }
  }
  delete FAllowedFiles;
}

TStrings* TKxPluginManager::GetAllowedFiles() const { return FAllowedFiles; }
void TKxPluginManager::SetAllowedFiles(TStrings* Value) { FAllowedFiles->Assign(Value); }

void TKxPluginManager::SetExtension(const String& Value) {
  if (Value == FExtension) return;
  if (Value.empty()) throw EKxPlugInError(RsEErrEmptyExt);
  FExtension = Value;
}

void TKxPluginManager::SetPluginKind(TPluginKind Value) {
  if (Value == FPluginKind) return;
  if (FExtension == DefaultExtension(FPluginKind)) FExtension = DefaultExtension(Value);
  FPluginKind = Value;
}

TKxPlugIn* TKxPluginManager::GetPlugin(Integer Index) const { return PluginInfo(Index)->PlugIn; }

const TPluginInfo* TKxPluginManager::PluginInfo(Integer Index) const {
  if (Index < 0 || Index >= GetPluginCount())
    throw EListError(Format("List index out of bounds (%d)", {TVarRec(Index)}));
  return FPluginInfos[size_t(Index)];
}

Integer TKxPluginManager::IndexOfPlugin(const TKxPlugIn* PlugIn) const {
  for (size_t I = 0; I < FPluginInfos.size(); ++I)
    if (FPluginInfos[I]->PlugIn == PlugIn) return Integer(I);
  return -1;
}

void TKxPluginManager::GetLoadedPlugins(TStrings* PlugInList) {
  PlugInList->BeginUpdate();
  try {
    PlugInList->Clear();
    for (TPluginInfo* P : FPluginInfos) PlugInList->Add(P->PlugIn->Name());
  } catch (...) {
    PlugInList->EndUpdate();
    throw;
  }
  PlugInList->EndUpdate();
}

String TKxPluginManager::EffectiveFolder() const {
  String Folder = FPluginFolder.empty() ? ExtractFilePath(ParamStr(0)) : FPluginFolder;
  if (Folder.empty() || Folder[0] != '/') throw EKxPlugInError(Format(RsERelativePluginFolder, {TVarRec(Folder)}));
  return IncludeTrailingPathDelimiter(Folder);
}

bool TKxPluginManager::IsAllowed(const String& FileName) {
  const String Name = ExtractFileName(FileName);
  bool Allow = FAllowedFiles->IndexOf(Name) >= 0;
  if (Allow) {
    // The list compares without regard to case; file names do not.
    Allow = false;
    for (Integer I = 0; I < FAllowedFiles->Count(); ++I)
      if (FAllowedFiles->Strings(I) == Name) Allow = true;
  }
  if (OnAllowPlugin) OnAllowPlugin(this, FileName, Allow);
  return Allow;
}

void TKxPluginManager::LoadPlugins() {
  const String Folder = EffectiveFolder();
  if (FAllowedFiles->Count() == 0 && !OnAllowPlugin)
    throw EKxPlugInError(Format(RsENoPluginAllowRule, {TVarRec(Folder)}));
  std::vector<String> Names;
  TSearchRec F;
  if (FindFirst(Folder + "*." + FExtension, 0, F) == 0) {
    do {
      if (!(F.Attr & (faDirectory | faHidden | faSysFile))) Names.push_back(F.Name);
    } while (FindNext(F) == 0);
  }
  FindClose(F);
  std::sort(Names.begin(), Names.end());
  for (const String& Name : Names) {
    const String Path = Folder + Name;
    try {
      if (!IsAllowed(Path)) continue;
      LoadPluginFile(Path, FPluginKind, true);
    } catch (Exception& E) {
      if (FShowLoadPluginErrors && Application) Application->ShowException(&E);
    }
  }
}

void TKxPluginManager::LoadPlugin(const String& AFileName, TPluginKind PlgKind) {
  // A relative name is the plug-in folder's, never the current directory's.
  const bool Relative = AFileName.empty() || AFileName[0] != '/';
  LoadPluginFile(Relative ? EffectiveFolder() + AFileName : AFileName, PlgKind, Relative);
}

void TKxPluginManager::LoadPluginFile(const String& FileName, TPluginKind PlgKind, bool InFolder) {
  if (!DoBeforeLoad(FileName)) return;
  HMODULE Lib = 0;
  TKxPlugIn* PlugIn = nullptr;
  bool Recorded = false;
  bool Gone = false;
  std::unique_ptr<Exception> Own;
  std::exception_ptr Pending;
  try {
    // A file of the folder that leads out of it (a link, "..") is not loaded.
    if (InFolder && !InsideFolder(FileName, EffectiveFolder()))
      throw EKxLoadPluginError(Format(RsEPluginOutsideFolder, {TVarRec(FileName)}));
    if (PlgKind != plgCustom) Lib = LoadLibrary(FileName);
    if (!Lib) throw EKxLoadPluginError(Format(RsEPluginPackageNotFound, {TVarRec(FileName)}));
    auto Register = reinterpret_cast<TPluginRegister>(GetProcAddress(Lib, RegisterPluginName));
    if (!Register)
      throw EKxLoadPluginError(Format(RsERegisterPluginNotFound, {TVarRec(RegisterPluginName), TVarRec(FileName)}));
    const String Failed = Format(RsERegisterPluginFailed, {TVarRec(RegisterPluginName), TVarRec(FileName)});
    try {
      PlugIn = Register();
    } catch (std::exception& E) {
      throw EKxCantRegisterPlugInError(Failed + ": " + E.what());
    } catch (...) {
      throw EKxCantRegisterPlugInError(Failed);
    }
    if (!PlugIn) throw EKxCantRegisterPlugInError(Failed);
    if (IndexOfPlugin(PlugIn) >= 0) {
      // The library handed out an object that is loaded already: it stays
      // with its entry, this load of the library is undone.
      PlugIn = nullptr;
      throw EKxCantRegisterPlugInError(Failed + ": " + RsEPluginLoadedAlready);
    }
    if (PlugIn->GetInstanceCount() > 0) {
      Integer Same = 0;
      for (TPluginInfo* P : FPluginInfos)
        if (P->PlugIn->GetPluginID() == PlugIn->GetPluginID()) ++Same;
      if (Same >= PlugIn->GetInstanceCount()) {
        TKxPlugIn* P = PlugIn;
        PlugIn = nullptr;
        FreePlugIn(P);
        HMODULE L = Lib;
        Lib = 0;
        UnloadLibrary(PlgKind, L);
        return;
      }
    }
    if (AddPlugin(PlugIn, FileName, PlgKind, Lib, Gone)) Recorded = true;
    if (Gone) {
      // A handler unloaded it while it was announced: it and its library are gone.
      PlugIn = nullptr;
      Lib = 0;
      return;
    }
    const bool Allow = DoAfterLoad(FileName, NativeUInt(Lib));
    if (Recorded) {
      if (!Allow) {
        Integer I = IndexOfPlugin(PlugIn);
        PlugIn = nullptr;
        Lib = 0;
        if (I >= 0) UnloadPlugin(I);
      }
    } else {
      TKxPlugIn* P = PlugIn;
      PlugIn = nullptr;
      FreePlugIn(P);
      HMODULE L = Lib;
      Lib = 0;
      UnloadLibrary(PlgKind, L);
    }
  } catch (...) {
    // Only what outlives the library is kept: an error whose class lives in
    // it is carried on by its text and freed here, before the library goes.
    std::unique_ptr<Exception> Made;
    Exception& E = CurrentError(Made);
    Own = Made ? std::move(Made) : DetachError(E, FileName);
    if (!Own) Pending = std::current_exception();
  }
  if (!Own && !Pending) return;
  {
    if (Gone) {
      PlugIn = nullptr;
      Lib = 0;
    }
    if (Recorded && PlugIn) {
      // Recorded, the plug-in and its library are the list's: unloaded from
      // there, or already gone when a handler unloaded them.
      Integer I = IndexOfPlugin(PlugIn);
      Lib = 0;
      PlugIn = nullptr;
      if (I >= 0) {
        try {
          UnloadPlugin(I);
        } catch (...) {
        }
      }
    }
    try {
      FreePlugIn(PlugIn);
    } catch (...) {
    }
    if (Lib) UnloadLibrary(PlgKind, Lib);
    if (!ComponentState().Contains(csDesigning) && OnPlugInError) {
      if (Own) {
        OnPlugInError(this, *Own);
        return;
      }
      try {
        std::rethrow_exception(Pending);
      } catch (Exception& Err) {
        OnPlugInError(this, Err);
      }
      return;
    }
    if (Own) throw EKxPlugInError(Own->Message());
    std::rethrow_exception(Pending);
  }
}

bool TKxPluginManager::AddCustomPlugin(TKxPlugIn* PlugIn, const String& FileName) {
  bool Gone = false;
  return AddPlugin(PlugIn, FileName, plgCustom, 0, Gone);
}

bool TKxPluginManager::AddPlugin(TKxPlugIn* PlugIn, const String& FileName, TPluginKind Kind, HMODULE Handle,
                                 bool& Gone) {
  bool Result = false;
  bool Appended = false;
  Gone = false;
  TPluginInfo* Entry = nullptr;
  // Whether the entry is still listed: a handler may have unloaded it.
  auto Listed = [&] {
    Gone = std::find(FPluginInfos.begin(), FPluginInfos.end(), Entry) == FPluginInfos.end();
    return !Gone;
  };
  // Recorded already: owned once, initialised and announced once.
  if (IndexOfPlugin(PlugIn) >= 0) return true;
  try {
    Result = PlugIn->Initialize(this, Application, FileName.empty() ? String("CustomPlugin") : FileName);
    if (!Result) return false;
    Entry = new TPluginInfo;
    Entry->PlugIn = PlugIn;
    Entry->PluginKind = Kind;
    Entry->Handle = Handle;
    FPluginInfos.push_back(Entry);
    Appended = true;
    struct TAnnouncing {
      TKxPluginManager* M;
      explicit TAnnouncing(TKxPluginManager* AM) : M(AM) { ++M->FAnnouncing; }
      ~TAnnouncing() {
        if (--M->FAnnouncing > 0) return;
        std::vector<std::pair<TPluginKind, HMODULE>> Pending;
        Pending.swap(M->FPendingUnloads);
        for (auto& [Kind, Handle] : Pending) M->UnloadLibrary(Kind, Handle);
      }
    } Announcing(this);
    try {
      if (OnBeforeNewCommand) OnBeforeNewCommand(this, PlugIn);
      if (OnNewCommand && Listed()) {
        TKxPluginCommands* Cmds = PlugIn->GetCommands();
        for (Integer I = 0; I < Cmds->Count(); ++I) {
          TKxPluginCommand* C = Cmds->Items(I);
          OnNewCommand(this, C->GetCaption(), C->GetHint(), C->GetData(), C->GetShortCut(), C->GetBitmap(),
                       C->OnExecute);
          if (!Listed()) break;
        }
      }
    } catch (...) {
      if (Listed() && OnAfterNewCommand) OnAfterNewCommand(this, PlugIn);
      throw;
    }
    if (!Listed()) return true;
    if (OnAfterNewCommand) OnAfterNewCommand(this, PlugIn);
  } catch (...) {
    std::unique_ptr<Exception> Made;
    Exception& Caught = CurrentError(Made);
    // An error of a class from the plug-in's library is handed on as the
    // manager's own: the library may go before the host is done with it.
    if (!Made && Kind != plgCustom) Made = DetachError(Caught, FileName);
    Exception& E = Made ? *Made : Caught;
    // A plug-in whose announcement failed is not kept half-announced: the
    // host withdraws what it was told, the entry goes again and the object
    // is back with the caller (unless a handler unloaded it meanwhile).
    if (Appended && Listed()) {
      if (OnBeforeUnload) {
        try {
          OnBeforeUnload(this, PlugIn);
        } catch (...) {
        }
      }
      Integer I = IndexOfPlugin(PlugIn);
      if (I >= 0) {
        delete FPluginInfos[size_t(I)];
        FPluginInfos.erase(FPluginInfos.begin() + I);
      }
    }
    if (!ComponentState().Contains(csDesigning) && OnPlugInError) {
      OnPlugInError(this, E);
      return false;
    }
    if (Made) throw EKxPlugInError(Made->Message());
    throw;
  }
  return Result;
}

void TKxPluginManager::UnloadPlugin(Integer Index) {
  PluginInfo(Index);  // range check
  TPluginInfo* Info = FPluginInfos[size_t(Index)];
  FPluginInfos.erase(FPluginInfos.begin() + Index);
  std::unique_ptr<TPluginInfo> Hold(Info);
  // The plug-in and its library go in any case; a handler's error follows.
  std::exception_ptr Error;
  if (OnBeforeUnload) {
    try {
      OnBeforeUnload(this, Info->PlugIn);
    } catch (...) {
      Error = std::current_exception();
    }
  }
  // An error of the plug-in's own code is carried on by its text: its
  // class may live in the library that goes now.
  String PlugInError;
  try {
    FreePlugIn(Info->PlugIn);
  } catch (std::exception& E) {
    PlugInError = E.what();
  } catch (...) {
    PlugInError = "The plug-in failed as it was freed";
  }
  Info->PlugIn = nullptr;
  UnloadLibrary(Info->PluginKind, Info->Handle);
  if (Error) std::rethrow_exception(Error);
  if (!PlugInError.empty()) throw EKxPlugInError(PlugInError);
}

void TKxPluginManager::UnloadLibrary(TPluginKind Kind, HMODULE LibHandle) {
  if (FAnnouncing > 0 && LibHandle && Kind != plgCustom) {
    FPendingUnloads.emplace_back(Kind, LibHandle);
    return;
  }
  switch (Kind) {
    case plgDLL:
    case plgPackage:
      // A library's static destructors are its unit finalisation.
      if (LibHandle) FreeLibrary(LibHandle);
      break;
    case plgCustom: break;
  }
}

void TKxPluginManager::SendMessage(Integer AMessage, const String& AMessageText) {
  // A handler may unload plug-ins: walk a copy and skip those gone.
  std::vector<TKxPlugIn*> Targets;
  for (TPluginInfo* P : FPluginInfos) Targets.push_back(P->PlugIn);
  for (TKxPlugIn* P : Targets)
    if (IndexOfPlugin(P) >= 0) P->SendPluginMessage(AMessage, AMessageText);
}

bool TKxPluginManager::DoBeforeLoad(const String& FileName) {
  bool AllowLoad = true;
  if (OnBeforeLoad) OnBeforeLoad(this, FileName, AllowLoad);
  return AllowLoad;
}

bool TKxPluginManager::DoAfterLoad(const String& FileName, NativeUInt LibHandle) {
  bool AllowLoad = true;
  if (OnAfterLoad) OnAfterLoad(this, FileName, LibHandle, AllowLoad);
  return AllowLoad;
}

}  // namespace kx
