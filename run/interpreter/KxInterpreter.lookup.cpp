// How an adapter answers a name: members of objects, classes, records and
// interfaces, plain names, published properties and direct method calls.
#include <array>
#include <cstdint>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "KxInterpreter.h"
#include "KxInterpreterEval.internal.h"
#include "KxInterpreterFm.h"
#include "KxInterpreter_System.h"
#include "KxInterpreterRanges.internal.h"
#include "KxInterpreterTokenRead.internal.h"
#include "PublishedTables.h"
#include "SysConst.h"
#include "SysUtils.h"

namespace kx {

namespace {
// The unit whose code runs in Expression: its own variables come first for
// a plain name.
const String& KxCodeUnitOf(TKxInterpreterExpression* Expression) {
  static const String None;
  auto* F = dynamic_cast<TKxInterpreterFunction*>(Expression);
  return F ? F->CurUnitName() : None;
}


// An object value matches entries of its class and of the classes it
// descends from; a class value matches its own class only.
bool ClassMatches(const TKxInterpreterArgs& Args, TClass EntryClass) {
  if (!EntryClass || !Args.Obj) return false;
  if (Args.ObjTyp == varObject()) return static_cast<TObject*>(Args.Obj)->InheritsFrom(EntryClass);
  if (Args.ObjTyp == varClass()) return static_cast<TClass>(Args.Obj) == EntryClass;
  return false;
}

bool IsObjectOrClass(const TKxInterpreterArgs& Args) {
  return Args.Obj && (Args.ObjTyp == varObject() || Args.ObjTyp == varClass());
}

// Restores the argument count after a step that suspends it.
struct TCountSuspend {
  TKxInterpreterArgs& Args;
  Integer Saved;
  explicit TCountSuspend(TKxInterpreterArgs& A) : Args(A), Saved(A.Count) { A.Count = 0; }
  ~TCountSuspend() { Args.Count = Saved; }
};

bool IsOleCreation(const String& Identifier) {
  return Cmp(Identifier, "CreateOleObject") || Cmp(Identifier, "GetActiveOleObject") ||
         Cmp(Identifier, "GetOleObject");
}

bool IsPlainWord(Word T) {
  switch (T) {
    case varEmpty: case varNull: case varSmallint: case varInteger: case varBoolean:
    case varShortInt: case varByte: case varWord: case varLongWord: case varInt64:
      return true;
    default:
      return T == varObject() || T == varClass() || T == varPointer() || T == varSet();
  }
}

// A class cast: the value becomes an object value unless it already is a
// class value. Only values that can stand for an object are accepted.
Variant CastToObject(const Variant& Source) {
  Word T = Source.Data().VType;
  if (T == varClass() || T == varObject()) return Source;
  return O2V(V2O(Source));
}

// A type cast by type name: ordinal and reference values are reinterpreted,
// everything else is converted. An object becomes its token, and only what
// names an object becomes one.
Variant CastByTypeName(const Variant& Source, Word Target) {
  if (Target == varObject()) return CastToObject(Source);
  Word T = Source.Data().VType;
  bool TargetPlain = IsPlainWord(Target) && Target != varEmpty && Target != varNull;
  if (!IsPlainWord(T) || !TargetPlain) return KxInterpreterVarAsType(Source, Target);
  // Null has no number: an ordinal or Boolean cast of it raises the
  // platform's conversion error (Unassigned still gives 0).
  if (T == varNull && Target != varClass() && Target != varPointer() && Target != varSet())
    return VarAsType(Source, TVarType(Target));
  Variant R;
  Integer Token;
  if (Target != varBoolean && KxObjectTokenOf(Source, Token))
    R.Data().VInt64 = Token;
  else
    R.Data().VInt64 = (T == varEmpty || T == varNull) ? 0 : Source.Data().VInt64;
  if (Target == varBoolean) R.Data().VInt64 = R.Data().VInt64 != 0;
  R.Data().VType = Target;
  return R;
}

// The place of the first entry of a getter list that answers a member name
// for a value (an object of its class or a class value), as a scan from the
// name's first entry finds it; -1 when none does.
Integer ScanGetters(const TKxInterpreterIdentifierList& L, const String& Identifier,
                    const TKxInterpreterArgs& Args) {
  Integer Index;
  if (!L.Find(Identifier, Index)) return -1;
  const String& Key = L[Index]->Key;
  for (; Index < L.Count() && L[Index]->Key == Key; ++Index) {
    auto* M = static_cast<TKxInterpreterMethod*>(L[Index]);
    if (M->Func && ClassMatches(Args, M->FClassType)) return Index;
  }
  return -1;
}

// ScanGetters' answers, per thread, for a list, a name as written and the
// value's class (and whether the value is an object or the class itself):
// they hold while the registry lists stand still (the lookup epoch), and an
// entry found must still stand at its place with its routine.
struct TGetterAnswer {
  const TKxInterpreterIdentifierList* List = nullptr;
  TClass Class = nullptr;
  bool Object = false;
  String Name;
  Integer Index = -1;
  const TKxInterpreterIdentifier* Entry = nullptr;
};
struct TGetterAnswers {
  uint64_t Epoch = 0;
  bool Any = false;
  std::array<TGetterAnswer, 32> Slots;
};
thread_local TGetterAnswers GetterAnswers;

Integer FirstGetter(const TKxInterpreterIdentifierList& L, const String& Identifier,
                    const TKxInterpreterArgs& Args) {
  const bool Object = Args.ObjTyp == varObject();
  if (!Args.Obj || (!Object && Args.ObjTyp != varClass())) return ScanGetters(L, Identifier, Args);
  const TClass C =
      Object ? static_cast<TObject*>(Args.Obj)->ClassType() : static_cast<TClass>(Args.Obj);
  TGetterAnswers& A = GetterAnswers;
  const uint64_t Epoch = KxInterpreterLookupEpoch();
  if (!A.Any || A.Epoch != Epoch) {
    A.Slots = {};
    A.Epoch = Epoch;
    A.Any = true;
  }
  const size_t H = (reinterpret_cast<uintptr_t>(C) >> 4) ^ (reinterpret_cast<uintptr_t>(&L) >> 4) ^
                   Identifier.size() * 7 ^ (Identifier.empty() ? 0 : size_t(Identifier[0]) * 31);
  TGetterAnswer& S = A.Slots[H % A.Slots.size()];
  if (S.List == &L && S.Class == C && S.Object == Object && S.Name == Identifier) {
    if (S.Index < 0) return -1;
    if (S.Index < L.Count() && L[S.Index] == S.Entry &&
        static_cast<const TKxInterpreterMethod*>(S.Entry)->Func)
      return S.Index;
  }
  const Integer Index = ScanGetters(L, Identifier, Args);
  S.List = &L;
  S.Class = C;
  S.Object = Object;
  S.Name = Identifier;
  S.Index = Index;
  S.Entry = Index >= 0 ? L[Index] : nullptr;
  return Index;
}

}  // namespace

// ---------------------------------------------------------------------------
// GetValue
// ---------------------------------------------------------------------------
bool TKxInterpreterAdapter::GetValue(TKxInterpreterExpression* Expression,
                                     const String& Identifier, Variant& Value,
                                     TKxInterpreterArgs& Args) {
  EnsureSorted();
  if (Args.Indexed) {
    if (Args.ObjTyp == varRecord() && Args.Obj) {
      if (RecordRead(Identifier, Value, Args)) {
        Args.IndexHandled = false;
        return true;
      }
    } else if (IsObjectOrClass(Args)) {
      if (IndexedRead(Expression, Identifier, Value, Args)) return true;
      TCountSuspend Suspend(Args);
      if (MemberRead(Expression, Identifier, Value, Args)) return true;
      if (DirectCall(Expression, Identifier, Value, Args)) return true;
    } else if (Args.ObjTyp == varDispatch && Args.Obj) {
      DispatchCall(Identifier, Value, Args, true);
      Args.IndexHandled = true;
      return true;
    }
  } else if (Args.Obj) {
    if (Args.ObjTyp == varObject() || Args.ObjTyp == varClass()) {
      if (MemberRead(Expression, Identifier, Value, Args)) return true;
      if (DirectCall(Expression, Identifier, Value, Args)) return true;
    } else if (Args.ObjTyp == varUnknown) {
      if (IntfRead(Expression, Identifier, Value, Args)) return true;
    } else if (Args.ObjTyp == varRecord()) {
      if (RecordRead(Identifier, Value, Args)) return true;
    } else if (Args.ObjTyp == varDispatch) {
      return DispatchCall(Identifier, Value, Args, true);
    }
  } else if (PlainNameRead(Expression, Identifier, Value, Args)) {
    return true;
  }

  if (FSrcVars->GetValue(Identifier, Value, Args, KxCodeUnitOf(Expression))) return true;

  // A unit cannot be called: a name with arguments is a routine of that name.
  if ((!Args.Obj || (Args.ObjTyp != varObject() && Args.ObjTyp != varClass())) && Args.Count == 0) {
    if (auto* U = FSrcUnits->IndexOf(String(), Identifier)) {
      CheckArgs(Args, 0, TKxParamTypes{});
      Value = O2V(U);
      return true;
    }
  }

  for (auto& H : FOnGetHandlers) {
    bool Done = false;
    H(this, Identifier, Value, Args, Done);
    if (Done) return true;
  }
  return false;
}

bool TKxInterpreterAdapter::MemberRead(TKxInterpreterExpression* Expression,
                                       const String& Identifier, Variant& Value,
                                       TKxInterpreterArgs& Args) {
  if (Args.ObjTyp == varObject() && GetValueRTTI(Identifier, Value, Args)) return true;
  const Integer Index = FirstGetter(*FGetters, Identifier, Args);
  if (Index >= 0) {
    auto* M = static_cast<TKxInterpreterMethod*>((*FGetters)[Index]);
    Args.Identifier = Identifier;
    CheckAction(Expression, Args, M->Data);
    CheckArgs(Args, M->ParamCount, M->ParamTypes);
    M->Func(Value, Args);
    return true;
  }
  if (Args.ObjTyp == varObject() && Cmp(Identifier, "Free")) {
    auto* O = static_cast<TObject*>(Args.Obj);
    // Registry entries (a script unit named as a value) belong to their adapter.
    if (dynamic_cast<TKxInterpreterIdentifier*>(O)) return false;
    const bool Later = KxFreeAfterEvent(O);
    if (Expression) Expression->NoteFreed(O);
    if (!Later) delete O;
    Args.Obj = nullptr;
    Value = Null();
    return true;
  }
  return false;
}

bool TKxInterpreterAdapter::IndexedRead(TKxInterpreterExpression* Expression,
                                        const String& Identifier, Variant& Value,
                                        TKxInterpreterArgs& Args) {
  Integer Index;
  if (!FIndexedGetters->Find(Identifier, Index)) return false;
  String Key = (*FIndexedGetters)[Index]->Key;
  for (; Index < FIndexedGetters->Count() && (*FIndexedGetters)[Index]->Key == Key; ++Index) {
    auto* M = static_cast<TKxInterpreterMethod*>((*FIndexedGetters)[Index]);
    if (!M->Func || !ClassMatches(Args, M->FClassType)) continue;
    Args.Identifier = Identifier;
    CheckAction(Expression, Args, M->Data);
    CheckArgs(Args, M->ParamCount, M->ParamTypes);
    M->Func(Value, Args);
    Args.IndexHandled = true;
    return true;
  }
  return false;
}

bool TKxInterpreterAdapter::IntfRead(TKxInterpreterExpression* Expression,
                                     const String& Identifier, Variant& Value,
                                     TKxInterpreterArgs& Args) {
  Integer Index;
  if (!FIntfGetters->Find(Identifier, Index)) return false;
  String Key = (*FIntfGetters)[Index]->Key;
  auto* Intf = static_cast<IInterface*>(Args.Obj);
  for (; Index < FIntfGetters->Count() && (*FIntfGetters)[Index]->Key == Key; ++Index) {
    auto* M = static_cast<TKxInterpreterIntfMethod*>((*FIntfGetters)[Index]);
    if (!M->Func || !Supports(Intf, M->IID)) continue;
    Args.Identifier = Identifier;
    CheckAction(Expression, Args, M->Data);
    CheckArgs(Args, M->ParamCount, M->ParamTypes);
    M->Func(Value, Args);
    return true;
  }
  return false;
}

bool TKxInterpreterAdapter::DirectCall(TKxInterpreterExpression* Expression,
                                       const String& Identifier, Variant& Value,
                                       TKxInterpreterArgs& Args) {
  if (Args.ObjTyp != varObject() || !Args.Obj) return false;
  for (auto* E : std::as_const(*FDirectGetters).Items()) {
    auto* M = static_cast<TKxInterpreterDMethod*>(E);
    if (!M->DFunc || !ClassMatches(Args, M->FClassType) || !Cmp(M->Identifier, Identifier))
      continue;
    Args.Identifier = Identifier;
    CheckAction(Expression, Args, M->Data);
    CheckArgs(Args, M->ParamCount, M->ParamTypes);
    if (!M->CallConvention.Contains(ccFastCall)) KxInterpreterErrorN(190, -1, Identifier);
    Word R = M->DResTyp;
    if (!(R == varEmpty || R == varSmallint || R == varInteger || R == varBoolean ||
          R == varObject() || R == varPointer()))
      KxInterpreterErrorN(189, -1, Identifier);
    std::array<intptr_t, KxMaxArgs> Words{};
    std::array<String, 2> Texts;
    for (Integer I = 0; I < Args.Count && I < KxMaxArgs; ++I) {
      Word T = Args.Types[size_t(I)];
      const Variant& V = Args.Values[size_t(I)];
      if (T == varInteger || T == varSmallint) {
        Words[size_t(I)] = V.AsInteger();
      } else if (T == varBoolean) {
        Words[size_t(I)] = V.AsBoolean() ? 1 : 0;
      } else if (T == varObject()) {
        Words[size_t(I)] = reinterpret_cast<intptr_t>(V2O(V));
      } else if (T == varPointer()) {
        Words[size_t(I)] = reinterpret_cast<intptr_t>(V2P(V));
      } else if (T == varString && I < 2) {
        Texts[size_t(I)] = V.AsString();
        Words[size_t(I)] = reinterpret_cast<intptr_t>(Texts[size_t(I)].c_str());
      } else {
        KxInterpreterErrorN(188, -1, Identifier);
      }
    }
    intptr_t Result = M->DFunc(static_cast<TObject*>(Args.Obj), Words.data(), Args.Count);
    if (R == varInteger) Value = Integer(Result);
    else if (R == varSmallint) Value = Integer(Result & 0xFFFF);
    else if (R == varBoolean) Value = (Result & 0xFF) != 0;
    else if (R == varObject()) Value = O2V(reinterpret_cast<TObject*>(Result));
    else if (R == varPointer()) Value = P2V(reinterpret_cast<void*>(Result));
    else Value = Null();
    return true;
  }
  return false;
}

bool TKxInterpreterAdapter::RecordRead(const String& Identifier, Variant& Value,
                                       TKxInterpreterArgs& Args) {
  auto* H = dynamic_cast<TKxInterpreterRecHolder*>(static_cast<TObject*>(Args.Obj));
  if (!H || !H->RecordDesc) return false;
  if (const TKxInterpreterRecField* F = H->RecordDesc->FindField(Identifier)) {
    Value = KxInterpreterReadField(*F, H->Data);
    return true;
  }
  for (auto* E : std::as_const(*FRecGetters).Items()) {
    auto* M = static_cast<TKxInterpreterRecMethod*>(E);
    if (M->Func && M->RecordDesc == H->RecordDesc && Cmp(M->Identifier, Identifier)) {
      CheckArgs(Args, M->ParamCount, M->ParamTypes);
      M->Func(Value, Args);
      return true;
    }
  }
  return false;
}

bool TKxInterpreterAdapter::RecordWrite(const String& Identifier, const Variant& Value,
                                        TKxInterpreterArgs& Args) {
  auto* H = dynamic_cast<TKxInterpreterRecHolder*>(static_cast<TObject*>(Args.Obj));
  if (!H || !H->RecordDesc) return false;
  if (const TKxInterpreterRecField* F = H->RecordDesc->FindField(Identifier)) {
    KxInterpreterWriteField(*F, H->Data, Value);
    return true;
  }
  for (auto* E : std::as_const(*FRecSetters).Items()) {
    auto* M = static_cast<TKxInterpreterRecMethod*>(E);
    if (M->SetFunc && M->RecordDesc == H->RecordDesc && Cmp(M->Identifier, Identifier)) {
      CheckArgs(Args, M->ParamCount, M->ParamTypes);
      M->SetFunc(Value, Args);
      return true;
    }
  }
  return false;
}

bool TKxInterpreterAdapter::PlainNameRead(TKxInterpreterExpression* Expression,
                                          const String& Identifier, Variant& Value,
                                          TKxInterpreterArgs& Args) {
  Integer Index;
  const String Key = KxFoldName(Identifier);
  if (FClasses->FindKey(Key, Index)) {
    auto* C = static_cast<TKxInterpreterClass*>((*FClasses)[Index]);
    if (Args.Count == 0) {
      Value = C2V(C->FClassType);
      return true;
    }
    if (Args.Count > 1) KxInterpreterError(181, -1);
    CheckAction(Expression, Args, C->Data);
    Value = CastToObject(Args.Values[0]);
    return true;
  }
  if (Cmp(Identifier, "nil")) {
    Value = P2V(nullptr);
    return true;
  }
  if (Cmp(Identifier, "Null")) {
    Value = Null();
    return true;
  }
  if (FConsts->FindKey(Key, Index)) {
    auto* C = static_cast<TKxInterpreterConst*>((*FConsts)[Index]);
    CheckAction(Expression, Args, C->Data);
    Value = C->Value;
    return true;
  }
  if (FFunctions->FindKey(Key, Index)) {
    auto* M = static_cast<TKxInterpreterMethod*>((*FFunctions)[Index]);
    Args.Identifier = Identifier;
    CheckAction(Expression, Args, M->Data);
    CheckArgs(Args, M->ParamCount, M->ParamTypes);
    if (M->Func) M->Func(Value, Args);
    return true;
  }
  if (!FDisableExternalFunctions) {
    for (auto* E : std::as_const(*FExtFunctions).Items()) {
      if (!Cmp(E->Identifier, Identifier)) continue;
      auto* F = static_cast<TKxInterpreterExtFunction*>(E);
      Args.Identifier = Identifier;
      CheckAction(Expression, Args, F->Data);
      CheckArgs(Args, F->FunctionDesc->ParamCount, F->FunctionDesc->ParamTypes);
      Value = F->CallDll(Args);
      return true;
    }
  }
  if (IsOleCreation(Identifier)) {
    TKxParamTypes Types{};
    Types[0] = varString;
    CheckArgs(Args, 1, Types);
    KxInterpreterErrorN2(201, -1, Identifier, RsEOleNotAvailable);
  }
  if (Args.Count >= 1) {
    if (Word T = TypeName2VarTyp(Identifier)) {
      // A cast takes one value, as a class cast does.
      if (Args.Count > 1) KxInterpreterError(181, -1);
      // Char given a number is the character of that code (as Chr gives
      // it), never the number's decimal text; a Boolean is #0 or #1.
      const Word From = Args.Values[0].Data().VType;
      if (T == varString && From == varBoolean && Cmp(Identifier, "Char")) {
        Value = KxInterpreter_System::OneCharString(Char(Args.Values[0].AsBoolean() ? 1 : 0));
        return true;
      }
      const bool Whole = From == varSmallint || From == varInteger || From == varShortInt ||
                         From == varByte || From == varWord || From == varLongWord || From == varInt64;
      // The low byte is taken whatever the number's width: an Int64 past
      // 32 bits is truncated, as a compiled Pascal cast does.
      if (T == varString && Whole && Cmp(Identifier, "Char")) {
        Value = KxInterpreter_System::OneCharString(Char(Byte(Args.Values[0].Data().VInt64 & 0xFF)));
        return true;
      }
      // Word names the unsigned 16-bit type: a cast to it wraps into 0..65535.
      if (T == varSmallint && Cmp(Identifier, "Word")) T = varWord;
      // A one-character text that is no number is a Char: an ordinal cast
      // of it gives its code (as Ord does), wrapped into the target's range,
      // and a Boolean cast True unless the code is 0. A digit and a longer
      // text are converted as a Variant's text always was ('5' gives 5),
      // which scripts rely on.
      const bool Ordinal = T == varSmallint || T == varInteger || T == varShortInt || T == varByte ||
                           T == varWord || T == varLongWord || T == varBoolean;
      if (Ordinal && From == varString)
        if (const String* P = VarStrPtr(Args.Values[0]); P && P->size() == 1 && !((*P)[0] >= '0' && (*P)[0] <= '9')) {
          Value = CastByTypeName(Variant(Integer(Byte((*P)[0]))), T);
          return true;
        }
      Value = CastByTypeName(Args.Values[0], T);
      return true;
    }
  }
  return false;
}

// What GetValue goes through for a plain name, without calling anything.
bool TKxInterpreterAdapter::PlainNameFree(const String& Identifier, const String& Key,
                                          Integer Count) {
  EnsureSorted();
  Integer Index;
  if (FClasses->FindKey(Key, Index) || FConsts->FindKey(Key, Index) ||
      FFunctions->FindKey(Key, Index))
    return false;
  if (!FDisableExternalFunctions)
    for (auto* E : std::as_const(*FExtFunctions).Items())
      if (Cmp(E->Identifier, Identifier)) return false;
  if (FSrcVars->FindVar(String(), Identifier)) return false;
  if (Count == 0 && FSrcUnits->IndexOf(String(), Identifier)) return false;
  return FOnGetHandlers.empty();
}

TKxInterpreterExtFunction* TKxInterpreterAdapter::PlainExtFunction(const String& Identifier,
                                                                    const String& Key) {
  EnsureSorted();
  Integer Index;
  if (FDisableExternalFunctions || FClasses->FindKey(Key, Index) || FConsts->FindKey(Key, Index) ||
      FFunctions->FindKey(Key, Index))
    return nullptr;
  for (auto* E : std::as_const(*FExtFunctions).Items())
    if (Cmp(E->Identifier, Identifier)) return static_cast<TKxInterpreterExtFunction*>(E);
  return nullptr;
}

TKxInterpreterVar* TKxInterpreterAdapter::PlainUnitVar(const String& Identifier,
                                                       const String& Key,
                                                       const String& CurUnit) {
  EnsureSorted();
  Integer Index;
  if (FClasses->FindKey(Key, Index) || FConsts->FindKey(Key, Index) ||
      FFunctions->FindKey(Key, Index) || Cmp(Identifier, "nil") || Cmp(Identifier, "Null") ||
      IsOleCreation(Identifier))
    return nullptr;
  if (!FDisableExternalFunctions)
    for (auto* E : std::as_const(*FExtFunctions).Items())
      if (Cmp(E->Identifier, Identifier)) return nullptr;
  return FSrcVars->FindVisibleVar(CurUnit, Identifier);
}

TClass TKxInterpreterAdapter::PlainClass(const String& Key) {
  EnsureSorted();
  Integer Index;
  if (!FClasses->FindKey(Key, Index)) return nullptr;
  return static_cast<TKxInterpreterClass*>((*FClasses)[Index])->FClassType;
}

TKxInterpreterMethod* TKxInterpreterAdapter::PlainFunction(const String& Key) {
  EnsureSorted();
  Integer Index;
  if (FClasses->FindKey(Key, Index) || FConsts->FindKey(Key, Index)) return nullptr;
  if (!FFunctions->FindKey(Key, Index)) return nullptr;
  return static_cast<TKxInterpreterMethod*>((*FFunctions)[Index]);
}

// ---------------------------------------------------------------------------
// SetValue
// ---------------------------------------------------------------------------
bool TKxInterpreterAdapter::SetValue(TKxInterpreterExpression* Expression,
                                     const String& Identifier, const Variant& Value,
                                     TKxInterpreterArgs& Args) {
  EnsureSorted();
  if (Args.Indexed) {
    if (IsObjectOrClass(Args)) {
      Integer Index;
      if (FIndexedSetters->Find(Identifier, Index)) {
        String Key = (*FIndexedSetters)[Index]->Key;
        for (; Index < FIndexedSetters->Count() && (*FIndexedSetters)[Index]->Key == Key; ++Index) {
          auto* M = static_cast<TKxInterpreterMethod*>((*FIndexedSetters)[Index]);
          if (!M->SetFunc || !ClassMatches(Args, M->FClassType)) continue;
          Args.Identifier = Identifier;
          CheckAction(Expression, Args, M->Data);
          CheckArgs(Args, M->ParamCount, M->ParamTypes);
          M->SetFunc(Value, Args);
          Args.IndexHandled = true;
          return true;
        }
      }
    }
  } else if (Args.Obj) {
    if (Args.ObjTyp == varObject() || Args.ObjTyp == varClass()) {
      if (Args.ObjTyp == varObject() && SetValueRTTI(Identifier, Value, Args)) return true;
      Integer Index;
      if (FSetters->Find(Identifier, Index)) {
        String Key = (*FSetters)[Index]->Key;
        for (; Index < FSetters->Count() && (*FSetters)[Index]->Key == Key; ++Index) {
          auto* M = static_cast<TKxInterpreterMethod*>((*FSetters)[Index]);
          if (!M->SetFunc || !ClassMatches(Args, M->FClassType)) continue;
          Args.Identifier = Identifier;
          CheckAction(Expression, Args, M->Data);
          CheckArgs(Args, M->ParamCount, M->ParamTypes);
          M->SetFunc(Value, Args);
          return true;
        }
      }
    } else if (Args.ObjTyp == varRecord()) {
      if (RecordWrite(Identifier, Value, Args)) return true;
    } else if (Args.ObjTyp == varDispatch) {
      Variant Copy = Value;
      return DispatchCall(Identifier, Copy, Args, false);
    }
  }
  if (FSrcVars->SetValue(Identifier, Value, Args, KxCodeUnitOf(Expression))) return true;
  for (auto& H : FOnSetHandlers) {
    bool Done = false;
    H(this, Identifier, Value, Args, Done);
    if (Done) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Default indexed properties
// ---------------------------------------------------------------------------
bool TKxInterpreterAdapter::GetElement(TKxInterpreterExpression* Expression,
                                       const Variant& Instance, Variant& Value,
                                       TKxInterpreterArgs& Args) {
  if (Instance.Data().VType != varObject() || !Instance.Data().VPointer ||
      KxIsClassAsObject(Instance.Data().VPointer))
    return false;
  KxCheckObject(Instance.Data());
  auto* O = static_cast<TObject*>(Instance.Data().VPointer);
  for (auto* E : std::as_const(*FDefaultGetters).Items()) {
    auto* M = static_cast<TKxInterpreterMethod*>(E);
    if (!M->Func || !M->FClassType || !O->InheritsFrom(M->FClassType)) continue;
    Args.Obj = O;
    Args.ObjTyp = varObject();
    CheckAction(Expression, Args, M->Data);
    CheckArgs(Args, M->ParamCount, M->ParamTypes);
    M->Func(Value, Args);
    return true;
  }
  return false;
}

bool TKxInterpreterAdapter::SetElement(TKxInterpreterExpression* Expression, Variant& Instance,
                                       const Variant& Value, TKxInterpreterArgs& Args) {
  if (Instance.Data().VType != varObject() || !Instance.Data().VPointer ||
      KxIsClassAsObject(Instance.Data().VPointer))
    return false;
  KxCheckObject(Instance.Data());
  auto* O = static_cast<TObject*>(Instance.Data().VPointer);
  for (auto* E : std::as_const(*FDefaultSetters).Items()) {
    auto* M = static_cast<TKxInterpreterMethod*>(E);
    if (!M->SetFunc || !M->FClassType || !O->InheritsFrom(M->FClassType)) continue;
    Args.Obj = O;
    Args.ObjTyp = varObject();
    CheckAction(Expression, Args, M->Data);
    CheckArgs(Args, M->ParamCount, M->ParamTypes);
    M->SetFunc(Value, Args);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Published properties
// ---------------------------------------------------------------------------
namespace {
// The published property of a class by name (nil for none), as the search
// through the class's tables and its ancestors' gives it; answers are kept
// per thread while the tables stand still (class records live for the
// process, and any change to a table moves the tables' version on).
struct TKxPropKey {
  TClass Class;
  String Name;  // ASCII lower case, as the search compares
  bool operator==(const TKxPropKey& K) const { return Class == K.Class && Name == K.Name; }
};
struct TKxPropKeyHash {
  size_t operator()(const TKxPropKey& K) const {
    return std::hash<String>()(K.Name) ^ (std::hash<const void*>()(K.Class) * 31);
  }
};
PPropInfo PublishedPropOf(const TObject* O, const String& Name) {
  thread_local std::unordered_map<TKxPropKey, PPropInfo, TKxPropKeyHash> Found;
  thread_local uint64_t Version = ~uint64_t(0);
  if (Version != PublishedTablesVersion()) {
    Found.clear();
    Version = PublishedTablesVersion();
  }
  TKxPropKey Key{O->ClassType(), Name};
  for (char& C : Key.Name)
    if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
  auto It = Found.find(Key);
  if (It != Found.end()) return It->second;
  PPropInfo P = GetPropInfo(O, Name);
  Found.emplace(std::move(Key), P);
  return P;
}
}  // namespace

bool TKxInterpreterAdapter::GetValueRTTI(const String& Identifier, Variant& Value,
                                         TKxInterpreterArgs& Args) {
  if (Args.ObjTyp != varObject() || !Args.Obj) return false;
  auto* O = static_cast<TObject*>(Args.Obj);
  PPropInfo P = PublishedPropOf(O, Identifier);
  return P && P->IsReadable() && ReadPublished(O, P, Value);
}

bool TKxInterpreterAdapter::ReadPublished(TObject* O, PPropInfo P, Variant& Value) {
  switch (P->Kind()) {
    case tkInteger:
    case tkEnumeration:
      if (IsBooleanType(P->PropType)) Value = GetOrdProp(O, P) != 0;
      else Value = Integer(GetOrdProp(O, P));
      return true;
    case tkChar:
      Value = String(1, char(GetOrdProp(O, P)));
      return true;
    case tkWChar:
      Value = Utf16ToUtf8(WideString(1, WideChar(GetOrdProp(O, P))));
      return true;
    case tkFloat:
      Value = Double(GetFloatProp(O, P));
      return true;
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
      Value = GetStrProp(O, P);
      return true;
    case tkSet:
      Value = S2V(Integer(GetOrdProp(O, P)));
      return true;
    case tkClass: {
      // A published object that is no component is a part of O (its setter
      // copies into it): O frees it, scripts may not.
      TObject* R = GetObjectProp(O, P);
      Value = R && !dynamic_cast<TComponent*>(R) ? KxHeldObject(R, O->ClassName()) : O2V(R);
      return true;
    }
    case tkInterface:
      Value = Variant(GetInterfaceProp(O, P));
      return true;
    default:
      return false;
  }
}

bool TKxInterpreterAdapter::SetValueRTTI(const String& Identifier, const Variant& Value,
                                         TKxInterpreterArgs& Args) {
  if (Args.ObjTyp != varObject() || !Args.Obj) return false;
  auto* O = static_cast<TObject*>(Args.Obj);
  PPropInfo P = PublishedPropOf(O, Identifier);
  if (!P) return false;
  switch (P->Kind()) {
    case tkInteger:
    case tkEnumeration: {
      // A value the property's type cannot hold is refused, never cut short.
      Word T = Value.Data().VType;
      Int64 N = T == varBoolean ? (Value.AsBoolean() ? 1 : 0)
                : (T == varEmpty) ? 0
                                  : Value.AsInt64();
      KxCheckOrdValue(P->PropType, N);
      SetOrdProp(O, P, N);
      return true;
    }
    case tkChar:
    case tkWChar:
      // The first character whole, never its first byte.
      SetOrdProp(O, P, KxCharValue(P->PropType, VarToStr(Value)));
      return true;
    case tkFloat:
      SetFloatProp(O, P, Value.AsDouble());
      return true;
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
      SetStrProp(O, P, Value.AsString());
      return true;
    case tkSet:
    {
      Int64 Bits = KxSetBits(Value);
      KxCheckOrdValue(P->PropType, Bits);
      SetOrdProp(O, P, Bits);
    }
      return true;
    case tkClass: {
      // An object of another class is an invalid cast, as for the adapters' members.
      TObject* Obj = V2O(Value);
      TClass Want = P->PropType ? P->PropType->ClassType : nullptr;
      if (Obj && Want && !Obj->InheritsFrom(Want)) throw EInvalidCast(SInvalidCast);
      SetObjectProp(O, P, Obj);
      return true;
    }
    case tkInterface: {
      Word T = Value.Data().VType;
      SetInterfaceProp(O, P, (T == varUnknown || T == varDispatch) ? Value.Data().VUnknown : nullptr);
      return true;
    }
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------
// Automation
// ---------------------------------------------------------------------------
bool TKxInterpreterAdapter::DispatchCall(const String& Identifier, Variant& Value,
                                         TKxInterpreterArgs& Args, bool Get) {
  // There is no automation server on this platform to bind members by name.
  KxInterpreterErrorN2(201, -1, Identifier, RsEOleNotAvailable);
}

// ---------------------------------------------------------------------------
// Which interpreters run bodies compiled
// ---------------------------------------------------------------------------

namespace {
// The switch is the instance's own cached lookup order: set to "not locals
// first" and "no names ahead", every body F enters reads tokens; cleared,
// F asks its class again. It lives and dies with the instance (a freed
// one leaves nothing behind for another built at its address) and takes
// effect at the next body F enters, whenever it is set.
struct TKxTokenReadingProbe : TKxInterpreterFunction {
  static void Set(TKxInterpreterFunction& F, bool On) {
    F.*(&TKxTokenReadingProbe::FLocalsFirst) = On ? 0 : -1;
    F.*(&TKxTokenReadingProbe::FAheadMode) = On ? 0 : -1;
  }
  static bool Reads(TKxInterpreterFunction& F) {
    return !(F.*(&TKxTokenReadingProbe::LocalsFirst))() && !(F.*(&TKxTokenReadingProbe::AheadMode))();
  }
};

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
// Compares, member by member, the function F's class runs for a virtual
// lookup with the one TBase runs (GCC resolves a bound member pointer to
// the overrider it calls, and a constant one of a class to that class's
// function). Deriving from TBase gives access to its protected members.
template <class TBase>
struct TKxLookupProbe : TBase {
  static bool Same(TBase& F) {
#define KX_SAME_MEMBER(M) ((void*)(F.*(&TKxLookupProbe::M)) == (void*)(&TKxLookupProbe::M))
    // What compiled code reads and writes in place where the token reader
    // asks the interpreter: plain names, elements, script variables.
    if (!KX_SAME_MEMBER(GetValue) || !KX_SAME_MEMBER(SetValue) || !KX_SAME_MEMBER(GetElement) ||
        !KX_SAME_MEMBER(SetElement) || !KX_SAME_MEMBER(FindScriptVar) || !KX_SAME_MEMBER(FastLocal))
      return false;
    // A class that says which names it answers ahead is compiled that way.
    if (!KX_SAME_MEMBER(NamesAhead) || !KX_SAME_MEMBER(NameAhead) || !KX_SAME_MEMBER(AheadVar) ||
        !KX_SAME_MEMBER(NamesAheadVersion) || !KX_SAME_MEMBER(ObjectAhead))
      return false;
    // Compiled code tells the statement hook only while StatementHooked
    // says somebody listens; the token reader tells it always.
    if (!KX_SAME_MEMBER(DoOnStatement) && KX_SAME_MEMBER(StatementHooked)) return false;
    // The object an event binds to, and the script class behind an object
    // whose members are asked.
    if (!KX_SAME_MEMBER(EventInstance)) return false;
    if constexpr (std::is_base_of_v<TKxInterpreterUnit, TBase>)
      if (!KX_SAME_MEMBER(GetScriptClass)) return false;
#undef KX_SAME_MEMBER
    return true;
  }
  // Whether F's class reads and stores names, elements and fields with
  // TBase's own members.
  static bool StoresSame(TBase& F) {
#define KX_SAME_MEMBER(M) ((void*)(F.*(&TKxLookupProbe::M)) == (void*)(&TKxLookupProbe::M))
    return KX_SAME_MEMBER(GetValue) && KX_SAME_MEMBER(SetValue) && KX_SAME_MEMBER(GetElement) &&
           KX_SAME_MEMBER(SetElement);
#undef KX_SAME_MEMBER
  }
  // Whether F's class, answering names ahead, runs TBase's own members for
  // every lookup but plain names and the ones that say what is answered
  // ahead: compiled code answers those others itself.
  static bool OthersSame(TBase& F) {
#define KX_SAME_MEMBER(M) ((void*)(F.*(&TKxLookupProbe::M)) == (void*)(&TKxLookupProbe::M))
    if (!KX_SAME_MEMBER(GetElement) || !KX_SAME_MEMBER(SetElement) || !KX_SAME_MEMBER(FindScriptVar) ||
        !KX_SAME_MEMBER(FastLocal) || !KX_SAME_MEMBER(EventInstance))
      return false;
    if (!KX_SAME_MEMBER(DoOnStatement) && KX_SAME_MEMBER(StatementHooked)) return false;
    if constexpr (std::is_base_of_v<TKxInterpreterUnit, TBase>)
      if (!KX_SAME_MEMBER(GetScriptClass)) return false;
#undef KX_SAME_MEMBER
    return true;
  }
};

// The same for an adapter's lookups.
struct TKxAdapterLookupProbe : TKxInterpreterAdapter {
  static bool Same(TKxInterpreterAdapter& A) {
#define KX_SAME_MEMBER(M) ((void*)(A.*(&TKxAdapterLookupProbe::M)) == (void*)(&TKxAdapterLookupProbe::M))
    return KX_SAME_MEMBER(GetValue) && KX_SAME_MEMBER(SetValue) && KX_SAME_MEMBER(GetElement) &&
           KX_SAME_MEMBER(SetElement) && KX_SAME_MEMBER(CheckAction) && KX_SAME_MEMBER(NewRecord) &&
           KX_SAME_MEMBER(SetRecord) && KX_SAME_MEMBER(FindFunDesc) && KX_SAME_MEMBER(GetSrcClass) &&
           KX_SAME_MEMBER(CurUnitChanged) && KX_SAME_MEMBER(UnitExists) && KX_SAME_MEMBER(IsEvent) &&
           KX_SAME_MEMBER(NewEvent);
#undef KX_SAME_MEMBER
  }
};
#pragma GCC diagnostic pop

bool KxOverridesNoLookup(TKxInterpreterFunction& F) {
  if (auto* P = dynamic_cast<TKxInterpreterProgram*>(&F)) return TKxLookupProbe<TKxInterpreterProgram>::Same(*P);
  if (auto* U = dynamic_cast<TKxInterpreterUnit*>(&F)) return TKxLookupProbe<TKxInterpreterUnit>::Same(*U);
  return TKxLookupProbe<TKxInterpreterFunction>::Same(F);
}
bool KxAdapterOverridesNoLookup(TKxInterpreterAdapter& A) { return TKxAdapterLookupProbe::Same(A); }
bool KxAheadOnlyNames(TKxInterpreterFunction& F) {
  if (auto* Fm = dynamic_cast<TKxInterpreterFm*>(&F)) return TKxLookupProbe<TKxInterpreterFm>::OthersSame(*Fm);
  if (auto* P = dynamic_cast<TKxInterpreterProgram*>(&F)) return TKxLookupProbe<TKxInterpreterProgram>::OthersSame(*P);
  if (auto* U = dynamic_cast<TKxInterpreterUnit*>(&F)) return TKxLookupProbe<TKxInterpreterUnit>::OthersSame(*U);
  return TKxLookupProbe<TKxInterpreterFunction>::OthersSame(F);
}
bool KxFmStoresAsOwn(TKxInterpreterFm& Fm) { return TKxLookupProbe<TKxInterpreterFm>::StoresSame(Fm); }
#else
// Without a way to tell what a descendant overrides, it is taken to
// override everything: its bodies read tokens, its adapters are asked.
bool KxOverridesNoLookup(TKxInterpreterFunction&) { return false; }
bool KxAdapterOverridesNoLookup(TKxInterpreterAdapter&) { return false; }
bool KxAheadOnlyNames(TKxInterpreterFunction& F) { return typeid(F) == typeid(TKxInterpreterFm); }
bool KxFmStoresAsOwn(TKxInterpreterFm& Fm) { return typeid(Fm) == typeid(TKxInterpreterFm); }
#endif
}  // namespace

bool KxAnswersOnlyNamesAhead(TKxInterpreterFunction& F) { return KxAheadOnlyNames(F); }

void KxSetTokenReading(TKxInterpreterFunction& F, bool On) {
  TKxTokenReadingProbe::Set(F, On);
  KxNoteTokenReadingSwitch(F, On);
}

bool KxTokenReading(TKxInterpreterFunction& F) { return TKxTokenReadingProbe::Reads(F); }

bool KxLooksUpAsOwnClass(TKxInterpreterFunction& F) {
  const std::type_info& T = typeid(F);
  if (T == typeid(TKxInterpreterFunction) || T == typeid(TKxInterpreterUnit) ||
      T == typeid(TKxInterpreterProgram))
    return true;
  // The form interpreter and its descendants answer names ahead.
  if (dynamic_cast<TKxInterpreterFm*>(&F)) return false;
  return KxOverridesNoLookup(F);
}

bool KxStoresAsOwnClass(TKxInterpreterFunction& F) {
  if (KxLooksUpAsOwnClass(F)) return true;
  auto* Fm = dynamic_cast<TKxInterpreterFm*>(&F);
  return Fm && KxFmStoresAsOwn(*Fm);
}

bool KxAdapterOverridesLookups(TKxInterpreterAdapter& A) { return !KxAdapterOverridesNoLookup(A); }

bool KxFieldsAsked(TKxInterpreterAdapter* A, TKxInterpreterAdapter* S) {
  // The adapters last found answering fields from the storage, and the
  // lookup epoch then: freeing an adapter moves the epoch, so one built
  // where a freed one stood is looked at anew.
  struct TSeen {
    const void* A = nullptr;
    const void* S = nullptr;
    uint64_t Epoch = 0;
  };
  static thread_local TSeen Seen;
  const uint64_t Epoch = KxInterpreterLookupEpoch();
  if (A == Seen.A && S == Seen.S && Epoch == Seen.Epoch) return false;
  // No adapter answers nothing: the storage is all there is.
  if ((A && !KxAdapterAnswersAsOwn(*A)) || (S && S != A && !KxAdapterAnswersAsOwn(*S))) return true;
  Seen = TSeen{A, S, Epoch};
  return false;
}

}  // namespace kx
