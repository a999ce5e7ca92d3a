// The XML serializer: component trees written and read back with every
// published value, the DTD the output validates against, escaping, either
// decimal separator, and the errors of malformed input.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../data/PublishedValuesSupport.h"
#include "KxcCrossTable.h"
#include "KxcExportComponents.h"
#include "KxcXMLSerializer.h"

#include <gtest/gtest.h>

using namespace kx;

namespace {

// Writes objects to XML, reads the text into a second instance and compares the two by their
// published values. TCrvXmlTree and its TCrvXmlNode items supply strings, numbers, an enumeration,
// a set, string lists, fonts and a collection; CrvXmlFill gives them telling values. CrvXmlValues
// flattens an object into a map of names and texts, which CrvXmlExpectSame compares key by key.
// CrvXmlLintValid has the external xmllint check a document against its generated DTD. A property
// missing from the registration tables below is not compared, so a new field needs an entry there.
enum TCrvXmlKind { xkOne, xkTwo, xkThree };
VCL_DECLARE_ENUM(TCrvXmlKind)
VCL_ENUM(TCrvXmlKind, xkOne, xkTwo, xkThree)
using TCrvXmlKinds = Set<TCrvXmlKind>;
VCL_DECLARE_SET(TCrvXmlKinds)
VCL_SET(TCrvXmlKinds, TCrvXmlKind)

class TCrvXmlNode : public TCollectionItem {
  VCL_DECLARE_CLASS(TCrvXmlNode, TCollectionItem)
 public:
  explicit TCrvXmlNode(TCollection* C) : TCollectionItem(C), FFont(std::make_unique<TFont>()) {}
  String GetCaption() const { return FCaption; }
  void SetCaption(const String& V) { FCaption = V; }
  Integer GetValue() const { return FValue; }
  void SetValue(Integer V) { FValue = V; }
  TFont* GetFont() const { return FFont.get(); }
  // The item keeps its own font object and copies the settings, so the caller's font stays the
  // caller's.
  void SetFont(TFont* V) { FFont->Assign(V); }

 private:
  String FCaption;
  // The initial value must match the Default(0) registered below. If it were 1, a stored 0 would
  // be left out as a default and a fresh object would read back as 1.
  Integer FValue = 0;
  std::unique_ptr<TFont> FFont;
};
VCL_CLASS_EX(TCrvXmlNode, TCollectionItem, &DefaultFactory<TCrvXmlNode>, {
  using C = TCrvXmlNode;
  Published<C>(Rec)
      .Prop("Caption", &C::GetCaption, &C::SetCaption)
      .Prop("Value", &C::GetValue, &C::SetValue).Default(0)
      .Prop("Font", &C::GetFont, &C::SetFont);
})

class TCrvXmlTree : public TComponent {
  VCL_DECLARE_CLASS(TCrvXmlTree, TComponent)
 public:
  // The collection is told its item class here, so Add makes TCrvXmlNode objects. The static_casts
  // in the tests depend on that.
  explicit TCrvXmlTree(TComponent* AOwner)
      : TComponent(AOwner),
        FLines(std::make_unique<TStringList>()),
        FFont(std::make_unique<TFont>()),
        FNodes(std::make_unique<TCollection>(TCrvXmlNode::StaticClass())) {}
  String GetCaption() const { return FCaption; }
  void SetCaption(const String& V) { FCaption = V; }
  Double GetRatio() const { return FRatio; }
  void SetRatio(Double V) { FRatio = V; }
  bool GetFlag() const { return FFlag; }
  void SetFlag(bool V) { FFlag = V; }
  TCrvXmlKind GetKind() const { return FKind; }
  void SetKind(TCrvXmlKind V) { FKind = V; }
  TCrvXmlKinds GetKinds() const { return FKinds; }
  void SetKinds(TCrvXmlKinds V) { FKinds = V; }
  Integer GetCount() const { return FCount; }
  void SetCount(Integer V) { FCount = V; }
  TStrings* GetLines() const { return FLines.get(); }
  // Copies the strings into the tree's own list; the list passed in is not kept.
  void SetLines(TStrings* V) { FLines->Assign(V); }
  TFont* GetFont() const { return FFont.get(); }
  void SetFont(TFont* V) { FFont->Assign(V); }
  TCollection* GetNodes() const { return FNodes.get(); }
  void SetNodes(TCollection* V) { FNodes->Assign(V); }

 private:
  String FCaption;
  Double FRatio = 0;
  bool FFlag = false;
  TCrvXmlKind FKind = xkOne;
  TCrvXmlKinds FKinds;
  Integer FCount = 0;
  // The tree owns these three parts, and the getters lend plain pointers that are good only while
  // the tree lives.
  std::unique_ptr<TStringList> FLines;
  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TCollection> FNodes;
};
// The defaults named here repeat the initial values of the fields: false, xkOne, the empty set and
// 0. Change both together, or values left out as defaults come back wrong.
VCL_CLASS_EX(TCrvXmlTree, TComponent, &DefaultFactory<TCrvXmlTree>, {
  using C = TCrvXmlTree;
  Published<C>(Rec)
      .Prop("Caption", &C::GetCaption, &C::SetCaption)
      .Prop("Ratio", &C::GetRatio, &C::SetRatio)
      .Prop("Flag", &C::GetFlag, &C::SetFlag).Default(false)
      .Prop("Kind", &C::GetKind, &C::SetKind).Default(xkOne)
      .Prop("Kinds", &C::GetKinds, &C::SetKinds).Type(TCrvXmlKindsTypeInfo()).Default(TCrvXmlKinds{})
      .Prop("Count", &C::GetCount, &C::SetCount).Default(0)
      .Prop("Lines", &C::GetLines, &C::SetLines)
      .Prop("Font", &C::GetFont, &C::SetFont)
      .Prop("Nodes", &C::GetNodes, &C::SetNodes);
})

String CrvXmlWrite(TKxcXMLSerializer& S, TObject* Obj) {
  TStringStream Out;
  S.Serialize(Obj, &Out);
  return Out.DataString();
}

// Reads into an existing object. Elements missing from the text leave its values as they were, so
// what Obj held before matters.
void CrvXmlRead(TKxcXMLSerializer& S, TObject* Obj, const String& Text) {
  TStringStream In(Text);
  S.DeSerialize(Obj, &In);
}

// Every published value, nested objects and collection items included.
std::map<String, String> CrvXmlValues(TObject* Obj) {
  auto R = kxtest::PublishedValuesDeep(Obj, 3);
  // Collections and string lists get entries of their own here. For a filled tree this adds
  // "Nodes.Count" as "3", "Nodes[1].Value" as "10" and "Lines.Text". An object property that is
  // null fails both casts and is skipped.
  for (PPropInfo P : GetPropList(Obj->ClassType(), TTypeKinds{tkClass}))
    if (auto* Coll = dynamic_cast<TCollection*>(GetObjectProp(Obj, P))) {
      R[P->Name + ".Count"] = IntToStr(Coll->Count());
      // Each item goes through this same function, so collections inside items would be covered
      // too.
      for (Integer I = 0; I < Coll->Count(); ++I)
        for (const auto& [K, V] : CrvXmlValues(Coll->Items(I))) R[P->Name + "[" + IntToStr(I) + "]." + K] = V;
    } else if (auto* L = dynamic_cast<TStrings*>(GetObjectProp(Obj, P))) {
      R[P->Name + ".Text"] = L->Text();
    }
  return R;
}

// Names the values that differ.
void CrvXmlExpectSame(TObject* Back, TObject* Original) {
  const auto A = CrvXmlValues(Back), B = CrvXmlValues(Original);
  for (const auto& [K, V] : B) {
    auto It = A.find(K);
    EXPECT_TRUE(It != A.end() && It->second == V) << K << ": " << V << " came back as " << (It == A.end() ? "nothing" : It->second);
  }
  // The loop looks only for the original's names; comparing the sizes also catches names that just
  // the read object has.
  EXPECT_EQ(A.size(), B.size());
}

// The tree's own properties all move away from their defaults, so a value lost on the way cannot
// pass as a match.
void CrvXmlFill(TCrvXmlTree& T) {
  // Holds all five characters that XML reserves.
  T.SetCaption("Fish & \"Chips\" <today> 'n' more");
  T.SetRatio(2.75);
  T.SetFlag(true);
  T.SetKind(xkThree);
  // The set skips xkTwo, so a range from first to last member would not pass for it.
  T.SetKinds(TCrvXmlKinds{xkOne, xkThree});
  T.SetCount(-42);
  T.GetLines()->Add("first, with comma");
  T.GetLines()->Add("\"quoted\" & more");
  T.GetFont()->SetName("Serif");
  T.GetFont()->SetSize(14);
  T.GetFont()->SetStyle(TFontStyles{fsBold, fsItalic});
  for (Integer I = 0; I < 3; ++I) {
    auto* N = static_cast<TCrvXmlNode*>(T.GetNodes()->Add());
    N->SetCaption("Node " + IntToStr(I) + " <&>");
    N->SetValue(I * 10);
    // Each item gets a colour of its own, up to 0x306090 for the third, so swapped or repeated
    // items show.
    N->GetFont()->SetColor(TColor(0x102030 * (I + 1)));
  }
}

// RootName must be the document's root element, as the DOCTYPE names it and validation compares
// the two. xmllint has to be installed; if it cannot be run, the exit code is not zero and the
// check fails.
bool CrvXmlLintValid(const String& Xml, const String& Dtd, const String& RootName) {
  namespace fs = std::filesystem;
  const fs::path Dir = fs::temp_directory_path() / ("crvxml" + std::to_string(::getpid()));
  fs::create_directories(Dir);
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // xmllint opens it. The same goes for the XML below.
  std::ofstream(Dir / "tree.dtd") << Dtd;
  // The declaration and DOCTYPE are put in front of the serializer's text. The relative name finds
  // tree.dtd beside the document.
  std::ofstream(Dir / "tree.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE " << RootName
                                  << " SYSTEM \"tree.dtd\">" << Xml;
  const String Cmd = "xmllint --valid --noout " + (Dir / "tree.xml").string() + " 2>" + (Dir / "lint.txt").string();
  const int Rc = std::system(Cmd.c_str());
  std::ifstream Msg(Dir / "lint.txt");
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const String Text((std::istreambuf_iterator<char>(Msg)), std::istreambuf_iterator<char>());
  if (Rc != 0) ADD_FAILURE() << Text;
  fs::remove_all(Dir);
  return Rc == 0;
}

TEST(CrvXMLSerializer, ComponentTreesRoundTripAndValidateAgainstTheirDTD) {
  for (bool Formatted : {true, false}) {
    for (bool Wrap : {true, false}) {
      SCOPED_TRACE(testing::Message() << "formatted " << Formatted << " wrap " << Wrap);
      // A new serializer for each of the four combinations, so no setting carries over.
      TKxcXMLSerializer S(nullptr);
      S.SetGenerateFormattedXML(Formatted);
      S.SetWrapCollections(Wrap);
      // Without it '<' and '>' are written as they stand, which no XML
      // reader but this one takes.
      S.SetReplaceReservedSymbols(true);
      TCrvXmlTree T(nullptr), Back(nullptr);
      CrvXmlFill(T);
      const String Xml = CrvXmlWrite(S, &T);
      // Both sides are Booleans: formatted text must contain a line break and unformatted text
      // none.
      EXPECT_EQ(Xml.find('\n') == String::npos, !Formatted);
      CrvXmlRead(S, &Back, Xml);
      CrvXmlExpectSame(&Back, &T);
      TStringStream Dtd;
      // The DTD comes from the serializer that wrote Xml, with the same settings, so both describe
      // the same wrapping of collections.
      S.GenerateDTD(&T, &Dtd);
      EXPECT_TRUE(CrvXmlLintValid(Xml, Dtd.DataString(), "TCrvXmlTree"));
    }
  }
  // The family's own components, nested fonts and option objects included.
  TKxcXMLSerializer S(nullptr);
  S.SetReplaceReservedSymbols(true);
  TKxcPrintCrossTable Table(nullptr), TableBack(nullptr);
  Table.SetTitle("Sales & \"costs\"");
  // 1.25 and 2.5 are exact in binary, so a difference after reading is not a rounding effect of
  // the values chosen.
  Table.SetColWidthInSantim(1.25f);
  Table.GetIndentsInSantim()->SetLeft(2.5f);
  Table.GetFonts()->GetTitles()->SetSize(18);
  Table.GetColors()->SetCells(clYellow);
  Table.SetOptions(TPCTOptions{fcoRowResults, fcoVertColCaptionsFont});
  Table.SetTitleAlignment(taCenter);
  // The text is written in full before reading starts, so one serializer can serve both
  // directions.
  CrvXmlRead(S, &TableBack, CrvXmlWrite(S, &Table));
  CrvXmlExpectSame(&TableBack, &Table);
  TStringStream Dtd;
  S.GenerateDTD(&Table, &Dtd);
  EXPECT_TRUE(CrvXmlLintValid(CrvXmlWrite(S, &Table), Dtd.DataString(), "TKxcPrintCrossTable"));
  TKxcExportExcel Excel(nullptr), ExcelBack(nullptr);
  Excel.GetHeader()->Add("Report <1>");
  Excel.SetMaxFieldSize(12);
  Excel.SetCaptions(fecNone);
  Excel.GetHeaderFont()->SetSize(20);
  CrvXmlRead(S, &ExcelBack, CrvXmlWrite(S, &Excel));
  CrvXmlExpectSame(&ExcelBack, &Excel);
}

TEST(CrvXMLSerializer, ReservedCharactersAndSeparators) {
  TKxcXMLSerializer S(nullptr);
  TCrvXmlTree T(nullptr);
  T.SetCaption("a<b>&\"c\"");
  // '&' and quotes are always entities; '<' and '>' only when asked.
  EXPECT_NE(CrvXmlWrite(S, &T).find("<Caption>a<b>&amp;&quot;c&quot;</Caption>"), String::npos);
  S.SetReplaceReservedSymbols(true);
  const String Xml = CrvXmlWrite(S, &T);
  EXPECT_NE(Xml.find("<Caption>a&lt;b&gt;&amp;&quot;c&quot;</Caption>"), String::npos);
  TCrvXmlTree Back(nullptr);
  CrvXmlRead(S, &Back, Xml);
  EXPECT_EQ(Back.GetCaption(), T.GetCaption());

  // A float written with one decimal separator reads back under the other.
  const Char Saved = DecimalSeparator();
  for (Char Sep : {',', '.'}) {
    DecimalSeparator() = Sep;
    T.SetRatio(1.5);
    const String Text = CrvXmlWrite(S, &T);
    // Reading uses the separator that writing did not, in both directions.
    DecimalSeparator() = Sep == ',' ? '.' : ',';
    CrvXmlRead(S, &Back, Text);
    EXPECT_DOUBLE_EQ(Back.GetRatio(), 1.5) << Sep;
  }
  DecimalSeparator() = Saved;
}

TEST(CrvXMLSerializer, DefaultsAndEmptyValuesLeftOutOnRequest) {
  TKxcXMLSerializer S(nullptr);
  TCrvXmlTree T(nullptr);
  EXPECT_NE(CrvXmlWrite(S, &T).find("<Count>0</Count>"), String::npos);
  // The two options cover different cases: Count goes because it equals its default of 0, Caption
  // because its text is empty.
  S.SetExcludeDefaultValues(true);
  S.SetExcludeEmptyValues(true);
  const String Xml = CrvXmlWrite(S, &T);
  EXPECT_EQ(Xml.find("<Count>"), String::npos);
  EXPECT_EQ(Xml.find("<Caption>"), String::npos);
  EXPECT_NE(Xml.find("<Ratio>0</Ratio>"), String::npos);  // floats are always written
  TCrvXmlTree Back(nullptr);
  // 7 is neither the default nor empty, so a reader that reset missing properties would be
  // noticed.
  Back.SetCount(7);
  CrvXmlRead(S, &Back, Xml);  // missing elements leave the values alone
  EXPECT_EQ(Back.GetCount(), 7);
}

TEST(CrvXMLSerializer, CollectionsEndAtTheirLastItem) {
  for (bool Strong : {true, false}) {
    TKxcXMLSerializer S(nullptr);
    S.SetStrongConformity(Strong);
    TCrvXmlTree T(nullptr), Back(nullptr);
    CrvXmlFill(T);
    // Back starts with an item of its own, so reading has to replace the items: adding to them
    // would give 4 instead of 3.
    static_cast<TCrvXmlNode*>(Back.GetNodes()->Add())->SetCaption("old");
    CrvXmlRead(S, &Back, CrvXmlWrite(S, &T));
    // An ASSERT, because the next line takes item 2 and needs it to exist. Its value is 2 * 10 =
    // 20.
    ASSERT_EQ(Back.GetNodes()->Count(), 3) << Strong;
    EXPECT_EQ(static_cast<TCrvXmlNode*>(Back.GetNodes()->Items(2))->GetValue(), 20);
    // An empty collection reads as empty.
    TCrvXmlTree Empty(nullptr);
    // Back still holds three items here, so an empty collection in the text must remove them.
    CrvXmlRead(S, &Back, CrvXmlWrite(S, &Empty));
    EXPECT_EQ(Back.GetNodes()->Count(), 0);
  }
}

TEST(CrvXMLSerializer, MalformedInputRaisesAndStopsAtTheEnclosingElement) {
  TKxcXMLSerializer S(nullptr);
  TCrvXmlTree T(nullptr);
  // The same object goes through every case. The last check finds "kept", which shows that the
  // cases with an unclosed Caption never stored their "x".
  T.SetCaption("kept");
  struct Case {
    const char* Xml;
    // Each case sets one flag, which picks the exception it has to raise.
    bool Open, Close, Unknown;
  } Cases[] = {
      {"<Other></Other>", true, false, false},
      {"<TCrvXmlTree><Caption>x</TCrvXmlTree>", false, true, false},
      // A child's close tag beyond its parent's close tag is not taken.
      {"<TCrvXmlTree><Caption>x</TCrvXmlTree></Caption>", false, true, false},
      {"<TCrvXmlTree><Colour>1</Colour></TCrvXmlTree>", false, false, true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Xml);
    if (C.Open) {
      EXPECT_THROW(CrvXmlRead(S, &T, C.Xml), EKxcXMLOpenTagNotFoundException);
    }
    if (C.Close) {
      EXPECT_THROW(CrvXmlRead(S, &T, C.Xml), EKxcXMLCloseTagNotFoundException);
    }
    if (C.Unknown) {
      EXPECT_THROW(CrvXmlRead(S, &T, C.Xml), EKxcXMLUnknownPropertyException);
    }
  }
  // The loop has already proved that this input raises; here the message is examined, caught
  // through the common base type.
  try {
    CrvXmlRead(S, &T, "<TCrvXmlTree><Colour>1</Colour></TCrvXmlTree>");
  } catch (const XMLSerializerException& E) {
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(E.Message().rfind("XMLSerializerException\r\n\r\n", 0), 0u);
    EXPECT_NE(E.Message().find("Colour"), String::npos);
  }
  S.SetIgnoreUnknownTags(true);
  // The unknown element is skipped and reading carries on after it, so Count still arrives.
  CrvXmlRead(S, &T, "<TCrvXmlTree><Colour>1</Colour><Count>3</Count></TCrvXmlTree>");
  EXPECT_EQ(T.GetCount(), 3);
  S.SetStrongConformity(false);
  // Without strong conformity a wrong root element raises nothing and leaves the object as it was.
  EXPECT_NO_THROW(CrvXmlRead(S, &T, "<Other></Other>"));
  EXPECT_EQ(T.GetCaption(), "kept");
}

TEST(CrvXMLSerializer, DtdDeclaresPartsFirstAndEachNameOnce) {
  TKxcXMLSerializer S(nullptr);
  TCrvXmlTree T(nullptr);
  TStringStream Dtd;
  S.GenerateDTD(&T, &Dtd);
  const String D = Dtd.DataString();
  const size_t Caption = D.find("<!ELEMENT Caption (#PCDATA)>"), FontSize = D.find("<!ELEMENT Size (#PCDATA)>"),
               Font = D.find("<!ELEMENT Font ("), Own = D.find("<!ELEMENT TCrvXmlTree (");
  // npos is the largest size_t. Once Own is known to be found, the rising chain below also proves
  // that the other three were found.
  ASSERT_NE(Own, String::npos);
  EXPECT_LT(Caption, FontSize);
  EXPECT_LT(FontSize, Font);
  EXPECT_LT(Font, Own);
  // Searching from just past the first match finds a second declaration if there is one.
  EXPECT_EQ(D.find("<!ELEMENT Caption ", Caption + 1), String::npos);  // the node's Caption too, declared once
  EXPECT_NE(D.find("<!ELEMENT TCrvXmlNode ("), String::npos);
}

}  // namespace
