// Helpers shared by the reader, the writer and the text converters.
#pragma once

#include <strings.h>

#include "Classes.Streaming.h"

namespace vcl::streaming {

inline bool SameIdent(const String& A, const String& B) { return strcasecmp(A.c_str(), B.c_str()) == 0; }

inline bool IsAscii(const String& S) {
  for (unsigned char C : S)
    if (C >= 0x80) return false;
  return true;
}

bool IsValidUtf8(const String& S);
// Bytes that are not UTF-8 are taken as Latin-1, as old files wrote them.
String BytesToUtf8(const String& S);
using vcl::Utf16ToUtf8;
std::u16string Utf8ToUtf16(const String& S);
// Appends code point Cp (replacement character when invalid) as UTF-8.
void AppendUtf8(String& Out, uint32_t Cp);

// The 10-byte x87 extended format, little-endian.
void ExtendedToBytes(long double V, unsigned char Out[10]);
long double BytesToExtended(const unsigned char In[10]);

inline bool IsFilerError(const Exception& E) { return E.InheritsFrom(EFilerError::StaticClass()); }

// What the reader reports for a value of the wrong kind.
[[noreturn]] void InvalidPropertyValue();

bool IsDateType(PTypeInfo T);

}  // namespace vcl::streaming

namespace vcl {
// Parks a reference the reader could not resolve until its root exists.
void AddGlobalFixup(TPersistent* Instance, PPropInfo Prop, TComponent* InstanceRoot, const String& Name);
// The list readers add loaded components to while global loading is on.
std::vector<TComponent*>* CurrentGlobalLoaded();
}  // namespace vcl
