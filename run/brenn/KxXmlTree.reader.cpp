// Reading XML text into tag lines (expat underneath), the tag lines into the
// tree, and the document's loading and saving.
#include <expat.h>

#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "KxBrennConst.h"
#include "KxXmlTree.h"
#include "KxXmlTree.internal.h"
#include "SysUtils.h"

namespace kx {

VCL_CLASS(TKxXMLTree, TKxXMLNode)

using namespace xmltree;

namespace {

// The text is read as an XML document's prolog (declaration, comments,
// document type) followed by content: any number of elements with text
// between them, as the writer produces them. The content is parsed inside a
// wrapper element that no handler passes on.
const char WrapOpen[] = "<kx-fragment>";
const char WrapClose[] = "</kx-fragment>";

struct TParserFree {
  void operator()(XML_Parser P) const { XML_ParserFree(P); }
};
using TParser = std::unique_ptr<std::remove_pointer_t<XML_Parser>, TParserFree>;

// The single-byte code pages beyond expat's own that Windows programs
// declare: windows-1252 and ISO-8859-15, each Latin-1 but for a few bytes.
int XMLCALL SingleByteEncoding(void*, const XML_Char* Name, XML_Encoding* Info) {
  static const int Windows1252[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                      0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  static const struct {
    int Byte, Cp;
  } Latin9[] = {{0xA4, 0x20AC}, {0xA6, 0x0160}, {0xA8, 0x0161}, {0xB4, 0x017D},
                {0xB8, 0x017E}, {0xBC, 0x0152}, {0xBD, 0x0153}, {0xBE, 0x0178}};
  const String N = UpperCase(String(Name));
  const bool Windows = N == "WINDOWS-1252" || N == "CP1252" || N == "X-CP1252";
  const bool Nine = N == "ISO-8859-15" || N == "ISO_8859-15" || N == "LATIN-9" || N == "LATIN9";
  if (!Windows && !Nine) return XML_STATUS_ERROR;
  for (int B = 0; B < 256; ++B) Info->map[B] = B;
  if (Windows)
    for (int B = 0; B < 32; ++B) Info->map[0x80 + B] = Windows1252[B];
  else
    for (const auto& L : Latin9) Info->map[L.Byte] = L.Cp;
  Info->data = nullptr;
  Info->convert = nullptr;
  Info->release = nullptr;
  return XML_STATUS_OK;
}

// Without an encoding of our own, expat follows the document's declaration
// and takes UTF-8 when there is none; text converted from UTF-16 is read as
// UTF-8 whatever it declares.
TParser NewParser(bool Utf8) {
  TParser P(XML_ParserCreate(Utf8 ? "UTF-8" : nullptr));
  if (!P) throw EOutOfMemory("XML parser");
  XML_SetUnknownEncodingHandler(P.get(), &SingleByteEncoding, nullptr);
  return P;
}

// Feeds a long text in pieces expat's int length can take.
XML_Status Feed(XML_Parser P, const char* Data, size_t Size, bool Final) {
  const size_t Piece = size_t(1) << 30;
  do {
    size_t N = Size < Piece ? Size : Piece;
    bool Last = Final && N == Size;
    if (XML_Parse(P, Data, int(N), Last) != XML_STATUS_OK) return XML_STATUS_ERROR;
    Data += N;
    Size -= N;
  } while (Size > 0);
  return XML_STATUS_OK;
}

// Where the content begins: the first start tag, or the first thing that is
// not prolog (text before the first element belongs to the content).
size_t ContentStart(const String& Text, bool Utf8) {
  TParser P = NewParser(Utf8);
  struct TFound {
    XML_Parser P;
    XML_Index At = -1;
  } Found{P.get()};
  XML_SetUserData(P.get(), &Found);
  XML_SetStartElementHandler(P.get(), [](void* U, const XML_Char*, const XML_Char**) {
    auto* F = static_cast<TFound*>(U);
    F->At = XML_GetCurrentByteIndex(F->P);
    XML_StopParser(F->P, XML_FALSE);
  });
  if (Feed(P.get(), Text.data(), Text.size(), true) == XML_STATUS_OK) return Text.size();
  XML_Index At = Found.At >= 0 ? Found.At : XML_GetCurrentByteIndex(P.get());
  if (At < 0 || size_t(At) > Text.size()) return Text.size();
  return size_t(At);
}

// Receives each tag line as it is read.
using TTagSink = std::function<void(const String& Line)>;

class TTagLineReader {
 public:
  TTagLineReader(const String& Text, const TTagSink& Sink, bool Utf8) : FText(Text), FSink(Sink), FUtf8(Utf8) {}

  void Run() {
    FSplit = ContentStart(FText, FUtf8);
    TParser P = NewParser(FUtf8);
    FParser = P.get();
    XML_SetUserData(FParser, this);
    XML_SetElementHandler(FParser, &StartTag, &EndTag);
    XML_SetCharacterDataHandler(FParser, &Chars);
    XML_SetCdataSectionHandler(FParser, &StartCData, &EndCData);
    bool Ok = Feed(FParser, FText.data(), FSplit, false) == XML_STATUS_OK &&
              Feed(FParser, WrapOpen, sizeof WrapOpen - 1, false) == XML_STATUS_OK &&
              Feed(FParser, FText.data() + FSplit, FText.size() - FSplit, false) == XML_STATUS_OK &&
              Feed(FParser, WrapClose, sizeof WrapClose - 1, true) == XML_STATUS_OK;
    if (FTooDeep) throw EKxXMLError(Format(RsEXMLTooDeep, {KxXMLMaxDepth}));
    if (!Ok) Fail(XML_ErrorString(XML_GetErrorCode(FParser)), size_t(XML_GetCurrentByteIndex(FParser)));
  }

 private:
  // A CDATA line waits until something else comes, so that a section
  // following it directly can join it.
  void FlushCData() {
    if (!FHasCData) return;
    FHasCData = false;
    FSink(FCDataLine);
  }
  void Emit() {
    FlushCData();
    FSink(FLine);
  }

  // The byte at an index of what the parser was fed.
  char FedAt(size_t I) const {
    const size_t Open = sizeof WrapOpen - 1;
    if (I < FSplit) return FText[I];
    if (I < FSplit + Open) return WrapOpen[I - FSplit];
    I -= Open;
    return I < FText.size() ? FText[I] : '>';
  }

  [[noreturn]] void Fail(const String& What, size_t Fed) {
    const size_t Open = sizeof WrapOpen - 1;
    size_t At = Fed < FSplit ? Fed : Fed < FSplit + Open ? FSplit : Fed - Open;
    if (At > FText.size()) At = FText.size();
    Integer Line = 1, Column = 1;
    for (size_t I = 0; I < At; ++I) {
      if (FText[I] == '\n') {
        ++Line;
        Column = 1;
      } else if ((static_cast<unsigned char>(FText[I]) & 0xC0) != 0x80) {
        ++Column;
      }
    }
    throw EKxXMLError(Format(RsEXMLSyntax, {What, Line, Column}));
  }

  void FlushText() {
    if (FTextRun.empty()) return;
    // A carriage-return line-feed pair (left by a reference to the carriage
    // return) is one blank, like every other line break and tab.
    size_t Kept = 0;
    for (size_t I = 0; I < FTextRun.size(); ++I) {
      char C = FTextRun[I];
      if (C == '\r' && I + 1 < FTextRun.size() && FTextRun[I + 1] == '\n') continue;
      FTextRun[Kept++] = C == '\n' || C == '\r' || C == '\t' ? ' ' : C;
    }
    FTextRun.resize(Kept);
    // Trimmed where it lies.
    size_t From = 0, To = FTextRun.size();
    while (From < To && static_cast<unsigned char>(FTextRun[From]) <= ' ') ++From;
    while (To > From && static_cast<unsigned char>(FTextRun[To - 1]) <= ' ') --To;
    if (From == To) {
      FTextRun.clear();
      return;
    }
    FAfterCData = false;
    FLine = "TX:";
    AppendEscaped(FLine, std::string_view(FTextRun).substr(From, To - From), false);
    FTextRun.clear();
    Emit();
  }

  static void StartTag(void* U, const XML_Char* Name, const XML_Char** Atts) {
    auto* R = static_cast<TTagLineReader*>(U);
    if (R->FDepth++ == 0) return;  // the wrapper
    R->FlushText();
    R->FAfterCData = false;
    if (R->FDepth - 1 > KxXMLMaxDepth) {
      R->FTooDeep = true;
      XML_StopParser(R->FParser, XML_FALSE);
      return;
    }
    // An empty-element tag ends in "/>"; an element from an entity's
    // replacement text has no bytes of its own and counts as a start tag.
    XML_Index At = XML_GetCurrentByteIndex(R->FParser);
    int Count = XML_GetCurrentByteCount(R->FParser);
    bool Empty = Count >= 2 && R->FedAt(size_t(At) + size_t(Count) - 2) == '/';
    String& Line = R->FLine;
    Line = Empty ? "ET:" : "OT:";
    Line += Name;
    for (const XML_Char** A = Atts; *A; A += 2) {
      Line += ' ';
      Line += A[0];
      Line += "=\"";
      AppendEscaped(Line, A[1], true);
      Line += '"';
    }
    R->Emit();
    R->FEmpty.push_back(Empty);
  }

  static void EndTag(void* U, const XML_Char* Name) {
    auto* R = static_cast<TTagLineReader*>(U);
    R->FlushText();
    R->FAfterCData = false;
    if (--R->FDepth == 0) {
      R->FlushCData();
      return;
    }
    bool Empty = R->FEmpty.back();
    R->FEmpty.pop_back();
    if (Empty) return;
    R->FLine = "CT:";
    R->FLine += Name;
    R->Emit();
  }

  static void Chars(void* U, const XML_Char* S, int Len) {
    auto* R = static_cast<TTagLineReader*>(U);
    (R->FInCData ? R->FCData : R->FTextRun).append(S, size_t(Len));
  }

  static void StartCData(void* U) {
    auto* R = static_cast<TTagLineReader*>(U);
    R->FlushText();
    R->FInCData = true;
    R->FCData.clear();
  }

  // Line breaks become backslash-n-space and tabs backslash-t-space, so the
  // section stays on its tag line. Sections that follow each other directly
  // (as the writer splits a "]]>") make one line.
  static void EndCData(void* U) {
    auto* R = static_cast<TTagLineReader*>(U);
    R->FInCData = false;
    bool Join = R->FAfterCData && R->FHasCData;
    R->FAfterCData = true;
    if (!Join) {
      R->FlushCData();
      R->FCDataLine = "CD:";
      R->FHasCData = true;
    }
    String& Line = R->FCDataLine;
    for (char C : R->FCData) {
      if (C == '\n')
        Line += "\\n ";
      else if (C == '\t')
        Line += "\\t ";
      else
        Line += C;
    }
  }

  const String& FText;
  const TTagSink& FSink;
  String FLine, FCDataLine;
  bool FHasCData = false;
  XML_Parser FParser = nullptr;
  size_t FSplit = 0;
  bool FUtf8;
  Integer FDepth = 0;
  bool FTooDeep = false;
  bool FInCData = false;
  bool FAfterCData = false;  // nothing but blanks since the last CDATA section
  std::vector<bool> FEmpty;
  String FTextRun, FCData;
};

// Text that starts with a UTF-16 byte order mark, as UTF-8 (the wrapper
// element is spliced in as UTF-8); false when it has none.
bool FromUtf16(const String& Text, String& Out) {
  if (Text.size() < 2) return false;
  const auto* B = reinterpret_cast<const unsigned char*>(Text.data());
  bool Little = B[0] == 0xFF && B[1] == 0xFE, Big = B[0] == 0xFE && B[1] == 0xFF;
  if (!Little && !Big) return false;
  auto Unit = [&](size_t I) { return Little ? uint32_t(B[I] | B[I + 1] << 8) : uint32_t(B[I] << 8 | B[I + 1]); };
  auto Bad = [] { throw EKxXMLError(Format(RsEXMLSyntax, {String("invalid UTF-16"), 1, 1})); };
  Out.reserve(Text.size());
  for (size_t I = 2; I < Text.size(); I += 2) {
    if (I + 1 >= Text.size()) Bad();
    uint32_t Cp = Unit(I);
    if (Cp >= 0xD800 && Cp <= 0xDBFF) {
      if (I + 3 >= Text.size()) Bad();
      uint32_t Lo = Unit(I + 2);
      if (Lo < 0xDC00 || Lo > 0xDFFF) Bad();
      Cp = 0x10000 + ((Cp - 0xD800) << 10) + (Lo - 0xDC00);
      I += 2;
    } else if (Cp >= 0xDC00 && Cp <= 0xDFFF) {
      Bad();
    }
    if (Cp < 0x80) {
      Out += char(Cp);
    } else if (Cp < 0x800) {
      Out += char(0xC0 | (Cp >> 6));
      Out += char(0x80 | (Cp & 0x3F));
    } else if (Cp < 0x10000) {
      Out += char(0xE0 | (Cp >> 12));
      Out += char(0x80 | ((Cp >> 6) & 0x3F));
      Out += char(0x80 | (Cp & 0x3F));
    } else {
      Out += char(0xF0 | (Cp >> 18));
      Out += char(0x80 | ((Cp >> 12) & 0x3F));
      Out += char(0x80 | ((Cp >> 6) & 0x3F));
      Out += char(0x80 | (Cp & 0x3F));
    }
  }
  return true;
}

void ReadTagLines(const String& Text, const TTagSink& Sink) {
  String Converted;
  if (FromUtf16(Text, Converted))
    TTagLineReader(Converted, Sink, true).Run();
  else
    TTagLineReader(Text, Sink, false).Run();
}

String ReadAll(TStream* Stream) {
  String S;
  Int64 Left = Stream->Size() - Stream->Position();
  if (Left > 0) S.reserve(size_t(Left));
  char Buf[65536];
  for (;;) {
    Integer N = Stream->Read(Buf, Integer(sizeof Buf));
    if (N <= 0) break;
    S.append(Buf, size_t(N));
  }
  return S;
}

// One tag line into the tree; returns the current node afterwards. A text
// split by child elements keeps all its pieces, a blank apart.
TKxXMLNode* ApplyTagLine(TKxXMLNode* Root, Integer& Elements, TKxXMLNode* Current, std::string_view Line) {
  if (Line.size() < 3 || Line[2] != ':') return Current;
  std::string_view X = Line.substr(3);
  auto AddText = [&](String&& T, TKxXMLValueType Type) {
    const String* Held = VarStrPtr(Current->Value);
    const bool First = Held ? Held->empty() : VarToStr(Current->Value).empty();
    if (First)
      Current->Value = std::move(T);
    else
      Current->Value = VarToStr(Current->Value) + " " + T;
    if (First || Type == xvtCDATA) Current->ValueType = Type;
  };
  switch (Line[0] << 8 | Line[1]) {
    case 'O' << 8 | 'T':
      ++Elements;
      return AddNodeFromTag(Current, X, String());
    case 'C' << 8 | 'T':
      return Current == Root || !Current->ParentNode ? Current : Current->ParentNode;
    case 'E' << 8 | 'T':
      AddNodeFromTag(Current, X, String());
      return Current;
    case 'T' << 8 | 'X':
      AddText(Unescape(X), xvtString);
      return Current;
    case 'C' << 8 | 'D':
      AddText(String(X), xvtCDATA);
      return Current;
    default:
      return Current;
  }
}

}  // namespace

bool xmltree::ReaderTakesName(const String& S) {
  // Names met once are usually met again, node after node: the answers are
  // kept, up to a bound, in a cache that is never destroyed (documents may
  // still be written while statics go).
  struct TKnown {
    std::mutex Lock;
    std::unordered_map<String, bool> Names;
  };
  static TKnown* Known = new TKnown;
  {
    std::lock_guard<std::mutex> G(Known->Lock);
    auto It = Known->Names.find(S);
    if (It != Known->Names.end()) return It->second;
  }
  TParser P = NewParser(true);
  const String Doc = "<" + S + "/>";
  bool Ok = Feed(P.get(), Doc.data(), Doc.size(), true) == XML_STATUS_OK;
  std::lock_guard<std::mutex> G(Known->Lock);
  if (Known->Names.size() >= 4096) Known->Names.clear();
  Known->Names.emplace(S, Ok);
  return Ok;
}

void PreProcessXML(TStrings* Lines) {
  String Text;
  for (Integer I = 0; I < Lines->Count(); ++I) {
    Text += Lines->Strings(I);
    Text += "\r\n";
  }
  std::vector<String> Out;
  ReadTagLines(Text, [&](const String& L) { Out.push_back(L); });
  Lines->BeginUpdate();
  Lines->Clear();
  for (const String& L : Out) Lines->Add(L);
  Lines->EndUpdate();
}

// ---------------------------------------------------------------------------
// The document
// ---------------------------------------------------------------------------
TKxXMLTree::TKxXMLTree(const String& AName, const Variant& AValue, TKxXMLNode* AParentNode)
    : TKxXMLNode(AName, AValue, AParentNode), FLines(new TStringList()) {}

TKxXMLTree::~TKxXMLTree() { delete FLines; }

void TKxXMLTree::BeginParse() {
  ElementCount = 0;
  ClearNodes();
  ClearAttributes();
  Name = "root";
  // Text outside the elements is joined into the value: the last
  // document's must not stay in front of it.
  Value = String();
  ValueType = xvtString;
}

void TKxXMLTree::ParseXML() {
  BeginParse();
  TKxXMLNode* Current = this;
  for (Integer I = 0; I < FLines->Count(); ++I) Current = ApplyTagLine(this, ElementCount, Current, FLines->Strings(I));
}

void TKxXMLTree::LoadText(const String& AText) {
  // The tree is built from the tag lines as they come (what ParseXML does
  // with Lines), under a root of its own that takes the document's place
  // once all is read: malformed text leaves the document, and Lines, as
  // they were.
  TStringList Before;
  if (FLines->Count()) Before.Assign(FLines);
  std::unique_ptr<TKxXMLNode> Root(new TKxXMLNode("root", String(), nullptr));
  TKxXMLNode* Current = Root.get();
  Integer Elements = 0;
  FLines->BeginUpdate();
  FLines->Clear();
  // Room for the tag lines at once rather than growing by moving them all
  // again and again: a tag or a text between tags for each "<" at most
  // (more only where entities hold markup).
  size_t Marks = 0;
  const char* const End = AText.data() + AText.size();
  for (const char* P = AText.data(); (P = static_cast<const char*>(std::memchr(P, '<', size_t(End - P)))); ++P)
    ++Marks;
  if (Marks < size_t(MaxListSize) / 2) FLines->SetCapacity(Integer(2 * Marks + 1));
  try {
    ReadTagLines(AText, [&](const String& L) {
      FLines->Add(L);
      Current = ApplyTagLine(Root.get(), Elements, Current, L);
    });
  } catch (...) {
    FLines->Assign(&Before);
    FLines->SetCapacity(FLines->Count());
    FLines->EndUpdate();
    throw;
  }
  FLines->EndUpdate();
  BeginParse();
  ElementCount = Elements;
  Value = Root->Value;
  ValueType = Root->ValueType;
  for (void* P : Root->Nodes) {
    static_cast<TKxXMLNode*>(P)->ParentNode = this;
    Nodes.Add(P);
  }
  Root->Nodes.Clear();
}

void TKxXMLTree::SetText(const String& AText) { LoadText(AText); }

void TKxXMLTree::LoadFromStream(TStream* Stream) { LoadText(ReadAll(Stream)); }

void TKxXMLTree::LoadFromFile(const String& FileName) {
  TFileStream F(FileName, fmOpenRead | fmShareDenyWrite);
  LoadText(ReadAll(&F));
}

String TKxXMLTree::GetText() const {
  String Out;
  for (void* P : Nodes) static_cast<TKxXMLNode*>(P)->WriteTo(Out, 0);
  return Out;
}

String TKxXMLTree::AsText() const {
  if (!HasChildNodes()) return String();
  String Out;
  WriteStartTag(Out, this, 0);
  Out += ">\r\n";
  for (void* P : Nodes) static_cast<TKxXMLNode*>(P)->WriteTo(Out, 1);
  Out += "</" + Name + ">\r\n";
  return Out;
}

void TKxXMLTree::SaveToFile(const String& FileName) {
  FLines->SetTextStr(GetText());
  FLines->SaveToFile(FileName);
}

void TKxXMLTree::SaveToStream(TStream* Stream) {
  FLines->SetTextStr(GetText());
  FLines->SaveToStream(Stream);
}

}  // namespace kx
