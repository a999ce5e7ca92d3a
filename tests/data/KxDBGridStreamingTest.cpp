// The data grid family in form files and through RTTI: what a form file
// keeps of a grid with edit-control items, of a footer and of the
// multi-sort grid, and the grid's Options set by name.
#include "GridTestSupport.h"
#include "KxDBGridFooter.h"
#include "KxDBUltimGrid.h"
#include "KxFormPlacement.h"
#include "TypInfo.h"
#include "db/DBCtrls.h"

using namespace kx;
using namespace kxtest;
using namespace ctltest;

namespace {

// Streams components out and back in and compares the copy with the original. TextOf gives the
// text form, searched for property names that must or must not be written, while RoundTrip sends
// the fixture's form F through a binary stream into Copy. A test sets up F first, calls RoundTrip,
// then fetches the loaded components by name with Read. Copy belongs to the test class, and
// TearDown deletes it before the fixture cleans up. Some tests skip the stream and ask the
// run-time type information directly.
class KxDBGridStreamingTest : public GridFixture<> {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    // The reader creates components from the class names in the stream, so the classes a test puts
    // on a form have to be registered before anything is read.
    RegisterClasses({TKxDBGrid::StaticClass(), TKxDBUltimGrid::StaticClass(), TKxDBGridFooter::StaticClass(),
                     TDBEdit::StaticClass(), TPopupMenu::StaticClass(), TKxFormPlacement::StaticClass()});
  }
  void TearDown() override {
    // One test connects the copied grid to the fixture's Source, so the copy goes first. In tests
    // that never call RoundTrip this deletes a null pointer, which does nothing.
    delete Copy;
    GridFixture::TearDown();
  }
  // Writes C in binary form, rewinds and converts that to text. The length is passed along with
  // the buffer because the stream's memory has no terminating zero to rely on.
  static String TextOf(TComponent* C) {
    TMemoryStream Bin, Text;
    Bin.WriteComponent(C);
    Bin.SetPosition(0);
    ObjectBinaryToText(&Bin, &Text);
    return String(static_cast<const char*>(Text.Memory()), size_t(Text.Size()));
  }
  // Writes the form and reads it into a new one.
  void RoundTrip() {
    TMemoryStream Bin;
    Bin.WriteComponent(F);
    // Writing leaves the position at the end; without the rewind ReadComponent would find no data.
    Bin.SetPosition(0);
    Copy = CreateNewForm<TForm>(nullptr);
    Bin.ReadComponent(Copy);
  }
  // Gives null both for an unknown name and for a component of another class, so callers assert
  // the result before using it.
  template <class T>
  T* Read(const String& Name) {
    return dynamic_cast<T*>(Copy->FindComponent(Name));
  }
  // RoundTrip overwrites this pointer without deleting the old form: call it once per test.
  TForm* Copy = nullptr;
};

TEST_F(KxDBGridStreamingTest, AGridKeepsItsOptionsItemsReferencesAndDialogTexts) {
  // The edit, the menu and the placement are owned by F, so they travel in the same stream and the
  // copied grid can find its references by name.
  auto* Ed = new TDBEdit(F);
  Ed->SetName("EdCity");
  Ed->SetParent(F);
  auto* Menu = new TPopupMenu(F);
  Menu->SetName("TitleMenu");
  auto* Placement = new TKxFormPlacement(F);
  Placement->SetName("Placement");
  TKxDBGridControl* Item = G->EditControls()->Add();
  Item->ControlName = "EdCity";
  Item->FieldName = "CITY";
  Item->FitCell = fcBiggest;
  Item->LeaveOnEnterKey = true;
  Item->LeaveOnUpDownKey = true;
  G->SetOptions(G->Options() + TDBGridOptions{dgMultiSelect, dgAlwaysShowEditor});
  G->SetTitlePopup(Menu);
  G->SetIniStorage(Placement);
  G->SelectColumnsDialogStrings()->Caption = "Spalten";
  // Two of the dialog's texts are changed and OK is left alone, so the copy shows that changed and
  // unchanged texts both come through.
  G->SelectColumnsDialogStrings()->RealNamesOption = "Feldnamen";
  G->PostOnEnterKey = true;
  G->SetFixedCols(1);
  RoundTrip();
  auto* G2 = Read<TKxDBGrid>("Grid1");
  ASSERT_NE(G2, nullptr);
  EXPECT_TRUE(G2->Options().Contains(dgMultiSelect));
  EXPECT_TRUE(G2->Options().Contains(dgAlwaysShowEditor));
  EXPECT_TRUE(G2->PostOnEnterKey);
  EXPECT_EQ(G2->GetFixedCols(), 1);
  // The references must lead to the components of the new form. A pointer into the old form would
  // differ from what Read finds in Copy.
  EXPECT_EQ(G2->GetTitlePopup(), Read<TPopupMenu>("TitleMenu"));
  EXPECT_EQ(G2->GetIniStorage(), Read<TKxFormPlacement>("Placement"));
  EXPECT_EQ(G2->SelectColumnsDialogStrings()->Caption, "Spalten");
  EXPECT_EQ(G2->SelectColumnsDialogStrings()->RealNamesOption, "Feldnamen");
  EXPECT_EQ(G2->SelectColumnsDialogStrings()->OK, G->SelectColumnsDialogStrings()->OK);
  ASSERT_EQ(G2->EditControls()->Count(), 1);
  TKxDBGridControl* Item2 = G2->EditControls()->Items(0);
  EXPECT_EQ(Item2->ControlName, "EdCity");
  EXPECT_EQ(Item2->FieldName, "CITY");
  EXPECT_EQ(Item2->FitCell, fcBiggest);
  EXPECT_TRUE(Item2->LeaveOnEnterKey);
  EXPECT_TRUE(Item2->LeaveOnUpDownKey);
  // The multi-selection read from the file works.
  Fill(4);
  // The copied grid is connected by hand so that SelectAll has the four filled records to work on.
  G2->SetDataSource(Source.get());
  G2->SelectAll();
  EXPECT_EQ(G2->SelCount(), 4);
  EXPECT_EQ(G2->FixedCols(), 2) << "the indicator and one data column";
  // A grid at its defaults writes none of its own settings.
  const String Plain = TextOf(new TKxDBGrid(F));
  // Searching for the name with " = " behind it keeps longer names that merely begin the same way
  // from matching, so "Options = " is not found in a property called OptionsEx.
  for (const char* Name : {"Options", "FixedCols", "AutoAppend", "SortMarker", "AlternateRowColor", "SelectColumn",
                           "FitCell"})
    EXPECT_EQ(Plain.find(String(Name) + " = "), String::npos) << Name << " in\n" << Plain;
}

TEST_F(KxDBGridStreamingTest, OldFormFilesLoadTheirFlagsUnderTheNewNames) {
  const String Old =
      "object Grid1: TKxDBGrid\n"
      "  AlternRowColor = True\n"
      "  AlternRowFontColor = True\n"
      "  PostOnEnter = True\n"
      "end\n";
  TStringStream Text(Old), Bin;
  ObjectTextToBinary(&Text, &Bin);
  Bin.SetPosition(0);
  // The component is supplied by the test, so the stream fills this grid instead of creating one.
  TKxDBGrid Grid(nullptr);
  Bin.ReadComponent(&Grid);
  // The old property was a plain True; loading turns it into an actual colour.
  EXPECT_EQ(Grid.GetAlternateRowColor(), TColor(0xCCCCCC));
  EXPECT_EQ(Grid.GetAlternateRowFontColor(), clBlack);
  EXPECT_TRUE(Grid.PostOnEnterKey);
  const String Now = TextOf(&Grid);
  // "AlternRow" is not contained in "AlternateRowColor", so this search finds the old spelling
  // alone.
  EXPECT_EQ(Now.find("AlternRow"), String::npos) << Now;
  EXPECT_NE(Now.find("AlternateRowColor"), String::npos) << Now;
}

TEST_F(KxDBGridStreamingTest, OptionsSetByNameKeepTheGridsOwnFlags) {
  Fill(5);
  ShowFocused();
  // The text replaces the whole set: a flag that is not listed is off afterwards.
  SetSetProp(G, "Options", "[dgEditing,dgTitles,dgIndicator,dgColLines,dgRowLines,dgMultiSelect,dgAlwaysShowEditor]");
  EXPECT_TRUE(G->GetMultiSelect());
  G->SelectAll();
  EXPECT_EQ(G->SelCount(), 5);
  const String Back = GetSetProp(G, "Options");
  EXPECT_NE(Back.find("dgMultiSelect"), String::npos) << Back;
  EXPECT_NE(Back.find("dgAlwaysShowEditor"), String::npos) << Back;
  // Always-show-editor: entering a cell opens the editor.
  Key(VK_RIGHT);
  EXPECT_TRUE(G->EditorMode());
}

TEST_F(KxDBGridStreamingTest, TheGridForgetsAFreedTitlePopup) {
  // The menu has no owner, so the test may delete it while the grid lives on. The grid has to drop
  // its pointer during that deletion, or it would be left dangling.
  auto* Menu = new TPopupMenu(nullptr);
  G->SetTitlePopup(Menu);
  delete Menu;
  EXPECT_EQ(G->GetTitlePopup(), nullptr);
}

TEST_F(KxDBGridStreamingTest, TheGridPublishesItsEvents) {
  // Form files and designers bind events by name, so a handler that exists in C++ alone is not
  // enough: the name must be published with a method type.
  for (const char* Name :
       {"OnCheckButton", "OnGetCellProps", "OnGetCellParams", "OnGetBtnParams", "OnEditChange", "OnShowEditor",
        "OnTitleBtnClick", "OnTitleBtnDblClick", "OnTopLeftChanged", "OnDrawColumnTitle", "OnShowTitleHint",
        "OnShowCellHint", "OnTitleArrowMenuEvent", "OnCheckIfBooleanField", "OnColumnResized"})
    EXPECT_TRUE(PropIsType(G, Name, tkMethod)) << Name;
  TKxDBUltimGrid U(nullptr);
  for (const char* Name : {"OnIndexNotFound", "OnUserSort", "OnCheckIfValidSortField", "OnRestoreGridPosition"})
    EXPECT_TRUE(PropIsType(&U, Name, tkMethod)) << Name;
  TKxDBGridFooter Foot(nullptr);
  for (const char* Name : {"OnCalculate", "OnDisplayText"}) EXPECT_TRUE(PropIsType(&Foot, Name, tkMethod)) << Name;
}

TEST_F(KxDBGridStreamingTest, AFooterKeepsItsColumnsAndGridButNotItsPanels) {
  Fill(3);
  ShowFocused();
  G->SetDataSource(nullptr);
  auto* Foot = new TKxDBGridFooter(F);
  Foot->SetName("Footer");
  Foot->SetParent(F);
  // The first column gets explicit settings and the second just a field name. The copy therefore
  // shows stored values as well as defaults, here centred text and a width of 64.
  TFooterColumn* C = Foot->Columns()->Add();
  C->SetFieldName("AMOUNT");
  C->SetAlignment(taRightJustify);
  C->SetBevel(pbRaised);
  C->SetDisplayMask("%.1f");
  C->SetStyle(psOwnerDraw);
  C->SetWidthIfIgnore(90);
  // Goes before the mode itself, since a column that follows its parent would not use a mode of
  // its own.
  C->SetParentBiDiMode(false);
  C->SetBiDiMode(bdRightToLeft);
  Foot->Columns()->Add()->SetFieldName("QTY");
  Foot->SetIgnoreResizing(true);
  Foot->SetIgnoreHorzScrolling(true);
  Foot->SetDBGrid(G);
  // The whole form is written, so "Panels" or "SizeGrip" coming from any component on it would
  // fail the checks.
  const String Text = TextOf(F);
  EXPECT_EQ(Text.find("Panels"), String::npos) << Text;
  EXPECT_EQ(Text.find("SizeGrip"), String::npos) << Text;
  RoundTrip();
  auto* Foot2 = Read<TKxDBGridFooter>("Footer");
  ASSERT_NE(Foot2, nullptr);
  // The footer's link must point to the grid in the copy, not to the original G.
  EXPECT_EQ(Foot2->DBGrid(), Read<TKxDBGrid>("Grid1"));
  EXPECT_TRUE(Foot2->GetIgnoreResizing());
  EXPECT_TRUE(Foot2->GetIgnoreHorzScrolling());
  EXPECT_FALSE(Foot2->GetSizeGrip());
  ASSERT_EQ(Foot2->Columns()->Count(), 2);
  TFooterColumn* C2 = Foot2->Columns()->Items(0);
  EXPECT_EQ(C2->GetFieldName(), "AMOUNT");
  EXPECT_EQ(C2->GetAlignment(), taRightJustify);
  EXPECT_EQ(C2->GetBevel(), pbRaised);
  EXPECT_EQ(C2->GetDisplayMask(), "%.1f");
  EXPECT_EQ(C2->GetStyle(), psOwnerDraw);
  EXPECT_EQ(C2->GetWidthIfIgnore(), 90);
  EXPECT_FALSE(C2->GetParentBiDiMode());
  EXPECT_EQ(C2->GetBiDiMode(), bdRightToLeft);
  TFooterColumn* Q = Foot2->Columns()->Items(1);
  EXPECT_EQ(Q->GetAlignment(), taCenter);
  EXPECT_EQ(Q->GetWidthIfIgnore(), 64);
}

TEST_F(KxDBGridStreamingTest, TheMultiSortGridDoesNotKeepItsSortMarkers) {
  auto* U = new TKxDBUltimGrid(F);
  U->SetName("Sorter");
  U->SetParent(F);
  U->SortWith = swFields;
  U->SetMultiColSort(false);
  // Both sort properties hold real values when the grid is written, so their absence from the text
  // means they are left out on purpose and not because they are at their defaults.
  U->SetSortedField("NAME");
  U->SetSortMarker(smUp);
  const String Text = TextOf(U);
  EXPECT_EQ(Text.find("SortedField"), String::npos) << Text;
  EXPECT_EQ(Text.find("SortMarker"), String::npos) << Text;
  RoundTrip();
  auto* U2 = Read<TKxDBUltimGrid>("Sorter");
  ASSERT_NE(U2, nullptr);
  EXPECT_EQ(U2->SortWith, swFields);
  EXPECT_FALSE(U2->GetMultiColSort());
}

}  // namespace
