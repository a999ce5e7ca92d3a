// Saving the docking layout of all forms to a storage and loading it back,
// into the same forms or new ones of the same names; damaged layouts are
// refused before any form moves.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "DockServerFixture.h"
#include "KxAppIniStorage.h"
#include "KxAppRegistryStorage.h"
#include "KxAppXMLStorage.h"
#include "KxDockInfo.h"

using namespace dockserver;

namespace {

// Saves a plain layout without hosts and loads it from ini, XML, file and registry storage.
// BuildLayout docks A and B and lets C float, ShapeNow records the result, and FloatAndMoveAll
// undoes it so that a load has something to restore. The remaining tests spoil the forms before
// saving or the stored values before loading, and expect an exception with both the old layout and
// the forms untouched. The stream tests edit the hexadecimal text directly, so they depend on its
// byte order.
class DockLayoutStorage : public DockServerClient {
 protected:
  // A docked into the left panel, B into the bottom one, C floating.
  void BuildLayout() {
    A = Tool("A");
    B = Tool("B");
    C = Tool("C", 700, 90);
    DragTo(A, 3, 150);
    DragTo(B, 300, Main->ClientHeight() - 3);
    ASSERT_EQ(A->HostDockSite(), Server->DockPanel(dpLeft));
    ASSERT_EQ(B->HostDockSite(), Server->DockPanel(dpBottom));
    // The fixed place gives known values to look for: right 400 and bottom 350, from 100 + 300 and
    // 50 + 300.
    C->SetBounds(100, 50, 300, 300);
  }
  // What a layout shows: where each form sits and the floating one's place.
  struct Shape {
    // The sites are compared as pointers, which works because the main form and its panels live
    // through a whole test.
    TWinControl *ASite, *BSite;
    TRect CBounds;
    Integer LeftWidth;
    bool operator==(const Shape&) const = default;
  };
  Shape ShapeNow() {
    return {A->HostDockSite(), B->HostDockSite(), C->BoundsRect(), Server->DockPanel(dpLeft)->Width()};
  }
  void FloatAndMoveAll() {
    DoFloatAllForm();
    Pump();
    // C was floating already, so floating everything would not move it. New bounds make sure the
    // load has to put it back.
    C->SetBounds(10, 10, 200, 200);
  }
  TForm *A = nullptr, *B = nullptr, *C = nullptr;
};

TEST_F(DockLayoutStorage, SavedFolderHoldsEveryZoneWithDefaultsOmitted) {
  BuildLayout();
  TKxAppIniFileStorage S(nullptr);
  SaveDockTreeToAppStorage(&S, "Layout");
  // A docked form is listed before its panel, and the panels before Main. B therefore stands just
  // ahead of the bottom panel, while the floating C comes last.
  EXPECT_EQ(S.ReadString("Layout\\Forms\\FormNames"),
            "A;Main@LeftDockPanel;Main@RightDockPanel;Main@TopDockPanel;B;Main@BottomDockPanel;Main;C;");
  const String F = "Layout\\Forms\\C\\";
  // The fallback "x" tells an empty value that was stored apart from one that is missing.
  EXPECT_EQ(S.ReadString(F + "ParentName", "x"), "");
  EXPECT_EQ(S.ReadInteger(F + "DockLeft", 0), 100);
  EXPECT_EQ(S.ReadInteger(F + "DockBottom", 0), 350);
  EXPECT_EQ(S.ReadString(F + "LastDockSiteName"), RsDockCannotFindWindow);
  EXPECT_EQ(S.ReadString(F + "DockClientData", "x"), "");
  for (const char* Omitted : {"Visible", "DockFormStyle", "CanDocked", "LeftDocked", "CustomDocked"})
    EXPECT_FALSE(S.ValueStored(F + Omitted)) << Omitted;
  EXPECT_EQ(S.ReadString("Layout\\Forms\\A\\ParentName"), "Main@LeftDockPanel");
  EXPECT_EQ(S.ReadInteger("Layout\\Forms\\Main@LeftDockPanel\\DockFormStyle", 0), dsDockPanel);
  EXPECT_NE(S.ReadString("Layout\\Forms\\Main@LeftDockPanel\\DockClientData"), "");
}

TEST_F(DockLayoutStorage, RoundTripThroughIniAndXmlRestoresTheSameForms) {
  BuildLayout();
  const Shape Saved = ShapeNow();
  TKxAppIniFileStorage Ini(nullptr);
  TKxAppXMLFileStorage Xml(nullptr);
  for (TKxCustomAppStorage* S : std::initializer_list<TKxCustomAppStorage*>{&Ini, &Xml}) {
    SCOPED_TRACE(S->ClassName());
    // The second pass saves the layout that the first one restored, so an error in the ini round
    // trip would already have failed the comparison before XML is tried.
    SaveDockTreeToAppStorage(S, "");
    FloatAndMoveAll();
    ASSERT_EQ(A->HostDockSite(), nullptr);
    LoadDockTreeFromAppStorage(S, "");
    Pump();
    EXPECT_EQ(ShapeNow(), Saved);
  }
}

TEST_F(DockLayoutStorage, FileLayoutLoadsIntoNewFormsAndSkipsMissingOnes) {
  BuildLayout();
  const String File = "/tmp/kx-docklayout-" + IntToStr(Integer(getpid())) + ".ini";
  SaveDockTreeToFile(File);
  // Copied before the old C is deleted, to compare with the new form of that name.
  const TRect CBounds = C->BoundsRect();
  for (TForm* F : Tools) delete F;
  Tools.clear();
  Pump();
  // New forms of the saved names, except B, which no longer exists.
  A = Tool("A");
  // Created away from the saved place, so matching bounds can only come from the file.
  C = Tool("C", 600, 600);
  LoadDockTreeFromFile(File);
  Pump();
  EXPECT_EQ(A->HostDockSite(), Server->DockPanel(dpLeft));
  EXPECT_EQ(C->BoundsRect(), CBounds);
  // The stored stream still names B. No such form exists now, so the bottom panel stays empty and
  // the load goes on.
  EXPECT_EQ(Server->DockPanel(dpBottom)->DockClientCount(), 0);
  std::remove(File.c_str());
}

TEST_F(DockLayoutStorage, RegistryLayoutLoadsBack) {
  setenv("KX_REGISTRY_MEMORY", "1", 1);  // the store in memory, not the user's file
  BuildLayout();
  const Shape Saved = ShapeNow();
  const String Key = "Software\\KxDockLayoutTest" + IntToStr(Integer(getpid()));
  SaveDockTreeToReg(Cardinal(HKEY_CURRENT_USER), Key);
  FloatAndMoveAll();
  LoadDockTreeFromReg(Cardinal(HKEY_CURRENT_USER), Key);
  Pump();
  EXPECT_EQ(ShapeNow(), Saved);
  TKxAppRegistryStorage S(nullptr);
  // Removes the whole key that this test wrote, through a storage object of its own.
  S.DeleteSubTree(Key);
}

TEST_F(DockLayoutStorage, SavingReplacesOnlyTheLayoutFolder) {
  BuildLayout();
  TKxAppIniFileStorage S(nullptr);
  S.WriteString("Other\\Key", "kept");
  // An entry for a form that no longer exists. Saving must clear the Forms folder first, or this
  // would survive beside the new entries, while Other lies outside it and must stay.
  S.WriteString("Forms\\Stale\\ParentName", "");
  SaveDockTreeToAppStorage(&S, "");
  EXPECT_EQ(S.ReadString("Other\\Key"), "kept");
  EXPECT_FALSE(S.PathExists("Forms\\Stale"));
}

TEST_F(DockLayoutStorage, ALayoutThatCouldNotFindItsFormsIsNotSaved) {
  BuildLayout();
  const struct {
    const char* What;
    std::function<void()> Spoil;
  } Cases[] = {
      {"a docked form without a name", [&] { A->SetName(""); }},
      {"two forms of one name", [&] { C->SetName("B"); }},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    // Kept so that the names can be put back after each case, or the second would start with A
    // still unnamed.
    const String OldA = A->Name(), OldC = C->Name();
    Case.Spoil();
    TKxAppIniFileStorage S(nullptr);
    // A marker for an older layout. It only survives if the names are checked before the folder is
    // cleared.
    S.WriteString("Forms\\FormNames", "Old;");
    EXPECT_THROW(SaveDockTreeToAppStorage(&S, ""), EKxDockError);
    EXPECT_EQ(S.ReadString("Forms\\FormNames"), "Old;") << "the stored layout stays";
    A->SetName(OldA);
    C->SetName(OldC);
  }
}

TEST_F(DockLayoutStorage, ADamagedLayoutIsRefusedWithEveryFormInPlace) {
  BuildLayout();
  const Shape Saved = ShapeNow();
  const String Left = "Forms\\Main@LeftDockPanel\\";
  const struct {
    const char* What;
    std::function<void(TKxCustomAppStorage&)> Damage;
  } Cases[] = {
      {"a name that climbs out of the layout",
       [](auto& S) { S.WriteString("Forms\\FormNames", "..\\..\\Main;C;"); }},
      {"a repeated name", [](auto& S) { S.WriteString("Forms\\FormNames", "C;Main;C;"); }},
      {"an unknown dock form style", [](auto& S) { S.WriteInteger("Forms\\C\\DockFormStyle", 9); }},
      {"a window state out of range", [](auto& S) { S.WriteInteger("Forms\\C\\WindowState", -1); }},
      {"an MDI form style, which no form here takes",
       [](auto& S) { S.WriteInteger("Forms\\C\\FormStyle", fsMDIChild); }},
      {"a position beyond any screen", [](auto& S) { S.WriteInteger("Forms\\C\\DockLeft", 99999999); }},
      {"odd hexadecimal digits", [&](auto& S) { S.WriteString(Left + "DockClientData", "ABC"); }},
      {"a character that is no digit", [&](auto& S) { S.WriteString(Left + "DockClientData", "ZZ"); }},
      {"a stream of another version",
       [&](auto& S) { S.WriteString(Left + "DockClientData", "01000000" "00000000" "FFFFFFFF"); }},
      {"a panel's zone that claims to be a tab host, with a sound tab stream",
       [&](auto& S) {
         // The stream that follows is well formed for a tab host, so the refusal must come from
         // the style not fitting a panel, not from broken data.
         S.WriteInteger(Left + "DockFormStyle", dsTab);
         // One page "A", visible, active 0, end mark: no zone tree.
         S.WriteString(Left + "DockClientData",
                       "00000400" "01000000" "01000000" "41" "01000000" "00000000" "F6FFFFFF");
       }},
      {"a stream cut short",
       [&](auto& S) {
         const String D = S.ReadString(Left + "DockClientData");
         // The division comes before the mask, which rounds down to an even count: 50 digits give
         // 25, then 24. Whole bytes remain, so the stream fails for being short and not for an odd
         // digit.
         S.WriteString(Left + "DockClientData", D.substr(0, D.size() / 2 & ~size_t(1)));
       }},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    TKxAppIniFileStorage S(nullptr);
    // A fresh save for each case keeps the damage of one from reaching the next.
    SaveDockTreeToAppStorage(&S, "");
    Case.Damage(S);
    EXPECT_THROW(LoadDockTreeFromAppStorage(&S, ""), EKxDockError);
    Pump();
    EXPECT_EQ(ShapeNow(), Saved);
    EXPECT_FALSE(KxGlobalDockIsLoading()) << "the loading bracket is closed";
  }
}

// A stream that names the form holding its own site (the server's form for
// a side panel) leaves that name out, as it would a form that is gone.
TEST_F(DockLayoutStorage, AStreamNamingTheServersOwnFormLeavesItOut) {
  BuildLayout();
  TKxAppIniFileStorage S(nullptr);
  SaveDockTreeToAppStorage(&S, "");
  const String Key = "Forms\\Main@LeftDockPanel\\DockClientData";
  String D = S.ReadString(Key);
  // A's entry (name length 1, "A") becomes "Main".
  const size_t At = D.find("0100000041");
  ASSERT_NE(At, String::npos);
  // Ten digits, a four-byte length and one letter, become sixteen: length 4 with the low byte
  // first, then the letters of "Main". The length has to change with the name, or the rest of the
  // stream would be read from the wrong place.
  S.WriteString(Key, D.replace(At, 10, "04000000" "4D61696E"));
  FloatAndMoveAll();
  EXPECT_NO_THROW(LoadDockTreeFromAppStorage(&S, ""));
  Pump();
  EXPECT_EQ(Main->Parent(), nullptr);
  EXPECT_EQ(Main->HostDockSite(), nullptr);
  // The left panel's stream no longer names A, so nothing docks it again and it stays floating.
  EXPECT_EQ(A->HostDockSite(), nullptr);
  EXPECT_EQ(B->HostDockSite(), Server->DockPanel(dpBottom)) << "the rest of the layout loads";
  EXPECT_EQ(C->BoundsRect(), TRect(100, 50, 400, 350));
}

}  // namespace
