/*
 * Registers host classes, routines, records and events with the interpreter's adapter, then runs
 * short scripts against them and checks results, error codes and the effect on the C++ objects.
 * Register fills the shared global adapter once, and the Adapter fixture calls it before its
 * tests. A TGadgetProgram offers one C++ gadget to scripts as "G"; its members are then found as
 * published properties or through registered getters and setters. Tests that need more global
 * bindings add them behind a static flag, while the registry tests work on adapters of their own.
 */
#include "TestBindings.h"

using namespace kxtest;

namespace adaptertest {

// The ordinals matter: shLight is 0, shMedium 1 and shDark 2, and a set of shades turns into bits
// at these positions. Register gives scripts the names shMedium and shDark.
enum TShade { shLight, shMedium, shDark };
VCL_DECLARE_ENUM(TShade)
VCL_ENUM(TShade, shLight, shMedium, shDark)

// A host component with published properties of every kind the
// interpreter reads and writes.
class TGadget : public TComponent {
  VCL_DECLARE_CLASS(TGadget, TComponent)
 public:
  explicit TGadget(TComponent* AOwner) : TComponent(AOwner) {}
  // Runs for descendants too. The count is never reset, so a test must compare it with a value
  // taken beforehand.
  ~TGadget() override { ++Destroyed; }
  Integer FCount = 0;
  String FCaption;
  bool FActive = false;
  TShade FShade = shLight;
  Set<TShade> FShades;
  Double FRatio = 0;
  Char FLetter = 'a';
  // A plain reference that is not freed here; a test even links the gadget to itself.
  TComponent* FLink = nullptr;
  TNotifyEvent FOnChange;
  std::vector<String> Items{"zero", "one", "two"};
  void Change() {
    // Without the check, a gadget whose handler was never bound or was set to nil would call an
    // empty event.
    if (FOnChange) FOnChange(this);
  }
  static int Destroyed;
};
int TGadget::Destroyed = 0;

// Adds no members, so any difference scripts see between the two classes comes from what is
// registered for each.
class TSuperGadget : public TGadget {
  VCL_DECLARE_CLASS(TSuperGadget, TGadget)
 public:
  using TGadget::TGadget;
};

// Ties script names straight to the public fields. A script assignment can thus be checked in C++
// on the field itself.
VCL_CLASS_EX(TGadget, TComponent, &DefaultFactory<TGadget>, {
  Published<TGadget>(Rec)
      .Prop("Count", &TGadget::FCount)
      .Prop("Caption", &TGadget::FCaption)
      .Prop("Active", &TGadget::FActive)
      .Prop("Shade", &TGadget::FShade)
      .Prop("Shades", &TGadget::FShades)
      .Prop("Ratio", &TGadget::FRatio)
      .Prop("Letter", &TGadget::FLetter)
      .Prop("Link", &TGadget::FLink)
      .Prop("OnChange", &TGadget::FOnChange);
})
VCL_CLASS(TSuperGadget, TGadget)

// The event adapter of the tests: serves TNotifyEvent.
class TGadgetEvents : public TKxInterpreterEvent {
 public:
  using TKxInterpreterEvent::TKxInterpreterEvent;
  // Turns the host's call into a script call: the sender is wrapped as a Variant and handed to the
  // script function this event object was made for.
  void NotifyEvent(TObject* Sender) { CallFunction(nullptr, {O2V(Sender)}); }
};

// The cast holds only because AddHandler registers this function together with TGadgetEvents.
// Pairing it with another event class would break it.
TMethod NotifyCode(TKxInterpreterEvent* E) {
  return TNotifyEvent::Bind<&TGadgetEvents::NotifyEvent>(static_cast<TGadgetEvents*>(E)).AsMethod();
}

// This getter and SuperText return different texts, so the result shows which registration was
// chosen.
void GadgetText(Variant& V, TKxInterpreterArgs&) { V = "base"; }
void SuperText(Variant& V, TKxInterpreterArgs&) { V = "super"; }
// The value -1 cannot be mistaken for the field: with FCount at 5, G.Count * 2 would give -2
// instead of 10 if this getter were used.
void GadgetCountGetter(Variant& V, TKxInterpreterArgs&) { V = -1; }
// For an instance member, Obj carries the gadget itself. The unchecked cast relies on registration
// under TGadget.
void GadgetChange(Variant&, TKxInterpreterArgs& A) { static_cast<TGadget*>(A.Obj)->Change(); }
// Serves both G.Items[i] and the default form G[i], with the index in Values[0]. An index outside
// the vector makes at() throw.
void GadgetItem(Variant& V, TKxInterpreterArgs& A) {
  V = static_cast<TGadget*>(A.Obj)->Items.at(size_t(A.Values[0].AsInteger()));
}
// The new value arrives as V, apart from the arguments, so the index is still Values[0].
void GadgetSetItem(const Variant& V, TKxInterpreterArgs& A) {
  static_cast<TGadget*>(A.Obj)->Items.at(size_t(A.Values[0].AsInteger())) = V.AsString();
}
// The gadget gets no owner, so whoever receives the value, script or test, has to free it.
void GadgetCreate(Variant& V, TKxInterpreterArgs&) { V = O2V(new TGadget(nullptr)); }
void AnyCount(Variant& V, TKxInterpreterArgs& A) { V = A.Count; }
// Exchanges only the argument slots. Both parameters are registered with varByRef, and that is
// what carries the new values back to the script's variables.
void Swap(Variant&, TKxInterpreterArgs& A) { std::swap(A.Values[0], A.Values[1]); }
void MakePoint(Variant& V, TKxInterpreterArgs& A) {
  // Room for two Integers, X at offset 0 and Y at offset 4. The size and offsets must agree with
  // the AddRec call in Register.
  auto* P = static_cast<Integer*>(KxInterpreterAllocRecord(8));
  P[0] = A.Values[0].AsInteger();
  P[1] = A.Values[1].AsInteger();
  V = R2V("TTestPoint", P);
}
void PointSum(Variant& V, TKxInterpreterArgs& A) {
  auto* P = static_cast<Integer*>(P2R(A.Obj));
  V = P[0] + P[1];
}
// Returns a record under a type name that Register does not add, which HostRecords expects to end
// in error 31.
void MakeStranger(Variant& V, TKxInterpreterArgs&) {
  V = R2V("TNoSuchRecord", KxInterpreterAllocRecord(4));
}
// Direct routines get their arguments as raw machine words instead of Variants. Args[0] is read
// whatever Count says, so a call needs at least one argument. With FCount 100 and the arguments 2
// and 3 the result is 105.
intptr_t DirectAdd(TObject* O, const intptr_t* Args, Integer Count) {
  return static_cast<TGadget*>(O)->FCount + Args[0] + (Count > 1 ? Args[1] : 0);
}
// A string argument arrives as a pointer to zero-terminated characters, packed into an integer.
intptr_t DirectLen(TObject*, const intptr_t* Args, Integer) {
  return intptr_t(std::strlen(reinterpret_cast<const char*>(Args[0])));
}

void Register() {
  // The initializer of a static local runs once, so the fixture can call Register before each test
  // without registering everything again.
  static bool Done = [] {
    RegisterTestBindings();
    TKxInterpreterAdapter* A = GlobalKxInterpreterAdapter();
    A->AddClass("Test", TGadget::StaticClass(), "TGadget");
    A->AddClass("Test", TSuperGadget::StaticClass(), "TSuperGadget");
    A->AddConst("Test", "shMedium", Integer(shMedium));
    A->AddConst("Test", "shDark", Integer(shDark));
    // Registered in the "wrong" order: the descendant still wins for its objects.
    A->AddGet(TSuperGadget::StaticClass(), "Text", SuperText, 0, {}, 0);
    A->AddGet(TGadget::StaticClass(), "Text", GadgetText, 0, {}, 0);
    A->AddGet(TGadget::StaticClass(), "Count", GadgetCountGetter, 0, {}, 0);
    A->AddGet(TGadget::StaticClass(), "Change", GadgetChange, 0, {}, 0);
    A->AddGet(TGadget::StaticClass(), "Create", GadgetCreate, 0, {}, 0);
    A->AddIGet(TGadget::StaticClass(), "Items", GadgetItem, 1, {varInteger}, 0);
    A->AddISet(TGadget::StaticClass(), "Items", GadgetSetItem, 1, {varInteger});
    // No name is passed, because this is the default property that G[2] uses.
    A->AddIDGet(TGadget::StaticClass(), GadgetItem, 1, {varInteger}, 0);
    A->AddIDSet(TGadget::StaticClass(), GadgetSetItem, 1, {varInteger});
    // A count of -1 accepts any number of arguments; the tests call it with none and with four.
    A->AddFunction("Test", "AnyCount", AnyCount, -1, {}, 0);
    A->AddFunction("Test", "Swap", Swap, 2, {varInteger | varByRef, varInteger | varByRef}, 0);
    A->AddRec("Test", "TTestPoint", 8, {RFD("X", 0, varInteger), RFD("Y", 4, varInteger)},
              nullptr, nullptr, nullptr);
    A->AddRecGet("Test", "TTestPoint", "Sum", PointSum, 0, {}, varInteger);
    A->AddFunction("Test", "MakePoint", MakePoint, 2, {varInteger, varInteger}, 0);
    A->AddFunction("Test", "MakeStranger", MakeStranger, 0, {}, 0);
    A->AddDGet(TGadget::StaticClass(), "DAdd", DirectAdd, 2, {varInteger, varInteger}, varInteger,
               TCallConvention{ccFastCall});
    A->AddDGet(TGadget::StaticClass(), "DLen", DirectLen, 1, {varString}, varInteger,
               TCallConvention{ccFastCall});
    // This entry and the next two each have one trait that direct calls refuse: the calling
    // convention (error 190), a Double parameter (188) and a string result (189).
    A->AddDGet(TGadget::StaticClass(), "DStd", DirectAdd, 0, {}, varInteger,
               TCallConvention{ccStdCall});
    A->AddDGet(TGadget::StaticClass(), "DBadArg", DirectAdd, 1, {varDouble}, varInteger,
               TCallConvention{ccFastCall});
    A->AddDGet(TGadget::StaticClass(), "DBadRes", DirectAdd, 0, {}, varString,
               TCallConvention{ccFastCall});
    return true;
  }();
  (void)Done;
}

// A program that sees one gadget under the name "G".
class TGadgetProgram : public TKxInterpreterProgram {
 public:
  // The callback keeps the bare pointer, so the gadget must outlive the program. The tests declare
  // the gadget first for this reason.
  explicit TGadgetProgram(TGadget* G) : TKxInterpreterProgram(nullptr) {
    SetOnGetValue(TKxInterpreterGetValue(
        [G](TObject*, const String& Name, Variant& Value, TKxInterpreterArgs& Args, bool& Done) {
          // Only a bare G is answered. When Obj is set, the name is being looked up as a member of
          // some object and is left to others.
          if (!Args.Obj && Cmp(Name, "G")) {
            Value = O2V(G);
            Done = true;
          }
        }));
  }
  // Takes a plain expression or a whole begin..end block, and may be called again with new source
  // on the same program.
  Variant Run(const String& Source) {
    SetSource(Source);
    // The qualifier is needed, since this class's own Run hides the inherited one.
    TKxInterpreterProgram::Run();
    return Value();
  }
};

class IGreeter : public IInterface {
 public:
  static const TGUID IID;
  virtual String Greet() = 0;
};
const TGUID IGreeter::IID = TGUID::FromString("{5D1C7B2A-0E4F-4B8E-9A41-3C2D6E7F8A90}");

// Inherits IInterface twice, through TInterfacedObject and through IGreeter. The three overrides
// send both paths to TInterfacedObject, so they share one reference count.
class TGreeter : public TInterfacedObject, public IGreeter {
  VCL_DECLARE_CLASS(TGreeter, TInterfacedObject)
 public:
  HRESULT QueryInterface(const TGUID& IID, void** Obj) override {
    return TInterfacedObject::QueryInterface(IID, Obj);
  }
  Integer AddRef() override { return TInterfacedObject::AddRef(); }
  Integer Release() override { return TInterfacedObject::Release(); }
  String Greet() override { return "hello"; }
};
VCL_CLASS_EX(TGreeter, TInterfacedObject, &DefaultFactory<TGreeter>,
             { Published<TGreeter>(Rec).Implements<IGreeter>(); })

void MakeGreeter(Variant& V, TKxInterpreterArgs&) {
  // A direct cast to IInterface would be ambiguous, so the step through TInterfacedObject picks
  // one of the two bases.
  V = Variant(static_cast<IInterface*>(static_cast<TInterfacedObject*>(new TGreeter)));
}
void Greet(Variant& V, TKxInterpreterArgs& A) {
  IGreeter* G = nullptr;
  // Members added with AddIntfGet find an interface pointer in Obj, not an object. If the
  // interface is not supported, V is left as it came.
  if (Supports(static_cast<IInterface*>(A.Obj), IGreeter::IID, reinterpret_cast<void**>(&G))) {
    V = G->Greet();
    // Supports hands out a counted reference, which has to be given back or the greeter would
    // never be freed.
    G->Release();
  }
}

}  // namespace adaptertest

using namespace adaptertest;

TEST(AdapterInterfaces, MembersOfInterfaces) {
  static bool Once = [] {
    GlobalKxInterpreterAdapter()->AddFunction("Test", "MakeGreeter", MakeGreeter, 0, {}, 0);
    GlobalKxInterpreterAdapter()->AddIntfGet(IGreeter::IID, "Greet", Greet, 0, {}, 0);
    return true;
  }();
  (void)Once;
  EXPECT_EQ(Eval("MakeGreeter.Greet").AsString(), "hello");
  // An interface member that nobody registered gives 104, the same code as an unknown class
  // member.
  EXPECT_EQ(ErrorOf("MakeGreeter.Wave").Code, 104);
}

class Adapter : public ::testing::Test {
 protected:
  void SetUp() override { Register(); }
};

TEST_F(Adapter, PublishedPropertiesOfEveryKind) {
  TGadget G(nullptr);
  TGadgetProgram P(&G);
  P.Run(R"(begin
    G.Count := 5; G.Caption := 'hi'; G.Active := true; G.Shade := shDark;
    G.Shades := [shMedium, shDark]; G.Ratio := 2.5; G.Letter := 'xyz'; G.Link := G;
  end)");
  EXPECT_EQ(G.FCount, 5);
  EXPECT_EQ(G.FCaption, "hi");
  EXPECT_TRUE(G.FActive);
  EXPECT_EQ(G.FShade, shDark);
  EXPECT_EQ(G.FShades, (Set<TShade>{shMedium, shDark}));
  EXPECT_EQ(G.FRatio, 2.5);
  // Assigning a longer string to a Char property keeps its first character.
  EXPECT_EQ(G.FLetter, 'x');
  EXPECT_EQ(G.FLink, &G);
  // A published property wins over a registered getter of the same name.
  EXPECT_EQ(P.Run("G.Count * 2").AsInteger(), 10);
  EXPECT_TRUE(P.Run("G.Active").AsBoolean());
  EXPECT_EQ(VarType(P.Run("G.Active")), varBoolean);
  EXPECT_EQ(P.Run("G.Letter + G.Caption").AsString(), "xhi");
  // Read back as bits, shMedium gives 2 and shDark gives 4, together 6.
  EXPECT_EQ(V2S(P.Run("G.Shades")), 6);
  EXPECT_TRUE(P.Run("G.Link = G").AsBoolean());
  EXPECT_EQ(P.Run("G.Link.Link.Caption").AsString(), "hi");
  // An empty string becomes the zero character, and the number 0 becomes False.
  P.Run("begin G.Letter := ''; G.Active := 0; end");
  EXPECT_EQ(G.FLetter, '\0');
  EXPECT_FALSE(G.FActive);
}

TEST_F(Adapter, MembersAreFoundForTheMostDerivedClass) {
  TGadget G(nullptr);
  TSuperGadget S(nullptr);
  TGadgetProgram P(&G);
  EXPECT_EQ(P.Run("G.Text").AsString(), "base");
  // S has the inherited "Text" getter as well as its own, and its own must answer.
  TGadgetProgram Q(&S);
  EXPECT_EQ(Q.Run("G.Text").AsString(), "super");
  // Asked of a class value, a member serves its exact class only.
  EXPECT_EQ(ErrorOf("TSuperGadget.Create").Code, 104);
  Variant V = Eval("TGadget.Create");
  auto* Made = dynamic_cast<TGadget*>(V2O(V));
  ASSERT_NE(Made, nullptr);
  // GadgetCreate gave the object no owner, so the test frees it.
  delete Made;
}

TEST_F(Adapter, FreeFreesAnyObject) {
  int Before = TGadget::Destroyed;
  // Free destroys the object and also leaves the variable Null, so the result is Null and not a
  // dangling reference.
  Variant V = Eval("var g: TObject; begin g := TGadget.Create; g.Free; Result := g; end");
  EXPECT_EQ(TGadget::Destroyed, Before + 1);
  EXPECT_TRUE(VarIsNull(V));
  V = Eval("var g: Variant; begin g := TGadget.Create; Result := g.Free; end");
  EXPECT_TRUE(VarIsNull(V));
}

TEST_F(Adapter, ClassValuesCastsNilAndNull) {
  EXPECT_EQ(VarType(Eval("TGadget")), varClass());
  // The cast gives nil an object type, whereas a plain nil is a pointer.
  EXPECT_EQ(VarType(Eval("TGadget(nil)")), varObject());
  EXPECT_EQ(ErrorOf("TGadget(nil, nil)").Code, 181);
  EXPECT_EQ(VarType(Eval("nil")), varPointer());
  EXPECT_TRUE(VarIsNull(Eval("Null")));
  EXPECT_EQ(VarType(Eval("Integer(true)")), varInteger);
  EXPECT_EQ(Eval("Integer(true)").AsInteger(), 1);
  // Only the low byte is kept: 300 - 256 = 44.
  EXPECT_EQ(Eval("Byte(300)").AsInteger(), 44);
  EXPECT_EQ(Eval("Integer('12') + 1").AsInteger(), 13);
  EXPECT_EQ(Eval("string(12) + 'a'").AsString(), "12a");
}

TEST_F(Adapter, IndexedAndDefaultProperties) {
  TGadget G(nullptr);
  TGadgetProgram P(&G);
  EXPECT_EQ(P.Run("G.Items[1]").AsString(), "one");
  EXPECT_EQ(P.Run("G[2]").AsString(), "two");
  P.Run("begin G.Items[0] := 'nil'; G[1] := 'uno'; end");
  EXPECT_EQ(G.Items[0], "nil");
  EXPECT_EQ(G.Items[1], "uno");
}

TEST_F(Adapter, RoutinesAndVarParameters) {
  EXPECT_EQ(Eval("AnyCount(1, 2, 3, 4)").AsInteger(), 4);
  EXPECT_EQ(Eval("AnyCount").AsInteger(), 0);
  // After the swap a is 2 and b is 1, giving 2 * 10 + 1 = 21.
  EXPECT_EQ(Eval("var a, b: Integer; begin a := 1; b := 2; Swap(a, b); Result := a * 10 + b; end")
                .AsInteger(),
            21);
  // A literal is refused for a var parameter; an element gets its own value back.
  EXPECT_EQ(ErrorOf("var a: Integer; begin a := 1; Swap(a, 5); Result := a; end").Code, 191);
  // The array has length 2, and after the swap x[1] is 2 and b is 1: 200 + 20 + 1 = 221.
  EXPECT_EQ(Eval("var x: array [1..2] of Integer; b: Integer; begin x[1] := 1; b := 2; "
                 "Swap(x[1], b); Result := Length(x) * 100 + x[1] * 10 + b; end")
                .AsInteger(),
            221);
  EXPECT_EQ(ErrorOf("Swap(1)").Code, 182);
}

TEST_F(Adapter, HostRecords) {
  EXPECT_EQ(Eval("var p: TTestPoint; begin p := MakePoint(2, 3); Result := p.X * 10 + p.Y; end")
                .AsInteger(),
            23);
  EXPECT_EQ(Eval("MakePoint(4, 5).Sum").AsInteger(), 9);
  // Y is never assigned, so a sum of 7 also shows that a declared record starts zeroed.
  EXPECT_EQ(Eval("var p: TTestPoint; begin p.X := 7; Result := p.Sum; end").AsInteger(), 7);
  EXPECT_EQ(ErrorOf("MakeStranger").Code, 31);
}

TEST_F(Adapter, DirectCalls) {
  TGadget G(nullptr);
  G.FCount = 100;
  TGadgetProgram P(&G);
  EXPECT_EQ(P.Run("G.DAdd(2, 3)").AsInteger(), 105);
  EXPECT_EQ(P.Run("G.DLen('abcd')").AsInteger(), 4);
  struct {
    const char* Source;
    Integer Code;
  } Cases[] = {{"G.DStd", 190}, {"G.DBadArg(1.5)", 188}, {"G.DBadRes", 189}, {"G.DAdd(1)", 182}};
  // One program is reused for the failing sources, so an error must not keep the next source from
  // being tried.
  for (auto& C : Cases) {
    P.SetSource(C.Source);
    EXPECT_EQ(ErrorOf(P).Code, C.Code) << C.Source;
  }
}

TEST_F(Adapter, ScriptFunctionsServeHostEvents) {
  TKxInterpreterAdapter* A = GlobalKxInterpreterAdapter();
  // Links the event type's name to the event class and to the function that makes the method
  // pointer. The comma expression only yields true for the static flag.
  static bool Once = (A->AddHandler("Test", "TNotifyEvent", KxEventClass<TGadgetEvents>, NotifyCode),
                      true);
  (void)Once;
  TGadget G(nullptr);
  TGadgetProgram P(&G);
  P.SetSource(R"(
    unit Handlers;
    var Calls: Integer;
    procedure Changed(Sender: TObject);
    begin Calls := Calls + 1; TGadget(Sender).Caption := 'changed'; end;
    procedure Bind; begin G.OnChange := Changed; end;
    procedure Unbind; begin G.OnChange := nil; end;
    function GetCalls: Integer; begin Result := Calls; end;
    end.)");
  // The unit is compiled, not run, and its routines are then called by name. Its variable Calls
  // keeps its value from one CallFunction to the next.
  P.Compile();
  P.CallFunction("Bind", nullptr, {});
  ASSERT_TRUE(G.FOnChange.Assigned());
  G.Change();
  G.Change();
  EXPECT_EQ(G.FCaption, "changed");
  EXPECT_EQ(P.CallFunction("GetCalls", nullptr, {}).AsInteger(), 2);
  // Binding again replaces the event object; nil frees it.
  P.CallFunction("Bind", nullptr, {});
  G.Change();
  P.CallFunction("Unbind", nullptr, {});
  EXPECT_FALSE(G.FOnChange.Assigned());
  // The total goes from 2 to 3 and not to 4, so after the second Bind only the new event object
  // answers.
  EXPECT_EQ(P.CallFunction("GetCalls", nullptr, {}).AsInteger(), 3);
}

// Asking for an event type with no registered handler must throw, and the error must name that
// type.
TEST_F(Adapter, EventTypesWithoutAnEventClass) {
  TComponent Plain(nullptr);
  TKxInterpreterFunction F(nullptr);
  try {
    F.NewEvent("U", "F", "TNoSuchEvent", &Plain, "OnX");
    ADD_FAILURE();
  } catch (EKxInterpreterError& E) {
    EXPECT_EQ(E.ErrCode, 57);
    EXPECT_EQ(E.ErrName, "TNoSuchEvent");
  }
}

TEST_F(Adapter, CatchAllHandlers) {
  TKxInterpreterAdapter A(nullptr);
  int Asked = 0;
  // Leaves Done false, so the adapter goes on to the second handler. It is asked for "magic" and
  // for "other", hence a count of 2.
  A.AddOnGet(TKxInterpreterGetHandler(
      [&](TObject*, const String&, Variant&, TKxInterpreterArgs&, bool&) { ++Asked; }));
  A.AddOnGet(TKxInterpreterGetHandler(
      [&](TObject* Sender, const String& Name, Variant& V, TKxInterpreterArgs&, bool& Done) {
        EXPECT_EQ(Sender, &A);
        if (Name == "magic") V = 42, Done = true;
      }));
  TKxInterpreterArgs Args;
  Variant V;
  EXPECT_TRUE(A.GetValue(nullptr, "magic", V, Args));
  EXPECT_EQ(V.AsInteger(), 42);
  EXPECT_FALSE(A.GetValue(nullptr, "other", V, Args));
  EXPECT_EQ(Asked, 2);
}

TEST_F(Adapter, RegistryOperations) {
  TKxInterpreterAdapter A(nullptr);
  // Unit names in the uses list are trimmed, and reading stops at the first empty entry, so D is
  // not in the result.
  A.AddSrcUnit("U", "first", " B , C ,, D");
  // Unit names ignore case, so this is the same unit as the one above, and the source registered
  // first stays.
  A.AddSrcUnit("u", "second", "");
  String Source;
  A.CurUnitChanged("U", Source);
  EXPECT_EQ(Source, "first");
  auto* U = static_cast<TKxInterpreterSrcUnit*>(A.SrcUnits()->IndexOf("", "U"));
  EXPECT_EQ(U->UsesList(), (std::vector<String>{"B", "C"}));
  EXPECT_TRUE(A.UnitExists("u"));
  A.AddExtUnit("Windows");
  EXPECT_TRUE(A.UnitExists("WINDOWS"));

  // A record member registered before its record type never matches.
  A.AddRecGet("T", "TLate", "M", PointSum, 0, {}, 0);
  A.AddRec("T", "TLate", 8, {RFD("X", 0, varInteger)}, nullptr, nullptr, nullptr);
  Variant R;
  ASSERT_TRUE(A.NewRecord("TLate", R));
  TKxInterpreterArgs Args;
  // For a record, Obj holds the raw pointer from the Variant, and ObjTyp has to say so, otherwise
  // it could not be told from an object.
  Args.Obj = R.Data().VPointer;
  Args.ObjTyp = varRecord();
  Variant V;
  EXPECT_FALSE(A.GetValue(nullptr, "M", V, Args));
  EXPECT_TRUE(A.GetValue(nullptr, "X", V, Args));

  A.AddSrcVar("U", "Counter", "Integer", varInteger, 3, nullptr);
  A.AddConst("U", "Answer", 42);
  TKxInterpreterAdapter B(nullptr);
  // Assign carries over constants and source units but not source variables, as the lookups of
  // Answer and Counter below show.
  B.Assign(&A);
  // Args still points at the record, and plain names such as Answer must be looked up without an
  // object.
  Args.Clear();
  EXPECT_TRUE(B.GetValue(nullptr, "Answer", V, Args));
  EXPECT_EQ(V.AsInteger(), 42);
  EXPECT_FALSE(B.GetValue(nullptr, "Counter", V, Args));
  EXPECT_TRUE(A.GetValue(nullptr, "Counter", V, Args));
  B.CurUnitChanged("U", Source);
  EXPECT_EQ(Source, "first");
  // The same variable in the same unit is refused even when both names are written in another
  // case.
  EXPECT_THROW(A.AddSrcVar("u", "counter", "", 0, 1, nullptr), EKxInterpreterError);
  VarClear(R);
}

TEST_F(Adapter, NamesReachTheHostLast) {
  TKxInterpreterProgram P(nullptr);
  std::vector<String> Asked;
  P.SetOnGetValue(TKxInterpreterGetValue(
      [&](TObject*, const String& Name, Variant& V, TKxInterpreterArgs& Args, bool& Done) {
        Asked.push_back(Name);
        // Returns the number of arguments, so the callback is shown to receive them: HostValue(1,
        // 2) gives 2.
        if (Name == "HostValue") V = Args.Count, Done = true;
      }));
  P.SetOnSetValue(TKxInterpreterSetValue(
      [&](TObject*, const String& Name, const Variant& V, TKxInterpreterArgs&, bool& Done) {
        if (Name == "Sink") Asked.push_back("Sink=" + VarToStr(V)), Done = true;
      }));
  // The sum is 2 + 1 = 3. AnyCount is found in the adapter, so the host is never asked for it and
  // it does not appear in Asked.
  P.SetSource("begin Sink := HostValue(1, 2) + AnyCount(1); end");
  P.Run();
  EXPECT_EQ(Asked, (std::vector<String>{"HostValue", "Sink=3"}));
}

namespace adaptertest {

void Join(Variant& V, TKxInterpreterArgs& A) {
  // Has to come first: it fills OpenArrayCount and OpenArrayItems from argument 0, which the loop
  // reads.
  A.OpenArray(0);
  String R;
  for (Integer I = 0; I < A.OpenArrayCount; ++I) {
    const TVarRec& Item = A.OpenArrayItems[size_t(I)];
    switch (Item.VType) {
      case TVarRec::vtInteger: R += "i" + std::to_string(Item.VInteger); break;
      case TVarRec::vtBoolean: R += Item.VBoolean ? "T" : "F"; break;
      // A Currency is a whole number of ten-thousandths, so 2.5 prints as c25000.
      case TVarRec::vtCurrency: R += "c" + std::to_string(Item.VCurrency); break;
      case TVarRec::vtVariant: R += "v" + VarToStr(*Item.VVariant); break;
      default: R += "?"; break;
    }
  }
  V = R;
}

// Bound under both "Secret" and "Open", so the two differ only in the data pointer they are
// registered with.
void Secret(Variant& V, TKxInterpreterArgs&) { V = 1; }

// A host adapter that keeps its own bindings across runs and refuses one.
class TGuardedAdapter : public TKxInterpreterAdapter {
 public:
  using TKxInterpreterAdapter::TKxInterpreterAdapter;
  // The inherited call drops the bindings that do not come from source, so the host's own must be
  // added after it. In the reverse order they would be lost again.
  void ClearNonSource() override {
    TKxInterpreterAdapter::ClearNonSource();
    AddFunctionEx("Host", "Secret", Secret, 0, nullptr, 0, 0, this);
    AddFunctionEx("Host", "Open", Secret, 0, nullptr, 0, 0, nullptr);
  }
  // Data is the pointer given at registration. "Secret" carries the adapter's own address and is
  // refused by the exception, while "Open" carries null and passes.
  void CheckAction(TKxInterpreterExpression*, TKxInterpreterArgs& Args, void* Data) override {
    if (Data == this) throw EAbort("refused: " + Args.Identifier);
  }
};

}  // namespace adaptertest

TEST_F(Adapter, OpenArrayArguments) {
  static bool Once =
      (GlobalKxInterpreterAdapter()->AddFunction("Test", "Join", Join, 1, {0}, 0), true);
  (void)Once;
  // The text 'a' arrives as a Variant, so the parts are i1, va, T and c25000.
  EXPECT_EQ(Eval("Join([1, 'a', true, 2.5])").AsString(), "i1vaTc25000");
  EXPECT_EQ(Eval("Join([])").AsString(), "");
}

TEST_F(Adapter, CheckActionCanRefuse) {
  TKxInterpreterProgram P(nullptr);
  // The previous adapter stays the caller's to free.
  std::unique_ptr<TKxInterpreterAdapter> Old(P.GetAdapter());
  // The adapter is created with P as its owner, so the test does not delete it.
  P.SetAdapter(new TGuardedAdapter(&P));
  P.SetSource("Open + 1");
  P.Run();
  EXPECT_EQ(P.Value().AsInteger(), 2);
  P.SetSource("Secret");
  try {
    P.Run();
    ADD_FAILURE();
  } catch (EAbort& E) {
    // The exception reaches the caller as the EAbort that CheckAction threw, with its message
    // unchanged.
    EXPECT_EQ(E.Message(), "refused: Secret");
  }
}
