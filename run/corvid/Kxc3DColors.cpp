#include "Kxc3DColors.h"

#include <algorithm>
#include <vector>

#include "KxcConst.h"

namespace kx {

namespace {
// Every live colour set, so a destroyed one is never made active again.
// Never destroyed: a set owned by an object of static storage made before
// the first set is freed after every static the family made.
std::vector<TKxc3DLocalColors*>& LiveSets() {
  static auto* Sets = new std::vector<TKxc3DLocalColors*>();
  return *Sets;
}

Byte Shifted(Byte C, Integer By) { return Byte(std::clamp(Integer(C) + By, 0, 255)); }
}  // namespace

TKxc3DLocalColors::TKxc3DLocalColors(TComponent* AOwner) : TComponent(AOwner) {
  if (AOwner)
    for (Integer I = 0; I < AOwner->ComponentCount(); ++I) {
      TComponent* C = AOwner->Components(I);
      if (C != this && Is<TKxc3DColors>(C)) throw Exception(RsEOnlyOneInstanceOfTKxc3DLocalColors);
    }
  SetDefaults();
  LiveSets().push_back(this);
}

TKxc3DLocalColors::~TKxc3DLocalColors() {
  auto& Sets = LiveSets();
  Sets.erase(std::remove(Sets.begin(), Sets.end(), this), Sets.end());
  for (TKxc3DLocalColors* S : Sets)
    if (S->FSaved == this) S->FSaved = FSaved;
  if (crvGlobalData.Active3DColors == this) crvGlobalData.Active3DColors = FSaved;
}

void TKxc3DLocalColors::SetDefaults() {
  FDkShadow = cl3DDkShadow;
  FHighlight = clBtnHighlight;
  FShadow = clBtnShadow;
  ColorShadowShift = 60;
  ColorHighlightShift = 60;
}

void TKxc3DLocalColors::CreateAuto3DColors(TColor BaseColor) {
  const TColorRef C = TColorRef(ColorToRGB(BaseColor));
  const Byte R = GetRValue(C), G = GetGValue(C), B = GetBValue(C);
  FShadow = TColor(RGB(Shifted(R, -ColorShadowShift), Shifted(G, -ColorShadowShift), Shifted(B, -ColorShadowShift)));
  FHighlight = TColor(RGB(Shifted(R, ColorHighlightShift), Shifted(G, ColorHighlightShift), Shifted(B, ColorHighlightShift)));
}

void TKxc3DLocalColors::MakeGlobal() {
  if (crvGlobalData.Active3DColors == this) return;
  FSaved = crvGlobalData.Active3DColors;
  crvGlobalData.Active3DColors = this;
}

void TKxc3DLocalColors::MakeLocal() {
  if (crvGlobalData.Active3DColors != this) return;
  crvGlobalData.Active3DColors = FSaved;
  FSaved = nullptr;
}

TKxc3DColors::TKxc3DColors(TComponent* AOwner) : TKxc3DLocalColors(AOwner) { MakeGlobal(); }

void TKxc3DColors::Notification(TComponent* AComponent, TOperation Operation) {
  TKxc3DLocalColors::Notification(AComponent, Operation);
  if (Operation != opInsert || AComponent == this || !Is<TKxc3DLocalColors>(AComponent)) return;
  // Taken out again before raising, so the owner keeps no component it refused.
  if (TComponent* O = AComponent->Owner()) O->RemoveComponent(AComponent);
  throw Exception(RsEOnlyOneInstanceOfTKxc3DLocalColors);
}

VCL_CLASS_EX(TKxc3DLocalColors, TComponent, &DefaultFactory<TKxc3DLocalColors>, {
  using C = TKxc3DLocalColors;
  Published<C>(Rec)
      .Prop("DkShadow", &C::GetDkShadow, &C::SetDkShadow).Type(TypeInfoColor()).Default(Integer(cl3DDkShadow))
      .Prop("Highlight", &C::GetHighlight, &C::SetHighlight).Type(TypeInfoColor()).Default(Integer(clBtnHighlight))
      .Prop("Shadow", &C::GetShadow, &C::SetShadow).Type(TypeInfoColor()).Default(Integer(clBtnShadow));
})
VCL_CLASS(TKxc3DColors, TKxc3DLocalColors)

namespace {
// Form files name the colour sets: known while the package is loaded.
struct TColorSetClasses {
  TColorSetClasses() { RegisterClasses({TKxc3DLocalColors::StaticClass(), TKxc3DColors::StaticClass()}); }
  ~TColorSetClasses() { UnRegisterClasses({TKxc3DLocalColors::StaticClass(), TKxc3DColors::StaticClass()}); }
} ColorSetClasses;
}  // namespace

}  // namespace kx
