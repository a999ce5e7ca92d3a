// The data-control engine over the library's own data controls: the
// library's masked edit, combo box, image and data grid where it has them,
// and real date and time pickers for date and time fields. It registers
// other classes than the engine over the platform's controls and keeps its
// data-source lookup; its unit makes it the default engine.
#pragma once

#include "KxDBCombobox.h"
#include "KxDBControls.h"
#include "KxDBDateTimePicker.h"
#include "KxDBGrid.h"
#include "KxDBImage.h"
#include "KxDynControlEngineVCLDB.h"

namespace kx {

KX_DYNCONTROL_WRAPPER(TKxDynControlQuillDBEdit, TKxDynControlDBEditT, TKxDBMaskEdit)

class TKxDynControlQuillDBButtonEdit : public TKxDynControlDBButtonEditT<TKxDBMaskEdit> {
  VCL_DECLARE_CLASS(TKxDynControlQuillDBButtonEdit, TPanel)
 public:
  using TKxDynControlDBButtonEditT<TKxDBMaskEdit>::TKxDynControlDBButtonEditT;
};

class TKxDynControlQuillDBFileNameEdit : public TKxDynControlDBFileNameEditT<TKxDBMaskEdit> {
  VCL_DECLARE_CLASS(TKxDynControlQuillDBFileNameEdit, TPanel)
 public:
  using TKxDynControlDBFileNameEditT<TKxDBMaskEdit>::TKxDynControlDBFileNameEditT;
};

class TKxDynControlQuillDBDirectoryEdit : public TKxDynControlDBDirectoryEditT<TKxDBMaskEdit> {
  VCL_DECLARE_CLASS(TKxDynControlQuillDBDirectoryEdit, TPanel)
 public:
  using TKxDynControlDBDirectoryEditT<TKxDBMaskEdit>::TKxDynControlDBDirectoryEditT;
};

// The pickers read and write their text; the date edit also takes a range.
template <TDateTimeKind Kind>
class TKxDynControlQuillDBPickerT : public TKxDynControlDBT<TKxDBDateTimePicker>, public IKxDynControlData {
 public:
  using TKxDynControlDBT<TKxDBDateTimePicker>::TKxDynControlDBT;
  void ControlSetDefaultProperties() override {
    SetDateFormat(dfShort);
    if (Kind == dtkDate) {
      SetDateMode(dmComboBox);
      SetKind(dtkDate);
    } else {
      SetKind(dtkTime);
      SetDateMode(dmUpDown);
    }
  }
  void ControlSetCaption(const String&) override {}
  void ControlSetOnClick(const TNotifyEvent&) override {}
  void ControlSetOnChange(const TNotifyEvent& Value) override { OnChange = Value; }
  void ControlSetValue(const Variant& Value) override { SetText(VarToStr(Value)); }
  Variant ControlGetValue() override { return Variant(GetText()); }
  KX_DYNCONTROL_IINTERFACE
};

class TKxDynControlQuillDBDateEdit : public TKxDynControlQuillDBPickerT<dtkDate>, public IKxDynControlDateSettings {
  VCL_DECLARE_CLASS(TKxDynControlQuillDBDateEdit, TKxDBDateTimePicker)
  KX_DYNCONTROL_IINTERFACE
 public:
  using TKxDynControlQuillDBPickerT<dtkDate>::TKxDynControlQuillDBPickerT;
  void ControlSetMinDate(TDateTime Value) override { SetMinDate(Value); }
  void ControlSetMaxDate(TDateTime Value) override { SetMaxDate(Value); }
  void ControlSetFormat(const String& Value) override { SetFormat(Value); }
};

class TKxDynControlQuillDBTimeEdit : public TKxDynControlQuillDBPickerT<dtkTime>, public IKxDynControlTimeSettings {
  VCL_DECLARE_CLASS(TKxDynControlQuillDBTimeEdit, TKxDBDateTimePicker)
  KX_DYNCONTROL_IINTERFACE
 public:
  using TKxDynControlQuillDBPickerT<dtkTime>::TKxDynControlQuillDBPickerT;
  void ControlSetFormat(const String& Value) override { SetFormat(Value); }
};

KX_DYNCONTROL_WRAPPER(TKxDynControlQuillDBComboBox, TKxDynControlDBComboBoxT, TKxDBComboBox)

KX_DYNCONTROL_WRAPPER(TKxDynControlQuillDBImage, TKxDynControlDBImageT, TKxDBImage)

KX_DYNCONTROL_WRAPPER(TKxDynControlQuillDBGrid, TKxDynControlDBPlainT, TKxDBGrid)

// Where the library has no data control of its own the platform's serves,
// under this engine's class names.
#define KX_QUILL_SAME_AS(Quill_, VCL_)          \
  class Quill_ : public VCL_ {                  \
    VCL_DECLARE_CLASS(Quill_, VCL_)             \
   public:                                      \
    using VCL_::VCL_;                           \
  };
KX_QUILL_SAME_AS(TKxDynControlQuillDBCheckBox, TKxDynControlVCLDBCheckBox)
KX_QUILL_SAME_AS(TKxDynControlQuillDBMemo, TKxDynControlVCLDBMemo)
KX_QUILL_SAME_AS(TKxDynControlQuillDBRadioGroup, TKxDynControlVCLDBRadioGroup)
KX_QUILL_SAME_AS(TKxDynControlQuillDBListBox, TKxDynControlVCLDBListBox)
KX_QUILL_SAME_AS(TKxDynControlQuillDBText, TKxDynControlVCLDBText)
KX_QUILL_SAME_AS(TKxDynControlQuillDBNavigator, TKxDynControlVCLDBNavigator)
#undef KX_QUILL_SAME_AS

class TKxDynControlEngineQuillDB : public TKxDynControlEngineVCLDB {
  VCL_DECLARE_CLASS(TKxDynControlEngineQuillDB, TKxDynControlEngineVCLDB)
 public:
  void RegisterControls() override;
};

// The engine the unit made at start (null before and after).
TKxDynControlEngineQuillDB* DynControlEngineQuillDB();

}  // namespace kx
