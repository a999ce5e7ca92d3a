// The data-aware rich edit, spin edit and progress bar, driven by simulated
// input against a memory table.
#include "Classes.Streaming.h"
#include "FieldCtrlsTestSupport.h"
#include "KxDBProgressBar.h"
#include "KxDBRichEdit.h"
#include "KxDBSpinEdit.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace kx;
using namespace fieldtest;

namespace {

// Binds a rich edit to a field of the memory table and follows text and formatting from the record
// to the control and back. Rich sets AutoDisplay before the source and field, so that the first
// record shown already obeys it.
class DBRichEditTest : public FieldFixture {
 protected:
  TKxDBRichEdit* Rich(const char* Field, bool AutoDisplay = true) {
    auto* R = Add<TKxDBRichEdit>(10, 10, 300, 120);
    R->SetAutoDisplay(AutoDisplay);
    R->SetDataSource(Source);
    R->SetDataField(Field);
    return R;
  }
};

TEST_F(DBRichEditTest, MemoWithoutAutoDisplayShowsItsLabelUntilEnterOrDoubleClickLoadsIt) {
  auto* R = Rich("Notes", false);
  auto* Other = Add<TEdit>(10, 200);
  EXPECT_EQ(R->GetText(), "(Notes)");
  EXPECT_FALSE(R->MemoLoaded());
  Focus(R);
  SimulateText("x");  // swallowed: nothing is loaded to edit
  Pump();
  EXPECT_EQ(Table->State(), dsBrowse);
  // Enter loads the memo without starting edit mode, so merely looking at a record doesn't modify
  // it.
  SimulateKeyPress(VK_RETURN);
  Pump();
  EXPECT_TRUE(R->MemoLoaded());
  EXPECT_EQ(R->GetText(), "Note of Adams");
  EXPECT_EQ(Table->State(), dsBrowse);

  // The next record shows its label again; a double click loads it.
  Other->SetFocus();
  Table->Next();
  EXPECT_EQ(R->GetText(), "(Notes)");
  SimulateDblClick(At(R, 40, 20));
  Pump();
  EXPECT_EQ(R->GetText(), "Note of Baker");
  // The field still holds its text: the label shown in its place was never written to it.
  EXPECT_EQ(Fld("Notes")->GetAsString(), "Note of Baker");
}

TEST_F(DBRichEditTest, TypingEntersEditModeKeepsTheFirstCharacterAndLeavingStoresRichText) {
  auto* R = Rich("Notes");
  auto* Other = Add<TEdit>(10, 200);
  std::vector<String> Changes;
  // Records the text at each notification. Only the last entry is compared, so the number of
  // notifications is left open.
  R->OnChange = TNotifyEvent([&](TObject*) { Changes.push_back(R->GetText()); });
  Focus(R);
  R->SetSelStart(R->GetTextLen());
  // Typed into a browsed record, this character must both start edit mode and survive the switch.
  SimulateText("!");
  Pump();
  EXPECT_EQ(Table->State(), dsEdit);
  EXPECT_EQ(R->GetText(), "Note of Adams!");
  ASSERT_FALSE(Changes.empty());
  EXPECT_EQ(Changes.back(), "Note of Adams!");
  R->UpdateMemo();  // written while the control still has the focus
  EXPECT_NE(Fld("Notes")->GetAsString().find("Note of Adams!"), String::npos);
  Other->SetFocus();
  Pump();
  Table->Post();
  String Stored = Fld("Notes")->GetAsString();
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // that the text begins with the RTF header.
  EXPECT_EQ(Stored.rfind("{\\rtf", 0), 0u) << Stored;
  EXPECT_NE(Stored.find("Note of Adams!"), String::npos);
  // The stored text reads back as the same content.
  Table->Next();
  Table->Prior();
  EXPECT_EQ(R->GetText(), "Note of Adams!");
}

TEST_F(DBRichEditTest, BoldSelectionModifiesTheRecordAndIsStored) {
  auto* R = Rich("Notes");
  Focus(R);
  R->SetSelStart(0);
  R->SetSelLength(4);
  // No key is pressed here: setting the attribute must start edit mode by itself.
  R->SelAttributes()->SetStyle(TFontStyles{fsBold});
  EXPECT_EQ(Table->State(), dsEdit);
  // The control still has the focus, so posting has to collect the formatting without an exit.
  Table->Post();
  String Stored = Fld("Notes")->GetAsString();
  EXPECT_NE(Stored.find("\\b"), String::npos) << Stored;
  // Moving away and back makes the control load the record again, so the bold read below comes
  // from the stored text.
  Table->Next();
  Table->Prior();
  R->SetSelStart(0);
  R->SetSelLength(4);
  EXPECT_TRUE(R->SelAttributes()->GetStyle().Contains(fsBold));
}

TEST_F(DBRichEditTest, FormattingThatCannotBeStoredIsRefused) {
  auto* R = Rich("Notes");
  R->SetReadOnly(true);
  R->SetSelStart(0);
  R->SetSelLength(4);
  R->SelAttributes()->SetStyle(TFontStyles{fsBold});
  EXPECT_EQ(Table->State(), dsBrowse);
  // The refused style must not show on screen either, or the control would differ from the record.
  EXPECT_FALSE(R->SelAttributes()->GetStyle().Contains(fsBold));
}

TEST_F(DBRichEditTest, EscapeThrowsTheChangeAway) {
  auto* R = Rich("Notes");
  Focus(R);
  R->SetSelStart(0);
  SimulateText("Old ");
  Pump();
  EXPECT_EQ(R->GetText(), "Old Note of Adams");
  SimulateKeyPress(VK_ESCAPE);
  Pump();
  EXPECT_EQ(R->GetText(), "Note of Adams");
  Table->Post();
  // An exact match also shows that the text wasn't rewritten as RTF, which would begin with a
  // header.
  EXPECT_EQ(Fld("Notes")->GetAsString(), "Note of Adams");
}

TEST_F(DBRichEditTest, PlainFieldShowsItsTextAndTakesWhatIsTyped) {
  auto* R = Rich("Name");
  auto* Other = Add<TEdit>(10, 200);
  // The test never asks for plain text; binding to Name is enough to turn it on.
  EXPECT_TRUE(R->GetPlainText());
  EXPECT_EQ(R->GetText(), "Adams");
  Focus(R);
  R->SelectAll();
  SimulateText("Abbot");
  Pump();
  Other->SetFocus();
  Pump();
  Table->Post();
  EXPECT_EQ(Fld("Name")->GetAsString(), "Abbot");
}

TEST_F(DBRichEditTest, AFailedLoadNeverCountsAsLoadedAndNeverReplacesTheBlob) {
  // Two groups are opened and neither is closed, so the text looks like RTF but can't be read to
  // its end.
  const String Bad = "{\\rtf1\\ansi {\\b broken";
  Table->Edit();
  Fld("Notes")->SetAsString(Bad);
  Table->Post();
  // Automatic display is off so that binding doesn't try to load, and the error comes from the
  // explicit LoadMemo below.
  auto* R = Rich("Notes", false);
  EXPECT_THROW(R->LoadMemo(), Exception);
  EXPECT_FALSE(R->MemoLoaded());
  // The qualified call reads the flag of the underlying edit, which must block typing over a memo
  // that failed to load.
  EXPECT_TRUE(R->TCustomEdit::GetReadOnly());
  // Another change of the record, posted, leaves the blob as it was.
  Table->Edit();
  Fld("Qty")->SetAsInteger(9);
  Table->Post();
  EXPECT_EQ(Fld("Notes")->GetAsString(), Bad);
}

// ---------------------------------------------------------------------------

class DBSpinEditTest : public FieldFixture {
 protected:
  TKxDBSpinEdit* Spin() {
    auto* S = Bound<TKxDBSpinEdit>("Qty", 10, 10, 100, 22);
    return S;
  }
};

// Bell has a null quantity. From the empty text the first step up gives 0, not 1, while the first
// step down gives -1. Cancel makes the value null again between the two.
TEST_F(DBSpinEditTest, NullFieldShowsEmptyAndTheButtonsStartFromZero) {
  auto* S = Spin();
  EXPECT_EQ(S->GetText(), "5");
  GoTo("Bell");
  EXPECT_EQ(S->GetText(), "");
  EXPECT_TRUE(S->IsNull());
  Focus(S);
  TRect U = S->UpButtonRect();
  SimulateClick(At(S, U.Left + 3, U.Top + 2));
  Pump();
  EXPECT_EQ(S->GetText(), "0");
  EXPECT_EQ(Table->State(), dsEdit);
  Table->Cancel();
  EXPECT_EQ(S->GetText(), "");
  S->DownClick(S);
  EXPECT_EQ(S->GetText(), "-1");
  S->UpClick(S);
  EXPECT_EQ(S->GetText(), "0");
  Table->Post();
  EXPECT_EQ(Fld("Qty")->GetAsInteger(), 0);
  // A null field also reads as 0 through AsInteger, so the line above can't tell the two apart.
  EXPECT_FALSE(Fld("Qty")->IsNull());
}

TEST_F(DBSpinEditTest, TypingStoresTheNumberAndAnEmptyTextStoresNull) {
  auto* S = Spin();
  auto* Other = Add<TEdit>(10, 200);
  GoTo("Bell");
  Focus(S);
  SimulateText("7");  // into a null value
  Pump();
  EXPECT_EQ(S->GetText(), "7");
  Other->SetFocus();
  Pump();
  Table->Post();
  EXPECT_EQ(Fld("Qty")->GetAsInteger(), 7);

  GoTo("Adams");
  Focus(S);
  // Emptying the text of a record that held 5 must store null, not 0.
  S->SelectAll();
  SimulateKeyPress(VK_DELETE);
  Pump();
  EXPECT_EQ(S->GetText(), "");
  Other->SetFocus();
  Pump();
  Table->Post();
  EXPECT_TRUE(Fld("Qty")->IsNull());
}

// A minus sign has no key code of a digit: typed first into a browsed
// record it must still start edit mode, not be dropped.
TEST_F(DBSpinEditTest, ANumberTypedWithItsSignFirstIsStoredWhole) {
  auto* S = Spin();
  auto* Other = Add<TEdit>(10, 200);
  Focus(S);
  // Adams starts with 5, so the selection makes the sign replace the old number instead of joining
  // it.
  S->SelectAll();
  SimulateText("-3");
  Pump();
  EXPECT_EQ(S->GetText(), "-3");
  Other->SetFocus();
  Pump();
  Table->Post();
  EXPECT_EQ(Fld("Qty")->GetAsInteger(), -3);
}

TEST_F(DBSpinEditTest, EscapeRestoresTheFieldAndReadOnlyKeepsItUnchanged) {
  auto* S = Spin();
  Focus(S);
  S->SelectAll();
  SimulateText("99");
  Pump();
  EXPECT_EQ(Table->State(), dsEdit);
  SimulateKeyPress(VK_ESCAPE);
  Pump();
  EXPECT_EQ(S->GetText(), "5");
  // Ends the edit, so that browse mode further down proves that the read-only control refused both
  // the step and the typing.
  Table->Cancel();
  S->SetReadOnly(true);
  // Calls the step directly, so the refusal can't depend on how the mouse is handled.
  S->UpClick(S);
  SimulateText("1");
  Pump();
  EXPECT_EQ(Table->State(), dsBrowse);
  EXPECT_EQ(S->GetText(), "5");
}

// The old property name is accepted when reading and arrives as ReadOnly; writing the control out
// again uses only the new name.
TEST_F(DBSpinEditTest, OlderFormsReadOnlyFieldIsReadAndNeverWritten) {
  TStringStream Text("object Qty: TKxDBSpinEdit\n  ReadOnlyField = True\n  AllowNull = False\nend\n");
  TMemoryStream Bin;
  ObjectTextToBinary(&Text, &Bin);
  // The conversion leaves the stream at its end, so it must be rewound before the component is
  // read.
  Bin.SetPosition(0);
  auto* S = new TKxDBSpinEdit(F);
  Bin.ReadComponent(S);
  EXPECT_TRUE(S->GetReadOnly());
  EXPECT_FALSE(S->GetAllowNull());
  TMemoryStream Out;
  Out.WriteComponent(S);
  Out.SetPosition(0);
  TStringStream Back;
  ObjectBinaryToText(&Out, &Back);
  EXPECT_EQ(Back.DataString().find("ReadOnlyField"), String::npos) << Back.DataString();
  EXPECT_NE(Back.DataString().find("ReadOnly = True"), String::npos) << Back.DataString();
}

TEST_F(DBSpinEditTest, InactiveSourceDisablesTheControl) {
  auto* S = Spin();
  EXPECT_TRUE(S->GetEnabled());
  Table->Close();
  EXPECT_FALSE(S->GetEnabled());
  EXPECT_EQ(S->GetText(), "");
  // Reopening the table is enough to enable the control again; the test doesn't touch Enabled.
  Table->Open();
  EXPECT_TRUE(S->GetEnabled());
}

TEST_F(DBSpinEditTest, ProgressBarShowsNumericFieldsAndItsMinimumOtherwise) {
  auto* B = Add<TKxDBProgressBar>(10, 40, 200, 14);
  // A minimum other than 0 makes the fallback for a text field distinct from a plain zero.
  B->SetMin(3);
  B->SetDataSource(Source);
  B->SetDataField("Qty");
  EXPECT_EQ(B->GetPosition(), 5);
  Table->Next();
  EXPECT_EQ(B->GetPosition(), 12);
  Table->Edit();
  Fld("Qty")->SetAsInteger(30);
  // The bar follows the field while the record is still being edited, before any post.
  EXPECT_EQ(B->GetPosition(), 30);
  Table->Cancel();
  B->SetDataField("Name");
  EXPECT_EQ(B->GetPosition(), 3);
}

}  // namespace
