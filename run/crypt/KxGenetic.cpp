#include "KxGenetic.h"

#include "vcl/ComponentWatch.h"
#include "KxCryptConst.h"
#include "SysUtils.h"

namespace kx {

VCL_CLASS_EX(TKxGenetic, TKxComponent, &DefaultFactory<TKxGenetic>, {
  Published<TKxGenetic>(Rec)
      .Prop("MemberSize", &TKxGenetic::GetMemberSize, &TKxGenetic::SetMemberSize)
      .Default(4)
      .Prop("Count", &TKxGenetic::GetCount, &TKxGenetic::SetCount)
      .Default(10)
      .Prop("CrossoverProbability", &TKxGenetic::GetCrossoverProbability, &TKxGenetic::SetCrossoverProbability)
      .Prop("MutationProbability", &TKxGenetic::GetMutationProbability, &TKxGenetic::SetMutationProbability)
      .Prop("OnTestMember", &TKxGenetic::OnTestMember);
})

TKxGenetic::TKxGenetic(TComponent* AOwner) : TKxComponent(AOwner) { Randomize(); }

// The form writer leaves out a rate of 0, which is not the default here; it
// is written under the property's own name and reads back through it.
void TKxGenetic::DefineProperties(TFiler* Filer) {
  TKxComponent::DefineProperties(Filer);
  bool Inherited = dynamic_cast<TKxGenetic*>(Filer->Ancestor()) != nullptr;
  Filer->DefineProperty("CrossoverProbability", nullptr, [](TWriter* W) { W->WriteFloat(0); },
                        !Inherited && FCrossoverProbability == 0);
  Filer->DefineProperty("MutationProbability", nullptr, [](TWriter* W) { W->WriteFloat(0); },
                        !Inherited && FMutationProbability == 0);
}

TKxGenetic::~TKxGenetic() { KillThemAll(FPopulation); }

void TKxGenetic::KillThemAll(std::vector<std::unique_ptr<TGeneticMember>>& List) { List.clear(); }

void TKxGenetic::DropPopulation() {
  KillThemAll(FPopulation);
  FGeneration = 0;
  ++FStamp;
}

void TKxGenetic::SetMemberSize(Integer Value) {
  if (Value == FMemberSize) return;
  FMemberSize = Value;
  DropPopulation();
}

void TKxGenetic::SetCount(Integer Value) {
  if (Value == FCount) return;
  FCount = Value;
  DropPopulation();
}

Byte* TKxGenetic::GetMember(Integer Index) const {
  if (Index < 0 || Index >= PopulationCount())
    throw EListError(Format("Member index out of bounds (%d)", {Index}));
  return FPopulation[size_t(Index)]->Data.get();
}

Integer TKxGenetic::GetFitness(Integer Index) const {
  GetMember(Index);
  return FPopulation[size_t(Index)]->Fitness;
}

double TKxGenetic::GetAverage() const {
  if (FPopulation.empty()) return 0;
  double Sum = 0;
  for (const auto& M : FPopulation) Sum += M->Fitness;
  return Sum / double(FPopulation.size());
}

Byte TKxGenetic::Test(Integer Index, Byte* Data) {
  if (!OnTestMember) throw EQuillException(RsENoTest);
  return OnTestMember(this, Index, Data);
}

// A fitness handler may free the component, change Count or MemberSize
// (which drops the population) or make a generation of its own; the run in
// hand then ends at once and leaves what the handler did.
void TKxGenetic::NewGeneration() {
  if (FCount <= 0 || FMemberSize <= 0) return;
  // Refused before the population it would replace is dropped.
  if (!OnTestMember) throw EQuillException(RsENoTest);
  DropPopulation();
  const unsigned Stamp = FStamp;
  TComponentWatch Watch(this);
  std::vector<std::unique_ptr<TGeneticMember>> Fresh;
  for (Integer I = 0; I < FCount; ++I) {
    auto M = std::make_unique<TGeneticMember>();
    M->Data = std::make_unique<Byte[]>(size_t(FMemberSize));
    for (Integer K = 0; K < FMemberSize; ++K) M->Data[size_t(K)] = Byte(Random(256));
    M->Fitness = Test(I, M->Data.get());
    if (Watch.Gone() || FStamp != Stamp) return;
    Fresh.push_back(std::move(M));
  }
  FPopulation = std::move(Fresh);
  ++FStamp;
}

// Roulette wheel: each member owns as many of the Sum slots as its fitness.
// With no fitness at all every member is equally likely.
Integer TKxGenetic::Select(Int64 Sum) {
  if (Sum <= 0) return Random(FCount);
  Int64 R = RandomRange64(Sum);
  Int64 Running = 0;
  for (Integer I = 0; I < FCount; ++I) {
    Running += FPopulation[size_t(I)]->Fitness;
    if (Running > R) return I;
  }
  return FCount - 1;
}

void TKxGenetic::NextGeneration() {
  if (FCount < 1 || FMemberSize < 1) return;
  if (PopulationCount() != FCount) throw EQuillException(RsENoPopulation);
  if (!OnTestMember) throw EQuillException(RsENoTest);
  ++FGeneration;
  const unsigned Stamp = FStamp;
  TComponentWatch Watch(this);
  Int64 Sum = 0;
  for (Integer I = 0; I < FCount; ++I) Sum += FPopulation[size_t(I)]->Fitness;
  std::vector<std::unique_ptr<TGeneticMember>> Next;
  for (Integer I = 0; I < FCount; ++I) {
    Integer First = Select(Sum);
    Integer Second = Select(Sum);
    auto M = std::make_unique<TGeneticMember>();
    M->Data = Generate(FPopulation[size_t(Second)]->Data.get(), FPopulation[size_t(First)]->Data.get(), FMemberSize);
    M->Fitness = Test(I, M->Data.get());
    if (Watch.Gone() || FStamp != Stamp) return;
    Next.push_back(std::move(M));
  }
  FPopulation = std::move(Next);
  ++FStamp;
}

std::unique_ptr<Byte[]> TKxGenetic::Generate(const Byte* Parent1, const Byte* Parent2, Integer Size) {
  auto Child = std::make_unique<Byte[]>(size_t(std::max(Size, 0)));
  Integer Cut = Size;
  if (DoCrossover()) Cut = Size > 1 ? Random(Size - 1) : 0;
  for (Integer I = 0; I < Size; ++I) Child[size_t(I)] = Mutate(I < Cut ? Parent1[I] : Parent2[I]);
  return Child;
}

bool TKxGenetic::DoCrossover() { return Random() < FCrossoverProbability; }

Byte TKxGenetic::Mutate(Byte B) {
  for (Integer Bit = 7; Bit >= 0; --Bit)
    if (Random() < FMutationProbability) B ^= Byte(1 << Bit);
  return B;
}

}  // namespace kx
