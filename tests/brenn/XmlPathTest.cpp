// Name paths and selection patterns over small documents.
#include <gtest/gtest.h>

#include "KxXmlTree.h"
#include "SysUtils.h"

using namespace kx;

namespace {

// The nodes of a list as "name" or "name#id" when the node has an id.
String XmlPathNames(const TList& L) {
  String S;
  for (void* P : L) {
    // The list holds bare pointers and the cast checks nothing, so it may hold nodes only. An
    // empty list gives an empty string.
    auto* N = static_cast<TKxXMLNode*>(P);
    if (!S.empty()) S += ",";
    S += N->Name;
    String Id = VarToStr(N->GetAttributeValue("id"));
    if (!Id.empty()) S += "#" + Id;
  }
  return S;
}

String XmlPathName(const TKxXMLNode* N) {
  if (!N) return "nil";
  String Id = VarToStr(N->GetAttributeValue("id"));
  return Id.empty() ? N->Name : N->Name + "#" + Id;
}

// An index counts from 0 among the children of the same name, not among all children: c is the
// third child of a, yet a/c finds it without an index. Both end and -1 mean the last one. An index
// that is out of range, no number or too large for 32 bits gives null, not an exception.
TEST(XmlPathTest, NamePathsFindTheIndexedChildOfThatName) {
  TKxXMLTree T;
  T.SetText("<a><b id=\"1\"/><b id=\"2\"/><c id=\"3\"/></a>");
  struct {
    const char* Path;
    const char* Want;
  } Cases[] = {{"a", "a"},        {"a/b", "b#1"},        {"a/b[0]", "b#1"}, {"a/b[1]", "b#2"}, {"a/b[end]", "b#2"},
               {"a/b[-1]", "b#2"}, {"a/b[2]", "nil"},     {"a/b[3]", "nil"}, {"a/b[x]", "nil"}, {"a/b[-2]", "nil"},
               {"a/c", "c#3"},    {"a/c[-1]", "c#3"},    {"a/d", "nil"},    {"", "root"},      {"a/", "a"},
               {"a/b/c", "nil"},  {"a/b[99999999999]", "nil"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Path);
    EXPECT_EQ(XmlPathName(T.GetNamePathNode(C.Path)), C.Want);
  }
  // Asked of the tree, the empty path yields the tree itself, as the row expecting root shows;
  // asked of a node without a tree, it yields null.
  TKxXMLNode Lone("x", String(), nullptr);
  EXPECT_EQ(Lone.GetNamePathNode(""), nullptr);
  EXPECT_EQ(T.GetNamePathNodeAttribute("a/b[1]", "id")->Value, Variant("2"));
  EXPECT_EQ(T.GetNamePathNodeAttribute("a/b[1]", "no"), nullptr);
}

TEST(XmlPathTest, ForcingCreatesOnlyWhatIsMissing) {
  TKxXMLTree T;
  T.SetText("<a><b/></a>");
  TKxXMLNode* B = T.GetNamePathNode("a/b");
  TKxXMLNode* C = T.ForceNamePathNode("a/b/c");
  EXPECT_EQ(C->ParentNode, B);
  EXPECT_EQ(T.ForceNamePathNode("a/b/c"), C);
  // A plus sign before the name makes a new node even though a b exists. It goes behind the first
  // one, so index 1 now finds it.
  TKxXMLNode* B2 = T.ForceNamePathNode("a/+b");
  EXPECT_NE(B2, B);
  EXPECT_EQ(T.GetNamePathNode("a/b[1]"), B2);
  // The brackets become part of the name, so this adds a node called b[1] next to the two b nodes.
  // The writer refuses such a name, so this tree can no longer be turned into text.
  EXPECT_EQ(T.ForceNamePathNode("a/b[1]")->Name, "b[1]");  // forcing knows no index
  TKxXMLAttribute* K = T.ForceNamePathNodeAttribute("a/x/y", "k", 1);
  EXPECT_EQ(T.ForceNamePathNodeAttribute("a/x/y", "k", 2), K);
  EXPECT_EQ(K->Value, Variant(2));
  EXPECT_EQ(T.GetNamePathNode("a/x/y")->Attributes.Count(), 1);
  // An empty step is refused before anything is made.
  const Integer Before = T.GetNamePathNode("a")->Nodes.Count();
  // In the last path new would be a valid step, but the empty step after it must stop the call
  // before new is added. The child count of a, four by now, shows that.
  for (const char* Bad : {"", "/a", "a//q", "a/+", "a/new//q"}) {
    SCOPED_TRACE(Bad);
    EXPECT_THROW(T.ForceNamePathNode(Bad), EKxXMLError);
  }
  EXPECT_EQ(T.GetNamePathNode("a")->Nodes.Count(), Before);
}

TEST(XmlPathTest, DeletingByPath) {
  TKxXMLTree T;
  T.SetText("<a k=\"1\"><b id=\"1\" k=\"2\"/><b id=\"2\"/></a>");
  // Neither the empty path nor a path without a match raises or deletes; the text at the end still
  // holds a.
  T.DeleteNamePathNode("");
  T.DeleteNamePathNode("a/zz");
  T.DeleteNamePathNodeAttribute("a/b", "zz");
  T.DeleteNamePathNodeAttribute("a/b", "k");
  EXPECT_EQ(T.GetNamePathNode("a/b")->Attributes.Count(), 1);
  T.DeleteNamePathNode("a/b[end]");
  EXPECT_EQ(T.GetText(), "<a k=\"1\">\r\n  <b id=\"1\" />\r\n</a>\r\n");
}

// An at sign marks a condition on an attribute; without it the condition is on a child node.
// Quotes of either kind are taken off the value, and a condition without an operator gets xfoNOP
// and an empty value. Broken conditions are dropped, but the name of the step is kept.
TEST(XmlPathTest, StepsParseIntoNameAndConditions) {
  struct {
    const char* Step;
    const char* Name;
    std::vector<std::tuple<bool, const char*, TKxXMLFilterOperator, const char*>> Conds;
  } Cases[] = {
      {"book", "book", {}},
      {"book[@id = '1']", "book", {{true, "id", xfoEQ, "1"}}},
      {"b[price $gt$ 9][@k $ieq$ \"A\"]", "b", {{false, "price", xfoGT, "9"}, {true, "k", xfoIEQ, "A"}}},
      {"b[@k]", "b", {{true, "k", xfoNOP, ""}}},
      {"b[@k = ][@j = 1]", "b", {}},                // an empty value ends the conditions
      {"b[x $ine$ y $eq$ z]", "b", {{false, "x", xfoINE, "y $eq$ z"}}},  // the first of the order decides
      {"b[][@k = 1]", "b", {}},
      {"b[@k = 1", "b", {}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Step);
    TKxXMLFilter F(C.Step);
    EXPECT_EQ(F.Name, C.Name);
    ASSERT_EQ(F.Conditions.Count(), Integer(C.Conds.size()));
    for (size_t I = 0; I < C.Conds.size(); ++I) {
      TKxXMLFilterAtom* A = F.Condition(Integer(I));
      EXPECT_EQ(A->AttributeFilter, std::get<0>(C.Conds[I]));
      EXPECT_EQ(A->Name, std::get<1>(C.Conds[I]));
      EXPECT_EQ(A->FilterOperator, std::get<2>(C.Conds[I]));
      EXPECT_EQ(A->Value, std::get<3>(C.Conds[I]));
    }
  }
}

TEST(XmlPathTest, EveryOperatorOfAConditionAgainstTextsAndNumbers) {
  TKxXMLTree T;
  // The i with id 4 has neither k nor p and so fails each condition that names one, even $ne$. The
  // p values tell numbers from text: 12 is greater than 9 as a number but smaller as text, and
  // twelve matches no ordering.
  T.SetText("<r><i id=\"1\" k=\"Abc\"><p>12</p></i><i id=\"2\" k=\"abd\"><p>twelve</p></i>"
            "<i id=\"3\" k=\"B\"><p>9</p></i><i id=\"4\"/></r>");
  struct {
    const char* Cond;
    const char* Want;
  } Cases[] = {
      {"@k", "i#1,i#2,i#3"},          {"p", "i#1,i#2,i#3"},
      {"@k $eq$ Abc", "i#1"},         {"@k = abc", ""},
      {"@k $ieq$ abc", "i#1"},        {"@* $ieq$ ABC", "i#1"},
      {"@* = 3", "i#3"},              {"@k $ne$ Abc", "i#2,i#3"},
      {"@k $ine$ ABC", "i#2,i#3"},    {"p $gt$ 9", "i#1"},
      {"p $ge$ 9", "i#1,i#3"},        {"p $lt$ 12", "i#3"},
      {"p $le$ 12", "i#1,i#3"},       {"@k $igt$ abc", "i#2,i#3"},
      {"@k $ige$ ABD", "i#2,i#3"},    {"@k $ilt$ abd", "i#1"},
      {"@k $ile$ abd", "i#1,i#2"},    {"p $gt$ nine", ""},
      {"@k = ", "i#1,i#2,i#3,i#4"},  // dropped: every i matches by name
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Cond);
    TList L;
    T.SelectNodes(String("r/i[") + C.Cond + "]", &L);
    EXPECT_EQ(XmlPathNames(L), C.Want);
  }
}

TEST(XmlPathTest, SelectionPatterns) {
  TKxXMLTree T;
  // The dvd shares id 1 with the first book, so only the name in a step tells them apart. Book 6
  // lies inside book 5, and the a with id i inside the one with id o, so the deep patterns report
  // just the outer ones.
  T.SetText("<books><book id=\"1\"/><book id=\"2\"/><dvd id=\"1\"/><shelf><book id=\"5\"><book id=\"6\"/></book>"
            "</shelf></books><a id=\"o\"><a id=\"i\"/></a><item><price>12</price></item>");
  struct {
    const char* Pattern;
    const char* Want;
  } Cases[] = {
      {"books/book", "book#1,book#2"},
      {"books/book[@id = '1']", "book#1"},  // the step's name counts with conditions too
      {"books/*[@id = '1']", "book#1,dvd#1"},
      {"books/[@id = '1']", "book#1,dvd#1"},
      {"//book", "book#1,book#2,book#5"},  // not inside a match
      {"books//book", "book#1,book#2,book#5"},
      {"books/shelf//book", "book#5"},
      {"//a", "a#o"},
      {"item[price $gt$ 9]", "item"},
      {"item[price $lt$ 9]", ""},
      {"books/", ""},
      {"//", ""},
      {"nothing", ""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Pattern);
    TList L;
    T.SelectNodes(C.Pattern, &L);
    EXPECT_EQ(XmlPathNames(L), C.Want);
  }
  TList Kept;
  Kept.Add(&T);
  T.SelectNodes("item", &Kept);  // appends
  EXPECT_EQ(Kept.Count(), 2);
  EXPECT_EQ(XmlPathName(T.SelectSingleNode("books/book")), "book#1");
  EXPECT_EQ(XmlPathName(T.SelectSingleNode("books/shelf/book/book")), "book#6");
  EXPECT_EQ(XmlPathName(T.SelectSingleNode("books/book[@id = '2']")), "book#2");
  EXPECT_EQ(XmlPathName(T.SelectSingleNode("//book")), "nil");  // no deep search
  EXPECT_EQ(XmlPathName(T.SelectSingleNode("books/none")), "nil");
}

}  // namespace
