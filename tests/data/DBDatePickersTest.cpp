// The data-aware date picker edit (check box, no date, required fields) and
// the date-time picker (kinds and the part of the value each writes, Delete,
// read-only records, failures on exit).
#include "DBControlsTestSupport.h"
#include "KxDBDatePickerEdit.h"
#include "KxDBDateTimePicker.h"

using namespace dbctl;

namespace {

class DBDatePickersTest : public DBControlsFixture {
 protected:
  TDateTime Born() { return DS->FieldByName("Born")->AsDateTime(); }
};

TEST_F(DBDatePickersTest, DatePickerEditTypesADateAndEscapeRestores) {
  Fill();
  auto* D = Add<TKxDBDatePickerEdit>(10, 10, 160, 22, "Born");
  EXPECT_EQ(D->GetDate(), EncodeDate(1980, 5, 17));
  Focus(D);
  D->SelectAll();
  Type("20010203");
  EXPECT_EQ(DS->State(), dsEdit);
  Press(VK_ESCAPE);
  EXPECT_EQ(D->GetText(), "1980-05-17");
  D->SelectAll();
  Type("20010203");
  Leave();
  EXPECT_DOUBLE_EQ(Born(), EncodeDateTime(2001, 2, 3, 14, 30, 0, 0));  // the time of day stays
  // Its ReadOnly is its own: the edit refuses, the link is not asked.
  DS->Post();
  D->SetReadOnly(true);
  Focus(D);
  D->SelectAll();
  Type("1999");
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(D->GetText(), "2001-02-03");
}

// The day the edit keeps for "no date" (1899-12-30) cannot be held as a
// date: typed, it is refused on exit instead of clearing the stored date.
TEST_F(DBDatePickersTest, DatePickerEditRefusesTheDayItKeepsForNoDate) {
  Fill();
  auto* D = Add<TKxDBDatePickerEdit>(10, 10, 160, 22, "Born");
  Focus(D);
  D->SelectAll();
  Type("18991230");
  Leave();
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_NE(Errors[0].find("1899-12-30"), String::npos) << Errors[0];
  EXPECT_TRUE(D->Focused());
  EXPECT_DOUBLE_EQ(Born(), AnnBorn);
}

TEST_F(DBDatePickersTest, DatePickerEditClearsTheFieldForNoDate) {
  Fill();
  auto* D = Add<TKxDBDatePickerEdit>(10, 10, 160, 22, "Born");
  // An unchecked box clears the field on leaving.
  D->SetShowCheckbox(true);
  Focus(D);
  TRect Box = D->CheckBoxRect();
  Click(D, (Box.Left + Box.Right) / 2, (Box.Top + Box.Bottom) / 2);
  EXPECT_FALSE(D->GetChecked());
  EXPECT_EQ(DS->State(), dsEdit);
  Leave();
  EXPECT_TRUE(IsNull("Born"));
  DS->Cancel();
  // With AllowNoDate an emptied text clears it too.
  D->SetShowCheckbox(false);
  D->SetAllowNoDate(true);
  D->SetNoDateText("none");
  Focus(D);
  D->SelectAll();
  Press(VK_DELETE);
  Leave();
  EXPECT_TRUE(IsNull("Born"));
  EXPECT_EQ(D->GetText(), "none");
  EXPECT_TRUE(D->IsEmpty());
}

// Alt+Delete (the no-date shortcut) is a change like typing: it clears the
// stored date, and a record that may not change keeps both its date and
// what the control shows.
TEST_F(DBDatePickersTest, DatePickerEditNoDateShortcutAsksTheRecord) {
  Fill();
  auto* D = Add<TKxDBDatePickerEdit>(10, 10, 160, 22, "Born");
  D->SetAllowNoDate(true);
  D->SetNoDateText("none");
  DS->Locked = true;
  Focus(D);
  Press(VK_DELETE, false, false, true);
  Leave();
  EXPECT_EQ(D->GetText(), "1980-05-17");
  EXPECT_DOUBLE_EQ(Born(), AnnBorn);
  DS->Locked = false;
  Focus(D);
  Press(VK_DELETE, false, false, true);
  Leave();
  EXPECT_EQ(D->GetText(), "none");
  EXPECT_TRUE(IsNull("Born"));
}

TEST_F(DBDatePickersTest, DatePickerEditEnforcesRequiredFields) {
  Fill();
  DS->FieldByName("Born")->SetRequired(true);
  auto* D = Add<TKxDBDatePickerEdit>(10, 10, 160, 22);
  D->SetShowCheckbox(true);
  D->SetEnforceRequired(true);
  D->SetDataField("Born");
  EXPECT_FALSE(D->GetShowCheckBox());
  EXPECT_FALSE(D->GetAllowNoDate());
  D->SetShowCheckbox(true);
  EXPECT_FALSE(D->GetShowCheckBox());
  // An optional field keeps the box as set.
  DS->FieldByName("Born")->SetRequired(false);
  D->SetShowCheckbox(true);
  EXPECT_TRUE(D->GetShowCheckBox());
  EXPECT_TRUE(D->GetAllowNoDate());
}

TEST_F(DBDatePickersTest, DateTimePickerWritesItsPartOnEveryChange) {
  Fill();
  struct Case {
    TDateTimeKind Kind;
    bool Trim;
    TDateTime Shown;
    TDateTime Stored;  // after Up on the first field (year or hour)
  };
  const Case Cases[] = {
      {dtkDate, true, EncodeDate(1980, 5, 17), EncodeDateTime(1981, 5, 17, 14, 30, 0, 0)},
      {dtkTime, true, EncodeTime(14, 30, 0, 0), EncodeDateTime(1980, 5, 17, 15, 30, 0, 0)},
      {dtkDate, false, AnnBorn, EncodeDateTime(1981, 5, 17, 14, 30, 0, 0)},
      {dtkTime, false, AnnBorn, EncodeDateTime(1980, 5, 17, 15, 30, 0, 0)},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(Integer(C.Kind) * 10 + C.Trim);
    auto* P = Add<TKxDBDateTimePicker>(10, 10, 180, 22);
    P->SetKind(C.Kind);
    P->SetTrimValue(C.Trim);
    P->SetDataField("Born");
    EXPECT_DOUBLE_EQ(P->GetDateTime(), C.Shown);
    Focus(P);
    Press(VK_UP);
    EXPECT_EQ(DS->State(), dsEdit);
    EXPECT_NEAR(Born(), C.Stored, 1e-7);  // before leaving
    Leave();
    DS->Cancel();
    delete P;
  }
}

TEST_F(DBDatePickersTest, DateTimePickerDeleteStoresNull) {
  Fill();
  auto* P = Add<TKxDBDateTimePicker>(10, 10, 180, 22, "Born");
  Focus(P);
  Press(VK_DELETE);
  EXPECT_TRUE(IsNull("Born"));
  EXPECT_TRUE(P->IsNull());
  Leave();
  DS->Post();
  EXPECT_TRUE(IsNull("Born"));
}

TEST_F(DBDatePickersTest, DateTimePickerOnReadOnlyRecord) {
  Fill();
  auto* P = Add<TKxDBDateTimePicker>(10, 10, 180, 22, "Born");
  DS->Locked = true;
  Form->Show();
  TRect B = P->ButtonRect();
  Click(P, (B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2);
  EXPECT_FALSE(P->GetDroppedDown());
  EXPECT_TRUE(P->Focused());
  Press(VK_UP);
  Press(VK_DELETE);
  EXPECT_DOUBLE_EQ(P->GetDateTime(), EncodeDate(1980, 5, 17));
  EXPECT_EQ(DS->State(), dsBrowse);
}

TEST_F(DBDatePickersTest, DateTimePickerReportsAFailedUpdateOnExit) {
  Fill();
  auto* P = Add<TKxDBDateTimePicker>(10, 10, 180, 22, "Born");
  bool Fail = false;
  DS->FieldByName("Born")->SetOnValidate(TFieldNotifyEvent([&](TField*) {
    if (Fail) throw EDatabaseError("date refused");
  }));
  Focus(P);
  Fail = true;
  Press(VK_UP);
  ASSERT_EQ(Errors.size(), 1u);  // the keystroke's write
  EXPECT_DOUBLE_EQ(Born(), AnnBorn);
  Leave();  // tried again, refused again, reported, the focus stays
  ASSERT_EQ(Errors.size(), 2u);
  EXPECT_EQ(Errors[1], "date refused");
  EXPECT_TRUE(P->Focused());
  Fail = false;
  Leave();
  EXPECT_EQ(Errors.size(), 2u);
  EXPECT_NEAR(Born(), EncodeDateTime(1981, 5, 17, 14, 30, 0, 0), 1e-7);
}

}  // namespace
