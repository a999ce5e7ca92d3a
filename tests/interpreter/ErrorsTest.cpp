/*
 * Checks which error a script fails with and what that error carries: code, source offset, names,
 * unit and message. Two tests build error objects directly; the others run small scripts through
 * ErrorOf, which hands back the error's details for comparison, or through Eval where a value or a
 * C++ exception is expected. Scripts are kept minimal so that a single mistake decides the code.
 */
#include "TestBindings.h"

using namespace kxtest;

TEST(Errors, MessagesComeFromTheTable) {
  EKxInterpreterError E(104, 7, "Foo");
  EXPECT_EQ(E.Message(), "Undeclared identifier 'Foo'");
  EXPECT_EQ(E.ErrMessage, E.Message());
  EXPECT_EQ(E.ErrPos, 7);
  EXPECT_EQ(E.ErrLine, -1);
  EXPECT_FALSE(E.FPosAdded);
  // Code 103 inserts its names as given, so the caller supplies the quotes, while the text for 104
  // adds its own around Foo.
  EXPECT_EQ(EKxInterpreterError(103, 0, "'then'", "'x'").Message(), "'then' expected but 'x' found");
  // A code without a table entry yields an empty message instead of failing.
  EXPECT_EQ(EKxInterpreterError(999, 0).Message(), "");
  EXPECT_EQ(KxInterpreterErrors[0].ErrCode, 0);
  EXPECT_EQ(KxInterpreterErrors[KxInterpreterErrorCount - 1].ErrCode, 401);
  // Codes must rise strictly from 0 to 401, so a new entry has to go in at its sorted place and a
  // duplicate code fails here.
  for (int I = 1; I < KxInterpreterErrorCount; ++I)
    EXPECT_LT(KxInterpreterErrors[I - 1].ErrCode, KxInterpreterErrors[I].ErrCode);
}

// Assign takes over the code, ErrPos, both names and the message. The unit name, line and
// FPosAdded flag stay as the target had them, so B keeps line -1 although A has 3.
TEST(Errors, AssignCopiesDetailsButNotThePosition) {
  EKxInterpreterError A(111, 5, "x", "y");
  A.ErrUnitName = "U";
  A.ErrLine = 3;
  A.FPosAdded = true;
  EKxInterpreterError B(-1, -1);
  B.Assign(A);
  EXPECT_EQ(B.ErrCode, 111);
  EXPECT_EQ(B.ErrPos, 5);
  EXPECT_EQ(B.ErrName, "x");
  EXPECT_EQ(B.ErrName2, "y");
  EXPECT_EQ(B.Message(), A.Message());
  EXPECT_EQ(B.ErrUnitName, "");
  EXPECT_EQ(B.ErrLine, -1);
  EXPECT_FALSE(B.FPosAdded);
  // An exception of another class has no code to give, so only the message changes and 111 remains
  // from the previous Assign.
  B.Assign(EConvertError("plain"));
  EXPECT_EQ(B.Message(), "plain");
  EXPECT_EQ(B.ErrCode, 111);
  B.Clear();
  EXPECT_EQ(B.ErrPos, -1);
  EXPECT_EQ(B.ErrName, "");
}

TEST(Errors, FaultyScripts) {
  RegisterTestBindings();
  struct {
    const char* Source;
    Integer Code;
    const char* Name;
  } Cases[] = {
      {"var a, b: array [1..2] of Integer; begin a := b end", 2, ""},
      {"begin raise end", 4, ""},
      {"begin Result := 1 + 'x' end", 53, ""},
      {"begin { end", 101, ""},
      {"begin if true do Result := 1 end", 103, "'then'"},
      {"begin while true then Result := 1 end", 103, "'do'"},
      {"begin Result := 1; until end", 103, "'end'"},
      {"var i: Integer; begin for i = 1 to 2 do end", 103, "':'"},
      {"var i: Integer; begin for i := 1 of 2 do end", 103, "'to' or 'downto'"},
      {"var a: array (1) of Integer; begin end", 103, "'[' or 'of'"},
      {"begin case 1 of 1; end end", 103, "':'"},
      {"begin x := 1 end", 104, "x"},
      {"begin for j := 1 to 2 do end", 104, "j"},
      {"begin if 1 then end", 105, ""},
      {"begin while 1 do end", 105, ""},
      {"begin repeat until 1 end", 105, ""},
      {"begin raise 5 end", 106, ""},
      {"begin try HostFail('x') except on E: nil do end end", 106, ""},
      {"begin try HostFail('x') except on E: EUnknownClass do end end", 104, "EUnknownClass"},
      {"var i: Integer; begin for i := 'a' to 3 do end", 108, ""},
      {"begin case 'x' of 1: end end", 108, ""},
      {"var x: string; begin Result := [x] end", 108, ""},
      {"var x: Integer; begin x := 5; Result := x.foo end", 109, ""},
      {"begin Result := 1 2 end", 110, ""},
      {"var a: Integer; a: string; begin end", 111, "a"},
      {"var a: array [1..3] of Integer; begin a[4] := 1 end", 171, ""},
      {"var a: array [1..3] of Integer; begin Result := a[0] end", 171, ""},
      {"var a: array [1..3] of Integer; begin Result := a[1, 2] end", 172, ""},
      {"var s: string; begin s := 'ab'; Result := s[1, 1] end", 172, ""},
      {"var a: array [1..3, 1..2] of Integer; begin Result := a[1] end", 173, ""},
      {"var a: array [1..2,1..2,1..2,1..2,1..2,1..2,1..2,1..2,1..2,1..2,1..2] of Integer; begin end",
       174, ""},
      {"var a: array [3..1] of Integer; begin end", 175, ""},
      {"var x: Integer; begin Result := x[1] end", 176, ""},
      {"begin Result := CreateOleObject('Word.Application') end", 201, "CreateOleObject"},
      {"begin Result := GetActiveOleObject(1, 2) end", 181, ""},
  };
  for (auto& C : Cases) {
    TErrorResult R = ErrorOf(C.Source);
    EXPECT_EQ(R.Code, C.Code) << C.Source;
    // An empty Name in a row means the name is not compared, not that the error must have none.
    if (*C.Name) {
      EXPECT_EQ(R.Name, C.Name) << C.Source;
    }
  }
  TErrorResult Ole = ErrorOf("begin Result := CreateOleObject('Word.Application') end");
  EXPECT_EQ(Ole.Name2, RsEOleNotAvailable);
}

// Positions are zero-based character offsets into the source: in the first script "begin " fills 0
// to 5, so x is at 6. In the loop script the string 'a' starts at 31, but the error is placed at
// 38, on the 3 after "to".
TEST(Errors, PositionsPointAtTheOffendingToken) {
  struct {
    const char* Source;
    Integer Pos;
  } Cases[] = {
      {"begin x := 1 end", 6},
      {"begin Result := 1 + zz end", 20},
      {"begin if true do Result := 1 end", 14},
      {"var i: Integer; begin for i := 'a' to 3 do end", 38},
  };
  for (auto& C : Cases) EXPECT_EQ(ErrorOf(C.Source).Pos, C.Pos) << C.Source;
}

// String indexes run from 1 to the length, so 'abc' accepts 3 but refuses 0 and 4, and a string
// not yet assigned refuses even 1. These surface as ERangeError, unlike array bounds, which give
// interpreter code 171.
TEST(Errors, StringIndexOutOfRangeIsARangeError) {
  EXPECT_THROW(Eval("var s: string; begin s := 'abc'; Result := s[0] end"), ERangeError);
  EXPECT_THROW(Eval("var s: string; begin s := 'abc'; Result := s[4] end"), ERangeError);
  EXPECT_THROW(Eval("var s: string; begin Result := s[1] end"), ERangeError);
  EXPECT_EQ(Eval("var s: string; begin s := 'abc'; Result := s[3] end").AsString(), "c");
}

// F has no end condition, so the script can only finish by the interpreter stopping it; the test
// needs that to be an ordinary error with code 2, not an exhausted native stack.
TEST(Errors, DeepRecursionStopsWithAnInterpreterError) {
  TErrorResult R = ErrorOf(R"(
    unit U;
    function F(n: Integer): Integer; begin Result := F(n + 1); end;
    function main: Integer; begin Result := F(0); end;
    end.)");
  EXPECT_EQ(R.Code, 2);
  EXPECT_EQ(R.UnitName, "U");
  // Arrays and records are not taken by script functions.
  EXPECT_EQ(ErrorOf(R"(
    unit U;
    function F(a: Integer): Integer; begin Result := 1; end;
    function main: Integer; var a: array [1..2] of Integer; begin Result := F(a); end;
    end.)").Code, 2);
}

// Brackets, blocks and nested ifs must each hit a depth limit and give code 8. The brackets and
// blocks are left unclosed, so the limit has to be reported before the missing ends are noticed.
TEST(Errors, NestingIsBounded) {
  String Parens(100000, '('), Blocks, Ifs = "begin ";
  for (int I = 0; I < 50000; ++I) Blocks += "begin ";
  for (int I = 0; I < 50000; ++I) Ifs += "if false then ";
  EXPECT_EQ(ErrorOf(Parens + "1").Code, 8);
  EXPECT_EQ(ErrorOf(Blocks).Code, 8);
  EXPECT_EQ(ErrorOf(Ifs + "x := 1 end").Code, 8);
  // The limit must still leave room for 150 nested brackets, which evaluate normally to 1.
  String Fine(150, '(');
  EXPECT_EQ(Eval(Fine + "1" + String(150, ')')).AsInteger(), 1);
}
