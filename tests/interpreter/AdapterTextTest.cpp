// Text beyond ASCII through the script adapters: captions, edit and memo
// text, selections and menu captions keep every character whole.
#include <gtest/gtest.h>

#include "AdapterKit.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "win/Windows.h"

namespace {
using namespace kx;
using namespace kxtest;

TEST(ScriptText, UnicodeTextStaysWhole) {
  struct TCase {
    const char* Body;
    const char* Expected;
  };
  const TCase Cases[] = {
      {"M := TMenuItem.Create(nil); M.Caption := 'Ö&ffnen 字'; Result := M.Caption; M.Free", "Ö&ffnen 字"},
      {"F := TForm.CreateNew(nil); F.Caption := 'Fenster ☃'; Result := F.Caption; F.Free", "Fenster ☃"},
      {"Mm := TMemo.Create(nil); Mm.Lines.Add('Zeile ü 😀'); Mm.Lines.Add('二'); Result := Mm.Lines[1] + Mm.Lines[0]; Mm.Free",
       "二Zeile ü 😀"},
      // Offsets inside a character select from that character's start.
      {"E := TEdit.Create(nil); E.Text := 'añb😀c'; E.SelStart := 2; E.SelLength := 2; Result := E.SelText; E.Free", "ñ"},
      {"E := TEdit.Create(nil); E.Text := 'añb😀c'; E.SelStart := 5; E.SelLength := 1; E.SelText := 'Ж'; Result := E.Text; E.Free",
       "añbЖ😀c"},
      {"E := TEdit.Create(nil); E.Text := 'añb😀c'; E.SelStart := 1; E.SelLength := 3; E.SelText := 'Ж'; Result := E.Text; E.Free",
       "aЖ😀c"},
  };
  for (const TCase& C : Cases) {
    String Got = ScriptOutcome(String("var M: TMenuItem; F: TForm; Mm: TMemo; E: TEdit; begin ") + C.Body + "; end");
    EXPECT_EQ(Got, C.Expected) << C.Body;
  }
}

// Typed characters reach a key-press handler whole, and a character the
// handler puts in their place is typed whole.
TEST(ScriptText, KeyPressHandlersSeeAndGiveWholeCharacters) {
  ResetInputState();
  TUnitsScript P;
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  F->SetBounds(40, 40, 200, 100);
  TEdit* E = new TEdit(F.get());
  E->SetParent(F.get());
  E->SetBounds(10, 10, 150, 24);
  F->Show();
  E->SetFocus();
  Application->ProcessMessages();
  P.SetOnGetValue([&](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
    if (SameText(Id, "Host")) V = O2V(E), Done = true;
  });
  P.SetSource(R"(
    unit Handlers;
    var Log: String;
    procedure Press(Sender: TObject; var Key: String);
    begin
      Log := Log + '[' + Key + ']';
      if Key = 'ö' then Key := 'o'; if Key = 'ü' then Key := ''; if Key = 'x' then Key := 'Ä';
      if Key = 'α' then Key := 'Ω'; if Key = '😀' then Key := #0; if Key = 'e' then Key := '日';
      if Key = 'q' then Key := 'qq';
    end;
    procedure Bind; begin Host.OnKeyPress := Press; end;
    function GetLog: String; begin Result := Log; end;
    end.)");
  P.Compile();
  P.CallFunction("Bind", nullptr, {});
  SimulateText("aöü€xα😀e");
  Application->ProcessMessages();
  EXPECT_EQ(E->GetText(), "ao€ÄΩ日");
  EXPECT_EQ(P.CallFunction("GetLog", nullptr, {}).AsString(), "[a][ö][ü][€][x][α][😀][e]");
  char32_t Key = U'x';
  E->OnKeyPress(E, Key);
  EXPECT_EQ(Key, U'Ä');
  // Two characters cannot stand in for one.
  Key = U'q';
  EXPECT_THROW(E->OnKeyPress(E, Key), EInvalidOperation);
  EXPECT_EQ(Key, U'q');
  ResetInputState();
}

}  // namespace
