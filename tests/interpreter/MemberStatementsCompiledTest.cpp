// Statements and operands the compiled tree once handed to the token
// reader: members of a form's fields (as statements, as calls, as a raise's
// object), indexed members read as statements or given round brackets as
// targets, operands the evaluator reads where they stand (elements of
// names no slot holds, a variable given arguments, a type's name), nil or
// Null beside operators inside arguments, and text the evaluator refuses on
// the right of an assignment. Each agrees with the token reader and reads
// no statement by tokens once compiled.
#include "FormHelpers.h"
#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// ListMembers gives a20: Sort brings 'a' ahead of 'b', Count is 2, and after Clear it is 0.
// FreedField, NumberMember and NumberCall set up their state and then use a member that cannot
// work; a result of 'gone' or 'not here' would mean the bad statement was passed over. In
// RaisedByField the operand of raise fails before any exception with the text 'field' exists, so
// the handler catches the interpreter's own error instead. IndexedReadOutside raises inside
// try/finally, so the error has to survive the Free that runs on its way out.
const char* const MemberFieldsFormPas = R"(unit MfForm;
interface
uses SysUtils, Classes, Forms, StdCtrls;
type
  TMfForm = class(TForm)
    Edit1: TEdit;
  private
    FList: TStringList;
    FNum: Integer;
    FLog: string;
  public
    function ListMembers: string;
    function FreedField: string;
    function NumberMember: string;
    function NumberCall: string;
    function RaisedByField: string;
    function IndexedRead: string;
    function IndexedReadOutside: string;
  end;
implementation
function TMfForm.ListMembers: string;
begin
  FList := TStringList.Create;
  FList.Add('b');
  FList.Add('a');
  FList.Sort;
  Result := FList.Strings[0] + IntToStr(FList.Count);
  FList.Clear;
  Result := Result + IntToStr(FList.Count);
  FList.Free;
end;
function TMfForm.FreedField: string;
begin
  FList := TStringList.Create;
  FList.Free;
  Result := 'gone';
  FList.Clear;
end;
function TMfForm.NumberMember: string;
begin
  FNum := 3;
  FLog := 'n';
  FNum.Clear;
  Result := 'not here';
end;
function TMfForm.NumberCall: string;
begin
  FNum := 3;
  FLog := 'c';
  FNum.Add(1);
  Result := 'not here';
end;
function TMfForm.RaisedByField: string;
begin
  FNum := 2;
  Result := '';
  try
    raise FNum.Create('field');
  except
    on E: Exception do Result := E.ClassName + ' ' + E.Message;
  end;
end;
function TMfForm.IndexedRead: string;
begin
  FList := TStringList.Create;
  FList.Add('x');
  FList.Strings[0];
  Result := FList.Strings[0];
  FList.Free;
end;
function TMfForm.IndexedReadOutside: string;
begin
  FList := TStringList.Create;
  FLog := 'i';
  try
    FList.Strings[4];
  finally
    FList.Free;
  end;
end;
end.
)";

// A form's fields are names the interpreter answers ahead: their members
// are called on what the field holds when the statement runs, and a field
// holding no object is refused where the token reader refuses it.
TEST(MemberStatementsCompiled, MembersOfFormFieldsAgreeWithTheTokenReader) {
  // Static, so the folder with the unit and its form is made once, and the same Made.Unit serves
  // the token-read and the compiled run of all cases.
  static const TFormUnitFolder Made("mfform", "MfForm", MemberFieldsFormPas, EditFormDfm("MfForm"));
  // Want is a prefix, not the whole outcome. "error 109" fixes the number, plain "error" leaves it
  // open, and "E" asks merely for an outcome starting with a capital E, as an exception class name
  // does. The full text, message included, is compared between the two readers further down, so a
  // short prefix here does not loosen that comparison.
  const struct {
    const char *Method, *Want;
  } Cases[] = {
      {"ListMembers", "= a20"},
      {"FreedField", "error"},
      {"NumberMember", "error 109"},
      {"NumberCall", "error 109"},
      {"RaisedByField", "= EKxInterpreterError Record, object, class or interface expected"},
      {"IndexedRead", "= x"},
      {"IndexedReadOutside", "E"},
  };
  for (const auto& C : Cases) {
    // Both readers are made anew for each method, so what one method leaves in FList, FNum or
    // FLog, such as a list already freed, cannot influence the next case.
    TEditFormReadFm Read;
    // The token reader's outcome is the reference for the compiled runs. It is checked against the
    // table first, because two readers that agree on a wrong answer would otherwise pass.
    const String Want = FormMethodOutcome(Read, Made.Unit, "MfForm", C.Method);
    EXPECT_EQ(Want.substr(0, std::strlen(C.Want)), C.Want) << C.Method << ": " << Want;
    TEditFormCompiledFm Compiled;
    // The same compiled form runs the method twice. The outcome must match on both runs, but token
    // reads are counted on the second alone, since the first may still read by tokens while the
    // tree is being made.
    for (int Run = 1; Run <= 2; ++Run) {
      // The counter is not tied to a program, so it is sampled right before the compiled run.
      // Taken any earlier, it would include the statements the token reader went through to
      // produce Want.
      const std::uint64_t Before = KxTokenReadStatements();
      EXPECT_EQ(FormMethodOutcome(Compiled, Made.Unit, "MfForm", C.Method), Want) << C.Method << " run " << Run;
      if (Run == 2) {
        EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << C.Method << "\n" << KxTokenReadKinds();
      }
    }
  }
}

// Gives ExpectUnitCasesAgree an outcome that carries the last error as well as the result and the
// hook lines, so two readers that fail alike but leave a different LastError count as disagreeing.
String MemberStatementsRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                           std::vector<String>& Lines) {
  return ListenedOutcomeAndLastError(P, Source, Listen, Lines);
}

// An indexed member (and a unit-level record's field) read as a statement,
// members of a local array's elements called as statements,
// a member given its index in round brackets as a target; nil, Null and a
// type's name as operands inside arguments, beside calls or not; and the
// OLE object makers, refused where they are called.
TEST(MemberStatementsCompiled, IndexedReadsAndNilInArgumentsAgree) {
  // The initializer of a function-level static runs once, so repeating the test in one process
  // does not register the bindings a second time. The cast to void below keeps the otherwise
  // unread variable from drawing a warning.
  static const bool Registered = [] {
    RegisterTestBindings();
    RegisterKxInterpreterAdapters(GlobalKxInterpreterAdapter());
    return true;
  }();
  (void)Registered;
  // B turns a condition into one digit, and Same returns its argument, which puts a call beside
  // nil. The array case gives 020: the for loop leaves i at 2, so 'c' joins 'b' in X[2], X[1] is
  // empty after Clear, and Free does not make X[1] nil. The nil and Null case gives 102|00: with L
  // nil the digits are 1, 0 and 1 + 1, v + Null adds no text, and both tests on the created list
  // are false. In the OLE case the loop catches its errors, so error 181 comes from the last
  // statement.
  ExpectUnitCasesAgree(
      "unit M;\ntype TR = record X: Integer; end;\nvar G: TStringList; GR: TR;\n"
      "function B(X: Boolean): string;\nbegin\n  if X then Result := '1' else Result := '0';\nend;\n"
      "function Same(L: TStringList): TStringList;\nbegin\n  Result := L;\nend;\n",
      {
          {"indexed reads as statements",
           "function main: string;\nvar L: TStringList;\nbegin\n  L := TStringList.Create;\n  L.Add('a');\n"
           "  L.Strings[0];\n  G := L;\n  G.Strings[0];\n  Result := L.Strings[0];\n  L.Free;\nend;",
           "= a", true},
          {"members of array elements as statements",
           "function main: string;\nvar X: array [1..2] of TStringList; i: Integer;\nbegin\n"
           "  for i := 1 to 2 do X[i] := TStringList.Create;\n  X[1].Add('a');\n  X[2].Add('b');\n  X[i].Add('c');\n"
           "  X[1].Clear;\n  Result := IntToStr(X[1].Count) + IntToStr(X[2].Count);\n  X[1].Free;\n  X[2].Free;\n"
           "  Result := Result + IntToStr(Ord(X[1] = nil));\nend;",
           "= 020", true},
          {"a member of an element outside the array, as a statement",
           "function main: string;\nvar X: array [1..2] of TStringList; i: Integer;\nbegin\n  i := 3;\n"
           "  Result := 'x';\n  X[i].Clear;\nend;",
           "error", true},
          {"a member of an element holding no object, as a statement",
           "function main: string;\nvar A: array [1..2] of Integer;\nbegin\n  A[1] := 5;\n  Result := 'x';\n"
           "  A[1].Clear;\nend;",
           "error 109", true},
          {"a unit-level record's field read as a statement",
           "function main: Integer;\nbegin\n  GR.X := 4;\n  GR.X;\n  Result := GR.X;\nend;",
           "= 4", true},
          {"an indexed read past the end as a statement",
           "function main: string;\nvar L: TStringList;\nbegin\n  L := TStringList.Create;\n  Result := 'x';\n"
           "  try\n    L.Strings[3];\n  finally\n    L.Free;\n  end;\nend;",
           "E", true},
          {"a member given its index in brackets of a call, stored",
           "function main: string;\nvar H: THeader; i: Integer;\nbegin\n  H := THeader.Create(nil);\n"
           "  H.Sections.Add('a');\n  H.Sections.Add('b');\n  i := 1;\n  H.SectionWidth(0) := 30;\n"
           "  H.SectionWidth(i) := H.SectionWidth(0) + i;\n"
           "  Result := IntToStr(H.SectionWidth(0)) + ' ' + IntToStr(H.SectionWidth(i));\n  H.Free;\nend;",
           "= 30 31", true},
          {"a member given an index it refuses in brackets of a call",
           "function main: string;\nvar H: THeader;\nbegin\n  H := THeader.Create(nil);\n  Result := 'x';\n"
           "  try\n    H.SectionWidth(3) := 5;\n  finally\n    H.Free;\n  end;\nend;",
           "EListError", true},
          {"nil and Null beside operators in arguments",
           "function main: string;\nvar L: TStringList; v: Variant;\nbegin\n  L := nil;\n  v := 1;\n"
           "  Result := B(L = nil) + B(L <> nil) + IntToStr(Ord(L = nil) + 1) + VarToStr(v + Null) + '|';\n"
           "  L := TStringList.Create;\n  Result := Result + B(Same(L) = nil) + B(nil = Same(L));\n"
           "  L.Free;\nend;",
           "= 102|00", true},
          {"a type's name beside calls",
           "function main: string;\nvar L: TStringList;\nbegin\n  L := TStringList.Create;\n"
           "  Result := B(Same(L) = nil) + VarToStr(TObject <> nil) + B(Same(nil) = nil);\n  L.Free;\nend;",
           "= 0", true},
          {"Null against an object a call gives, in an argument",
           "function main: string;\nvar L: TStringList;\nbegin\n  L := TStringList.Create;\n"
           "  try\n    Result := VarToStr(Null = Same(L));\n  finally\n    L.Free;\n  end;\nend;",
           "error 53", true},
          {"Null refused by an operator in an argument",
           "function main: string;\nvar i: Integer;\nbegin\n  i := 2;\n  Result := IntToStr(i + Null);\nend;",
           "error", true},
          {"an OLE object asked for, refused where it stands",
           "function main: string;\nvar i: Integer;\nbegin\n  Result := '';\n  for i := 1 to 2 do\n"
           "    try\n      Result := Result + CreateOleObject('Word.' + IntToStr(i));\n"
           "    except\n      on E: Exception do Result := Result + E.Message + ';';\n    end;\n"
           "  Result := Result + GetOleObject(1, 2);\nend;",
           "error 181", true},
      },
      MemberStatementsRun);
}

// Statements the tree reads whole, as the statement interpreter reads them:
// members of elements whose index calls, bare names and elements alone,
// round-bracket targets whose index calls or that bind an event, stores
// into members of freed objects; in loops, caught, in call order.
TEST(MemberStatementsCompiled, DesignatorsReadWholeAgree) {
  static const bool Registered = [] {
    RegisterTestBindings();
    RegisterKxInterpreterAdapters(GlobalKxInterpreterAdapter());
    return true;
  }();
  (void)Registered;
  // Pick logs its argument, so Log shows how often and in what order indexes are evaluated. In the
  // first case Pick(4) is logged before the element past the end is refused, and the later Clear
  // adds 2. For round-bracket targets the log 0,10,1,11 shows the index evaluated before the right
  // side, with widths 10 * 2 and 11 * 2; the closing 2,5 shows the right side evaluated before the
  // store raises EListError. In the bare names case the last statement fails outside any handler,
  // so the outcome is an error although Result was already set.
  ExpectUnitCasesAgree(
      "unit D;\nvar Log: string;\n"
      "function Pick(n: Integer): Integer;\nbegin\n  Log := Log + IntToStr(n) + ',';\n  Result := n;\nend;\n"
      "procedure Changed(Sender: TObject);\nbegin\n  Log := Log + 'c';\nend;\n",
      {
          {"members of elements whose index calls, in a loop, the last one past the end",
           "function main: string;\nvar X: array [1..3] of TStringList; i: Integer;\nbegin\n  Log := '';\n"
           "  for i := 1 to 3 do X[i] := TStringList.Create;\n  try\n    for i := 1 to 4 do X[Pick(i)].Add(IntToStr(i * i));\n"
           "  except\n    on E: Exception do Log := Log + 'stop;';\n  end;\n  X[Pick(2)].Clear;\n"
           "  Result := X[1].Text + IntToStr(X[2].Count) + X[3].Strings[0] + ' ' + Log;\n"
           "  for i := 1 to 3 do X[i].Free;\nend;",
           "= 1\n09 1,2,3,4,stop;2,", true},
          {"bare names and elements alone as statements",
           "function main: string;\nvar i: Integer; A: array [0..2] of Integer;\nbegin\n  i := 2;\n  A[i] := 7;\n"
           "  i;\n  A[i];\n  A[Pick(1)];\n  Result := IntToStr(A[2]) + ' ' + Log;\n  A[Pick(3)];\nend;",
           "error", true},
          {"round-bracket targets whose index calls, in a loop",
           "function main: string;\nvar H: THeader; i: Integer;\nbegin\n  Log := '';\n  H := THeader.Create(nil);\n"
           "  H.Sections.Add('a');\n  H.Sections.Add('b');\n"
           "  for i := 0 to 1 do H.SectionWidth(Pick(i)) := Pick(i + 10) * 2;\n"
           "  try\n    H.SectionWidth(Pick(2)) := Pick(5);\n  except\n    on E: Exception do Log := Log + E.ClassName;\n  end;\n"
           "  Result := IntToStr(H.SectionWidth(0)) + ' ' + IntToStr(H.SectionWidth(1)) + ' ' + Log;\n  H.Free;\nend;",
           "= 20 22 0,10,1,11,2,5,EListError", true},
          {"an event given with round brackets, then the list used",
           "function main: string;\nvar L: TStringList;\nbegin\n  Log := '';\n  L := TStringList.Create;\n"
           "  try\n    L.OnChange(0) := Changed;\n  except\n    on E: Exception do Log := Log + 'refused;';\n  end;\n"
           "  L.Add('a');\n  Result := L.Strings[0] + ' ' + Log;\n  L.Free;\nend;",
           "= a refused;", true},
          {"stores into members of a freed list and an event on it, caught",
           "function main: string;\nvar L: TStringList; k: Integer;\nbegin\n  Log := '';\n  L := TStringList.Create;\n"
           "  L.Add('a');\n  L.Free;\n  for k := 1 to 3 do\n    try\n      case k of\n        1: L.Strings[0] := IntToStr(Pick(k));\n"
           "        2: L.Strings(0) := 'b';\n        3: L.OnChange := Changed;\n      end;\n"
           "    except\n      on E: Exception do Log := Log + E.ClassName + ';';\n    end;\n  Result := Log;\nend;",
           "= EKxInterpreterError;EKxInterpreterError;EKxInterpreterError;", true},
      },
      MemberStatementsRun);
}

// Elements of names no slot holds (a used unit's array, its list's default
// property) and a character of an indexed member, beside calls: each read
// where it stands, in order with the calls around it.
TEST(MemberStatementsCompiled, ElementsOfOtherNamesReadWhereTheyStand) {
  static const bool Registered = [] {
    RegisterKxInterpreterAdapters(GlobalKxInterpreterAdapter());
    return true;
  }();
  (void)Registered;
  // Bump changes both n and A[2], so an element read too early or too late shows up in the text.
  // Fill has to run first, as it creates L and sets A[2] to 5. Nothing in the unit resets n, so
  // the expected text, the same on both runs, also requires unit variables to start afresh each
  // time.
  const String Unit =
      "unit U;\nvar A: array [1..3] of Integer; L: TStringList; n: Integer;\n"
      "procedure Fill;\nbegin\n  A[2] := 5;\n  L := TStringList.Create;\n  L.Add('xyz');\nend;\n"
      "function Bump: Integer;\nbegin\n  n := n + 1;\n  A[2] := A[2] + 1;\n  Result := n;\nend;\nend.";
  // First program: A[2] is 5, L[0] is xyz, Bump gives 1, A[2] is now 6, the second character is y,
  // Bump gives 2, and the final A[2] is 7, hence 5xyz16y27. Second program: s is '1' when A[5]
  // raises; the Bump after it must not run, so n is still 1 and the handler makes '1 1'. Reading
  // the element after that call would give '1 2'.
  const String Sources[][2] = {
      {"= 5xyz16y27", "program M;\nuses U;\nvar s, Result: string; W: TStringList;\nbegin\n  Fill;\n  W := L;\n"
      "  s := IntToStr(A[2]) + L[0] + IntToStr(Bump) + IntToStr(A[2]) + W.Strings[0][2] + IntToStr(Bump);\n"
      "  L.Free;\n  Result := s + IntToStr(A[2]);\nend."},
      {"= 1 1", "program M;\nuses U;\nvar s, Result: string;\nbegin\n  Fill;\n  s := IntToStr(Bump);\n"
      "  try\n    s := s + IntToStr(A[5]) + IntToStr(Bump);\n  except\n    on E: Exception do s := s + ' ' + IntToStr(n);\n  end;\n"
      "  L.Free;\n  Result := s;\nend."},
  };
  for (const auto& [Result, Source] : Sources) {
    TUnitsProgram Read({{"U", Unit}}), Compiled({{"U", Unit}});
    // Both programs are of the same class and hold their own copy of unit U; this switch alone
    // makes Read the token-reading reference.
    KxSetTokenReading(Read, true);
    Read.SetSource(Source);
    Compiled.SetSource(Source);
    for (int Run = 1; Run <= 2; ++Run) {
      // The argument is evaluated before WithLastErrorLine is entered, so the program has finished
      // by then and the last error added to the outcome belongs to this run.
      const String Want = WithLastErrorLine(Read, PlacedOutcomeOf(Read));
      EXPECT_EQ(Want.substr(0, Result.size()), Result) << Want;
      const std::uint64_t Before = KxTokenReadStatements();
      EXPECT_EQ(WithLastErrorLine(Compiled, PlacedOutcomeOf(Compiled)), Want) << Source << "\nrun " << Run;
      if (Run == 2) {
        EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << Source << "\n" << KxTokenReadKinds();
      }
    }
  }
}

// Text the evaluator refuses on the right of an assignment raises where
// reading it would: after what stands before it was read (a call there is
// made once), at the same place, caught like any other error.
TEST(MemberStatementsCompiled, RefusedTextOnTheRightRaisesWhereItStands) {
  // The number in front of the message is n, the count of Bump calls made before the text was
  // refused. It is 2 in the first case, where the outer Bump and the one inside One's arguments
  // both ran, and 1 for x(5), where the Bump behind it did not. In Bump Bump each pass adds one
  // call, hence 1;2;, so the second name is never called. Where Want ends after the number, the
  // message is compared between the readers. The last three cases have no handler, so the error
  // number itself is the outcome.
  ExpectUnitCasesAgree(
      "unit T;\nvar n: Integer;\nfunction Bump: Integer;\nbegin\n  n := n + 1;\n  Result := n;\nend;\n"
      "function One(k: Integer): Integer;\nbegin\n  Result := k;\nend;\n",
      {
          {"more arguments than a call takes, after a call",
           "function main: string;\nbegin\n  n := 0;\n  try\n    Result := IntToStr(Bump) + IntToStr(One(Bump"
           ", 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1));\n"
           "  except\n    on E: Exception do Result := IntToStr(n) + ' ' + E.Message;\n  end;\nend;",
           "= 2 ", true},
          {"an operator where an operand belongs, after a call, caught in a loop",
           "function main: string;\nvar k, x: Integer;\nbegin\n  n := 0;\n  Result := '';\n  for k := 1 to 2 do\n"
           "    try\n      x := Bump * 10 + * k;\n    except\n"
           "      on E: Exception do Result := Result + IntToStr(n) + ' ' + E.Message + ';';\n    end;\nend;",
           "= 1 ", true},
          {"a variable given arguments, after a call",
           "function main: string;\nvar x: Integer;\nbegin\n  n := 0;\n  x := 3;\n"
           "  try\n    Result := IntToStr(Bump) + IntToStr(x(5)) + IntToStr(Bump);\n"
           "  except\n    on E: Exception do Result := IntToStr(n) + ' ' + E.Message;\n  end;\nend;",
           "= 1 ", true},
          {"an operand right after a call or a member's value, caught in a loop",
           "function main: string;\nvar k, x: Integer; L: TStringList; s: string;\nbegin\n  n := 0;\n  Result := '';\n"
           "  L := TStringList.Create;\n  L.Add('a');\n  for k := 1 to 2 do\n    try\n      x := Bump Bump;\n    except\n"
           "      on E: Exception do Result := Result + IntToStr(n) + ';';\n    end;\n"
           "  try\n    s := L.Strings[0] L[0];\n  except\n    on E: Exception do Result := Result + E.Message;\n  end;\n"
           "  L.Free;\nend;",
           "= 1;2;", true},
          {"an operand right after a local",
           "function main: Integer;\nvar i, j: Integer;\nbegin\n  i := 1;\n  j := 2;\n  i := i j;\n  Result := i;\nend;",
           "error 110", true},
          {"nothing after an operator inside brackets",
           "function main: Integer;\nbegin\n  Result := 2 * (3 + );\nend;",
           "error 103", true},
          {"an operator after another, under a higher one",
           "function main: Integer;\nbegin\n  Result := 2 + 3 * / 4;\nend;",
           "error 103", true},
      },
      MemberStatementsRun);
}

}  // namespace
}  // namespace kxtest
