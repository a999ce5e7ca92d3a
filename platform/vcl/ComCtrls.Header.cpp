// Header controls, track bars and the animation control.
#include "vcl/ComCtrls.Header.h"

#include <algorithm>

#include "vcl/ComCtrls.internal.h"

namespace vcl {

// Implements a track bar, a sectioned header and an animation control that can hold settings but
// cannot play, and registers their published properties. In the track bar, the property setters,
// keys and mouse all change the position through Store, which clamps it, repaints and fires
// OnChange. PixelOf and PosAt convert between positions and pixels along the channel, and painting
// and hit testing share them. In the header, section offsets are summed from widths on demand, and
// a mouse press starts either a resize (FTracking) or a click (FPressed), which the release
// completes. The animation control raises an exception on any request to open or play.
VCL_ENUM(TTrackBarOrientation, trHorizontal, trVertical)
VCL_ENUM(TTickMark, tmBottomRight, tmTopLeft, tmBoth)
VCL_ENUM(TTickStyle, tsNone, tsAuto, tsManual)
VCL_ENUM(THeaderSectionStyle, hsText, hsOwnerDraw)
VCL_ENUM(TSectionTrackState, tsTrackBegin, tsTrackMove, tsTrackEnd)
VCL_ENUM(TCommonAVI, aviNone, aviFindFolder, aviFindFile, aviFindComputer, aviCopyFiles, aviCopyFile,
         aviRecycleFile, aviEmptyRecycle, aviDeleteFile)

namespace {

// Also the inset of the channel at each end, so the thumb, which reaches half this length either
// side of its centre, stays inside the control at both extremes.
constexpr Integer ThumbLength = 10;  // along the channel
constexpr Integer ThumbBreadth = 18;
constexpr Integer TickLength = 4;
constexpr Integer EdgeGrip = 3;      // pixels either side of a section's edge that resize it

}  // namespace

// ---------------------------------------------------------------------------
// TTrackBar
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TTrackBar, TCustomControl, &DefaultFactory<TTrackBar>, {
  Published<TTrackBar>(Rec)
      .Redeclare("ParentColor").Default(false)
      .Redeclare("TabStop").Default(true)
      .Prop("Frequency", &TTrackBar::GetFrequency, &TTrackBar::SetFrequency).Default(1)
      .Prop("LineSize", &TTrackBar::GetLineSize, &TTrackBar::SetLineSize).Default(1)
      .Prop("Max", &TTrackBar::GetMax, &TTrackBar::SetMax).Default(10)
      .Prop("Min", &TTrackBar::GetMin, &TTrackBar::SetMin).Default(0)
      .Prop("Orientation", &TTrackBar::GetOrientation, &TTrackBar::SetOrientation).Default(trHorizontal)
      .Prop("PageSize", &TTrackBar::GetPageSize, &TTrackBar::SetPageSize).Default(2)
      .Prop("Position", &TTrackBar::GetPosition, &TTrackBar::SetPosition).Default(0)
      .Prop("TickMarks", &TTrackBar::GetTickMarks, &TTrackBar::SetTickMarks).Default(tmBottomRight)
      .Prop("TickStyle", &TTrackBar::GetTickStyle, &TTrackBar::SetTickStyle).Default(tsAuto)
      .Prop("OnChange", &TTrackBar::OnChange);
})

TTrackBar::TTrackBar(TComponent* AOwner) : TCustomControl(AOwner) {
  // csCaptureMouse keeps mouse messages coming while the button is down, so a thumb drag goes on
  // outside the control. csOpaque fits because Paint fills the whole client rectangle itself.
  ControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csOpaque};
  FColor = clBtnFace;
  // This and FTabStop match the defaults declared in the registration above; change the two places
  // together.
  FParentColor = false;
  FTabStop = true;
  SetBounds(0, 0, 150, 45);
}

// Without this answer a dialog would use the arrow keys to move the focus between controls, and
// KeyDown would not get them.
void TTrackBar::WMGetDlgCode(TMessage& M) { M.Result = DLGC_WANTARROWS; }

// Another window took the mouse (or a cancel-mode request came): the thumb
// drag ends where it is, so a later hover moves nothing.
void TTrackBar::WMCaptureLost(TMessage& M) {
  inherited::Dispatch(M);
  FDragging = false;
}

void TTrackBar::SetMin(Integer V) {
  if (V > FMax) {
    if (!ComponentState().Contains(csReading))
      throw EInvalidOperation(Format("%s property out of range", {ClassName()}));
    // Raising FMax as well keeps FMin <= FMax, which the std::clamp in Store requires.
    FMax = V;  // while loading, Min may come before a larger Max
  }
  // The limit is set before Store runs, so an OnChange handler already sees the new Min. With Min
  // going from 0 to 5 and the position at 3, the position becomes 5 and OnChange fires.
  FMin = V;
  if (FPosition < FMin) Store(FMin);
  Invalidate();
}

void TTrackBar::SetMax(Integer V) {
  if (V < FMin) {
    if (!ComponentState().Contains(csReading))
      throw EInvalidOperation(Format("%s property out of range", {ClassName()}));
    FMin = V;  // while loading, Max comes before a smaller Min
  }
  FMax = V;
  if (FPosition > FMax) Store(FMax);
  Invalidate();
}

void TTrackBar::SetPosition(Integer V) { Store(V); }

// The position is clamped first and compared afterwards, so a request beyond a limit the thumb
// already sits on neither repaints nor fires OnChange. Assigning Position from code fires OnChange
// just as a key or a drag does. The field is updated before Changed, so the handler reads the new
// value.
void TTrackBar::Store(Integer Pos) {
  Pos = std::clamp(Pos, FMin, FMax);
  if (Pos == FPosition) return;
  FPosition = Pos;
  Invalidate();
  Changed();
}

void TTrackBar::Changed() {
  if (OnChange) OnChange(this);
}

void TTrackBar::SetFrequency(Integer V) {
  // Ticks divides by the frequency and advances by it, so it must be at least 1.
  if (V < 1) throw EInvalidOperation(Format("%s property out of range", {ClassName()}));
  FFrequency = V;
  Invalidate();
}
// A negative size would reverse the direction of the keys, so it becomes 0, with which the arrow
// keys move nothing. Being non-negative, the size can also be negated in KeyDown without overflow.
void TTrackBar::SetLineSize(Integer V) { FLineSize = std::max(V, 0); }
void TTrackBar::SetPageSize(Integer V) { FPageSize = std::max(V, 0); }

void TTrackBar::SetOrientation(TTrackBarOrientation V) {
  if (FOrientation == V) return;
  FOrientation = V;
  // Turning the bar swaps its sides, so 150 by 45 becomes 45 by 150. During loading the stored
  // bounds already belong to the stored orientation, and a swap would spoil them.
  if (!ComponentState().Contains(csLoading) && !ComponentState().Contains(csReading))
    SetBounds(Left(), Top(), Height(), Width());
  Invalidate();
}
void TTrackBar::SetTickMarks(TTickMark V) {
  FTickMarks = V;
  Invalidate();
}
void TTrackBar::SetTickStyle(TTickStyle V) {
  FTickStyle = V;
  Invalidate();
}

// Keeps FManualTicks sorted and free of duplicates, which lets Ticks walk it in pixel order and
// compare each tick with just the previous one. A value outside Min..Max is dropped without an
// error.
void TTrackBar::SetTick(Integer Value) {
  if (Value < FMin || Value > FMax) return;
  auto It = std::lower_bound(FManualTicks.begin(), FManualTicks.end(), Value);
  if (It == FManualTicks.end() || *It != Value) FManualTicks.insert(It, Value);
  Invalidate();
}

// Positions and pixels are related in 64 bits: the range may span every
// Integer. A range wider than the channel puts many positions on one pixel;
// only the first tick of each pixel is drawn (the end takes its pixel over).
std::vector<Integer> TTrackBar::Ticks() const {
  std::vector<Integer> T;
  if (FTickStyle == tsNone) return T;
  // At least 1, because PixelOf and the step calculation divide by the range and Min may equal
  // Max.
  const Int64 Range = std::max(Int64(FMax) - FMin, Int64(1));
  const Int64 Px = Span();
  Integer LastPixel = 0;
  auto Add = [&](Int64 P) {
    const Integer At = PixelOf(Integer(P));
    if (!T.empty() && At == LastPixel) return;
    T.push_back(Integer(P));
    LastPixel = At;
  };
  if (FTickStyle == tsAuto) {
    // P is 64 bits wide so that a step past FMax close to the greatest Integer cannot wrap and
    // keep the loop running. FMax itself is left to the end of the method, so it gets a tick even
    // off the frequency: 0..10 by 3 gives 0, 3, 6, 9, 10.
    for (Int64 P = FMin; P < FMax;) {
      Add(P);
      // The first position on the next pixel, rounded up to a tick.
      const Int64 Offset = (Int64(LastPixel - ThumbLength + 1) * Range + Px - 1) / Px;
      // Jumps straight to the next tick that lands on a new pixel, so the work depends on the
      // channel's length and not on the range. With 0..1000 on 130 pixels and frequency 1, the
      // tick at 0 gives Offset 1129 / 130 = 8, so 1 to 7 are skipped; with frequency 5 the step is
      // 2 and the next tick is 10. The minimum of 1 guarantees progress.
      const Int64 Step = std::max((Offset - (P - FMin) + FFrequency - 1) / FFrequency, Int64(1));
      P += Step * FFrequency;
    }
  } else {
    T.push_back(FMin);
    LastPixel = PixelOf(FMin);
    // Ticks equal to Min or Max are left out because both ends are added separately. Values
    // outside can be in the list too, since the limits may have changed after SetTick.
    for (Integer P : FManualTicks)
      if (P > FMin && P < FMax) Add(P);
  }
  // When Min equals Max, this leaves a single tick: the manual branch has pushed FMin on the same
  // pixel, and the automatic branch has pushed nothing.
  if (!T.empty() && PixelOf(FMax) == LastPixel) T.pop_back();
  T.push_back(FMax);
  return T;
}

// Length of the channel in pixels: the control's length less one ThumbLength at each end, so 150
// gives 130. It is at least 1, however small the control, because PosAt and Ticks divide by it.
Integer TTrackBar::Span() const {
  Integer Length = FOrientation == trHorizontal ? Width() : Height();
  return Integer(std::max(Int64(Length) - 2 * ThumbLength, Int64(1)));
}

// Scales the distance from Min onto the channel, rounding down. Position 5 of 0..10 on a 130-pixel
// channel is 10 + 5 * 130 / 10 = 75. Positions outside the limits land on the nearer end.
Integer TTrackBar::PixelOf(Integer Pos) const {
  const Int64 Range = std::max(Int64(FMax) - FMin, Int64(1));
  const Int64 From = std::clamp(Int64(Pos) - FMin, Int64(0), Range);
  return Integer(ThumbLength + From * Span() / Range);
}

// The reverse of PixelOf, rounding to the nearest position by adding half the channel before
// dividing. On the same channel, with 5 at pixel 75 and 6 at 88, pixel 81 gives 775 / 130 = 5 and
// pixel 82 gives 785 / 130 = 6. Points beyond the channel give Min or Max, and an empty range
// gives Min.
Integer TTrackBar::PosAt(Integer X, Integer Y) const {
  const Int64 Px = Span();
  const Int64 P = std::clamp(Int64(FOrientation == trHorizontal ? X : Y) - ThumbLength, Int64(0), Px);
  const Int64 Range = Int64(FMax) - FMin;
  return Integer(FMin + (P * Range + Px / 2) / Px);
}

namespace {
// A position moved by a step, held within the Integer range.
Integer TrackStep(Integer Pos, Integer Delta) {
  // In 32 bits a step up from near the greatest Integer would wrap to a negative number, and Store
  // would then clamp it to Min, at the wrong end.
  return Integer(std::clamp(Int64(Pos) + Delta, -Int64(MaxInt) - 1, Int64(MaxInt)));
}
}  // namespace

// The thumb is centred on the position's pixel along the channel and centred across the control; a
// control narrower than the thumb has it start at 0. Paint also places the tick marks from this
// rectangle, outside its two long sides.
TRect TTrackBar::ThumbRect() const {
  Integer C = PixelOf(FPosition);
  Integer Cross = FOrientation == trHorizontal ? Height() : Width();
  Integer Start = std::max((Cross - ThumbBreadth) / 2, 0);
  if (FOrientation == trHorizontal)
    return TRect(C - ThumbLength / 2, Start, C + ThumbLength / 2, Start + ThumbBreadth);
  return TRect(Start, C - ThumbLength / 2, Start + ThumbBreadth, C + ThumbLength / 2);
}

void TTrackBar::Paint() {
  TCanvas* C = Canvas();
  FillSolid(C, GetClientRect(), GetColor());
  bool Horz = FOrientation == trHorizontal;
  Integer Cross = Horz ? Height() : Width();
  Integer Mid = Cross / 2;
  TRect Channel = Horz ? TRect(ThumbLength, Mid - 2, ThumbLength + Span(), Mid + 2)
                       : TRect(Mid - 2, ThumbLength, Mid + 2, ThumbLength + Span());
  FillSolid(C, Channel, clWindow);
  C->Pen()->SetColor(clBtnShadow);
  C->Brush()->SetStyle(bsClear);
  C->Rectangle(Channel);
  TRect Thumb = ThumbRect();
  C->Pen()->SetColor(clWindowText);
  // The marks begin 2 pixels clear of the thumb, and tmBoth passes both tests below. In a
  // horizontal bar 45 high the thumb spans 13 to 31, so the marks start at 33 below it and at 7
  // above it.
  for (Integer P : Ticks()) {
    Integer Px = PixelOf(P);
    auto Mark = [&](Integer From) {
      if (Horz) {
        C->MoveTo(Px, From);
        C->LineTo(Px, From + TickLength);
      } else {
        C->MoveTo(From, Px);
        C->LineTo(From + TickLength, Px);
      }
    };
    Integer After = (Horz ? Thumb.Bottom : Thumb.Right) + 2;
    Integer Before = (Horz ? Thumb.Top : Thumb.Left) - 2 - TickLength;
    if (FTickMarks != tmTopLeft) Mark(After);
    if (FTickMarks != tmBottomRight) Mark(Before);
  }
  // Drawn last so that the thumb covers the channel.
  FillSolid(C, Thumb, Focused() ? clHighlight : clBtnShadow);
}

void TTrackBar::KeyDown(Word& Key, TShiftState Shift) {
  // The inherited call comes first, so a handler it runs may set Key to 0; the switch then falls
  // to its default and the position stays.
  TCustomControl::KeyDown(Key, Shift);
  switch (Key) {
    case VK_LEFT: case VK_UP: Store(TrackStep(FPosition, -FLineSize)); break;
    case VK_RIGHT: case VK_DOWN: Store(TrackStep(FPosition, FLineSize)); break;
    case VK_PRIOR: Store(TrackStep(FPosition, -FPageSize)); break;
    case VK_NEXT: Store(TrackStep(FPosition, FPageSize)); break;
    case VK_HOME: Store(FMin); break;
    case VK_END: Store(FMax); break;
    default: return;
  }
  // Marks the key as handled, even when the position was already at its limit.
  Key = 0;
}

void TTrackBar::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  if (CanFocus()) SetFocus();
  TRect T = ThumbRect();
  // A press on the thumb starts a drag without moving it; the position changes when the mouse
  // moves or is released.
  if (X >= T.Left && X < T.Right && Y >= T.Top && Y < T.Bottom) {
    FDragging = true;
    return;
  }
  Integer At = PosAt(X, Y);
  // A press beside the thumb moves it one page towards the pointer but not past it. From 0 with
  // page size 2, a press at 7 goes to 2 and a press at 1 goes to 1.
  if (At > FPosition) Store(std::min(TrackStep(FPosition, FPageSize), At));
  else if (At < FPosition) Store(std::max(TrackStep(FPosition, -FPageSize), At));
}

void TTrackBar::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  // The position comes from the pointer itself, not from where the thumb was grabbed, so the thumb
  // centres on the pointer. Store ignores moves that stay within the same position.
  if (FDragging) Store(PosAt(X, Y));
}

void TTrackBar::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (FDragging) Store(PosAt(X, Y));
  // Cleared before the inherited call, so code run from there finds the drag finished.
  FDragging = false;
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

// ---------------------------------------------------------------------------
// THeaderSection
// ---------------------------------------------------------------------------
VCL_CLASS_EX(THeaderSection, TCollectionItem, &DefaultFactory<THeaderSection>, {
  Published<THeaderSection>(Rec)
      .Prop("Alignment", &THeaderSection::GetAlignment, &THeaderSection::SetAlignment).Default(taLeftJustify)
      .Prop("AllowClick", &THeaderSection::GetAllowClick, &THeaderSection::SetAllowClick).Default(true)
      .Prop("MaxWidth", &THeaderSection::GetMaxWidth, &THeaderSection::SetMaxWidth).Default(10000)
      .Prop("MinWidth", &THeaderSection::GetMinWidth, &THeaderSection::SetMinWidth).Default(0)
      .Prop("Style", &THeaderSection::GetStyle, &THeaderSection::SetStyle).Default(hsText)
      .Prop("Text", &THeaderSection::GetText, &THeaderSection::SetText)
      .Prop("Width", &THeaderSection::GetWidth, &THeaderSection::SetWidth).Default(50);
})

THeaderSection::THeaderSection(TCollection* Collection) : TCollectionItem(Collection) {}

void THeaderSection::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<THeaderSection*>(Source)) {
    // The limits are copied before the width because SetWidth clamps to them. With an old maximum
    // of 100, a source width of 300 would otherwise be cut to 100.
    FMinWidth = S->FMinWidth;
    FMaxWidth = S->FMaxWidth;
    SetText(S->FText);
    SetWidth(S->FWidth);
    SetAlignment(S->FAlignment);
    SetStyle(S->FStyle);
    FAllowClick = S->FAllowClick;
    return;
  }
  TCollectionItem::Assign(Source);
}

String THeaderSection::GetDisplayName() const {
  return FText.empty() ? TCollectionItem::GetDisplayName() : FText;
}

void THeaderSection::SetText(const String& V) {
  if (FText == V) return;
  FText = V;
  Changed(false);
}
void THeaderSection::SetWidth(Integer V) {
  // std::clamp needs its upper bound to be no less than its lower one, so the minimum wins if the
  // two fields are ever out of order.
  V = std::clamp(V, FMinWidth, std::max(FMinWidth, FMaxWidth));
  if (FWidth == V) return;
  FWidth = V;
  // True reports a change to the whole collection, since a new width shifts the sections to its
  // right; text, alignment and style affect just their own section.
  Changed(true);
}
// The minimum takes precedence over the maximum. Raising it to 50 over a maximum of 30 lifts the
// maximum to 50, whereas SetMaxWidth(30) under a minimum of 50 stores 50. Both setters then pass
// the current width through SetWidth to bring it inside the new limits.
void THeaderSection::SetMinWidth(Integer V) {
  FMinWidth = std::max(V, 0);
  if (FMaxWidth < FMinWidth) FMaxWidth = FMinWidth;
  SetWidth(FWidth);
}
void THeaderSection::SetMaxWidth(Integer V) {
  FMaxWidth = std::max(V, FMinWidth);
  SetWidth(FWidth);
}
void THeaderSection::SetAlignment(TAlignment V) {
  if (FAlignment == V) return;
  FAlignment = V;
  Changed(false);
}
void THeaderSection::SetStyle(THeaderSectionStyle V) {
  if (FStyle == V) return;
  FStyle = V;
  Changed(false);
}

// Adds up the widths of the sections before this one, so widths of 50, 80 and 30 put the third at
// 130. Nothing is cached, so resizing or reordering leaves no offsets to update. A section without
// a collection is at 0.
Integer THeaderSection::Left() const {
  Integer X = 0;
  if (TCollection* C = Collection())
    for (Integer I = 0; I < Index(); ++I) X += static_cast<THeaderSection*>(C->GetItem(I))->FWidth;
  return X;
}

// ---------------------------------------------------------------------------
// THeaderSections
// ---------------------------------------------------------------------------
VCL_CLASS_EX(THeaderSections, TCollection, nullptr, (void)0)

THeaderSections::THeaderSections(THeaderControl* HeaderControl)
    : TCollection(THeaderSection::StaticClass()), FHeaderControl(HeaderControl) {}

TPersistent* THeaderSections::GetOwner() const { return FHeaderControl; }

// The changed item is ignored and the whole header is repainted.
void THeaderSections::Update(TCollectionItem*) {
  if (FHeaderControl) FHeaderControl->Invalidate();
}

// ---------------------------------------------------------------------------
// THeaderControl
// ---------------------------------------------------------------------------
VCL_CLASS_EX(THeaderControl, TCustomControl, &DefaultFactory<THeaderControl>, {
  Published<THeaderControl>(Rec)
      .Redeclare("ParentColor").Default(false)
      .Prop("Align", &THeaderControl::GetAlign, &THeaderControl::SetAlign).Default(alTop)
      .Prop("Sections", &THeaderControl::GetSections, &THeaderControl::SetSections)
      .Prop("OnDrawSection", &THeaderControl::OnDrawSection).Type(NamedEventType<TDrawSectionEvent>("TDrawSectionEvent"))
      .Prop("OnSectionClick", &THeaderControl::OnSectionClick).Type(NamedEventType<TSectionNotifyEvent>("TSectionNotifyEvent"))
      .Prop("OnSectionResize", &THeaderControl::OnSectionResize).Type(NamedEventType<TSectionNotifyEvent>("TSectionNotifyEvent"))
      .Prop("OnSectionTrack", &THeaderControl::OnSectionTrack).Type(NamedEventType<TSectionTrackEvent>("TSectionTrackEvent"));
})

THeaderControl::THeaderControl(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csOpaque};
  FColor = clBtnFace;
  FParentColor = false;
  // Paint and SectionAt use FSections without a null check, so it is created here in the
  // constructor and kept until the destructor.
  FSections = std::make_unique<THeaderSections>(this);
  SetBounds(0, 0, 170, 17);
  SetAlign(alTop);
}

THeaderControl::~THeaderControl() {
  // Marks the control as being destroyed before its sections go, as Update can still call back
  // into the header through FHeaderControl.
  Destroying();
  FSections.reset();
}

// The grip around a section's right edge is tested before its interior, and it reaches into the
// next section. With widths 50 and 80, X from 47 to 53 is the first section's edge, and 54 is the
// inside of the second. Returns null past the last section's grip.
THeaderSection* THeaderControl::SectionAt(Integer X, bool& Edge) const {
  Edge = false;
  for (Integer I = 0; I < FSections->Count(); ++I) {
    THeaderSection* S = FSections->Items(I);
    Integer R = S->Right();
    if (X >= R - EdgeGrip && X <= R + EdgeGrip) {
      Edge = true;
      return S;
    }
    if (X >= S->Left() && X < R) return S;
  }
  return nullptr;
}

void THeaderControl::Paint() {
  TCanvas* C = Canvas();
  FillSolid(C, GetClientRect(), GetColor());
  C->Font()->Assign(GetFont());
  for (Integer I = 0; I < FSections->Count(); ++I) {
    THeaderSection* S = FSections->Items(I);
    TRect R(S->Left(), 0, S->Right(), ClientHeight());
    bool Pressed = S == FPressed;
    if (S->GetStyle() == hsOwnerDraw) {
      // Saving and restoring the device context keeps what an OnDrawSection handler selects or
      // clips from affecting the sections drawn after it.
      Integer Level = C->DC()->Save();
      DrawSection(S, R, Pressed);
      C->DC()->Restore(Level);
    } else {
      FillSolid(C, R, Pressed ? clBtnShadow : GetColor());
      Integer W = C->TextWidth(S->GetText());
      // Text keeps 4 pixels from the side it is aligned to. In a section from 0 to 50, text 20
      // wide starts at 4, at 26 when right-aligned and at 15 when centred. Text too wide for the
      // section is clipped by the rectangle passed to TextRect.
      Integer X = R.Left + 4;
      if (S->GetAlignment() == taRightJustify) X = R.Right - 4 - W;
      else if (S->GetAlignment() == taCenter) X = (R.Left + R.Right - W) / 2;
      // With a clear brush the text leaves the normal or pressed fill standing behind it. The
      // height of a fixed sample, not of the section's own text, puts all captions on one line.
      C->Brush()->SetStyle(bsClear);
      C->TextRect(TRect(R.Left + 2, R.Top, R.Right - 2, R.Bottom), X, (R.Height() - C->TextHeight("Wg")) / 2,
                  S->GetText());
    }
    C->Pen()->SetColor(clBtnShadow);
    C->MoveTo(R.Right - 1, 0);
    C->LineTo(R.Right - 1, R.Bottom);
  }
}

void THeaderControl::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  bool Edge = false;
  THeaderSection* S = SectionAt(X, Edge);
  if (!S) return;
  // An edge can be dragged even where AllowClick is false. FTracking and FPressed are set in
  // separate branches, so one press begins a resize or a click, not both.
  if (Edge) {
    FTracking = S;
    SectionTrack(S, S->GetWidth(), tsTrackBegin);
  } else if (S->GetAllowClick()) {
    FPressed = S;
    Invalidate();
  }
}

void THeaderControl::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if (!FTracking) return;
  // The width is the distance from the section's left side to the pointer, clamped by SetWidth.
  // For a section starting at 50, X = 120 gives 70, and X = 30 gives -20, which becomes MinWidth.
  // The event below therefore reports the width in effect, not the one asked for.
  FTracking->SetWidth(X - FTracking->Left());
  SectionTrack(FTracking, FTracking->GetWidth(), tsTrackMove);
}

void THeaderControl::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (THeaderSection* S = FTracking) {
    // Cleared before the events, so a mouse move arriving while a handler runs no longer resizes
    // the section. OnSectionTrack with tsTrackEnd comes before OnSectionResize.
    FTracking = nullptr;
    S->SetWidth(X - S->Left());
    SectionTrack(S, S->GetWidth(), tsTrackEnd);
    SectionResize(S);
  } else if (THeaderSection* P = FPressed) {
    FPressed = nullptr;
    Invalidate();
    bool Edge = false;
    // A click counts when the release finds the same section as the press; dragging off it first
    // cancels the click. The section's own right grip still counts as the section.
    if (SectionAt(X, Edge) == P) SectionClick(P);
  }
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

void THeaderControl::SectionClick(THeaderSection* Section) {
  if (OnSectionClick) OnSectionClick(this, Section);
}
void THeaderControl::SectionResize(THeaderSection* Section) {
  if (OnSectionResize) OnSectionResize(this, Section);
}
void THeaderControl::SectionTrack(THeaderSection* Section, Integer Width, TSectionTrackState State) {
  if (OnSectionTrack) OnSectionTrack(this, Section, Width, State);
}
void THeaderControl::DrawSection(THeaderSection* Section, const TRect& Rect, bool Pressed) {
  if (OnDrawSection) OnDrawSection(this, Section, Rect, Pressed);
}

// ---------------------------------------------------------------------------
// TAnimate
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TAnimate, TWinControl, &DefaultFactory<TAnimate>, {
  Published<TAnimate>(Rec)
      .Prop("Active", &TAnimate::GetActive, &TAnimate::SetActive).Default(false)
      .Prop("AutoSize", &TAnimate::GetAutoSize, &TAnimate::SetAutoSize).Default(true)
      .Prop("Center", &TAnimate::GetCenter, &TAnimate::SetCenter).Default(true)
      .Prop("CommonAVI", &TAnimate::GetCommonAVI, &TAnimate::SetCommonAVI).Default(aviNone)
      .Prop("FileName", &TAnimate::GetFileName, &TAnimate::SetFileName)
      .Prop("Repetitions", &TAnimate::GetRepetitions, &TAnimate::SetRepetitions).Default(0)
      .Prop("StartFrame", &TAnimate::GetStartFrame, &TAnimate::SetStartFrame).Default(1)
      .Prop("StopFrame", &TAnimate::GetStopFrame, &TAnimate::SetStopFrame).Default(0)
      .Prop("Timers", &TAnimate::GetTimers, &TAnimate::SetTimers).Default(false)
      .Prop("Transparent", &TAnimate::GetTransparent, &TAnimate::SetTransparent).Default(true)
      .Prop("OnClose", &TAnimate::OnClose)
      .Prop("OnOpen", &TAnimate::OnOpen)
      .Prop("OnStart", &TAnimate::OnStart)
      .Prop("OnStop", &TAnimate::OnStop);
})

TAnimate::TAnimate(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 100, 80); }

// SetActive(true), SetOpen(true), Play and Seek all end here. The message uses ClassName(), so a
// descendant is reported under its own name.
void TAnimate::NoPlayer() const {
  throw EInvalidOperation("There is no video clip player on this platform: " + ClassName() +
                          " cannot open or play a clip");
}

// Turning off what never runs is allowed.
void TAnimate::SetActive(bool V) {
  if (V) NoPlayer();
}
void TAnimate::SetOpen(bool V) {
  if (V) NoPlayer();
}
void TAnimate::Play(Integer, Integer, Integer) { NoPlayer(); }
void TAnimate::Seek(Integer) { NoPlayer(); }
// Reset and Stop do nothing, as no clip can be open or running; callers may use them without
// handling an exception.
void TAnimate::Reset() {}
void TAnimate::Stop() {}

}  // namespace vcl
