// The sticky note and its sizing frame.
#include "KxSticker.h"

#include <algorithm>
#include <memory>

#include "KxBrennConst.h"
#include "KxComponent.h"
#include "KxThemes.h"
#include "TypInfo.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/ComponentWatch.h"
#include "vcl/StdCtrls.h"

namespace kx {

// Paints a note with three press zones and runs the frame that moves and sizes it. A left press on
// the strip goes through MouseDown, which creates a frame, opens the text editor or opens the
// colour dialog; a changed text, font or colour then invalidates the note so that Paint shows it.
// The frame is a sibling window owned by the note's parent, and its bounds lead: BoundsChanged and
// WMMove limit them through KeepInReach, then FollowSizer copies them to the note. The frame
// deletes itself through a posted CM_RELEASE once it loses the focus or the note is freed.
VCL_CLASS_EX(TKxSticker, TKxExGraphicControl, &DefaultFactory<TKxSticker>, {
  using C = TKxSticker;
  Published<C>(Rec)
      .RedeclareDefaults({{"Width", 65}, {"Height", 65}})
      .Prop("StickColor", &C::GetStickColor, &C::SetStickColor).Type(TypeInfoColor()).Default(0x00FFFF);
})

VCL_CLASS_EX(TKxStickSizer, TKxExCustomControl, nullptr, (void)0)

namespace {
bool StickerDesigning(const TComponent* C) { return C->ComponentState().Contains(csDesigning); }
}  // namespace

// ---------------------------------------------------------------------------
// The note
// ---------------------------------------------------------------------------
TKxSticker::TKxSticker(TComponent* AOwner) : TKxExGraphicControl(AOwner) { SetBounds(Left(), Top(), 65, 65); }

void TKxSticker::SetStickColor(TColor V) {
  if (V == FStickColor) return;
  FStickColor = V;
  Invalidate();
}

void TKxSticker::TextChanged() {
  TKxExGraphicControl::TextChanged();
  Invalidate();
}

void TKxSticker::FontChanged() {
  TKxExGraphicControl::FontChanged();
  Invalidate();
}

void TKxSticker::Paint() {
  TKxExGraphicControl::Paint();
  TCanvas* C = Canvas();
  const Integer W = Width(), H = Height(), T = H / 3;
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(FStickColor);
  C->FillRect(TRect(15, 0, W, H));
  C->Brush()->SetColor(clSilver);
  C->FillRect(TRect(0, 0, 15, H));
  C->Pen()->SetStyle(psSolid);
  C->Pen()->SetWidth(1);
  // Four pairs of a white and a coloured line, from x = 3 and 4 to x = 12 and 13, so the grip
  // stays inside the 15 pixel strip.
  auto Grip = [&](Integer Y0, Integer Y1, TColor Color) {
    for (Integer I = 1; I <= 4; ++I) {
      C->Pen()->SetColor(clWhite);
      C->MoveTo(3 * I, Y0);
      C->LineTo(3 * I, Y1);
      C->Pen()->SetColor(Color);
      C->MoveTo(3 * I + 1, Y0);
      C->LineTo(3 * I + 1, Y1);
    }
  };
  // At height 65, T is 21 and the grips cover y 3 to 18, 23 to 39 and 44 to 61, as LineTo leaves
  // out its end point.
  Grip(3, T - 2, clBtnShadow);
  Grip(T + 2, 2 * T - 2, clNavy);
  Grip(2 * T + 2, H - 3, clMaroon);
  // A clear brush keeps the text from painting a background box over the note's colour.
  C->Brush()->SetStyle(bsClear);
  C->SetFont(GetFont());
  String S = GetText();
  TRect R(15, 0, W, H);
  C->DC()->DrawText(S, R, DT_WORDBREAK | DT_LEFT | DT_TOP);
}

void TKxSticker::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TComponentWatch Watch(this);  // OnMouseDown may free the note
  TKxExGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Watch.Gone() || Button != mbLeft || X < 0 || X >= 20 || Y < 0) return;
  // Same thirds as in Paint: at height 65 a press at y 0 to 20 frames the note, 21 to 41 edits it
  // and 42 or below picks the colour, so the rounding remainder falls to the last zone. The press
  // area is 20 pixels wide, 5 more than the painted strip.
  const Integer T = Height() / 3;
  if (Y < T) {
    // The parent owns the frame and the frame deletes itself, so no pointer is kept here. Without
    // a parent there is no window to hold it and the press does nothing.
    if (TWinControl* P = GetParent()) new TKxStickSizer(P, this);
  } else if (Y < 2 * T) {
    // The note may be freed while the editor runs its message loop, so the result is held in a
    // local and the watch is asked before the note is touched again.
    const String S = CaptionDialog(GetText());
    if (!Watch.Gone()) SetText(S);
  } else if (Y < ClientHeight()) {
    // Not owned by the note: the note may go while the dialog is up.
    std::unique_ptr<TColorDialog> D(new TColorDialog(nullptr));
    D->SetColor(FStickColor);
    if (D->Execute() && !Watch.Gone()) SetStickColor(D->GetColor());
  }
}

void TKxSticker::MouseEnter(TControl* AControl) {
  if (!StickerDesigning(this)) TKxExGraphicControl::MouseEnter(AControl);
}

void TKxSticker::MouseLeave(TControl* AControl) {
  if (StickerDesigning(this)) return;
  Screen->SetCursor(crDefault);
  TKxExGraphicControl::MouseLeave(AControl);
}

// Uses no member of the note, so it can still finish when the note is freed during ShowModal. The
// memo belongs to the form; its text is read into the result before F is destroyed.
String TKxSticker::CaptionDialog(const String& Caption) {
  // Not owned by the note: the note may go while the editor is up.
  std::unique_ptr<TKxForm> F(CreateNewForm<TKxForm>(nullptr));
  F->SetBounds(0, 0, 350, 200);
  F->SetBorderStyle(bsDialog);
  F->SetCaption(RsEditStickerCaption);
  auto* M = new TMemo(F.get());
  M->SetParent(F.get());
  M->SetAlign(alClient);
  M->GetFont()->SetSize(10);
  M->SetScrollBars(ssVertical);
  M->SetText(Caption);
  F->SetPosition(poDesktopCenter);
  F->ShowModal();
  return M->GetText();
}

// ---------------------------------------------------------------------------
// The sizing frame
// ---------------------------------------------------------------------------
TKxStickSizer::TKxStickSizer(TComponent* AOwner, TControl* AControl) : TKxExCustomControl(AOwner), FControl(AControl) {
  OnExit = [this](TObject* S) { SizerControlExit(S); };
  // Asks for the opRemove call that Notification waits for; without it FControl would dangle once
  // the note is freed.
  FControl->FreeNotification(this);
  // 2 pixels more on each side: a 65 by 65 note gets a 69 by 69 frame. FollowSizer takes the same
  // margin off again, so the two must change together.
  SetBounds(FControl->Left() - 2, FControl->Top() - 2, FControl->Width() + 4, FControl->Height() + 4);
  ComputeHandles();
  SetParent(FControl->GetParent());
}

void TKxStickSizer::Notification(TComponent* AComponent, TOperation Operation) {
  TKxExCustomControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FControl) {
    // The note went first: the frame has nothing left to size.
    FControl = nullptr;
    // Posted, not deleted at once, because the frame is still inside its own notification call.
    if (HandleAllocated()) PostMessage(GetHandle(), CM_RELEASE);
  }
}

void TKxStickSizer::CreateParams(TCreateParams& Params) {
  TKxExCustomControl::CreateParams(Params);
  Params.ExStyle |= WS_EX_TRANSPARENT;
}

void TKxStickSizer::CreateHandle() {
  TKxExCustomControl::CreateHandle();
  // The frame closes on OnExit, so it must have the focus first; otherwise a click elsewhere would
  // not remove it.
  if (CanFocus()) SetFocus();
}

// Clockwise from the top left, the order that Codes in WMNCHitTest relies on. At width 69 the
// middle handles run from x 31 up to, not including, 36.
void TKxStickSizer::ComputeHandles() {
  const Integer W = Width(), H = Height();
  FHandles = {TRect(0, 0, 5, 5),
              TRect(W / 2 - 3, 0, W / 2 + 2, 5),
              TRect(W - 5, 0, W, 5),
              TRect(W - 5, H / 2 - 3, W, H / 2 + 2),
              TRect(W - 5, H - 5, W, H),
              TRect(W / 2 - 3, H - 5, W / 2 + 2, H),
              TRect(0, H - 5, 5, H),
              TRect(0, H / 2 - 3, 5, H / 2 + 2)};
}

void TKxStickSizer::Paint() {
  TCanvas* C = Canvas();
  // The note shows through the frame.
  if (HandleAllocated())
    ThemeServices()->DrawParentBackground(GetHandle(), C->GetHandle(), nullptr, false);
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(clBlack);
  C->Pen()->SetColor(clBlack);
  for (const TRect& R : FHandles) C->Rectangle(R);
}

void TKxStickSizer::WMNCHitTest(TMessage& M) {
  const TPoint P = ScreenToClient(LParamToPoint(M.LParam));
  static constexpr Integer Codes[8] = {HTTOPLEFT, HTTOP, HTTOPRIGHT, HTRIGHT,
                                       HTBOTTOMRIGHT, HTBOTTOM, HTBOTTOMLEFT, HTLEFT};
  Integer Hit = 0;
  // No break: where handles overlap on a small frame, the later one wins.
  for (size_t I = 0; I < FHandles.size(); ++I)
    if (PtInRect(FHandles[I], P)) Hit = Codes[I];
  if (Hit) {
    M.Result = Hit;
    return;
  }
  inherited::Dispatch(M);
}

void TKxStickSizer::WMLButtonDown(TMessage&) {
  // Anywhere but a handle the frame moves with the mouse.
  SendMessage(GetHandle(), WM_SYSCOMMAND, WPARAM(SC_DRAGMOVE), 0);
}

void TKxStickSizer::FollowSizer() {
  if (!FControl) return;
  FControl->SetBounds(Left() + 2, Top() + 2, Width() - 4, Height() - 4);
}

void TKxStickSizer::WMMove(TMessage& M) {
  inherited::Dispatch(M);
  KeepInReach();
  if (!FControl) return;
  FControl->Invalidate();
  FollowSizer();
}

void TKxStickSizer::WMEnterSizeMove(TMessage& M) {
  inherited::Dispatch(M);
  FDragging = true;
  // KeepInReach compares sizes with this one to tell a move from a sizing.
  FLast = BoundsRect();
}

void TKxStickSizer::WMExitSizeMove(TMessage& M) {
  inherited::Dispatch(M);
  FDragging = false;
}

void TKxStickSizer::KeepInReach() {
  TWinControl* P = GetParent();
  // Bounds set outside a drag are not limited. FKeeping stops the SetBounds below from coming back
  // in through BoundsChanged.
  if (!FDragging || FKeeping || !P) return;
  // The note lies 2 pixels inside the frame; its strip starts at its left
  // edge and its top zone at its top. Past the parent's right and bottom
  // edges the parent can scroll to it; past the left and top it could not.
  const TRect C = P->GetClientRect();
  const Integer MinL = C.Left - 2, MinT = C.Top - 2;
  TRect R = BoundsRect();
  // With a client area starting at 0 the limit is -2. A 69 wide frame moved to -10 is shifted to
  // -2 and stays 69 wide; one whose left edge is pulled from 0 to -10 is 79 wide and is cut to 71,
  // its right edge staying put.
  if (R.Width() == FLast.Width() && R.Height() == FLast.Height()) {
    // Moved: the whole frame stops at the edge.
    OffsetRect(R, std::max(R.Left, MinL) - R.Left, std::max(R.Top, MinT) - R.Top);
  } else {
    // Sized: the edge pulled past the parent stops there.
    R.Left = std::max(R.Left, MinL);
    R.Top = std::max(R.Top, MinT);
  }
  if (R != BoundsRect()) {
    FKeeping = true;
    SetBounds(R.Left, R.Top, R.Width(), R.Height());
    FKeeping = false;
  }
}

void TKxStickSizer::BoundsChanged() {
  TKxExCustomControl::BoundsChanged();
  // The limit comes first so that the note and the handles are set from the corrected bounds.
  KeepInReach();
  FollowSizer();
  ComputeHandles();
  Invalidate();
}

void TKxStickSizer::SizerControlExit(TObject*) {
  // The frame goes once the focus change has been handled.
  if (HandleAllocated()) PostMessage(GetHandle(), CM_RELEASE);
}

// The object is gone after this, so nothing may use its members once the handler has run.
void TKxStickSizer::CMRelease(TMessage&) { delete this; }

void TKxStickSizer::WMGetMinMaxInfo(TMessage& M) {
  inherited::Dispatch(M);
  auto* Info = reinterpret_cast<PMinMaxInfo>(M.LParam);
  if (!Info) return;
  // 24 by 19 for the frame, which leaves the note 20 by 15 and gives T in MouseDown its least
  // value here, 5.
  Info->ptMinTrackSize = TPoint(MinNoteWidth + 4, MinNoteHeight + 4);
}

}  // namespace kx
