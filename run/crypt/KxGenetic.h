// A plain genetic algorithm over fixed-size byte strings: a random first
// generation, then generations bred by fitness-proportional (roulette)
// selection, one-point crossover and bit mutation. The application gives
// the fitness (0 to 255) through OnTestMember.
//
// Random numbers come from the run-time's generator (RandSeed), which the
// constructor seeds from the clock; set RandSeed afterwards for a run that
// repeats.
#pragma once

#include <memory>
#include <vector>

#include "KxComponent.h"

namespace kx {

class TKxGenetic;

struct TGeneticMember {
  Integer Fitness = 0;
  std::unique_ptr<Byte[]> Data;
};

using TKxTestMember = TEvent<Byte(TObject* Sender, Integer Index, Byte* Member)>;

class TKxGenetic : public TKxComponent {
  VCL_DECLARE_CLASS(TKxGenetic, TKxComponent)
 public:
  explicit TKxGenetic(TComponent* AOwner);
  ~TKxGenetic() override;

  // A random population of Count members, each tested.
  void NewGeneration();
  // Breeds the next population from the present one.
  void NextGeneration();
  // A child of two parents of Size bytes (the caller owns it).
  std::unique_ptr<Byte[]> Generate(const Byte* Parent1, const Byte* Parent2, Integer Size);
  bool DoCrossover();
  Byte Mutate(Byte B);
  static void KillThemAll(std::vector<std::unique_ptr<TGeneticMember>>& List);

  Integer GetMemberSize() const { return FMemberSize; }
  void SetMemberSize(Integer Value);
  Integer GetCount() const { return FCount; }
  void SetCount(Integer Value);
  double GetCrossoverProbability() const { return FCrossoverProbability; }
  void SetCrossoverProbability(double Value) { FCrossoverProbability = Value; }
  double GetMutationProbability() const { return FMutationProbability; }
  void SetMutationProbability(double Value) { FMutationProbability = Value; }
  TKxTestMember OnTestMember;

  Integer Generation() const { return FGeneration; }
  // The data of member Index (0 to the population's size - 1).
  Byte* GetMember(Integer Index) const;
  Integer GetFitness(Integer Index) const;
  Integer PopulationCount() const { return Integer(FPopulation.size()); }
  double GetAverage() const;

 protected:
  void DefineProperties(TFiler* Filer) override;

 private:
  Integer Select(Int64 Sum);
  Byte Test(Integer Index, Byte* Data);
  void DropPopulation();

  Integer FMemberSize = 4;
  Integer FCount = 10;
  double FCrossoverProbability = 0.6;
  double FMutationProbability = 0.003;
  Integer FGeneration = 0;
  // Changes whenever the population is dropped or replaced.
  unsigned FStamp = 0;
  std::vector<std::unique_ptr<TGeneticMember>> FPopulation;
};

}  // namespace kx
