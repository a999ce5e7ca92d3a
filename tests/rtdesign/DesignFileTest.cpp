// Designs saved as form text and loaded into another surface.
#include "DesignTestSupport.h"

#include "KxDesignUtils.h"

namespace rtdtest {

namespace {

// Saving is not free of side effects: a surface that was inactive is active afterwards, which
// SaveOfAnInactiveSurfaceLeavesItActive relies on.
String SaveText(TKxDesignSurface* S) {
  TStringStream Out("");
  S->SaveToStream(&Out);
  return Out.DataString();
}

}  // namespace

TEST_F(DesignFixture, SavedDesignLoadsIntoAnotherSurface) {
  auto* Sub = Add<TPanel>(P, 20, 20, 200, 150, "Panel1");
  auto* B = Add<TButton>(Sub, 10, 10, 60, 25, "Button1");
  B->SetCaption("Привет");
  Add<TButton>(P, 250, 20, 70, 25, "Button2");
  S()->SetActive(true);
  S()->Select(B);
  const String Text = SaveText(S());
  // Searching backwards from position 0 can match only at the very start, so this is a "starts
  // with" test.
  EXPECT_EQ(Text.rfind("object Design: TKxDesignPanel", 0), 0u) << Text;
  EXPECT_NE(Text.find("object Button1: TButton"), String::npos);
  EXPECT_NE(Text.find("object Button2: TButton"), String::npos);
  EXPECT_EQ(Text.find("Surface"), String::npos) << "the surface itself is no part of the design";
  EXPECT_TRUE(S()->Active());

  auto* Other = new TKxDesignPanel(F);
  Other->SetName("Other");
  Other->SetParent(F);
  Other->SetBounds(10, 10, 400, 300);
  // Owned by Other itself, not by P as Add does by default, so it counts as part of the design
  // that the load has to replace.
  Add<TEdit>(Other, 5, 5, 50, 20, "Leftover", Other);
  TStringStream In(Text);
  Other->LoadFromStream(&In);
  EXPECT_EQ(Other->GetName(), "Other");
  EXPECT_TRUE(Other->Active());
  EXPECT_EQ(Other->FindComponent("Leftover"), nullptr);
  auto* B2 = dynamic_cast<TButton*>(Other->FindComponent("Button1"));
  ASSERT_NE(B2, nullptr);
  EXPECT_EQ(B2->Caption(), "Привет");
  EXPECT_EQ(B2->Parent(), Other->FindComponent("Panel1"));
  // Left 10, top 10, right 10 + 60 and bottom 10 + 25, relative to Panel1 and not to the design.
  EXPECT_EQ(B2->BoundsRect(), TRect(10, 10, 70, 35));
  const String Again = SaveText(Other->Surface());
  EXPECT_EQ(Again.rfind("object Other: TKxDesignPanel\n", 0), 0u);
  // The first lines differ because each names its own panel, Design or Other. From the first line
  // break on, both texts must match exactly.
  EXPECT_EQ(Again.substr(Again.find('\n')), Text.substr(Text.find('\n')));
}

TEST_F(DesignFixture, SaveOfAnInactiveSurfaceLeavesItActive) {
  EXPECT_FALSE(S()->Active());
  // Called only for its effect on the surface, so the text is dropped.
  SaveText(S());
  EXPECT_TRUE(S()->Active());
  EXPECT_EQ(S()->Owner(), P);
}

TEST_F(DesignFixture, RefusedOrBrokenDesignKeepsTheCurrentOne) {
  Add<TButton>(P, 10, 10, 80, 30, "Keep1");
  S()->SetActive(true);
  const String Before = SaveText(S());
  // With TComponent registered, the first case cannot fail merely because the class is unknown; it
  // has to be turned down by the surface.
  RegisterClass(TComponent::StaticClass());
  struct Case {
    const char* Why;
    String Text;
  } Cases[] = {
      {"refused class", "object Design: TKxDesignPanel\n  object Button1: TButton\n  end\n"
                        "  object Danger: TComponent\n  end\nend\n"},
      {"unregistered class", "object Design: TKxDesignPanel\n  object X1: TNoSuchClass\n  end\nend\n"},
      {"not form text", "this is not a design"},
      {"cut short", "object Design: TKxDesignPanel\n  object Button1: TButton\n    Left = 3\n"},
  };
  // Two of the texts hold a valid Button1 before the fault, so a load that kept what it had read
  // so far would show up as a difference from Before.
  for (const Case& C : Cases) {
    TStringStream In(C.Text);
    EXPECT_ANY_THROW(S()->LoadFromStream(&In)) << C.Why;
    EXPECT_EQ(SaveText(S()), Before) << C.Why;
    EXPECT_TRUE(S()->Active()) << C.Why;
  }
  // The checks in the loop are EXPECTs, which do not return on failure, so a failed case still
  // gets here and the registration does not leak into later tests.
  UnRegisterClass(TComponent::StaticClass());
}

TEST_F(DesignFixture, PropertyErrorsAreSkippedAndListed) {
  S()->SetActive(true);
  TStringStream In("object Design: TKxDesignPanel\n  object Button1: TButton\n    Left = 30\n"
                   "    Wobble = 3\n    Top = 40\n  end\nend\n");
  S()->LoadFromStream(&In);
  auto* B = dynamic_cast<TButton*>(P->FindComponent("Button1"));
  ASSERT_NE(B, nullptr);
  // Left stands before the unknown property and Top after it, so both values together show that
  // reading went on past the error.
  EXPECT_EQ(B->Left(), 30);
  EXPECT_EQ(B->Top(), 40);
  ASSERT_EQ(S()->LoadErrors().size(), 1u);
  EXPECT_NE(S()->LoadErrors()[0].find("Wobble"), String::npos);
}

TEST_F(DesignFixture, DesignFilesRoundTrip) {
  Add<TButton>(P, 10, 10, 80, 30, "Button1");
  // The process id keeps test runs going on at the same time from sharing one file.
  const String Name = "/tmp/rtdesign-" + std::to_string(getpid()) + ".txt";
  S()->SaveToFile(Name);
  S()->Clear();
  EXPECT_EQ(P->FindComponent("Button1"), nullptr);
  S()->LoadFromFile(Name);
  EXPECT_NE(P->FindComponent("Button1"), nullptr);
  std::remove(Name.c_str());
  // The file is gone by now, so the load must throw, and the button from the earlier load must
  // still be there.
  EXPECT_THROW(S()->LoadFromFile(Name), Exception);
  EXPECT_NE(P->FindComponent("Button1"), nullptr);
}

}  // namespace rtdtest
