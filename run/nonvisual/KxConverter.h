// One value kept as text and read or written as a typed value (integer,
// float, date and time, date, time, Boolean) by a declared data type, with a
// date and time format and float settings of its own. A text that does not
// fit the type is refused, silently or (RaiseOnError) with the conversion
// error; every accepted change is reported.
#pragma once

#include <memory>

#include "KxComponentBase.h"
#include "SysUtils.typinfo.h"

namespace kx {
using namespace vcl;

enum TDataType { dtString, dtInteger, dtFloat, dtDateTime, dtDate, dtTime, dtBoolean };
VCL_DECLARE_ENUM(TDataType)
enum TTimeFormat { tfHHMMSS, tfHMMSS, tfHHMM, tfHMM };
VCL_DECLARE_ENUM(TTimeFormat)
enum TDateOrder { doMDY, doDMY, doYMD };
VCL_DECLARE_ENUM(TDateOrder)

class TKxDateTimeFormat : public TPersistent {
  VCL_DECLARE_CLASS(TKxDateTimeFormat, TPersistent)
 public:
  TKxDateTimeFormat();
  void Assign(TPersistent* Source) override;
  virtual String GetDateMask() const;
  virtual String GetTimeMask() const;
  virtual String GetMask() const;
  virtual void ResetDefault();

  const String& GetAMString() const { return FAMString; }
  void SetAMString(const String& Value);
  const String& GetPMString() const { return FPMString; }
  void SetPMString(const String& Value);
  TDateOrder GetDateOrder() const { return FDateOrder; }
  void SetDateOrder(TDateOrder Value) { FDateOrder = Value; }
  TTimeFormat GetTimeFormat() const { return FTimeFormat; }
  void SetTimeFormat(TTimeFormat Value) { FTimeFormat = Value; }
  Char GetTimeSeparator() const { return FTimeSeparator; }
  void SetTimeSeparator(Char Value) { FTimeSeparator = Value; }
  Char GetDateSeparator() const { return FDateSeparator; }
  void SetDateSeparator(Char Value) { FDateSeparator = Value; }
  bool GetLongDate() const { return FLongDate; }
  void SetLongDate(bool Value) { FLongDate = Value; }
  bool GetFourDigitYear() const { return FFourDigitYear; }
  void SetFourDigitYear(bool Value) { FFourDigitYear = Value; }
  bool GetLeadingZero() const { return FLeadingZero; }
  void SetLeadingZero(bool Value) { FLeadingZero = Value; }
  // The locale values are stored only where they differ from the locale's.
  bool IsAMStored() const { return FAMString != TimeAMString(); }
  bool IsPMStored() const { return FPMString != TimePMString(); }
  bool IsTimeSeparatorStored() const { return FTimeSeparator != TimeSeparator(); }
  bool IsDateSeparatorStored() const { return FDateSeparator != DateSeparator(); }

 private:
  String FAMString;
  String FPMString;
  TDateOrder FDateOrder = doDMY;
  TTimeFormat FTimeFormat = tfHHMMSS;
  Char FTimeSeparator = ':';
  Char FDateSeparator = '/';
  bool FLongDate = false;
  bool FFourDigitYear = true;
  bool FLeadingZero = false;
};

class TKxConverter : public TKxComponent {
  VCL_DECLARE_CLASS(TKxConverter, TKxComponent)
 public:
  explicit TKxConverter(TComponent* AOwner);
  ~TKxConverter() override;

  virtual bool GetAsBoolean();
  virtual TDateTime GetAsDateTime();
  virtual TDateTime GetAsDate();
  virtual TDateTime GetAsTime();
  virtual Double GetAsFloat();
  virtual Integer GetAsInteger();
  virtual String GetAsString();
  virtual void SetAsBoolean(bool Value);
  virtual void SetAsDateTime(TDateTime Value);
  // The date part only.
  virtual void SetAsDate(TDateTime Value);
  // The time of day only.
  virtual void SetAsTime(TDateTime Value);
  virtual void SetAsFloat(Double Value);
  virtual void SetAsInteger(Integer Value);
  virtual void SetAsString(const String& Value);
  virtual bool IsValidChar(Char Ch);

  void Clear();
  String BoolToStr(bool Value) const { return Value ? FBoolValues[1] : FBoolValues[0]; }
  String FloatToString(Double Value) const;
  String DateTimeToString(TDateTime Value) const;
  // Raises EConvertError when the text does not fit the data type.
  void CheckDataType();
  // The text read as a date and time; raises EConvertError.
  TDateTime GetDateTime() const;

  TDataType GetDataType() const { return FDataType; }
  void SetDataType(TDataType Value);
  TKxDateTimeFormat* GetDateTimeFormat() const { return FDateTimeFormat.get(); }
  void SetDateTimeFormat(TKxDateTimeFormat* Value) { FDateTimeFormat->Assign(Value); }
  Integer GetDigits() const { return FDigits; }
  void SetDigits(Integer Value) { FDigits = Value; }
  const String& GetDisplayFalse() const { return FBoolValues[0]; }
  void SetDisplayFalse(const String& Value) { FBoolValues[0] = Value; }
  const String& GetDisplayTrue() const { return FBoolValues[1]; }
  void SetDisplayTrue(const String& Value) { FBoolValues[1] = Value; }
  bool IsDisplayFalseStored() const;
  bool IsDisplayTrueStored() const;
  TFloatFormat GetFloatFormat() const { return FFloatFormat; }
  void SetFloatFormat(TFloatFormat Value) { FFloatFormat = Value; }
  Integer GetPrecision() const { return FPrecision; }
  void SetPrecision(Integer Value) { FPrecision = Value; }
  bool GetRaiseOnError() const { return FRaiseOnError; }
  void SetRaiseOnError(bool Value) { FRaiseOnError = Value; }
  const String& GetText() const { return FText; }
  void SetText(const String& Value) { SetAsString(Value); }

  TNotifyEvent OnChange;

 protected:
  virtual void Change();

 private:
  TDataType FDataType = dtString;
  std::unique_ptr<TKxDateTimeFormat> FDateTimeFormat;
  Integer FDigits = 2;
  String FBoolValues[2];
  TFloatFormat FFloatFormat = ffGeneral;
  Integer FPrecision = 15;
  bool FRaiseOnError = false;
  String FText;
};

}  // namespace kx
