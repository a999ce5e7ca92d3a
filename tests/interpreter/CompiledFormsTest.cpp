// Statement and expression forms compiled bodies used to hand to the token
// reader: each gives the token reader's value, error, place, line, last
// error, last value, stream position and hook trace, and a second compiled
// run hands nothing to the token reader.
#include <cstdint>
#include <sstream>
#include <string>

#include "Helpers.h"
#include "KxInterpreter_Classes.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// The outcome of Source in P as ListenedOutcomeOf gives it, with the last
// error the program keeps and its last value.
String CompiledFormsRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                        std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  try {
    return Out + " value " + VarToStr(P.Value());
  } catch (Exception& E) {
    // A last value with no text (a record) says what it is instead.
    return Out + " value of type " + IntToStr(VarType(P.Value()));
  }
}

// Everything compiled code handed to the token reader so far: statements,
// and the counts of every kind (expressions read alone among them).
std::uint64_t CompiledFormsHandedOver() {
  std::uint64_t N = KxTokenReadStatements();
  std::istringstream Kinds(KxTokenReadKinds());
  for (std::string Line; std::getline(Kinds, Line);) {
    const size_t Space = Line.rfind(' ');
    if (Space != std::string::npos) N += std::stoull(Line.substr(Space + 1));
  }
  return N;
}

// What a second compiled run of Source (the first compiles it) handed to
// the token reader.
std::uint64_t CompiledFormsTokenReads(const String& Source) {
  TKxInterpreterProgram P(nullptr);
  std::vector<String> Lines;
  CompiledFormsRun(P, Source, ltNothing, Lines);
  const std::uint64_t Before = CompiledFormsHandedOver();
  CompiledFormsRun(P, Source, ltNothing, Lines);
  return CompiledFormsHandedOver() - Before;
}

struct TCompiledFormsCase {
  const char* Name;
  const char* Source;
  const char* Result;  // how the outcome starts
};

void ExpectCompiledForms(std::initializer_list<TCompiledFormsCase> Cases) {
  for (const TCompiledFormsCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    ExpectBothWaysAgree<TTokenRead, TListenTo>(C.Name, C.Source, {ltNothing, ltStatements, ltAll},
                                               C.Result, false, CompiledFormsRun);
    EXPECT_EQ(CompiledFormsTokenReads(C.Source), 0u) << C.Name << "\n" << KxTokenReadKinds();
  }
}

}  // namespace

class CompiledForms : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestBindings();
    static const bool Classes = [] {
      KxInterpreter_Classes::RegisterKxInterpreterAdapter(GlobalKxInterpreterAdapter());
      return true;
    }();
    (void)Classes;
  }
};

// a[i, j] := e where the node's own store refuses: a value the element
// converts or cannot take, an index outside the array, stored by the
// array's name with the statement interpreter's errors and places.
TEST_F(CompiledForms, TwoDimensionalElementsTheNodeRefuses) {
  ExpectCompiledForms({
      {"a text no number reads for an Integer element",
       "unit A;\nfunction main: Variant;\nvar m: array[1..2, 1..2] of Integer;\nbegin\n"
       "  m[1, 2] := 'x';\n  Result := m[1, 2];\nend;\nend.",
       "EVariantTypeCastError"},
      {"a text a number reads, converted",
       "unit A;\nfunction main: Variant;\nvar m: array[1..2, 1..2] of Integer;\nbegin\n"
       "  m[2, 1] := '41';\n  Result := m[2, 1] + 1;\nend;\nend.",
       "= 42"},
      {"a Double for a Boolean element",
       "unit A;\nfunction main: Variant;\nvar m: array[0..1, 0..1] of Boolean; d: Double;\nbegin\n"
       "  d := 0.5;\n  m[0, 1] := d;\n  Result := m[0, 1];\nend;\nend.",
       ""},
      {"the first index outside the array",
       "unit A;\nfunction main: Variant;\nvar m: array[1..2, 1..2] of Integer; i: Integer;\nbegin\n"
       "  i := 3;\n  m[i, 1] := 5;\n  Result := m[1, 1];\nend;\nend.",
       "error"},
      {"the second index outside the array, in a loop that stored before",
       "unit A;\nfunction main: Variant;\nvar m: array[1..2, 1..2] of Integer; i: Integer;\nbegin\n"
       "  for i := 1 to 3 do\n    m[1, i] := i * 10;\n  Result := m[1, 2];\nend;\nend.",
       "error"},
  });
}

// x := nil, and o.f := e where the local o holds nil: the nil the
// adapters give is stored, and the designator of a nil owner raises
// where the statement interpreter raises, the last value o's own.
TEST_F(CompiledForms, NilStoredAndNilOwners) {
  ExpectCompiledForms({
      {"nil into a class-typed local, compared",
       "unit A;\nfunction main: Variant;\nvar L: TStringList;\nbegin\n  L := TStringList.Create;\n"
       "  L.Free;\n  L := nil;\n  Result := L = nil;\nend;\nend.",
       "= True"},
      {"nil into a Variant and a unit-level variable",
       "unit A;\nvar G: TObject;\nfunction main: Variant;\nvar v: Variant;\nbegin\n  v := 3;\n  v := nil;\n"
       "  G := nil;\n  Result := (v = nil) and (G = nil);\nend;\nend.",
       "= True"},
      {"nil into an element, compared beside a call",
       "unit A;\nfunction main: Variant;\nvar a: array[0..2] of TObject; k: Integer;\nbegin\n  a[1] := nil;\n"
       "  k := 0;\n  if (a[1] = nil) and (Length(IntToStr(k)) = 1) then k := 5;\n  Result := k;\nend;\nend.",
       "= 5"},
      {"nil compared in an on clause, whose variable grows the frame",
       "unit A;\nfunction main: Variant;\nvar k: Integer; o: TObject;\nbegin\n  k := 0;\n  o := nil;\n  try\n"
       "    raise Exception.Create('x');\n  except\n    on E: Exception do\n      if (o = nil) and (k = 0) then k := 7;\n"
       "  end;\n  Result := k;\nend;\nend.",
       "= 7"},
      {"nil into an Integer",
       "unit A;\nfunction main: Variant;\nvar n: Integer;\nbegin\n  n := 4;\n  n := nil;\n  Result := n;\nend;\nend.",
       ""},
      {"a member of a nil object assigned",
       "unit A;\nfunction main: Variant;\nvar L: TStringList;\nbegin\n  L := nil;\n  L.Text := 'a';\n"
       "  Result := 1;\nend;\nend.",
       "error 109"},
      {"a member of a never assigned object assigned",
       "unit A;\nfunction main: Variant;\nvar L: TStringList;\nbegin\n  L.Text := 'a';\n  Result := 1;\nend;\nend.",
       "error 109"},
      {"a member of an object freed and set to nil in a loop",
       "unit A;\nfunction main: Variant;\nvar L: TStringList; i: Integer; s: String;\nbegin\n  L := TStringList.Create;\n"
       "  for i := 1 to 2 do begin\n    s := s + 'x';\n    L.Text := s;\n    Result := L.Text;\n    L.Free;\n    L := nil;\n"
       "  end;\nend;\nend.",
       "error 109"},
  });
}

}  // namespace kxtest
