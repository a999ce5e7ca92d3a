#include "KxTFUtils.h"

#include <cmath>

namespace kx {

namespace {
Word DaysIn(Integer Y, Integer M) {
  TDateTime First = EncodeDate(Word(Y), Word(M), 1);
  TDateTime Next = M == 12 ? EncodeDate(Word(Y + 1), 1, 1) : EncodeDate(Word(Y), Word(M + 1), 1);
  return Word(Next - First);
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
  if (M == 12) return EncodeDate(Word(Y + 1), 1, 1) - 1;
  return EncodeDate(Y, Word(M + 1), 1) - 1;
}

bool IsFirstOfMonth(TDateTime D) { return ExtractDay(D) == 1; }
bool IsEndOfMonth(TDateTime D) { return EqualDates(D, EndOfMonth(D)); }
bool EqualDates(TDateTime D1, TDateTime D2) { return std::trunc(D1) == std::trunc(D2); }
void IncDays(TDateTime& D, Integer N) { D += N; }
void IncWeeks(TDateTime& D, Integer N) { D += 7.0 * N; }

void IncMonths(TDateTime& D, Integer N) {
  Word Y, M, Dd;
  Split(D, Y, M, Dd);
  Integer T = Integer(Y) * 12 + M - 1 + N;
  Integer NY = T / 12, NM = T % 12 + 1;
  Word Days = DaysIn(NY, NM);
  D = EncodeDate(Word(NY), Word(NM), Dd > Days ? Days : Dd);
}

void IncYears(TDateTime& D, Integer N) {
  Word Y, M, Dd;
  Split(D, Y, M, Dd);
  Word NY = Word(Y + N);
  if (M == 2 && Dd > DaysIn(NY, 2)) Dd = DaysIn(NY, 2);
  D = EncodeDate(NY, M, Dd);
}

Word GetDayOfNthDOW(Word Year, Word Month, Word DOW, Word N) {
  TDateTime First = EncodeDate(Year, Month, 1);
  Integer FirstDOW = DayOfWeek(First);
  TDateTime D = First + (Integer(DOW) - FirstDOW);
  if (Integer(DOW) < FirstDOW) D += 7;
  D += (Integer(N) - 1) * 7.0;
  if (ExtractMonth(D) != Month || ExtractYear(D) != Year)
    throw EKxTFDateError(RsEResultDoesNotFallInMonth);
  return ExtractDay(D);
}

Integer GetWeeksInMonth(Word Year, Word Month, Word StartOfWeek) {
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

Integer DOWToBorl(TTFDayOfWeek DOW) { return Integer(DOW) + 1; }
TTFDayOfWeek BorlToDOW(Integer BorlDOW) { return TTFDayOfWeek(BorlDOW - 1); }
TTFDayOfWeek DateToDOW(TDateTime Date) { return BorlToDOW(DayOfWeek(Date)); }

Integer IncBorlDOW(Integer& BorlDOW, Integer N) {
  // Wrapped with a non-negative remainder, so every step lands in 1..7.
  Integer Z = ((BorlDOW - 1 + N) % 7 + 7) % 7;
  BorlDOW = Z + 1;
  return BorlDOW;
}

void IncDOW(TTFDayOfWeek& DOW, Integer N) {
  Integer B = DOWToBorl(DOW);
  DOW = BorlToDOW(IncBorlDOW(B, N));
}

Integer GetDivLength(Integer L, Integer C, Integer P) {
  if (P < 0 || P >= C) return -1;
  return L / C + (P < L % C ? 1 : 0);
}

Integer GetDivStart(Integer L, Integer C, Integer P) {
  if (P < 0 || P >= C) return -1;
  Integer Q = L / C, R = L % C;
  return P <= R ? P * (Q + 1) : R * (Q + 1) + (P - R) * Q;
}

Integer GetDivNum(Integer L, Integer C, Integer X) {
  if (X < 0 || X >= L) return -1;
  Integer Q = L / C, R = L % C, B = R * (Q + 1);
  return X < B ? X / (Q + 1) : R + (X - B) / Q;
}

bool IsClassByName(TObject* Obj, const String& ClassName) {
  if (!Obj) return false;
  for (TClass C = Obj->ClassType(); C; C = C->Parent)
    if (C->Name == ClassName) return true;
  return false;
}

}  // namespace kx
