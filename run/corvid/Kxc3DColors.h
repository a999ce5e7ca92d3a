// 3D colour sets: the three edge colours that bevels use, made active for
// the whole program by a form's colour-set component or for a while by a
// control's own local set.
#pragma once

#include "KxcTypes.h"

namespace kx {

class TKxc3DLocalColors : public TComponent {
  VCL_DECLARE_CLASS(TKxc3DLocalColors, TComponent)
 public:
  // Raises when the owner already holds a TKxc3DColors.
  explicit TKxc3DLocalColors(TComponent* AOwner);
  // When this set is active, the set it replaced (if still alive) becomes
  // active again, else the system colours; sets that saved this one as their
  // previous set take its previous set instead.
  ~TKxc3DLocalColors() override;

  void SetDefaults();
  // Shadow and Highlight from BaseColor, darkened and lightened by the shifts.
  void CreateAuto3DColors(TColor BaseColor);
  void MakeGlobal();
  void MakeLocal();

  // Setting a colour only stores it: bevels read the colours at every paint.
  TColor GetDkShadow() const { return FDkShadow; }
  void SetDkShadow(TColor V) { FDkShadow = V; }
  TColor GetHighlight() const { return FHighlight; }
  void SetHighlight(TColor V) { FHighlight = V; }
  TColor GetShadow() const { return FShadow; }
  void SetShadow(TColor V) { FShadow = V; }
  Byte ColorShadowShift = 60;
  Byte ColorHighlightShift = 60;
  TKxc3DLocalColors* SavedColors() const { return FSaved; }

 private:
  TColor FDkShadow = cl3DDkShadow, FHighlight = clBtnHighlight, FShadow = clBtnShadow;
  TKxc3DLocalColors* FSaved = nullptr;
};

// The colour set a form designer drops on a form: active from its creation.
// One per owner.
class TKxc3DColors : public TKxc3DLocalColors {
  VCL_DECLARE_CLASS(TKxc3DColors, TKxc3DLocalColors)
 public:
  explicit TKxc3DColors(TComponent* AOwner);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
};

}  // namespace kx
