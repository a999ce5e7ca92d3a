// Layouts holding conjoin and tab hosts: saved, loaded into the same or
// new forms, checked against a stored layout file, and refused when a tab
// stream is damaged.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include "DockHostFixture.h"
#include "KxAppIniStorage.h"
#include "KxAppRegistryStorage.h"
#include "KxAppXMLStorage.h"
#include "KxDockInfo.h"
#include "KxDockSupportProc.h"

using namespace dockserver;

namespace {

// Saves layouts with a conjoin host, a tab host and a side panel, then loads them back through
// each storage kind, from a stored file and from spoiled data. BuildByDrags makes the arrangement,
// Shape turns it into one line of text, and Scatter or RenewForms takes it apart so that a load
// has to rebuild it. Comparing the text before and after covers host names, places, page order,
// the active tab and visibility at once. FileText reads in binary mode, so files are compared byte
// for byte.
std::string FileText(const String& Name) {
  std::ifstream In(Name, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

class DockHostLayout : public DockHosts {
 protected:
  // A and B joined side by side, floating; C and D as tabs (C in front) in
  // the bottom panel; E alone in the left panel.
  void MakeForms() {
    A = Big("A", 720, 100);
    B = Big("B", 720, 420);
    C = Big("C", 100, 560);
    D = Big("D", 420, 560);
    E = Big("E", 980, 560);
  }
  // The order matters: the tab host has to exist before it can be dragged by its own caption into
  // the bottom panel, and E goes to the left panel last.
  void BuildByDrags() {
    MakeForms();
    DragOnto(B, A, 3, A->ClientHeight() / 2);
    DragOnto(D, C, C->ClientWidth() / 2, C->ClientHeight() / 2);
    TKxDockTabHostForm* Tabs = TabHostOf(C);
    ASSERT_NE(Tabs, nullptr);
    DragOnto(Tabs, Main, 300, Main->ClientHeight() - 3);
    ASSERT_EQ(Tabs->HostDockSite(), Server->DockPanel(dpBottom));
    // D was dropped onto C and so came to the front. Showing C makes it the active page, which the
    // saved layout has to bring back.
    ShowDockForm(C);
    DragOnto(E, Main, 3, 150);
    ASSERT_EQ(E->HostDockSite(), Server->DockPanel(dpLeft));
    ASSERT_NE(ConjoinHostOf(A), nullptr);
  }
  // Where every form sits, by names, with the floating host's place.
  std::string Shape() {
    // The text uses names rather than pointers, so it can be compared after hosts have been freed
    // and made again.
    std::ostringstream S;
    for (TForm* F : {A, B, C, D, E}) {
      S << F->GetName() << ":";
      if (TKxDockConjoinHostForm* H = ConjoinHostOf(F)) {
        // In a side-by-side host the form at the left edge has Left 0 and counts as first. B is
        // dropped three pixels inside A's left edge, so B is first and A second.
        S << H->GetName() << "@" << H->Left() << "," << H->Top() << "," << H->Width() << "x" << H->Height()
          << (F->Left() == 0 ? " first" : " second");
      } else if (TKxDockTabHostForm* H = TabHostOf(F)) {
        TWinControl* Site = H->HostDockSite();
        S << H->GetName() << " in " << (Site ? Site->GetName() : String("nothing")) << " page "
          << static_cast<TKxDockTabSheet*>(F->Parent())->GetPageIndex()
          << (H->GetActiveDockForm() == F ? " active" : "");
      } else {
        S << (F->HostDockSite() ? F->HostDockSite()->GetName() : String("floating"));
      }
      S << (F->Visible() ? "" : " hidden") << "; ";
    }
    return S.str();
  }
  // Every form floats and the hosts are gone.
  void Scatter() {
    DoFloatAllForm();
    Pump();
    ASSERT_EQ(HostCount(), 0);
  }
  // The forms go and come back as new forms of the same names.
  void RenewForms() {
    // The forms go before the hosts are freed, and MakeForms then sets the members to the new
    // forms, since the old pointers dangle after the deletes.
    for (TForm* F : Tools) delete F;
    Tools.clear();
    Pump();
    FreeAllDockableForm();
    ASSERT_EQ(HostCount(), 0);
    MakeForms();
  }
  TForm *A = nullptr, *B = nullptr, *C = nullptr, *D = nullptr, *E = nullptr;
};

TEST_F(DockHostLayout, HostsComeBackFromIniXmlAndTheRegistry) {
  setenv("KX_REGISTRY_MEMORY", "1", 1);  // the registry in memory, not the user's file
  BuildByDrags();
  const std::string Saved = Shape();
  // The process id in the key keeps two runs at the same time from writing to one place.
  const String Key = "Software\\KxDockHostLayoutTest" + IntToStr(Integer(getpid()));
  TKxAppIniFileStorage Ini(nullptr);
  TKxAppXMLFileStorage Xml(nullptr);
  TKxAppRegistryStorage Reg(nullptr);
  Reg.SetPath(Key);
  for (TKxCustomAppStorage* S : std::initializer_list<TKxCustomAppStorage*>{&Ini, &Xml, &Reg}) {
    SCOPED_TRACE(S->ClassName());
    SaveDockTreeToAppStorage(S, "");
    EXPECT_EQ(S->ReadInteger("Forms\\" + ConjoinHostOf(A)->GetName() + "\\DockFormStyle", 0), dsConjoin);
    EXPECT_EQ(S->ReadInteger("Forms\\" + TabHostOf(C)->GetName() + "\\DockFormStyle", 0), dsTab);
    // Scatter frees both hosts, so the load must create them again, and Shape can only match if
    // they get their saved names back.
    Scatter();
    LoadDockTreeFromAppStorage(S, "");
    Pump();
    EXPECT_EQ(Shape(), Saved);
  }
  Reg.DeleteSubTree("");
}

TEST_F(DockHostLayout, TheStoredLayoutFileLoadsIntoNewFormsAndSavesBackUnchanged) {
  const String Golden = String(KX_TEST_DATA) + "/host-layout.ini";
  const std::string Text = FileText(Golden);
  ASSERT_FALSE(Text.empty());
  // Only loose forms with the names used in the file exist here, so both hosts and their numbered
  // names must come from the file itself.
  MakeForms();
  LoadDockTreeFromFile(Golden);
  Pump();
  EXPECT_EQ(Shape(),
            "A:TKxDockConjoinHostForm_A_B_00000001@720,100,280x200 second; "
            "B:TKxDockConjoinHostForm_A_B_00000001@720,100,280x200 first; "
            "C:TKxDockTabHostForm_C_D_00000002 in BottomDockPanel page 0 active; "
            "D:TKxDockTabHostForm_C_D_00000002 in BottomDockPanel page 1; "
            "E:LeftDockPanel; ");
  const String Copy = "/tmp/kx-dock-host-layout-" + IntToStr(Integer(getpid())) + ".ini";
  SaveDockTreeToFile(Copy);
  // Saving what was just loaded must give the same bytes, which also fixes the order of the
  // entries and which values are left out.
  EXPECT_EQ(FileText(Copy), Text);
  std::remove(Copy.c_str());
}

TEST_F(DockHostLayout, ATabHostComesBackWithoutAFormThatIsGone) {
  MakeForms();
  DragOnto(D, C, C->ClientWidth() / 2, C->ClientHeight() / 2);
  ASSERT_NE(TabHostOf(C), nullptr);
  ManualTabDockAddPage(TabHostOf(C), E);
  // Adding E put its page in front. Hiding E and then showing C leaves pages C, D and E with C
  // active and E hidden, the state that is saved.
  E->Hide();
  ShowDockForm(C);
  TKxAppIniFileStorage S(nullptr);
  SaveDockTreeToAppStorage(&S, "");
  RenewForms();
  // D is taken out of Tools before it is deleted, or TearDown would delete it a second time.
  Tools.erase(std::find(Tools.begin(), Tools.end(), D));
  delete D;
  D = nullptr;
  Pump();
  LoadDockTreeFromAppStorage(&S, "");
  Pump();
  TKxDockTabHostForm* Host = TabHostOf(C);
  ASSERT_NE(Host, nullptr) << "the host is rebuilt around the forms that are left";
  EXPECT_EQ(TabHostOf(E), Host);
  // The saved pages were C, D and E. Without D the others close up, so E moves from index 2 to
  // index 1.
  ASSERT_EQ(Host->PageControl->GetCount(), 2);
  EXPECT_EQ(Host->PageControl->GetDockForm(0), C);
  EXPECT_EQ(Host->PageControl->GetDockForm(1), E);
  EXPECT_FALSE(E->Visible()) << "each form keeps its visibility";
  EXPECT_EQ(Host->GetActiveDockForm(), C);
  EXPECT_FALSE(Host->GetName().empty());
}

TEST_F(DockHostLayout, ADamagedTabStreamIsRefusedWithEveryFormInPlace) {
  BuildByDrags();
  const std::string Saved = Shape();
  const String Tabs = "Forms\\" + TabHostOf(C)->GetName() + "\\DockClientData";
  // Writes each number as four bytes, then the raw characters, and returns the stream as text.
  // Three numbers and "C" give thirteen bytes. Numbers that must follow a name need a second call
  // whose text is joined on, as in the case without an end mark.
  auto Hex = [](std::initializer_list<int32_t> Ints, const std::string& Bytes = "") {
    TMemoryStream M;
    for (int32_t V : Ints) M.WriteBuffer(&V, 4);
    if (!Bytes.empty()) M.WriteBuffer(Bytes.data(), Integer(Bytes.size()));
    return KxDockStreamDataToString(&M);
  };
  const struct {
    const char* What;
    String Data;
  } Cases[] = {
      {"a negative page count", Hex({0x40000, -1, 0, -10})},
      {"a page count beyond any host", Hex({0x40000, 1 << 30})},
      {"a name longer than the stream", Hex({0x40000, 1, 1000}, "C")},
      {"a negative name length", Hex({0x40000, 1, -5, 1, 0, -10})},
      {"no end mark", Hex({0x40000, 1, 1}, "C") + Hex({1, 0, 7})},
      {"a stream cut short", Hex({0x40000, 2, 1}, "C")},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    TKxAppIniFileStorage S(nullptr);
    // Each case begins with a fresh, sound save and replaces one value in it, so the exception can
    // only come from that value. This works because a refused load leaves the forms as they were.
    SaveDockTreeToAppStorage(&S, "");
    S.WriteString(Tabs, Case.Data);
    EXPECT_THROW(LoadDockTreeFromAppStorage(&S, ""), EKxDockError);
    Pump();
    EXPECT_EQ(Shape(), Saved);
    // The loading state has to end when the load throws too, or it would still be set for the next
    // case.
    EXPECT_FALSE(KxGlobalDockIsLoading());
  }
}

}  // namespace

namespace {

// A host is made again under its stored name: a name that is no component
// name refuses the layout before anything moves; a name another component of
// the application holds leaves that host out and loads the rest.
TEST_F(DockHostLayout, AStoredHostNameNoHostCanTakeIsRefusedOrLeftOut) {
  MakeForms();
  DragOnto(B, A, 3, A->ClientHeight() / 2);
  DragOnto(E, Main, 3, 150);
  ASSERT_NE(ConjoinHostOf(A), nullptr);
  ASSERT_EQ(E->HostDockSite(), Server->DockPanel(dpLeft));
  const std::string HostName = ConjoinHostOf(A)->GetName();
  const String File = "/tmp/kx-dock-host-name-" + IntToStr(Integer(getpid())) + ".ini";
  auto SaveRenamed = [&](const std::string& NewName) {
    SaveDockTreeToFile(File);
    std::string Text = FileText(File);
    // The search starts from the beginning after each replacement, so the new name must not
    // contain the old one or the loop would not end.
    for (size_t At; (At = Text.find(HostName)) != std::string::npos;) Text.replace(At, HostName.size(), NewName);
    std::ofstream(File, std::ios::binary | std::ios::trunc) << Text;
  };

  const std::string Saved = Shape();
  // A hyphen cannot be part of a component name, so this layout must be refused as a whole.
  SaveRenamed("Host-1");
  EXPECT_THROW(LoadDockTreeFromFile(File), EKxDockError);
  Pump();
  EXPECT_EQ(Shape(), Saved);
  EXPECT_FALSE(KxGlobalDockIsLoading());

  // Application owns this component, and its name must be unique among the components there, so
  // the host cannot take it.
  auto* Clash = new TComponent(Application);
  Clash->SetName("Clash");
  // This saves the layout again and needs the host to be there under HostName still, which the
  // Shape check after the refused load has shown.
  SaveRenamed("Clash");
  EXPECT_NO_THROW(LoadDockTreeFromFile(File));
  Pump();
  EXPECT_EQ(ConjoinHostOf(A), nullptr);
  EXPECT_EQ(A->HostDockSite(), nullptr);
  EXPECT_EQ(B->HostDockSite(), nullptr);
  EXPECT_EQ(E->HostDockSite(), Server->DockPanel(dpLeft)) << "the rest of the layout loads";
  delete Clash;
  std::remove(File.c_str());
}

}  // namespace
