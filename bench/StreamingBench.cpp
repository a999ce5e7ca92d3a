// Writing and reading a root with 1,000 components in both form formats.
#include <benchmark/benchmark.h>

#include "Classes.h"

using namespace vcl;

namespace {

enum TBnKind { bkPlain, bkBold, bkFramed };
VCL_DECLARE_ENUM(TBnKind)
VCL_ENUM(TBnKind, bkPlain, bkBold, bkFramed)

class TBnItem : public TComponent {
  VCL_DECLARE_CLASS(TBnItem, TComponent)
 public:
  using TComponent::TComponent;
  String Caption;
  Integer Left = 0, Top = 0, Width = 75;
  TBnKind Kind = bkPlain;
  Double Ratio = 0;
  bool Enabled = true;
};
// A property equal to its declared default is left out of the stream and keeps its constructor
// value on reading, so each Default here must match the member initializer, such as 75 for Width.
VCL_CLASS_EX(TBnItem, TComponent, &DefaultFactory<TBnItem>, {
  Published<TBnItem>(Rec)
      .Prop("Caption", &TBnItem::Caption)
      .Prop("Left", &TBnItem::Left).Default(0)
      .Prop("Top", &TBnItem::Top).Default(0)
      .Prop("Width", &TBnItem::Width).Default(75)
      .Prop("Kind", &TBnItem::Kind).Default(bkPlain)
      .Prop("Ratio", &TBnItem::Ratio)
      .Prop("Enabled", &TBnItem::Enabled).Default(true);
})

class TBnRoot : public TComponent {
  VCL_DECLARE_CLASS(TBnRoot, TComponent)
 public:
  using TComponent::TComponent;
  // The writer asks the root for its children through this call; handing over each owned component
  // is what puts the items into the stream.
  void GetChildren(TGetChildProc Proc, TComponent*) override {
    for (Integer I = 0; I < ComponentCount(); ++I) Proc(Components(I));
  }
};
VCL_CLASS(TBnRoot, TComponent)

std::unique_ptr<TBnRoot> MakeRoot() {
  // ReadComponent(nullptr) creates the root and items from class names found in the stream, so
  // both classes must be registered before any read.
  RegisterClasses({TBnRoot::StaticClass(), TBnItem::StaticClass()});
  auto Root = std::make_unique<TBnRoot>(nullptr);
  Root->SetName("Root");
  for (int I = 0; I < 1000; ++I) {
    // The root owns each item and frees it, hence the bare new.
    auto* C = new TBnItem(Root.get());
    C->SetName("Item" + std::to_string(I));
    C->Caption = "Caption of item " + std::to_string(I);
    C->Left = I * 3;
    C->Top = I * 7;
    // Runs from 100 to 149, never the default 75, so Width is written for every item. Item 7 gets
    // Width 107, Kind bkBold (7 % 3 = 1), Ratio 0.875 and Enabled false.
    C->Width = 100 + I % 50;
    C->Kind = TBnKind(I % 3);
    C->Ratio = I / 8.0;
    C->Enabled = I % 2 == 0;
  }
  return Root;
}

String Binary(TComponent* Root) {
  TMemoryStream M;
  M.WriteComponent(Root);
  // The explicit size matters: binary form data holds zero bytes, which would cut a plain C string
  // short.
  return String(static_cast<const char*>(M.Memory()), size_t(M.Size()));
}

String Text(const String& Bin) {
  TStringStream In(Bin), Out;
  ObjectBinaryToText(&In, &Out);
  return Out.DataString();
}

void BM_WriteBinary(benchmark::State& State) {
  auto Root = MakeRoot();
  for (auto _ : State) {
    TMemoryStream M;
    M.WriteComponent(Root.get());
    benchmark::DoNotOptimize(M.Memory());
  }
}
BENCHMARK(BM_WriteBinary);

void BM_ReadBinary(benchmark::State& State) {
  auto Root = MakeRoot();
  String Bin = Binary(Root.get());
  for (auto _ : State) {
    // A fresh stream per pass starts at position 0; creating and freeing the whole copy is timed
    // too.
    TStringStream S(Bin);
    std::unique_ptr<TComponent> Copy(S.ReadComponent(nullptr));
    benchmark::DoNotOptimize(Copy.get());
  }
}
BENCHMARK(BM_ReadBinary);

void BM_WriteText(benchmark::State& State) {
  auto Root = MakeRoot();
  for (auto _ : State) {
    // Times the binary write and the conversion to text together.
    String T = Text(Binary(Root.get()));
    benchmark::DoNotOptimize(T.data());
  }
}
BENCHMARK(BM_WriteText);

void BM_ReadText(benchmark::State& State) {
  auto Root = MakeRoot();
  String Txt = Text(Binary(Root.get()));
  for (auto _ : State) {
    TStringStream In(Txt);
    TMemoryStream Bin;
    ObjectTextToBinary(&In, &Bin);
    // The conversion leaves the position at the end of what it wrote, so reading must first go
    // back to the start.
    Bin.SetPosition(0);
    std::unique_ptr<TComponent> Copy(Bin.ReadComponent(nullptr));
    benchmark::DoNotOptimize(Copy.get());
  }
}
BENCHMARK(BM_ReadText);

void BM_ObjectTextToBinary(benchmark::State& State) {
  auto Root = MakeRoot();
  String Txt = Text(Binary(Root.get()));
  for (auto _ : State) {
    TStringStream In(Txt);
    TMemoryStream Bin;
    ObjectTextToBinary(&In, &Bin);
    benchmark::DoNotOptimize(Bin.Memory());
  }
  // Throughput counts the text consumed, not the binary produced.
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Txt.size()));
}
BENCHMARK(BM_ObjectTextToBinary);

}  // namespace
