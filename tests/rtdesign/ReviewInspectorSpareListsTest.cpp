// A component made where a freed one lived (the same address) after the rows
// of the freed one went, shown in two inspectors beside another component:
// it is followed on its own, and its end tells exactly its rows, also when
// an editor is open on one of them and the editor's exit handler shows a new
// component and frees another while the rows are being told. The program may
// end with all of this alive.
#include <cstdlib>
#include <functional>
#include <new>
#include <vector>

#include "InspectorControlSupport.h"

namespace insptest::reviewsparelists {

// Room for one button, made and freed in place, so that the next button made
// there has the address of the last.
struct SpareListsRoom {
  alignas(TButton) unsigned char Bytes[sizeof(TButton)];
  TButton* Make(const String& Name) {
    auto* B = new (Bytes) TButton(nullptr);
    B->SetName(Name);
    B->SetHint(Name);
    return B;
  }
  static void Free(TButton*& B) {
    B->~TButton();
    B = nullptr;
  }
};

class ReviewInspectorSpareLists : public TypedInspectorUiFixture {
 protected:
  // The rows showing Obj's Hint in I that still read a value.
  static int SpareListsLiveHints(TKxInspector* I, const String& Hint) {
    int N = 0;
    for (Integer K = 0; K < I->GetRoot()->GetCount(); ++K) {
      TKxCustomInspectorItem* Row = I->GetRoot()->GetItems(K);
      if (Row->GetDisplayName() != "Hint" || !Row->GetData() || !Row->GetData()->IsInitialized()) continue;
      if (Row->GetValueText() == Hint) ++N;
    }
    return N;
  }
};

TEST_F(ReviewInspectorSpareLists, AComponentWhereAFreedOneLivedIsFollowedOnItsOwn) {
  struct Case {
    const char* Name;
    // Ends the rows of the first button (or the button under them).
    std::function<void(TKxInspector*&, TButton*&)> End;
    bool EditorOpen;  // on the later button's Hint row in the fixture's inspector when it goes
  };
  const Case Cases[] = {
      {"rows cleared", [](TKxInspector*& I, TButton*&) { I->GetRoot()->Clear(); }, false},
      {"freed under its rows", [](TKxInspector*&, TButton*& B) { SpareListsRoom::Free(B); }, false},
      {"inspector freed",
       [](TKxInspector*& I, TButton*&) {
         delete I;
         I = nullptr;
       },
       false},
      {"freed under its rows, an editor open on the later one",
       [](TKxInspector*&, TButton*& B) { SpareListsRoom::Free(B); }, true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    SpareListsRoom Room;
    TKxInspector* Other = PlaceInspector(Form);
    Other->SetLeft(320);
    TButton* First = Room.Make("First");
    for (TKxInspector* I : {Insp, Other}) TKxInspectorPropData::New(I->GetRoot(), First, tkProperties);
    Pump();
    ASSERT_EQ(SpareListsLiveHints(Other, "First"), 1);
    C.End(Other, First);
    Pump();
    if (First) SpareListsRoom::Free(First);
    if (!Other) {
      Other = PlaceInspector(Form);
      Other->SetLeft(320);
    }
    EXPECT_EQ(SpareListsLiveHints(Insp, "First"), 0);
    // The later button has the first one's address.
    TButton* Later = Room.Make("Later");
    ASSERT_EQ(static_cast<void*>(Later), static_cast<void*>(Room.Bytes));
    auto* Beside = new TEdit(Form);
    Beside->SetHint("Beside");
    for (TKxInspector* I : {Insp, Other}) {
      I->GetRoot()->Clear();
      TKxInspectorPropData::New(I->GetRoot(), Later, tkProperties);
      TKxInspectorPropData::New(I->GetRoot(), Beside, tkProperties);
    }
    Pump();
    for (TKxInspector* I : {Insp, Other}) {
      EXPECT_EQ(SpareListsLiveHints(I, "Later"), 1);
      EXPECT_EQ(SpareListsLiveHints(I, "Beside"), 1);
    }
    // The exit handler of an editor open on the later button's row, run as
    // the button's rows are told: it shows a new component in the other
    // inspector and frees the one beside.
    auto* Shown = new TButton(Form);
    Shown->SetHint("Shown");
    int Exits = 0;
    if (C.EditorOpen) {
      for (Integer K = 0; K < Insp->GetRoot()->GetCount(); ++K) {
        TKxCustomInspectorItem* Row = Insp->GetRoot()->GetItems(K);
        if (Row->GetDisplayName() == "Hint" && Row->GetValueText() == "Later") Insp->SetSelected(Row);
      }
      Click(NameAt(Insp->GetSelectedIndex()));
      ASSERT_TRUE(Editor());
      ASSERT_EQ(Editor()->GetText(), "Later");
      Editor()->OnExit = TNotifyEvent([&, Other](TObject*) {
        if (Exits++) return;
        TKxInspectorPropData::New(Other->GetRoot(), Shown, tkProperties);
        delete Beside;
        Beside = nullptr;
      });
    }
    SpareListsRoom::Free(Later);
    Pump();
    EXPECT_EQ(Exits, C.EditorOpen ? 1 : 0);
    for (TKxInspector* I : {Insp, Other}) {
      EXPECT_EQ(SpareListsLiveHints(I, "Later"), 0);
      EXPECT_EQ(SpareListsLiveHints(I, "Beside"), Beside ? 1 : 0);
    }
    EXPECT_EQ(SpareListsLiveHints(Other, "Shown"), C.EditorOpen ? 1 : 0);
    // Each component left still tells its rows.
    delete Beside;
    delete Shown;
    Pump();
    for (TKxInspector* I : {Insp, Other})
      for (const char* H : {"Beside", "Shown"}) EXPECT_EQ(SpareListsLiveHints(I, H), 0) << H;
    delete Other;
    Insp->Clear();
    Pump();
  }
}

// The program ends with lists kept for reuse and components followed on
// reused lists, in two inspectors, one with an editor open.
TEST(ReviewInspectorSpareListsExit, TheProgramEndsWithKeptListsAlive) {
  EXPECT_EXIT(
      {
        TForm* F = CreateNewForm<TForm>(nullptr);
        F->SetBounds(0, 0, 640, 400);
        std::vector<TKxInspector*> Insps;
        for (int K = 0; K < 2; ++K) {
          auto* I = new TKxInspector(F);
          I->SetParent(F);
          I->SetBounds(K * 320, 0, 300, 300);
          Insps.push_back(I);
        }
        auto ShowButtons = [&](int N) {
          for (int K = 0; K < N; ++K) {
            auto* B = new TButton(F);
            B->SetParent(F);
            for (TKxInspector* I : Insps) TKxInspectorPropData::New(I->GetRoot(), B, tkProperties);
          }
        };
        F->Show();
        ShowButtons(5);
        Pump();
        for (TKxInspector* I : Insps) I->GetRoot()->Clear();
        ShowButtons(2);
        Insps[0]->SetSelectedIndex(3);
        Insps[0]->SetFocus();
        Pump();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace insptest::reviewsparelists
