// A form holding every lookup control and data tree streams through a form
// file and back with each published property (and event) kept.
#include <map>

#include "KxDBLookup.h"
#include "KxDBLookupComboEdit.h"
#include "KxDBLookupTreeView.h"
#include "KxMemoryDataset.h"
#include "PublishedValuesSupport.h"
#include "TypInfo.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>

using namespace vcl;
using namespace kx;

namespace {

// Checks that lookup controls and data trees keep their published properties and events when a
// form is saved and loaded. The first test fills a host form with datasets, sources and controls,
// sets their properties, confirms that a list of names is published, then writes the form to a
// memory stream, reads it into a second form and compares the controls by name. The second test
// compares freshly constructed controls with their declared defaults, which saving relies on. The
// host form's handlers are empty because the events only need a named method to point at.
class TLookupHostForm : public TForm {
  VCL_DECLARE_CLASS(TLookupHostForm, TForm)
 public:
  using TForm::TForm;
  void Changed(TObject*) {}
  void GetImage(TObject*, bool, TGraphic*&, Integer&) {}
  void DrawTree(TCustomTreeView*, const TRect&, bool&) {}
};
// A form file stores an event as a method name, and loading looks that name up among the root
// form's published methods. A handler left out here could not be found again when the second form
// is read.
VCL_CLASS_EX(TLookupHostForm, TForm, &DefaultFactory<TLookupHostForm>, {
  Published<TLookupHostForm>(Rec)
      .Method<&TLookupHostForm::Changed>("Changed")
      .Method<&TLookupHostForm::GetImage>("GetImage")
      .Method<&TLookupHostForm::DrawTree>("DrawTree");
})

TEST(LookupStreamingTest, EveryPublishedPropertySurvivesAFormFile) {
  // Loading creates each child from the class name in the stream, so these classes must be
  // registered before ReadComponent runs. The host form is not in the list because the test
  // constructs the second one itself.
  RegisterClasses({TKxMemoryData::StaticClass(), TDataSource::StaticClass(), TKxDBLookupList::StaticClass(),
                   TKxDBLookupCombo::StaticClass(), TKxDBLookupEdit::StaticClass(),
                   TKxDBLookupComboEdit::StaticClass(), TKxDBTreeView::StaticClass(),
                   TKxDBLookupTreeView::StaticClass(), TKxDBLookupTreeViewCombo::StaticClass()});
  std::unique_ptr<TLookupHostForm> F(CreateNewForm<TLookupHostForm>(nullptr));
  F->SetName("LookupHost");
  // Each component is found again through F's FindComponent, so the names given here must match
  // the keys of Expected. The datasets get field definitions but no records, and the test does not
  // open them.
  auto* Cats = kxtest::MakeOn<TKxMemoryData>(F.get(), "Cats");
  Cats->FieldDefs()->Add("ID", ftInteger);
  Cats->FieldDefs()->Add("Parent", ftInteger);
  Cats->FieldDefs()->Add("Name", ftString, 30);
  Cats->FieldDefs()->Add("Icon", ftInteger);
  auto* CatSrc = kxtest::MakeOn<TDataSource>(F.get(), "CatSrc");
  CatSrc->SetDataSet(Cats);
  auto* Orders = kxtest::MakeOn<TKxMemoryData>(F.get(), "Orders");
  Orders->FieldDefs()->Add("Cat", ftInteger);
  auto* OrderSrc = kxtest::MakeOn<TDataSource>(F.get(), "OrderSrc");
  OrderSrc->SetDataSet(Orders);
  // Each event carries its method's name next to the bound function. The text has to equal the
  // name given in the form's published block, or the loaded form could not resolve it.
  auto Changed = TNotifyEvent::Bind<&TLookupHostForm::Changed>(F.get(), "Changed");
  auto GetImage = TGetImageEvent::Bind<&TLookupHostForm::GetImage>(F.get(), "GetImage");
  auto DrawTree = TTVCustomDrawEvent::Bind<&TLookupHostForm::DrawTree>(F.get(), "DrawTree");

  // Shared by the list and the combo, which are set through their own types. Setting a property in
  // one place for both means a new common property needs one line here, plus a name in Expected if
  // its being published should be checked.
  auto Base = [&](auto* C) {
    C->SetDataSource(OrderSrc);
    C->SetDataField("Cat");
    C->SetLookupSource(CatSrc);
    C->SetLookupField("ID");
    C->SetLookupDisplay("Name;ID");
    C->SetLookupDisplayIndex(1);
    C->SetLookupFormat("%s (%s)");
    C->SetListStyle(lsDelimited);
    C->SetFieldsDelimiter(';');
    C->SetEmptyValue("-1");
    C->SetEmptyStrIsNull(false);
    C->SetDisplayEmpty("(none)");
    C->SetEmptyItemColor(clYellow);
    C->SetIgnoreCase(false);
    C->SetIndexSwitch(false);
    C->SetItemHeight(40);
    C->SetReadOnly(true);
    C->SetUseRecordCount(true);
    C->OnGetImage = GetImage;
    C->SetTabStop(false);
    C->SetColor(clAqua);
  };
  auto* List = kxtest::MakeOn<TKxDBLookupList>(F.get(), "List1");
  Base(List);
  List->SetBorderStyle(bsNone);
  auto* Combo = kxtest::MakeOn<TKxDBLookupCombo>(F.get(), "Combo1");
  Base(Combo);
  Combo->SetDisplayAllFields(true);
  Combo->SetDropDownAlign(daCenter);
  Combo->SetDropDownCount(12);
  Combo->SetDropDownWidth(-1);
  Combo->SetEscapeClear(false);
  Combo->OnChange = Changed;
  Combo->OnCloseUp = Changed;
  Combo->OnDropDown = Changed;

  auto* Edit = kxtest::MakeOn<TKxDBLookupEdit>(F.get(), "Edit1");
  // Unlike Base, this takes a TKxDBLookupEdit pointer, so it also accepts the combo edit, which
  // converts to that type. Settings that belong to only one of the two are made after the call.
  auto EditSide = [&](TKxDBLookupEdit* E) {
    E->SetLookupSource(CatSrc);
    E->SetLookupField("ID");
    E->SetLookupDisplay("Name;ID");
    E->SetLookupDisplayIndex(1);
    E->SetListStyle(lsDelimited);
    E->SetFieldsDelimiter(';');
    E->SetUseRecordCount(true);
    E->SetDropDownCount(20);
    E->SetDropDownWidth(300);
    E->SetPopupOnlyLocate(false);
    E->OnGetImage = GetImage;
    E->OnDropDown = Changed;
    E->OnCloseUp = Changed;
    E->OnChange = Changed;
    E->OnButtonClick = Changed;
    E->SetAlignment(taRightJustify);
    E->SetAutoSelect(false);
    E->SetButtonFlat(true);
    E->SetButtonHint("Pick one");
    E->SetButtonWidth(30);
    // An empty shift state makes this plain F4, with no modifier key.
    E->SetClickKey(ShortCut(VK_F4, TShiftState()));
    E->SetDirectInput(false);
    E->SetMaxLength(10);
    E->SetPopupAlign(epaLeft);
    E->SetTabStop(false);
  };
  EditSide(Edit);
  Edit->SetReadOnly(true);
  auto* CEdit = kxtest::MakeOn<TKxDBLookupComboEdit>(F.get(), "CEdit1");
  EditSide(CEdit);
  CEdit->SetDataSource(OrderSrc);
  CEdit->SetDataField("Cat");
  CEdit->SetBeepOnError(false);
  CEdit->SetCharCase(ecUpperCase);
  CEdit->SetPasswordChar('*');
  CEdit->SetReadOnly(true);

  auto* Tree = kxtest::MakeOn<TKxDBTreeView>(F.get(), "Tree1");
  Tree->SetDataSource(CatSrc);
  Tree->SetMasterField("ID");
  Tree->SetDetailField("Parent");
  Tree->SetItemField("Name");
  Tree->SetIconField("Icon");
  Tree->SetStartMasterValue("5");
  Tree->SetUseFilter(true);
  Tree->SetPersistentNode(true);
  Tree->SetSelectedIndex(3);
  Tree->SetMirror(true);
  Tree->SetAutoExpand(true);
  Tree->SetChangeDelay(50);
  Tree->SetHotTrack(true);
  Tree->SetHideSelection(false);
  Tree->SetIndent(25);
  Tree->SetReadOnly(true);
  Tree->SetRightClickSelect(true);
  Tree->SetRowSelect(true);
  Tree->SetShowButtons(false);
  Tree->SetShowLines(false);
  Tree->SetShowRoot(false);
  Tree->SetSortType(stText);
  Tree->SetToolTips(false);
  Tree->SetTabStop(false);
  Tree->OnCustomDraw = DrawTree;

  // The embedded tree and the drop-down combo name their lookup side through ListSource, KeyField
  // and ListField, where Base uses LookupSource, LookupField and LookupDisplay, so they need a
  // helper of their own.
  auto TreeBase = [&](auto* C) {
    C->SetDataSource(OrderSrc);
    C->SetDataField("Cat");
    C->SetListSource(CatSrc);
    C->SetKeyField("ID");
    C->SetListField("Name;ID");
    C->SetListFieldIndex(1);
    C->SetReadOnly(true);
    C->SetMasterField("ID");
    C->SetDetailField("Parent");
    C->SetIconField("Icon");
    C->SetStartMasterValue("5");
    C->SetAutoExpand(true);
    C->SetChangeDelay(10);
    C->SetHotTrack(true);
    C->SetRowSelect(true);
    C->SetToolTips(false);
    C->SetTabStop(false);
  };
  auto* LTree = kxtest::MakeOn<TKxDBLookupTreeView>(F.get(), "LTree1");
  TreeBase(LTree);
  LTree->SetOnCustomDraw(DrawTree);
  LTree->SetBorderStyle(bsNone);
  LTree->SetShowButtons(false);
  LTree->SetShowLines(false);
  LTree->SetShowRoot(false);
  LTree->SetRightClickSelect(true);
  // True here, while Tree1 above gets false.
  LTree->SetHideSelection(true);
  LTree->SetIndent(30);
  auto* TCombo = kxtest::MakeOn<TKxDBLookupTreeViewCombo>(F.get(), "TCombo1");
  TreeBase(TCombo);
  TCombo->OnCustomDraw = DrawTree;
  TCombo->SetDropDownAlign(daRight);
  TCombo->SetDropDownWidth(200);
  TCombo->SetDropDownHeight(150);
  TCombo->SetUseFilter(true);
  TCombo->SetFullExpand(true);
  TCombo->OnDropDown = Changed;
  TCombo->OnCloseUp = Changed;

  // What the published blocks must hold, beyond the usual control settings.
  const std::map<String, std::vector<const char*>> Expected{
      {"List1", {"FieldsDelimiter", "EmptyItemColor", "IndexSwitch", "ItemHeight", "UseRecordCount", "OnGetImage",
                 "BorderStyle", "ReadOnly", "EmptyValue"}},
      {"Combo1", {"FieldsDelimiter", "EmptyItemColor", "ItemHeight", "ReadOnly", "OnChange", "OnDropDown",
                  "OnCloseUp", "DisplayAllFields", "EscapeClear"}},
      {"Edit1", {"FieldsDelimiter", "OnGetImage", "OnDropDown", "OnCloseUp", "ClickKey", "AutoSelect", "DirectInput",
                 "EditMask", "MaxLength", "PopupAlign", "ReadOnly"}},
      {"CEdit1", {"DataSource", "DataField", "BeepOnError", "PasswordChar", "CharCase", "ReadOnly"}},
      {"Tree1", {"ReadOnly", "ShowButtons", "ShowLines", "ShowRoot", "Images", "StateImages", "SortType",
                 "RightClickSelect", "OnEditing", "OnEdited", "OnExpanding", "OnExpanded", "OnCollapsing",
                 "OnCollapsed", "OnChanging", "OnChange", "OnDeletion", "OnGetImageIndex", "OnGetSelectedIndex",
                 "OnCompare", "OnCustomDraw", "OnCustomDrawItem", "Mirror"}},
      {"LTree1", {"ListFieldIndex", "ReadOnly", "BorderStyle", "ShowButtons", "ShowLines", "ShowRoot",
                  "RightClickSelect", "HideSelection", "Indent", "AutoExpand", "ChangeDelay", "HotTrack", "RowSelect",
                  "ToolTips", "OnCustomDraw", "OnCustomDrawItem", "OnGetImageIndex"}},
      {"TCombo1", {"ListFieldIndex", "ReadOnly", "AutoExpand", "ChangeDelay", "HotTrack", "RowSelect", "ToolTips",
                   "OnCustomDraw", "OnCustomDrawItem", "OnGetImageIndex", "OnDropDown", "OnCloseUp", "FullExpand"}},
  };
  // Checked before streaming because the later comparison sees only what PublishedValues reports:
  // a property missing from the published block would be missing on both sides and pass unnoticed.
  // Some names, such as EditMask or OnEditing, are given no value above and are tested only for
  // being published.
  for (const auto& [Name, Names] : Expected) {
    TComponent* C = F->FindComponent(Name);
    ASSERT_NE(C, nullptr) << Name;
    for (const char* P : Names) EXPECT_TRUE(IsPublishedProp(C, P)) << Name << "." << P;
  }

  TMemoryStream Bin;
  Bin.WriteComponent(F.get());
  // Writing leaves the position at the end of the data, so without the rewind the read would find
  // nothing.
  Bin.SetPosition(0);
  std::unique_ptr<TLookupHostForm> G(CreateNewForm<TLookupHostForm>(nullptr));
  // Reading into an existing form makes it the root, so the new children belong to G and can be
  // looked up there by name. F stays alive, as its controls are still needed for the comparison.
  Bin.ReadComponent(G.get());
  for (const auto& [Name, Names] : Expected) {
    TComponent* Was = F->FindComponent(Name);
    TComponent* Now = G->FindComponent(Name);
    ASSERT_NE(Now, nullptr) << Name;
    std::map<String, String> Before = kxtest::PublishedValues(Was), After = kxtest::PublishedValues(Now);
    // The loop follows the original's properties, so one reported only after loading is not
    // noticed. If a property is missing after loading, After[Prop] yields an empty string, which
    // fails unless the original value was empty too.
    for (const auto& [Prop, Value] : Before) EXPECT_EQ(After[Prop], Value) << Name << "." << Prop;
  }
}

TEST(LookupStreamingTest, ConstructorValuesAreTheDeclaredDefaults) {
  std::unique_ptr<TLookupHostForm> F(CreateNewForm<TLookupHostForm>(nullptr));
  // No setter is called on these controls in this test, so they show what their constructors leave
  // behind.
  std::vector<TComponent*> All{kxtest::MakeOn<TKxDBLookupList>(F.get(), "L"),  kxtest::MakeOn<TKxDBLookupCombo>(F.get(), "C"),
                               kxtest::MakeOn<TKxDBLookupEdit>(F.get(), "E"),  kxtest::MakeOn<TKxDBLookupComboEdit>(F.get(), "CE"),
                               kxtest::MakeOn<TKxDBTreeView>(F.get(), "T"),    kxtest::MakeOn<TKxDBLookupTreeView>(F.get(), "LT"),
                               kxtest::MakeOn<TKxDBLookupTreeViewCombo>(F.get(), "TC")};
  // A property equal to its declared default is not written, and a property absent from the file
  // keeps the constructor's value. If a constructor set 8 while the declaration said 7, a chosen 7
  // would be skipped on saving and come back as 8. TabOrder is named separately since it depends
  // on a control's place among its siblings.
  kxtest::ExpectConstructorValuesDeclared(All, {"TabOrder"});
}

}  // namespace
