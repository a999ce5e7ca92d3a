/*
 * Describes the library's data controls to the class registry, maps each control type to one of
 * them, and keeps the one engine instance that the unit creates at start and frees at shutdown.
 * The registrations state which dynamic control interfaces each class answers, and
 * RegisterControls decides which class serves a type. While the unit is active its engine is the
 * default, so code that names no data-control engine gets these controls.
 */
#include "KxDynControlEngineQuillDB.h"

#include "Units.h"

namespace kx {

#define KX_I(I_) .Implements<I_>()
// The last argument is pasted straight after Published<Class_>(Rec), so it has to be a chain of
// calls that starts with a dot. Base_ is the registered ancestor named in the class's
// VCL_DECLARE_CLASS, not the template it derives from in C++: the button edit is registered under
// TPanel.
#define KX_Q(Class_, Base_, ...) \
  VCL_CLASS_EX(Class_, Base_, &DefaultFactory<Class_>, Published<Class_>(Rec) __VA_ARGS__)
// The composite edits sit on a panel without a bevel.
#define KX_COMPOSITE                                                                             \
  .Redeclare("BevelOuter").Default(bvNone) KX_I(IKxDynControlCommon) KX_I(IKxDynControlDatabase) \
      KX_I(IKxDynControlReadOnlyFlag) KX_I(IKxDynControlData)
// Each class lists the common and the database interface; the others vary with the control. Image,
// grid, text and navigator leave out IKxDynControlData, and the pickers leave out the read-only
// flag. A list should change together with the interfaces its class really inherits.
KX_Q(TKxDynControlQuillDBEdit, TKxDBMaskEdit, KX_I(IKxDynControlCommon) KX_I(IKxDynControlDatabase)
         KX_I(IKxDynControlEditSettings) KX_I(IKxDynControlReadOnlyFlag) KX_I(IKxDynControlData))
KX_Q(TKxDynControlQuillDBButtonEdit, TPanel, KX_COMPOSITE KX_I(IKxDynControlPushButton)
         KX_I(IKxDynControlEditButton) KX_I(IKxDynControlEditSettings))
KX_Q(TKxDynControlQuillDBFileNameEdit, TPanel, KX_COMPOSITE KX_I(IKxDynControlFileDialogSettings))
KX_Q(TKxDynControlQuillDBDirectoryEdit, TPanel, KX_COMPOSITE KX_I(IKxDynControlFolderDialogSettings))
KX_Q(TKxDynControlQuillDBDateEdit, TKxDBDateTimePicker, KX_I(IKxDynControlCommon) KX_I(IKxDynControlDatabase)
         KX_I(IKxDynControlDateSettings) KX_I(IKxDynControlData))
KX_Q(TKxDynControlQuillDBTimeEdit, TKxDBDateTimePicker, KX_I(IKxDynControlCommon) KX_I(IKxDynControlDatabase)
         KX_I(IKxDynControlTimeSettings) KX_I(IKxDynControlData))
KX_Q(TKxDynControlQuillDBComboBox, TKxDBComboBox, KX_I(IKxDynControlCommon) KX_I(IKxDynControlDatabase)
         KX_I(IKxDynControlFreeEntry) KX_I(IKxDynControlItems) KX_I(IKxDynControlData))
KX_Q(TKxDynControlQuillDBImage, TKxDBImage, KX_I(IKxDynControlCommon) KX_I(IKxDynControlDatabase)
         KX_I(IKxDynControlPicture))
KX_Q(TKxDynControlQuillDBGrid, TKxDBGrid, KX_I(IKxDynControlCommon) KX_I(IKxDynControlDatabase))
KX_Q(TKxDynControlQuillDBCheckBox, TKxDynControlVCLDBCheckBox, KX_I(IKxDynControlCommon) KX_I(IKxDynControlDatabase)
         KX_I(IKxDynControlDBCheckbox) KX_I(IKxDynControlData))
KX_Q(TKxDynControlQuillDBMemo, TKxDynControlVCLDBMemo, KX_I(IKxDynControlCommon) KX_I(IKxDynControlDatabase)
         KX_I(IKxDynControlReadOnlyFlag) KX_I(IKxDynControlMemoSettings) KX_I(IKxDynControlItems)
             KX_I(IKxDynControlData))
KX_Q(TKxDynControlQuillDBRadioGroup, TKxDynControlVCLDBRadioGroup, KX_I(IKxDynControlCommon)
         KX_I(IKxDynControlDatabase) KX_I(IKxDynControlColumnCount) KX_I(IKxDynControlItems) KX_I(IKxDynControlData))
KX_Q(TKxDynControlQuillDBListBox, TKxDynControlVCLDBListBox, KX_I(IKxDynControlCommon) KX_I(IKxDynControlDatabase)
         KX_I(IKxDynControlDoubleClick) KX_I(IKxDynControlItems) KX_I(IKxDynControlData))
KX_Q(TKxDynControlQuillDBText, TKxDynControlVCLDBText, KX_I(IKxDynControlCommon) KX_I(IKxDynControlDatabase))
KX_Q(TKxDynControlQuillDBNavigator, TKxDynControlVCLDBNavigator, KX_I(IKxDynControlCommon)
         KX_I(IKxDynControlDatabase))
#undef KX_COMPOSITE
#undef KX_Q
#undef KX_I

VCL_CLASS_EX(TKxDynControlEngineQuillDB, TKxDynControlEngineVCLDB, &DefaultFactory<TKxDynControlEngineQuillDB>,
             (void)0)

void TKxDynControlEngineQuillDB::RegisterControls() {
  // The inherited method is not called, so the platform engine's choices are not registered from
  // here. A control type added later needs its own line, even where the class only wraps a
  // platform control.
  RegisterControlType(kxctDBText, TKxDynControlQuillDBText::StaticClass());
  RegisterControlType(kxctDBEdit, TKxDynControlQuillDBEdit::StaticClass());
  RegisterControlType(kxctDBImage, TKxDynControlQuillDBImage::StaticClass());
  RegisterControlType(kxctDBCheckBox, TKxDynControlQuillDBCheckBox::StaticClass());
  RegisterControlType(kxctDBComboBox, TKxDynControlQuillDBComboBox::StaticClass());
  RegisterControlType(kxctDBListBox, TKxDynControlQuillDBListBox::StaticClass());
  RegisterControlType(kxctDBRadioGroup, TKxDynControlQuillDBRadioGroup::StaticClass());
  // Date-time and plain date fields share one class, whose default properties choose the date kind
  // with a drop-down. Only kxctDBTimeEdit gets the up-down time picker.
  RegisterControlType(kxctDBDateTimeEdit, TKxDynControlQuillDBDateEdit::StaticClass());
  RegisterControlType(kxctDBTimeEdit, TKxDynControlQuillDBTimeEdit::StaticClass());
  RegisterControlType(kxctDBDateEdit, TKxDynControlQuillDBDateEdit::StaticClass());
  RegisterControlType(kxctDBDirectoryEdit, TKxDynControlQuillDBDirectoryEdit::StaticClass());
  RegisterControlType(kxctDBFileNameEdit, TKxDynControlQuillDBFileNameEdit::StaticClass());
  RegisterControlType(kxctDBMemo, TKxDynControlQuillDBMemo::StaticClass());
  RegisterControlType(kxctDBButtonEdit, TKxDynControlQuillDBButtonEdit::StaticClass());
  RegisterControlType(kxctDBGrid, TKxDynControlQuillDBGrid::StaticClass());
  RegisterControlType(kxctDBNavigator, TKxDynControlQuillDBNavigator::StaticClass());
}

namespace {
// Returns a reference to the pointer, so the start and shutdown functions can set and clear it in
// place. It is null until InitQuillDBUnit has run.
TKxDynControlEngineQuillDB*& UnitEngine() {
  static TKxDynControlEngineQuillDB* E = nullptr;
  return E;
}
void InitQuillDBUnit() {
  UnitEngine() = new TKxDynControlEngineQuillDB;
  SetDefaultDynControlEngineDB(UnitEngine());
}
// The engine is withdrawn as the default before it is deleted, so a lookup of the default cannot
// return a freed object. Setting the pointer to null afterwards makes DynControlEngineQuillDB
// return null again.
void FinalQuillDBUnit() {
  ClearDefaultDynControlEngineDB(UnitEngine());
  delete UnitEngine();
  UnitEngine() = nullptr;
}
}  // namespace

// The unit keeps ownership: callers must not delete the engine or hold on to the pointer past the
// unit's shutdown.
TKxDynControlEngineQuillDB* DynControlEngineQuillDB() { return UnitEngine(); }

// Starts after the engine over the platform's controls, so this one is the
// default data-control engine.
VCL_UNIT(KxDynControlEngineQuillDB, "KxDynControlEngineVCLDB", InitQuillDBUnit, FinalQuillDBUnit)

}  // namespace kx
