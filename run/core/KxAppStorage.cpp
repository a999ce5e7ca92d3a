/*
 * The part of the application storage that does not depend on where values are kept. A public call
 * such as ReadBoolean first runs BeforeRead, makes the path absolute and enters an Int method,
 * which applies the options and the read-only state; that calls a Do method, which a back end may
 * override. Writes end with AfterWrite, which may flush. The Int methods expect absolute paths and
 * neither reload nor flush themselves, so composite values such as sets can use them and the Do
 * methods freely. A separate list holds the registered property engines for the whole process.
 */
#include "KxAppStorage.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "SysUtils.h"
#include "TypInfo.h"
#include "Units.h"

namespace kx {

// The placeholders are filled in order, so a changed wording must keep the sequence of the Format
// calls: the path or file name first, then the offending text or the sizes.
const String RsEKxAppStorageNoDefaultSection =
    "The value '%s' lies in the storage's root and no default section is set";
const String RsEKxAppStorageWriteFailed = "Settings file '%s' could not be written: %s";
const String RsEKxAppStorageReadFailed = "Settings file '%s' could not be read: %s";
const String RsEKxAppStorageInvalidBoolean = "The value '%s' holds '%s', which is not a Boolean";
const String RsEKxAppStorageInvalidEnumeration = "The value '%s' holds '%s', which is no value of %s";
const String RsEKxAppStorageInvalidDateTime = "The value '%s' holds '%s', which is not a date and time";
const String RsEKxAppStorageInvalidNumber = "The value '%s' holds '%s', which is not a number";
const String RsEKxAppStorageInvalidBinary = "The value '%s' does not hold binary data";
const String RsEKxAppStorageBufferTooSmall = "The value '%s' holds %d bytes, more than the %d asked for";
const String RsEKxAppStorageFileParseError = "Settings file '%s' is damaged: %s";

const TGUID IKxAppStorageHandler::IID = TGUID::FromString("{5C1F3A2E-8B7D-4E61-9A0C-3D2B7E4F1A65}");

VCL_CLASS(EKxAppStorageError, EQuillException)

VCL_CLASS_EX(TKxCustomAppStorageOptions, TPersistent, &DefaultFactory<TKxCustomAppStorageOptions>, {
  using O = TKxCustomAppStorageOptions;
  Published<O>(Rec)
      .Prop("BooleanStringTrueValues", &O::GetBooleanStringTrueValues, &O::SetBooleanStringTrueValues)
      .Prop("BooleanStringFalseValues", &O::GetBooleanStringFalseValues, &O::SetBooleanStringFalseValues)
      .Prop("BooleanAsString", &O::GetBooleanAsString, &O::SetBooleanAsString).Default(1)
      .Prop("EnumerationAsString", &O::GetEnumerationAsString, &O::SetEnumerationAsString).Default(1)
      .Prop("SetAsString", &O::GetSetAsString, &O::SetSetAsString).Default(0)
      .Prop("DateTimeAsString", &O::GetDateTimeAsString, &O::SetDateTimeAsString).Default(1)
      .Prop("FloatAsString", &O::GetFloatAsString, &O::SetFloatAsString).Default(0)
      .Prop("DefaultIfReadConvertError", &O::GetDefaultIfReadConvertError, &O::SetDefaultIfReadConvertError)
      .Default(0)
      .Prop("DefaultIfValueNotExists", &O::GetDefaultIfValueNotExists, &O::SetDefaultIfValueNotExists)
      .Default(0)
      .Prop("StoreDefaultValues", &O::GetStoreDefaultValues, &O::SetStoreDefaultValues).Default(1);
})

VCL_CLASS(TKxAppStoragePropertyBaseEngine, TObject)
VCL_CLASS(TKxAppStoragePropertyEngineList, TList)
VCL_CLASS(TKxCustomAppStorage, TKxComponent)

// ---------------------------------------------------------------------------
// Options
// ---------------------------------------------------------------------------
namespace {
std::vector<String> SplitList(const String& List) {
  std::vector<String> R;
  String Cur;
  // The comma added at the end closes the last item without extra code after the loop. Blank items
  // are dropped: "Yes, ,No" gives "Yes" and "No".
  for (char C : List + ",") {
    if (C == ',') {
      String T = Trim(Cur);
      if (!T.empty()) R.push_back(T);
      Cur.clear();
    } else {
      Cur += C;
    }
  }
  return R;
}

bool InList(const String& List, const String& Value) {
  // Blanks around the value and its case do not matter. An empty value is in no list, as SplitList
  // returns no empty items.
  String V = Trim(Value);
  for (const String& S : SplitList(List))
    if (AnsiSameText(S, V)) return true;
  return false;
}
}  // namespace

void TKxCustomAppStorageOptions::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxCustomAppStorageOptions*>(Source);
  // The cast also gives null for a null Source; both cases are left to the inherited Assign.
  if (!S) {
    TPersistent::Assign(Source);
    return;
  }
  // A new option has to be added here as well, or SetStorageOptions will silently leave it behind.
  FBooleanStringTrueValues = S->FBooleanStringTrueValues;
  FBooleanStringFalseValues = S->FBooleanStringFalseValues;
  FBooleanAsString = S->FBooleanAsString;
  FEnumerationAsString = S->FEnumerationAsString;
  FSetAsString = S->FSetAsString;
  FDateTimeAsString = S->FDateTimeAsString;
  FFloatAsString = S->FFloatAsString;
  FDefaultIfReadConvertError = S->FDefaultIfReadConvertError;
  FDefaultIfValueNotExists = S->FDefaultIfValueNotExists;
  FStoreDefaultValues = S->FStoreDefaultValues;
}

bool TKxCustomAppStorageOptions::IsValueTrueString(const String& Value) const {
  return InList(FBooleanStringTrueValues, Value);
}

bool TKxCustomAppStorageOptions::IsValueFalseString(const String& Value) const {
  return InList(FBooleanStringFalseValues, Value);
}

String TKxCustomAppStorageOptions::DefaultTrueString() const {
  // The first item is the spelling used for writing, while all items are accepted for reading, so
  // the order of the list matters.
  auto L = SplitList(FBooleanStringTrueValues);
  return L.empty() ? String("True") : L.front();
}

String TKxCustomAppStorageOptions::DefaultFalseString() const {
  auto L = SplitList(FBooleanStringFalseValues);
  return L.empty() ? String("False") : L.front();
}

// ---------------------------------------------------------------------------
// Property engines
// ---------------------------------------------------------------------------
namespace {
// Null before InitUnit or the first registration and again after FinalUnit, so users of the list
// must allow for null.
TKxAppStoragePropertyEngineList* GEngineList = nullptr;

void InitUnit() {
  // The test lets other units register engines before this unit has been initialized; the list
  // made then is kept.
  if (!GEngineList) GEngineList = new TKxAppStoragePropertyEngineList;
}

void FinalUnit() { FreeAndNil(GEngineList); }
}  // namespace

VCL_UNIT(KxAppStorage, "", InitUnit, FinalUnit)

TKxAppStoragePropertyEngineList::~TKxAppStoragePropertyEngineList() {
  // The list owns its engines. Going from the end means that no remaining entry has to move.
  for (Integer I = Count() - 1; I >= 0; --I) {
    delete static_cast<TKxAppStoragePropertyBaseEngine*>(Get(I));
    Delete(I);
  }
}

void TKxAppStoragePropertyEngineList::RegisterEngine(TClass AEngineClass) {
  // The class is checked before an object is made, because the other methods cast the list's
  // untyped pointers without a test.
  if (!AEngineClass || !AEngineClass->InheritsFrom(TKxAppStoragePropertyBaseEngine::StaticClass()))
    throw EKxAppStorageError("Not a storage property engine class");
  // One engine is made for each call, so registering a class twice puts two engines in the list.
  Add(AEngineClass->Create());
}

void TKxAppStoragePropertyEngineList::UnregisterEngine(TClass AEngineClass) {
  for (Integer I = Count() - 1; I >= 0; --I) {
    auto* E = static_cast<TKxAppStoragePropertyBaseEngine*>(Get(I));
    // Only the exact class matches, not its descendants. The loop runs downwards and does not stop
    // at a hit, so it also removes repeated registrations without skipping a neighbour.
    if (E->ClassType() == AEngineClass) {
      Delete(I);
      delete E;
    }
  }
}

TKxAppStoragePropertyBaseEngine* TKxAppStoragePropertyEngineList::GetEngine(TObject* AObject,
                                                                             TObject* AProperty) const {
  for (void* P : *this) {
    auto* E = static_cast<TKxAppStoragePropertyBaseEngine*>(P);
    // Engines are asked in the order of registration and the first that accepts wins, so a more
    // special engine has to be registered before a general one.
    if (E->HandlesProperty(AObject, AProperty)) return E;
  }
  return nullptr;
}

void RegisterAppStoragePropertyEngine(TClass AEngineClass) {
  InitUnit();
  GEngineList->RegisterEngine(AEngineClass);
}

void UnregisterAppStoragePropertyEngine(TClass AEngineClass) {
  // During shutdown the list may already be freed together with its engines; then there is nothing
  // left to do.
  if (GEngineList) GEngineList->UnregisterEngine(AEngineClass);
}

TKxAppStoragePropertyEngineList* RegisteredAppStoragePropertyEngineList() { return GEngineList; }

// ---------------------------------------------------------------------------
// Paths
// ---------------------------------------------------------------------------
namespace {
// Adds the parts of Path to Parts, resolving "." and "..".
void AppendParts(std::vector<String>& Parts, const String& Path) {
  size_t I = 0;
  while (I <= Path.size()) {
    size_t J = Path.find(KxAppStoragePathDelimiter, I);
    if (J == String::npos) J = Path.size();
    String P = Path.substr(I, J - I);
    if (P == "..") {
      // ".." above the root is ignored. With the parts A and B, the path "..\C" leaves A and C;
      // with no parts it leaves just C.
      if (!Parts.empty()) Parts.pop_back();
    } else if (!P.empty() && P != ".") {
      Parts.push_back(P);
    }
    I = J + 1;
  }
}

String JoinParts(const std::vector<String>& Parts) {
  String R;
  for (const String& P : Parts) {
    if (!R.empty()) R += KxAppStoragePathDelimiter;
    R += P;
  }
  return R;
}
}  // namespace

String TKxCustomAppStorage::ConcatPaths(std::initializer_list<String> Paths) {
  return ConcatPaths(std::vector<String>(Paths));
}

String TKxCustomAppStorage::ConcatPaths(const std::vector<String>& Paths) {
  String R;
  bool First = true;
  for (const String& P : Paths) {
    // Empty pieces are skipped without using up First, so the first piece with content decides
    // whether the result starts with a delimiter.
    if (P.empty()) continue;
    size_t B = 0, E = P.size();
    if (!First)
      while (B < E && P[B] == KxAppStoragePathDelimiter) ++B;
    while (E > B && P[E - 1] == KxAppStoragePathDelimiter && E > 1) --E;
    String Part = P.substr(B, E - B);
    if (Part.empty()) continue;
    if (!First && !R.empty() && R.back() != KxAppStoragePathDelimiter) R += KxAppStoragePathDelimiter;
    R += Part;
    First = false;
  }
  return R;
}

TKxCustomAppStorage::TKxCustomAppStorage(TComponent* AOwner) : TKxComponent(AOwner) {}

TKxCustomAppStorage::~TKxCustomAppStorage() = default;

TKxAppStorageOptionsClass TKxCustomAppStorage::GetStorageOptionsClass() const {
  return TKxCustomAppStorageOptions::StaticClass();
}

TKxCustomAppStorageOptions* TKxCustomAppStorage::GetStorageOptions() const {
  if (!FStorageOptions) {
    // Made on first use so that a descendant's options class is asked for
    // once the descendant is complete.
    TObject* O = GetStorageOptionsClass()->Create();
    FStorageOptions.reset(static_cast<TKxCustomAppStorageOptions*>(O));
  }
  return FStorageOptions.get();
}

void TKxCustomAppStorage::SetStorageOptions(TKxCustomAppStorageOptions* Value) {
  // The values are copied, and the storage keeps its own options object; the caller still owns
  // Value. Null and the storage's own object are ignored.
  if (Value && Value != GetStorageOptions()) GetStorageOptions()->Assign(Value);
}

String TKxCustomAppStorage::GetPath() const { return String(1, KxAppStoragePathDelimiter) + FCurrentPath; }

void TKxCustomAppStorage::SetPath(const String& Value) {
  // FCurrentPath is kept without the leading delimiter, which GetPath puts back. A relative Value
  // starts from the present path: at "\A", "B" leads to "\A\B" and ".." to the root.
  FCurrentPath = GetAbsPath(Value).substr(1);
}

String TKxCustomAppStorage::GetAbsPath(const String& Path) const {
  std::vector<String> Parts;
  // Only a path that starts with the delimiter ignores the current path; an empty one names the
  // current folder itself.
  if (Path.empty() || Path[0] != KxAppStoragePathDelimiter) AppendParts(Parts, FCurrentPath);
  AppendParts(Parts, Path);
  // The result starts with exactly one delimiter even for the root. Callers rely on this when they
  // strip it with substr(1).
  return String(1, KxAppStoragePathDelimiter) + JoinParts(Parts);
}

void TKxCustomAppStorage::SplitKeyPath(const String& Path, String& Key, String& ValueName) const {
  // "\Forms\Main\Left" splits into the key "Forms\Main" and the name "Left". A value in the root
  // has an empty key, and for the root itself the name is empty too.
  String Abs = GetAbsPath(Path).substr(1);
  size_t P = Abs.rfind(KxAppStoragePathDelimiter);
  if (P == String::npos) {
    Key.clear();
    ValueName = Abs;
  } else {
    Key = Abs.substr(0, P);
    ValueName = Abs.substr(P + 1);
  }
}

// ---------------------------------------------------------------------------
// Tests and deletions
// ---------------------------------------------------------------------------
void TKxCustomAppStorage::BeforeRead() {
  // Changes not yet flushed block the reload, which would throw them away; so does an open update,
  // to keep its reads consistent.
  if (FAutoReload && !IsUpdating() && !FlushNeeded() && ReloadNeeded()) Reload();
}

void TKxCustomAppStorage::AfterWrite() {
  // Inside BeginUpdate and EndUpdate nothing is flushed; EndUpdate comes back here and makes up
  // for it once.
  if (FAutoFlush && !IsUpdating() && FlushNeeded()) Flush();
}

bool TKxCustomAppStorage::PathExists(const String& Path) {
  BeforeRead();
  return PathExistsInt(GetAbsPath(Path));
}

bool TKxCustomAppStorage::ValueStored(const String& Path) {
  BeforeRead();
  return ValueStoredInt(GetAbsPath(Path));
}

bool TKxCustomAppStorage::IsFolder(const String& Path) {
  BeforeRead();
  return IsFolderInt(GetAbsPath(Path));
}

void TKxCustomAppStorage::DeleteValue(const String& Path) {
  // A read-only storage ignores deletions without raising, just as the Int methods ignore writes.
  if (GetReadOnly()) return;
  DeleteValueInt(GetAbsPath(Path));
  AfterWrite();
}

void TKxCustomAppStorage::DeleteSubTree(const String& Path) {
  if (GetReadOnly()) return;
  DeleteSubTreeInt(GetAbsPath(Path));
  AfterWrite();
}

void TKxCustomAppStorage::EnumFolders(const String& Path, TStrings* Strings) {
  // A back end that can list its content overrides this; otherwise the caller gets an empty list
  // and not stale entries.
  Strings->Clear();
}

void TKxCustomAppStorage::EnumValues(const String& Path, TStrings* Strings) {
  Strings->Clear();
}

bool TKxCustomAppStorage::GetReadOnly() const { return FReadOnly || GetPhysicalReadOnly(); }

void TKxCustomAppStorage::BeginUpdate() { ++FUpdateCount; }

void TKxCustomAppStorage::EndUpdate() {
  // Updates nest, and only the call that brings the count to 0 can flush. A surplus EndUpdate does
  // not push the count below 0, where IsUpdating could go wrong.
  if (FUpdateCount > 0) --FUpdateCount;
  AfterWrite();
}

void TKxCustomAppStorage::Loaded() {
  TKxComponent::Loaded();
  // Reloading waits until here because the published properties have been read from the form by
  // now, among them those that say where the values are.
  Reload();
}

void TKxCustomAppStorage::FlushOnDestruction() {
  // To be called from the destructor of the class that overrides the storing methods, as later
  // those overrides are out of reach.
  if (!FFlushOnDestroy || FReadOnly) return;
  try {
    if (FlushNeeded()) Flush();
  } catch (...) {
    // A destructor cannot raise; applications that must know call Flush.
  }
}

// The code and not the character makes the name, so delimiters, blanks and control characters
// cause no trouble in paths: 'A' becomes "#65".
String TKxCustomAppStorage::GetCharName(Char Ch) const { return "#" + IntToStr(Integer(Byte(Ch))); }

String TKxCustomAppStorage::GetIntName(Int64 Value) const { return IntToStr(Value); }

// ---------------------------------------------------------------------------
// Typed values: the public operations
// ---------------------------------------------------------------------------
Integer TKxCustomAppStorage::ReadInteger(const String& Path, Integer Default) {
  // The other typed reads follow this pattern: reload if due, make the path absolute, then leave
  // options and conversion to the Int method.
  BeforeRead();
  return ReadIntegerInt(GetAbsPath(Path), Default);
}

void TKxCustomAppStorage::WriteInteger(const String& Path, Integer Value) {
  // The Int method checks for read-only; AfterWrite then flushes only if something is pending, so
  // a suppressed write needs no special case here.
  WriteIntegerInt(GetAbsPath(Path), Value);
  AfterWrite();
}

Extended TKxCustomAppStorage::ReadFloat(const String& Path, Extended Default) {
  BeforeRead();
  return ReadFloatInt(GetAbsPath(Path), Default);
}

void TKxCustomAppStorage::WriteFloat(const String& Path, Extended Value) {
  WriteFloatInt(GetAbsPath(Path), Value);
  AfterWrite();
}

String TKxCustomAppStorage::ReadString(const String& Path, const String& Default) {
  BeforeRead();
  return ReadStringInt(GetAbsPath(Path), Default);
}

void TKxCustomAppStorage::WriteString(const String& Path, const String& Value) {
  WriteStringInt(GetAbsPath(Path), Value);
  AfterWrite();
}

Integer TKxCustomAppStorage::ReadBinary(const String& Path, void* Buf, Integer BufSize) {
  BeforeRead();
  // The result is the number of bytes delivered. There is no default to pass, so a missing value
  // gives 0.
  return ReadBinaryInt(GetAbsPath(Path), Buf, BufSize);
}

void TKxCustomAppStorage::WriteBinary(const String& Path, const void* Buf, Integer BufSize) {
  WriteBinaryInt(GetAbsPath(Path), Buf, BufSize);
  AfterWrite();
}

TDateTime TKxCustomAppStorage::ReadDateTime(const String& Path, TDateTime Default) {
  BeforeRead();
  return ReadDateTimeInt(GetAbsPath(Path), Default);
}

void TKxCustomAppStorage::WriteDateTime(const String& Path, TDateTime Value) {
  WriteDateTimeInt(GetAbsPath(Path), Value);
  AfterWrite();
}

bool TKxCustomAppStorage::ReadBoolean(const String& Path, bool Default) {
  BeforeRead();
  return ReadBooleanInt(GetAbsPath(Path), Default);
}

void TKxCustomAppStorage::WriteBoolean(const String& Path, bool Value) {
  WriteBooleanInt(GetAbsPath(Path), Value);
  AfterWrite();
}

Int64 TKxCustomAppStorage::ReadEnumeration(const String& Path, PTypeInfo TypeInfo, Int64 Default) {
  BeforeRead();
  return ReadEnumerationInt(GetAbsPath(Path), TypeInfo, Default);
}

void TKxCustomAppStorage::WriteEnumeration(const String& Path, PTypeInfo TypeInfo, Int64 Value) {
  WriteEnumerationInt(GetAbsPath(Path), TypeInfo, Value);
  AfterWrite();
}

Int64 TKxCustomAppStorage::ReadSet(const String& Path, PTypeInfo SetTypeInfo, Int64 Default) {
  BeforeRead();
  return ReadSetInt(GetAbsPath(Path), SetTypeInfo, Default);
}

void TKxCustomAppStorage::WriteSet(const String& Path, PTypeInfo SetTypeInfo, Int64 Value) {
  WriteSetInt(GetAbsPath(Path), SetTypeInfo, Value);
  AfterWrite();
}

// ---------------------------------------------------------------------------
// Typed values: the steps before the back end
// ---------------------------------------------------------------------------
template <class T, class F>
T TKxCustomAppStorage::Convert(const String& Path, T Default, F Read) {
  // With this option the back end is not asked at all for a missing value. Without it, the back
  // end's own handling of Default applies.
  if (GetStorageOptions()->GetDefaultIfValueNotExists() && !ValueStoredInt(Path)) return Default;
  try {
    return Read();
  } catch (EConvertError&) {
    // Only conversion errors can be replaced by the default. An EKxAppStorageError, such as a
    // buffer that is too small, passes through whatever the option says.
    if (GetStorageOptions()->GetDefaultIfReadConvertError()) return Default;
    throw;
  }
}

Integer TKxCustomAppStorage::ReadIntegerInt(const String& Path, Integer Default) {
  return Convert(Path, Default, [&] { return DoReadInteger(Path, Default); });
}

void TKxCustomAppStorage::WriteIntegerInt(const String& Path, Integer Value) {
  if (!GetReadOnly()) DoWriteInteger(Path, Value);
}

Extended TKxCustomAppStorage::ReadFloatInt(const String& Path, Extended Default) {
  return Convert(Path, Default, [&] { return DoReadFloat(Path, Default); });
}

void TKxCustomAppStorage::WriteFloatInt(const String& Path, Extended Value) {
  if (!GetReadOnly()) DoWriteFloat(Path, Value);
}

String TKxCustomAppStorage::ReadStringInt(const String& Path, const String& Default) {
  return Convert(Path, Default, [&] { return DoReadString(Path, Default); });
}

void TKxCustomAppStorage::WriteStringInt(const String& Path, const String& Value) {
  if (!GetReadOnly()) DoWriteString(Path, Value);
}

Integer TKxCustomAppStorage::ReadBinaryInt(const String& Path, void* Buf, Integer BufSize) {
  return Convert(Path, Integer(0), [&] { return DoReadBinary(Path, Buf, BufSize); });
}

void TKxCustomAppStorage::WriteBinaryInt(const String& Path, const void* Buf, Integer BufSize) {
  if (!GetReadOnly()) DoWriteBinary(Path, Buf, BufSize);
}

TDateTime TKxCustomAppStorage::ReadDateTimeInt(const String& Path, TDateTime Default) {
  return Convert(Path, Default, [&] { return DoReadDateTime(Path, Default); });
}

void TKxCustomAppStorage::WriteDateTimeInt(const String& Path, TDateTime Value) {
  if (!GetReadOnly()) DoWriteDateTime(Path, Value);
}

bool TKxCustomAppStorage::ReadBooleanInt(const String& Path, bool Default) {
  return Convert(Path, Default, [&] { return DoReadBoolean(Path, Default); });
}

void TKxCustomAppStorage::WriteBooleanInt(const String& Path, bool Value) {
  if (!GetReadOnly()) DoWriteBoolean(Path, Value);
}

namespace {
[[noreturn]] void RaiseConvert(const String& Fmt, const String& Path, const String& Text) {
  // Being marked noreturn, this may stand as the last statement of a function that has to return a
  // value.
  throw EConvertError(Format(Fmt, {Path, Text}));
}

// "yyyy-mm-dd hh:nn:ss.zzz", independent of the locale so that files move
// between machines.
String DateTimeToStored(TDateTime Value) {
  Word Y, M, D, H, N, S, Ms;
  DecodeDate(Value, Y, M, D);
  DecodeTime(Value, H, N, S, Ms);
  // Each field is a Word of at most 5 digits, so 7 * 5 digits, 6 separators and the final zero
  // need 42 bytes at most.
  char Buf[48];
  std::snprintf(Buf, sizeof Buf, "%04u-%02u-%02u %02u:%02u:%02u.%03u", unsigned(Y), unsigned(M), unsigned(D),
                unsigned(H), unsigned(N), unsigned(S), unsigned(Ms));
  return Buf;
}

bool StoredToDateTime(const String& Text, TDateTime& Value) {
  unsigned Y = 0, M = 0, D = 0, H = 0, N = 0, S = 0, Ms = 0;
  int Used = 0;
  // %n does not count in Got but notes how far the text was used. It is stored after the date, the
  // seconds and the milliseconds, so 3, 6 and 7 are the complete forms; a time without seconds
  // gives 5 and is refused.
  int Got = std::sscanf(Text.c_str(), "%4u-%2u-%2u%n %2u:%2u:%2u%n.%3u%n", &Y, &M, &D, &Used, &H, &N, &S, &Used,
                        &Ms, &Used);
  if (Got != 3 && Got != 6 && Got != 7) return false;
  // Text after the last complete field is an error: "2024-01-02x" gives Got 3 and Used 10, but the
  // size is 11.
  if (size_t(Used) != Text.size()) return false;
  TDateTime Dt, Tm;
  // The pattern checks only digits; these calls refuse impossible values such as a 30th of
  // February.
  if (!TryEncodeDate(Word(Y), Word(M), Word(D), Dt) || !TryEncodeTime(Word(H), Word(N), Word(S), Word(Ms), Tm))
    return false;
  Value = ComposeDateTime(Dt, Tm);
  return true;
}

TFormatSettings InvariantSettings() {
  // The separators are fixed here so that a stored number reads the same under every locale.
  TFormatSettings F;
  F.DecimalSeparator = '.';
  F.ThousandSeparator = ',';
  return F;
}
}  // namespace

TDateTime TKxCustomAppStorage::DoReadDateTime(const String& Path, TDateTime Default) {
  // The date travels as its day number; Default goes along, so the float read deals with a missing
  // value.
  if (!GetStorageOptions()->GetDateTimeAsString()) return TDateTime(DoReadFloat(Path, Default));
  String S = Trim(DoReadString(Path, String()));
  if (S.empty()) return Default;
  TDateTime V;
  // The strict stored form is tried first, then a plain day number such as "45000.5", which
  // remains if the option was off at the time of writing. The locale's own format comes last, as
  // its meaning changes from machine to machine.
  if (StoredToDateTime(S, V)) return V;
  Extended F;
  if (TryStrToFloat(S, F, InvariantSettings())) return TDateTime(F);
  if (TryStrToDateTime(S, V)) return V;
  RaiseConvert(RsEKxAppStorageInvalidDateTime, Path, S);
}

void TKxCustomAppStorage::DoWriteDateTime(const String& Path, TDateTime Value) {
  if (GetStorageOptions()->GetDateTimeAsString())
    DoWriteString(Path, DateTimeToStored(Value));
  else
    DoWriteFloat(Path, Value);
}

bool TKxCustomAppStorage::DoReadBoolean(const String& Path, bool Default) {
  if (!GetStorageOptions()->GetBooleanAsString()) return DoReadInteger(Path, Default ? 1 : 0) != 0;
  String S = Trim(DoReadString(Path, String()));
  if (S.empty()) return Default;
  // The true list is asked first, so a word found in both lists reads as true. Numbers come after
  // the words: "0" is false and "2" true, unless a list says otherwise.
  if (GetStorageOptions()->IsValueTrueString(S)) return true;
  if (GetStorageOptions()->IsValueFalseString(S)) return false;
  Int64 I;
  if (TryStrToInt64(S, I)) return I != 0;
  RaiseConvert(RsEKxAppStorageInvalidBoolean, Path, S);
}

void TKxCustomAppStorage::DoWriteBoolean(const String& Path, bool Value) {
  auto* O = GetStorageOptions();
  // The choice matches DoReadBoolean. Text written here can still be read as a number later only
  // if it is one, so changing the option may need new files.
  if (O->GetBooleanAsString())
    DoWriteString(Path, Value ? O->DefaultTrueString() : O->DefaultFalseString());
  else
    DoWriteInteger(Path, Value ? 1 : 0);
}

Int64 TKxCustomAppStorage::ReadEnumerationInt(const String& Path, PTypeInfo TypeInfo, Int64 Default) {
  // Boolean types share the spellings and errors of ReadBoolean, including its own pass through
  // Convert.
  if (IsBooleanType(TypeInfo)) return ReadBooleanInt(Path, Default != 0) ? 1 : 0;
  return Convert(Path, Default, [&]() -> Int64 {
    auto InRange = [&](Int64 V) { return V >= TypeInfo->MinValue && V <= TypeInfo->MaxValue; };
    if (!GetStorageOptions()->GetEnumerationAsString()) {
      Int64 V = DoReadInteger(Path, Integer(Default));
      // An ordinal outside the type must not reach the caller, who will cast it to the
      // enumeration. As a conversion error it can still become the default.
      if (!InRange(V)) RaiseConvert(RsEKxAppStorageInvalidNumber, Path, IntToStr(V));
      return V;
    }
    String S = Trim(DoReadString(Path, String()));
    if (S.empty()) return Default;
    Integer V = GetEnumValue(TypeInfo, S);
    // GetEnumValue returns a negative number for an unknown name. The text may then still be an
    // ordinal, as written while the option was off.
    if (V >= 0) return V;
    Int64 I;
    if (TryStrToInt64(S, I) && InRange(I)) return I;
    throw EConvertError(Format(RsEKxAppStorageInvalidEnumeration, {Path, S, TypeInfo->Name}));
  });
}

void TKxCustomAppStorage::WriteEnumerationInt(const String& Path, PTypeInfo TypeInfo, Int64 Value) {
  if (IsBooleanType(TypeInfo)) {
    WriteBooleanInt(Path, Value != 0);
    return;
  }
  if (GetReadOnly()) return;
  // Name stays empty when the option is off or the ordinal has no name; in both cases the number
  // is written.
  String Name = GetStorageOptions()->GetEnumerationAsString() ? GetEnumName(TypeInfo, Integer(Value)) : String();
  if (Name.empty())
    DoWriteInteger(Path, Integer(Value));
  else
    DoWriteString(Path, Name);
}

namespace {
// The ordinals a set type can hold (at most the 64 that type information keeps).
void SetRange(PTypeInfo SetType, Int64& Lo, Int64& Hi) {
  PTypeInfo C = SetType ? SetType->CompType : nullptr;
  // Ordinals serve as bit numbers in 64 bits, so they are held within 0 to 63. A set of characters
  // from 0 to 255 is thus handled only up to 63, and without type information the whole range is
  // used.
  Lo = C ? std::max<Int64>(C->MinValue, 0) : 0;
  Hi = C ? std::min<Int64>(C->MaxValue, 63) : 63;
}
}  // namespace

String TKxCustomAppStorage::SetElementName(PTypeInfo SetType, Int64 Ordinal) const {
  // The name serves both as an item of the text form and as the name of an element's own value, so
  // changing it makes stored sets unreadable.
  PTypeInfo C = SetType ? SetType->CompType : nullptr;
  if (C && C->Kind == tkEnumeration) return GetEnumName(C, Integer(Ordinal));
  if (C && C->Kind == tkChar) return GetCharName(Char(Ordinal));
  return GetIntName(Ordinal);
}

Int64 TKxCustomAppStorage::ReadSetInt(const String& Path, PTypeInfo SetTypeInfo, Int64 Default) {
  Int64 Lo, Hi;
  SetRange(SetTypeInfo, Lo, Hi);
  try {
    // A set written as text reads back whatever the option says now.
    if (ValueStoredInt(Path)) {
      String S = Trim(DoReadString(Path, String()));
      // The brackets are optional. "[]" is a stored empty set and returns 0, not Default.
      if (!S.empty() && S.front() == '[') S.erase(0, 1);
      if (!S.empty() && S.back() == ']') S.pop_back();
      uint64_t R = 0;
      for (const String& Item : SplitList(S)) {
        Int64 Found = -1;
        // Names are matched by trying each ordinal. With elements a, b and c, the text "[a,c]"
        // sets bits 0 and 2 and returns 5.
        for (Int64 I = Lo; I <= Hi && Found < 0; ++I)
          if (AnsiSameText(SetElementName(SetTypeInfo, I), Item)) Found = I;
        if (Found < 0)
          throw EConvertError(
              Format(RsEKxAppStorageInvalidEnumeration, {Path, Item, SetTypeInfo ? SetTypeInfo->Name : String()}));
        R |= uint64_t(1) << Found;
      }
      return Int64(R);
    }
    if (!PathExistsInt(Path)) return Default;
    // Elements that are not stored keep their bit from Default. With Default 3, a stored False for
    // ordinal 0 and True for ordinal 2, the result is 6.
    uint64_t R = uint64_t(Default);
    for (Int64 I = Lo; I <= Hi; ++I) {
      String P = Path + KxAppStoragePathDelimiter + SetElementName(SetTypeInfo, I);
      if (!ValueStoredInt(P)) continue;
      if (DoReadBoolean(P, false))
        R |= uint64_t(1) << I;
      else
        R &= ~(uint64_t(1) << I);
    }
    return Int64(R);
  } catch (EConvertError&) {
    if (GetStorageOptions()->GetDefaultIfReadConvertError()) return Default;
    throw;
  }
}

void TKxCustomAppStorage::WriteSetInt(const String& Path, PTypeInfo SetTypeInfo, Int64 Value) {
  if (GetReadOnly()) return;
  Int64 Lo, Hi;
  SetRange(SetTypeInfo, Lo, Hi);
  if (GetStorageOptions()->GetSetAsString()) {
    // The values of the folder form would stay behind as stale entries beside the text, so they
    // are deleted first.
    if (PathExistsInt(Path)) DeleteSubTreeInt(Path);
    String S;
    for (Int64 I = Lo; I <= Hi; ++I)
      if (uint64_t(Value) & (uint64_t(1) << I)) {
        if (!S.empty()) S += ',';
        S += SetElementName(SetTypeInfo, I);
      }
    DoWriteString(Path, "[" + S + "]");
    return;
  }
  // Needed for reading back: ReadSetInt prefers the text form, and an old one would hide the
  // values written below.
  if (ValueStoredInt(Path)) DeleteValueInt(Path);
  // Elements outside the set are written as False and not left out, since a missing one would take
  // its bit from the reader's default.
  for (Int64 I = Lo; I <= Hi; ++I)
    DoWriteBoolean(Path + KxAppStoragePathDelimiter + SetElementName(SetTypeInfo, I),
                   (uint64_t(Value) & (uint64_t(1) << I)) != 0);
}

// ---------------------------------------------------------------------------
// Text forms
// ---------------------------------------------------------------------------
String TKxCustomAppStorage::FloatToText(Extended Value) {
  // to_chars ignores the locale and does not end the text with a zero, so the length has to come
  // from R.ptr. NaN is unequal to itself, which is why the choice below asks isfinite first.
  char Buf[64];
  std::to_chars_result R;
  // A value that came from a double is written with the digits a double
  // needs, which reads back to the same Extended.
  if (!std::isfinite(Value) || Extended(double(Value)) == Value)
    R = std::to_chars(Buf, Buf + sizeof Buf, double(Value));
  else
    R = std::to_chars(Buf, Buf + sizeof Buf, Value);
  return String(Buf, R.ptr);
}

Extended TKxCustomAppStorage::TextToFloat(const String& Path, const String& Text) {
  String S = Trim(Text);
  Extended V = 0;
  auto R = std::from_chars(S.data(), S.data() + S.size(), V);
  // The whole text must be used, so "12abc" is no number. A leading '+' is also refused by
  // from_chars and gets its chance in TryStrToFloat below.
  if (R.ec == std::errc() && R.ptr == S.data() + S.size()) return V;
  // Hand-edited files may use the locale's decimal separator.
  if (TryStrToFloat(S, V)) return V;
  RaiseConvert(RsEKxAppStorageInvalidNumber, Path, S);
}

String TKxCustomAppStorage::BinaryToText(const void* Buf, Integer BufSize) {
  static const char Hex[] = "0123456789ABCDEF";
  String R;
  // A negative BufSize would become a huge size_t in reserve; the loop does nothing for it anyway.
  R.reserve(size_t(std::max(BufSize, 0)) * 2);
  const auto* P = static_cast<const unsigned char*>(Buf);
  for (Integer I = 0; I < BufSize; ++I) {
    // The high half of the byte comes first: 0A FF is written as "0AFF", the order TextToBinary
    // expects.
    R += Hex[P[I] >> 4];
    R += Hex[P[I] & 15];
  }
  return R;
}

Integer TKxCustomAppStorage::TextToBinary(const String& Path, const String& Text, void* Buf, Integer BufSize) {
  auto Digit = [](char C) -> int {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    return -1;
  };
  // Two digits make a byte, so an odd length cannot be right. An empty text passes and yields 0
  // bytes.
  if (Text.size() % 2) throw EConvertError(Format(RsEKxAppStorageInvalidBinary, {Path}));
  Integer N = Integer(Text.size() / 2);
  // The bytes are collected here first, so a bad digit or too small a buffer leaves the caller's
  // Buf untouched.
  std::vector<unsigned char> Bytes(static_cast<size_t>(N));
  for (Integer I = 0; I < N; ++I) {
    int H = Digit(Text[size_t(I) * 2]), L = Digit(Text[size_t(I) * 2 + 1]);
    if (H < 0 || L < 0) throw EConvertError(Format(RsEKxAppStorageInvalidBinary, {Path}));
    Bytes[size_t(I)] = (unsigned char)(H * 16 + L);
  }
  if (N > BufSize) throw EKxAppStorageError(Format(RsEKxAppStorageBufferTooSmall, {Path, N, BufSize}));
  // With N = 0 both pointers may be null, which memcpy does not allow even for no bytes.
  if (N) std::memcpy(Buf, Bytes.data(), size_t(N));
  return N;
}

}  // namespace kx
