// The form placement at work on its own: restoring when its form is first
// shown, saving when the form closes or goes, and getting out of the form's
// way when it is freed first.
#include <memory>
#include <vector>

#include "ExTestSupport.h"
#include "KxAppIniStorage.h"
#include "KxFormPlacement.h"
#include "vcl/StdCtrls.h"

using namespace kx;
using namespace extest;

namespace {

// These tests take a form with an attached placement through show, hide, close and destruction and
// compare its bounds with what the ini storage holds. NewForm builds the pair and leaves the
// placement in Placement, Store seeds the values under Main and Stored reads them back as a
// rectangle. Link makes an ini link write to Log, which shows how often and in what order loading
// and saving happened. The storage is shared by the successive forms of a test and is freed in the
// fixture's destructor, after the forms held by the test body.
class FormPlacementAuto : public ExFixture {
 protected:
  FormPlacementAuto() : Storage(new TKxAppIniFileStorage(nullptr)) {}
  ~FormPlacementAuto() override { delete Storage; }

  // A form named Name with a placement over the storage; the placement's
  // links log into Log.
  TForm* NewForm(const String& Name = "Main") {
    auto* F = new TForm(nullptr);
    // The name becomes the first part of the storage path: a form named Main keeps its left edge
    // in Main\Left, while one named Other does not touch those values.
    F->SetName(Name);
    F->SetBounds(0, 0, 100, 100);
    // The form owns the placement and frees it with itself. Placement refers to the latest form's
    // placement, so it must not be used once that form is gone.
    Placement = new TKxFormPlacement(F);
    Placement->SetAppStorage(Storage);
    return F;
  }
  // The handlers stay on the link when its storage changes, so a link can move to another
  // placement with SetStorage alone.
  void Link(TKxIniLink& L, const String& Tag) {
    L.SetStorage(Placement);
    L.OnLoad = TNotifyEvent([this, Tag](TObject*) { Log.push_back(Tag + ":load"); });
    L.OnSave = TNotifyEvent([this, Tag](TObject*) { Log.push_back(Tag + ":save"); });
  }
  void Store(Integer L, Integer T, Integer W, Integer H) {
    Storage->WriteInteger("Main\\Left", L);
    Storage->WriteInteger("Main\\Top", T);
    Storage->WriteInteger("Main\\Width", W);
    Storage->WriteInteger("Main\\Height", H);
  }
  // The storage keeps width and height, so right and bottom are computed here. Missing values read
  // as -1 and give (-1, -1, -2, -2), which matches no rectangle the tests expect.
  TRect Stored() {
    Integer L = Storage->ReadInteger("Main\\Left", -1), T = Storage->ReadInteger("Main\\Top", -1);
    return TRect(L, T, L + Storage->ReadInteger("Main\\Width", -1), T + Storage->ReadInteger("Main\\Height", -1));
  }

  TKxAppIniFileStorage* Storage;
  TKxFormPlacement* Placement = nullptr;
  std::vector<String> Log;
};

TEST_F(FormPlacementAuto, ShowRestoresCloseStoresAndTheNextFormComesBackThere) {
  Store(40, 50, 300, 200);
  std::unique_ptr<TForm> F(NewForm());
  TKxIniLink L;
  Link(L, "grid");
  F->Show();
  Pump();
  // Width and height turn into edges: 40 + 300 = 340 and 50 + 200 = 250.
  EXPECT_EQ(F->BoundsRect(), TRect(40, 50, 340, 250));
  EXPECT_EQ(Log, std::vector<String>{"grid:load"});

  F->SetBounds(70, 80, 310, 210);
  // Close hides this form without freeing it, so F stays valid for the checks and for the later
  // reset.
  F->Close();
  Pump();
  EXPECT_FALSE(F->GetVisible());
  EXPECT_EQ(Stored(), TRect(70, 80, 380, 290));
  EXPECT_EQ(Log, (std::vector<String>{"grid:load", "grid:save"}));

  // Already saved on close: freeing the hidden form saves nothing more.
  F->SetBounds(1, 1, 50, 50);
  F.reset();
  EXPECT_EQ(Stored(), TRect(70, 80, 380, 290));
  EXPECT_EQ(Log.size(), 2u);

  // The stored location wins over the form's own centring.
  std::unique_ptr<TForm> G(NewForm());
  G->SetPosition(poScreenCenter);
  G->Show();
  Pump();
  EXPECT_EQ(G->BoundsRect(), TRect(70, 80, 380, 290));
}

TEST_F(FormPlacementAuto, OnlyTheFirstShowRestoresAndEveryHideSaves) {
  Store(40, 50, 300, 200);
  std::unique_ptr<TForm> F(NewForm());
  TKxIniLink L;
  Link(L, "a");
  F->Show();
  F->SetBounds(5, 6, 120, 130);
  F->Hide();
  F->Show();
  Pump();
  // The hide has stored these same bounds, so the rectangle would also match after a second
  // restore. The single a:load in the log at the end is what shows that the second show loaded
  // nothing.
  EXPECT_EQ(F->BoundsRect(), TRect(5, 6, 125, 136)) << "a second show keeps the form where it was";
  F->SetBounds(7, 8, 120, 130);
  F->Hide();
  EXPECT_EQ(Stored(), TRect(7, 8, 127, 138));
  EXPECT_EQ(Log, (std::vector<String>{"a:load", "a:save", "a:save"}));
}

TEST_F(FormPlacementAuto, ACloseMessageSavesOnlyWhenTheCloseIsAccepted) {
  std::unique_ptr<TForm> F(NewForm());
  bool CanClose = false;
  // CanClose is captured by reference, so changing the variable later changes the answer to the
  // next WM_CLOSE.
  F->OnCloseQuery = TCloseQueryEvent([&](TObject*, bool& Can) { Can = CanClose; });
  F->Show();
  Pump();
  F->SetBounds(11, 12, 130, 140);
  SendMessage(F->Handle(), WM_CLOSE);
  EXPECT_TRUE(F->GetVisible());
  // Nothing was seeded in this test, so a stored left edge could only come from the refused close.
  EXPECT_FALSE(Storage->ValueStored("Main\\Left"));

  CanClose = true;
  SendMessage(F->Handle(), WM_CLOSE);
  EXPECT_FALSE(F->GetVisible());
  EXPECT_EQ(Stored(), TRect(11, 12, 141, 152));

  // Closed to a minimized form: its state is what there is to keep.
  std::unique_ptr<TForm> G(NewForm("Other"));
  // With caMinimize the form is not hidden, so the save has to come from the accepted close
  // itself. Reading with wsNormal as the default makes a missing value fail the check.
  G->OnClose = TCloseEvent([](TObject*, TCloseAction& A) { A = caMinimize; });
  G->Show();
  Pump();
  SendMessage(G->Handle(), WM_CLOSE);
  EXPECT_EQ(Storage->ReadEnumeration("Other\\WindowState", wsNormal), wsMinimized);
}

TEST_F(FormPlacementAuto, AFormDestroyedWhileShownIsSaved) {
  std::unique_ptr<TForm> F(NewForm());
  TKxIniLink L;
  Link(L, "a");
  F->Show();
  Pump();
  F->SetBounds(21, 22, 150, 160);
  // The form is destroyed while visible, without a close or hide by the test; its last bounds must
  // be saved while it is going.
  F.reset();
  EXPECT_EQ(Stored(), TRect(21, 22, 171, 182));
  EXPECT_EQ(Log, (std::vector<String>{"a:load", "a:save"}));
  // The placement went with its form, and the link, which outlives both, must no longer point to
  // it.
  EXPECT_EQ(L.GetStorage(), nullptr);

  // Released by its close: saved when it goes, once.
  Log.clear();
  TForm* G = NewForm();
  // G has a placement of its own, so the surviving link is attached again; its logging handlers
  // are still set.
  L.SetStorage(Placement);
  // caFree lets the form free itself after the close, hence the raw pointer and no delete. Close
  // and destruction both happen here, yet the log may hold one save.
  G->OnClose = TCloseEvent([](TObject*, TCloseAction& A) { A = caFree; });
  G->Show();
  Pump();
  G->SetBounds(31, 32, 150, 160);
  G->Close();
  Pump();
  EXPECT_EQ(Stored(), TRect(31, 32, 181, 192));
  EXPECT_EQ(Log, (std::vector<String>{"a:load", "a:save"}));
}

TEST_F(FormPlacementAuto, LinksFireInOrderAfterThePlacementsOwnEvents) {
  Store(40, 50, 300, 200);
  std::unique_ptr<TForm> F(NewForm());
  TKxIniLink A, B;
  // The order of these two calls is the order in which the links are expected to fire, on loading
  // and on saving.
  Link(A, "a");
  Link(B, "b");
  Placement->OnRestorePlacement = TNotifyEvent([this](TObject*) { Log.push_back("placement:load"); });
  Placement->OnSavePlacement = TNotifyEvent([this](TObject*) { Log.push_back("placement:save"); });
  F->OnShow = TNotifyEvent([this](TObject*) { Log.push_back("form:show"); });
  F->OnHide = TNotifyEvent([this](TObject*) { Log.push_back("form:hide"); });
  F->Show();
  F->Hide();
  // The placement is in place before the form's own show handling runs, and
  // saved before its hide; the application's events still fire.
  EXPECT_EQ(Log, (std::vector<String>{"placement:load", "a:load", "b:load", "form:show", "placement:save", "a:save",
                                      "b:save", "form:hide"}));
}

TEST_F(FormPlacementAuto, InactiveOrWithoutStorageNothingHappens) {
  struct Case {
    bool Active;
    bool WithStorage;
  };
  // Each case switches off one of the two conditions and leaves the other in place, so either one
  // alone must be enough to stop the placement.
  for (Case C : {Case{false, true}, Case{true, false}}) {
    SCOPED_TRACE(C.Active ? "no storage" : "inactive");
    // Both cases share the storage, so the values are removed and seeded again to keep the second
    // independent of the first.
    Storage->DeleteSubTree("Main");
    Store(40, 50, 300, 200);
    std::unique_ptr<TForm> F(NewForm());
    Placement->SetActive(C.Active);
    if (!C.WithStorage) Placement->SetAppStorage(nullptr);
    F->Show();
    Pump();
    EXPECT_EQ(F->BoundsRect(), TRect(0, 0, 100, 100));
    F->SetBounds(3, 3, 90, 90);
    F->Close();
    // Goes through destruction as well as close, so neither of the two saving points may overwrite
    // the seeded values.
    F.reset();
    EXPECT_EQ(Stored(), TRect(40, 50, 340, 250));
  }
}

TEST_F(FormPlacementAuto, APlacementFreedFirstLeavesTheFormWorking) {
  // Alone on the form: the previous window procedure comes back.
  std::unique_ptr<TForm> F(new TForm(nullptr));
  F->SetName("Main");
  // The form is built by hand because NewForm would attach the placement before the original
  // procedure could be noted.
  TWndMethod Before = F->WindowProc;
  Placement = new TKxFormPlacement(F.get());
  Placement->SetAppStorage(Storage);
  EXPECT_NE(F->WindowProc, Before) << "the placement watches the form";
  // Deleting an owned component also takes it off its owner's list, so the form does not free it a
  // second time.
  delete Placement;
  EXPECT_EQ(F->WindowProc, Before);
  F->Show();
  Pump();
  F->Close();
  Pump();
  EXPECT_FALSE(Storage->ValueStored("Main\\Left"));

  // Subclassed again after the placement: that subclass keeps working, the
  // placement's part only passes messages on.
  std::unique_ptr<TForm> G(NewForm());
  G->Show();
  Pump();
  Integer Closes = 0;
  // Old is now the placement's own procedure. After the placement is deleted this wrapper still
  // calls it, so that procedure must stay callable and hand WM_CLOSE on to the form.
  G->WindowProc = TWndMethod([&Closes, Old = G->WindowProc](TMessage& M) {
    if (M.Msg == WM_CLOSE) ++Closes;
    Old(M);
  });
  delete Placement;
  G->SetBounds(9, 9, 99, 99);
  SendMessage(G->Handle(), WM_CLOSE);
  EXPECT_EQ(Closes, 1);
  EXPECT_FALSE(G->GetVisible());
  EXPECT_FALSE(Storage->ValueStored("Main\\Left"));
  G.reset();
  EXPECT_FALSE(Storage->ValueStored("Main\\Left"));
}

TEST_F(FormPlacementAuto, KeepsTheActiveControlWhenAsked) {
  std::unique_ptr<TForm> F(NewForm());
  Placement->SetOptions(TKxPlacementOptions{fpLocation, fpActiveControl});
  auto* First = new TEdit(F.get());
  First->SetName("First");
  First->SetParent(F.get());
  auto* Second = new TEdit(F.get());
  Second->SetName("Second");
  Second->SetParent(F.get());
  F->Show();
  Pump();
  F->SetActiveControl(Second);
  F->Close();
  // The control is stored by its component name, so it can be found again only in a form that has
  // a control with the same name.
  EXPECT_EQ(Storage->ReadString("Main\\ActiveControl"), "Second");
  F.reset();

  std::unique_ptr<TForm> G(NewForm());
  // Options belong to the placement and not to the storage, so the new form's placement has to be
  // given them again.
  Placement->SetOptions(TKxPlacementOptions{fpLocation, fpActiveControl});
  for (const char* Name : {"First", "Second"}) {
    auto* E = new TEdit(G.get());
    E->SetName(Name);
    E->SetParent(G.get());
  }
  // Restoring happens during this show, so the named edits have to exist by now.
  G->Show();
  Pump();
  ASSERT_NE(G->GetActiveControl(), nullptr);
  EXPECT_EQ(G->GetActiveControl()->GetName(), "Second");
}

}  // namespace
