// The data-control engine over the platform's own data-aware controls: one
// wrapper class per kind (the data control, or for the three edits with a
// button a panel holding a data edit and a button) that answers the engine's
// interfaces, so forms built through the engine never name the classes.
#pragma once

#include "KxDynControlEngineDB.h"
#include "db/DBCtrls.h"
#include "db/DBGrids.h"
#include "vcl/Buttons.h"
#include "vcl/ExtCtrls.h"

namespace kx {

// The data binding of a control that has DataSource/DataField.
template <class Base>
class TKxDynControlDBT : public TKxDynControlCommonT<Base>, public IKxDynControlDatabase {
 public:
  using TKxDynControlCommonT<Base>::TKxDynControlCommonT;
  void ControlSetDataSource(TDataSource* Value) override { this->SetDataSource(Value); }
  TDataSource* ControlGetDataSource() override { return this->GetDataSource(); }
  void ControlSetDataField(const String& Value) override {
    if constexpr (requires(Base& B) { B.SetDataField(Value); }) this->SetDataField(Value);
  }
  String ControlGetDataField() override {
    if constexpr (requires(Base& B) { B.GetDataField(); })
      return this->GetDataField();
    else
      return String();
  }
  KX_DYNCONTROL_IINTERFACE
};

class TKxDynControlVCLDBEdit : public TKxDynControlDBT<TDBEdit>,
                               public IKxDynControlEditSettings,
                               public IKxDynControlReadOnlyFlag,
                               public IKxDynControlData {
  VCL_DECLARE_CLASS(TKxDynControlVCLDBEdit, TDBEdit)
  KX_DYNCONTROL_IINTERFACE
 public:
  using TKxDynControlDBT<TDBEdit>::TKxDynControlDBT;
  void ControlSetCaption(const String&) override {}
  void ControlSetOnClick(const TNotifyEvent&) override {}
  void ControlSetPasswordChar(Char Value) override { SetPasswordChar(Value); }
  void ControlSetEditMask(const String&) override {}
  void ControlSetReadOnly(bool Value) override { SetReadOnly(Value); }
  void ControlSetOnChange(const TNotifyEvent& Value) override { OnChange = Value; }
  void ControlSetValue(const Variant& Value) override { SetText(VarToStr(Value)); }
  Variant ControlGetValue() override { return Variant(GetText()); }
};

// A panel holding a data edit (client-aligned) and a button on the right.
class TKxDynControlVCLDBCompositeEdit : public TKxDynControlCommonT<TPanel>,
                                        public IKxDynControlDatabase,
                                        public IKxDynControlReadOnlyFlag,
                                        public IKxDynControlData {
  VCL_DECLARE_CLASS(TKxDynControlVCLDBCompositeEdit, TPanel)
  KX_DYNCONTROL_IINTERFACE
 public:
  explicit TKxDynControlVCLDBCompositeEdit(TComponent* AOwner);
  ~TKxDynControlVCLDBCompositeEdit() override;
  TDBEdit* Edit() const { return FEdit; }
  TBitBtn* Button() const { return FButton; }
  void ControlSetDefaultProperties() override { SetCaption(" "); }
  void ControlSetCaption(const String&) override {}
  void ControlSetOnEnter(const TNotifyEvent& Value) override { FEdit->OnEnter = Value; }
  void ControlSetOnExit(const TNotifyEvent& Value) override { FEdit->OnExit = Value; }
  void ControlSetOnClick(const TNotifyEvent&) override {}
  void ControlSetDataSource(TDataSource* Value) override { FEdit->SetDataSource(Value); }
  TDataSource* ControlGetDataSource() override { return FEdit->GetDataSource(); }
  void ControlSetDataField(const String& Value) override { FEdit->SetDataField(Value); }
  String ControlGetDataField() override { return FEdit->GetDataField(); }
  void ControlSetReadOnly(bool Value) override;
  void ControlSetOnChange(const TNotifyEvent& Value) override { FEdit->OnChange = Value; }
  void ControlSetValue(const Variant& Value) override { FEdit->SetText(VarToStr(Value)); }
  Variant ControlGetValue() override { return Variant(FEdit->GetText()); }
  // What a click on the button does (the file and folder edits' choosers).
  virtual void DefaultOnButtonClick(TObject* Sender) {}

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Whether read-only also disables the button.
  virtual bool ReadOnlyDisablesButton() const { return false; }
  void FocusEdit();
  void TakeChosenValue(const String& Value);

 private:
  TDBEdit* FEdit = nullptr;
  TBitBtn* FButton = nullptr;
};

class TKxDynControlVCLDBButtonEdit : public TKxDynControlVCLDBCompositeEdit,
                                     public IKxDynControlPushButton,
                                     public IKxDynControlEditButton,
                                     public IKxDynControlEditSettings {
  VCL_DECLARE_CLASS(TKxDynControlVCLDBButtonEdit, TKxDynControlVCLDBCompositeEdit)
  KX_DYNCONTROL_IINTERFACE
 public:
  using TKxDynControlVCLDBCompositeEdit::TKxDynControlVCLDBCompositeEdit;
  void ControlSetOnEnter(const TNotifyEvent& Value) override { OnEnter = Value; }
  void ControlSetOnExit(const TNotifyEvent& Value) override { OnExit = Value; }
  void ControlSetOnClick(const TNotifyEvent& Value) override { Edit()->OnClick = Value; }
  void ControlSetDefault(bool Value) override { Button()->SetDefault(Value); }
  void ControlSetCancel(bool Value) override { Button()->SetCancel(Value); }
  void ControlSetGlyph(TBitmap* Value) override { Button()->SetGlyph(Value); }
  void ControlSetNumGlyphs(Integer Value) override { Button()->SetNumGlyphs(Value); }
  void ControlSetLayout(TButtonLayout Value) override { Button()->SetLayout(Value); }
  void ControlSetOnButtonClick(const TNotifyEvent& Value) override { Button()->OnClick = Value; }
  void ControlSetButtonCaption(const String& Value) override { Button()->SetCaption(Value); }
  void ControlSetPasswordChar(Char Value) override { Edit()->SetPasswordChar(Value); }
  void ControlSetEditMask(const String&) override {}
};

class TKxDynControlVCLDBFileNameEdit : public TKxDynControlVCLDBCompositeEdit,
                                       public IKxDynControlFileDialogSettings {
  VCL_DECLARE_CLASS(TKxDynControlVCLDBFileNameEdit, TKxDynControlVCLDBCompositeEdit)
  KX_DYNCONTROL_IINTERFACE
 public:
  explicit TKxDynControlVCLDBFileNameEdit(TComponent* AOwner);
  void ControlSetInitialDir(const String& Value) override { FInitialDir = Value; }
  void ControlSetDefaultExt(const String& Value) override { FDefaultExt = Value; }
  void ControlSetDialogTitle(const String& Value) override { FTitle = Value; }
  void ControlSetDialogOptions(TOpenOptions Value) override { FOptions = Value; }
  void ControlSetFilter(const String& Value) override { FFilter = Value; }
  void ControlSetFilterIndex(Integer Value) override { FFilterIndex = Value; }
  void ControlSetDialogKind(TKxDynControlFileNameDialogKind Value) override { FKind = Value; }
  void DefaultOnButtonClick(TObject* Sender) override;

 protected:
  bool ReadOnlyDisablesButton() const override { return true; }

 private:
  String FInitialDir, FDefaultExt, FTitle, FFilter;
  Integer FFilterIndex = 0;
  TOpenOptions FOptions{ofHideReadOnly, ofEnableSizing};
  TKxDynControlFileNameDialogKind FKind = TKxDynControlFileNameDialogKind(0);
};

class TKxDynControlVCLDBDirectoryEdit : public TKxDynControlVCLDBCompositeEdit,
                                        public IKxDynControlFolderDialogSettings {
  VCL_DECLARE_CLASS(TKxDynControlVCLDBDirectoryEdit, TKxDynControlVCLDBCompositeEdit)
  KX_DYNCONTROL_IINTERFACE
 public:
  explicit TKxDynControlVCLDBDirectoryEdit(TComponent* AOwner);
  void ControlSetInitialDir(const String& Value) override { FInitialDir = Value; }
  // Kept; the directory selection shows no title.
  void ControlSetDialogTitle(const String& Value) override { FTitle = Value; }
  void ControlSetDialogOptions(TSelectDirOpts Value) override { FOptions = Value; }
  void DefaultOnButtonClick(TObject* Sender) override;

 protected:
  bool ReadOnlyDisablesButton() const override { return true; }

 private:
  String FInitialDir, FTitle;
  TSelectDirOpts FOptions;
};

class TKxDynControlVCLDBCheckBox : public TKxDynControlDBT<TDBCheckBox>,
                                   public IKxDynControlDBCheckbox,
                                   public IKxDynControlData {
  VCL_DECLARE_CLASS(TKxDynControlVCLDBCheckBox, TDBCheckBox)
  KX_DYNCONTROL_IINTERFACE
 public:
  using TKxDynControlDBT<TDBCheckBox>::TKxDynControlDBT;
  void ControlSetValueChecked(const Variant& Value) override { SetValueChecked(VarToStr(Value)); }
  void ControlSetValueUnChecked(const Variant& Value) override { SetValueUnchecked(VarToStr(Value)); }
  void ControlSetOnChange(const TNotifyEvent& Value) override { OnClick = Value; }
  void ControlSetValue(const Variant& Value) override { SetChecked(KxDynControlVariantToBoolean(Value)); }
  Variant ControlGetValue() override { return Variant(GetChecked()); }
};

class TKxDynControlVCLDBMemo : public TKxDynControlDBT<TDBMemo>,
                               public IKxDynControlReadOnlyFlag,
                               public IKxDynControlMemoSettings,
                               public IKxDynControlItems,
                               public IKxDynControlData {
  VCL_DECLARE_CLASS(TKxDynControlVCLDBMemo, TDBMemo)
  KX_DYNCONTROL_IINTERFACE
 public:
  using TKxDynControlDBT<TDBMemo>::TKxDynControlDBT;
  void ControlSetCaption(const String&) override {}
  void ControlSetReadOnly(bool Value) override { SetReadOnly(Value); }
  void ControlSetWantTabs(bool Value) override { SetWantTabs(Value); }
  void ControlSetWantReturns(bool Value) override { SetWantReturns(Value); }
  void ControlSetWordWrap(bool Value) override { SetWordWrap(Value); }
  void ControlSetScrollBars(TScrollStyle Value) override { SetScrollBars(Value); }
  void ControlSetSorted(bool) override {}
  void ControlSetItems(TStrings* Value) override { Lines()->Assign(Value); }
  TStrings* ControlGetItems() override { return Lines(); }
  void ControlSetOnChange(const TNotifyEvent& Value) override { OnChange = Value; }
  void ControlSetValue(const Variant& Value) override { SetText(VarToStr(Value)); }
  Variant ControlGetValue() override { return Variant(GetText()); }
};

// List controls choose by index (an integer) or by item text.
void KxDynSelectItem(TStrings* Items, const Variant& Value, const std::function<void(Integer)>& Select);

class TKxDynControlVCLDBRadioGroup : public TKxDynControlDBT<TDBRadioGroup>,
                                     public IKxDynControlColumnCount,
                                     public IKxDynControlItems,
                                     public IKxDynControlData {
  VCL_DECLARE_CLASS(TKxDynControlVCLDBRadioGroup, TDBRadioGroup)
  KX_DYNCONTROL_IINTERFACE
 public:
  using TKxDynControlDBT<TDBRadioGroup>::TKxDynControlDBT;
  void ControlSetColumns(Integer Value) override { SetColumns(Value); }
  void ControlSetSorted(bool) override {}
  void ControlSetItems(TStrings* Value) override { Items()->Assign(Value); }
  TStrings* ControlGetItems() override { return Items(); }
  void ControlSetOnChange(const TNotifyEvent& Value) override { OnClick = Value; }
  void ControlSetValue(const Variant& Value) override {
    KxDynSelectItem(Items(), Value, [this](Integer I) { SetItemIndex(I); });
  }
  Variant ControlGetValue() override { return Variant(GetItemIndex()); }
};

class TKxDynControlVCLDBListBox : public TKxDynControlDBT<TDBListBox>,
                                  public IKxDynControlDoubleClick,
                                  public IKxDynControlItems,
                                  public IKxDynControlData {
  VCL_DECLARE_CLASS(TKxDynControlVCLDBListBox, TDBListBox)
  KX_DYNCONTROL_IINTERFACE
 public:
  using TKxDynControlDBT<TDBListBox>::TKxDynControlDBT;
  void ControlSetCaption(const String&) override {}
  void ControlSetOnDblClick(const TNotifyEvent& Value) override { OnDblClick = Value; }
  void ControlSetSorted(bool Value) override { SetSorted(Value); }
  void ControlSetItems(TStrings* Value) override { Items()->Assign(Value); }
  TStrings* ControlGetItems() override { return Items(); }
  void ControlSetOnChange(const TNotifyEvent&) override {}
  void ControlSetValue(const Variant& Value) override {
    KxDynSelectItem(Items(), Value, [this](Integer I) { SetItemIndex(I); });
  }
  Variant ControlGetValue() override { return Variant(GetItemIndex()); }
};

class TKxDynControlVCLDBComboBox : public TKxDynControlDBT<TDBComboBox>,
                                   public IKxDynControlFreeEntry,
                                   public IKxDynControlItems,
                                   public IKxDynControlData {
  VCL_DECLARE_CLASS(TKxDynControlVCLDBComboBox, TDBComboBox)
  KX_DYNCONTROL_IINTERFACE
 public:
  using TKxDynControlDBT<TDBComboBox>::TKxDynControlDBT;
  void ControlSetCaption(const String&) override {}
  void ControlSetNewEntriesAllowed(bool Value) override { SetStyle(Value ? csDropDown : csDropDownList); }
  void ControlSetSorted(bool Value) override { SetSorted(Value); }
  void ControlSetItems(TStrings* Value) override { Items()->Assign(Value); }
  TStrings* ControlGetItems() override { return Items(); }
  void ControlSetOnChange(const TNotifyEvent&) override {}
  void ControlSetValue(const Variant& Value) override;
  Variant ControlGetValue() override { return Variant(GetText()); }
};

class TKxDynControlVCLDBImage : public TKxDynControlDBT<TDBImage>, public IKxDynControlPicture {
  VCL_DECLARE_CLASS(TKxDynControlVCLDBImage, TDBImage)
  KX_DYNCONTROL_IINTERFACE
 public:
  using TKxDynControlDBT<TDBImage>::TKxDynControlDBT;
  void ControlSetTabOrder(Integer) override {}
  void ControlSetOnEnter(const TNotifyEvent&) override {}
  void ControlSetOnExit(const TNotifyEvent&) override {}
  void ControlSetAutoSize(bool Value) override { SetAutoSize(Value); }
  void ControlSetIncrementalDisplay(bool) override {}
  void ControlSetCenter(bool Value) override { SetCenter(Value); }
  void ControlSetProportional(bool) override {}
  void ControlSetStretch(bool Value) override { SetStretch(Value); }
  void ControlSetTransparent(bool) override {}
  void ControlSetPicture(TPicture* Value) override { Picture()->Assign(Value); }
  void ControlSetGraphic(TGraphic* Value) override { Picture()->Assign(Value); }
  TPicture* ControlGetPicture() override { return Picture(); }
};

class TKxDynControlVCLDBText : public TKxDynControlDBT<TDBText> {
  VCL_DECLARE_CLASS(TKxDynControlVCLDBText, TDBText)
  KX_DYNCONTROL_IINTERFACE
 public:
  using TKxDynControlDBT<TDBText>::TKxDynControlDBT;
  void ControlSetCaption(const String&) override {}
  void ControlSetOnClick(const TNotifyEvent&) override {}
};

class TKxDynControlVCLDBGrid : public TKxDynControlDBT<TDBGrid> {
  VCL_DECLARE_CLASS(TKxDynControlVCLDBGrid, TDBGrid)
  KX_DYNCONTROL_IINTERFACE
 public:
  using TKxDynControlDBT<TDBGrid>::TKxDynControlDBT;
  void ControlSetCaption(const String&) override {}
  void ControlSetOnClick(const TNotifyEvent&) override {}
};

class TKxDynControlVCLDBNavigator : public TKxDynControlDBT<TDBNavigator> {
  VCL_DECLARE_CLASS(TKxDynControlVCLDBNavigator, TDBNavigator)
  KX_DYNCONTROL_IINTERFACE
 public:
  using TKxDynControlDBT<TDBNavigator>::TKxDynControlDBT;
  void ControlSetCaption(const String&) override {}
  void ControlSetOnClick(const TNotifyEvent&) override {}
};

class TKxDynControlEngineVCLDB : public TKxDynControlEngineDB {
  VCL_DECLARE_CLASS(TKxDynControlEngineVCLDB, TKxDynControlEngineDB)
 public:
  void RegisterControls() override;
  TDataSource* GetDataSourceFromDataComponent(TComponent* ADataComponent) override;
};

// The engine the unit made at start (null before and after).
TKxDynControlEngineVCLDB* DynControlEngineVCLDB();

}  // namespace kx
