// The demos' inspector: each property gets the library's typed row, so the
// demos show real values, check boxes, a colour swatch and expandable
// objects, and typed text reaches the control or is refused.
#include <gtest/gtest.h>

#include <memory>

#include "../../examples/DemoInspector.h"
#include "KxInspExtraEditors.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace kx;

namespace {

// Searches only the rows that are visible now, and by the shown name, so a member row inside a
// collapsed object is not found and gives null.
TKxCustomInspectorItem* RowNamed(TKxInspector* Insp, const String& Name) {
  for (Integer I = 0; I < Insp->VisibleCount(); ++I)
    if (Insp->VisibleItems(I)->GetDisplayName() == Name) return Insp->VisibleItems(I);
  return nullptr;
}

TEST(DemoInspector, ShowsTypedRowsAndTakesTypedValues) {
  // Declared before Form and so destroyed after it: the three row classes stay registered until
  // the form and its inspector are gone, also when an ASSERT leaves the test early.
  struct Unregister {
    ~Unregister() {
      TKxInspectorAlignItem::UnregisterAsDefaultItem();
      TKxInspectorAnchorsItem::UnregisterAsDefaultItem();
      TKxInspectorColorItem::UnregisterAsDefaultItem();
    }
  } Later;
  std::unique_ptr<TForm> Form(CreateNewForm<TForm>(nullptr));
  Form->SetBounds(40, 40, 600, 440);
  auto* Button = new TButton(Form.get());
  Button->SetName("CancelButton");
  Button->SetParent(Form.get());
  Button->SetBounds(24, 70, 100, 30);
  Button->SetCaption("Cancel");
  TKxInspector* Insp = demo::NewInspector(Form.get(), TRect(200, 8, 520, 398), 120);
  Form->Show();
  Insp->SetInspectObject(Button);
  Application->ProcessMessages();

  const std::pair<const char*, TClass> Cases[] = {
      {"Caption", TKxInspectorStringItem::StaticClass()},   {"Width", TKxInspectorIntegerItem::StaticClass()},
      {"Enabled", TKxInspectorBooleanItem::StaticClass()},  {"Color", TKxInspectorColorItem::StaticClass()},
      {"Anchors", TKxInspectorAnchorsItem::StaticClass()},  {"Font", TKxInspectorFontItem::StaticClass()},
  };
  // ClassType is compared for equality, so a row of a class derived from the expected one fails
  // too.
  for (auto& [Name, Class] : Cases) {
    SCOPED_TRACE(Name);
    TKxCustomInspectorItem* R = RowNamed(Insp, Name);
    ASSERT_NE(R, nullptr);
    EXPECT_EQ(R->ClassType(), Class);
  }
  // The 100 is the width given in SetBounds, read back as text.
  EXPECT_EQ(RowNamed(Insp, "Width")->GetDisplayValue(), "100");
  EXPECT_EQ(RowNamed(Insp, "Color")->GetDisplayValue(), "clBtnFace");
  EXPECT_TRUE(dynamic_cast<TKxInspectorBooleanItem*>(RowNamed(Insp, "Enabled"))->GetShowAsCheckBox());
  EXPECT_GT(RowNamed(Insp, "Font")->GetCount(), 0) << "the Font row expands into its members";

  demo::TypeIntoRow(Insp, "Caption", "Abort");
  demo::TypeIntoRow(Insp, "Width", "140");
  // The refused text comes after 140 was accepted, so the final 140 shows that the last good value
  // stays and the width falls back neither to 100 nor to zero.
  demo::TypeIntoRow(Insp, "Width", "wide");
  EXPECT_EQ(Button->Caption(), "Abort");
  EXPECT_EQ(Button->GetWidth(), 140) << "text that is no integer leaves the width alone";
}

}  // namespace
