// Helpers shared by the data package's sources; not part of its interface.
#pragma once

#include <string_view>

#include "db/DB.h"
#include "SysUtils.h"

namespace kx {
struct TKxCsvRow;
}

namespace kx::detail {
using namespace vcl;

// A column's text inside a row record, without surrounding blanks and tabs
// (quotes kept); empty past the row's columns.
std::string_view CsvRowCell(const TKxCsvRow* Row, Integer Column);

// Number texts of the file formats: '.' decimals whatever the locale.
const TFormatSettings& FileFormatSettings();
// Text with '.' as decimal separator to a number; EConvertError when it is none.
Double StrToFloatUS(const String& S);
Double StrToFloatUSDef(const String& S, Double Default);
bool TryStrToFloatUS(std::string_view S, Double& Value);
// General format, 15 significant digits, '.' decimals.
String FloatToStrUS(Double Value);

// Where the type part of a field-definition or header item begins: its
// first ':', or its first ';' when it has no ':'; npos for a bare name.
size_t CsvTypeMark(std::string_view Item);

// Native record-buffer forms of date and time fields.
void DateTimeToNativeValue(TFieldType DataType, TDateTime Value, void* Buffer);
TDateTime NativeValueToDateTime(TFieldType DataType, const void* Buffer);

// Typed UTF-8 text: the number of characters (not bytes) of S; whether S
// ends inside a character (its last bytes are still to come); S without its
// last character (all the bytes of it).
Integer CharCount(const String& S);
bool EndsInsideChar(const String& S);
String WithoutLastChar(const String& S);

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
