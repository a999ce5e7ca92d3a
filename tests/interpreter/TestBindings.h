// Host bindings that the script tests share, registered once on the global
// adapter.
#pragma once

#include "Helpers.h"
#include "SysUtils.h"

namespace kxtest {

inline void ExceptionCreate(Variant& Value, TKxInterpreterArgs& Args) {
  Value = O2V(new Exception(Args.Values[0].AsString()));
}
inline void ExceptionMessage(Variant& Value, TKxInterpreterArgs& Args) {
  Value = static_cast<Exception*>(Args.Obj)->Message();
}
inline void HostFail(Variant&, TKxInterpreterArgs& Args) {
  throw EConvertError(Args.Values[0].AsString());
}
inline void HostIntToStr(Variant& Value, TKxInterpreterArgs& Args) {
  Value = IntToStr(Args.Values[0].AsInteger());
}
inline void HostLength(Variant& Value, TKxInterpreterArgs& Args) {
  const Variant& V = Args.Values[0];
  Value = VarType(V) == kx::varArray() ? KxInterpreterArrayLength(V) : Integer(VarToStr(V).size());
}
inline void HostSetLength(Variant&, TKxInterpreterArgs& Args) {
  KxInterpreterArraySetLength(Args.Values[0], Args.Values[1].AsInteger());
}

inline void RegisterTestBindings() {
  static bool Done = [] {
    TKxInterpreterAdapter* A = GlobalKxInterpreterAdapter();
    A->AddClass("SysUtils", Exception::StaticClass(), "Exception");
    A->AddClass("SysUtils", EConvertError::StaticClass(), "EConvertError");
    A->AddClass("SysUtils", EZeroDivide::StaticClass(), "EZeroDivide");
    A->AddClass("KxInterpreter", EKxInterpreterError::StaticClass(), "EKxInterpreterError");
    A->AddGet(Exception::StaticClass(), "Create", ExceptionCreate, 1, {varString}, 0);
    A->AddGet(Exception::StaticClass(), "Message", ExceptionMessage, 0, {}, 0);
    A->AddFunction("Test", "HostFail", HostFail, 1, {varString}, 0);
    A->AddFunction("Test", "IntToStr", HostIntToStr, 1, {varInteger}, 0);
    A->AddFunction("Test", "Length", HostLength, 1, {0}, 0);
    A->AddFunction("Test", "SetLength", HostSetLength, 2, {0, varInteger}, 0);
    return true;
  }();
  (void)Done;
}

}  // namespace kxtest
