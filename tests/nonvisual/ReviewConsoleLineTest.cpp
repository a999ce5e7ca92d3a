// The output reader building a console line that arrives in pieces: what
// ConsoleOutput holds and what the read handler is given after each piece.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Classes.h"
#include "KxCreateProcess.h"

using namespace kx;

namespace {

struct TFed {
  std::unique_ptr<TKxCreateProcess> P{new TKxCreateProcess(nullptr)};
  TKxReader R{P.get()};
  std::vector<std::pair<String, bool>> Reads;
  TFed() {
    P->SetConsoleOptions({coRedirect});  // ConsoleOutput keeps the lines
    R.OnRead = TKxCPSReadEvent([this](TObject*, const String& S, bool N) { Reads.push_back({S, N}); });
  }
};

TEST(ReviewConsoleLine, PiecesGiveWhatTheWholeTextGives) {
  // Each piece ends a block; carriage returns, backspaces and tabs reach
  // back into text that earlier pieces brought.
  const std::vector<String> Pieces = {
      "progress 10%",  String(300, 'x'),  "\rprogress 20%", "\b\b\b\b55%", "\t|", String(2000, 'y'),
      "\r>",           String("a\0b\a", 4) + "c", "\nnext", " line", "\r\r\bN", "\n",
  };
  TFed Step;
  String SoFar;
  for (size_t I = 0; I < Pieces.size(); ++I) {
    SCOPED_TRACE(I);
    Step.R.ParseBlock(Pieces[I]);
    SoFar += Pieces[I];
    TFed Whole;
    Whole.R.ParseBlock(SoFar);
    EXPECT_EQ(Step.R.GetConsoleOutput()->Text(), Whole.R.GetConsoleOutput()->Text());
    ASSERT_FALSE(Step.Reads.empty());
    EXPECT_EQ(Step.Reads.back().first, Whole.Reads.back().first);
    EXPECT_EQ(Step.R.CurrentLine(), Whole.R.CurrentLine());
  }
  // A line is first reported as a new one, then as growing.
  EXPECT_TRUE(Step.Reads[0].second);
  EXPECT_FALSE(Step.Reads[1].second);
  EXPECT_EQ(Step.R.GetConsoleOutput()->Count(), 3);
  EXPECT_EQ(Step.R.GetConsoleOutput()->Strings(1), "Next line");
}

TEST(ReviewConsoleLine, ConsoleOutputChangedBetweenPiecesGetsTheWholeLine) {
  TFed F;
  F.R.ParseBlock("done\n" + String(100, 'a'));
  F.R.ParseBlock(String(100, 'b'));
  TStringList* Out = F.R.GetConsoleOutput();
  ASSERT_EQ(Out->Count(), 2);
  // The line being built taken away: the next piece puts it over the last
  // line there is, as before.
  Out->Delete(1);
  F.R.ParseBlock("c");
  ASSERT_EQ(Out->Count(), 1);
  EXPECT_EQ(Out->Strings(0), String(100, 'a') + String(100, 'b') + "c");
  // Emptied: the line comes back whole.
  Out->Clear();
  F.R.ParseBlock("d");
  ASSERT_EQ(Out->Count(), 1);
  EXPECT_EQ(Out->Strings(0), String(100, 'a') + String(100, 'b') + "cd");
  F.R.ParseBlock("f");
  // Changed to another length: the next piece sets it whole again.
  Out->Put(0, "short");
  F.R.ParseBlock("\re");
  EXPECT_EQ(Out->Strings(0), "e" + String(99, 'a') + String(100, 'b') + "cdf");
}

TEST(ReviewConsoleLine, WhatAHandlerIsGivenStaysWhileItRuns) {
  TFed F;
  F.R.ParseBlock("start ");
  std::vector<String> Seen;
  bool Fed = false;
  F.R.OnRead = TKxCPSReadEvent([&](TObject*, const String& S, bool) {
    const String Before = S;
    if (!Fed) {
      Fed = true;
      F.R.ParseBlock("\rmore");  // reported within this call
    }
    EXPECT_EQ(S, Before);
    Seen.push_back(S);
  });
  F.R.ParseBlock("then");
  EXPECT_EQ(Seen, (std::vector<String>{"moret then", "start then"}));
  EXPECT_EQ(F.R.CurrentLine(), "moret then");
  EXPECT_EQ(F.R.GetConsoleOutput()->Text(), "moret then\n");
}

}  // namespace
