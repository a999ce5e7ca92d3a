// Objects a script reaches through numbers and addresses: an object turned
// into an integer (a Tag, a counter) and cast back, and objects read out of
// the host's untyped storage (list items, the objects of a string list,
// node data). Only what names a live object the script was given becomes an
// object; a freed one is the freed-object error, anything else a cast error,
// and nothing is read from an address that names no object.
#include <gtest/gtest.h>

#include "AdapterKit.h"
#include "KxInterpreter_Contnrs.h"
#include "vcl/ComCtrls.h"
#include "vcl/StdCtrls.h"

namespace {
using namespace kx;
using namespace kxtest;

// Every unit's bindings and the container classes'.
class TRefsScript : public TKxInterpreterProgram {
 public:
  TRefsScript() : TKxInterpreterProgram(nullptr) {
    static TKxInterpreterAdapter* A = [] {
      auto* R = new TKxInterpreterAdapter(nullptr);
      RegisterKxInterpreterAdapters(R);
      KxInterpreter_Contnrs::RegisterKxInterpreterAdapter(R);
      return R;
    }();
    FSharedAdapter = A;
  }
};
String RefOutcome(const String& Source) {
  TRefsScript P;
  return OutcomeOf(P, Source);
}

String Replace(String S, const String& What, const String& With) {
  for (size_t At = S.find(What); At != String::npos; At = S.find(What, At + With.size()))
    S.replace(At, What.size(), With);
  return S;
}

// Where a script keeps an object as a number or an address, and how it
// reaches it again (as X, a TButton).
struct TPlace {
  const char* Name;
  const char* Decl;   // unit-level declarations
  const char* Keep;   // stores B
  const char* Reach;  // sets X from what Keep stored
  // Once the object is freed: error 112 (the place kept the object's
  // token or slot), or a cast error (the place kept a bare address).
  bool FreedError;
};

const TPlace Places[] = {
    {"IntegerVariable", "var N: Integer;", "N := Integer(B);", "X := TButton(N);", true},
    {"LongIntThroughTObject", "var N: LongInt;", "N := LongInt(B);", "X := TButton(TObject(N));", true},
    {"Int64Variable", "var N: Int64;", "N := Integer(B);", "X := TButton(N);", true},
    {"TagOfAComponent", "var C: TComponent;", "C := TComponent.Create(nil); C.Tag := Integer(B);",
     "X := TButton(C.Tag);", true},
    {"ListItem", "var L: TList;", "L := TList.Create; L.Add(B);", "X := TButton(L[0]);", false},
    {"ListItemReadEarly", "var L: TList; P: Variant;", "L := TList.Create; L.Add(B); P := L.Items[0];",
     "X := TButton(P);", true},
    {"StringListObject", "var S: TStringList;", "S := TStringList.Create; S.AddObject('b', B);",
     "X := TButton(S.Objects[0]);", false},
    {"ObjectListItem", "var O: TObjectList;", "O := TObjectList.CreateOwns(False); O.Add(B);",
     "X := TButton(O.Items(0));", false},
    {"TypedVariableFromList", "var L: TList; O: TObject;", "L := TList.Create; L.Add(B);",
     "O := L[0]; X := TButton(O);", false},
    {"RecordFieldFromList", "type TR = record O: TObject; end; var L: TList; R: TR;",
     "L := TList.Create; L.Add(B); R.O := L[0];", "X := TButton(R.O);", true},
};

// The host hands a button to the script, which keeps it in each place: it
// comes back whole while it lives; once the host or the script frees it,
// reaching it is an error (freed, or no object there) and nothing reads it.
TEST(ScriptObjectRefs, ObjectsKeptAsNumbersOrInListsComeBackOnlyWhileTheyLive) {
  for (bool ScriptFrees : {false, true}) {
    for (const TPlace& Pl : Places) {
      SCOPED_TRACE(String(Pl.Name) + (ScriptFrees ? ", freed by the script" : ", freed by the host"));
      auto* Btn = new TButton(nullptr);
      Btn->SetCaption("Go");
      TRefsScript P;
      P.SetOnGetValue([&](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
        if (SameText(Id, "Got")) V = O2V(Btn), Done = true;
      });
      const String Source = String("unit Keeper;\n") + Pl.Decl + R"(
        var Held: TButton;
        procedure Keep; var B: TButton; begin B := Got; Held := B; @KEEP@ end;
        function Again: String; var X: TButton; begin @REACH@ Result := X.Caption; end;
        procedure Drop; begin Held.Free; end;
        end.)";
      P.SetSource(Replace(Replace(Source, "@KEEP@", Pl.Keep), "@REACH@", Pl.Reach));
      P.Compile();
      P.CallFunction("Keep", nullptr, {});
      EXPECT_EQ(VarToStr(P.CallFunction("Again", nullptr, {})), "Go");
      if (ScriptFrees)
        P.CallFunction("Drop", nullptr, {});
      else
        delete Btn;
      // Other objects scripts see may take the freed one's address and slot meanwhile.
      for (int I = 0; I < 20; ++I) {
        auto* Other = new TButton(nullptr);
        (void)O2V(Other);
        delete Other;
      }
      try {
        P.CallFunction("Again", nullptr, {});
        ADD_FAILURE() << "a freed object was reached";
      } catch (const EKxInterpreterError& E) {
        EXPECT_TRUE(Pl.FreedError) << E.Message();
        EXPECT_EQ(E.ErrCode, 112) << E.Message();
      } catch (const EInvalidCast& E) {
        EXPECT_FALSE(Pl.FreedError) << E.Message();
        EXPECT_NE(E.Message().find("names no object"), String::npos) << E.Message();
      }
    }
  }
}

// Numbers and addresses that never named an object the script was given
// are refused as objects without being read; nil stays nil.
TEST(ScriptObjectRefs, NumbersAndAddressesOfNoObjectAreRefused) {
  const char* Refused[] = {
      "Result := TObject(12345).ClassName",
      "Result := TButton(1073741824 + 77).Caption",
      "var I: Int64; begin I := 9000000000; Result := TObject(I).ClassName; end",
      "var L: TList; begin L := TList.Create; L.Add(AllocMem(16)); Result := TObject(L[0]).ClassName; end",
      "var S: TStringList; begin S := TStringList.Create; S.AddObject('x', TObject(777)); end",
      "var O: TObject; L: TList; begin L := TList.Create; L.Add(AllocMem(16)); O := L[0]; end",
      "var O: TObject; begin O := TButton; Result := O.ClassName; end",
  };
  for (const char* Body : Refused) {
    String Src = String(Body).rfind("var ", 0) == 0 ? String(Body) : "begin " + String(Body) + "; end";
    EXPECT_NE(RefOutcome(Src).find("EInvalidCast"), String::npos) << Body << ": " << RefOutcome(Src);
  }
  EXPECT_EQ(RefOutcome("var I: Integer; begin I := 0; Result := TObject(I) = nil; end"), "True");
  EXPECT_EQ(RefOutcome("var L: TList; begin L := TList.Create; L.Add(nil); Result := TObject(L[0]) = nil; end"),
            "True");
  // One object has one number, and distinct objects distinct numbers.
  EXPECT_EQ(RefOutcome("var A, B: TObject; begin A := TComponent.Create(nil); B := TComponent.Create(nil); "
                          "Result := (Integer(A) = Integer(A)) and (Integer(A) <> Integer(B)); end"),
            "True");
  // Every way of turning an object into an integer gives that number, never its address.
  EXPECT_EQ(RefOutcome("var A: TObject; N: Integer; begin A := TComponent.Create(nil); N := Integer(A); "
                    "Result := (Ord(A) = N) and (IntToStr(A) = IntToStr(N)) and "
                    "(VarAsType(A, varInt64) = N) and (TObject(VarAsType(A, varInteger)) = A) and "
                    "(VarAsType(A, varDouble) = N) and (VarAsType(A, varCurrency) = N); end"),
            "True");
  // A class or an address has no such number: as a floating-point value it is refused.
  for (const char* Body : {"Result := VarAsType(TButton, varDouble)",
                           "Result := VarAsType(AllocMem(16), varDouble)"}) {
    const String Src = "begin " + String(Body) + "; end";
    EXPECT_NE(RefOutcome(Src).find("Type mismatch"), String::npos) << Body << ": " << RefOutcome(Src);
  }
}

// Scripts read memory only in the blocks AllocMem gave them, and only
// within their size; objects, lists' storage and type information are not
// blocks to read.
TEST(ScriptObjectRefs, CompareMemReadsOnlyBlocksFromAllocMem) {
  const char* Refused[] = {
      "CompareMem(AllocMem(1), AllocMem(1), 100000)",
      "CompareMem(AllocMem(16), AllocMem(8), 16)",
      "CompareMem(TComponent.Create(nil), TComponent.Create(nil), 8)",
      "CompareMem(L.List, L.List, 1000000)",
      "CompareMem(L.ClassInfo, AllocMem(8), 8)",
  };
  for (const char* Call : Refused) {
    String Out = RefOutcome(String("var L: TList; begin L := TList.Create; L.Add(nil); Result := ") + Call + "; end");
    EXPECT_NE(Out.find("EInvalidOperation"), String::npos) << Call << ": " << Out;
  }
  EXPECT_EQ(RefOutcome("var P: Pointer; begin P := AllocMem(8); Result := CompareMem(P, AllocMem(8), 8); end"), "True");
  EXPECT_EQ(RefOutcome("begin Result := CompareMem(nil, AllocMem(4), 4); end"), "False");
  EXPECT_EQ(RefOutcome("begin Result := CompareMem(TComponent.Create(nil), nil, 0); end"), "True");
}

// An object the host placed in a list is reachable once the host has handed
// it to scripts, and refused before: its address cannot be vouched for.
TEST(ScriptObjectRefs, HostObjectsInListsNeedToBeGivenToScripts) {
  TStringList Items;
  TButton Btn(nullptr);
  Btn.SetCaption("Host");
  Items.AddObject("b", &Btn);
  TRefsScript P;
  P.SetOnGetValue([&](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
    if (SameText(Id, "Items")) V = O2V(&Items), Done = true;
  });
  P.SetSource("unit U; function Cap: String; begin Result := TButton(Items.Objects[0]).Caption; end; end.");
  P.Compile();
  try {
    P.CallFunction("Cap", nullptr, {});
    ADD_FAILURE() << "an object never given to scripts was reached";
  } catch (const EInvalidCast& E) {
    // The host is told what to do.
    EXPECT_NE(E.Message().find("given to scripts with O2V"), String::npos) << E.Message();
  }
  (void)O2V(&Btn);
  EXPECT_EQ(VarToStr(P.CallFunction("Cap", nullptr, {})), "Host");
}

// Nodes and items a script sees give their slots back when they are
// deleted: the table stays as large as what lives at once, and a value of a
// deleted node stays dead after its slot serves another node.
TEST(ScriptObjectRefs, DeletedNodesAndItemsGiveTheirSlotsBack) {
  TTreeView Tree(nullptr);
  TListView List(nullptr);
  TRefsScript P;
  P.SetSource(R"(
    unit Churn;
    var Old, Last: TTreeNode; T: TTreeView; L: TListView;
    procedure Take(AT: TTreeView; AL: TListView); begin T := AT; L := AL; end;
    procedure Run(N: Integer);
    var I: Integer; X: TTreeNode; Y: TListItem;
    begin
      for I := 1 to N do begin
        X := T.Items.AddChild(nil, 'x'); X.Text := 'y'; X.Delete;
        Y := L.Items.Add; Y.Caption := 'y'; Y.Delete;
      end;
    end;
    function MakeOld: TTreeNode; begin Old := T.Items.AddChild(nil, 'old'); Result := Old; end;
    procedure DropOld; begin Old.Delete; end;
    function UseOld: String; begin Result := Old.Text; end;
    function AddOne: TTreeNode; begin Last := T.Items.AddChild(nil, 'new'); Result := Last; end;
    procedure DropOne; begin Last.Delete; end;
    end.)");
  P.Compile();
  P.CallFunction("Take", nullptr, {O2V(&Tree), O2V(&List)});
  P.CallFunction("Run", nullptr, {Variant(Integer(10))});
  const size_t Before = KxObjectTableSlots();
  P.CallFunction("Run", nullptr, {Variant(Integer(5000))});
  EXPECT_LE(KxObjectTableSlots(), Before + 4);

  auto SlotOf = [](const Variant& V) { return uint32_t(V.Data().Reserved2) | uint32_t(V.Data().Reserved3) << 16; };
  const uint32_t OldSlot = SlotOf(P.CallFunction("MakeOld", nullptr, {}));
  EXPECT_EQ(VarToStr(P.CallFunction("UseOld", nullptr, {})), "old");
  P.CallFunction("DropOld", nullptr, {});
  bool Reused = false;
  for (int I = 0; I < 100000 && !Reused; ++I) {
    Reused = SlotOf(P.CallFunction("AddOne", nullptr, {})) == OldSlot;
    if (!Reused) P.CallFunction("DropOne", nullptr, {});
  }
  ASSERT_TRUE(Reused);
  try {
    P.CallFunction("UseOld", nullptr, {});
    ADD_FAILURE() << "a deleted node was used";
  } catch (const EKxInterpreterError& E) {
    EXPECT_EQ(E.ErrCode, 112) << E.Message();
    EXPECT_NE(E.Message().find("TTreeNode"), String::npos) << E.Message();
  }
  EXPECT_EQ(Tree.Items()->Count(), 1);
}

}  // namespace
