/*
 * Keeps the stored values as a tree of TKxAppXMLNode in memory and converts that tree to XML text
 * and back. Reading, writing, deleting and enumerating resolve their path through FindNode, which
 * splits it at the delimiter and asks FindChild for one element per part. Nodes hold names in
 * their encoded file form, so EncodeName is applied on the way in and DecodeName when names are
 * listed. LoadContent has TReader build a separate tree and swaps it in only after the whole text
 * was read; SaveContent writes the current tree with WriteNode.
 */
#include "KxAppXMLStorage.h"

#include <cstdio>
#include <cstring>

#include "SysUtils.h"
#include "Utf8.h"
#include "TypInfo.h"

namespace kx {

// One element of the document: a folder (with children), a value (with
// text) or both.
struct TKxAppXMLNode {
  String Name;  // as written in the file
  String Text;
  // Tells a stored empty text from no value at all. A pure folder has false here, and Prune
  // removes a node only when this is false and it has no children.
  bool HasValue = false;
  // Not owning: a node is owned by its parent's Children, or by FRoot for the root, whose Parent
  // stays null.
  TKxAppXMLNode* Parent = nullptr;
  std::vector<std::unique_ptr<TKxAppXMLNode>> Children;

  // Compares encoded names without regard to case; of several matches the first in file order
  // wins.
  TKxAppXMLNode* Find(const String& EncodedName) const {
    for (auto& C : Children)
      if (AnsiSameText(C->Name, EncodedName)) return C.get();
    return nullptr;
  }
  // The node lives on the heap, so the pointer returned stays valid when Children grows.
  TKxAppXMLNode* Add(const String& EncodedName) {
    auto N = std::make_unique<TKxAppXMLNode>();
    N->Name = EncodedName;
    N->Parent = this;
    Children.push_back(std::move(N));
    return Children.back().get();
  }
  // Destroys the child with everything below it, so pointers into that subtree are dead
  // afterwards.
  void Remove(TKxAppXMLNode* Child) {
    for (auto It = Children.begin(); It != Children.end(); ++It)
      if (It->get() == Child) {
        Children.erase(It);
        return;
      }
  }
};

VCL_CLASS_EX(TKxAppXMLStorageOptions, TKxCustomAppStorageOptions, &DefaultFactory<TKxAppXMLStorageOptions>, {
  using O = TKxAppXMLStorageOptions;
  Published<O>(Rec).Prop("WhiteSpaceReplacement", &O::GetWhiteSpaceReplacement, &O::SetWhiteSpaceReplacement);
})
VCL_CLASS(TKxCustomAppXMLStorage, TKxCustomAppMemoryFileStorage)
VCL_CLASS_EX(TKxAppXMLFileStorage, TKxCustomAppXMLStorage, &DefaultFactory<TKxAppXMLFileStorage>, {
  using S = TKxAppXMLFileStorage;
  Published<S>(Rec)
      .Prop("RootNodeName", &S::GetRootNodeName, &S::SetRootNodeName)
      .Prop("FileName", &S::GetFileName, &S::SetFileName)
      .Prop("Location", &S::GetLocation, &S::SetLocation).Default(flUserFolder)
      .Prop("ReadOnly", &S::GetReadOnly, &S::SetReadOnly).Default(0)
      .Prop("FlushOnDestroy", &S::GetFlushOnDestroy, &S::SetFlushOnDestroy).Default(1)
      .Prop("AutoFlush", &S::GetAutoFlush, &S::SetAutoFlush).Default(0)
      .Prop("AutoReload", &S::GetAutoReload, &S::SetAutoReload).Default(0)
      .Prop("StorageOptions", &TKxCustomAppStorage::GetStorageOptions, &S::SetStorageOptions);
})

namespace {
// Bounds the recursion of ParseElement. The root has depth 0, so depth 256 is still read and one
// level more fails.
constexpr int MaxDepth = 256;

// Bytes from 0x80 up pass, which keeps multi-byte UTF-8 characters unescaped in names.
bool IsNameStartChar(unsigned char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_' || C >= 0x80; }

bool IsNameChar(unsigned char C) {
  return IsNameStartChar(C) || (C >= '0' && C <= '9') || C == '-' || C == '.';
}

int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return -1;
}

// "_xHHHH_" at S[I]; its code in Code.
bool EscapeAt(const String& S, size_t I, unsigned& Code) {
  // A sequence takes 7 characters: "_x0020_" has its digits at I + 2 to I + 5 and gives 0x20, 32.
  if (I + 7 > S.size() || S[I] != '_' || S[I + 1] != 'x' || S[I + 6] != '_') return false;
  Code = 0;
  for (size_t K = I + 2; K < I + 6; ++K) {
    int H = HexValue(S[K]);
    if (H < 0) return false;
    Code = Code * 16 + unsigned(H);
  }
  return true;
}


String EncodeName(const String& Name, const String& BlankReplacement) {
  String R;
  for (size_t I = 0; I < Name.size(); ++I) {
    unsigned char C = (unsigned char)Name[I];
    // With "_" as the replacement "A B" becomes "A_B", which DecodeName leaves as it is.
    if (C == ' ' && !BlankReplacement.empty()) {
      R += BlankReplacement;
      continue;
    }
    unsigned Code;
    // An empty R means the first place, where digits, '-' and '.' are not allowed: "1a" becomes
    // "_x0031_a", while "a1" stays.
    bool Ok = R.empty() ? IsNameStartChar(C) : IsNameChar(C);
    // A name that itself contains an escape must not be decoded later: "_x0041_" is written as
    // "_x005F_x0041_", which reads back as "_x0041_".
    if (Ok && C == '_' && EscapeAt(Name, I, Code)) Ok = false;
    if (Ok) {
      R += char(C);
    } else {
      // Seven characters and the closing NUL fill the buffer exactly; C is a single byte, so four
      // digits are enough.
      char Buf[8];
      std::snprintf(Buf, sizeof Buf, "_x%04X_", unsigned(C));
      R += Buf;
    }
  }
  return R;
}

// The name as paths spell it. An escaped path delimiter stays escaped: as a
// character it would split the name, and no path could reach the element;
// so does a name that decodes to "." or "..", which paths take as steps.
String DecodeName(const String& Name) {
  String R;
  for (size_t I = 0; I < Name.size(); ++I) {
    unsigned Code;
    if (EscapeAt(Name, I, Code) && Code != unsigned(Byte(KxAppStoragePathDelimiter))) {
      AppendUtf8Char(R, Code);
      // Passes six of the seven characters; the loop's own increment passes the last.
      I += 6;
    } else {
      R += Name[I];
    }
  }
  return R == "." || R == ".." ? Name : R;
}

// Guards the root name, which WriteNode puts into the file without encoding it.
bool IsValidName(const String& Name) {
  if (Name.empty() || !IsNameStartChar((unsigned char)Name[0])) return false;
  for (unsigned char C : Name)
    if (!IsNameChar(C)) return false;
  return true;
}

// Text of an element. AllRefs writes every character as a reference (a
// text of blanks only that stands before child elements).
String EscapeText(const String& S, bool AllRefs) {
  // Works byte by byte, so AllRefs suits ASCII text only; WriteNode asks for it only when the text
  // is blank.
  String R;
  for (unsigned char C : S) {
    // TReader turns a plain carriage return into a line feed, so "a\r\nb" would come back as
    // "a\nb"; written as "&#13;" it survives.
    if (AllRefs || C == '\r' || (C < 0x20 && C != '\t' && C != '\n')) {
      R += "&#" + IntToStr(Integer(C)) + ";";
      continue;
    }
    switch (C) {
      case '&': R += "&amp;"; break;
      case '<': R += "&lt;"; break;
      case '>': R += "&gt;"; break;
      default: R += char(C);
    }
  }
  return R;
}

// An empty text counts as blank too, which LoadContent relies on for an empty file.
bool IsBlank(const String& S) {
  for (unsigned char C : S)
    if (C != ' ' && C != '\t' && C != '\n' && C != '\r') return false;
  return true;
}

void WriteNode(const TKxAppXMLNode& N, int Level, bool Compact, String& Out) {
  String Ind = Compact ? String() : String(size_t(Level) * 2, ' ');
  String Nl = Compact ? String() : String("\n");
  Out += Ind + "<" + N.Name + ">";
  // Blanks need no references here, since the reader keeps the whole text of an element without
  // children.
  if (N.Children.empty()) {
    Out += EscapeText(N.Text, false) + "</" + N.Name + ">" + Nl;
    return;
  }
  // For a node that is both value and folder the text comes before the first child. The reader
  // takes plain blanks there for indentation, so a text of one blank is written as "&#32;".
  if (N.HasValue) {
    // Indentation inside would join the text: keep this element on one line.
    Out += EscapeText(N.Text, IsBlank(N.Text));
    for (auto& C : N.Children) WriteNode(*C, 0, true, Out);
    Out += "</" + N.Name + ">" + Nl;
    return;
  }
  Out += Nl;
  // Compact is handed down, so below an element kept on one line the whole subtree stays on that
  // line.
  for (auto& C : N.Children) WriteNode(*C, Level + 1, Compact, Out);
  Out += Ind + "</" + N.Name + ">" + Nl;
}

// A reader for the documents above and the usual hand-edited variants.
class TReader {
 public:
  TReader(const String& Text, const String& FileName) : S(Text), FFile(FileName) {}

  std::unique_ptr<TKxAppXMLNode> Parse() {
    // Skips a UTF-8 byte order mark.
    if (S.compare(0, 3, "\xEF\xBB\xBF") == 0) P = 3;
    if (size_t Nul = S.find('\0'); Nul != String::npos) {
      // Moves P to the NUL first, because Fail works out the line number from P.
      P = Nul;
      Fail("the file holds a NUL character");
    }
    SkipMisc(true);
    if (P >= S.size() || S[P] != '<') Fail("no root element");
    auto Root = std::make_unique<TKxAppXMLNode>();
    ParseElement(*Root, 0);
    SkipMisc(false);
    if (P < S.size()) Fail("text after the root element");
    return Root;
  }

 private:
  // Counts the line feeds before P. SkipPast fails before it moves P, so an unterminated comment
  // is reported at the line where it starts.
  [[noreturn]] void Fail(const String& Msg) {
    Integer Line = 1;
    for (size_t I = 0; I < P && I < S.size(); ++I)
      if (S[I] == '\n') ++Line;
    throw EKxAppStorageError(Format(RsEKxAppStorageFileParseError, {FFile, "line " + IntToStr(Line) + ": " + Msg}));
  }
  // P may equal the length of the text; the comparison then sees an empty rest and gives false.
  bool At(const char* T) const { return S.compare(P, std::strlen(T), T) == 0; }
  void SkipWhite() {
    while (P < S.size() && (S[P] == ' ' || S[P] == '\t' || S[P] == '\n' || S[P] == '\r')) ++P;
  }
  void SkipPast(const char* T, const char* What) {
    size_t E = S.find(T, P);
    if (E == String::npos) Fail(String("unterminated ") + What);
    P = E + std::strlen(T);
  }
  // Blanks, comments and processing instructions (and, before the root, the
  // declaration and a document type).
  void SkipMisc(bool Prolog) {
    for (;;) {
      SkipWhite();
      if (At("<?")) {
        SkipPast("?>", "processing instruction");
      } else if (At("<!--")) {
        SkipPast("-->", "comment");
      } else if (Prolog && At("<!DOCTYPE")) {
        // If '[' comes before '>', the declaration has an internal subset, whose own '>'
        // characters would end the skip too early.
        size_t E = S.find_first_of("[>", P);
        if (E == String::npos || S[E] == '[') Fail("document type declarations with a subset are not read");
        P = E + 1;
      } else {
        return;
      }
    }
  }
  // Accepts ':' as well, unlike IsValidName, so prefixed names are read and kept with their
  // prefix.
  String ReadName() {
    size_t B = P;
    if (P >= S.size() || !IsNameStartChar((unsigned char)S[P])) Fail("name expected");
    while (P < S.size() && (IsNameChar((unsigned char)S[P]) || S[P] == ':')) ++P;
    return S.substr(B, P - B);
  }
  void ReadReference(String& Out) {
    size_t E = S.find(';', P);
    // At most 11 characters may stand between '&' and ';', which is ample for "#x10FFFF" and stops
    // a stray '&' from pairing with a distant semicolon.
    if (E == String::npos || E - P > 12) Fail("bad reference");
    String R = S.substr(P + 1, E - P - 1);
    P = E + 1;
    if (R == "lt") Out += '<';
    else if (R == "gt") Out += '>';
    else if (R == "amp") Out += '&';
    else if (R == "quot") Out += '"';
    else if (R == "apos") Out += '\'';
    else if (R.size() > 1 && R[0] == '#') {
      unsigned long Cp = 0;
      bool Hex = R[1] == 'x';
      String Digits = R.substr(Hex ? 2 : 1);
      if (Digits.empty()) Fail("bad character reference");
      for (char C : Digits) {
        int D = Hex ? HexValue(C) : (C >= '0' && C <= '9' ? C - '0' : -1);
        // The range is tested before each multiplication, so Cp cannot overflow. For "&#x41;" it
        // goes 4, then 4 * 16 + 1 = 65, the letter A.
        if (D < 0 || Cp > 0x10FFFF) Fail("bad character reference");
        Cp = Cp * (Hex ? 16 : 10) + unsigned(D);
      }
      if (Cp == 0 || Cp > 0x10FFFF) Fail("bad character reference");
      AppendUtf8Char(Out, unsigned(Cp));
    } else {
      Fail("unknown entity &" + R + ";");
    }
  }
  // Expects P at the '<' of a start tag and leaves it just past the end of the element. Children
  // are read by recursion, and any error leaves through Fail.
  void ParseElement(TKxAppXMLNode& N, int Depth) {
    if (Depth > MaxDepth) Fail("elements nested too deeply");
    ++P;  // '<'
    N.Name = ReadName();
    for (;;) {
      SkipWhite();
      if (At("/>")) {
        P += 2;
        // "<a/>" is a stored empty text, the same as "<a></a>".
        N.HasValue = true;
        return;
      }
      if (At(">")) {
        ++P;
        break;
      }
      // Attributes are checked for form and dropped. Reading the quoted value as a unit keeps a
      // '>' inside it from ending the tag.
      ReadName();
      SkipWhite();
      if (!At("=")) Fail("'=' expected");
      ++P;
      SkipWhite();
      if (P >= S.size() || (S[P] != '"' && S[P] != '\'')) Fail("quoted attribute value expected");
      size_t E = S.find(S[P], P + 1);
      if (E == String::npos) Fail("unterminated attribute value");
      P = E + 1;
    }
    // Text gathers the character data of the element itself; Lead keeps the part that stood before
    // the first child.
    String Text, Lead;
    // Significant means that something other than plain blanks was seen: a visible character, a
    // reference or a CDATA section. It separates a value from mere indentation.
    bool Significant = false, LeadSignificant = false, HasChildren = false;
    for (;;) {
      if (P >= S.size()) Fail("element <" + N.Name + "> is not closed");
      char C = S[P];
      if (C == '<') {
        if (At("</")) {
          P += 2;
          if (ReadName() != N.Name) Fail("end tag does not match <" + N.Name + ">");
          SkipWhite();
          if (!At(">")) Fail("'>' expected");
          ++P;
          break;
        }
        if (At("<!--")) {
          SkipPast("-->", "comment");
        } else if (At("<![CDATA[")) {
          size_t B = P + 9;
          SkipPast("]]>", "CDATA section");
          Text.append(S, B, P - 3 - B);
          Significant = true;
        } else if (At("<?")) {
          SkipPast("?>", "processing instruction");
        } else if (At("<!")) {
          Fail("unexpected declaration");
        } else {
          // Taken at the first child only, so text between or after child elements is not kept.
          if (!HasChildren) {
            Lead = Text;
            LeadSignificant = Significant;
            HasChildren = true;
          }
          TKxAppXMLNode* Child = N.Add(String());
          ParseElement(*Child, Depth + 1);
        }
      } else if (C == '&') {
        ReadReference(Text);
        Significant = true;
      } else {
        ++P;
        // Turns "\r\n" and a lone "\r" into "\n"; only a character reference or a CDATA section
        // brings a carriage return into the value.
        if (C == '\r') {
          if (P < S.size() && S[P] == '\n') ++P;
          C = '\n';
        }
        if (C != ' ' && C != '\t' && C != '\n') Significant = true;
        Text += C;
      }
    }
    // Without children even blanks are the value: "<a>  </a>" holds two blanks.
    if (!HasChildren) {
      N.Text = Text;
      N.HasValue = true;
    } else if (LeadSignificant) {
      // "<a>5<b>1</b></a>" makes a both the value "5" and a folder; with only indentation before
      // <b> it is just a folder.
      N.Text = Lead;
      N.HasValue = true;
    }
  }

  const String& S;
  String FFile;
  size_t P = 0;
};
}  // namespace

// ---------------------------------------------------------------------------
// Options
// ---------------------------------------------------------------------------
void TKxAppXMLStorageOptions::Assign(TPersistent* Source) {
  TKxCustomAppStorageOptions::Assign(Source);
  if (auto* S = dynamic_cast<TKxAppXMLStorageOptions*>(Source)) FWhiteSpaceReplacement = S->FWhiteSpaceReplacement;
}

void TKxAppXMLStorageOptions::SetWhiteSpaceReplacement(const String& Value) {
  // Checked before anything is assigned, so a refused text leaves the old one. An empty text
  // passes and turns the replacement off.
  for (unsigned char C : Value)
    if (!IsNameChar(C)) throw EKxAppStorageError("'" + Value + "' cannot stand in an XML name");
  FWhiteSpaceReplacement = Value;
}

// ---------------------------------------------------------------------------
// The storage
// ---------------------------------------------------------------------------
TKxCustomAppXMLStorage::TKxCustomAppXMLStorage(TComponent* AOwner)
    : TKxCustomAppMemoryFileStorage(AOwner), FRoot(std::make_unique<TKxAppXMLNode>()) {
  // FRoot is not null from here on: ClearContent keeps the node and LoadContent puts another in
  // its place. The methods below use it without a test.
  FRoot->Name = "Configuration";
}

// The flush has to run here, while the tree exists and SaveContent still dispatches to this class;
// in the base destructor neither would hold.
TKxCustomAppXMLStorage::~TKxCustomAppXMLStorage() { FlushOnDestruction(); }

TKxAppStorageOptionsClass TKxCustomAppXMLStorage::GetStorageOptionsClass() const {
  return TKxAppXMLStorageOptions::StaticClass();
}

const String& TKxCustomAppXMLStorage::GetRootNodeName() const { return FRoot->Name; }

void TKxCustomAppXMLStorage::SetRootNodeName(const String& Value) {
  if (Value == FRoot->Name) return;
  if (!IsValidName(Value)) throw EKxAppStorageError("'" + Value + "' is not a valid XML element name");
  FRoot->Name = Value;
  SetModified();
}

// Gives nullptr when a part is missing and Create is false; with Create the result is not null. An
// empty remainder gives the root itself.
TKxAppXMLNode* TKxCustomAppXMLStorage::FindNode(const String& Path, bool Create) {
  // Drops the leading delimiter, so "\Forms\Main\Left" is walked as Forms, Main, Left.
  String Abs = GetAbsPath(Path).substr(1);
  const String& Blank = GetStorageOptions()->GetWhiteSpaceReplacement();
  TKxAppXMLNode* N = FRoot.get();
  size_t I = 0;
  while (N && I < Abs.size()) {
    size_t J = Abs.find(KxAppStoragePathDelimiter, I);
    if (J == String::npos) J = Abs.size();
    String Part = Abs.substr(I, J - I);
    TKxAppXMLNode* C = FindChild(N, Part);
    if (!C && Create) C = N->Add(EncodeName(Part, Blank));
    N = C;
    I = J + 1;
  }
  return N;
}

TKxAppXMLNode* TKxCustomAppXMLStorage::FindChild(TKxAppXMLNode* Node, const String& Part) {
  // An element <a:b> is missed here, since the part encodes to "a_x003A_b"; the loop below finds
  // it by its decoded name.
  if (TKxAppXMLNode* C = Node->Find(EncodeName(Part, GetStorageOptions()->GetWhiteSpaceReplacement()))) return C;
  // A file written elsewhere may escape characters this writer keeps (or
  // the other way round): the element whose name reads as the part serves.
  for (auto& Child : Node->Children)
    if (AnsiSameText(DecodeName(Child->Name), Part)) return Child.get();
  return nullptr;
}

void TKxCustomAppXMLStorage::Prune(TKxAppXMLNode* Node) {
  while (Node && Node != FRoot.get() && Node->Children.empty() && !Node->HasValue) {
    // Fetched before Remove, which destroys Node. When Left is the only value under Forms and
    // Main, deleting it removes Left, Main and Forms in turn.
    TKxAppXMLNode* Parent = Node->Parent;
    Parent->Remove(Node);
    Node = Parent;
  }
}

bool TKxCustomAppXMLStorage::PathExistsInt(const String& Path) {
  TKxAppXMLNode* N = FindNode(Path, false);
  // The root folder exists even when empty; any other folder exists only while it has children.
  return N && (N == FRoot.get() || !N->Children.empty());
}

bool TKxCustomAppXMLStorage::IsFolderInt(const String& Path) { return PathExistsInt(Path); }

bool TKxCustomAppXMLStorage::ValueStoredInt(const String& Path) {
  TKxAppXMLNode* N = FindNode(Path, false);
  return N && N != FRoot.get() && N->HasValue;
}

void TKxCustomAppXMLStorage::DeleteValueInt(const String& Path) {
  TKxAppXMLNode* N = FindNode(Path, false);
  // Nothing stored means nothing changes, so the storage is not marked as modified.
  if (!N || N == FRoot.get() || !N->HasValue) return;
  N->HasValue = false;
  N->Text.clear();
  Prune(N);
  SetModified();
}

void TKxCustomAppXMLStorage::DeleteSubTreeInt(const String& Path) {
  TKxAppXMLNode* N = FindNode(Path, false);
  // A value held by the node itself survives: only the children go, and HasValue then keeps Prune
  // from removing the node.
  if (!N || N->Children.empty()) return;
  N->Children.clear();
  Prune(N);
  SetModified();
}

String TKxCustomAppXMLStorage::DoReadString(const String& Path, const String& Default) {
  TKxAppXMLNode* N = FindNode(Path, false);
  // A stored empty text is returned as it is; Default serves only when no value is stored.
  return N && N != FRoot.get() && N->HasValue ? N->Text : Default;
}

void TKxCustomAppXMLStorage::DoWriteString(const String& Path, const String& Value) {
  // No XML document can hold a NUL, not even as a reference: refusing it here
  // keeps one such value from making the whole file unreadable after a flush.
  if (Value.find('\0') != String::npos)
    throw EKxAppStorageError("The value of '" + Path + "' holds a NUL character, which an XML file cannot hold");
  TKxAppXMLNode* N = FindNode(Path, true);
  // For the root path FindNode has added no node, so raising here leaves the tree unchanged.
  if (N == FRoot.get()) throw EKxAppStorageError("A value needs a name");
  N->Text = Value;
  N->HasValue = true;
  SetModified();
}

void TKxCustomAppXMLStorage::EnumFolders(const String& Path, TStrings* Strings) {
  TStringsUpdate U(Strings);
  Strings->Clear();
  // Of elements that share a name (a hand-edited file may hold such), only the
  // one that paths reach is listed; the others stay in the file untouched.
  if (TKxAppXMLNode* N = FindNode(Path, false))
    for (auto& C : N->Children) {
      String Name = DecodeName(C->Name);
      if (!C->Children.empty() && FindChild(N, Name) == C.get()) Strings->Add(Name);
    }
}

void TKxCustomAppXMLStorage::EnumValues(const String& Path, TStrings* Strings) {
  TStringsUpdate U(Strings);
  Strings->Clear();
  if (TKxAppXMLNode* N = FindNode(Path, false))
    for (auto& C : N->Children) {
      String Name = DecodeName(C->Name);
      // A node that is both value and folder is listed here and by EnumFolders.
      if (C->HasValue && FindChild(N, Name) == C.get()) Strings->Add(Name);
    }
}

// Keeps the root node, and with it the root name.
void TKxCustomAppXMLStorage::ClearContent() {
  FRoot->Children.clear();
  FRoot->Text.clear();
}

void TKxCustomAppXMLStorage::LoadContent(const String& Text) {
  // A blank file is an empty storage; the reader would fail on it for lack of a root element.
  if (IsBlank(Text)) {
    ClearContent();
    return;
  }
  std::unique_ptr<TKxAppXMLNode> Root = TReader(Text, GetFullFileName()).Parse();
  // The root stands for the storage itself and holds no value, though the reader marks an empty
  // root as one.
  Root->Text.clear();
  Root->HasValue = false;
  // Reached only when parsing succeeded, so an error leaves the old tree. The root name now is the
  // file's. The move keeps the node's address, so the children's Parent pointers stay right.
  FRoot = std::move(Root);
}

String TKxCustomAppXMLStorage::SaveContent() {
  String Out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  WriteNode(*FRoot, 0, false, Out);
  return Out;
}

}  // namespace kx
