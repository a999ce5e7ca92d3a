// Review: the display's text through form files, re-mapping and moved digits,
// and digit classes that cannot make digits.
#include "HmiTestSupport.h"

namespace hmitest {
namespace {

using ReviewDisplayTest = HmiFormFixture;

std::unique_ptr<TForm> ReviewRoundTripForm(TForm* Source) {
  TMemoryStream S;
  S.WriteComponent(Source);
  S.SetPosition(0);
  std::unique_ptr<TForm> Copy(CreateNewForm<TForm>(nullptr));
  S.ReadComponent(Copy.get());
  return Copy;
}

// The text is stored as the user set it; loading must map it with the mapping
// stored beside it, not with the default table that is in place while the
// properties are read (characters the default leaves blank were lost).
TEST_F(ReviewDisplayTest, TextOfAFormFileIsMappedWithTheStoredMapping) {
  RegisterClass(TKxSegmentedLEDDisplay::StaticClass());
  struct {
    TClass Class;
    Integer Ch;
    UInt64 Mask;
    const char* Text;
  } Cases[] = {{TKx7SegmentedLEDDigit::StaticClass(), 'X', 0x49, "X8X"},
               {TKx14SegmentedLEDDigit::StaticClass(), '!', 0x1206, "A!!"},
               {TKx16SegmentedLEDDigit::StaticClass(), 0xE9, 0x3F3, "\xC3\xA9" "A\xC3\xA9"}};
  for (const auto& C : Cases) {
    TKxSegmentedLEDDisplay* D = MakeDisplay(3, C.Class);
    D->SetName("Panel");
    D->Mapper()->SetCharMapping(C.Ch, C.Mask);
    D->SetText(C.Text);
    ASSERT_EQ(D->GetText(), C.Text);
    std::unique_ptr<TForm> Copy = ReviewRoundTripForm(Form.get());
    auto* Loaded = dynamic_cast<TKxSegmentedLEDDisplay*>(Copy->FindComponent("Panel"));
    ASSERT_NE(Loaded, nullptr);
    EXPECT_EQ(Loaded->Mapper()->GetCharMapping(C.Ch), C.Mask) << C.Text;
    EXPECT_EQ(Loaded->GetText(), C.Text);
    for (Integer I = 0; I < 3; ++I)
      EXPECT_EQ(Loaded->GetDigits()->GetItem(I)->GetSegmentStates(), D->GetDigits()->GetItem(I)->GetSegmentStates())
          << C.Text << " digit " << I;
    delete D;
  }
}

// A digit class whose digits cannot be made (an abstract base, say one
// registered for the property editor) is refused before the old digits go:
// the display keeps its class, its digits and its text.
TEST_F(ReviewDisplayTest, ADigitClassThatCannotMakeDigitsChangesNothing) {
  TKxSegmentedLEDDisplay* D = MakeDisplay(2);
  D->SetText("12");
  for (TClass C : {TKxBaseSegmentedLEDDigit::StaticClass(), TKxCustomSegmentedLEDDigit::StaticClass()}) {
    EXPECT_ANY_THROW(D->SetDigitClass(C)) << C->Name;
    EXPECT_EQ(D->GetDigitClass(), TKx7SegmentedLEDDigit::StaticClass()) << C->Name;
    ASSERT_EQ(D->GetDigits()->Count(), 2) << C->Name;
    EXPECT_EQ(D->GetText(), "12") << C->Name;
    EXPECT_EQ(D->GetDigits()->GetItem(1)->GetSegmentStates(), 0x5Bu) << C->Name;
  }
  // A class that can be made still switches.
  D->SetDigitClass(TKx14SegmentedLEDDigit::StaticClass());
  EXPECT_EQ(D->GetDigits()->Count(), 2);
  EXPECT_EQ(D->GetDigits()->GetItem(1)->GetSegmentStates(), 0xDBu);
}

// A character that lights nothing, followed by the decimal separator, leaves a
// digit showing only its decimal point. Its mapped text must keep that: a bare
// "." maps as a character of its own (on 7 segments the lower colon dot), so
// re-mapping the text (after any change of the table) lost the point.
TEST_F(ReviewDisplayTest, ADecimalPointAfterAnUnmappedCharacterSurvivesARemap) {
  struct {
    TClass Class;
    const char* Text;
  } Cases[] = {{TKx7SegmentedLEDDigit::StaticClass(), "k.5"},
               {TKx14SegmentedLEDDigit::StaticClass(), "..1"},
               {TKx16SegmentedLEDDigit::StaticClass(), "~.1"}};
  for (const auto& C : Cases) {
    TKxSegmentedLEDDisplay* D = MakeDisplay(2, C.Class);
    for (Integer I = 0; I < 2; ++I) static_cast<TKxBaseSegmentedLEDDigit*>(D->GetDigits()->GetItem(I))->SetUseDP(true);
    D->SetText(C.Text);
    const Integer DP = static_cast<TKxBaseSegmentedLEDDigit*>(D->GetDigits()->GetItem(0))->GetSegmentIndex("DP");
    ASSERT_EQ(D->GetDigits()->GetItem(0)->GetSegmentStates(), UInt64(1) << DP) << C.Text;
    const String Mapped = D->GetText();
    D->RemapText();
    EXPECT_EQ(D->GetDigits()->GetItem(0)->GetSegmentStates(), UInt64(1) << DP) << C.Text << " read back as " << Mapped;
    EXPECT_EQ(D->GetText(), Mapped) << C.Text;
    delete D;
  }
}

// Moving a digit (the collection editor's up and down) moves what it shows;
// the display's text must follow, or re-mapping it (a table change, a form
// file) silently puts every character back in the old order.
TEST_F(ReviewDisplayTest, MovingADigitMovesItsCharacterInTheText) {
  TKxSegmentedLEDDisplay* D = MakeDisplay(3);
  D->SetText("123");
  D->GetDigits()->GetItem(2)->SetIndex(0);
  EXPECT_EQ(D->GetText(), "312");
  D->RemapText();
  EXPECT_EQ(D->GetDigits()->GetItem(0)->GetSegmentStates(), 0x4Fu);  // still "3"
  EXPECT_EQ(D->GetText(), "312");
}

}  // namespace
}  // namespace hmitest
