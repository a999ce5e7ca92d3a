/*
 * Lays a panel's child controls out in rows and can fit the panel's size to them. The settings
 * object reports each change through OnChangeProperty, which the panel hooks to ArrangeControls;
 * alignment and resizing lead there as well. Since arranging moves children and resizes the panel,
 * it can trigger itself, so FArranging blocks nested runs, while FArrangeLock lets callers hold it
 * during several changes. The settings keep reporting to the same panel for its whole life, as
 * assigning new ones only copies values.
 */
#include "KxPanel.h"

#include <algorithm>

#include "TypInfo.h"

namespace kx {

VCL_ENUM(TKxAutoSizePanel, asNone, asWidth, asHeight, asBoth)

VCL_CLASS_EX(TKxArrangeSettings, TPersistent, &DefaultFactory<TKxArrangeSettings>, {
  Published<TKxArrangeSettings>(Rec)
      .Prop("AutoArrange", &TKxArrangeSettings::GetAutoArrange, &TKxArrangeSettings::SetAutoArrange).Default(false)
      .Prop("AutoSize", &TKxArrangeSettings::GetAutoSize, &TKxArrangeSettings::SetAutoSize).Default(asNone)
      .Prop("BorderLeft", &TKxArrangeSettings::GetBorderLeft, &TKxArrangeSettings::SetBorderLeft).Default(0)
      .Prop("BorderTop", &TKxArrangeSettings::GetBorderTop, &TKxArrangeSettings::SetBorderTop).Default(0)
      .Prop("DistanceHorizontal", &TKxArrangeSettings::GetDistanceHorizontal,
            &TKxArrangeSettings::SetDistanceHorizontal).Default(0)
      .Prop("DistanceVertical", &TKxArrangeSettings::GetDistanceVertical, &TKxArrangeSettings::SetDistanceVertical)
      .Default(0)
      .Prop("MaxWidth", &TKxArrangeSettings::GetMaxWidth, &TKxArrangeSettings::SetMaxWidth).Default(0)
      .Prop("WrapControls", &TKxArrangeSettings::GetWrapControls, &TKxArrangeSettings::SetWrapControls).Default(true);
})

void TKxArrangeSettings::Changed() {
  if (OnChangeProperty) OnChangeProperty();
}

void TKxArrangeSettings::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxArrangeSettings*>(Source);
  if (!S) {
    TPersistent::Assign(Source);
    return;
  }
  // Copies the fields directly instead of using the setters, so the panel arranges once at the end
  // rather than after each value. OnChangeProperty is not copied and stays tied to its own panel.
  FAutoArrange = S->FAutoArrange;
  FAutoSize = S->FAutoSize;
  FWrapControls = S->FWrapControls;
  FBorderLeft = S->FBorderLeft;
  FBorderTop = S->FBorderTop;
  FDistanceVertical = S->FDistanceVertical;
  FDistanceHorizontal = S->FDistanceHorizontal;
  FMaxWidth = S->FMaxWidth;
  Changed();
}

// Generates the setters. Fix adjusts V before the comparison, so -5 for a border that is already 0
// becomes 0 and reports no change.
#define KX_ARRANGE_SETTER(Name, Type, Field, Fix) \
  void TKxArrangeSettings::Set##Name(Type V) {    \
    Fix;                                          \
    if (Field == V) return;                       \
    Field = V;                                    \
    Changed();                                    \
  }
KX_ARRANGE_SETTER(AutoArrange, bool, FAutoArrange, (void)0)
KX_ARRANGE_SETTER(AutoSize, TKxAutoSizePanel, FAutoSize, (void)0)
KX_ARRANGE_SETTER(WrapControls, bool, FWrapControls, (void)0)
KX_ARRANGE_SETTER(BorderLeft, Integer, FBorderLeft, V = std::max(0, V))
KX_ARRANGE_SETTER(BorderTop, Integer, FBorderTop, V = std::max(0, V))
KX_ARRANGE_SETTER(DistanceVertical, Integer, FDistanceVertical, V = std::max(0, V))
KX_ARRANGE_SETTER(DistanceHorizontal, Integer, FDistanceHorizontal, V = std::max(0, V))
KX_ARRANGE_SETTER(MaxWidth, Integer, FMaxWidth, V = std::max(0, V))
#undef KX_ARRANGE_SETTER

// ---------------------------------------------------------------------------
// TKxCustomPanel
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxCustomPanel, TKxExCustomPanel, nullptr,
             Published<TKxCustomPanel>(Rec).RedeclareDefaults({{"ParentColor", 0}, {"ParentBackground", 1}}))
VCL_CLASS_EX(TKxPanel, TKxCustomPanel, &DefaultFactory<TKxPanel>, {
  Published<TKxPanel>(Rec)
      .Prop("Alignment", &TKxPanel::GetAlignment, &TKxPanel::SetAlignment).Default(taCenter)
      .Prop("ArrangeSettings", &TKxPanel::GetArrangeSettings, &TKxPanel::SetArrangeSettings)
      .Prop("BevelInner", &TKxPanel::GetBevelInner, &TKxPanel::SetBevelInner).Default(bvNone)
      .Prop("BevelOuter", &TKxPanel::GetBevelOuter, &TKxPanel::SetBevelOuter).Default(bvRaised)
      .Prop("Caption", &TKxPanel::GetCaptionProp, &TKxPanel::SetCaption)
      .Prop("OnChangedHeight", &TKxPanel::OnChangedHeight)
      .Prop("OnChangedWidth", &TKxPanel::OnChangedWidth);
})

TKxCustomPanel::TKxCustomPanel(TComponent* AOwner)
    : TKxExCustomPanel(AOwner), FArrangeSettings(std::make_unique<TKxArrangeSettings>()) {
  FArrangeSettings->OnChangeProperty = [this]() { ArrangeControls(); };
}

// The hook captures this panel, so it is removed before the members and the base class are
// destroyed.
TKxCustomPanel::~TKxCustomPanel() { FArrangeSettings->OnChangeProperty = nullptr; }

void TKxCustomPanel::SetArrangeSettings(TKxArrangeSettings* V) {
  if (V) FArrangeSettings->Assign(V);
}

void TKxCustomPanel::EnableArrange() {
  // Arranges only when the last hold is released; a call without a matching DisableArrange does
  // not push the count below zero.
  if (FArrangeLock > 0 && --FArrangeLock == 0) ArrangeControls();
}

void TKxCustomPanel::ArrangeControls() {
  const TKxArrangeSettings& S = *FArrangeSettings;
  // FArranging stops the calls that come back through AlignControls and Resize while children or
  // the panel itself are being resized.
  if (!S.GetAutoArrange() || FArranging || FArrangeLock > 0 || ComponentState().Contains(csLoading)) return;
  FArranging = true;
  // Resets the flag on every way out, including an exception from an event handler, which would
  // otherwise leave arranging blocked.
  struct TDone {
    bool& F;
    ~TDone() { F = false; }
  } Done{FArranging};
  const bool SizeW = S.GetAutoSize() == asWidth || S.GetAutoSize() == asBoth;
  const bool SizeH = S.GetAutoSize() == asHeight || S.GetAutoSize() == asBoth;
  TRect Client = GetClientRect();
  AdjustClientRect(Client);
  // The width lost to bevels and borders, needed to convert between the panel's outer width and
  // the area for its children.
  const Integer Frame = Width() - Client.Width();
  // The right edge rows wrap at: the panel's own width unless it sizes its
  // width itself, then the maximum width (none when 0).
  Integer Limit = SizeW ? (S.GetMaxWidth() > 0 ? S.GetMaxWidth() - Frame : 0) : Client.Width();
  // X, Y and the maxima are relative to the client area; its left and top are added only when a
  // control is placed.
  Integer X = S.GetBorderLeft(), Y = S.GetBorderTop(), RowH = 0, MaxRight = 0, MaxBottom = 0;
  for (Integer I = 0; I < ControlCount(); ++I) {
    TControl* C = Controls(I);
    if (!C->GetVisible() && !ComponentState().Contains(csDesigning)) continue;
    // The first control of a row never wraps, however wide, so no empty row appears. With limit
    // 100, border and distances 5 and controls of 40 by 20, two fit at X = 5 and 50; the third
    // would end at 135 and moves to X = 5, Y = 30.
    if (S.GetWrapControls() && Limit > 0 && X > S.GetBorderLeft() && X + C->Width() > Limit) {
      X = S.GetBorderLeft();
      Y += RowH + S.GetDistanceVertical();
      RowH = 0;
    }
    C->SetBounds(Client.Left + X, Client.Top + Y, C->Width(), C->Height());
    MaxRight = std::max(MaxRight, X + C->Width());
    MaxBottom = std::max(MaxBottom, Y + C->Height());
    // The tallest control decides how far down the next row starts.
    RowH = std::max(RowH, C->Height());
    X += C->Width() + S.GetDistanceHorizontal();
  }
  if (SizeW) {
    // The left border is repeated on the right. In the example above MaxRight is 90, so with a
    // frame of 4 the width becomes 90 + 5 + 4 = 99.
    Integer W = MaxRight + S.GetBorderLeft() + Frame;
    if (S.GetMaxWidth() > 0) W = std::min(W, S.GetMaxWidth());
    // The event fires only for a real change, and after the new width is set.
    if (W != Width()) {
      SetWidth(W);
      if (OnChangedWidth) OnChangedWidth(this, W);
    }
  }
  if (SizeH) {
    // The top border is repeated at the bottom: MaxBottom 50, border 5 and a frame of 4 give 59.
    Integer H = MaxBottom + S.GetBorderTop() + (Height() - Client.Height());
    if (H != Height()) {
      SetHeight(H);
      if (OnChangedHeight) OnChangedHeight(this, H);
    }
  }
}

void TKxCustomPanel::AlignControls(TControl* AControl, TRect& Rect) {
  // The inherited alignment runs first, so the rows have the final say on where the controls
  // stand.
  TKxExCustomPanel::AlignControls(AControl, Rect);
  ArrangeControls();
}

void TKxCustomPanel::Resize() {
  TKxExCustomPanel::Resize();
  ArrangeControls();
}

}  // namespace kx
