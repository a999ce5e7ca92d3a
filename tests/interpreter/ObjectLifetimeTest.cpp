// Objects a script holds that go away under it: the host frees them, or the
// script frees a form from inside an event of the form's own control. The
// script's later use of such an object is a script error; nothing reads the
// memory the object had.
#include <gtest/gtest.h>

#include "AdapterKit.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace {
using namespace kx;
using namespace kxtest;

// What the host hands a script, and how the host frees it.
struct TVictim {
  const char* Name;
  // Makes the object the script gets; Free frees it (maybe through its owner).
  std::function<TObject*(std::function<void()>& Free)> Make;
  // A member read that works on a live object of this kind.
  const char* Use;
};

// Where the script keeps the object between its calls.
struct TShape {
  const char* Name;
  const char* Decl;   // unit-level declarations
  const char* Keep;   // stores Got (the host's object) so that Again can reach it
  const char* Again;  // body of function Again: Integer, reaching it as X
};

const TVictim Victims[] = {
    {"Button",
     [](std::function<void()>& Free) -> TObject* {
       auto* B = new TButton(nullptr);
       B->SetCaption("Go");
       Free = [B] { delete B; };
       return B;
     },
     "Length(X.Caption)"},
    {"FontOfFreedControl",
     [](std::function<void()>& Free) -> TObject* {
       auto* B = new TButton(nullptr);
       Free = [B] { delete B; };
       return B->Font();
     },
     "X.Size"},
    {"StringList",
     [](std::function<void()>& Free) -> TObject* {
       auto* L = new TStringList;
       L->Add("a");
       Free = [L] { delete L; };
       return L;
     },
     "X.Count"},
};

const TShape Shapes[] = {
    {"Global", "var G: TObject;", "G := Got;", "var X: TObject; begin X := G; Result := @USE@; end"},
    {"GlobalDirect", "var X: TObject;", "X := Got;", "begin Result := @USE@; end"},
    {"RecordField", "type TR = record A: Integer; O: TObject; end; var R: TR;", "R.O := Got;",
     "var X: TObject; begin X := R.O; Result := @USE@; end"},
    {"ArrayElement", "var A: array[0..2] of TObject;", "A[1] := Got;",
     "var X: TObject; begin X := A[1]; Result := @USE@; end"},
    {"DynamicArrayElement", "var D: array of TObject;", "SetLength(D, 2); D[1] := Got;",
     "var X: TObject; begin X := D[1]; Result := @USE@; end"},
    {"VariantArrayElement", "var VA: Variant;", "VA := VarArrayCreate([0, 1], varVariant); VA[1] := Got;",
     "var X: TObject; begin X := VA[1]; Result := @USE@; end"},
    {"FunctionResult", "var G: TObject; function Back: TObject; begin Result := G; end;", "G := Got;",
     "var X: TObject; begin X := Back; Result := @USE@; end"},
    {"VarParameter", "var G: TObject; procedure Fetch(var O: TObject); begin O := G; end;", "G := Got;",
     "var X: TObject; begin Fetch(X); Result := @USE@; end"},
};

String Replace(String S, const String& What, const String& With) {
  for (size_t At = S.find(What); At != String::npos; At = S.find(What, At + With.size()))
    S.replace(At, What.size(), With);
  return S;
}

TEST(ScriptObjectLifetime, ObjectsTheHostFreesAreScriptErrorsAfterwards) {
  for (const TVictim& Vi : Victims) {
    for (const TShape& Sh : Shapes) {
      SCOPED_TRACE(String(Vi.Name) + " in " + Sh.Name);
      std::function<void()> Free;
      TObject* O = Vi.Make(Free);
      TUnitsScript P;
      P.SetOnGetValue([&](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
        if (SameText(Id, "Got")) V = O2V(O), Done = true;
      });
      P.SetSource(Replace(String("unit Keeper;\n") + Sh.Decl +
                              "\nprocedure Keep; begin " + Sh.Keep +
                              " end;\nfunction Again: Integer;\n" + Sh.Again + ";\nend.",
                          "@USE@", Vi.Use));
      P.Compile();
      P.CallFunction("Keep", nullptr, {});
      EXPECT_NO_THROW(P.CallFunction("Again", nullptr, {}));
      Free();
      try {
        P.CallFunction("Again", nullptr, {});
        ADD_FAILURE() << "a freed object was used without an error";
      } catch (const EKxInterpreterError& E) {
        EXPECT_NE(E.Message().find("freed"), String::npos) << E.Message();
      }
    }
  }
}

// A local holding an object that a host routine frees while the routine runs.
TEST(ScriptObjectLifetime, LocalFreedByTheHostMidRoutine) {
  auto* L = new TStringList;
  TUnitsScript P;
  P.SetOnGetValue([&](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
    if (SameText(Id, "Got")) V = O2V(L), Done = true;
    if (SameText(Id, "Drop")) delete L, V = Null(), Done = true;
  });
  P.SetSource(R"(
    unit Keeper;
    function Run: Integer;
    var S: TStringList;
    begin
      S := Got;
      S.Add('x');
      Drop;
      Result := S.IndexOf('x');
    end;
    end.)");
  P.Compile();
  EXPECT_THROW(P.CallFunction("Run", nullptr, {}), EKxInterpreterError);
}

// The Sender of an event, kept by the handler and used after the host freed it.
TEST(ScriptObjectLifetime, KeptSenderOfAnEvent) {
  auto* B = new TButton(nullptr);
  TUnitsScript P;
  P.SetOnGetValue([&](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
    if (SameText(Id, "Btn")) V = O2V(B), Done = true;
  });
  P.SetSource(R"(
    unit Keeper;
    var Last: TObject;
    procedure Clicked(Sender: TObject); begin Last := Sender; end;
    procedure Bind; begin Btn.OnClick := Clicked; end;
    function Again: String; begin Result := TButton(Last).Caption; end;
    end.)");
  P.Compile();
  P.CallFunction("Bind", nullptr, {});
  B->SetCaption("One");
  B->Click();
  EXPECT_EQ(P.CallFunction("Again", nullptr, {}).AsString(), "One");
  delete B;
  EXPECT_THROW(P.CallFunction("Again", nullptr, {}), EKxInterpreterError);
}

// Comparisons do not read the object: a freed one is still not nil (the
// script never set it to nil) and equals only itself.
TEST(ScriptObjectLifetime, FreedObjectsCompareWithoutBeingRead) {
  auto* L = new TStringList;
  TUnitsScript P;
  P.SetOnGetValue([&](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
    if (SameText(Id, "Got")) V = O2V(L), Done = true;
  });
  P.SetSource(R"(
    unit Keeper;
    var A, B: TObject;
    procedure Keep; begin A := Got; B := A; end;
    function Check: String;
    begin
      Result := '';
      if A = B then Result := Result + '=';
      if A <> nil then Result := Result + 'n';
    end;
    end.)");
  P.Compile();
  P.CallFunction("Keep", nullptr, {});
  delete L;
  EXPECT_EQ(P.CallFunction("Check", nullptr, {}).AsString(), "=n");
}

// The allocator may place a new object where a freed one was: a value still
// naming the freed object equals neither the new object nor nil, only itself.
// (The host forgetting an object that stays puts a live object at the very
// address of the dead values, as such reuse would.)
TEST(ScriptObjectLifetime, AFreedObjectNeverEqualsTheNextObjectAtItsAddress) {
  TStringList L;
  TUnitsScript P;
  P.SetOnGetValue([&](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
    if (SameText(Id, "Got")) V = O2V(&L), Done = true;
  });
  P.SetSource(R"(
    unit Reused;
    var A, B: TObject;
    procedure Keep; begin A := Got; B := A; end;
    function Check: String;
    var C: TObject;
    begin
      C := Got;
      Result := '';
      if A = C then Result := Result + 'A=C ';
      if C = A then Result := Result + 'C=A ';
      if A <> C then Result := Result + 'A<>C ';
      if A = B then Result := Result + 'A=B ';
      if A <> nil then Result := Result + 'n ';
      if C = Got then Result := Result + 'C=Got';
    end;
    end.)");
  P.Compile();
  P.CallFunction("Keep", nullptr, {});
  EXPECT_EQ(P.CallFunction("Check", nullptr, {}).AsString(), "A=C C=A A=B n C=Got");
  KxForgetObject(&L);
  EXPECT_EQ(P.CallFunction("Check", nullptr, {}).AsString(), "A<>C A=B n C=Got");
}

// A script that frees the form inside the OnClick of the form's own button:
// the click finishes, the form goes when the messages are handled, and the
// script sees it freed at once.
TEST(ScriptObjectLifetime, FormFreedInItsOwnButtonsClick) {
  TForm* F = CreateNewForm<TForm>(nullptr);
  auto* B = new TButton(F);
  B->SetParent(F);
  bool Gone = false;
  struct TSpy : TComponent {
    bool* Flag;
    TSpy(bool* G) : TComponent(nullptr), Flag(G) {}
    void Notification(TComponent* C, TOperation Op) override {
      TComponent::Notification(C, Op);
      if (Op == opRemove) *Flag = true;
    }
  } Spy(&Gone);
  F->FreeNotification(&Spy);
  TUnitsScript P;
  P.SetOnGetValue([&](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
    if (SameText(Id, "Host")) V = O2V(F), Done = true;
    if (SameText(Id, "Btn")) V = O2V(B), Done = true;
  });
  P.SetSource(R"(
    unit Keeper;
    var Form, Copy: TObject; Log: String;
    procedure Clicked(Sender: TObject);
    begin
      Form.Free;
      Log := Log + 'freed;';
      try
        Log := Log + TForm(Copy).Caption;
      except
        Log := Log + 'error';
      end;
    end;
    procedure Bind; begin Form := Host; Copy := Host; Btn.OnClick := Clicked; end;
    function GetLog: String; begin Result := Log; end;
    end.)");
  P.Compile();
  P.CallFunction("Bind", nullptr, {});
  B->SetBounds(10, 10, 75, 25);
  F->Show();
  SimulateClick(B->ClientToScreen(TPoint(5, 5)));
  Application->ProcessMessages();  // the click, then the release
  EXPECT_EQ(P.CallFunction("GetLog", nullptr, {}).AsString(), "freed;error");
  EXPECT_TRUE(Gone);
  if (!Gone) delete F;
}

// Objects a script makes and frees give their slots back, so the table stays
// as large as the most objects alive at once; a value of a freed object
// stays dead while its slot serves new objects.
TEST(ScriptObjectLifetime, TableStaysBoundedAndStaleValuesStayDead) {
  TUnitsScript P;
  P.SetSource(R"(
    unit Churn;
    var Kept: TStringList;
    procedure Run(N: Integer);
    var I: Integer; L: TStringList;
    begin
      for I := 1 to N do begin L := TStringList.Create; L.Add('x'); L.Free; end;
    end;
    procedure Keep; begin Kept := TStringList.Create; Kept.Add('k'); end;
    procedure Drop; var L: TStringList; begin L := Kept; L.Free; end;
    function UseKept: Integer; begin Result := Kept.Count; end;
    end.)");
  P.Compile();
  P.CallFunction("Run", nullptr, {Variant(Integer(10))});
  const size_t Before = KxObjectTableSlots();
  P.CallFunction("Run", nullptr, {Variant(Integer(5000))});
  EXPECT_LE(KxObjectTableSlots(), Before + 2);
  P.CallFunction("Keep", nullptr, {});
  EXPECT_EQ(P.CallFunction("UseKept", nullptr, {}).AsInteger(), 1);
  P.CallFunction("Drop", nullptr, {});
  P.CallFunction("Run", nullptr, {Variant(Integer(100))});
  EXPECT_THROW(P.CallFunction("UseKept", nullptr, {}), EKxInterpreterError);
}

// A control freed inside its own event would pull the framework's code out
// from under it: that is refused with an error, and the control stays.
TEST(ScriptObjectLifetime, ControlFreedInItsOwnEventIsRefused) {
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto* B = new TButton(F.get());
  B->SetParent(F.get());
  TUnitsScript P;
  P.SetOnGetValue([&](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
    if (SameText(Id, "Btn")) V = O2V(B), Done = true;
  });
  P.SetSource(R"(
    unit Keeper;
    procedure Clicked(Sender: TObject); begin Sender.Free; end;
    procedure Bind; begin Btn.OnClick := Clicked; end;
    end.)");
  P.Compile();
  P.CallFunction("Bind", nullptr, {});
  try {
    B->Click();
    ADD_FAILURE() << "the control was freed inside its own click";
  } catch (const Exception& E) {
    EXPECT_NE(E.Message().find("Cannot free TButton"), String::npos) << E.Message();
  }
  EXPECT_EQ(F->ControlCount(), 1);
}


// A slot whose generations are used up is retired: values of its last object
// die with it, and the slot never names another object.
TEST(ScriptObjectLifetime, SlotWithItsLastGenerationRetiresDead) {
  auto SlotOf = [](const Variant& V) { return uint32_t(V.Data().Reserved2) | uint32_t(V.Data().Reserved3) << 16; };
  auto* First = new TObject;
  const uint32_t Slot = SlotOf(O2V(First));
  delete First;
  // Objects that get other free slots are kept, so the freed slot comes back
  // each time until its generations run out.
  std::vector<std::unique_ptr<TObject>> Held;
  Variant Last;
  while (Last.Data().VType != varObject()) {
    auto O = std::make_unique<TObject>();
    Variant V = O2V(O.get());
    if (SlotOf(V) != Slot) Held.push_back(std::move(O));
    else if (V.Data().Reserved1 == 0xFFFF) Last = V;
  }
  EXPECT_FALSE(KxObjectLive(Last.Data()));
  EXPECT_THROW(V2O(Last), EKxInterpreterError);
  TObject Next;
  EXPECT_NE(SlotOf(O2V(&Next)), Slot);
}

// The freed-object error names the class of the object the value named,
// also once its slot went to an object of another class, and never names
// that other object, whatever slots earlier tests left free.
TEST(ScriptObjectLifetime, FreedObjectErrorNeverNamesTheNextObjectInItsSlot) {
  auto SlotOf = [](const Variant& V) { return uint32_t(V.Data().Reserved2) | uint32_t(V.Data().Reserved3) << 16; };
  auto MessageOf = [](const Variant& V) {
    try {
      V2O(V);
    } catch (const EKxInterpreterError& E) {
      return E.Message();
    }
    return String("no error");
  };
  auto* Gone = new TStringList;
  const Variant Held = O2V(Gone);
  delete Gone;
  EXPECT_NE(MessageOf(Held).find("Object of class 'TStringList' was freed"), String::npos) << MessageOf(Held);
  // Components take free slots until one takes the list's.
  std::vector<std::unique_ptr<TComponent>> Others;
  do Others.push_back(std::make_unique<TComponent>(nullptr));
  while (SlotOf(O2V(Others.back().get())) != SlotOf(Held));
  EXPECT_NE(MessageOf(Held).find("Object of class 'TStringList' was freed"), String::npos) << MessageOf(Held);
  // The slot's next object gone as well: the list's value names neither class.
  Others.pop_back();
  const String After = MessageOf(Held);
  EXPECT_NE(After.find("was freed"), String::npos) << After;
  EXPECT_EQ(After.find("TComponent"), String::npos) << After;
}

// A form whose OnDestroy handler frees the form again, or reads its controls:
// the form is destroyed once, and the handler sees the controls whole.
TEST(ScriptObjectLifetime, FormDestroyHandlerFreesOrReadsTheForm) {
  for (const char* Body : {"TForm(Sender).Free;", "Log := Log + Btn.Caption + TForm(Sender).Caption;"}) {
    SCOPED_TRACE(Body);
    TForm* F = CreateNewForm<TForm>(nullptr);
    F->SetCaption("F");
    auto* B = new TButton(F);
    B->SetParent(F);
    B->SetCaption("B");
    TUnitsScript P;
    P.SetOnGetValue([&](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
      if (SameText(Id, "Host")) V = O2V(F), Done = true;
      if (SameText(Id, "Btn")) V = O2V(B), Done = true;
    });
    P.SetSource(String(R"(
      unit Keeper;
      var Log: String;
      procedure Destroyed(Sender: TObject); begin )") + Body + R"( end;
      procedure Bind; begin Host.OnDestroy := Destroyed; end;
      function GetLog: String; begin Result := Log; end;
      end.)");
    P.Compile();
    P.CallFunction("Bind", nullptr, {});
    F->Show();
    try {
      delete F;
    } catch (const Exception&) {
    }
    Application->ProcessMessages();
    if (String(Body).find("Log") != String::npos) {
      EXPECT_EQ(P.CallFunction("GetLog", nullptr, {}).AsString(), "BF");
    }
  }
}


}  // namespace
