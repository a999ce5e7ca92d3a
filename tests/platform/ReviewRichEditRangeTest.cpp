// Paging a rich edit with EM_FORMATRANGE: every page, however the page
// breaks fall in the paragraphs, shows the same lines at the same places as
// one page tall enough for the whole text.
#include <gtest/gtest.h>

#include "RichEditTestSupport.h"

using namespace vcl;
using namespace ctltest;

namespace {

class ReviewRichEditRangeTest : public RichEditFixture {
 protected:
  static constexpr Integer Width = 240;
  // Formats [From, end) onto Page, Height pixels high at 96 pixels per inch.
  Integer Format(TBitmap& Page, Integer Height, Integer From) {
    Page.Canvas()->GetBrush()->SetColor(clWhite);
    Page.Canvas()->FillRect(TRect(0, 0, Page.Width(), Page.Height()));
    FORMATRANGE R;
    R.hdc = R.hdcTarget = Page.Canvas()->GetHandle();
    R.rc = TRect(0, 0, Width * 15, Height * 15);
    R.rcPage = R.rc;
    R.chrg = CHARRANGE{From, -1};
    E->Perform(EM_FORMATRANGE, 0, 0);
    return Integer(E->Perform(EM_FORMATRANGE, 1, LPARAM(&R)));
  }
  // The height of one line of the default format: the least page height
  // that takes two lines.
  Integer LineHeight() {
    E->Lines()->SetTextStr("x\r\ny");
    TBitmap Page(Width, 200);
    Integer H = 1;
    while (H < 200 && Format(Page, H, 0) < Integer(E->GetText().size())) ++H;
    return H / 2;
  }
  bool SameRows(TBitmap& A, Integer AY, TBitmap& B, Integer BY, Integer Rows) {
    for (Integer Y = 0; Y < Rows; ++Y)
      for (Integer X = 0; X < Width; ++X)
        if (A.Canvas()->GetPixel(X, AY + Y) != B.Canvas()->GetPixel(X, BY + Y)) return false;
    return true;
  }
};

}  // namespace

// Long wrapped paragraphs (hanging indent, bullets, tabs, right alignment)
// and empty ones, paged with one, three and seven lines a page: breaks inside
// paragraphs keep the lines of the whole text, and the last page ends at the
// end of the text.
TEST_F(ReviewRichEditRangeTest, PagesAreBandsOfTheWholeText) {
  const Integer H = LineHeight();
  ASSERT_GT(H, 4);
  String Text;
  for (int I = 0; I < 12; ++I) {
    Text += "Para" + IntToStr(I) + " words\tthat wrap over a few lines of the page, with a tab and more words\r\n";
    if (I % 4 == 1) Text += "\r\n";
  }
  E->Lines()->SetTextStr(Text + "end");
  Select("Para2 ");
  E->Paragraph()->SetFirstIndent(20);
  E->Paragraph()->SetLeftIndent(-15);
  Select("Para5 ");
  E->Paragraph()->SetNumbering(nsBullet);
  Select("Para7 ");
  E->Paragraph()->SetAlignment(taRightJustify);
  Select("Para9 ");
  E->Paragraph()->SetRightIndent(30);
  const Integer Length = Integer(E->GetText().size());

  TBitmap Whole(Width, 4000);
  ASSERT_EQ(Format(Whole, 4000, 0), Length);
  for (Integer PerPage : {1, 3, 7}) {
    TBitmap Page(Width, PerPage * H);
    Integer From = 0, Pages = 0;
    while (From < Length) {
      const Integer Next = Format(Page, PerPage * H, From);
      ASSERT_GT(Next, From) << PerPage << " lines a page, page " << Pages;
      EXPECT_TRUE(SameRows(Page, 0, Whole, Pages * PerPage * H, PerPage * H))
          << PerPage << " lines a page, page " << Pages;
      From = Next;
      ++Pages;
    }
    EXPECT_EQ(From, Length);
    // Nothing of the text below the last page.
    EXPECT_TRUE(SameRows(Whole, Pages * PerPage * H, Whole, 3990, 10)) << PerPage;
  }
  E->Perform(EM_FORMATRANGE, 0, 0);
}

// A range that stops inside the text ends the page there; a start inside a
// wrapped line shows that whole line on top.
TEST_F(ReviewRichEditRangeTest, RangeEndsAndStartsInsideLines) {
  const Integer H = LineHeight();
  String Text;
  for (int I = 0; I < 6; ++I) Text += "Row" + IntToStr(I) + " a paragraph long enough to wrap on the page twice\r\n";
  E->Lines()->SetTextStr(Text);
  TBitmap Whole(Width, 2000), Page(Width, 4 * H);
  Format(Whole, 2000, 0);
  const Integer Row3 = E->FindText("Row3", 0, -1, TSearchTypes{stMatchCase});
  // Where the paragraph's first line is on the whole page.
  TBitmap One(Width, H);
  Format(One, H, Row3);
  Integer Top = -1;
  for (Integer Y = 0; Y + H <= 2000 && Top < 0; Y += H)
    if (SameRows(One, 0, Whole, Y, H)) Top = Y;
  ASSERT_GT(Top, 0);
  const Integer Next = Format(Page, 4 * H, Row3 + 3);
  EXPECT_TRUE(SameRows(Page, 0, Whole, Top, 4 * H));
  EXPECT_EQ(Next, Format(Page, 4 * H, Row3));

  // Measured without drawing, a range up to Row3 ends there.
  FORMATRANGE R;
  R.hdc = R.hdcTarget = Page.Canvas()->GetHandle();
  R.rc = TRect(0, 0, Width * 15, 40 * H * 15);
  R.rcPage = R.rc;
  R.chrg = CHARRANGE{0, Row3};
  EXPECT_EQ(E->Perform(EM_FORMATRANGE, 0, LPARAM(&R)), Row3);
  E->Perform(EM_FORMATRANGE, 0, 0);
}
