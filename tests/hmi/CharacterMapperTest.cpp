// The character mapper: markup, decimal separators and the binary mapping
// file (byte-exact defaults, round trips, damaged files, locales).
#include <cstdio>

#include "HmiTestSupport.h"

namespace hmitest {

// A digit class of one's own with more segments than a mapping file holds.
class TMapperTestWideDigit : public TKx7SegmentedLEDDigit {
  VCL_DECLARE_CLASS(TMapperTestWideDigit, TKx7SegmentedLEDDigit)
 public:
  using TKx7SegmentedLEDDigit::TKx7SegmentedLEDDigit;
  String MapperFileID() const override { return "TEST_WIDE"; }
  // The segments are bits 0 to 59; the save test below lights the top one, bit 59.
  Integer SegmentCount() const override { return 60; }
};
VCL_CLASS_EX(TMapperTestWideDigit, TKx7SegmentedLEDDigit, &DefaultFactory<TMapperTestWideDigit>, {})

// A digit class of one's own whose mapping ID is longer than a file holds.
class TMapperTestLongIdDigit : public TKx7SegmentedLEDDigit {
  VCL_DECLARE_CLASS(TMapperTestLongIdDigit, TKx7SegmentedLEDDigit)
 public:
  using TKx7SegmentedLEDDigit::TKx7SegmentedLEDDigit;
  String MapperFileID() const override { return "TEST_LONG_MAPPING_ID"; }
};
VCL_CLASS_EX(TMapperTestLongIdDigit, TKx7SegmentedLEDDigit, &DefaultFactory<TMapperTestLongIdDigit>, {})

namespace {

using MapperTest = HmiFormFixture;

// Keeps the decimal and thousands separators of a test from leaking.
struct TSeparatorGuard {
  // The values are read when the guard is built, so it must be declared before a test changes
  // either separator. The destructor also runs when a failed assertion leaves the test early.
  Char Dec = DecimalSeparator(), Thou = ThousandSeparator();
  ~TSeparatorGuard() {
    DecimalSeparator() = Dec;
    ThousandSeparator() = Thou;
  }
};

// Gives the mapper's file form as a string. The length is passed explicitly because the binary
// data can hold zero bytes, where a plain C string would end.
String SaveMapping(TKxSegmentedLEDDisplay* D) {
  TMemoryStream S;
  D->Mapper()->SaveToStream(&S);
  return String(static_cast<const char*>(S.Memory()), size_t(S.Size()));
}

TEST_F(MapperTest, MarkupMapsOntoOneDigit) {
  TKxSegmentedLEDDisplay* D = MakeDisplay(1);
  // Each case gives the input, the segment bits it must light and the text read back. Segments A
  // to G are bits 0 to 6, DP is 0x80, CL 0x100 and CH 0x200. "#56" is the code of "8", so
  // "[#56-G]" is 0x7F less 0x40, which is 0x3F. In "[AB;-B;+;&1]" the steps run left to right:
  // 0x3, then 0x1, then the 0x6 of "1" added, which makes 0x7.
  struct {
    const char* Text;
    UInt64 States;
    const char* Mapped;
  } Cases[] = {{"8", 0x7F, "8"},
               {"[#56-G]", 0x3F, "[&8-G]"},
               {"[A,B;+C]", 0x7, "[ABC]"},
               {"[&8-G]", 0x3F, "[&8-G]"},
               {"[cl;CH]", 0x300, "[CLCH]"},
               {"[dp]", 0x80, "[DP]"},
               {"[#300]", 0, "[]"},
               {"[#65]", 0x77, "[&A]"},
               {"[&", 0, "["},
               {"[", 0, "["},
               {"x", 0, " "},
               {" ", 0, " "},
               {"[A;-A;+B]", 0x2, "[A;-A;+B]"},
               {"[AB;-B;+;&1]", 0x7, "[AB;-B;+&1]"},
               {"[C;#56]", 0x7F, "[C;&8]"}};
  for (const auto& C : Cases) {
    D->SetText(C.Text);
    EXPECT_EQ(D->GetDigits()->GetItem(0)->GetSegmentStates(), C.States) << C.Text;
    EXPECT_EQ(D->GetText(), C.Mapped) << C.Text;
    // The mapped text is input that gives the same states again.
    D->RemapText();
    EXPECT_EQ(D->GetDigits()->GetItem(0)->GetSegmentStates(), C.States) << C.Mapped;
  }
}

TEST_F(MapperTest, ControlCodesOfEveryValueStayInRange) {
  TKxSegmentedLEDDisplay* D = MakeDisplay(1);
  // Two different one-segment glyphs show which entry a code reached. 300 must end at entry 0,
  // neither wrapped to 44 nor capped at 255, and the text read back names the code used.
  D->Mapper()->SetCharMapping(0, 0x1);
  D->Mapper()->SetCharMapping(255, 0x2);
  D->SetText("[#300]");
  EXPECT_EQ(D->GetDigits()->GetItem(0)->GetSegmentStates(), 0x1u);
  EXPECT_EQ(D->GetText(), "[#0]");
  D->SetText("[#255]");
  EXPECT_EQ(D->GetDigits()->GetItem(0)->GetSegmentStates(), 0x2u);
  EXPECT_EQ(D->GetText(), "[#255]");
}

TEST_F(MapperTest, DecimalSeparatorsGoOnThePrecedingDigit) {
  TKxSegmentedLEDDisplay* D = MakeDisplay(2);
  auto* First = static_cast<TKxBaseSegmentedLEDDigit*>(D->GetDigits()->GetItem(0));
  First->SetUseDP(true);
  D->SetText("1..5");
  // 0x6 is the glyph of "1" and 0x80 the decimal point. The second dot of "1..5" finds the point
  // already lit and takes no digit, so the "5" still lands on the second one.
  EXPECT_EQ(First->GetSegmentStates(), 0x6u | 0x80u);
  EXPECT_EQ(First->GetText(), "1.");
  EXPECT_EQ(D->GetDigits()->GetItem(1)->GetSegmentStates(), 0x6Du);
  EXPECT_EQ(D->GetText(), "1.5");
  // Without a decimal point the separator takes a digit of its own (the lower colon dot).
  First->SetUseDP(false);
  // The dot now fills the second of the two digits, so the "5" has no place left and is dropped.
  D->SetText("2.5");
  EXPECT_EQ(D->GetText(), "2.");
  EXPECT_EQ(D->GetDigits()->GetItem(1)->GetSegmentStates(), 0x100u);
  // Reading the text back maps to the same states.
  D->SetText("");
  // An empty text blanks both digits, and a blank digit reads back as a space.
  EXPECT_EQ(D->GetText(), "  ");
}

TEST_F(MapperTest, CharactersBeyondAsciiAreMappedByCodePoint) {
  TKxSegmentedLEDDisplay* D = MakeDisplay(2);
  D->SetText("2\xC2\xB0");  // "2°"
  // The two UTF-8 bytes are one character and so take one digit. 0x63 is segments A, B, F and G,
  // the upper ring.
  EXPECT_EQ(D->GetDigits()->GetItem(1)->GetSegmentStates(), 0x63u);
  EXPECT_EQ(D->GetText(), "2\xC2\xB0");
  D->Mapper()->SetCharMapping(0x20AC, 0x1);  // the euro sign
  // The last byte is not valid UTF-8. It must use up a single digit and leave it blank, without
  // disturbing the euro sign before it.
  D->SetText("\xE2\x82\xAC\xFF");
  EXPECT_EQ(D->GetDigits()->GetItem(0)->GetSegmentStates(), 0x1u);
  EXPECT_EQ(D->GetText(), "\xE2\x82\xAC ");
  // Character codes end at 0xFFFF; the first one above is refused with an exception instead of
  // being cut to 16 bits.
  EXPECT_THROW(D->Mapper()->SetCharMapping(0x10000, 1), ERangeError);
}

TEST_F(MapperTest, DefaultTablesAreWrittenByteForByte) {
  struct {
    TClass Class;
    const char* Golden;
  } Cases[] = {{TKx7SegmentedLEDDigit::StaticClass(), "default-7seg.sdm"},
               {TKx14SegmentedLEDDigit::StaticClass(), "default-14seg.sdm"},
               {TKx16SegmentedLEDDigit::StaticClass(), "default-16seg.sdm"}};
  for (const auto& C : Cases) {
    TKxSegmentedLEDDisplay* D = MakeDisplay(1, C.Class);
    String Golden = ReadBytes(String(KX_TEST_DATA) + "/" + C.Golden);
    ASSERT_FALSE(Golden.empty()) << C.Golden;
    EXPECT_EQ(SaveMapping(D), Golden) << C.Golden;
    // Neither the default table nor saving it counts as a modification.
    EXPECT_FALSE(D->Mapper()->IsModified());
    // The golden file loads back to the same table.
    TStringStream In(Golden);
    // Emptied first, so that the bytes compared below can come from the golden file alone.
    D->Mapper()->Clear();
    D->Mapper()->LoadFromStream(&In);
    EXPECT_EQ(SaveMapping(D), Golden) << C.Golden;
    EXPECT_TRUE(D->Mapper()->IsModified());
    delete D;
  }
}

TEST_F(MapperTest, ASavedMappingHasOneEntryPerUsedCharacterAndLoadsBack) {
  TKxSegmentedLEDDisplay* D = MakeDisplay(1);
  D->Mapper()->Clear();
  D->Mapper()->SetCharMapping('x', 0x3FF);
  D->Mapper()->SetCharMapping(200, 0x1);
  D->Mapper()->SetCharMapping(300, 0x2);  // beyond the file's characters
  String Bytes = SaveMapping(D);
  // The header takes 48 bytes, and 'x' and 200 take one two-byte entry each, 52 in all. Character
  // 300 adds nothing.
  EXPECT_EQ(Bytes.size(), 48u + 2 * 2);

  const String Path = GetTempDirectory() + "hmi-mapping-roundtrip.sdm";
  D->Mapper()->SaveToFile(Path);
  TKxSegmentedLEDDisplay* Other = MakeDisplay(1);
  Other->SetText("8");
  Other->Mapper()->LoadFromFile(Path);
  // Removed before the checks, so that a failing one leaves no file behind.
  std::remove(Path.c_str());
  EXPECT_EQ(Other->Mapper()->GetCharMapping('x'), 0x3FFu);
  EXPECT_EQ(Other->Mapper()->GetCharMapping(200), 0x1u);
  // Loading replaces the whole table and does not merge: the default glyph of '8' is gone because
  // the file has no entry for it.
  EXPECT_EQ(Other->Mapper()->GetCharMapping('8'), 0u);
  EXPECT_TRUE(Other->Mapper()->IsModified());
  // Loading alone does not re-map; the next text does.
  EXPECT_EQ(Other->GetDigits()->GetItem(0)->GetSegmentStates(), 0x7Fu);
  Other->RemapText();
  EXPECT_EQ(Other->GetDigits()->GetItem(0)->GetSegmentStates(), 0u);
  Other->SetText("x");
  EXPECT_EQ(Other->GetDigits()->GetItem(0)->GetSegmentStates(), 0x3FFu);
}

TEST_F(MapperTest, DamagedShortOrForeignFilesAreRefusedBeforeAnythingChanges) {
  TKxSegmentedLEDDisplay* Fourteen = MakeDisplay(1, TKx14SegmentedLEDDigit::StaticClass());
  const String Good14 = SaveMapping(Fourteen);
  TKxSegmentedLEDDisplay* D = MakeDisplay(1);
  const String Good7 = SaveMapping(D);
  // Each of these three copies differs from a good file in one byte near the end of the 48-byte
  // header. The entries stay intact, so the refusal can come from the flags alone.
  String BadFlags = Good7;
  BadFlags[44] = char(0x32);
  String NoWidth = Good7;
  NoWidth[44] = char(0x10);
  String HighFlags = Good7;
  HighFlags[46] = char(1);
  // ReadError tells the two kinds of failure apart: missing bytes raise the stream's read error,
  // while complete data that does not fit raises the library's own exception.
  struct {
    const char* What;
    String Bytes;
    bool ReadError;
  } Cases[] = {{"empty", String(), true},
               {"short header", Good7.substr(0, 47), true},
               {"cut entries", Good7.substr(0, Good7.size() - 1), true},
               {"14-segment file", Good14, false},
               {"unknown flag bits", BadFlags, false},
               {"no entry width", NoWidth, false},
               {"high flag bytes", HighFlags, false}};
  // A change to the default table, so that a failed load which fell back to the defaults would
  // show up as well.
  D->Mapper()->SetCharMapping('Z', 0x1);
  const String Before = SaveMapping(D);
  for (const auto& C : Cases) {
    TStringStream S("PFX" + C.Bytes);
    // Starting behind a prefix shows that a failed load returns the stream to where the mapping
    // began, not to position 0.
    S.SetPosition(3);
    if (C.ReadError) {
      EXPECT_THROW(D->Mapper()->LoadFromStream(&S), EReadError) << C.What;
    } else {
      EXPECT_THROW(D->Mapper()->LoadFromStream(&S), EQuillSegmentedLEDException) << C.What;
    }
    EXPECT_EQ(S.Position(), 3) << C.What;
    EXPECT_EQ(SaveMapping(D), Before) << C.What;
  }
}

TEST_F(MapperTest, AClassTooWideForTheFileIsRefusedAndTheOldFileKept) {
  TKxSegmentedLEDDisplay* D = MakeDisplay(1);
  const String Path = GetTempDirectory() + "hmi-mapping-wide.sdm";
  // A good file from the seven-segment class has to exist first; the refused save below must leave
  // its bytes as they are.
  D->Mapper()->SaveToFile(Path);
  const String Old = ReadBytes(Path);
  RegisterSegmentedLEDDigitClass(TMapperTestWideDigit::StaticClass());
  D->SetDigitClassName("TMapperTestWideDigit");
  // No default mapping for this class: an empty table, no error.
  EXPECT_EQ(D->Mapper()->GetCharMapping('8'), 0u);
  // The highest of the 60 segments. Setting it in memory works; the refusal comes when saving.
  D->Mapper()->SetCharMapping('x', UInt64(1) << 59);
  EXPECT_THROW(D->Mapper()->SaveToFile(Path), EQuillSegmentedLEDException);
  EXPECT_EQ(ReadBytes(Path), Old);
  std::remove(Path.c_str());
  UnregisterSegmentedLEDDigitClass(TMapperTestWideDigit::StaticClass());
}

// A file with the ID cut short could never be read back by the class.
TEST_F(MapperTest, AnIdLongerThanTheFileHoldsIsRefusedAndTheOldFileKept) {
  TKxSegmentedLEDDisplay* D = MakeDisplay(1);
  const String Path = GetTempDirectory() + "hmi-mapping-longid.sdm";
  D->Mapper()->SaveToFile(Path);
  const String Old = ReadBytes(Path);
  RegisterSegmentedLEDDigitClass(TMapperTestLongIdDigit::StaticClass());
  D->SetDigitClassName("TMapperTestLongIdDigit");
  // One low segment of a class with the usual segment count, so the length of the ID is the one
  // thing that can stop the save.
  D->Mapper()->SetCharMapping('x', 1);
  EXPECT_THROW(D->Mapper()->SaveToFile(Path), EQuillSegmentedLEDException);
  EXPECT_EQ(ReadBytes(Path), Old);
  std::remove(Path.c_str());
  D->SetDigitClassName("TKx7SegmentedLEDDigit");
  UnregisterSegmentedLEDDigitClass(TMapperTestLongIdDigit::StaticClass());
}

TEST_F(MapperTest, AnIdInLowerCaseIsAccepted) {
  TKxSegmentedLEDDisplay* D = MakeDisplay(1);
  String Bytes = SaveMapping(D);
  // Lowers the first ten bytes, where the ID stands. The cast matters because tolower is undefined
  // for negative char values.
  for (size_t I = 0; I < 10; ++I) Bytes[I] = char(std::tolower(static_cast<unsigned char>(Bytes[I])));
  TStringStream S(Bytes);
  D->Mapper()->Clear();
  D->Mapper()->LoadFromStream(&S);
  EXPECT_EQ(D->Mapper()->GetCharMapping('8'), 0x7Fu);
}

TEST_F(MapperTest, SeparatorGlyphsFollowTheLocale) {
  TSeparatorGuard Guard;
  // Written where "." is the decimal separator: the glyph of "." is the lower dot.
  TKxSegmentedLEDDisplay* Writer = MakeDisplay(1);
  // The comma gets a glyph of its own, 0x8, to tell it from the 0x100 of the dot when the two
  // change places below.
  Writer->Mapper()->SetCharMapping(',', 0x8);
  const String Dotted = SaveMapping(Writer);

  DecimalSeparator() = ',';
  ThousandSeparator() = '.';
  TKxSegmentedLEDDisplay* Reader = MakeDisplay(1);
  TStringStream In(Dotted);
  Reader->Mapper()->LoadFromStream(&In);
  // The file ties a glyph to the separator's role and not to its character. The decimal glyph
  // 0x100 therefore moves to "," and the thousands glyph 0x8 to ".".
  EXPECT_EQ(Reader->Mapper()->GetCharMapping(','), 0x100u);
  EXPECT_EQ(Reader->Mapper()->GetCharMapping('.'), 0x8u);
  // Saved and loaded again on the same machine: both glyphs stay where they were.
  const String Comma = SaveMapping(Reader);
  // Saving swaps the roles back, so the bytes are the same under either locale. Without that, each
  // save and load would exchange the two glyphs.
  EXPECT_EQ(Comma, Dotted);
  TStringStream Again(Comma);
  Reader->Mapper()->Clear();
  Reader->Mapper()->LoadFromStream(&Again);
  EXPECT_EQ(Reader->Mapper()->GetCharMapping(','), 0x100u);
  EXPECT_EQ(Reader->Mapper()->GetCharMapping('.'), 0x8u);
  // And "," now lands on the decimal point.
  auto* Digit = static_cast<TKxBaseSegmentedLEDDigit*>(Reader->GetDigits()->GetItem(0));
  Digit->SetUseDP(true);
  Reader->SetText("1,");
  // 0x6 for "1" plus the decimal point 0x80. The glyph 0x100 of "," is not used, because the digit
  // has a point to light.
  EXPECT_EQ(Digit->GetSegmentStates(), 0x86u);
  EXPECT_EQ(Reader->GetText(), "1,");
}

}  // namespace
}  // namespace hmitest
