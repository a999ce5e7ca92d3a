/*
 * Runs scripts that declare routines of shared libraries and call them, checking results, var
 * parameters and error codes. Ext builds a declaration bound to the test library, and UnitWith
 * wraps it in a unit whose main returns one expression, which Eval or ErrorOf then runs. The last
 * test declares the routine from the host on a program that is already compiled.
 */
#include "Helpers.h"

using namespace kxtest;

namespace {

const String Lib = KX_INTERPRETER_TESTLIB;

// A unit declaring Decl and returning Expr from main.
String UnitWith(const String& Decl, const String& Expr) {
  // Decl stands between the unit header and main, so it may hold several declarations, such as a
  // constant for the library name or a variable to pass.
  return "unit U;\n" + Decl + "\nfunction main: Variant;\nbegin\n  Result := " + Expr +
         ";\nend;\nend.";
}

String Ext(const String& Header, const String& Name) {
  // Header must bring its own closing semicolon, since the external directive follows it directly.
  return Header + " external '" + Lib + "' name '" + Name + "';";
}

}  // namespace

TEST(External, CallsLibraryFunctions) {
  // For the one-byte rows, 200 is $C8, which read as a signed byte is -56, and 300 is $12C, whose
  // low byte $2C is 44.
  struct {
    String Decl;
    String Expr;
    Variant Expected;
  } Cases[] = {
      {Ext("function Add(a, b: Integer): Integer;", "kx_add"), "Add(2, 3)", 5},
      // A 16-bit argument takes a full slot: the ones after it arrive intact.
      {Ext("function Mix(a: SmallInt; b, c: Integer): Integer;", "kx_mix"), "Mix(7, 8, 9)", 70809},
      {Ext("function Len(s: string): Integer;", "kx_len"), "Len('hello')", 5},
      {Ext("function IsEven(n: Integer): Boolean;", "kx_is_even"), "IsEven(4)", true},
      {Ext("function IsEven(n: Integer): Boolean;", "kx_is_even"), "IsEven(3)", false},
      {Ext("function Wide: Word;", "kx_wide"), "Wide", 0x2345},
      {"function Abs(n: Integer): Integer; external 'libc.so.6' name 'abs';", "Abs(-5)", 5},
      // One-byte results are the low byte read as the declared type (fpc gives -56, 5 and 44).
      {"function Abs(n: Integer): ShortInt; external 'libc.so.6' name 'abs';", "Abs(-200)", -56},
      {"function Abs(n: Integer): ShortInt; external 'libc.so.6' name 'abs';", "Abs(-5)", 5},
      {"function Abs(n: Integer): Byte; external 'libc.so.6' name 'abs';", "Abs(-300)", 44},
      {"const L = '" + Lib + "';\nfunction Add(a, b: Integer): Integer; external L name 'kx_add';",
       "Add(1, 1)", 2},
  };
  for (auto& C : Cases) {
    Variant V = Eval(UnitWith(C.Decl, C.Expr));
    EXPECT_TRUE(V == C.Expected) << C.Expr << " gave " << VarToStr(V);
  }
}

TEST(External, VarParametersComeBack) {
  // Inc1 runs twice on n, 41 to 43, and once on a[2], 6 to 7, so the result is 43 * 10 + 7 = 437.
  // An array element is passed by reference like a plain variable.
  Variant V = Eval("unit U;\n" + Ext("procedure Inc1(var x: Integer);", "kx_inc") +
                   "\nfunction main: Integer;\nvar n: Integer; a: array [1..2] of Integer;\n"
                   "begin n := 41; a[2] := 6; Inc1(n); Inc1(n); Inc1(a[2]); Result := n * 10 + a[2]; end;\nend.");
  EXPECT_EQ(V.AsInteger(), 437);
}

TEST(External, Failures) {
  struct {
    String Decl;
    String Expr;
    Integer Code;
    String Name;
  } Cases[] = {
      {"function F: Integer; external 'kx_no_such_library.so' name 'f';", "F", 184,
       "kx_no_such_library.so"},
      {Ext("function F: Integer;", "kx_no_such_function"), "F", 187, ""},
      {"function F: Integer; external '" + Lib + "' index 3;", "F", 187, ""},
      {Ext("function F(x: Double): Integer;", "kx_add"), "F(1.5)", 185, "F"},
      {Ext("function F(var s: string): Integer;", "kx_len") + "\nvar S: string;", "F(S)", 185, "F"},
      {Ext("procedure Inc1(var x: Integer);", "kx_inc"), "Inc1(7)", 191, "1"},
      {Ext("function F: string;", "kx_wide"), "F", 186, "F"},
      {Ext("function F(a, b: Integer): Integer;", "kx_add"), "F(1)", 182, ""},
      {"function F: Integer; external 5 name 'x';", "F", 103, "String constant"},
      {"function F: Integer; external 'x' named 'x';", "F", 103, "'name' or 'index'"},
  };
  for (auto& C : Cases) {
    TErrorResult R = ErrorOf(UnitWith(C.Decl, C.Expr));
    EXPECT_EQ(R.Code, C.Code) << C.Decl;
    // An empty Name in a row means the error's name is not compared.
    if (!C.Name.empty()) {
      EXPECT_EQ(R.Name, C.Name) << C.Decl;
    }
  }
}

TEST(External, DeclaredByTheHost) {
  TKxInterpreterProgram P(nullptr);
  String Source = "unit U; function main: Integer; begin Result := Add(20, 22); end; end.";
  P.SetSource(Source);
  P.Compile();
  // Add is declared only after Compile has accepted main's call to it, so the name is resolved
  // when main runs. The declaration must not show up in the source text.
  P.DeclareExternalFunction("function Add(a, b: Integer): Integer; external '" + Lib +
                            "' name 'kx_add';");
  EXPECT_EQ(P.GetSource(), Source);
  EXPECT_EQ(P.CallFunction("main", nullptr, {}).AsInteger(), 42);
  // Text that is no external declaration is refused, and the source stays as it was.
  EXPECT_THROW(P.DeclareExternalFunction("begin end"), EKxInterpreterError);
  EXPECT_EQ(P.GetSource(), Source);

  // Disabled external functions are not found.
  P.SetDisableExternalFunctions(true);
  try {
    P.CallFunction("main", nullptr, {});
    // Reached only if the call returns, which would mean the disabled function was still found.
    ADD_FAILURE();
  } catch (EKxInterpreterError& E) {
    EXPECT_EQ(E.ErrCode, 104);
  }
}
