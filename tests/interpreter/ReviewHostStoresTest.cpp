// Member stores and plain stores on names only the host answers, against a
// host that answers differently each time, frees what it handed out while
// a store runs, or raises; and stores of object values into members of
// objects a local holds. The compiled body must agree with the token
// reader every time (value, error, place, line, last error, stream, hook
// trace, what became of the host's objects).
#include <cstdint>
#include <cstring>

#include "FormHelpers.h"
#include "Helpers.h"
#include "KxInterpreter_Classes.h"
#include "TestBindings.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

namespace kxtest {
namespace {

// State shared between the host hooks and the run that installs them. L, C and B are borrowed from
// ExpectReviewHostStoresCases and outlive every run; Held, Menu and Other are made anew by each
// run. Each of these three is paired with a Variant taken while the object lived, and liveness is
// asked of that Variant, so a raw pointer left dangling by the script is never followed.
struct TReviewHostStoresHost {
  TStringList* L = nullptr;
  TComponent* C = nullptr;
  TButton* B = nullptr;
  Variant HostVar;
  // Shared by Flip and Counter, and set back to 0 at the start of a run so that every run of a
  // case sees the same sequence of answers.
  int Asks = 0;
  // Made for each run; the script or the host may free it.
  TComponent* Held = nullptr;
  // Still refers to the object after it was freed, which is what lets the hooks hand out a dead
  // object on purpose.
  Variant HeldValue;
  // A menu made for each run, which the script may free.
  TPopupMenu* Menu = nullptr;
  Variant MenuValue;
  // A second button made for each run, which the script may free.
  TButton* Other = nullptr;
  Variant OtherValue;
};
// The run function handed to ExpectBothWaysAgree has no parameter for the host, so it finds it
// here. Set only while ExpectReviewHostStoresCases is running its cases, and null otherwise.
TReviewHostStoresHost* ReviewHostStoresHostNow = nullptr;

// May be called repeatedly within a run: the liveness check lets only the first call delete, and
// also covers a script that freed the object itself. Neither Held nor HeldValue is cleared, so
// later asks still receive the dead object.
void ReviewHostStoresDropHeld(TReviewHostStoresHost& H) {
  if (KxObjectLive(H.HeldValue.Data())) delete H.Held;
}

// Host names: L, C, B, Held, Menu and Other (the objects above), Flip (C,
// then L, then C ... on each ask), Counter (1, 2, 3 ... on each ask), Gone
// (Held, freed as it is asked for), Doomed and Taker (Held; storing 1 or 2
// into its member Extra, which only the host knows, frees it and leaves
// the store to the library or takes it), Refuser (raises when asked),
// HostVar (kept by the host; storing 13 raises), Intf (an interface),
// Clicker (clicks B, gives 0), Accented (a text beyond ASCII).
String ReviewHostStoresRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                           std::vector<String>& Lines) {
  // The same program seen through the type used here for PosBeg and GetCurPos, which give the
  // positions in the trace and the outcome.
  auto& E = static_cast<TKxInterpreterExpression&>(P);
  TReviewHostStoresHost& H = *ReviewHostStoresHostNow;
  // L, C, B and the counters survive from one run to the next, so they return to a fixed start
  // here. Without this the second run of a case such as Rec, which adds to C.Tag and HostVar,
  // would give other numbers than the first and the comparison would mean nothing.
  H.L->Clear();
  H.C->SetTag(0);
  H.C->SetName("");
  H.B->SetTag(0);
  H.B->SetPopupMenu(nullptr);
  H.B->Font()->SetSize(8);
  H.HostVar = 0;
  H.Asks = 0;
  // Made without an owner, so nothing but the script, the hooks or the end of this function frees
  // it. The same holds for Menu and Other below.
  H.Held = new TComponent(nullptr);
  H.HeldValue = O2V(H.Held);
  H.Menu = new TPopupMenu(nullptr);
  H.MenuValue = O2V(H.Menu);
  H.Other = new TButton(nullptr);
  H.OtherValue = O2V(H.Other);
  // P may be run more than once, so the hook is emptied first; with ltNothing it stays empty for
  // the whole run.
  P.SetOnStatement(TNotifyEvent());
  if (Listen != ltNothing)
    P.SetOnStatement(TNotifyEvent([&](TObject*) { Lines.push_back("stmt@" + IntToStr(E.PosBeg())); }));
  // The hooks capture this call's locals by reference, so they must be taken off P again before
  // the function returns.
  P.SetOnGetValue(TKxInterpreterGetValue(
      [&](TObject*, const String& Name, Variant& V, TKxInterpreterArgs& Args, bool& Done) {
        // Written before the name is answered, so an ask that raises or frees an object still
        // leaves its line. The dot marks an ask for a member of an object: "get C/0@12" is a plain
        // name without arguments, "get Tag/0.@12" a member.
        if (Listen == ltAll)
          Lines.push_back("get " + Name + "/" + IntToStr(Args.Count) + (Args.Obj ? "." : "") + "@" +
                          IntToStr(E.PosBeg()));
        // Member asks are traced but not answered: Done stays as it came, and the member is left
        // to the library.
        if (Args.Obj) return;
        // Names are matched without regard to case, except Größe, which must match exactly. Flip
        // counts before it tests: the first ask makes Asks 1, which is odd and gives C, the second
        // makes it 2 and gives L. A name that matches nothing here leaves Done untouched.
        if (SameText(Name, "L")) V = O2V(H.L), Done = true;
        else if (SameText(Name, "C")) V = O2V(H.C), Done = true;
        else if (SameText(Name, "B")) V = O2V(H.B), Done = true;
        else if (SameText(Name, "Flip")) V = ++H.Asks % 2 ? O2V(H.C) : O2V(H.L), Done = true;
        else if (SameText(Name, "Counter")) V = ++H.Asks, Done = true;
        else if (SameText(Name, "Gone")) {
          // The object dies first and is handed out afterwards, so the script receives a value
          // that was already dead when it arrived. A second ask in the same run gives the same
          // dead value without deleting twice.
          ReviewHostStoresDropHeld(H);
          V = H.HeldValue, Done = true;
        } else if (SameText(Name, "Held") || SameText(Name, "Doomed") || SameText(Name, "Taker"))
          V = H.HeldValue, Done = true;
        else if (SameText(Name, "Refuser")) throw Exception("the host refuses");
        else if (SameText(Name, "HostVar")) V = H.HostVar, Done = true;
        else if (SameText(Name, "Menu")) V = H.MenuValue, Done = true;
        else if (SameText(Name, "Other")) V = H.OtherValue, Done = true;
        else if (Name == "Größe") V = O2V(H.C), Done = true;
        else if (SameText(Name, "Intf"))
          V = Variant(static_cast<IInterface*>(new TInterfacedObject())), Done = true;
        else if (SameText(Name, "Clicker")) {
          // Runs whatever OnClick is bound to at this moment, so a script routine can run while
          // the script is still evaluating the right side that asked for Clicker.
          H.B->Click();
          V = 0, Done = true;
        }
        else if (SameText(Name, "Accented")) V = String("Grüße, 日本 ✓"), Done = true;
      }));
  P.SetOnSetValue(TKxInterpreterSetValue(
      [&](TObject*, const String& Name, const Variant& Value, TKxInterpreterArgs& Args, bool& Done) {
        // As with asks, the line is written before the store is handled, so a store that raises is
        // in the trace too.
        if (Listen == ltAll)
          Lines.push_back("set " + Name + "=" + VarToStr(Value) + "/" + IntToStr(Args.Count) +
                          (Args.Obj ? "." : "") + "@" + IntToStr(E.PosBeg()));
        // The pointers are compared only as addresses. The liveness test is needed beside that,
        // because once Held is freed another object could come to lie at the same address.
        if (Args.Obj && Args.Obj == static_cast<void*>(H.Held) && SameText(Name, "Extra") &&
            KxObjectLive(H.HeldValue.Data())) {
          // The name the script used is not known here: the value says.
          if (VarToStr(Value) == "1") {
            // Done is left alone, so the store goes on to the library with an owner that has just
            // died; the Doomed case expects error 104 from it.
            ReviewHostStoresDropHeld(H);
          } else if (VarToStr(Value) == "2") {
            // The owner dies here as well, but Done ends the store, so the script carries on: the
            // Taker case reaches its last statement and gives 3.
            ReviewHostStoresDropHeld(H);
            Done = true;
          }
          // A value other than 1 or 2 frees nothing and leaves the store to the library.
          return;
        }
        if (!Args.Obj && SameText(Name, "HostVar")) {
          // Raised before the assignment, so HostVar keeps what it held: after "HostVar := 3;
          // HostVar := N(13)" the outcome still ends in "host 3".
          if (VarToStr(Value) == "13") throw Exception("thirteen refused");
          H.HostVar = Value, Done = true;
        }
      }));
  P.SetSource(Source);
  // Runs the script. Everything below adds side effects to its outcome, so that two ways of
  // running which give the same value but leave different objects behind still compare as
  // different.
  String Out = PlacedOutcomeOf(P);
  // From here on the hooks' captured references would outlive their targets, and the clean-up
  // below should not be traced either.
  P.SetOnStatement(TNotifyEvent());
  P.SetOnGetValue(TKxInterpreterGetValue());
  P.SetOnSetValue(TKxInterpreterSetValue());
  Out += " stream@" + IntToStr(E.GetCurPos());
  if (const EKxInterpreterError* X = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {X->ErrCode, X->ErrPos, X->ErrLine, X->Message()});
  // Liveness has to be read before the next line drops the object, or every run would say "freed".
  Out += " held " + String(KxObjectLive(H.HeldValue.Data()) ? "alive" : "freed");
  ReviewHostStoresDropHeld(H);
  H.Held = nullptr;
  H.HeldValue = Variant();
  // B lasts longer than the run, so the binding is reported and then removed; otherwise a click in
  // the next run could fire a routine bound by this one.
  Out += " bound " + String(H.B->OnClick ? "yes" : "no");
  H.B->OnClick = TNotifyEvent();
  // Compared by address while H.Menu still holds this run's pointer, so it has to come before the
  // menu is deleted and the pointer cleared. The property is then emptied so that B does not keep
  // a menu that is about to go.
  Out += " popup " + String(!H.B->GetPopupMenu() ? "none" : H.B->GetPopupMenu() == H.Menu ? "menu" : "other");
  H.B->SetPopupMenu(nullptr);
  if (KxObjectLive(H.MenuValue.Data())) delete H.Menu;
  H.Menu = nullptr;
  H.MenuValue = Variant();
  Out += " font " + IntToStr(H.B->Font()->GetSize());
  // The script may have freed this button itself, as the case with a part of a freed object does,
  // so only a live one is deleted.
  if (KxObjectLive(H.OtherValue.Data())) delete H.Other;
  H.Other = nullptr;
  H.OtherValue = Variant();
  const Variant Last = P.Value();
  // The type number stands in when the value is an object or when turning it into text raises, so
  // the outcome can be built for every kind of result.
  String LastText = "type " + IntToStr(Last.Data().VType);
  if (Last.Data().VType != varObject()) try {
      LastText = VarToStr(Last);
    } catch (Exception&) {
    }
  return Out + " value " + LastText + " list " + H.L->CommaText() + " tag " + IntToStr(H.C->Tag()) +
         " btag " + IntToStr(H.B->Tag()) + " name " + H.C->Name() + " host " + VarToStr(H.HostVar);
}

// Put before the source of every case. N logs its argument, which shows whether and when a right
// side ran. SwapG and DropHeld change or free the owner while they serve as its right side. In Rec
// the left operand is read before the inner call, whose own changes to it are then overwritten:
// Rec(4) leaves C.Tag at 3+2+1 = 6 and HostVar at 30+20+10 = 60, so the recursion case gives 6 *
// 1000 + 60 = 6060.
const char* const ReviewHostStoresDecls =
    "unit M;\n"
    "var\n  Trace: string;\n"
    "function N(n: Integer): Integer;\nbegin\n  Trace := Trace + IntToStr(n) + ',';\n  Result := n;\nend;\n"
    "procedure Clicked(Sender: TObject);\nbegin\n  Trace := Trace + 'clicked,';\nend;\n"
    "var G: TObject;\n"
    "function SwapG: Integer;\nbegin\n  G := L;\n  Result := 9;\nend;\n"
    "function DropHeld: string;\nbegin\n  Held.Free;\n  Result := 'gone';\nend;\n"
    "function Rec(n: Integer): Integer;\nbegin\n  Result := n;\n  if n = 0 then Exit;\n"
    "  C.Tag := C.Tag + Rec(n - 1);\n  HostVar := HostVar + Rec(n - 1) * 10;\n  B.OnClick := Clicked;\nend;\n";

// Runs each case through both ways of execution under all three listening modes, then checks
// separately that the compiled body really did the work. The host and its three lasting objects
// live on this stack frame, so no run may happen after it returns.
void ExpectReviewHostStoresCases(std::initializer_list<TBothWaysCase> Cases) {
  TStringList L;
  TComponent C(nullptr);
  TButton B(nullptr);
  TReviewHostStoresHost H;
  H.L = &L;
  H.C = &C;
  H.B = &B;
  ReviewHostStoresHostNow = &H;
  for (const TBothWaysCase& Case : Cases) {
    const String Source = String(ReviewHostStoresDecls) + Case.Source + "\nend.";
    ExpectBothWaysAgree<TTokenRead, TListenTo>(Case.Name, Source, {ltNothing, ltStatements, ltAll},
                                               Case.Want, false, ReviewHostStoresRun);
    // Cases marked false must still agree with the token reader, but are allowed to fall back on
    // it.
    if (!Case.Compiled) continue;
    // One program is run twice. The first run is not measured; from the second on, no statement
    // may be executed by the token reader. The counter keeps growing over all programs, so only
    // its difference across the second run counts. No hook listens for statements here.
    TKxInterpreterProgram P(nullptr);
    std::vector<String> Lines;
    ReviewHostStoresRun(P, Source, ltNothing, Lines);
    const std::uint64_t Before = KxTokenReadStatements();
    ReviewHostStoresRun(P, Source, ltNothing, Lines);
    EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << Case.Name << "\n" << KxTokenReadKinds();
  }
  // The host is about to go out of scope, so the pointer must not outlast it.
  ReviewHostStoresHostNow = nullptr;
}

}  // namespace

class ReviewHostStores : public ::testing::Test {
 protected:
  // Runs before each test, but the static initialiser registers the adapter for the Classes unit
  // only once in the process. The cast to void merely keeps the unused variable from raising a
  // warning.
  void SetUp() override {
    RegisterTestBindings();
    static const bool Classes = [] {
      KxInterpreter_Classes::RegisterKxInterpreterAdapter(GlobalKxInterpreterAdapter());
      return true;
    }();
    (void)Classes;
  }
};

// The host answers a name anew on every ask, frees the object it hands
// out while it is asked or stored into, or raises.
TEST_F(ReviewHostStores, HostAnswersChangeUnderTheStore) {
  // These cases fix when owner and right side are evaluated. "HostVar := Counter * 10 + Counter"
  // asks twice, left to right, and gives 1 * 10 + 2 = 12. "G.Tag := SwapG" takes the owner before
  // the right side replaces G, so C receives the 9. In "Flip.Tag := Flip.Tag + 1" one of the two
  // asks yields L, which has no Tag, hence error 104. The object a local holds may also die
  // between the two steps, as DropHeld shows with error 112.
  ExpectReviewHostStoresCases({
      {"a name answered by another object on each ask",
       "function main: Integer;\nbegin\n  Flip.Tag := 4;\n  Flip.Text := 'x';\n  Flip.Tag := Flip.Tag + 1;\n"
       "  Result := C.Tag;\nend;",
       "error 104", true},
      {"stores on host names inside a recursion through their right sides",
       "function main: Integer;\nbegin\n  Result := Rec(4);\n  Result := C.Tag * 1000 + HostVar;\nend;", "= 6060", true},
      {"a host name beyond ASCII",
       "function main: Integer;\nbegin\n  Größe.Tag := 6;\n  Größe.Tag := Größe.Tag + 1;\n  Result := C.Tag;\nend;", "error 104",
       false},
      {"an interface the host answers, stored into and called",
       "function main: Integer;\nbegin\n  Result := 1;\n  Intf.Foo := N(1);\nend;", "error 104", true},
      {"an interface the host answers, a member statement",
       "function main: Integer;\nbegin\n  Result := 1;\n  Intf.Foo;\nend;", "error 104", true},
      {"a name answered by another number on each ask",
       "function main: Integer;\nbegin\n  HostVar := Counter * 10 + Counter;\n  C.Tag := Counter + Counter;\n"
       "  Result := HostVar;\nend;",
       "= 12", true},
      {"an owner freed while it is asked for",
       "function main: Integer;\nbegin\n  Result := 1;\n  Gone.Tag := N(1);\nend;", "error", true},
      {"an owner freed as a member statement asks for it",
       "function main: Integer;\nbegin\n  Result := 1;\n  Gone.Free;\nend;", "error 112", true},
      {"an owner the host frees while storing, leaving the store",
       "function main: Integer;\nbegin\n  Result := 1;\n  Doomed.Extra := 1;\nend;", "error 104", true},
      {"an owner the host frees while storing, taking the store",
       "function main: Integer;\nbegin\n  Result := 1;\n  Taker.Extra := 2;\n  Result := 3;\nend;", "= 3", true},
      {"an event's owner the host refuses to give",
       "function main: Integer;\nbegin\n  Result := 1;\n  Refuser.OnClick := Clicked;\nend;", "Exception: the host refuses", true},
      {"a local owner, a right side the host refuses to give",
       "function main: Integer;\nvar o: TComponent;\nbegin\n  Result := 1;\n  o := C;\n  o.Tag := Refuser;\nend;", "Exception: the host refuses",
       true},
      {"a local owner freed by the right side",
       "function main: Integer;\nvar o: TComponent;\nbegin\n  Result := 1;\n  o := Held;\n  o.Name := DropHeld;\nend;",
       "error 112", true},
      {"a unit-level owner the right side replaces",
       "function main: Integer;\nbegin\n  G := C;\n  G.Tag := SwapG;\n  Result := C.Tag;\nend;", "= 9", true},
      {"a local owner freed, then stored into",
       "function main: Integer;\nvar o: TComponent;\nbegin\n  Result := 1;\n  o := Held;\n  o.Free;\n  o.Tag := K;\nend;",
       "error 109", false},
      {"an owner the host refuses to give",
       "function main: Integer;\nbegin\n  Result := 1;\n  Refuser.Tag := N(1);\nend;", "Exception: the host refuses", true},
      {"a right side the host refuses to give",
       "function main: Integer;\nbegin\n  Result := 1;\n  C.Tag := 5;\n  C.Tag := Refuser;\nend;", "Exception: the host refuses", true},
      {"a host store that raises, after the right side ran",
       "function main: Integer;\nbegin\n  Trace := '';\n  HostVar := 3;\n  HostVar := N(13);\n  Result := 1;\nend;",
       "Exception: thirteen refused", true},
  });
}

// Setters that refuse, members that take nothing, events given what is no
// routine, and text beyond ASCII, on names only the host answers.
TEST_F(ReviewHostStores, StoresTheMemberRefuses) {
  // A refused store must leave the earlier state in place, which the appended name, list and event
  // fields show. In the event case Clicker is asked three times: with Clicked bound through the
  // local, with nil, and with Clicked bound through B, so the trace holds two entries. L.Text
  // reads back with a line end after its single line, which is why the expected text contains a
  // line break before the second greeting.
  ExpectReviewHostStoresCases({
      {"a setter that raises keeps the old value",
       "function main: Integer;\nbegin\n  Result := 1;\n  C.Name := 'Good';\n  C.Name := '1 bad';\nend;", "EComponentError",
       true},
      {"a member that can only be read",
       "function main: Integer;\nbegin\n  Result := 1;\n  L.Add('a');\n  L.Count := 5;\nend;", "error 104", true},
      {"an event given a number",
       "function main: Integer;\nbegin\n  Result := 1;\n  B.OnClick := 5;\nend;", "error 104", true},
      {"an event given a text",
       "function main: Integer;\nbegin\n  Result := 1;\n  B.OnClick := 'Clicked';\nend;", "error 104", true},
      {"an event given an object",
       "function main: Integer;\nbegin\n  Result := 1;\n  B.OnClick := C;\nend;", "", true},
      {"an event bound on a local's object and by a host name, then fired",
       "function main: string;\nvar o: TButton;\nbegin\n  Trace := '';\n  o := B;\n  o.OnClick := Clicked;\n"
       "  HostVar := Clicker;\n  o.OnClick := nil;\n  HostVar := Clicker;\n  B.OnClick := Clicked;\n  HostVar := Clicker;\n"
       "  Result := Trace;\nend;",
       "= clicked,clicked,", true},
      {"an event bound to a routine of another shape, then fired",
       "function main: string;\nbegin\n  Trace := '';\n  B.OnClick := N;\n  HostVar := Clicker;\n  Result := Trace;\nend;",
       "", true},
      {"an event given a routine by a call",
       "function main: Integer;\nbegin\n  Result := 1;\n  B.OnClick := Clicked();\nend;", "error 182", true},
      {"text beyond ASCII, from the script and from the host",
       "function main: string;\nbegin\n  L.Text := 'é日' + Accented;\n  C.Tag := Length(L.Text);\n"
       "  HostVar := Accented + '→';\n  Result := L.Text + HostVar;\nend;",
       "= é日Grüße, 日本 ✓\nGrüße, 日本 ✓→", true},
      {"nested member chains on a host name",
       "function main: Integer;\nbegin\n  B.Font.Size := 17;\n  B.Tag := B.Font.Size;\n  Result := B.Tag;\nend;",
       "= 17", false},
  });
}

// Names that are no host name: the unit's own, a routine's, a constant's,
// a class's; stores and member statements on them.
TEST_F(ReviewHostStores, NamesThatAreNoHostName) {
  // The outcome text is never empty, so an empty expectation does not describe a result: such a
  // case relies on the comparison between the two ways of running. "C.N := 4" looks for N among
  // the members of C and not among the unit's routines, so it ends in error 104 and the statement
  // after it does not run.
  ExpectReviewHostStoresCases({
      {"a unit-level variable through its unit's name",
       "function main: string;\nbegin\n  M.Trace := 'q';\n  M.Trace := M.Trace + 'r';\n  Result := Trace;\nend;",
       "", true},
      {"a routine through its unit's name, as a statement",
       "function main: string;\nbegin\n  Trace := '';\n  M.N;\n  Result := Trace;\nend;", "error 182", true},
      {"a routine's name stored into",
       "function main: Integer;\nbegin\n  Result := 1;\n  N := 5;\nend;", "error 104", true},
      {"a constant stored into",
       "const Five = 5;\nfunction main: Integer;\nbegin\n  Result := 1;\n  Five := 6;\nend;", "", true},
      {"a class's name stored into and its member stored into",
       "function main: Integer;\nbegin\n  Result := 1;\n  TComponent.Tag := 3;\nend;", "error 1 ", true},
      {"a class's name stored into",
       "function main: Integer;\nbegin\n  Result := 1;\n  TComponent := nil;\nend;", "", true},
      {"nil and Self outside any method",
       "function main: Integer;\nbegin\n  Result := 1;\n  HostVar := Self;\nend;", "error 104", true},
      {"a routine's name as a member of a host object",
       "function main: Integer;\nbegin\n  Result := 1;\n  C.N := 4;\n  C.Tag := C.Tag;\nend;", "error 104", true},
  });
}

// Object values stored into members of an object a local holds.
TEST_F(ReviewHostStores, ObjectValuesStoredInMembers) {
  // Freeing through m affects m and its copy differently: storing m afterwards passes, while x,
  // copied from m before the Free, still refers to the dead object and gives error 112. A font is
  // copied by content, so B shows 21 after the first store and 22 only after the second. Results
  // set before the failing store tell how far the script came.
  ExpectReviewHostStoresCases({
      {"an object of the property's class, then nil",
       "function main: Integer;\nvar o: TButton; m: TObject;\nbegin\n  o := B;\n  m := Menu;\n"
       "  o.PopupMenu := m;\n  if o.PopupMenu = m then Result := 1 else Result := 0;\n  o.PopupMenu := nil;\n"
       "  o.PopupMenu := m;\nend;",
       "= 1", true},
      {"objects only the host answers, into a local's object",
       "function main: Integer;\nvar o: TButton;\nbegin\n  o := B;\n  o.PopupMenu := Menu;\n  Result := 1;\n"
       "  o.PopupMenu := C;\nend;",
       "EInvalidCast", true},
      {"an object only the host answers, into an event",
       "function main: Integer;\nvar o: TButton;\nbegin\n  o := B;\n  Result := 1;\n  o.OnClick := Menu;\nend;", "",
       true},
      {"an object of another class than the property's",
       "function main: Integer;\nvar o: TButton; x: TComponent;\nbegin\n  Result := 1;\n  o := B;\n  x := C;\n"
       "  o.PopupMenu := x;\nend;",
       "EInvalidCast", true},
      {"a freed object",
       "function main: Integer;\nvar o: TButton; m: TObject;\nbegin\n  Result := 1;\n  o := B;\n"
       "  m := Menu;\n  m.Free;\n  o.PopupMenu := m;\nend;",
       "= 1", true},
      {"a freed object a second variable still holds",
       "function main: Integer;\nvar o: TButton; m, x: TObject;\nbegin\n  Result := 1;\n  o := B;\n"
       "  m := Menu;\n  x := m;\n  m.Free;\n  o.PopupMenu := x;\nend;",
       "error 112", true},
      {"a freed object a second variable holds, into a number member",
       "function main: Integer;\nvar o: TButton; m, x: TObject;\nbegin\n  Result := 1;\n  o := B;\n"
       "  m := Menu;\n  x := m;\n  m.Free;\n  o.Tag := x;\nend;",
       "error 112", true},
      {"a freed object into a text member",
       "function main: Integer;\nvar o: TButton; m, x: TObject;\nbegin\n  Result := 1;\n  o := B;\n"
       "  m := Menu;\n  x := m;\n  m.Free;\n  o.Name := x;\nend;",
       "EVariantTypeCastError", true},
      {"a freed object into a host object's member",
       "function main: Integer;\nvar m, x: TObject;\nbegin\n  Result := 1;\n"
       "  m := Menu;\n  x := m;\n  m.Free;\n  C.Tag := x;\nend;",
       "error 112", true},
      {"a part of another object copied in, by a local's owner and a host name",
       "function main: Integer;\nvar o: TButton; f: TObject;\nbegin\n  Other.Font.Size := 21;\n  f := Other.Font;\n"
       "  o := B;\n  o.Font := f;\n  Other.Font.Size := 22;\n  B.Font := Other.Font;\n  Result := o.Font.Size;\nend;",
       "= 22", true},
      {"a part of an object freed since",
       "function main: Integer;\nvar o: TButton; f: TObject;\nbegin\n  Result := 1;\n  Other.Font.Size := 21;\n"
       "  f := Other.Font;\n  Other.Free;\n  o := B;\n  o.Font := f;\nend;",
       "error 112", true},
      {"a class",
       "function main: Integer;\nvar o: TButton; k: TClass;\nbegin\n  Result := 1;\n  o := B;\n  k := TComponent;\n"
       "  o.PopupMenu := k;\nend;",
       "EInvalidCast", true},
      {"an object into a member that takes numbers",
       "function main: Integer;\nvar o: TButton; x: TComponent;\nbegin\n  Result := 1;\n  o := B;\n  x := C;\n"
       "  o.Tag := x;\nend;",
       "", true},
      {"an object stored into a text member of a host object",
       "function main: Integer;\nvar o: TComponent;\nbegin\n  Result := 1;\n  o := C;\n  L.Text := o;\nend;",
       "EVariantTypeCastError", true},
  });
}

namespace {

// A form's methods storing into its own members and its edit's, binding
// the edit's event to methods (one frees the edit while it is stored
// into), and storing nil and Self.
const char* const ReviewHostStoresPas = R"(unit RhsForm;
interface
uses SysUtils, Classes, Forms, StdCtrls;
type
  TRhsForm = class(TForm)
    Edit1: TEdit;
  private
    FLog: string;
  public
    procedure Changed(Sender: TObject);
    procedure FreeingChanged(Sender: TObject);
    function DropEdit: string;
    function OwnMembers: string;
    function EventsBound: string;
    function EventFreesOwner: string;
    function RightSideFreesOwner: string;
    function StoresObjects: string;
    function FormFreedByRightSide: string;
    function FormFreedByOwner: string;
    function HostObjectStored: string;
  end;
implementation
procedure TRhsForm.Changed(Sender: TObject);
begin
  FLog := FLog + 'c';
end;
procedure TRhsForm.FreeingChanged(Sender: TObject);
begin
  FLog := FLog + 'f';
  Edit1.Free;
end;
function TRhsForm.DropEdit: string;
begin
  Edit1.Free;
  Result := 'dropped';
end;
function TRhsForm.OwnMembers: string;
var I: Integer;
begin
  FLog := '';
  for I := 1 to 3 do
    Tag := Tag + I;
  Caption := 'Ünï ' + Edit1.Text;
  Edit1.Text := Edit1.Text + '→é';
  Edit1.Tag := Tag * 2;
  Result := Caption + '|' + Edit1.Text + '|' + IntToStr(Edit1.Tag);
end;
function TRhsForm.EventsBound: string;
begin
  FLog := '';
  Edit1.OnChange := Changed;
  Edit1.Text := 'a';
  Edit1.OnChange := nil;
  Edit1.Text := 'b';
  Edit1.OnChange := Changed;
  Edit1.Text := 'c';
  Result := FLog;
end;
function TRhsForm.EventFreesOwner: string;
begin
  FLog := '';
  Edit1.OnChange := FreeingChanged;
  Edit1.Text := 'x';
  Result := FLog;
  Edit1.Text := 'y';
end;
function TRhsForm.RightSideFreesOwner: string;
begin
  FLog := '';
  Result := 'kept';
  Edit1.Text := DropEdit;
end;
function TRhsForm.StoresObjects: string;
var o: TObject;
begin
  FLog := '';
  o := Self;
  Edit1.Parent := nil;
  Edit1.Parent := o;
  if Edit1.Parent = Self then FLog := FLog + 'p';
  o := nil;
  Result := FLog;
  Edit1.Parent := Self;
  Edit1.Parent := Edit1;
end;
function TRhsForm.FormFreedByRightSide: string;
begin
  FLog := 'a';
  Result := 'before';
  Edit1.Tag := Zap;
  Result := 'after';
end;
function TRhsForm.FormFreedByOwner: string;
begin
  FLog := 'a';
  Result := 'before';
  ZapEdit.Tag := 4;
  Result := 'after';
end;
function TRhsForm.HostObjectStored: string;
var I: Integer;
begin
  for I := 1 to 3 do
    HostEdit.Tag := HostEdit.Tag + I;
  HostEdit.Text := 'h' + IntToStr(HostEdit.Tag);
  Result := Edit1.Text;
end;
end.
)";

// Method of a fresh form of P whose host names free the form: Zap (then
// gives 5) and ZapEdit (then gives the freed form's edit); HostEdit gives
// the form's edit and frees nothing.
String ReviewHostStoresZapCall(TKxInterpreterFm& P, const String& Unit, const char* Method) {
  // F dangles once a hook has deleted the form, so every later step asks FormValue whether it
  // still lives before touching F.
  TKxInterpreterForm* F = P.MakeForm(Unit);
  Variant FormValue = O2V(F);
  P.SetOnGetValue(TKxInterpreterGetValue(
      [&](TObject*, const String& Name, Variant& V, TKxInterpreterArgs& Args, bool& Done) {
        // Once the form is gone no name is answered any more, so a second ask can neither delete
        // it again nor search a dead form.
        if (Args.Obj || !KxObjectLive(FormValue.Data())) return;
        if (SameText(Name, "Zap")) {
          // Happens in the middle of the form's own method: the statement asking for Zap still has
          // to store the 5 into a member of Edit1, and the next one assigns Result.
          delete F;
          V = 5, Done = true;
        } else if (SameText(Name, "HostEdit")) {
          V = O2V(F->FindComponent("Edit1")), Done = true;
        } else if (SameText(Name, "ZapEdit")) {
          // The edit has to be looked up while the form exists. Deleting the form takes the edit
          // with it, so the script receives an owner that is already dead.
          Variant Edit = O2V(F->FindComponent("Edit1"));
          delete F;
          V = Edit, Done = true;
        }
      }));
  String R;
  // An interpreter error is caught ahead of the general handler because it carries a code and a
  // position, and both must agree between the two ways of running.
  try {
    R = "= " + VarToStr(P.CallFunctionEx(F, "RhsForm", Method, nullptr, {}));
  } catch (EKxInterpreterError& E) {
    R = "error " + IntToStr(E.ErrCode) + " at " + IntToStr(E.ErrPos) + ": " + E.Message();
  } catch (Exception& E) {
    R = String(E.ClassName()) + ": " + E.Message();
  }
  // The hook refers to F and FormValue of this call, while P is used again for the next run.
  P.SetOnGetValue(TKxInterpreterGetValue());
  const EKxInterpreterError* L = P.LastError();
  R += " | last " + IntToStr(L->ErrCode) + " at " + IntToStr(L->ErrPos) + " " + L->Message();
  // A surviving form is freed here, and the added text makes its survival part of the comparison.
  if (KxObjectLive(FormValue.Data())) {
    delete F;
    R += " | form alive";
  }
  return R;
}

// The unit folder is made on the first call and shared by all later ones, so both programs and
// both runs read the same form.
String ReviewHostStoresCall(TKxInterpreterFm& P, const char* Method) {
  static const TFormUnitFolder Made("rhsform", "RhsForm", ReviewHostStoresPas, EditFormDfm("RhsForm"));
  return FormMethodOutcome(P, Made.Unit, "RhsForm", Method);
}

}  // namespace

// A form's own members and its edit's stored into, events bound to its
// methods, an event, a right side or the host freeing the edit or the whole
// form while it is stored into, object stores: as the token reader runs
// them, both runs.
TEST(ReviewHostStoresInForms, StoresIntoFormMembers) {
  // Each text is only the beginning of the expected outcome. OwnMembers adds 1, 2 and 3 to a Tag
  // of 0, giving 6, and stores twice that, 12, in the edit. EventsBound logs the changes to 'a'
  // and 'c' but not to 'b', which happens while the event is nil. StoresObjects fails on its last
  // line, where the edit is made its own parent.
  const struct {
    const char *Method, *Want;
  } Cases[] = {{"OwnMembers", "= Ünï e1|e1→é|12"},
               {"EventsBound", "= cc"},
               {"EventFreesOwner", "EInvalidOperation"},
               {"RightSideFreesOwner", "error 112"},
               {"StoresObjects", "EInvalidOperation"}};
  // (Stores into members of names only the host answers run compiled.)
  for (const char* Method : {"FormFreedByRightSide", "FormFreedByOwner", "HostObjectStored"}) {
    static const TFormUnitFolder Made("rhszap", "RhsForm", ReviewHostStoresPas, EditFormDfm("RhsForm"));
    TEditFormReadFm Read;
    const String Want = ReviewHostStoresZapCall(Read, Made.Unit, Method);
    // Adding 1, 2 and 3 to the edit's Tag gives 6, and the text written through HostEdit is read
    // back through Edit1. The space at the end belongs to the " | last" that follows, so the value
    // must be exactly h6. For the two methods that free the form, the token reader's outcome is
    // itself the expectation.
    if (Cmp(Method, "HostObjectStored")) EXPECT_EQ(Want.substr(0, 5), "= h6 ") << Want;
    // Kept across both runs, so the second meets a program that has already run once; only there
    // is the token reader forbidden to execute statements.
    TEditFormCompiledFm Compiled;
    for (int Run = 1; Run <= 2; ++Run) {
      const std::uint64_t Before = KxTokenReadStatements();
      EXPECT_EQ(ReviewHostStoresZapCall(Compiled, Made.Unit, Method), Want) << Method << " run " << Run;
      if (Run == 2) EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << Method << "\n" << KxTokenReadKinds();
    }
  }
  for (const auto& C : Cases) {
    TEditFormReadFm Read;
    const String Want = ReviewHostStoresCall(Read, C.Method);
    EXPECT_EQ(Want.substr(0, std::strlen(C.Want)), C.Want) << C.Method << ": " << Want;
    TEditFormCompiledFm Compiled;
    // Each run must match the token reader's whole outcome, not just the beginning checked above.
    // Unlike the loop before, nothing here demands that the statements ran compiled.
    for (int Run = 1; Run <= 2; ++Run)
      EXPECT_EQ(ReviewHostStoresCall(Compiled, C.Method), Want) << C.Method << " run " << Run;
  }
}

}  // namespace kxtest
