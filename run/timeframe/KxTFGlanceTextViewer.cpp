/*
 * Shows the appointments of a glance cell as text lines, one per line, that can be scrolled,
 * selected, dragged and edited in place. The viewer holds the state: its current cell, the top
 * line of each scrolled cell, and the selected appointment with its ID. A text control owned by
 * the viewer paints the lines and handles mouse and keys; a memo owned by that control edits one
 * description. Painting for the glance moves the viewer to the cell being painted and back, so the
 * control's own paint, mouse and scroll key handlers first set it to its physical cell. Line
 * counts, top line and line height all refer to that current cell.
 */
#include "KxTFGlanceTextViewer.h"

#include <algorithm>

#include "SysUtils.h"

namespace kx {

// The defaults named in these registrations follow the usual VCL streaming rule: a property equal
// to its default is not stored, so a default has to agree with the value a new object starts with.
VCL_CLASS_EX(TKxTFTxtVwApptAttr, TPersistent, nullptr, {
  using A = TKxTFTxtVwApptAttr;
  Published<A>(Rec)
      .Prop("Color", &A::GetColor, &A::SetColor).Type(TypeInfoColor()).Default(clBlue)
      .Prop("FontColor", &A::GetFontColor, &A::SetFontColor).Type(TypeInfoColor()).Default(clWhite);
})

VCL_CLASS_EX(TKxTFGVTxtEditor, TMemo, &DefaultFactory<TKxTFGVTxtEditor>, {
  Published<TKxTFGVTxtEditor>(Rec).RedeclareDefaults({{"Ctl3D", 0}, {"ParentCtl3D", 0}});
})

VCL_CLASS_EX(TKxTFGVTextControl, TKxExCustomControl, &DefaultFactory<TKxTFGVTextControl>, {
  // The control paints through a back buffer from its constructor on.
  Published<TKxTFGVTextControl>(Rec).Redeclare("DoubleBuffered").Default(true);
})

VCL_CLASS_EX(TKxTFGlanceTextViewer, TKxTFGlanceViewer, &DefaultFactory<TKxTFGlanceTextViewer>, {
  using V = TKxTFGlanceTextViewer;
  Published<V>(Rec)
      .Prop("LineSpacing", &V::GetLineSpacing, &V::SetLineSpacing).Default(0)
      .Prop("OnLineDDClick", &V::OnLineDDClick)
      .Prop("SelApptAttr", &V::GetSelApptAttr, &V::SetSelApptAttr)
      .Prop("EditorAlign", &V::GetEditorAlign, &V::SetEditorAlign).Default(eaLine)
      .Prop("ShowStartEnd", &V::GetShowStartEnd, &V::SetShowStartEnd).Default(1)
      .Prop("ShowLineDDButton", &V::GetShowLineDDButton, &V::SetShowLineDDButton).Default(1)
      .Prop("OnDblClick", &V::OnDblClick)
      .Prop("OnClick", &V::OnClick)
      .Prop("OnEnter", &V::OnEnter)
      .Prop("OnDrawAppt", &V::OnDrawAppt);
})

namespace {

// The appointment A when its manager still holds it under ID: a held
// pointer may outlive the appointment (deleted, flushed), and its memory
// may be reused by another one.
TKxTFAppt* LiveAppt(TKxTFCustomGlance* G, TKxTFAppt* A, const String& ID) {
  // A is compared but not dereferenced, so a dangling pointer does no harm here. The caller has to
  // have saved the ID while the appointment was still alive.
  if (!A || !G || !G->GetScheduleManager()) return nullptr;
  return G->GetScheduleManager()->FindAppt(ID) == A ? A : nullptr;
}

// A description on one line: each break (CR LF, or a lone LF as the
// editor writes it, or a lone CR) becomes one blank, since a single-line
// text drops breaks and would join the words.
String OneLine(const String& S) {
  String R;
  R.reserve(S.size());
  // For example "a\r\nb\nc" becomes "a b c", while two separate breaks, as in "a\n\nb", leave two
  // blanks.
  for (size_t I = 0; I < S.size(); ++I) {
    if (S[I] == '\r' || S[I] == '\n') {
      // Steps over the LF of a CR LF pair, which would otherwise add a second blank.
      if (S[I] == '\r' && I + 1 < S.size() && S[I + 1] == '\n') ++I;
      R += ' ';
    } else {
      R += S[I];
    }
  }
  return R;
}

// Size of a scroll button and its distance from the right edge, in pixels. The frame in
// DrawScrollBtn has its far corner written out as 15, 8, that is width and height less one, so
// these values must change together.
constexpr Integer BtnW = 16, BtnH = 9, BtnInset = 10;

}  // namespace

// ---------------------------------------------------------------------------
// Selected appointment colours
// ---------------------------------------------------------------------------
void TKxTFTxtVwApptAttr::SetColor(TColor Value) {
  // An unchanged value stops here, since OnChange makes the viewer repaint the whole glance.
  if (Value == FColor) return;
  FColor = Value;
  Change();
}

void TKxTFTxtVwApptAttr::SetFontColor(TColor Value) {
  if (Value == FFontColor) return;
  FFontColor = Value;
  Change();
}

void TKxTFTxtVwApptAttr::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxTFTxtVwApptAttr*>(Source);
  if (!S) return TPersistent::Assign(Source);
  // Writes the fields directly instead of calling the setters, so that copying both colours
  // notifies once.
  FColor = S->FColor;
  FFontColor = S->FFontColor;
  Change();
}

void TKxTFTxtVwApptAttr::Change() {
  if (OnChange) OnChange(this);
}

// ---------------------------------------------------------------------------
// In-place editor
// ---------------------------------------------------------------------------
TKxTFGVTxtEditor::TKxTFGVTxtEditor(TComponent* AOwner) : TMemo(AOwner) {
  // Keeps the editor off the form at design time. The two 3D settings below repeat the defaults
  // declared in the registration above.
  ControlStyle.Include(csNoDesignVisible);
  SetParentCtl3D(false);
  SetCtl3D(false);
}

// The control creates its editor with itself as owner, so the owner is the way back. The result is
// null under any other owner, and the callers check for that.
TKxTFGVTextControl* TKxTFGVTxtEditor::TextControl() const {
  return dynamic_cast<TKxTFGVTextControl*>(GetOwner());
}

void TKxTFGVTxtEditor::KeyDown(Word& Key, TShiftState Shift) {
  TMemo::KeyDown(Key, Shift);
  if (Key == VK_ESCAPE) {
    // Left without saving.
    FCancelled = true;
    // Both are set before the editor is hidden, because hiding a focused editor runs DoExit.
    // DoExit then sees the cancel flag and skips the save; with no appointment held, a later
    // FinishEditAppt has nothing to write either.
    FAppt = nullptr;
    // A zero key ends its handling, so Escape does not go on to act on the form as well.
    Key = 0;
    SetVisible(false);
    if (TKxTFGVTextControl* C = TextControl(); C && C->CanFocus()) C->SetFocus();
  } else if (Key == VK_RETURN && Shift.Contains(ssCtrl)) {
    // Cleared so that the memo does not take Ctrl+Enter as input.
    Key = 0;
    if (TKxTFGVTextControl* C = TextControl()) {
      C->FinishEditAppt();
      if (C->CanFocus()) C->SetFocus();
    }
  }
}

// Losing the focus saves the edit unless it was cancelled. When FinishEditAppt itself hides the
// editor, this runs inside that call and calls it again; the second call finds FAppt null and
// writes nothing.
void TKxTFGVTxtEditor::DoExit() {
  TMemo::DoExit();
  TKxTFGVTextControl* C = TextControl();
  if (!FCancelled && C) C->FinishEditAppt();
  // The cancel flag holds for one exit; left set, it would make the next edit end without saving.
  FCancelled = false;
  if (C && C->CanFocus()) C->SetFocus();
}

// ---------------------------------------------------------------------------
// Text control
// ---------------------------------------------------------------------------
TKxTFGVTextControl::TKxTFGVTextControl(TComponent* AOwner)
    : TKxExCustomControl(AOwner),
      FScrollUpBMP(std::make_unique<TBitmap>()),
      FScrollDnBMP(std::make_unique<TBitmap>()) {
  // Null when the owner is not a text viewer, which is why the methods below test FViewer before
  // using it.
  FViewer = dynamic_cast<TKxTFGlanceTextViewer*>(AOwner);
  // The viewer's click event fires when a click selects a line, not on
  // every release of the button.
  ControlStyle.Exclude(csClickEvents);
  SetDoubleBuffered(true);
  InitScrollUpBtnBMP();
  InitScrollDnBtnBMP();
  // The control is owner and parent of the editor: the owner frees it, and as a child it is placed
  // in the control's client coordinates. It is hidden before it gets its parent, so it does not
  // show up early.
  FEditor = new TKxTFGVTxtEditor(this);
  FEditor->SetVisible(false);
  FEditor->SetParent(this);
}

TKxTFGVTextControl::~TKxTFGVTextControl() = default;

namespace {
// A scroll button: a framed face with an arrow of five black rows, each
// {y, first x, x past the end}.
void DrawScrollBtn(TBitmap& B, const Integer (&Rows)[5][3]) {
  B.SetSize(BtnW, BtnH);
  TCanvas* C = B.Canvas();
  FillSolid(C, TRect(0, 0, BtnW, BtnH), clBtnFace);
  C->Pen()->SetColor(clBlack);
  C->Polyline({TPoint(0, 0), TPoint(15, 0), TPoint(15, 8), TPoint(0, 8), TPoint(0, 0)});
  for (auto& R : Rows) {
    // LineTo leaves out its end point, hence the x past the end: {2, 9, 11} blackens pixels 9 and
    // 10 of row 2.
    C->MoveTo(R[1], R[0]);
    C->LineTo(R[2], R[0]);
  }
}
}  // namespace

void TKxTFGVTextControl::InitScrollUpBtnBMP() {
  DrawScrollBtn(*FScrollUpBMP, {{2, 9, 11}, {3, 8, 12}, {4, 7, 13}, {5, 2, 14}, {6, 2, 14}});
}

void TKxTFGVTextControl::InitScrollDnBtnBMP() {
  DrawScrollBtn(*FScrollDnBMP, {{2, 2, 14}, {3, 2, 14}, {4, 7, 13}, {5, 8, 12}, {6, 9, 11}});
}

TKxTFCustomGlance* TKxTFGVTextControl::GetGlanceControl() const {
  return FViewer ? FViewer->GlanceControl() : nullptr;
}

// Measuring also leaves the cell's font set on the control's own canvas. The result is at least 1
// because callers divide by it: a text height of 13 with spacing 2 gives 15, with spacing -20 it
// gives 1.
Integer TKxTFGVTextControl::CalcLineHeight() {
  // Measured in the font of the viewer's current cell, so that hit tests
  // before the first paint agree with the painted lines.
  TCanvas* C = Canvas();
  TKxTFCustomGlance* G = GetGlanceControl();
  if (G && FViewer->Cell()) C->SetFont(G->GetCellAttr(FViewer->Cell())->GetFont());
  return std::max<Integer>(C->TextHeight("Wq") + (FViewer ? FViewer->GetLineSpacing() : 0), 1);
}

TRect TKxTFGVTextControl::LineRect(Integer AbsLine) {
  TRect R = GetClientRect();
  const Integer LH = CalcLineHeight();
  R.Top = AbsLine * LH;
  R.Bottom = std::min(R.Top + LH, GetClientRect().Bottom);
  return R;
}

// Keeps the two ways of counting lines in step. The absolute number is the row on screen; the
// relative one is the index into the viewer's appointment list, so it takes the top line into
// account. The viewer must already sit on the right cell.
void TKxTFGVTextControl::CalcPointInfo(Integer X, Integer Y) {
  FLastX = X;
  FLastY = Y;
  FAbsLineNum = CalcAbsLineNum(Y);
  FRelLineNum = AbsToRel(FAbsLineNum);
}

Integer TKxTFGVTextControl::ViewableLines() {
  TKxTFCustomGlance* G = GetGlanceControl();
  if (!G || !FViewer->Cell()) return 0;
  const TRect B = G->CalcCellBodyRect(FViewer->Cell(), G->CellIsSelected(FViewer->Cell()), false);
  const Integer LH = CalcLineHeight();
  // Rounds up, so a partly visible last line counts: a body of 50 with lines of 15 gives 64 / 15 =
  // 4. The body of the viewer's current cell is measured rather than the control, since other
  // cells are painted through it too.
  return (std::max<Integer>(B.Height(), 0) + LH - 1) / LH;
}

Integer TKxTFGVTextControl::FullViewableLines() {
  TKxTFCustomGlance* G = GetGlanceControl();
  if (!G || !FViewer->Cell()) return 0;
  const TRect B = G->CalcCellBodyRect(FViewer->Cell(), G->CellIsSelected(FViewer->Cell()), false);
  // Rounds down to the lines that fit entirely: a body of 50 with lines of 15 gives 3. Paging and
  // the scroll down button use this count.
  return std::max<Integer>(B.Height(), 0) / CalcLineHeight();
}

// Counts the rows of the control itself, a partial one included, unlike ViewableLines, which
// measures the cell body.
Integer TKxTFGVTextControl::AbsLineCount() {
  const Integer LH = CalcLineHeight();
  return (std::max<Integer>(ClientHeight(), 0) + LH - 1) / LH;
}

Integer TKxTFGVTextControl::LineCount() { return FViewer ? FViewer->ApptCount() : 0; }

Integer TKxTFGVTextControl::GetTopLine() { return FViewer ? FViewer->GetTopLine(FViewer->Cell()) : 0; }

void TKxTFGVTextControl::SetTopLine(Integer Value) {
  if (FViewer) FViewer->SetTopLine(FViewer->Cell(), Value);
}

void TKxTFGVTextControl::Scroll(Integer Delta) {
  SetTopLine(GetTopLine() + Delta);
  // Marks the press as a scroll, so that two quick clicks on a scroll button are not reported as a
  // double click on the viewer. MouseDown clears the mark at the next press.
  FScrolled = true;
}

// Painting and hit testing both use this rectangle, so a button can be hit just where it is drawn.
// With nothing above the top line it is empty, and an empty rectangle contains no point. For a
// right edge of 200 the button spans x 174 to 190.
TRect TKxTFGVTextControl::ScrollUpBtnRect(const TRect& ARect) {
  if (GetTopLine() < 1) return TRect(0, 0, 0, 0);
  const Integer L = ARect.Right - BtnW - BtnInset;
  return TRect(L, ARect.Top, L + BtnW, ARect.Top + BtnH);
}

TRect TKxTFGVTextControl::ScrollDnBtnRect(const TRect& ARect) {
  // Top line plus full lines less one is the index of the last line shown whole; the button
  // appears while that lies before the last appointment. With top 2 and 3 full lines, 5
  // appointments give 4 < 4 and no button, 6 give 4 < 5 and a button.
  if (!(GetTopLine() + FullViewableLines() - 1 < LineCount() - 1)) return TRect(0, 0, 0, 0);
  const Integer L = ARect.Right - BtnW - BtnInset;
  return TRect(L, ARect.Bottom - BtnH, L + BtnW, ARect.Bottom);
}

void TKxTFGVTextControl::DrawScrollUpBtn(TCanvas* ACanvas, const TRect& ARect) {
  ACanvas->Draw(ARect.Left, ARect.Top, FScrollUpBMP.get());
}

void TKxTFGVTextControl::DrawScrollDnBtn(TCanvas* ACanvas, const TRect& ARect) {
  ACanvas->Draw(ARect.Left, ARect.Top, FScrollDnBMP.get());
}

// Places the drop button, 10 pixels wide, at the right end of the line under the mouse. It reads
// FAbsLineNum, so CalcPointInfo has to run first. In a client width of 200 it spans x 189 to 199.
void TKxTFGVTextControl::UpdateDDBtnRect() {
  const TRect L = LineRect(FAbsLineNum), C = GetClientRect();
  FDDBtnRect = TRect(C.Right - 11, L.Top + 2, C.Right - 1, L.Bottom - 1);
}

void TKxTFGVTextControl::DrawDDButton(TCanvas* ACanvas) {
  const TRect& R = FDDBtnRect;
  FillSolid(ACanvas, R, clBtnFace);
  DrawArrow(ACanvas, R, dirDown);
  ACanvas->Pen()->SetColor(clBlack);
  ACanvas->Polyline({TPoint(R.Left, R.Top), TPoint(R.Right - 1, R.Top),
                     TPoint(R.Right - 1, R.Bottom - 1), TPoint(R.Left, R.Bottom - 1),
                     TPoint(R.Left, R.Top)});
}

void TKxTFGVTextControl::DrawArrow(TCanvas* ACanvas, const TRect& ARect, TKxTFDirection Direction) {
  const Integer Wd = ARect.Width(), Ht = ARect.Height();
  // W is the length of the longest row, made odd so that the arrow ends in a single pixel, and N
  // is the number of rows. A width of 10 gives W = 7 and N = 4, so rows of 7, 5, 3 and 1 pixels. A
  // width of 2 or less draws nothing. Size comes from the width in all four directions; the height
  // just centres the arrow.
  Integer W = Wd - 2;
  if (W % 2 == 0) --W;
  const Integer N = (W + 1) / 2;
  ACanvas->Pen()->SetColor(clBlack);
  Integer X, Y;
  switch (Direction) {
    case dirUp:
    case dirDown: {
      X = Wd / 2 + ARect.Left - W / 2;
      const bool Up = Direction == dirUp;
      // Starts at the longest row and walks towards the tip. For N = 4 and a height of 12, the
      // down arrow fills rows 5 to 8 below Top, the up arrow rows 7 back to 4.
      Y = Up ? Ht / 2 + ARect.Top + N / 2 - 1 : Ht / 2 + ARect.Top - N / 2 + 1;
      for (Integer I = N; I >= 1; --I) {
        ACanvas->MoveTo(X, Y);
        // The end point is not drawn, so this paints 2 * I - 1 pixels. X moves in by one for each
        // row, which takes a pixel off both ends.
        ACanvas->LineTo(X + 2 * I - 1, Y);
        ++X;
        Y += Up ? -1 : 1;
      }
      break;
    }
    case dirLeft:
    case dirRight: {
      const bool Left = Direction == dirLeft;
      // The same arrow turned on its side: columns instead of rows, from the longest one towards
      // the tip.
      X = Left ? Wd / 2 + ARect.Left + N / 2 : Wd / 2 + ARect.Left - N / 2;
      Y = Ht / 2 + ARect.Top - W / 2;
      for (Integer I = N; I >= 1; --I) {
        ACanvas->MoveTo(X, Y);
        ACanvas->LineTo(X, Y + 2 * I - 1);
        X += Left ? -1 : 1;
        ++Y;
      }
      break;
    }
  }
}

void TKxTFGVTextControl::SetMouseLine(Integer Line) {
  // Mouse moves within one line stop here; without this each of them would repaint the control.
  if (Line == FMouseLine) return;
  FMouseLine = Line;
  UpdateDDBtnRect();
  Invalidate();
}

void TKxTFGVTextControl::SetShowDDButton(bool Value) {
  if (Value == FShowDDButton) return;
  FShowDDButton = Value;
  Invalidate();
}

// RelLine is an index into the appointment list. Points above or below the lines give an index out
// of range, which yields null instead of reaching GetAppt.
TKxTFAppt* TKxTFGVTextControl::FindApptAtLine(Integer RelLine) {
  if (!FViewer || RelLine < 0 || RelLine >= FViewer->ApptCount()) return nullptr;
  return FViewer->GetAppt(RelLine);
}

// The reverse of FindApptAtLine, by a linear search; -1 when the current cell does not list the
// appointment.
Integer TKxTFGVTextControl::GetApptRelLineNum(TKxTFAppt* Appt) {
  if (!Appt || !FViewer) return -1;
  for (Integer I = 0, N = FViewer->ApptCount(); I < N; ++I)
    if (FViewer->GetAppt(I) == Appt) return I;
  return -1;
}

TKxTFAppt* TKxTFGVTextControl::GetApptAt(Integer X, Integer Y) {
  // Needed because integer division rounds towards zero: with lines of 15, a Y of -5 would give 0
  // and hit the top line.
  if (Y < 0) return nullptr;
  return FindApptAtLine(GetTopLine() + Y / CalcLineHeight());
}

// X and Y are client coordinates of the glance; they go through screen coordinates to become the
// control's own.
TKxTFAppt* TKxTFGVTextControl::GetApptAccel(Integer X, Integer Y) {
  TKxTFCustomGlance* G = GetGlanceControl();
  if (!G) return nullptr;
  const TPoint P = ScreenToClient(G->ClientToScreen(TPoint(X, Y)));
  return GetApptAt(P.X, P.Y);
}

void TKxTFGVTextControl::MouseAccel(Integer X, Integer Y) {
  if (!FViewer) return;
  // A point without an appointment leaves the selection as it is, but the click is still reported.
  if (TKxTFAppt* A = GetApptAccel(X, Y)) FViewer->SetSelAppt(A);
  DoViewerClick();
}

String TKxTFGVTextControl::GetStartEndString(TKxTFAppt* Appt) {
  TKxTFCustomGlance* G = GetGlanceControl();
  // Without a glance the system's short date ("ddddd") and short time ("t") formats apply.
  const String DF = G ? G->GetDateFormat() : String("ddddd");
  const String TF = G ? G->GetTimeFormat() : String("t");
  const TDateTime D = std::trunc(FViewer ? FViewer->GetDate() : 0);
  // Dates are left out just when the appointment starts and ends on the viewer's day. One that
  // runs past midnight shows both dates, so that its end time cannot be misread. The truncation
  // drops any time part of the viewer's date before comparing.
  const bool Dates = !(Appt->StartDate() == D && Appt->EndDate() == D);
  String S;
  if (Dates) S += FormatDateTime(DF, Appt->StartDate()) + " ";
  S += FormatDateTime(TF, Appt->StartTime()) + " - ";
  if (Dates) S += FormatDateTime(DF, Appt->EndDate()) + " ";
  return S + FormatDateTime(TF, Appt->EndTime());
}

void TKxTFGVTextControl::PaintTo(TCanvas* ACanvas, TKxTFGlTxtVwDrawInfo DrawInfo) {
  if (!FViewer) return;
  // Every count below depends on the current cell, so the viewer moves first. It is not moved back
  // here; the viewer's own PaintTo does that for the glance.
  FViewer->SetTo(DrawInfo.Cell);
  const TRect& Area = DrawInfo.Rect;
  FillSolid(ACanvas, Area, DrawInfo.Color);
  if (DrawInfo.Font) {
    ACanvas->SetFont(DrawInfo.Font);
    // The control's canvas gets the font as well, since line heights are measured there even when
    // the drawing goes to another canvas.
    Canvas()->SetFont(DrawInfo.Font);
  }
  // Remembered so that each line starts from the cell's colours, whatever the selection or an
  // OnDrawAppt handler set for the line before.
  const TColor Brush = ACanvas->Brush()->GetColor(), Ink = ACanvas->Font()->GetColor();
  const bool Designing = ComponentState().Contains(csDesigning);
  const Integer LH = CalcLineHeight();
  const Integer Count = FViewer->ApptCount();
  const Integer Top = GetTopLine();
  // The smaller of the lines that fit and the appointments left from the top line on: 4 lines, 10
  // appointments and top 8 give min(3, 1) + 1 = 2. A form in design shows three sample lines
  // instead.
  Integer Lines = Designing ? 3 : std::min(ViewableLines() - 1, Count - Top - 1) + 1;
  // The list may have shrunk since it was scrolled: top 5 with 3 appointments left gives a
  // negative count, which becomes no lines.
  Lines = std::max<Integer>(Lines, 0);
  const Integer AbsCount = AbsLineCount();
  TKxTFAppt* Sel = FViewer->GetSelAppt();
  for (Integer I = 0; I < Lines; ++I) {
    ACanvas->Brush()->SetColor(Brush);
    ACanvas->Font()->SetColor(Ink);
    TRect R(Area.Left, Area.Top + I * LH, Area.Right, 0);
    R.Bottom = std::min(R.Top + LH, Area.Bottom);
    TKxTFAppt* A = nullptr;
    String Text;
    if (Designing) {
      Text = "Appt " + IntToStr(I);
    } else {
      Integer Index = AbsToRel(I);
      // Keeps GetAppt within the list. Index 0 exists, because the loop runs only when at least
      // one appointment is left from the top line on.
      if (Index < 0 || Index >= Count) Index = 0;
      A = FViewer->GetAppt(Index);
      if (FViewer->GetShowStartEnd()) Text = GetStartEndString(A) + ": ";
      Text += OneLine(A->GetDescription());
    }
    if (A && A == Sel) {
      FillSolid(ACanvas, R, FViewer->GetSelApptAttr()->GetColor());
      ACanvas->Font()->SetColor(FViewer->GetSelApptAttr()->GetFontColor());
      // The selected line gets a rule above and below, left out where it would fall on the top
      // edge or on the last row of the control.
      if (I != 0) {
        ACanvas->MoveTo(R.Left, R.Top);
        ACanvas->LineTo(R.Right, R.Top);
      }
      if (I != AbsCount - 1) {
        ACanvas->MoveTo(R.Left, R.Bottom - 1);
        ACanvas->LineTo(R.Right, R.Bottom - 1);
      }
    } else if (A && A->GetColor() != clDefault) {
      // An appointment coloured clDefault keeps the background already filled for the cell.
      FillSolid(ACanvas, R, A->GetColor());
    }
    bool Handled = false;
    // The handler runs after the line's background is filled and before the text, so it can draw
    // over the first and, by setting Handled, suppress the second. At design time it receives a
    // null appointment.
    FViewer->DoDrawAppt(ACanvas, DrawInfo, A, R, Handled);
    if (!Handled) {
      TRect T = R;
      InflateRect(T, -1, -1);
      const TBrushStyle Style = ACanvas->Brush()->GetStyle();
      // A clear brush lets the text stand on the line's colour instead of filling its own
      // background. The old style is put back for the drawing that follows.
      ACanvas->Brush()->SetStyle(bsClear);
      ACanvas->TextRect(T, Text, TTextFormat{tfLeft, tfTop, tfSingleLine, tfNoPrefix});
      ACanvas->Brush()->SetStyle(Style);
    }
  }
  if (Designing) return;
  // The drop button follows the mouse over the control, so it is drawn only in the control's own
  // paint and not when the glance paints a cell through here.
  if (!FPaintingElsewhere && FRelLineNum >= 0 && FRelLineNum < Count && FMouseInControl &&
      FShowDDButton)
    DrawDDButton(ACanvas);
  // Drawn last, so that the buttons lie on top of the lines.
  const TRect Up = ScrollUpBtnRect(Area), Dn = ScrollDnBtnRect(Area);
  if (!IsRectEmpty(Up)) DrawScrollUpBtn(ACanvas, Up);
  if (!IsRectEmpty(Dn)) DrawScrollDnBtn(ACanvas, Dn);
}

void TKxTFGVTextControl::Paint() {
  if (!FViewer || !FViewer->GlanceControl()) return;
  FViewer->SetTo(FViewer->PhysicalCell());
  if (!FViewer->Cell()) return;
  TKxTFGlTxtVwDrawInfo DI = FViewer->GetDrawInfo(FViewer->Cell());
  // The draw info carries the cell's body rectangle for painting on the glance; the control's own
  // canvas needs its client area instead.
  DI.Rect = GetClientRect();
  // Cleared just for this call. The catch block sets it again, since an exception from an
  // OnDrawAppt handler would otherwise let later cell paints draw the drop button.
  FPaintingElsewhere = false;
  try {
    PaintTo(Canvas(), DI);
  } catch (...) {
    FPaintingElsewhere = true;
    throw;
  }
  FPaintingElsewhere = true;
}

// The viewer answers about the cell it sits on while the user works in it.
void TKxTFGVTextControl::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TKxExCustomControl::MouseDown(Button, Shift, X, Y);
  if (!FViewer) return;
  FViewer->SetTo(FViewer->PhysicalCell());
  // Comes before SetFocus, because taking the focus runs DoEnter, which selects the appointment at
  // FRelLineNum.
  CalcPointInfo(X, Y);
  if (CanFocus() && !Focused()) SetFocus();
  FScrolled = false;
  const TRect C = GetClientRect();
  const TPoint P(X, Y);
  // The scroll buttons lie over the lines, so they are tested first and a press on them selects
  // nothing.
  if (PtInRect(ScrollDnBtnRect(C), P)) {
    Scroll(+1);
  } else if (PtInRect(ScrollUpBtnRect(C), P)) {
    Scroll(-1);
  } else {
    TKxTFAppt* A = FindApptAtLine(FRelLineNum);
    if (A && A != FViewer->GetSelAppt()) {
      FViewer->SetSelAppt(A);
      Click();
    }
    // The button shows only on a line that holds an appointment.
    const bool InDD = FShowDDButton && A && PtInRect(FDDBtnRect, P);
    if (InDD) {
      // Opens the editor before the event fires, so a handler finds the edit already started. The
      // event gets the row on screen, not the index into the list.
      EditAppt(FViewer->Cell(), FRelLineNum, A);
      FViewer->LineDDClick(FMouseLine);
    } else {
      // The first click of a double click may move the control to the clicked cell, so the second
      // arrives here as an ordinary press. A press within the double click time after a move
      // therefore counts as a double click: with 500 ms allowed, one 200 ms after the move does.
      if (FMoveTime != 0 && GetTickCount() - FMoveTime < GetDoubleClickTime()) DoViewerDblClick();
      FMoveTime = 0;
      TKxTFCustomGlance* G = GetGlanceControl();
      if (A && !FDblClickHandled && G) {
        // The drag carries the glance's selected appointment: the one
        // picked here.
        G->SetSelAppt(A);
        // BeginDrag(false) waits until the mouse has moved a little, so a plain click does not
        // become a drag. After a handled double click no drag is prepared at all.
        G->BeginDrag(false);
      }
    }
  }
  FDblClickHandled = false;
}

void TKxTFGVTextControl::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TKxExCustomControl::MouseMove(Shift, X, Y);
  if (!FViewer) return;
  FViewer->SetTo(FViewer->PhysicalCell());
  CalcPointInfo(X, Y);
  // Must follow CalcPointInfo, whose line number places the drop button.
  SetMouseLine(FAbsLineNum);
  if (TKxTFCustomGlance* G = GetGlanceControl()) {
    const TPoint P = G->ScreenToClient(ClientToScreen(TPoint(X, Y)));
    G->CheckViewerApptHint(P.X, P.Y);
  }
}

void TKxTFGVTextControl::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TKxExCustomControl::MouseUp(Button, Shift, X, Y);
}

void TKxTFGVTextControl::MouseEnter(TControl* AControl) {
  FMouseInControl = true;
  TKxExCustomControl::MouseEnter(AControl);
  // The drop button is drawn only while the mouse is inside, so entering and leaving both need a
  // repaint.
  Invalidate();
}

void TKxTFGVTextControl::MouseLeave(TControl* AControl) {
  FMouseInControl = false;
  TKxExCustomControl::MouseLeave(AControl);
  Invalidate();
}

void TKxTFGVTextControl::Click() { DoViewerClick(); }

void TKxTFGVTextControl::DblClick() {
  if (FScrolled) return;
  TKxExCustomControl::DblClick();
  DoViewerDblClick();
}

void TKxTFGVTextControl::DoEnter() {
  TKxExCustomControl::DoEnter();
  if (!FViewer) return;
  // Selects the line of the last recorded mouse position; where that holds no appointment, the
  // selection is cleared.
  FViewer->SetSelAppt(FindApptAtLine(FRelLineNum));
  DoViewerEnter();
}

void TKxTFGVTextControl::DoExit() {
  TKxExCustomControl::DoExit();
  SetMouseLine(-1);
}

// The keys scroll the lines and leave the selection alone. Deltas may overshoot, since SetTopLine
// limits the result.
void TKxTFGVTextControl::KeyDown(Word& Key, TShiftState Shift) {
  TKxExCustomControl::KeyDown(Key, Shift);
  if (!FViewer || Shift.Contains(ssAlt)) return;
  FViewer->SetTo(FViewer->PhysicalCell());
  Integer Delta = 0;
  switch (Key) {
    case VK_UP: Delta = -1; break;
    case VK_DOWN: Delta = 1; break;
    // At least one line, so that paging still moves in a cell too low to show a whole line.
    case VK_PRIOR: Delta = -std::max<Integer>(FullViewableLines(), 1); break;
    case VK_NEXT: Delta = std::max<Integer>(FullViewableLines(), 1); break;
    case VK_HOME: Delta = -GetTopLine(); break;
    // Aims one past the end and is cut back: with 10 appointments and top 3, the delta of 7 gives
    // 10, which becomes 9, so the last appointment ends up at the top.
    case VK_END: Delta = LineCount() - GetTopLine(); break;
    default: return;
  }
  Key = 0;
  SetTopLine(GetTopLine() + Delta);
}

void TKxTFGVTextControl::GetDlgCode(TDlgCodes& Code) {
  Code -= TDlgCodes{dgcNative};
  // Asks for the arrow keys, which would otherwise move the focus to another control instead of
  // reaching KeyDown.
  Code += TDlgCodes{dgcArrows};
}

void TKxTFGVTextControl::DragOver(TObject* Source, Integer X, Integer Y, TDragState State,
                                  bool& Accept) {
  TKxExCustomControl::DragOver(Source, X, Y, State, Accept);
  // Out of the way, so that the drop reaches the glance.
  if (FViewer && dynamic_cast<TKxTFControl*>(Source)) FViewer->SetVisible(false);
}

// PaintTo fills the whole area itself, so erasing beforehand would only add flicker.
bool TKxTFGVTextControl::DoEraseBackground(TCanvas*, LPARAM) { return false; }

void TKxTFGVTextControl::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  // Records when the control last changed position, for the double click test in MouseDown; a
  // change of size alone gives 0. It has to run before the inherited call, which overwrites the
  // old position.
  FMoveTime = ALeft == GetLeft() && ATop == GetTop() ? 0 : GetTickCount();
  TKxExCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TKxTFGVTextControl::EditAppt(TKxTFGlanceCell* Cell, Integer RelLineNum, TKxTFAppt* Appt) {
  if (!FViewer || !Appt || !FCanEdit) return;
  TKxTFCustomGlance* G = GetGlanceControl();
  if (!G) return;
  FViewer->MoveTo(Cell);
  // Only a line of the control: one below it would give an editor of no
  // height that takes the keys unseen.
  const Integer Line = RelToAbs(RelLineNum);
  if (Line < 0 || Line >= AbsLineCount()) return;
  // The editor is a child of the control and cannot show or take the focus while the control is
  // hidden.
  if (!GetVisible()) FViewer->SetVisible(true);
  // Either the editor covers the whole control and wraps its text, or it lies on the appointment's
  // line as a framed single row.
  if (FViewer->GetEditorAlign() == eaCell) {
    const TRect R = GetClientRect();
    FEditor->SetWordWrap(true);
    FEditor->SetBorderStyle(bsNone);
    FEditor->SetBounds(R.Left, R.Top, R.Width(), R.Height());
  } else {
    const TRect R = LineRect(Line);
    FEditor->SetWordWrap(false);
    FEditor->SetBorderStyle(bsSingle);
    FEditor->SetBounds(R.Left, R.Top, R.Width(), R.Height());
  }
  FEditor->FAppt = Appt;
  // Kept beside the pointer so that FinishEditAppt can tell whether the appointment still exists.
  FEditorApptID = Appt->ID();
  FEditor->FCancelled = false;
  FEditor->SetColor(FViewer->GetSelApptAttr()->GetColor());
  FEditor->GetFont()->Assign(G->GetSelCellAttr()->GetFont());
  // Set after the font is assigned, because Assign copies the colour too.
  FEditor->GetFont()->SetColor(FViewer->GetSelApptAttr()->GetFontColor());
  FEditor->SetText(Appt->GetDescription());
  FEditor->SetVisible(true);
  if (FEditor->CanFocus()) FEditor->SetFocus();
  FEditor->SetSelStart(0);
  FEditor->SetSelLength(0);
}

bool TKxTFGVTextControl::Editing() const { return FEditor->GetVisible(); }

// Ends an edit by saving it; Ctrl+Enter, loss of focus, a change of glance and the viewer's
// destructor all come through here. With no appointment held it just hides the editor.
void TKxTFGVTextControl::FinishEditAppt() {
  TKxTFAppt* A = LiveAppt(GetGlanceControl(), FEditor->FAppt, FEditorApptID);
  // One deleted meanwhile left every schedule: writing would post it again.
  if (A && A->ScheduleCount() == 0) A = nullptr;
  // Cleared before hiding, so that the nested call from the editor's DoExit writes nothing.
  FEditor->FAppt = nullptr;
  // Hidden first: leaving the editor finishes an edit too.
  FEditor->SetVisible(false);
  // Written last, when the edit is already closed, so that whatever reacts to the change does not
  // find it still open.
  if (A) A->SetDescription(FEditor->GetText());
}

void TKxTFGVTextControl::CancelEditAppt() {
  if (!Editing()) return;
  // Read before hiding, which takes the focus away.
  const bool HadFocus = FEditor->Focused();
  FEditor->FCancelled = true;
  FEditor->FAppt = nullptr;
  FEditor->SetVisible(false);
  // DoExit resets the flag only if the editor had the focus, so it is reset here for the other
  // case.
  FEditor->FCancelled = false;
  if (HadFocus && CanFocus()) SetFocus();
}

void TKxTFGVTextControl::DoViewerClick() {
  if (FViewer) FViewer->DoClick();
}

void TKxTFGVTextControl::DoViewerDblClick() {
  if (FScrolled || !FViewer) return;
  FViewer->DoDblClick();
  // Tells MouseDown not to prepare a drag for the same press; it is cleared at the end of that
  // press.
  FDblClickHandled = true;
}

void TKxTFGVTextControl::DoViewerEnter() {
  if (FViewer) FViewer->DoEnter();
}

// ---------------------------------------------------------------------------
// Text viewer
// ---------------------------------------------------------------------------
TKxTFGlanceTextViewer::TKxTFGlanceTextViewer(TComponent* AOwner)
    : TKxTFGlanceViewer(AOwner), FSelApptAttr(std::make_unique<TKxTFTxtVwApptAttr>()) {
  FTextControl = new TKxTFGVTextControl(this);
  FTextControl->SetVisible(false);
  FTextControl->SetCanEdit(GetInPlaceEdit());
  FSelApptAttr->OnChange = TNotifyEvent::Bind<&TKxTFGlanceTextViewer::SelApptAttrChange>(this);
}

TKxTFGlanceTextViewer::~TKxTFGlanceTextViewer() {
  // Unhooked first, so that the colours cannot call back into a viewer being torn down.
  FSelApptAttr->OnChange = TNotifyEvent();
  // An open edit is stored, as when the glance lets the viewer go.
  if (FTextControl && FTextControl->Editing()) FTextControl->FinishEditAppt();
  delete FTextControl;
  FTextControl = nullptr;
}

void TKxTFGlanceTextViewer::Notification(TComponent* AComponent, TOperation Operation) {
  TKxTFGlanceViewer::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // The control may be freed before the viewer, hence the null tests on FTextControl throughout
  // this class.
  if (AComponent == FTextControl) FTextControl = nullptr;
  // The inherited call may already have cleared FGlanceControl, so a missing glance counts as well
  // as the one being removed.
  if (AComponent == FGlanceControl || !FGlanceControl) FSelAppt = nullptr;
}

void TKxTFGlanceTextViewer::SetGlanceControl(TKxTFCustomGlance* Value) {
  TKxTFCustomGlance* Old = FGlanceControl;
  if (Old == Value) return;
  // One glance at a time: another glance taking the viewer lets the old one go.
  if (Old && Value && Old->GetViewer() == this) Old->SetViewer(nullptr);
  // Has to happen while the old glance is still attached: FinishEditAppt looks the appointment up
  // in that glance's schedule manager and would drop the text without it.
  if (FTextControl && FTextControl->Editing()) FTextControl->FinishEditAppt();
  TKxTFGlanceViewer::SetGlanceControl(Value);
  // Top lines are stored by column and row, and the selection belongs to the old glance, so
  // neither means anything for another one.
  FTopLines.Clear();
  FSelAppt = nullptr;
  if (!FTextControl) return;
  if (!Value) FTextControl->SetVisible(false);
  FTextControl->SetParent(Value);
}

void TKxTFGlanceTextViewer::SetInplaceEdit(bool Value) {
  TKxTFGlanceViewer::SetInplaceEdit(Value);
  if (!FTextControl) return;
  // Editing switched off stops an open edit: what was typed is dropped.
  if (!Value) FTextControl->CancelEditAppt();
  FTextControl->SetCanEdit(Value);
  FTextControl->Invalidate();
}

void TKxTFGlanceTextViewer::SetVisible(bool Value) {
  // Without a glance the control has no parent to show in, so it stays hidden whatever is asked.
  if (FTextControl) FTextControl->SetVisible(Value && FGlanceControl);
}

void TKxTFGlanceTextViewer::MouseAccel(Integer X, Integer Y) {
  if (FTextControl) FTextControl->MouseAccel(X, Y);
}

void TKxTFGlanceTextViewer::FinishEditAppt() {
  if (FTextControl) FTextControl->FinishEditAppt();
}

bool TKxTFGlanceTextViewer::Editing() { return FTextControl && FTextControl->Editing(); }

bool TKxTFGlanceTextViewer::CanEdit() {
  return FTextControl && FTextControl->GetCanEdit() && GetInPlaceEdit();
}

// The glance paints every cell's lines through the viewer: what changes
// them (line spacing, grouping, a top line, the selection and its colours)
// repaints the glance as well as the control.
void TKxTFGlanceTextViewer::Refresh() {
  if (FTextControl) FTextControl->Invalidate();
  if (FGlanceControl) FGlanceControl->Invalidate();
}

void TKxTFGlanceTextViewer::Realign() {
  if (!FGlanceControl || !FTextControl) return;
  // Moving the control through SetBounds also records the time that MouseDown uses to recognise a
  // double click.
  const TRect R = CalcBoundsRect(FCell);
  FTextControl->SetBounds(R.Left, R.Top, R.Width(), R.Height());
}

TKxTFGlTxtVwDrawInfo TKxTFGlanceTextViewer::GetDrawInfo(TKxTFGlanceCell* Cell) {
  // Callers need a glance attached; the control's Paint checks for one before asking.
  if (!FGlanceControl) throw EGlanceViewerError(RsEGlanceControlNotAssigned);
  TKxTFGlTxtVwDrawInfo DI;
  DI.Cell = Cell;
  TKxTFGlanceCellAttr* A = FGlanceControl->GetCellAttr(Cell);
  DI.Font = A->GetFont();
  DI.Color = A->GetColor();
  DI.Rect = FGlanceControl->CalcCellBodyRect(Cell, FGlanceControl->CellIsSelected(Cell), false);
  return DI;
}

void TKxTFGlanceTextViewer::PaintTo(TCanvas* ACanvas, TKxTFGlanceCell* Cell) {
  if (!FTextControl) return;
  const TKxTFGlTxtVwDrawInfo DI = GetDrawInfo(Cell);
  // The glance paints every cell through the viewer; the viewer goes back
  // to answering about its own cell afterwards.
  TKxTFGlanceCell* Saved = FCell;
  try {
    FTextControl->PaintTo(ACanvas, DI);
  } catch (...) {
    FCell = Saved;
    throw;
  }
  FCell = Saved;
}

TKxTFAppt* TKxTFGlanceTextViewer::GetApptAt(Integer X, Integer Y) {
  return FTextControl ? FTextControl->GetApptAt(X, Y) : nullptr;
}

// Builds the key for the top line list, such as "2,3" for column 2, row 3. A subcell gets "2,3S",
// so that it scrolls apart from a main cell with the same column and row.
String TKxTFGlanceTextViewer::GetCellString(TKxTFGlanceCell* Cell) {
  if (!Cell) return String();
  String S = IntToStr(Cell->GetColIndex()) + "," + IntToStr(Cell->GetRowIndex());
  if (Cell->IsSubCell()) S += "S";
  return S;
}

Integer TKxTFGlanceTextViewer::GetTopLine(TKxTFGlanceCell* Cell) const {
  const Integer I = FTopLines.IndexOf(GetCellString(Cell));
  // The number itself is stored in the list's object slot and is no pointer to anything. A cell
  // without an entry is unscrolled.
  return I < 0 ? 0 : Integer(reinterpret_cast<intptr_t>(FTopLines.GetObject(I)));
}

void TKxTFGlanceTextViewer::SetTopLine(TKxTFGlanceCell* Cell, Integer Value) {
  TKxTFGlanceCell* Saved = FCell;
  // ApptCount answers for the current cell, so the viewer moves there for the count and goes back
  // even if counting throws.
  FCell = Cell;
  Integer Count = 0;
  try {
    Count = ApptCount();
  } catch (...) {
    FCell = Saved;
    throw;
  }
  FCell = Saved;
  // Keeps at least the last appointment in view: with 5 of them, 9 becomes 4 and -1 becomes 0. An
  // empty cell gives 0.
  Value = std::min(std::max<Integer>(Value, 0), std::max<Integer>(Count - 1, 0));
  // The lines are about to move under the mouse, so the hint is checked again with a point outside
  // the glance.
  if (FGlanceControl) FGlanceControl->CheckViewerApptHint(-1, -1);
  const String Key = GetCellString(Cell);
  const Integer I = FTopLines.IndexOf(Key);
  TObject* Obj = reinterpret_cast<TObject*>(intptr_t(Value));
  // Zero is stored as no entry, so the list holds scrolled cells alone and GetTopLine falls back
  // to 0 for the others.
  if (I >= 0 && Value == 0)
    FTopLines.Delete(I);
  else if (I >= 0)
    FTopLines.PutObject(I, Obj);
  else if (Value != 0)
    FTopLines.AddObject(Key, Obj);
  Refresh();
}

void TKxTFGlanceTextViewer::ResetTopLines() {
  FTopLines.Clear();
  if (FGlanceControl) FGlanceControl->Invalidate();
}

void TKxTFGlanceTextViewer::SetSelAppt(TKxTFAppt* Appt) {
  FSelAppt = Appt;
  // Taken now, while the pointer is valid; GetSelAppt later uses it to reject an appointment that
  // is gone.
  FSelApptID = Appt ? Appt->ID() : String();
  Refresh();
}

TKxTFAppt* TKxTFGlanceTextViewer::GetSelAppt() const {
  return LiveAppt(FGlanceControl, FSelAppt, FSelApptID);
}

void TKxTFGlanceTextViewer::EditAppt(TKxTFGlanceCell* Cell, Integer RelLineNum, TKxTFAppt* Appt) {
  if (FTextControl) FTextControl->EditAppt(Cell, RelLineNum, Appt);
}

void TKxTFGlanceTextViewer::DoDrawAppt(TCanvas* ACanvas, const TKxTFGlTxtVwDrawInfo& DrawInfo,
                                       TKxTFAppt* Appt, const TRect& Rect, bool& Handled) {
  if (OnDrawAppt) OnDrawAppt(this, ACanvas, DrawInfo, Appt, Rect, Handled);
}

void TKxTFGlanceTextViewer::SetLineSpacing(Integer Value) {
  if (Value == FLineSpacing) return;
  FLineSpacing = Value;
  Change();
}

void TKxTFGlanceTextViewer::SetShowStartEnd(bool Value) {
  if (Value == FShowStartEnd) return;
  FShowStartEnd = Value;
  // While the form loads, the value is just stored, without repainting.
  if (ComponentState().Contains(csLoading)) return;
  if (FGlanceControl) FGlanceControl->Invalidate();
  Refresh();
}

bool TKxTFGlanceTextViewer::GetShowLineDDButton() const {
  // The setting lives in the text control, so it reads as false once that is gone.
  return FTextControl && FTextControl->GetShowDDButton();
}

void TKxTFGlanceTextViewer::SetShowLineDDButton(bool Value) {
  if (FTextControl) FTextControl->SetShowDDButton(Value);
}

void TKxTFGlanceTextViewer::SelApptAttrChange(TObject*) { Refresh(); }

void TKxTFGlanceTextViewer::LineDDClick(Integer LineNum) {
  if (OnLineDDClick) OnLineDDClick(this, LineNum);
}

void TKxTFGlanceTextViewer::DoDblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TKxTFGlanceTextViewer::DoClick() {
  if (OnClick) OnClick(this);
}

void TKxTFGlanceTextViewer::DoEnter() {
  if (OnEnter) OnEnter(this);
}

}  // namespace kx
