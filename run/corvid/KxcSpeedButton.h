// Speed buttons in the family's look: a bevelled box in light colours with a
// hover colour and an optional frame, and a variant that takes its looks
// from three item styles (normal, hover, pressed).
#pragma once

#include <memory>

#include "KxTypes.h"
#include "KxcCommClasses.h"
#include "vcl/Buttons.h"

namespace kx {

// Declares a speed button that paints its own box, frame and hover colour, and a derived one that
// paints from three style objects. The base keeps the hover and press flags and the links to other
// controls; the derived class overrides the colour accessors, the hover hooks and Paint, and reads
// the same protected flags. Both fall back to the plain TSpeedButton look when FDefaultStyle is
// set.
class TKxcSpeedButton : public TSpeedButton {
  VCL_DECLARE_CLASS(TKxcSpeedButton, TSpeedButton)
 public:
  explicit TKxcSpeedButton(TComponent* AOwner);
  ~TKxcSpeedButton() override;
  void Click() override;

  // Virtual so that the base's hover code sees the colours in use, wherever a derived button keeps
  // them.
  virtual TColor GetColor() const { return FColor; }
  virtual void SetColor(TColor V);
  virtual TColor GetActiveColor() const { return FActiveColor; }
  virtual void SetActiveColor(TColor V);
  bool GetFrame() const { return FFrame; }
  void SetFrame(bool V);
  TColor GetFrameColor() const { return FFrameColor; }
  void SetFrameColor(TColor V);
  bool GetDefaultStyle() const { return FDefaultStyle; }
  void SetDefaultStyle(bool V);
  // Enabled and disabled together with the button.
  TControl* GetControl() const { return FControl; }
  void SetControl(TControl* V);
  TControl* GetCaptionLabel() const { return FCaptionLabel; }
  void SetCaptionLabel(TControl* V);
  TModalResult GetModalResult() const { return FModalResult; }
  // Only stored: nothing on the button shows it, and Click reads it later.
  void SetModalResult(TModalResult V) { FModalResult = V; }
  bool GetEnabled() const override { return TSpeedButton::GetEnabled(); }
  void SetEnabled(bool V) override;
  TQuillAboutInfo GetAboutQuill() const { return qaiAbout; }
  // Ignores what it is given; the property has a fixed value and is not stored.
  void SetAboutQuill(TQuillAboutInfo) {}
  bool Hovering() const { return FHovering; }
  bool IsPressed() const { return FPressed; }

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_MOUSEENTER, CMMouseEnter, TMessage)
    VCL_MESSAGE_HANDLER(CM_MOUSELEAVE, CMMouseLeave, TMessage)
  VCL_END_MESSAGE_MAP(TSpeedButton)

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void CMMouseEnter(TMessage& M);
  void CMMouseLeave(TMessage& M);
  // Called from the mouse messages only if the button outlived the inherited dispatch.
  virtual void DoMouseEnter();
  virtual void DoMouseLeave();
  // Frame and glyph, drawn the same by both buttons.
  void PaintFrameAndGlyph(Integer CaptionWidth);
  // Follows FPressed alone, so glyph and caption stay shifted by one pixel when a pressed pointer
  // leaves, while the bevel is raised again.
  Integer PressOffset() const { return FPressed ? 1 : 0; }

  // Keep this order: the constructor computes FActiveColor from FColor, and members are
  // initialised in the order they are declared.
  TColor FColor, FActiveColor;
  bool FFrame = true;
  TColor FFrameColor = 0;
  bool FDefaultStyle = false;
  // Not owned. Notification sets it to null when the control is removed.
  TControl* FControl = nullptr;
  TControl* FCaptionLabel = nullptr;
  TModalResult FModalResult = 0;
  bool FHovering = false, FPressed = false;
};

// Takes colours, bevel, gradient and text look from the style that CurrentStyle picks at each
// paint; a change in any of the three styles repaints the button unless it is loading.
class TKxcExtSpeedButton : public TKxcSpeedButton {
  VCL_DECLARE_CLASS(TKxcExtSpeedButton, TKxcSpeedButton)
 public:
  explicit TKxcExtSpeedButton(TComponent* AOwner);
  ~TKxcExtSpeedButton() override;
  TColor GetColor() const override;
  void SetColor(TColor V) override;
  TColor GetActiveColor() const override;
  void SetActiveColor(TColor V) override;
  TKxcSpeedButtonStyle* GetStyle() const { return FStyle.get(); }
  // Assigns into the existing object, so the pointer from GetStyle and the change handler's target
  // stay the same.
  void SetStyle(TKxcSpeedButtonStyle* V) { FStyle->Assign(V); }
  TKxcSpeedButtonStyle* GetStyleActive() const { return FStyleActive.get(); }
  void SetStyleActive(TKxcSpeedButtonStyle* V) { FStyleActive->Assign(V); }
  TKxcSpeedButtonStyle* GetStylePushed() const { return FStylePushed.get(); }
  void SetStylePushed(TKxcSpeedButtonStyle* V) { FStylePushed->Assign(V); }
  TFont* GetButtonFont() const { return GetFont(); }
  // Copies into the button's font and into Style's.
  void SetButtonFont(TFont* V);
  // The style the next paint uses.
  TKxcSpeedButtonStyle* CurrentStyle() const;

 protected:
  void Paint() override;
  void DoMouseEnter() override;
  void DoMouseLeave() override;

 private:
  void StyleChanged(TObject* Sender);
  // Owned, created in the constructor and kept until the button is destroyed, so the getters do
  // not return null in between.
  std::unique_ptr<TKxcSpeedButtonStyle> FStyle, FStyleActive, FStylePushed;
};

}  // namespace kx
