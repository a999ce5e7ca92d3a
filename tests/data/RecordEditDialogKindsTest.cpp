// Record edit dialogs built for a dataset of every field kind, with both
// data-control engines: the right control for each field, typed values
// posted, and the rendered dialog.
#include <memory>

#include "DataTestSupport.h"
#include "KxDynControlEngineDBTools.h"
#include "KxDynControlEngineQuillDB.h"
#include "KxMemoryDataset.h"
#include "Units.h"
#include "vcl/Forms.h"

using namespace kx;

namespace {

// Runs the record edit dialog over memory tables, each test once per data-control engine: the bool
// parameter picks the VCL engine for false and the Quill one for true. A test gives the dialog the
// engine and a data source, works the form in a modal hook, and checks the dataset after
// ShowDialog returns. ControlOf finds a control by its field through an interface, so the same
// steps serve both engines although their control classes may differ. The second test takes only
// the engine from the fixture and builds its own tables.
class RecordEditDialogKindsTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    FreezeTickCount(true);
    ResetInputState();
    InitializeUnit("KxDynControlEngineQuillDB");
    Engine = GetParam() ? static_cast<TKxDynControlEngineDB*>(DynControlEngineQuillDB())
                        : static_cast<TKxDynControlEngineDB*>(DynControlEngineVCLDB());
    Table = std::make_unique<TKxMemoryData>(nullptr);
    Table->FieldDefs()->Add("Name", ftString, 12);
    Table->FieldDefs()->Add("Qty", ftInteger);
    Table->FieldDefs()->Add("Price", ftFloat);
    Table->FieldDefs()->Add("Due", ftDate);
    Table->FieldDefs()->Add("Paid", ftBoolean);
    Table->FieldDefs()->Add("Notes", ftMemo);
    Table->FieldDefs()->Add("Photo", ftGraphic);
    Table->Open();
    // The five values fill Name to Paid in the order of the field definitions; Notes and Photo are
    // given none.
    Table->AppendRecord({"Ada", 3, 2.5, VarFromDateTime(EncodeDate(2024, 5, 6)), false});
    Source = std::make_unique<TDataSource>(nullptr);
    Source->SetDataSet(Table.get());
  }
  void TearDown() override {
    Application->SetModalHook(nullptr);
    // The source goes before the table because it was given a plain pointer to it.
    Source.reset();
    Table.reset();
    FinalizeUnit("KxDynControlEngineQuillDB");
    ResetInputState();
    FreezeTickCount(false);
  }
  static void Pump() { Application->ProcessMessages(); }
  static void Click(TControl* C) {
    SimulateClick(C->ClientToScreen(TPoint(C->GetWidth() / 2, C->GetHeight() / 2)));
    Pump();
  }
  // The data control bound to Field among the form's components.
  static TWinControl* ControlOf(TCustomForm* F, const String& Field) {
    // Searches by ownership, not by parent: the components a component owns are searched before
    // its next sibling, and the first match wins. Find captures itself by reference so that it can
    // recurse.
    std::function<TWinControl*(TComponent*)> Find = [&](TComponent* Owner) -> TWinControl* {
      for (Integer I = 0; I < Owner->ComponentCount(); ++I) {
        TComponent* C = Owner->Components(I);
        IKxDynControlDatabase* D = nullptr;
        // D is set only if the component supports the interface, so the field name has to be
        // compared second.
        if (Supports(C, IKxDynControlDatabase::IID, reinterpret_cast<void**>(&D)) && D->ControlGetDataField() == Field)
          return dynamic_cast<TWinControl*>(C);
        if (TWinControl* R = Find(C)) return R;
      }
      return nullptr;
    };
    return Find(F);
  }
  TKxDynControlEngineDB* Engine = nullptr;
  std::unique_ptr<TKxMemoryData> Table;
  std::unique_ptr<TDataSource> Source;
};

TEST_P(RecordEditDialogKindsTest, EveryFieldGetsItsControlAndTypedValuesArePosted) {
  TKxDynControlDataSourceEditDialog D;
  D.SetDynControlEngineDB(Engine);
  D.SetDataComponent(Source.get());
  Application->SetModalHook([&](TCustomForm* F) {
    for (const char* Field : {"Name", "Qty", "Price", "Due", "Paid", "Notes"})
      EXPECT_NE(ControlOf(F, Field), nullptr) << Field;
    EXPECT_NE(dynamic_cast<TDBCheckBox*>(ControlOf(F, "Paid")), nullptr);
    EXPECT_NE(dynamic_cast<TDBMemo*>(ControlOf(F, "Notes")), nullptr);
    // Only the true run demands a date picker; in the false run the loop above asks just that Due
    // has some control.
    if (GetParam()) {
      EXPECT_NE(dynamic_cast<TKxDBDateTimePicker*>(ControlOf(F, "Due")), nullptr);
    }

    // The rendered dialog shows the record's name in its edit.
    std::unique_ptr<TBitmap> Img = RenderControl(F);
    ASSERT_TRUE(Img);
    TWinControl* NameEdit = ControlOf(F, "Name");
    // A point 6 pixels from the right end at half height, beyond the short text "Ada", taken from
    // edit to screen to form client coordinates.
    const TPoint Inside = F->ScreenToClient(NameEdit->ClientToScreen(TPoint(NameEdit->GetWidth() - 6, NameEdit->GetHeight() / 2)));
    // The image includes the window frame while the points are client coordinates. The side
    // borders are taken as equal and the bottom one as wide as a side: an image of 408 x 334 over
    // a client area of 400 x 300 gives BorderX 4 and BorderY 334 - 300 - 4 = 30, the caption and
    // top border.
    const Integer BorderX = (Img->GetWidth() - F->ClientWidth()) / 2;
    const Integer BorderY = Img->GetHeight() - F->ClientHeight() - BorderX;
    EXPECT_EQ(ColorToRGB(Img->Canvas()->GetPixel(Inside.X + BorderX, Inside.Y + BorderY)),
              ColorToRGB(clWindow))
        << "the edit's empty right end is window-coloured in the rendered dialog";
    // Looks for one text pixel in the left 40 columns, keeping 2 pixels off the edges so that the
    // frame is not taken for text. The low byte of the colour is red; below 0x60 counts as dark.
    bool Dark = false;
    for (Integer X = 2; X < 40 && !Dark; ++X)
      for (Integer Y = 2; Y < NameEdit->GetHeight() - 2 && !Dark; ++Y) {
        const TPoint P = F->ScreenToClient(NameEdit->ClientToScreen(TPoint(X, Y)));
        Dark = (ColorToRGB(Img->Canvas()->GetPixel(P.X + BorderX, P.Y + BorderY)) & 0xFF) < 0x60;
      }
    EXPECT_TRUE(Dark) << "the record's name is drawn in the edit";

    TWinControl* Qty = ControlOf(F, "Qty");
    Click(Qty);
    ASSERT_NE(dynamic_cast<TCustomEdit*>(Qty), nullptr);
    static_cast<TCustomEdit*>(Qty)->SelectAll();
    SimulateText("42");
    Pump();
    // Paid starts as false, so a single click makes it true.
    Click(ControlOf(F, "Paid"));
    TWinControl* Name = ControlOf(F, "Name");
    // Takes the focus out of the check box before Post; nothing is typed here, so the name must
    // still be "Ada" at the end.
    Click(Name);
    Pump();
    for (TComponent* C : std::vector<TComponent*>{F})
      for (Integer I = 0; I < C->ComponentCount(); ++I)
        if (auto* B = dynamic_cast<TButton*>(C->Components(I)); B && B->Caption() == RsSRWPostButtonCaption) Click(B);
    // If Post did not close the form, this ends the showing with mrCancel, and the check for mrOk
    // fails instead of the test hanging.
    if (F->ModalResult() == mrNone) F->SetModalResult(mrCancel);
  });
  EXPECT_EQ(D.ShowDialog(), mrOk);
  EXPECT_EQ(Table->FieldByName("Qty")->AsInteger(), 42);
  EXPECT_TRUE(Table->FieldByName("Paid")->AsBoolean());
  EXPECT_EQ(Table->FieldByName("Name")->AsString(), "Ada");
}

// Typed values of the float, date and memo fields are posted; a lookup
// field shows the looked-up text and the picture field gets an image control.
TEST_P(RecordEditDialogKindsTest, FloatDateMemoAreTypedAndPostedBesideALookupAndAnImage) {
  // The locals are destroyed in reverse order: the dialog first, then the source, then Orders, and
  // last Customers, which the lookup field of Orders points to.
  TKxMemoryData Customers(nullptr);
  Customers.FieldDefs()->Add("Id", ftInteger);
  Customers.FieldDefs()->Add("City", ftString, 20);
  Customers.Open();
  Customers.AppendRecord({7, "Oslo"});
  TKxMemoryData Orders(nullptr);
  Orders.FieldDefs()->Add("CustId", ftInteger);
  Orders.FieldDefs()->Add("Price", ftFloat);
  Orders.FieldDefs()->Add("Due", ftDate);
  Orders.FieldDefs()->Add("Notes", ftMemo);
  Orders.FieldDefs()->Add("Photo", ftGraphic);
  Orders.FieldDefs()->Update();
  // A dataset that has fields of its own creates no default ones on opening, so adding the lookup
  // field alone would leave the five defined columns without fields.
  for (Integer I = 0; I < Orders.FieldDefs()->Count(); ++I) Orders.FieldDefs()->Items(I)->CreateField(&Orders);
  auto* City = new TStringField(&Orders);
  City->SetFieldName("CustCity");
  City->SetFieldKind(fkLookup);
  City->SetSize(20);
  // The lookup matches CustId of the order with Id of a customer and returns that row's City: 7
  // finds "Oslo".
  City->SetKeyFields("CustId");
  City->SetLookupDataSet(&Customers);
  City->SetLookupKeyFields("Id");
  City->SetLookupResultField("City");
  // The field joins Orders once it is set up and before Open, as fields cannot be added to an open
  // dataset.
  City->SetDataSet(&Orders);
  Orders.Open();
  Orders.AppendRecord({7, 2.5, VarFromDateTime(EncodeDate(2024, 5, 6))});
  TDataSource OrdersSource(nullptr);
  OrdersSource.SetDataSet(&Orders);

  const TDateTime NewDue = EncodeDate(2025, 1, 31);
  TKxDynControlDataSourceEditDialog D;
  D.SetDynControlEngineDB(Engine);
  D.SetDataComponent(&OrdersSource);
  Application->SetModalHook([&](TCustomForm* F) {
    IKxDynControlData* Lookup = nullptr;
    // The value is read through the interface, so the check does not depend on which class the
    // engine uses for a lookup.
    ASSERT_TRUE(Supports(ControlOf(F, "CustCity"), IKxDynControlData::IID, reinterpret_cast<void**>(&Lookup)));
    EXPECT_EQ(VarToStr(Lookup->ControlGetValue()), "Oslo");
    EXPECT_NE(dynamic_cast<TDBImage*>(ControlOf(F, "Photo")), nullptr);
    // A missing control ends only this helper, not the hook around it. Controls that are not edits
    // get the text without a selection first.
    auto TypeInto = [&](const String& Field, const String& Text) {
      TWinControl* C = ControlOf(F, Field);
      ASSERT_NE(C, nullptr) << Field;
      Click(C);
      if (auto* E = dynamic_cast<TCustomEdit*>(C)) E->SelectAll();
      SimulateText(Text);
      Pump();
    };
    TypeInto("Price", "7.25");
    // The true run has a date picker here, so the date is neither typed nor checked after posting
    // in that run.
    if (!GetParam()) TypeInto("Due", DateToStr(NewDue));
    TypeInto("Notes", "first line");
    // Leaves the memo before Post, so that its text is handed to the field on exit.
    Click(ControlOf(F, "Price"));
    for (Integer I = 0; I < F->ComponentCount(); ++I)
      if (auto* B = dynamic_cast<TButton*>(F->Components(I)); B && B->Caption() == RsSRWPostButtonCaption) Click(B);
    if (F->ModalResult() == mrNone) F->SetModalResult(mrCancel);
  });
  EXPECT_EQ(D.ShowDialog(), mrOk);
  EXPECT_DOUBLE_EQ(Orders.FieldByName("Price")->AsFloat(), 7.25);
  if (!GetParam()) {
    EXPECT_EQ(Orders.FieldByName("Due")->AsDateTime(), NewDue);
  }
  // "first line" has 10 characters; whatever may follow the typed text in the memo is ignored.
  EXPECT_EQ(Orders.FieldByName("Notes")->AsString().substr(0, 10), "first line");
  EXPECT_EQ(Orders.FieldByName("CustCity")->AsString(), "Oslo");
}

// Names the two runs by engine, so a failure shows PlatformControls or LibraryControls instead of
// a bare index.
INSTANTIATE_TEST_SUITE_P(BothEngines, RecordEditDialogKindsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& I) {
                           return I.param ? std::string("LibraryControls") : std::string("PlatformControls");
                         });

}  // namespace
