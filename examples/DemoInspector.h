// What the demos do with an inspector: one that shows every property with the
// library's own typed rows (the alignment, anchors and colour rows included,
// Booleans as check boxes), and typing a value into a row as a person would.
#pragma once

#include <cstdio>

#include "KxInspExtraEditors.h"
#include "KxInspector.h"
#include "SysUtils.h"
#include "vcl/Forms.h"

namespace demo {

// An inspector named "Inspector" on the form; a value it refuses is printed.
inline kx::TKxInspector* NewInspector(vcl::TForm* Form, const vcl::TRect& Bounds, vcl::Integer Divider) {
  kx::TKxInspectorAlignItem::RegisterAsDefaultItem();
  kx::TKxInspectorAnchorsItem::RegisterAsDefaultItem();
  kx::TKxInspectorColorItem::RegisterAsDefaultItem();
  auto* Insp = new kx::TKxInspector(Form);
  Insp->SetName("Inspector");
  Insp->SetParent(Form);
  Insp->SetBoundsRect(Bounds);
  Insp->SetDivider(Divider);
  Insp->AfterItemCreate = kx::TInspectorItemEvent([](vcl::TObject*, kx::TKxCustomInspectorItem* I) {
    if (auto* B = dynamic_cast<kx::TKxInspectorBooleanItem*>(I)) B->SetShowAsCheckBox(true);
  });
  Insp->OnItemValueError = kx::TInspectorValueErrorEvent(
      [](vcl::TObject*, kx::TKxCustomInspectorItem*, vcl::Exception* E) {
        std::printf("refused: %s\n", E->Message().c_str());
      });
  return Insp;
}

// Brings the row of a property into view, clicks its name and types the
// text over the value; Enter applies it.
inline void TypeIntoRow(kx::TKxInspector* Insp, const char* Prop, const char* Text) {
  for (vcl::Integer I = 0; I < Insp->VisibleCount(); ++I)
    if (Insp->VisibleItems(I)->GetDisplayName() == Prop) Insp->SetSelectedIndex(I);
  Insp->Update();
  vcl::Application->ProcessMessages();
  const vcl::Integer Row = Insp->GetSelectedIndex();
  const vcl::Integer Y = Insp->IdxToY(Row) - Insp->IdxToY(Insp->GetTopIndex()) + Insp->GetItemHeight() / 2;
  vcl::SimulateClick(Insp->ClientToScreen(vcl::TPoint(Insp->GetDividerAbs() - 20, Y)));
  vcl::Application->ProcessMessages();
  vcl::SimulateKeyPress(vcl::VK_END);
  vcl::SimulateKeyPress(vcl::VK_HOME, true);
  vcl::SimulateText(Text);
  vcl::SimulateKeyPress(vcl::VK_RETURN);
  vcl::Application->ProcessMessages();
}

}  // namespace demo
