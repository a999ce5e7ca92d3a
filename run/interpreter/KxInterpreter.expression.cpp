// The expression evaluator: token stream, operator precedence over a value
// stack, designators (names, calls, indexes, members) and argument lists.
#include <algorithm>
#include <cstddef>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <memory>

#include "KxInterpreter.h"
#include "KxInterpreterEval.internal.h"
#include "SysUtils.h"
#include "Units.h"

namespace kx {

VCL_CLASS_EX(TKxInterpreterExpression, TComponent, nullptr, (void)0)

void KxInterpreterFreeGlobalAdapter();

namespace {
void InitUnit() {}
void FinalUnit() {
  KxInterpreterFreeGlobalAdapter();
  KxInterpreterFreeVariantTypes();
}
}  // namespace

VCL_UNIT(KxInterpreter, "", InitUnit, FinalUnit)

bool KxIsOperandToken(TTokenKind T) {
  return (T >= ttIdentifier && T <= ttString) || T == ttFalse || T == ttTrue;
}

bool KxIsBinaryOperator(TTokenKind T) { return T >= ttMul && T <= ttXor; }

namespace {

bool IsIntegerType(Word T) {
  switch (T) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64:
      return true;
    default:
      return false;
  }
}

// Lines before Pos, counting CR LF, LF and CR as one break each.
Integer LineOf(const String& Source, Integer Pos) {
  if (Pos < 0) Pos = 0;
  size_t End = std::min(size_t(Pos), Source.size());
  Integer Line = 0;
  for (size_t I = 0; I < End; ++I) {
    if (Source[I] == '\n') ++Line;
    else if (Source[I] == '\r' && (I + 1 >= Source.size() || Source[I + 1] != '\n')) ++Line;
  }
  return Line;
}

}  // namespace

// ===========================================================================
// Creation
// ===========================================================================
TKxInterpreterExpression::TKxInterpreterExpression(TComponent* AOwner)
    : TComponent(AOwner),
      FArgs(new TKxInterpreterArgs),
      FCurrArgs(FArgs),
      FAdapter(nullptr),
      FSharedAdapter(GlobalKxInterpreterAdapter()),
      FLastError(new EKxInterpreterError(-1, -1)) {
  FAdapter = CreateAdapter();
}

TKxInterpreterExpression::~TKxInterpreterExpression() {
  KxInterpreterVarFree(FValue);
  for (auto& V : FValueStack) VarClear(V);
  VarClear(FToken);
  delete FAdapter;
  delete FArgs;
  for (auto* A : FArgsPool) delete A;
  delete FLastError;
}

TKxInterpreterAdapter* TKxInterpreterExpression::CreateAdapter() {
  return new TKxInterpreterAdapter(this);
}

void TKxInterpreterExpression::SetAdapter(TKxInterpreterAdapter* Adapter) { FAdapter = Adapter; }

void TKxInterpreterExpression::SetDisableExternalFunctions(bool Value) {
  FDisableExternalFunctions = Value;
  if (FAdapter) FAdapter->SetDisableExternalFunctions(Value);
}

void TKxInterpreterExpression::Init() {
  KxInterpreterVarFree(FValue);
  for (TStackPtr I = 0; I <= FValueTop; ++I) VarClear(FValueStack[size_t(I)]);
  FValueTop = -1;
  FParser.Init();
  FCachePos = 0;
  FBacked = false;
  // A run starts with no token behind it, also after one whose scan failed.
  FTTyp = ttEmpty;
  FPrevTTyp = ttEmpty;
  FCurrArgs = FArgs;
  FAllowAssignment = true;
  if (FAdapter) FAdapter->ClearNonSource();
  FLastError->Clear();
  FLastError->ErrCode = -1;
  // Nothing of an earlier run's failure is left to read.
  FLastError->SetMessage(String());
  FLastError->ErrMessage.clear();
  FLastErrorScan.reset();
  FLastErrorOwed = nullptr;
}

void TKxInterpreterExpression::Run() {
  Init();
  NextToken();
  Expression1(FValue);
}

void TKxInterpreterExpression::SetSource(const String& Value) {
  FParser.SetSource(Value);
  FScan = nullptr;
  FParsed = false;
  SourceChanged();
}

void TKxInterpreterExpression::SwitchSource(const String& Source) {
  if (&Source != &FParser.GetSource() && Source != FParser.GetSource()) {
    FParser.SetSource(Source);
    FScan = nullptr;
  } else {
    FParser.Init();
  }
  FParsed = false;
}

Integer TKxInterpreterExpression::GetCurPos() const {
  return FParsed ? Integer(FCachePos) : FParser.GetPos();
}

void TKxInterpreterExpression::SetCurPos(Integer Value) {
  if (FParsed) FCachePos = std::min(size_t(Value < 0 ? 0 : Value), FTokenCache.size());
  else FParser.SetPos(Value);
  FBacked = false;
}

TKxInterpreterArgs* TKxInterpreterExpression::AcquireArgs() {
  if (FArgsPool.empty()) return new TKxInterpreterArgs;
  TKxInterpreterArgs* A = FArgsPool.back();
  FArgsPool.pop_back();
  A->Clear();
  A->ResultUsed = A->ResultForced = false;
  A->Identifier.clear();
  return A;
}

namespace {
// Empties the N values at V: a number, a date, a Boolean or Null holds
// nothing to let go of and is reset in place, anything else is cleared.
[[gnu::always_inline]] inline void ClearReleasedArgValues(Variant* V, size_t N) {
  for (size_t I = 0; I < N; ++I) {
    TVarData& D = V[I].Data();
    const Word T = D.VType;
    if (T == varEmpty) continue;
    if (T <= varDate || T == varBoolean) D = TVarData();
    else VarClear(V[I]);
  }
}
}  // namespace

void TKxInterpreterExpression::ReleaseArgs(TKxInterpreterArgs* Args) {
  // Calls fill the front slots and nearly always leave the others empty:
  // the types of the front four and of the rest are folded apart, and only
  // a part holding something is gone through.
  Variant* V = Args->Values.data();
  constexpr size_t Front = 4;
  static_assert(size_t(KxMaxArgs) > Front, "the front slots are some of them");
  Word Head = 0, Tail = 0;
  for (size_t I = 0; I < Front; ++I) Head |= V[I].Data().VType;
#ifdef __SSE2__
  // Whole values folded together: the type is the low word of the fold.
  static_assert(sizeof(TVarData) == sizeof(__m128i) && offsetof(TVarData, VType) == 0,
                "a value's type is its first word");
  __m128i Fold = _mm_setzero_si128();
#pragma GCC unroll 32
  for (size_t I = Front; I < size_t(KxMaxArgs); ++I)
    Fold = _mm_or_si128(Fold, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&V[I].Data())));
  Tail = Word(_mm_cvtsi128_si32(Fold));
#else
  for (size_t I = Front; I < size_t(KxMaxArgs); ++I) Tail |= V[I].Data().VType;
#endif
  if (Head != varEmpty) ClearReleasedArgValues(V, Front);
  if (Tail != varEmpty) [[unlikely]]
    ClearReleasedArgValues(V + Front, size_t(KxMaxArgs) - Front);
  Args->OpenArrayItems.clear();
  Args->OpenArrayValues.clear();
  if (!Args->Places.empty()) Args->Places.clear();
  if (FArgsPool.size() < 64) FArgsPool.push_back(Args);
  else delete Args;
}

// ===========================================================================
// Token stream
// ===========================================================================
void TKxInterpreterExpression::NextToken() {
  if (FBacked) {
    FBacked = false;
    return;
  }
  FPrevTTyp = FTTyp;
  if (FParsed) ReadToken();
  else ParseToken();
}

void TKxInterpreterExpression::Back() {
  if (FBacked) KxInterpreterError(2, PosBeg());
  FBacked = true;
}

void TKxInterpreterExpression::SafeBack() {
  if (!FBacked) FBacked = true;
}

void TKxInterpreterExpression::SelectScanCache() {
  const String& Source = FParser.GetSource();
  for (size_t I = 0; I < FScanCaches.size(); ++I) {
    if (FScanCaches[I]->Source != Source) continue;
    // Most recently used last.
    std::rotate(FScanCaches.begin() + std::ptrdiff_t(I), FScanCaches.begin() + std::ptrdiff_t(I) + 1,
                FScanCaches.end());
    FScan = FScanCaches.back().get();
    return;
  }
  // A kept evaluation still walks the tokens of the caches it started in.
  if (FScanCaches.size() >= 16 && FFastDepth == 0) FScanCaches.erase(FScanCaches.begin());
  auto C = std::make_shared<TScanCache>();
  C->Source = Source;
  C->Serial = KxInterpreterNewSerial();
  C->Index.assign(Source.size() + 1, 0);
  FScan = C.get();
  FScanCaches.push_back(std::move(C));
}

void TKxInterpreterExpression::ParseToken() {
  Integer Pos = FParser.GetPos();
  if (FScan) {
    if (int32_t Slot = FScan->Index[size_t(Pos)]) {
      const TScanEntry& E = FScan->Entries[size_t(Slot - 1)];
      FTTyp = E.Kind;
      FTokenStr = E.Text;
      FTokenStart = E.Start;
      if (E.HasValue) FToken = E.Value;
      FParser.SetPos(E.Next);
      return;
    }
  }
  ScanToken(Pos);
}

// Reads a token the cache does not know yet. Identifiers keep only their
// text: their value is the text itself.
void TKxInterpreterExpression::ScanToken(Integer Pos) {
  if (!FScan) SelectScanCache();
  FTTyp = FParser.Scan(FTokenStr, FTokenStart);
  bool HasValue = true;
  switch (FTTyp) {
    case ttInteger: {
      Int64 N = 0;
      if (!TryStrToInt64(FTokenStr, N))
        KxInterpreterErrorN(31, FTokenStart, "Integer constant too large: " + FTokenStr);
      if (N >= INT32_MIN && N <= INT32_MAX) FToken = Integer(N);
      else FToken = N;
      break;
    }
    case ttFloat: {
      TFormatSettings Settings = TFormatSettings::Invariant();
      Settings.DecimalSeparator = '.';
      Extended X = 0;
      if (!TryStrToFloat(FTokenStr, X, Settings)) KxInterpreterError(2, FTokenStart);
      FToken = Double(X);
      break;
    }
    case ttString:
      FToken = FTokenStr.substr(1, FTokenStr.size() - 2);
      break;
    case ttFalse:
      FToken = false;
      break;
    case ttTrue:
      FToken = true;
      break;
    default:
      HasValue = false;
      break;
  }
  FScan->Entries.push_back(TScanEntry{FParser.GetPos(), FTokenStart, FTTyp, HasValue, FTokenStr,
                                      HasValue ? FToken : Variant()});
  FScan->Index[size_t(Pos)] = int32_t(FScan->Entries.size());
}

std::shared_ptr<void>* TKxInterpreterExpression::CompiledBodySlot(Integer Pos) {
  if (!FScan || FParsed) return nullptr;
  return &FScan->Bodies[Pos];
}

Variant TKxInterpreterExpression::Token() const {
  if (FTTyp == ttIdentifier || FTTyp == ttArray) return Variant(FTokenStr);
  return FToken;
}

TTokenKind TKxInterpreterExpression::PeekToken() {
  if (FBacked) return FTTyp;
  const Integer Pos = GetCurPos();
  TTokenKind SavedTyp = FTTyp;
  Integer SavedStart = FTokenStart;
  String SavedStr = std::move(FTokenStr);
  Variant SavedToken = std::move(FToken);
  if (FParsed) ReadToken();
  else ParseToken();
  TTokenKind Next = FTTyp;
  if (FParsed) FCachePos = size_t(Pos);
  else FParser.SetPos(Pos);
  FTTyp = SavedTyp;
  FTokenStart = SavedStart;
  FTokenStr = std::move(SavedStr);
  FToken = std::move(SavedToken);
  return Next;
}

bool TKxInterpreterExpression::PeekKnownToken(TTokenKind& Kind) const {
  if (FBacked || FParsed || !FScan) return false;
  Integer Pos = FParser.GetPos();
  if (Pos < 0 || size_t(Pos) >= FScan->Index.size()) return false;
  int32_t Slot = FScan->Index[size_t(Pos)];
  if (!Slot) return false;
  Kind = FScan->Entries[size_t(Slot - 1)].Kind;
  return true;
}

// Token cache entries: kind (16 bits), then the payload of the kind.
void TKxInterpreterExpression::WriteToken() {
  auto Put = [this](const void* P, size_t N) {
    auto* B = static_cast<const unsigned char*>(P);
    FTokenCache.insert(FTokenCache.end(), B, B + N);
  };
  int16_t Kind = int16_t(FTTyp);
  Put(&Kind, 2);
  switch (FTTyp) {
    case ttIdentifier:
    case ttString:
    case ttUnknown: {
      String Text = FTTyp == ttString ? FToken.AsString() : FTokenStr;
      int32_t L = int32_t(Text.size());
      Put(&L, 4);
      Put(Text.data(), Text.size());
      break;
    }
    case ttInteger: {
      int64_t N = FToken.AsInt64();
      Put(&N, 8);
      break;
    }
    case ttFloat: {
      unsigned char Buf[16] = {};
      long double X = FToken.AsDouble();
      std::memcpy(Buf, &X, sizeof(X) < 10 ? sizeof(X) : 10);
      Put(Buf, 10);
      break;
    }
    case ttFalse:
    case ttTrue: {
      int32_t B = FTTyp == ttTrue;
      Put(&B, 4);
      break;
    }
    default:
      break;
  }
}

void TKxInterpreterExpression::ReadToken() {
  auto Get = [this](void* P, size_t N) {
    if (FCachePos + N > FTokenCache.size()) KxInterpreterError(2, Integer(FCachePos));
    std::memcpy(P, FTokenCache.data() + FCachePos, N);
    FCachePos += N;
  };
  if (FCachePos >= FTokenCache.size()) {
    FTTyp = ttEmpty;
    FTokenStr.clear();
    return;
  }
  int16_t Kind;
  Get(&Kind, 2);
  FTTyp = Kind;
  FTokenStr = TypToken(FTTyp);
  switch (FTTyp) {
    case ttIdentifier:
    case ttString:
    case ttUnknown: {
      int32_t L;
      Get(&L, 4);
      if (L < 0) KxInterpreterError(2, Integer(FCachePos));
      String Text(size_t(L), '\0');
      Get(Text.data(), size_t(L));
      // An identifier keeps its text: names are looked up by it.
      if (FTTyp == ttUnknown || FTTyp == ttIdentifier) FTokenStr = Text;
      if (FTTyp != ttUnknown) FToken = std::move(Text);
      break;
    }
    case ttInteger: {
      int64_t N;
      Get(&N, 8);
      if (N >= INT32_MIN && N <= INT32_MAX) FToken = Integer(N);
      else FToken = Int64(N);
      break;
    }
    case ttFloat: {
      unsigned char Buf[16] = {};
      Get(Buf, 10);
      long double X = 0;
      std::memcpy(&X, Buf, sizeof(X) < 10 ? sizeof(X) : 10);
      FToken = Double(X);
      break;
    }
    case ttFalse:
    case ttTrue: {
      int32_t B;
      Get(&B, 4);
      FToken = B != 0;
      break;
    }
    default:
      break;
  }
  FTokenStart = Integer(FCachePos) - Integer(FTokenStr.size());
}

void TKxInterpreterExpression::Parse() {
  FTokenCache.clear();
  FParsed = false;
  FParser.Init();
  FBacked = false;
  do {
    ParseToken();
    WriteToken();
  } while (FTTyp != ttEmpty);
  FParsed = true;
  FCachePos = 0;
}

String TKxInterpreterExpression::GetTokenStr() const {
  if (FParsed && FTTyp != ttUnknown) return TypToken(FTTyp);
  return FTokenStr;
}

Integer TKxInterpreterExpression::PosBeg() const {
  if (FParsed) return GetCurPos() - Integer(GetTokenStr().size());
  return FTokenStart;
}

Integer TKxInterpreterExpression::PosEnd() const { return GetCurPos(); }

void TKxInterpreterExpression::ErrorExpected(const String& Expected) {
  String Found = GetTokenStr();
  KxInterpreterErrorN2(103, PosBeg(), Expected,
                       Found.empty() && FTTyp == ttEmpty ? RsEInterpreter304 : "'" + Found + "'");
}

void TKxInterpreterExpression::ErrorNotImplemented(const String& Message) {
  KxInterpreterErrorN(2, PosBeg(), Message + RsENotImplemented);
}

// ===========================================================================
// Value stack
// ===========================================================================
void TKxInterpreterExpression::PushValue(const Variant& Value) {
  if (FValueTop >= KxStackSize - 1) KxInterpreterError(8, PosBeg());
  KxInterpreterVarCopy(FValueStack[size_t(++FValueTop)], Value);
}

void TKxInterpreterExpression::PopValue(Variant& Value) {
  if (FValueTop < 0) KxInterpreterError(2, PosBeg());
  Value = std::move(FValueStack[size_t(FValueTop--)]);
}

// ===========================================================================
// Evaluation
// ===========================================================================
void TKxInterpreterExpression::Expression1(Variant& Result) {
  TStackPtr Saved = FValueTop;
  auto Restore = [&] {
    while (FValueTop > Saved) VarClear(FValueStack[size_t(FValueTop--)]);
    FValueTop = Saved;
  };
  try {
    Variant R;
    if (!FastExpression(R)) Evaluate(-1, R);
    Restore();
    Result = std::move(R);
  } catch (EVariantError&) {
    Restore();
    KxExpressionConversionError(PosBeg());
  } catch (...) {
    Restore();
    throw;
  }
}

void TKxInterpreterExpression::Expression2(Word ExpType, Variant& Result) {
  Integer Pos = PosBeg();
  bool SavedAllow = FAllowAssignment;
  FAllowAssignment = false;
  try {
    Expression1(Result);
  } catch (...) {
    FAllowAssignment = SavedAllow;
    throw;
  }
  FAllowAssignment = SavedAllow;
  Word T = Result.Data().VType;
  // varEmpty asks for the value as it is (a case selector or label, whose
  // kind the caller checks).
  if (T == ExpType || ExpType == varEmpty) return;
  // varVariant asks for any ordinal as it is (a for loop's bound): a whole
  // number of any width, a Char or a Boolean.
  if (ExpType == varVariant) {
    Int64 Code;
    if (KxOrdinalOf(Result, Code) == okNone) KxInterpreterError(108, Pos);
    return;
  }
  // varInt64 asks for any whole number (a case selector or label, which
  // may be a Cardinal past MaxInt), given as an Int64.
  if (ExpType == varInt64) {
    if (!IsIntegerType(T)) KxInterpreterError(108, Pos);
    Result = Int64(Result.AsInt64());
    return;
  }
  if (ExpType == varInteger) {
    // Any integer that fits serves where an integer is required.
    if (IsIntegerType(T)) {
      Int64 N = Result.AsInt64();
      if (N >= INT32_MIN && N <= INT32_MAX) {
        Result = Integer(N);
        return;
      }
    }
    KxInterpreterError(108, Pos);
  }
  if (ExpType == varBoolean) KxInterpreterError(105, Pos);
  KxInterpreterError(1, Pos);
}

namespace {

bool IsReferenceWord(Word T) {
  return T == varObject() || T == varClass() || T == varSet() || T == varPointer();
}

// Two object values at one address name one object only when that object is
// the one both were given for: a value still naming a freed object never
// equals a new object the allocator placed at the same address.
bool SameObjectIdentity(const TVarData& L, const TVarData& R) {
  auto Slotted = [](const TVarData& D) {
    return (D.VType == varObject() || D.VType == varPointer()) && (D.Reserved2 | D.Reserved3);
  };
  const bool SL = Slotted(L), SR = Slotted(R);
  if (SL && SR)
    return L.Reserved1 == R.Reserved1 && L.Reserved2 == R.Reserved2 && L.Reserved3 == R.Reserved3;
  if (SL) return KxObjectSlotLive(L);
  if (SR) return KxObjectSlotLive(R);
  return true;
}

Variant Compare(TTokenKind Op, const Variant& L, const Variant& R) {
  Word LT = L.Data().VType, RT = R.Data().VType;
  if (Op == ttEqu || Op == ttNotEqu) {
    bool Raw = IsReferenceWord(LT) || (Op == ttNotEqu && LT == varUnknown);
    // An unset object variable compares as nil with a reference value.
    bool EmptyLeft = (LT == varEmpty) &&
                     (RT == varObject() || RT == varClass() || RT == varPointer());
    if (Raw || EmptyLeft) {
      uint64_t A = EmptyLeft ? 0 : uint64_t(L.Data().VInt64);
      uint64_t B = (RT == varEmpty || RT == varNull) ? 0 : uint64_t(R.Data().VInt64);
      if (LT == varSet()) {
        A &= 0xFFFFFFFFu;
        B &= 0xFFFFFFFFu;
      }
      bool Same = A == B;
      if (Same && A && !EmptyLeft) Same = SameObjectIdentity(L.Data(), R.Data());
      return Variant(Op == ttEqu ? Same : !Same);
    }
    return Variant(Op == ttEqu ? L == R : L != R);
  }
  switch (Op) {
    case ttGreater: return Variant(L > R);
    case ttLess: return Variant(L < R);
    case ttEquGreater: return Variant(L >= R);
    default: return Variant(L <= R);
  }
}

// How shifts and bitwise operators see an ordinal: 32 signed bits
// (Integer, SmallInt, ShortInt), 32 unsigned bits (Byte, Word, Cardinal:
// Rank orders them by width) or 64 bits; owNone for anything else.
enum TOrdWidth { owNone, owSigned32, owUnsigned32, owWide64 };
TOrdWidth OrdWidthOf(const TVarData& D, Int64& V, int& Rank) {
  Rank = 0;
  switch (D.VType) {
    case varInteger: V = D.VInteger; return owSigned32;
    case varSmallint: V = D.VSmallInt; return owSigned32;
    case varShortInt: V = D.VShortInt; return owSigned32;
    case varByte: V = D.VByte; Rank = 1; return owUnsigned32;
    case varWord: V = D.VWord; Rank = 2; return owUnsigned32;
    case varLongWord: V = D.VLongWord; Rank = 3; return owUnsigned32;
    case varInt64: V = D.VInt64; return owWide64;
    default: return owNone;
  }
}

// An unsigned value of the width Rank (see OrdWidthOf).
Variant UnsignedOfRank(int Rank, uint32_t V) {
  if (Rank == 1) return Variant(Byte(V));
  if (Rank == 2) return Variant(Word(V));
  return Variant(LongWord(V));
}

// Shifts and and, or, xor on ordinals of different widths, as compiled
// Pascal gives them: a shift works in its left operand's width (32 bits
// unless it is an Int64; a Byte, Word or Cardinal shifted is a Cardinal),
// the count taken modulo that width whatever the count's own type. and,
// or and xor keep two unsigned operands unsigned, two 32-bit signed ones
// 32 bits, and widen anything else (a signed operand beside an unsigned
// one, an Int64) to 64 bits. False when the operands are no such pair.
bool WidthOperator(TTokenKind Op, const TVarData& L, const TVarData& R, Variant& Out) {
  if (Op != ttShl && Op != ttShr && Op != ttAnd && Op != ttOr && Op != ttXor) return false;
  Int64 A, B;
  int RankA, RankB;
  const TOrdWidth WA = OrdWidthOf(L, A, RankA), WB = OrdWidthOf(R, B, RankB);
  if (WA == owNone || WB == owNone) return false;
  if (Op == ttShl || Op == ttShr) {
    if (WA == owWide64) {
      const uint64_t X = uint64_t(A);
      Out = Int64(Op == ttShl ? X << (B & 63) : X >> (B & 63));
      return true;
    }
    const uint32_t X = uint32_t(A), N = uint32_t(B & 31);
    const uint32_t Y = Op == ttShl ? X << N : X >> N;
    if (WA == owUnsigned32) Out = Variant(LongWord(Y));
    else Out = Integer(Y);
    return true;
  }
  const Int64 Y = Op == ttAnd ? A & B : Op == ttOr ? A | B : A ^ B;
  if (WA == owUnsigned32 && WB == owUnsigned32) Out = UnsignedOfRank(std::max(RankA, RankB), uint32_t(Y));
  else if (WA == owSigned32 && WB == owSigned32) Out = Integer(Y);
  else Out = Y;
  return true;
}

}  // namespace

Variant KxApplyOperator(TTokenKind Op, const Variant& L, const Variant& R) {
  // Two Integers: the platform's results (an Integer when it fits, else an
  // Int64; comparisons give Booleans) without its general dispatch.
  if (L.Data().VType == varInteger && R.Data().VType == varInteger) {
    Variant Out;
    if (KxIntegerOperator(Op, L.Data().VInteger, R.Data().VInteger, Out)) return Out;
  }
  if (L.Data().VType == varBoolean && R.Data().VType == varBoolean &&
      (Op == ttAnd || Op == ttOr || Op == ttXor)) {
    const bool A = L.Data().VBoolean, B = R.Data().VBoolean;
    return Variant(Op == ttAnd ? A && B : Op == ttOr ? A || B : A != B);
  }
  if (L.Data().VType == varSet() && (Op == ttPlus || Op == ttMinus)) {
    Integer A = L.Data().VInteger, B = R.Data().VInteger;
    return S2V(Op == ttPlus ? (A | B) : (A & ~B));
  }
  {
    Variant Out;
    if (WidthOperator(Op, L.Data(), R.Data(), Out)) return Out;
  }
  switch (Op) {
    case ttMul: return L * R;
    case ttDiv: return L / R;
    case ttIntDiv: return IntDiv(L, R);
    case ttMod: return L % R;
    case ttAnd: return L & R;
    case ttOr: return L | R;
    case ttXor: return L ^ R;
    case ttShl: return L << R;
    case ttShr: return L >> R;
    case ttPlus: return L + R;
    case ttMinus: return L - R;
    default: return Compare(Op, L, R);
  }
}


void TKxInterpreterExpression::NestingTooDeep() { KxInterpreterError(8, PosBeg()); }

bool TKxInterpreterExpression::StackShort() {
  // Room for one level's frames (a routine called from it, an adapter's
  // member and the raise unwinding through them included), under the
  // sanitizers too.
  return KxStackLeft() < 96 * 1024;
}

void TKxInterpreterExpression::Evaluate(TTokenKind OpTyp, Variant& Result) {
  TNesting Guard(*this);
  VarClear(Result);
  if (OpTyp != -1) NextToken();
  bool StartsWithIdentifier = FTTyp == ttIdentifier;
  // Whether this level read an operand yet: an operator before any (`1 + *
  // 2`, `* 2`) has nothing of its own on the left.
  bool Any = false;
  for (;;) {
    TTokenKind T = FTTyp;
    if (KxIsOperandToken(T)) {
      if (T == ttIdentifier) {
        FCurrArgs->Clear();
        InternalGetValue(nullptr, 0, Result);
      } else {
        Result = FToken;
      }
      NextToken();
      if (KxIsOperandToken(FTTyp)) KxInterpreterError(110, PosEnd());
      if (Prior(FTTyp) < Prior(OpTyp)) return;
    } else if (T == ttNot) {
      Variant R;
      Evaluate(ttNot, R);
      Result = !R;
    } else if ((T == ttPlus || T == ttMinus) && !KxIsOperandToken(FPrevTTyp) && FPrevTTyp != ttRB &&
               FPrevTTyp != ttRS) {
      Variant R;
      Evaluate(ttNot, R);
      if (T == ttMinus) Result = -R;
      else Result = std::move(R);
    } else if (KxIsBinaryOperator(T)) {
      if (!Any) ErrorExpected(RsEInterpreter301);
      if (Prior(OpTyp) >= Prior(T)) return;
      Variant Left, Right;
      PopValue(Left);
      Evaluate(T, Right);
      Result = KxApplyOperator(T, Left, Right);
    } else if (T == ttLB) {
      Evaluate(ttLB, Result);
      if (FTTyp != ttRB) ErrorExpected("')'");
      NextToken();
      // An operand right after a group is refused as one after an operand.
      if (KxIsOperandToken(FTTyp)) KxInterpreterError(110, PosEnd());
    } else if (T == ttLS) {
      NextToken();
      SetExpression1(Result);
      if (FTTyp != ttRS) ErrorExpected("']'");
      NextToken();
      if (KxIsOperandToken(FTTyp)) KxInterpreterError(110, PosEnd());
    } else {
      if (Result.Data().VType != varEmpty || StartsWithIdentifier) return;
      ErrorExpected(RsEInterpreter301);
    }
    Any = true;
    PushValue(Result);
  }
}

void KxSetElementError(const Variant& V, Integer Pos) {
  Int64 N;
  if (!KxWholeNumberOf(V, N)) KxInterpreterError(108, Pos);
  KxInterpreterErrorN(31, Pos, "Set element out of range (0..31): " + IntToStr(N));
}

void TKxInterpreterExpression::SetExpression1(Variant& Result) {
  Integer Mask = 0;
  // Each element is an ordinal of the set, 0 to 31, read and checked where
  // it stands; the stream is left on its last token.
  auto Element = [&]() -> Integer {
    Integer Pos = PosBeg();
    Variant V;
    if (FTTyp == ttInteger) {
      V = FToken;
    } else {
      FCurrArgs->Clear();
      InternalGetValue(nullptr, 0, V);
    }
    const Integer E = KxSetElementOf(V);
    if (E < 0) KxSetElementError(V, Pos);
    return E;
  };
  while (FTTyp == ttInteger || FTTyp == ttIdentifier) {
    const Integer Low = Element();
    NextToken();
    // low..high: every ordinal from low to high, none when high is below.
    if (FTTyp == ttDoublePoint) {
      NextToken();
      if (FTTyp != ttInteger && FTTyp != ttIdentifier) ErrorExpected(RsEInterpreter301);
      const Integer High = Element();
      NextToken();
      for (Integer E = Low; E <= High; ++E) Mask |= Integer(1u << unsigned(E));
    } else {
      Mask |= Integer(1u << unsigned(Low));
    }
    if (FTTyp == ttCol) {
      NextToken();
      continue;
    }
    if (FTTyp == ttRS) break;
    ErrorExpected("']'");
  }
  Result = S2V(Mask);
}

void TKxInterpreterExpression::ReadArgs() {
  TKxInterpreterArgs* Caller = FCurrArgs;
  TTokenKind Closing = FTTyp == ttLB ? ttRB : ttRS;
  TKxInterpreterArgs* Temp = AcquireArgs();
  Temp->Indexed = Caller->Indexed;
  FCurrArgs = Temp;
  Integer Count = 0;
  if (!Caller->Places.empty()) Caller->Places.clear();
  try {
    NextToken();
    if (FTTyp == Closing) {
      NextToken();
    } else {
      for (;;) {
        if (Count >= KxMaxArgs) KxInterpreterError(181, PosBeg());
        // A var parameter's value goes back to an argument that is a lone
        // name, or an element or a field (marked while it is read).
        String Name;
        bool MaybePlace = false;
        if (FTTyp == ttIdentifier) {
          TTokenKind Next = PeekToken();
          // A constant's name is no variable: a var parameter refuses it.
          if ((Next == ttCol || Next == Closing) && (Closing != ttRB || !NamesConstant(FTokenStr)))
            Name = FTokenStr;
          else MaybePlace = Next == ttLS || Next == ttPoint;
        }
        Temp->Clear();
        Variant V;
        if (FTTyp == ttLS) {
          std::vector<Variant> Items;
          NextToken();
          if (FTTyp != ttRS) {
            for (;;) {
              Variant E;
              Expression1(E);
              Items.push_back(std::move(E));
              if (FTTyp == ttCol) {
                NextToken();
                continue;
              }
              if (FTTyp == ttRS) break;
              ErrorExpected("']'");
            }
          }
          NextToken();
          V = VarArrayOf(std::span<const Variant>(Items.data(), Items.size()));
        } else if (MaybePlace) {
          ReadPlaceArgument(*Caller, Count, Closing, V);
        } else {
          Expression1(V);
        }
        Caller->Names[size_t(Count)] = Name;
        KxInterpreterVarCopy(Caller->Values[size_t(Count)], V);
        ++Count;
        if (FTTyp == ttCol) {
          NextToken();
          continue;
        }
        if (FTTyp == Closing) {
          NextToken();
          break;
        }
        ErrorExpected(Closing == ttRB ? "')'" : "']'");
      }
    }
  } catch (...) {
    FCurrArgs = Caller;
    ReleaseArgs(Temp);
    throw;
  }
  FCurrArgs = Caller;
  ReleaseArgs(Temp);
  Caller->Count = Count;
  Caller->FromScript = true;
}

void TKxInterpreterExpression::ReadPlaceArgument(TKxInterpreterArgs& Caller, Integer Index,
                                                 TTokenKind Closing, Variant& V) {
  TKxInterpreterArgs::TVarPlace P;
  FArgPlace = &P;
  try {
    Expression1(V);
  } catch (...) {
    FArgPlace = nullptr;
    throw;
  }
  FArgPlace = nullptr;
  // The designator is the whole argument only when nothing followed it.
  if (P.Index >= 0 && P.EndPos == PosBeg() && (FTTyp == ttCol || FTTyp == Closing)) {
    P.Index = Index;
    Caller.Places.push_back(std::move(P));
  }
}

// Called for the last name of the designator an argument begins with, once
// its value is read: an element of an array or string, or a field of a
// record, is a place a var parameter can write to; a call, a property or
// anything indexed by a host is not.
void TKxInterpreterExpression::MarkPlace(TKxInterpreterArgs::TVarPlace& P,
                                         const String& Identifier, const Variant& Value,
                                         const TKxInterpreterArgs& Args) {
  if (Args.Obj && Args.ObjTyp != varRecord()) return;
  if (Args.Indexed) {
    const Word T = Value.Data().VType;
    if (Args.IndexHandled || !(T == varArray() || KxIsStrType(T) || VarIsArray(Value))) return;
    KxInterpreterVarCopy(P.Container, Value);
    P.Indexes.assign(Args.Values.begin(), Args.Values.begin() + Args.Count);
  } else if (Args.Count > 0 || !Args.Obj) {
    return;
  }
  P.Identifier = Identifier;
  P.Obj = Args.Obj;
  P.ObjTyp = Args.ObjTyp;
  P.EndPos = PosBeg();
  P.Index = 0;
}

// A Null stands between the index lists of a place with further indexes
// (a[i][j]): no index can be Null, reading the element would have refused it.
namespace {
bool IsIndexBreak(const Variant& V) { return V.Data().VType == varNull; }

// Whether the element Args indexes of the interpreter array Container
// holds the very array Value: a routine given that element for a var
// parameter (SetLength(a[i], n)) changed the array where it stands, and
// nothing goes back (arrays are not stored into one another).
bool HoldsArrayAt(const Variant& Container, const Variant& Value, const TKxInterpreterArgs& Args) {
  if (Value.Data().VType != varArray() || Container.Data().VType != varArray() || !Value.Data().VPointer)
    return false;
  TKxInterpreterArrayRec* A = KxInterpreterArrayOf(Container);
  if (!A || Args.Count != A->DimCount) return false;
  std::array<Integer, KxMaxArrayDims> Indexes{};
  for (Integer I = 0; I < Args.Count; ++I) {
    const Variant& X = Args.Values[size_t(I)];
    if (!VarIsOrdinal(X)) return false;
    const Int64 N = X.AsInt64();
    if (N < A->LowBounds[size_t(I)] || N > A->HighBounds[size_t(I)]) return false;
    Indexes[size_t(I)] = Integer(N);
  }
  const Variant Now = KxInterpreterArrayGet(A, Indexes.data(), Args.Count);
  return Now.Data().VType == varArray() && Now.Data().VPointer == Value.Data().VPointer;
}
}  // namespace

// Writes a var parameter's value to the element or field it was given,
// as an assignment to that designator would.
void TKxInterpreterExpression::WriteToPlace(const TKxInterpreterArgs::TVarPlace& P,
                                            const Variant& Value, Integer IdentPos) {
  // Further indexes (a[i][j]): the element a[i] as it stands now gets the
  // value at [j], then goes back to a[i] as a var argument of its own would.
  if (const auto Break = std::find_if(P.Indexes.begin(), P.Indexes.end(), IsIndexBreak);
      Break != P.Indexes.end()) [[unlikely]] {
    TKxInterpreterArgs::TVarPlace Outer = P;
    Outer.Indexes.assign(P.Indexes.begin(), Break);
    std::vector<std::vector<Variant>> Levels(1);
    for (auto It = Break + 1; It != P.Indexes.end(); ++It) {
      if (IsIndexBreak(*It)) Levels.emplace_back();
      else Levels.back().push_back(*It);
    }
    TKxInterpreterArgs* Block = AcquireArgs();
    try {
      // Block asks for the index list L of an element, or for the place's
      // name itself (of its record, when it is a field) with none.
      auto Ask = [&](const std::vector<Variant>* L) {
        Block->Obj = L ? nullptr : Outer.Obj;
        Block->ObjTyp = L ? 0 : Outer.ObjTyp;
        Block->Indexed = L != nullptr;
        Block->Count = L ? Integer(L->size()) : 0;
        if (L) std::copy(L->begin(), L->end(), Block->Values.begin());
      };
      // The element a[i] as it stands now: a text or a platform array is
      // read again by its name, the routine may have changed it; an
      // interpreter array is the one the place holds.
      Variant Container = Outer.Container;
      if (KxIsStrType(Container.Data().VType) || VarIsArray(Container)) {
        Ask(nullptr);
        Variant Now;
        if (!GetValue(Outer.Identifier, Now, *Block)) KxInterpreterErrorN(104, IdentPos, Outer.Identifier);
        Container = std::move(Now);
      }
      Variant Element;
      Ask(&Outer.Indexes);
      Block->Obj = Outer.Obj;
      Block->ObjTyp = Outer.ObjTyp;
      if (!GetElement(Container, Element, *Block)) KxInterpreterError(176, IdentPos);
      // The value goes in at the last list; each element on the way goes
      // back into the one it came from, but for an interpreter array: it
      // shares its elements with the one it came from (which would refuse
      // an array stored into it).
      auto Store = [&](auto& Self, Variant& Into, size_t Level) -> void {
        if (Level + 1 == Levels.size()) {
          Ask(&Levels[Level]);
          if (!HoldsArrayAt(Into, Value, *Block) && !SetElement(Into, Value, *Block))
            KxInterpreterError(176, IdentPos);
          return;
        }
        Variant Inner;
        Ask(&Levels[Level]);
        if (!GetElement(Into, Inner, *Block)) KxInterpreterError(176, IdentPos);
        Self(Self, Inner, Level + 1);
        if (Inner.Data().VType == varArray()) return;
        Ask(&Levels[Level]);
        if (!SetElement(Into, Inner, *Block)) KxInterpreterError(176, IdentPos);
      };
      Store(Store, Element, 0);
      ReleaseArgs(Block);
      Block = nullptr;
      if (Element.Data().VType != varArray()) WriteToPlace(Outer, Element, IdentPos);
    } catch (...) {
      if (Block) ReleaseArgs(Block);
      throw;
    }
    return;
  }
  TKxInterpreterArgs* Block = AcquireArgs();
  try {
    Block->Obj = P.Obj;
    Block->ObjTyp = P.ObjTyp;
    if (P.Indexes.empty()) {
      if (!SetValue(P.Identifier, Value, *Block)) KxInterpreterErrorN(104, IdentPos, P.Identifier);
    } else {
      Block->Indexed = true;
      Block->Count = Integer(P.Indexes.size());
      std::copy(P.Indexes.begin(), P.Indexes.end(), Block->Values.begin());
      Variant Container = P.Container;
      // A string's character (or a platform array's element) goes back
      // into the value as it stands now: the routine may have changed other
      // characters of it meanwhile, or made it a value of another kind
      // (which then refuses the element as an assignment to it would,
      // rather than being overwritten by the text it held before).
      const bool Text = KxIsStrType(Container.Data().VType);
      if ((Text || VarIsArray(Container)) && !P.Identifier.empty()) {
        Block->Indexed = false;
        Block->Count = 0;
        Variant Now;
        if (GetValue(P.Identifier, Now, *Block)) Container = Now;
        Block->Obj = P.Obj;
        Block->ObjTyp = P.ObjTyp;
        Block->Indexed = true;
        Block->Count = Integer(P.Indexes.size());
        std::copy(P.Indexes.begin(), P.Indexes.end(), Block->Values.begin());
      }
      if (!HoldsArrayAt(Container, Value, *Block) && !SetElement(Container, Value, *Block))
        KxInterpreterError(176, IdentPos);
      // Interpreter arrays share their elements; a string or a platform
      // array is a value of its own and goes back whole.
      if (KxIsStrType(Container.Data().VType) || VarIsArray(Container)) {
        Block->Obj = P.Obj;
        Block->ObjTyp = P.ObjTyp;
        Block->Indexed = false;
        Block->Count = 0;
        if (!SetValue(P.Identifier, Container, *Block))
          KxInterpreterErrorN(104, IdentPos, P.Identifier);
      }
    }
  } catch (...) {
    ReleaseArgs(Block);
    throw;
  }
  ReleaseArgs(Block);
}

void TKxInterpreterExpression::InternalGetValue(void* Obj, Word ObjTyp, Variant& Result,
                                                 const TVarData* Owner) {
  // Only the designator an argument begins with marks its place: names read
  // within it (indexes, arguments) do not.
  TKxInterpreterArgs::TVarPlace* const Place = FArgPlace;
  FArgPlace = nullptr;
  String Identifier = FTokenStr;
  Integer IdentPos = PosBeg();
  NextToken();
  TKxInterpreterArgs* Args = FCurrArgs;
  Args->Indexed = FTTyp == ttLS;
  if (FTTyp == ttLB || FTTyp == ttLS) {
    ReadArgs();
    // A call among the arguments may have freed the object whose member this is.
    if (Owner && !KxObjectLive(*Owner)) [[unlikely]] KxObjectSlotFreed(*Owner);
  } else {
    Args->Count = 0;
  }
  Args->Obj = Obj;
  Args->ObjTyp = ObjTyp;

  if (FTTyp == ttColon && FAllowAssignment) {
    if ((ObjTyp == varDispatch || ObjTyp == varUnknown) && Obj)
      Args->TargetValue = Variant(static_cast<IInterface*>(Obj));
    Back();
    FToken = Identifier;
    return;
  }

  Args->ResultUsed = (FTTyp >= ttNot && FTTyp <= ttEquLess) || FTTyp == ttRB ||
                     FTTyp == ttCol || FTTyp == ttPoint || Args->ResultForced ||
                     (Args->Indexed && FTTyp == ttLS);
  Args->IndexHandled = false;

  KxInterpreterVarFree(Result);
  if (!GetValue(Identifier, Result, *Args)) KxInterpreterErrorN(104, IdentPos, Identifier);
  if (Place && FTTyp != ttPoint) [[unlikely]] MarkPlace(*Place, Identifier, Result, *Args);
  // An element of an element may be an assignment's target (a[i][j] := e):
  // its place is marked for the store.
  std::unique_ptr<TKxInterpreterArgs::TVarPlace> Target;
  if (!Place && Args->Indexed && FTTyp == ttLS && FAllowAssignment) [[unlikely]] {
    Target = std::make_unique<TKxInterpreterArgs::TVarPlace>();
    MarkPlace(*Target, Identifier, Result, *Args);
  }
  if (ReadNeedsCompletion(Result, *Args)) CompleteRead(IdentPos, Result, *Args);

  if (Args->Indexed && !Args->IndexHandled) {
    Variant Element;
    if (!GetElement(Result, Element, *Args)) KxInterpreterError(176, IdentPos);
    Result = std::move(Element);
  }
  // An element of an element (a[i][j]: a character of a text element, an
  // element of a platform array held in one): each further bracket indexes
  // what the one before gave, and a place marked for the designator takes
  // the further indexes along.
  if (Args->Indexed && FTTyp == ttLS) [[unlikely]] {
    TKxInterpreterArgs::TVarPlace* const Track = Place ? Place : Target.get();
    const bool Marked = Track && Track->Index >= 0 && Track->EndPos == PosBeg();
    // The value read so far is kept here while the indexes are read: a
    // routine called in one runs statements of its own, which may reuse
    // Result (the statement's value, for an assignment's target).
    Variant Current = std::move(Result);
    try {
      while (FTTyp == ttLS) {
        const Integer Pos = PosBeg();
        Args->Indexed = true;
        ReadArgs();
        if (Args->Count == 0) KxInterpreterError(173, Pos);
        Variant Element;
        if (!GetElement(Current, Element, *Args)) KxInterpreterError(176, Pos);
        Current = std::move(Element);
        if (Marked) {
          Track->Indexes.emplace_back(Null());
          Track->Indexes.insert(Track->Indexes.end(), Args->Values.begin(), Args->Values.begin() + Args->Count);
          Track->EndPos = PosBeg();
        }
      }
    } catch (...) {
      Result = std::move(Current);
      throw;
    }
    Result = std::move(Current);
    // A member of the element (a[i][j].f) is the place: the member's read
    // marks it afresh.
    if (Marked && FTTyp == ttPoint) *Track = TKxInterpreterArgs::TVarPlace();
    // The statement's store finds the target's place among the places
    // under the index no argument has (see StoreAssigned). An element of
    // an element that is no place (of a host's property, of what a call
    // gives) takes no store: its name is refused here, as a name that
    // takes no value is, before the statement looks for the target's name.
    if (FTTyp == ttColon && FAllowAssignment && PeekToken() == ttEqu) {
      if (!Target || !Marked) KxInterpreterErrorN(104, IdentPos, Identifier);
      Target->Index = KxAssignedPlace;
      Args->Places.push_back(std::move(*Target));
    }
  }

  bool PlainName = !Obj && Args->Count == 0 && !Args->Indexed;
  ClearCallTarget(*Args);

  if (FTTyp == ttPoint) {
    NextToken();
    if (FTTyp != ttIdentifier) ErrorExpected(RsEInterpreter302);
    Word T = Result.Data().VType;
    if (!(T == varObject() || T == varClass() || T == varRecord() || T == varDispatch ||
          T == varUnknown) ||
        (T == varObject() && KxIsClassAsObject(Result.Data().VPointer)))
      KxInterpreterError(109, PosBeg());
    if (T == varObject() && !KxObjectLive(Result.Data())) [[unlikely]]
      KxObjectSlotFreed(Result.Data());
    // The value the member belongs to stays alive while the member is read.
    Variant Owner = std::move(Result);
    auto* Target = T == varObject() ? static_cast<TObject*>(Owner.Data().VPointer) : nullptr;
    FFreedObject = nullptr;
    if (Place) [[unlikely]] {
      KxInterpreterVarCopy(Place->Owner, Owner);
      FArgPlace = Place;
    }
    InternalGetValue(Owner.Data().VPointer, T, Result, T == varObject() ? &Owner.Data() : nullptr);
    // Stopped before ':=' with this object as the target: the assignment
    // checks that the right side did not free it. A record target is kept
    // alive the same way: the right side may drop the array element or
    // variable that held it.
    if ((T == varObject() || T == varRecord()) && FCurrArgs->Obj == Owner.Data().VPointer &&
        FCurrArgs->ObjTyp == T)
      FCurrArgs->TargetValue = Owner;
    // A variable whose object the script just freed forgets it.
    if (Target && FFreedObject == Target && PlainName) {
      if (TKxInterpreterVar* V = FindScriptVar(Identifier))
        if (V->Value.Data().VType == varObject() && V->Value.Data().VPointer == Target)
          V->Value = Null();
    }
    NextToken();
  }
  Back();
}

bool TKxInterpreterExpression::ReadNeedsCompletion(const Variant& Result,
                                                   const TKxInterpreterArgs& Args) {
  return Args.HasVarArgs ||
         (Result.Data().VType == varRecord() && Result.Data().VPointer &&
          !static_cast<TKxInterpreterRecHolder*>(Result.Data().VPointer)->RecordDesc);
}

// What follows reading a designator's value: a record value gets its record
// type, and var arguments go back to the names they came from.
void TKxInterpreterExpression::CompleteRead(Integer IdentPos, Variant& Result,
                                            TKxInterpreterArgs& Args) {
  if (Result.Data().VType == varRecord() && Result.Data().VPointer &&
      !static_cast<TKxInterpreterRecHolder*>(Result.Data().VPointer)->RecordDesc) {
    if (!GetAdapter()->SetRecord(Result) && !FSharedAdapter->SetRecord(Result))
      KxInterpreterErrorN(31, IdentPos, RsEUnknownRecordType);
  }
  if (Args.HasVarArgs) {
    Integer Count = Args.Count;
    ClearCallTarget(Args);
    for (Integer I = 0; I < Count; ++I) {
      if (!(Args.Types[size_t(I)] & varByRef)) continue;
      Variant V = Args.Values[size_t(I)];
      if (!Args.Names[size_t(I)].empty()) {
        // A lone name that takes no value (a routine's name) names no
        // variable: the value would be lost.
        if (!SetValue(Args.Names[size_t(I)], V, Args))
          KxInterpreterErrorN2(191, IdentPos, IntToStr(I + 1), Args.Identifier);
      } else if (const TKxInterpreterArgs::TVarPlace* P = Args.PlaceOf(I)) WriteToPlace(*P, V, IdentPos);
    }
    Args.HasVarArgs = false;
  }
}

void TKxInterpreterExpression::ClearCallTarget(TKxInterpreterArgs& Args) {
  Args.Obj = nullptr;
  Args.ObjTyp = 0;
  VarClear(Args.TargetValue);
  Args.Count = 0;
}

// ===========================================================================
// Names
// ===========================================================================
bool TKxInterpreterExpression::NamesConstant(const String& Identifier) {
  if (Identifier.empty()) return false;
  const TKxInterpreterVar* V = GetAdapter()->SrcVars()->FindVar(String(), Identifier);
  return V && V->Const;
}

TKxInterpreterVar* TKxInterpreterExpression::FindScriptVar(const String& Identifier) {
  return GetAdapter()->SrcVars()->FindVar(String(), Identifier);
}

bool TKxInterpreterExpression::GetValue(const String& Identifier, Variant& Value,
                                        TKxInterpreterArgs& Args) {
  try {
    if (GetAdapter()->GetValue(this, Identifier, Value, Args)) return true;
    if (FSharedAdapter != FAdapter && FSharedAdapter->GetValue(this, Identifier, Value, Args))
      return true;
  } catch (Exception& E) {
    UpdateExceptionPos(E, String());
    throw;
  }
  if (FOnGetValue) {
    bool Done = false;
    FOnGetValue(this, Identifier, Value, Args, Done);
    return Done;
  }
  return false;
}

bool TKxInterpreterExpression::SetValue(const String& Identifier, const Variant& Value,
                                        TKxInterpreterArgs& Args) {
  try {
    if (GetAdapter()->SetValue(this, Identifier, Value, Args)) return true;
    if (FSharedAdapter != FAdapter && FSharedAdapter->SetValue(this, Identifier, Value, Args))
      return true;
  } catch (EKxInterpreterError& E) {
    if (!E.FPosAdded) E.ErrPos = PosBeg();
    throw;
  }
  if (FOnSetValue) {
    bool Done = false;
    FOnSetValue(this, Identifier, Value, Args, Done);
    return Done;
  }
  return false;
}

bool TKxInterpreterExpression::GetElement(const Variant& Variable, Variant& Value,
                                          TKxInterpreterArgs& Args) {
  Integer Count = Args.Count;
  if (Count == 0) {
    Value = Variable;
    return true;
  }
  Word T = Variable.Data().VType;
  if (KxIsStrType(T)) {
    if (Count > 1) KxInterpreterError(172, PosBeg());
    String S = Variable.AsString();
    Integer I = Args.Values[0].AsInteger();
    if (I < 1 || I > Integer(S.size())) throw ERangeError(RsERangeCheckError);
    Value = String(1, S[size_t(I - 1)]);
    return true;
  }
  if (T == varArray()) {
    TKxInterpreterArrayRec* A = KxInterpreterArrayOf(Variable);
    if (Count > A->DimCount) KxInterpreterError(172, PosBeg());
    if (Count < A->DimCount) KxInterpreterError(173, PosBeg());
    std::array<Integer, KxMaxArrayDims> Indexes{};
    for (Integer I = 0; I < Count; ++I) Indexes[size_t(I)] = Args.Values[size_t(I)].AsInteger();
    Value = KxInterpreterArrayGet(A, Indexes.data(), Count);
    return true;
  }
  if (T == varObject() || T == varClass()) {
    if (GetAdapter()->GetElement(this, Variable, Value, Args)) return true;
    return FSharedAdapter != FAdapter && FSharedAdapter->GetElement(this, Variable, Value, Args);
  }
  if (!VarIsArray(Variable)) KxInterpreterError(176, PosBeg());
  Integer Dims = VarArrayDimCount(Variable);
  if (Count > Dims) KxInterpreterError(172, PosBeg());
  if (Count < Dims) KxInterpreterError(173, PosBeg());
  std::vector<Integer> Indexes(static_cast<size_t>(Count));
  for (Integer I = 0; I < Count; ++I) {
    Integer Index = Args.Values[size_t(I)].AsInteger();
    if (Index < VarArrayLowBound(Variable, I + 1) || Index > VarArrayHighBound(Variable, I + 1))
      KxInterpreterError(171, PosBeg());
    Indexes[size_t(I)] = Index;
  }
  Value = Variable.GetElement(std::span<const Integer>(Indexes.data(), Indexes.size()));
  return true;
}

bool TKxInterpreterExpression::SetElement(Variant& Variable, const Variant& Value,
                                          TKxInterpreterArgs& Args) {
  Integer Count = Args.Count;
  Word T = Variable.Data().VType;
  if (KxIsStrType(T)) {
    if (Count != 1) KxInterpreterError(Count > 1 ? 172 : 173, PosBeg());
    String S = Variable.AsString();
    Integer I = Args.Values[0].AsInteger();
    if (I < 1 || I > Integer(S.size())) throw ERangeError(RsERangeCheckError);
    String Text = VarToStr(Value);
    S[size_t(I - 1)] = Text.empty() ? '\0' : Text[0];
    Variable = S;
    return true;
  }
  if (T == varArray()) {
    TKxInterpreterArrayRec* A = KxInterpreterArrayOf(Variable);
    if (Count > A->DimCount) KxInterpreterError(172, PosBeg());
    if (Count < A->DimCount) KxInterpreterError(173, PosBeg());
    std::array<Integer, KxMaxArrayDims> Indexes{};
    for (Integer I = 0; I < Count; ++I) Indexes[size_t(I)] = Args.Values[size_t(I)].AsInteger();
    KxInterpreterArraySet(A, Indexes.data(), Count, Value);
    return true;
  }
  if (T == varObject() || T == varClass()) {
    if (GetAdapter()->SetElement(this, Variable, Value, Args)) return true;
    return FSharedAdapter != FAdapter && FSharedAdapter->SetElement(this, Variable, Value, Args);
  }
  if (!VarIsArray(Variable)) return false;
  Integer Dims = VarArrayDimCount(Variable);
  if (Count > Dims) KxInterpreterError(172, PosBeg());
  if (Count < Dims) KxInterpreterError(173, PosBeg());
  std::vector<Integer> Indexes(static_cast<size_t>(Count));
  for (Integer I = 0; I < Count; ++I) {
    Integer Index = Args.Values[size_t(I)].AsInteger();
    if (Index < VarArrayLowBound(Variable, I + 1) || Index > VarArrayHighBound(Variable, I + 1))
      KxInterpreterError(171, PosBeg());
    Indexes[size_t(I)] = Index;
  }
  Variable.PutElement(std::span<const Integer>(Indexes.data(), Indexes.size()), Value);
  return true;
}

Variant TKxInterpreterExpression::CallFunction(const String&, TKxInterpreterArgs*,
                                               std::initializer_list<Variant>) {
  return Variant();
}

Variant TKxInterpreterExpression::CallFunctionEx(TObject*, const String&, const String&,
                                                 TKxInterpreterArgs*,
                                                 std::initializer_list<Variant>) {
  return Variant();
}

// ===========================================================================
// Error positions
// ===========================================================================
void TKxInterpreterExpression::ApplyPosition(EKxInterpreterError& E, const String& UnitName) {
  if (E.FPosAdded) return;
  if (E.ErrPos == -1) E.ErrPos = PosBeg();
  if (E.ErrUnitName.empty()) E.ErrUnitName = UnitName;
  if (E.ErrUnitName.empty()) return;
  E.ErrLine = LineOf(GetSource(), E.ErrPos) + 1;
  E.SetMessage(Format(RsEInterpreter5, {E.ErrUnitName, E.ErrLine, E.ErrMessage}));
  E.FPosAdded = true;
}

void TKxInterpreterExpression::UpdateExceptionPos(const Exception& E, const String& UnitName) {
  if (auto* IE = dynamic_cast<const EKxInterpreterError*>(&E)) {
    if (IE == FLastError) return;
    ApplyPosition(const_cast<EKxInterpreterError&>(*IE), UnitName);
    // What Assign leaves (the line) is what the record was given.
    FinishLastError();
    FLastError->Assign(*IE);
    return;
  }
  if (FLastError->FPosAdded) return;
  FLastError->ErrCode = 6;
  FLastError->SetMessage(E.Message());
  FLastError->ErrMessage = E.Message();
  // The line and the message with it are made when the record is read: a
  // handler takes most such exceptions, and nobody reads them.
  EKxInterpreterError& L = *FLastError;
  if (L.ErrPos == -1) L.ErrPos = PosBeg();
  if (L.ErrUnitName.empty()) L.ErrUnitName = UnitName;
  if (L.ErrUnitName.empty()) return;
  for (const auto& C : FScanCaches)
    if (C.get() == FScan && FScan && !FParsed) {
      FLastErrorScan = C;
      L.FPosAdded = true;
      return;
    }
  ApplyPosition(L, UnitName);
}

// A plain exception held without a throw: noted as UpdateExceptionPos notes
// it, the message left out while the line is (both come when the record is
// read, or when the exception goes before a handler takes it).
void TKxInterpreterExpression::NoteHeldException(const Exception& E, const String& UnitName) {
  if (typeid(E) != typeid(Exception) || FLastError->FPosAdded || FLastErrorOwed)
    return UpdateExceptionPos(E, UnitName);
  EKxInterpreterError& L = *FLastError;
  if (L.ErrPos == -1) L.ErrPos = PosBeg();
  if (L.ErrUnitName.empty()) L.ErrUnitName = UnitName;
  if (L.ErrUnitName.empty() || !FScan || FParsed) return UpdateExceptionPos(E, UnitName);
  for (const auto& C : FScanCaches)
    if (C.get() == FScan) {
      L.ErrCode = 6;
      L.SetMessage(String());
      L.ErrMessage.clear();
      FLastErrorScan = C;
      FLastErrorOwed = &E;
      L.FPosAdded = true;
      return;
    }
  UpdateExceptionPos(E, UnitName);
}

void TKxInterpreterExpression::PayLastError(const Exception* E) const noexcept {
  if (!E || FLastErrorOwed != E) return;
  FLastErrorOwed = nullptr;
  EKxInterpreterError& L = *FLastError;
  try {
    L.ErrMessage = E->Message();
    L.SetMessage(L.ErrMessage);
  } catch (...) {
    // Out of memory copying a message: the record keeps its place.
  }
}

void TKxInterpreterExpression::FinishLastError() const {
  if (FLastErrorOwed) PayLastError(FLastErrorOwed);
  if (!FLastErrorScan) return;
  const auto* S = static_cast<const TScanCache*>(FLastErrorScan.get());
  EKxInterpreterError& L = *FLastError;
  L.ErrLine = LineOf(S->Source, L.ErrPos) + 1;
  L.SetMessage(Format(RsEInterpreter5, {L.ErrUnitName, L.ErrLine, L.ErrMessage}));
  FLastErrorScan.reset();
}

void TKxInterpreterExpression::TakeLastError(const Exception& E, TLastErrorCopy& Copy) {
  EKxInterpreterError& L = *FLastError;
  // Empty as a run leaves it at its start: nothing to keep or to empty.
  if (L.ErrCode == -1 && !L.FPosAdded && L.ErrPos == -1 && L.Message().empty() && !FLastErrorScan)
    return;
  // A message owed for the handled exception is copied once, into the copy
  // only (the record is emptied here): the handler may change the message,
  // in the script or in host code, before a re-raise gives the record
  // back. Any other owed message is paid now.
  if (FLastErrorOwed && FLastErrorOwed != &E) PayLastError(FLastErrorOwed);
  if (FLastErrorOwed) {
    Copy.OwedMessage = E.Message();
    Copy.Owed = true;
    FLastErrorOwed = nullptr;
  }
  // The texts move over: the record is emptied anyway.
  Copy.Kept = true;
  Copy.PosAdded = L.FPosAdded;
  Copy.Code = L.ErrCode;
  Copy.Pos = L.ErrPos;
  Copy.Line = L.ErrLine;
  // The record is this interpreter's own (never const), and its message is
  // emptied below: the text moves over too.
  Copy.Message = std::move(const_cast<String&>(L.Message()));
  Copy.Name = std::move(L.ErrName);
  Copy.Name2 = std::move(L.ErrName2);
  Copy.UnitName = std::move(L.ErrUnitName);
  Copy.ErrMessage = std::move(L.ErrMessage);
  Copy.Scan = std::move(FLastErrorScan);
  FLastErrorScan.reset();
  L.Clear();
  L.ErrCode = -1;
  L.SetMessage(String());
  L.ErrMessage.clear();
}

void TKxInterpreterExpression::GiveBackLastError(const TLastErrorCopy& Copy) {
  EKxInterpreterError& L = *FLastError;
  if (!Copy.Kept) {
    L.Clear();
    L.ErrCode = -1;
    L.SetMessage(String());
    L.ErrMessage.clear();
    FLastErrorScan.reset();
    FLastErrorOwed = nullptr;
    return;
  }
  FLastErrorOwed = nullptr;
  L.SetMessage(Copy.Message);
  L.ErrCode = Copy.Code;
  L.ErrPos = Copy.Pos;
  L.ErrName = Copy.Name;
  L.ErrName2 = Copy.Name2;
  L.ErrMessage = Copy.ErrMessage;
  L.ErrUnitName = Copy.UnitName;
  L.ErrLine = Copy.Line;
  L.FPosAdded = Copy.PosAdded;
  FLastErrorScan = Copy.Scan;
  if (Copy.Owed) {
    L.ErrMessage = Copy.OwedMessage;
    L.SetMessage(L.ErrMessage);
  }
}

}  // namespace kx
