// Data-aware controls whose handlers free them (or their form, and the data
// source the form owns) while their data link is telling them of a change:
// the links and the source stop there (the address sanitizer reports any
// later use) and the dataset goes on.
#include "ControlsTestSupport.h"
#include "DBTestDataSet.h"
#include "db/DBCtrls.h"
#include "vcl/ComponentWatch.h"

using namespace vcl;
using namespace vcl::testing;
using namespace ctltest;

namespace {

// What the dataset does while the handler is set.
enum TLofWay {
  lofNext,   // steps on to the next record
  lofClose,  // closes
  lofOpen,   // opens (it starts closed)
  lofPost,   // posts the text typed into the control
};

// The handler that frees.
enum TLofHandler {
  lofEditChange,   // the data-aware edit's OnChange
  lofFieldChange,  // the field's OnChange, while the edit writes its text
};

struct TLofCase {
  const char* Name;
  TLofHandler Handler;
  TLofWay Way;
  bool FreesForm;  // the form, which owns the data source, instead of the edit
};

class DBLinkOwnerFreedTest : public ControlsFixture, public ::testing::WithParamInterface<TLofCase> {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    DS = std::make_unique<TTestDataSet>();
    DS->FieldDefs()->Add("ID", ftInteger, 0, true);
    DS->FieldDefs()->Add("Name", ftString, 20);
    DS->Open();
    for (Integer I = 1; I <= 4; ++I) DS->AppendRecord({I, "N" + IntToStr(I)});
    DS->First();
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(50, 50, 400, 300);
    Source = new TDataSource(F);
    Source->SetDataSet(DS.get());
    // Another form on the same dataset through a source of its own.
    F2 = CreateNewForm<TForm>(nullptr);
    F2->SetBounds(460, 50, 200, 100);
    Source2 = new TDataSource(F2);
    Source2->SetDataSet(DS.get());
    Edit2 = new TDBEdit(F2);
    Edit2->SetParent(F2);
    Edit2->SetBounds(10, 10, 120, 24);
    Edit2->SetDataSource(Source2);
    Edit2->SetDataField("Name");
  }
  void TearDown() override {
    if (!FormWatch || !FormWatch->Gone()) delete F;
    delete F2;
    FormWatch.reset();
    DS.reset();
    ControlsFixture::TearDown();
  }
  TDBEdit* AddEdit(Integer Top) {
    auto* E = new TDBEdit(F);
    E->SetParent(F);
    E->SetBounds(10, Top, 120, 24);
    E->SetDataSource(Source);
    E->SetDataField("Name");
    return E;
  }
  std::unique_ptr<TTestDataSet> DS;
  TForm* F = nullptr;
  TDataSource* Source = nullptr;
  TForm* F2 = nullptr;
  TDataSource* Source2 = nullptr;
  TDBEdit* Edit2 = nullptr;
  std::unique_ptr<TComponentWatch> FormWatch;
};

TEST_P(DBLinkOwnerFreedTest, TheLinkStopsAndTheDatasetGoesOn) {
  const TLofCase& C = GetParam();
  if (C.Way == lofOpen) DS->Close();
  TDBEdit* E = AddEdit(10);
  F->Show();
  Pump();
  FormWatch = std::make_unique<TComponentWatch>(F);
  TComponentWatch EditWatch(E);
  String Typed;
  bool Fired = false;
  auto Free = [&] {
    if (Fired) return;
    Fired = true;
    if (C.FreesForm) delete F;
    else delete E;
  };
  if (C.Way == lofPost) {
    E->SetFocus();
    Pump();
    SimulateText("x");
    Pump();
    ASSERT_EQ(DS->State(), dsEdit);
    Typed = E->GetText();
  }
  if (C.Handler == lofEditChange) E->OnChange = [&](TObject*) { Free(); };
  else DS->FieldByName("Name")->SetOnChange([&](TField*) { Free(); });
  switch (C.Way) {
    case lofNext: DS->Next(); break;
    case lofClose: DS->Close(); break;
    case lofOpen: DS->Open(); break;
    case lofPost: DS->Post(); break;
  }
  Pump();
  ASSERT_TRUE(Fired);
  EXPECT_TRUE(EditWatch.Gone());
  EXPECT_EQ(FormWatch->Gone(), C.FreesForm);
  // The other form's source was told all the same.
  EXPECT_EQ(Edit2->GetText(), DS->Active() ? DS->FieldByName("Name")->AsString() : String());
  if (DS->Active()) {
    DS->FieldByName("Name")->SetOnChange(nullptr);
    DS->Last();
    EXPECT_EQ(DS->RecNo(), DS->RecordCount());
  }
  if (C.Way == lofPost) {
    EXPECT_EQ(DS->State(), dsBrowse);
    DS->First();
    EXPECT_EQ(DS->FieldByName("Name")->AsString(), Typed);
  }
}

const TLofCase LofCases[] = {
    {"EditChangeOnNext", lofEditChange, lofNext, false},
    {"EditChangeOnNextFreesForm", lofEditChange, lofNext, true},
    {"EditChangeOnClose", lofEditChange, lofClose, false},
    {"EditChangeOnCloseFreesForm", lofEditChange, lofClose, true},
    {"EditChangeOnOpen", lofEditChange, lofOpen, false},
    {"EditChangeOnOpenFreesForm", lofEditChange, lofOpen, true},
    {"FieldChangeOnPost", lofFieldChange, lofPost, false},
    {"FieldChangeOnPostFreesForm", lofFieldChange, lofPost, true},
};

INSTANTIATE_TEST_SUITE_P(Handlers, DBLinkOwnerFreedTest, ::testing::ValuesIn(LofCases),
                         [](const ::testing::TestParamInfo<TLofCase>& I) { return std::string(I.param.Name); });

}  // namespace
