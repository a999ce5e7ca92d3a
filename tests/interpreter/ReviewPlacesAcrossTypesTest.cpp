// Var arguments that are elements and fields, and elements and fields
// assigned from calls, across the value types a script declares: each
// program runs token-read and twice compiled, once quiet and once with a
// statement hook noting where every statement stands, and must give the
// same value or the same error at the same place each time.
#include "TestBindings.h"

#include <string>

using namespace kxtest;

namespace {

// The outcome of Source in P (value, or error with its place) and, with
// Traced, the places the statement hook saw (a hooked run takes other
// ways through compiled calls than a quiet one).
String ReviewPlacesOutcome(TKxInterpreterProgram& P, const String& Source, bool Traced) {
  String Trail;
  if (Traced)
    P.SetOnStatement(TNotifyEvent(
        [&](TObject*) { Trail += " " + IntToStr(static_cast<TKxInterpreterExpression&>(P).PosBeg()); }));
  P.SetSource(Source);
  const String Outcome = PlacedOutcomeOf(P);
  P.SetOnStatement(TNotifyEvent());
  return Outcome + " |" + Trail;
}

void ReviewPlacesAgree(const std::string& Name, const String& Source) {
  SCOPED_TRACE(Name);
  for (bool Traced : {false, true}) {
    TTokenRead Read;
    const String Want = ReviewPlacesOutcome(Read, Source, Traced);
    TKxInterpreterProgram Compiled(nullptr);
    for (int Run = 1; Run <= 2; ++Run)
      EXPECT_EQ(ReviewPlacesOutcome(Compiled, Source, Traced), Want) << "run " << Run << ", traced " << Traced;
  }
}

struct TReviewPlaceType {
  const char* Name;
  const char* Value;   // a value of the type
  const char* Change;  // a statement changing var parameter n of the type
};

const TReviewPlaceType ReviewPlaceTypes[] = {
    {"Byte", "200", "n := n + 100"},
    {"Word", "60000", "n := n + 10000"},
    {"Char", "'a'", "n := 'b'"},
    {"Boolean", "True", "n := not n"},
    {"Double", "2.5", "n := n * 3"},
    {"Currency", "1.25", "n := n * 2"},
    {"Int64", "5000000000", "n := n * 3"},
    {"string", "'12'", "n := n + '3'"},
    {"Variant", "'x'", "n := 1.5"},
    {"Integer", "7", "n := n + 1000000000"},
    {"TDateTime", "1.5", "n := n + 1"},
};

// The three places a value can stand in: an element of a unit-level
// array, a field of a unit-level record, a field of a record two records
// deep in an element of a dynamic array.
struct TReviewPlaceShape {
  const char* Name;
  const char* Decl;  // %T: the element or field type
  const char* Setup;
  const char* Place;
};

const TReviewPlaceShape ReviewPlaceShapes[] = {
    {"element", "var G: array [0..2] of %T;", "", "G[1]"},
    {"field", "type TR = record A: Integer; F: %T; end;\nvar G: TR;", "", "G.F"},
    {"deep field",
     "type TQ = record Y: Integer; F: %T; end;\ntype TP = record Q: TQ; end;\n"
     "type TB = record P: TP; end;\nvar G: array of TB;",
     "SetLength(G, 3);", "G[2].P.Q.F"},
};

std::string ReviewPlacesWith(std::string Text, const char* Type) {
  for (size_t At; (At = Text.find("%T")) != std::string::npos;) Text.replace(At, 2, Type);
  return Text;
}

}  // namespace

// An element or field of one type given to a var parameter of another:
// the value converted on the way in, and on the way back as an
// assignment to the place converts it, with the same errors and places.
TEST(ReviewPlacesAcrossTypes, VarParametersGivenElementsAndFieldsOfOtherTypes) {
  RegisterTestBindings();
  for (const TReviewPlaceShape& S : ReviewPlaceShapes)
    for (const TReviewPlaceType& E : ReviewPlaceTypes)
      for (const TReviewPlaceType& P : ReviewPlaceTypes) {
        const std::string Source = ReviewPlacesWith(S.Decl, E.Name) + "\nprocedure P(var n: " + P.Name +
                                   "); begin " + P.Change + "; end;\nfunction main: Variant;\nbegin\n  " +
                                   S.Setup + "\n  " + S.Place + " := " + E.Value + ";\n  P(" + S.Place +
                                   ");\n  P(" + S.Place + ");\n  Result := " + S.Place + ";\nend;\nend.";
        ReviewPlacesAgree(std::string(S.Name) + " of " + E.Name + " for " + P.Name,
                          String("unit A;\n" + Source));
      }
}

// An element or field assigned the result of a call of another type: the
// value stored as the statement interpreter stores it.
TEST(ReviewPlacesAcrossTypes, ElementsAndFieldsAssignedCallsOfOtherTypes) {
  RegisterTestBindings();
  for (const TReviewPlaceShape& S : ReviewPlaceShapes)
    for (const TReviewPlaceType& E : ReviewPlaceTypes)
      for (const TReviewPlaceType& F : ReviewPlaceTypes) {
        const std::string Source = ReviewPlacesWith(S.Decl, E.Name) + "\nfunction Fn(k: Integer): " + F.Name +
                                   "; begin Result := " + F.Value + "; end;\nfunction main: Variant;\nbegin\n  " +
                                   S.Setup + "\n  " + S.Place + " := Fn(1);\n  Result := VarToStr(" + S.Place +
                                   ") + ' ' + IntToStr(VarType(" + S.Place + "));\nend;\nend.";
        ReviewPlacesAgree(std::string(S.Name) + " of " + E.Name + " given " + F.Name,
                          String("unit A;\n" + Source));
      }
}

// Routines that change the storage their var argument stands in, give it
// twice, raise after changing it, or pass elements of one array down.
TEST(ReviewPlacesAcrossTypes, RoutinesChangingWhatTheirPlacesStandIn) {
  RegisterTestBindings();
  const std::pair<const char*, const char*> Cases[] = {
      {"the routine shrinks the array, then the element goes back", R"(
unit A;
type TQ = record X, Y: Integer; end;
type TP = record Q: TQ; end;
type TB = record P: TP; N: Integer; end;
var D: array of TB; G: array of Integer;
procedure Cut(var n: Integer; k: Integer); begin SetLength(D, 1); SetLength(G, 1); n := n + k; end;
function main: Variant;
begin
  SetLength(D, 4); SetLength(G, 4); D[2].P.Q.X := 5; G[1] := 2;
  Cut(D[2].P.Q.X, 1);
  Cut(G[0], 2);
  Result := IntToStr(Length(D)) + ' ' + IntToStr(G[0]);
  Cut(G[3], 3);
end;
end.)"},
      {"the routine replaces the record whose nested field it was given", R"(
unit A;
type TQ = record X, Y: Integer; end;
type TP = record Q: TQ; Z: Integer; end;
var R, S: TP;
procedure Rep(var n: Integer; k: Integer); begin S.Q.X := 77; R := S; n := n + k; end;
function main: Variant;
var i: Integer;
begin
  for i := 1 to 3 do begin R.Q.X := i; Rep(R.Q.X, i); end;
  Result := R.Q.X * 100 + S.Q.X;
end;
end.)"},
      {"one element or field given twice, and changed by the routine too", R"(
unit A;
type TR = record X, Y: Integer; end;
var G: array [0..3] of Integer; R: array [0..1] of TR;
procedure Two(var a, b: Integer; k: Integer); begin a := a + k; b := b * 10; end;
procedure Three(var a, b: Integer; k: Integer); begin a := a + k; b := b * 10; G[1] := 100; end;
function main: Variant;
var i: Integer;
begin
  for i := 0 to 5 do Two(G[i and 1], G[i and 1], i);
  for i := 0 to 5 do Two(R[i and 1].Y, R[i and 1].Y, i);
  Result := IntToStr(G[0] * 1000 + G[1]) + ' ' + IntToStr(R[0].Y * 1000 + R[1].Y);
  for i := 0 to 5 do Three(G[i and 1], G[i and 1], i);
  Result := Result + ' ' + IntToStr(G[0] * 1000 + G[1]);
end;
end.)"},
      {"a raise after the var parameters changed leaves the places as they were", R"(
unit A;
type TR = record X, Y: Integer; end;
var G: array [0..3] of TR;
procedure P(var n: Integer; var m: Integer; k: Integer); begin n := 5; m := 6; n := n div k; end;
function main: Variant;
var i: Integer;
begin
  for i := 0 to 3 do begin G[i].X := i; G[i].Y := 10 + i; end;
  for i := 0 to 3 do try P(G[i].Y, G[(i + 1) and 3].X, i and 1); except end;
  Result := G[0].X * 1000000 + G[1].Y * 10000 + G[2].X * 100 + G[3].Y;
end;
end.)"},
      {"recursion giving elements of one array down, and an index the routine pushes out", R"(
unit A;
var G: array of Integer;
procedure Walk(var n: Integer; d: Integer);
begin
  if d > 0 then Walk(G[(d + 1) mod 4], d - 1);
  n := n * 2 + d;
  if d = 5 then SetLength(G, 2);
end;
function main: Variant;
var i: Integer;
begin
  SetLength(G, 4);
  for i := 0 to 3 do G[i] := i + 1;
  Walk(G[1], 4);
  Result := G[0] * 1000000 + G[1] * 10000 + G[2] * 100 + G[3];
  Walk(G[3], 5);
end;
end.)"},
      {"host routines with var parameters given elements and fields", R"(
unit A;
type TR = record S: string; N: Integer; end;
var G: array [0..3] of string; R: TR;
function main: Variant;
begin
  G[1] := 'abcdef'; R.S := 'uvwxyz';
  Delete(G[1], 2, 2);
  Insert('XY', G[1], 1);
  Delete(R.S, 1, 3);
  Insert('Q', R.S, 2);
  Result := G[1] + R.S;
end;
end.)"},
  };
  for (const auto& [Name, Source] : Cases) ReviewPlacesAgree(Name, Source);
}
