// The record edit dialog with the database actions started, as shipped: its
// Post and Cancel buttons carry actions that follow the dataset, and the
// buttons are clicked as a user would. A dialog shown twice lays its fields
// out alike.
#include "DBActionsTestSupport.h"
#include "RecordEditDialogTestSupport.h"

using namespace kx;
using namespace kxtest;

namespace {

class RecordEditDialogActionsTest : public PeopleFixture {
 protected:
  void SetUp() override {
    FreezeTickCount(true);
    ResetInputState();
    StartUnits("KxDBActions");
    PeopleFixture::SetUp();
    Fill(2);
  }
  void TearDown() override {
    PeopleFixture::TearDown();
    ResetInputState();
    FreezeTickCount(false);
  }
  // Shows the dialog over the data source; Use works the form and must
  // close it. A form still open afterwards is closed with mrAbort.
  static TModalResult Show(TComponent* Data, const std::function<void(TCustomForm*)>& Use) {
    Application->SetModalHook([&](TCustomForm* F) {
      RunIdle();
      Use(F);
      if (F->ModalResult() == mrNone) F->SetModalResult(mrAbort);
    });
    return ShowDataSourceEditDialog(Data, "Person", RsSRWPostButtonCaption, RsSRWCancelButtonCaption,
                                    RsSRWCloseButtonCaption, false);
  }
};

TEST_F(RecordEditDialogActionsTest, CancelClosesInBrowseStateAndPostFollowsTheEdit) {
  bool PostEnabled = true, CancelEnabled = false;
  EXPECT_EQ(Show(Source.get(),
                 [&](TCustomForm* F) {
                   ASSERT_NE(ButtonNamed(F, RsSRWCancelButtonCaption)->GetAction(), nullptr);
                   PostEnabled = ButtonNamed(F, RsSRWPostButtonCaption)->GetEnabled();
                   CancelEnabled = ButtonNamed(F, RsSRWCancelButtonCaption)->GetEnabled();
                   ClickOn(ButtonNamed(F, RsSRWCancelButtonCaption));
                 }),
            mrCancel);
  EXPECT_FALSE(PostEnabled) << "nothing to post in browse state";
  EXPECT_TRUE(CancelEnabled);

  // Typing starts the edit; the next update enables Post, and its click
  // stores the value and closes the dialog.
  EXPECT_EQ(Show(Source.get(),
                 [&](TCustomForm* F) {
                   TDBEdit* Name = EditOf(F, "Name");
                   ClickOn(Name);
                   Name->SelectAll();
                   SimulateText("Grace");
                   RunIdle();
                   EXPECT_EQ(Table->State(), dsEdit);
                   EXPECT_TRUE(ButtonNamed(F, RsSRWPostButtonCaption)->GetEnabled());
                   ClickOn(ButtonNamed(F, RsSRWPostButtonCaption));
                 }),
            mrOk);
  EXPECT_EQ(Table->FieldByName("Name")->AsString(), "Grace");
  EXPECT_EQ(Table->State(), dsBrowse);

  // Cancel after typing drops the input.
  EXPECT_EQ(Show(Source.get(),
                 [&](TCustomForm* F) {
                   ClickOn(EditOf(F, "Name"));
                   EditOf(F, "Name")->SelectAll();
                   SimulateText("Linus");
                   RunIdle();
                   ClickOn(ButtonNamed(F, RsSRWCancelButtonCaption));
                 }),
            mrCancel);
  EXPECT_EQ(Table->FieldByName("Name")->AsString(), "Grace");
  EXPECT_EQ(Table->State(), dsBrowse);
}

TEST_F(RecordEditDialogActionsTest, AnEmptyDataset) {
  Table->EmptyTable();
  ASSERT_TRUE(Table->IsEmpty());
  EXPECT_EQ(Show(Source.get(), [&](TCustomForm* F) { ClickOn(ButtonNamed(F, RsSRWCancelButtonCaption)); }),
            mrCancel);
  EXPECT_TRUE(Table->IsEmpty());
  EXPECT_EQ(Table->State(), dsBrowse);

  // Typing into the empty dataset starts a new record, which Post stores.
  EXPECT_EQ(Show(Source.get(),
                 [&](TCustomForm* F) {
                   ClickOn(EditOf(F, "Name"));
                   SimulateText("Ada");
                   RunIdle();
                   ClickOn(ButtonNamed(F, RsSRWPostButtonCaption));
                 }),
            mrOk);
  EXPECT_EQ(Table->RecordCount(), 1);
  EXPECT_EQ(Table->FieldByName("Name")->AsString(), "Ada");
  EXPECT_EQ(Table->State(), dsBrowse);
}

TEST_F(RecordEditDialogActionsTest, ASecondShowingKeepsTheFirstLayout) {
  TKxMemoryData Wide(nullptr);
  for (Integer I = 1; I <= 10; ++I) Wide.FieldDefs()->Add("Field" + IntToStr(I), ftString, 30);
  Wide.Open();
  Wide.Append();
  TDataSource WideSource(nullptr);
  WideSource.SetDataSet(&Wide);
  TKxDynControlDataSourceEditDialog D;
  D.SetDataComponent(&WideSource);
  std::vector<Integer> PanelWidths, FormWidths;
  Application->SetModalHook([&](TCustomForm* F) {
    PanelWidths.push_back(D.ArrangePanel()->GetWidth());
    FormWidths.push_back(F->ClientWidth());
    F->SetModalResult(mrAbort);
  });
  D.ShowDialog();
  D.ShowDialog();
  ASSERT_EQ(PanelWidths.size(), 2u);
  EXPECT_LE(PanelWidths[0], 640);
  EXPECT_EQ(PanelWidths[1], PanelWidths[0]);
  EXPECT_EQ(FormWidths[1], FormWidths[0]);
  EXPECT_EQ(D.GetArrangeSettings()->GetMaxWidth(), 0) << "the dialog's own settings are left as set";
  Wide.Cancel();
}

}  // namespace
