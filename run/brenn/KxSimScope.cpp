// The trend scope: sample buffers, the full redraw and the scrolling tick.
#include "KxSimScope.h"

#include <algorithm>
#include <cmath>

#include "KxBrennConst.h"
#include "SysUtils.h"
#include "TypInfo.h"

namespace kx {

// Keeps a buffer of samples for each trace line and paints them into an off-screen bitmap, which
// Paint copies to the canvas. The picture comes about in two ways: Clear rebuilds it from the
// stored samples, while UpdateScope shifts it left, draws the strip that came free and then stores
// the new samples. Both work with FPixelsPerStep and FBaseLineRow, which UpdateComputedValues
// derives from the settings and the control's size. FReady holds back drawing until construction
// is done.
VCL_ENUM(TKxScopeLineUnit, jluPercent, jluAbsolute)
VCL_ENUM(TKxSimScopeDisplayUnit, jduPixels, jduLogical)

VCL_CLASS_EX(TKxScopeLine, TCollectionItem, &DefaultFactory<TKxScopeLine>, {
  using C = TKxScopeLine;
  Published<C>(Rec)
      .Prop("Name", &C::GetName, &C::SetName)
      .Prop("Color", &C::GetColor, &C::SetColor).Type(TypeInfoColor()).Default(clLime)
      .Prop("Position", &C::GetPosition, &C::SetPosition).Default(50)
      .Prop("PositionUnit", &C::GetPositionUnit, &C::SetPositionUnit).Default(jluPercent);
})
VCL_CLASS_EX(TKxScopeLines, TOwnedCollection, nullptr, (void)0)

VCL_CLASS_EX(TKxSimScope, TGraphicControl, &DefaultFactory<TKxSimScope>, {
  using C = TKxSimScope;
  Published<C>(Rec)
      .RedeclareDefaults({{"Width", 208}, {"Height", 120}, {"ParentColor", 0}, {"Color", clBlack}})
      .Prop("Active", &C::GetActive, &C::SetActive).Default(0)
      .Prop("BaseColor", &C::GetBaseColor, &C::SetBaseColor).Type(TypeInfoColor()).Default(clRed)
      .Prop("BaseLine", &C::GetBaseLine, &C::SetBaseLine).Default(50)
      .Prop("BaseLineUnit", &C::GetBaseLineUnit, &C::SetBaseLineUnit).Default(jluPercent)
      .Prop("DisplayUnits", &C::GetDisplayUnits, &C::SetDisplayUnits).Default(jduPixels)
      .Prop("GridColor", &C::GetGridColor, &C::SetGridColor).Type(TypeInfoColor()).Default(clGreen)
      .Prop("GridSize", &C::GetGridSize, &C::SetGridSize).Default(16).Stored(false)
      .Prop("HorizontalGridSize", &C::GetHorizontalGridSize, &C::SetHorizontalGridSize).Default(16)
      .Prop("Interval", &C::GetInterval, &C::SetInterval).Default(50)
      .Prop("Lines", &C::GetLines, &C::SetLines)
      .Prop("Minimum", &C::GetMinimum, &C::SetMinimum).Default(0)
      .Prop("Maximum", &C::GetMaximum, &C::SetMaximum).Default(120)
      .Prop("TotalTimeSteps", &C::GetTotalTimeSteps, &C::SetTotalTimeSteps).Default(208)
      .Prop("UpdateTimeSteps", &C::GetUpdateTimeSteps, &C::SetUpdateTimeSteps).Default(2)
      .Prop("VerticalGridSize", &C::GetVerticalGridSize, &C::SetVerticalGridSize).Default(16)
      .Prop("OnUpdate", &C::OnUpdate);
})

namespace {
// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2, 3.5 gives 4. The
// result must fit an Integer, so callers bound V first.
Integer ScopeRound(double V) { return Integer(std::nearbyint(V)); }
// Values far outside the range still land on a row that can be drawn to
// and computed with: the distance is held well within an Integer.
Integer ScopeRoundFar(double V) { return ScopeRound(std::clamp(V, -1e7, 1e7)); }
}  // namespace

// ---------------------------------------------------------------------------
// TKxScopeLineValues
// ---------------------------------------------------------------------------
void TKxScopeLineValues::Add(Integer Value) {
  if (FCapacity == 0) return;  // a buffer without room keeps nothing
  if (FCount < FCapacity) {
    // Until the ring is full its samples lie oldest first from index 0.
    if (size_t(FCount) < FValues.size())
      FValues[size_t(FCount)] = Value;
    else
      FValues.push_back(Value);
    ++FCount;
  } else {
    // FStart marks the oldest sample, which is replaced before the mark moves on. With 1, 2, 3 in
    // a full ring of three, adding 4 leaves 4, 2, 3 and FStart 1, so GetItem(0) now reads 2.
    FValues[size_t(FStart)] = Value;
    FStart = (FStart + 1) % FCount;
  }
}

Integer TKxScopeLineValues::GetItem(Integer I) const {
  // An empty buffer rejects every index here, which also keeps the modulo below from dividing by
  // zero.
  if (I < 0 || I >= FCount) throw EKxSimError(Format(RsESimEmptyScope, {I, FCount}));
  return FValues[size_t((I + FStart) % FCount)];
}

void TKxScopeLineValues::Clear() {
  // The vector keeps its storage, and Add overwrites it from index 0. FStart has to go back to 0
  // with the count, since a ring that is not yet full is read from there. With capacity 1 a single
  // zero remains, with capacity 0 none.
  FCount = 0;
  FStart = 0;
  Add(0);
  Add(0);
}

void TKxScopeLineValues::SetCapacity(Integer Value) {
  if (Value < 0) throw EKxSimError(Format(RsESimAtLeast, {String("Capacity"), Value, 0}));
  if (Value == FCapacity) return;
  // The samples are laid out oldest first again, so that the ring stays in
  // order whether it grows or shrinks; room is taken only as samples come.
  const Integer Keep = std::min(FCount, Value);
  std::vector<Integer> V;
  V.reserve(size_t(Keep));
  // GetItem still needs the old count and start, so the fields change only after this loop.
  // Shrinking 1, 2, 3, 4, 5 to three reads items 2 to 4 and keeps 3, 4, 5.
  for (Integer I = 0; I < Keep; ++I) V.push_back(GetItem(FCount - Keep + I));
  FValues.swap(V);
  FCapacity = Value;
  FCount = Keep;
  FStart = 0;
}

// Copies the ring exactly as it lies, start index included, so no reordering is needed. The target
// takes over the source's capacity too.
void TKxScopeLineValues::Assign(const TKxScopeLineValues& Source) {
  FValues = Source.FValues;
  FCapacity = Source.FCapacity;
  FCount = Source.FCount;
  FStart = Source.FStart;
}

// ---------------------------------------------------------------------------
// TKxScopeLine, TKxScopeLines
// ---------------------------------------------------------------------------
TKxScopeLine::TKxScopeLine(TCollection* Collection)
    : TCollectionItem(Collection), FValues(std::make_unique<TKxScopeLineValues>()) {
  // A line made with a bare new is announced to its collection before this
  // constructor runs: it takes the scope's width in time steps here.
  if (auto* Lines = dynamic_cast<TKxScopeLines*>(Collection); Lines && Lines->Scope())
    FValues->SetCapacity(std::max(Lines->Scope()->GetTotalTimeSteps(), 0));
}

TKxScopeLine::~TKxScopeLine() = default;

// Copies the samples along with the settings. A source of another type, or null, fails the cast
// and goes to the base class.
void TKxScopeLine::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TKxScopeLine*>(Source)) {
    FName = S->FName;
    FColor = S->FColor;
    FPosition = S->FPosition;
    FPositionUnit = S->FPositionUnit;
    FValues->Assign(*S->FValues);
    return;
  }
  TCollectionItem::Assign(Source);
}

String TKxScopeLine::GetDisplayName() const { return FName.empty() ? TCollectionItem::GetDisplayName() : FName; }

// The item class passed here makes the inherited Add create TKxScopeLine objects, which the
// static_casts in Add and GetItem depend on.
TKxScopeLines::TKxScopeLines(TKxSimScope* AOwner)
    : TOwnedCollection(AOwner, TKxScopeLine::StaticClass()), FScope(AOwner) {}

Integer TKxScopeLines::IndexOfName(const String& Name) const {
  for (Integer I = 0; I < Count(); ++I)
    if (GetItem(I)->GetName() == Name) return I;
  return -1;
}

void TKxScopeLines::ClearValues() {
  for (Integer I = 0; I < Count(); ++I) GetItem(I)->Clear();
}

void TKxScopeLines::Notify(TCollectionItem* Item, TCollectionNotification Action) {
  TOwnedCollection::Notify(Item, Action);
  // Only a line whose construction has finished is a TKxScopeLine here.
  if (Action == cnAdded && FScope)
    if (auto* L = dynamic_cast<TKxScopeLine*>(Item)) L->Values().SetCapacity(std::max(FScope->GetTotalTimeSteps(), 0));
}

// ---------------------------------------------------------------------------
// TKxSimScope
// ---------------------------------------------------------------------------
TKxSimScope::TKxSimScope(TComponent* AOwner)
    : TGraphicControl(AOwner),
      FBitmap(std::make_unique<TBitmap>()),
      FTimer(std::make_unique<TTimer>(nullptr)),
      FLines(std::make_unique<TKxScopeLines>(this)) {
  ControlStyle.Include(csFramed);
  ControlStyle.Include(csOpaque);
  FTimer->SetEnabled(false);
  FTimer->SetInterval(Cardinal(FInterval) * 10);
  // The interval property counts units of 10 ms, so the default of 50 gives a tick every 500 ms
  // once the timer is enabled.
  FTimer->SetOnTimer(TNotifyEvent::Bind<&TKxSimScope::DrawTimerTimer>(this));
  TCanvas* Cv = FBitmap->Canvas();
  Cv->Brush()->SetStyle(bsSolid);
  Cv->Pen()->SetStyle(psSolid);
  Cv->Pen()->SetWidth(1);
  SetColor(clBlack);
  // FReady is still false, so the Clear inside SetBounds returns at once. The first picture is
  // drawn by the explicit call below, when bitmap and range are set.
  SetBounds(Left(), Top(), 208, 120);
  FReady = true;
  Clear();
}

// Members are destroyed in reverse order, FLines before FTimer. Stopping and unbinding the timer
// first keeps a tick from reaching lines that are already gone.
TKxSimScope::~TKxSimScope() {
  FTimer->SetEnabled(false);
  FTimer->SetOnTimer(TNotifyEvent());
}

void TKxSimScope::DrawTimerTimer(TObject*) { UpdateScope(); }

// Samples taken before loading ended are dropped: the traces start again from zeros with the
// loaded settings.
void TKxSimScope::Loaded() {
  TGraphicControl::Loaded();
  ClearValues();
  FReady = true;
  UpdateDisplay(true);
}

bool TKxSimScope::CanDraw() const { return FReady && Width() > 0 && Height() > 0; }

// In pixel units the range follows the new size, so one unit is one pixel row and one time step
// one column. In logical units the range stays and only the scale changes. Clear comes last
// because it needs the new bitmap and range.
void TKxSimScope::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  TGraphicControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  FBitmap->SetSize(std::max(Width(), 0), std::max(Height(), 0));
  if (!Logical()) {
    FMinimum = 0;
    FMaximum = Height();
    // A control without width keeps one step, so the step size stays finite.
    FTotalTimeSteps = std::max(Width(), 1);
  }
  Clear();
}

void TKxSimScope::Paint() {
  // Catches a bitmap that no longer matches the control's size and rebuilds the picture before it
  // is copied out.
  if (FBitmap->GetWidth() != Width() || FBitmap->GetHeight() != Height()) {
    FBitmap->SetSize(std::max(Width(), 0), std::max(Height(), 0));
    FReady = true;
    Clear();
  }
  FReady = true;
  Canvas()->Draw(0, 0, FBitmap.get());
}

// Without a parent nothing happens, not even the recalculation in Clear; a changed setting then
// waits for the next Clear.
void TKxSimScope::UpdateDisplay(bool Redraw) {
  if (!Parent()) return;
  if (Redraw) Clear();
  Invalidate();
}

void TKxSimScope::UpdateComputedValues() {
  FBaseLineRow = ValueRow(FBaseLineUnit, FBaseLine);
  FPixelsPerStep = FTotalTimeSteps > 0 ? double(Width()) / FTotalTimeSteps : 0;
  // A tick that would advance less than 2 pixels is set to 2 steps: at 1 pixel per step, a setting
  // of 1 becomes 2. This changes the setting itself, so the property reads 2 afterwards.
  if (FUpdateTimeSteps * FPixelsPerStep < 2) FUpdateTimeSteps = 2;
}

// Rows count downwards, hence the subtraction from the height. With a height of 120, 25 percent
// lies at 120 - 30 = row 90, as does an absolute 50 in a range of 0 to 200. Values outside the
// range give rows outside the picture. The sums run in double so that large values cannot
// overflow.
Integer TKxSimScope::ValueRow(TKxScopeLineUnit Unit, Integer Value) const {
  const Integer H = Height();
  if (Unit == jluPercent) return H - ScopeRoundFar(double(Value) * H / 100);
  const double Span = double(FMaximum) - FMinimum;
  // A range without extent shows every value on the bottom row; a
  // Maximum below Minimum turns the picture upside down.
  if (Span == 0) return H;
  return H - ScopeRoundFar((double(Value) - FMinimum) * H / Span);
}

Integer TKxSimScope::GetLinePixelPosition(const TKxScopeLine* Line, Integer Value) const {
  return ValueRow(Line ? Line->GetPositionUnit() : jluPercent, Value);
}

void TKxSimScope::HorizontalGrid(Integer FromX, Integer ToX) {
  TCanvas* Cv = FBitmap->Canvas();
  const Integer H = Height();
  const double Span = double(FMaximum) - FMinimum;
  // A range without extent gives no spacing to work with, so the base line is left out along with
  // the grid.
  if (Span == 0 || FHorizontalGridSize <= 0) return;
  // Lines closer than a pixel fill every row: the walk never takes more
  // steps than the picture has rows.
  const double G = std::max(std::fabs(double(H) * FHorizontalGridSize / Span), 1.0);
  Cv->Pen()->SetColor(FGridColor);
  double Y = FBaseLineRow;
  // A base line far above or below the picture: the walk starts at the
  // last line outside it, leaving out lines that could not be seen.
  if (Y < -G) Y += std::floor((-G - Y) / G) * G;
  // Walks down from the base line, then up from it below, so the grid stays aligned to the base
  // line rather than to the picture's edge.
  while (Y < H) {
    Y += G;
    Cv->MoveTo(FromX, ScopeRound(Y));
    Cv->LineTo(ToX, ScopeRound(Y));
  }
  Y = FBaseLineRow;
  // Skips whole spacings only, which keeps the lines in place. With height 120, spacing 16 and the
  // base line at 200, four spacings are skipped to 136, and the first line lands on 120.
  if (Y > H + G) Y -= std::floor((Y - H - G) / G) * G;
  while (Y > 0) {
    Y -= G;
    Cv->MoveTo(FromX, ScopeRound(Y));
    Cv->LineTo(ToX, ScopeRound(Y));
  }
  // The base line is drawn last so that it lies over the grid.
  Cv->Pen()->SetColor(FBaseColor);
  Cv->MoveTo(FromX, FBaseLineRow);
  Cv->LineTo(ToX, FBaseLineRow);
}

void TKxSimScope::Clear() {
  if (!FReady) return;
  UpdateComputedValues();
  // The redraw puts a grid line at the right edge, so the count for the next one starts afresh.
  // This and the computed values are brought up to date even when the control has no area to draw
  // on.
  FTicksSinceGrid = 1;
  if (!CanDraw()) return;
  TCanvas* Cv = FBitmap->Canvas();
  const Integer W = Width(), H = Height();
  const double P = FPixelsPerStep;
  Cv->Brush()->SetStyle(bsSolid);
  Cv->Brush()->SetColor(GetColor());
  Cv->FillRect(TRect(0, 0, W + 1, H + 1));
  Cv->Pen()->SetColor(FGridColor);
  // At least one pixel per step, or a tiny scale would make the loop below crawl or never end.
  const double Step = std::max(FVerticalGridSize * P, 1.0);
  if (FVerticalGridSize > 0)
    for (double X = W; X > 0; X -= Step) {
      Cv->MoveTo(ScopeRound(X - 1), 0);
      Cv->LineTo(ScopeRound(X - 1), H);
    }
  HorizontalGrid(0, W);
  for (Integer L = 0; L < FLines->Count(); ++L) {
    TKxScopeLine* Line = FLines->GetItem(L);
    TKxScopeLineValues& V = Line->Values();
    if (V.Count() == 0) {
      V.Clear();
      continue;
    }
    Cv->Pen()->SetColor(Line->GetColor());
    // Aligns the samples to the right: with 208 steps, 50 samples and 1 pixel per step, the trace
    // starts at column 158.
    double X = (double(FTotalTimeSteps) - V.Count()) * P;
    Cv->MoveTo(ScopeRound(X), GetLinePixelPosition(Line, V.GetItem(0)));
    // Takes one sample per tick's worth of steps. With 50 samples and 2 steps it visits items 1, 3
    // and so on up to 47, moving X by 2 steps each time.
    for (Integer I = FUpdateTimeSteps - 1; I < V.Count() - 1; I += FUpdateTimeSteps) {
      X += FUpdateTimeSteps * P;
      Cv->LineTo(ScopeRound(X), GetLinePixelPosition(Line, V.GetItem(I)));
    }
  }
}

void TKxSimScope::UpdateScope() {
  const double P = FPixelsPerStep;
  const Integer W = Width(), H = Height();
  // Width in pixels of the strip one tick adds, never wider than the control.
  const Integer S = ScopeRound(std::min(FUpdateTimeSteps * P, double(std::max(W, 0))));
  if (CanDraw() && S > 0) {
    TCanvas* Cv = FBitmap->Canvas();
    // The shift must come before the fill, which erases the strip on the right that was just
    // copied leftwards.
    Cv->CopyRect(TRect(0, 0, W - S, H), Cv, TRect(S, 0, W, H));
    Cv->Brush()->SetStyle(bsSolid);
    Cv->Brush()->SetColor(GetColor());
    Cv->FillRect(TRect(W - S, 0, W, H));
    // Ticks between two vertical grid lines: a grid size of 16 at 1 pixel per step with a strip of
    // 2 pixels gives 8. As the count starts at 1, the line comes on the eighth tick, when the
    // previous one has moved 16 pixels.
    const Integer N = ScopeRoundFar(FVerticalGridSize * P / S);
    if (FTicksSinceGrid >= N) {
      Cv->Pen()->SetColor(FGridColor);
      Cv->MoveTo(W - 1, 0);
      Cv->LineTo(W - 1, H);
      FTicksSinceGrid = 0;
    }
    FTicksSinceGrid += 1;
    HorizontalGrid(W - S, W);
    for (Integer L = 0; L < FLines->Count(); ++L) {
      TKxScopeLine* Line = FLines->GetItem(L);
      const TKxScopeLineValues& V = Line->Values();
      const Integer R0 = GetLinePixelPosition(Line, Line->GetPosition());
      // While a line holds fewer samples than two ticks' worth, its oldest
      // sample (or, with none, the position) stands in for the missing ones.
      const auto RowBack = [&](Int64 Back) {
        if (V.Count() == 0) return R0;
        return GetLinePixelPosition(Line, V.GetItem(Integer(std::max<Int64>(V.Count() - Back, 0))));
      };
      // The buffer holds earlier ticks only at this point. With 2 steps per tick and 10 samples,
      // item 8 is the value of the last tick and item 6 that of the one before. Int64 keeps the
      // doubling from overflowing.
      const Integer R1 = RowBack(FUpdateTimeSteps), R2 = RowBack(2 * Int64(FUpdateTimeSteps));
      Cv->Pen()->SetColor(Line->GetColor());
      // Starts one strip inside the shifted picture, so that the new piece joins the trace already
      // there.
      Cv->MoveTo(W - 2 * S, R2);
      Cv->LineTo(W - S, R1);
      Cv->LineTo(W, R0);
    }
  }
  for (Integer L = 0; L < FLines->Count(); ++L) {
    TKxScopeLine* Line = FLines->GetItem(L);
    // Past the buffer's capacity every further sample only overwrites one
    // of the same value.
    const Integer Adds = std::min(FUpdateTimeSteps, Line->Values().GetCapacity());
    // The position is stored once per time step, not once per tick, so that Clear can place
    // samples by their index. This has to follow the drawing, which reads the older samples, and
    // it happens even when nothing could be drawn.
    for (Integer I = 0; I < Adds; ++I) Line->Values().Add(Line->GetPosition());
  }
  Invalidate();
  // Fires after the sample is stored, so a Position set by the handler shows up on the next tick.
  if (OnUpdate) OnUpdate(this);
}

void TKxSimScope::ClearValues() { FLines->ClearValues(); }

void TKxSimScope::SetActive(bool V) {
  if (V == FActive) return;
  FActive = V;
  // SetUpdateTimeSteps only stores its value, so the minimum advance is applied here before
  // ticking starts.
  UpdateComputedValues();
  FTimer->SetInterval(Cardinal(FInterval) * 10);
  FTimer->SetEnabled(V);
}

void TKxSimScope::SetInterval(Integer V) {
  if (V < 1) throw EKxSimError(Format(RsESimAtLeast, {String("Interval"), V, 1}));
  // The timer counts milliseconds in a Cardinal.
  constexpr Integer MaxInterval = Integer(0xFFFFFFFFu / 10);
  if (V > MaxInterval) throw EKxSimError(Format(RsESimAtMost, {String("Interval"), V, MaxInterval}));
  if (V == FInterval) return;
  // Both range checks have passed by now, so a rejected value leaves the timer running untouched.
  // It is switched on again only if the scope is active.
  FTimer->SetEnabled(false);
  UpdateComputedValues();
  FTimer->SetInterval(Cardinal(V) * 10);
  FInterval = V;
  FTimer->SetEnabled(FActive);
}

void TKxSimScope::SetBaseColor(TColor V) {
  if (V == FBaseColor) return;
  FBaseColor = V;
  UpdateDisplay(true);
}

void TKxSimScope::SetGridColor(TColor V) {
  if (V == FGridColor) return;
  FGridColor = V;
  UpdateDisplay(true);
}

void TKxSimScope::SetBaseLine(Integer V) {
  FBaseLine = V;
  // Needed besides UpdateDisplay, which skips the recalculation while there is no parent.
  UpdateComputedValues();
  UpdateDisplay(true);
}

void TKxSimScope::SetBaseLineUnit(TKxScopeLineUnit V) {
  if (V == FBaseLineUnit) return;
  FBaseLineUnit = V;
  UpdateDisplay(true);
}

void TKxSimScope::SetDisplayUnits(TKxSimScopeDisplayUnit V) {
  if (V == FDisplayUnits) return;
  FDisplayUnits = V;
  // Going back to pixels discards the logical range; going to logical keeps the present figures as
  // the starting range.
  if (!Logical()) {
    FMinimum = 0;
    FMaximum = Height();
    FTotalTimeSteps = std::max(Width(), 1);
  }
  UpdateDisplay(true);
}

void TKxSimScope::SetHorizontalGridSize(Integer V) {
  if (V <= 0 || V == FHorizontalGridSize) return;
  FHorizontalGridSize = V;
  UpdateDisplay(true);
}

void TKxSimScope::SetVerticalGridSize(Integer V) {
  if (V <= 0 || V == FVerticalGridSize) return;
  FVerticalGridSize = V;
  UpdateDisplay(true);
}

void TKxSimScope::SetGridSize(Integer V) {
  // Equal values are skipped only when both grid sizes already match; otherwise setting one common
  // size evens them out.
  if (V <= 0 || (V == FHorizontalGridSize && V == FVerticalGridSize)) return;
  FHorizontalGridSize = FVerticalGridSize = V;
  UpdateDisplay(true);
}

void TKxSimScope::SetMinimum(Integer V) {
  if (!Logical() || V == FMinimum) return;
  FMinimum = V;
  UpdateDisplay(true);
}

void TKxSimScope::SetMaximum(Integer V) {
  if (!Logical() || V == FMaximum) return;
  FMaximum = V;
  UpdateDisplay(true);
}

void TKxSimScope::SetTotalTimeSteps(Integer V) {
  // In pixel units the value is ignored before it is checked, so even 0 raises nothing there.
  if (!Logical() || V == FTotalTimeSteps) return;
  if (V < 1) throw EKxSimError(Format(RsESimAtLeast, {String("TotalTimeSteps"), V, 1}));
  FTotalTimeSteps = V;
  UpdateDisplay(true);
}

void TKxSimScope::SetUpdateTimeSteps(Integer V) {
  // Values below 1 are ignored. No redraw follows: the next tick uses the new step count.
  if (V > 0 && V != FUpdateTimeSteps) FUpdateTimeSteps = V;
}

void TKxSimScope::SetLines(TKxScopeLines* V) {
  // Copies the lines into the scope's own collection, so V stays with the caller.
  FLines->Assign(V);
  UpdateDisplay(true);
}

}  // namespace kx
