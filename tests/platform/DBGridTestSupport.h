// Set-ups the data grid tests share: a small keyed dataset with its source,
// a form holding a grid, the message boxes the user would see, and a fixture
// that frees all of it in the order the grid needs.
#pragma once

#include <memory>
#include <vector>

#include "DBTestDataSet.h"
#include "GridsTestSupport.h"
#include "db/DBGrids.h"

namespace ctltest {

// Opens DS with an integer "ID" (required unless told otherwise) and a
// twenty-character string field TextField, wired to a new Source. A mask,
// when given, goes on the string field before any record is added. Records
// 1..Count get Prefix followed by their number; the first is current.
inline void OpenKeyedTextData(std::unique_ptr<vcl::testing::TTestDataSet>& DS, std::unique_ptr<TDataSource>& Source,
                              const String& TextField, Integer Count, const String& Prefix,
                              const String& Mask = String(), bool RequiredId = true) {
  DS = std::make_unique<vcl::testing::TTestDataSet>();
  if (RequiredId)
    DS->FieldDefs()->Add("ID", ftInteger, 0, true);
  else
    DS->FieldDefs()->Add("ID", ftInteger);
  DS->FieldDefs()->Add(TextField, ftString, 20);
  Source = std::make_unique<TDataSource>(nullptr);
  Source->SetDataSet(DS.get());
  DS->Open();
  if (!Mask.empty()) DS->FieldByName(TextField)->SetEditMask(Mask);
  for (Integer I = 1; I <= Count; ++I) DS->AppendRecord({I, Prefix + IntToStr(I)});
  if (Count > 0) DS->First();
}

// Answers every message box with OK and keeps its text.
inline void CollectMessageBoxes(std::vector<String>& Messages) {
  Application->SetMessageBoxHook([&Messages](const String& Text, const String&, UINT) {
    Messages.push_back(Text);
    return IDOK;
  });
}

// The form the data grid tests place their controls on.
inline TForm* NewDBGridForm() {
  TForm* F = CreateNewForm<TForm>(nullptr);
  F->SetBounds(50, 50, 420, 300);
  return F;
}

// A data grid filling the top of F.
inline TDBGrid* PlaceDBGrid(TForm* F, bool Borderless = true) {
  auto* G = new TDBGrid(F);
  G->SetParent(F);
  if (Borderless) G->SetBorderStyle(bsNone);
  G->SetBounds(0, 0, 400, 200);
  return G;
}

// A form, a dataset and its source owned by the test: the form goes first,
// then the message box hook, then the data (FreeData, which a fixture with
// more datasets extends).
class DBGridFormFixture : public ControlsFixture {
 protected:
  void TearDown() override {
    delete F;
    F = nullptr;
    Application->SetMessageBoxHook(nullptr);
    FreeData();
    ControlsFixture::TearDown();
  }
  virtual void FreeData() {
    Source.reset();
    DS.reset();
  }
  std::unique_ptr<vcl::testing::TTestDataSet> DS;
  std::unique_ptr<TDataSource> Source;
  TForm* F = nullptr;
};

}  // namespace ctltest
