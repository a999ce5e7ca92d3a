// The rich edit's RTF at the edges: parameters beyond what the formats
// hold, every character a text can hold (control characters, 8-bit text in
// the document's code page, bytes that are not UTF-8, NUL), an empty last
// paragraph, font names holding RTF's own delimiters, and formatted runs
// across paragraphs.
#include <gtest/gtest.h>

#include <memory>

#include "ControlsTestSupport.h"
#include "vcl/ComCtrls.h"

using namespace vcl;
using namespace ctltest;

namespace {

class RichEditRtfLimits : public ControlsFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    F.reset(CreateNewForm<TForm>(nullptr));
    E = New();
    Back = New();
  }
  TRichEdit* New() {
    auto* R = new TRichEdit(F.get());
    R->SetParent(F.get());
    R->SetBounds(0, 0, 300, 200);
    return R;
  }
  // E's document saved and loaded into Back; the RTF Back saves must be the same.
  void RoundTrip() {
    const String Rtf = E->GetRTF();
    Back->SetRTF(Rtf);
    EXPECT_EQ(Back->GetRTF(), Rtf);
  }
  std::unique_ptr<TForm> F;
  TRichEdit* E = nullptr;
  TRichEdit* Back = nullptr;
};

}  // namespace

TEST_F(RichEditRtfLimits, HugeParametersAreCutToWhatTheFormatsHold) {
  struct TCase {
    const char* Rtf;
    Integer Twips, FirstIndent, LeftIndent, RightIndent, Tab;
  };
  const TCase Cases[] = {
      {"{\\rtf1\\pard\\fs2147483647 x}", 327670, 0, 0, 0, -1},
      {"{\\rtf1\\pard\\fs-2147483648 x}", 10, 0, 0, 0, -1},
      {"{\\rtf1\\pard\\li2147483647\\fi2147483647 x}", 240, 65534, -32767, 0, -1},
      {"{\\rtf1\\pard\\fi-2147483648 x}", 240, -32767, 32767, 0, -1},
      {"{\\rtf1\\pard\\li-99999999999\\ri99999999999\\tx2147483647 x}", 240, -32767, 0, 32767, 32767},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Rtf);
    E->SetRTF(C.Rtf);
    EXPECT_EQ(E->CharFormatAt(0).Twips, C.Twips);
    const auto& P = E->ParaFormatOfLine(0);
    EXPECT_EQ(P.FirstIndent, C.FirstIndent);
    EXPECT_EQ(P.LeftIndent, C.LeftIndent);
    EXPECT_EQ(P.RightIndent, C.RightIndent);
    EXPECT_EQ(P.Tabs.empty() ? -1 : P.Tabs[0], C.Tab);
    RoundTrip();
    EXPECT_EQ(Back->ParaFormatOfLine(0), P);
    F->Show();
    E->Repaint();  // laid out and painted with the cut measures
  }
  // Indents set in pixels are cut the same way.
  E->SetText("x");
  E->Paragraph()->SetFirstIndent(2147483647);
  E->Paragraph()->SetLeftIndent(-2147483647);
  RoundTrip();
  EXPECT_EQ(Back->ParaFormatOfLine(0), E->ParaFormatOfLine(0));
}

TEST_F(RichEditRtfLimits, EveryCharacterOfTheTextComesBack) {
  const String Texts[] = {
      "a\x01" "b\x1F" "c\r\x7F" "d\te",
      "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBF",
      "{\\}};\\'41",
      "two\n\npara\x0B" "graphs",
      // CJK, stacked combining marks, an emoji sequence with a joiner, tabs.
      "\xE6\xBC\xA2\xE5\xAD\x97\tcomb e\xCC\x81\xCC\xA3 \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\n\tx\ty\n",
  };
  for (const String& T : Texts) {
    E->SetText(T);
    RoundTrip();
    EXPECT_EQ(Back->GetText(), T);
  }
  // A byte that is not UTF-8 does not take the characters after it along.
  E->SetText("a\xFF" "bc\xC3");
  Back->SetRTF(E->GetRTF());
  EXPECT_EQ(Back->GetText(), "a\xC3\xBF" "bc\xC3\x83");
}

TEST_F(RichEditRtfLimits, EightBitTextIsReadThroughTheCodePage) {
  struct TCase {
    String Rtf, Text;
  };
  const TCase Cases[] = {
      {"{\\rtf1\\ansi\\ansicpg1252 caf\xE9 \x80}", "caf\xC3\xA9 \xE2\x82\xAC"},
      {"{\\rtf1\\ansi\\ansicpg1251 \xC4\xE0}", "\xD0\x94\xD0\xB0"},
      {"{\\rtf1\\ansi caf\\'e9\xE9}", "caf\xC3\xA9\xC3\xA9"},
      // \uN's stand-in may be a raw byte; it is skipped like \'hh.
      {"{\\rtf1\\ansi\\uc1\\u233\xE9 x}", "\xC3\xA9 x"},
      {"{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0\\'8a\\'bf \x82\xA0}", "\xE3\x81\x82\xE6\xBC\xA2 \xE3\x81\x82"},
      {"{\\rtf1\\ansi\\ansicpg1251 \\'c0\\'e1}", "\xD0\x90\xD0\xB1"},
      {"{\\rtf1\\ansi\\ansicpg1252 \\'80\\'93}", "\xE2\x82\xAC\xE2\x80\x9C"},
      {"{\\rtf1\\ansi\\uc2\\u12354\\'82\\'a0 x}", "\xE3\x81\x82 x"},
      // A font's character set names the code page of the bytes written in it.
      {"{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204 Arial;}}\\f1 \\'c0\\f0 \\'c0}",
       "\xD0\x90\xC3\x80"},
      {"{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset128 \\'82\\'a0;}}\\f0 \\'82\\'a0}", "\xE3\x81\x82"},
      {"{\\rtf1{\\fonttbl{\\f0 Caf\xE9;}}\\f0 a}", "a"},
  };
  for (const TCase& C : Cases) {
    E->SetRTF(C.Rtf);
    EXPECT_EQ(E->GetText(), C.Text) << C.Rtf;
    RoundTrip();
    EXPECT_EQ(Back->GetText(), C.Text) << C.Rtf;
  }
  EXPECT_EQ(E->CharFormatAt(0).Name, "Caf\xC3\xA9");
  // A font name is in the code page of its own character set.
  E->SetRTF("{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset128 \\'82\\'a0;}}\\f0 x}");
  EXPECT_EQ(E->CharFormatAt(0).Name, "\xE3\x81\x82");
}

TEST_F(RichEditRtfLimits, NulIsRefusedAndTheContentKept) {
  E->SetRTF("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\pard\\qc\\f0\\b kept\\par two}");
  const String Before = E->GetRTF();
  for (const String& Rtf : {String("{\\rtf1 a\\u0 b}"), String("{\\rtf1 a\\'00b}"), String("{\\rtf1 a") + '\0' + "b}",
                           String("{\\rtf1{\\fonttbl{\\f0 A\\'00;}}\\f0 x}"),
                           String("{\\rtf1{\\fonttbl{\\f0 A") + '\0' + "B;}}\\f0 x}"}) {
    EXPECT_THROW(E->SetRTF(Rtf), ERichEditError);
    EXPECT_EQ(E->GetText(), "kept\ntwo");
    EXPECT_EQ(E->GetRTF(), Before);
  }
}

TEST_F(RichEditRtfLimits, EmptyLastParagraphsAreKept) {
  for (const String& T : {String(""), String("a"), String("a\n"), String("\n"), String("a\n\n"), String("\n\nb")}) {
    E->SetText(T);
    RoundTrip();
    EXPECT_EQ(Back->GetText(), T);
    EXPECT_EQ(Back->Lines()->Count(), E->Lines()->Count()) << T;
  }
  // Centred last paragraph: its format comes back with it.
  E->SetText("a\n");
  E->SetSelStart(2);
  E->Paragraph()->SetAlignment(taCenter);
  RoundTrip();
  EXPECT_EQ(Back->ParaFormatOfLine(1).Alignment, taCenter);
  EXPECT_EQ(Back->ParaFormatOfLine(0).Alignment, taLeftJustify);
}

TEST_F(RichEditRtfLimits, FontNamesKeepRtfDelimiters) {
  for (const String& Name : {String("A;B"), String("{Brace}"), String("Back\\slash"), String("Caf\xC3\xA9;{}\\"),
                            String("Tab\tbed")}) {
    E->SetText("x");
    E->SelectAll();
    E->SelAttributes()->SetName(Name);
    RoundTrip();
    EXPECT_EQ(Back->CharFormatAt(0).Name, Name);
  }
}

TEST_F(RichEditRtfLimits, RunsAcrossParagraphs) {
  E->SetText("one two\nthree four\nfive");
  E->SetSelStart(4); E->SetSelLength(10);  // "two\nthree "
  E->SelAttributes()->SetStyle(TFontStyles() << fsBold);
  E->SetSelStart(8); E->SetSelLength(12);
  E->SelAttributes()->SetColor(clRed);
  E->SetSelStart(10); E->SetSelLength(9);
  E->SelAttributes()->SetStyle(TFontStyles() << fsItalic);
  const String Rtf = E->GetRTF();
  Back->SetRTF(Rtf);
  EXPECT_EQ(Back->GetText(), E->GetText());
  for (Integer I = 0; I < Integer(E->GetText().size()); ++I) {
    auto A = E->CharFormatAt(I), B = Back->CharFormatAt(I);
    EXPECT_TRUE(A.Style == B.Style) << I;
    EXPECT_EQ(A.Color, B.Color) << I;
    EXPECT_EQ(A.Name, B.Name) << I;
    EXPECT_EQ(A.Twips, B.Twips) << I;
  }
  EXPECT_EQ(Back->GetRTF(), Rtf);
}
