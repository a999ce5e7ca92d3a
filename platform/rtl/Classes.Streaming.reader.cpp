/*
 * Turns a binary component stream back into live objects: buffered bytes become typed values,
 * values become property settings, and component records become an owned and parented tree. A
 * component's body is a property list followed by a child list, which ReadData walks and
 * ReadComponent recurses into. References to other components wait in FFixups until the outermost
 * read is done, since a name may belong to a component further on. FRoot, FLookupRoot, FOwner and
 * FParent carry the current context, and nested reads restore what they change. When OnError
 * accepts a failure, the damaged part is skipped so reading resumes at the next item.
 */
#include <algorithm>
#include <climits>
#include <cstring>

#include "Classes.Lists.h"
#include "Classes.Streaming.h"
#include "Classes.Streaming.internal.h"
#include "Variants.h"

namespace vcl {

using namespace streaming;

VCL_CLASS(TReader, TFiler)

struct TReader::Fixup {
  // Not owned. DiscardComponent drops the entries queued since a failed component began, so that
  // none is left pointing into a deleted object.
  TPersistent* Instance;
  PPropInfo Prop;
  // The lookup root in force when the reference was read. It has to be kept here because
  // FLookupRoot changes again before the queue is worked off.
  TComponent* Root;
  // The name as it stood in the stream; ReferenceName gets its chance to change it at resolve
  // time.
  String Name;
};

namespace {

// Lists, collections and components nest; hostile input must not be able to
// exhaust the stack.
constexpr int MaxNesting = 200;

// Counts one nesting level for the life of a scope. The skipping and reading routines share the
// same FDepth, so mixed nesting adds up: level 200 is accepted, level 201 throws.
struct TDepthGuard {
  int& Depth;
  explicit TDepthGuard(int& D) : Depth(D) {
    if (++Depth > MaxNesting) {
      // The destructor does not run for an object whose constructor throws, so the count must be
      // taken back here.
      --Depth;
      throw EReadError("Invalid stream format: values nest too deeply");
    }
  }
  ~TDepthGuard() { --Depth; }
};

// Gives error messages something to point at: the component's name, or the class name for unnamed
// components and for persistents that are not components.
String InstanceName(TPersistent* P) {
  if (auto* C = dynamic_cast<TComponent*>(P))
    if (!C->Name().empty()) return C->Name();
  return P->ClassName();
}

bool IsIntValue(TValueType T) { return T == vaInt8 || T == vaInt16 || T == vaInt32 || T == vaInt64; }

}  // namespace

TReader::TReader(TStream* Stream, Integer BufSize) : TFiler(Stream, BufSize) {}

// Hands read-ahead bytes back to the stream, so whoever uses it next continues where the reader
// stopped and not where its buffer ended.
TReader::~TReader() {
  try {
    if (FBufPos < FBufEnd) FlushBuffer();
  } catch (...) {
    // Nothing to report to from a destructor; the position merely stays.
  }
}

// Both roots start out equal; FLookupRoot moves away from FRoot while an inline component is being
// read.
void TReader::SetRoot(TComponent* Value) {
  FRoot = Value;
  FLookupRoot = Value;
}

// ---------------------------------------------------------------------------
// Raw bytes
// ---------------------------------------------------------------------------
void TReader::ReadBuffer() {
  FBufPos = 0;
  FBufEnd = FStream->Read(FBuffer.data(), Integer(FBuffer.size()));
  if (FBufEnd <= 0) {
    // A negative result would otherwise stay in FBufEnd and upset the position arithmetic.
    FBufEnd = 0;
    throw EReadError("Stream read error");
  }
}

void TReader::FlushBuffer() {
  // The offset is zero or negative: with 100 bytes buffered and 30 used, the stream moves back by
  // 70.
  FStream->Seek(Int64(FBufPos) - FBufEnd, soCurrent);
  FBufPos = FBufEnd = 0;
}

// The logical position: the stream itself is already ahead by the bytes that are buffered but not
// yet used.
Int64 TReader::Position() { return FStream->Position() - (FBufEnd - FBufPos); }

void TReader::SetPosition(Int64 Value) {
  FStream->SetPosition(Value);
  // The buffered bytes belong to the old position, so they are dropped and the next read refills
  // from the new one.
  FBufPos = FBufEnd = 0;
}

// Either delivers all Count bytes, across as many refills as that takes, or throws from
// ReadBuffer. Callers therefore need no check for a short result.
void TReader::Read(void* Buf, Int64 Count) {
  auto* P = static_cast<char*>(Buf);
  while (Count > 0) {
    if (FBufPos == FBufEnd) ReadBuffer();
    Int64 N = std::min<Int64>(Count, FBufEnd - FBufPos);
    std::memcpy(P, FBuffer.data() + FBufPos, size_t(N));
    FBufPos += Integer(N);
    P += N;
    Count -= N;
  }
}

Byte TReader::ReadByte() {
  if (FBufPos == FBufEnd) ReadBuffer();
  return Byte(FBuffer[size_t(FBufPos++)]);
}

uint32_t TReader::ReadUInt32() {
  unsigned char B[4];
  Read(B, 4);
  // Put together byte by byte, lowest first, so the result does not depend on the machine's byte
  // order. The casts keep the shift by 24 out of signed arithmetic.
  return uint32_t(B[0]) | (uint32_t(B[1]) << 8) | (uint32_t(B[2]) << 16) | (uint32_t(B[3]) << 24);
}

// Grows the result as the bytes actually arrive, so a corrupt length cannot
// make us allocate more than the stream holds.
String TReader::ReadRaw(Int64 Count) {
  String S;
  // Bounds the waste: a length of 4 billion in front of ten remaining bytes costs one 65536-byte
  // chunk before Read throws.
  constexpr Int64 Chunk = 1 << 16;
  while (Count > 0) {
    Int64 N = std::min(Count, Chunk);
    size_t Old = S.size();
    S.resize(Old + size_t(N));
    Read(S.data() + Old, N);
    Count -= N;
  }
  return S;
}

// Reads the bytes instead of seeking over them, so a length that runs past the end of the stream
// raises an error here.
void TReader::SkipBytes(Int64 Count) {
  char Tmp[512];
  while (Count > 0) {
    Int64 N = std::min<Int64>(Count, sizeof Tmp);
    Read(Tmp, N);
    Count -= N;
  }
}

// ---------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------
TValueType TReader::NextValue() {
  if (FBufPos == FBufEnd) ReadBuffer();
  return TValueType(Byte(FBuffer[size_t(FBufPos)]));
}

TValueType TReader::ReadValue() {
  Byte B = ReadByte();
  // vaDouble is the highest marker accepted; anything above it is refused before it can reach a
  // switch over the value type.
  if (B > vaDouble) InvalidPropertyValue();
  return TValueType(B);
}

void TReader::CheckValue(TValueType Value) {
  if (ReadValue() != Value) InvalidPropertyValue();
}

// Looks at the terminator but leaves it in place, so a loop on EndOfList must be followed by
// ReadListEnd to consume it.
bool TReader::EndOfList() { return NextValue() == vaNull; }
void TReader::ReadListBegin() { CheckValue(vaList); }
void TReader::ReadListEnd() { CheckValue(vaNull); }

void TReader::ReadSignature() {
  char Sig[4];
  Read(Sig, 4);
  if (std::memcmp(Sig, "TPF0", 4) != 0) throw EReadError("Invalid stream format");
}

void TReader::ReadPrefix(TFilerFlags& Flags, Integer& AChildPos) {
  Flags = TFilerFlags();
  // A prefix is recognised by its high four bits. For 0xF2 the test holds and the flags are 2; for
  // a plain 0x07 the byte stays unread and ReadStr takes it as the length of the class name.
  if ((Byte(NextValue()) & 0xF0) != 0xF0) return;
  Byte Prefix = ReadByte();
  Flags = TFilerFlags::FromInt(Prefix & 0x07);
  // AChildPos is left alone when the flag is absent, so callers set it beforehand.
  if (Flags.Contains(ffChildPos)) AChildPos = ReadInteger();
}

// A length byte and then the text, hence at most 255 bytes in the stream; there is no value marker
// in front. Zero length gives the empty string that ends a set.
String TReader::ReadStr() {
  Byte Len = ReadByte();
  return BytesToUtf8(ReadRaw(Len));
}

// Reads the body of an integer whose marker the caller has already consumed. The casts to signed
// types extend the sign: a vaInt8 byte 0xFF yields -1, and the vaInt16 bytes FE FF yield -2.
Int64 TReader::ReadIntegerValue(TValueType T) {
  switch (T) {
    case vaInt8: return int8_t(ReadByte());
    case vaInt16: {
      unsigned char B[2];
      Read(B, 2);
      return int16_t(uint16_t(B[0] | (B[1] << 8)));
    }
    case vaInt32: return int32_t(ReadUInt32());
    case vaInt64: {
      uint64_t Lo = ReadUInt32();
      uint64_t Hi = ReadUInt32();
      return Int64(Lo | (Hi << 32));
    }
    default: InvalidPropertyValue();
  }
}

Integer TReader::ReadInteger() {
  Int64 V = ReadIntegerValue(ReadValue());
  // The width of the marker does not matter, only the value: a vaInt64 holding 5 is accepted, one
  // holding 2147483648 is not.
  if (V < INT32_MIN || V > INT32_MAX) InvalidPropertyValue();
  return Integer(V);
}

Int64 TReader::ReadInt64() { return ReadIntegerValue(ReadValue()); }

bool TReader::ReadBoolean() {
  TValueType T = ReadValue();
  if (T == vaTrue) return true;
  if (T == vaFalse) return false;
  InvalidPropertyValue();
}

Char TReader::ReadChar() {
  String S = ReadString();
  if (S.size() != 1) InvalidPropertyValue();
  return S[0];
}

WideChar TReader::ReadWideChar() {
  // Accepts either a numeric code or a string. A string must come to exactly one UTF-16 unit, so a
  // character that needs a surrogate pair is refused.
  if (IsIntValue(NextValue())) {
    Int64 V = ReadInt64();
    if (V < 0 || V > 0xFFFF) InvalidPropertyValue();
    return WideChar(V);
  }
  std::u16string S = ReadWideString();
  if (S.size() != 1) InvalidPropertyValue();
  return S[0];
}

Extended TReader::ReadFloat() {
  TValueType T = ReadValue();
  switch (T) {
    case vaExtended: {
      unsigned char B[10];
      Read(B, 10);
      return BytesToExtended(B);
    }
    case vaDouble:
    case vaDate: {
      double D;
      Read(&D, 8);
      return D;
    }
    case vaSingle: {
      float F;
      Read(&F, 4);
      return F;
    }
    // Currency is stored as an integer scaled by 10000: 12345 means 1.2345.
    case vaCurrency: return Extended(ReadIntegerValue(vaInt64)) / 10000;
    default:
      // Whole numbers may be stored in an integer form, so the integer markers are valid for a
      // float as well.
      if (IsIntValue(T)) return Extended(ReadIntegerValue(T));
      InvalidPropertyValue();
  }
}

Single TReader::ReadSingle() { return Single(ReadFloat()); }
Double TReader::ReadDouble() { return Double(ReadFloat()); }
TDateTime TReader::ReadDate() { return TDateTime(ReadFloat()); }

Currency TReader::ReadCurrency() {
  // The scaled integer is taken over as it is, which keeps all digits exact; going through
  // ReadFloat would divide and round.
  if (NextValue() == vaCurrency) {
    ReadValue();
    return Currency::FromScaled(ReadIntegerValue(vaInt64));
  }
  return Currency(double(ReadFloat()));
}

String TReader::ReadString() {
  TValueType T = ReadValue();
  switch (T) {
    case vaString: return BytesToUtf8(ReadRaw(ReadByte()));
    case vaLString:
    case vaUTF8String: return BytesToUtf8(ReadRaw(ReadUInt32()));
    case vaWString: {
      // The count is in UTF-16 units, two bytes each. Widening to Int64 first keeps a large count
      // from wrapping around when doubled.
      String Raw = ReadRaw(Int64(ReadUInt32()) * 2);
      std::u16string W(Raw.size() / 2, u'\0');
      for (size_t I = 0; I < W.size(); ++I)
        W[I] = char16_t(Byte(Raw[2 * I]) | (Byte(Raw[2 * I + 1]) << 8));
      return Utf16ToUtf8(W);
    }
    default: InvalidPropertyValue();
  }
}

WideString TReader::ReadWideString() { return Utf8ToUtf16(ReadString()); }

// Common identifiers have markers of their own and carry no text, so their spelling is supplied
// here. Callers get a name in either case.
String TReader::ReadIdent() {
  switch (ReadValue()) {
    case vaIdent: return ReadStr();
    case vaFalse: return "False";
    case vaTrue: return "True";
    case vaNil: return "nil";
    case vaNull: return "Null";
    default: InvalidPropertyValue();
  }
}

// Peeks first because the helpers differ: ReadFloat, ReadCurrency, ReadDate, ReadBoolean and
// ReadString consume the marker themselves, whereas ReadIntegerValue expects it to be gone
// already.
Variant TReader::ReadVariant() {
  TValueType T = NextValue();
  switch (T) {
    case vaNil: ReadValue(); return Unassigned();
    case vaNull: ReadValue(); return Null();
    case vaInt8: ReadValue(); return Variant(static_cast<signed char>(ReadIntegerValue(vaInt8)));
    case vaInt16: ReadValue(); return Variant(static_cast<short>(ReadIntegerValue(vaInt16)));
    case vaInt32: ReadValue(); return Variant(static_cast<int>(ReadIntegerValue(vaInt32)));
    case vaInt64: ReadValue(); return Variant(static_cast<long long>(ReadIntegerValue(vaInt64)));
    case vaExtended: case vaDouble: return Variant(double(ReadFloat()));
    case vaSingle: return Variant(float(ReadFloat()));
    case vaCurrency: return Variant(ReadCurrency());
    case vaDate: return VarFromDateTime(ReadDate());
    case vaFalse: case vaTrue: return Variant(ReadBoolean());
    case vaString: case vaLString: case vaWString: case vaUTF8String: return Variant(ReadString());
    default: ReadValue(); InvalidPropertyValue();
  }
}

void TReader::SkipSetBody() {
  while (!ReadStr().empty()) {
  }
}

// Consumes one value of whatever kind without storing it. The sizes here must agree with what the
// reading methods take; a mismatch would make the rest of the stream be read from the wrong
// offset.
void TReader::SkipValue() {
  TDepthGuard Guard(FDepth);
  switch (ReadValue()) {
    case vaNull: case vaFalse: case vaTrue: case vaNil: break;
    case vaList:
      while (!EndOfList()) SkipValue();
      ReadListEnd();
      break;
    case vaInt8: SkipBytes(1); break;
    case vaInt16: SkipBytes(2); break;
    case vaInt32: case vaSingle: SkipBytes(4); break;
    case vaInt64: case vaDouble: case vaCurrency: case vaDate: SkipBytes(8); break;
    case vaExtended: SkipBytes(10); break;
    case vaString: case vaIdent: SkipBytes(ReadByte()); break;
    case vaBinary: case vaLString: case vaUTF8String: SkipBytes(ReadUInt32()); break;
    case vaWString: SkipBytes(Int64(ReadUInt32()) * 2); break;
    case vaSet: SkipSetBody(); break;
    case vaCollection:
      while (!EndOfList()) {
        // An item may be preceded by an integer order value, the same layout ReadCollection
        // accepts.
        if (IsIntValue(NextValue())) SkipValue();
        ReadListBegin();
        while (!EndOfList()) SkipProperty();
        ReadListEnd();
      }
      ReadListEnd();
      break;
  }
}

void TReader::SkipProperty() {
  ReadStr();
  SkipValue();
}

// Pass false when the prefix, class name and component name have been read already, as
// ReadComponent does after a failed creation. The stream must then stand at the first property.
void TReader::SkipComponent(bool SkipHeader) {
  TDepthGuard Guard(FDepth);
  if (SkipHeader) {
    TFilerFlags Flags;
    Integer Pos = 0;
    ReadPrefix(Flags, Pos);
    ReadStr();
    ReadStr();
  }
  while (!EndOfList()) SkipProperty();
  ReadListEnd();
  while (!EndOfList()) SkipComponent(true);
  ReadListEnd();
}

// ---------------------------------------------------------------------------
// Defined properties
// ---------------------------------------------------------------------------
void TReader::DefineProperty(const String& Name, TReaderProc ReadData, TWriterProc, bool) {
  // FPropName is the request still open: ReadPropertyPath sets it and calls the instance's
  // DefineProperties, which offers its names here. An empty FPropName means an earlier offer has
  // already taken the data, so later ones are ignored.
  if (!ReadData || FPropName.empty() || !SameIdent(Name, FPropName)) return;
  FPropName.clear();
  ReadData(this);
  // Data that reads properties of its own (a collection) leaves the name of
  // its last one behind: this property was read all the same.
  FPropName.clear();
}

void TReader::DefineBinaryProperty(const String& Name, TStreamProc ReadData, TStreamProc, bool) {
  if (!ReadData || FPropName.empty() || !SameIdent(Name, FPropName)) return;
  if (ReadValue() != vaBinary) InvalidPropertyValue();
  // The handler gets a separate memory stream with just this block. However much or little it
  // reads, the reader itself already stands behind the data.
  String Data = ReadRaw(ReadUInt32());
  TMemoryStream Stream;
  Stream.WriteBuffer(Data.data(), Int64(Data.size()));
  Stream.SetPosition(0);
  // Marks the property as found; otherwise ReadPropertyPath would report it as missing.
  FPropName.clear();
  ReadData(&Stream);
}

// ---------------------------------------------------------------------------
// Properties
// ---------------------------------------------------------------------------
void TReader::PropertyError(const String& Name) { throw EReadError("Property " + Name + " does not exist"); }

// Reads one name and value pair. A failure is reworded to name the instance and path, then the
// value is skipped and OnError decides whether reading goes on. Nested properties come through
// here again, and FLastError keeps the outer levels from wrapping the message a second time.
void TReader::ReadProperty(TPersistent* AInstance) {
  String Path = ReadStr();
  // Taken after the name, so that recovery can return here and skip exactly one value, however far
  // the failed attempt got.
  Int64 ValueStart = Position();
  try {
    try {
      ReadPropertyPath(AInstance, Path);
    } catch (Exception& E) {
      if (!FLastError.empty() && E.Message() == FLastError) throw;  // already names its property
      FLastError = "Error reading " + InstanceName(AInstance) + "." + Path + ": " + E.Message();
      if (IsFilerError(E)) {
        // Cloning keeps the concrete class of a filer error, so callers can still catch it by
        // type. Other exceptions turn into EReadError.
        std::unique_ptr<Exception> Wrapped(E.Clone());
        Wrapped->SetMessage(FLastError);
        Wrapped->Raise();
      }
      throw EReadError(FLastError);
    }
  } catch (Exception& E) {
    // Leave the stream just past the value so that reading can go on when
    // OnError accepts the loss of this one property.
    bool Skipped = false;
    try {
      SetPosition(ValueStart);
      SkipValue();
      Skipped = true;
    } catch (Exception&) {
    }
    // OnError is asked only after a successful skip: without it the start of the next property is
    // unknown, and carrying on would read garbage.
    if (!Skipped || !Error(E.Message())) throw;
  }
}

// Walks a dotted path through object properties. For "Font.Name" the first round finds the dot at
// 4, fetches the object behind "Font" and moves Start to 5; the second round finds no dot and
// reads the value into "Name" of that object.
void TReader::ReadPropertyPath(TPersistent* AInstance, const String& Path) {
  TPersistent* Instance = AInstance;
  size_t Start = 0;
  for (;;) {
    size_t Dot = Path.find('.', Start);
    FPropName = Path.substr(Start, Dot == String::npos ? String::npos : Dot - Start);
    PPropInfo P = GetPropInfo(Instance->ClassType(), FPropName);
    if (Dot == String::npos) {
      if (P) {
        ReadPropValue(Instance, P);
        return;
      }
      // A string list's "Strings" data is read directly, without going through DefineProperties.
      if (auto* S = dynamic_cast<TStrings*>(Instance); S && SameIdent(FPropName, "Strings")) {
        FPropName.clear();
        ReadStringsData(S);
      } else {
        Instance->DefineProperties(this);
      }
      // Still set means that nobody claimed the name, neither as a published nor as a defined
      // property.
      if (!FPropName.empty()) PropertyError(FPropName);
      return;
    }
    if (!P) PropertyError(FPropName);
    // A step in the middle of a path needs an existing object to descend into; a null one ends in
    // the error below, as nothing is created here.
    TPersistent* Next = P->Kind() == tkClass ? dynamic_cast<TPersistent*>(GetObjectProp(Instance, P)) : nullptr;
    if (!Next) throw EReadError("Invalid property path");
    Instance = Next;
    Start = Dot + 1;
  }
}

// Builds a bit mask from element names up to the empty name that ends the set. Elements with
// ordinals 0 and 2 give 1 + 4 = 5. Without an enumeration as element type, the names are read as
// decimal numbers.
Int64 TReader::ReadSetValue(PTypeInfo SetType) {
  if (ReadValue() != vaSet) InvalidPropertyValue();
  PTypeInfo Comp = SetType ? SetType->CompType : nullptr;
  uint64_t Result = 0;
  bool Bad = false;
  for (;;) {
    String Name = ReadStr();
    if (Name.empty()) break;
    Int64 V = -1;
    if (Comp && Comp->Kind == tkEnumeration) {
      V = GetEnumValue(Comp, Name);
    } else {
      char* End = nullptr;
      long long N = std::strtoll(Name.c_str(), &End, 10);
      if (End && *End == 0) V = N;
    }
    // The mask has 64 bits, so an ordinal outside 0 to 63 has no place in it. The initial -1 also
    // lands here when the text is not a number.
    if (V < 0 || V > 63)
      Bad = true;  // keep reading to the end of the set first
    else
      Result |= uint64_t(1) << V;
  }
  if (Bad) InvalidPropertyValue();
  return Int64(Result);
}

void TReader::ReadPropValue(TPersistent* Instance, PPropInfo P) {
  TTypeKind Kind = P->Kind();
  PTypeInfo T = P->PropType;
  auto RequireWritable = [&] {
    if (!P->IsWritable()) throw EReadError("Property " + P->Name + " is read-only");
  };
  // Class properties are checked later, case by case: a collection is filled in place and needs no
  // setter, while nil and references do.
  if (Kind != tkClass) RequireWritable();
  switch (Kind) {
    case tkInteger: {
      Int64 V;
      if (NextValue() == vaIdent) {
        String Ident = ReadIdent();
        // Named constants are translated by the function registered for the type; without one, or
        // with a name it does not know, the value is refused.
        TIdentToInt Map = FindIdentToInt(T);
        Integer I = 0;
        if (!Map || !Map(Ident, I)) InvalidPropertyValue();
        V = I;
      } else {
        V = ReadInt64();
      }
      // Unsigned 32-bit values travel as their signed bit pattern.
      if (T && T->OrdType == otULong && V < 0 && V >= INT32_MIN) V += Int64(1) << 32;
      // The range counts only when the type declares one, that is, when its maximum lies above its
      // minimum. The unsigned adjustment must come first: -1 has become 4294967295 by now.
      if (T && T->MaxValue > T->MinValue && (V < T->MinValue || V > T->MaxValue)) InvalidPropertyValue();
      SetOrdProp(Instance, P, V);
      break;
    }
    case tkChar: SetOrdProp(Instance, P, Int64(Byte(ReadChar()))); break;
    case tkWChar: SetOrdProp(Instance, P, Int64(ReadWideChar())); break;
    case tkEnumeration: {
      TValueType N = NextValue();
      Int64 V;
      if (N == vaTrue || N == vaFalse) {
        V = ReadBoolean() ? 1 : 0;
      } else if (IsIntValue(N)) {
        V = ReadInt64();
      } else {
        V = GetEnumValue(T, ReadIdent());
        if (V < 0) InvalidPropertyValue();
      }
      // Checked for all three forms, since a stored number could lie outside the enumeration.
      if (T && (V < T->MinValue || V > T->MaxValue)) InvalidPropertyValue();
      SetOrdProp(Instance, P, V);
      break;
    }
    case tkSet: SetOrdProp(Instance, P, ReadSetValue(T)); break;
    case tkInt64: SetOrdProp(Instance, P, ReadInt64()); break;
    case tkFloat: SetFloatProp(Instance, P, ReadFloat()); break;
    case tkString: case tkLString: case tkWString: case tkUString: SetStrProp(Instance, P, ReadString()); break;
    case tkVariant: SetVariantProp(Instance, P, ReadVariant()); break;
    case tkClass: {
      TValueType N = NextValue();
      if (N == vaCollection) {
        ReadValue();
        // The collection must already exist in the instance, as it is filled and not replaced.
        auto* C = dynamic_cast<TCollection*>(GetObjectProp(Instance, P));
        if (!C) InvalidPropertyValue();
        ReadCollection(C);
      } else if (N == vaNil) {
        ReadValue();
        RequireWritable();
        SetObjectProp(Instance, P, nullptr);
      } else {
        RequireWritable();
        SetObjectIdent(Instance, P, ReadIdent());
      }
      break;
    }
    case tkMethod: {
      if (NextValue() == vaNil) {
        ReadValue();
        SetMethodProp(Instance, P, TMethod());
        break;
      }
      TMethod M = FindMethod(FRoot, ReadIdent());
      // Unassigned without an exception means that OnFindMethod accepted the missing method; the
      // property then keeps its present value.
      if (M.Assigned()) SetMethodProp(Instance, P, M);
      break;
    }
    default: InvalidPropertyValue();
  }
}

void TReader::ReadStringsData(TStrings* Strings) {
  // Collect first: a damaged list leaves the strings as they were.
  std::vector<String> Items;
  ReadListBegin();
  while (!EndOfList()) Items.push_back(ReadString());
  ReadListEnd();
  TStringsUpdate Update(Strings);
  Strings->Clear();
  for (auto& S : Items) Strings->Add(S);
}

// Expects the vaCollection marker to be consumed. The guard is needed because an item may hold a
// collection of its own, which leads back here through ReadProperty.
void TReader::ReadCollection(TCollection* Collection) {
  TDepthGuard Guard(FDepth);
  TCollectionUpdate Update(Collection);
  // What the stream holds replaces the items, also when it holds none.
  Collection->Clear();
  while (!EndOfList()) {
    if (IsIntValue(NextValue())) ReadInteger();  // an order value: items come in order anyway
    TCollectionItem* Item = Collection->Add();
    ReadListBegin();
    while (!EndOfList()) ReadProperty(Item);
    ReadListEnd();
  }
  ReadListEnd();
}

// ---------------------------------------------------------------------------
// References and methods
// ---------------------------------------------------------------------------
void TReader::SetObjectIdent(TPersistent* Instance, PPropInfo PropInfo, const String& Ident) {
  if (!FFixups) {
    // Outside a component read (a bare ReadProperty): resolve against the root now.
    String Name = Ident;
    ReferenceName(Name);
    TComponent* Ref = ResolveReference(FLookupRoot, Name);
    if (Ref) SetObjectProp(Instance, PropInfo, Ref);
    else AddGlobalFixup(Instance, PropInfo, FLookupRoot, Name);
    return;
  }
  FFixups->push_back(Fixup{Instance, PropInfo, FLookupRoot, Ident});
}

// Tries the name below Root first and then as a path starting with Root's own name. For
// "Form1.Button1" with a root named Form1, the second lookup is for "Button1"; plain "Form1"
// yields the root itself.
TComponent* TReader::ResolveReference(TComponent* Root, const String& Name) {
  if (!Root) return nullptr;
  if (TComponent* R = FindNestedComponent(Root, Name)) return R;
  // A path may start with the root's own name ("Form1.Button1").
  size_t Dot = Name.find('.');
  if (!SameIdent(Name.substr(0, Dot), Root->Name())) return nullptr;
  return Dot == String::npos ? Root : FindNestedComponent(Root, Name.substr(Dot + 1));
}

// Runs once the tree is complete. A name is tried against its recorded root, then
// OnFindComponentInstance, and is finally parked as a global fixup, so an unresolved reference is
// not an error here.
void TReader::DoFixupReferences() {
  std::vector<Fixup> Items;
  Items.swap(*FFixups);
  for (auto& F : Items) {
    String Name = F.Name;
    ReferenceName(Name);
    TComponent* Ref = ResolveReference(F.Root, Name);
    if (!Ref && OnFindComponentInstance) OnFindComponentInstance(this, Name, Ref);
    if (!Ref) {
      AddGlobalFixup(F.Instance, F.Prop, F.Root, Name);
      continue;
    }
    try {
      SetObjectProp(F.Instance, F.Prop, Ref);
    } catch (Exception& E) {
      String Msg = "Error reading " + InstanceName(F.Instance) + "." + F.Prop->Name + ": " + E.Message();
      // No skipping is needed as in ReadProperty: the stream data was consumed long ago, so
      // accepting the error just moves on to the next reference.
      if (!Error(Msg)) throw EReadError(Msg);
    }
  }
}

TMethod TReader::FindMethod(TComponent* Root, const String& MethodName) {
  TMethod M = Root ? Root->FindMethodByName(MethodName) : TMethod();
  bool Err = !M.Assigned();
  // Called for methods that were found, too, so the handler can replace the result or clear Err to
  // let a missing one pass.
  if (OnFindMethod) OnFindMethod(this, MethodName, M, Err);
  if (Err) throw EMethodNotFound("Method '" + MethodName + "' not found");
  if (M.Assigned() && M.Name.empty()) M.Name = MethodName;
  return M;
}

// Without a handler the answer is false, so errors are raised by default.
bool TReader::Error(const String& Message) {
  bool Handled = false;
  if (OnError) OnError(this, Message, Handled);
  return Handled;
}

// The handler comes first and can thus override a registered class. Its answer passes the same
// TComponent check as a registered one.
TClass TReader::FindComponentClass(const String& ClassName) {
  TClass C = nullptr;
  if (OnFindComponentClass) OnFindComponentClass(this, ClassName, C);
  if (!C) C = GetClass(ClassName);
  // Newer files qualify class names with their unit ("Vcl.StdCtrls.TButton").
  if (!C && ClassName.find('.') != String::npos) C = GetClass(ClassName.substr(ClassName.rfind('.') + 1));
  if (!C || !C->InheritsFrom(TComponent::StaticClass())) throw EClassNotFound("Class " + ClassName + " not found");
  return C;
}

void TReader::SetName(TComponent* Component, String& Name) {
  if (OnSetName) OnSetName(this, Component, Name);
  Component->SetName(Name);
}

void TReader::ReferenceName(String& Name) {
  if (OnReferenceName) OnReferenceName(this, Name);
}

TComponent* TReader::FindAncestorComponent(const String& Name, TClass ComponentClass) {
  TComponent* Result = FLookupRoot ? FLookupRoot->FindComponent(Name) : nullptr;
  if (!Result && OnAncestorNotFound) OnAncestorNotFound(this, Name, ComponentClass, Result);
  if (!Result) throw EReadError("Ancestor for '" + Name + "' not found");
  return Result;
}

// ---------------------------------------------------------------------------
// Components
// ---------------------------------------------------------------------------
void TReader::DiscardComponent(TComponent* Component, size_t FixupMark) {
  // Whatever the component owns goes with it: forget those too.
  std::vector<TComponent*> Dying{Component};
  // Dying grows while it is walked, which collects owned components at all depths. Hence the
  // index: push_back may move the storage and would invalidate an iterator.
  for (size_t I = 0; I < Dying.size(); ++I)
    for (Integer K = 0; K < Dying[I]->ComponentCount(); ++K) Dying.push_back(Dying[I]->Components(K));
  if (FLoaded)
    FLoaded->erase(std::remove_if(FLoaded->begin(), FLoaded->end(),
                                  [&](TComponent* C) { return std::find(Dying.begin(), Dying.end(), C) != Dying.end(); }),
                   FLoaded->end());
  // References read since the component started may point into it.
  if (FFixups && FFixups->size() > FixupMark) FFixups->resize(FixupMark);
  // Has to come last, since the steps above still walk the component's children.
  delete Component;
}

// Reads one component record with everything in it. A null Component means that it is found
// (inherited) or created here. Returns null when it could not be obtained and OnError accepted
// that; the record has then been skipped.
TComponent* TReader::ReadComponent(TComponent* Component) {
  TDepthGuard Guard(FDepth);
  TFilerFlags Flags;
  Integer ChildPos = 0;
  ReadPrefix(Flags, ChildPos);
  String CompClass = ReadStr();
  String CompName = ReadStr();

  // Puts the context back on every way out, including exceptions, so that siblings are read with
  // the parent and lookup root they had before.
  struct TRestore {
    TReader* R;
    TComponent* Parent;
    TComponent* LookupRoot;
    ~TRestore() {
      R->FParent = Parent;
      R->FLookupRoot = LookupRoot;
    }
  } Restore{this, FParent, FLookupRoot};

  TComponent* Result = Component;
  bool Created = false;
  if (!Result) {
    try {
      if (Flags.Contains(ffInherited)) {
        // An inherited component already exists in the ancestor's tree: it is looked up by name
        // and updated, neither created nor renamed.
        Result = FindAncestorComponent(CompName, FindComponentClass(CompClass));
        FParent = Result->GetParentComponent();
        if (!FParent) FParent = FRoot;
      } else {
        TClass C = FindComponentClass(CompClass);
        if (OnCreateComponent) OnCreateComponent(this, C, Result);
        if (!Result) Result = C->CreateComponent(FOwner);
        Created = true;
        if (Flags.Contains(ffInline)) Result->SetInline(true);
      }
    } catch (Exception& E) {
      if (Created) delete Result;
      // The header has been read and nothing else, so the stream stands at the property list as
      // SkipComponent(false) requires.
      SkipComponent(false);
      if (!Error(E.Message())) throw;
      return nullptr;
    }
  }

  // Marks how far both lists reached before this component, so that a failure can remove what it
  // added without touching earlier entries.
  size_t FixupMark = FFixups ? FFixups->size() : 0;
  const size_t LoadedMark = FLoaded ? FLoaded->size() : 0;
  try {
    Result->SetLoadingState(true);
    if (!Flags.Contains(ffInherited)) {
      String Name = CompName;
      SetName(Result, Name);
    }
    // From here on, names inside an inline component are resolved within it, so they cannot be
    // confused with equal names in the outer form.
    if (Result->ComponentState().Contains(csInline)) FLookupRoot = Result;
    if (FParent && Result->HasParent() && Result->GetParentComponent() != FParent)
      Result->SetParentComponent(FParent);
    Result->SetReadingState(true);
    Result->ReadState(this);
    Result->SetReadingState(false);
    // Left until the component has its parent and contents; the position is one among that
    // parent's children.
    if (Flags.Contains(ffChildPos) && FParent) FParent->SetChildOrder(Result, ChildPos);
    if (FLoaded && std::find(FLoaded->begin(), FLoaded->end(), Result) == FLoaded->end())
      FLoaded->push_back(Result);
  } catch (...) {
    // A component that was found or passed in belongs to someone else and is not deleted; just its
    // reading flag comes off.
    if (Created) {
      // What was read inside it may go with it without being its to own
      // (child controls, pages): none of it waits for Loaded any more.
      if (FLoaded && FLoaded->size() > LoadedMark) {
        for (size_t I = LoadedMark; I < FLoaded->size(); ++I) {
          (*FLoaded)[I]->SetLoadingState(false);
          (*FLoaded)[I]->SetReadingState(false);
        }
        FLoaded->resize(LoadedMark);
      }
      DiscardComponent(Result, FixupMark);
    } else {
      Result->SetReadingState(false);
    }
    throw;
  }
  return Result;
}

// Properties come first, then the children, each list with its own terminator. The children are
// read with the parent and owner that Instance names; FRoot steps in when it names no owner.
void TReader::ReadDataInner(TComponent* Instance) {
  while (!EndOfList()) ReadProperty(Instance);
  ReadListEnd();
  struct TRestore {
    TReader* R;
    TComponent* Parent;
    TComponent* Owner;
    ~TRestore() {
      R->FParent = Parent;
      R->FOwner = Owner;
    }
  } Restore{this, FParent, FOwner};
  FParent = Instance->GetChildParent();
  FOwner = Instance->GetChildOwner();
  if (!FOwner) FOwner = FRoot;
  while (!EndOfList()) ReadComponent(nullptr);
  ReadListEnd();
}

void TReader::ReadData(TComponent* Instance) {
  // A nested call adds to the queue of the outer one. Just the outermost call resolves it, when
  // all components it could refer to have been read.
  if (FFixups) {
    ReadDataInner(Instance);
    return;
  }
  std::vector<Fixup> Fixups;
  FFixups = &Fixups;
  try {
    ReadDataInner(Instance);
    DoFixupReferences();
  } catch (...) {
    // FFixups points to a local vector, so it must be cleared before leaving on either path.
    FFixups = nullptr;
    throw;
  }
  FFixups = nullptr;
}

// Reads a whole stream into Root, or into a new component when Root is null; the caller then owns
// the result. An existing root that is being designed keeps its name.
TComponent* TReader::ReadRootComponent(TComponent* Root) {
  ReadSignature();
  TFilerFlags Flags;
  Integer ChildPos = 0;
  ReadPrefix(Flags, ChildPos);
  String ClassName = ReadStr();
  String Name = ReadStr();

  // Holds a root made here, so that an exception at any later point destroys it; release hands it
  // over at the very end.
  std::unique_ptr<TComponent> Created;
  if (!Root) {
    Created.reset(FindComponentClass(ClassName)->CreateComponent(nullptr));
    Root = Created.get();
  }
  if (Created || !Root->ComponentState().Contains(csDesigning)) {
    // Named while loading, so a control does not take its name as its
    // caption: the caption is the stream's (empty when it holds none).
    Root->SetLoadingState(true);
    try {
      Root->SetName(Name);
    } catch (...) {
      Root->SetLoadingState(false);
      throw;
    }
  }
  SetRoot(Root);
  FOwner = Root;

  std::vector<TComponent*> LocalLoaded;
  std::vector<TComponent*>* Global = CurrentGlobalLoaded();
  // With global loading on, components join the shared list and the Loaded calls are left to
  // whoever runs it, which lets several roots finish together.
  FLoaded = Global ? Global : &LocalLoaded;
  size_t LoadedMark = FLoaded->size();
  if (std::find(FLoaded->begin(), FLoaded->end(), Root) == FLoaded->end()) FLoaded->push_back(Root);
  try {
    Root->SetLoadingState(true);
    Root->SetReadingState(true);
    Root->ReadState(this);
    Root->SetReadingState(false);
  } catch (...) {
    // Nothing stays half loaded: flags come off, and a root we made goes.
    for (size_t I = LoadedMark; I < FLoaded->size(); ++I) {
      (*FLoaded)[I]->SetLoadingState(false);
      (*FLoaded)[I]->SetReadingState(false);
    }
    // Repeated for the root because it may have been in the global list before LoadedMark, where
    // the loop does not reach it.
    Root->SetLoadingState(false);
    Root->SetReadingState(false);
    // Must happen before a root made here is destroyed, or the shared list would keep pointers to
    // deleted components.
    FLoaded->resize(LoadedMark);
    FLoaded = nullptr;
    throw;
  }
  FLoaded = nullptr;
  if (!Global)
    for (TComponent* C : LocalLoaded) C->Loaded();
  // This root exists now, so references parked earlier that name something in it can be tried
  // again.
  GlobalFixupReferences();
  return Created ? Created.release() : Root;
}

// Reads a list of components, each with its own signature, into an existing owner and parent. One
// fixup queue serves the whole list, so they may refer to each other in any order.
void TReader::ReadComponents(TComponent* AOwner, TComponent* AParent, TReadComponentsProc Proc) {
  SetRoot(AOwner);
  FOwner = AOwner;
  FParent = AParent;
  std::vector<TComponent*> Loaded;
  std::vector<Fixup> Fixups;
  FLoaded = &Loaded;
  FFixups = &Fixups;
  try {
    while (!EndOfList()) {
      ReadSignature();
      TComponent* C = ReadComponent(nullptr);
      // Runs before references are set and before Loaded. C is null for a component whose loss
      // OnError accepted.
      if (C && Proc) Proc(C);
    }
    ReadListEnd();
    DoFixupReferences();
  } catch (...) {
    // Components already read are not deleted here; they just stop counting as being loaded.
    for (TComponent* C : Loaded) {
      C->SetLoadingState(false);
      C->SetReadingState(false);
    }
    FLoaded = nullptr;
    FFixups = nullptr;
    throw;
  }
  FLoaded = nullptr;
  FFixups = nullptr;
  // Comes after the fixups, so that Loaded sees the references in place.
  for (TComponent* C : Loaded) C->Loaded();
  GlobalFixupReferences();
}

}  // namespace vcl
