/*
 * Exercises the XML document class by building trees, saving them and loading the text into a
 * second document, whose tree and second save must match the first. A shared fixture gives each of
 * its tests a fresh temporary directory and a sample tree with the awkward cases: blanks in names,
 * markup characters, line breaks, text beside children. Failing loads and saves are checked twice,
 * for the error raised and for the old document or file being left as it was. The last tests cover
 * helper routines for section names, dot-decimal numbers, path search and reading text files.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "KxFoundationUtils.h"
#include "KxSimpleXML.h"
#include "SysUtils.h"
#include "TypInfo.h"
#include "vcl/Forms.h"

using namespace kx;

namespace {

class SimpleXMLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    String T = GetTempDirectory() + "kxsimplexml-XXXXXX";
    // mkdtemp overwrites the X's in T's own buffer and returns a pointer into it. Dir is set only
    // once that has succeeded, so after a failure it stays empty and TearDown removes nothing.
    char* D = mkdtemp(T.data());
    ASSERT_NE(D, nullptr);
    Dir = IncludeTrailingPathDelimiter(D);
  }
  void TearDown() override {
    if (!Dir.empty()) std::system(("rm -rf '" + Dir + "'").c_str());
  }
  static String ReadFileText(const String& Name) {
    std::ifstream F(Name, std::ios::binary);
    std::stringstream S;
    S << F.rdbuf();
    return S.str();
  }
  static void WriteFileText(const String& Name, const String& Text) {
    std::ofstream F(Name, std::ios::binary);
    F << Text;
  }
  // A document with a little of everything, as the exporters build one.
  static void Fill(TKxSimpleXML& X) {
    TKxSimpleXMLElem* Root = X.GetRoot();
    Root->SetName("DATAPACKET");
    Root->GetProperties()->Add("Version", "1.0");
    TKxSimpleXMLElem* Fields = Root->GetItems()->Add("METADATA")->GetItems()->Add("FIELDS");
    TKxSimpleXMLElem* F = Fields->GetItems()->Add("FIELD");
    F->GetProperties()->Add("ATTRNAME", "First Name");
    F->GetProperties()->Add("WIDTH", 64);
    F->GetProperties()->Add("Required", true);
    TKxSimpleXMLElem* Row = Root->GetItems()->Add("ROWDATA")->GetItems()->Add("ROW");
    // The value holds all five characters XML has predefined entities for, and the name holds a
    // blank, which no XML attribute name may contain, so both need escaping on the way out.
    Row->GetProperties()->Add("First Name", "Tom & \"Jerry\" <'cat'>");
    // An XML reader turns a literal CR LF into a single LF, so this text survives only if the CR
    // is written as a character reference.
    Root->GetItems()->Add("Note", "  line 1\r\nline 2\ttab  ");
    Root->GetItems()->Add("Empty");
    // Text beside child elements, and a leaf of blanks only.
    TKxSimpleXMLElem* Mixed = Root->GetItems()->Add("Mixed", "  x\n ");
    // Blanks between tags are usually just layout. In a leaf they are the value itself and have to
    // be kept.
    Mixed->GetItems()->Add("Blanks", "   ");
    Mixed->GetItems()->Add("Inner")->GetItems()->Add("Leaf", "v");
  }

  String Dir;
};

TEST_F(SimpleXMLTest, RoundTripKeepsTreeTextsAndAttributes) {
  for (bool Indent : {true, false}) {
    SCOPED_TRACE(Indent);
    TKxSimpleXML X;
    X.SetOptions(Indent ? TKxSimpleXMLOptions{sxoAutoCreate, sxoAutoIndent} : TKxSimpleXMLOptions{});
    Fill(X);
    String Text = X.SaveToString();
    // rfind with start position 0 can match only at the very beginning, so this is a prefix test.
    EXPECT_EQ(Text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u) << Text;

    TKxSimpleXML Y;
    // With the same options both documents lay out their text alike, which the final comparison of
    // the two saves relies on.
    Y.SetOptions(X.GetOptions());
    Y.LoadFromString(Text);
    TKxSimpleXMLElem* Root = Y.GetRoot();
    EXPECT_EQ(Root->GetName(), "DATAPACKET");
    EXPECT_EQ(Root->GetProperties()->Value("Version"), "1.0");
    // With indentation on, the root's children are surrounded by line breaks and blanks; these
    // must not come back as the root's value.
    EXPECT_EQ(Root->GetValue(), "");
    ASSERT_EQ(Root->GetItems()->Count(), 5);
    TKxSimpleXMLElem* Mixed = Root->GetItems()->ItemNamed("Mixed");
    EXPECT_EQ(Mixed->GetValue(), "  x\n ");
    EXPECT_EQ(Mixed->GetItems()->Value("Blanks"), "   ");
    EXPECT_EQ(Mixed->GetItems()->ItemNamed("Inner")->GetItems()->Value("Leaf"), "v");
    TKxSimpleXMLElem* F = Root->GetItems()->ItemNamed("METADATA")->GetItems()->ItemNamed("FIELDS")->GetItems()->Item(0);
    EXPECT_EQ(F->GetProperties()->Value("ATTRNAME"), "First Name");
    EXPECT_EQ(F->GetProperties()->IntValue("WIDTH"), 64);
    EXPECT_TRUE(F->GetProperties()->BoolValue("Required"));
    TKxSimpleXMLElem* Row = Root->GetItems()->ItemNamed("ROWDATA")->GetItems()->Item(0);
    // A caption with a blank is still a usable attribute name.
    EXPECT_EQ(Row->GetProperties()->Value("First Name"), "Tom & \"Jerry\" <'cat'>");
    EXPECT_EQ(Root->GetItems()->Value("Note"), "  line 1\r\nline 2\ttab  ");
    // The element exists with an empty text, so the answer is that text and not the default "x";
    // the default is for a missing name.
    EXPECT_EQ(Root->GetItems()->Value("Empty", "x"), "");
    EXPECT_EQ(Y.SaveToString(), Text);
  }
}

TEST_F(SimpleXMLTest, IndentationUsesIndentString) {
  TKxSimpleXML X;
  X.SetIndentString("\t");
  X.GetRoot()->SetName("Database");
  // No options are set here, so the expected text also pins indentation as the default. The root
  // stands at depth 0 without indent, Table at depth 2 gets two tabs, and an element with neither
  // text nor children is closed in its own tag.
  X.GetRoot()->GetItems()->Add("Header")->GetItems()->Add("Table");
  EXPECT_EQ(X.SaveToString(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Database>\n\t<Header>\n\t\t<Table/>\n\t</Header>\n</Database>\n");
}

TEST_F(SimpleXMLTest, EscapingOnWriteAndReferencesOnRead) {
  EXPECT_EQ(XMLEncode("a&b<c>d\"e'f\rg"), "a&amp;b&lt;c&gt;d&quot;e&apos;f&#13;g");
  // References are decoded in one pass: "&amp;lt;" gives "&lt;" and is not decoded again to "<".
  EXPECT_EQ(XMLDecode("&lt;&#65;&#x42;&#x20AC;&amp;lt;"), "<AB\xE2\x82\xAC&lt;");
  EXPECT_THROW(XMLDecode("&nbsp;"), EKxSimpleXMLError);

  TKxSimpleXML X;
  // The first CDATA section ends at the first "]]>", so of "]]]]>" two brackets belong to its text
  // and the second section holds only ">". The comment and the processing instruction add no
  // items, which leaves a count of 2.
  X.LoadFromString("<r a='x&#10;y' b=\"1\n2\">&#x1F600;<![CDATA[<keep> & ]]]]><![CDATA[>]]><!-- c --><?pi x?></r>");
  EXPECT_EQ(X.GetRoot()->GetProperties()->Value("a"), "x\ny");
  EXPECT_EQ(X.GetRoot()->GetProperties()->Value("b"), "1 2");  // literal line breaks read as blanks
  EXPECT_EQ(X.GetRoot()->GetValue(), "\xF0\x9F\x98\x80");
  ASSERT_EQ(X.GetRoot()->GetItems()->Count(), 2);
  auto* C = dynamic_cast<TKxSimpleXMLElemCData*>(X.GetRoot()->GetItems()->Item(0));
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->GetValue(), "<keep> & ]]");
  EXPECT_EQ(X.GetRoot()->GetItems()->Item(1)->GetValue(), ">");
  // A CDATA section holding "]]>" is split when written and comes back whole.
  X.GetRoot()->GetItems()->Clear();
  X.GetRoot()->GetItems()->AddCData("a]]>b");
  TKxSimpleXML Y;
  Y.LoadFromString(X.SaveToString());
  String Joined;
  // The pieces are joined because the split text comes back as more than one item; only their
  // concatenation equals the original.
  for (Integer I = 0; I < Y.GetRoot()->GetItems()->Count(); ++I) Joined += Y.GetRoot()->GetItems()->Item(I)->GetValue();
  EXPECT_EQ(Joined, "a]]>b");
}

TEST_F(SimpleXMLTest, NamesThatAreNoXMLNamesRoundTrip) {
  TKxSimpleXML X;
  X.GetRoot()->SetName("1st root");
  // This is a valid XML name, but it looks like the escape for "A". Unless the writer escapes it
  // too, it would be read back as "A".
  X.GetRoot()->GetItems()->Add("_x0041_");
  X.GetRoot()->GetProperties()->Add("a:b c", "v");
  String Text = X.SaveToString();
  // A name may not start with a digit or contain a blank, so "1" (hex 31) and the blank (hex 20)
  // become _x0031_ and _x0020_.
  EXPECT_NE(Text.find("<_x0031_st_x0020_root"), String::npos) << Text;
  TKxSimpleXML Y;
  Y.LoadFromString(Text);
  EXPECT_EQ(Y.GetRoot()->GetName(), "1st root");
  EXPECT_NE(Y.GetRoot()->GetItems()->ItemNamed("_x0041_"), nullptr);
  EXPECT_EQ(Y.GetRoot()->GetProperties()->Value("a:b c"), "v");
}

TEST_F(SimpleXMLTest, ElementsAndPropertiesLists) {
  TKxSimpleXML X;
  TKxSimpleXMLElems* Items = X.GetRoot()->GetItems();
  Items->Add("a", "1");
  Items->Add("b", Int64(-7));
  Items->Add("a", "2");
  Items->Add("c", false);
  EXPECT_EQ(Items->Count(), 4);
  EXPECT_EQ(Items->Value("a"), "1");  // the first of a name
  EXPECT_EQ(Items->IntValue("b"), -7);
  EXPECT_EQ(Items->IntValue("a", 9), 1);
  EXPECT_EQ(Items->IntValue("c", 9), 9);  // "False" is no number
  EXPECT_FALSE(Items->BoolValue("c", true));
  EXPECT_EQ(Items->Value("missing", "def"), "def");
  EXPECT_EQ(Items->Item(0)->GetParent(), X.GetRoot());
  // Deleting by name removes just the first match, so the second "a" with value "2" becomes the
  // one found.
  Items->Delete("a");
  EXPECT_EQ(Items->Value("a"), "2");
  // The list is now b, a, c. Dropping index 0 moves "a" to the front and leaves two items, so
  // index 5 below is out of range.
  Items->Delete(0);
  EXPECT_EQ(Items->Item(0)->GetName(), "a");
  EXPECT_THROW(Items->Item(5), EKxSimpleXMLError);
  EXPECT_THROW(Items->Delete(-1), EKxSimpleXMLError);

  TKxSimpleXMLProps* P = X.GetRoot()->GetProperties();
  P->Add("n", "1");
  P->Add("n", "2");  // one attribute per name
  EXPECT_EQ(P->Count(), 1);
  EXPECT_EQ(P->Value("n"), "2");
  EXPECT_EQ(P->ItemNamed("N"), nullptr);  // names are case-sensitive
  EXPECT_EQ(P->IntValue("n"), 2);
  EXPECT_EQ(P->IntValue("missing", 5), 5);
  P->Delete("n");
  EXPECT_EQ(P->Count(), 0);

  X.GetRoot()->Clear();
  EXPECT_EQ(X.GetRoot()->GetItems()->Count(), 0);
}

TEST_F(SimpleXMLTest, BoolValuesReadWords) {
  TKxSimpleXMLProp P("x", "");
  struct Case { const char* Text; bool Default; bool Expected; };
  // In the first four cases the default is the opposite of the expected answer, so the text must
  // have decided it.
  for (const Case& C : {Case{"True", false, true}, Case{"false", true, false}, Case{"1", false, true},
                        Case{"0", true, false}, Case{"yes", true, true}, Case{"", false, false}}) {
    P.SetValue(C.Text);
    EXPECT_EQ(P.GetBoolValue(C.Default), C.Expected) << C.Text;
  }
}

TEST_F(SimpleXMLTest, MalformedInputRaisesWithLineAndKeepsDocument) {
  struct Case { const char* Text; const char* Line; };
  const Case Cases[] = {
      {"", "line 1"},
      {"<a>\n<b>\n</a>", "line 3"},
      {"<a x='1' x='2'/>", "line 1"},
      {"<a>\n\n&bogus;</a>", "line 3"},
      {"<a>&#0;</a>", "line 1"},
      {"<a>&#xD800;</a>", "line 1"},
      {"<a/><b/>", "line 1"},
      {"<a>\n</a>\ntext", "line 3"},
      {"<a b=1/>", "line 1"},
      {"<a><!-- open</a>", "line 1"},
      {"<a><![CDATA[x</a>", "line 1"},
      {"<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>", "line 1"},
      {"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a/>", "line 1"},
      {"<a>\xC3\x28</a>", "line 1"},
      {"<a", "line 1"},
      {"<a>x]]>y</a>", "line 1"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    TKxSimpleXML X;
    // A good document goes in first, so that a load which fails halfway and has already touched
    // the tree would show in the checks after the catch.
    X.LoadFromString("<keep a=\"1\"><child>v</child></keep>");
    try {
      X.LoadFromString(C.Text);
      ADD_FAILURE() << "no error";
    } catch (const EKxSimpleXMLError& E) {
      EXPECT_NE(E.Message().find(C.Line), String::npos) << E.Message();
    }
    EXPECT_EQ(X.GetRoot()->GetName(), "keep");
    EXPECT_EQ(X.GetRoot()->GetProperties()->Value("a"), "1");
    EXPECT_EQ(X.GetRoot()->GetItems()->Value("child"), "v");
  }
}

TEST_F(SimpleXMLTest, AcceptedProlog) {
  TKxSimpleXML X;
  // The byte E9 is read as the declared iso-8859-1 in spite of the UTF-8 byte order mark, and
  // becomes C3 A9. The tree holds UTF-8, so the encoding reported afterwards is UTF-8 and not the
  // declared one.
  X.LoadFromString("\xEF\xBB\xBF<?xml version='1.1' encoding='iso-8859-1' standalone='yes'?>\r\n"
                   "<!DOCTYPE r SYSTEM \"r.dtd\">\r\n<r>caf\xE9\r\nx</r>");
  EXPECT_EQ(X.GetVersion(), "1.1");
  EXPECT_EQ(X.GetEncoding(), "UTF-8");
  EXPECT_EQ(X.GetRoot()->GetValue(), "caf\xC3\xA9\nx");
  EXPECT_THROW(X.SetEncoding("UTF-16"), EKxSimpleXMLError);
  EXPECT_THROW(X.SetVersion("2"), EKxSimpleXMLError);
}

TEST_F(SimpleXMLTest, NestingDepthIsBounded) {
  auto Nested = [](int Levels) {
    String S;
    for (int I = 0; I < Levels; ++I) S += "<e>";
    for (int I = 0; I < Levels; ++I) S += "</e>";
    return S;
  };
  TKxSimpleXML X;
  // The root counts as a level: 256 nested elements are the deepest accepted and 257 the first
  // refused.
  EXPECT_NO_THROW(X.LoadFromString(Nested(256)));
  // The new name differs from the "e" of the generated texts, so a refused load that replaced the
  // tree would be noticed.
  X.GetRoot()->SetName("kept");
  EXPECT_THROW(X.LoadFromString(Nested(257)), EKxSimpleXMLError);
  EXPECT_THROW(X.LoadFromString(Nested(100000)), EKxSimpleXMLError);
  EXPECT_EQ(X.GetRoot()->GetName(), "kept");

  // A tree built in memory past the limit is refused rather than written.
  TKxSimpleXML Y;
  Y.GetRoot()->SetName("e");
  TKxSimpleXMLElem* E = Y.GetRoot();
  // Each element is added inside the one before, which makes 301 levels with the root.
  for (int I = 0; I < 300; ++I) E = E->GetItems()->Add("e");
  EXPECT_THROW(Y.SaveToString(), EKxSimpleXMLError);
}

TEST_F(SimpleXMLTest, UnwritableDocumentsRaise) {
  TKxSimpleXML X;
  EXPECT_THROW(X.SaveToString(), EKxSimpleXMLError);  // the root has no name
  X.GetRoot()->SetName("r");
  // The explicit length keeps the zero byte; a plain literal would end at "a". XML has no way to
  // write that character, not even as a reference.
  X.GetRoot()->SetValue(String("a\0b", 3));
  EXPECT_THROW(X.SaveToString(), EKxSimpleXMLError);
  // FF never occurs in UTF-8, so the text cannot be written under the declared encoding.
  X.GetRoot()->SetValue("\xFF");
  EXPECT_THROW(X.SaveToString(), EKxSimpleXMLError);
}

TEST_F(SimpleXMLTest, FilesAndStreams) {
  String Name = Dir + "doc.xml";
  TKxSimpleXML X;
  Fill(X);
  X.SaveToFile(Name);
  EXPECT_EQ(ReadFileText(Name), X.SaveToString());

  TKxSimpleXML Y;
  Y.SetFileName(Name);
  Y.LoadFromFile();
  EXPECT_EQ(Y.SaveToString(), X.SaveToString());

  // Streams read from their position on.
  TStringStream S("junk");
  // The document is appended after "junk", whose four characters are then skipped by setting the
  // position to 4 before reading.
  S.Seek(0, soEnd);
  Y.SaveToStream(&S);
  S.SetPosition(4);
  TKxSimpleXML Z;
  Z.LoadFromStream(&S);
  EXPECT_EQ(Z.GetRoot()->GetName(), "DATAPACKET");

  // A malformed file names itself and the line, and changes nothing.
  WriteFileText(Dir + "bad.xml", "<a>\n<b></a>");
  try {
    Z.LoadFromFile(Dir + "bad.xml");
    ADD_FAILURE();
  } catch (const EKxSimpleXMLError& E) {
    EXPECT_NE(E.Message().find("bad.xml"), String::npos);
    EXPECT_NE(E.Message().find("line 2"), String::npos) << E.Message();
  }
  EXPECT_EQ(Z.GetRoot()->GetName(), "DATAPACKET");

  // Without sxoAutoCreate a missing file is an error; with it, the same call further down gives an
  // empty document instead.
  EXPECT_THROW(Z.LoadFromFile(Dir + "missing.xml"), EKxSimpleXMLError);
  EXPECT_EQ(Z.GetRoot()->GetName(), "DATAPACKET");
  Z.SetOptions({sxoAutoCreate});
  Z.LoadFromFile(Dir + "missing.xml");
  EXPECT_EQ(Z.GetRoot()->GetItems()->Count(), 0);

  // A failed save leaves the old file and no temporary behind.
  X.GetRoot()->SetName("");
  EXPECT_THROW(X.SaveToFile(Name), EKxSimpleXMLError);
  // X can no longer be saved without a root name, so the comparison uses Y, which was loaded from
  // this file and still holds the same document.
  EXPECT_EQ(ReadFileText(Name), Y.SaveToString());
  EXPECT_THROW(Y.SaveToFile(Dir + "no/such/dir/x.xml"), EKxSimpleXMLError);
  TSearchRec R;
  int Files = 0;
  if (FindFirst(Dir + "*", faAnyFile, R) == 0) {
    do
      if (R.Name != "." && R.Name != "..") ++Files;
    while (FindNext(R) == 0);
    FindClose(R);
  }
  // A leftover temporary would raise the count, as would a missing.xml written to disk by the
  // auto-create load.
  EXPECT_EQ(Files, 2);  // doc.xml and bad.xml
}

TEST_F(SimpleXMLTest, OptionsArePublished) {
  TKxSimpleXML X;
  // The set is passed as a bit mask: 3 is bits 0 and 1, the two options expected below.
  SetOrdProp(&X, "Options", 3);
  EXPECT_EQ(X.GetOptions(), (TKxSimpleXMLOptions{sxoAutoCreate, sxoAutoIndent}));
}

// Routines of the foundation beside the document.

TEST(FoundationUtilsTest, DefaultSectionFollowsOwners) {
  EXPECT_EQ(GetDefaultSection(nullptr), "");
  TForm* F = new TForm(nullptr);
  F->SetName("MainForm");
  // F owns A and A owns B, so deleting F frees all three. Unnamed has no owner and is deleted by
  // itself; lacking a name, it answers with its class name.
  TComponent* A = new TComponent(F);
  A->SetName("Grid1");
  TComponent* B = new TComponent(A);
  B->SetName("Inner");
  TComponent* Unnamed = new TComponent(nullptr);
  EXPECT_EQ(GetDefaultSection(F), "MainForm");
  EXPECT_EQ(GetDefaultSection(A), "MainForm\\Grid1");
  EXPECT_EQ(GetDefaultSection(B), "MainForm\\Grid1\\Inner");
  EXPECT_EQ(GetDefaultSection(Unnamed), "TComponent");
  delete Unnamed;
  delete F;
}

TEST(FoundationUtilsTest, NumbersWithDotWhateverTheLocale) {
  TFormatSettings Saved = FormatSettings;
  // The setting is global, so it is saved above and put back at the end; otherwise later tests
  // would read and write numbers with a comma.
  FormatSettings.DecimalSeparator = ',';
  EXPECT_DOUBLE_EQ(StrToFloatUS("1.5"), 1.5);
  EXPECT_DOUBLE_EQ(StrToFloatUS("-2e3"), -2000.0);
  // The comma is refused even while it is the locale's separator, so the default comes back.
  EXPECT_DOUBLE_EQ(StrToFloatUSDef("1,5", -1), -1);
  EXPECT_DOUBLE_EQ(StrToFloatUSDef("abc", -99999.9), -99999.9);
  EXPECT_THROW(StrToFloatUS("x"), EConvertError);
  FormatSettings = Saved;
}

TEST_F(SimpleXMLTest, FindInPathAndLoadTextFile) {
  ::mkdir((Dir + "lib").c_str(), 0700);
  WriteFileText(Dir + "lib/unit.pas", "begin\nend.\n");
  // The path is a list split at semicolons. The directory that does not exist is passed over, and
  // the separator missing after "lib" is added.
  EXPECT_EQ(FindInPath("unit.pas", "/nonexistent;" + Dir + "lib"), Dir + "lib/unit.pas");
  // A file found nowhere gives back the name as it was passed in, not an empty string.
  EXPECT_EQ(FindInPath("other.pas", Dir + "lib"), "other.pas");
  EXPECT_EQ(LoadTextFile(Dir + "lib/unit.pas"), "begin\nend.\n");
  EXPECT_THROW(LoadTextFile(Dir + "none.pas"), EFOpenError);
}

}  // namespace
