// Shared pieces of the data grid tests: a memory dataset that publishes the
// index properties a grid sorts through, and a fixture with a form, a grid
// and a small table of people.
#pragma once

#include <memory>

#include "../platform/GridsTestSupport.h"
#include "KxDBGrid.h"
#include "KxMemoryDataset.h"
#include "vcl/Dialogs.h"

namespace kxtest {

using namespace kx;

// Sorts itself when IndexName is set; keeps the IndexFieldNames text.
class TIndexedMemData : public TKxMemoryData {
  VCL_DECLARE_CLASS(TIndexedMemData, TKxMemoryData)
 public:
  explicit TIndexedMemData(TComponent* AOwner);
  TIndexDefs* GetIndexDefs() const { return FDefs.get(); }
  void SetIndexDefs(TIndexDefs* V) { FDefs->Assign(V); }
  String GetIndexName() const { return FIndexName; }
  void SetIndexName(const String& V);
  String GetIndexFieldNames() const { return FIndexFieldNames; }
  void SetIndexFieldNames(const String& V) { FIndexFieldNames = V; }

 private:
  std::unique_ptr<TIndexDefs> FDefs;
  String FIndexName, FIndexFieldNames;
};

// A form with a grid over ID, NAME, CITY, ACTIVE (Boolean), FLAG (Y/N
// string), QTY (integer), AMOUNT (float), NOTE (memo), DATA (BLOB).
template <class Grid = TKxDBGrid>
class GridFixture : public ctltest::ControlsFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    ClearDialogAnswers();
    ClearShownDialogs();
    DS = std::make_unique<TIndexedMemData>(nullptr);
    DS->SetName("People");
    DS->FieldDefs()->Add("ID", ftInteger);
    DS->FieldDefs()->Add("NAME", ftString, 20);
    DS->FieldDefs()->Add("CITY", ftString, 20);
    DS->FieldDefs()->Add("ACTIVE", ftBoolean);
    DS->FieldDefs()->Add("FLAG", ftString, 1);
    DS->FieldDefs()->Add("QTY", ftInteger);
    DS->FieldDefs()->Add("AMOUNT", ftFloat);
    DS->FieldDefs()->Add("NOTE", ftMemo);
    DS->FieldDefs()->Add("DATA", ftBlob);
    Source = std::make_unique<TDataSource>(nullptr);
    Source->SetDataSet(DS.get());
    F = CreateNewForm<TForm>(nullptr);
    F->SetName("GridForm");
    F->SetBounds(40, 40, 640, 420);
    G = new Grid(F);
    G->SetName("Grid1");
    G->SetParent(F);
    G->SetBorderStyle(bsNone);
    G->SetBounds(0, 0, 600, 300);
  }
  void TearDown() override {
    delete F;
    Source.reset();
    DS.reset();
    ClearDialogAnswers();
    ClearShownDialogs();
    ControlsFixture::TearDown();
  }
  // N people: names P1..PN, cities cycling Oslo, Bergen, Rome.
  void Fill(Integer N) {
    DS->Open();
    DS->DisableControls();
    static const char* Cities[] = {"Oslo", "Bergen", "Rome"};
    for (Integer I = 1; I <= N; ++I)
      DS->AppendRecord({I, "P" + IntToStr(I), Cities[(I - 1) % 3], I % 2 == 0, I % 2 == 0 ? "Y" : "N", I % 2,
                        I * 1.5, "note " + IntToStr(I), Null()});
    DS->EnableControls();
    DS->First();
  }
  void ShowFocused() {
    G->SetDataSource(Source.get());
    F->Show();
    G->SetFocus();
    ctltest::Pump();
  }
  // Persistent fields for the field defs plus a lookup field Name that shows
  // Result of LookupDS, joined on Keys (the same names on both sides); the
  // dataset is open afterwards.
  TField* AddLookup(const String& Name, const String& Keys, TDataSet* LookupDS, const String& Result) {
    if (DS->Active()) DS->Close();
    DS->FieldDefs()->Update();
    for (Integer I = 0; I < DS->FieldDefs()->Count(); ++I) DS->FieldDefs()->Items(I)->CreateField(DS.get());
    auto* Look = new TStringField(DS.get());
    Look->SetFieldName(Name);
    Look->SetFieldKind(fkLookup);
    Look->SetSize(20);
    Look->SetKeyFields(Keys);
    Look->SetLookupDataSet(LookupDS);
    Look->SetLookupKeyFields(Keys);
    Look->SetLookupResultField(Result);
    Look->SetDataSet(DS.get());
    DS->Open();
    return Look;
  }
  TPoint CellPoint(Integer C, Integer R) { return ctltest::CellPoint(G, C, R); }
  void Click(Integer C, Integer R, bool Shift = false, bool Ctrl = false) {
    ctltest::ClickWith(CellPoint(C, R), Shift, Ctrl);
  }
  // The raw grid column that shows a field.
  Integer ColOf(const String& FieldName) {
    for (Integer I = 0; I < G->Columns()->Count(); ++I)
      if (SameText(G->Columns()->Items(I)->FieldName(), FieldName)) return I + G->IndicatorOffset();
    return -1;
  }
  void ClickTitle(const String& FieldName, bool Shift = false, bool Ctrl = false) {
    Click(ColOf(FieldName), 0, Shift, Ctrl);
  }
  std::unique_ptr<TIndexedMemData> DS;
  std::unique_ptr<TDataSource> Source;
  TForm* F = nullptr;
  Grid* G = nullptr;
};

}  // namespace kxtest
