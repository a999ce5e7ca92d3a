// The styled tab control and the styled page control: construction and type
// information.
#include "KxcTab.h"

#include "KxcPage.h"

namespace kx {

// The published members the twins share.
#define KXC_TAB_TWIN_PROPS                                                                                  \
  .Hide("OwnerDraw")                                                                                        \
      .Hide("TabPosition")                                                                                  \
      .Redeclare("TabStop")                                                                                 \
      .Default(false)                                                                                       \
      .Prop("Glyphs", &C::GetGlyphs, &C::SetGlyphs)                                                         \
      .Prop("SingleGlyph", &C::GetSingleGlyph, &C::SetSingleGlyph)                                          \
      .Default(0)                                                                                           \
      .Prop("TabStyle", &C::GetTabStyle, &C::SetTabStyle)                                                   \
      .Prop("TabSelectedStyle", &C::GetTabSelectedStyle, &C::SetTabSelectedStyle)                           \
      .Prop("Wallpaper", &C::GetWallpaper, &C::SetWallpaper)                                                \
      .Prop("DrawGlyphsOption", &C::GetDrawGlyphsOption, &C::SetDrawGlyphsOption)                           \
      .Default(fwoNone)                                                                                     \
      .Prop("LookLikeButtons", &C::GetLookLikeButtons, &C::SetLookLikeButtons)                              \
      .Default(0)                                                                                           \
      .Prop("TabsPosition", &C::GetTabsPosition, &C::SetTabsPosition)                                       \
      .Default(fsdTop)                                                                                      \
      .Prop("Options", &C::GetOptions, &C::SetOptions)                                                      \
      .Type(TcrvTabOptionsTypeInfo())                                                                       \
      .NoDefault()                                                                                          \
      .Prop("FontDirection", &C::GetFontDirection, &C::SetFontDirection)                                    \
      .Default(fldLeftRight)                                                                                \
      .Prop("OnGetItemColor", &C::OnGetItemColor)                                                           \
      .Prop("OnGetItemFontColor", &C::OnGetItemFontColor)

// This registration and the one for the page control expand the same property macro. The local
// alias C names the class being registered, so it has to be declared before the macro, whose
// member pointers are all written against it. A property added to the macro is therefore published
// by both controls, while one that belongs to a single control is chained after the macro, as
// OnGetGradientColors is.
VCL_CLASS_EX(TKxcTabControl, TTabControl, &DefaultFactory<TKxcTabControl>, {
  using C = TKxcTabControl;
  RegisterEventType("TcrvOnGetItemColorEvent", TcrvOnGetItemColorEvent::Signature());
  Published<C>(Rec) KXC_TAB_TWIN_PROPS;
})

VCL_CLASS_EX(TKxcPageControl, TPageControl, &DefaultFactory<TKxcPageControl>, {
  using C = TKxcPageControl;
  RegisterEventType("TcrvOnGetItemColorEvent", TcrvOnGetItemColorEvent::Signature());
  RegisterEventType("TcrvOnGetGradientColors", TcrvOnGetGradientColors::Signature());
  Published<C>(Rec) KXC_TAB_TWIN_PROPS
      .Prop("OnGetGradientColors", &C::OnGetGradientColors);
})

TKxcTabControl::TKxcTabControl(TComponent* AOwner) : TKxcTabTwin<TTabControl>(AOwner) {}

// The twin base is constructed before FGradient exists, so nothing run from the base's constructor
// may rely on the gradient.
TKxcPageControl::TKxcPageControl(TComponent* AOwner)
    : TKxcTabTwin<TPageControl>(AOwner), FGradient(std::make_unique<TKxcGradient>()) {}

// FGradient is freed before the twin's destructor runs, so nothing in that destructor may ask for
// it.
TKxcPageControl::~TKxcPageControl() = default;

// Supplies the gradient for one tab while CNDrawItem fills its record. The pointer put into S is
// borrowed, so a gradient supplied by a handler must stay alive until the tab has been painted.
void TKxcPageControl::AskGradient(Integer Index, TDRAWTABSTRUCT& S) {
  // G starts as the control's own gradient, and the handler may point it elsewhere, null included,
  // for this tab alone. A handler that changes the properties of G instead of repointing it
  // changes FGradient itself, and so the tabs drawn afterwards too.
  TKxcGradient* G = FGradient.get();
  if (OnGetGradientColors) OnGetGradientColors(this, Index, G);
  // Assigned with or without a handler, because the record is reused and would otherwise keep the
  // pointer of the tab drawn before.
  S.Gradient = G;
}

}  // namespace kx
