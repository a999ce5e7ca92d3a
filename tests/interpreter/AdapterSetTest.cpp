// The package's start-up: every standard adapter unit entered into the
// global adapter once, in a fixed order, so that a fresh interpreter reaches
// the run-time library, the framework, the data units and the code editor
// without any registration by the host.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "DataUnits.h"
#include "KxInterpreter_all.stephook.h"
#include "Units.h"

namespace {
using namespace kx;
using namespace kxtest;

using TAdapterSetCounts = TKxInterpreterAdapter::TEntryCounts;

// The totals of the twenty units as they publish them, with the deliberate
// differences of this library (docs/interpreter.md, "The adapter set"):
// - SysUtils gives each of the 29 exception classes besides Exception its
//   own eight constructors, so that EConvertError.Create makes an
//   EConvertError: +232 getters;
// - Windows answers MessageBox with the platform's message box, a host
//   routine, as there is no system library to call: +1 routine, -1 external
//   library function;
// - ComCtrls registers SubItems of a list item as a plain read and write
//   instead of an indexed pair that no script could reach: +1 getter,
//   +1 setter, -1 indexed read, -1 indexed write.
constexpr TAdapterSetCounts AdapterSetWant = {
    /*Classes*/ 217,
    /*Getters*/ 1662 + 232 + 1,
    /*Setters*/ 561 + 1,
    /*IndexedGetters*/ 31 - 1,
    /*IndexedSetters*/ 20 - 1,
    /*DefaultGetters*/ 7,
    /*DefaultSetters*/ 5,
    /*Functions*/ 243 + 1,
    /*Consts*/ 995,
    /*EventTypes*/ 50,
    /*Records*/ 3,
    /*RecordGetters*/ 2,
    /*RecordSetters*/ 2,
    /*ExtUnits*/ 1,
    /*ExtFunctions*/ 1 - 1};
// What the data-access unit adds (its own table in DataAdapterCountsTest).
constexpr TAdapterSetCounts AdapterSetDbUnit = {30, 240, 83, 5, 2, 2, 1, 0, 83, 7, 0, 0, 0, 0, 0};

TAdapterSetCounts AdapterSetSum(const TAdapterSetCounts& A, const TAdapterSetCounts& B) {
  return {A.Classes + B.Classes,
          A.Getters + B.Getters,
          A.Setters + B.Setters,
          A.IndexedGetters + B.IndexedGetters,
          A.IndexedSetters + B.IndexedSetters,
          A.DefaultGetters + B.DefaultGetters,
          A.DefaultSetters + B.DefaultSetters,
          A.Functions + B.Functions,
          A.Consts + B.Consts,
          A.EventTypes + B.EventTypes,
          A.Records + B.Records,
          A.RecordGetters + B.RecordGetters,
          A.RecordSetters + B.RecordSetters,
          A.ExtUnits + B.ExtUnits,
          A.ExtFunctions + B.ExtFunctions};
}

std::string AdapterSetText(const TAdapterSetCounts& C) {
  std::ostringstream S;
  S << "classes " << C.Classes << ", getters " << C.Getters << ", setters " << C.Setters << ", indexed "
    << C.IndexedGetters << "/" << C.IndexedSetters << ", default indexed " << C.DefaultGetters << "/"
    << C.DefaultSetters << ", routines " << C.Functions << ", constants " << C.Consts << ", event types "
    << C.EventTypes << ", records " << C.Records << " (" << C.RecordGetters << "/" << C.RecordSetters
    << "), external units " << C.ExtUnits << ", external functions " << C.ExtFunctions;
  return S.str();
}

// A program of the library's own class: an empty adapter of its own, the
// global one behind it, and the test's dataset under the name Data.
String AdapterSetOutcome(TDataSet* Data, const String& Source) {
  TKxInterpreterProgram P(nullptr);
  P.SetOnGetValue([Data](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
    if (SameText(Id, "Data")) V = O2V(Data), Done = true;
  });
  return OutcomeOf(P, Source);
}

// Framework members, data members, a grid, the data grid's columns behind
// the collection's bracket access, and constants of both shares.
const char* const AdapterSetScript = R"(var F: TForm; G: TStringGrid; D: TDBGrid; Src: TDataSource; S: String;
begin
  F := TForm.Create(nil);
  F.Caption := 'Set';
  G := TStringGrid.Create(F); G.Parent := F; G.ColCount := 3;
  G.Cols(1).Strings[0] := 'x';
  Src := TDataSource.Create(F); Src.DataSet := Data;
  D := TDBGrid.Create(F); D.Parent := F; D.DataSource := Src;
  Data.First;
  S := F.Caption + G.Cols(1).Strings[0] + IntToStr(Data.RecordCount) + IntToStr(clRed)
    + D.Columns[1].FieldName + Data.FieldByName('Name').AsString;
  if Data.State = dsBrowse then S := S + '+';
  F.Free;
  Result := S;
end)";
const char* const AdapterSetScriptWant = "Setx5255Nameone+";

// Runs in a fresh process, where nothing has touched the global adapter:
// the package's start-up, its use counter, scripts of a fresh interpreter,
// and a unit registered a second time. The failures, one a line.
std::string AdapterSetFreshProcessFailures() {
  std::ostringstream Fail;
  auto Check = [&](bool Ok, const std::string& What) {
    if (!Ok) Fail << What << "\n";
  };
  auto CheckCounts = [&](const TAdapterSetCounts& Want, const char* When) {
    const TAdapterSetCounts Got = GlobalKxInterpreterAdapter()->EntryCounts();
    Check(Got == Want, std::string(When) + ":\n  got  " + AdapterSetText(Got) + "\n  want " + AdapterSetText(Want));
  };
  TKxInterpreterAdapter* Global = GlobalKxInterpreterAdapter();
  CheckCounts({}, "before the start-up");
  // One use of the interpreter's unit of our own keeps the global adapter
  // alive past the set's shutdown.
  InitializeUnit("KxInterpreter");
  InitializeUnit("KxInterpreter_all");
  CheckCounts(AdapterSetWant, "after the start-up");
  InitializeUnit("KxInterpreter_all");
  Check(UnitUseCount("KxInterpreter_all") == 2, "second start-up did not count");
  CheckCounts(AdapterSetWant, "after a second start-up");
  FinalizeUnit("KxInterpreter_all");
  FinalizeUnit("KxInterpreter_all");
  Check(UnitUseCount("KxInterpreter_all") == 0, "shutdown left uses");
  Check(GlobalKxInterpreterAdapter() == Global, "the global adapter was replaced");
  CheckCounts(AdapterSetWant, "after the shutdown");

  std::unique_ptr<TKxMemoryData> Data(PeopleData(nullptr));
  auto CheckOutcome = [&](const String& Source, const String& Want, const char* When) {
    const String Got = AdapterSetOutcome(Data.get(), Source);
    Check(Got.substr(0, Want.size()) == Want, std::string(When) + ": got '" + Got + "', want '" + Want + "'");
  };
  CheckOutcome(AdapterSetScript, AdapterSetScriptWant, "script of a fresh interpreter");
  // The utility routines are left to hosts that ask for them.
  CheckOutcome("begin Result := CountOfLines('a'); end", "error 104", "utility routine");
  // A unit registered again duplicates its entries; lookups find one of them.
  KxInterpreter_Db::RegisterKxInterpreterAdapter(GlobalKxInterpreterAdapter());
  CheckCounts(AdapterSetSum(AdapterSetWant, AdapterSetDbUnit), "after the data unit a second time");
  CheckOutcome(AdapterSetScript, AdapterSetScriptWant, "script after the data unit a second time");
  Data.reset();
  // The entries go with the global adapter when the interpreter's unit shuts down.
  FinalizeUnit("KxInterpreter");
  CheckCounts({}, "after the interpreter's shutdown");
  return Fail.str();
}

TEST(AdapterSet, PackageStartUpRegistersEveryUnitOnceWithTheTotals) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::string Failures = AdapterSetFreshProcessFailures();
        std::fputs(Failures.c_str(), stderr);
        std::fflush(stderr);
        std::_Exit(Failures.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Raises before the data units register, standing in for a unit whose
// registration fails.
void AdapterSetFailAtDb(Integer UnitIndex) {
  if (UnitIndex == 14) throw Exception("the data unit failed");
}

// A fresh process where the host took the global adapter and added an
// entry of its own before the package's start-up, which fails part way.
std::string AdapterSetFailedStartUpFailures() {
  std::ostringstream Fail;
  TKxInterpreterAdapter* Global = GlobalKxInterpreterAdapter();
  Global->AddConst("Host", "HostMark", 7);
  SetAdapterSetStepHook(AdapterSetFailAtDb);
  bool Raised = false;
  try {
    InitializeUnit("KxInterpreter_all");
  } catch (const Exception&) {
    Raised = true;
  }
  SetAdapterSetStepHook(nullptr);
  if (!Raised) Fail << "the start-up did not raise\n";
  if (UnitInitialized("KxInterpreter_all")) Fail << "the failed unit counts as started\n";
  if (GlobalKxInterpreterAdapter() != Global) Fail << "the global adapter was replaced\n";
  // The host's entry and the units before the failing one are still there.
  const TAdapterSetCounts Got = Global->EntryCounts();
  if (Got.Consts < 2 || Got.Classes == 0) Fail << "entries are gone: " << AdapterSetText(Got) << "\n";
  TKxInterpreterProgram P(nullptr);
  const String Out = OutcomeOf(P, "begin Result := IntToStr(HostMark) + ';' + IntToStr(Length('abc')); end");
  if (Out != "7;3") Fail << "script: " << Out << "\n";
  return Fail.str();
}

TEST(AdapterSet, AFailedStartUpKeepsTheGlobalAdapterOfTheHost) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::string Failures = AdapterSetFailedStartUpFailures();
        std::fputs(Failures.c_str(), stderr);
        std::fflush(stderr);
        std::_Exit(Failures.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// An adapter that notes the unit of each class, routine and constant entry
// and raises at the first entry of one unit.
class TAdapterSetStopAt : public TKxInterpreterAdapter {
 public:
  explicit TAdapterSetStopAt(const String& AStopAt) : TKxInterpreterAdapter(nullptr), StopAt(AStopAt) {}
  void AddClassEx(const String& U, TClass C, const String& Id, void* D) override {
    Note(U);
    TKxInterpreterAdapter::AddClassEx(U, C, Id, D);
  }
  void AddFunctionEx(const String& U, const String& Id, TKxInterpreterGetProc F, Integer N, const Word* T,
                     Integer TC, Word R, void* D) override {
    Note(U);
    TKxInterpreterAdapter::AddFunctionEx(U, Id, F, N, T, TC, R, D);
  }
  void AddConstEx(const String& U, const String& Id, const Variant& V, void* D) override {
    Note(U);
    TKxInterpreterAdapter::AddConstEx(U, Id, V, D);
  }
  String StopAt;
  std::vector<String> Units;

 private:
  void Note(const String& U) {
    if (U == StopAt) throw Exception("registration of " + U + " failed");
    if (Units.empty() || Units.back() != U) Units.push_back(U);
  }
};

class TAdapterSetProgram : public TKxInterpreterProgram {
 public:
  explicit TAdapterSetProgram(TKxInterpreterAdapter* A) : TKxInterpreterProgram(nullptr) { FSharedAdapter = A; }
};

// A unit that raises stops the sequence: the units before it stay
// registered and the later ones are not (the order itself is checked in
// AdaptersTest).
TEST(AdapterSet, ARaisingUnitStopsTheRest) {
  TAdapterSetStopAt Stopped{"Db"};
  EXPECT_THROW(RegisterKxInterpreterAdapters(&Stopped), Exception);
  EXPECT_EQ(Stopped.Units, (std::vector<String>{"System", "SysUtils", "Classes", "Windows", "Graphics", "Controls",
                                                "IH_Controls", "Buttons", "StdCtrls", "ComCtrls", "ExtCtrls",
                                                "Forms", "Dialogs", "Menus", "Grids"}));
  TAdapterSetProgram P(&Stopped);
  EXPECT_EQ(OutcomeOf(P, "var G: TStringGrid; begin G := TStringGrid.Create(nil); Result := G.Cols(0).Count; G.Free; end"),
            "5");
  EXPECT_EQ(OutcomeOf(P, "begin Result := dsBrowse; end").substr(0, 9), "error 104");
  EXPECT_EQ(OutcomeOf(P, "begin Result := ecLeft; end").substr(0, 9), "error 104");
}

}  // namespace
