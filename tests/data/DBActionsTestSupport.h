// The fixture of the database action tests: people in a memory dataset
// ("Code" hidden), with a data source and a data grid over it.
#pragma once

#include <memory>

#include "DataTestSupport.h"
#include "KxDBActions.h"
#include "KxDynControlEngineVCLDB.h"
#include "KxMemoryDataset.h"
#include "Units.h"
#include "db/DBGrids.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"

namespace kxtest {

using namespace kx;

class PeopleFixture : public ::testing::Test {
 protected:
  // Starts the data-control engine and Unit (with what it uses).
  void StartUnits(const String& Unit) {
    FUnit = Unit;
    InitializeUnit("KxDynControlEngineVCLDB");
    InitializeUnit(Unit);
  }
  void SetUp() override {
    Table = std::make_unique<TKxMemoryData>(nullptr);
    Table->FieldDefs()->Add("Name", ftString, 12);
    Table->FieldDefs()->Add("Age", ftInteger);
    Table->FieldDefs()->Add("Code", ftString, 4);
    Table->Open();
    Table->FieldByName("Code")->SetVisible(false);
    Source = std::make_unique<TDataSource>(nullptr);
    Source->SetDataSet(Table.get());
    Grid = std::make_unique<TDBGrid>(nullptr);
    Grid->SetDataSource(Source.get());
  }
  void TearDown() override {
    Application->SetModalHook(nullptr);
    Grid.reset();
    Source.reset();
    Table.reset();
    ClearDialogAnswers();
    ClearShownDialogs();
    if (!FUnit.empty()) FinalizeUnit(FUnit);
    FinalizeUnit("KxDynControlEngineVCLDB");
  }
  // Records P1.. with ages 21.. and codes C1.., the first one current.
  void Fill(Integer N) {
    TDisableControls Quiet(Table.get());
    for (Integer I = 1; I <= N; ++I) Table->AppendRecord({"P" + IntToStr(I), 20 + I, "C" + IntToStr(I)});
    Table->First();
  }
  void GoTo(Integer RecNo) {
    Table->First();
    Table->MoveBy(RecNo - 1);
  }
  // Selects the records at these one-based positions in the grid.
  void Select(std::initializer_list<Integer> RecNos) {
    for (Integer R : RecNos) {
      GoTo(R);
      Grid->SelectedRows()->SetCurrentRowSelected(true);
    }
    Table->First();
  }

  std::unique_ptr<TKxMemoryData> Table;
  std::unique_ptr<TDataSource> Source;
  std::unique_ptr<TDBGrid> Grid;

 private:
  String FUnit;
};

// With the database actions started and a shown form for the actions'
// buttons, so that the framework's idle-time update reaches them.
class ActionFormFixture : public PeopleFixture {
 protected:
  void SetUp() override {
    FreezeTickCount(true);
    StartUnits("KxDBActions");
    PeopleFixture::SetUp();
    Form.reset(CreateNewForm<TForm>(nullptr));
    Form->Show();
  }
  void TearDown() override {
    Form.reset();
    PeopleFixture::TearDown();
    FreezeTickCount(false);
  }
  static void RunIdle() {
    PostMessage(Application->Handle(), WM_NULL);
    TMsg M;
    Application->Idle(M);
    Application->ProcessMessages();
  }
  std::unique_ptr<TForm> Form;
};

}  // namespace kxtest
