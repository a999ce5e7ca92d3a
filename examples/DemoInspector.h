// What the demos do with an inspector: rows that read and write strings,
// integers and enumerations as text (enough for Caption, Left, Top, Width and
// Height) until the inspector brings typed rows of its own, and typing a value
// into a row as a person would. Included by one file of each demo program
// (the row class is local to it).
#pragma once

#include <cstdio>

#include "KxInspector.h"
#include "SysUtils.h"
#include "vcl/Forms.h"

namespace {

class TDemoTextItem : public kx::TKxCustomInspectorItem {
  VCL_DECLARE_CLASS(TDemoTextItem, kx::TKxCustomInspectorItem)
 public:
  using kx::TKxCustomInspectorItem::TKxCustomInspectorItem;
  vcl::String GetDisplayValue() const override {
    kx::TKxCustomInspectorData* D = GetData();
    switch (D->GetTypeInfo()->Kind) {
      case vcl::tkInteger: return vcl::IntToStr(vcl::Integer(D->GetAsOrdinal()));
      case vcl::tkEnumeration: return vcl::GetEnumName(D->GetTypeInfo(), vcl::Integer(D->GetAsOrdinal()));
      case vcl::tkString: case vcl::tkLString: case vcl::tkUString: case vcl::tkWString: return D->GetAsString();
      default: return "(" + D->GetTypeInfo()->Name + ")";
    }
  }
  void SetDisplayValue(const vcl::String& V) override {
    kx::TKxCustomInspectorData* D = GetData();
    if (D->GetTypeInfo()->Kind == vcl::tkInteger)
      D->SetAsOrdinal(vcl::StrToInt(V));
    else
      D->SetAsString(V);
  }
};

}  // namespace

VCL_CLASS_EX(TDemoTextItem, kx::TKxCustomInspectorItem, nullptr, (void)0)

namespace demo {

// An inspector named "Inspector" on the form, with the text rows for every
// property; a value it refuses is printed.
inline kx::TKxInspector* NewInspector(vcl::TForm* Form, const vcl::TRect& Bounds, vcl::Integer Divider) {
  kx::RegisterInspectorItemClass(
      TDemoTextItem::StaticClass(),
      [](kx::TKxCustomInspectorItem* P, kx::TKxCustomInspectorData* D) -> kx::TKxCustomInspectorItem* {
        return new TDemoTextItem(P, D);
      });
  auto* Insp = new kx::TKxInspector(Form);
  Insp->SetName("Inspector");
  Insp->SetParent(Form);
  Insp->SetBoundsRect(Bounds);
  Insp->SetDivider(Divider);
  Insp->BeforeItemCreate = kx::TInspectorItemBeforeCreateEvent(
      [](vcl::TObject*, kx::TKxCustomInspectorData*, vcl::TClass& C) { C = TDemoTextItem::StaticClass(); });
  Insp->OnItemValueError = kx::TInspectorValueErrorEvent(
      [](vcl::TObject*, kx::TKxCustomInspectorItem*, vcl::Exception* E) {
        std::printf("refused: %s\n", E->Message().c_str());
      });
  return Insp;
}

// Selects the row of a property, focuses its editor and types the text
// over the value; Enter applies it.
inline void TypeIntoRow(kx::TKxInspector* Insp, const char* Prop, const char* Text) {
  for (vcl::Integer I = 0; I < Insp->VisibleCount(); ++I)
    if (Insp->VisibleItems(I)->GetDisplayName() == Prop) Insp->SetSelectedIndex(I);
  Insp->Update();
  vcl::Application->ProcessMessages();
  // A design surface keeps the form's clicks; the editor takes the keys.
  vcl::SetFocus(Insp->GetSelected()->GetEditCtrl()->Handle());
  vcl::Application->ProcessMessages();
  vcl::SimulateKeyPress(vcl::VK_END);
  vcl::SimulateKeyPress(vcl::VK_HOME, true);
  vcl::SimulateText(Text);
  vcl::SimulateKeyPress(vcl::VK_RETURN);
  vcl::Application->ProcessMessages();
}

}  // namespace demo
