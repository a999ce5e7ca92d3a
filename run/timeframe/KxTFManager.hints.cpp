// The image maps, the hint window and the day names of the scheduling views.
#include "KxTFManager.h"

#include <algorithm>
#include <cmath>

#include "vcl/Forms.h"

namespace kx {

// ---------------------------------------------------------------------------
// TKxTFCustomImageMap
// ---------------------------------------------------------------------------

namespace {
// Runs inside the constructor's initializer, so a map without an appointment is never built. The
// other methods rely on this and use FAppt without a null check.
TKxTFAppt* RequireAppt(TKxTFAppt* A) {
  if (!A) throw EKxTFScheduleManagerError(RsECouldNotCreateCustomImageMap);
  return A;
}
}  // namespace

TKxTFCustomImageMap::TKxTFCustomImageMap(TKxTFAppt* Appt) : FAppt(RequireAppt(Appt)) {}

// Names are compared without regard to case. Adding a name that is already there keeps its old
// image index and reports no change.
void TKxTFCustomImageMap::Add(const String& PicName, Integer ImageIndex) {
  if (FindMapIndex(PicName) >= 0) return;
  FItems.emplace_back(PicName, ImageIndex);
  Change();
}

// TList::Error raises an exception, so the return is reached only with an index in 0..Count() - 1.
size_t TKxTFCustomImageMap::CheckIndex(Integer I) const {
  if (I < 0 || I >= Count()) TList::Error(SListIndexError, I);
  return size_t(I);
}

void TKxTFCustomImageMap::Delete(Integer I) {
  FItems.erase(FItems.begin() + std::ptrdiff_t(CheckIndex(I)));
  Change();
}

// To is the position the item has after the move. With A, B, C, moving 0 to 2 first leaves B, C
// and then inserts at 2, giving B, C, A. The highest valid To is then the end of the shortened
// list, which insert accepts.
void TKxTFCustomImageMap::Move(Integer From, Integer To) {
  CheckIndex(From);
  CheckIndex(To);
  auto Item = FItems[size_t(From)];
  FItems.erase(FItems.begin() + From);
  FItems.insert(FItems.begin() + To, Item);
}

void TKxTFCustomImageMap::Clear() {
  FItems.clear();
  Change();
}

Integer TKxTFCustomImageMap::FindMapIndex(const String& PicName) const {
  for (size_t I = 0; I < FItems.size(); ++I)
    if (AnsiSameText(FItems[I].first, PicName)) return Integer(I);
  return -1;
}

// Returns -1 for an unknown name.
Integer TKxTFCustomImageMap::FindImageIndex(const String& PicName) const {
  Integer I = FindMapIndex(PicName);
  return I < 0 ? -1 : FItems[size_t(I)].second;
}

void TKxTFCustomImageMap::Change() {
  // The manager is told first, because marking the appointment can post it and a post handler may
  // free it. Nothing may touch FAppt after the branches below.
  if (TKxTFScheduleManager* M = FAppt->ScheduleManager()) M->RefreshConnections(FAppt);
  // The pictures are part of the appointment: a change outside loading and
  // refreshing marks it modified, so that it is posted.
  if (FAppt->Busy())
    FAppt->Change();
  else
    FAppt->MarkAndChange();
}

void TKxTFCustomImageMap::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxTFCustomImageMap*>(Source);
  if (!S) {
    TPersistent::Assign(Source);
    return;
  }
  // The whole copy is one change, posted once: a post handler may free this
  // map's appointment (a reload), and nothing runs after it.
  std::vector<std::pair<String, Integer>> Items;
  // Of names that differ only in case the first one wins, which keeps the uniqueness that Add
  // maintains. Collecting into a local list also makes assigning a map to itself harmless.
  for (const auto& Item : S->FItems)
    if (std::none_of(Items.begin(), Items.end(),
                     [&](const auto& I) { return AnsiSameText(I.first, Item.first); }))
      Items.push_back(Item);
  FItems = std::move(Items);
  Change();
}

// ---------------------------------------------------------------------------
// TKxTFHintProps
// ---------------------------------------------------------------------------

void TKxTFHintProps::SetHintColor(TColor Value) {
  if (Value == FHintColor) return;
  FHintColor = Value;
  Change();
}

void TKxTFHintProps::SetHintHidePause(Integer Value) {
  // -1 is the lowest value kept and stands for the application's own pause, see PropertyCheck.
  // Setting -5 stores -1, and is no change if -1 was already there.
  Value = std::max(Value, -1);
  if (Value == FHintHidePause) return;
  FHintHidePause = Value;
  Change();
}

void TKxTFHintProps::SetHintPause(Integer Value) {
  Value = std::max(Value, -1);
  if (Value == FHintPause) return;
  FHintPause = Value;
  Change();
}

void TKxTFHintProps::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxTFHintProps*>(Source);
  if (!S) {
    TPersistent::Assign(Source);
    return;
  }
  // The fields are copied directly rather than through the setters, so that listeners get one
  // change instead of up to three.
  FHintColor = S->FHintColor;
  FHintHidePause = S->FHintHidePause;
  FHintPause = S->FHintPause;
  Change();
}

// ---------------------------------------------------------------------------
// TKxTFHint
// ---------------------------------------------------------------------------

TKxTFHint::TKxTFHint(TKxTFControl* AOwner)
    : THintWindow(AOwner), FTimer(new TTimer(nullptr)), FRefControl(AOwner) {
  // A new TTimer is enabled by default, so it is stopped before a handler is attached.
  FTimer->SetEnabled(false);
  FTimer->SetOnTimer(TNotifyEvent([this](TObject* S) { TimerOnTimer(S); }));
  PrepTimer(true);
}

TKxTFHint::~TKxTFHint() {
  // Tells a DoHint still on the call stack that this object is gone, so that it returns without
  // touching a member.
  TKxTFWatch::MarkAll(FWatches);
  delete FTimer;
}

namespace {
constexpr UINT HintTextFlags = DT_LEFT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX;
}  // namespace

// The result sits at the origin; callers move it into place. For MaxWidth 200 and a text that
// measures 150 by 30, the result is 156 by 32 if the work area is larger. The width passed to
// DrawText makes longer lines wrap, and the height is cut to the work area.
TRect TKxTFHint::CalcHintRect(Integer MaxWidth, const String& AHint, void*) {
  // The frame and margins that the hint window adds around its text.
  constexpr Integer ExtraW = 6, ExtraH = 2;
  const TRect Work = GetWorkArea();
  // Keeps the upper bound of the clamp below at 1 or more even for an empty work area, since
  // std::clamp needs its bounds in order.
  const Integer ScreenW = std::max<Integer>(Work.Width(), 1 + ExtraW);
  const Integer ScreenH = std::max<Integer>(Work.Height(), 1 + ExtraH);
  const Integer TextW = std::clamp<Integer>(MaxWidth, 1, ScreenW - ExtraW);
  TRect R(0, 0, TextW, 0);
  TDeviceContext D;
  D.SelectFont(GetFont()->Data());
  String S = AHint;
  D.DrawText(S, R, DT_CALCRECT | HintTextFlags);
  R.Right = std::min(R.Right, TextW) + ExtraW;
  R.Bottom = std::min(R.Bottom + ExtraH, ScreenH);
  return R;
}

void TKxTFHint::Paint() {
  TRect R = GetClientRect();
  InflateRect(R, -2, -2);
  TCanvas* C = Canvas();
  C->SetFont(GetFont());
  C->Brush()->SetStyle(bsClear);
  String S = GetText();
  C->TextRect(R, S, TTextFormat{tfLeft, tfNoPrefix, tfWordBreak, tfEditControl});
}

bool TKxTFHint::Showing() const {
  // HandleAllocated comes first because Handle() would create the window just to ask whether it is
  // visible.
  return HandleAllocated() && IsWindowVisible(const_cast<TKxTFHint*>(this)->Handle());
}

void TKxTFHint::CreateParams(TCreateParams& Params) {
  THintWindow::CreateParams(Params);
  Params.WindowClass.style &= ~UINT(CS_SAVEBITS);
  // The mouse goes through to the view below: a hint shown under the
  // pointer (a cell hint over its cell, a tall hint moved up to fit the
  // screen) does not take it away from the view and hide itself.
  Params.ExStyle |= WS_EX_TRANSPARENT;
}

void TKxTFHint::ReleaseHandle() {
  FTimer->SetEnabled(false);
  THintWindow::ReleaseHandle();
}

// Hides the hint and leaves the timer stopped; the caller enables it. FShortTimer tells the two
// phases apart: true while waiting to show a hint, false while a shown one waits to be hidden.
void TKxTFHint::PrepTimer(bool Short) {
  ReleaseHandle();
  FShortTimer = Short;
  // A negative pause would turn into a huge Cardinal, hence the lower limit of 0.
  FTimer->SetInterval(Cardinal(std::max(Short ? ShortPause : Pause, 0)));
}

void TKxTFHint::TimerOnTimer(TObject*) {
  // The timer works as a one-shot: each phase that needs it enables it again.
  FTimer->SetEnabled(false);
  if (FShortTimer) {
    // Showing the hint moves on to the hide phase through ActivateHint. The handler called on the
    // way may free this object, so nothing follows this call.
    DoHint(false);
  } else {
    ReleaseHandle();
    PrepTimer(true);
  }
}

void TKxTFHint::ActivateHint(TRect Rect, const String& AHint) {
  // Has to come before the inherited call, because it releases the window handle and would hide a
  // hint just shown.
  PrepTimer(false);
  THintWindow::ActivateHint(Rect, AHint);
  FTimer->SetEnabled(true);
}

void TKxTFHint::PropertyCheck() {
  // Without properties the colour and pauses set earlier stay in force.
  if (!HintProps) return;
  TColor C = HintProps->GetHintColor();
  SetColor(C == clDefault ? Application->HintColor : C);
  Pause = HintProps->GetHintHidePause() == -1 ? Application->HintHidePause
                                              : HintProps->GetHintHidePause();
  ShortPause =
      HintProps->GetHintPause() == -1 ? Application->HintPause : HintProps->GetHintPause();
}

// Shows FHintText at FHintRect after the handler has had its say. KeepShown bypasses this class's
// ActivateHint, so an open window is updated without being released and no hide timer starts. The
// result is false only if the handler freed this object; true does not mean that a hint is
// visible.
bool TKxTFHint::DoHint(bool KeepShown) {
  PropertyCheck();
  if (OnShowHint) {
    TObject* Ref = FHintType == shtAppt ? static_cast<TObject*>(FLastAppt)
                   : FHintType == shtObj ? FLastObj
                                         : nullptr;
    // The handler gets copies: it may free the view, and this hint with it.
    TRect R = FHintRect;
    String T = FHintText;
    TKxTFWatch W(FWatches);
    OnShowHint(this, FHintType, Ref, R, T);
    if (W.Gone) return false;
    FHintRect = R;
    FHintText = T;
  }
  // An empty rectangle or text is how a handler suppresses the hint.
  if (FHintRect.Right <= FHintRect.Left || FHintRect.Bottom <= FHintRect.Top ||
      FHintText.empty())
    return true;
  if (KeepShown)
    THintWindow::ActivateHint(FHintRect, FHintText);
  else
    ActivateHint(FHintRect, FHintText);
  return true;
}

// Within one day the text holds only times, such as "9:00 - 10:30". Across days each time is
// preceded by its date. The description follows on a new line, or stands alone if dates and times
// are off.
void TKxTFHint::SetHintText(TDateTime StartDate, TDateTime EndDate, TDateTime StartTime,
                            TDateTime EndTime, const String& Desc, bool ShowDatesTimes,
                            bool ShowDesc) {
  String T;
  if (ShowDatesTimes) {
    const String& F = FRefControl->GetDateFormat();
    const String& Tf = FRefControl->GetTimeFormat();
    // The whole part of a TDateTime is the day and the fraction the time, so truncating compares
    // days only.
    bool SameDay = std::trunc(StartDate) == std::trunc(EndDate);
    if (!SameDay) T += FormatDateTime(F, StartDate) + " ";
    T += FormatDateTime(Tf, StartTime) + " - ";
    if (!SameDay) T += FormatDateTime(F, EndDate) + " ";
    T += FormatDateTime(Tf, EndTime);
  }
  if (ShowDesc) {
    if (!T.empty()) T += "\r\n";
    T += Desc;
  }
  FHintText = T;
}

void TKxTFHint::ShowOrArm(bool ShowNow) {
  if (ShowNow) {
    DoHint(false);
  } else {
    PrepTimer(true);
    FTimer->SetEnabled(true);
  }
}

namespace {
TRect MovedTo(TRect R, TPoint P) {
  return TRect{P.X, P.Y, P.X + (R.Right - R.Left), P.Y + (R.Bottom - R.Top)};
}
}  // namespace

void TKxTFHint::ApptHint(TKxTFAppt* Appt, Integer X, Integer Y, bool ShowDatesTimes,
                         bool ShowDesc, bool FormattedDesc, const String& ExtraDesc) {
  // Repeated calls for the same appointment, as while the mouse moves over it, neither restart the
  // pause nor move the hint.
  if (Appt == FLastAppt) return;
  // If a hint is in its hide phase, the next one appears at once instead of waiting for the short
  // pause again.
  bool ShowNow = !FShortTimer;
  FHintType = shtAppt;
  // Matches no real cell, so the next CellHint is not mistaken for a repeat.
  FOldX = FOldY = -100;
  FLastAppt = Appt;
  if (!Appt) {
    ReleaseHandle();
    PrepTimer(true);
    return;
  }
  String D = Appt->GetDescription();
  if (!FormattedDesc) D.erase(std::remove_if(D.begin(), D.end(),
                                             [](char C) { return C == '\r' || C == '\n'; }),
                              D.end());
  // Added after the line breaks were stripped, so those in ExtraDesc survive.
  D = ExtraDesc + D;
  SetHintText(Appt->StartDate(), Appt->EndDate(), Appt->StartTime(), Appt->EndTime(), D,
              ShowDatesTimes, ShowDesc);
  FHintRect = MovedTo(CalcHintRect(FRefControl->Width(), FHintText, nullptr),
                      FRefControl->ClientToScreen(TPoint{X, Y}));
  ShowOrArm(ShowNow);
}

// To be called before an appointment goes away: DoHint passes FLastAppt to the handler, and a
// waiting timer would otherwise hand out a dangling pointer.
void TKxTFHint::ForgetAppt(TKxTFAppt* Appt) {
  if (!Appt || Appt != FLastAppt) return;
  FLastAppt = nullptr;
  if (FHintType == shtAppt) PrepTimer(true);  // hides it and stops the timer
}

void TKxTFHint::StartEndHint(TDateTime StartDate, TDateTime EndDate, TDateTime StartTime,
                             TDateTime EndTime, Integer X, Integer Y, bool) {
  FHintType = shtStartEnd;
  SetHintText(StartDate, EndDate, StartTime, EndTime, String(), true, false);
  FHintRect = MovedTo(CalcHintRect(FRefControl->Width(), FHintText, nullptr),
                      FRefControl->ClientToScreen(TPoint{X, Y}));
  // Shown or not, the hint takes the new times, not only the new place.
  const bool Shown = Showing();
  if (!DoHint(true)) return;  // freed by the handler
  // A handler that suppresses a later hint hides the one still showing.
  if (Shown && (FHintRect.Right <= FHintRect.Left || FHintRect.Bottom <= FHintRect.Top ||
                FHintText.empty()))
    ReleaseHandle();
}

void TKxTFHint::CellHint(Integer Row, Integer Col, const String& Text, const TRect& CellRect) {
  // The same cell is skipped only while a pause is running. Once the hint has timed out, the cell
  // can arm it again.
  if (Row == FOldY && Col == FOldX && FTimer->GetEnabled()) return;
  bool ShowNow = !FShortTimer;
  FHintType = shtCell;
  // Lets the hint of the previous appointment come up again when the mouse returns to it.
  FLastAppt = nullptr;
  ReleaseHandle();
  FOldX = Col;
  FOldY = Row;
  FHintText = Text;
  if (Text.empty()) {
    PrepTimer(true);
    return;
  }
  TPoint TL = FRefControl->ClientToScreen(TPoint{CellRect.Left, CellRect.Top});
  TPoint BR = FRefControl->ClientToScreen(TPoint{CellRect.Right, CellRect.Bottom});
  TRect M = CalcHintRect(FRefControl->Width(), Text, nullptr);
  Integer W = M.Right - M.Left, H = M.Bottom - M.Top;
  // Centres the hint on the cell. For a cell from 100 to 200 on screen and W = 60, Left is 100 +
  // 40 / 2 - 1 = 119. A hint wider than the cell sticks out on both sides.
  FHintRect.Left = TL.X + ((BR.X - TL.X) - W) / 2 - 1;
  FHintRect.Top = TL.Y + ((BR.Y - TL.Y) - H) / 2 - 1;
  FHintRect.Right = FHintRect.Left + W - 1;
  FHintRect.Bottom = FHintRect.Top + H - 1;
  ShowOrArm(ShowNow);
}

void TKxTFHint::MultiLineObjHint(TObject* Obj, Integer X, Integer Y, TStrings* Hints) {
  if (Obj == FLastObj) return;
  bool ShowNow = !FShortTimer;
  FLastAppt = nullptr;
  FHintType = shtObj;
  FOldX = FOldY = -100;
  // Stored even when null, so that leaving an object and coming back to it counts as a new hint.
  FLastObj = Obj;
  if (Obj && Hints && Hints->Count() > 0) {
    String T;
    for (Integer I = 0; I < Hints->Count(); ++I) T += (I ? "\r\n" : "") + Hints->Get(I);
    FHintText = T;
    // The offset puts the hint to the right of and below the given point.
    FHintRect = MovedTo(CalcHintRect(FRefControl->Width(), T, nullptr),
                        FRefControl->ClientToScreen(TPoint{X + 8, Y + 16}));
    ShowOrArm(ShowNow);
  } else {
    ReleaseHandle();
    PrepTimer(true);
  }
}

// ---------------------------------------------------------------------------
// TKxTFDWNames
// ---------------------------------------------------------------------------

void TKxTFDWNames::SetSource(TKxTFDWNameSource Value) {
  if (Value == FSource) return;
  FSource = Value;
  Change();
}

String TKxTFDWNames::GetDWN(Integer Index) const {
  // Days count from 1 to 7 while the array starts at 0. Other indexes give an empty name here and
  // are ignored by SetDWN.
  return Index >= 1 && Index <= 7 ? FNames[Index - 1] : String();
}

void TKxTFDWNames::SetDWN(Integer Index, const String& Value) {
  if (Index < 1 || Index > 7) return;
  FNames[Index - 1] = Value;
  // Custom names are stored under every source, but they show only with dwnsCustom, so otherwise
  // there is nothing to report.
  if (FSource == dwnsCustom) Change();
}

// Gives the name to display for the current source, whereas GetDWN returns the custom name
// whatever the source is.
String TKxTFDWNames::GetDWName(Integer Index) const {
  if (Index < 1 || Index > 7) return String();
  switch (FSource) {
    case dwnsSysLong: return FormatSettings.LongDayNames[Index];
    case dwnsSysShort: return FormatSettings.ShortDayNames[Index];
    default: return FNames[Index - 1];
  }
}

void TKxTFDWNames::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxTFDWNames*>(Source);
  if (!S) {
    TPersistent::Assign(Source);
    return;
  }
  // The custom names are copied even if the source uses system names, so switching to dwnsCustom
  // later finds them.
  std::copy(std::begin(S->FNames), std::end(S->FNames), std::begin(FNames));
  FSource = S->FSource;
  Change();
}

void TKxTFDWNames::Change() {
  if (OnChange) OnChange(this);
}

}  // namespace kx
