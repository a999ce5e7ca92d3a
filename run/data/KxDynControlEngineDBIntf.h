// The interfaces a data-aware dynamic control answers: its data binding and,
// for check boxes, the values stored for checked and unchecked.
#pragma once

#include "KxDynControlEngineIntf.h"
#include "db/DB.h"

namespace kx {

#define KX_DYNCONTROLDB_INTERFACE(Name_) \
  class Name_ : public ::vcl::IInterface { \
   public:                                 \
    static const ::vcl::TGUID IID;

#define KX_DYNCONTROLDB_END_INTERFACE(Name_) \
   protected:                                \
    ~Name_() = default;                      \
  };

KX_DYNCONTROLDB_INTERFACE(IKxDynControlDatabase)
  virtual void ControlSetDataSource(TDataSource* Value) = 0;
  virtual TDataSource* ControlGetDataSource() = 0;
  virtual void ControlSetDataField(const String& Value) = 0;
  virtual String ControlGetDataField() = 0;
KX_DYNCONTROLDB_END_INTERFACE(IKxDynControlDatabase)

KX_DYNCONTROLDB_INTERFACE(IKxDynControlDBCheckbox)
  virtual void ControlSetValueChecked(const Variant& Value) = 0;
  virtual void ControlSetValueUnChecked(const Variant& Value) = 0;
KX_DYNCONTROLDB_END_INTERFACE(IKxDynControlDBCheckbox)

#undef KX_DYNCONTROLDB_INTERFACE
#undef KX_DYNCONTROLDB_END_INTERFACE

}  // namespace kx
