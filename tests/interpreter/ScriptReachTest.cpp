// Scripts that would reach past their objects: a form released inside its
// own events while the messages are handled, focus handed to a control of
// another form, and a recursion without end.
#include <gtest/gtest.h>

#include "AdapterKit.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "win/Windows.h"

namespace {
using namespace kx;
using namespace kxtest;

// Tells when the component it watches is freed.
struct TReachSpy : TComponent {
  // Set by the first opRemove that arrives and never cleared, so one spy serves one watched
  // component.
  bool Gone = false;
  // The spy has no owner, so its scope alone ends it. FreeNotification is what makes the watched
  // component report its own destruction here.
  explicit TReachSpy(TComponent* Watched) : TComponent(nullptr) { Watched->FreeNotification(this); }
  void Notification(TComponent* C, TOperation Op) override {
    TComponent::Notification(C, Op);
    // C is not compared, which is enough while the spy is registered with a single component.
    if (Op == opRemove) Gone = true;
  }
};

TEST(ScriptReach, FormReleasedInItsOwnEventOutlivesTheEvent) {
  struct {
    const char* How;   // what the handler does to its form
    const char* Event; // the event it serves
  } Cases[] = {
      {"Form.Free", "OnClick"},   {"Form.Release", "OnClick"},   {"Form.Free", "OnChange"},
      {"Form.Release", "OnChange"}, {"Form.Free", "OnKeyPress"}, {"Form.Release", "OnKeyPress"},
      // The form's OnClose (the host's) asks for caFree: the release it posts waits as well.
      {"TForm(Form).Close", "OnClick"}, {"TForm(Form).Close", "OnChange"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(String(Case.How) + " in " + Case.Event);
    ResetInputState();
    // A raw pointer, since the script's handler leads to the form being freed; a smart pointer
    // here would delete it a second time.
    TForm* F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(50, 50, 300, 200);
    auto* B = new TButton(F);
    B->SetName("Button1");
    B->SetParent(F);
    B->SetBounds(10, 10, 75, 25);
    auto* E = new TEdit(F);
    E->SetName("Edit1");
    E->SetParent(F);
    E->SetBounds(10, 50, 100, 22);
    F->OnClose = TCloseEvent([](TObject*, TCloseAction& Action) { Action = caFree; });
    TReachSpy Spy(F);
    TUnitsScript P;
    P.SetOnGetValue([&](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
      // The comma keeps both assignments under the if, so Done is set just for a name that
      // matched.
      if (SameText(Id, "Host")) V = O2V(F), Done = true;
      if (SameText(Id, "Btn")) V = O2V(B), Done = true;
      if (SameText(Id, "Ed")) V = O2V(E), Done = true;
    });
    const String Event = Case.Event;
    // OnChange and OnKeyPress both belong to the edit, so just OnClick picks the button.
    const String Target = Event == "OnClick" ? "Btn" : "Ed";
    // The handler's parameters must fit the event it is assigned to, and OnKeyPress also passes
    // the key by reference.
    const String Params = Event == "OnKeyPress" ? "Sender: TObject; var Key: String" : "Sender: TObject";
    // Handle sets Done before it touches the form, so an event raised again during ProcessMessages
    // exits at once and the name is logged once. Sender's name is read last, after the messages
    // ran, so "Button1" reaches Log only if the button is still there by then.
    P.SetSource("unit Keeper;\n"
                "var Form: TObject; Log: String; Done: Boolean;\n"
                "procedure Handle(" + Params + ");\n"
                "begin\n"
                "  if Done then Exit;\n"
                "  Done := True;\n"
                "  " + String(Case.How) + ";\n"
                "  Application.ProcessMessages;\n"
                "  Log := Log + TControl(Sender).Name;\n"
                "end;\n"
                "procedure Bind; begin Form := Host; " + Target + "." + Event + " := Handle; end;\n"
                "function GetLog: String; begin Result := Log; end;\n"
                "end.");
    P.Compile();
    // Bind has to run before any input: it keeps the form in the unit's variable and attaches the
    // handler.
    P.CallFunction("Bind", nullptr, {});
    F->Show();
    Application->ProcessMessages();
    if (Event == "OnClick") {
      SimulateClick(B->ClientToScreen(TPoint(5, 5)));
    } else {
      // Typed text goes to the focused control, so the edit takes the focus before the "a" is
      // sent.
      E->SetFocus();
      SimulateText("a");
    }
    Application->ProcessMessages();  // the event, then the release
    EXPECT_EQ(P.CallFunction("GetLog", nullptr, {}).AsString(), Target == "Btn" ? "Button1" : "Edit1");
    Application->ProcessMessages();
    EXPECT_TRUE(Spy.Gone);
    // A failed EXPECT_TRUE does not stop the test, so a form that stayed is deleted here; one
    // already gone must not be.
    if (!Spy.Gone) delete F;
  }
}

TEST(ScriptReach, FocusGoesOnlyToControlsOnTheForm) {
  std::unique_ptr<TForm> A(CreateNewForm<TForm>(nullptr));
  // Raw because the test deletes this form midway, while A lives to the end.
  TForm* B = CreateNewForm<TForm>(nullptr);
  auto* Foreign = new TEdit(B);
  Foreign->SetParent(B);
  auto* Own = new TEdit(A.get());
  Own->SetParent(A.get());
  TUnitsScript P;
  // The hook keeps the Foreign pointer after B is deleted, so no script naming it may run past
  // that point.
  P.SetOnGetValue([&](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
    if (SameText(Id, "Host")) V = O2V(A.get()), Done = true;
    if (SameText(Id, "Foreign")) V = O2V(Foreign), Done = true;
    if (SameText(Id, "Own")) V = O2V(Own), Done = true;
  });
  EXPECT_NE(OutcomeOf(P, "begin Host.SetFocusedControl(Foreign); end").find("EInvalidOperation"), String::npos);
  EXPECT_NE(OutcomeOf(P, "begin Host.SetFocusedControl(nil); end").find("EInvalidOperation"), String::npos);
  EXPECT_NE(OutcomeOf(P, "begin Host.DefocusControl(nil, True); end").find("EInvalidOperation"), String::npos);
  // Runs after the three refusals, so it also shows that they leave the form able to take a
  // control of its own.
  EXPECT_EQ(OutcomeOf(P, "begin Host.SetFocusedControl(Own); Result := 'ok'; end"), "ok");
  // The other form goes: the host points at nothing of it.
  delete B;
  EXPECT_EQ(A->GetActiveControl(), Own);
}

TEST(ScriptReach, EndlessRecursionSaysSo) {
  const char* Cases[] = {
      "unit T;\nfunction Down(N: Integer): Integer; begin Result := Down(N + 1); end;\n"
      "function main: Integer; begin Result := Down(0); end;\nend.",
      "unit T;\nprocedure Down; begin Down; end;\nfunction main: Integer; begin Down; end;\nend.",
  };
  for (const char* Source : Cases) {
    TUnitsScript P;
    const String Got = OutcomeOf(P, Source);
    EXPECT_NE(Got.find("error 2: "), String::npos) << Got;
    EXPECT_NE(Got.find("nest more than 200 deep"), String::npos) << Got;
  }
  // Through an event: a change handler that changes its own text.
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto* E = new TEdit(F.get());
  E->SetParent(F.get());
  TUnitsScript P;
  P.SetOnGetValue([&](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
    if (SameText(Id, "Ed")) V = O2V(E), Done = true;
  });
  // Each change appends an 'x', so the text differs every time and the event fires again from
  // inside itself: "a", "ax", "axx" and so on until the nesting limit stops it.
  P.SetSource(R"(
    unit Echo;
    procedure Changed(Sender: TObject); begin TEdit(Sender).Text := TEdit(Sender).Text + 'x'; end;
    procedure Bind; begin Ed.OnChange := Changed; end;
    end.)");
  P.Compile();
  P.CallFunction("Bind", nullptr, {});
  String Got;
  try {
    // The recursion starts from host code here, not from a script call, so the error has to travel
    // out through the nested handlers to this catch. If nothing is thrown, Got stays empty and the
    // check below fails.
    E->SetText("a");
  } catch (Exception& X) {
    Got = X.Message();
  }
  EXPECT_NE(Got.find("nest more than 200 deep"), String::npos) << Got;
}

}  // namespace
