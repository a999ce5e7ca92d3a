/*
 * Keeps one value as text and converts it to and from numbers, dates, times and booleans according
 * to the chosen data type. The typed setters turn their argument into text and end in SetAsString,
 * which checks it against the type before keeping it and calling OnChange; the getters parse the
 * text afresh on each call. The format object supplies the masks for date and time output and the
 * separators accepted on input. RaiseOnError decides whether a rejected text or type change
 * throws; the getters do not consult it.
 */
#include "KxConverter.h"

#include <cmath>

#include "KxNonVisualConst.h"
#include "KxSysUtils.h"
#include "Math.h"

namespace kx {

VCL_ENUM(TDataType, dtString, dtInteger, dtFloat, dtDateTime, dtDate, dtTime, dtBoolean)
VCL_ENUM(TTimeFormat, tfHHMMSS, tfHMMSS, tfHHMM, tfHMM)
VCL_ENUM(TDateOrder, doMDY, doDMY, doYMD)

VCL_CLASS_EX(TKxDateTimeFormat, TPersistent, &DefaultFactory<TKxDateTimeFormat>, {
  using F = TKxDateTimeFormat;
  Published<F>(Rec)
      .Prop("AMString", &F::GetAMString, &F::SetAMString)
      .Stored(&F::IsAMStored)
      .Prop("PMString", &F::GetPMString, &F::SetPMString)
      .Stored(&F::IsPMStored)
      .Prop("DateOrder", &F::GetDateOrder, &F::SetDateOrder).Default(doDMY)
      .Prop("TimeFormat", &F::GetTimeFormat, &F::SetTimeFormat).Default(tfHHMMSS)
      .Prop("TimeSeparator", &F::GetTimeSeparator, &F::SetTimeSeparator).NoDefault()
      .Stored(&F::IsTimeSeparatorStored)
      .Prop("DateSeparator", &F::GetDateSeparator, &F::SetDateSeparator).NoDefault()
      .Stored(&F::IsDateSeparatorStored)
      .Prop("LongDate", &F::GetLongDate, &F::SetLongDate).Default(0)
      .Prop("FourDigitYear", &F::GetFourDigitYear, &F::SetFourDigitYear).Default(1)
      .Prop("LeadingZero", &F::GetLeadingZero, &F::SetLeadingZero).Default(0);
})
VCL_CLASS_EX(TKxConverter, TKxComponent, &DefaultFactory<TKxConverter>, {
  using C = TKxConverter;
  Published<C>(Rec)
      .Prop("DataType", &C::GetDataType, &C::SetDataType).Default(dtString)
      .Prop("DateTimeFormat", &C::GetDateTimeFormat, &C::SetDateTimeFormat)
      .Prop("Digits", &C::GetDigits, &C::SetDigits).Default(2)
      .Prop("DisplayFalse", &C::GetDisplayFalse, &C::SetDisplayFalse)
      .Stored(&C::IsDisplayFalseStored)
      .Prop("DisplayTrue", &C::GetDisplayTrue, &C::SetDisplayTrue)
      .Stored(&C::IsDisplayTrueStored)
      .Prop("FloatFormat", &C::GetFloatFormat, &C::SetFloatFormat).Default(ffGeneral)
      .Prop("Precision", &C::GetPrecision, &C::SetPrecision).Default(15)
      .Prop("RaiseOnError", &C::GetRaiseOnError, &C::SetRaiseOnError).Default(0)
      .Prop("Text", &C::GetText, &C::SetText)
      .Prop("OnChange", &C::OnChange);
})

// ---------------------------------------------------------------------------
// TKxDateTimeFormat
// ---------------------------------------------------------------------------
TKxDateTimeFormat::TKxDateTimeFormat() { ResetDefault(); }

// The marker strings and separators are copied from the locale settings at this moment; later
// changes to those settings do not reach an existing object until it is reset.
void TKxDateTimeFormat::ResetDefault() {
  FAMString = TimeAMString();
  FPMString = TimePMString();
  FDateOrder = doDMY;
  FTimeFormat = tfHHMMSS;
  FTimeSeparator = TimeSeparator();
  FDateSeparator = DateSeparator();
  FLongDate = false;
  FFourDigitYear = true;
  FLeadingZero = false;
}

void TKxDateTimeFormat::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TKxDateTimeFormat*>(Source)) {
    FAMString = S->FAMString;
    FPMString = S->FPMString;
    FDateOrder = S->FDateOrder;
    FTimeFormat = S->FTimeFormat;
    FTimeSeparator = S->FTimeSeparator;
    FDateSeparator = S->FDateSeparator;
    FLongDate = S->FLongDate;
    FFourDigitYear = S->FFourDigitYear;
    FLeadingZero = S->FLeadingZero;
    return;
  }
  TPersistent::Assign(Source);
}

// An empty string brings back the locale's marker, so the field is not simply cleared; a longer
// one is cut to its first 7 characters.
void TKxDateTimeFormat::SetAMString(const String& Value) { FAMString = Value.empty() ? TimeAMString() : Value.substr(0, 7); }
void TKxDateTimeFormat::SetPMString(const String& Value) { FPMString = Value.empty() ? TimePMString() : Value.substr(0, 7); }

String TKxDateTimeFormat::GetDateMask() const {
  const String D = FLeadingZero ? "dd" : "d";
  const String M = FLongDate ? "mmmm" : (FLeadingZero ? "mm" : "m");
  const String Y = FFourDigitYear ? "yyyy" : "yy";
  // The separator is quoted so that FormatDateTime prints it literally instead of replacing a
  // slash with the locale's separator. With '/' and the other defaults the mask is d"/"m"/"yyyy; a
  // long date uses plain spaces, as in d mmmm yyyy.
  const String S = FLongDate ? String(" ") : "\"" + String(1, FDateSeparator) + "\"";
  switch (FDateOrder) {
    case doMDY: return M + S + D + S + Y;
    case doYMD: return Y + S + M + S + D;
    default: return D + S + M + S + Y;
  }
}

// Minutes are written as n because m stands for the month in these masks. The two formats with a
// marker switch to the twelve-hour clock: with AM and PM as strings and ':' as separator, tfHMM
// gives h":"n AM/PM.
String TKxDateTimeFormat::GetTimeMask() const {
  const String H = FLeadingZero ? "hh" : "h";
  const String N = FLeadingZero ? "nn" : "n";
  const String Sec = FLeadingZero ? "ss" : "s";
  const String S = "\"" + String(1, FTimeSeparator) + "\"";
  const String Marker = " " + FAMString + "/" + FPMString;
  switch (FTimeFormat) {
    case tfHMMSS: return H + S + N + S + Sec + Marker;
    case tfHHMM: return H + S + N;
    case tfHMM: return H + S + N + Marker;
    default: return H + S + N + S + Sec;
  }
}

String TKxDateTimeFormat::GetMask() const { return GetDateMask() + " " + GetTimeMask(); }

// ---------------------------------------------------------------------------
// TKxConverter
// ---------------------------------------------------------------------------
TKxConverter::TKxConverter(TComponent* AOwner) : TKxComponent(AOwner), FDateTimeFormat(new TKxDateTimeFormat) {
  FBoolValues[0] = RsFalse;
  FBoolValues[1] = RsTrue;
}

TKxConverter::~TKxConverter() = default;

// Compared with the text the constructor sets, so an untouched display word stays out of the form
// file.
bool TKxConverter::IsDisplayFalseStored() const { return FBoolValues[0] != RsFalse; }
bool TKxConverter::IsDisplayTrueStored() const { return FBoolValues[1] != RsTrue; }

void TKxConverter::Change() {
  if (auto Handler = OnChange) Handler(this);
}

void TKxConverter::Clear() {
  FText.clear();
  Change();
}

void TKxConverter::SetDataType(TDataType Value) {
  if (Value == FDataType) return;
  FDataType = Value;
  // If the present text does not suit the new type, the type change stands and the text is
  // emptied. OnChange is called through Clear in that case too, before any rethrow.
  try {
    CheckDataType();
    Change();
  } catch (...) {
    Clear();
    if (FRaiseOnError) throw;
  }
}

TDateTime TKxConverter::GetDateTime() const {
  // A text in the locale's own form (what SetAsDateTime writes) reads as it
  // stands, whatever separators the format names.
  TDateTime Direct;
  if (TryStrToDateTime(FText, Direct)) return Direct;
  const TKxDateTimeFormat& F = *FDateTimeFormat;
  // Each set leaves out the character the format assigns to the other role. With '-' as date
  // separator and ':' as time separator, 31-12-2024 becomes 31/12/2024 in a locale that uses '/';
  // without that setting, '-' would count as a time separator.
  auto InDateSet = [&](Char C) { return (C == '.' || C == '/' || C == F.GetDateSeparator()) && C != F.GetTimeSeparator(); };
  auto InTimeSet = [&](Char C) { return (C == '-' || C == ':' || C == F.GetTimeSeparator()) && C != F.GetDateSeparator(); };
  String S = FText;
  for (Char& C : S) {
    if (InDateSet(C)) C = DateSeparator();
    else if (InTimeSet(C)) C = TimeSeparator();
  }
  return StrToDateTime(S);
}

namespace {

// Whether V rounds (halves to even) to a value of Integer.
bool FitsInteger(long double V) {
  if (!std::isfinite(V)) return false;
  // The range is tested after rounding: 2147483647.4 fits, while 2147483647.5 rounds to the even
  // 2147483648 and does not.
  const long double R = std::nearbyint(V);
  return R >= -2147483648.0L && R <= 2147483647.0L;
}

}  // namespace

// Parses FText as the current type and drops the result; an exception is the only sign of failure.
// Strings and booleans accept any text. An integer is parsed as a floating-point number, so a text
// of two and a half passes and GetAsInteger later reads it as 2.
void TKxConverter::CheckDataType() {
  switch (FDataType) {
    case dtInteger:
      // A number beyond Integer cannot be read as one: refused like letters.
      if (!FitsInteger(StrToFloat(FText))) throw EConvertError(Format("'%s' is not a valid integer value", {FText}));
      break;
    case dtFloat: StrToFloat(FText); break;
    case dtDateTime:
    case dtDate:
    case dtTime: GetDateTime(); break;
    default: break;
  }
}

void TKxConverter::SetAsString(const String& Value) {
  // The check reads FText, so the new text has to be in place first and the old one kept for going
  // back. A refused text leaves the value as it was and does not call OnChange.
  const String Old = FText;
  FText = Value;
  try {
    CheckDataType();
  } catch (...) {
    FText = Old;
    if (FRaiseOnError) throw;
    return;
  }
  Change();
}

TDateTime TKxConverter::GetAsDateTime() {
  try {
    return GetDateTime();
  } catch (const Exception&) {
    // NullDate stands for unreadable text. GetAsDate and GetAsTime test for it and pass it on
    // undecoded.
    return NullDate;
  }
}

TDateTime TKxConverter::GetAsDate() {
  TDateTime D = GetAsDateTime();
  if (D == NullDate) return NullDate;
  Word Y, M, Dd;
  DecodeDate(D, Y, M, Dd);
  // Encoding only the date parts drops the time of day; GetAsTime does the reverse and drops the
  // date.
  return EncodeDate(Y, M, Dd);
}

TDateTime TKxConverter::GetAsTime() {
  TDateTime D = GetAsDateTime();
  if (D == NullDate) return NullDate;
  Word H, N, S, Ms;
  DecodeTime(D, H, N, S, Ms);
  return EncodeTime(H, N, S, Ms);
}

// For the three date types the number is the TDateTime itself, reduced to its date or time part
// where the type asks for it. Other types parse the text as a number, and one that cannot be
// parsed gives 0.
Double TKxConverter::GetAsFloat() {
  try {
    switch (FDataType) {
      case dtDateTime: return GetAsDateTime();
      case dtDate: return GetAsDate();
      case dtTime: return GetAsTime();
      default: return Double(StrToFloat(FText));
    }
  } catch (const Exception&) {
    return 0;
  }
}

Integer TKxConverter::GetAsInteger() {
  // Halves go to the even neighbour; a value beyond Integer is a range
  // error, never a wrapped one.
  const Double V = GetAsFloat();
  // This throw lies outside the handler in GetAsFloat, so it reaches the caller whatever
  // RaiseOnError says. In range, 2.5 gives 2 and 3.5 gives 4.
  if (!FitsInteger(V)) throw ERangeError(Format("%s is out of the integer range", {FloatToStr(V)}));
  return Integer(std::nearbyint(V));
}

bool TKxConverter::GetAsBoolean() {
  if (FText.empty()) return false;
  // Words that mean true, not any text that starts like one ("yellow").
  for (const char* W : {"t", "true", "y", "yes"})
    if (SameText(FText, W)) return true;
  // The custom word for true must match exactly, including case, unlike the fixed words above.
  // Everything else is false; the word for false is not compared.
  return FText == FBoolValues[1];
}

String TKxConverter::FloatToString(Double Value) const { return FloatToStrF(Value, FFloatFormat, FPrecision, FDigits); }

String TKxConverter::DateTimeToString(TDateTime Value) const {
  switch (FDataType) {
    case dtDate: return FormatDateTime(FDateTimeFormat->GetDateMask(), Value);
    case dtTime: return FormatDateTime(FDateTimeFormat->GetTimeMask(), Value);
    default: return FormatDateTime(FDateTimeFormat->GetMask(), Value);
  }
}

// Returns the value rewritten in the form of its type, which may differ from the stored text;
// FText itself is not changed.
String TKxConverter::GetAsString() {
  switch (FDataType) {
    case dtInteger: return IntToStr(GetAsInteger());
    case dtFloat: return FloatToString(GetAsFloat());
    case dtDateTime: return DateTimeToString(GetAsDateTime());
    case dtDate: return DateTimeToString(GetAsDate());
    case dtTime: return DateTimeToString(GetAsTime());
    case dtBoolean: return BoolToStr(GetAsBoolean());
    default: return FText;
  }
}

void TKxConverter::SetAsBoolean(bool Value) { SetAsString(BoolToStr(Value)); }
// These three write in the locale's formats, not with the masks of the format object, which shape
// only what GetAsString returns.
void TKxConverter::SetAsDateTime(TDateTime Value) { SetAsString(FormatDateTime(ShortDateFormat() + " " + LongTimeFormat(), Value)); }
void TKxConverter::SetAsDate(TDateTime Value) { SetAsString(FormatDateTime(ShortDateFormat(), Value)); }
void TKxConverter::SetAsTime(TDateTime Value) { SetAsString(FormatDateTime(LongTimeFormat(), Value)); }

void TKxConverter::SetAsFloat(Double Value) {
  // For the date types the number is a count of days whose fraction is the time of day, so .5
  // means noon.
  if (FDataType == dtDateTime || FDataType == dtDate || FDataType == dtTime)
    SetAsDateTime(Value);
  else
    SetAsString(FloatToStr(Value));
}

void TKxConverter::SetAsInteger(Integer Value) {
  // Only the integer type takes the digits directly; the detour through SetAsFloat lets date types
  // read the number as days.
  if (FDataType == dtInteger)
    SetAsString(IntToStr(Value));
  else
    SetAsFloat(Value);
}

// Judges one character without its position, so a sign passes even in the middle of a number; the
// whole text is checked only by CheckDataType.
bool TKxConverter::IsValidChar(Char Ch) {
  const bool Digit = (Ch >= '0' && Ch <= '9') || Ch == '+' || Ch == '-';
  switch (FDataType) {
    case dtInteger: return Digit;
    case dtFloat: return Digit || Ch == 'E' || Ch == 'e' || Ch == DecimalSeparator();
    default: return true;
  }
}

}  // namespace kx
