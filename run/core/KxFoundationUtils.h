// Small routines of the foundation that settings, script and data code call:
// the default storage section of a component, locale-independent number
// reading, and finding and reading text files.
#pragma once

#include "Classes.h"
#include "KxTypes.h"

namespace kx {

// The storage section a component keeps its settings under when the caller
// gives none. A form's section is its name (the form placement's default
// path); any other component's is its owner's section, the storage path
// delimiter and its own name, so two grids of one form never share a
// section. A component without a name stands for itself by its class name;
// the application object and a missing owner end the chain. nullptr gives
// an empty text.
String GetDefaultSection(TComponent* Component);

// Text with '.' as the decimal separator, whatever the locale, read as a
// number. StrToFloatUS raises EConvertError for a text that is no number;
// StrToFloatUSDef answers Default instead.
Double StrToFloatUS(const String& S);
Double StrToFloatUSDef(const String& S, Double Default);

// Finds FileName in the folders of Paths (separated by ';' or ':'), first
// to last. A name that exists as given is taken as it is. The answer is the
// first path that exists, or FileName unchanged when none does (the caller
// tests it for existence).
String FindInPath(const String& FileName, const String& Paths);

// The whole content of a file as text. Raises EFOpenError when it cannot be
// opened.
String LoadTextFile(const String& FileName);

}  // namespace kx
