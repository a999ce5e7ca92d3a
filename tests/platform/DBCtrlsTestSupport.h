// A form with a data source over a small people table, for the tests of the
// data-aware controls.
#pragma once

#include "ControlsTestSupport.h"
#include "DBTestDataSet.h"
#include "db/DBCtrls.h"
#include "vcl/Dialogs.h"

namespace dbctltest {

using namespace vcl;
using namespace vcl::testing;
using namespace ctltest;

// Provides a form, a data source and a closed seven-field people dataset, together with helpers
// that simulate input and process the resulting messages. A test usually adds its controls, calls
// Fill to open the dataset with three records, and then drives the controls. State changes are
// collected in Log, and exceptions that reach the application go to Errors. The plain edit Other
// is somewhere for the focus to go, so that leaving a control can be tested.
class DBControlsFixture : public ControlsFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    Form = CreateNewForm<TForm>(nullptr);
    Form->SetBounds(50, 50, 500, 400);
    DS = new TTestDataSet(Form);
    DS->SetName("People");
    DS->FieldDefs()->Add("ID", ftInteger, 0, true);
    DS->FieldDefs()->Add("Name", ftString, 20);
    DS->FieldDefs()->Add("Active", ftBoolean);
    DS->FieldDefs()->Add("Color", ftString, 10);
    DS->FieldDefs()->Add("Notes", ftMemo);
    DS->FieldDefs()->Add("Photo", ftGraphic);
    DS->FieldDefs()->Add("Category", ftInteger);
    Source = new TDataSource(Form);
    Source->SetDataSet(DS);
    Source->OnStateChange = [this](TObject*) { Log.Add("State:" + StateName()); };
    Other = new TEdit(Form);
    Other->SetParent(Form);
    Other->SetBounds(380, 300, 100, 21);
    Application->OnException = TExceptionEvent([this](TObject*, Exception* X) { Errors.push_back(X->Message()); });
  }
  void TearDown() override {
    // The form owns the datasets, the source and the controls, so this frees them while the base
    // fixture is still set up.
    delete Form;
    ClearDialogAnswers();
    ControlsFixture::TearDown();
  }
  void Fill() {
    DS->Open();
    DS->AppendRecord({1, "Ann", true, "R", "first line", nullptr, 10});
    DS->AppendRecord({2, "Bob", false, "G", nullptr, nullptr, 20});
    DS->AppendRecord({3, "Cy", nullptr, "X", nullptr, nullptr, nullptr});
    DS->First();
    // Opening and appending change the state as well. Clearing the log leaves a test with the
    // entries of its own actions.
    Log.Clear();
  }
  template <class C>
  C* Add(Integer L, Integer T, Integer W, Integer H, const String& FieldName = String()) {
    auto* Ctl = new C(Form);
    Ctl->SetParent(Form);
    Ctl->SetBounds(L, T, W, H);
    Ctl->SetDataSource(Source);
    // Without a name the control gets the data source but no field, and the test can bind it
    // later.
    if (!FieldName.empty()) Ctl->SetDataField(FieldName);
    return Ctl;
  }
  void Focus(TWinControl* C) {
    Form->Show();
    C->SetFocus();
    Pump();
  }
  void Press(Integer Key, bool Shift = false, bool Ctrl = false) {
    SimulateKeyPress(Key, Shift, Ctrl);
    Pump();
  }
  void Type(const String& Text) {
    SimulateText(Text);
    Pump();
  }
  void Click(TControl* C, Integer X, Integer Y) {
    SimulateClick(At(C, X, Y));
    Pump();
  }
  String StateName() {
    static const char* const Names[] = {"Inactive", "Browse", "Edit", "Insert", "SetKey"};
    TDataSetState S = DS->State();
    // The table covers the states up to dsSetKey. Any later one gives "Other" instead of reading
    // past its end.
    return S <= dsSetKey ? Names[S] : "Other";
  }
  String Value(const String& Field) { return DS->FieldByName(Field)->AsString(); }

  TForm* Form = nullptr;
  TTestDataSet* DS = nullptr;
  TDataSource* Source = nullptr;
  TEdit* Other = nullptr;
  TEventLog Log;
  std::vector<String> Errors;
};

}  // namespace dbctltest
