/*
 * Gives scripts the basic routines: strings, ordinals, arithmetic, Variants, arrays and the
 * methods of the root object class. Each binding reads its arguments from the argument block A and
 * leaves its result in V, or writes a var argument back into A.Values, and the registration at the
 * end ties a script name to it. DirectStringCall, DirectTextEdit, EditedArg and DirectRoutineOf
 * recognise some of these bindings by function address and work out the same answers without an
 * argument block. A change to Length, Copy, Ord, Chr, Pos, Delete or Insert therefore has to be
 * made in both places, or a script's result would depend on the path taken.
 */
#include "KxInterpreter_System.h"

#include <algorithm>
#include <cmath>

#include "KxInterpreterWrappers.internal.h"
#include "Variants.internal.h"

namespace kx {

const String RsESizeMustBeEven = "The number of array bounds must be even";

namespace KxInterpreter_System {
using namespace wrap;

namespace {

// The elements of a one-dimensional interpreter array or Variant array.
std::vector<Variant> Elements(const Variant& V) {
  // V2OA is used here for its count; the items it unpacks are dropped, and each element is fetched
  // again below as a full Variant.
  std::vector<TVarRec> Items;
  std::vector<Variant> Values;
  Integer Count = 0;
  V2OA(V, Items, Values, Count);
  if (Count > KxMaxArgs) throw EQuillException(RsEArgumentCount);
  std::vector<Variant> R;
  // Indexes run from the array's own low bound, not from 0: three elements with low bound 1 are
  // read at 1, 2 and 3.
  Integer Low = V.Data().VType == varArray() ? KxInterpreterArrayLow(V) : VarArrayLowBound(V, 1);
  for (Integer I = 0; I < Count; ++I) {
    Integer Index = Low + I;
    R.push_back(V.Data().VType == varArray()
                    ? KxInterpreterArrayGet(KxInterpreterArrayOf(V), &Index, 1)
                    : V.GetElement({Index}));
  }
  return R;
}

// Two kinds of array reach these routines. The type code varArray() marks the interpreter's own,
// handled by the KxInterpreterArray routines; this picks out the other kind, handled by the
// VarArray routines.
bool IsPlatformArray(const Variant& V) { return VarIsArray(V) && V.Data().VType != varArray(); }

// More than one dimension is refused, because Length, High and Low have no parameter to say which
// dimension is meant.
Integer OneDimBound(const Variant& V, bool High) {
  if (VarArrayDimCount(V) > 1) throw EQuillException(RsESorryForOneDimensionalArraysOnly);
  return High ? VarArrayHighBound(V, 1) : VarArrayLowBound(V, 1);
}

// Value types whose whole content is the Variant's own payload: the only
// ones "Move" may copy bytes between without breaking the value model.
bool PlainValue(TVarType T) {
  // A string is refused because its payload is a pointer to a counted block: copying those bytes
  // would add a holder that the count knows nothing of, and the text could be freed while still in
  // use.
  switch (T) {
    case varSmallint: case varInteger: case varSingle: case varDouble: case varCurrency:
    case varDate: case varBoolean: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64:
      return true;
    default:
      return false;
  }
}

void ObjClassType(Variant& V, TKxInterpreterArgs& A) { V = C2V(Self<TObject>(A)->ClassType()); }
void ObjClassName(Variant& V, TKxInterpreterArgs& A) { V = Self<TObject>(A)->ClassName(); }
void ObjClassNameIs(Variant& V, TKxInterpreterArgs& A) {
  V = Self<TObject>(A)->ClassNameIs(S(A, 0));
}
void ObjClassParent(Variant& V, TKxInterpreterArgs& A) { V = C2V(Self<TObject>(A)->ClassParent()); }
void ObjClassInfo(Variant& V, TKxInterpreterArgs& A) {
  V = P2V(Self<TObject>(A)->ClassType()->TypeInfo);
}
void ObjInstanceSize(Variant& V, TKxInterpreterArgs& A) {
  V = Self<TObject>(A)->ClassType()->InstanceSize;
}
void ObjInheritsFrom(Variant& V, TKxInterpreterArgs& A) {
  V = Self<TObject>(A)->InheritsFrom(V2C(A.Values[0]));
}
void IntfRefCount(Variant& V, TKxInterpreterArgs& A) {
  V = Self<TInterfacedObject>(A)->RefCount();
}

void FnMove(Variant&, TKxInterpreterArgs& A) {
  Integer Count = I(A, 2);
  // A zero or negative count returns before the type test, so such a call does nothing even with
  // strings as arguments.
  if (Count <= 0) return;
  TVarData& Dest = A.Values[1].Data();
  const TVarData& Src = A.Values[0].Data();
  if (!PlainValue(Src.VType) || !PlainValue(Dest.VType))
    throw EInvalidOp("Move: only numbers, Booleans and dates can be moved");
  // The payload of a plain value is eight bytes; nothing beyond it is the value's.
  size_t N = std::min<size_t>(size_t(Count), sizeof(Dest.VInt64));
  // Dest keeps its own type code and its payload bytes past N: the bytes are reinterpreted, not
  // converted. A count of 20 is cut to 8, and a count of 2 replaces the first two bytes.
  std::memcpy(&Dest.VInt64, &Src.VInt64, N);
}
void FnParamCount(Variant& V, TKxInterpreterArgs&) { V = ParamCount(); }
void FnParamStr(Variant& V, TKxInterpreterArgs& A) { V = ParamStr(I(A, 0)); }
void FnRandomize(Variant&, TKxInterpreterArgs&) { Randomize(); }
void FnRandom(Variant& V, TKxInterpreterArgs& A) { V = Random(I(A, 0)); }
// Just the letters a to z change: 'q' (113) gives 113 - 97 + 65 = 81, 'Q'. A zero character gives
// an empty string, not a string of length 1.
void FnUpCase(Variant& V, TKxInterpreterArgs& A) {
  Char Ch = C(A, 0);
  V = String(Ch ? 1 : 0, Ch >= 'a' && Ch <= 'z' ? Char(Ch - 'a' + 'A') : Ch);
}
void FnVarType(Variant& V, TKxInterpreterArgs& A) { V = Word(VarType(A.Values[0])); }
void FnVarAsType(Variant& V, TKxInterpreterArgs& A) {
  V = VarAsType(A.Values[0], TVarType(I(A, 1)));
}
void FnVarIsEmpty(Variant& V, TKxInterpreterArgs& A) { V = VarIsEmpty(A.Values[0]); }
void FnVarIsNull(Variant& V, TKxInterpreterArgs& A) { V = VarIsNull(A.Values[0]); }
void FnVarToStr(Variant& V, TKxInterpreterArgs& A) { V = VarToStr(A.Values[0]); }
void FnVarFromDateTime(Variant& V, TKxInterpreterArgs& A) { V = VarFromDateTime(D(A, 0)); }
// The value goes to a date and back into a Variant, so the script gets a date value even when it
// passed text or a number.
void FnVarToDateTime(Variant& V, TKxInterpreterArgs& A) {
  V = VarFromDateTime(VarToDateTime(A.Values[0]));
}
// The bounds come as one flat list of low and high pairs: [0, 3, 1, 5] asks for two dimensions,
// 0..3 and 1..5. An odd number of entries leaves a bound without its partner and raises the error
// before anything is created.
void FnVarArrayCreate(Variant& V, TKxInterpreterArgs& A) {
  std::vector<Variant> Items = Elements(A.Values[0]);
  if (Items.size() % 2 != 0) throw EQuillException(RsESizeMustBeEven);
  std::vector<Integer> Bounds;
  for (const Variant& E : Items) Bounds.push_back(E.AsInteger());
  V = VarArrayCreate(std::span<const Integer>(Bounds), TVarType(I(A, 1)));
}
void FnVarArrayOf(Variant& V, TKxInterpreterArgs& A) {
  std::vector<Variant> Items = Elements(A.Values[0]);
  V = VarArrayOf(std::span<const Variant>(Items));
}
void FnVarArrayDimCount(Variant& V, TKxInterpreterArgs& A) { V = VarArrayDimCount(A.Values[0]); }
void FnVarArrayLowBound(Variant& V, TKxInterpreterArgs& A) {
  V = VarArrayLowBound(A.Values[0], I(A, 1));
}
void FnVarArrayHighBound(Variant& V, TKxInterpreterArgs& A) {
  V = VarArrayHighBound(A.Values[0], I(A, 1));
}
void FnVarIsArray(Variant& V, TKxInterpreterArgs& A) { V = IsPlatformArray(A.Values[0]); }
// For a string the answer is the code of its first character, and the Byte cast keeps codes above
// 127 positive where Char is signed. Types not singled out here convert to Integer.
void FnOrd(Variant& V, TKxInterpreterArgs& A) {
  if (KxIsStrType(A.Values[0].Data().VType))
    V = Byte(C(A, 0));
  else if (A.Values[0].Data().VType == varBoolean)
    V = Integer(A.Values[0].Data().VBoolean ? 1 : 0);  // False is 0 and True 1, as in Pascal
  else if (A.Values[0].Data().VType == varLongWord || A.Values[0].Data().VType == varInt64)
    V = A.Values[0];  // a Cardinal past MaxInt or an Int64 is its own ordinal
  else
    V = I(A, 0);
}
// Chr of a code outside 0..255 is a range error, as with range checks on
// (a Char cast, by contrast, takes the low byte).
void FnChr(Variant& V, TKxInterpreterArgs& A) {
  // Read as 64 bits so that the range test sees the whole number: cut to 32 bits first, 4294967361
  // would pass as 65 and give 'A'.
  const Int64 N = I64(A, 0);
  if (N < 0 || N > 255) throw ERangeError(RsERangeCheckError);
  V = OneCharString(Char(Byte(N)));
}
// An Integer argument keeps an Integer result; other types, Byte and Int64 included, go through
// Double and give a Double.
void FnAbs(Variant& V, TKxInterpreterArgs& A) {
  if (A.Values[0].Data().VType == varInteger)
    V = Integer(std::abs(Int64(I(A, 0))));  // Abs(MinInt) wraps as it does natively
  else
    V = std::fabs(D(A, 0));
}
void FnLength(Variant& V, TKxInterpreterArgs& A) {
  const Variant& X = A.Values[0];
  // Arrays are tested before text, since what is left at the end is measured by its text form: the
  // number 1234 has length 4. For a Variant array both bounds count, so 2..5 gives 5 - 2 + 1 = 4.
  if (IsPlatformArray(X))
    V = OneDimBound(X, true) - OneDimBound(X, false) + 1;
  else if (X.Data().VType == varArray())
    V = KxInterpreterArrayLength(X);
  else if (const String* P = VarStrPtr(X))
    V = Integer(P->size());
  else
    V = Integer(X.AsString().size());
}
void FnCopy(Variant& V, TKxInterpreterArgs& A) {
  // Scratch is storage for the text SRef refers to when the argument is not a string already, so
  // it has to live as long as the reference is used.
  String Scratch;
  V = Copy(SRef(A, 0, Scratch), I(A, 1), I(A, 2));
}
// Round and Trunc give the whole Int64 (an Integer while it fits one); a
// value past Int64 raises the invalid-operation error, never wraps.
Variant WholeNumber(Int64 N) {
  // 2147483647 still comes back as an Integer; 2147483648 comes back as an Int64.
  if (N >= INT32_MIN && N <= INT32_MAX) return Variant(Integer(N));
  return Variant(N);
}
void FnRound(Variant& V, TKxInterpreterArgs& A) { V = WholeNumber(Round(D(A, 0))); }
void FnTrunc(Variant& V, TKxInterpreterArgs& A) { V = WholeNumber(Trunc(D(A, 0))); }
void FnPos(Variant& V, TKxInterpreterArgs& A) {
  // Both references are in use at once, so each argument needs a scratch string of its own.
  String Scratch0, Scratch1;
  V = Pos(SRef(A, 0, Scratch0), SRef(A, 1, Scratch1));
}
// The text of a string argument nothing else holds, edited in place by
// Delete and Insert; null for anything else.
String* OwnText(Variant& X) {
  if (X.Data().VType != varString) return nullptr;
  auto* Block = static_cast<vcl::detail::TVarStrBlock*>(X.Data().VString);
  // A count of 1 means this Variant is the sole holder. With 2 or more, an edit in place would
  // show through in the other values that share the text.
  if (!Block || Block->RefCount.load(std::memory_order_acquire) != 1) return nullptr;
  return &Block->Text;
}
// Delete's index or count (or Insert's index), a whole number of any
// size: one past 32 bits stands for the nearest Integer, which past the
// text's end means the same (an index there deletes nothing or inserts at
// the end, a count deletes to the end).
// Other values convert as any Integer argument does.
Integer EditBound(TKxInterpreterArgs& A, int K) {
  const Variant& X = A.Values[size_t(K)];
  const Word T = X.Data().VType;
  if (T != varInt64 && T != varLongWord) return X.AsInteger();
  return Integer(std::clamp<Int64>(X.AsInt64(), INT32_MIN, INT32_MAX));
}
// Delete and Insert give the var argument its new text and share it as the
// result: one text made, none copied again.
void FnDelete(Variant& V, TKxInterpreterArgs& A) {
  // Both bounds are converted before the text is touched, so an argument that cannot be converted
  // leaves the script's variable as it was.
  const Integer Index = EditBound(A, 1), Count = EditBound(A, 2);
  if (String* Own = OwnText(A.Values[0])) {
    Delete(*Own, Index, Count);
    // The result now shares the text, which raises its count to 2: until one of the two lets go,
    // another edit of this value takes the copying path below.
    V = A.Values[0];
    return;
  }
  // The text is shared or is not a string yet, so a private copy is edited and then replaces the
  // argument.
  String T = S(A, 0);
  Delete(T, Index, Count);
  A.Values[0] = std::move(T);
  V = A.Values[0];
}
void FnInsert(Variant& V, TKxInterpreterArgs& A) {
  const Integer Index = EditBound(A, 2);
  String Scratch0;
  const String& Source = SRef(A, 0, Scratch0);
  // If the source and the target share one text, its count is at least 2 and OwnText declines, so
  // Insert does not read from the string it is changing.
  if (String* Own = OwnText(A.Values[1])) {
    Insert(Source, *Own, Index);
    V = A.Values[1];
    return;
  }
  // The new text in one allocation, room for the inserted text made first.
  String Scratch1;
  const String& Old = SRef(A, 1, Scratch1);
  String T;
  T.reserve(Old.size() + Source.size());
  T = Old;
  Insert(Source, T, Index);
  // Old may refer to the text inside A.Values[1], so that value is replaced only now, when T is
  // complete and Old is not read again.
  A.Values[1] = std::move(T);
  V = A.Values[1];
}
// The result is a Double for whole numbers too, which keeps large squares from wrapping: 100000
// squared is past the Integer range.
void FnSqr(Variant& V, TKxInterpreterArgs& A) {
  Double X = D(A, 0);
  V = X * X;
}
// Here and in Ln a bad argument shows in the value, not as a C++ exception: the library gives NaN
// for the root of a negative number and minus infinity for the logarithm of 0.
void FnSqrt(Variant& V, TKxInterpreterArgs& A) { V = std::sqrt(D(A, 0)); }
void FnExp(Variant& V, TKxInterpreterArgs& A) { V = std::exp(D(A, 0)); }
void FnLn(Variant& V, TKxInterpreterArgs& A) { V = std::log(D(A, 0)); }
void FnSin(Variant& V, TKxInterpreterArgs& A) { V = std::sin(D(A, 0)); }
void FnCos(Variant& V, TKxInterpreterArgs& A) { V = std::cos(D(A, 0)); }
void FnTan(Variant& V, TKxInterpreterArgs& A) { V = std::sin(D(A, 0)) / std::cos(D(A, 0)); }
void FnArcTan(Variant& V, TKxInterpreterArgs& A) { V = std::atan(D(A, 0)); }
}  // namespace

const Variant& OneCharString(Char C) {
  // Made once and kept to the end: values may still share them then.
  static const Variant* const Table = [] {
    auto* T = new Variant[256];
    // Entry 0 is a string of length 1 holding the zero character, not an empty string.
    for (int I = 0; I < 256; ++I) T[I] = String(1, Char(I));
    return T;
  }();
  // Where Char is signed, code 233 is held as -23; the Byte cast turns it back into a valid index.
  return Table[Byte(C)];
}

// Each branch tests its argument types before it assigns Out. An argument that would need
// converting, an Int64 index for one, gives false and is left to the ordinary call.
bool DirectStringCall(TKxInterpreterGetProc Fn, const Variant* Args, Integer Count, Variant& Out) {
  auto Int = [&](Integer I) { return Args[I].Data().VType == varInteger; };
  // An exception is swallowed on purpose: the ordinary call that follows runs into the same
  // failure and raises it there.
  try {
    if (Fn == FnLength && Count == 1) {
      const String* P = VarStrPtr(Args[0]);
      if (!P) return false;
      Out = Integer(P->size());
      return true;
    }
    if (Fn == FnCopy && Count == 3) {
      const String* P = VarStrPtr(Args[0]);
      if (!P || !Int(1) || !Int(2)) return false;
      Out = Copy(*P, Args[1].Data().VInteger, Args[2].Data().VInteger);
      return true;
    }
    if (Fn == FnOrd && Count == 1) {
      if (Int(0)) {
        Out = Args[0].Data().VInteger;
        return true;
      }
      // Ord of an empty string is 0.
      const String* P = VarStrPtr(Args[0]);
      if (!P) return false;
      Out = Byte(P->empty() ? '\0' : (*P)[0]);
      return true;
    }
    // The cast to unsigned lets one comparison refuse both ends: -1 becomes 4294967295, which is
    // past 255.
    if (Fn == FnChr && Count == 1) {
      // Outside 0..255 the routine raises the range error.
      if (!Int(0) || uint32_t(Args[0].Data().VInteger) > 255) return false;
      Out = OneCharString(Char(Byte(Args[0].Data().VInteger)));
      return true;
    }
    if (Fn == FnPos && Count == 2) {
      const String *Sub = VarStrPtr(Args[0]), *P = VarStrPtr(Args[1]);
      if (!Sub || !P) return false;
      Out = Pos(*Sub, *P);
      return true;
    }
  } catch (...) {
  }
  return false;
}

// These positions have to agree with the by-reference parameters in the registrations of Delete
// and Insert below.
Integer EditedArg(TKxInterpreterGetProc Fn) { return Fn == FnDelete ? 0 : Fn == FnInsert ? 1 : -1; }

// The arguments are not changed; storing the new text in the variable is up to the caller. Text is
// built in place, so after a false result it may hold part of an edit and must not be used.
bool DirectTextEdit(TKxInterpreterGetProc Fn, const Variant* Args, Integer Count, String& Text) {
  if (Count != 3) return false;
  auto Int = [&](Integer I) { return Args[I].Data().VType == varInteger; };
  try {
    if (Fn == FnDelete) {
      const String* P = VarStrPtr(Args[0]);
      if (!P || !Int(1) || !Int(2)) return false;
      Text = *P;
      Delete(Text, Args[1].Data().VInteger, Args[2].Data().VInteger);
      return true;
    }
    if (Fn == FnInsert) {
      const String *Source = VarStrPtr(Args[0]), *P = VarStrPtr(Args[1]);
      if (!Source || !P || !Int(2)) return false;
      Text.reserve(P->size() + Source->size());
      // Text is overwritten before Source is read, so it must not be the same string object as the
      // source argument.
      Text = *P;
      Insert(*Source, Text, Args[2].Data().VInteger);
      return true;
    }
  } catch (...) {
  }
  return false;
}

// Copy and Pos give None here although DirectStringCall handles them.
TDirectRoutine DirectRoutineOf(TKxInterpreterGetProc Fn) {
  if (Fn == FnOrd) return TDirectRoutine::Ord;
  if (Fn == FnChr) return TDirectRoutine::Chr;
  if (Fn == FnLength) return TDirectRoutine::Length;
  return TDirectRoutine::None;
}

namespace {
// X is the script's own variable, changed in place. A string is cut or padded with spaces: "abc"
// set to 5 gains two spaces, set to 2 becomes "ab". An empty Variant turns into a string of
// spaces, and a negative length counts as 0.
void FnSetLength(Variant&, TKxInterpreterArgs& A) {
  Variant& X = A.Values[0];
  if (X.Data().VType == varArray()) {
    KxInterpreterArraySetLength(X, I(A, 1));
    return;
  }
  if (!KxIsStrType(X.Data().VType) && !VarIsEmpty(X))
    throw EInvalidCast("SetLength: a string or an array is required");
  Integer N = I(A, 1);
  if (N < 0) N = 0;
  String T = VarToStr(X);
  T.resize(size_t(N), ' ');
  X = T;
}
// Unlike Length, this takes arrays alone: a string or a number is reported as an interpreter
// error.
void FnHighLow(Variant& V, TKxInterpreterArgs& A, bool High) {
  const Variant& X = A.Values[0];
  if (IsPlatformArray(X))
    V = OneDimBound(X, High);
  else if (X.Data().VType == varArray())
    V = High ? KxInterpreterArrayHigh(X) : KxInterpreterArrayLow(X);
  else
    KxInterpreterError(176, -1);
}
void FnHigh(Variant& V, TKxInterpreterArgs& A) { FnHighLow(V, A, true); }
void FnLow(Variant& V, TKxInterpreterArgs& A) { FnHighLow(V, A, false); }
void FnDeleteFromArray(Variant&, TKxInterpreterArgs& A) {
  KxInterpreterArrayElementDelete(A.Values[0], I(A, 1));
}
void FnInsertIntoArray(Variant&, TKxInterpreterArgs& A) {
  KxInterpreterArrayElementInsert(A.Values[0], I(A, 1), A.Values[2]);
}

}  // namespace

// The number before each brace list is the parameter count and must match the list. A 0 in the
// list stands where the binding looks at or converts the argument itself, and R marks a var
// parameter, without which a change made in A.Values would not be meant for the script's variable.
void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter) {
  const String U = "System";
  const Word R = varByRef;
  TClass O = TObject::StaticClass();
  Adapter->AddClass(U, O, "TObject");
  Adapter->AddGet(O, "ClassType", ObjClassType, 0, {}, 0);
  Adapter->AddGet(O, "ClassName", ObjClassName, 0, {}, 0);
  Adapter->AddGet(O, "ClassNameIs", ObjClassNameIs, 1, {varString}, 0);
  Adapter->AddGet(O, "ClassParent", ObjClassParent, 0, {}, 0);
  Adapter->AddGet(O, "ClassInfo", ObjClassInfo, 0, {}, 0);
  Adapter->AddGet(O, "InstanceSize", ObjInstanceSize, 0, {}, 0);
  Adapter->AddGet(O, "InheritsFrom", ObjInheritsFrom, 1, {0}, 0);
  Adapter->AddClass(U, TInterfacedObject::StaticClass(), "TInterfacedObject");
  Adapter->AddGet(TInterfacedObject::StaticClass(), "RefCount", IntfRefCount, 0, {}, 0);

  Adapter->AddFunction(U, "Move", FnMove, 3, {0, R, varInteger}, 0);
  Adapter->AddFunction(U, "ParamCount", FnParamCount, 0, {}, 0);
  Adapter->AddFunction(U, "ParamStr", FnParamStr, 1, {varInteger}, 0);
  Adapter->AddFunction(U, "Randomize", FnRandomize, 0, {}, 0);
  Adapter->AddFunction(U, "Random", FnRandom, 1, {varInteger}, 0);
  Adapter->AddFunction(U, "UpCase", FnUpCase, 1, {0}, 0);
  Adapter->AddFunction(U, "VarType", FnVarType, 1, {0}, 0);
  Adapter->AddFunction(U, "VarAsType", FnVarAsType, 2, {0, varInteger}, 0);
  Adapter->AddFunction(U, "VarIsEmpty", FnVarIsEmpty, 1, {0}, 0);
  Adapter->AddFunction(U, "VarIsNull", FnVarIsNull, 1, {0}, 0);
  Adapter->AddFunction(U, "VarToStr", FnVarToStr, 1, {0}, 0);
  Adapter->AddFunction(U, "VarFromDateTime", FnVarFromDateTime, 1, {0}, 0);
  Adapter->AddFunction(U, "VarToDateTime", FnVarToDateTime, 1, {0}, 0);
  Adapter->AddFunction(U, "VarArrayCreate", FnVarArrayCreate, 2, {0, varInteger}, 0);
  Adapter->AddFunction(U, "VarArrayOf", FnVarArrayOf, 1, {0}, 0);
  Adapter->AddFunction(U, "VarArrayDimCount", FnVarArrayDimCount, 1, {0}, 0);
  Adapter->AddFunction(U, "VarArrayLowBound", FnVarArrayLowBound, 2, {0, varInteger}, 0);
  Adapter->AddFunction(U, "VarArrayHighBound", FnVarArrayHighBound, 2, {0, varInteger}, 0);
  Adapter->AddFunction(U, "VarIsArray", FnVarIsArray, 1, {0}, 0);
  Adapter->AddFunction(U, "ord", FnOrd, 1, {0}, 0);
  Adapter->AddFunction(U, "Chr", FnChr, 1, {varByte}, 0);
  Adapter->AddFunction(U, "Abs", FnAbs, 1, {0}, 0);
  Adapter->AddFunction(U, "Length", FnLength, 1, {0}, 0);
  Adapter->AddFunction(U, "Copy", FnCopy, 3, {varString, varInteger, varInteger}, 0);
  Adapter->AddFunction(U, "Round", FnRound, 1, {0}, 0);
  Adapter->AddFunction(U, "Trunc", FnTrunc, 1, {0}, 0);
  Adapter->AddFunction(U, "Pos", FnPos, 2, {varString, varString}, 0);
  Adapter->AddFunction(U, "Delete", FnDelete, 3, {varString | R, varInteger, varInteger}, 0);
  Adapter->AddFunction(U, "Insert", FnInsert, 3, {varString, varString | R, varInteger}, 0);
  Adapter->AddFunction(U, "Sqr", FnSqr, 1, {0}, 0);
  Adapter->AddFunction(U, "Sqrt", FnSqrt, 1, {0}, 0);
  Adapter->AddFunction(U, "Exp", FnExp, 1, {0}, 0);
  Adapter->AddFunction(U, "Ln", FnLn, 1, {0}, 0);
  Adapter->AddFunction(U, "Sin", FnSin, 1, {0}, 0);
  Adapter->AddFunction(U, "Cos", FnCos, 1, {0}, 0);
  Adapter->AddFunction(U, "Tan", FnTan, 1, {0}, 0);
  Adapter->AddFunction(U, "ArcTan", FnArcTan, 1, {0}, 0);
  // R without a type, because the variable may hold a string, an array or nothing yet.
  Adapter->AddFunction(U, "SetLength", FnSetLength, 2, {R, varInteger}, 0);
  Adapter->AddFunction(U, "High", FnHigh, 1, {0}, 0);
  Adapter->AddFunction(U, "Low", FnLow, 1, {0}, 0);
  Adapter->AddFunction(U, "DeleteFromArray", FnDeleteFromArray, 2, {0, varInteger}, 0);
  Adapter->AddFunction(U, "InsertIntoArray", FnInsertIntoArray, 3, {0, varInteger, 0}, 0);

  struct TConstDef {
    const char* Name;
    Integer Value;
  };
  // Scripts compare these with the result of VarType or pass them to VarAsType and VarArrayCreate,
  // so most values are taken from the type codes the bindings themselves use. The quoted names are
  // what scripts write; changing one breaks the scripts that use it.
  const TConstDef Consts[] = {
      {"varEmpty", varEmpty},       {"varSmallint", varSmallint}, {"varInteger", varInteger},
      {"varSingle", varSingle},     {"varCurrency", varCurrency}, {"varDouble", varDouble},
      {"varDate", varDate},         {"varOleStr", varOleStr},     {"varDispatch", varDispatch},
      {"varError", varError},       {"varBoolean", varBoolean},   {"varVariant", varVariant},
      {"varUnknown", varUnknown},   {"varByte", varByte},         {"varStrArg", 72},
      {"varSrting", varString},     {"varAny", 257},              {"varTypeMask", 4095},
      {"varArray", varArray()},     {"varByRef", varByRef},       {"varShortInt", varShortInt},
      {"varWord", varWord},         {"varLongWord", varLongWord}, {"varInt64", varInt64},
  };
  for (const auto& C : Consts) Adapter->AddConst(U, C.Name, C.Value);
}

}  // namespace KxInterpreter_System
}  // namespace kx
