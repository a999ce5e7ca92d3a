// Layouts checked for structure and values, not only format: a repeated tab,
// a rectangle turned inside out or a size no window can take refuse the
// layout with every form in place; the server's client-filling panel and an
// empty rectangle come back. A host whose panel is freed stays safe to save.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "DockHostFixture.h"
#include "KxAppIniStorage.h"
#include "KxDockInfo.h"
#include "KxDockSupportProc.h"

using namespace dockserver;

namespace {

// Each test docks forms into a known arrangement, writes it to a storage or a file with the save
// routine, and checks the forms against what was there before. Build makes the usual four-form
// layout, Where condenses it into one string for comparison, and Key gives the path of a form's
// value, so a test can change a single stored entry before loading. The last test stores an
// undamaged layout but deletes the control inside a host form first, then runs the docking
// routines over what is left.
class DockLayoutStructure : public DockHosts {
 protected:
  // A floating at (720, 100), B and C as tabs in a floating host, D in the
  // left panel.
  void Build() {
    A = Big("A", 720, 100);
    B = Big("B", 100, 560);
    C = Big("C", 420, 560);
    D = Tool("D", 980, 560);
    // The drop point decides the kind of host: the middle of B makes tabs, while the freed-panel
    // test below uses x = 3, near the left edge, to get a conjoin host.
    DragOnto(C, B, B->ClientWidth() / 2, B->ClientHeight() / 2);
    // A failed ASSERT returns from Build only; the calling test keeps running.
    ASSERT_NE(TabHostOf(B), nullptr);
    DragTo(D, 3, 150);
    ASSERT_EQ(D->HostDockSite(), Server->DockPanel(dpLeft));
  }
  // A docked form contributes its site's name, or ? if the site has none, and a floating one its
  // position and size. A form that was moved, undocked or hidden therefore changes the string, but
  // a new size of a docked form does not show.
  std::string Where() {
    std::string S;
    for (TForm* F : {A, B, C, D}) {
      S += F->GetName() + ":";
      if (F->HostDockSite()) S += F->HostDockSite()->GetName() == "" ? "?" : F->HostDockSite()->GetName();
      else S += std::to_string(F->Left()) + "," + std::to_string(F->Top()) + "," + std::to_string(F->Width()) + "x" +
                std::to_string(F->Height());
      S += F->Visible() ? "; " : " hidden; ";
    }
    return S;
  }
  static String Key(TForm* F, const char* Value) { return "Forms\\" + F->GetName() + "\\" + Value; }
  TForm *A = nullptr, *B = nullptr, *C = nullptr, *D = nullptr;
};

TEST_F(DockLayoutStructure, DamagedValuesAreRefusedBeforeAnyFormMoves) {
  Build();
  const std::string Saved = Where();
  // Integers go in as four bytes each, and a name as its length followed by its bytes without a
  // terminator. Two pages named B give 8 + 2 * (4 + 1 + 4) + 8 = 34 bytes, which are then turned
  // into the text form the storage holds.
  auto TabData = [](std::initializer_list<std::pair<std::string, int32_t>> Pages) {
    TMemoryStream M;
    auto Int = [&](int32_t V) { M.WriteBuffer(&V, 4); };
    Int(0x40000);
    Int(int32_t(Pages.size()));
    for (const auto& [Name, Visible] : Pages) {
      Int(int32_t(Name.size()));
      M.WriteBuffer(Name.data(), Integer(Name.size()));
      Int(Visible);
    }
    Int(0);
    Int(-10);
    return KxDockStreamDataToString(&M);
  };
  // The key is built once from the host's current name. It fits every case because a refused load
  // has to leave this same host in place.
  const String Tabs = "Forms\\" + TabHostOf(B)->GetName() + "\\DockClientData";
  const struct {
    const char* What;
    std::function<void(TKxAppIniFileStorage&)> Damage;
  } Cases[] = {
      {"a tab stream naming a form twice", [&](auto& S) { S.WriteString(Tabs, TabData({{"B", 1}, {"B", 1}})); }},
      {"a width far beyond any window", [&](auto& S) { S.WriteInteger(Key(A, "DockRight"), 16000000); }},
      {"an undocked width no window can take", [&](auto& S) { S.WriteInteger(Key(A, "UnDockWidth"), 9000); }},
      {"a negative dock width", [&](auto& S) { S.WriteInteger(Key(D, "LRDockWidth"), -4); }},
      {"a position beyond any screen", [&](auto& S) { S.WriteInteger(Key(A, "DockLeft"), -40000); }},
      {"a file cut before the far corner",
       [&](auto& S) {
         // DockLeft and DockTop stay stored, so only half a rectangle is left. That is refused,
         // unlike the four zeros in the next test, which load.
         S.DeleteValue(Key(A, "DockRight"));
         S.DeleteValue(Key(A, "DockBottom"));
       }},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    // A new storage and a new save for each case keep one damaged value from carrying over into
    // the next.
    TKxAppIniFileStorage S(nullptr);
    SaveDockTreeToAppStorage(&S, "");
    Case.Damage(S);
    EXPECT_THROW(LoadDockTreeFromAppStorage(&S, ""), EKxDockError);
    Pump();
    EXPECT_EQ(Where(), Saved);
    // The exception leaves the load early, so the loading state has to end on that path too, or
    // the next case would start with it still on.
    EXPECT_FALSE(KxGlobalDockIsLoading());
  }
}

TEST_F(DockLayoutStructure, AnEmptyRectangleLeavesTheFormItsSize) {
  Build();
  TKxAppIniFileStorage S(nullptr);
  SaveDockTreeToAppStorage(&S, "");
  for (const char* V : {"DockLeft", "DockTop", "DockRight", "DockBottom"}) S.WriteInteger(Key(A, V), 0);
  // The bounds are set after the save, so 280 by 200 is what the form has right before the load.
  // Applying the empty rectangle would not keep that size.
  A->SetBounds(700, 90, 280, 200);
  Pump();
  ASSERT_NO_THROW(LoadDockTreeFromAppStorage(&S, ""));
  Pump();
  EXPECT_EQ(A->Width(), 280);
  EXPECT_EQ(A->Height(), 200);
  EXPECT_EQ(D->HostDockSite(), Server->DockPanel(dpLeft)) << "the rest loads";
}

TEST_F(DockLayoutStructure, AFormInTheServersClientPanelComesBack) {
  // The style is taken off and assigned again around the handler, so that the handler is already
  // there when the server gets its style and can ask for the custom panel.
  Server->SetDockStyle(nullptr);
  Server->OnCustomPanel = [](TKxDockServer*, TWinControl*&, TAlign& Align) { Align = alClient; };
  Server->SetDockStyle(Style);
  TKxDockPanel* Custom = Server->DockPanel(dpCustom);
  ASSERT_NE(Custom, nullptr);
  A = Big("A", 720, 100);
  D = Tool("D", 980, 560);
  ASSERT_TRUE(A->ManualDock(Custom, nullptr, alClient));
  ASSERT_TRUE(D->ManualDock(Server->DockPanel(dpLeft), nullptr, alClient));
  Pump();
  ASSERT_EQ(D->HostDockSite(), Server->DockPanel(dpLeft));
  TKxAppIniFileStorage S(nullptr);
  SaveDockTreeToAppStorage(&S, "");
  // Floating everything first means the sites checked below come from the stored layout, not from
  // the docking done before the save.
  DoFloatAllForm();
  Pump();
  ASSERT_EQ(A->HostDockSite(), nullptr);
  ASSERT_NO_THROW(LoadDockTreeFromAppStorage(&S, ""));
  Pump();
  EXPECT_EQ(A->HostDockSite(), Custom);
  EXPECT_EQ(D->HostDockSite(), Server->DockPanel(dpLeft));
  EXPECT_EQ(Custom->GetAlign(), alClient);
}

TEST_F(DockLayoutStructure, AHostWhosePanelIsFreedIsSafeToSave) {
  const String File = "/tmp/kx-dock-freed-panel-" + IntToStr(Integer(getpid())) + ".ini";
  for (bool Tabs : {false, true}) {
    SCOPED_TRACE(Tabs ? "tab host" : "conjoin host");
    A = Big("A", 720, 100);
    B = Big("B", 720, 420);
    DragOnto(B, A, Tabs ? A->ClientWidth() / 2 : 3, A->ClientHeight() / 2);
    TKxDockableForm* Host = Tabs ? static_cast<TKxDockableForm*>(TabHostOf(A)) : ConjoinHostOf(A);
    ASSERT_NE(Host, nullptr);
    if (Tabs) delete TabHostOf(A)->PageControl;
    else delete ConjoinHostOf(A)->Panel;
    Pump();
    EXPECT_EQ(Host->GetDockableControl(), nullptr);
    if (Tabs) {
      EXPECT_EQ(static_cast<TKxDockTabHostForm*>(Host)->PageControl, nullptr);
    } else {
      EXPECT_EQ(static_cast<TKxDockConjoinHostForm*>(Host)->Panel, nullptr);
    }
    EXPECT_EQ(A->HostDockSite(), nullptr);
    EXPECT_EQ(B->HostDockSite(), nullptr);
    EXPECT_NO_THROW(SaveDockTreeToFile(File));
    ShowDockForm(A);
    HideDockForm(A);
    SetDockPageControlHotTrack(true);
    // The forms go before their host. Emptying the list keeps the deleted pointers out of the
    // second round, which makes its own A and B; FreeAllDockableForm then has to clear away the
    // host without its control.
    for (TForm* F : Tools) delete F;
    Tools.clear();
    Pump();
    FreeAllDockableForm();
    EXPECT_EQ(HostCount(), 0);
  }
  SetDockPageControlHotTrack(false);  // the setting every new page control starts from
  std::remove(File.c_str());
}

}  // namespace
