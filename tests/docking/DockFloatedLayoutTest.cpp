// Layouts saved while a form is floated out of a side panel, in every dock
// style: they load in a program started afresh, the panel keeps the floated
// form's hidden zone where the style keeps one, a double click on the form's
// caption takes it back there, and the form freed after the load takes its
// zone with it (the next save and load see no freed form). The same for a
// form pinned away in the auto-hide style, and for streams that keep a form
// outside a site that keeps no such zones.
#include <gtest/gtest.h>

#include <cstdio>

#include "DockHostFixture.h"
#include "DockZoneShape.h"
#include "KxDockDelphiStyle.h"
#include "KxDockInfo.h"
#include "KxDockVCStyle.h"
#include "KxDockVIDStyle.h"
#include "KxDockVIDVCStyle.h"
#include "KxDockVSNetStyle.h"

using namespace dockserver;

namespace {

using TKind = TDockKind;

const struct TStyleCase {
  TKind Kind;
  const char* Name;
  // The style keeps a floated form's zone and takes the form back on a
  // double click on its caption (the styles built on the Adv classes).
  bool KeepsZone;
} kFloatedStyles[] = {
    {TKind::Basic, "basic", false}, {TKind::Delphi, "Delphi", false}, {TKind::VC, "VC", true},
    {TKind::VID, "VID", true},      {TKind::VSNet, "VS.NET", true},   {TKind::VIDVC, "VIDVC", true},
};

class DockFloatedLayout : public DockHosts {
 protected:
  void TearDown() override {
    std::remove(File.c_str());
    DockHosts::TearDown();
  }
  // A new main form, server and style of kind K, as a program starting
  // afresh has them: no form has been docked anywhere yet.
  void Fresh(TKind K) {
    Restart(K, "FloatStyle");
    A = Tool("A");
    B = Tool("B", 800, 400);
  }
  TKxDockPanel* Left() { return Server->DockPanel(dpLeft); }
  std::string Shape() { return DockZoneShape(static_cast<TKxDockTree*>(Left()->GetKxDockManager())->TopZone()); }
  // A and B docked in the left panel, B below A (the VC style docks into
  // the panels only: B goes there directly); then one of them dragged out
  // by its grabber and the layout saved. Returns the panel's shape then.
  std::string FloatOutAndSave(TKind K, TForm* Out) {
    DragTo(A, 3, 150);
    EXPECT_EQ(A->HostDockSite(), Left());
    if (K == TKind::VC) DragTo(B, 40, 300);
    else DragOnto(B, A, A->Width() / 2, A->Height() - A->Height() / 8);
    EXPECT_EQ(B->HostDockSite(), Left());
    DragOutByGrabber(Out, Empty());
    EXPECT_TRUE(Out->Floating());
    const std::string Saved = Shape();
    SaveDockTreeToFile(File);
    return Saved;
  }
  TForm *A = nullptr, *B = nullptr;
  const String File = "/tmp/kx-dock-floated-" + IntToStr(Integer(getpid())) + ".ini";
};

// The form floated out is the panel's second, or its first (whose hidden
// zone some styles keep with a limit before the panel's start).
TEST_F(DockFloatedLayout, ALayoutWithAFloatedFormLoadsAndTheFormGoesBackOnADoubleClick) {
  for (const TStyleCase& S : kFloatedStyles)
    for (bool First : {false, true}) {
      SCOPED_TRACE(std::string(S.Name) + (First ? ", first form out" : ", second form out"));
      Fresh(S.Kind);
      const std::string Saved = FloatOutAndSave(S.Kind, First ? A : B);
      if (S.KeepsZone) {
        EXPECT_EQ(Saved, First ? "H[A-,B]" : "H[A,B-]");
      }
      Fresh(S.Kind);
      TForm* Out = First ? A : B;
      TForm* Stays = First ? B : A;
      ASSERT_NO_THROW(LoadDockTreeFromFile(File));
      Pump();
      EXPECT_EQ(Shape(), Saved);
      EXPECT_TRUE(Out->Floating());
      EXPECT_TRUE(Out->GetVisible());
      EXPECT_EQ(Stays->HostDockSite(), Left());
      SimulateDblClick(CaptionOf(Out));
      Pump();
      if (S.KeepsZone) {
        EXPECT_EQ(Out->HostDockSite(), Left()) << "back in its place";
        EXPECT_EQ(Shape(), "H[A,B]");
      } else {
        EXPECT_TRUE(Out->Floating()) << "the style has no way back by a double click";
      }
      EXPECT_EQ(Stays->HostDockSite(), Left());
      if (HasFailure()) return;
    }
}

// The floated form freed after the load: its kept zone goes, and the
// layouts saved and loaded after it hold no freed form.
TEST_F(DockFloatedLayout, AFloatedFormFreedAfterTheLoadTakesItsZoneWithIt) {
  for (const TStyleCase& S : kFloatedStyles)
    for (bool First : {false, true}) {
      SCOPED_TRACE(std::string(S.Name) + (First ? ", first form out" : ", second form out"));
      Fresh(S.Kind);
      FloatOutAndSave(S.Kind, First ? A : B);
      Fresh(S.Kind);
      TForm* Out = First ? A : B;
      TForm* Stays = First ? B : A;
      ASSERT_NO_THROW(LoadDockTreeFromFile(File));
      Pump();
      Tools.erase(std::find(Tools.begin(), Tools.end(), Out));
      delete Out;
      Pump();
      EXPECT_EQ(Shape(), S.KeepsZone ? "H[" + Stays->GetName() + "]" : "V[" + Stays->GetName() + "]");
      Left()->Repaint();
      ASSERT_NO_THROW(SaveDockTreeToFile(File));
      ASSERT_NO_THROW(LoadDockTreeFromFile(File));
      Pump();
      EXPECT_EQ(Stays->HostDockSite(), Left());
      // Out by its grabber and back: the walks of the tree meet no zone of
      // the freed form.
      DragOutByGrabber(Stays, Empty());
      EXPECT_TRUE(Stays->Floating());
      ASSERT_NO_THROW(SaveDockTreeToFile(File));
      if (HasFailure()) return;
    }
}

// The auto-hide style keeps a pinned form's place in its side panel the same
// way: a layout saved with the panel's first form pinned away loads, and the
// form freed after the load takes that place with it.
TEST_F(DockFloatedLayout, ALayoutWithTheFirstFormPinnedAwayLoadsAndFreesCleanly) {
  Fresh(TKind::VSNet);
  DragTo(A, 3, 150);
  DragOnto(B, A, A->Width() / 2, A->Height() - A->Height() / 8);
  ASSERT_EQ(B->HostDockSite(), Left());
  dynamic_cast<TKxDockVSNETPanel*>(Left())->DoAutoHideControl(A);
  Pump();
  const std::string Saved = Shape();
  ASSERT_EQ(Saved, "H[A-,B]");
  SaveDockTreeToFile(File);
  Fresh(TKind::VSNet);
  ASSERT_NO_THROW(LoadDockTreeFromFile(File));
  Pump();
  EXPECT_EQ(Shape(), Saved);
  EXPECT_EQ(A->HostDockSite(), dynamic_cast<TKxDockVSNETPanel*>(Left())->VSChannel->VSPopupPanel);
  Tools.erase(std::find(Tools.begin(), Tools.end(), A));
  delete A;
  Pump();
  EXPECT_EQ(Shape(), "H[B]");
  ASSERT_NO_THROW(SaveDockTreeToFile(File));
  ASSERT_NO_THROW(LoadDockTreeFromFile(File));
  Pump();
  EXPECT_EQ(B->HostDockSite(), Left());
}

// Streams naming a form kept outside the site, each loaded into a site of
// the VID or VS.NET style: only a side panel takes one, and only hidden.
TEST_F(DockFloatedLayout, OnlyASidePanelTakesAZoneKeptForAFormAwayAndOnlyHidden) {
  // Version, size, then records: the top zone (horizontal) and A and B in
  // it, B's with the inside flag and visibility given; Extra bytes follow
  // each record (the VS.NET tree's pane flag).
  auto Stream = [](bool BInside, bool BShown, Integer Extra) {
    std::string Bytes;
    auto Int = [&](Integer V) { Bytes.append(reinterpret_cast<const char*>(&V), 4); };
    auto Zone = [&](Integer Level, Byte Orientation, Integer Limit, const std::string& Name, bool Inside,
                    bool Shown) {
      Int(Level);
      Bytes.push_back(char(Orientation));
      Int(Limit);
      Bytes += {char(Shown ? 1 : 0), char(Name.empty() ? 0 : 1)};
      Int(0);
      Bytes.push_back(char(Inside ? 1 : 0));
      Int(Integer(Name.size()));
      Bytes += Name;
      Bytes.append(size_t(Extra), char(1));
    };
    Int(0x00040000);
    Int(100);
    Zone(0, 1, 300, "", true, true);
    Zone(1, 0, 150, "A", true, true);
    Zone(1, 0, 300, "B", BInside, BShown);
    Int(-1);
    return Bytes;
  };
  const struct {
    const char* What;
    TKind Kind;
    bool Popup;  // into the left panel's auto-hide popup, not the panel
    bool BShown;
    bool Takes;
  } Cases[] = {
      {"a side panel, the zone hidden", TKind::VID, false, false, true},
      {"a side panel, the zone shown", TKind::VID, false, true, false},
      {"an auto-hide style's side panel", TKind::VSNet, false, false, true},
      {"an auto-hide popup panel", TKind::VSNet, true, false, false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    Fresh(C.Kind);
    DragTo(A, 3, 150);
    ASSERT_EQ(A->HostDockSite(), Left());
    TWinControl* Site = Left();
    if (C.Popup) Site = dynamic_cast<TKxDockVSNETPanel*>(Left())->VSChannel->VSPopupPanel;
    auto* T = static_cast<TKxDockTree*>(dynamic_cast<TKxDockCustomControl*>(Site)->GetKxDockManager());
    const std::string Before = DockZoneShape(T->TopZone());
    const std::string Bytes = Stream(false, C.BShown, C.Kind == TKind::VSNet ? 1 : 0);
    TMemoryStream M;
    M.WriteBuffer(Bytes.data(), Int64(Bytes.size()));
    M.SetPosition(0);
    if (C.Takes) {
      ASSERT_NO_THROW(T->LoadFromStream(&M));
      Pump();
      EXPECT_EQ(DockZoneShape(T->TopZone()), "H[A,B-]");
      EXPECT_TRUE(B->Floating());
      // The zone goes with the form.
      Tools.erase(std::find(Tools.begin(), Tools.end(), B));
      delete B;
      Pump();
      EXPECT_EQ(DockZoneShape(T->TopZone()), "H[A]");
    } else {
      EXPECT_THROW(T->LoadFromStream(&M), EKxDockError);
      EXPECT_EQ(DockZoneShape(T->TopZone()), Before);
      EXPECT_TRUE(B->Floating());
    }
    EXPECT_EQ(A->HostDockSite(), Left());
  }
}

}  // namespace

namespace {

// A form dragged out of a side panel where it was alone, and back onto that
// side: the panel's hidden zone for it (in the styles that keep one) gives
// way, and the form docks into the emptied tree; then the same with a second
// form on another side.
TEST_F(DockFloatedLayout, AFormDroppedBackOnThePanelItAloneLeftDocksThere) {
  for (const TStyleCase& S : kFloatedStyles) {
    SCOPED_TRACE(S.Name);
    Fresh(S.Kind);
    DragTo(A, 3, 150);
    ASSERT_EQ(A->HostDockSite(), Left());
    DragOutByGrabber(A, Empty());
    ASSERT_TRUE(A->Floating());
    EXPECT_EQ(Shape(), S.KeepsZone ? "N[A-]" : "N[]");
    DragTo(A, 3, 150);
    EXPECT_EQ(A->HostDockSite(), Left());
    EXPECT_EQ(Shape(), "N[A]");
    EXPECT_TRUE(A->GetVisible());
    DragTo(B, 300, 3);
    EXPECT_EQ(B->HostDockSite(), Server->DockPanel(dpTop));
    ASSERT_NO_THROW(SaveDockTreeToFile(File));
    if (HasFailure()) return;
  }
}

}  // namespace
