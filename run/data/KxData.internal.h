// Helpers shared by the data package's sources; not part of its interface.
#pragma once

#include <string_view>

#include "db/DB.h"
#include "SysUtils.h"

namespace kx::detail {
using namespace vcl;

// Number texts of the file formats: '.' decimals whatever the locale.
const TFormatSettings& FileFormatSettings();
// Text with '.' as decimal separator to a number; EConvertError when it is none.
Double StrToFloatUS(const String& S);
Double StrToFloatUSDef(const String& S, Double Default);
bool TryStrToFloatUS(std::string_view S, Double& Value);
// General format, 15 significant digits, '.' decimals.
String FloatToStrUS(Double Value);

// Native record-buffer forms of date and time fields.
void DateTimeToNativeValue(TFieldType DataType, TDateTime Value, void* Buffer);
TDateTime NativeValueToDateTime(TFieldType DataType, const void* Buffer);

// The length S is cut to for at most Len bytes without splitting a UTF-8
// sequence.
size_t Utf8CutLength(const String& S, size_t Len);

// Variant values of calculated fields: the slot holds the flag byte and a
// pointer to a heap copy, released by CalcVariantClear.
void CalcVariantStore(Byte* Slot, const Variant* Value);
bool CalcVariantLoad(const Byte* Slot, Variant* Value);
void CalcVariantClear(Byte* Slot);
// Releases the variant values of DataSet's calculated fields in a
// calculated-field area.
void ClearCalcVariants(TDataSet* DataSet, Byte* CalcArea);

}  // namespace kx::detail
