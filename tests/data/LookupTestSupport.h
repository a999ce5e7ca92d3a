// A form with an orders table whose category is chosen from a categories
// table, for the tests of the lookup controls and the data tree views.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "KxMemoryDataset.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "../support/FormSupport.h"

namespace lookuptest {

using namespace vcl;
using namespace kx;

using testsupport::Pump;
using testsupport::At;
using testsupport::Luma;

// Gives each lookup test a form with two in-memory tables, orders and categories, and helpers that
// add controls bound to them and feed simulated input. SetUp builds everything with the form as
// owner, so TearDown only deletes the form. The input helpers pump messages before returning, so a
// test can check results right after a call.
class LookupFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // With the tick count frozen, time-dependent behaviour such as a search text expiring changes
    // only when a test advances the clock itself.
    FreezeTickCount(true);
    ResetInputState();
    ClearDialogAnswers();
    ClearShownDialogs();
    Pump();
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(100, 100, 460, 340);
    Cats = new TKxMemoryData(F);
    Cats->FieldDefs()->Add("ID", ftInteger);
    Cats->FieldDefs()->Add("Parent", ftInteger);
    Cats->FieldDefs()->Add("Name", ftString, 50);
    Cats->Open();
    // A small self-referencing table: 1 Fruit { 2 Apples, 3 Smoked fish {5 Smelt} }, 4 Dates, ...
    const struct {
      int Id;
      int Parent;
      const char* Name;
    } Rows[] = {{1, 0, "Fruit"}, {2, 1, "Apples"}, {3, 1, "Smoked fish"}, {4, 0, "Dates"}, {5, 3, "Smelt"},
                {6, 0, "Eggs"},  {7, 4, "Figs"},   {8, 0, "Grapes"},      {9, 0, "Honey"}};
    for (const auto& R : Rows) {
      // Zero in Rows means no parent and is stored as null. Smelt goes in as {5, 3, "Smelt"}, so
      // its ancestors are 3 and then 1.
      if (R.Parent) Cats->AppendRecord({R.Id, R.Parent, R.Name});
      else Cats->AppendRecord({R.Id, nullptr, R.Name});
    }
    Cats->First();
    CatSrc = new TDataSource(F);
    CatSrc->SetDataSet(Cats);

    Orders = new TKxMemoryData(F);
    Orders->FieldDefs()->Add("ID", ftInteger);
    Orders->FieldDefs()->Add("Cat", ftInteger);
    Orders->Open();
    Orders->AppendRecord({100, 2});
    Orders->AppendRecord({101, nullptr});
    // Back to order 100, whose Cat is 2, so a bound lookup starts on Apples. Order 101 has a null
    // Cat for the empty case.
    Orders->First();
    OrderSrc = new TDataSource(F);
    OrderSrc->SetDataSet(Orders);
  }
  void TearDown() override {
    // Deleting the form also frees the datasets, sources and controls it owns, so tests must not
    // delete what Add returns.
    delete F;
    Pump();
    ClearDialogAnswers();
    ResetInputState();
    FreezeTickCount(false);
  }
  template <class T>
  T* Add(Integer X, Integer Y, Integer W, Integer H) {
    auto* C = new T(F);
    C->SetParent(F);
    C->SetBounds(X, Y, W, H);
    return C;
  }
  template <class T>
  T* AddLookup(Integer X, Integer Y, Integer W, Integer H) {
    T* C = Add<T>(X, Y, W, H);
    C->SetDataSource(OrderSrc);
    C->SetDataField("Cat");
    C->SetLookupSource(CatSrc);
    C->SetLookupField("ID");
    C->SetLookupDisplay("Name");
    return C;
  }
  // A lookup tree (view or combo) over the categories' ID and Parent, for
  // the orders' DataField.
  template <class T>
  T* AddTree(Integer X, Integer Y, Integer W, Integer H, const String& DataField) {
    T* C = Add<T>(X, Y, W, H);
    C->SetMasterField("ID");
    C->SetDetailField("Parent");
    C->SetDataSource(OrderSrc);
    C->SetDataField(DataField);
    return C;
  }
  // The same for the orders' Cat, listing the categories by name.
  template <class T>
  T* AddTreeLookup(Integer X, Integer Y, Integer W, Integer H) {
    T* C = AddTree<T>(X, Y, W, H, "Cat");
    C->SetListSource(CatSrc);
    C->SetKeyField("ID");
    C->SetListField("Name");
    return C;
  }
  void Focus(TWinControl* C) {
    // A control on a hidden form cannot take the focus, so the form is shown on first use.
    if (!F->GetVisible()) F->Show();
    C->SetFocus();
    Pump();
  }
  // Alt comes last: Press(VK_DOWN, false, false, true) is Alt+Down.
  void Press(Integer Key, bool Shift = false, bool Ctrl = false, bool Alt = false) {
    SimulateKeyPress(Key, Shift, Ctrl, Alt);
    Pump();
  }
  void Type(const String& Text) {
    SimulateText(Text);
    Pump();
  }
  void Click(TControl* C, Integer X, Integer Y) {
    SimulateClick(At(C, X, Y));
    Pump();
  }
  // Reads the current order, including an edit not yet posted; a null category gives an empty
  // string.
  String Cat() { return Orders->FieldByName("Cat")->AsString(); }

  TForm* F = nullptr;
  TKxMemoryData* Cats = nullptr;
  TKxMemoryData* Orders = nullptr;
  TDataSource* CatSrc = nullptr;
  TDataSource* OrderSrc = nullptr;
};

}  // namespace lookuptest
