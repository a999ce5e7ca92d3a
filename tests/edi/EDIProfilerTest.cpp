// Profiling EDI implementation guides into three engine tables, and the table
// layouts the buffer derives from them, with IDs from outside data checked
// before any table event runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>

#include "../platform/FormTextSupport.h"
#include "KxEDIDBBuffering.h"
#include "KxEDIModel.h"
#include "db/DBTables.h"

using namespace vcl;
using namespace kx;

namespace {

// Condenses EDI guides into three real tables in a temporary folder and checks the table layouts a
// buffer derives from them. A test typically builds a guide in memory, has a profiler merge it
// into the elements, segments and loops tables, then reads these back as text rows or hands them
// to a buffer whose events report the layouts. The fixture owns the database and the tables, while
// the components only get raw pointers through Attach. A profile therefore has to be built before
// a buffer is synchronised, and the tables have to go before their database.
class EDIProfilerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char Tmpl[] = "/tmp/kx-edi-XXXXXX";
    // mkdtemp writes the final name over the X's, so the template has to be a writable array and
    // not a pointer to a literal.
    ASSERT_NE(mkdtemp(Tmpl), nullptr);
    Dir = Tmpl;
    static int Counter = 0;
    Db = std::make_unique<TDatabase>(nullptr);
    // The static counter gives each fixture in the process its own database name: EdiTest1,
    // EdiTest2 and so on.
    Db->SetDatabaseName("EdiTest" + std::to_string(++Counter));
    Db->SetDirectory(Dir);
    Db->Open();
    Elements = Table("elements", {{"SegmentId", ftString}, {"ElementId", ftString}, {"ElementCount", ftInteger},
                                  {"ElementType", ftString}, {"MaximumLength", ftInteger}});
    Segments = Table("segments", {{"SegmentId", ftString}, {"OwnerLoopId", ftString}, {"ParentLoopId", ftString}});
    Loops = Table("loops", {{"OwnerLoopId", ftString}, {"ParentLoopId", ftString}});
  }
  // The order matters: tables first, then the database they are opened on, and the folder once
  // nothing holds its files.
  void TearDown() override {
    Elements.reset();
    Segments.reset();
    Loops.reset();
    Db.reset();
    std::filesystem::remove_all(Dir);
  }
  std::unique_ptr<TTable> Table(const String& Name, std::initializer_list<std::pair<const char*, TFieldType>> Fields) {
    auto T = std::make_unique<TTable>(nullptr);
    T->SetDatabaseName(Db->DatabaseName());
    T->SetTableName(Name);
    // Only string fields take a size. The 40 characters leave room for the longest ID used here,
    // the 21 characters of the quoted segment.
    for (const auto& [F, Type] : Fields) T->FieldDefs()->Add(F, Type, Type == ftString ? 40 : 0);
    T->CreateTable();
    T->Open();
    return T;
  }
  // A template because the profilers and the buffer share the three setter names used here.
  // Ownership stays with the fixture.
  template <class T>
  void Attach(T* P) {
    P->SetElementProfiles(Elements.get());
    P->SetSegmentProfiles(Segments.get());
    P->SetLoopProfiles(Loops.get());
  }
  // "A|B|C" per record, in table order.
  static std::vector<String> Rows(TDataSet* DS) {
    std::vector<String> R;
    // A run may leave the dataset closed or filtered, so it is opened and its filter dropped
    // before the records are read.
    if (!DS->Active()) DS->Open();
    DS->SetFiltered(false);
    for (DS->First(); !DS->Eof(); DS->Next()) {
      String Row;
      for (Integer I = 0; I < DS->FieldCount(); ++I) Row += (I ? "|" : "") + DS->Fields()->Fields(I)->GetAsString();
      R.push_back(Row);
    }
    return R;
  }
  // A purchase order: BEG at set level, an N1 loop with N1 and REF (REF01
  // three times), a nested N1/N3 loop.
  static std::unique_ptr<TEDIFileSpec> Order(Integer NameLength = 60) {
    auto Spec = std::make_unique<TEDIFileSpec>();
    TEDITransactionSetSpec& Set = Spec->AddInterchange().AddFunctionalGroup().AddTransactionSet("850");
    Set.AddSegment("BEG").AddElement("BEG01", "ID", 2).AddElement("BEG05", "DT", 8);
    // The arguments after the segment ID are the owner loop and its parent loop; "N/A" stands for
    // no loop.
    Set.AddSegment("N1", "N1", "N/A").AddElement("N101", "ID", 3).AddElement("N102", "AN", NameLength);
    Set.AddSegment("REF", "N1", "N/A")
        .AddElement("REF01", "AN", 30)
        .AddElement("REF01", "AN", 30)
        .AddElement("REF01", "AN", 30)
        .AddElement("REF02", "N2", 9);
    // The only segment whose loop has a real parent, which makes Loop_N3 refer to Loop_N1 in the
    // layout test.
    Set.AddSegment("N3", "N3", "N1").AddElement("N301", "R", 10).AddElement("N302", "TM", 4);
    return Spec;
  }
  std::filesystem::path Dir;
  std::unique_ptr<TDatabase> Db;
  std::unique_ptr<TTable> Elements, Segments, Loops;
};

TEST_F(EDIProfilerTest, ProfilesAGuideIntoTheDatasets) {
  TKxEDIDBSpecProfiler P(nullptr);
  Attach(&P);
  std::vector<String> Events;
  // The segment arrives as a plain TObject; the cast holds only because this event passes segment
  // specs.
  P.OnAfterProfiledSegment = [&](TObject*, TObject* S) {
    Events.push_back(static_cast<TEDISegmentSpec*>(S)->SegmentId);
  };
  P.OnAfterProfiledTransactionSet = [&](TObject*, TObject* T) {
    Events.push_back("set " + static_cast<TEDITransactionSetSpec*>(T)->TransactionSetId);
  };
  auto Spec = Order();
  P.BuildProfile(Spec.get());
  // Segments are reported in guide order, and the set only after its last segment.
  EXPECT_EQ(Events, (std::vector<String>{"BEG", "N1", "REF", "N3", "set 850"}));
  // One record per distinct loop: N1 and REF share theirs, and BEG, which names none, yields
  // N/A|N/A.
  EXPECT_EQ(Rows(Loops.get()), (std::vector<String>{"N/A|N/A", "N1|N/A", "N3|N1"}));
  EXPECT_EQ(Rows(Segments.get()), (std::vector<String>{"BEG|N/A|N/A", "N1|N1|N/A", "REF|N1|N/A", "N3|N3|N1"}));
  // The columns are segment, element, count, type and length. The three REF01 elements become a
  // single record with count 3.
  const std::vector<String> First{"BEG|BEG01|1|ID|2", "BEG|BEG05|1|DT|8",  "N1|N101|1|ID|3",  "N1|N102|1|AN|60",
                                  "REF|REF01|3|AN|30", "REF|REF02|1|N2|9", "N3|N301|1|R|10", "N3|N302|1|TM|4"};
  EXPECT_EQ(Rows(Elements.get()), First);

  // Again, with a shorter name: nothing is added and nothing shrinks.
  auto Shorter = Order(20);
  P.BuildProfile(Shorter.get());
  // The whole rows are compared, so this also shows that REF01 keeps count 3 on the second run
  // instead of reaching 6.
  EXPECT_EQ(Rows(Elements.get()), First);
  EXPECT_EQ(Rows(Segments.get()).size(), 4u);
  // A longer one grows the length.
  auto Longer = Order(80);
  P.BuildProfile(Longer.get());
  // Row 3 is N102: after lengths 60, 20 and 80 the largest, 80, is kept.
  EXPECT_EQ(Rows(Elements.get())[3], "N1|N102|1|AN|80");

  P.ClearProfile();
  EXPECT_TRUE(Rows(Elements.get()).empty());
  EXPECT_TRUE(Rows(Segments.get()).empty());
  EXPECT_TRUE(Rows(Loops.get()).empty());
}

// The composite between the two IT101 elements gets no record and does not break their count,
// which is 2. The length is the larger of 20 and 25. The second IT1 segment, with one IT101 of
// length 5, neither raises the count to 3 nor lowers either value.
TEST_F(EDIProfilerTest, SefProfilerCountsOnlyElements) {
  TKxEDIDBSEFProfiler P(nullptr);
  Attach(&P);
  TEDISEFFile Sef;
  TEDISEFSet& Set = Sef.AddSet("810");
  Set.AddSegment("IT1", "IT1")
      .AddElement("IT101", "AN", 20)
      .AddComposite("C001")
      .AddElement("IT101", "AN", 25)
      .AddElement("IT102", "R", 15);
  Set.AddSegment("IT1", "IT1").AddElement("IT101", "AN", 5);
  P.BuildProfile(&Sef);
  EXPECT_EQ(Rows(Elements.get()), (std::vector<String>{"IT1|IT101|2|AN|25", "IT1|IT102|1|R|15"}));
  EXPECT_EQ(Rows(Segments.get()), (std::vector<String>{"IT1|IT1|N/A"}));
}

// Checks names, types, lengths and status of the derived fields, together with the order of the
// events. The handlers only record what they are given; which tables count as existing is decided
// in OnTableExists.
TEST_F(EDIProfilerTest, BufferLaysOutLoopAndSegmentTables) {
  TKxEDIDBSpecProfiler P(nullptr);
  Attach(&P);
  auto Spec = Order();
  P.BuildProfile(Spec.get());

  TKxEDIDBBuffer B(nullptr);
  Attach(&B);
  std::map<String, std::vector<String>> Created, Altered;
  // From here on this name hides the fixture's Order(), so the guide has to be built above it.
  std::vector<String> Order;
  // Flattens each definition to name:type:data type:length:status, with the enumerations as
  // numbers, so that whole layouts compare as string lists.
  auto Describe = [](TKxEDIFieldDefs* D) {
    std::vector<String> R;
    for (Integer I = 0; I < D->Count(); ++I) {
      TKxEDIFieldDef* F = D->Items(I);
      R.push_back(F->GetFieldName() + ":" + F->GetFieldType() + ":" + IntToStr(Integer(F->GetDataType())) + ":" +
                  IntToStr(F->GetMaximumLength()) + ":" + IntToStr(Integer(F->GetUpdateStatus())));
    }
    return R;
  };
  B.OnCreateTable = [&](TObject*, TKxEDIFieldDefs* D, const String& T) {
    Created[T] = Describe(D);
    Order.push_back("create " + T);
  };
  // The two tables reported as existing go through check and alter; the others are created.
  B.OnTableExists = [&](TObject*, const String& T, bool& Exists) { Exists = T == "N3" || T == "Loop_N3"; };
  B.OnCheckForFieldChanges = [&](TObject*, TKxEDIFieldDefs*, const String& T) { Order.push_back("check " + T); };
  B.OnAlterTable = [&](TObject*, TKxEDIFieldDefs* D, const String& T) {
    Altered[T] = Describe(D);
    Order.push_back("alter " + T);
  };
  B.OnResolveFieldDefType = [&](TObject*, TKxEDIFieldDef* F) {
    // Overrides the default for one field: "DT" alone would give ftDate. The name is the prefix E,
    // the element ID and the occurrence number.
    if (F->GetFieldName() == "EBEG05_1") F->SetDataType(ftDateTime);
  };
  B.OnBeforeOpenDataSets = [&](TObject*) { Order.push_back("open"); };
  B.OnAfterCloseDataSets = [&](TObject*) { Order.push_back("closed"); };
  B.SyncProfilesWithBuffer();

  // Builds an expected entry in the format of Describe.
  auto S = [](const String& Name, const char* Type, TFieldType T, Integer Len, TUpdateStatus U) {
    return Name + ":" + Type + ":" + IntToStr(Integer(T)) + ":" + IntToStr(Len) + ":" + IntToStr(Integer(U));
  };
  // Loop tables come before segment tables, and the N/A loop gets no table. An existing table is
  // checked before it is altered.
  EXPECT_EQ(Order, (std::vector<String>{"open", "create Loop_N1", "check Loop_N3", "alter Loop_N3", "create BEG",
                                        "create N1", "create REF", "check N3", "alter N3", "closed"}));
  // The key is the table name plus "_Id". A loop without a parent refers to the transaction set
  // through TS_Id.
  EXPECT_EQ(Created["Loop_N1"], (std::vector<String>{S("Loop_N1_Id", "PKey", ftInteger, 1, usInserted),
                                                     S("TS_Id", "FKey", ftInteger, 1, usInserted)}));
  EXPECT_EQ(Created["BEG"], (std::vector<String>{S("BEG_Id", "PKey", ftInteger, 1, usInserted),
                                                 S("TS_Id", "FKey", ftInteger, 1, usInserted),
                                                 S("EBEG01_1", "ID", ftString, 2, usInserted),
                                                 S("EBEG05_1", "DT", ftDateTime, 8, usInserted)}));
  // A count of 3 unfolds into three columns, EREF01_1 to EREF01_3. The foreign key names the owner
  // loop's table, and type N2 is stored as an integer.
  EXPECT_EQ(Created["REF"], (std::vector<String>{S("REF_Id", "PKey", ftInteger, 1, usInserted),
                                                 S("Loop_N1_Id", "FKey", ftInteger, 1, usInserted),
                                                 S("EREF01_1", "AN", ftString, 30, usInserted),
                                                 S("EREF01_2", "AN", ftString, 30, usInserted),
                                                 S("EREF01_3", "AN", ftString, 30, usInserted),
                                                 S("EREF02_1", "N2", ftInteger, 9, usInserted)}));
  // Fields of a table reported as existing arrive as usUnmodified, where those of a new table are
  // usInserted.
  EXPECT_EQ(Altered["N3"], (std::vector<String>{S("N3_Id", "PKey", ftInteger, 1, usUnmodified),
                                                S("Loop_N3_Id", "FKey", ftInteger, 1, usUnmodified),
                                                S("EN301_1", "R", ftFloat, 10, usUnmodified),
                                                S("EN302_1", "TM", ftTime, 4, usUnmodified)}));
  ASSERT_EQ(Altered["Loop_N3"].size(), 2u);
  // A nested loop refers to its parent loop instead of the transaction set.
  EXPECT_EQ(Altered["Loop_N3"][1], S("Loop_N1_Id", "FKey", ftInteger, 1, usUnmodified));
  // The fixture opened this table, yet the run ends with it closed.
  EXPECT_FALSE(Elements->Active());

  // Without the filter the handler sees every element record.
  B.OnBeforeApplyElementFilter = [&](TObject*, TDataSet*, const String&, bool& Apply) { Apply = false; };
  // With no handler to report existing tables, N3 is now created too and so shows up in Created.
  B.OnTableExists = nullptr;
  B.SyncProfilesWithBuffer();
  // Two keys plus a column per counted occurrence of every element: 2 for BEG, 2 for N1, 4 for REF
  // and 2 for N3 make 10.
  EXPECT_EQ(Created["BEG"].size(), 2u + 10u);
  EXPECT_EQ(Created["N3"].size(), 2u + 10u);
}

TEST_F(EDIProfilerTest, ElementTypesMapToDataTypes) {
  struct Case {
    const char* Type;
    TFieldType Expect;
  } Cases[] = {{"", ftString},  {"N", ftInteger}, {"N0", ftInteger}, {"N2", ftInteger}, {"R", ftFloat},
               {"ID", ftString}, {"AN", ftString}, {"DT", ftDate},    {"TM", ftTime},    {"B", ftBlob},
               {"XX", ftString}};
  // An empty or unknown type falls back to a string, and N maps to an integer with or without a
  // digit behind it.
  for (const Case& C : Cases) EXPECT_EQ(TKxEDIDBBuffer::DataTypeOf(C.Type), C.Expect) << C.Type;
}

// Each case spoils one ID or the prefix and leaves the rest valid, so the error can be traced to
// that one value.
TEST_F(EDIProfilerTest, IdsThatAreNoIdentifiersStopBeforeAnyTableEvent) {
  struct Case {
    const char* What;
    const char* Segment;
    const char* Element;
    const char* Loop;
    const char* LoopPrefix;
  } Cases[] = {
      {"quote in a segment", "N1'; DROP TABLE x; --", "N101", "N1", "Loop_"},
      {"blank in an element", "N1", "N1 01", "N1", "Loop_"},
      {"punctuation in a loop", "N1", "N101", "2000-A", "Loop_"},
      {"segment starting with a digit", "1N", "N101", "N1", "Loop_"},
      {"loop table starting with a digit", "N1", "N101", "2000A", ""},
      {"non-ASCII letter", "Nä", "N101", "N1", "Loop_"},
      {"prefix with a quote", "N1", "N101", "N1", "L'"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    TKxEDIDBSpecProfiler P(nullptr);
    Attach(&P);
    // The cases share the fixture's tables; a bad ID left over from the last case would make the
    // next one throw for the wrong reason.
    P.ClearProfile();
    TEDIFileSpec Spec;
    TEDITransactionSetSpec& Set = Spec.AddInterchange().AddFunctionalGroup().AddTransactionSet("850");
    Set.AddSegment("BEG").AddElement("BEG01", "ID", 2);  // a valid table before the bad one
    Set.AddSegment(C.Segment, C.Loop, "N/A").AddElement(C.Element, "AN", 10);
    P.BuildProfile(&Spec);
    TKxEDIDBBuffer B(nullptr);
    Attach(&B);
    // The prefix is part of the table name that gets checked: "2000A" fails with an empty prefix,
    // while "Loop_2000A" is accepted below.
    B.SetLoopKeyPrefix(C.LoopPrefix);
    int TableEvents = 0;
    B.OnCreateTable = [&](TObject*, TKxEDIFieldDefs*, const String&) { ++TableEvents; };
    B.OnAlterTable = [&](TObject*, TKxEDIFieldDefs*, const String&) { ++TableEvents; };
    B.OnTableExists = [&](TObject*, const String&, bool&) { ++TableEvents; };
    EXPECT_THROW(B.SyncProfilesWithBuffer(), EKxEDIError);
    // BEG is valid and comes first, so a check made table by table would already have raised an
    // event for it. Zero means all IDs are checked up front, even before OnTableExists.
    EXPECT_EQ(TableEvents, 0);
    // The segments dataset is closed on the error path as well.
    EXPECT_FALSE(Segments->Active());
  }
  for (const char* Good : {"N1", "_x", "Loop_2000A", "a1_b2"}) EXPECT_TRUE(IsEDIIdentifier(Good)) << Good;
  for (const char* Bad : {"", "1a", "a-b", "a b", "a'b", "a;b", "é"}) EXPECT_FALSE(IsEDIIdentifier(Bad)) << Bad;
}

// Covers datasets that were never set and one that is freed after it was set; both have to end in
// EKxEDIError.
TEST_F(EDIProfilerTest, MissingOrFreedDatasetsRaiseClearly) {
  TKxEDIDBSpecProfiler P(nullptr);
  auto Spec = Order();
  EXPECT_THROW(P.BuildProfile(Spec.get()), EKxEDIError);
  TKxEDIDBBuffer B(nullptr);
  EXPECT_THROW(B.SyncProfilesWithBuffer(), EKxEDIError);
  Attach(&P);
  Attach(&B);
  Loops.reset();  // freed under both
  // Both components drop their pointer when the table is destroyed, so neither is left with a
  // dangling one.
  EXPECT_EQ(P.GetLoopProfiles(), nullptr);
  EXPECT_EQ(B.GetLoopProfiles(), nullptr);
  EXPECT_THROW(P.BuildProfile(Spec.get()), EKxEDIError);
  EXPECT_THROW(B.SyncProfilesWithBuffer(), EKxEDIError);
  // The profiler refuses before it writes: the elements table was still attached and has stayed
  // empty.
  EXPECT_TRUE(Rows(Elements.get()).empty());
}

TEST_F(EDIProfilerTest, PublishedDefaultsAndFormRoundTrip) {
  // The form reader creates components by class name, so the classes have to be registered before
  // the text is read back.
  RegisterClasses({TKxEDIDBBuffer::StaticClass(), TKxEDIDBSpecProfiler::StaticClass(),
                   TKxEDIDBSEFProfiler::StaticClass()});
  TKxEDIDBBuffer D(nullptr);
  EXPECT_EQ(D.GetKeySuffix(), "_Id");
  EXPECT_EQ(D.GetLoopKeyPrefix(), "Loop_");
  EXPECT_EQ(D.GetSegmentKeyPrefix(), "");
  EXPECT_EQ(D.GetElementNonKeyPrefix(), "E");
  for (const char* Name :
       {"ElementProfiles", "SegmentProfiles", "LoopProfiles", "KeySuffix", "LoopKeyPrefix", "SegmentKeyPrefix",
        "ElementNonKeyPrefix", "OnBeforeOpenDataSets", "OnAfterOpenDataSets", "OnBeforeCloseDataSets",
        "OnAfterCloseDataSets", "OnTableExists", "OnCreateTable", "OnCheckForFieldChanges", "OnAlterTable",
        "OnResolveFieldDefType", "OnBeforeApplyElementFilter"})
    EXPECT_NE(GetPropInfo(&D, Name), nullptr) << Name;
  for (const char* Name : {"ElementProfiles", "SegmentProfiles", "LoopProfiles", "OnAfterProfiledTransactionSet",
                           "OnAfterProfiledSegment"})
    EXPECT_NE(GetPropInfo(TKxEDIDBSEFProfiler::StaticClass(), Name), nullptr) << Name;

  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  // The form owns the buffer and the profiler and frees them; they need names because
  // FindComponent looks them up by name.
  auto* B = new TKxEDIDBBuffer(F.get());
  B->SetName("Buffer1");
  B->SetKeySuffix("_Key");
  B->SetSegmentKeyPrefix("Seg_");
  auto* P = new TKxEDIDBSpecProfiler(F.get());
  P->SetName("Profiler1");
  String Text = formtext::TextOf(F.get());
  // A property still at its default is not written, which keeps "Loop_" out of the text.
  EXPECT_EQ(Text.find("LoopKeyPrefix"), String::npos) << Text;
  auto Back = formtext::ReadForm(Text);
  auto* B2 = dynamic_cast<TKxEDIDBBuffer*>(Back->FindComponent("Buffer1"));
  ASSERT_NE(B2, nullptr);
  EXPECT_NE(dynamic_cast<TKxEDIDBSpecProfiler*>(Back->FindComponent("Profiler1")), nullptr);
  EXPECT_EQ(B2->GetKeySuffix(), "_Key");
  EXPECT_EQ(B2->GetSegmentKeyPrefix(), "Seg_");
  // Not in the text, so this value can only come from the new component's own default.
  EXPECT_EQ(B2->GetLoopKeyPrefix(), "Loop_");
  EXPECT_EQ(B2->GetElementNonKeyPrefix(), "E");
}

}  // namespace
