/*
 * Reads and writes XML as a tree of elements that own their attributes, their child elements and
 * one text value. Loading runs a recursive-descent parser over the whole text in memory, settles
 * its encoding first, and hands the finished tree to the document only when parsing succeeded.
 * Saving walks the tree recursively, checks names and texts, and builds one string before a stream
 * or file is touched. Names that XML cannot carry are stored in an _xHHHH_ form that the parser
 * turns back. CDATA sections are child elements of their own class and are passed over by lookups
 * by name.
 */
#include "KxSimpleXML.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "IniFiles.internal.h"
#include "Utf8.h"
#include "SysUtils.h"
#include "TypInfo.h"

namespace kx {

VCL_CLASS(EKxSimpleXMLError, EQuillException)
VCL_CLASS(TKxSimpleXMLProp, TObject)
VCL_CLASS(TKxSimpleXMLProps, TObject)
VCL_CLASS(TKxSimpleXMLElems, TObject)
VCL_CLASS(TKxSimpleXMLElem, TObject)
VCL_CLASS(TKxSimpleXMLElemCData, TKxSimpleXMLElem)
VCL_ENUM(TKxSimpleXMLOption, sxoAutoCreate, sxoAutoIndent)
VCL_SET(TKxSimpleXMLOptions, TKxSimpleXMLOption)
VCL_CLASS_EX(TKxSimpleXML, TKxComponent, &DefaultFactory<TKxSimpleXML>, {
  using X = TKxSimpleXML;
  Published<X>(Rec)
      .Prop("FileName", &X::GetFileName, &X::SetFileName)
      .Prop("IndentString", &X::GetIndentString, &X::SetIndentString)
      .Prop("Options", &X::GetOptions, &X::SetOptions);
})

namespace {

// Bounds the recursion of the parser and the writer, so a deeply nested document ends in an error
// and not in an exhausted stack.
constexpr int MaxDepth = 256;

String BoolText(bool Value) { return Value ? "True" : "False"; }

// Accepts True and False in any case, or an integer, where nonzero is true: "2" gives true and "0"
// gives false. On other text it returns false and leaves Value unset, so callers must test the
// result before using Value.
bool ReadBool(const String& S, bool& Value) {
  if (SameText(S, "True")) { Value = true; return true; }
  if (SameText(S, "False")) { Value = false; return true; }
  Int64 N;
  if (TryStrToInt64(Trim(S), N)) { Value = N != 0; return true; }
  return false;
}

// Text that is not an integer, the empty string included, yields Default and not an error.
Int64 ReadInt(const String& S, Int64 Default) {
  Int64 N;
  return TryStrToInt64(Trim(S), N) ? N : Default;
}


// Decodes one UTF-8 sequence at S[I]; returns its length, 0 when invalid.
size_t DecodeUtf8(const String& S, size_t I, uint32_t& C) {
  // Bytes are read as unsigned, because a plain char may be signed and would break the comparisons
  // and shifts below.
  auto B = [&](size_t K) { return static_cast<unsigned char>(S[K]); };
  unsigned char C0 = B(I);
  size_t Len;
  // Min is the smallest code that needs this length. It rejects overlong forms: C0 80 decodes to
  // 0, which is below 0x80.
  uint32_t Min;
  if (C0 < 0x80) { C = C0; return 1; }
  if ((C0 & 0xE0) == 0xC0) { Len = 2; C = C0 & 0x1F; Min = 0x80; }
  else if ((C0 & 0xF0) == 0xE0) { Len = 3; C = C0 & 0x0F; Min = 0x800; }
  else if ((C0 & 0xF8) == 0xF0) { Len = 4; C = C0 & 0x07; Min = 0x10000; }
  else return 0;
  // Tests the whole sequence against the end first, so the loop cannot read past a truncated
  // character.
  if (I + Len > S.size()) return 0;
  for (size_t K = 1; K < Len; ++K) {
    if ((B(I + K) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits. For E2 82 AC, C goes from 0x2 to 0x82 to 0x20AC, the
    // euro sign.
    C = (C << 6) | (B(I + K) & 0x3F);
  }
  // Surrogate halves are refused as well: they are code units of UTF-16 and no characters in
  // UTF-8.
  if (C < Min || C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF)) return 0;
  return Len;
}

// Characters an XML 1.0 document can hold (as a reference, also the C0
// controls other than NUL, which this writer emits as references).
bool RefAllowed(uint32_t C) {
  return C != 0 && C <= 0x10FFFF && !(C >= 0xD800 && C <= 0xDFFF) && C != 0xFFFE && C != 0xFFFF;
}

bool IsNameStart(uint32_t C) {
  return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_' || C == ':' ||
         (C >= 0xC0 && C <= 0xD6) || (C >= 0xD8 && C <= 0xF6) || (C >= 0xF8 && C <= 0x2FF) ||
         (C >= 0x370 && C <= 0x37D) || (C >= 0x37F && C <= 0x1FFF) || (C >= 0x200C && C <= 0x200D) ||
         (C >= 0x2070 && C <= 0x218F) || (C >= 0x2C00 && C <= 0x2FEF) || (C >= 0x3001 && C <= 0xD7FF) ||
         (C >= 0xF900 && C <= 0xFDCF) || (C >= 0xFDF0 && C <= 0xFFFD) || (C >= 0x10000 && C <= 0xEFFFF);
}

// Digits, '-' and '.' may continue a name but not begin it, so callers must track whether they are
// at the first character.
bool IsNameChar(uint32_t C) {
  return IsNameStart(C) || C == '-' || C == '.' || (C >= '0' && C <= '9') || C == 0xB7 ||
         (C >= 0x300 && C <= 0x36F) || (C >= 0x203F && C <= 0x2040);
}

bool IsHex(char C) { return std::isxdigit(static_cast<unsigned char>(C)) != 0; }

// _xHHHH_ at S[I].
bool IsEscapeAt(const String& S, size_t I) {
  // The form takes exactly seven bytes, and the length test comes first so that the indexed reads
  // stay inside S.
  if (I + 7 > S.size() || S[I] != '_' || S[I + 1] != 'x' || S[I + 6] != '_') return false;
  for (size_t K = I + 2; K < I + 6; ++K)
    if (!IsHex(S[K])) return false;
  return true;
}

String HexCode(uint32_t C) {
  char Buf[16];
  std::snprintf(Buf, sizeof Buf, "_x%04X_", unsigned(C));
  return Buf;
}

String HexEscape(uint32_t C) {
  // Characters beyond the 16-bit range are written as their UTF-16 pair.
  if (C > 0xFFFF) {
    // Example: U+1F600 leaves 0xF600, whose upper bits 0x3D and lower ten bits 0x200 give
    // "_xD83D__xDE00_". DecodeXmlName joins such a pair again.
    C -= 0x10000;
    return HexEscape(0xD800 + (C >> 10)) + HexEscape(0xDC00 + (C & 0x3FF));
  }
  return HexCode(C);
}

// Turns any nonempty valid UTF-8 name into an ASCII XML name that DecodeXmlName can reverse.
// Characters not allowed at their position are escaped: "a b" becomes "a_x0020_b" and "1st"
// becomes "_x0031_st".
String EncodeName(const String& Name) {
  String Out;
  size_t I = 0;
  bool First = true;
  while (I < Name.size()) {
    uint32_t C;
    size_t Len = DecodeUtf8(Name, I, C);
    if (Len == 0) throw EKxSimpleXMLError(Format("The name \"%s\" is not valid UTF-8", {Name}));
    bool Ok = First ? IsNameStart(C) : IsNameChar(C);
    // An underscore that happens to start an escape form is itself escaped, or reading would
    // decode it: "_x0041_" is written as "_x005F_x0041_" and comes back unchanged, not as "A".
    if (C == '_' && IsEscapeAt(Name, I)) Ok = false;
    // A colon would make a namespace prefix, and "xmlns" declares one, to
    // every namespace-aware reader. Letters beyond ASCII are escaped too:
    // readers that follow the older name rules of XML 1.0 (expat among
    // them) refuse many that the current rules allow.
    if (C == ':' || C >= 0x80 || (First && Name == "xmlns")) Ok = false;
    if (Ok)
      Out.append(Name, I, Len);
    else
      Out += HexEscape(C);
    I += Len;
    First = false;
  }
  return Out;
}

String DecodeXmlName(const String& Name) {
  // Without "_x" there can be no escape, so the common name is returned as it is.
  if (Name.find("_x") == String::npos) return Name;
  String Out;
  size_t I = 0;
  while (I < Name.size()) {
    if (IsEscapeAt(Name, I)) {
      // IsEscapeAt has checked for four hex digits, so stoul cannot fail here.
      uint32_t C = uint32_t(std::stoul(Name.substr(I + 2, 4), nullptr, 16));
      I += 7;
      if (C >= 0xD800 && C <= 0xDBFF && IsEscapeAt(Name, I)) {
        uint32_t Low = uint32_t(std::stoul(Name.substr(I + 2, 4), nullptr, 16));
        if (Low >= 0xDC00 && Low <= 0xDFFF) {
          // Reverses the split in HexEscape: D83D and DE00 give 0x10000 + 0xF400 + 0x200, which is
          // 0x1F600.
          C = 0x10000 + ((C - 0xD800) << 10) + (Low - 0xDC00);
          I += 7;
        }
      }
      // Codes that are no permitted character, such as NUL or a lone surrogate, stay in the name
      // as escape text.
      if (RefAllowed(C))
        AppendUtf8Char(Out, C);
      else
        Out += HexCode(C);
    } else {
      // Copying single bytes keeps UTF-8 intact, since the bytes of a multi-byte character are
      // never ASCII and cannot look like an underscore.
      Out += Name[I++];
    }
  }
  return Out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Encoding of text
// ---------------------------------------------------------------------------

String XMLEncode(const String& S) {
  // The reserved size is only a lower bound; each replacement makes the result longer than S.
  String Out;
  Out.reserve(S.size());
  for (char Ch : S) {
    unsigned char C = static_cast<unsigned char>(Ch);
    switch (Ch) {
      case '&': Out += "&amp;"; break;
      case '<': Out += "&lt;"; break;
      case '>': Out += "&gt;"; break;
      case '"': Out += "&quot;"; break;
      case '\'': Out += "&apos;"; break;
      default:
        // A carriage return becomes "&#13;", because a literal one would be read back as a line
        // feed. Line feeds and tabs stay literal here, and WriteElem escapes them further for
        // attribute values.
        if (C < 0x20 && Ch != '\n' && Ch != '\t')
          Out += Format("&#%d;", {Integer(C)});
        else
          Out += Ch;
    }
  }
  return Out;
}

namespace {

[[noreturn]] void RaiseAt(Integer Line, const String& What) {
  if (Line > 0) throw EKxSimpleXMLError(Format("XML error in line %d: %s", {Line, What}));
  throw EKxSimpleXMLError(What);
}

// Decodes the reference starting at S[I] ('&'); appends its character and
// returns the index after the ';'. A failure names Line (when above 0).
size_t DecodeReference(const String& S, size_t I, String& Out, Integer Line) {
  size_t End = S.find(';', I);
  // The distance limit keeps a stray '&' from being paired with a semicolon far away. The longest
  // name needed here, such as "&#x10FFFF;", lies well within it.
  if (End == String::npos || End - I > 12) RaiseAt(Line, "'&' must start an entity or character reference");
  String Ref = S.substr(I + 1, End - I - 1);
  if (Ref == "amp") Out += '&';
  else if (Ref == "lt") Out += '<';
  else if (Ref == "gt") Out += '>';
  else if (Ref == "quot") Out += '"';
  else if (Ref == "apos") Out += '\'';
  else if (Ref.size() > 1 && Ref[0] == '#') {
    // Only a lowercase x marks a hexadecimal reference, as XML prescribes; "&#X41;" fails at the
    // digit check.
    bool HexRef = Ref[1] == 'x';
    String Digits = Ref.substr(HexRef ? 2 : 1);
    bool Ok = !Digits.empty();
    uint64_t C = 0;
    for (char D : Digits) {
      if (HexRef ? !IsHex(D) : !(D >= '0' && D <= '9')) { Ok = false; break; }
      C = C * (HexRef ? 16 : 10) + uint64_t(std::isdigit(static_cast<unsigned char>(D)) ? D - '0' : (std::tolower(D) - 'a' + 10));
      // Checked after each digit, so C cannot overflow however many leading or trailing digits
      // there are.
      if (C > 0x10FFFF) { Ok = false; break; }
    }
    if (!Ok || !RefAllowed(uint32_t(C)))
      RaiseAt(Line, Format("invalid character reference \"&%s;\"", {Ref}));
    // The character is added as data and not scanned again, so "&#38;lt;" yields the text "&lt;"
    // and not '<'.
    AppendUtf8Char(Out, uint32_t(C));
  } else {
    RaiseAt(Line, Format("unknown entity \"&%s;\"", {Ref}));
  }
  return End + 1;
}

}  // namespace

// Reverses XMLEncode for text without NUL. A malformed or unknown reference raises an error and is
// not copied through.
String XMLDecode(const String& S) {
  String Out;
  Out.reserve(S.size());
  size_t I = 0;
  while (I < S.size()) {
    if (S[I] == '&')
      I = DecodeReference(S, I, Out, 0);
    else
      Out += S[I++];
  }
  return Out;
}

// ---------------------------------------------------------------------------
// Attributes
// ---------------------------------------------------------------------------

Int64 TKxSimpleXMLProp::GetIntValue(Int64 Default) const { return ReadInt(FValue, Default); }
void TKxSimpleXMLProp::SetIntValue(Int64 Value) { FValue = IntToStr(Value); }
// Default stands in for a value that is neither a Boolean word nor an integer, an empty value
// included.
bool TKxSimpleXMLProp::GetBoolValue(bool Default) const {
  bool B;
  return ReadBool(FValue, B) ? B : Default;
}
void TKxSimpleXMLProp::SetBoolValue(bool Value) { FValue = BoolText(Value); }

// Attribute names are unique within an element, so adding an existing name replaces its value and
// returns the same object. The collection owns the result, and the pointer holds until that
// attribute is deleted.
TKxSimpleXMLProp* TKxSimpleXMLProps::Add(const String& Name, const String& Value) {
  if (TKxSimpleXMLProp* P = ItemNamed(Name)) {
    P->SetValue(Value);
    return P;
  }
  FItems.push_back(std::make_unique<TKxSimpleXMLProp>(Name, Value));
  return FItems.back().get();
}

TKxSimpleXMLProp* TKxSimpleXMLProps::Add(const String& Name, Int64 Value) { return Add(Name, IntToStr(Value)); }
TKxSimpleXMLProp* TKxSimpleXMLProps::Add(const String& Name, bool Value) { return Add(Name, BoolText(Value)); }

TKxSimpleXMLProp* TKxSimpleXMLProps::Item(Integer Index) const {
  // Range errors raise here, which lets Delete use this method as its check.
  if (Index < 0 || Index >= Count())
    throw EKxSimpleXMLError(Format("Attribute index out of range (%d)", {Index}));
  return FItems[size_t(Index)].get();
}

// A linear search with exact, case-sensitive comparison; the result is null when there is no such
// attribute.
TKxSimpleXMLProp* TKxSimpleXMLProps::ItemNamed(const String& Name) const {
  for (const auto& P : FItems)
    if (P->GetName() == Name) return P.get();
  return nullptr;
}

String TKxSimpleXMLProps::Value(const String& Name, const String& Default) const {
  TKxSimpleXMLProp* P = ItemNamed(Name);
  // Default applies only to a missing attribute; one that is present but empty returns the empty
  // string.
  return P ? P->GetValue() : Default;
}

Int64 TKxSimpleXMLProps::IntValue(const String& Name, Int64 Default) const {
  TKxSimpleXMLProp* P = ItemNamed(Name);
  // Default serves twice here: for a missing attribute and for one whose text is not an integer.
  return P ? P->GetIntValue(Default) : Default;
}

bool TKxSimpleXMLProps::BoolValue(const String& Name, bool Default) const {
  TKxSimpleXMLProp* P = ItemNamed(Name);
  return P ? P->GetBoolValue(Default) : Default;
}

void TKxSimpleXMLProps::Delete(Integer Index) {
  // Called only for its range check, since erasing an iterator outside the list would be undefined
  // behaviour.
  Item(Index);
  FItems.erase(FItems.begin() + Index);
}

// An unknown name is ignored. Returning right after the erase matters, because It is no longer
// valid then.
void TKxSimpleXMLProps::Delete(const String& Name) {
  for (auto It = FItems.begin(); It != FItems.end(); ++It)
    if ((*It)->GetName() == Name) {
      FItems.erase(It);
      return;
    }
}

// ---------------------------------------------------------------------------
// Elements
// ---------------------------------------------------------------------------

TKxSimpleXMLElem::TKxSimpleXMLElem(const String& AName)
    : FName(AName), FItems(std::make_unique<TKxSimpleXMLElems>(this)),
      FProps(std::make_unique<TKxSimpleXMLProps>()) {}

// Defined where the collection classes are complete types, which deleting them through unique_ptr
// requires.
TKxSimpleXMLElem::~TKxSimpleXMLElem() = default;

Int64 TKxSimpleXMLElem::GetIntValue(Int64 Default) const { return ReadInt(FValue, Default); }
void TKxSimpleXMLElem::SetIntValue(Int64 Value) { FValue = IntToStr(Value); }
bool TKxSimpleXMLElem::GetBoolValue(bool Default) const {
  bool B;
  return ReadBool(FValue, B) ? B : Default;
}
void TKxSimpleXMLElem::SetBoolValue(bool Value) { FValue = BoolText(Value); }

// Destroys all children and attributes, so pointers to them become invalid. The element's own name
// stays.
void TKxSimpleXMLElem::Clear() {
  FValue.clear();
  FItems->Clear();
  FProps->Clear();
}

// The common entry for new children: it takes ownership and links the child to the element that
// owns this collection. The returned pointer stays valid while the list grows, because the list
// holds pointers and not the elements themselves.
TKxSimpleXMLElem* TKxSimpleXMLElems::Append(std::unique_ptr<TKxSimpleXMLElem> Elem) {
  Elem->FParent = FParent;
  FItems.push_back(std::move(Elem));
  return FItems.back().get();
}

// Appends without a search, so unlike attributes, several children may share one name.
TKxSimpleXMLElem* TKxSimpleXMLElems::Add(const String& Name) {
  return Append(std::make_unique<TKxSimpleXMLElem>(Name));
}

TKxSimpleXMLElem* TKxSimpleXMLElems::Add(const String& Name, const String& Value) {
  TKxSimpleXMLElem* E = Add(Name);
  E->SetValue(Value);
  return E;
}

TKxSimpleXMLElem* TKxSimpleXMLElems::Add(const String& Name, Int64 Value) { return Add(Name, IntToStr(Value)); }
TKxSimpleXMLElem* TKxSimpleXMLElems::Add(const String& Name, bool Value) { return Add(Name, BoolText(Value)); }

TKxSimpleXMLElem* TKxSimpleXMLElems::AddCData(const String& Value) {
  return Append(std::make_unique<TKxSimpleXMLElemCData>(Value));
}

TKxSimpleXMLElem* TKxSimpleXMLElems::Item(Integer Index) const {
  if (Index < 0 || Index >= Count())
    throw EKxSimpleXMLError(Format("Element index out of range (%d)", {Index}));
  return FItems[size_t(Index)].get();
}

// Returns the first match in document order. CDATA children are passed over even if their name
// would match.
TKxSimpleXMLElem* TKxSimpleXMLElems::ItemNamed(const String& Name) const {
  for (const auto& E : FItems)
    if (!dynamic_cast<TKxSimpleXMLElemCData*>(E.get()) && E->GetName() == Name) return E.get();
  return nullptr;
}

String TKxSimpleXMLElems::Value(const String& Name, const String& Default) const {
  TKxSimpleXMLElem* E = ItemNamed(Name);
  return E ? E->GetValue() : Default;
}

Int64 TKxSimpleXMLElems::IntValue(const String& Name, Int64 Default) const {
  TKxSimpleXMLElem* E = ItemNamed(Name);
  return E ? E->GetIntValue(Default) : Default;
}

bool TKxSimpleXMLElems::BoolValue(const String& Name, bool Default) const {
  TKxSimpleXMLElem* E = ItemNamed(Name);
  return E ? E->GetBoolValue(Default) : Default;
}

void TKxSimpleXMLElems::Delete(Integer Index) {
  Item(Index);
  FItems.erase(FItems.begin() + Index);
}

// Removes only the first matching element, so further ones with the same name remain; CDATA
// children are not considered.
void TKxSimpleXMLElems::Delete(const String& Name) {
  for (auto It = FItems.begin(); It != FItems.end(); ++It)
    if (!dynamic_cast<TKxSimpleXMLElemCData*>(It->get()) && (*It)->GetName() == Name) {
      FItems.erase(It);
      return;
    }
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

class TKxSimpleXMLParser {
 public:
  explicit TKxSimpleXMLParser(String Text) : S(std::move(Text)) {}

  // The order matters: the byte order mark is skipped, the declaration settles the encoding, and
  // only then is the text checked as UTF-8, since Latin-1 input would fail before its conversion.
  // If anything raises, Root frees the partial tree.
  std::unique_ptr<TKxSimpleXMLElem> Parse(String& Version, String& Encoding) {
    if (S.compare(0, 3, "\xEF\xBB\xBF") == 0) P = 3;
    Version = "1.0";
    Encoding = "UTF-8";
    if (S.compare(P, 5, "<?xml") == 0 && P + 5 < S.size() && IsSpace(S[P + 5])) ReadDeclaration(Version, Encoding);
    CheckUtf8();
    std::unique_ptr<TKxSimpleXMLElem> Root;
    for (;;) {
      SkipSpace();
      if (P >= S.size()) break;
      if (StartsWith("<!--")) SkipComment();
      else if (StartsWith("<?")) SkipPI();
      else if (StartsWith("<!DOCTYPE")) {
        if (Root) Fail("a document type declaration must come before the root element");
        SkipDoctype();
      } else if (S[P] == '<' && !Root) {
        Root = std::make_unique<TKxSimpleXMLElem>();
        ReadElement(Root.get(), 1);
      } else if (S[P] == '<') {
        Fail("only one root element is allowed");
      } else {
        Fail("text outside the root element");
      }
    }
    if (!Root) Fail("the document has no root element");
    return Root;
  }

 private:
  String S;
  String Converted;
  // P is a byte index into S and Line the matching line number. Steps that may cross a line feed
  // go through Advance to keep the two together; P is moved directly only over text without line
  // feeds.
  size_t P = 0;
  Integer Line = 1;

  static bool IsSpace(char C) { return C == ' ' || C == '\t' || C == '\n' || C == '\r'; }

  [[noreturn]] void Fail(const String& What) { RaiseAt(Line, What); }

  bool StartsWith(const char* T) const { return S.compare(P, std::strlen(T), T) == 0; }

  void Advance(size_t N) {
    for (size_t K = 0; K < N && P < S.size(); ++K)
      if (S[P++] == '\n') ++Line;
  }

  void SkipSpace() {
    while (P < S.size() && IsSpace(S[P])) Advance(1);
  }

  void Expect(const char* T) {
    if (!StartsWith(T)) Fail(Format("\"%s\" expected", {String(T)}));
    Advance(std::strlen(T));
  }

  // Moves past the next occurrence of Terminator; fails with What at the end.
  void SkipPast(const char* Terminator, const char* What) {
    // The search starts at P, so callers must first step over the opening mark. In "<!-->", for
    // instance, the dashes of the opening must not count as the end.
    size_t End = S.find(Terminator, P);
    if (End == String::npos) Fail(What);
    Advance(End + std::strlen(Terminator) - P);
  }

  void CheckUtf8() {
    // Counts lines in a local variable, because this pass looks ahead and Line must still describe
    // P afterwards. Line is set only just before failing.
    Integer L = Line;
    for (size_t I = P; I < S.size();) {
      uint32_t C;
      size_t Len = DecodeUtf8(S, I, C);
      if (Len == 0) {
        Line = L;
        Fail("the text is not valid UTF-8");
      }
      if (C == 0) {
        Line = L;
        Fail("the text holds a NUL character");
      }
      if (C == '\n') ++L;
      I += Len;
    }
  }

  void ReadDeclaration(String& Version, String& Encoding) {
    // Steps over "<?xml"; Parse has already checked that white space follows it.
    Advance(5);
    for (;;) {
      SkipSpace();
      if (StartsWith("?>")) {
        Advance(2);
        break;
      }
      if (P >= S.size()) Fail("unterminated XML declaration");
      String Name = ReadName();
      SkipSpace();
      Expect("=");
      SkipSpace();
      String Value = ReadAttributeValue();
      if (Name == "version") {
        // Accepts "1." followed by at least one digit: "1.0" and "1.1" pass, "1." and "2.0" do
        // not.
        if (Value.size() < 3 || Value.compare(0, 2, "1.") != 0 ||
            Value.find_first_not_of("0123456789", 2) != String::npos)
          Fail(Format("unsupported XML version \"%s\"", {Value}));
        Version = Value;
      } else if (Name == "encoding") {
        if (SameText(Value, "UTF-8") || SameText(Value, "US-ASCII") || SameText(Value, "ASCII")) {
          // already UTF-8 (ASCII is a subset)
        } else if (SameText(Value, "ISO-8859-1") || SameText(Value, "latin1")) {
          // Held as UTF-8 from here on.
          String Out = S.substr(0, P);
          // Each Latin-1 byte equals its character code, so E9 becomes the two bytes C3 A9. The
          // part before P is copied unchanged, which keeps P valid in the converted text.
          for (size_t I = P; I < S.size(); ++I) AppendUtf8Char(Out, static_cast<unsigned char>(S[I]));
          Converted = std::move(Out);
          SwapText();
        } else {
          Fail(Format("unsupported encoding \"%s\"", {Value}));
        }
        // The tree holds UTF-8 whatever the source was, so this is also the encoding a later save
        // declares.
        Encoding = "UTF-8";
      } else if (Name != "standalone") {
        Fail(Format("unknown item \"%s\" in the XML declaration", {Name}));
      }
    }
  }

  // The parser reads S; after a conversion it reads the converted copy.
  void SwapText() { S.swap(Converted); }

  String ReadName() {
    size_t Start = P;
    bool First = true;
    while (P < S.size()) {
      uint32_t C;
      size_t Len = DecodeUtf8(S, P, C);
      // An invalid sequence ends the name here. The test is needed because names in the
      // declaration are read before CheckUtf8 has run.
      if (Len == 0 || !(First ? IsNameStart(C) : IsNameChar(C))) break;
      P += Len;
      First = false;
    }
    if (P == Start) Fail("a name was expected");
    return S.substr(Start, P - Start);
  }

  String ReadAttributeValue() {
    if (P >= S.size() || (S[P] != '"' && S[P] != '\'')) Fail("a quoted value was expected");
    char Quote = S[P];
    Advance(1);
    String Out;
    for (;;) {
      if (P >= S.size()) Fail("unterminated attribute value");
      char C = S[P];
      if (C == Quote) {
        Advance(1);
        return Out;
      }
      if (C == '<') Fail("'<' in an attribute value");
      if (C == '&') {
        // A character given by reference is added as it is: "&#10;" yields a real line feed, while
        // a literal one becomes a blank below. The writer relies on this difference.
        P = DecodeReference(S, P, Out, Line);
      } else if (C == '\r' || C == '\n' || C == '\t') {
        // Literal white space in a value reads as a blank (a CR LF pair as one).
        if (C == '\r' && P + 1 < S.size() && S[P + 1] == '\n') Advance(1);
        Out += ' ';
        Advance(1);
      } else {
        Out += C;
        // Line feeds are handled in the branch above, so P can move here without updating Line.
        ++P;
      }
    }
  }

  void SkipComment() { Advance(4); SkipPast("-->", "unterminated comment"); }
  void SkipPI() {
    // The XML declaration is valid only at the very start, where Parse handles it; the name is
    // refused in any case here.
    Advance(2);
    String Target = ReadName();
    if (SameText(Target, "xml")) Fail("misplaced XML declaration");
    SkipPast("?>", "unterminated processing instruction");
  }
  void SkipDoctype() {
    Advance(9);
    while (P < S.size() && S[P] != '>') {
      if (S[P] == '[') Fail("document type declarations with an internal subset are not supported");
      // Quoted parts are skipped as a whole, so a '>' inside an identifier does not end the
      // declaration.
      if (S[P] == '"' || S[P] == '\'') {
        size_t End = S.find(S[P], P + 1);
        if (End == String::npos) Fail("unterminated document type declaration");
        Advance(End + 1 - P);
      } else {
        Advance(1);
      }
    }
    if (P >= S.size()) Fail("unterminated document type declaration");
    Advance(1);
  }

  // Reads an element starting at '<' into E.
  void ReadElement(TKxSimpleXMLElem* E, int Depth) {
    // The root is read at depth 1, so 256 nested levels pass and the next one fails.
    if (Depth > MaxDepth) Fail(Format("elements nest deeper than %d levels", {MaxDepth}));
    Advance(1);
    String RawName = ReadName();
    E->SetName(DecodeXmlName(RawName));
    for (;;) {
      // Remembered before skipping, because attributes must be separated: a="1"b="2" is refused,
      // yet the tag may close directly after a value.
      bool HadSpace = P < S.size() && IsSpace(S[P]);
      SkipSpace();
      if (P >= S.size()) Fail(Format("unterminated start tag of \"%s\"", {RawName}));
      if (StartsWith("/>")) {
        Advance(2);
        return;
      }
      if (S[P] == '>') {
        Advance(1);
        break;
      }
      if (!HadSpace) Fail("white space expected between attributes");
      String AttrName = DecodeXmlName(ReadName());
      SkipSpace();
      Expect("=");
      SkipSpace();
      String Value = ReadAttributeValue();
      // The check has to come before Add, which would silently replace the first value. It
      // compares decoded names, so two spellings of one name count as a duplicate.
      if (E->GetProperties()->ItemNamed(AttrName)) Fail(Format("attribute \"%s\" given twice", {AttrName}));
      E->GetProperties()->Add(AttrName, Value);
    }
    // Collects all character data of this element, before, between and after its children, into
    // one value; where each piece stood among the children is not recorded.
    String Text;
    for (;;) {
      if (P >= S.size()) Fail(Format("element \"%s\" is not closed", {RawName}));
      char C = S[P];
      if (C == '<') {
        if (StartsWith("</")) {
          Advance(2);
          size_t Start = P;
          String EndName = ReadName();
          // Raw names are compared, before decoding, so the end tag must match the start tag byte
          // for byte.
          if (EndName != RawName)
            Fail(Format("\"</%s>\" expected, \"</%s>\" found", {RawName, S.substr(Start, P - Start)}));
          SkipSpace();
          Expect(">");
          break;
        }
        if (StartsWith("<!--")) {
          SkipComment();
        } else if (StartsWith("<![CDATA[")) {
          Advance(9);
          // The content is taken literally up to the first "]]>", with no references decoded; only
          // line ends are normalized.
          size_t End = S.find("]]>", P);
          if (End == String::npos) Fail("unterminated CDATA section");
          String Data = NormalizeLineEnds(S.substr(P, End - P));
          Advance(End + 3 - P);
          E->GetItems()->AddCData(Data);
        } else if (StartsWith("<?")) {
          SkipPI();
        } else if (StartsWith("<!")) {
          Fail("unexpected markup declaration");
        } else {
          // The child joins the tree with an empty name, and the recursive call sets its real name
          // and content.
          TKxSimpleXMLElem* Child = E->GetItems()->Add(String());
          ReadElement(Child, Depth + 1);
        }
      } else if (C == '&') {
        P = DecodeReference(S, P, Text, Line);
      } else if (C == '\r') {
        // CR LF and a lone CR both become one line feed, as XML requires for parsed text.
        if (P + 1 < S.size() && S[P + 1] == '\n') Advance(1);
        Text += '\n';
        Advance(1);
      } else {
        if (C == '>' && P >= 2 && S.compare(P - 2, 2, "]]") == 0) Fail("\"]]>\" in text");
        Text += C;
        Advance(1);
      }
    }
    // With real child elements, text of only white space is taken as layout and dropped: "<a> <b/>
    // </a>" gives a an empty value. "<a> </a>" keeps its blank, and CDATA children alone do not
    // cause the dropping.
    bool HasElements = false;
    for (Integer I = 0; I < E->GetItems()->Count(); ++I)
      if (!dynamic_cast<TKxSimpleXMLElemCData*>(E->GetItems()->Item(I))) HasElements = true;
    if (HasElements && Text.find_first_not_of(" \t\n") == String::npos) Text.clear();
    E->SetValue(Text);
  }

  static String NormalizeLineEnds(const String& T) {
    String Out;
    for (size_t I = 0; I < T.size(); ++I) {
      if (T[I] == '\r') {
        Out += '\n';
        if (I + 1 < T.size() && T[I + 1] == '\n') ++I;
      } else {
        Out += T[I];
      }
    }
    return Out;
  }
};

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

namespace {

// Only validates. NUL gets its own error because XML has no reference for it either, whereas other
// control characters can be written as references.
void CheckText(const String& T, const char* What) {
  for (size_t I = 0; I < T.size();) {
    uint32_t C;
    size_t Len = DecodeUtf8(T, I, C);
    if (Len == 0) throw EKxSimpleXMLError(Format("The %s is not valid UTF-8", {String(What)}));
    if (C == 0) throw EKxSimpleXMLError(Format("The %s holds a NUL character, which XML cannot hold", {String(What)}));
    I += Len;
  }
}

void WriteCData(String& Out, const String& Value) {
  CheckText(Value, "CDATA text");
  Out += "<![CDATA[";
  size_t Start = 0;
  // A section cannot contain "]]>", so each occurrence is split after its brackets: "a]]>b"
  // becomes "<![CDATA[a]]]]><![CDATA[>b]]>". Start moves on by two, so the '>' opens the next
  // section. The parser returns these as separate CDATA children.
  for (size_t Pos; (Pos = Value.find("]]>", Start)) != String::npos; Start = Pos + 2) {
    Out.append(Value, Start, Pos + 2 - Start);
    Out += "]]><![CDATA[";
  }
  Out.append(Value, Start, String::npos);
  Out += "]]>";
}

// Writes one element with its subtree at the end of Out. Errors are raised midway, leaving Out
// incomplete, so the caller must discard it then.
void WriteElem(String& Out, const TKxSimpleXMLElem* E, const String& Indent, bool DoIndent, int Level) {
  auto NewLine = [&](int L) {
    if (!DoIndent) return;
    Out += '\n';
    for (int K = 0; K < L; ++K) Out += Indent;
  };
  if (Level > MaxDepth)
    throw EKxSimpleXMLError(Format("Elements nest deeper than %d levels", {MaxDepth}));
  if (E->GetName().empty()) throw EKxSimpleXMLError("An element without a name cannot be written");
  String Name = EncodeName(E->GetName());
  Out += '<';
  Out += Name;
  TKxSimpleXMLProps* Props = E->GetProperties();
  for (Integer I = 0; I < Props->Count(); ++I) {
    TKxSimpleXMLProp* Pr = Props->Item(I);
    if (Pr->GetName().empty()) throw EKxSimpleXMLError("An attribute without a name cannot be written");
    CheckText(Pr->GetValue(), "attribute value");
    Out += ' ';
    Out += EncodeName(Pr->GetName());
    Out += "=\"";
    String V = XMLEncode(Pr->GetValue());
    // Literal tabs and line breaks would read back as blanks.
    for (char C : V) {
      // XMLEncode has already run, so these references are added last; encoding them again would
      // turn their '&' into "&amp;".
      if (C == '\n') Out += "&#10;";
      else if (C == '\t') Out += "&#9;";
      else Out += C;
    }
    Out += '"';
  }
  TKxSimpleXMLElems* Items = E->GetItems();
  CheckText(E->GetValue(), "element text");
  // Attributes are already written, so an element without text and children can close itself here.
  if (Items->Count() == 0 && E->GetValue().empty()) {
    Out += "/>";
    return;
  }
  Out += '>';
  Out += XMLEncode(E->GetValue());
  if (Items->Count() > 0) {
    // Text beside child elements is kept exactly: no indentation inside.
    bool Inner = DoIndent && E->GetValue().empty();
    for (Integer I = 0; I < Items->Count(); ++I) {
      TKxSimpleXMLElem* Child = Items->Item(I);
      // Inner is passed to the children as their DoIndent, so below an element with text the whole
      // subtree is written without added white space.
      if (Inner) {
        Out += '\n';
        for (int K = 0; K <= Level; ++K) Out += Indent;
      }
      if (dynamic_cast<TKxSimpleXMLElemCData*>(Child))
        WriteCData(Out, Child->GetValue());
      else
        WriteElem(Out, Child, Indent, Inner, Level + 1);
    }
    // Places the end tag on its own line, level with its start tag.
    if (Inner) NewLine(Level);
  }
  Out += "</";
  Out += Name;
  Out += '>';
}

}  // namespace

// ---------------------------------------------------------------------------
// The document
// ---------------------------------------------------------------------------

TKxSimpleXML::TKxSimpleXML(TComponent* AOwner)
    : TKxComponent(AOwner), FRoot(std::make_unique<TKxSimpleXMLElem>()) {}

TKxSimpleXML::~TKxSimpleXML() = default;

// Applies the same rule as the reader, so a version accepted here can be loaded again after
// saving.
void TKxSimpleXML::SetVersion(const String& Value) {
  if (Value.size() < 3 || Value.compare(0, 2, "1.") != 0 || Value.find_first_not_of("0123456789", 2) != String::npos)
    throw EKxSimpleXMLError(Format("\"%s\" is not an XML version", {Value}));
  FVersion = Value;
}

// SaveToString writes the tree's bytes without conversion, so no other encoding may be declared.
// The caller's spelling, such as "utf-8", is kept.
void TKxSimpleXML::SetEncoding(const String& Value) {
  if (!SameText(Value, "UTF-8")) throw EKxSimpleXMLError(Format("Unsupported encoding \"%s\"", {Value}));
  FEncoding = Value;
}

void TKxSimpleXML::LoadFromString(const String& Text) {
  String Version, Encoding;
  TKxSimpleXMLParser Parser(Text);
  // Parsed into a local tree first: if this raises, the document keeps its former root, version
  // and encoding. On success the old tree is destroyed, and pointers into it become invalid.
  std::unique_ptr<TKxSimpleXMLElem> Root = Parser.Parse(Version, Encoding);
  FRoot = std::move(Root);
  FVersion = Version;
  FEncoding = Encoding;
}

void TKxSimpleXML::LoadFromStream(TStream* Stream) {
  // Reads from the current position to the end. With nothing left, the empty text goes to the
  // parser, which reports a missing root element.
  Int64 Size = Stream->Size() - Stream->Position();
  String Text;
  if (Size > 0) {
    Text.resize(size_t(Size));
    Stream->ReadBuffer(Text.data(), Size);
  }
  LoadFromString(Text);
}

void TKxSimpleXML::LoadFromFile(const String& AFileName) {
  // An empty argument falls back on the stored name; a given name is used for this call only and
  // is not stored.
  String Name = AFileName.empty() ? FFileName : AFileName;
  if (Name.empty()) throw EKxSimpleXMLError("No file name given");
  String Data;
  int Err = 0;
  switch (vcl::detail::ReadWholeFile(Name, Data, Err)) {
    case vcl::detail::TReadResult::Ok:
      break;
    case vcl::detail::TReadResult::Missing:
      if (FOptions.Contains(sxoAutoCreate)) {
        // A missing file counts as an empty document. The root keeps its name, and no file is
        // created until something is saved.
        FRoot->Clear();
        return;
      }
      throw EKxSimpleXMLError(Format("Cannot open \"%s\": %s", {Name, SysErrorMessage(ENOENT)}));
    case vcl::detail::TReadResult::Failed:
      throw EKxSimpleXMLError(Format("Cannot read \"%s\": %s", {Name, SysErrorMessage(Err)}));
  }
  try {
    LoadFromString(Data);
  } catch (EKxSimpleXMLError& E) {
    throw EKxSimpleXMLError(Name + ": " + E.Message());
  }
}

String TKxSimpleXML::SaveToString() const {
  bool DoIndent = FOptions.Contains(sxoAutoIndent);
  String Out = "<?xml version=\"" + FVersion + "\" encoding=\"" + FEncoding + "\"?>\n";
  // Starts at level 0 with the root, which must have a name by now or WriteElem raises.
  WriteElem(Out, FRoot.get(), FIndentString, DoIndent, 0);
  Out += '\n';
  return Out;
}

void TKxSimpleXML::SaveToStream(TStream* Stream) const {
  String Text = SaveToString();
  Stream->WriteBuffer(Text.data(), Int64(Text.size()));
}

void TKxSimpleXML::SaveToFile(const String& AFileName) const {
  String Name = AFileName.empty() ? FFileName : AFileName;
  if (Name.empty()) throw EKxSimpleXMLError("No file name given");
  // The text is complete before the file is opened for writing, so a tree that cannot be written
  // leaves an existing file as it was.
  String Text = SaveToString();
  // A nonzero result is a system error code, which SysErrorMessage turns into text.
  if (int Err = vcl::detail::WriteFileAtomically(Name, Text, 0666))
    throw EKxSimpleXMLError(Format("Cannot write \"%s\": %s", {Name, SysErrorMessage(Err)}));
}

}  // namespace kx
