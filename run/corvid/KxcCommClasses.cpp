// The style objects: type information and copying.
#include "KxcCommClasses.h"

#include "KxcUtils.h"

namespace kx {

namespace {
// Copies each listed field of Source into this object and reports whether any
// of them differed.
template <class T, class... F>
bool CopyFields(T* Dest, const T* Source, F T::*... Fields) {
  // The |= below does not short-circuit, so the fold goes on storing the later fields after an
  // earlier one differed. With || in its place the copy would end at the first changed field and
  // leave the rest old.
  bool Any = false;
  ((Any |= KxcStore(Dest->*Fields, Source->*Fields)), ...);
  // When the two objects already agree this is false, and the Assign methods below then skip
  // Changed, so assigning equal values does not disturb the owner.
  return Any;
}
}  // namespace

// The field copies of each class level; a level that changed something
// notifies once.
#define KXC_ASSIGN_LEVEL(Class_, Base_, ...)                                    \
  void Class_::Assign(TPersistent* Source) {                                    \
    auto* S = dynamic_cast<Class_*>(Source);                                    \
    if (!S) return Base_::Assign(Source);                                       \
    if (S == this) return;                                                      \
    Base_::Assign(Source);                                                      \
    if (CopyFields<Class_>(this, S, __VA_ARGS__)) Changed();                    \
  }
// The form for classes directly below TPersistent. The cast also accepts descendants of Class_,
// from which just the fields of this level are read. A null source or one of an unrelated type
// fails the cast and is left to TPersistent::Assign.
#define KXC_ASSIGN_ROOT(Class_, ...)                                            \
  void Class_::Assign(TPersistent* Source) {                                    \
    auto* S = dynamic_cast<Class_*>(Source);                                    \
    if (!S) return TPersistent::Assign(Source);                                 \
    if (S == this) return;                                                      \
    if (CopyFields<Class_>(this, S, __VA_ARGS__)) Changed();                    \
  }

// Fields are copied directly, not through the setters, so a new field must be added to its class's
// list or Assign will leave it behind. A derived level runs its base first: if both FHorizontal
// and FShadowDepth of a TKxcIllumination differ, Changed is called twice, the first time while
// FShadowDepth still has its old value. Given a plain TKxc2DAlign, the same class takes the
// alignment and keeps its own depth.
KXC_ASSIGN_ROOT(TKxc2DAlign, &TKxc2DAlign::FHorizontal, &TKxc2DAlign::FVertical)
KXC_ASSIGN_LEVEL(TKxcIllumination, TKxc2DAlign, &TKxcIllumination::FShadowDepth)
KXC_ASSIGN_ROOT(TKxcPointClass, &TKxcPointClass::FX, &TKxcPointClass::FY)
KXC_ASSIGN_ROOT(TKxcBevelOptions, &TKxcBevelOptions::FInner, &TKxcBevelOptions::FOuter,
                &TKxcBevelOptions::FSides, &TKxcBevelOptions::FBold)
KXC_ASSIGN_LEVEL(TKxcExtBevelOptions, TKxcBevelOptions, &TKxcExtBevelOptions::FActive,
                 &TKxcExtBevelOptions::FBevelPenStyle, &TKxcExtBevelOptions::FBevelPenWidth,
                 &TKxcExtBevelOptions::FInteriorOffset)
KXC_ASSIGN_LEVEL(TKxcCustomBoxStyle, TKxcBevelOptions, &TKxcCustomBoxStyle::FPenStyle,
                 &TKxcCustomBoxStyle::FHighlightColor, &TKxcCustomBoxStyle::FShadowColor)
KXC_ASSIGN_LEVEL(TKxcCustomTextBoxStyle, TKxcCustomBoxStyle, &TKxcCustomTextBoxStyle::FTextColor,
                 &TKxcCustomTextBoxStyle::FBackgroundColor)
KXC_ASSIGN_ROOT(TKxcLabelTextStyles, &TKxcLabelTextStyles::FPassive, &TKxcLabelTextStyles::FActive,
                &TKxcLabelTextStyles::FDisabled)
KXC_ASSIGN_ROOT(TKxcCustomTextColors, &TKxcCustomTextColors::FText, &TKxcCustomTextColors::FTextDisabled,
                &TKxcCustomTextColors::FDelineate, &TKxcCustomTextColors::FHighlight,
                &TKxcCustomTextColors::FShadow, &TKxcCustomTextColors::FBackground)
KXC_ASSIGN_LEVEL(TKxcCustomLabelColors, TKxcCustomTextColors, &TKxcCustomLabelColors::FTextActive,
                 &TKxcCustomLabelColors::FDelineateActive, &TKxcCustomLabelColors::FAutoHighlight,
                 &TKxcCustomLabelColors::FAutoShadow, &TKxcCustomLabelColors::FColorHighlightShift,
                 &TKxcCustomLabelColors::FColorShadowShift, &TKxcCustomLabelColors::FBackgroundActive)
KXC_ASSIGN_LEVEL(TKxcGroupBoxColors, TKxcCustomLabelColors, &TKxcGroupBoxColors::FCaption,
                 &TKxcGroupBoxColors::FCaptionActive, &TKxcGroupBoxColors::FClient,
                 &TKxcGroupBoxColors::FClientActive)
KXC_ASSIGN_ROOT(TKxcBevelLines, &TKxcBevelLines::FCount, &TKxcBevelLines::FStep, &TKxcBevelLines::FOrigin,
                &TKxcBevelLines::FStyle, &TKxcBevelLines::FBold, &TKxcBevelLines::FThickness,
                &TKxcBevelLines::FIgnoreBorder)
KXC_ASSIGN_LEVEL(TKxc3DGradient, TKxcCustomGradient, &TKxc3DGradient::FDepth, &TKxc3DGradient::FGType)

void TKxcIllumination::SetShadowDepth(Integer V) {
  // A negative depth is stored as 0. Setting -3 on an object whose depth is already 0 therefore
  // changes nothing and sends no notification.
  if (KxcStore(FShadowDepth, std::max(V, 0))) Changed();
}

namespace {
// Counts bevel lines along one axis, where A and Z are the two opposite sides. The result is a
// number of lines, not a width in pixels: FBold has no part in it.
Integer CountSides(const TKxcBevelOptions* B, TcrvSide A, TcrvSide Z) {
  // How many of the two sides are switched on: 0, 1 or 2.
  Integer PerBevel = Integer(B->GetSides().Contains(A)) + Integer(B->GetSides().Contains(Z));
  // The inner and the outer bevel add one line each per side unless they are bvNone. Top and
  // bottom with both bevels give 2 * 2 = 4; top alone with just an outer bevel gives 1 * 1 = 1;
  // with both bevels bvNone the result is 0 whatever the sides.
  return PerBevel * (Integer(B->GetInner() != bvNone) + Integer(B->GetOuter() != bvNone));
}
}  // namespace

// Lines that take up vertical room, which are those on the top and bottom sides.
Integer TKxcBevelOptions::BordersHeight() const { return CountSides(this, fsdTop, fsdBottom); }
// The horizontal counterpart, from the left and right sides.
Integer TKxcBevelOptions::BordersWidth() const { return CountSides(this, fsdLeft, fsdRight); }

// ---------------------------------------------------------------------------
// Item styles
// ---------------------------------------------------------------------------
namespace {
// Font attributes compared and copied as TFont.Assign copies them.
bool SameFont(TFont* A, TFont* B) { return A->Data() == B->Data() && A->GetColor() == B->GetColor(); }
}  // namespace

// The style owns its font and bevel from the start. The setters copy into these two objects and
// never replace them, so the methods here use both without a null test.
TKxcCustomListBoxItemStyle::TKxcCustomListBoxItemStyle()
    : FFont(std::make_unique<TFont>()), FBevel(std::make_unique<TKxcBevelOptions>()) {}

// Defaulted here, where the types held by the unique_ptr members are complete, as their deletion
// requires.
TKxcCustomListBoxItemStyle::~TKxcCustomListBoxItemStyle() = default;

// Connects the style and its parts to one handler. Until this has run, a change inside the bevel
// has no handler from this style to go to.
void TKxcCustomListBoxItemStyle::SetOnChanged(const TNotifyEvent& V) {
  FOnChanged = V;
  // The bevel gets the handler itself, so its changes reach the owner without passing through this
  // style's Changed. The font is not connected here, which is why SetFont calls Changed on its
  // own.
  FBevel->OnChanged = V;
}

// Copies the attributes of V; the caller keeps its own font object.
void TKxcCustomListBoxItemStyle::SetFont(TFont* V) {
  // The null test must come first because SameFont dereferences both fonts. A font with equal data
  // and colour counts as no change even when it is another object, so it causes no notification.
  if (!V || V == FFont.get() || SameFont(V, FFont.get())) return;
  FFont->Assign(V);
  Changed();
}

// Null is ignored. There is no call to Changed here: the bevel's own Assign notifies if a field
// differed, through the handler given to it by SetOnChanged.
void TKxcCustomListBoxItemStyle::SetBevel(TKxcBevelOptions* V) {
  if (V) FBevel->Assign(V);
}

// Both edge colours are worked out from FColor on each call, with the same shift of 60 up or down,
// so nothing has to be refreshed when the colour changes.
TColor TKxcCustomListBoxItemStyle::HighlightColor() const { return IncColor(FColor, 60); }
TColor TKxcCustomListBoxItemStyle::ShadowColor() const { return DecColor(FColor, 60); }

// Copies in three stages that notify separately: the plain fields, the font, then the bevel. One
// call can thus report up to three changes, and a handler run by the first still sees the old font
// and bevel.
void TKxcCustomListBoxItemStyle::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxcCustomListBoxItemStyle*>(Source);
  // A null source fails the cast as well and ends up here.
  if (!S) return TPersistent::Assign(Source);
  if (S == this) return;
  // A changed colour or text style must reach the owner too, not only a
  // changed font or bevel.
  if (CopyFields<TKxcCustomListBoxItemStyle>(this, S, &TKxcCustomListBoxItemStyle::FColor,
                                             &TKxcCustomListBoxItemStyle::FDelineateColor,
                                             &TKxcCustomListBoxItemStyle::FTextStyle))
    Changed();
  // Font and bevel are held by unique_ptr, so they cannot go through CopyFields; the setters copy
  // their contents and leave each style with its own objects.
  SetFont(S->GetFont());
  SetBevel(S->GetBevel());
}

// Adds two owned gradients to the font and bevel made by the base constructor. They too have no
// handler until SetOnChanged is called.
TKxcListBoxItemStyle::TKxcListBoxItemStyle()
    : FGradient(std::make_unique<TKxcGradient>()), FTextGradient(std::make_unique<TKxcGradient>()) {}

TKxcListBoxItemStyle::~TKxcListBoxItemStyle() = default;

void TKxcListBoxItemStyle::SetOnChanged(const TNotifyEvent& V) {
  // The base call has to stay: it stores the handler for this style and passes it to the bevel.
  // Without it only gradient changes would be reported.
  TKxcCustomListBoxItemStyle::SetOnChanged(V);
  FGradient->OnChanged = V;
  FTextGradient->OnChanged = V;
}

// Works like SetBevel: null is ignored, the contents are copied, and the gradient does its own
// notifying.
void TKxcListBoxItemStyle::SetGradient(TKxcGradient* V) {
  if (V) FGradient->Assign(V);
}

void TKxcListBoxItemStyle::SetTextGradient(TKxcGradient* V) {
  if (V) FTextGradient->Assign(V);
}

// The base call deals with the shared fields and with sources of a foreign type. A source that is
// another kind of item style, such as TKxcAskListBoxItemStyle, still hands over colours, font and
// bevel, while both gradients here stay as they are.
void TKxcListBoxItemStyle::Assign(TPersistent* Source) {
  TKxcCustomListBoxItemStyle::Assign(Source);
  // The self test is repeated because the early return in the base Assign only leaves the base,
  // and control then comes back to this line.
  if (auto* S = dynamic_cast<TKxcListBoxItemStyle*>(Source); S && S != this) {
    SetTextGradient(S->GetTextGradient());
    SetGradient(S->GetGradient());
  }
}

// The button font is a separate object from the item font that the base constructor makes, so the
// two can differ.
TKxcAskListBoxItemStyle::TKxcAskListBoxItemStyle() : FBtnFont(std::make_unique<TFont>()) {}

TKxcAskListBoxItemStyle::~TKxcAskListBoxItemStyle() = default;

// Follows the rules of SetFont: null, the style's own button font and an equal font are all
// ignored, and a real change is reported from here.
void TKxcAskListBoxItemStyle::SetBtnFont(TFont* V) {
  if (!V || V == FBtnFont.get() || SameFont(V, FBtnFont.get())) return;
  FBtnFont->Assign(V);
  Changed();
}

// Adds two more stages to those of the base: the button colour and text style together, then the
// button font. If everything differs, one call reports five changes, three from the base and two
// from here.
void TKxcAskListBoxItemStyle::Assign(TPersistent* Source) {
  TKxcCustomListBoxItemStyle::Assign(Source);
  auto* S = dynamic_cast<TKxcAskListBoxItemStyle*>(Source);
  // Reached after the base has run, so a source without button fields has already passed on what
  // the two styles share.
  if (!S || S == this) return;
  if (CopyFields<TKxcAskListBoxItemStyle>(this, S, &TKxcAskListBoxItemStyle::FBtnColor,
                                          &TKxcAskListBoxItemStyle::FBtnTextStyle))
    Changed();
  // Comes last, so a handler called for the button colour or text style still finds the old button
  // font.
  SetBtnFont(S->GetBtnFont());
}

// ---------------------------------------------------------------------------
// Type information
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxc2DAlign, TPersistent, &DefaultFactory<TKxc2DAlign>, {
  using C = TKxc2DAlign;
  Published<C>(Rec)
      .Prop("Horizontal", &C::GetHorizontal, &C::SetHorizontal).Default(fhaLeft)
      .Prop("Vertical", &C::GetVertical, &C::SetVertical).Default(fvaTop);
})
VCL_CLASS_EX(TKxcIllumination, TKxc2DAlign, &DefaultFactory<TKxcIllumination>, {
  using C = TKxcIllumination;
  Published<C>(Rec).Prop("ShadowDepth", &C::GetShadowDepth, &C::SetShadowDepth).Default(2);
})
VCL_CLASS_EX(TKxcPointClass, TPersistent, &DefaultFactory<TKxcPointClass>, {
  using C = TKxcPointClass;
  Published<C>(Rec).Prop("X", &C::GetX, &C::SetX).Default(0).Prop("Y", &C::GetY, &C::SetY).Default(0);
})
VCL_CLASS_EX(TKxcBevelOptions, TPersistent, &DefaultFactory<TKxcBevelOptions>, {
  using C = TKxcBevelOptions;
  Published<C>(Rec)
      .Prop("Inner", &C::GetInner, &C::SetInner).Default(bvNone)
      .Prop("Outer", &C::GetOuter, &C::SetOuter).Default(bvNone)
      .Prop("Sides", &C::GetSides, &C::SetSides).Type(TcrvSidesTypeInfo()).Default(crvAllSides)
      .Prop("Bold", &C::GetBold, &C::SetBold).Default(0);
})
VCL_CLASS_EX(TKxcExtBevelOptions, TKxcBevelOptions, &DefaultFactory<TKxcExtBevelOptions>, {
  using C = TKxcExtBevelOptions;
  Published<C>(Rec)
      .Prop("Active", &C::GetActive, &C::SetActive).Default(1)
      .Prop("BevelPenStyle", &C::GetBevelPenStyle, &C::SetBevelPenStyle).Default(psSolid)
      .Prop("BevelPenWidth", &C::GetBevelPenWidth, &C::SetBevelPenWidth).Default(1)
      .Prop("InteriorOffset", &C::GetInteriorOffset, &C::SetInteriorOffset).Default(0);
})
VCL_CLASS(TKxcCustomBoxStyle, TKxcBevelOptions)
VCL_CLASS(TKxcCustomTextBoxStyle, TKxcCustomBoxStyle)
VCL_CLASS_EX(TKxcTextBoxStyle, TKxcCustomTextBoxStyle, &DefaultFactory<TKxcTextBoxStyle>, {
  using C = TKxcTextBoxStyle;
  Published<C>(Rec)
      .Prop("PenStyle", &C::GetPenStyle, &C::SetPenStyle).Default(psSolid)
      .Prop("TextColor", &C::GetTextColor, &C::SetTextColor).Type(TypeInfoColor()).Default(clBlack)
      .Prop("BackgroundColor", &C::GetBackgroundColor, &C::SetBackgroundColor).Type(TypeInfoColor()).Default(Integer(clWindow))
      .Prop("HighlightColor", &C::GetHighlightColor, &C::SetHighlightColor).Type(TypeInfoColor()).Default(Integer(clBtnHighlight))
      .Prop("ShadowColor", &C::GetShadowColor, &C::SetShadowColor).Type(TypeInfoColor()).Default(Integer(clBtnShadow));
})
VCL_CLASS_EX(TKxcLabelTextStyles, TPersistent, &DefaultFactory<TKxcLabelTextStyles>, {
  using C = TKxcLabelTextStyles;
  Published<C>(Rec)
      .Prop("Passive", &C::GetPassive, &C::SetPassive).Default(fstRaised)
      .Prop("Active", &C::GetActive, &C::SetActive).Default(fstRaised)
      .Prop("Disabled", &C::GetDisabled, &C::SetDisabled).Default(fstPushed);
})
VCL_CLASS(TKxcCustomTextColors, TPersistent)

// The colour properties the colour sets publish.
#define KXC_COLOR_PROP(Name_, Default_) \
  .Prop(#Name_, &C::Get##Name_, &C::Set##Name_).Type(TypeInfoColor()).Default(Integer(Default_))

VCL_CLASS_EX(TKxcSimleLabelColors, TKxcCustomTextColors, &DefaultFactory<TKxcSimleLabelColors>, {
  using C = TKxcSimleLabelColors;
  Published<C>(Rec)
      KXC_COLOR_PROP(Delineate, clWhite) KXC_COLOR_PROP(Shadow, clBtnShadow)
      KXC_COLOR_PROP(Highlight, clBtnHighlight) KXC_COLOR_PROP(Background, clBtnFace);
})
VCL_CLASS(TKxcCustomLabelColors, TKxcCustomTextColors)
VCL_CLASS_EX(TKxcLabelColors, TKxcCustomLabelColors, &DefaultFactory<TKxcLabelColors>, {
  using C = TKxcLabelColors;
  Published<C>(Rec)
      KXC_COLOR_PROP(Text, clBlack) KXC_COLOR_PROP(TextDisabled, clGray)
      KXC_COLOR_PROP(Delineate, clWhite) KXC_COLOR_PROP(Shadow, clBtnShadow)
      KXC_COLOR_PROP(Highlight, clBtnHighlight) KXC_COLOR_PROP(Background, clBtnFace)
      KXC_COLOR_PROP(TextActive, clBlack) KXC_COLOR_PROP(DelineateActive, clWhite)
      .Prop("AutoHighlight", &C::GetAutoHighlight, &C::SetAutoHighlight).Default(0)
      .Prop("AutoShadow", &C::GetAutoShadow, &C::SetAutoShadow).Default(0)
      .Prop("ColorHighlightShift", &C::GetColorHighlightShift, &C::SetColorHighlightShift).Default(40)
      .Prop("ColorShadowShift", &C::GetColorShadowShift, &C::SetColorShadowShift).Default(60)
      KXC_COLOR_PROP(BackgroundActive, clBtnFace);
})
VCL_CLASS_EX(TKxcGroupBoxColors, TKxcCustomLabelColors, &DefaultFactory<TKxcGroupBoxColors>, {
  using C = TKxcGroupBoxColors;
  Published<C>(Rec)
      KXC_COLOR_PROP(Caption, clBtnFace) KXC_COLOR_PROP(CaptionActive, clBtnFace)
      KXC_COLOR_PROP(Client, clBtnFace) KXC_COLOR_PROP(ClientActive, clBtnFace)
      KXC_COLOR_PROP(Text, clBlack) KXC_COLOR_PROP(Delineate, clWhite)
      KXC_COLOR_PROP(Shadow, clBtnShadow) KXC_COLOR_PROP(Highlight, clBtnHighlight)
      KXC_COLOR_PROP(TextActive, clBlack) KXC_COLOR_PROP(DelineateActive, clWhite);
})
VCL_CLASS(TKxcCustomListBoxItemStyle, TPersistent)

#define KXC_ITEM_STYLE_PROPS                                                     \
  KXC_COLOR_PROP(Color, clBlack) KXC_COLOR_PROP(DelineateColor, clBlack)         \
      .Prop("Font", &C::GetFont, &C::SetFont)                                    \
      .Prop("Bevel", &C::GetBevel, &C::SetBevel)                                 \
      .Prop("TextStyle", &C::GetTextStyle, &C::SetTextStyle).Default(fstNone)

VCL_CLASS_EX(TKxcListBoxItemStyle, TKxcCustomListBoxItemStyle, &DefaultFactory<TKxcListBoxItemStyle>, {
  using C = TKxcListBoxItemStyle;
  Published<C>(Rec).Prop("Gradient", &C::GetGradient, &C::SetGradient) KXC_ITEM_STYLE_PROPS;
})
VCL_CLASS(TKxcHintStyle, TKxcListBoxItemStyle)
VCL_CLASS_EX(TKxcSpeedButtonStyle, TKxcListBoxItemStyle, &DefaultFactory<TKxcSpeedButtonStyle>, {
  using C = TKxcSpeedButtonStyle;
  Published<C>(Rec).Prop("TextGradient", &C::GetTextGradient, &C::SetTextGradient);
})
VCL_CLASS_EX(TKxcAskListBoxItemStyle, TKxcCustomListBoxItemStyle, &DefaultFactory<TKxcAskListBoxItemStyle>, {
  using C = TKxcAskListBoxItemStyle;
  Published<C>(Rec)
      KXC_COLOR_PROP(BtnColor, clBlack)
      .Prop("BtnFont", &C::GetBtnFont, &C::SetBtnFont)
      .Prop("BtnTextStyle", &C::GetBtnTextStyle, &C::SetBtnTextStyle).Default(fstNone)
      KXC_ITEM_STYLE_PROPS;
})
VCL_CLASS_EX(TKxcBevelLines, TPersistent, &DefaultFactory<TKxcBevelLines>, {
  using C = TKxcBevelLines;
  Published<C>(Rec)
      .Prop("Count", &C::GetCount, &C::SetCount).Default(0)
      .Prop("Step", &C::GetStep, &C::SetStep).Default(0)
      .Prop("Origin", &C::GetOrigin, &C::SetOrigin).Default(forLeftTop)
      .Prop("Style", &C::GetStyle, &C::SetStyle).Default(bvLowered)
      .Prop("Bold", &C::GetBold, &C::SetBold).Default(0)
      .Prop("Thickness", &C::GetThickness, &C::SetThickness).Default(1)
      .Prop("IgnoreBorder", &C::GetIgnoreBorder, &C::SetIgnoreBorder).Default(0);
})
VCL_CLASS_EX(TKxcTwainColors, TPersistent, &DefaultFactory<TKxcTwainColors>, {
  using C = TKxcTwainColors;
  Published<C>(Rec) KXC_COLOR_PROP(FromColor, clGray) KXC_COLOR_PROP(ToColor, clBlack);
})
VCL_CLASS(TKxcCustomGradient, TKxcTwainColors)
VCL_CLASS_EX(TKxcGradient, TKxcCustomGradient, &DefaultFactory<TKxcGradient>, {
  using C = TKxcGradient;
  Published<C>(Rec)
      .Prop("Active", &C::GetActive, &C::SetActive).Default(0)
      .Prop("BufferedDraw", &C::GetBufferedDraw, &C::SetBufferedDraw).Default(0)
      .Prop("Orientation", &C::GetOrientation, &C::SetOrientation).Default(fgdHorizontal)
      .Prop("Steps", &C::GetSteps, &C::SetSteps).Default(255)
      .Prop("PercentFilling", &C::GetPercentFilling, &C::SetPercentFilling).Default(100)
      .Prop("BrushStyle", &C::GetBrushStyle, &C::SetBrushStyle).Default(bsSolid);
})
VCL_CLASS_EX(TKxc3DGradient, TKxcCustomGradient, &DefaultFactory<TKxc3DGradient>, {
  using C = TKxc3DGradient;
  Published<C>(Rec)
      .Prop("Depth", &C::GetDepth, &C::SetDepth).Default(16)
      .Prop("GType", &C::GetGType, &C::SetGType).Default(fgtFlat);
})

}  // namespace kx

namespace kx {

// Passes the call down to the bevel and to the gradients that the actual class has. The casts look
// at the dynamic type, so this needs a fully built object: called from this class's constructor,
// they would give null and the gradients would be skipped.
void TKxcCustomListBoxItemStyle::KeepStartValues() {
  FStartValues.Keep();
  FBevel->KeepStartValues();
  // Also matches descendants of TKxcListBoxItemStyle, among them TKxcHintStyle and
  // TKxcSpeedButtonStyle. A TKxcAskListBoxItemStyle matches neither cast and keeps just its own
  // values and the bevel's.
  if (auto* L = dynamic_cast<TKxcListBoxItemStyle*>(this)) L->GetGradient()->KeepStartValues();
  // A speed button style passes both tests, so its fill gradient is handled by the line above and
  // its text gradient here. For a plain TKxcListBoxItemStyle the text gradient is not included.
  if (auto* S = dynamic_cast<TKxcSpeedButtonStyle*>(this)) S->GetTextGradient()->KeepStartValues();
}

}  // namespace kx
