// Expression nodes of compiled bodies: literals, locals, elements, fields,
// built-ins, unary and binary operators and their specialised forms.
#include "KxInterpreterCompiled.internal.h"

namespace kx {

namespace {
// An ordinal of the kind K (see OrdinalPair) into Out.
void PutOrdinal(Variant& Out, int K, Int64 V) {
  TVarData& D = Out.Data();
  // A number up to Date or an Int64 holds nothing to free.
  if (D.VType > varDate && D.VType != varInt64) Out = Variant();
  if (K == 1) D.VType = varInteger, D.VInteger = Integer(V);
  else D.VType = varInt64, D.VInt64 = V;
}
int OrdinalKind(Word T) { return T == varInteger ? 1 : T == varInt64 ? 2 : 0; }
}  // namespace

// The object a plain name that no slot names means now: an exception
// variable of a running 'on' clause (unless names are answered ahead,
// which come before it), else what the interpreter answers ahead.
auto TKxInterpreterFunction::TCompiled::NamedNow(TFn& F, const TRun& R, const String& Name) -> TObject* {
  if (R.Caught) [[unlikely]] {
    // Where names are answered ahead, Self and the components come first,
    // then the locals, the variables of the running 'on' clauses among them.
    if (R.Ahead)
      if (TObject* O = F.ObjectAhead(Name)) return O;
    for (const TCaught* C = R.Caught; C; C = C->Outer)
      if (Cmp(C->Name, Name)) {
        // No longer a live object: the evaluator's way reads it.
        const TVarData& D = C->Var->Value.Data();
        if (D.VType != varObject() || !D.VPointer || !KxObjectLive(D)) return nullptr;
        return static_cast<TObject*>(D.VPointer);
      }
    if (R.Ahead) return nullptr;
  }
  return F.ObjectAhead(Name);
}

// The value as a number without a Variant: 1 for an Integer, 2 for a
// Double (in D either way), 0 when Eval has to tell.
auto TKxInterpreterFunction::TCompiled::TExpr::Num(TRun& R, Double& D) const -> int {
  Integer V;
  if (SmallOf(*this, R, V) != skInt) return 0;
  D = V;
  return 1;
}

auto TKxInterpreterFunction::TCompiled::GenericSmall(const TExpr& E, TRun& R, Integer& V) -> TSmall {
  switch (E.Read) {
    case TExpr::rkSlot: {
      TKxInterpreterVar* Var = R.Slots[E.DirectSlot];
      return Var ? SmallOf(Var->Value, V) : skOther;
    }
    case TExpr::rkConst:
      V = E.ConstValue;
      return E.ConstKind;
    case TExpr::rkLocalConst:
      return LocalConstSmall(E, R, V);
    default:
      return E.Small(R, V);
  }
}

auto TKxInterpreterFunction::TCompiled::NumOf(const Variant& X, Double& D) -> int {
  if (X.Data().VType == varDouble) {
    D = X.Data().VDouble;
    return 2;
  }
  if (X.Data().VType == varInteger) {
    D = X.Data().VInteger;
    return 1;
  }
  return 0;
}

auto TKxInterpreterFunction::TCompiled::GenericNum(const TExpr& E, TRun& R, Double& D) -> int {
  if (E.DirectSlot >= 0) {
    const TKxInterpreterVar* V = R.Slots[E.DirectSlot];
    return V ? NumOf(V->Value, D) : 0;
  }
  if (E.NumKind) {
    D = E.NumValue;
    return E.NumKind;
  }
  return E.Num(R, D);
}

auto TKxInterpreterFunction::TCompiled::TLit::Eval(TRun&, Variant& Out) const -> bool {
  Out = Value;
  return true;
}

auto TKxInterpreterFunction::TCompiled::TNil::Eval(TRun& R, Variant& Out) const -> bool {
  const TFn* F = R.Fn;
  if (!F || R.Frame->Vars.Count() != R.B->VarCount) return false;
  const uint64_t Now = KxInterpreterLookupEpoch();
  if (Now != Epoch || F->FAdapter != A || F->FSharedAdapter != S) {
    if (!MeansNil(*F, IsNull)) return false;
    A = F->FAdapter;
    S = F->FSharedAdapter;
    Epoch = Now;
  }
  if (IsNull) Out = Null();
  else Out = P2V(nullptr);
  return true;
}

auto TKxInterpreterFunction::TCompiled::TLocal::Eval(TRun& R, Variant& Out) const -> bool {
  TKxInterpreterVar* V = R.Slots[Slot];
  if (!V) [[unlikely]]
    return AheadRead && R.Ahead && AheadObject(R, Slot, Out);
  // A record value may need its type completed, which the reading path does.
  if (V->Value.Data().VType == RecordType) return false;
  Out = V->Value;
  return true;
}

auto TKxInterpreterFunction::TCompiled::TLocal::Small(TRun& R, Integer& Out) const -> TSmall {
  TKxInterpreterVar* V = R.Slots[Slot];
  return V ? SmallOf(V->Value, Out) : skOther;
}

auto TKxInterpreterFunction::TCompiled::TLocal::Num(TRun& R, Double& D) const -> int {
  const TKxInterpreterVar* V = R.Slots[Slot];
  return V ? NumOf(V->Value, D) : 0;
}

auto TKxInterpreterFunction::TCompiled::TNamedObject::Eval(TRun& R, Variant& Out) const -> bool {
  TObject* O = NamedNow(*R.Fn, R, Name);
  if (!O) return false;
  Out = O2V(O);
  return true;
}

auto TKxInterpreterFunction::TCompiled::TCaughtMessage::Eval(TRun& R, Variant& Out) const -> bool {
  const String* T = Text(R);
  if (!T) return false;
  Out = *T;
  return true;
}

auto TKxInterpreterFunction::TCompiled::TCaughtMessage::Text(TRun& R) const -> const String* {
  if (!R.Fn || R.Ahead) return nullptr;
  TFn& F = *R.Fn;
  const TKxInterpreterVar* V = nullptr;
  for (const TCaught* C = R.Caught; C && !V; C = C->Outer)
    if (Cmp(C->Name, Name)) V = C->Var;
  if (!V) return nullptr;
  const TVarData& D = V->Value.Data();
  if (D.VType != varObject() || !D.VPointer || !KxObjectLive(D)) return nullptr;
  auto* const Obj = static_cast<TObject*>(D.VPointer);
  if (!F.FAdapter || !F.FSharedAdapter || !TCallAssign::PlainOwner(F, Site)) return nullptr;
  if (Site.Find(F.FAdapter, F.FSharedAdapter, Obj->ClassType(), Member, 0) != TKxMemberSite::mkGetter ||
      !KxInterpreter_SysUtils::ReadsMessage(Site.Getter->Func))
    return nullptr;
  // As the member's call leaves it: no object freed by it.
  F.FFreedObject = nullptr;
  return &static_cast<Exception*>(Obj)->Message();
}

// The one-dimensional array V holds and the offset of its element at
// Index; null when the tree cannot reach it.
auto TKxInterpreterFunction::TCompiled::ElementOf(TRun& R, TKxInterpreterVar* V, Word ArrayType, const TExpr& Index, size_t& Offset) -> TKxInterpreterArrayRec* {
  if (!V) return nullptr;
  TKxInterpreterArrayRec* A = ArrayRec(V->Value, ArrayType);
  if (!A || A->DimCount != 1) return nullptr;
  Integer At;
  if (SmallOf(Index, R, At) != skInt) {
    Variant I;
    if (!Index.Eval(R, I) || I.Data().VType != varInteger) return nullptr;
    At = I.Data().VInteger;
  }
  if (At < A->LowBounds[0] || At > A->HighBounds[0]) return nullptr;
  Offset = size_t(At - A->LowBounds[0]);
  return A;
}

auto TKxInterpreterFunction::TCompiled::TElem::Eval(TRun& R, Variant& Out) const -> bool {
  const TKxInterpreterVar* V = R.Slots[Slot];
  if (V && V->Value.Data().VType == varString) return CharOf(R, V->Value, Out);
  size_t Offset;
  TKxInterpreterArrayRec* A = Locate(R, Offset);
  if (!A) return false;
  const Integer At = Integer(Offset) + A->LowBounds[0];
  Out = KxInterpreterArrayGet(A, &At, 1);
  return true;
}

auto TKxInterpreterFunction::TCompiled::TElem::Small(TRun& R, Integer& V) const -> TSmall {
  size_t Offset;
  TKxInterpreterArrayRec* A = Locate(R, Offset);
  if (!A) return skOther;
  if (A->ElemType == varInteger && A->ElemSize == Integer(sizeof(Integer))) {
    std::memcpy(&V, A->Raw.data() + Offset * sizeof(Integer), sizeof(Integer));
    return skInt;
  }
  if (Offset < A->Vars.size()) return SmallOf(A->Vars[Offset], V);
  return skOther;
}

// a[i, j] of a two-dimensional array a (a local or unit-level one): read
// in the array's own storage; an index outside or anything but such an
// array there leaves it to the reading path.
auto TKxInterpreterFunction::TCompiled::Element2Of(TRun& R, Integer Slot, Word ArrayType, const TExpr& I1, const TExpr& I2, std::array<Integer, 2>& At) -> TKxInterpreterArrayRec* {
  TKxInterpreterVar* V = R.Slots[Slot];
  TKxInterpreterArrayRec* A = V ? ArrayRec(V->Value, ArrayType) : nullptr;
  if (!A || A->DimCount != 2) return nullptr;
  const TExpr* Index[2] = {&I1, &I2};
  for (size_t K = 0; K < 2; ++K) {
    if (SmallOf(*Index[K], R, At[K]) != skInt) {
      Variant X;
      if (!Index[K]->Eval(R, X) || X.Data().VType != varInteger) return nullptr;
      At[K] = X.Data().VInteger;
    }
    if (At[K] < A->LowBounds[K] || At[K] > A->HighBounds[K]) return nullptr;
  }
  return A;
}

auto TKxInterpreterFunction::TCompiled::TElem2::Eval(TRun& R, Variant& Out) const -> bool {
  std::array<Integer, 2> At;
  TKxInterpreterArrayRec* A = Element2Of(R, Slot, ArrayType, *Index1, *Index2, At);
  if (!A) return false;
  Out = KxInterpreterArrayGet(A, At.data(), 2);
  return true;
}

auto TKxInterpreterFunction::TCompiled::TElem2::Small(TRun& R, Integer& V) const -> TSmall {
  Variant X;
  return Eval(R, X) ? SmallOf(X, V) : skOther;
}

auto TKxInterpreterFunction::TCompiled::TFieldRef::TKept::FindAnew(TKxInterpreterRecord* D, const String& Name) const -> const TKxInterpreterRecField* {
  if (!D) return nullptr;
  const TKxInterpreterRecField* Fd = D->FindField(Name);
  if (!Fd) return nullptr;
  if (D != Desc) {
    D->AddRef();
    if (Desc) Desc->Release();
    Desc = D;
  }
  At = size_t(Fd - D->Fields.data());
  Offset = Fd->Offset;
  Typ = Fd->Typ;
  return Fd;
}

// Cmp, with the usual case of the very same text decided here.
auto TKxInterpreterFunction::TCompiled::TFieldRef::SameName(const String& A, const String& B) -> bool {
  const size_t N = A.size();
  if (N == B.size()) {
    // Names are short: a loop here beats a call.
    const char *P = A.data(), *Q = B.data();
    size_t I = 0;
    while (I < N && P[I] == Q[I]) ++I;
    if (I == N) return true;
  }
  return Cmp(A, B);
}

// The variable's record, or its element's a[i] of a one-dimensional array
// (the index read here, a local without a call), then each record nested
// on the way, one pass from the outside in: nothing is copied, and a
// type seen before finds its field by its place alone. Only while the
// adapters answer fields the library's way (see TRun::FieldsAsked): one
// that answers them its own way is asked for each field, as the reading
// path asks it.
inline auto TKxInterpreterFunction::TCompiled::TFieldRef::RecordHere(TRun& R) const -> const Variant* {
  if (R.FieldsAsked) [[unlikely]]
    return nullptr;
  TKxInterpreterVar* V = R.Slots[Slot];
  if (!V) return nullptr;
  const Variant* Rec = &V->Value;
  if (Index2) {
    // a[i, j].f: the element where the array's storage keeps it, the
    // first index running fastest.
    std::array<Integer, 2> At;
    TKxInterpreterArrayRec* A = Element2Of(R, Slot, ArrayType, *Index, *Index2, At);
    if (!A) return nullptr;
    const size_t Offset = size_t(At[0] - A->LowBounds[0]) +
                          size_t(At[1] - A->LowBounds[1]) * size_t(A->HighBounds[0] - A->LowBounds[0] + 1);
    if (Offset >= A->Vars.size()) return nullptr;
    Rec = &A->Vars[Offset];
  } else if (Index) {
    TKxInterpreterArrayRec* A = ArrayRec(V->Value, ArrayType);
    if (!A || A->DimCount != 1) return nullptr;
    const TExpr& I = *Index;
    Integer Pos;
    const TSmall K = I.Read == TExpr::rkSlot && I.DirectSlot >= 0 ? SlotSmall(I, R, Pos) : SmallOf(I, R, Pos);
    if (K != skInt) {
      Variant X;
      if (!I.Eval(R, X) || X.Data().VType != varInteger) return nullptr;
      Pos = X.Data().VInteger;
    }
    if (Pos < A->LowBounds[0] || Pos > A->HighBounds[0]) return nullptr;
    const size_t Offset = size_t(Pos - A->LowBounds[0]);
    if (Offset >= A->Vars.size()) return nullptr;
    Rec = &A->Vars[Offset];
  }
  if (Rec->Data().VType != RecordType) return nullptr;
  for (const TVia& W : Via) {
    // A record held in a field is shared with it, as any copy of a
    // record value is: its fields are the nested record's own.
    auto* H = static_cast<TKxInterpreterRecHolder*>(Rec->Data().VPointer);
    if (!H) return nullptr;
    Integer Off;
    Word T;
    if (!W.Kept.Place(H->RecordDesc, W.Name, Off, T) || (T != 0 && T != varVariant)) return nullptr;
    const auto* Inner = reinterpret_cast<const Variant*>(static_cast<const char*>(H->Data) + Off);
    if (Inner->Data().VType != RecordType) return nullptr;
    Rec = Inner;
  }
  return Rec;
}

// The record value the field belongs to; null when Locate would fail.
auto TKxInterpreterFunction::TCompiled::TFieldRef::Record(TRun& R) const -> const Variant* {
  return RecordHere(R);
}

inline auto TKxInterpreterFunction::TCompiled::TFieldRef::LocateHere(TRun& R, void*& Data) const -> const TKxInterpreterRecField* {
  const Variant* Rec = RecordHere(R);
  if (!Rec) return nullptr;
  auto* H = static_cast<TKxInterpreterRecHolder*>(Rec->Data().VPointer);
  if (!H) return nullptr;
  const TKxInterpreterRecField* Fd = Last.Find(H->RecordDesc, Name);
  if (!Fd) return nullptr;
  Data = H->Data;
  return Fd;
}

auto TKxInterpreterFunction::TCompiled::TFieldRef::Locate(TRun& R, void*& Data) const -> const TKxInterpreterRecField* {
  return LocateHere(R, Data);
}

auto TKxInterpreterFunction::TCompiled::TField::Eval(TRun& R, Variant& Out) const -> bool {
  void* Data;
  const TKxInterpreterRecField* Fd = Ref.LocateHere(R, Data);
  if (!Fd) return false;
  Variant V = KxInterpreterReadField(*Fd, Data);
  // A record read from a field may need its type completed.
  if (V.Data().VType == Ref.RecordType) return false;
  Out = std::move(V);
  return true;
}

// Same path, same record: the variable, the index and every field on the
// way are read alike, and nothing between two such reads changes them.
auto TKxInterpreterFunction::TCompiled::TFieldRef::SamePath(const TFieldRef& O) const -> bool {
  if (Slot != O.Slot || ArrayType != O.ArrayType || RecordType != O.RecordType ||
      !Index != !O.Index || Index2 || O.Index2 || Via.size() != O.Via.size())
    return false;
  if (Index) {
    const TExpr &I = Looked(*Index), &J = Looked(*O.Index);
    const bool Locals = I.Read == TExpr::rkSlot && J.Read == TExpr::rkSlot && I.DirectSlot >= 0 &&
                        I.DirectSlot == J.DirectSlot;
    const bool Literals = I.Kind == TExpr::ekLit && J.Kind == TExpr::ekLit &&
                          I.ConstKind == skInt && J.ConstKind == skInt &&
                          I.ConstValue == J.ConstValue;
    if (!Locals && !Literals) return false;
  }
  for (size_t K = 0; K < Via.size(); ++K)
    if (!Cmp(Via[K].Name, O.Via[K].Name)) return false;
  return true;
}

// (Inlined into its readers here: a field read is one call.)
inline auto TKxInterpreterFunction::TCompiled::TField::SmallIn(const Variant& Rec, Integer& V) const -> TSmall {
  auto* H = static_cast<TKxInterpreterRecHolder*>(Rec.Data().VPointer);
  if (!H) return skOther;
  Integer Off;
  Word T;
  if (!Ref.Last.Place(H->RecordDesc, Ref.Name, Off, T)) return skOther;
  const char* const At = static_cast<const char*>(H->Data) + Off;
  if (T == 0 || T == varVariant) return SmallOf(*reinterpret_cast<const Variant*>(At), V);
  if (T != varInteger && T != varBoolean) return skOther;
  std::memcpy(&V, At, sizeof(Integer));
  if (T == varInteger) return skInt;
  V = V != 0;
  return skBool;
}

auto TKxInterpreterFunction::TCompiled::TField::SmallHere(TRun& R, Integer& V) const -> TSmall {
  const Variant* Rec = Ref.RecordHere(R);
  return Rec ? SmallIn(*Rec, V) : skOther;
}

auto TKxInterpreterFunction::TCompiled::TField::FieldSmall(const TExpr& E, TRun& R, Integer& V) -> TSmall {
  return static_cast<const TField&>(E).SmallHere(R, V);
}

auto TKxInterpreterFunction::TCompiled::TField::FieldOrd(const TExpr& E, TRun& R, Int64& V) -> int {
  Integer N;
  if (static_cast<const TField&>(E).SmallHere(R, N) != skInt) return 0;
  V = N;
  return 1;
}

auto TKxInterpreterFunction::TCompiled::TField::Num(TRun& R, Double& D) const -> int {
  void* Data;
  const TKxInterpreterRecField* Fd = Ref.LocateHere(R, Data);
  if (!Fd) return 0;
  if (const Variant* X = TFieldRef::VariantAt(*Fd, Data)) return NumOf(*X, D);
  if (Fd->Typ == varDouble) {
    std::memcpy(&D, static_cast<const char*>(Data) + Fd->Offset, sizeof(Double));
    return 2;
  }
  return TExpr::Num(R, D);
}

// Ord or Length as an Integer; Byte: Ord of a character.
auto TKxInterpreterFunction::TCompiled::TBuiltin::Code(TRun& R, Integer& V, bool& IsByte) const -> bool {
  IsByte = false;
  if (Which == TDirect::Ord) {
    if (ElemArg && ElemArg->CharCode(R, V)) return IsByte = true;
    if (SmallOf(*Arg, R, V) == skInt) return true;
  }
  // A clause variable's message is measured where it stands.
  if (MessageArg && Which == TDirect::Length) {
    const String* T = MessageArg->Text(R);
    if (!T) return false;
    V = Integer(T->size());
    return true;
  }
  // A local is read in place; anything else through a value of its own.
  if (Arg->DirectSlot >= 0) {
    const TKxInterpreterVar* L = R.Slots[Arg->DirectSlot];
    return L && CodeOf(L->Value, V, IsByte);
  }
  Variant Tmp;
  return Arg->Eval(R, Tmp) && CodeOf(Tmp, V, IsByte);
}

auto TKxInterpreterFunction::TCompiled::TBuiltin::CodeOf(const Variant& X, Integer& V, bool& IsByte) const -> bool {
  if (Which == TDirect::Ord && X.Data().VType == varInteger) {
    V = X.Data().VInteger;
    return true;
  }
  if (Which == TDirect::Length && X.Data().VType == varArray()) {
    // A many-dimensional array's error is the routine's to raise.
    const TKxInterpreterArrayRec* A = ArrayRec(X, varArray());
    if (!A || A->DimCount != 1) return false;
    V = A->ElemCount;
    return true;
  }
  // A varString's text is read in place, without the platform's call.
  const String* P = X.Data().VType == varString ? &TextOf(X) : VarStrPtr(X);
  if (!P) return false;
  if (Which == TDirect::Length) {
    V = Integer(P->size());
  } else {
    V = Byte(P->empty() ? '\0' : (*P)[0]);
    IsByte = true;
  }
  return true;
}

// The argument's errors are the reading path's to raise, with their
// positions: here they only mean the node cannot tell.
auto TKxInterpreterFunction::TCompiled::TBuiltin::Eval(TRun& R, Variant& Out) const -> bool {
  if (!(R.Builtins & Bit)) return false;
  try {
    return EvalHere(R, Out);
  } catch (...) {
    return false;
  }
}

auto TKxInterpreterFunction::TCompiled::TBuiltin::EvalHere(TRun& R, Variant& Out) const -> bool {
  Integer V;
  if (Which == TDirect::Chr) {
    if (SmallOf(*Arg, R, V) != skInt) {
      Variant Tmp;
      const Variant* X = ArgValue(R, Tmp);
      if (!X || X->Data().VType != varInteger) return false;
      V = X->Data().VInteger;
    }
    // A code outside 0..255 is the routine's range error to raise.
    if (uint32_t(V) > 255) return false;
    ShareValue(Out, KxInterpreter_System::OneCharString(Char(Byte(V))));
    return true;
  }
  bool IsByte;
  if (!Code(R, V, IsByte)) return false;
  if (IsByte) Out = Byte(V);
  else Out = V;
  return true;
}

auto TKxInterpreterFunction::TCompiled::TBuiltin::Small(TRun& R, Integer& V) const -> TSmall {
  if (Which == TDirect::Chr || !(R.Builtins & Bit)) return skOther;
  bool IsByte;
  try {
    if (!Code(R, V, IsByte) || (IsByte && !ByteAsInteger)) return skOther;
  } catch (...) {
    return skOther;
  }
  return skInt;
}

// Small of Ord(x) and Length(x) for a local x holding an Integer or a
// string, read in place; anything else the way Small reads it.
auto TKxInterpreterFunction::TCompiled::TBuiltin::LocalSmall(const TExpr& E, TRun& R, Integer& V) -> TSmall {
  const auto& B = static_cast<const TBuiltin&>(E);
  const TKxInterpreterVar* L = R.Slots[B.Arg->DirectSlot];
  if (!L || !(R.Builtins & B.Bit)) return B.Small(R, V);
  const TVarData& D = L->Value.Data();
  if (D.VType == varString) {
    const String& Text = TextOf(L->Value);
    if (B.Which == TDirect::Length) {
      V = Integer(Text.size());
      return skInt;
    }
    if (!B.ByteAsInteger) return skOther;
    V = Byte(Text.empty() ? '\0' : Text[0]);
    return skInt;
  }
  if (D.VType == varInteger && B.Which == TDirect::Ord) {
    V = D.VInteger;
    return skInt;
  }
  return B.Small(R, V);
}

  // Operand, or what its check for a value checks
auto TKxInterpreterFunction::TCompiled::TUnary::Eval(TRun& R, Variant& Out) const -> bool {
  Variant V;
  if (!Operand->Eval(R, V)) return false;
  if (Op == ttNot) Out = !V;
  else if (Op == ttMinus) Out = -V;
  else Out = std::move(V);
  return true;
}

// not, - and + of an Integer, and not of a Boolean, as the Variant
// operators give them; -2147483648 becomes an Int64 there.
auto TKxInterpreterFunction::TCompiled::TUnary::Small(TRun& R, Integer& V) const -> TSmall {
  Integer A;
  const TSmall K = SmallOf(*Operand, R, A);
  return Apply(Op, K, A, V);
}

auto TKxInterpreterFunction::TCompiled::TUnary::Num(TRun& R, Double& D) const -> int {
  if (Op == ttNot) return TExpr::Num(R, D);
  Double A;
  const int K = Operand->Num(R, A);
  if (K != 2) return K == 1 ? TExpr::Num(R, D) : 0;
  D = Op == ttMinus ? -A : A;
  return 2;
}

// Arithmetic with a Double in it, as DoubleOp makes it, operand by
// operand without Variants; anything else as Small gives it.
auto TKxInterpreterFunction::TCompiled::TBinary::Num(TRun& R, Double& D) const -> int {
  if (Op != ttPlus && Op != ttMinus && Op != ttMul && Op != ttDiv) return TExpr::Num(R, D);
  Double A, B;
  const int KA = NumOfExpr(*Left, R, A);
  if (!KA) return 0;
  const int KB = NumOfExpr(*Right, R, B);
  if (!KB) return 0;
  if (KA == 1 && KB == 1 && Op != ttDiv) return TExpr::Num(R, D);
  return Arith(Op, A, B, D);
}

auto TKxInterpreterFunction::TCompiled::TBinary::Eval(TRun& R, Variant& Out) const -> bool {
  if (Op == ttPlus || Op == ttMinus || Op == ttMul || Op == ttDiv) {
    Double X;
    const int K = NumOfExpr(*this, R, X);
    if (K == 2) {
      Out = Variant(X);
      return true;
    }
    if (K == 1) {
      Out = Variant(Integer(X));
      return true;
    }
  }
  // Integers and Int64s under an integer operator, without Variants.
  if (IntOperator(Op)) {
    Int64 A, B;
    if (const int KA = OrdinalOf(*Left, R, A)) {
      if (const int KB = OrdinalOf(*Right, R, B)) {
        if (Comparison(Op)) return KxCompareNumbers(Op, A, B, Out);
        Int64 V;
        if (const int K = OrdinalPair(Op, KA, A, KB, B, V)) {
          PutOrdinal(Out, K, V);
          return true;
        }
      }
    }
  }
  Variant L, Rv;
  if (!Left->Eval(R, L) || !Right->Eval(R, Rv)) return false;
  if (OrdinalOp(Op, L, Rv, Out)) return true;
  if (QuickOp(Op, L, Rv, Out)) return true;
  Out = KxApplyOperator(Op, L, Rv);
  return true;
}

// Arithmetic on Doubles (and Integers beside them) and comparisons of two
// Doubles as the Variant operators make them, without their dispatch.
// Anything that would not end finite is left to them, to give their
// result or raise their error.
auto TKxInterpreterFunction::TCompiled::DoubleOp(TTokenKind Op, const Variant& L, const Variant& Rv, Variant& Out) -> bool {
  const Word LT = L.Data().VType, RT = Rv.Data().VType;
  if (LT == varDouble && RT == varDouble) {
    // Unordered operands (NaN) compare as the platform's do: only <> holds.
    if (KxCompareNumbers(Op, L.Data().VDouble, Rv.Data().VDouble, Out)) return true;
  } else if (!((LT == varDouble && RT == varInteger) || (LT == varInteger && RT == varDouble) ||
               (Op == ttDiv && LT == varInteger && RT == varInteger))) {
    return false;
  }
  const Double A = LT == varDouble ? L.Data().VDouble : Double(L.Data().VInteger);
  const Double B = RT == varDouble ? Rv.Data().VDouble : Double(Rv.Data().VInteger);
  Double X;
  switch (Op) {
    case ttPlus: X = A + B; break;
    case ttMinus: X = A - B; break;
    case ttMul: X = A * B; break;
    case ttDiv:
      if (B == 0) return false;
      X = A / B;
      break;
    default: return false;
  }
  if (!std::isfinite(X)) return false;
  Out = Variant(X);
  return true;
}

// An Integer and a Byte (as Ord gives one), or two Bytes, under +, - or *
// or compared: the Variant operators read both as integers and give what
// they give for two Integers.
auto TKxInterpreterFunction::TCompiled::ByteOp(TTokenKind Op, const Variant& L, const Variant& Rv, Variant& Out) -> bool {
  const Word LT = L.Data().VType, RT = Rv.Data().VType;
  if ((LT != varByte && RT != varByte) || (LT != varInteger && LT != varByte) ||
      (RT != varInteger && RT != varByte))
    return false;
  switch (Op) {
    case ttPlus: case ttMinus: case ttMul: case ttEqu: case ttNotEqu: case ttLess:
    case ttGreater: case ttEquLess: case ttEquGreater:
      break;
    default:
      return false;
  }
  const Int64 A = LT == varByte ? Int64(L.Data().VByte) : Int64(L.Data().VInteger);
  const Int64 B = RT == varByte ? Int64(Rv.Data().VByte) : Int64(Rv.Data().VInteger);
  return KxIntegerOperator(Op, A, B, Out);
}

// Two ordinals, Integers or Int64s, as the Variant operators take them: an
// Int64 on either side makes the operation and its result 64-bit (shifts
// of an Int64 take the count modulo 64), but an Integer shifted stays 32
// bits whatever its count; two Integers stay 32 bits under the bitwise
// operators and give an Int64 where +, -, * or div leave 32 bits. An
// overflow, a zero divisor and every other kind are left to them, to give
// their result or raise their error; comparisons too (0).
auto TKxInterpreterFunction::TCompiled::OrdinalPair(TTokenKind Op, int KA, Int64 A, int KB, Int64 B, Int64& V) -> int {
  switch (Op) {
    case ttPlus: return OrdPair<ttPlus>(KA, A, KB, B, V);
    case ttMinus: return OrdPair<ttMinus>(KA, A, KB, B, V);
    case ttMul: return OrdPair<ttMul>(KA, A, KB, B, V);
    case ttIntDiv: return OrdPair<ttIntDiv>(KA, A, KB, B, V);
    case ttMod: return OrdPair<ttMod>(KA, A, KB, B, V);
    case ttAnd: return OrdPair<ttAnd>(KA, A, KB, B, V);
    case ttOr: return OrdPair<ttOr>(KA, A, KB, B, V);
    case ttXor: return OrdPair<ttXor>(KA, A, KB, B, V);
    case ttShl: return OrdPair<ttShl>(KA, A, KB, B, V);
    case ttShr: return OrdPair<ttShr>(KA, A, KB, B, V);
    default: return 0;
  }
}

auto TKxInterpreterFunction::TCompiled::OrdinalOp(TTokenKind Op, const Variant& L, const Variant& Rv, Variant& Out) -> bool {
  const int KA = OrdinalKind(L.Data().VType), KB = OrdinalKind(Rv.Data().VType);
  if (!KA || !KB) return false;
  const Int64 A = KA == 1 ? Int64(L.Data().VInteger) : L.Data().VInt64;
  const Int64 B = KB == 1 ? Int64(Rv.Data().VInteger) : Rv.Data().VInt64;
  if (Comparison(Op)) return KxCompareNumbers(Op, A, B, Out);
  Int64 V;
  const int K = OrdinalPair(Op, KA, A, KB, B, V);
  if (!K) return false;
  PutOrdinal(Out, K, V);
  return true;
}

// OrdinalOf of a node without a function of its own: a local, a
// literal, anything Small answers, and an integer operator on them.
auto TKxInterpreterFunction::TCompiled::GenericOrd(const TExpr& E, TRun& R, Int64& V) -> int {
  const TExpr& X = Looked(E);
  if (X.Read == TExpr::rkSlot && X.DirectSlot >= 0) {
    const TKxInterpreterVar* Var = R.Slots[X.DirectSlot];
    return Var ? OrdinalIn(Var->Value.Data(), V) : 0;
  }
  if (X.Kind == TExpr::ekLit) return OrdinalIn(static_cast<const TLit&>(X).Value.Data(), V);
  if (&X != &E) return OrdinalOf(X, R, V);
  if (X.Kind == TExpr::ekBinary) {
    const auto& Bin = static_cast<const TBinary&>(X);
    if (IntOperator(Bin.Op) && !Comparison(Bin.Op)) {
      Int64 A, B;
      const int KA = OrdinalOf(*Bin.Left, R, A);
      if (!KA) return 0;
      const int KB = OrdinalOf(*Bin.Right, R, B);
      if (!KB) return 0;
      return OrdinalPair(Bin.Op, KA, A, KB, B, V);
    }
  }
  Integer N;
  if (SmallOf(X, R, N) != skInt) return 0;
  V = N;
  return 1;
}

auto TKxInterpreterFunction::TCompiled::NewBinary(TTokenKind Op) -> std::unique_ptr<TBinary> {
  switch (Op) {
    case ttPlus: return std::make_unique<TBinaryOp<ttPlus>>();
    case ttMinus: return std::make_unique<TBinaryOp<ttMinus>>();
    case ttMul: return std::make_unique<TBinaryOp<ttMul>>();
    case ttIntDiv: return std::make_unique<TBinaryOp<ttIntDiv>>();
    case ttMod: return std::make_unique<TBinaryOp<ttMod>>();
    case ttEqu: return std::make_unique<TBinaryOp<ttEqu>>();
    case ttNotEqu: return std::make_unique<TBinaryOp<ttNotEqu>>();
    case ttLess: return std::make_unique<TBinaryOp<ttLess>>();
    case ttGreater: return std::make_unique<TBinaryOp<ttGreater>>();
    case ttEquLess: return std::make_unique<TBinaryOp<ttEquLess>>();
    case ttEquGreater: return std::make_unique<TBinaryOp<ttEquGreater>>();
    case ttAnd: return std::make_unique<TBinaryOp<ttAnd>>();
    case ttOr: return std::make_unique<TBinaryOp<ttOr>>();
    case ttXor: return std::make_unique<TBinaryOp<ttXor>>();
    case ttShl: return std::make_unique<TBinaryOp<ttShl>>();
    case ttShr: return std::make_unique<TBinaryOp<ttShr>>();
    default: return std::make_unique<TBinary>();
  }
}

// Bin, or the same operation as a TLocalConst when it has that form.
auto TKxInterpreterFunction::TCompiled::WithLocalConst(std::unique_ptr<TBinary> Bin) -> std::unique_ptr<TBinary> {
  if (Bin->Left->DirectSlot < 0 || Bin->Right->ConstKind != skInt || !IntOperator(Bin->Op))
    return Bin;
  auto N = std::make_unique<TLocalConst>();
  N->Op = Bin->Op;
  N->Tok = Bin->Tok;
  N->After = Bin->After;
  N->RoomBefore = Bin->RoomBefore;
  N->OpSlot = Bin->Left->DirectSlot;
  N->Read = TExpr::rkLocalConst;
  N->OpConst = Bin->Right->ConstValue;
  N->OpKind = Bin->Op;
  N->Left = std::move(Bin->Left);
  N->Right = std::move(Bin->Right);
  return N;
}

template <TTokenKind K>
auto TKxInterpreterFunction::TCompiled::FieldPairSmall(const TExpr& E, TRun& R, Integer& V) -> TSmall {
  const auto& Bin = static_cast<const TBinary&>(E);
  const auto& L = static_cast<const TField&>(*Bin.LeftQ);
  const Variant* Rec = L.Ref.RecordHere(R);
  Integer A, B;
  const TSmall KA = Rec ? L.SmallIn(*Rec, A) : skOther;
  if (KA == skOther) [[unlikely]]
    return BinarySmall<K, owAny, owAny>(E, R, V);
  const TSmall KB = static_cast<const TField&>(*Bin.RightQ).SmallIn(*Rec, B);
  return TBinary::Pair<K>(KA, A, KB, B, V);
}

// Two fields of one record under an operator that Small answers: the
// record found once for both (see FieldPairSmall).
auto TKxInterpreterFunction::TCompiled::SpecializeFields(TBinary& Bin) -> void {
  const auto* L = dynamic_cast<const TField*>(Bin.LeftQ);
  const auto* Rt = dynamic_cast<const TField*>(Bin.RightQ);
  if (!L || !Rt || L->SmallFn != &TField::FieldSmall || Rt->SmallFn != &TField::FieldSmall ||
      !L->Ref.SamePath(Rt->Ref))
    return;
  switch (Bin.Op) {
    case ttPlus: Bin.SmallFn = &FieldPairSmall<ttPlus>; break;
    case ttMinus: Bin.SmallFn = &FieldPairSmall<ttMinus>; break;
    case ttMul: Bin.SmallFn = &FieldPairSmall<ttMul>; break;
    case ttIntDiv: Bin.SmallFn = &FieldPairSmall<ttIntDiv>; break;
    case ttMod: Bin.SmallFn = &FieldPairSmall<ttMod>; break;
    case ttEqu: Bin.SmallFn = &FieldPairSmall<ttEqu>; break;
    case ttNotEqu: Bin.SmallFn = &FieldPairSmall<ttNotEqu>; break;
    case ttLess: Bin.SmallFn = &FieldPairSmall<ttLess>; break;
    case ttGreater: Bin.SmallFn = &FieldPairSmall<ttGreater>; break;
    case ttEquLess: Bin.SmallFn = &FieldPairSmall<ttEquLess>; break;
    case ttEquGreater: Bin.SmallFn = &FieldPairSmall<ttEquGreater>; break;
    case ttAnd: Bin.SmallFn = &FieldPairSmall<ttAnd>; break;
    case ttOr: Bin.SmallFn = &FieldPairSmall<ttOr>; break;
    case ttXor: Bin.SmallFn = &FieldPairSmall<ttXor>; break;
    case ttShl: Bin.SmallFn = &FieldPairSmall<ttShl>; break;
    case ttShr: Bin.SmallFn = &FieldPairSmall<ttShr>; break;
    default: break;
  }
}

// The value of a field assignment whose left operand (and perhaps its right
// one) is read from the target's own record, that record found once.
auto TKxInterpreterFunction::TCompiled::TFieldAssign::Fused(TRun& R, void*& Data, TSmall& K, Integer& N) const -> const TKxInterpreterRecField* {
  try {
    const Variant* Rec = Ref.RecordHere(R);
    if (!Rec) return nullptr;
    auto* H = static_cast<TKxInterpreterRecHolder*>(Rec->Data().VPointer);
    if (!H) return nullptr;
    const TKxInterpreterRecField* Fd = Ref.Last.Find(H->RecordDesc, Ref.Name);
    if (!Fd) return nullptr;
    Integer A, B;
    const TSmall KA = FuseLeft->SmallIn(*Rec, A);
    if (KA == skOther) return nullptr;
    const TSmall KB = FuseRight ? FuseRight->SmallIn(*Rec, B)
                                : SmallHere(*static_cast<const TBinary&>(*Value.Quick).RightQ, R, B);
    if (KB == skOther) return nullptr;
    K = FusePair(KA, A, KB, B, N);
    if (K == skOther) return nullptr;
    Data = H->Data;
    return Fd;
  } catch (...) {
    // The general way raises it again, where it did.
    return nullptr;
  }
}

// Whether the value is an operator that Small answers from its operands
// alone (what BinarySmall and FieldPairSmall give once both operands have
// an Integer or a Boolean), its left operand a field on the target's path.
auto TKxInterpreterFunction::TCompiled::TFieldAssign::Fuse() const -> void {
  FuseState = -1;
  const TExpr* Q = Value.Quick;
  if (!Q || Q->Kind != TExpr::ekBinary) return;
  const auto& Bin = static_cast<const TBinary&>(*Q);
  if (!Bin.LeftQ || !Bin.RightQ) return;
  const auto* L = dynamic_cast<const TField*>(Bin.LeftQ);
  if (!L || L->SmallFn != &TField::FieldSmall || !L->Ref.SamePath(Ref)) return;
  const auto* Rt = dynamic_cast<const TField*>(Bin.RightQ);
  if (Rt && (Rt->SmallFn != &TField::FieldSmall || !Rt->Ref.SamePath(Ref))) Rt = nullptr;
  auto Take = [&]<TTokenKind K>() {
    const TExpr::TSmallFn Fn = Bin.SmallFn;
    if (Fn != &BinarySmall<K, owAny, owSlot> && Fn != &BinarySmall<K, owAny, owConst> &&
        Fn != &BinarySmall<K, owAny, owAny> && Fn != &FieldPairSmall<K>)
      return;
    FuseLeft = L;
    FuseRight = Rt;
    FusePair = &PairFor<K>;
    FuseState = 1;
  };
  switch (Bin.Op) {
    case ttPlus: Take.template operator()<ttPlus>(); break;
    case ttMinus: Take.template operator()<ttMinus>(); break;
    case ttMul: Take.template operator()<ttMul>(); break;
    case ttIntDiv: Take.template operator()<ttIntDiv>(); break;
    case ttMod: Take.template operator()<ttMod>(); break;
    case ttEqu: Take.template operator()<ttEqu>(); break;
    case ttNotEqu: Take.template operator()<ttNotEqu>(); break;
    case ttLess: Take.template operator()<ttLess>(); break;
    case ttGreater: Take.template operator()<ttGreater>(); break;
    case ttEquLess: Take.template operator()<ttEquLess>(); break;
    case ttEquGreater: Take.template operator()<ttEquGreater>(); break;
    case ttAnd: Take.template operator()<ttAnd>(); break;
    case ttOr: Take.template operator()<ttOr>(); break;
    case ttXor: Take.template operator()<ttXor>(); break;
    default: break;
  }
}

// Bin's functions for its operator and operands; a plain TBinary of an
// operator without one keeps the general ways.
auto TKxInterpreterFunction::TCompiled::Specialize(std::unique_ptr<TBinary> Bin) -> std::unique_ptr<TBinary> {
  Bin->LeftQ = &Looked(*Bin->Left);
  Bin->RightQ = &Looked(*Bin->Right);
  TakeOperand(Bin->LeftIn, *Bin->LeftQ);
  TakeOperand(Bin->RightIn, *Bin->RightQ);
  switch (Bin->Op) {
    case ttPlus: SpecializeOp<ttPlus>(*Bin); break;
    case ttMinus: SpecializeOp<ttMinus>(*Bin); break;
    case ttMul: SpecializeOp<ttMul>(*Bin); break;
    case ttDiv: SpecializeOp<ttDiv>(*Bin); break;
    case ttIntDiv: SpecializeOp<ttIntDiv>(*Bin); break;
    case ttMod: SpecializeOp<ttMod>(*Bin); break;
    case ttEqu: SpecializeOp<ttEqu>(*Bin); break;
    case ttNotEqu: SpecializeOp<ttNotEqu>(*Bin); break;
    case ttLess: SpecializeOp<ttLess>(*Bin); break;
    case ttGreater: SpecializeOp<ttGreater>(*Bin); break;
    case ttEquLess: SpecializeOp<ttEquLess>(*Bin); break;
    case ttEquGreater: SpecializeOp<ttEquGreater>(*Bin); break;
    case ttAnd: SpecializeOp<ttAnd>(*Bin); break;
    case ttOr: SpecializeOp<ttOr>(*Bin); break;
    case ttXor: SpecializeOp<ttXor>(*Bin); break;
    case ttShl: SpecializeOp<ttShl>(*Bin); break;
    case ttShr: SpecializeOp<ttShr>(*Bin); break;
    default: break;
  }
  SpecializeFields(*Bin);
  return Bin;
}

inline auto TKxInterpreterFunction::TCompiled::TArrayArg::Fill(TRun& R, Variant* Values) const -> bool {
  for (size_t I = 0; I < Items.size(); ++I) {
    Integer V;
    const TSmall K = SmallOf(*Items[I], R, V);
    if (K != skOther) Values[I] = FromSmall(K, V);
    else if (!Items[I]->Eval(R, Values[I])) return false;
  }
  return true;
}

auto TKxInterpreterFunction::TCompiled::TArrayArg::EvalMany(TRun& R, Variant& Out) const -> bool {
  std::vector<Variant> Values(Items.size());
  if (!Fill(R, Values.data())) return false;
  Out = VarArrayOf(std::span<const Variant>(Values.data(), Items.size()));
  return true;
}

auto TKxInterpreterFunction::TCompiled::TArrayArg::Eval(TRun& R, Variant& Out) const -> bool {
  if (Items.size() > MaxPureArgs) [[unlikely]]
    return EvalMany(R, Out);
  std::array<Variant, MaxPureArgs> Values;
  if (!Fill(R, Values.data())) return false;
  Out = VarArrayOf(std::span<const Variant>(Values.data(), Items.size()));
  return true;
}

}  // namespace kx
