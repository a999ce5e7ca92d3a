// Members of host objects read or called from compiled bodies: what the
// adapters would answer for a member name on objects of one class, found
// once per call site and kept while the class, the adapters and their
// registrations stay (see TKxMemberSite).
#include <typeinfo>

#include "KxInterpreter.h"
#include "KxInterpreterMembers.internal.h"
#include "SysUtils.h"
#include "KxInterpreterTokenRead.internal.h"

namespace kx {

namespace {
// The kinds of published property ReadPublished reads.
bool ReadsKind(TTypeKind K) {
  switch (K) {
    case tkInteger: case tkEnumeration: case tkChar: case tkWChar: case tkFloat: case tkString:
    case tkLString: case tkWString: case tkUString: case tkSet: case tkClass: case tkInterface:
      return true;
    default:
      return false;
  }
}
// Whether SetValueRTTI writes the member Name of an object of class C: a
// published property of one of the kinds it writes, which are the kinds
// ReadPublished reads (any other kind goes on to the setter entries).
bool RttiWrites(TClass C, const String& Name) {
  PPropInfo P = GetPropInfo(C, Name);
  return P && ReadsKind(P->Kind());
}
}  // namespace

// The steps GetValue takes for a member of an object that is not indexed,
// in its order, without calling anything: a published property, then the
// first getter entry whose class the object's class descends from. Where a
// later step could answer (Free, a direct call, a name handler) the answer
// is maOther; maNothing means GetValue of this adapter would answer nothing.
TKxInterpreterAdapter::TMemberAnswer TKxInterpreterAdapter::MemberAnswer(TClass C,
                                                                         const String& Identifier) {
  TMemberAnswer A;
  EnsureSorted();
  // Registry entries (a script unit named as a value) are answered their own way.
  if (!C || C->InheritsFrom(TKxInterpreterIdentifier::StaticClass())) {
    A.Kind = TMemberAnswer::maOther;
    return A;
  }
  PPropInfo P = GetPropInfo(C, Identifier);
  if (P && P->IsReadable() && ReadsKind(P->Kind())) {
    A.Kind = TMemberAnswer::maPublished;
    A.Prop = P;
    return A;
  }
  Integer Index;
  if (FGetters->Find(Identifier, Index)) {
    const String Key = (*FGetters)[Index]->Key;
    for (; Index < FGetters->Count() && (*FGetters)[Index]->Key == Key; ++Index) {
      auto* M = static_cast<TKxInterpreterMethod*>((*FGetters)[Index]);
      if (!M->Func || !M->FClassType || !C->InheritsFrom(M->FClassType)) continue;
      A.Kind = TMemberAnswer::maGetter;
      A.Getter = M;
      return A;
    }
  }
  if (Cmp(Identifier, "Free") || !FOnGetHandlers.empty()) {
    A.Kind = TMemberAnswer::maOther;
    return A;
  }
  for (auto* E : std::as_const(*FDirectGetters).Items()) {
    auto* M = static_cast<TKxInterpreterDMethod*>(E);
    if (M->DFunc && M->FClassType && C->InheritsFrom(M->FClassType) && Cmp(M->Identifier, Identifier)) {
      A.Kind = TMemberAnswer::maOther;
      return A;
    }
  }
  return A;
}

// For a class value GetValue asks the getter entries of that very class;
// nothing else of this adapter answers a class's member but its name
// handlers, and a unit variable of the name (read as a plain name) never
// does, since a class value qualifies no variable.
TKxInterpreterAdapter::TMemberAnswer TKxInterpreterAdapter::ClassMemberAnswer(TClass C,
                                                                              const String& Identifier) {
  TMemberAnswer A;
  EnsureSorted();
  Integer Index;
  if (C && FGetters->Find(Identifier, Index)) {
    const String Key = (*FGetters)[Index]->Key;
    for (; Index < FGetters->Count() && (*FGetters)[Index]->Key == Key; ++Index) {
      auto* M = static_cast<TKxInterpreterMethod*>((*FGetters)[Index]);
      if (!M->Func || M->FClassType != C) continue;
      A.Kind = TMemberAnswer::maGetter;
      A.Getter = M;
      return A;
    }
  }
  if (!C || !FOnGetHandlers.empty()) A.Kind = TMemberAnswer::maOther;
  return A;
}

bool TKxInterpreterAdapter::MemberWritable(TClass C, const String& Identifier) {
  EnsureSorted();
  Integer Index;
  return !C || GetPropInfo(C, Identifier) || FSetters->Find(Identifier, Index);
}

TKxInterpreterMethod* TKxInterpreterAdapter::SetterAnswer(TClass C, const String& Identifier,
                                                           bool& Others) {
  EnsureSorted();
  Others = !FOnSetHandlers.empty();
  // Registry entries are left to SetValue, and so is a published property
  // it writes before any entry.
  if (!C || C->InheritsFrom(TKxInterpreterIdentifier::StaticClass()) || RttiWrites(C, Identifier))
    return nullptr;
  Integer Index;
  if (!FSetters->Find(Identifier, Index)) return nullptr;
  const String Key = (*FSetters)[Index]->Key;
  for (; Index < FSetters->Count() && (*FSetters)[Index]->Key == Key; ++Index) {
    auto* M = static_cast<TKxInterpreterMethod*>((*FSetters)[Index]);
    if (M->SetFunc && M->FClassType && C->InheritsFrom(M->FClassType)) return M;
  }
  return nullptr;
}

TKxInterpreterMethod* TKxSetterSite::Resolve(TKxInterpreterAdapter* A, TKxInterpreterAdapter* S,
                                             TClass C, const String& Name) {
  Class = C;
  Adapter = A;
  Shared = S;
  Epoch = KxInterpreterLookupEpoch();
  Tables = PublishedTablesVersion();
  Setter = nullptr;
  if (!A || !S || !KxAdapterAnswersAsOwn(*A) || !KxAdapterAnswersAsOwn(*S)) return Setter;
  bool Others = false;
  TKxInterpreterMethod* M = A->SetterAnswer(C, Name, Others);
  // The own adapter's handlers are asked before the shared adapter: they
  // might take the store, so nothing is kept then. (A published property of
  // the class is the same for both adapters.)
  if (!M && !Others && S != A && !RttiWrites(C, Name)) M = S->SetterAnswer(C, Name, Others);
  // The store passes no values but the one stored: an entry taking more
  // raises the count error SetValue raises.
  if (M && (M->ParamCount == -1 || M->ParamCount == 0)) Setter = M;
  return Setter;
}

TKxMemberSite::TKind TKxMemberSite::Resolve(TKxInterpreterAdapter* A, TKxInterpreterAdapter* S,
                                            TClass C, const String& Name, Integer Count,
                                            bool Cls) {
  Class = C;
  OfClass = Cls;
  Adapter = A;
  Shared = S;
  Epoch = KxInterpreterLookupEpoch();
  Tables = PublishedTablesVersion();
  Kind = mkNone;
  Prop = nullptr;
  Getter = nullptr;
  // Adapters of other classes may answer members their own way.
  if (!A || !S || !KxAdapterAnswersAsOwn(*A) || !KxAdapterAnswersAsOwn(*S))
    return Kind;
  using TAnswer = TKxInterpreterAdapter::TMemberAnswer;
  TAnswer W = Cls ? A->ClassMemberAnswer(C, Name) : A->MemberAnswer(C, Name);
  if (W.Kind == TAnswer::maNothing && S != A)
    W = Cls ? S->ClassMemberAnswer(C, Name) : S->MemberAnswer(C, Name);
  if (W.Kind == TAnswer::maPublished) {
    Kind = mkPublished;
    Prop = W.Prop;
  } else if (W.Kind == TAnswer::maGetter) {
    // A count the entry does not take is the error the adapter raises, and
    // var parameters go back to their places: both the evaluator's way.
    const TKxInterpreterMethod* M = W.Getter;
    if (M->ParamCount != -1 && M->ParamCount != Count) return Kind;
    for (Integer I = 0; I < Count && I < KxMaxArgs; ++I)
      if (M->ParamTypes[size_t(I)] & varByRef) return Kind;
    Kind = mkGetter;
    Getter = W.Getter;
  } else if (W.Kind == TAnswer::maOther && !Cls && Count == 0 && C && Cmp(Name, "Free") &&
             !C->InheritsFrom(TKxInterpreterIdentifier::StaticClass()) && !GetPropInfo(C, Name)) {
    // The own adapter's answer (MemberAnswer stops at it before the shared
    // one): no published property of the name, of any kind, nor a getter
    // entry for the class, so its MemberRead frees the object.
    Kind = mkFree;
  }
  return Kind;
}

}  // namespace kx
