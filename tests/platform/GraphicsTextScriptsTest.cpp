// Text in scripts the chosen font lacks, joined and right-to-left scripts,
// and clusters: fallback fonts draw what the font does not hold, Arabic
// joins, Hebrew runs right to left, and neither DrawText's ellipsis nor an
// edit's caret splits a cluster.
#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "Graphics.h"
#include "vcl/Grids.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace ctltest;

namespace {

constexpr Integer ScriptW = 160, ScriptH = 60;

// Text drawn at X,Y (or pieces of it one after another from X) in a font on
// white paper.
struct TScriptPaper {
  TBitmap B{ScriptW, ScriptH};
  TCanvas* C = B.Canvas();
  explicit TScriptPaper(const String& Face = "Tahoma", Integer Size = 14) {
    C->Brush()->SetColor(clWhite);
    C->FillRect(TRect(0, 0, ScriptW, ScriptH));
    C->Brush()->SetStyle(bsClear);
    C->Font()->SetName(Face);
    C->Font()->SetSize(Size);
  }
  std::vector<uint32_t> Pixels() {
    TPixmap P = B.Pixels();
    return std::vector<uint32_t>(P.Bits, P.Bits + size_t(P.Width) * P.Height);
  }
};

std::vector<uint32_t> ScriptDrawn(const String& Text, const String& Face = "Tahoma") {
  TScriptPaper P(Face);
  P.C->TextOut(4, 4, Text);
  return P.Pixels();
}

// The inked part of a drawing: its size and pixels, wherever it lies.
struct TScriptInk {
  Integer W = 0, H = 0;
  std::vector<uint32_t> Px;
  bool operator==(const TScriptInk&) const = default;
};

TScriptInk ScriptInkOf(const std::vector<uint32_t>& Px) {
  Integer X1 = ScriptW, Y1 = ScriptH, X2 = -1, Y2 = -1;
  for (Integer Y = 0; Y < ScriptH; ++Y)
    for (Integer X = 0; X < ScriptW; ++X)
      if ((Px[size_t(Y * ScriptW + X)] & 0xFFFFFF) != 0xFFFFFF)
        X1 = std::min(X1, X), Y1 = std::min(Y1, Y), X2 = std::max(X2, X), Y2 = std::max(Y2, Y);
  TScriptInk I;
  if (X2 < 0) return I;
  I.W = X2 - X1 + 1;
  I.H = Y2 - Y1 + 1;
  for (Integer Y = Y1; Y <= Y2; ++Y)
    for (Integer X = X1; X <= X2; ++X) I.Px.push_back(Px[size_t(Y * ScriptW + X)]);
  return I;
}

// A character no font holds: the chosen font's missing-glyph box.
const String ScriptBox = "\xCD\xB8";  // U+0378, unassigned

}  // namespace

// Each script's first letter and an emoji: inked, and not the box the
// chosen font shows for a character it lacks.
TEST(TextScripts, LettersTheFontLacksComeFromFallbackFontsNotBoxes) {
  const TScriptInk Box = ScriptInkOf(ScriptDrawn(ScriptBox));
  ASSERT_GT(Box.W, 0);
  const char* Words[] = {"日本語", "한국어", "中文", "العربية", "עברית", "हिन्दी", "\xF0\x9F\x98\x80\xF0\x9F\x91\x8D"};
  for (const char* Word : Words) {
    SCOPED_TRACE(Word);
    const String W = Word;
    size_t Len = (Byte(W[0]) >> 4) == 0xF ? 4 : (Byte(W[0]) >> 5) == 6 ? 2 : 3;
    const TScriptInk First = ScriptInkOf(ScriptDrawn(W.substr(0, Len)));
    EXPECT_GT(First.W, 0);
    EXPECT_FALSE(First == Box);
    // The whole word is inked and wider than its first letter.
    TScriptPaper P;
    EXPECT_GT(P.C->TextWidth(W), P.C->TextWidth(W.substr(0, Len)));
  }
}

// A fallback glyph is the one the font holding it shows at the same size.
TEST(TextScripts, FallbackGlyphsMatchTheirOwnFontAtTheSameSize) {
  for (const char* Text : {"日本", "中文"}) {
    SCOPED_TRACE(Text);
    EXPECT_EQ(ScriptInkOf(ScriptDrawn(Text)), ScriptInkOf(ScriptDrawn(Text, "Droid Sans Fallback")));
    TScriptPaper Mixed, Own("Droid Sans Fallback");
    EXPECT_EQ(Mixed.C->TextWidth(Text), Own.C->TextWidth(Text));
  }
}

// Arabic letters take their joined forms: three behs in a row are
// narrower than three standing alone, and differ from them on the paper.
TEST(TextScripts, ArabicLettersJoin) {
  TScriptPaper P;
  const String Beh = "\xD8\xA8";
  const Integer One = P.C->TextWidth(Beh), Three = P.C->TextWidth(Beh + Beh + Beh);
  ASSERT_GT(One, 0);
  EXPECT_LT(Three, 3 * One);
  // Lam and alef make one ligature, narrower than the two apart.
  EXPECT_LT(P.C->TextWidth("\xD9\x84\xD8\xA7"), P.C->TextWidth("\xD9\x84") + P.C->TextWidth("\xD8\xA7"));
}

// Right-to-left text runs from the right: "אבג" shows gimel, bet, alef
// from the left, as those letters drawn one after another. Latin and
// numbers stay left to right; the first strong letter sets the line's
// direction.
TEST(TextScripts, HebrewRunsRightToLeftAmongLatin) {
  const String Alef = "\xD7\x90", Bet = "\xD7\x91", Gimel = "\xD7\x92";
  ASSERT_FALSE(ScriptInkOf(ScriptDrawn(Alef)) == ScriptInkOf(ScriptDrawn(Bet)));
  struct TCase {
    String Text;
    std::vector<String> Shown;  // left to right
  } Cases[] = {
      {Alef + Bet + Gimel, {Gimel, Bet, Alef}},
      {"ab " + Alef + Bet, {"ab ", Bet, Alef}},
      {Alef + Bet + " 12", {"12 ", Bet, Alef}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Text);
    TScriptPaper Whole, Pieces;
    Whole.C->TextOut(4, 4, Case.Text);
    Integer X = 4;
    for (const String& S : Case.Shown) {
      Pieces.C->TextOut(X, 4, S);
      X += Pieces.C->TextWidth(S);
    }
    EXPECT_EQ(Whole.Pixels(), Pieces.Pixels());
    EXPECT_EQ(Whole.C->TextWidth(Case.Text), X - 4);
  }
}

// An ellipsis keeps whole clusters: a Devanagari vowel sign stays with its
// consonant at every width.
TEST(TextScripts, EllipsisCutsOnlyBetweenClusters) {
  TScriptPaper P("Tahoma", 10);
  const String Ki = "\xE0\xA4\x95\xE0\xA4\xBF";  // ka with the vowel sign i
  String Text;
  for (int I = 0; I < 20; ++I) Text += Ki;
  const Integer Full = P.C->TextWidth(Text);
  for (Integer W = 1; W < Full; ++W) {
    String S = Text;
    TRect R(0, 0, W, 40);
    P.C->DC()->DrawText(S, R, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING | DT_NOPREFIX);
    ASSERT_GE(S.size(), 3u) << W;
    ASSERT_EQ(S.substr(S.size() - 3), "...") << W;
    EXPECT_EQ((S.size() - 3) % Ki.size(), 0u) << "cut inside a cluster at width " << W << ": " << S;
  }
}

class TextScriptsEditTest : public ControlsFixture {};

// The caret steps over whole clusters with the arrow keys, and Delete
// removes one whole, in a single-line and a multi-line edit.
TEST_F(TextScriptsEditTest, CaretAndDeleteMoveByClusters) {
  struct TCase {
    String Text;
    std::vector<Integer> Stops;  // byte offsets the Right key reaches
  } Cases[] = {
      {"e\xCC\x81x", {3, 4}},                                             // e with an acute, x
      {"\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\xA8\xE0\xA5\x8D\xE0\xA4\xA6", {6, 15}},  // हि न्द
      {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD" "a", {8, 9}},                   // thumbs up, skin tone, a
  };
  for (bool Multi : {false, true}) {
    for (const TCase& Case : Cases) {
      SCOPED_TRACE(Case.Text + (Multi ? " memo" : " edit"));
      auto Form = std::unique_ptr<TForm>(CreateNewForm<TForm>(nullptr));
      Form->SetBounds(50, 50, 300, 160);
      TCustomEdit* E = Multi ? static_cast<TCustomEdit*>(new TMemo(Form.get())) : new TEdit(Form.get());
      E->SetParent(Form.get());
      E->SetBounds(5, 5, 200, 60);
      E->SetText(Case.Text);
      Form->Show();
      E->SetFocus();
      Pump();
      SimulateKeyPress(VK_HOME);
      Pump();
      ASSERT_EQ(E->GetSelStart(), 0);
      for (Integer Stop : Case.Stops) {
        SimulateKeyPress(VK_RIGHT);
        Pump();
        EXPECT_EQ(E->GetSelStart(), Stop);
      }
      SimulateKeyPress(VK_LEFT);
      Pump();
      EXPECT_EQ(E->GetSelStart(), Case.Stops[Case.Stops.size() - 2]);
      SimulateKeyPress(VK_HOME);
      SimulateKeyPress(VK_DELETE);
      Pump();
      EXPECT_EQ(E->GetText(), Case.Text.substr(size_t(Case.Stops[0])));
    }
  }
}

// In right-to-left text the arrow keys move the caret on the screen (Left
// goes on through the text), a click lands on the cluster boundary under
// it, and a selection is painted over the clusters it holds.
TEST_F(TextScriptsEditTest, RightToLeftTextFollowsTheScreen) {
  const String Hebrew = "\xD7\x90\xD7\x91\xD7\x92";  // alef bet gimel
  for (bool Multi : {false, true}) {
    SCOPED_TRACE(Multi ? "memo" : "edit");
    auto Form = std::unique_ptr<TForm>(CreateNewForm<TForm>(nullptr));
    Form->SetBounds(50, 50, 300, 160);
    TCustomEdit* E = Multi ? static_cast<TCustomEdit*>(new TMemo(Form.get())) : new TEdit(Form.get());
    E->SetParent(Form.get());
    E->SetBounds(5, 5, 200, 60);
    E->GetFont()->SetSize(16);
    E->SetText(Hebrew);
    Form->Show();
    E->SetFocus();
    Pump();
    SimulateKeyPress(VK_HOME);
    for (Integer Want : {2, 4, 6, 6}) {
      SimulateKeyPress(VK_LEFT);
      Pump();
      EXPECT_EQ(E->GetSelStart(), Want);
    }
    SimulateKeyPress(VK_RIGHT);
    Pump();
    EXPECT_EQ(E->GetSelStart(), 4);

    // Clicks: the left end of the text is its logical end.
    TBitmap B(1, 1);
    B.Canvas()->SetFont(E->GetFont());
    const Integer Width = B.Canvas()->TextWidth(Hebrew);
    TBitmap Shot(200, 60);
    E->PaintTo(Shot.Canvas(), 0, 0);
    Integer Left = 200, Right = -1;  // the text's ink
    for (Integer Y = 0; Y < 60; ++Y)
      for (Integer X = 3; X < 197; ++X)
        if (Shot.Canvas()->GetPixel(X, Y) == clBlack) Left = std::min(Left, X), Right = std::max(Right, X);
    ASSERT_LT(Left, Right);
    SimulateClick(At(E, Left, 15));
    Pump();
    EXPECT_EQ(E->GetSelStart(), 6);
    SimulateClick(At(E, Left + Width - 1, 15));
    Pump();
    EXPECT_EQ(E->GetSelStart(), 0);

    // Alef alone selected: the highlight lies over the right end.
    SimulateKeyPress(VK_HOME);
    SimulateKeyPress(VK_LEFT, true);
    Pump();
    ASSERT_EQ(E->GetSelLength(), 2);
    E->PaintTo(Shot.Canvas(), 0, 0);
    const TColor High = ColorToRGB(clHighlight);
    Integer HL = 200, HR = -1;
    for (Integer Y = 0; Y < 60; ++Y)
      for (Integer X = 0; X < 200; ++X)
        if (Shot.Canvas()->GetPixel(X, Y) == High) HL = std::min(HL, X), HR = std::max(HR, X);
    ASSERT_LE(HL, HR);
    EXPECT_GT(HL, Left + Width / 3);
    EXPECT_GE(HR, Left + Width - 3);
  }
}

// A label, an edit and a grid cell show the scripts in their own glyphs:
// each control's picture differs from the one it shows for as many
// characters no font holds.
TEST_F(TextScriptsEditTest, ControlsShowTheScriptsNotBoxes) {
  const String Text = "日本語 한국어 العربية";
  // One box for each character, the spaces kept.
  String Boxes;
  for (size_t I = 0; I < Text.size(); ++I)
    if (Text[I] == ' ')
      Boxes += ' ';
    else if ((Byte(Text[I]) & 0xC0) != 0x80)
      Boxes += ScriptBox;
  auto Shot = [&](const String& S) {
    auto Form = std::unique_ptr<TForm>(CreateNewForm<TForm>(nullptr));
    Form->SetBounds(50, 50, 400, 300);
    auto* L = new TLabel(Form.get());
    L->SetParent(Form.get());
    L->SetBounds(5, 5, 300, 20);
    L->SetCaption(S);
    auto* E = new TEdit(Form.get());
    E->SetParent(Form.get());
    E->SetBounds(5, 40, 300, 24);
    E->SetText(S);
    auto* G = new TStringGrid(Form.get());
    G->SetParent(Form.get());
    G->SetBounds(5, 80, 380, 150);
    G->SetDefaultColWidth(300);
    G->SetCells(1, 1, S);
    Form->Show();
    Pump();
    std::unique_ptr<TBitmap> B = Form->GetFormImage();
    // The three controls' areas, top to bottom.
    std::vector<std::vector<TColor>> Parts(3);
    const TRect Areas[] = {TRect(5, 5, 305, 25), TRect(5, 40, 305, 64), TRect(5, 80, 385, 230)};
    for (int K = 0; K < 3; ++K)
      for (Integer Y = Areas[K].Top; Y < Areas[K].Bottom; ++Y)
        for (Integer X = Areas[K].Left; X < Areas[K].Right; ++X) Parts[size_t(K)].push_back(B->Canvas()->GetPixel(X, Y));
    return Parts;
  };
  const auto Real = Shot(Text), Box = Shot(Boxes);
  const char* Names[] = {"label", "edit", "grid cell"};
  for (int K = 0; K < 3; ++K) EXPECT_NE(Real[size_t(K)], Box[size_t(K)]) << Names[K];
}

// Texts made of odd parts measure, draw, break and shorten without harm:
// marks and joiners with nothing before them, bytes that are not UTF-8
// among Hebrew, control characters among Arabic, a long Arabic line.
TEST(TextScripts, OddTextsMeasureDrawBreakAndShorten) {
  String LongArabic;
  for (int I = 0; I < 3000; ++I) LongArabic += I % 7 == 6 ? " " : "\xD8\xB9";
  const String Texts[] = {"\xCC\x81\xCC\x81",     "\xE2\x80\x8D",  "\xFF\xD7\x90\xD7" "b\xD7\x91\x80",
                          "a\t\xD8\xA8\r\n\xD8\xA8", "\xE2\x80\x8F", LongArabic};
  for (const String& Text : Texts) {
    SCOPED_TRACE(Text.substr(0, 12));
    TScriptPaper P;
    EXPECT_GE(P.C->TextWidth(Text), 0);
    P.C->TextOut(4, 4, Text);
    for (Integer W : {1, 30, 150}) {
      String S = Text;
      TRect R(0, 0, W, ScriptH);
      P.C->DC()->DrawText(S, R, DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
      S = Text;
      R = TRect(0, 0, W, ScriptH);
      P.C->DC()->DrawText(S, R, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING | DT_NOPREFIX);
      if (P.C->TextWidth(Text) > W) {
        EXPECT_EQ(S.substr(S.size() - 3), "...");
      }
    }
  }
}

// A right-to-left override shows the Latin letters after it in reverse.
TEST(TextScripts, DirectionOverridesAreObeyed) {
  TScriptPaper Whole, Pieces;
  Whole.C->TextOut(4, 4, "\xE2\x80\xAE" "abc");
  Integer X = 4;
  for (const char* S : {"c", "b", "a"}) {
    Pieces.C->TextOut(X, 4, S);
    X += Pieces.C->TextWidth(S);
  }
  EXPECT_EQ(ScriptInkOf(Whole.Pixels()), ScriptInkOf(Pieces.Pixels()));
}
