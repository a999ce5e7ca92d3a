// o.Free of a host object, once its call site has found that the adapter's
// own freeing answers (no published property and no getter entry of that
// name for the object's class), is made without asking the lookups for
// the name. Objects freed in a loop, a freed object read again or freed
// twice, a component leaving its owner, a chain, the last value, a finally
// part, one site meeting objects of two classes and a class the shared
// adapter has an entry named Free for must give what the token reader gives:
// value, error, place, hook trace, stream and last error.
#include "AdapterKit.h"
#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// An object counting its destructions, of a class the shared adapter
// has a getter entry named Free for: a program's own adapter frees the
// object before the shared one is asked, token-read or compiled.
int SpeedCallsFreeGone = 0;

class TSpeedCallsFreeKept : public TObject {
  VCL_DECLARE_CLASS(TSpeedCallsFreeKept, TObject)
 public:
  ~TSpeedCallsFreeKept() override { ++SpeedCallsFreeGone; }
};
VCL_CLASS(TSpeedCallsFreeKept, TObject)

void SpeedCallsFreeKeptNew(Variant& V, TKxInterpreterArgs&) { V = O2V(new TSpeedCallsFreeKept); }
void SpeedCallsFreeGoneCount(Variant& V, TKxInterpreterArgs&) { V = SpeedCallsFreeGone; }
// The entry named Free: counts that it was asked, then frees the object
// its own way (were it asked, the count would tell).
int SpeedCallsFreeAsked = 0;
void SpeedCallsFreeAnswer(Variant& V, TKxInterpreterArgs& Args) {
  ++SpeedCallsFreeAsked;
  delete static_cast<TObject*>(Args.Obj);
  V = 1000;
}
void SpeedCallsFreeAskedCount(Variant& V, TKxInterpreterArgs&) { V = SpeedCallsFreeAsked; }

void SpeedCallsFreeRegister() {
  static bool Done = [] {
    RegisterTestBindings();
    TKxInterpreterAdapter* A = GlobalKxInterpreterAdapter();
    RegisterKxInterpreterAdapters(A);
    A->AddClass("Test", TSpeedCallsFreeKept::StaticClass(), "TSpeedCallsFreeKept");
    A->AddFunction("Test", "SpeedCallsFreeKeptNew", SpeedCallsFreeKeptNew, 0, {}, 0);
    A->AddFunction("Test", "SpeedCallsFreeGoneCount", SpeedCallsFreeGoneCount, 0, {}, 0);
    A->AddFunction("Test", "SpeedCallsFreeAskedCount", SpeedCallsFreeAskedCount, 0, {}, 0);
    A->AddGet(TSpeedCallsFreeKept::StaticClass(), "Free", SpeedCallsFreeAnswer, 0, {}, 0);
    return true;
  }();
  (void)Done;
}

String SpeedCallsFreeRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                         std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  return Out;
}

const char* const SpeedCallsFreeDecls = "unit F;\n";

TEST(SpeedCallsFree, FreeOfHostObjectsAgreesWithTheTokenReader) {
  SpeedCallsFreeRegister();
  ExpectUnitCasesAgree(
      SpeedCallsFreeDecls,
      {
          {"lists made and freed in a loop",
           "function main: Integer;\nvar L: TStringList; i, j, t: Integer;\nbegin\n  t := 0;\n"
           "  for i := 1 to 40 do begin\n    L := TStringList.Create;\n"
           "    for j := 1 to 3 do L.Add(IntToStr(i * j));\n    t := t + L.Count;\n    L.Free;\n"
           "  end;\n  Result := t;\nend;",
           "= 120", true},
          {"a freed object read again",
           "function main: Integer;\nvar L: TStringList; i: Integer;\nbegin\n"
           "  L := TStringList.Create;\n  for i := 1 to 3 do L.Add('a');\n  L.Free;\n"
           "  Result := L.Count;\nend;",
           "", false},
          {"an object freed twice, the second time in a loop",
           "function main: Integer;\nvar L: TStringList; i: Integer;\nbegin\n  Result := 0;\n"
           "  L := TStringList.Create;\n  for i := 1 to 3 do begin\n    L.Free;\n"
           "    Result := Result + 1;\n  end;\nend;",
           "", false},
          {"a component leaving its owner",
           "function main: Integer;\nvar O, C: TComponent; i, t: Integer;\nbegin\n"
           "  O := TComponent.Create(nil);\n  t := 0;\n  for i := 1 to 5 do begin\n"
           "    C := TComponent.Create(O);\n    C.Tag := i;\n    t := t * 10 + O.ComponentCount;\n"
           "    if i mod 2 = 0 then C.Free;\n  end;\n  Result := t * 10 + O.ComponentCount;\n  O.Free;\nend;",
           "= 122333", true},
          {"the owner freed through a chain",
           "function main: Integer;\nvar O, C: TComponent;\nbegin\n"
           "  O := TComponent.Create(nil);\n  C := TComponent.Create(O);\n  C.Owner.Free;\n"
           "  Result := C.Tag;\nend;",
           "", false},
          {"a procedure ending with a Free leaves the last value",
           "procedure Drop(L: TStringList);\nbegin\n  L.Add('x');\n  L.Free;\nend;\n"
           "function main: Integer;\nvar i: Integer;\nbegin\n"
           "  for i := 1 to 4 do Drop(TStringList.Create);\n  Result := i;\nend;",
           "= 4", true},
          {"freed in a finally part after a raise",
           "function main: Integer;\nvar L: TStringList; i: Integer;\nbegin\n  Result := 0;\n"
           "  for i := 1 to 3 do begin\n    L := TStringList.Create;\n    try\n"
           "      try\n        if i = 2 then raise Exception.Create('two');\n"
           "        Result := Result + 1;\n      finally\n        L.Free;\n      end;\n"
           "    except\n      on E: Exception do Result := Result + 10;\n    end;\n  end;\nend;",
           "= 12", true},
          {"one site meeting a list and a component",
           "function main: Integer;\nvar X: TObject; i, t: Integer;\nbegin\n  t := 0;\n"
           "  for i := 1 to 6 do begin\n    if i mod 2 = 0 then X := TStringList.Create\n"
           "    else X := TComponent.Create(nil);\n    t := t + Length(X.ClassName);\n    X.FREE;\n"
           "  end;\n  Result := t;\nend;",
           "= 63", true},
      },
      SpeedCallsFreeRun);
}

TEST(SpeedCallsFree, TheSharedAdaptersEntryNamedFreeIsNotAsked) {
  SpeedCallsFreeRegister();
  ExpectUnitCasesAgree(
      SpeedCallsFreeDecls,
      {
          {"objects of a class with an entry named Free in the shared adapter",
           "function main: Integer;\nvar X: TObject; i, a, g: Integer;\nbegin\n"
           "  g := SpeedCallsFreeGoneCount;\n  a := SpeedCallsFreeAskedCount;\n  for i := 1 to 4 do begin\n"
           "    if i mod 2 = 0 then X := SpeedCallsFreeKeptNew else X := TStringList.Create;\n"
           "    X.Free;\n  end;\n"
           "  Result := (SpeedCallsFreeAskedCount - a) * 100 + SpeedCallsFreeGoneCount - g;\nend;",
           "= 2 ", true},
      },
      SpeedCallsFreeRun);
}

}  // namespace
}  // namespace kxtest
