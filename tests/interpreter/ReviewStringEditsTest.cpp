// Delete and Insert change the text of their var argument, and UpperCase,
// LowerCase, Trim, CompareStr and CompareText read theirs: every other
// holder of the same text (a literal, a constant, another variable, an
// array element, a record field, a unit-level variable, a Variant, a
// string list's line, the other argument of the same call) keeps its own
// characters. The values are those plain Pascal gives, for the forms it
// has (Free Pascal's output); the compiled body and the token reader both
// give them, run after run.
#include "Helpers.h"
#include "KxInterpreter_Classes.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

struct TReviewStringEditsCase {
  const char* Name;
  const char* Source;  // a unit with "function main: string"
  const char* Want;    // the outcome (OutcomeOf)
};

void ReviewStringEditsRegister() {
  RegisterTestBindings();
  static bool Done = [] {
    KxInterpreter_Classes::RegisterKxInterpreterAdapter(GlobalKxInterpreterAdapter());
    // A host routine with a var Integer parameter (the library has none).
    GlobalKxInterpreterAdapter()->AddFunction(
        "Test", "ReviewStringEditsAddTo",
        [](Variant&, TKxInterpreterArgs& Args) {
          Args.Values[0] = Args.Values[0].AsInteger() + Args.Values[1].AsInteger();
        },
        2, {varInteger | varByRef, varInteger}, 0);
    return true;
  }();
  (void)Done;
}

// A descendant that overrides the name lookups (passing every name on):
// its bodies run the asking way.
class TReviewStringEditsAsking : public TKxInterpreterProgram {
 public:
  TReviewStringEditsAsking() : TKxInterpreterProgram(nullptr) {}
  bool GetValue(const String& Identifier, Variant& Value, TKxInterpreterArgs& Args) override {
    return TKxInterpreterProgram::GetValue(Identifier, Value, Args);
  }
  bool SetValue(const String& Identifier, const Variant& Value, TKxInterpreterArgs& Args) override {
    return TKxInterpreterProgram::SetValue(Identifier, Value, Args);
  }
};

// Each case compiled (the second run finds what the first kept), run by a
// descendant asking for names, and token read, each twice in the same
// program: the wanted outcome every time.
void ReviewStringEditsExpect(std::initializer_list<TReviewStringEditsCase> Cases) {
  ReviewStringEditsRegister();
  for (const TReviewStringEditsCase& C : Cases) {
    TKxInterpreterProgram Compiled(nullptr);
    TReviewStringEditsAsking Asking;
    TTokenRead Read;
    for (int Run = 1; Run <= 2; ++Run) {
      EXPECT_EQ(OutcomeOf(Compiled, C.Source), C.Want) << C.Name << ", compiled, run " << Run;
      EXPECT_EQ(OutcomeOf(Asking, C.Source), C.Want) << C.Name << ", asking, run " << Run;
      EXPECT_EQ(OutcomeOf(Read, C.Source), C.Want) << C.Name << ", token read, run " << Run;
    }
  }
}

// Whoever else holds the text a var argument of Delete or Insert had keeps
// its characters: the edit reaches only the variable given.
TEST(ReviewStringEdits, HoldersOfAnEditedTextKeepTheirOwn) {
  ReviewStringEditsExpect({
      {"literal in a loop", R"(unit S;
function main: string;
var s: string; i: Integer;
begin
  Result := '';
  for i := 1 to 3 do begin
    s := 'abcdef';
    Delete(s, 2, 2);
    Insert('<', s, 3);
    Result := Result + s + ',';
  end;
end;
end.)",
       "ad<ef,ad<ef,ad<ef,"},
      {"constant", R"(unit S;
const C = 'constant';
function main: string;
var s: string;
begin
  s := C; Delete(s, 1, 3); Insert('X', s, 2);
  Result := C + '|' + s;
  s := C; Insert(C, s, 4);
  Result := Result + '|' + s + '|' + C;
end;
end.)",
       "constant|sXtant|conconstantstant|constant"},
      {"other variables", R"(unit S;
function main: string;
var s, t, u: string;
begin
  s := IntToStr(1234567);
  t := s; u := t;
  Delete(t, 2, 3); Insert('*', u, 1);
  Result := s + '|' + t + '|' + u;
  Delete(s, 1, 1); Delete(s, 1, 1);
  Result := Result + '|' + s + '|' + t + '|' + u;
end;
end.)",
       "1234567|1567|*1234567|34567|1567|*1234567"},
      {"static array elements", R"(unit S;
function main: string;
var a: array[1..3] of string; s: string; i: Integer;
begin
  a[1] := 'alpha'; a[2] := a[1]; s := a[2];
  Delete(a[1], 1, 2); Insert('#', a[2], 3);
  a[3] := s; Delete(s, 5, 1);
  Result := a[1] + '|' + a[2] + '|' + a[3] + '|' + s;
  for i := 1 to 3 do Delete(a[i], 1, 1);
  Result := Result + '|' + a[1] + a[2] + a[3] + '|' + s;
end;
end.)",
       "pha|al#pha|alpha|alph|hal#phalpha|alph"},
      {"dynamic array elements", R"(unit S;
function main: string;
var d: array of string; s: string; i: Integer;
begin
  SetLength(d, 3);
  d[0] := 'dynamic'; d[1] := d[0]; s := d[1];
  Delete(d[0], 1, 1); Insert('!', d[1], 4);
  d[2] := d[1];
  for i := 0 to 2 do Insert(IntToStr(i), d[i], 1);
  Result := d[0] + '|' + d[1] + '|' + d[2] + '|' + s;
end;
end.)",
       "0ynamic|1dyn!amic|2dyn!amic|dynamic"},
      {"record fields", R"(unit S;
type TR = record N: string; K: Integer; end;
function main: string;
var r, q: TR; s: string;
begin
  r.N := 'record'; r.K := 1; q := r; s := r.N;
  Delete(r.N, 1, 2); Insert('+', q.N, 7);
  Result := r.N + '|' + q.N + '|' + s;
end;
end.)",
       "cord|record+|record"},
      {"unit-level variable", R"(unit S;
var G: string;
procedure CutG(n: Integer);
begin
  Delete(G, 1, n);
end;
function main: string;
var s: string;
begin
  G := 'global text'; s := G;
  CutG(7); Insert('[', s, 1);
  Result := G + '|' + s;
  s := G; Insert('<', G, 1); CutG(2);
  Result := Result + '|' + G + '|' + s;
end;
end.)",
       "text|[global text|ext|text"},
      {"string list lines", R"(unit S;
function main: string;
var L: TStringList; s, t: string;
begin
  L := TStringList.Create;
  L.Add('first line'); L.Add('second');
  s := L[0]; Delete(s, 1, 6);
  t := L.Text; Insert('>', t, 1); Delete(t, 3, 2);
  L[1] := s; Insert('@', s, 1);
  Result := L[0] + '|' + L[1] + '|' + s + '|' + Trim(t);
  L.Free;
end;
end.)",
       "first line|line|@line|>fst line\nsecond"},
      {"string list lines as var arguments", R"(unit S;
function main: string;
var L: TStringList; s: string;
begin
  L := TStringList.Create;
  L.Add('first'); s := L[0];
  try Delete(L[0], 1, 2); except Result := 'refused '; end;
  Result := Result + L[0] + '|' + s;
  L.Free;
end;
end.)",
       "refused first|first"},
      {"untyped variables", R"(unit S;
function main: string;
var v, w: Variant; s: string;
begin
  v := 'variant'; s := v; w := v;
  Delete(v, 1, 3); Insert('~', w, 1);
  Result := s + '|' + v + '|' + w;
  s := 'plain'; v := s; Delete(s, 1, 1); Insert(v, s, 2);
  Result := Result + '|' + v + '|' + s;
end;
end.)",
       "variant|iant|~variant|plain|lplainain"},
      {"elements of a variant array of strings, copied", R"(unit S;
function main: string;
var v, w: Variant;
begin
  v := VarArrayOf(['abc', 'def']);
  w := v;
  Delete(v[0], 1, 1);
  Insert('!', v[1], 1);
  Result := v[0] + v[1] + '|' + w[0] + w[1];
end;
end.)",
       "bc!def|abcdef"},
      {"elements of arrays of variants, copied", R"(unit S;
function main: string;
var a: array[0..1] of Variant; v, w, x: Variant;
begin
  a[0] := 'abc'; a[1] := a[0]; x := a[0];
  Delete(a[0], 1, 1); Insert('!', a[1], 1);
  v := VarArrayCreate([0, 1], varVariant); v[0] := 'ghi'; v[1] := 'jkl'; w := v;
  Delete(v[0], 1, 1); Insert('?', v[1], 2);
  Result := a[0] + a[1] + '|' + x + '|' + v[0] + v[1] + '|' + w[0] + w[1];
end;
end.)",
       "bc!abc|abc|hij?kl|ghijkl"},
      {"var parameters of a routine", R"(unit S;
type TR = record N: string; end;
procedure Cut(var x: string; n: Integer);
begin
  Delete(x, 1, n);
  Insert('.', x, 2);
end;
function main: string;
var a: array[0..1] of string; r: TR; s, t: string;
begin
  s := 'shared'; t := s; a[0] := s; r.N := s;
  Cut(s, 1); Cut(a[0], 2); Cut(r.N, 3);
  Result := s + '|' + t + '|' + a[0] + '|' + r.N + '|' + Format('%s/%s', [t, s]);
end;
end.)",
       "h.ared|shared|a.red|r.ed|shared/h.ared"},
      {"the result as the var argument", R"(unit S;
function main: string;
var t: string;
begin
  Result := 'result'; t := Result;
  Delete(Result, 1, 1); Insert(t, Result, 3);
  Result := Result + '|' + t;
end;
end.)",
       "esresultult|result"},
  });
}

// One text given as both arguments of Insert, and texts edited again and
// again by loops that read them between the edits.
TEST(ReviewStringEdits, OneTextTwiceAndEditsInLoops) {
  ReviewStringEditsExpect({
      {"one text as both arguments", R"(unit S;
function main: string;
var s: string;
begin
  s := 'abc'; Insert(s, s, 2);
  Result := s;
  s := 'xyz'; Insert(s, s, 10);
  Result := Result + '|' + s;
  s := 'pq'; Insert(s, s, 0);
  Result := Result + '|' + s;
  s := 'hello'; Insert(Copy(s, 2, 3), s, 1); Insert(s[1], s, 3);
  Result := Result + '|' + s;
  s := 'abcdef'; Delete(s, Length(s) - 2, Length(s));
  Result := Result + '|' + s;
end;
end.)",
       "aabcbc|xyzxyz|pqpq|elelhello|abc"},
      {"edits in loops over the same string", R"(unit S;
function main: string;
var s, t, u: string; i: Integer;
begin
  s := 'a,b,,c,';
  while Pos(',', s) > 0 do Delete(s, Pos(',', s), 1);
  t := 'x-y-z';
  for i := Length(t) downto 1 do
    if t[i] = '-' then Delete(t, i, 1) else Insert('.', t, i + 1);
  u := '';
  for i := 1 to 6 do begin Insert(IntToStr(i), u, 1); Delete(u, 4, 1); end;
  Result := s + '|' + t + '|' + u;
end;
end.)",
       "abc|x.y.z.|654"},
  });
}

// Places and counts before, inside and past the text (the largest and
// smallest 32-bit values; wider counts are refused with the text left as it
// was), empty texts, and texts whose characters take several bytes (the
// places count bytes).
TEST(ReviewStringEdits, PlacesCountsAndTexts) {
  ReviewStringEditsExpect({
      {"places and counts past the ends", R"(unit S;
function main: string;
var s: string; i: Integer; n: Int64;
begin
  Result := '';
  for i := -2 to 8 do begin
    s := 'abcde'; Delete(s, i, 2); Result := Result + s + ',';
    s := 'abcde'; Delete(s, 2, i); Result := Result + s + ',';
    s := 'abcde'; Insert('xy', s, i); Result := Result + s + ';';
  end;
  s := 'abcde'; Delete(s, 2, 2147483647); Result := Result + s + ',';
  s := 'abcde'; Delete(s, 2147483647, 1); Result := Result + s + ',';
  s := 'abcde'; Delete(s, -2147483647, 2147483647); Result := Result + s + ',';
  s := 'abcde'; Insert('z', s, 2147483647); Result := Result + s + ',';
  s := 'abcde'; Insert('z', s, -2147483647); Result := Result + s + ',';
  n := 5000000000; s := 'abcde';
  try Delete(s, 2, n); except on E: Exception do Result := Result + E.Message + ';'; end;
  try Insert('z', s, n); except on E: Exception do Result := Result + E.Message + ';'; end;
  n := 3; Delete(s, n, n); Insert(s, s, n);
  Result := Result + s;
end;
end.)",
       "abcde,abcde,xyabcde;abcde,abcde,xyabcde;abcde,abcde,xyabcde;cde,acde,xyabcde;"
       "ade,ade,axybcde;abe,ae,abxycde;abc,a,abcxyde;abcd,a,abcdxye;abcde,a,abcdexy;"
       "abcde,a,abcdexy;abcde,a,abcdexy;"
       // Counts and indexes past 32 bits reach past the text's end, as in
       // Free Pascal: Delete cuts to the end, Insert appends.
       "a,abcde,abcde,abcdez,zabcde,azaz"},
      {"empty texts", R"(unit S;
function main: string;
var s, t: string;
begin
  s := ''; Delete(s, 1, 1); Insert('', s, 1);
  Result := '[' + s + ']';
  Insert('a', s, 1); Insert('', s, 5); t := '';
  Insert(t, t, 1); Insert(s, t, 1); Delete(s, 1, 1);
  Result := Result + '[' + s + '][' + t + ']';
end;
end.)",
       "[][][a]"},
      {"texts beyond one byte a character", R"(unit S;
function main: string;
var s, t: string;
begin
  s := 'äöü😀x';
  t := s;
  Delete(s, 1, 2);
  Insert('€', s, 5);
  Delete(t, 7, 4);
  Result := s + '|' + t + '|' + IntToStr(Length(s)) + '|' + UpperCase(t) + LowerCase('ÄÖ😀AB') + '|' + Trim(' 😀 ');
  Result := Result + '|' + IntToStr(CompareStr('ä', 'a')) + IntToStr(CompareText('Äb', 'ÄB'));
end;
end.)",
       "öü€😀x|äöüx|12|äöüXÄÖ😀ab|😀|980"},
  });
}

// UpperCase, LowerCase, Trim, CompareStr and CompareText read their
// arguments in place: the texts read, and those sharing them, stay as they
// were.
TEST(ReviewStringEdits, CaseTrimAndCompareLeaveTheirArgumentsAlone) {
  ReviewStringEditsExpect({
      {"case, trimming and comparisons of shared texts", R"(unit S;
function main: string;
var s, t, u, l: string; a: array[1..2] of string;
begin
  s := '  MiXed Text  '; t := s;
  u := UpperCase(s); l := LowerCase(t);
  Result := '[' + s + '][' + t + '][' + u + '][' + l + '][' + Trim(s) + '][' + s + ']';
  Result := Result + IntToStr(CompareStr(s, t)) + IntToStr(CompareText(s, u)) + IntToStr(CompareStr(s, u));
  Result := Result + IntToStr(CompareStr('', s)) + IntToStr(CompareText('', '')) + IntToStr(CompareText(l, s));
  a[1] := 'Elem '; a[2] := UpperCase(a[1]);
  Delete(a[1], 1, 1); Insert(Trim(a[2]), a[2], 1);
  Result := Result + '|' + a[1] + '|' + a[2] + '|' + LowerCase(a[2]) + '|' + a[2];
end;
end.)",
       "[  MiXed Text  ][  MiXed Text  ][  MIXED TEXT  ][  mixed text  ][MiXed Text][  MiXed Text  ]0032-100|lem |ELEMELEM |elemelem |ELEMELEM "},
  });
}

// Elements of string arrays (a local's, a unit-level one's, a record's
// array field) given to Delete and Insert again and again, with errors on
// the way: the compiled body agrees with the token reader in value, error,
// place, stream position, hook and name-event traces.
TEST(ReviewStringEdits, ElementsEditedAgreeWithTheTokenReader) {
  ReviewStringEditsRegister();
  ExpectUnitCasesAgree(
      "unit S;\ntype TBox = record Items: array[1..2] of string; end;\nvar\n  GA: array[1..3] of string;\n",
      {
          {"elements edited in a loop",
           "function main: string;\nvar a: array[0..2] of string; i: Integer;\nbegin\n  Result := '';\n"
           "  for i := 0 to 2 do a[i] := 'element' + IntToStr(i);\n"
           "  for i := 1 to 9 do begin\n    Delete(a[i mod 3], 2, 1);\n    Insert(IntToStr(i), a[(i + 1) mod 3], i);\n"
           "    GA[1 + i mod 3] := a[i mod 3];\n    Delete(GA[1 + i mod 3], 1, i);\n"
           "    Result := Result + a[0] + '/' + a[1] + '/' + a[2] + '/' + GA[1 + i mod 3] + ';';\n  end;\nend;",
           "= ", true},
          {"an array field of a record",
           "function main: string;\nvar b: TBox; t: string;\nbegin\n  b.Items[1] := 'boxed';\n  t := b.Items[1];\n"
           "  Delete(b.Items[1], 1, 2);\n  Insert(t, b.Items[2], 1);\n  Insert('-', b.Items[2], 3);\n"
           "  Result := b.Items[1] + '|' + b.Items[2] + '|' + t;\nend;",
           "= ", true},
          {"a bad count after an element was edited",
           "function main: string;\nvar a: array[1..2] of string;\nbegin\n  a[1] := 'abcdef';\n  Delete(a[1], 1, 1);\n"
           "  Result := a[1];\n  Delete(a[1], 2, 'x');\n  Result := a[1];\nend;",
           "", true},
      },
      [](TKxInterpreterProgram& P, const String& Source, TListenTo Listen, std::vector<String>& Lines) {
        return ListenedOutcomeOf(P, Source, Listen, Lines) + " value " + VarToStr(P.Value());
      });
}

// Host routines given an element or a field as their var argument run
// compiled, as a script routine given one does (Cut below). Each of these
// is handed to the token reader on every run for now (given up: a call
// assignment), so this waits for that to be compiled.
TEST(ReviewStringEdits, HostRoutinesGivenElementsAndFieldsRunCompiled) {
  ReviewStringEditsRegister();
  const char* const Forms[] = {
      "Cut(a[1]);",  // the script routine: compiled already
      "Delete(a[i mod 3], 2, 1);",
      "Insert(IntToStr(i), a[(i + 1) mod 3], i);",
      "Delete(GA[1 + i mod 3], 1, i);",
      "Delete(r.N, 1, 1);",
      "SetLength(a[1], 2);",
      "ReviewStringEditsAddTo(n[1], i);",
  };
  for (const char* Form : Forms) {
    const String Source =
        String("unit S;\ntype TR = record N: string; end;\nvar\n  GA: array[1..3] of string;\n"
               "procedure Cut(var x: string);\nbegin\n  Delete(x, 1, 1);\nend;\n"
               "function main: string;\n"
               "var a: array[0..2] of string; i: Integer; n: array[1..2] of Integer; r: TR;\nbegin\n"
               "  a[0] := 'abcdefgh'; a[1] := a[0]; a[2] := a[0]; GA[1] := a[0]; GA[2] := a[0]; GA[3] := a[0];\n"
               "  r.N := a[0];\n  for i := 1 to 3 do begin\n    ") +
        Form + "\n  end;\n  Result := a[0] + a[1] + a[2] + GA[1] + GA[2] + GA[3] + r.N;\nend;\nend.";
    const std::uint64_t Read =
        SecondRunTokenReads(Source, [](TKxInterpreterProgram& P, const String& Src, TListenTo Listen,
                                       std::vector<String>& Lines) { return ListenedOutcomeOf(P, Src, Listen, Lines); });
    EXPECT_EQ(Read, 0u) << Form << "\n" << KxTokenReadKinds();
  }
}

}  // namespace
}  // namespace kxtest
