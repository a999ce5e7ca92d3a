// Helpers of the data-adapter tests: an adapter holding the control units
// and the data units, programs that look names up in it and are handed the
// test's objects by name, and a small memory dataset.
#pragma once

#include <map>

#include "AdapterKit.h"
#include "KxInterpreter_Db.h"
#include "KxInterpreter_DbCtrls.h"
#include "KxInterpreter_DbGrids.h"
#include "KxInterpreter_Grids.h"
#include "KxMemoryDataset.h"

namespace kxtest {
using namespace kx;

inline void RegisterDataUnits(TKxInterpreterAdapter* A) {
  KxInterpreter_Db::RegisterKxInterpreterAdapter(A);
  KxInterpreter_Grids::RegisterKxInterpreterAdapter(A);
  KxInterpreter_DbGrids::RegisterKxInterpreterAdapter(A);
  KxInterpreter_DbCtrls::RegisterKxInterpreterAdapter(A);
}

inline TKxInterpreterAdapter* DataUnitsAdapter() {
  static TKxInterpreterAdapter* A = [] {
    auto* R = new TKxInterpreterAdapter(nullptr);
    RegisterKxInterpreterAdapters(R);
    RegisterDataUnits(R);
    return R;
  }();
  return A;
}

// A program over DataUnitsAdapter that knows the objects given to it by name.
class TDataScript : public TKxInterpreterProgram {
 public:
  TDataScript() : TKxInterpreterProgram(nullptr) {
    FSharedAdapter = DataUnitsAdapter();
    SetOnGetValue([this](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
      auto It = FGiven.find(UpperCase(Id));
      if (It != FGiven.end()) V = O2V(It->second), Done = true;
    });
  }
  void Give(const String& Name, TObject* O) { FGiven[UpperCase(Name)] = O; }
  // The outcome of a whole program: its value, or the error it raised.
  String Outcome(const String& Source) { return OutcomeOf(*this, Source); }
  // Body (local declarations and a block that sets Result) run as a
  // function of a unit that also has B(X), 'T' or 'F': its string result,
  // or the error it raised.
  String RunBody(const String& Body) {
    try {
      SetSource("unit Checks;\nfunction B(X: Boolean): String; begin if X then Result := 'T' else Result := 'F'; end;\n"
                "function Run: String;\n" + Body + ";\nend.");
      Compile();
      return VarToStr(Call("Run"));
    } catch (EKxInterpreterError& E) {
      return "error " + IntToStr(E.ErrCode) + ": " + E.Message();
    } catch (Exception& E) {
      return String(E.ClassName()) + ": " + E.Message();
    }
  }
  // Compiles a unit and calls one of its functions.
  Variant Call(const String& Function, std::initializer_list<Variant> Args = {}) {
    return CallFunction(Function, nullptr, Args);
  }

 private:
  std::map<String, TObject*> FGiven;
};

// ID (integer) and Name (string of 20) with the records 1 'one' .. 5 'five'.
inline TKxMemoryData* PeopleData(TComponent* Owner) {
  auto* D = new TKxMemoryData(Owner);
  D->FieldDefs()->Add("ID", ftInteger);
  D->FieldDefs()->Add("Name", ftString, 20);
  D->Open();
  const char* Names[] = {"one", "two", "three", "four", "five"};
  for (int I = 0; I < 5; ++I) {
    D->Append();
    D->FieldByName("ID")->SetAsInteger(I + 1);
    D->FieldByName("Name")->SetAsString(Names[I]);
    D->Post();
  }
  D->First();
  return D;
}

}  // namespace kxtest
