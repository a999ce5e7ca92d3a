// Script functions bound to form, list and scroll-bar events by plain
// assignment in the script (the way a script form binds them), then fired
// by the framework.
#include <gtest/gtest.h>

#include "AdapterKit.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace {
using namespace kx;
using namespace kxtest;

// The script reaches the form, list and scroll bar by name through the OnGetValue callback, and
// its Bind routine assigns the handlers. Closing the form fires its events through the framework,
// while the list and scroll-bar events are called directly. In each case the handler's var
// parameter has to come back to the C++ caller.
TEST(ScriptEventAssign, CloseListAndScrollEventsBindByAssignment) {
  TUnitsScript P;
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  TListBox* L = new TListBox(F.get());
  TScrollBar* S = new TScrollBar(F.get());
  // Done marks the name as resolved. The lambda holds the locals by reference, so the script may
  // only run while they are alive.
  P.SetOnGetValue([&](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
    if (SameText(Id, "Host")) V = O2V(F.get()), Done = true;
    if (SameText(Id, "List")) V = O2V(L), Done = true;
    if (SameText(Id, "Bar")) V = O2V(S), Done = true;
  });
  P.SetSource(R"(
    unit Handlers;
    var Log: String; Asked: Integer;
    procedure Query(Sender: TObject; var CanClose: Boolean);
    begin Asked := Asked + 1; CanClose := Asked > 1; Log := Log + 'q'; end;
    procedure Closing(Sender: TObject; var Action: Integer); begin Log := Log + 'c'; Action := caHide; end;
    procedure Measure(Control: TObject; Index: Integer; var Height: Integer); begin Height := 30; end;
    procedure Scrolled(Sender: TObject; ScrollCode: Integer; var ScrollPos: Integer); begin ScrollPos := 0; end;
    procedure Bind;
    begin
      Host.OnCloseQuery := Query; Host.OnClose := Closing;
      List.OnMeasureItem := Measure; Bar.OnScroll := Scrolled;
    end;
    function GetLog: String; begin Result := Log; end;
    end.)");
  P.Compile();
  // Nothing is bound by compiling; the assignments take effect when Bind runs.
  P.CallFunction("Bind", nullptr, {});
  F->Show();
  F->Close();  // the script refuses the first time
  EXPECT_TRUE(F->Visible());
  F->Close();
  EXPECT_FALSE(F->Visible());
  // The first Close makes Asked 1, and 1 > 1 is False, so only 'q' is logged and OnClose doesn't
  // run. The second makes it 2, which allows closing: another 'q', then 'c'.
  EXPECT_EQ(P.CallFunction("GetLog", nullptr, {}).AsString(), "qqc");
  // Asserted, since the event is called directly below.
  ASSERT_TRUE(L->OnMeasureItem.Assigned());
  Integer Height = 13;
  // Height goes in as 13 and must come back as the handler's 30.
  L->OnMeasureItem(L, 0, Height);
  EXPECT_EQ(Height, 30);
  ASSERT_TRUE(S->OnScroll.Assigned());
  Integer Pos = 40;
  S->OnScroll(S, scEndScroll, Pos);
  EXPECT_EQ(Pos, 0);
}

// A handler may unbind or rebind its own event, which frees what binds it:
// the values of its var parameters still come back.
TEST(ScriptEventAssign, HandlersThatUnbindTheirOwnEvent) {
  // Declared before the form, so it is destroyed after it: the script outlives the controls whose
  // events are bound to its functions.
  TUnitsScript P;
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  TListBox* L = new TListBox(F.get());
  P.SetOnGetValue([&](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
    if (SameText(Id, "Host")) V = O2V(F.get()), Done = true;
    if (SameText(Id, "List")) V = O2V(L), Done = true;
  });
  P.SetSource(R"(
    unit Handlers;
    procedure Closing(Sender: TObject; var Action: Integer); begin Host.OnClose := nil; Action := caHide; end;
    procedure Measure2(Control: TObject; Index: Integer; var Height: Integer); begin Height := 20; end;
    procedure Measure(Control: TObject; Index: Integer; var Height: Integer);
    begin List.OnMeasureItem := Measure2; Height := 30; end;
    procedure Bind; begin Host.OnClose := Closing; List.OnMeasureItem := Measure; end;
    end.)");
  P.Compile();
  P.CallFunction("Bind", nullptr, {});
  F->Show();
  F->Close();
  // Closing clears OnClose before it sets Action, so the form hides only if caHide still gets back
  // once the binding is gone.
  EXPECT_FALSE(F->Visible());
  EXPECT_FALSE(F->OnClose.Assigned());
  Integer Height = 13;
  // Measure rebinds the event to Measure2 and then sets 30. The running call must still return its
  // own value; only the next call reaches Measure2 and gives 20.
  L->OnMeasureItem(L, 0, Height);
  EXPECT_EQ(Height, 30);
  L->OnMeasureItem(L, 0, Height);
  EXPECT_EQ(Height, 20);
}

}  // namespace
