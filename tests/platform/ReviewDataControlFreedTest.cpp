// A data-aware edit, memo, check box, combo box or list box whose handlers free the
// dataset or the form while the user types into it or leaves it (the
// dataset's BeforeEdit at the first key, the field's OnChange when the text
// is written back on Enter or Tab): the key ends there (the address
// sanitizer reports any later use), and nothing escapes to the user.
#include "DBCtrlsTestSupport.h"

#include "vcl/ComponentWatch.h"

using namespace dbctltest;

namespace {

enum TRdcfCtl { rdcfEdit, rdcfMemo, rdcfCheck, rdcfCombo, rdcfList };
enum TRdcfHook { rdcfBeforeEdit, rdcfFieldChange };

struct TRdcfCase {
  const char* Name;
  TRdcfCtl Ctl;
  TRdcfHook Hook;
  bool FreeForm;
  Integer Leave;  // the key that writes the text back: VK_RETURN or VK_TAB
  Integer Edits = 0;  // the key that starts editing, when no letter is typed (-1: a click on the button)
};

class ReviewDataControlFreedTest : public DBControlsFixture, public ::testing::WithParamInterface<TRdcfCase> {};

TEST_P(ReviewDataControlFreedTest, TheKeyEndsThere) {
  const TRdcfCase& C = GetParam();
  TWinControl* Ctl = nullptr;
  const char* Field = "Name";
  switch (C.Ctl) {
    case rdcfEdit: Ctl = Add<TDBEdit>(10, 10, 150, 21, "Name"); break;
    case rdcfMemo: Ctl = Add<TDBMemo>(10, 10, 150, 60, Field = "Notes"); break;
    case rdcfCheck: Ctl = Add<TDBCheckBox>(10, 10, 150, 17, Field = "Active"); break;
    case rdcfCombo: Ctl = Add<TDBComboBox>(10, 10, 150, 21, Field = "Color"); break;
    case rdcfList: {
      auto* L = Add<TDBListBox>(10, 10, 150, 60, Field = "Color");
      for (const char* V : {"R", "G", "X"}) L->Items()->Add(V);
      Ctl = L;
      break;
    }
  }
  Fill();
  Focus(Ctl);
  TComponentWatch DSWatch(DS), CtlWatch(Ctl);
  int Fired = 0;
  auto Free = [&] {
    if (Fired++) return;
    if (C.FreeForm) {
      delete Form;
      Form = nullptr;
    } else {
      delete DS;
      DS = nullptr;
    }
  };
  if (C.Hook == rdcfBeforeEdit) DS->BeforeEdit = [&](TDataSet*) { Free(); };
  else DS->FieldByName(Field)->SetOnChange([&](TField*) { Free(); });
  if (C.Edits < 0) Click(Ctl, Ctl->Width() - 6, C.Ctl == rdcfList ? 25 : Ctl->Height() / 2);
  else if (C.Edits) Press(C.Edits);
  else if (C.Ctl == rdcfCheck) Press(' ');
  else Type("x");
  if (C.Hook == rdcfFieldChange && Fired == 0) Press(C.Leave);
  Pump();
  EXPECT_EQ(Fired, 1);
  EXPECT_TRUE(C.FreeForm ? CtlWatch.Gone() : DSWatch.Gone());
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
  if (!C.FreeForm) {
    // The control is left, bound to nothing, and goes on taking keys.
    ASSERT_FALSE(CtlWatch.Gone());
    Type("y");
    Press(VK_TAB);
    Form->Repaint();
    Pump();
  }
}

const TRdcfCase RdcfCases[] = {
    {"EditTypingFreesTheForm", rdcfEdit, rdcfBeforeEdit, true, 0},
    {"EditTypingFreesTheDataSet", rdcfEdit, rdcfBeforeEdit, false, 0},
    {"EditEnterFreesTheForm", rdcfEdit, rdcfFieldChange, true, VK_RETURN},
    {"EditEnterFreesTheDataSet", rdcfEdit, rdcfFieldChange, false, VK_RETURN},
    {"EditTabFreesTheForm", rdcfEdit, rdcfFieldChange, true, VK_TAB},
    {"EditTabFreesTheDataSet", rdcfEdit, rdcfFieldChange, false, VK_TAB},
    {"MemoTypingFreesTheForm", rdcfMemo, rdcfBeforeEdit, true, 0},
    {"MemoTabFreesTheForm", rdcfMemo, rdcfFieldChange, true, VK_TAB},
    {"MemoTabFreesTheDataSet", rdcfMemo, rdcfFieldChange, false, VK_TAB},
    {"CheckBoxSpaceFreesTheForm", rdcfCheck, rdcfBeforeEdit, true, 0},
    {"CheckBoxTabFreesTheForm", rdcfCheck, rdcfFieldChange, true, VK_TAB},
    {"CheckBoxTabFreesTheDataSet", rdcfCheck, rdcfFieldChange, false, VK_TAB},
    {"ComboTypingFreesTheForm", rdcfCombo, rdcfBeforeEdit, true, 0},
    {"ComboEnterFreesTheForm", rdcfCombo, rdcfFieldChange, true, VK_RETURN},
    {"ComboTabFreesTheDataSet", rdcfCombo, rdcfFieldChange, false, VK_TAB},
    {"EditDeleteKeyFreesTheForm", rdcfEdit, rdcfBeforeEdit, true, 0, VK_DELETE},
    {"MemoDeleteKeyFreesTheForm", rdcfMemo, rdcfBeforeEdit, true, 0, VK_DELETE},
    {"ComboDeleteKeyFreesTheForm", rdcfCombo, rdcfBeforeEdit, true, 0, VK_DELETE},
    {"ComboArrowFreesTheForm", rdcfCombo, rdcfBeforeEdit, true, 0, VK_DOWN},
    {"ComboButtonClickFreesTheForm", rdcfCombo, rdcfBeforeEdit, true, 0, -1},
    {"ComboButtonClickFreesTheDataSet", rdcfCombo, rdcfBeforeEdit, false, 0, -1},
    {"EditBackspaceFreesTheForm", rdcfEdit, rdcfBeforeEdit, true, 0, VK_BACK},
    {"ComboBackspaceFreesTheForm", rdcfCombo, rdcfBeforeEdit, true, 0, VK_BACK},
    {"ListBoxClickFreesTheForm", rdcfList, rdcfBeforeEdit, true, 0, -1},
    {"ListBoxClickFreesTheDataSet", rdcfList, rdcfBeforeEdit, false, 0, -1},
};

INSTANTIATE_TEST_SUITE_P(Review, ReviewDataControlFreedTest, ::testing::ValuesIn(RdcfCases),
                         [](const ::testing::TestParamInfo<TRdcfCase>& I) { return std::string(I.param.Name); });

}  // namespace
