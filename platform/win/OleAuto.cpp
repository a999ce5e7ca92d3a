// Late-bound automation: the class table, running objects and calls by name.
#include "OleAuto.h"

#include <map>
#include <mutex>

#include "SysUtils.h"

namespace vcl {

// Keeps two tables for the process under one mutex, class name to creator and class name to
// running object, both keyed by the upper-cased name. CreateOleObject runs a creator and wraps the
// new object in a Variant, whose reference keeps it alive. OleGet, OlePut and OleCall take an
// IAutoDispatch out of such a Variant and pass the name and arguments on to it. TAutoObject
// supplies the reference count and the fallbacks that raise for names a derived class does not
// handle.
const TGUID IAutoDispatch::IID = TGUID::FromString("{B1D5A3C2-6E4F-4A7B-9C21-5D3E8F0A1B46}");

VCL_CLASS(TAutoObject, TObject)

HRESULT TAutoObject::QueryInterface(const TGUID& IID, void** Obj) {
  if (!Obj) return E_POINTER;
  if (IID == IAutoDispatch::IID || IID == IInterface::IID) {
    *Obj = static_cast<IAutoDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *Obj = nullptr;
  return E_NOINTERFACE;
}

// The count starts at 0, so a new object lives until the references taken on it are released. R is
// a copy because FRefCount is gone after the delete.
Integer TAutoObject::Release() {
  const Integer R = --FRefCount;
  if (R == 0) delete this;
  return R;
}

void TAutoObject::Unknown(const String& Name) const {
  throw EOleSysError("Unknown name: " + ClassName() + "." + Name, DISP_E_UNKNOWNNAME);
}

void TAutoObject::NeedArgs(const TOleArgs& Args, size_t Count, const String& Name) const {
  if (Args.size() != Count)
    throw EOleSysError(Format("%s.%s takes %d arguments, not %d", {ClassName(), Name, Integer(Count), Integer(Args.size())}),
                       DISP_E_BADPARAMCOUNT);
}

// Derived classes handle the names they know and pass the rest here. Unknown never returns, which
// is why no value follows.
Variant TAutoObject::GetProperty(const String& Name, const TOleArgs&) { Unknown(Name); }
void TAutoObject::SetProperty(const String& Name, const TOleArgs&, const Variant&) { Unknown(Name); }
Variant TAutoObject::CallMethod(const String& Name, const TOleArgs&) { Unknown(Name); }

Variant AutoVariant(TAutoObject* Obj) { return Variant(static_cast<IInterface*>(static_cast<IAutoDispatch*>(Obj))); }

namespace {

struct TAutoTables {
  std::mutex Lock;
  std::map<String, TAutoClassCreator> Classes;  // by upper-case name
  std::map<String, Variant> Running;
};

// The tables are built on the first call, so static objects in other files can register classes
// whatever the order of initialisation.
TAutoTables& AutoTables() {
  static TAutoTables* T = new TAutoTables;  // outlives the static objects that unregister
  return *T;
}

// The pointer returned is borrowed and holds only while V keeps its reference. A variant of
// another type and one with a null interface both raise E_INVALIDARG.
IAutoDispatch* DispatchOf(const Variant& V) {
  const TVarData& D = V.Data();
  IInterface* I = nullptr;
  if (D.VType == varUnknown) I = D.VUnknown;
  else if (D.VType == varDispatch) I = D.VDispatch;
  if (!I) throw EOleSysError("The variant holds no automation object", E_INVALIDARG);
  void* Out = nullptr;
  if (Failed(I->QueryInterface(IAutoDispatch::IID, &Out)) || !Out)
    throw EOleSysError("The variant's object does not answer calls by name", E_NOINTERFACE);
  auto* A = static_cast<IAutoDispatch*>(Out);
  A->Release();  // the variant keeps it alive
  return A;
}

}  // namespace

void RegisterAutoClass(const String& ClassName, TAutoClassCreator Creator) {
  auto& T = AutoTables();
  std::lock_guard<std::mutex> G(T.Lock);
  T.Classes[UpperCase(ClassName)] = std::move(Creator);
}

void UnRegisterAutoClass(const String& ClassName) {
  auto& T = AutoTables();
  std::lock_guard<std::mutex> G(T.Lock);
  T.Classes.erase(UpperCase(ClassName));
}

bool AutoClassRegistered(const String& ClassName) {
  auto& T = AutoTables();
  std::lock_guard<std::mutex> G(T.Lock);
  return T.Classes.count(UpperCase(ClassName)) != 0;
}

Variant CreateOleObject(const String& ClassName) {
  // The creator is copied out and run after the lock is released: std::mutex is not recursive, so
  // a creator that used these tables would otherwise deadlock.
  TAutoClassCreator Creator;
  {
    auto& T = AutoTables();
    std::lock_guard<std::mutex> G(T.Lock);
    auto It = T.Classes.find(UpperCase(ClassName));
    if (It != T.Classes.end()) Creator = It->second;
  }
  if (!Creator) throw EOleSysError("Invalid class string: " + ClassName, CO_E_CLASSSTRING);
  return AutoVariant(Creator());
}

Variant GetActiveOleObject(const String& ClassName) {
  auto& T = AutoTables();
  std::lock_guard<std::mutex> G(T.Lock);
  if (!T.Classes.count(UpperCase(ClassName))) throw EOleSysError("Invalid class string: " + ClassName, CO_E_CLASSSTRING);
  auto It = T.Running.find(UpperCase(ClassName));
  if (It == T.Running.end()) throw EOleSysError("Operation unavailable: no running " + ClassName, MK_E_UNAVAILABLE);
  return It->second;
}

void RegisterActiveObject(const String& ClassName, const Variant& Obj) {
  if (VarIsEmpty(Obj)) {
    RevokeActiveObject(ClassName);
    return;
  }
  // Called only for its exception, so a variant without an automation object never reaches the
  // table.
  DispatchOf(Obj);
  auto& T = AutoTables();
  std::lock_guard<std::mutex> G(T.Lock);
  T.Running[UpperCase(ClassName)] = Obj;
}

void RevokeActiveObject(const String& ClassName) {
  // Declared outside the locked block, so the table's reference, and any destructor its release
  // runs, goes after the mutex is free.
  Variant Old;
  {
    auto& T = AutoTables();
    std::lock_guard<std::mutex> G(T.Lock);
    auto It = T.Running.find(UpperCase(ClassName));
    if (It == T.Running.end()) return;
    Old = std::move(It->second);
    T.Running.erase(It);
  }
}

Variant OleGet(const Variant& Target, const String& Name, const TOleArgs& Args) {
  return DispatchOf(Target)->GetProperty(Name, Args);
}

void OlePut(const Variant& Target, const String& Name, const Variant& Value) {
  DispatchOf(Target)->SetProperty(Name, {}, Value);
}

void OlePut(const Variant& Target, const String& Name, const TOleArgs& Args, const Variant& Value) {
  DispatchOf(Target)->SetProperty(Name, Args, Value);
}

Variant OleCall(const Variant& Target, const String& Name, const TOleArgs& Args) {
  return DispatchOf(Target)->CallMethod(Name, Args);
}

}  // namespace vcl
