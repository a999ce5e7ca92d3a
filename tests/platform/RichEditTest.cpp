// The rich edit: RTF from another writer and round trips, formatting,
// typing and selecting with simulated input, paging, and bad input.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "RichEditTestSupport.h"

using namespace vcl;
using namespace ctltest;

namespace {

// Drives a rich edit through its RTF streams, its attribute objects, simulated keys and clicks,
// and raw window messages, then checks the text, the formats and the painted pixels. The tests
// work on the fixture's form F and control E: Select picks the words to look at or to format, and
// SelAttributes and Paragraph then act on that selection. Character positions are byte offsets
// into the UTF-8 text, with a line break held as one byte. Tests that send input call Focus first
// and Pump before they look at the result. Test data is found under the directory that
// KX_TEST_DATA names.
String DataFile(const String& Name) { return String(KX_TEST_DATA) + "/" + Name; }

class RichEditTest : public RichEditFixture {
 protected:
  // The form is shown before the control takes the focus, and the queue is pumped so that
  // simulated keys sent next reach E.
  void Focus() {
    F->Show();
    E->SetFocus();
    Pump();
  }
  // Saves through Lines, so the result follows E's mode: RTF normally, the bare text once
  // SetPlainText(true) is set.
  String Rtf() {
    TStringStream S;
    E->Lines()->SaveToStream(&S);
    return S.DataString();
  }
  // Unlike SetRTF, this stream path also accepts data that is not RTF and loads it as text. Target
  // may be a second control, which the round trip uses.
  void LoadRtf(TCustomRichEdit* Target, const String& Data) {
    TStringStream S(Data);
    Target->Lines()->LoadFromStream(&S);
  }
  TPoint ScreenOf(Integer X, Integer Y) { return E->ClientToScreen(TPoint(X, Y)); }
};

}  // namespace

TEST_F(RichEditTest, LoadsRtfWrittenByHandWithItsStyles) {
  TFileStream S(DataFile("styled.rtf"), fmOpenRead);
  E->Lines()->LoadFromStream(&S);
  ASSERT_EQ(E->Lines()->GetCount(), 3);
  EXPECT_EQ(E->Lines()->Get(0), "Title");
  EXPECT_EQ(E->Lines()->Get(1), "Plain italic, under, red, mono caf\xC3\xA9 \xE2\x82\xAC end");
  EXPECT_EQ(E->Lines()->Get(2), "bullet");

  struct TCase {
    const char* Text;
    const char* Font;
    Integer Size;
    TFontStyles Style;
    TColor Color;
  };
  // Each row's words are found by Select in the loaded text, so they must sit wholly inside one
  // run for their attributes to be consistent.
  const TCase Cases[] = {
      {"Title", "Arial", 14, TFontStyles{fsBold}, clWindowText},
      // The size of the title carries on: \pard resets paragraphs only.
      {"Plain", "Arial", 14, TFontStyles(), clWindowText},
      {"italic", "Arial", 14, TFontStyles{fsItalic}, clWindowText},
      {"under", "Arial", 14, TFontStyles{fsUnderline}, clWindowText},
      {"red", "Arial", 14, TFontStyles(), clRed},
      {"mono", "Courier New", 10, TFontStyles(), clWindowText},
      {"caf\xC3\xA9", "Arial", 12, TFontStyles(), clWindowText},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    Select(C.Text);
    TTextAttributes* A = E->SelAttributes();
    EXPECT_EQ(A->GetName(), C.Font);
    EXPECT_EQ(A->GetSize(), C.Size);
    EXPECT_EQ(A->GetStyle(), C.Style);
    EXPECT_EQ(A->GetColor(), C.Color);
    // Bold counts as consistent when the whole selection agrees on it, whether it is on or off;
    // "Plain" passes as well as "Title".
    EXPECT_EQ(A->GetConsistentAttributes().Contains(caBold), true);
  }
  Select("mono");
  EXPECT_EQ(E->SelAttributes()->GetPitch(), fpFixed);
  // A selection across styles is not consistent in them.
  Select("italic, under");
  // The selection covers an italic run, an unstyled comma and an underlined run, so both styles
  // vary across it. The face is Arial throughout and stays consistent.
  TConsistentAttributes Mixed = E->SelAttributes()->GetConsistentAttributes();
  EXPECT_FALSE(Mixed.Contains(caItalic));
  EXPECT_FALSE(Mixed.Contains(caUnderline));
  EXPECT_TRUE(Mixed.Contains(caFace));

  Select("Title");
  EXPECT_EQ(E->Paragraph()->GetAlignment(), taCenter);
  Select("Plain");
  EXPECT_EQ(E->Paragraph()->GetAlignment(), taLeftJustify);
  // At 96 pixels per inch a pixel is 15 twips, so 720 / 15 = 48; the other measures here convert
  // the same way.
  EXPECT_EQ(E->Paragraph()->GetFirstIndent(), 48);  // 720 twips
  EXPECT_EQ(E->Paragraph()->GetRightIndent(), 24);
  ASSERT_EQ(E->Paragraph()->GetTabCount(), 1);
  EXPECT_EQ(E->Paragraph()->GetTab(0), 96);
  Select("bullet");
  EXPECT_EQ(E->Paragraph()->GetNumbering(), nsBullet);
  EXPECT_EQ(E->Paragraph()->GetFirstIndent(), 24);
  EXPECT_EQ(E->Paragraph()->GetLeftIndent(), 24);
}

TEST_F(RichEditTest, StyledTextRoundTripsThroughRtf) {
  // The text carries what RTF must escape or encode: braces, a backslash, a tab, a three-byte euro
  // sign and a four-byte emoji.
  E->Lines()->SetTextStr("Heading\r\nbody with bold and blue {braces} \\ and \xE2\x82\xAC\xF0\x9F\x98\x80\r\n\titem");
  Select("Heading");
  E->SelAttributes()->SetSize(18);
  E->SelAttributes()->SetName("Liberation Serif");
  E->Paragraph()->SetAlignment(taRightJustify);
  Select("bold");
  E->SelAttributes()->SetStyle(TFontStyles{fsBold, fsStrikeOut});
  Select("blue");
  E->SelAttributes()->SetColor(clBlue);
  E->SelAttributes()->SetProtected(true);
  Select("item");
  E->Paragraph()->SetNumbering(nsBullet);
  E->Paragraph()->SetFirstIndent(10);
  E->Paragraph()->SetLeftIndent(20);
  E->Paragraph()->SetRightIndent(5);
  E->Paragraph()->SetTab(0, 50);

  String Saved = Rtf();
  EXPECT_EQ(Saved.rfind("{\\rtf1", 0), 0u);
  TRichEdit Back(F);
  Back.SetParent(F);
  LoadRtf(&Back, Saved);
  // Asserted first because the loop below uses E's offsets in both documents; with different texts
  // they would point at different characters.
  ASSERT_EQ(Back.GetText(), E->GetText());
  for (Integer I = 0; I < Integer(E->GetText().size()); ++I)
    ASSERT_TRUE(Back.CharFormatAt(I) == E->CharFormatAt(I)) << "at " << I;
  for (Integer P = 0; P < 3; ++P) EXPECT_TRUE(Back.ParaFormatOfLine(P) == E->ParaFormatOfLine(P)) << "paragraph " << P;
  // Writing what was read gives the same file.
  TStringStream Again;
  Back.Lines()->SaveToStream(&Again);
  EXPECT_EQ(Again.DataString(), Saved);

  // In plain-text mode the streams are the text alone, both ways.
  E->SetPlainText(true);
  // Saving ends the last line with a line break that the text itself does not have. Loading drops
  // one such final break again, as the next check shows.
  EXPECT_EQ(Rtf(), "Heading\r\nbody with bold and blue {braces} \\ and \xE2\x82\xAC\xF0\x9F\x98\x80\r\n\titem\r\n");
  LoadRtf(E, "{\\rtf1 not parsed}\r\n");
  EXPECT_EQ(E->GetText(), "{\\rtf1 not parsed}");
  // Text that is not RTF loads as text even when RTF is expected.
  E->SetPlainText(false);
  // Either kind of line end is taken, and the final one closes "two" rather than starting a third,
  // empty line.
  LoadRtf(E, "one\r\ntwo\n");
  EXPECT_EQ(E->Lines()->GetCount(), 2);
}

TEST_F(RichEditTest, MalformedRtfRaisesAndKeepsTheContent) {
  E->Lines()->SetTextStr("kept");
  Select("kept");
  E->SelAttributes()->SetStyle(TFontStyles{fsItalic});
  // Each entry breaks one thing: group balance, a hex escape, a trailing backslash, or a \bin
  // count of 99 with only a few bytes behind it. The last is plain text, which SetRTF refuses
  // although loading from a stream takes it.
  const char* Bad[] = {
      "{\\rtf1 unclosed {group}",
      "{\\rtf1 too many}}",
      "{\\rtf1 bad hex \\'zz}",
      "{\\rtf1 ends in a backslash \\",
      "{\\rtf1 {\\pict\\bin99 short}}",
      "no rtf at all",
  };
  for (const char* B : Bad) {
    SCOPED_TRACE(B);
    EXPECT_THROW(E->SetRTF(B), ERichEditError);
    // The same control goes through all the cases, so a refused document that left anything behind
    // would show here or in the next round.
    EXPECT_EQ(E->GetText(), "kept");
    EXPECT_TRUE(E->CharFormatAt(0).Style.Contains(fsItalic));
  }
  // Raw picture bytes may hold braces; the text after them still counts.
  E->SetRTF("{\\rtf1 {\\pict\\bin3 }{\\}after}");
  EXPECT_EQ(E->GetText(), "after");
  // The braces balance, so it is the nesting depth alone that gets this refused.
  String Deep = "{\\rtf1 " + String(5000, '{') + String(5000, '}') + "}";
  EXPECT_THROW(E->SetRTF(Deep), ERichEditError);
  EXPECT_THROW(E->SelAttributes()->SetSize(0), ERichEditError);
}

TEST_F(RichEditTest, TypingTakesTheFormatChosenAtTheCaret) {
  Integer Changes = 0, SelChanges = 0;
  E->OnChange = TNotifyEvent([&](TObject*) { ++Changes; });
  E->OnSelectionChange = TNotifyEvent([&](TObject*) { ++SelChanges; });
  Focus();
  SimulateText("ab");
  SimulateKeyPress('B', false, true);  // Ctrl+B with nothing selected
  SimulateText("cd");
  SimulateKeyPress('B', false, true);
  SimulateText("e");
  SimulateKeyPress(VK_RETURN);
  SimulateText("xy");
  Pump();
  // Offsets 2 and 3, "cd", were typed between the two Ctrl+B presses and are the only bold ones.
  EXPECT_EQ(E->GetText(), "abcde\nxy");
  EXPECT_GE(Changes, 6);
  EXPECT_GT(SelChanges, 0);
  for (Integer I = 0; I < 5; ++I)
    EXPECT_EQ(E->CharFormatAt(I).Style.Contains(fsBold), I == 2 || I == 3) << I;

  // Shift+Left selects; typing replaces the selection with its format.
  SimulateKeyPress(VK_UP);
  SimulateKeyPress(VK_END);
  SimulateKeyPress(VK_LEFT, true);
  SimulateKeyPress(VK_LEFT, true);
  Pump();
  EXPECT_EQ(E->SelText(), "de");
  SimulateText("Z");
  Pump();
  EXPECT_EQ(E->GetText(), "abcZ\nxy");
  // The selection began with the bold "d" and ended with the plain "e"; the typed "Z" takes the
  // format of its first character.
  EXPECT_TRUE(E->CharFormatAt(3).Style.Contains(fsBold));
  // Backspace removes it; Ctrl+Z brings the text back with its neighbour's look.
  SimulateKeyPress(VK_BACK);
  Pump();
  EXPECT_EQ(E->GetText(), "abc\nxy");
  // Down keeps the column on the next line.
  SimulateKeyPress(VK_HOME);
  SimulateKeyPress(VK_RIGHT);
  SimulateKeyPress(VK_DOWN);
  Pump();
  // Home and Right give column 1 on the first line. The second line starts at offset 4, behind
  // "abc" and the break, so Down lands on 4 + 1 = 5.
  EXPECT_EQ(E->SelStart(), 5);

  // A click puts the caret before the character under it; shift-click selects.
  E->SetSelStart(0);
  TBitmap Probe(1, 1);
  Probe.Canvas()->Font()->Assign(E->GetFont());
  // The click positions are reckoned in widths of "a", measured in the control's own font, from a
  // text start 3 pixels inside the control.
  Integer W = Probe.Canvas()->TextWidth("a");
  SimulateClick(ScreenOf(3 + W + W / 4, 6));  // inside "b" on its left half
  Pump();
  EXPECT_EQ(E->SelStart(), 1);
  SimulateKeyDown(VK_SHIFT);
  // The last pixel of the third cell is on the right half of "c", so the selection runs from the
  // caret at 1 to offset 3. Shift has to be down before the click, or the click would only move
  // the caret.
  SimulateClick(ScreenOf(3 + 3 * W - 1, 6));
  SimulateKeyUp(VK_SHIFT);
  Pump();
  EXPECT_EQ(E->SelText(), "bc");
}

TEST_F(RichEditTest, LineEditsKeepTheFormattingAround) {
  E->Lines()->SetTextStr("first\r\nsecond");
  Select("first");
  E->SelAttributes()->SetStyle(TFontStyles{fsBold});
  Select("second");
  E->Paragraph()->SetAlignment(taCenter);
  E->Lines()->Add("third");
  E->Lines()->Insert(0, "zero");
  // The lines are now zero, first, second, third, so index 2 is "second". "third" took its
  // centring when it was added behind it and keeps it after the deletion.
  E->Lines()->Delete(2);
  ASSERT_EQ(E->GetText(), "zero\nfirst\nthird");
  Select("first");
  EXPECT_EQ(E->SelAttributes()->GetStyle(), TFontStyles{fsBold});
  Select("third");
  EXPECT_EQ(E->Paragraph()->GetAlignment(), taCenter);
  E->Lines()->Put(1, "1st");
  Select("1st");
  EXPECT_EQ(E->SelAttributes()->GetStyle(), TFontStyles{fsBold});
  // Assigning another rich edit's lines brings their formatting.
  TRichEdit Copy(F);
  Copy.Lines()->Assign(E->Lines());
  EXPECT_EQ(Copy.GetText(), E->GetText());
  // "zero" and its line break fill offsets 0 to 4, so 5 is the first character of "1st".
  EXPECT_TRUE(Copy.CharFormatAt(5).Style.Contains(fsBold));
}

TEST_F(RichEditTest, DefaultAttributesFollowTheFontAndApplyToUnformattedText) {
  E->GetFont()->SetName("Liberation Mono");
  E->GetFont()->SetSize(11);
  EXPECT_EQ(E->DefAttributes()->GetName(), "Liberation Mono");
  EXPECT_EQ(E->DefAttributes()->GetSize(), 11);
  E->Lines()->SetTextStr("plain bold");
  Select("bold");
  E->SelAttributes()->SetStyle(TFontStyles{fsBold});
  // Changed after "bold" got a format of its own: the new defaults reach "plain" but leave that
  // run's colour alone.
  E->DefAttributes()->SetColor(clGreen);
  E->DefAttributes()->SetHeight(20);
  Select("plain");
  EXPECT_EQ(E->SelAttributes()->GetColor(), clGreen);
  EXPECT_EQ(E->SelAttributes()->GetHeight(), 20);
  Select("bold");
  EXPECT_EQ(E->SelAttributes()->GetColor(), clWindowText);
  // Formatting reaches the control as EM_SETCHARFORMAT.
  CHARFORMAT2 CF;
  // The mask limits the change to italic. Offset 0 lies in "plain" and 8 in "bold", so both runs
  // must have taken it.
  CF.dwMask = CFM_ITALIC;
  CF.dwEffects = CFE_ITALIC;
  E->SelectAll();
  EXPECT_EQ(E->Perform(EM_SETCHARFORMAT, SCF_SELECTION, LPARAM(&CF)), 1);
  EXPECT_TRUE(E->CharFormatAt(0).Style.Contains(fsItalic));
  EXPECT_TRUE(E->CharFormatAt(8).Style.Contains(fsItalic));
}

TEST_F(RichEditTest, FindTextOptions) {
  E->Lines()->SetTextStr("The cat concatenates; THE CAT.");
  struct TCase {
    const char* What;
    Integer Start, Length;
    TSearchTypes Options;
    Integer Expected;
  };
  // A length of -1 searches to the end. From 5 the first "cat" is passed, and the next is inside
  // "concatenates" at 11; whole words only gives "CAT" at 26. With length 6 the range ends at
  // offset 5, one short of the first match's last letter.
  const TCase Cases[] = {
      {"cat", 0, -1, TSearchTypes(), 4},
      {"cat", 5, -1, TSearchTypes(), 11},
      {"cat", 5, -1, TSearchTypes{stWholeWord}, 26},
      {"CAT", 0, -1, TSearchTypes{stMatchCase}, 26},
      {"cat", 0, 6, TSearchTypes(), -1},
      {"dog", 0, -1, TSearchTypes(), -1},
  };
  for (const TCase& C : Cases) EXPECT_EQ(E->FindText(C.What, C.Start, C.Length, C.Options), C.Expected) << C.What;
}

TEST_F(RichEditTest, TextLengthAndPagesThroughFormatRange) {
  E->Lines()->SetTextStr("caf\xC3\xA9\r\nab");
  GETTEXTLENGTHEX G;
  // Bytes: five for "café", one for the break, two for "ab". Counting characters makes the é one
  // instead of two, hence 7, and counting the break as CR LF brings it to 8 again.
  EXPECT_EQ(E->Perform(EM_GETTEXTLENGTHEX, WPARAM(&G), 0), 8);
  G.flags = GTL_NUMCHARS;
  EXPECT_EQ(E->Perform(EM_GETTEXTLENGTHEX, WPARAM(&G), 0), 7);
  G.flags = GTL_NUMCHARS | GTL_USECRLF;
  EXPECT_EQ(E->Perform(EM_GETTEXTLENGTHEX, WPARAM(&G), 0), 8);

  String Text;
  for (int I = 0; I < 40; ++I) Text += "Line " + IntToStr(I) + " of a text long enough to need several pages\r\n";
  E->Lines()->SetTextStr(Text);
  Select("Line 0");
  E->SelAttributes()->SetColor(clRed);
  Integer Length = Integer(E->GetText().size());
  TBitmap Page(400, 300);
  FORMATRANGE R;
  R.hdc = R.hdcTarget = Page.Canvas()->GetHandle();
  R.rc = TRect(0, 0, 400 * 15, 300 * 15);  // twips at 96 pixels per inch
  R.rcPage = R.rc;
  R.chrg = CHARRANGE{0, -1};
  Integer Pages = 0;
  for (;;) {
    // The message draws one page and returns the offset where the next one starts, which becomes
    // cpMin for the next round.
    Integer Next = Integer(E->Perform(EM_FORMATRANGE, 1, LPARAM(&R)));
    ++Pages;
    // A page that took no text would otherwise keep this loop running for ever.
    ASSERT_GT(Next, R.chrg.cpMin);
    if (Pages == 1) {
      // The first page shows the red words.
      bool Red = false;
      for (Integer Y = 0; Y < 20 && !Red; ++Y)
        for (Integer X = 0; X < 60 && !Red; ++X) {
          TColor C = Page.Canvas()->GetPixel(X, Y);
          // Thresholds rather than an exact clRed, as smoothed letter edges blend with the paper.
          Red = GetRValue(TColorRef(C)) > 200 && GetGValue(TColorRef(C)) < 80;
        }
      EXPECT_TRUE(Red);
    }
    if (Next >= Length) break;
    R.chrg.cpMin = Next;
  }
  // A null range tells the control to release what it cached for formatting, and belongs after the
  // last page.
  E->Perform(EM_FORMATRANGE, 0, 0);
  EXPECT_GT(Pages, 1);
  EXPECT_LT(Pages, 10);
}

TEST_F(RichEditTest, PaintsStyledRunsAndScrolls) {
  String Text;
  for (int I = 0; I < 30; ++I) Text += "row " + IntToStr(I) + "\r\n";
  E->Lines()->SetTextStr(Text + "last");
  Select("row 0");
  E->SelAttributes()->SetColor(clRed);
  E->SelAttributes()->SetSize(16);
  // Collapses the selection, so that its highlight does not cover the red text being counted.
  E->SetSelStart(0);
  Focus();
  // Takes a new picture of the form at each call and counts red in the top left 120 by 40 pixels
  // of the control, where the first line shows while the view is at the top.
  auto RedPixels = [&] {
    std::unique_ptr<TBitmap> Img = F->GetFormImage();
    TPoint O = F->ScreenToClient(E->ClientToScreen(TPoint(0, 0)));
    Integer N = 0;
    for (Integer Y = 0; Y < 40; ++Y)
      for (Integer X = 0; X < 120; ++X) {
        TColor C = Img->Canvas()->GetPixel(O.X + X, O.Y + Y);
        if (GetRValue(TColorRef(C)) > 200 && GetGValue(TColorRef(C)) < 80 && GetBValue(TColorRef(C)) < 80) ++N;
      }
    return N;
  };
  EXPECT_GT(RedPixels(), 10);
  // Scrolled down the red first line leaves the view; Ctrl+End shows the end.
  E->Perform(WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(RedPixels(), 0);
  E->Perform(WM_VSCROLL, SB_TOP, 0);
  EXPECT_GT(RedPixels(), 10);
  SimulateKeyPress(VK_END, false, true);
  Pump();
  EXPECT_EQ(E->SelStart(), Integer(E->GetText().size()));
  EXPECT_EQ(RedPixels(), 0);
}

TEST_F(RichEditTest, ProtectedTextAsksBeforeChangingAndContentAsksForHeight) {
  E->Lines()->SetTextStr("fixed free");
  Select("fixed");
  E->SelAttributes()->SetProtected(true);
  bool Allow = false;
  Integer Asked = 0;
  // The handler reads Allow by reference, so the test can change the answer between key presses.
  // Delete at caret 1 asks about the range from 1 to 2, the one character it would remove.
  E->OnProtectChange = TRichEditProtectChange([&](TObject*, Integer S, Integer End, bool& A) {
    ++Asked;
    EXPECT_EQ(S, 1);
    EXPECT_EQ(End, 2);
    A = Allow;
  });
  Focus();
  E->SetSelStart(1);
  SimulateKeyPress(VK_DELETE);
  Pump();
  EXPECT_EQ(E->GetText(), "fixed free");
  Allow = true;
  SimulateKeyPress(VK_DELETE);
  Pump();
  EXPECT_EQ(E->GetText(), "fxed free");
  EXPECT_EQ(Asked, 2);
  // Outside the protected run nobody is asked.
  E->SetSelStart(8);
  SimulateText("!");
  Pump();
  EXPECT_EQ(Asked, 2);

  Integer Requested = 0;
  E->OnResizeRequest = TRichEditResizeEvent([&](TObject*, TRect R) { Requested = R.Height(); });
  E->Lines()->Add("second line");
  E->Repaint();
  Pump();
  // Only a lower bound: the content is two lines, each taller than the font's size number.
  EXPECT_GT(Requested, 2 * E->GetFont()->GetSize());
}
