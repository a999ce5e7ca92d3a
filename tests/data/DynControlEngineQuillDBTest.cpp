// The data-control engine over the library's data controls: it is the
// default once its unit runs, and gives date and time fields real pickers
// and other fields the library's controls.
#include <memory>

#include "DataTestSupport.h"
#include "KxDynControlEngineQuillDB.h"
#include "KxMemoryDataset.h"
#include "Units.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"

using namespace kx;

namespace {

// Checks the engine that builds the library's own data controls, and that starting its unit makes
// it the default. The fixture opens a one-record table with a text field and three date or time
// fields, then sets up a form and panel for the controls. Tests reach the engine through E() and
// examine the class, settings and interface answers of what it creates. The last steps send a
// dialog's answer through a control into the table.
class DynControlEngineQuillDBTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeUnit("KxDynControlEngineQuillDB");
    Table = std::make_unique<TKxMemoryData>(nullptr);
    Table->FieldDefs()->Add("Name", ftString, 10);
    Table->FieldDefs()->Add("Born", ftDate);
    Table->FieldDefs()->Add("Starts", ftTime);
    Table->FieldDefs()->Add("Stamp", ftDateTime);
    Table->Open();
    // Starts and Stamp stay empty; those fields are there for their types.
    Table->AppendRecord({"Ada", VarFromDateTime(EncodeDate(1815, 12, 10))});
    Source = std::make_unique<TDataSource>(nullptr);
    Source->SetDataSet(Table.get());
    Form = CreateNewForm<TForm>(nullptr);
    Panel = new TPanel(Form);
    Panel->SetParent(Form);
    Panel->SetBounds(0, 0, 600, 400);
  }
  // The controls have to go with the form before their source and table, and the engine's unit is
  // finalized after all of them.
  void TearDown() override {
    delete Form;
    Source.reset();
    Table.reset();
    ClearDialogAnswers();
    ClearShownDialogs();
    FinalizeUnit("KxDynControlEngineQuillDB");
  }
  // Leaves the choice of control to the engine, going by the field's type. Each call builds a new
  // control, which lives until the form is deleted.
  TControl* FieldControl(const char* Field) {
    return E()->CreateDBFieldControl(Table->FieldByName(Field), Form, Panel, "", Source.get());
  }
  // Asks for the default on each call instead of keeping a pointer, so the tests work with
  // whichever engine holds that place.
  TKxDynControlEngineDB* E() { return DefaultDynControlEngineDB(); }
  std::unique_ptr<TKxMemoryData> Table;
  std::unique_ptr<TDataSource> Source;
  TForm* Form = nullptr;
  TPanel* Panel = nullptr;
};

TEST_F(DynControlEngineQuillDBTest, ItIsTheDefaultAndGivesDatesAndTimesRealPickers) {
  ASSERT_EQ(E(), DynControlEngineQuillDB()) << "the unit that starts last gives the default";
  // Only the Quill unit is started by name, yet the VCLDB engine exists as well, so the default
  // was a choice between two.
  ASSERT_NE(DynControlEngineVCLDB(), nullptr);
  auto* Date = dynamic_cast<TKxDynControlQuillDBDateEdit*>(FieldControl("Born"));
  ASSERT_NE(Date, nullptr);
  EXPECT_EQ(Date->GetKind(), dtkDate);
  EXPECT_EQ(Date->GetDateMode(), dmComboBox);
  auto* Time = dynamic_cast<TKxDynControlQuillDBTimeEdit*>(FieldControl("Starts"));
  ASSERT_NE(Time, nullptr);
  EXPECT_EQ(Time->GetKind(), dtkTime);
  EXPECT_EQ(Time->GetDateMode(), dmUpDown);
  auto* Stamp = dynamic_cast<TKxDynControlQuillDBDateEdit*>(FieldControl("Stamp"));
  ASSERT_NE(Stamp, nullptr) << "a date-time field gets the date picker";
  EXPECT_EQ(Stamp->GetKind(), dtkDate);
  EXPECT_NE(dynamic_cast<TKxDynControlQuillDBEdit*>(FieldControl("Name")), nullptr);

  auto* Data = IntfCast<IKxDynControlData>(Date);
  Data->ControlSetValue(VarFromDateTime(EncodeDate(2001, 2, 3)));
  // The expected text goes through the same conversion as the value, so the check holds under any
  // regional date format.
  EXPECT_EQ(Date->GetText(), VarToStr(VarFromDateTime(EncodeDate(2001, 2, 3))));
  EXPECT_TRUE(VarIsStr(Data->ControlGetValue())) << "the value read back is the text, not a date";
  EXPECT_EQ(IntfCast<IKxDynControlDatabase>(Date)->ControlGetDataField(), "Born");
}

TEST_F(DynControlEngineQuillDBTest, LibraryControlsServeEveryKind) {
  TStringList Items;
  Items.Add("red");
  Items.Add("green");
  TWinControl* Combo = E()->CreateDBComboBoxControl(Form, Panel, "", Source.get(), "Name", &Items);
  EXPECT_NE(dynamic_cast<TKxDBComboBox*>(Combo), nullptr);
  EXPECT_EQ(IntfCast<IKxDynControlItems>(Combo)->ControlGetItems()->Count(), 2);
  // Barring new entries switches the box to csDropDownList, a style with no free text input.
  IntfCast<IKxDynControlFreeEntry>(Combo)->ControlSetNewEntriesAllowed(false);
  EXPECT_EQ(static_cast<TKxDBComboBox*>(Combo)->GetStyle(), csDropDownList);

  TControl* Grid = E()->CreateDBGridControl(Form, Panel, "", Source.get());
  EXPECT_NE(dynamic_cast<TKxDBGrid*>(Grid), nullptr);
  EXPECT_EQ(IntfCast<IKxDynControlDatabase>(Grid)->ControlGetDataField(), "");
  EXPECT_EQ(E()->GetDataSourceFromDataComponent(Grid), Source.get()) << "the grid is a framework data grid";
  // Only the class of the control matters here, so binding an image to the text field Name is
  // enough.
  EXPECT_NE(dynamic_cast<TKxDBImage*>(E()->CreateDBImageControl(Form, Panel, "", Source.get(), "Name")), nullptr);

  Form->Show();
  auto* File = dynamic_cast<TKxDynControlQuillDBFileNameEdit*>(
      E()->CreateDBControl(kxctDBFileNameEdit, Form, Panel, "", Source.get(), "Name"));
  ASSERT_NE(File, nullptr);
  // The file control is a composite: a masked library edit holds the text and a separate button
  // opens the dialog.
  EXPECT_NE(dynamic_cast<TKxDBMaskEdit*>(File->Edit()), nullptr);
  QueueFileAnswer("/tmp/x.txt");
  File->Button()->Click();
  // Posting writes the chosen name to the table, showing that the answer went past the control
  // into the field.
  Table->Post();
  EXPECT_EQ(Table->FieldByName("Name")->AsString(), "/tmp/x.txt");
  // The button must go dead along with the text, or the dialog could still change a read-only
  // value.
  File->ControlSetReadOnly(true);
  EXPECT_FALSE(File->Button()->GetEnabled());
}

}  // namespace
