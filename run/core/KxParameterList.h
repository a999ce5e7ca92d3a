// A list of named parameters that shows itself as a dialog.
//
// Each parameter knows its caption, its value and the control that edits it;
// ShowParameterDialog builds a modal form with one control per parameter
// (captions to the left or above), OK and Cancel buttons, and reads the
// values back when the user confirms. A parameter can be disabled while
// another one holds a given value (AddDisableReason).
//
//   TKxParameterList List(nullptr);
//   auto* P = new TKxEditParameter(&List);
//   P->SetSearchName("NewPosition");
//   P->SetCaption("New position");
//   List.AddParameter(P);
//   if (List.ShowParameterDialog()) Use(List.ParameterByName("NewPosition")->AsString());
#pragma once

#include <vector>

#include "KxExForms.h"
#include "Classes.h"
#include "Variants.h"
#include "vcl/StdCtrls.h"

namespace vcl {
class TForm;
class TLabel;
class TWinControl;
class TButton;
}  // namespace vcl

namespace kx {

class TKxParameterList;

enum TKxParameterLabelArrangeMode { lamBefore, lamAbove };
VCL_DECLARE_ENUM(TKxParameterLabelArrangeMode)

// How the dialog flows the parameters' controls: left to right, wrapping to
// a new line once MaxWidth would be passed (with WrapControls), else one
// control a line.
struct TKxParameterArrangeSettings {
  bool WrapControls = false;
  Integer MaxWidth = 0;
  Integer DistanceHorizontal = 6;
  Integer DistanceVertical = 6;
  Integer BorderLeft = 8;
  Integer BorderTop = 8;
};

class TKxBaseParameter : public TComponent {
  VCL_DECLARE_CLASS(TKxBaseParameter, TComponent)
 public:
  explicit TKxBaseParameter(TComponent* AOwner);
  ~TKxBaseParameter() override;

  TKxParameterList* ParameterList() const { return FParameterList; }

  // The name the list finds the parameter by (case-insensitive).
  String GetSearchName() const { return FSearchName; }
  void SetSearchName(const String& Value) { FSearchName = Value; }
  String GetCaption() const { return FCaption; }
  void SetCaption(const String& Value) { FCaption = Value; }
  String GetHint() const { return FHint; }
  void SetHint(const String& Value) { FHint = Value; }

  Variant GetAsVariant() const { return FValue; }
  void SetAsVariant(const Variant& Value);
  String AsString() const;
  void SetAsString(const String& Value) { SetAsVariant(Value); }
  bool AsBoolean() const;
  void SetAsBoolean(bool Value) { SetAsVariant(Value); }
  // Raises EConvertError for a value that is no integer.
  Integer AsInteger() const;
  void SetAsInteger(Integer Value) { SetAsVariant(Value); }
  Double AsDouble() const;
  TDateTime AsDate() const;
  void SetAsDate(TDateTime Value);

  Integer GetWidth() const { return FWidth; }
  void SetWidth(Integer Value) { FWidth = Value; }
  Integer GetHeight() const { return FHeight; }
  void SetHeight(Integer Value) { FHeight = Value; }
  Integer GetLabelWidth() const { return FLabelWidth; }
  void SetLabelWidth(Integer Value) { FLabelWidth = Value; }
  TKxParameterLabelArrangeMode GetLabelArrangeMode() const { return FLabelArrangeMode; }
  void SetLabelArrangeMode(TKxParameterLabelArrangeMode Value) { FLabelArrangeMode = Value; }
  bool GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value) { FVisible = Value; }

  // The parameter is disabled while the parameter named RemoteName holds
  // Value (compared as text, case-insensitive; Booleans as "True"/"False").
  void AddDisableReason(const String& RemoteName, const Variant& Value);
  // Whether a disable reason holds now (reads the other controls while the
  // dialog is up).
  bool IsDisabledByReason() const;

  // The editing control while the dialog is up, else null.
  TWinControl* WinControl() const { return FWinControl; }
  // Builds the control on Parent, shows the value and returns the control.
  TWinControl* CreateWinControlOnParent(TWinControl* Parent);
  // The control's value back into the parameter.
  virtual void GetData();
  // The parameter's value into the control.
  virtual void SetData() {}
  // The control's current value (the parameter's value without a control).
  virtual Variant ControlValue() const { return FValue; }
  void DropControl();

 protected:
  virtual TWinControl* CreateWinControl(TWinControl* Parent) = 0;
  virtual void ApplyReadOnly() {}
  void ControlChanged(TObject* Sender);
  void Notification(TComponent* AComponent, TOperation Operation) override;
  friend class TKxParameterList;

  TKxParameterList* FParameterList = nullptr;
  TWinControl* FWinControl = nullptr;
  TLabel* FLabel = nullptr;
  Variant FValue;

 private:
  struct TReason {
    String RemoteName;
    Variant Value;
  };
  String FSearchName;
  String FCaption;
  String FHint;
  Integer FWidth = 0;
  Integer FHeight = 0;
  Integer FLabelWidth = 0;
  TKxParameterLabelArrangeMode FLabelArrangeMode = lamBefore;
  bool FReadOnly = false;
  bool FEnabled = true;
  bool FVisible = true;
  std::vector<TReason> FDisableReasons;
};

// A one-line text.
class TKxEditParameter : public TKxBaseParameter {
  VCL_DECLARE_CLASS(TKxEditParameter, TKxBaseParameter)
 public:
  using TKxBaseParameter::TKxBaseParameter;
  Char GetPasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(Char Value) { FPasswordChar = Value; }
  void GetData() override;
  void SetData() override;
  Variant ControlValue() const override;

 protected:
  TWinControl* CreateWinControl(TWinControl* Parent) override;
  void ApplyReadOnly() override;

 private:
  Char FPasswordChar = 0;
};

// A password: an edit showing '*' for every character. Its value is never
// written anywhere by the list.
class TKxPasswordParameter : public TKxEditParameter {
  VCL_DECLARE_CLASS(TKxPasswordParameter, TKxEditParameter)
 public:
  explicit TKxPasswordParameter(TComponent* AOwner) : TKxEditParameter(AOwner) { SetPasswordChar('*'); }
};

// A check box; the value is a Boolean and the caption is the box's own.
class TKxCheckBoxParameter : public TKxBaseParameter {
  VCL_DECLARE_CLASS(TKxCheckBoxParameter, TKxBaseParameter)
 public:
  explicit TKxCheckBoxParameter(TComponent* AOwner);
  void GetData() override;
  void SetData() override;
  Variant ControlValue() const override;

 protected:
  TWinControl* CreateWinControl(TWinControl* Parent) override;
  void ApplyReadOnly() override;
};

// Parameters that choose from a list of items.
class TKxListParameter : public TKxBaseParameter {
  VCL_DECLARE_CLASS(TKxListParameter, TKxBaseParameter)
 public:
  explicit TKxListParameter(TComponent* AOwner);
  ~TKxListParameter() override;
  TStrings* ItemList() const { return FItemList; }
  void SetItemList(TStrings* Value) { FItemList->Assign(Value); }
  // -1: nothing chosen. Raises EKxParameterListError out of range.
  virtual Integer GetItemIndex() const;
  virtual void SetItemIndex(Integer Value);
  // The chosen item's text ("" when none).
  String ItemText() const;

 protected:
  // Raises EKxParameterListError for an index outside -1 .. count - 1.
  void CheckItemIndex(Integer Value) const;
  TStrings* FItemList = nullptr;
};

// A drop-down list; the value is the chosen item's text.
class TKxComboBoxParameter : public TKxListParameter {
  VCL_DECLARE_CLASS(TKxComboBoxParameter, TKxListParameter)
 public:
  using TKxListParameter::TKxListParameter;
  Integer GetItemIndex() const override { return FItemList->IndexOf(AsString()); }
  void SetItemIndex(Integer Value) override;
  bool GetSorted() const { return FSorted; }
  void SetSorted(bool Value) { FSorted = Value; }
  void GetData() override;
  void SetData() override;
  Variant ControlValue() const override;

 protected:
  TWinControl* CreateWinControl(TWinControl* Parent) override;
  void ApplyReadOnly() override;

 private:
  bool FSorted = false;
};

// Radio buttons in a group box; the value is the chosen index.
class TKxRadioGroupParameter : public TKxListParameter {
  VCL_DECLARE_CLASS(TKxRadioGroupParameter, TKxListParameter)
 public:
  using TKxListParameter::TKxListParameter;
  Integer GetColumns() const { return FColumns; }
  void SetColumns(Integer Value) { FColumns = Value; }
  void GetData() override;
  void SetData() override;
  Variant ControlValue() const override;

 protected:
  TWinControl* CreateWinControl(TWinControl* Parent) override;

 private:
  Integer FColumns = 1;
};

// A multi-line text.
class TKxMemoParameter : public TKxBaseParameter {
  VCL_DECLARE_CLASS(TKxMemoParameter, TKxBaseParameter)
 public:
  using TKxBaseParameter::TKxBaseParameter;
  TScrollStyle GetScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value) { FScrollBars = Value; }
  bool GetWordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value) { FWordWrap = Value; }
  void GetData() override;
  void SetData() override;
  Variant ControlValue() const override;

 protected:
  TWinControl* CreateWinControl(TWinControl* Parent) override;
  void ApplyReadOnly() override;

 private:
  TScrollStyle FScrollBars = ssNone;
  bool FWordWrap = true;
};

// A date picked in the platform's date picker; the value is a date-time.
class TKxDateParameter : public TKxBaseParameter {
  VCL_DECLARE_CLASS(TKxDateParameter, TKxBaseParameter)
 public:
  using TKxBaseParameter::TKxBaseParameter;
  void GetData() override;
  void SetData() override;
  Variant ControlValue() const override;

 protected:
  TWinControl* CreateWinControl(TWinControl* Parent) override;
};

class TKxParameterList : public TKxComponent {
  VCL_DECLARE_CLASS(TKxParameterList, TKxComponent)
 public:
  explicit TKxParameterList(TComponent* AOwner);
  ~TKxParameterList() override;

  // The list owns what is added; a name already in the list raises
  // EKxParameterListError (the parameter is freed: nothing leaks).
  void AddParameter(TKxBaseParameter* Parameter);
  void DeleteParameter(Integer Index);
  void Clear();
  Integer Count() const { return Integer(FParameters.size()); }
  TKxBaseParameter* Parameters(Integer Index) const;
  // Null when no parameter has that name.
  TKxBaseParameter* ParameterByName(const String& Name) const;
  Integer IndexOfParameter(const String& Name) const;

  // Dialog texts and size. Width/Height 0: as much as the controls need.
  String GetCaption() const { return FCaption; }
  void SetCaption(const String& Value) { FCaption = Value; }
  String GetOkButtonCaption() const { return FOkButtonCaption; }
  void SetOkButtonCaption(const String& Value) { FOkButtonCaption = Value; }
  String GetCancelButtonCaption() const { return FCancelButtonCaption; }
  void SetCancelButtonCaption(const String& Value) { FCancelButtonCaption = Value; }
  Integer GetWidth() const { return FWidth; }
  void SetWidth(Integer Value) { FWidth = Value; }
  Integer GetHeight() const { return FHeight; }
  void SetHeight(Integer Value) { FHeight = Value; }
  TKxParameterArrangeSettings& ArrangeSettings() { return FArrangeSettings; }

  // Shows the modal dialog; True when the user confirmed, and the values
  // are then read back. Cancelled, the parameters keep their values.
  bool ShowParameterDialog();
  // The form while the dialog is up (tests and descendants).
  TForm* ParameterDialog() const { return FDialog; }
  // Re-evaluates the disable reasons from the controls' current values.
  void UpdateEnabledStates();

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  friend class TKxBaseParameter;

 private:
  void BuildDialog();
  void DropDialog();
  std::vector<TKxBaseParameter*> FParameters;
  String FCaption;
  String FOkButtonCaption = "OK";
  String FCancelButtonCaption = "Cancel";
  Integer FWidth = 0;
  Integer FHeight = 0;
  TKxParameterArrangeSettings FArrangeSettings;
  TForm* FDialog = nullptr;
};

VCL_DECLARE_EXCEPTION(EKxParameterListError, EQuillException)

}  // namespace kx
