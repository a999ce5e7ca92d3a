// A form with a memory dataset of people behind a data source, for the
// tests of the data-aware controls: typing, keys and clicks go through the
// simulated input, errors raised while the focus moves are collected.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "DateUtils.h"
#include "KxMemoryDataset.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "../support/FormSupport.h"

namespace dbctl {

using namespace vcl;
using namespace kx;

using testsupport::Pump;

// The birth stamp of the first person Fill() adds.
inline const TDateTime AnnBorn = EncodeDateTime(1980, 5, 17, 14, 30, 0, 0);

// A memory dataset that can be made read-only.
class TPeopleData : public TKxMemoryData {
 public:
  using TKxMemoryData::TKxMemoryData;
  bool Locked = false;
  bool GetCanModify() override { return !Locked && TKxMemoryData::GetCanModify(); }
};

class DBControlsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    FreezeTickCount(true);
    ResetInputState();
    Pump();
    Form = CreateNewForm<TForm>(nullptr);
    Form->SetBounds(60, 60, 520, 380);
    Form->SetColor(clBtnFace);
    DS = new TPeopleData(Form);
    DS->SetName("People");
    DS->FieldDefs()->Add("ID", ftInteger);
    DS->FieldDefs()->Add("Name", ftString, 12);
    DS->FieldDefs()->Add("Born", ftDateTime);
    DS->FieldDefs()->Add("Salary", ftFloat);
    DS->FieldDefs()->Add("Sex", ftString, 1);
    DS->FieldDefs()->Add("Active", ftBoolean);
    DS->FieldDefs()->Add("Phone", ftString, 20);
    Source = new TDataSource(Form);
    Source->SetDataSet(DS);
    Other = new TEdit(Form);
    Other->SetParent(Form);
    Other->SetBounds(400, 320, 100, 21);
    Application->OnException = TExceptionEvent([this](TObject*, Exception* X) { Errors.push_back(X->Message()); });
  }
  void TearDown() override {
    delete Form;
    Pump();
    Application->SetModalHook(nullptr);
    Application->OnException = nullptr;
    Application->ResetTerminated();
    ResetInputState();
    FreezeTickCount(false);
  }
  // Three people; the first is current, the dataset browses.
  void Fill() {
    DS->Open();
    DS->AppendRecord({1, "Ann", VarFromDateTime(AnnBorn), 1200.5, "F", true,
                      "555-1234"});
    DS->AppendRecord({2, "Bob", Null(), Null(), "M", false, Null()});
    DS->AppendRecord({3, "Cy", Null(), 0.0, Null(), Null(), Null()});
    DS->First();
  }
  template <class C>
  C* Add(Integer L, Integer T, Integer W, Integer H, const String& FieldName = String()) {
    auto* Ctl = new C(Form);
    Ctl->SetParent(Form);
    Ctl->SetBounds(L, T, W, H);
    Ctl->SetDataSource(Source);
    if (!FieldName.empty()) Ctl->SetDataField(FieldName);
    return Ctl;
  }
  void Focus(TWinControl* C) {
    if (!Form->GetVisible()) Form->Show();
    C->SetFocus();
    Pump();
  }
  void Leave() {
    Other->SetFocus();
    Pump();
  }
  void Press(Integer Key, bool Shift = false, bool Ctrl = false, bool Alt = false) {
    SimulateKeyPress(Key, Shift, Ctrl, Alt);
    Pump();
  }
  void Type(const String& Text) {
    SimulateText(Text);
    Pump();
  }
  void Click(TControl* C, Integer X, Integer Y) {
    SimulateClick(C->ClientToScreen(TPoint(X, Y)));
    Pump();
  }
  String Value(const String& Field) { return DS->FieldByName(Field)->AsString(); }
  bool IsNull(const String& Field) { return DS->FieldByName(Field)->IsNull(); }

  TForm* Form = nullptr;
  TPeopleData* DS = nullptr;
  TDataSource* Source = nullptr;
  TEdit* Other = nullptr;
  std::vector<String> Errors;
};

}  // namespace dbctl
