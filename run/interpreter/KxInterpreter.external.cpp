// Calls of functions that scripts declare external: the library is loaded
// by name, the function found by name and called with the platform's C
// calling convention, each argument in one 32-bit integer or pointer slot.
#include <ffi.h>

#include <cerrno>

#include "DynLibs.h"
#include "KxInterpreter.h"

namespace kx {

namespace {

// Releases a library loaded for one call, keeping the error code the called
// function left behind.
struct TLibraryGuard {
  HMODULE Module = 0;
  ~TLibraryGuard() {
    if (Module) FreeLibrary(Module);
  }
};

bool IsIntegral(Word T) {
  return T == varSmallint || T == varInteger || T == varBoolean || T == varByte || T == varShortInt ||
         T == varWord || T == varLongWord;
}

// The 32-bit slot of an argument of the declared type Base: a narrow ordinal
// takes the value as a store into it would (one outside the type is a range
// error), a Cardinal past MaxInt its bit pattern.
int32_t IntegerOf(const Variant& V, Word Base) {
  if (V.Data().VType == varBoolean) return V.Data().VBoolean ? 1 : 0;
  if (Base == varLongWord) return int32_t(KxInterpreterVarAsType(V, varLongWord).Data().VLongWord);
  if (Base == varWord || Base == varSmallint || Base == varByte || Base == varShortInt)
    return KxInterpreterVarAsType(V, Base).AsInteger();
  return V.AsInteger();
}

}  // namespace

Variant TKxInterpreterExtFunction::CallDll(TKxInterpreterArgs& Args) {
  TKxInterpreterFunctionDesc* D = FunctionDesc;
  const Integer Count = std::min(D->ParamCount, KxMaxArgs);
  Word ResTyp = D->ResTyp;
  if (!(ResTyp == 0 || IsIntegral(ResTyp))) KxInterpreterErrorN(186, -1, Identifier);
  for (Integer I = 0; I < Count; ++I) {
    Word T = D->ParamTypes[size_t(I)];
    Word Base = T & varTypeMask;
    bool ByRef = T & varByRef;
    if (!(IsIntegral(Base) || (Base == varString && !ByRef))) KxInterpreterErrorN(185, -1, Identifier);
  }

  try {
    TLibraryGuard Guard;
    HMODULE Module = reinterpret_cast<HMODULE>(DllInstance);
    if (!Module) {
      Module = LoadLibrary(DllName);
      if (!Module) KxInterpreterErrorN(184, -1, DllName);
      Guard.Module = Module;
    }
    void* Address = FunctionName.empty() ? nullptr : GetProcAddress(Module, FunctionName);
    if (!Address) KxInterpreterError(187, -1);

    std::array<ffi_type*, KxMaxArgs> Types{};
    std::array<void*, KxMaxArgs> Slots{};
    std::array<int32_t, KxMaxArgs> Words{};
    std::array<int32_t*, KxMaxArgs> Refs{};
    std::array<String, KxMaxArgs> Texts;
    std::array<const char*, KxMaxArgs> Chars{};
    for (Integer I = 0; I < Count; ++I) {
      size_t K = size_t(I);
      Word T = D->ParamTypes[K];
      Word Base = T & varTypeMask;
      if (Base == varString) {
        Texts[K] = Args.Values[K].AsString();
        Chars[K] = Texts[K].c_str();
        Types[K] = &ffi_type_pointer;
        Slots[K] = &Chars[K];
      } else if (T & varByRef) {
        Words[K] = IntegerOf(Args.Values[K], Base);
        Refs[K] = &Words[K];
        Types[K] = &ffi_type_pointer;
        Slots[K] = &Refs[K];
      } else {
        Words[K] = IntegerOf(Args.Values[K], Base);
        Types[K] = &ffi_type_sint32;
        Slots[K] = &Words[K];
      }
    }
    ffi_cif Cif;
    ffi_type* RType = ResTyp ? &ffi_type_sint32 : &ffi_type_void;
    if (ffi_prep_cif(&Cif, FFI_DEFAULT_ABI, unsigned(Count), RType, Types.data()) != FFI_OK)
      KxInterpreterErrorN(185, -1, Identifier);
    ffi_arg Result = 0;
    ffi_call(&Cif, FFI_FN(Address), &Result, Slots.data());

    // Var parameters go back to the argument block, from where the
    // evaluator writes them to the script's variables.
    for (Integer I = 0; I < Count; ++I) {
      size_t K = size_t(I);
      Word T = D->ParamTypes[K];
      if (!(T & varByRef)) continue;
      Word Base = T & varTypeMask;
      if (Base == varBoolean) Args.Values[K] = Words[K] != 0;
      else if (Base == varSmallint) Args.Values[K] = Integer(SmallInt(Words[K]));
      else if (Base == varShortInt) Args.Values[K] = Integer(static_cast<signed char>(Words[K]));
      else if (Base == varByte) Args.Values[K] = Integer(Byte(Words[K]));
      else if (Base == varWord) Args.Values[K] = Word(uint32_t(Words[K]) & 0xFFFF);
      else if (Base == varLongWord) Args.Values[K] = LongWord(uint32_t(Words[K]));
      else Args.Values[K] = Integer(Words[K]);
    }
    switch (ResTyp) {
      // A two-byte result is the low half of the register (SmallInt signed,
      // Word unsigned); a Cardinal result all 32 bits, unsigned.
      case varSmallint: return Variant(Integer(static_cast<SmallInt>(uint32_t(Result) & 0xFFFF)));
      case varWord: return Variant(Word(uint32_t(Result) & 0xFFFF));
      case varLongWord: return Variant(LongWord(uint32_t(Result)));
      case varInteger: return Variant(Integer(int32_t(uint32_t(Result))));
      // A one-byte result is the low byte of the return register, read as
      // the declared type reads it (ShortInt signed, Byte unsigned).
      case varShortInt: return Variant(Integer(static_cast<signed char>(uint32_t(Result) & 0xFF)));
      case varByte: return Variant(Integer(uint32_t(Result) & 0xFF));
      case varBoolean: return Variant((uint32_t(Result) & 0xFF) != 0);
      default: return Null();
    }
  } catch (EKxInterpreterError&) {
    throw;
  } catch (Exception& E) {
    throw EQuillException(E.Message());
  }
}

}  // namespace kx
