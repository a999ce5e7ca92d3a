// Constructors (TStringList.Create) and members of objects held in
// unit-level variables (GL.Add, GL.Count, GL.Sorted := True, GL.Free) in
// compiled bodies: each program runs token-read and compiled with the same
// outcome, error position and statement count, and the compiled runs read
// no statement from the tokens where these forms are all there is. Objects
// freed under a running statement, a constructor that raises, a class or
// member registered after the first run and a host answering a name are
// followed as the token reader follows them.
#include <thread>
#include <vector>

#include "Helpers.h"
#include "KxInterpreter_Classes.h"
#include "TestBindings.h"

using namespace kxtest;

namespace {

void RegisterObjectListClasses() {
  RegisterTestBindings();
  static bool Done = [] {
    KxInterpreter_Classes::RegisterKxInterpreterAdapter(GlobalKxInterpreterAdapter());
    return true;
  }();
  (void)Done;
}

// A unit with the unit-level list GL (and GC, a component) and the routines
// Routines before main, whose var section and body are Body.
String ObjectsUnit(const char* Body, const char* Routines = "") {
  return String("unit T;\nvar GL: TStringList; GC: TComponent; GN: Integer; GV: Variant;\n") + Routines +
         "function main: string;\n" + Body + "\nend.";
}

struct TObjectCase {
  const char* Name;
  const char* Body;
  const char* Routines;
  const char* Want;  // empty: whatever the token reader gives
  int MaxTokenRead;  // per compiled run; -1: any
};

const TObjectCase ObjectCases[] = {
    {"constructors of locals, with and without arguments, and their members",
     "var L: TStringList; O: TList; M: TStringStream; i, t: Integer;\nbegin\n"
     "  for i := 1 to 20 do begin\n"
     "    L := TStringList.Create;\n    O := TList.Create;\n"
     "    M := TStringStream.Create('ab' + IntToStr(i));\n"
     "    L.Add(IntToStr(i));\n    L.Add('x');\n"
     "    t := t + L.Count + L.IndexOf('x') + M.Size;\n"
     "    M.Free;\n    O.Free;\n    L.Free;\n  end;\n"
     "  Result := IntToStr(t);\nend;",
     "", "131", 0},
    {"a unit-level list filled, read and freed through its members",
     "var i, n: Integer;\nbegin\n"
     "  GL := TStringList.Create;\n"
     "  for i := 1 to 40 do begin\n"
     "    GL.Add(IntToStr(i mod 7));\n    n := n + GL.Count;\n"
     "    if GL.IndexOf('3') >= 0 then n := n + 1;\n"
     "    n := n + GL.IndexOf(IntToStr(i mod 5)) * 2;\n"
     "    GL.Sorted := i mod 2 = 0;\n"
     "    if GL.Count > 9 then GL.Clear;\n  end;\n"
     "  Result := IntToStr(n) + '/' + IntToStr(GL.Count);\n  GL.Free;\n"
     "  try\n    GL.Add('z');\n  except\n    Result := Result + '/gone';\n  end;\nend;",
     "", "", 1},
    {"a member set from a right side with calls, a unit-level and a local list together",
     "var L: TStringList; i, n: Integer;\nbegin\n"
     "  GL := TStringList.Create;\n  L := TStringList.Create;\n"
     "  for i := 1 to 12 do begin\n"
     "    L.Add(IntToStr(GL.Add(IntToStr(i)) + L.Count));\n"
     "    GL.Sorted := L.IndexOf(IntToStr(i)) >= 0;\n"
     "    n := n + GL.Count * L.Count;\n  end;\n"
     "  Result := IntToStr(n) + ':' + L.Text;\n  L.Free;\n  GL.Free;\nend;",
     "", "", 0},
    {"a unit-level component made with an owner and read as a member",
     "var C: TComponent; i: Integer;\nbegin\n"
     "  GC := TComponent.Create(nil);\n"
     "  for i := 1 to 5 do begin\n    C := TComponent.Create(GC);\n    GC.Tag := GC.Tag + i;\n  end;\n"
     "  Result := IntToStr(GC.ComponentCount) + '/' + IntToStr(GC.Tag);\n  GC.Free;\nend;",
     "", "5/15", -1},
    {"a local named like a class shadows it",
     "var TStringList: TObject; O: TObject;\nbegin\n"
     "  TStringList := TList.Create;\n  O := TStringList.Create;\n"
     "  Result := 'made';\nend;",
     "", "", -1},
    {"a unit-level variable holding a number has no members",
     "var n: Integer;\nbegin\n  GN := 3;\n  n := GN.Count;\n  Result := IntToStr(n);\nend;", "", "", -1},
    {"a unit-level variable emptied by a routine the statement calls",
     "var n: Integer;\nbegin\n  GL := TStringList.Create;\n  GL.Add('a');\n"
     "  try\n    n := Forget + GL.Count;\n  except\n    Result := 'lost';\n  end;\nend;",
     "function Forget: Integer;\nbegin\n  GL.Free;\n  Result := 1;\nend;\n", "", -1},
    {"chains of members read, called, compared and as statements",
     "var D, C: TComponent; i, n: Integer;\nbegin\n"
     "  D := TComponent.Create(nil);\n  D.Tag := 7;\n"
     "  for i := 1 to 4 do begin\n    C := TComponent.Create(D);\n"
     "    n := n + C.Owner.Tag * 2;\n"
     "    if C.Owner.ComponentCount > 2 then n := n + 100;\n"
     "    n := n + Length(C.Owner.ClassName) + Ord(C.Owner.ClassNameIs('TComponent'));\n"
     "    C.Owner.Tag := n;\n  end;\n"
     "  C.Owner.DestroyComponents;\n"
     "  Result := IntToStr(n) + '/' + IntToStr(D.ComponentCount);\n  D.Free;\nend;",
     "", "", 0},
    {"indexed members of local and unit-level lists, and an element of a member's value",
     "var L: TStringList; i: Integer; s: string;\nbegin\n"
     "  L := TStringList.Create;\n  GL := TStringList.Create;\n"
     "  for i := 0 to 9 do begin\n    L.Add(IntToStr(i * 3));\n    GL.Add(L.Strings[i] + 'x');\n  end;\n"
     "  for i := 0 to 9 do\n    s := s + L.Strings[9 - i] + GL.Strings[i] + L.Text[i + 1];\n"
     "  if GL.Strings[2] = '6x' then s := s + '!';\n"
     "  Result := s;\n  L.Free;\n  GL.Free;\nend;",
     "", "", 0},
    {"indexed members written, in local and unit-level lists",
     "var L: TStringList; i: Integer; s: string;\nbegin\n"
     "  L := TStringList.Create;\n  GL := TStringList.Create;\n"
     "  for i := 0 to 5 do begin\n    L.Add('a');\n    GL.Add('b');\n  end;\n"
     "  for i := 0 to 5 do begin\n    L.Strings[i] := IntToStr(i * i);\n    GL.Strings[5 - i] := L.Strings[i] + 'y';\n"
     "    L.Objects[i] := L;\n  end;\n"
     "  Result := L.Text + GL.Text;\n  L.Free;\n  GL.Free;\nend;",
     "", "", 0},
    {"an indexed member written out of range, and on a list freed by the right side",
     "var L, K: TStringList; s: string;\nbegin\n  L := TStringList.Create;\n  L.Add('a');\n"
     "  try\n    L.Strings[4] := 'x';\n  except\n    on E: Exception do s := E.ClassName + ': ' + E.Message;\n  end;\n"
     "  K := L;\n  K.Strings[0] := s + IntToStr(Drop(L));\nend;",
     "function Drop(X: TStringList): Integer;\nbegin\n  X.Free;\n  Result := 1;\nend;\n", "", -1},
    {"indexed members that fail: an index out of range, and an element of a number",
     "var L: TStringList; s: string;\nbegin\n  L := TStringList.Create;\n  L.Add('a');\n"
     "  try\n    s := L.Strings[3];\n  except\n    on E: Exception do s := E.ClassName + ': ' + E.Message;\n  end;\n"
     "  try\n    s := s + IntToStr(L.Count[0]);\n  finally\n    L.Free;\n  end;\n  Result := s;\nend;",
     "", "", -1},
    {"a chain after a call that turns its object into a class",
     "var L: TStringList; s: string;\nbegin\n  L := TStringList.Create;\n  GV := L;\n"
     "  s := IntToStr(Swap()) + VarToStr(GV.Create.Free) + '.';\n"
     "  L.Free;\n  Result := s;\nend;",
     "function Swap: Integer;\nbegin\n  GV := TStringList;\n  Result := 2;\nend;\n",
     // Swap's class reference is read from the tokens.
     "", 1},
    {"a chain through an object that is not there",
     "var C: TComponent; n: Integer;\nbegin\n  C := TComponent.Create(nil);\n"
     "  try\n    n := C.Owner.Tag;\n  finally\n    C.Free;\n  end;\nend;",
     "", "", -1},
    {"a chain through a number",
     "var C: TComponent; n: Integer;\nbegin\n  C := TComponent.Create(nil);\n"
     "  try\n    n := C.Tag.Owner;\n  finally\n    C.Free;\n  end;\nend;",
     "", "", -1},
    {"nil given to a var parameter of a script routine: the error names the routine",
     "begin\n  Take(nil);\n  Result := 'taken';\nend;",
     "procedure Take(var X: TObject);\nbegin\n  X := nil;\nend;\n", "", -1},
    {"a chain assigned to through a number",
     "var C: TComponent;\nbegin\n  C := TComponent.Create(nil);\n"
     "  try\n    C.Tag.Name := 'x';\n  finally\n    C.Free;\n  end;\nend;",
     "", "", -1},
};

// The outcome (with an error's position) and the statement count of Source
// in P, the statement hook counting from the start.
String CountedOutcome(TKxInterpreterProgram& P, const String& Source) {
  int Count = 0;
  P.SetOnStatement(TNotifyEvent([&](TObject*) { ++Count; }));
  String Text = OutcomeOf(P, Source);
  if (const auto* E = P.LastError(); E && Text.substr(0, 6) == "error ") Text += " at " + IntToStr(E->ErrPos);
  P.SetOnStatement(TNotifyEvent());
  return Text + " after " + IntToStr(Count) + " statements";
}

// Runs Source token-read and compiled (twice) with the hook on: the same
// outcome, error position and statement count. The outcome.
String ExpectSameCounted(const String& Source) {
  TTokenRead Read;
  TKxInterpreterProgram Compiled(nullptr);
  const String Want = CountedOutcome(Read, Source);
  for (int Run = 1; Run <= 2; ++Run) EXPECT_EQ(CountedOutcome(Compiled, Source), Want) << "run " << Run;
  return Want;
}

class ObjectsCompiled : public ::testing::TestWithParam<TObjectCase> {
 protected:
  void SetUp() override { RegisterObjectListClasses(); }
};

TEST_P(ObjectsCompiled, AgreesWithTheTokenReader) {
  const TObjectCase& C = GetParam();
  TTokenRead Read;
  ExpectCompiledAgrees(Read, ObjectsUnit(C.Body, C.Routines), C.Want, C.MaxTokenRead);
  // With the statement hook counting: the same count and outcome.
  ExpectSameCounted(ObjectsUnit(C.Body, C.Routines));
}

INSTANTIATE_TEST_SUITE_P(Forms, ObjectsCompiled, ::testing::ValuesIn(ObjectCases),
                         [](const ::testing::TestParamInfo<TObjectCase>& I) {
                           return "Case" + std::to_string(I.index);
                         });

// Objects freed while a statement runs: by a routine called earlier in the
// statement, by the member itself (a second list holding the same object),
// and before the statement by the member of an earlier pass. The freed
// object is refused (error 112) at the same place, after the same count.
TEST(ObjectsFreedUnderAStatement, AreRefusedAtTheSamePlace) {
  RegisterObjectListClasses();
  const char* const Drop =
      "function Drop(X: TStringList): Integer;\nbegin\n  X.Free;\n  Result := 1;\nend;\n"
      "function FreeOwner(X: TComponent): Integer;\nbegin\n  X.RemoveComponent(X.Components[0]);\n  X.Free;\n  Result := 1;\nend;\n";
  const char* const Bodies[] = {
      "var K: TStringList; n: Integer;\nbegin\n  GL := TStringList.Create;\n  K := GL;\n"
      "  n := Drop(K) + GL.Count;\n  Result := IntToStr(n);\nend;",
      "var K: TStringList; n: Integer;\nbegin\n  GL := TStringList.Create;\n  K := GL;\n"
      "  n := Drop(GL) + K.Count;\n  Result := IntToStr(n);\nend;",
      "var K: TStringList; i: Integer;\nbegin\n  GL := TStringList.Create;\n  K := GL;\n"
      "  for i := 1 to 3 do begin\n    GL.Add('a');\n    if i = 2 then K.Free;\n  end;\nend;",
      "var i: Integer;\nbegin\n  GL := TStringList.Create;\n"
      "  for i := 1 to 3 do begin\n    GL.Sorted := True;\n    if i = 2 then Drop(GL);\n  end;\nend;",
      "var D, C, K: TComponent; i, n: Integer;\nbegin\n  D := TComponent.Create(nil);\n"
      "  C := TComponent.Create(D);\n  K := C;\n"
      "  for i := 1 to 3 do begin\n    n := n + K.Owner.Tag;\n    if i = 2 then D.Free;\n  end;\nend;",
      "var D, C: TComponent;\nbegin\n  D := TComponent.Create(nil);\n  C := TComponent.Create(nil);\n"
      "  D.InsertComponent(C);\n  C.Owner.Tag := FreeOwner(D);\nend;",
  };
  for (const char* Body : Bodies) {
    const String Out = ExpectSameCounted(ObjectsUnit(Body, Drop));
    EXPECT_EQ(Out.substr(0, 9), "error 112") << Body << "\n" << Out;
  }
}

// Objects freed by a call among the arguments of their own member (a
// plain member, an indexed one, the last link of a chain): the member is
// never asked of the freed object; error 112 at the same place instead.
TEST(ObjectsFreedUnderAStatement, ByTheirMembersArgumentsAreRefused) {
  RegisterObjectListClasses();
  const char* const Kill =
      "function Kill(X: Integer): Integer;\nbegin\n  GL.Free;\n  Result := X;\nend;\n"
      "function KillOwner(X: Integer): Integer;\nbegin\n  GC.Owner.Free;\n  Result := X;\nend;\n";
  const char* const Bodies[] = {
      "var s: string;\nbegin\n  GL := TStringList.Create;\n  GL.Add('a');\n  s := GL.Strings[Kill(0)];\nend;",
      "begin\n  GL := TStringList.Create;\n  GL.Add(IntToStr(Kill(0)));\nend;",
      "var n: Integer;\nbegin\n  GL := TStringList.Create;\n  n := GL.IndexOf(IntToStr(Kill(0))) + 1;\nend;",
      "var L: TStringList; n: Integer;\nbegin\n  L := TStringList.Create;\n  GL := L;\n"
      "  n := L.IndexOf(IntToStr(Kill(0)));\nend;",
      "var C: TComponent;\nbegin\n  C := TComponent.Create(nil);\n  GC := TComponent.Create(C);\n"
      "  GC.Owner.RemoveComponent(GC.Owner.FindComponent(IntToStr(KillOwner(0))));\nend;",
      "var C: TComponent; s: string;\nbegin\n  C := TComponent.Create(nil);\n  GC := TComponent.Create(C);\n"
      "  s := GC.Owner.FindComponent(IntToStr(KillOwner(0))).Name;\nend;",
  };
  for (const char* Body : Bodies) {
    const String Out = ExpectSameCounted(ObjectsUnit(Body, Kill));
    EXPECT_EQ(Out.substr(0, 9), "error 112") << Body << "\n" << Out;
  }
}

// A constructor whose host code raises: the same exception class, message
// and position, handled or not.
TEST(ObjectsConstructors, ThatRaiseRaiseAsTheTokenReaderDoes) {
  RegisterObjectListClasses();
  const char* const Bodies[] = {
      "var S: TFileStream;\nbegin\n  S := TFileStream.Create('/nonexistent/kx/file', 0);\n  Result := 'opened';\nend;",
      "var S: TFileStream; i: Integer;\nbegin\n  for i := 1 to 3 do\n    try\n"
      "      S := TFileStream.Create('/nonexistent/kx/' + IntToStr(i), 0);\n"
      "    except\n      on E: Exception do Result := Result + E.ClassName + ' ' + E.Message + ';';\n"
      "    end;\nend;",
      "var L: TStringList;\nbegin\n  L := TStringList.Create(1);\n  Result := 'made';\nend;",
  };
  for (const char* Body : Bodies) {
    const String Out = ExpectSameCounted(ObjectsUnit(Body));
    EXPECT_EQ(Out.find("opened"), String::npos) << Out;
    EXPECT_EQ(Out.find("made"), String::npos) << Out;
  }
}

// The forms this compiles, alone in a body: no statement read from the
// tokens, in the first compiled run or later ones.
TEST(ObjectsConstructors, AndUnitLevelMembersReadNoTokens) {
  RegisterObjectListClasses();
  const String Source = ObjectsUnit(
      "var L: TStringList; O: TList; i, n: Integer;\nbegin\n  GL := TStringList.Create;\n"
      "  for i := 1 to 10 do begin\n    L := TStringList.Create;\n    O := TList.Create;\n"
      "    L.Add('a');\n    n := n + L.Count + GL.Count;\n    GL.Add(IntToStr(L.IndexOf('a')));\n"
      "    GL.Sorted := n > 3;\n    if GL.Count > 4 then GL.Clear;\n    O.Free;\n    L.Free;\n  end;\n"
      "  Result := IntToStr(n + GL.Count);\n  GL.Free;\nend;");
  TTokenRead Read;
  const String Want = OutcomeOf(Read, Source);
  TKxInterpreterProgram P(nullptr);
  P.SetSource(Source);
  for (int Run = 1; Run <= 2; ++Run) {
    const std::uint64_t Before = KxTokenReadStatements();
    P.Run();
    EXPECT_EQ(VarToStr(P.Value()), Want) << "run " << Run;
    EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << "run " << Run;
  }
}

// A class (and a member) registered after a body first ran: the first run
// raises the unknown name as the token reader does, and later runs of the
// same compiled body make the object and read the member without tokens.
TEST(ObjectsConstructors, OfAClassRegisteredLaterAreFollowed) {
  RegisterObjectListClasses();
  // Names of their own for each run of the test: the shared adapter keeps
  // what it registers.
  static int Runs = 0;
  const String N = IntToStr(++Runs), Class = "TLateList" + N, Member = "LateCount" + N;
  const String Source = ObjectsUnit(
      ("var L: TStringList; i: Integer;\nbegin\n  for i := 1 to 3 do begin\n"
       "    L := " + Class + ".Create;\n    L.Add('x');\n    Result := Result + IntToStr(L." + Member + ");\n"
       "    L.Free;\n  end;\nend;").c_str());
  TTokenRead Read;
  TKxInterpreterProgram Compiled(nullptr);
  const String Before = CountedOutcome(Read, Source);
  EXPECT_EQ(Before.substr(0, 10), "error 104:") << Before;
  EXPECT_EQ(CountedOutcome(Compiled, Source), Before);
  TKxInterpreterAdapter* A = GlobalKxInterpreterAdapter();
  A->AddClass("Test", TStringList::StaticClass(), Class);
  const String Half = CountedOutcome(Read, Source);
  EXPECT_EQ(Half.substr(0, 10), "error 104:") << Half;
  EXPECT_EQ(CountedOutcome(Compiled, Source), Half);
  A->AddGet(TStringList::StaticClass(), Member,
            [](Variant& V, TKxInterpreterArgs& Args) { V = static_cast<TStringList*>(Args.Obj)->Count() * 10; },
            0, {}, varInteger);
  const String After = CountedOutcome(Read, Source);
  EXPECT_EQ(After.substr(0, 7), "101010 ") << After;
  const std::uint64_t Tokens = KxTokenReadStatements();
  EXPECT_EQ(CountedOutcome(Compiled, Source), After);
  EXPECT_EQ(KxTokenReadStatements() - Tokens, 0u);
}

// A host answering names: the names it is asked and the members called on
// what it gives come in the same order either way, and a name it answers
// that no class has is read its way.
TEST(ObjectsConstructors, NamesAHostAnswersAreAskedInTheSameOrder) {
  RegisterObjectListClasses();
  const String Source = ObjectsUnit(
      "var L: TStringList; i: Integer;\nbegin\n  for i := 1 to 3 do begin\n"
      "    L := TStringList.Create;\n    Hosted.Add(IntToStr(i));\n    L.Add(IntToStr(Hosted.Count));\n"
      "    Result := Result + L.Text;\n    L.Free;\n  end;\nend;");
  auto Run = [&](TKxInterpreterProgram& P) {
    TStringList Hosted;
    String Log;
    P.SetOnGetValue(TKxInterpreterGetValue(
        [&](TObject*, const String& Name, Variant& V, TKxInterpreterArgs&, bool& Done) {
          Log += Name + " ";
          if (!Cmp(Name, "Hosted")) return;
          V = O2V(&Hosted);
          Done = true;
        }));
    const String Out = CountedOutcome(P, Source);
    P.SetOnGetValue(TKxInterpreterGetValue());
    return Out + " | " + Log + "| " + Hosted.Text();
  };
  TTokenRead Read;
  TKxInterpreterProgram Compiled(nullptr);
  const String Want = Run(Read);
  EXPECT_NE(Want.find("Hosted"), String::npos) << Want;
  for (int I = 1; I <= 2; ++I) EXPECT_EQ(Run(Compiled), Want) << "run " << I;
}

// The program whose statement hook the host routine HookOnForObjects
// switches on from inside a statement, and the hook it switches on.
TKxInterpreterProgram* ObjectsHookTarget = nullptr;
TNotifyEvent HookToSet;
void HostHookOn(Variant& V, TKxInterpreterArgs& Args) {
  if (ObjectsHookTarget) ObjectsHookTarget->SetOnStatement(HookToSet);
  V = Args.Values[0];
}

// The statement hook switched on by a host routine called inside statements
// of every form here (a constructor's argument, a member call's argument, a
// chain's right side, an indexed member's index and value): from there on
// the hook sees the same statements at the same places either way.
TEST(ObjectsConstructors, StatementHookSwitchedOnMidStatement) {
  RegisterObjectListClasses();
  static bool Added = [] {
    GlobalKxInterpreterAdapter()->AddFunction("Test", "HookOnForObjects", HostHookOn, 1, {varInteger}, varInteger);
    return true;
  }();
  (void)Added;
  const char* const Bodies[] = {
      "var L: TStringStream;\nbegin\n  L := TStringStream.Create(IntToStr(HookOnForObjects(4)));\n"
      "  GL := TStringList.Create;\n  GL.Add(L.DataString);\n  Result := GL.Text;\n  L.Free;\n  GL.Free;\nend;",
      "var i: Integer;\nbegin\n  GL := TStringList.Create;\n  for i := 1 to 4 do\n"
      "    GL.Add(IntToStr(i + HookOnForObjects(i)));\n  Result := GL.Text;\n  GL.Free;\nend;",
      "var C: TComponent; i: Integer;\nbegin\n  C := TComponent.Create(nil);\n  GC := TComponent.Create(C);\n"
      "  for i := 1 to 3 do\n    GC.Owner.Tag := GC.Owner.Tag + HookOnForObjects(i);\n"
      "  Result := IntToStr(C.Tag);\n  C.Free;\nend;",
      "var i: Integer; s: string;\nbegin\n  GL := TStringList.Create;\n  GL.Add('a');\n  GL.Add('b');\n"
      "  for i := 0 to 1 do begin\n    s := s + GL.Strings[HookOnForObjects(i)];\n    GL.Strings[i] := s;\n  end;\n"
      "  Result := GL.Text;\n  GL.Free;\nend;",
  };
  for (const char* Body : Bodies) {
    SCOPED_TRACE(Body);
    const String Source = ObjectsUnit(Body);
    auto Trace = [&](TKxInterpreterProgram& P) {
      String Seen;
      auto& E = static_cast<TKxInterpreterExpression&>(P);
      HookToSet = TNotifyEvent([&](TObject*) { Seen += IntToStr(E.PosBeg()) + ","; });
      ObjectsHookTarget = &P;
      String Out;
      for (int Run = 1; Run <= 2; ++Run) {
        P.SetOnStatement(TNotifyEvent());
        Out += OutcomeOf(P, Source) + " | " + Seen + "\n";
        Seen = String();
      }
      ObjectsHookTarget = nullptr;
      P.SetOnStatement(TNotifyEvent());
      return Out;
    };
    TTokenRead Read;
    TKxInterpreterProgram Compiled(nullptr);
    const String Want = Trace(Read);
    EXPECT_NE(Want.find(","), String::npos) << Want;
    EXPECT_EQ(Trace(Compiled), Want);
  }
}

// Two programs on two threads running the same source of constructors,
// unit-level members, chains and indexed members: each gets the token
// reader's outcome on every run.
TEST(ObjectsConstructors, TwoProgramsOnTwoThreads) {
  RegisterObjectListClasses();
  const String Source = ObjectsUnit(
      "var L: TStringList; C: TComponent; i, n: Integer;\nbegin\n  GL := TStringList.Create;\n"
      "  GC := TComponent.Create(nil);\n"
      "  for i := 1 to 30 do begin\n    L := TStringList.Create;\n    C := TComponent.Create(GC);\n"
      "    L.Add(IntToStr(i));\n    GL.Add(L.Strings[0]);\n    C.Owner.Tag := C.Owner.Tag + i;\n"
      "    n := n + GL.Count + C.Owner.ComponentCount + Length(GL.Strings[i - 1]);\n    L.Free;\n  end;\n"
      "  Result := IntToStr(n) + '/' + IntToStr(GC.Tag);\n  GC.Free;\n  GL.Free;\nend;");
  TTokenRead Read;
  const String Want = OutcomeOf(Read, Source);
  String Got[2];
  auto Run = [&](int N) {
    TKxInterpreterProgram P(nullptr);
    for (int I = 0; I < 20; ++I) Got[N] += OutcomeOf(P, Source) + "|";
  };
  std::thread A(Run, 0), B(Run, 1);
  A.join();
  B.join();
  String Each;
  for (int I = 0; I < 20; ++I) Each += Want + "|";
  EXPECT_EQ(Got[0], Each);
  EXPECT_EQ(Got[1], Each);
}

namespace {
int GOnlyWritten = 0;
int GLateBase = 0;
// Registers the member MidRunTag<GLateBase + its argument> while the
// statement that calls it runs.
void HostRegisterLateMember(Variant& V, TKxInterpreterArgs& Args) {
  GlobalKxInterpreterAdapter()->AddGet(TComponent::StaticClass(), "MidRunTag" + IntToStr(GLateBase + Args.Values[0].AsInteger()),
                                       [](Variant& R, TKxInterpreterArgs& A) { R = static_cast<TComponent*>(A.Obj)->Tag() * 7; },
                                       0, {}, varInteger);
  V = Args.Values[0];
}
}  // namespace

// Members only read or only written by their adapter entries, on unit-level
// objects and at the end of chains, and a member registered by a host
// routine earlier in the same statement.
TEST(ObjectsCompiledMembers, ReadOnlyWriteOnlyAndRegisteredMidStatement) {
  RegisterObjectListClasses();
  static bool Added = [] {
    TKxInterpreterAdapter* A = GlobalKxInterpreterAdapter();
    A->AddGet(TComponent::StaticClass(), "ReadOnlyProbe", [](Variant& V, TKxInterpreterArgs&) { V = 11; }, 0, {}, varInteger);
    A->AddSet(TComponent::StaticClass(), "WriteOnlyProbe",
              [](const Variant& V, TKxInterpreterArgs&) { GOnlyWritten = V.AsInteger(); }, 0, {});
    A->AddFunction("Test", "RegisterLateMember", HostRegisterLateMember, 1, {varInteger}, varInteger);
    return true;
  }();
  (void)Added;
  const char* const Bodies[] = {
      "begin\n  GC := TComponent.Create(nil);\n  GC.ReadOnlyProbe := 3;\nend;",
      "var n: Integer;\nbegin\n  GC := TComponent.Create(nil);\n  n := GC.WriteOnlyProbe;\nend;",
      "var C: TComponent;\nbegin\n  C := TComponent.Create(nil);\n  GC := TComponent.Create(C);\n"
      "  GC.Owner.WriteOnlyProbe := GC.Owner.ReadOnlyProbe + 1;\n  Result := IntToStr(GC.Owner.ReadOnlyProbe);\n"
      "  GC.Owner.ReadOnlyProbe := 1;\nend;",
      "var C: TComponent; n: Integer;\nbegin\n  C := TComponent.Create(nil);\n  GC := TComponent.Create(C);\n"
      "  n := GC.Owner.WriteOnlyProbe;\nend;",
  };
  for (const char* Body : Bodies) ExpectSameCounted(ObjectsUnit(Body));
  // Each pass registers a member its statement then reads; the member of
  // the second pass is read in the first pass too, before it exists. Each
  // program gets names no run registered before.
  auto Late = [](TKxInterpreterProgram& P) {
    GLateBase += 10;
    const String Now = "MidRunTag" + IntToStr(GLateBase + 1), Later = "MidRunTag" + IntToStr(GLateBase + 2);
    const String Source = ObjectsUnit(
        ("var C: TComponent; i, n: Integer;\nbegin\n  C := TComponent.Create(nil);\n  C.Tag := 2;\n"
         "  GC := TComponent.Create(C);\n  for i := 1 to 2 do\n    try\n"
         "      n := n + RegisterLateMember(i) + GC.Owner." + Later + " * 100 + GC.Owner." + Now + ";\n"
         "    except\n      on E: Exception do n := n + 1000;\n    end;\n"
         "  Result := IntToStr(n);\n  C.Free;\nend;").c_str());
    return CountedOutcome(P, Source);
  };
  TTokenRead Read;
  TKxInterpreterProgram Compiled(nullptr);
  const String Want = Late(Read);
  EXPECT_EQ(Want.substr(0, 5), "2416 ") << Want;
  EXPECT_EQ(Late(Compiled), Want);
}

}  // namespace
