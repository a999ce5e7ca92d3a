// Stores written straight over the run's last value, and the statements of
// blocks run without the statement hook: programs whose last value owns
// something (text, a Variant array, an object) before an Integer, Double or
// Int64 store, kinds changing from statement to statement, and hooks that
// host routines (or the hook itself) switch on and off inside nested blocks
// of loops beside break, continue, exit and raise. Each runs compiled
// (twice) and token-read with the same outcome, and under the sanitizers
// with nothing leaked or freed twice.
#include "Helpers.h"
#include "TestBindings.h"

using namespace kxtest;

namespace {

struct TRvipCase {
  const char* Source;
  const char* Want;  // empty: whatever the token reader gives
};

const TRvipCase RvipOwnedLastCases[] = {
    // Text, then an Integer, a Double and an Int64 store over it.
    {"unit T;\nfunction main: string;\nvar s: string; i: Integer; x: Double; n: Int64; k: Integer;\nbegin\n"
     "  i := 0; x := 0.5; n := 3000000000;\n"
     "  for k := 1 to 4 do begin\n    s := 'ab' + IntToStr(k);\n    i := i + k;\n"
     "    s := s + 'c';\n    x := x * 2.0;\n    s := Copy(s, 1, 2) + s;\n    n := n * 2;\n  end;\n"
     "  Result := s + ' ' + IntToStr(i) + ' ' + FloatToStr(x) + ' ' + IntToStr(n);\nend;\nend.",
     "abab4c 10 8 48000000000"},
    // A Variant array, then the in-place stores; the program ends on a Double.
    {"unit T;\nprocedure main;\nvar v: Variant; i: Integer; x: Double; n: Int64; k: Integer;\nbegin\n"
     "  i := 0; x := 1.0; n := 5000000000;\n"
     "  for k := 1 to 3 do begin\n    v := VarArrayCreate([0, 2], varVariant);\n    i := i + 1;\n"
     "    v := VarArrayOf([k, 'x', k * 2]);\n    n := n + 1;\n    v := VarArrayOf(['y']);\n    x := x + 0.5;\n  end;\nend;\nend.",
     "2.5"},
    // An object, Null and a Currency as the last value.
    {"unit T;\nfunction main: string;\nvar e: Exception; v: Variant; c: Currency; i: Integer; x: Double; n: Int64; k: Integer;\n"
     "begin\n  i := 0; x := 0.25; n := 4000000000;\n"
     "  for k := 1 to 3 do begin\n    e := Exception.Create('m' + IntToStr(k));\n    i := i + k;\n"
     "    e.Free;\n    v := Null;\n    x := x * 4.0;\n    c := 1.25 * k;\n    n := n - k;\n"
     "    v := Null;\n    i := i * 2;\n    c := c + 1;\n    x := x + 1.0;\n  end;\n"
     "  Result := IntToStr(i) + ' ' + FloatToStr(x) + ' ' + IntToStr(n) + ' ' + CurrToStr(c);\nend;\nend.",
     "22 37 3999999994 4.75"},
    // The last value's kind changes every statement: Boolean, Int64,
    // Integer, Double, text, Boolean.
    {"unit T;\nfunction main: string;\nvar b: Boolean; n: Int64; i: Integer; x: Double; s: string; v: Variant; k: Integer;\n"
     "begin\n  n := 1; i := 0; x := 0.0; s := '';\n"
     "  for k := 1 to 5 do begin\n    b := k mod 2 = 0;\n    n := n * 7;\n    i := i + k;\n    x := x + 0.5;\n"
     "    s := s + IntToStr(k);\n    b := n > 100;\n    v := b;\n    v := k;\n    n := n + 1;\n    v := 'q';\n    i := i * 1;\n  end;\n"
     "  Result := IntToStr(n) + ' ' + IntToStr(i) + ' ' + FloatToStr(x) + ' ' + s + ' ' + VarToStr(v);\nend;\nend.",
     "19608 15 2.5 12345 q"},
    // Boolean element stores, then an Int64 that overflows.
    {"unit T;\nfunction main: string;\nvar flags: array [0..5] of Boolean; n: Int64; i: Integer;\nbegin\n"
     "  n := 3037000499;\n  for i := 0 to 5 do begin\n    flags[i] := i mod 2 = 0;\n    n := n * 3037000499;\n  end;\n"
     "  Result := IntToStr(n);\nend;\nend.",
     ""},
    // The program ends on a Boolean element store after an Int64 one.
    {"unit T;\nprocedure main;\nvar flags: array [0..3] of Boolean; n: Int64; i: Integer;\nbegin\n"
     "  n := 6000000000;\n  for i := 0 to 3 do begin\n    n := n + i;\n    flags[i] := n > 6000000001;\n  end;\nend;\nend.",
     "True"},
};

class ReviewInPlaceOverOwned : public TCompiledAgreesTable<TRvipCase> {};

TEST_P(ReviewInPlaceOverOwned, CompiledAgreesWithTheTokenReader) {
  Check(GetParam());
}

INSTANTIATE_TEST_SUITE_P(LastValues, ReviewInPlaceOverOwned, ::testing::ValuesIn(RvipOwnedLastCases),
                         CaseIndexName<TRvipCase>);

// The hook each program switches on and off through host routines: it
// writes each statement's place; HookOff(n) in the hook itself clears the
// hook after n more statements.
struct TRvipHook {
  static inline TKxInterpreterProgram* Program = nullptr;
  static inline std::vector<String>* Lines = nullptr;
  static inline int OffAfter = -1;
  static void Statement(TObject*) {
    Lines->push_back(IntToStr(static_cast<TKxInterpreterExpression&>(*Program).PosBeg()));
    if (OffAfter > 0 && --OffAfter == 0) {
      OffAfter = -1;
      Program->SetOnStatement(TNotifyEvent());
    }
  }
  static void On(Variant& R, TKxInterpreterArgs&) {
    Program->SetOnStatement(TNotifyEvent(&Statement));
    R = 1;
  }
  static void Off(Variant& R, TKxInterpreterArgs&) {
    Program->SetOnStatement(TNotifyEvent());
    R = 2;
  }
  static void OffLater(Variant& R, TKxInterpreterArgs& Args) {
    OffAfter = Args.Values[0].AsInteger();
    R = 3;
  }
  static String Run(TKxInterpreterProgram& P, const String& Source, std::vector<String>& Out) {
    Program = &P;
    Lines = &Out;
    OffAfter = -1;
    P.SetOnStatement(TNotifyEvent());
    const String R = OutcomeOf(P, Source);
    P.SetOnStatement(TNotifyEvent());
    Program = nullptr;
    Lines = nullptr;
    return R;
  }
};

void RvipRegisterHooks() {
  RegisterTestBindings();
  static const bool Registered = [] {
    TKxInterpreterAdapter* A = GlobalKxInterpreterAdapter();
    A->AddFunction("Test", "RvipHookOn", TRvipHook::On, 0, {}, varInteger);
    A->AddFunction("Test", "RvipHookOff", TRvipHook::Off, 0, {}, varInteger);
    A->AddFunction("Test", "RvipHookOffLater", TRvipHook::OffLater, 1, {varInteger}, varInteger);
    return true;
  }();
  (void)Registered;
}

// The same places counted, the same outcome, compiled (twice) and token-read.
// (Want empty: whatever the token reader gives.)
void RvipExpectSameHooks(const char* Source, const char* Want) {
  TTokenRead Read;
  std::vector<String> WantLines;
  const String WantOut = TRvipHook::Run(Read, Source, WantLines);
  if (*Want) {
    EXPECT_EQ(WantOut, Want) << Source;
  }
  EXPECT_FALSE(WantLines.empty()) << Source;
  TKxInterpreterProgram Compiled(nullptr);
  for (int Pass = 1; Pass <= 2; ++Pass) {
    std::vector<String> Lines;
    EXPECT_EQ(TRvipHook::Run(Compiled, Source, Lines), WantOut) << Source << "\nrun " << Pass;
    EXPECT_EQ(Lines, WantLines) << Source << "\nrun " << Pass;
  }
}

TEST(ReviewBlockHooks, SwitchedOnAndOffInsideNestedBlocksOfLoops) {
  RvipRegisterHooks();
  const char* const Cases[][2] = {
      // On in an inner block, off two statements later in the same block,
      // on again on the next pass; continue and break in between.
      {"var i, j, n, k: Integer; begin n := 0;\n"
       "  for i := 1 to 5 do begin\n    n := n + 1;\n"
       "    for j := 1 to 3 do begin\n      if j = 2 then k := RvipHookOn;\n      n := n + j;\n"
       "      if (j = 3) and (i mod 2 = 0) then begin k := RvipHookOff; continue; end;\n"
       "      n := n * 2;\n      if n > 5000 then break;\n    end;\n"
       "    if i = 4 then begin k := RvipHookOff; break; end;\n    n := n - 1;\n  end;\n"
       "  Result := n; end",
       "4291"},
      // Off from inside a block that the hook was on for, then on again by a
      // statement of a nested block, in a while loop ending with exit.
      {"unit T;\nfunction main: Integer;\nvar i, k: Integer;\nbegin\n  Result := 0; i := 0; k := RvipHookOn;\n"
       "  while True do begin\n    i := i + 1;\n    begin\n      Result := Result + i;\n      k := RvipHookOff;\n"
       "      Result := Result * 2;\n    end;\n    if i mod 3 = 0 then begin\n      begin k := RvipHookOn; end;\n"
       "      Result := Result + 1;\n    end;\n    if i = 7 then exit;\n  end;\nend;\nend.",
       "512"},
      // The hook clears itself after three statements, inside the block of a
      // repeat loop; a later pass turns it on again.
      {"var i, n, k: Integer; begin n := 0; i := 0;\n"
       "  repeat\n    i := i + 1;\n    begin\n      if (i = 2) or (i = 5) then begin k := RvipHookOn; k := RvipHookOffLater(3); end;\n"
       "      n := n + i;\n      n := n + 1;\n      begin n := n * 2; n := n - 1; end;\n    end;\n"
       "  until i = 6;\n  Result := n; end",
       "303"},
      // raise from a block the hook came on in, caught around the loop; the
      // statements after run hooked, and off again within the handler.
      {"var i, n, k: Integer; begin n := 0;\n"
       "  try\n    for i := 1 to 9 do begin\n      n := n + i;\n      if i = 3 then begin k := RvipHookOn; n := n * 10; end;\n"
       "      if i = 5 then raise Exception.Create('stop');\n      n := n + 1;\n    end;\n"
       "  except\n    on E: Exception do begin n := n + Length(E.Message); k := RvipHookOff; n := n + 1000; end;\n  end;\n"
       "  n := n + 1;\n  Result := n; end",
       "1096"},
      // Switched on and off by script routines the block's statements call,
      // the hook set in one call and cleared in the next.
      {"unit T;\nfunction Up(x: Integer): Integer;\nbegin\n  Result := x + RvipHookOn;\nend;\n"
       "function Down(x: Integer): Integer;\nbegin\n  Result := x - RvipHookOff;\nend;\n"
       "function main: Integer;\nvar i, j: Integer;\nbegin\n  Result := 0;\n"
       "  for i := 1 to 4 do begin\n    for j := 1 to 3 do begin\n      if j = 2 then Result := Up(Result);\n"
       "      Result := Result + i * j;\n      if (i mod 2 = 0) and (j = 3) then begin Result := Down(Result); continue; end;\n"
       "      Result := Result + 1;\n    end;\n    if i = 3 then Result := Down(Result);\n  end;\nend;\nend.",
       ""},
      // On just before break, continue and exit in blocks nested in loops
      // of a called routine; off again after each.
      {"unit T;\nfunction Walk(m: Integer): Integer;\nvar i, j: Integer;\nbegin\n  Result := 0;\n"
       "  for i := 1 to 5 do begin\n    j := 0;\n    while j < 4 do begin\n      j := j + 1;\n"
       "      if j = m then begin Result := Result + RvipHookOn; continue; end;\n"
       "      if j = 3 then begin begin Result := Result + RvipHookOn; end; break; end;\n"
       "      Result := Result + RvipHookOff;\n    end;\n"
       "    if i = m then begin Result := Result * 10 + RvipHookOn; exit; end;\n  end;\nend;\n"
       "function main: Integer;\nbegin\n  Result := Walk(2) + Walk(9) * 1000;\nend;\nend.",
       ""},
  };
  for (const auto& C : Cases) RvipExpectSameHooks(C[0], C[1]);
}

}  // namespace
