// The glyph button: a picture-only button shaped by its picture, with
// pictures per state from an image list or generated from one glyph, colour
// swaps and a blink timer shared by the buttons of a form.
#pragma once

#include <memory>

#include "KxExControls.h"
#include "KxcCommClasses.h"

namespace vcl {
// Bare declarations are enough here because the header names these classes just through pointers.
// The button does hold a unique_ptr to TImageList, which needs the full type wherever the list can
// be deleted, so the source that defines the button's constructor and destructor must see the real
// declaration.
class TCustomImageList;
class TImageList;
class TTimer;
}  // namespace vcl

namespace kx {

// The first mode stands apart: Automatic() tests for anything other than dmUseImageList, so a mode
// added to this list counts as automatic unless that test is changed too.
enum TDrawMode { dmUseImageList, dmAutoCtrl3D, dmAutoFlat, dmAutoShadow };
VCL_DECLARE_ENUM(TDrawMode)
enum TcrvBtnState { fbsOriginal, fbsInactive, fbsActive, fbsPushed, fbsDisabled };
VCL_DECLARE_ENUM(TcrvBtnState)
enum TcrvButtonOption {
  boBlinkWhenActive, boBlinkWhenInactive, boBlinkWhenPushed, boChangeColorWhenActive,
  boChangeColorWhenPushed, boDelicateInactive, boDrawPushedAsFlat, boRaisedInactive,
  boRefreshOnActivate, boRefreshOnPush, boShadowSurround, boShiftMouseOnPush
};
VCL_DECLARE_ENUM(TcrvButtonOption)
using TcrvButtonOptions = Set<TcrvButtonOption>;
VCL_DECLARE_SET(TcrvButtonOptions)

extern const String RsEErrorDuringAccessGlyphsListOrGlyphP;

// Owns one bitmap per picture for as long as it lives. The getters lend plain pointers, which
// callers must not delete or keep after this object is gone.
class TKxcBtnGlyphs : public TPersistent {
  VCL_DECLARE_CLASS(TKxcBtnGlyphs, TPersistent)
 public:
  TKxcBtnGlyphs();
  ~TKxcBtnGlyphs() override;
// The setter hands V to Assign on the bitmap already held instead of replacing it, so a pointer
// obtained earlier from the getter still refers to the same object and the caller keeps ownership
// of V. Nothing checks the held pointer, so all five bitmaps must exist before a setter runs.
#define KXC_BTN_GLYPH(Name_)                                 \
  TBitmap* Get##Name_() const { return F##Name_.get(); }     \
  void Set##Name_(TBitmap* V) { F##Name_->Assign(V); }
  KXC_BTN_GLYPH(GlyphInactive)
  KXC_BTN_GLYPH(GlyphMask)
  KXC_BTN_GLYPH(GlyphPushed)
  KXC_BTN_GLYPH(GlyphActive)
  KXC_BTN_GLYPH(GlyphDisabled)
#undef KXC_BTN_GLYPH
  void Clear();

 private:
  std::unique_ptr<TBitmap> FGlyphInactive, FGlyphMask, FGlyphPushed, FGlyphActive, FGlyphDisabled;
};

// Holds the image number used for each state and reports changes through a single event, so the
// listener learns that something changed but not which index.
class TKxcGlyphsIndexes : public TPersistent {
  VCL_DECLARE_CLASS(TKxcGlyphsIndexes, TPersistent)
 public:
  TNotifyEvent OnChanged;
  // An unset handler is skipped, so the object also works with no listener. Being virtual, it lets
  // a descendant react to a change before or after the event, or suppress it.
  virtual void DoChanged() {
    if (OnChanged) OnChanged(this);
  }
// The setter notifies even when V equals the current value, and once per call: setting all five
// indexes fires OnChanged five times. The generated field is public here, and writing to it
// directly bypasses the notification.
#define KXC_BTN_INDEX(Name_, Init_)                             \
  Integer Get##Name_() const { return F##Name_; }               \
  void Set##Name_(Integer V) {                                  \
    F##Name_ = V;                                               \
    DoChanged();                                                \
  }                                                             \
  Integer F##Name_ = Init_;
  // The default numbers do not follow TcrvBtnState: Pushed is image 1 and Active is image 2,
  // whereas fbsActive is 2 and fbsPushed is 3. A state value therefore cannot serve as an image
  // index.
  KXC_BTN_INDEX(Inactive, 0)
  KXC_BTN_INDEX(Pushed, 1)
  KXC_BTN_INDEX(Active, 2)
  KXC_BTN_INDEX(Disabled, -1)
  KXC_BTN_INDEX(Mask, 3)
#undef KXC_BTN_INDEX
};

// The unique_ptr members are owned; the image list in use and the blink timer are plain pointers
// that the button's members do not delete. Several inline setters call Assign on owned objects
// without a null check, so those objects must be created before properties are set.
class TKxcButton : public TKxExGraphicControl {
  VCL_DECLARE_CLASS(TKxcButton, TKxExGraphicControl)
 public:
  explicit TKxcButton(TComponent* AOwner);
  ~TKxcButton() override;

  TKxcBtnGlyphs* GetGlyphs() const { return FGlyphs.get(); }
  void SetGlyphs(TKxcBtnGlyphs*) {}
  TDrawMode GetDrawMode() const { return FDrawMode; }
  void SetDrawMode(TDrawMode V);
  TCustomImageList* GetGlyphsList() const { return FGlyphsList; }
  // None is refused; the button's own list is its default.
  void SetGlyphsList(TCustomImageList* V);
  bool IsGlyphsListStored() const;
  TBitmap* GetGlyph() const { return FGlyph.get(); }
  void SetGlyph(TBitmap* V);
  Integer GetNumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(Integer V);
  TColor GetTransparentColor() const { return FTransparentColor; }
  void SetTransparentColor(TColor V);
  TcrvAutoTransparentColor GetAutoTransparentColor() const { return FAutoTransparentColor; }
  void SetAutoTransparentColor(TcrvAutoTransparentColor V);
  TKxcPointClass* GetShiftMaskWhenPushed() const { return FShiftMaskWhenPushed.get(); }
  void SetShiftMaskWhenPushed(TKxcPointClass* V) { FShiftMaskWhenPushed->Assign(V); }
  void SetEnabled(bool V) override;
  TKxcGlyphsIndexes* GetGlyphsIndexes() const { return FGlyphsIndexes.get(); }
  void SetGlyphsIndexes(TKxcGlyphsIndexes* V);
  Word GetShadowDepth() const { return FShadowDepth; }
  void SetShadowDepth(Word V);
  TColor GetColorHighlight() const { return FColorHighlight; }
  void SetColorHighlight(TColor V);
  TColor GetColorShadow() const { return FColorShadow; }
  void SetColorShadow(TColor V);
  TColor GetColorDarkShadow() const { return FColorDarkShadow; }
  void SetColorDarkShadow(TColor V);
  TColor GetDisabledMaskColor() const { return FDisabledMaskColor; }
  void SetDisabledMaskColor(TColor V);
  TcrvButtonOptions GetOptions() const { return FOptions; }
  void SetOptions(TcrvButtonOptions V);
  TKxcTwainColors* GetChangeColorOnActivate() const { return FChangeColorOnActivate.get(); }
  void SetChangeColorOnActivate(TKxcTwainColors* V) { FChangeColorOnActivate->Assign(V); }
  TKxcTwainColors* GetChangeColorOnPush() const { return FChangeColorOnPush.get(); }
  void SetChangeColorOnPush(TKxcTwainColors* V) { FChangeColorOnPush->Assign(V); }
  // The timer only while it is still the owner's component at its index.
  TTimer* GetBlinkTimer() const;
  void SetBlinkTimer(TTimer* V);
  bool GetTestMode() const { return FTestMode; }
  // Sets the test mode of every glyph button of the owner.
  void SetTestMode(bool V);
  // Reads and writes the inherited HintColor directly; the button keeps no copy of its own and
  // setting it triggers no redraw here.
  TColor GetHintColor() const { return HintColor; }
  void SetHintColor(TColor V) { HintColor = V; }

  // Rebuilds the state pictures.
  void GetBitmaps();
  // A fresh copy of Glyph (automatic modes) or image Index of the list.
  void GetBitmap_(Integer Index, TBitmap* Bitmap);
  // The shaped hit test at the cursor.
  bool IsMouseInControl();
  bool IsPointInShape(const TPoint& Client);
  // Returns the stored flag without a new hit test, so the answer is as old as the last update of
  // that flag.
  bool InShape() const { return FInShape; }
  bool Pressed() const { return FPressed; }
  // Whether the blink swap is on in the picture shown now.
  bool BlinkColorOn() const { return FBlinkColorOn; }
  // The timer event a blink timer gets (identifies the button that holds it).
  void BlinkHandlerTag(TObject* Sender);

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseEnter(TControl* AControl) override;
  void MouseLeave(TControl* AControl) override;

 private:
  void Rebuild();
  void IndexesChanged(TObject* Sender);
  void ShiftMaskChanged(TObject* Sender);
  void GeneratePictures();
  void ApplicateGlyph(TBitmap* Target, TcrvBtnState State, TcrvDrawState DrawState, Integer Offset);
  void DrawPicture(TBitmap* Target, TBitmap* Picture, Integer X, Integer Y, TcrvDrawState DrawState);
  void RefreshLook();
  void BlinkTimerFired(TObject* Sender);
  void Blink();
  void ApplyAutoTransparentColor();
  bool Automatic() const { return FDrawMode != dmUseImageList; }

  std::unique_ptr<TKxcBtnGlyphs> FGlyphs;
  TDrawMode FDrawMode = dmUseImageList;
  // FGlyphsList below is the pointer handed out by GetGlyphsList, and this member is what keeps
  // the button's own list alive while that pointer refers to it.
  std::unique_ptr<TImageList> FOwnList;
  TCustomImageList* FGlyphsList = nullptr;
  std::unique_ptr<TBitmap> FGlyph;
  Integer FNumGlyphs = 3;
  // TColor stores blue, green, red from high byte to low, so 0x008080 means blue 0, green 128, red
  // 128, which is olive and not teal.
  TColor FTransparentColor = TColor(0x008080);
  TcrvAutoTransparentColor FAutoTransparentColor = ftcUser;
  std::unique_ptr<TKxcPointClass> FShiftMaskWhenPushed;
  std::unique_ptr<TKxcGlyphsIndexes> FGlyphsIndexes;
  Word FShadowDepth = 5;
  // The two clBtn values are system colour codes, not RGB values, and need ColorToRGB before they
  // are compared or mixed with pixel colours. The zero of FColorDarkShadow is plain black.
  TColor FColorHighlight = clBtnHighlight, FColorShadow = clBtnShadow, FColorDarkShadow = 0;
  TColor FDisabledMaskColor = 0;
  TcrvButtonOptions FOptions{boBlinkWhenActive, boChangeColorWhenActive, boChangeColorWhenPushed,
                             boRaisedInactive, boShadowSurround, boShiftMouseOnPush};
  std::unique_ptr<TKxcTwainColors> FChangeColorOnActivate, FChangeColorOnPush;
  TTimer* FBlinkTimer = nullptr;
  // Component indexes start at 0, so -1 can never match a real position in the owner's list.
  Integer FBlinkTimerIndex = -1;
  bool FTestMode = false;
  bool FInShape = false, FPressed = false, FLoaded = false;
  TPoint FPushShift;
  bool FBlinkTick = false, FBlinkColorOn = false;
  std::unique_ptr<TBitmap> FWork, FBuffer;
};

}  // namespace kx
