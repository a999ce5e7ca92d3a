// Locate and the text filter of the CSV dataset on text columns: quoted
// cells, empty cells, letter case beyond ASCII and partial keys, each
// option alone and together.
#include <memory>

#include "DataTestSupport.h"
#include "KxCsvData.h"
#include "SysUtils.h"

using namespace kx;

namespace {

class CsvLocateTest : public ::testing::Test {
 protected:
  kxtest::TTempDir Dir;
  std::unique_ptr<TKxCsvDataSet> Ds = std::make_unique<TKxCsvDataSet>(nullptr);

  void SetUp() override {
    kxtest::WriteFile(Dir.File("names.csv"),
                      "ID,Name\n1,\n2,\"Beta, Inc\"\n3,beta\n4,\xC3\x89mile\n5,\xC3\xA9mile\n6,BETA\n7,\"alpha\"\n"
                      "8,Alphabet\n9, spaced \n");
    Ds->SetFileName(Dir.File("names.csv"));
    Ds->SetCsvFieldDef("ID:%,Name");
    Ds->Open();
  }
  Integer Id() { return Ds->FieldByName("ID")->AsInteger(); }
};

}  // namespace

TEST_F(CsvLocateTest, TextKeysWithEveryOption) {
  const TLocateOptions Ci{loCaseInsensitive}, Part{loPartialKey}, Both{loCaseInsensitive, loPartialKey};
  struct Case {
    Variant Key;
    TLocateOptions Options;
    Integer Id;  // 0: not found
  };
  const Case Cases[] = {
      {"beta", {}, 3},
      {"BETA", {}, 6},
      {"BETA", Ci, 3},
      {"beta", Part, 3},
      {"BETA", Both, 2},  // the quoted cell, upper-cased, begins with it
      {"Beta, Inc", {}, 2},
      {"alpha", {}, 7},
      {"ALPHA", Both, 7},
      {"Alpha", Part, 8},
      {"Alphabets", Part, 0},
      {"\xC3\x89MILE", Ci, 4},
      {"\xC3\xA9mile", {}, 5},
      {"\xC3\xA9M", Both, 4},
      {"spaced", {}, 9},  // blanks around a cell are no part of it
      {"", {}, 0},        // an empty cell has no value
      {"", Part, 2},
      {Null(), {}, 1},
      {Variant(), {}, 1},
      {"nobody", Both, 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(VarIsNull(C.Key) || VarIsEmpty(C.Key) ? String("no value") : VarToStr(C.Key));
    Ds->Last();
    EXPECT_EQ(Ds->Locate("Name", C.Key, C.Options), C.Id != 0);
    EXPECT_EQ(Id(), C.Id ? C.Id : 9);
  }
  // Two fields, one of them a number.
  EXPECT_TRUE(Ds->Locate("ID;Name", VarArrayOf({6, "beta"}), Ci));
  EXPECT_EQ(Id(), 6);
  EXPECT_FALSE(Ds->Locate("ID;Name", VarArrayOf({6, "beta"}), {}));
}

TEST_F(CsvLocateTest, TextFilterReadsQuotedAndNonAsciiCells) {
  Ds->SetFilter("Name", "%A%");
  std::vector<Integer> Ids;
  for (Ds->First(); !Ds->Eof(); Ds->Next()) Ids.push_back(Id());
  EXPECT_EQ(Ids, (std::vector<Integer>{2, 3, 6, 7, 8, 9}));
  Ds->ClearFilter();
  Ds->SetFilter("Name", "\xC3\xA9%");
  Ids.clear();
  for (Ds->First(); !Ds->Eof(); Ds->Next()) Ids.push_back(Id());
  EXPECT_EQ(Ids, (std::vector<Integer>{4, 5}));
}
