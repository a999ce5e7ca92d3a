// The segmented LED display: text on each digit class, segments at telling
// pixels, geometry, hit tests, the digit-class registry and form files.
#include <cmath>

#include "HmiTestSupport.h"
#include "KxHMIResources.h"
#include "DynLibs.h"
#include "Regions.h"

namespace hmitest {
namespace {

using DisplayTest = HmiFormFixture;

// Red and blue differ from each other and from the black that the pixel tests expect where nothing
// is drawn, so one pixel tells a lit segment, an unlit one and bare background apart.
constexpr TColor LitRed = clRed;
constexpr TColor UnlitBlue = clBlue;

// Each row checks two things against the same literal: the default recorded in the property info
// and the value a new display really has. They must agree, because component streaming leaves out
// a property that equals its recorded default, and loading would then bring back whatever the
// constructor set.
TEST_F(DisplayTest, PublishedPropertiesCarryTheirDefaults) {
  TKxSegmentedLEDDisplay* D = MakeDisplay(0);
  struct {
    const char* Name;
    Int64 Default;
    Int64 Value;
  } Cases[] = {{"DigitHeight", 30, D->GetDigitHeight()},
               {"DigitSpacing", 2, D->GetDigitSpacing()},
               {"DigitWidth", 20, D->GetDigitWidth()},
               {"DotSize", 4, D->GetDotSize()},
               {"SegmentLitColor", clWindowText, D->GetSegmentLitColor()},
               {"SegmentSpacing", 2, D->GetSegmentSpacing()},
               {"SegmentThickness", 2, D->GetSegmentThickness()},
               {"SegmentUnlitColor", clDefaultLitColor, D->GetSegmentUnlitColor()},
               {"Slant", 0, D->GetSlant()},
               {"AutoSize", 1, D->GetAutoSize()},
               {"ParentColor", 1, D->GetParentColor()}};
  for (const auto& C : Cases) {
    PPropInfo P = GetPropInfo(D, C.Name);
    // Fatal, because the next line reads through P; a misspelt or unpublished name must stop the
    // test here.
    ASSERT_NE(P, nullptr) << C.Name;
    EXPECT_EQ(P->Default, C.Default) << C.Name;
    EXPECT_EQ(C.Value, C.Default) << C.Name;
  }
  EXPECT_EQ(D->GetDigitClassName(), "TKx7SegmentedLEDDigit");
  for (const char* Name : {"Digits", "Text", "DigitClassName", "OnClick", "OnMouseDown", "PopupMenu", "Color"})
    EXPECT_NE(GetPropInfo(D, Name), nullptr) << Name;
  // No digits: the height of an empty row, the width kept.
  D->GetDigits()->Add();
  // Adding a digit and clearing again takes the display through a layout that ends with no digits.
  // The width stays at the 20 pixels of one default digit while the height drops from 30 to 13.
  D->GetDigits()->Clear();
  EXPECT_EQ(D->ClientHeight(), 13);
  EXPECT_EQ(D->ClientWidth(), 20);
}

// Dot size, segment spacing and thickness are brought down to even numbers: 5 becomes 4, 1 becomes
// 0 and 7 becomes 6. The slant is limited instead of rounded, so 60 comes back as 44.
TEST_F(DisplayTest, OddSizesRoundDownAndSettersCompareFirst) {
  TKxSegmentedLEDDisplay* D = MakeDisplay(1);
  D->SetDotSize(5);
  D->SetSegmentSpacing(1);
  D->SetSegmentThickness(7);
  EXPECT_EQ(D->GetDotSize(), 4);
  EXPECT_EQ(D->GetSegmentSpacing(), 0);
  EXPECT_EQ(D->GetSegmentThickness(), 6);
  D->SetSlant(60);
  EXPECT_EQ(D->GetSlant(), 44);
}

// Text fills four digits from the left. Short text reads back padded with blanks ("12" as "12  "),
// and long text is cut ("123456" as "1234"). First and Last are the segment bits of digits 0 and
// 3, bit 0 being segment A: on seven segments "1" is B and C, bits 1 and 2, so 0x6, and "4" adds F
// and G, bits 5 and 6, which makes 0x66.
TEST_F(DisplayTest, TextMapsOntoTheDigitsOfEachClass) {
  struct {
    TClass Class;
    const char* Text;
    const char* Read;
    UInt64 First, Last;
  } Cases[] = {{TKx7SegmentedLEDDigit::StaticClass(), "12", "12  ", 0x6, 0},
               {TKx14SegmentedLEDDigit::StaticClass(), "AB", "AB  ", 0xF7, 0},
               {TKx16SegmentedLEDDigit::StaticClass(), "N1", "N1  ", 0x384CC, 0},
               {TKx7SegmentedLEDDigit::StaticClass(), "123456", "1234", 0x6, 0x66}};
  for (const auto& C : Cases) {
    TKxSegmentedLEDDisplay* D = MakeDisplay(4, C.Class);
    D->SetText(C.Text);
    EXPECT_EQ(D->GetText(), C.Read) << C.Text;
    EXPECT_EQ(D->GetDigits()->GetItem(0)->GetSegmentStates(), C.First) << C.Text;
    EXPECT_EQ(D->GetDigits()->GetItem(3)->GetSegmentStates(), C.Last) << C.Text;
    // A row has a display of its own, deleted before the next row makes another with a different
    // digit class.
    delete D;
  }
}

// Spacing lies between digits and not after the last one. Digit 2 therefore starts at 2 * (20 + 2)
// = 44, and three digits need 3 * 20 + 2 * 2 = 64 pixels. Auto-size is on by default, so the
// client area follows without a further call.
TEST_F(DisplayTest, LayoutAndAutoSizeFollowTheDigits) {
  TKxSegmentedLEDDisplay* D = MakeDisplay(3);
  EXPECT_EQ(D->GetDigits()->GetItem(2)->GetLeft(), 44);
  EXPECT_EQ(D->ClientWidth(), 3 * 20 + 2 * 2);
  EXPECT_EQ(D->ClientHeight(), 30);
  D->SetDigitHeight(40);
  EXPECT_EQ(D->ClientHeight(), 40);
  // A decimal point widens each digit by spacing + dot size.
  for (Integer I = 0; I < 3; ++I)
    static_cast<TKxBaseSegmentedLEDDigit*>(D->GetDigits()->GetItem(I))->SetUseDP(true);
  // The point adds segment spacing 2 and dot size 4, so a digit is 26 wide; the next one starts
  // after that and the digit spacing of 2, at 28.
  EXPECT_EQ(D->GetDigits()->GetItem(1)->GetLeft(), 20 + 6 + 2);
  EXPECT_EQ(D->ClientWidth(), 3 * 26 + 2 * 2);
}

// At a height of 30 a slant of 44 degrees adds 19 pixels. That fits the arc tangent of the angle
// in radians, about 0.655 times 30, whereas the tangent would give about 29. Don't swap one for
// the other: layout and these numbers rest on it.
TEST_F(DisplayTest, SlantUsesTheArcTangentAndSwallowsTheDecimalPoint) {
  TKxSegmentedLEDDisplay* D = MakeDisplay(1);
  auto* Digit = static_cast<TKxBaseSegmentedLEDDigit*>(D->GetDigits()->GetItem(0));
  EXPECT_EQ(Digit->SlantWidth(), 0);
  EXPECT_EQ(Digit->SlantPoint(5, 29), TPoint(5, 29));
  D->SetSlant(44);
  EXPECT_EQ(Digit->SlantWidth(), 19);
  EXPECT_EQ(Digit->GetWidth(), 20 + 19);
  // On an upright digit the point would add 6 pixels. On a slanted one it adds none, so the width
  // stays at 20 + 19 = 39.
  Digit->SetUseDP(true);
  EXPECT_EQ(Digit->DPWidth(), 0);
  EXPECT_EQ(Digit->GetWidth(), 39);
}

// The display sits at (10, 10) on the form, so digit 0 starts at x 10 and digit 1 at 10 + 20 + 2 =
// 32. The sample points lie inside the two-pixel strokes, apart from one in the hollow of the "1"
// and one at offset 21, in the gap between the digits.
TEST_F(DisplayTest, SegmentsShowAtTellingPixels) {
  TKxSegmentedLEDDisplay* D = MakeDisplay(2);
  D->SetSegmentLitColor(LitRed);
  D->SetSegmentUnlitColor(UnlitBlue);
  D->SetText("17");
  auto B = Shot();
  TCanvas* C = B->Canvas();
  // Digit 0 at x 10: "1" lights B and C, not A or G; digit 1 at x 32: "7" lights A.
  struct {
    Integer X, Y;
    TColor Expected;
    const char* What;
  } Cases[] = {{10 + 18, 10 + 7, LitRed, "B of 1"},     {10 + 18, 10 + 22, LitRed, "C of 1"},
               {10 + 9, 10 + 1, UnlitBlue, "A of 1"},   {10 + 9, 10 + 14, UnlitBlue, "G of 1"},
               {32 + 9, 10 + 1, LitRed, "A of 7"},      {32 + 1, 10 + 7, UnlitBlue, "F of 7"},
               {10 + 9, 10 + 7, clBlack, "inside of 1"}, {10 + 21, 10 + 7, clBlack, "between digits"}};
  // Both sides go through ColorToRGB so that a named colour and a pixel read from the bitmap
  // compare as plain RGB values.
  for (const auto& K : Cases) EXPECT_EQ(ColorToRGB(C->GetPixel(K.X, K.Y)), ColorToRGB(K.Expected)) << K.What;
}

// No text is set, so the segments are unlit, but unlit blue is still not black: a non-zero pixel
// means the segment was drawn, lit or not. CH covers rows 7 to 10 and CL rows 19 to 22, so rows 9
// and 21 fall inside the dots.
TEST_F(DisplayTest, ColonUsagePicksTheDrawnSegments) {
  TKxSegmentedLEDDisplay* D = MakeDisplay(1);
  D->SetSegmentLitColor(LitRed);
  D->SetSegmentUnlitColor(UnlitBlue);
  auto* Digit = static_cast<TKx7SegmentedLEDDigit*>(D->GetDigits()->GetItem(0));
  // Colon dots: CH at (XC - 2, 7), CL at (XC - 2, 14 + 7 - 2), each 4 x 4.
  struct {
    T7SegColonUsage Usage;
    bool A, CL, CH;
  } Cases[] = {{scuNone, true, false, false},
               {scuLowOnly, true, true, false},
               {scuFull, true, true, true},
               {scuColonOnly, false, true, true}};
  for (const auto& K : Cases) {
    Digit->SetUseColon(K.Usage);
    // A new picture is needed for each usage, since the earlier bitmap shows the digit as it was
    // before the change.
    auto B = Shot();
    auto Drawn = [&](Integer X, Integer Y) { return ColorToRGB(B->Canvas()->GetPixel(10 + X, 10 + Y)) != 0; };
    EXPECT_EQ(Drawn(9, 1), K.A) << K.Usage;
    EXPECT_EQ(Drawn(9, 21), K.CL) << K.Usage;
    EXPECT_EQ(Drawn(9, 9), K.CH) << K.Usage;
  }
}

// clDefaultLitColor and clDefaultBackground are markers that GetRealUnlitColor turns into a
// colour. The first shades the lit colour, darker on a black background and brighter on a white
// one; the second brightens the background. clNone gives the background itself, so unlit segments
// vanish.
TEST_F(DisplayTest, UnlitColoursDeriveFromTheBackgroundOrTheLitColour) {
  TKxSegmentedLEDDisplay* D = MakeDisplay(1);
  // The background must be the display's own here, because the expected colours are worked out
  // from the black and white set below and not from the form's colour.
  D->SetParentColor(false);
  D->SetColor(clBlack);
  D->SetSegmentLitColor(clRed);
  EXPECT_EQ(D->GetRealUnlitColor(), DarkColor(clRed, 70));
  D->SetSegmentUnlitColor(clDefaultBackground);
  EXPECT_EQ(D->GetRealUnlitColor(), BrightColor(clBlack, 30));
  D->SetSegmentUnlitColor(TUnlitColor(clNone));
  EXPECT_EQ(D->GetRealUnlitColor(), clBlack);
  D->SetColor(clWhite);
  D->SetSegmentUnlitColor(clDefaultLitColor);
  EXPECT_EQ(D->GetRealUnlitColor(), BrightColor(clRed, 70));
  EXPECT_LT(ColorIntensity(DarkColor(clWhite, 30)), ColorIntensity(clWhite));
}

// Names are read without regard to case, and "$" starts a hexadecimal number. The two directions
// are not mirror images: clDefaultLitColor is read by name but written as a number, and numbers
// are written with eight digits.
TEST_F(DisplayTest, UnlitColourNamesAndHexTexts) {
  EXPECT_EQ(StringToUnlitColor("cldefaultbackground"), clDefaultBackground);
  EXPECT_EQ(StringToUnlitColor("clDefaultLitColor"), clDefaultLitColor);
  EXPECT_EQ(StringToUnlitColor("clRed"), clRed);
  EXPECT_EQ(StringToUnlitColor("$00FF00"), 0xFF00);
  EXPECT_THROW(StringToUnlitColor("no colour"), EConvertError);
  EXPECT_EQ(UnlitColorToString(clRed), "clRed");
  EXPECT_EQ(UnlitColorToString(clDefaultLitColor), "$20100002");
  EXPECT_EQ(UnlitColorToString(0x123456), "$00123456");
}

TEST_F(DisplayTest, HitTestsFindDigitsAndSegments) {
  TKxSegmentedLEDDisplay* D = MakeDisplay(3);
  TKxCustomSegmentedLEDDigit* Digit = nullptr;
  // -2 is neither a segment index nor the -1 that stands for no segment, so a call that left Seg
  // alone would show.
  Integer Seg = -2;
  // Points are in the display's own client coordinates. Digit 2 starts at 44 and offset (18, 7)
  // lies on its segment B, index 1.
  EXPECT_EQ(D->GetHitInfo(44 + 18, 7, Digit, Seg), shiDigitSegment);
  EXPECT_EQ(Digit, D->GetDigits()->GetItem(2));
  EXPECT_EQ(Seg, 1);
  // Digit 0 ends at x 19 and digit 1 starts at 22, so 21 is in the gap. The digit found by the
  // call before must be reset to null.
  EXPECT_EQ(D->GetHitInfo(21, 7, Digit, Seg), shiClientArea);
  EXPECT_EQ(Digit, nullptr);
  // This point is within digit 0 but between its strokes, so the digit is reported with segment
  // -1.
  EXPECT_EQ(D->GetHitInfo(9, 7, Digit, Seg), shiDigit);
  EXPECT_EQ(Seg, -1);
  EXPECT_EQ(D->GetHitInfo(-1, 7), shiNowhere);
  EXPECT_EQ(D->GetHitInfo(5, 500), shiNowhere);
  // The region handles made for the tests are all given back.
  EXPECT_EQ(LiveRegionCount(), 0);
}

// Prototypes answer questions about a digit class without a display. Lookup ignores case and gives
// -1 for an unknown or empty name. Names differ by class: the sixteen-segment digit splits the top
// bar into A1 and A2 and so has no "A", while the fourteen-segment one has no "A1".
TEST_F(DisplayTest, SegmentNamesAndIndexes) {
  const TKxCustomSegmentedLEDDigit* P7 = DigitClassPrototype(TKx7SegmentedLEDDigit::StaticClass());
  const TKxCustomSegmentedLEDDigit* P14 = DigitClassPrototype(TKx14SegmentedLEDDigit::StaticClass());
  const TKxCustomSegmentedLEDDigit* P16 = DigitClassPrototype(TKx16SegmentedLEDDigit::StaticClass());
  const TKxCustomSegmentedLEDDigit* PBase = P7;
  struct {
    const TKxCustomSegmentedLEDDigit* Digit;
    const char* Name;
    Integer Index;
  } Cases[] = {{PBase, "1", -1}, {PBase, "h", -1}, {PBase, "", -1},   {PBase, "dp", 7},  {P7, "cl", 8},
               {P7, "CH", 9},    {P7, "g", 6},     {P14, "g2", 7},    {P14, "M", 13},    {P14, "DP", 14},
               {P14, "A1", -1},  {P16, "a2", 1},   {P16, "D1", 4},    {P16, "L", 14},    {P16, "A", -1}};
  for (const auto& C : Cases) EXPECT_EQ(C.Digit->GetSegmentIndex(C.Name), C.Index) << C.Name;
  // The counts include more than the strokes: seven plus the point and two colon dots make 10, and
  // the other two classes add just the point.
  EXPECT_EQ(P7->SegmentCount(), 10);
  EXPECT_EQ(P14->SegmentCount(), 15);
  EXPECT_EQ(P16->SegmentCount(), 17);
  EXPECT_EQ(P16->GetSegmentName(8), "G1");
  EXPECT_EQ(P7->GetSegmentName(9), "CH");
}

// The text survives the change of class and is mapped again with the new class's segments. "A" is
// 0x77 on seven segments, everything but D and the point, and 0x3CF on sixteen, where bits 4 and 5
// of the split bottom bar stay off. The mapper must still count as unmodified, or the form file
// would store a mapping nobody changed.
TEST_F(DisplayTest, SwitchingTheDigitClassKeepsTheDigitsAndRemaps) {
  TKxSegmentedLEDDisplay* D = MakeDisplay(3);
  D->SetText("A");
  EXPECT_EQ(D->GetDigits()->GetItem(0)->GetSegmentStates(), 0x77u);
  D->SetDigitClassName("TKx16SegmentedLEDDigit");
  EXPECT_EQ(D->GetDigits()->Count(), 3);
  EXPECT_NE(dynamic_cast<TKx16SegmentedLEDDigit*>(D->GetDigits()->GetItem(0)), nullptr);
  EXPECT_EQ(D->GetDigits()->GetItem(0)->GetSegmentStates(), 0x3CFu);
  EXPECT_FALSE(D->Mapper()->IsModified());
}

TEST_F(DisplayTest, BadDigitClassNamesAreRefusedAndChangeNothing) {
  TKxSegmentedLEDDisplay* D = MakeDisplay(2);
  // Registered so that the second name below is found and then refused for not being a digit
  // class. Without this it would fail the lookup like the first name and raise the other
  // exception.
  RegisterClass(TKxSegmentedLEDDisplay::StaticClass());
  EXPECT_THROW(D->SetDigitClassName("TKxNoSuchDigit"), EClassNotFound);
  EXPECT_THROW(D->SetDigitClassName("TKxSegmentedLEDDisplay"), EQuillSegmentedLEDException);
  EXPECT_EQ(D->GetDigitClassName(), "TKx7SegmentedLEDDigit");
  EXPECT_EQ(D->GetDigits()->Count(), 2);
  // An empty name raises nothing and leaves the display with its seven-segment class.
  D->SetDigitClassName("");
  EXPECT_EQ(D->GetDigitClassName(), "TKx7SegmentedLEDDigit");
}

TEST(DigitClassRegistryTest, DuplicatesAreRefusedAndTheListStaysUsable) {
  TKxSegmentedLEDDisplay Probe(nullptr);  // registers the built-in classes
  EXPECT_THROW(RegisterSegmentedLEDDigitClass(TKx7SegmentedLEDDigit::StaticClass()), EQuillSegmentedLEDException);
  // The list is shared and locked, so each LockList needs its UnlockList before the next registry
  // call. The count is compared with itself later, and with at least 3 here, since other classes
  // may be registered too.
  TList* L = DigitClassList()->LockList();
  Integer Count = L->Count();
  DigitClassList()->UnlockList();
  EXPECT_GE(Count, 3);
  UnregisterSegmentedLEDDigitClass(TKx14SegmentedLEDDigit::StaticClass());
  // Removing a class that is already gone has no effect, so a single registration afterwards
  // brings the count back.
  UnregisterSegmentedLEDDigitClass(TKx14SegmentedLEDDigit::StaticClass());
  RegisterSegmentedLEDDigitClass(TKx14SegmentedLEDDigit::StaticClass());
  L = DigitClassList()->LockList();
  EXPECT_EQ(L->Count(), Count);
  DigitClassList()->UnlockList();

  // The classes of one library go with it; others stay.
  auto Listed = [](TClass C) {
    TList* List = DigitClassList()->LockList();
    // The answer is kept in a local so that the list can be unlocked before returning.
    bool Found = List->IndexOf(const_cast<TClassRec*>(C)) >= 0;
    DigitClassList()->UnlockList();
    return Found;
  };
  HMODULE Hmi = LoadLibrary("libkx-hmi.so");
  ASSERT_NE(Hmi, 0u) << DynLibErrorText();
  // Removal goes by the module a class lives in, which is why the library handle is needed;
  // FreeLibrary then gives back the reference LoadLibrary took.
  UnregisterModuleSegmentedLEDDigitClasses(Hmi);
  FreeLibrary(Hmi);
  EXPECT_FALSE(Listed(TKx7SegmentedLEDDigit::StaticClass()));
  EXPECT_FALSE(Listed(TKx16SegmentedLEDDigit::StaticClass()));
  // The registry outlives this test, so the built-in classes are put back for the others. As a
  // duplicate raises, this also fails if one of the three had stayed listed.
  RegisterSegmentedLEDDigitClasses({TKx7SegmentedLEDDigit::StaticClass(), TKx14SegmentedLEDDigit::StaticClass(),
                                    TKx16SegmentedLEDDigit::StaticClass()});
  EXPECT_TRUE(Listed(TKx7SegmentedLEDDigit::StaticClass()));
}

TEST_F(DisplayTest, AFormFileKeepsClassTextAndAChangedMapping) {
  // Reading the form back creates components by class name, which works only for registered
  // classes.
  RegisterClass(TKxSegmentedLEDDisplay::StaticClass());
  TKxSegmentedLEDDisplay* Plain = MakeDisplay(2);
  Plain->SetName("Plain");
  Plain->SetText("42");
  TKxSegmentedLEDDisplay* D = MakeDisplay(3, TKx14SegmentedLEDDigit::StaticClass());
  D->SetName("Panel");
  D->SetSegmentUnlitColor(clDefaultBackground);
  D->SetSlant(10);
  static_cast<TKxBaseSegmentedLEDDigit*>(D->GetDigits()->GetItem(0))->SetUseDP(true);
  D->Mapper()->SetCharMapping('Q', 0x7);
  // The point goes into digit 0, whose point was switched on above, and takes no digit of its own:
  // Q with its point, A and a blank read back as "Q.A ".
  D->SetText("Q.A");
  ASSERT_EQ(D->GetText(), "Q.A ");

  TMemoryStream S;
  S.WriteComponent(Form.get());
  S.SetPosition(0);
  TMemoryStream Text;
  ObjectBinaryToText(&S, &Text);
  String FormText(static_cast<const char*>(Text.Memory()), size_t(Text.Size()));
  EXPECT_NE(FormText.find("SegmentUnlitColor = clDefaultBackground"), String::npos) << FormText;
  // The display with the default mapping stores none.
  EXPECT_NE(FormText.find("MapperData"), String::npos) << FormText;
  // The first and the last match being the same place means the word occurs once, for the display
  // whose mapping was changed.
  EXPECT_EQ(FormText.find("MapperData"), FormText.rfind("MapperData")) << FormText;

  // Converting to text moved the stream on, so it is rewound before the same bytes are read into a
  // second form.
  S.SetPosition(0);
  std::unique_ptr<TForm> Copy(CreateNewForm<TForm>(nullptr));
  S.ReadComponent(Copy.get());
  auto* P2 = dynamic_cast<TKxSegmentedLEDDisplay*>(Copy->FindComponent("Panel"));
  auto* Plain2 = dynamic_cast<TKxSegmentedLEDDisplay*>(Copy->FindComponent("Plain"));
  ASSERT_NE(P2, nullptr);
  ASSERT_NE(Plain2, nullptr);
  EXPECT_EQ(Plain2->GetText(), "42");
  EXPECT_FALSE(Plain2->Mapper()->IsModified());
  EXPECT_EQ(P2->GetDigitClassName(), "TKx14SegmentedLEDDigit");
  EXPECT_EQ(P2->GetDigits()->Count(), 3);
  EXPECT_EQ(P2->GetSlant(), 10);
  EXPECT_EQ(P2->GetSegmentUnlitColor(), clDefaultBackground);
  EXPECT_EQ(P2->Mapper()->GetCharMapping('Q'), 0x7u);
  EXPECT_EQ(P2->GetText(), "Q.A ");
  // The loaded digit shows the stored mapping of Q, 0x7, plus the point, which is bit 14 on
  // fourteen segments.
  EXPECT_EQ(P2->GetDigits()->GetItem(0)->GetSegmentStates(), 0x7u | (1u << 14));
}

}  // namespace
}  // namespace hmitest
