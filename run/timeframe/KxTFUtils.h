// Date arithmetic, day-of-week numbering and the division of a length into
// nearly equal parts, as the scheduling views use them.
#pragma once

#include "KxResources.h"
#include "SysUtils.h"
#include "Classes.h"
#include "Types.h"
#include "TypInfo.h"

namespace vcl {
class TCanvas;
class TFont;
}

namespace kx {
using namespace vcl;

enum TTFDayOfWeek {
  dowSunday, dowMonday, dowTuesday, dowWednesday, dowThursday, dowFriday, dowSaturday
};
VCL_DECLARE_ENUM(TTFDayOfWeek)
using TTFDaysOfWeek = Set<TTFDayOfWeek>;
enum TKxTFVAlignment { vaTop, vaCenter, vaBottom };
enum TKxTFDirection { dirUp, dirDown, dirLeft, dirRight };

class EKxTFDateError : public Exception {
 public:
  using Exception::Exception;
  Exception* Clone() const override { return new EKxTFDateError(*this); }
  [[noreturn]] void Raise() const override { throw *this; }
};

Word ExtractYear(TDateTime Date);
Word ExtractMonth(TDateTime Date);
Word ExtractDay(TDateTime Date);
Word ExtractHours(TDateTime Time);
Word ExtractMins(TDateTime Time);
Word ExtractSecs(TDateTime Time);
Word ExtractMSecs(TDateTime Time);
TDateTime FirstOfMonth(TDateTime Date);
TDateTime EndOfMonth(TDateTime Date);
bool IsFirstOfMonth(TDateTime Date);
bool IsEndOfMonth(TDateTime Date);
bool EqualDates(TDateTime D1, TDateTime D2);
void IncDays(TDateTime& Date, Integer N);
void IncWeeks(TDateTime& Date, Integer N);
void IncMonths(TDateTime& Date, Integer N);
void IncYears(TDateTime& Date, Integer N);
// DOW in the host numbering (1 = Sunday); N counts from 1.
Word GetDayOfNthDOW(Word Year, Word Month, Word DOW, Word N);
Integer GetWeeksInMonth(Word Year, Word Month, Word StartOfWeek);
void EnsureMonth(Word Month);
void EnsureDOW(Word DOW);
Integer DOWToBorl(TTFDayOfWeek DOW);
TTFDayOfWeek BorlToDOW(Integer BorlDOW);
TTFDayOfWeek DateToDOW(TDateTime Date);
// Moves a host day number (1..7) by N days, wrapping within the week.
Integer IncBorlDOW(Integer& BorlDOW, Integer N);
void IncDOW(TTFDayOfWeek& DOW, Integer N);

inline Integer Lesser(Integer A, Integer B) { return A < B ? A : B; }
inline Integer Greater(Integer A, Integer B) { return A > B ? A : B; }
// Length L split into C parts, the first L mod C of them one unit longer.
Integer GetDivLength(Integer L, Integer C, Integer P);
Integer GetDivStart(Integer L, Integer C, Integer P);
Integer GetDivNum(Integer L, Integer C, Integer X);
inline Integer RectWidth(const TRect& R) { return R.Right - R.Left; }
inline Integer RectHeight(const TRect& R) { return R.Bottom - R.Top; }
inline TRect EmptyRect() { return TRect{0, 0, 0, 0}; }
bool IsClassByName(TObject* Obj, const String& ClassName);

// Where text drawn at Angle (tenths of a degree, counter-clockwise; any
// value, taken modulo a full turn) starts inside HostRect, and the rectangle
// the rotated text covers.
void CalcTextPos(const TRect& HostRect, Integer& TextLeft, Integer& TextTop, TRect& TextBounds,
                 TFont* Font, Integer Angle, TAlignment HAlign, TKxTFVAlignment VAlign,
                 const String& Text);
// Draws the text turned by Angle (tenths of a degree, counter-clockwise) so
// that it lies in HostRect, clipped to it; the canvas keeps its font and clip.
void DrawAngleText(TCanvas* Canvas, const TRect& HostRect, TRect& TextBounds, Integer Angle,
                   TAlignment HAlign, TKxTFVAlignment VAlign, const String& Text);

}  // namespace kx
