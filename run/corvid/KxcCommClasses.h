// The family's persistent style objects: alignment and illumination, points,
// bevel options, box styles, text styles, colour sets, item styles, bevel
// lines, and the gradients. Each published setter stores a value only when
// it differs and then calls Changed, which fires OnChanged.
#pragma once

#include "StartValues.h"

#include <memory>

#include "KxcTypes.h"

namespace kx {

// Stores V in Field when it differs; true when it did.
template <class T>
bool KxcStore(T& Field, const T& V) {
  if (Field == V) return false;
  Field = V;
  return true;
}

// The notification members each root style class introduces.
#define KXC_CHANGE_MEMBERS                                                    \
 public:                                                                      \
  TNotifyEvent OnChanged;                                                     \
  virtual void Changed() {                                                    \
    if (OnChanged) OnChanged(this);                                           \
  }                                                                           \
  /* The values an owner starts the object with stand for its defaults in   \
     form files (each owner of a border or gradient starts it its own way). */ \
  void KeepStartValues() { FStartValues.Keep(); }                             \
                                                                              \
 private:                                                                     \
  vcl::TStartValues FStartValues{this};                                       \
                                                                              \
 public:

// Declares a field with a getter and a notifying setter.
#define KXC_PROP(Type_, Name_, Init_)                          \
 public:                                                       \
  Type_ Get##Name_() const { return F##Name_; }                \
  void Set##Name_(Type_ V) {                                   \
    if (KxcStore(F##Name_, V)) Changed();                      \
  }                                                            \
                                                               \
 protected:                                                    \
  Type_ F##Name_ = Init_;

// ---------------------------------------------------------------------------
// Alignment, illumination, points
// ---------------------------------------------------------------------------
class TKxc2DAlign : public TPersistent {
  VCL_DECLARE_CLASS(TKxc2DAlign, TPersistent)
  KXC_CHANGE_MEMBERS
 public:
  void Assign(TPersistent* Source) override;
  KXC_PROP(TcrvHorAlign, Horizontal, fhaLeft)
  KXC_PROP(TcrvVertAlign, Vertical, fvaTop)
};

class TKxcIllumination : public TKxc2DAlign {
  VCL_DECLARE_CLASS(TKxcIllumination, TKxc2DAlign)
 public:
  void Assign(TPersistent* Source) override;
  Integer GetShadowDepth() const { return FShadowDepth; }
  // Negative depths become 0.
  void SetShadowDepth(Integer V);

 private:
  Integer FShadowDepth = 2;
};

class TKxcPointClass : public TPersistent {
  VCL_DECLARE_CLASS(TKxcPointClass, TPersistent)
  KXC_CHANGE_MEMBERS
 public:
  void Assign(TPersistent* Source) override;
  KXC_PROP(Integer, X, 0)
  KXC_PROP(Integer, Y, 0)
};

// ---------------------------------------------------------------------------
// Bevels and boxes
// ---------------------------------------------------------------------------
class TKxcBevelOptions : public TPersistent {
  VCL_DECLARE_CLASS(TKxcBevelOptions, TPersistent)
  KXC_CHANGE_MEMBERS
 public:
  void Assign(TPersistent* Source) override;
  // Horizontal (top, bottom) and vertical (left, right) border lines of the
  // bevels that are on; Bold is not counted.
  Integer BordersHeight() const;
  Integer BordersWidth() const;
  KXC_PROP(TBevelCut, Inner, bvNone)
  KXC_PROP(TBevelCut, Outer, bvNone)
  KXC_PROP(TcrvSides, Sides, crvAllSides)
  KXC_PROP(bool, Bold, false)
};

class TKxcExtBevelOptions : public TKxcBevelOptions {
  VCL_DECLARE_CLASS(TKxcExtBevelOptions, TKxcBevelOptions)
 public:
  void Assign(TPersistent* Source) override;
  KXC_PROP(bool, Active, true)
  KXC_PROP(TPenStyle, BevelPenStyle, psSolid)
  KXC_PROP(Word, BevelPenWidth, 1)
  KXC_PROP(Word, InteriorOffset, 0)
};

class TKxcCustomBoxStyle : public TKxcBevelOptions {
  VCL_DECLARE_CLASS(TKxcCustomBoxStyle, TKxcBevelOptions)
 public:
  void Assign(TPersistent* Source) override;
  KXC_PROP(TPenStyle, PenStyle, psSolid)
  KXC_PROP(TColor, HighlightColor, clBtnHighlight)
  KXC_PROP(TColor, ShadowColor, clBtnShadow)
};

class TKxcCustomTextBoxStyle : public TKxcCustomBoxStyle {
  VCL_DECLARE_CLASS(TKxcCustomTextBoxStyle, TKxcCustomBoxStyle)
 public:
  void Assign(TPersistent* Source) override;
  KXC_PROP(TColor, TextColor, clBlack)
  KXC_PROP(TColor, BackgroundColor, clWindow)
};

class TKxcTextBoxStyle : public TKxcCustomTextBoxStyle {
  VCL_DECLARE_CLASS(TKxcTextBoxStyle, TKxcCustomTextBoxStyle)
};

// ---------------------------------------------------------------------------
// Text styles and colour sets
// ---------------------------------------------------------------------------
class TKxcLabelTextStyles : public TPersistent {
  VCL_DECLARE_CLASS(TKxcLabelTextStyles, TPersistent)
  KXC_CHANGE_MEMBERS
 public:
  void Assign(TPersistent* Source) override;
  KXC_PROP(TcrvTextStyle, Passive, fstRaised)
  KXC_PROP(TcrvTextStyle, Active, fstRaised)
  KXC_PROP(TcrvTextStyle, Disabled, fstPushed)
};

class TKxcCustomTextColors : public TPersistent {
  VCL_DECLARE_CLASS(TKxcCustomTextColors, TPersistent)
  KXC_CHANGE_MEMBERS
 public:
  void Assign(TPersistent* Source) override;
  KXC_PROP(TColor, Text, clBlack)
  KXC_PROP(TColor, TextDisabled, clGray)
  KXC_PROP(TColor, Delineate, clWhite)
  KXC_PROP(TColor, Highlight, clBtnHighlight)
  KXC_PROP(TColor, Shadow, clBtnShadow)
  KXC_PROP(TColor, Background, clBtnFace)
};

class TKxcSimleLabelColors : public TKxcCustomTextColors {
  VCL_DECLARE_CLASS(TKxcSimleLabelColors, TKxcCustomTextColors)
};

class TKxcCustomLabelColors : public TKxcCustomTextColors {
  VCL_DECLARE_CLASS(TKxcCustomLabelColors, TKxcCustomTextColors)
 public:
  void Assign(TPersistent* Source) override;
  KXC_PROP(TColor, TextActive, clBlack)
  KXC_PROP(TColor, DelineateActive, clWhite)
  KXC_PROP(bool, AutoHighlight, false)
  KXC_PROP(bool, AutoShadow, false)
  KXC_PROP(Integer, ColorHighlightShift, 40)
  KXC_PROP(Integer, ColorShadowShift, 60)
  KXC_PROP(TColor, BackgroundActive, clBtnFace)
};

class TKxcLabelColors : public TKxcCustomLabelColors {
  VCL_DECLARE_CLASS(TKxcLabelColors, TKxcCustomLabelColors)
};

class TKxcGroupBoxColors : public TKxcCustomLabelColors {
  VCL_DECLARE_CLASS(TKxcGroupBoxColors, TKxcCustomLabelColors)
 public:
  void Assign(TPersistent* Source) override;
  KXC_PROP(TColor, Caption, clBtnFace)
  KXC_PROP(TColor, CaptionActive, clBtnFace)
  KXC_PROP(TColor, Client, clBtnFace)
  KXC_PROP(TColor, ClientActive, clBtnFace)
};

// ---------------------------------------------------------------------------
// Gradients
// ---------------------------------------------------------------------------
class TKxcTwainColors : public TPersistent {
  VCL_DECLARE_CLASS(TKxcTwainColors, TPersistent)
  KXC_CHANGE_MEMBERS
 public:
  TKxcTwainColors();
  void Assign(TPersistent* Source) override;
  TColor GetFromColor() const { return FFromColor; }
  void SetFromColor(TColor V);
  TColor GetToColor() const { return FToColor; }
  void SetToColor(TColor V);
  // The two colours with system colours resolved.
  TColorRef FromRGB() const { return FFromRGB; }
  TColorRef ToRGB() const { return FToRGB; }

 protected:
  TColor FFromColor = clGray, FToColor = clBlack;
  TColorRef FFromRGB, FToRGB;
};

class TKxcCustomGradient : public TKxcTwainColors {
  VCL_DECLARE_CLASS(TKxcCustomGradient, TKxcTwainColors)
 public:
  void Assign(TPersistent* Source) override;
  KXC_PROP(bool, Active, false)
  KXC_PROP(TcrvGradientDir, Orientation, fgdHorizontal)
  KXC_PROP(TBrushStyle, BrushStyle, bsSolid)
  KXC_PROP(bool, Reverse, false)
 public:
  // Set directly, without a notification.
  bool GetBufferedDraw() const { return FBufferedDraw; }
  void SetBufferedDraw(bool V) { FBufferedDraw = V; }
  Integer GetSteps() const { return FSteps; }
  // Clamped to 1..255.
  void SetSteps(Integer V);
  Integer GetPercentFilling() const { return FPercentFilling; }
  // Values outside 0..100 are ignored.
  void SetPercentFilling(Integer V);

  // The colour at Position on a line of LineLength pixels.
  TColor GetColorFromGradientLine(Word LineLength, Word Position) const;
  // Text at X, Y with its letters coloured by the gradient across R; plain
  // text in the current text colour while inactive or below 16 bits a pixel.
  void TextOut(HDC DC, const String& Text, const TRect& R, Integer X, Integer Y);

 protected:
  bool FBufferedDraw = false;
  Integer FSteps = 255;
  Integer FPercentFilling = 100;
};

class TKxcGradient : public TKxcCustomGradient {
  VCL_DECLARE_CLASS(TKxcGradient, TKxcCustomGradient)
 public:
  // Fills R with the gradient.
  void Draw(HDC DC, const TRect& R, TPenStyle PenStyle, Integer PenWidth);

 private:
  void DrawPlain(TDeviceContext& D, const TRect& R, TPenStyle PenStyle, Integer PenWidth);
  void DrawSolid(TDeviceContext& D, const TRect& R, Integer N, Integer DR, Integer DG, Integer DB);
  void DrawBias(TDeviceContext& D, const TRect& R, Integer N, Integer DR, Integer DG, Integer DB);
};

class TKxc3DGradient : public TKxcCustomGradient {
  VCL_DECLARE_CLASS(TKxc3DGradient, TKxcCustomGradient)
 public:
  TKxc3DGradient() { FActive = true; }
  void Assign(TPersistent* Source) override;
  KXC_PROP(Word, Depth, 16)
  KXC_PROP(TThreeDGradientType, GType, fgtFlat)
};

// ---------------------------------------------------------------------------
// Item styles
// ---------------------------------------------------------------------------
class TKxcCustomListBoxItemStyle : public TPersistent {
  VCL_DECLARE_CLASS(TKxcCustomListBoxItemStyle, TPersistent)
 public:
  TKxcCustomListBoxItemStyle();
  ~TKxcCustomListBoxItemStyle() override;
  void Assign(TPersistent* Source) override;
  virtual void Changed() {
    if (FOnChanged) FOnChanged(this);
  }
  const TNotifyEvent& GetOnChanged() const { return FOnChanged; }
  // Also connects the parts the style owns, so a change of any part reaches
  // the same handler.
  virtual void SetOnChanged(const TNotifyEvent& V);
  // The values an owner starts the style with (its bevel and gradient
  // included) stand for its defaults in form files.
  void KeepStartValues();

 private:
  vcl::TStartValues FStartValues{this};

 public:

  KXC_PROP(TColor, Color, clBlack)
  KXC_PROP(TColor, DelineateColor, clBlack)
  KXC_PROP(TcrvTextStyle, TextStyle, fstNone)
 public:
  TFont* GetFont() const { return FFont.get(); }
  // Copies the given font's attributes into the owned font.
  void SetFont(TFont* V);
  TKxcBevelOptions* GetBevel() const { return FBevel.get(); }
  void SetBevel(TKxcBevelOptions* V);
  TColor HighlightColor() const;
  TColor ShadowColor() const;

 protected:
  TNotifyEvent FOnChanged;
  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TKxcBevelOptions> FBevel;
};

class TKxcListBoxItemStyle : public TKxcCustomListBoxItemStyle {
  VCL_DECLARE_CLASS(TKxcListBoxItemStyle, TKxcCustomListBoxItemStyle)
 public:
  TKxcListBoxItemStyle();
  ~TKxcListBoxItemStyle() override;
  void Assign(TPersistent* Source) override;
  void SetOnChanged(const TNotifyEvent& V) override;
  TKxcGradient* GetGradient() const { return FGradient.get(); }
  void SetGradient(TKxcGradient* V);
  TKxcGradient* GetTextGradient() const { return FTextGradient.get(); }
  void SetTextGradient(TKxcGradient* V);

 protected:
  std::unique_ptr<TKxcGradient> FGradient, FTextGradient;
};

class TKxcHintStyle : public TKxcListBoxItemStyle {
  VCL_DECLARE_CLASS(TKxcHintStyle, TKxcListBoxItemStyle)
};

class TKxcSpeedButtonStyle : public TKxcListBoxItemStyle {
  VCL_DECLARE_CLASS(TKxcSpeedButtonStyle, TKxcListBoxItemStyle)
};

class TKxcAskListBoxItemStyle : public TKxcCustomListBoxItemStyle {
  VCL_DECLARE_CLASS(TKxcAskListBoxItemStyle, TKxcCustomListBoxItemStyle)
 public:
  TKxcAskListBoxItemStyle();
  ~TKxcAskListBoxItemStyle() override;
  void Assign(TPersistent* Source) override;
  KXC_PROP(TColor, BtnColor, clBlack)
  KXC_PROP(TcrvTextStyle, BtnTextStyle, fstNone)
 public:
  TFont* GetBtnFont() const { return FBtnFont.get(); }
  void SetBtnFont(TFont* V);

 protected:
  std::unique_ptr<TFont> FBtnFont;
};

class TKxcBevelLines : public TPersistent {
  VCL_DECLARE_CLASS(TKxcBevelLines, TPersistent)
  KXC_CHANGE_MEMBERS
 public:
  void Assign(TPersistent* Source) override;
  KXC_PROP(Cardinal, Count, 0)
  KXC_PROP(Cardinal, Step, 0)
  KXC_PROP(TcrvOrigin, Origin, forLeftTop)
  KXC_PROP(TBevelCut, Style, bvLowered)
  KXC_PROP(bool, Bold, false)
  KXC_PROP(Byte, Thickness, 1)
  KXC_PROP(bool, IgnoreBorder, false)
};

}  // namespace kx
