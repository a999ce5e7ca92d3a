// The XML object model as a program meets it: reading text into nodes,
// writing it back, moving and copying nodes, and what malformed text does.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "Classes.h"
#include "KxSysUtils.h"
#include "KxXmlTree.h"
#include "SysUtils.h"

using namespace kx;

namespace {

TKxXMLNode* XmlChild(TKxXMLNode* N, Integer I) { return N->Node(I); }

String XmlTempName(const char* Tag) {
  return IncludeTrailingPathDelimiter(GetTempDirectory()) + "kxxml-" + std::to_string(getpid()) + "-" + Tag + ".xml";
}

TEST(XmlTreeTest, ReadsElementsAttributesAndTextAndWritesThemIndented) {
  TKxXMLTree T;
  T.SetText("<a x=\"1\">hi<b/></a>");
  EXPECT_EQ(T.Name, "root");
  ASSERT_EQ(T.Nodes.Count(), 1);
  TKxXMLNode* A = XmlChild(&T, 0);
  EXPECT_EQ(A->Name, "a");
  EXPECT_EQ(VarToStr(A->GetAttributeValue("x")), "1");
  EXPECT_EQ(VarToStr(A->Value), "hi");
  ASSERT_EQ(A->Nodes.Count(), 1);
  EXPECT_EQ(XmlChild(A, 0)->Name, "b");
  EXPECT_EQ(XmlChild(A, 0)->ParentNode, A);
  EXPECT_EQ(T.ElementCount, 1);  // start tags only; <b/> is an empty-element tag
  EXPECT_EQ(T.GetText(), "<a x=\"1\">\r\n  hi\r\n  <b />\r\n</a>\r\n");
  // GetText leaves out the tree's own root element and AsText writes it, which pushes everything
  // one level further in.
  EXPECT_EQ(T.AsText(), "<root>\r\n  <a x=\"1\">\r\n    hi\r\n    <b />\r\n  </a>\r\n</root>\r\n");
  EXPECT_EQ(A->GetNodePath(), "root/a");
  EXPECT_EQ(XmlChild(A, 0)->GetNodePath(), "root/a/b");
}

TEST(XmlTreeTest, TagLinesFollowTheReader) {
  TStringList L;
  L.SetTextStr("<?xml version=\"1.0\"?>\n<!-- note -->\n<a k='v &amp; w'>one &lt; two<b />\n"
               "<![CDATA[x\n\ty]]></a>");
  PreProcessXML(&L);
  // OT is a start tag, TX text, ET an empty element, CD a CDATA section and CT an end tag; the
  // declaration and the comment leave no line. Entities are still encoded at this stage, and
  // ParseXML decodes them. Line breaks and tabs inside CDATA are spelled out with a backslash, so
  // the section stays on one line.
  EXPECT_EQ(L.Text(), "OT:a k=\"v &amp; w\"\nTX:one &lt; two\nET:b\nCD:x\\n \\t y\nCT:a\n");
  TStringList Bad;
  Bad.SetTextStr("<a>\n<b></a>");
  EXPECT_THROW(PreProcessXML(&Bad), EKxXMLError);
  EXPECT_EQ(Bad.Text(), "<a>\n<b></a>\n");
  // Tag lines written by hand go through ParseXML alone.
  TKxXMLTree T;
  T.GetLines()->SetTextStr("OT:p q=\"1 &gt; 0\"\nTX:a &amp; b\nCT:p\nCT:p\nOT:r\n");
  T.ParseXML();
  ASSERT_EQ(T.Nodes.Count(), 2);  // the extra end tag is ignored, r stays open
  EXPECT_EQ(VarToStr(XmlChild(&T, 0)->GetAttributeValue("q")), "1 > 0");
  EXPECT_EQ(VarToStr(XmlChild(&T, 0)->Value), "a & b");
  EXPECT_EQ(T.ElementCount, 2);
  // A load leaves its tag lines in Lines; parsing them again gives the same document.
  T.SetText("t1 <a x=\"&amp;\"><b>x<![CDATA[y]]></b>z</a> t2");
  // Text outside the elements goes to the value of the tree. Text, value and count are taken
  // before the second parse, since a parse that added to the old content would change them.
  const String Loaded = T.GetText();
  const Variant TopText = T.Value;
  const Integer Count = T.ElementCount;
  T.ParseXML();
  EXPECT_EQ(T.GetText(), Loaded);
  EXPECT_EQ(T.Value, TopText);
  EXPECT_EQ(T.ElementCount, Count);
}

TEST(XmlTreeTest, EntitiesAreDecodedOnReadAndEscapedOnWrite) {
  TKxXMLTree T;
  T.SetText("<a t=\"&quot;x&quot; &lt;&amp;&gt; &#65;&#x42;\">1 &lt; 2 &amp;&amp; caf\xC3\xA9 &#x263A;</a>");
  TKxXMLNode* A = XmlChild(&T, 0);
  EXPECT_EQ(VarToStr(A->GetAttributeValue("t")), "\"x\" <&> AB");
  EXPECT_EQ(VarToStr(A->Value), "1 < 2 && caf\xC3\xA9 \xE2\x98\xBA");
  // What a program stores comes back unchanged, markup characters included.
  TKxXMLTree W;
  TKxXMLNode* N = W.AddNode("n", "<b>&</b> \"q\"");
  N->AddAttribute("v", "a\"b<c>&d\ne\tf");
  // The characters ]]> would end a CDATA section early, so this value cannot go into one section
  // as it is; it must still come back as one CDATA node.
  N->AddNode("cd", "x ]]> y")->ValueType = xvtCDATA;
  TKxXMLTree R;
  R.SetText(W.GetText());
  TKxXMLNode* M = XmlChild(&R, 0);
  EXPECT_EQ(VarToStr(M->Value), "<b>&</b> \"q\"");
  EXPECT_EQ(VarToStr(M->GetAttributeValue("v")), "a\"b<c>&d\ne\tf");
  EXPECT_EQ(VarToStr(XmlChild(M, 0)->Value), "x ]]> y");
  EXPECT_EQ(XmlChild(M, 0)->ValueType, xvtCDATA);
}

TEST(XmlTreeTest, DeclarationsCommentsAndDocumentTypesDoNotSwallowTheDocument) {
  TKxXMLTree T;
  // The entity who is declared inside the document type, so that part has to be read and not just
  // skipped: the item ends up as hello world. The instruction and the comments add no nodes.
  T.SetText("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!DOCTYPE cfg [<!ENTITY who \"world\">]>\r\n"
            "<!-- a comment -->\r\n<cfg><?pi data?><item>hello &who;</item><!-- x --></cfg>");
  ASSERT_EQ(T.Nodes.Count(), 1);
  TKxXMLNode* Cfg = XmlChild(&T, 0);
  EXPECT_EQ(Cfg->Name, "cfg");
  ASSERT_EQ(Cfg->Nodes.Count(), 1);
  EXPECT_EQ(VarToStr(XmlChild(Cfg, 0)->Value), "hello world");
  // A declared encoding other than UTF-8 is read into UTF-8.
  T.SetText("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>caf\xE9</a>");
  EXPECT_EQ(VarToStr(XmlChild(&T, 0)->Value), "caf\xC3\xA9");
  // UTF-16 with its byte order mark, either way round.
  String Le = "\xFF\xFE";
  for (char C : String("<?xml version='1.0' encoding='UTF-16'?><a>")) Le += String(1, C) + String(1, '\0');
  // The length is given because the text holds zero bytes, at which a plain C string would end.
  // The pair is D83D DE00, low byte first, which is U+1F600 and in UTF-8 the bytes F0 9F 98 80.
  Le += String("\xE9\0=\xD8\x00\xDE", 6);  // e acute, then a smiley as a surrogate pair
  for (char C : String("</a>")) Le += String(1, C) + String(1, '\0');
  T.SetText(Le);
  EXPECT_EQ(VarToStr(XmlChild(&T, 0)->Value), "\xC3\xA9\xF0\x9F\x98\x80");
  const char Be[] = "\xFE\xFF\0<\0b\0/\0>";
  // sizeof counts the closing zero of the literal, which is no part of the text; left in, it would
  // add half a UTF-16 unit.
  T.SetText(String(Be, sizeof Be - 1));
  EXPECT_EQ(XmlChild(&T, 0)->Name, "b");
  const char Broken[] = "\xFF\xFE<\0a\0>\0\x00\xDE<\0/\0a\0>\0";  // a lone low surrogate
  EXPECT_THROW(T.SetText(String(Broken, sizeof Broken - 1)), EKxXMLError);
}

TEST(XmlTreeTest, TextAroundAndBetweenElementsIsKept) {
  TKxXMLTree T;
  T.SetText("first");
  // The second load must replace the first. The pieces of text around the child elements are
  // trimmed and joined with one blank, so the two blanks before three shrink to one.
  T.SetText("before <a>one<b/>two<c/>  three </a> after");
  EXPECT_EQ(VarToStr(T.Value), "before after");  // nothing of the text read before
  TKxXMLNode* A = XmlChild(&T, 0);
  EXPECT_EQ(VarToStr(A->Value), "one two three");
  // Line breaks and tabs in text become blanks; CDATA keeps them.
  T.SetText("<a>\r\n\tx\ty\r\n</a><b><![CDATA[l1\r\nl2]]></b>");
  EXPECT_EQ(VarToStr(XmlChild(&T, 0)->Value), "x y");
  EXPECT_EQ(XmlChild(&T, 1)->ValueType, xvtCDATA);
  EXPECT_EQ(T.GetText(), "<a>\r\n  x y\r\n</a>\r\n<b>\r\n  <![CDATA[l1\r\nl2]]>\r\n</b>\r\n");
}

TEST(XmlTreeTest, ValuesSetByAProgramAreWrittenAsText) {
  TKxXMLTree T;
  T.AddNode("zero", 0);
  T.AddNode("empty", "");
  TKxXMLNode* P = T.AddNode("parent", "text");
  P->AddNode("child", Null());
  EXPECT_EQ(T.GetText(), "<zero>\r\n  0\r\n</zero>\r\n<empty />\r\n<parent>\r\n  text\r\n  <child />\r\n</parent>\r\n");
  EXPECT_EQ(P->Document(-3), "<parent>\r\n  text\r\n<child />\r\n</parent>\r\n");  // no indent at or below 0
  EXPECT_EQ(P->Process(1, nullptr), P->Document(1));
  // Without a node the tree processes itself: it writes its children at level 1 and leaves out its
  // own element. In TransformNode the argument does the processing and the receiver is what it
  // works on.
  EXPECT_EQ(T.Process(0, nullptr), XmlChild(&T, 0)->Document(1) + XmlChild(&T, 1)->Document(1) + P->Document(1));
  EXPECT_EQ(P->TransformNode(&T), T.Process(0, P));
}

TEST(XmlTreeTest, FileAndStreamRoundTripsGiveTheSameBytes) {
  TKxXMLTree T;
  T.SetText("<a x=\"1\">hi<b y=\"&lt;\"/></a><c><![CDATA[<raw>]]></c>");
  const String Name = XmlTempName("round");
  T.SaveToFile(Name);
  TKxXMLTree F;
  F.LoadFromFile(Name);
  EXPECT_EQ(F.GetText(), T.GetText());
  TStringStream S1;
  F.SaveToStream(&S1);
  S1.SetPosition(0);
  TKxXMLTree G;
  G.LoadFromStream(&S1);
  ASSERT_EQ(G.Nodes.Count(), 2);  // no level gained
  TStringStream S2;
  G.SaveToStream(&S2);
  EXPECT_EQ(S2.DataString(), S1.DataString());
  const String Saved = LoadString(Name);
  G.SaveToFile(Name);
  EXPECT_EQ(LoadString(Name), Saved);
  std::remove(Name.c_str());
}

TEST(XmlTreeTest, MalformedTextRaisesAndKeepsTheDocument) {
  // The extra end tag in the eighth text is an error here, though ParseXML ignores one in tag
  // lines written by hand. Each text gets a fresh tree, whose nodes and tag lines must both
  // outlive the failed load.
  const char* Bad[] = {"<a><b></a>", "<a", "<a x=1/>", "<a>&nope;</a>", "<a x=\"1\" x=\"2\"/>",
                       "<a>\xFF</a>", "<a>&#0;</a>", "<a></a></a>", "<![CDATA[open", "<!-- open"};
  for (const char* B : Bad) {
    SCOPED_TRACE(B);
    TKxXMLTree T;
    T.SetText("<keep k=\"1\">v</keep>");
    EXPECT_THROW(T.SetText(B), EKxXMLError);
    ASSERT_EQ(T.Nodes.Count(), 1);
    EXPECT_EQ(XmlChild(&T, 0)->Name, "keep");
    EXPECT_EQ(T.GetLines()->Strings(0), "OT:keep k=\"1\"");
  }
  TKxXMLTree T;
  try {
    T.SetText("<a>\n  <b>\n</a>");
    FAIL() << "no error";
  } catch (EKxXMLError& E) {
    // Lines and columns count from 1. The third line is </a>, and column 3 is the name after the
    // two characters </, where it fails to match the open b.
    EXPECT_NE(E.Message().find("line 3, column 3"), String::npos) << E.Message();
  }
}

TEST(XmlTreeTest, NestingIsBoundedAndDeepTreesAreSafe) {
  String Ok, TooDeep;
  for (Integer I = 0; I < KxXMLMaxDepth; ++I) Ok += "<d>";
  for (Integer I = 0; I < KxXMLMaxDepth; ++I) Ok += "</d>";
  TKxXMLTree T;
  T.SetText(Ok);
  EXPECT_EQ(T.ElementCount, KxXMLMaxDepth);
  TooDeep = "<d>" + Ok + "</d>";
  EXPECT_THROW(T.SetText(TooDeep), EKxXMLError);
  EXPECT_EQ(T.ElementCount, KxXMLMaxDepth);
  // A program may build deeper trees: writing, copying, searching and
  // freeing them must not run out of stack.
  TKxXMLTree D;
  TKxXMLNode* N = &D;
  // AddNode does not apply the reader's limit, so a single chain of 200000 nodes can be built. A
  // method that calls itself once per level could use up the stack on it. D and Copy are freed at
  // the end of the test, so the destructor meets the same depth.
  for (int I = 0; I < 200000; ++I) N = N->AddNode("n", String());
  N->Value = "leaf";
  EXPECT_EQ(D.FindNamedNode("n"), XmlChild(&D, 0));
  TList All;
  D.GetAllNodes(&All);
  EXPECT_EQ(All.Count(), 200000);
  N->AddNode("end", String());
  TList Found;
  D.SelectNodes("//end", &Found);
  EXPECT_EQ(Found.Count(), 1);
  std::unique_ptr<TKxXMLNode> Copy(XmlChild(&D, 0)->CloneNode());
  // Levels at or below 0 are not indented: the text stays linear in size.
  EXPECT_GT(XmlChild(&D, 0)->Document(-200000).size(), size_t(200000));
}

TEST(XmlTreeTest, CloneCopiesTheWholeSubtreeWithItsValueTypes) {
  TKxXMLTree T;
  T.SetText("<a k=\"v\"><b><![CDATA[c]]></b><c/><d>t</d></a>");
  // The copy has no parent that would free it, so the caller owns it. Its links between siblings
  // and to the parent have to point inside the copy, not back into T.
  std::unique_ptr<TKxXMLNode> C(XmlChild(&T, 0)->CloneNode());
  EXPECT_EQ(C->ParentNode, nullptr);
  EXPECT_EQ(VarToStr(C->GetAttributeValue("k")), "v");
  ASSERT_EQ(C->Nodes.Count(), 3);
  EXPECT_EQ(XmlChild(C.get(), 0)->ValueType, xvtCDATA);
  EXPECT_EQ(XmlChild(C.get(), 0)->NextSibling(), XmlChild(C.get(), 1));
  EXPECT_EQ(XmlChild(C.get(), 2)->ParentNode, C.get());
  EXPECT_EQ(C->Document(0), XmlChild(&T, 0)->Document(0));
}

TEST(XmlTreeTest, MovesKeepTheTreeConsistentAndRefuseCycles) {
  TKxXMLTree T;
  T.SetText("<a><b><c/></b><d/></a>");
  TKxXMLNode* A = XmlChild(&T, 0);
  TKxXMLNode* B = XmlChild(A, 0);
  TKxXMLNode* C = XmlChild(B, 0);
  TKxXMLNode* D = XmlChild(A, 1);
  EXPECT_EQ(D->MoveInsertNode(B), D);  // d before b
  EXPECT_EQ(A->FirstChild(), D);
  EXPECT_EQ(D->NextSibling(), B);
  EXPECT_EQ(B->PreviousSibling(), D);
  EXPECT_EQ(C->MoveAddNode(D), C);  // c under d
  EXPECT_EQ(C->ParentNode, D);
  EXPECT_FALSE(B->HasChildNodes());
  // Under itself or its own descendants: refused, nothing moved.
  EXPECT_EQ(A->MoveAddNode(C), nullptr);
  EXPECT_EQ(D->MoveAddNode(D), nullptr);
  // Standing before c would put d among its own children, so this is a cycle as well.
  EXPECT_EQ(D->MoveInsertNode(C), nullptr);
  EXPECT_EQ(T.MoveAddNode(A), nullptr);  // the tree has no parent
  EXPECT_EQ(A->MoveInsertNode(nullptr), nullptr);
  EXPECT_EQ(T.GetText(), "<a>\r\n  <d>\r\n    <c />\r\n  </d>\r\n  <b />\r\n</a>\r\n");
  // Walking siblings after the list changed under a node.
  for (const char* N : {"e", "f", "g"}) A->AddNode(N, String());
  EXPECT_EQ(D->NextSibling()->NextSibling()->Name, "e");
  // This removes d, and c with it, so D and C are not to be used from here on. The siblings left
  // are b, e, f and g, in both directions.
  A->DeleteNode(0);
  String Walk;
  for (TKxXMLNode* N = A->FirstChild(); N; N = N->NextSibling()) Walk += N->Name;
  EXPECT_EQ(Walk, "befg");
  String Back;
  for (TKxXMLNode* N = A->LastChild(); N; N = N->PreviousSibling()) Back += N->Name;
  EXPECT_EQ(Back, "gfeb");
}

TEST(XmlTreeTest, NodesAndAttributesFreedOnTheirOwnLeaveTheirLists) {
  TKxXMLTree T;
  TKxXMLNode* A = T.AddNode("a", String());
  TKxXMLNode* B = A->AddNode("b", String());
  A->AddNode("c", String());
  TKxXMLAttribute* X = A->AddAttribute("x", 1);
  A->AddAttribute("y", 2);
  // A node or attribute deleted directly takes itself out of its parent's list; otherwise A would
  // keep a pointer to freed memory.
  delete B;
  delete X;
  ASSERT_EQ(A->Nodes.Count(), 1);
  EXPECT_EQ(A->FirstChild()->Name, "c");
  ASSERT_EQ(A->Attributes.Count(), 1);
  EXPECT_EQ(A->Attribute(0)->Name, "y");
  A->DeleteNode(5);
  A->DeleteNode(-1);
  A->DeleteAttribute(1);
  EXPECT_EQ(A->Nodes.Count(), 1);
  EXPECT_EQ(A->RemoveChildNode(A->FirstChild()), A);
  EXPECT_EQ(A->RemoveChildNode(A), nullptr);
  EXPECT_EQ(T.GetText(), "<a y=\"2\" />\r\n");
}

TEST(XmlTreeTest, FindsNodesInDocumentOrder) {
  TKxXMLTree T;
  T.SetText("<a id=\"1\"><x id=\"2\"><a/></x><a id=\"3\"/></a><ns:z/>");
  TKxXMLNode* A = XmlChild(&T, 0);
  EXPECT_EQ(T.FindNamedNode("a"), A);
  TList L;
  T.FindNamedNodes("a", &L);
  ASSERT_EQ(L.Count(), 3);
  // The subtree of x comes before the next child of the outer a, so the inner a without an id
  // stands ahead of the one with id 3.
  EXPECT_EQ(L[1], XmlChild(XmlChild(A, 0), 0));
  EXPECT_EQ(L[2], XmlChild(A, 1));
  TList Ids;
  A->FindNamedAttributes("id", &Ids);  // the node itself first
  ASSERT_EQ(Ids.Count(), 3);
  EXPECT_EQ(Ids[0], A);
  EXPECT_EQ(Ids[2], XmlChild(A, 1));
  TStringList Names;
  // The stale entry has to go: GetNodeNames replaces what the list held with the names of the
  // direct children, so the a inside x is not listed.
  Names.Add("stale");
  A->GetNodeNames(&Names);
  EXPECT_EQ(Names.CommaText(), "x,a");
  EXPECT_EQ(XmlChild(&T, 1)->GetNameSpace(), "ns");
  EXPECT_EQ(A->GetNameSpace(), "");
  EXPECT_EQ(T.GetNamedNode("ns:z"), XmlChild(&T, 1));
  EXPECT_TRUE(VarIsNull(A->GetAttributeValue("missing")));
}

TEST(XmlTreeTest, TheWriterRefusesWhatXmlCannotHold) {
  struct {
    const char* Name;
    // AddNode takes these names and values as they are; the refusal comes when the text is
    // written. The last value is broken UTF-8, as C3 needs a second byte from 80 to BF and the
    // bracket is 28.
    const char* Value;
  } Cases[] = {{"b[1]", "v"}, {"a b", "v"}, {"", "v"}, {"1a", "v"}, {"ok", "bell\x07"}, {"ok", "bad \xC3("}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TKxXMLTree T;
    T.AddNode(C.Name, C.Value);
    EXPECT_THROW(T.GetText(), EKxXMLError);
  }
  TKxXMLTree T;
  TKxXMLNode* N = T.AddNode("n", String());
  N->AddAttribute("k", 1);
  N->AddAttribute("k", 2);
  EXPECT_THROW(T.GetText(), EKxXMLError);
}

}  // namespace
