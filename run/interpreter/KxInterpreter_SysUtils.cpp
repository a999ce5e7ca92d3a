/*
 * Binds the system routines for scripts: text, numbers, files, dates, formatting and the exception
 * classes. RegisterKxInterpreterAdapter fills the adapter, mostly with small lambdas that convert
 * the arguments, call the framework and set a result or write var arguments back. File searches
 * and memory blocks are kept in process-wide tables, each with its own lock, and scripts hold just
 * a number or an address into them. A search runs from FindFirst through FindNext to FindClose,
 * and freeing the script's record ends what is left open. Formatting routines share the global
 * FormatSettings.
 */
#include "KxInterpreter_SysUtils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "DynLibs.h"
#include "vcl/Forms.h"
#include "KxInterpreterWrappers.internal.h"

namespace kx {
namespace KxInterpreter_SysUtils {
using namespace wrap;

namespace {

const String U = "SysUtils";
// Marks a var argument in the type lists below; varString | R is a string that the routine also
// writes back.
const Word R = varByRef;

// Native searches of the scripts, by the number the script's record carries.
// Each belongs to the record FindFirst filled (its copies carry the number
// too): freeing that record, as its variable goes at the end of the run or
// of the routine an error leaves, hands each search it still holds to a
// live copy that carries its number (a function's result taken by the
// caller), and closes the searches no copy carries.
struct TOpenSearch {
  TSearchRec Rec;
  // The script record that answers for this search. It is compared as an address and moves to
  // another record when the first one is freed while a copy still carries the number.
  const void* Owner = nullptr;
};
// Lock covers the map, the set and the counter. It is also held while a native search is advanced
// or closed, so another thread cannot erase an entry in use.
struct TSearches {
  std::mutex Lock;
  std::map<Integer, TOpenSearch> Open;
  // The script search records alive.
  std::set<const void*> Live;
  // Numbering starts at 1 because 0 in a record's FindHandle means that it holds no search.
  Integer Next = 1;
};
// Made on first use; C++ guarantees that two threads arriving together still get one table.
TSearches& Searches() {
  static TSearches S;
  return S;
}

// The blocks AllocMem gave scripts, by address, with their sizes: the only
// memory a script may have read (CompareMem), and only within its size.
struct TScriptBlocks {
  std::mutex Lock;
  std::map<const void*, size_t> Sizes;
};
// Because the table is not destroyed at exit, code that runs late in the shutdown can still lock
// it and look blocks up.
TScriptBlocks& ScriptBlocks() {
  static auto* B = new TScriptBlocks;  // lives to the end of the process
  return *B;
}
// A size of zero or less becomes one byte, so AllocMem(0) still returns a distinct address. The
// block is zero-filled, and its size is recorded before the address reaches the script; without
// that entry ScriptBytes would refuse the block.
Variant NewScriptBlock(Integer Size) {
  const size_t N = size_t(std::max(Size, 1));
  void* P = std::calloc(N, 1);
  if (!P) throw EOutOfMemory("Out of memory");
  TScriptBlocks& B = ScriptBlocks();
  std::lock_guard<std::mutex> G(B.Lock);
  B.Sizes[P] = N;
  return P2V(P);
}
// The first N bytes at P, which must lie in a block from AllocMem.
const void* ScriptBytes(const Variant& V, size_t N) {
  // The lookup is by exact start address, so a pointer into the middle of a block is refused just
  // like an unknown one. With a block of 16 bytes, N of 16 passes and 17 raises.
  const void* P = V2P(V);
  TScriptBlocks& B = ScriptBlocks();
  std::lock_guard<std::mutex> G(B.Lock);
  auto It = B.Sizes.find(P);
  if (It == B.Sizes.end() || It->second < N)
    throw EInvalidOperation("CompareMem reads only blocks made by AllocMem, and no further than their size");
  return P;
}

// The search record behind V: a record of any other type (a TRect, a
// TPoint) is refused with error 109 before anything reads or writes it.
TKxScriptSearchRec* ScriptRec(const Variant& V) {
  // V2R has to take V as a record first, since the next line reads V's pointer as a record holder.
  // The type name then decides whether the data may be treated as a search record.
  void* Data = V2R(V);
  const auto* H = static_cast<const TKxInterpreterRecHolder*>(V.Data().VPointer);
  if (!SameText(H->TypeName, "TSearchRec") || !Data) KxInterpreterErrorN(109, -1, H->TypeName);
  return static_cast<TKxScriptSearchRec*>(Data);
}

// Raises before anything is written when the size does not fit.
void Publish(const TSearchRec& F, TKxScriptSearchRec& S, const String& Routine) {
  // FindHandle is left out on purpose of the copying: during FindNext the record must keep its
  // number, and FindFirst assigns a new one itself.
  const Integer Size = ScriptSearchSize(F, Routine);
  S.Time = F.Time;
  S.Size = Size;
  S.Attr = F.Attr;
  S.ExcludeAttr = F.ExcludeAttr;
  S.Name = F.Name;
}

// When nothing matches, the native error code is returned and S stays as it was, number included.
// A record used again without FindClose gets a new number; its earlier search stays in the table
// until the record is freed.
Integer ScriptFindFirst(const String& Path, Integer Attr, TKxScriptSearchRec& S) {
  TSearchRec F;
  Integer Res = FindFirst(Path, Attr, F);
  if (Res != 0) return Res;
  // A first entry too big for the record raises, but the search is handed
  // to the record all the same, so FindNext goes on past it and FindClose
  // ends it.
  std::exception_ptr TooBig;
  // Just the range error is held back, because the search behind it is still good. Any other
  // exception leaves at once, before a number is given out.
  try {
    Publish(F, S, "FindFirst");
  } catch (const ERangeError&) {
    TooBig = std::current_exception();
  }
  auto& All = Searches();
  {
    // The number and the table entry are made under one lock, so two threads cannot receive the
    // same number. The native search moves into the map, and F must not be used after that.
    std::lock_guard<std::mutex> L(All.Lock);
    S.FindHandle = All.Next++;
    All.Open[S.FindHandle] = TOpenSearch{std::move(F), &S};
  }
  // Raised after the lock is released and the search stored; the script can catch the error and
  // carry on with FindNext.
  if (TooBig) std::rethrow_exception(TooBig);
  return 0;
}

// Advances the native record in the table and copies the entry into the script's record. A number
// without an open search, 0 included, gives EBADF instead of raising. At the end of the search the
// record keeps its last entry. If an entry's size does not fit, Publish raises after the search
// has moved on, so the next call continues with the entry after it.
Integer ScriptFindNext(TKxScriptSearchRec& S) {
  auto& All = Searches();
  std::lock_guard<std::mutex> L(All.Lock);
  auto It = All.Open.find(S.FindHandle);
  if (It == All.Open.end()) return EBADF;
  Integer Res = FindNext(It->second.Rec);
  if (Res == 0) Publish(It->second.Rec, S, "FindNext");
  return Res;
}

// A record that never held a search (or whose search this call closed)
// passes; a number that names no open search is refused.
void ScriptFindClose(TKxScriptSearchRec& S) {
  // Covers calling FindClose after a FindFirst that found nothing, or calling it twice on the same
  // record.
  if (S.FindHandle == 0) return;
  auto& All = Searches();
  std::lock_guard<std::mutex> L(All.Lock);
  auto It = All.Open.find(S.FindHandle);
  if (It == All.Open.end())
    throw EInvalidOperation("FindClose: the search record's FindHandle " + IntToStr(S.FindHandle) +
                            " names no open search (it was closed already, or ended with the record "
                            "FindFirst filled)");
  // The native search is closed before its entry goes, and then the number is cleared. If record A
  // with number 7 was copied to B, closing A leaves 7 in B; FindClose on B then finds no entry and
  // raises.
  FindClose(It->second.Rec);
  All.Open.erase(It);
  S.FindHandle = 0;
}

// The script's search records: made and freed here, so that a record freed
// with its searches open closes them.
void NewScriptSearchRec(void*& Value) {
  // The record is built inside memory taken from the interpreter, so it must end in
  // FreeScriptSearchRec, which runs the destructor and returns the memory the matching way.
  Value = new (KxInterpreterAllocRecord(sizeof(TKxScriptSearchRec))) TKxScriptSearchRec;
  auto& All = Searches();
  std::lock_guard<std::mutex> L(All.Lock);
  // Being in Live lets the record inherit a search when another record is freed.
  All.Live.insert(Value);
}
void FreeScriptSearchRec(void* Value) {
  {
    auto& All = Searches();
    std::lock_guard<std::mutex> L(All.Lock);
    // The record leaves Live before heirs are looked for; otherwise it would find itself and the
    // search would stay open under a dead owner.
    All.Live.erase(Value);
    for (auto It = All.Open.begin(); It != All.Open.end();) {
      // Searches that belong to other records are passed over. The loop header has no step, so
      // each branch moves the iterator itself, which lets the last one erase while walking.
      if (It->second.Owner != Value) {
        ++It;
        continue;
      }
      // Looks for a living record with the same number. Say A was filled by FindFirst with number
      // 7 and B is its copy: when A is freed, B becomes the owner, and freeing B later closes the
      // search. Reading through these pointers relies on records leaving Live before they are
      // destroyed.
      const auto Heir = std::find_if(All.Live.begin(), All.Live.end(), [&It](const void* R) {
        return static_cast<const TKxScriptSearchRec*>(R)->FindHandle == It->first;
      });
      if (Heir != All.Live.end()) {
        It->second.Owner = *Heir;
        ++It;
        continue;
      }
      // No copy carries the number, so nobody could continue this search. It is closed here, and
      // erase returns the next entry.
      FindClose(It->second.Rec);
      It = All.Open.erase(It);
    }
  }
  // Placement new needs the destructor called by hand; it releases the Name string. The memory
  // goes back only after that.
  static_cast<TKxScriptSearchRec*>(Value)->~TKxScriptSearchRec();
  KxInterpreterFreeRecord(Value);
}

// The fields of the script's TSearchRec.
std::vector<TKxInterpreterRecField> SearchRecFields() {
  // Offsets are measured on a real instance, so they follow the struct's layout without being
  // written down.
  TKxScriptSearchRec Probe;
  auto Off = [&Probe](const void* Field) {
    return Integer(static_cast<const char*>(Field) - reinterpret_cast<const char*>(&Probe));
  };
  // The type beside each offset must match the C++ member, because the interpreter reads and
  // writes the field through the two together. A field added to the struct stays invisible to
  // scripts until it is listed here.
  return {RFD("Time", Off(&Probe.Time), varInteger),           RFD("Size", Off(&Probe.Size), varInteger),
          RFD("Attr", Off(&Probe.Attr), varInteger),           RFD("Name", Off(&Probe.Name), varString),
          RFD("ExcludeAttr", Off(&Probe.ExcludeAttr), varInteger), RFD("FindHandle", Off(&Probe.FindHandle), varInteger)};
}

// The record type of the search records made outside any adapter
// (SearchRec2Var); lives to the end of the process.
TKxInterpreterRecord* SearchRecType() {
  // The lambda runs once, on the first call, and later calls return the same description.
  static TKxInterpreterRecord* R = [] {
    auto* T = new TKxInterpreterRecord;
    T->UnitName = U;
    T->Identifier = "TSearchRec";
    T->InstanceSize = Integer(sizeof(TKxScriptSearchRec));
    T->Fields = SearchRecFields();
    // The same pair of procedures is used for the record type registered with the adapter, so
    // records made either way are tracked in Live and release their searches.
    T->CreateProc = &NewScriptSearchRec;
    T->FreeProc = &FreeScriptSearchRec;
    return T;
  }();
  return R;
}

// The bytes a buffer argument stands for: its string form.
String BufferOf(const Variant& V) { return VarIsEmpty(V) || VarIsNull(V) ? String() : V.AsString(); }
// Turns a count from a script into one that fits the data: for Size 4, a Count of 10 gives 4 and a
// Count of -1 gives 0. The sign is tested before the conversion to size_t, where a negative number
// would become huge.
Cardinal Bounded(Integer Count, size_t Size) {
  return Count <= 0 ? 0 : Cardinal(std::min<size_t>(size_t(Count), Size));
}

// A private writable copy of a null-terminated argument, with room for Extra more characters.
std::vector<char> Buf(const String& S, size_t Extra = 0) {
  // The extra place is the terminating zero. Buf("ab", 3) has 6 bytes, the two letters and four
  // zeros, so three more characters can be appended and the text still ends properly.
  std::vector<char> B(S.begin(), S.end());
  B.resize(S.size() + Extra + 1, '\0');
  return B;
}

// Drive numbers have no meaning here: 0 is the current folder's file system,
// any other number names no drive.
Int64 DriveBytes(Integer Drive, bool Free) {
  if (Drive != 0) return -1;
  return Free ? DiskFree() : DiskSize();
}

// Index counts from 1. The result is 0 for a single-byte character or an index outside the text, 1
// for the first byte of a longer character and 2 for a following byte. For the bytes D0 B6, index
// 1 gives 1 and index 2 gives 2.
Integer Utf8ByteType(const String& S, Integer Index) {
  if (Index < 1 || Index > Integer(S.size())) return 0;
  unsigned char B = static_cast<unsigned char>(S[size_t(Index) - 1]);
  if (B < 0x80) return 0;
  return B >= 0xC0 ? 1 : 2;
}
// Characters of the first ByteCount bytes.
Integer CharCount(const String& S, Integer ByteCount) {
  // Counts the bytes that start a character, so one that is cut off still counts. In 61 D0 B6,
  // both 2 and 3 bytes give 2 characters.
  Integer N = 0;
  for (Integer I = 1; I <= ByteCount && I <= Integer(S.size()); ++I)
    if (Utf8ByteType(S, I) != 2) ++N;
  return N;
}
// Bytes of the first CharCount characters.
Integer ByteCount(const String& S, Integer Chars) {
  // Runs on until the character after the last wanted one begins, which takes in trailing bytes.
  // For 61 D0 B6 62 and 2 characters it stops at 62 and returns 3. If the text has fewer
  // characters, the whole size is returned.
  Integer N = 0, I = 0;
  for (; I < Integer(S.size()); ++I) {
    if (Utf8ByteType(S, I + 1) != 2) {
      if (N == Chars) break;
      ++N;
    }
  }
  return I;
}

// The exception a script handler is working on comes first, then the C++ exception in flight. The
// latter is rethrown and caught again because an exception_ptr gives no other access to the
// object. Anything not derived from Exception gives null. The pointer is borrowed and stays good
// while the exception is being handled.
TObject* CurrentException() {
  if (Exception* E = KxHandledException()) return E;
  try {
    auto P = std::current_exception();
    if (!P) return nullptr;
    std::rethrow_exception(P);
  } catch (Exception& E) {
    return &E;
  } catch (...) {
  }
  return nullptr;
}

// Packed local date-times of open files.
Integer HandleFileDate(Integer Handle) {
  // A handle that cannot be queried gives -1. The modification time is turned into local time
  // first; tm counts years from 1900 and months from 0, hence the two corrections.
  struct stat St;
  if (fstat(int(Handle), &St) != 0) return -1;
  struct tm T {};
  localtime_r(&St.st_mtime, &T);
  return DateTimeToFileDate(EncodeDate(Word(T.tm_year + 1900), Word(T.tm_mon + 1), Word(T.tm_mday)) +
                            EncodeTime(Word(T.tm_hour), Word(T.tm_min), Word(T.tm_sec), 0));
}
// The reverse of HandleFileDate: unpacks the date, reads it as local time and stamps the open
// file. The result is 0 or the system's error number.
Integer SetHandleFileDate(Integer Handle, Integer FileDate) {
  Word Y, M, Dd, H, Mi, Sec, MS;
  TDateTime DT = FileDateToDateTime(FileDate);
  DecodeDate(DT, Y, M, Dd);
  DecodeTime(DT, H, Mi, Sec, MS);
  struct tm T {};
  T.tm_year = Y - 1900;
  T.tm_mon = M - 1;
  T.tm_mday = Dd;
  T.tm_hour = H;
  T.tm_min = Mi;
  T.tm_sec = Sec;
  // With -1 mktime works out by itself whether daylight saving applied on that date; a fixed value
  // could move the time by an hour.
  T.tm_isdst = -1;
  time_t Local = mktime(&T);
  // The first entry is the access time and the second the modification time; both are set to the
  // same moment.
  struct timespec Times[2] = {{Local, 0}, {Local, 0}};
  return futimens(int(Handle), Times) == 0 ? 0 : errno;
}

[[noreturn]] void NoLocale() {
  throw EOSError("The operating system's locale database is not available on this platform");
}

// An instance of the class the constructor was called on (Exception or a
// descendant), so handlers pick it by that class.
Exception* MakeException(TClass C, const String& Msg, Integer HelpContext) {
  // A null class, Exception itself and a class outside the Exception family all fall through to
  // the plain Exception at the end.
  if (C && C != Exception::StaticClass() && C->InheritsFrom(Exception::StaticClass())) {
    // The pointer owns the new object until the cast has succeeded, so the throw below does not
    // leak it.
    std::unique_ptr<TObject> O(C->Create());
    auto* E = dynamic_cast<Exception*>(O.get());
    if (!E) throw EInvalidCast("Cannot create an instance of " + C->Name);
    (void)O.release();
    // Creating through the class takes no arguments, so message and help context are filled in
    // afterwards.
    E->SetMessage(Msg);
    E->SetHelpContext(HelpContext);
    return E;
  }
  return new Exception(Msg, HelpContext);
}

// A.Obj is a class only when the constructor was called on a class value; in other cases null is
// passed and a plain Exception results. The constructors below differ just in where they get the
// text and the help context.
void NewException(Variant& V, TKxInterpreterArgs& A, const String& Msg, Integer HelpContext = 0) {
  Exception* E =
      MakeException(A.ObjTyp == varClass() ? static_cast<TClass>(A.Obj) : nullptr, Msg, HelpContext);
  // The interpreter is told of the new object before the script receives it.
  KxNoteCreatedException(E);
  V = O2V(E);
}
void ExcCreate(Variant& V, TKxInterpreterArgs& A) { NewException(V, A, S(A, 0)); }
// The formatting constructors exist as names, so that a script using them is answered by
// NotImplemented rather than by an unknown identifier.
void ExcCreateFmt(Variant&, TKxInterpreterArgs&) { NotImplemented("Exception.CreateFmt"); }
void ExcCreateRes(Variant& V, TKxInterpreterArgs& A) { NewException(V, A, vcl::LoadStr(I(A, 0))); }
void ExcCreateResFmt(Variant&, TKxInterpreterArgs&) { NotImplemented("Exception.CreateResFmt"); }
void ExcCreateHelp(Variant& V, TKxInterpreterArgs& A) { NewException(V, A, S(A, 0), I(A, 1)); }
void ExcCreateFmtHelp(Variant&, TKxInterpreterArgs&) {
  NotImplemented("Exception.CreateFmtHelp");
}
void ExcCreateResHelp(Variant& V, TKxInterpreterArgs& A) {
  NewException(V, A, vcl::LoadStr(I(A, 0)), I(A, 1));
}
void ExcCreateResFmtHelp(Variant&, TKxInterpreterArgs&) {
  NotImplemented("Exception.CreateResFmtHelp");
}
void ExcHelpContext(Variant& V, TKxInterpreterArgs& A) { V = Self<Exception>(A)->HelpContext(); }
void ExcSetHelpContext(const Variant& V, TKxInterpreterArgs& A) {
  Self<Exception>(A)->SetHelpContext(V.AsInteger());
}
void ExcMessage(Variant& V, TKxInterpreterArgs& A) { V = Self<Exception>(A)->Message(); }
void ExcSetMessage(const Variant& V, TKxInterpreterArgs& A) {
  Self<Exception>(A)->SetMessage(V.AsString());
}

}  // namespace

// Bindings are recognised by function address, which is possible just in this file because they
// are local to it. The other constructors, such as CreateHelp, do not count here.
bool MakesException(TKxInterpreterGetProc Fn) { return Fn == ExcCreate; }

bool ReadsMessage(TKxInterpreterGetProc Fn) { return Fn == ExcMessage; }

// Uses the scripts' way of picking the class, with help context 0, but does not call
// KxNoteCreatedException.
Exception* NewExceptionOf(TClass C, const String& Msg) { return MakeException(C, Msg, 0); }

// The list is kept by hand: a new exception binding answers False here until it is added.
bool ReadsNoStream(TKxInterpreterGetProc Fn) {
  return Fn == ExcCreate || Fn == ExcCreateHelp || Fn == ExcCreateRes || Fn == ExcCreateResHelp ||
         Fn == ExcMessage;
}

// The largest size accepted is 2147483647; one byte more raises, and so does a negative size.
// Routine goes into the message, so the script sees which call failed.
Integer ScriptSearchSize(const TSearchRec& SearchRec, const String& Routine) {
  if (SearchRec.Size < 0 || SearchRec.Size > Int64(INT32_MAX))
    throw ERangeError(Routine + ": the size of \"" + SearchRec.Name + "\" (" + IntToStr(SearchRec.Size) +
                      " bytes) does not fit the 32-bit Size field of TSearchRec");
  return Integer(SearchRec.Size);
}

Variant SearchRec2Var(const TSearchRec& SearchRec) {
  ScriptSearchSize(SearchRec, "SearchRec2Var");  // before the record is made
  void* Data = nullptr;
  NewScriptSearchRec(Data);
  auto* S = static_cast<TKxScriptSearchRec*>(Data);
  Publish(SearchRec, *S, "SearchRec2Var");
  // The name given here is the one ScriptRec compares, so the value can be passed on to FindNext,
  // FindClose and Var2SearchRec.
  Variant V = R2V("TSearchRec", S);
  // The record's type goes with it, so that freeing the value frees its
  // name (and closes any search it comes to hold).
  static_cast<TKxInterpreterRecHolder*>(V.Data().VPointer)->SetRecordDesc(SearchRecType());
  return V;
}

// Copies the five plain fields. The script's search number is not carried over, and the native
// record's own search state is left as it was.
void Var2SearchRec(const Variant& Value, TSearchRec& SearchRec) {
  TKxScriptSearchRec* S = ScriptRec(Value);
  SearchRec.Time = S->Time;
  SearchRec.Size = S->Size;
  SearchRec.Attr = S->Attr;
  SearchRec.Name = S->Name;
  SearchRec.ExcludeAttr = S->ExcludeAttr;
}

namespace {
// This and the three text functions below are named functions, not lambdas, because
// DirectStringCall has to compare their addresses.
void FnIntToStr(Variant& V, TKxInterpreterArgs& A) { V = IntToStr(I64(A, 0)); }
// IntToHex of a Cardinal gives its 32 unsigned bits (3000000000 is B2D05E00)
// and of an Int64 past Integer its 64 bits; anything else is an Integer.
String HexOf(TKxInterpreterArgs& A) {
  // The stored type is examined before I() converts anything, since that conversion would lose the
  // upper half of the range. An Int64 that fits, such as 255, goes on to the last line and prints
  // like an Integer.
  const TVarData& D = A.Values[0].Data();
  if (D.VType == varLongWord) return IntToHex(unsigned(D.VLongWord), I(A, 1));
  if (D.VType == varInt64 && (D.VInt64 < INT32_MIN || D.VInt64 > INT32_MAX))
    return IntToHex((long long)(D.VInt64), I(A, 1));
  return IntToHex(I(A, 0), I(A, 1));
}
void FnUpperCase(Variant& V, TKxInterpreterArgs& A) {
  // Gives SRef a place for the converted text when the argument is not a string; it must live
  // until the result is built.
  String T0;
  V = UpperCase(SRef(A, 0, T0));
}
void FnLowerCase(Variant& V, TKxInterpreterArgs& A) {
  String T0;
  V = LowerCase(SRef(A, 0, T0));
}
void FnTrim(Variant& V, TKxInterpreterArgs& A) {
  String T0;
  V = Trim(SRef(A, 0, T0));
}
}  // namespace

// A short way for four one-argument routines that does without an argument block. False means that
// nothing was done and the caller has to make the ordinary call; on True, Out holds the result.
// Just a plain Integer is taken for IntToStr, so other number types keep their normal conversion.
bool DirectStringCall(TKxInterpreterGetProc Fn, const Variant* Args, Integer Count, Variant& Out) {
  if (Count != 1) return false;
  try {
    if (Fn == FnIntToStr) {
      if (Args[0].Data().VType != varInteger) return false;
      Out = IntToStr(Int64(Args[0].Data().VInteger));
      return true;
    }
    if (Fn != FnUpperCase && Fn != FnLowerCase && Fn != FnTrim) return false;
    // A string as it stands; any other value converts the routine's way.
    const String* P = VarStrPtr(Args[0]);
    if (!P) return false;
    Out = Fn == FnUpperCase ? UpperCase(*P) : Fn == FnLowerCase ? LowerCase(*P) : Trim(*P);
    return true;
  } catch (...) {
    // An error in the short way is dropped here; the ordinary call that follows repeats the work
    // and raises it in the usual place.
    return false;
  }
}

// Wraps Body_ in a lambda without captures, so it becomes a plain function pointer. Braces do not
// shield commas from the preprocessor: a comma outside parentheses would cut Body_ short. That is
// why the bodies declare one variable per statement. The remaining arguments form the list of
// argument types, and a return inside a body leaves just that routine.
#define KX_FN(Name_, Count_, Body_, ...)                                          \
  Adapter->AddFunction(                                                          \
      U, Name_,                                                                  \
      [](Variant& V, TKxInterpreterArgs& A) {                                    \
        (void)V;                                                                 \
        (void)A;                                                                 \
        Body_;                                                                   \
      },                                                                         \
      Count_, {__VA_ARGS__}, 0)

// Offers other units the check CompareMem uses; it raises if the block is unknown or shorter than
// N.
const void* ScriptBlockBytes(const Variant& V, size_t N) { return ScriptBytes(V, N); }

// Adds the exception classes first, then the routines by subject, and last the constants and the
// search record type.
void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter) {
  TClass E = Exception::StaticClass();
  Adapter->AddClass(U, E, "Exception");
  // A class value answers its own class's entries only: each exception
  // class gets the constructors, which make an instance of that class.
  const auto AddConstructors = [Adapter](TClass C) {
    Adapter->AddGet(C, "Create", ExcCreate, 1, {varString}, 0);
    Adapter->AddGet(C, "CreateFmt", ExcCreateFmt, 2, {}, 0);
    Adapter->AddGet(C, "CreateRes", ExcCreateRes, 1, {varInteger}, 0);
    Adapter->AddGet(C, "CreateResFmt", ExcCreateResFmt, 2, {}, 0);
    Adapter->AddGet(C, "CreateHelp", ExcCreateHelp, 2, {varString, varInteger}, 0);
    Adapter->AddGet(C, "CreateFmtHelp", ExcCreateFmtHelp, 3, {}, 0);
    Adapter->AddGet(C, "CreateResHelp", ExcCreateResHelp, 2, {varInteger, varInteger}, 0);
    Adapter->AddGet(C, "CreateResFmtHelp", ExcCreateResFmtHelp, 3, {}, 0);
  };
  AddConstructors(E);
  // HelpContext and Message are registered once, on Exception, since they are read from an object.
  // The constructors are called on a class value and so are repeated per class.
  Adapter->AddGet(E, "HelpContext", ExcHelpContext, 0, {}, 0);
  Adapter->AddSet(E, "HelpContext", ExcSetHelpContext, 0, {});
  Adapter->AddGet(E, "Message", ExcMessage, 0, {}, 0);
  Adapter->AddSet(E, "Message", ExcSetMessage, 0, {});

  // Each class pairs with the name scripts use. An entry has to descend from Exception, or
  // MakeException would quietly build a plain Exception in its place.
  const std::pair<TClass, const char*> Classes[] = {
      {EAbort::StaticClass(), "EAbort"},
      {EOutOfMemory::StaticClass(), "EOutOfMemory"},
      {EInOutError::StaticClass(), "EInOutError"},
      {EIntError::StaticClass(), "EIntError"},
      {EDivByZero::StaticClass(), "EDivByZero"},
      {ERangeError::StaticClass(), "ERangeError"},
      {EIntOverflow::StaticClass(), "EIntOverflow"},
      {EMathError::StaticClass(), "EMathError"},
      {EInvalidOp::StaticClass(), "EInvalidOp"},
      {EZeroDivide::StaticClass(), "EZeroDivide"},
      {EOverflow::StaticClass(), "EOverflow"},
      {EUnderflow::StaticClass(), "EUnderflow"},
      {EInvalidPointer::StaticClass(), "EInvalidPointer"},
      {EInvalidCast::StaticClass(), "EInvalidCast"},
      {EConvertError::StaticClass(), "EConvertError"},
      {EAccessViolation::StaticClass(), "EAccessViolation"},
      {EPrivilege::StaticClass(), "EPrivilege"},
      {EControlC::StaticClass(), "EControlC"},
      {EVariantError::StaticClass(), "EVariantError"},
      {EPropReadOnly::StaticClass(), "EPropReadOnly"},
      {EPropWriteOnly::StaticClass(), "EPropWriteOnly"},
      {EExternalException::StaticClass(), "EExternalException"},
      {EAssertionFailed::StaticClass(), "EAssertionFailed"},
      {EAbstractError::StaticClass(), "EAbstractError"},
      {EIntfCastError::StaticClass(), "EIntfCastError"},
      {EInvalidContainer::StaticClass(), "EInvalidContainer"},
      {EInvalidInsert::StaticClass(), "EInvalidInsert"},
      {EPackageError::StaticClass(), "EPackageError"},
      {EOSError::StaticClass(), "EOSError"},
  };
  for (const auto& C : Classes) {
    Adapter->AddClass(U, C.first, C.second);
    AddConstructors(C.first);
  }

  // Strings and comparisons.
  KX_FN("AllocMem", 1, V = NewScriptBlock(I(A, 0)), varInteger);
  // Registered by function name instead of through KX_FN so that DirectStringCall can recognise
  // it; Trim and IntToStr are done alike.
  Adapter->AddFunction(U, "UpperCase", FnUpperCase, 1, {varString}, 0);
  Adapter->AddFunction(U, "LowerCase", FnLowerCase, 1, {varString}, 0);
  // Two buffers are needed, as both arguments may have to be converted and both texts are in use
  // at once.
  KX_FN("CompareStr", 2, { String T0; String T1; V = CompareStr(SRef(A, 0, T0), SRef(A, 1, T1)); },
        varString, varString);
  // A length of zero or less compares equal without looking at the pointers, and a null pointer
  // compares unequal. In the remaining case both addresses must pass ScriptBytes before memcmp
  // reads them, so an unknown or too short block raises.
  KX_FN("CompareMem", 3, {
    Integer N = I(A, 2);
    if (N <= 0) {
      V = true;
    } else if (!V2P(A.Values[0]) || !V2P(A.Values[1])) {
      V = false;
    } else {
      const void* P1 = ScriptBytes(A.Values[0], size_t(N));
      const void* P2 = ScriptBytes(A.Values[1], size_t(N));
      V = std::memcmp(P1, P2, size_t(N)) == 0;
    }
  }, 0, 0, varInteger);
  KX_FN("CompareText", 2, { String T0; String T1; V = CompareText(SRef(A, 0, T0), SRef(A, 1, T1)); },
        varString, varString);
  KX_FN("AnsiUpperCase", 1, V = AnsiUpperCase(S(A, 0)), varString);
  KX_FN("AnsiLowerCase", 1, V = AnsiLowerCase(S(A, 0)), varString);
  KX_FN("AnsiCompareStr", 2, V = AnsiCompareStr(S(A, 0), S(A, 1)), varString, varString);
  KX_FN("AnsiCompareText", 2, V = AnsiCompareText(S(A, 0), S(A, 1)), varString, varString);
  KX_FN("AnsiStrComp", 2, V = AnsiStrComp(S(A, 0).c_str(), S(A, 1).c_str()), varString, varString);
  KX_FN("AnsiStrIComp", 2, V = AnsiStrIComp(S(A, 0).c_str(), S(A, 1).c_str()), varString,
        varString);
  // A negative limit becomes 0; converted straight to Cardinal it would turn into a very large
  // length. The other length-limited comparisons do the same.
  KX_FN("AnsiStrLComp", 3,
        V = AnsiStrLComp(S(A, 0).c_str(), S(A, 1).c_str(), Cardinal(std::max(I(A, 2), 0))),
        varString, varString, varInteger);
  KX_FN("AnsiStrLIComp", 3,
        V = AnsiStrLIComp(S(A, 0).c_str(), S(A, 1).c_str(), Cardinal(std::max(I(A, 2), 0))),
        varString, varString, varInteger);
  // The native routine changes the text in place, so it gets a private buffer, and the result is
  // taken while that buffer still exists.
  KX_FN("AnsiStrLower", 1, { auto B = Buf(S(A, 0)); V = PStr(AnsiStrLower(B.data())); }, varString);
  KX_FN("AnsiStrUpper", 1, { auto B = Buf(S(A, 0)); V = PStr(AnsiStrUpper(B.data())); }, varString);
  KX_FN("AnsiLastChar", 1, { String T = S(A, 0); V = T.empty() ? String() : T.substr(T.size() - 1); },
        varString);
  KX_FN("AnsiStrLastChar", 1, { String T = S(A, 0); V = T.empty() ? String() : T.substr(T.size() - 1); },
        varString);
  Adapter->AddFunction(U, "Trim", FnTrim, 1, {varString}, 0);
  KX_FN("TrimLeft", 1, V = TrimLeft(S(A, 0)), varString);
  KX_FN("TrimRight", 1, V = TrimRight(S(A, 0)), varString);
  KX_FN("QuotedStr", 1, V = QuotedStr(S(A, 0)), varString);
  // When C yields the zero character, the apostrophe is used as the quote.
  KX_FN("AnsiQuotedStr", 2, V = AnsiQuotedStr(S(A, 0), C(A, 1) ? C(A, 1) : '\''), varString,
        varString);
  // The native routine moves P past the quoted part. The text from there on replaces the first
  // argument: 'ab'cd gives ab and leaves cd. Src has to stay alive until then, because P points
  // into it.
  KX_FN("AnsiExtractQuotedStr", 2, {
    String Src = S(A, 0);
    const char* P = Src.c_str();
    String Res = AnsiExtractQuotedStr(P, C(A, 1) ? C(A, 1) : '\'');
    A.Values[0] = String(P);
    V = Res;
  }, varString | R, varString);
  KX_FN("ExtractQuotedString", 2, V = AnsiDequotedStr(S(A, 0), C(A, 1) ? C(A, 1) : '\''), varString,
        varString);
  // The CR LF style is fixed, so scripts get the same line ends whatever the platform's default
  // is.
  KX_FN("AdjustLineBreaks", 1, V = AdjustLineBreaks(S(A, 0), tlbsCRLF), varString);
  KX_FN("IsValidIdent", 1, V = IsValidIdent(S(A, 0)), varString);
  Adapter->AddFunction(U, "IntToStr", FnIntToStr, 1, {varInteger}, 0);
  KX_FN("IntToHex", 2, V = HexOf(A), varInteger, varInteger);
  KX_FN("StrToInt", 1, V = StrToInt(S(A, 0)), varString);
  KX_FN("StrToIntDef", 2, V = StrToIntDef(S(A, 0), I(A, 1)), varString, varInteger);
  KX_FN("LoadStr", 1, V = vcl::LoadStr(I(A, 0)), varInteger);

  // Files.
  KX_FN("FileOpen", 2, V = Integer(FileOpen(S(A, 0), I(A, 1))), varString, varInteger);
  KX_FN("FileCreate", 1, V = Integer(FileCreate(S(A, 0))), varString);
  KX_FN("FileRead", 3, {
    // The bytes read become the buffer argument's new string value.
    Integer Count = std::max(I(A, 2), 0);
    String Data(size_t(Count), '\0');
    Integer N = FileRead(THandle(I(A, 0)), Data.data(), Cardinal(Count));
    if (N >= 0) {
      // Cuts the buffer to what was really read: asking for 100 bytes and getting 12 leaves a text
      // of 12. When the read fails, N is negative and the script's argument keeps its old value.
      Data.resize(size_t(N));
      A.Values[1] = Data;
    }
    V = N;
  }, varInteger, R, varInteger);
  // The count is limited to the text at hand, so a count of 10 with the text abc writes 3 bytes.
  // An empty or Null argument writes none.
  KX_FN("FileWrite", 3, {
    String Data = BufferOf(A.Values[1]);
    V = FileWrite(THandle(I(A, 0)), Data.data(), Bounded(I(A, 2), Data.size()));
  }, varInteger, 0, varInteger);
  KX_FN("FileSeek", 3, V = Integer(FileSeek(THandle(I(A, 0)), I64(A, 1), I(A, 2))), varInteger,
        varInteger, varInteger);
  KX_FN("FileClose", 1, FileClose(THandle(I(A, 0))), varInteger);
  KX_FN("FileAge", 1, V = FileAge(S(A, 0)), varString);
  KX_FN("FileExists", 1, V = FileExists(S(A, 0)), varString);
  KX_FN("FindFirst", 3, V = ScriptFindFirst(S(A, 0), I(A, 1), *ScriptRec(A.Values[2])), varString,
        varInteger, R);
  KX_FN("FindNext", 1, V = ScriptFindNext(*ScriptRec(A.Values[0])), R);
  KX_FN("FindClose", 1, ScriptFindClose(*ScriptRec(A.Values[0])), R);
  KX_FN("FileGetDate", 1, V = HandleFileDate(I(A, 0)), varInteger);
  KX_FN("FileSetDate", 2, V = SetHandleFileDate(I(A, 0), I(A, 1)), varInteger, varInteger);
  KX_FN("FileGetAttr", 1, V = FileGetAttr(S(A, 0)), varString);
  // Of the attributes just faReadOnly has an effect. Setting it removes write permission for
  // everyone, 0644 becoming 0444; leaving it out gives write permission back to the owner alone,
  // 0444 becoming 0644. The result is 0 or the system's error number.
  KX_FN("FileSetAttr", 2, {
    struct stat St;
    String Name = S(A, 0);
    if (stat(Name.c_str(), &St) != 0) {
      V = errno;
      return;
    }
    mode_t Mode = St.st_mode & 07777;
    Mode = (I(A, 1) & faReadOnly) ? Mode & ~mode_t(0222) : Mode | S_IWUSR;
    V = chmod(Name.c_str(), Mode) == 0 ? 0 : errno;
  }, varString, varInteger);
  KX_FN("DeleteFile", 1, V = DeleteFile(S(A, 0)), varString);
  KX_FN("RenameFile", 2, V = RenameFile(S(A, 0), S(A, 1)), varString, varString);
  KX_FN("ChangeFileExt", 2, V = ChangeFileExt(S(A, 0), S(A, 1)), varString, varString);
  KX_FN("ExtractFilePath", 1, V = ExtractFilePath(S(A, 0)), varString);
  KX_FN("ExtractFileDir", 1, V = ExtractFileDir(S(A, 0)), varString);
  KX_FN("ExtractFileDrive", 1, V = ExtractFileDrive(S(A, 0)), varString);
  KX_FN("ExtractFileName", 1, V = ExtractFileName(S(A, 0)), varString);
  KX_FN("ExtractFileExt", 1, V = ExtractFileExt(S(A, 0)), varString);
  KX_FN("ExpandFileName", 1, V = ExpandFileName(S(A, 0)), varString);
  KX_FN("ExpandUNCFileName", 1, V = ExpandFileName(S(A, 0)), varString);
  KX_FN("ExtractRelativePath", 2, V = ExtractRelativePath(S(A, 0), S(A, 1)), varString, varString);
  // The name is tried as given before the folder list is looked at. An empty result means that it
  // was found nowhere.
  KX_FN("FileSearch", 2, {
    String Name = S(A, 0);
    String Found;
    if (FileExists(Name)) {
      Found = Name;
    } else {
      String List = S(A, 1);
      size_t Start = 0;
      // Both ; and : separate folders. When no separator is left, End is the list's length and the
      // next Start lies beyond it, which ends the loop. In /a::/b the empty middle part is
      // skipped, and the first folder that has the file wins.
      while (Found.empty() && Start <= List.size()) {
        size_t End = List.find_first_of(";:", Start);
        if (End == String::npos) End = List.size();
        String Dir = List.substr(Start, End - Start);
        if (!Dir.empty()) {
          String Candidate = IncludeTrailingPathDelimiter(Dir) + Name;
          if (FileExists(Candidate)) Found = Candidate;
        }
        Start = End + 1;
      }
    }
    V = Found;
  }, varString, varString);
  KX_FN("DiskFree", 1, V = Integer(uint32_t(uint64_t(DriveBytes(I(A, 0), true)))), varByte);
  KX_FN("DiskSize", 1, V = Integer(uint32_t(uint64_t(DriveBytes(I(A, 0), false)))), varByte);
  KX_FN("FileDateToDateTime", 1, V = DateV(FileDateToDateTime(I(A, 0))), varInteger);
  KX_FN("DateTimeToFileDate", 1, V = DateTimeToFileDate(D(A, 0)), varDate);
  KX_FN("GetCurrentDir", 0, V = GetCurrentDir());
  KX_FN("SetCurrentDir", 1, V = SetCurrentDir(S(A, 0)), varString);
  KX_FN("CreateDir", 1, V = CreateDir(S(A, 0)), varString);
  KX_FN("RemoveDir", 1, V = RemoveDir(S(A, 0)), varString);

  // Null-terminated strings: every routine works on private copies and
  // returns the text the native routine leaves behind.
  KX_FN("StrLen", 1, V = Integer(StrLen(S(A, 0).c_str())), varString);
  // The text that starts at a string's end is empty, so the argument does not matter.
  KX_FN("StrEnd", 1, V = String(), varString);
  // The count is limited by the target's length and by the source with its terminator. Moving XY
  // over abcdef gives XYcdef for a count of 2; with 3 the zero is moved as well and the text ends
  // after XY.
  KX_FN("StrMove", 3, {
    String Dest = S(A, 0); String Src = S(A, 1);
    Cardinal N = Bounded(I(A, 2), std::min(Dest.size(), Src.size() + 1));
    auto B = Buf(Dest);
    StrMove(B.data(), Src.c_str(), N);
    V = PStr(B.data());
  }, varString, varString, varInteger);
  // The first argument is a placeholder: the copy goes to a buffer sized for the source, and the
  // script receives the text as the result. The same holds for the other copying routines.
  KX_FN("StrCopy", 2, { String Src = S(A, 1); auto B = Buf(String(), Src.size()); V = PStr(StrCopy(B.data(), Src.c_str())); },
        varString, varString);
  // The native routine returns the address of the end of the copy, so the text a script gets is
  // empty.
  KX_FN("StrECopy", 2, { String Src = S(A, 1); auto B = Buf(String(), Src.size()); V = PStr(StrECopy(B.data(), Src.c_str())); },
        varString, varString);
  // N is limited before the buffer is made, so the buffer has room for N characters and the zero,
  // however large the script's count is.
  KX_FN("StrLCopy", 3, {
    String Src = S(A, 1);
    Cardinal N = Bounded(I(A, 2), Src.size());
    auto B = Buf(String(), N);
    V = PStr(StrLCopy(B.data(), Src.c_str(), N));
  }, varString, varString, varInteger);
  KX_FN("StrPCopy", 2, { String Src = S(A, 1); auto B = Buf(String(), Src.size()); V = PStr(StrPCopy(B.data(), Src)); },
        varString, varString);
  KX_FN("StrPLCopy", 3, {
    String Src = S(A, 1);
    Cardinal N = Bounded(I(A, 2), Src.size());
    auto B = Buf(String(), N);
    V = PStr(StrPLCopy(B.data(), Src, N));
  }, varString, varString, varInteger);
  KX_FN("StrCat", 2, { String Src = S(A, 1); auto B = Buf(S(A, 0), Src.size()); V = PStr(StrCat(B.data(), Src.c_str())); },
        varString, varString);
  // The limit applies to the joined text, not to the added part: abc and def with 5 give abcde.
  // The buffer has room for both in full.
  KX_FN("StrLCat", 3, {
    String Dest = S(A, 0); String Src = S(A, 1);
    Cardinal N = Bounded(I(A, 2), Dest.size() + Src.size());
    auto B = Buf(Dest, Src.size());
    V = PStr(StrLCat(B.data(), Src.c_str(), N));
  }, varString, varString, varInteger);
  KX_FN("StrComp", 2, V = StrComp(S(A, 0).c_str(), S(A, 1).c_str()), varString, varString);
  KX_FN("StrIComp", 2, V = StrIComp(S(A, 0).c_str(), S(A, 1).c_str()), varString, varString);
  KX_FN("StrLComp", 3, V = StrLComp(S(A, 0).c_str(), S(A, 1).c_str(), Cardinal(std::max(I(A, 2), 0))),
        varString, varString, varInteger);
  KX_FN("StrLIComp", 3, V = StrLIComp(S(A, 0).c_str(), S(A, 1).c_str(), Cardinal(std::max(I(A, 2), 0))),
        varString, varString, varInteger);
  // A found character yields the text from that character to the end, in place of a pointer. If no
  // character is named, the result is empty and no search is made.
  KX_FN("StrScan", 2, { String T = S(A, 0); V = C(A, 1) ? PStr(StrScan(T.c_str(), C(A, 1))) : String(); },
        varString, varString);
  KX_FN("StrRScan", 2, { String T = S(A, 0); V = C(A, 1) ? PStr(StrRScan(T.c_str(), C(A, 1))) : String(); },
        varString, varString);
  KX_FN("StrPos", 2, { String T = S(A, 0); String P = S(A, 1); V = PStr(StrPos(T.c_str(), P.c_str())); },
        varString, varString);
  KX_FN("StrUpper", 1, { auto B = Buf(S(A, 0)); V = PStr(StrUpper(B.data())); }, varString);
  KX_FN("StrLower", 1, { auto B = Buf(S(A, 0)); V = PStr(StrLower(B.data())); }, varString);
  KX_FN("StrPas", 1, V = StrPas(S(A, 0).c_str()), varString);
  // Buffers a script could never release: the text they would hold, no buffer.
  KX_FN("StrAlloc", 1, V = String(), varInteger);
  // Counts the terminating zero, so abc gives 4.
  KX_FN("StrBufSize", 1, V = Integer(S(A, 0).size() + 1), varString);
  KX_FN("StrNew", 1, V = S(A, 0), varString);
  KX_FN("StrDispose", 1, (void)0, varString);

  // Formatting.
  KX_FN("Format", 2, { TOpen O = Open(A, 1); V = FormatArgs(S(A, 0), O.Items, O.Count, FormatSettings); },
        varString, 0);
  // The open array behind argument 2 is unpacked into O, which has to stay in scope while its
  // items are formatted. The text goes to the var argument 0 and there is no result.
  KX_FN("FmtStr", 3, {
    TOpen O = Open(A, 2);
    String T = FormatArgs(S(A, 1), O.Items, O.Count, FormatSettings);
    A.Values[0] = T;
  }, varString | R, varString, 0);
  // Argument 0 stands for the target buffer and is not written; the text is the result.
  KX_FN("StrFmt", 3, { TOpen O = Open(A, 2); V = FormatArgs(S(A, 1), O.Items, O.Count, FormatSettings); },
        varString, varString, 0);
  // The text is formatted in full and then cut: a limit of 3 turns 12345 into 123. A negative
  // limit counts as 0 and gives an empty text.
  KX_FN("StrLFmt", 4, {
    TOpen O = Open(A, 3);
    String T = FormatArgs(S(A, 2), O.Items, O.Count, FormatSettings);
    Integer Max = std::max(I(A, 1), 0);
    V = T.substr(0, size_t(Max));
  }, varString, varInteger, varString, 0);
  // Two limits apply in turn: argument 3 shortens the format before it is used, argument 1
  // shortens the finished text. The var argument receives the shortened text, and the result is
  // its length.
  KX_FN("FormatBuf", 5, {
    // The buffer is the first argument's text, at most as long as the length given.
    TOpen O = Open(A, 4);
    String Fmt = S(A, 2);
    Fmt.resize(Bounded(I(A, 3), Fmt.size()));
    String T = FormatArgs(Fmt, O.Items, O.Count, FormatSettings);
    Cardinal N = Bounded(I(A, 1), T.size());
    A.Values[0] = T.substr(0, N);
    V = Integer(N);
  }, varString | R, varInteger, varString, varInteger, 0);
  KX_FN("FloatToStr", 1, V = FloatToStr(D(A, 0)), varDouble);
  KX_FN("CurrToStr", 1, V = CurrToStr(Cur(A, 0)), varCurrency);
  KX_FN("FloatToStrF", 4, V = FloatToStrF(D(A, 0), TFloatFormat(I(A, 1)), I(A, 2), I(A, 3)),
        varDouble, varInteger, varInteger, varInteger);
  KX_FN("CurrToStrF", 3, V = CurrToStrF(Cur(A, 0), TFloatFormat(I(A, 1)), I(A, 2)), varCurrency,
        varInteger, varInteger);
  KX_FN("FormatFloat", 2, V = FormatFloat(S(A, 0), D(A, 1)), varString, varDouble);
  KX_FN("FormatCurr", 2, V = FormatCurr(S(A, 0), Cur(A, 1)), varString, varCurrency);
  KX_FN("StrToFloat", 1, V = Double(StrToFloat(S(A, 0))), varString);
  KX_FN("StrToCurr", 1, V = StrToCurr(S(A, 0)), varString);

  // Dates and times.
  KX_FN("EncodeDate", 3, V = DateV(EncodeDate(Word(I(A, 0)), Word(I(A, 1)), Word(I(A, 2)))),
        varInteger, varInteger, varInteger);
  KX_FN("EncodeTime", 4,
        V = DateV(EncodeTime(Word(I(A, 0)), Word(I(A, 1)), Word(I(A, 2)), Word(I(A, 3)))),
        varInteger, varInteger, varInteger, varInteger);
  // The parts go back through arguments 1 to 3; the date itself is passed by value. The
  // declarations are separate statements because of the macro's comma rule.
  KX_FN("DecodeDate", 4, {
    Word Y = 0; Word M = 0; Word Dd = 0;
    DecodeDate(D(A, 0), Y, M, Dd);
    A.Values[1] = Y;
    A.Values[2] = M;
    A.Values[3] = Dd;
  }, varDate, R, R, R);
  KX_FN("DecodeTime", 5, {
    Word H = 0; Word M = 0; Word Sec = 0; Word MS = 0;
    DecodeTime(D(A, 0), H, M, Sec, MS);
    A.Values[1] = H;
    A.Values[2] = M;
    A.Values[3] = Sec;
    A.Values[4] = MS;
  }, varDate, R, R, R, R);
  KX_FN("DayOfWeek", 1, V = Word(DayOfWeek(D(A, 0))), varDate);
  // DateV marks the number as a date value, so scripts do not see it as a plain floating-point
  // number.
  KX_FN("Date", 0, V = DateV(Date()));
  KX_FN("Time", 0, V = DateV(Time()));
  KX_FN("Now", 0, V = DateV(Now()));
  KX_FN("IncMonth", 2, V = DateV(IncMonth(D(A, 0), I(A, 1))), varDate, varInteger);
  KX_FN("IsLeapYear", 1, V = IsLeapYear(Word(I(A, 0))), varInteger);
  KX_FN("DateToStr", 1, V = DateToStr(D(A, 0)), varDate);
  KX_FN("TimeToStr", 1, V = TimeToStr(D(A, 0)), varDate);
  KX_FN("DateTimeToStr", 1, V = DateTimeToStr(D(A, 0)), varDate);
  KX_FN("StrToDate", 1, V = DateV(StrToDate(S(A, 0))), varString);
  KX_FN("StrToTime", 1, V = DateV(StrToTime(S(A, 0))), varString);
  KX_FN("StrToDateTime", 1, V = DateV(StrToDateTime(S(A, 0))), varString);
  KX_FN("FormatDateTime", 2, V = FormatDateTime(S(A, 0), D(A, 1)), varString, varDate);
  KX_FN("DateTimeToString", 3, {
    String T;
    DateTimeToString(T, S(A, 1), D(A, 2));
    A.Values[0] = T;
  }, varString | R, varString, varDate);

  // Errors, locale, multi-byte characters, packages.
  KX_FN("SysErrorMessage", 1, V = SysErrorMessage(I(A, 0)), varInteger);
  // The arguments are converted before NoLocale raises, so a wrong argument type is reported as
  // such first.
  KX_FN("GetLocaleStr", 3, { (void)I(A, 0); (void)I(A, 1); V = S(A, 2); NoLocale(); }, varInteger,
        varInteger, varString);
  KX_FN("GetLocaleChar", 3, { (void)I(A, 0); (void)I(A, 1); NoLocale(); }, varInteger, varInteger,
        varString);
  // Replaces the global settings, which the Format family above reads; later formatting sees the
  // fresh values, and changes made to the old ones are gone.
  KX_FN("GetFormatSettings", 0, FormatSettings = TFormatSettings::Create());
  KX_FN("ExceptObject", 0, V = O2V(CurrentException()));
  KX_FN("ExceptAddr", 0, V = P2V(CurrentException()));
  KX_FN("ExceptionErrorMessage", 4, {
    auto* X = Obj<Exception>(A, 0);
    String T = X ? X->ClassName() + ": " + X->Message() : String();
    Cardinal N = Bounded(I(A, 3), T.size());
    V = Integer(N);
  }, 0, 0, varString, varInteger);
  // Does nothing for a null exception or when there is no Application object; the second argument
  // is not used.
  KX_FN("ShowException", 2, {
    auto* X = Obj<Exception>(A, 0);
    if (X && Application) Application->ShowException(X);
  }, 0, 0);
  KX_FN("Abort", 0, throw EAbort(SOperationAborted));
  KX_FN("OutOfMemoryError", 0, throw EOutOfMemory(SOutOfMemory));
  KX_FN("Beep", 0, Beep());
  KX_FN("ByteType", 2, V = Byte(Utf8ByteType(S(A, 0), I(A, 1))), varString, varInteger);
  // This routine counts from 0 and Utf8ByteType from 1, hence the added one: StrByteType at 0
  // looks at the byte ByteType finds at 1.
  KX_FN("StrByteType", 2, V = Byte(Utf8ByteType(S(A, 0), I(A, 1) + 1)), varString, varInteger);
  KX_FN("ByteToCharLen", 2, V = CharCount(S(A, 0), I(A, 1)), varString, varInteger);
  KX_FN("CharToByteLen", 2, V = ByteCount(S(A, 0), I(A, 1)), varString, varInteger);
  // An index outside the text gives 0. Inside it, the number of characters begun up to that byte
  // is the character's own index: in 61 D0 B6, byte 3 belongs to character 2.
  KX_FN("ByteToCharIndex", 2, {
    String T = S(A, 0);
    Integer Index = I(A, 1);
    V = Index < 1 || Index > Integer(T.size()) ? 0 : CharCount(T, Index);
  }, varString, varInteger);
  // The bytes of the characters before the wanted one, plus one. In 61 D0 B6 62, character 3 has 3
  // bytes before it and starts at byte 4; character 4 does not exist and gives 0.
  KX_FN("CharToByteIndex", 2, {
    String T = S(A, 0);
    Integer Index = I(A, 1);
    Integer B = ByteCount(T, Index - 1);
    V = Index < 1 || B >= Integer(T.size()) ? 0 : B + 1;
  }, varString, varInteger);
  KX_FN("IsPathDelimiter", 2, V = IsPathDelimiter(S(A, 0), I(A, 1)), varString, varInteger);
  KX_FN("IsDelimiter", 3, V = IsDelimiter(S(A, 0), S(A, 1), I(A, 2)), varString, varString,
        varInteger);
  KX_FN("LastDelimiter", 2, V = LastDelimiter(S(A, 0), S(A, 1)), varString, varString);
  // File names are compared with regard to letter case, so names that differ just in case count as
  // different.
  KX_FN("AnsiCompareFileName", 2, V = AnsiCompareStr(S(A, 0), S(A, 1)), varString, varString);
  KX_FN("AnsiLowerCaseFileName", 1, V = AnsiLowerCase(S(A, 0)), varString);
  KX_FN("AnsiUpperCaseFileName", 1, V = AnsiUpperCase(S(A, 0)), varString);
  KX_FN("AnsiPos", 2, V = AnsiPos(S(A, 0), S(A, 1)), varString, varString);
  KX_FN("AnsiStrPos", 2, { String T = S(A, 0); String P = S(A, 1); V = PStr(StrPos(T.c_str(), P.c_str())); },
        varString, varString);
  KX_FN("AnsiStrRScan", 2, { String T = S(A, 0); V = C(A, 1) ? PStr(StrRScan(T.c_str(), C(A, 1))) : String(); },
        varString, varString);
  KX_FN("AnsiStrScan", 2, { String T = S(A, 0); V = C(A, 1) ? PStr(StrScan(T.c_str(), C(A, 1))) : String(); },
        varString, varString);
  // The library handle goes to the script as an Int64, because it is as wide as a pointer;
  // UnloadPackage reads it back with I64 for the same reason. A library that does not load raises,
  // so a script does not receive a null handle.
  KX_FN("LoadPackage", 1, {
    HMODULE M = LoadLibrary(S(A, 0));
    if (!M) throw EPackageError("Can't load package " + S(A, 0));
    V = Int64(M);
  }, varString);
  KX_FN("UnloadPackage", 1, FreeLibrary(HMODULE(I64(A, 0))), varInteger);
  KX_FN("RaiseLastWin32Error", 0, RaiseLastOSError());
  // The answer is True or an exception; a script does not see False from it.
  KX_FN("Win32Check", 1, {
    if (!B(A, 0)) RaiseLastOSError();
    V = true;
  }, varBoolean);

  // The values are flags meant to be combined: fmOpenReadWrite with fmShareDenyWrite is 34, and
  // faAnyFile, 63, is the sum of the six attributes before it.
  const std::pair<const char*, Integer> Consts[] = {
      {"fmOpenRead", 0},         {"fmOpenWrite", 1},       {"fmOpenReadWrite", 2},
      {"fmShareCompat", 0},      {"fmShareExclusive", 16}, {"fmShareDenyWrite", 32},
      {"fmShareDenyRead", 48},   {"fmShareDenyNone", 64},  {"faReadOnly", 1},
      {"faHidden", 2},           {"faSysFile", 4},         {"faVolumeID", 8},
      {"faDirectory", 16},       {"faArchive", 32},        {"faAnyFile", 63},
  };
  for (const auto& C : Consts) Adapter->AddConst(U, C.first, C.second);

  // The same field table and the same pair of create and free procedures serve SearchRecType, so
  // records declared in scripts and those from SearchRec2Var behave alike.
  const std::vector<TKxInterpreterRecField> Fields = SearchRecFields();
  Adapter->AddRecEx(U, "TSearchRec", Integer(sizeof(TKxScriptSearchRec)), Fields.data(), Integer(Fields.size()),
                    &NewScriptSearchRec, &FreeScriptSearchRec, nullptr, nullptr);
}

#undef KX_FN

}  // namespace KxInterpreter_SysUtils
}  // namespace kx
