// A routine whose frame holds only plain values (numbers, Booleans, Bytes)
// takes arguments of its parameters' own types bit for bit, and a statement
// calling routines straight may now give var parameters to its last call.
// These programs go where that could part from the token reader: arguments
// of other types (converted the general way), var parameters through the
// nested call and through recursion, a var parameter given to the first of
// two calls joined by an operator (the second must see the value written
// back), an exception while the arguments are worked out, recursion past
// the nesting limit on both paths, and a host that writes values of other
// types into a plain frame from the statement hook.
// Each runs compiled twice (the second run takes what the first kept) and
// token-read, with the same outcome.
#include "Helpers.h"
#include "TestBindings.h"

using namespace kxtest;

namespace {

struct TLeanCase {
  const char* Name;
  const char* Source;
  const char* Want;  // the outcome; empty: whatever the token reader gives
};

const TLeanCase LeanCases[] = {
    {"arguments of other types than the parameters' go the general way, converted",
     "unit T;\n"
     "function Mix(d: Double; b: Boolean; k: Byte): Double;\nbegin\n"
     "  if b then Result := d + k else Result := d - k;\nend;\n"
     "function Pick(b: Boolean; n: Integer): Integer;\nbegin\n"
     "  if b then Result := n else Result := -n;\nend;\n"
     "function main: string;\nvar i: Integer; bb: Byte; acc: Double; v: Variant; s: Integer;\n"
     "begin\n  acc := 0;\n  s := 0;\n  bb := 3;\n  v := '7';\n"
     "  for i := 1 to 6 do begin\n    acc := acc + Mix(i, i mod 2 = 0, bb);\n"
     "    acc := acc + Mix(1.5, i > 3, 2);\n    s := s + Pick(i > 2, i) + Pick(True, v);\n  end;\n"
     "  Result := FloatToStr(acc) + '/' + IntToStr(s);\nend;\nend.",
     "30/57"},
    {"a var parameter through recursion and through the nested call",
     "unit T;\n"
     "function Dec1(n: Integer): Integer;\nbegin\n  Result := n - 1;\nend;\n"
     "procedure Fill(var acc: Integer; n: Integer);\nbegin\n"
     "  if n > 0 then begin\n    acc := acc + n;\n    Fill(acc, Dec1(n));\n  end;\nend;\n"
     "function Count(var k: Integer; n: Integer): Integer;\nbegin\n"
     "  k := k + 1;\n  if n = 0 then Result := k else Result := Count(k, n - 1);\nend;\n"
     "function main: string;\nvar a, k, r: Integer;\nbegin\n  a := 0;\n  k := 0;\n"
     "  Fill(a, 10);\n  r := Count(k, Dec1(5));\n"
     "  Result := IntToStr(a) + '/' + IntToStr(k) + '/' + IntToStr(r);\nend;\nend.",
     "55/5/5"},
    {"a var parameter in either call of two joined by an operator",
     "unit T;\n"
     "function Bump(var k: Integer): Integer;\nbegin\n  k := k + 10;\n  Result := k;\nend;\n"
     "function Id(n: Integer): Integer;\nbegin\n  Result := n;\nend;\n"
     "function main: string;\nvar i, k, a, b, s: Integer;\nbegin\n  k := 1;\n  s := 0;\n"
     "  for i := 1 to 3 do begin\n    a := Bump(k) + Id(k);\n    b := Id(k) + Bump(k);\n"
     "    s := s + a * 1000 + b;\n  end;\n"
     "  Result := IntToStr(s) + '/' + IntToStr(k);\nend;\nend.",
     "186216/61"},
    {"an argument raises while the values are worked out, after the nested call ran",
     "unit T;\nvar calls: Integer;\n"
     "function Id(n: Integer): Integer;\nbegin\n  calls := calls + 1;\n  Result := n;\nend;\n"
     "function Add(a, b: Integer): Integer;\nbegin\n  Result := a + b;\nend;\n"
     "function main: string;\nvar i, r: Integer; acc: string;\nbegin\n  calls := 0;\n  acc := '';\n"
     "  for i := 1 to 4 do\n    try\n      r := Add(Id(i), 100 div (3 - i));\n"
     "      acc := acc + IntToStr(r) + ',';\n"
     "    except\n      on E: Exception do acc := acc + 'x,';\n    end;\n"
     "  Result := acc + IntToStr(calls);\nend;\nend.",
     ""},
    {"recursion past the nesting limit with a var parameter, caught, then calls go on",
     "unit T;\n"
     "procedure Deep(var k: Integer);\nbegin\n  k := k + 1;\n  Deep(k);\nend;\n"
     "function Sum(n: Integer): Integer;\nbegin\n"
     "  if n = 0 then Result := 0 else Result := n + Sum(n - 1);\nend;\n"
     "function main: string;\nvar k: Integer; ok: Boolean;\nbegin\n  k := 0;\n  ok := False;\n"
     "  try\n    Deep(k);\n  except\n    ok := True;\n  end;\n"
     "  Result := BoolToStr(ok, True) + '/' + IntToStr(k) + '/' + IntToStr(Sum(50));\nend;\nend.",
     ""},
    {"plain recursion past the nesting limit, uncaught",
     "unit T;\n"
     "function Down(n: Integer; b: Boolean): Integer;\nbegin\n  Result := Down(n + 1, not b);\nend;\n"
     "function main: Integer;\nbegin\n  Result := Down(0, True);\nend;\nend.",
     ""},
};

class LeanCalls : public TCompiledAgreesTable<TLeanCase> {};

TEST_P(LeanCalls, CompiledAgreesWithTheTokenReader) {
  Check(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Shapes, LeanCalls, ::testing::ValuesIn(LeanCases), CaseIndexName<TLeanCase>);

// A host writes a string, then a Double, into variables of a frame declared
// Integer and Boolean while the routine runs: the frame is given back with
// what it holds freed, and later calls (hook off) start from clean frames.
// What the host sees of the locals and the results match the token reader.
TEST(LeanCallsHost, ValuesOfOtherTypesWrittenIntoAPlainFrame) {
  const String Source =
      "unit T;\n"
      "function Sq(n: Integer; b: Boolean): Integer;\nvar t: Integer;\nbegin\n"
      "  t := n * n;\n  if b then Result := t else Result := -t;\nend;\n"
      "function main: Integer;\nvar i, s: Integer;\nbegin\n  s := 0;\n"
      "  for i := 1 to 4 do s := s + Sq(i, i > 2);\n  Result := s;\nend;\nend.";
  RegisterTestBindings();
  auto Trace = [&](TKxInterpreterProgram& P) {
    std::vector<String> Lines;
    int Statements = 0;
    P.SetOnStatement(TNotifyEvent([&](TObject*) {
      TKxInterpreterVarList* Locals = P.GetLocalVars();
      if (!Locals || P.GetFunStackCount() < 2) return;
      String L;
      for (Integer I = 0; I < Locals->Count(); ++I)
        L += " " + (*Locals)[I]->Identifier + "=" + VarToStr((*Locals)[I]->Value);
      Lines.push_back(L);
      ++Statements;
      if (TKxInterpreterVar* V = Locals->FindVar(String(), "b"); V && Statements % 3 == 1)
        V->Value = String("text held by the frame");
      if (TKxInterpreterVar* V = Locals->FindVar(String(), "t"); V && Statements % 4 == 2)
        V->Value = 2.5;
    }));
    Lines.push_back(OutcomeOf(P, Source));
    P.SetOnStatement(TNotifyEvent());
    P.Run();
    Lines.push_back(VarToStr(P.Value()));
    P.Run();
    Lines.push_back(VarToStr(P.Value()));
    return Lines;
  };
  TTokenRead Read;
  const std::vector<String> Want = Trace(Read);
  EXPECT_EQ(Want.back(), "20");
  TKxInterpreterProgram Compiled(nullptr);
  EXPECT_EQ(Trace(Compiled), Want);
}

}  // namespace
