// Scripts driving controls: protected members reached through the control
// base classes, script functions bound to mouse and key events and fired by
// simulated input, and the refusals that keep scripts from handing out
// addresses.
#include <gtest/gtest.h>

#include "AdapterKit.h"
#include "KxInterpreter_Controls.h"
#include "gfx/Graphics.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "win/Windows.h"

namespace {
using namespace kx;
using namespace kxtest;

// A shown form with an edit; scripts see the edit as Host and the form as Form.
class ScriptControls : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetInputState();
    Form.reset(CreateNewForm<TForm>(nullptr));
    Form->SetBounds(40, 40, 300, 200);
    Edit = new TEdit(Form.get());
    Edit->SetParent(Form.get());
    Edit->SetBounds(10, 10, 150, 24);
    Box = new TLabel(Form.get());
    Box->SetParent(Form.get());
    Box->SetBounds(10, 60, 50, 20);
    Form->Show();
    Edit->SetFocus();
    Pump();
    P.SetOnGetValue([this](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
      if (SameText(Id, "Host")) V = O2V(Edit), Done = true;
      if (SameText(Id, "Form")) V = O2V(Form.get()), Done = true;
    });
  }
  void TearDown() override {
    Form.reset();
    Pump();
    ResetInputState();
  }
  static void Pump() { Application->ProcessMessages(); }
  String Run(const String& Source) { return OutcomeOf(P, Source); }
  // Compiles a unit of handlers and calls its routine Bind.
  void Bind(const String& Unit) {
    P.SetSource(Unit);
    P.Compile();
    P.CallFunction("Bind", nullptr, {});
  }

  std::unique_ptr<TForm> Form;
  TEdit* Edit = nullptr;
  TLabel* Box = nullptr;
  TUnitsScript P;
};

TEST_F(ScriptControls, ProtectedTextAndChildren) {
  // Caption is registered on TControl, so a bare control has it too.
  EXPECT_EQ(Run("var C: TControl; begin C := TControl.Create(nil); C.Caption := 'Grüße';"
                " Result := C.Text; C.Free; end"),
            "Grüße");
  EXPECT_EQ(Run("begin Host.WindowText := 'typed'; Result := Host.Text; end"), "typed");
  EXPECT_EQ(Edit->GetText(), "typed");
  // Controls[i] is the indexed read; ControlAtPos never finds a windowed child.
  EXPECT_EQ(Run("begin Result := Form.Controls[0].ClassName + ' ' + IntToStr(Form.ControlCount); end"),
            String(Form->Controls(0)->ClassName()) + " 2");
  EXPECT_EQ(Run("begin if Form.ControlAtPos(Point(15, 15), True) = nil then Result := 'none'; end"), "none");
  EXPECT_EQ(Run("begin Result := Form.ControlAtPos(Point(15, 65), True).ClassName; end"), "TLabel");
  // The count of GetTextBuf is bounded by the buffer the script passes.
  EXPECT_EQ(Run("begin Host.Text := 'abcdef'; Result := Host.GetTextBuf('xyz', 100); end"), "3");
  EXPECT_EQ(Run("begin Result := Host.GetTextBuf('0123456789', 4); end"), "3");
}

TEST_F(ScriptControls, ScriptFunctionsServeMouseAndKeyEvents) {
  Bind(R"(
    unit Handlers;
    var Log: String;
    procedure Down(Sender: TObject; Button, Shift, X, Y: Integer);
    begin Log := Log + 'down ' + IntToStr(Button) + ' ' + IntToStr(X) + ',' + IntToStr(Y) + ';'; end;
    procedure KeyDown(Sender: TObject; var Key: Integer; Shift: Integer);
    begin Log := Log + 'key ' + IntToStr(Key) + ';'; end;
    procedure Upper(Sender: TObject; var Key: String);
    begin if Key = 'a' then Key := 'A'; if Key = 'x' then Key := ''; end;
    procedure Bind;
    begin Host.OnMouseDown := Down; Host.OnKeyDown := KeyDown; Host.OnKeyPress := Upper; end;
    function GetLog: String; begin Result := Log; end;
    end.)");
  SimulateClick(Edit->ClientToScreen(TPoint(5, 6)));
  Pump();
  SimulateText("abxa");
  Pump();
  EXPECT_EQ(Edit->GetText(), "AbA");  // 'x' was swallowed by the empty string
  String Log = P.CallFunction("GetLog", nullptr, {}).AsString();
  EXPECT_EQ(Log.substr(0, 13), "down 0 5,6;ke");
}

TEST_F(ScriptControls, KeyHandlersWithoutVarChangeNothing) {
  Bind(R"(
    unit Handlers;
    procedure Upper(Sender: TObject; Key: String); begin Key := 'Z'; end;
    procedure Bind; begin Host.OnKeyPress := Upper; end;
    end.)");
  SimulateText("ab");
  Pump();
  EXPECT_EQ(Edit->GetText(), "ab");
}

TEST_F(ScriptControls, CursorIdentifiersByReference) {
  EXPECT_EQ(Run("var C: Integer; begin C := 5; if IdentToCursor('crHourGlass', C) then Result := C; end"),
            "-11");
  EXPECT_EQ(Run("var C: Integer; begin C := 5; if not IdentToCursor('crNothing', C) then Result := C; end"),
            "5");
  EXPECT_EQ(Run("var S: String; begin S := 5; CursorToIdent(-21, S); Result := S; end"), "crHandPoint");
  EXPECT_EQ(Run("begin Result := StringToCursor('crIBeam') + StringToCursor('7'); end"), "3");
}

TEST_F(ScriptControls, RefusedMembers) {
  const std::pair<const char*, const char*> Cases[] = {
      {"Host.ControlStyle", "TControl.ControlStyle not implemented"},
      {"Host.ClientRect", "TControl.ClientRect not implemented"},
      {"Host.Perform($B000 + 48, 0, 12345)", "TControl.Perform: message $B030 is not known to carry plain numbers"},
      {"Host.Perform(12, 0, 12345)", "TControl.Perform: message $000C is not known to carry plain numbers"},
      // Messages off the list of plain-number ones, whatever their numbers.
      {"Host.Perform($0081, 0, 12345)", "TControl.Perform: message $0081 is not known"},  // a creation record
      {"Host.Perform($0046, 0, 12345)", "TControl.Perform: message $0046 is not known"},  // a window position
      {"Host.Perform($0014, 12345, 0)", "TControl.Perform: message $0014 is not known"},  // a device context
      {"Host.Perform($C123, 0, 12345)", "TControl.Perform: message $C123 is not known"},
      {"Host.Perform(7, 12345, 0)", "TControl.Perform: message $0007 is not known"},  // focus from a window
      {"Host.WindowHandle := 77", "TWinControl.WindowHandle: a control's window is its own"},
      {"Host.DefWndProc", "TWinControl.DefWndProc"},
      {"Host.ClientToScreen(5)", "error 109"},
      {"Host.ClientToScreen(Rect(1, 2, 3, 4))", "error 109"},
      {"Host.Parent := Host.Font", "EInvalidCast"},
      {"Host.Parent := 42", "EInvalidCast"},
      {"Host.Align := 9", "ERangeError"},
      {"Host.PaintTo(4242, 0, 0)", "EInvalidOperation"},
      {"Host.SetBounds(1, 2, 3)", "error 182"},
  };
  for (const auto& C : Cases) {
    String Got = Run(String("begin ") + C.first + "; end");
    EXPECT_NE(Got.find(C.second), String::npos) << C.first << " gave " << Got.c_str();
  }
  // A message of plain numbers goes through and its result comes back.
  EXPECT_EQ(Run("begin Result := Host.Perform(14, 0, 0); end"), IntToStr(Edit->GetTextLen()));
}

}  // namespace
