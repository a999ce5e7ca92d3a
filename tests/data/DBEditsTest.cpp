// The data-aware masked, button, date and calculator edits: reading the
// field, asking for edit mode, Escape, writing on exit, masks and lengths,
// date ranges and the time of day, and the calculator's empty/null rules.
#include "DBControlsTestSupport.h"
#include "DateUtils.h"
#include "KxDBControls.h"
#include "KxDBControlsConst.h"
#include "KxSysUtils.h"

using namespace dbctl;

namespace {

// Each test starts with a closed dataset; Fill() opens it and leaves Ann current in browse state.
// Leave() moves the focus to Other, which is what makes an edit write its text to the field.
class DBEditsTest : public DBControlsFixture {};

TEST_F(DBEditsTest, MaskEditTypesIntoTheFieldAndEscapeRestoresIt) {
  Fill();
  auto* E = Add<TKxDBMaskEdit>(10, 10, 120, 22, "Name");
  EXPECT_EQ(E->GetText(), "Ann");
  EXPECT_EQ(E->GetMaxLength(), 12);  // from the field's size
  Focus(E);
  EXPECT_EQ(DS->State(), dsBrowse);  // focus alone starts nothing
  E->SelectAll();
  Type("Anna");
  EXPECT_EQ(DS->State(), dsEdit);
  EXPECT_EQ(E->GetText(), "Anna");
  // Escape drops the typed text, shows the field's value again and selects all of it: three
  // characters for Ann.
  Press(VK_ESCAPE);
  EXPECT_EQ(E->GetText(), "Ann");
  EXPECT_EQ(E->GetSelLength(), 3);
  E->SelectAll();
  Type("Ada");
  Leave();
  EXPECT_EQ(Value("Name"), "Ada");
  EXPECT_EQ(DS->State(), dsEdit);  // the record is written, not posted
  DS->Post();
  // The edit follows the dataset when it scrolls.
  DS->Next();
  EXPECT_EQ(E->GetText(), "Bob");
}

TEST_F(DBEditsTest, MaskEditKeysThatAskForEditMode) {
  Fill();
  auto* E = Add<TKxDBMaskEdit>(10, 10, 120, 22, "Name");
  Focus(E);
  // Moving keys start nothing; Delete does.
  Press(VK_END);
  EXPECT_EQ(DS->State(), dsBrowse);
  // Home puts the caret before the A, so Delete turns Ann into nn.
  Press(VK_HOME);
  Press(VK_DELETE);
  EXPECT_EQ(DS->State(), dsEdit);
  EXPECT_EQ(E->GetText(), "nn");
  // Cancelling brings Ann back into the edit and returns the dataset to browse state, the start
  // the read-only check needs.
  DS->Cancel();
  // A read-only dataset refuses: the text stays and nothing raises.
  DS->Locked = true;
  Type("x");
  EXPECT_EQ(E->GetText(), "Ann");
  EXPECT_EQ(DS->State(), dsBrowse);
}

TEST_F(DBEditsTest, MaskEditWithoutSourceShowsNothingAndTypingIsHarmless) {
  // Built by hand because Add() would link it to Source. With no link there is no record to put
  // into edit mode, so typed characters are refused.
  auto* E = new TKxDBMaskEdit(Form);
  E->SetParent(Form);
  E->SetDataField("Name");
  EXPECT_EQ(E->GetText(), "");
  Focus(E);
  Type("abc");
  EXPECT_EQ(E->GetText(), "");
  EXPECT_TRUE(Errors.empty());
}

TEST_F(DBEditsTest, MaskEditTakesTheFieldMaskUnlessOneWasDesigned) {
  Fill();
  // The field gets its mask before an edit is linked to it, so the mask is there to be copied.
  DS->FieldByName("Phone")->SetEditMask("000-0000;1;_");
  auto* FromField = Add<TKxDBMaskEdit>(10, 10, 120, 22, "Phone");
  EXPECT_TRUE(FromField->IsMasked());
  EXPECT_EQ(FromField->GetEditMask(), "");  // a copied mask is never streamed
  // Add() sets the field before it returns, which would be too late here: the designed mask has to
  // be in place before the link is made.
  auto* Designed = new TKxDBMaskEdit(Form);
  Designed->SetParent(Form);
  Designed->SetEditMask("AAA-AAAA;1;_");
  Designed->SetDataSource(Source);
  Designed->SetDataField("Phone");
  EXPECT_EQ(Designed->GetEditMask(), "AAA-AAAA;1;_");
  // Typing a digit into the field mask goes in place.
  Focus(FromField);
  // With the caret at 0 the 9 replaces the first 5, so 555-1234 becomes 955-1234 and its length
  // stays the same.
  FromField->SetSelStart(0);
  Type("9");
  EXPECT_EQ(FromField->GetText(), "955-1234");
}

TEST_F(DBEditsTest, MaskEditCopiedMaxLengthIsDroppedForTheNextField) {
  Fill();
  auto* E = Add<TKxDBMaskEdit>(10, 10, 120, 22, "Name");
  EXPECT_EQ(E->GetMaxLength(), 12);
  E->SetDataField("Phone");
  // The 12 came from Name and was not a designed length, so the size of Phone, 20, takes its
  // place.
  EXPECT_EQ(E->GetMaxLength(), 20);
  E->SetMaxLength(5);  // a designed length stays
  E->SetDataField("Name");
  EXPECT_EQ(E->GetMaxLength(), 5);
}

// OnAcceptNewValue runs when the edit is left, before the field is written. It can refuse the
// text, replace it through New, or ask for the record to be posted.
TEST_F(DBEditsTest, MaskEditAcceptNewValueRefusesRewritesAndPosts) {
  Fill();
  auto* E = Add<TKxDBMaskEdit>(10, 10, 120, 22, "Name");
  Integer Exits = 0;
  E->OnExit = TNotifyEvent([&](TObject*) { ++Exits; });
  struct Case {
    const char* Typed;
    bool Accept;
    bool Post;
    const char* Rewrite;
    const char* Stored;
    TDataSetState After;
    Integer ExitsAfter;
  };
  // The order of the cases matters: each goes on from the record the last one left, and ExitsAfter
  // is a running total. The third starts with Zoe stored and the dataset still in dsEdit.
  const Case Cases[] = {
      {"Zed", false, false, nullptr, "Ann", dsEdit, 0},   // refused: old text, no update, no OnExit
      {"Zed", true, false, "Zoe", "Zoe", dsEdit, 1},      // a rewritten value is the one stored
      {"Max", true, true, nullptr, "Max", dsBrowse, 2},   // Post posts an edited record
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Typed);
    // The handler is set anew for each case since it refers to the loop's C. Old is Ann, Ann and
    // then Zoe, so it is not empty in these cases.
    E->OnAcceptNewValue = TKxDBAcceptValueEvent([&](TObject*, const String& Old, String& New, bool& Accept, bool& Post) {
      EXPECT_EQ(New, C.Typed);
      EXPECT_FALSE(Old.empty());
      Accept = C.Accept;
      Post = C.Post;
      if (C.Rewrite) New = C.Rewrite;
    });
    Focus(E);
    E->SelectAll();
    Type(C.Typed);
    Leave();
    EXPECT_EQ(Value("Name"), C.Stored);
    EXPECT_EQ(E->GetText(), C.Stored);
    EXPECT_EQ(DS->State(), C.After);
    EXPECT_EQ(Exits, C.ExitsAfter);
  }
}

// Post applies to a record being edited. A newly appended one gets the value but stays in
// dsInsert, so its other fields can still be filled in.
TEST_F(DBEditsTest, MaskEditPostFlagLeavesAnInsertedRecordAlone) {
  Fill();
  auto* E = Add<TKxDBMaskEdit>(10, 10, 120, 22, "Name");
  // Accept is left as it arrives; that Dee gets stored shows it arrives as true.
  E->OnAcceptNewValue = TKxDBAcceptValueEvent([](TObject*, const String&, String&, bool&, bool& Post) { Post = true; });
  DS->Append();
  Focus(E);
  Type("Dee");
  Leave();
  EXPECT_EQ(DS->State(), dsInsert);
  EXPECT_EQ(Value("Name"), "Dee");
}

TEST_F(DBEditsTest, FailedRecordUpdateKeepsTheFocusAndReports) {
  Fill();
  auto* E = Add<TKxDBMaskEdit>(10, 10, 120, 22, "Name");
  // The exception is raised inside the write to the field, so the old value Ann survives. It
  // reaches Errors through Application->OnException, which SetUp() installed.
  DS->FieldByName("Name")->SetOnValidate(TFieldNotifyEvent([](TField* F) {
    if (F->AsString() == "Bad") throw EDatabaseError("no bad names");
  }));
  Focus(E);
  E->SelectAll();
  Type("Bad");
  Leave();
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0], "no bad names");
  // The failed write brings the focus back from Other with the text selected, ready to be typed
  // over.
  EXPECT_TRUE(E->Focused());
  EXPECT_EQ(E->GetSelLength(), 3);
  EXPECT_EQ(Value("Name"), "Ann");
}

TEST_F(DBEditsTest, ComboEditReadsWritesAndResets) {
  Fill();
  auto* E = Add<TKxDBComboEdit>(10, 10, 140, 22, "Name");
  Integer Clicks = 0;
  E->OnButtonClick = TNotifyEvent([&](TObject*) { ++Clicks; });
  EXPECT_EQ(E->GetText(), "Ann");
  Focus(E);
  Press(VK_DOWN, false, false, true);  // Alt+Down clicks the button
  EXPECT_EQ(Clicks, 1);
  E->SelectAll();
  Type("Eve");
  EXPECT_EQ(DS->State(), dsEdit);
  Press(VK_ESCAPE);
  EXPECT_EQ(E->GetText(), "Ann");
  E->SelectAll();
  Type("Eve");
  Leave();
  EXPECT_EQ(Value("Name"), "Eve");
}

TEST_F(DBEditsTest, DateEditSeparatorDoesNotStartEditingButADigitDoes) {
  Fill();
  auto* E = Add<TKxDBDateEdit>(10, 10, 140, 22, "Born");
  EXPECT_EQ(E->GetText(), "1980-05-17");
  Focus(E);
  E->SetSelStart(0);
  // The separator changes no date, so it does not ask for edit mode; the digit typed further down
  // does.
  Type("-");
  EXPECT_EQ(DS->State(), dsBrowse);
  Type("x");  // neither digit nor separator: refused
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(E->GetText(), "1980-05-17");
  E->SetSelStart(0);
  Type("1");
  EXPECT_EQ(DS->State(), dsEdit);
}

TEST_F(DBEditsTest, DateEditKeepsTheTimeOfDayAndWritesNothingForTheSameDay) {
  Fill();
  auto* E = Add<TKxDBDateEdit>(10, 10, 140, 22, "Born");
  TField* F = DS->FieldByName("Born");
  Focus(E);
  E->SelectAll();
  // Eight digits are enough, as the edit supplies the separators: 19810102 reads as 1981-01-02.
  Type("19810102");
  Leave();
  // Only the day part is replaced. The 14:30 comes from AnnBorn, which Fill() stored.
  EXPECT_EQ(F->AsDateTime(), EncodeDateTime(1981, 1, 2, 14, 30, 0, 0));
  DS->Post();
  // The same day typed again leaves the time alone.
  Focus(E);
  E->SelectAll();
  Type("19810102");
  Leave();
  EXPECT_EQ(F->AsDateTime(), EncodeDateTime(1981, 1, 2, 14, 30, 0, 0));
  // A blank date clears the field; a null field shows blank.
  Focus(E);
  E->SelectAll();
  Press(VK_DELETE);
  Leave();
  EXPECT_TRUE(F->IsNull());
  DS->Post();
  DS->Next();
  EXPECT_EQ(E->GetDate(), NullDate);
}

TEST_F(DBEditsTest, DateEditRangeChecks) {
  Fill();
  auto* E = Add<TKxDBDateEdit>(10, 10, 140, 22, "Born");
  // With this on, a date outside the range would be moved to the limit and no error raised.
  E->SetDateAutoBetween(false);
  // The limit is set while browsing, so the field's 1980 date is not refused although it lies
  // below 1990.
  E->SetMinDate(EncodeDate(1990, 1, 1));
  // The range is checked only while the record is being edited.
  DS->Edit();
  // Caught by hand rather than with EXPECT_THROW so that the message can be compared: it names the
  // refused date first, then the limit.
  try {
    E->SetDate(EncodeDate(1985, 1, 1));
    FAIL() << "no range error";
  } catch (const EQuillException& X) {
    EXPECT_EQ(X.Message(), Format(RsEDateOutOfMin, {"1985-01-01", "1990-01-01"}));
  }
  EXPECT_EQ(E->GetText(), "1980-05-17");  // the field's value came back
  EXPECT_NO_THROW(E->SetDate(EncodeDate(2050, 1, 1)));  // no upper limit
  E->SetMaxDate(EncodeDate(2000, 1, 1));
  // 2050 passed a moment ago without an upper limit; now 2001 is beyond 2000 and raises.
  EXPECT_THROW(E->SetDate(EncodeDate(2001, 1, 1)), EQuillException);
  // An empty date is exempt from both limits, otherwise a field could not be cleared while a range
  // is set.
  EXPECT_NO_THROW(E->SetDate(NullDate));
  // Browsing: nothing is checked.
  DS->Cancel();
  EXPECT_NO_THROW(E->SetDate(EncodeDate(1970, 1, 1)));
  // DateAutoBetween keeps the date within the range instead.
  DS->Edit();
  E->SetDateAutoBetween(true);
  EXPECT_NO_THROW(E->SetDate(EncodeDate(1970, 1, 1)));
  // 1970 lies below the minimum, so it becomes the minimum itself, 1990-01-01.
  EXPECT_EQ(E->GetDate(), EncodeDate(1990, 1, 1));
}

TEST_F(DBEditsTest, DateEditCalendarPopupWritesThePickedDay) {
  Fill();
  auto* E = Add<TKxDBDateEdit>(10, 10, 140, 22, "Born");
  Focus(E);
  Press(VK_DOWN, false, false, true);
  ASSERT_TRUE(E->GetPopupVisible());
  EXPECT_EQ(DS->State(), dsEdit);  // opening asked for edit mode
  Press(VK_RIGHT);                  // the next day in the calendar
  Press(VK_RETURN);
  EXPECT_FALSE(E->GetPopupVisible());
  // Right moves from the 17th to the 18th and Enter writes it at once, without leaving the edit.
  // The time of day stays here too.
  EXPECT_EQ(DS->FieldByName("Born")->AsDateTime(), EncodeDateTime(1980, 5, 18, 14, 30, 0, 0));
  EXPECT_EQ(E->GetText(), "1980-05-18");
  // On a read-only dataset the calendar does not open.
  DS->Cancel();
  // Opening depends on getting edit mode, which a locked dataset denies.
  DS->Locked = true;
  Press(VK_DOWN, false, false, true);
  EXPECT_FALSE(E->GetPopupVisible());
}

TEST_F(DBEditsTest, DateEditDefaultTodayFillsAnEmptyFieldWhenEditingStarts) {
  Fill();
  DS->Next();  // Bob: no date
  auto* E = Add<TKxDBDateEdit>(10, 10, 140, 22, "Born");
  E->SetDefaultToday(true);
  EXPECT_EQ(E->GetDate(), NullDate);
  // Editing is started on the dataset, not by a key in the control; the edit hears of it through
  // its link and fills in today.
  DS->Edit();
  EXPECT_FALSE(IsNull("Born"));
  // Just the day is compared, so the test does not depend on the time of day stored with it.
  EXPECT_EQ(DateOf(DS->FieldByName("Born")->AsDateTime()), vcl::Date());
  EXPECT_EQ(E->GetDate(), vcl::Date());
  // A field with a date keeps it.
  DS->Cancel();
  DS->First();
  DS->Edit();
  EXPECT_EQ(DS->FieldByName("Born")->AsDateTime(), EncodeDateTime(1980, 5, 17, 14, 30, 0, 0));
}

TEST_F(DBEditsTest, CalcEditEmptyTextStoresNullOrTheValue) {
  Fill();
  auto* E = Add<TKxDBCalcEdit>(10, 10, 140, 22, "Salary");
  EXPECT_EQ(E->GetValue(), 1200.5);
  EXPECT_TRUE(E->GetEmptyIsNull());  // follows ZeroEmpty
  Focus(E);
  E->SelectAll();
  Press(VK_DELETE);
  Leave();
  EXPECT_TRUE(IsNull("Salary"));
  // Brings 1200.5 back, so that the second run also begins with a number to delete.
  DS->Cancel();
  // From here the setting is explicit and no longer follows ZeroEmpty: an emptied text is stored
  // as 0.0 instead of null.
  E->SetEmptyIsNull(false);
  Focus(E);
  E->SelectAll();
  Press(VK_DELETE);
  Leave();
  ASSERT_FALSE(IsNull("Salary"));
  EXPECT_EQ(DS->FieldByName("Salary")->AsFloat(), 0.0);
}

TEST_F(DBEditsTest, CalcEditTypesNumbersAndRefusesLetters) {
  Fill();
  auto* E = Add<TKxDBCalcEdit>(10, 10, 140, 22, "Salary");
  Focus(E);
  E->SelectAll();
  // The letter is dropped and the keys after it still count, which leaves 12.25.
  Type("12a.25");
  EXPECT_EQ(E->GetText(), "12.25");
  Leave();
  EXPECT_EQ(DS->FieldByName("Salary")->AsFloat(), 12.25);
  DS->Post();
  // Null and zero both show empty with ZeroEmpty.
  DS->Next();
  // Bob's salary is null; the next record, Cy, holds 0.0.
  EXPECT_EQ(E->GetText(), "");
  DS->Next();
  EXPECT_EQ(E->GetText(), "");
}

TEST_F(DBEditsTest, CalcEditIntegerFieldTakesItsParameters) {
  Fill();
  auto* E = Add<TKxDBCalcEdit>(10, 10, 140, 22, "ID");
  // An integer field has no fraction, so linking to ID sets no decimals and a whole-number format
  // without further setup.
  EXPECT_EQ(E->GetDecimalPlaces(), 0);
  EXPECT_EQ(E->GetDisplayFormat(), ",#");
  EXPECT_EQ(E->GetAlignment(), taRightJustify);
  Focus(E);
  E->SelectAll();
  Type("42");
  Leave();
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 42);
}

TEST_F(DBEditsTest, CalcEditPopupStoresTheCalculatorsValue) {
  Fill();
  auto* E = Add<TKxDBCalcEdit>(10, 10, 140, 22, "Salary");
  Focus(E);
  Press(VK_DOWN, false, false, true);
  ASSERT_TRUE(E->GetPopupVisible());
  // These keys go to the calculator, which works out 6. Enter then closes it and writes the
  // result, with the focus still in the edit.
  Type("2*3=");
  Press(VK_RETURN);
  EXPECT_FALSE(E->GetPopupVisible());
  EXPECT_EQ(DS->FieldByName("Salary")->AsFloat(), 6.0);
}

TEST_F(DBEditsTest, EditsAnswerTheirLinkAndLetGoOfAFreedSource) {
  Fill();
  TWinControl* Edits[] = {Add<TKxDBMaskEdit>(10, 10, 100, 22, "Name"), Add<TKxDBComboEdit>(10, 40, 100, 22, "Name"),
                          Add<TKxDBDateEdit>(10, 70, 100, 22, "Born"), Add<TKxDBCalcEdit>(10, 100, 100, 22, "Salary")};
  for (TWinControl* C : Edits) {
    // The control answers with the pointer to its link as a plain message result, hence the cast.
    auto* Link = reinterpret_cast<TFieldDataLink*>(C->Perform(CM_GETDATALINK, 0, 0));
    ASSERT_NE(Link, nullptr);
    EXPECT_EQ(Link->DataSource(), Source);
  }
  // The source is freed while the edits are alive. Each link must drop its pointer, or the query
  // below would return a dangling one.
  delete Source;
  // The fixture's own pointer would dangle as well.
  Source = nullptr;
  for (TWinControl* C : Edits)
    EXPECT_EQ(reinterpret_cast<TFieldDataLink*>(C->Perform(CM_GETDATALINK, 0, 0))->DataSource(), nullptr);
}

}  // namespace

namespace {

// Gives the component as form-file text, so that a test can look for a property by name. It writes
// the binary form, rewinds and converts that.
String Streamed(TComponent* C) {
  TMemoryStream Bin, Text;
  Bin.WriteComponent(C);
  Bin.SetPosition(0);
  ObjectBinaryToText(&Bin, &Text);
  // The length is passed because the stream's memory carries no terminating zero.
  return String(static_cast<const char*>(Text.Memory()), size_t(Text.Size()));
}

TEST_F(DBEditsTest, StreamingKeepsDesignedSettingsOnly) {
  Fill();
  DS->FieldByName("Phone")->SetEditMask("000-0000;1;_");
  auto* M = Add<TKxDBMaskEdit>(10, 10, 120, 22, "Phone");
  // The mask in use was copied from the field. Writing it out would turn it into a designed one
  // that no longer follows the field.
  EXPECT_EQ(Streamed(M).find("EditMask"), String::npos) << Streamed(M);
  // EmptyIsNull follows ZeroEmpty unless set; a set value survives reading
  // ZeroEmpty (in either order).
  auto* C = Add<TKxDBCalcEdit>(10, 40, 120, 22, "Salary");
  C->SetZeroEmpty(false);
  EXPECT_FALSE(C->GetEmptyIsNull());
  // EmptyIsNull is false here only because ZeroEmpty is, so there is nothing of its own to write.
  EXPECT_EQ(Streamed(C).find("EmptyIsNull"), String::npos);
  // Now the two settings differ. A copy that lost EmptyIsNull, or let ZeroEmpty overrule it while
  // reading, would end up with false.
  C->SetEmptyIsNull(true);
  String Dfm = Streamed(C);
  ASSERT_NE(Dfm.find("EmptyIsNull = True"), String::npos) << Dfm;
  ASSERT_NE(Dfm.find("ZeroEmpty = False"), String::npos) << Dfm;
  TMemoryStream Bin;
  Bin.WriteComponent(C);
  Bin.SetPosition(0);
  auto Copy = std::make_unique<TKxDBCalcEdit>(nullptr);
  Bin.ReadComponent(Copy.get());
  EXPECT_FALSE(Copy->GetZeroEmpty());
  EXPECT_TRUE(Copy->GetEmptyIsNull());
  // After loading, EmptyIsNull follows ZeroEmpty again.
  Copy->SetZeroEmpty(true);
  EXPECT_TRUE(Copy->GetEmptyIsNull());
}

}  // namespace
