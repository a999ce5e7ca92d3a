// Scripts building menus with shortcuts and binding their items' clicks.
#include <gtest/gtest.h>

#include "AdapterKit.h"
#include "KxInterpreter_Menus.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"

namespace {
using namespace kx;
using namespace kxtest;

// Runs menu scripts and compares their outcome as text. The short cases go through this helper,
// which takes a new program for each script, so nothing carries over between them. The last test
// keeps one compiled program instead, because its click handlers write to a script variable that
// later calls read back.
String Script(const String& Source) { return ScriptOutcome(Source); }

// The shift set comes back as a number: ssShift counts 1 and ssCtrl 4, which makes 5. The text
// form must convert back to the same shortcut.
TEST(ScriptMenus, ShortcutsRoundTrip) {
  EXPECT_EQ(Script("var S, K: Integer; Sh: Integer; begin S := ShortCut(65, [ssCtrl, ssShift]);"
                " ShortCutToKey(S, K, Sh); Result := IntToStr(K) + ' ' + IntToStr(Sh) + ' ' +"
                " VarToStr(TextToShortCut(ShortCutToText(S)) = S); end"),
            "65 5 True");
  // The expected text comes from the framework's own function, so the test does not depend on how
  // the key is spelled.
  EXPECT_EQ(Script("begin Result := ShortCutToText(ShortCut(112, [])); end"), ShortCutToText(ShortCut(112, {})));
  // A 16-bit shortcut refuses what does not fit it.
  EXPECT_NE(Script("var M: TMenuItem; begin M := TMenuItem.Create(nil); try M.ShortCut := 70000;"
                " finally M.Free; end; end").find("ERangeError"),
            String::npos);
}

TEST(ScriptMenus, NewItemIgnoresItsHandlerArgument) {
  // The fifth argument, 12345, stands where the handler goes and has no effect. Checked and
  // Enabled are printed without a space, hence "TrueFalse".
  EXPECT_EQ(Script("var M: TMenuItem; begin M := NewItem('&Open', 0, True, False, 12345, 7, 'OpenItem');"
                " Result := M.Caption + ' ' + M.Name + ' ' + IntToStr(M.HelpContext) + ' ' + VarToStr(M.Checked)"
                " + VarToStr(M.Enabled); M.Free; end"),
            "&Open OpenItem 7 TrueFalse");
  // Six arguments where seven are needed give 182.
  EXPECT_NE(Script("begin NewItem('a', 0, True, True, nil, 0); end").find("error 182"), String::npos);
  EXPECT_NE(Script("var M: TMenuItem; begin M := TMenuItem.Create(nil); try M.Items(0); finally M.Free; end; end")
                .find("error"),
            String::npos);
}

TEST(ScriptMenus, MenuBuiltByScriptServesClicks) {
  std::unique_ptr<TForm> Form(CreateNewForm<TForm>(nullptr));
  TUnitsScript P;
  P.SetOnGetValue([&](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
    if (SameText(Id, "Host")) V = O2V(Form.get()), Done = true;
  });
  // Open is added first and Quit is then inserted at 0, so Items[1] is Open and its click logs
  // "Open;".
  P.SetSource(R"(
    unit Menu;
    var Clicked: String;
    procedure Picked(Sender: TObject); begin Clicked := Clicked + TMenuItem(Sender).Caption + ';'; end;
    procedure Build;
    var M: TMainMenu; F, O, Q: TMenuItem;
    begin
      M := TMainMenu.Create(Host); Host.Menu := M;
      F := TMenuItem.Create(M); F.Caption := 'File'; M.Items.Add(F);
      O := NewItem('Open', ShortCut(79, [ssCtrl]), False, True, nil, 0, 'OpenItem'); F.Add(O);
      Q := TMenuItem.Create(M); Q.Caption := 'Quit'; F.Insert(0, Q);
      O.OnClick := Picked; Q.OnClick := Picked;
      F.Items[1].Click;
    end;
    function Log: String; begin Result := Clicked; end;
    end.)");
  P.Compile();
  // Clicked belongs to the script unit, so its text survives from this call to the later calls of
  // Log.
  P.CallFunction("Build", nullptr, {});
  ASSERT_TRUE(Form->GetMenu());
  TMenuItem* File = Form->GetMenu()->Items()->Items(0);
  ASSERT_EQ(File->Count(), 2);
  EXPECT_EQ(File->Items(0)->GetCaption(), "Quit");
  EXPECT_EQ(P.CallFunction("Log", nullptr, {}).AsString(), "Open;");
  // The framework's dispatch of the item's command runs the script handler too.
  EXPECT_TRUE(Form->GetMenu()->DispatchCommand(File->Items(0)->Command()));
  // The log was added to, not restarted: the dispatched command reached Quit, the item at index 0.
  EXPECT_EQ(P.CallFunction("Log", nullptr, {}).AsString(), "Open;Quit;");
}

}  // namespace
