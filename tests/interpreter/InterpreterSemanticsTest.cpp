// Observable behaviour of scripts, pinned case by case: values, errors (code,
// position, line, names, unit), the order of host callbacks and statement
// counts. Every script runs twice in the same interpreter object, and both
// runs must agree: state left over from a first run (parsed source, cached
// lookups) must never change what a second run does.
#include "Helpers.h"
#include "KxInterpreter_Contnrs.h"
#include "KxInterpreter_KxInterpreter.h"
#include "KxInterpreter_all.h"
#include "SysUtils.h"

#include <functional>
#include <map>

using namespace kxtest;

namespace {

// The shipped bindings of the framework units, on an adapter of their own so
// that nothing other tests register on the global adapter can shadow a name.
TKxInterpreterAdapter* SemanticsAdapter() {
  // The lambda runs on the first call alone, so each TSemProgram and TSemFunction ends up pointing
  // at one and the same adapter. It is never deleted and so outlives the interpreter objects that
  // hold the pointer. Anything added to it later would be seen by all cases that run afterwards,
  // which is why tests put their own names into units or host handlers instead.
  static TKxInterpreterAdapter* A = [] {
    auto* R = new TKxInterpreterAdapter(nullptr);
    RegisterKxInterpreterAdapters(R);
    KxInterpreter_KxInterpreter::RegisterKxInterpreterAdapter(R);
    KxInterpreter_Contnrs::RegisterKxInterpreterAdapter(R);
    return R;
  }();
  return A;
}

// A program on the standard bindings whose used units come from a map that
// the test may change between runs.
class TSemProgram : public TKxInterpreterProgram {
 public:
  // The units stored here are only defaults. A test may overwrite or extend them at any time
  // before a run, as ErrorsAcrossUnits does when it puts its own text under Lib.
  TSemProgram() : TKxInterpreterProgram(nullptr) {
    // This pointer is what makes IntToStr, TStringList, StrToInt and the other library names known
    // to the scripts. It has to be set before the first run, because names are looked up through
    // it while a script executes.
    FSharedAdapter = SemanticsAdapter();
    // GetN reads n from inside Lib, and n starts at 0. A script that sets an n of its own and then
    // calls GetN can therefore tell which of the two variables was reached.
    Units["Lib"] = "unit Lib; var n: Integer; function GetN: Integer; begin Result := n; end; end.";
    // Two units that call each other, for scripts that use them.
    Units["Even"] =
        "unit Even; uses Odd;\n"
        "function IsEven(n: Integer): Integer;\n"
        "begin if n = 0 then Result := 1 else Result := IsOdd(n - 1); end;\nend.";
    // The two units name each other in their uses clauses, so loading has to cope with a cycle,
    // and each call hands over to the other unit. IsEven(6) alternates down to IsEven(0) and gives
    // 1, while IsEven(3) passes IsOdd(2) and IsEven(1) and ends in IsOdd(0), which gives 0.
    Units["Odd"] =
        "unit Odd; uses Even;\n"
        "function IsOdd(n: Integer): Integer;\n"
        "begin if n = 0 then Result := 0 else Result := IsEven(n - 1); end;\nend.";
  }
  // Answers the interpreter's request for the text of a used unit from the map, as it stands at
  // that moment. Since the text is asked for again on each run, a test can change an entry between
  // two runs and see the new code take effect without calling SetSource again.
  bool GetUnitSource(const String& UnitName, String& Source) override {
    // Counted before the lookup, so a name that is not in the map is counted too.
    // SourceChangesBetweenRuns relies on the count to show that two runs ask for L twice.
    ++Requests[UnitName];
    auto It = Units.find(UnitName);
    // A unit the map lacks is left to the base class, so the interpreter's own handling of an
    // unknown unit stays in force. The uses Nowhere case depends on that to get error 56 instead
    // of an answer made up here.
    if (It == Units.end()) return TKxInterpreterProgram::GetUnitSource(UnitName, Source);
    Source = It->second;
    return true;
  }
  // Unit name to source text. Tests write to it directly; entries stay until the object goes, so a
  // later script in the same object can still use a unit that an earlier check added.
  std::map<String, String> Units;
  // Unit name to the number of requests since the object was made. It is never reset, so
  // expectations on it are totals over all runs and not counts for one run.
  std::map<String, int> Requests;
};

// Gives the Variant's type a short tag, so that an expected text pins the type along with the
// value: 8 / 4 must be "d:2" and not "i:2". Both string types share the tag s. A type without a
// tag of its own shows its numeric code, which is how ord('A') comes out as "t17:65" and
// VarType(5) as "t18:3".
String TypeTag(const Variant& V) {
  switch (VarType(V)) {
    case varEmpty: return "empty";
    case varNull: return "null";
    case varInteger: return "i";
    case varInt64: return "i64";
    case varDouble: return "d";
    case varBoolean: return "b";
    case varString:
    case varUString: return "s";
    default: return "t" + IntToStr(Integer(VarType(V)));
  }
}

// One run, told as text: "i:5", "s:abc", "b:True", "d:3.5" for a value;
// "err 104 @6 L-1 name=x unit=" for an interpreter error; "exc EClass: message"
// for any other exception.
String Outcome(TKxInterpreterExpression& P) {
  // Turns whatever a run does into one line of text, so values and failures can be compared with
  // the same EXPECT_EQ. It takes the base expression type, so both TSemProgram and TSemFunction
  // can be passed. The script is expected to be set already; the function only runs it and does
  // not reset anything between calls.
  try {
    P.Run();
    const Variant& V = P.Value();
    String T = TypeTag(V);
    // An empty or null value has no text worth showing, so the tag stands alone without a colon.
    // Expected strings for these must therefore be "empty" or "null", while an empty string still
    // prints as "s:".
    if (T == "empty" || T == "null") return T;
    return T + ":" + VarToStr(V);
  } catch (EKxInterpreterError& E) {
    // ErrPos counts characters from 0 and ErrLine counts lines from 1. Line -1 appears for sources
    // that are a bare expression or block; sources that start with unit or program report a real
    // line and the unit's name. In "begin Result := zork; end" the name starts at character 16, so
    // the text reads "err 104 @16 L-1 name=zork unit=".
    return "err " + IntToStr(E.ErrCode) + " @" + IntToStr(E.ErrPos) + " L" + IntToStr(E.ErrLine) +
           " name=" + E.ErrName + " unit=" + E.ErrUnitName;
  } catch (Exception& E) {
    // Where a host exception left the script is kept in the last error.
    const EKxInterpreterError* L = P.LastError();
    // The bracket tells how much the interpreter noted about an exception it did not create
    // itself. A division by zero in a bare expression leaves code and line at -1, "[-1 L-1 ]". The
    // same division in a block is noted with code 6, and in a unit also with line and unit, as in
    // "[6 L4 U]". An exception from an adapter function is noted with code 6 even in a bare
    // expression, as StrToInt('12a') shows.
    return "exc " + String(E.ClassName()) + ": " + E.Message() + " [" + IntToStr(L->ErrCode) + " L" +
           IntToStr(L->ErrLine) + " " + L->ErrUnitName + "]";
  }
}

// The statement interpreter on its own, without units or the program's hooks.
class TSemFunction : public TKxInterpreterFunction {
 public:
  // Uses the same adapter as TSemProgram, so a difference in outcome between the two comes from
  // the layer around the block and not from the names available to it.
  TSemFunction() : TKxInterpreterFunction(nullptr) { FSharedAdapter = SemanticsAdapter(); }
};

// One script with its expected Outcome text. The struct holds bare pointers and owns nothing, so
// text built at run time must be kept alive by the caller until the cases have run, as
// ElementsAndFieldsBesideCalls does with its Sources vector.
struct TSemCase {
  const char* Name;
  const char* Source;
  const char* Expected;
};

// Runs Source twice in P; both outcomes must equal Expected.
void Check(TSemProgram& P, const TSemCase& C, const char* Where = "") {
  // The source is set once and then run twice. Setting it again before the second run could
  // discard the very state, such as parsed text or cached lookups, whose reuse is being tested.
  P.SetSource(C.Source);
  String First = Outcome(P);
  String Second = Outcome(P);
  EXPECT_EQ(First, C.Expected) << C.Name << Where;
  // The second run is compared with the first and not with the expectation. A script that is wrong
  // in the same way both times thus fails once, while a failure on this line means that the first
  // run left something behind.
  EXPECT_EQ(Second, First) << C.Name << Where << " (second run)";
}

// Each case in an object of its own, then all cases one after the other in
// one object: a fault that shows only after another script ran in the same
// object is told apart from one in the script itself.
void RunCases(const std::vector<TSemCase>& Cases,
              const std::function<void(TSemProgram&)>& Setup = nullptr) {
  // A fresh object per case keeps a failure here tied to the case's own script. Setup runs before
  // the source is set, so units it adds are in place when the script is first read.
  for (const TSemCase& C : Cases) {
    TSemProgram P;
    if (Setup) Setup(P);
    Check(P, C);
  }
  // The second pass puts all scripts through one object in table order, so each case runs four
  // times in all. Order matters here: a case can fail in this pass because of what the case before
  // it left, and moving cases around changes which pairs are tested.
  TSemProgram Shared;
  if (Setup) Setup(Shared);
  for (const TSemCase& C : Cases) Check(Shared, C, " (shared object)");
}

}  // namespace

// ---------------------------------------------------------------------------
// Operators
// ---------------------------------------------------------------------------

TEST(InterpreterSemantics, IntegerOperators) {
  // An integer result takes the smallest fitting form: 2147483647 + 1 becomes a 64-bit 2147483648,
  // but -2147483647 - 1 still fits and stays "i". Past 64 bits there is no wrap and no change to a
  // real, only error 53 at character 23, the end of the text. Shifts work on 32 bits: -16 is
  // 4294967280 unsigned, and shifted right by 2 gives 1073741820; a shift by 32 acts as one by 0,
  // so 1 stays 1. For -7 the quotient by 2 is -3, which leaves the remainder -1.
  RunCases({
      {"add", "2 + 3", "i:5"},
      {"subtract below zero", "2 - 5", "i:-3"},
      {"multiply", "6 * 7", "i:42"},
      {"div truncates toward zero", "-7 div 2", "i:-3"},
      {"mod takes the dividend's sign", "-7 mod 2", "i:-1"},
      {"mod positive", "17 mod 5", "i:2"},
      {"slash gives a real", "7 / 2", "d:3.5"},
      {"slash of exact division is still real", "8 / 4", "d:2"},
      {"shl", "3 shl 4", "i:48"},
      {"shr", "48 shr 4", "i:3"},
      {"and bitwise", "12 and 10", "i:8"},
      {"or bitwise", "12 or 10", "i:14"},
      {"xor bitwise", "12 xor 10", "i:6"},
      {"not bitwise", "not 0", "i:-1"},
      {"not of five", "not 5", "i:-6"},
      {"hex literal", "$10 * 2", "i:32"},
      {"unary minus", "-5", "i:-5"},
      {"unary minus twice", "- -5", "i:5"},
      {"minus a negative", "5 - -3", "i:8"},
      {"unary minus binds to its operand only", "-2 + 3", "i:1"},
      {"unary minus after an operator", "2 * -3", "i:-6"},
      {"unary plus", "+4", "i:4"},
      {"max int stays", "2147483647", "i:2147483647"},
      {"sum past max int widens to 64 bits", "2147483647 + 1", "i64:2147483648"},
      {"product past max int widens to 64 bits", "65536 * 65536", "i64:4294967296"},
      {"min int", "-2147483647 - 1", "i:-2147483648"},
      {"64-bit product", "2147483647 * 2147483647", "i64:4611686014132420609"},
      {"64-bit literal", "4294967296", "i64:4294967296"},
      {"past the 64-bit range", "9223372036854775807 + 1", "err 53 @23 L-1 name= unit="},
      {"mod by a negative", "7 mod -2", "i:1"},
      {"shr is a logical 32-bit shift", "-16 shr 2", "i:1073741820"},
      {"shl into the sign bit", "1 shl 31", "i:-2147483648"},
      {"shl counts wrap at 32", "1 shl 32", "i:1"},
  });
}

// Which operand forces a real result is pinned by the tag. One real operand is enough, so 2.5 * 4
// is "d:10", and numeric text beside a number also gives a real, so '3' + 2 is "d:5" and not "i:5"
// or "s:32". The fractions used, such as 0.25 and 0.75, are exact in binary, which is why the sums
// can be compared with = without a tolerance.
TEST(InterpreterSemantics, RealAndMixedOperators) {
  // With div and mod the real operand is rounded before the operation: 7.5 becomes 8, so 7.5 div 2
  // is 4 and 7.5 mod 2 is 0. Cutting off the fraction instead would give 3 and 1, so both cases
  // fail if the rounding is changed.
  RunCases({
      {"real add", "1.5 + 2.25", "d:3.75"},
      {"int plus real", "1 + 2.5", "d:3.5"},
      {"real times int", "2.5 * 4", "d:10"},
      {"real minus int", "2.5 - 3", "d:-0.5"},
      {"real compare int equal", "2.0 = 2", "b:True"},
      {"int less than real", "2 < 2.5", "b:True"},
      {"real greater", "3.5 > 3", "b:True"},
      {"negative real", "-0.5 * 2", "d:-1"},
      {"real division", "1 / 4", "d:0.25"},
      {"unary minus of a real", "-2.5", "d:-2.5"},
      {"real sums compare exactly when representable", "0.5 + 0.25 = 0.75", "b:True"},
      {"div rounds a real operand first", "7.5 div 2", "i:4"},
      {"mod rounds a real operand first", "7.5 mod 2", "i:0"},
      {"numeric text times a number", "'3' * 2", "d:6"},
      {"numeric text plus a number", "'3' + 2", "d:5"},
      {"number plus numeric text", "2 + '3'", "d:5"},
      {"numeric text equals a number", "'10' = 10", "b:True"},
  });
}

// True is -1 when it takes part in a number operation. So true and 1 is a bitwise operation on -1
// and 1 and gives the integer 1, while true and false stays Boolean. The tag in the expected text
// tells the two apart.
TEST(InterpreterSemantics, BooleanAndStringOperators) {
  // Strings are ordered by character codes with case kept, and a text that is the beginning of
  // another is less than it: 'ab' < 'abc'. A code such as #97 is an ordinary one-character string,
  // so codes can be joined with + and compared with quoted text.
  RunCases({
      {"and", "true and false", "b:False"},
      {"or", "true or false", "b:True"},
      {"xor", "true xor true", "b:False"},
      {"not", "not false", "b:True"},
      {"not not", "not not true", "b:True"},
      {"not binds tightest", "not true or true", "b:True"},
      {"boolean equality", "true = true", "b:True"},
      {"boolean order", "false < true", "b:True"},
      {"concatenation", "'ab' + 'cd'", "s:abcd"},
      {"string less", "'abc' < 'abd'", "b:True"},
      {"string compare is case-sensitive", "'abc' = 'ABC'", "b:False"},
      {"shorter string is less", "'ab' < 'abc'", "b:True"},
      {"string not equal", "'a' <> 'b'", "b:True"},
      {"string greater or equal", "'b' >= 'a'", "b:True"},
      {"empty string", "'' + ''", "s:"},
      {"char codes", "#72 + #105", "s:Hi"},
      {"doubled quote", "'a''b'", "s:a'b"},
      {"Boolean and a number", "true and 1", "i:1"},
      {"char code equals its character", "'a' = #97", "b:True"},
  });
}

// Most of these scripts use operands for which another grouping gives another value. In 1 + 3 and
// 2 the and goes first, 3 and 2 is 2, and the sum is 3; adding first would give 4 and 2, which is
// 0. In 1 + 1 xor 3 the sum 2 xor 3 gives 1, where xor first would give 3. In not 1 = 2 the
// operator makes -2, so the comparison is false. In 1 < 2 and 3 < 4 the middle 2 and 3 is 2, 1 < 2
// is true, and true, being -1, is below 4.
TEST(InterpreterSemantics, Precedence) {
  // The priorities are the library's own: and sits between the multiplying
  // and adding operators, xor with the comparisons, >= and <= below =.
  RunCases({
      {"multiply before add", "1 + 2 * 3", "i:7"},
      {"left association of minus", "10 - 4 - 3", "i:3"},
      {"left association of div", "100 div 10 div 5", "i:2"},
      {"parentheses", "(1 + 2) * 3", "i:9"},
      {"and before plus", "1 + 3 and 2", "i:3"},
      {"and after multiply", "3 * 3 and 5", "i:1"},
      {"or with plus, left to right", "1 or 2 + 4", "i:7"},
      {"xor after plus", "1 + 1 xor 3", "i:1"},
      {"comparison of sums", "1 + 2 = 3", "b:True"},
      {"equal before greater-or-equal", "1 = 1 >= true", "b:True"},
      {"equal before less-or-equal", "2 = 3 <= false", "b:True"},
      {"xor then equal, left to right", "1 xor 3 = 2", "b:True"},
      {"comparisons chain left to right", "1 < 2 = true", "b:True"},
      {"comparisons need parentheses around and", "(1 < 2) and (3 < 4)", "b:True"},
      {"not before and", "not false and false", "b:False"},
      {"mod with multiply left to right", "2 * 7 mod 4", "i:2"},
      {"shl with multiply left to right", "2 * 2 shl 2", "i:16"},
      {"deep parentheses", "((((2))))", "i:2"},
      {"comparisons around and compare against its result", "1 < 2 and 3 < 4", "b:True"},
      {"not before equal", "not 1 = 2", "b:False"},
      {"in is no operator: the expression ends before it", "3 in [1, 3]", "i:3"},
  });
}

// Three kinds of failure appear: text that cannot be read (103, 110), operands that do not fit the
// operator (53), and exceptions of the arithmetic itself, which keep their own class. 1 div 0, 1 /
// 0 and 0 / 0 each raise a different one, so a script's handler can tell them apart.
TEST(InterpreterSemantics, OperatorErrors) {
  // An operator's error is placed after its right operand, when both values are known: 'a' + 1 has
  // seven characters and reports 7. Two operands in a row are likewise reported after the second,
  // so "1 2" gives 3. A word that is no operator, as in 3 in [1, 3], does not raise 110; there the
  // expression just ends with the value 3.
  RunCases({
      {"integer division by zero", "1 div 0", "exc EDivByZero: Division by zero [-1 L-1 ]"},
      {"mod by zero", "1 mod 0", "exc EDivByZero: Division by zero [-1 L-1 ]"},
      {"string plus number", "'a' + 1", "err 53 @7 L-1 name= unit="},
      {"true counts as minus one in arithmetic", "true + 1", "i:0"},
      {"missing operand", "1 +", "err 103 @3 L-1 name=Expression unit="},
      {"two operands in a row", "1 2", "err 110 @3 L-1 name= unit="},
      {"unclosed parenthesis", "(1 + 2", "err 103 @6 L-1 name=')' unit="},
      {"real division by zero", "1 / 0", "exc EZeroDivide: Floating point division by zero [-1 L-1 ]"},
      {"real zero by zero", "0 / 0", "exc EInvalidOp: Invalid floating point operation [-1 L-1 ]"},
  });
}

// ---------------------------------------------------------------------------
// Names
// ---------------------------------------------------------------------------

TEST(InterpreterSemantics, ShadowingOfNames) {
  // A name is looked for among locals, parameters and local constants first, then among the unit's
  // variables and constants, then in the adapter, and only after that among the script's own
  // functions. That is why a unit variable Trim hides the library's Trim, yet a script function
  // IntToStr is never reached and IntToStr(5) gives "5". A caller's locals are not on this path,
  // so G cannot read secret. Other units' variables can be read and, without a qualifier, also
  // written; an assignment to Lib.n is refused with 104.
  RunCases({
      {"local before unit variable", R"(
        unit U; var x: Integer;
        function main: Integer; var x: Integer;
        begin x := 1; Result := x; end;
        end.)", "i:1"},
      {"unit variable untouched by the local", R"(
        unit U; var x: Integer;
        procedure P; var x: Integer; begin x := 9; end;
        function main: Integer; begin x := 4; P; Result := x; end;
        end.)", "i:4"},
      {"parameter before unit variable", R"(
        unit U; var x: Integer;
        function F(x: Integer): Integer; begin Result := x; end;
        function main: Integer; begin x := 5; Result := F(7) * 10 + x; end;
        end.)", "i:75"},
      {"assigning a parameter leaves the unit variable", R"(
        unit U; var x: Integer;
        procedure P(x: Integer); begin x := 100; end;
        function main: Integer; begin x := 5; P(1); Result := x; end;
        end.)", "i:5"},
      {"local before adapter function", R"(
        var Length: Integer;
        begin Length := 3; Result := Length + 1; end)", "i:4"},
      {"parameter before adapter function", R"(
        unit U;
        function F(Trim: string): string; begin Result := Trim + '!'; end;
        function main: string; begin Result := F('  a '); end;
        end.)", "s:  a !"},
      {"unit variable before adapter function", R"(
        unit U; var Trim: string;
        function main: string; begin Trim := 'x'; Result := Trim + Trim; end;
        end.)", "s:xx"},
      {"unit constant before adapter constant", R"(
        unit U; const varInteger = 7;
        function main: Integer; begin Result := varInteger; end;
        end.)", "i:7"},
      {"adapter constant seen without a shadow", "varInteger", "i:3"},
      {"adapter function wins over a script function of the same name", R"(
        unit U;
        function IntToStr(i: Integer): string; begin Result := 'mine'; end;
        function main: string; begin Result := IntToStr(5); end;
        end.)", "s:5"},
      {"local before script function", R"(
        unit U;
        function F: Integer; begin Result := 1; end;
        function main: Integer; var F: Integer; begin F := 2; Result := F; end;
        end.)", "i:2"},
      {"local constant before unit variable", R"(
        unit U; var n: Integer;
        function main: Integer; const n = 3; begin Result := n; end;
        end.)", "i:3"},
      {"names ignore case", R"(
        unit U; var Counter: Integer;
        function main: Integer; begin COUNTER := 2; Result := counter * 10 + cOuNtEr; end;
        end.)", "i:22"},
      {"unit variables persist across calls", R"(
        unit U; var n: Integer;
        procedure Bump; begin n := n + 1; end;
        function main: Integer; begin Bump; Bump; Bump; Result := n; end;
        end.)", "i:3"},
      {"callee does not see the caller's locals", R"(
        unit U;
        function G: Integer; begin Result := secret; end;
        function main: Integer; var secret: Integer; begin secret := 1; Result := G; end;
        end.)", "err 104 @62 L3 name=secret unit=U"},
      {"for over a unit variable", R"(
        unit U; var i: Integer;
        function main: Integer; var s: Integer; begin s := 0; for i := 1 to 4 do s := s + i; Result := s * 10 + i; end; end.)",
       "i:104"},
      {"loop variable changed by a called procedure", R"(
        unit U; var i: Integer; procedure P; begin i := 10; end;
        function main: Integer; var c: Integer; begin c := 0; for i := 1 to 3 do begin P; c := c + 1; end; Result := c * 100 + i; end; end.)",
       "i:310"},
      {"constants from expressions", R"(
        unit U; const A = 2 + 3; B = A * 2; S = 'ab';
        function main: string; begin Result := S + IntToStr(B); end; end.)", "s:ab10"},
      {"qualified assignment to another unit's variable is refused", R"(
        unit U; uses Lib; var n: Integer;
        function main: Integer; begin n := 1; Lib.n := 2; Result := n; end; end.)", "err 104 @89 L3 name=n unit=U"},
      {"other unit's variable without qualification", R"(
        unit U; uses Lib;
        function main: Integer; begin n := 5; Result := GetN; end; end.)", "i:5"},
      {"qualified unit function", R"(
        unit U; function F: Integer; begin Result := 4; end;
        function main: Integer; begin Result := U.F; end; end.)", "i:4"},
  });
}

// Results depend on the declared type. A function declared Integer starts its Result at 0 and one
// declared string at '', so an untouched result can be used in F + 1 or F + 'x' at once. A
// procedure has no Result at all and gives an empty value when used in an expression. Assigning to
// the function's own name is no way to set the result; it is treated as an unknown name and raises
// 104.
TEST(InterpreterSemantics, FunctionsAndResults) {
  // The two recursion cases stand on either side of the limit of 200 nested levels: D(150) returns
  // 150, and D(250) stops with error 2, whose text is carried in the name field. Changing the
  // limit means changing both. A wrong number of arguments is reported once the list has been
  // read, so IntToStr(1, 2), fourteen characters long, reports 14 with 181 for too many; too few
  // give 182. In the exit case F(1) leaves with 2 and F(0) runs on to 3, hence 23.
  RunCases({
      {"Result assigned", "unit U; function main: Variant; begin Result := 42; end; end.", "i:42"},
      {"Result read back", "unit U; function main: Variant; begin Result := 2; Result := Result * Result; end; end.",
       "i:4"},
      {"function result typed Integer starts at zero", R"(
        unit U; function F: Integer; begin end;
        function main: Integer; begin Result := F + 1; end; end.)", "i:1"},
      {"function result typed string starts empty", R"(
        unit U; function F: string; begin end;
        function main: string; begin Result := F + 'x'; end; end.)", "s:x"},
      {"procedure used as value", R"(
        unit U; procedure P; begin end;
        function main: Variant; begin Result := P; end; end.)", "empty"},
      {"assigning the function's name is no result assignment", R"(
        unit U; function F: Integer; begin F := 3; end;
        function main: Integer; begin Result := F; end; end.)", "err 104 @44 L2 name=F unit=U"},
      {"nested calls", R"(
        unit U;
        function Sq(n: Integer): Integer; begin Result := n * n; end;
        function Add(a, b: Integer): Integer; begin Result := a + b; end;
        function main: Integer; begin Result := Add(Sq(2), Add(Sq(3), 1)); end; end.)", "i:14"},
      {"factorial", R"(
        unit U;
        function Fact(n: Integer): Integer;
        begin if n < 2 then Result := 1 else Result := n * Fact(n - 1); end;
        function main: Integer; begin Result := Fact(12); end; end.)", "i:479001600"},
      {"fibonacci", R"(
        unit U;
        function Fib(n: Integer): Integer;
        begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2); end;
        function main: Integer; begin Result := Fib(15); end; end.)", "i:610"},
      {"empty parentheses call too", R"(
        unit U; function F: Integer; begin Result := 4; end;
        function main: Integer; begin Result := F() + F; end; end.)", "i:8"},
      {"recursion 150 deep", R"(
        unit U; function D(n: Integer): Integer; begin if n = 0 then Result := 0 else Result := 1 + D(n - 1); end;
        function main: Integer; begin Result := D(150); end; end.)", "i:150"},
      {"recursion past the state stack", R"(
        unit U; function D(n: Integer): Integer; begin if n = 0 then Result := 0 else Result := 1 + D(n - 1); end;
        function main: Integer; begin Result := D(250); end; end.)",
       "err 2 @109 L2 name=calls and statements nest more than 200 deep (a recursion without end?) unit=U"},
      {"nested routines are not part of the language", R"(
        unit U; function F: Integer; function G: Integer; begin Result := 1; end; begin Result := G; end;
        function main: Integer; begin Result := F; end; end.)", "err 103 @83 L2 name=Declaration unit=U"},
      {"mutual recursion calls a function declared later", R"(
        unit U;
        function IsEven(n: Integer): Boolean;
        begin if n = 0 then Result := true else Result := IsOdd(n - 1); end;
        function IsOdd(n: Integer): Boolean;
        begin if n = 0 then Result := false else Result := IsEven(n - 1); end;
        function main: Boolean; begin Result := IsEven(10) and not IsEven(7); end; end.)",
       "b:True"},
      {"parameters are copies", R"(
        unit U;
        function F(n: Integer): Integer; begin n := n * 2; Result := n; end;
        function main: Integer; var a: Integer; begin a := 4; Result := F(a) * 10 + a; end; end.)",
       "i:84"},
      {"const parameters", R"(
        unit U;
        function F(const a: Integer; const s: string): string; begin Result := s + IntToStr(a); end;
        function main: string; begin Result := F(3, 'n'); end; end.)", "s:n3"},
      {"exit keeps the Result already set", R"(
        unit U;
        function F(n: Integer): Integer;
        begin Result := 1; if n > 0 then begin Result := 2; exit; end; Result := 3; end;
        function main: Integer; begin Result := F(1) * 10 + F(0); end; end.)", "i:23"},
      {"exit from a nested loop leaves the function", R"(
        unit U;
        function F: Integer; var i, j: Integer;
        begin
          Result := 0;
          for i := 1 to 5 do for j := 1 to 5 do begin Result := Result + 1; if j = 3 then exit; end;
          Result := -1;
        end;
        function main: Integer; begin Result := F; end; end.)", "i:3"},
      {"too many arguments", R"(
        unit U; function F(a: Integer): Integer; begin Result := a; end;
        function main: Integer; begin Result := F(1, 2); end; end.)",
       "err 181 @129 L3 name= unit=U"},
      {"too few arguments", R"(
        unit U; function F(a, b: Integer): Integer; begin Result := a; end;
        function main: Integer; begin Result := F(1); end; end.)",
       "err 182 @129 L3 name= unit=U"},
      {"adapter function with too many arguments", "IntToStr(1, 2)", "err 181 @14 L-1 name= unit="},
      {"adapter function with too few arguments", "Copy('abc', 1)", "err 182 @14 L-1 name= unit="},
      {"default values are not part of the language", R"(
        unit U; function F(a: Integer = 1): Integer; begin Result := a; end;
        function main: Integer; begin Result := F; end; end.)", "err 103 @39 L2 name=')' unit=U"},
  });
}

TEST(InterpreterSemantics, VarParameters) {
  // A var argument has to be something that can be stored to: a local, a unit variable, an array
  // element or a record field all receive the new value, while the constant 5 is refused with 191.
  // Each expected number shows what was written. Swap turns 1 and 2 into 2 and 1, read as 21. In
  // P(a, b) the value parameter n is set to 0 inside, yet a stays 4 and b becomes 12, which gives
  // 412. Outer passes its own var parameter on, so 2 becomes 20 and then 21.
  RunCases({
      {"local written back", R"(
        unit U; procedure Inc2(var x: Integer); begin x := x + 2; end;
        function main: Integer; var a: Integer; begin a := 1; Inc2(a); Inc2(a); Result := a; end; end.)",
       "i:5"},
      {"unit variable written back", R"(
        unit U; var g: Integer;
        procedure Inc2(var x: Integer); begin x := x + 2; end;
        function main: Integer; begin g := 10; Inc2(g); Result := g; end; end.)", "i:12"},
      {"string written back", R"(
        unit U; procedure App(var s: string); begin s := s + '!'; end;
        function main: string; var t: string; begin t := 'hi'; App(t); App(t); Result := t; end; end.)",
       "s:hi!!"},
      {"two var parameters swap", R"(
        unit U; procedure Swap(var a, b: Integer); var t: Integer; begin t := a; a := b; b := t; end;
        function main: Integer; var x, y: Integer; begin x := 1; y := 2; Swap(x, y); Result := x * 10 + y; end; end.)",
       "i:21"},
      {"array element argument written back", R"(
        unit U; procedure Inc2(var x: Integer); begin x := x + 2; end;
        function main: Integer; var a: array [1..2] of Integer;
        begin a[1] := 1; Inc2(a[1]); Result := a[1] * 10 + Length(a); end; end.)", "i:32"},
      {"record field argument written back", R"(
        unit U; type TP = record n: Integer; end;
        procedure Inc2(var x: Integer); begin x := x + 2; end;
        function main: Integer; var r: TP; begin r.n := 1; Inc2(r.n); Result := r.n; end; end.)", "i:3"},
      {"var and value parameters mixed", R"(
        unit U; procedure P(n: Integer; var r: Integer); begin r := n * 3; n := 0; end;
        function main: Integer; var a, b: Integer; begin a := 4; P(a, b); Result := a * 100 + b; end; end.)",
       "i:412"},
      {"var parameter passed on through two calls", R"(
        unit U;
        procedure Inner(var x: Integer); begin x := x * 10; end;
        procedure Outer(var x: Integer); begin Inner(x); x := x + 1; end;
        function main: Integer; var a: Integer; begin a := 2; Outer(a); Result := a; end; end.)",
       "i:21"},
      {"a constant argument to a var parameter is refused", R"(
        unit U; procedure P(var x: Integer); begin x := 9; end;
        function main: Integer; begin P(5); Result := 1; end; end.)", "err 191 @107 L3 name=1 unit=U"},
      {"shipped Delete writes its var argument back", R"(
        var s: string; begin s := 'abcdef'; Delete(s, 2, 3); Result := s; end)", "s:aef"},
      {"shipped Insert writes its var argument back", R"(
        var s: string; begin s := 'ad'; Insert('bc', s, 2); Result := s; end)", "s:abcd"},
  });
}

// ---------------------------------------------------------------------------
// Control flow
// ---------------------------------------------------------------------------

TEST(InterpreterSemantics, IfAndCase) {
  // A condition must be Boolean (error 105) and a case selector an integer (error 108), and
  // neither is converted: if 1 and case true are both refused. The error points at the start of
  // the faulty expression, so in "begin case true of" it is character 11. Branches that are not
  // taken are passed over without looking up their names, which is why nosuch and undefined_name
  // raise nothing. Labels may be single values, ranges with both ends included, lists of the two,
  // or named constants.
  RunCases({
      {"else-if chain", R"(
        var x: Integer;
        begin x := 15;
          if x < 10 then Result := 'small' else if x < 20 then Result := 'mid' else Result := 'big';
        end)", "s:mid"},
      {"else-if chain last branch", R"(
        var x: Integer;
        begin x := 25;
          if x < 10 then Result := 'small' else if x < 20 then Result := 'mid' else Result := 'big';
        end)", "s:big"},
      {"if without else not taken", "begin Result := 1; if false then Result := 2; end", "i:1"},
      {"compound branches", R"(
        var a, b: Integer;
        begin if 1 < 2 then begin a := 1; b := 2; end else begin a := 3; b := 4; end; Result := a * 10 + b; end)",
       "i:12"},
      {"condition with and of comparisons", R"(
        var x: Integer;
        begin x := 5; if (x > 1) and (x < 9) then Result := 'in' else Result := 'out'; end)", "s:in"},
      {"case single values", "begin case 2 of 1: Result := 'a'; 2: Result := 'b'; 3: Result := 'c'; end; end",
       "s:b"},
      {"case range low bound", "begin case 10 of 1..9: Result := 1; 10..19: Result := 2; end; end", "i:2"},
      {"case range high bound", "begin case 19 of 1..9: Result := 1; 10..19: Result := 2; end; end", "i:2"},
      {"case list with range", "begin case 7 of 1, 5..8, 12: Result := 'x'; else Result := 'y'; end; end",
       "s:x"},
      {"case else", "begin case 100 of 1: Result := 1; else Result := 0; end; end", "i:0"},
      {"case else with several statements", R"(
        var n: Integer;
        begin n := 0; case 100 of 1: n := 1; else begin n := 5; n := n * 2; end; end; Result := n; end)",
       "i:10"},
      {"case on a negative selector", "begin case -3 of -5..-1: Result := 'neg'; 0: Result := 'zero'; end; end",
       "s:neg"},
      {"case on an expression", R"(
        var x: Integer;
        begin x := 6; case x mod 4 of 0: Result := 'a'; 2: Result := 'b'; end; end)", "s:b"},
      {"case labels from constants", R"(
        unit U; const A = 1; B = 2;
        function main: string; begin case 2 of A: Result := 'a'; B: Result := 'b'; end; end; end.)",
       "s:b"},
      {"Boolean selector", "begin case true of 1: Result := 1; end; end", "err 108 @11 L-1 name= unit="},
      {"case with compound branch then later code", R"(
        var n: Integer;
        begin n := 0; case 1 of 1: begin n := n + 1; n := n + 1; end; 2: n := 50; end; Result := n + 100; end)",
       "i:102"},
      {"non-Boolean condition", "begin if 1 then Result := 1; end", "err 105 @9 L-1 name= unit="},
      {"non-integer selector", "begin case 'a' of 1: Result := 1; end; end", "err 108 @11 L-1 name= unit="},
      {"error in a branch never run is never raised", R"(
        begin Result := 1; if false then Result := nosuch + 1 else Result := 2; end)", "i:2"},
      {"error in a case branch never run", R"(
        begin case 1 of 1: Result := 1; 2: Result := undefined_name; end; end)", "i:1"},
  });
}

// The loop variable after a loop is part of what is pinned. It keeps the last value used and does
// not step past the bound: 3 after 1 to 3, and 2 after 5 downto 2. A loop that never runs leaves
// it alone, so i stays 7 in the 3 to 1 case. The bounds are computed before the first pass, so
// setting n to 10 inside still gives three passes and the result 310.
TEST(InterpreterSemantics, Loops) {
  // Leaving a loop by break, continue or exit runs the finally parts on the way out, inner before
  // outer, and skips except parts. In the nested try case n goes 0, 1, 11; the second pass
  // continues at once but still adds 10 for 21; then 32 and 43, and the handler's -100 never
  // appears. A continue inside repeat goes to the until test, or the loop ending at i = 4 would
  // not finish with 1 + 3 + 4 = 8. Outside any loop, break ends the block.
  RunCases({
      {"for sums", "var i, s: Integer; begin s := 0; for i := 1 to 10 do s := s + i; Result := s; end",
       "i:55"},
      {"for leaves the last value", "var i: Integer; begin for i := 1 to 3 do ; Result := i; end", "i:3"},
      {"downto leaves the last value", "var i: Integer; begin for i := 5 downto 2 do ; Result := i; end",
       "i:2"},
      {"downto order", R"(
        var i: Integer; s: string;
        begin s := ''; for i := 3 downto 1 do s := s + IntToStr(i); Result := s; end)", "s:321"},
      {"empty for leaves the variable", "var i: Integer; begin i := 7; for i := 3 to 1 do ; Result := i; end",
       "i:7"},
      {"bounds are evaluated once", R"(
        var i, n, c: Integer;
        begin n := 3; c := 0; for i := 1 to n do begin n := 10; c := c + 1; end; Result := c * 100 + n; end)",
       "i:310"},
      {"bounds from expressions", R"(
        var i, c: Integer;
        begin c := 0; for i := 2 * 2 to 3 + 4 do c := c + i; Result := c; end)", "i:22"},
      {"nested for", R"(
        var i, j, c: Integer;
        begin c := 0; for i := 1 to 4 do for j := i to 4 do c := c + 1; Result := c; end)", "i:10"},
      {"exit in a main block ends it", "begin Result := 1; exit; Result := 2; end", "i:1"},
      {"break outside a loop ends the block", "begin Result := 1; break; Result := 2; end", "i:1"},
      {"exit from while", R"(
        unit U; function F: Integer;
        begin Result := 0; while true do begin Result := Result + 1; if Result = 5 then exit; end; Result := -1; end;
        function main: Integer; begin Result := F; end; end.)", "i:5"},
      {"exit from repeat", R"(
        unit U; function F: Integer;
        begin Result := 0; repeat Result := Result + 1; if Result = 5 then exit; until false; Result := -1; end;
        function main: Integer; begin Result := F; end; end.)", "i:5"},
      {"while counts", R"(
        var n, c: Integer;
        begin n := 100; c := 0; while n > 1 do begin n := n div 2; c := c + 1; end; Result := c; end)",
       "i:6"},
      {"while false runs nothing", "begin Result := 0; while false do Result := 1; end", "i:0"},
      {"repeat runs until", R"(
        var n: Integer; begin n := 1; repeat n := n * 3 until n > 50; Result := n; end)", "i:81"},
      {"repeat with several statements", R"(
        var n, c: Integer; begin n := 0; c := 0; repeat n := n + 2; c := c + 1; until n >= 7; Result := c; end)",
       "i:4"},
      {"continue in for", R"(
        var i, s: Integer;
        begin s := 0; for i := 1 to 10 do begin if i mod 3 <> 0 then continue; s := s + i; end; Result := s; end)",
       "i:18"},
      {"break in while", R"(
        var i: Integer; begin i := 0; while true do begin i := i + 1; if i = 7 then break; end; Result := i; end)",
       "i:7"},
      {"break in nested loop ends only the inner", R"(
        var i, j, c: Integer;
        begin c := 0;
          for i := 1 to 3 do begin
            j := 0;
            while true do begin j := j + 1; if j > i then break; c := c + 1; end;
          end;
          Result := c;
        end)", "i:6"},
      {"break in outer loop after inner loop", R"(
        var i, j, c: Integer;
        begin c := 0;
          for i := 1 to 10 do begin
            for j := 1 to 10 do if j = 2 then break;
            c := c + 1;
            if i = 4 then break;
          end;
          Result := c * 100 + i * 10 + j;
        end)", "i:442"},
      {"continue in a block inside repeat", R"(
        var i, s: Integer;
        begin i := 0; s := 0;
          repeat i := i + 1; begin if i = 2 then continue; s := s + i; end; until i = 4;
          Result := s;
        end)", "i:8"},
      {"break in a block inside repeat", R"(
        var i: Integer;
        begin i := 0; repeat begin i := i + 1; if i = 3 then break; end; until false; Result := i; end)",
       "i:3"},
      {"break through finally runs the finally once", R"(
        var i: Integer; s: string;
        begin s := '';
          for i := 1 to 5 do try s := s + IntToStr(i); if i = 2 then break; finally s := s + 'f'; end;
          Result := s;
        end)", "s:1f2f"},
      {"continue through finally", R"(
        var i: Integer; s: string;
        begin s := '';
          for i := 1 to 3 do try if i = 2 then continue; s := s + IntToStr(i); finally s := s + '.'; end;
          Result := s;
        end)", "s:1..3."},
      {"break inside try-except leaves the loop", R"(
        var i: Integer;
        begin for i := 1 to 9 do try if i = 4 then break; except Result := -1; end; Result := i; end)",
       "i:4"},
      {"exit through try-except skips the handler", R"(
        unit U; function F: Integer; begin Result := 1; try exit; except Result := 3; end; Result := 2; end;
        function main: Integer; begin Result := F; end; end.)", "i:1"},
      {"exit inside a handler", R"(
        unit U; function F: Integer;
        begin Result := 1; try StrToInt('x'); except Result := 3; exit; end; Result := 2; end;
        function main: Integer; begin Result := F; end; end.)", "i:3"},
      {"break inside a handler", R"(
        var i: Integer; begin for i := 1 to 5 do try StrToInt('x'); except break; end; Result := i; end)", "i:1"},
      {"continue through nested try blocks", R"(
        var i, n: Integer;
        begin n := 0;
          for i := 1 to 4 do begin
            try try if i = 2 then continue; n := n + 1; finally n := n + 10; end; except n := -100; end;
          end;
          Result := n;
        end)", "i:43"},
      {"exit through nested finally blocks", R"(
        unit U; var log: string;
        procedure P;
        begin
          try try log := log + 'a'; exit; finally log := log + 'b'; end; finally log := log + 'c'; end;
          log := log + 'z';
        end;
        function main: string; begin log := ''; P; Result := log; end; end.)", "s:abc"},
      {"string built in a loop", R"(
        var i: Integer; s: string;
        begin s := ''; for i := 1 to 5 do s := s + Chr(64 + i); Result := s; end)", "s:ABCDE"},
      {"non-Boolean while condition", "begin while 1 do ; end", "err 105 @12 L-1 name= unit="},
      {"non-integer for bound", "var i: Integer; begin for i := 1 to 'x' do ; end",
       "err 108 @36 L-1 name= unit="},
      {"unknown loop variable", "begin for q := 1 to 2 do ; end", "err 104 @10 L-1 name=q unit="},
  });
}

// Exceptions from host routines, from arithmetic, from raise and from the interpreter itself can
// all be caught by a script's except part. Handlers are tried in the order written, and a base
// class matches, so EIntError catches EDivByZero. When no handler fits, the exception leaves with
// its own class and message, as the EZeroDivide handler around StrToInt('q') shows.
TEST(InterpreterSemantics, Exceptions) {
  // The strings record the order of steps. In "afh" the statement after the raise adds nothing,
  // the finally part runs, and then the outer handler. A bare raise in a handler passes the same
  // exception on, so the outer handler still reads 'in' and the text is "ioin"; with no exception
  // being handled it is error 4. An exception raised in a finally part or a handler takes the
  // place of the first one. An unknown class after on is reported as 104 at the class name.
  RunCases({
      {"adapter exception caught", R"(
        begin try Result := StrToInt('abc'); except Result := 'caught'; end; end)", "s:caught"},
      {"adapter exception by class", R"(
        begin
          try Result := StrToInt('zz');
          except on E: EZeroDivide do Result := 'zero'; on E: EConvertError do Result := 'conv'; end;
        end)", "s:conv"},
      {"exception message seen by the handler", R"(
        begin try raise Exception.Create('boom'); except on E: Exception do Result := E.Message; end; end)",
       "s:boom"},
      {"handler matches a base class", R"(
        begin try Result := 1 div 0; except on E: EIntError do Result := E.ClassName; end; end)",
       "s:EDivByZero"},
      {"else handler", R"(
        begin try raise Exception.Create('x'); except on E: EConvertError do Result := 1; else Result := 2; end; end)",
       "i:2"},
      {"finally then outer except", R"(
        var s: string;
        begin s := '';
          try try s := s + 'a'; raise Exception.Create('e'); s := s + 'x'; finally s := s + 'f'; end;
          except s := s + 'h'; end;
          Result := s;
        end)", "s:afh"},
      {"statements after try-except run", R"(
        var s: string;
        begin s := ''; try raise Exception.Create('e'); except s := s + 'h'; end; s := s + 'n'; Result := s; end)",
       "s:hn"},
      {"except skipped when nothing is raised", R"(
        var s: string; begin s := 'a'; try s := s + 'b'; except s := s + 'x'; end; Result := s; end)", "s:ab"},
      {"re-raise reaches the outer handler", R"(
        var s: string;
        begin s := '';
          try
            try raise Exception.Create('in'); except on E: Exception do begin s := s + 'i'; raise; end; end;
          except on E: Exception do s := s + 'o' + E.Message; end;
          Result := s;
        end)", "s:ioin"},
      {"raise of a new exception in a handler", R"(
        begin
          try try raise Exception.Create('one'); except raise Exception.Create('two'); end;
          except on E: Exception do Result := E.Message; end;
        end)", "s:two"},
      {"raise in finally replaces the exception", R"(
        begin
          try try raise Exception.Create('a'); finally raise Exception.Create('b'); end;
          except on E: Exception do Result := E.Message; end;
        end)", "s:b"},
      {"class of an adapter's exception", R"(
        begin try StrToInt('x'); except on E: Exception do Result := E.ClassName; end; end)", "s:EConvertError"},
      {"host exception inside a finally-protected list", R"(
        var L: TStringList;
        begin L := TStringList.Create; try L.Add('a'); Result := L.Strings[5]; finally L.Free; end; end)",
       "exc EStringListError: List index out of bounds (5) [6 L-1 ]"},
      {"exception inside a called function", R"(
        unit U;
        function F(n: Integer): Integer; begin Result := 10 div n; end;
        function main: string;
        begin try Result := IntToStr(F(0)); except on E: EDivByZero do Result := 'div'; end; end; end.)",
       "s:div"},
      {"finally in a called function runs before the caller's handler", R"(
        unit U; var log: string;
        procedure P; begin try log := log + 'p'; StrToInt('q'); finally log := log + 'f'; end; end;
        function main: string; begin log := ''; try P; except log := log + 'h'; end; Result := log; end; end.)",
       "s:pfh"},
      {"interpreter error caught in script", R"(
        begin try Result := nothing_here; except on E: EKxInterpreterError do Result := 'ie'; end; end)",
       "s:ie"},
      {"unhandled class passes on", R"(
        begin try StrToInt('q'); except on E: EZeroDivide do Result := 1; end; end)",
       "exc EConvertError: 'q' is not a valid integer value [6 L-1 ]"},
      {"raise outside a handler", "begin raise; end", "err 4 @6 L-1 name= unit="},
      {"raise of a non-object", "begin raise 5; end", "err 106 @12 L-1 name= unit="},
      {"unknown exception class", R"(
        begin try raise Exception.Create('x'); except on E: ENoSuchClass do ; end; end)",
       "err 104 @61 L-1 name=ENoSuchClass unit="},
  });
}

// ---------------------------------------------------------------------------
// Data
// ---------------------------------------------------------------------------

TEST(InterpreterSemantics, Arrays) {
  // Error codes separate the ways an index can be wrong: 171 out of range, 172 too many indexes,
  // 173 too few, and 176 for something that is not an array. The position shows when the check is
  // made. Reading a[0] fails right after the closing bracket, at 52, but storing to a[4] fails
  // after the right side, at 47, so the right side has been evaluated by then. Code that checks a
  // store earlier changes that number, and also the calls made before the error.
  RunCases({
      {"static array fill and sum", R"(
        var a: array [1..5] of Integer; i, s: Integer;
        begin for i := 1 to 5 do a[i] := i * 2; s := 0; for i := 1 to 5 do s := s + a[i]; Result := s; end)",
       "i:30"},
      {"elements start at the element type's empty value", R"(
        var a: array [1..3] of Integer; b: array [0..1] of string;
        begin Result := IntToStr(a[2]) + '[' + b[1] + ']'; end)", "s:0[]"},
      {"bounds of a static array", R"(
        var a: array [3..7] of Integer; begin Result := Low(a) * 100 + High(a) * 10 + Length(a); end)",
       "i:375"},
      {"two dimensions", R"(
        var m: array [0..2, 0..2] of Integer; i, j: Integer;
        begin for i := 0 to 2 do for j := 0 to 2 do m[i, j] := i * 3 + j; Result := m[2, 1] * 10 + m[1, 2]; end)",
       "i:75"},
      {"array of strings", R"(
        var a: array [1..3] of string; i: Integer; s: string;
        begin a[1] := 'x'; a[2] := 'y'; a[3] := 'z'; s := ''; for i := 3 downto 1 do s := s + a[i]; Result := s; end)",
       "s:zyx"},
      {"element index from an expression", R"(
        var a: array [0..9] of Integer; i: Integer;
        begin for i := 0 to 9 do a[i] := i * i; Result := a[a[2] + 1]; end)", "i:25"},
      {"dynamic array starts empty", "var a: array of Integer; begin Result := Length(a); end", "i:0"},
      {"dynamic array grows keeping elements", R"(
        var a: array of Integer;
        begin SetLength(a, 2); a[0] := 5; a[1] := 6; SetLength(a, 4); a[3] := 1;
          Result := a[0] + a[1] + a[2] + a[3] + Length(a) * 100 + High(a) * 1000; end)", "i:3412"},
      {"dynamic array shrinks", R"(
        var a: array of string;
        begin SetLength(a, 5); a[1] := 'k'; SetLength(a, 2); Result := IntToStr(Length(a)) + a[1]; end)",
       "s:2k"},
      {"bounds of an empty dynamic array", "var a: array of Integer; begin Result := Low(a) * 10 + High(a); end",
       "i:-1"},
      {"array of strings grown", R"(
        var a: array of string; begin SetLength(a, 3); a[2] := 'q'; Result := Length(a) + Length(a[2]); end)", "i:4"},
      {"array of records", R"(
        unit U; type T = record v: Integer; end;
        function main: Integer; var a: array [0..2] of T; i: Integer;
        begin for i := 0 to 2 do a[i].v := i * 5; Result := a[0].v + a[1].v + a[2].v; end; end.)", "i:15"},
      {"High of a string is no array bound", "High('abc')", "err 176 @11 L-1 name= unit="},
      {"element passed by value", R"(
        unit U; function Twice(n: Integer): Integer; begin Result := n * 2; end;
        function main: Integer; var a: array [1..2] of Integer; begin a[2] := 21; Result := Twice(a[2]); end; end.)",
       "i:42"},
      {"whole-array assignment is not available", R"(
        unit U;
        function main: Integer; var a, b: array of Integer;
        begin SetLength(a, 1); a[0] := 1; b := a; b[0] := 2; Result := a[0]; end; end.)",
       "err 2 @125 L4 name=Array to array assignment not implemented unit=U"},
      {"index above the bounds", "var a: array [1..3] of Integer; begin a[4] := 1; end",
       "err 171 @47 L-1 name= unit="},
      {"index below the bounds read", "var a: array [1..3] of Integer; begin Result := a[0]; end",
       "err 171 @52 L-1 name= unit="},
      {"dynamic array index past its length", "var a: array of Integer; begin SetLength(a, 2); Result := a[2]; end",
       "err 171 @62 L-1 name= unit="},
      {"out of range in a unit gives the line", R"(
        unit U;
        function main: Integer;
        var a: array [1..2] of Integer;
        begin
          a[3] := 1;
        end; end.)", "err 171 @122 L6 name= unit=U"},
      {"too many indexes", "var a: array [1..3] of Integer; begin Result := a[1, 1]; end",
       "err 172 @55 L-1 name= unit="},
      {"too few indexes", "var a: array [1..3, 1..3] of Integer; begin Result := a[1]; end",
       "err 173 @58 L-1 name= unit="},
      {"indexing a number", "var x: Integer; begin Result := x[1]; end", "err 176 @36 L-1 name= unit="},
  });
}

// Strings are indexed from 1, and an index outside the text raises the runtime's ERangeError, not
// the interpreter's 171 for arrays; a write one past the end does not make the string longer. Copy
// is forgiving instead: a start before the text counts as 1, so Copy('abc', -1, 2) is "ab", and a
// length beyond the end gives what is there.
TEST(InterpreterSemantics, Strings) {
  // Typed variables convert what they are given: a string takes 5 as '5', so s + s is "55"; an
  // Integer takes '5' as 5 and rounds 3.7 to 4; a Boolean takes 1 as true. Without a value they
  // hold their type's empty one, which joined together reads "0False0". A Variant is truly empty
  // until assigned. Round goes to the even neighbour for halves, so Round(2.5) * 10 is 20, and
  // with Trunc(-2.7) being -2 the sum is 18.
  RunCases({
      {"indexing", "var s: string; begin s := 'hello'; Result := s[1] + s[5]; end", "s:ho"},
      {"writing a character", "var s: string; begin s := 'cat'; s[1] := 'b'; Result := s; end", "s:bat"},
      {"writing takes the first character", "var s: string; begin s := 'cat'; s[3] := 'rx'; Result := s; end",
       "s:car"},
      {"Length", "Length('hello') + Length('')", "i:5"},
      {"Copy", "Copy('abcdef', 2, 3)", "s:bcd"},
      {"Copy past the end", "Copy('abc', 2, 10)", "s:bc"},
      {"Copy from before the start", "Copy('abc', -1, 2)", "s:ab"},
      {"Copy of nothing", "Copy('abc', 2, 0)", "s:"},
      {"index from an expression", "var s: string; i: Integer; begin s := 'abc'; i := 2; Result := s[i + 1]; end",
       "s:c"},
      {"Pos found", "Pos('cd', 'abcdef')", "i:3"},
      {"Pos missing", "Pos('x', 'abc')", "i:0"},
      {"IntToStr of a negative", "IntToStr(-42)", "s:-42"},
      {"StrToInt", "StrToInt('123') + 1", "i:124"},
      {"StrToInt of bad text", "StrToInt('12a')", "exc EConvertError: '12a' is not a valid integer value [6 L-1 ]"},
      {"Format", "Format('%d-%s-%.2f', [7, 'x', 1.5])", "s:7-x-1.50"},
      {"Format padding", "Format('[%5d][%-3s]', [42, 'ab'])", "s:[   42][ab ]"},
      {"Format with a wrong argument", "Format('%d', ['x'])",
       "exc EConvertError: Format '%d' invalid or incompatible with argument [6 L-1 ]"},
      {"numeric routines", "Abs(-3) + Abs(-2.5) + Sqr(3) + Sqrt(16)", "d:18.5"},
      {"Round to even and Trunc toward zero", "Round(2.5) * 10 + Trunc(-2.7)", "i:18"},
      {"conversions", "IntToHex(255, 4) + FloatToStr(1.5) + LowerCase('AbC') + IntToStr(StrToIntDef('x', 7))",
       "s:00FF1.5abc7"},
      {"ord gives a byte", "ord('A')", "t17:65"},
      {"VarType of a small number", "VarType(5)", "t18:3"},
      {"UpperCase and Trim", "UpperCase(Trim('  abc '))", "s:ABC"},
      {"typed string variable takes numbers", "var s: string; begin s := 5; Result := s + s; end", "s:55"},
      {"typed integer variable takes numeric text", "var n: Integer; begin n := '5'; Result := n + n; end",
       "i:10"},
      {"typed variables start empty of their type", R"(
        unit U; var s: string; n: Integer; b: Boolean; d: Double;
        function main: string; begin Result := s + IntToStr(n) + VarToStr(b) + VarToStr(d); end; end.)",
       "s:0False0"},
      {"Variant variables start empty", "var v: Variant; begin Result := VarIsEmpty(v); end", "b:True"},
      {"real variable takes an integer", "var d: Double; begin d := 3; Result := d / 2; end", "d:1.5"},
      {"integer variable rounds a real", "var n: Integer; begin n := 3.7; Result := n; end", "i:4"},
      {"Boolean variable takes a number", "var b: Boolean; begin b := 1; Result := b; end", "b:True"},
      {"a variable needs a type", "var v; begin v := 1; Result := v; end", "err 103 @5 L-1 name=':' unit="},
      {"reversing in a loop", R"(
        var s, r: string; i: Integer;
        begin s := 'abcd'; r := ''; for i := Length(s) downto 1 do r := r + s[i]; Result := r; end)",
       "s:dcba"},
      {"counting characters", R"(
        var s: string; i, n: Integer;
        begin s := 'banana'; n := 0; for i := 1 to Length(s) do if s[i] = 'a' then n := n + 1; Result := n; end)",
       "i:3"},
      {"Chr and ord", "Chr(ord('a') + 1)", "s:b"},
      {"index zero", "var s: string; begin s := 'ab'; Result := s[0]; end",
       "exc ERangeError: Range check error [6 L-1 ]"},
  });
}

// Records are values and objects are references. After b := a a change to b.n leaves a.n at 1,
// which gives 12, whereas two TStringList variables assigned to each other compare equal because
// they name one object. Scripts free the lists they create; where an error is expected in between,
// a finally part does it.
TEST(InterpreterSemantics, RecordsSetsAndObjects) {
  // In the sorted list case 'z' replaces 'x' first and sorting then puts 'y' in front, so L[0] +
  // L[1] is "yz" and IndexOf('z') is 1. A member asked of something that is no object is error
  // 109, while a name the object does not know is 104 with that name. Only one type may follow a
  // type keyword, so TO in the refused case is read as the start of another declaration; with is
  // taken for an ordinary unknown name.
  RunCases({
      {"record fields", R"(
        unit U; type TP = record x, y: Integer; end;
        function main: Integer; var p: TP; begin p.x := 3; p.y := 4; Result := p.x * p.x + p.y * p.y; end; end.)",
       "i:25"},
      {"record copy is independent", R"(
        unit U; type TP = record n: Integer; end;
        function main: Integer; var a, b: TP; begin a.n := 1; b := a; b.n := 2; Result := a.n * 10 + b.n; end; end.)",
       "i:12"},
      {"one type per type keyword", R"(
        unit U; type TI = record v: Integer; end; TO = record i: TI; end;
        function main: Integer; begin Result := 1; end; end.)", "err 103 @51 L2 name=Declaration unit=U"},
      {"unit record variable", R"(
        unit U; type TP = record n: Integer; s: string; end; var g: TP;
        procedure Fill; begin g.n := 7; g.s := 'q'; end;
        function main: string; begin Fill; Result := g.s + IntToStr(g.n); end; end.)", "s:q7"},
      {"set constructor from literals", "[1, 2] = [2, 1]", "b:True"},
      {"set union", "[1] + [2] = [1, 2]", "b:True"},
      {"set difference", "[1, 3] - [1] = [3]", "b:True"},
      {"set of named constants", R"(
        unit U; const a = 0; b = 3;
        function main: Boolean; begin Result := [a, b] = [0, 3]; end; end.)", "b:True"},
      {"with is not part of the language", R"(
        unit U; type TP = record n: Integer; end;
        function main: Integer; var p: TP; begin with p do n := 1; Result := p.n; end; end.)",
       "err 104 @100 L3 name=with unit=U"},
      {"string list through the shipped adapter", R"(
        var L: TStringList;
        begin
          L := TStringList.Create;
          try L.Add('b'); L.Add('a'); L.Add('c');
            Result := IntToStr(L.Count) + L.Strings[0] + L.Strings[2];
          finally L.Free; end;
        end)", "s:3bc"},
      {"string list property set and default property", R"(
        var L: TStringList;
        begin
          L := TStringList.Create;
          L.Add('x'); L.Add('y');
          L.Strings[0] := 'z';
          L.Sorted := true;
          Result := L[0] + L[1] + IntToStr(L.IndexOf('z'));
          L.Free;
        end)", "s:yz1"},
      {"string list text", R"(
        var L: TStringList;
        begin L := TStringList.Create; L.Text := 'a' + #10 + 'b'; Result := L.Count; L.Free; end)", "i:2"},
      {"objects compare by identity", R"(
        var A, B: TStringList;
        begin A := TStringList.Create; B := A; Result := (A = B) and (A <> nil); A.Free; end)", "b:True"},
      {"object list through the shipped adapter", R"(
        var L: TObjectList; begin L := TObjectList.Create; Result := L.Count; L.Free; end)", "i:0"},
      {"member of a number", "var x: Integer; begin Result := x.Foo; end", "err 109 @34 L-1 name= unit="},
      {"unknown member of an object", R"(
        var L: TStringList; begin L := TStringList.Create; try Result := L.NoSuch; finally L.Free; end; end)",
       "err 104 @76 L-1 name=NoSuch unit="},
  });
}

// ---------------------------------------------------------------------------
// Errors and their positions
// ---------------------------------------------------------------------------

TEST(InterpreterSemantics, ErrorsCarryCodePositionLineAndUnit) {
  RunCases({
      {"unknown identifier in a block", "begin Result := zork; end", "err 104 @16 L-1 name=zork unit="},
      {"unknown identifier as a statement", "begin\n  zork;\nend", "err 104 @8 L-1 name=zork unit="},
      {"unknown identifier in a unit", "unit U;\nfunction main: Integer;\nbegin\n  Result := 1 + zork;\nend;\nend.",
       "err 104 @54 L4 name=zork unit=U"},
      {"type mismatch in a unit", "unit U;\nfunction main: Integer;\nbegin\n  Result := 'a' + 1;\nend;\nend.",
       "err 53 @57 L4 name= unit=U"},
      {"division by zero in a unit", "unit U;\nfunction main: Integer;\nbegin\n  Result := 1 div 0;\nend;\nend.",
       "exc EDivByZero: Division by zero [6 L4 U]"},
      {"error in a deeper function gives its line", R"(unit U;
function Inner: Integer;
begin
  Result := missing;
end;
function Outer: Integer;
begin
  Result := Inner + 1;
end;
function main: Integer;
begin
  Result := Outer;
end;
end.)", "err 104 @51 L4 name=missing unit=U"},
      {"a missing then reads as two operands", "unit U;\nfunction main: Integer;\nbegin\n  if true Result := 1;\nend;\nend.",
       "err 110 @54 L4 name= unit=U"},
      {"undeclared in an assignment target", "begin nothere := 1; end",
       "err 104 @6 L-1 name=nothere unit="},
      {"duplicate variable", "var a: Integer; a: string; begin end", "err 111 @27 L-1 name=a unit="},
      {"missing main", "unit U; function F: Integer; begin end; end.", "err 55 @43 L1 name= unit=U"},
      {"missing end of block", "begin Result := 1;", "err 103 @18 L-1 name='end' unit="},
  });
}

TEST(InterpreterSemantics, ErrorsAcrossUnits) {
  // One object serves the whole test, so units pile up as the checks go on and later scripts may
  // use earlier ones; Lib4 needs the Lib stored first. Each Check sets a new main source and runs
  // it twice.
  TSemProgram P;
  P.Units["Lib"] = "unit Lib;\n\nfunction Deep(n: Integer): Integer;\nbegin\n  if n = 0 then\n    Result := nope\n  else\n    Result := Deep(n - 1);\nend;\n\nend.";
  Check(P, {"error deep in another unit", "unit Main;\nuses Lib;\nfunction main: Integer;\nbegin\n  Result := Deep(3);\nend;\nend.",
            "err 104 @83 L6 name=nope unit=Lib"});
  P.Units["Lib2"] = "unit Lib2;\nfunction Div0(n: Integer): Integer;\nbegin\n  Result := n div 0;\nend;\nend.";
  Check(P, {"host exception from another unit is caught in the caller",
            "unit Main;\nuses Lib2;\nfunction main: string;\nbegin\n  try Result := IntToStr(Div0(1)); except on E: EDivByZero do Result := 'ok'; end;\nend;\nend.",
            "s:ok"});
  Check(P, {"host exception from another unit, uncaught, keeps that unit's line",
            "unit Main;\nuses Lib2;\nfunction main: Integer;\nbegin\n  Result := Div0(1);\nend;\nend.", "exc EDivByZero: Division by zero [6 L4 Lib2]"});
  // Main uses only Lib4, which in turn uses Lib. The expected text is the same as for a direct
  // call, so the extra unit in between must not change the position, the line or the unit
  // reported.
  P.Units["Lib4"] = "unit Lib4;\nuses Lib;\nfunction Twice(n: Integer): Integer;\nbegin\n  Result := Deep(n) * 2;\nend;\nend.";
  Check(P, {"error two units down",
            "unit Main;\nuses Lib4;\nfunction main: Integer;\nbegin\n  Result := Twice(1);\nend;\nend.", "err 104 @83 L6 name=nope unit=Lib"});
  // Result := 1 has no semicolon before end. The statement must still be complete, and the
  // function's end must not be taken for part of the expression.
  P.Units["Lib3"] = "unit Lib3;\nfunction F: Integer;\nbegin\n  Result := 1\nend;\nend.";
  Check(P, {"last statement before end without a semicolon",
            "unit Main;\nuses Lib3;\nfunction main: Integer;\nbegin\n  Result := F;\nend;\nend.", "i:1"});
  // The map has no such unit, so the request goes on to the base class. Position 16 is the name in
  // the uses clause of Main, and the error belongs to the unit that asks, not to the one that was
  // asked for.
  Check(P, {"unit that cannot be found",
            "unit Main;\nuses Nowhere;\nfunction main: Integer;\nbegin\nend;\nend.",
            "err 56 @16 L2 name=Nowhere unit=Main"});
}

// ---------------------------------------------------------------------------
// Host-visible hooks
// ---------------------------------------------------------------------------

TEST(InterpreterSemantics, HostValueHandlersSeeEveryAccessInOrder) {
  // Each script runs with a host that logs every request, and the log is compared as a whole. This
  // pins the number and order of requests as well as the values, so caching a host value, or
  // asking twice for it, fails the test even when the script's result is right. The handlers hold
  // references to Trace and Host, which live as long as the test body.
  TSemProgram P;
  String Trace;
  // Keys are in upper case because both handlers look names up through UpperCase. The log keeps
  // the spelling used in the script, so hx and HY appear there as written while both find their
  // entries.
  std::map<String, Variant> Host;
  // Lists the arguments between parentheses, with commas between them and none before the first. A
  // plain name has no arguments and shows as "hx()", so reads of variables and calls have the same
  // form in the log.
  auto ArgText = [](const TKxInterpreterArgs& Args) {
    String T = "(";
    for (Integer I = 0; I < Args.Count; ++I) T += (I ? "," : "") + VarToStr(Args.Values[I]);
    return T + ")";
  };
  P.SetOnGetValue(TKxInterpreterGetValue(
      [&](TObject*, const String& Name, Variant& Value, TKxInterpreterArgs& Args, bool& Done) {
        // HAdd stands for a host function with arguments. It reads two of them without looking at
        // Count, so scripts must call it with both. It has no entry in Host, so the lookup below
        // leaves its value alone.
        if (Cmp(Name, "HAdd")) {
          Value = Args.Values[0].AsInteger() + Args.Values[1].AsInteger();
          Done = true;
        }
        auto It = Host.find(UpperCase(Name));
        if (It != Host.end()) Value = It->second, Done = true;
        // Logged after the decision, so the line can show the value given or a question mark when
        // Done stayed false. The question mark entries prove that the host was asked before an
        // unknown name became an error, or before the script's own function Own was called.
        Trace += "get " + Name + ArgText(Args) + (Done ? "=" + VarToStr(Value) : String("?")) + ";";
      }));
  P.SetOnSetValue(TKxInterpreterSetValue(
      [&](TObject*, const String& Name, const Variant& Value, TKxInterpreterArgs& Args, bool& Done) {
        // Logged before the lookup, so a refused assignment leaves a trace too: Unknown2 := 3
        // shows up in the log and then ends in error 104, because Done stays false.
        Trace += "set " + Name + ArgText(Args) + "=" + VarToStr(Value) + ";";
        auto It = Host.find(UpperCase(Name));
        if (It != Host.end()) It->second = Value, Done = true;
      }));
  // In the first script hx goes from 1 to 2, and the loop takes HY from 10 to 11 and 13, so Result
  // is 2 * 100 + 13 = 213; each read and write is one entry, and the assignment under if false
  // leaves none. An empty log means that the name was settled before the host's turn. The order
  // this fixes is locals, then adapter, then host, then the script's functions: a script function
  // hx returning 7 gives way to the host's 1.
  struct {
    const char* Source;
    const char* Outcome;
    const char* Trace;
  } Cases[] = {
      {R"(
        var i: Integer;
        begin
          hx := hx + 1;
          for i := 1 to 2 do HY := HAdd(HY, i);
          if false then hx := 99;
          Result := hx * 100 + hy;
        end)",
       "i:213",
       "get hx()=1;set hx()=2;get HY()=10;get HAdd(10,1)=11;set HY()=11;get HY()=11;get HAdd(11,2)=13;"
       "set HY()=13;get hx()=2;get hy()=13;"},
      // Script variables and adapter names never reach the host.
      {"var v: Integer; begin v := Length('ab'); Result := v; end", "i:2", ""},
      // The host is asked only after locals and adapters: a local hides HX.
      {"var hx: Integer; begin hx := 5; Result := hx; end", "i:5", ""},
      // A var argument of a shipped routine is written back through the host.
      {"begin Delete(hs, 1, 2); Result := hs; end", "s:llo",
       "get hs()=hello;set hs()=llo;get hs()=llo;"},
      // A name the host does not take is asked for, then reported unknown.
      {"begin Result := Unknown1; end", "err 104 @16 L-1 name=Unknown1 unit=", "get Unknown1()?;"},
      {"begin Unknown2 := 3; end", "err 104 @6 L-1 name=Unknown2 unit=", "set Unknown2()=3;"},
      {"begin Result := Unknown3(1, 'a'); end", "err 104 @16 L-1 name=Unknown3 unit=",
       "get Unknown3(1,a)?;"},
      // Adapter functions come before the host's names ...
      {"begin Result := Trim(' a '); end", "s:a", ""},
      // ... and the host's names before the script's own functions.
      {"unit U; function hx: Integer; begin Result := 7; end; function main: Integer; begin Result := hx; end; end.",
       "i:1", "get hx()=1;"},
      {"unit U; function Own: Integer; begin Result := 7; end; function main: Integer; begin Result := Own; end; end.",
       "i:7", "get Own()?;"},
  };
  for (auto& C : Cases) {
    P.SetSource(C.Source);
    for (int Run = 1; Run <= 2; ++Run) {
      // The handlers write to Host, so it is filled again before each run; otherwise the second
      // run would start with hx at 2 and both value and log would differ. The TRIM entry is a
      // trap: if the host were asked before the adapter, Trim(' a ') would give "host".
      Host = {{"HX", 1}, {"HY", 10}, {"HS", "hello"}, {"TRIM", "host"}};
      Trace.clear();
      EXPECT_EQ(Outcome(P), C.Outcome) << C.Source << " run " << Run;
      EXPECT_EQ(Trace, C.Trace) << C.Source << " run " << Run;
    }
  }
}

TEST(InterpreterSemantics, StatementHookCounts) {
  // The counts are pinned as they are and are not the number of statements in the text: an empty
  // block counts 0, one assignment 2, and the program with two assignments 4. Hosts may use the
  // hook for stepping or for stopping a script, so a change in how statements are executed must
  // keep these totals. Loops add to the count on each pass and statements skipped by a branch do
  // not, as the break and continue case and the case statement show.
  struct {
    const char* Source;
    int Count;
  } Cases[] = {
      {"begin end", 0},
      {"begin Result := 1; end", 2},
      {"var i, n: Integer; begin n := 0; for i := 1 to 3 do n := n + i; Result := n; end", 9},
      {"var n: Integer; begin n := 0; while n < 3 do n := n + 1; Result := n; end", 9},
      {"var n: Integer; begin n := 0; repeat n := n + 1; until n = 3; Result := n; end", 12},
      {"begin if true then begin Result := 1; Result := 2 end else Result := 3; end", 6},
      {"unit U; procedure P; begin end; function main: Integer; begin P; P; Result := 1; end; end.", 6},
      {"begin try Result := 1; StrToInt('x'); Result := 2; except Result := 3; end; end", 7},
      {"begin try Result := 1; finally Result := 2; end; end", 6},
      {"begin case 2 of 1: Result := 1; 2: Result := 2; else Result := 3; end; end", 3},
      {"var i: Integer; begin for i := 1 to 5 do begin if i = 3 then continue; if i = 4 then break; end; end", 20},
      {"unit U; function F(n: Integer): Integer; begin if n < 2 then Result := 1 else Result := n * F(n - 1); end;"
       " function main: Integer; begin Result := F(4); end; end.", 14},
      {"program P; var n: Integer; begin n := 1; n := n + 1; end.", 4},
  };
  for (auto& C : Cases) {
    // Each script gets an object of its own, so the count belongs to it alone. Run is called
    // directly and not through Outcome, so a script that ended in an error would stop the test;
    // the one that fails in StrToInt handles it itself.
    TSemProgram P;
    int Count = 0;
    P.SetOnStatement(TNotifyEvent([&](TObject*) { ++Count; }));
    P.SetSource(C.Source);
    P.Run();
    EXPECT_EQ(Count, C.Count) << C.Source;
    // The handler stays attached and goes on counting, so the total has to be cleared by hand. The
    // second run must reach the same number; a run that used prepared code and left out hook calls
    // would be caught here.
    Count = 0;
    P.Run();
    EXPECT_EQ(Count, C.Count) << C.Source << " (second run)";
  }
}

TEST(InterpreterSemantics, UnitSourcesAreAskedOncePerRun) {
  // Uses the plain program class with its event in place of the TSemProgram override, so the path
  // through OnGetUnitSource is tested as well. The scripts call only functions of their own units
  // and need no adapter from this file.
  TKxInterpreterProgram P(nullptr);
  std::map<String, int> Asked;
  std::map<String, String> Units{
      {"A", "unit A; uses B; function FA: Integer; begin Result := FB * 2; end; end."},
      {"B", "unit B; function FB: Integer; begin Result := 21; end; end."}};
  // Counts each request by name, then answers from the map. Leaving Done false would mean that the
  // unit is not supplied here; both units the scripts use are in the map.
  P.SetOnGetUnitSource(TKxInterpreterGetUnitSource([&](const String& Name, String& Source, bool& Done) {
    ++Asked[Name];
    auto It = Units.find(Name);
    if (It != Units.end()) Source = It->second, Done = true;
  }));
  // B is needed twice, by M and by A, but may be asked for only once in a run. The value is FA +
  // FB, where FA is 21 * 2, so 42 + 21 = 63.
  P.SetSource("unit M; uses A, B; function main: Integer; begin Result := FA + FB; end; end.");
  P.Run();
  EXPECT_EQ(P.Value().AsInteger(), 63);
  EXPECT_EQ(Asked["A"], 1);
  EXPECT_EQ(Asked["B"], 1);
  P.Run();
  EXPECT_EQ(P.Value().AsInteger(), 63);
  // The counters run on from the first run, so 2 means one more request each. A program that kept
  // the unit texts from the earlier run would leave them at 1.
  EXPECT_EQ(Asked["A"], 2);
  EXPECT_EQ(Asked["B"], 2);
  // A unit changed between runs is read again with its new text.
  Units["B"] = "unit B; function FB: Integer; begin Result := 1; end; end.";
  // With FB giving 1, FA gives 2 and the sum is 3. A result of 63 would mean that the old text of
  // B was still in use, and 43 or 22 that only one of the two callers saw the new one.
  P.Run();
  EXPECT_EQ(P.Value().AsInteger(), 3);
}

// The main text is changed here in different ways, and each change must reach the next run.
// Whatever the interpreter keeps from parsing has to be dropped when the text differs, including
// when the kind of source changes from block to unit to bare expression.
TEST(InterpreterSemantics, SourceChangesBetweenRuns) {
  TSemProgram P;
  // Writes to the text list itself and not through SetSource, so the interpreter has to notice the
  // change on its own when the next run starts.
  P.GetPas()->SetText("begin Result := 1; end");
  EXPECT_EQ(Outcome(P), "i:1");
  P.GetPas()->SetText("begin Result := 2; end");
  EXPECT_EQ(Outcome(P), "i:2");
  // A single line added through Pas changes the next run.
  P.GetPas()->SetText("var n: Integer;\nbegin\n  n := 5;\n  Result := n;\nend");
  EXPECT_EQ(Outcome(P), "i:5");
  // Lines are counted from 0, so index 2 is the line "  n := 5;", which gives way to the new one.
  // The other lines stay the same and so does the length of the text, so a check that compared
  // only sizes would miss the change and still return 5.
  P.GetPas()->Put(2, "  n := 6;");
  EXPECT_EQ(Outcome(P), "i:6");
  // From a unit to a plain expression and back, with errors in between.
  P.SetSource("unit U; function main: Integer; begin Result := 7; end; end.");
  EXPECT_EQ(Outcome(P), "i:7");
  P.SetSource("nosuch");
  // The failed run in the middle checks that an error leaves nothing behind: the unit set next
  // must run normally and give 8. A bare expression has no line, and the name starts at character
  // 0.
  EXPECT_EQ(Outcome(P), "err 104 @0 L-1 name=nosuch unit=");
  P.SetSource("unit U; function main: Integer; begin Result := 8; end; end.");
  EXPECT_EQ(Outcome(P), "i:8");
  // A used unit changed between runs.
  P.Units["L"] = "unit L; function V: Integer; begin Result := 1; end; end.";
  P.SetSource("unit U; uses L; function main: Integer; begin Result := V; end; end.");
  EXPECT_EQ(Outcome(P), "i:1");
  P.Units["L"] = "unit L; function V: Integer; begin Result := 2; end; end.";
  EXPECT_EQ(Outcome(P), "i:2");
  // Two runs, two requests: the new text of L is found because it is asked for on each run,
  // although the main source did not change in between.
  EXPECT_EQ(P.Requests["L"], 2);
  // Unit variables start again on every run.
  P.SetSource("unit U; var n: Integer; function main: Integer; begin n := n + 1; Result := n; end; end.");
  // n starts at 0 on both runs, so each gives 1. A second result of 2 would mean that unit
  // variables were carried over from the run before.
  EXPECT_EQ(Outcome(P), "i:1");
  EXPECT_EQ(Outcome(P), "i:1");
}

TEST(InterpreterSemantics, ProgramsAndFunctionCalls) {
  RunCases({
      {"program main block", R"(program P;
var n: Integer;
function Twice(x: Integer): Integer; begin Result := x * 2; end;
begin
  n := Twice(4);
end.)", "i:8"},
      {"program error line", "program P;\nbegin\n  zork;\nend.", "err 104 @19 L3 name=zork unit=P"},
  });
  // This unit has no main, so it cannot be started with Run, which would end in error 55. Its
  // functions are called from outside one by one.
  TSemProgram P;
  P.SetSource("unit U; var calls: Integer;\nfunction Add(a, b: Integer): Integer; begin calls := calls + 1; Result := a + b; end;\nend.");
  // Compile has to come before CallFunction: it reads the unit and sets up its functions and
  // variables without running anything.
  P.Compile();
  EXPECT_EQ(P.CallFunction("Add", nullptr, {2, 3}).AsInteger(), 5);
  EXPECT_EQ(P.CallFunction("Add", nullptr, {-4, 5}).AsInteger(), 1);
  // Both calls added to the same variable, so unit variables live on between calls from outside,
  // unlike between runs. The variable is found by unit and name, and 2 shows that each call ran
  // the body exactly once.
  EXPECT_EQ(P.GetDebugPointerToGlobalVars()->FindVar("U", "calls")->Value.AsInteger(), 2);
}


// The class under test here is the function interpreter without the program around it. The
// expected texts follow the same rules as for TSemProgram, with code 6 for a host exception in a
// block and line -1, so the two layers cannot drift apart unnoticed.
TEST(InterpreterSemantics, BlocksRunTheSameWithoutTheProgram) {
  const TSemCase Cases[] = {
      {"loop and string", R"(
        var i: Integer; s: string;
        begin s := ''; for i := 3 downto 1 do s := s + IntToStr(i); Result := s; end)", "s:321"},
      {"handler", "begin try Result := StrToInt('x'); except on E: EConvertError do Result := 'c'; end; end",
       "s:c"},
      {"array and case", R"(
        var a: array [1..3] of Integer; i: Integer;
        begin for i := 1 to 3 do case i of 1: a[i] := 10; else a[i] := i; end; Result := a[1] + a[3]; end)",
       "i:13"},
      {"error position", "begin Result := 1 + zork; end", "err 104 @20 L-1 name=zork unit="},
      {"host exception", "begin Result := 1 div 0; end", "exc EDivByZero: Division by zero [6 L-1 ]"},
  };
  // One object takes all scripts in turn and runs each twice, so leftovers of a script that ended
  // in an exception would show in the next one. In the array case a[1] is 10 and a[3] comes from
  // the else branch as 3, which makes 13.
  TSemFunction F;
  for (const TSemCase& C : Cases) {
    F.SetSource(C.Source);
    EXPECT_EQ(Outcome(F), C.Expected) << C.Name;
    EXPECT_EQ(Outcome(F), C.Expected) << C.Name << " (second run)";
  }
}

// A function run alone calls host routines from compiled statements (in
// loops, conditions, stores to elements and call statements) with the
// token reader's outcome, and its second run reads no statement by tokens;
// a name nothing answers raises where it is reached, after the calls
// before it ran.
TEST(InterpreterSemantics, BlocksWithoutTheProgramCallHostRoutinesCompiled) {
  // In the first script the elements become '0', '5', '10' and '15'. The first two have one
  // character and are added as they are, the other two add an X each, and the first character of
  // '15' closes the text: "05XX1". In the second, StrToInt fails on each pass, so only the
  // handler's 10, 20 and 30 count. In the third, zork sits at character 78, and the calls before
  // it have been made by the time it is reached.
  const TSemCase Cases[] = {
      {"calls in a loop, a condition and an element store", R"(
        var a: array [0..3] of string; i: Integer; s: string;
        begin
          s := '';
          for i := 0 to 3 do begin
            a[i] := IntToStr(i * 5);
            if Length(a[i]) > 1 then s := s + UpperCase('x') else s := s + a[i];
          end;
          Result := s + Copy(a[3], 1, 1);
        end)", "s:05XX1"},
      {"a host routine's error caught, the loop going on", R"(
        var i, n: Integer;
        begin
          n := 0;
          for i := 1 to 3 do
            try n := n + StrToInt(IntToStr(i) + 'x'); except n := n + 10 * i; end;
          Result := n;
        end)", "i:60"},
      {"a name nothing answers after a call ran", R"(
        var s: string;
        begin s := IntToStr(5); Result := Length(s) + zork; end)", "err 104 @78 L-1 name=zork unit="},
  };
  for (const TSemCase& C : Cases) {
    TSemFunction Read;
    // Switched on before the source is set and run, so this object reads tokens throughout. Its
    // outcome is checked against the same expectation as the compiled one, which shows that the
    // two ways agree and not merely that one of them is right.
    KxSetTokenReading(Read, true);
    Read.SetSource(C.Source);
    EXPECT_EQ(Outcome(Read), C.Expected) << C.Name;
    // A second object that is left in its normal mode. Its first run may still read statements by
    // tokens while it prepares the code; only the run after it is held to zero.
    TSemFunction F;
    F.SetSource(C.Source);
    EXPECT_EQ(Outcome(F), C.Expected) << C.Name;
    // The counter takes no object and only grows, so the test notes its value right before the run
    // and looks at the difference. Nothing else may run in between, or its statements would be
    // counted as well. On failure the kinds of statements that were read are printed to show where
    // to look.
    const std::uint64_t Before = KxTokenReadStatements();
    EXPECT_EQ(Outcome(F), C.Expected) << C.Name << " (second run)";
    EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << C.Name << "\n" << KxTokenReadKinds();
  }
}

// These scripts put one construct inside another where finding the end of a part is the hard bit.
// An else after a semicolon belongs to the case and not to the if before it. A branch that is
// skipped must be skipped to its real end, so the strings 'end' and 'begin' in it must not be
// counted as keywords, and a nested case or try must be passed over with its own end.
TEST(InterpreterSemantics, StatementCombinations) {
  // Calls in loop heads are counted through the result. While More is asked before each pass, four
  // times true and once false, so c is 4 and n is 5: 45. Top is called once for the bound, so 6 *
  // 10 + 1 gives 61. With try as the loop body n goes 2, 8, 22, as the finally part doubles it on
  // each pass. A block that exits before Result was set gives null, although i had a value by
  // then.
  RunCases({
      {"case branch holding if-else, else branch of the if", R"(
        var x: Integer; b: Boolean;
        begin x := 1; b := false; case x of 1: if b then Result := 'a' else Result := 'b'; 2: Result := 'c'; else Result := 'd'; end; end)", "s:b"},
      {"case branch after one holding if-else", R"(
        var x: Integer; b: Boolean;
        begin x := 2; b := false; case x of 1: if b then Result := 'a' else Result := 'b'; 2: Result := 'c'; else Result := 'd'; end; end)", "s:c"},
      {"case else after a branch holding an if", R"(
        var x: Integer;
        begin x := 5; case x of 1: if true then Result := 'a'; else Result := 'd'; end; end)", "s:d"},
      {"nested case", R"(
        var x, y: Integer;
        begin x := 2; y := 3; case x of 1: Result := 1; 2: case y of 3: Result := 23; else Result := 20; end; 3: Result := 3; end; end)", "i:23"},
      {"skipped else branch with case", R"(
        begin if true then Result := 1 else case 1 of 1: Result := 2; end; Result := Result + 10; end)", "i:11"},
      {"skipped branch with try", R"(
        begin if false then try Result := 1; finally Result := 2; end else Result := 3; end)", "i:3"},
      {"skipped branch with strings that look like keywords", R"(
        begin Result := 0; if false then begin Result := 'end'; Result := 'begin'; end; Result := Result + 5; end)", "i:5"},
      {"comments", R"(
        begin { a } Result := 1 (* b *) + // c
          2; end)", "i:3"},
      {"case-insensitive keywords", "BEGIN RESULT := 1; IF TRUE THEN Result := 2 ELSE Result := 3; END", "i:2"},
      {"nested repeat", R"(
        var i, j, n: Integer; begin n := 0; i := 0; repeat i := i + 1; j := 0; repeat j := j + 1; n := n + 1; until j = i; until i = 3; Result := n; end)", "i:6"},
      {"while condition calls a function each time", R"(
        unit U; var n: Integer; function More: Boolean; begin n := n + 1; Result := n < 5; end;
        function main: Integer; var c: Integer; begin c := 0; while More do c := c + 1; Result := c * 10 + n; end; end.)", "i:45"},
      {"for body is a try statement", R"(
        var i, n: Integer; begin n := 0; for i := 1 to 3 do try n := n + i; finally n := n * 2; end; Result := n; end)", "i:22"},
      {"for bound calls a function once", R"(
        unit U; var calls: Integer; function Top: Integer; begin calls := calls + 1; Result := 3; end;
        function main: Integer; var i, s: Integer; begin s := 0; for i := 1 to Top do s := s + i; Result := s * 10 + calls; end; end.)", "i:61"},
      {"forward is not part of the language", R"(
        unit U; function G(n: Integer): Integer; forward;
        function F(n: Integer): Integer; begin Result := G(n) + 1; end;
        function G(n: Integer): Integer; begin Result := n * 2; end;
        function main: Integer; begin Result := F(3); end; end.)", "err 104 @248 L5 name=F unit=U"},
      {"exception in a for bound is caught", R"(
        var i: Integer; begin try for i := 1 to StrToInt('x') do ; except Result := 'c'; end; end)", "s:c"},
      {"upper case sorts before lower case", "'a' < 'B'", "b:False"},
      {"empty statement semicolons", "begin ;; Result := 1;; end", "i:1"},
      {"empty then branch", "begin Result := 1; if true then else Result := 2; end", "i:1"},
      {"exit before any Result leaves it null", "var i: Integer; begin i := 0; while i < 10 do begin i := i + 1; if i = 3 then exit; end; Result := i; end", "null"},
      {"Result set just before exit", "var i: Integer; begin for i := 1 to 10 do if i = 3 then begin Result := i; exit; end; Result := -1; end", "i:3"},
      {"function results as conditions", R"(
        unit U; function F(a: Integer): Boolean; begin Result := a > 2; end;
        function main: string; var i: Integer; begin Result := ''; for i := 1 to 4 do if F(i) then Result := Result + 'y' else Result := Result + 'n'; end; end.)", "s:nnyy"},
  });
}

// These cases show what a call may change in its caller and which names may be assigned at all. A
// value parameter is a copy even for strings, so 'orig' survives. Names of adapter constants and
// functions can be read but not assigned, and the refusal is the same 104 as for an unknown name.
TEST(InterpreterSemantics, CallsAndAssignmentTargets) {
  // A var parameter is the variable itself and not a copy written back at the end. In Inc1 the
  // step x + 1 makes g 1, and g + 100 then sees it, for 101; with copies one of the two changes
  // would be lost. In Cnt the same variable is handed down through each level and collects 4 + 3 +
  // 2 + 1 = 10. Across the two units IsEven(6) * 10 + IsEven(3) is 10 + 0.
  RunCases({
      {"value string parameter changed in the callee", R"(
        unit U; procedure P(s: string); begin s := 'changed'; end;
        function main: string; var t: string; begin t := 'orig'; P(t); Result := t; end; end.)", "s:orig"},
      {"var parameter and the variable's own name reach one variable", R"(
        unit U; var g: Integer; procedure Inc1(var x: Integer); begin x := x + 1; g := g + 100; end;
        function main: Integer; begin g := 0; Inc1(g); Result := g; end; end.)", "i:101"},
      {"recursion passing a var parameter on", R"(
        unit U; procedure Cnt(n: Integer; var acc: Integer); begin if n > 0 then begin acc := acc + n; Cnt(n - 1, acc); end; end;
        function main: Integer; var a: Integer; begin a := 0; Cnt(4, a); Result := a; end; end.)", "i:10"},
      {"host exception keeps the raising function's line", R"(unit U;
function F: Integer;
begin
  Result := 0;
  raise Exception.Create('x');
end;
function main: Integer;
begin
  Result := F;
end;
end.)", "exc Exception: x [6 L5 U]"},
      {"mutual recursion across two units", "unit M; uses Even; function main: Integer; begin Result := IsEven(6) * 10 + IsEven(3); end; end.", "i:10"},
      {"unknown procedure call", "begin Foo(1); end", "err 104 @6 L-1 name=Foo unit="},
      {"adapter constants cannot be assigned", "begin varInteger := 5; Result := varInteger; end", "err 104 @6 L-1 name=varInteger unit="},
      {"adapter functions cannot be assigned", "begin Length := 5; end", "err 104 @6 L-1 name=Length unit="},
      {"string write past the end", "var s: string; begin s := 'ab'; s[3] := 'x'; end", "exc ERangeError: Range check error [6 L-1 ]"},
      {"negative string index", "var s: string; begin s := 'ab'; Result := s[-1]; end", "exc ERangeError: Range check error [6 L-1 ]"},
      {"second index out of range", "var a: array [1..2, 1..2] of Integer; begin a[1, 3] := 1; end", "err 171 @56 L-1 name= unit="},
      {"concatenation onto an unassigned string", "var i: Integer; s: string; begin for i := 1 to 3 do s := s + 'ab'; Result := Length(s); end", "i:6"},
  });
}

// An unknown name is an error only when the statement holding it is executed, so functions never
// called, bodies never entered and handlers never needed may contain one. Broken syntax is
// different: (1 + ; in a branch not taken still raises 103, because the text has to be read to
// find where the branch ends. An implementation that checks names ahead of time must hold such
// errors back until they are reached.
TEST(InterpreterSemantics, ErrorsOnlyWhenReachedAndMisc) {
  // A parameter can serve as loop variable, and the argument is then overwritten: F(10) counts 1
  // to 3 and returns 6. Text that is no number cannot go into an Integer variable, and the
  // conversion's own exception passes through. In the last script Copy takes four characters from
  // the second on, 'bcde', so the length put into text is "4".
  RunCases({
      {"comment marks inside strings", "'{x}' + '//y'", "s:{x}//y"},
      {"numbers with an exponent part", "1e3 + 1.5e-2", "d:1000.015"},
      {"no hexadecimal character codes", "#$41", "err 103 @0 L-1 name=Expression unit="},
      {"text that is no number into an Integer variable", "var n: Integer; begin n := 'abc'; Result := n; end", "exc EVariantTypeCastError: Could not convert variant of type (String) into type (Integer) [6 L-1 ]"},
      {"a procedure has no Result", "unit U; procedure P; begin Result := 1; end; function main: Integer; begin P; Result := 2; end; end.", "err 104 @27 L1 name=Result unit=U"},
      {"error in a function never called", "unit U; procedure P; begin nothere := 1; end; function main: Integer; begin Result := 2; end; end.", "i:2"},
      {"error in a while body never entered", "begin Result := 1; while false do Result := nothere; end", "i:1"},
      {"error in an empty for body", "var i: Integer; begin Result := 1; for i := 2 to 1 do Result := nothere; end", "i:1"},
      {"error after exit", "begin Result := 1; exit; Result := nothere; end", "i:1"},
      {"error in a handler never run", "begin try Result := 1; except Result := nothere; end; end", "i:1"},
      {"error in the second loop iteration", "var i: Integer; begin for i := 1 to 3 do if i = 2 then Result := nothere; end", "err 104 @65 L-1 name=nothere unit="},
      {"broken expression in a branch never run is still read", "begin Result := 1; if false then Result := (1 + ; end", "err 103 @48 L-1 name=Expression unit="},
      {"a parameter as loop variable", "unit U; function F(n: Integer): Integer; begin Result := 0; for n := 1 to 3 do Result := Result + n; end; function main: Integer; begin Result := F(10); end; end.", "i:6"},
      {"real compared with text", "1.5 = '1.5'", "b:True"},
      {"sorted string list", "var L: TStringList; begin L := TStringList.Create; L.Sorted := true; L.Add('c'); L.Add('a'); L.Add('b'); Result := L.Text; L.Free; end", "s:a\nb\nc\n"},
      {"string list IndexOf missing", "var L: TStringList; begin L := TStringList.Create; L.Add('c'); Result := L.IndexOf('zz'); L.Free; end", "i:-1"},
      {"string list Delete", "var L: TStringList; begin L := TStringList.Create; L.Add('c'); L.Delete(0); Result := L.Count; L.Free; end", "i:0"},
      {"calls in a string-building expression", "unit U; function W(s: string): string; begin Result := '<' + s + '>'; end; function main: string; begin Result := W(W('a') + W('b')); end; end.", "s:<<a><b>>"},
      {"deeply nested expression in args", "IntToStr(Length(Copy('abcdef', 1 + 1, 2 * 2)))", "s:4"},
  });
}

// Values are compared here without conversion surprises being hidden: two numeric texts compare as
// text, so '10' < '9' is true, and 1 = true is false because true counts as -1. An empty Variant
// equals 0, and an object variable not yet assigned equals nil; asking nil for a member raises the
// same 109 as asking a number.
TEST(InterpreterSemantics, NestedConstructsAndValues) {
  // Break and exit inside a case reach past it to the loop or function around it, leaving n at 1 +
  // 2 + 3 = 6 in both scripts. Breaking a loop in a called function must not touch the caller's
  // loop: Inner gives 1, 3, 3, 3 and 3 for k from 1 to 5, since it stops at j = 3, and the outer
  // loop still makes all five passes for 13. B adds "ABA" each time it is called, so two calls
  // give "ABAABA".
  RunCases({
      {"string char write through var param", R"(
        unit U; procedure Up(var s: string); begin s[1] := 'X'; end;
        function main: string; var t: string; begin t := 'abc'; Up(t); Result := t; end; end.)", "s:Xbc"},
      {"Result as loop variable", "begin for Result := 1 to 3 do ; end", "i:3"},
      {"unit array written by another function", R"(
        unit U; var a: array [1..3] of Integer;
        procedure Fill; var i: Integer; begin for i := 1 to 3 do a[i] := i * 7; end;
        function main: Integer; begin Fill; Result := a[1] + a[3]; end; end.)", "i:28"},
      {"set from a variable", "var x: Integer; begin x := 3; Result := [x] = [3]; end", "b:True"},
      {"sets differ", "[1] <> [2]", "b:True"},
      {"exception in a case branch", R"(
        begin try case 1 of 1: StrToInt('q'); end; except Result := 'c'; end; end)", "s:c"},
      {"exit in case in loop", R"(
        unit U; function F: Integer; var i: Integer;
        begin Result := 0; for i := 1 to 9 do case i of 1..3: Result := Result + i; 4: exit; end; Result := -1; end;
        function main: Integer; begin Result := F; end; end.)", "i:6"},
      {"break in case in loop", R"(
        var i, n: Integer; begin n := 0; for i := 1 to 9 do case i of 1..3: n := n + i; 4: break; end; Result := n * 10 + i; end)", "i:64"},
      {"while inside function inside while", R"(
        unit U; function Inner(k: Integer): Integer; var j: Integer; begin j := 0; Result := 0; while j < k do begin j := j + 1; if j = 3 then break; Result := Result + j; end; end;
        function main: Integer; var i, s: Integer; begin i := 0; s := 0; while i < 5 do begin i := i + 1; s := s + Inner(i); end; Result := s; end; end.)", "i:13"},
      {"calls in the arguments of a var-parameter call", R"(
        unit U; function Two: Integer; begin Result := 2; end; procedure Add(var x: Integer; n: Integer); begin x := x + n; end;
        function main: Integer; var a: Integer; begin a := 1; Add(a, Two * Two); Result := a; end; end.)", "i:5"},
      {"Exception.CreateFmt raises its not-implemented error", "begin try raise Exception.CreateFmt('n=%d', [5]); except on E: Exception do Result := E.Message; end; end", "s:Internal interpreter error: Exception.CreateFmt not implemented"},
      {"numeric texts compare as text", "'10' < '9'", "b:True"},
      {"one is not true", "1 = true", "b:False"},
      {"an empty Variant equals zero", "var v: Variant; begin Result := v = 0; end", "b:True"},
      {"Null assigned", "var v: Variant; begin v := Null; Result := v; end", "null"},
      {"unassigned object equals nil", "var o: TStringList; begin Result := o = nil; end", "b:True"},
      {"member of nil", "var o: TStringList; begin Result := o.Count; end", "err 109 @38 L-1 name= unit="},
      {"repeat until with and", "var i: Integer; begin i := 0; repeat i := i + 1; until (i > 2) and (i mod 2 = 0); Result := i; end", "i:4"},
      {"calls run in order", R"(
        unit U; var log: string;
        procedure A; begin log := log + 'A'; end; procedure B; begin A; log := log + 'B'; A; end;
        function main: string; begin B; B; Result := log; end; end.)", "s:ABAABA"},
  });
}

// A value parameter holds its declared type from the start, as a typed
// variable given the same value would; var parameters keep the caller's value.
TEST(InterpreterSemantics, ValueParametersTakeTheirDeclaredType) {
  // Each function uses its parameter so that the type shows. F(12) joins '12' with itself for
  // "1212", where an unconverted number would add up to 24; F('21') adds to 42, where text would
  // give "2121". 2.6 becomes 3 both as argument and by assignment, so 3 * 10 + 3 is 33. A Variant
  // parameter keeps the string, so 'x' doubles to "xx", and the var parameter raises n to 2.
  RunCases({
      {"number to a string parameter", R"(
        unit U;
        function F(s: string): string; begin Result := s + s; end;
        function main: string; begin Result := F(12); end; end.)", "s:1212"},
      {"text to an integer parameter", R"(
        unit U;
        function F(i: Integer): Integer; begin Result := i + i; end;
        function main: Integer; begin Result := F('21'); end; end.)", "i:42"},
      {"real to an integer parameter rounds like an assignment", R"(
        unit U; var v: Integer;
        function F(i: Integer): Integer; begin Result := i; end;
        function main: Integer; begin v := 2.6; Result := F(2.6) * 10 + v; end; end.)", "i:33"},
      {"untyped and var parameters take the value as it is", R"(
        unit U;
        function F(a: Variant; var b: Integer): string; begin Result := a + a; b := b + 1; end;
        function main: string; var n: Integer; begin n := 1; Result := F('x', n) + IntToStr(n); end; end.)", "s:xx2"},
  });
}

// A plain name in a unit's code means that unit's own variable first (a
// function of Lib reading n must not get the n of the unit using Lib); a name
// the unit lacks still finds another unit's variable.
TEST(InterpreterSemantics, UnitVariablesResolveInTheirOwnUnitFirst) {
  // The numbers keep the variables apart by place. In the first script U's n is 1 and Lib's is
  // still 0, so the sum is 10; if GetN read the n of U it would be 110. SetN(7) changes only Own's
  // variable: 100 + 70 + 7 = 177. Four calls of Bump raise Own's n to 4 and leave U's at 3, which
  // gives 34, even though the call is repeated from a loop.
  RunCases({
      {"same variable name in two units", R"(
        unit U; uses Lib; var n: Integer;
        function main: Integer; begin n := 1; Result := n * 10 + Lib.n + GetN * 100; end; end.)", "i:10"},
      {"each unit writes its own variable", R"(
        unit U; uses Own; var n: Integer;
        function main: Integer; begin n := 1; SetN(7); Result := n * 100 + GetN2 * 10 + Own.n; end; end.)", "i:177"},
      {"a unit's code writes its own variable in a loop", R"(
        unit U; uses Own; var n: Integer;
        function main: Integer; var i: Integer; begin n := 3; for i := 1 to 4 do Bump; Result := n * 10 + GetN2; end; end.)", "i:34"},
  }, [](TSemProgram& P) {
    // Passed as Setup, so the unit is added to each fresh object as well as to the shared one
    // before any script is set. Own.n has the same name as the variable of the scripts' unit on
    // purpose.
    P.Units["Own"] =
        "unit Own; var n: Integer;\n"
        "procedure SetN(v: Integer); begin n := v; end;\n"
        "procedure Bump; begin n := n + 1; end;\n"
        "function GetN2: Integer; begin Result := n; end; end.";
  });
}

// An expression must read elements and fields in the order they are written, even when a call
// between two reads changes them. Moving a read ahead of a call, or keeping an earlier value for
// reuse, gives another number in these scripts.
TEST(InterpreterSemantics, ElementsAndFieldsBesideCalls) {
  const String Decls =
      "unit U;\ntype TP = record X, W: Integer; end;\n"
      "var G: array [0..3] of Integer; Items: array [0..3] of TP; Log: Integer;\n"
      "function Note(k: Integer): Integer; begin Log := Log * 10 + k; Result := k; end;\n"
      "function SetG(k, v: Integer): Integer; begin G[k] := v; Items[k].W := v; Result := 100; end;\n";
  // In the first script G[0] is 2 before the call and 5 after it: 20 + 100 + 5 = 125. In the
  // second the argument of Note is read after SetG has run, so 30 + 100 + 4 = 134. In the last two
  // G[7] is out of range between two calls. Log is then 1, giving -1; had the second Note been
  // called it would be 12, and had the range been checked first, 0.
  const std::vector<std::pair<const char*, const char*>> Scripts = {
      {"function main: Integer; begin G[0] := 2; Result := G[0] * 10 + SetG(0, 5) + G[0]; end; end.", "i:125"},
      {"function main: Integer; begin Items[1].W := 3; Result := Items[1].W * 10 + SetG(1, 4) + Note(Items[1].W); end; end.",
       "i:134"},
      {"function main: Integer; var i: Integer; begin Log := 0; i := 7; Result := Note(1) + G[i] + Note(2); end; end.",
       "err 171 @381 L6 name= unit=U"},
      {"function main: Integer; var i: Integer; begin Log := 0; i := 7;\n"
       "try Result := Note(1) + G[i] + Note(2); except Result := -Log; end; end; end.",
       "i:-1"},
  };
  std::vector<TSemCase> Cases;
  // Holds the joined texts, because a TSemCase keeps only pointers. It has to outlive the RunCases
  // call below.
  std::vector<String> Sources;
  Sources.reserve(Scripts.size());
  for (const auto& [Script, Want] : Scripts) Sources.push_back(Decls + Script);
  // The pointers are taken in a second loop, once all texts are in place. Taking them while the
  // vector is still filling would be open to a reallocation that moves the strings and leaves
  // earlier pointers dangling.
  for (size_t I = 0; I < Scripts.size(); ++I) Cases.push_back({Scripts[I].first, Sources[I].c_str(), Scripts[I].second});
  RunCases(Cases);
}
