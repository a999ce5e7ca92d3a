// The SAL word sets: TKxSALCore (control structures, variables, stack,
// logic, comparison, arithmetic and dialogs) and, in KxSALMath.h, TKxSALMath.
// AddProcedures registers a set's words with an interpreter before its script
// is set; one word set may serve several interpreters, each word acting on
// the interpreter that runs it.
#pragma once

#include <memory>
#include <vector>

#include "KxSAL.h"

namespace kx {

// What both word sets share: the interpreter of the word being run and the
// binding of their methods as SAL actions. A word whose set was freed raises
// RsEWordSetFreed instead of running.
class TKxSALWordSet : public TComponent {
  VCL_DECLARE_CLASS(TKxSALWordSet, TComponent)
 public:
  explicit TKxSALWordSet(TComponent* AOwner) : TComponent(AOwner), FAlive(std::make_shared<bool>(true)) {}
  ~TKxSALWordSet() override { *FAlive = false; }
  TKxSAL* Interpreter() const { return FSAL; }

 protected:
  // Forgets an interpreter that goes away.
  void Notification(TComponent* AComponent, TOperation Operation) override;
  template <class C, void (C::*M)()>
  TKxSALProc WordOf(TKxSAL* Sal) {
    return TKxSALProc([this, Alive = FAlive, Sal] {
      if (!*Alive) throw EQuillException(RsEWordSetFreed);
      FSAL = Sal;
      (static_cast<C*>(this)->*M)();
    });
  }
  TKxSAL* FSAL = nullptr;
  std::shared_ptr<bool> FAlive;
};

class TKxSALCore : public TKxSALWordSet {
  VCL_DECLARE_CLASS(TKxSALCore, TKxSALWordSet)
 public:
  explicit TKxSALCore(TComponent* AOwner) : TKxSALWordSet(AOwner) {}
  // Registers the 45 words with ASAL (twice when called twice; the first
  // registration stays the one found).
  void AddProcedures(TKxSAL* ASAL);

  // Parse-time handlers of the control words.
  void xpIf();
  void xpIfNot();
  void xpElse();
  void xpEndIf();
  void xpRepeat();
  void xpUntil();
  void xpCase();
  void xpEndCase();

  void xIf();
  void xIfNot();
  void xElse();
  void xEndIf() {}
  void xRepeat() {}
  void xUntil();
  void xSelect();
  void xEndSelect() {}
  void xCase();
  void xEndCase();
  void xExit();
  void xGet();
  void xSet();
  void xAsk();
  void xSay();
  void xTrue();
  void xFalse();
  void xAnd();
  void x_Or();
  void xXor();
  void xNot();
  void xEq();
  void xNe();
  void xGe();
  void xLe();
  void xGt();
  void xLt();
  void xNeg();
  void xAbs();
  void xAdd();
  void xSub();
  void xMul();
  void xDiv();
  void xvAdd();
  void xvSub();
  void xvMul();
  void xvDiv();
  void xDec();
  void xInc();
  void xDecZero();
  void xCr();
  void xDup();
  void xDrop();
  void xSwap();
  void xCap();

 private:
  enum TKind : char { kNone, kIf, kElse, kRepeat, kCase };
  // Appends the word's atom (of the given kind) and returns its index.
  Integer Append(const TKxSALProc& Action, TKind Kind);
  // Pops the open word, which must be of one of the kinds given, and returns
  // its index.
  Integer Close(std::initializer_list<TKind> Openers);
  Variant& Value();  // the current variable's value, which must be set
  Integer Target();  // the jump target of the atom being run
  // The kind of each control atom made by the last compile, by index.
  std::vector<TKind> FKinds;
};

}  // namespace kx
