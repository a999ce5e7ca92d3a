// The base of the library's drawn buttons without a window: hot and pushed
// states, exclusive groups (a broadcast tells the siblings), one size for
// every button of a form, a hot-track font, Alt-accelerator clicks and a
// drop-down menu with an arrow on the face. Descendants draw the face in
// PaintFrame and PaintButton and publish what they need.
#pragma once

#include <memory>

#include "KxComponent.h"
#include "KxQuillUtils.h"
#include "vcl/Menus.h"

namespace kx {
using namespace vcl;

enum TKxGraphicButtonState { gbHot, gbPushed };
VCL_DECLARE_ENUM(TKxGraphicButtonState)
using TKxGraphicButtonStates = Set<TKxGraphicButtonState>;

class TKxCustomGraphicButton : public TKxGraphicControl {
  VCL_DECLARE_CLASS(TKxCustomGraphicButton, TKxGraphicControl)
 public:
  explicit TKxCustomGraphicButton(TComponent* AOwner);
  ~TKxCustomGraphicButton() override;

  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
  void Click() override;

  TKxGraphicButtonStates GetStates() const { return FStates; }
  bool GetFlat() const { return FFlat; }
  void SetFlat(bool Value);
  TPopupMenu* GetDropDownMenu() const { return FDropDownMenu; }
  void SetDropDownMenu(TPopupMenu* Value);
  bool GetDown() const { return FDown; }
  // Only a button of a group (GroupIndex not 0) stays down; a down button
  // of a group without AllowAllUp cannot be released by setting Down.
  void SetDown(bool Value);
  bool GetForceSameSize() const { return FForceSameSize; }
  void SetForceSameSize(bool Value) { FForceSameSize = Value; }
  bool GetAllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool Value);
  Integer GetGroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(Integer Value);
  bool GetHotTrack() const { return FHotTrack; }
  void SetHotTrack(bool Value) { FHotTrack = Value; }
  TFont* GetHotTrackFont() const { return FHotTrackFont.get(); }
  // Takes the attributes of the given font.
  void SetHotFont(TFont* Value);
  TKxTrackFontOptions GetHotTrackFontOptions() const { return FHotTrackFontOptions; }
  void SetHotTrackFontOptions(TKxTrackFontOptions Value);
  bool GetDropArrow() const { return FDropArrow; }
  void SetDropArrow(bool Value);
  // A bitmap kept for descendants' drawing.
  TBitmap* Bitmap() const { return FBitmap.get(); }

  // Asked before the drop-down menu pops up; Handled keeps it closed.
  TContextPopupEvent OnDropDownMenu;
  // After the drop-down menu closed.
  TNotifyEvent OnDropDownClose;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_KXBUTTONPRESSED, CMButtonPressed, TMessage)
    VCL_MESSAGE_HANDLER(CM_KXFORCESIZE, CMForceSize, TMessage)
    VCL_MESSAGE_HANDLER(CM_SYSCOLORCHANGE, CMSysColorChange, TMessage)
  VCL_END_MESSAGE_MAP(TKxGraphicControl)

 protected:
  // Another button of a group changed its down state.
  virtual void ButtonPressed(TKxCustomGraphicButton* Sender, Integer AGroupIndex);
  // Pops the drop-down menu up at the screen point X, Y; true when the
  // press belonged to the menu (left button with a menu).
  virtual bool DoDropDownMenu(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  // Selects the font; descendants draw the face.
  virtual void PaintButton(TCanvas* ACanvas);
  virtual void PaintFrame(TCanvas* ACanvas) {}
  virtual bool InsideBtn(Integer X, Integer Y);
  // Repaints the parent's area under the button, then the button.
  virtual void RepaintBackground();
  virtual void DrawDropArrow(TCanvas* ACanvas, const TRect& ARect);

  void Paint() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void TextChanged() override;
  bool WantKey(Integer Key, TShiftState Shift, const WideString& KeyText) override;
  using TKxGraphicControl::FontChanged;
  void FontChanged() override;
  void EnabledChanged() override;
  void MouseEnter(TControl* AControl) override;
  void MouseLeave(TControl* AControl) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

  TKxGraphicButtonStates FStates;

 private:
  void Broadcast();
  void CMButtonPressed(TMessage& M);
  void CMForceSize(TMessage& M);
  void CMSysColorChange(TMessage& M);

  std::unique_ptr<TBitmap> FBitmap;
  bool FFlat = false;
  TPopupMenu* FDropDownMenu = nullptr;
  bool FDown = false;
  bool FForceSameSize = false;
  bool FAllowAllUp = false;
  Integer FGroupIndex = 0;
  bool FHotTrack = false;
  std::unique_ptr<TFont> FHotTrackFont;
  TKxTrackFontOptions FHotTrackFontOptions = DefaultTrackFontOptions;
  bool FDropArrow = false;
};

}  // namespace kx
