// A script reading a field through the data-access bindings against the
// same loop in C++ on the same dataset: 1,000,000 reads of
// FieldByName('X').AsInteger over a memory dataset of 100,000 records,
// moving with Next (back to First at the end). Prints both times and the
// ratio (the goal is within 5x of C++), and where the script's time goes:
// the same loop without the field read, and without the move.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CpuClock.h"
#include "KxInterpreter.h"
#include "KxInterpreter_Db.h"
#include "KxInterpreter_all.h"
#include "KxMemoryDataset.h"

using namespace kx;

namespace {

int Records = 100000;
int Reads = 1000000;

void Fill(TKxMemoryData& D) {
  D.FieldDefs()->Add("X", ftInteger);
  D.Open();
  TField* X = D.FieldByName("X");
  D.DisableControls();
  for (int I = 0; I < Records; ++I) {
    D.Append();
    X->SetAsInteger(I % 1000);
    D.Post();
  }
  D.EnableControls();
  D.First();
}

Int64 CppLoop(TKxMemoryData& D) {
  Int64 S = 0;
  D.First();
  for (int I = 0; I < Reads; ++I) {
    S += D.FieldByName("X")->GetAsInteger();
    D.Next();
    if (D.Eof()) D.First();
  }
  return S;
}

double ScriptSeconds(TKxMemoryData& D, const char* Source, Int64& Result) {
  TKxInterpreterProgram P(nullptr);
  P.SetOnGetValue([&](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
    if (SameText(Id, "HostData")) V = O2V(&D), Done = true;
  });
  String Text = Source;
  // Searched on after each replacement, so that a count of 1000000 (the
  // default) does not find itself again.
  const String Count = std::to_string(Reads);
  for (size_t At = 0; (At = Text.find("1000000", At)) != String::npos; At += Count.size())
    Text.replace(At, 7, Count);
  P.SetSource(Text);
  double S = Seconds([&] { P.Run(); }, 2);
  Result = P.Value().AsInt64();
  return S;
}

}  // namespace

// Optional arguments: the record count and the read count (for a cut-down run).
int main(int Argc, char** Argv) {
  if (Argc > 1) Records = std::atoi(Argv[1]);
  if (Argc > 2) Reads = std::atoi(Argv[2]);
  RegisterKxInterpreterAdapters(GlobalKxInterpreterAdapter());
  KxInterpreter_Db::RegisterKxInterpreterAdapter(GlobalKxInterpreterAdapter());
  TKxMemoryData D(nullptr);
  double FillTime = Seconds([] {}, 1);
  {
    double T0 = CpuSeconds();
    Fill(D);
    FillTime = CpuSeconds() - T0;
  }
  std::printf("filled %d records in %.2f s\n", Records, FillTime);
  std::fflush(stdout);

  Int64 CppSum = 0;
  const double Cpp = Seconds([&] { CppSum = CppLoop(D); }, 2);
  struct TCase {
    const char* Name;
    const char* Source;
  } const Cases[] = {
      {"FieldByName('X').AsInteger + Next",
       "var D: TDataSet; i: Integer; s: Int64; begin D := HostData; D.First; s := 0;"
       " for i := 1 to 1000000 do begin s := s + D.FieldByName('X').AsInteger; D.Next;"
       " if D.EOF then D.First; end; Result := s; end"},
      {"  of which Next and EOF only",
       "var D: TDataSet; i: Integer; begin D := HostData; D.First;"
       " for i := 1 to 1000000 do begin D.Next; if D.EOF then D.First; end; Result := 0; end"},
      {"  of which FieldByName only",
       "var D: TDataSet; i: Integer; s: Int64; begin D := HostData; D.First; s := 0;"
       " for i := 1 to 1000000 do s := s + D.FieldByName('X').AsInteger; Result := s; end"},
  };
  std::printf("%-40s %12s %12s %8s\n", (std::to_string(Reads) + " reads").c_str(), "script (s)", "C++ (s)", "ratio");
  for (const TCase& C : Cases) {
    Int64 Sum = 0;
    const double S = ScriptSeconds(D, C.Source, Sum);
    std::printf("%-40s %12.4f %12.4f %8.2f\n", C.Name, S, Cpp, Cpp > 0 ? S / Cpp : 0.0);
    std::fflush(stdout);
    if (&C == &Cases[0] && Sum != CppSum)
      std::printf("  sums differ: script %lld, C++ %lld\n", static_cast<long long>(Sum),
                  static_cast<long long>(CppSum));
  }
  return 0;
}
