// The collapsible group box.
#include "KxcGroupBox.h"

#include <algorithm>

#include "KxcUtils.h"
#include "vcl/ComponentWatch.h"
#include "vcl/Forms.h"

namespace kx {

// Draws a group box with its own caption and collapses it to the caption's height or opens it
// again. A click on the caption goes to Collapse, which applies the group rules and fires the
// events; SetCollapsed skips both, and the two share ChangeState, which sizes the box, hides or
// shows children and restores the focus. ComputeCaptionRect fills FCaptionRect, on which painting,
// hit testing and the collapsed height depend. Boxes of one owner with the same nonzero group
// index act as a group. A press that does not toggle the box starts a drag that scrolls a parent
// scroll box.
VCL_ENUM(TCaptionAlignment, fcaNone, fcaLeft, fcaRight, fcaCenter, fcaWidth)

namespace {
// While this holds, the setters below only store values, so that a form file's saved states do not
// collapse or resize boxes half read.
bool Loading(const TComponent* C) {
  return C->ComponentState().Contains(csLoading) || C->ComponentState().Contains(csReading);
}

// The border a bevel pair takes on each side.
Integer BevelSpace(const TKxcBevelOptions* B) {
  // Each part other than bvNone takes 2 pixels, or 3 when bold: an inner bvSpace alone gives 2,
  // two bold parts give 6.
  const Integer One = B->GetBold() ? 3 : 2;
  return (B->GetInner() != bvNone ? One : 0) + (B->GetOuter() != bvNone ? One : 0);
}

// Serves as the glyph's transparent colour. The bitmap must not be empty, or the row asked for
// would be -1.
TColor LeftBottomPixel(TBitmap* B) { return B->Canvas()->GetPixel(0, B->Height() - 1); }
}  // namespace

TKxcGroupBox::TKxcGroupBox(TComponent* AOwner)
    : TCustomGroupBox(AOwner),
      FBorder(std::make_unique<TKxcBevelOptions>()),
      FCaptionBorder(std::make_unique<TKxcBevelOptions>()),
      FCaptionGradient(std::make_unique<TKxcGradient>()),
      FGradient(std::make_unique<TKxcGradient>()),
      FCaptionShift(std::make_unique<TKxcPointClass>()),
      FColors(std::make_unique<TKxcGroupBoxColors>()),
      FIllumination(std::make_unique<TKxcIllumination>()) {
  ControlStyle.Include(csOpaque);
  FBorder->SetInner(bvSpace);
  FCaptionBorder->SetInner(bvSpace);
  FCaptionShift->SetX(8);
  FGradient->SetFromColor(clBlack);
  FGradient->SetToColor(clGray);
  FColors->SetCaption(clBtnShadow);
  FColors->SetCaptionActive(clBtnShadow);
  FColors->SetText(clHighlightText);
  FColors->SetTextActive(clHighlightText);
  // What the box starts its parts with stands for their defaults in form files.
  FBorder->KeepStartValues();
  FCaptionBorder->KeepStartValues();
  FCaptionShift->KeepStartValues();
  FGradient->KeepStartValues();
  FColors->KeepStartValues();
  // Attached last, so the start values set above do not call StyleChanged during construction.
  const TNotifyEvent Repaint = TNotifyEvent::Bind<&TKxcGroupBox::StyleChanged>(this);
  FBorder->OnChanged = Repaint;
  FCaptionBorder->OnChanged = Repaint;
  FCaptionGradient->OnChanged = Repaint;
  FGradient->OnChanged = Repaint;
  FCaptionShift->OnChanged = Repaint;
  FColors->OnChanged = Repaint;
  FIllumination->OnChanged = Repaint;
  // Gives the box a height to open to even if no collapse has stored one yet.
  FFullHeight = GetHeight();
}

TKxcGroupBox::~TKxcGroupBox() = default;

void TKxcGroupBox::StyleChanged(TObject*) { Invalidate(); }

// The extended style is read only when the window is created, which is why both transparency
// setters recreate an existing window.
void TKxcGroupBox::CreateParams(TCreateParams& Params) {
  TCustomGroupBox::CreateParams(Params);
  if (FTransparent || FTransparentCaption) Params.ExStyle |= WS_EX_TRANSPARENT;
}

void TKxcGroupBox::AdjustClientRect(TRect& Rect) {
  TCustomGroupBox::AdjustClientRect(Rect);
  Rect.Top += 1;
}

// The Height of a collapsed box is just its caption's, so the open height is saved separately. An
// open box writes its current height, since FFullHeight may be out of date until the next
// collapse.
void TKxcGroupBox::DefineProperties(TFiler* Filer) {
  TCustomGroupBox::DefineProperties(Filer);
  Filer->DefineProperty(
      "FullHeight", [this](TReader* R) { FFullHeight = R->ReadInteger(); },
      [this](TWriter* W) { W->WriteInteger(FCollapsed ? FFullHeight : GetHeight()); }, true);
}

// Each child takes over the box's state, whatever its own was before.
void TKxcGroupBox::CMEnabledChanged(TMessage& M) {
  inherited::Dispatch(M);
  for (Integer I = 0; I < ControlCount(); ++I) Controls(I)->SetEnabled(GetEnabled());
}

void TKxcGroupBox::CMTextChanged(TMessage& M) {
  inherited::Dispatch(M);
  // Runs after the inherited handling and measures the text anew, as the caption's width depends
  // on it.
  ComputeCaptionRect();
}

// --- properties ------------------------------------------------------------

void TKxcGroupBox::SetCaptionAlignment(TCaptionAlignment V) {
  if (KxcStore(FCaptionAlignment, V)) Invalidate();
}

void TKxcGroupBox::SetCaptionTextStyle(TcrvTextStyle V) {
  if (KxcStore(FCaptionTextStyle, V)) Invalidate();
}

void TKxcGroupBox::SetOptions(TcrvGroupBoxOptions V) {
  if (!KxcStore(FOptions, V)) return;
  // These colours are worked out from the parent's colour, so without a parent they stay as they
  // are.
  if (GetParent()) CalcShadowAndHighlightColors(GetParent()->GetColor(), FColors.get());
  Invalidate();
}

void TKxcGroupBox::SetTransparent(bool V) {
  if (KxcStore(FTransparent, V) && HandleAllocated()) RecreateWnd();
  Invalidate();
}

void TKxcGroupBox::SetTransparentCaption(bool V) {
  if (KxcStore(FTransparentCaption, V) && HandleAllocated()) RecreateWnd();
  Invalidate();
}

// The bitmap is created on first request. WidestGlyph and Paint look at the field directly, so a
// box without glyphs does not get empty bitmaps just by being drawn.
TBitmap* TKxcGroupBox::GetGlyphCollapsed() const {
  if (!FGlyphCollapsed) FGlyphCollapsed = std::make_unique<TBitmap>();
  return FGlyphCollapsed.get();
}

void TKxcGroupBox::SetGlyphCollapsed(TBitmap* V) {
  GetGlyphCollapsed()->Assign(V);
  Invalidate();
}

TBitmap* TKxcGroupBox::GetGlyphExpanded() const {
  if (!FGlyphExpanded) FGlyphExpanded = std::make_unique<TBitmap>();
  return FGlyphExpanded.get();
}

void TKxcGroupBox::SetGlyphExpanded(TBitmap* V) {
  GetGlyphExpanded()->Assign(V);
  Invalidate();
}

template <class F>
void TKxcGroupBox::ForEachGroupPeer(F Fn) {
  // Peers are found among the owner's components, so boxes with different owners do not form a
  // group. Index 0 means no group. The walk goes by index, so Fn must not add or remove components
  // of the owner.
  TComponent* O = GetOwner();
  if (!O || FGroupIndex == 0) return;
  for (Integer I = 0; I < O->ComponentCount(); ++I) {
    auto* B = dynamic_cast<TKxcGroupBox*>(O->Components(I));
    if (B && B != this && B->FGroupIndex == FGroupIndex) Fn(B);
  }
}

void TKxcGroupBox::SetGroupIndex(Integer V) {
  if (!KxcStore(FGroupIndex, V)) return;
  // An open box that joins a group closes the peers already in it and stays open itself.
  if (!Loading(this) && !FCollapsed && V != 0) ForEachGroupPeer([](TKxcGroupBox* B) { B->SetCollapsed(true); });
}

// The option is needed for closing only; a collapsed box can be opened without it. While loading,
// just the flag is stored, since height and child visibility are not to be changed then.
void TKxcGroupBox::SetCollapsed(bool V) {
  if (FCollapsed == V) return;
  if (V && !FOptions.Contains(fgoCanCollapse)) return;
  if (Loading(this)) {
    FCollapsed = V;
    return;
  }
  ChangeState(V);
}

void TKxcGroupBox::Collapse(bool Value) {
  if (Loading(this) || Value == FCollapsed) return;
  if (Value) {
    if (GetAlign() == alClient) return;
    if (FGroupIndex != 0 && FOptions.Contains(fgoOneAlwaysExpanded)) {
      // The last open box of a group refuses to close: with A open and B and C collapsed,
      // collapsing A does nothing until B or C is opened.
      bool OtherOpen = false;
      ForEachGroupPeer([&](TKxcGroupBox* B) { OtherOpen |= !B->FCollapsed; });
      if (!OtherOpen) return;
    }
  } else if (FGroupIndex != 0 && FOptions.Contains(fgoCollapseOther)) {
    // The peers close before this box opens, so at that moment the whole group may be collapsed.
    // Calling Collapse on them instead would let the rule of one open box refuse the last one.
    ForEachGroupPeer([](TKxcGroupBox* B) { B->SetCollapsed(true); });
  }
  if (!ChangeState(Value)) return;
  if (Value ? bool(OnCollapsed) : bool(OnExpanded)) (Value ? OnCollapsed : OnExpanded)(this);
}

// Returns false and changes nothing for a box aligned to the client area, whose height is set by
// its parent.
bool TKxcGroupBox::ChangeState(bool Value) {
  if (GetAlign() == alClient) return false;
  FCollapsed = Value;
  ComputeCaptionRect();
  const Integer CaptionBottom = FCaptionRect.Bottom;
  TWinControl* P = GetParent();
  // The children of the box among the owner's components.
  auto Children = [&](auto Fn) {
    // Only controls that belong to the box's owner are reached; a child created with another owner
    // is neither hidden nor shown again.
    TComponent* O = GetOwner();
    if (!O) return;
    for (Integer I = 0; I < O->ComponentCount(); ++I)
      if (auto* C = dynamic_cast<TControl*>(O->Components(I)); C && C->GetParent() == this) Fn(C);
  };
  if (Value) {
    FFullHeight = GetHeight();
    // Needs the box's old height, so it comes before SetHeight. With a parent of 300, a box of 120
    // and a caption bottom of 20, the parent becomes 200 and the box 21; opening gives 200 + 120 -
    // 20 = 300 again.
    if (FOptions.Contains(fgoResizeParent) && P) P->SetHeight(P->GetHeight() + CaptionBottom - GetHeight());
    SetHeight(CaptionBottom + 1);
    if (FOptions.Contains(fgoHideChildrenWhenCollapsed) || FOptions.Contains(fgoSaveChildFocus)) {
      FFocusedChild = nullptr;
      Children([&](TControl* C) {
        auto* W = dynamic_cast<TWinControl*>(C);
        // Tested before the child is hidden, because a hidden control loses the focus. Only a
        // direct child that has the focus itself is remembered.
        if (FOptions.Contains(fgoSaveChildFocus) && W && W->Focused()) FFocusedChild = W;
        if (FOptions.Contains(fgoHideChildrenWhenCollapsed)) C->SetVisible(false);
      });
    }
  } else {
    if (FOptions.Contains(fgoResizeParent) && P) P->SetHeight(P->GetHeight() + FFullHeight - CaptionBottom);
    SetHeight(FFullHeight);
    bool ChildAlive = false;
    Children([&](TControl* C) {
      if (FOptions.Contains(fgoHideChildrenWhenCollapsed)) C->SetVisible(true);
      ChildAlive |= C == FFocusedChild;
    });
    // A child freed while the box was collapsed is no longer among them.
    if (FFocusedChild && ChildAlive) try {
        // Comes after the children are visible again, since a hidden control cannot take the
        // focus. An exception here is swallowed so that the box still finishes opening.
        if (FFocusedChild->CanFocus()) FFocusedChild->SetFocus();
      } catch (...) {
      }
    FFocusedChild = nullptr;
  }
  Invalidate();
  return true;
}

// --- caption box -----------------------------------------------------------

Integer TKxcGroupBox::WidestGlyph() const {
  // Taking the wider of the two glyphs keeps the caption's width and the start of its text the
  // same in both states.
  Integer G = 0;
  if (FGlyphCollapsed) G = std::max(G, FGlyphCollapsed->Width());
  if (FGlyphExpanded) G = std::max(G, FGlyphExpanded->Width());
  return G;
}

void TKxcGroupBox::ComputeCaptionRect() {
  // Measured off screen: the box may have no window yet (while loading).
  TBitmap Scratch(1, 1);
  TCanvas* C = Scratch.Canvas();
  C->SetFont(GetFont());
  TRect R(FCaptionShift->GetX(), 0, FCaptionShift->GetX(), 0);
  String T = GetText();
  // DT_CALCRECT only measures: it extends R to the size of the text and draws nothing.
  C->DC()->DrawText(T, R, DT_CALCRECT | DT_SINGLELINE);
  // The same glyph width plus 2 is the offset at which Paint starts the text, so the two must
  // change together.
  R.Right += WidestGlyph() + 2;
  const Integer B = BevelSpace(FCaptionBorder.get());
  R.Right += B;
  R.Bottom += B;
  const Integer W = R.Width();
  // Only fcaNone keeps the horizontal caption shift. For a box 200 wide and a caption of 60,
  // fcaRight gives 139 to 199, fcaCenter 70 to 130 and fcaWidth 0 to 199.
  switch (FCaptionAlignment) {
    case fcaLeft: R.Left = 0, R.Right = W; break;
    case fcaRight: R.Left = GetWidth() - W - 1, R.Right = GetWidth() - 1; break;
    case fcaCenter: R.Left = (GetWidth() - W) / 2, R.Right = R.Left + W; break;
    case fcaWidth: R.Left = 0, R.Right = GetWidth() - 1; break;
    case fcaNone: break;
  }
  if (FOptions.Contains(fgoDelineatedText)) R.Bottom += 2;
  // A shadow's depth already includes the 2 pixels of delineated text: with a depth of 4 the
  // bottom grows by 4 in both cases, as 0 + 4 or 2 + (4 - 2). Other styles add 2 on top of them.
  if (FCaptionTextStyle == fstShadow)
    R.Bottom += FIllumination->GetShadowDepth() - (FOptions.Contains(fgoDelineatedText) ? 2 : 0);
  else if (FCaptionTextStyle != fstNone)
    R.Bottom += 2;
  FCaptionRect = R;
}

// Measured on each call, so a hit test is right even if the font or width has changed since the
// last paint.
TRect TKxcGroupBox::CaptionRect() {
  ComputeCaptionRect();
  return FCaptionRect;
}

// --- painting --------------------------------------------------------------

void TKxcGroupBox::Paint() {
  TCanvas* C = Canvas();
  HDC DC = C->GetHandle();
  // The "active" colours belong to the open state, not to the focus.
  const bool Open = !FCollapsed;
  const TColor Text = Open ? FColors->GetTextActive() : FColors->GetText();
  const TColor CaptionColor = Open ? FColors->GetCaptionActive() : FColors->GetCaption();
  const TColor Client = Open ? FColors->GetClientActive() : FColors->GetClient();
  const TColor Delineate = Open ? FColors->GetDelineateActive() : FColors->GetDelineate();
  C->SetFont(GetFont());
  const Integer TextH = C->TextHeight("Wg");
  // The body starts half a text height down, so its top edge runs behind the caption: a text
  // height of 16 gives 8, and a vertical shift of 4 moves it up to 6.
  TRect Body(0, (TextH - FCaptionShift->GetY()) / 2, GetWidth(), GetHeight());
  if (FGradient->GetActive()) GradientBox(DC, Body, FGradient.get(), psSolid, 1);
  Body.Right -= 1, Body.Bottom -= 1;
  DrawBoxEx(DC, Body, FBorder->GetSides(), FBorder->GetInner(), FBorder->GetOuter(), FBorder->GetBold(), Client,
            FGradient->GetActive() || FTransparent);
  if (!GetText().empty()) {
    // Changes of style, glyph or font only ask for a repaint, so the stored rectangle may be out
    // of date here.
    ComputeCaptionRect();
    TRect R = FCaptionRect;
    if (!FTransparentCaption) {
      C->Brush()->SetColor(FColors->GetCaption());
      C->Brush()->SetStyle(bsSolid);
      C->FillRect(R);
    }
    GradientBox(DC, R, FCaptionGradient.get(), psSolid, 1);
    // The rectangle returned is what the border leaves free; glyph and text are placed inside it.
    TRect I = DrawBoxEx(DC, R, FCaptionBorder->GetSides(), FCaptionBorder->GetInner(), FCaptionBorder->GetOuter(),
                        FCaptionBorder->GetBold(), CaptionColor,
                        !(!FTransparentCaption && FOptions.Contains(fgoFilledCaption)));
    if (FTransparent) C->DC()->SetBkMode(TRANSPARENT);
    TBitmap* Glyph = FCollapsed ? FGlyphCollapsed.get() : FGlyphExpanded.get();
    if (Glyph && !Glyph->Empty()) {
      TRect GR = I;
      // Centred vertically: a glyph of 13 in a height of 18 starts at 2, and one taller than the
      // caption starts at 0 instead of above it.
      CreateBitmapExt(DC, Glyph, GR, 0, std::max(0, (I.Height() - Glyph->Height()) / 2), fwoNone,
                      GetEnabled() ? fdsDefault : fdsDisabled, true, LeftBottomPixel(Glyph), 0);
    }
    // A disabled box draws its text as fstPushed whatever style is set, though the caption is
    // still measured with the set style.
    ExtTextOutExt(DC, I.Left + WidestGlyph() + 2, I.Top, I, GetText(), GetEnabled() ? FCaptionTextStyle : fstPushed,
                  FOptions.Contains(fgoDelineatedText), false, Text, Delineate, FColors->GetHighlight(),
                  FColors->GetShadow(), FIllumination.get(), nullptr, C->Font());
  }
  if (AfterPaint) AfterPaint(this);
}

// --- mouse -----------------------------------------------------------------

void TKxcGroupBox::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // The inherited call runs the user's handler, which may free the box, so no member is touched
  // until the watch has been asked.
  TComponentWatch Watch(this);
  TCustomGroupBox::MouseDown(Button, Shift, X, Y);
  if (Watch.Gone() || Button != mbLeft || FOptions.Contains(fgoIgnoreMouse)) return;
  if (FOptions.Contains(fgoCanCollapse) && PtInRect(CaptionRect(), TPoint(X, Y))) {
    // The handlers of OnCollapsed and OnExpanded may free the box as well; nothing of it is used
    // after this call.
    Collapse(!FCollapsed);
    return;
  }
  Screen->SetCursor(crHandPoint);
  // Reached also by a press on the caption when the box may not collapse.
  FDragStartY = Y;
  FDragging = true;
}

void TKxcGroupBox::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if (FDragging)
    if (auto* Box = dynamic_cast<TScrollBox*>(GetParent())) {
      TControlScrollBar* Bar = Box->VertScrollBar();
      // FDragStartY stays fixed because the box moves with the scrolled content. Pressed at 50 and
      // moved to 40, the bar advances by 10, the box rises by 10 and the pointer is at 50 in it
      // again.
      Bar->SetPosition(Bar->GetPosition() + FDragStartY - Y);
    }
  TCustomGroupBox::MouseMove(Shift, X, Y);
}

// Ends a drag that gets no MouseUp; otherwise later mouse moves would go on scrolling the parent.
void TKxcGroupBox::WMMouseLost(TMessage& M) {
  if (FDragging) Screen->SetCursor(crDefault);
  FDragging = false;
  inherited::Dispatch(M);
}

void TKxcGroupBox::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // As in MouseDown, the inherited call may free the box.
  TComponentWatch Watch(this);
  TCustomGroupBox::MouseUp(Button, Shift, X, Y);
  if (Watch.Gone() || FOptions.Contains(fgoIgnoreMouse)) return;
  if (FDragging) Screen->SetCursor(crDefault);
  FDragging = false;
}

// ---------------------------------------------------------------------------
// Type information
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxcGroupBox, TCustomGroupBox, &DefaultFactory<TKxcGroupBox>, {
  using C = TKxcGroupBox;
  Published<C>(Rec)
      .Prop("Border", &C::GetBorder, &C::SetBorder)
      .Prop("CaptionAlignment", &C::GetCaptionAlignment, &C::SetCaptionAlignment).Default(fcaNone)
      .Prop("CaptionBorder", &C::GetCaptionBorder, &C::SetCaptionBorder)
      .Prop("CaptionGradient", &C::GetCaptionGradient, &C::SetCaptionGradient)
      .Prop("CaptionShift", &C::GetCaptionShift, &C::SetCaptionShift)
      .Prop("CaptionTextStyle", &C::GetCaptionTextStyle, &C::SetCaptionTextStyle).Default(fstNone)
      .Prop("Collapsed", &C::GetCollapsed, &C::SetCollapsed).Default(0)
      .Prop("Colors", &C::GetColors, &C::SetColors)
      .Prop("Gradient", &C::GetGradient, &C::SetGradient)
      .Prop("Illumination", &C::GetIllumination, &C::SetIllumination).Stored(false)
      .Prop("Options", &C::GetOptions, &C::SetOptions)
      .Type(TcrvGroupBoxOptionsTypeInfo())
      .Default(TcrvGroupBoxOptions{fgoCanCollapse, fgoFilledCaption, fgoFluentlyCollapse, fgoFluentlyExpand,
                                   fgoHideChildrenWhenCollapsed, fgoSaveChildFocus})
      .Prop("Transparent", &C::GetTransparent, &C::SetTransparent).Default(0)
      .Prop("TransparentCaption", &C::GetTransparentCaption, &C::SetTransparentCaption).Default(0)
      .Prop("GroupIndex", &C::GetGroupIndex, &C::SetGroupIndex).Default(0)
      .Prop("GlyphCollapsed", &C::GetGlyphCollapsed, &C::SetGlyphCollapsed)
      .Prop("GlyphExpanded", &C::GetGlyphExpanded, &C::SetGlyphExpanded)
      .Prop("AfterPaint", &C::AfterPaint)
      .Prop("OnCollapsed", &C::OnCollapsed)
      .Prop("OnExpanded", &C::OnExpanded);
})

}  // namespace kx
