// The data-aware rich edit against a dataset, driven by simulated input.
#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "DBTestDataSet.h"
#include "db/DBCtrls.RichEdit.h"

using namespace vcl;
using namespace vcl::testing;
using namespace ctltest;

namespace {

// RTF with "Hello " plain and "world" bold.
const char* const HelloRtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Hello \\b world\\b0}";

// Record 1 holds RTF and record 2 plain text, so stepping between them covers both kinds of
// content. The rich edit starts unbound, so a test can set options such as AutoDisplay or
// PlainText before the first load.
class DBRichEditTest : public ControlsFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    DS = std::make_unique<TTestDataSet>();
    DS->FieldDefs()->Add("ID", ftInteger, 0, true);
    DS->FieldDefs()->Add("Notes", ftMemo);
    DS->FieldDefs()->Add("Name", ftString, 20);
    DS->Open();
    DS->AppendRecord({1, HelloRtf, "one"});
    DS->AppendRecord({2, "plain second", "two"});
    DS->First();
    Source = std::make_unique<TDataSource>(nullptr);
    Source->SetDataSet(DS.get());
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(100, 100, 400, 300);
    E = new TDBRichEdit(F);
    E->SetParent(F);
    E->SetBounds(10, 10, 300, 150);
    Other = new TEdit(F);
    Other->SetParent(F);
    Other->SetBounds(10, 200, 100, 21);
  }
  void TearDown() override {
    // The form goes first and takes its controls with it, so the rich edit is destroyed while its
    // data source and dataset still exist.
    delete F;
    Source.reset();
    DS.reset();
    ControlsFixture::TearDown();
  }
  void Bind(const String& Field) {
    E->SetDataSource(Source.get());
    E->SetDataField(Field);
  }
  void Focus() {
    F->Show();
    E->SetFocus();
    Pump();
  }
  void Leave() {
    // Moving the focus to the other edit makes the rich edit lose it, which is when the tests
    // expect its content to go to the field.
    Other->SetFocus();
    Pump();
  }
  // The stored RTF of the record at Index, loaded into a fresh rich edit.
  std::unique_ptr<TRichEdit> Stored(Integer Index) {
    auto R = std::make_unique<TRichEdit>(nullptr);
    R->SetRTF(DS->StoredValue(Index, "Notes").AsString());
    return R;
  }
  std::unique_ptr<TTestDataSet> DS;
  std::unique_ptr<TDataSource> Source;
  TForm* F = nullptr;
  TDBRichEdit* E = nullptr;
  TEdit* Other = nullptr;
};

}  // namespace

TEST_F(DBRichEditTest, ShowsTheRecordsRichTextAndFollowsTheDataset) {
  Bind("Notes");
  EXPECT_EQ(E->GetText(), "Hello world");
  // "Hello " takes up indexes 0 to 5, so 6 is the "w" of the bold word.
  EXPECT_TRUE(E->CharFormatAt(6).Style.Contains(fsBold));
  EXPECT_FALSE(E->CharFormatAt(0).Style.Contains(fsBold));
  DS->Next();
  EXPECT_EQ(E->GetText(), "plain second");  // not RTF: shown as text
  // The message returns the control's link as an integer result, so it has to be cast back to a
  // pointer.
  EXPECT_EQ(reinterpret_cast<TFieldDataLink*>(E->Perform(CM_GETDATALINK, 0, 0))->Field(), DS->FieldByName("Notes"));
  // Without a field the control is empty and stays read-only.
  E->SetDataField("");
  EXPECT_EQ(E->GetText(), "");
}

TEST_F(DBRichEditTest, TypingEditsTheRecordAndLeavingStoresRtf) {
  Bind("Notes");
  Focus();
  EXPECT_EQ(DS->State(), dsBrowse);
  // "Hello world" has 11 characters, so the caret stands at its end and the new character gets
  // index 11, which is checked for bold in the stored copy.
  E->SetSelStart(11);
  SimulateText("!");  // typed in bold, after "world"
  Pump();
  // The first character survives the switch to edit mode.
  EXPECT_EQ(DS->State(), dsEdit);
  EXPECT_EQ(E->GetText(), "Hello world!");
  Leave();
  DS->Post();
  auto R = Stored(0);
  EXPECT_EQ(R->GetText(), "Hello world!");
  EXPECT_TRUE(R->CharFormatAt(11).Style.Contains(fsBold));
  EXPECT_EQ(R->CharFormatAt(0).Name, "Arial");
}

TEST_F(DBRichEditTest, FormattingAloneModifiesTheRecord) {
  Bind("Notes");
  Focus();
  E->SetSelStart(0);
  E->SetSelLength(5);
  // No text changes here; setting the colour of the selected "Hello" is enough to put the dataset
  // into edit mode.
  E->SelAttributes()->SetColor(clRed);
  EXPECT_EQ(DS->State(), dsEdit);
  Leave();
  DS->Post();
  EXPECT_EQ(Stored(0)->CharFormatAt(0).Color, clRed);
  // Ctrl+I from the keyboard goes the same way.
  E->SetFocus();
  Pump();
  E->SelectAll();
  SimulateKeyPress('I', false, true);
  Pump();
  EXPECT_EQ(DS->State(), dsEdit);
  Leave();
  DS->Post();
  EXPECT_TRUE(Stored(0)->CharFormatAt(3).Style.Contains(fsItalic));
}

TEST_F(DBRichEditTest, EscapeThrowsTheChangeAway) {
  Bind("Notes");
  Focus();
  E->SetSelStart(0);
  SimulateText("abc");
  Pump();
  EXPECT_EQ(E->GetText(), "abcHello world");
  // Escape brings back the stored text, and leaving and posting afterwards must not write the
  // discarded "abc".
  SimulateKeyPress(VK_ESCAPE);
  Pump();
  EXPECT_EQ(E->GetText(), "Hello world");
  Leave();
  DS->Post();
  EXPECT_EQ(Stored(0)->GetText(), "Hello world");
}

TEST_F(DBRichEditTest, WithoutAutoDisplayTheLabelShowsUntilLoaded) {
  // Set before binding, because binding would otherwise load the first record at once.
  E->SetAutoDisplay(false);
  Bind("Notes");
  EXPECT_EQ(E->GetText(), "(Notes)");
  Focus();
  SimulateText("x");  // swallowed: nothing is loaded to edit
  Pump();
  EXPECT_EQ(E->GetText(), "(Notes)");
  EXPECT_EQ(DS->State(), dsBrowse);
  // Return loads the current record only; after Next the label is back, and a double click loads
  // the second one.
  SimulateKeyPress(VK_RETURN);
  Pump();
  EXPECT_EQ(E->GetText(), "Hello world");
  DS->Next();
  EXPECT_EQ(E->GetText(), "(Notes)");
  // The simulated mouse takes screen coordinates, so the point inside the control is converted
  // first.
  TPoint P = E->ClientToScreen(TPoint(20, 10));
  SimulateDblClick(P);
  Pump();
  EXPECT_EQ(E->GetText(), "plain second");
}

TEST_F(DBRichEditTest, ReadOnlyFieldsAndLinksRefuseEdits) {
  Bind("Notes");
  DS->FieldByName("Notes")->SetReadOnly(true);
  Focus();
  E->SetSelStart(0);
  SimulateText("zz");
  SimulateKeyPress(VK_DELETE);
  // Formatting is tried as well as typing and deleting, since it alone can start an edit.
  E->SelectAll();
  E->SelAttributes()->SetStyle(TFontStyles{fsUnderline});
  Pump();
  EXPECT_EQ(E->GetText(), "Hello world");
  EXPECT_FALSE(E->CharFormatAt(0).Style.Contains(fsUnderline));
  EXPECT_EQ(DS->State(), dsBrowse);

  DS->FieldByName("Notes")->SetReadOnly(false);
  // The field is writable again, so the control's own flag is now the only thing refusing the
  // text.
  E->SetReadOnly(true);
  E->SetSelStart(0);
  SimulateText("zz");
  Pump();
  EXPECT_EQ(E->GetText(), "Hello world");
  EXPECT_EQ(DS->State(), dsBrowse);
}

TEST_F(DBRichEditTest, PlainTextAndNonBlobFields) {
  E->SetPlainText(true);
  Bind("Notes");
  // A search limited to position 0 returns 0 only if the text starts with the RTF header, that is,
  // if the markup itself is shown.
  EXPECT_EQ(E->GetText().rfind("{\\rtf1", 0), 0u);  // shown as it is stored
  DS->Next();
  Focus();
  E->SetSelStart(0);
  SimulateText("A ");
  Pump();
  Leave();
  DS->Post();
  // The memo's text is stored with a line break at its end, unlike the string field below, which
  // gets exactly "two!".
  EXPECT_EQ(DS->StoredValue(1, "Notes").AsString(), "A plain second\r\n");

  // A string field is edited as plain text through its Text.
  E->SetDataField("Name");
  EXPECT_TRUE(E->GetPlainText());
  EXPECT_EQ(E->GetText(), "two");
  E->SetFocus();
  Pump();
  // "two" has three characters, so the caret stands behind the last one.
  E->SetSelStart(3);
  SimulateText("!");
  Pump();
  Leave();
  DS->Post();
  EXPECT_EQ(DS->StoredValue(1, "Name").AsString(), "two!");
}
