// The in-process COM substitute (see ComObj.h).
#include "ComObj.h"

#include <dlfcn.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <stdexcept>

#include "DynLibs.h"
#include "Registry.h"
#include "SysUtils.h"

namespace vcl {

// Keeps a process-wide list of class factories and creates COM objects through it, with the
// registry deciding which classes may be created. CoCreateInstance builds its category manager
// directly; for other classes it gets a factory from CoGetClassObject, which requires a registry
// entry before it searches the list or loads a library. The factory then constructs and
// initialises the object and hands out its first reference. Factories join the list when
// constructed and leave it when destroyed, and UpdateRegistry writes the keys that creation reads.
// A thread must call CoInitialize before it asks for a class object or an instance.
VCL_CLASS(EOleError, Exception)
VCL_CLASS(EOleSysError, EOleError)
VCL_CLASS(EOleRegistrationError, EOleError)

const TGUID IClassFactory::IID = TGUID::FromString("{00000001-0000-0000-C000-000000000046}");
const TGUID ICatRegister::IID = TGUID::FromString("{0002E012-0000-0000-C000-000000000046}");
const TCLSID CLSID_StdComponentCategoriesMgr = TGUID::FromString("{0002E005-0000-0000-C000-000000000046}");

namespace {

// Built on first use, so a factory constructed during static initialisation finds the mutex ready
// whichever source file is initialised first. The list below relies on the same rule.
std::mutex& FactoryLock() {
  static std::mutex M;
  return M;
}
// Hands out the list itself, so the caller must hold FactoryLock for as long as it uses the
// reference. The pointers in it are not owned.
std::vector<TComObjectFactory*>& FactoryList() {
  static std::vector<TComObjectFactory*> L;
  return L;
}
// Counts TComObject instances only; factories and the category manager do not show up in it.
std::atomic<Integer> LiveObjects{0};
thread_local Integer InitCount = 0;

String ClsidKey(const TCLSID& ClassID) { return "CLSID\\" + ClassIDToString(ClassID); }

// Asks the dynamic loader which loaded file contains Address. A null or unknown address falls back
// to the running program's path.
String ModuleOf(const void* Address) {
  Dl_info Info{};
  if (Address && dladdr(Address, &Info) && Info.dli_fname && *Info.dli_fname) {
    String Name = Info.dli_fname;
    // The program itself may be reported by its bare name.
    if (Name.find('/') == String::npos) return ParamStr(0);
    // A full path does not depend on the current directory when it is loaded later, and two
    // results can be compared as text.
    return ExpandFileName(Name);
  }
  return ParamStr(0);
}

[[noreturn]] void RegistrationFailed(const String& Key) {
  throw EOleRegistrationError("Could not write the registry key HKEY_CLASSES_ROOT\\" + Key);
}

// HKEY_CLASSES_ROOT\<Key> gets its default value and, optionally, one named value.
void WriteClassesKey(const String& Key, const String& Value, const String& Name = String(),
                     const String& NamedValue = String()) {
  TRegistry R;
  R.SetRootKey(HKEY_CLASSES_ROOT);
  if (!R.OpenKey(Key, true)) RegistrationFailed(Key);
  R.WriteString("", Value);
  if (!Name.empty()) R.WriteString(Name, NamedValue);
  R.CloseKey();
}

// The system's standard component category manager.
class TStdCategoryManager : public TInterfacedObject, public ICatRegister {
  VCL_DECLARE_CLASS(TStdCategoryManager, TInterfacedObject)
 public:
  HRESULT QueryInterface(const TGUID& IID, void** Obj) override {
    if (!Obj) return E_POINTER;
    if (IID == ICatRegister::IID || IID == IInterface::IID) {
      *Obj = static_cast<ICatRegister*>(this);
      AddRef();
      return S_OK;
    }
    *Obj = nullptr;
    return E_NOINTERFACE;
  }
  // Calls made through ICatRegister and through the object itself must change the same count, so
  // both go to the one in TInterfacedObject.
  Integer AddRef() override { return TInterfacedObject::AddRef(); }
  Integer Release() override { return TInterfacedObject::Release(); }

  // A null Cats is accepted when Count is 0, and nothing is written then. Keys are created one at
  // a time, so a failure at the third category leaves the first two registered.
  HRESULT RegisterClassImplCategories(const TCLSID& ClassID, Cardinal Count, const TGUID* Cats) override {
    if (Count && !Cats) return E_INVALIDARG;
    try {
      for (Cardinal I = 0; I < Count; ++I) {
        TRegistry R;
        R.SetRootKey(HKEY_CLASSES_ROOT);
        String Key = ClsidKey(ClassID) + "\\Implemented Categories\\" + ClassIDToString(Cats[I]);
        if (!R.OpenKey(Key, true)) return E_FAIL;
        R.CloseKey();
      }
    } catch (Exception&) {
      return E_FAIL;
    }
    return S_OK;
  }
  HRESULT UnRegisterClassImplCategories(const TCLSID& ClassID, Cardinal Count, const TGUID* Cats) override {
    if (Count && !Cats) return E_INVALIDARG;
    try {
      TRegistry R;
      R.SetRootKey(HKEY_CLASSES_ROOT);
      // The result of DeleteKey is not looked at; only a raised Exception turns into E_FAIL.
      for (Cardinal I = 0; I < Count; ++I)
        R.DeleteKey("\\" + ClsidKey(ClassID) + "\\Implemented Categories\\" + ClassIDToString(Cats[I]));
    } catch (Exception&) {
      return E_FAIL;
    }
    return S_OK;
  }
};
VCL_CLASS(TStdCategoryManager, TInterfacedObject)

using TDllGetClassObject = HRESULT (*)(const TCLSID&, const TGUID&, void**);

}  // namespace

String ClassIDToString(const TCLSID& ClassID) { return GUIDToString(ClassID); }

void OleCheck(HRESULT Result) {
  // Failure means a negative value, so S_FALSE passes. 0x80040154 is negative as an HRESULT and
  // raises "OLE error 80040154", with the code kept in the exception.
  if (Failed(Result))
    throw EOleSysError(Format("OLE error %.8X", {TVarRec(Cardinal(Result))}), Result);
}

// ---------------------------------------------------------------------------
// Thread initialisation and object creation
// ---------------------------------------------------------------------------
HRESULT CoInitialize(void*) { return InitCount++ == 0 ? S_OK : S_FALSE; }
void CoUninitialize() {
  if (InitCount > 0) --InitCount;
}
bool CoInitialized() { return InitCount > 0; }

HRESULT CoGetClassObject(const TCLSID& ClassID, const TGUID& IID, void** Obj) {
  if (!Obj) return E_POINTER;
  *Obj = nullptr;
  if (!CoInitialized()) return CO_E_NOTINITIALIZED;
  String Server;
  try {
    TRegistry R(KEY_READ);
    R.SetRootKey(HKEY_CLASSES_ROOT);
    // Registration is checked before the list, so a factory present in the process is still
    // refused when its class has no InprocServer32 key.
    if (!R.OpenKeyReadOnly(ClsidKey(ClassID) + "\\InprocServer32")) return REGDB_E_CLASSNOTREG;
    Server = R.ReadString("");
  } catch (Exception&) {
    return REGDB_E_CLASSNOTREG;
  }
  if (TComObjectFactory* F = FindComFactory(ClassID)) return F->QueryInterface(IID, Obj);
  // Not in the process yet: load the registered server library, which stays
  // loaded (the OS frees unused ones only when asked to).
  if (Server.empty()) return REGDB_E_CLASSNOTREG;
  // FactoryLock must not be held here: factories constructed while the library loads take it
  // themselves, and std::mutex cannot be locked twice by one thread.
  HMODULE M = LoadLibrary(Server);
  if (!M) return REGDB_E_CLASSNOTREG;
  auto Get = reinterpret_cast<TDllGetClassObject>(GetProcAddress(M, "DllGetClassObject"));
  if (!Get) return CLASS_E_CLASSNOTAVAILABLE;
  return Get(ClassID, IID, Obj);
}

HRESULT CoCreateInstance(const TCLSID& ClassID, IInterface* UnkOuter, const TGUID& IID, void** Obj) {
  if (!Obj) return E_POINTER;
  *Obj = nullptr;
  if (!CoInitialized()) return CO_E_NOTINITIALIZED;
  // Handled ahead of the registry lookup, so this class needs no registration, though the thread
  // must still be initialised.
  if (ClassID == CLSID_StdComponentCategoriesMgr) {
    if (UnkOuter) return CLASS_E_NOAGGREGATION;
    auto* M = new TStdCategoryManager;
    // A temporary reference keeps the object alive during the query; Release drops it and leaves
    // only the one a successful query gave the caller.
    M->AddRef();
    HRESULT R = M->QueryInterface(IID, Obj);
    M->Release();
    return R;
  }
  IClassFactory* F = nullptr;
  HRESULT R = CoGetClassObject(ClassID, IClassFactory::IID, reinterpret_cast<void**>(&F));
  if (Failed(R)) return R;
  R = F->CreateInstance(UnkOuter, IID, Obj);
  // Does nothing for a listed factory, whose Release is a constant, but a class object supplied by
  // a library's DllGetClassObject may really be counted.
  F->Release();
  return R;
}

// ---------------------------------------------------------------------------
// TComObject
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TComObject, TObject, nullptr, (void)0)

TComObject::TComObject(TComObjectFactory* Factory) : FFactory(Factory) { ++LiveObjects; }
TComObject::~TComObject() { --LiveObjects; }

HRESULT TComObject::QueryInterface(const TGUID& IID, void** Obj) {
  if (!Obj) return E_POINTER;
  *Obj = nullptr;
  if (IID == IInterface::IID) {
    *Obj = static_cast<IInterface*>(this);
  } else if (!GetInterface(IID, Obj)) {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

Integer TComObject::AddRef() { return ++FRefCount; }

Integer TComObject::Release() {
  // The result is kept in a local because the counter is gone after the delete. With an atomic
  // decrement just one thread sees 0.
  Integer N = --FRefCount;
  if (N == 0) delete this;
  return N;
}

Integer TComObject::ObjectCount() { return LiveObjects; }

// ---------------------------------------------------------------------------
// TComObjectFactory
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TComObjectFactory, TObject, nullptr, (void)0)

TComObjectFactory::TComObjectFactory(TComObjectCreator Creator, const TCLSID& ClassID, const String& ClassName,
                                     const String& Description, TClassInstancing Instancing,
                                     TThreadingModel ThreadingModel)
    : FCreator(Creator),
      FClassID(ClassID),
      FClassName(ClassName),
      FDescription(Description),
      FInstancing(Instancing),
      FThreadingModel(ThreadingModel) {
  std::lock_guard<std::mutex> G(FactoryLock());
  FactoryList().push_back(this);
}

TComObjectFactory::~TComObjectFactory() {
  // Pointers obtained earlier from ComFactories or FindComFactory are not cleared by this, so
  // nobody may use them after the factory is destroyed.
  std::lock_guard<std::mutex> G(FactoryLock());
  auto& L = FactoryList();
  L.erase(std::remove(L.begin(), L.end(), this), L.end());
}

TComObject* TComObjectFactory::CreateComObject() {
  if (!FCreator) throw EOleError("The class factory of " + FClassName + " cannot create objects");
  TComObject* O = FCreator(this);
  try {
    // Runs while the count is still 0, so a balanced AddRef and Release inside Initialize would
    // delete the object.
    O->Initialize();
  } catch (...) {
    // No reference exists yet, so the object is deleted directly instead of through Release.
    delete O;
    throw;
  }
  return O;
}

String TComObjectFactory::ServerFileName() const {
  // The creator function's address is used because it lies in the library's code, whereas the
  // factory object may be on the heap.
  return ModuleOf(reinterpret_cast<const void*>(FCreator));
}

HRESULT TComObjectFactory::QueryInterface(const TGUID& IID, void** Obj) {
  if (!Obj) return E_POINTER;
  // No reference is added, since a factory's lifetime is not counted: it lasts until whoever
  // created it destroys it.
  if (IID == IClassFactory::IID || IID == IInterface::IID) {
    *Obj = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  *Obj = nullptr;
  return E_NOINTERFACE;
}

HRESULT TComObjectFactory::CreateInstance(IInterface* UnkOuter, const TGUID& IID, void** Obj) {
  if (!Obj) return E_POINTER;
  *Obj = nullptr;
  if (UnkOuter) return CLASS_E_NOAGGREGATION;
  TComObject* O = nullptr;
  try {
    O = CreateComObject();
  } catch (std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    // No error of any kind crosses the interface.
    return E_UNEXPECTED;
  }
  // The count goes from 0 to 1 here, to 2 on a successful query and back to 1 below, which is the
  // caller's reference.
  O->AddRef();
  HRESULT R = O->QueryInterface(IID, Obj);
  O->Release();  // frees the object when the interface was not there
  return R;
}

HRESULT TComObjectFactory::LockServer(bool) { return S_OK; }

void TComObjectFactory::UpdateRegistry(bool Register) {
  const String Key = ClsidKey(FClassID);
  if (!Register) {
    TRegistry R;
    R.SetRootKey(HKEY_CLASSES_ROOT);
    R.DeleteKey(Key);
    return;
  }
  // Indexed by TThreadingModel, so the order must match the enumeration: tmBoth is 3 and selects
  // "Both". For tmSingle no ThreadingModel value is written.
  static const char* const Models[] = {"", "Apartment", "Free", "Both", "Neutral"};
  WriteClassesKey(Key, FDescription);
  WriteClassesKey(Key + "\\InprocServer32", ServerFileName(), FThreadingModel == TThreadingModel::tmSingle ? String() : "ThreadingModel",
                  Models[Integer(FThreadingModel)]);
}

// Returns a copy so that callers can run factory code without holding the lock.
std::vector<TComObjectFactory*> ComFactories() {
  std::lock_guard<std::mutex> G(FactoryLock());
  return FactoryList();
}

TComObjectFactory* FindComFactory(const TCLSID& ClassID) {
  std::lock_guard<std::mutex> G(FactoryLock());
  // If two factories share a class identifier, the one created first wins.
  for (TComObjectFactory* F : FactoryList())
    if (F->ClassID() == ClassID) return F;
  return nullptr;
}

HRESULT ComServerUpdateRegistry(bool Register, const void* Module, std::vector<String>* Errors) {
  const String Wanted = Module ? ModuleOf(Module) : String();
  HRESULT Result = S_OK;
  for (TComObjectFactory* F : ComFactories()) {
    // Both paths come from ModuleOf, so equal text means the same library.
    if (Module && F->ServerFileName() != Wanted) continue;
    try {
      F->UpdateRegistry(Register);
    } catch (Exception& E) {
      // One failure is enough to change the overall result, and the loop goes on to the next
      // factory.
      if (Errors) Errors->push_back(F->ComClassName() + ": " + E.Message());
      Result = SELFREG_E_CLASS;
    } catch (std::exception& E) {
      // Nothing but a result leaves the library's entry point.
      if (Errors) Errors->push_back(F->ComClassName() + ": " + E.what());
      Result = SELFREG_E_CLASS;
    } catch (...) {
      if (Errors) Errors->push_back(F->ComClassName() + ": unknown error");
      Result = SELFREG_E_CLASS;
    }
  }
  return Result;
}

// Looks only in the list: unlike CoGetClassObject it checks neither the registry nor CoInitialize.
HRESULT ComServerGetClassObject(const TCLSID& ClassID, const TGUID& IID, void** Obj) {
  if (!Obj) return E_POINTER;
  *Obj = nullptr;
  TComObjectFactory* F = FindComFactory(ClassID);
  if (!F) return CLASS_E_CLASSNOTAVAILABLE;
  return F->QueryInterface(IID, Obj);
}

// The count covers the whole process, so an object from another library also gives S_FALSE.
HRESULT ComServerCanUnloadNow() { return LiveObjects == 0 ? S_OK : S_FALSE; }

}  // namespace vcl
