// The data-control engine over the platform's data controls: kinds for
// fields, filling a panel with labelled field controls, the wrappers'
// interface members and the engine registration.
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "DataTestSupport.h"
#include "KxDynControlEngineVCLDB.h"
#include "KxMemoryDataset.h"
#include "Units.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"

using namespace kx;

namespace {

// Drives the data-control engine that the VCLDB unit registers as the default, from choosing a
// control kind for a field to the dialogs behind the file and folder buttons. The fixture starts
// the unit, opens a one-record table with a field for each interesting type and provides a form
// with a panel to build on. Tests then let the engine create controls, either for all fields at
// once or one kind at a time, and look at them through their classes or the engine's interfaces.
// Dialog answers are queued before the click that opens the dialog, and the dialogs shown are
// examined afterwards.
class DynControlEngineDBTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeUnit("KxDynControlEngineVCLDB");
    E = DefaultDynControlEngineDB();
    ASSERT_EQ(E, DynControlEngineVCLDB()) << "the unit's start makes its engine the default";
    Table = std::make_unique<TKxMemoryData>(nullptr);
    Table->FieldDefs()->Add("Name", ftString, 10);
    Table->FieldDefs()->Add("Active", ftBoolean);
    Table->FieldDefs()->Add("Born", ftDate);
    Table->FieldDefs()->Add("Notes", ftMemo);
    Table->FieldDefs()->Add("Photo", ftGraphic);
    Table->FieldDefs()->Add("Hidden", ftInteger);
    Table->Open();
    Table->FieldByName("Hidden")->SetVisible(false);
    // Only Name and Active get values; the other fields stay empty.
    Table->AppendRecord({"Ada", true});
    Source = std::make_unique<TDataSource>(nullptr);
    Source->SetDataSet(Table.get());
    Form = CreateNewForm<TForm>(nullptr);
    Panel = new TPanel(Form);
    Panel->SetParent(Form);
    Panel->SetBounds(0, 0, 600, 400);
  }
  // The form goes first, taking the data controls with it while their source and table still
  // exist. Queued answers and the list of shown dialogs live outside the fixture, so they are
  // cleared to keep them from the next test. The unit that provides the engine is finalized last.
  void TearDown() override {
    delete Form;
    Source.reset();
    Table.reset();
    ClearDialogAnswers();
    ClearShownDialogs();
    FinalizeUnit("KxDynControlEngineVCLDB");
  }
  // Searches the components the panel owns rather than its direct child controls, so a field
  // control sitting inside a labelled panel is found too. Results keep component order, which lets
  // tests take Edits[0] as the first field's control. Derived classes match as well.
  template <class T>
  std::vector<T*> Children() const {
    std::vector<T*> R;
    for (Integer I = 0; I < Panel->ComponentCount(); ++I)
      if (auto* C = dynamic_cast<T*>(Panel->Components(I))) R.push_back(C);
    return R;
  }
  TKxDynControlEngineDB* E = nullptr;
  std::unique_ptr<TKxMemoryData> Table;
  std::unique_ptr<TDataSource> Source;
  TForm* Form = nullptr;
  TPanel* Panel = nullptr;
};

TEST_F(DynControlEngineDBTest, FieldsGetTheirKindsAndLabelledControlsOfTheRightWidth) {
  const std::vector<std::pair<const char*, TKxDynControlType>> Kinds = {
      {"Name", kxctDBEdit}, {"Active", kxctDBCheckBox}, {"Born", kxctDBDateEdit},
      {"Notes", kxctDBMemo}, {"Photo", kxctDBImage},  {"Hidden", kxctDBEdit}};
  // The kind depends on the field's type and not on its visibility: Hidden still gets an edit.
  for (auto& [Field, Kind] : Kinds) EXPECT_EQ(E->GetFieldControlType(Table->FieldByName(Field)), Kind) << Field;
  EXPECT_THROW(E->GetFieldControlType(nullptr), EQuillException);

  ASSERT_TRUE(E->CreateControlsFromDataSourceOnControl(Source.get(), Panel, nullptr));
  // This engine serves the date kind with a plain edit too, which is why Born is counted here.
  auto Edits = Children<TKxDynControlVCLDBEdit>();
  ASSERT_EQ(Edits.size(), 2u) << "the name and the date; the hidden field is skipped";
  EXPECT_EQ(Edits[0]->GetDataField(), "Name");
  EXPECT_EQ(Edits[0]->GetDataSource(), Source.get());
  EXPECT_EQ(Edits[0]->GetText(), "Ada");
  // Repeats the width calculation with the panel's font: field size times the width of an X, held
  // between 20 and 300. With an X 7 pixels wide, the 10-character Name gets 70; with one of 1
  // pixel it would get 20.
  TBitmap M(1, 1);
  M.Canvas()->Font()->Assign(Panel->Font());
  EXPECT_EQ(Edits[0]->GetWidth(), std::clamp(10 * M.Canvas()->TextWidth("X"), 20, 300));
  auto Memos = Children<TKxDynControlVCLDBMemo>();
  ASSERT_EQ(Memos.size(), 1u);
  EXPECT_EQ(Memos[0]->GetWidth(), 300) << "a memo without size takes the maximum width";
  ASSERT_EQ(Children<TKxDynControlVCLDBCheckBox>().size(), 1u);
  ASSERT_EQ(Children<TKxDynControlVCLDBImage>().size(), 1u);
  // With a step of 50, a label and control that need 130 pixels get a panel of 150.
  for (TWinControl* P : Children<TKxDynControlVCLPanel>())
    EXPECT_EQ(P->GetWidth() % 50, 0) << "labelled panels grow to a multiple of the step";
}

TEST_F(DynControlEngineDBTest, OptionsFixWidthsShowHiddenFieldsAndMarkReadOnlyControls) {
  TKxCreateDBFieldsOnControlOptions O;
  O.FieldDefaultWidth = 120;
  // Set below the default width on purpose, so that a width cut to the maximum would show up as
  // 50.
  O.FieldMaxWidth = 50;
  O.ShowInvisibleFields = true;
  // Widths are rounded up to a multiple of the step, so it must stay positive; -5 is stored as 1.
  O.SetFieldWidthStep(-5);
  EXPECT_EQ(O.GetFieldWidthStep(), 1);
  Table->FieldByName("Name")->SetReadOnly(true);
  ASSERT_TRUE(E->CreateControlsFromDataSourceOnControl(Source.get(), Panel, &O));
  auto Edits = Children<TKxDynControlVCLDBEdit>();
  // Name, Born and, now that invisible fields are shown, Hidden.
  ASSERT_EQ(Edits.size(), 3u);
  for (auto* C : Edits) EXPECT_EQ(C->GetWidth(), 120) << "the default width wins over the maximum";
  EXPECT_TRUE(Edits[0]->GetParentColor()) << "a read-only field's control takes its parent's colour";
  // Edits[1] belongs to Born, which can be written, and serves as the contrast to the read-only
  // Name.
  EXPECT_FALSE(Edits[1]->GetParentColor());
}

TEST_F(DynControlEngineDBTest, MissingPiecesRaiseBeforeAnythingIsCreated) {
  EXPECT_THROW(E->CreateControlsFromDataSourceOnControl(nullptr, Panel, nullptr), EQuillException);
  EXPECT_THROW(E->CreateControlsFromDataSourceOnControl(Source.get(), nullptr, nullptr), EQuillException);
  Table->Close();
  EXPECT_THROW(E->CreateControlsFromDataSourceOnControl(Source.get(), Panel, nullptr), EQuillException);
  // Still zero after three failed calls: a null source, a null panel and a closed table.
  EXPECT_EQ(Panel->ComponentCount(), 0);
  TButton Other(nullptr);
  // A component without data is answered with false instead of an exception, so a caller can try
  // any component.
  EXPECT_FALSE(E->CreateControlsFromDataComponentOnControl(&Other, Panel, nullptr));
  EXPECT_FALSE(E->SupportsDataComponent(nullptr));
  EXPECT_THROW(E->CreateDBCalculateControl(Form, Panel, "", Source.get(), "Name"), EQuillException)
      << "a kind this engine does not register";
}

TEST_F(DynControlEngineDBTest, WrappersAnswerTheEngineInterfaces) {
  TStringList Items;
  for (const char* S : {"red", "green", "blue"}) Items.Add(S);
  TWinControl* Radio = E->CreateDBRadioGroupControl(Form, Panel, "", Source.get(), "Name", "Colour", &Items);
  auto* RD = IntfCast<IKxDynControlData>(Radio);
  // An integer is taken as the item index and a string is looked up among the items: 2 selects
  // blue, "green" gives 1 and the unknown "pink" gives -1. Reading back yields the index in each
  // case.
  RD->ControlSetValue(2);
  EXPECT_EQ(RD->ControlGetValue().AsInteger(), 2);
  RD->ControlSetValue(String("green"));
  EXPECT_EQ(RD->ControlGetValue().AsInteger(), 1);
  RD->ControlSetValue(String("pink"));
  EXPECT_EQ(RD->ControlGetValue().AsInteger(), -1);

  TWinControl* Combo = E->CreateDBComboBoxControl(Form, Panel, "", Source.get(), "Name", &Items);
  // Without new entries, a text missing from the list selects nothing; once they are allowed, the
  // same text is kept as typed.
  IntfCast<IKxDynControlFreeEntry>(Combo)->ControlSetNewEntriesAllowed(false);
  IntfCast<IKxDynControlData>(Combo)->ControlSetValue(String("pink"));
  EXPECT_EQ(static_cast<TDBComboBox*>(Combo)->GetItemIndex(), -1);
  IntfCast<IKxDynControlFreeEntry>(Combo)->ControlSetNewEntriesAllowed(true);
  IntfCast<IKxDynControlData>(Combo)->ControlSetValue(String("pink"));
  EXPECT_EQ(VarToStr(IntfCast<IKxDynControlData>(Combo)->ControlGetValue()), "pink");

  TControl* Grid = E->CreateDBGridControl(Form, Panel, "", Source.get());
  // A grid shows the whole dataset and has no single field, so the name set here is dropped and
  // reads back empty.
  IntfCast<IKxDynControlDatabase>(Grid)->ControlSetDataField("Name");
  EXPECT_EQ(IntfCast<IKxDynControlDatabase>(Grid)->ControlGetDataField(), "");
  EXPECT_EQ(E->GetDataSourceFromDataComponent(Grid), Source.get());
  EXPECT_EQ(E->GetDataSourceFromDataComponent(Combo), nullptr) << "a data combo box gives no data source";
  EXPECT_EQ(E->GetDataSourceFromDataComponent(Source.get()), Source.get());

  auto* File = static_cast<TKxDynControlVCLDBFileNameEdit*>(
      E->CreateDBControl(kxctDBFileNameEdit, Form, Panel, "", Source.get(), "Name"));
  auto* Button = static_cast<TKxDynControlVCLDBButtonEdit*>(
      E->CreateDBControl(kxctDBButtonEdit, Form, Panel, "", Source.get(), "Name"));
  // Read-only also disables the file edit's button, as its dialog would change the value, but the
  // general button edit keeps its button usable.
  File->ControlSetReadOnly(true);
  Button->ControlSetReadOnly(true);
  EXPECT_FALSE(File->Button()->GetEnabled());
  EXPECT_TRUE(Button->Button()->GetEnabled());
  EXPECT_EQ(File->ControlGetDataField(), "Name");

  SetDefaultDynControlEngineDB(nullptr);
  EXPECT_EQ(DefaultDynControlEngineDB(), E) << "nil leaves the default as it is";
}

TEST_F(DynControlEngineDBTest, TheFileAndFolderButtonsAskAndTakeTheAnswer) {
  Form->Show();
  auto* File = static_cast<TKxDynControlVCLDBFileNameEdit*>(
      E->CreateDBControl(kxctDBFileNameEdit, Form, Panel, "", Source.get(), "Name"));
  File->ControlSetFilter("Text|*.txt");
  // The answer has to be waiting before the click, because the dialog opens and finishes inside
  // Click.
  QueueFileAnswer("/tmp/chosen.txt");
  File->Button()->Click();
  EXPECT_EQ(VarToStr(File->ControlGetValue()), "/tmp/chosen.txt");
  EXPECT_EQ(ShownDialogs().back().Filter, "Text|*.txt");

  auto* Dir = static_cast<TKxDynControlVCLDBDirectoryEdit*>(
      E->CreateDBControl(kxctDBDirectoryEdit, Form, Panel, "", Source.get(), "Name"));
  Dir->ControlSetValue(String("/no/such/folder"));
  QueueInputAnswer("/tmp");
  Dir->Button()->Click();
  EXPECT_EQ(ShownDialogs().back().Text, "/") << "a missing folder opens the selection at the root";
  EXPECT_EQ(VarToStr(Dir->ControlGetValue()), "/tmp");
  // No Edit call comes before this Post: taking the answer has already put the record into edit
  // state.
  Table->Post();
  EXPECT_EQ(Table->FieldByName("Name")->AsString(), "/tmp") << "the choice reaches the field";
}

TEST_F(DynControlEngineDBTest, AChosenFolderThatIsMissingIsTakenOnlyAsTheOptionsAllow) {
  Form->Show();
  auto* Dir = static_cast<TKxDynControlVCLDBDirectoryEdit*>(
      E->CreateDBControl(kxctDBDirectoryEdit, Form, Panel, "", Source.get(), "Name"));
  // The process ID keeps test runs going on at the same time out of each other's folders.
  const std::string Root = (std::filesystem::temp_directory_path() / ("kx-folder-" + std::to_string(getpid()))).string();
  struct TCase {
    TSelectDirOpts Options;
    TModalResult BoxAnswer;  // mrNone: no box expected after the selection
    bool Taken, Created;
  };
  // Without options a box turns the missing folder down. Allowing creation alone takes the path
  // but makes nothing; adding sdPerformCreate makes the folder as well. With sdPrompt the user is
  // asked first, and No leaves both the value and the disk alone.
  const TCase Cases[] = {
      {TSelectDirOpts{}, mrOk, false, false},
      {TSelectDirOpts{sdAllowCreate}, mrNone, true, false},
      {TSelectDirOpts{sdAllowCreate, sdPerformCreate}, mrNone, true, true},
      {TSelectDirOpts{sdAllowCreate, sdPrompt, sdPerformCreate}, mrNo, false, false},
      {TSelectDirOpts{sdAllowCreate, sdPrompt, sdPerformCreate}, mrYes, true, true},
  };
  // One edit spans all cases and is cancelled at the end, so the record keeps its old value.
  Table->Edit();
  Integer N = 0;
  for (const TCase& C : Cases) {
    // Each case has its own path, since a folder created by one case would no longer be missing
    // for the next. The parent of "sub" is missing too, so creating it means making the whole
    // chain.
    const String Missing = Root + "/case" + IntToStr(++N) + "/sub";
    Dir->ControlSetDialogOptions(C.Options);
    ClearShownDialogs();
    QueueInputAnswer(Missing);
    if (C.BoxAnswer != mrNone) QueueMessageAnswer(C.BoxAnswer);
    Dir->Button()->Click();
    // Compares with this case's own path, so text left in the control by an earlier case does not
    // count as taken.
    EXPECT_EQ(VarToStr(Dir->ControlGetValue()) == Missing, C.Taken) << N;
    EXPECT_EQ(std::filesystem::exists(Missing), C.Created) << N;
    // The folder selection is one dialog; a message box after it makes two.
    EXPECT_EQ(ShownDialogs().size(), C.BoxAnswer == mrNone ? 1u : 2u) << N;
  }
  Table->Cancel();
  std::filesystem::remove_all(Root);
}

}  // namespace
