// The inspector as the dynamic control engine's property inspector control:
// built by kind name and driven through the engine's interfaces.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "KxDynControlEngineQuillInspector.h"
#include "SysUtils.h"
#include "vcl/Forms.h"
#include "win/Windows.h"
#include "../support/FormSupport.h"

using namespace kx;
using testsupport::Pump;

namespace {

// Control, Intf and Insp are three views of one object, which the form owns. A test that frees or
// replaces the control must renew all three, and one that frees Target must clear it.
class DynInspectorControl : public ::testing::Test {
 protected:
  void SetUp() override {
    FreezeTickCount(true);
    ResetInputState();
    Form = CreateNewForm<TForm>(nullptr);
    Form->SetBounds(50, 50, 500, 400);
    Target = new TButton(Form);
    Target->SetName("Target");
    Target->SetParent(Form);
    Target->SetBounds(350, 10, 80, 25);
    // The engine has to know the class before CreateControl can build it from the kind name.
    RegisterKxDynControlRTTIInspectorControl(&Engine);
    Control = Engine.CreateControl(kxctRTTIInspector, Form, Form, "Insp");
    Control->SetBounds(10, 10, 300, 330);
    Intf = IntfCast<IKxDynControlRTTIInspectorControl>(Control);
    Insp = dynamic_cast<TKxCustomInspector*>(Control);
    Form->Show();
    Pump();
  }
  void TearDown() override {
    // Frees the controls it owns as well, so the tests need not free the inspector or the button.
    delete Form;
    Pump();
    ResetInputState();
    FreezeTickCount(false);
  }
  // Compares the property's own name and not the shown one, so rows are still found when a
  // translation is set. Gives null when no visible row has the name.
  TKxCustomInspectorItem* Row(const String& Name) {
    for (Integer I = 0; I < Insp->VisibleCount(); ++I)
      if (Insp->VisibleItems(I)->GetName() == Name) return Insp->VisibleItems(I);
    return nullptr;
  }
  // A click on the row's name, as a user selects it.
  void ClickRow(const String& Name) {
    TKxCustomInspectorItem* Item = Row(Name);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_NE(Item, nullptr) << Name;
    Integer I = Insp->VisibleIndex(Item);
    Insp->SetTopIndex(I);
    Pump();
    // The offset is measured from the top index read back after scrolling, so it holds even if the
    // row could not become the first one. When it did, the two IdxToY terms cancel and Y is half a
    // row height.
    Integer Y = Insp->IdxToY(I) - Insp->IdxToY(Insp->GetTopIndex()) + Insp->GetItemHeight() / 2;
    // The clock is frozen, so without this step two clicks in a row could count as a double click.
    AdvanceTickCount(2000);
    // Left of the divider lies the name column; a click to its right would land on the value
    // instead.
    SimulateClick(Insp->ClientToScreen(TPoint(Insp->GetDividerAbs() - 20, Y)));
    Pump();
  }
  TKxDynControlEngine Engine;
  TForm* Form = nullptr;
  TButton* Target = nullptr;
  TControl* Control = nullptr;
  IKxDynControlRTTIInspectorControl* Intf = nullptr;
  TKxCustomInspector* Insp = nullptr;
};

}  // namespace

TEST_F(DynInspectorControl, IsBuiltByKindNameAndReadsAndWritesThroughTheEngineInterfaces) {
  EXPECT_TRUE(Is<TKxDynControlRTTIInspectorControl>(Control));
  EXPECT_EQ(Engine.GetControlClass("rttiinspector"), TKxDynControlRTTIInspectorControl::StaticClass());
  auto* Common = IntfCast<IKxDynControlCommon>(Control);
  Common->ControlSetHint("Properties");
  Common->ControlSetTabOrder(0);
  EXPECT_EQ(Control->GetHint(), "Properties");

  // With nothing inspected the getters must answer with null, zero and an empty name.
  EXPECT_EQ(Intf->ControlGetInspectedObject(), nullptr);
  EXPECT_EQ(Intf->ControlGetVisibleItemsCount(), 0);
  EXPECT_EQ(Intf->ControlGetCurrentPropertyName(), "");
  EXPECT_TRUE(Intf->ControlIsPropertySupported("anything at all"));
  Intf->ControlSetInspectedObject(Target);
  Pump();
  EXPECT_EQ(Intf->ControlGetInspectedObject(), Target);
  EXPECT_EQ(Intf->ControlGetVisibleItemsCount(), Insp->VisibleCount());
  EXPECT_GT(Intf->ControlGetVisibleItemsCount(), 5);

  // Read: the row shows the button's value.
  Target->SetHint("Go");
  ClickRow("Hint");
  EXPECT_EQ(Intf->ControlGetCurrentPropertyName(), "Hint");
  ASSERT_NE(Row("Hint")->GetEditCtrl(), nullptr);
  EXPECT_EQ(Row("Hint")->GetEditCtrl()->GetText(), "Go");
  // Write: typed text reaches the button when the editor values are saved.
  Row("Hint")->GetEditCtrl()->SelectAll();
  // Holds UTF-8 characters of two, three and four bytes, so a break anywhere in the path from key
  // input to property would show in the comparison below.
  SimulateText("Ha\xC3\xA7 \xE2\x82\xAC \xF0\x9F\x98\x80");
  Pump();
  EXPECT_EQ(Target->GetHint(), "Go") << "nothing is applied before the values are saved";
  Intf->ControlSaveEditorValues();
  EXPECT_EQ(Target->GetHint(), "Ha\xC3\xA7 \xE2\x82\xAC \xF0\x9F\x98\x80");

  // The inspected button goes: the control lets go of it.
  delete Target;
  Target = nullptr;
  EXPECT_EQ(Intf->ControlGetInspectedObject(), nullptr);
  // The row that was being edited belonged to the freed button; saving now must neither write to
  // it nor throw.
  Intf->ControlSaveEditorValues();
}

TEST_F(DynInspectorControl, FilterAndTranslationApplyToPropertiesOnly) {
  std::vector<String> Asked;
  // Set before the object, because the filter is asked while the object's rows are being made. It
  // refuses Counter as well, although no property check uses that name: the variable row below
  // would vanish if the filter were applied to it.
  Intf->ControlSetOnDisplayProperty(TKxDynControlDisplayPropertyEvent([&](const String& Name) {
    Asked.push_back(Name);
    return Name != "Tag" && Name != "Counter";
  }));
  Intf->ControlSetOnTranslatePropertyName(
      TKxDynControlTranslatePropertyNameEvent([](const String& Name) { return "\xC2\xBB" + Name; }));
  EXPECT_TRUE(Intf->ControlGetOnDisplayProperty().Assigned());
  EXPECT_TRUE(Intf->ControlGetOnTranslatePropertyName().Assigned());
  Intf->ControlSetInspectedObject(Target);
  EXPECT_EQ(Row("Tag"), nullptr) << "the filter refused Tag";
  ASSERT_NE(Row("Hint"), nullptr);
  // Only the shown name is translated; Row still found it as "Hint".
  EXPECT_EQ(Row("Hint")->GetDisplayName(), "\xC2\xBBHint");
  EXPECT_NE(std::find(Asked.begin(), Asked.end(), "Tag"), Asked.end());
  // A variable is no property: the filter is not asked and never hides it.
  Integer Counter = 7;
  Asked.clear();
  TKxCustomInspectorItem* Var = TKxInspectorVarData::New(Insp->GetRoot(), "Counter", TypeInfo<Integer>(), &Counter);
  ASSERT_NE(Var, nullptr);
  EXPECT_TRUE(Asked.empty());
  // The literal is in two pieces because a hex escape takes in all hex digits that follow, and the
  // C of Counter is one.
  EXPECT_EQ(Var->GetDisplayName(), "\xC2\xBB" "Counter");
}

TEST_F(DynInspectorControl, PropertyChangeTellsTheOldAndTheNewName) {
  std::vector<std::pair<String, String>> Told;
  Intf->SetControlOnPropertyChange(TKxDynControlPropertyChangeEvent([&](String& Old, String& New) {
    Told.emplace_back(Old, New);
    // The pair is stored before this change, so Told keeps "Name", while the control remembers
    // "Renamed" and passes that as the old name of the next change.
    if (New == "Name") New = "Renamed";  // the handler may change the name it keeps
  }));
  Intf->ControlSetInspectedObject(Target);
  ClickRow("Hint");
  ClickRow("Name");
  ClickRow("Hint");
  // Index -1 selects no row, which is told as a change to an empty name.
  Insp->SetSelectedIndex(-1);
  const std::vector<std::pair<String, String>> Expected = {
      {"", "Hint"}, {"Hint", "Name"}, {"Renamed", "Hint"}, {"Hint", ""}};
  EXPECT_EQ(Told, Expected);
  EXPECT_EQ(dynamic_cast<TKxDynControlRTTIInspectorControl*>(Control)->GetLastPropertyName(), "");
}

TEST_F(DynInspectorControl, WithoutDefaultPropertiesTheEventsAreKeptButNeverCalled) {
  // Made by class, not by the engine: nobody gave it its default properties.
  auto* Bare = new TKxDynControlRTTIInspectorControl(Form);
  Bare->SetParent(Form);
  Bare->SetBounds(10, 10, 300, 300);
  IKxDynControlRTTIInspectorControl* B = IntfCast<IKxDynControlRTTIInspectorControl>(Bare);
  Integer Calls = 0;
  B->ControlSetOnDisplayProperty(TKxDynControlDisplayPropertyEvent([&](const String&) {
    ++Calls;
    // Refuses every property, so the rows counted below prove that it was not asked.
    return false;
  }));
  B->ControlSetOnTranslatePropertyName(TKxDynControlTranslatePropertyNameEvent([&](const String& N) {
    ++Calls;
    return N;
  }));
  B->SetControlOnPropertyChange(TKxDynControlPropertyChangeEvent([&](String&, String&) { ++Calls; }));
  EXPECT_TRUE(B->GetControlOnPropertyChange().Assigned());
  B->ControlSetInspectedObject(Target);
  Bare->SetSelectedIndex(0);
  EXPECT_GT(B->ControlGetVisibleItemsCount(), 5) << "nothing was filtered";
  EXPECT_EQ(Calls, 0);
  // Once given them, the same events work.
  IntfCast<IKxDynControlCommon>(Bare)->ControlSetDefaultProperties();
  // Setting the same object again makes the rows anew, now through the filter, which leaves none.
  B->ControlSetInspectedObject(Target);
  EXPECT_EQ(B->ControlGetVisibleItemsCount(), 0);
  EXPECT_GT(Calls, 0);
}

TEST_F(DynInspectorControl, APropertyChangeHandlerMayFreeTheControl) {
  // By code and by a click: the handler frees the control it was told by.
  for (bool ByClick : {false, true}) {
    SCOPED_TRACE(ByClick ? "click" : "code");
    Intf->ControlSetInspectedObject(Target);
    Integer Calls = 0;
    Intf->SetControlOnPropertyChange(TKxDynControlPropertyChangeEvent([&](String&, String& New) {
      ++Calls;
      // The call is counted before the delete, and the handler reads nothing it captured
      // afterwards.
      if (New == "Hint") delete Control;
    }));
    if (ByClick)
      ClickRow("Hint");
    else
      Insp->SetSelected(Row("Hint"));
    // Exactly one call: freeing the control must not report a further change to no selection.
    EXPECT_EQ(Calls, 1);
    // The form no longer lists the control, so the name can be given to the next one.
    EXPECT_EQ(Form->FindComponent("Insp"), nullptr);
    Pump();
    // A fresh control for the next round.
    Control = Engine.CreateControl(kxctRTTIInspector, Form, Form, "Insp");
    Control->SetBounds(10, 10, 300, 330);
    // Control, Intf and Insp all pointed into the freed control and are renewed together, for the
    // next round.
    Intf = IntfCast<IKxDynControlRTTIInspectorControl>(Control);
    Insp = dynamic_cast<TKxCustomInspector*>(Control);
    Pump();
  }
}
