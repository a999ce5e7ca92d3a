// Members of host objects read and called at one place of a compiled body:
// o.Left in sums, conditions and arguments, methods with arguments, one
// place meeting objects of several classes, a method a descendant class
// overrides, published and public members, and the forms that stay with
// the evaluator (indexed and default properties, with blocks, writes).
// Each program runs compiled (twice, so the second run finds what the
// first kept) and token-read, with the same outcome and the same error at
// the same place; objects freed between two runs of a member's place and
// members registered after the body was compiled are met as the evaluator
// meets them.
#include "Classes.h"
#include "MemberSites.h"

using namespace kxtest;

namespace member_sites {

String SiteProgram(const char* Body, const char* Before = "") {
  return String("unit T;\n") + Before + "function main: string;\n" + Body + "\nend.";
}

// ErrorOf for any exception: host exceptions leave their place in the
// program's last error.
TErrorResult AnyErrorOf(TKxInterpreterProgram& P) {
  try {
    return ErrorOf(P);
  } catch (Exception& E) {
    TErrorResult R;
    R.Code = P.LastError()->ErrCode;
    R.Pos = P.LastError()->ErrPos;
    R.Line = P.LastError()->ErrLine;
    R.Message = E.Message();
    return R;
  }
}

struct TSiteCase {
  const char* Name;
  const char* Body;    // main's var section and body
  const char* Want;    // the outcome
  int MaxTokenRead;    // statements read from the tokens in a compiled run
  const char* Before = "";  // unit text before main
};

const TSiteCase SiteCases[] = {
    {"a published property in sums, conditions and arguments",
     "var B: TButton; i, t: Integer; s: string;\nbegin\n"
     "  B := TButton.Create(nil);\n  B.Left := 5;\n"
     "  for i := 1 to 20 do begin\n"
     "    t := t + B.Left;\n"
     "    if B.Left > 3 then t := t + 1;\n"
     "    s := IntToStr(B.Left + i) + ':' + IntToStr(B.Width);\n"
     "  end;\n"
     "  Result := IntToStr(t) + '/' + s;\n  B.Free;\nend;",
     "120/25:75", 4},
    {"one place meets a button, an edit and a list box",
     "var B: TButton; E: TEdit; L: TListBox; C: TControl; i, t: Integer;\nbegin\n"
     "  B := TButton.Create(nil);\n  E := TEdit.Create(nil);\n  L := TListBox.Create(nil);\n"
     "  B.Left := 3;\n  E.Left := 40;\n  L.Left := 500;\n"
     "  for i := 1 to 9 do begin\n"
     "    if i mod 3 = 0 then C := B else if i mod 3 = 1 then C := E else C := L;\n"
     "    t := t + C.Left;\n"
     "  end;\n"
     "  Result := IntToStr(t);\n  B.Free;\n  E.Free;\n  L.Free;\nend;",
     "1629", 12},
    {"one name answered by different entries for different classes",
     "var S: TStringList; P: TList; O: TObject; i, t: Integer;\nbegin\n"
     "  S := TStringList.Create;\n  P := TList.Create;\n"
     "  S.Add('a');\n  S.Add('b');\n  P.Add(nil);\n"
     "  for i := 1 to 6 do begin\n"
     "    if i mod 2 = 1 then O := S else O := P;\n"
     "    t := t * 3 + O.Count;\n"
     "  end;\n"
     "  Result := IntToStr(t);\n  S.Free;\n  P.Free;\nend;",
     "", 14},
    {"methods with arguments, a descendant's override through the base entry",
     "var L: TStringList; i, n: Integer;\nbegin\n"
     "  L := TStringList.Create;\n  L.Sorted := True;\n"
     "  for i := 1 to 12 do begin\n"
     "    L.Add(IntToStr((i * 7) mod 12));\n"
     "    n := n + L.IndexOf('3') + L.IndexOf('x');\n"
     "  end;\n"
     "  Result := IntToStr(n) + '/' + L.CommaText;\n  L.Free;\nend;",
     "", 6},
    {"published and public members of one object",
     "var B: TButton; F: TForm; i, t: Integer;\nbegin\n"
     "  F := TForm.CreateNew(nil);\n  B := TButton.Create(F);\n  B.Tag := 7;\n"
     "  for i := 1 to 5 do t := t + B.Tag + F.ComponentCount + Ord(B.Enabled) + Ord(B.Visible);\n"
     "  Result := IntToStr(t) + B.Caption + '.';\n  F.Free;\nend;",
     "", 6},
    {"indexed and default properties and writes stay the evaluator's",
     "var L: TStringList; B: TButton; i, t: Integer; s: string;\nbegin\n"
     "  L := TStringList.Create;\n  B := TButton.Create(nil);\n"
     "  L.Add('x');\n  L.Add('y');\n"
     "  for i := 1 to 3 do begin\n"
     "    s := s + L[i mod 2] + L.Strings[0];\n"
     "    t := t + B.Left;\n"
     "    B.Left := B.Left + i;\n"
     "  end;\n"
     "  Result := s + IntToStr(t) + IntToStr(B.Left);\n  L.Free;\n  B.Free;\nend;",
     "yxxxyx46", -1},
    {"one place meets a class value and objects",
     "var K: TClass; C: TControl; i, t: Integer;\nbegin\n"
     "  for i := 1 to 4 do begin\n"
     "    if i mod 2 = 1 then K := TButton else K := TEdit;\n"
     "    C := K.Create(nil);\n"
     "    t := t * 7 + C.Width;\n"
     "    C.Free;\n"
     "  end;\n"
     "  Result := IntToStr(t);\nend;",
     "", -1},
    {"an event handler reads members of its sender while a member runs",
     "var B: TButton; i: Integer;\nbegin\n"
     "  B := TButton.Create(nil);\n  B.Left := 2;\n  B.OnClick := Clicked;\n"
     "  for i := 1 to 4 do begin\n    B.Click;\n    B.Left := B.Left + Hits;\n  end;\n"
     "  Result := IntToStr(Hits) + '/' + IntToStr(B.Left);\n  B.Free;\nend;",
     "", -1,
     "var Hits: Integer;\n"
     "procedure Clicked(Sender: TObject);\nvar X: TButton;\nbegin\n"
     "  X := Sender;\n  Hits := Hits + X.Left;\nend;\n"},
};

class MemberSites : public ::testing::TestWithParam<TSiteCase> {};

TEST_P(MemberSites, CompiledAgreesWithTheTokenReader) {
  const TSiteCase& C = GetParam();
  TTokenReadProgram Read;
  // Creating objects and writing their properties are read from the tokens.
  const String Outcome = ExpectCompiledAgrees(Read, SiteProgram(C.Body, C.Before), C.Want, C.MaxTokenRead);
  EXPECT_EQ(Outcome.find("error"), String::npos) << Outcome;
}

INSTANTIATE_TEST_SUITE_P(Shapes, MemberSites, ::testing::ValuesIn(SiteCases), CaseIndexName<TSiteCase>);

// Errors at a member's place: an object freed (through another local) after
// the place read it, and its memory perhaps taken by an object of another
// class, which the object table refuses (error 112); a method given
// arguments it does not take; a member no class has; a member whose host
// code raises. The same error at the same place whichever way the body runs.
TEST(MemberSiteErrors, ComeAtTheSamePlace) {
  struct TErrorCase {
    Integer Code;
    const char* Body;
  };
  const TErrorCase Cases[] = {
      {112, "var B, K: TButton; E: TEdit; i, t: Integer;\nbegin\n  B := TButton.Create(nil);\n  K := B;\n"
      "  for i := 1 to 3 do begin\n    t := t + B.Left;\n"
      "    if i = 2 then begin\n      K.Free;\n      E := TEdit.Create(nil);\n    end;\n  end;\n"
      "  Result := IntToStr(t);\nend;"},
      {112, "var L, K: TStringList; i, t: Integer;\nbegin\n  L := TStringList.Create;\n  K := L;\n"
      "  for i := 1 to 3 do begin\n    t := t + L.IndexOf('a');\n    if i = 2 then K.Free;\n  end;\nend;"},
      {181, "var L: TStringList; i, t: Integer;\nbegin\n  L := TStringList.Create;\n  try\n"
      "    for i := 1 to 3 do t := t + L.IndexOf('a', i);\n  finally\n    L.Free;\n  end;\nend;"},
      {104, "var B: TButton; i, t: Integer;\nbegin\n  B := TButton.Create(nil);\n  try\n"
      "    for i := 1 to 3 do t := t + B.NoSuchMember;\n  finally\n    B.Free;\n  end;\nend;"},
      {6, "var L: TStringList; i: Integer; s: string;\nbegin\n  L := TStringList.Create;\n  L.Add('a');\n  try\n"
      "    for i := 0 to 3 do L.Insert(i * 3, 'x');\n  finally\n    L.Free;\n  end;\nend;"},
  };
  for (const TErrorCase& C : Cases) {
    const char* const Body = C.Body;
    const String Source = SiteProgram(Body);
    TTokenReadProgram Read;
    Read.SetSource(Source);
    const TErrorResult Want = AnyErrorOf(Read);
    EXPECT_EQ(Want.Code, C.Code) << Want.Message;
    ExpectCompiledError(Want, Source, AnyErrorOf, Body);
  }
}

// A member registered after the body ran once: the place that found no
// answer (error 104) finds the new entry on the next run, and an entry for
// a descendant class registered later answers for objects of that class as
// the evaluator's lookup finds it.
TEST(MemberSiteErrors, MembersRegisteredAfterTheBodyRan) {
  // Names no other test uses, and a new one for each run of the test: the
  // adapter keeps what a run registers.
  static Integer Round = 0;
  const String Seven = "Seven" + IntToStr(++Round);
  const String Body = "var L: TStringList; i, t: Integer;\nbegin\n  L := TStringList.Create;\n"
                      "  for i := 1 to 3 do t := t + L." + Seven + ";\n  L.Free;\n  Result := IntToStr(t);\nend;";
  const String Source = SiteProgram(Body.c_str());
  RegisterHostUnits();
  TKxInterpreterProgram Compiled(nullptr);
  Compiled.SetSource(Source);
  EXPECT_EQ(ErrorOf(Compiled).Code, 104);
  TKxInterpreterAdapter* A = GlobalKxInterpreterAdapter();
  A->AddGet(TStrings::StaticClass(), Seven, [](Variant& V, TKxInterpreterArgs&) { V = 7; }, 0, {}, 0);
  EXPECT_EQ(OutcomeOf(Compiled, Source), "21");
  A->AddGet(TStringList::StaticClass(), Seven, [](Variant& V, TKxInterpreterArgs&) { V = 70; }, 0, {}, 0);
  TTokenReadProgram Read;
  const String Want = OutcomeOf(Read, Source);
  EXPECT_EQ(Want.find("error"), String::npos) << Want;
  EXPECT_EQ(OutcomeOf(Compiled, Source), Want);
}

}  // namespace member_sites
