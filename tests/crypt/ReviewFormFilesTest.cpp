// Values that differ from the constructor's but equal what the form writer
// leaves out (a zero rate) come back from a form file.
#include <gtest/gtest.h>

#include <memory>

#include "../platform/FormTextSupport.h"
#include "KxGenetic.h"

using namespace vcl;
using namespace kx;

namespace {

TEST(ReviewFormFiles, ZeroRatesOfTheGeneticAlgorithmComeBack) {
  RegisterClasses({TKxGenetic::StaticClass()});
  struct Case {
    double Crossover, Mutation;
  } Cases[] = {{0, 0}, {0, 0.5}, {0.25, 0}, {0.6, 0.003}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Crossover << " " << C.Mutation);
    std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
    auto* G = new TKxGenetic(F.get());
    G->SetName("Genetic1");
    G->SetCrossoverProbability(C.Crossover);
    G->SetMutationProbability(C.Mutation);
    auto Back = formtext::ReadForm(formtext::TextOf(F.get()));
    auto* B = dynamic_cast<TKxGenetic*>(Back->FindComponent("Genetic1"));
    ASSERT_NE(B, nullptr);
    EXPECT_EQ(B->GetCrossoverProbability(), C.Crossover);
    EXPECT_EQ(B->GetMutationProbability(), C.Mutation);
  }
}

}  // namespace
