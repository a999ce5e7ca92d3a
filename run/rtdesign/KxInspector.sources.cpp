// Event-backed data, configuration data kept as text, and INI-file keys.
#include <cstring>

#include "KxInspector.sources.h"
#include "KxInspector.internal.h"
#include "KxInspectorConst.h"
#include "SysConst.h"
#include "SysUtils.h"
#include "Variants.h"

namespace kx {

// Gives inspector rows typed access to values held elsewhere: by handlers the application assigns,
// or as text under a section and key, as in an INI file. The New functions build a data object,
// register it so that rows for the same value can share it, and make an item for it. The typed
// accessors check access first and the type's kind next, and only then call a handler or convert
// text. Text-backed setters meet in Store, which writes through the descendant and then reports
// the change. IsEqualReference and ReferenceKey must agree on identity, so changing a field they
// use calls for Rekey.
VCL_CLASS_EX(TKxInspectorEventData, TKxCustomInspectorData, nullptr, (void)0)
VCL_CLASS_EX(TKxInspectorCustomConfData, TKxCustomInspectorData, nullptr, (void)0)
VCL_CLASS_EX(TKxInspectorINIFileData, TKxInspectorCustomConfData, nullptr, (void)0)

const String RsEKxAssertINIFile = "No INI file object was given";

namespace {
// A null type belongs to no kind, so data without type information is refused by the caller
// instead of being dereferenced here.
bool OfKind(PTypeInfo T, TTypeKinds Kinds) { return T && Kinds.Contains(T->Kind); }

const TTypeKinds OrdinalKinds{tkInteger, tkChar, tkEnumeration, tkSet, tkWChar};
// Leaves out tkSet: event data hands a set out as ordinal bits but takes it back only through
// SetAsSet.
const TTypeKinds WritableOrdinalKinds{tkInteger, tkChar, tkEnumeration, tkWChar};
constexpr Integer SetBufferBytes = 32;

// Set values travel in a 32-byte buffer: at most 256 members.
Integer SetBytes(PTypeInfo T) {
  Integer N = SetTypeByteCount(T);
  // Checked before a buffer is touched, since the callers copy this many bytes into or out of
  // arrays of SetBufferBytes (256 members / 8 bits = 32).
  if (N <= 0 || N > SetBufferBytes) throw EKxInspectorData(RsEKxInspDataSetTooLarge);
  return N;
}

}  // namespace

// ---------------------------------------------------------------------------
// Event data
// ---------------------------------------------------------------------------
TKxCustomInspectorItem* TKxInspectorEventData::New(TKxCustomInspectorItem* AParent, const String& AName,
                                                   PTypeInfo ATypeInfo) {
  auto* D = new TKxInspectorEventData(AName, ATypeInfo);
  // The parent is part of the identity that IsEqualReference compares and ReferenceKey hashes, so
  // it must be set before RegisterInstance sees the object.
  D->FParentItem = AParent;
  return NewItemOrDrop(RegisterInstance(D), AParent);
}

// One getter of any sort is enough, and setters do not count. Whether it is the getter that suits
// the type shows only on access, when Handler refuses an unassigned event.
bool TKxInspectorEventData::IsInitialized() {
  return GetTypeInfo() && (FOnGetAsFloat || FOnGetAsInt64 || FOnGetAsMethod || FOnGetAsOrdinal || FOnGetAsString ||
                           FOnGetAsSet);
}

bool TKxInspectorEventData::SupportsMethodPointers() const {
  bool Result = false;
  // The handler takes a non-const Sender, hence the cast. Without a handler the answer stays
  // false.
  if (FOnSupportsMethodPointers) FOnSupportsMethodPointers(const_cast<TKxInspectorEventData*>(this), Result);
  return Result;
}

// The handlers are not compared, only name, type and parent. The name must match exactly, case
// included, because ReferenceKey hashes it unfolded.
bool TKxInspectorEventData::IsEqualReference(TKxCustomInspectorData* Ref) {
  auto* E = dynamic_cast<TKxInspectorEventData*>(Ref);
  return E && E->GetName() == GetName() && E->GetTypeInfo() == GetTypeInfo() && E->FParentItem == FParentItem;
}

size_t TKxInspectorEventData::ReferenceKey() const {
  return (std::hash<String>()(GetName()) * 31 + std::hash<const void*>()(GetTypeInfo())) * 31 +
         std::hash<const void*>()(FParentItem);
}

Extended TKxInspectorEventData::GetAsFloat() {
  CheckReadAccess();
  if (!OfKind(GetTypeInfo(), {tkFloat})) NoAccessAs("Float");
  Extended V = 0;
  Handler(FOnGetAsFloat, "Float")(this, V);
  return V;
}

void TKxInspectorEventData::SetAsFloat(Extended Value) {
  // Being declared first, it is released last, so the object is still there when Changed() runs
  // after the handler.
  TKeepAlive Keep(this);  // the handler may clear the rows
  CheckWriteAccess();
  if (!OfKind(GetTypeInfo(), {tkFloat})) NoAccessAs("Float");
  Handler(FOnSetAsFloat, "Float")(this, Value);
  Changed();
}

Int64 TKxInspectorEventData::GetAsInt64() {
  CheckReadAccess();
  if (!OfKind(GetTypeInfo(), {tkInt64})) NoAccessAs("Int64");
  Int64 V = 0;
  Handler(FOnGetAsInt64, "Int64")(this, V);
  return V;
}

void TKxInspectorEventData::SetAsInt64(Int64 Value) {
  TKeepAlive Keep(this);
  CheckWriteAccess();
  if (!OfKind(GetTypeInfo(), {tkInt64})) NoAccessAs("Int64");
  // The bounds are tested before the handler is called, so the application does not receive a
  // value its type cannot hold.
  CheckOrdinalBounds(GetTypeInfo(), Value);
  Handler(FOnSetAsInt64, "Int64")(this, Value);
  Changed();
}

TMethod TKxInspectorEventData::GetAsMethod() {
  CheckReadAccess();
  if (!OfKind(GetTypeInfo(), {tkMethod})) NoAccessAs("TMethod");
  TMethod V;
  Handler(FOnGetAsMethod, "TMethod")(this, V);
  return V;
}

void TKxInspectorEventData::SetAsMethod(const TMethod& Value) {
  TKeepAlive Keep(this);
  CheckWriteAccess();
  if (!OfKind(GetTypeInfo(), {tkMethod})) NoAccessAs("TMethod");
  // The handler takes its value by non-const reference; the copy keeps its edits away from the
  // caller's constant.
  TMethod V = Value;
  Handler(FOnSetAsMethod, "TMethod")(this, V);
  Changed();
}

Int64 TKxInspectorEventData::GetAsOrdinal() {
  CheckReadAccess();
  PTypeInfo T = GetTypeInfo();
  // An object reference is readable as an ordinal too, though tkClass is not in OrdinalKinds
  // because it skips the widening below.
  if (T->Kind != tkClass && !OfKind(T, OrdinalKinds)) NoAccessAs("Ordinal");
  Int64 V = 0;
  Handler(FOnGetAsOrdinal, "Ordinal")(this, V);
  // Objects travel as whole addresses; sets as their bits.
  return T->Kind == tkClass || T->Kind == tkSet ? V : WidenOrdinal(T, V);
}

void TKxInspectorEventData::SetAsOrdinal(Int64 Value) {
  TKeepAlive Keep(this);
  CheckWriteAccess();
  PTypeInfo T = GetTypeInfo();
  // An object address goes to the handler unchanged, as ordinal bounds and widths mean nothing for
  // it. The other kinds are checked first and widened after, so widening only sees values within
  // the type.
  if (T->Kind != tkClass) {
    if (!OfKind(T, WritableOrdinalKinds)) NoAccessAs("Ordinal");
    CheckOrdinalBounds(T, Value);
    Value = WidenOrdinal(T, Value);
  }
  Handler(FOnSetAsOrdinal, "Ordinal")(this, Value);
  Changed();
}

String TKxInspectorEventData::GetAsString() {
  CheckReadAccess();
  if (!OfKind(GetTypeInfo(), tkStrings)) NoAccessAs("string");
  String V;
  Handler(FOnGetAsString, "string")(this, V);
  return V;
}

void TKxInspectorEventData::SetAsString(const String& Value) {
  TKeepAlive Keep(this);
  CheckWriteAccess();
  if (!OfKind(GetTypeInfo(), tkStrings)) NoAccessAs("string");
  // Only tkString has a declared maximum length; the other string kinds pass at any length.
  if (GetTypeInfo()->Kind == tkString) CheckShortStringMax(GetTypeInfo(), Value);
  String V = Value;
  Handler(FOnSetAsString, "string")(this, V);
  Changed();
}

// There is no handler pair for variants, so access is refused in both directions.
KX_INSPECTOR_DATA_REFUSES(TKxInspectorEventData, GetAsVariant, SetAsVariant, Variant, "variant")

void TKxInspectorEventData::GetAsSet(void* Buffer) {
  CheckReadAccess();
  if (!OfKind(GetTypeInfo(), {tkSet})) NoAccessAs("set");
  // Size is a local copy, so a handler that changes BufferSize affects nothing here. The handler
  // writes straight into the caller's buffer, which therefore needs the full 32 bytes promised to
  // handlers.
  Integer Size = SetBytes(GetTypeInfo());
  Handler(FOnGetAsSet, "set")(this, Buffer, Size);
}

void TKxInspectorEventData::SetAsSet(const void* Buffer) {
  TKeepAlive Keep(this);
  CheckWriteAccess();
  if (!OfKind(GetTypeInfo(), {tkSet})) NoAccessAs("set");
  Integer Size = SetBytes(GetTypeInfo());
  // Handlers are promised at least 32 bytes, while the caller's buffer need only hold the set's
  // own size. Just Size bytes are read from it and the rest stay zero; the copy also shields the
  // caller's constant data.
  unsigned char Copy[SetBufferBytes] = {};
  std::memcpy(Copy, Buffer, size_t(Size));
  Handler(FOnSetAsSet, "set")(this, Copy, Size);
  Changed();
}

// ---------------------------------------------------------------------------
// Configuration data
// ---------------------------------------------------------------------------
namespace {
// Written form of a character: itself when printable ASCII, else "#" and
// its code.
String CharText(Int64 Code) {
  // A space is written as "#32", not as a blank, and 65 as "A". The sign "#" itself (35) is
  // printable and stays a single character, which CharCode reads back as 35.
  if (Code <= 32 || Code > 126) return "#" + IntToStr(Code);
  return String(1, char(Code));
}

// The code of a character's written form: "#" and a number, or the one
// character itself (any Unicode character, whose code the caller then
// checks against the type); empty text is 0.
Int64 CharCode(const String& Text) {
  if (Text.empty()) return 0;
  WideString W = VarToWideStr(Variant(Text));
  // A single character is taken literally, so "5" gives 53 and not 5; only longer text is read as
  // a number.
  if (W.size() == 1) return Int64(W[0]);
  // A surrogate pair is one character in two UTF-16 units. For D83D DE00: 0x3D shifted left by 10
  // is 0xF400, plus 0x200 and 0x10000 gives 0x1F600.
  if (W.size() == 2 && W[0] >= 0xD800 && W[0] < 0xDC00 && W[1] >= 0xDC00 && W[1] < 0xE000)
    return 0x10000 + ((Int64(W[0]) - 0xD800) << 10) + (Int64(W[1]) - 0xDC00);
  // The number after the first character (a whole UTF-8 sequence).
  size_t First = 1;
  while (First < Text.size() && (static_cast<unsigned char>(Text[First]) & 0xC0) == 0x80) ++First;
  // For "#65" First is 1 and "65" is converted. Text that is no number after its first character
  // raises here.
  return StrToInt64(Text.substr(First));
}
}  // namespace

TKxInspectorCustomConfData::TKxInspectorCustomConfData(const String& AName, const String& ASection,
                                                       const String& AKey, PTypeInfo ATypeInfo)
    : TKxCustomInspectorData(AName, ATypeInfo), FKey(AKey), FSection(ASection) {}

void TKxInspectorCustomConfData::SetKey(const String& Value) {
  if (Value == FKey) return;
  // The field changes before Rekey because ReferenceKey hashes it. The test above is exact, so a
  // change of case alone is still stored.
  FKey = Value;
  Rekey();
  Invalidate();
}

void TKxInspectorCustomConfData::SetSection(const String& Value) {
  if (Value == FSection) return;
  FSection = Value;
  Rekey();
  Invalidate();
}

// Name and type play no part: rows with different captions share data when section and key match.
// The case folding has to match the AnsiLowerCase in ReferenceKey, or equal data would hash
// differently.
bool TKxInspectorCustomConfData::IsEqualReference(TKxCustomInspectorData* Ref) {
  auto* C = dynamic_cast<TKxInspectorCustomConfData*>(Ref);
  return C && AnsiSameText(C->FSection, FSection) && AnsiSameText(C->FKey, FKey);
}

size_t TKxInspectorCustomConfData::ReferenceKey() const {
  return std::hash<String>()(AnsiLowerCase(FSection)) * 31 + std::hash<String>()(AnsiLowerCase(FKey));
}

// Checks access but not the type's kind, so text that the typed getters cannot convert can still
// be shown.
String TKxInspectorCustomConfData::ForceString() {
  CheckReadAccess();
  return ReadValue();
}

void TKxInspectorCustomConfData::Store(const String& Text) {
  // Written first, so a store that raises leaves the change unreported.
  WriteValue(Text);
  Changed();
}

Extended TKxInspectorCustomConfData::GetAsFloat() {
  CheckReadAccess();
  if (!OfKind(GetTypeInfo(), {tkFloat})) NoAccessAs("Float");
  // A file written where the decimal character is this locale's thousands
  // separator reads as well.
  String S = ReadValue();
  // With "." as decimal and "," as thousands separator, "1,5" is read as 1.5. Grouped digits are
  // not understood: "1,234" gives 1.234.
  for (char& C : S)
    if (C == ThousandSeparator()) C = DecimalSeparator();
  return StrToFloat(Trim(S));
}

void TKxInspectorCustomConfData::SetAsFloat(Extended Value) {
  CheckWriteAccess();
  if (!OfKind(GetTypeInfo(), {tkFloat})) NoAccessAs("Float");
  CheckFloatBounds(GetTypeInfo(), Value);
  Store(FloatToStr(Value));
}

Int64 TKxInspectorCustomConfData::GetAsInt64() {
  CheckReadAccess();
  if (!OfKind(GetTypeInfo(), {tkInt64})) NoAccessAs("Int64");
  // Surrounding blanks are ignored, but blank or non-numeric text raises instead of reading as 0.
  return StrToInt64(Trim(ReadValue()));
}

void TKxInspectorCustomConfData::SetAsInt64(Int64 Value) {
  CheckWriteAccess();
  if (!OfKind(GetTypeInfo(), {tkInt64})) NoAccessAs("Int64");
  CheckOrdinalBounds(GetTypeInfo(), Value);
  Store(IntToStr(Value));
}

// Methods and variants have no written form in this store, so reading and writing them are
// refused.
KX_INSPECTOR_DATA_REFUSES(TKxInspectorCustomConfData, GetAsMethod, SetAsMethod, TMethod, "TMethod")
KX_INSPECTOR_DATA_REFUSES(TKxInspectorCustomConfData, GetAsVariant, SetAsVariant, Variant, "variant")

Int64 TKxInspectorCustomConfData::GetAsOrdinal() {
  CheckReadAccess();
  PTypeInfo T = GetTypeInfo();
  // A stored number outside the type is refused rather than cut to its
  // width: the row shows the error instead of another number.
  auto InRange = [T](Int64 V) {
    CheckOrdinalBounds(T, V);
    return WidenOrdinal(T, V);
  };
  switch (T ? T->Kind : tkUnknown) {
    case tkInteger: return InRange(StrToInt64(Trim(ReadValue())));
    case tkChar:
    // The text is not trimmed as it is for the other kinds, since a lone space is itself a
    // character (32).
    case tkWChar: return InRange(CharCode(ReadValue()));
    case tkEnumeration: {
      String S = Trim(ReadValue());
      // Names come first, numbers second. For a Boolean holding "1" no name matches, but 1 lies
      // within 0..1 and is returned; "7" fits neither way and gives -1 without raising.
      Integer V = GetEnumValue(T, S);
      if (V >= 0) return V;
      // Flags written as numbers (as INI files store Booleans) read too.
      Int64 N = 0;
      if (TryStrToInt64(S, N) && N >= T->MinValue && N <= T->MaxValue) return N;
      return -1;
    }
    case tkSet: {
      Integer N = SetBytes(T);
      // More than 8 bytes do not fit the 64-bit result; such sets are reachable only through
      // GetAsSet.
      if (N > 8) NoAccessAs("Ordinal");
      unsigned char Buf[SetBufferBytes] = {};
      GetAsSet(Buf);
      uint64_t Bits = 0;
      // Bits starts at zero, so a set shorter than 8 bytes leaves the upper bits clear. On a
      // little-endian machine a one-byte set holding 0x09 gives 9.
      std::memcpy(&Bits, Buf, size_t(N));
      return Int64(Bits);
    }
    default: NoAccessAs("Ordinal");
  }
}

void TKxInspectorCustomConfData::SetAsOrdinal(Int64 Value) {
  CheckWriteAccess();
  PTypeInfo T = GetTypeInfo();
  switch (T ? T->Kind : tkUnknown) {
    case tkInteger:
      CheckOrdinalBounds(T, Value);
      return Store(IntToStr(Value));
    case tkChar:
    case tkWChar:
      CheckOrdinalBounds(T, Value);
      return Store(CharText(Value));
    case tkEnumeration:
      // Only the type's own ordinals have names.
      CheckOrdinalBounds(T, Value);
      // The bounds check above also makes the narrowing to Integer lossless.
      return Store(GetEnumName(T, Integer(Value)));
    case tkSet: {
      Integer N = SetBytes(T);
      if (N > 8) NoAccessAs("Ordinal");
      unsigned char Buf[SetBufferBytes] = {};
      std::memcpy(Buf, &Value, size_t(N));
      // The bits go the way of a full set, so both routes store the same text and report the
      // change once, in Store.
      return SetAsSet(Buf);
    }
    default: NoAccessAs("Ordinal");
  }
}

String TKxInspectorCustomConfData::GetAsString() {
  CheckReadAccess();
  if (!OfKind(GetTypeInfo(), tkStrings)) NoAccessAs("string");
  return ReadValue();
}

void TKxInspectorCustomConfData::SetAsString(const String& Value) {
  CheckWriteAccess();
  if (!OfKind(GetTypeInfo(), tkStrings)) NoAccessAs("string");
  if (GetTypeInfo()->Kind == tkString) CheckShortStringMax(GetTypeInfo(), Value);
  Store(Value);
}

void TKxInspectorCustomConfData::GetAsSet(void* Buffer) {
  CheckReadAccess();
  if (!OfKind(GetTypeInfo(), {tkSet})) NoAccessAs("set");
  StrToSetBuffer(GetTypeInfo(), Trim(ReadValue()), Buffer, SetBytes(GetTypeInfo()));
}

void TKxInspectorCustomConfData::SetAsSet(const void* Buffer) {
  CheckWriteAccess();
  if (!OfKind(GetTypeInfo(), {tkSet})) NoAccessAs("set");
  Store(SetBufferToStr(GetTypeInfo(), Buffer, SetBytes(GetTypeInfo())));
}

// ---------------------------------------------------------------------------
// INI-file data
// ---------------------------------------------------------------------------
namespace {
// Each New calls this before anything is created, as the constructor uses the file pointer at
// once.
void CheckINIFile(TCustomIniFile* F) {
  if (!F) throw EKxInspectorData(RsEKxAssertINIFile);
}
}  // namespace

TKxInspectorINIFileData::TKxInspectorINIFileData(const String& AName, const String& ASection, const String& AKey,
                                                 PTypeInfo ATypeInfo, TCustomIniFile* AINIFile)
    : TKxInspectorCustomConfData(AName, ASection, AKey, ATypeInfo), FINIFile(AINIFile) {
  // The callback captures this object, so the destructor has to withdraw it by the number kept
  // here.
  FFreeNotification = FINIFile->AddFreeNotification([this](TCustomIniFile*) { FileFreed(); });
}

TKxInspectorINIFileData::~TKxInspectorINIFileData() {
  // After FileFreed the pointer is null and there is no file left to withdraw from.
  if (FINIFile) FINIFile->RemoveFreeNotification(FFreeNotification);
}

// The file object went: the rows stay, uninitialised, and a new object
// (perhaps at the same address) gets data of its own.
void TKxInspectorINIFileData::FileFreed() {
  // Cleared before Rekey, because ReferenceKey hashes the pointer; from here on IsInitialized
  // answers false.
  FINIFile = nullptr;
  Rekey();
  Invalidate();
}

TKxCustomInspectorItem* TKxInspectorINIFileData::New(TKxCustomInspectorItem* AParent, const String& AName,
                                                     const String& ASection, const String& AKey, PTypeInfo ATypeInfo,
                                                     TCustomIniFile* AIniFile) {
  CheckINIFile(AIniFile);
  return NewItemOrDrop(RegisterInstance(new TKxInspectorINIFileData(AName, ASection, AKey, ATypeInfo, AIniFile)),
                    AParent);
}

TKxInspectorItemInstances TKxInspectorINIFileData::New(TKxCustomInspectorItem* AParent, const String& ASection,
                                                       TCustomIniFile* AIniFile,
                                                       const TKxInspConfKeyEvent& AOnAddKey) {
  CheckINIFile(AIniFile);
  TKxInspectorItemInstances Result;
  TStringList Keys;
  AIniFile->ReadSection(ASection, &Keys);
  for (const String& Key : Keys) {
    // The handler edits this copy, which only names the row. If it turns "W" into "Width", the row
    // is called Width while reads and writes still use the key "W".
    String Name = Key;
    PTypeInfo T = TypeInfo<String>();
    bool Allow = true;
    if (AOnAddKey) AOnAddKey(ASection, Name, T, Allow);
    if (!Allow) continue;
    // New may return null, and such rows are left out of the result.
    if (TKxCustomInspectorItem* Item = New(AParent, Name, ASection, Key, T, AIniFile)) Result.push_back(Item);
  }
  return Result;
}

TKxInspectorItemInstances TKxInspectorINIFileData::New(TKxCustomInspectorItem* AParent, TCustomIniFile* AIniFile,
                                                       const TKxInspConfSectionEvent& AOnAddSection,
                                                       const TKxInspConfKeyEvent& AOnAddKey) {
  CheckINIFile(AIniFile);
  TKxInspectorItemInstances Result;
  TStringList Sections;
  AIniFile->ReadSections(&Sections);
  for (const String& Section : Sections) {
    String Display = Section;
    bool Parse = true;
    if (AOnAddSection) AOnAddSection(Display, Parse);
    if (!Parse) continue;
    auto* Category = new TKxInspectorCustomCategoryItem(AParent, nullptr);
    // The category keeps the file's section name, and a handler's renaming reaches only the
    // display name. The keys below are likewise looked up by Section.
    Category->SetName(Section);
    Category->SetDisplayName(Display);
    TKxInspectorItemInstances Keys;
    try {
      Keys = New(Category, Section, AIniFile, AOnAddKey);
    } catch (...) {
      // A key handler that raises leaves no empty category behind.
      if (Category->GetCount() == 0) delete Category;
      throw;
    }
    Result.insert(Result.end(), Keys.begin(), Keys.end());
    // A section with no keys, or whose keys were all turned down, would otherwise leave an empty
    // category.
    if (Category->GetCount() == 0) delete Category;
  }
  return Result;
}

// Two rows share their data when the file takes their names for one key:
// a case-sensitive file keeps Width and width apart, and an INI file folds
// the case of ASCII letters only (Ä and ä are two keys).
bool TKxInspectorINIFileData::IsEqualReference(TKxCustomInspectorData* Ref) {
  auto* F = dynamic_cast<TKxInspectorINIFileData*>(Ref);
  // Once its file is gone, data equals nothing, so it cannot be taken for data of a new file at
  // the same address.
  if (!F || !FINIFile || F->FINIFile != FINIFile) return false;
  auto* Mem = dynamic_cast<TMemIniFile*>(FINIFile);
  if (Mem && Mem->CaseSensitive()) return F->GetSection() == GetSection() && F->GetKey() == GetKey();
  return SameText(F->GetSection(), GetSection()) && SameText(F->GetKey(), GetKey());
}

size_t TKxInspectorINIFileData::ReferenceKey() const {
  // The inherited hash folds more case than IsEqualReference does. That is allowed: differing keys
  // may collide, but equal ones must never hash apart.
  return TKxInspectorCustomConfData::ReferenceKey() * 31 + std::hash<const void*>()(FINIFile);
}

bool TKxInspectorINIFileData::ExistingValue() {
  // IsInitialized comes first because it rules out a null file before the file is asked.
  return IsInitialized() && FINIFile->SectionExists(GetSection()) && FINIFile->ValueExists(GetSection(), GetKey());
}

// A key that is not in the file reads as empty text. The pointer is not tested here; the inherited
// accessors run CheckReadAccess before they call this.
String TKxInspectorINIFileData::ReadValue() { return FINIFile->ReadString(GetSection(), GetKey(), String()); }

void TKxInspectorINIFileData::WriteValue(const String& Value) { FINIFile->WriteString(GetSection(), GetKey(), Value); }

}  // namespace kx
