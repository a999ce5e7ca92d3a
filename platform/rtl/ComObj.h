// A small in-process COM: reference-counted objects with GUID-named
// interfaces, class factories, self-registration into the platform's
// registry store, and the standard component category manager.
//
// What is real: interfaces are queried by GUID and counted; a factory made
// in a library lists itself with the process's class manager while the
// library is loaded; UpdateRegistry writes HKEY_CLASSES_ROOT\CLSID\{...}
// with InprocServer32 (the library's path) and ThreadingModel, the way the
// OS's registration tools leave it. CoCreateInstance creates only classes
// that are registered there: it takes the factory listed in the process,
// or loads the InprocServer32 library and asks its DllGetClassObject.
//
// What is not: no marshalling, no apartments (every call is a direct call on
// the caller's thread), no out-of-process servers. There is no desktop shell
// that would ever create registered objects by itself.
#pragma once

#include <vector>

#include "Classes.h"

namespace vcl {

VCL_DECLARE_EXCEPTION(EOleError, Exception)
// A failure with an HRESULT.
class EOleSysError : public EOleError {
  VCL_DECLARE_CLASS(EOleSysError, EOleError)
 public:
  EOleSysError() = default;
  EOleSysError(const String& Msg, HRESULT Code) : EOleError(Msg), ErrorCode(Code) {}
  Exception* Clone() const override { return new EOleSysError(*this); }
  HRESULT ErrorCode = E_FAIL;
};
VCL_DECLARE_EXCEPTION(EOleRegistrationError, EOleError)

constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057u);
constexpr HRESULT E_POINTER = HRESULT(0x80004003u);
constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000Eu);
constexpr HRESULT CLASS_E_NOAGGREGATION = HRESULT(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = HRESULT(0x80040111u);
constexpr HRESULT REGDB_E_CLASSNOTREG = HRESULT(0x80040154u);
constexpr HRESULT CO_E_NOTINITIALIZED = HRESULT(0x800401F0u);
constexpr HRESULT SELFREG_E_CLASS = HRESULT(0x80040201u);
inline bool Succeeded(HRESULT R) { return R >= 0; }
inline bool Failed(HRESULT R) { return R < 0; }
// A success code whose code part is Code (the OS's MAKE_HRESULT(0, 0, Code)).
inline HRESULT MakeResult(Word Code) { return HRESULT(Code); }

using TCLSID = TGUID;

class IClassFactory : public IInterface {
 public:
  static const TGUID IID;  // {00000001-0000-0000-C000-000000000046}
  virtual HRESULT CreateInstance(IInterface* UnkOuter, const TGUID& IID, void** Obj) = 0;
  virtual HRESULT LockServer(bool Lock) = 0;

 protected:
  ~IClassFactory() = default;
};

class ICatRegister : public IInterface {
 public:
  static const TGUID IID;  // {0002E012-0000-0000-C000-000000000046}
  virtual HRESULT RegisterClassImplCategories(const TCLSID& ClassID, Cardinal Count, const TGUID* Categories) = 0;
  virtual HRESULT UnRegisterClassImplCategories(const TCLSID& ClassID, Cardinal Count, const TGUID* Categories) = 0;

 protected:
  ~ICatRegister() = default;
};
// {0002E005-0000-0000-C000-000000000046}
extern const TCLSID CLSID_StdComponentCategoriesMgr;

// COM for the calling thread, counted like the OS counts it.
HRESULT CoInitialize(void* Reserved = nullptr);
void CoUninitialize();
bool CoInitialized();
// Creates an object of a class registered in HKEY_CLASSES_ROOT\CLSID (see
// the top of this file) and asks it for IID. CO_E_NOTINITIALIZED before
// CoInitialize, REGDB_E_CLASSNOTREG for an unregistered class.
HRESULT CoCreateInstance(const TCLSID& ClassID, IInterface* UnkOuter, const TGUID& IID, void** Obj);
HRESULT CoGetClassObject(const TCLSID& ClassID, const TGUID& IID, void** Obj);
// Raises EOleSysError for a failed result.
void OleCheck(HRESULT Result);

enum TClassInstancing { ciInternal, ciSingleInstance, ciMultiInstance };
// Scoped: the names are taken by other enumerations of the framework.
enum class TThreadingModel { tmSingle, tmApartment, tmFree, tmBoth, tmNeutral };

class TComObjectFactory;

// A reference-counted object made by a factory. Counting starts at 0: the
// factory's CreateInstance hands out the first reference. Descendants that
// add interfaces list them with Published<...>::Implements and forward
// their IInterface methods here (KX_COM_INTERFACE_FORWARDS).
class TComObject : public TObject, public IInterface {
  VCL_DECLARE_CLASS(TComObject, TObject)
 public:
  explicit TComObject(TComObjectFactory* Factory);
  ~TComObject() override;
  // Called by the factory once the object is constructed.
  virtual void Initialize() {}

  HRESULT QueryInterface(const TGUID& IID, void** Obj) override;
  Integer AddRef() override;
  Integer Release() override;
  Integer RefCount() const { return FRefCount; }
  TComObjectFactory* Factory() const { return FFactory; }
  // Objects of every factory alive in the process.
  static Integer ObjectCount();

 private:
  TComObjectFactory* FFactory;
  std::atomic<Integer> FRefCount{0};
};

#define KX_COM_INTERFACE_FORWARDS                                                                       \
  ::vcl::HRESULT QueryInterface(const ::vcl::TGUID& IID, void** Obj) override {                        \
    return ::vcl::TComObject::QueryInterface(IID, Obj);                                                \
  }                                                                                                    \
  ::vcl::Integer AddRef() override { return ::vcl::TComObject::AddRef(); }                             \
  ::vcl::Integer Release() override { return ::vcl::TComObject::Release(); }

using TComObjectCreator = TComObject* (*)(TComObjectFactory* Factory);
template <class T>
TComObject* ComObjectCreator(TComObjectFactory* Factory) {
  return new T(Factory);
}

// A class factory. It lists itself with the class manager of the process
// while it exists; libraries create theirs at load and free them at unload.
class TComObjectFactory : public TObject, public IClassFactory {
  VCL_DECLARE_CLASS(TComObjectFactory, TObject)
 public:
  TComObjectFactory(TComObjectCreator Creator, const TCLSID& ClassID, const String& ClassName,
                    const String& Description, TClassInstancing Instancing,
                    TThreadingModel ThreadingModel = TThreadingModel::tmSingle);
  ~TComObjectFactory() override;

  // A new object, initialised, with no reference handed out yet.
  TComObject* CreateComObject();
  // Writes (or removes) HKEY_CLASSES_ROOT\CLSID\{ClassID} with its
  // description, InprocServer32 (the library that holds the factory) and
  // ThreadingModel. Raises EOleRegistrationError when a key cannot be
  // written.
  virtual void UpdateRegistry(bool Register);

  const TCLSID& ClassID() const { return FClassID; }
  const String& ComClassName() const { return FClassName; }
  const String& Description() const { return FDescription; }
  TClassInstancing Instancing() const { return FInstancing; }
  TThreadingModel ThreadingModel() const { return FThreadingModel; }
  // Path of the library (or program) the factory's code lives in.
  String ServerFileName() const;

  HRESULT QueryInterface(const TGUID& IID, void** Obj) override;
  Integer AddRef() override { return 2; }
  Integer Release() override { return 1; }
  HRESULT CreateInstance(IInterface* UnkOuter, const TGUID& IID, void** Obj) override;
  HRESULT LockServer(bool Lock) override;

 private:
  TComObjectCreator FCreator;
  TCLSID FClassID;
  String FClassName;
  String FDescription;
  TClassInstancing FInstancing;
  TThreadingModel FThreadingModel;
};

// The factories listed in the process, in creation order.
std::vector<TComObjectFactory*> ComFactories();
TComObjectFactory* FindComFactory(const TCLSID& ClassID);

// What a library's standard self-registration entries do: UpdateRegistry of
// every factory whose code lives in the library of Module (an address inside
// it; null: every listed factory). Each factory's failure is caught, its
// text collected in Errors, and the result is then SELFREG_E_CLASS; the
// other factories are still handled.
HRESULT ComServerUpdateRegistry(bool Register, const void* Module = nullptr, std::vector<String>* Errors = nullptr);
// DllGetClassObject's work: the listed factory of ClassID asked for IID.
HRESULT ComServerGetClassObject(const TCLSID& ClassID, const TGUID& IID, void** Obj);
// S_OK when no object of any factory is alive.
HRESULT ComServerCanUnloadNow();

// The registry form of a class identifier, braces included.
String ClassIDToString(const TCLSID& ClassID);

}  // namespace vcl
