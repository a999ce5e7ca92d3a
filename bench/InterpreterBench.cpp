// Speed of the script interpreter on its hot paths: loops that re-read their
// bodies, script function calls, and host objects reached through published
// properties and registered getters.
#include <benchmark/benchmark.h>

#include "KxInterpreter.h"

using namespace kx;

namespace {

// Scripts reach the two fields by different routes: FCount is published as the property Count,
// while FStep is read through GetStep, a getter registered by hand.
class TBenchGadget : public TComponent {
  VCL_DECLARE_CLASS(TBenchGadget, TComponent)
 public:
  explicit TBenchGadget(TComponent* AOwner) : TComponent(AOwner) {}
  Integer FCount = 0;
  Integer FStep = 1;
};

VCL_CLASS_EX(TBenchGadget, TComponent, &DefaultFactory<TBenchGadget>, {
  Published<TBenchGadget>(Rec).Prop("Count", &TBenchGadget::FCount);
})

void GetStep(Variant& V, TKxInterpreterArgs& A) { V = static_cast<TBenchGadget*>(A.Obj)->FStep; }

// The source is set before the loop, so the timed part is Run and the read of its result;
// DoNotOptimize keeps that read from being dropped.
void RunScript(benchmark::State& State, const char* Source, TKxInterpreterProgram& P) {
  P.SetSource(Source);
  for (auto _ : State) {
    P.Run();
    benchmark::DoNotOptimize(P.Value());
  }
}

// For i = 2000 the inner loop sees 2000, 500, 125, 31, 7 and 1: two even and four odd values, so s
// changes by -2.
void BM_LoopHeavy(benchmark::State& State) {
  TKxInterpreterProgram P(nullptr);
  RunScript(State, R"(
    var i, j, s: Integer;
    begin
      s := 0;
      for i := 1 to 2000 do begin
        j := i;
        while j > 0 do begin
          if j mod 2 = 0 then s := s + 1 else s := s - 1;
          j := j div 4;
        end;
      end;
      Result := s;
    end)", P);
}
BENCHMARK(BM_LoopHeavy)->Unit(benchmark::kMillisecond);

// Fib(16) is 987 and takes 3,193 calls of Fib, so call overhead outweighs the arithmetic.
void BM_FunctionCallHeavy(benchmark::State& State) {
  TKxInterpreterProgram P(nullptr);
  RunScript(State, R"(
    unit Fib;
    function Fib(n: Integer): Integer;
    begin
      if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);
    end;
    function main: Integer;
    begin
      Result := Fib(16);
    end;
    end.)", P);
}
BENCHMARK(BM_FunctionCallHeavy)->Unit(benchmark::kMillisecond);

void BM_PropertyAccessHeavy(benchmark::State& State) {
  // The benchmark library may enter this function several times while it settles the iteration
  // count; the static initialiser registers with the global adapter once.
  static bool Registered = [] {
    GlobalKxInterpreterAdapter()->AddClass("Bench", TBenchGadget::StaticClass(), "TBenchGadget");
    GlobalKxInterpreterAdapter()->AddGet(TBenchGadget::StaticClass(), "Step", GetStep, 0, {}, 0);
    return true;
  }();
  (void)Registered;
  // G is declared before P and so outlives it, which the handler's reference needs. Count is not
  // reset between runs: 5000 after the first, 10000 after the second.
  TBenchGadget G(nullptr);
  TKxInterpreterProgram P(nullptr);
  P.SetOnGetValue(TKxInterpreterGetValue(
      [&G](TObject*, const String& Name, Variant& Value, TKxInterpreterArgs& Args, bool& Done) {
        // Answers for the bare name G alone; with Args.Obj set, the lookup concerns a member of an
        // object and is left to the property and the getter.
        if (!Args.Obj && Cmp(Name, "G")) {
          Value = O2V(&G);
          Done = true;
        }
      }));
  RunScript(State, R"(
    var i: Integer;
    begin
      for i := 1 to 5000 do G.Count := G.Count + G.Step;
      Result := G.Count;
    end)", P);
}
BENCHMARK(BM_PropertyAccessHeavy)->Unit(benchmark::kMillisecond);

}  // namespace
