// Behaviour both datasets share with every framework dataset, run with a
// data link that keeps several records buffered (as a grid does), so the
// cursor is often elsewhere than the active record.
#include <functional>
#include <memory>

#include "DataTestSupport.h"
#include "KxCsvData.h"
#include "KxMemoryDataset.h"
#include "SysUtils.h"

using namespace kx;

namespace {

// Runs one set of cursor, editing, bookmark and search checks against two dataset classes through
// the shared TDataSet interface. Each entry of Kinds builds an open, empty dataset; the fixture
// fills it with ten records, hangs a buffered data link on it and rewinds before the test body
// starts. Since ID equals position at that point, the expected IDs double as expected positions.
// The last test stands apart and checks calculated fields on the memory dataset alone.
struct TKind {
  const char* Name;
  // Makes an open, empty dataset with the fields ID (integer) and Name (string).
  std::function<std::unique_ptr<TDataSet>(const kxtest::TTempDir&)> Make;
  Integer RecNoBase;  // RecNo of the first record
};

const TKind Kinds[] = {
    {"memory",
     [](const kxtest::TTempDir&) -> std::unique_ptr<TDataSet> {
       auto M = std::make_unique<TKxMemoryData>(nullptr);
       M->FieldDefs()->Add("ID", ftInteger);
       M->FieldDefs()->Add("Name", ftString, 20);
       M->Open();
       return M;
     },
     1},
    {"csv",
     [](const kxtest::TTempDir& Dir) -> std::unique_ptr<TDataSet> {
       auto C = std::make_unique<TKxCsvDataSet>(nullptr);
       C->SetFileName(Dir.File("behaviour.csv"));
       C->SetCsvFieldDef("ID:%,Name");
       C->SetSavesChanges(false);
       C->Open();
       return C;
     },
     0},
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the same namespace as TKind.
void PrintTo(const TKind& Kind, std::ostream* Os) { *Os << Kind.Name; }

class DataSetBehaviour : public ::testing::TestWithParam<TKind> {
 protected:
  void SetUp() override {
    Ds = GetParam().Make(Dir);
    for (Integer I = 1; I <= 10; ++I) Ds->AppendRecord({I, "n" + IntToStr(I)});
    Source = std::make_unique<TDataSource>(nullptr);
    Source->SetDataSet(Ds.get());
    Link = std::make_unique<TDataLink>();
    // Five buffers for ten records, so walking the whole set has to shift the buffered window.
    Link->SetBufferCount(5);
    Link->SetDataSource(Source.get());
    Ds->First();
  }
  // Observers go first: the link points at the source and the source at the dataset.
  void TearDown() override {
    Link.reset();
    Source.reset();
    Ds.reset();
  }
  Integer Id() { return Ds->FieldByName("ID")->AsInteger(); }
  // Moves the cursor and leaves it at the end, so a caller that needs a position must set it again
  // afterwards.
  std::vector<Integer> Ids() {
    std::vector<Integer> V;
    for (Ds->First(); !Ds->Eof(); Ds->Next()) V.push_back(Id());
    return V;
  }

  kxtest::TTempDir Dir;
  std::unique_ptr<TDataSet> Ds;
  std::unique_ptr<TDataSource> Source;
  std::unique_ptr<TDataLink> Link;
};

}  // namespace

TEST_P(DataSetBehaviour, NavigatesEditsInsertsAndDeletesWithBufferedRecords) {
  const Integer Base = GetParam().RecNoBase;
  Ds->MoveBy(3);
  EXPECT_EQ(Id(), 4);
  // Three steps from the first record give RecNo 4 for the memory dataset (base 1) and 3 for the
  // CSV one (base 0).
  EXPECT_EQ(Ds->RecNo(), Base + 3);
  EXPECT_EQ(Ds->RecordCount(), 10);
  Ds->Edit();
  Ds->FieldByName("Name")->SetAsString("four");
  Ds->Post();
  EXPECT_EQ(Id(), 4);
  EXPECT_EQ(Ds->FieldByName("Name")->AsString(), "four");
  // Insert places the new record before the active one, so with ID 4 active, 35 lands between 3
  // and 4.
  Ds->Insert();
  Ds->FieldByName("ID")->SetAsInteger(35);
  Ds->Post();
  EXPECT_EQ(Id(), 35);
  EXPECT_EQ(Ids(), (std::vector<Integer>{1, 2, 3, 35, 4, 5, 6, 7, 8, 9, 10}));
  Ds->First();
  Ds->MoveBy(3);
  EXPECT_EQ(Id(), 35);
  // The record after the deleted one becomes active. The last record has no follower, so deleting
  // ID 10 below falls back to ID 9.
  Ds->Delete();
  EXPECT_EQ(Id(), 4);
  Ds->Last();
  Ds->Delete();
  EXPECT_EQ(Id(), 9);
  EXPECT_EQ(Ids(), (std::vector<Integer>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  Ds->Append();
  Ds->FieldByName("ID")->SetAsInteger(100);
  Ds->Post();
  Ds->Last();
  EXPECT_EQ(Id(), 100);
}

TEST_P(DataSetBehaviour, BookmarksLocateAndLookup) {
  Ds->MoveBy(6);
  const TBookmark Seven = Ds->GetBookmark();
  Ds->Last();
  EXPECT_TRUE(Ds->BookmarkValid(Seven));
  Ds->GotoBookmark(Seven);
  EXPECT_EQ(Id(), 7);
  EXPECT_TRUE(Ds->Locate("Name", "n9", {}));
  EXPECT_EQ(Id(), 9);
  EXPECT_TRUE(Ds->Locate("ID", 2, {}));
  EXPECT_EQ(Ds->FieldByName("Name")->AsString(), "n2");
  // A failed Locate must leave the cursor on ID 2, and so must Lookup below, which only reads.
  EXPECT_FALSE(Ds->Locate("ID", 42, {}));
  EXPECT_EQ(Id(), 2);
  EXPECT_EQ(VarToStr(Ds->Lookup("ID", 5, "Name")), "n5");
  EXPECT_EQ(Id(), 2);
  Integer Sum = 0;
  // Walks backwards over 1 to 10; a single skipped or repeated record would change the total of
  // 55.
  for (Ds->Last(); !Ds->Bof(); Ds->Prior()) Sum += Id();
  EXPECT_EQ(Sum, 55);
}

// The lambda turns the kind's name into the test name's suffix, so names must be unique and hold
// only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Both, DataSetBehaviour, ::testing::ValuesIn(Kinds),
                         [](const ::testing::TestParamInfo<TKind>& Info) { return String(Info.param.Name); });

TEST(MemoryDataCalc, VariantCalculatedFieldsHoldTheirValue) {
  TKxMemoryData M(nullptr);
  M.FieldDefs()->Add("N", ftInteger);
  // Both fields are created by hand before Open, as V is calculated and has no field definition to
  // come from.
  M.FieldDefs()->GetItem(0)->CreateField(&M);
  auto* V = new TVariantField(&M);
  V->SetFieldName("V");
  V->SetFieldKind(fkCalculated);
  V->SetDataSet(&M);
  // Derives V from the record's own N, so two records with different N show that each gets its own
  // value.
  M.OnCalcFields = [](TDataSet* D) {
    D->FieldByName("V")->SetValue("value " + D->FieldByName("N")->AsString());
  };
  M.Open();
  M.AppendRecord({1});
  M.AppendRecord({2});
  M.First();
  EXPECT_EQ(VarToStr(M.FieldByName("V")->Value()), "value 1");
  M.Next();
  EXPECT_EQ(VarToStr(M.FieldByName("V")->Value()), "value 2");
}
