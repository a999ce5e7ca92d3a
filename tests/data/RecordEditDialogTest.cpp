// The record edit dialog over a memory dataset, driven as a user would:
// typing into the generated controls, Post, Cancel, Close, a refused post.
#include <memory>

#include "DataTestSupport.h"
#include "RecordEditDialogTestSupport.h"
#include "KxDynControlEngineDBTools.h"
#include "KxDynControlEngineVCLDB.h"
#include "KxMemoryDataset.h"
#include "Units.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"

using namespace kx;
using namespace kxtest;

namespace {

// Shows the record edit dialog over a table with one record and checks the modal result, the
// stored record and the form itself. A modal hook plays the user while the dialog is up, so checks
// of the form sit in the hook and those of the table mostly follow the call. Each hook has to
// bring the dialog to an end, by a button, a key or SetModalResult. Queued message answers and the
// list of shown dialogs outlast a test, so TearDown clears them.
class RecordEditDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreezeTickCount(true);
    ResetInputState();
    InitializeUnit("KxDynControlEngineVCLDB");
    Table = std::make_unique<TKxMemoryData>(nullptr);
    Table->FieldDefs()->Add("Name", ftString, 12);
    Table->FieldDefs()->Add("Age", ftInteger);
    Table->Open();
    Table->AppendRecord({"Ada", 36});
    Source = std::make_unique<TDataSource>(nullptr);
    Source->SetDataSet(Table.get());
  }
  void TearDown() override {
    Application->SetModalHook(nullptr);
    Source.reset();
    Table.reset();
    ClearDialogAnswers();
    ClearShownDialogs();
    FinalizeUnit("KxDynControlEngineVCLDB");
    ResetInputState();
    FreezeTickCount(false);
  }
  std::unique_ptr<TKxMemoryData> Table;
  std::unique_ptr<TDataSource> Source;
};

TEST_F(RecordEditDialogTest, TypingAndPostWritesTheRecordAndTheFormFitsItsPanels) {
  TKxDynControlDataSourceEditDialog D;
  D.SetDataComponent(Source.get());
  D.IncludeNavigator = true;
  Application->SetModalHook([&](TCustomForm* F) {
    TDBEdit* Name = EditOf(F, "Name");
    ASSERT_NE(Name, nullptr);
    EXPECT_EQ(Name->GetText(), "Ada");
    EXPECT_EQ(F->ClientWidth(), D.ArrangePanel()->GetWidth());
    TControl* Nav = nullptr;
    for (Integer I = 0; I < F->ComponentCount(); ++I)
      if (auto* N = dynamic_cast<TDBNavigator*>(F->Components(I))) Nav = N;
    ASSERT_NE(Nav, nullptr);
    // The height is the sum of the stacked parts: the arranged panel, the Post button with a fixed
    // 6 + 35, and the navigator's parent, not the navigator itself. With 60, 25 and 30 that makes
    // 60 + 25 + 41 + 30 = 156.
    EXPECT_EQ(F->ClientHeight(), D.ArrangePanel()->GetHeight() + ButtonNamed(F, RsSRWPostButtonCaption)->GetHeight() +
                                     6 + 35 + Nav->Parent()->GetHeight());
    ClickOn(Name);
    Name->SelectAll();
    SimulateText("Grace");
    Pump();
    ClickOn(ButtonNamed(F, RsSRWPostButtonCaption));
    // Ends the showing if Post did not, so that a failure appears as mrCancel instead of mrOk.
    if (F->ModalResult() == mrNone) F->SetModalResult(mrCancel);
  });
  EXPECT_EQ(D.ShowDialog(), mrOk);
  EXPECT_EQ(Table->FieldByName("Name")->AsString(), "Grace");
  EXPECT_EQ(Table->State(), dsBrowse);
  EXPECT_EQ(D.Form(), nullptr) << "the form goes after each showing";
}

TEST_F(RecordEditDialogTest, ARefusedPostIsReportedAndTheInputStays) {
  // An exception thrown in BeforePost stops the post before anything is stored; -5 triggers it.
  Table->BeforePost = TDataSetNotifyEvent([](TDataSet* S) {
    if (S->FieldByName("Age")->AsInteger() < 0) throw EDatabaseError("Age must not be negative");
  });
  TKxDynControlDataSourceEditDialog D;
  D.SetDataComponent(Source.get());
  Application->SetModalHook([&](TCustomForm* F) {
    TDBEdit* Age = EditOf(F, "Age");
    ClickOn(Age);
    Age->SelectAll();
    SimulateText("-5");
    Pump();
    // The answer must be queued before the click, because the error message comes up, and needs
    // its answer, while the click is being handled.
    QueueMessageAnswer(mrOk);
    ClickOn(ButtonNamed(F, RsSRWPostButtonCaption));
    EXPECT_EQ(F->ModalResult(), mrNone) << "the dialog stays open";
    ASSERT_FALSE(ShownDialogs().empty());
    EXPECT_EQ(ShownDialogs().back().Text, "Age must not be negative");
    EXPECT_EQ(Age->GetText(), "-5") << "the user's input is kept";
    ClickOn(ButtonNamed(F, RsSRWCancelButtonCaption));
  });
  EXPECT_EQ(D.ShowDialog(), mrCancel);
  // Cancel dropped the -5, so the record still holds the 36 from SetUp.
  EXPECT_EQ(Table->FieldByName("Age")->AsInteger(), 36);
}

TEST_F(RecordEditDialogTest, OnlyACloseButtonClosesWithEscapeAndPostInBrowseDoesNothing) {
  Application->SetModalHook([&](TCustomForm* F) {
    EXPECT_EQ(ButtonNamed(F, RsSRWPostButtonCaption), nullptr);
    SimulateKeyPress(VK_ESCAPE);
    Pump();
  });
  // The empty Post caption leaves that button out, as the hook checks. Escape ends this dialog
  // with mrAbort, not with the mrCancel that a Cancel button gives.
  EXPECT_EQ(ShowDataSourceEditDialog(Source.get(), "Person", "", "", RsSRWCloseButtonCaption, false), mrAbort);

  TKxDynControlDataSourceEditDialog D;
  D.SetDataComponent(Source.get());
  // Replaces the hook above. Nothing is typed, so Post leaves the dialog open and Cancel has to
  // close it.
  Application->SetModalHook([&](TCustomForm* F) {
    ClickOn(ButtonNamed(F, RsSRWPostButtonCaption));
    EXPECT_EQ(F->ModalResult(), mrNone) << "nothing to post in browse state";
    ClickOn(ButtonNamed(F, RsSRWCancelButtonCaption));
  });
  EXPECT_EQ(D.ShowDialog(), mrCancel);
}

}  // namespace
