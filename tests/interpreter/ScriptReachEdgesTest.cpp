// Scripts that reach past their objects, driven as a script author would:
// a form freed, released or closed inside its own click while a modal loop
// handles the messages, nil beside well-formed records, freed objects handed
// back, focus on a control that moves to a form that goes, recursion through
// the framework, every plain message with the values at the ends of its range.
#include <gtest/gtest.h>

#include "AdapterKit.h"
#include "vcl/ComCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "win/Messages.h"
#include "win/Windows.h"

namespace {
using namespace kx;
using namespace kxtest;

struct TTReachEdgeSpy : TComponent {
  bool Gone = false;
  explicit TTReachEdgeSpy(TComponent* Watched) : TComponent(nullptr) { Watched->FreeNotification(this); }
  void Notification(TComponent* C, TOperation Op) override {
    TComponent::Notification(C, Op);
    if (Op == opRemove) Gone = true;
  }
};

// The click frees, releases or closes its form (OnClose chooses caFree),
// then shows a modal form: the modal loop handles the messages while the
// click still runs, and the form waits until the click is over.
TEST(ScriptReachEdges, FormGoneInItsClickSurvivesAModalLoop) {
  // The modal form is answered once its loop has run.
  Application->SetModalHook([](TCustomForm* M) { PostMessage(M->Handle(), WM_CLOSE, 0, 0); });
  for (const char* How : {"Form.Free", "Form.Release", "TForm(Form).Close"}) {
    SCOPED_TRACE(How);
    ResetInputState();
    TForm* F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(50, 50, 300, 200);
    auto* B = new TButton(F);
    B->SetName("Button1");
    B->SetParent(F);
    B->SetBounds(10, 10, 75, 25);
    F->OnClose = TCloseEvent([](TObject*, TCloseAction& Action) { Action = caFree; });
    TTReachEdgeSpy Spy(F);
    TUnitsScript P;
    P.SetOnGetValue([&](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
      if (SameText(Id, "Host")) V = O2V(F), Done = true;
      if (SameText(Id, "Btn")) V = O2V(B), Done = true;
    });
    P.SetSource("unit Keeper;\n"
                "var Form: TObject; Log: String;\n"
                "procedure Handle(Sender: TObject);\n"
                "var M: TForm;\n"
                "begin\n"
                "  " + String(How) + ";\n"
                "  M := TForm.CreateNew(nil);\n"
                "  try M.ShowModal; finally M.Free; end;\n"
                "  Log := Log + TControl(Sender).Name;\n"
                "end;\n"
                "procedure Bind; begin Form := Host; Btn.OnClick := Handle; end;\n"
                "function GetLog: String; begin Result := Log; end;\n"
                "end.");
    P.Compile();
    P.CallFunction("Bind", nullptr, {});
    F->Show();
    Application->ProcessMessages();
    SimulateClick(B->ClientToScreen(TPoint(5, 5)));
    Application->ProcessMessages();
    EXPECT_EQ(P.CallFunction("GetLog", nullptr, {}).AsString(), "Button1");
    Application->ProcessMessages();
    EXPECT_TRUE(Spy.Gone);
    if (!Spy.Gone) delete F;
  }
  Application->SetModalHook(nullptr);
}

// nil where an object goes, with every other argument well formed (a
// rectangle where a rectangle goes): the member refuses or carries on.
TEST(ScriptReachEdges, NilBesideWellFormedArguments) {
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  F->SetBounds(0, 0, 200, 150);
  auto* Lv = new TListView(F.get());
  Lv->SetParent(F.get());
  TUnitsScript P;
  P.SetOnGetValue([&](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
    if (SameText(Id, "Host")) V = O2V(F.get()), Done = true;
    if (SameText(Id, "LV")) V = O2V(Lv), Done = true;
  });
  const char* Cases[] = {
      "var B: TBitmap; begin B := TBitmap.Create; try B.Width := 9; B.Height := 9; "
      "B.Canvas.CopyRect(Rect(0, 0, 4, 4), nil, Rect(0, 0, 4, 4)); finally B.Free; end; end",
      "var B: TBitmap; begin B := TBitmap.Create; try B.Width := 9; B.Height := 9; "
      "B.Canvas.StretchDraw(Rect(0, 0, 4, 4), nil); finally B.Free; end; end",
      "var B: TBitmap; begin B := TBitmap.Create; try B.Width := 9; B.Height := 9; "
      "B.Canvas.BrushCopy(Rect(0, 0, 4, 4), nil, Rect(0, 0, 4, 4), 0); finally B.Free; end; end",
      "var B: TBitmap; begin B := TBitmap.Create; try B.Width := 9; B.Height := 9; "
      "B.Canvas.Draw(1, 1, nil); finally B.Free; end; end",
      "begin Host.ScrollInView(nil); end",
      "begin Host.FocusControl(nil); end",
      "begin Host.SendCancelMode(nil); end",
      "begin Host.ActiveControl := nil; end",
      "begin LV.GetNextItem(nil, 4, 16); end",
      "begin LV.Items.IndexOf(nil); end",
      "begin LV.Selected := nil; LV.ItemFocused := nil; LV.DropTarget := nil; end",
      "begin Application.ControlDestroyed(nil); end",
      "begin GetParentForm(nil); end",
      "begin ValidParentForm(nil); end",
      "begin Host.ContainsControl(nil); end",
      "begin Host.GetTabOrderList(nil); end",
      "begin Host.Perform(12, 0, 0); end",   // WM_SETTEXT with no text
      "begin Host.Perform(13, 100, 0); end",  // WM_GETTEXT with no buffer
  };
  for (const char* Case : Cases) {
    SCOPED_TRACE(Case);
    const String Source = String(Case).rfind("var ", 0) == 0 || String(Case).rfind("begin", 0) == 0
                              ? String(Case)
                              : "begin " + String(Case) + "; end";
    // The framework refuses or does nothing (the sanitizers watch for a
    // read through nil); no interpreter error stops the call short.
    const String Got = OutcomeOf(P, Source);
    EXPECT_NE(Got.rfind("error ", 0), 0u) << Got;
  }
}

// A script hands back an object that is gone: one it freed itself, one its
// panel took along, one the host freed.
TEST(ScriptReachEdges, FreedObjectsHandedBack) {
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto* Pn = new TPanel(F.get());
  Pn->SetParent(F.get());
  auto* Inner = new TButton(F.get());
  Inner->SetParent(Pn);
  auto* Other = new TButton(F.get());
  Other->SetParent(F.get());
  TUnitsScript P;
  P.SetOnGetValue([&](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
    if (SameText(Id, "Host")) V = O2V(F.get()), Done = true;
    if (SameText(Id, "Pn")) V = O2V(Pn), Done = true;
    if (SameText(Id, "Other")) V = O2V(Other), Done = true;
  });
  P.SetSource("unit Hand;\n"
              "var Kept: TControl;\n"
              "procedure Keep; begin Kept := Pn.Controls[0]; end;\n"
              "procedure KeepOther; begin Kept := Other; end;\n"
              "function UseIt: String; begin Host.InsertControl(Kept); Kept.Left := 3; Result := 'used'; end;\n"
              "function Own: String; var B: TButton; begin B := TButton.Create(nil); B.Free; "
              "Host.InsertControl(B); Result := 'used'; end;\n"
              "function FreeWithPanel: String; var C: TControl; begin C := Pn.Controls[0]; Pn.Free; "
              "Host.RemoveControl(C); C.Width := 5; Result := 'used'; end;\n"
              "end.");
  P.Compile();
  auto Outcome = [&](const char* Fn) {
    try {
      return VarToStr(P.CallFunction(Fn, nullptr, {}));
    } catch (Exception& E) {
      return String(E.ClassName()) + ": " + E.Message();
    }
  };
  EXPECT_NE(Outcome("Own"), "used");
  P.CallFunction("KeepOther", nullptr, {});
  delete Other;
  EXPECT_NE(Outcome("UseIt"), "used") << "the host freed it";
  EXPECT_NE(Outcome("FreeWithPanel"), "used") << "its panel took it along";
}

// Focus handed to a control on the form that then moves to another form,
// which goes: neither form nor screen keeps pointing at it.
TEST(ScriptReachEdges, FocusedControlMovedToAnotherFormThatGoes) {
  std::unique_ptr<TForm> A(CreateNewForm<TForm>(nullptr));
  A->Show();
  TForm* B = CreateNewForm<TForm>(nullptr);
  B->Show();
  auto* Own = new TEdit(A.get());
  Own->SetParent(A.get());
  Application->ProcessMessages();
  TUnitsScript P;
  P.SetOnGetValue([&](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
    if (SameText(Id, "Host")) V = O2V(A.get()), Done = true;
    if (SameText(Id, "Other")) V = O2V(B), Done = true;
    if (SameText(Id, "Own")) V = O2V(Own), Done = true;
  });
  EXPECT_EQ(OutcomeOf(P, "begin Host.SetFocusedControl(Own); Host.ActiveControl := Own; Own.Parent := Other; "
                         "Result := 'ok'; end"),
            "ok");
  delete B;
  EXPECT_NE(A->GetActiveControl(), static_cast<TWinControl*>(Own));
  EXPECT_NE(Screen->ActiveControl(), static_cast<TWinControl*>(Own));
  // The form still takes the focus, with no control of the gone form.
  A->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(A->GetActiveControl(), nullptr);
}

// Two edits whose change events set each other's text, and a panel whose
// resize event resizes it: the recursion ends with its own message, and the
// program goes on.
TEST(ScriptReachEdges, RecursionThroughTheFrameworkEnds) {
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto* E1 = new TEdit(F.get());
  E1->SetParent(F.get());
  auto* E2 = new TEdit(F.get());
  E2->SetParent(F.get());
  auto* Pn = new TPanel(F.get());
  Pn->SetParent(F.get());
  F->Show();
  TUnitsScript P;
  P.SetOnGetValue([&](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
    if (SameText(Id, "E1")) V = O2V(E1), Done = true;
    if (SameText(Id, "E2")) V = O2V(E2), Done = true;
    if (SameText(Id, "Pn")) V = O2V(Pn), Done = true;
  });
  P.SetSource(R"(
    unit Echo;
    procedure One(Sender: TObject); begin E2.Text := E1.Text + 'a'; end;
    procedure Two(Sender: TObject); begin E1.Text := E2.Text + 'b'; end;
    procedure Grow(Sender: TObject); begin Pn.Width := Pn.Width + 1; end;
    procedure Bind; begin E1.OnChange := One; E2.OnChange := Two; Pn.OnResize := Grow; end;
    end.)");
  P.Compile();
  P.CallFunction("Bind", nullptr, {});
  String Handled;
  Application->OnException = TExceptionEvent([&Handled](TObject*, Exception* E) { Handled = E->Message(); });
  for (int Which = 0; Which < 2; ++Which) {
    String Got;
    Handled.clear();
    try {
      if (Which == 0)
        E1->SetText("x");
      else
        Pn->SetWidth(50);
    } catch (Exception& X) {
      Got = X.Message();
    }
    if (Got.empty()) Got = Handled;  // the framework's handler took it
    EXPECT_NE(Got.find("nest more than 200 deep"), String::npos) << Which << ": " << Got;
  }
  Application->OnException = nullptr;
}

// Every message a script may send, to controls of several kinds, with the
// values at the ends of each parameter's range.
TEST(ScriptReachEdges, EveryPlainMessageAtTheEnds) {
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  F->SetBounds(0, 0, 300, 300);
  std::vector<TControl*> Targets;
  auto Put = [&](TControl* C) {
    C->SetParent(F.get());
    C->SetBounds(10, 10, 120, 40);
    Targets.push_back(C);
  };
  Put(new TEdit(F.get()));
  Put(new TMemo(F.get()));
  auto* Cb = new TComboBox(F.get());
  Cb->Items()->Add("a");
  Put(Cb);
  auto* Lb = new TListBox(F.get());
  Lb->Items()->Add("a");
  Put(Lb);
  Put(new TButton(F.get()));
  Put(new TCheckBox(F.get()));
  Put(new TScrollBar(F.get()));
  Put(new TTrackBar(F.get()));
  Put(new TTreeView(F.get()));
  Put(new TListView(F.get()));
  Put(new TRichEdit(F.get()));
  Put(new TPanel(F.get()));
  Put(new TUpDown(F.get()));
  Put(new TPageControl(F.get()));
  F->Show();
  Application->ProcessMessages();
  TUnitsScript P;
  TControl* Target = nullptr;
  P.SetOnGetValue([&](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
    if (SameText(Id, "T")) V = O2V(Target), Done = true;
  });
  P.SetSource("unit Send;\n"
              "function Go(M, W, L: Integer): String;\n"
              "begin T.Perform(M, W, L); Result := 'ok'; end;\n"
              "end.");
  P.Compile();
  const Integer Ends[] = {0, 1, -1, 0x7FFF, 0xFFFF, 0x10000, MaxInt, -MaxInt - 1, 0xD800, 0x10FFFF, 0x110000};
  // The messages a script may send at all (refused ones raise at once).
  std::vector<Integer> Plain;
  Target = Targets.front();
  for (Integer M = 0; M < 0x0800; ++M) {
    if (M == WM_CLOSE || M == WM_SYSCOMMAND) continue;  // the form would go
    try {
      P.CallFunction("Go", nullptr, {Variant(M), Variant(0), Variant(0)});
      Plain.push_back(M);
    } catch (Exception&) {
    }
    ReleaseCapture();
  }
  EXPECT_FALSE(Plain.empty());
  for (TControl* C : Targets) {
    Target = C;
    for (Integer M : Plain)
      for (Integer W : Ends)
        for (Integer L : {0, 1, -1, MaxInt}) {
          try {
            P.CallFunction("Go", nullptr, {Variant(M), Variant(W), Variant(L)});
          } catch (Exception&) {
            // a parameter the message takes only as 0
          }
          ReleaseCapture();
        }
    Application->ProcessMessages();
  }
}

}  // namespace
