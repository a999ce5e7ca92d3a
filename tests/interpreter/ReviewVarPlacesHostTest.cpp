// A program's adapter replaced and freed by a host routine while script
// code that stands on it still runs: by every way of entering script code
// (a unit, a program, a call from the host, a nested call, an exception
// out of the host routine, the adapter replaced again in the same run).
// Then the places var parameters are given (characters whose string the
// routine changes, aliased elements, narrow ordinal targets at every
// store) and Delete and Insert past the ends of their bounds.
#include <memory>
#include <thread>

#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// The program whose adapter ReviewVarPlacesHostSwap replaces, and what it
// does besides: call back into the script, raise.
TKxInterpreterExpression* ReviewVarPlacesHostTarget = nullptr;
// Names a script function that the host routine calls instead of swapping. It serves once: the
// routine empties it before the call, so when the called function asks for a swap in its turn, the
// adapter is freed two levels of script code deep.
String ReviewVarPlacesHostCallBack;
// Read only after the swap, so the exception leaves the host routine when the old adapter is
// already out of the program, and the unwinding itself frees it.
bool ReviewVarPlacesHostRaise = false;

// Puts ReviewVarPlacesHostSwap into the global adapter, not into the program's own, so scripts
// still find the routine after their program's adapter was replaced. Each test whose script names
// it calls this first.
void ReviewVarPlacesHostRegister() {
  // The static's initialiser runs once per process however many tests call in, so the name is
  // added a single time. The comma drops AddFunction's result and leaves true as the value.
  static const bool Once = (GlobalKxInterpreterAdapter()->AddFunction(
                                "Test", "ReviewVarPlacesHostSwap",
                                [](Variant& Out, TKxInterpreterArgs&) {
                                  // Set before the first way out, so a script gets 1 even when
                                  // nothing is swapped. Work's expected text ends in this digit:
                                  // 'b' + IntToStr(1) is 'b1'.
                                  Out = 1;
                                  TKxInterpreterExpression* P = ReviewVarPlacesHostTarget;
                                  // No target means the adapter is left alone. This lets the same
                                  // script run again once its outcome is taken, and lets another
                                  // program run a script with a swap in it just to declare its
                                  // routines.
                                  if (!P) return;
                                  if (!ReviewVarPlacesHostCallBack.empty()) {
                                    // Copied and cleared before the call: Work itself calls this
                                    // routine, and with the name still set it would call Work
                                    // again without end. Work returns 'b1', which becomes this
                                    // routine's result, and Outer makes 'ef' + 'b1' of it.
                                    const String Name = ReviewVarPlacesHostCallBack;
                                    ReviewVarPlacesHostCallBack.clear();
                                    // By the time this returns, the swap inside the called
                                    // function has freed the adapter that Outer was running from
                                    // as well, so Outer's last statement also runs after it is
                                    // gone.
                                    Out = P->CallFunction(Name, nullptr, {});
                                    return;
                                  }
                                  // Old takes over the adapter the calling script code stands on
                                  // and destroys it when this lambda ends, by return or by
                                  // exception. The script's remaining statements run after that.
                                  // SetAdapter puts a new one in first, so the program does not
                                  // hold the pointer at the moment it is freed.
                                  std::unique_ptr<TKxInterpreterAdapter> Old(P->GetAdapter());
                                  P->SetAdapter(new TKxInterpreterAdapter(P));
                                  if (ReviewVarPlacesHostRaise) throw Exception("host gave up");
                                },
                                0, {}, varInteger),
                            true);
  (void)Once;
}

// Runs Source in P (its adapter replaced first, so that the one freed is
// not the program's own), then calls Call when given: the outcome.
String ReviewVarPlacesHostOutcome(TKxInterpreterProgram& P, const String& Source, const String& Call,
                                  const String& CallBack, bool Raise) {
  // First keeps the adapter found here until this function returns, past both later attempts. On a
  // second call for the same program that is the adapter the earlier swap put in, and it is freed
  // at the end of this call.
  std::unique_ptr<TKxInterpreterAdapter> First(P.GetAdapter());
  P.SetAdapter(new TKxInterpreterAdapter(&P));
  String Out;
  try {
    P.SetSource(Source);
    // With no Call the swap has to happen inside Run, so the target is set ahead of it. With a
    // Call it stays null until Run is over, and only the call made from the host can free the
    // adapter.
    if (Call.empty()) ReviewVarPlacesHostTarget = &P;
    ReviewVarPlacesHostCallBack = CallBack;
    ReviewVarPlacesHostRaise = Raise;
    P.Run();
    ReviewVarPlacesHostTarget = &P;
    // Without a Call the outcome is the value the run left behind; otherwise it is what the called
    // function returns.
    Out = Call.empty() ? VarToStr(P.Value()) : VarToStr(P.CallFunction(Call, nullptr, {}));
  } catch (EKxInterpreterError& E) {
    // This handler comes first because EKxInterpreterError is also an Exception: the wider one
    // ahead of it would take script errors too, and the error code would be missing from the text.
    // The host routine's own exception falls to the second handler and gives 'Exception: host gave
    // up'.
    Out = "error " + IntToStr(E.ErrCode) + ": " + E.Message();
  } catch (Exception& E) {
    Out = String(E.ClassName()) + ": " + E.Message();
  }
  // With the target null the host routine only returns 1, so the attempts below replace nothing.
  // The other two are reset because a script that failed early may have left the callback unused,
  // and the raise flag is not cleared by the routine.
  ReviewVarPlacesHostTarget = nullptr;
  ReviewVarPlacesHostCallBack.clear();
  ReviewVarPlacesHostRaise = false;
  // What the freed adapter held is gone now: the program reads nothing of it
  // when called or run again.
  for (int Again = 0; Again < 2; ++Again) {
    try {
      // Running a program or a unit's main declares its routines anew, so 'hi' comes out each
      // time. A call has no such chance: Work went with the freed adapter, and the new one does
      // not know it, hence Undeclared identifier 'Work'.
      if (Call.empty()) P.Run();
      else P.CallFunction(Call, nullptr, {});
      Out += " | again " + VarToStr(P.Value());
    } catch (Exception& E) {
      // A failure is written down and the loop goes on, so an attempt that follows a failed one is
      // compared as well.
      Out += String(" | again ") + E.ClassName() + ": " + E.Message();
    }
  }
  return Out;
}

// One script and the way it is entered. An empty Call means that Run alone enters the script code;
// an empty CallBack means that the host routine swaps at its first call.
struct TReviewVarPlacesHostCase {
  const char *Name, *Source, *Call, *CallBack;
  bool Raise;
  // Compared over its own length only. An empty text accepts every outcome, which leaves just the
  // agreement between the token reader and the compiled program to be checked.
  const char* Want;  // the start of the outcome
};

TEST(ReviewVarPlacesHost, AnAdapterFreedUnderEveryWayIntoScriptCodeIsNotUsedAfter) {
  RegisterTestBindings();
  ReviewVarPlacesHostRegister();
  // main swaps nothing, so Run leaves the adapter in place for the call that follows. The other
  // functions hold a local string across the swap and use it afterwards. In Twice the second swap
  // frees the adapter the first one put in, while the routine itself still comes from the one
  // before.
  const char* const Unit =
      "unit A;\nvar G: string;\n"
      "function Work: string;\nvar s: string; k: Integer;\nbegin\n  s := 'ab';\n"
      "  k := ReviewVarPlacesHostSwap;\n  Delete(s, 1, 1);\n  Result := s + IntToStr(k);\nend;\n"
      "function Twice: string;\nvar s: string;\nbegin\n  s := 'cd';\n  ReviewVarPlacesHostSwap;\n"
      "  ReviewVarPlacesHostSwap;\n  Result := s;\nend;\n"
      "function Outer: string;\nvar s: string; v: Variant;\nbegin\n  s := 'ef';\n  v := ReviewVarPlacesHostSwap;\n"
      "  Result := s + v;\nend;\n"
      "function main: string;\nbegin\n  Result := 'ready';\nend;\nend.";
  // Worked results: Work deletes 'a' from 'ab' and appends k, giving 'b1'. W in program P turns
  // 'gh' into 'h' and then 'hi', the last value stored, which is what the run reports. Unit B's
  // main adds 'l' to W's 'jk'. The case with u has no expected text; it stores an Integer straight
  // from the host routine and computes with it right after the swap.
  const TReviewVarPlacesHostCase Cases[] = {
      {"a call from the host", Unit, "Work", "", false, "b1 | again EKxInterpreterError: Undeclared identifier 'Work'"},
      {"replaced twice in one call", Unit, "Twice", "", false, "cd | again"},
      {"a nested call from the host routine", Unit, "Outer", "Work", false, "efb1 | again"},
      {"the host routine raising", Unit, "Work", "", true, "Exception: host gave up | again"},
      {"a program's main block",
       "program P;\nprocedure W;\nvar s: string;\nbegin\n  s := 'gh';\n  ReviewVarPlacesHostSwap;\n"
       "  Delete(s, 1, 1);\n  s := s + 'i';\nend;\nbegin\n  W;\nend.",
       "", "", false, "hi | again hi | again hi"},
      {"a program's main block storing what the host routine gives",
       "program P;\nvar u: Integer;\nbegin\n  u := ReviewVarPlacesHostSwap;\n  u := u + 1;\nend.", "", "", false, ""},
      {"a unit's main",
       "unit B;\nfunction W: string;\nvar s: string;\nbegin\n  s := 'jk';\n  ReviewVarPlacesHostSwap;\n"
       "  Result := s;\nend;\nfunction main: string;\nbegin\n  Result := W + 'l';\nend;\nend.",
       "", "", false, "jkl | again jkl | again jkl"},
  };
  for (const auto& C : Cases) {
    // Both programs are new for each case, so no case inherits an adapter or a declaration from
    // the one before.
    TTokenRead Read;
    TKxInterpreterProgram Compiled(nullptr);
    const String Want = ReviewVarPlacesHostOutcome(Read, C.Source, C.Call, C.CallBack, C.Raise);
    EXPECT_EQ(Want.substr(0, std::strlen(C.Want)), C.Want) << C.Name << ": " << Want;
    EXPECT_EQ(ReviewVarPlacesHostOutcome(Compiled, C.Source, C.Call, C.CallBack, C.Raise), Want) << C.Name;
    // The same program once more: it starts from the adapter and the state the first pass left,
    // and must give the same whole text, later attempts included.
    EXPECT_EQ(ReviewVarPlacesHostOutcome(Compiled, C.Source, C.Call, C.CallBack, C.Raise), Want) << C.Name;
  }
}

// A call from another thread than the one that ran the unit.
TEST(ReviewVarPlacesHost, AnAdapterFreedUnderACallFromAnotherThreadIsNotUsedAfter) {
  RegisterTestBindings();
  ReviewVarPlacesHostRegister();
  TKxInterpreterProgram P(nullptr);
  std::unique_ptr<TKxInterpreterAdapter> First(P.GetAdapter());
  P.SetAdapter(new TKxInterpreterAdapter(&P));
  P.SetSource("unit A;\nfunction Work: string;\nvar s: string;\nbegin\n  s := 'rs';\n  ReviewVarPlacesHostSwap;\n"
              "  Delete(s, 1, 1);\n  Result := s;\nend;\nfunction main: string;\nbegin\n  Result := '';\nend;\nend.");
  // Run on this thread declares Work. The target is still null and main calls nothing, so the
  // adapter stays as it is until the other thread's call.
  P.Run();
  String Out;
  // The globals have no lock. Setting the target inside the thread, and joining before Out is
  // read, keeps the two threads from using them or P at the same time.
  std::thread T([&] {
    ReviewVarPlacesHostTarget = &P;
    // An exception that left the thread's function would end the whole process through
    // std::terminate. Turned into text, it only makes the comparison below fail.
    try {
      Out = VarToStr(P.CallFunction("Work", nullptr, {}));
    } catch (Exception& E) {
      Out = E.Message();
    }
    ReviewVarPlacesHostTarget = nullptr;
  });
  T.join();
  EXPECT_EQ(Out, "s");
}

// The adapter put in first holds routines of its own (compiled from another
// program's source), and the script calls one that frees it in turn.
TKxInterpreterAdapter* ReviewVarPlacesHostNext = nullptr;

// Two adapters are freed under one run. main calls ReviewVarPlacesHostPutIn, which frees the
// adapter main stands on and puts in the one taken from Other. main then finds Later there, and
// Later calls ReviewVarPlacesHostSwap, which frees that second adapter while Later still has its
// string to shorten. 'pq' becomes 'q', and with k in front the result is '2q'.
TEST(ReviewVarPlacesHost, AnAdapterPutInMidRunAndFreedUnderItsOwnRoutineIsNotUsedAfter) {
  RegisterTestBindings();
  ReviewVarPlacesHostRegister();
  static const bool Once = (GlobalKxInterpreterAdapter()->AddFunction(
                                "Test", "ReviewVarPlacesHostPutIn",
                                [](Variant& Out, TKxInterpreterArgs&) {
                                  // 2 tells this routine's result from the 1 that
                                  // ReviewVarPlacesHostSwap gives.
                                  Out = 2;
                                  TKxInterpreterExpression* P = ReviewVarPlacesHostTarget;
                                  if (!P || !ReviewVarPlacesHostNext) return;
                                  std::unique_ptr<TKxInterpreterAdapter> Old(P->GetAdapter());
                                  P->SetAdapter(ReviewVarPlacesHostNext);
                                  // The program holds the adapter now. Clearing the pointer keeps
                                  // the delete at the end of Outcome from freeing it a second
                                  // time, and makes a repeated call change nothing.
                                  ReviewVarPlacesHostNext = nullptr;
                                },
                                0, {}, varInteger),
                            true);
  (void)Once;
  const auto Outcome = [](TKxInterpreterProgram& P) -> String {
    TKxInterpreterProgram Other(nullptr);
    Other.SetSource(
        "unit B;\nfunction Later: string;\nvar s: string;\nbegin\n  s := 'pq';\n  ReviewVarPlacesHostSwap;\n"
        "  Delete(s, 1, 1);\n  Result := s;\nend;\nfunction main: string;\nbegin\n  Result := Later;\nend;\nend.");
    // Running Other puts Later into its adapter. The target is null at this point, so the swap
    // inside Later leaves that adapter in place.
    Other.Run();
    // The adapter is taken with Later in it, and Other gets a new one in exchange, so the two
    // programs do not both hold it.
    ReviewVarPlacesHostNext = Other.GetAdapter();
    Other.SetAdapter(new TKxInterpreterAdapter(&Other));
    std::unique_ptr<TKxInterpreterAdapter> First(P.GetAdapter());
    P.SetAdapter(new TKxInterpreterAdapter(&P));
    // Unit A does not declare Later. The name can be found only once the host routine has changed
    // the adapter, that is, while main is already running.
    P.SetSource("unit A;\nfunction main: string;\nvar k: Integer;\nbegin\n  k := ReviewVarPlacesHostPutIn;\n"
                "  Result := IntToStr(k) + Later;\nend;\nend.");
    ReviewVarPlacesHostTarget = &P;
    String Out;
    try {
      P.Run();
      Out = VarToStr(P.Value());
    } catch (Exception& X) {
      Out = String(X.ClassName()) + ": " + X.Message();
    }
    ReviewVarPlacesHostTarget = nullptr;
    // Still set only if the host routine did not get to hand it over, for instance when the run
    // failed early; otherwise it is null and the delete does nothing.
    delete ReviewVarPlacesHostNext;
    ReviewVarPlacesHostNext = nullptr;
    return Out;
  };
  TTokenRead Read;
  TKxInterpreterProgram Compiled(nullptr);
  const String Want = Outcome(Read);
  EXPECT_EQ(Want, "2q");
  EXPECT_EQ(Outcome(Compiled), Want);
  EXPECT_EQ(Outcome(Compiled), Want);
}

// A plain block and an expression run on their own (no unit around them).
TEST(ReviewVarPlacesHost, AnAdapterFreedUnderABlockOrAnExpressionIsNotUsedAfter) {
  RegisterTestBindings();
  ReviewVarPlacesHostRegister();
  // Takes the base type, so a block and a plain expression go through the same steps. The target
  // is set before Run because there is no routine to call afterwards: the text being run is itself
  // what the adapter is freed under.
  const auto Outcome = [](TKxInterpreterExpression& E, const String& Source) -> String {
    std::unique_ptr<TKxInterpreterAdapter> First(E.GetAdapter());
    E.SetAdapter(new TKxInterpreterAdapter(&E));
    ReviewVarPlacesHostTarget = &E;
    String Out;
    try {
      E.SetSource(Source);
      E.Run();
      Out = VarToStr(E.Value());
    } catch (Exception& X) {
      Out = String(X.ClassName()) + ": " + X.Message();
    }
    ReviewVarPlacesHostTarget = nullptr;
    return Out;
  };
  TKxInterpreterFunction F(nullptr);
  // After the swap the block still has to delete 'm' from its own s and turn k into text: 'n' +
  // '1'. The same object runs it twice, the second time from the adapter the first swap put in.
  const String Block = "var s: string; k: Integer;\nbegin\n  s := 'mn';\n  k := ReviewVarPlacesHostSwap;\n"
                       "  Delete(s, 1, 1);\n  Result := s + IntToStr(k);\nend";
  EXPECT_EQ(Outcome(F, Block), "n1");
  EXPECT_EQ(Outcome(F, Block), "n1");
  TKxInterpreterExpression E(nullptr);
  // Here the swap falls in the middle of an expression: 1 + 1 is still to be computed, turned into
  // text and joined to 'o'.
  EXPECT_EQ(Outcome(E, "'o' + IntToStr(ReviewVarPlacesHostSwap + 1)"), "o2");
}

}  // namespace
}  // namespace kxtest

namespace kxtest {
namespace {

String ReviewVarPlacesHostRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                              std::vector<String>& Lines) {
  return ListenedOutcomeAndLastError(P, Source, Listen, Lines);
}

// Several of these write the string by its own name, or through a second parameter, before they
// store in c. The store has to go into the string as it is by then: with GS 'abc' and c given as
// GS[2], RvpLonger first makes 'abczz' and then 'aQczz'. RvpOnward works the other way round,
// handing c on by var before it writes GS[1], so 'abc' becomes 'aIc' and then 'OIc'.
const char* const ReviewVarPlacesHostDecls =
    "unit A;\nvar GS: string; GA: array[0..2] of string;\n"
    "procedure RvpShorten(var c: string);\nbegin\n  GS := 'a';\n  c := 'Q';\nend;\n"
    "procedure RvpEmpty(var c: string);\nbegin\n  GS := '';\n  c := 'Q';\nend;\n"
    "procedure RvpLonger(var c: string);\nbegin\n  GS := GS + 'zz';\n  c := 'Q';\nend;\n"
    "procedure RvpInner(var c: string);\nbegin\n  c := 'I';\nend;\n"
    "procedure RvpOnward(var c: string);\nbegin\n  RvpInner(c);\n  GS[1] := 'O';\nend;\n"
    "procedure RvpTwo(var c, d: string);\nbegin\n  c := 'X';\n  d := 'Y';\nend;\n"
    "procedure RvpWhole(var s, c: string);\nbegin\n  s := 'long text';\n  c := 'W';\nend;\n"
    "procedure RvpNum(var n: Integer);\nbegin\n  n := n + 200;\nend;\n"
    "var GV: Variant;\nprocedure RvpToNum(var c: string);\nbegin\n  GV := 5;\n  c := 'Q';\nend;\n";

TEST(ReviewVarPlacesHost, CharactersAndNarrowPlacesGivenToVarParameters) {
  RegisterTestBindings();
  // Added once, like the swapping routine. Its first parameter is declared by reference, so what
  // it leaves in Args.Values[0] goes back to the place the script gave.
  static const bool Once = (GlobalKxInterpreterAdapter()->AddFunction(
                                "Test", "ReviewVarPlacesHostAddTo",
                                [](Variant&, TKxInterpreterArgs& Args) {
                                  // The sum is made as a plain integer, whatever the type of the
                                  // place. The limit shows at the store back: a Byte element at
                                  // 200 goes to 230, and the next 30 would make 260, past 255,
                                  // which is the expected EVariantRangeCheckError.
                                  Args.Values[0] = Args.Values[0].AsInteger() + Args.Values[1].AsInteger();
                                },
                                2, {varInteger | varByRef, varInteger}, 0),
                            true);
  (void)Once;
  // An element is chosen at the call: RvpArr3 sets GI to 2, yet 'C' lands in GA[1], giving 'Ctwo'.
  // A character is checked at the store: RvpShorten leaves 'a', so position 3 fails. Casts wrap
  // while assignments are checked: 200 - 256 is -56, 300 - 256 is 44, 40000 - 65536 is -25536. The
  // Byte loops add 1515 going up and 6 going down, 1521. Insert given GA2[1] as text and place
  // makes 'aabcbc', and Delete leaves 'abcbc'.
  ExpectUnitCasesAgree(
      ReviewVarPlacesHostDecls,
      {
          {"the routine shortens the string under the character",
           "function main: string;\nbegin\n  GS := 'abc';\n  RvpShorten(GS[3]);\n  Result := GS;\nend;", "ERangeError: Range check error", false},
          {"the routine empties the string",
           "function main: string;\nbegin\n  GS := 'abc';\n  RvpEmpty(GS[1]);\n  Result := GS;\nend;", "ERangeError: Range check error", false},
          {"the routine lengthens the string",
           "function main: string;\nbegin\n  GS := 'abc';\n  RvpLonger(GS[2]);\n  Result := GS;\nend;", "= aQczz",
           false},
          {"the character passed on by var again",
           "function main: string;\nbegin\n  GS := 'abc';\n  RvpOnward(GS[2]);\n  Result := GS;\nend;", "= OIc",
           false},
          {"the same character twice",
           "function main: string;\nbegin\n  GS := 'abc';\n  RvpTwo(GS[2], GS[2]);\n  Result := GS;\nend;", "= aYc",
           false},
          {"two characters of one string",
           "function main: string;\nbegin\n  GS := 'abc';\n  RvpTwo(GS[1], GS[3]);\n  Result := GS;\nend;",
           "= XbY", false},
          {"the string and its character",
           "function main: string;\nbegin\n  GS := 'abc';\n  RvpWhole(GS, GS[2]);\n  Result := GS;\nend;", "= lWng text",
           false},
          {"a local string and its character",
           "function main: string;\nvar s: string;\nbegin\n  s := 'abc';\n  RvpWhole(s, s[3]);\n  Result := s;\nend;",
           "= loWg text", true},
          {"a character of a local record's field, passed on",
           "type TRvpS = record S: string; end;\n"
           "function main: string;\nvar r: TRvpS;\nbegin\n  r.S := 'abc';\n  GS := 'x';\n  RvpOnward(r.S[1]);\n  Result := r.S + GS;\nend;",
           "= IbcO", false},
          {"a character of a Variant holding text, made a number",
           "function main: string;\nbegin\n  GV := 'abc';\n  RvpToNum(GV[2]);\n  Result := VarToStr(GV);\nend;",
           "error 176", false},
          {"an element the routine also writes by name",
           "procedure RvpArr(var c: string);\nbegin\n  GA[1] := 'new';\n  c := 'C';\nend;\n"
           "function main: string;\nbegin\n  GA[1] := 'old';\n  RvpArr(GA[1]);\n  Result := GA[1];\nend;",
           "= C", false},
          {"the element's index changed by the routine",
           "var GI: Integer;\nprocedure RvpArr3(var c: string);\nbegin\n  GI := 2;\n  c := 'C';\nend;\n"
           "function main: string;\nbegin\n  GI := 1;\n  GA[1] := 'old';\n  GA[2] := 'two';\n  RvpArr3(GA[GI]);\n"
           "  Result := GA[1] + GA[2];\nend;",
           "= Ctwo", false},
          {"a character past the end",
           "function main: string;\nbegin\n  GS := 'abc';\n  RvpInner(GS[4]);\n  Result := GS;\nend;",
           "ERangeError: Range check error", false},
          {"an element with a real index",
           "function main: string;\nvar C: array[0..3] of string;\nbegin\n  RvpInner(C[1.5]);\n  RvpInner(C['3']);\n"
           "  Result := C[1] + C[2] + C[3];\nend;", "= II", false},
          {"an element with a text index that is no number",
           "function main: string;\nvar C: array[0..3] of string;\nbegin\n  RvpInner(C['x']);\n  Result := C[1];\nend;",
           "error 53", false},
          {"a platform array's element given to host and script routines",
           "function main: string;\nvar v: Variant;\nbegin\n  v := VarArrayOf(['abc', 'def']);\n  Delete(v[1], 1, 1);\n"
           "  RvpInner(v[0]);\n  Insert('+', v[1], 2);\n  Result := v[0] + v[1];\nend;",
           "= Ie+f", false},
          {"a dynamic array grown under its element",
           "var GD: array of string;\nprocedure RvpGrow(var c: string);\nbegin\n  SetLength(GD, 5);\n  GD[4] := 'e';\n  c := 'y';\nend;\n"
           "function main: string;\nbegin\n  SetLength(GD, 3);\n  GD[1] := 'b';\n  RvpGrow(GD[1]);\n"
           "  Result := GD[1] + GD[4] + IntToStr(Length(GD));\nend;",
           "= ye5", false},
          {"a dynamic array emptied under its element",
           "var GD: array of string;\nprocedure RvpDrop(var c: string);\nbegin\n  SetLength(GD, 0);\n  c := 'x';\nend;\n"
           "function main: string;\nbegin\n  SetLength(GD, 3);\n  RvpDrop(GD[1]);\n  Result := IntToStr(Length(GD));\nend;",
           "error 171", false},
          {"a Byte counter over the whole type",
           "function main: string;\nvar b: Byte; n: Integer;\nbegin\n  n := 0;\n  for b := 250 to 255 do n := n + b;\n"
           "  for b := 5 downto 0 do n := n + 1;\n  Result := IntToStr(n);\nend;", "= 1521", false},
          {"casts to narrow types wrap as Free Pascal's do",
           "function main: string;\nvar i: Integer; h: ShortInt; b: array[0..1] of Byte;\nbegin\n  i := 200;\n"
           "  h := ShortInt(i);\n  b[0] := Byte(i + 100);\n"
           "  Result := IntToStr(ShortInt(i)) + ',' + IntToStr(Byte(i + 100)) + ',' + IntToStr(SmallInt(i * 200)) + ',' +\n"
           "    IntToStr(h) + ',' + IntToStr(b[0]);\nend;",
           "= -56,44,-25536,-56,44", false},
          {"a Byte element to a var Integer",
           "function main: string;\nvar b: array[0..1] of Byte;\nbegin\n  b[0] := 100;\n  RvpNum(b[0]);\n"
           "  Result := IntToStr(b[0]);\nend;",
           "EVariantRangeCheckError", false},
          {"a ShortInt local to a var Integer",
           "function main: string;\nvar h: ShortInt;\nbegin\n  h := 100;\n  RvpNum(h);\n  Result := IntToStr(h);\nend;",
           "EVariantRangeCheckError", false},
          {"a ShortInt counter",
           "function main: string;\nvar h: ShortInt; n: Integer;\nbegin\n  n := 0;\n  for h := 120 to 127 do n := n + 1;\n"
           "  Result := IntToStr(n) + ',' + IntToStr(h);\nend;",
           "= 8,127", false},
          {"a ShortInt from a real",
           "function main: string;\nvar h: ShortInt; d: Double;\nbegin\n  d := 200.0;\n  h := Trunc(d);\n"
           "  Result := IntToStr(h);\nend;",
           "EVariantRangeCheckError", false},
          {"a Byte element from text",
           "function main: string;\nvar b: array[0..1] of Byte;\nbegin\n  b[1] := StrToInt('300');\n"
           "  Result := IntToStr(b[1]);\nend;",
           "EVariantRangeCheckError", false},
          {"a SmallInt element from Int64",
           "function main: string;\nvar b: array[0..1] of SmallInt; q: Int64;\nbegin\n  q := 5000000000;\n  b[1] := q;\n"
           "  Result := IntToStr(b[1]);\nend;",
           "EVariantRangeCheckError", false},
          {"a Byte counter running past its type",
           "function main: string;\nvar b: Byte; n, k: Integer;\nbegin\n  n := 0;\n  k := 300;\n  for b := 250 to k do n := n + 1;\n"
           "  Result := IntToStr(n);\nend;",
           "EVariantRangeCheckError", false},
          {"a host routine adding to narrow places",
           "type TRvpRec = record B: Byte; H: ShortInt; end;\n"
           "var GB: array[0..1] of Byte;\n"
           "function main: string;\nvar h: ShortInt; r: TRvpRec; i: Integer;\nbegin\n  h := 1; r.B := 1; r.H := 1; GB[1] := 1;\n"
           "  for i := 1 to 3 do begin\n    ReviewVarPlacesHostAddTo(h, 10);\n    ReviewVarPlacesHostAddTo(r.B, 20);\n"
           "    ReviewVarPlacesHostAddTo(r.H, -10);\n    ReviewVarPlacesHostAddTo(GB[1], 50);\n  end;\n"
           "  Result := IntToStr(h) + ',' + IntToStr(r.B) + ',' + IntToStr(r.H) + ',' + IntToStr(GB[1]);\nend;",
           "= 31,61,-29,151", true},
          {"a host routine taking a Byte element past its type",
           "var GB: array[0..1] of Byte;\n"
           "function main: string;\nvar i: Integer;\nbegin\n  GB[0] := 200;\n"
           "  for i := 1 to 3 do ReviewVarPlacesHostAddTo(GB[0], 30);\n  Result := IntToStr(GB[0]);\nend;",
           "EVariantRangeCheckError", false},
          {"a host routine taking a ShortInt field past its type",
           "type TRvpRec = record B: Byte; H: ShortInt; end;\n"
           "function main: string;\nvar r: TRvpRec; i: Integer;\nbegin\n  r.H := 100;\n"
           "  for i := 1 to 3 do ReviewVarPlacesHostAddTo(r.H, 20);\n  Result := IntToStr(r.H);\nend;",
           "EVariantRangeCheckError", false},
          {"a host routine given one element as its value and its place",
           "var GA2: array[0..1] of string;\n"
           "function main: string;\nbegin\n  GA2[1] := 'abc';\n  Insert(GA2[1], GA2[1], 2);\n  Delete(GA2[1], 1, 1);\n"
           "  Result := GA2[1];\nend;",
           "= abcbc", false},
      },
      ReviewVarPlacesHostRun);
}

// Delete and Insert given indexes and counts at and past the ends of both
// Integer and Int64 ranges: what Free Pascal gives for each (its routines
// take 64-bit sizes).
TEST(ReviewVarPlacesHost, DeleteAndInsertTakeBoundsPastEveryEnd) {
  RegisterTestBindings();
  // Delete changes nothing for an index below 1 or a negative count, and a count past the end
  // takes the rest. Insert puts the text in front for an index below 1 and at the end for one past
  // it. Some bounds would look valid if cut to 32 bits: the count 4294967297 would become 1 and
  // leave 'abdef' instead of 'ab', and the index 4294967298 would become 2 and give 'aXYbcdef'.
  // Index 2 with count 2147483647 has a sum that no Integer holds.
  ExpectUnitCasesAgree(
      "unit A;\n"
      "function RvpD(i, c: Int64): string;\nvar s: string;\nbegin\n  s := 'abcdef';\n  Delete(s, i, c);\n  Result := s;\nend;\n"
      "function RvpI(i: Int64): string;\nvar s: string;\nbegin\n  s := 'abcdef';\n  Insert('XY', s, i);\n  Result := s;\nend;\n",
      {
          {"Delete",
           "function main: string;\nbegin\n  Result := RvpD(0, 2) + ',' + RvpD(-1, 3) + ',' + RvpD(-5000000000, 2) + ',' +\n"
           "    RvpD(2, -1) + ',' + RvpD(2, -5000000000) + ',' + RvpD(2147483647, 2) + ',' + RvpD(1, 2147483647) + ',' +\n"
           "    RvpD(3, 4294967297) + ',' + RvpD(2, 2147483647);\nend;",
           "= abcdef,abcdef,abcdef,abcdef,abcdef,abcdef,,ab,a", true},
          {"Insert",
           "function main: string;\nbegin\n  Result := RvpI(0) + ',' + RvpI(-5000000000) + ',' + RvpI(5000000000) + ',' +\n"
           "    RvpI(7) + ',' + RvpI(4294967298) + ',' + RvpI(2147483647);\nend;",
           "= XYabcdef,XYabcdef,abcdefXY,abcdefXY,abcdefXY,abcdefXY", true},
      },
      ReviewVarPlacesHostRun);
}

}  // namespace
}  // namespace kxtest
