// The rule-based HTML parser and the HTML converters: entities, colours, a
// form, a rich edit and a string list written as HTML and read back by the
// parser.
#include <gtest/gtest.h>

#include <memory>

#include "../platform/FormTextSupport.h"
#include "KxFormToHtml.h"
#include "KxHtmlParser.h"
#include "KxRgbToHtml.h"
#include "KxRichEdit.h"
#include "KxRichEditToHtml.h"
#include "KxStrToHtml.h"
#include "KxStringListToHtml.h"
#include "NetTestSupport.h"
#include "vcl/ComCtrls.RichEdit.h"
#include "vcl/Forms.h"
#include "Utf8.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace kx;

namespace {

// Every event of a parse: key, results, attributes.
struct THtmlFound {
  String Key, Results;
  std::vector<String> Attributes;
  TTagInfo Info;
};

std::vector<THtmlFound> HtmlParse(TKxHTMLParser& P, const String& Text) {
  std::vector<THtmlFound> R;
  P.OnKeyFoundEx = TKxKeyFoundExEvent(
      [&](TObject*, const String& K, const String& Res, const String&, const TTagInfo& T, TStrings* A) {
        THtmlFound F{K, Res, {}, T};
        for (Integer I = 0; I < A->Count(); ++I) F.Attributes.push_back(A->Strings(I));
        R.push_back(F);
      });
  P.AnalyseString(Text);
  return R;
}

TEST(HtmlParser, ClosedStartTagsFindTagsWithAttributes) {
  TKxHTMLParser P(nullptr);
  P.AddCondition("cell", "<td>", "</td>", 0);
  auto F = HtmlParse(P, "<tr><TD class=\"wide\" id=c1>one</td><td>two</td></tr>");
  ASSERT_EQ(F.size(), 2u);
  EXPECT_EQ(F[0].Results, "one");
  EXPECT_EQ(F[0].Attributes, (std::vector<String>{"class=\"wide\"", "id=c1"}));
  EXPECT_EQ(F[0].Info.BeginPos, 5);
  EXPECT_EQ(F[1].Results, "two");
  EXPECT_TRUE(F[1].Attributes.empty());
  // Two characters ending in ">" are searched as written.
  TKxHTMLParser Q(nullptr);
  Q.AddCondition("arrow", "->", ";", 0);
  auto G = HtmlParse(Q, "a-x;b->c;");
  ASSERT_EQ(G.size(), 1u);
  EXPECT_EQ(G[0].Results, "c");
}

TEST(HtmlParser, MatchesComeInTextOrderWithEachSelectionMode) {
  TKxHTMLParser P(nullptr);
  TStringList Rules;
  for (const char* L : {"bold", "<b>", "</b>", "0", "0", "ital", "<i>", "</i>", "0", "0"}) Rules.Add(L);
  P.SetParser(&Rules);
  auto F = HtmlParse(P, "<i>x</i><b>y</b><i>z</i>");
  ASSERT_EQ(F.size(), 3u);
  EXPECT_EQ(F[0].Key + F[1].Key + F[2].Key, "italboldital");

  struct Case {
    Integer Mode;
    const char* Text;
    const char* Results;
  } Cases[] = {
      {0, "<b>missing end", ""},       {1, "<b>at start</b>", ""},     {1, "ab<b>c</b>", "ab"},
      {2, "x<b>to the end\nmore", "to the end\nmore"},                  {3, "x<b>line\nnext", "<b>line"},
      {3, "x<b>last line", ""},        {7, "<b>y</b>", ""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(String(C.Text) + " mode " + IntToStr(C.Mode));
    TKxHTMLParser M(nullptr);
    M.AddCondition("k", "<b>", "</b>", C.Mode);
    auto R = HtmlParse(M, C.Text);
    ASSERT_EQ(R.size(), 1u);
    EXPECT_EQ(R[0].Results, C.Results);
  }
}

TEST(HtmlParser, AttributesQuotedAndPlain) {
  TStringList A;
  TKxHTMLParser::ExtractAttributes("<a \"quoted text\" href=\"x y\" plain", &A);
  EXPECT_EQ(A.Text(), "quoted text\nhref=\"x y\"\nplain\n");
  TKxHTMLParser::ExtractAttributes(">a b", &A);
  EXPECT_EQ(A.Count(), 0);
  TKxHTMLParser::ExtractAttributes("name", &A);
  EXPECT_EQ(A.Count(), 0);
}

TEST(HtmlParser, BadRuleTextsAndOddRulesNeverBreakAnalysis) {
  TKxHTMLParser P(nullptr);
  TStringList Rules;
  for (const char* L : {"a", "<a>", "</a>", "0", "0", "b", "<b>", "</b>", "x", "0"}) Rules.Add(L);
  EXPECT_THROW(P.SetParser(&Rules), EConvertError);
  EXPECT_EQ(P.GetConditionsCount(), 2) << "the rules read and the faulty one stay";
  // An empty start tag finds nothing; handlers that clear the rules stop it.
  P.AddCondition("empty", "", "", 0);
  Integer Calls = 0;
  P.OnKeyFound = TKxKeyFoundEvent([&](TObject*, const String&, const String&, const String&) {
    ++Calls;
    P.ClearConditions();
  });
  P.AnalyseString("<a>1</a><a>2</a><b>3</b>");
  EXPECT_EQ(Calls, 1);
  // A missing file does nothing; an existing one is analysed.
  P.AddCondition("t", "<t>", "</t>", 0);
  String Found;
  P.OnKeyFound = TKxKeyFoundEvent([&](TObject*, const String&, const String& R, const String&) { Found += R; });
  P.SetFileName("/nonexistent/page.html");
  String File = nettest::ScratchDir() + "/page.html";
  nettest::WriteFile(File, "<t>from a file</t>\n");
  P.SetFileName(File);
  EXPECT_EQ(Found, "from a file");
}

// ---------------------------------------------------------------------------
// Entities and colours
// ---------------------------------------------------------------------------
TEST(HtmlEntities, EncodeAndDecode) {
  EXPECT_EQ(StringToHtml("plain text 123"), "plain text 123");
  EXPECT_EQ(StringToHtml("a < b & c"), "a &lt; b &amp; c");
  EXPECT_EQ(StringToHtml("é\"^~`"), "&eacute;&quot;&circ;&tilde;&grave;");
  EXPECT_EQ(CharToHtml(0xE9), "&eacute;");
  EXPECT_EQ(CharToHtml('x'), "x");
  struct Case {
    const char *Html, *Text;
  } Cases[] = {
      {"&lt;&gt;", "<>"},
      {"&xyz;", "&xyz;"},
      {"a&b", "a&b"},
      {"&abcdefghijklmnopqrstu;", "&abcdefghijklmnopqrstu;"},
      {"&Agrave;&agrave;", "Àà"},  // capital and small letters stay apart
      {"&AGRAVE;", "&AGRAVE;"},
      {"&#233;&#xE9;&#0;&#xD800;&#99999999;", "éé&#0;&#xD800;&#99999999;"},
      {"&amp;lt;", "&lt;"},
      {"&", "&"},
  };
  for (const Case& C : Cases) EXPECT_EQ(HtmlToString(C.Html), C.Text) << C.Html;
  // Every character of the table comes back.
  String All;
  for (char32_t C : {0x22, 0x3C, 0xC0, 0xE0, 0xC6, 0xE6, 0xFF, 0x26, 0xB4, 0x60}) {
    String S;
    AppendUtf8Char(S, C);
    All += S;
  }
  EXPECT_EQ(HtmlToString(StringToHtml(All)), All);
  TKxStrToHtml T(nullptr);
  T.SetText("<");
  EXPECT_EQ(T.GetHtml(), "&lt;");
  T.SetHtml("&amp;");
  EXPECT_EQ(T.GetText(), "&");
}

TEST(HtmlColours, BothWays) {
  EXPECT_EQ(RgbToHtml(TColor(255)), "FF0000");
  EXPECT_EQ(RgbToHtml(clBlack), "000000");
  EXPECT_EQ(RgbToHtml(clBtnFace), RgbToHtml(ColorToRGB(clBtnFace)));
  TKxRGBToHTML C(nullptr);
  EXPECT_EQ(C.GetHTMLColor(), "000000");
  C.SetHTMLColor("ff8000");
  EXPECT_EQ(C.GetRGBColor(), TColor(33023));
  EXPECT_EQ(C.GetHTMLColor(), "ff8000");
  for (const char* Bad : {"ff80", "GG0000", "ff80001", "+f8000"}) {
    C.SetHTMLColor(Bad);
    EXPECT_EQ(C.GetHTMLColor(), "ff8000") << Bad;
  }
  EXPECT_EQ(HtmlToRgb("zz"), TColor(0));
}

// ---------------------------------------------------------------------------
// Converters read back by the parser
// ---------------------------------------------------------------------------
TEST(HtmlConverters, FormControlsBecomeEscapedElements) {
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto* Panel = new TPanel(F.get());
  Panel->SetName("Group1");
  Panel->SetParent(F.get());
  auto* Box = new TCheckBox(F.get());
  Box->SetName("Agree");
  Box->SetParent(F.get());
  Box->SetBounds(20, 30, 120, 17);
  Box->SetCaption("I <agree> & \"sign\"");
  Box->SetEnabled(false);
  Box->SetChecked(true);
  auto* Edit = new TEdit(F.get());
  Edit->SetName("Name1");
  Edit->SetParent(F.get());
  Edit->SetText("\"><script>x</script>");
  auto* Combo = new TComboBox(F.get());
  Combo->SetName("Pick");
  Combo->SetParent(F.get());
  Combo->Items()->Add("a<b");
  Combo->Items()->Add("c");
  auto* Radio = new TRadioButton(F.get());
  Radio->SetName("R1");
  Radio->SetParent(Panel);
  TKxFormToHtml Conv(nullptr);
  TStringList Page;
  Conv.FormToHtmlStrings(F.get(), &Page);
  String Html = Page.Text();
  EXPECT_EQ(Html.find("<script>"), String::npos) << Html;
  EXPECT_NE(Html.find(" DISABLED CHECKED"), String::npos) << Html;
  EXPECT_NE(Html.find("Left:33;Top:30;Height:17;Width:120"), String::npos) << "label beside the box";
  EXPECT_NE(Html.find("Left:20;Top:30;Height:17;Width:10"), String::npos);
  EXPECT_NE(Html.find("<OPTION>a&lt;b\n<OPTION>c\n</SELECT>"), String::npos) << "nothing selected";
  EXPECT_EQ(Html.find("MAXLENGTH"), String::npos);
  EXPECT_NE(Html.find("NAME=\"Group1\""), String::npos) << "radio buttons are named after their parent";

  TKxHTMLParser P(nullptr);
  P.AddCondition("label", "<LABEL>", "</LABEL>", 0);
  P.AddCondition("input", "<INPUT>", ">", 1);
  auto Found = HtmlParse(P, Html);
  std::vector<String> Labels;
  String EditValue;
  for (const auto& X : Found) {
    if (X.Key == "label") Labels.push_back(HtmlToString(X.Results));
    for (const String& A : X.Attributes)
      if (A.rfind("Value=", 0) == 0) EditValue = HtmlToString(A.substr(7, A.size() - 8));
  }
  EXPECT_EQ(Labels, (std::vector<String>{"I <agree> & \"sign\"", "R1"}));
  EXPECT_EQ(EditValue, "\"><script>x</script>");

  std::unique_ptr<TForm> Empty(CreateNewForm<TForm>(nullptr));
  String File = nettest::ScratchDir() + "/form.html";
  Conv.FormToHtml(Empty.get(), File);
  EXPECT_EQ(nettest::ReadFile(File), "<HTML><BODY>\n</BODY></HTML>\n");
}

TEST(HtmlConverters, RichEditSpansParagraphsAndLines) {
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto* E = new TKxRichEdit(F.get());
  E->SetParent(F.get());
  E->SetText("Hello <world>\nsecond line");
  // "world" bold and underlined, red.
  E->SetSelStart(7);
  E->SetSelLength(5);
  E->SelAttributes()->SetStyle({fsBold, fsUnderline});
  E->SelAttributes()->SetColor(TColor(255));
  Integer Changes = 0;
  E->OnChange = TNotifyEvent([&](TObject*) { ++Changes; });
  TKxRichEditToHtml Conv(nullptr);
  Conv.SetTitle("A & B");
  TStringList Out;
  Conv.ConvertToHtmlStrings(E, &Out);
  EXPECT_EQ(Changes, 0);
  EXPECT_TRUE(E->OnChange) << "the handler is back";
  String Html = Out.Text();
  EXPECT_NE(Html.find("<TITLE>A &amp; B</TITLE>"), String::npos) << Html;
  EXPECT_NE(Html.find("Hello &lt;</SPAN><SPAN style=\"color: #FF0000;"), String::npos) << Html;
  EXPECT_NE(Html.find("<B><U>world</U></B></SPAN>"), String::npos) << Html;
  EXPECT_NE(Html.find("\n<BR>"), String::npos) << Html;

  // Read back: the page's text is the edit's text.
  TKxHTMLParser P(nullptr);
  P.AddCondition("span", "<SPAN>", "</SPAN>", 0);
  String Text;
  for (const auto& X : HtmlParse(P, Html)) {
    String S = X.Results;
    for (const char* Tag : {"<B>", "<U>", "</U>", "</B>", "<BR>", "\n"})
      for (size_t At; (At = S.find(Tag)) != String::npos;) S.erase(At, strlen(Tag));
    Text += HtmlToString(S);
  }
  EXPECT_EQ(Text, "Hello <world>second line");

  // An empty edit: the frame only.
  auto* Blank = new TRichEdit(F.get());
  Blank->SetParent(F.get());
  TStringList B;
  B.Add("old");
  Conv.ConvertToHtmlStrings(Blank, &B);
  ASSERT_EQ(B.Count(), 8) << B.Text() << "the old line is gone";
  EXPECT_EQ(B.Strings(1), "<P ALIGN=\"LEFT\">");
  EXPECT_EQ(B.Strings(2).rfind("<SPAN style=", 0), 0u);
  EXPECT_EQ(B.Strings(3), "</SPAN>");
  EXPECT_EQ(B.Strings(4), "</P>");
  EXPECT_EQ(B.Strings(5), "");
  EXPECT_EQ(B.Strings(7), "</HTML>");
}

TEST(HtmlConverters, FontInfoSizesAndDifferences) {
  TFontInfo A(96), B(96);
  A.SetSize(12);
  EXPECT_EQ(A.Height, -16);
  EXPECT_EQ(A.GetSize(), 12);
  B.Assign(&A);
  EXPECT_FALSE(A.Differs(B));
  B.Name = "arial";
  A.Name = "Arial";
  EXPECT_TRUE(A.Differs(B)) << "names compare with their letter case";
  A.SetName(String(200, 'n'));
  EXPECT_EQ(A.Name.size(), 124u);
  TKxRichEditToHtml Conv(nullptr);
  TFontInfo Z(96);
  EXPECT_NE(Conv.AttToHtml(&Z).find("font-size: 8pt"), String::npos);
  TKxParaAttributesRec Bullet{2, 1};
  EXPECT_EQ(Conv.ParaToHtml(Bullet), "<LI ALIGN=\"CENTER\">");
}

TEST(HtmlConverters, StringListPageIsCachedAndEscaped) {
  TKxStringListToHtml C(nullptr);
  C.GetStrings()->Add("1 < 2");
  EXPECT_EQ(C.GetHTML()->Text(),
            "<HTML><HEAD>\n<TITLE>Converted by TKxStringListToHtml</TITLE></HEAD>\n<BODY>\n1 &lt; 2<BR>\n</BODY>\n"
            "</HTML>\n");
  C.GetStrings()->Add("three");
  EXPECT_NE(C.GetHTML()->Text().find("three<BR>"), String::npos) << "a change of the lines empties the cache";
  C.SetIncludeHeader(false);
  TStringList Dest;
  Dest.Add("keep");
  C.ConvertToHTMLStrings(C.GetStrings(), &Dest);
  C.ConvertToHTMLStrings(C.GetStrings(), &Dest);
  EXPECT_EQ(Dest.Text(), "keep\n1 &lt; 2<BR>\nthree<BR>\n1 &lt; 2<BR>\nthree<BR>\n");
  String File = nettest::ScratchDir() + "/list.html";
  C.ConvertToHTML(C.GetStrings(), File);
  EXPECT_EQ(nettest::ReadFile(File).rfind("<HTML><HEAD>", 0), 0u) << "the file always has its frame";
  C.ConvertToHTMLStrings(nullptr, &Dest);
  EXPECT_EQ(Dest.Count(), 5);
}

TEST(HtmlFormFiles, ConvertersAndParserComeBack) {
  RegisterClasses({TKxHTMLParser::StaticClass(), TKxRichEditToHtml::StaticClass(),
                   TKxStringListToHtml::StaticClass(), TKxRGBToHTML::StaticClass(), TKxStrToHtml::StaticClass(),
                   TKxFormToHtml::StaticClass()});
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto* P = new TKxHTMLParser(F.get());
  P->SetName("Parser1");
  TStringList Rules;
  for (const char* L : {"k", "<b>", "</b>", "0", "2"}) Rules.Add(L);
  P->SetParser(&Rules);
  auto* R = new TKxRichEditToHtml(F.get());
  R->SetName("Rich1");
  R->SetTitle("T");
  R->GetFooter()->Add("<!-- end -->");
  auto* S = new TKxStringListToHtml(F.get());
  S->SetName("List1");
  S->GetStrings()->Add("x");
  S->SetIncludeHeader(false);
  auto* C = new TKxRGBToHTML(F.get());
  C->SetName("Rgb1");
  C->SetRGBColor(TColor(255));
  auto* T = new TKxStrToHtml(F.get());
  T->SetName("Str1");
  T->SetText("<");
  String Text = formtext::TextOf(F.get());
  auto Back = formtext::ReadForm(Text);
  auto* P2 = dynamic_cast<TKxHTMLParser*>(Back->FindComponent("Parser1"));
  ASSERT_NE(P2, nullptr) << Text;
  EXPECT_EQ(P2->GetConditionsCount(), 1) << "the rules are built after loading";
  auto* R2 = dynamic_cast<TKxRichEditToHtml*>(Back->FindComponent("Rich1"));
  EXPECT_EQ(R2->GetTitle(), "T");
  EXPECT_EQ(R2->GetFooter()->Count(), 3);
  EXPECT_EQ(R2->GetHeader()->Count(), 5);
  auto* S2 = dynamic_cast<TKxStringListToHtml*>(Back->FindComponent("List1"));
  EXPECT_FALSE(S2->GetIncludeHeader());
  EXPECT_EQ(S2->GetHTML()->Text(), "x<BR>\n");
  EXPECT_EQ(dynamic_cast<TKxRGBToHTML*>(Back->FindComponent("Rgb1"))->GetHTMLColor(), "FF0000");
  EXPECT_EQ(dynamic_cast<TKxStrToHtml*>(Back->FindComponent("Str1"))->GetHtml(), "&lt;");
}

}  // namespace
