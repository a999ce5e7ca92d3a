/*
 * Does calendar arithmetic on TDateTime values, shares out a length into nearly equal parts, and
 * places and draws rotated text. Steps by months or years take the date apart, check the new year
 * and cut the day to the length of the month before encoding it again. Weekday steps meet in
 * IncBorlDOW, which the zero-based enum reaches by conversion. GetDivLength, GetDivStart and
 * GetDivNum share one rule for the remainder and have to change together. DrawAngleText takes its
 * position from CalcTextPos.
 */
#include "KxTFUtils.h"

#include <algorithm>
#include <cmath>

#include "SysConst.h"
#include "gfx/Graphics.h"

namespace kx {

namespace {
// Worked out without the first of the next month, which December 9999 does
// not have.
Word DaysIn(Integer Y, Integer M) {
  static constexpr Word Len[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (M < 1 || M > 12) throw EConvertError(SDateEncodeError);
  return Word(M == 2 && IsLeapYear(Word(Y)) ? 29 : Len[M - 1]);
}
// A year that the host's dates can hold, else the host's conversion error.
Word CheckedYear(Int64 Y) {
  if (Y < 1 || Y > 9999) throw EConvertError(SDateEncodeError);
  return Word(Y);
}
void Split(TDateTime D, Word& Y, Word& M, Word& Dd) { DecodeDate(D, Y, M, Dd); }
void SplitTime(TDateTime T, Word& H, Word& N, Word& S, Word& Ms) { DecodeTime(T, H, N, S, Ms); }
}  // namespace

Word ExtractYear(TDateTime D) { Word Y, M, Dd; Split(D, Y, M, Dd); return Y; }
Word ExtractMonth(TDateTime D) { Word Y, M, Dd; Split(D, Y, M, Dd); return M; }
Word ExtractDay(TDateTime D) { Word Y, M, Dd; Split(D, Y, M, Dd); return Dd; }
Word ExtractHours(TDateTime T) { Word H, N, S, Ms; SplitTime(T, H, N, S, Ms); return H; }
Word ExtractMins(TDateTime T) { Word H, N, S, Ms; SplitTime(T, H, N, S, Ms); return N; }
Word ExtractSecs(TDateTime T) { Word H, N, S, Ms; SplitTime(T, H, N, S, Ms); return S; }
Word ExtractMSecs(TDateTime T) { Word H, N, S, Ms; SplitTime(T, H, N, S, Ms); return Ms; }

TDateTime FirstOfMonth(TDateTime D) {
  Word Y, M, Dd;
  Split(D, Y, M, Dd);
  return EncodeDate(Y, M, 1);
}

TDateTime EndOfMonth(TDateTime D) {
  Word Y, M, Dd;
  Split(D, Y, M, Dd);
  return EncodeDate(Y, M, DaysIn(Y, M));
}

bool IsFirstOfMonth(TDateTime D) { return ExtractDay(D) == 1; }
bool IsEndOfMonth(TDateTime D) { return EqualDates(D, EndOfMonth(D)); }
bool EqualDates(TDateTime D1, TDateTime D2) { return std::trunc(D1) == std::trunc(D2); }
void IncDays(TDateTime& D, Integer N) { D += N; }
void IncWeeks(TDateTime& D, Integer N) { D += 7.0 * N; }

void IncMonths(TDateTime& D, Integer N) {
  Word Y, M, Dd;
  Split(D, Y, M, Dd);
  // Counted in 64 bits: no step of months overflows before the year is checked.
  Int64 T = Int64(Y) * 12 + M - 1 + N;
  // T counts months from year 0, and the division rounds down for a negative T too, so NM stays in
  // 1..12 and CheckedYear refuses the year. 31 January 2024 plus 1: T = 24289, year 2024, month 2,
  // day cut to 29.
  Int64 NY = T >= 0 ? T / 12 : -((-T + 11) / 12);
  Integer NM = Integer(T - NY * 12) + 1;
  Word Year = CheckedYear(NY);
  Word Days = DaysIn(Year, NM);
  D = EncodeDate(Year, Word(NM), Dd > Days ? Days : Dd);
}

void IncYears(TDateTime& D, Integer N) {
  Word Y, M, Dd;
  Split(D, Y, M, Dd);
  Word NY = CheckedYear(Int64(Y) + N);
  if (M == 2 && Dd > DaysIn(NY, 2)) Dd = DaysIn(NY, 2);
  D = EncodeDate(NY, M, Dd);
}

Word GetDayOfNthDOW(Word Year, Word Month, Word DOW, Word N) {
  TDateTime First = EncodeDate(Year, Month, 1);
  Integer FirstDOW = DayOfWeek(First);
  // Second Tuesday (DOW 3) of May 2024: the 1st is a Wednesday (4), so D is 30 April, then 7 May,
  // then 14 May. A fifth Tuesday would land on 4 June and throw, as N = 0 does.
  TDateTime D = First + (Integer(DOW) - FirstDOW);
  if (Integer(DOW) < FirstDOW) D += 7;
  D += (Integer(N) - 1) * 7.0;
  // Compared as day numbers: past December 9999 there is no month to read.
  if (D < First || D > EndOfMonth(First)) throw EKxTFDateError(RsEResultDoesNotFallInMonth);
  return ExtractDay(D);
}

Integer GetWeeksInMonth(Word Year, Word Month, Word StartOfWeek) {
  // The first week ends on the day before StartOfWeek. May 2024 with weeks from Sunday: D goes
  // from the 1st to Saturday the 4th, then 11, 18, 25 and 1 June, which makes 5 weeks.
  Integer WeekEnd = StartOfWeek;
  IncBorlDOW(WeekEnd, -1);
  TDateTime D = EncodeDate(Year, Month, 1);
  TDateTime Last = EndOfMonth(D);
  while (DayOfWeek(D) != WeekEnd) D += 1;
  Integer Count = 1;
  while (D < Last) {
    D += 7;
    ++Count;
  }
  return Count;
}

void EnsureMonth(Word Month) {
  if (Month == 0 || Month > 12) throw EKxTFDateError(Format(RsEInvalidMonthValue, {Month}));
}

void EnsureDOW(Word DOW) {
  if (DOW == 0 || DOW > 7) throw EKxTFDateError(Format(RsEInvalidDayOfWeekValue, {DOW}));
}

VCL_ENUM(TTFDayOfWeek, dowSunday, dowMonday, dowTuesday, dowWednesday, dowThursday, dowFriday,
         dowSaturday)

Integer DOWToBorl(TTFDayOfWeek DOW) { return Integer(DOW) + 1; }
TTFDayOfWeek BorlToDOW(Integer BorlDOW) { return TTFDayOfWeek(BorlDOW - 1); }
TTFDayOfWeek DateToDOW(TDateTime Date) { return BorlToDOW(DayOfWeek(Date)); }

Integer IncBorlDOW(Integer& BorlDOW, Integer N) {
  // Wrapped with a non-negative remainder, so every step lands in 1..7.
  Integer Z = ((BorlDOW - 1 + N) % 7 + 7) % 7;
  // Sunday less one day: (1 - 1 - 1) % 7 is -1, Z becomes 6 and the result 7, Saturday.
  BorlDOW = Z + 1;
  return BorlDOW;
}

void IncDOW(TTFDayOfWeek& DOW, Integer N) {
  Integer B = DOWToBorl(DOW);
  DOW = BorlToDOW(IncBorlDOW(B, N));
}

Integer GetDivLength(Integer L, Integer C, Integer P) {
  // Also keeps a zero or negative C from the division, as no P passes. 10 in 3 parts gives lengths
  // 4, 3, 3.
  if (P < 0 || P >= C) return -1;
  return L / C + (P < L % C ? 1 : 0);
}

Integer GetDivStart(Integer L, Integer C, Integer P) {
  if (P < 0 || P >= C) return -1;
  Integer Q = L / C, R = L % C;
  // At P = R both branches agree; 10 in 3 parts starts at 0, 4, 7.
  return P <= R ? P * (Q + 1) : R * (Q + 1) + (P - R) * Q;
}

Integer GetDivNum(Integer L, Integer C, Integer X) {
  if (C <= 0 || X < 0 || X >= L) return -1;
  Integer Q = L / C, R = L % C, B = R * (Q + 1);
  // The reverse of GetDivStart: for 10 in 3, X = 3 is in part 0, 4 in part 1 and 9 in part 2. If L
  // < C, Q is 0 but B equals L, so the division by Q is not reached.
  return X < B ? X / (Q + 1) : R + (X - B) / Q;
}

bool IsClassByName(TObject* Obj, const String& ClassName) {
  if (!Obj) return false;
  for (TClass C = Obj->ClassType(); C; C = C->Parent)
    if (C->Name == ClassName) return true;
  return false;
}

namespace {
Integer NormalAngle(Integer Angle) { return ((Angle % 3600) + 3600) % 3600; }
}  // namespace

void CalcTextPos(const TRect& Host, Integer& TextLeft, Integer& TextTop, TRect& Bounds,
                 TFont* Font, Integer Angle, TAlignment HAlign, TKxTFVAlignment VAlign,
                 const String& Text) {
  TBitmap Measure;
  Measure.Canvas()->Font()->Assign(Font);
  TSize Ext = Measure.Canvas()->TextExtent(Text);
  double W = Ext.cx, H = Ext.cy;
  // Whole degrees only: tenths are dropped, and -900 becomes 270.
  Integer A = NormalAngle(Angle) / 10;
  double R = A * M_PI / 180.0, Sn = std::sin(R), Cs = std::cos(R);
  auto Tr = [](double V) { return Integer(std::trunc(V)); };
  auto Rad = [](double Deg) { return Deg * M_PI / 180.0; };
  // Text turns about its start point, the top left corner when upright. Dx and Dy move that point
  // so that the turned box touches the host's left and top: at 90 degrees the text runs upwards,
  // so it starts lower by its width.
  Integer Dx = 0, Dy = 0;
  if (A <= 90) {
    Dy = Tr(Sn * W);
  } else if (A <= 180) {
    Dx = Tr(-Cs * W);
    Dy = Tr(Sn * W + std::cos(Rad(180 - A)) * H);
  } else if (A <= 270) {
    Dx = Tr(std::sin(Rad(A - 180)) * H - Cs * W);
    Dy = Tr(std::sin(Rad(270 - A)) * H);
  } else {
    Dx = Tr(std::sin(Rad(360 - A)) * H);
  }
  TextLeft = Host.Left + Dx;
  TextTop = Host.Top + Dy;
  Integer RW = std::abs(Tr(Cs * W)) + std::abs(Tr(Sn * H));
  Integer RH = std::abs(Tr(Sn * W)) + std::abs(Tr(Cs * H));
  Integer HW = Host.Right - Host.Left, HH = Host.Bottom - Host.Top;
  if (HAlign == taRightJustify) TextLeft += HW - RW;
  if (HAlign == taCenter) TextLeft += (HW - RW) / 2;
  if (VAlign == vaCenter) TextTop += (HH - RH) / 2;
  if (VAlign == vaBottom) TextTop += HH - RH;
  // Corners of the turned text from its start: down the height, along the width, back up. Screen Y
  // grows downwards, so the sine is subtracted.
  TPoint P1{TextLeft, TextTop};
  TPoint P2{P1.X + Tr(Sn * H), P1.Y + Tr(Cs * H)};
  TPoint P3{P2.X + Tr(Cs * W), P2.Y - Tr(Sn * W)};
  TPoint P4{P3.X - Tr(Sn * H), P1.Y - Tr(Sn * W)};
  Bounds.Left = std::min({P1.X, P2.X, P3.X, P4.X});
  Bounds.Top = std::min({P1.Y, P2.Y, P3.Y, P4.Y});
  Bounds.Right = std::max({P1.X, P2.X, P3.X, P4.X});
  Bounds.Bottom = std::max({P1.Y, P2.Y, P3.Y, P4.Y});
}

void DrawAngleText(TCanvas* Canvas, const TRect& Host, TRect& TextBounds, Integer Angle,
                   TAlignment HAlign, TKxTFVAlignment VAlign, const String& Text) {
  Integer L, T;
  CalcTextPos(Host, L, T, TextBounds, Canvas->Font(), Angle, HAlign, VAlign, Text);
  TFont* F = Canvas->Font();
  const Integer Upright = F->GetOrientation();
  // Clipped to the host within whatever clip the caller had; the caller's
  // clip and font come back afterwards, also on an exception.
  const Integer Level = Canvas->SaveState();
  struct TRestore {
    TCanvas* C;
    TFont* F;
    Integer Level, Orientation;
    ~TRestore() {
      C->RestoreState(Level);
      F->SetOrientation(Orientation);
    }
  } Restore{Canvas, F, Level, Upright};
  // Set after Restore exists, so an exception from here on still brings the orientation back.
  F->SetOrientation(Angle);
  Canvas->IntersectClipRect(Host);
  Canvas->TextOut(L, T, Text);
}

}  // namespace kx
