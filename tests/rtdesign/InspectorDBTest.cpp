// Dataset fields as inspector rows over a memory dataset: typed rows in
// field order, typed input edited into the current record, a read-only
// field, an empty dataset, the dataset closed, moved, freed, and the field
// type mapping refined by field and table name.
#include "InspectorControlSupport.h"
#include "KxInspDB.h"
#include "KxInspectorConst.h"
#include "KxMemoryDataset.h"
#include "db/DBConsts.h"
#include "SysConst.h"

namespace insptest::dbtest {

// Each test starts with an open memory dataset standing on Ann's record in browse state, and a
// data source joined to it. Tests that free Data or Source set the pointer to null, because the
// rows are expected to outlive both.
class InspectorDB : public InspectorUiFixture {
 protected:
  // The field definitions must be in place before Open, which builds the fields from them. Each
  // Add leaves its new record current, so First is needed to bring the dataset back from Bob to
  // Ann before the source is attached.
  void SetUp() override {
    InspectorUiFixture::SetUp();
    Insp->BeforeItemCreate = nullptr;  // the typed rows
    Data = new TKxMemoryData(Form);
    Data->FieldDefs()->Add("Name", ftString, 20);
    Data->FieldDefs()->Add("Age", ftInteger);
    Data->FieldDefs()->Add("Member", ftBoolean);
    Data->FieldDefs()->Add("Code", ftSmallint);
    Data->FieldDefs()->Add("Photo", ftBlob);
    Data->Open();
    Add("Ann", 30, true, 7);
    Add("Bob", 52, false, 8);
    Data->First();
    Source = new TDataSource(Form);
    Source->SetDataSet(Data);
  }
  // Append and Post run as a pair, so the new record is current and the dataset is back in browse
  // state afterwards. Photo is not filled in. Once rows are attached, the same call also shows
  // whether they follow a new record.
  void Add(const String& Name, Integer Age, bool Member, Integer Code) {
    Data->Append();
    Data->FieldByName("Name")->SetAsString(Name);
    Data->FieldByName("Age")->SetAsInteger(Age);
    Data->FieldByName("Member")->SetAsBoolean(Member);
    Data->FieldByName("Code")->SetAsInteger(Code);
    Data->Post();
  }
  // Rows of every field, expanded and painted once.
  TKxInspectorItemInstances Show() {
    // Rows are built from the fields as they stand at this call, so tests set labels, origins and
    // read-only flags first. The instances come back in field order, which lets tests check them
    // by index.
    TKxInspectorItemInstances Items = TKxInspectorDBData::New(Insp->GetRoot(), Source);
    Pump();
    Shoot();
    return Items;
  }
  String Shown(const String& Name) { return Row(Name)->GetValueText(); }
  TKxMemoryData* Data = nullptr;
  TDataSource* Source = nullptr;
};

TEST_F(InspectorDB, FieldsBecomeTypedRowsInFieldOrder) {
  // Set before the rows exist: the caption comes from the display label, while lookups in the
  // dataset still use the field name Age.
  Data->FieldByName("Age")->SetDisplayLabel("Age (years)");
  TKxInspectorItemInstances Items = Show();
  ASSERT_EQ(Items.size(), 4u) << "a blob has no row";
  std::vector<String> Names;
  for (auto* I : Items) Names.push_back(I->GetDisplayName());
  EXPECT_EQ(Names, (std::vector<String>{"Name", "Age (years)", "Member", "Code"}));
  EXPECT_TRUE(Items[0]->InheritsFrom(TKxInspectorStringItem::StaticClass()));
  EXPECT_TRUE(Items[1]->InheritsFrom(TKxInspectorIntegerItem::StaticClass()));
  EXPECT_TRUE(Items[2]->InheritsFrom(TKxInspectorBooleanItem::StaticClass()));
  // The type decides the range as well as the look of the row: SmallInt limits Code to -32768 to
  // 32767, which the typed input test relies on.
  EXPECT_EQ(Items[3]->GetData()->GetTypeInfo(), TypeInfo<SmallInt>());
  EXPECT_EQ(Items[0]->GetDisplayValue(), "Ann");
  EXPECT_EQ(Items[1]->GetDisplayValue(), "30");

  // Named fields in the list's order; a field the dataset lacks gives no row
  // and leaves the dataset free to close and open.
  auto Named = TKxInspectorDBData::New(Insp->GetRoot(), Source, std::vector<String>{"Code", "Nope", "Name"});
  // The unknown name in the middle is skipped without leaving a null entry, so Name moves up to
  // index 1.
  ASSERT_EQ(Named.size(), 2u);
  EXPECT_EQ(Named[0]->GetDisplayName(), "Code");
  EXPECT_EQ(Named[1]->GetData(), Items[0]->GetData()) << "one data object per field";
  // With a single name there is no list to leave short, so a missing field gives null instead of
  // an exception.
  EXPECT_EQ(TKxInspectorDBData::New(Insp->GetRoot(), Source, "Nope"), nullptr);
  auto* Code = dynamic_cast<TKxInspectorDBData*>(Named[0]->GetData());
  // Unlike New, which skips unknown names, the setter throws, and it must do so before it lets go
  // of the field it already has.
  EXPECT_THROW(Code->SetFieldName("Nope"), EDatabaseError);
  EXPECT_EQ(Code->GetFieldName(), "Code") << "a refused name changes nothing";
  // A field of another dataset is taken by its name, which this one lacks.
  TKxMemoryData Other(nullptr);
  Other.FieldDefs()->Add("Zip", ftString, 10);
  Other.Open();
  EXPECT_THROW(Code->SetField(Other.FieldByName("Zip")), EDatabaseError);
  EXPECT_EQ(Code->GetFieldName(), "Code");
  Code->SetField(Data->FieldByName("Age"));
  EXPECT_EQ(Code->GetField(), Data->FieldByName("Age"));
  Code->SetFieldName("Code");
  Data->Close();
  EXPECT_NO_THROW(Data->Open());
  // Neither a missing data source nor a data source without a dataset is an error; both give an
  // empty list.
  EXPECT_TRUE(TKxInspectorDBData::New(Insp->GetRoot(), nullptr).empty());
  TDataSource Empty(nullptr);
  EXPECT_TRUE(TKxInspectorDBData::New(Insp->GetRoot(), &Empty).empty());
}

TEST_F(InspectorDB, TypedInputEditsTheCurrentRecordAndRowsFollowItsMoves) {
  Show();
  Pick("Name");
  // These are 11 bytes of UTF-8: two for the accented letter and three for each of the last two
  // characters. The text therefore fits the 20-byte field.
  Type("Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC");
  Key(VK_RETURN);
  EXPECT_EQ(Data->State(), dsEdit) << "the row put the dataset into edit mode";
  EXPECT_EQ(Data->FieldByName("Name")->AsString(), "Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC");
  ASSERT_TRUE(Editor());
  EXPECT_EQ(Editor()->GetText(), "Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC") << "the edit stays open on its own value";
  Pick("Age");
  Type("41");
  Key(VK_RETURN);
  Pick("Member");
  Type("False");
  Key(VK_RETURN);
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? String() : Errors[0]);
  // Return writes into the field but does not post. The edits of Name, Age and Member gather in
  // one record edit that ends here.
  Data->Post();

  // Another record: every row and the open editor show its values.
  Pick("Name");
  // Name's editor is open with nothing typed in it, so the move has to replace its text with the
  // value from Bob's record.
  Data->Next();
  Pump();
  EXPECT_EQ(Shown("Name"), "Bob");
  EXPECT_EQ(Shown("Age"), "52");
  ASSERT_TRUE(Editor());
  EXPECT_EQ(Editor()->GetText(), "Bob");
  // Going back to the first record shows that the typed values were stored in it and did not
  // travel on to Bob's.
  Data->First();
  EXPECT_EQ(Data->FieldByName("Name")->AsString(), "Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC");
  EXPECT_EQ(Data->FieldByName("Age")->AsInteger(), 41);
  EXPECT_FALSE(Data->FieldByName("Member")->AsBoolean());

  // A number outside the field's type is refused before the record changes.
  Pick("Code");
  // 70000 is above 32767, the top of SmallInt. The error text is built from both bounds, and Code
  // keeps the 7 given in SetUp.
  Type("70000");
  Key(VK_RETURN);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0], Format(SOutOfRange, {-32768, 32767}));
  EXPECT_EQ(Data->FieldByName("Code")->AsInteger(), 7);
}

// The refusal has to come before the dataset is asked to edit, since the state must still be
// dsBrowse afterwards. The typed 9 is dropped and the editor shows the stored 7 again.
TEST_F(InspectorDB, AReadOnlyFieldRefusesTypedInput) {
  Data->FieldByName("Code")->SetReadOnly(true);
  Show();
  Pick("Code");
  Type("9");
  Key(VK_RETURN);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0], Format(SFieldReadOnly, {String("Code")}));
  EXPECT_EQ(Data->FieldByName("Code")->AsInteger(), 7);
  EXPECT_EQ(Data->State(), dsBrowse) << "the dataset was not put into edit mode";
  EXPECT_EQ(Editor()->GetText(), "7");
}

TEST_F(InspectorDB, ACalculatedFieldRefusesWritesEvenWhileTheRecordIsEdited) {
  Data->Close();
  // A dataset that owns field objects before Open creates no default ones. Adding Label by hand
  // therefore means creating the fields of all the definitions too, or Label would be the only
  // field.
  for (Integer I = 0; I < Data->FieldDefs()->Count(); ++I) Data->FieldDefs()->Items(I)->CreateField(Data);
  auto* Calc = new TStringField(Data);
  Calc->SetFieldName("Label");
  Calc->SetSize(20);
  // Label has no field definition and no stored value; its kind makes the dataset fill it through
  // OnCalcFields. An Age of 30 gives "#30".
  Calc->SetFieldKind(fkCalculated);
  Calc->SetDataSet(Data);
  Data->OnCalcFields = [](TDataSet* D) { D->FieldByName("Label")->SetAsString("#" + D->FieldByName("Age")->AsString()); };
  Data->Open();
  // The dataset comes back empty after Close and Open, so the records from SetUp are gone and Ann
  // is added again.
  Add("Ann", 30, true, 7);
  TKxInspectorItemInstances Items = Show();
  // Name, Age, Member and Code plus Label; Photo still has no row.
  ASSERT_EQ(Items.size(), 5u);
  // This write puts the record into edit mode first, so the refusal of Label that follows can only
  // come from the field itself and not from the dataset's state.
  Row("Name")->GetData()->SetAsString("Ann B");
  ASSERT_EQ(Data->State(), dsEdit);
  EXPECT_THROW(Row("Label")->GetData()->SetAsString("typed"), EDatabaseError);
  EXPECT_EQ(Data->FieldByName("Label")->AsString(), "#30") << "no value that the next calculation drops";
  Data->Post();
  EXPECT_EQ(Shown("Label"), "#30");
}

TEST_F(InspectorDB, TextLongerThanTheFieldIsRefusedNotCut) {
  // Definitions are replaced only while the dataset is closed; Open then builds two fields whose
  // sizes count different units.
  Data->Close();
  Data->FieldDefs()->Clear();
  Data->FieldDefs()->Add("Name", ftString, 6);  // bytes of UTF-8
  Data->FieldDefs()->Add("Wide", ftWideString, 3);  // UTF-16 units
  Data->Open();
  Data->AppendRecord({"Ann", "ab"});
  Show();
  struct Case {
    const char* Row;
    const char* Fits;
    const char* TooLong;
  };
  // The accented letter takes two bytes, so the first text is 2+1+2+1 = 6 and the added mark makes
  // 7. The emoji takes two UTF-16 units, so one letter before it gives 3 and two letters give 4.
  const Case Cases[] = {
      {"Name", "\xC3\xA9t\xC3\xA9s", "\xC3\xA9t\xC3\xA9s!"},  // 6 bytes, then 7
      {"Wide", "a\xF0\x9F\x98\x80", "ab\xF0\x9F\x98\x80"},    // 3 units, then 4
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Row);
    Errors.clear();
    const String Before = Data->FieldByName(C.Row)->AsString();
    Pick(C.Row);
    Type(C.TooLong);
    Key(VK_RETURN);
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], RsEKxInspDataStrTooLong);
    EXPECT_EQ(Data->FieldByName(C.Row)->AsString(), Before) << "nothing cut and stored";
    EXPECT_EQ(Data->State(), dsBrowse);
    // Ends whatever edit the refused input left behind before the fitting text is written from
    // code.
    Key(VK_ESCAPE);
    Row(C.Row)->GetData()->SetAsString(C.Fits);  // exactly the size
    EXPECT_EQ(Data->FieldByName(C.Row)->AsString(), C.Fits);
    // Post returns the dataset to browse state, which the next pass expects to find after its own
    // refusal.
    Data->Post();
  }
}

TEST_F(InspectorDB, AnEmptyDatasetShowsUnassignedRowsAndTakesANewRecord) {
  Data->EmptyTable();
  Show();
  EXPECT_TRUE(Data->IsEmpty());
  EXPECT_EQ(Shown("Name"), RsKxInspItemUnassigned);
  Pick("Name");
  Type("First");
  // There is no record to edit, so the write has to start a new one; Post then brings the count
  // from 0 to 1.
  Key(VK_RETURN);
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? String() : Errors[0]);
  Data->Post();
  EXPECT_EQ(Data->RecordCount(), 1);
  EXPECT_EQ(Data->FieldByName("Name")->AsString(), "First");
}

TEST_F(InspectorDB, ClosingOrFreeingTheDatasetUnderTheRowsEndsTheirEdits) {
  Show();
  Pick("Name");
  Type("half typed");
  // The typed text has not been confirmed with Return, so closing must cancel it instead of
  // writing it.
  Data->Close();
  Pump();
  EXPECT_FALSE(Row("Name")->GetEditing()) << "the edit is cancelled";
  // Only the loss of the old record's value is checked here, not the exact text a row shows over a
  // closed dataset.
  EXPECT_NE(Shown("Name"), "Ann");
  // A memory dataset opens empty again: the rows follow its new fields.
  Data->Open();
  Pump();
  EXPECT_TRUE(Data->IsEmpty()) << "nothing typed was written";
  EXPECT_EQ(Shown("Name"), RsKxInspItemUnassigned);
  Add("Cid", 9, true, 1);
  Pump();
  EXPECT_EQ(Shown("Name"), "Cid");
  EXPECT_EQ(Shown("Age"), "9");

  // While closed, asking for a row again finds that field's own data.
  TKxCustomInspectorData* NameData = Row("Name")->GetData();
  Data->Close();
  TKxCustomInspectorItem* Again = TKxInspectorDBData::New(Insp->GetRoot(), Source, "Name");
  ASSERT_TRUE(Again);
  EXPECT_EQ(Again->GetData(), NameData);
  // Only the extra row goes; NameData still serves the first row, which is used again below.
  delete Again;
  Data->Open();

  // Opens an editor on Age so that the dataset is freed underneath an active edit.
  Pick("Age");
  delete Data;
  Data = nullptr;
  Pump();
  Shoot();
  EXPECT_EQ(Shown("Age"), RsKxInspItemUnInitialized);
  // Input into a row with no dataset behind it has to pass without a crash; no error text is
  // expected here.
  Type("3");
  Key(VK_RETURN);
  delete Source;
  Source = nullptr;
  Pump();
  Shoot();
  EXPECT_EQ(Shown("Name"), RsKxInspItemUnInitialized);
}

TEST_F(InspectorDB, FreeingTheDataSourceLetsTheRowsGo) {
  Show();
  Pick("Name");
  Type("x");
  // The reverse of freeing the dataset: the source goes while the dataset lives on, so the test
  // can still read that the unconfirmed "x" was not written.
  delete Source;
  Source = nullptr;
  Pump();
  Shoot();
  EXPECT_EQ(Shown("Name"), RsKxInspItemUnInitialized);
  EXPECT_EQ(Data->FieldByName("Name")->AsString(), "Ann");
  // Clearing the rows now makes their data objects go after the source they were linked to.
  Insp->GetRoot()->Clear();
  Pump();
}

TEST_F(InspectorDB, RowsClearedByTheDatasetsEventsDuringAWriteEndItSafely) {
  // Items holds plain pointers, and the handler below deletes the rows, so the list must not be
  // used after the write.
  TKxInspectorItemInstances Items = TKxInspectorDBData::New(Insp->GetRoot(), Source);
  // The application rebuilds its rows whenever the record changes.
  Integer Changes = 0;
  Source->OnDataChange = [&](TObject*, TField*) {
    ++Changes;
    Insp->GetRoot()->Clear();
  };
  // The handler runs inside this call and removes the very row and data that are writing. The
  // write must still finish, leaving "Eve" in the field.
  Items[0]->GetData()->SetAsString("Eve");
  EXPECT_GT(Changes, 0);
  EXPECT_EQ(Insp->GetRoot()->GetCount(), 0);
  EXPECT_EQ(Data->FieldByName("Name")->AsString(), "Eve");
  // The handler captures local variables and Post would notify again, so it is removed first.
  Source->OnDataChange = nullptr;
  Data->Post();
}

TEST_F(InspectorDB, RowsClearedWhileTheirLinkNotifiesGoWhenItIsDone) {
  // A handler of the row data itself clears the rows when the record moves
  // or a field changes: the link that is notifying outlives its data.
  const std::function<void()> Triggers[] = {
      [&] { Data->Next(); },
      [&] {
        Data->Edit();
        Data->FieldByName("Age")->SetAsInteger(1);
      },
  };
  for (const auto& Trigger : Triggers) {
    TKxInspectorItemInstances Items = TKxInspectorDBData::New(Insp->GetRoot(), Source);
    ASSERT_EQ(Items.size(), 4u);
    Integer Cleared = 0;
    for (auto* I : Items)
      I->GetData()->OnDataChanged = [&](TObject*) {
        ++Cleared;
        Insp->GetRoot()->Clear();
      };
    Trigger();
    // The first handler to run clears all four rows, and the data of the other three goes with
    // them, so the count stops at 1.
    EXPECT_EQ(Cleared, 1);
    EXPECT_EQ(Insp->GetRoot()->GetCount(), 0);
    // After Next the dataset is only browsing and there is nothing to undo; after the second
    // trigger this drops the unposted Age of 1.
    Data->Cancel();
  }
  Data->First();  // notifies again, with the earlier links gone
  EXPECT_EQ(Data->FieldByName("Name")->AsString(), "Ann");
}

TEST_F(InspectorDB, FieldTypeMappingTakesFieldAndTableNamesFromTheOrigin) {
  TField* Name = Data->FieldByName("Name");
  TField* Age = Data->FieldByName("Age");
  struct Case {
    TField* Field;
    const char* Origin;
    const char* Table;
    const char* FieldName;
  };
  // The origin is split at the dot. Without a dot the whole text is the field name and the table
  // is empty; where the field part is empty, the field's own name "Name" steps in.
  const Case Cases[] = {
      {Name, "CUSTOMER.NAME", "CUSTOMER", "NAME"},
      {Name, "", "", "Name"},
      {Name, "NAME", "", "NAME"},
      {Name, "CUSTOMER.", "CUSTOMER", "Name"},
  };
  for (const Case& C : Cases) {
    C.Field->SetOrigin(C.Origin);
    EXPECT_EQ(GetTableName(C.Field), C.Table) << C.Origin;
    EXPECT_EQ(GetFieldName(C.Field), C.FieldName) << C.Origin;
  }

  // A registration for string fields named NAME of table CUSTOMER: that
  // field alone is shown as a caption; an ftUnknown one gives the blob a row.
  Name->SetOrigin("customer.name");
  // Age shares the table but not the name or type, so the CUSTOMER registration must pass it by.
  // The lower-case origin set on Name must still match the upper-case registration.
  Age->SetOrigin("CUSTOMER.AGE");
  TKxInspectorRegister* Map = TKxInspectorDBData::FieldTypeMapping();
  auto* Own = new TKxInspectorTFieldTypeRegItem("NAME", "CUSTOMER", ftString, TypeInfo<WideString>());
  // Same field name and type as the first registration but another table, so it must not win
  // although it was added later.
  auto* Other = new TKxInspectorTFieldTypeRegItem("NAME", "SUPPLIER", ftString, TypeInfoDateTime());
  auto* Any = new TKxInspectorTFieldTypeRegItem("", "", ftUnknown, TypeInfo<String>());
  Map->Add(Own);
  Map->Add(Other);
  Map->Add(Any);
  TKxInspectorItemInstances Items = Show();
  // The mapping is shared beyond this test, so the registrations are taken out before the first
  // ASSERT, which could leave the test early and let them affect others.
  Map->Delete(Own);
  Map->Delete(Other);
  Map->Delete(Any);
  ASSERT_EQ(Items.size(), 5u);
  EXPECT_EQ(Items[0]->GetData()->GetTypeInfo(), TypeInfo<WideString>());
  EXPECT_EQ(Items[1]->GetData()->GetTypeInfo(), TypeInfo<Integer>()) << "the plain mapping beats ftUnknown";
  EXPECT_EQ(Items[4]->GetDisplayName(), "Photo");
  EXPECT_EQ(Items[4]->GetData()->GetTypeInfo(), TypeInfo<String>());
}

}  // namespace insptest::dbtest
