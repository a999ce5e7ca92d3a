/*
 * Lets scripts create an interpreter error, copy another exception into it, clear it and read its
 * details. Create returns a new object in V; the other entries find theirs through Self. The
 * fields are entered with getters only, so these bindings give a script no way to assign them one
 * by one.
 */
#include "KxInterpreter_KxInterpreter.h"

#include "KxInterpreterWrappers.internal.h"

namespace kx::KxInterpreter_KxInterpreter {
using namespace wrap;

// A comma in the body is harmless only inside parentheses; a bare one, as in a declaration of two
// variables, would be taken for the next macro argument.
#define KX_G(Name_, Count_, Body_, ...)                                         \
  Adapter->AddGet(                                                              \
      EKxInterpreterError::StaticClass(), Name_,                                \
      [](Variant& V, TKxInterpreterArgs& A) {                                   \
        (void)V;                                                                \
        (void)A;                                                                \
        Body_;                                                                  \
      },                                                                        \
      Count_, {__VA_ARGS__}, 0)

void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter) {
  Adapter->AddClass("KxInterpreter", EKxInterpreterError::StaticClass(), "EKxInterpreterError");
  KX_G("Create", 4, V = O2V(new EKxInterpreterError(I(A, 0), I(A, 1), S(A, 2), S(A, 3))), varInteger,
       varInteger, varString, varString);
  // The null check must come before *E, since Assign is given the object itself and not a pointer
  // that could be tested later.
  KX_G("Assign", 1, {
    auto* E = Obj<Exception>(A, 0);
    if (!E) throw EInvalidCast(SInvalidCast);
    Self<EKxInterpreterError>(A)->Assign(*E);
  }, 0);
  KX_G("Clear", 0, Self<EKxInterpreterError>(A)->Clear());
  KX_G("ErrCode", 0, V = Self<EKxInterpreterError>(A)->ErrCode);
  KX_G("ErrPos", 0, V = Self<EKxInterpreterError>(A)->ErrPos);
  KX_G("ErrName", 0, V = Self<EKxInterpreterError>(A)->ErrName);
  KX_G("ErrName2", 0, V = Self<EKxInterpreterError>(A)->ErrName2);
  KX_G("ErrUnitName", 0, V = Self<EKxInterpreterError>(A)->ErrUnitName);
  KX_G("ErrLine", 0, V = Self<EKxInterpreterError>(A)->ErrLine);
  KX_G("ErrMessage", 0, V = Self<EKxInterpreterError>(A)->ErrMessage);
}

#undef KX_G

}  // namespace kx::KxInterpreter_KxInterpreter
