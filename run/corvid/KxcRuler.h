// Three small drawn controls: a ruler in centimetres, inches or pixels with
// numbered whole units, half-unit ticks and a position marker; the white
// band at the top of a wizard page (caption, comment, glyph or symbol,
// etched edge and gradient strip); and a collapsible help strip whose help
// button shows read-only rich text.
#pragma once

#include <memory>

#include "KxExControls.h"
#include "KxPanel.h"
#include "KxcCommClasses.h"
#include "vcl/ComCtrls.RichEdit.h"

namespace kx {

enum TKxcOrientation { goHorizontal, goVertical };
VCL_DECLARE_ENUM(TKxcOrientation)
enum TKxcSizeUnit { fsuCentimeters, fsuInches, fsuPixels };
VCL_DECLARE_ENUM(TKxcSizeUnit)

class TKxcRuler : public TKxExGraphicControl {
  VCL_DECLARE_CLASS(TKxcRuler, TKxExGraphicControl)
 public:
  explicit TKxcRuler(TComponent* AOwner);
  TKxcOrientation GetOrientation() const { return FOrientation; }
  void SetOrientation(TKxcOrientation V);
  TKxcSizeUnit GetUseUnit() const { return FUseUnit; }
  void SetUseUnit(TKxcSizeUnit V);
  // 0 draws no marker.
  Integer GetPosition() const { return FPosition; }
  void SetPosition(Integer V);

 protected:
  void Paint() override;

 private:
  TKxcOrientation FOrientation = goHorizontal;
  TKxcSizeUnit FUseUnit = fsuCentimeters;
  Integer FPosition = 0;
};

class TKxcWizardHeader : public TKxExGraphicControl {
  VCL_DECLARE_CLASS(TKxcWizardHeader, TKxExGraphicControl)
 public:
  explicit TKxcWizardHeader(TComponent* AOwner);
  ~TKxcWizardHeader() override;

  // The control's own font.
  TFont* GetCaptionFont() const { return const_cast<TKxcWizardHeader*>(this)->GetFont(); }
  void SetCaptionFont(TFont* V);
  TFont* GetCommentFont() const { return FCommentFont.get(); }
  void SetCommentFont(TFont* V);
  TFont* GetSymbolFont() const { return FSymbolFont.get(); }
  void SetSymbolFont(TFont* V);
  Integer GetPageNo() const { return FPageNo; }
  void SetPageNo(Integer V);
  TStrings* GetCaptions() const { return FCaptions.get(); }
  void SetCaptions(TStrings* V);
  TStrings* GetComments() const { return FComments.get(); }
  void SetComments(TStrings* V);
  String GetSymbol() const { return FSymbol; }
  void SetSymbol(const String& V);
  TKxcGradient* GetGradient() const { return FGradient.get(); }
  void SetGradient(TKxcGradient* V) { FGradient->Assign(V); }
  // Created on first read.
  TBitmap* GetGlyph() const;
  void SetGlyph(TBitmap* V);
  bool GetBufferedDraw() const { return FBufferedDraw; }
  void SetBufferedDraw(bool V) { FBufferedDraw = V; }
  // The caption and comment the current page shows.
  String ShownCaption() const;
  String ShownComment() const;

 protected:
  void Paint() override;

 private:
  void PaintTo(TCanvas* C);
  void StyleChanged(TObject* Sender);
  std::unique_ptr<TFont> FCommentFont, FSymbolFont;
  std::unique_ptr<TStringList> FCaptions, FComments;
  std::unique_ptr<TKxcGradient> FGradient;
  mutable std::unique_ptr<TBitmap> FGlyph;
  Integer FPageNo = 1;
  String FSymbol;
  bool FBufferedDraw = false;
};

class TKxcHelpPanel : public TKxCustomPanel {
  VCL_DECLARE_CLASS(TKxcHelpPanel, TKxCustomPanel)
 public:
  explicit TKxcHelpPanel(TComponent* AOwner);
  ~TKxcHelpPanel() override;

  bool GetExpanded() const { return FExpanded; }
  void SetExpanded(bool V);
  Integer GetExpandedHeight() const { return FExpandedHeight; }
  void SetExpandedHeight(Integer V) { FExpandedHeight = V; }
  TStrings* GetStrings() const { return FStrings.get(); }
  void SetStrings(TStrings* V);
  // The help button in client coordinates.
  TRect ButtonRect() const { return TRect(Width() - 80, 0, Width(), 20); }
  bool ButtonHighlighted() const { return FHighlight; }
  // The rich text shown while expanded; null in the designer.
  TRichEdit* RichEdit() const { return FRichEdit; }

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_MOUSELEAVE, CMMouseLeave, TMessage)
  VCL_END_MESSAGE_MAP(TKxCustomPanel)

 protected:
  void Loaded() override;
  void Paint() override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void CMMouseLeave(TMessage& M);
  // A press on the help button has fired OnClick already.
  void Click() override;

 private:
  void SetHighlight(bool V);
  void SetUpRichEdit();
  std::unique_ptr<TStringList> FStrings;
  TRichEdit* FRichEdit = nullptr;
  bool FExpanded = false, FHighlight = false, FCreating = true, FButtonPress = false;
  Integer FExpandedHeight = 70;
};

extern const String RsHelp;
extern const String RsOpenContextMenuToLoadRTFTextControl;

}  // namespace kx
