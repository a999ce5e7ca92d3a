// Blocks of multi-line text justified on both margins (or aligned left,
// right or centred) that change colour under the mouse: a plain graphic
// control and the same on the styled-label base, coupled to an input control.
#pragma once

#include "KxcLabel.h"

namespace kx {

// Declares two text controls that share their alignment, wrap and active-colour settings but stand
// on different bases. Setters for the layout store the value and ask for a repaint, and the mouse
// handlers switch the active state that Paint turns into a colour. Painting can also change the
// control's height while AutoSize is on.
class TKxcStaticText : public TKxExGraphicControl {
  VCL_DECLARE_CLASS(TKxcStaticText, TKxExGraphicControl)
 public:
  explicit TKxcStaticText(TComponent* AOwner);
  TColor GetActiveColor() const { return FActiveColor; }
  // Only stores the colour; a control that is active already shows it at its next paint.
  void SetActiveColor(TColor V) { FActiveColor = V; }
  TcrvAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TcrvAlignment V);
  void SetAutoSize(bool V) override;
  bool GetShortLinesLeftAligned() const { return FShortLinesLeftAligned; }
  void SetShortLinesLeftAligned(bool V);
  bool GetTransparent() const { return FTransparent; }
  void SetTransparent(bool V);
  bool GetWordWrap() const { return FWordWrap; }
  void SetWordWrap(bool V);
  bool IsActive() const { return FActive; }
  Integer PaintCount() const { return FPaintCount; }

 protected:
  void Paint() override;
  void MouseEnter(TControl* AControl) override;
  void MouseLeave(TControl* AControl) override;
  KXC_FIRE_MOUSE_ENTER_DECL

 private:
  // The same value as the published default 16777215. The two must change together, as a property
  // equal to its default is not written to the form file.
  TColor FActiveColor = TColor(0xFFFFFF);
  TcrvAlignment FAlignment = ftaBroadwise;
  bool FShortLinesLeftAligned = false;
  bool FTransparent = true;
  bool FWordWrap = true;
  bool FActive = false;
  Integer FPaintCount = 0;
};

// Declares no fields for transparency or the active state: its methods use the inherited ones.
class TKxcStaticTextLabel : public TKxcCustomLabel {
  VCL_DECLARE_CLASS(TKxcStaticTextLabel, TKxcCustomLabel)
 public:
  explicit TKxcStaticTextLabel(TComponent* AOwner);
  TColor GetActiveColor() const { return FActiveColor; }
  void SetActiveColor(TColor V) { FActiveColor = V; }
  TcrvAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TcrvAlignment V);
  void SetAutoSize(bool V) override;
  TcrvStaticTextOptions GetOptions() const { return FOptions; }
  void SetOptions(TcrvStaticTextOptions V);
  bool GetWordWrap() const { return FWordWrap; }
  void SetWordWrap(bool V);

 protected:
  void Paint() override;
  void MouseEnter(TControl* AControl) override;
  void MouseLeave(TControl* AControl) override;

 private:
  TColor FActiveColor = TColor(0xFFFFFF);
  TcrvAlignment FAlignment = ftaBroadwise;
  // Must match the published default of Options.
  TcrvStaticTextOptions FOptions{ftoActiveWhileControlFocused};
  bool FWordWrap = true;
};

}  // namespace kx
