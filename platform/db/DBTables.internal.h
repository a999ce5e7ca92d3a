// Shared helpers of the engine's units: identifiers and values between
// SQLite and the framework's native field formats.
#pragma once

#include "db/DBTables.h"

namespace vcl::engine {

// Name as an SQLite identifier in double quotes.
String QuoteName(const String& Name);
// ISO texts to native values and back; false for text of another form.
bool ParseDate(const char* P, Integer& Days);
bool ParseTime(const char* P, Integer& MSecs);
bool ParseDateTime(const char* P, double& MSecs);
String FormatDate(Integer Days);
String FormatTime(Integer MSecs);
String FormatDateTime(double MSecs);
String BcdText(const TBcd& B);
bool TextBcd(const String& S, TBcd& B);
// The field type of a declared column type (ftUnknown: none declared).
TFieldType TypeOfDecl(const String& Decl, Integer& Size, Integer& Precision);
// The declared column type for a field definition; raises for types the
// engine does not store.
String DeclOfType(const TFieldDef* Def);

}  // namespace vcl::engine
