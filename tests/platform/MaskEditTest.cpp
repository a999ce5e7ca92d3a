// Edit masks: the routines, and masked edits driven by simulated input.
#include "ControlsTestSupport.h"
#include "vcl/Mask.h"

using namespace vcl;
using namespace ctltest;

namespace {

// Each table row formats a raw value through a mask of up to three fields, split by semicolons:
// the mask, whether literals are saved, and the blank character. With save 0 the value carries no
// literals. With save 1 "123456" and "123-456" both give "123-456".
TEST(MaskRoutines, FormatMaskTextAndFields) {
  struct TCase {
    const char* Mask;
    const char* Value;
    const char* Expected;
  };
  // Unfilled places come out as spaces, not as the blank character: "12" in "000-000" gives "12 -
  // ". A leading "!" fills from the right, so "12" in "!000" gives " 12".
  const TCase Cases[] = {
      {"!(999)000-0000;0;_", "5551234567", "(555)123-4567"},
      {"000-000;1;_", "123456", "123-456"},
      {"000-000;1;_", "123-456", "123-456"},
      {"000-000;0;_", "12", "12 -   "},
      {"!000;0;_", "12", " 12"},
      {">LL<ll;0;_", "abCD", "ABcd"},
      {"\\A\\;00;0", "42", "A;42"},
      {"0_0;0;*", "12", "1 2"},
      {"", "as is", "as is"},
  };
  for (const TCase& C : Cases) EXPECT_EQ(FormatMaskText(C.Mask, C.Value), C.Expected) << C.Mask;
  // "/" in a mask stands for the current date separator, so the expected text is built from
  // DateSeparator() and holds under other settings.
  String Date = String("00") + DateSeparator() + "00";
  EXPECT_EQ(FormatMaskText("00/00;1;_", Date), Date);
  // Positions count from 1 and an escaped semicolon is skipped: in 00\;0;1;_ the one at 4 is a
  // literal and the one at 6 ends the mask.
  EXPECT_EQ(MaskGetFldSeparator("00\\;0;1;_"), 6);
  EXPECT_EQ(MaskGetFldSeparator("000"), -1);
  // Without the later fields, literals are saved and the blank is "_".
  EXPECT_TRUE(MaskGetMaskSave("000"));
  EXPECT_FALSE(MaskGetMaskSave("000;0;_"));
  EXPECT_EQ(MaskGetMaskBlank("000;0;*"), '*');
  EXPECT_EQ(MaskGetMaskBlank("000;0"), '_');
  EXPECT_EQ(MaskGetCharType("!L\\0a;1", 1), mcDirective);
  EXPECT_EQ(MaskGetCharType("!L\\0a;1", 2), mcMask);
  // The backslash at 3 turns the "0" at 4 from a digit place into a literal.
  EXPECT_EQ(MaskGetCharType("!L\\0a;1", 4), mcLiteral);
  EXPECT_EQ(MaskGetCharType("!L\\0a;1", 5), mcMaskOpt);
  EXPECT_EQ(MaskGetCharType("!L\\0a;1", 6), mcFieldSeparator);
  EXPECT_EQ(MaskGetCharType("00:00", 3), mcIntlLiteral);
  EXPECT_TRUE(MaskGetCurrentDirectives(">L<l", 4).Contains(mdLowerCase));
  EXPECT_TRUE(MaskGetCurrentDirectives(">L<l", 2).Contains(mdUpperCase));
  // "!" acts on the whole mask, even on places before it, while ">" and "<" act from where they
  // stand.
  EXPECT_TRUE(MaskGetCurrentDirectives("0!0", 1).Contains(mdReverseDir));
}

class MaskEditTest : public ControlsFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(100, 100, 400, 300);
    E = new TMaskEdit(F);
    E->SetParent(F);
    E->SetBounds(10, 10, 150, 21);
    // A second control gives Tab somewhere to move the focus.
    Other = new TEdit(F);
    Other->SetParent(F);
    Other->SetBounds(10, 50, 150, 21);
    Application->OnException = TExceptionEvent([this](TObject*, Exception* X) { Errors.push_back(X->Message()); });
  }
  void TearDown() override {
    delete F;
    ControlsFixture::TearDown();
  }
  // Text set before this call is what Escape later restores.
  void Focus() {
    F->Show();
    E->SetFocus();
    Pump();
  }
  TForm* F = nullptr;
  TMaskEdit* E = nullptr;
  TEdit* Other = nullptr;
  std::vector<String> Errors;
};

TEST_F(MaskEditTest, TypingFillsPlacesAndSkipsLiterals) {
  E->SetEditMask("!(999)000-0000;0;_");
  EXPECT_TRUE(E->IsMasked());
  EXPECT_EQ(E->EditText(), "(___)___-____");
  EXPECT_EQ(E->GetMaxLength(), 13);
  Integer Changes = 0;
  // Attached after the mask is set, so only typing is counted: six characters less the refused "x"
  // make five changes.
  E->OnChange = TNotifyEvent([&](TObject*) { ++Changes; });
  Focus();
  SimulateText("555x12");
  Pump();
  // The letter is refused; the caret went past ")" by itself.
  EXPECT_EQ(E->EditText(), "(555)12_-____");
  EXPECT_EQ(Changes, 5);
  EXPECT_TRUE(E->Modified());
  SimulateText("34567");
  Pump();
  EXPECT_EQ(E->EditText(), "(555)123-4567");
  EXPECT_EQ(E->Text(), "5551234567");
  // The overwrite caret: one place selected.
  SimulateKeyPress(VK_HOME);
  Pump();
  // Home lands on 1 because index 0 is the literal "(".
  EXPECT_EQ(E->SelStart(), 1);
  EXPECT_EQ(E->SelLength(), 1);
  SimulateText("9");
  Pump();
  EXPECT_EQ(E->EditText(), "(955)123-4567");
  // Right over the literal, Left back over it.
  SimulateKeyPress(VK_RIGHT);
  SimulateKeyPress(VK_RIGHT);
  Pump();
  // Typing "9" left the caret at 2; the first Right goes to 3 and the second skips ")" at 4.
  EXPECT_EQ(E->SelStart(), 5);
  SimulateKeyPress(VK_LEFT);
  Pump();
  EXPECT_EQ(E->SelStart(), 3);
}

TEST_F(MaskEditTest, BackspaceAndDeleteBlankPlacesAndKeepTheMask) {
  E->SetEditMask("000-000;1;_");
  Focus();
  SimulateText("1234");
  Pump();
  EXPECT_EQ(E->EditText(), "123-4__");
  SimulateKeyPress(VK_BACK);
  SimulateKeyPress(VK_BACK);
  Pump();
  // Back over "-" to the 3.
  EXPECT_EQ(E->EditText(), "12_-___");
  EXPECT_EQ(E->SelStart(), 2);
  SimulateKeyPress(VK_HOME);
  SimulateKeyPress(VK_DELETE);
  Pump();
  // The "2" stays in its own place; deleting does not pull later digits left.
  EXPECT_EQ(E->EditText(), "_2_-___");
  // Deleting a selection across a literal keeps the literal.
  E->SetText("123456");
  E->SetSelStart(1);
  // Indexes 1 to 4 cover "23-4", so three digits are blanked and the "-" stays.
  E->SetSelLength(4);
  SimulateKeyPress(VK_DELETE);
  Pump();
  EXPECT_EQ(E->EditText(), "1__-_56");
  EXPECT_EQ(E->Text(), "1  - 56");
  // A cut blanks too; the paste fills places as typing does.
  E->SelectAll();
  SimulateKeyPress('X', false, true);
  Pump();
  EXPECT_EQ(E->EditText(), "___-___");
  E->SetSelStart(0);
  E->SetSelLength(0);
  // The blanks inside the cut text keep their places, so 5 and 6 return to the end instead of
  // closing up behind the 1.
  SimulateKeyPress('V', false, true);
  Pump();
  EXPECT_EQ(E->EditText(), "1__-_56");
}

TEST_F(MaskEditTest, TextWithAndWithoutLiterals) {
  E->SetEditMask("00:00;1;_");
  E->SetText("12");
  String Sep(1, TimeSeparator());
  EXPECT_EQ(E->EditText(), "12" + Sep + "__");
  EXPECT_EQ(E->Text(), "12" + Sep + "  ");
  E->SetText("12" + Sep + "34");
  EXPECT_EQ(E->Text(), "12" + Sep + "34");
  // A new mask takes the value without the old literals (unchecked, as
  // typing would be checked only on leaving).
  E->SetEditMask(">LL-00;0;*");
  EXPECT_EQ(E->EditText(), "12-34");
  E->SetText("ab12");
  EXPECT_EQ(E->EditText(), "AB-12");
  EXPECT_EQ(E->Text(), "AB12");
  E->SetText("a");
  // With save 0 the unfilled places are dropped, so the value is "A" without padding.
  EXPECT_EQ(E->Text(), "A");
  // Clearing keeps the mask; removing the mask leaves the plain value.
  E->Clear();
  EXPECT_EQ(E->EditText(), "**-**");
  E->SetText("xy99");
  E->SetEditMask("");
  EXPECT_FALSE(E->IsMasked());
  EXPECT_EQ(E->Text(), "XY99");
  EXPECT_EQ(E->GetMaxLength(), 0);
}

TEST_F(MaskEditTest, LeavingAnIncompleteEditRaisesAndKeepsTheFocus) {
  E->SetEditMask("000-000;0;_");
  E->SetText("987654");
  Focus();
  SimulateKeyPress(VK_HOME);
  SimulateKeyPress(VK_DELETE);
  // Moves the caret off the blank, so that SelStart being 0 after the failed Tab shows the check
  // put it back on the incomplete place.
  SimulateKeyPress(VK_RIGHT);
  Pump();
  EXPECT_EQ(E->EditText(), "_87-654");
  SimulateKeyPress(VK_TAB);
  Pump();
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0], "Invalid input value.  Use escape key to abandon changes");
  EXPECT_TRUE(E->Focused());
  EXPECT_EQ(E->SelStart(), 0);
  EXPECT_EQ(E->EditText(), "_87-654");
  // Escape brings back the text from when the edit got the focus.
  SimulateKeyPress(VK_ESCAPE);
  Pump();
  EXPECT_EQ(E->EditText(), "987-654");
  EXPECT_FALSE(E->Modified());
  SimulateKeyPress(VK_TAB);
  Pump();
  EXPECT_EQ(Errors.size(), 1u);
  EXPECT_TRUE(Other->Focused());
  // Called by code, the check raises to the caller.
  E->SetText("1");
  // The text was assigned rather than typed, so the edit is marked modified by hand before the
  // check.
  E->SetModified(true);
  EXPECT_THROW(E->ValidateEdit(), EDBEditError);
  Integer Pos = -1;
  // Validate reports failure by its result and sets Pos to the first unfilled required place,
  // counted from 0: index 2 here.
  EXPECT_FALSE(E->Validate("12_-___", Pos));
  EXPECT_EQ(Pos, 2);
  EXPECT_TRUE(E->Validate("123-456", Pos));
}

TEST_F(MaskEditTest, OptionalPlacesReverseDirectionAndReadOnly) {
  E->SetEditMask("!999;0;_");
  E->SetText("7");
  EXPECT_EQ(E->EditText(), "__7");
  EXPECT_EQ(E->Text(), "7");
  Focus();
  E->SetSelStart(0);
  E->SetSelLength(0);
  // The space leaves optional place 0 blank and moves on, so "5" lands at 1, before the "7"
  // already at 2.
  SimulateText(" 5");
  Pump();
  EXPECT_EQ(E->EditText(), "_57");
  EXPECT_EQ(E->Text(), "57");
  Integer Pos;
  // A "9" place may stay blank, so "_57" passes where a "0" place would fail.
  EXPECT_TRUE(E->Validate(E->EditText(), Pos));
  E->SetReadOnly(true);
  // Read-only refuses both the typed digit and Back, so the text stays as it was.
  SimulateKeyPress(VK_HOME);
  SimulateText("1");
  SimulateKeyPress(VK_BACK);
  Pump();
  EXPECT_EQ(E->EditText(), "_57");
  // Unmasked, the edit types as a plain edit with MaxLength.
  E->SetReadOnly(false);
  E->SetEditMask("");
  E->SetText("");
  E->SetMaxLength(3);
  SimulateText("abcd");
  Pump();
  EXPECT_EQ(E->Text(), "abc");
}

}  // namespace
