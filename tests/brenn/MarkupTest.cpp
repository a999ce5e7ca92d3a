// The markup tag language as the label and the viewer meet it: runs from
// tags, attributes and colour values, the text setters' normalisation, the
// word break of one run, and the two controls' line layouts.
#include <string>

#include "BrennControlsSupport.h"
#include "KxMarkupCommon.h"
#include "KxMarkupLabel.h"
#include "KxMarkupViewer.h"
#include "vcl/StdCtrls.h"

using namespace brennctl;
using namespace kx;

namespace {

// Every run starts from these values, so Sans, 10 or clBlack in a result means that no tag or
// attribute changed it. The colour table below depends on the black: a value the dialect does not
// understand leaves the run at clBlack.
const TKxMarkupFont MarkupStartFont{"Sans", 10, TFontStyles(), clBlack};

// ParseMarkup writes the runs into E and uses Tags beside it as a second stack. Tags dies on
// return while E goes to the caller, so a test can read the runs only as long as they hold their
// own text and font.
std::unique_ptr<TKxHTMLElementStack> MarkupRuns(const String& Text,
                                                TKxMarkupDialect Dialect = TKxMarkupDialect::Label) {
  auto E = std::make_unique<TKxHTMLElementStack>();
  TKxHTMLElementStack Tags;
  ParseMarkup(Text, MarkupStartFont, Dialect, *E, Tags);
  return E;
}

// "^" for a break before the run, then the text, then its styles in braces;
// runs joined by "|".
String DescribeMarkup(const String& Text) {
  // Only breaks, text and the three styles are described; a changed colour, size or face leaves no
  // trace here and needs a check on the run itself.
  auto E = MarkupRuns(Text);
  String S;
  for (Integer I = 0; I < E->Count(); ++I) {
    const TKxHTMLElement* R = E->Item(I);
    // The separator goes before each run but the first, so an empty last run still shows:
    // "<b>word</b>" gives "word{b}|".
    if (I) S += "|";
    if (R->BreakLine) S += "^";
    S += R->Text;
    String St;
    if (R->FontStyle.Contains(fsBold)) St += "b";
    if (R->FontStyle.Contains(fsItalic)) St += "i";
    if (R->FontStyle.Contains(fsUnderline)) St += "u";
    if (!St.empty()) S += "{" + St + "}";
  }
  return S;
}

// A tag ends the current run even if its name means nothing, which is why "<unknown>" splits the
// text. "a<br/>b" follows the same rule: the name read is "br/", so the run ends but no break is
// set, while the blank in "<br />" ends the name in time.
TEST(MarkupParseTest, TagsBecomeRunsWithStylesAndBreaks) {
  struct {
    const char* Markup;
    const char* Runs;
  } Cases[] = {
      {"one<br>two", "one|^two"},
      {"one<br><br>two", "one|^two"},                 // several breaks make one
      {"<b>word</b> plain", "word{b}| plain"},        // no empty final run
      {"<b>word</b>", "word{b}|"},                    // a closing tag at the end leaves one
      {"keep <b unclosed", "keep "},                  // an unclosed tag ends the text
      {"x<", "x"},
      {"<B>caps</B>", "caps{b}|"},
      {"a<br/>b", "a|b"},                             // the slash joins the name
      {"a<br />b", "a|^b"},
      {"&amp; &lt;x", "&amp; &lt;x"},                 // no entities
      {"<i>x</i><u>y</u>", "x{i}|y{u}|"},
      {"</b>x", "x"},                                 // nothing saved: nothing restored
      {"<b><i>x</b>y", "x{bi}|y{b}"},                 // closings restore the last saved state
      {"<font>a</font>b<unknown>c", "a|b|c"},
      {"", ""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Markup);
    EXPECT_EQ(DescribeMarkup(C.Markup), C.Runs);
  }
  // An empty description would also come from a stack without runs, so the count is checked on its
  // own. Callers rely on that one run, as Item(0) is read even for an empty label.
  EXPECT_EQ(MarkupRuns("")->Count(), 1);  // the empty text is one empty run
}

TEST(MarkupParseTest, AttributesChangeTheFontOfAnyTag) {
  auto E = MarkupRuns(R"(<b color="red">x</b>)");
  EXPECT_TRUE(E->Item(0)->FontStyle.Contains(fsBold));
  EXPECT_EQ(E->Item(0)->FontColor, clRed);
  E = MarkupRuns(R"(<font size="8">a</font size="20">b)");
  EXPECT_EQ(E->Item(0)->FontSize, 8);
  EXPECT_EQ(E->Item(1)->FontSize, 20);  // restored, then set
  // A size that is no number is ignored and the run keeps 10; the closing tag then restores the
  // same 10.
  E = MarkupRuns(R"(<font size="big">a</font>b)");
  EXPECT_EQ(E->Item(0)->FontSize, 10);
  EXPECT_EQ(E->Item(1)->FontSize, 10);
  // Both attributes of the first tag are malformed and leave Sans at 10. The second tag is well
  // formed and must still take effect, so a bad attribute may not upset the parsing of what
  // follows.
  E = MarkupRuns(R"(<font face=Mono size= "20">a<font face="Mono" size="14">b)");
  EXPECT_EQ(E->Item(0)->FontName, "Sans");  // unquoted, or a blank before the quote
  EXPECT_EQ(E->Item(0)->FontSize, 10);
  EXPECT_EQ(E->Item(1)->FontName, "Mono");
  EXPECT_EQ(E->Item(1)->FontSize, 14);
}

TEST(MarkupParseTest, TheLabelAndTheViewerReadColourValuesInTheirOwnWays) {
  struct {
    const char* Value;
    // A TColor holds red in its lowest byte, so the six digits of "#FF0000" have to change places
    // to equal clRed, which is 0x0000FF. The short "#12" keeps its plain value 0x12.
    TColor Label, Viewer;  // clBlack: no colour (the start colour stays)
  } Cases[] = {
      {"red", clRed, clRed},         {"clRed", clRed, clBlack},   {"#FF0000", clRed, clRed},
      {"$FF0000", clRed, clBlack},   {"#00FF00", clLime, clLime}, {"r", clBlack, clBlack},
      {"nocolour", clBlack, clBlack}, {"#12", TColor(0x12), TColor(0x12)},  // "$12": a number
  };
  // Each value goes through both dialects. They part on two rows, "clRed" and "$FF0000": the label
  // accepts these, the viewer stays black.
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Value);
    const String M = String("<font color=\"") + C.Value + "\">x";
    EXPECT_EQ(MarkupRuns(M, TKxMarkupDialect::Label)->Item(0)->FontColor, C.Label);
    EXPECT_EQ(MarkupRuns(M, TKxMarkupDialect::Viewer)->Item(0)->FontColor, C.Viewer);
  }
}

TEST(MarkupParseTest, TextSettersJoinLinesAndDropTrailingBlanks) {
  // The inner line end becomes one blank; the blank, tab and line end after "b" all go, which
  // leaves "a b".
  EXPECT_EQ(NormalizeMarkupText("a\r\nb \t\r\n"), "a b");
  EXPECT_EQ(NormalizeMarkupText("a\rb\nc"), "a\rb\nc");  // lone CR and LF stay
  TKxMarkupLabel L(nullptr);
  L.SetText("<b>x</b>\r\ny  ");
  EXPECT_EQ(L.GetText(), "<b>x</b> y");
  // The runs are "x" in bold and " y": the blank made from the line end belongs to the second run.
  EXPECT_EQ(L.Elements().Count(), 2);
}

TEST(MarkupBreakupTest, APieceEndsAtABlankThatFits) {
  TBitmap B(10, 10);
  TCanvas* C = B.Canvas();
  TKxHTMLElement E;
  E.Text = "ab cd";
  E.FontName = "Sans";
  E.FontSize = 10;
  // TextWidth measures with the font the canvas has at that moment, so the run's font must be set
  // before First is taken, or the limits below would belong to another font.
  E.ApplyFont(C);
  const Integer First = C->TextWidth("ab ");
  // One pixel short of "ab " is a refusal, and a refusal leaves both halves empty. The blank
  // counts towards the width although it ends the piece.
  EXPECT_FALSE(E.Breakup(C, First - 1));  // less than the first word and its blank
  EXPECT_EQ(E.SolText, "");
  EXPECT_EQ(E.EolText, "");
  EXPECT_TRUE(E.Breakup(C, First));
  EXPECT_EQ(E.SolText, "ab ");
  EXPECT_EQ(E.EolText, "cd");
  // A second call goes on from EolText and not from Text, so repeated calls walk through the run:
  // "ab " first, then "cd", then nothing left.
  EXPECT_TRUE(E.Breakup(C, 1000));  // the rest, from EolText
  EXPECT_EQ(E.SolText, "cd");
  EXPECT_EQ(E.EolText, "");
  EXPECT_LT(E.NextPieceWidth(C), 1000);
}

TEST(MarkupBreakupTest, MeasuringFillsHeightsAndWidths) {
  TBitmap B(10, 10);
  auto E = MarkupRuns("a<b>wide words</b>");
  MeasureMarkup(*E, B.Canvas());
  // The markup gives three runs, "a", "wide words" and an empty one after the closing tag. The
  // empty run has no width but still needs a height and an ascent, since an empty text takes up
  // one line.
  for (Integer I = 0; I < E->Count(); ++I) {
    EXPECT_GT(E->Item(I)->Height, 0);
    EXPECT_GT(E->Item(I)->Ascent, 0);
    EXPECT_LE(E->Item(I)->Ascent, E->Item(I)->Height);
  }
  EXPECT_GT(E->Item(1)->Width, E->Item(0)->Width);
  EXPECT_EQ(E->Item(2)->Width, 0);
}

// ---------------------------------------------------------------------------
// The label
// ---------------------------------------------------------------------------
struct MarkupLabelTest : TBrennFormTest {
  TKxMarkupLabel* L = nullptr;
  void SetUp() override {
    TBrennFormTest::SetUp();
    L = Add<TKxMarkupLabel>(10, 10);
    // Ink looks for pixels that differ from clWhite, so the label needs this background for the
    // bounds to mean the text alone.
    L->SetColor(clWhite);
  }
  // The ink of the label's text: its rows and columns.
  TRect Ink() {
    auto B = ShotOf(L);
    return InkBounds(*B, clWhite);
  }
  // The first run's height stands for a line only while all runs share one font size, as they do
  // in the tests that use it.
  Integer LineHeight() { return L->Elements().Item(0)->Height; }
};

TEST_F(MarkupLabelTest, PublishesItsSettingsWithTheirDefaults) {
  TKxMarkupLabel N(nullptr);
  EXPECT_EQ(N.Width(), 200);
  EXPECT_EQ(N.Height(), 100);
  EXPECT_EQ(N.GetMarginLeft(), 5);
  EXPECT_EQ(N.GetMarginRight(), 5);
  EXPECT_EQ(N.GetMarginTop(), 5);
  EXPECT_EQ(N.GetAlignment(), taLeftJustify);
  EXPECT_FALSE(N.GetAutoSize());
  for (const char* P : {"Text", "MarginLeft", "MarginRight", "MarginTop", "Alignment", "AutoSize", "Color",
                        "OnMouseEnter", "OnClick"})
    EXPECT_NE(GetPropInfo(&N, P), nullptr) << P;
  // The default in the property information has to equal what the constructor sets. Streaming
  // leaves out a property that is at its default, so a difference would change the value when a
  // form is loaded again.
  EXPECT_EQ(GetPropInfo(&N, "Width")->Default, 200);
  EXPECT_EQ(GetPropInfo(&N, "MarginLeft")->Default, 5);
}

TEST_F(MarkupLabelTest, AnEmptyTextAutoSizesToMarginsAndOneLine) {
  L->SetText("");
  L->SetAutoSize(true);
  Shot();
  Shot();
  EXPECT_EQ(L->Elements().Count(), 1);
  // Left margin 5, text width 0 and right margin 5 make 10. The height is worked out the same way,
  // with the line taken from the single empty run.
  EXPECT_EQ(L->Width(), 10);
  EXPECT_EQ(L->Height(), 5 + LineHeight() + 5);
  EXPECT_TRUE(Ink().IsEmpty());
}

TEST_F(MarkupLabelTest, LinesBreakOnlyInsideARunAtABlank) {
  L->SetText("one two");
  TBitmap M(1, 1);
  // The small bitmap is never drawn on; its canvas only measures in the run's own font.
  L->Elements().Item(0)->ApplyFont(M.Canvas());
  // The two margins of 5 make up the 10, so the line has room for "one " and a single letter of
  // "two". The whole text cannot fit and the break must fall at the blank.
  const Integer Narrow = M.Canvas()->TextWidth("one t") + 10;
  L->SetBounds(10, 10, Narrow, 100);
  const Integer H = LineHeight();
  TRect R = Ink();
  EXPECT_GT(R.Bottom - R.Top, H);  // one plain run wraps onto a second line
  L->SetText("one <b>two</b>");
  R = Ink();
  EXPECT_LE(R.Bottom - R.Top, H);  // a piece of every run goes onto its line
  EXPECT_GE(R.Right, Narrow - 5);  // and runs past the right margin
  // A run of repeated words wraps and the layout ends.
  L->SetText("word word <b>x</b>");
  R = Ink();
  EXPECT_GT(R.Bottom - R.Top, H);
}

TEST_F(MarkupLabelTest, LeadingBlanksOfARunAreNotDrawn) {
  L->SetText("<b>a</b>b");
  // The text without blanks is the reference: an equal right edge afterwards means that the three
  // blanks took no width.
  const TRect Tight = Ink();
  L->SetText("<b>a</b>   b");
  EXPECT_EQ(Ink().Right, Tight.Right);
}

TEST_F(MarkupLabelTest, RightAlignmentEndsLinesAtTheRightMargin) {
  L->SetText("text");
  L->SetAlignment(taRightJustify);
  const TRect R = Ink();
  EXPECT_LE(R.Right, L->Width() - 5);
  // Three pixels of slack allow for the empty side of the last letter, whose ink need not reach
  // the end of its measured width.
  EXPECT_GE(R.Right, L->Width() - 5 - 3);
  L->SetAlignment(taCenter);
  const TRect C = Ink();
  EXPECT_NEAR((C.Left + C.Right) / 2, L->Width() / 2, 3);
}

TEST_F(MarkupLabelTest, ANewFontParsesTheTextAgain) {
  L->SetText("plain <b>bold</b>");
  // Runs carry their own font name and size, so a new label font reaches them only through another
  // parse. The bold run is checked too, because its font was derived from the start font.
  L->GetFont()->SetSize(20);
  L->GetFont()->SetName("Mono");
  EXPECT_EQ(L->Elements().Item(0)->FontSize, 20);
  EXPECT_EQ(L->Elements().Item(0)->FontName, "Mono");
  EXPECT_EQ(L->Elements().Item(1)->FontSize, 20);
}

TEST_F(MarkupLabelTest, AStoredBackColorBecomesTheColour) {
  // The reader creates the label from the class name in the stream, which works only for
  // registered classes.
  RegisterClasses({TKxMarkupLabel::StaticClass()});
  // The property is tried as a colour name and as a number; 255 is clRed because red is the lowest
  // byte.
  for (const char* Value : {"clRed", "255"}) {
    SCOPED_TRACE(Value);
    std::unique_ptr<TForm> Src(CreateNewForm<TForm>(nullptr));
    auto* A = new TKxMarkupLabel(Src.get());
    A->SetParent(Src.get());
    A->SetName("Lbl");
    TMemoryStream Bin, Text, Again;
    Bin.WriteComponent(Src.get());
    // Writing leaves the position at the end, so each stream is rewound before it is read.
    Bin.SetPosition(0);
    ObjectBinaryToText(&Bin, &Text);
    String S(static_cast<const char*>(Text.Memory()), size_t(Text.Size()));
    const String Head = "object Lbl: TKxMarkupLabel\n";
    const size_t At = S.find(Head);
    // Stops here if the line is not found, as At would then be npos and the insertion below would
    // land in the wrong place.
    ASSERT_NE(At, String::npos) << S;
    S.insert(At + Head.size(), String("    BackColor = ") + Value + "\n");
    TMemoryStream Edited;
    Edited.Write(S.data(), Integer(S.size()));
    Edited.SetPosition(0);
    ObjectTextToBinary(&Edited, &Again);
    Again.SetPosition(0);
    std::unique_ptr<TForm> Copy(CreateNewForm<TForm>(nullptr));
    Again.ReadComponent(Copy.get());
    auto* B = dynamic_cast<TKxMarkupLabel*>(Copy->FindComponent("Lbl"));
    ASSERT_NE(B, nullptr);
    EXPECT_EQ(B->GetColor(), clRed);
    // Never written back.
    TMemoryStream Out, OutText;
    Out.WriteComponent(Copy.get());
    Out.SetPosition(0);
    ObjectBinaryToText(&Out, &OutText);
    EXPECT_EQ(String(static_cast<const char*>(OutText.Memory()), size_t(OutText.Size())).find("BackColor"),
              String::npos);
  }
}

// ---------------------------------------------------------------------------
// The viewer
// ---------------------------------------------------------------------------
struct MarkupViewerTest : TBrennFormTest {
  TKxMarkupViewer* V = nullptr;
  void SetUp() override {
    TBrennFormTest::SetUp();
    V = Add<TKxMarkupViewer>(10, 10);
    Pump();
  }
  // The scroll range and document height are read only after this, so call it after each change of
  // text.
  void Paint() {
    V->Repaint();
    Pump();
  }
  static String Lines(int N) {
    String S;
    for (int I = 0; I < N; ++I) S += "line " + std::to_string(I) + "<br>";
    return S + "end";
  }
};

TEST_F(MarkupViewerTest, TheScrollRangeFollowsTheDocument) {
  EXPECT_EQ(V->Width(), 300);
  EXPECT_EQ(V->Height(), 275);
  EXPECT_EQ(V->GetBackColor(), clWhite);
  ASSERT_NE(V->ScrollBar(), nullptr);
  V->SetText("short");
  Paint();
  EXPECT_EQ(V->ScrollBar()->GetMax(), 0);
  V->SetText(Lines(80));
  Paint();
  const Integer H = V->ClientHeight();
  ASSERT_GT(V->DocumentHeight(), H);
  // At the greatest position the last row of the document meets the bottom of the view.
  EXPECT_EQ(V->ScrollBar()->GetMax(), V->DocumentHeight() - H);
  // A page step is 80% of the view with the fraction cut off: a height of 271 would give 216.
  EXPECT_EQ(V->ScrollBar()->GetLargeChange(), Integer(H * 0.8));
  // Text outside tags is 12-point black Arial whatever the viewer's font.
  V->GetFont()->SetSize(30);
  EXPECT_EQ(V->Elements().Item(0)->FontName, "Arial");
  EXPECT_EQ(V->Elements().Item(0)->FontSize, 12);
  EXPECT_EQ(V->Elements().Item(0)->FontColor, clBlack);
}

TEST_F(MarkupViewerTest, ARepaintKeepsTheScrollPosition) {
  V->SetText(Lines(80));
  Paint();
  V->ScrollBar()->SetPosition(100);
  Pump();
  EXPECT_EQ(V->ViewTop(), 100);
  // ViewBottom is the last visible row itself, hence the minus one: a client height of 200 would
  // give 299.
  EXPECT_EQ(V->ViewBottom(), 100 + V->ClientHeight() - 1);
  Paint();
  Paint();
  EXPECT_EQ(V->ScrollBar()->GetPosition(), 100);
  EXPECT_EQ(V->ViewTop(), 100);
  // A new text shows from its top.
  V->SetText(Lines(70));
  Paint();
  EXPECT_EQ(V->ScrollBar()->GetPosition(), 0);
}

TEST_F(MarkupViewerTest, AWordWiderThanTheLineIsPlacedAndTheLayoutGoesOn) {
  String Long(400, 'W');
  // The long word has no blank to break at, so a layout waiting for it to fit would never end. It
  // stands once inside a plain run and once as a bold run of its own.
  V->SetText("a " + Long + " b<br><b>" + Long + "</b> next");
  Paint();
  // Three lines at least: before, the word, after (the layout ended).
  EXPECT_GE(V->DocumentHeight(), 5 + 3 * V->Elements().Item(0)->Height);
  auto B = ShotOf(V);
  TRect R = InkBounds(*B, clWhite);
  EXPECT_FALSE(R.IsEmpty());
}

}  // namespace
