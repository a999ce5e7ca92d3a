// Rows over values the application keeps in handlers, over configuration
// text and over the keys of an INI file: handlers called and refused, text
// written and read back for each kind, rows shared by equal keys, whole
// files as categories, and an INI file edited through the inspector with
// its layout kept.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "InspectorControlSupport.h"
#include "InspectorTestSupport.h"
#include "KxInspector.sources.h"
#include "KxInspectorConst.h"
#include "SysConst.h"
#include "vcl/Controls.h"

namespace kxtest::srctest {

// Runs the action and returns the message of the E it throws. "(none)" means that nothing was
// thrown, so a missing error fails the comparison with readable text. An exception of another type
// isn't caught here and fails the test by itself.
template <class E, class F>
String MessageOf(F&& Action) {
  try {
    Action();
  } catch (E& X) {
    return X.Message();
  }
  return "(none)";
}

// Gives null for a null row as well as for a row whose data is of another class, so a failed New
// shows up as a null pointer here.
TKxInspectorEventData* EventDataOf(TKxCustomInspectorItem* Item) {
  return dynamic_cast<TKxInspectorEventData*>(Item ? Item->GetData() : nullptr);
}

// Two objects of this class offer the same method with different values, which shows which object
// a bound handler really calls.
class Handlers : public TObject {
 public:
  void Get(TObject*, Int64& V) { V = Value; }
  Int64 Value = 0;
};

// The ordinals run from 0 to 2. In a set of pets, 0b101 is therefore ptCat and ptFish, and 3 is
// the first ordinal out of range.
enum TPet { ptCat, ptDog, ptFish };
VCL_DECLARE_ENUM(TPet)
VCL_ENUM(TPet, ptCat, ptDog, ptFish)

using InspectorEventData = InspectorFixture;

TEST_F(InspectorEventData, AccessorsCallTheirHandlersAndCheckTheValueFirst) {
  Int64 Stored = 5;
  Integer Sets = 0;
  auto* Item = TKxInspectorEventData::New(Root(), "Count", TypeInfo<Byte>());
  ASSERT_TRUE(Item);
  EXPECT_TRUE(Item->InheritsFrom(TKxInspectorIntegerItem::StaticClass()));
  auto* D = EventDataOf(Item);
  EXPECT_FALSE(D->IsInitialized()) << "no getter yet";
  EXPECT_EQ(Item->GetValueText(), RsKxInspItemUnInitialized);
  // The data object passes itself as the sender, not the row that shows it.
  D->SetOnGetAsOrdinal(TKxInspAsInt64([&](TObject* S, Int64& V) {
    EXPECT_EQ(S, D);
    V = Stored;
  }));
  D->SetOnSetAsOrdinal(TKxInspAsInt64([&](TObject*, Int64& V) {
    ++Sets;
    Stored = V;
  }));
  EXPECT_EQ(Item->GetDisplayValue(), "5");
  // The text takes the whole path: the row parses "200", the data checks it against Byte, and the
  // set handler stores it.
  Item->SetDisplayValue("200");
  EXPECT_EQ(Stored, 200);
  EXPECT_EQ(MessageOf<ERangeError>([&] { D->SetAsOrdinal(256); }), Format(SOutOfRange, {0, 255}));
  EXPECT_EQ(Sets, 1) << "a value outside the type never reaches the handler";
  Stored = 0x1FF;  // a handler's value is cut to the type's width
  // Reading masks where writing refuses: 0x1FF loses bit 8 and comes back as 255 without a range
  // error.
  EXPECT_EQ(D->GetAsOrdinal(), 0xFF);
  // The row can show its number as text, but the data of an ordinal type still has no string
  // access.
  EXPECT_EQ(MessageOf<EKxInspectorData>([&] { D->GetAsString(); }), "The value cannot be accessed as string");

  // Only a string getter: readable, but writing has no handler to go to.
  auto* S = EventDataOf(TKxInspectorEventData::New(Root(), "Note", TypeInfo<String>()));
  // The literal is split before the "e" because a hex escape takes in all hex digits that follow;
  // unsplit, the "e" would become part of \x9F.
  S->SetOnGetAsString(TKxInspAsString([](TObject*, String& V) { V = "Gr\xC3\xBC\xC3\x9F" "e"; }));
  EXPECT_TRUE(S->IsInitialized());
  EXPECT_EQ(S->GetAsString(), "Gr\xC3\xBC\xC3\x9F" "e");
  EXPECT_EQ(MessageOf<EKxInspectorData>([&] { S->SetAsString("x"); }), "The value cannot be accessed as string");
  // Without a handler the answer is false; the handler set next turns it to true.
  EXPECT_FALSE(S->SupportsMethodPointers());
  S->SetOnSupportsMethodPointers(TKxInspSupportsMethodPointers([](TObject*, bool& B) { B = true; }));
  EXPECT_TRUE(S->SupportsMethodPointers());
}

TEST_F(InspectorEventData, ObjectsAndShortStringsTravelWhole) {
  // An object above 4 GiB (on the stack here) keeps its address.
  TComponent Owner(nullptr);
  TObject* Far = &Owner;
  // The test proves nothing with an address that fits in 32 bits, since a cut to 32 bits would
  // then go unnoticed. Hence a fatal check.
  ASSERT_GT(uintptr_t(Far), uintptr_t(0xFFFFFFFF));
  auto* D = EventDataOf(TKxInspectorEventData::New(Root(), "Owner", TypeInfo<TComponent*>()));
  ASSERT_TRUE(D);
  Int64 Got = 0;
  // Object references travel through the ordinal handlers as Int64, so the pointer is widened by
  // way of intptr_t in both directions.
  D->SetOnGetAsOrdinal(TKxInspAsInt64([&](TObject*, Int64& V) { V = Int64(reinterpret_cast<intptr_t>(Far)); }));
  D->SetOnSetAsOrdinal(TKxInspAsInt64([&](TObject*, Int64& V) { Got = V; }));
  EXPECT_EQ(D->GetAsOrdinal(), Int64(reinterpret_cast<intptr_t>(Far)));
  D->SetAsOrdinal(Int64(reinterpret_cast<intptr_t>(Far)));
  EXPECT_EQ(Got, Int64(reinterpret_cast<intptr_t>(Far)));

  // A short string holds exactly its maximum length.
  PTypeInfo Short = NewShortStringTypeInfo("String3", 3);
  auto* S = EventDataOf(TKxInspectorEventData::New(Root(), "Code", Short));
  String Kept;
  S->SetOnGetAsString(TKxInspAsString([&](TObject*, String& V) { V = Kept; }));
  S->SetOnSetAsString(TKxInspAsString([&](TObject*, String& V) { Kept = V; }));
  S->SetAsString("abc");
  EXPECT_EQ(Kept, "abc");
  // The length is checked before the handler is called: "abcd" has four characters for a maximum
  // of three, and Kept still holds "abc".
  EXPECT_EQ(MessageOf<EKxInspectorData>([&] { S->SetAsString("abcd"); }), RsEKxInspDataStrTooLong);
  EXPECT_EQ(Kept, "abc");
}

TEST_F(InspectorEventData, RowsOfOneParentNameAndTypeShareTheirData) {
  auto* A = TKxInspectorEventData::New(Root(), "Speed", TypeInfo<Integer>());
  auto* B = TKxInspectorEventData::New(Root(), "Speed", TypeInfo<Integer>());
  // Same name and type as the first two rows, but hung under row A instead of the root.
  auto* Other = TKxInspectorEventData::New(A, "Speed", TypeInfo<Integer>());
  auto* Renamed = TKxInspectorEventData::New(Root(), "speed", TypeInfo<Integer>());
  ASSERT_TRUE(A && B && Other && Renamed);
  // The rows themselves are separate objects; what they share is the data behind them.
  EXPECT_NE(A, B);
  EXPECT_EQ(A->GetData(), B->GetData());
  EXPECT_NE(A->GetData(), Other->GetData()) << "another parent";
  EXPECT_NE(A->GetData(), Renamed->GetData()) << "names compare with case";

  // The same method bound to another object replaces the handler.
  Handlers H1, H2;
  H1.Value = 1;
  H2.Value = 2;
  auto* D = EventDataOf(A);
  D->SetOnGetAsOrdinal(TKxInspAsInt64::Bind<&Handlers::Get>(&H1));
  EXPECT_EQ(D->GetAsOrdinal(), 1);
  // Both handlers bind the same method and differ just in the object. If setting a handler
  // compared methods alone, H1 would stay in place and the next read would give 1.
  D->SetOnGetAsOrdinal(TKxInspAsInt64::Bind<&Handlers::Get>(&H2));
  EXPECT_EQ(D->GetAsOrdinal(), 2);
  EXPECT_EQ(D->GetOnGetAsOrdinal().Data(), &H2);
}

TEST_F(InspectorEventData, AHandlerThatClearsTheRowsEndsTheWriteSafely) {
  Int64 Got = 0;
  auto* D = EventDataOf(TKxInspectorEventData::New(Root(), "Count", TypeInfo<Integer>()));
  D->SetOnGetAsOrdinal(TKxInspAsInt64([](TObject*, Int64& V) { V = 1; }));
  // The handler removes the row whose write is still running, so the data object must get through
  // the rest of SetAsOrdinal without relying on that row.
  D->SetOnSetAsOrdinal(TKxInspAsInt64([&](TObject*, Int64& V) {
    Got = V;
    Root()->Clear();  // the application shows something else now
  }));
  D->SetAsOrdinal(5);
  // From here on D is left alone, because the row that held it is gone. The checks use the
  // captured value and the root.
  EXPECT_EQ(Got, 5);
  EXPECT_EQ(Root()->GetCount(), 0);
}

// ---------------------------------------------------------------------------
// Configuration text through INI-file data
// ---------------------------------------------------------------------------
class InspectorConfData : public InspectorFixture {
 protected:
  // A fresh INI object per test keeps keys from leaking between tests. As a member it is destroyed
  // after TearDown, so the rows go before the file they read.
  void SetUp() override {
    InspectorFixture::SetUp();
    Ini = std::make_unique<TMemIniFile>(String());
  }
  // K serves as both the row's name and the key in section Main. Without F the fixture's own file
  // is used. A call always adds a row, even for a key that already has one, and returns the row's
  // data or null.
  TKxInspectorINIFileData* Key(const String& K, PTypeInfo T, TCustomIniFile* F = nullptr) {
    auto* Item = TKxInspectorINIFileData::New(Root(), K, "Main", K, T, F ? F : Ini.get());
    return dynamic_cast<TKxInspectorINIFileData*>(Item ? Item->GetData() : nullptr);
  }
  // Reads the file object directly, past the inspector's data. The default text tells an absent
  // key from one with an empty value.
  String Stored(const String& K) { return Ini->ReadString("Main", K, "(missing)"); }
  std::unique_ptr<TMemIniFile> Ini;
};

TEST_F(InspectorConfData, EveryKindIsStoredAsTextAndReadBack) {
  using TSetOfPet = Set<TPet>;
  struct Case {
    const char* Key;
    PTypeInfo Type;
    Int64 Ordinal;
    const char* Text;
  };
  // Visible ASCII characters are stored as themselves, while the tab, the space and 233 are
  // written as # and their code. The set value 0b101 has bits 0 and 2 on, which gives
  // [ptCat,ptFish].
  const Case Ordinals[] = {
      {"Letter", TypeInfo<Char>(), 65, "A"},          {"Tab", TypeInfo<Char>(), 9, "#9"},
      {"Space", TypeInfo<Char>(), 32, "#32"},         {"Tilde", TypeInfo<WideChar>(), 126, "~"},
      {"Accent", TypeInfo<WideChar>(), 233, "#233"},  {"Count", TypeInfo<Integer>(), -42, "-42"},
      {"Pet", TypeInfo<TPet>(), ptFish, "ptFish"},    {"On", TypeInfo<Boolean>(), 1, "True"},
      {"Pets", TypeInfo<TSetOfPet>(), 0b101, "[ptCat,ptFish]"},
  };
  for (const Case& C : Ordinals) {
    SCOPED_TRACE(C.Key);
    auto* D = Key(C.Key, C.Type);
    ASSERT_TRUE(D);
    EXPECT_FALSE(D->IsAssigned()) << "no key yet";
    // Reading an absent key raises instead of passing off 0 as a stored value.
    EXPECT_EQ(MessageOf<EKxInspectorData>([&] { D->GetAsOrdinal(); }), RsEKxInspDataNotAssigned);
    D->SetAsOrdinal(C.Ordinal);  // writing makes the key
    EXPECT_EQ(Stored(C.Key), C.Text);
    // Reading parses the stored text again, so this closes the round trip from ordinal to text and
    // back.
    EXPECT_EQ(D->GetAsOrdinal(), C.Ordinal);
  }
  // Text typed into a file by hand reads as well: one Unicode character is
  // its code, a number stands for a Boolean as the INI file writes it.
  Ini->WriteString("Main", "Accent", "\xC3\xA9");
  // The two bytes C3 A9 are the UTF-8 form of U+00E9, which is 233, the same value that "#233"
  // gave in the loop.
  EXPECT_EQ(Key("Accent", TypeInfo<WideChar>())->GetAsOrdinal(), 233);
  Ini->WriteString("Main", "On", "0");
  EXPECT_EQ(Key("On", TypeInfo<Boolean>())->GetAsOrdinal(), 0);

  auto* F = Key("Ratio", TypeInfo<Double>());
  F->SetAsFloat(2.5);
  EXPECT_EQ(Stored("Ratio"), "2.5");
  EXPECT_EQ(F->GetAsFloat(), 2.5);
  auto* Big = Key("Big", TypeInfo<Int64>());
  // The lowest Int64 has no positive counterpart, so this value catches code that parses the
  // digits first and negates afterwards.
  Big->SetAsInt64(INT64_MIN);
  EXPECT_EQ(Stored("Big"), "-9223372036854775808");
  EXPECT_EQ(Big->GetAsInt64(), INT64_MIN);
  auto* Title = Key("Title", TypeInfo<String>());
  Title->SetAsString("Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC");
  EXPECT_EQ(Stored("Title"), "Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC");
  // A string key refuses the other accessors, and the message names the kind of access that was
  // asked for.
  EXPECT_EQ(MessageOf<EKxInspectorData>([&] { Title->GetAsFloat(); }), "The value cannot be accessed as Float");
  EXPECT_EQ(MessageOf<EKxInspectorData>([&] { Title->GetAsMethod(); }), "The value cannot be accessed as TMethod");
  auto* Pets = Key("Pets", TypeInfo<TSetOfPet>());
  // 32 bytes hold 256 bits, the largest set there can be. The key still holds the text written in
  // the loop above, and ptCat and ptFish land in bits 0 and 2 of the first byte.
  unsigned char Buf[32] = {};
  Pets->GetAsSet(Buf);
  EXPECT_EQ(Buf[0], 0b101);
}

TEST_F(InspectorConfData, ValuesOutsideTheTypeAreRefusedNotCut) {
  Ini->WriteString("Main", "Small", "300");
  auto* Small = Key("Small", TypeInfo<Byte>());
  // INI data checks the range when reading too. Event data would cut 300 to eight bits and return
  // 44.
  EXPECT_EQ(MessageOf<ERangeError>([&] { Small->GetAsOrdinal(); }), Format(SOutOfRange, {0, 255}));
  EXPECT_EQ(MessageOf<ERangeError>([&] { Small->SetAsOrdinal(256); }), Format(SOutOfRange, {0, 255}));
  EXPECT_EQ(Stored("Small"), "300") << "nothing written";
  auto* Pet = Key("Pet", TypeInfo<TPet>());
  // ptFish is 2, so 3 is the first ordinal without a name. The refusal comes before the write, and
  // the key isn't even created.
  EXPECT_EQ(MessageOf<ERangeError>([&] { Pet->SetAsOrdinal(3); }), Format(SOutOfRange, {0, 2}));
  EXPECT_EQ(Stored("Pet"), "(missing)");
  Ini->WriteString("Main", "Pet", "ptHorse");
  // -1 lies outside 0 to 2 and so can't be mistaken for a pet. Unlike a number out of range, an
  // unknown name raises nothing on reading.
  EXPECT_EQ(Pet->GetAsOrdinal(), -1) << "an unknown name";
  // A character outside the type, and text that is no character's form.
  auto* Letter = Key("Letter", TypeInfo<WideChar>());
  // These four bytes are one character, U+1F600 or 128512, which is above the 65535 a WideChar can
  // hold.
  Ini->WriteString("Main", "Letter", "\xF0\x9F\x98\x80");
  EXPECT_EQ(MessageOf<ERangeError>([&] { Letter->GetAsOrdinal(); }), Format(SOutOfRange, {0, 65535}));
  Ini->WriteString("Main", "Letter", "\xC3\xA9x");
  // The message names just "x": the two bytes before it count as one character, and what follows
  // that character is tried as a number.
  EXPECT_EQ(MessageOf<EConvertError>([&] { Letter->GetAsOrdinal(); }), Format(SInvalidInteger, {String("x")}));
  auto* Code = Key("Code", NewShortStringTypeInfo("String2", 2));
  Code->SetAsString("ab");
  EXPECT_EQ(Stored("Code"), "ab");
  EXPECT_EQ(MessageOf<EKxInspectorData>([&] { Code->SetAsString("abc"); }), RsEKxInspDataStrTooLong);
}

TEST_F(InspectorConfData, FloatsReadTheOtherLocalesDecimalCharacterAndRowsShowText) {
  // FormatSettings is global, so the copy has to be put back, or the comma would carry over into
  // later tests.
  const TFormatSettings Saved = FormatSettings;
  FormatSettings.DecimalSeparator = ',';
  FormatSettings.ThousandSeparator = '.';
  Ini->WriteString("Main", "Ratio", " 1.25 ");
  auto* Item = TKxInspectorINIFileData::New(Root(), "Ratio", "Main", "Ratio", TypeInfo<Double>(), Ini.get());
  auto* D = dynamic_cast<TKxInspectorINIFileData*>(Item->GetData());
  // The point is the thousand separator here, yet the text reads as 1.25 and not as 125. The
  // blanks around the number are ignored.
  EXPECT_EQ(D->GetAsFloat(), 1.25);
  D->SetAsFloat(0.5);
  // Writing uses the current locale's comma, although the value it replaces was written with a
  // point.
  EXPECT_EQ(Stored("Ratio"), "0,5");
  FormatSettings = Saved;
  // A text that is no number shows as it is in a float row.
  Ini->WriteString("Main", "Ratio", "about two");
  EXPECT_TRUE(Item->InheritsFrom(TKxInspectorFloatItem::StaticClass()));
  EXPECT_EQ(Item->GetDisplayValue(), "about two");
  EXPECT_EQ(D->ForceString(), "about two");
}

TEST_F(InspectorConfData, KeysDifferingInCaseShareDataOnlyWithinOneFile) {
  TMemIniFile Other{String()};
  auto* A = Key("Width", TypeInfo<Integer>());
  // The row is named "W", and section and key differ from A's in case. The row name has no part in
  // the sharing, and both the section and the key are matched without case.
  auto* B = dynamic_cast<TKxInspectorINIFileData*>(
      TKxInspectorINIFileData::New(Root(), "W", "MAIN", "width", TypeInfo<Integer>(), Ini.get())->GetData());
  // Same section, key and type as A, but in another file object, which is enough to keep the data
  // apart.
  auto* C = Key("Width", TypeInfo<Integer>(), &Other);
  EXPECT_EQ(A, B);
  EXPECT_NE(A, C);
  EXPECT_EQ(MessageOf<EKxInspectorData>(
                [&] { TKxInspectorINIFileData::New(Root(), "X", "Main", "X", TypeInfo<Integer>(), nullptr); }),
            RsEKxAssertINIFile);
  // The section event is spelled out by its type so that the call goes to the overload for whole
  // files, which must refuse a null file as well.
  EXPECT_EQ(MessageOf<EKxInspectorData>([&] { TKxInspectorINIFileData::New(Root(), nullptr, TKxInspConfSectionEvent(), nullptr); }),
            RsEKxAssertINIFile);
}

TEST_F(InspectorConfData, KeysTheFileTellsApartKeepTheirOwnRows) {
  // A case-sensitive file holds Width and width as two keys; any INI file
  // folds ASCII letters only, so the keys Ã and Ã¤ are two as well.
  struct Case {
    bool CaseSensitive;
    const char* Text;
    std::vector<String> Shown;
  };
  // In the second text C3 84 and C3 A4 are a capital and a small letter outside ASCII. They stay
  // two keys even though case is ignored, so three rows are expected.
  const Case Cases[] = {
      {true, "[M]\nWidth=1\nwidth=2\n", {"1", "2"}},
      {false, "[M]\n\xC3\x84=3\n\xC3\xA4=4\nWIDTH=5\n", {"3", "4", "5"}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    TMemIniFile File{String()};
    File.SetCaseSensitive(C.CaseSensitive);
    auto Lines = std::make_unique<TStringList>();
    Lines->SetText(C.Text);
    File.SetStrings(Lines.get());
    // Without a key handler the section gives a row for each of its keys, in the order of the
    // text.
    auto Items = TKxInspectorINIFileData::New(Root(), "M", &File, nullptr);
    std::vector<String> Shown;
    for (auto* I : Items) Shown.push_back(I->GetDisplayValue());
    EXPECT_EQ(Shown, C.Shown);
    // Writing through the second row exposes wrongly shared data: the first row would then show
    // "9" too.
    Items[1]->SetDisplayValue("9");
    EXPECT_EQ(Items[0]->GetDisplayValue(), C.Shown[0]) << "the other key keeps its value";
    // Names the file takes for one key share one row's data.
    auto* Same = TKxInspectorINIFileData::New(Root(), "S", "M", Items[0]->GetDisplayName(), TypeInfo<String>(), &File);
    EXPECT_EQ(Same->GetData(), Items[0]->GetData());
    // File is local to the loop body, so its rows are removed while it still exists, and the next
    // case starts under an empty root.
    Root()->Clear();
  }
}

TEST_F(InspectorConfData, AKeyHandlerThatRaisesLeavesNoEmptyCategory) {
  auto Lines = std::make_unique<TStringList>();
  Lines->SetText("[A]\nx=1\n[B]\ny=2\n");
  Ini->SetStrings(Lines.get());
  EXPECT_EQ(MessageOf<Exception>([&] {
              TKxInspectorINIFileData::New(
                  Root(), Ini.get(), nullptr, TKxInspConfKeyEvent([](const String& Section, String&, PTypeInfo&, bool&) {
                    // The raise comes at key y, when section A and its row are already complete.
                    // The caller gets the exception, A stays, and nothing of B may remain.
                    if (Section == "B") throw Exception("refused");
                  }));
            }),
            "refused");
  ASSERT_EQ(Root()->GetCount(), 1);
  EXPECT_EQ(Root()->GetItems(0)->GetName(), "A");
  EXPECT_EQ(Root()->GetItems(0)->GetCount(), 1);
}

TEST_F(InspectorConfData, AWholeFileGivesACategoryPerSectionWithRows) {
  auto Lines = std::make_unique<TStringList>();
  Lines->SetText("[Skip]\nA=1\n[Window]\nWidth=640\nTitle=Main\nSecret=x\n[Empty]\n");
  Ini->SetStrings(Lines.get());
  std::vector<String> Asked;
  auto Items = TKxInspectorINIFileData::New(
      Root(), Ini.get(), TKxInspConfSectionEvent([&](String& Name, bool& Parse) {
        // The name is recorded before it is changed below, so Asked holds the names as the file
        // has them.
        Asked.push_back(Name);
        Parse = Name != "Skip";
        if (Name == "Window") Name = "The window";
      }),
      TKxInspConfKeyEvent([](const String& Section, String& Name, PTypeInfo& T, bool& Allow) {
        // The key handler gets the section's name from the file, not the changed caption. This
        // also proves that no key of Skip is offered.
        EXPECT_EQ(Section, "Window");
        Allow = Name != "Secret";
        // Title leaves T as it came and still gets a row, which shows its text.
        if (Name == "Width") T = TypeInfo<Integer>();
      }));
  EXPECT_EQ(Asked, (std::vector<String>{"Skip", "Window", "Empty"})) << "sections in the file's order";
  // Skip was turned down by its handler and Empty has no keys, so neither leaves a category
  // behind.
  ASSERT_EQ(Root()->GetCount(), 1) << "only the window has rows";
  auto* Cat = dynamic_cast<TKxInspectorCustomCategoryItem*>(Root()->GetItems(0));
  ASSERT_TRUE(Cat);
  // Changing Name in the section handler alters the caption alone; the category keeps the file's
  // section name as its own.
  EXPECT_EQ(Cat->GetName(), "Window");
  EXPECT_EQ(Cat->GetDisplayName(), "The window");
  // The result lists the key rows, Width and Title, without the category that holds them.
  ASSERT_EQ(Items.size(), 2u);
  EXPECT_EQ(Items[0]->GetDisplayName(), "Width");
  EXPECT_TRUE(Items[0]->InheritsFrom(TKxInspectorIntegerItem::StaticClass()));
  EXPECT_EQ(Items[1]->GetDisplayValue(), "Main");
  EXPECT_EQ(Items[0]->GetParent(), Cat);
}

}  // namespace kxtest::srctest

// ---------------------------------------------------------------------------
// An INI file edited through the inspector
// ---------------------------------------------------------------------------
namespace insptest::srctest {

// Binary mode keeps line ends and a byte order mark as they are, so tests can compare the file
// byte for byte. A file that can't be opened gives an empty string.
String ReadFile(const String& Name) {
  std::ifstream In(Name, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

class InspectorIniFile : public InspectorUiFixture {
 protected:
  void SetUp() override {
    InspectorUiFixture::SetUp();
    Insp->BeforeItemCreate = nullptr;  // the typed rows
    // The process number keeps test programs that run at the same time from sharing one file.
    FileName = (std::filesystem::temp_directory_path() / ("kx-insp-" + std::to_string(getpid()) + ".ini")).string();
  }
  void TearDown() override {
    // The inspector goes first, then the file on disk. File objects that are local to a test are
    // already destroyed by now, so the rows here must bear being freed after their file object.
    InspectorUiFixture::TearDown();
    std::filesystem::remove(FileName);
  }
  String FileName;
};

TEST_F(InspectorIniFile, TypedValuesLandInTheFileWhichKeepsItsLayout) {
  {
    // The inner block closes the stream, so the text is on disk before the INI object opens the
    // file.
    std::ofstream Out(FileName, std::ios::binary);
    Out << "; settings\n[Window]\nTitle=Old\n# kept\nWidth=100\nUnknown = keep me\nVisible=True\n\n[Other]\nX=1\n";
  }
  TIniFile Ini(FileName);
  auto Items = TKxInspectorINIFileData::New(
      Insp->GetRoot(), &Ini, nullptr, TKxInspConfKeyEvent([](const String&, String& Name, PTypeInfo& T, bool& Allow) {
        if (Name == "Width") T = TypeInfo<Integer>();
        if (Name == "Visible") T = TypeInfo<Boolean>();
        // Unknown gets no row, but its line, with the blanks around the equals sign, must still
        // survive the edits to its neighbours.
        Allow = Name != "Unknown";
      }));
  // Title, Width and Visible from Window, and X from Other.
  ASSERT_EQ(Items.size(), 4u);
  Insp->GetRoot()->ExpandItems(true);
  Pump();
  Shoot();

  Pick("Title");
  // Characters of two, three and four UTF-8 bytes go through the editor, the row and the file.
  Type("Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80");
  Key(VK_RETURN);
  Pick("Width");
  Type("640");
  Key(VK_RETURN);
  Pick("Visible");
  Type("False");
  Key(VK_RETURN);
  Pick("X");
  Type("x=y");  // '=' is allowed in a value
  Key(VK_RETURN);
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? String() : Errors[0]);
  // The whole file is compared, so a lost comment, blank line or change of order fails as surely
  // as a wrong value. X=x=y reads back as x=y because the first equals sign ends the key.
  EXPECT_EQ(ReadFile(FileName),
            "; settings\n[Window]\nTitle=Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80\n# kept\n"
            "Width=640\nUnknown = keep me\nVisible=False\n\n[Other]\nX=x=y\n");

  // Text that is no number is refused and the file keeps the old value.
  Pick("Width");
  Type("wide");
  Key(VK_RETURN);
  EXPECT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Ini.ReadString("Window", "Width", ""), "640");
  // Another program changing the file: the row reads it afresh.
  {
    // A second object writes to the same file behind Ini's back. The row must then show 800 and
    // not the 640 it wrote itself.
    TIniFile Peer(FileName);
    Peer.WriteString("Window", "Width", "800");
  }
  EXPECT_EQ(Row("Width")->GetDisplayValue(), "800");
}

TEST_F(InspectorIniFile, ABomCrlfFileWithUnicodeNamesAndARepeatedKeyIsEditedInPlace) {
  // Starts with the UTF-8 byte order mark, ends its lines with CR LF, and holds Titre twice in a
  // section with a non-ASCII name.
  const String Before =
      "\xEF\xBB\xBF[Fen\xC3\xAAtre]\r\nTitre=Vieux\r\nTitre=Doublon\r\nNote=a=b;c\r\n";
  {
    std::ofstream Out(FileName, std::ios::binary);
    Out << Before;
  }
  TIniFile Ini(FileName);
  auto Items = TKxInspectorINIFileData::New(Insp->GetRoot(), &Ini, nullptr, nullptr);
  ASSERT_EQ(Items.size(), 2u) << "a repeated key is one row";
  EXPECT_EQ(Items[0]->GetParent()->GetDisplayName(), "Fen\xC3\xAAtre");
  EXPECT_EQ(Items[0]->GetDisplayValue(), "Vieux") << "the first of a repeated key counts";
  // The value starts after the first equals sign, and a semicolon inside it doesn't begin a
  // comment.
  EXPECT_EQ(Items[1]->GetDisplayValue(), "a=b;c");
  Items[0]->SetDisplayValue("Neu \xE6\x97\xA5");
  Items[1]->SetDisplayValue("x=1; y");
  // The write goes to the first Titre, the one that was read, and leaves the second alone. The
  // byte order mark and the CR LF line ends stay.
  EXPECT_EQ(ReadFile(FileName), "\xEF\xBB\xBF[Fen\xC3\xAAtre]\r\nTitre=Neu \xE6\x97\xA5\r\nTitre=Doublon\r\n"
                                "Note=x=1; y\r\n");
}

// The file object is freed while its rows are shown and one is being edited:
// the rows stay, show that nothing is behind them, and refuse writes with an
// error instead of reaching into the freed object.
TEST_F(InspectorIniFile, RowsOutliveTheirFileObject) {
  {
    std::ofstream Out(FileName, std::ios::binary);
    Out << "[Window]\nTitle=Old\nWidth=100\n";
  }
  // Made with new so that the test can free it while the rows are still on screen.
  auto* Ini = new TMemIniFile(FileName);
  auto Items = TKxInspectorINIFileData::New(Insp->GetRoot(), Ini, nullptr, nullptr);
  ASSERT_EQ(Items.size(), 2u);
  TKxCustomInspectorData* Title = Items[0]->GetData();
  Insp->GetRoot()->ExpandItems(true);
  Pump();
  Pick("Title");
  // No Return follows, so the edit is still open when the file object goes.
  Type("\xCE\xBB");
  delete Ini;
  // Painting asks the rows for their text, which they must now give without touching the file.
  Repaint();
  Shoot();
  EXPECT_FALSE(Title->IsInitialized());
  EXPECT_EQ(Items[0]->GetValueText(), "(uninitialized)");
  EXPECT_EQ(kxtest::srctest::MessageOf<EKxInspectorData>([&] { Title->SetAsString("x"); }), RsEKxInspDataNotInit);
  EXPECT_THROW(Title->GetAsString(), EKxInspectorData);
  // Typing on and committing, then clicking and typing into the other row,
  // reach no freed memory and store nothing.
  Type("\xF0\x9F\x98\x80");
  // Commits the edit that was opened before the file went, which yields the one error expected
  // below. Width is picked afterwards and reports nothing.
  Key(VK_RETURN);
  Pick("Width");
  Type("7");
  Key(VK_RETURN);
  Repaint();
  // Only the edit that was open when the file went reports, once.
  EXPECT_EQ(Errors, std::vector<String>{RsEKxInspDataNotInit});
  EXPECT_EQ(ReadFile(FileName), "[Window]\nTitle=Old\nWidth=100\n");
  // A new object for the same file (perhaps at the freed one's address)
  // gets rows of its own.
  TMemIniFile Again(FileName);
  auto* Fresh = TKxInspectorINIFileData::New(Insp->GetRoot(), "T", "Window", "Title", TypeInfo<String>(), &Again);
  ASSERT_TRUE(Fresh);
  // Title is still held by the old row, so the two pointers can be compared. Data matched by the
  // file object's address alone could hand the dead object to the new row.
  EXPECT_NE(Fresh->GetData(), Title);
  EXPECT_EQ(Fresh->GetDisplayValue(), "Old");
}

}  // namespace insptest::srctest
