// The data-aware layer of the dynamic control engine: creates data controls
// of a kind bound to a data source and a field, picks the kind for a field,
// and fills a parent control with one labelled control for every field of a
// dataset. The concrete engines only register their control classes.
#pragma once

#include "KxDynControlEngine.h"
#include "KxDynControlEngineDBIntf.h"

namespace kx {

// These names identify the kinds when control classes are checked and created. Being inline, each
// is one object shared by all units that include the header.
inline const TKxDynControlType kxctDBText = "DBText";
inline const TKxDynControlType kxctDBEdit = "DBEdit";
inline const TKxDynControlType kxctDBImage = "DBImage";
inline const TKxDynControlType kxctDBCheckBox = "DBCheckBox";
inline const TKxDynControlType kxctDBComboBox = "DBComboBox";
inline const TKxDynControlType kxctDBListBox = "DBListBox";
inline const TKxDynControlType kxctDBRadioGroup = "DBRadioGroup";
inline const TKxDynControlType kxctDBDateTimeEdit = "DBDateTimeEdit";
inline const TKxDynControlType kxctDBTimeEdit = "DBTimeEdit";
inline const TKxDynControlType kxctDBDateEdit = "DBDateEdit";
inline const TKxDynControlType kxctDBDirectoryEdit = "DBDirectoryEdit";
inline const TKxDynControlType kxctDBFileNameEdit = "DBFileNameEdit";
inline const TKxDynControlType kxctDBMemo = "DBMemo";
// This kind has a rule in IsControlTypeValid but no creator of its own; it is reached through
// CreateDBControl.
inline const TKxDynControlType kxctDBButtonEdit = "DBButtonEdit";
// The grid and the navigator work on the whole dataset, so their creators take no field name.
inline const TKxDynControlType kxctDBGrid = "DBGrid";
inline const TKxDynControlType kxctDBNavigator = "DBNavigator";
inline const TKxDynControlType kxctDBCalculateEdit = "DBCalculateEdit";
inline const TKxDynControlType kxctDBSpinEdit = "DBSpinEdit";

// Message texts of the exceptions raised by the field builder and by GetFieldControlType.
extern const String RsEUnassignedMultiple;
extern const String RsEUnassignedDataSet;
extern const String RsEUnassignedField;

// Settings for building labelled controls from a dataset's fields. All widths are in pixels. The
// initial values below are repeated as defaults in the property registration; streaming leaves out
// a property that equals its registered default, so the two must be changed together.
class TKxCreateDBFieldsOnControlOptions : public TPersistent {
  VCL_DECLARE_CLASS(TKxCreateDBFieldsOnControlOptions, TPersistent)
 public:
  // Copies all options from another object of this class and leaves any other source to the
  // inherited method.
  void Assign(TPersistent* Source) override;
  // When false, fields marked invisible get neither a control nor a label.
  bool ShowInvisibleFields = false;
  // Passed on unchanged to the plain engine, together with LabelDefaultWidth, when the labelled
  // panel is created.
  bool LabelOnTop = true;
  Integer LabelDefaultWidth = 0;
  // Above 0, this is the exact width of every field control, and the size rules and both limits
  // are skipped. 0 leaves the width to those rules.
  Integer FieldDefaultWidth = 0;
  // Lower limit for a computed width; 0 or less switches it off.
  Integer FieldMinWidth = 20;
  // Upper limit for a computed width, and also the width of memo fields without a size when
  // UseFieldSizeForWidth is on; 0 or less switches it off.
  Integer FieldMaxWidth = 300;
  // When true, the width comes from the field's size times the width of an "X"; when false, from
  // its display width times the same measure.
  bool UseFieldSizeForWidth = true;
  // Gives controls of read-only fields the colour of their parent, so that they look different
  // from editable ones.
  bool UseParentColorForReadOnly = true;
  // The width of a labelled panel is rounded up to a multiple of this value. A step of 1 leaves
  // widths as they are.
  Integer GetFieldWidthStep() const { return FFieldWidthStep; }
  // Values of 0 or less are stored as 1.
  void SetFieldWidthStep(Integer Value) { FFieldWidthStep = Value <= 0 ? 1 : Value; }

 private:
  // Private so that the setter is the only way in from outside and the value stays at 1 or more.
  Integer FFieldWidthStep = 50;
};

// Base for engines that create data-bound controls. Derived engines can override the virtual
// creators one by one, or change CreateDBControl, which all of them pass through.
class TKxDynControlEngineDB : public TKxCustomDynControlEngine {
  VCL_DECLARE_CLASS(TKxDynControlEngineDB, TKxCustomDynControlEngine)
 public:
  // The plain engine for labels and panels: the default one unless set.
  TKxDynControlEngine* GetDynControlEngine() const;
  // The engine is only referenced and not deleted here, so it has to outlive its use or be reset.
  // Null returns to the default engine.
  void SetDynControlEngine(TKxDynControlEngine* Value) { FDynControlEngine = Value; }

  // Accepts a class for a kind only if the inherited check does and the class supports the
  // interfaces listed for that kind.
  bool IsControlTypeValid(const TKxDynControlType& ControlType, TClass ControlClass) override;

  // Creates the control whose kind GetFieldControlType picks and binds it to the field by name.
  // The bulk builder calls it for each field it shows, so an override changes generated forms too.
  virtual TControl* CreateDBFieldControl(TField* Field, TComponent* AOwner, TWinControl* AParentControl,
                                         const String& AControlName, TDataSource* ADataSource);
  // ControlType may be any kind with a registered class, and that class must support
  // IKxDynControlDatabase, because the binding goes through it.
  virtual TControl* CreateDBControl(const TKxDynControlType& ControlType, TComponent* AOwner,
                                    TWinControl* AParentControl, const String& AControlName,
                                    TDataSource* ADataSource, const String& ADataField);
  // Returns a windowed control, as do the other creators with a TWinControl result; a registered
  // class that is not windowed raises an exception.
  virtual TWinControl* CreateDBEditControl(TComponent* AOwner, TWinControl* AParentControl,
                                           const String& AControlName, TDataSource* ADataSource,
                                           const String& ADataField);
  virtual TWinControl* CreateDBCheckboxControl(TComponent* AOwner, TWinControl* AParentControl,
                                               const String& AControlName, TDataSource* ADataSource,
                                               const String& ADataField, const String& ACaption);
  virtual TWinControl* CreateDBComboBoxControl(TComponent* AOwner, TWinControl* AParentControl,
                                               const String& AControlName, TDataSource* ADataSource,
                                               const String& ADataField, TStrings* AItems);
  // Returns TControl, so the class registered for images does not have to be windowed.
  virtual TControl* CreateDBImageControl(TComponent* AOwner, TWinControl* AParentControl,
                                         const String& AControlName, TDataSource* ADataSource,
                                         const String& ADataField);
  virtual TWinControl* CreateDBRadioGroupControl(TComponent* AOwner, TWinControl* AParentControl,
                                                 const String& AControlName, TDataSource* ADataSource,
                                                 const String& ADataField, const String& ACaption,
                                                 TStrings* AItems);
  virtual TWinControl* CreateDBMemoControl(TComponent* AOwner, TWinControl* AParentControl,
                                           const String& AControlName, TDataSource* ADataSource,
                                           const String& ADataField);
  virtual TWinControl* CreateDBListBoxControl(TComponent* AOwner, TWinControl* AParentControl,
                                              const String& AControlName, TDataSource* ADataSource,
                                              const String& ADataField, TStrings* AItems);
  virtual TWinControl* CreateDBDateTimeControl(TComponent* AOwner, TWinControl* AParentControl,
                                               const String& AControlName, TDataSource* ADataSource,
                                               const String& ADataField);
  virtual TWinControl* CreateDBDateControl(TComponent* AOwner, TWinControl* AParentControl,
                                           const String& AControlName, TDataSource* ADataSource,
                                           const String& ADataField);
  virtual TWinControl* CreateDBTimeControl(TComponent* AOwner, TWinControl* AParentControl,
                                           const String& AControlName, TDataSource* ADataSource,
                                           const String& ADataField);
  virtual TWinControl* CreateDBCalculateControl(TComponent* AOwner, TWinControl* AParentControl,
                                                const String& AControlName, TDataSource* ADataSource,
                                                const String& ADataField);
  virtual TWinControl* CreateDBSpinControl(TComponent* AOwner, TWinControl* AParentControl,
                                           const String& AControlName, TDataSource* ADataSource,
                                           const String& ADataField);
  virtual TWinControl* CreateDBGridControl(TComponent* AOwner, TWinControl* AParentControl,
                                           const String& AControlName, TDataSource* ADataSource);
  virtual TWinControl* CreateDBNavigatorControl(TComponent* AOwner, TWinControl* AParentControl,
                                                const String& AControlName, TDataSource* ADataSource);
  // Needs a data source with an open dataset and a parent control, and raises an exception
  // otherwise. AOptions may be null, which means the default options. The controls are both owned
  // by and placed on AControl.
  virtual bool CreateControlsFromDataSourceOnControl(TDataSource* ADataSource, TWinControl* AControl,
                                                     TKxCreateDBFieldsOnControlOptions* AOptions);
  // Does the same for a component that yields a data source and returns false for one that does
  // not.
  virtual bool CreateControlsFromDataComponentOnControl(TComponent* ADataComponent, TWinControl* AControl,
                                                        TKxCreateDBFieldsOnControlOptions* AOptions);
  // The one place that decides which components can supply data. Overriding it extends both
  // SupportsDataComponent and the component-based builder.
  virtual TDataSource* GetDataSourceFromDataComponent(TComponent* ADataComponent);
  // Maps a field's data type to a control kind and raises an exception for a null field.
  // FieldControlWidth asks it as well, so an override also influences the width of memo fields.
  virtual TKxDynControlType GetFieldControlType(TField* AField);

  // Not virtual: engines vary the result through the class registered for the kind or through
  // CreateDBControl.
  TControl* CreateDBTextControl(TComponent* AOwner, TWinControl* AParentControl, const String& AControlName,
                                TDataSource* ADataSource, const String& ADataField, const String& ACaption);
  TWinControl* CreateDBDirectoryControl(TComponent* AOwner, TWinControl* AParentControl,
                                        const String& AControlName, TDataSource* ADataSource,
                                        const String& ADataField);
  TWinControl* CreateDBFileNameControl(TComponent* AOwner, TWinControl* AParentControl,
                                       const String& AControlName, TDataSource* ADataSource,
                                       const String& ADataField);
  // Tells whether the component can be used as a source, without looking at its dataset; building
  // can still raise an exception if that is missing or closed.
  bool SupportsDataComponent(TComponent* ADataComponent);

 private:
  // Adds the test for a windowed control to CreateDBControl and returns the control under that
  // type.
  TWinControl* CreateDBWinControl(const TKxDynControlType& ControlType, TComponent* AOwner,
                                  TWinControl* AParentControl, const String& AControlName,
                                  TDataSource* ADataSource, const String& ADataField);
  // Null means that the default engine is used.
  TKxDynControlEngine* FDynControlEngine = nullptr;
};

// Sizing shared by the builders of labelled field controls.
// The width of "X" in Parent's font, measured on its canvas when it has one.
Integer FieldTextXWidth(TWinControl* Parent);
// The width a field's control gets under Options; Current when no rule sets one.
Integer FieldControlWidth(TKxDynControlEngineDB* Engine, TField* Field, Integer Current, Integer XWidth,
                          TKxCreateDBFieldsOnControlOptions* Options);
// Widens Panel to the next multiple of the options' field width step.
void ApplyFieldWidthStep(TWinControl* Panel, TKxCreateDBFieldsOnControlOptions* Options);

// The application's data-control engine: the one whose unit started last
// (nil before any). A nil engine leaves the default as it is.
void SetDefaultDynControlEngineDB(TKxDynControlEngineDB* Engine);
// May return null, so callers have to check the result if no engine is certain to have been set.
TKxDynControlEngineDB* DefaultDynControlEngineDB();
// An engine that goes away stops being the default.
void ClearDefaultDynControlEngineDB(TKxDynControlEngineDB* Engine);

}  // namespace kx
