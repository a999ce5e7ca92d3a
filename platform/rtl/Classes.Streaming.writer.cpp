/*
 * Writes a component tree to a stream as tagged binary values, leaving out what equals the
 * ancestor's value or a default. WriteDescendent sets root and ancestor, writes the signature and
 * passes the root to WriteComponent, which finds the matching ancestor before it hands over to the
 * component. WriteData emits header, properties and children, the last through WriteComponent
 * again. The value writers end in Write, which buffers, so a caller has to call FlushBuffer to
 * learn of a failed write. FAncestor, FPropPath and the root fields are shared state that nested
 * calls change and put back.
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

VCL_CLASS(TWriter, TFiler)

TWriter::TWriter(TStream* Stream, Integer BufSize) : TFiler(Stream, BufSize) {}

TWriter::~TWriter() {
  try {
    // An exception leaving a destructor would end the program. After an explicit FlushBuffer the
    // buffer is empty and this call does nothing.
    FlushBuffer();
  } catch (...) {
    // Callers that need to know flush explicitly; a destructor cannot report.
  }
}

void TWriter::SetRoot(TComponent* Value) {
  FRoot = Value;
  FLookupRoot = Value;
}

// ---------------------------------------------------------------------------
// Raw bytes
// ---------------------------------------------------------------------------
void TWriter::FlushBuffer() {
  if (FBufPos == 0) return;
  Integer N = FBufPos;
  // Cleared before the write, so that if WriteBuffer throws, a later flush or the destructor does
  // not send the same bytes again.
  FBufPos = 0;
  FStream->WriteBuffer(FBuffer.data(), N);
}

void TWriter::Write(const void* Buf, Int64 Count) {
  if (Count <= 0) return;
  // Counts bytes accepted, whether buffered or already in the stream, so WriteData can measure the
  // output of a component across flushes.
  FTotal += Count;
  auto Cap = Int64(FBuffer.size());
  if (FBufPos + Count > Cap) {
    // Pending bytes go out first to keep the order. With a capacity of 4096 and 4000 bytes held,
    // 200 more cause a flush and are copied to the start of the buffer, while 5000 go straight to
    // the stream.
    FlushBuffer();
    if (Count >= Cap) {
      FStream->WriteBuffer(Buf, Count);
      return;
    }
  }
  std::memcpy(FBuffer.data() + FBufPos, Buf, size_t(Count));
  FBufPos += Integer(Count);
}

Int64 TWriter::Position() { return FStream->Position() + FBufPos; }

void TWriter::SetPosition(Int64 Value) {
  // Without the flush, buffered bytes would later land at the new position instead of the old one.
  FlushBuffer();
  FStream->SetPosition(Value);
}

namespace {
void PutLE(unsigned char* B, uint64_t V, int N) {
  for (int I = 0; I < N; ++I) B[I] = static_cast<unsigned char>(V >> (8 * I));
}
}  // namespace

// ---------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------
void TWriter::WriteValue(TValueType Value) {
  Byte B = Value;
  Write(&B, 1);
}

void TWriter::WriteSignature() { Write("TPF0", 4); }

void TWriter::WritePrefix(TFilerFlags Flags, Integer AChildPos) {
  // Without flags there is no prefix byte and the class name follows directly. Otherwise the high
  // nibble is 0xF, the low nibble holds the flags, and the position follows under ffChildPos.
  if (Flags.Empty()) return;
  Byte Prefix = Byte(0xF0 | (Flags.ToInt() & 0x0F));
  Write(&Prefix, 1);
  if (Flags.Contains(ffChildPos)) WriteInteger(AChildPos);
}

void TWriter::WriteStr(const String& Value) {
  // The length is stored in one byte. The limit also applies to full property paths, since
  // WritePropName comes through here.
  if (Value.size() > 255) throw EWriteError("Name too long to stream: " + Value.substr(0, 40) + "...");
  Byte Len = Byte(Value.size());
  Write(&Len, 1);
  Write(Value.data(), Int64(Value.size()));
}

void TWriter::WriteInteger(Int64 Value) {
  unsigned char B[9];
  // The narrowest tag that holds the value is chosen: 100 takes two bytes, but 200 exceeds the
  // signed byte range and takes three. PutLE keeps the low bytes of the two's complement form, so
  // -2 is stored as 0xFE.
  if (Value >= INT8_MIN && Value <= INT8_MAX) {
    B[0] = vaInt8;
    PutLE(B + 1, uint64_t(Value), 1);
    Write(B, 2);
  } else if (Value >= INT16_MIN && Value <= INT16_MAX) {
    B[0] = vaInt16;
    PutLE(B + 1, uint64_t(Value), 2);
    Write(B, 3);
  } else if (Value >= INT32_MIN && Value <= INT32_MAX) {
    B[0] = vaInt32;
    PutLE(B + 1, uint64_t(Value), 4);
    Write(B, 5);
  } else {
    B[0] = vaInt64;
    PutLE(B + 1, uint64_t(Value), 8);
    Write(B, 9);
  }
}

void TWriter::WriteBoolean(bool Value) { WriteValue(Value ? vaTrue : vaFalse); }

void TWriter::WriteChar(Char Value) {
  unsigned char B[3] = {vaString, 1, static_cast<unsigned char>(Value)};
  Write(B, 3);
}

void TWriter::WriteWideChar(WideChar Value) { WriteWideString(WideString(1, Value)); }

void TWriter::WriteFloat(Extended Value) {
  unsigned char B[11];
  B[0] = vaExtended;
  ExtendedToBytes(Value, B + 1);
  Write(B, 11);
}

void TWriter::WriteSingle(Single Value) {
  WriteValue(vaSingle);
  Write(&Value, 4);
}

void TWriter::WriteDouble(Double Value) {
  WriteValue(vaDouble);
  Write(&Value, 8);
}

void TWriter::WriteCurrency(Currency Value) {
  unsigned char B[9];
  B[0] = vaCurrency;
  PutLE(B + 1, uint64_t(Value.Value), 8);
  Write(B, 9);
}

void TWriter::WriteDate(TDateTime Value) {
  WriteValue(vaDate);
  Write(&Value, 8);
}

void TWriter::WriteString(const String& Value) {
  // Text outside ASCII takes the UTF-8 tag whatever its length. ASCII text has a one-byte length
  // up to 255 and a four-byte length beyond: 255 characters cost 257 bytes, 256 cost 261.
  if (!IsAscii(Value)) {
    WriteUTF8String(Value);
    return;
  }
  if (Value.size() <= 255) {
    WriteValue(vaString);
    WriteStr(Value);
    return;
  }
  if (Value.size() > UINT32_MAX) throw EWriteError("Stream write error");
  unsigned char B[5];
  B[0] = vaLString;
  PutLE(B + 1, Value.size(), 4);
  Write(B, 5);
  Write(Value.data(), Int64(Value.size()));
}

void TWriter::WriteUTF8String(const String& Value) {
  if (Value.size() > UINT32_MAX) throw EWriteError("Stream write error");
  unsigned char B[5];
  B[0] = vaUTF8String;
  PutLE(B + 1, Value.size(), 4);
  Write(B, 5);
  Write(Value.data(), Int64(Value.size()));
}

void TWriter::WriteWideString(const WideString& Value) {
  // The stored length counts 16-bit units, not bytes. Half the 32-bit range is the limit, so the
  // byte count fits 32 bits as well.
  if (Value.size() > UINT32_MAX / 2) throw EWriteError("Stream write error");
  unsigned char B[5];
  B[0] = vaWString;
  PutLE(B + 1, Value.size(), 4);
  Write(B, 5);
  String Bytes(Value.size() * 2, '\0');
  for (size_t I = 0; I < Value.size(); ++I) {
    Bytes[2 * I] = char(Value[I] & 0xFF);
    Bytes[2 * I + 1] = char(Value[I] >> 8);
  }
  Write(Bytes.data(), Int64(Bytes.size()));
}

void TWriter::WriteIdent(const String& Ident) {
  // These four words have value tags of their own and are written without text.
  if (SameIdent(Ident, "False")) WriteValue(vaFalse);
  else if (SameIdent(Ident, "True")) WriteValue(vaTrue);
  else if (SameIdent(Ident, "nil")) WriteValue(vaNil);
  else if (SameIdent(Ident, "Null")) WriteValue(vaNull);
  else {
    WriteValue(vaIdent);
    WriteStr(Ident);
  }
}

void TWriter::WriteVariant(const Variant& Value) {
  TVarType T = VarType(Value) & varTypeMask;
  // Arrays are refused before the switch, because the masked type in T no longer shows the array
  // flag.
  if (VarType(Value) & varArray) throw EWriteError("Invalid variant value to stream");
  switch (T) {
    case varEmpty: WriteValue(vaNil); break;
    case varNull: WriteValue(vaNull); break;
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
    case varInt64: WriteInteger(Value.AsInt64()); break;
    case varSingle: WriteSingle(Single(Value.AsDouble())); break;
    case varDouble: WriteFloat(Value.AsDouble()); break;
    case varCurrency: WriteCurrency(Value.AsCurrency()); break;
    case varDate: WriteDate(Value.AsDateTime()); break;
    case varBoolean: WriteBoolean(Value.AsBoolean()); break;
    case varString: case varUString: case varOleStr: WriteString(Value.AsString()); break;
    default: throw EWriteError("Invalid variant value to stream");
  }
}

void TWriter::WriteListBegin() { WriteValue(vaList); }
// The end marker is the same byte as a Null value. It closes property lists, child lists,
// collection items and collections.
void TWriter::WriteListEnd() { WriteValue(vaNull); }

void TWriter::WriteBinary(const TStreamProc& WriteData) {
  // The length precedes the data in the stream, so the callback writes to memory first.
  TMemoryStream Data;
  WriteData(&Data);
  if (Data.Size() > Int64(UINT32_MAX)) throw EWriteError("Stream write error");
  unsigned char B[5];
  B[0] = vaBinary;
  PutLE(B + 1, uint64_t(Data.Size()), 4);
  Write(B, 5);
  Write(Data.Memory(), Data.Size());
}

// ---------------------------------------------------------------------------
// Defined properties
// ---------------------------------------------------------------------------
void TWriter::WritePropName(const String& PropName) { WriteStr(FPropPath + PropName); }

void TWriter::DefineProperty(const String& Name, TReaderProc, TWriterProc WriteData, bool HasData) {
  // A name must be followed by a value, so without data the name is not written either.
  if (!HasData || !WriteData) return;
  WritePropName(Name);
  WriteData(this);
}

void TWriter::DefineBinaryProperty(const String& Name, TStreamProc, TStreamProc WriteData, bool HasData) {
  if (!HasData || !WriteData) return;
  WritePropName(Name);
  WriteBinary(WriteData);
}

// ---------------------------------------------------------------------------
// Properties
// ---------------------------------------------------------------------------
String TWriter::ComponentRefName(TComponent* C) const {
  // The lookup root's own components need just their name, and the root itself becomes Owner. A
  // component of another named owner becomes, for example, Form2.Table1. An empty result makes
  // WriteProperty leave the property out.
  if (C->Owner() && C->Owner() == FLookupRoot) return C->Name();
  if (C == FLookupRoot) return "Owner";
  if (C->Owner() && !C->Owner()->Name().empty() && !C->Name().empty())
    return C->Owner()->Name() + "." + C->Name();
  if (!C->Name().empty()) return C->Name() + ".Owner";
  return String();
}

String TWriter::MethodRefName(const TMethod& M) const {
  if (!M.Assigned()) return String();
  // A name carried by the method wins. Otherwise the code pointer is looked up in the class of the
  // lookup root, then of the root, provided the method is bound to that very object.
  if (!M.Name.empty()) return M.Name;
  for (TComponent* R : {FLookupRoot, FRoot})
    if (R && M.Data == static_cast<void*>(R))
      if (const TMethodEntry* E = R->ClassType()->FindMethodByCode(M.Code)) return E->Name;
  return String();
}

bool TWriter::CollectionsEqual(TCollection* A, TCollection* B) {
  if (!A || !B) return A == B;
  if (A->Count() != B->Count()) return false;
  // Both collections are streamed to memory and their bytes compared. Each side gets its own root,
  // so that references to matching components come out under the same names.
  auto Bytes = [&](TCollection* C, TComponent* Root) {
    TMemoryStream M;
    {
      TWriter W(&M, 1024);
      W.FRoot = Root;
      W.FLookupRoot = Root;
      W.WriteCollection(C);
      // Flushed explicitly, because the destructor would hide a failure and the comparison would
      // run on incomplete bytes.
      W.FlushBuffer();
    }
    return String(static_cast<const char*>(M.Memory()), size_t(M.Size()));
  };
  return Bytes(A, FLookupRoot) == Bytes(B, FRootAncestor ? FRootAncestor : FLookupRoot);
}

void TWriter::WriteStringsData(TStrings* Strings, TStrings* AncestorStrings) {
  // With an ancestor, lines are written when they differ, so a list that was emptied is stored as
  // an empty list. Without one, an empty list is left out.
  bool HasData = FAncestor ? !(AncestorStrings && Strings->Equals(AncestorStrings)) : Strings->Count() > 0;
  if (!HasData) return;
  WritePropName("Strings");
  WriteListBegin();
  for (Integer I = 0; I < Strings->Count(); ++I) WriteString(Strings->Strings(I));
  WriteListEnd();
}

void TWriter::WriteProperties(TPersistent* Instance) {
  for (PPropInfo P : Instance->ClassType()->AllProps())
    if (IsStoredProp(Instance, P)) WriteProperty(Instance, P);
  if (auto* S = dynamic_cast<TStrings*>(Instance)) WriteStringsData(S, dynamic_cast<TStrings*>(FAncestor));
  Instance->DefineProperties(this);
}

void TWriter::WriteProperty(TPersistent* Instance, PPropInfo P) {
  if (!P->IsReadable()) return;
  TTypeKind Kind = P->Kind();
  // Values that could not be read back are not written, except objects,
  // whose contents are read through the getter.
  if (Kind != tkClass && !P->IsWritable()) return;
  TPersistent* Anc = FAncestor;
  // The ancestor's value can be read through P if the ancestor descends from the class that
  // declares P or, where no owner is recorded, has exactly the same class. Otherwise a default
  // decides.
  bool AncValid = Anc && (P->Owner ? Anc->InheritsFrom(P->Owner) : Anc->ClassType() == Instance->ClassType());
  PTypeInfo T = P->PropType;

  switch (Kind) {
    case tkInteger: case tkChar: case tkEnumeration: case tkSet: case tkWChar: case tkInt64: {
      Int64 V = GetOrdProp(Instance, P);
      if (AncValid ? V == GetOrdProp(Anc, P) : IsDefaultPropValue(Instance, P)) return;
      WritePropName(P->Name);
      switch (Kind) {
        case tkInteger: {
          String Ident;
          TIntToIdent Map = FindIntToIdent(T);
          // Unsigned values up to 4294967295 reach the map as the signed number with the same
          // bits. Values beyond 32 bits bypass it, as the cast would cut them.
          if (Map && V >= INT32_MIN && V <= UINT32_MAX && Map(Integer(uint32_t(V)), Ident)) {
            WriteIdent(Ident);
          } else if (T && T->OrdType == otULong) {
            // 4294967295, for example, turns into -1, which WriteInteger stores in two bytes.
            WriteInteger(int32_t(uint32_t(V)));  // the bit pattern, as readers of the format expect
          } else {
            WriteInteger(V);
          }
          break;
        }
        case tkChar: WriteChar(Char(V)); break;
        case tkWChar: WriteWideChar(WideChar(V)); break;
        case tkEnumeration:
          if (IsBooleanType(T)) {
            WriteBoolean(V != 0);
          } else {
            String Name = GetEnumName(T, Integer(V));
            if (Name.empty()) WriteInteger(V);
            else WriteIdent(Name);
          }
          break;
        case tkSet: {
          WriteValue(vaSet);
          PTypeInfo Comp = T ? T->CompType : nullptr;
          // A set bit is written as the name of its ordinal, so V = 5 gives elements 0 and 2.
          // Without a component type the numbers are written as text.
          for (int I = 0; I < 64; ++I)
            if (uint64_t(V) & (uint64_t(1) << I)) {
              String Name = Comp ? GetEnumName(Comp, I) : std::to_string(I);
              if (!Name.empty()) WriteStr(Name);
            }
          // A zero-length name ends the set, which is why empty names are skipped in the loop.
          WriteStr(String());
          break;
        }
        default: WriteInteger(V); break;
      }
      return;
    }
    case tkFloat: {
      Extended V = GetFloatProp(Instance, P);
      // Zero counts as the default when there is no ancestor. A NaN compares unequal to everything
      // and is therefore written.
      if (AncValid ? V == GetFloatProp(Anc, P) : V == 0) return;
      WritePropName(P->Name);
      // Dates are tested first, because the other tests look at the storage format and would give
      // a date an ordinary number tag.
      if (IsDateType(T)) WriteDate(TDateTime(V));
      else if (T && T->FloatType == ftSingle) WriteSingle(Single(V));
      else if (T && T->FloatType == ftCurr) WriteCurrency(Currency(double(V)));
      else WriteFloat(V);
      return;
    }
    case tkString: case tkLString: case tkWString: case tkUString: {
      String V = GetStrProp(Instance, P);
      if (AncValid ? V == GetStrProp(Anc, P) : V.empty()) return;
      WritePropName(P->Name);
      WriteString(V);
      return;
    }
    case tkVariant: {
      Variant V = GetVariantProp(Instance, P);
      if (AncValid) {
        Variant A = GetVariantProp(Anc, P);
        // The types must match too, so a change from the integer 1 to the text 1 is written.
        if (VarType(A) == VarType(V) && (VarIsEmpty(V) || VarIsNull(V) || VarSameValue(A, V))) return;
      } else if (VarIsEmpty(V)) {
        return;
      }
      WritePropName(P->Name);
      WriteVariant(V);
      return;
    }
    case tkMethod: {
      TMethod M = GetMethodProp(Instance, P);
      String Name = MethodRefName(M);
      if (AncValid) {
        TMethod A = GetMethodProp(Anc, P);
        if (M.Assigned() == A.Assigned() && SameIdent(Name, MethodRefName(A))) return;
      } else if (!M.Assigned()) {
        return;
      }
      // No handler at this point means the ancestor has one, and nil records its removal.
      if (!M.Assigned()) {
        WritePropName(P->Name);
        WriteValue(vaNil);
        return;
      }
      // A handler that is not a named method (a lambda set in code) cannot
      // be bound again by name; the code that set it sets it again.
      if (Name.empty()) return;
      WritePropName(P->Name);
      WriteIdent(Name);
      return;
    }
    case tkClass: {
      TObject* Obj = GetObjectProp(Instance, P);
      TObject* AncObj = AncValid ? GetObjectProp(Anc, P) : nullptr;
      auto* Comp = dynamic_cast<TComponent*>(Obj);
      // Of a referenced component just the name is stored. One marked csSubComponent has its
      // contents written like any other persistent object.
      bool IsReference = Comp && !Comp->ComponentStyle().Contains(csSubComponent);
      if (IsReference || (!Obj && (!AncObj || dynamic_cast<TComponent*>(AncObj)))) {
        if (!P->IsWritable()) return;
        auto* AncComp = dynamic_cast<TComponent*>(AncObj);
        if (AncValid) {
          if (!Comp && !AncComp) return;
          // Names are compared, not pointers: instance and ancestor usually refer to their own
          // copies of a component, whose addresses differ although nothing was changed.
          if (Comp && AncComp && SameIdent(Comp->Name(), AncComp->Name())) return;
        } else if (!Comp) {
          return;
        }
        if (!Comp) {
          WritePropName(P->Name);
          WriteValue(vaNil);
          return;
        }
        String Name = ComponentRefName(Comp);
        if (Name.empty()) return;
        WritePropName(P->Name);
        WriteIdent(Name);
        return;
      }
      if (!Obj) {
        if (AncObj && P->IsWritable()) {
          WritePropName(P->Name);
          WriteValue(vaNil);
        }
        return;
      }
      if (auto* Coll = dynamic_cast<TCollection*>(Obj)) {
        // A collection is written whole or not at all. Changes to single items are not tracked.
        if (AncValid && CollectionsEqual(Coll, dynamic_cast<TCollection*>(AncObj))) return;
        WritePropName(P->Name);
        WriteCollection(Coll);
        return;
      }
      auto* Sub = dynamic_cast<TPersistent*>(Obj);
      if (!Sub) return;
      String OldPath = FPropPath;
      TPersistent* OldAncestor = FAncestor;
      // Nested properties are not bracketed. They follow in the same list under the longer path,
      // while FAncestor moves down to the matching object.
      FPropPath += P->Name + ".";
      FAncestor = AncValid ? dynamic_cast<TPersistent*>(AncObj) : nullptr;
      // Objects of unrelated classes cannot be compared property by property, so the nested object
      // is then written against the defaults.
      if (FAncestor && !FAncestor->InheritsFrom(Sub->ClassType()) && !Sub->InheritsFrom(FAncestor->ClassType()))
        FAncestor = nullptr;
      try {
        if (Comp) Comp->SetWritingState(true);
        WriteProperties(Sub);
        if (Comp) Comp->SetWritingState(false);
      } catch (...) {
        if (Comp) Comp->SetWritingState(false);
        FPropPath = OldPath;
        FAncestor = OldAncestor;
        throw;
      }
      FPropPath = OldPath;
      FAncestor = OldAncestor;
      return;
    }
    default: return;
  }
}

void TWriter::WriteCollection(TCollection* Value) {
  WriteValue(vaCollection);
  if (Value) {
    // The path is cleared for the items, because names inside an item start at the item and not at
    // the collection's owner.
    String OldPath = FPropPath;
    TPersistent* OldAncestor = FAncestor;
    // Readers recreate items from scratch, so each is written in full.
    FPropPath.clear();
    FAncestor = nullptr;
    try {
      for (Integer I = 0; I < Value->Count(); ++I) {
        WriteListBegin();
        WriteProperties(Value->Items(I));
        WriteListEnd();
      }
    } catch (...) {
      FPropPath = OldPath;
      FAncestor = OldAncestor;
      throw;
    }
    FPropPath = OldPath;
    FAncestor = OldAncestor;
  }
  WriteListEnd();
}

// ---------------------------------------------------------------------------
// Components
// ---------------------------------------------------------------------------
void TWriter::WriteData(TComponent* Instance) {
  String ClassName = Instance->ClassName();
  String Name = Instance->Name();
  // Room for the header and two list ends, so that an inherited component
  // without changes can still be taken back out of the buffer below.
  Integer Needed = Integer(ClassName.size() + Name.size()) + 16;
  if (Integer(FBuffer.size()) - FBufPos < Needed) FlushBuffer();
  Integer StartBufPos = FBufPos;
  Int64 StartTotal = FTotal;

  auto* AncComp = dynamic_cast<TComponent*>(FAncestor);
  TFilerFlags Flags;
  // An inline component is flagged inherited if it has an ancestor, is marked csAncestor and the
  // parent's ancestor children are being tracked. Otherwise it is flagged inline.
  if (Instance->ComponentState().Contains(csInline)) {
    if (AncComp && Instance->ComponentState().Contains(csAncestor) && FAncestorList) Flags.Include(ffInherited);
    else Flags.Include(ffInline);
  } else if (AncComp) {
    Flags.Include(ffInherited);
  }
  // A position is stored for a child that breaks the ancestor's order. With ancestor children A, B
  // and the order A, New, B, New gets position 1, and B still matches the next list entry. Past
  // the end of the list no position is needed.
  if (FAncestorList && FAncestorPos < Integer(FAncestorList->size()) &&
      (!AncComp || (*FAncestorList)[size_t(FAncestorPos)] != AncComp))
    Flags.Include(ffChildPos);
  WritePrefix(Flags, FChildPos);
  WriteStr(ClassName);
  WriteStr(Name);
  Int64 PropertiesTotal = FTotal;
  if (FAncestorList && FAncestorPos < Integer(FAncestorList->size())) {
    if (AncComp) ++FAncestorPos;
    ++FChildPos;
  }
  WriteProperties(Instance);
  WriteListEnd();

  // Puts the fields back on normal exit and on exceptions. The values are taken after the
  // positions have advanced, so the next sibling continues from there.
  struct TSaved {
    TWriter* W;
    std::vector<TComponent*>* List;
    Integer Pos, ChildPos;
    TComponent *Root, *LookupRoot, *RootAncestor;
    ~TSaved() {
      W->FAncestorList = List;
      W->FAncestorPos = Pos;
      W->FChildPos = ChildPos;
      W->FRoot = Root;
      W->FLookupRoot = LookupRoot;
      W->FRootAncestor = RootAncestor;
    }
  } Saved{this, FAncestorList, FAncestorPos, FChildPos, FRoot, FLookupRoot, FRootAncestor};
  std::vector<TComponent*> AncestorChildren;
  FAncestorList = nullptr;
  FAncestorPos = 0;
  FChildPos = 0;
  if (!FIgnoreChildren) {
    if (AncComp) {
      if (AncComp->ComponentState().Contains(csInline)) FRootAncestor = AncComp;
      AncComp->GetChildren([&](TComponent* C) { AncestorChildren.push_back(C); }, FRootAncestor);
      FAncestorList = &AncestorChildren;
    }
    if (Instance->ComponentState().Contains(csInline)) {
      // Children of an inline component are looked up relative to it, so references between them
      // need just a bare name.
      FRoot = Instance;
      FLookupRoot = Instance;
    }
    Instance->GetChildren([this](TComponent* C) { WriteComponent(C); }, FRoot);
  }
  WriteListEnd();

  // An inherited component that changes nothing is left out entirely.
  if (Instance != Saved.Root && Flags == TFilerFlags{ffInherited} && FTotal == PropertiesTotal + 2) {
    FBufPos = StartBufPos;
    FTotal = StartTotal;
  }
}

void TWriter::WriteComponent(TComponent* Component) {
  TPersistent* OldAncestor = FAncestor;
  TComponent* OldRootAncestor = FRootAncestor;
  struct TRestore {
    TWriter* W;
    TComponent* C;
    TPersistent* Ancestor;
    TComponent* RootAncestor;
    ~TRestore() {
      C->SetWritingState(false);
      W->FAncestor = Ancestor;
      W->FRootAncestor = RootAncestor;
    }
  } Restore{this, Component, OldAncestor, OldRootAncestor};
  Component->SetWritingState(true);
  // Below a parent with an ancestor, the counterpart is searched by name, and no match means a new
  // component. Without a list the current FAncestor stands, which is how the root keeps the one
  // from WriteDescendent.
  if (FAncestorList) {
    FAncestor = nullptr;
    for (TComponent* A : *FAncestorList)
      if (SameIdent(A->Name(), Component->Name())) {
        FAncestor = A;
        break;
      }
  }
  // The handler can replace the match or supply a missing one. The type test makes the static_cast
  // below valid.
  if (OnFindAncestor && (!FAncestor || dynamic_cast<TComponent*>(FAncestor))) {
    auto* A = static_cast<TComponent*>(FAncestor);
    TComponent* RA = FRootAncestor;
    OnFindAncestor(this, Component, Component->Name(), A, RA);
    FAncestor = A;
    FRootAncestor = RA;
  }
  Component->WriteState(this);
}

void TWriter::WriteDescendent(TComponent* Root, TComponent* AAncestor) {
  FRootAncestor = AAncestor;
  FAncestor = AAncestor;
  SetRoot(Root);
  WriteSignature();
  WriteComponent(Root);
  // Flushing here lets a failed write reach the caller instead of being swallowed by the
  // destructor.
  FlushBuffer();
}

void TWriter::WriteRootComponent(TComponent* Root) { WriteDescendent(Root, nullptr); }

}  // namespace vcl
