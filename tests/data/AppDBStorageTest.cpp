// Settings kept as records of a dataset: reading and writing through the
// storage's typed operations, the events, position keeping and deletion.
#include <memory>

#include "DataTestSupport.h"
#include "KxAppDBStorage.h"
#include "KxMemoryDataset.h"

using namespace kx;

namespace {

// Runs a settings storage against an in-memory table that holds one record per setting: section,
// key and text value. SetUp links table, data source and storage and names the three fields, so a
// test can write through the storage and inspect the same records through Table. A path splits at
// its last backslash: Forms\Main\Width is stored as section Forms\Main and key Width. Where a
// storage has no fields assigned, its write and read events take the place of the records.
class AppDBStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Table = std::make_unique<TKxMemoryData>(nullptr);
    // The sizes 60, 40 and 200 are the limits that the refusal test exceeds by one character each.
    Table->FieldDefs()->Add("Section", ftString, 60);
    Table->FieldDefs()->Add("KeyName", ftString, 40);
    Table->FieldDefs()->Add("Value", ftString, 200);
    Table->Open();
    Source = std::make_unique<TDataSource>(nullptr);
    Source->SetDataSet(Table.get());
    S = std::make_unique<TKxAppDBStorage>(nullptr);
    S->SetDataSource(Source.get());
    S->SetSectionField("Section");
    S->SetKeyField("KeyName");
    S->SetValueField("Value");
  }
  // Members are destroyed in reverse order, so the storage goes before the source and the source
  // before the table, each of which was handed on as a plain pointer.
  std::unique_ptr<TKxMemoryData> Table;
  std::unique_ptr<TDataSource> Source;
  std::unique_ptr<TKxAppDBStorage> S;
};

TEST_F(AppDBStorageTest, TypedValuesRoundTripAsRecords) {
  ASSERT_TRUE(S->FieldsAssigned());
  S->WriteString("Forms\\Main\\Caption", "Orders");
  S->WriteInteger("Forms\\Main\\Width", 640);
  S->WriteFloat("Forms\\Main\\Ratio", 0.1);
  S->WriteBoolean("Forms\\Main\\Visible", true);
  EXPECT_EQ(Table->RecordCount(), 4);
  // Locate also moves the table to the record it finds, and the two field checks below read that
  // current record.
  EXPECT_TRUE(Table->Locate("KeyName", "Width", TLocateOptions()));
  EXPECT_EQ(Table->FieldByName("Section")->AsString(), "Forms\\Main");
  EXPECT_EQ(Table->FieldByName("Value")->AsString(), "640");

  EXPECT_EQ(S->ReadString("forms\\MAIN\\caption"), "Orders") << "section and key ignore case";
  EXPECT_EQ(S->ReadInteger("Forms\\Main\\Width", 0), 640);
  // 0.1 has no exact binary form, so this equality holds only if the stored text carries enough
  // digits to give back the same double.
  EXPECT_EQ(double(S->ReadFloat("Forms\\Main\\Ratio", 0)), 0.1) << "floats read back exactly";
  EXPECT_TRUE(S->ReadBoolean("Forms\\Main\\Visible", false));
  EXPECT_EQ(S->ReadInteger("Forms\\Main\\Missing", 7), 7);
  EXPECT_EQ(S->ReadInteger("Forms\\Main\\Caption", 9), 9) << "text that is no number gives the default";

  EXPECT_TRUE(S->ValueStored("Forms\\Main\\Width"));
  EXPECT_TRUE(S->PathExists("Forms\\Main"));
  EXPECT_FALSE(S->PathExists("Forms\\Other"));
  uint8_t Buf[4] = {};
  // All three fields are assigned here, so the exceptions come from the operations themselves:
  // this storage takes no binary values and does not list value names.
  EXPECT_THROW(S->WriteBinary("Forms\\Main\\Blob", Buf, 4), EKxAppDBStorageError);
  TStringList L;
  EXPECT_THROW(S->EnumValues("Forms", &L), EKxAppDBStorageError);
}

TEST_F(AppDBStorageTest, SameValueIsNotWrittenTwiceAndValuesCompareCaseSensitively) {
  std::vector<String> Writes;
  S->OnWrite = TKxDBStorageWriteEvent(
      [&](TObject*, const String& Sec, const String& Key, const String& V) { Writes.push_back(Sec + "|" + Key + "=" + V); });
  S->WriteString("A\\K", "x");
  S->WriteString("A\\K", "x");
  S->WriteString("a\\k", "X");
  // The second "x" equals the stored text and raises no event. "X" differs by case and is written,
  // but a\k matches A\K, so it replaces the value in the same record. The event receives the path
  // as the caller spelled it.
  EXPECT_EQ(Writes, (std::vector<String>{"A|K=x", "a|k=X"}));
  EXPECT_EQ(Table->RecordCount(), 1);
  EXPECT_EQ(S->ReadString("A\\K"), "X");
}

TEST_F(AppDBStorageTest, ExistenceChecksKeepThePositionAndDeletionsTakeEveryMatch) {
  S->WriteString("Grid\\Col1", "a");
  S->WriteString("Grid\\Col2", "b");
  S->WriteString("GridX\\Col1", "c");
  // The duplicate is appended directly because WriteString would find the existing Grid\Col1
  // record, ignoring case, and update that one.
  Table->Append();
  Table->FieldByName("Section")->SetAsString("grid");
  Table->FieldByName("KeyName")->SetAsString("COL1");
  Table->FieldByName("Value")->SetAsString("dup");
  Table->Post();
  Table->First();
  Table->Next();
  const Integer Before = Table->RecNo();
  EXPECT_TRUE(S->ValueStored("Grid\\Col2"));
  EXPECT_EQ(Table->RecNo(), Before) << "asking leaves the dataset where it was";
  EXPECT_FALSE(Table->ControlsDisabled());

  S->DeleteValue("Grid\\Col1");
  EXPECT_FALSE(S->ValueStored("Grid\\Col1")) << "both records of that section and key are gone";
  // Four records less the two matches leaves Grid\Col2 and GridX\Col1; the folder deletion then
  // takes the first of these.
  EXPECT_EQ(Table->RecordCount(), 2);
  S->DeleteSubTree("Grid");
  EXPECT_EQ(Table->RecordCount(), 1) << "GridX is another folder";
  EXPECT_EQ(S->ReadString("GridX\\Col1"), "c");
}

TEST_F(AppDBStorageTest, WithoutFieldsTheEventsCarryTheSettings) {
  // Declared before the storage so that it outlives the handlers, which capture it by reference.
  std::map<String, String> Store;
  TKxAppDBStorage E(nullptr);
  EXPECT_FALSE(E.FieldsAssigned());
  EXPECT_FALSE(E.GetReadOnly()) << "a storage without fields is writable";
  E.OnWrite = TKxDBStorageWriteEvent(
      [&](TObject*, const String& Sec, const String& Key, const String& V) { Store[Sec + "\\" + Key] = V; });
  // Leaving V untouched is how the handler shows that it has no such setting; the caller's default
  // is then returned, as with "def" below.
  E.OnRead = TKxDBStorageReadEvent([&](TObject*, const String& Sec, const String& Key, String& V) {
    auto It = Store.find(Sec + "\\" + Key);
    if (It != Store.end()) V = It->second;
  });
  // The event carries text, so the integer passes through the map as a string and is converted
  // back on reading.
  E.WriteInteger("P\\N", 5);
  EXPECT_EQ(E.ReadInteger("P\\N", 0), 5);
  EXPECT_EQ(E.ReadString("P\\Missing", "def"), "def");

  Table->Close();
  EXPECT_EQ(S->ReadString("A\\B", "closed"), "closed") << "a closed dataset reads defaults";
  EXPECT_FALSE(S->ValueStored("A\\B"));
}

TEST_F(AppDBStorageTest, ADataSourceThatGoesIsDropped) {
  // Only the source is destroyed. The storage has to let go of its pointer by itself, and it then
  // counts as unassigned although the field names are still set.
  Source.reset();
  EXPECT_EQ(S->GetDataSource(), nullptr);
  EXPECT_FALSE(S->FieldsAssigned());
}

}  // namespace

namespace {

// What every other storage does, and what a property store's
// delete-before-store relies on: a deleted folder takes its sub-folders.
TEST_F(AppDBStorageTest, DeletingAFolderTakesEverythingBelowIt) {
  S->WriteString("Grid\\Width", "1");
  S->WriteString("Grid\\Cols\\A\\Width", "2");
  S->WriteString("grid\\COLS\\Title", "3");
  S->WriteString("GridX\\Width", "4");
  S->WriteString("Other\\Grid\\Width", "5");
  // No record has the section Other itself, only Other\Grid. A folder therefore exists when a
  // section equals it or continues it after a backslash, which is why Oth does not match.
  EXPECT_TRUE(S->PathExists("Other")) << "a folder holding only folders exists";
  EXPECT_TRUE(S->IsFolder("other"));
  EXPECT_FALSE(S->PathExists("Oth"));
  S->DeleteSubTree("Grid");
  EXPECT_EQ(S->ReadString("Grid\\Width", "gone"), "gone");
  EXPECT_EQ(S->ReadString("Grid\\Cols\\A\\Width", "gone"), "gone");
  EXPECT_FALSE(S->PathExists("Grid"));
  EXPECT_EQ(S->ReadString("GridX\\Width"), "4") << "a sibling that begins with the same letters stays";
  EXPECT_EQ(S->ReadString("Other\\Grid\\Width"), "5");
  // Three of the five records lie in or below Grid, including the one spelled grid\COLS.
  EXPECT_EQ(Table->RecordCount(), 2);
  EXPECT_FALSE(Table->ControlsDisabled());
  S->DeleteSubTree("\\");
  EXPECT_EQ(Table->RecordCount(), 0) << "the root holds everything";
}

TEST_F(AppDBStorageTest, AnEmptyTextIsAStoredValue) {
  S->WriteString("A\\Empty", "");
  // Existence depends on the record and not on its text, so an empty value must not be replaced by
  // the default.
  EXPECT_TRUE(S->ValueStored("A\\Empty"));
  EXPECT_EQ(S->ReadString("A\\Empty", "default"), "");
  EXPECT_EQ(S->ReadString("A\\Missing", "default"), "default");
}

// A text the fields would cut is refused, and nothing stored changes.
TEST_F(AppDBStorageTest, WhatTheFieldsCannotHoldIsRefused) {
  S->WriteString("Sec\\Key", "old");
  const String Long200(200, 'v');
  struct Case {
    const char* What;
    String Path, Value;
  };
  // The explicit lengths keep the embedded NUL in the strings; built from a plain literal, they
  // would end before it.
  const std::vector<Case> Cases = {
      {"value longer than its field", "Sec\\Key", Long200 + "w"},
      {"value holding a NUL", "Sec\\Key", String("a\0b", 3)},
      {"new value holding a NUL", "Sec\\New", String("\0", 1)},
      {"section longer than its field", String(61, 's') + "\\Key", "x"},
      {"key longer than its field", "Sec\\" + String(41, 'k'), "x"},
      {"key holding a NUL", "Sec\\" + String("k\0k", 3), "x"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    EXPECT_THROW(S->WriteString(C.Path, C.Value), EKxAppDBStorageError);
    // A refused write must leave no edit or insert pending, and the count of 1 shows that no
    // partial record was added for the new names.
    EXPECT_EQ(Table->State(), dsBrowse);
    EXPECT_EQ(Table->RecordCount(), 1);
    EXPECT_EQ(S->ReadString("Sec\\Key"), "old");
  }
  S->WriteString("Sec\\Key", Long200);
  EXPECT_EQ(S->ReadString("Sec\\Key"), Long200) << "what fits is stored whole";
  S->WriteString("Sec\\Key", "Grüße ✓");
  EXPECT_EQ(S->ReadString("Sec\\Key"), "Grüße ✓");
}

// Folder and value names beyond ASCII match without regard to case as ASCII
// ones do, for reading, existence and deletion alike; a folder path given
// with a trailing delimiter is the same folder.
TEST_F(AppDBStorageTest, NamesBeyondAsciiMatchWithoutRegardToCase) {
  S->WriteString("Äpfel\\Größe\\Wert", "1");
  // Shares its first letters with the folder deleted below, so it stays only if matching stops at
  // a whole folder name.
  S->WriteString("ÄPFELX\\Wert", "2");
  // Letters match one for one, ö with Ö, and ß is not expanded to ss, so the three spellings with
  // a double s find nothing.
  EXPECT_EQ(S->ReadString("äPFEL\\grösse\\WERT", "none"), "none") << "ß and s are other letters";
  EXPECT_EQ(S->ReadString("äpfel\\GRÖSSE\\wert", "none"), "none");
  EXPECT_EQ(S->ReadString("äPFEL\\gröSSe\\WERT", "none"), "none");
  EXPECT_EQ(S->ReadString("äPFEL\\größe\\WERT"), "1");
  EXPECT_TRUE(S->ValueStored("ÄPFEL\\GRÖßE\\wert"));
  EXPECT_TRUE(S->PathExists("äpfel\\größe"));
  EXPECT_TRUE(S->PathExists("äpfel"));
  S->WriteString("äpfel\\größe\\wert", "1b");
  EXPECT_EQ(Table->RecordCount(), 2) << "the same setting, not a second record";
  S->DeleteSubTree("äpfel\\");
  EXPECT_FALSE(S->PathExists("Äpfel"));
  EXPECT_EQ(S->ReadString("ÄPFELX\\Wert"), "2");
  EXPECT_EQ(Table->RecordCount(), 1);
}

}  // namespace
