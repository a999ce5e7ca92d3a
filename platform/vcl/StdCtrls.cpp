/*
 * Implements the standard controls (labels, edits, memos, buttons, group boxes, panels, lists,
 * combo boxes, images, scroll bars), which paint themselves on a TCanvas. User input in the
 * windowed ones becomes a notification that SendCommand posts through the parent or delivers
 * directly; the control's own CNCommand then changes state and fires the event. Text is UTF-8 and
 * positions in it are byte offsets, moved by whole characters or clusters. Event handlers may
 * destroy the control, so code that touches members afterwards first asks a TComponentWatch. Item
 * lists call back into their owner, which keeps selection, scroll range and child buttons in step.
 */
#include "vcl/StdCtrls.h"

#include <algorithm>

#include "SysUtils.h"
#include "gfx/Graphics.shaping.h"
#include "vcl/ActnList.h"
#include "vcl/ComCtrls.RichEdit.h"
#include "vcl/ComponentWatch.h"
#include "vcl/Forms.h"

namespace vcl {

VCL_ENUM(TTextLayout, tlTop, tlCenter, tlBottom)
VCL_ENUM(TEditCharCase, ecNormal, ecUpperCase, ecLowerCase)
VCL_ENUM(TScrollStyle, ssNone, ssHorizontal, ssVertical, ssBoth)
VCL_ENUM(TCheckBoxState, cbUnchecked, cbChecked, cbGrayed)
VCL_ENUM(TListBoxStyle, lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable, lbVirtual, lbVirtualOwnerDraw)
VCL_ENUM(TComboBoxStyle, csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable)
VCL_ENUM(TBevelStyle, bsLowered, bsRaised)
VCL_ENUM(TBevelShape, bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer)
VCL_ENUM(TShapeType, stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle)

namespace {

// The file-level object below runs this constructor during static initialisation, so the event
// types are registered without anyone calling a setup function.
struct TStdEventNames {
  TStdEventNames() {
    RegisterEventType("TDrawItemEvent", TDrawItemEvent::Signature());
    RegisterEventType("TMeasureItemEvent", TMeasureItemEvent::Signature());
    RegisterEventType("TScrollEvent", TScrollEvent::Signature());
  }
} StdEventNames;

// The notification code goes into the high word, where WM_COMMAND carries it, and the low word
// stays zero. Code 0x0300 becomes 0x03000000. The cast to Word comes before the shift so that no
// stray upper bits of the Integer get in.
WPARAM CommandWParam(Integer Code) { return WPARAM(Word(Code)) << 16; }

// Sends a notification to the parent as WM_COMMAND (reflected back as
// CN_COMMAND); without windows, delivers CN_COMMAND directly.
void SendCommand(TWinControl* C, Integer Code) {
  TWinControl* P = C->Parent();
  // Both windows must exist, because the message goes to one handle and names the other in LParam.
  // In the direct branch LParam is 0, so a CNCommand handler may rely on NotifyCode but not on a
  // window handle.
  if (P && P->HandleAllocated() && C->HandleAllocated())
    SendMessage(P->Handle(), WM_COMMAND, CommandWParam(Code), LPARAM(C->Handle()));
  else
    C->Perform(CN_COMMAND, CommandWParam(Code), 0);
}

// R is passed by reference and comes back two pixels smaller on each side, one for each Frame3D
// call, so the caller can go on painting inside the border.
void SunkenBorder(TCanvas* C, TRect& R) {
  Frame3D(C, R, clBtnShadow, clBtnHighlight, 1);
  Frame3D(C, R, cl3DDkShadow, clBtnFace, 1);
}

// Changes the case of a whole string; ecNormal hands it back untouched. ReplaceRange uses it on
// inserted text and SetCharCase on the text already there.
String CaseOf(const String& S, TEditCharCase Case) {
  if (Case == ecUpperCase) return UpperCase(S);
  if (Case == ecLowerCase) return LowerCase(S);
  return S;
}

// Start of the UTF-8 character before / after a byte offset.
Integer PrevChar(const String& S, Integer P) {
  if (P <= 0) return 0;
  // UTF-8 continuation bytes have the bit pattern 10xxxxxx, which is what the mask 0xC0 compared
  // with 0x80 finds. Stepping back over them lands on the lead byte: for a two-byte character at
  // offsets 1 and 2, P = 3 gives 1.
  --P;
  while (P > 0 && (Byte(S[size_t(P)]) & 0xC0) == 0x80) --P;
  return P;
}
Integer NextChar(const String& S, Integer P) {
  Integer N = Integer(S.size());
  // At or past the end the result is the size itself and not one more, so a loop that steps with
  // this function needs its own stop at the end.
  if (P >= N) return N;
  ++P;
  while (P < N && (Byte(S[size_t(P)]) & 0xC0) == 0x80) ++P;
  return P;
}

// Caret stops: the caret moves, Delete removes, and a click lands by whole
// clusters (a letter with its marks, a conjunct, an emoji sequence).
Integer PrevCluster(const String& S, Integer P) {
  // The checks before the call keep zero and negative offsets away from the size_t conversion,
  // where a negative number would turn into a huge one.
  return P <= 0 ? 0 : Integer(text::PrevClusterStart(S, size_t(P)));
}
Integer NextCluster(const String& S, Integer P) {
  return P >= Integer(S.size()) ? Integer(S.size()) : Integer(text::NextClusterStart(S, size_t(std::max(0, P))));
}

// Where Backspace deletes back to from P: one character, so a letter's
// marks go one by one, but a whole emoji sequence (a modifier, a joiner,
// a variation selector, a keycap or a flag's second letter holds it
// together), which shows as one picture and would leave half of itself.
Integer BackspaceFrom(const String& S, Integer P) {
  // Char is the start of the last character and Cluster the start of the last cluster, so Cluster
  // can only be further left when the cluster has several characters. For a letter followed by a
  // two-byte combining mark and P = 3, Char is 1 and Cluster is 0; without a glue sequence the
  // answer is 1 and the letter stays.
  const Integer Char = PrevChar(S, P), Cluster = PrevCluster(S, P);
  if (Cluster >= Char) return Char;
  // The search covers the cluster from its start up to P, so a glue sequence anywhere in it
  // counts, not just in the character next to the caret.
  const String Whole = S.substr(size_t(Cluster), size_t(P - Cluster));
  for (const char* Glue : {"\xE2\x80\x8D", "\xEF\xB8\x8F", "\xE2\x83\xA3", "\xF0\x9F\x8F\xBB", "\xF0\x9F\x8F\xBC",
                           "\xF0\x9F\x8F\xBD", "\xF0\x9F\x8F\xBE", "\xF0\x9F\x8F\xBF", "\xF3\xA0", "\xF0\x9F\x87"})
    if (Whole.find(Glue) != String::npos) return Cluster;
  return Char;
}

}  // namespace

// Draws Width nested one-pixel frames, Top colour on the left and upper edges and Bottom colour on
// the right and lower ones, and leaves R as the area inside them. Calls can therefore be chained
// on the same rectangle to build a thicker edge out of different colours.
void Frame3D(TCanvas* C, TRect& R, TColor Top, TColor Bottom, Integer Width) {
  C->Pen()->SetWidth(1);
  C->Pen()->SetStyle(psSolid);
  for (Integer I = 0; I < Width; ++I) {
    // Right and Bottom are exclusive in a TRect, while the lines need the coordinates of the last
    // pixels. They are lowered for drawing and raised again after the inflate: (0, 0, 10, 10)
    // draws at 0 and 9 and ends as (1, 1, 9, 9).
    --R.Bottom;
    --R.Right;
    C->Pen()->SetColor(Top);
    C->Polyline({TPoint(R.Left, R.Bottom), TPoint(R.Left, R.Top), TPoint(R.Right, R.Top)});
    C->Pen()->SetColor(Bottom);
    // A GDI line leaves out its end point, hence Left - 1, which makes the bottom edge reach the
    // leftmost pixel. The first polyline stops short of the top right corner for the same reason,
    // and this one starts there and fills it.
    C->Polyline({TPoint(R.Right, R.Top), TPoint(R.Right, R.Bottom), TPoint(R.Left - 1, R.Bottom)});
    InflateRect(R, -1, -1);
    ++R.Bottom;
    ++R.Right;
  }
}

// ---------------------------------------------------------------------------
// TCustomLabel
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TCustomLabel, TGraphicControl, nullptr, {
  Published<TCustomLabel>(Rec).Redeclare("AutoSize").Default(true);
})
VCL_CLASS_EX(TLabel, TCustomLabel, &DefaultFactory<TLabel>, {
  Published<TLabel>(Rec)
      .Prop("Alignment", &TLabel::GetAlignment, &TLabel::SetAlignment).Default(taLeftJustify)
      .Prop("AutoSize", &TLabel::GetAutoSize, &TLabel::SetAutoSize).Default(true)
      .Prop("FocusControl", &TLabel::GetFocusControl, &TLabel::SetFocusControl)
      .Prop("Layout", &TLabel::GetLayout, &TLabel::SetLayout).Default(tlTop)
      .Prop("ShowAccelChar", &TLabel::GetShowAccelChar, &TLabel::SetShowAccelChar).Default(true)
      .Prop("Transparent", &TLabel::GetTransparent, &TLabel::SetTransparent).Default(false)
      .Prop("WordWrap", &TLabel::GetWordWrap, &TLabel::SetWordWrap).Default(false);
})

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  // csOpaque is part of the default style and SetTransparent takes it out and puts it back, so the
  // style set is where the label's transparency is recorded.
  ControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csOpaque, csReplicatable, csDoubleClicks};
  FWidth = 65;
  FHeight = 17;
  FAutoSize = true;
}

String TCustomLabel::GetLabelText() { return GetText(); }

// Shared by Paint and AdjustBounds, so that the text is measured with the same font, prefix
// handling and reading direction it is drawn with. With DT_CALCRECT nothing is drawn and R comes
// back as the size of the text.
void TCustomLabel::DoDrawText(TRect& R, Cardinal Flags) {
  String Text = GetLabelText();
  // An empty caption, or a lone ampersand that would be swallowed as an accelerator prefix, is
  // measured as if a space followed. The rectangle then has the height of a text line, and an
  // auto-sized label does not shrink to nothing.
  if ((Flags & DT_CALCRECT) && (Text.empty() || (FShowAccelChar && Text == "&"))) Text += " ";
  if (!FShowAccelChar) Flags |= DT_NOPREFIX;
  Flags = DrawTextBiDiModeFlags(Flags);
  // Measuring happens outside painting too, where the control's canvas has
  // no device: measure on a scratch bitmap.
  std::unique_ptr<TBitmap> Scratch;
  TCanvas* C = Canvas();
  if (Flags & DT_CALCRECT) {
    Scratch = std::make_unique<TBitmap>(1, 1);
    C = Scratch->Canvas();
  }
  C->SetFont(GetFont());
  C->Brush()->SetStyle(bsClear);
  // The grey is put on the canvas font after SetFont, because SetFont would otherwise bring the
  // label's own colour back.
  if (!GetEnabled()) C->Font()->SetColor(clGrayText);
  C->DC()->DrawText(Text, R, Flags);
}

void TCustomLabel::Paint() {
  TCanvas* C = Canvas();
  TRect R = GetClientRect();
  if (!GetTransparent()) {
    C->Brush()->SetColor(GetColor());
    C->Brush()->SetStyle(bsSolid);
    C->FillRect(R);
  }
  Cardinal Flags = DT_EXPANDTABS | (FWordWrap ? DT_WORDBREAK : DT_SINGLELINE);
  Flags |= FAlignment == taCenter ? DT_CENTER : FAlignment == taRightJustify ? DT_RIGHT : DT_LEFT;
  // DrawText places several lines only from the top, so the other layouts measure the text first
  // and move the top edge down. In a label 40 high with text 13 high, tlBottom moves it by 27 and
  // tlCenter by 13. The measuring works on a copy because DT_CALCRECT overwrites the rectangle.
  if (FLayout != tlTop) {
    TRect CR = R;
    DoDrawText(CR, Flags | DT_CALCRECT);
    Integer Off = FLayout == tlBottom ? R.Height() - CR.Height() : (R.Height() - CR.Height()) / 2;
    R.Top += Off;
  }
  DoDrawText(R, Flags);
}

// Fits the label to its text. Without WordWrap both width and height follow the text; with it the
// present width is kept as the wrapping limit handed to DrawText and the height follows the number
// of lines.
void TCustomLabel::AdjustBounds() {
  // Size, font and caption arrive one by one while a form is loading, so measuring waits until
  // Loaded calls this again.
  if (ComponentState().Contains(csLoading) || !FAutoSize) return;
  TRect R = GetClientRect();
  // A width far beyond any normal caption keeps the single line from being limited by the label's
  // present size; DT_CALCRECT then pulls Right back to the real text width.
  if (!FWordWrap) R.Right = 32000;
  DoDrawText(R, DT_EXPANDTABS | DT_CALCRECT | (FWordWrap ? DT_WORDBREAK : DT_SINGLELINE));
  Integer X = FLeft;
  // A right-aligned label keeps its right edge and a centred one its middle while the width
  // changes. With Left 100, width 65 and a new text width of 45, X becomes 120 and the right edge
  // stays at 165.
  if (FAlignment == taRightJustify && !FWordWrap) X += FWidth - R.Right;
  if (FAlignment == taCenter && !FWordWrap) X += (FWidth - R.Right) / 2;
  SetBounds(X, FTop, R.Right, R.Bottom);
}

void TCustomLabel::SetAutoSize(bool V) {
  TGraphicControl::SetAutoSize(V);
  AdjustBounds();
}
void TCustomLabel::Loaded() {
  TGraphicControl::Loaded();
  AdjustBounds();
}
void TCustomLabel::SetAlignment(TAlignment V) {
  if (FAlignment == V) return;
  FAlignment = V;
  Invalidate();
}
void TCustomLabel::SetLayout(TTextLayout V) {
  if (FLayout == V) return;
  FLayout = V;
  Invalidate();
}
void TCustomLabel::SetWordWrap(bool V) {
  if (FWordWrap == V) return;
  // The new flag has to be stored before AdjustBounds, which reads it to choose between one long
  // line and wrapping at the present width.
  FWordWrap = V;
  AdjustBounds();
  Invalidate();
}
void TCustomLabel::SetTransparent(bool V) {
  if (GetTransparent() == V) return;
  if (V) ControlStyle.Exclude(csOpaque);
  else ControlStyle.Include(csOpaque);
  Invalidate();
}
void TCustomLabel::SetShowAccelChar(bool V) {
  if (FShowAccelChar == V) return;
  FShowAccelChar = V;
  Invalidate();
}
void TCustomLabel::SetFocusControl(TWinControl* V) {
  // The label holds a plain pointer to a control it does not own. FreeNotification has that
  // control report its destruction to Notification, which clears the pointer; the old target is
  // signed off first so that it no longer reports here.
  if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
  FFocusControl = V;
  if (V) V->FreeNotification(this);
}
void TCustomLabel::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  // Without this reset, the next accelerator key would be sent through a pointer to a destroyed
  // control.
  if (Operation == opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}
void TCustomLabel::CMTextChanged(TMessage&) {
  Invalidate();
  AdjustBounds();
}
void TCustomLabel::CMFontChanged(TMessage& M) {
  // The inherited handler runs first, so the measuring that follows sees the control after its own
  // handling of the new font.
  inherited::Dispatch(M);
  AdjustBounds();
}
void TCustomLabel::CMDialogChar(TMessage& M) {
  // A label cannot take the focus itself, so its accelerator moves the focus to FocusControl.
  // Result 1 marks the key as handled. A disabled label, or one that shows its ampersands
  // literally, leaves the key alone.
  if (FFocusControl && GetEnabled() && FShowAccelChar && IsAccel(Word(M.WParam), GetText()) &&
      FFocusControl->CanFocus()) {
    FFocusControl->SetFocus();
    M.Result = 1;
  }
}

// ---------------------------------------------------------------------------
// TCustomEdit
// ---------------------------------------------------------------------------
// Edits take the window colour, the tab key and the text cursor of their own.
VCL_CLASS_EX(TCustomEdit, TCustomControl, nullptr, {
  Published<TCustomEdit>(Rec)
      .Redeclare("Cursor").Default(crIBeam)
      .Redeclare("ParentColor").Default(false)
      .Redeclare("TabStop").Default(true)
      .Redeclare("AutoSize").Default(true);
})
VCL_CLASS_EX(TEdit, TCustomEdit, &DefaultFactory<TEdit>, {
  Published<TEdit>(Rec)
      .Prop("AutoSelect", &TEdit::GetAutoSelect, &TEdit::SetAutoSelect).Default(true)
      .Prop("BorderStyle", &TEdit::GetBorderStyle, &TEdit::SetBorderStyle).Default(bsSingle)
      .Prop("CharCase", &TEdit::GetCharCase, &TEdit::SetCharCase).Default(ecNormal)
      .Prop("HideSelection", &TEdit::GetHideSelection, &TEdit::SetHideSelection).Default(true)
      .Prop("MaxLength", &TEdit::GetMaxLength, &TEdit::SetMaxLength).Default(0)
      .Prop("PasswordChar", &TEdit::GetPasswordChar, &TEdit::SetPasswordChar).Default(0)
      .Prop("ReadOnly", &TEdit::GetReadOnly, &TEdit::SetReadOnly).Default(false)
      .Prop("TabStop", &TEdit::GetTabStop, &TEdit::SetTabStop).Default(true)
      .Prop("Text", &TEdit::GetCaptionProp, &TEdit::SetCaption).Type(TypeInfoCaption())
      .Prop("OnChange", &TEdit::OnChange);
})

TCustomEdit::TCustomEdit(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle = TControlStyle{csClickEvents, csSetCaption, csDoubleClicks, csFixedHeight, csCaptureMouse};
  SetBounds(0, 0, 121, 21);
  FTabStop = true;
  FColor = clWindow;
  FParentColor = false;
  FCursor = crIBeam;
  FAutoSize = true;
  // The height given to SetBounds is provisional: with AutoSize on, AdjustSize replaces it by the
  // height of the font, which is why it runs after the flag is set.
  AdjustSize();
}

// Height of a single-line edit for its font. TextArea takes three pixels from each side with a
// border and one without, so the 8 and the 4 leave the line two pixels to spare in either case.
// The scratch bitmap supplies a device for measuring when the edit has no window yet.
Integer TCustomEdit::AutoHeight() {
  TBitmap Measure(1, 1);
  Measure.Canvas()->SetFont(GetFont());
  return Measure.Canvas()->TextHeight("Wg") + (FBorderStyle == bsSingle ? 8 : 4);
}

bool TCustomEdit::CanAutoSize(Integer& NewWidth, Integer& NewHeight) {
  // While a form file is read, AutoSize may still come: Loaded sizes.
  if (MultiLine() || ComponentState().Contains(csLoading)) return false;
  NewHeight = AutoHeight();
  (void)NewWidth;
  return true;
}

void TCustomEdit::Loaded() {
  TCustomControl::Loaded();
  // The font may come after the height in the file.
  if (FAutoSize) AdjustSize();
}

void TCustomEdit::CMFontChanged(TMessage& M) {
  inherited::Dispatch(M);
  if (FAutoSize) AdjustSize();
}

void TCustomEdit::CreateParams(TCreateParams& P) {
  TCustomControl::CreateParams(P);
  P.Style |= WS_TABSTOP;
}

// The area for text in client coordinates: two pixels for the sunken border if there is one, and
// one more as a margin. Painting and hit testing both start from it, so a change here moves the
// drawn text and the click positions together.
TRect TCustomEdit::TextArea() {
  TRect R = GetClientRect();
  if (FBorderStyle != bsNone) InflateRect(R, -2, -2);
  InflateRect(R, -1, -1);
  return R;
}

// The string as shown, which for a password is one mask byte for each UTF-8 character of the text.
// A text of three two-byte characters has six bytes but shows three masks, so offsets into the
// text must be converted before they are used here.
String TCustomEdit::DisplayText() {
  String T = GetText();
  if (FPasswordChar && !MultiLine()) {
    String P;
    for (size_t I = 0; I < T.size(); I = size_t(NextChar(T, Integer(I)))) P += FPasswordChar;
    return P;
  }
  return T;
}

void TCustomEdit::Paint() {
  TCanvas* C = Canvas();
  TRect R = GetClientRect();
  C->Brush()->SetColor(GetEnabled() ? GetColor() : clBtnFace);
  C->FillRect(R);
  if (FBorderStyle != bsNone) SunkenBorder(C, R);
  TRect A = TextArea();
  C->SetFont(GetFont());
  if (!GetEnabled()) C->Font()->SetColor(clGrayText);
  String Text = GetText();
  String Shown = DisplayText();
  // Password text shows one mask character per character.
  auto ShownOffset = [&](Integer P) {
    if (!FPasswordChar) return P;
    Integer N = 0;
    for (Integer I = 0; I < P; I = NextChar(Text, I)) ++N;
    return N;
  };
  // Text with right-to-left runs, fallback fonts or shaping places its
  // caret and selection where the clusters show.
  const TFontData& Face = C->Font()->Data();
  const bool Plain = text::IsPlain(Face, Shown);
  Integer CaretX = Plain ? C->TextWidth(Shown.substr(0, size_t(ShownOffset(CaretPos()))))
                         : text::CaretX(Face, Shown, size_t(ShownOffset(CaretPos())));
  // The scroll offset moves just enough to keep the caret in view, with two pixels kept free at
  // the right for the caret line. In an area 100 wide, a caret at 150 with no scrolling gives an
  // offset of 52; going back to 30 then makes it 30.
  if (CaretX - FScrollX > A.Width() - 2) FScrollX = CaretX - A.Width() + 2;
  if (CaretX < FScrollX) FScrollX = CaretX;
  Integer X0 = A.Left - FScrollX;
  Integer Y = A.Top + (A.Height() - C->TextHeight("Wg")) / 2;
  // Scrolled text starts left of the text area and may run past its right side, so the clip keeps
  // it off the border.
  C->IntersectClipRect(A);
  C->Brush()->SetStyle(bsClear);
  C->TextOut(X0, Y, Shown);
  // Shaped or right-to-left text can show one logical selection as several separate spans. The
  // complete string is drawn again for each span, limited to the span's rectangle, so the letters
  // keep the shapes and places they have in the unselected text.
  if (FSelLength > 0 && (Focused() || !FHideSelection) && !Plain) {
    const Integer S = ShownOffset(FSelStart), E = ShownOffset(FSelStart + FSelLength);
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clHighlight);
    C->Font()->SetColor(clHighlightText);
    for (const auto& [L, R] : text::SelectionSpans(Face, Shown, size_t(S), size_t(E)))
      C->TextRect(TRect(X0 + L, Y, X0 + R, Y + C->TextHeight("Wg")), X0, Y, Shown);
  } else if (FSelLength > 0 && (Focused() || !FHideSelection)) {
    Integer S = ShownOffset(FSelStart), E = ShownOffset(FSelStart + FSelLength);
    Integer XS = X0 + C->TextWidth(Shown.substr(0, size_t(S)));
    // In plain text the selection is one stretch, so the selected part can be cut out and drawn
    // alone, starting where the text before it ends.
    String Sel = Shown.substr(size_t(S), size_t(E - S));
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clHighlight);
    C->Font()->SetColor(clHighlightText);
    C->TextRect(TRect(XS, Y, XS + C->TextWidth(Sel), Y + C->TextHeight("Wg")), XS, Y, Sel);
  }
  if (Focused()) {
    C->Pen()->SetColor(clWindowText);
    C->MoveTo(X0 + CaretX, Y);
    C->LineTo(X0 + CaretX, Y + C->TextHeight("Wg"));
  }
}

// Every selection change goes through here. The two ends are stored as start, length and a flag
// telling which end the caret is at, so Anchor 5 and Caret 2 become start 2, length 3 and
// FCaretAtStart true. Later Shift movements need that flag to move the right end.
void TCustomEdit::SetSelection(Integer Anchor, Integer Caret) {
  const String T = GetText();
  const Integer N = Integer(T.size());
  // An offset inside a character stands for that character's start, so a
  // selection never splits one.
  auto Whole = [&](Integer P) {
    P = std::clamp(P, 0, N);
    while (P > 0 && P < N && (Byte(T[size_t(P)]) & 0xC0) == 0x80) --P;
    return P;
  };
  Anchor = Whole(Anchor);
  Caret = Whole(Caret);
  FSelStart = std::min(Anchor, Caret);
  FSelLength = std::abs(Caret - Anchor);
  FCaretAtStart = Caret < Anchor;
  Invalidate();
}

void TCustomEdit::SetSelStart(Integer V) { SetSelection(V, V); }
// The length is measured from the selection start, so the caret ends up at its right end. Negative
// lengths count as zero and SetSelection cuts off what goes past the text.
void TCustomEdit::SetSelLength(Integer V) { SetSelection(FSelStart, FSelStart + std::max(0, V)); }
void TCustomEdit::SelectAll() { SetSelection(0, GetTextLen()); }
String TCustomEdit::GetSelText() { return GetText().substr(size_t(FSelStart), size_t(FSelLength)); }

Integer TCustomEdit::GetSelTextBuf(char* Buffer, Integer BufSize) {
  if (!Buffer || BufSize <= 0) return 0;
  String S = GetSelText();
  // One byte of the buffer is reserved for the closing zero, which the returned count leaves out.
  // A buffer of 5 and a selection of "abcdef" copies four bytes and returns 4.
  Integer N = std::min(Integer(S.size()), BufSize - 1);
  std::copy_n(S.data(), size_t(N), Buffer);
  Buffer[N] = 0;
  return N;
}

// The common path of typing, pasting, deleting and SetSelText: applies case, line break and length
// rules to the inserted text, saves the old text for Undo and sets the new one. Start and Len must
// describe a range inside the text. It does not look at ReadOnly; the callers that act for the
// user do.
void TCustomEdit::ReplaceRange(Integer Start, Integer Len, const String& Ins) {
  String T = GetText();
  String S = CaseOf(Ins, FCharCase);
  // A single-line edit drops line breaks from pasted text and joins the pieces, instead of
  // refusing the paste or cutting it at the first line.
  if (!MultiLine()) S.erase(std::remove_if(S.begin(), S.end(), [](char c) { return c == '\r' || c == '\n'; }), S.end());
  if (FMaxLength > 0) {
    // MaxLength counts characters, as the user sees them, not UTF-8 bytes.
    auto Chars = [](const char* P, size_t N) {
      Integer C = 0;
      for (size_t I = 0; I < N; ++I) C += (Byte(P[I]) & 0xC0) != 0x80;
      return C;
    };
    // The characters being replaced free their own room. With a limit of 5, the text "abcd", one
    // character selected and "xyz" inserted, Kept is 3 and Room is 2, so "xy" goes in and the beep
    // tells of the loss.
    const Integer Kept = Chars(T.data(), T.size()) - Chars(T.data() + Start, size_t(Len));
    const Integer Room = std::max(0, FMaxLength - Kept);
    if (Room < Chars(S.data(), S.size())) {
      // Cut after Room characters.
      size_t K = 0;
      // K stops at the lead byte of the first character that no longer fits, never inside a
      // character. Continuation bytes fail the first test and so are not counted.
      for (Integer C = 0; K < S.size(); ++K)
        if ((Byte(S[K]) & 0xC0) != 0x80 && C++ == Room) break;
      S.resize(K);
      MessageBeep(0);
    }
  }
  // When nothing is removed and nothing remains to be inserted, the edit stays unmodified and the
  // saved undo text is not overwritten.
  if (S.empty() && Len == 0) return;
  FUndoText = T;
  FCanUndo = true;
  T.replace(size_t(Start), size_t(Len), S);
  // Tells CMTextChanged that the user made this change; otherwise it would clear the modified flag
  // and send the caret to the start.
  FUserEdit = true;
  // OnChange may free the edit (closing its form).
  TComponentWatch Watch(this);
  // Clears the flag on the way out, also when OnChange throws. Done is declared after Watch, so it
  // is destroyed first and can still ask it; if the edit is gone, the flag must not be written, as
  // it was a member of the edit.
  struct TDone {
    bool& F;
    const TComponentWatch& W;
    ~TDone() {
      if (!W.Gone()) F = false;
    }
  } Done{FUserEdit, Watch};
  // Caret and modified flag are set before SetText because OnChange runs inside that call and
  // should already see the caret behind the inserted text.
  FSelStart = Start + Integer(S.size());
  FSelLength = 0;
  FModified = true;
  SetText(T);
}

void TCustomEdit::SetSelText(const String& V) { ReplaceRange(FSelStart, FSelLength, V); }

void TCustomEdit::Clear() { SetText(String()); }
void TCustomEdit::ClearSelection() {
  if (!FReadOnly && FSelLength > 0) ReplaceRange(FSelStart, FSelLength, String());
}

void TCustomEdit::CopyToClipboard() {
  // Password text is never put on the clipboard, and an empty selection leaves the present
  // clipboard contents alone.
  if (FPasswordChar || FSelLength == 0) return;
  if (!OpenClipboard(HandleAllocated() ? WindowHandle() : 0)) return;
  EmptyClipboard();
  SetClipboardData(CF_TEXT, GetSelText());
  CloseClipboard();
}

void TCustomEdit::CutToClipboard() {
  if (FReadOnly) return;
  CopyToClipboard();
  // CopyToClipboard refuses passwords, so deleting the selection here would lose text that was
  // never copied.
  if (!FPasswordChar) ClearSelection();
}

void TCustomEdit::PasteFromClipboard() {
  if (FReadOnly) return;
  std::string Data;
  if (!GetClipboardData(CF_TEXT, Data)) return;
  // Clipboard text may carry a terminating zero and bytes behind it; a std::string would keep them
  // as part of the text.
  if (auto Z = Data.find('\0'); Z != std::string::npos) Data.resize(Z);
  SetSelText(Data);
}

// Swaps the text with the saved one, so a second Undo brings back what the first took away. There
// is one level, and FCanUndo stays set. The caret goes to the end, as the place of the change is
// not recorded.
void TCustomEdit::Undo() {
  if (!FCanUndo || FReadOnly) return;
  String Old = GetText();
  String T = FUndoText;
  FUndoText = Old;
  FUserEdit = true;
  FModified = true;
  {
    // OnChange may free the edit (closing its form).
    TComponentWatch Watch(this);
    SetText(T);
    // After this return no member may be touched: the edit no longer exists, so even the flag
    // reset below would write to freed memory.
    if (Watch.Gone()) return;
  }
  FUserEdit = false;
  SetSelection(Integer(T.size()), Integer(T.size()));
}

void TCustomEdit::SetMaxLength(Integer V) { FMaxLength = std::max(0, V); }
void TCustomEdit::SetReadOnly(bool V) {
  // The property takes effect through the checks in the key, clipboard and undo methods; text set
  // from code still goes in.
  if (FReadOnly == V) return;
  FReadOnly = V;
  Invalidate();
}
void TCustomEdit::SetPasswordChar(Char V) {
  if (FPasswordChar == V) return;
  FPasswordChar = V;
  Invalidate();
}
void TCustomEdit::SetCharCase(TEditCharCase V) {
  if (FCharCase == V) return;
  FCharCase = V;
  // The existing text is converted as well, and since FUserEdit is not set here, CMTextChanged
  // treats it like any text assigned from code: the caret goes to the start and the modified flag
  // is cleared.
  if (V != ecNormal) SetText(CaseOf(GetText(), V));
}
void TCustomEdit::SetHideSelection(bool V) {
  if (FHideSelection == V) return;
  FHideSelection = V;
  Invalidate();
}
void TCustomEdit::SetBorderStyle(TBorderStyle V) {
  if (FBorderStyle == V) return;
  FBorderStyle = V;
  // A memo's window draws the sunken edge around its scroll bars: the
  // window is made anew with the edge, or without it, and lays out again.
  if (auto* Memo = dynamic_cast<TCustomMemo*>(this);
      Memo && Memo->GetScrollBars() != ssNone && !dynamic_cast<TCustomRichEdit*>(this))
    RecreateWnd();
  if (FAutoSize) AdjustSize();
  Invalidate();
}

void TCustomEdit::NotifyParent(Integer Code) { SendCommand(this, Code); }

void TCustomEdit::CNCommand(TWMCommand& M) {
  // Text assigned while the form is loading raises no OnChange, because the components a handler
  // might use may not be loaded yet.
  if (M.NotifyCode == EN_CHANGE && !ComponentState().Contains(csLoading)) Change();
}

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}

// Runs after each text change, whoever made it. It brings caret, selection and scrolling in line
// with the new text, then sends EN_CHANGE, which comes back through CNCommand to Change and
// OnChange. The notification stays last since the handler may free the edit.
void TCustomEdit::CMTextChanged(TMessage& M) {
  // Text set from code resets the modified flag and puts the caret at the start, as the OS does.
  if (!FUserEdit) {
    FModified = false;
    FSelStart = 0;
    FSelLength = 0;
    FScrollX = 0;
  }
  Integer N = GetTextLen();
  // The new text may be shorter than the old. The start is limited first, because the largest
  // allowed length depends on it; GetSelText takes its range from these fields without checking
  // again.
  FSelStart = std::min(FSelStart, N);
  FSelLength = std::min(FSelLength, N - FSelStart);
  Invalidate();
  NotifyParent(EN_CHANGE);
}

void TCustomEdit::CMEnter(TMessage& M) {
  // Entering with the Tab key selects everything. While the left button is down the focus comes
  // from a click, and MouseDown is about to place the caret where the user pointed.
  if (FAutoSelect && !MultiLine() && !(GetKeyState(VK_LBUTTON) < 0)) SelectAll();
  inherited::Dispatch(M);
}

void TCustomEdit::WMGetDlgCode(TMessage& M) {
  // These answers keep the form's dialog handling from using the arrow keys and characters for
  // navigation. Return and Tab are claimed only when the edit wants them, so elsewhere they still
  // reach the default button and the tab order.
  M.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL;
  if (WantReturns()) M.Result |= DLGC_WANTALLKEYS;
  if (WantTabs()) M.Result |= DLGC_WANTTAB;
}

void TCustomEdit::WMSetFocus(TWMSetFocus& M) {
  inherited::Dispatch(reinterpret_cast<TMessage&>(M));
  Invalidate();
}
void TCustomEdit::WMKillFocus(TWMKillFocus& M) {
  inherited::Dispatch(reinterpret_cast<TMessage&>(M));
  Invalidate();
}

// OnKeyDown comes first, then the editing. The two halves are separate because TCustomMemo calls
// the base KeyDown itself and then EditKeyDown directly, which makes the event fire once for each
// key.
void TCustomEdit::KeyDown(Word& Key, TShiftState Shift) {
  {
    // OnKeyDown may free the edit (closing its form).
    TComponentWatch Watch(this);
    TCustomControl::KeyDown(Key, Shift);
    if (Watch.Gone()) return;
  }
  EditKeyDown(Key, Shift);
}

void TCustomEdit::EditKeyDown(Word& Key, TShiftState Shift) {
  // A handler sets Key to 0 to say it has dealt with the key. The branches below do the same for
  // the keys they consume.
  if (Key == 0) return;
  String T = GetText();
  bool Sel = Shift.Contains(ssShift);
  bool Ctrl = Shift.Contains(ssCtrl);
  Integer Caret = CaretPos(), Anchor = AnchorPos();
  // With Shift held, the end away from the caret stays put and the selection grows or shrinks;
  // without it both ends go to P and the selection collapses.
  auto MoveTo = [&](Integer P) {
    SetSelection(Sel ? Anchor : P, P);
    Key = 0;
  };
  auto LineStart = [&](Integer P) {
    while (P > 0 && T[size_t(P - 1)] != '\n') --P;
    return P;
  };
  auto LineEnd = [&](Integer P) {
    while (P < Integer(T.size()) && T[size_t(P)] != '\n') ++P;
    return P;
  };
  // The arrow keys move the caret on the screen: in a right-to-left run
  // Left goes on through the text. At the line's visual end the caret
  // leaves it through its logical end.
  auto Step = [&](bool Right) {
    // The neighbour is looked up within one line and converted back by adding LS. In "ab\ncd" with
    // the caret at 4, LS is 3 and LE is 5, so the line is "cd" and the caret stands at offset 1 in
    // it.
    const Integer LS = MultiLine() ? LineStart(Caret) : 0, LE = MultiLine() ? LineEnd(Caret) : Integer(T.size());
    const String Line = T.substr(size_t(LS), size_t(LE - LS));
    const TFontData& Face = GetFont()->Data();
    // A password shows masks and not the shaped text, so its caret moves in logical order whatever
    // script the text is written in.
    if (FPasswordChar || text::IsPlain(Face, Line)) return Right ? NextCluster(T, Caret) : PrevCluster(T, Caret);
    const Integer O = LS + Integer(text::VisualNeighbour(Face, Line, size_t(Caret - LS), Right));
    // An unchanged offset means that the caret is at a visual end of the line. It then crosses the
    // line break only if that is also the matching logical end; in other cases it stays where it
    // is.
    if (O != Caret) return O;
    if (Right && Caret == LE) return NextCluster(T, Caret);
    if (!Right && Caret == LS) return PrevCluster(T, Caret);
    return Caret;
  };
  switch (Key) {
    case VK_LEFT:
      // With a selection and no Shift, the arrow only drops the selection and leaves the caret at
      // its left end, rather than moving one step further.
      if (!Sel && FSelLength > 0) MoveTo(FSelStart);
      else MoveTo(Step(false));
      if (!Sel && FSelLength > 0) SetSelection(FSelStart, FSelStart);
      return;
    case VK_RIGHT:
      if (!Sel && FSelLength > 0) MoveTo(FSelStart + FSelLength);
      else MoveTo(Step(true));
      return;
    case VK_HOME: MoveTo(Ctrl || !MultiLine() ? 0 : LineStart(Caret)); return;
    case VK_END: MoveTo(Ctrl || !MultiLine() ? Integer(T.size()) : LineEnd(Caret)); return;
    case VK_DELETE:
      if (FReadOnly) return;
      // Shift+Delete cuts, as Shift+Insert pastes and Ctrl+Insert copies. Without a selection the
      // key removes the whole cluster after the caret, so a letter goes together with its marks,
      // unlike Backspace.
      if (Sel && FSelLength > 0) CutToClipboard();
      else if (FSelLength > 0) ClearSelection();
      else if (Caret < Integer(T.size())) ReplaceRange(Caret, NextCluster(T, Caret) - Caret, String());
      Key = 0;
      return;
    case VK_INSERT:
      if (Ctrl) CopyToClipboard();
      else if (Sel) PasteFromClipboard();
      else return;
      // Insert without a modifier returns above and keeps its Key value, because no overwrite mode
      // is handled here.
      Key = 0;
      return;
    default: break;
  }
  if (Ctrl) {
    switch (Key) {
      case 'A': SelectAll(); Key = 0; return;
      case 'C': CopyToClipboard(); Key = 0; return;
      case 'X': CutToClipboard(); Key = 0; return;
      case 'V': PasteFromClipboard(); Key = 0; return;
      case 'Z': Undo(); Key = 0; return;
      default: break;
    }
  }
}

// Handles text input after OnKeyPress has seen it: Backspace, Return and Tab have their own rules,
// other control characters are left out, and everything else is collected into whole characters
// and inserted over the selection.
void TCustomEdit::KeyPress(Char& Key) {
  {
    // OnKeyPress may free the edit (closing its form).
    TComponentWatch Watch(this);
    TCustomControl::KeyPress(Key);
    if (Watch.Gone()) return;
  }
  if (Key == 0) return;
  Byte K = Byte(Key);
  if (K == VK_BACK) {
    Key = 0;
    if (FReadOnly) return;
    // With a selection Backspace deletes just that; otherwise it deletes from the place
    // BackspaceFrom chooses up to the caret. At offset 0 there is nothing to do, but the key still
    // counts as used.
    if (FSelLength > 0) ClearSelection();
    else if (FSelStart > 0) {
      String T = GetText();
      Integer P = BackspaceFrom(T, FSelStart);
      ReplaceRange(P, FSelStart - P, String());
    }
    return;
  }
  if (K == '\r') {
    // A line break is stored as a single line feed. WantReturns or not, the key is consumed here,
    // so no carriage return gets into the text.
    if (MultiLine() && WantReturns() && !FReadOnly) SetSelText("\n");
    Key = 0;
    return;
  }
  // An unwanted Tab leaves with Key unchanged, while a memo with WantTabs inserts it like a normal
  // character.
  if (K == '\t' && !(MultiLine() && WantTabs())) return;
  if (K < 32 && K != '\t') return;
  // A character of several bytes arrives one WM_CHAR per byte: it is taken
  // once it is whole, so the text never holds (or reports) half of one.
  String Ch;
  // FPendingChar keeps the bytes received so far between calls. Until the character is complete
  // the byte is swallowed and nothing changes on screen.
  if (!TakeTypedChar(FPendingChar, Key, Ch)) {
    Key = 0;
    return;
  }
  // AcceptChar is asked with the first byte of the complete character, so for a multi-byte
  // character it sees the lead byte and not a character code.
  if (FReadOnly || !AcceptChar(Ch[0])) {
    if (FReadOnly) MessageBeep(0);
    Key = 0;
    return;
  }
  SetSelText(Ch);
  Key = 0;
}

// Finds the text offset nearest to a point by widening a prefix cluster by cluster until it passes
// the point. Y plays no part in a single-line edit. The same font and the same scroll offset as in
// Paint are needed, or the caret would land beside the click.
Integer TCustomEdit::PosFromPoint(Integer X, Integer Y) {
  TRect A = TextArea();
  String T = GetText();
  String S = DisplayText();
  TBitmap B(1, 1);
  B.Canvas()->SetFont(GetFont());
  // Converts the client coordinate into a distance from the start of the text, which Paint draws
  // at A.Left - FScrollX.
  Integer Target = X - A.Left + FScrollX;
  if (!FPasswordChar && !text::IsPlain(GetFont()->Data(), T))
    return Integer(text::OffsetAtX(GetFont()->Data(), T, Target));
  Integer Best = 0, Chars = 0;
  for (Integer I = 0; I <= Integer(T.size()); I = FPasswordChar ? NextChar(T, I) : NextCluster(T, I)) {
    // Chars counts the steps taken, which for a password is the number of mask bytes up to I. The
    // loop walks the real text but measures the masks that are on screen.
    String Prefix = FPasswordChar ? S.substr(0, size_t(Chars)) : T.substr(0, size_t(I));
    Integer W = B.Canvas()->TextWidth(Prefix);
    if (W > Target) {
      Integer PW = B.Canvas()->TextWidth(FPasswordChar ? S.substr(0, size_t(std::max(0, Chars - 1)))
                                                       : T.substr(0, size_t(Best)));
      // The nearer edge of the cluster wins. With edges at 8 and 16, a target of 11 gives the left
      // one (3 against 5) and 13 the right one. A target left of the text stops at I = 0 and
      // returns 0.
      return (Target - PW) < (W - Target) ? Best : I;
    }
    Best = I;
    ++Chars;
    // NextChar and NextCluster return the size again when called at the end, so without this break
    // the loop would never finish.
    if (I == Integer(T.size())) break;
  }
  return Integer(T.size());
}

void TCustomEdit::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button == mbLeft) {
    // OnEnter may free the edit (closing its form).
    TComponentWatch Watch(this);
    if (CanFocus() && !Focused()) SetFocus();
    if (Watch.Gone()) return;
    Integer P = PosFromPoint(X, Y);
    // Shift extends the selection from its old anchor; a plain click starts a new one. The anchor
    // stored here is what MouseMove drags from.
    SetSelection(Shift.Contains(ssShift) ? AnchorPos() : P, P);
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomEdit::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  // The mouse capture shows that the drag began in this edit; a button held down while the pointer
  // merely crosses it selects nothing.
  if (Shift.Contains(ssLeft) && GetMouseCapture()) SetSelection(AnchorPos(), PosFromPoint(X, Y));
  TCustomControl::MouseMove(Shift, X, Y);
}

void TCustomEdit::DblClick() {
  // A double click selects the word under the caret.
  String T = GetText();
  // Bytes with the high bit set all count as word characters, so a multi-byte letter is never
  // split and words outside ASCII stay whole. In "foo bar_1" with the caret at 5, the selection
  // becomes 4 to 9.
  auto IsWord = [](char c) { return std::isalnum(Byte(c)) || c == '_' || (Byte(c) & 0x80); };
  Integer S = CaretPos(), E = CaretPos();
  while (S > 0 && IsWord(T[size_t(S - 1)])) --S;
  while (E < Integer(T.size()) && IsWord(T[size_t(E)])) ++E;
  SetSelection(S, E);
  TCustomControl::DblClick();
}

// ---------------------------------------------------------------------------
// TCustomMemo
// ---------------------------------------------------------------------------
namespace {

// The memo's text seen line by line.
class TMemoStrings : public TStrings {
 public:
  // Holds no lines of its own: each access splits the memo's present text and each change writes a
  // complete new text back. Reading all lines by index therefore splits the text once per line.
  // The memo owns this object, so the plain pointer stays valid for its lifetime.
  explicit TMemoStrings(TCustomMemo* Memo) : FMemo(Memo) {}
  Integer GetCount() const override { return Integer(Split().size()); }
  String Get(Integer Index) const override {
    auto L = Split();
    // The indexing behind these checks depends on Error not returning. Insert allows an index
    // equal to the count, which appends.
    if (Index < 0 || Index >= Integer(L.size())) Error("List index out of bounds (%d)", Index);
    return L[size_t(Index)];
  }
  void Put(Integer Index, const String& S) override {
    auto L = Split();
    if (Index < 0 || Index >= Integer(L.size())) Error("List index out of bounds (%d)", Index);
    L[size_t(Index)] = S;
    // Writing back goes through SetText like any assignment from code, so a changed line also
    // resets the caret and the modified flag and reports a text change.
    Join(L);
  }
  void Insert(Integer Index, const String& S) override {
    auto L = Split();
    if (Index < 0 || Index > Integer(L.size())) Error("List index out of bounds (%d)", Index);
    L.insert(L.begin() + Index, S);
    Join(L);
  }
  void Delete(Integer Index) override {
    auto L = Split();
    if (Index < 0 || Index >= Integer(L.size())) Error("List index out of bounds (%d)", Index);
    L.erase(L.begin() + Index);
    Join(L);
  }
  void Clear() override { FMemo->SetText(String()); }
  String GetTextStr() const override { return FMemo->GetText(); }
  void SetTextStr(const String& V) override {
    String T = V;
    // Lines are separated by a line feed alone in this text, so CR LF pairs are reduced; a
    // carriage return left in would become part of the line before it.
    T.erase(std::remove(T.begin(), T.end(), '\r'), T.end());
    FMemo->SetText(T);
  }

 private:
  // A memo's text "a\nb" has the lines a and b; a trailing line break ends
  // the last line rather than starting an empty one.
  std::vector<String> Split() const {
    String T = FMemo->GetText();
    std::vector<String> L;
    if (T.empty()) return L;
    size_t P = 0;
    for (;;) {
      size_t N = T.find('\n', P);
      // The rest after the last break is a line only if it has characters: "a\nb\n" gives two
      // lines and an empty text none. The display rows count differently and do have an empty row
      // there, because the caret must be able to stand on it.
      if (N == String::npos) {
        if (P < T.size()) L.push_back(T.substr(P));
        break;
      }
      L.push_back(T.substr(P, N - P));
      P = N + 1;
    }
    return L;
  }
  void Join(const std::vector<String>& L) {
    // Breaks go between lines and not behind the last, so a trailing break present before Split is
    // not written back by Join.
    String T;
    for (size_t I = 0; I < L.size(); ++I) {
      if (I) T += '\n';
      T += L[I];
    }
    FMemo->SetText(T);
  }
  TCustomMemo* FMemo;
};

}  // namespace

VCL_CLASS_EX(TCustomMemo, TCustomEdit, nullptr, Published<TCustomMemo>(Rec).Redeclare("AutoSize").Default(false))
VCL_CLASS_EX(TMemo, TCustomMemo, &DefaultFactory<TMemo>, {
  Published<TMemo>(Rec)
      .Prop("Alignment", &TMemo::GetAlignment, &TMemo::SetAlignment).Default(taLeftJustify)
      .Prop("BorderStyle", &TMemo::GetBorderStyle, &TMemo::SetBorderStyle).Default(bsSingle)
      .Prop("HideSelection", &TMemo::GetHideSelection, &TMemo::SetHideSelection).Default(true)
      .Prop("Lines", &TMemo::GetLines, &TMemo::SetLines)
      .Redeclare("Caption").Stored(false)  // the text is written as Lines
      .Prop("MaxLength", &TMemo::GetMaxLength, &TMemo::SetMaxLength).Default(0)
      .Prop("ReadOnly", &TMemo::GetReadOnly, &TMemo::SetReadOnly).Default(false)
      .Prop("ScrollBars", &TMemo::GetScrollBars, &TMemo::SetScrollBars).Default(ssNone)
      .Prop("TabStop", &TMemo::GetTabStop, &TMemo::SetTabStop).Default(true)
      .Prop("WantReturns", &TMemo::GetWantReturns, &TMemo::SetWantReturns).Default(true)
      .Prop("WantTabs", &TMemo::GetWantTabs, &TMemo::SetWantTabs).Default(false)
      .Prop("WordWrap", &TMemo::GetWordWrap, &TMemo::SetWordWrap).Default(true)
      .Prop("OnChange", &TMemo::OnChange);
})

TCustomMemo::TCustomMemo(TComponent* AOwner) : TCustomEdit(AOwner), FLines(std::make_unique<TMemoStrings>(this)) {
  // AutoSize was switched on by the edit's constructor and would tie the height to one line of
  // text, so it goes off before the memo's own size is set.
  FAutoSize = false;
  SetBounds(0, 0, 185, 89);
  ControlStyle.Exclude(csFixedHeight);
  FAutoSelect = false;
}

TCustomMemo::~TCustomMemo() = default;

void TCustomMemo::SetLines(TStrings* V) { FLines->Assign(V); }
void TCustomMemo::SetAlignment(TAlignment V) {
  if (FAlignment == V) return;
  FAlignment = V;
  Invalidate();
}
void TCustomMemo::SetScrollBars(TScrollStyle V) {
  if (FScrollBars == V) return;
  FScrollBars = V;
  // The scroll offset is dropped because a horizontal bar turns wrapping off and its removal may
  // turn it on. The window has to be made again, since the bars are style bits that CreateParams
  // supplies at creation.
  FScrollX = 0;
  RecreateWnd();
  Invalidate();
}

void TCustomMemo::CreateParams(TCreateParams& P) {
  TCustomEdit::CreateParams(P);
  // The rich edit lays out and scrolls its text itself, without bars.
  if (dynamic_cast<TCustomRichEdit*>(this)) return;
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) P.Style |= WS_VSCROLL;
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) P.Style |= WS_HSCROLL;
  // The sunken edge goes around the bars too: the window draws it.
  if (FScrollBars != ssNone && FBorderStyle != bsNone) P.ExStyle |= WS_EX_CLIENTEDGE;
}

bool TCustomMemo::WindowEdge() {
  // Asks the window for its style instead of reading the properties, so the answer fits the window
  // that exists, even between a property change and the new window.
  return HandleAllocated() && (GetWindowLong(WindowHandle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
}

TRect TCustomMemo::TextArea() {
  if (!WindowEdge()) return TCustomEdit::TextArea();
  TRect R = GetClientRect();
  // The window's own edge lies outside the client area, so here just the margin is taken off and
  // not the border that TCustomEdit::TextArea allows for.
  InflateRect(R, -1, -1);
  return R;
}

void TCustomMemo::SetWordWrap(bool V) {
  if (FWordWrap == V) return;
  FWordWrap = V;
  Invalidate();
}

namespace {

// Column and line of the character position P in the lines of T.
TPoint ColumnAndLine(const String& T, Integer P) {
  P = std::clamp(P, Integer(0), Integer(T.size()));
  const Integer Line = Integer(std::count(T.begin(), T.begin() + P, '\n'));
  const size_t Break = P > 0 ? T.rfind('\n', size_t(P) - 1) : String::npos;
  const Integer Start = Break == String::npos ? 0 : Integer(Break) + 1;
  return TPoint(P - Start, Line);
}

}  // namespace

TPoint TCustomMemo::CaretPos() { return ColumnAndLine(GetText(), TCustomEdit::CaretPos()); }

Integer TCustomMemo::LineHeight() {
  TBitmap B(1, 1);
  B.Canvas()->SetFont(GetFont());
  return B.Canvas()->TextHeight("Wg");
}

namespace {

bool IsMemoBlank(char c) { return c == ' ' || c == '\t'; }

// Where the caret stands at byte Offset of a row drawn from x = 0.
Integer RowCaretX(TCanvas* C, const String& S, Integer Offset) {
  const TFontData& Face = C->Font()->Data();
  // In plain text the width of the bytes before the offset is the caret position. With shaping or
  // mixed directions a prefix measured alone can differ from its place in the row, so the complete
  // row is laid out.
  return text::IsPlain(Face, S) ? C->TextWidth(S.substr(0, size_t(Offset))) : text::CaretX(Face, S, size_t(Offset));
}

// Breaks the line T[LS, LE) into rows no wider than Width, passing each
// row's bytes to Add: after the last blank that fits (the blanks at the
// break hang past the row's end, so the next row starts with a word), else
// within the word after the last cluster that fits, and at least one
// cluster a row. Widths are measured by galloping, so a row costs a few
// measurements of its own length.
template <class TAdd>
void WrapLine(TCanvas* C, const String& T, Integer LS, Integer LE, Integer Width, TAdd&& Add) {
  // Rows are built from indexes into this list, so a break can only fall between clusters. The end
  // of the line is added as the last entry and serves as the end of the last row.
  std::vector<Integer> B;  // the cluster boundaries of the line
  for (Integer P = LS; P < LE; P = std::min(LE, NextCluster(T, P))) B.push_back(P);
  B.push_back(LE);
  const size_t Last = B.size() - 1;
  auto Fits = [&](size_t From, size_t To) {
    return C->TextWidth(T.substr(size_t(B[From]), size_t(B[To] - B[From]))) <= Width;
  };
  auto BlankAt = [&](size_t K) { return K < Last && B[K + 1] == B[K] + 1 && IsMemoBlank(T[size_t(B[K])]); };
  size_t I = 0;
  do {
    size_t Good = I, Bad = Last + 1;
    // The step doubles from 1, so the reach grows quickly and the text measured stays near the
    // length of one row even if the line is very long.
    for (size_t Step = 1;; Step *= 2) {
      const size_t J = std::min(Last, Good + Step);
      if (!Fits(I, J)) {
        Bad = J;
        break;
      }
      Good = J;
      if (J == Last) break;
    }
    // Halves the gap until Good and Bad are neighbours, which makes Good the last boundary that
    // fits. For this, a longer piece must not be narrower than a shorter one.
    while (Bad - Good > 1) {
      const size_t M = Good + (Bad - Good) / 2;
      (Fits(I, M) ? Good : Bad) = M;
    }
    if (Good == Last) {
      Add(B[I], LE);
      return;
    }
    if (Good == I) ++Good;
    // If the row ends just before a blank, the blanks following it are added though they do not
    // fit. Otherwise the break goes back to behind the last blank; a word that fills the row by
    // itself is cut where the width ends.
    if (BlankAt(Good)) {
      while (BlankAt(Good)) ++Good;
    } else {
      size_t K = Good;
      while (K > I && !BlankAt(K - 1)) --K;
      if (K > I) Good = K;
    }
    // With a width of eight equal characters, "hello big world" makes the rows 0 to 6, 6 to 10 and
    // 10 to 15. Each row starts where the last one ended, which is how SoftRowEnd recognises such
    // a break.
    Add(B[I], B[Good]);
    I = Good;
  } while (I < Last);
}

}  // namespace

// A horizontal scroll bar means that long lines scroll sideways, so it overrides WordWrap. Code
// that depends on wrapping asks this method and not FWordWrap.
bool TCustomMemo::Wraps() const { return FWordWrap && FScrollBars != ssHorizontal && FScrollBars != ssBoth; }

// Returns the rows as drawn, each a byte range of FRowsText. They are kept until the text, the
// wrapping width or, when wrapping, the font changes. The reference points into the member, so its
// contents change if a later call finds new text or a new width.
const std::vector<TCustomMemo::TDisplayRow>& TCustomMemo::DisplayRows() {
  const String T = GetText();
  const bool Wrap = Wraps();
  // The width -1 stands for no wrapping. A real width is never negative, so switching WordWrap
  // alone is enough to make the stored rows count as outdated.
  const Integer Width = Wrap ? std::max(0, TextArea().Width()) : -1;
  const TFontData& Face = GetFont()->Data();
  // Without wrapping the rows depend on the line breaks alone, so a font change does not rebuild
  // them; RowsWidth checks the font for itself.
  if (Width == FRowsWidth && T == FRowsText && (!Wrap || Face == FRowsFont)) return FRows;
  FRows.clear();
  std::unique_ptr<TBitmap> Measure;
  if (Wrap) {
    Measure = std::make_unique<TBitmap>(1, 1);
    Measure->Canvas()->SetFont(GetFont());
  }
  // Each pass handles one line and ends at the missing next break, so there is at least one row,
  // even for an empty text. "ab\n" gives 0 to 2 and 3 to 3. Paint indexes the caret's row and
  // relies on this.
  for (size_t Start = 0;;) {
    const size_t Break = T.find('\n', Start);
    const Integer End = Integer(Break == String::npos ? T.size() : Break);
    if (Wrap && End > Integer(Start))
      WrapLine(Measure->Canvas(), T, Integer(Start), End, Width,
               [&](Integer S, Integer E) { FRows.push_back({S, E}); });
    else
      FRows.push_back({Integer(Start), End});
    if (Break == String::npos) break;
    Start = Break + 1;
  }
  FRowsText = T;
  FRowsWidth = Width;
  FRowsFont = Face;
  // New rows make the stored maximum width worthless, and a followed caret of -1 matches no real
  // caret, so the next Paint scrolls it into view.
  FRowsMaxWidth = -1;
  FFollowedCaret = -1;
  return FRows;
}

bool TCustomMemo::SoftRowEnd(size_t Row) const {
  // A line break takes up one byte between two rows, so rows that touch were split by wrapping.
  // "ab\ncd" has the rows 0 to 2 and 3 to 5, which do not touch.
  return Row + 1 < FRows.size() && FRows[Row + 1].Start == FRows[Row].End;
}

// Finds the last row that starts at or before the caret, by binary search over the ascending
// starts.
size_t TCustomMemo::RowOfCaret(Integer Caret) {
  const auto& R = DisplayRows();
  auto It = std::upper_bound(R.begin(), R.end(), Caret,
                             [](Integer P, const TDisplayRow& Row) { return P < Row.Start; });
  size_t Row = It == R.begin() ? 0 : size_t(It - R.begin()) - 1;
  // At a soft break one offset is both the end of a row and the start of the next. With rows 0 to
  // 6 and 6 to 10, caret 6 belongs to the second, unless FRowEndCaret is 6 because End or a click
  // put it behind the first.
  if (Caret == FRowEndCaret && Row > 0 && R[Row].Start == Caret && SoftRowEnd(Row - 1)) --Row;
  return Row;
}

// Alignment places the row's text; the blanks a soft break hangs do not count.
Integer TCustomMemo::RowLeft(TCanvas* C, size_t Row, const String& S) {
  // Returns the x of the row's start before horizontal scrolling. Paint, hit testing and caret
  // movement all use it, so they agree for each alignment.
  const TRect A = TextArea();
  if (FAlignment == taLeftJustify) return A.Left;
  size_t N = S.size();
  if (SoftRowEnd(Row))
    while (N > 0 && IsMemoBlank(S[N - 1])) --N;
  const Integer W = C->TextWidth(N == S.size() ? S : S.substr(0, N));
  return FAlignment == taRightJustify ? A.Right - W : A.Left + (A.Width() - W) / 2;
}

// Turns an x coordinate into a text offset in the given row, for clicks and for moving up and
// down. It also sets or clears FRowEndCaret, so a caller has to use the returned offset as the new
// caret for that field to be right.
Integer TCustomMemo::OffsetAtRowX(size_t Row, Integer X) {
  const auto& R = DisplayRows();
  const String S = FRowsText.substr(size_t(R[Row].Start), size_t(R[Row].End - R[Row].Start));
  TBitmap B(1, 1);
  B.Canvas()->SetFont(GetFont());
  const Integer Target = X - RowLeft(B.Canvas(), Row, S);
  Integer Best = 0;
  size_t Words = S.size();  // the row without the blanks a soft break hangs
  if (SoftRowEnd(Row))
    while (Words > 0 && IsMemoBlank(S[Words - 1])) --Words;
  // A target at or behind the last visible word takes the row's end, since the hanging blanks may
  // lie outside the text area and have no useful position of their own.
  if (Words < S.size() && Target >= B.Canvas()->TextWidth(S.substr(0, Words))) {
    Best = Integer(S.size());
  } else if (!text::IsPlain(GetFont()->Data(), S)) {
    Best = Integer(text::OffsetAtX(GetFont()->Data(), S, Target));
  } else {
    // Takes the last cluster boundary that is not right of the target. The prefix is measured anew
    // at each step, and the break at the end is needed because NextCluster stays there.
    for (Integer I = 0; I <= Integer(S.size()); I = NextCluster(S, I)) {
      if (B.Canvas()->TextWidth(S.substr(0, size_t(I))) > Target) break;
      Best = I;
      if (I == Integer(S.size())) break;
    }
  }
  // Past the end of a row WordWrap broke, the caret stays on that row.
  FRowEndCaret = Best >= Integer(S.size()) && SoftRowEnd(Row) ? R[Row].End : -1;
  return R[Row].Start + Best;
}

void TCustomMemo::Paint() {
  TCanvas* C = Canvas();
  TRect R = GetClientRect();
  C->Brush()->SetColor(GetEnabled() ? GetColor() : clBtnFace);
  // The background is cleared in full, and the sunken border is painted here only when the window
  // does not draw its own edge around the scroll bars.
  C->FillRect(R);
  if (FBorderStyle != bsNone && !WindowEdge()) SunkenBorder(C, R);
  TRect A = TextArea();
  C->SetFont(GetFont());
  if (!GetEnabled()) C->Font()->SetColor(clGrayText);
  C->IntersectClipRect(A);
  const auto& Rows = DisplayRows();
  const String T = FRowsText;  // the text the rows were made for
  Integer LH = C->TextHeight("Wg");
  const Integer Caret = TCustomEdit::CaretPos();
  // The mark is valid for one caret position. A caret moved in some other way, such as by
  // SetSelection from code, makes it meaningless, and it must go before RowOfCaret reads it.
  if (Caret != FRowEndCaret) FRowEndCaret = -1;
  const Integer CaretRow = Integer(RowOfCaret(Caret));
  Integer Shown = std::max(1, A.Height() / LH);
  // The view follows the caret when it moved (or the rows were made again);
  // otherwise it stays where the scroll bars put it.
  const bool Follow = Caret != FFollowedCaret;
  FFollowedCaret = Caret;
  if (Follow) {
    // Moves the view by the smallest distance that shows the caret row. With 5 rows shown from row
    // 0, a caret in row 7 makes row 3 the top one.
    if (CaretRow < FTopLine) FTopLine = CaretRow;
    if (CaretRow >= FTopLine + Shown) FTopLine = CaretRow - Shown + 1;
  }
  // Fewer rows after a rewrap (or new text) scroll back so the area stays full.
  FTopLine = std::clamp(FTopLine, 0, std::max(0, Integer(Rows.size()) - Shown));
  const bool HorzBar = FScrollBars == ssHorizontal || FScrollBars == ssBoth;
  if (Wraps()) {
    FScrollX = 0;
  } else {
    // Unwrapped rows scroll sideways: to the caret, and by the scroll bar.
    if (Follow) {
      const TDisplayRow& CR = Rows[size_t(CaretRow)];
      const String S = T.substr(size_t(CR.Start), size_t(CR.End - CR.Start));
      const Integer CX = RowLeft(C, size_t(CaretRow), S) - A.Left + RowCaretX(C, S, Caret - CR.Start);
      if (CX - FScrollX > A.Width() - 2) FScrollX = CX - A.Width() + 2;
      if (CX < FScrollX) FScrollX = CX;
    }
    // The limit is the widest row plus two pixels for the caret. It applies only with a horizontal
    // bar, because RowsWidth may have to measure all rows while following the caret needs just
    // one.
    if (HorzBar) FScrollX = std::min(FScrollX, std::max(0, RowsWidth() + 2 - A.Width()));
    FScrollX = std::max(0, FScrollX);
  }
  if (HandleAllocated()) {
    // The ranges match the limits used for scrolling: a bar's last position is Max - Page + 1,
    // which is Rows - Shown here and RowsWidth() + 2 - Width for the horizontal bar.
    if (FScrollBars == ssVertical || FScrollBars == ssBoth)
      SyncScrollBar(SB_VERT, Integer(Rows.size()) - 1, Shown, FTopLine);
    if (HorzBar) SyncScrollBar(SB_HORZ, RowsWidth() + 1, std::max(1, A.Width()), FScrollX);
  }
  const Integer SelS = FSelStart, SelE = FSelStart + FSelLength;
  const bool ShowSel = FSelLength > 0 && (Focused() || !FHideSelection);
  const bool ShowCaret = Focused();
  // Only the rows the area shows are measured and drawn.
  C->Brush()->SetStyle(bsClear);
  Integer Row = FTopLine;
  for (Integer Y = A.Top; Y < A.Bottom && Row < Integer(Rows.size()); Y += LH, ++Row) {
    const size_t Start = size_t(Rows[size_t(Row)].Start), End = size_t(Rows[size_t(Row)].End);
    const String S = T.substr(Start, End - Start);
    const Integer X = RowLeft(C, size_t(Row), S) - FScrollX;
    C->TextOut(X, Y, S);
    // Cuts the selection down to this row. LS below LE means that the row has selected text, so a
    // row the selection does not reach is skipped.
    const Integer LS = std::max(SelS, Integer(Start)), LE = std::min(SelE, Integer(End));
    const TFontData& Face = C->Font()->Data();
    const bool Plain = text::IsPlain(Face, S);
    if (ShowSel && LS < LE && !Plain) {
      C->Brush()->SetStyle(bsSolid);
      C->Brush()->SetColor(clHighlight);
      C->Font()->SetColor(clHighlightText);
      for (const auto& [L, R] : text::SelectionSpans(Face, S, size_t(LS) - Start, size_t(LE) - Start))
        C->TextRect(TRect(X + L, Y, X + R, Y + LH), X, Y, S);
      // Font colour and brush go back to their normal state because the following rows are drawn
      // with the same canvas.
      C->Font()->SetColor(GetEnabled() ? GetFont()->GetColor() : clGrayText);
      C->Brush()->SetStyle(bsClear);
    } else if (ShowSel && LS < LE) {
      String Sel = T.substr(size_t(LS), size_t(LE - LS));
      Integer XS = X + C->TextWidth(T.substr(Start, size_t(LS) - Start));
      C->Brush()->SetStyle(bsSolid);
      C->Brush()->SetColor(clHighlight);
      C->Font()->SetColor(clHighlightText);
      C->TextRect(TRect(XS, Y, XS + C->TextWidth(Sel), Y + LH), XS, Y, Sel);
      C->Font()->SetColor(GetEnabled() ? GetFont()->GetColor() : clGrayText);
      C->Brush()->SetStyle(bsClear);
    }
    if (ShowCaret && Row == CaretRow) {
      Integer CX = X + RowCaretX(C, S, Caret - Integer(Start));
      // After the blanks a soft break hangs, the caret waits at the edge.
      if (Wraps()) CX = std::min(CX, A.Right - 1);
      C->Pen()->SetColor(clWindowText);
      C->MoveTo(CX, Y);
      C->LineTo(CX, Y + LH);
    }
  }
}

Integer TCustomMemo::PosFromPoint(Integer X, Integer Y) {
  TRect A = TextArea();
  const auto& Rows = DisplayRows();
  // A point above the text gives a row before the top one, down to 0, so dragging upwards selects
  // towards the start. The horizontal offset is added below because Paint subtracts it.
  Integer Row = std::max(0, (Y - A.Top) / LineHeight() + FTopLine);
  if (Row >= Integer(Rows.size())) {
    // Below the last row the caret goes to the end of the text, and a mark left from an earlier
    // click must not stay behind.
    FRowEndCaret = -1;
    return Integer(FRowsText.size());
  }
  return OffsetAtRowX(size_t(Row), X + FScrollX);
}

// Width of the widest row, needed for the horizontal bar. Measuring a long text on every keystroke
// would be slow, so widths are kept for each row and only the rows touched by the change are
// measured again.
Integer TCustomMemo::RowsWidth() {
  const auto& Rows = DisplayRows();
  const TFontData& Face = GetFont()->Data();
  // Unwrapped rows are kept across a change of font: measure them again.
  if (FRowsMaxWidth >= 0 && Face == FRowsFont) return FRowsMaxWidth;
  FRowsFont = Face;
  // The rows wholly inside the text the last measure shared with this one
  // (the same bytes up to and with the line break before or after them)
  // keep their widths: before the change at the same index, after it at the
  // same distance from the end.
  const String& T = FRowsText;
  std::vector<Integer> Old;
  Old.swap(FRowWidths);
  // Old widths can be reused only if they were measured in the same font and without wrapping,
  // since wrapped rows have no fixed relation to the line breaks.
  const bool Reuse = !Wraps() && Face == FWidthsFont && !Old.empty();
  size_t Pre = 0, Suf = 0;
  if (Reuse) {
    const String& P = FWidthsText;
    const size_t N = std::min(P.size(), T.size());
    while (Pre < N && P[Pre] == T[Pre]) ++Pre;
    while (Suf < N - Pre && P[P.size() - 1 - Suf] == T[T.size() - 1 - Suf]) ++Suf;
  }
  std::unique_ptr<TBitmap> B;
  FRowWidths.resize(Rows.size());
  Integer W = 0;
  for (size_t I = 0; I < Rows.size(); ++I) {
    const TDisplayRow& R = Rows[I];
    Integer RW = -1;
    // Going from "aa\nbb\ncc" to "aa\nbXb\ncc", the common start and the common end are four bytes
    // each. Row 0 keeps width 0, row 2 starts in the common end and takes the old width at the
    // same distance from the last row, and only the middle row is measured.
    if (Reuse && size_t(R.End) < Pre && I < Old.size()) RW = Old[I];
    else if (Reuse && size_t(R.Start) > T.size() - Suf && Rows.size() - I <= Old.size())
      RW = Old[Old.size() - (Rows.size() - I)];
    if (RW < 0) {
      if (!B) {
        B = std::make_unique<TBitmap>(1, 1);
        B->Canvas()->SetFont(GetFont());
      }
      RW = B->Canvas()->TextWidth(T.substr(size_t(R.Start), size_t(R.End - R.Start)));
    }
    FRowWidths[I] = RW;
    W = std::max(W, RW);
  }
  FWidthsText = T;
  FWidthsFont = Face;
  FRowsMaxWidth = W;
  return W;
}

// Shows the view on a scroll bar, which stays shown (disabled while all
// fits), as a memo's bars do. A changed bar is drawn again without drawing
// the text again.
void TCustomMemo::SyncScrollBar(Integer Bar, Integer Max, Integer Page, Integer Pos) {
  TScrollInfo Old;
  Old.fMask = SIF_ALL;
  GetScrollInfo(WindowHandle(), Bar, Old);
  TScrollInfo SI;
  // SIF_DISABLENOSCROLL greys the bar when everything fits. Without it the bar would disappear,
  // change the client width and so the layout being painted.
  SI.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
  SI.nMin = 0;
  SI.nMax = std::max(0, Max);
  SI.nPage = UINT(std::max(1, Page));
  SI.nPos = Pos;
  const TRect Nothing;
  // Windows reports a page no larger than the range, so the wanted page is cut the same way before
  // comparing. Otherwise a memo whose text fits would look changed at each paint and redraw its
  // bars each time.
  const UINT ShownPage = std::min<UINT>(SI.nPage, UINT(SI.nMax + 1));
  if (Old.nMin == SI.nMin && Old.nMax == SI.nMax && Old.nPage == ShownPage && Old.nPos == Pos) return;
  SetScrollInfo(WindowHandle(), Bar, SI, false);
  // The rectangle is empty, so no client area is invalidated, while RDW_FRAME has the frame with
  // its bars painted again.
  RedrawWindow(WindowHandle(), &Nothing, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
}

// The thumb's place for SB_THUMBTRACK/SB_THUMBPOSITION: the message holds
// only its low 16 bits; the bar's track position holds it all.
static Integer MemoThumbPos(HWND Wnd, Integer Bar, SmallInt MsgPos) {
  TScrollInfo SI;
  SI.fMask = SIF_TRACKPOS;
  // The full position is used only when its low half agrees with the message. Position 70000
  // arrives as 4464, and a track position of 70000 has the same low word, so 70000 is returned.
  if (Wnd && GetScrollInfo(Wnd, Bar, SI) && Word(SI.nTrackPos) == Word(MsgPos)) return SI.nTrackPos;
  return Integer(Word(MsgPos));
}

// Computes a wanted top row for the scroll code and clamps it once at the end, so the cases need
// no limits of their own. FTopLine changes without the caret moving, and the next Paint therefore
// leaves the view there.
void TCustomMemo::WMVScroll(TWMScroll& M) {
  const Integer Rows = Integer(DisplayRows().size());
  const Integer Page = std::max(1, TextArea().Height() / std::max(1, LineHeight()));
  Integer Top = FTopLine;
  switch (M.ScrollCode) {
    case SB_LINEUP: --Top; break;
    case SB_LINEDOWN: ++Top; break;
    case SB_PAGEUP: Top -= Page; break;
    case SB_PAGEDOWN: Top += Page; break;
    case SB_THUMBTRACK: case SB_THUMBPOSITION: Top = MemoThumbPos(WindowHandle(), SB_VERT, M.Pos); break;
    case SB_TOP: Top = 0; break;
    // One past what is possible; the clamp brings it back to the last full page.
    case SB_BOTTOM: Top = Rows; break;
    default: return;
  }
  Top = std::clamp(Top, 0, std::max(0, Rows - Page));
  if (Top == FTopLine) return;
  FTopLine = Top;
  Invalidate();
}

bool TCustomMemo::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  // OnMouseWheelDown may free the memo (closing its form).
  TComponentWatch Watch(this);
  // The order matters: the handler runs first, then the watch is asked. If the memo is gone,
  // returning true ends the handling without touching a member or passing the wheel on.
  if (TCustomEdit::DoMouseWheelDown(Shift, MousePos) || Watch.Gone()) return true;
  return WheelRows(3);
}

bool TCustomMemo::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  TComponentWatch Watch(this);
  if (TCustomEdit::DoMouseWheelUp(Shift, MousePos) || Watch.Gone()) return true;
  return WheelRows(-3);
}

// Scrolls the view by rows; false (the wheel goes on to the parent) when
// all the rows fit.
bool TCustomMemo::WheelRows(Integer By) {
  const Integer Rows = Integer(DisplayRows().size());
  const Integer Page = std::max(1, TextArea().Height() / std::max(1, LineHeight()));
  if (Rows <= Page) return false;
  const Integer Top = std::clamp(FTopLine + By, 0, Rows - Page);
  if (Top != FTopLine) {
    FTopLine = Top;
    Invalidate();
  }
  return true;
}

void TCustomMemo::WMHScroll(TWMScroll& M) {
  // Wrapped rows fit the width, and Paint sets the offset back to 0 anyway.
  if (Wraps()) return;
  const Integer Width = std::max(1, TextArea().Width());
  const Integer Line = std::max(1, LineHeight());  // a step of about a character
  Integer X = FScrollX;
  switch (M.ScrollCode) {
    case SB_LINELEFT: X -= Line; break;
    case SB_LINERIGHT: X += Line; break;
    case SB_PAGELEFT: X -= Width; break;
    case SB_PAGERIGHT: X += Width; break;
    case SB_THUMBTRACK: case SB_THUMBPOSITION: X = MemoThumbPos(WindowHandle(), SB_HORZ, M.Pos); break;
    case SB_LEFT: X = 0; break;
    case SB_RIGHT: X = RowsWidth(); break;
    default: return;
  }
  // The same limit as in Paint. If the two differed, the view would jump back after scrolling to
  // the end.
  X = std::clamp(X, 0, std::max(0, RowsWidth() + 2 - Width));
  if (X == FScrollX) return;
  FScrollX = X;
  Invalidate();
}

// Splits the keys after OnKeyDown has seen them: vertical movement, and Home and End in wrapped
// text, need the display rows and go to MemoKeyDown; the rest is ordinary editing.
void TCustomMemo::KeyDown(Word& Key, TShiftState Shift) {
  {
    // Every key reaches OnKeyDown first; it may take the key (Key = 0) or
    // free the memo (closing its form).
    TComponentWatch Watch(this);
    TCustomControl::KeyDown(Key, Shift);
    if (Watch.Gone()) return;
  }
  if (Key == 0) return;
  const bool Vertical = Key == VK_UP || Key == VK_DOWN || Key == VK_PRIOR || Key == VK_NEXT;
  if (Vertical || ((Key == VK_HOME || Key == VK_END) && !Shift.Contains(ssCtrl) && Wraps())) {
    MemoKeyDown(Key, Shift);
    return;
  }
  // Any real editing key ends the special position at a row's end. Pressing a modifier alone does
  // not move the caret, and clearing the mark then would make the caret jump to the next row.
  if (Key != VK_SHIFT && Key != VK_CONTROL && Key != VK_MENU) FRowEndCaret = -1;
  EditKeyDown(Key, Shift);
}

void TCustomMemo::MemoKeyDown(Word& Key, TShiftState Shift) {
  const bool Vertical = Key == VK_UP || Key == VK_DOWN || Key == VK_PRIOR || Key == VK_NEXT;
  // With wrapping the caret keeps its x coordinate on screen and the row below is searched for
  // that x, so proportional fonts and alignment are respected.
  if (Vertical && Wraps()) {
    // Up and down go by display rows, to the place under the caret.
    const Integer Caret = TCustomEdit::CaretPos();
    const size_t Row = RowOfCaret(Caret);
    const auto& R = DisplayRows();
    const String S = FRowsText.substr(size_t(R[Row].Start), size_t(R[Row].End - R[Row].Start));
    TBitmap B(1, 1);
    B.Canvas()->SetFont(GetFont());
    const Integer X = RowLeft(B.Canvas(), Row, S) + RowCaretX(B.Canvas(), S, Caret - R[Row].Start);
    const Integer Steps = (Key == VK_PRIOR || Key == VK_NEXT) ? std::max(1, TextArea().Height() / LineHeight()) : 1;
    const Integer Last = Integer(R.size()) - 1;
    const Integer Target = (Key == VK_UP || Key == VK_PRIOR) ? std::max(0, Integer(Row) - Steps)
                                                              : std::min(Last, Integer(Row) + Steps);
    // In the first or last row the caret stays where it is. OffsetAtRowX is not called then, so
    // the FRowEndCaret mark is kept as well.
    const Integer NewPos = Target == Integer(Row) ? Caret : OffsetAtRowX(size_t(Target), X);
    SetSelection(Shift.Contains(ssShift) ? AnchorPos() : NewPos, NewPos);
    Key = 0;
    return;
  }
  // Without wrapping a row is a line of the text, and the byte column is carried over. In
  // "hello\nhi\nworld", Down from offset 4 goes to column 4 of "hi", which is too short, so the
  // caret lands at its end, offset 8. An offset inside a character is moved to its start by
  // SetSelection.
  if (Vertical) {
    String T = GetText();
    Integer Caret = TCustomEdit::CaretPos();
    Integer LS = Caret;
    while (LS > 0 && T[size_t(LS - 1)] != '\n') --LS;
    Integer Col = Caret - LS;
    Integer Steps = (Key == VK_PRIOR || Key == VK_NEXT) ? std::max(1, TextArea().Height() / LineHeight()) : 1;
    Integer P = LS;
    for (Integer K = 0; K < Steps; ++K) {
      // P is the start of a line on each pass. Going up steps over the break before it and then
      // back to that line's start; going down continues behind the next break. Both stop early at
      // the ends of the text.
      if (Key == VK_UP || Key == VK_PRIOR) {
        if (P == 0) break;
        P -= 1;
        while (P > 0 && T[size_t(P - 1)] != '\n') --P;
      } else {
        size_t N = T.find('\n', size_t(P));
        if (N == String::npos) break;
        P = Integer(N) + 1;
      }
    }
    Integer E = P;
    while (E < Integer(T.size()) && T[size_t(E)] != '\n') ++E;
    Integer NewPos = std::min(P + Col, E);
    SetSelection(Shift.Contains(ssShift) ? AnchorPos() : NewPos, NewPos);
    Key = 0;
    return;
  }
  {
    // Home and End go to the ends of the display row.
    const size_t Row = RowOfCaret(TCustomEdit::CaretPos());
    const auto& R = DisplayRows();
    const Integer P = Key == VK_HOME ? R[Row].Start : R[Row].End;
    const Integer Anchor = AnchorPos();
    // The offset of a soft row end equals the start of the next row, so End has to leave this
    // mark, or the caret would be shown one row lower.
    FRowEndCaret = Key == VK_END && SoftRowEnd(Row) ? P : -1;
    SetSelection(Shift.Contains(ssShift) ? Anchor : P, P);
    Key = 0;
  }
}

// ---------------------------------------------------------------------------
// TButtonControl
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TButtonControl, TCustomControl, nullptr, {
  Published<TButtonControl>(Rec).Redeclare("TabStop").Default(true);
})

TButtonControl::TButtonControl(TComponent* AOwner) : TCustomControl(AOwner) {
  // Clicks come from BN_CLICKED, not from the generic mouse-up click.
  ControlStyle = TControlStyle{csSetCaption, csDoubleClicks, csCaptureMouse};
  FTabStop = true;
}


void TButtonControl::NotifyParent(Integer Code) { SendCommand(this, Code); }

// The common end of a mouse click and the space key. It only sends BN_CLICKED; what a click means
// is decided in the descendant's CNCommand, where a button clicks, a check box toggles and a radio
// button checks itself.
void TButtonControl::Activate() { NotifyParent(BN_CLICKED); }

void TButtonControl::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button == mbLeft && GetEnabled()) {
    // OnEnter may free the button (closing its form).
    TComponentWatch Watch(this);
    if (CanFocus() && !Focused()) SetFocus();
    if (Watch.Gone()) return;
    // FTracking says that the button went down here and stays set until release, while FPressed is
    // the look at the moment and follows the pointer in MouseMove.
    FPressed = FTracking = FMouseInside = true;
    Invalidate();
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TButtonControl::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if (FTracking) {
    bool Inside = PtInRect(GetClientRect(), TPoint(X, Y));
    // Repaints only when the pointer crosses the border. Dragging off the button shows it raised,
    // and coming back shows it pressed again while tracking goes on.
    if (Inside != FPressed) {
      FPressed = Inside;
      Invalidate();
    }
  }
  TCustomControl::MouseMove(Shift, X, Y);
}

void TButtonControl::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  bool WasTracking = FTracking && Button == mbLeft;
  if (WasTracking) {
    // State and look are reset before Activate, because OnClick may open a modal form or free the
    // button, and nothing would put them right afterwards.
    FTracking = false;
    bool Inside = PtInRect(GetClientRect(), TPoint(X, Y));
    FPressed = false;
    Invalidate();
    if (Inside) {
      // OnClick may free the button (closing its form).
      TComponentWatch Watch(this);
      Activate();
      if (Watch.Gone()) return;
    }
  }
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TButtonControl::KeyDown(Word& Key, TShiftState Shift) {
  // Key repeat sends this message many times, and the FPressed test lets the first one through. A
  // space with Shift, Ctrl or Alt does not press the button.
  if (Key == VK_SPACE && Shift.ToInt() == 0 && !FPressed) {
    FPressed = true;
    Invalidate();
  }
  TCustomControl::KeyDown(Key, Shift);
}

void TButtonControl::KeyUp(Word& Key, TShiftState Shift) {
  // The click comes on release, as with the mouse. A space released during a mouse press is
  // ignored, since FTracking leaves that click to MouseUp.
  if (Key == VK_SPACE && FPressed && !FTracking) {
    FPressed = false;
    Invalidate();
    // OnClick may free the button (closing its form).
    TComponentWatch Watch(this);
    Activate();
    if (Watch.Gone()) return;
  }
  TCustomControl::KeyUp(Key, Shift);
}

void TButtonControl::DrawCaption(TCanvas* C, TRect R, Cardinal Flags, bool Enabled) {
  String S = GetText();
  C->SetFont(GetFont());
  C->Brush()->SetStyle(bsClear);
  // A disabled caption is drawn twice, first in the highlight colour one pixel to the right and
  // below, then in grey at its own place, which gives the engraved look. R has to be moved back in
  // between.
  if (!Enabled) {
    OffsetRect(R, 1, 1);
    C->Font()->SetColor(clBtnHighlight);
    C->DC()->DrawText(S, R, Flags);
    OffsetRect(R, -1, -1);
    C->Font()->SetColor(clGrayText);
  }
  S = GetText();
  C->DC()->DrawText(S, R, Flags);
}

void TButtonControl::DrawFocus(TCanvas* C, TRect R) {
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(clBtnFace);
  C->Font()->SetColor(clWindowText);
  C->DrawFocusRect(R);
}

// ---------------------------------------------------------------------------
// TButton
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TButton, TButtonControl, &DefaultFactory<TButton>, {
  Published<TButton>(Rec)
      .Prop("Action", &TButton::GetAction, &TButton::SetAction)
      .Redeclare("ParentColor").Default(false)
      .Prop("Cancel", &TButton::GetCancel, &TButton::SetCancel).Default(false)
      .Prop("Default", &TButton::GetDefault, &TButton::SetDefault).Default(false)
      .Prop("ModalResult", &TButton::GetModalResult, &TButton::SetModalResult).Default(0)
      .Prop("TabStop", &TButton::GetTabStop, &TButton::SetTabStop).Default(true)
      .Prop("WordWrap", &TButton::GetWordWrap, &TButton::SetWordWrap).Default(false);
})

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner) {
  ControlStyle.Include(csOpaque);
  SetBounds(0, 0, 75, 25);
  FColor = clBtnFace;
  FParentColor = false;
}

void TButton::Click() {
  // The form's result is set before OnClick runs, so a handler can still change it, for example
  // back to mrNone to keep the dialog open.
  if (TCustomForm* F = GetParentForm(this); F && FModalResult != mrNone) F->SetModalResult(FModalResult);
  TButtonControl::Click();
}

void TButton::SetDefault(bool V) {
  if (FDefault == V) return;
  FDefault = V;
  if (TCustomForm* F = GetParentForm(this); F && F->ActiveControl())
    Perform(CM_FOCUSCHANGED, 0, LPARAM(F->ActiveControl()));
  Invalidate();
}

void TButton::SetWordWrap(bool V) {
  if (FWordWrap == V) return;
  FWordWrap = V;
  Invalidate();
}

// A focused button takes Return for itself, whatever the Default property says elsewhere. When
// something else has the focus, the button marked Default gets it.
bool TButton::IsActiveDefault() {
  TCustomForm* F = GetParentForm(this);
  TWinControl* Focus = F ? F->ActiveControl() : nullptr;
  if (Focus && Is<TButton>(Focus)) return Focus == this;
  return FDefault;
}

void TButton::CMFocusChanged(TMessage& M) {
  auto* Sender = reinterpret_cast<TWinControl*>(M.LParam);
  // The same rule as IsActiveDefault, but with the control that is getting the focus. The result
  // is stored in FActive, which decides the dark frame in Paint and the answer in WMGetDlgCode.
  bool Active = Is<TButton>(Sender) ? Sender == this : FDefault;
  if (Active != FActive) {
    FActive = Active;
    Invalidate();
  }
  inherited::Dispatch(M);
}

void TButton::WMGetDlgCode(TMessage& M) {
  M.Result = DLGC_BUTTON | (FActive ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
}

void TButton::CMDialogKey(TMessage& M) {
  Word K = Word(M.WParam);
  // Return clicks the acting default button and Escape the one marked Cancel, both without
  // modifiers. Result 1 marks the key as handled, and a button that cannot take the focus lets it
  // go on.
  if (((K == VK_RETURN && IsActiveDefault()) || (K == VK_ESCAPE && FCancel)) && KeyDataToShiftState(Integer(M.LParam)).ToInt() == 0 &&
      CanFocus()) {
    Click();
    M.Result = 1;
    return;
  }
  inherited::Dispatch(M);
}

void TButton::CMDialogChar(TMessage& M) {
  if (IsAccel(Word(M.WParam), GetText()) && CanFocus()) {
    Click();
    M.Result = 1;
    return;
  }
  inherited::Dispatch(M);
}

void TButton::CNCommand(TWMCommand& M) {
  if (M.NotifyCode == BN_CLICKED) Click();
}

void TButton::Paint() {
  TCanvas* C = Canvas();
  TRect R = GetClientRect();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(GetColor());
  C->FillRect(R);
  bool Down = FPressed;
  // The dark frame takes one pixel and the edge is then drawn inside it, so a default button keeps
  // its outer size.
  if (FActive || Focused()) {
    C->Brush()->SetColor(clWindowFrame);
    C->FrameRect(R);
    InflateRect(R, -1, -1);
  }
  if (Down) {
    C->Brush()->SetColor(clBtnShadow);
    C->FrameRect(R);
    InflateRect(R, -1, -1);
  } else {
    Frame3D(C, R, clBtnHighlight, cl3DDkShadow, 1);
    Frame3D(C, R, clBtnFace, clBtnShadow, 1);
  }
  TRect T = R;
  // Text moves one pixel right and down with the press; the focus rectangle below uses R and
  // stays.
  if (Down) OffsetRect(T, 1, 1);
  Cardinal Flags = DT_CENTER | (FWordWrap ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER);
  // DT_VCENTER works for single lines only, so wrapped text is measured on a copy and shifted by
  // half of the free height.
  if (FWordWrap) {
    TRect M = T;
    String S = GetText();
    C->SetFont(GetFont());
    C->DC()->DrawText(S, M, Flags | DT_CALCRECT);
    OffsetRect(T, 0, (T.Height() - M.Height()) / 2);
  }
  DrawCaption(C, T, Flags, GetEnabled());
  if (Focused()) {
    InflateRect(R, -2, -2);
    DrawFocus(C, R);
  }
}

// ---------------------------------------------------------------------------
// TCustomCheckBox
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TCustomCheckBox, TButtonControl, nullptr, (void)0)
VCL_CLASS_EX(TCheckBox, TCustomCheckBox, &DefaultFactory<TCheckBox>, {
  Published<TCheckBox>(Rec)
      .Prop("Action", &TCheckBox::GetAction, &TCheckBox::SetAction)
      .Prop("Alignment", &TCheckBox::GetAlignment, &TCheckBox::SetAlignment).Default(taRightJustify)
      .Prop("AllowGrayed", &TCheckBox::GetAllowGrayed, &TCheckBox::SetAllowGrayed).Default(false)
      .Prop("Checked", &TCheckBox::GetChecked, &TCheckBox::SetChecked).Default(false)
      .Prop("State", &TCheckBox::GetState, &TCheckBox::SetState).Default(cbUnchecked)
      .Prop("TabStop", &TCheckBox::GetTabStop, &TCheckBox::SetTabStop).Default(true)
      .Prop("WordWrap", &TCheckBox::GetWordWrap, &TCheckBox::SetWordWrap).Default(false);
})

TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TButtonControl(AOwner) {
  SetBounds(0, 0, 97, 17);
  FColor = clBtnFace;
}

// Cycles from unchecked to checked to grayed and back, leaving out grayed unless AllowGrayed is
// set. A box made gray by code still leaves that state at the first click.
void TCustomCheckBox::Toggle() {
  switch (FState) {
    case cbUnchecked: SetState(cbChecked); break;
    case cbChecked: SetState(FAllowGrayed ? cbGrayed : cbUnchecked); break;
    case cbGrayed: SetState(cbUnchecked); break;
  }
}

void TCustomCheckBox::SetState(TCheckBoxState V) {
  if (FState == V) return;
  FState = V;
  Invalidate();
  // OnClick follows each change of state, also one made from code, but not while loading or with
  // FClicksDisabled set. The state is stored first, so a handler reads the new value.
  if (!ComponentState().Contains(csLoading) && !FClicksDisabled) Click();
}

void TCustomCheckBox::SetAlignment(TAlignment V) {
  if (FAlignment == V) return;
  FAlignment = V;
  Invalidate();
}

void TCustomCheckBox::SetWordWrap(bool V) {
  if (FWordWrap == V) return;
  FWordWrap = V;
  Invalidate();
}

void TCustomCheckBox::CNCommand(TWMCommand& M) {
  if (M.NotifyCode == BN_CLICKED) Toggle();
}

void TCustomCheckBox::CMDialogChar(TMessage& M) {
  if (IsAccel(Word(M.WParam), GetText()) && CanFocus()) {
    // The result is written before SetFocus, so the accelerator counts as handled on each way out,
    // including the one where the box no longer exists.
    M.Result = 1;
    // OnEnter may free the box (closing its form).
    TComponentWatch Watch(this);
    SetFocus();
    // The box toggles only if it really received the focus; an OnEnter handler may have sent it
    // elsewhere.
    if (!Watch.Gone() && Focused()) Toggle();
    return;
  }
  inherited::Dispatch(M);
}

// Draws background, mark and caption. Alignment names the side of the caption, so taRightJustify
// puts the 13 pixel box on the left. The face turns to button colour when the box is disabled,
// pressed or grayed.
void TCustomCheckBox::PaintCheck(bool Radio, bool Checked, bool Grayed) {
  TCanvas* C = Canvas();
  TRect R = GetClientRect();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(GetColor());
  C->FillRect(R);
  Integer Box = 13;
  bool Left = FAlignment == taRightJustify;
  Integer BX = Left ? 0 : R.Right - Box;
  Integer BY = (R.Height() - Box) / 2;
  TRect B(BX, BY, BX + Box, BY + Box);
  TColor Face = (!GetEnabled() || FPressed || Grayed) ? clBtnFace : clWindow;
  TColor Mark = GetEnabled() ? clWindowText : clGrayText;
  if (Radio) {
    C->Pen()->SetColor(clBtnShadow);
    C->Brush()->SetColor(Face);
    C->Ellipse(B);
    if (Checked) {
      C->Brush()->SetColor(Mark);
      C->Pen()->SetColor(Mark);
      C->Ellipse(B.Left + 4, B.Top + 4, B.Right - 4, B.Bottom - 4);
    }
  } else {
    TRect F = B;
    Frame3D(C, F, clBtnShadow, clBtnHighlight, 1);
    Frame3D(C, F, cl3DDkShadow, clBtnFace, 1);
    C->Brush()->SetColor(Face);
    C->FillRect(F);
    if (Checked || Grayed) {
      C->Pen()->SetColor(Grayed ? clBtnShadow : Mark);
      Integer X = F.Left + 1, Y = F.Top + 3;
      // The same tick drawn three times, one pixel lower each time, makes it three pixels thick.
      // Grayed shows it too, in the shadow colour.
      for (Integer K = 0; K < 3; ++K) {
        C->MoveTo(X, Y + 2 + K);
        C->LineTo(X + 2, Y + 4 + K);
        C->LineTo(X + 7, Y - 1 + K);
      }
    }
  }
  TRect T = Left ? TRect(Box + 4, 0, R.Right, R.Bottom) : TRect(0, 0, R.Right - Box - 4, R.Bottom);
  Cardinal Flags = FWordWrap ? DT_WORDBREAK : (DT_SINGLELINE | DT_VCENTER);
  DrawCaption(C, T, Flags | DT_LEFT, GetEnabled());
  if (Focused()) {
    String S = GetText();
    TRect M = T;
    C->SetFont(GetFont());
    C->DC()->DrawText(S, M, Flags | DT_LEFT | DT_CALCRECT);
    // DrawCaption centres a single line vertically, but DT_CALCRECT returns it at the top, so the
    // focus rectangle has to be moved by half of the free height to surround the text.
    if (!FWordWrap) OffsetRect(M, 0, (T.Height() - M.Height()) / 2);
    InflateRect(M, 1, 0);
    DrawFocus(C, M);
  }
}

void TCustomCheckBox::Paint() { PaintCheck(false, FState == cbChecked, FState == cbGrayed); }

// ---------------------------------------------------------------------------
// TRadioButton
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TRadioButton, TButtonControl, &DefaultFactory<TRadioButton>, {
  Published<TRadioButton>(Rec)
      .Prop("Action", &TRadioButton::GetAction, &TRadioButton::SetAction)
      .Prop("Alignment", &TRadioButton::GetAlignment, &TRadioButton::SetAlignment).Default(taRightJustify)
      .Prop("Checked", &TRadioButton::GetChecked, &TRadioButton::SetChecked).Default(false)
      .Prop("TabStop", &TRadioButton::GetTabStop, &TRadioButton::SetTabStop).Default(false);
})

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner) {
  SetBounds(0, 0, 113, 17);
  FColor = clBtnFace;
  FTabStop = false;
}

// Checking a button unchecks its siblings, that is, the radio buttons with the same direct parent.
// Buttons in another panel form a group of their own.
void TRadioButton::SetChecked(bool V) {
  if (FChecked == V) return;
  FChecked = V;
  // TabStop follows the check, so the Tab key reaches the group at its checked button only.
  SetTabStop(V);
  Invalidate();
  // An unchecked button stops here. It neither walks the siblings again nor fires OnClick, so a
  // change within the group gives one event, from the button that became checked.
  if (!V) return;
  if (TWinControl* P = Parent())
    for (Integer I = 0; I < P->ControlCount(); ++I)
      if (auto* R = dynamic_cast<TRadioButton*>(P->Controls(I)); R && R != this) R->SetChecked(false);
  // Siblings are already unchecked when OnClick runs, and nothing is touched after it, since the
  // handler may free the button.
  if (!ComponentState().Contains(csLoading) && !FClicksDisabled) Click();
}

void TRadioButton::SetAlignment(TAlignment V) {
  if (FAlignment == V) return;
  FAlignment = V;
  Invalidate();
}

void TRadioButton::CNCommand(TWMCommand& M) {
  if (M.NotifyCode == BN_CLICKED) SetChecked(true);
}

void TRadioButton::CMDialogChar(TMessage& M) {
  if (IsAccel(Word(M.WParam), GetText()) && CanFocus()) {
    M.Result = 1;
    // OnEnter may free the button (closing its form).
    TComponentWatch Watch(this);
    SetFocus();
    if (!Watch.Gone()) SetChecked(true);
    return;
  }
  inherited::Dispatch(M);
}

void TRadioButton::CMEnter(TMessage& M) {
  // Arrow keys move the check with the focus, as in a dialog's radio group.
  if (GetKeyState(VK_UP) < 0 || GetKeyState(VK_DOWN) < 0 || GetKeyState(VK_LEFT) < 0 || GetKeyState(VK_RIGHT) < 0) {
    // OnClick may free the button (closing its form).
    TComponentWatch Watch(this);
    SetChecked(true);
    if (Watch.Gone()) return;
  }
  inherited::Dispatch(M);
}

void TRadioButton::Paint() {
  // Shares the check box drawing through a temporary of the same looks.
  TCanvas* C = Canvas();
  TRect R = GetClientRect();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(GetColor());
  C->FillRect(R);
  Integer Box = 13;
  bool Left = FAlignment == taRightJustify;
  Integer BX = Left ? 0 : R.Right - Box, BY = (R.Height() - Box) / 2;
  C->Pen()->SetColor(clBtnShadow);
  C->Brush()->SetColor(GetEnabled() && !FPressed ? clWindow : clBtnFace);
  C->Ellipse(BX, BY, BX + Box, BY + Box);
  if (FChecked) {
    TColor Mark = GetEnabled() ? clWindowText : clGrayText;
    C->Brush()->SetColor(Mark);
    C->Pen()->SetColor(Mark);
    C->Ellipse(BX + 4, BY + 4, BX + Box - 4, BY + Box - 4);
  }
  TRect T = Left ? TRect(Box + 4, 0, R.Right, R.Bottom) : TRect(0, 0, R.Right - Box - 4, R.Bottom);
  DrawCaption(C, T, DT_SINGLELINE | DT_VCENTER | DT_LEFT, GetEnabled());
  if (Focused()) {
    String S = GetText();
    TRect M = T;
    C->SetFont(GetFont());
    C->DC()->DrawText(S, M, DT_SINGLELINE | DT_LEFT | DT_CALCRECT);
    OffsetRect(M, 0, (T.Height() - M.Height()) / 2);
    InflateRect(M, 1, 0);
    DrawFocus(C, M);
  }
}

// ---------------------------------------------------------------------------
// TCustomGroupBox
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TCustomGroupBox, TCustomControl, nullptr, {
  Published<TCustomGroupBox>(Rec).Redeclare("ParentBackground").Default(true);
})
VCL_CLASS(TGroupBox, TCustomGroupBox)

TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks,
                               csReplicatable, csParentBackground};
  SetBounds(0, 0, 185, 105);
  FColor = clBtnFace;
}

// Children start below the caption line and inside the frame: one text height off the top, one
// pixel all round and a second one with Ctl3D. The scratch bitmap measures the font without
// needing the control's canvas.
void TCustomGroupBox::AdjustClientRect(TRect& Rect) {
  TCustomControl::AdjustClientRect(Rect);
  TBitmap B(1, 1);
  B.Canvas()->SetFont(GetFont());
  Rect.Top += B.Canvas()->TextHeight("0");
  InflateRect(Rect, -1, -1);
  if (GetCtl3D()) InflateRect(Rect, -1, -1);
}

void TCustomGroupBox::Paint() {
  TCanvas* C = Canvas();
  C->SetFont(GetFont());
  C->Brush()->SetColor(GetColor());
  C->FillRect(GetClientRect());
  Integer H = C->TextHeight("0");
  // The frame's top edge runs through the middle of the caption: with a text height of 13 it is at
  // 5. A highlight frame shifted by one pixel and a shadow frame over it make the etched line.
  TRect R(0, H / 2 - 1, FWidth, FHeight);
  TRect R2 = R;
  OffsetRect(R2, 1, 1);
  C->Brush()->SetColor(clBtnHighlight);
  C->FrameRect(R2);
  R.Right -= 1;
  R.Bottom -= 1;
  C->Brush()->SetColor(clBtnShadow);
  C->FrameRect(R);
  String T = GetText();
  if (!T.empty()) {
    TRect TR(8, 0, 0, H);
    String S = T;
    C->DC()->DrawText(S, TR, DT_CALCRECT | DT_SINGLELINE);
    C->Brush()->SetColor(GetColor());
    C->Brush()->SetStyle(bsSolid);
    // Paints the background under the caption, one pixel wider on both sides, to interrupt the
    // frame. This has to come after the frames and before the text.
    C->FillRect(TRect(TR.Left - 1, TR.Top, TR.Right + 1, TR.Bottom));
    C->Brush()->SetStyle(bsClear);
    if (!GetEnabled()) C->Font()->SetColor(clGrayText);
    S = T;
    C->DC()->DrawText(S, TR, DT_SINGLELINE | DT_LEFT);
  }
}

void TCustomGroupBox::CMDialogChar(TMessage& M) {
  if (IsAccel(Word(M.WParam), GetText()) && CanFocus()) {
    // The box itself is no useful focus target, so its accelerator passes the focus on to a
    // control inside it.
    SelectFirst();
    M.Result = 1;
    return;
  }
  inherited::Dispatch(M);
}

void TCustomGroupBox::CMTextChanged(TMessage& M) {
  Invalidate();
  Realign();
}

// ---------------------------------------------------------------------------
// TCustomPanel
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TCustomPanel, TCustomControl, nullptr,
             {
  Published<TCustomPanel>(Rec).Redeclare("ParentBackground").Default(true).Redeclare("ParentColor").Default(false);
})
VCL_CLASS_EX(TPanel, TCustomPanel, &DefaultFactory<TPanel>, {
  Published<TPanel>(Rec)
      .Prop("Alignment", &TPanel::GetAlignment, &TPanel::SetAlignment).Default(taCenter)
      .Prop("BevelInner", &TPanel::GetBevelInner, &TPanel::SetBevelInner).Default(bvNone)
      .Prop("BevelOuter", &TPanel::GetBevelOuter, &TPanel::SetBevelOuter).Default(bvRaised)
      .Prop("BevelWidth", &TPanel::GetBevelWidth, &TPanel::SetBevelWidth).Default(1)
      .Prop("BorderStyle", &TPanel::GetBorderStyle, &TPanel::SetBorderStyle).Default(bsNone)
      .Prop("BorderWidth", &TPanel::GetBorderWidth, &TPanel::SetBorderWidth).Default(0)
      .Prop("FullRepaint", &TPanel::GetFullRepaint, &TPanel::SetFullRepaint).Default(true)
      .Prop("Locked", &TPanel::GetLocked, &TPanel::SetLocked).Default(false)
      .Prop("VerticalAlignment", &TPanel::GetVerticalAlignment, &TPanel::SetVerticalAlignment).Default(tlCenter)
      .Prop("DockSite", &TPanel::GetDockSite, &TPanel::SetDockSite).Default(false)
      .Prop("UseDockManager", &TPanel::GetUseDockManager, &TPanel::SetUseDockManager).Default(false)
      .Prop("OnDockDrop", &TPanel::OnDockDrop)
      .Prop("OnDockOver", &TPanel::OnDockOver)
      .Prop("OnGetSiteInfo", &TPanel::OnGetSiteInfo)
      .Prop("OnUnDock", &TPanel::OnUnDock);
})

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csOpaque,
                               csDoubleClicks, csReplicatable, csParentBackground};
  SetBounds(0, 0, 185, 41);
  FColor = clBtnFace;
  FParentColor = false;
}

void TCustomPanel::SetAlignment(TAlignment V) {
  if (FAlignment == V) return;
  FAlignment = V;
  Invalidate();
}
void TCustomPanel::SetVerticalAlignment(TTextLayout V) {
  if (FVertical == V) return;
  FVertical = V;
  Invalidate();
}
void TCustomPanel::SetBevelInner(TBevelCut V) {
  if (FInner == V) return;
  FInner = V;
  // The bevels reduce the area for aligned children in AdjustClientRect, so these are laid out
  // again and not just the panel repainted.
  Realign();
  Invalidate();
}
void TCustomPanel::SetBevelOuter(TBevelCut V) {
  if (FOuter == V) return;
  FOuter = V;
  Realign();
  Invalidate();
}
void TCustomPanel::SetBevelWidth(TBevelWidth V) {
  // The check is made before anything changes, so a rejected width leaves the panel as it was.
  // BevelNone is the way to have no bevel, not a width of zero.
  if (V < 1) throw EInvalidOperation("Bevel width must be at least 1");
  if (FBevelW == V) return;
  FBevelW = V;
  Realign();
  Invalidate();
}
void TCustomPanel::SetBorderStyle(TBorderStyle V) {
  if (FBorderStyle == V) return;
  FBorderStyle = V;
  Realign();
  Invalidate();
}

void TCustomPanel::AdjustClientRect(TRect& Rect) {
  TCustomControl::AdjustClientRect(Rect);
  // Only bevels that are switched on take room. With a width of 2, an outer bevel, no inner one
  // and a single border, W is 2 + 0 + 1 = 3.
  Integer W = (FInner != bvNone ? FBevelW : 0) + (FOuter != bvNone ? FBevelW : 0) + (FBorderStyle == bsSingle ? 1 : 0);
  InflateRect(Rect, -W, -W);
}

void TCustomPanel::Paint() {
  TCanvas* C = Canvas();
  TRect R = GetClientRect();
  C->Brush()->SetColor(GetColor());
  C->FillRect(R);
  if (FBorderStyle == bsSingle) {
    C->Brush()->SetColor(clWindowFrame);
    C->FrameRect(R);
    InflateRect(R, -1, -1);
  }
  // Draws one bevel and leaves R as the area inside it, so the calls below work from the outside
  // in: border, outer bevel, border width, inner bevel. bvSpace takes the room without drawing,
  // and bvNone takes none.
  auto Bevel = [&](TBevelCut B) {
    if (B == bvNone) return;
    if (B == bvSpace) {
      InflateRect(R, -FBevelW, -FBevelW);
      return;
    }
    Frame3D(C, R, B == bvLowered ? clBtnShadow : clBtnHighlight, B == bvLowered ? clBtnHighlight : clBtnShadow,
            FBevelW);
  };
  Bevel(FOuter);
  InflateRect(R, -GetBorderWidth(), -GetBorderWidth());
  Bevel(FInner);
  String T = GetText();
  if (T.empty()) return;
  Cardinal Flags = DT_EXPANDTABS | DT_SINGLELINE |
                   (FVertical == tlTop ? DT_TOP : FVertical == tlBottom ? DT_BOTTOM : DT_VCENTER) |
                   (FAlignment == taLeftJustify ? DT_LEFT : FAlignment == taRightJustify ? DT_RIGHT : DT_CENTER);
  C->SetFont(GetFont());
  C->Brush()->SetStyle(bsClear);
  if (!GetEnabled()) C->Font()->SetColor(clGrayText);
  C->DC()->DrawText(T, R, DrawTextBiDiModeFlags(Flags));
}

// ---------------------------------------------------------------------------
// Item lists
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TControlItems, TStringList, nullptr, (void)0)

void TControlItems::Changed() {
  TStringList::Changed();
  // Between BeginUpdate and EndUpdate the count is above zero and the owner hears nothing, so a
  // long list of changes does not cause a layout for each one. Owners must not count on being
  // informed of the steps in between.
  if (UpdateCount() == 0 && OnItemsChange) OnItemsChange();
}

// ---------------------------------------------------------------------------
// TCustomListBox
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TCustomListBox, TCustomControl, nullptr, {
  Published<TCustomListBox>(Rec).Redeclare("ParentColor").Default(false).Redeclare("TabStop").Default(true);
})
VCL_CLASS_EX(TListBox, TCustomListBox, &DefaultFactory<TListBox>, {
  Published<TListBox>(Rec)
      .Prop("BorderStyle", &TListBox::GetBorderStyle, &TListBox::SetBorderStyle).Default(bsSingle)
      .Prop("ExtendedSelect", &TListBox::GetExtendedSelect, &TListBox::SetExtendedSelect).Default(true)
      .Prop("IntegralHeight", &TListBox::GetIntegralHeight, &TListBox::SetIntegralHeight).Default(false)
      .Prop("ItemHeight", &TListBox::GetItemHeight, &TListBox::SetItemHeight).Default(16)
      .Prop("Items", &TListBox::GetItems, &TListBox::SetItems)
      .Prop("MultiSelect", &TListBox::GetMultiSelect, &TListBox::SetMultiSelect).Default(false)
      .Prop("Sorted", &TListBox::GetSorted, &TListBox::SetSorted).Default(false)
      .Prop("Style", &TListBox::GetStyle, &TListBox::SetStyle).Default(lbStandard)
      .Prop("TabStop", &TListBox::GetTabStop, &TListBox::SetTabStop).Default(true)
      .Prop("OnDrawItem", &TListBox::OnDrawItem)
      .Prop("OnMeasureItem", &TListBox::OnMeasureItem);
})

TCustomListBox::TCustomListBox(TComponent* AOwner)
    : TCustomControl(AOwner), FItems(std::make_unique<TControlItems>()) {
  // OnClick comes from LBN_SELCHANGE.
  ControlStyle = TControlStyle{csSetCaption, csDoubleClicks, csOpaque, csCaptureMouse};
  SetBounds(0, 0, 121, 97);
  FTabStop = true;
  FColor = clWindow;
  FParentColor = false;
  // The callback holds this box's address. The destructor takes it off again, so that emptying the
  // list during destruction does not call into a half-destroyed box.
  FItems->OnItemsChange = [this]() { ItemsChanged(); };
}

TCustomListBox::~TCustomListBox() { FItems->OnItemsChange = nullptr; }

void TCustomListBox::CreateParams(TCreateParams& P) {
  TCustomControl::CreateParams(P);
  P.Style |= WS_VSCROLL;
}

// The scroll bar shows only while the items do not fit: decide again once
// the window exists and whenever its height changes.
void TCustomListBox::CreateWnd() {
  TCustomControl::CreateWnd();
  UpdateScrollBar();
}

void TCustomListBox::Resize() {
  // OnResize may free the box (closing its form).
  TComponentWatch Watch(this);
  TCustomControl::Resize();
  if (Watch.Gone()) return;
  UpdateScrollBar();
}

// Brings the state kept beside the items in line after a change. FSelection must have one flag for
// each item, because painting and selecting index it without a check; index, anchor and top row
// must not point past the end.
void TCustomListBox::ItemsChanged() {
  Integer N = FItems->Count();
  FSelection.resize(size_t(N), false);
  // If the current item was behind the new end, the last one becomes current: index 4 with three
  // items left becomes 2, and -1 if the list is empty.
  if (FItemIndex >= N) FItemIndex = N - 1;
  if (FAnchor >= N) FAnchor = -1;
  if (FTopIndex > std::max(0, N - 1)) FTopIndex = std::max(0, N - 1);
  // In single selection the flags mirror FItemIndex and are rebuilt from it. SetMultiSelect relies
  // on this when it is switched off, which leaves just the current item selected.
  if (!FMultiSelect) {
    std::fill(FSelection.begin(), FSelection.end(), false);
    if (FItemIndex >= 0) FSelection[size_t(FItemIndex)] = true;
  }
  UpdateScrollBar();
  Invalidate();
}

void TCustomListBox::SetSorted(bool V) {
  if (FSorted == V) return;
  FSorted = V;
  FItems->SetSorted(V);
}

void TCustomListBox::SetMultiSelect(bool V) {
  if (FMultiSelect == V) return;
  FMultiSelect = V;
  ItemsChanged();
}

void TCustomListBox::SetStyle(TListBoxStyle V) {
  if (FStyle == V) return;
  FStyle = V;
  Invalidate();
}

void TCustomListBox::SetItemHeight(Integer V) {
  // Zero and negative heights are ignored, since the row calculations divide by this value.
  if (V <= 0 || FItemHeight == V) return;
  FItemHeight = V;
  UpdateScrollBar();
  Invalidate();
}

void TCustomListBox::SetBorderStyle(TBorderStyle V) {
  if (FBorderStyle == V) return;
  FBorderStyle = V;
  Invalidate();
}

// Sets the current item from code without raising OnClick. With MultiSelect the flags stay as they
// are and only current item and anchor move.
void TCustomListBox::SetItemIndex(Integer V) {
  if (V < -1 || V >= FItems->Count())
    throw EListError("List index out of bounds (" + std::to_string(V) + ")");
  FItemIndex = V;
  if (!FMultiSelect) {
    FSelection.assign(size_t(FItems->Count()), false);
    if (V >= 0) FSelection[size_t(V)] = true;
  }
  FAnchor = V;
  if (V >= 0) MakeVisible(V);
  Invalidate();
}

bool TCustomListBox::GetSelected(Integer Index) const {
  if (Index < 0 || Index >= FItems->Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FSelection[size_t(Index)];
}

void TCustomListBox::SetSelected(Integer Index, bool V) {
  if (Index < 0 || Index >= FItems->Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  if (!FMultiSelect) {
    // In single selection, deselecting the current item leaves none selected, while deselecting
    // another one, which is not selected anyway, keeps the current item.
    SetItemIndex(V ? Index : (FItemIndex == Index ? -1 : FItemIndex));
    return;
  }
  FSelection[size_t(Index)] = V;
  Invalidate();
}

Integer TCustomListBox::SelCount() const {
  if (!FMultiSelect) return -1;
  return Integer(std::count(FSelection.begin(), FSelection.end(), true));
}

void TCustomListBox::ClearSelection() {
  std::fill(FSelection.begin(), FSelection.end(), false);
  if (!FMultiSelect) FItemIndex = -1;
  Invalidate();
}

void TCustomListBox::SelectAll() {
  if (!FMultiSelect) return;
  std::fill(FSelection.begin(), FSelection.end(), true);
  Invalidate();
}

void TCustomListBox::DeleteSelected() {
  FItems->BeginUpdate();
  // Runs from the end so that deleting does not shift the items still to be visited. The flags are
  // erased along with the items because ItemsChanged is held back until EndUpdate and would only
  // cut the vector at its end, leaving flags on the wrong items.
  for (Integer I = FItems->Count() - 1; I >= 0; --I)
    if (FSelection[size_t(I)]) {
      FItems->Delete(I);
      FSelection.erase(FSelection.begin() + I);
    }
  FItemIndex = -1;
  FItems->EndUpdate();
}

Integer TCustomListBox::VisibleRows() {
  TRect R = GetClientRect();
  Integer B = FBorderStyle == bsSingle ? 4 : 0;
  // Counts whole rows and never less than one, so paging and clamping always have a step. A box 97
  // high with a border has 93 pixels left, which at 16 a row gives 5.
  return std::max(1, (R.Height() - B) / FItemHeight);
}

void TCustomListBox::UpdateScrollBar() {
  if (!HandleAllocated()) return;
  TScrollInfo SI;
  SI.fMask = SIF_ALL;
  SI.nMin = 0;
  SI.nMax = std::max(0, FItems->Count() - 1);
  SI.nPage = UINT(VisibleRows());
  SI.nPos = FTopIndex;
  // Range and page are set while the bar may still be hidden; the next call shows it only when
  // there are more items than rows.
  SetScrollInfo(WindowHandle(), SB_VERT, SI, true);
  ShowScrollBar(WindowHandle(), SB_VERT, FItems->Count() > VisibleRows());
}

void TCustomListBox::SetTopIndex(Integer V) {
  // The last full page is the limit, so no empty space appears below the items: 10 items with 5
  // rows allow a top index up to 5.
  V = std::clamp(V, 0, std::max(0, FItems->Count() - VisibleRows()));
  if (FTopIndex == V) return;
  FTopIndex = V;
  UpdateScrollBar();
  Invalidate();
}

void TCustomListBox::MakeVisible(Integer Index) {
  // Scrolls as little as needed. With five rows from 0, item 7 becomes the last visible one, with
  // a top index of 3.
  if (Index < FTopIndex) SetTopIndex(Index);
  else if (Index >= FTopIndex + VisibleRows()) SetTopIndex(Index - VisibleRows() + 1);
}

TRect TCustomListBox::ItemRect(Integer Index) {
  TRect R = GetClientRect();
  if (FBorderStyle == bsSingle) InflateRect(R, -2, -2);
  // The formula also works for items outside the view: one above the top gets a negative offset.
  // Paint uses that and stops at the first item below the box.
  Integer Y = R.Top + (Index - FTopIndex) * FItemHeight;
  return TRect(R.Left, Y, R.Right, Y + FItemHeight);
}

Integer TCustomListBox::ItemAtPos(const TPoint& Pos, bool Existing) {
  TRect R = GetClientRect();
  if (FBorderStyle == bsSingle) InflateRect(R, -2, -2);
  Integer I = FTopIndex + (Pos.Y - R.Top) / FItemHeight;
  // Integer division rounds towards zero, so a point just above the first row would count as that
  // row. This line makes it the one before, which lets a drag over the upper edge scroll upwards.
  if (Pos.Y < R.Top) I = FTopIndex - 1;
  if (I >= 0 && I < FItems->Count() && PtInRect(GetClientRect(), Pos)) return I;
  // With Existing a miss is -1. Without it the nearest index is returned, where the item count
  // itself stands for the space behind the last item, so the caller must test for that before
  // using it.
  return Existing ? -1 : std::clamp(I, 0, FItems->Count());
}

void TCustomListBox::MeasureItem(Integer Index, Integer& Height) {
  if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}

void TCustomListBox::DrawItem(Integer Index, TRect Rect, TOwnerDrawState State) {
  // The owner-draw handler gets the canvas with the colours for the state already set by Paint.
  // The default drawing fills with that brush, makes it clear for the text and sets it to solid
  // again.
  if (FStyle != lbStandard && OnDrawItem) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  TCanvas* C = Canvas();
  C->FillRect(Rect);
  C->Brush()->SetStyle(bsClear);
  String S = FItems->Get(Index);
  C->TextOut(Rect.Left + 2, Rect.Top + (Rect.Height() - C->TextHeight("Wg")) / 2, S);
  C->Brush()->SetStyle(bsSolid);
}

void TCustomListBox::Paint() {
  TCanvas* C = Canvas();
  TRect R = GetClientRect();
  C->Brush()->SetColor(GetColor());
  C->FillRect(R);
  if (FBorderStyle == bsSingle) SunkenBorder(C, R);
  C->IntersectClipRect(R);
  for (Integer I = FTopIndex; I < FItems->Count(); ++I) {
    TRect IR = ItemRect(I);
    if (IR.Top >= R.Bottom) break;
    TOwnerDrawState State;
    bool Sel = FSelection[size_t(I)];
    if (Sel) State.Include(odSelected);
    if (I == FItemIndex && Focused()) State.Include(odFocused);
    if (!GetEnabled()) State.Include(odDisabled);
    // Font and colours are set anew for each item, because an owner-draw handler may have changed
    // them for the one before.
    C->SetFont(GetFont());
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Sel ? clHighlight : GetColor());
    C->Font()->SetColor(!GetEnabled() ? clGrayText : Sel ? clHighlightText : GetFont()->GetColor());
    DrawItem(I, IR, State);
    if (State.Contains(odFocused)) {
      C->Brush()->SetColor(GetColor());
      C->Font()->SetColor(clWindowText);
      C->DrawFocusRect(IR);
    }
  }
}

void TCustomListBox::NotifyParent(Integer Code) { SendCommand(this, Code); }

void TCustomListBox::CNCommand(TWMCommand& M) {
  if (M.NotifyCode == LBN_SELCHANGE) Click();
  else if (M.NotifyCode == LBN_DBLCLK) TCustomControl::DblClick();
}

// Applies a click or key to the selection: single mode replaces it, Shift selects from the anchor,
// Ctrl or plain multi-selection toggles, and otherwise one item remains. The handler of the
// notification at the end may free the box, so nothing follows it.
void TCustomListBox::UserSelect(Integer Index, TShiftState Shift) {
  Integer N = FItems->Count();
  if (N == 0) return;
  Index = std::clamp(Index, 0, N - 1);
  std::vector<bool> OldSel = FSelection;
  Integer OldIndex = FItemIndex;
  if (!FMultiSelect) {
    FSelection.assign(size_t(N), false);
    FSelection[size_t(Index)] = true;
    FAnchor = Index;
  } else if (FExtendedSelect && Shift.Contains(ssShift) && FAnchor >= 0) {
    if (!Shift.Contains(ssCtrl)) FSelection.assign(size_t(N), false);
    // The anchor stays where it is, so a second Shift click measures from the same item: from
    // anchor 2, item 5 selects 2 to 5 and then item 3 leaves 2 to 3. With Ctrl the earlier
    // selection is kept as well.
    for (Integer I = std::min(FAnchor, Index); I <= std::max(FAnchor, Index); ++I) FSelection[size_t(I)] = true;
  } else if (!FExtendedSelect || Shift.Contains(ssCtrl)) {
    FSelection[size_t(Index)] = !FSelection[size_t(Index)];
    FAnchor = Index;
  } else {
    FSelection.assign(size_t(N), false);
    FSelection[size_t(Index)] = true;
    FAnchor = Index;
  }
  FItemIndex = Index;
  MakeVisible(Index);
  Invalidate();
  // OnClick is raised only if flags or current item differ from before. Clicking the item that is
  // already selected stays silent.
  if (FSelection != OldSel || OldIndex != FItemIndex) NotifyParent(LBN_SELCHANGE);
}

void TCustomListBox::KeyDown(Word& Key, TShiftState Shift) {
  {
    // OnKeyDown may free the box (closing its form).
    TComponentWatch Watch(this);
    TCustomControl::KeyDown(Key, Shift);
    if (Watch.Gone()) return;
  }
  Integer N = FItems->Count();
  if (Key == 0 || N == 0) return;
  Integer Cur = std::max(FItemIndex, 0);
  Integer Target = -1;
  switch (Key) {
    case VK_UP: case VK_LEFT: Target = FItemIndex < 0 ? 0 : Cur - 1; break;
    case VK_DOWN: case VK_RIGHT: Target = FItemIndex < 0 ? 0 : Cur + 1; break;
    case VK_HOME: Target = 0; break;
    case VK_END: Target = N - 1; break;
    // A page moves one row less than is visible, so one row of the old page stays in sight. The
    // clamp below handles targets past either end.
    case VK_PRIOR: Target = Cur - (VisibleRows() - 1); break;
    case VK_NEXT: Target = Cur + (VisibleRows() - 1); break;
    case VK_SPACE:
      if (FMultiSelect && FItemIndex >= 0) {
        // Passing Ctrl makes UserSelect toggle the current item without losing the others.
        UserSelect(FItemIndex, TShiftState{ssCtrl});
        Key = 0;
      }
      return;
    default: return;
  }
  TShiftState S = Shift;
  if (!FExtendedSelect) S = TShiftState();
  // Ctrl with an arrow key would make UserSelect toggle the target item. Without it, moving
  // selects in the usual way; together with Shift it stays and adds the range to the selection.
  if (FMultiSelect && !Shift.Contains(ssShift)) S.Exclude(ssCtrl);
  UserSelect(std::clamp(Target, 0, N - 1), S);
  Key = 0;
}

void TCustomListBox::KeyPress(Char& Key) {
  {
    // OnKeyPress may free the box (closing its form).
    TComponentWatch Watch(this);
    TCustomControl::KeyPress(Key);
    if (Watch.Gone()) return;
  }
  if (Byte(Key) < 32) return;
  // Typing a letter moves to the next item starting with it.
  Integer N = FItems->Count();
  // The search starts behind the current item and wraps, reaching the current one last. With no
  // current item, -1 + 1 starts it at 0. An empty list never enters the loop, so there is no
  // division by zero.
  for (Integer K = 1; K <= N; ++K) {
    Integer I = (std::max(FItemIndex, -1) + K) % N;
    String S = FItems->Get(I);
    if (!S.empty() && std::toupper(Byte(S[0])) == std::toupper(Byte(Key))) {
      UserSelect(I, TShiftState());
      break;
    }
  }
  Key = 0;
}

void TCustomListBox::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button == mbLeft) {
    // OnEnter, OnClick (of the selection) and OnDblClick may free the box
    // (closing its form).
    TComponentWatch Watch(this);
    if (CanFocus() && !Focused()) SetFocus();
    if (Watch.Gone()) return;
    Integer I = ItemAtPos(TPoint(X, Y), true);
    if (I >= 0) {
      UserSelect(I, Shift);
      if (Watch.Gone()) return;
      FMouseSelecting = true;
    }
    // The box takes no click events from the base (OnClick comes from the
    // selection), so the base never tells it of a double click either.
    if (Shift.Contains(ssDouble) && !ControlStyle.Contains(csClickEvents)) DblClick();
    if (Watch.Gone()) return;
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomListBox::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if (FMouseSelecting && Shift.Contains(ssLeft) && !FMultiSelect) {
    Integer I = ItemAtPos(TPoint(X, Y), false);
    // The range test drops the item count that ItemAtPos may return for the space below the items.
    // An item just outside the view is accepted, and UserSelect then scrolls it in, so a drag past
    // the edge scrolls the list.
    if (I >= 0 && I < FItems->Count() && I != FItemIndex) {
      // OnClick of the new selection may free the box (closing its form).
      TComponentWatch Watch(this);
      UserSelect(I, TShiftState());
      if (Watch.Gone()) return;
    }
  }
  TCustomControl::MouseMove(Shift, X, Y);
}

void TCustomListBox::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  FMouseSelecting = false;
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TCustomListBox::DblClick() {
  // The event is sent around through the parent for a double click on an item. CNCommand answers
  // it with the base class's DblClick, because calling this method again would send the same
  // notification without end.
  if (ItemAtPos(ScreenToClient(Mouse->GetCursorPos()), true) >= 0) NotifyParent(LBN_DBLCLK);
  else TCustomControl::DblClick();
}

void TCustomListBox::WMVScroll(TWMScroll& M) {
  switch (M.ScrollCode) {
    case SB_LINEUP: SetTopIndex(FTopIndex - 1); break;
    case SB_LINEDOWN: SetTopIndex(FTopIndex + 1); break;
    case SB_PAGEUP: SetTopIndex(FTopIndex - VisibleRows()); break;
    case SB_PAGEDOWN: SetTopIndex(FTopIndex + VisibleRows()); break;
    case SB_THUMBPOSITION: case SB_THUMBTRACK: SetTopIndex(M.Pos); break;
    case SB_TOP: SetTopIndex(0); break;
    case SB_BOTTOM: SetTopIndex(FItems->Count()); break;
    default: break;
  }
}

void TCustomListBox::CMMouseWheel(TCMMouseWheel& M) {
  // One notch of the wheel is WHEEL_DELTA and moves three rows: from top index 10, turning up
  // gives 7. SetTopIndex limits the result.
  SetTopIndex(FTopIndex - M.WheelDelta / WHEEL_DELTA * 3);
  M.Result = 1;
}

void TCustomListBox::WMFocus(TMessage& M) {
  inherited::Dispatch(M);
  Invalidate();
}

// ---------------------------------------------------------------------------
// TCustomComboBox
// ---------------------------------------------------------------------------
TPopupListWindow::TPopupListWindow() : TCustomControl(nullptr) {
  FColor = clWindow;
  FParentColor = false;
  FVisible = false;
  ControlStyle.Include(csCaptureMouse);
}

void TPopupListWindow::WndProc(TMessage& M) {
  // Clicking the list must not take the activation (and the focus) from the form.
  if (M.Msg == WM_MOUSEACTIVATE) {
    M.Result = MA_NOACTIVATE;
    return;
  }
  TCustomControl::WndProc(M);
}

void TPopupListWindow::CreateParams(TCreateParams& P) {
  TCustomControl::CreateParams(P);
  // The style is replaced and not extended, because the bits of a child window would contradict
  // WS_POPUP. Without a parent the list can reach beyond the form's edges, and WS_EX_NOACTIVATE
  // keeps the form active while it shows.
  P.Style = WS_POPUP | WS_BORDER;
  P.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  P.WndParent = 0;
}

// The drop-down list: a top-level window under the combo box.
class TComboListWindow : public TPopupListWindow {
 public:
  // Shows the combo box's items and draws them through its DrawItem, so the list holds only what
  // is highlighted and what is on top. The combo box owns this window and has to outlive it.
  explicit TComboListWindow(TCustomComboBox* Combo) : FCombo(Combo) {}
  Integer Highlight = -1;
  Integer Top = 0;
  // At least one row, so that an empty list still opens with a visible height.
  Integer Rows() const { return std::max(1, std::min(FCombo->FDropDownCount, FCombo->FItems->Count())); }
  Integer IndexAt(Integer Y) const { return Top + Y / FCombo->FItemHeight; }

 protected:
  void Paint() override {
    TCanvas* C = Canvas();
    C->Brush()->SetColor(clWindow);
    C->FillRect(GetClientRect());
    C->SetFont(FCombo->GetFont());
    for (Integer I = Top; I < FCombo->FItems->Count() && I < Top + Rows(); ++I) {
      TRect R(0, (I - Top) * FCombo->FItemHeight, ClientWidth(), (I - Top + 1) * FCombo->FItemHeight);
      bool Sel = I == Highlight;
      C->Brush()->SetColor(Sel ? clHighlight : clWindow);
      C->Font()->SetColor(Sel ? clHighlightText : clWindowText);
      TOwnerDrawState St;
      if (Sel) St.Include(odSelected);
      FCombo->DrawItem(I, R, St);
    }
  }
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override {
    Integer I = IndexAt(Y);
    // The highlight follows the pointer without choosing anything; the combo box keeps its item
    // until the button is released over one.
    if (I >= 0 && I < FCombo->FItems->Count() && I != Highlight) {
      Highlight = I;
      Invalidate();
    }
  }
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override {
    TCustomControl::MouseUp(Button, Shift, X, Y);
    Integer I = IndexAt(Y);
    // The pointer is copied to a local because closing may destroy the combo box and this window
    // with it. After SetDroppedDown the member could no longer be read to ask the watch or to
    // select.
    TCustomComboBox* C = FCombo;
    if (PtInRect(GetClientRect(), TPoint(X, Y)) && I >= 0 && I < C->FItems->Count()) {
      // OnCloseUp may free the box, and this list with it.
      TComponentWatch Watch(C);
      C->SetDroppedDown(false);
      if (!Watch.Gone()) C->UserSelect(I);
    }
  }

 private:
  TCustomComboBox* FCombo;
};

VCL_CLASS_EX(TCustomComboBox, TCustomEdit, nullptr, Published<TCustomComboBox>(Rec).Redeclare("AutoSize").Default(false))
VCL_CLASS_EX(TComboBox, TCustomComboBox, &DefaultFactory<TComboBox>, {
  Published<TComboBox>(Rec)
      .Prop("DropDownCount", &TComboBox::GetDropDownCount, &TComboBox::SetDropDownCount).Default(8)
      .Prop("ItemHeight", &TComboBox::GetItemHeight, &TComboBox::SetItemHeight).Default(16)
      .Prop("ItemIndex", &TComboBox::GetItemIndex, &TComboBox::SetItemIndex).Default(-1)
      .Prop("Items", &TComboBox::GetItems, &TComboBox::SetItems)
      .Prop("MaxLength", &TComboBox::GetMaxLength, &TComboBox::SetMaxLength).Default(0)
      .Prop("Sorted", &TComboBox::GetSorted, &TComboBox::SetSorted).Default(false)
      .Prop("Style", &TComboBox::GetStyle, &TComboBox::SetStyle).Default(csDropDown)
      .Prop("TabStop", &TComboBox::GetTabStop, &TComboBox::SetTabStop).Default(true)
      .Prop("Text", &TComboBox::GetCaptionProp, &TComboBox::SetCaption)
      .Prop("OnChange", &TComboBox::OnChange)
      .Prop("OnCloseUp", &TComboBox::OnCloseUp)
      .Prop("OnDrawItem", &TComboBox::OnDrawItem)
      .Prop("OnDropDown", &TComboBox::OnDropDown)
      .Prop("OnMeasureItem", &TComboBox::OnMeasureItem)
      .Prop("OnSelect", &TComboBox::OnSelect);
})

TCustomComboBox::TCustomComboBox(TComponent* AOwner)
    : TCustomEdit(AOwner), FItems(std::make_unique<TControlItems>()) {
  FAutoSize = false;
  SetBounds(0, 0, 145, 21);
  FAutoSelect = true;
  FItems->OnItemsChange = [this]() { ItemsChanged(); };
}

TCustomComboBox::~TCustomComboBox() {
  // The list window works through a pointer to this box, so it is destroyed first, while the items
  // it shows still exist.
  FList.reset();
  FItems->OnItemsChange = nullptr;
}

void TCustomComboBox::ItemsChanged() {
  // While a streamed index waits for Loaded, the items are still arriving, and testing the index
  // against an unfinished list would throw it away. The value -2 means that none is waiting, since
  // -1 is a valid index for no item.
  if (FLoadedItemIndex != -2) return;
  if (FItemIndex >= FItems->Count()) FItemIndex = -1;
  if (FList) FList->Invalidate();
}

void TCustomComboBox::Clear() {
  FItems->Clear();
  FItemIndex = -1;
  SetText(String());
}

void TCustomComboBox::SetSorted(bool V) {
  if (FSorted == V) return;
  FSorted = V;
  FItems->SetSorted(V);
}

void TCustomComboBox::SetStyle(TComboBoxStyle V) {
  if (FStyle == V) return;
  FStyle = V;
  Invalidate();
}

void TCustomComboBox::SetItemIndex(Integer V) {
  // The stream writes the index before the items: it is taken in Loaded.
  if (V >= -1 && (ComponentState().Contains(csReading) || ComponentState().Contains(csLoading))) {
    FLoadedItemIndex = V;
    FItemIndex = V;
    return;
  }
  if (V < -1 || V >= FItems->Count()) throw EListError("List index out of bounds (" + std::to_string(V) + ")");
  FItemIndex = V;
  // OnChange may free this combo box with its form.
  TComponentWatch Self(this);
  // Tells Change that the index is known. It would otherwise look the text up again and, with
  // equal strings at 0 and 2, could turn a chosen 2 into 0.
  FSettingItem = true;
  try {
    SetText(V >= 0 ? FItems->Get(V) : String());
  } catch (...) {
    // The flag has to be cleared when a handler throws as well, but only if the box is still there
    // to hold it.
    if (!Self.Gone()) FSettingItem = false;
    throw;
  }
  if (Self.Gone()) return;
  FSettingItem = false;
  SelectAll();
}

void TCustomComboBox::Loaded() {
  TCustomEdit::Loaded();
  if (FLoadedItemIndex == -2) return;
  const Integer Index = FLoadedItemIndex;
  // Cleared before the text is set, so that from here on changes of items and text are treated
  // normally.
  FLoadedItemIndex = -2;
  // An index past the streamed items names none of them.
  if (Index >= 0 && Index < FItems->Count()) {
    FItemIndex = Index;
    FSettingItem = true;
    struct TDone {
      bool& F;
      ~TDone() { F = false; }
    } Done{FSettingItem};
    SetText(FItems->Get(Index));
  } else {
    FItemIndex = -1;
  }
}

// The user's choice from list or keyboard. It sets the text, which raises OnChange, then raises
// OnSelect if something changed and reports CBN_SELENDOK in any case. The watch is asked after
// each step that runs handlers.
void TCustomComboBox::UserSelect(Integer Index) {
  if (Index < 0 || Index >= FItems->Count()) return;
  // Must be worked out before index and text are overwritten. The text is compared too, because an
  // edited text may differ from the item at the same index.
  bool Changed = Index != FItemIndex || GetText() != FItems->Get(Index);
  FItemIndex = Index;
  FSettingItem = true;
  FUserEdit = true;
  // OnChange and OnSelect may free the box (closing its form).
  TComponentWatch Watch(this);
  SetText(FItems->Get(Index));
  if (Watch.Gone()) return;
  FUserEdit = false;
  FSettingItem = false;
  SelectAll();
  if (Changed) Select();
  if (Watch.Gone()) return;
  NotifyParent(CBN_SELENDOK);
}

void TCustomComboBox::Change() {
  // Typing in the edit finds the item with that text (a streamed text
  // leaves the streamed index alone).
  if (!FSettingItem && FLoadedItemIndex == -2 && FStyle != csDropDownList) FItemIndex = FItems->IndexOf(GetText());
  TCustomEdit::Change();
}

void TCustomComboBox::Select() {
  if (OnSelect) OnSelect(this);
}

bool TCustomComboBox::GetDroppedDown() const { return FDropped; }

TRect TCustomComboBox::DropDownRect() const { return FDropped ? FList->BoundsRect() : TRect(); }

void TCustomComboBox::SetDroppedDown(bool V) {
  // Also stops re-entry: losing the focus and CMCancelMode both ask for closing, and they find
  // nothing to do once FDropped is false.
  if (V == GetDroppedDown()) return;
  // OnDropDown and OnCloseUp may free the box (closing its form).
  TComponentWatch Watch(this);
  if (V) {
    // OnDropDown runs before the list is measured, so a handler can fill the items at the last
    // moment and the height still fits.
    DropDown();
    if (Watch.Gone()) return;
    // The list window lives as long as the combo box: closing it from one
    // of its own handlers only hides it.
    if (!FList) FList = std::make_unique<TComboListWindow>(this);
    FDropped = true;
    FList->Highlight = FItemIndex;
    // Three items of 16 pixels give 50: the rows plus two pixels for the window's border at top
    // and bottom.
    Integer H = FList->Rows() * FItemHeight + 2;
    TPoint P = ClientToScreen(TPoint(0, Height()));
    FList->SetBounds(P.X, P.Y, Width(), H);
    SetWindowPos(FList->Handle(), HWND_TOPMOST, P.X, P.Y, Width(), H, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    NotifyParent(CBN_DROPDOWN);
  } else {
    // The flag is cleared before the window is hidden, so what the hiding sets off already sees a
    // closed list.
    FDropped = false;
    ShowWindow(FList->Handle(), SW_HIDE);
    NotifyParent(CBN_CLOSEUP);
    CloseUp();
    if (Watch.Gone()) return;
  }
  Invalidate();
}

void TCustomComboBox::DropDown() {
  if (OnDropDown) OnDropDown(this);
}

void TCustomComboBox::CloseUp() {
  if (OnCloseUp) OnCloseUp(this);
}

void TCustomComboBox::CNCommand(TWMCommand& M) {
  if (M.NotifyCode == EN_CHANGE && !ComponentState().Contains(csLoading)) Change();
}

void TCustomComboBox::WMGetDlgCode(TMessage& M) {
  M.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
  // While the list is open, Return and Escape belong to it. Without this they would go to the
  // form's default and cancel buttons.
  if (GetDroppedDown()) M.Result |= DLGC_WANTALLKEYS;
}

void TCustomComboBox::CMCancelMode(TMessage& M) {
  // A click on the list is not a click elsewhere, and closing now would hide the list before its
  // MouseUp can take the item. The cast to TControl matters, since the message carries that base
  // pointer, and the comparison is made on plain numbers.
  if (FList && M.LParam == LPARAM(static_cast<TControl*>(FList.get()))) return;
  SetDroppedDown(false);
}

void TCustomComboBox::WMKillFocus(TWMKillFocus& M) {
  SetDroppedDown(false);
  TCustomEdit::WMKillFocus(M);
}

TRect TCustomComboBox::ButtonRect() {
  TRect R = GetClientRect();
  InflateRect(R, -2, -2);
  return TRect(R.Right - 17, R.Top, R.Right, R.Bottom);
}

Integer TCustomComboBox::PosFromPoint(Integer X, Integer Y) { return TCustomEdit::PosFromPoint(X, Y); }

void TCustomComboBox::KeyDown(Word& Key, TShiftState Shift) {
  Integer N = FItems->Count();
  if ((Key == VK_DOWN && Shift.Contains(ssAlt)) || Key == VK_F4) {
    SetDroppedDown(!GetDroppedDown());
    Key = 0;
    return;
  }
  if (GetDroppedDown() && (Key == VK_RETURN || Key == VK_ESCAPE)) {
    Integer H = FList->Highlight;
    // The highlight is read before closing. Return takes it, while Escape closes and leaves the
    // former item. After SetDroppedDown only locals are used until the watch has been asked.
    const bool Take = Key == VK_RETURN && H >= 0;
    Key = 0;
    // OnCloseUp may free the box (closing its form).
    TComponentWatch Watch(this);
    SetDroppedDown(false);
    if (Take && !Watch.Gone()) UserSelect(H);
    return;
  }
  if ((Key == VK_UP || Key == VK_DOWN || Key == VK_HOME || Key == VK_END || Key == VK_PRIOR || Key == VK_NEXT) &&
      N > 0) {
    // With an open list the keys move the highlight and change nothing else. With a closed one
    // each step chooses an item at once, with its events.
    Integer Cur = GetDroppedDown() ? FList->Highlight : FItemIndex;
    Integer T = Cur;
    switch (Key) {
      case VK_UP: T = Cur < 0 ? 0 : Cur - 1; break;
      case VK_DOWN: T = Cur + 1; break;
      case VK_HOME: T = 0; break;
      case VK_END: T = N - 1; break;
      case VK_PRIOR: T = Cur - FDropDownCount; break;
      default: T = Cur + FDropDownCount; break;
    }
    T = std::clamp(T, 0, N - 1);
    if (GetDroppedDown()) {
      FList->Highlight = T;
      FList->Invalidate();
    } else if (T != FItemIndex) {
      UserSelect(T);
    }
    Key = 0;
    return;
  }
  // The fixed-list style has no text to edit, so the edit's key handling, such as Delete or paste,
  // must not be reached.
  if (FStyle == csDropDownList) return;
  TCustomEdit::KeyDown(Key, Shift);
}

void TCustomComboBox::KeyPress(Char& Key) {
  // In this style typed characters search and never edit. The search begins behind the current
  // item and wraps, so repeating a letter steps through all items that start with it.
  if (FStyle == csDropDownList && Byte(Key) >= 32) {
    // A letter chooses the next item starting with it.
    Integer N = FItems->Count();
    for (Integer K = 1; K <= N; ++K) {
      Integer I = (std::max(FItemIndex, -1) + K) % N;
      String S = FItems->Get(I);
      if (!S.empty() && std::toupper(Byte(S[0])) == std::toupper(Byte(Key))) {
        UserSelect(I);
        break;
      }
    }
    Key = 0;
    return;
  }
  if (Key == '\r' || Key == 27) return;
  TCustomEdit::KeyPress(Key);
}

void TCustomComboBox::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button == mbLeft && (FStyle == csDropDownList || PtInRect(ButtonRect(), TPoint(X, Y)))) {
    // OnEnter and OnDropDown / OnCloseUp may free the box (closing its form).
    TComponentWatch Watch(this);
    if (CanFocus() && !Focused()) SetFocus();
    if (Watch.Gone()) return;
    SetDroppedDown(!GetDroppedDown());
    if (Watch.Gone()) return;
    // Goes to TCustomControl and skips the edit's MouseDown, which would move the caret and start
    // a text selection under the drop-down button.
    TCustomControl::MouseDown(Button, Shift, X, Y);
    return;
  }
  TCustomEdit::MouseDown(Button, Shift, X, Y);
}

void TCustomComboBox::DrawItem(Integer Index, TRect Rect, TOwnerDrawState State) {
  if ((FStyle == csOwnerDrawFixed || FStyle == csOwnerDrawVariable) && OnDrawItem) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  // Items are painted on the open list's canvas, except the one shown in the closed part of the
  // box, which the state odComboBoxEdit marks. That one is drawn on the box itself even while the
  // list is open.
  TCanvas* C = FDropped && !State.Contains(odComboBoxEdit) ? FList->Canvas() : Canvas();
  C->FillRect(Rect);
  C->Brush()->SetStyle(bsClear);
  C->TextOut(Rect.Left + 2, Rect.Top + (Rect.Height() - C->TextHeight("Wg")) / 2, FItems->Get(Index));
  C->Brush()->SetStyle(bsSolid);
}

void TCustomComboBox::Paint() {
  if (FStyle == csDropDownList || FStyle == csOwnerDrawFixed || FStyle == csOwnerDrawVariable) {
    TCanvas* C = Canvas();
    TRect R = GetClientRect();
    C->Brush()->SetColor(GetEnabled() ? GetColor() : clBtnFace);
    C->FillRect(R);
    SunkenBorder(C, R);
    TRect T = TRect(R.Left, R.Top, ButtonRect().Left, R.Bottom);
    InflateRect(T, -1, -1);
    C->SetFont(GetFont());
    // The field shows the highlight colour when it has the focus and the list is closed; with an
    // open list the highlight belongs to the row there.
    bool Sel = Focused() && !GetDroppedDown();
    C->Brush()->SetColor(Sel ? clHighlight : GetColor());
    C->Font()->SetColor(Sel ? clHighlightText : GetFont()->GetColor());
    if (FItemIndex >= 0) DrawItem(FItemIndex, T, TOwnerDrawState{odComboBoxEdit});
    else C->FillRect(T);
    if (Sel) C->DrawFocusRect(T);
  } else {
    TCustomEdit::Paint();
  }
  TCanvas* C = Canvas();
  TRect B = ButtonRect();
  C->Brush()->SetColor(clBtnFace);
  C->FillRect(B);
  TRect F = B;
  if (GetDroppedDown()) {
    C->Brush()->SetColor(clBtnShadow);
    C->FrameRect(F);
  } else {
    Frame3D(C, F, clBtnHighlight, cl3DDkShadow, 1);
    Frame3D(C, F, clBtnFace, clBtnShadow, 1);
  }
  TColor A = GetEnabled() ? clBtnText : clGrayText;
  C->Brush()->SetColor(A);
  C->Pen()->SetColor(A);
  Integer X = B.Left + B.Width() / 2, Y = B.Top + B.Height() / 2;
  C->Polygon({TPoint(X - 3, Y - 1), TPoint(X + 3, Y - 1), TPoint(X, Y + 2)});
}

// ---------------------------------------------------------------------------
// TCustomRadioGroup
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TCustomRadioGroup, TCustomGroupBox, nullptr, (void)0)
VCL_CLASS_EX(TRadioGroup, TCustomRadioGroup, &DefaultFactory<TRadioGroup>, {
  Published<TRadioGroup>(Rec)
      .Prop("Columns", &TRadioGroup::GetColumns, &TRadioGroup::SetColumns).Default(1)
      .Prop("ItemIndex", &TRadioGroup::GetItemIndex, &TRadioGroup::SetItemIndex).Default(-1)
      .Prop("Items", &TRadioGroup::GetItems, &TRadioGroup::SetItems);
})

TCustomRadioGroup::TCustomRadioGroup(TComponent* AOwner)
    : TCustomGroupBox(AOwner), FItems(std::make_unique<TControlItems>()) {
  // The buttons are made by the group from its items, so no other controls are accepted into it.
  ControlStyle.Exclude(csAcceptsControls);
  FItems->OnItemsChange = [this]() {
    // While loading, items come in one by one; Loaded builds the buttons once, when items and
    // index are complete.
    if (!ComponentState().Contains(csLoading)) UpdateButtons();
  };
}

TCustomRadioGroup::~TCustomRadioGroup() { FItems->OnItemsChange = nullptr; }

void TCustomRadioGroup::Loaded() {
  TCustomGroupBox::Loaded();
  UpdateButtons();
}

void TCustomRadioGroup::Resize() {
  // OnResize may free the group (closing its form).
  TComponentWatch Watch(this);
  TCustomGroupBox::Resize();
  if (Watch.Gone()) return;
  ArrangeButtons();
}

// Makes the child buttons match the items. Existing buttons are kept and renamed, and only the
// surplus or the missing ones at the end are deleted or made, so FButtons and the items have equal
// indexes afterwards.
void TCustomRadioGroup::UpdateButtons() {
  FUpdating = true;
  while (Integer(FButtons.size()) > FItems->Count()) {
    delete FButtons.back();
    FButtons.pop_back();
  }
  while (Integer(FButtons.size()) < FItems->Count()) {
    auto* B = new TRadioButton(this);
    // Made by the group from its items: never streamed as a child of it.
    B->FComponentStyle.Include(csTransient);
    B->OnClick = TNotifyEvent::Bind<&TCustomRadioGroup::ButtonClick>(this);
    B->SetParent(this);
    FButtons.push_back(B);
  }
  for (size_t I = 0; I < FButtons.size(); ++I) {
    FButtons[I]->SetCaption(FItems->Get(Integer(I)));
    FButtons[I]->SetEnabled(GetEnabled());
  }
  if (FItemIndex >= FItems->Count()) FItemIndex = -1;
  for (size_t I = 0; I < FButtons.size(); ++I) {
    // Two guards are at work: FClicksDisabled keeps SetChecked from raising the button's own
    // click, and FUpdating makes ButtonClick ignore one that still arrives.
    FButtons[I]->FClicksDisabled = true;
    FButtons[I]->SetChecked(Integer(I) == FItemIndex);
    FButtons[I]->FClicksDisabled = false;
  }
  FUpdating = false;
  ArrangeButtons();
}

void TCustomRadioGroup::ArrangeButtons() {
  if (FButtons.empty()) return;
  TRect R = GetClientRect();
  AdjustClientRect(R);
  // Rounds up, so the buttons fill the columns from top to bottom. Five buttons in two columns
  // need 3 rows; button 3 is in column 1, row 0.
  Integer Rows = (Integer(FButtons.size()) + FColumns - 1) / FColumns;
  Integer ColW = (R.Width() - 8) / FColumns;
  Integer RowH = std::max(17, R.Height() / std::max(1, Rows));
  for (size_t I = 0; I < FButtons.size(); ++I) {
    Integer Col = Integer(I) / Rows, Row = Integer(I) % Rows;
    FButtons[I]->SetBounds(R.Left + 8 + Col * ColW, R.Top + Row * RowH + (RowH - 17) / 2, ColW, 17);
  }
}

void TCustomRadioGroup::SetItemIndex(Integer V) {
  // The stream writes the index before the items: Loaded makes the buttons
  // and checks the one of the index (one past the items checks none).
  if (V >= -1 && (ComponentState().Contains(csReading) || ComponentState().Contains(csLoading))) {
    FItemIndex = V;
    return;
  }
  if (V < -1 || V >= FItems->Count()) throw EListError("List index out of bounds (" + std::to_string(V) + ")");
  if (FItemIndex == V) return;
  // The index is stored before the button is checked. The button's click then reaches ButtonClick,
  // which finds the index already in place and returns, so the group raises one Click, at the end.
  FItemIndex = V;
  if (V >= 0) {
    FButtons[size_t(V)]->SetChecked(true);
  } else {
    for (TRadioButton* B : FButtons) B->SetChecked(false);
  }
  if (ComponentState().Contains(csLoading)) return;
  Click();
}

void TCustomRadioGroup::SetColumns(Integer V) {
  if (V < 1 || V > 16) throw EInvalidOperation("Columns must be between 1 and 16");
  if (FColumns == V) return;
  FColumns = V;
  ArrangeButtons();
}

void TCustomRadioGroup::RestoreCheck(TRadioButton* Clicked) {
  FUpdating = true;
  struct TDone {
    bool& F;
    ~TDone() { F = false; }
  } Done{FUpdating};
  // Checking the old button unchecks the clicked one as its sibling. With no old button the
  // clicked one has to be unchecked directly. FUpdating keeps ButtonClick from taking this for a
  // new choice.
  if (FItemIndex >= 0) FButtons[size_t(FItemIndex)]->SetChecked(true);
  else Clicked->SetChecked(false);
}

// Runs after a button has checked itself. It accepts the choice if CanModify agrees and puts the
// old check back if it refuses or throws. It returns early for changes made by the group itself.
void TCustomRadioGroup::ButtonClick(TObject* Sender) {
  if (FUpdating) return;
  auto It = std::find(FButtons.begin(), FButtons.end(), Sender);
  if (It == FButtons.end()) return;
  Integer I = Integer(It - FButtons.begin());
  if (I == FItemIndex || !(*It)->GetChecked()) return;
  // A group that may not change now (a read-only record) puts the check back.
  bool Allowed = false;
  try {
    Allowed = CanModify();
  } catch (...) {
    RestoreCheck(*It);
    throw;
  }
  if (!Allowed) {
    RestoreCheck(*It);
    return;
  }
  FItemIndex = I;
  Click();
}

// ---------------------------------------------------------------------------
// Graphic extras
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TBevel, TGraphicControl, &DefaultFactory<TBevel>, {
  Published<TBevel>(Rec)
      .Prop("Shape", &TBevel::GetShape, &TBevel::SetShape).Default(bsBox)
      .Prop("Style", &TBevel::GetStyle, &TBevel::SetStyle).Default(bsLowered);
})

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) {
  ControlStyle.Include(csReplicatable);
  SetBounds(0, 0, 50, 50);
}
void TBevel::SetShape(TBevelShape V) {
  if (FShape == V) return;
  FShape = V;
  Invalidate();
}
void TBevel::SetStyle(TBevelStyle V) {
  if (FStyle == V) return;
  FStyle = V;
  Invalidate();
}

void TBevel::Paint() {
  TCanvas* C = Canvas();
  TColor C1 = FStyle == bsLowered ? clBtnShadow : clBtnHighlight;
  TColor C2 = FStyle == bsLowered ? clBtnHighlight : clBtnShadow;
  TRect R = GetClientRect();
  // Each edge line is a pair, the first colour on one pixel row and the second right beside it.
  // That is why the bottom and right shapes start two pixels before the end.
  auto HLine = [&](Integer Y, TColor A, TColor B) {
    C->Pen()->SetColor(A);
    C->MoveTo(0, Y);
    C->LineTo(FWidth, Y);
    C->Pen()->SetColor(B);
    C->MoveTo(0, Y + 1);
    C->LineTo(FWidth, Y + 1);
  };
  auto VLine = [&](Integer X, TColor A, TColor B) {
    C->Pen()->SetColor(A);
    C->MoveTo(X, 0);
    C->LineTo(X, FHeight);
    C->Pen()->SetColor(B);
    C->MoveTo(X + 1, 0);
    C->LineTo(X + 1, FHeight);
  };
  switch (FShape) {
    case bsBox: Frame3D(C, R, C1, C2, 1); break;
    case bsFrame: {
      // Two one-colour frames, the second shifted by one pixel to the right and down, make a
      // groove or a ridge. The first is made one pixel smaller so that both stay inside the
      // control.
      TRect R2 = R;
      R.Right -= 1;
      R.Bottom -= 1;
      Frame3D(C, R, C1, C1, 1);
      R2.Left += 1;
      R2.Top += 1;
      Frame3D(C, R2, C2, C2, 1);
      break;
    }
    case bsTopLine: HLine(0, C1, C2); break;
    case bsBottomLine: HLine(FHeight - 2, C1, C2); break;
    case bsLeftLine: VLine(0, C1, C2); break;
    case bsRightLine: VLine(FWidth - 2, C1, C2); break;
    case bsSpacer: break;
  }
}

VCL_CLASS_EX(TShape, TGraphicControl, &DefaultFactory<TShape>, {
  Published<TShape>(Rec)
      .Prop("Brush", &TShape::GetBrush, &TShape::SetBrush)
      .Prop("Pen", &TShape::GetPen, &TShape::SetPen)
      .Prop("Shape", &TShape::GetShape, &TShape::SetShape).Default(stRectangle);
})

TShape::TShape(TComponent* AOwner)
    : TGraphicControl(AOwner), FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>()) {
  ControlStyle.Include(csReplicatable);
  SetBounds(0, 0, 65, 65);
  // Pen and brush belong to the shape and report their changes to it, so setting a colour on them
  // repaints. The destructor detaches both before they are destroyed.
  FPen->OnChange = TNotifyEvent::Bind<&TShape::StyleChanged>(this);
  FBrush->OnChange = TNotifyEvent::Bind<&TShape::StyleChanged>(this);
}
TShape::~TShape() {
  FPen->OnChange = nullptr;
  FBrush->OnChange = nullptr;
}
void TShape::SetShape(TShapeType V) {
  if (FShape == V) return;
  FShape = V;
  Invalidate();
}

void TShape::Paint() {
  TCanvas* C = Canvas();
  C->SetPen(FPen.get());
  C->SetBrush(FBrush.get());
  Integer PW = FPen->GetWidth();
  // A wide pen draws to both sides of the path, so the path is moved in by half of the pen's
  // width. With width 4 and a control 65 wide, X is 2 and W is 62, which runs from 2 to 64.
  Integer X = PW / 2, Y = PW / 2;
  Integer W = FWidth - PW + 1, H = FHeight - PW + 1;
  // Width 0 draws a one-pixel line in GDI, but the formula above would add one too many. Lowering
  // both sides gives the same rectangle as width 1.
  if (PW == 0) {
    --W;
    --H;
  }
  // The regular shapes use the shorter side for both dimensions and are centred along the longer
  // one. A 65 by 45 area with a one-pixel pen gives a square of 45 that starts at X = 10.
  if (FShape == stSquare || FShape == stRoundSquare || FShape == stCircle) {
    Integer S = std::min(W, H);
    X += (W - S) / 2;
    Y += (H - S) / 2;
    W = H = S;
  }
  switch (FShape) {
    case stRectangle: case stSquare: C->Rectangle(X, Y, X + W, Y + H); break;
    case stRoundRect: case stRoundSquare: {
      Integer S = std::min(W, H) / 4;
      C->RoundRect(X, Y, X + W, Y + H, S, S);
      break;
    }
    case stEllipse: case stCircle: C->Ellipse(X, Y, X + W, Y + H); break;
  }
}

VCL_CLASS_EX(TPaintBox, TGraphicControl, &DefaultFactory<TPaintBox>, {
  Published<TPaintBox>(Rec).Prop("OnPaint", &TPaintBox::OnPaint);
})

TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 105, 105); }

void TPaintBox::Paint() {
  Canvas()->SetFont(GetFont());
  Canvas()->Brush()->SetColor(GetColor());
  // In the designer a dashed outline makes the otherwise invisible box visible. OnPaint runs after
  // it and can draw over it.
  if (ComponentState().Contains(csDesigning)) {
    Canvas()->Pen()->SetStyle(psDash);
    Canvas()->Brush()->SetStyle(bsClear);
    Canvas()->Rectangle(0, 0, FWidth, FHeight);
  }
  if (OnPaint) OnPaint(this);
}

VCL_CLASS_EX(TImage, TGraphicControl, &DefaultFactory<TImage>, {
  Published<TImage>(Rec)
      .Prop("Center", &TImage::GetCenter, &TImage::SetCenter).Default(false)
      .Prop("IncrementalDisplay", &TImage::GetIncrementalDisplay, &TImage::SetIncrementalDisplay).Default(false)
      .Prop("Picture", &TImage::GetPicture, &TImage::SetPicture)
      .Prop("Proportional", &TImage::GetProportional, &TImage::SetProportional).Default(false)
      .Prop("Stretch", &TImage::GetStretch, &TImage::SetStretch).Default(false)
      .Prop("Transparent", &TImage::GetTransparent, &TImage::SetTransparent).Default(false);
})

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), FPicture(std::make_unique<TPicture>()) {
  ControlStyle.Include(csReplicatable);
  // A click on the picture fires OnClick (and a double click OnDblClick).
  ControlStyle.Include(csClickEvents);
  ControlStyle.Include(csDoubleClicks);
  SetBounds(0, 0, 105, 105);
  // The picture reports changes of its contents here, so loading a new one resizes or repaints the
  // image without any call from the program.
  FPicture->OnChange = TNotifyEvent::Bind<&TImage::PictureChanged>(this);
}
TImage::~TImage() { FPicture->OnChange = nullptr; }

void TImage::SetStretch(bool V) {
  if (FStretch == V) return;
  FStretch = V;
  Invalidate();
}
void TImage::SetCenter(bool V) {
  if (FCenter == V) return;
  FCenter = V;
  Invalidate();
}
void TImage::SetProportional(bool V) {
  if (FProportional == V) return;
  FProportional = V;
  Invalidate();
}
void TImage::SetTransparent(bool V) {
  if (FTransparent == V) return;
  FTransparent = V;
  if (FPicture->GetGraphic()) FPicture->GetGraphic()->SetTransparent(V);
  Invalidate();
}

void TImage::PictureChanged(TObject*) {
  // A picture without a size leaves the control as it is, because fitting to it would shrink the
  // image to nothing.
  if (FAutoSize && FPicture->Width() > 0 && FPicture->Height() > 0) SetBounds(FLeft, FTop, FPicture->Width(), FPicture->Height());
  Invalidate();
}

bool TImage::CanAutoSize(Integer& NewWidth, Integer& NewHeight) {
  if (FPicture->Width() <= 0 || FPicture->Height() <= 0) return false;
  NewWidth = FPicture->Width();
  NewHeight = FPicture->Height();
  return true;
}

TRect TImage::DestRect() {
  Integer W = FPicture->Width(), H = FPicture->Height();
  Integer CW = FWidth, CH = FHeight;
  if (W <= 0 || H <= 0) return TRect();
  // Proportional alone only reduces a picture that is too large and leaves a small one at its own
  // size; together with Stretch it also enlarges.
  if (FStretch || (FProportional && (W > CW || H > CH))) {
    if (FProportional) {
      double XY = double(W) / H;
      // XY is width divided by height. A 200 by 100 picture in a 105 by 105 control has XY = 2; at
      // full width it would be 52.5 high, which fits, so the result is 105 by 52. If that were too
      // high, the height would set the scale.
      if (CW / XY <= CH) {
        W = CW;
        H = Integer(CW / XY);
      } else {
        H = CH;
        W = Integer(CH * XY);
      }
    } else {
      W = CW;
      H = CH;
    }
  }
  TRect R(0, 0, W, H);
  // A picture larger than the control gives negative offsets, so its middle part is shown.
  if (FCenter) OffsetRect(R, (CW - W) / 2, (CH - H) / 2);
  return R;
}

void TImage::Paint() {
  if (ComponentState().Contains(csDesigning)) {
    Canvas()->Pen()->SetStyle(psDash);
    Canvas()->Brush()->SetStyle(bsClear);
    Canvas()->Rectangle(0, 0, FWidth, FHeight);
  }
  if (TGraphic* G = FPicture->GetGraphic()) Canvas()->StretchDraw(DestRect(), G);
}

// ---------------------------------------------------------------------------
// TCustomStaticText
// ---------------------------------------------------------------------------
VCL_ENUM(TStaticBorderStyle, sbsNone, sbsSingle, sbsSunken)
VCL_CLASS_EX(TCustomStaticText, TCustomControl, nullptr, (void)0)
VCL_CLASS_EX(TStaticText, TCustomStaticText, &DefaultFactory<TStaticText>, {
  Published<TStaticText>(Rec)
      .Prop("Alignment", &TStaticText::GetAlignment, &TStaticText::SetAlignment).Default(taLeftJustify)
      .Prop("AutoSize", &TStaticText::GetAutoSize, &TStaticText::SetAutoSize).Default(true)
      .Prop("BorderStyle", &TStaticText::GetBorderStyle, &TStaticText::SetBorderStyle).Default(sbsNone)
      .Prop("FocusControl", &TStaticText::GetFocusControl, &TStaticText::SetFocusControl)
      .Prop("ShowAccelChar", &TStaticText::GetShowAccelChar, &TStaticText::SetShowAccelChar).Default(true)
      .Prop("TabStop", &TStaticText::GetTabStop, &TStaticText::SetTabStop).Default(false)
      .Prop("Transparent", &TStaticText::GetTransparent, &TStaticText::SetTransparent).Default(false);
})

TCustomStaticText::TCustomStaticText(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csOpaque, csReplicatable, csDoubleClicks};
  FWidth = 65;
  FHeight = 17;
  FAutoSize = true;
  FColor = clBtnFace;
}

void TCustomStaticText::SetAlignment(TAlignment V) {
  if (FAlignment == V) return;
  FAlignment = V;
  Invalidate();
}

void TCustomStaticText::SetBorderStyle(TStaticBorderStyle V) {
  if (FBorderStyle == V) return;
  FBorderStyle = V;
  AdjustBounds();
  Invalidate();
}

void TCustomStaticText::SetShowAccelChar(bool V) {
  if (FShowAccelChar == V) return;
  FShowAccelChar = V;
  AdjustBounds();
  Invalidate();
}

void TCustomStaticText::SetTransparent(bool V) {
  if (FTransparent == V) return;
  FTransparent = V;
  if (V) ControlStyle.Exclude(csOpaque);
  else ControlStyle.Include(csOpaque);
  Invalidate();
}

void TCustomStaticText::SetFocusControl(TWinControl* V) {
  if (FFocusControl == V) return;
  // The control gives notice of its destruction only to those who asked for it, so the old target
  // is signed off and the new one signed on. Notification then clears the pointer when that
  // control goes.
  if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
  FFocusControl = V;
  if (V) V->FreeNotification(this);
}

void TCustomStaticText::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}

void TCustomStaticText::SetAutoSize(bool V) {
  TCustomControl::SetAutoSize(V);
  AdjustBounds();
}

void TCustomStaticText::Loaded() {
  TCustomControl::Loaded();
  AdjustBounds();
}

void TCustomStaticText::AdjustBounds() {
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csReading) || !FAutoSize) return;
  String T = GetText();
  // As with a label, an empty caption is measured as one space, so the control keeps the height of
  // a line.
  if (T.empty() || (FShowAccelChar && T == "&")) T += " ";
  TBitmap B(1, 1);
  B.Canvas()->SetFont(GetFont());
  TRect R(0, 0, 32000, 0);
  B.Canvas()->DC()->DrawText(T, R, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS | (FShowAccelChar ? 0 : DT_NOPREFIX));
  Integer W = R.Width() + 2 * BorderSize(), H = R.Height() + 2 * BorderSize();
  Integer X = FLeft;
  // The edge or middle named by Alignment stays in place when the width changes, and only then are
  // the new bounds applied. With width 65, a new width of 45 and right alignment, X grows by 20.
  if (FAlignment == taRightJustify) X += FWidth - W;
  else if (FAlignment == taCenter) X += (FWidth - W) / 2;
  SetBounds(X, FTop, W, H);
}

void TCustomStaticText::Paint() {
  TCanvas* C = Canvas();
  TRect R = GetClientRect();
  if (!FTransparent) {
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(GetColor());
    C->FillRect(R);
  }
  if (FBorderStyle == sbsSingle) {
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clWindowFrame);
    C->FrameRect(R);
    InflateRect(R, -1, -1);
  } else if (FBorderStyle == sbsSunken) {
    Frame3D(C, R, clBtnShadow, clBtnHighlight, 1);
  }
  String T = GetText();
  Cardinal Flags = DT_EXPANDTABS | DT_SINGLELINE | (FShowAccelChar ? 0 : DT_NOPREFIX);
  Flags |= FAlignment == taCenter ? DT_CENTER : FAlignment == taRightJustify ? DT_RIGHT : DT_LEFT;
  C->SetFont(GetFont());
  C->Brush()->SetStyle(bsClear);
  if (!GetEnabled()) {
    // The highlight copy is drawn into a shifted rectangle before the grey text, so the grey lies
    // on top.
    TRect S = R;
    OffsetRect(S, 1, 1);
    String T2 = T;
    C->Font()->SetColor(clBtnHighlight);
    C->DC()->DrawText(T2, S, DrawTextBiDiModeFlags(Flags));
    C->Font()->SetColor(clGrayText);
  }
  C->DC()->DrawText(T, R, DrawTextBiDiModeFlags(Flags));
}

void TCustomStaticText::CMTextChanged(TMessage&) {
  AdjustBounds();
  Invalidate();
}

void TCustomStaticText::CMFontChanged(TMessage& M) {
  inherited::Dispatch(M);
  AdjustBounds();
}

void TCustomStaticText::CMDialogChar(TMessage& M) {
  if (FFocusControl && GetEnabled() && FShowAccelChar && IsAccel(Word(M.WParam), GetText()) &&
      FFocusControl->CanFocus()) {
    FFocusControl->SetFocus();
    M.Result = 1;
    return;
  }
  inherited::Dispatch(M);
}

// ---------------------------------------------------------------------------
// TScrollBar
// ---------------------------------------------------------------------------
VCL_ENUM(TScrollCode, scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll)
VCL_CLASS_EX(TScrollBar, TCustomControl, &DefaultFactory<TScrollBar>, {
  Published<TScrollBar>(Rec)
      .Redeclare("ParentColor").Default(false)
      .Redeclare("TabStop").Default(true)
      .Prop("Kind", &TScrollBar::GetKind, &TScrollBar::SetKind).Default(sbHorizontal)
      .Prop("LargeChange", &TScrollBar::GetLargeChange, &TScrollBar::SetLargeChange).Default(1)
      .Prop("Max", &TScrollBar::GetMax, &TScrollBar::SetMax).Default(100)
      .Prop("Min", &TScrollBar::GetMin, &TScrollBar::SetMin).Default(0)
      .Prop("PageSize", &TScrollBar::GetPageSize, &TScrollBar::SetPageSize).Default(0)
      .Prop("Position", &TScrollBar::GetPosition, &TScrollBar::SetPosition).Default(0)
      .Prop("SmallChange", &TScrollBar::GetSmallChange, &TScrollBar::SetSmallChange).Default(1)
      .Prop("TabStop", &TScrollBar::GetTabStop, &TScrollBar::SetTabStop).Default(true)
      .Prop("OnChange", &TScrollBar::OnChange)
      .Prop("OnScroll", &TScrollBar::OnScroll);
})

TScrollBar::TScrollBar(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle = TControlStyle{csFramed, csDoubleClicks, csOpaque, csCaptureMouse};
  SetBounds(0, 0, 121, 17);
  FTabStop = true;
  FColor = clScrollBar;
  FParentColor = false;
}

void TScrollBar::SetKind(TScrollBarKind V) {
  if (FKind == V) return;
  FKind = V;
  // Width and height are exchanged when the direction changes at run time. A form being loaded
  // carries its final size already, so swapping there would spoil it.
  if (!ComponentState().Contains(csLoading)) SetBounds(FLeft, FTop, FHeight, FWidth);
  Invalidate();
}

// The highest position the thumb can reach. With a page the last position shows the last full
// page: Max 100 and PageSize 10 give 91. Without one it is Max itself.
Integer TScrollBar::MaxPosition() const { return FPageSize > 0 ? std::max(FMin, FMax - FPageSize + 1) : FMax; }

// All range changes end here, so position, limits and page stay consistent. The test comes before
// any assignment, which leaves the bar unchanged on an error, and OnChange follows only if the
// clamped position differs.
void TScrollBar::SetParams(Integer APosition, Integer AMin, Integer AMax) {
  if (AMax < AMin || AMax < FPageSize) throw EInvalidOperation("Scrollbar property out of range");
  FMin = AMin;
  FMax = AMax;
  APosition = std::clamp(APosition, FMin, MaxPosition());
  Invalidate();
  if (FPosition != APosition) {
    FPosition = APosition;
    Change();
  }
}

void TScrollBar::SetPageSize(Integer V) {
  if (V < 0 || V > FMax - FMin + 1) throw EInvalidOperation("Scrollbar property out of range");
  if (FPageSize == V) return;
  FPageSize = V;
  // A larger page lowers MaxPosition, so the present position goes through the clamp again and may
  // move.
  SetParams(FPosition, FMin, FMax);
}

void TScrollBar::Change() {
  if (OnChange) OnChange(this);
}

void TScrollBar::Scroll(TScrollCode ScrollCode, Integer& ScrollPos) {
  if (OnScroll) OnScroll(this, ScrollCode, ScrollPos);
}

void TScrollBar::DoScroll(TScrollCode Code, Integer TrackPos) {
  // The message has 16 bits for the position, so the full value is kept in this field and CNScroll
  // reads it from there. It must be set before the message is sent, because the answer arrives
  // within that call.
  FTrackPos = TrackPos;
  UINT Msg = FKind == sbHorizontal ? WM_HSCROLL : WM_VSCROLL;
  WPARAM W = WPARAM(Word(Code)) | (WPARAM(Word(SmallInt(TrackPos))) << 16);
  TWinControl* P = Parent();
  if (P && P->HandleAllocated() && HandleAllocated())
    SendMessage(P->Handle(), Msg, W, LPARAM(Handle()));
  else
    Perform(CN_BASE + Msg, W, 0);
}

// Works out the new position from the scroll code, lets OnScroll change it and then sets it. The
// handler gets a copy within the limits, and what it leaves there goes to SetPosition.
void TScrollBar::CNScroll(TWMScroll& M) {
  Integer NewPos = FPosition;
  switch (TScrollCode(M.ScrollCode)) {
    case scLineUp: NewPos -= FSmallChange; break;
    case scLineDown: NewPos += FSmallChange; break;
    case scPageUp: NewPos -= FLargeChange; break;
    case scPageDown: NewPos += FLargeChange; break;
    case scPosition: case scTrack: NewPos = FTrackPos; break;
    case scTop: NewPos = FMin; break;
    // Max can lie beyond the last reachable position when there is a page; the clamp below brings
    // it to MaxPosition.
    case scBottom: NewPos = FMax; break;
    default: break;
  }
  NewPos = std::clamp(NewPos, FMin, MaxPosition());
  Integer ScrollPos = NewPos;
  Scroll(TScrollCode(M.ScrollCode), ScrollPos);
  SetPosition(ScrollPos);
}

Integer TScrollBar::ArrowSize() {
  TRect R = GetClientRect();
  Integer Across = FKind == sbHorizontal ? R.Height() : R.Width();
  Integer Along = FKind == sbHorizontal ? R.Width() : R.Height();
  // Arrows are square until the bar becomes too short; then each takes half of the length, so they
  // never overlap and the track shrinks to nothing.
  return std::min(Across, Along / 2);
}

TRect TScrollBar::ArrowRect(bool Second) {
  TRect R = GetClientRect();
  Integer A = ArrowSize();
  if (FKind == sbHorizontal) return Second ? TRect(R.Right - A, 0, R.Right, R.Bottom) : TRect(0, 0, A, R.Bottom);
  return Second ? TRect(0, R.Bottom - A, R.Right, R.Bottom) : TRect(0, 0, R.Right, A);
}

Integer TScrollBar::TrackLength() {
  TRect R = GetClientRect();
  return std::max(0, (FKind == sbHorizontal ? R.Width() : R.Height()) - 2 * ArrowSize());
}

// Size and place of the thumb on the track. With a track of 87 behind an arrow of 17, range 0 to
// 100, page 10 and position 45, the thumb is 87 * 10 / 101 = 8 long, its offset is 79 * 45 / 91 =
// 39, and it covers 56 to 64. The products use 64 bits because large ranges would overflow.
TRect TScrollBar::ThumbRect() {
  Integer Track = TrackLength();
  Integer Range = FMax - FMin + 1;
  Integer Thumb = FPageSize > 0 ? Integer(Int64(Track) * FPageSize / std::max(1, Range)) : ArrowSize();
  // The lower limit keeps a tiny page visible and able to be grabbed, but never makes the thumb
  // longer than a very short track.
  Thumb = std::clamp(Thumb, std::min(8, Track), Track);
  Integer Span = MaxPosition() - FMin;
  Integer Off = Span > 0 ? Integer(Int64(Track - Thumb) * (FPosition - FMin) / Span) : 0;
  Integer S = ArrowSize() + Off;
  TRect R = GetClientRect();
  if (FKind == sbHorizontal) return TRect(S, 0, S + Thumb, R.Bottom);
  return TRect(0, S, R.Right, S + Thumb);
}

Integer TScrollBar::PosFromThumb(Integer Offset) {
  Integer Track = TrackLength();
  TRect T = ThumbRect();
  Integer Thumb = FKind == sbHorizontal ? T.Width() : T.Height();
  Integer Free = Track - Thumb;
  Integer Span = MaxPosition() - FMin;
  if (Free <= 0 || Span <= 0) return FMin;
  Offset = std::clamp(Offset - ArrowSize(), 0, Free);
  // The inverse of ThumbRect, rounded to the nearest position by adding half of the divisor. In
  // the example with free space 79 and span 91, an offset of 39 on the track gives back 45.
  // Rounding down instead could make the thumb slip when it is grabbed without moving.
  return FMin + Integer((Int64(Offset) * Span + Free / 2) / Free);
}

void TScrollBar::Paint() {
  TCanvas* C = Canvas();
  TRect R = GetClientRect();
  // The track: the classic dither of face and highlight.
  TBitmap Pattern(8, 8);
  for (Integer J = 0; J < 8; ++J)
    for (Integer I = 0; I < 8; ++I) Pattern.Canvas()->SetPixel(I, J, (I + J) % 2 ? clBtnHighlight : clBtnFace);
  C->Brush()->SetBitmap(&Pattern);
  C->FillRect(R);
  // The pattern is a local bitmap, so it is taken off the brush before it goes out of scope.
  C->Brush()->SetBitmap(nullptr);
  auto Button = [&](TRect B, bool Pressed) {
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clBtnFace);
    C->FillRect(B);
    if (Pressed) {
      C->Brush()->SetColor(clBtnShadow);
      C->FrameRect(B);
    } else {
      Frame3D(C, B, cl3DLight, cl3DDkShadow, 1);
      Frame3D(C, B, clBtnHighlight, clBtnShadow, 1);
    }
  };
  TColor Mark = GetEnabled() && MaxPosition() > FMin ? clBtnText : clGrayText;
  for (Integer K = 0; K < 2; ++K) {
    TRect A = ArrowRect(K == 1);
    // FHit is 1 for the first arrow and 2 for the second, so K + 1 tells which of them is held
    // down. A held arrow is drawn flat with its triangle one pixel lower and further right.
    Button(A, FHit == K + 1);
    Integer CX = (A.Left + A.Right) / 2, CY = (A.Top + A.Bottom) / 2, S = std::max(2, std::min(A.Width(), A.Height()) / 4);
    if (FHit == K + 1) {
      ++CX;
      ++CY;
    }
    std::vector<TPoint> Tri;
    if (FKind == sbHorizontal)
      Tri = K == 0 ? std::vector<TPoint>{TPoint(CX - S / 2, CY), TPoint(CX + S / 2, CY - S), TPoint(CX + S / 2, CY + S)}
                   : std::vector<TPoint>{TPoint(CX + S / 2, CY), TPoint(CX - S / 2, CY - S), TPoint(CX - S / 2, CY + S)};
    else
      Tri = K == 0 ? std::vector<TPoint>{TPoint(CX, CY - S / 2), TPoint(CX - S, CY + S / 2), TPoint(CX + S, CY + S / 2)}
                   : std::vector<TPoint>{TPoint(CX, CY + S / 2), TPoint(CX - S, CY - S / 2), TPoint(CX + S, CY - S / 2)};
    C->Pen()->SetColor(Mark);
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Mark);
    C->Polygon(Tri);
  }
  // A bar that is disabled or has nowhere to scroll shows no thumb, and its arrows are grey.
  if (GetEnabled() && MaxPosition() > FMin) Button(ThumbRect(), false);
  if (Focused()) {
    TRect F = ThumbRect();
    InflateRect(F, -2, -2);
    C->Brush()->SetColor(clBtnFace);
    C->DrawFocusRect(F);
  }
}

void TScrollBar::KeyDown(Word& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  TScrollCode Code;
  bool Horz = FKind == sbHorizontal;
  switch (Key) {
    // Arrow keys across the bar's direction return with Key unchanged, so they remain free for
    // other uses.
    case VK_LEFT: if (!Horz) return; Code = scLineUp; break;
    case VK_UP: if (Horz) return; Code = scLineUp; break;
    case VK_RIGHT: if (!Horz) return; Code = scLineDown; break;
    case VK_DOWN: if (Horz) return; Code = scLineDown; break;
    case VK_PRIOR: Code = scPageUp; break;
    case VK_NEXT: Code = scPageDown; break;
    case VK_HOME: Code = scTop; break;
    case VK_END: Code = scBottom; break;
    default: return;
  }
  DoScroll(Code);
  // Each key press is a complete action, so its end is reported at once, as MouseUp does for the
  // mouse.
  DoScroll(scEndScroll);
  Key = 0;
}

void TScrollBar::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || !GetEnabled()) return;
  if (CanFocus() && !Focused()) SetFocus();
  TPoint P(X, Y);
  Integer Along = FKind == sbHorizontal ? X : Y;
  TRect T = ThumbRect();
  if (PtInRect(ArrowRect(false), P)) FHit = 1;
  else if (PtInRect(ArrowRect(true), P)) FHit = 2;
  else if (PtInRect(T, P)) {
    // FHit records what the press hit until the button is released: 1 and 2 are the arrows, 3 and
    // 4 the track before and behind the thumb, 5 the thumb itself.
    FHit = 5;
    // The distance from the thumb's edge to the pointer is kept and subtracted in MouseMove, so
    // the thumb does not jump to the pointer when a drag begins.
    FThumbGrab = Along - (FKind == sbHorizontal ? T.Left : T.Top);
    FTrackPos = FPosition;
    Invalidate();
    return;
  } else {
    FHit = Along < (FKind == sbHorizontal ? T.Left : T.Top) ? 3 : 4;
  }
  Invalidate();
  // Indexed by FHit, which is 1 to 4 here; entry 0 just fills the place so that the numbers can be
  // used directly.
  static const TScrollCode Codes[] = {scLineUp, scLineUp, scLineDown, scPageUp, scPageDown};
  DoScroll(Codes[FHit]);
}

void TScrollBar::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if (FHit != 5) return;
  Integer Along = FKind == sbHorizontal ? X : Y;
  Integer Pos = PosFromThumb(Along - FThumbGrab);
  // Compares positions and not pixels, so small movements that give the same position send no
  // scTrack.
  if (Pos != FPosition) DoScroll(scTrack, Pos);
}

void TScrollBar::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (Button != mbLeft || FHit == 0) return;
  bool Thumb = FHit == 5;
  // Cleared before the messages go out, so the arrow is released and a move handled meanwhile no
  // longer drags.
  FHit = 0;
  Invalidate();
  // A drag ends with its final position and then scEndScroll; an arrow or a page click sends just
  // the latter, since its movement was reported on the press.
  if (Thumb) DoScroll(scPosition, FPosition);
  DoScroll(scEndScroll);
}

}  // namespace vcl
