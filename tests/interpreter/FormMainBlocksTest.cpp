// The main block of a program the form interpreter runs is compiled with the
// names the form interpreter answers ahead of the program's own (its script
// classes), as its routine bodies are: the same value, error, place, line,
// last error, stream position, program variables and hook traces as when the
// block is read by tokens, and a block marked compiled reads no statement by
// tokens in its second run. An instance switched to read tokens reads it.
#include "FormHelpers.h"
#include "TestBindings.h"
#include "vcl/StdCtrls.h"

namespace kxtest {
namespace {

// The outcome of Source in P (see ListenedOutcomeOf) with its last error,
// the program variables s, n and t, and the last value.
String FormMainRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen, std::vector<String>& Lines) {
  String Out = WithLastErrorLine(P, ListenedOutcomeOf(P, Source, Listen, Lines));
  for (const char* Name : {"s", "n", "t"})
    if (TKxInterpreterVar* V = P.GetDebugPointerToGlobalVars()->FindVar(String(), Name))
      Out += String(" ") + Name + "=" + VarToStr(V->Value);
  return Out + " value " + VarToStr(P.Value());
}

// The second run of Source in P (the first compiles it) reads no statement
// by tokens and hands nothing new to the reader.
template <class TFm>
void ExpectSecondRunCompiled(TFm& P, const String& Source, const char* Name) {
  std::vector<String> Lines;
  FormMainRun(P, Source, ltNothing, Lines);
  const String KindsBefore = KxTokenReadKinds();
  const std::uint64_t Before = KxTokenReadStatements();
  FormMainRun(P, Source, ltNothing, Lines);
  EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << Name << "\n" << KxTokenReadKinds();
  EXPECT_EQ(KxTokenReadKinds(), KindsBefore) << Name;
}

// Each case's block follows Decls and ends with "end.": run in the form
// interpreter and in one reading tokens, twice each, in each way of
// listening; the same outcome and traces, the outcome starting with Want.
void ExpectFormMainCases(const char* Decls, std::initializer_list<TBothWaysCase> Cases) {
  for (const TBothWaysCase& C : Cases) {
    const String Source = String(Decls) + C.Source + "\nend.";
    for (TListenTo Listen : {ltNothing, ltStatements, ltAll}) {
      TKxInterpreterFm Compiled(nullptr), Read(nullptr);
      KxSetTokenReading(Read, true);
      for (int Pass = 1; Pass <= 2; ++Pass) {
        std::vector<String> A, B;
        const String Got = FormMainRun(Compiled, Source, Listen, A);
        const String Want = FormMainRun(Read, Source, Listen, B);
        EXPECT_EQ(Got, Want) << C.Name << ", listening " << Listen << ", run " << Pass;
        EXPECT_EQ(A, B) << C.Name << ", listening " << Listen << ", run " << Pass;
        EXPECT_EQ(Want.substr(0, std::strlen(C.Want)), C.Want) << C.Name << ": " << Want;
      }
    }
    if (!C.Compiled) continue;
    TKxInterpreterFm Own(nullptr);
    ExpectSecondRunCompiled(Own, Source, C.Name);
    TEditFormCompiledFm Declared;
    ExpectSecondRunCompiled(Declared, Source, C.Name);
  }
}

// Bump adds one to its var parameter, Twice doubles and notes its argument,
// Share divides 12 by its argument; TBox is a script class.
const char* const FormMainDecls =
    "program M;\n"
    "type TP = record X, Y: Integer; end;\n"
    "  TBox = class(TForm)\n  end;\n"
    "var i, n, s: Integer; t, Trace: string; r: TP; a: array[0..4] of Integer; o: TObject;\n"
    "procedure Bump(var x: Integer);\nbegin\n  x := x + 1;\nend;\n"
    "function Twice(k: Integer): Integer;\nbegin\n  Trace := Trace + IntToStr(k) + ',';\n  Result := k * 2;\nend;\n"
    "function Share(k: Integer): Integer;\nbegin\n  Result := 12 div k;\nend;\n";

// Both give their var parameter a value, then read the place it was given
// by name, store there by name and read the parameter again.
const char* const HeldDecls =
    "program M;\n"
    "type TP = record X, Y: Integer; end;\n"
    "var s: Integer; t: string; r: TP; a: array[0..4] of Integer;\n"
    "procedure ViaElement(var x: Integer);\nbegin\n  x := 5;\n  t := t + IntToStr(a[2]);\n  a[2] := 7;\n"
    "  t := t + IntToStr(x);\nend;\n"
    "procedure ViaField(var x: Integer);\nbegin\n  x := 3;\n  t := t + IntToStr(r.Y);\n  r.Y := 8;\n"
    "  t := t + IntToStr(x);\nend;\n";

class FormMainBlocks : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestBindings();
    static const bool Classes = [] {
      EditFormAdapter();
      kx::RegisterClasses({TLabel::StaticClass(), TButton::StaticClass()});
      return true;
    }();
    (void)Classes;
  }
};

}  // namespace

TEST_F(FormMainBlocks, StatementsRunCompiled) {
  ExpectFormMainCases(FormMainDecls, {
      {"loops, case, break and continue",
       "begin\n  s := 0;\n  for i := 1 to 10 do begin\n    if i = 3 then continue;\n    s := s + i;\n"
       "    if i = 7 then break;\n  end;\n  n := 0;\n  while n < 5 do n := n + 2;\n"
       "  repeat n := n - 1 until n < 3;\n  case n of\n    1: t := 'one';\n    2..3: t := 'few';\n  else t := 'many';\n  end;",
       "= few", true},
      {"var arguments of unit-level names, elements and fields",
       "begin\n  n := 1;\n  Bump(n);\n  a[2] := 5;\n  Bump(a[2]);\n  r.X := 9;\n  Bump(r.X);\n"
       "  s := Twice(n) + Twice(a[2]) + r.X;\n  t := Trace;", "= 2,6,", true},
      {"try with finally, except and an on clause",
       "begin\n  t := '';\n  try\n    try\n      t := t + 'a';\n      raise Exception.Create('boom');\n"
       "    finally\n      t := t + 'f';\n    end;\n  except\n    on E: Exception do t := t + E.Message;\n  end;\n"
       "  try\n    n := Share(0);\n  except\n    t := t + '/div';\n  end;", "= afboom/div", true},
      {"exit ends the program", "begin\n  s := 1;\n  if s = 1 then exit;\n  s := 2;", "= 1", true},
      // A script class read by its plain name is a new, empty form of it,
      // answered ahead of the program's names.
      {"a script class read by name", "begin\n  o := TBox;\n  t := o.ClassName;\n  o.Free;\n  t := t + '!';", "= TKxInterpreterForm!", true},
  });
}

TEST_F(FormMainBlocks, ErrorsKeepTheirPlaceAndLine) {
  ExpectFormMainCases(FormMainDecls, {
      {"an element out of range", "begin\n  s := 1;\n  a[7] := 2;", "error 171", true},
      {"a runtime error in a routine the block calls", "begin\n  s := 1;\n  n := Share(s - 1);", "EDivByZero", true},
      {"an exception raised and not handled", "begin\n  raise Exception.Create('top');", "Exception: top", true},
      {"an unknown name", "begin\n  s := 1;\n  q := 2;", "error 104", true},
      {"a statement left open", "begin\n  s := 1\n  s := 2;", "error 110", true},
  });
}

// A program using a form unit: the block makes a form of the unit's class,
// calls its methods, reads its component and field, and frees it. Held's
// var parameter, given an element of the unit's array, is that element
// while the method runs.
TEST_F(FormMainBlocks, FormsOfAUsedUnit) {
  const char* Pas =
      "unit MainF;\ntype\n  TMainF = class(TForm)\n    Edit1: TEdit;\n    procedure Note(k: Integer);\n"
      "    procedure Held(var x: Integer);\n  private\n    FLog: string;\n  end;\n"
      "var UA: array[0..2] of Integer;\nimplementation\n"
      "procedure TMainF.Note(k: Integer);\nbegin\n  FLog := FLog + IntToStr(k);\n  Edit1.Text := Edit1.Text + '!';\nend;\n"
      "procedure TMainF.Held(var x: Integer);\nbegin\n  x := 5;\n  FLog := FLog + IntToStr(UA[1]);\n  UA[1] := 7;\n"
      "  FLog := FLog + IntToStr(x);\nend;\nend.";
  TFormUnitFolder Folder("kx-form-main", "MainF", Pas, EditFormDfm("MainF"));
  const String Source =
      "program M;\nuses MainF;\nvar F: TMainF; s: Integer; t: string;\nbegin\n  F := TMainF.Create(nil);\n"
      "  F.Note(3);\n  F.Note(4);\n  UA[1] := 1;\n  F.Held(UA[1]);\n  t := F.Edit1.Text + '/' + F.FLog + '/' + IntToStr(UA[1]);\n"
      "  s := F.Edit1.Left;\n  F.Free;\nend.";
  TStringList Folders;
  Folders.Add(String(Folder.Dir.string()));
  auto Run = [&](TKxInterpreterFm& P) {
    P.SetSearchFolders(&Folders);
    std::vector<String> Lines;
    String Out = FormMainRun(P, Source, ltStatements, Lines) + " |";
    for (const String& L : Lines) Out += " " + L;
    return Out;
  };
  TEditFormReadFm Read;
  const String Want = Run(Read);
  EXPECT_NE(Want.find(" s=8 t=e1!!/3457/7 value  | stmt@"), String::npos) << Want;
  TEditFormCompiledFm Compiled;
  for (int Pass = 1; Pass <= 2; ++Pass) {
    const std::uint64_t Before = KxTokenReadStatements();
    EXPECT_EQ(Run(Compiled), Want) << "run " << Pass;
    if (Pass == 2) EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << KxTokenReadKinds();
  }
}

// A var parameter given an element or a field is that place while its
// routine runs: a store by either name is seen through the other at once,
// not only when the routine ends.
TEST_F(FormMainBlocks, VarParametersAreTheElementOrFieldGiven) {
  ExpectFormMainCases(HeldDecls, {
      {"an element of a unit-level array",
       "begin\n  t := '';\n  a[2] := 1;\n  ViaElement(a[2]);\n  t := t + '/' + IntToStr(a[2]);", "= 57/7", true},
      {"a field of a unit-level record",
       "begin\n  t := '';\n  r.Y := 1;\n  ViaField(r.Y);\n  t := t + '/' + IntToStr(r.Y);", "= 38/8", true},
  });
}

// The same inside a form's method: its own method called through Self,
// given an element of the unit's array.
TEST_F(FormMainBlocks, MethodCalledThroughSelfHoldsTheElement) {
  const char* Pas =
      "unit MainF;\ntype\n  TMainF = class(TForm)\n    Edit1: TEdit;\n    procedure Outer;\n"
      "    procedure Held(var x: Integer);\n  private\n    FLog: string;\n  end;\n"
      "var UA: array[0..2] of Integer;\nimplementation\n"
      "procedure TMainF.Outer;\nbegin\n  UA[1] := 1;\n  Self.Held(UA[1]);\n  FLog := FLog + '/' + IntToStr(UA[1]);\nend;\n"
      "procedure TMainF.Held(var x: Integer);\nbegin\n  x := 5;\n  FLog := FLog + IntToStr(UA[1]);\n  UA[1] := 7;\n"
      "  FLog := FLog + IntToStr(x);\nend;\nend.";
  TFormUnitFolder Folder("kx-form-main-self", "MainF", Pas, EditFormDfm("MainF"));
  TEditFormReadFm Read;
  const String Want = FormMethodOutcome(Read, Folder.Unit, "MainF", "Outer");
  EXPECT_EQ(Want, "= 57/7 | last -1 at -1  | log 57/7");
  TEditFormCompiledFm Compiled;
  for (int Pass = 1; Pass <= 2; ++Pass) {
    const std::uint64_t Before = KxTokenReadStatements();
    EXPECT_EQ(FormMethodOutcome(Compiled, Folder.Unit, "MainF", "Outer"), Want) << "run " << Pass;
    if (Pass == 2) EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << KxTokenReadKinds();
  }
}

}  // namespace kxtest
