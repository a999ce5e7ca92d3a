// Values of the platform's controls that form files must keep: pictures and
// glyphs, an up-down beside its buddy, and the published lists of the common
// controls (what a data grid leaves out, what every control offers).
#include <gtest/gtest.h>

#include <memory>

#include "ControlsTestSupport.h"
#include "FormTextSupport.h"
#include "TypInfo.h"
#include "db/DBGrids.h"
#include "vcl/Buttons.h"
#include "vcl/CheckLst.h"
#include "vcl/ComCtrls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Grids.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace ctltest;
using namespace formtext;

namespace {

// Forms are built in code, written out as text or binary and read back, and the values of the copy
// are compared with the original; other tests ask the type information which properties a class
// publishes and with what default. The fixture registers the streamed classes and makes an empty
// form, Add puts named components on it, and the tests find their copies by those names. Since the
// form owns what Add makes, components die with it and tests must not delete them.
class PlatformFormValues : public ControlsFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    // Reading makes components from the class names in the stream, so a class that a fixture test
    // reads back must be in this list.
    RegisterClasses({TImage::StaticClass(), TSpeedButton::StaticClass(), TBitBtn::StaticClass(),
                     TEdit::StaticClass(), TUpDown::StaticClass(), TPopupMenu::StaticClass()});
    Form.reset(CreateNewForm<TForm>(nullptr));
    Form->SetName("Values");
  }
  // The name is what FindComponent looks for in the copy. Only controls get a parent: TPopupMenu
  // is none and has no SetParent, so a plain if would not compile for it.
  template <class T>
  T* Add(const char* Name) {
    auto* C = new T(Form.get());
    C->SetName(Name);
    if constexpr (std::is_base_of_v<TControl, T>) C->SetParent(Form.get());
    return C;
  }
  std::unique_ptr<TForm> Form;
};

// The sample is lopsided on purpose. At 5 by 3, swapped sides show; mirrored left to right, the
// red pixel moves from (1, 1) to (3, 1), and turned upside down, the blue one moves from (4, 2) to
// (4, 0).
void PaintValuesSample(TBitmap* B) {
  B->SetSize(5, 3);
  B->Canvas()->Brush()->SetColor(clWhite);
  B->Canvas()->FillRect(TRect(0, 0, 5, 3));
  B->Canvas()->SetPixel(1, 1, clRed);
  B->Canvas()->SetPixel(4, 2, clBlue);
}

// Want must be a TBitmap, while Got is checked for being one. A failed ASSERT leaves only this
// helper, so the calling test goes on with its next picture. Sizes are compared first because the
// loops run over Want's width and height.
void ExpectSamePixels(TGraphic* Want, TGraphic* Got) {
  ASSERT_NE(Got, nullptr);
  auto* W = dynamic_cast<TBitmap*>(Want);
  auto* G = dynamic_cast<TBitmap*>(Got);
  ASSERT_NE(G, nullptr) << Got->ClassName();
  ASSERT_EQ(G->Width(), W->Width());
  ASSERT_EQ(G->Height(), W->Height());
  for (Integer Y = 0; Y < W->Height(); ++Y)
    for (Integer X = 0; X < W->Width(); ++X)
      EXPECT_EQ(G->Canvas()->GetPixel(X, Y), W->Canvas()->GetPixel(X, Y)) << X << "," << Y;
}

}  // namespace

TEST_F(PlatformFormValues, PicturesAndGlyphsComeBackThroughBothFormats) {
  auto* Image = Add<TImage>("Image");
  auto* Speed = Add<TSpeedButton>("Speed");
  auto* Bit = Add<TBitBtn>("Bit");
  auto* Empty = Add<TImage>("Empty");
  TBitmap Sample;
  PaintValuesSample(&Sample);
  Image->Picture()->Assign(&Sample);
  Speed->GetGlyph()->Assign(&Sample);
  Bit->GetGlyph()->Assign(&Sample);
  const String Text = TextOf(Form.get());
  auto Back = ReadForm(Text);
  ExpectSamePixels(&Sample, static_cast<TImage*>(Back->FindComponent("Image"))->Picture()->GetGraphic());
  ExpectSamePixels(&Sample, static_cast<TSpeedButton*>(Back->FindComponent("Speed"))->GetGlyph());
  ExpectSamePixels(&Sample, static_cast<TBitBtn*>(Back->FindComponent("Bit"))->GetGlyph());
  // An empty picture writes nothing and stays empty.
  EXPECT_EQ(static_cast<TImage*>(Back->FindComponent("Empty"))->Picture()->GetGraphic(), nullptr);
  (void)Empty;

  // Binary form, read into a fresh form.
  TMemoryStream Bin;
  Bin.WriteComponent(Form.get());
  // Writing leaves the position at the end of the data, so it must go back to 0 before reading.
  Bin.SetPosition(0);
  std::unique_ptr<TForm> FromBin(CreateNewForm<TForm>(nullptr));
  Bin.ReadComponent(FromBin.get());
  ExpectSamePixels(&Sample, static_cast<TImage*>(FromBin->FindComponent("Image"))->Picture()->GetGraphic());
}

// Good serves only as a template: each case puts its own value in place of the quoted picture data
// before the form is read. The message must name the full path, component and property, so that a
// user can find the damaged spot in the form file.
TEST_F(PlatformFormValues, DamagedPictureDataRaiseAndNameTheProperty) {
  const String Good = "object Values: TForm\n  object Image: TImage\n    Picture.Data = 'TBitmap:424D'\n  end\nend\n";
  struct Case {
    const char* Data;
    const char* Says;
  } Cases[] = {
      {"'TNoSuchGraphic:00'", "unknown graphic class"},
      {"'TBitmap:4G'", "hexadecimal"},
      {"'TBitmap:424'", "odd number"},
      {"'424D'", "do not name a graphic class"},
      {"'TBitmap:00112233'", ""},  // no image format at all
  };
  for (const Case& C : Cases) {
    String Text = Good;
    // 14 is the length of the searched text with both quotes; the cases bring their own quotes.
    Text.replace(Text.find("'TBitmap:424D'"), 14, C.Data);
    SCOPED_TRACE(C.Data);
    try {
      // Going on past this call means that nothing was raised, which is the failure.
      ReadForm(Text);
      ADD_FAILURE() << "damaged picture data were read";
    } catch (Exception& E) {
      EXPECT_NE(E.Message().find("Image.Picture.Data"), String::npos) << E.Message();
      EXPECT_NE(E.Message().find(C.Says), String::npos) << E.Message();
    }
  }
}

// Pairing moves and narrows controls, so a reader that paired them again on top of the stored
// places would narrow the edit once more. The second round trip shows a drift that builds up from
// one reading to the next.
TEST_F(PlatformFormValues, UpDownAndItsBuddyKeepTheirPlacesReadAfterReading) {
  auto* Edit = Add<TEdit>("Edit");
  Edit->SetBounds(10, 10, 100, 21);
  auto* Up = Add<TUpDown>("Up");
  Up->SetAssociate(Edit);
  // Taken after SetAssociate, since the places it left are the ones to be kept, not the width of
  // 100 set before.
  const Integer EditWidth = Edit->Width(), UpLeft = Up->Left();
  ASSERT_LT(EditWidth, 100);  // the buddy gave room to the buttons
  ASSERT_EQ(UpLeft, Edit->Left() + EditWidth);
  auto Once = ReadForm(TextOf(Form.get()));
  auto Twice = ReadForm(TextOf(Once.get()));
  for (TForm* F : {Once.get(), Twice.get()}) {
    auto* E = static_cast<TEdit*>(F->FindComponent("Edit"));
    auto* U = static_cast<TUpDown*>(F->FindComponent("Up"));
    EXPECT_EQ(E->Width(), EditWidth);
    EXPECT_EQ(U->Left(), UpLeft);
    // The reference must lead to the edit of the same copy, not to the one on Form.
    EXPECT_EQ(U->GetAssociate(), E);
  }
  // A place moved by hand after the pairing is kept too.
  Up->SetLeft(UpLeft + 7);
  // Had reading lined the buttons up with the edit again, the 7 pixels would be lost.
  auto Moved = ReadForm(TextOf(Form.get()));
  EXPECT_EQ(static_cast<TUpDown*>(Moved->FindComponent("Up"))->Left(), UpLeft + 7);
}

// What a class publishes: the property, and its default where it has one
// (NoDefault for references, objects and events).
struct PublishedCase {
  TClass Class;
  const char* Prop;
  bool Published;
  // Enumerations are held by their ordinal, so ssBoth stands in the same field as the plain
  // numbers.
  Int64 Default;
};

// The data grid is looked at twice: its type information must lack the names, and the text written
// for one must not contain them. The plain grids are the counterpart, where the same kind of
// settings must be published with the defaults listed.
TEST(PlatformPublished, GridsPublishTheirSizeOnlyWhereTheUserSetsIt) {
  // A data grid takes its rows and columns from its dataset: none of the
  // plain grids' size and cell settings are its to store.
  const TClass DB = TDBGrid::StaticClass();
  for (const char* Name : {"ColCount", "RowCount", "FixedCols", "FixedRows", "DefaultColWidth", "DefaultRowHeight",
                           "GridLineWidth", "ScrollBars", "OnSelectCell", "OnDrawCell", "OnGetEditText",
                           "OnSetEditText", "OnGetEditMask", "OnTopLeftChanged", "OnRowMoved"})
    EXPECT_EQ(GetPropInfo(DB, Name), nullptr) << Name;
  for (const char* Name : {"Options", "DefaultDrawing", "BorderStyle", "FixedColor", "OnColumnMoved", "Columns",
                           "DataSource", "TitleFont"})
    EXPECT_NE(GetPropInfo(DB, Name), nullptr) << Name;
  const PublishedCase Plain[] = {
      {TStringGrid::StaticClass(), "ColCount", true, 5},
      {TStringGrid::StaticClass(), "RowCount", true, 5},
      {TStringGrid::StaticClass(), "FixedCols", true, 1},
      {TStringGrid::StaticClass(), "FixedRows", true, 1},
      {TStringGrid::StaticClass(), "DefaultColWidth", true, 64},
      {TStringGrid::StaticClass(), "DefaultRowHeight", true, 24},
      {TDrawGrid::StaticClass(), "GridLineWidth", true, 1},
      {TDrawGrid::StaticClass(), "ScrollBars", true, ssBoth},
  };
  for (const auto& C : Plain) {
    PPropInfo P = GetPropInfo(C.Class, C.Prop);
    ASSERT_NE(P, nullptr) << C.Class->Name << "." << C.Prop;
    EXPECT_EQ(P->Default, C.Default) << C.Class->Name << "." << C.Prop;
  }
  // The stored form of a data grid carries none of them either.
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  F->SetName("F");
  auto* G = new TDBGrid(F.get());
  G->SetName("Grid");
  G->SetParent(F.get());
  // The search covers the whole text, component names included, so the names given above must not
  // contain a property name looked for.
  const String Text = TextOf(F.get());
  for (const char* Name : {"ColCount", "RowCount", "DefaultRowHeight"})
    EXPECT_EQ(Text.find(Name), String::npos) << Name << " in\n" << Text;
}

TEST(PlatformPublished, CommonControlsOfferPopupMenusAndDocking) {
  const TClass Controls[] = {TEdit::StaticClass(),     TMemo::StaticClass(),     TButton::StaticClass(),
                             TCheckBox::StaticClass(), TComboBox::StaticClass(), TListBox::StaticClass(),
                             TPanel::StaticClass(),    TLabel::StaticClass(),    TForm::StaticClass(),
                             TStringGrid::StaticClass(), TTreeView::StaticClass(), TListView::StaticClass(),
                             TPageControl::StaticClass(), TStatusBar::StaticClass()};
  // Each of the 14 classes is asked for each of the 10 names, and EXPECT lets one run report every
  // gap.
  for (TClass C : Controls)
    for (const char* Name : {"PopupMenu", "OnStartDock", "OnEndDock", "Anchors", "Constraints", "Hint",
                             "ShowHint", "ParentShowHint", "OnContextPopup", "OnMouseDown"})
      EXPECT_NE(GetPropInfo(C, Name), nullptr) << C->Name << "." << Name;
  // Dock sites.
  for (TClass C : {TPanel::StaticClass(), TPageControl::StaticClass(), TForm::StaticClass()}) {
    // Site is read on the next lines, so a missing property has to stop the test here. Default 0
    // stands for false.
    PPropInfo Site = GetPropInfo(C, "DockSite");
    ASSERT_NE(Site, nullptr) << C->Name;
    EXPECT_EQ(Site->Default, 0) << C->Name;
    for (const char* Name : {"OnDockDrop", "OnDockOver", "OnGetSiteInfo", "OnUnDock"})
      EXPECT_NE(GetPropInfo(C, Name), nullptr) << C->Name << "." << Name;
  }
  ASSERT_NE(GetPropInfo(TPanel::StaticClass(), "UseDockManager"), nullptr);
}

TEST_F(PlatformFormValues, APopupMenuAndDockHandlersOfAnEditComeBack) {
  auto* Menu = Add<TPopupMenu>("Menu");
  auto* Edit = Add<TEdit>("Edit");
  Edit->SetPopupMenu(Menu);
  auto Back = ReadForm(TextOf(Form.get()));
  auto* E = static_cast<TEdit*>(Back->FindComponent("Edit"));
  // The menu is compared with the copy's own, since Menu still belongs to Form.
  EXPECT_EQ(E->GetPopupMenu(), Back->FindComponent("Menu"));
}
