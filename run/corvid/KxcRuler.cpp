// The ruler, the wizard header and the help panel.
#include "KxcRuler.h"

#include <cmath>

#include "KxSysUtils.h"
#include "KxcUtils.h"
#include "vcl/Forms.h"
#include "vcl/ComponentWatch.h"
#include "win/DrawEdge.h"

namespace kx {

// The header declares both strings extern; without that, a const at namespace scope would be local
// to this file and other units could not link to it.
const String RsHelp = "Help";
const String RsOpenContextMenuToLoadRTFTextControl = "Open the context menu to load RTF text";

VCL_ENUM(TKxcOrientation, goHorizontal, goVertical)
VCL_ENUM(TKxcSizeUnit, fsuCentimeters, fsuInches, fsuPixels)

namespace {
// Asked already in the help panel's constructor, where the answer decides whether a rich text
// control exists at all.
bool RulerDesigning(const TComponent* C) { return C->ComponentState().Contains(csDesigning); }
}  // namespace

// ---------------------------------------------------------------------------
// Ruler
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxcRuler, TKxExGraphicControl, &DefaultFactory<TKxcRuler>, {
  using C = TKxcRuler;
  PublishExGraphicControl<C>(Rec);
  Published<C>(Rec)
      .Prop("Orientation", &C::GetOrientation, &C::SetOrientation).Default(goHorizontal)
      .Prop("UseUnit", &C::GetUseUnit, &C::SetUseUnit).Default(fsuCentimeters);
})

TKxcRuler::TKxcRuler(TComponent* AOwner) : TKxExGraphicControl(AOwner) {}

// The three setters return early on an unchanged value, so assigning the same value again costs no
// repaint. Nothing is cached between paints: Paint works out all ticks again from these fields.
void TKxcRuler::SetOrientation(TKxcOrientation V) {
  if (V == FOrientation) return;
  FOrientation = V;
  Invalidate();
}
void TKxcRuler::SetUseUnit(TKxcSizeUnit V) {
  if (V == FUseUnit) return;
  FUseUnit = V;
  Invalidate();
}
// The position is a pixel offset along the ruler and does not go through the unit conversion, so
// changing UseUnit leaves the marker where it is.
void TKxcRuler::SetPosition(Integer V) {
  if (V == FPosition) return;
  FPosition = V;
  Invalidate();
}

// Walks along the ruler in half units, converts each to pixels and draws a tick there, with a
// number at the whole units. The marker comes last, so it lies over the ticks.
void TKxcRuler::Paint() {
  TCanvas* C = Canvas();
  C->SetFont(GetFont());
  // A clear brush keeps the numbers and the marker from filling the background behind them.
  C->Brush()->SetStyle(bsClear);
  const HDC DC = C->GetHandle();
  const bool Horz = FOrientation == goHorizontal;
  const Integer W = Width(), H = Height();
  // Turns a length in the chosen unit into pixels on this device. The direction is passed along
  // because horizontal and vertical resolution may differ. For fsuPixels one unit is 50 pixels, so
  // 0.5 gives 25 and 1.5 gives 75.
  auto ToPixels = [&](double V) {
    switch (FUseUnit) {
      case fsuCentimeters: return CentimetersToPixels(DC, Single(V), Horz);
      case fsuInches: return InchesToPixels(DC, Single(V), Horz);
      default: return Integer(std::lround(V * 50));
    }
  };
  const Integer Limit = Horz ? W : H;
  // The loop has no end of its own; only the test on P stops it.
  for (Integer Step = 1;; ++Step) {
    const double V = Step * 0.5;
    const Integer P = ToPixels(V);
    // Leaves at the first tick past the edge. The test for P <= 0 ends the loop as well when the
    // conversion yields nothing, since P would then never pass the limit.
    if (P > Limit || P <= 0) break;
    const bool Whole = Step % 2 == 0;
    // Whole units get the shorter tick because their number is centred in the same strip; half
    // units have no number and get the longer one.
    const Integer L = Whole ? 3 : 8;
    if (Whole) {
      // In pixel mode the number is the pixel offset itself, otherwise the count of units. Step 4
      // is labelled 100 for pixels and 2 for centimetres or inches.
      String N = FUseUnit == fsuPixels ? IntToStr(P) : IntToStr(Step / 2);
      // The number gets a box 20 pixels wide centred on the tick, across the full thickness of the
      // ruler.
      TRect R = Horz ? TRect(P - 10, 0, P + 10, H) : TRect(0, P - 10, W, P + 10);
      TDeviceContext::FromHandle(DC)->DrawText(N, R, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    }
    if (Horz) {
      C->MoveTo(P, H - L);
      C->LineTo(P, H - 1);
    } else {
      C->MoveTo(W - L, P);
      C->LineTo(W - 1, P);
    }
  }
  // The marker is a small triangle with its tip at the edge that carries the ticks. The first
  // point is repeated at the end because Polyline does not close the shape.
  if (FPosition > 0) {
    const Integer P = FPosition;
    if (Horz) {
      C->Polyline(std::vector<TPoint>{TPoint(P - 2, H - 4), TPoint(P + 2, H - 4), TPoint(P, H), TPoint(P - 2, H - 4)});
    } else {
      C->Polyline(std::vector<TPoint>{TPoint(W - 4, P - 2), TPoint(W - 4, P + 2), TPoint(W, P), TPoint(W - 4, P - 2)});
    }
  }
}

// ---------------------------------------------------------------------------
// Wizard header
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxcWizardHeader, TKxExGraphicControl, &DefaultFactory<TKxcWizardHeader>, {
  using C = TKxcWizardHeader;
  PublishExGraphicControl<C>(Rec);
  // The constructor aligns the band to the top and makes its font bold.
  Published<C>(Rec).RedeclareDefaults({{"Align", alTop}, {"ParentFont", 0}});
  Published<C>(Rec)
      .Prop("CaptionFont", &C::GetCaptionFont, &C::SetCaptionFont)
      .Prop("CommentFont", &C::GetCommentFont, &C::SetCommentFont)
      .Prop("SymbolFont", &C::GetSymbolFont, &C::SetSymbolFont)
      .Prop("PageNo", &C::GetPageNo, &C::SetPageNo).Default(1)
      .Prop("Captions", &C::GetCaptions, &C::SetCaptions)
      .Prop("Comments", &C::GetComments, &C::SetComments)
      .Prop("Symbol", &C::GetSymbol, &C::SetSymbol)
      .Prop("Gradient", &C::GetGradient, &C::SetGradient)
      .Prop("Glyph", &C::GetGlyph, &C::SetGlyph)
      .Prop("BufferedDraw", &C::GetBufferedDraw, &C::SetBufferedDraw).Default(0);
})

TKxcWizardHeader::TKxcWizardHeader(TComponent* AOwner)
    : TKxExGraphicControl(AOwner),
      FCommentFont(std::make_unique<TFont>()),
      FSymbolFont(std::make_unique<TFont>()),
      FCaptions(std::make_unique<TStringList>()),
      FComments(std::make_unique<TStringList>()),
      FGradient(std::make_unique<TKxcGradient>()) {
  ControlStyle.Include(csOpaque);
  GetFont()->SetStyle(TFontStyles{fsBold});
  FSymbolFont->SetName("Wingdings");
  FSymbolFont->SetSize(26);
  FSymbolFont->SetColor(clHighlightText);
  FSymbolFont->SetStyle(TFontStyles{fsBold});
  FGradient->SetActive(true);
  FGradient->SetFromColor(clHighlight);
  FGradient->SetToColor(clWindow);
  FGradient->SetOrientation(fgdVertical);
  // Called after the start values above are set and before OnChanged is bound, so preparing the
  // gradient does not call back into a header still under construction.
  FGradient->KeepStartValues();
  FGradient->OnChanged = TNotifyEvent::Bind<&TKxcWizardHeader::StyleChanged>(this);
  SetAlign(alTop);
  // Keeps a width the base class has already set and falls back to 300; the height is 60 in either
  // case.
  SetBounds(Left(), Top(), Width() > 0 ? Width() : 300, 60);
}

TKxcWizardHeader::~TKxcWizardHeader() = default;

void TKxcWizardHeader::StyleChanged(TObject*) { Invalidate(); }

// The caption font is the control's own font, so this changes GetFont() itself. Null is ignored,
// and so is the font already in use. The header copies from V and does not take ownership of it.
void TKxcWizardHeader::SetCaptionFont(TFont* V) {
  if (!V || V == GetFont()) return;
  GetFont()->Assign(V);
  Invalidate();
}
void TKxcWizardHeader::SetCommentFont(TFont* V) {
  if (!V || V == FCommentFont.get()) return;
  FCommentFont->Assign(V);
  Invalidate();
}
void TKxcWizardHeader::SetSymbolFont(TFont* V) {
  if (!V) return;
  FSymbolFont->Assign(V);
  Invalidate();
}
void TKxcWizardHeader::SetPageNo(Integer V) {
  if (V == FPageNo) return;
  FPageNo = V;
  Invalidate();
}
void TKxcWizardHeader::SetCaptions(TStrings* V) {
  FCaptions->Assign(V);
  Invalidate();
}
void TKxcWizardHeader::SetComments(TStrings* V) {
  FComments->Assign(V);
  Invalidate();
}
void TKxcWizardHeader::SetSymbol(const String& V) {
  if (V == FSymbol) return;
  FSymbol = V;
  Invalidate();
}
// Reading the property creates an empty bitmap, so a glyph that exists need not hold a picture.
// PaintTo therefore looks at FGlyph directly and tests its width.
TBitmap* TKxcWizardHeader::GetGlyph() const {
  if (!FGlyph) FGlyph = std::make_unique<TBitmap>();
  return FGlyph.get();
}
void TKxcWizardHeader::SetGlyph(TBitmap* V) {
  if (V)
    GetGlyph()->Assign(V);
  else
    GetGlyph()->Assign(nullptr);
}

namespace {
// Picks the line for a page, using PageNo as a zero-based index clamped to the list. With two
// lines, page 1 gives the second line, page 5 also gives the second and page -3 the first. An
// empty list yields the fallback, which also keeps the clamp from reaching index -1.
String WizardLine(TStrings* L, Integer PageNo, const char* Fallback) {
  if (L->Count() == 0) return Fallback;
  return L->Strings(std::max(0, std::min(L->Count() - 1, PageNo)));
}

// The first character of a UTF-8 text.
String WizardFirstCharacter(const String& S) {
  // Continuation bytes in UTF-8 have the form 10xxxxxx, so the loop extends the first byte by
  // those that follow. A three-byte character is returned whole instead of being cut after one
  // byte.
  if (S.empty()) return S;
  size_t N = 1;
  while (N < S.size() && (Byte(S[N]) & 0xC0) == 0x80) ++N;
  return S.substr(0, N);
}
}  // namespace

String TKxcWizardHeader::ShownCaption() const { return WizardLine(FCaptions.get(), FPageNo, "Caption"); }
String TKxcWizardHeader::ShownComment() const { return WizardLine(FComments.get(), FPageNo, "Some comment text"); }

void TKxcWizardHeader::Paint() {
  // The symbol is cut to one character here and not in SetSymbol, so GetSymbol returns the full
  // text until the first paint.
  FSymbol = WizardFirstCharacter(FSymbol);
  // Buffered drawing composes the band on a bitmap and copies it in one step, which avoids
  // flicker. An empty control takes the direct path, as there is nothing to buffer.
  if (FBufferedDraw && Width() > 0 && Height() > 0) {
    TBitmap B;
    B.SetSize(Width(), Height());
    PaintTo(B.Canvas());
    Canvas()->Draw(0, 0, &B);
  } else {
    PaintTo(Canvas());
  }
}

// Draws the band in layers on whichever canvas it is given: background, caption, comment, glyph or
// symbol, then the bottom edge and gradient.
void TKxcWizardHeader::PaintTo(TCanvas* C) {
  const Integer W = Width(), H = Height();
  const HDC DC = C->GetHandle();
  TDeviceContext* D = TDeviceContext::FromHandle(DC);
  C->Brush()->SetColor(clWindow);
  C->Brush()->SetStyle(bsSolid);
  C->FillRect(TRect(0, 0, W, H));
  // The right margin of 60 keeps the text clear of the symbol box, which starts at W - 50.
  TRect R(20, 8, W - 60, H - 5);
  C->Brush()->SetStyle(bsClear);
  C->SetFont(GetFont());
  // The fonts go to the context with the family's text routine, which
  // selects them and their colours itself.
  DrawTextInRect(DC, R, ShownCaption(), fstNone, GetFont(), DT_SINGLELINE | DT_LEFT | DT_TOP | DT_NOPREFIX);
  // The caption's font is still selected here, so this moves down by the height of the caption.
  // Selecting the comment font first would give the wrong offset.
  R.Top += CanvasMaxTextHeight(C);
  R.Left += 20;
  C->SetFont(FCommentFont.get());
  String Com = ShownComment();
  TRect M = R;
  // DT_CALCRECT only measures: M takes the size of the wrapped text and nothing is drawn yet.
  D->DrawText(Com, M, DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
  TRect T = R;
  // Centres the comment in the space left over. With 30 pixels of room and 14 of text it moves
  // down 8; text taller than the room starts at the top.
  T.Top += std::max(0, (R.Height() - M.Height()) / 2);
  D->DrawText(Com, T, DT_WORDBREAK | DT_NOPREFIX);
  TBitmap* G = FGlyph.get();
  // A glyph with a picture takes precedence over the symbol. Its right margin equals its top
  // margin: a 32 by 32 glyph on a 300 by 60 band lands at 254, 14.
  if (G && G->Width() > 0) {
    DrawBitmapExt(DC, G, TRect(0, 0, W, H), W - G->Width() - (H - G->Height()) / 2, (H - G->Height()) / 2,
                  fwoNone, fdsDefault, true, kx::GetTransparentColor(G, ftcLeftBottomPixel), 0);
  } else if (!FSymbol.empty()) {
    TRect S(W - 50, 5, W - 5, H - 5);
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clHighlight);
    C->FillRect(S);
    C->Brush()->SetStyle(bsClear);
    DrawTextInRect(DC, S, FSymbol, fstNone, FSymbolFont.get(), DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  TRect E(0, 0, W, H);
  DrawEdge(DC, E, EDGE_ETCHED, BF_BOTTOM);
  // The strip fills the four pixel rows from H - 5 to H - 2, just above the last row.
  if (FGradient->GetActive()) GradientBox(DC, TRect(0, H - 5, W, H - 1), FGradient.get(), psDash, 1);
}

// ---------------------------------------------------------------------------
// Help panel
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxcHelpPanel, TKxCustomPanel, &DefaultFactory<TKxcHelpPanel>, {
  using C = TKxcHelpPanel;
  Published<C>(Rec)
      .Prop("Alignment", &C::GetAlignment, &C::SetAlignment).Default(taCenter)
      .Prop("BevelInner", &C::GetBevelInner, &C::SetBevelInner).Default(bvNone)
      // The panel starts without its outer bevel.
      .Prop("BevelOuter", &C::GetBevelOuter, &C::SetBevelOuter).Default(bvNone)
      .Prop("BevelWidth", &C::GetBevelWidth, &C::SetBevelWidth).Default(1)
      .Prop("BorderStyle", &C::GetBorderStyle, &C::SetBorderStyle).Default(bsNone)
      .Prop("FullRepaint", &C::GetFullRepaint, &C::SetFullRepaint).Default(1)
      .Prop("Expanded", &C::GetExpanded, &C::SetExpanded).Default(0)
      .Prop("Strings", &C::GetStrings, &C::SetStrings)
      .Prop("ExpandedHeight", &C::GetExpandedHeight, &C::SetExpandedHeight);
})

TKxcHelpPanel::TKxcHelpPanel(TComponent* AOwner) : TKxCustomPanel(AOwner), FStrings(std::make_unique<TStringList>()) {
  SetBevelOuter(bvNone);
  SetText(RsHelp);
  SetBounds(Left(), Top(), Width() > 0 ? Width() : 185, 70);
  // The rich text is made only outside the designer, so the other methods test FRichEdit before
  // using it. The panel is its owner and frees it, which is why a plain pointer is enough.
  if (!RulerDesigning(this)) {
    FRichEdit = new TRichEdit(this);
    FRichEdit->SetReadOnly(true);
    FRichEdit->SetParent(this);
  }
  // FCreating is still true here, so this records the height of 70 as the expanded height and
  // shrinks the panel to 16 without resizing the form.
  SetExpanded(false);
  FCreating = false;
  SetUpRichEdit();
  // Lines added to Strings reach the rich text as well.
  FStrings->SetOnChange(TNotifyEvent([this](TObject*) {
    if (FRichEdit) FRichEdit->Lines()->Assign(FStrings.get());
  }));
}

TKxcHelpPanel::~TKxcHelpPanel() = default;

// Switches between the 16 pixel strip and the expanded height, and lets a form that is the direct
// parent grow or shrink by the same amount.
void TKxcHelpPanel::SetExpanded(bool V) {
  const bool Changed = V != FExpanded;
  FExpanded = V;
  // Read from a form file: the stored heights of the panel and its form
  // already are those of this state (Loaded sets up the rich text).
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csReading)) return;
  if (V) {
    if (Changed || FCreating) SetHeight(FExpandedHeight);
  } else {
    FExpandedHeight = Height();
    SetHeight(16);
  }
  if (!FCreating && Changed) {
    if (auto* F = dynamic_cast<TCustomForm*>(Parent())) {
      // With an expanded height of 70 the form changes by 54, so the space around the panel stays
      // the same.
      const Integer D = FExpandedHeight - 16;
      F->SetHeight(F->Height() + (V ? D : -D));
    }
  }
  if (FRichEdit && !FCreating) SetUpRichEdit();
  Invalidate();
}

void TKxcHelpPanel::SetStrings(TStrings* V) {
  FStrings->Assign(V);
  if (FRichEdit) FRichEdit->Lines()->Assign(FStrings.get());
  if (FRichEdit && !FCreating) SetUpRichEdit();
}

// Brings position, text and visibility of the rich text in line with the panel's fields. It can be
// called repeatedly and does nothing in the designer.
void TKxcHelpPanel::SetUpRichEdit() {
  if (!FRichEdit) return;
  FRichEdit->SetBorderStyle(bsNone);
  // Measured from the expanded height, not the current one, so the size is right while the panel
  // is collapsed too. At 70 it is 48 high and covers rows 16 to 63, inside the frame Paint draws
  // from row 15 to row 64.
  FRichEdit->SetBounds(12, 16, Width() - 24, FExpandedHeight - 22);
  FRichEdit->Lines()->Assign(FStrings.get());
  FRichEdit->SetVisible(FExpanded);
}

// SetExpanded returns early while the form is being read, so the rich text is set up here once all
// properties have arrived.
void TKxcHelpPanel::Loaded() {
  TKxCustomPanel::Loaded();
  SetUpRichEdit();
}

void TKxcHelpPanel::Paint() {
  TCanvas* C = Canvas();
  const Integer W = Width(), H = Height();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(GetColor());
  C->FillRect(TRect(0, 0, W, H));
  C->Brush()->SetColor(clBtnShadow);
  C->FillRect(TRect(5, 7, W - 5, 9));
  if (FExpanded) {
    C->Brush()->SetColor(clWhite);
    C->Pen()->SetColor(clBlack);
    C->Rectangle(5, 15, W - 5, H - 5);
  }
  // The button is painted after the bar and the frame because it covers their upper right part.
  TRect B = ButtonRect();
  C->Font()->Assign(GetFont());
  C->Font()->SetStyle(TFontStyles{fsBold});
  C->Font()->SetColor(FHighlight ? clWhite : clBlack);
  C->Brush()->SetColor(FHighlight ? clBtnShadow : clBtnFace);
  C->Brush()->SetStyle(bsSolid);
  C->FillRect(B);
  String T = GetText();
  TDeviceContext::FromHandle(C->GetHandle())->DrawText(T, B, DT_RIGHT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (RulerDesigning(this)) {
    TRect D(0, 20, W, H);
    String M = RsOpenContextMenuToLoadRTFTextControl;
    C->Brush()->SetStyle(bsClear);
    TDeviceContext::FromHandle(C->GetHandle())->DrawText(M, D, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
  }
}

// Repaints and changes the cursor only when the state flips, since MouseMove calls this for each
// movement.
void TKxcHelpPanel::SetHighlight(bool V) {
  if (V == FHighlight) return;
  FHighlight = V;
  SetCursor(V ? crHandPoint : crDefault);
  Invalidate();
}

void TKxcHelpPanel::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TKxCustomPanel::MouseMove(Shift, X, Y);
  SetHighlight(ButtonRect().Contains(TPoint(X, Y)));
}

// Toggles on the press, not on the release, and fires OnClick at once. FButtonPress then tells
// Click to swallow the click that follows, so one press does not fire the event twice.
void TKxcHelpPanel::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TComponentWatch Watch(this);
  TKxCustomPanel::MouseDown(Button, Shift, X, Y);
  // A handler run by the inherited call may free the panel; no member may be touched after that.
  if (Watch.Gone()) return;
  FButtonPress = ButtonRect().Contains(TPoint(X, Y));
  if (FButtonPress) {
    SetExpanded(!FExpanded);
    if (OnClick) OnClick(this);
  }
}

void TKxcHelpPanel::Click() {
  if (FButtonPress) {
    FButtonPress = false;
    return;
  }
  TKxCustomPanel::Click();
}

// No MouseMove arrives once the pointer is outside, so the highlight has to be cleared here.
void TKxcHelpPanel::CMMouseLeave(TMessage& M) {
  TKxCustomPanel::Dispatch(M);
  SetHighlight(false);
}

}  // namespace kx
