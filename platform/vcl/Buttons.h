// Buttons with pictures: the bitmap button (a push button with a glyph and
// a set of standard kinds) and the speed button (a graphic control that
// works alone or as one of a group of exclusive buttons).
//
// A glyph is a bitmap holding up to four cells side by side, one per
// button state: up, disabled, down, exclusive (held down). The cells share
// one transparent colour, taken from the bitmap's bottom-left pixel unless
// the bitmap fixes one. A state without a cell of its own is drawn with the
// up cell; a disabled button without a disabled cell shows the up cell
// embossed in the 3D colours.
#pragma once

#include "vcl/ActnList.h"
#include "vcl/StdCtrls.h"

namespace vcl {

enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
VCL_DECLARE_ENUM(TButtonLayout)
enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };
VCL_DECLARE_ENUM(TButtonState)
enum TButtonStyle { bsAutoDetect, bsWin31, bsNew };
VCL_DECLARE_ENUM(TButtonStyle)
enum TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };
VCL_DECLARE_ENUM(TBitBtnKind)
// The number of cells in a glyph, 1..4.
using TNumGlyphs = Integer;

// The caption and modal result a kind gives a bitmap button.
String BitBtnCaption(TBitBtnKind Kind);
TModalResult BitBtnModalResult(TBitBtnKind Kind);
// A fresh copy of the standard glyph of a kind (empty for bkCustom).
std::unique_ptr<TBitmap> CreateBitBtnGlyph(TBitBtnKind Kind);

// Draws one cell of a glyph strip at X,Y: the cell of State, or the up
// cell where the strip has none (a disabled state without its own cell is
// drawn embossed). Transparent leaves the glyph's background unpainted.
void DrawButtonGlyph(TCanvas* Canvas, TBitmap* Glyph, TNumGlyphs NumGlyphs, TButtonState State, Integer X, Integer Y,
                     bool Transparent = true);

// The glyph and caption of a button face: layout and drawing.
class TButtonGlyph : public TObject {
  VCL_DECLARE_CLASS(TButtonGlyph, TObject)
 public:
  TButtonGlyph();
  ~TButtonGlyph() override;
  TBitmap* Glyph() const { return FOriginal.get(); }
  // Copies the bitmap; a strip whose width is 2..4 times its height sets
  // NumGlyphs to that count.
  void SetGlyph(TBitmap* V);
  TNumGlyphs NumGlyphs() const { return FNumGlyphs; }
  // Values outside 1..4 are brought into that range.
  void SetNumGlyphs(TNumGlyphs V);
  // Size of one cell (0,0 without a glyph).
  TPoint GlyphSize() const;
  // Places glyph and caption in Client (Margin -1 centres them; Spacing -1
  // spreads them evenly), moved by Offset.
  void CalcLayout(TCanvas* Canvas, const TRect& Client, const TPoint& Offset, const String& Caption,
                  TButtonLayout Layout, Integer Margin, Integer Spacing, TPoint& GlyphPos, TRect& TextBounds,
                  Cardinal BiDiFlags = 0);
  // Lays out and draws the face; returns the caption's rectangle.
  TRect Draw(TCanvas* Canvas, const TRect& Client, const TPoint& Offset, const String& Caption, TButtonLayout Layout,
             Integer Margin, Integer Spacing, TButtonState State, bool Transparent, Cardinal BiDiFlags = 0,
             bool ShowAccelChar = true);
  TNotifyEvent OnChange;

 private:
  void GlyphChanged(TObject* Sender);
  std::unique_ptr<TBitmap> FOriginal;
  TNumGlyphs FNumGlyphs = 1;
};

// ---------------------------------------------------------------------------
// TBitBtn
// ---------------------------------------------------------------------------
class TBitBtn : public TButton {
  VCL_DECLARE_CLASS(TBitBtn, TButton)
 public:
  explicit TBitBtn(TComponent* AOwner);
  ~TBitBtn() override;
  // A close button closes its form; a help button asks for the help of its
  // nearest help context; others click as push buttons do.
  void Click() override;
  TBitmap* GetGlyph() const { return FGlyph->Glyph(); }
  void SetGlyph(TBitmap* V);
  TBitmap* Glyph() const { return GetGlyph(); }
  // Reads bkCustom once Default, Cancel, ModalResult or the glyph no longer
  // match the kind.
  TBitBtnKind GetKind() const;
  // A kind other than bkCustom sets caption, modal result, Default, Cancel
  // and glyph.
  void SetKind(TBitBtnKind V);
  TBitBtnKind Kind() const { return GetKind(); }
  TButtonLayout GetLayout() const { return FLayout; }
  void SetLayout(TButtonLayout V);
  Integer GetMargin() const { return FMargin; }
  // -1 (centred) or more.
  void SetMargin(Integer V);
  Integer GetSpacing() const { return FSpacing; }
  void SetSpacing(Integer V);
  TNumGlyphs GetNumGlyphs() const { return FGlyph->NumGlyphs(); }
  void SetNumGlyphs(TNumGlyphs V);
  TButtonStyle GetStyle() const { return FStyle; }
  void SetStyle(TButtonStyle V);
  bool IsCustom() const { return GetKind() == bkCustom; }
  bool IsCustomCaption() const;

 protected:
  void Paint() override;
  void Loaded() override;
  void GlyphChanged(TObject* Sender);
  std::unique_ptr<TButtonGlyph> FGlyph;
  mutable TBitBtnKind FKind = bkCustom;
  TButtonLayout FLayout = blGlyphLeft;
  Integer FMargin = -1;
  Integer FSpacing = 4;
  TButtonStyle FStyle = bsAutoDetect;
  bool FModifiedGlyph = false;
  bool FSettingKind = false;
};

// ---------------------------------------------------------------------------
// TSpeedButton
// ---------------------------------------------------------------------------
class TSpeedButton;

// Links a speed button to an action: the action's Checked is the button's
// Down, its GroupIndex the button's.
class TSpeedButtonActionLink : public TControlActionLink {
  VCL_DECLARE_CLASS(TSpeedButtonActionLink, TControlActionLink)
 public:
  explicit TSpeedButtonActionLink(TObject* AClient);
  bool IsCheckedLinked() override;
  bool IsGroupIndexLinked() override;
  void SetChecked(bool Value) override;
  void SetGroupIndex(Integer Value) override;

 protected:
  TSpeedButton* Button() const;
};

class TSpeedButton : public TGraphicControl {
  VCL_DECLARE_CLASS(TSpeedButton, TGraphicControl)
 public:
  explicit TSpeedButton(TComponent* AOwner);
  ~TSpeedButton() override;
  void Click() override;
  bool GetAllowAllUp() const { return FAllowAllUp; }
  // Passed on to the other buttons of the group.
  void SetAllowAllUp(bool V);
  bool AllowAllUp() const { return FAllowAllUp; }
  Integer GetGroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(Integer V);
  Integer GroupIndex() const { return FGroupIndex; }
  bool GetDown() const { return FDown; }
  // Only buttons of a group (GroupIndex <> 0) stay down. Putting one down
  // releases the others of its group under the same parent; the last one
  // down of a group that does not allow all up stays down.
  void SetDown(bool V);
  bool Down() const { return FDown; }
  bool GetFlat() const { return FFlat; }
  void SetFlat(bool V);
  bool Flat() const { return FFlat; }
  TBitmap* GetGlyph() const { return FGlyph->Glyph(); }
  void SetGlyph(TBitmap* V);
  TBitmap* Glyph() const { return GetGlyph(); }
  TNumGlyphs GetNumGlyphs() const { return FGlyph->NumGlyphs(); }
  void SetNumGlyphs(TNumGlyphs V);
  TButtonLayout GetLayout() const { return FLayout; }
  void SetLayout(TButtonLayout V);
  Integer GetMargin() const { return FMargin; }
  void SetMargin(Integer V);
  Integer GetSpacing() const { return FSpacing; }
  void SetSpacing(Integer V);
  bool GetTransparent() const { return FTransparent; }
  void SetTransparent(bool V);
  bool GetShowAccelChar() const { return FShowAccelChar; }
  void SetShowAccelChar(bool V);
  // The state drawn now (up, down while pressed, exclusive while Down).
  TButtonState State() const { return FState; }
  // Whether the mouse is over the button (flat buttons show it raised).
  bool MouseInControl() const { return FMouseInControl; }

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_BUTTONPRESSED, CMButtonPressed, TMessage)
    VCL_MESSAGE_HANDLER(CM_DIALOGCHAR, CMDialogChar, TMessage)
    VCL_MESSAGE_HANDLER(CM_ENABLEDCHANGED, CMEnabledChanged, TMessage)
    VCL_MESSAGE_HANDLER(CM_FONTCHANGED, CMFontChanged, TMessage)
    VCL_MESSAGE_HANDLER(CM_TEXTCHANGED, CMTextChanged, TMessage)
    VCL_MESSAGE_HANDLER(CM_MOUSEENTER, CMMouseEnter, TMessage)
    VCL_MESSAGE_HANDLER(CM_MOUSELEAVE, CMMouseLeave, TMessage)
    VCL_MESSAGE_HANDLER(CM_SYSCOLORCHANGE, CMSysColorChange, TMessage)
    VCL_MESSAGE_HANDLER(WM_LBUTTONDBLCLK, WMLButtonDblClk, TWMMouse)
  VCL_END_MESSAGE_MAP(TGraphicControl)

 protected:
  void Paint() override;
  void Loaded() override;
  void ActionChange(TObject* Sender, bool CheckDefaults) override;
  void InitiateAction() override;
  TControlActionLink* CreateActionLink() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  // Tells the group (the parent's other buttons) of Down and AllowAllUp.
  void UpdateExclusive();
  void GlyphChanged(TObject* Sender);
  void CMButtonPressed(TMessage& M);
  void CMDialogChar(TMessage& M);
  void CMEnabledChanged(TMessage& M);
  void CMFontChanged(TMessage& M) { Invalidate(); }
  void CMTextChanged(TMessage& M) { Invalidate(); }
  void CMMouseEnter(TMessage& M);
  void CMMouseLeave(TMessage& M);
  void CMSysColorChange(TMessage& M) { Invalidate(); }
  void WMLButtonDblClk(TWMMouse& M);
  std::unique_ptr<TButtonGlyph> FGlyph;
  TButtonState FState = bsUp;
  Integer FGroupIndex = 0;
  bool FDown = false;
  bool FDragging = false;
  bool FAllowAllUp = false;
  TButtonLayout FLayout = blGlyphLeft;
  Integer FSpacing = 4;
  Integer FMargin = -1;
  bool FFlat = false;
  bool FMouseInControl = false;
  bool FTransparent = true;
  bool FShowAccelChar = true;
};

}  // namespace vcl
