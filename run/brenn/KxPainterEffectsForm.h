// The effects window of the paint image control and its preview window.
#pragma once

#include "KxComponent.h"
#include "vcl/Buttons.h"
#include "vcl/ComCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace kx {

class TKxDrawImage;

// The settings of the effect bar (maximum, minimum, starting position) for
// effect Index (0 .. 54).
struct TKxEffectBarSetting {
  Integer Max, Min, Position;
};
const TKxEffectBarSetting& EffectBarSetting(Integer Index);
constexpr Integer KxEffectCount = 55;

class TPainterEffectsForm : public TKxForm {
  VCL_DECLARE_CLASS(TPainterEffectsForm, TKxForm)
 public:
  explicit TPainterEffectsForm(TComponent* AOwner);
  void SetDrawImage(TKxDrawImage* V) { FDrawImage = V; }
  TKxDrawImage* DrawImage() const { return FDrawImage; }

  TPanel* EffectsPanel;
  TTreeView* ETree;
  TScrollBar* EBar;
  TScrollBar* ExtraBar;
  TScrollBar* CXBar;
  TScrollBar* CYBar;
  TLabel* Label1;
  TLabel* Label2;
  TLabel* Label3;

  void ETreeClick(TObject* Sender);
  void EBarChange(TObject* Sender);
  void Bar(Integer AMax, Integer AMin, Integer APosition);
  // The tree item showing effect Index (groups "Ripple" and "Texturize" also
  // stand for effect 0).
  TTreeNode* EffectNode(const String& Text, Integer Index) const;
  // The window's own parts are made by the constructor, not by a form file.
  void GetChildren(TGetChildProc Proc, TComponent* Root) override;

 private:
  TKxDrawImage* FDrawImage = nullptr;
  Integer FChanges = 0;
};

class TQuickPreviewForm : public TKxForm {
  VCL_DECLARE_CLASS(TQuickPreviewForm, TKxForm)
 public:
  explicit TQuickPreviewForm(TComponent* AOwner);
  void SetDrawImage(TKxDrawImage* V) { FDrawImage = V; }

  TScrollBox* ScrollBox1;
  TImage* PreviewImage;
  TPanel* Panel1;
  TSpeedButton* BtnUse;

  void BtnUseClick(TObject* Sender);
  void GetChildren(TGetChildProc Proc, TComponent* Root) override;

 private:
  TKxDrawImage* FDrawImage = nullptr;
};

}  // namespace kx
