// The rich edit's RTF keeping what a document holds: 8-bit text in the code
// page of its font or of the document, any Unicode text, and character
// formats whose runs cross paragraph marks.
#include <gtest/gtest.h>

#include <memory>

#include "ControlsTestSupport.h"
#include "vcl/ComCtrls.h"

using namespace vcl;
using namespace ctltest;

namespace {
class RichEditRtfRuns : public ControlsFixture {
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
  std::unique_ptr<TForm> F;
  TRichEdit* E = nullptr;
  TRichEdit* Back = nullptr;
};
}  // namespace

TEST_F(RichEditRtfRuns, EightBitTextIsReadInItsFontsCodePage) {
  struct TCase {
    String Rtf, Text;
  };
  const TCase Cases[] = {
      {"{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0\\'8a\\'bf \x82\xA0}", "\xE3\x81\x82\xE6\xBC\xA2 \xE3\x81\x82"},
      {"{\\rtf1\\ansi\\ansicpg1251 \\'c0\\'e1}", "\xD0\x90\xD0\xB1"},
      {"{\\rtf1\\ansi\\ansicpg1252 \\'80\\'93}", "\xE2\x82\xAC\xE2\x80\x9C"},
      {"{\\rtf1\\ansi\\uc2\\u12354\\'82\\'a0 x}", "\xE3\x81\x82 x"},
      // A font's character set names the code page of the bytes written in it.
      {"{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204 Arial;}}\\f1 \\'c0\\f0 \\'c0}",
       "\xD0\x90\xC3\x80"},
      {"{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset128 \\'82\\'a0;}}\\f0 \\'82\\'a0}", "\xE3\x81\x82"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Rtf);
    E->SetRTF(C.Rtf);
    EXPECT_EQ(E->GetText(), C.Text);
    Back->SetRTF(E->GetRTF());
    EXPECT_EQ(Back->GetText(), C.Text);
  }
  // The last case's font name, in Shift JIS.
  EXPECT_EQ(E->CharFormatAt(0).Name, "\xE3\x81\x82");
}

TEST_F(RichEditRtfRuns, UnicodeTextComesBack) {
  // Emoji (with a joiner), CJK, stacked combining marks, tabs, an empty last paragraph.
  const String T = "e\xF0\x9F\x98\x80 \xE6\xBC\xA2\xE5\xAD\x97\tcomb e\xCC\x81\xCC\xA3 "
                   "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\n\tx\ty\n";
  E->SetText(T);
  Back->SetRTF(E->GetRTF());
  EXPECT_EQ(Back->GetText(), T);
}

TEST_F(RichEditRtfRuns, RunsAcrossParagraphs) {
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
