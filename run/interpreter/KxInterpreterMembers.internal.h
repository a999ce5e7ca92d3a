// The answer a member call site of a compiled body keeps: what GetValue of
// an interpreter's adapters gives for one member name on objects of one
// class. It stands while the objects met there are of that class and the
// adapters and their registrations (the lookup epoch) and the published
// tables stay; an object of another class, another adapter, a new
// registration or a changed published table finds it afresh.
#pragma once

#include <cstdint>

#include "KxInterpreter.h"
#include "PublishedTables.h"

namespace kx {

struct TKxMemberSite {
  // mkFree: the adapter's own Free (no property or entry of that name
  // answers first), called without arguments.
  enum TKind : uint8_t { mkNone, mkPublished, mkGetter, mkFree };
  TClass Class = nullptr;
  const TKxInterpreterAdapter* Adapter = nullptr;
  const TKxInterpreterAdapter* Shared = nullptr;
  uint64_t Epoch = 0;
  uint64_t Tables = 0;  // PublishedTablesVersion() when found
  TKind Kind = mkNone;
  // What answers: a published property read through its getter, or an
  // adapter entry's binding routine taking Count arguments by value.
  PPropInfo Prop = nullptr;
  TKxInterpreterMethod* Getter = nullptr;
  // The interpreter last seen here (its serial), and whether its GetValue
  // for a member of an object is the adapters' (no override before them).
  uint64_t Owner = 0;
  bool OwnerPlain = false;
  // Whether Class stands for class values met there (a constructor) rather
  // than objects of that class.
  bool OfClass = false;

  // The answer for objects of class C with Count arguments under adapters A
  // and S (the interpreter's own and the shared one), or for the class
  // value C itself when Cls is set; mkNone when anything else could answer,
  // which the evaluator's way then finds.
  [[gnu::always_inline]] inline TKind Find(TKxInterpreterAdapter* A, TKxInterpreterAdapter* S,
                                           TClass C, const String& Name, Integer Count,
                                           bool Cls = false) {
    if (C == Class && Cls == OfClass && A == Adapter && S == Shared &&
        Epoch == KxInterpreterLookupEpoch() && Tables == PublishedTablesVersion())
      return Kind;
    return Resolve(A, S, C, Name, Count, Cls);
  }
  TKind Resolve(TKxInterpreterAdapter* A, TKxInterpreterAdapter* S, TClass C, const String& Name,
                Integer Count, bool Cls = false);
};

// The answer a store o.f := e of a compiled body keeps, on the same terms:
// the setter entry SetValue of the interpreter's adapters calls for f on
// objects of one class, when no published property, variable or handler
// is asked before it. Null: anything else may answer, and the store goes
// SetValue's way.
struct TKxSetterSite {
  TClass Class = nullptr;
  const TKxInterpreterAdapter* Adapter = nullptr;
  const TKxInterpreterAdapter* Shared = nullptr;
  uint64_t Epoch = 0;
  uint64_t Tables = 0;
  TKxInterpreterMethod* Setter = nullptr;
  // The interpreter last seen here (its serial), and whether its SetValue
  // for a member of an object is the adapters' (no override before them).
  uint64_t Owner = 0;
  bool OwnerPlain = false;

  [[gnu::always_inline]] inline TKxInterpreterMethod* Find(TKxInterpreterAdapter* A,
                                                           TKxInterpreterAdapter* S, TClass C,
                                                           const String& Name) {
    if (C == Class && A == Adapter && S == Shared && Epoch == KxInterpreterLookupEpoch() &&
        Tables == PublishedTablesVersion())
      return Setter;
    return Resolve(A, S, C, Name);
  }
  TKxInterpreterMethod* Resolve(TKxInterpreterAdapter* A, TKxInterpreterAdapter* S, TClass C,
                                const String& Name);
};

}  // namespace kx
