// Columns of object (ADT) fields in the data grid: they open into one
// sub-column per child field, the title's expand button opens and closes
// them with the mouse, and stored layouts keep the state.
#include "GridsTestSupport.h"
#include "DBTestDataSet.h"
#include "db/DBGrids.h"

using namespace vcl;
using namespace vcl::testing;
using namespace ctltest;

namespace {

class DBGridObjectFieldTest : public ControlsFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    DS = std::make_unique<TTestDataSet>();
    DS->SetName("People");
    DS->FieldDefs()->Add("ID", ftInteger);
    TFieldDef* Addr = DS->FieldDefs()->AddFieldDef();
    Addr->SetName("Addr");
    Addr->SetDataType(ftADT);
    Addr->ChildDefs()->Add("City", ftString, 15);
    Addr->ChildDefs()->Add("Zip", ftInteger);
    DS->FieldDefs()->Add("Name", ftString, 20);
    DS->SetObjectView(true);
    DS->Open();
    Add(1, "Lund", 22100, "Ann");
    Add(2, "Oslo", 150, "Bo");
    DS->First();
    Source = std::make_unique<TDataSource>(nullptr);
    Source->SetDataSet(DS.get());
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(50, 50, 520, 300);
    G = new TDBGrid(F);
    G->SetName("Grid");
    G->SetParent(F);
    G->SetBorderStyle(bsNone);
    G->SetBounds(0, 0, 500, 200);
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
    DS->FieldByName("Addr.City")->SetAsString(City);
    DS->FieldByName("Addr.Zip")->SetAsInteger(Zip);
    DS->FieldByName("Name")->SetAsString(Name);
    DS->Post();
  }
  String Names() {
    String S;
    for (Integer I = 0; I < G->Columns()->Count(); ++I) S += (I ? "," : "") + Col(I)->FieldName();
    return S;
  }
  // Screen point on the expand button of a data column's title (3 pixels
  // inside the title's right edge), or on its caption.
  TPoint ButtonPoint(Integer DataCol) {
    TRect R = G->CellRect(DataCol + 1, 0);
    return At(G, R.Right - 4, R.Top + R.Height() / 2);
  }
  TPoint CaptionPoint(Integer DataCol) {
    TRect R = G->CellRect(DataCol + 1, 0);
    return At(G, R.Left + 4, R.Top + R.Height() / 2);
  }
  Integer Shown(Integer DataCol) { return G->ColWidths(DataCol + 1); }
  std::unique_ptr<TTestDataSet> DS;
  std::unique_ptr<TDataSource> Source;
  TForm* F = nullptr;
  TDBGrid* G = nullptr;
};

TEST_F(DBGridObjectFieldTest, ObjectFieldColumnOpensIntoSubColumns) {
  ASSERT_EQ(Names(), "ID,Addr,Addr.City,Addr.Zip,Name");
  EXPECT_FALSE(Col(0)->Expandable());
  EXPECT_TRUE(Col(1)->Expandable());
  EXPECT_FALSE(Col(2)->Expandable());
  EXPECT_TRUE(Col(1)->Expanded()) << "object columns start open";
  EXPECT_EQ(Col(1)->ParentColumn(), nullptr);
  EXPECT_EQ(Col(2)->ParentColumn(), Col(1));
  EXPECT_EQ(Col(3)->ParentColumn(), Col(1));
  EXPECT_EQ(Col(1)->Depth(), 0);
  EXPECT_EQ(Col(3)->Depth(), 1);
  EXPECT_EQ(G->Fields(2), DS->FieldByName("Addr.City"));
  EXPECT_EQ(G->Fields(3)->AsInteger(), 22100);
  EXPECT_EQ(G->Columns()->State(), csDefault);

  // Closing hides the sub-columns and keeps what was set on them.
  Col(2)->SetWidth(91);
  Col(1)->SetExpanded(false);
  Pump();
  EXPECT_EQ(Names(), "ID,Addr,Addr.City,Addr.Zip,Name");
  EXPECT_EQ(Shown(2), 0);
  EXPECT_EQ(Shown(3), 0);
  EXPECT_GT(Shown(4), 0);
  Col(1)->SetExpanded(true);
  Pump();
  EXPECT_EQ(Shown(2), 91);
  EXPECT_GT(Shown(3), 0);

  // Reopening the dataset and refreshing the layout make no second set.
  DS->Close();
  DS->Open();
  Pump();
  EXPECT_EQ(Names(), "ID,Addr,Addr.City,Addr.Zip,Name");
  EXPECT_EQ(Col(2)->ParentColumn(), Col(1));
}

TEST_F(DBGridObjectFieldTest, ExpandButtonInTheTitleTogglesWithAClick) {
  String Clicked;
  // Without column moving a press on a title is a title click at once.
  G->SetOptions(G->Options() - TDBGridOptions{dgColumnResize});
  G->OnTitleClick = [&](TColumn* C) { Clicked += C->FieldName() + ";"; };
  SimulateClick(ButtonPoint(1));
  Pump();
  EXPECT_FALSE(Col(1)->Expanded());
  EXPECT_EQ(Shown(2), 0);
  EXPECT_EQ(Clicked, "") << "the button is not a title click";
  SimulateClick(ButtonPoint(1));
  Pump();
  EXPECT_TRUE(Col(1)->Expanded());
  EXPECT_GT(Shown(2), 0);
  // The caption of the same title and a plain column's title edge stay title clicks.
  SimulateClick(CaptionPoint(1));
  SimulateClick(ButtonPoint(0));
  Pump();
  EXPECT_TRUE(Col(1)->Expanded());
  EXPECT_TRUE(Col(0)->Expanded());
  EXPECT_EQ(Clicked, "Addr;ID;");

  // The arrow is drawn in the button; a plain title has none there.
  G->SetFixedColor(clYellow);
  std::unique_ptr<TBitmap> Bmp = RenderControl(G);
  auto DarkInButton = [&](Integer DataCol) {
    TRect R = G->CellRect(DataCol + 1, 0);
    Integer W = GetSystemMetrics(SM_CXVSCROLL);
    Integer Dark = 0;
    for (Integer X = R.Right - W; X < R.Right - 1; ++X)
      for (Integer Y = R.Top + 1; Y < R.Bottom - 1; ++Y)
        if (Bmp->Canvas()->Pixels[X][Y] == ColorToRGB(clBtnText)) ++Dark;
    return Dark;
  };
  EXPECT_GT(DarkInButton(1), 3);
  EXPECT_EQ(DarkInButton(4), 0);
}

TEST_F(DBGridObjectFieldTest, StoredColumnsKeepExpandedInFormFiles) {
  G->Columns()->SetState(csCustomized);
  Col(2)->SetWidth(70);
  Col(1)->SetExpanded(false);
  TMemoryStream Form, Text;
  Form.WriteComponent(G);
  Form.SetPosition(0);
  ObjectBinaryToText(&Form, &Text);
  String Dfm(static_cast<const char*>(Text.Memory()), size_t(Text.Size()));
  EXPECT_NE(Dfm.find("Expanded = False"), String::npos) << Dfm;

  auto Owned = std::make_unique<TDBGrid>(nullptr);
  TDBGrid* Copy = Owned.get();
  Form.SetPosition(0);
  Form.ReadComponent(Copy);
  Copy->SetParent(F);
  Copy->SetDataSource(Source.get());
  Pump();
  TDBGridColumns* C = Copy->Columns();
  ASSERT_EQ(C->Count(), 5) << "read-back sub-columns are taken, not doubled";
  EXPECT_FALSE(C->Items(1)->Expanded());
  EXPECT_EQ(C->Items(2)->ParentColumn(), C->Items(1));
  EXPECT_EQ(Copy->ColWidths(3), 0);
  C->Items(1)->SetExpanded(true);
  Pump();
  EXPECT_EQ(C->Count(), 5);
  EXPECT_EQ(Copy->ColWidths(3), 70);
}

TEST_F(DBGridObjectFieldTest, SubColumnsOutliveTheirParentColumn) {
  G->Columns()->SetState(csCustomized);
  TColumn* City = Col(2);
  delete Col(1);
  Pump();
  EXPECT_EQ(City->ParentColumn(), nullptr);
  EXPECT_EQ(Names(), "ID,Addr.City,Addr.Zip,Name");
  EXPECT_EQ(G->Fields(1), DS->FieldByName("Addr.City"));
  // A column given a child field by the field itself finds it again.
  City->SetField(DS->FieldByName("Addr.Zip"));
  Pump();
  EXPECT_EQ(City->FieldName(), "Addr.Zip");
  EXPECT_EQ(G->Fields(1), DS->FieldByName("Addr.Zip"));
  // Back to default columns: the object column opens again from scratch.
  G->Columns()->SetState(csDefault);
  Pump();
  EXPECT_EQ(Names(), "ID,Addr,Addr.City,Addr.Zip,Name");
}

}  // namespace
