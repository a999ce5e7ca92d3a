/*
 * Implements the run-time core: currency arithmetic, GUID text conversion, class records with
 * their lookups, and error raising. A class's StaticClass builds its record through NewClassRec
 * and fills it through RunClassBody; lookups then climb the Parent links from the most derived
 * class. TClassListing objects keep a process-wide list of StaticClass functions, which
 * ListedClasses calls to obtain the records. TObject's by-name and interface queries start at
 * ClassType(), so they see the record of the object's actual class.
 */
#include "System.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <strings.h>

#include "TypInfo.h"

namespace vcl {

// ---------------------------------------------------------------------------
// Currency
// ---------------------------------------------------------------------------
// A value the scaled 64-bit integer cannot hold (or no number at all) is
// refused: it never wraps into another amount.
Currency::Currency(double D) {
  const double Scaled = D * Scale;
  // 2^63: every double below it (and from -2^63 on) rounds into an Int64.
  constexpr double Limit = 9223372036854775808.0;
  // The test is written as a negated range so that NaN, which fails both comparisons, is refused
  // too. Limit itself is excluded because 2^63 is one more than INT64_MAX.
  if (!(Scaled >= -Limit && Scaled < Limit))
    throw EOverflow("Floating point overflow: the value is outside the range of Currency");
  Value = Int64(std::llround(Scaled));
}

Currency::Currency(Int64 I) {
  // Dividing the limits keeps the check itself from overflowing. Whole amounts from
  // -922337203685477 to 922337203685477 pass.
  if (I > INT64_MAX / Scale || I < INT64_MIN / Scale)
    throw EOverflow("Integer overflow: the value is outside the range of Currency");
  Value = I * Scale;
}

Currency operator*(Currency A, Currency B) {
  // Both operands carry Scale, so the product carries it twice and needs 128 bits before one Scale
  // is divided out: 1.5 * 2.5 is 15000 * 25000 = 375000000, giving 37500, or 3.75.
  __int128 P = __int128(A.Value) * B.Value;
  // round half away from zero, as the framework's currency multiply does
  __int128 Q = P / Currency::Scale, R = P % Currency::Scale;
  // R has the sign of P, so each direction has its own test. For 0.0001 * 0.5, P is 5000, Q is 0
  // and R is 5000; twice R reaches Scale, so the result is 0.0001.
  if (R * 2 >= Currency::Scale) ++Q;
  else if (R * 2 <= -Currency::Scale) --Q;
  return Currency::FromScaled(Int64(Q));
}

Currency operator/(Currency A, Currency B) {
  if (B.Value == 0) throw EZeroDivide("Floating point division by zero");
  // Scaling the dividend first leaves the quotient scaled once. For 2 / 3, 200000000 / 30000 gives
  // 6666 with remainder 20000, which rounds up to 6667, or 0.6667.
  __int128 N = __int128(A.Value) * Currency::Scale;
  __int128 Q = N / B.Value, R = N % B.Value;
  // The rounding direction comes from the operands because Q may be 0 and carry no sign: -0.0001 /
  // 2 has Q 0 and R -10000 against 20000, and becomes -0.0001.
  if (R != 0 && (R < 0 ? -R : R) * 2 >= (B.Value < 0 ? -B.Value : B.Value))
    Q += ((N < 0) != (B.Value < 0)) ? -1 : 1;
  return Currency::FromScaled(Int64(Q));
}

// ---------------------------------------------------------------------------
// GUIDs
// ---------------------------------------------------------------------------
const TGUID IInterface::IID = TGUID::FromString("{00000000-0000-0000-C000-000000000046}");

TGUID TGUID::FromString(const String& S) {
  TGUID G;
  unsigned D[11];
  int N = 0;
  // sscanf returns 11 even when the closing brace does not match; N then stays 0, so the check for
  // 38 catches it.
  if (S.size() != 38 ||
      std::sscanf(S.c_str(), "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}%n", &D[0], &D[1], &D[2], &D[3],
                  &D[4], &D[5], &D[6], &D[7], &D[8], &D[9], &D[10], &N) != 11 ||
      N != 38)
    throw EConvertError("'" + S + "' is not a valid GUID value");
  G.D1 = D[0];
  G.D2 = uint16_t(D[1]);
  G.D3 = uint16_t(D[2]);
  for (int i = 0; i < 8; ++i) G.D4[i] = uint8_t(D[3 + i]);
  return G;
}

// The text is 38 characters plus the terminator, which fits Buf. FromString reads it back, since
// %x accepts upper-case digits.
String TGUID::ToString() const {
  char Buf[40];
  std::snprintf(Buf, sizeof Buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", D1, D2, D3,
                D4[0], D4[1], D4[2], D4[3], D4[4], D4[5], D4[6], D4[7]);
  return Buf;
}

// ---------------------------------------------------------------------------
// Class records
// ---------------------------------------------------------------------------
TClassRec* NewClassRec(const char* Name, TClass Parent, const std::type_info& Cpp,
                       TObject* (*Factory)(TObject*), Integer InstanceSize) {
  // Records live for the life of the process, like the framework's VMTs.
  auto* R = new TClassRec;
  R->InstanceSize = InstanceSize;
  R->Name = Name;
  R->Parent = Parent;
  R->Factory = Factory;
  R->CppType = &Cpp;
  // This comes last so that the record passed on already has its name, parent and factory.
  R->TypeInfo = NewClassTypeInfo(R);
  return R;
}

namespace {
struct ClassListings {
  std::mutex Lock;
  std::vector<TClass (*)()> Getters;
};
// Created on first call, so listing constructors can run in any order during static
// initialisation. It is never deleted, so listing destructors that run at exit still find it.
ClassListings& Listings() {
  static ClassListings* L = new ClassListings;
  return *L;
}
}  // namespace

TClassListing::TClassListing(TClass (*Get)()) : FGet(Get) {
  auto& L = Listings();
  std::lock_guard<std::mutex> G(L.Lock);
  L.Getters.push_back(Get);
}

// Removes one matching entry, so that ListedClasses does not call into a module that has been
// unloaded.
TClassListing::~TClassListing() {
  auto& L = Listings();
  std::lock_guard<std::mutex> G(L.Lock);
  auto It = std::find(L.Getters.begin(), L.Getters.end(), FGet);
  if (It != L.Getters.end()) L.Getters.erase(It);
}

std::vector<TClass> ListedClasses() {
  std::vector<TClass (*)()> Getters;
  {
    auto& L = Listings();
    std::lock_guard<std::mutex> G(L.Lock);
    Getters = L.Getters;
  }
  // Records are made on first use, outside the lock: a record's parents and
  // property types may list or ask for further classes.
  std::vector<TClass> R;
  for (auto Get : Getters) {
    TClass C = Get();
    // Different getters may return the same record; it is reported once.
    if (std::find(R.begin(), R.end(), C) == R.end()) R.push_back(C);
  }
  return R;
}

// One lock serves all classes. It is recursive because a body may call StaticClass of other
// classes, or of its own, on the same thread. BodyRunning turns the nested call for the same
// record into an early return, while other threads wait on the lock until the body has finished.
void RunClassBody(TClassRec* Rec, std::atomic<bool>& Done, void (*Body)(TClassRec*)) {
  static std::recursive_mutex Lock;
  std::lock_guard<std::recursive_mutex> G(Lock);
  if (Done.load(std::memory_order_relaxed) || Rec->BodyRunning) return;
  Rec->BodyRunning = true;
  Body(Rec);
  Rec->BodyRunning = false;
  // Pairs with the acquire load in VCL_CLASS_EX: a thread that sees Done as true skips the lock
  // and must still see the filled record.
  Done.store(true, std::memory_order_release);
}

// A class inherits from itself; a null AClass gives false.
bool TClassRec::InheritsFrom(TClass AClass) const {
  for (TClass C = this; C; C = C->Parent)
    if (C == AClass) return true;
  return false;
}

bool TClassRec::ClassNameIs(const String& AName) const {
  return strcasecmp(Name.c_str(), AName.c_str()) == 0;
}

TObject* TClassRec::Create(TObject* Arg) const {
  if (!Factory) throw EAbstractError("Cannot create an instance of abstract class " + Name);
  TObject* O = Factory(Arg);
  // DefaultFactory returns null for an abstract class or one with no constructor it can use, so a
  // non-null Factory is not enough.
  if (!O) throw EAbstractError("Cannot create an instance of abstract class " + Name);
  // Runs after the whole constructor chain, so the virtual call reaches the most derived override.
  O->AfterConstruction();
  return O;
}

// The nearest declaration decides. If it is hidden the search ends with null, and an ancestor's
// visible property of that name is not returned.
PPropInfo TClassRec::FindProp(const String& PropName) const {
  for (TClass C = this; C; C = C->Parent)
    for (auto& P : C->Props)
      if (strcasecmp(P->Name.c_str(), PropName.c_str()) == 0) return P->Hidden ? nullptr : P.get();
  return nullptr;
}

// Walks from the root down, so a redeclared property keeps its ancestor's position. Hidden entries
// are dropped only at the end: they first displace the ancestor's entry, and a further descendant
// can still replace them with a visible one.
std::vector<PPropInfo> TClassRec::AllProps() const {
  std::vector<TClass> Chain;
  for (TClass C = this; C; C = C->Parent) Chain.push_back(C);
  std::vector<PPropInfo> Result;
  for (auto It = Chain.rbegin(); It != Chain.rend(); ++It)
    for (auto& P : (*It)->Props) {
      // a redeclared property replaces the ancestor's in place
      bool Replaced = false;
      for (auto& Q : Result)
        if (strcasecmp(Q->Name.c_str(), P->Name.c_str()) == 0) {
          Q = P.get();
          Replaced = true;
          break;
        }
      if (!Replaced) Result.push_back(P.get());
    }
  // a hidden property is not published from its class on
  std::erase_if(Result, [](PPropInfo P) { return P->Hidden; });
  return Result;
}

// The result points into the record's Methods vector, so adding methods to that class later may
// invalidate it.
const TMethodEntry* TClassRec::FindMethod(const String& MethodName) const {
  for (TClass C = this; C; C = C->Parent)
    for (auto& M : C->Methods)
      if (strcasecmp(M.Name.c_str(), MethodName.c_str()) == 0) return &M;
  return nullptr;
}

const TMethodEntry* TClassRec::FindMethodByCode(const void* Code) const {
  for (TClass C = this; C; C = C->Parent)
    for (auto& M : C->Methods)
      if (M.Code == Code) return &M;
  return nullptr;
}

TClass TObject::StaticClass() {
  // The root has no parent to give VCL_CLASS, so its record is made directly, with no registration
  // body and no TClassListing.
  static TClass Rec = NewClassRec("TObject", nullptr, typeid(TObject), &DefaultFactory<TObject>,
                                  Integer(sizeof(TObject)));
  return Rec;
}

const void* TObject::MethodAddress(const String& Name) const {
  const TMethodEntry* M = ClassType()->FindMethod(Name);
  return M ? M->Code : nullptr;
}

String TObject::MethodName(const void* Code) const {
  const TMethodEntry* M = ClassType()->FindMethodByCode(Code);
  return M ? M->Name : String();
}

namespace {
std::atomic<TFreeWatchHook> GFreeWatchHook{nullptr};
}
void SetFreeWatchHook(TFreeWatchHook Hook) { GFreeWatchHook.store(Hook); }
void TObject::FreeWatchFires() {
  // The hook is loaded once, so clearing it meanwhile cannot lead to a null call. This runs from
  // ~TObject, when the derived parts are already destroyed, so the hook may use the object only
  // for its identity.
  if (TFreeWatchHook H = GFreeWatchHook.load()) H(this, FFreeWatch);
}

// Searches the object's class first, then its ancestors. A failed lookup sets *Obj to null; a
// successful one adds no reference.
bool TObject::GetInterface(const TGUID& IID, void** Obj) {
  for (TClass C = ClassType(); C; C = C->Parent)
    for (auto& [G, Offset] : C->Interfaces)
      if (G == IID) {
        *Obj = reinterpret_cast<char*>(this) + Offset(this);
        return true;
      }
  *Obj = nullptr;
  return false;
}

// ---------------------------------------------------------------------------
// Exceptions
// ---------------------------------------------------------------------------
VCL_CLASS(Exception, TObject)
#define VCL_EXC(N, P) VCL_CLASS(N, P)
VCL_EXC(EAbort, Exception)
VCL_EXC(EHeapException, Exception)
VCL_EXC(EOutOfMemory, EHeapException)
VCL_EXC(EInvalidPointer, EHeapException)
VCL_EXC(EInOutError, Exception)
VCL_EXC(EExternal, Exception)
VCL_EXC(EExternalException, EExternal)
VCL_EXC(EIntError, EExternal)
VCL_EXC(EDivByZero, EIntError)
VCL_EXC(ERangeError, EIntError)
VCL_EXC(EIntOverflow, EIntError)
VCL_EXC(EMathError, EExternal)
VCL_EXC(EInvalidOp, EMathError)
VCL_EXC(EZeroDivide, EMathError)
VCL_EXC(EOverflow, EMathError)
VCL_EXC(EUnderflow, EMathError)
VCL_EXC(EAccessViolation, EExternal)
VCL_EXC(EPrivilege, EExternal)
VCL_EXC(EStackOverflow, EExternal)
VCL_EXC(EControlC, EExternal)
VCL_EXC(EInvalidCast, Exception)
VCL_EXC(EConvertError, Exception)
VCL_EXC(EVariantError, Exception)
VCL_EXC(EAssertionFailed, Exception)
VCL_EXC(EAbstractError, Exception)
VCL_EXC(EIntfCastError, Exception)
VCL_EXC(EPropReadOnly, Exception)
VCL_EXC(EPropWriteOnly, Exception)
VCL_EXC(EPackageError, Exception)
VCL_EXC(ESafecallException, Exception)
VCL_EXC(EOSError, Exception)
VCL_EXC(EListError, Exception)
VCL_EXC(EStringListError, Exception)
VCL_EXC(EStreamError, Exception)
VCL_EXC(EFCreateError, EStreamError)
VCL_EXC(EFOpenError, EStreamError)
VCL_EXC(EFilerError, EStreamError)
VCL_EXC(EReadError, EFilerError)
VCL_EXC(EWriteError, EFilerError)
VCL_EXC(EClassNotFound, EFilerError)
VCL_EXC(EMethodNotFound, EFilerError)
VCL_EXC(EInvalidImage, EFilerError)
VCL_EXC(EResNotFound, Exception)
VCL_EXC(EComponentError, Exception)
VCL_EXC(EBitsError, Exception)
VCL_EXC(EParserError, Exception)
VCL_EXC(EOutOfResources, Exception)
VCL_EXC(EInvalidOperation, Exception)
VCL_EXC(EPropertyError, Exception)
VCL_EXC(EPropertyConvertError, Exception)
VCL_EXC(EThread, Exception)
VCL_EXC(EInvalidContainer, Exception)
VCL_EXC(EInvalidInsert, Exception)
VCL_EXC(EIniFileException, Exception)
VCL_EXC(ERegistryException, Exception)
VCL_EXC(ENotImplemented, Exception)
VCL_EXC(EQuillException, Exception)

void Abort() { throw EAbort("Operation aborted"); }

namespace {
// Each thread has its own code, and raising an error does not clear it.
thread_local Integer LastError = 0;
}

Integer GetLastError() { return LastError; }
void SetLastError(Integer Code) { LastError = Code; }

// A code stored by SetLastError takes precedence; errno is used only when that code is 0.
void RaiseLastOSError() { RaiseLastOSError(LastError ? LastError : errno); }

void RaiseLastOSError(Integer Code) {
  if (Code == 0) throw EOSError("A call to an OS function failed");
  // Code 2, for example, gives "System Error.  Code: 2." followed by the strerror text on a second
  // line.
  EOSError E("System Error.  Code: " + std::to_string(Code) + ".\n" + std::strerror(Code));
  E.ErrorCode = Cardinal(Code);
  throw E;
}

}  // namespace vcl
