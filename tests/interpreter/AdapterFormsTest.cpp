// Scripts making and driving forms through the application and screen
// objects, with script functions serving their close events, and a form
// rendered from a script.
#include <gtest/gtest.h>

#include "AdapterKit.h"
#include "KxInterpreter_Forms.h"
#include "gfx/Graphics.h"
#include "vcl/StdCtrls.h"
#include "win/Windows.h"

namespace {
using namespace kx;
using namespace kxtest;

// Each test gets a fresh script program P, while the Application and Screen objects it drives are
// shared by the whole process, so a test puts back what it changes there. Simple cases go through
// Run, which gives back the script's result or its error as text. The event tests work in steps
// instead: they compile a unit, bind one of its routines with NewEvent, store the method in the
// framework's event property and fire it from C++. A form that a script or test makes has to be
// freed by one side only, and the tests settle which.
class ScriptFormsAdapter : public ::testing::Test {
 protected:
  // This runs while P still exists, so messages left in the queue are handled before the script
  // program goes. OnShowHint is cleared because Application outlives the test, while the handler
  // object behind the event is deleted when the test body ends.
  void TearDown() override {
    Application->ProcessMessages();
    Application->OnShowHint = nullptr;
  }
  String Run(const String& Source) { return OutcomeOf(P, Source); }
  TUnitsScript P;
};

TEST_F(ScriptFormsAdapter, ApplicationAndScreenAreTheFrameworksOwn) {
  String OldTitle = Application->Title;
  // Result is 1 whether or not the comparison holds. The title read back in C++ is what shows that
  // the branch ran and that the script reached the host's own object.
  EXPECT_EQ(Run("begin if Application = Application then Application.Title := 'Skript'; Result := 1; end"), "1");
  EXPECT_EQ(Application->Title, "Skript");
  Application->Title = OldTitle;

  // Counts are compared with the number found at the start, since other forms may already exist:
  // one more while F lives, the same again after Free.
  Integer Before = Screen->FormCount();
  EXPECT_EQ(Run("var F: TForm; n: Integer; begin F := TForm.CreateNew(nil); n := Screen.FormCount;"
                " F.Free; Result := IntToStr(n) + ' ' + IntToStr(Screen.FormCount); end"),
            IntToStr(Before + 1) + " " + IntToStr(Before));
  // Forms is indexed with brackets; CustomForms and Cursors take their index in parentheses.
  EXPECT_NE(Run("begin Result := Screen.CustomForms[0]; end").find("error 182"), String::npos);
  // A new form is expected at the end of the list, hence the index of count minus one.
  EXPECT_EQ(Run("var F: TForm; begin F := TForm.CreateNew(nil); F.Caption := 'x1';"
                " Result := Screen.CustomForms(Screen.CustomFormCount - 1).Caption; F.Free; end"),
            "x1");
  // The old cursor is kept in c and set back after Result is taken, because Screen is shared with
  // later tests.
  EXPECT_EQ(Run("var c: Integer; begin c := Screen.Cursor; Screen.Cursor := -11; Result := Screen.Cursor;"
                " Screen.Cursor := c; end"),
            "-11");
  EXPECT_EQ(Run("var D: TDataModule; n: Integer; begin D := TDataModule.Create(nil); n := Screen.DataModuleCount;"
                " if Screen.DataModules(n - 1) = D then Result := 'found'; D.Free; end"),
            "found");
}

TEST_F(ScriptFormsAdapter, CreateFormTakesOnlyClassValues) {
  EXPECT_EQ(Run("var F: TForm; begin F := nil; Application.CreateForm(TForm, F); Result := F.ClassName;"
                " F.Free; end"),
            "TForm");
  // A number or an object where the class belongs is refused, not read as a class.
  EXPECT_NE(Run("var F: TForm; begin Application.CreateForm(42, F); end").find("EInvalidCast"), String::npos);
  EXPECT_NE(Run("var F: TForm; begin Application.CreateForm(Application, F); end").find("EInvalidCast"),
            String::npos);
  // TFont is a class value, but no component class, so being a class is not enough to pass.
  EXPECT_NE(Run("var F: TForm; begin Application.CreateForm(TFont, F); end").find("EInvalidCast"), String::npos);
}

TEST_F(ScriptFormsAdapter, CloseEventsServedByScriptFunctions) {
  std::unique_ptr<TForm> Form(CreateNewForm<TForm>(nullptr));
  TForm* F = Form.get();
  P.SetOnGetValue([&](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
    if (SameText(Id, "Host")) V = O2V(F), Done = true;
  });
  // Seen keeps the Action that came in, before the script overwrites it with caFree. Passed lets
  // the host read it afterwards.
  P.SetSource(R"(
    unit Handlers;
    var Seen: Integer;
    procedure Closing(Sender: TObject; var Action: Integer); begin Seen := Action; Action := caFree; end;
    function Passed: Integer; begin Result := Seen; end;
    end.)");
  P.Compile();
  // The platform publishes OnClose without its type's name: bind as the interpreter does.
  TMethod M = P.NewEvent("Handlers", "Closing", "TCloseEvent", F, "OnClose");
  // M.Data is the handler object and belongs to the test. It must live until the close event has
  // been served, as the form calls through it.
  std::unique_ptr<TObject> Event(static_cast<TObject*>(M.Data));
  ASSERT_TRUE(M.Code);
  F->OnClose = TCloseEvent::FromMethod(M);
  F->Show();
  bool Freed = false;
  // FreeNotification makes the form report its own destruction here. Only the pointer is compared,
  // so the dying form is not touched.
  struct TWatch : TComponent {
    bool* Flag;
    TComponent* Of;
    TWatch(bool* B, TComponent* O) : TComponent(nullptr), Flag(B), Of(O) { O->FreeNotification(this); }
    void Notification(TComponent* C, TOperation Op) override {
      if (C == Of && Op == opRemove) *Flag = true;
      TComponent::Notification(C, Op);
    }
  } W(&Freed, F);
  F->Close();
  // In the VCL, caFree releases a form through a posted message, so the queue must be emptied
  // before Freed is checked.
  Application->ProcessMessages();
  EXPECT_TRUE(Freed);  // caFree from the script released the form
  EXPECT_EQ(P.CallFunction("Passed", nullptr, {}).AsInteger(), Integer(caHide));
  // The form has already deleted itself, so the pointer is given up to avoid a second delete. If
  // it was not freed, Form still deletes it.
  if (Freed) (void)Form.release();
}

TEST_F(ScriptFormsAdapter, ShowHintEventBindsButRaisesWhenFired) {
  P.SetSource(R"(
    unit Hints;
    procedure OnHint(var S: String; var CanShow: Boolean; var Info: Integer); begin end;
    end.)");
  P.Compile();
  // The application's show-hint event is no published property: bind as the interpreter does.
  TMethod M = P.NewEvent("Hints", "OnHint", "TShowHintEvent", Application, "OnShowHint");
  std::unique_ptr<TObject> Event(static_cast<TObject*>(M.Data));
  ASSERT_TRUE(M.Code);
  Application->OnShowHint = TShowHintEvent::FromMethod(M);
  String S = "hint";
  bool CanShow = true;
  THintInfo Info{};
  try {
    // The script routine's body is empty, so the expected error comes from serving the event and
    // not from the script's own statements.
    Application->OnShowHint(S, CanShow, Info);
    ADD_FAILURE() << "no error";
  } catch (EKxInterpreterError& E) {
    EXPECT_EQ(E.ErrCode, 2);
    EXPECT_NE(E.Message().find("TShowHintEvent"), String::npos);
  }
}

TEST_F(ScriptFormsAdapter, ScriptBuildsAndRendersAForm) {
  Variant V;
  P.SetSource(
      "var F: TForm; B: TScrollBox; begin F := TForm.CreateNew(nil); F.SetBounds(0, 0, 160, 90);"
      " F.Color := clLime; B := TScrollBox.Create(F); B.Parent := F; B.SetBounds(10, 10, 60, 24);"
      " B.Color := clRed; F.Show; Result := F; end");
  P.Run();
  // The script returns F without freeing it, so the test owns it. The scroll box was created with
  // F as its owner and goes with it.
  std::unique_ptr<TForm> F(static_cast<TForm*>(V2O(P.Value())));
  ASSERT_TRUE(F);
  Application->ProcessMessages();
  std::unique_ptr<TBitmap> Img(F->GetFormImage());
  ASSERT_TRUE(Img && Img->Width() > 100);
  // TColor holds red in the lowest byte, then green, then blue, so 0x00FF00 is lime. The point
  // lies near the far corner, well clear of the box, which ends at 70, 34.
  EXPECT_EQ(Img->Canvas()->GetPixel(Img->Width() - 5, Img->Height() - 5), TColor(0x00FF00));
  EXPECT_EQ(Img->Canvas()->GetPixel(40, 22), TColor(0x0000FF));  // the scroll box covers its place
}

}  // namespace
