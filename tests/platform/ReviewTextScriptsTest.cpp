// Text in many scripts through the canvas and the edit controls: lines of
// ideographs, the fonts ideographs come from, right-to-left reading, bytes
// that are not UTF-8 under the caret, Backspace over emoji, threads.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "ControlsTestSupport.h"
#include "Graphics.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace ctltest;

namespace {

// Each script the tests show, and an emoji.
const String RvAll = "日本語 한국어 中文 العربية עברית हिन्दी \xF0\x9F\x98\x80";

class ReviewTextScriptsTest : public ControlsFixture {};

}  // namespace

// Shaped text (fallback fonts, joined and right-to-left scripts, marks) drawn
// and broken into lines on three threads at once, each on its own bitmap,
// in sizes and styles no text used before (the fonts, their fallbacks and
// shapes are made while the threads race), gives the pictures one thread
// alone gives afterwards.
TEST(ReviewTextScripts, ShapedTextFromThreeThreadsAtOnceDrawsAsFromOne) {
  const String Texts[] = {RvAll, "abc العربية def", "עברית 123", "हिन्दी क्षत्रिय", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD e\xCC\x81"};
  auto Draw = [&](TBitmap& B, int K) {
    TCanvas* C = B.Canvas();
    C->Brush()->SetColor(clWhite);
    C->FillRect(TRect(0, 0, 300, 60));
    C->Font()->SetSize(23 + K % 7);
    C->Font()->SetStyle(K % 2 ? TFontStyles{fsBold, fsItalic} : TFontStyles{fsItalic});
    C->TextOut(2, 2, Texts[K % 5] + std::to_string(K % 3));
    String S = Texts[(K + 1) % 5];
    TRect R(0, 20, 80, 60);
    C->DC()->DrawText(S, R, DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS);
    TPixmap P = B.Pixels();
    return std::vector<uint32_t>(P.Bits, P.Bits + size_t(P.Width) * P.Height);
  };
  constexpr int Kinds = 35, Rounds = 120;
  std::vector<std::vector<uint32_t>> Got[3];
  auto Run = [&](int T) {
    TBitmap B(300, 60);
    for (int R = 0; R < Rounds; ++R) Got[T].push_back(Draw(B, (R * 7 + T * 3) % Kinds));
  };
  std::thread A(Run, 0), Bt(Run, 1), Ct(Run, 2);
  A.join();
  Bt.join();
  Ct.join();
  std::vector<std::vector<uint32_t>> Want;
  TBitmap B(300, 60);
  for (int K = 0; K < Kinds; ++K) Want.push_back(Draw(B, K));
  int Bad = 0;
  for (int T = 0; T < 3; ++T)
    for (int R = 0; R < Rounds; ++R) Bad += Got[T][size_t(R)] != Want[size_t((R * 7 + T * 3) % Kinds)];
  EXPECT_EQ(Bad, 0);
}

// Japanese text has no spaces: DrawText's word breaking cuts it between its
// characters, never putting a stop at a line's start, and a long run of
// ideographs is broken in time proportional to its length.
TEST(ReviewTextScripts, IdeographsBreakBetweenCharactersButNotBeforeAStop) {
  TBitmap Whole(200, 80), ByHand(200, 80);
  for (TBitmap* B : {&Whole, &ByHand}) {
    B->Canvas()->Brush()->SetColor(clWhite);
    B->Canvas()->FillRect(TRect(0, 0, 200, 80));
    B->Canvas()->Brush()->SetStyle(bsClear);
    B->Canvas()->Font()->SetSize(12);
  }
  TCanvas* C = Whole.Canvas();
  const Integer W = C->TextWidth("あいうえお");
  const Integer LH = C->TextHeight("あ");
  String S = "あいうえお。かきくけこさ";
  TRect R(0, 0, W, 80);
  C->DC()->DrawText(S, R, DT_WORDBREAK | DT_NOPREFIX);
  // The stop goes with the character before it to the second line.
  Integer Y = 0;
  for (const char* Line : {"あいうえ", "お。かきく", "けこさ"}) {
    ByHand.Canvas()->TextOut(0, Y, Line);
    Y += LH;
  }
  TPixmap A = Whole.Pixels(), B = ByHand.Pixels();
  EXPECT_TRUE(std::equal(A.Bits, A.Bits + 200 * 80, B.Bits));

  // Among Latin words, and a 20,000-character run, with and without
  // edit-control breaking: every line fits, so the run takes many lines
  // (the cost against a shorter run: bench/TextScriptsBench.cpp).
  for (Cardinal Extra : {Cardinal(0), Cardinal(DT_EDITCONTROL)}) {
    String Mixed = "Tokyo 東京都千代田区丸の内一丁目";
    TRect M(0, 0, W, 0);
    C->DC()->DrawText(Mixed, M, DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX | Extra);
    EXPECT_LE(M.Width(), W);
    EXPECT_GE(M.Height(), 3 * LH);
    String Long;
    for (int I = 0; I < 20000; ++I) Long += "字";
    TRect L(0, 0, 10 * C->TextWidth("字"), 0);
    C->DC()->DrawText(Long, L, DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX | Extra);
    EXPECT_EQ(L.Height(), 2000 * LH);
  }
}

namespace {

// The ink of Text drawn in a font, cut to its bounding box.
std::vector<uint32_t> RvInk(const String& Face, TFontStyles Style, const String& Text) {
  TBitmap B(120, 50);
  TCanvas* C = B.Canvas();
  C->Brush()->SetColor(clWhite);
  C->FillRect(TRect(0, 0, 120, 50));
  C->Brush()->SetStyle(bsClear);
  C->Font()->SetName(Face);
  C->Font()->SetSize(20);
  C->Font()->SetStyle(Style);
  C->TextOut(4, 4, Text);
  TPixmap P = B.Pixels();
  Integer X1 = 120, Y1 = 50, X2 = -1, Y2 = -1;
  for (Integer Y = 0; Y < 50; ++Y)
    for (Integer X = 0; X < 120; ++X)
      if ((P.Bits[Y * 120 + X] & 0xFFFFFF) != 0xFFFFFF)
        X1 = std::min(X1, X), Y1 = std::min(Y1, Y), X2 = std::max(X2, X), Y2 = std::max(Y2, Y);
  std::vector<uint32_t> Out{uint32_t(X2 - X1), uint32_t(Y2 - Y1)};
  for (Integer Y = Y1; Y <= Y2; ++Y)
    for (Integer X = X1; X <= X2; ++X) Out.push_back(P.Bits[Y * 120 + X]);
  return Out;
}

}  // namespace

// Bold and regular Japanese come from the font made for ideographs, not
// from a Korean font that draws them as Hangul syllables.
TEST(ReviewTextScripts, IdeographsComeFromAFontMadeForThemInEveryStyle) {
  for (TFontStyles Style : {TFontStyles{}, TFontStyles{fsBold}, TFontStyles{fsItalic}}) {
    SCOPED_TRACE(Style.Contains(fsBold) ? "bold" : Style.Contains(fsItalic) ? "italic" : "regular");
    const auto Shown = RvInk("Tahoma", Style, "日本");
    ASSERT_GT(Shown.size(), 2u);
    EXPECT_NE(Shown, RvInk("Guseul", Style, "日本"));
    EXPECT_EQ(Shown, RvInk("Droid Sans Fallback", Style, "日本"));
  }
}

// Bytes that are not UTF-8 (text read in another encoding) before Hebrew:
// each shows as one replacement mark, and the arrow keys, clicks and the
// selection count it as the one byte it is in the text.
TEST_F(ReviewTextScriptsTest, BytesThatAreNotUtf8KeepTheCaretOnTheText) {
  const String Text = "\xFF\xD7\x90\xD7\x91\xD7\x92";  // a stray byte, alef bet gimel
  for (bool Multi : {false, true}) {
    SCOPED_TRACE(Multi ? "memo" : "edit");
    auto Form = std::unique_ptr<TForm>(CreateNewForm<TForm>(nullptr));
    Form->SetBounds(50, 50, 300, 160);
    TCustomEdit* E = Multi ? static_cast<TCustomEdit*>(new TMemo(Form.get())) : new TEdit(Form.get());
    E->SetParent(Form.get());
    E->SetBounds(5, 5, 200, 60);
    E->GetFont()->SetSize(16);
    E->SetText(Text);
    Form->Show();
    E->SetFocus();
    Pump();
    // Right to left on the screen: the stray byte at the right end.
    SimulateKeyPress(VK_HOME);
    for (Integer Want : {1, 3, 5, 7}) {
      SimulateKeyPress(VK_LEFT);
      Pump();
      EXPECT_EQ(E->GetSelStart(), Want);
    }
    // A click on each letter's right half lands before it in the text.
    TBitmap B(1, 1);
    B.Canvas()->SetFont(E->GetFont());
    TBitmap Shot(200, 60);
    E->PaintTo(Shot.Canvas(), 0, 0);
    Integer Right = -1;
    for (Integer Y = 0; Y < 60; ++Y)
      for (Integer X = 3; X < 197; ++X)
        if (Shot.Canvas()->GetPixel(X, Y) == clBlack) Right = std::max(Right, X);
    ASSERT_GT(Right, 0);
    const Integer Mark = B.Canvas()->TextWidth("\xEF\xBF\xBD");
    const Integer Alef = B.Canvas()->TextWidth("\xD7\x90");
    SimulateClick(At(E, Right - Mark - Alef / 4, 15));
    Pump();
    EXPECT_EQ(E->GetSelStart(), 1);
  }
}

// Right-to-left reading (a control whose bidi mode is right to left): a
// line that begins with Latin words but holds Hebrew is read from the
// right, its closing mark at the left end, the Latin words (and the number
// after them) kept in their order; without it the line reads from
// the left.
TEST_F(ReviewTextScriptsTest, RightToLeftReadingOrdersALineFromTheRight) {
  const String Text = "Windows 10 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D!";
  auto Paper = [](TBitmap& B) {
    B.Canvas()->Brush()->SetColor(clWhite);
    B.Canvas()->FillRect(TRect(0, 0, 300, 30));
    B.Canvas()->Brush()->SetStyle(bsClear);
    B.Canvas()->Font()->SetName("Tahoma");
    B.Canvas()->Font()->SetSize(12);
  };
  auto Pieces = [&](std::initializer_list<const char*> Parts) {
    auto B = std::make_unique<TBitmap>(300, 30);
    Paper(*B);
    Integer X = 2;
    for (const char* P : Parts) {
      B->Canvas()->TextOut(X, 2, P);
      X += B->Canvas()->TextWidth(P);
    }
    return B;
  };
  auto Same = [](TBitmap& A, TBitmap& B) {
    TPixmap P = A.Pixels(), Q = B.Pixels();
    return std::equal(P.Bits, P.Bits + 300 * 30, Q.Bits);
  };
  const auto FromRight = Pieces({"!", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", " ", "Windows", " ", "10"});
  const auto FromLeft = Pieces({"Windows", " ", "10", " ", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "!"});
  for (Cardinal Reading : {Cardinal(0), Cardinal(DT_RTLREADING)}) {
    TBitmap B(300, 30);
    Paper(B);
    String S = Text;
    TRect R(2, 2, 300, 30);
    B.Canvas()->DC()->DrawText(S, R, DT_SINGLELINE | DT_NOPREFIX | Reading);
    EXPECT_TRUE(Same(B, Reading ? *FromRight : *FromLeft)) << Reading;
  }

  // A label in right-to-left mode shows it so, at its right edge.
  auto Form = std::unique_ptr<TForm>(CreateNewForm<TForm>(nullptr));
  Form->SetBounds(50, 50, 320, 100);
  auto* L = new TLabel(Form.get());
  L->SetParent(Form.get());
  L->SetAutoSize(false);
  L->GetFont()->SetName("Tahoma");
  L->GetFont()->SetSize(12);
  L->SetBiDiMode(bdRightToLeft);
  L->SetBounds(0, 0, 300, 30);
  L->SetCaption(Text);
  Form->Show();
  Pump();
  std::unique_ptr<TBitmap> Shot = Form->GetFormImage();
  TBitmap Want(300, 30);
  Paper(Want);
  const Integer W = Want.Canvas()->TextWidth(Text);
  Integer X = 300 - W;
  for (const char* P : {"!", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", " ", "Windows", " ", "10"}) {
    Want.Canvas()->TextOut(X, 0, P);
    X += Want.Canvas()->TextWidth(P);
  }
  // The label's text against the pieces, by their ink's columns.
  auto InkColumns = [](TCanvas* C, TColor Paper) {
    std::vector<bool> Cols(300, false);
    for (Integer X = 0; X < 300; ++X)
      for (Integer Y = 0; Y < 30; ++Y)
        if (C->GetPixel(X, Y) != Paper) Cols[size_t(X)] = true;
    return Cols;
  };
  EXPECT_EQ(InkColumns(Shot->Canvas(), Shot->Canvas()->GetPixel(0, 29)), InkColumns(Want.Canvas(), clWhite));
}

// Saving a metafile measured each character of a text by measuring every
// start of it anew: time grew with the square of the length, and a long
// line of shaped text took minutes (the time is measured in
// bench/ScalingBench.cpp). A long line saves and loads whole.
TEST(ReviewTextScripts, LongLinesSaveToAMetafileAndLoadBack) {
  String Line;
  for (int I = 0; I < 3000; ++I) Line += "\xE5\xAD\x97";
  TMetafile M;
  M.SetWidth(400);
  M.SetHeight(100);
  {
    TMetafileCanvas C(&M, 0);
    C.TextOut(0, 0, Line);
  }
  TMemoryStream S;
  M.SaveToStream(&S);
  EXPECT_GT(S.Size(), 3000);
  S.SetPosition(0);
  TMetafile Back;
  Back.LoadFromStream(&S);
  EXPECT_EQ(Back.GetWidth(), 400);
  EXPECT_EQ(Back.GetHeight(), 100);
}

// A saved text record gives each character its advance in the string's
// order: for Latin text the steps between the widths of its starts, as
// measured on the canvas; for joined and right-to-left text none below zero,
// all adding up to the line's width.
TEST(ReviewTextScripts, MetafileTextRecordsCarryEachCharactersAdvance) {
  struct TCase {
    String Line;
    bool Latin;
  } Cases[] = {
      {"Gr\xC3\xBC\xC3\x9F" "e, Welt! AVA fi \xCE\xB1\xCE\xB2 \xD0\x96", true},
      {"abc \xD7\xA2\xD7\x91\xD7\xA8\xD7\x99\xD7\xAA 123", false},                 // Hebrew inside Latin
      {"\xD7\xA2\xD7\x91\xD7\xA8\xD7\x99\xD7\xAA abc", false},                     // a right-to-left line
      {"\xD8\xA7\xD9\x84\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A\xD8\xA9", false},     // joined Arabic
      {"e\xCC\x81 \xE0\xA4\xB9\xE0\xA4\xBF \xE6\x97\xA5\xE6\x9C\xAC", false},  // marks, a vowel sign, ideographs
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Line);
    TMetafile M;
    M.SetWidth(400);
    M.SetHeight(100);
    Integer Width = 0;
    std::vector<Integer> Starts;  // widths of the Latin line's starts, a character more each
    {
      TMetafileCanvas C(&M, 0);
      C.TextOut(0, 0, Case.Line);
      Width = C.TextWidth(Case.Line);
      if (Case.Latin)
        for (size_t I = 1; I <= Case.Line.size(); ++I)
          if (I == Case.Line.size() || (static_cast<unsigned char>(Case.Line[I]) & 0xC0) != 0x80)
            Starts.push_back(C.TextWidth(Case.Line.substr(0, I)));
    }
    TMemoryStream S;
    M.SaveToStream(&S);
    const auto* D = static_cast<const uint8_t*>(S.Memory());
    auto U32 = [&](size_t At) {
      uint32_t V;
      std::memcpy(&V, D + At, 4);
      return V;
    };
    std::vector<int32_t> Dx;
    for (size_t At = 0; At + 8 <= size_t(S.Size()) && U32(At + 4) >= 8; At += U32(At + 4))
      if (U32(At) == 84) {  // EMR_EXTTEXTOUTW
        for (uint32_t K = 0; K < U32(At + 44); ++K) Dx.push_back(int32_t(U32(At + U32(At + 72) + 4 * K)));
        break;
      }
    ASSERT_FALSE(Dx.empty());
    if (Case.Latin) {
      ASSERT_EQ(Dx.size(), Starts.size());
      for (size_t K = 0; K < Dx.size(); ++K) EXPECT_EQ(Dx[K], Starts[K] - (K ? Starts[K - 1] : 0)) << K;
    }
    Integer Sum = 0;
    for (int32_t V : Dx) {
      EXPECT_GE(V, 0);
      Sum += V;
    }
    EXPECT_NEAR(Sum, Width, 1);
  }
}

// Backspace takes back one character of a letter with marks (the vowel
// sign of a Devanagari syllable, an accent), but a whole emoji sequence,
// which would otherwise leave half a picture or an invisible joiner (a
// flag is two letters: the last flag goes).
TEST_F(ReviewTextScriptsTest, BackspaceTakesBackAWholeEmojiSequence) {
  struct TCase {
    String Typed, Left;
  } Cases[] = {
      {"a\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "a"},                                        // thumbs up, skin tone
      {"a\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", "a"},  // a family
      {"a\xE2\x9D\xA4\xEF\xB8\x8F", "a"},                                                // a red heart
      {"a1\xEF\xB8\x8F\xE2\x83\xA3", "a"},                                               // keycap one
      {"a\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5\xF0\x9F\x87\xBA\xF0\x9F\x87\xB8",
       "a\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5"},                                                // two flags
      {"\xE0\xA4\xB9\xE0\xA4\xBF", "\xE0\xA4\xB9"},                                      // ha, vowel sign i
      {"e\xCC\x81", "e"},                                                                // e, acute
  };
  for (bool Multi : {false, true})
    for (const TCase& Case : Cases) {
      SCOPED_TRACE(Case.Typed + (Multi ? " memo" : " edit"));
      auto Form = std::unique_ptr<TForm>(CreateNewForm<TForm>(nullptr));
      Form->SetBounds(50, 50, 300, 160);
      TCustomEdit* E = Multi ? static_cast<TCustomEdit*>(new TMemo(Form.get())) : new TEdit(Form.get());
      E->SetParent(Form.get());
      E->SetBounds(5, 5, 200, 60);
      Form->Show();
      E->SetFocus();
      Pump();
      for (unsigned char Ch : Case.Typed) E->Perform(WM_CHAR, WPARAM(Ch), 0);
      Pump();
      ASSERT_EQ(E->GetText(), Case.Typed);
      SimulateKeyPress(VK_BACK);
      Pump();
      EXPECT_EQ(E->GetText(), Case.Left);
      EXPECT_EQ(E->GetSelStart(), Integer(Case.Left.size()));
    }
}

// The accelerator of a Hebrew caption is underlined under its letter, the
// first of the word and so at its right end, not where the text before it
// ends on the left.
TEST(ReviewTextScripts, AnAcceleratorInRightToLeftTextIsUnderlinedUnderItsLetter) {
  TBitmap B(200, 40);
  TCanvas* C = B.Canvas();
  C->Brush()->SetColor(clWhite);
  C->FillRect(TRect(0, 0, 200, 40));
  C->Brush()->SetStyle(bsClear);
  C->Font()->SetName("Tahoma");
  C->Font()->SetSize(16);
  const String Word = "\xD7\x91\xD7\x99\xD7\xAA";  // bet yod tav: no letter below the line
  const Integer W = C->TextWidth(Word), Bet = C->TextWidth("\xD7\x91");
  String S = "&" + Word;
  TRect R(10, 5, 190, 40);
  C->DC()->DrawText(S, R, DT_SINGLELINE);
  // The underline: the lowest row of ink.
  Integer Row = -1;
  for (Integer Y = 39; Y >= 0 && Row < 0; --Y)
    for (Integer X = 0; X < 200; ++X)
      if ((C->GetPixel(X, Y) & 0xFFFFFF) != 0xFFFFFF) Row = Y;
  ASSERT_GE(Row, 0);
  Integer L = 200, Rt = -1;
  for (Integer X = 0; X < 200; ++X)
    if ((C->GetPixel(X, Row) & 0xFFFFFF) != 0xFFFFFF) L = std::min(L, X), Rt = std::max(Rt, X);
  EXPECT_GE(L, 10 + W - Bet - 1);
  EXPECT_LE(Rt, 10 + W + 1);
}

// Two flags (four regional indicator letters): the caret stops before,
// between and after them, never inside one, and Delete removes one whole.
TEST_F(ReviewTextScriptsTest, FlagsAreWholeForTheCaretAndDelete) {
  const String Flags = "\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5\xF0\x9F\x87\xBA\xF0\x9F\x87\xB8";  // JP, US
  for (bool Multi : {false, true}) {
    SCOPED_TRACE(Multi ? "memo" : "edit");
    auto Form = std::unique_ptr<TForm>(CreateNewForm<TForm>(nullptr));
    Form->SetBounds(50, 50, 300, 160);
    TCustomEdit* E = Multi ? static_cast<TCustomEdit*>(new TMemo(Form.get())) : new TEdit(Form.get());
    E->SetParent(Form.get());
    E->SetBounds(5, 5, 200, 60);
    E->SetText(Flags);
    Form->Show();
    E->SetFocus();
    Pump();
    SimulateKeyPress(VK_HOME);
    for (Integer Want : {8, 16, 16}) {
      SimulateKeyPress(VK_RIGHT);
      Pump();
      EXPECT_EQ(E->GetSelStart(), Want);
    }
    SimulateKeyPress(VK_LEFT);
    Pump();
    EXPECT_EQ(E->GetSelStart(), 8);
    SimulateKeyPress(VK_DELETE);
    Pump();
    EXPECT_EQ(E->GetText(), Flags.substr(0, 8));
  }
}
