// The dock controls in form files: every published value comes back through
// the text and the binary form formats, and values at their defaults are not
// written.
#include <gtest/gtest.h>

#include <memory>

#include "../platform/FormTextSupport.h"
#include "KxDockSupportControl.h"
#include "vcl/Forms.h"

using namespace vcl;
using namespace kx;

namespace {

// Each test fills the form F with controls, then compares them with those found by name in a
// second form that ReadBack builds from F's stream.
class DockFormFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reading a form creates its controls from the class names in the stream, so the classes have
    // to be registered before ReadBack runs.
    RegisterClasses({TKxDockCustomPanelSplitter::StaticClass(), TKxDockPageControl::StaticClass(),
                     TKxDockTabSheet::StaticClass(), TKxDockCustomPanel::StaticClass()});
    F.reset(CreateNewForm<TForm>(nullptr));
    F->SetName("Host");
    F->SetBounds(0, 0, 400, 300);
  }
  // The form read back from its binary image, or from that image turned to
  // text and back.
  std::unique_ptr<TForm> ReadBack(bool ThroughText) {
    TMemoryStream Bin;
    Bin.WriteComponent(F.get());
    // Writing leaves the position at the end of the stream, so each stream is rewound before it is
    // read.
    Bin.SetPosition(0);
    // Declared outside the branch because From may point to it until the component has been read.
    TMemoryStream Again;
    TStream* From = &Bin;
    if (ThroughText) {
      TMemoryStream Text;
      ObjectBinaryToText(&Bin, &Text);
      Text.SetPosition(0);
      ObjectTextToBinary(&Text, &Again);
      Again.SetPosition(0);
      From = &Again;
    }
    // The copy starts empty and ReadComponent fills it, so every control found in it came from the
    // stream.
    std::unique_ptr<TForm> Copy(CreateNewForm<TForm>(nullptr));
    From->ReadComponent(Copy.get());
    return Copy;
  }
  template <class T>
  T* Add(const char* Name, TWinControl* Parent) {
    // The form owns the control, which puts it within reach of FindComponent and frees it with the
    // form; the parent only decides where it is shown.
    auto* C = new T(F.get());
    C->SetName(Name);
    C->SetParent(Parent);
    return C;
  }
  std::unique_ptr<TForm> F;
};

TEST_F(DockFormFile, SplittersKeepEveryValueAndWriteNoDefaults) {
  // Plain keeps its constructed values and Set gets a different one for each property, so a value
  // lost on the way shows up in Set and one written needlessly shows up in Plain.
  auto* Plain = Add<TKxDockCustomPanelSplitter>("Plain", F.get());
  auto* Set = Add<TKxDockCustomPanelSplitter>("Set", F.get());
  Set->SetAlign(alTop);
  Set->SetAutoSnap(false);
  Set->SetBeveled(true);
  Set->SetMinSize(7);
  Set->SetResizeStyle(rsUpdate);
  Set->SetParentColor(false);
  Set->SetColor(clRed);
  // crDefault is not the default here: an untouched splitter has crHSplit, as Plain shows below.
  // It must therefore be written, or the copy would come back with crHSplit.
  Set->SetCursor(crDefault);
  Set->SetVisible(false);

  const String Text = formtext::TextOf(Plain);
  for (const char* Name : {"Align", "AutoSnap", "Beveled", "MinSize", "ResizeStyle", "ParentColor", "Color",
                           "Cursor", "Visible"})
    EXPECT_EQ(Text.find(String(Name) + " ="), String::npos) << Name << " written at its default\n" << Text;

  for (bool ThroughText : {false, true}) {
    SCOPED_TRACE(ThroughText ? "text" : "binary");
    auto Copy = ReadBack(ThroughText);
    auto* P = dynamic_cast<TKxDockCustomPanelSplitter*>(Copy->FindComponent("Plain"));
    auto* S = dynamic_cast<TKxDockCustomPanelSplitter*>(Copy->FindComponent("Set"));
    ASSERT_TRUE(P && S);
    EXPECT_EQ(P->GetAlign(), alLeft);
    EXPECT_TRUE(P->GetAutoSnap());
    EXPECT_EQ(P->GetMinSize(), 30);
    EXPECT_EQ(P->GetResizeStyle(), rsPattern);
    EXPECT_TRUE(P->GetParentColor());
    EXPECT_EQ(P->GetCursor(), crHSplit);
    EXPECT_EQ(S->GetAlign(), alTop);
    EXPECT_FALSE(S->GetAutoSnap());
    EXPECT_TRUE(S->GetBeveled());
    EXPECT_EQ(S->GetMinSize(), 7);
    EXPECT_EQ(S->GetResizeStyle(), rsUpdate);
    EXPECT_FALSE(S->GetParentColor());
    EXPECT_EQ(S->GetColor(), clRed);
    EXPECT_EQ(S->GetCursor(), crDefault);
    EXPECT_FALSE(S->GetVisible());
  }
}

TEST_F(DockFormFile, TabSheetsComeBackOnTheirPageControl) {
  auto* Pages = Add<TKxDockPageControl>("Pages", F.get());
  Pages->SetBounds(0, 0, 300, 200);
  // Both sheets are owned by the form, not by the page control; SetPageControl alone makes them
  // its pages, and that link is what has to survive the stream.
  auto* One = new TKxDockTabSheet(F.get());
  One->SetName("One");
  One->SetPageControl(Pages);
  One->SetText("First page");
  auto* Two = new TKxDockTabSheet(F.get());
  Two->SetName("Two");
  Two->SetPageControl(Pages);
  Two->SetText("Second");
  Two->SetHighlighted(true);
  Two->SetImageIndex(3);
  Two->SetTabVisible(false);

  // One has only its name, page control and caption set, so none of the properties listed below
  // may appear in its text.
  const String Text = formtext::TextOf(One);
  for (const char* Name : {"Left", "Top", "Width", "Height", "Visible", "Align", "PageIndex", "Highlighted",
                           "ImageIndex", "TabVisible"})
    EXPECT_EQ(Text.find(String(Name) + " ="), String::npos) << Name << " written\n" << Text;

  for (bool ThroughText : {false, true}) {
    SCOPED_TRACE(ThroughText ? "text" : "binary");
    auto Copy = ReadBack(ThroughText);
    auto* P = dynamic_cast<TKxDockPageControl*>(Copy->FindComponent("Pages"));
    auto* A = dynamic_cast<TKxDockTabSheet*>(Copy->FindComponent("One"));
    auto* B = dynamic_cast<TKxDockTabSheet*>(Copy->FindComponent("Two"));
    ASSERT_TRUE(P && A && B);
    ASSERT_EQ(P->GetCount(), 2);
    EXPECT_EQ(P->Pages(0), A);
    EXPECT_EQ(P->Pages(1), B);
    EXPECT_EQ(A->PageControl(), P);
    EXPECT_EQ(A->GetText(), "First page");
    EXPECT_EQ(A->GetAlign(), alClient);
    EXPECT_EQ(A->GetImageIndex(), -1);
    EXPECT_TRUE(A->GetTabVisible());
    EXPECT_TRUE(B->GetHighlighted());
    EXPECT_EQ(B->GetImageIndex(), 3);
    EXPECT_FALSE(B->GetTabVisible());
    // Two keeps its place among the pages but its tab is hidden, so the count of pages is 2 while
    // the count of tabs is 1.
    EXPECT_EQ(P->TabCount(), 1);
    EXPECT_EQ(P->TabText(0), "First page");
  }
}

}  // namespace
