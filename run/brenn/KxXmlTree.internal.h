// Pieces the XML object model's files share: references in tag lines and the
// checks of what the writer puts out.
#pragma once

#include <string_view>

#include "KxXmlTree.h"

namespace kx::xmltree {

// Escapes & < > (and in attribute values " and the white-space characters
// that attribute value normalisation would turn into blanks); CR always,
// so a tag line stays one line.
void AppendEscaped(String& Out, std::string_view S, bool InAttribute);
// Decodes the five named references and character references; anything
// else that starts with & is kept as it stands.
String Unescape(std::string_view S);

// A child of Parent from a start tag's content (AddNodeEx).
TKxXMLNode* AddNodeFromTag(TKxXMLNode* Parent, std::string_view Text, const Variant& AValue);

// The writer's checks: an XML name, and text XML 1.0 can carry (valid
// UTF-8, no control characters but tab, line feed and carriage return).
bool IsXmlName(const String& S);
bool IsXmlText(const String& S);
// Whether the reader takes S (valid UTF-8, ASCII characters as in a name)
// as an element or attribute name.
bool ReaderTakesName(const String& S);

inline void AppendIndent(String& Out, Integer Level) {
  if (Level > 0) Out.append(size_t(Level) * 2, ' ');
}

// "<name" and the attributes, indented by 2 x Level spaces; raises
// EKxXMLError for names XML cannot hold and attributes given twice.
void WriteStartTag(String& Out, const TKxXMLNode* N, Integer Level);

}  // namespace kx::xmltree
