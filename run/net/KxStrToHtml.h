// Special characters as HTML character entities and back, through a fixed
// table of 75 entities (the characters that have a row there are replaced,
// every other is kept). Texts are UTF-8.
//
// Decoding finds an entity among the 20 characters behind an ampersand and
// compares it with the table's entities exactly, letter case included
// ("&Agrave;" and "&agrave;" are two characters). Numeric references
// ("&#233;", "&#xE9;") of a valid character are decoded too; anything else
// after an ampersand is copied unchanged.
#pragma once

#include "Classes.h"
#include "KxComponent.h"

namespace kx {

String StringToHtml(const String& Text);
String HtmlToString(const String& Text);
// The entity of one UTF-16 code unit, or the character itself (UTF-8).
String CharToHtml(WideChar Ch);

// The code point of the UTF-8 character at byte I of S and the number of
// its bytes (1 for a byte that starts no valid character, which is then
// taken as the Latin-1 character of that byte).
size_t KxHtmlCharAt(const String& S, size_t I, char32_t& Cp);
// A font name as the value of a style's font-family: cut at the first
// character that would end the value or the style (";", "{", "}", a line
// break), then with its special characters as entities.
String KxHtmlFontFamily(const String& Name);

class TKxStrToHtml : public TKxComponent {
  VCL_DECLARE_CLASS(TKxStrToHtml, TKxComponent)
 public:
  explicit TKxStrToHtml(TComponent* AOwner) : TKxComponent(AOwner) {}
  const String& GetText() const { return FText; }
  void SetText(const String& Value);
  const String& GetHtml() const { return FHtml; }
  void SetHtml(const String& Value);
  String TextToHtml(const String& Text) const { return StringToHtml(Text); }
  String HtmlToText(const String& Html) const { return HtmlToString(Html); }

 private:
  String FText, FHtml;
};

}  // namespace kx
