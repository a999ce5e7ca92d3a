/*
 * Converts values between the forms used by data files, record buffers and program variables.
 * Number texts are read and written with a '.' whatever the locale, while dates and times go to
 * and from the native buffer layout. A second group handles UTF-8 text by telling lead bytes from
 * continuation bytes. The last group keeps Variants behind raw pointers in calculated-field slots,
 * where CalcVariantStore makes a heap copy and CalcVariantClear has to free it.
 */
#include "KxData.internal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace kx::detail {

const TFormatSettings& FileFormatSettings() {
  static const TFormatSettings Settings = [] {
    TFormatSettings S = TFormatSettings::Invariant();
    S.DecimalSeparator = '.';
    S.ThousandSeparator = ',';
    S.DateSeparator = '-';
    S.TimeSeparator = ':';
    return S;
  }();
  return Settings;
}

// Value may change even when the result is false: for "1x" from_chars stores 1 and stops before
// the x. Callers should use Value on success only.
bool TryStrToFloatUS(std::string_view S, Double& Value) {
  while (!S.empty() && (S.front() == ' ' || S.front() == '\t')) S.remove_prefix(1);
  while (!S.empty() && (S.back() == ' ' || S.back() == '\t')) S.remove_suffix(1);
  if (S.empty()) return false;
  const char* B = S.data();
  const char* E = B + S.size();
  // from_chars refuses a leading plus, so it is skipped. In "+-5" it stays, or the text would pass
  // as -5.
  if (*B == '+' && S.size() > 1 && B[1] != '-') ++B;
  auto [Ptr, Ec] = std::from_chars(B, E, Value);
  if (Ec == std::errc() && Ptr == E) return true;
  // Forms from_chars does not read ("1.", ".5" are fine; "INF" and friends are not).
  Extended X;
  if (!TryStrToFloat(String(S), X, FileFormatSettings())) return false;
  Value = Double(X);
  return true;
}

Double StrToFloatUS(const String& S) {
  Double V;
  if (!TryStrToFloatUS(S, V)) throw EConvertError("'" + S + "' is not a valid floating point value");
  return V;
}

Double StrToFloatUSDef(const String& S, Double Default) {
  Double V;
  return TryStrToFloatUS(S, V) ? V : Default;
}

size_t CsvTypeMark(std::string_view Item) {
  const size_t Colon = Item.find(':');
  return Colon != std::string_view::npos ? Colon : Item.find(';');
}

// For 1234.5 to_chars gives 1.2345e+03: the digits are 12345 and Exponent is 4, so the point goes
// after the fourth digit.
String FloatToStrUS(Double Value) {
  if (!std::isfinite(Value)) return FloatToStr(Value, FileFormatSettings());
  // Negative zero also compares equal to 0 and so loses its sign.
  if (Value == 0) return "0";
  // The shortest digits that read back as the same number, laid out as the
  // general format lays out 15 digits: plain unless the point lies more than
  // 15 places right or 4 places left of the first digit.
  char Buf[64];
  const auto Res = std::to_chars(Buf, Buf + sizeof Buf, Value, std::chars_format::scientific);
  const char* P = Buf;
  const char* const End = Res.ptr;
  String Out;
  if (*P == '-') {
    Out += '-';
    ++P;
  }
  char Digits[32];
  Integer Count = 0;
  for (; P < End && *P != 'e'; ++P)
    if (*P != '.') Digits[Count++] = *P;
  while (Count > 1 && Digits[Count - 1] == '0') --Count;
  Integer Exp10 = 0;
  // from_chars reads a minus but no plus, so the plus of "e+03" is stepped over.
  std::from_chars(P + 1 + (P[1] == '+' ? 1 : 0), End, Exp10);
  const Integer Exponent = Exp10 + 1;  // digits before the point
  // 1e14 has Exponent 15 and stays plain; 1e15 has 16 and becomes 1E15.
  if (Exponent > 15 || Exponent < -3) {
    Out += Digits[0];
    if (Count > 1) {
      Out += '.';
      Out.append(Digits + 1, size_t(Count - 1));
    }
    Out += 'E';
    Out += std::to_string(Exponent - 1);
    return Out;
  }
  // 0.00012 has Exponent -3: three zeros follow the point, then the digits 12.
  if (Exponent <= 0) {
    Out += "0.";
    Out.append(size_t(-Exponent), '0');
    Out.append(Digits, size_t(Count));
    return Out;
  }
  if (Count <= Exponent) {
    Out.append(Digits, size_t(Count));
    Out.append(size_t(Exponent - Count), '0');
    return Out;
  }
  Out.append(Digits, size_t(Exponent));
  Out += '.';
  Out.append(Digits + Exponent, size_t(Count - Exponent));
  return Out;
}

void DateTimeToNativeValue(TFieldType DataType, TDateTime Value, void* Buffer) {
  if (DataType == ftDate && Value >= 0 && Value < 2958466 && Value == std::floor(Value)) {
    // A whole day (what date cells read as) needs no rounding of a time part.
    const Integer Day = Integer(Value) + DateDelta;
    std::memcpy(Buffer, &Day, sizeof Day);
    return;
  }
  const TTimeStamp TS = DateTimeToTimeStamp(Value);
  switch (DataType) {
    case ftDate: std::memcpy(Buffer, &TS.Date, sizeof(Integer)); break;
    case ftTime: std::memcpy(Buffer, &TS.Time, sizeof(Integer)); break;
    default: {
      // Day and time become one count of milliseconds, kept in a Double because it exceeds the
      // range of an Integer.
      const Double MSecs = Double(TS.Date) * MSecsPerDay + TS.Time;
      std::memcpy(Buffer, &MSecs, sizeof(Double));
      break;
    }
  }
}

TDateTime NativeValueToDateTime(TFieldType DataType, const void* Buffer) {
  TTimeStamp TS;
  switch (DataType) {
    case ftDate:
      std::memcpy(&TS.Date, Buffer, sizeof(Integer));
      TS.Time = 0;
      break;
    case ftTime:
      // DateDelta is day zero of TDateTime, so the result holds a time fraction without a day.
      TS.Date = DateDelta;
      std::memcpy(&TS.Time, Buffer, sizeof(Integer));
      break;
    default: {
      Double MSecs;
      std::memcpy(&MSecs, Buffer, sizeof(Double));
      TS.Date = Integer(std::floor(MSecs / MSecsPerDay));
      TS.Time = Integer(MSecs - Double(TS.Date) * MSecsPerDay);
      break;
    }
  }
  // A zeroed date or date-time buffer reads as 0 instead of being converted. Times do not get
  // here, as their Date is DateDelta.
  if (TS.Date == 0 && TS.Time == 0) return 0;
  return TimeStampToDateTime(TS);
}

namespace {
bool IsContinuationByte(char C) { return (static_cast<unsigned char>(C) & 0xC0) == 0x80; }
}  // namespace

Integer CharCount(const String& S) {
  return static_cast<Integer>(std::count_if(S.begin(), S.end(), [](char C) { return !IsContinuationByte(C); }));
}

bool EndsInsideChar(const String& S) {
  size_t N = S.size(), Tail = 0;
  while (N > 0 && IsContinuationByte(S[N - 1])) --N, ++Tail;
  if (N == 0) return false;  // no lead byte: nothing more can complete it
  const unsigned char Lead = static_cast<unsigned char>(S[N - 1]);
  // The lead byte tells the length of the sequence: E2 82 has a lead for 3 bytes and a Tail of 1,
  // so one byte is still to come.
  const size_t Len = Lead < 0xC0 ? 1 : Lead < 0xE0 ? 2 : Lead < 0xF0 ? 3 : 4;
  return Tail + 1 < Len;
}

String WithoutLastChar(const String& S) {
  size_t N = S.size();
  while (N > 0 && IsContinuationByte(S[N - 1])) --N;
  return S.substr(0, N > 0 ? N - 1 : 0);
}

// S[Len] is the first byte to be dropped; if it continues a character, the cut moves back to that
// character's lead byte. For "aé" (61 C3 A9) and Len 2 the result is 1.
size_t Utf8CutLength(const String& S, size_t Len) {
  if (Len >= S.size()) return S.size();
  while (Len > 0 && (static_cast<unsigned char>(S[Len]) & 0xC0) == 0x80) --Len;
  return Len;
}

// The flag must be zeroed before a slot's first use, or a stray pointer is deleted. The slot owns
// its Variant, so copying the raw bytes elsewhere does not give a second owner.
void CalcVariantClear(Byte* Slot) {
  if (!Slot[0]) return;
  Variant* P;
  // The pointer starts at byte 1 and may be misaligned, hence memcpy instead of a cast.
  std::memcpy(&P, Slot + 1, sizeof P);
  delete P;
  Slot[0] = 0;
  std::memset(Slot + 1, 0, sizeof P);
}

void CalcVariantStore(Byte* Slot, const Variant* Value) {
  CalcVariantClear(Slot);
  if (!Value) return;
  Variant* P = new Variant(*Value);
  std::memcpy(Slot + 1, &P, sizeof P);
  // Set last, so that a failing allocation leaves the slot empty.
  Slot[0] = 1;
}

bool CalcVariantLoad(const Byte* Slot, Variant* Value) {
  if (!Slot[0]) return false;
  // A null Value just asks whether the slot is filled.
  if (Value) {
    Variant* P;
    std::memcpy(&P, Slot + 1, sizeof P);
    *Value = *P;
  }
  return true;
}

void ClearCalcVariants(TDataSet* DataSet, Byte* CalcArea) {
  for (TField* F : *DataSet->Fields())
    if ((F->FieldKind() == fkCalculated || F->FieldKind() == fkLookup) && F->DataType() == ftVariant)
      CalcVariantClear(CalcArea + F->Offset());
}

}  // namespace kx::detail
