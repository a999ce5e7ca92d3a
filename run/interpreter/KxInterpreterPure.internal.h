// Routines that only compute, run on frames of plain numbers.
//
// A routine whose parameters, Result and locals are all Integers and
// Booleans, and whose body is made of ifs, begin..end blocks and
// assignments of Integer and Boolean expressions (operators on those, and
// calls of routines of the same kind), can touch nothing but its own frame
// and the unit-level Integer and Boolean variables it names: no host code
// runs in it, and nothing outside can see it run. Such a call tree runs here
// on native frames of Integers, without variables, Variants or the
// interpreter's state; the unit-level variables' numbers are read in before
// a run and written back once it ran to its end.
//
// The tree is run only when it is known to give what the compiled body
// gives; anything else stops it (an operator whose result is no longer an
// Integer, a division by zero, the interpreter's nesting, value-stack or
// saved-state limits in reach), and the caller then runs the same call the
// compiled way from its start, which gives the value, the error or the
// limit's error exactly as it always did. The depths it keeps are those the
// compiled call tree would reach (see TKxPureDepth), with room to spare.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "KxInterpreter.h"

namespace kx {

struct TKxPureRoutine;
struct TKxPureExpr;
struct TKxPureDepth;
using TKxPureFn = Integer (*)(const TKxPureExpr&, const Integer*, const TKxPureDepth&);

// An Integer or Boolean expression; Booleans are held as 0 and 1.
struct TKxPureExpr {
  enum TKind : uint8_t {
    kConst,      // Value
    kSlot,       // the frame's slot Slot
    kSlotConst,  // slot Slot, Op, Value
    kExprConst,  // Left Op Value
    kBinary,     // Left Op Right
    kUnary,      // Op Left
    kCall,       // Callee(Args)
    kUnit,       // the unit-level variable Slot, its number at Cell
  };
  TKind Kind = kConst;
  TTokenKind Op = 0;
  // Whether the operands of and, or, xor and not are Booleans (else
  // Integers, bit by bit).
  bool Logical = false;
  Integer Slot = 0;
  Integer Value = 0;
  std::unique_ptr<TKxPureExpr> Left, Right;
  const TKxPureRoutine* Callee = nullptr;
  std::vector<std::unique_ptr<TKxPureExpr>> Args;
  // kUnit: where the variable's number stands while a run goes (read in
  // before it, written back after it ran to its end, by the caller).
  Integer* Cell = nullptr;
  // What the compiled call adds to the value stack and to the nesting
  // depth of the caller's frame while it runs.
  Integer StackStep = 0, NestStep = 0;
  // Works the value out: a function made for the node's kind and operator
  // (see KxPureSeal).
  TKxPureFn Fn = nullptr;
};

struct TKxPureStmt {
  // kAssignUnit: to the unit-level variable Slot, its number at Cell (see
  // TKxPureExpr::Cell).
  enum TKind : uint8_t { kAssign, kIf, kBlock, kAssignUnit };
  TKind Kind = kBlock;
  Integer Slot = 0;
  // The value assigned, or the condition.
  std::unique_ptr<TKxPureExpr> Value;
  std::unique_ptr<TKxPureStmt> Then, Else;
  std::vector<std::unique_ptr<TKxPureStmt>> Items;
  Integer* Cell = nullptr;
};

struct TKxPureRoutine {
  // Slots: the parameters, then Result (a function's), then the locals.
  Integer ParamCount = 0, SlotCount = 0, ResultSlot = -1;
  // The first value of each slot after the parameters.
  std::vector<Integer> Init;
  std::unique_ptr<TKxPureStmt> Body;
  // The assignment the body ends with at its top level, which every run
  // makes last (a procedure's last value); null when it ends otherwise.
  // Found by KxPureSeal.
  const TKxPureStmt* LastAssign = nullptr;
  // How far the compiled body may take the value stack and the nesting
  // depth above where it starts, its own checks included.
  Integer StackRoom = 0, NestRoom = 0;
};

// The interpreter's value-stack top, nesting depth and saved-state top as
// the compiled call tree would have them in a frame.
struct TKxPureDepth {
  Integer Stack = 0, Nesting = 0, States = 0;
};

// The most slots a routine may have here.
constexpr Integer KxPureMaxSlots = 32;
// The most unit-level variables a run may touch.
constexpr Integer KxPureMaxUnits = 8;

// Gives every expression of R its function, once R is made.
// (This and KxPureRun are the library's own, called straight rather than
// through its table of exported names.)
[[gnu::visibility("hidden")]] void KxPureSeal(TKxPureRoutine& R);

// Whether a routine entered at At has room for the compiled body there.
inline bool KxPureRoomAt(const TKxPureRoutine& R, const TKxPureDepth& At) {
  return At.Stack + R.StackRoom < KxStackSize - 1 && At.Nesting + R.NestRoom < KxMaxNesting &&
         At.States < KxStackSize - 2;
}

// Runs R with its arguments in the first slots of Frame (KxPureMaxSlots of
// them), its frame standing at At (which KxPureRoomAt accepted): true with
// every slot as the routine leaves it (Result and var parameters among
// them), or false when the run had to stop, with nothing changed anywhere
// but in Frame.
[[gnu::visibility("hidden")]] bool KxPureRun(const TKxPureRoutine& R, Integer* Frame,
                                             const TKxPureDepth& At);

}  // namespace kx
