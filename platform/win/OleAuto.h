// Late-bound automation: objects reached by class name and driven by
// property and method names on a Variant.
//
// CreateOleObject(ClassName) makes an object of a class registered in this
// process (RegisterAutoClass); GetActiveOleObject(ClassName) answers the
// object an application registered as running (RegisterActiveObject).
// Unknown class names raise EOleSysError with CO_E_CLASSSTRING, a class with
// no running object EOleSysError with MK_E_UNAVAILABLE, as the OS does.
// Names of properties and methods compare without regard to case; an
// unknown name raises EOleSysError with DISP_E_UNKNOWNNAME.
//
//   Variant App = CreateOleObject("Excel.Application");
//   OlePut(App, "Visible", true);
//   Variant Books = OleGet(App, "WorkBooks");
//   OleCall(Books, "Add");
//
// One class is registered by the platform: "Excel.Application", a
// spreadsheet whose workbooks keep the cells, fonts and formats written to
// them and save them as .xlsx files (see OleAuto.sheet.cpp).
#pragma once

#include <functional>
#include <vector>

#include "ComObj.h"
#include "Variants.h"

namespace vcl {

constexpr HRESULT CO_E_CLASSSTRING = HRESULT(0x800401F3u);
constexpr HRESULT MK_E_UNAVAILABLE = HRESULT(0x800401E3u);
constexpr HRESULT DISP_E_UNKNOWNNAME = HRESULT(0x80020006u);
constexpr HRESULT DISP_E_BADPARAMCOUNT = HRESULT(0x8002000Eu);
constexpr HRESULT DISP_E_EXCEPTION = HRESULT(0x80020009u);

using TOleArgs = std::vector<Variant>;

// An object that answers calls by name.
class IAutoDispatch : public IInterface {
 public:
  static const TGUID IID;  // {B1D5A3C2-6E4F-4A7B-9C21-5D3E8F0A1B46}
  virtual Variant GetProperty(const String& Name, const TOleArgs& Args) = 0;
  virtual void SetProperty(const String& Name, const TOleArgs& Args, const Variant& Value) = 0;
  virtual Variant CallMethod(const String& Name, const TOleArgs& Args) = 0;

 protected:
  ~IAutoDispatch() = default;
};

// A reference-counted base for automation objects.
class TAutoObject : public TObject, public IAutoDispatch {
  VCL_DECLARE_CLASS(TAutoObject, TObject)
 public:
  TAutoObject() = default;
  HRESULT QueryInterface(const TGUID& IID, void** Obj) override;
  Integer AddRef() override { return ++FRefCount; }
  Integer Release() override;
  Variant GetProperty(const String& Name, const TOleArgs& Args) override;
  void SetProperty(const String& Name, const TOleArgs& Args, const Variant& Value) override;
  Variant CallMethod(const String& Name, const TOleArgs& Args) override;

 protected:
  // Raises EOleSysError DISP_E_UNKNOWNNAME naming Name.
  [[noreturn]] void Unknown(const String& Name) const;
  // Raises EOleSysError DISP_E_BADPARAMCOUNT unless Args has Count values.
  void NeedArgs(const TOleArgs& Args, size_t Count, const String& Name) const;

 private:
  Integer FRefCount = 0;
};

// A variant holding Obj (the variant takes a reference).
Variant AutoVariant(TAutoObject* Obj);

using TAutoClassCreator = std::function<TAutoObject*()>;
void RegisterAutoClass(const String& ClassName, TAutoClassCreator Creator);
void UnRegisterAutoClass(const String& ClassName);
bool AutoClassRegistered(const String& ClassName);

Variant CreateOleObject(const String& ClassName);
Variant GetActiveOleObject(const String& ClassName);
// The running object of ClassName becomes Obj (empty revokes it).
void RegisterActiveObject(const String& ClassName, const Variant& Obj);
void RevokeActiveObject(const String& ClassName);

// Late-bound access; Target must hold an automation object.
Variant OleGet(const Variant& Target, const String& Name, const TOleArgs& Args = {});
void OlePut(const Variant& Target, const String& Name, const Variant& Value);
void OlePut(const Variant& Target, const String& Name, const TOleArgs& Args, const Variant& Value);
Variant OleCall(const Variant& Target, const String& Name, const TOleArgs& Args = {});

}  // namespace vcl
