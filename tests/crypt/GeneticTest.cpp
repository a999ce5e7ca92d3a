// The genetic algorithm: a fixed seed gives a repeatable run that finds the
// known optimum, the selection is proportional to fitness, crossover and
// mutation do what their probabilities say, and misuse raises clearly.
#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <cstring>
#include <memory>
#include <set>

#include "../platform/FormTextSupport.h"
#include "KxGenetic.h"
#include "SysUtils.h"

using namespace vcl;
using namespace kx;

namespace {

// Breeds small populations under a fixed RandSeed and checks the members that come out. GnMember
// copies a member's raw bytes into a string and GnPopulation collects them, so whole generations
// can be compared. Each test sets OnTestMember, which supplies the fitness and in places also
// writes into the member, then calls NewGeneration before NextGeneration, since breeding needs an
// existing population. Probabilities of 0 and 1 make crossover and mutation predictable.
String GnMember(const TKxGenetic& G, Integer I) {
  return String(reinterpret_cast<const char*>(G.GetMember(I)), size_t(G.GetMemberSize()));
}

// A multiset ignores the order of the members but still counts duplicates.
std::multiset<String> GnPopulation(const TKxGenetic& G) {
  std::multiset<String> P;
  for (Integer I = 0; I < G.PopulationCount(); ++I) P.insert(GnMember(G, I));
  return P;
}

// Fitness grows with the square of the set bits of a 4-byte member; all 32
// set gives 255.
Byte GnOnes(TObject*, Integer, Byte* M) {
  int Bits = 0;
  for (int I = 0; I < 4; ++I) Bits += int(std::bitset<8>(M[I]).count());
  // 32 bits give 1024 / 4 = 256, capped to 255, while 31 bits give only 240. A result of 255
  // therefore means that every bit is set.
  return Byte(std::min(255, Bits * Bits / 4));
}

TEST(GeneticTest, AFixedSeedRepeatsAndFindsTheOptimum) {
  // The generation in which a member with all 32 bits set first shows up.
  auto Run = [](std::vector<double>* Averages) {
    TKxGenetic G(nullptr);
    G.SetCount(40);
    G.SetMutationProbability(0.01);
    int Found = -1;
    G.OnTestMember = [&](TObject* Sender, Integer Index, Byte* M) -> Byte {
      Byte F = GnOnes(Sender, Index, M);
      // Only the first hit is kept; -1 stands for not found yet.
      if (F == 255 && Found < 0) Found = G.Generation();
      return F;
    };
    // Seeding right before the first random draw, on a new component each time, is what makes the
    // two runs identical.
    RandSeed = 20261219;
    G.NewGeneration();
    for (int I = 0; I < 300; ++I) {
      G.NextGeneration();
      Averages->push_back(G.GetAverage());
    }
    EXPECT_EQ(G.Generation(), 300);
    EXPECT_EQ(G.PopulationCount(), 40);
    return std::make_pair(Found, GnPopulation(G));
  };
  std::vector<double> A1, A2;
  auto R1 = Run(&A1);
  auto R2 = Run(&A2);
  EXPECT_EQ(R1, R2);
  EXPECT_EQ(A1, A2);
  // At least 1 rules out both a run that never found the optimum (-1) and a lucky member in the
  // random starting population.
  EXPECT_GE(R1.first, 1);
  EXPECT_LT(A1.front() + 40, A1.back());
}

TEST(GeneticTest, CrossoverAndMutationFollowTheirProbabilities) {
  TKxGenetic G(nullptr);
  G.SetCount(12);
  G.SetMemberSize(6);
  Integer Calls = 0;
  G.OnTestMember = [&](TObject*, Integer Index, Byte*) -> Byte {
    // Members are tested in order, 0 to 11 in every generation, so the running call count modulo
    // 12 has to equal the index.
    EXPECT_EQ(Index, Calls % 12);
    ++Calls;
    return Byte(1 + Index);
  };
  RandSeed = 5;
  G.NewGeneration();
  auto Old = GnPopulation(G);
  G.SetCrossoverProbability(0);
  G.SetMutationProbability(0);
  G.NextGeneration();
  // Without crossover and mutation a child is an exact copy of some old member.
  for (Integer I = 0; I < G.PopulationCount(); ++I) EXPECT_TRUE(Old.count(GnMember(G, I))) << I;

  auto Copies = GnPopulation(G);
  G.SetMutationProbability(1);
  G.NextGeneration();
  for (Integer I = 0; I < G.PopulationCount(); ++I) {
    String M = GnMember(G, I);
    // Mutation at probability 1 flips every bit, so flipping them back must give a member of the
    // generation before.
    for (char& C : M) C = char(~C);
    EXPECT_TRUE(Copies.count(M)) << I;
  }
  // Twelve calls for NewGeneration and twelve for each of the two NextGeneration calls.
  EXPECT_EQ(Calls, 36);

  // A child takes bytes 0..c-1 from the first parent, the rest from the second.
  G.SetCrossoverProbability(1);
  G.SetMutationProbability(0);
  Byte P1[6] = {1, 1, 1, 1, 1, 1}, P2[6] = {2, 2, 2, 2, 2, 2};
  std::set<int> Cuts;
  for (int I = 0; I < 200; ++I) {
    auto C = G.Generate(P1, P2, 6);
    // The parents hold nothing but ones and twos, so the number of leading ones is the cut
    // position.
    int Cut = 0;
    while (Cut < 6 && C[size_t(Cut)] == 1) ++Cut;
    for (int K = Cut; K < 6; ++K) EXPECT_EQ(C[size_t(K)], 2);
    Cuts.insert(Cut);
  }
  // For six bytes the cut runs from 0 to 4. A cut of 0 gives the whole second parent, and the last
  // two bytes always come from it.
  EXPECT_EQ(Cuts, (std::set<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(G.Mutate(0x5A), 0x5A);
  G.SetMutationProbability(1);
  // 01011010 with every bit flipped is 10100101, or 0xA5.
  EXPECT_EQ(G.Mutate(0x5A), 0xA5);
}

TEST(GeneticTest, SelectionIsProportionalToFitness) {
  TKxGenetic G(nullptr);
  G.SetCount(10);
  G.SetMemberSize(2);
  G.SetCrossoverProbability(0);
  G.SetMutationProbability(0);
  // Member 0 is unfit; the rest are equally fit.
  Integer Generation = 0;
  G.OnTestMember = [&](TObject*, Integer Index, Byte* M) -> Byte {
    if (Generation == 0) {
      // Byte 0 records the member's index in the first generation. With crossover and mutation off
      // it is inherited unchanged, so it later names the parent.
      M[0] = Byte(Index);
      M[1] = 0;
      return Index == 0 ? 0 : 1;
    }
    return M[0] == 0 ? 0 : 1;
  };
  for (int Seed = 1; Seed <= 30; ++Seed) {
    RandSeed = Seed;
    Generation = 0;
    G.NewGeneration();
    Generation = 1;
    G.NextGeneration();
    // A member of fitness 0 must leave no offspring as long as others have some; thirty seeds make
    // a lucky pass unlikely.
    for (Integer I = 0; I < G.PopulationCount(); ++I) ASSERT_NE(G.GetMember(I)[0], 0) << "seed " << Seed;
  }
  // With no fitness at all, every member may be chosen, not only the first.
  G.OnTestMember = [&](TObject*, Integer Index, Byte* M) -> Byte {
    if (Generation == 0) M[0] = Byte(Index);
    return 0;
  };
  RandSeed = 77;
  Generation = 0;
  G.NewGeneration();
  Generation = 1;
  G.NextGeneration();
  std::set<int> Parents;
  for (Integer I = 0; I < G.PopulationCount(); ++I) Parents.insert(G.GetMember(I)[0]);
  EXPECT_GT(Parents.size(), 3u);
}

TEST(GeneticTest, MisuseRaisesClearly) {
  TKxGenetic G(nullptr);
  EXPECT_THROW(G.NewGeneration(), EQuillException);
  G.OnTestMember = &GnOnes;
  // A handler alone is not enough: there is no population to breed from yet.
  EXPECT_THROW(G.NextGeneration(), EQuillException);
  EXPECT_EQ(G.Generation(), 0);
  G.NewGeneration();
  G.NextGeneration();
  EXPECT_EQ(G.Generation(), 1);
  G.SetCount(11);  // drops the population
  EXPECT_EQ(G.PopulationCount(), 0);
  EXPECT_EQ(G.Generation(), 0);
  EXPECT_EQ(G.GetAverage(), 0.0);
  EXPECT_THROW(G.NextGeneration(), EQuillException);
  EXPECT_THROW(G.GetMember(0), EListError);
  // A count of zero is allowed, and both calls then run on an empty population without raising.
  G.SetCount(0);
  G.NewGeneration();
  G.NextGeneration();
  EXPECT_EQ(G.PopulationCount(), 0);
  G.SetCount(3);
  G.NewGeneration();
  G.OnTestMember = nullptr;
  EXPECT_THROW(G.NextGeneration(), EQuillException);
  // The missing handler is noticed before the population is touched.
  EXPECT_EQ(G.PopulationCount(), 3);
}

TEST(GeneticTest, PublishedDefaultsAndFormRoundTrip) {
  RegisterClasses({TKxGenetic::StaticClass()});
  TKxGenetic D(nullptr);
  EXPECT_EQ(D.GetMemberSize(), 4);
  EXPECT_EQ(D.GetCount(), 10);
  EXPECT_EQ(D.GetCrossoverProbability(), 0.6);
  EXPECT_EQ(D.GetMutationProbability(), 0.003);
  // The declared default has to match the constructor's value, or a property left out of a form
  // file would load as something else.
  EXPECT_EQ(GetPropInfo(&D, "MemberSize")->Default, 4);
  EXPECT_EQ(GetPropInfo(&D, "Count")->Default, 10);
  EXPECT_NE(GetPropInfo(&D, "OnTestMember"), nullptr);
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto* G = new TKxGenetic(F.get());
  G->SetName("Genetic1");
  G->SetMemberSize(8);
  G->SetCount(50);
  // Both rates are exact in binary, so the equality checks below do not hang on rounding in the
  // text.
  G->SetCrossoverProbability(0.25);
  G->SetMutationProbability(0.125);
  auto Back = formtext::ReadForm(formtext::TextOf(F.get()));
  auto* B = dynamic_cast<TKxGenetic*>(Back->FindComponent("Genetic1"));
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->GetMemberSize(), 8);
  EXPECT_EQ(B->GetCount(), 50);
  EXPECT_EQ(B->GetCrossoverProbability(), 0.25);
  EXPECT_EQ(B->GetMutationProbability(), 0.125);
}

}  // namespace
