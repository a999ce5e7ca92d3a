/*
 * Encodes characters as HTML entities and decodes them again, with one table serving both
 * directions. Encoding walks the text with KxHtmlCharAt, which yields a code point and the number
 * of bytes to step, and looks the code point up with EntityOf. Decoding stops only at ampersands,
 * compares the text up to the next semicolon with the table and then tries it as a numeric
 * reference. The component keeps a text and its HTML side by side, each setter deriving the other.
 */
#include "KxStrToHtml.h"

#include <cstring>

#include "SysUtils.h"
#include "Utf8.h"

namespace kx {

VCL_CLASS_EX(TKxStrToHtml, TKxComponent, &DefaultFactory<TKxStrToHtml>, {
  using C = TKxStrToHtml;
  Published<C>(Rec).Prop("Text", &C::GetText, &C::SetText).Prop("Html", &C::GetHtml, &C::SetHtml);
})

namespace {

struct TEntityRow {
  char16_t Ch;
  const char* Entity;
};

// The rows are not sorted by code (0x26 stands near the end), so lookups scan from the top and the
// first match wins. Keep each character and each entity on a single row, and the array size equal
// to the number of rows.
const TEntityRow EntityTable[75] = {
    {0x22, "&quot;"},    {0x3C, "&lt;"},      {0x3E, "&gt;"},      {0x5E, "&circ;"},    {0x7E, "&tilde;"},
    {0xA3, "&pound;"},   {0xA7, "&sect;"},    {0xB0, "&deg;"},     {0xB2, "&sup2;"},    {0xB3, "&sup3;"},
    {0xB5, "&micro;"},   {0xB7, "&middot;"},  {0xBC, "&frac14;"},  {0xBD, "&frac12;"},  {0xBF, "&iquest;"},
    {0xC0, "&Agrave;"},  {0xC1, "&Aacute;"},  {0xC2, "&Acirc;"},   {0xC3, "&Atilde;"},  {0xC4, "&Auml;"},
    {0xC5, "&Aring;"},   {0xC6, "&AElig;"},   {0xC7, "&Ccedil;"},  {0xC8, "&Egrave;"},  {0xC9, "&Eacute;"},
    {0xCA, "&Ecirc;"},   {0xCB, "&Euml;"},    {0xCC, "&Igrave;"},  {0xCD, "&Iacute;"},  {0xCE, "&Icirc;"},
    {0xCF, "&Iuml;"},    {0xD1, "&Ntilde;"},  {0xD2, "&Ograve;"},  {0xD3, "&Oacute;"},  {0xD4, "&Ocirc;"},
    {0xD5, "&Otilde;"},  {0xD6, "&Ouml;"},    {0xD9, "&Ugrave;"},  {0xDA, "&Uacute;"},  {0xDB, "&Ucirc;"},
    {0xDC, "&Uuml;"},    {0xDD, "&Yacute;"},  {0xDF, "&szlig;"},   {0xE1, "&aacute;"},  {0xE0, "&agrave;"},
    {0xE2, "&acirc;"},   {0xE3, "&atilde;"},  {0xE4, "&auml;"},    {0xE5, "&aring;"},   {0xE6, "&aelig;"},
    {0xE7, "&ccedil;"},  {0xE9, "&eacute;"},  {0xE8, "&egrave;"},  {0xEA, "&ecirc;"},   {0xEB, "&euml;"},
    {0xEC, "&igrave;"},  {0xED, "&iacute;"},  {0xEE, "&icirc;"},   {0xEF, "&iuml;"},    {0xF1, "&ntilde;"},
    {0xF2, "&ograve;"},  {0xF3, "&oacute;"},  {0xF4, "&ocirc;"},   {0xF5, "&otilde;"},  {0xF6, "&ouml;"},
    {0xF7, "&divide;"},  {0xF9, "&ugrave;"},  {0xFA, "&uacute;"},  {0xFB, "&ucirc;"},   {0xFC, "&uuml;"},
    {0xFD, "&yacute;"},  {0xFF, "&yuml;"},    {0x26, "&amp;"},     {0xB4, "&acute;"},   {0x60, "&grave;"},
};

const char* EntityOf(char32_t Cp) {
  for (const TEntityRow& R : EntityTable)
    if (char32_t(R.Ch) == Cp) return R.Entity;
  return nullptr;
}

}  // namespace

size_t KxHtmlCharAt(const String& S, size_t I, char32_t& Cp) {
  auto B = [&](size_t K) { return uint8_t(S[K]); };
  uint8_t C = B(I);
  size_t N = C < 0x80 ? 1 : (C >> 5) == 6 ? 2 : (C >> 4) == 14 ? 3 : (C >> 3) == 30 ? 4 : 0;
  if (N == 1 || N == 0 || I + N > S.size()) {
    Cp = C;
    return 1;
  }
  // The mask keeps the lead byte's payload bits. For C3 A9, N is 2: C3 & 1F gives 3, and (3 << 6)
  // | 29 gives E9.
  char32_t V = C & (0x7F >> N);
  for (size_t K = 1; K < N; ++K) {
    if ((B(I + K) & 0xC0) != 0x80) {
      Cp = C;
      return 1;
    }
    V = (V << 6) | (B(I + K) & 0x3F);
  }
  static const char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
  // Refuses overlong forms, values beyond Unicode and surrogates. C0 AF, for one, would give 2F,
  // which is below the least value of 80 for two bytes.
  if (V < Least[N] || V > 0x10FFFF || (V >= 0xD800 && V <= 0xDFFF)) {
    Cp = C;
    return 1;
  }
  Cp = V;
  return N;
}

// The cut comes before the encoding because entities contain ";" themselves. Without a match
// find_first_of returns npos and the whole name is kept.
String KxHtmlFontFamily(const String& Name) { return StringToHtml(Name.substr(0, Name.find_first_of(";{}\r\n"))); }

String CharToHtml(WideChar Ch) {
  if (const char* E = EntityOf(char32_t(Ch))) return E;
  String R;
  AppendUtf8Char(R, char32_t(Ch));
  return R;
}

String StringToHtml(const String& Text) {
  // Count first: a text without special characters comes back as it is.
  size_t Extra = 0;
  for (size_t I = 0; I < Text.size();) {
    char32_t Cp;
    size_t N = KxHtmlCharAt(Text, I, Cp);
    // A byte that starts no valid character is kept as it is.
    if (N > 1 || uint8_t(Text[I]) < 0x80)
      if (const char* E = EntityOf(Cp)) Extra += strlen(E) + 1;
    I += N;
  }
  // Extra is an upper bound, not the exact growth: "&lt;" counts 5 where the text grows by 3. It
  // is 0 only when no entity is needed.
  if (Extra == 0) return Text;
  String R;
  R.reserve(Text.size() + Extra);
  for (size_t I = 0; I < Text.size();) {
    char32_t Cp;
    size_t N = KxHtmlCharAt(Text, I, Cp);
    // A stray byte such as E9 would match a row by its Latin-1 value, so a single byte from 80 up
    // is not looked up.
    const char* E = N > 1 || uint8_t(Text[I]) < 0x80 ? EntityOf(Cp) : nullptr;
    if (E)
      R += E;
    else
      R.append(Text, I, N);
    I += N;
  }
  return R;
}

String HtmlToString(const String& Text) {
  String R;
  R.reserve(Text.size());
  size_t I = 0;
  while (I < Text.size()) {
    if (Text[I] != '&') {
      R += Text[I++];
      continue;
    }
    size_t Semi = String::npos;
    for (size_t K = I + 1; K < Text.size() && K <= I + 20; ++K)
      if (Text[K] == ';') {
        Semi = K;
        break;
      }
    bool Done = false;
    if (Semi != String::npos) {
      // Includes the ampersand and the semicolon, as the table's entities do.
      String Entity = Text.substr(I, Semi - I + 1);
      for (const TEntityRow& Row : EntityTable)
        if (Entity == Row.Entity) {
          AppendUtf8Char(R, char32_t(Row.Ch));
          Done = true;
          break;
        }
      if (!Done && Entity.size() > 3 && Entity[1] == '#') {
        bool Hex = Entity[2] == 'x' || Entity[2] == 'X';
        // "&#xE9;" has 6 characters and yields "E9" (from 3, length 2); "&#233;" yields "233"
        // (from 2, length 3). "&#x;" yields nothing and is refused as empty.
        String Digits = Entity.substr(Hex ? 3 : 2, Entity.size() - (Hex ? 4 : 3));
        char32_t V = 0;
        bool Ok = !Digits.empty();
        for (char D : Digits) {
          Integer Dv = D >= '0' && D <= '9' ? D - '0'
                       : Hex && D >= 'a' && D <= 'f' ? D - 'a' + 10
                       : Hex && D >= 'A' && D <= 'F' ? D - 'A' + 10
                                                     : -1;
          if (Dv < 0) Ok = false;
          if (!Ok) break;
          V = V * (Hex ? 16 : 10) + char32_t(Dv);
          // Tested after each digit, so V cannot overflow however many digits follow.
          if (V > 0x10FFFF) Ok = false;
        }
        if (Ok && V != 0 && !(V >= 0xD800 && V <= 0xDFFF)) {
          AppendUtf8Char(R, V);
          Done = true;
        }
      }
    }
    if (Done) {
      // Continues behind the entity, so decoded text is not decoded twice: "&amp;lt;" becomes
      // "&lt;".
      I = Semi + 1;
    } else {
      // Only the ampersand is copied and the scan resumes right after it, so an entity further on
      // is still found: "&x&lt;" becomes "&x<".
      R += '&';
      ++I;
    }
  }
  R.shrink_to_fit();
  return R;
}

void TKxStrToHtml::SetText(const String& Value) {
  FText = Value;
  FHtml = StringToHtml(Value);
}

void TKxStrToHtml::SetHtml(const String& Value) {
  // Kept as given, not encoded anew: "&#233;" stays here, while setting the decoded text through
  // SetText would give "&eacute;".
  FHtml = Value;
  FText = HtmlToString(Value);
}

}  // namespace kx
