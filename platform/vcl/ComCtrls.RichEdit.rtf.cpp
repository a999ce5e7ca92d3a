// Reading and writing the rich edit's document as RTF.
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "SysUtils.h"
#include "vcl/ComCtrls.RichEdit.internal.h"

namespace vcl {

namespace rtf {

using TCharFormat = TCustomRichEdit::TCharFormat;
using TParaFormat = TCustomRichEdit::TParaFormat;

constexpr Integer MaxGroupDepth = 2000;
// U+FFFD in UTF-8: what stands for a character that cannot be read.
const char* const Replacement = "\xEF\xBF\xBD";

[[noreturn]] void Bad(const String& Why) { throw ERichEditError("RTF is not valid: " + Why); }

// Bytes of a Windows code page as UTF-8 (Latin-1 when iconv lacks the page).
String CodePageToUtf8(const std::string& Bytes, Integer CodePage) {
  String Name = "CP" + IntToStr(CodePage);
  iconv_t Cd = iconv_open("UTF-8", Name.c_str());
  String Out;
  if (Cd == iconv_t(-1)) {
    WideString Latin1;
    for (unsigned char B : Bytes) Latin1 += char16_t(B);
    return Utf16ToUtf8(Latin1);
  }
  std::string In = Bytes;
  char* IP = In.data();
  size_t IL = In.size();
  std::string Buf(In.size() * 4 + 8, '\0');
  while (IL > 0) {
    char* OP = Buf.data();
    size_t OL = Buf.size();
    size_t R = iconv(Cd, &IP, &IL, &OP, &OL);
    Out.append(Buf.data(), size_t(OP - Buf.data()));
    if (R == size_t(-1) && errno != E2BIG && IL > 0) {  // a byte the page does not map
      Out += "?";
      ++IP;
      --IL;
    }
  }
  iconv_close(Cd);
  return Out;
}

// The code page of a font's character set, or 0 for the document's own.
Integer CharsetCodePage(TFontCharset Charset) {
  switch (Integer(Charset)) {
    case 128: return 932;   // Shift JIS
    case 129: return 949;   // Hangul
    case 130: return 1361;  // Johab
    case 134: return 936;   // GB2312
    case 136: return 950;   // Big5
    case 161: return 1253;  // Greek
    case 162: return 1254;  // Turkish
    case 163: return 1258;  // Vietnamese
    case 177: return 1255;  // Hebrew
    case 178: return 1256;  // Arabic
    case 186: return 1257;  // Baltic
    case 204: return 1251;  // Cyrillic
    case 222: return 874;   // Thai
    case 238: return 1250;  // Central European
    default: return 0;
  }
}

enum class TDest { Text, Skip, FontTable, ColorTable, Bullet };

struct TFontEntry {
  String Name;
  TFontCharset Charset = DEFAULT_CHARSET;
  TFontPitch Pitch = fpDefault;
};

struct TGroupState {
  TDest Dest = TDest::Text;
  Integer Font = 0;
  Integer HalfPoints = 24;
  TFontStyles Style;
  Integer Color = 0;
  bool Protected = false;
  Integer UnicodeSkip = 1;
};

}  // namespace rtf

using namespace rtf;

struct TRtfReader {
  TCustomRichEdit& E;
  const String& Src;
  size_t P = 0;
  std::vector<TGroupState> Stack;
  TGroupState S;
  TParaFormat Para;
  std::map<Integer, TFontEntry> Fonts;
  Integer CurFontNum = 0;
  TFontEntry CurFont;
  std::vector<TColor> Colors;
  Integer Red = 0, Green = 0, Blue = 0;
  bool ColorSet = false;
  Integer DefFont = 0, CodePage = 1252;
  std::string Pending;  // \'hh bytes not yet converted
  Integer SkipChars = 0;
  uint32_t HighSurrogate = 0;
  String Text;
  std::vector<Integer> Chars;
  std::vector<TCharFormat> Formats;
  std::vector<TParaFormat> Paras;
  bool EndsWithPar = false;

  TRtfReader(TCustomRichEdit& AE, const String& ASrc) : E(AE), Src(ASrc) {}

  Integer FormatOf() {
    TCharFormat F;
    auto It = Fonts.find(S.Font);
    if (It == Fonts.end()) It = Fonts.find(DefFont);
    F.Name = It != Fonts.end() ? It->second.Name : E.FFormats[0].Name;
    F.Charset = It != Fonts.end() ? It->second.Charset : DEFAULT_CHARSET;
    F.Pitch = It != Fonts.end() ? It->second.Pitch : fpDefault;
    F.Twips = std::max(1, S.HalfPoints) * 10;
    F.Style = S.Style;
    F.Color = S.Color > 0 && S.Color < Integer(Colors.size()) ? Colors[size_t(S.Color)] : clWindowText;
    F.Protected = S.Protected;
    for (size_t I = 0; I < Formats.size(); ++I)
      if (Formats[I] == F) return Integer(I);
    Formats.push_back(F);
    return Integer(Formats.size() - 1);
  }

  // Document text (or a font name) as UTF-8. A line feed in it, however
  // written, ends the paragraph as \par does; a NUL cannot be held.
  void Emit(const String& Utf8) {
    if (Utf8.empty() || (S.Dest != TDest::Text && S.Dest != TDest::FontTable)) return;
    if (Utf8.find('\0') != String::npos) Bad("the text holds a NUL character");
    String U = Utf8;
    if (HighSurrogate) {  // a first half of a pair that no second half followed
      HighSurrogate = 0;
      U.insert(0, Replacement);
    }
    if (S.Dest == TDest::FontTable) {
      CurFont.Name += U;
      return;
    }
    for (size_t From = 0;;) {
      size_t N = U.find('\n', From);
      size_t Len = (N == String::npos ? U.size() : N) - From;
      if (Len > 0) {
        Integer F = FormatOf();
        Text.append(U, From, Len);
        Chars.insert(Chars.end(), Len, F);
        EndsWithPar = false;
      }
      if (N == String::npos) break;
      ParagraphMark();
      From = N + 1;
    }
  }

  // UTF-16 units: one character, or the two halves of a pair.
  void EmitUnits(const WideString& Units) { Emit(Utf16ToUtf8(Units)); }

  void FlushBytes() {
    if (Pending.empty()) return;
    std::string B;
    B.swap(Pending);
    // Bytes are in the code page of the font they are written in (the
    // entry being read, in the font table), else in the document's.
    TFontCharset Charset = CurFont.Charset;
    if (S.Dest != TDest::FontTable) {
      auto It = Fonts.find(S.Font);
      Charset = It != Fonts.end() ? It->second.Charset : DEFAULT_CHARSET;
    }
    Integer Page = CharsetCodePage(Charset);
    Emit(CodePageToUtf8(B, Page ? Page : CodePage));
  }

  // Characters after \uN that stand in for it in older readers.
  bool Skipping() {
    if (SkipChars <= 0) return false;
    --SkipChars;
    return true;
  }

  void EndParagraph() {
    FlushBytes();
    if (S.Dest == TDest::Text) ParagraphMark();
  }

  void ParagraphMark() {
    Paras.push_back(Para);
    Text += '\n';
    Chars.push_back(FormatOf());
    EndsWithPar = true;
  }

  void FontTableText(const String& T) {
    for (char C : T) {
      if (C == '\0') Bad("a font name holds a NUL character");
      if (C == ';') {
        Fonts[CurFontNum] = CurFont;
        Fonts[CurFontNum].Name = Trim(CurFont.Name);
        CurFont = TFontEntry();
      } else {
        CurFont.Name += C;
      }
    }
  }

  void ColorTableText(char C) {
    if (C != ';') return;
    Colors.push_back(ColorSet ? TColor(RGB(Byte(Red), Byte(Green), Byte(Blue))) : clWindowText);
    Red = Green = Blue = 0;
    ColorSet = false;
  }

  void Word(const String& W, bool HasParam, Integer N) {
    if (W != "u" && !(Pending.empty())) FlushBytes();
    // Destinations whose text is not document text.
    static const char* const SkipDest[] = {"stylesheet", "info", "pict", "object", "header", "footer", "headerl",
                                           "headerr", "headerf", "footerl", "footerr", "footerf", "footnote",
                                           "fldinst", "themedata", "colorschememapping", "latentstyles",
                                           "rsidtbl", "generator", "xmlnstbl", "listtable", "listoverridetable",
                                           "pntext", "listtext", "datastore", "mmathPr", "filetbl", "revtbl",
                                           "bkmkstart", "bkmkend", "annotation", "atnid", "atnauthor"};
    for (const char* D : SkipDest)
      if (W == D) {
        S.Dest = TDest::Skip;
        return;
      }
    if (W == "fonttbl") S.Dest = TDest::FontTable;
    else if (W == "colortbl") {
      S.Dest = TDest::ColorTable;
      Colors.clear();
    } else if (W == "pn") S.Dest = TDest::Bullet;
    else if (W == "pnlvlblt") Para.Numbering = nsBullet;
    else if (W == "ansicpg") CodePage = N;
    else if (W == "deff") DefFont = N;
    else if (W == "uc") S.UnicodeSkip = std::max(0, N);
    else if (W == "u") {
      FlushBytes();
      // A UTF-16 unit, signed or not; halves of a pair come one by one.
      const char16_t C = N < -32768 || N > 65535 ? u'\uFFFD' : char16_t(uint16_t(N));
      if (C >= 0xD800 && C < 0xDC00) {
        if (HighSurrogate) {  // the earlier first half stays alone
          const char16_t Alone = char16_t(HighSurrogate);
          HighSurrogate = 0;
          EmitUnits(WideString(1, Alone));
        }
        HighSurrogate = C;
      } else if (C >= 0xDC00 && C < 0xE000 && HighSurrogate) {
        const char16_t High = char16_t(HighSurrogate);
        HighSurrogate = 0;
        EmitUnits(WideString{High, C});
      } else {
        EmitUnits(WideString(1, C));  // a lone second half reads as U+FFFD
      }
      SkipChars = S.UnicodeSkip;
    } else if (S.Dest == TDest::FontTable) {
      if (W == "f") CurFontNum = N;
      else if (W == "fcharset") CurFont.Charset = TFontCharset(N);
      else if (W == "fprq") CurFont.Pitch = N == 1 ? fpFixed : N == 2 ? fpVariable : fpDefault;
    } else if (S.Dest == TDest::ColorTable) {
      ColorSet = true;
      if (W == "red") Red = N;
      else if (W == "green") Green = N;
      else if (W == "blue") Blue = N;
    } else if (W == "par" || W == "line") EndParagraph();
    else if (W == "pard") {
      Para = TParaFormat();
      LeftTwips = FirstTwips = 0;
    }
    else if (W == "plain") {
      S.Font = DefFont;
      S.HalfPoints = 24;
      S.Style = TFontStyles();
      S.Color = 0;
      S.Protected = false;
    } else if (W == "f") S.Font = N;
    else if (W == "fs") S.HalfPoints = HasParam ? std::clamp(N, 1, MaxHalfPoints) : 24;
    else if (W == "cf") S.Color = N;
    else if (W == "b") Style(fsBold, !HasParam || N != 0);
    else if (W == "i") Style(fsItalic, !HasParam || N != 0);
    else if (W == "ul") Style(fsUnderline, !HasParam || N != 0);
    else if (W == "ulnone") Style(fsUnderline, false);
    else if (W == "strike") Style(fsStrikeOut, !HasParam || N != 0);
    else if (W == "protect") S.Protected = !HasParam || N != 0;
    else if (W == "ql" || W == "qj") Para.Alignment = taLeftJustify;
    else if (W == "qr") Para.Alignment = taRightJustify;
    else if (W == "qc") Para.Alignment = taCenter;
    else if (W == "li") {
      LeftTwips = ClampIndentTwips(N);
      Indents();
    } else if (W == "fi") {
      FirstTwips = ClampIndentTwips(N);
      Indents();
    }
    else if (W == "ri") Para.RightIndent = ClampIndentTwips(N);
    else if (W == "tx") Para.Tabs.push_back(ClampIndentTwips(N));
    else if (W == "tab") Text1("\t");
    else if (W == "emdash") Special(0x2014);
    else if (W == "endash") Special(0x2013);
    else if (W == "bullet") Special(0x2022);
    else if (W == "lquote") Special(0x2018);
    else if (W == "rquote") Special(0x2019);
    else if (W == "ldblquote") Special(0x201C);
    else if (W == "rdblquote") Special(0x201D);
  }

  // \li and \fi arrive separately; the control keeps the first line's
  // indent and the other lines' offset from it.
  Integer LeftTwips = 0, FirstTwips = 0;
  void Indents() {
    Para.FirstIndent = LeftTwips + FirstTwips;
    Para.LeftIndent = -FirstTwips;
  }

  void Style(TFontStyle St, bool On) {
    if (On) S.Style.Include(St);
    else S.Style.Exclude(St);
  }

  void Text1(const String& T) {
    if (Skipping()) return;
    Emit(T);
  }

  void Special(char16_t C) {
    if (Skipping()) return;
    EmitUnits(WideString(1, C));
  }

  void Read() {
    if (!TCustomRichEdit::IsRtf(Src)) Bad("it does not start with {\\rtf");
    Integer Depth = 0;
    bool Started = false;
    while (P < Src.size()) {
      char C = Src[P];
      if (C == '{') {
        FlushBytes();
        if (++Depth > MaxGroupDepth) Bad("groups nest too deeply");
        Stack.push_back(S);
        // "{\*\dest ...}": an optional destination, skipped unless known.
        if (Src.compare(P + 1, 2, "\\*") == 0) {
          size_t Q = P + 3;
          while (Q < Src.size() && (Src[Q] == ' ' || Src[Q] == '\r' || Src[Q] == '\n')) ++Q;
          if (Src.compare(Q, 4, "\\pn\\") == 0 || Src.compare(Q, 4, "\\pn ") == 0) {
            S.Dest = TDest::Bullet;
          } else {
            S.Dest = TDest::Skip;
          }
          P = Q;
          Started = true;
          continue;
        }
        ++P;
        Started = true;
        continue;
      }
      if (C == '}') {
        FlushBytes();
        if (Depth == 0 || Stack.empty()) Bad("a group is closed that was not opened");
        if (S.Dest == TDest::FontTable && !Trim(CurFont.Name).empty()) FontTableText(";");
        S = Stack.back();
        Stack.pop_back();
        --Depth;
        ++P;
        if (Depth == 0) break;
        continue;
      }
      if (!Started) Bad("it does not start with a group");
      if (C == '\\') {
        ControlWord();
        continue;
      }
      ++P;
      if (C == '\r' || C == '\n') continue;
      if (Byte(C) >= 0x80) {
        // 8-bit text is in the document's code page, like \'hh.
        if (!Skipping() && (S.Dest == TDest::Text || S.Dest == TDest::FontTable)) Pending += C;
        continue;
      }
      FlushBytes();
      if (Skipping()) continue;
      if (S.Dest == TDest::FontTable) FontTableText(String(1, C));
      else if (S.Dest == TDest::ColorTable) ColorTableText(C);
      else if (S.Dest == TDest::Text) Emit(String(1, C));
    }
    if (Depth != 0) Bad("the document ends inside a group");
    for (size_t Q = P; Q < Src.size(); ++Q)
      if (!std::isspace(Byte(Src[Q])) && Src[Q] != '\0') Bad("text follows the end of the document");
    FlushBytes();
    // The last paragraph's mark ends the document rather than starting an
    // empty paragraph after it.
    if (EndsWithPar) {
      Text.pop_back();
      Chars.pop_back();
    } else {
      Paras.push_back(Para);
    }
  }

  void ControlWord() {
    ++P;  // the backslash
    if (P >= Src.size()) Bad("it ends with a backslash");
    char C = Src[P];
    if (!std::isalpha(Byte(C))) {
      ++P;
      switch (C) {
        case '\'': {
          if (P + 2 > Src.size() || !std::isxdigit(Byte(Src[P])) || !std::isxdigit(Byte(Src[P + 1])))
            Bad("\\' is not followed by two hex digits");
          Byte B = Byte(std::stoi(Src.substr(P, 2), nullptr, 16));
          P += 2;
          if (Skipping()) return;
          if (S.Dest == TDest::Text || S.Dest == TDest::FontTable) Pending += char(B);
          return;
        }
        case '\\':
        case '{':
        case '}': FlushBytes(); Text1(String(1, C)); return;
        case '~': FlushBytes(); Special(0xA0); return;
        case '_': FlushBytes(); Text1("-"); return;
        case '\r':
        case '\n': FlushBytes(); EndParagraph(); return;
        default: return;  // \- \: \| and the like
      }
    }
    size_t Q = P;
    while (Q < Src.size() && std::isalpha(Byte(Src[Q])) && Q - P < 32) ++Q;
    String W = Src.substr(P, Q - P);
    bool HasParam = false;
    Integer N = 0;
    size_t R = Q;
    if (R < Src.size() && (Src[R] == '-' || std::isdigit(Byte(Src[R])))) {
      bool Neg = Src[R] == '-';
      if (Neg) ++R;
      Int64 V = 0;
      size_t Digits = R;
      while (R < Src.size() && std::isdigit(Byte(Src[R])) && R - Digits < 10) V = V * 10 + (Src[R++] - '0');
      HasParam = R > Digits;
      V = std::clamp<Int64>(Neg ? -V : V, -(Int64(1) << 31), (Int64(1) << 31) - 1);
      N = Integer(V);
    }
    if (R < Src.size() && Src[R] == ' ') ++R;
    P = R;
    if (W == "bin") {
      // Raw bytes (picture data) that may hold braces and backslashes.
      if (N < 0 || size_t(N) > Src.size() - P) Bad("\\bin runs past the end of the document");
      P += size_t(N);
      return;
    }
    Word(W, HasParam, N);
  }
};

struct TRtfWriter {
  const TCustomRichEdit& E;
  String Out;
  std::vector<TFontEntry> Fonts;
  std::vector<TColor> Colors;

  explicit TRtfWriter(const TCustomRichEdit& AE) : E(AE) {}

  Integer FontOf(const TCharFormat& F) {
    for (size_t I = 0; I < Fonts.size(); ++I)
      if (Fonts[I].Name == F.Name && Fonts[I].Charset == F.Charset && Fonts[I].Pitch == F.Pitch) return Integer(I);
    Fonts.push_back({F.Name, F.Charset, F.Pitch});
    return Integer(Fonts.size() - 1);
  }

  Integer ColorOf(TColor C) {
    if (C == clWindowText) return 0;
    TColor RGBValue = ColorToRGB(C);
    for (size_t I = 0; I < Colors.size(); ++I)
      if (Colors[I] == RGBValue) return Integer(I + 1);
    Colors.push_back(RGBValue);
    return Integer(Colors.size());
  }

  // A font name in the font table, where a plain ';' ends the entry.
  static String Name(const String& N) {
    String R;
    for (size_t I = 0; I < N.size();) {
      // ';' ends the entry and \tab is no text in the font table.
      if (N[I] == ';' || N[I] == '\t') {
        R += N[I] == ';' ? "\\'3b" : "\\'09";
        ++I;
      } else {
        Escape(R, N, I);
      }
    }
    return R;
  }

  String CharProps(const TCharFormat& F) {
    String R = "\\plain\\f" + IntToStr(FontOf(F)) + "\\fs" + IntToStr(std::max(1, F.Twips / 10));
    if (F.Style.Contains(fsBold)) R += "\\b";
    if (F.Style.Contains(fsItalic)) R += "\\i";
    if (F.Style.Contains(fsUnderline)) R += "\\ul";
    if (F.Style.Contains(fsStrikeOut)) R += "\\strike";
    if (F.Protected) R += "\\protect";
    if (Integer C = ColorOf(F.Color)) R += "\\cf" + IntToStr(C);
    return R + " ";
  }

  static String ParaProps(const TParaFormat& P) {
    String R = "\\pard";
    if (P.Alignment == taCenter) R += "\\qc";
    if (P.Alignment == taRightJustify) R += "\\qr";
    // First line at FirstIndent, the others LeftIndent further in.
    Integer Li = P.FirstIndent + P.LeftIndent, Fi = -P.LeftIndent;
    if (Fi) R += "\\fi" + IntToStr(Fi);
    if (Li) R += "\\li" + IntToStr(Li);
    if (P.RightIndent) R += "\\ri" + IntToStr(P.RightIndent);
    for (Integer T : P.Tabs) R += "\\tx" + IntToStr(T);
    if (P.Numbering == nsBullet) R += "{\\pntext \\u8226?\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb \\u8226?}}";
    // What follows starts with a control word or a group, so no delimiter.
    return R;
  }

  static void Escape(String& R, const String& T, size_t& I) {
    Byte B = Byte(T[I]);
    if (B == '\\' || B == '{' || B == '}') {
      R += '\\';
      R += char(B);
      ++I;
      return;
    }
    if (B == '\t') {
      R += "\\tab ";
      ++I;
      return;
    }
    auto Hex = [&](Byte H) {
      static const char Digits[] = "0123456789abcdef";
      R += "\\'";
      R += Digits[H >> 4];
      R += Digits[H & 15];
    };
    if (B < 0x80) {
      // Control characters as bytes of the code page, which maps them to themselves.
      if (B >= 0x20) R += char(B);
      else Hex(B);
      ++I;
      return;
    }
    // UTF-8 to a code point, written as \uN? (UTF-16 units, signed). A byte
    // that starts no valid sequence is written alone as a code page byte.
    size_t Len = B >= 0xF0 && B <= 0xF4 ? 4 : B >= 0xE0 ? 3 : B >= 0xC2 && B < 0xE0 ? 2 : 0;
    uint32_t C = Len ? B & (0xFF >> (Len + 1)) : 0;
    for (size_t K = 1; K < Len; ++K) {
      if (I + K >= T.size() || (Byte(T[I + K]) & 0xC0) != 0x80) {
        Len = 0;
        break;
      }
      C = (C << 6) | (Byte(T[I + K]) & 0x3F);
    }
    static const uint32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (Len == 0 || C < Least[Len] || C > 0x10FFFF || (C >= 0xD800 && C < 0xE000)) {
      Hex(B);
      ++I;
      return;
    }
    I += Len;
    auto Unit = [&](uint32_t U) { R += "\\u" + IntToStr(Integer(int16_t(uint16_t(U)))) + "?"; };
    if (C >= 0x10000) {
      C -= 0x10000;
      Unit(0xD800 + (C >> 10));
      Unit(0xDC00 + (C & 0x3FF));
    } else {
      Unit(C);
    }
  }

  String Write() {
    const String& T = E.FShadow;
    String Body;
    Integer Para = 0;
    Integer LastFormat = -1;
    Body += ParaProps(E.ParaFormatOfLine(0));
    size_t I = 0;
    while (I < T.size()) {
      if (T[I] == '\n') {
        // The paragraph mark has a format of its own, like any character.
        if (E.FChars[I] != LastFormat) Body += CharProps(E.FFormats[size_t(E.FChars[I])]);
        Body += "\\par\n";
        ++I;
        Body += ParaProps(E.ParaFormatOfLine(++Para));
        LastFormat = -1;
        continue;
      }
      Integer F = E.FChars[I];
      if (F != LastFormat) {
        Body += CharProps(E.FFormats[size_t(F)]);
        LastFormat = F;
      }
      Escape(Body, T, I);
    }
    // Every paragraph ends with its mark, the last one too: readers take
    // the document's final mark as its end, so an empty last paragraph
    // is kept.
    Body += "\\par\n";
    FontOf(E.FFormats[0]);
    String Head = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl";
    for (size_t K = 0; K < Fonts.size(); ++K) {
      Head += "{\\f" + IntToStr(Integer(K)) + "\\fnil\\fcharset" + IntToStr(Fonts[K].Charset);
      if (Fonts[K].Pitch != fpDefault) Head += Fonts[K].Pitch == fpFixed ? "\\fprq1" : "\\fprq2";
      Head += " " + Name(Fonts[K].Name) + ";}";
    }
    Head += "}\n";
    if (!Colors.empty()) {
      Head += "{\\colortbl ;";
      for (TColor C : Colors)
        Head += "\\red" + IntToStr(GetRValue(TColorRef(C))) + "\\green" + IntToStr(GetGValue(TColorRef(C))) +
                "\\blue" + IntToStr(GetBValue(TColorRef(C))) + ";";
      Head += "}\n";
    }
    return Head + Body + "}\n";
  }
};

bool TCustomRichEdit::IsRtf(const String& Data) {
  size_t P = 0;
  while (P < Data.size() && std::isspace(Byte(Data[P]))) ++P;
  return Data.compare(P, 5, "{\\rtf") == 0;
}

String TCustomRichEdit::GetRTF() {
  TRtfWriter W(*this);
  return W.Write();
}

void TCustomRichEdit::SetRTF(const String& Rtf) {
  TRtfReader R(*this, Rtf);
  R.Read();
  if (R.Formats.empty()) R.Formats.push_back(FFormats[0]);
  // Index 0 stays the control's default format.
  std::vector<TCharFormat> Formats{FFormats[0]};
  std::vector<Integer> Map(R.Formats.size());
  for (size_t I = 0; I < R.Formats.size(); ++I) {
    auto It = std::find(Formats.begin(), Formats.end(), R.Formats[I]);
    Map[I] = Integer(It - Formats.begin());
    if (It == Formats.end()) Formats.push_back(R.Formats[I]);
  }
  for (auto& C : R.Chars) C = Map[size_t(C)];
  SetDocument(R.Text, std::move(R.Chars), std::move(Formats), std::move(R.Paras));
}

}  // namespace vcl
