/*
 * Checks that settings written to an ini, XML or registry storage read back unchanged, and how
 * each handles paths, defaults, damaged input and files. The StorageBackEnd tests run once per
 * back end: SetUp makes a storage, the test writes to it, and Reopened gives a second one that
 * knows only what was really stored. Later tests cover property engines, the calls that reach an
 * overriding storage, and the exact text and file handling of the ini and XML storages. The
 * registry store and the list of engines belong to the whole process, so tests that use them have
 * to clear what they leave or find there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "KxAppIniStorage.h"
#include "KxAppRegistryStorage.h"
#include "KxAppXMLStorage.h"
#include "SysUtils.h"
#include "TypInfo.h"
#include "Units.h"

using namespace kx;

namespace {

// mkdtemp replaces the six X characters in place, so it needs the string's own writable buffer.
// The result ends with a path delimiter, and callers append file names directly. A failure gives
// an empty text.
String MakeTempDir() {
  String T = GetTempDirectory() + "kxstorage-XXXXXX";
  char* D = mkdtemp(T.data());
  return D ? IncludeTrailingPathDelimiter(D) : String();
}

// The empty name that MakeTempDir returns on failure runs no command at all.
void RemoveTree(const String& Dir) {
  if (!Dir.empty()) std::system(("rm -rf '" + Dir + "'").c_str());
}

// A missing file reads as an empty text, so the comparison in the test fails instead of the
// reading.
String ReadFileText(const String& Name) {
  std::ifstream F(Name, std::ios::binary);
  std::stringstream S;
  S << F.rdbuf();
  return S.str();
}

// The stream closes on return, so the whole text is in the file before a storage looks at it.
void WriteFileText(const String& Name, const String& Text) {
  std::ofstream F(Name, std::ios::binary);
  F << Text;
}

// The three back ends behind one interface: make a storage, and make a
// second one that sees what the first one stored (through its text for the
// file storages, through the same key for the registry).
struct TBackEnd {
  const char* Name;
  std::function<std::unique_ptr<TKxCustomAppStorage>()> Make;
  std::function<std::unique_ptr<TKxCustomAppStorage>(TKxCustomAppStorage*)> Reopen;
};

// Reopen hands the first storage's text to a new object without touching a file, so whatever
// GetAsString leaves out is lost to the test. The cast holds because the storage passed in came
// from Make of the same T.
template <class T>
TBackEnd FileBackEnd(const char* Name) {
  return {Name, [] { return std::make_unique<T>(nullptr); },
          [](TKxCustomAppStorage* S) {
            auto R = std::make_unique<T>(nullptr);
            R->SetAsString(static_cast<T*>(S)->GetAsString());
            return std::unique_ptr<TKxCustomAppStorage>(std::move(R));
          }};
}

// Each storage made here uses the same root key, which is how a second one sees the values of the
// first.
std::unique_ptr<TKxCustomAppStorage> MakeRegistryStorage() {
  // Switching stores drops what the process holds: switch once.
  static const bool InMemory = (RegistryUseMemoryStore(true), true);
  (void)InMemory;
  auto S = std::make_unique<TKxAppRegistryStorage>(nullptr);
  S->SetRoot("Software\\KxStorageTest");
  return S;
}

TBackEnd RegistryBackEnd() {
  return {"Registry",
          [] {
            // The memory store outlives a single test, so Make empties the key of what the test
            // before left there. Reopen must not do this, or it would remove the very values it is
            // meant to find.
            auto S = MakeRegistryStorage();
            S->DeleteSubTree("");
            return S;
          },
          [](TKxCustomAppStorage*) { return MakeRegistryStorage(); }};
}

class StorageBackEnd : public ::testing::TestWithParam<TBackEnd> {
 protected:
  void SetUp() override {
    S = GetParam().Make();
    // An ini file has no place for a value outside a section, so values in the root folder need a
    // default section. For the other back ends the cast gives null and nothing is set.
    if (auto* Ini = dynamic_cast<TKxCustomAppIniStorage*>(S.get())) Ini->SetDefaultSection("General");
  }
  // The default section is a setting of the object and is not part of the stored text, so the
  // second storage has to be given it again.
  std::unique_ptr<TKxCustomAppStorage> Reopened() {
    auto R = GetParam().Reopen(S.get());
    if (auto* Ini = dynamic_cast<TKxCustomAppIniStorage*>(R.get())) Ini->SetDefaultSection("General");
    return R;
  }
  std::unique_ptr<TKxCustomAppStorage> S;
};

INSTANTIATE_TEST_SUITE_P(AppStorage, StorageBackEnd,
                         ::testing::Values(FileBackEnd<TKxAppIniFileStorage>("Ini"),
                                           FileBackEnd<TKxAppXMLFileStorage>("Xml"), RegistryBackEnd()),
                         [](const auto& Info) { return String(Info.param.Name); });

// These cover what an ini line could lose or misread, such as outer blanks, quotes, comment signs
// and line breaks, and what XML has to escape. The backslash followed by n must stay two
// characters. There is no zero character, because the XML storage refuses it.
const char* const OddTexts[] = {
    "plain", "", "  leading and trailing  ", "\"quoted\"", "\"", "a \"b\" c", "line1\r\nline2\nline3\r",
    "tab\there", "100% & <tag> ]]>", "C:\\dir\\new", "\\n is not a line break", "äöü €", "\x01\x02\x7F",
    "= ; # [x]"};

TEST_P(StorageBackEnd, EveryValueKindReadsBackAsWritten) {
  // Besides the ends of the byte range there are a backslash and a double quote, which would
  // matter if bytes were kept as plain text.
  const unsigned char Bytes[] = {0, 1, 127, 128, 255, 0x5C, 0x22};
  TDateTime When = EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 58, 123);
  // Written as a subtraction because 2147483648 alone does not fit an int, and the minus sign
  // would be applied only afterwards.
  S->WriteInteger("Kinds\\Int", -2147483647 - 1);
  S->WriteInteger("Kinds\\Max", 2147483647);
  S->WriteFloat("Kinds\\Float", 0.1);
  S->WriteFloat("Kinds\\Huge", -1.5e300);
  S->WriteBinary("Kinds\\Bin", Bytes, sizeof Bytes);
  S->WriteDateTime("Kinds\\When", When);
  S->WriteDateTime("Kinds\\Old", -700.25);
  S->WriteBoolean("Kinds\\Yes", true);
  S->WriteBoolean("Kinds\\No", false);
  S->WriteEnumeration("Kinds\\Enum", taCenter);
  S->WriteSet("Kinds\\Set", Set<TAlignment>{taLeftJustify, taCenter});
  for (size_t I = 0; I < std::size(OddTexts); ++I) S->WriteString("Texts\\T" + IntToStr(Integer(I)), OddTexts[I]);

  auto R = Reopened();
  EXPECT_EQ(R->ReadInteger("Kinds\\Int", 0), -2147483647 - 1);
  EXPECT_EQ(R->ReadInteger("Kinds\\Max", 0), 2147483647);
  // Compared exactly: 0.1 has no exact binary form, so the stored text needs enough digits to give
  // the same double again.
  EXPECT_EQ(double(R->ReadFloat("Kinds\\Float", 0)), 0.1);
  EXPECT_EQ(double(R->ReadFloat("Kinds\\Huge", 0)), -1.5e300);
  unsigned char Back[16] = {};
  // The buffer is larger than the data. The result is the number of bytes stored, 7, and not the
  // size of the buffer.
  ASSERT_EQ(R->ReadBinary("Kinds\\Bin", Back, sizeof Back), Integer(sizeof Bytes));
  EXPECT_EQ(0, std::memcmp(Back, Bytes, sizeof Bytes));
  // Dates are counted in days, so the tolerance of 1e-9 is less than a tenth of a millisecond and
  // the 123 milliseconds still have to be right.
  EXPECT_NEAR(R->ReadDateTime("Kinds\\When", 0), When, 1e-9);
  EXPECT_NEAR(R->ReadDateTime("Kinds\\Old", 0), -700.25, 1e-9);
  // In each read of a Boolean the default is the opposite of what was stored, so a value that is
  // not found cannot pass for a correct one.
  EXPECT_TRUE(R->ReadBoolean("Kinds\\Yes", false));
  EXPECT_FALSE(R->ReadBoolean("Kinds\\No", true));
  EXPECT_EQ(R->ReadEnumeration("Kinds\\Enum", taLeftJustify), taCenter);
  EXPECT_EQ(R->ReadSet("Kinds\\Set", Set<TAlignment>{}), (Set<TAlignment>{taLeftJustify, taCenter}));
  for (size_t I = 0; I < std::size(OddTexts); ++I)
    EXPECT_EQ(R->ReadString("Texts\\T" + IntToStr(Integer(I)), "?"), OddTexts[I]) << "text " << I;
}

TEST_P(StorageBackEnd, ValuesNotStoredGiveTheDefault) {
  // One stored value makes the folder Other exist, which separates a missing value in a known
  // folder from a missing folder.
  S->WriteString("Other\\Value", "x");
  unsigned char B[4];
  EXPECT_EQ(S->ReadInteger("Missing\\Int", 17), 17);
  EXPECT_EQ(S->ReadFloat("Missing\\F", 2.5), 2.5);
  EXPECT_EQ(S->ReadString("Other\\Missing", "def"), "def");
  // Binary data takes no default. A value that is not there reports 0 bytes.
  EXPECT_EQ(S->ReadBinary("Missing\\B", B, 4), 0);
  EXPECT_EQ(S->ReadDateTime("Missing\\D", 123.5), 123.5);
  EXPECT_TRUE(S->ReadBoolean("Missing\\Bool", true));
  EXPECT_EQ(S->ReadEnumeration("Missing\\E", taRightJustify), taRightJustify);
  EXPECT_EQ(S->ReadSet("Missing\\S", Set<TAlignment>{taCenter}), Set<TAlignment>{taCenter});
  EXPECT_FALSE(S->ValueStored("Other\\Missing"));
  EXPECT_TRUE(S->ValueStored("Other\\Value"));
  EXPECT_FALSE(S->PathExists("Missing"));
  EXPECT_TRUE(S->PathExists("Other"));
}

TEST_P(StorageBackEnd, OptionsChooseHowValuesAreKeptAndAllReadBack) {
  // The options are set against each other on purpose: Booleans, enumerations and dates as
  // numbers, sets and floats as text. The plain reads further down show which form was written.
  auto* O = S->GetStorageOptions();
  O->SetBooleanAsString(false);
  O->SetEnumerationAsString(false);
  O->SetSetAsString(true);
  O->SetDateTimeAsString(false);
  O->SetFloatAsString(true);
  S->WriteBoolean("O\\B", true);
  S->WriteEnumeration("O\\E", taRightJustify);
  S->WriteSet("O\\S", Set<TAlignment>{taRightJustify});
  S->WriteDateTime("O\\D", 45000.5);
  S->WriteFloat("O\\F", 1.25);
  EXPECT_EQ(S->ReadInteger("O\\B", 0), 1);
  // taRightJustify is the second name of its type, so its ordinal 1 is what was kept.
  EXPECT_EQ(S->ReadInteger("O\\E", 0), 1);
  EXPECT_EQ(S->ReadString("O\\S"), "[taRightJustify]");
  // The date is stored as its day number, with .5 for noon, so it reads as a plain float.
  EXPECT_EQ(S->ReadFloat("O\\D", 0), 45000.5);
  // Reading does not depend on how the options are set now.
  auto R = Reopened();
  // The second storage is a new object with its own options, so the reads have to recognise the
  // form from the stored value itself.
  EXPECT_TRUE(R->ReadBoolean("O\\B", false));
  EXPECT_EQ(R->ReadEnumeration("O\\E", taCenter), taRightJustify);
  EXPECT_EQ(R->ReadSet("O\\S", Set<TAlignment>{}), Set<TAlignment>{taRightJustify});
  EXPECT_EQ(R->ReadFloat("O\\F", 0), 1.25);
}

TEST_P(StorageBackEnd, TextsThatDoNotConvertRaiseOrGiveTheDefaultWhenAsked) {
  S->WriteString("Bad\\Number", "twelve");
  S->WriteString("Bad\\Bool", "perhaps");
  S->WriteString("Bad\\Enum", "taNowhere");
  // Raising is what happens without setting the option. The same stored texts are read again below
  // with it on, and then the default comes back.
  EXPECT_THROW(S->ReadInteger("Bad\\Number", 1), EConvertError);
  EXPECT_THROW(S->ReadFloat("Bad\\Number", 1), EConvertError);
  EXPECT_THROW(S->ReadBoolean("Bad\\Bool", true), EConvertError);
  EXPECT_THROW(S->ReadEnumeration("Bad\\Enum", taCenter), EConvertError);
  S->GetStorageOptions()->SetDefaultIfReadConvertError(true);
  EXPECT_EQ(S->ReadInteger("Bad\\Number", 1), 1);
  EXPECT_TRUE(S->ReadBoolean("Bad\\Bool", true));
  EXPECT_EQ(S->ReadEnumeration("Bad\\Enum", taCenter), taCenter);
  // Texts from the Boolean lists and numbers both read as Booleans.
  S->WriteString("Bad\\Y", "yes");
  S->WriteString("Bad\\Zero", "0");
  EXPECT_TRUE(S->ReadBoolean("Bad\\Y", false));
  EXPECT_FALSE(S->ReadBoolean("Bad\\Zero", true));
}

TEST_P(StorageBackEnd, BinaryLargerThanTheBufferRaisesAndLeavesItAlone) {
  const char Data[] = "0123456789";
  S->WriteBinary("B", Data, 10);
  char Buf[4] = {'x', 'x', 'x', 'x'};
  // Ten bytes do not fit into four. The size is checked before anything is copied, so the buffer
  // keeps its first x and the caller gets no cut-off data.
  EXPECT_THROW(S->ReadBinary("B", Buf, 4), EKxAppStorageError);
  EXPECT_EQ(Buf[0], 'x');
}

TEST_P(StorageBackEnd, NamesOfAnyKindComeBackFromEnumeration) {
  // The names clash with ini syntax, with the rules for XML names, or look like an escape
  // themselves, such as "100%" and "_x0041_". Each must be escaped so that it comes back letter
  // for letter.
  const std::vector<String> Names = {"a=b", "[x]", ";c", "#d", " blank ", "100%", "_x0041_", "1st",
                                     "Program Version 0", "äö", "dot.and-dash", "x:y"};
  for (const String& N : Names) {
    // Every name serves as a folder and as the value inside it, so both kinds of name are tested.
    // ConcatPaths joins them into one path.
    S->WriteString(TKxCustomAppStorage::ConcatPaths({"Odd", N, N}), "v" + N);
  }
  auto R = Reopened();
  TStringList Folders, Values;
  R->EnumFolders("Odd", &Folders);
  // The equal count shows that no two names fell together and that none was listed twice.
  EXPECT_EQ(Folders.Count(), Integer(Names.size()));
  for (const String& N : Names) {
    EXPECT_GE(Folders.IndexOf(N), 0) << N;
    R->EnumValues(TKxCustomAppStorage::ConcatPaths({"Odd", N}), &Values);
    ASSERT_EQ(Values.Count(), 1) << N;
    EXPECT_EQ(Values[0], N);
    EXPECT_EQ(R->ReadString(TKxCustomAppStorage::ConcatPaths({"Odd", N, N})), "v" + N);
  }
}

TEST_P(StorageBackEnd, PathsAreRelativeToTheCurrentFolder) {
  S->SetPath("Forms\\Main");
  // The current folder is kept as an absolute path, even when it was set by a relative one.
  EXPECT_EQ(S->GetPath(), "\\Forms\\Main");
  S->WriteInteger("Left", 10);
  S->SetPath("..\\Other");
  EXPECT_EQ(S->GetPath(), "\\Forms\\Other");
  // The step up is resolved against \Forms\Other, so the value lands beside Left in \Forms\Main.
  S->WriteInteger("..\\Main\\Top", 20);
  EXPECT_EQ(S->ReadInteger("\\Forms\\Main\\Left", 0), 10);
  S->SetPath(TKxCustomAppStorage::ConcatPaths({"..", ".."}));
  EXPECT_EQ(S->GetPath(), "\\");
  // Stepping up from the root stays at the root and does not raise.
  S->SetPath("..");
  EXPECT_EQ(S->GetPath(), "\\");
  EXPECT_EQ(S->ReadInteger("Forms\\Main\\Top", 0), 20);
  // Folder and value names are found whatever their case, in every back end.
  EXPECT_EQ(S->ReadInteger("FORMS\\main\\LEFT", 0), 10);
}

TEST_P(StorageBackEnd, DeleteSubTreeRemovesTheFolderAndItsFoldersOnly) {
  S->WriteInteger("Forms\\A", 1);
  S->WriteInteger("Forms\\Sub\\B", 2);
  // FormsX begins with the name of the folder to be deleted. A comparison by prefix without the
  // delimiter would remove it too.
  S->WriteInteger("FormsX\\C", 3);
  S->WriteInteger("Keep\\D", 4);
  S->DeleteSubTree("Forms");
  EXPECT_FALSE(S->PathExists("Forms"));
  EXPECT_FALSE(S->ValueStored("Forms\\Sub\\B"));
  EXPECT_EQ(S->ReadInteger("FormsX\\C", 0), 3);
  S->SetPath("Keep");
  // An empty path means the current folder, here Keep. A single delimiter, used further down,
  // means the whole storage.
  S->DeleteSubTree("");
  S->SetPath("\\");
  EXPECT_FALSE(S->ValueStored("Keep\\D"));
  EXPECT_EQ(S->ReadInteger("FormsX\\C", 0), 3);
  S->DeleteSubTree("\\");
  EXPECT_FALSE(S->ValueStored("FormsX\\C"));
  auto R = Reopened();
  EXPECT_FALSE(R->ValueStored("FormsX\\C"));
}

TEST_P(StorageBackEnd, DeleteValueLeavesItsNeighbours) {
  S->WriteInteger("F\\A", 1);
  S->WriteInteger("F\\B", 2);
  S->DeleteValue("F\\A");
  EXPECT_FALSE(S->ValueStored("F\\A"));
  EXPECT_TRUE(S->ValueStored("F\\B"));
  // This takes the last value of the folder, which must work like any other deletion.
  S->DeleteValue("F\\B");
  EXPECT_FALSE(S->ValueStored("F\\B"));
}

TEST_P(StorageBackEnd, ReadOnlyStorageKeepsWhatIsStored) {
  S->WriteInteger("R\\A", 1);
  S->SetReadOnly(true);
  // On a storage set to read-only, writing and deleting are ignored without an exception, so
  // callers need not ask first. Reading goes on as before.
  S->WriteInteger("R\\A", 2);
  S->WriteString("R\\B", "x");
  S->DeleteSubTree("R");
  EXPECT_EQ(S->ReadInteger("R\\A", 0), 1);
  EXPECT_FALSE(S->ValueStored("R\\B"));
}

TEST_P(StorageBackEnd, StringListsShrinkAndMissingListsLeaveTheTargetAlone) {
  TStringList L;
  L.AddStrings({"one", " two ", "", "four"});
  S->WriteStringList("List", &L);
  L.Clear();
  L.AddStrings({"a", "b"});
  // The shorter list replaces one of four entries. Items are numbered from 0, so Item2 and Item3
  // have to be removed, or they would stay behind as leftovers.
  S->WriteStringList("List", &L);
  auto R = Reopened();
  TStringList Back;
  Back.Add("previous");
  // The result 0 with the target unchanged lets a caller fill in its default lines before reading.
  // A list that is stored replaces the earlier lines, as the next read shows.
  EXPECT_EQ(R->ReadStringList("Nothing", &Back), 0);
  EXPECT_EQ(Back.Text(), "previous\n");
  EXPECT_EQ(R->ReadStringList("List", &Back), 2);
  EXPECT_EQ(Back.Text(), "a\nb\n");
  EXPECT_FALSE(R->ValueStored("List\\Item2"));
  EXPECT_FALSE(R->ValueStored("List\\Item3"));
}

// ---------------------------------------------------------------------------
// Objects
// ---------------------------------------------------------------------------
enum TShade { shLight, shMedium, shDark };
VCL_DECLARE_ENUM(TShade)
VCL_ENUM(TShade, shLight, shMedium, shDark)

class TSampleInner : public TPersistent {
  // A plain object held inside TSample, used to see whether an object property is stored as a
  // folder of its own below its owner.
  VCL_DECLARE_CLASS(TSampleInner, TPersistent)
 public:
  String Note;
  Integer Level = 0;
};
// The names given to Prop are the names the values get in the storage, under the path of the
// object. The factory lets the class be created from its class reference.
VCL_CLASS_EX(TSampleInner, TPersistent, &DefaultFactory<TSampleInner>, {
  Published<TSampleInner>(Rec).Prop("Note", &TSampleInner::Note).Prop("Level", &TSampleInner::Level);
})

class TSampleItem : public TCollectionItem {
  VCL_DECLARE_CLASS(TSampleItem, TCollectionItem)
 public:
  explicit TSampleItem(TCollection* C) : TCollectionItem(C) {}
  String Caption;
  Integer Width = 0;
};
VCL_CLASS_EX(TSampleItem, TCollectionItem, &DefaultFactory<TSampleItem>, {
  Published<TSampleItem>(Rec).Prop("Caption", &TSampleItem::Caption).Prop("Width", &TSampleItem::Width);
})

class TSample : public TPersistent {
  VCL_DECLARE_CLASS(TSample, TPersistent)
 public:
  // The collection has to know its item class, because Add creates the items. The casts to
  // TSampleItem in the tests rely on this.
  TSample() : Items(TSampleItem::StaticClass()) {}
  String Text;
  Integer Count = 0;
  Cardinal Big = 0;
  Int64 Huge = 0;
  double Ratio = 0;
  TDateTime Stamp = 0;
  bool Flag = false;
  TShade Shade = shLight;
  Set<TShade> Shades;
  Char Letter = 'a';
  TSampleInner Inner;
  TStringList Lines;
  TCollection Items;
  // The getters hand out the address of the member itself. The properties have no setter, so a
  // read has to fill the existing object and cannot put another one in its place.
  TSampleInner* GetInner() const { return const_cast<TSampleInner*>(&Inner); }
  TStringList* GetLines() const { return const_cast<TStringList*>(&Lines); }
  TCollection* GetItems() const { return const_cast<TCollection*>(&Items); }
};
VCL_CLASS_EX(TSample, TPersistent, &DefaultFactory<TSample>, {
  Published<TSample>(Rec)
      .Prop("Text", &TSample::Text)
      .Prop("Count", &TSample::Count)
      .Prop("Big", &TSample::Big)
      .Prop("Huge", &TSample::Huge)
      .Prop("Ratio", &TSample::Ratio)
      .Prop("Stamp", &TSample::Stamp).Type(TypeInfoDateTime())
      .Prop("Flag", &TSample::Flag)
      .Prop("Shade", &TSample::Shade)
      .Prop("Shades", &TSample::Shades)
      .Prop("Letter", &TSample::Letter)
      .Prop("Inner", &TSample::GetInner, nullptr)
      .Prop("Lines", &TSample::GetLines, nullptr)
      .Prop("Items", &TSample::GetItems, nullptr);
})

void FillSample(TSample& A) {
  // The values differ from those of a new TSample, so a property that was not read back shows. Big
  // lies above 2147483647 and Huge needs more than 32 bits, which a detour through Integer would
  // spoil.
  A.Text = "hello";
  A.Count = -5;
  A.Big = 4000000000u;
  A.Huge = -9000000000000LL;
  A.Ratio = 2.75;
  A.Stamp = EncodeDate(2001, 9, 9) + EncodeTime(1, 46, 40, 0);
  A.Flag = true;
  A.Shade = shDark;
  A.Shades = {shLight, shDark};
  A.Letter = 'Q';
  A.Inner.Note = "inner";
  A.Inner.Level = 3;
  A.Lines.AddStrings({"x", "y"});
  for (int I = 0; I < 3; ++I) {
    auto* It = static_cast<TSampleItem*>(A.Items.Add());
    It->Caption = "col" + IntToStr(I);
    It->Width = 10 * I;
  }
}

TEST_P(StorageBackEnd, PublishedPropertiesAndTheirObjectsReadBack) {
  TSample A;
  FillSample(A);
  S->WritePersistent("Obj", &A);
  auto R = Reopened();
  TSample B;
  // One item is already there. The count of 3 checked below would be 4 if reading added to the old
  // items.
  B.Items.Add();  // cleared first
  R->ReadPersistent("Obj", &B);
  EXPECT_EQ(B.Text, "hello");
  EXPECT_EQ(B.Count, -5);
  EXPECT_EQ(B.Big, 4000000000u);
  EXPECT_EQ(B.Huge, -9000000000000LL);
  EXPECT_EQ(B.Ratio, 2.75);
  EXPECT_NEAR(B.Stamp, A.Stamp, 1e-9);
  EXPECT_TRUE(B.Flag);
  EXPECT_EQ(B.Shade, shDark);
  EXPECT_EQ(B.Shades, (Set<TShade>{shLight, shDark}));
  EXPECT_EQ(B.Letter, 'Q');
  EXPECT_EQ(B.Inner.Note, "inner");
  EXPECT_EQ(B.Inner.Level, 3);
  EXPECT_EQ(B.Lines.Text(), "x\ny\n");
  ASSERT_EQ(B.Items.Count(), 3);
  for (int I = 0; I < 3; ++I) {
    EXPECT_EQ(static_cast<TSampleItem*>(B.Items[I])->Caption, "col" + IntToStr(I));
    EXPECT_EQ(static_cast<TSampleItem*>(B.Items[I])->Width, 10 * I);
  }
}

TEST_P(StorageBackEnd, PropertiesNotStoredKeepTheirValueAndIgnoredOnesAreSkipped) {
  TSample A;
  A.Text = "kept";
  TStringList Ignore;
  // An ignored property is left out of the storage altogether and is not written as an empty
  // value.
  Ignore.Add("Text");
  S->WritePersistent("Obj", &A, true, &Ignore);
  EXPECT_FALSE(S->ValueStored("Obj\\Text"));
  TSample B;
  B.Text = "mine";
  B.Count = 9;
  // Count was written as 0 and is taken out again, so the read finds nothing for it and must leave
  // the 9 in place.
  S->DeleteValue("Obj\\Count");
  S->ReadPersistent("Obj", &B);
  EXPECT_EQ(B.Text, "mine");
  EXPECT_EQ(B.Count, 9);
}

TEST_P(StorageBackEnd, ValuesBackToTheirDefaultAreDroppedWhenDefaultsAreNotStored) {
  TSample A;
  A.Count = 4;
  S->WritePersistent("Obj", &A);
  // The first write stored every property, Text with its empty default included. With the option
  // off, the second write has to remove that entry, not merely skip it.
  S->GetStorageOptions()->SetStoreDefaultValues(false);
  A.Count = 0;  // Count has no declared default: always written
  A.Text.clear();
  S->WritePersistent("Obj", &A);
  TSample B;
  B.Text = "x";
  S->ReadPersistent("Obj", &B);
  EXPECT_EQ(B.Count, 0);
  // Nothing is stored for Text any more, so the object keeps its own value and is not set to the
  // default.
  EXPECT_EQ(B.Text, "x");
  EXPECT_FALSE(S->ValueStored("Obj\\Text"));
}

TEST_P(StorageBackEnd, CollectionsKeepTheirOrderAndShrink) {
  TCollection C(TSampleItem::StaticClass());
  for (int I = 0; I < 4; ++I) static_cast<TSampleItem*>(C.Add())->Caption = "c" + IntToStr(I);
  S->WriteCollection("Cols", &C, "Column");
  // The two deletions leave c2 and c3, which are written as Column0 and Column1. The folders
  // Column2 and Column3 of the first write have to disappear.
  C.Delete(0);
  C.Delete(0);
  S->WriteCollection("Cols", &C, "Column");
  EXPECT_FALSE(S->PathExists("Cols\\Column2"));
  TCollection D(TSampleItem::StaticClass());
  EXPECT_EQ(S->ReadCollection("Cols", &D, true, "Column"), 2);
  ASSERT_EQ(D.Count(), 2);
  EXPECT_EQ(static_cast<TSampleItem*>(D[0])->Caption, "c2");
  EXPECT_EQ(static_cast<TSampleItem*>(D[1])->Caption, "c3");
  // Without clearing, the items there are read into.
  static_cast<TSampleItem*>(D[0])->Width = 77;
  S->ReadCollection("Cols", &D, false, "Column");
  // The stored width is 0. It replaces the 77, which shows that the existing item was read into,
  // and the count stays at 2.
  EXPECT_EQ(static_cast<TSampleItem*>(D[0])->Width, 0);
  EXPECT_EQ(D.Count(), 2);
}

// ---------------------------------------------------------------------------
// Property engines
// ---------------------------------------------------------------------------
class TCountingEngine : public TKxAppStoragePropertyBaseEngine {
  VCL_DECLARE_CLASS(TCountingEngine, TKxAppStoragePropertyBaseEngine)
 public:
  // The counters are static because registration takes a class and creates the engine itself, so
  // the test never holds the object.
  static inline int Alive = 0, Saved = 0, Loaded = 0;
  TCountingEngine() { ++Alive; }
  ~TCountingEngine() override { --Alive; }
  // Claims the TSampleInner properties. The others of the same object go through the storage's
  // ordinary handling.
  bool HandlesProperty(TObject*, TObject* P) const override { return Is<TSampleInner>(P); }
  void SavePropertyValue(TKxCustomAppStorage* S, const String& Path, TObject*, TObject* P, bool) override {
    ++Saved;
    // The whole object becomes one string at its path where otherwise a folder would stand. The
    // prefix proves that the engine wrote it.
    S->WriteString(Path, "engine:" + static_cast<TSampleInner*>(P)->Note);
  }
  void LoadPropertyValue(TKxCustomAppStorage* S, const String& Path, TObject*, TObject* P, bool, bool) override {
    ++Loaded;
    // The prefix is not taken off, so a note "n" comes back as "engine:n" and shows that the
    // loading went through the engine too.
    static_cast<TSampleInner*>(P)->Note = S->ReadString(Path);
  }
};
VCL_CLASS(TCountingEngine, TKxAppStoragePropertyBaseEngine)

TEST(AppStorageEngines, RegisteredEngineKeepsItsPropertiesAndIsFreedAtShutdown) {
  // The list of engines belongs to the unit, so the unit is initialised before anything is
  // registered. Finalising it at the end frees the engines and the list.
  InitializeUnit("KxAppStorage");
  RegisterAppStoragePropertyEngine(TCountingEngine::StaticClass());
  EXPECT_EQ(TCountingEngine::Alive, 1);
  TKxAppIniFileStorage S(nullptr);
  TSample A;
  A.Inner.Note = "n";
  S.WritePersistent("Obj", &A);
  EXPECT_EQ(S.ReadString("Obj\\Inner"), "engine:n");
  TSample B;
  S.ReadPersistent("Obj", &B);
  EXPECT_EQ(B.Inner.Note, "engine:n");
  EXPECT_EQ(TCountingEngine::Saved, 1);
  EXPECT_EQ(TCountingEngine::Loaded, 1);

  UnregisterAppStoragePropertyEngine(TCountingEngine::StaticClass());
  EXPECT_EQ(TCountingEngine::Alive, 0);
  // Registering the same class twice makes two engines. Both are left registered so that
  // finalising the unit has something to free.
  RegisterAppStoragePropertyEngine(TCountingEngine::StaticClass());
  RegisterAppStoragePropertyEngine(TCountingEngine::StaticClass());
  EXPECT_EQ(TCountingEngine::Alive, 2);
  // TSample does not descend from the engine base class, so it is refused before it enters the
  // list.
  EXPECT_THROW(RegisterAppStoragePropertyEngine(TSample::StaticClass()), EKxAppStorageError);
  // Shutdown frees what is still registered.
  FinalizeUnit("KxAppStorage");
  EXPECT_EQ(TCountingEngine::Alive, 0);
  EXPECT_EQ(RegisteredAppStoragePropertyEngineList(), nullptr);
}

// A back end that records which of the overridable operations the public
// ones reach, as a storage over a dataset relies on.
class TRecordingStorage : public TKxAppIniFileStorage {
  VCL_DECLARE_CLASS(TRecordingStorage, TKxAppIniFileStorage)
 public:
  // The default section lets values in the root folder be written, which the path \Abs below
  // needs.
  explicit TRecordingStorage(TComponent* AOwner) : TKxAppIniFileStorage(AOwner) { SetDefaultSection("Root"); }
  std::vector<String> Log;
  void Note(const char* Op, const String& Path) { Log.push_back(String(Op) + " " + Path); }
  // Gives the test access to the protected splitting of paths.
  void SplitKeyPathForTest(const String& P, String& Key, String& Name) const { SplitKeyPath(P, Key, Name); }

 protected:
  // Each override notes its call before passing it on. An inherited operation that calls another
  // one adds its entry later, so the first entry is the one the public method reached.
  bool PathExistsInt(const String& P) override { Note("PathExists", P); return TKxAppIniFileStorage::PathExistsInt(P); }
  bool IsFolderInt(const String& P) override { Note("IsFolder", P); return TKxAppIniFileStorage::IsFolderInt(P); }
  bool ValueStoredInt(const String& P) override { Note("ValueStored", P); return TKxAppIniFileStorage::ValueStoredInt(P); }
  void DeleteValueInt(const String& P) override { Note("DeleteValue", P); TKxAppIniFileStorage::DeleteValueInt(P); }
  void DeleteSubTreeInt(const String& P) override { Note("DeleteSubTree", P); TKxAppIniFileStorage::DeleteSubTreeInt(P); }
  Integer DoReadInteger(const String& P, Integer D) override { Note("ReadInteger", P); return TKxAppIniFileStorage::DoReadInteger(P, D); }
  void DoWriteInteger(const String& P, Integer V) override { Note("WriteInteger", P); TKxAppIniFileStorage::DoWriteInteger(P, V); }
  Extended DoReadFloat(const String& P, Extended D) override { Note("ReadFloat", P); return TKxAppIniFileStorage::DoReadFloat(P, D); }
  void DoWriteFloat(const String& P, Extended V) override { Note("WriteFloat", P); TKxAppIniFileStorage::DoWriteFloat(P, V); }
  String DoReadString(const String& P, const String& D) override { Note("ReadString", P); return TKxAppIniFileStorage::DoReadString(P, D); }
  void DoWriteString(const String& P, const String& V) override { Note("WriteString", P); TKxAppIniFileStorage::DoWriteString(P, V); }
  Integer DoReadBinary(const String& P, void* B, Integer N) override { Note("ReadBinary", P); return TKxAppIniFileStorage::DoReadBinary(P, B, N); }
  void DoWriteBinary(const String& P, const void* B, Integer N) override { Note("WriteBinary", P); TKxAppIniFileStorage::DoWriteBinary(P, B, N); }
};
VCL_CLASS(TRecordingStorage, TKxAppIniFileStorage)

TEST(AppStorageBackEnds, PublicOperationsReachTheOverridableOnesWithAbsolutePaths) {
  TRecordingStorage S(nullptr);
  S.SetPath("Base");
  // The first operation reached; text back ends go on to their string ones.
  auto Expect = [&](std::function<void()> Op, const String& Call) {
    // Clearing the log first ties its first entry to this operation alone.
    S.Log.clear();
    Op();
    ASSERT_FALSE(S.Log.empty()) << Call;
    EXPECT_EQ(S.Log.front(), Call);
  };
  char B[2] = {1, 2};
  Expect([&] { S.WriteInteger("Sub\\I", 1); }, "WriteInteger \\Base\\Sub\\I");
  Expect([&] { S.ReadInteger("Sub\\I", 0); }, "ReadInteger \\Base\\Sub\\I");
  Expect([&] { S.WriteFloat("F", 1); }, "WriteFloat \\Base\\F");
  Expect([&] { S.ReadFloat("F", 0); }, "ReadFloat \\Base\\F");
  Expect([&] { S.WriteString("\\Abs", "x"); }, "WriteString \\Abs");
  Expect([&] { S.ReadString("\\Abs", ""); }, "ReadString \\Abs");
  Expect([&] { S.WriteBinary("B", B, 2); }, "WriteBinary \\Base\\B");
  Expect([&] { S.ReadBinary("B", B, 2); }, "ReadBinary \\Base\\B");
  // Booleans and dates have no overridable operation of their own here. They are turned into text
  // and arrive at the string ones.
  Expect([&] { S.WriteBoolean("Y", true); }, "WriteString \\Base\\Y");
  Expect([&] { S.ReadDateTime("D", 0); }, "ReadString \\Base\\D");
  Expect([&] { S.PathExists("Sub"); }, "PathExists \\Base\\Sub");
  Expect([&] { S.IsFolder("Sub"); }, "IsFolder \\Base\\Sub");
  Expect([&] { S.ValueStored("Y"); }, "ValueStored \\Base\\Y");
  Expect([&] { S.DeleteValue("Y"); }, "DeleteValue \\Base\\Y");
  // The empty path becomes the current folder, without a delimiter at its end.
  Expect([&] { S.DeleteSubTree(""); }, "DeleteSubTree \\Base");
  // With DefaultIfValueNotExists the back end is only asked for stored values.
  S.GetStorageOptions()->SetDefaultIfValueNotExists(true);
  S.Log.clear();
  EXPECT_EQ(S.ReadString("Gone", "d"), "d");
  // The single entry shows that the missing value was answered with the default and that the back
  // end was not asked to read it.
  EXPECT_EQ(S.Log, std::vector<String>{"ValueStored \\Base\\Gone"});
  String Folder, Name;
  S.SplitKeyPathForTest("\\A\\B\\V", Folder, Name);
  // The folder part comes back without the leading delimiter.
  EXPECT_EQ(Folder, "A\\B");
  EXPECT_EQ(Name, "V");
}

TEST(AppStorageBackEnds, AutoReloadKeepsChangesNotYetWritten) {
  String Dir = MakeTempDir();
  String Name = Dir + "r.ini";
  WriteFileText(Name, "[A]\nB=1\n");
  TKxAppIniFileStorage S(nullptr);
  S.SetFileName(Name);
  S.SetAutoReload(true);
  // Every rewrite is longer than the text before, so the file differs in size even when two writes
  // get the same time stamp.
  WriteFileText(Name, "[A]\nB=22\n");
  EXPECT_EQ(S.ReadInteger("A\\B", 0), 22);
  S.WriteInteger("A\\C", 3);
  WriteFileText(Name, "[A]\nB=333\n");
  // The value has not been written to the file yet. Reloading at this point would drop it, so the
  // changed file has to wait.
  EXPECT_EQ(S.ReadInteger("A\\C", 0), 3);
  // The storage is freed after the folder is gone, and the pending value would otherwise be
  // flushed to a path that no longer exists.
  S.SetFlushOnDestroy(false);
  RemoveTree(Dir);
}

TEST(AppStoragePaths, ConcatPathsJoinsWithOneSeparator) {
  EXPECT_EQ(TKxCustomAppStorage::ConcatPaths({"A", "B"}), "A\\B");
  // A delimiter at the front of the first part is kept, since it makes the path absolute. Doubled
  // ones become one, empty parts are left out and the one at the end goes.
  EXPECT_EQ(TKxCustomAppStorage::ConcatPaths({"\\A\\", "\\B", "", "C\\"}), "\\A\\B\\C");
  EXPECT_EQ(TKxCustomAppStorage::ConcatPaths({"", "B"}), "B");
  EXPECT_EQ(TKxCustomAppStorage::ConcatPaths({"..", "X"}), "..\\X");
  EXPECT_EQ(TKxCustomAppStorage::ConcatPaths({}), "");
}

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------
class AppStorageFiles : public ::testing::Test {
 protected:
  void SetUp() override { Dir = MakeTempDir(); }
  void TearDown() override { RemoveTree(Dir); }
  String Dir;
};

TEST_F(AppStorageFiles, IniLayoutIsOneSectionPerFolder) {
  TKxAppIniFileStorage S(nullptr);
  S.SetDefaultSection("Version");
  S.WriteInteger("Forms\\Main\\Left", 10);
  S.WriteString("Forms\\Main\\Caption", " Editor ");
  S.WriteString("Forms\\Main\\Key=1", "a\nb");
  S.WriteInteger("Count", 2);
  // Outer blanks put the text in quotes, an equals sign in a key becomes %3D and a line break
  // becomes \n, so each value keeps to one line. The value from the root folder stands in the
  // default section.
  EXPECT_EQ(S.GetAsString(),
            "[Forms\\Main]\nLeft=10\nCaption=\" Editor \"\nKey%3D1=\"a\\nb\"\n\n[Version]\nCount=2\n");
}

// Keys and sections another writer spelt differently are reached by the names
// the storage lists for them; a path delimiter inside a name is listed escaped.
TEST_F(AppStorageFiles, IniValuesListedFromForeignNamesCanBeReadWrittenAndDeleted) {
  TKxAppIniFileStorage S(nullptr);
  // The escapes stand for ordinary letters, which this storage would write plainly: %46orms is
  // Forms and %41b is Ab. The key with a bare backslash could not be reached by a path unless it
  // is listed in escaped form.
  S.SetAsString("[%46orms]\n%41b=1\nx\\y=2\n[Forms\\%47rid]\nn%5Cm=3\n");
  auto Names = std::make_unique<TStringList>();
  S.EnumFolders("", Names.get());
  ASSERT_EQ(Names->Count(), 1);
  EXPECT_EQ(Names->Strings(0), "Forms");
  S.EnumValues("Forms", Names.get());
  ASSERT_EQ(Names->Count(), 2);
  EXPECT_EQ(Names->Strings(0), "Ab");
  EXPECT_EQ(Names->Strings(1), "x%5Cy");
  EXPECT_EQ(S.ReadString("Forms\\Ab", "missing"), "1");
  EXPECT_EQ(S.ReadString("Forms\\x%5Cy", "missing"), "2");
  EXPECT_TRUE(S.PathExists("Forms\\Grid"));
  EXPECT_EQ(S.ReadString("Forms\\Grid\\n%5Cm", "missing"), "3");
  // Writing keeps the entry where it stands instead of adding a second one.
  S.WriteString("Forms\\Ab", "one");
  S.DeleteValue("Forms\\x%5Cy");
  S.DeleteSubTree("Forms\\Grid");
  // The remaining section and key keep their foreign spelling with the new value, while the
  // deleted key and the whole Grid section are gone.
  EXPECT_EQ(S.GetAsString(), "[%46orms]\n%41b=one\n");

  // Names that paths take as steps are listed with their dots escaped; a key
  // without a name is not listed at all.
  S.SetAsString("[S]\n.=1\n..=2\n=3\n[S\\..]\nk=4\n");
  S.EnumValues("S", Names.get());
  ASSERT_EQ(Names->Count(), 2);
  // A plain dot in a path would be taken as a step, so the name is listed as %2E and can be used
  // in a path as it stands.
  EXPECT_EQ(Names->Strings(0), "%2E");
  EXPECT_EQ(Names->Strings(1), "%2E%2E");
  EXPECT_EQ(S.ReadString("S\\%2E", "missing"), "1");
  EXPECT_EQ(S.ReadString("S\\%2E%2E", "missing"), "2");
  S.EnumFolders("S", Names.get());
  ASSERT_EQ(Names->Count(), 1);
  // The listed folder name goes straight back into a path. Unescaped, its two dots would lead up
  // and out of S.
  EXPECT_EQ(S.ReadString("S\\" + Names->Strings(0) + "\\k", "missing"), "4");
}

TEST_F(AppStorageFiles, IniRootValueWithoutDefaultSectionIsRefused) {
  TKxAppIniFileStorage S(nullptr);
  // No default section was set, so the value has nowhere to go and the write raises. Reading the
  // same name is harmless and gives the default.
  EXPECT_THROW(S.WriteString("Loose", "x"), EKxAppStorageError);
  EXPECT_FALSE(S.ValueStored("Loose"));
  EXPECT_EQ(S.ReadString("Loose", "d"), "d");
}

TEST_F(AppStorageFiles, XmlLayoutIsOneElementPerFolderAndValue) {
  TKxAppXMLFileStorage S(nullptr);
  S.WriteInteger("Forms\\Main\\Left", 10);
  // An XML reader turns CR LF into a single LF, so the carriage return is written as a character
  // reference to survive.
  S.WriteString("Forms\\Main\\Caption", "a<b & c\r\n");
  // Main is now a folder and a value at once. Its children follow the text without indentation,
  // because added blanks would become part of the value.
  S.WriteString("Forms\\Main", "both");
  S.WriteString("Forms\\Main Form", "blank");
  EXPECT_EQ(S.GetAsString(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<Configuration>\n"
            "  <Forms>\n"
            "    <Main>both<Left>10</Left><Caption>a&lt;b &amp; c&#13;\n</Caption></Main>\n"
            "    <Main_x0020_Form>blank</Main_x0020_Form>\n"
            "  </Forms>\n"
            "</Configuration>\n");
  auto* O = S.GetStorageOptions();
  O->SetWhiteSpaceReplacement("_");
  // With the replacement set, blanks in names are written as underscores. The path with blanks
  // still finds the value.
  S.WriteString("Program Version 0\\Program Version", "1.0");
  EXPECT_NE(S.GetAsString().find("<Program_Version_0>"), String::npos);
  EXPECT_EQ(S.ReadString("Program Version 0\\Program Version"), "1.0");
  // The replacement ends up inside element names, where a blank is not allowed.
  EXPECT_THROW(O->SetWhiteSpaceReplacement(" "), EKxAppStorageError);
}

TEST_F(AppStorageFiles, XmlReadsHandWrittenDocuments) {
  TKxAppXMLFileStorage S(nullptr);
  // The document brings things this storage does not write itself: a byte order mark, comments, a
  // document type, attributes, CDATA and a processing instruction.
  S.SetAsString(
      "\xEF\xBB\xBF<?xml version='1.0'?>\n<!-- settings -->\n<!DOCTYPE Settings>\n"
      "<Settings version=\"2\">\n  <A kind='x'>\n    <B>&lt;&#65;&#x42;&quot;&apos;</B>\n"
      "    <C><![CDATA[<raw> & ]]></C>\n    <E/>\n    <?pi ignored?>\n  </A>\n</Settings>\n");
  // Named, decimal and hexadecimal references are all resolved: &#65; is A and &#x42; is B.
  EXPECT_EQ(S.ReadString("A\\B"), "<AB\"'");
  EXPECT_EQ(S.ReadString("A\\C"), "<raw> & ");
  EXPECT_TRUE(S.ValueStored("A\\E"));
  // An empty element counts as a stored empty text, so the default is not used.
  EXPECT_EQ(S.ReadString("A\\E", "d"), "");
  EXPECT_EQ(S.GetRootNodeName(), "Settings");
}

// Names another writer escaped differently are still reached by the names the
// storage lists for them, and an escaped path delimiter stays escaped.
TEST_F(AppStorageFiles, XmlValuesListedFromForeignNamesCanBeReadAndWritten) {
  TKxAppXMLFileStorage S(nullptr);
  S.SetAsString("<C><_x0041_b>1</_x0041_b><a_x005C_b>2</a_x005C_b><F_x0020_1><v>3</v></F_x0020_1></C>");
  auto Names = std::make_unique<TStringList>();
  S.EnumValues("", Names.get());
  ASSERT_EQ(Names->Count(), 2);
  EXPECT_EQ(Names->Strings(0), "Ab");
  // The escaped backslash stays escaped in the list, since a plain one would split the name into
  // two steps of a path.
  EXPECT_EQ(Names->Strings(1), "a_x005C_b");
  EXPECT_EQ(S.ReadString("Ab", "missing"), "1");
  EXPECT_EQ(S.ReadString("a_x005C_b", "missing"), "2");
  EXPECT_EQ(S.ReadString("F 1\\v", "missing"), "3");
  S.WriteString("Ab", "one");
  S.WriteString("a_x005C_b", "two");
  // Writing goes to the element already there under its old spelling. A second element named Ab
  // would leave two values for one path.
  EXPECT_EQ(S.GetAsString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<C>\n  <_x0041_b>one</_x0041_b>\n  <a_x005C_b>two</a_x005C_b>\n"
                             "  <F_x0020_1>\n    <v>3</v>\n  </F_x0020_1>\n</C>\n");
  // A name the storage writes itself reads back the same way.
  S.WriteString("x_x005C_y", "3");
  TKxAppXMLFileStorage R(nullptr);
  R.SetAsString(S.GetAsString());
  EXPECT_EQ(R.ReadString("x_x005C_y", "missing"), "3");
  // A name that would read as a step of the path keeps its escape too.
  R.SetAsString("<C><_x002E_>1</_x002E_></C>");
  R.EnumValues("", Names.get());
  ASSERT_EQ(Names->Count(), 1);
  // A lone dot would mean the current folder in a path, so this name is listed with its escape.
  EXPECT_EQ(Names->Strings(0), "_x002E_");
  EXPECT_EQ(R.ReadString("_x002E_", "missing"), "1");

  // Of siblings sharing a name only the one paths reach is listed; the others
  // are kept as they are.
  const String Twins = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<C>\n  <A>\n    <B>1</B>\n  </A>\n"
                       "  <A>v</A>\n  <V>1</V>\n  <V>2</V>\n</C>\n";
  R.SetAsString(Twins);
  R.EnumValues("", Names.get());
  // Paths reach the first of two equal names. The first A holds only a child, so it is listed as a
  // folder and the text of the second A is not offered as a value.
  ASSERT_EQ(Names->Count(), 1);
  EXPECT_EQ(Names->Strings(0), "V");
  EXPECT_EQ(R.ReadString("V"), "1");
  R.EnumFolders("", Names.get());
  ASSERT_EQ(Names->Count(), 1);
  EXPECT_EQ(Names->Strings(0), "A");
  EXPECT_EQ(R.GetAsString(), Twins);
}

TEST_F(AppStorageFiles, DamagedXmlRaisesAndKeepsWhatWasLoaded) {
  TKxAppXMLFileStorage S(nullptr);
  S.WriteString("Keep", "me");
  // In turn: wrong nesting, a missing end, no element at all, two roots, an unknown entity, an
  // attribute without quotes, an entity declaration and a reference to character zero.
  const char* const Bad[] = {"<a><b></a>", "<a>", "text", "<a></a><b/>", "<a>&bogus;</a>", "<a x=1></a>",
                             "<!DOCTYPE a [<!ENTITY x 'y'>]><a/>", "<a>&#0;</a>"};
  for (const char* B : Bad) {
    EXPECT_THROW(S.SetAsString(B), EKxAppStorageError) << B;
    // The old content must still be there after each failure, so the text has to be parsed
    // completely before anything is replaced.
    EXPECT_EQ(S.ReadString("Keep"), "me") << B;
  }
  String Deep;
  // A thousand nested elements that are never closed have to end in the storage's own exception,
  // not in an exhausted stack.
  for (int I = 0; I < 1000; ++I) Deep += "<a>";
  EXPECT_THROW(S.SetAsString(Deep), EKxAppStorageError);
}

// Every file the storage writes must load again: a value XML cannot hold is
// refused when written, and control characters read back as they were.
TEST_F(AppStorageFiles, XmlFileWithAwkwardTextsLoadsAgainAfterFlush) {
  String Name = Dir + "awkward.xml";
  const String Controls = String("a\x01b\x1F\r\n\tc") + "]]>&<";
  {
    TKxAppXMLFileStorage S(nullptr);
    S.SetLocation(flCustom);
    S.SetFileName(Name);
    S.WriteString("Keep", "me");
    S.WriteString("Controls", Controls);
    // The length is given because a string made from the literal alone would end at the zero
    // character.
    EXPECT_THROW(S.WriteString("Nul", String("a\0b", 3)), EKxAppStorageError);
    // Here a value exists already. The refusal has to come before the old text is touched, as the
    // check of Keep below shows.
    EXPECT_THROW(S.WriteString("Keep", String("\0", 1)), EKxAppStorageError);
    EXPECT_FALSE(S.ValueStored("Nul"));
    EXPECT_EQ(S.ReadString("Keep"), "me");
    S.Flush();
  }
  TKxAppXMLFileStorage R(nullptr);
  R.SetLocation(flCustom);
  R.SetFileName(Name);
  EXPECT_EQ(R.ReadString("Keep"), "me");
  EXPECT_EQ(R.ReadString("Controls"), Controls);
  // A raw NUL in a file is refused like the reference.
  EXPECT_THROW(R.SetAsString(String("<a>x\0</a>", 9)), EKxAppStorageError);
  EXPECT_EQ(R.ReadString("Keep"), "me");
}

TEST_F(AppStorageFiles, FlushWritesTheFileAndReloadReadsIt) {
  // The folder sub does not exist yet, so flushing has to create it along with the file.
  String Name = Dir + "sub/settings.ini";
  {
    TKxAppIniFileStorage S(nullptr);
    S.SetLocation(flCustom);
    S.SetFileName(Name);
    S.WriteInteger("A\\B", 5);
    EXPECT_TRUE(S.FlushNeeded());
    S.Flush();
    EXPECT_FALSE(S.FlushNeeded());
  }
  EXPECT_EQ(ReadFileText(Name), "[A]\nB=5\n");
  TKxAppIniFileStorage R(nullptr);
  R.SetLocation(flCustom);
  R.SetFileName(Name);
  // Nothing called Reload: setting the file name has already read the file.
  EXPECT_EQ(R.ReadInteger("A\\B", 0), 5);
  EXPECT_FALSE(R.ReloadNeeded());
  WriteFileText(Name, "; changed\n[A]\nB=6\n");
  EXPECT_TRUE(R.ReloadNeeded());
  R.Reload();
  EXPECT_EQ(R.ReadInteger("A\\B", 0), 6);
  R.WriteInteger("A\\C", 7);
  R.Flush();
  // The comment another writer put into the file survives the flush, and the new key is added to
  // its section.
  EXPECT_EQ(ReadFileText(Name), "; changed\n[A]\nB=6\nC=7\n");
}

TEST_F(AppStorageFiles, FreeingFlushesUnlessToldNotTo) {
  String Name = Dir + "x.xml";
  {
    TKxAppXMLFileStorage S(nullptr);
    S.SetFileName(Name);
    S.WriteString("V", "1");
  }
  EXPECT_NE(ReadFileText(Name).find("<V>1</V>"), String::npos);
  {
    TKxAppXMLFileStorage S(nullptr);
    S.SetFileName(Name);
    // Without this the end of the block would write 2 over the 1 that the first storage left.
    S.SetFlushOnDestroy(false);
    S.WriteString("V", "2");
  }
  EXPECT_NE(ReadFileText(Name).find("<V>1</V>"), String::npos);
}

TEST_F(AppStorageFiles, AutoFlushWritesOnceAtTheEndOfAnUpdate) {
  String Name = Dir + "auto.ini";
  TKxAppIniFileStorage S(nullptr);
  S.SetFileName(Name);
  S.SetAutoFlush(true);
  S.BeginUpdate();
  S.BeginUpdate();
  S.WriteInteger("A\\B", 1);
  S.EndUpdate();
  // Updates nest. The inner EndUpdate still leaves one open, so no file may appear before the
  // outer one.
  EXPECT_FALSE(FileExists(Name));
  S.EndUpdate();
  EXPECT_EQ(ReadFileText(Name), "[A]\nB=1\n");
  S.WriteInteger("A\\B", 2);
  // Outside an update, AutoFlush writes the file straight after each change.
  EXPECT_EQ(ReadFileText(Name), "[A]\nB=2\n");
}

TEST_F(AppStorageFiles, LocationsPlaceRelativeNames) {
  // The default location follows this variable for relative names. It belongs to the whole process
  // and is removed at the end, since it points into a folder that TearDown deletes.
  setenv("XDG_CONFIG_HOME", Dir.c_str(), 1);
  TKxAppIniFileStorage S(nullptr);
  S.SetFileName("app/settings.ini");
  EXPECT_EQ(S.GetFullFileName(), Dir + "app/settings.ini");
  S.SetLocation(flTemp);
  EXPECT_EQ(S.GetFullFileName(), GetTempDirectory() + "app/settings.ini");
  S.SetLocation(flCustom);
  EXPECT_EQ(S.GetFullFileName(), "app/settings.ini");
  S.SetFileName("/abs/x.ini");
  // An absolute name is used as it is, without a folder put in front.
  EXPECT_EQ(S.GetFullFileName(), "/abs/x.ini");
  unsetenv("XDG_CONFIG_HOME");
}

TEST_F(AppStorageFiles, UnwritableFileRaisesAndKeepsTheChanges) {
  TKxAppIniFileStorage S(nullptr);
  S.SetLocation(flCustom);
  S.SetFileName(Dir + "blocker/settings.ini");
  // A plain file stands where the folder would have to be. This stops the write for every user,
  // where a lack of permission would not stop an administrator.
  WriteFileText(Dir + "blocker", "file, not folder");
  S.WriteInteger("A\\B", 1);
  EXPECT_THROW(S.Flush(), EKxAppStorageError);
  EXPECT_TRUE(S.FlushNeeded());
  EXPECT_EQ(S.ReadInteger("A\\B", 0), 1);
  // The change is still pending, and freeing the storage would try the same failing write once
  // more.
  S.SetFlushOnDestroy(false);
}

TEST_F(AppStorageFiles, UnreadableFileRaisesOnReload) {
  String Name = Dir + "folder.ini";
  // A folder under the file's name exists but cannot be read as a file. Setting the name loads at
  // once, so the exception comes from SetFileName and not from a later read.
  ASSERT_TRUE(CreateDir(Name));
  TKxAppIniFileStorage S(nullptr);
  S.SetLocation(flCustom);
  EXPECT_THROW(S.SetFileName(Name), EKxAppStorageError);
}

}  // namespace
