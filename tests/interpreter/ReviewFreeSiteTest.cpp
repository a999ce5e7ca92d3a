// o.Free reached every way a script reaches it, compiled and token-read
// alike: an entry named Free the program's own adapter gains while a site
// already frees, Free of an object its owner freed, of nil, of a class, of
// an object another object holds, of exceptions, as a value, with brackets
// or an argument; forms freed from their own events, objects freed in a
// destructor's event (re-entering the same site), nodes in their deletion;
// a list the host frees under the script; descendants, adapters of their
// own and a form's component named Free that answer Free themselves.
#include "AdapterKit.h"
#include "FormHelpers.h"
#include "Helpers.h"
#include "TestBindings.h"
#include "vcl/ComCtrls.h"
#include "vcl/StdCtrls.h"

namespace kxtest {
namespace {

// The program a run happens in, for the host routine that registers into
// that program's own adapter (which each run starts empty).
TKxInterpreterProgram* ReviewFreeSiteRunning = nullptr;
// Grows through the whole process and is not reset between runs, so scripts read it before and
// after their loop and use the difference.
int ReviewFreeSiteOwnAsked = 0;

// The own adapter's entry named Free for string lists: counts, frees, 70.
void ReviewFreeSiteOwnFree(Variant& V, TKxInterpreterArgs& Args) {
  ++ReviewFreeSiteOwnAsked;
  delete static_cast<TObject*>(Args.Obj);
  // The list is gone by now, so the arguments must not go on carrying its pointer. The entry owns
  // the whole act of freeing: it deletes the object itself and does not hand on to the library's
  // Free.
  Args.Obj = nullptr;
  V = 70;
}
// Works only while ReviewFreeSiteRun has a program running, since it uses ReviewFreeSiteRunning
// without a test. In the first case the script calls it in pass 3, just before L.Free: passes 1
// and 2 are freed by the library, passes 3 and 4 by the entry, which makes the expected count 2.
void ReviewFreeSiteAddOwnFree(Variant& V, TKxInterpreterArgs&) {
  ReviewFreeSiteRunning->GetAdapter()->AddGet(TStringList::StaticClass(), "Free", ReviewFreeSiteOwnFree,
                                              0, {}, varInteger);
  V = Null();
}
void ReviewFreeSiteOwnAskedCount(Variant& V, TKxInterpreterArgs&) { V = ReviewFreeSiteOwnAsked; }

void ReviewFreeSiteRegister() {
  // The global adapter outlives a single test, so the functions are added once per process, by the
  // initializer of a static. Each test that needs them calls this first, and the tests can run
  // alone or in another order.
  static bool Done = [] {
    RegisterTestBindings();
    TKxInterpreterAdapter* A = GlobalKxInterpreterAdapter();
    RegisterKxInterpreterAdapters(A);
    A->AddFunction("Test", "ReviewFreeSiteAddOwnFree", ReviewFreeSiteAddOwnFree, 0, {}, 0);
    A->AddFunction("Test", "ReviewFreeSiteOwnAskedCount", ReviewFreeSiteOwnAskedCount, 0, {}, varInteger);
    return true;
  }();
  (void)Done;
}

String ReviewFreeSiteRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                         std::vector<String>& Lines) {
  // Host routines get no program passed to them, so the one that is running is published here for
  // the length of the run and withdrawn right after it. Runs through this function must not nest,
  // because the inner one would leave the pointer null for the outer.
  ReviewFreeSiteRunning = &P;
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  ReviewFreeSiteRunning = nullptr;
  // The last error is added to the outcome, so two ways that give the same value but leave a
  // different error behind still count as different.
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  return Out;
}

TEST(ReviewFreeSite, FreeReachedEveryWayAgreesWithTheTokenReader) {
  ReviewFreeSiteRegister();
  // An expected place is an offset in the whole source, with the unit line counted. For the nil
  // case 8 + 24 + 20 + 6 + 12 = 70 characters come before the line, then two blanks, L and the
  // dot, so Free starts at 74 counted from zero. In the case about names, 11110 says that Free
  // leaves Null in the variable it was called through, also through a var parameter or a Variant,
  // while X[2], another name for the list V freed, is not Null.
  ExpectUnitCasesAgree(
      "unit R;\n",
      {
          {"an own entry named Free registered while the site frees",
           "function main: Integer;\nvar L: TStringList; i, t, a: Integer;\nbegin\n  t := 0;\n"
           "  a := ReviewFreeSiteOwnAskedCount;\n  for i := 1 to 4 do begin\n    L := TStringList.Create;\n"
           "    if i = 3 then ReviewFreeSiteAddOwnFree;\n    L.Free;\n  end;\n"
           "  Result := ReviewFreeSiteOwnAskedCount - a;\nend;",
           "= 2 ", true},
          {"a component freed after its owner",
           "function main: Integer;\nvar O, C: TComponent;\nbegin\n  O := TComponent.Create(nil);\n"
           "  C := TComponent.Create(O);\n  O.Free;\n  C.Free;\n  Result := 1;\nend;",
           "error 112 at 134", false},
          {"nil freed",
           "function main: Integer;\nvar L: TStringList;\nbegin\n  L := nil;\n  L.Free;\n  Result := 1;\nend;",
           "error 109 at 74", false},
          {"a class freed",
           "function main: Integer;\nbegin\n  TStringList.Free;\n  Result := 1;\nend;", "error 104 at 52", false},
          {"a class in a variable freed",
           "function main: Integer;\nvar C: TClass;\nbegin\n  C := TStringList;\n  C.Free;\n  Result := 1;\nend;",
           "error 104 at 77", false},
          {"an object another object holds",
           "function main: Integer;\nvar B: TButton;\nbegin\n  B := TButton.Create(nil);\n  try\n"
           "    B.Font.Free;\n  finally\n    B.Free;\n  end;\n  Result := 1;\nend;",
           "error 113 at 103", false},
          {"Free as a value and in a condition",
           "function main: Integer;\nvar L: TStringList; V: Variant;\nbegin\n  L := TStringList.Create;\n"
           "  V := L.Free;\n  L := TStringList.Create;\n  if VarIsNull(L.Free) then Result := 2 else Result := 3;\n"
           "  if VarIsNull(V) then Result := Result + 10;\nend;",
           "= 12", true},
          {"Free with brackets and with an argument",
           "function main: Integer;\nvar L: TStringList;\nbegin\n  L := TStringList.Create;\n  L.Free();\n"
           "  L := TStringList.Create;\n  L.Free(1, 'x');\n  Result := 5;\nend;",
           "= 5", false},
          {"the object freed by a call in the same statement",
           "function Drop(L: TStringList): Integer;\nbegin\n  L.Free;\n  Result := 1;\nend;\n"
           "function main: Integer;\nvar L: TStringList;\nbegin\n  L := TStringList.Create;\n"
           "  L.Add('a');\n  Result := Drop(L) + L.Count;\nend;",
           "error 112 at 199", false},
          {"what the names hold after Free",
           "var G: TStringList;\nfunction Bit(B: Boolean): String;\nbegin\n  if B then Result := '1' else Result := '0';\nend;\n"
           "procedure DropVar(var A: TStringList; B: TStringList);\nbegin\n  A.Free;\n"
           "  if B <> nil then G := nil;\nend;\n"
           "function main: String;\nvar L, M: TStringList; X: array[1..2] of TStringList; V: Variant;\nbegin\n"
           "  L := TStringList.Create;\n  L.Free;\n  Result := Bit(VarIsNull(L));\n"
           "  L := TStringList.Create;\n  M := L;\n  DropVar(L, M);\n"
           "  Result := Result + Bit(VarIsNull(L));\n"
           "  G := TStringList.Create;\n  G.Free;\n  Result := Result + Bit(VarIsNull(G));\n"
           "  X[1] := TStringList.Create;\n  X[1].Free;\n  X[2] := TStringList.Create;\n  V := X[2];\n"
           "  V.Free;\n  Result := Result + Bit(VarIsNull(V)) + Bit(VarIsNull(X[2]));\nend;",
           "= 11110", true},
          {"exceptions freed: made and not raised, and in their own handler",
           "function main: String;\nvar E: Exception; i: Integer;\nbegin\n  Result := '';\n"
           "  for i := 1 to 3 do begin\n    E := Exception.Create('made' + IntToStr(i));\n"
           "    Result := Result + E.Message;\n    E.Free;\n  end;\n"
           "  for i := 1 to 3 do\n    try\n      raise Exception.Create('r' + IntToStr(i));\n"
           "    except\n      on X: Exception do begin\n        Result := Result + X.Message;\n"
           "        X.Free;\n      end;\n    end;\nend;",
           "error 113 at 384", false},
          {"an exception raised after it was freed",
           "function main: String;\nvar E: Exception;\nbegin\n  E := Exception.Create('gone');\n"
           "  E.Free;\n  try\n    raise E;\n  except\n    on X: Exception do Result := X.Message;\n  end;\nend;",
           "= Class type expected", false},
          {"an exception raised from a variable, then freed, and one left to the program",
           "function main: String;\nvar E, K: Exception; i: Integer;\nbegin\n  Result := '';\n"
           "  K := Exception.Create('left');\n  try raise K; except Result := 'k'; end;\n"
           "  for i := 1 to 3 do begin\n    E := Exception.Create('x' + IntToStr(i));\n"
           "    try\n      raise E;\n    except\n      on X: Exception do Result := Result + X.Message;\n"
           "    end;\n    Result := Result + E.Message;\n    E.Free;\n  end;\n"
           "  Result := Result + K.Message;\nend;",
           "= kx1x1x2x2x3x3left", true},
          {"the last statement frees",
           "procedure main;\nvar L: TStringList;\nbegin\n  L := TStringList.Create;\n  L.Free\nend;", "=  stream@", true},
      },
      ReviewFreeSiteRun);
}

// A unit run in a program that sees every host unit, compiled or read
// from the tokens: each call's value, or the error it raised and where.
String ReviewFreeSiteCalls(bool TokenRead, const String& Source, const std::vector<String>& Calls) {
  // One program serves all the calls, so unit variables such as Form, Kept and Log last from one
  // call to the next. That is why the script's functions empty Log and make their own objects
  // before they start.
  TUnitsScript P;
  // Set before the source is given and compiled, so the whole life of the unit in this program
  // goes the chosen way.
  if (TokenRead) KxSetTokenReading(P, true);
  P.SetSource(Source);
  P.Compile();
  String Out;
  for (const String& Fn : Calls) {
    try {
      // An error becomes text in place of a value, so one failing call does not stop those after
      // it, and both its kind and its place take part in the comparison.
      Out += Fn + "=" + VarToStr(P.CallFunction(Fn, nullptr, {})) + ";";
    } catch (EKxInterpreterError& E) {
      // Handlers are tried in the order written, so an interpreter error is taken here with its
      // own code and place. Other exceptions carry no place, and the next handler takes it from
      // the program's last error.
      Out += Fn + " error " + IntToStr(E.ErrCode) + " at " + IntToStr(E.ErrPos) + ": " + E.Message() + ";";
    } catch (Exception& E) {
      Out += Fn + " " + E.ClassName() + ": " + E.Message() + " at " + IntToStr(P.LastError()->ErrPos) + ";";
    }
    // Messages still waiting after a call are handled before the next call starts, outside the
    // running script.
    Application->ProcessMessages();
  }
  return Out;
}

// Forms freed from their own events and from the script, objects freed
// in a destructor's event, nodes in their own deletion: the compiled site
// frees as the token reader frees, and the events see the same.
TEST(ReviewFreeSite, FreedFromEventsAndDestructorsAsTheTokenReaderFrees) {
  ReviewFreeSiteRegister();
  // Each function without a Sender builds its objects, hooks one event to a procedure, sets the
  // event off and returns Log, so the order of the words in Log is the order in which things
  // happened. A use after a free is wrapped in try, and the word in its except part, such as gone,
  // shows that the use was refused.
  const String Source = R"(
    unit RFS;
    var Form: TForm; Btn: TButton; Kept: TStringList; Log: String; Depth: Integer;
    procedure Clicked(Sender: TObject);
    begin
      Form.Free;
      Log := Log + 'clicked;';
      try Log := Log + Form.Caption; except Log := Log + 'gone;'; end;
    end;
    procedure TwiceClicked(Sender: TObject);
    var Copy: TObject;
    begin
      Copy := Form;
      Form.Free;
      try Copy.Free; Log := Log + 'second;'; except on E: Exception do Log := Log + E.Message + ';'; end;
    end;
    procedure SelfClicked(Sender: TObject); begin Sender.Free; Log := Log + 'after;'; end;
    procedure Destroyed(Sender: TObject);
    begin
      Log := Log + 'destroyed;';
      Kept.Free;
    end;
    procedure Raising(Sender: TObject); begin raise Exception.Create('boom'); end;
    procedure FreeOwned(Sender: TObject); begin Btn.Free; Log := Log + 'owned;'; end;
    procedure Drop(X: TObject);
    begin
      Depth := Depth + 1;
      X.Free;
      Log := Log + 'drop' + IntToStr(Depth) + ';';
      Depth := Depth - 1;
    end;
    procedure Nested(Sender: TObject); begin Drop(Kept); end;
    procedure Gone(Sender: TObject; Node: TTreeNode); begin Node.Free; Log := Log + 'node;'; end;
    procedure ParentGone(Sender: TObject; Node: TTreeNode);
    begin
      try Node.Parent.Free; except on E: Exception do Log := Log + E.ClassName + ';'; end;
    end;
    function FormInClick: String;
    begin
      Log := '';
      Form := TForm.Create(nil);
      Btn := TButton.Create(Form);
      Btn.Parent := Form;
      Btn.OnClick := Clicked;
      Btn.Click;
      Result := Log;
    end;
    function FormTwiceInClick: String;
    begin
      Log := '';
      Form := TForm.Create(nil);
      Btn := TButton.Create(Form);
      Btn.Parent := Form;
      Btn.OnClick := TwiceClicked;
      Btn.Click;
      Result := Log;
    end;
    function ButtonInClick: String;
    var F: TForm; B: TButton;
    begin
      Log := '';
      F := TForm.Create(nil);
      B := TButton.Create(F);
      B.Parent := F;
      B.OnClick := SelfClicked;
      try B.Click; except on E: Exception do Log := Log + E.Message; end;
      Log := Log + IntToStr(F.ControlCount);
      F.Free;
      Result := Log;
    end;
    function DestroyFrees: String;
    var F: TForm;
    begin
      Log := '';
      Kept := TStringList.Create;
      F := TForm.Create(nil);
      F.OnDestroy := Destroyed;
      F.Free;
      try Log := Log + IntToStr(Kept.Count); except Log := Log + 'kept gone'; end;
      Result := Log;
    end;
    function DestroyFreesOwned: String;
    var F: TForm;
    begin
      Log := '';
      F := TForm.Create(nil);
      Btn := TButton.Create(F);
      Btn.Parent := F;
      F.OnDestroy := FreeOwned;
      F.Free;
      try Log := Log + Btn.Caption; except Log := Log + 'button gone'; end;
      Result := Log;
    end;
    function DestroyRaises: String;
    var F: TForm;
    begin
      Log := '';
      F := TForm.Create(nil);
      F.OnDestroy := Raising;
      try F.Free; Log := Log + 'freed'; except on E: Exception do Log := Log + 'caught ' + E.Message; end;
      Result := Log;
    end;
    function DestroyReenters: String;
    var F: TForm;
    begin
      Log := '';
      Depth := 0;
      Kept := TStringList.Create;
      F := TForm.Create(nil);
      F.OnDestroy := Nested;
      Drop(F);
      try Log := Log + IntToStr(Kept.Count); except Log := Log + 'kept gone'; end;
      Result := Log;
    end;
    function NodeInDeletion: String;
    var T: TTreeView;
    begin
      Log := '';
      T := TTreeView.Create(nil);
      T.OnDeletion := Gone;
      T.Items.AddChild(nil, 'a').Delete;
      Log := Log + IntToStr(T.Items.Count);
      T.Free;
      Result := Log;
    end;
    function ParentInDeletion: String;
    var T: TTreeView; N: TTreeNode;
    begin
      Log := '';
      T := TTreeView.Create(nil);
      N := T.Items.AddChild(nil, 'p');
      T.Items.AddChild(N, 'c');
      T.OnDeletion := ParentGone;
      T.Items.GetFirstNode.GetFirstChild.Delete;
      T.OnDeletion := nil;
      Log := Log + IntToStr(T.Items.Count);
      T.Free;
      Result := Log;
    end;
    end.)";
  // A raise out of a form's OnDestroy handler goes to the application's
  // handler: the form is freed and the script goes on.
  String Shown;
  // The handler writes to a local string, so it has to be taken off the application before this
  // test returns. Both runs are therefore stored in variables first and compared only after the
  // handler is gone.
  Application->OnException = TExceptionEvent([&Shown](TObject*, Exception* E) { Shown += E->Message() + ";"; });
  const std::vector<String> Raises = {"DestroyRaises"};
  const String RaisesCompiled = ReviewFreeSiteCalls(false, Source, Raises);
  const String RaisesRead = ReviewFreeSiteCalls(true, Source, Raises);
  Application->OnException = nullptr;
  EXPECT_EQ(RaisesCompiled, RaisesRead);
  EXPECT_EQ(RaisesCompiled, "DestroyRaises=freed;");
  // One boom comes from the compiled run and one from the token-read run. The script itself
  // returns freed, not caught, because the exception did not come back through F.Free.
  EXPECT_EQ(Shown, "boom;boom;");
  const std::vector<String> Calls = {"FormInClick", "FormTwiceInClick", "ButtonInClick", "DestroyFrees", "DestroyReenters",
                                     "DestroyFreesOwned", "NodeInDeletion", "ParentInDeletion"};
  const String Compiled = ReviewFreeSiteCalls(false, Source, Calls);
  EXPECT_EQ(Compiled, ReviewFreeSiteCalls(true, Source, Calls));
  // The last semicolon of each part is added per call, so a Log that ends in one shows two. In
  // DestroyReenters, Drop(F) sets Depth to 1 and frees the form, whose event calls Drop(Kept) at
  // depth 2; the inner call logs drop2 before the outer can log drop1. The refused button gives
  // its message with no after; and a ControlCount of 1. In ParentInDeletion the parent cannot be
  // freed from its child's deletion, so the child goes and one node stays.
  EXPECT_EQ(Compiled,
            "FormInClick=clicked;gone;;FormTwiceInClick=Object of class 'TForm' was freed;;"
            "ButtonInClick=Cannot free TButton inside an event of its own or of a control it holds; free its form "
            "instead1;DestroyFrees=destroyed;kept gone;DestroyReenters=drop2;drop1;kept gone;"
            "DestroyFreesOwned=owned;button gone;NodeInDeletion=node;0;ParentInDeletion=EInvalidOperation;1;");
}

// Descendants whose lookups answer Free themselves (here: count it, then
// free as the library does): the interpreter's GetValue, or its own
// adapter's. Every Free reaches them, compiled or token-read.
int ReviewFreeSiteAnswered = 0;
// Counts the question and then lets the inherited lookup do the freeing, so the outcome stays that
// of a plain program and only the count shows whether the override was reached. A Free site that
// skipped GetValue would leave the count short.
class TReviewFreeSiteAnswering : public TKxInterpreterProgram {
 public:
  TReviewFreeSiteAnswering() : TKxInterpreterProgram(nullptr) {}
  bool GetValue(const String& Identifier, Variant& Value, TKxInterpreterArgs& Args) override {
    // Names asked without an object are not counted, so only a Free that belongs to some object
    // adds to the number.
    if (Args.Obj && Cmp(Identifier, "Free")) ++ReviewFreeSiteAnswered;
    return TKxInterpreterProgram::GetValue(Identifier, Value, Args);
  }
};
class TReviewFreeSiteAdapter : public TKxInterpreterAdapter {
 public:
  using TKxInterpreterAdapter::TKxInterpreterAdapter;
  bool GetValue(TKxInterpreterExpression* E, const String& Identifier, Variant& Value,
                TKxInterpreterArgs& Args) override {
    if (Args.Obj && Cmp(Identifier, "Free")) ++ReviewFreeSiteAnswered;
    return TKxInterpreterAdapter::GetValue(E, Identifier, Value, Args);
  }
};
class TReviewFreeSiteOwnAdapter : public TKxInterpreterProgram {
 public:
  TReviewFreeSiteOwnAdapter() : TKxInterpreterProgram(nullptr) {
    TKxInterpreterAdapter* Old = GetAdapter();
    // The program gets its new adapter before the old one is deleted, so it does not hold a
    // deleted adapter at any point in between. The old pointer must be fetched first, as
    // GetAdapter gives the new one after this line.
    SetAdapter(new TReviewFreeSiteAdapter(this));
    delete Old;
  }
};

// Runs the source once in a new program of the given class and returns the outcome, how often Free
// was asked for, and the lines heard from the statements. All three are in one string, so a single
// comparison covers them.
template <class TProgram>
String ReviewFreeSiteAnsweredRun(bool TokenRead, const String& Source) {
  TProgram P;
  if (TokenRead) KxSetTokenReading(P, true);
  std::vector<String> Lines;
  // The counter is shared by both descendant classes and grows over all runs, so this run's share
  // is the difference.
  const int Before = ReviewFreeSiteAnswered;
  String Out = ListenedOutcomeOf(P, Source, ltStatements, Lines);
  Out += " asked " + IntToStr(ReviewFreeSiteAnswered - Before);
  for (const String& L : Lines) Out += " " + L;
  return Out;
}

TEST(ReviewFreeSite, DescendantsAnsweringFreeAreAskedEachTime) {
  ReviewFreeSiteRegister();
  const String Source =
      "unit R;\nfunction main: Integer;\nvar L: TStringList; i: Integer;\nbegin\n  Result := 0;\n"
      "  for i := 1 to 4 do begin\n    L := TStringList.Create;\n    L.Add('a');\n"
      "    Result := Result + L.Count;\n    L.Free;\n  end;\nend;\nend.";
  // Every run makes a new program, so the second pass shows that programs which ran the same
  // source before, of either class, do not change how often the lookup is asked.
  for (int Pass = 1; Pass <= 2; ++Pass) {
    const String A = ReviewFreeSiteAnsweredRun<TReviewFreeSiteAnswering>(false, Source);
    EXPECT_EQ(A, ReviewFreeSiteAnsweredRun<TReviewFreeSiteAnswering>(true, Source));
    EXPECT_NE(A.find("= 4 "), String::npos) << A;
    // Four passes free four lists, hence 4. The blank after the number keeps 40 or 41 from
    // matching, and it is there because the statement lines follow the count.
    EXPECT_NE(A.find(" asked 4 "), String::npos) << A;
    const String B = ReviewFreeSiteAnsweredRun<TReviewFreeSiteOwnAdapter>(false, Source);
    EXPECT_EQ(B, ReviewFreeSiteAnsweredRun<TReviewFreeSiteOwnAdapter>(true, Source));
    EXPECT_NE(B.find(" asked 4 "), String::npos) << B;
  }
}


// The host frees the list a script holds from the statement hook, before
// each statement in turn: the script's Free (and every use) after that
// meets a freed object, at the place the token reader gives.
TStringList* ReviewFreeSiteHostList = nullptr;
Variant ReviewFreeSiteHostHeld;  // tells whether the script freed it since
// Each call makes a new list and forgets the one before, so the two variables describe the latest
// list only. The script's own L.Free is expected to have released the earlier one.
void ReviewFreeSiteHostListGet(Variant& V, TKxInterpreterArgs&) {
  ReviewFreeSiteHostList = new TStringList;
  ReviewFreeSiteHostHeld = O2V(ReviewFreeSiteHostList);
  V = ReviewFreeSiteHostHeld;
}

// Runs the source twice in one program and deletes the current list just before statement number
// At. The list can go in three ways: by the script, by the hook, or by the cleanup after the run,
// and each of the last two first asks whether it is still alive.
String ReviewFreeSiteHostFreesAt(bool TokenRead, const String& Source, int At) {
  TKxInterpreterProgram P(nullptr);
  if (TokenRead) KxSetTokenReading(P, true);
  int Seen = 0;
  P.SetOnStatement(TNotifyEvent([&](TObject*) {
    // The count goes up first, so every statement is counted even when there is no list yet. A
    // pointer that is not null proves nothing here, since the script may have freed the list;
    // without the KxObjectLive test it would be deleted twice.
    if (++Seen == At && ReviewFreeSiteHostList && KxObjectLive(ReviewFreeSiteHostHeld.Data())) {
      delete ReviewFreeSiteHostList;
      ReviewFreeSiteHostList = nullptr;
    }
  }));
  String Out;
  for (int Run = 1; Run <= 2; ++Run) {
    // Counting starts again, so the hook strikes at the same statement in the second run as in the
    // first.
    Seen = 0;
    P.SetSource(Source);
    Out += PlacedOutcomeOf(P) + "; ";
    // A list the script did not free, nor the hook, goes now.
    if (ReviewFreeSiteHostList && KxObjectLive(ReviewFreeSiteHostHeld.Data())) delete ReviewFreeSiteHostList;
    // The next run's statements come before its first new list, and the hook must find no list
    // left from this run.
    ReviewFreeSiteHostList = nullptr;
  }
  // The hook refers to Seen, which is declared after P and so is destroyed before it. Taking the
  // hook off here keeps P from holding it when Seen is gone.
  P.SetOnStatement(TNotifyEvent());
  return Out;
}

TEST(ReviewFreeSite, AListTheHostFreesUnderTheScript) {
  ReviewFreeSiteRegister();
  static const bool Registered = [] {
    GlobalKxInterpreterAdapter()->AddFunction("Test", "ReviewFreeSiteHostListGet", ReviewFreeSiteHostListGet, 0,
                                              {}, varObject());
    return true;
  }();
  (void)Registered;
  const String Source =
      "unit R;\nfunction main: Integer;\nvar L: TStringList; i: Integer;\nbegin\n  Result := 0;\n"
      "  for i := 1 to 2 do begin\n    L := ReviewFreeSiteHostListGet;\n    L.Add('a');\n"
      "    Result := Result + L.Count;\n    L.Free;\n  end;\nend;\nend.";
  // Moving the strike through the statements puts it before Add, Count and Free in turn. Where no
  // list is alive at that statement, or the run ends sooner, nothing is deleted and the two ways
  // are compared on the undisturbed script.
  for (int At = 1; At <= 14; ++At) {
    const String Compiled = ReviewFreeSiteHostFreesAt(false, Source, At);
    EXPECT_EQ(Compiled, ReviewFreeSiteHostFreesAt(true, Source, At)) << "freed before statement " << At;
  }
}


// A form whose component is named Free: the form interpreter answers
// o.Free of the form with that component (its names come before the
// adapters), in a method and in a plain routine of the form's unit, and
// the form stays.
const char* const ReviewFreeSiteFormPas = R"(unit RfsForm;
interface
uses SysUtils, Classes, Forms, StdCtrls;
type
  TRfsForm = class(TForm)
    Free: TEdit;
  private
    FLog: string;
  public
    function InMethod: string;
    function ViaRoutine: string;
  end;
function RfsDrop(O: TObject): string;
implementation
function RfsDrop(O: TObject): string;
var X: TObject;
begin
  X := O.Free;
  Result := X.ClassName + ';';
end;
function TRfsForm.InMethod: string;
var X: TObject; I: Integer;
begin
  Result := '';
  for I := 1 to 2 do begin
    X := Self.Free;
    Result := Result + X.ClassName + ';';
  end;
end;
function TRfsForm.ViaRoutine: string;
begin
  Result := RfsDrop(Self) + RfsDrop(Self) + IntToStr(ComponentCount);
end;
end.
)";

TEST(ReviewFreeSite, AFormsComponentNamedFreeAnswersFree) {
  const String Dfm =
      "object RfsForm: TRfsForm\n  Left = 10\n  Top = 10\n  Width = 200\n  Height = 100\n"
      "  object Free: TEdit\n    Left = 8\n    Top = 8\n    Width = 100\n    Height = 21\n  end\nend\n";
  // The object names in the form text have to match the class and the field in the unit: RfsForm
  // is a TRfsForm, and its one child Free is the TEdit that o.Free should give.
  static const TFormUnitFolder Made("rfsform", "RfsForm", ReviewFreeSiteFormPas, Dfm);
  for (const char* Method : {"InMethod", "ViaRoutine"}) {
    // New interpreters for each method, so what InMethod leaves behind cannot help or hurt
    // ViaRoutine.
    TEditFormCompiledFm Compiled;
    TEditFormReadFm Read;
    const String Got = FormMethodOutcome(Compiled, Made.Unit, "RfsForm", Method);
    EXPECT_EQ(Got, FormMethodOutcome(Read, Made.Unit, "RfsForm", Method)) << Method;
    // Both methods ask for Free twice, which gives TEdit; two times; had the first Free destroyed
    // the form, the second could not answer. ViaRoutine adds the ComponentCount after that, and
    // this number is checked only by the comparison of the two ways.
    EXPECT_EQ(Got.find("= TEdit;TEdit;"), 0u) << Method << ": " << Got;
  }
}


// A host name the program's name event answers with a new list each time
// it is read: its Free, straight or through a local, reads it when the
// token reader reads it, and frees each list once.
String ReviewFreeSiteNamedRun(bool TokenRead, const String& Source) {
  // Declared before the counters and the log that the handler refers to, so it is destroyed after
  // them; the handler is therefore taken off before the function returns.
  TKxInterpreterProgram P(nullptr);
  if (TokenRead) KxSetTokenReading(P, true);
  auto& E = static_cast<TKxInterpreterExpression&>(P);
  String Log;
  int Made = 0, Gone = 0;
  // Counts in its destructor, so Gone tells how many lists were really destroyed, whichever way
  // the script reached them.
  struct TCounted : TStringList {
    int* G;
    explicit TCounted(int* AG) : G(AG) {}
    ~TCounted() override { ++*G; }
  };
  P.SetOnGetValue(TKxInterpreterGetValue(
      [&](TObject*, const String& Name, Variant& V, TKxInterpreterArgs& Args, bool& Done) {
        // Every name asked is logged before the handler decides whether to answer, so an extra,
        // missing or misplaced question makes the two ways differ even when the values agree.
        Log += " get " + Name + "/" + IntToStr(Args.Count) + "@" + IntToStr(E.PosBeg());
        // Returning with Done untouched leaves any other name to the usual lookup.
        if (!SameText(Name, "RfsHostObj")) return;
        ++Made;
        V = O2V(new TCounted(&Gone));
        Done = true;
      }));
  String Out;
  for (int Run = 1; Run <= 2; ++Run) {
    P.SetSource(Source);
    Out += PlacedOutcomeOf(P) + ";";
  }
  P.SetOnGetValue(TKxInterpreterGetValue());
  return Out + Log + " made " + IntToStr(Made) + " gone " + IntToStr(Gone);
}

TEST(ReviewFreeSite, AHostNameAnsweredByTheNameEventIsFreedOnce) {
  ReviewFreeSiteRegister();
  const String Source =
      "unit R;\nfunction main: Integer;\nvar X: TObject; i: Integer;\nbegin\n  Result := 0;\n"
      "  for i := 1 to 3 do begin\n    RfsHostObj.Free;\n    X := RfsHostObj;\n    X.Free;\n"
      "    Result := Result + 1;\n  end;\nend;\nend.";
  const String Compiled = ReviewFreeSiteNamedRun(false, Source);
  EXPECT_EQ(Compiled, ReviewFreeSiteNamedRun(true, Source));
  // Two runs of three passes read the name twice each, once for the direct Free and once for the
  // assignment to X: 2 * 3 * 2 = 12. More made than gone would mean a list that was not freed, or
  // a name read once too often.
  EXPECT_NE(Compiled.find("made 12 gone 12"), String::npos) << Compiled;
}


// Two programs run the same source in turn, one of them with an entry
// named Free in its own adapter: each frees its own way, whatever the
// other's run left at the call site.
TKxInterpreterProgram* ReviewFreeSiteEntryOwner = nullptr;
// Both programs call this from the same source, but only the one set as ReviewFreeSiteEntryOwner
// gets the entry; in the other the call does nothing and returns Null.
void ReviewFreeSiteAddOwnFreeThere(Variant& V, TKxInterpreterArgs& Args) {
  if (ReviewFreeSiteRunning == ReviewFreeSiteEntryOwner) ReviewFreeSiteAddOwnFree(V, Args);
  V = Null();
}

TEST(ReviewFreeSite, TwoProgramsOfOneSourceFreeTheirOwnWay) {
  ReviewFreeSiteRegister();
  static const bool Registered = [] {
    GlobalKxInterpreterAdapter()->AddFunction("Test", "ReviewFreeSiteAddOwnFreeThere", ReviewFreeSiteAddOwnFreeThere,
                                              0, {}, 0);
    return true;
  }();
  (void)Registered;
  const String Source =
      "unit R;\nfunction main: Integer;\nvar L: TStringList; i, a: Integer;\nbegin\n"
      "  ReviewFreeSiteAddOwnFreeThere;\n  a := ReviewFreeSiteOwnAskedCount;\n"
      "  for i := 1 to 3 do begin\n    L := TStringList.Create;\n    L.Free;\n  end;\n"
      "  Result := ReviewFreeSiteOwnAskedCount - a;\nend;\nend.";
  for (bool TokenRead : {false, true}) {
    TKxInterpreterProgram With(nullptr), Without(nullptr);
    if (TokenRead) KxSetTokenReading(With, true), KxSetTokenReading(Without, true);
    ReviewFreeSiteEntryOwner = &With;
    String Got;
    // The programs alternate, so each run after the first follows one that freed the other way.
    for (int Turn = 0; Turn < 3; ++Turn)
      for (TKxInterpreterProgram* P : {&With, &Without}) {
        std::vector<String> Lines;
        // Three characters are enough, the equals sign, a blank and one digit. The program with
        // the entry counts all 3 of its frees, as it registers before the loop, and the other
        // counts 0.
        Got += ReviewFreeSiteRun(*P, Source, ltNothing, Lines).substr(0, 3) + ";";
      }
    ReviewFreeSiteEntryOwner = nullptr;
    EXPECT_EQ(Got, "= 3;= 0;= 3;= 0;= 3;= 0;") << "token-read " << TokenRead;
  }
}

// A script freeing the component that owns the interpreter running it
// (given by a host name) is refused: the interpreter would go under the
// running script. Freeing another component still frees it.
TComponent* ReviewFreeSiteOwner = nullptr;
void ReviewFreeSiteOwnerOf(Variant& V, TKxInterpreterArgs&) { V = O2V(ReviewFreeSiteOwner); }

TEST(ReviewFreeSite, TheOwnerOfTheRunningInterpreterIsNotFreed) {
  ReviewFreeSiteRegister();
  static const bool Registered = [] {
    GlobalKxInterpreterAdapter()->AddFunction("Test", "RfsOwner", ReviewFreeSiteOwnerOf, 0, {}, varObject());
    return true;
  }();
  (void)Registered;
  const String Source =
      "unit R;\nfunction main: String;\nvar C: TComponent;\nbegin\n"
      "  try RfsOwner.Free; Result := 'freed'; except on E: Exception do Result := E.Message; end;\n"
      "  C := TComponent.Create(nil);\n  C.Free;\n  Result := Result + ';other freed';\nend;\nend.";
  for (bool TokenRead : {false, true}) {
    auto* Owner = new TComponent(nullptr);
    // The program belongs to Owner, which makes Owner the component the script must not free. It
    // is also why there is no delete for P: deleting Owner at the end of the pass takes P with it,
    // so P may not be used after that.
    auto* P = new TKxInterpreterProgram(Owner);
    if (TokenRead) KxSetTokenReading(*P, true);
    ReviewFreeSiteOwner = Owner;
    std::vector<String> Lines;
    const String Got = ReviewFreeSiteRun(*P, Source, ltNothing, Lines);
    ReviewFreeSiteOwner = nullptr;
    // The expected text is exactly 80 characters and stops inside the word freed. That it gets
    // past the message to other fr shows that the script went on after the refusal and that
    // freeing the second component raised nothing.
    EXPECT_EQ(Got.substr(0, 80), "= Cannot free TComponent while a script of an interpreter it holds runs;other fr")
        << "token-read " << TokenRead << ": " << Got;
    delete Owner;
  }
}

}  // namespace
}  // namespace kxtest
