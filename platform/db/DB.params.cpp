// Query and procedure parameters.
#include <cstring>

#include "DB.internal.h"

namespace vcl {

using dbi::SameName;

// ---------------------------------------------------------------------------
// TParam
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TParam, TCollectionItem, &DefaultFactory<TParam>, {
  Published<TParam>(Rec)
      .Prop("DataType", &TParam::GetDataType, &TParam::SetDataType)
      .Default(ftUnknown)
      .Prop("Name", &TParam::GetName, &TParam::SetName)
      .Prop("NumericScale", &TParam::GetNumericScale, &TParam::SetNumericScale)
      .Default(0)
      .Prop("ParamType", &TParam::GetParamType, &TParam::SetParamType)
      .Default(ptUnknown)
      .Prop("Precision", &TParam::GetPrecision, &TParam::SetPrecision)
      .Default(0)
      .Prop("Size", &TParam::GetSize, &TParam::SetSize)
      .Default(0)
      .Prop("Value", &TParam::GetAsVariant, &TParam::SetAsVariant);
})

TParam::TParam(TCollection* ACollection) : TCollectionItem(ACollection) {}

TParam::TParam(TParams* AParams, TParamType AParamType) : TCollectionItem(AParams), FParamType(AParamType) {}

// Gives null when the item is in no collection, or in one that is not a TParams.
TParams* TParam::ParamsOwner() const { return dynamic_cast<TParams*>(Collection()); }

// The published DataType leaves out its default ftUnknown, but a value read
// back into an untyped parameter gives it the value's type. So an untyped
// parameter that holds a value also writes "DataType = ftUnknown" after its
// Value: reading it (through the published property) takes the type back.
void TParam::DefineProperties(TFiler* Filer) {
  TCollectionItem::DefineProperties(Filer);
  Filer->DefineProperty(
      "DataType",
      [this](TReader* R) {
        // GetEnumValue gives a negative number for an unknown name; the type is then left as it
        // is.
        const Integer T = GetEnumValue(TypeInfo<TFieldType>(), R->ReadIdent());
        if (T >= 0) SetDataType(TFieldType(T));
      },
      [](TWriter* W) { W->WriteIdent(GetEnumName(TypeInfo<TFieldType>(), ftUnknown)); },
      FDataType == ftUnknown && !VarIsClear(FData) && !VarIsNull(FData));
}

String TParam::GetDisplayName() const { return FName.empty() ? TCollectionItem::GetDisplayName() : FName; }

// Picks the copy by the runtime type of Source: another parameter, a field, or a string list,
// whose whole text becomes a memo value. Anything else goes to the base class.
void TParam::Assign(TPersistent* Source) {
  if (auto* P = dynamic_cast<TParam*>(Source)) {
    FDataType = P->FDataType;
    FData = P->FData;
    FNull = P->FNull;
    FBound = P->FBound;
    FName = P->FName;
    // A param type already set here is kept; only ptUnknown is replaced by the source's.
    if (FParamType == ptUnknown) FParamType = P->FParamType;
    FSize = P->FSize;
    FPrecision = P->FPrecision;
    FNumericScale = P->FNumericScale;
    FNativeStr = P->FNativeStr;
    return;
  }
  if (auto* F = dynamic_cast<TField*>(Source)) {
    AssignField(F);
    return;
  }
  if (auto* S = dynamic_cast<TStrings*>(Source)) {
    SetAsMemo(S->GetTextStr());
    return;
  }
  TCollectionItem::Assign(Source);
}

// Takes value, type and size through AssignFieldValue and then the field's name, so the parameter
// is renamed. A null field changes nothing.
void TParam::AssignField(TField* Field) {
  if (!Field) return;
  AssignFieldValue(Field, Field->GetAsVariant());
  FName = Field->FieldName();
}

void TParam::AssignFieldValue(TField* Field, const Variant& Value) {
  if (!Field) return;
  TFieldType T = Field->DataType();
  // The static_cast relies on every ftString field being a TStringField. An ftAutoInc field
  // becomes a plain ftInteger parameter.
  if (T == ftString && static_cast<TStringField*>(Field)->FixedChar()) T = ftFixedChar;
  else if (T == ftAutoInc) T = ftInteger;
  // The type is set before the value, so that SetAsVariant keeps the field's type and does not
  // derive one from the variant.
  FDataType = T;
  FSize = Field->Size();
  if (VarIsNull(Value) || VarIsEmpty(Value)) Clear();
  else SetAsVariant(Value);
  // Needed for the null case: Clear does not touch FBound, and a null taken from a field still
  // counts as bound.
  FBound = true;
}

// Drops only the value. Type, name and bound state stay, so a typed parameter can pass a null of
// its type.
void TParam::Clear() {
  FNull = true;
  FData = Unassigned();
}

// Keeps three states apart: an unassigned variant is null and unbound, a Null variant is null but
// bound, and anything else is bound with a value.
void TParam::SetAsVariant(const Variant& Value) {
  FBound = !VarIsClear(Value);
  FNull = VarIsClear(Value) || VarIsNull(Value);
  // Only an untyped parameter takes its type from the value, so the first value that maps to a
  // type fixes it. After an integer has made it ftInteger, a later string is stored but the type
  // stays ftInteger.
  if (FDataType == ftUnknown) {
    switch (VarType(Value) & varTypeMask) {
      case varSmallint: case varShortInt: case varByte: FDataType = ftSmallint; break;
      case varWord: case varInteger: FDataType = ftInteger; break;
      case varCurrency: FDataType = ftBCD; break;
      // varLongWord maps to ftFloat because its upper half, such as 4000000000, does not fit a
      // signed 32-bit integer.
      case varLongWord: case varSingle: case varDouble: FDataType = ftFloat; break;
      case varDate: FDataType = ftDateTime; break;
      case varBoolean: FDataType = ftBoolean; break;
      case varString: case varUString: case varOleStr: FDataType = ftString; break;
      case varInt64: FDataType = ftLargeint; break;
      default: break;
    }
  }
  FData = Value;
}

// Setting the type first makes SetAsVariant skip its type detection, unless Type is ftUnknown. The
// value is stored as given: SetAsWord, for example, keeps an Integer variant under ftWord.
void TParam::SetTypedValue(TFieldType Type, const Variant& Value) {
  FDataType = Type;
  SetAsVariant(Value);
}

// Changes the type and, if a value is held, converts it to the matching variant type. A null
// parameter only changes its type.
void TParam::SetDataType(TFieldType Value) {
  if (FDataType == Value) return;
  FDataType = Value;
  if (IsNull()) return;
  TVarType VT = FieldTypeVarMap[Value];
  // These entries name no single scalar type to convert to, so the value is left alone under the
  // new type.
  if (VT == varEmpty || (VT & varArray) || VT == varVariant || VT == varUnknown || VT == varDispatch) return;
  try {
    // FData is assigned only after VarAsType returns, so a failed conversion leaves the old value
    // whole while the new type stays in force.
    FData = VarAsType(FData, VT);
  } catch (EVariantError&) {
    // a value the new type cannot hold stays as it is
  }
}

// Unlike SetAsString this does not force ftString: a parameter that already has a type keeps it.
void TParam::SetText(const String& Value) { SetAsVariant(Value); }

bool TParam::GetAsBoolean() const { return IsNull() ? false : FData.AsBoolean(); }
void TParam::SetAsBoolean(bool Value) { SetTypedValue(ftBoolean, Value); }
Currency TParam::GetAsCurrency() const { return IsNull() ? Currency() : FData.AsCurrency(); }
void TParam::SetAsCurrency(Currency Value) { SetTypedValue(ftCurrency, Value); }
TBcd TParam::GetAsBCD() const { return IsNull() ? NullBcd : CurrencyToBcd(FData.AsCurrency()); }
// BCD values are held as Currency, which has four decimal places, and GetAsBCD goes back the same
// way.
void TParam::SetAsBCD(const TBcd& Value) { SetTypedValue(ftBCD, BcdToCurrency(Value)); }
TDateTime TParam::GetAsDateTime() const { return IsNull() ? 0 : VarToDateTime(FData); }
void TParam::SetAsDateTime(TDateTime Value) { SetTypedValue(ftDateTime, VarFromDateTime(Value)); }
void TParam::SetAsDate(TDateTime Value) { SetTypedValue(ftDate, VarFromDateTime(Value)); }
void TParam::SetAsTime(TDateTime Value) { SetTypedValue(ftTime, VarFromDateTime(Value)); }
Double TParam::GetAsFloat() const { return IsNull() ? 0 : FData.AsDouble(); }
void TParam::SetAsFloat(Double Value) { SetTypedValue(ftFloat, Value); }
Integer TParam::GetAsInteger() const { return IsNull() ? 0 : FData.AsInteger(); }
void TParam::SetAsInteger(Integer Value) { SetTypedValue(ftInteger, Value); }
void TParam::SetAsSmallInt(Integer Value) { SetTypedValue(ftSmallint, Value); }
void TParam::SetAsWord(Integer Value) { SetTypedValue(ftWord, Value); }
Int64 TParam::GetAsLargeInt() const { return IsNull() ? 0 : FData.AsInt64(); }
void TParam::SetAsLargeInt(Int64 Value) { SetTypedValue(ftLargeint, static_cast<long long>(Value)); }
void TParam::SetAsString(const String& Value) { SetTypedValue(ftString, Value); }
void TParam::SetAsMemo(const String& Value) { SetTypedValue(ftMemo, Value); }
void TParam::SetAsBlob(const String& Value) { SetTypedValue(ftBlob, Value); }

String TParam::GetAsString() const {
  if (IsNull()) return String();
  // Booleans use the fixed texts STextTrue and STextFalse instead of whatever VarToStr would give.
  if (FDataType == ftBoolean) return FData.AsBoolean() ? STextTrue : STextFalse;
  return VarToStr(FData);
}

// Gives the number of bytes GetData writes, so the cases of both must change together. For "abc"
// that is 4 as ftString (terminator), 8 as ftWideString (two-byte count and three two-byte
// characters) and 5 as ftVarBytes (two-byte count).
Integer TParam::GetDataSize() const {
  switch (FDataType) {
    case ftUnknown: DatabaseErrorFmt(SFieldValueError, {GetDisplayName()});
    case ftString: case ftFixedChar: case ftGuid: return Integer(GetAsString().size()) + 1;
    case ftWideString: case ftFixedWideChar: return Integer(dbi::Utf8ToWide(GetAsString()).size()) * 2 + 2;
    case ftSmallint: case ftWord: case ftBoolean: return 2;
    case ftInteger: case ftAutoInc: case ftDate: case ftTime: return 4;
    case ftFloat: case ftCurrency: case ftDateTime: case ftLargeint: return 8;
    case ftBCD: case ftFMTBcd: return Integer(sizeof(TBcd));
    case ftTimeStamp: return Integer(sizeof(TSQLTimeStamp));
    case ftVarBytes: return Integer(GetAsString().size()) + 2;
    default: return Integer(GetAsString().size());
  }
}

// Writes the value in its native layout. There is no length check here, so the caller must supply
// at least GetDataSize bytes.
void TParam::GetData(void* Buffer) const {
  // Copying with memcpy means Buffer need not be aligned for the value's type.
  auto Put = [Buffer](const auto& V) { std::memcpy(Buffer, &V, sizeof V); };
  switch (FDataType) {
    case ftUnknown: DatabaseErrorFmt(SFieldValueError, {GetDisplayName()});
    case ftString: case ftFixedChar: case ftGuid: {
      String S = GetAsString();
      std::memcpy(Buffer, S.c_str(), S.size() + 1);
      break;
    }
    case ftWideString: case ftFixedWideChar: {
      WideString W = dbi::Utf8ToWide(GetAsString());
      // The prefix counts bytes, not characters: "abc" writes 6 and then six bytes of text.
      Word Bytes = Word(W.size() * 2);
      std::memcpy(Buffer, &Bytes, 2);
      std::memcpy(static_cast<Byte*>(Buffer) + 2, W.data(), Bytes);
      break;
    }
    case ftSmallint: Put(SmallInt(GetAsInteger())); break;
    case ftWord: Put(Word(GetAsInteger())); break;
    // True is written as a two-byte -1; SetData takes any non-zero value as true.
    case ftBoolean: Put(SmallInt(GetAsBoolean() ? -1 : 0)); break;
    case ftInteger: case ftAutoInc: Put(GetAsInteger()); break;
    case ftLargeint: Put(GetAsLargeInt()); break;
    case ftFloat: case ftCurrency: Put(GetAsFloat()); break;
    case ftBCD: case ftFMTBcd: Put(GetAsBCD()); break;
    case ftDate: case ftTime: case ftDateTime: dbi::DateTimeToNative(FDataType, GetAsDateTime(), Buffer); break;
    case ftTimeStamp: Put(DateTimeToSQLTimeStamp(GetAsDateTime())); break;
    case ftVarBytes: {
      String S = GetAsString();
      Word Len = Word(S.size());
      std::memcpy(Buffer, &Len, 2);
      std::memcpy(static_cast<Byte*>(Buffer) + 2, S.data(), Len);
      break;
    }
    default: {
      // Other types are written as bare bytes with neither length nor terminator, so the reader
      // must get the length from GetDataSize.
      String S = GetAsString();
      std::memcpy(Buffer, S.data(), S.size());
      break;
    }
  }
}

// Reads a native value back by the current type, which must be set beforehand. It stores through
// SetAsVariant because the typed setters would change FDataType, for example from ftAutoInc to
// ftInteger. Types without a case, such as ftWideString and ftVarBytes, end in the error.
void TParam::SetData(const void* Buffer) {
  // The argument only tells the lambda which type to read; its value is overwritten.
  auto Get = [Buffer](auto V) {
    std::memcpy(&V, Buffer, sizeof V);
    return V;
  };
  switch (FDataType) {
    case ftUnknown: DatabaseErrorFmt(SFieldValueError, {GetDisplayName()});
    // Text is read up to its terminating zero, so the buffer must contain one.
    case ftString: case ftFixedChar: case ftGuid: SetAsVariant(String(static_cast<const char*>(Buffer))); break;
    case ftSmallint: SetAsVariant(Integer(Get(SmallInt(0)))); break;
    case ftWord: SetAsVariant(Integer(Get(Word(0)))); break;
    case ftBoolean: SetAsVariant(Get(SmallInt(0)) != 0); break;
    case ftInteger: case ftAutoInc: SetAsVariant(Get(Integer(0))); break;
    case ftLargeint: SetAsVariant(static_cast<long long>(Get(Int64(0)))); break;
    case ftFloat: case ftCurrency: SetAsVariant(Get(Double(0))); break;
    case ftBCD: case ftFMTBcd: SetAsVariant(BcdToCurrency(Get(TBcd()))); break;
    case ftDate: case ftTime: case ftDateTime:
      SetAsVariant(VarFromDateTime(dbi::NativeToDateTime(FDataType, Buffer)));
      break;
    case ftTimeStamp: SetAsVariant(VarFromDateTime(SQLTimeStampToDateTime(Get(TSQLTimeStamp())))); break;
    default: DatabaseErrorFmt(SFieldValueError, {GetDisplayName()});
  }
}

void TParam::SetBlobData(const void* Buffer, Integer Size) {
  // The explicit length keeps zero bytes inside the data. A negative Size counts as 0 and gives an
  // empty value, which is not the same as null.
  SetAsBlob(String(static_cast<const char*>(Buffer), size_t(Size < 0 ? 0 : Size)));
}

void TParam::LoadFromStream(TStream* Stream, TBlobType BlobType) {
  String S;
  // Reads from the current position to the end, not from the start. With nothing left, the
  // parameter gets an empty string and not a null.
  Int64 Size = Stream->Size() - Stream->Position();
  if (Size > 0) {
    S.resize(size_t(Size));
    Stream->ReadBuffer(S.data(), Size);
  }
  SetTypedValue(BlobType, S);
}

void TParam::LoadFromFile(const String& FileName, TBlobType BlobType) {
  // Others may read the file meanwhile but not write to it; it is closed when F goes out of scope.
  TFileStream F(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&F, BlobType);
}

// ---------------------------------------------------------------------------
// TParams
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TParams, TCollection, nullptr, (void)0)

TParams::TParams(TPersistent* Owner) : TCollection(TParam::StaticClass()), FOwner(Owner) {}

void TParams::AddParam(TParam* Value) { Value->SetCollection(this); }

// Detaches the parameter without deleting it, so the caller has to look after it from here on.
void TParams::RemoveParam(TParam* Value) { Value->SetCollection(nullptr); }

TParam* TParams::CreateParam(TFieldType FldType, const String& ParamName, TParamType ParamType) {
  // The cast holds because the constructor gives TParam as the collection's item class. Names are
  // not checked for duplicates.
  auto* P = static_cast<TParam*>(Add());
  P->SetName(ParamName);
  P->SetDataType(FldType);
  P->SetParamType(ParamType);
  return P;
}

// Matches by name, not position. Parameters here without a namesake in Value stay unchanged, and
// source entries without one here are skipped.
void TParams::AssignValues(TParams* Value) {
  if (!Value) AssignError(nullptr);  // no list to take values from
  for (Integer I = 0; I < Value->Count(); ++I)
    if (TParam* P = FindParam(Value->GetItem(I)->Name())) P->Assign(Value->GetItem(I));
}

// With duplicate names the first one in the list is found, which also holds for ParamByName and
// AssignValues.
TParam* TParams::FindParam(const String& Value) const {
  for (Integer I = 0; I < Count(); ++I)
    if (SameName(GetItem(I)->GetName(), Value)) return GetItem(I);
  return nullptr;
}

TParam* TParams::ParamByName(const String& Value) const {
  TParam* P = FindParam(Value);
  // The owner is passed along for the error only if it is a component; otherwise the cast gives
  // null.
  if (!P) DatabaseErrorFmt(SParameterNotFound, {Value}, dynamic_cast<TComponent*>(FOwner));
  return P;
}

// Splits a list of names at semicolons and appends to List without clearing it. Pos is 1-based and
// moved on by ExtractFieldName: for "A;B" it goes 1, 3, 4 and the loop ends past length 3.
void TParams::GetParamList(std::vector<TParam*>& List, const String& ParamNames) const {
  Integer Pos = 1;
  while (Pos <= Length(ParamNames)) List.push_back(ParamByName(ExtractFieldName(ParamNames, Pos)));
}

// Compares position by position, so the same parameters in another order are not equal. Size,
// precision and scale play no part.
bool TParams::IsEqual(TParams* Value) const {
  if (!Value || Value->Count() != Count()) return false;
  for (Integer I = 0; I < Count(); ++I) {
    TParam* A = GetItem(I);
    TParam* B = Value->GetItem(I);
    if (A->Name() != B->Name() || A->DataType() != B->DataType() || A->ParamType() != B->ParamType() ||
        A->Bound() != B->Bound() || A->IsNull() != B->IsNull())
      return false;
    // The null flags matched above, so B holds a value too when A does.
    if (!A->IsNull() && VarCompareValue(A->Value(), B->Value()) != vrEqual) return false;
  }
  return true;
}

static bool IsNameChar(unsigned char C) {
  // Bytes from 0x80 up count as name characters, which keeps UTF-8 names whole. The parameter is
  // unsigned because a signed char would be negative there and fail the test.
  return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_' || C >= 0x80;
}

// Returns the SQL with each :name replaced by '?'. "a = :X and b = ':Y'" becomes "a = ? and b =
// ':Y'" and, with DoCreate, adds X. Parameters already in the list are not removed.
String TParams::ParseSQL(const String& SQL, bool DoCreate) {
  String Result;
  Result.reserve(SQL.size());
  char Quote = 0;
  size_t I = 0, N = SQL.size();
  while (I < N) {
    char C = SQL[I];
    // Quoted text is copied unchanged up to the matching quote. A doubled quote, as in 'it''s',
    // closes and at once reopens the literal, so it needs no case of its own.
    if (Quote) {
      Result += C;
      if (C == Quote) Quote = 0;
      ++I;
      continue;
    }
    if (C == '\'' || C == '"') {
      Quote = C;
      Result += C;
      ++I;
      continue;
    }
    // Both colons are consumed together; otherwise the second one in a cast such as x::int would
    // start a parameter named int.
    if (C == ':' && I + 1 < N && SQL[I + 1] == ':') {
      Result += "::";
      I += 2;
      continue;
    }
    if (C == ':' && I + 1 < N && (IsNameChar(static_cast<unsigned char>(SQL[I + 1])) || SQL[I + 1] == '"')) {
      String Name;
      size_t J = I + 1;
      if (SQL[J] == '"') {
        size_t End = SQL.find('"', J + 1);
        // Without a closing quote the name runs to the end of the SQL.
        if (End == String::npos) End = N;
        Name = SQL.substr(J + 1, End - J - 1);
        // Goes on after the closing quote: for :"a b" with the colon at 0, End is 5, the name is
        // the 3 characters from 2, and J becomes 6.
        J = End < N ? End + 1 : N;
      } else {
        while (J < N && IsNameChar(static_cast<unsigned char>(SQL[J]))) ++J;
        Name = SQL.substr(I + 1, J - I - 1);
      }
      // A name used twice gets two entries, so the order of the new parameters follows that of the
      // '?' marks.
      if (DoCreate) CreateParam(ftUnknown, Name, ptUnknown);
      Result += '?';
      I = J;
      continue;
    }
    Result += C;
    ++I;
  }
  return Result;
}

Variant TParams::GetParamValues(const String& ParamName) const {
  // The semicolon alone decides the form of the result: "A" gives the plain value, while "A;"
  // gives an array with one element.
  if (ParamName.find(';') == String::npos) return ParamByName(ParamName)->Value();
  std::vector<TParam*> List;
  GetParamList(List, ParamName);
  Variant Result = VarArrayCreate({0, Integer(List.size()) - 1}, varVariant);
  for (size_t I = 0; I < List.size(); ++I) Result.PutElement({Integer(I)}, List[I]->Value());
  return Result;
}

void TParams::SetParamValues(const String& ParamName, const Variant& Value) {
  if (ParamName.find(';') == String::npos) {
    ParamByName(ParamName)->SetAsVariant(Value);
    return;
  }
  std::vector<TParam*> List;
  // All names are looked up before any value is set, so an unknown name raises its error with no
  // parameter changed.
  GetParamList(List, ParamName);
  // Counting from the array's own lower bound allows arrays that do not start at 0: with bounds 1
  // to 2, "A;B" takes elements 1 and 2. The array needs an element for each name.
  Integer Lo = VarArrayLowBound(Value, 1);
  for (size_t I = 0; I < List.size(); ++I) List[I]->SetAsVariant(Value.GetElement({Lo + Integer(I)}));
}

}  // namespace vcl
