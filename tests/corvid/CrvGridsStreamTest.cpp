// The styled grids and the grid header through a form file: the values set
// away from their defaults come back, references included, and unchanged
// components write none of their defaults.
#include "../data/PublishedValuesSupport.h"
#include "../platform/FormTextSupport.h"
#include "CrvControlsSupport.h"
#include "KxMemoryDataset.h"
#include "KxcDBGrid.h"
#include "KxcGridHeaderControl.h"
#include "KxcInspectorGrid.h"
#include "KxcVertDBGrid.h"

using namespace crvctl;
using namespace kx;

namespace {

template <class T>
T* GStreamAdd(TForm* F, const char* Name) {
  // The form owns the component and frees it, so callers keep plain pointers. The name is needed
  // to write references and to find the component again after loading.
  auto* C = new T(F);
  C->SetName(Name);
  // The image list and the data source are not controls and have no parent to set, so the branch
  // must be dropped at compile time for them.
  if constexpr (std::is_base_of_v<TControl, T>) C->SetParent(F);
  return C;
}

void GStreamRegister() {
  // Reading a form creates its components from the class names in the text, so the classes have to
  // be registered before ReadForm is called.
  RegisterClasses({TKxcStringGrid::StaticClass(), TKxcInspectorGrid::StaticClass(), TKxcVertDBSGrid::StaticClass(),
                   TKxcDBGrid::StaticClass(), TKxcGridHeaderControl::StaticClass(), TImage::StaticClass(),
                   TImageList::StaticClass(), TDataSource::StaticClass(), TStringGrid::StaticClass()});
}

}  // namespace

TEST(CrvGridsStream, UnchangedGridsWriteNoDefaults) {
  GStreamRegister();
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  F->SetName("GridForm");
  std::vector<TComponent*> All{GStreamAdd<TKxcStringGrid>(F.get(), "SGrid"),
                               GStreamAdd<TKxcInspectorGrid>(F.get(), "IGrid"),
                               GStreamAdd<TKxcVertDBSGrid>(F.get(), "VGrid"), GStreamAdd<TKxcDBGrid>(F.get(), "DGrid"),
                               GStreamAdd<TKxcGridHeaderControl>(F.get(), "Header")};
  // What each constructor sets is the declared default.
  kxtest::ExpectConstructorValuesDeclared(All, {"TabOrder"});
  const String Text = formtext::TextOf(F.get());
  // These are plain searches through the text of the whole form, so one hit in any of the five
  // components fails the test. The space before Options keeps the search from matching the end of
  // ExtOptions.
  for (const char* Name : {"CaptionTextAlignment", "TextAlignment", "EditorColor", "DefaultDrawing", " Options =",
                           "AutoColumnSize", "CaptionHeight", "SingleGlyph", "FixedWidthCols", "EqualSize",
                           "NumFieldsToShow", "ShowFromFieldNo", "DefaultRowHeight", "FixedRows", "AboutQuill"})
    EXPECT_EQ(Text.find(Name), String::npos) << Name << "\n" << Text;
  EXPECT_NE(Text.find("ExtOptions = [fsgHottrack, fsgMemoEditor, fsgWordWrap, fsgCellHeightAutoSize, fsgTabThroughCells]"),
            String::npos)
      << "ExtOptions is always stored\n"
      << Text;
  // The text holds none of the defaults, so the values checked below have to come from the
  // constructor of the newly read grid.
  auto G = formtext::ReadForm(Text);
  auto* I = dynamic_cast<TKxcInspectorGrid*>(G->FindComponent("IGrid"));
  ASSERT_NE(I, nullptr);
  EXPECT_EQ(I->GetDefaultRowHeight(), 16);
  EXPECT_EQ(I->GetCaptionTextAlignment(), taLeftJustify);
  EXPECT_TRUE(I->GetOptions().Contains(goAlwaysShowEditor));
}

TEST(CrvGridsStream, EveryPropertyComesBack) {
  GStreamRegister();
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  F->SetName("GridForm");
  auto* Img = GStreamAdd<TImage>(F.get(), "Image1");
  auto* List = GStreamAdd<TImageList>(F.get(), "List1");
  auto* Src = GStreamAdd<TDataSource>(F.get(), "Source1");
  // Width and height differ, so a picture that came back with its sides swapped would be noticed:
  // one grid is checked for the width of 5, the other for the height of 4.
  auto Pic = crvtest::Filled(5, 4, clTeal);

  auto* S = GStreamAdd<TKxcStringGrid>(F.get(), "SGrid");
  S->SetCaptionTextAlignment(taRightJustify);
  S->SetTextAlignment(taCenter);
  S->GetCaptionFont()->SetSize(15);
  TStringList Caps;
  // A letter outside ASCII shows whether captions survive being turned into form text and back.
  Caps.Add("Ä");
  Caps.Add("B");
  S->SetCaptions(&Caps);
  S->SetBitmap(Pic.get());
  S->SetImage(Img);
  S->SetExtOptions(TcrvStringGridExtOptions{fsgVertCaptions, fsgWordWrap});
  S->SetEditorColor(clYellow);
  S->GetEditorFont()->SetColor(clRed);

  auto* D = GStreamAdd<TKxcDBGrid>(F.get(), "DGrid");
  D->SetAutoColumnSize(false);
  D->SetBitmap(Pic.get());
  // A negative number, to see that the sign is written and read as well.
  D->SetCaptionHeight(-1);
  D->SetCaptionTextAlignment(taLeftJustify);
  D->SetFixedWidthCols(2);
  D->SetGlyphs(List);
  D->SetImage(Img);
  D->SetSingleGlyph(true);

  auto* V = GStreamAdd<TKxcVertDBSGrid>(F.get(), "VGrid");
  V->SetDataSource(Src);
  V->SetShowFromFieldNo(3);
  V->SetNumFieldsToShow(7);

  auto* H = GStreamAdd<TKxcGridHeaderControl>(F.get(), "Header");
  // This reference points to another control on the same form. It is written as a name and has to
  // be resolved again on loading.
  H->SetGrid(S);
  TStringList Join;
  // The entries are out of numeric order, so a list that was sorted on the way would not compare
  // equal.
  Join.Add("2");
  Join.Add("1");
  H->SetJoinColumns(&Join);
  H->SetEqualSize(false);

  const String Text = formtext::TextOf(F.get());
  // The first form is still alive, so two sets of components with the same names exist from here
  // on. Lookups go through G, and a reference that still pointed into the old form would fail the
  // comparisons.
  auto G = formtext::ReadForm(Text);
  auto* S2 = dynamic_cast<TKxcStringGrid*>(G->FindComponent("SGrid"));
  auto* D2 = dynamic_cast<TKxcDBGrid*>(G->FindComponent("DGrid"));
  auto* V2 = dynamic_cast<TKxcVertDBSGrid*>(G->FindComponent("VGrid"));
  auto* H2 = dynamic_cast<TKxcGridHeaderControl*>(G->FindComponent("Header"));
  // The checks below use all four pointers, so the test stops here if one is missing and prints
  // the text that was read.
  ASSERT_TRUE(S2 && D2 && V2 && H2) << Text;
  EXPECT_EQ(S2->GetCaptionTextAlignment(), taRightJustify);
  EXPECT_EQ(S2->GetTextAlignment(), taCenter);
  EXPECT_EQ(S2->GetCaptionFont()->GetSize(), 15);
  EXPECT_EQ(S2->GetCaptions()->Text(), Caps.Text());
  EXPECT_EQ(S2->Cells(0, 0), "Ä") << "the captions are applied once loaded";
  EXPECT_EQ(S2->GetBitmap()->Width(), 5);
  // References are compared by identity with the component of the new form, not by name.
  EXPECT_EQ(S2->GetImage(), G->FindComponent("Image1"));
  EXPECT_EQ(S2->GetExtOptions(), (TcrvStringGridExtOptions{fsgVertCaptions, fsgWordWrap}));
  EXPECT_EQ(S2->GetEditorColor(), clYellow);
  EXPECT_EQ(S2->GetEditorFont()->GetColor(), clRed);
  EXPECT_FALSE(D2->GetAutoColumnSize());
  EXPECT_EQ(D2->GetBitmap()->Height(), 4);
  EXPECT_EQ(D2->GetCaptionHeight(), -1);
  EXPECT_EQ(D2->GetCaptionTextAlignment(), taLeftJustify);
  EXPECT_EQ(D2->GetFixedWidthCols(), 2);
  EXPECT_EQ(D2->GetGlyphs(), G->FindComponent("List1"));
  EXPECT_EQ(D2->GetImage(), G->FindComponent("Image1"));
  EXPECT_TRUE(D2->GetSingleGlyph());
  EXPECT_EQ(V2->GetDataSource(), G->FindComponent("Source1"));
  EXPECT_EQ(V2->GetShowFromFieldNo(), 3);
  EXPECT_EQ(V2->GetNumFieldsToShow(), 7);
  // The header must point to the grid read along with it.
  EXPECT_EQ(H2->GetGrid(), S2);
  EXPECT_EQ(H2->GetJoinColumns()->Text(), Join.Text());
  EXPECT_FALSE(H2->GetEqualSize());
}
