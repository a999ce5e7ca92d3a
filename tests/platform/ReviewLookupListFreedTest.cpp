// A lookup control whose list dataset, record dataset or form is freed by
// an event of the user's click or key (the record's BeforeEdit when a
// choice asks for edit mode, the key field's OnChange, the combo's
// OnDropDown): the action ends there
// (the address sanitizer reports any later use) and a control that is left
// goes on working.
#include "DBCtrlsTestSupport.h"

#include "vcl/ComponentWatch.h"

using namespace dbctltest;

namespace {

// Runs a user action on a lookup control while an event raised by that action deletes the list
// dataset, the record dataset or the whole form. Each row of the case table names the action, the
// event that does the deleting and what is deleted, and one parameterised test plays them all.
// Watches record what went, the event must have fired exactly once, and a control that remains
// gets more keys, a click and a repaint. A second test deletes the list dataset or the form from
// the dataset's own scroll event, while a posted change is making the control read its rows again.
enum TRllfWay { rllfListClick, rllfListDown, rllfComboClick, rllfComboAltDown, rllfComboDown, rllfComboChoose };

enum TRllfHook { rllfBeforeEdit, rllfDropDown, rllfFieldChange };
enum TRllfVictim { rllfList, rllfMaster, rllfForm };

struct TRllfCase {
  const char* Name;
  TRllfWay Way;
  TRllfHook Hook;
  TRllfVictim Victim;
};

class ReviewLookupListFreedTest : public DBControlsFixture, public ::testing::WithParamInterface<TRllfCase> {};

TEST_P(ReviewLookupListFreedTest, TheActionEndsThere) {
  const TRllfCase& C = GetParam();
  auto* Cats = new TTestDataSet(Form);
  Cats->FieldDefs()->Add("ID", ftInteger);
  Cats->FieldDefs()->Add("Title", ftString, 20);
  auto* CatSource = new TDataSource(Form);
  CatSource->SetDataSet(Cats);
  Cats->Open();
  Cats->AppendRecord({10, "Books"});
  Cats->AppendRecord({20, "Music"});
  Cats->AppendRecord({30, "Tools"});
  Cats->First();
  // The first two actions need a list box and the others a combo box. The casts further down rely
  // on this choice.
  const bool IsList = C.Way == rllfListClick || C.Way == rllfListDown;
  TDBLookupControl* Ctl = nullptr;
  if (IsList) Ctl = Add<TDBLookupListBox>(10, 10, 120, 80, "Category");
  else Ctl = Add<TDBLookupComboBox>(10, 10, 120, 21, "Category");
  Ctl->SetListSource(CatSource);
  Ctl->SetKeyField("ID");
  Ctl->SetListField("Title");
  Fill();
  Focus(Ctl);
  // The list is opened and the choice moved before any handler is set, so that only the Enter key
  // sent later can set off the deletion.
  if (C.Way == rllfComboChoose) {
    SimulateKeyPress(VK_DOWN, false, false, true);
    Pump();
    ASSERT_TRUE(static_cast<TDBLookupComboBox*>(Ctl)->ListVisible());
    Press(VK_DOWN);
  }
  TComponentWatch CtlWatch(Ctl), CatsWatch(Cats), DSWatch(DS);
  int Fired = 0;
  auto Free = [&] {
    // Every call is counted but only the first deletes. A second event would therefore not delete
    // twice, yet it would still fail the check for exactly one.
    if (Fired++) return;
    switch (C.Victim) {
      case rllfList: delete Cats; break;
      // The fixture's pointer is cleared along with the dataset, so that it does not keep a dead
      // address. The form is treated the same way.
      case rllfMaster: delete DS; DS = nullptr; break;
      case rllfForm: delete Form; Form = nullptr; break;
    }
  };
  // BeforeEdit belongs to the record dataset, OnChange to its key field and OnDropDown to the
  // combo. The cast is valid because the table pairs the drop-down event with combo actions only.
  if (C.Hook == rllfBeforeEdit) DS->BeforeEdit = [&](TDataSet*) { Free(); };
  else if (C.Hook == rllfFieldChange) DS->FieldByName("Category")->SetOnChange([&](TField*) { Free(); });
  else static_cast<TDBLookupComboBox*>(Ctl)->OnDropDown = [&](TObject*) { Free(); };
  switch (C.Way) {
    // This aims at the second row: with rows 16 pixels high, y is 2 + 16 + 3 = 21, three pixels
    // past the first row.
    case rllfListClick: Click(Ctl, 10, 2 + static_cast<TDBLookupListBox*>(Ctl)->ItemHeight() + 3); break;
    case rllfListDown: Press(VK_DOWN); break;
    case rllfComboClick: Click(Ctl, 10, 10); break;
    case rllfComboAltDown: SimulateKeyPress(VK_DOWN, false, false, true); Pump(); break;
    case rllfComboDown: Press(VK_DOWN); break;
    case rllfComboChoose: Press(VK_RETURN); break;
  }
  Pump();
  EXPECT_EQ(Fired, 1);
  // The form has no watch of its own. The control goes with it, so the control's watch answers for
  // the form.
  EXPECT_TRUE(C.Victim == rllfList ? CatsWatch.Gone() : C.Victim == rllfMaster ? DSWatch.Gone() : CtlWatch.Gone());
  // When the form was deleted the control went too, and Ctl and Form must not be used any more.
  if (C.Victim != rllfForm) {
    ASSERT_FALSE(CtlWatch.Gone());
    // With its dataset gone the control must show no rows, not the ones it read earlier.
    if (C.Victim == rllfList) { EXPECT_EQ(Ctl->RowCountInList(), 0); }
    // The control goes on working without what was freed.
    Press(VK_DOWN);
    Click(Ctl, 10, 10);
    Press(VK_ESCAPE);
    Form->Repaint();
    Pump();
  }
  EXPECT_TRUE(Errors.empty());
}

// The names become part of the test names, so they must be unique and hold only letters and
// digits. Each event has to be one that its action raises, or the count of one fails.
const TRllfCase RllfCases[] = {
    {"ListBoxClickFreesTheList", rllfListClick, rllfBeforeEdit, rllfList},
    {"ListBoxClickFreesTheRecord", rllfListClick, rllfBeforeEdit, rllfMaster},
    {"ListBoxClickFreesTheForm", rllfListClick, rllfBeforeEdit, rllfForm},
    {"ListBoxDownFreesTheList", rllfListDown, rllfBeforeEdit, rllfList},
    {"ComboDownFreesTheList", rllfComboDown, rllfBeforeEdit, rllfList},
    {"ComboDownFreesTheRecord", rllfComboDown, rllfBeforeEdit, rllfMaster},
    {"ComboDownFreesTheForm", rllfComboDown, rllfBeforeEdit, rllfForm},
    {"ComboChooseFreesTheList", rllfComboChoose, rllfFieldChange, rllfList},
    {"ComboChooseFreesTheRecord", rllfComboChoose, rllfFieldChange, rllfMaster},
    {"ComboChooseFreesTheForm", rllfComboChoose, rllfFieldChange, rllfForm},
    {"ComboDropDownFreesTheList", rllfComboClick, rllfDropDown, rllfList},
    {"ComboDropDownFreesTheForm", rllfComboClick, rllfDropDown, rllfForm},
    {"ComboAltDownFreesTheList", rllfComboAltDown, rllfDropDown, rllfList},
};

INSTANTIATE_TEST_SUITE_P(Review, ReviewLookupListFreedTest, ::testing::ValuesIn(RllfCases),
                         [](const ::testing::TestParamInfo<TRllfCase>& I) { return std::string(I.param.Name); });

// The list dataset freed by its own scroll event while the control reads
// its rows again after a change of the list.
class ReviewLookupRowsFreedTest : public DBControlsFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(ReviewLookupRowsFreedTest, TheControlIsLeftWithoutRows) {
  const bool FreeForm = GetParam();
  auto* Cats = new TTestDataSet(Form);
  Cats->FieldDefs()->Add("ID", ftInteger);
  Cats->FieldDefs()->Add("Title", ftString, 20);
  auto* CatSource = new TDataSource(Form);
  CatSource->SetDataSet(Cats);
  Cats->Open();
  for (Integer I = 1; I <= 3; ++I) Cats->AppendRecord({I * 10, "T" + IntToStr(I)});
  auto* List = Add<TDBLookupListBox>(10, 10, 120, 80, "Category");
  List->SetListSource(CatSource);
  List->SetKeyField("ID");
  List->SetListField("Title");
  Fill();
  Focus(List);
  // All three rows must have been read before the change, or the later count of zero would prove
  // nothing.
  ASSERT_EQ(List->RowCountInList(), 3);
  TComponentWatch ListWatch(List), CatsWatch(Cats);
  int Fired = 0;
  // The edit begins before the scroll handler is set, so nothing is deleted until the post.
  Cats->Edit();
  Cats->FieldByName("Title")->SetAsString("changed");
  // Kept outside the handler, which goes with the dataset.
  auto Free = [&](TDataSet* D) {
    if (Fired++) return;
    if (FreeForm) {
      delete Form;
      Form = nullptr;
    } else {
      delete D;
    }
  };
  Cats->AfterScroll = [&Free](TDataSet* D) { Free(D); };
  // The post tells the list, which reads its rows again.
  try {
    // An EAbort is accepted here, since the dataset may be deleted in the middle of its own post.
    // Any other exception still fails the test.
    Cats->Post();
  } catch (EAbort&) {
  }
  Pump();
  EXPECT_EQ(Fired, 1);
  // This holds in both variants, because the form owns the dataset and takes it along.
  EXPECT_TRUE(CatsWatch.Gone());
  if (!FreeForm) {
    ASSERT_FALSE(ListWatch.Gone());
    EXPECT_EQ(List->RowCountInList(), 0);
    Press(VK_DOWN);
    Form->Repaint();
    Pump();
  }
}

INSTANTIATE_TEST_SUITE_P(Review, ReviewLookupRowsFreedTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& I) {
                           return std::string(I.param ? "FreesTheForm" : "FreesTheList");
                         });

}  // namespace
