// Reading and writing published properties as variants.
#include "SysConst.h"
#include "TypInfo.h"
#include "Variants.h"

namespace vcl {

namespace {
PPropInfo FindPropOrRaise(const TObject* Instance, const String& PropName) {
  PPropInfo P = GetPropInfo(Instance, PropName);
  if (!P) PropertyNotFound(PropName);
  return P;
}

[[noreturn]] void InvalidPropType(PPropInfo P) {
  throw EPropertyConvertError("Invalid property type: " + (P->PropType ? P->PropType->Name : String("?")));
}

// Dates, times and date-times share the tkFloat kind with plain numbers, so only the type's
// identity tells them apart. The reader and the writer for floats both test this before anything
// else.
bool IsDateType(PTypeInfo T) { return T == TypeInfoDateTime() || T == TypeInfoDate() || T == TypeInfoTime(); }

// Picks the smaller variant type that holds the value: 70000 comes back as an Integer, while
// 3000000000 lies above INT32_MAX and stays an Int64.
Variant OrdinalValue(Int64 V) {
  if (V >= INT32_MIN && V <= INT32_MAX) return Variant(Integer(V));
  return Variant(V);
}

Variant FloatValue(PPropInfo P, Extended V) {
  if (IsDateType(P->PropType)) return VarFromDateTime(TDateTime(V));
  if (P->PropType && P->PropType->FloatType == ftCurr) return Variant(CurrencyFromExtended(V));
  return Variant(Double(V));
}

// The value as an ordinal of the property's type; ERangeError outside its range.
Int64 RangedValue(PPropInfo P, const Variant& Value) {
  // AsInt64 converts before the range test, so text is parsed and a fraction is rounded first: 2.5
  // becomes 2, and that 2 is what gets tested.
  Int64 V = Value.AsInt64();
  PTypeInfo T = P->PropType;
  // A type whose limits are both zero, or whose minimum lies above its maximum, counts as having
  // no range and lets the value through. With limits 0 and 255, 256 raises and 255 passes.
  if (T && T->MinValue <= T->MaxValue && (T->MinValue != 0 || T->MaxValue != 0) &&
      (V < T->MinValue || V > T->MaxValue))
    throw ERangeError(SRangeError);
  return V;
}

Variant ReadProp(const TObject* Instance, PPropInfo P, bool PreferStrings) {
  switch (P->Kind()) {
    case tkInteger: case tkChar: case tkWChar:
      return OrdinalValue(GetOrdProp(Instance, P));
    case tkEnumeration:
      // Asked before the Boolean test, so with PreferStrings a Boolean property gives its
      // enumeration name, not a Boolean variant.
      if (PreferStrings) return Variant(GetEnumProp(Instance, P));
      if (IsBooleanType(P->PropType)) return Variant(GetOrdProp(Instance, P) != 0);
      return OrdinalValue(GetOrdProp(Instance, P));
    case tkSet:
      if (PreferStrings) return Variant(GetSetProp(Instance, P));
      return OrdinalValue(GetOrdProp(Instance, P));
    case tkFloat:
      return FloatValue(P, GetFloatProp(Instance, P));
    case tkString: case tkLString: case tkWString: case tkUString:
      return Variant(GetStrProp(Instance, P));
    case tkInt64:
      return Variant(GetInt64Prop(Instance, P));
    case tkVariant:
      // This can't loop: GetVariantProp comes back to ReadProp only for kinds other than
      // tkVariant.
      return GetVariantProp(Instance, P);
    case tkClass:
      // The object's address travels as a number. WriteObject refuses a nonzero number, so only a
      // nil object can be read here and written back.
      return Variant(Int64(reinterpret_cast<intptr_t>(GetObjectProp(Instance, P))));
    case tkInterface:
      return Variant(GetInterfaceProp(Instance, P));
    default:
      InvalidPropType(P);
  }
}

void WriteFloat(TObject* Instance, PPropInfo P, const Variant& Value) {
  // AsDateTime understands date text, whereas AsDouble further down would parse the same text as a
  // plain number and raise.
  if (IsDateType(P->PropType)) return SetFloatProp(Instance, P, Value.AsDateTime());
  if (P->PropType && P->PropType->FloatType == ftCurr)
    return SetFloatProp(Instance, P, ExtendedFromCurrency(Value.AsCurrency()));
  SetFloatProp(Instance, P, Value.AsDouble());
}

// Object properties take only nil from a variant: an address in a number
// cannot be trusted to be an object.
void WriteObject(TObject* Instance, PPropInfo P, const Variant& Value) {
  if (VarIsClear(Value) || VarIsNull(Value) || (VarIsOrdinal(Value) && Value.AsInt64() == 0))
    return SetObjectProp(Instance, P, nullptr);
  throw EPropertyConvertError("Invalid property value");
}

void WriteProp(TObject* Instance, PPropInfo P, const Variant& Value) {
  switch (P->Kind()) {
    case tkInteger: case tkChar: case tkWChar:
      return SetOrdProp(Instance, P, RangedValue(P, Value));
    case tkEnumeration:
      if (VarIsStr(Value)) return SetEnumProp(Instance, P, VarToStr(Value));
      // A Boolean variant reads as -1 when taken as an ordinal, which would fall outside a range
      // of 0 to 1, so it is mapped to 1 or 0 by hand.
      if (VarIsType(Value, varBoolean)) return SetOrdProp(Instance, P, Value.AsBoolean() ? 1 : 0);
      return SetOrdProp(Instance, P, RangedValue(P, Value));
    case tkSet:
      // VarIsOrdinal also accepts Booleans, hence the extra test: a Boolean goes on to the text
      // path and is never taken as a bit mask.
      if (VarIsOrdinal(Value) && !VarIsType(Value, varBoolean)) return SetOrdProp(Instance, P, Value.AsInt64());
      return SetSetProp(Instance, P, VarToStr(Value));
    case tkFloat:
      return WriteFloat(Instance, P, Value);
    case tkString: case tkLString: case tkWString: case tkUString:
      return SetStrProp(Instance, P, VarToStr(Value));
    case tkInt64:
      return SetInt64Prop(Instance, P, RangedValue(P, Value));
    case tkVariant:
      return SetVariantProp(Instance, P, Value);
    case tkClass:
      return WriteObject(Instance, P, Value);
    case tkInterface:
      if (VarIsNull(Value)) return SetInterfaceProp(Instance, P, nullptr);
      // The temporary variant owns the interface reference and lives until the end of this
      // statement, so the pointer stays valid throughout the call. An Empty value casts to a nil
      // interface, so only Null needs the line above.
      return SetInterfaceProp(Instance, P, VarAsType(Value, varUnknown).Data().VUnknown);
    default:
      InvalidPropType(P);
  }
}
}  // namespace

Variant GetVariantProp(const TObject* Instance, PPropInfo Prop) {
  // The property's own variant accessor wins whatever its kind. Without one, other kinds are read
  // through ReadProp, and a tkVariant property has nothing left to read with, so the rest only
  // chooses the error.
  if (Prop->GetVariant) {
    Variant V;
    Prop->GetVariant(Instance, V);
    return V;
  }
  if (Prop->Kind() != tkVariant) return ReadProp(Instance, Prop, false);
  if (!Prop->IsReadable()) throw EPropWriteOnly("Property " + Prop->Name + " is write-only");
  InvalidPropType(Prop);
}

void SetVariantProp(TObject* Instance, PPropInfo Prop, const Variant& Value) {
  if (Prop->SetVariant) return Prop->SetVariant(Instance, Value);
  if (Prop->Kind() != tkVariant) return WriteProp(Instance, Prop, Value);
  // Reached for a tkVariant property without a setter: having a getter makes it read-only, having
  // neither makes its type invalid.
  if (Prop->GetVariant) throw EPropReadOnly("Property " + Prop->Name + " is read-only");
  InvalidPropType(Prop);
}

Variant GetVariantProp(const TObject* Instance, const String& PropName) {
  return GetVariantProp(Instance, FindPropOrRaise(Instance, PropName));
}

void SetVariantProp(TObject* Instance, const String& PropName, const Variant& Value) {
  SetVariantProp(Instance, FindPropOrRaise(Instance, PropName), Value);
}

Variant GetPropValue(const TObject* Instance, const String& PropName, bool PreferStrings) {
  return ReadProp(Instance, FindPropOrRaise(Instance, PropName), PreferStrings);
}

void SetPropValue(TObject* Instance, const String& PropName, const Variant& Value) {
  WriteProp(Instance, FindPropOrRaise(Instance, PropName), Value);
}

}  // namespace vcl
