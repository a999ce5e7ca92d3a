// The SAL interpreter with its core and math words: programs and their
// results, compile and run errors, units, dialogs and a run that frees its
// own host form.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "../formfiles/FormStreamSupport.h"
#include "BrennControlsSupport.h"
#include "KxSAL.h"
#include "KxSALCore.h"
#include "KxSALMath.h"
#include "KxTurtle.h"
#include "SysConst.h"
#include "SysUtils.h"
#include "vcl/Dialogs.h"
#include "vcl/ComponentWatch.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

using namespace kx;

namespace {

// An interpreter with both word sets; "say" and "ask" are answered here:
// said texts are kept, asks take the next of Answers (cancelled when none).
struct SalRig {
  // Members are destroyed in reverse order, so both word sets go before the interpreter they were
  // added to.
  std::unique_ptr<TKxSAL> Sal = std::make_unique<TKxSAL>(nullptr);
  std::unique_ptr<TKxSALCore> Core = std::make_unique<TKxSALCore>(nullptr);
  std::unique_ptr<TKxSALMath> Math = std::make_unique<TKxSALMath>(nullptr);
  std::vector<String> Said;
  std::vector<String> Answers;
  std::vector<String> Prompts;
  TDialogHandler Before;

  SalRig() {
    Core->AddProcedures(Sal.get());
    Math->AddProcedures(Sal.get());
    // The handler captures this rig, and the one it replaces is kept in Before for the destructor
    // to put back.
    Before = SetDialogHandler([this](const TDialogRequest& R, TDialogAnswer& A) {
      if (R.Kind == TDialogKind::Input) {
        Prompts.push_back(R.Title + "|" + R.Text);
        // An empty Answers list stands for a cancelled dialog; an empty string in the list is an
        // accepted but blank answer.
        A.Accepted = !Answers.empty();
        if (A.Accepted) {
          A.Text = Answers.front();
          Answers.erase(Answers.begin());
        }
        return true;
      }
      Said.push_back(R.Text);
      A.ModalResult = mrOk;
      return true;
    });
  }
  // Runs before the members are destroyed, so no dialog can reach a handler whose rig is gone.
  ~SalRig() { SetDialogHandler(Before); }

  // Compiles and runs; the error's message, or "" when none.
  String Run(const String& Script) {
    // SetScript compiles as well as stores the text, so it belongs inside the try with Execute;
    // compile and run errors both come back as a message.
    try {
      Sal->SetScript(Script);
      Sal->Execute();
    } catch (Exception& E) {
      return E.Message();
    }
    return String();
  }
};

// Each call gets a new rig, so no variable, stack or word carries over. Said texts are joined with
// commas, which makes their order and number part of the result.
String SalSaid(const String& Script) {
  SalRig R;
  const String E = R.Run(Script);
  if (!E.empty()) return "error: " + E;
  String S;
  for (const String& T : R.Said) S += (S.empty() ? "" : ",") + T;
  return S;
}

}  // namespace

TEST(SALProgramTest, ProgramsShowWhatTheyCompute) {
  // Some rows fix control flow that is easy to break. A procedure may be called before its
  // definition, and its body is skipped when the run reaches it in sequence; exit ends the whole
  // program, not just the procedure. In the row with -=, the selected variable goes 10 - 4 = 6, 6
  // * 3 = 18, 18 / 2 = 9.
  struct TCase {
    const char* Script;
    const char* Shown;
  } Cases[] = {
      {"1 2 + say", "3"},
      {"\"ab\" \"cd\" + say", "abcd"},
      {"\"a {b} c\" say", "a {b} c"},
      {"var-n 10 set $n get say", "10"},
      {"var-n 5 . 3 . $n get say", "8"},
      {"var-n 5 += 3 += $n get say", "8"},
      {"proc-twice dup + end-proc 4 twice() say", "8"},
      {"hello() proc-hello \"hi\" say end-proc \"end\" say", "hi,end"},
      {"proc-a \"x\" say exit end-proc a() \"y\" say", "x"},
      {"3 5 > if \"t\" say else \"f\" say endif", "t"},
      {"5 3 > if \"t\" say else \"f\" say endif", "f"},
      {"1 1 = ifnot \"t\" say else \"f\" say endif", "f"},
      {"5 3 - say 6 3 / say 2 3 * say", "2,2,6"},
      {"2 neg say -2.5 abs say", "-2,2.5"},
      {"{ a note } 7 say", "7"},
      {"var-i 0 set repeat $i inc $i get 3 = until $i get say", "3"},
      {"var-i 10 set $i 4 -= 3 *= 2 /= get say", "9"},
      {"1 2 swap say say 5 dup + say 1 2 drop say", "1,2,10,1"},
      {"true false and if 1 say endif false true or if 2 say endif true true xor not if 3 say endif", "2,3"},
      {"2 select 1 case \"one\" say endcase 2 case \"two\" say endcase endselect \"end\" say", "two,end"},
      {"9 select 1 case \"one\" say endcase endselect \"end\" say", "end"},
      {"9 select 1 case \"one\" say endcase \"end\" say", "end"},
      {"\"a\" cr + \"b\" + say", "a\rb"},
      {"1\n2\t+\nsay\n\"x\ny\" say", "3,x\ny"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Script);
    EXPECT_EQ(SalSaid(C.Script), C.Shown);
  }
}

TEST(SALProgramTest, WordsAreFoundWithoutRegardToCase) {
  // 3 > 4 is false, so the second value comes from the branch behind ElSe.
  EXPECT_EQ(SalSaid("1 2 + SAY 3 4 > If 1 Say ElSe 2 say ENDIF"), "3,1");
}

TEST(SALProgramTest, StacksAndVariablesAfterARun) {
  SalRig R;
  // Results stay on the stacks when a run ends, which lets the test pop them afterwards.
  ASSERT_EQ(R.Run("false true or"), "");
  EXPECT_EQ(R.Sal->BoolStackCount(), 1);
  EXPECT_TRUE(R.Sal->BoolPop());
  ASSERT_EQ(R.Run("true false and"), "");
  EXPECT_EQ(R.Sal->BoolStackCount(), 1);
  EXPECT_FALSE(R.Sal->BoolPop());

  // dec? lowers the selected variable from 1 to 0 and leaves true on the boolean stack, not on the
  // value stack.
  ASSERT_EQ(R.Run("var-n 1 set dec?"), "");
  EXPECT_TRUE(R.Sal->BoolPop());
  EXPECT_EQ(R.Sal->GetVariable()->Value().AsDouble(), 0.0);
  EXPECT_EQ(R.Sal->GetVariableName(), "$n");

  // A variable keeps its value into the next run of the same program.
  ASSERT_EQ(R.Run("var-n 1 +="), "");
  // The value lives in the atom that var-n compiled to, here atom 0. Execute alone does not
  // compile again, so the second run adds 1 to the 1 already there.
  EXPECT_EQ(R.Sal->Atoms()->Atom(0)->Value().AsDouble(), 1.0);
  R.Sal->Execute();
  EXPECT_EQ(R.Sal->Atoms()->Atom(0)->Value().AsDouble(), 2.0);

  // A call pushes its return address and end-proc pops it.
  ASSERT_EQ(R.Run("proc-p 1 end-proc p() p()"), "");
  // Each of the two calls leaves its literal 1 on the value stack.
  EXPECT_EQ(R.Sal->StackCount(), 2);
  EXPECT_EQ(R.Sal->ReturnStackCount(), 0);
}

TEST(SALProgramTest, MathWords) {
  SalRig R;
  struct TCase {
    const char* Script;
    double Value;
  } Cases[] = {{"1 arcsin", M_PI / 2}, {"1 ln", 0},       {"0 exp", 1},     {"pi", M_PI},
               {"0 cos", 1},           {"1 arctan", M_PI / 4}, {"0 arccos", M_PI / 2}, {"0 sin", 0},
               {"0 tan", 0}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Script);
    ASSERT_EQ(R.Run(C.Script), "");
    // Pop takes the result off again; the tolerance allows for rounding in the floating-point
    // functions.
    EXPECT_NEAR(R.Sal->Pop().AsDouble(), C.Value, 1e-12);
  }
  // The logarithm of zero and that of a negative number are reported as different errors.
  EXPECT_EQ(R.Run("0 ln"), SZeroDivide);
  EXPECT_EQ(R.Run("2 arcsin"), SInvalidOp);
  EXPECT_EQ(R.Run("-1 ln"), SInvalidOp);
}

TEST(SALErrorTest, CompileAndRunErrorsNameWhatFailed) {
  // Expected texts are built from the same resource strings, so the rows check which error is
  // raised and which words it names, usually the failing word and the text after it. A quoted
  // end-proc is a literal and does not close a procedure. A missing endselect is an error once a
  // case has been taken; the program test above shows the run going on without one when no case
  // matches.
  struct TCase {
    const char* Script;
    String Error;
  } Cases[] = {
      {"1 2 frob 3", Format(RsEProceduresNears, {"frob", "3"})},
      {"var-x 1 var-X 2", Format(RsEVariablesAllreadyDefineds, {"var-X", "2"})},
      {"$x get var-x", Format(RsEVariablesIsNotYetDefineds, {"$x", "get var-x"})},
      {"1 foo() 2", Format(RsEUndefinedProcedures, {"proc-foo"})},
      {"proc-a 1 \"end-proc\"", RsECouldNotFindEndOfProcedure},
      {"proc-a 1 2", Format(RsEUnterminatedProcedureNears, {"1 2"})},
      {"1 { note", Format(RsEUnterminatedCommentNears, {"{ note"})},
      {"1 \"text", Format(RsESALUnterminatedStringNears, {"text"})},
      {"5 0 /", RsEDivisionByZeroError},
      {"var-n 2 set $n 0 /=", RsEDivisionByZeroError},
      {"say", RsESALStackUnderflow},
      {"if endif", RsEBooleanStackUnderflow},
      {"var-n $n 1 -=", Format(RsEVariablesIsNotInitialized, {"$n"})},
      {"var-n inc", Format(RsEVariablesIsNotInitialized, {"$n"})},
      {"get", RsENoVariableSelected},
      {"1 set", RsENoVariableSelected},
      {"1 select 1 case 2 endcase", RsEMissingendselect},
      {"1 select 1 case 2 endcase ENDSELECT", RsEMissingendselect},
      {"endif", RsESALReturnStackUnderflow},
      {"true if 1", Format(RsEUnclosedControlWords, {"if"})},
      {"repeat 1 endif", Format(RsEControlWordMismatchs, {"endif", "repeat"})},
      {"true if 1 until", Format(RsEControlWordMismatchs, {"until", "if"})},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Script);
    // A rig per row keeps a failed compile or run from influencing the next row.
    SalRig R;
    EXPECT_EQ(R.Run(C.Script), C.Error);
  }
  // Text that reads as no number ends the run with the framework's error.
  SalRig R;
  // SetScript stands outside the expectation because this script compiles; only running the
  // subtraction may throw.
  R.Sal->SetScript("\"a\" 1 -");
  EXPECT_THROW(R.Sal->Execute(), EVariantError);
}

TEST(SALErrorTest, AFailedPushOrPopLeavesItsStack) {
  SalRig R;
  String S;
  // One literal more than the value stack holds: the 257th push fails and the 256 before it stay.
  for (int I = 0; I < 257; ++I) S += "1 ";
  EXPECT_EQ(R.Run(S), RsESALStackOverflow);
  EXPECT_EQ(R.Sal->StackCount(), 256);
  EXPECT_EQ(R.Run("5 0 /"), RsEDivisionByZeroError);
  // The divisor has been popped when the zero is noticed, but the dividend 5 is still on the
  // stack.
  ASSERT_EQ(R.Sal->StackCount(), 1);
  EXPECT_EQ(R.Sal->Pop().AsDouble(), 5.0);
  // The boolean stack is filled from outside a run, so the limit of 256 is met by the push itself
  // and not by a word.
  for (int I = 0; I < 256; ++I) R.Sal->BoolPush(true);
  EXPECT_THROW(R.Sal->BoolPush(true), EQuillException);
  EXPECT_EQ(R.Sal->BoolStackCount(), 256);
  for (int I = 0; I < 256; ++I) R.Sal->RPush(I);
  EXPECT_THROW(R.Sal->RPush(1), EQuillException);
  // RPush stored 0 to 255, so 255 on top shows that the refused value overwrote nothing.
  EXPECT_EQ(R.Sal->RPop(), 255);
  // The next run starts from empty stacks.
  EXPECT_EQ(R.Run("1"), "");
  EXPECT_EQ(R.Sal->StackCount(), 1);
  EXPECT_EQ(R.Sal->ReturnStackCount(), 0);
}

TEST(SALErrorTest, AfterACompileErrorTheAtomsMadeSoFarStay) {
  SalRig R;
  EXPECT_NE(R.Run("1 2 frob"), "");
  // The two literals before the unknown word were compiled, and they remain in the list.
  ASSERT_EQ(R.Sal->Atoms()->Count(), 2);
  EXPECT_EQ(R.Sal->Atoms()->Get(0), "literal");
  // Compiling again starts afresh: no variable is left pointing into the
  // old program.
  ASSERT_EQ(R.Run("var-n 1 set"), "");
  // The selected variable outlives the run, which is what makes the following parse risky: it
  // replaces the atom this pointer refers to.
  ASSERT_NE(R.Sal->GetVariable(), nullptr);
  R.Sal->ParseScript();
  EXPECT_EQ(R.Sal->GetVariable(), nullptr);
  // One atom each for var-n, the literal 1 and set.
  EXPECT_EQ(R.Sal->Atoms()->Count(), 3);
  R.Sal->Execute();
  // An empty script compiles to nothing and runs at once.
  EXPECT_EQ(R.Run(" \r\n "), "");
  EXPECT_EQ(R.Sal->Atoms()->Count(), 0);
}

TEST(SALRunTest, StopEndsTheRunAfterTheAtomBeingRun) {
  SalRig R;
  // Stop only raises a flag, so the atom that calls it finishes first and the run ends before the
  // next one.
  R.Sal->AddProcedure("halt", TKxSALProc([&R] { R.Sal->Stop(); }));
  // Stop before Execute has no effect: the flag is cleared when it starts.
  R.Sal->Stop();
  EXPECT_EQ(R.Run("1 say"), "");
  EXPECT_EQ(R.Said, std::vector<String>{"1"});
  R.Said.clear();
  // A stopped run is reported as an exception, so the caller can tell it from one that reached its
  // end.
  EXPECT_EQ(R.Run("1 say halt 2 say"), RsEProgramStopped);
  EXPECT_EQ(R.Said, std::vector<String>{"1"});
}

TEST(SALRunTest, AskAndSayGoThroughTheDialogs) {
  SalRig R;
  R.Sal->SetCaption("Quiz");
  R.Answers = {"42"};
  EXPECT_EQ(R.Run("\"Number?\" ask say"), "");
  // The dialog's title is the interpreter's caption, and its text is the value that ask popped.
  EXPECT_EQ(R.Prompts, std::vector<String>{"Quiz|Number?"});
  EXPECT_EQ(R.Said, std::vector<String>{"42"});
  // An empty or cancelled answer pushes nothing: say takes what lay below.
  R.Said.clear();
  R.Answers = {""};
  // The first ask uses up the blank answer and the second finds none, so it is cancelled. Each has
  // popped its prompt, which leaves "below" on top for say.
  EXPECT_EQ(R.Run("\"below\" \"Name?\" ask say \"x\" ask"), "");
  EXPECT_EQ(R.Said, std::vector<String>{"below"});
  EXPECT_EQ(R.Run("\"Title\" cap"), "");
  EXPECT_EQ(R.Sal->GetCaption(), "Title");
}

TEST(SALUnitTest, UnitsAreIncludedOncePerParse) {
  SalRig R;
  // The text of "tools" ends in a space because a directive needs white space after its unit name;
  // at the very end of a text it counts as unterminated, as checked further down.
  std::map<String, String> Units = {{"tools", "proc-sq dup * end-proc use::more "},
                                    {"more", "proc-inc1 1 + end-proc\r\n"}};
  std::vector<String> Asked;
  R.Sal->SetGetUnit(TOnGetUnitEvent([&](TObject* S, String U, String& V, bool& H) {
    EXPECT_EQ(S, R.Sal.get());
    // The name arrives in lower case: use::Tools asks for "tools", so the map needs only
    // lower-case keys.
    Asked.push_back(U);
    auto It = Units.find(U);
    H = It != Units.end();
    if (H) V = It->second;
  }));
  // sq() turns 3 into 9 and inc1() makes it 10. "more" comes in through "tools", so its later
  // directives add nothing. The directive inside the quotes is replaced too, leaving a string with
  // just the space that followed it.
  EXPECT_EQ(R.Run("use::Tools 3 sq() inc1() say use::tools use::more \"use::more \" say"), "");
  EXPECT_EQ(R.Said, (std::vector<String>{"10", " "}));
  EXPECT_EQ(Asked, (std::vector<String>{"tools", "more"}));

  R.Said.clear();
  // A line break ends the directive as well as a space does. The unit is fetched again because the
  // record of included units lasts for one parse only.
  EXPECT_EQ(R.Run("use::tools\n4 sq() say"), "");
  EXPECT_EQ(R.Said, std::vector<String>{"16"});
  // The handler leaves H false for a name it does not know, which turns into an error naming the
  // unit.
  EXPECT_EQ(R.Run("1 use::nosuch 2"), Format(RsECouldNotIncludeUnits, {"nosuch"}));
  EXPECT_EQ(R.Run("1 use::tools"), Format(RsEUnterminatedIncludeDirectiveNears, {"use::tools"}));
  R.Sal->SetGetUnit(nullptr);
  EXPECT_EQ(R.Run("1 use::tools 2"), RsEOngetUnitEventHandlerIsNotAssigned);
}

TEST(SALUnitTest, OtherMarksAndDirective) {
  SalRig R;
  R.Sal->SetBeginOfComment("(*");
  R.Sal->SetEndOfComment("*)");
  R.Sal->SetStringDelimiter("'");
  R.Sal->SetUseDirective("#include:");
  R.Sal->SetGetUnit(TOnGetUnitEvent([](TObject*, String, String& V, bool& H) {
    // Included text is read with the marks now set, so the unit has to quote with ' as the script
    // does.
    V = "'unit' say";
    H = true;
  }));
  EXPECT_EQ(R.Run("(* note *) 'a \"b' say #include:x 1"), "");
  EXPECT_EQ(R.Said, (std::vector<String>{"a \"b", "unit"}));
  // Marks left empty are never found (and never loop).
  R.Sal->SetBeginOfComment("");
  R.Sal->SetStringDelimiter("");
  R.Sal->SetUseDirective("");
  R.Said.clear();
  EXPECT_EQ(R.Run("1 say"), "");
  EXPECT_EQ(R.Said, std::vector<String>{"1"});
  R.Sal->SetBeginOfComment("{");
  R.Sal->SetEndOfComment("");
  R.Said.clear();
  // With no closing mark, the opening mark is dropped without an error and the text behind it runs
  // as program.
  EXPECT_EQ(R.Run("{ 2 say"), "");
  EXPECT_EQ(R.Said, std::vector<String>{"2"});
}

TEST(SALRunTest, AScriptChangedWhileRunningIsRefused) {
  SalRig R;
  // Both words call back into the interpreter during its own run. The refusal is raised inside the
  // word and leaves through the outer Execute, where Run catches it.
  R.Sal->AddProcedure("again", TKxSALProc([&R] { R.Sal->SetScript("1"); }));
  R.Sal->AddProcedure("rerun", TKxSALProc([&R] { R.Sal->Execute(); }));
  EXPECT_EQ(R.Run("again"), RsESALRunning);
  EXPECT_EQ(R.Run("rerun"), RsESALRunning);
  // The running state must be cleared when a run ends in an exception, or this script would be
  // refused too.
  EXPECT_EQ(R.Run("2"), "");
}

// The run hands the message loop a turn every 250 ms; a script that closes
// its own host form there frees the interpreter and its word sets under the
// run, which ends without touching them.
class SALHostFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With the clock frozen, time passes only through AdvanceTickCount, so the tests can count
    // exactly when the loop gets its turn.
    FreezeTickCount(true);
    Host = CreateNewForm<TForm>(nullptr);
    // caFree makes Close destroy the form later, from the message loop, rather than inside the
    // call.
    Host->OnClose = TCloseEvent([](TObject*, TCloseAction& A) { A = caFree; });
    // Host owns the interpreter and the word set, so they go when it goes. Sal and Host are left
    // dangling then, and only Watch may be asked afterwards.
    Sal = new TKxSAL(Host);
    auto* Core = new TKxSALCore(Host);
    Core->AddProcedures(Sal);
    Watch = std::make_unique<TComponentWatch>(Host);
  }
  void TearDown() override {
    // Tests here are expected to free the form themselves; it is deleted only if one of them did
    // not.
    if (!Watch->Gone()) delete Host;
    FreezeTickCount(false);
  }
  TForm* Host = nullptr;
  TKxSAL* Sal = nullptr;
  std::unique_ptr<TComponentWatch> Watch;
};

TEST_F(SALHostFormTest, ClosingTheHostFormFromTheScriptEndsTheRun) {
  Integer Ticks = 0;
  // The words capture local copies and test-stack variables instead of the fixture, so they need
  // nothing that the freed form owned.
  TKxSAL* S = Sal;
  // A run that never hands the loop a turn is stopped here, late.
  Sal->AddProcedure("tick", TKxSALProc([&Ticks, S] {
                      // "false until" never leaves the loop, so this limit is what keeps a broken
                      // run from hanging the test.
                      if (++Ticks == 1000) S->Stop();
                      AdvanceTickCount(100);
                    }));
  TForm* F = Host;
  Sal->AddProcedure("closehost", TKxSALProc([F] { F->Close(); }));
  Sal->SetScript("closehost repeat tick false until");
  try {
    Sal->Execute();
    ADD_FAILURE() << "the run went on after its host was freed";
  } catch (EQuillException& E) {
    EXPECT_EQ(E.Message(), RsESALFreedWhileRunning);
  }
  EXPECT_TRUE(Watch->Gone());
  // The close waits for the loop's turn: three ticks pass 250 ms.
  EXPECT_EQ(Ticks, 3);
}

TEST_F(SALHostFormTest, AWordThatFreesTheHostEndsTheRun) {
  std::vector<String> Log;
  TForm* F = Host;
  // Deleting the form also deletes the interpreter that is running this word, so the delete has to
  // be the last thing the lambda does.
  Sal->AddProcedure("freehost", TKxSALProc([F] { delete F; }));
  Sal->AddProcedure("mark", TKxSALProc([&Log] { Log.push_back("after"); }));
  Sal->SetScript("1 freehost mark");
  EXPECT_THROW(Sal->Execute(), EQuillException);
  EXPECT_TRUE(Watch->Gone());
  // The atom after freehost must not run: the program it belongs to no longer exists.
  EXPECT_TRUE(Log.empty());
}

TEST_F(SALHostFormTest, ADialogThatFreesTheHostEndsTheRun) {
  TForm* F = Host;
  // The dialog still returns an answer after freeing the form. The interpreter has to notice the
  // loss before pushing that answer onto a stack that is gone.
  const TDialogHandler Before = SetDialogHandler([F](const TDialogRequest&, TDialogAnswer& A) {
    delete F;
    A.Text = "answer";
    return true;
  });
  Sal->SetScript("\"Name?\" ask 1 2");
  EXPECT_THROW(Sal->Execute(), EQuillException);
  // EXPECT_THROW does not leave the test, so the earlier handler is put back even when the
  // expectation fails.
  SetDialogHandler(Before);
  EXPECT_TRUE(Watch->Gone());
}

TEST_F(SALHostFormTest, AUnitHandlerThatFreesTheHostEndsTheParse) {
  TForm* F = Host;
  Sal->SetGetUnit(TOnGetUnitEvent([F](TObject*, String, String& V, bool& H) {
    // The unit is reported as found before the form is freed, so the parse has a text to go on
    // with and must stop because its interpreter is gone.
    V = "1";
    H = true;
    delete F;
  }));
  EXPECT_THROW(Sal->SetScript("use::x 2"), EQuillException);
  EXPECT_TRUE(Watch->Gone());
}

// A button on a shown form stops a running program: the click reaches it in
// the message loop's turn that the run hands over every 250 ms.
struct SALStopButtonTest : brennctl::TBrennFormTest {};

TEST_F(SALStopButtonTest, AClickOnAStopButtonEndsTheRun) {
  // The form owns the interpreter here too, but it stays alive; only the flag set by the button
  // ends the run.
  auto* Sal = new TKxSAL(F);
  auto* Core = new TKxSALCore(F);
  Core->AddProcedures(Sal);
  auto* Btn = Add<TButton>(10, 10, 80, 24);
  Btn->OnClick = TNotifyEvent([Sal](TObject*) { Sal->Stop(); });
  Integer Ticks = 0;
  // The click position is worked out before the run starts, so the word only has to send the
  // click.
  TPoint Where = At(Btn, 20, 10);
  // A run that never hands the loop a turn is stopped here, late.
  Sal->AddProcedure("tick", TKxSALProc([&Ticks, Where, Sal] {
                      // The click sent in tick 2 waits in the message queue. Tick 3 brings the
                      // time to 300 ms, past the 250 ms mark, the loop delivers the click and the
                      // run stops with Ticks at 3.
                      if (++Ticks == 2) SimulateClick(Where);
                      if (Ticks == 1000) Sal->Stop();
                      AdvanceTickCount(100);
                    }));
  Sal->SetScript("repeat tick false until");
  try {
    Sal->Execute();
    ADD_FAILURE() << "the run did not stop";
  } catch (EQuillException& E) {
    EXPECT_EQ(E.Message(), RsEProgramStopped);
  }
  EXPECT_EQ(Ticks, 3);
}

TEST(SALWordSetTest, OneWordSetServesTwoInterpretersAndAFreedSetIsReported) {
  TKxSAL A(nullptr), B(nullptr);
  auto Core = std::make_unique<TKxSALCore>(nullptr);
  // Each interpreter gets its own entries for the shared set, and their programs and stacks stay
  // separate.
  Core->AddProcedures(&A);
  Core->AddProcedures(&B);
  A.SetScript("1 2 +");
  B.SetScript("5 dup");
  A.Execute();
  B.Execute();
  EXPECT_EQ(A.StackCount(), 1);
  EXPECT_EQ(A.Pop().AsDouble(), 3.0);
  EXPECT_EQ(B.StackCount(), 2);
  // A's program is already compiled and still refers to words of this set, so running it again has
  // to raise an error instead of calling into freed memory.
  Core.reset();
  try {
    A.Execute();
    ADD_FAILURE();
  } catch (EQuillException& E) {
    EXPECT_EQ(E.Message(), RsEWordSetFreed);
  }
  // Words bound to a freed set stay in the table; a new set's come after.
  TKxSALCore Again(nullptr);
  // The list keeps the first entry for a name, so the dead words must be cleared before the new
  // set can supply its own.
  A.ClearProcedures();
  Again.AddProcedures(&A);
  // Setting the same text compiles it again, which binds the atoms to the new set's words.
  A.SetScript("1 2 +");
  A.Execute();
  EXPECT_EQ(A.Pop().AsDouble(), 3.0);
}

TEST(SALWordSetTest, AWordWithoutAtomAndAReusedAction) {
  SalRig R;
  // The third argument is a parser, called while compiling. This one adds no atom, so the word
  // vanishes from the program.
  R.Sal->AddProcedure("noise", nullptr, TKxSALProc([&R] { R.Sal->xNoParser(); }));
  R.Sal->AddProcedure("literally", TKxSALProc(), TKxSALProc([&R] {
                        // APO appends an atom under the current token's name and returns its
                        // index. Bound to xValue, the atom pushes its stored value like a literal.
                        const Integer I = R.Sal->APO(R.Sal->GetToken(), TKxSALProc::Bind<&TKxSAL::xValue>(R.Sal.get()));
                        R.Sal->Atoms()->Atom(I)->SetValue(String("lit"));
                      }));
  EXPECT_EQ(R.Run("1 noise say literally say"), "");
  // The four atoms are the literal 1, say, the one made by "literally", and the second say.
  EXPECT_EQ(R.Sal->Atoms()->Count(), 4);
  EXPECT_EQ(R.Said, (std::vector<String>{"1", "lit"}));
}

TEST(SALStreamTest, TheComponentsComeBackFromAFormFile) {
  // Reading a form file creates components by class name, so the classes must be registered first.
  RegisterClasses({TKxSAL::StaticClass(), TKxSALCore::StaticClass(), TKxSALMath::StaticClass(),
                   TKxTurtle::StaticClass()});
  for (bool AsText : {false, true}) {
    std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
    auto* S = new TKxSAL(F.get());
    // Components are looked up by name in the copy, so each one needs a name before it is written.
    S->SetName("Sal");
    (new TKxSALCore(F.get()))->SetName("Core");
    (new TKxSALMath(F.get()))->SetName("Math");
    (new TKxTurtle(F.get()))->SetName("Turtle");
    auto Copy = formfiles::ReadBack<TForm>(F.get(), AsText);
    auto* S2 = dynamic_cast<TKxSAL*>(Copy->FindComponent("Sal"));
    ASSERT_NE(S2, nullptr);
    // Caption and directive were never set here, so the copy must show the same defaults as a new
    // interpreter.
    EXPECT_EQ(S2->GetCaption(), "SAL");
    EXPECT_EQ(S2->GetUseDirective(), "use::");
    EXPECT_NE(dynamic_cast<TKxSALCore*>(Copy->FindComponent("Core")), nullptr);
    EXPECT_NE(dynamic_cast<TKxSALMath*>(Copy->FindComponent("Math")), nullptr);
    EXPECT_NE(dynamic_cast<TKxTurtle*>(Copy->FindComponent("Turtle")), nullptr);
  }
}
