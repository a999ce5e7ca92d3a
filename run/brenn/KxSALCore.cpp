/*
 * Registers SAL's core words with an interpreter, compiles the control words and carries out their
 * actions. At compile time an opening word leaves its atom's index on the return stack; the
 * matching closing word takes it off, checks its kind and stores the jump address in an atom's
 * value. At run time the actions work on the interpreter's stacks, current variable and program
 * counter. They reach it through FSAL, which WordOf sets before each word runs.
 */
#include "KxSALCore.h"

#include <cmath>

#include "SysUtils.h"
#include "vcl/Dialogs.h"

namespace kx {

VCL_CLASS(TKxSALWordSet, TComponent)
VCL_CLASS_EX(TKxSALCore, TKxSALWordSet, &DefaultFactory<TKxSALCore>, {})

#define KX_SAL_WORD(M) WordOf<TKxSALCore, &TKxSALCore::M>(ASAL)

void TKxSALWordSet::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // Clearing FSAL is what lets xAsk notice, after its dialog, that the interpreter has gone.
  if (Operation == opRemove && AComponent == FSAL) FSAL = nullptr;
}

void TKxSALCore::AddProcedures(TKxSAL* ASAL) {
  FSAL = ASAL;
  ASAL->FreeNotification(this);
  struct TEntry {
    const char* Name;
    TKxSALProc Action, Parser;
  };
  // A word with a parser gets its atom from that parser, which binds the action again through
  // WordOf; a changed action must therefore be changed in the xp method too.
  const TEntry Words[] = {
      {"if", KX_SAL_WORD(xIf), KX_SAL_WORD(xpIf)},
      {"ifnot", KX_SAL_WORD(xIfNot), KX_SAL_WORD(xpIfNot)},
      {"else", KX_SAL_WORD(xElse), KX_SAL_WORD(xpElse)},
      {"endif", KX_SAL_WORD(xEndIf), KX_SAL_WORD(xpEndIf)},
      {"repeat", KX_SAL_WORD(xRepeat), KX_SAL_WORD(xpRepeat)},
      {"until", KX_SAL_WORD(xUntil), KX_SAL_WORD(xpUntil)},
      {"select", KX_SAL_WORD(xSelect), nullptr},
      {"endselect", KX_SAL_WORD(xEndSelect), nullptr},
      {"case", KX_SAL_WORD(xCase), KX_SAL_WORD(xpCase)},
      {"endcase", KX_SAL_WORD(xEndCase), KX_SAL_WORD(xpEndCase)},
      {"exit", KX_SAL_WORD(xExit), nullptr},
      {"get", KX_SAL_WORD(xGet), nullptr},
      {"set", KX_SAL_WORD(xSet), nullptr},
      {"ask", KX_SAL_WORD(xAsk), nullptr},
      {"say", KX_SAL_WORD(xSay), nullptr},
      {"true", KX_SAL_WORD(xTrue), nullptr},
      {"false", KX_SAL_WORD(xFalse), nullptr},
      {"and", KX_SAL_WORD(xAnd), nullptr},
      {"or", KX_SAL_WORD(x_Or), nullptr},
      {"xor", KX_SAL_WORD(xXor), nullptr},
      {"not", KX_SAL_WORD(xNot), nullptr},
      {"=", KX_SAL_WORD(xEq), nullptr},
      {"<>", KX_SAL_WORD(xNe), nullptr},
      {">=", KX_SAL_WORD(xGe), nullptr},
      {"<=", KX_SAL_WORD(xLe), nullptr},
      {">", KX_SAL_WORD(xGt), nullptr},
      {"<", KX_SAL_WORD(xLt), nullptr},
      {"neg", KX_SAL_WORD(xNeg), nullptr},
      {"abs", KX_SAL_WORD(xAbs), nullptr},
      {"+", KX_SAL_WORD(xAdd), nullptr},
      {"-", KX_SAL_WORD(xSub), nullptr},
      {"*", KX_SAL_WORD(xMul), nullptr},
      {"/", KX_SAL_WORD(xDiv), nullptr},
      {"+=", KX_SAL_WORD(xvAdd), nullptr},
      {"-=", KX_SAL_WORD(xvSub), nullptr},
      {"*=", KX_SAL_WORD(xvMul), nullptr},
      {"/=", KX_SAL_WORD(xvDiv), nullptr},
      {"dec", KX_SAL_WORD(xDec), nullptr},
      {"inc", KX_SAL_WORD(xInc), nullptr},
      {"dec?", KX_SAL_WORD(xDecZero), nullptr},
      {"cr", KX_SAL_WORD(xCr), nullptr},
      {"dup", KX_SAL_WORD(xDup), nullptr},
      {"drop", KX_SAL_WORD(xDrop), nullptr},
      {"swap", KX_SAL_WORD(xSwap), nullptr},
      {"cap", KX_SAL_WORD(xCap), nullptr},
  };
  for (const TEntry& E : Words) ASAL->AddProcedure(E.Name, E.Action, E.Parser);
}

// ---------------------------------------------------------------------------
// Parse-time handlers
// ---------------------------------------------------------------------------
Integer TKxSALCore::Append(const TKxSALProc& Action, TKind Kind) {
  const Integer I = FSAL->APO(FSAL->GetToken(), Action);
  // FKinds runs parallel to the atom list, and indexes skipped by other words are filled with
  // kNone: with two entries and a new atom 5 it grows to six.
  if (FKinds.size() <= size_t(I)) FKinds.resize(size_t(I) + 1, kNone);
  FKinds[size_t(I)] = Kind;
  return I;
}

// The index is popped before it is checked, so on a mismatch it goes back on the return stack
// before the error is raised.
Integer TKxSALCore::Close(std::initializer_list<TKind> Openers) {
  const Integer I = FSAL->RPop();
  const TKind Has = I >= 0 && size_t(I) < FKinds.size() ? FKinds[size_t(I)] : kNone;
  bool Fits = false;
  for (TKind K : Openers) Fits = Fits || K == Has;
  if (!Fits || I >= FSAL->Atoms()->Count()) {
    FSAL->RPush(I);
    throw EQuillException(Format(RsEControlWordMismatchs,
                                 {FSAL->GetToken(), I >= 0 && I < FSAL->Atoms()->Count() ? FSAL->Atoms()->Get(I)
                                                                                         : String()}));
  }
  return I;
}

void TKxSALCore::xpIf() { FSAL->RPush(Append(WordOf<TKxSALCore, &TKxSALCore::xIf>(FSAL), kIf)); }
void TKxSALCore::xpIfNot() { FSAL->RPush(Append(WordOf<TKxSALCore, &TKxSALCore::xIfNot>(FSAL), kIf)); }
void TKxSALCore::xpRepeat() { FSAL->RPush(Append(WordOf<TKxSALCore, &TKxSALCore::xRepeat>(FSAL), kRepeat)); }
void TKxSALCore::xpCase() { FSAL->RPush(Append(WordOf<TKxSALCore, &TKxSALCore::xCase>(FSAL), kCase)); }

// Close comes first, so a misplaced word raises before an atom is appended. For "if a else b
// endif" as atoms 0 to 4, the if gets 2 and the else gets 4: a false condition continues at 3, and
// the else, reached after a, continues at 5.
void TKxSALCore::xpElse() {
  TKxAtom* If = FSAL->Atoms()->Atom(Close({kIf}));
  const Integer E = Append(WordOf<TKxSALCore, &TKxSALCore::xElse>(FSAL), kElse);
  If->SetValue(E);
  FSAL->RPush(E);
}

// Fills in whichever atom is still open: the if when there was no else, otherwise the else.
void TKxSALCore::xpEndIf() {
  TKxAtom* Open = FSAL->Atoms()->Atom(Close({kIf, kElse}));
  Open->SetValue(Append(WordOf<TKxSALCore, &TKxSALCore::xEndIf>(FSAL), kNone));
}

void TKxSALCore::xpEndCase() {
  TKxAtom* Open = FSAL->Atoms()->Atom(Close({kCase}));
  Open->SetValue(Append(WordOf<TKxSALCore, &TKxSALCore::xEndCase>(FSAL), kNone));
}

// This jump goes backwards, so the closing atom holds the address instead of the opening one.
void TKxSALCore::xpUntil() {
  const Integer Repeat = Close({kRepeat});
  const Integer U = Append(WordOf<TKxSALCore, &TKxSALCore::xUntil>(FSAL), kNone);
  FSAL->Atoms()->Atom(U)->SetValue(Repeat);
}

// ---------------------------------------------------------------------------
// Run-time actions
// ---------------------------------------------------------------------------
Integer TKxSALCore::Target() { return FSAL->Current()->Value().AsInteger(); }

// Returns a reference into the variable's atom, so callers change the variable in place. An unset
// variable raises here, before the caller pops its operand.
Variant& TKxSALCore::Value() {
  Variant& V = FSAL->CurrentVariable()->Value();
  if (VarIsEmpty(V)) throw EQuillException(Format(RsEVariablesIsNotInitialized, {FSAL->GetVariableName()}));
  return V;
}

// Continues one past the else or endif; landing on the else itself would skip the branch that
// should now run.
void TKxSALCore::xIf() {
  if (!FSAL->BoolPop()) FSAL->SetPC(Target() + 1);
}
void TKxSALCore::xIfNot() {
  if (FSAL->BoolPop()) FSAL->SetPC(Target() + 1);
}
void TKxSALCore::xElse() { FSAL->SetPC(Target() + 1); }
// Needs no + 1: the target is the repeat atom, whose action does nothing.
void TKxSALCore::xUntil() {
  if (!FSAL->BoolPop()) FSAL->SetPC(Target());
}
// The selection is kept off the value stack, so each case can compare with it anew. There is one
// per interpreter, and another select replaces it.
void TKxSALCore::xSelect() { FSAL->SetSelection(FSAL->Pop()); }

void TKxSALCore::xCase() {
  const Variant V = FSAL->Pop();
  if (!(V == FSAL->GetSelection())) FSAL->SetPC(Target() + 1);
}

// The place after the "endselect" is kept in the atom's value (which nothing
// else uses), so the search runs once.
void TKxSALCore::xEndCase() {
  TKxAtom* Self = FSAL->Current();
  if (Self->Value().Data().VType == varInteger) {
    FSAL->SetPC(Self->Value().Data().VInteger);
    return;
  }
  TKxAtoms* A = FSAL->Atoms();
  for (Integer I = FSAL->GetPC(); I < A->Count(); ++I) {
    if (A->Get(I) == "endselect") {
      FSAL->SetPC(I + 1);
      Self->SetValue(I + 1);
      return;
    }
  }
  throw EQuillException(RsEMissingendselect);
}

void TKxSALCore::xExit() { FSAL->SetPC(FSAL->Atoms()->Count()); }
void TKxSALCore::xGet() { FSAL->Push(FSAL->CurrentVariable()->Value()); }
void TKxSALCore::xSet() {
  // Looked up before the pop, so if no variable is selected the error leaves the value on the
  // stack.
  TKxAtom* V = FSAL->CurrentVariable();
  V->SetValue(FSAL->Pop());
}

// The dialogs run the message loop: a handler there may free the interpreter
// or this word set, and then nothing of them is touched afterwards (the run
// ends with the interpreter's error).
void TKxSALCore::xAsk() {
  const String Prompt = VarToStr(FSAL->Pop());
  String Answer;
  const std::shared_ptr<bool> Alive = FAlive;
  const bool Ok = InputQuery(FSAL->GetCaption(), Prompt, Answer);
  // The copied flag is tested first, because FSAL is a member and may be read only while the word
  // set exists.
  if (!*Alive || !FSAL) return;
  // Cancel and an empty answer push nothing, so a script cannot count on finding a value.
  if (Ok && !Answer.empty()) FSAL->Push(Answer);
}

void TKxSALCore::xSay() { ShowMessage(VarToStr(FSAL->Pop())); }
void TKxSALCore::xTrue() { FSAL->BoolPush(true); }
void TKxSALCore::xFalse() { FSAL->BoolPush(false); }

// Both operands are popped before they are combined; with the pops inside the &&, a false first
// one would leave the second on the stack. The same holds for x_Or.
void TKxSALCore::xAnd() {
  const bool A = FSAL->BoolPop();
  const bool B = FSAL->BoolPop();
  FSAL->BoolPush(A && B);
}
void TKxSALCore::x_Or() {
  const bool A = FSAL->BoolPop();
  const bool B = FSAL->BoolPop();
  FSAL->BoolPush(A || B);
}
void TKxSALCore::xXor() {
  const bool A = FSAL->BoolPop();
  const bool B = FSAL->BoolPop();
  FSAL->BoolPush(A != B);
}
void TKxSALCore::xNot() { FSAL->BoolPush(!FSAL->BoolPop()); }

// The top of the stack is the left operand: "3 5 >" pops A = 5 and B = 3 and pushes true.
// Subtraction and division take the top as the right operand.
#define KX_SAL_COMPARE(Name, Op)        \
  void TKxSALCore::Name() {             \
    const Variant A = FSAL->Pop();      \
    const Variant B = FSAL->Pop();      \
    FSAL->BoolPush(A Op B);             \
  }
KX_SAL_COMPARE(xEq, ==)
KX_SAL_COMPARE(xNe, !=)
KX_SAL_COMPARE(xGe, >=)
KX_SAL_COMPARE(xLe, <=)
KX_SAL_COMPARE(xGt, >)
KX_SAL_COMPARE(xLt, <)
#undef KX_SAL_COMPARE

void TKxSALCore::xNeg() { FSAL->Push(Variant(0.0) - FSAL->Pop()); }
void TKxSALCore::xAbs() { FSAL->Push(std::fabs(FSAL->Pop().AsDouble())); }

// Adds the variants as they are, without the conversion to Double made for - * and /. The deeper
// value stays on the left, which matters when strings are joined.
void TKxSALCore::xAdd() {
  const Variant A = FSAL->Pop();
  const Variant B = FSAL->Pop();
  FSAL->Push(B + A);
}
void TKxSALCore::xSub() {
  const Variant A = FSAL->Pop();
  const Variant B = FSAL->Pop();
  FSAL->Push(B.AsDouble() - A.AsDouble());
}
void TKxSALCore::xMul() {
  const Variant A = FSAL->Pop();
  const Variant B = FSAL->Pop();
  FSAL->Push(B.AsDouble() * A.AsDouble());
}
void TKxSALCore::xDiv() {
  const Double A = FSAL->Pop().AsDouble();
  // Tested before the second pop, so the dividend is still on the stack when the error is raised.
  if (A == 0) throw EQuillException(RsEDivisionByZeroError);
  const Double B = FSAL->Pop().AsDouble();
  FSAL->Push(B / A);
}

void TKxSALCore::xvAdd() {
  Variant& V = FSAL->CurrentVariable()->Value();
  // An unset variable takes the popped value as it is, so a sum needs no starting value; the other
  // in-place operators raise through Value.
  if (VarIsEmpty(V)) V = FSAL->Pop();
  else V = V + FSAL->Pop();
}
void TKxSALCore::xvSub() {
  Variant& V = Value();
  V = V - FSAL->Pop();
}
void TKxSALCore::xvMul() {
  Variant& V = Value();
  V = V * FSAL->Pop();
}
void TKxSALCore::xvDiv() {
  Variant& V = Value();
  const Variant A = FSAL->Pop();
  if (A.AsDouble() == 0) throw EQuillException(RsEDivisionByZeroError);
  V = V / A;
}
void TKxSALCore::xDec() {
  Variant& V = Value();
  V = V - Variant(1.0);
}
void TKxSALCore::xInc() {
  Variant& V = Value();
  V = V + Variant(1.0);
}
// Followed by until, this counts a loop: from 3 the variable goes to 2, 1, 0 and the word pushes
// false, false, true, giving three passes. The test is for equality, so a count from 2.5 steps
// from 0.5 to -0.5 without a true.
void TKxSALCore::xDecZero() {
  Variant& V = Value();
  V = V - Variant(1.0);
  FSAL->BoolPush(V == Variant(0.0));
}

void TKxSALCore::xCr() { FSAL->Push(String("\r")); }
void TKxSALCore::xDup() {
  const Variant A = FSAL->Pop();
  FSAL->Push(A);
  FSAL->Push(A);
}
void TKxSALCore::xDrop() { FSAL->Pop(); }
// For "1 2 swap" A is 2 and B is 1; pushing A first puts 1 on top.
void TKxSALCore::xSwap() {
  const Variant A = FSAL->Pop();
  const Variant B = FSAL->Pop();
  FSAL->Push(A);
  FSAL->Push(B);
}
void TKxSALCore::xCap() { FSAL->SetCaption(VarToStr(FSAL->Pop())); }

}  // namespace kx
