// Helpers shared by the data layer's source files.
#pragma once

#include "DB.h"

namespace vcl::dbi {

WideString Utf8ToWide(const String& S);
// S cut to at most MaxBytes bytes without splitting a UTF-8 sequence.
String Utf8Truncate(const String& S, size_t MaxBytes);

// Field and parameter names compare without regard to case.
bool SameName(const String& A, const String& B);

// ftDate / ftTime / ftDateTime values between TDateTime and native form.
void DateTimeToNative(TFieldType DataType, TDateTime Value, void* Dest);
TDateTime NativeToDateTime(TFieldType DataType, const void* Source);

// A Variant holding the bytes of S as a varByte array.
Variant BytesToVariant(const String& S);
// The bytes of a varByte array, or of a string; false for other values.
bool VariantToBytes(const Variant& V, String& Bytes);

}  // namespace vcl::dbi
