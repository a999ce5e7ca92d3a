// Fields a form owns outlive or precede the CSV dataset they belong to: either
// one may be freed first, open or closed, without touching freed memory.
#include <memory>

#include "DataTestSupport.h"
#include "KxCsvData.h"
#include "db/DB.h"

using namespace kx;
using kxtest::WriteFile;

namespace {

// fwOwner has no step of its own in the switch: the dataset and both fields are still alive when
// the owner is reset at the end.
enum TFreeWay { fwDataSet, fwField, fwOwner };

struct TFreeOrder {
  const char* Name;
  bool Open;
  // Decides whether the fields or the dataset are created first under the shared owner. Only the
  // fwOwner cases use both orders, because there the owner alone does the freeing.
  bool FieldsMadeFirst;
  TFreeWay Way;
};

class CsvFieldLifetimeTest : public ::testing::TestWithParam<TFreeOrder> {};

TEST_P(CsvFieldLifetimeTest, FieldAndDataSetFreeInEitherOrder) {
  const TFreeOrder& P = GetParam();
  kxtest::TTempDir Dir;
  WriteFile(Dir.File("t.csv"), "Name,Town\nAnna,Kiel\nBernd,Ulm\n");
  auto Owner = std::make_unique<TComponent>(nullptr);
  // A plain pointer, since Owner owns the dataset. The lambda fills it in at one of two places, so
  // it must be set before the fields are attached.
  TKxCsvDataSet* Ds = nullptr;
  auto MakeDataSet = [&] {
    Ds = new TKxCsvDataSet(Owner.get());
    Ds->SetFileName(Dir.File("t.csv"));
    Ds->SetSavesChanges(false);
  };
  if (!P.FieldsMadeFirst) MakeDataSet();
  auto* Name = new TStringField(Owner.get());
  Name->SetFieldName("Name");
  Name->SetSize(80);
  auto* Town = new TStringField(Owner.get());
  Town->SetFieldName("Town");
  Town->SetSize(80);
  if (P.FieldsMadeFirst) MakeDataSet();
  Name->SetDataSet(Ds);
  Town->SetDataSet(Ds);
  if (P.Open) {
    Ds->Open();
    EXPECT_EQ(Name->AsString(), "Anna");
    EXPECT_EQ(Town->AsString(), "Kiel");
  }
  switch (P.Way) {
    case fwDataSet:
      // A count of 0 shows that the dataset and both fields have left the owner's list, so the
      // reset below has nothing to free a second time.
      delete Ds;  // its fields go with it
      EXPECT_EQ(Owner->ComponentCount(), 0);
      break;
    case fwField:
      delete Town;
      // Only Name is left. The dataset must open again with no field for the Town column and still
      // read the first row.
      EXPECT_EQ(Ds->Fields()->Count(), 1);
      Ds->Open();  // a field freed closes its dataset
      EXPECT_EQ(Name->AsString(), "Anna");
      break;
    case fwOwner: break;
  }
  // Frees whatever the chosen way left alive. No expectation follows, so a wrong order shows up
  // only as a crash or a memory checker's report.
  Owner.reset();
}

INSTANTIATE_TEST_SUITE_P(Orders, CsvFieldLifetimeTest,
                         ::testing::Values(TFreeOrder{"OpenDataSetFreed", true, false, fwDataSet},
                                           TFreeOrder{"ClosedDataSetFreed", false, false, fwDataSet},
                                           TFreeOrder{"OpenFieldFreed", true, false, fwField},
                                           TFreeOrder{"ClosedFieldFreed", false, false, fwField},
                                           TFreeOrder{"OpenOwnerFreesDataSetFirst", true, false, fwOwner},
                                           TFreeOrder{"OpenOwnerFreesFieldsFirst", true, true, fwOwner},
                                           TFreeOrder{"ClosedOwnerFreesDataSetFirst", false, false, fwOwner}),
                         [](const auto& I) { return String(I.param.Name); });

}  // namespace
