// Texts measured and drawn on a thread that has long since shaped many
// others: each still measures, places its caret and draws as on a thread
// that shaped nothing before it. And a thread that measures a single text
// keeps little memory for it.
#include <gtest/gtest.h>

#include <thread>

#include "Graphics.h"
#include "Graphics.shaping.h"

#if defined(__SANITIZE_ADDRESS__)
#define REVIEW_RUNS_ALLOC_STATS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define REVIEW_RUNS_ALLOC_STATS 1
#endif
#endif
#ifdef REVIEW_RUNS_ALLOC_STATS
// The address sanitizer's count of the bytes allocated and not yet freed.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace vcl;

namespace {

struct TReuseProbe {
  const char* Name;
  String Text;
  Integer Size;
  TFontStyles Style;
};

std::vector<TReuseProbe> ReuseProbes() {
  String Long512(512, 'm'), Long513(513, 'm');
  Long512[500] = 'i';
  Long513[500] = 'i';
  return {
      {"empty", "", 9, {}},
      {"plain", "Wide Text", 9, {}},
      {"plain bold", "Wide Text", 9, {fsBold}},
      {"plain italic", "Wide Text", 9, {fsItalic}},
      {"plain underlined", "Wide Text", 9, {fsUnderline}},
      {"plain large", "Wide Text", 20, {}},
      {"512 bytes", Long512, 9, {}},
      {"513 bytes", Long513, 9, {}},
      {"not UTF-8", "ab\xff\xfe" "cd\xc3", 9, {}},
      {"combining marks", "e\xcc\x81" "e\xcc\x88 cafe\xcc\x81", 9, {}},
      {"Hebrew and Latin", "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d abc", 9, {}},
      {"Arabic", "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7", 12, {}},
      {"emoji", "\xf0\x9f\x98\x80 ok \xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd", 12, {}},
  };
}

struct TReuseSeen {
  Integer Width = 0;
  std::vector<Integer> Carets;
  std::vector<std::pair<Integer, Integer>> Spans;
  std::vector<uint32_t> Pixels;
  bool operator==(const TReuseSeen&) const = default;
};

TReuseSeen SeeProbe(const TReuseProbe& P) {
  TReuseSeen S;
  TBitmap B(900, 40);
  TCanvas* C = B.Canvas();
  C->Brush()->SetColor(clWhite);
  C->FillRect(TRect(0, 0, 900, 40));
  C->Font()->SetSize(P.Size);
  C->Font()->SetStyle(P.Style);
  S.Width = C->TextWidth(P.Text);
  const TFontData D = C->Font()->Data();
  // Every caret place of a short text; a few of a long one.
  const size_t Step = P.Text.size() > 64 ? 97 : 1;
  for (size_t O = 0, K = 0; O <= P.Text.size(); O = text::NextClusterStart(P.Text, O), ++K) {
    if (K % Step == 0 || O == P.Text.size()) S.Carets.push_back(text::CaretX(D, P.Text, O));
    if (O >= P.Text.size()) break;
  }
  S.Spans = text::SelectionSpans(D, P.Text, 1, P.Text.size());
  C->Brush()->SetStyle(bsClear);
  C->TextOut(2, 2, P.Text);
  TPixmap Px = B.Pixels();
  S.Pixels.assign(Px.Bits, Px.Bits + size_t(Px.Width) * Px.Height);
  return S;
}

// Texts in many lengths and letters, more than a thread keeps shaped.
String ReuseFiller(int N) {
  static const char Letters[] = "iWmlaoT.r_";
  String S = N % 7 == 3 ? "\xd7\x90 " : "f ";
  for (int K = N; K > 0; K /= 10) S += Letters[K % 10];
  return S;
}

TEST(ReviewShapedRunReuse, TextsMeasureAndDrawAlikeAfterMuchElseWasShaped) {
  const std::vector<TReuseProbe> Probes = ReuseProbes();
  std::vector<TReuseSeen> Fresh;
  std::thread([&] {
    for (const TReuseProbe& P : Probes) Fresh.push_back(SeeProbe(P));
  }).join();
  // The probes are seen again once the slots they lay in have been given
  // to other texts, then while they lie in the older half of what is kept
  // (they move back), then just after they were seen.
  std::vector<TReuseSeen> Later[3];
  std::thread([&] {
    TBitmap B(10, 10);
    TCanvas* C = B.Canvas();
    int N = 0;
    auto Fill = [&](int Count) {
      for (int I = 0; I < Count; ++I) {
        C->Font()->SetSize(I % 2 ? 9 : 12);
        C->Font()->SetStyle(I % 3 ? TFontStyles{} : TFontStyles{fsBold});
        C->TextWidth(ReuseFiller(N++));
      }
    };
    for (const TReuseProbe& P : Probes) SeeProbe(P);
    Fill(9000);
    for (const TReuseProbe& P : Probes) Later[0].push_back(SeeProbe(P));
    Fill(4096);
    for (const TReuseProbe& P : Probes) Later[1].push_back(SeeProbe(P));
    for (const TReuseProbe& P : Probes) {
      Fill(1);
      Later[2].push_back(SeeProbe(P));
    }
  }).join();
  for (size_t I = 0; I < Probes.size(); ++I) {
    SCOPED_TRACE(Probes[I].Name);
    for (const auto& L : Later) EXPECT_TRUE(L[I] == Fresh[I]);
  }
  // The probes are told apart: styles, sizes and the 513th byte show.
  EXPECT_NE(Fresh[1].Width, Fresh[2].Width);
  EXPECT_NE(Fresh[1].Width, Fresh[5].Width);
  EXPECT_NE(Fresh[1].Pixels, Fresh[3].Pixels);
  EXPECT_NE(Fresh[1].Pixels, Fresh[4].Pixels);
  EXPECT_NE(Fresh[6].Width, Fresh[7].Width);
}

TEST(ReviewShapedRunReuse, AThreadMeasuringOneTextKeepsLittleForIt) {
#ifndef REVIEW_RUNS_ALLOC_STATS
  GTEST_SKIP() << "needs the address sanitizer's allocation counts";
#else
  {
    // The font and its glyphs are set up once for all threads.
    TBitmap B(10, 10);
    B.Canvas()->Font()->SetSize(11);
    B.Canvas()->TextWidth("one text");
  }
  size_t Before = 0, After = 0;
  std::thread([&] {
    TBitmap B(10, 10);
    TCanvas* C = B.Canvas();
    C->Font()->SetSize(11);
    Before = __sanitizer_get_current_allocated_bytes();
    C->TextWidth("one text");
    After = __sanitizer_get_current_allocated_bytes();
  }).join();
  EXPECT_LT(After, Before + 32 * 1024) << "grew by " << (After - Before);
#endif
}

// Long texts shaped once and then many short ones: what the long ones
// needed is given back once their places are taken by the short ones.
TEST(ReviewShapedRunReuse, ShortTextsAfterLongOnesKeepWhatShortOnesNeed) {
#ifndef REVIEW_RUNS_ALLOC_STATS
  GTEST_SKIP() << "needs the address sanitizer's allocation counts";
#else
  auto Kept = [](bool LongFirst) {
    size_t Before = 0, After = 0;
    std::thread([&] {
      TBitmap B(10, 10);
      TCanvas* C = B.Canvas();
      C->TextWidth("warm");
      Before = __sanitizer_get_current_allocated_bytes();
      if (LongFirst)
        for (int I = 0; I < 1500; ++I) C->TextWidth(String(480, 'a' + I % 26) + IntToStr(I));
      for (int I = 0; I < 9000; ++I) C->TextWidth(ReuseFiller(I));
      After = __sanitizer_get_current_allocated_bytes();
    }).join();
    return After - Before;
  };
  const size_t ShortOnly = Kept(false), LongFirst = Kept(true);
  EXPECT_LT(LongFirst, ShortOnly + 2 * 1024 * 1024) << ShortOnly << " after short texts alone";
#endif
}

}  // namespace
