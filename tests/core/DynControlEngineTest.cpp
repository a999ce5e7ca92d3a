// The dynamic control engine: registration, creation and the interfaces of
// the plain engine's controls.
#include <gtest/gtest.h>

#include <memory>

#include "KxDynControlEngine.h"
#include "Units.h"

using namespace kx;

namespace {

// A control that answers only the common interface and counts how often it
// was given its default properties.
class TCommonOnlyLabel : public TKxDynControlCommonT<TLabel> {
  VCL_DECLARE_CLASS(TCommonOnlyLabel, TLabel)
 public:
  using TKxDynControlCommonT<TLabel>::TKxDynControlCommonT;
  // Counts the call and applies nothing, so a test can read off how many times creation asked for
  // the defaults.
  void ControlSetDefaultProperties() override { ++Defaults; }
  Integer Defaults = 0;
};
// The record names the common interface alone. The absent focus link is what makes
// CreateLabelControl raise on this class further down.
VCL_CLASS_EX(TCommonOnlyLabel, TLabel, &DefaultFactory<TCommonOnlyLabel>,
             Published<TCommonOnlyLabel>(Rec).Implements<IKxDynControlCommon>())

// An engine whose labels lack the focus link.
class TPoorEngine : public TKxDynControlEngine {
  VCL_DECLARE_CLASS(TPoorEngine, TKxDynControlEngine)
 public:
  // The inherited call has to come first: it registers the plain label class under kxctLabel, and
  // the next line replaces it. In the other order the plain class would win again. "Extra" is a
  // kind the base engine does not have.
  void RegisterControls() override {
    TKxDynControlEngine::RegisterControls();
    RegisterControlType(kxctLabel, TCommonOnlyLabel::StaticClass());
    RegisterControlType("Extra", TCommonOnlyLabel::StaticClass());
  }
};
VCL_CLASS(TPoorEngine, TKxDynControlEngine)

class DynControlEngineTest : public ::testing::Test {
 protected:
  // The form has no owner, so the fixture must free it itself. The tests pass it as both owner and
  // parent of most controls they create.
  void SetUp() override {
    Owner = CreateNewForm<TForm>(nullptr);
    Owner->SetBounds(0, 0, 400, 300);
  }
  // Deleting the form also frees the components it owns, which is why the tests can hold plain
  // pointers to their controls without deleting them.
  void TearDown() override { delete Owner; }
  // The fixture is built anew for each test, so a kind registered in one test cannot show up in
  // another.
  TKxDynControlEngine Engine;
  TForm* Owner = nullptr;
};

TEST_F(DynControlEngineTest, RegistersThePlainKindsAndCreatesThemByName) {
  std::vector<TKxDynControlType> Kinds = Engine.GetRegisteredControlTypes();
  // Comparing whole vectors pins the order of registration as well as the set of twelve kinds.
  EXPECT_EQ(Kinds, (std::vector<TKxDynControlType>{kxctLabel, kxctStaticText, kxctPanel, kxctEdit, kxctCheckBox,
                                                   kxctComboBox, kxctListBox, kxctTreeView, kxctPageControl,
                                                   kxctButton, kxctMemo, kxctGroupBox}));
  // The kind is written in lower case here and still gives the edit class, so the lookup ignores
  // case. "EXTRA" relies on the same rule further down.
  TControl* C = Engine.CreateControl("edit", Owner, Owner, "NameEdit");
  EXPECT_TRUE(Is<TKxDynControlVCLEdit>(C));
  EXPECT_EQ(C->Owner(), Owner);
  EXPECT_EQ(C->Parent(), Owner);
  EXPECT_EQ(C->GetName(), "NameEdit");
  EXPECT_EQ(Owner->FindComponent("NameEdit"), C);
  // No name and no parent are allowed.
  TControl* Loose = Engine.CreateControl(kxctPanel, Owner, nullptr, "");
  EXPECT_EQ(Loose->Parent(), nullptr);
  EXPECT_EQ(Loose->GetName(), "");
}

TEST_F(DynControlEngineTest, BadKindsAndClassesAreRefused) {
  // A try block is used in place of EXPECT_THROW because the message is read too: it must name the
  // kind that was asked for. FAIL leaves the test if nothing was raised.
  try {
    Engine.CreateControl("Gauge", Owner, Owner, "");
    FAIL() << "an unregistered kind was created";
  } catch (EQuillException& E) {
    EXPECT_NE(E.Message().find("Gauge"), String::npos);
  }
  // Classes that are no controls, or controls without the common interface.
  EXPECT_THROW(Engine.RegisterControlType("Thing", TStringList::StaticClass()), EQuillException);
  // TLabel is a real control, but without the common interface it is refused just like the string
  // list above, which is no control at all.
  EXPECT_THROW(Engine.RegisterControlType("Plain", TLabel::StaticClass()), EQuillException);
  EXPECT_THROW(Engine.RegisterControlType("Nothing", nullptr), EQuillException);
  // Null is the answer for a kind that is not registered, so this shows that the refused "Plain"
  // left no entry behind.
  EXPECT_EQ(Engine.GetControlClass("Plain"), nullptr);
  // A refused registration leaves the kind as it was.
  EXPECT_THROW(Engine.RegisterControlType(kxctEdit, TLabel::StaticClass()), EQuillException);
  EXPECT_EQ(Engine.GetControlClass(kxctEdit), TKxDynControlVCLEdit::StaticClass());
}

// In C++ a virtual call made from a base constructor does not reach the derived override. The
// engine therefore has to run RegisterControls after that constructor is done, or TPoorEngine's
// kinds would be missing here.
TEST_F(DynControlEngineTest, DerivedEnginesRegisterThroughTheirOwnOverride) {
  TPoorEngine Poor;
  // The most derived RegisterControls ran, and its registration replaced the label.
  EXPECT_EQ(Poor.GetControlClass(kxctLabel), TCommonOnlyLabel::StaticClass());
  EXPECT_EQ(Poor.GetControlClass("EXTRA"), TCommonOnlyLabel::StaticClass());
  // Replacing the label adds no entry, and "Extra" adds one: 12 kinds become 13.
  EXPECT_EQ(Poor.GetRegisteredControlTypes().size(), Engine.GetRegisteredControlTypes().size() + 1);
  // The cast is unchecked. It holds because kxctLabel was just shown to map to TCommonOnlyLabel.
  auto* L = static_cast<TCommonOnlyLabel*>(Poor.CreateControl(kxctLabel, Owner, Owner, ""));
  // Exactly one call is expected: CreateControl gives the defaults itself, so a caller need not do
  // it again.
  EXPECT_EQ(L->Defaults, 1);
}

TEST_F(DynControlEngineTest, AControlWithoutANeededInterfaceRaisesIntfCastError) {
  TPoorEngine Poor;
  auto* Edit = Poor.CreateEditControl(Owner, Owner, "E");
  // Counted after the edit was made, so that the label is the only component that can raise the
  // number.
  Integer Before = Owner->ComponentCount();
  try {
    // Passing Edit as the control to focus needs the focus link interface, which this engine's
    // label does not answer. The error comes after the label was created and named.
    Poor.CreateLabelControl(Owner, Owner, "L", "&Name", Edit);
    FAIL() << "the label without focus link was accepted";
  } catch (EIntfCastError& E) {
    EXPECT_EQ(E.Message(), RsEIntfCastError);
  }
  // The control stays created, with its owner.
  EXPECT_EQ(Owner->ComponentCount(), Before + 1);
  EXPECT_NE(Owner->FindComponent("L"), nullptr);
  EXPECT_THROW(IntfCast<IKxDynControlData>(Owner->FindComponent("L")), EIntfCastError);
  // A null object raises the same error as an interface that is not answered, so one handler
  // covers both.
  EXPECT_THROW(IntfCast<IKxDynControlData>(nullptr), EIntfCastError);
}

// When creation raises, the caller never receives a pointer. With no owner either, only the engine
// could still free the control.
TEST_F(DynControlEngineTest, AnUnownedControlIsFreedWhenItsSetUpFails) {
  // An invalid name raises; nothing is left behind (the leak checker sees it).
  EXPECT_THROW(Engine.CreateControl(kxctEdit, nullptr, nullptr, "1 bad name"), Exception);
  // Without an owner a successful result belongs to the caller, hence the smart pointer.
  std::unique_ptr<TControl> Kept(Engine.CreateControl(kxctEdit, nullptr, nullptr, "Fine"));
  EXPECT_EQ(Kept->GetName(), "Fine");
}

// Which interfaces each kind answers.
struct IntfCase {
  const char* Kind;
  // Holds the addresses of the interfaces' IID constants, not copies of their values.
  std::vector<const TGUID*> Answers;
};

TEST_F(DynControlEngineTest, EveryKindAnswersItsInterfaces) {
  const std::vector<IntfCase> Cases = {
      {"Label", {&IKxDynControlCommon::IID, &IKxDynControlFocusLink::IID, &IKxDynControlAutoSize::IID}},
      {"StaticText",
       {&IKxDynControlCommon::IID, &IKxDynControlFocusLink::IID, &IKxDynControlAutoSize::IID,
        &IKxDynControlBevelBorder::IID}},
      {"Panel", {&IKxDynControlCommon::IID, &IKxDynControlPanelBorder::IID}},
      {"Edit",
       {&IKxDynControlCommon::IID, &IKxDynControlData::IID, &IKxDynControlReadOnlyFlag::IID,
        &IKxDynControlEditSettings::IID}},
      {"CheckBox", {&IKxDynControlCommon::IID, &IKxDynControlData::IID, &IKxDynControlCheckBox::IID}},
      {"ComboBox",
       {&IKxDynControlCommon::IID, &IKxDynControlData::IID, &IKxDynControlItems::IID, &IKxDynControlFreeEntry::IID}},
      {"ListBox",
       {&IKxDynControlCommon::IID, &IKxDynControlData::IID, &IKxDynControlItems::IID,
        &IKxDynControlDoubleClick::IID}},
      {"TreeView", {&IKxDynControlCommon::IID, &IKxDynControlReadOnlyFlag::IID, &IKxDynControlTreeView::IID}},
      {"PageControl",
       {&IKxDynControlCommon::IID, &IKxDynControlTabControl::IID, &IKxDynControlPageControl::IID}},
      {"Button", {&IKxDynControlCommon::IID, &IKxDynControlPushButton::IID, &IKxDynControlActionLink::IID}},
      {"Memo",
       {&IKxDynControlCommon::IID, &IKxDynControlData::IID, &IKxDynControlItems::IID,
        &IKxDynControlReadOnlyFlag::IID, &IKxDynControlMemoSettings::IID}},
      {"GroupBox", {&IKxDynControlCommon::IID}},
  };
  // Each kind is tried against this whole list, so an interface answered by mistake fails as
  // surely as a missing one. IKxDynControlPicture stands in no row above: none of the twelve kinds
  // may answer it.
  const std::vector<const TGUID*> All = {
      &IKxDynControlCommon::IID,       &IKxDynControlData::IID,        &IKxDynControlItems::IID,
      &IKxDynControlReadOnlyFlag::IID, &IKxDynControlEditSettings::IID, &IKxDynControlPushButton::IID,
      &IKxDynControlCheckBox::IID,     &IKxDynControlTreeView::IID,    &IKxDynControlTabControl::IID,
      &IKxDynControlPageControl::IID,  &IKxDynControlFocusLink::IID,   &IKxDynControlPanelBorder::IID,
      &IKxDynControlAutoSize::IID,     &IKxDynControlBevelBorder::IID, &IKxDynControlFreeEntry::IID,
      &IKxDynControlDoubleClick::IID,  &IKxDynControlActionLink::IID,  &IKxDynControlPicture::IID,
      &IKxDynControlMemoSettings::IID};
  for (const IntfCase& C : Cases) {
    TControl* Ctl = Engine.CreateControl(C.Kind, Owner, Owner, "");
    for (const TGUID* G : All) {
      // This compares pointers, which works because both lists take the address of the same IID
      // objects.
      bool Expected = std::find(C.Answers.begin(), C.Answers.end(), G) != C.Answers.end();
      EXPECT_EQ(Supports(Ctl, *G), Expected) << C.Kind << " " << G->ToString();
      // The class is asked as well as the instance, and both must agree, so support can be found
      // out before a control exists.
      EXPECT_EQ(Supports(Ctl->ClassType(), *G), Expected) << C.Kind << " class " << G->ToString();
    }
    // Through the interface the control itself changes.
    IntfCast<IKxDynControlCommon>(Ctl)->ControlSetHint("hint of " + String(C.Kind));
    EXPECT_EQ(Ctl->GetHint(), "hint of " + String(C.Kind));
  }
}

TEST_F(DynControlEngineTest, CommonMembersReachTheControl) {
  TNotifyEvent Ev([](TObject*) {});
  auto* E = Engine.CreateEditControl(Owner, Owner, "E");
  auto* Common = IntfCast<IKxDynControlCommon>(E);
  // The text is kept here to show below that ControlSetCaption leaves it alone. For an edit the
  // text is its data, and a caption must not overwrite it.
  String Text = E->GetText();
  Common->ControlSetTabOrder(0);
  Common->ControlSetOnEnter(Ev);
  Common->ControlSetOnExit(Ev);
  Common->ControlSetAnchors(TAnchors{akLeft, akRight});
  Common->ControlSetCaption("ignored");
  EXPECT_EQ(E->GetTabOrder(), 0);
  EXPECT_TRUE(E->OnEnter == Ev);
  EXPECT_TRUE(E->OnExit == Ev);
  EXPECT_EQ(E->GetAnchors(), (TAnchors{akLeft, akRight}));
  EXPECT_EQ(E->GetText(), Text);
  // A label has no tab order or focus events; it accepts them.
  TControl* L = Engine.CreateLabelControl(Owner, Owner, "", "&Caption", nullptr);
  IntfCast<IKxDynControlCommon>(L)->ControlSetTabOrder(3);
  IntfCast<IKxDynControlCommon>(L)->ControlSetOnEnter(Ev);
  EXPECT_EQ(L->GetText(), "&Caption");
}

TEST_F(DynControlEngineTest, DataValuesOfEditsChecksCombosAndLists) {
  auto* E = IntfCast<IKxDynControlData>(Engine.CreateEditControl(Owner, Owner, ""));
  E->ControlSetValue(Variant(42));
  EXPECT_EQ(VarToStr(E->ControlGetValue()), "42");
  // An unassigned variant empties the edit; it does not raise or leave the old "42" in place.
  E->ControlSetValue(Variant());
  EXPECT_EQ(VarToStr(E->ControlGetValue()), "");

  auto* CheckCtl = Engine.CreateCheckboxControl(Owner, Owner, "", "&Check");
  auto* Check = IntfCast<IKxDynControlData>(CheckCtl);
  Integer Clicks = 0;
  // The handler is set before the value, so the change from unchecked to checked is counted: one
  // click after "Yes".
  Check->ControlSetOnChange(TNotifyEvent([&](TObject*) { ++Clicks; }));
  Check->ControlSetValue(Variant("Yes"));
  EXPECT_TRUE(Check->ControlGetValue().AsBoolean());
  EXPECT_EQ(Clicks, 1);
  Check->ControlSetValue(Variant(0));
  EXPECT_FALSE(Check->ControlGetValue().AsBoolean());
  // Unlike an edit, a check box keeps its value apart from its text, so the caption survives both
  // assignments.
  EXPECT_EQ(CheckCtl->GetText(), "&Check");

  std::unique_ptr<TStringList> Items(new TStringList);
  Items->AddStrings({"Red", "Green", "Blue"});
  auto* ComboCtl = Engine.CreateComboBoxControl(Owner, Owner, "", Items.get());
  auto* Combo = IntfCast<IKxDynControlData>(ComboCtl);
  // With new entries refused, a value must match an item. "Green" selects index 1, while "Purple"
  // is not in the list and clears the selection to -1.
  IntfCast<IKxDynControlFreeEntry>(ComboCtl)->ControlSetNewEntriesAllowed(false);
  Combo->ControlSetValue(Variant("Green"));
  EXPECT_EQ(static_cast<TComboBox*>(ComboCtl)->GetItemIndex(), 1);
  Combo->ControlSetValue(Variant("Purple"));
  EXPECT_EQ(static_cast<TComboBox*>(ComboCtl)->GetItemIndex(), -1);
  // Once new entries are allowed the same "Purple" is kept as the combo's text. It is not added to
  // the items, whose count is still 3 below.
  IntfCast<IKxDynControlFreeEntry>(ComboCtl)->ControlSetNewEntriesAllowed(true);
  Combo->ControlSetValue(Variant("Purple"));
  EXPECT_EQ(VarToStr(Combo->ControlGetValue()), "Purple");
  // The control's items are a copy of the list given.
  Items->Clear();
  EXPECT_EQ(IntfCast<IKxDynControlItems>(ComboCtl)->ControlGetItems()->Count(), 3);

  Items->AddStrings({"One", "Two", "Three"});
  auto* ListCtl = Engine.CreateListBoxControl(Owner, Owner, "", Items.get());
  auto* List = IntfCast<IKxDynControlData>(ListCtl);
  // A list box takes a number as an index and a text as an item to look up, but it reads back as
  // an index either way: "Two" gives 1, and the unknown "Four" gives -1.
  List->ControlSetValue(Variant(2));
  EXPECT_EQ(List->ControlGetValue().AsInteger(), 2);
  List->ControlSetValue(Variant("Two"));
  EXPECT_EQ(List->ControlGetValue().AsInteger(), 1);
  List->ControlSetValue(Variant("Four"));
  EXPECT_EQ(List->ControlGetValue().AsInteger(), -1);
}

struct BoolCase {
  Variant Value;
  bool Expected;
};

// Any number other than zero is true, even -3 and 0.5, so fractions are not cut off first. Texts
// are matched without regard to case or outer blanks. Unknown text, empty text, unassigned and
// null all give false and do not raise.
TEST(DynControlVariantToBoolean, ReadsBooleansNumbersAndTexts) {
  const std::vector<BoolCase> Cases = {
      {Variant(true), true},        {Variant(false), false},      {Variant(1), true},
      {Variant(0), false},          {Variant(-3), true},          {Variant(0.5), true},
      {Variant("True"), true},      {Variant(" yes "), true},     {Variant("t"), true},
      {Variant("Y"), true},         {Variant("1"), true},         {Variant("0"), false},
      {Variant("False"), false},    {Variant("no"), false},       {Variant("maybe"), false},
      {Variant(""), false},         {Variant(), false},           {Null(), false}};
  for (const BoolCase& C : Cases)
    EXPECT_EQ(KxDynControlVariantToBoolean(C.Value), C.Expected) << VarToStr(C.Value);
}

TEST_F(DynControlEngineTest, LabelledPanelsPlaceLabelAndControl) {
  auto* Edit = Engine.CreateEditControl(Owner, Owner, "E");
  // The size is set before the panel is made, because the panel takes its own measures from the
  // control: the width of 130 is checked below.
  Edit->SetBounds(0, 0, 130, 21);
  // The flag true puts the label above the control; false, used for the second panel, puts it at
  // the left.
  TWinControl* Top = Engine.CreateLabelledPanel(Owner, Owner, "TopPanel", "&Name", Edit, true, 0);
  ASSERT_EQ(Edit->Parent(), Top);
  ASSERT_EQ(Top->ControlCount(), 2);
  // The order of the two children is not fixed, so whichever is not the edit is taken. A child of
  // another type turns into null and stops the test at the next line.
  auto* L = dynamic_cast<TLabel*>(Top->Controls(0) == Edit ? Top->Controls(1) : Top->Controls(0));
  ASSERT_NE(L, nullptr);
  EXPECT_EQ(L->GetFocusControl(), Edit);
  EXPECT_EQ(L->GetText(), "&Name");
  EXPECT_EQ(L->Top(), 0);
  // Only a lower bound is checked, since the label's height depends on its font.
  EXPECT_GE(Edit->Top(), L->Top() + L->Height());
  EXPECT_EQ(Top->Width(), 130);
  EXPECT_EQ(Top->Height(), Edit->Top() + Edit->Height());
  EXPECT_EQ(static_cast<TPanel*>(Top)->GetBevelOuter(), bvNone);
  EXPECT_EQ(static_cast<TPanel*>(Top)->GetBevelInner(), bvNone);

  auto* Edit2 = Engine.CreateEditControl(Owner, Owner, "E2");
  Edit2->SetBounds(0, 0, 100, 21);
  TWinControl* Side = Engine.CreateLabelledPanel(Owner, Owner, "", "&City", Edit2, false, 60);
  // The label column of 60 plus a gap of 5 puts the edit at 65, and its width of 100 makes the
  // panel 165 wide.
  EXPECT_EQ(Edit2->Left(), 65);
  EXPECT_EQ(Side->Width(), 165);
  EXPECT_EQ(Side->Height(), 21);
}

TEST_F(DynControlEngineTest, PagesTreesAndButtons) {
  std::unique_ptr<TStringList> Pages(new TStringList);
  Pages->AddStrings({"&General", "Details"});
  TWinControl* PC = Engine.CreatePageControl(Owner, Owner, "Pages", Pages.get());
  auto* PageIntf = IntfCast<IKxDynControlPageControl>(PC);
  // The page was added as "&General", so the search ignores both case and the accelerator mark.
  // The page's own text keeps the mark.
  TWinControl* General = PageIntf->ControlGetPage("general");
  ASSERT_NE(General, nullptr);
  EXPECT_EQ(General->GetText(), "&General");
  EXPECT_EQ(PageIntf->ControlGetPageByIndex(1), PageIntf->ControlGetPage("Details"));
  EXPECT_EQ(PageIntf->ControlGetPage("Missing"), nullptr);
  // Two pages have the indexes 0 and 1, so 2 is just past the end. Like an unknown caption it
  // gives null, which callers have to check for.
  EXPECT_EQ(PageIntf->ControlGetPageByIndex(2), nullptr);
  auto* Tabs = IntfCast<IKxDynControlTabControl>(PC);
  Tabs->ControlSetTabIndex(1);
  EXPECT_EQ(Tabs->ControlGetTabIndex(), 1);
  // A list placed on a page through the engine.
  TWinControl* List = Engine.CreateListBoxControl(Owner, General, "OnPage", nullptr);
  // Owner and parent differ here: the form frees the list, while the page shows it. A null item
  // list is accepted.
  EXPECT_EQ(List->Parent(), General);

  TWinControl* Tree = Engine.CreateTreeViewControl(Owner, Owner, "Tree");
  auto* TreeIntf = IntfCast<IKxDynControlTreeView>(Tree);
  // A null parent makes a top-level node. Count below includes nested nodes, so root and child
  // give 2.
  TTreeNode* Root = TreeIntf->ControlGetItems()->Add(nullptr, "Root");
  TreeIntf->ControlGetItems()->AddChild(Root, "Child");
  TreeIntf->ControlSetReadOnly(true);
  // The selection is set after the tree became read-only: the flag does not stop code from
  // selecting a node.
  TreeIntf->ControlSetSelected(Root);
  EXPECT_EQ(TreeIntf->ControlGetSelected(), Root);
  EXPECT_EQ(TreeIntf->ControlGetItems()->Count(), 2);
  EXPECT_TRUE(static_cast<TTreeView*>(Tree)->GetReadOnly());

  Integer Clicks = 0;
  // The handler refers to a local counter, while the button lives until the form is deleted in
  // TearDown, so it must not be clicked after the test body ends. The last two arguments become
  // the Default and Cancel flags.
  TButton* B = Engine.CreateButtonControl(Owner, Owner, "OkBtn", "&OK", "Confirm",
                                          TNotifyEvent([&](TObject*) { ++Clicks; }), true, false);
  EXPECT_EQ(B->GetText(), "&OK");
  EXPECT_EQ(B->GetHint(), "Confirm");
  EXPECT_TRUE(B->GetDefault());
  EXPECT_FALSE(B->GetCancel());
  B->Click();
  EXPECT_EQ(Clicks, 1);
  TBitmap Glyph(16, 16);
  IntfCast<IKxDynControlPushButton>(B)->ControlSetGlyph(&Glyph);
  // The cast relies on the engine's button class being derived from TBitBtn, although
  // CreateButtonControl returns a plain TButton.
  EXPECT_EQ(static_cast<TBitBtn*>(B)->GetGlyph()->Width(), 16);
}

TEST_F(DynControlEngineTest, DialogFormsAndPanels) {
  // The dialog comes back without an owner, so the caller must free it. That also frees the panel
  // and the text it owns below.
  std::unique_ptr<TCustomForm> Form(Engine.CreateDialogForm("Edit record", "hint"));
  EXPECT_EQ(Form->GetText(), "Edit record");
  EXPECT_EQ(Form->GetHint(), "hint");
  EXPECT_EQ(Form->GetBorderStyle(), bsDialog);
  EXPECT_EQ(Form->Owner(), nullptr);
  TWinControl* P = Engine.CreatePanelControl(Form.get(), Form.get(), "ButtonPanel", "", alBottom);
  EXPECT_EQ(P->Align(), alBottom);
  auto* Border = IntfCast<IKxDynControlPanelBorder>(P);
  Border->ControlSetBorderWidth(5);
  Border->ControlSetBevelOuter(bvNone);
  EXPECT_EQ(P->GetBorderWidth(), 5);
  EXPECT_EQ(static_cast<TPanel*>(P)->GetBevelOuter(), bvNone);
  TWinControl* Text = Engine.CreateStaticTextControl(Form.get(), P, "RowsStaticText", "12 rows");
  IntfCast<IKxDynControlBevelBorder>(Text)->ControlSetBevelBorder(true);
  // Automatic sizing has to go off before SetBounds, or the control could fit itself to "12 rows"
  // and lose the width of 60.
  IntfCast<IKxDynControlAutoSize>(Text)->ControlSetAutoSize(false);
  Text->SetBounds(95, 1, 60, 18);
  EXPECT_EQ(Text->GetText(), "12 rows");
  EXPECT_EQ(static_cast<TStaticText*>(Text)->GetBorderStyle(), sbsSunken);
  EXPECT_EQ(Text->Width(), 60);
}

TEST(DefaultDynControlEngine, IsSharedAndGoesWithItsUnit) {
  InitializeUnit("KxDynControlEngine");
  TKxDynControlEngine* E = DefaultDynControlEngine();
  // Two calls must give the same pointer, so kinds registered by one user are seen by the others.
  EXPECT_EQ(DefaultDynControlEngine(), E);
  EXPECT_NE(E->GetControlClass(kxctButton), nullptr);
  // From here on E points to a freed engine and must not be used; the last check therefore asks
  // for the engine again. Comparing the two addresses would prove nothing, as memory may be
  // reused.
  FinalizeUnit("KxDynControlEngine");
  // A later user gets a fresh engine; the leak checker watches the old one.
  EXPECT_NE(DefaultDynControlEngine()->GetControlClass(kxctEdit), nullptr);
}

}  // namespace
