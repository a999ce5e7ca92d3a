// Scripts building a form of extra controls (a timer, a panel, a shape, a
// splitter, an image, a radio group, a notebook, a header), driving it with
// the platform clock and simulated mouse input, and checking the effects
// and the rendered form.
#include <gtest/gtest.h>

#include "AdapterKit.h"
#include "KxInterpreter_ExtCtrls.h"
#include "SysUtils.h"
#include "gfx/Graphics.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "win/Windows.h"

namespace {
using namespace kx;
using namespace kxtest;

TEST(AdapterCounts, ExtCtrlsRegistersWhatItPublishes) {
  TCountingAdapter A;
  KxInterpreter_ExtCtrls::RegisterKxInterpreterAdapter(&A);
  // classes, gets, sets, igets, isets, routines, consts, events
  EXPECT_EQ(A.Counts, (std::array<int, rkKinds>{13, 33, 20, 2, 2, 0, 17, 0}));
  for (const char* Name : {"TShape", "TPaintBox", "TImage", "TBevel", "TTimer", "TPanel", "TPage", "TNotebook",
                           "THeader", "TRadioGroup", "TSplitter"})
    EXPECT_TRUE(GetClass(Name)) << Name;
}

using ScriptExtCtrls = TScriptFormTest;

TEST_F(ScriptExtCtrls, FormOfExtraControlsDrivenByClockAndMouse) {
  P.SetSource(R"(
    unit Main;
    var F: TForm; T: TTimer; S: TShape; G: TRadioGroup; Ticks, Picked: Integer; Moves: Integer;
    procedure Tick(Sender: TObject);
    begin
      Ticks := Ticks + 1;
      if Ticks = 1 then S.Brush.Color := clRed else S.Shape := stEllipse;
      if Ticks = 2 then T.Enabled := False;
    end;
    procedure GroupClick(Sender: TObject); begin Picked := G.ItemIndex; end;
    procedure Moved(Sender: TObject); begin Moves := Moves + 1; end;
    function Build: TForm;
    var Pn: TPanel; Sp: TSplitter; I: TImage; B: TBevel; N: TNotebook; H: THeader; PB: TPaintBox;
    begin
      F := TForm.CreateNew(nil); F.SetBounds(20, 20, 400, 300); F.Color := clWhite;
      Pn := TPanel.Create(F); Pn.Name := 'Left'; Pn.Parent := F; Pn.Align := alLeft; Pn.Width := 100;
      Pn.Color := clLime; Pn.BevelOuter := bvNone;
      Sp := TSplitter.Create(F); Sp.Name := 'Split'; Sp.Parent := F; Sp.Left := 100; Sp.Align := alLeft;
      Sp.Beveled := True; Sp.MinSize := 20; Sp.OnMoved := Moved;
      S := TShape.Create(F); S.Name := 'Shape'; S.Parent := F; S.SetBounds(150, 10, 60, 40);
      S.Brush.Color := clBlue; S.Pen.Color := clBlue;
      I := TImage.Create(F); I.Name := 'Image'; I.Parent := F; I.SetBounds(230, 10, 40, 40);
      I.Canvas.Brush.Color := clYellow; I.Canvas.FillRect(Rect(0, 0, 40, 40));
      B := TBevel.Create(F); B.Parent := F; B.SetBounds(150, 60, 100, 4); B.Shape := bsTopLine;
      G := TRadioGroup.Create(F); G.Name := 'Group'; G.Parent := F; G.SetBounds(150, 80, 120, 90);
      G.Items.Add('one'); G.Items.Add('two'); G.Items.Add('three'); G.OnClick := GroupClick;
      N := TNotebook.Create(F); N.Name := 'Book'; N.Parent := F; N.SetBounds(280, 80, 100, 90);
      N.Pages.Add('Second'); N.Pages[0] := 'First'; N.ActivePage := 'Second';
      H := THeader.Create(F); H.Name := 'Head'; H.Parent := F; H.SetBounds(150, 180, 200, 20);
      H.Sections.Add('A'); H.Sections.Add('B'); H.SectionWidth(0) := 70; H.Sections[1] := 'Bee';
      PB := TPaintBox.Create(F); PB.Parent := F; PB.SetBounds(150, 210, 20, 20);
      T := TTimer.Create(F); T.Interval := 60000; T.OnTimer := Tick;
      F.Show;
      Result := F;
    end;
    function HeadWidth: Integer; begin Result := THeader(F.FindComponent('Head')).SectionWidth(0); end;
    function State: String;
    begin Result := IntToStr(Ticks) + ' ' + IntToStr(Picked) + ' ' + IntToStr(Moves); end;
    end.)");
  P.Compile();
  Form.reset(static_cast<TForm*>(V2O(P.CallFunction("Build", nullptr, {}))));
  ASSERT_TRUE(Form);
  Pump();
  auto* Shape = Child<TShape>("Shape");
  auto* Book = Child<TNotebook>("Book");
  auto* Head = Child<THeader>("Head");
  EXPECT_EQ(Book->Pages()->Strings(0), "First");
  EXPECT_EQ(Book->GetPageIndex(), 1);
  EXPECT_EQ(Head->GetSectionWidth(0), 70);
  EXPECT_EQ(Head->Sections()->Strings(1), "Bee");

  // The timer fires only as the clock moves and the queue is pumped; the
  // script stops it after two ticks.
  Pump();
  EXPECT_EQ(P.CallFunction("State", nullptr, {}).AsString(), "0 0 0");
  AdvanceTickCount(60000);
  Pump();
  EXPECT_EQ(Shape->Brush()->GetColor(), clRed);
  AdvanceTickCount(60000);
  Pump();
  EXPECT_EQ(Shape->GetShape(), stEllipse);
  AdvanceTickCount(600000);
  Pump();
  EXPECT_EQ(P.CallFunction("State", nullptr, {}).AsString(), "2 0 0");

  // A click on the group's third button runs the script's OnClick.
  auto* Group = Child<TRadioGroup>("Group");
  SimulateClick(Group->Buttons(2)->ClientToScreen(TPoint(4, 4)));
  Pump();
  EXPECT_EQ(Group->GetItemIndex(), 2);
  // Dragging the splitter 20 pixels to the right widens the panel beside it.
  auto* Split = Child<TSplitter>("Split");
  TPoint From = Split->ClientToScreen(TPoint(1, 50));
  SimulateMouseDown(From);
  SimulateMouseMove(TPoint(From.X + 10, From.Y));
  SimulateMouseMove(TPoint(From.X + 20, From.Y));
  SimulateMouseUp(TPoint(From.X + 20, From.Y));
  Pump();
  EXPECT_EQ(Child<TPanel>("Left")->Width(), 120);
  EXPECT_EQ(P.CallFunction("State", nullptr, {}).AsString(), "2 2 1");
  // Dragging the first section's right edge widens it; the script reads the width.
  TPoint Edge = Head->ClientToScreen(TPoint(70, 10));
  SimulateMouseDown(Edge);
  SimulateMouseMove(TPoint(Edge.X + 25, Edge.Y));
  SimulateMouseUp(TPoint(Edge.X + 25, Edge.Y));
  Pump();
  EXPECT_EQ(P.CallFunction("HeadWidth", nullptr, {}).AsInteger(), 95);

  // The rendered form: the panel, the red ellipse, the image's yellow bitmap.
  std::unique_ptr<TBitmap> Img(Form->GetFormImage());
  ASSERT_TRUE(Img);
  TCanvas* C = Img->Canvas();
  EXPECT_EQ(C->GetPixel(20, 100), TColor(0x00FF00));
  TPoint Mid = Form->ScreenToClient(Shape->ClientToScreen(TPoint(30, 20)));
  TPoint Corner = Form->ScreenToClient(Shape->ClientToScreen(TPoint(1, 1)));
  EXPECT_EQ(C->GetPixel(Mid.X, Mid.Y), TColor(0x0000FF));
  EXPECT_EQ(C->GetPixel(Corner.X, Corner.Y), TColor(0xFFFFFF));  // outside the ellipse
  TPoint InImage = Form->ScreenToClient(Child<TImage>("Image")->ClientToScreen(TPoint(20, 20)));
  EXPECT_EQ(C->GetPixel(InImage.X, InImage.Y), TColor(0x00FFFF));
}

TEST_F(ScriptExtCtrls, MembersBeyondThePublishedOnes) {
  struct TCase {
    const char* Body;
    const char* Expected;
  };
  const TCase Cases[] = {
      // Interval is unsigned: its full range is taken and read back as a signed integer.
      {"T.Interval := 4294967295; Result := T.Interval", "-1"},
      {"T.Interval := 250; Result := T.Interval", "250"},
      {"B.Shape := bsFrame; Result := B.Shape", "1"},
      {"Result := IntToStr(bsLowered) + IntToStr(bsBox) + IntToStr(bvRaised) + IntToStr(stCircle)", "0025"},
      // SectionWidth takes its index in parentheses; with brackets it lacks its argument.
      {"H.Sections.Add('x'); Result := H.SectionWidth(0)", "64"},
      {"H.Sections.Add('x'); Result := H.SectionWidth[0]", "error 182"},
      {"H.SectionWidth(3) := 5", "EListError"},
      {"Result := N.Pages[0] + IntToStr(N.Pages.Count)", "Default1"},
      {"N.Pages[5] := 'x'", "List index out of bounds"},
      // A wrong class for an object property is an invalid cast, published or not.
      {"S.Brush := S.Pen", "EInvalidCast"},
      {"I.Picture := S", "EInvalidCast"},
      {"S.Brush := 42", "EInvalidCast"},
      {"S.StyleChanged(S); Result := S.Shape", "0"},
      {"Sp.MinSize := 0", "ERangeError"},
      // The image's canvas draws on its bitmap, made at the image's size.
      {"if I.Canvas = I.Picture.Bitmap.Canvas then Result := IntToStr(I.Picture.Width) + ' ' + IntToStr(I.Picture.Height)",
       "105 105"},
      {"I.Picture.Icon; I.Canvas", "EInvalidOperation"},
      // AutoSize goes through the control's setter: the image takes its picture's size.
      {"I.Canvas; I.Picture.Bitmap.Width := 30; I.AutoSize := True; Result := I.Width", "30"},
      // The header's sizing events have no script event type.
      {"H.OnSized := nil; Result := 'ok'", "ok"},
  };
  for (const TCase& C : Cases) {
    String Got = ScriptOutcome(
        String("var T: TTimer; B: TBevel; H: THeader; N: TNotebook; S: TShape; Sp: TSplitter; I: TImage; begin"
               " T := TTimer.Create(nil); B := TBevel.Create(nil); H := THeader.Create(nil);"
               " N := TNotebook.Create(nil); S := TShape.Create(nil); Sp := TSplitter.Create(nil);"
               " I := TImage.Create(nil); try ") +
        C.Body +
        "; finally T.Free; B.Free; H.Free; N.Free; S.Free; Sp.Free; I.Free; end; end");
    EXPECT_NE(Got.find(C.Expected), String::npos) << C.Body << " gave " << Got.c_str();
  }
}

// A script may free a timer, or stop it, from inside the timer's own OnTimer.
TEST_F(ScriptExtCtrls, TimerFreedOrStoppedInsideItsOwnOnTimer) {
  P.SetSource(R"(
    unit Main;
    var Owned, Loose: TTimer; Ticks: Integer;
    procedure FreeMe(Sender: TObject); begin Ticks := Ticks + 1; Owned.Free; Owned := nil; end;
    procedure StopMe(Sender: TObject); begin Ticks := Ticks + 10; Loose.OnTimer := nil; Loose.Interval := 0; end;
    function Build: TForm;
    begin
      Result := TForm.CreateNew(nil);
      Owned := TTimer.Create(Result); Owned.Interval := 10; Owned.OnTimer := FreeMe;
      Loose := TTimer.Create(nil); Loose.Interval := 10; Loose.OnTimer := StopMe;
    end;
    function Ticked: Integer; begin Result := Ticks; end;
    procedure Clear; begin Loose.Free; end;
    end.)");
  P.Compile();
  Form.reset(static_cast<TForm*>(V2O(P.CallFunction("Build", nullptr, {}))));
  for (int I = 0; I < 3; ++I) {
    AdvanceTickCount(20);
    Pump();
  }
  EXPECT_EQ(P.CallFunction("Ticked", nullptr, {}).AsInteger(), 11);
  EXPECT_EQ(Form->ComponentCount(), 0);
  P.CallFunction("Clear", nullptr, {});
}

// The header's section events and the splitter's resize query have no
// script event type: binding one is refused, never stored half-made.
TEST_F(ScriptExtCtrls, SectionAndResizeEventsCannotBeBound) {
  THeader H(nullptr);
  TSplitter S(nullptr);
  P.SetOnGetValue([&](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
    if (SameText(Id, "H")) V = O2V(&H), Done = true;
    if (SameText(Id, "S")) V = O2V(&S), Done = true;
  });
  P.SetSource(R"(
    unit U;
    procedure Sized(Sender: TObject; ASection, AWidth: Integer); begin end;
    procedure Query(Sender: TObject; var NewSize: Integer; var Accept: Boolean); begin end;
    procedure BindSized; begin H.OnSized := Sized; end;
    procedure BindQuery; begin S.OnCanResize := Query; end;
    end.)");
  P.Compile();
  for (const char* Bind : {"BindSized", "BindQuery"}) {
    try {
      P.CallFunction(Bind, nullptr, {});
      ADD_FAILURE() << Bind << " bound";
    } catch (EKxInterpreterError& E) {
      EXPECT_NE(E.Message().find("not registered"), String::npos) << E.Message().c_str();
    }
  }
  EXPECT_FALSE(H.OnSized);
  EXPECT_FALSE(S.OnCanResize);
}

}  // namespace
