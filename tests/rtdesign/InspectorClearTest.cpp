// Clearing the rows the way users reach it: with an editor open (what the
// handlers see while the rows go), handlers that free the inspector or its
// form in the middle of a clear, rows made again where freed ones lived
// (selected, expanded, edited and collapsed again), an inspected component
// freed under the rows, and the pooled storage the rows live in.
#include <algorithm>
#include <cstring>
#include <functional>
#include <random>

#include "InspectorControlSupport.h"
#include "KxInspector.internal.h"

namespace insptest::clearing {

class InspectorClear : public TypedInspectorUiFixture {
 protected:
  // Clicks the expand button of the row as last painted.
  void ClickButtonOf(const String& Name) {
    Shoot();
    const TRect B = Row(Name)->GetRects(iprBtnDstRect);
    ASSERT_FALSE(B.IsEmpty());
    Click(TPoint((B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2));
    Shoot();
  }
  // Types Text over the row's value and stores it with Enter.
  void EditRow(const String& Name, const String& Text) {
    PickRow(Name);
    if (HasFatalFailure()) return;
    Editor()->SelectAll();
    Type(Text);
    Key(VK_RETURN);
  }
};

// What the inspector's handlers saw, in order.
struct TClearLog {
  std::vector<String> Seen;
  void Hook(TKxCustomInspector* I) {
    I->BeforeSelection = TInspectorItemBeforeSelectEvent([this](TObject*, TKxCustomInspectorItem* New, bool&) {
      Seen.push_back("before " + (New ? New->GetDisplayName() : String("none")));
    });
    I->OnItemValueChanged = TInspectorItemEvent([this, I](TObject*, TKxCustomInspectorItem* Item) {
      // The row is still there, with its value, among all the others.
      Seen.push_back("changed " + Item->GetDisplayName() + "=" + Item->GetValueText() + " rows " +
                     IntToStr(I->GetRoot()->GetCount() > 1 ? 1 : 0));
    });
    I->OnItemSelected = TNotifyEvent([this, I](TObject*) {
      Seen.push_back(String("selected ") + (I->GetSelected() ? I->GetSelected()->GetDisplayName() : "none"));
    });
  }
};

// ---------------------------------------------------------------------------
// An editor open while the rows go
// ---------------------------------------------------------------------------
TEST_F(InspectorClear, AnOpenEditorEndsAsBeforeAndTheRowsAreMadeAgain) {
  // A row selected directly under the root moves the selection off before
  // it goes, which stores what was typed; a row inside a category goes with
  // the category and its editor is dropped with nothing stored.
  struct Case {
    const char* Name;
    bool Category;
    std::function<void(TKxInspector*)> Clear;
    std::vector<String> Seen;
    const char* Stored;
  };
  const std::vector<String> Applied = {"before none", "changed Hint=typed rows 1", "selected none"};
  const Case Cases[] = {
      {"root cleared", false, [](TKxInspector* I) { I->GetRoot()->Clear(); }, Applied, "typed"},
      {"inspector cleared", false, [](TKxInspector* I) { I->Clear(); }, Applied, "typed"},
      {"nothing inspected", false, [](TKxInspector* I) { I->SetInspectObject(nullptr); }, Applied, "typed"},
      {"category cleared", true, [](TKxInspector* I) { I->GetRoot()->Clear(); }, {}, "old"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Button->SetHint("old");
    if (C.Category)
      Insp->AddComponent(Button, "Button", true);
    else
      Insp->SetInspectObject(Button);
    Pump();
    PickRow("Hint");
    if (HasFatalFailure()) return;
    Type("typed");
    TClearLog Log;
    Log.Hook(Insp);
    C.Clear(Insp);
    Pump();
    EXPECT_EQ(Log.Seen, C.Seen);
    EXPECT_EQ(Button->GetHint(), C.Stored);
    EXPECT_EQ(Insp->GetRoot()->GetCount(), 0);
    EXPECT_EQ(Insp->GetSelected(), nullptr);
    EXPECT_EQ(Editor(), nullptr);
    Insp->BeforeSelection = TInspectorItemBeforeSelectEvent();
    Insp->OnItemValueChanged = TInspectorItemEvent();
    Insp->OnItemSelected = TNotifyEvent();
    // Keys reach no freed editor; the rows made again edit as ever.
    Key(VK_DOWN);
    Key(VK_RETURN);
    Insp->SetInspectObject(Button);
    Pump();
    EditRow("Caption", String("After ") + C.Name);
    EXPECT_EQ(Button->Caption(), String("After ") + C.Name);
    Insp->Clear();
  }
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
}

// ---------------------------------------------------------------------------
// Handlers that free the inspector or its form during a clear
// ---------------------------------------------------------------------------
// A data object that hears of every removal and runs a hook on it.
class TClearAllListener : public TKxInspectorVarData {
 public:
  explicit TClearAllListener(void* Address) : TKxInspectorVarData("L", TypeInfo<Integer>(), Address) {}
  bool ListensForRemovals() const override { return true; }
  void NotifyRemoveData(TKxCustomInspectorData* Data) override {
    if (Hook) Hook(Data);
  }
  std::function<void(TKxCustomInspectorData*)> Hook;
};

TEST_F(InspectorClear, HandlersMayFreeTheInspectorOrItsFormMidClear) {
  enum TTrigger { BeforeSelect, Selected, ValueChanged, Listener };
  enum THow { ByRoot, ByInspector, ByNewObject };
  struct Case {
    const char* Name;
    TTrigger Trigger;
    bool FreeForm;
    THow How;
  };
  const Case Cases[] = {
      {"before selection frees the inspector, inspector cleared", BeforeSelect, false, ByInspector},
      {"selected frees the inspector, root cleared", Selected, false, ByRoot},
      {"selected frees the form, another object inspected", Selected, true, ByNewObject},
      {"value stored frees the inspector, inspector cleared", ValueChanged, false, ByInspector},
      {"value stored frees the form, root cleared", ValueChanged, true, ByRoot},
      {"a removal listener frees the inspector, root cleared", Listener, false, ByRoot},
      {"a removal listener frees the form, inspector cleared", Listener, true, ByInspector},
  };
  const Integer Baseline = DataRegister()->GetCount();
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TButton* B = nullptr;
    TForm* F = NewInspectorHostForm(B);
    auto* Other = new TEdit(F);
    Other->SetParent(F);
    auto* I = PlaceInspector(F);
    // The listener lives in an inspector of its own, off the form.
    auto* Watcher = new TKxCustomInspector(nullptr);
    Integer Anchor = 0;
    auto* L = static_cast<TClearAllListener*>(DataRegister()->Add(new TClearAllListener(&Anchor)));
    L->NewItem(Watcher->GetRoot());
    F->Show();
    Pump();
    I->SetInspectObject(B);
    for (Integer K = 0; K < I->VisibleCount(); ++K)
      if (I->VisibleItems(K)->GetDisplayName() == "Hint") I->SetSelectedIndex(K);
    ASSERT_TRUE(I->GetSelected() && I->GetSelected()->GetEditCtrl());
    if (C.Trigger == ValueChanged) I->GetSelected()->GetEditCtrl()->SetText("typed");
    bool Fired = false;
    std::weak_ptr<void> InspAlive = I->GetAliveToken();
    auto Free = [&] {
      if (Fired) return;
      Fired = true;
      if (C.FreeForm) {
        delete F;
        F = nullptr;
      } else {
        delete I;
      }
    };
    switch (C.Trigger) {
      case BeforeSelect:
        I->BeforeSelection = TInspectorItemBeforeSelectEvent([&](TObject*, TKxCustomInspectorItem*, bool&) { Free(); });
        break;
      case Selected: I->OnItemSelected = TNotifyEvent([&](TObject*) { Free(); }); break;
      case ValueChanged:
        I->OnItemValueChanged = TInspectorItemEvent([&](TObject*, TKxCustomInspectorItem*) { Free(); });
        break;
      case Listener:
        L->Hook = [&](TKxCustomInspectorData*) { Free(); };
        break;
    }
    switch (C.How) {
      case ByRoot: I->GetRoot()->Clear(); break;
      case ByInspector: I->Clear(); break;
      case ByNewObject: I->SetInspectObject(Other); break;
    }
    Pump();
    EXPECT_TRUE(Fired);
    EXPECT_TRUE(InspAlive.expired());
    L->Hook = nullptr;
    delete F;
    delete Watcher;
    Pump();
    // Every data object the freed rows showed went with them.
    EXPECT_EQ(DataRegister()->GetCount(), Baseline);
  }
}

// ---------------------------------------------------------------------------
// Rows made again where freed ones lived
// ---------------------------------------------------------------------------
TEST_F(InspectorClear, RowsMadeAgainSelectExpandEditAndCollapseAsTheFirst) {
  // New rows take the places the freed ones left: nothing the inspector
  // kept of the old rows (their places in the list, the selection, what a
  // paint measured) may stick to the new ones.
  Insp->SetInspectObject(Button);
  Pump();
  const Integer Rows = Insp->VisibleCount();
  for (Integer Round = 0; Round < 4; ++Round) {
    SCOPED_TRACE("round " + IntToStr(Round));
    if (Round % 2)
      Insp->GetRoot()->Clear();
    else
      Insp->Clear();
    EXPECT_EQ(Insp->VisibleCount(), 0);
    EXPECT_EQ(Insp->GetSelected(), nullptr);
    Repaint();
    Insp->SetInspectObject(Button);
    Pump();
    ASSERT_EQ(Insp->VisibleCount(), Rows);
    EXPECT_EQ(Insp->GetSelected(), nullptr);
    // Open the font's rows with a click on the plus (where this paint put
    // it), store a size, close them with a click on the minus.
    PickRow("Font");
    if (HasFatalFailure()) return;
    ClickButtonOf("Font");
    ASSERT_TRUE(Row("Font")->GetExpanded());
    EXPECT_GT(Insp->VisibleCount(), Rows);
    EditRow("Size", IntToStr(9 + Round));
    EXPECT_EQ(Button->GetFont()->GetSize(), 9 + Round);
    EXPECT_EQ(Row("Size")->GetValueText(), IntToStr(9 + Round));
    ClickButtonOf("Font");
    EXPECT_FALSE(Row("Font")->GetExpanded());
    EXPECT_EQ(Insp->VisibleCount(), Rows);
    // A click lands on the row drawn there, not on one that went.
    EditRow("Caption", "Round" + IntToStr(Round));
    EXPECT_EQ(Button->Caption(), "Round" + IntToStr(Round));
  }
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
}

// ---------------------------------------------------------------------------
// An inspected component freed under the rows
// ---------------------------------------------------------------------------
TEST_F(InspectorClear, AComponentFreedUnderItsRowsThenClearedAndShownAgain) {
  auto* Gone = new TButton(Form);
  Gone->SetParent(Form);
  Gone->SetCaption("gone");
  Insp->SetInspectObject(Gone);
  Pump();
  PickRow("Caption");
  if (HasFatalFailure()) return;
  Type("never stored");
  Row("Font")->SetExpanded(true);
  delete Gone;
  Pump();
  EXPECT_EQ(Insp->GetInspectObject(), nullptr);
  Repaint();
  // Enter has nothing to store to; the rows still go and come back.
  Key(VK_RETURN);
  Insp->GetRoot()->Clear();
  Pump();
  EXPECT_EQ(Insp->GetRoot()->GetCount(), 0);
  Insp->SetInspectObject(Button);
  Pump();
  EditRow("Caption", "shown again");
  EXPECT_EQ(Button->Caption(), "shown again");
  Row("Font")->SetExpanded(true);
  Pump();
  EXPECT_EQ(Row("Size")->GetValueText(), IntToStr(Button->GetFont()->GetSize()));
}

// ---------------------------------------------------------------------------
// The pooled storage
// ---------------------------------------------------------------------------
TEST(InspectorRowPool, SlotsAreReusedAndTheBlocksOfASizeGoWithItsLastSlot) {
  // No idle blocks kept beyond the first of a size.
  TKxInspRowPool Pool(0);
  std::mt19937 Rng(11);
  // Two sizes of one slot class and another class, plus one too large to
  // pool; each slot is filled with its own bytes and checked before it goes.
  struct Slot {
    unsigned char* P;
    size_t Size;
    unsigned char Fill;
  };
  std::vector<Slot> Live;
  auto Take = [&](size_t Size) {
    auto* P = static_cast<unsigned char*>(Pool.Allocate(Size));
    auto Fill = static_cast<unsigned char>(Live.size());
    std::fill(P, P + Size, Fill);
    Live.push_back({P, Size, Fill});
  };
  for (int I = 0; I < 300; ++I) Take(I % 3 == 0 ? 40 : (I % 3 == 1 ? 424 : 420));
  Take(TKxInspRowPool::MaxSlot + 1);
  EXPECT_EQ(Pool.LiveSlots(424), 200u);
  EXPECT_EQ(Pool.LiveSlots(40), 100u);
  EXPECT_GT(Pool.BlockCount(424), 1u);
  // No two slots overlap.
  std::vector<Slot> ByAddress = Live;
  std::sort(ByAddress.begin(), ByAddress.end(), [](const Slot& A, const Slot& B) { return A.P < B.P; });
  for (size_t I = 1; I < ByAddress.size(); ++I)
    EXPECT_LE(ByAddress[I - 1].P + ByAddress[I - 1].Size, ByAddress[I].P);

  std::shuffle(Live.begin(), Live.end(), Rng);
  std::vector<unsigned char*> Freed424;
  for (const Slot& S : Live) {
    if (S.Size == 40) continue;
    ASSERT_TRUE(std::all_of(S.P, S.P + S.Size, [&](unsigned char B) { return B == S.Fill; }));
    if (S.Size != TKxInspRowPool::MaxSlot + 1) Freed424.push_back(S.P);
    Pool.Release(S.P, S.Size);
  }
  std::erase_if(Live, [](const Slot& S) { return S.Size != 40; });
  // The last slot of the size took its blocks along, all but the first.
  EXPECT_EQ(Pool.LiveSlots(424), 0u);
  EXPECT_EQ(Pool.BlockCount(424), 1u);
  EXPECT_EQ(Pool.LiveSlots(40), 100u);
  // The kept block serves the next rows.
  void* Again = Pool.Allocate(424);
  EXPECT_EQ(Pool.BlockCount(424), 1u);
  Pool.Release(Again, 424);
  for (const Slot& S : Live) {
    ASSERT_TRUE(std::all_of(S.P, S.P + S.Size, [&](unsigned char B) { return B == S.Fill; }));
    Pool.Release(S.P, S.Size);
  }
  EXPECT_EQ(Pool.LiveSlots(40), 0u);
  Pool.Purge();
  EXPECT_EQ(Pool.BlockCount(40), 0u);
  EXPECT_EQ(Pool.BlockCount(424), 0u);
}

// Within the idle bound a size's blocks stay whole for the next fill, which
// takes its slots from them without carving new ones; a size that would go
// past the bound gives its blocks back, all but the first.
TEST(InspectorRowPool, IdleBlocksAreKeptForTheNextFillUpToTheBound) {
  TKxInspRowPool Pool(size_t(1) << 20);
  auto Fill = [&](size_t Size, int Count) {
    std::vector<void*> Slots;
    for (int I = 0; I < Count; ++I) {
      Slots.push_back(Pool.Allocate(Size));
      std::memset(Slots.back(), 0x5A, Size);
    }
    return Slots;
  };
  auto Empty = [&](std::vector<void*>& Slots, size_t Size) {
    for (auto It = Slots.rbegin(); It != Slots.rend(); ++It) Pool.Release(*It, Size);
    Slots.clear();
  };
  std::vector<void*> Rows = Fill(304, 2000);  // about 600 KB
  const size_t Blocks = Pool.BlockCount(304);
  ASSERT_GT(Blocks, 1u);
  Empty(Rows, 304);
  EXPECT_EQ(Pool.LiveSlots(304), 0u);
  EXPECT_EQ(Pool.BlockCount(304), Blocks);
  EXPECT_GT(Pool.IdleBytes(), size_t(2000) * 304);
  Rows = Fill(304, 2000);
  EXPECT_EQ(Pool.BlockCount(304), Blocks);
  EXPECT_EQ(Pool.IdleBytes(), 0u);
  Empty(Rows, 304);
  // Another size past the bound: its blocks go, all but the first.
  std::vector<void*> Big = Fill(160, 4000);  // about 640 KB
  ASSERT_GT(Pool.BlockCount(160), 1u);
  Empty(Big, 160);
  EXPECT_EQ(Pool.BlockCount(160), 1u);
  EXPECT_EQ(Pool.BlockCount(304), Blocks);
  EXPECT_LE(Pool.IdleBytes(), (size_t(1) << 20) + (size_t(64) << 10));
  Pool.Purge();
  EXPECT_EQ(Pool.IdleBytes(), 0u);
  EXPECT_EQ(Pool.BlockCount(304), 0u);
  EXPECT_EQ(Pool.BlockCount(160), 0u);
}

}  // namespace insptest::clearing
