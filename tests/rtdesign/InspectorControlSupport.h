// A shown form with a button and an inspector, driven with simulated keys
// and mouse in the inspector's client coordinates. Rows show their values
// as text through a small item class (integers, enumerations with their
// names as a value list, strings), as the typed items will.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "KxInspector.h"
#include "SysUtils.h"
#include "gfx/Graphics.bitmap.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "win/Windows.h"
#include "../support/FormSupport.h"

namespace insptest {

using namespace vcl;
using namespace kx;

using testsupport::Pump;

class TTextItem : public TKxCustomInspectorItem {
  VCL_DECLARE_CLASS(TTextItem, TKxCustomInspectorItem)
 public:
  TTextItem(TKxCustomInspectorItem* P, TKxCustomInspectorData* D);
  String GetDisplayValue() const override;
  void SetDisplayValue(const String& V) override;
  void DoGetValueList(TStrings* S) override;
  Integer ButtonClicks = 0;
  void ButtonClick(TObject* Sender) override {
    ++ButtonClicks;
    TKxCustomInspectorItem::ButtonClick(Sender);
  }
};

inline Cardinal Rgb(TColor C) { return Cardinal(ColorToRGB(C)) & 0xFFFFFF; }

class InspectorUiFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The row of the item showing the property (or category) named Name.
  TKxCustomInspectorItem* Row(const String& Name);
  Integer RowIndex(const String& Name) { return Insp->VisibleIndex(Row(Name)); }
  // Shows Obj's properties, and selects a row by clicking its name.
  void Inspect(TObject* Obj) {
    Insp->AddComponent(Obj, "Object", true);
    Pump();
    Shoot();
  }
  void Pick(const String& Name) {
    Insp->SetSelectedIndex(RowIndex(Name));
    Shoot();
    Click(NameAt(Insp->GetSelectedIndex()));
    ASSERT_EQ(Insp->GetSelected(), Row(Name));
    Shoot();
  }
  // Middle of a row's name or value column, client coordinates.
  TPoint NameAt(Integer Index);
  TPoint ValueAt(Integer Index);
  TPoint At(const TPoint& Client) { return Insp->ClientToScreen(Client); }
  void Repaint() {
    Insp->Invalidate();
    Insp->Update();
    Pump();
  }
  // Each press stands apart: no two make a double click.
  void Click(TPoint P, TSimButton B = TSimButton::Left) {
    AdvanceTickCount(2000);
    SimulateClick(At(P), B);
    Pump();
  }
  void DblClick(TPoint P) {
    AdvanceTickCount(2000);
    SimulateDblClick(At(P));
    Pump();
  }
  void Down(TPoint P) {
    AdvanceTickCount(2000);
    SimulateMouseDown(At(P));
    Pump();
  }
  void Move(TPoint P) {
    SimulateMouseMove(At(P));
    Pump();
  }
  void Up(TPoint P) {
    SimulateMouseUp(At(P));
    Pump();
  }
  void Key(Integer VK, bool Shift = false, bool Ctrl = false, bool Alt = false) {
    SimulateKeyPress(VK, Shift, Ctrl, Alt);
    Pump();
  }
  void Type(const String& S) {
    SimulateText(S);
    Pump();
  }
  // What the inspector shows, and a pixel of it in client coordinates.
  void Shoot();
  Cardinal Pixel(Integer X, Integer Y) { return Rgb(Shot->Canvas()->GetPixel(X + Origin.X, Y + Origin.Y)); }
  TCustomEdit* Editor() { return Insp->GetSelected() ? Insp->GetSelected()->GetEditCtrl() : nullptr; }

  TForm* Form = nullptr;
  TButton* Button = nullptr;
  TKxInspector* Insp = nullptr;
  std::unique_ptr<TBitmap> Shot;
  TPoint Origin;
  std::vector<String> Errors;
};

// Typed rows (not the text rows of the fixture above) on a taller view.
class TypedInspectorUiFixture : public InspectorUiFixture {
 protected:
  void SetUp() override {
    InspectorUiFixture::SetUp();
    Insp->BeforeItemCreate = nullptr;
    Insp->SetHeight(360);
    Insp->SetDivider(120);
  }
  // Selects a row with a click on its name; its editor takes the focus.
  void PickRow(const String& Name) {
    Insp->SetSelectedIndex(RowIndex(Name));
    Shoot();
    Click(NameAt(Insp->GetSelectedIndex()));
    ASSERT_EQ(Insp->GetSelected(), Row(Name));
    ASSERT_TRUE(Editor());
  }
};

// A form of the tests' own (not the fixture's) holding a button, which the
// caller frees; the inspector goes on it with PlaceInspector.
inline TForm* NewInspectorHostForm(TButton*& Button) {
  TForm* F = CreateNewForm<TForm>(nullptr);
  F->SetBounds(120, 120, 500, 400);
  Button = new TButton(F);
  Button->SetParent(F);
  return F;
}

inline TKxInspector* PlaceInspector(TForm* F) {
  auto* I = new TKxInspector(F);
  I->SetParent(F);
  I->SetBounds(0, 0, 300, 360);
  return I;
}

}  // namespace insptest
