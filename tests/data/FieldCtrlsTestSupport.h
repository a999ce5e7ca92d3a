// The standard controls' quiet world (a frozen clock, quiet input, a form)
// with a small customer table for the data-aware controls' tests.
#pragma once

#include <memory>

#include "../stdctrls/StdCtrlsTestSupport.h"
#include "DateUtils.h"
#include "KxMemoryDataset.h"
#include "db/DB.h"

namespace fieldtest {

using namespace vcl;
using stdtest::At;
using stdtest::Luma;
using stdtest::Pump;

// Customers: ID, Name (labelled "Customer"), Notes (memo), Qty (integer,
// null for Bell), Born (date), Pic (blob, empty).
class FieldFixture : public stdtest::StdFixture {
 protected:
  void SetUp() override {
    StdFixture::SetUp();
    F->SetBounds(100, 100, 520, 380);
    Table = std::make_unique<kx::TKxMemoryData>(nullptr);
    Table->FieldDefs()->Add("ID", ftInteger);
    Table->FieldDefs()->Add("Name", ftString, 20);
    Table->FieldDefs()->Add("Notes", ftMemo);
    Table->FieldDefs()->Add("Qty", ftInteger);
    Table->FieldDefs()->Add("Born", ftDate);
    Table->FieldDefs()->Add("Pic", ftBlob);
    Table->Open();
    Table->FieldByName("Name")->SetDisplayLabel("Customer");
    struct TRow {
      int Id;
      const char* Name;
      int Qty;
      TDateTime Born;
    };
    for (const TRow& R : {TRow{1, "Adams", 5, EncodeDate(1950, 3, 4)}, TRow{2, "Baker", 12, EncodeDate(2000, 1, 13)},
                          TRow{3, "Bell", -1, EncodeDate(1985, 6, 1)}, TRow{4, "Carter", 40, EncodeDate(2000, 1, 14)},
                          TRow{5, "Bart", 75, EncodeDate(1969, 12, 31)}}) {
      Table->Append();
      Table->FieldByName("ID")->SetAsInteger(R.Id);
      Table->FieldByName("Name")->SetAsString(R.Name);
      Table->FieldByName("Notes")->SetAsString(String("Note of ") + R.Name);
      if (R.Qty >= 0) Table->FieldByName("Qty")->SetAsInteger(R.Qty);
      Table->FieldByName("Born")->SetAsDateTime(R.Born);
      Table->Post();
    }
    Table->First();
    Source = new TDataSource(F);
    Source->SetDataSet(Table.get());
  }
  void TearDown() override {
    StdFixture::TearDown();
    Table.reset();
  }
  // A control on the form bound to Field of the table.
  template <class T>
  T* Bound(const char* Field, Integer X, Integer Y, Integer W, Integer H) {
    T* C = Add<T>(X, Y, W, H);
    C->SetDataSource(Source);
    C->SetDataField(Field);
    return C;
  }
  // Passes the given milliseconds on the platform clock and runs what fell due.
  void Wait(Cardinal Ms) {
    AdvanceTickCount(Ms);
    Pump();
  }
  TField* Fld(const char* Name) { return Table->FieldByName(Name); }
  bool GoTo(const char* Name) { return Table->Locate("Name", Name, TLocateOptions()); }

  std::unique_ptr<kx::TKxMemoryData> Table;
  TDataSource* Source = nullptr;
};

}  // namespace fieldtest
