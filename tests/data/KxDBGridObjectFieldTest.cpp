// The library grid over a memory dataset with an object (ADT) field: the
// expand button in the object column's title opens and closes its
// sub-columns with a click, beside the title buttons and the sort marker.
#include "GridTestSupport.h"

using namespace kx;
using namespace kxtest;
using namespace ctltest;

namespace {

class KxDBGridObjectFieldTest : public ctltest::ControlsFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    DS = std::make_unique<TKxMemoryData>(nullptr);
    DS->SetName("Folk");
    DS->FieldDefs()->Add("ID", ftInteger);
    TFieldDef* Addr = DS->FieldDefs()->AddFieldDef();
    Addr->SetName("ADDR");
    Addr->SetDataType(ftADT);
    Addr->ChildDefs()->Add("CITY", ftString, 15);
    Addr->ChildDefs()->Add("ZIP", ftInteger);
    DS->FieldDefs()->Add("NAME", ftString, 20);
    DS->SetObjectView(true);
    DS->Open();
    Add(1, "Lund", 22100, "Ann");
    Add(2, "Oslo", 150, "Bo");
    DS->First();
    Source = std::make_unique<TDataSource>(nullptr);
    Source->SetDataSet(DS.get());
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(40, 40, 640, 320);
    G = new TKxDBGrid(F);
    G->SetName("ObjGrid");
    G->SetParent(F);
    G->SetBorderStyle(bsNone);
    G->SetBounds(0, 0, 600, 240);
    G->SetDataSource(Source.get());
    F->Show();
    Pump();
  }
  void TearDown() override {
    delete F;
    Source.reset();
    DS.reset();
    ControlsFixture::TearDown();
  }
  TColumn* Col(Integer I) { return G->Columns()->Items(I); }
  void Add(Integer ID, const String& City, Integer Zip, const String& Name) {
    DS->Append();
    DS->FieldByName("ID")->SetAsInteger(ID);
    DS->FieldByName("ADDR.CITY")->SetAsString(City);
    DS->FieldByName("ADDR.ZIP")->SetAsInteger(Zip);
    DS->FieldByName("NAME")->SetAsString(Name);
    DS->Post();
  }
  TPoint TitlePoint(Integer DataCol, Integer FromRight) {
    TRect R = G->CellRect(DataCol + 1, 0);
    return At(G, R.Right - FromRight, R.Top + R.Height() / 2);
  }
  std::unique_ptr<TKxMemoryData> DS;
  std::unique_ptr<TDataSource> Source;
  TForm* F = nullptr;
  TKxDBGrid* G = nullptr;
};

TEST_F(KxDBGridObjectFieldTest, MemoryDatasetObjectFieldOpensIntoSubColumns) {
  ASSERT_EQ(G->Columns()->Count(), 5);
  EXPECT_TRUE(Col(1)->Expandable());
  EXPECT_EQ(Col(2)->FieldName(), "ADDR.CITY");
  EXPECT_EQ(Col(3)->ParentColumn(), Col(1));
  EXPECT_EQ(G->Fields(2)->AsString(), "Lund");
  DS->Next();
  EXPECT_EQ(G->Fields(3)->AsInteger(), 150);
}

TEST_F(KxDBGridObjectFieldTest, ExpandButtonClickTogglesWithoutPressingTheTitle) {
  G->SetTitleButtons(true);
  Pump();
  std::vector<String> Clicks;
  G->OnTitleBtnClick = [&](TObject*, Integer, TField* Fld) { Clicks.push_back(Fld->FieldName()); };
  // The button's middle: clear of the sizing strip at the title's right edge.
  const Integer Middle = GetSystemMetrics(SM_CXVSCROLL) / 2 + 1;
  struct Case {
    Integer FromRight;  // pixels left of the title's right edge
    bool Toggles;
  } Cases[] = {
      {Middle, true},                               // on the button
      {Middle, true},                               // and back
      {GetSystemMetrics(SM_CXVSCROLL) + 8, false},  // on the caption: a title button click
  };
  for (const Case& C : Cases) {
    const bool Before = Col(1)->Expanded();
    SimulateClick(TitlePoint(1, C.FromRight));
    Pump();
    EXPECT_EQ(Col(1)->Expanded(), C.Toggles ? !Before : Before) << C.FromRight;
    EXPECT_EQ(G->ColWidths(3) > 0, Col(1)->Expanded()) << C.FromRight;
  }
  ASSERT_EQ(Clicks.size(), 1u);
  EXPECT_EQ(Clicks[0], "ADDR");

  // With a sort marker on the column the button sits left of the marker.
  G->SetSortedField("ADDR");
  G->SetSortMarker(smUp);
  Pump();
  const bool Before = Col(1)->Expanded();
  SimulateClick(TitlePoint(1, Middle));  // on the marker: a title button click
  Pump();
  EXPECT_EQ(Col(1)->Expanded(), Before);
  EXPECT_EQ(Clicks.size(), 2u);

  // The arrow is drawn in the button.
  G->SetSortMarker(smNone);
  G->SetSortedField("");
  Pump();
  std::unique_ptr<TBitmap> Bmp = RenderControl(G);
  TRect R = G->CellRect(2, 0);
  const Integer W = GetSystemMetrics(SM_CXVSCROLL);
  Integer Dark = 0;
  for (Integer X = R.Right - W - 1; X < R.Right - 1; ++X)
    for (Integer Y = R.Top + 1; Y < R.Bottom - 1; ++Y)
      if (Bmp->Canvas()->Pixels[X][Y] == ColorToRGB(clBtnText)) ++Dark;
  EXPECT_GT(Dark, 3);
}

}  // namespace
