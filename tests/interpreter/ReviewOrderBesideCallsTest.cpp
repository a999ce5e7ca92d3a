// Elements and fields read beside calls in one statement: a call that
// changes the array, its length, the index, a record or the object read
// beside it; exceptions from the call and from an index out of range in
// each position; var arguments aliasing the element. Every script runs in
// the library's program class and in an instance set to read bodies token
// by token with the same outcome, error position and statement count, and
// the outcome is the one reading in source order gives.
#include "FormHelpers.h"
#include "KxInterpreterFm.h"
#include "KxInterpreter_Classes.h"
#include "KxInterpreter_all.h"
#include "TestBindings.h"
#include "vcl/StdCtrls.h"

#include <cstring>
#include <filesystem>
#include <fstream>

using namespace kxtest;

namespace {

// Reads every body token by token: the reference run (see TTokenRead).
class TReviewOrderTokenProgram : public TTokenRead {};

// Called at the start of each check, so it has to tolerate repeated calls. The class adapter goes
// into the global adapter, which outlives a single test, hence the guard around that step.
void ReviewOrderRegister() {
  RegisterTestBindings();
  // The initializer of a function-local static runs once per process, so later calls skip the
  // lambda. The bool exists just to carry that guard, and the cast to void keeps it from counting
  // as an unused variable.
  static bool Done = [] {
    KxInterpreter_Classes::RegisterKxInterpreterAdapter(GlobalKxInterpreterAdapter());
    return true;
  }();
  (void)Done;
}

// Shared head of the scripts; a case's main is appended and "end." closes the unit. The functions
// with a side effect mostly return 100, so a sum shows both the call's value and which state the
// reads around it saw. Cut leaves length 1, so index 0 stays valid and index 3 does not. Grow asks
// for 5000 elements to make the storage move, and marks element 0 with 77 and 'g'. Note appends a
// digit to Log: Note(1) then Note(2) from zero gives 12, which records call order.
const char* const ReviewOrderDecls =
    "unit R;\n"
    "type TP = record X, W: Integer; end;\ntype TS = record N: string; P: TP; end;\n"
    "var G: array [0..3] of Integer; D: array of Integer; S: array of string;\n"
    "  Items: array [0..3] of TP; Rec: TP; K, Log: Integer; M: array [0..2, 0..2] of Integer;\n"
    "  L: TStringList; DR: array of TS;\n"
    "function Note(n: Integer): Integer;\nbegin\n  Log := Log * 10 + n;\n  Result := n;\nend;\n"
    "function Cut(z: Integer): Integer;\nbegin\n  SetLength(D, 1);\n  SetLength(S, 1);\n  SetLength(DR, 1);\n  Result := 100;\nend;\n"
    "function Grow(z: Integer): Integer;\nbegin\n  SetLength(D, 5000);\n  D[0] := 77;\n  SetLength(DR, 5000);\n"
    "  DR[0].N := 'g';\n  Result := 100;\nend;\n"
    "function SetK(v: Integer): Integer;\nbegin\n  K := v;\n  Result := 100;\nend;\n"
    "function SetRec(z: Integer): Integer;\nvar t: TP;\nbegin\n  t.X := 9;\n  t.W := 8;\n  Rec := t;\n  Result := 100;\nend;\n"
    "function Boom(z: Integer): Integer;\nbegin\n  raise Exception.Create('boom');\nend;\n"
    "function SetM(z: Integer): Integer;\nbegin\n  M[1, 2] := 7;\n  Result := 100;\nend;\n"
    "function Put(var x: Integer; v: Integer): Integer;\nbegin\n  x := v;\n  Result := 100;\nend;\n"
    "procedure PutP(var x: Integer; v: Integer);\nbegin\n  x := v;\nend;\n"
    "function Drop(z: Integer): Integer;\nbegin\n  L.Free;\n  Result := 100;\nend;\n"
    "function Renew(z: Integer): Integer;\nbegin\n  L := TStringList.Create;\n  L.Add('a');\n  L.Add('b');\n"
    "  Result := 100;\nend;\n"
    "function Sq(n: Integer): Integer;\nbegin\n  Result := n * n;\nend;\n";

// Runs the source once in P and returns its outcome as text, with the number of statements
// executed in Statements. The counter is reset first, so a program object can be reused from run
// to run.
String ReviewOrderRun(TKxInterpreterProgram& P, const String& Source, int& Statements) {
  Statements = 0;
  // The handler keeps a reference to the caller's counter, so that variable must live as long as P
  // runs scripts under this handler. Setting it anew on each call points the count at the current
  // caller's variable before anything executes.
  P.SetOnStatement(TNotifyEvent([&](TObject*) { ++Statements; }));
  P.SetSource(Source);
  return PlacedOutcomeOf(P);
}

// One script and its expected outcome. The members are borrowed pointers, so the text behind them
// must stay alive and unmoved until ReviewOrderCheck returns.
struct TReviewOrderCase {
  const char* Name;
  const char* Main;    // main's var section and body, up to its end
  const char* Result;  // the start of the outcome in source order
};

// Runs each case twice in both classes; every run must agree and start
// with the case's result.
void ReviewOrderCheck(const TReviewOrderCase* Cases, size_t Count) {
  // Registration comes before the programs are built, so the classes the scripts use, such as
  // TStringList, are known when a script is run.
  ReviewOrderRegister();
  for (size_t I = 0; I < Count; ++I) {
    const TReviewOrderCase& C = Cases[I];
    const String Source = String(ReviewOrderDecls) + C.Main + "\nend.";
    // Both programs are new for each case, so one case cannot affect the next, but they are kept
    // for the two runs. The second run therefore also covers whatever a program object retains
    // from the first.
    TKxInterpreterProgram Compiled(nullptr);
    TReviewOrderTokenProgram Read;
    for (int Run = 1; Run <= 2; ++Run) {
      int NC = 0, NR = 0;
      const String Got = ReviewOrderRun(Compiled, Source, NC);
      const String Want = ReviewOrderRun(Read, Source, NR);
      // The full texts are compared here, so an error must match in its position and message too,
      // beyond the short prefix the case gives. EXPECT lets the remaining runs and cases go on
      // after a mismatch.
      EXPECT_EQ(Got, Want) << C.Name << ", run " << Run;
      EXPECT_EQ(NC, NR) << C.Name << ", run " << Run;
      // Just the first strlen(Result) characters are compared, so a case can say "error 171"
      // without spelling out the position and message that follow. Testing Want is enough, because
      // Got has already been compared with it in full.
      EXPECT_EQ(Want.substr(0, std::strlen(C.Result)), C.Result) << C.Name << ": " << Want;
    }
  }
}

}  // namespace

// A value read to the left of the call must be the old one, and a read to the right must see the
// call's effect. In the first case D[3] is 5, so 5 * 10 + 100 gives 150 although Cut has since
// dropped that element. With the operands swapped, D[3] is looked up in an array of length 1 and
// raises error 171.
TEST(ReviewOrderBesideCalls, ArraysIndexesAndRecordsChangedByTheCall) {
  // Most sums give a different total if a read moves across the call. With Grow, 5 + 100 + 77 is
  // 182, between 'a' read before and 'g' read after. With SetK(2), G[1] + 100 + G[2] is 10 + 100 +
  // 20 = 130, and through Sq it is 100 + 100 + 400 = 600. Rec gives 1 * 10 + 100 + 9 = 119, and
  // the replaced list 1 * 10 + 100 + 2 = 112. For D[3] := Cut(0), error 171 means the index is
  // checked against the array as the right side left it.
  const TReviewOrderCase Cases[] = {
      {"a dynamic element read before the call that shrinks the array",
       "function main: Integer;\nbegin\n  SetLength(D, 4);\n  D[3] := 5;\n  Result := D[3] * 10 + Cut(0);\nend;",
       "= 150"},
      {"a dynamic element read after the call that shrinks the array",
       "function main: Integer;\nbegin\n  SetLength(D, 4);\n  D[3] := 5;\n  Result := Cut(0) + D[3];\nend;",
       "error 171"},
      {"a dynamic element on both sides of the shrinking call",
       "function main: Integer;\nbegin\n  SetLength(D, 4);\n  D[3] := 5;\n  Result := D[3] + Cut(0) + D[3];\nend;",
       "error 171"},
      {"a dynamic element as the argument of a call after the shrinking call",
       "function main: Integer;\nbegin\n  SetLength(D, 4);\n  D[3] := 5;\n  Result := Cut(0) + Sq(D[3]);\nend;",
       "error 171"},
      {"a string element read into the sum before the call that shrinks its array",
       "function main: string;\nbegin\n  SetLength(S, 4);\n  S[3] := 'abc';\n  S[0] := 'z';\n"
       "  Result := S[3] + IntToStr(Cut(0)) + S[0];\nend;",
       "= abc100z"},
      {"string and nested fields of a dynamic element read before the call that shrinks the array",
       "function main: string;\nbegin\n  SetLength(DR, 4);\n  DR[3].N := 'nn';\n  DR[3].P.X := 6;\n"
       "  Result := DR[3].N + IntToStr(DR[3].P.X + Cut(0));\nend;",
       "= nn106"},
      {"a string field of a dynamic element read after the call that shrinks the array",
       "function main: string;\nbegin\n  SetLength(DR, 4);\n  DR[3].N := 'nn';\n"
       "  Result := DR[3].N + IntToStr(Cut(0)) + DR[3].N;\nend;",
       "error 171"},
      {"a nested field of a dynamic element as an argument after the shrinking call",
       "function main: Integer;\nbegin\n  SetLength(DR, 4);\n  DR[3].P.X := 6;\n"
       "  Result := Sq(DR[3].P.X) + Cut(0) + Sq(DR[3].P.X);\nend;",
       "error 171"},
      {"a condition with a field of a dynamic element after the shrinking call",
       "function main: Integer;\nbegin\n  SetLength(DR, 4);\n  DR[0].P.W := 1;\n  DR[3].P.W := 6;\n"
       "  if Cut(0) > DR[0].P.W + DR[3].P.W then Result := 1 else Result := 2;\nend;",
       "error 171"},
      {"dynamic elements and fields read before and after the call that moves the array",
       "function main: string;\nbegin\n  SetLength(D, 1);\n  D[0] := 5;\n  SetLength(DR, 1);\n  DR[0].N := 'a';\n"
       "  Result := DR[0].N + IntToStr(D[0] + Grow(0) + D[0]) + DR[0].N;\nend;",
       "= a182g"},
      {"a condition with elements read before and after the call that moves the array",
       "function main: Integer;\nbegin\n  SetLength(D, 1);\n  D[0] := 5;\n"
       "  if D[0] + Grow(0) + D[0] = 182 then Result := 1 else Result := 2;\nend;",
       "= 1"},
      {"a dynamic element assigned from the call that shrinks the array",
       "function main: Integer;\nbegin\n  SetLength(D, 4);\n  D[3] := Cut(0);\n  Result := Length(D);\nend;",
       "error 171"},
      {"an index a call changes, beside the call",
       "function main: Integer;\nbegin\n  K := 1;\n  G[1] := 10;\n  G[2] := 20;\n"
       "  Result := G[K] + SetK(2) + G[K];\nend;",
       "= 130"},
      {"an index a call changes, in arguments of calls around it",
       "function main: Integer;\nbegin\n  K := 1;\n  G[1] := 10;\n  G[2] := 20;\n"
       "  Result := Sq(G[K]) + SetK(2) + Sq(G[K]);\nend;",
       "= 600"},
      {"a field of an element whose index a call changes, in arguments",
       "function main: Integer;\nbegin\n  K := 1;\n  Items[1].W := 2;\n  Items[2].W := 3;\n"
       "  Result := Sq(Items[K].W) + SetK(2) + Sq(Items[K].W);\nend;",
       "= 113"},
      {"a record the call assigns whole",
       "function main: Integer;\nbegin\n  Rec.X := 1;\n  Result := Rec.X * 10 + SetRec(0) + Rec.X;\nend;", "= 119"},
      {"a two-dimensional element the call sets",
       "function main: Integer;\nbegin\n  M[1, 2] := 3;\n  Result := M[1, 2] * 10 + SetM(0) + M[1, 2];\nend;",
       "= 137"},
      {"a condition with an index the call changes",
       "function main: Integer;\nbegin\n  K := 1;\n  G[1] := 10;\n  G[2] := 0;\n"
       "  if G[K] > SetK(2) - 100 + G[K] then Result := 1 else Result := 2;\nend;",
       "= 1"},
      {"a list freed by the call, its count read after",
       "function main: Integer;\nbegin\n  L := TStringList.Create;\n  L.Add('a');\n"
       "  Result := L.Count * 10 + Drop(0) + L.Count;\nend;",
       "error 109"},
      {"a list replaced by the call, its count read before and after",
       "function main: Integer;\nbegin\n  L := TStringList.Create;\n  L.Add('a');\n"
       "  Result := L.Count * 10 + Renew(0) + L.Count;\nend;",
       "= 112"},
  };
  ReviewOrderCheck(Cases, std::size(Cases));
}

// Where two operands would both fail, the left one must decide the error. K is 9, outside the
// bounds of G, Items and M, so reading an element at K raises a range error, while Boom raises
// 'boom'.
TEST(ReviewOrderBesideCalls, RaisesFromTheCallAndFromAnIndexInEachPosition) {
  // Format puts the expression in place of %s. The handler returns the message and Log, so
  // "boom/1" proves that Note(1) ran before Boom, and "boom/0" that no Note ran.
  const char* Main =
      "function main: string;\nvar t: Integer;\nbegin\n  Log := 0;\n  K := 9;\n  try\n    t := %s;\n"
      "    Result := 'none';\n  except\n    on E: Exception do Result := E.Message + '/' + IntToStr(Log);\n"
      "  end;\nend;";
  // Pairs of expression and expected start. For range errors the expected text stops inside the
  // message, so the Log value after it is compared between the two classes but not against a fixed
  // number.
  const char* Exprs[][2] = {
      {"Note(1) + G[K] + Boom(0)", "= Array index"},  {"Note(1) + Boom(0) + G[K]", "= boom/1"},
      {"G[K] + Boom(0)", "= Array index"},            {"Boom(0) + G[K]", "= boom/0"},
      {"Sq(G[K]) + Boom(0)", "= Array index"},        {"Boom(0) + Sq(G[K])", "= boom/0"},
      {"Note(1) + Items[K].W + Note(2)", "= Array index"}, {"Note(1) + Sq(Items[K].W)", "= Array index"},
      {"Note(3) + M[K, 0] + Note(2)", "= Array index"},
  };
  // The texts are all built before a pointer to one is taken. Taking c_str() inside the first loop
  // would leave dangling pointers once push_back reallocates the vector and moves the strings.
  std::vector<String> Mains;
  for (const auto& E : Exprs) Mains.push_back(Format(Main, {String(E[0])}));
  std::vector<TReviewOrderCase> Cases;
  // These entries point into Mains and Exprs, so Mains must not change or go away before the check
  // below has finished.
  for (size_t I = 0; I < std::size(Exprs); ++I) Cases.push_back({Exprs[I][0], Mains[I].c_str(), Exprs[I][1]});
  ReviewOrderCheck(Cases.data(), Cases.size());
  // Not caught: the error and its position.
  const TReviewOrderCase Uncaught[] = {
      {"range error after a call", "function main: Integer;\nbegin\n  K := 9;\n  Result := Note(1) + G[K] + Boom(0);\nend;",
       "error 171"},
      {"raise before an index out of range",
       "function main: Integer;\nbegin\n  K := 9;\n  Result := Note(1) + Boom(0) + G[K];\nend;", "Exception: boom"},
  };
  // Without a try block the failure reaches the host. The range error is reported by its code, the
  // script's own raise by exception class and message, and again the operand further left decides
  // which one appears.
  ReviewOrderCheck(Uncaught, std::size(Uncaught));
}

// Put writes through its var argument and returns 100, so a read after it must see 50 and not a
// copy kept from before. With 3 in the element, 3 * 10 + 100 + 50 is 180, and with Sq after the
// call 100 + 50 * 50 is 2600.
TEST(ReviewOrderBesideCalls, VarArgumentsAliasingTheElementReadBeside) {
  // In the PutP case the second argument is worked out before the write through the first: 3 * 3 +
  // 1 = 10. The last two cases fix when a target's index is read: K is 1 before SetK(2) runs, so
  // element 1 receives 100 and the result is 100 * 1000 + 0 = 100000. Reading K after the call
  // would fill element 2 and give 100.
  const TReviewOrderCase Cases[] = {
      {"a local element", "function main: Integer;\nvar a: array [0..3] of Integer;\nbegin\n  a[1] := 3;\n"
       "  Result := a[1] * 10 + Put(a[1], 50) + a[1];\nend;", "= 180"},
      {"a local element in an argument after", "function main: Integer;\nvar a: array [0..3] of Integer;\nbegin\n"
       "  a[1] := 3;\n  Result := Put(a[1], 50) + Sq(a[1]);\nend;", "= 2600"},
      {"a local in an argument after", "function main: Integer;\nvar t: Integer;\nbegin\n  t := 3;\n"
       "  Result := Put(t, 50) + Sq(t);\nend;", "= 2600"},
      {"a unit-level element", "function main: Integer;\nbegin\n  G[1] := 3;\n"
       "  Result := G[1] * 10 + Put(G[1], 50) + G[1];\nend;", "= 180"},
      {"a unit-level element in an argument after", "function main: Integer;\nbegin\n  G[1] := 3;\n"
       "  Result := Put(G[1], 50) + Sq(G[1]);\nend;", "= 2600"},
      {"a field of a unit-level element", "function main: Integer;\nbegin\n  Items[1].W := 3;\n"
       "  Result := Items[1].W * 10 + Put(Items[1].W, 50) + Items[1].W;\nend;", "= 180"},
      {"a field of a local record in an argument after", "function main: Integer;\nvar r: TP;\nbegin\n"
       "  r.W := 3;\n  Result := Put(r.W, 50) + Sq(r.W);\nend;", "= 2600"},
      {"a field of a local record element in an argument after",
       "function main: Integer;\nvar a: array [0..1] of TP;\nbegin\n"
       "  a[1].W := 3;\n  Result := Put(a[1].W, 50) + Sq(a[1].W);\nend;", "= 2600"},
      {"the call statement with the field as both arguments", "function main: Integer;\nbegin\n"
       "  Items[1].W := 3;\n  PutP(Items[1].W, Sq(Items[1].W) + 1);\n  Result := Items[1].W;\nend;", "= 10"},
      {"an element assigned from a call that changes its index",
       "function main: Integer;\nbegin\n  K := 1;\n  G[1] := 0;\n  G[2] := 0;\n  G[K] := SetK(2);\n"
       "  Result := G[1] * 1000 + G[2];\nend;", "= 100000"},
      {"a field assigned from a call that changes its index",
       "function main: Integer;\nbegin\n  K := 1;\n  Items[1].W := 0;\n  Items[2].W := 0;\n  Items[K].W := SetK(2);\n"
       "  Result := Items[1].W * 1000 + Items[2].W;\nend;", "= 100000"},
  };
  ReviewOrderCheck(Cases, std::size(Cases));
}

namespace {

using TReviewOrderReadFm = TEditFormReadFm;
using TReviewOrderCompiledFm = TEditFormCompiledFm;

// A form unit whose methods free the form beside reads of its fields.
String ReviewOrderFormUnit() {
  // The directory name is fixed, so repeated runs reuse it and overwrite the same two files;
  // create_directories accepts a directory that already exists.
  const std::filesystem::path Dir = std::filesystem::temp_directory_path() / "kx-review-order-form";
  std::filesystem::create_directories(Dir);
  // Bye frees the form, shortens FDyn to one element and sets FCount to 40, all while its caller
  // is still in the middle of an expression on the same object. The stream is a temporary, so the
  // file is flushed and closed at the end of this statement, before the path is handed out.
  std::ofstream(Dir / "RvSelf.pas") <<
      "unit RvSelf;\ninterface\nuses SysUtils, Classes, Forms, StdCtrls;\n"
      "type\n  TRvPair = record\n    A, B: Integer;\n  end;\n"
      "type\n  TRvSelfForm = class(TForm)\n    Edit1: TEdit;\n  private\n    FCount: Integer;\n"
      "    FArr: array[1..3] of Integer;\n    FRec: TRvPair;\n    FDyn: array of string;\n  public\n"
      "    function Bye(z: Integer): Integer;\n    function Mix: string;\n    function MixArgs: string;\n  end;\n"
      "implementation\n"
      "function TRvSelfForm.Bye(z: Integer): Integer;\nbegin\n  Self.Free;\n  SetLength(FDyn, 1);\n  FCount := 40;\n"
      "  Result := 100;\nend;\n"
      "function TRvSelfForm.Mix: string;\nvar t: Integer;\nbegin\n  FCount := 3;\n  FArr[1] := 4;\n"
      "  FRec.A := 5;\n  SetLength(FDyn, 3);\n  FDyn[2] := 'dd';\n"
      "  t := FCount * 10 + FArr[1] + FRec.A + Bye(0) + FCount + FRec.A + FArr[1];\n"
      "  Result := IntToStr(t) + FDyn[0] + IntToStr(Length(FDyn));\nend;\n"
      "function TRvSelfForm.MixArgs: string;\nbegin\n  FRec.A := 5;\n  SetLength(FDyn, 3);\n  FDyn[2] := 'dd';\n"
      "  Result := FDyn[2] + IntToStr(FRec.A) + IntToStr(Bye(0)) + IntToStr(FRec.A) + FDyn[2];\nend;\n"
      "end.\n";
  // The form description sits beside the unit under the same base name. Its class name and the
  // Edit1 component must match the declarations in RvSelf.pas, so change them together.
  std::ofstream(Dir / "RvSelf.dfm") << "object RvSelfForm: TRvSelfForm\n  Caption = 'RvSelf'\n"
                                       "  object Edit1: TEdit\n    Text = 'e1'\n  end\nend\n";
  // The caller gets the path of the unit alone; the description is not passed on separately.
  return String((Dir / "RvSelf.pas").string());
}

// Creates a form, calls one of its methods and returns the result or the failure as text, so that
// both program classes can be compared by string.
String ReviewOrderFormRun(TKxInterpreterFm& P, const String& Unit, const char* Method) {
  // Taken before the form is made, so the count at the end must come back to this value if the
  // form is really gone.
  const Integer Before = Application->ComponentCount();
  // F is not deleted here: the methods run by this test call Bye, which frees the form from inside
  // the script. Deleting it here as well would free it twice.
  TKxInterpreterForm* F = P.MakeForm(Unit);
  String R;
  try {
    R = VarToStr(P.CallFunctionEx(F, "RvSelf", Method, nullptr, {}));
  } catch (EKxInterpreterError& E) {
    // Interpreter errors keep their code and position in the text, so the comparison between the
    // classes also covers where the error occurred. Handlers are tried in order, so this one
    // stands ahead of the general one.
    R = "error " + IntToStr(E.ErrCode) + " at " + IntToStr(E.ErrPos) + ": " + E.Message();
  } catch (Exception& E) {
    R = String(E.ClassName()) + ": " + E.Message();
  }
  // The release of the form is finished by message handling, so this must run before the
  // components are counted. It stands after the try block so that it also runs when the method
  // ended in an error, as MixArgs does.
  Application->ProcessMessages();
  EXPECT_EQ(Application->ComponentCount(), Before) << Method;
  return R;
}

}  // namespace

// The form goes once messages are handled: its fields stay readable while
// the method runs, before and after the call that frees it.
TEST(ReviewOrderBesideCalls, MethodFreeingSelfBesideFieldsOfSelf) {
  // Written once; the runs below load the same unit and differ in the program class and the
  // method.
  const String Unit = ReviewOrderFormUnit();
  // Mix adds 3 * 10 + 4 + 5 before Bye, 100 from it, then 40 + 5 + 4 after it, which is 188. The
  // unset FDyn[0] adds no text and the new length 1 follows, giving "1881". MixArgs reads FDyn[2]
  // once while the length is 3 and again after Bye cut it to 1, so the second read raises error
  // 171.
  const std::pair<const char*, const char*> Methods[] = {{"Mix", "1881"}, {"MixArgs", "error 171"}};
  for (const auto& [Method, Want] : Methods) {
    TReviewOrderReadFm Read;
    const String Token = ReviewOrderFormRun(Read, Unit, Method);
    TReviewOrderCompiledFm Compiled;
    // The compiled class is run twice on one program object with a new form each time, so the
    // second call must not depend on the form freed during the first.
    EXPECT_EQ(ReviewOrderFormRun(Compiled, Unit, Method), Token) << Method;
    EXPECT_EQ(ReviewOrderFormRun(Compiled, Unit, Method), Token) << Method;
    EXPECT_EQ(Token.substr(0, std::strlen(Want)), Want) << Method << ": " << Token;
  }
}

// The record whose field an assignment targets is read before the right
// side; a call there that shrinks or moves the dynamic array holding it
// must leave the target writable (it was written after being freed).
TEST(ReviewOrderBesideCalls, FieldTargetOfADynamicElementOutlivesTheRightSide) {
  // The right side changes the container first and the store must then land in its current state.
  // After Grow, DR[0].P.X takes 100 while N keeps the 'g' set by the call, hence "100g". SetRec
  // leaves X = 9 and W = 8, then X becomes 100: 100 * 10 + 8 = 1008. D[0] is set to 77 inside Grow
  // and then overwritten with 100 + 1 = 101.
  const TReviewOrderCase Cases[] = {
      {"a string field of a dynamic element assigned from the call that shrinks the array",
       "function main: Integer;\nbegin\n  SetLength(DR, 4);\n  DR[3].N := IntToStr(Cut(0));\n  Result := Length(DR);\nend;",
       ""},
      {"a nested field of a dynamic element assigned from the call that shrinks the array",
       "function main: Integer;\nbegin\n  SetLength(DR, 4);\n  DR[3].P.X := Cut(0);\n  Result := Length(DR);\nend;",
       ""},
      {"a nested field of a dynamic element assigned from the call that moves the array",
       "function main: string;\nbegin\n  SetLength(DR, 1);\n  DR[0].P.X := 1;\n  DR[0].P.X := Grow(0);\n"
       "  Result := IntToStr(DR[0].P.X) + DR[0].N;\nend;",
       "= 100g"},
      {"a field of a unit-level record the call assigns whole",
       "function main: Integer;\nbegin\n  Rec.X := 1;\n  Rec.W := 2;\n  Rec.X := SetRec(0);\n  Result := Rec.X * 10 + Rec.W;\nend;",
       "= 1008"},
      {"an element of a dynamic array assigned from the call that moves the array",
       "function main: Integer;\nbegin\n  SetLength(D, 1);\n  D[0] := Grow(0) + 1;\n  Result := D[0];\nend;",
       "= 101"},
  };
  ReviewOrderCheck(Cases, std::size(Cases));
}
