// Faults found by driving the XML object model: names the writer puts out,
// line breaks in texts, selection steps and documents with many attributes.
#include <gtest/gtest.h>


#include "KxXmlTree.h"
#include "SysUtils.h"

using namespace kx;

namespace {

// What the writer puts out for an element or attribute name either is
// refused or reads back as that name; never a document that no loader takes.
TEST(ReviewXmlWriterTest, NamesAreWrittenOnlyWhenTheReaderTakesThemBack) {
  struct {
    const char* Name;
    bool Written;
  } Cases[] = {
      {"caf\xC3\xA9", true},       // e acute: a letter
      {"\xE4\xB8\xAD", true},      // a CJK ideograph
      {"a\xC2\xB7", true},         // middle dot after the first character
      {"a\xC3\x97", false},        // multiplication sign: no name character
      {"\xC2\xB7" "a", false},      // middle dot at the start
      {"a\xC2\xA0", false},        // no-break space
      {"a\xE2\x80\x8B", false},     // zero-width space
      {"a\xCD\xBE", false},        // Greek question mark
      {"\xEF\xBF\xBD", false},      // replacement character
      {"\xF0\x90\x80\x80", false},  // outside the basic plane: the reader has no names there
  };
  for (const auto& C : Cases) {
    const char* Name = C.Name;
    for (bool Attribute : {false, true}) {
      SCOPED_TRACE(String(Name) + (Attribute ? " as attribute" : " as element"));
      TKxXMLTree T;
      TKxXMLNode* N = T.AddNode(Attribute ? "e" : Name, "v");
      if (Attribute) N->AddAttribute(Name, "w");
      String Text;
      try {
        Text = T.GetText();
      } catch (EKxXMLError&) {
        EXPECT_FALSE(C.Written);
        continue;
      }
      EXPECT_TRUE(C.Written);
      TKxXMLTree Back;
      ASSERT_NO_THROW(Back.SetText(Text)) << Text;
      ASSERT_EQ(Back.Nodes.Count(), 1);
      if (Attribute) {
        EXPECT_EQ(Back.Node(0)->Attribute(0)->Name, Name);
      } else {
        EXPECT_EQ(Back.Node(0)->Name, Name);
      }
    }
  }
}

// Cleaning a text turns a carriage-return line-feed pair into one blank,
// also where the pair comes from a character reference (as the writer puts
// out a carriage return in a text).
TEST(ReviewXmlReaderTest, ALineBreakInATextBecomesOneBlank) {
  TKxXMLTree T;
  T.AddNode("n", "a\r\nb\tc\nd");
  TKxXMLTree Back;
  Back.SetText(T.GetText());
  EXPECT_EQ(VarToStr(Back.Node(0)->Value), "a b c d");
  Back.SetText("<n>a&#13;&#10;b&#13;c</n>");
  EXPECT_EQ(VarToStr(Back.Node(0)->Value), "a b c");
}

// Documents declared in the single-byte code pages Windows programs write
// are read into UTF-8; an encoding the reader does not know is refused.
TEST(ReviewXmlReaderTest, WindowsAndLatinNineDocumentsAreRead) {
  struct {
    const char* Text;
    const char* Value;
  } Cases[] = {
      {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><a k=\"\x9C\">\x80 caf\xE9 \x93q\x94</a>",
       "\xE2\x82\xAC caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D"},
      {"<?xml version='1.0' encoding='CP1252'?><a k='\x9C'>\x8A</a>", "\xC5\xA0"},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?><a k=\"\xBD\">\xA4 \xE9</a>", "\xE2\x82\xAC \xC3\xA9"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Text);
    TKxXMLTree T;
    ASSERT_NO_THROW(T.SetText(C.Text));
    EXPECT_EQ(VarToStr(T.Node(0)->Value), C.Value);
    EXPECT_EQ(VarToStr(T.Node(0)->GetAttributeValue("k")), "\xC5\x93");  // oe ligature
  }
  TKxXMLTree T;
  EXPECT_THROW(T.SetText("<?xml version=\"1.0\" encoding=\"x-no-such\"?><a/>"), EKxXMLError);
}

// A step with conditions compares the element's name; blanks between the
// name and its first condition are no part of it.
TEST(ReviewXmlSelectionTest, BlanksBeforeAConditionDoNotHideTheName) {
  TKxXMLTree T;
  T.SetText("<books><book id=\"1\"/><book id=\"2\"/><dvd id=\"1\"/></books>");
  for (const char* Pattern : {"books/book [@id = '1']", "books/book\t[@id = '1']", "books/book[@id = '1']"}) {
    SCOPED_TRACE(Pattern);
    TList L;
    T.SelectNodes(Pattern, &L);
    ASSERT_EQ(L.Count(), 1);
    EXPECT_EQ(static_cast<TKxXMLNode*>(L[0]), T.GetNamePathNode("books/book"));
    EXPECT_EQ(T.SelectSingleNode(Pattern), T.GetNamePathNode("books/book"));
  }
  TList None;
  T.SelectNodes("books/book [@id = '3']", &None);
  EXPECT_EQ(None.Count(), 0);
}

// A program may build a tree deeper than the reader's limit; selecting in
// it with a pattern of as many steps must neither exhaust the stack nor copy
// the rest of the pattern at every level.
TEST(ReviewXmlSelectionTest, PatternsWithManyStepsInADeepTree) {
  const Integer Depth = 100000;
  TKxXMLTree T;
  TKxXMLNode* N = &T;
  for (Integer I = 0; I < Depth; ++I) N = N->AddNode(I % 2 ? "b" : "a", String());
  N->AddAttribute("id", "leaf");
  String Pattern;
  for (Integer I = 0; I < Depth; ++I) Pattern += I % 2 ? "b/" : "a/";
  Pattern.pop_back();
  EXPECT_EQ(T.SelectSingleNode(Pattern), N);
  TList L;
  T.SelectNodes(Pattern, &L);
  ASSERT_EQ(L.Count(), 1);
  EXPECT_EQ(L[0], N);
  EXPECT_EQ(T.SelectSingleNode(Pattern + "/a"), nullptr);  // one step beyond the leaf
  EXPECT_EQ(T.SelectSingleNode("a/b/a/x"), nullptr);
}

// Parsing a step reads its conditions one after the other (the cost of
// this and of the tests around it: bench/BrennLanguagesBench.cpp).
TEST(ReviewXmlSelectionTest, AStepWithManyConditionsParsesEveryOne) {
  const Integer Count = 100000;
  String Step = "a";
  for (Integer I = 0; I < Count; ++I) Step += I % 2 ? "[@k] " : "[@j $ne$ x]";
  TKxXMLFilter F(Step);
  ASSERT_EQ(F.Conditions.Count(), Count);
  EXPECT_EQ(F.Name, "a");
  EXPECT_EQ(F.Condition(Count - 1)->Name, "k");
  EXPECT_EQ(F.Condition(Count - 2)->FilterOperator, xfoNE);
  EXPECT_EQ(F.Condition(Count - 2)->Value, "x");
}

// Writing a node checks its attributes for a name given twice, among many
// attributes too.
TEST(ReviewXmlWriterTest, ManyAttributesAreWrittenAndReadBack) {
  TKxXMLTree T;
  TKxXMLNode* N = T.AddNode("n", String());
  const Integer Count = 100000;
  for (Integer I = 0; I < Count; ++I) N->AddAttribute("a" + IntToStr(I), I);
  const String Text = T.GetText();
  TKxXMLTree Back;
  Back.SetText(Text);
  ASSERT_EQ(Back.Node(0)->Attributes.Count(), Count);
  EXPECT_EQ(VarToStr(Back.Node(0)->GetAttributeValue("a99999")), "99999");
  // The name given twice is still found among many.
  N->AddAttribute("a5", 0);
  EXPECT_THROW(T.GetText(), EKxXMLError);
}

}  // namespace
