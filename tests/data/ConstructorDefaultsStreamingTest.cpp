// Values a constructor gives are the declared defaults of the library's data
// and standard controls, so a form file keeps every value that differs from a
// fresh instance: a value set back to what the framework class starts with is
// written, and it comes back through the text and the binary form formats.
#include <map>
#include <memory>
#include <set>

#include "../platform/FormTextSupport.h"
#include "KxAppDBStorage.h"
#include "KxBaseDBLogonDialog.h"
#include "KxBaseDBPasswordDialog.h"
#include "KxBaseDBThreadedDataset.h"
#include "KxBaseEdits.h"
#include "KxCombobox.h"
#include "KxDBActions.h"
#include "KxDBCheckBox.h"
#include "KxDBCombobox.h"
#include "KxDBControls.h"
#include "KxDBDatePickerEdit.h"
#include "KxDBDateTimePicker.h"
#include "KxDBFindEdit.h"
#include "KxCsvData.h"
#include "KxDBGridExport.h"
#include "KxDBGridFooter.h"
#include "KxDBHTLabel.h"
#include "KxDBImage.h"
#include "KxDBLookup.h"
#include "KxDBLookupComboEdit.h"
#include "KxDBLookupTreeView.h"
#include "KxDBProgressBar.h"
#include "KxDBRadioPanel.h"
#include "KxDBRichEdit.h"
#include "KxDBSearchComboBox.h"
#include "KxDBSearchEdit.h"
#include "KxDBSpinEdit.h"
#include "KxDBTreeView.h"
#include "KxDBUltimGrid.h"
#include "KxDataSource.h"
#include "KxDatePickerEdit.h"
#include "KxDateTimePicker.h"
#include "KxDynControlEngineDBTools.h"
#include "KxEdit.h"
#include "KxExDBGrids.h"
#include "KxHTControls.h"
#include "KxLabel.h"
#include "KxMemoryDataset.h"
#include "KxMaskEdit.h"
#include "KxPanel.h"
#include "KxProgressBar.h"
#include "KxRichEdit.h"
#include "KxSpin.h"
#include "KxToolEdit.h"
#include "PublishedValuesSupport.h"
#include "TypInfo.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"

#include <gtest/gtest.h>

using namespace vcl;
using namespace kx;

namespace {

class TDefaultsHostForm : public TForm {
  VCL_DECLARE_CLASS(TDefaultsHostForm, TForm)
 public:
  using TForm::TForm;
  void EndDock(TObject*, TObject*, Integer, Integer) {}
  void StartDock(TObject*, TDragDockObject*&) {}
};
VCL_CLASS_EX(TDefaultsHostForm, TForm, &DefaultFactory<TDefaultsHostForm>, {
  Published<TDefaultsHostForm>(Rec)
      .Method<&TDefaultsHostForm::EndDock>("EndDock")
      .Method<&TDefaultsHostForm::StartDock>("StartDock");
})

// The controls and components whose classes declare what their
// constructors give.
const std::vector<TClass>& Classes() {
  static const std::vector<TClass> All{
      TKxEdit::StaticClass(),          TKxComboBox::StaticClass(),         TKxComboEdit::StaticClass(),
      TKxMaskEdit::StaticClass(),      TKxDateEdit::StaticClass(),         TKxCalcEdit::StaticClass(),
      TKxDatePickerEdit::StaticClass(), TKxSpinEdit::StaticClass(),        TKxRichEdit::StaticClass(),
      TKxLabel::StaticClass(),         TKxHTLabel::StaticClass(),          TKxPanel::StaticClass(),
      TKxProgressBar::StaticClass(),   TKxDateTimePicker::StaticClass(),   TKxDBMaskEdit::StaticClass(),
      TKxDBComboEdit::StaticClass(),   TKxDBDateEdit::StaticClass(),       TKxDBCalcEdit::StaticClass(),
      TKxDBDatePickerEdit::StaticClass(), TKxDBDateTimePicker::StaticClass(), TKxDBRadioPanel::StaticClass(),
      TKxDBCheckBox::StaticClass(),    TKxDBRichEdit::StaticClass(),       TKxDBSpinEdit::StaticClass(),
      TKxDBProgressBar::StaticClass(), TKxDBSearchEdit::StaticClass(),     TKxDBSearchComboBox::StaticClass(),
      TKxDBFindEdit::StaticClass(),    TKxDBHTLabel::StaticClass(),        TKxDBComboBox::StaticClass(),
      TKxDBStatusLabel::StaticClass(), TKxDBNavigator::StaticClass(),      TKxDBImage::StaticClass(),
      TKxDBLookupList::StaticClass(),  TKxDBLookupCombo::StaticClass(),    TKxDBLookupEdit::StaticClass(),
      TKxDBLookupComboEdit::StaticClass(), TKxDBLookupTreeView::StaticClass(),
      TKxDBLookupTreeViewCombo::StaticClass(), TKxDBTreeView::StaticClass(), TKxExDBGrid::StaticClass(),
      TKxDBGrid::StaticClass(),        TKxDBUltimGrid::StaticClass(),      TKxDBGridFooter::StaticClass(),
      TKxDatabaseSingleRecordWindowAction::StaticClass(), TKxDatabaseSimpleAction::StaticClass(),
      TKxDatabaseRefreshAction::StaticClass(), TKxDatabasePositionAction::StaticClass(),
      TKxDatabaseCopyAction::StaticClass(), TKxDatabaseModifyAllAction::StaticClass(),
      TKxDatabaseShowSQLStatementAction::StaticClass(), TKxDatabaseNextBlockAction::StaticClass(),
      TKxDatabaseActionList::StaticClass(), TKxMemoryData::StaticClass(), TKxCsvDataSet::StaticClass(),
      TKxDBGridCSVExport::StaticClass(), TKxDBGridHTMLExport::StaticClass(), TKxDBGridWordExport::StaticClass(),
      TKxDBGridExcelExport::StaticClass(), TKxDBGridXMLExport::StaticClass(), TKxAppDBStorage::StaticClass(),
      TKxDataSource::StaticClass(), TKxBaseDBLogonDialog::StaticClass(), TKxBaseDBOracleLogonDialog::StaticClass(),
      TKxBaseDBPasswordDialog::StaticClass(), TKxDatasetThreadDialog::StaticClass()};
  return All;
}

// The grid sizes follow the dataset and the status bar's anchors come from
// the framework classes, which declare their own; the tab order follows the
// order of creation.
const std::set<String> NotOurs{"TabOrder", "ColCount", "RowCount", "DefaultRowHeight", "Anchors"};

std::vector<TComponent*> MakeAll(TForm* F) {
  std::vector<TComponent*> R;
  for (TClass C : Classes()) {
    TComponent* X = C->CreateComponent(F);
    X->SetName(C->Name.substr(1) + "1");
    if (auto* Ctl = dynamic_cast<TControl*>(X)) Ctl->SetParent(F);
    R.push_back(X);
  }
  return R;
}

// Owned option objects and constraints: what their constructors give is
// declared too.
void ExpectSubObjectValuesDeclared(TObject* O, const String& Path) {
  for (PPropInfo P : GetPropList(O->ClassType())) {
    if (P->Kind() == tkClass) {
      auto* Sub = dynamic_cast<TPersistent*>(GetObjectProp(O, P));
      if (Sub && !dynamic_cast<TComponent*>(Sub)) ExpectSubObjectValuesDeclared(Sub, Path + "." + P->Name);
    } else if (tkOrdinal.Contains(P->Kind()) && P->Default != NoDefault && !NotOurs.count(P->Name) &&
               !Path.empty() && Path.find('.') != String::npos) {
      EXPECT_TRUE(!IsStoredProp(O, P) || IsDefaultPropValue(O, P)) << Path << "." << P->Name;
    }
  }
}

TEST(ConstructorDefaultsTest, WhatAConstructorGivesIsTheDeclaredDefault) {
  std::unique_ptr<TDefaultsHostForm> F(CreateNewForm<TDefaultsHostForm>(nullptr));
  std::vector<TComponent*> All = MakeAll(F.get());
  kxtest::ExpectConstructorValuesDeclared(All, NotOurs);
  for (TComponent* C : All) ExpectSubObjectValuesDeclared(C, C->GetName());
  TKxDynControlDataSourceEditDialog Dialog;
  ExpectSubObjectValuesDeclared(&Dialog, "Dialog");
}

// Every ordinal a class redeclares is set to the default its ancestor
// declares (the value a constructor of the ancestor would give); nested
// objects alike.
void SetToAncestorDefaults(TObject* O) {
  for (PPropInfo P : GetPropList(O->ClassType())) {
    if (P->Kind() == tkClass) {
      auto* Sub = dynamic_cast<TPersistent*>(GetObjectProp(O, P));
      if (Sub && !dynamic_cast<TComponent*>(Sub)) SetToAncestorDefaults(Sub);
      continue;
    }
    if (!tkOrdinal.Contains(P->Kind()) || !P->IsWritable() || NotOurs.count(P->Name)) continue;
    TClass Parent = P->Owner->Parent;
    PPropInfo Inherited = Parent ? Parent->FindProp(P->Name) : nullptr;
    if (Inherited && Inherited->Default != NoDefault && Inherited->Default != P->Default)
      SetOrdProp(O, P, Inherited->Default);
  }
}

// Values that follow others rather than being kept: the colour of a control
// that takes its parent's, the size of the status label, which fits its text
// whenever the data change, and the bounds of the footer, which its status
// bar anchors move with the form's size.
bool Follows(TComponent* C, const String& Prop) {
  if (Prop == "Color" && IsPublishedProp(C, "ParentColor") && GetOrdProp(C, "ParentColor")) return true;
  const bool Bounds = Prop == "Left" || Prop == "Top" || Prop == "Width" || Prop == "Height";
  if (dynamic_cast<TKxDBGridFooter*>(C)) return Bounds;
  return dynamic_cast<TKxDBStatusLabel*>(C) && (Prop == "Width" || Prop == "Height");
}

TEST(ConstructorDefaultsTest, ValuesSetBackToTheFrameworkDefaultsSurviveFormFiles) {
  for (TClass C : Classes()) RegisterClass(C);
  RegisterClass(TPopupMenu::StaticClass());
  std::unique_ptr<TDefaultsHostForm> F(CreateNewForm<TDefaultsHostForm>(nullptr));
  F->SetName("DefaultsHost");
  auto* Menu = kxtest::MakeOn<TPopupMenu>(F.get(), "Menu");
  std::vector<TComponent*> All = MakeAll(F.get());
  for (TComponent* C : All) {
    SetToAncestorDefaults(C);
    if (auto* Ctl = dynamic_cast<TControl*>(C); Ctl && IsPublishedProp(C, "PopupMenu")) {
      SetObjectProp(C, "PopupMenu", Menu);
      Ctl->OnEndDock = TEndDragEvent::Bind<&TDefaultsHostForm::EndDock>(F.get(), "EndDock");
      Ctl->OnStartDock = TStartDockEvent::Bind<&TDefaultsHostForm::StartDock>(F.get(), "StartDock");
    }
  }
  // The values really differ from a fresh instance's, so the round trip
  // shows they are written.
  auto* Action = static_cast<TKxDatabaseSingleRecordWindowAction*>(
      F->FindComponent("KxDatabaseSingleRecordWindowAction1"));
  ASSERT_EQ(Action->GetOptions()->GetArrangeConstraints()->GetMaxHeight(), 0);

  const String Text = formtext::TextOf(F.get());
  TMemoryStream Bin;
  Bin.WriteComponent(F.get());
  Bin.SetPosition(0);
  std::unique_ptr<TDefaultsHostForm> FromBinary(CreateNewForm<TDefaultsHostForm>(nullptr));
  Bin.ReadComponent(FromBinary.get());
  std::unique_ptr<TDefaultsHostForm> FromText(CreateNewForm<TDefaultsHostForm>(nullptr));
  {
    TStringStream In(Text), Converted;
    ObjectTextToBinary(&In, &Converted);
    Converted.SetPosition(0);
    Converted.ReadComponent(FromText.get());
  }
  for (TDefaultsHostForm* G : {FromBinary.get(), FromText.get()})
    for (TComponent* Was : All) {
      TComponent* Now = G->FindComponent(Was->GetName());
      ASSERT_NE(Now, nullptr) << Was->GetName();
      std::map<String, String> Before = kxtest::PublishedValuesDeep(Was), After = kxtest::PublishedValuesDeep(Now);
      for (const auto& [Prop, Value] : Before)
        if (!NotOurs.count(Prop) && !Follows(Was, Prop)) {
          EXPECT_EQ(After[Prop], Value) << Was->GetName() << "." << Prop;
        }
    }
}

// A context click on each control opens the popup menu a form file gave it.
TEST(ConstructorDefaultsTest, AContextClickOpensThePopupMenuReadFromAFormFile) {
  for (TClass C : Classes()) RegisterClass(C);
  RegisterClass(TPopupMenu::StaticClass());
  std::unique_ptr<TDefaultsHostForm> F(CreateNewForm<TDefaultsHostForm>(nullptr));
  F->SetName("PopupHost");
  auto* Menu = kxtest::MakeOn<TPopupMenu>(F.get(), "Menu");
  for (TComponent* C : MakeAll(F.get()))
    if (IsPublishedProp(C, "PopupMenu")) SetObjectProp(C, "PopupMenu", Menu);
  std::unique_ptr<TForm> G = formtext::ReadForm(formtext::TextOf(F.get()));
  auto* Read = static_cast<TPopupMenu*>(G->FindComponent("Menu"));
  ASSERT_NE(Read, nullptr);
  TComponent* OpenedFor = nullptr;
  SetPopupMenuHook([&](TPopupMenu* P) { OpenedFor = P->PopupComponent(); });
  for (TClass Class : Classes()) {
    auto* Ctl = dynamic_cast<TControl*>(G->FindComponent(Class->Name.substr(1) + "1"));
    if (!Ctl || !IsPublishedProp(Ctl, "PopupMenu")) continue;
    OpenedFor = nullptr;
    Ctl->Perform(WM_CONTEXTMENU, 0, MakeLParam(5, 5));
    EXPECT_EQ(OpenedFor, Ctl) << Class->Name;
  }
  SetPopupMenuHook(nullptr);
}

}  // namespace
