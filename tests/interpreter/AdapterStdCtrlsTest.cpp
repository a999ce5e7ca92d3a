// Scripts building a form of standard controls and buttons, binding their
// events to script functions and driving them with simulated clicks and
// typing.
#include <gtest/gtest.h>

#include "AdapterKit.h"
#include "KxInterpreter_StdCtrls.h"
#include "vcl/Buttons.h"
#include "vcl/Forms.h"
#include "win/Windows.h"

namespace {
using namespace kx;
using namespace kxtest;

// Fixture for scripts that use standard controls. P holds the compiled script and Form owns the
// window under test, so a handler on a control may call back into P. TearDown therefore frees the
// form while P still exists.
class ScriptStdCtrls : public ::testing::Test {
 protected:
  void SetUp() override { ResetInputState(); }
  void TearDown() override {
    // Messages still queued after the form has gone are pumped before the input state is reset, so
    // that neither reaches the next test.
    Form.reset();
    Application->ProcessMessages();
    ResetInputState();
  }
  static void Pump() { Application->ProcessMessages(); }
  // Looks a control up by its Name among the components Form owns. The cast is unchecked, so T
  // must be the class the script created under that name. The speed button gets no Name, which is
  // why the script offers ClickSpeed instead.
  template <class T>
  T* Child(const char* Name) {
    return static_cast<T*>(Form->FindComponent(Name));
  }
  String Run(const String& Source) { return OutcomeOf(P, Source); }

  TUnitsScript P;
  std::unique_ptr<TForm> Form;
};

// The script makes the form, its controls and their handlers; the test clicks and types.
TEST_F(ScriptStdCtrls, FormOfControlsDrivenByInput) {
  P.SetSource(R"(
    unit Main;
    var F: TForm; E: TEdit; L: TListBox; B: TButton; S: TSpeedButton; C: TCheckBox; Clicks: Integer;
    procedure AddClick(Sender: TObject);
    begin L.Items.Add(E.Text); E.Text := ''; Clicks := Clicks + 1; end;
    procedure Toggle(Sender: TObject);
    begin C.Checked := not C.Checked; end;
    function Build: TForm;
    begin
      F := TForm.CreateNew(nil); F.SetBounds(20, 20, 320, 240);
      E := TEdit.Create(F); E.Name := 'Edit1'; E.Parent := F; E.SetBounds(10, 10, 150, 24);
      B := TButton.Create(F); B.Name := 'Add'; B.Parent := F; B.SetBounds(170, 10, 70, 24);
      B.Caption := 'Add'; B.OnClick := AddClick;
      L := TListBox.Create(F); L.Name := 'List'; L.Parent := F; L.SetBounds(10, 40, 150, 120);
      S := TSpeedButton.Create(F); S.Parent := F; S.SetBounds(170, 40, 24, 24); S.OnClick := Toggle;
      C := TCheckBox.Create(F); C.Name := 'Check'; C.Parent := F; C.SetBounds(200, 40, 100, 20);
      F.Show; E.SetFocus;
      Result := F;
    end;
    function GetClicks: Integer; begin Result := Clicks; end;
    procedure ClickSpeed; begin S.Click; end;
    end.)");
  P.Compile();
  // The script creates the form with a nil owner, so the test takes it over here. The script
  // variable F still points to it.
  Form.reset(static_cast<TForm*>(V2O(P.CallFunction("Build", nullptr, {}))));
  ASSERT_TRUE(Form);
  Pump();
  auto* Edit = Child<TEdit>("Edit1");
  auto* Add = Child<TButton>("Add");
  auto* List = Child<TListBox>("List");
  // Build ended with E.SetFocus, so the typed characters go to the edit.
  SimulateText("Grüße");
  Pump();
  EXPECT_EQ(Edit->GetText(), "Grüße");
  // Clicks are given in screen coordinates. The point (5, 5) lies inside the 70 by 24 button.
  SimulateClick(Add->ClientToScreen(TPoint(5, 5)));
  Pump();
  // Clicking the button can move the focus to it, so the edit gets it back before more typing.
  Edit->SetFocus();
  SimulateText("two");
  Pump();
  SimulateClick(Add->ClientToScreen(TPoint(5, 5)));
  Pump();
  ASSERT_EQ(List->Items()->Count(), 2);
  EXPECT_EQ(List->Items()->Strings(0), "Grüße");
  EXPECT_EQ(List->Items()->Strings(1), "two");
  EXPECT_EQ(Edit->GetText(), "");
  EXPECT_EQ(P.CallFunction("GetClicks", nullptr, {}).AsInteger(), 2);
  // The speed button's Click runs its script OnClick.
  P.CallFunction("ClickSpeed", nullptr, {});
  // The box starts unchecked, so a single run of Toggle leaves it checked.
  EXPECT_TRUE(Child<TCheckBox>("Check")->GetChecked());
}

TEST_F(ScriptStdCtrls, ListSelectionAndEditSelection) {
  Form.reset(CreateNewForm<TForm>(nullptr));
  auto* L = new TListBox(Form.get());
  L->SetParent(Form.get());
  L->SetMultiSelect(true);
  for (const char* S : {"a", "b", "c", "d"}) L->Items()->Add(S);
  auto* E = new TEdit(Form.get());
  E->SetParent(Form.get());
  E->SetText("abcdef");
  // Scripts reach the C++ controls through this callback, by the names L and E in either case. It
  // captures local pointers by reference, so P may run such scripts only within this test.
  P.SetOnGetValue([&](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
    if (SameText(Id, "L")) V = O2V(L), Done = true;
    if (SameText(Id, "E")) V = O2V(E), Done = true;
  });
  EXPECT_EQ(Run("begin L.Selected(2) := True; if L.Selected(2) then Result := L.SelCount; end"), "1");
  EXPECT_TRUE(L->GetSelected(2));
  // The index has to be passed in parentheses. Square brackets give error 182, which AdapterTest
  // also expects for a call with too few arguments.
  EXPECT_NE(Run("begin Result := L.Selected[2]; end").find("error 182"), String::npos);
  // The point lies one pixel below the top of item 1, so index 1 comes back.
  EXPECT_EQ(Run("begin Result := L.ItemAtPos(Point(2, L.ItemRect(1).Top + 1), True); end"), "1");
  // Start 1 and length 3 select "bcd" in "abcdef". The 2 is the length of the 'xx' buffer, not the
  // 3 selected characters or the 99 passed.
  EXPECT_EQ(Run("begin E.SelStart := 1; E.SelLength := 3; Result := E.SelText + IntToStr(E.GetSelTextBuf('xx', 99)); end"),
            "bcd2");
  // The selection lives in the control and outlasts the previous run, so 'Z' replaces "bcd".
  EXPECT_EQ(Run("begin E.SetSelTextBuf('Z'); Result := E.Text; end"), "aZef");
}

TEST_F(ScriptStdCtrls, MeasureAndScrollHandlersReturnTheirVarValues) {
  TListBox L(nullptr);
  TScrollBar S(nullptr);
  P.SetSource(R"(
    unit Handlers;
    var Code: Integer;
    procedure Measure(Control: TObject; Index: Integer; var Height: Integer); begin Height := 30; end;
    procedure Scrolled(Sender: TObject; ScrollCode: Integer; var ScrollPos: Integer);
    begin Code := ScrollCode; ScrollPos := 0; end;
    function LastCode: Integer; begin Result := Code; end;
    end.)");
  P.Compile();
  TMethod M1 = P.NewEvent("Handlers", "Measure", "TMeasureItemEvent", &L, "OnMeasureItem");
  TMethod M2 = P.NewEvent("Handlers", "Scrolled", "TScrollEvent", &S, "OnScroll");
  // The Data pointer of each method is its event object, which the test must free. Both go before
  // the controls, since they are declared after them.
  std::unique_ptr<TObject> E1(static_cast<TObject*>(M1.Data)), E2(static_cast<TObject*>(M2.Data));
  ASSERT_TRUE(M1.Code && M2.Code);
  Integer Height = 13;
  TMeasureItemEvent::FromMethod(M1)(&L, 4, Height);
  EXPECT_EQ(Height, 30);  // the height, not the index, comes back
  Integer Pos = 55;
  TScrollEvent::FromMethod(M2)(&S, scEndScroll, Pos);
  EXPECT_EQ(Pos, 0);
  // The enum value scEndScroll reaches the script as its ordinal.
  EXPECT_EQ(P.CallFunction("LastCode", nullptr, {}).AsInteger(), 8);
}

TEST_F(ScriptStdCtrls, ButtonMembersAndStreamingRegistry) {
  // Created with a nil owner, so the script must free the button itself.
  EXPECT_EQ(Run("var B: TBitBtn; begin B := TBitBtn.Create(nil); B.NumGlyphs := 2; B.Margin := 4;"
                " Result := IntToStr(B.NumGlyphs) + ' ' + IntToStr(B.Margin); B.Free; end"),
            "2 4");
  EXPECT_TRUE(GetClass("TCheckBox"));
  EXPECT_TRUE(GetClass("TBitBtn"));
}

}  // namespace
