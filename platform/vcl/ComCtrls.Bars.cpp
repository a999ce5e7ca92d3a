// Status bars, progress bars, hot-key edits and up-down buttons.
#include "vcl/ComCtrls.Bars.h"

#include <algorithm>
#include <cstring>

#include "vcl/ComCtrls.internal.h"

namespace vcl {

VCL_ENUM(TPanelBevel, pbNone, pbLowered, pbRaised)
VCL_ENUM(TStatusPanelStyle, psText, psOwnerDraw)
VCL_ENUM(TProgressBarOrientation, pbHorizontal, pbVertical)
VCL_ENUM(THKModifier, hkShift, hkCtrl, hkAlt, hkExt)
VCL_SET(THKModifiers, THKModifier)
VCL_ENUM(THKInvalidKey, hcNone, hcShift, hcCtrl, hcAlt, hcShiftCtrl, hcShiftAlt, hcCtrlAlt, hcShiftCtrlAlt)
VCL_SET(THKInvalidKeys, THKInvalidKey)
VCL_ENUM(TUDAlignButton, udLeft, udRight)
VCL_ENUM(TUDOrientation, udHorizontal, udVertical)
VCL_ENUM(TUDBtnType, btNext, btPrev)

namespace {

// The constructor of this static object registers the event signatures during program start-up,
// before main runs.
struct TBarsEventNames {
  TBarsEventNames() {
    RegisterEventType("TDrawPanelEvent", TDrawPanelEvent::Signature());
    RegisterEventType("TUDClickEvent", TUDClickEvent::Signature());
  }
} BarsEventNames;

// Sends a WM_COMMAND notification through the parent (reflected back as
// CN_COMMAND); without windows, CN_COMMAND goes to the control directly.
void NotifyCommand(TWinControl* C, Integer Code) {
  // The notification code travels in the high word of WPARAM and the low word, the control
  // identifier, is 0. Both windows must already exist for the route through the parent; otherwise
  // the control gets the message at once.
  TWinControl* P = C->Parent();
  WPARAM W = MakeWParam(0, Word(Code));
  if (P && P->HandleAllocated() && C->HandleAllocated())
    SendMessage(P->Handle(), WM_COMMAND, W, LPARAM(C->Handle()));
  else
    C->Perform(CN_COMMAND, W, 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// TStatusPanel
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TStatusPanel, TCollectionItem, &DefaultFactory<TStatusPanel>, {
  Published<TStatusPanel>(Rec)
      .Prop("Alignment", &TStatusPanel::GetAlignment, &TStatusPanel::SetAlignment).Default(taLeftJustify)
      .Prop("Bevel", &TStatusPanel::GetBevel, &TStatusPanel::SetBevel).Default(pbLowered)
      .Prop("BiDiMode", &TStatusPanel::GetBiDiMode, &TStatusPanel::SetBiDiMode).Stored(&TStatusPanel::IsBiDiModeStored)
      .Prop("ParentBiDiMode", &TStatusPanel::GetParentBiDiMode, &TStatusPanel::SetParentBiDiMode).Default(true)
      .Prop("Style", &TStatusPanel::GetStyle, &TStatusPanel::SetStyle).Default(psText)
      .Prop("Text", &TStatusPanel::GetText, &TStatusPanel::SetText)
      .Prop("Width", &TStatusPanel::GetWidth, &TStatusPanel::SetWidth).Default(50);
})

TStatusPanel::TStatusPanel(TCollection* Collection) : TCollectionItem(Collection) {
  // A new panel starts with FParentBiDiMode set, so it takes the bar's reading direction here.
  ParentBiDiModeChanged();
}

void TStatusPanel::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TStatusPanel*>(Source)) {
    SetText(S->GetText());
    SetWidth(S->GetWidth());
    SetAlignment(S->GetAlignment());
    SetBevel(S->GetBevel());
    SetStyle(S->GetStyle());
    SetParentBiDiMode(S->GetParentBiDiMode());
    // SetBiDiMode clears the parent flag as a side effect, so it is called only when the source
    // has a direction of its own. Otherwise the copy would stop following its bar.
    if (!S->GetParentBiDiMode()) SetBiDiMode(S->GetBiDiMode());
    return;
  }
  TCollectionItem::Assign(Source);
}

// A panel without text falls back on the collection item's general name, so it still has something
// to show in a list.
String TStatusPanel::GetDisplayName() const {
  return FText.empty() ? TCollectionItem::GetDisplayName() : FText;
}

void TStatusPanel::SetAlignment(TAlignment V) {
  if (FAlignment == V) return;
  FAlignment = V;
  Changed(false);
}
void TStatusPanel::SetBevel(TStatusPanelBevel V) {
  if (FBevel == V) return;
  FBevel = V;
  Changed(false);
}
void TStatusPanel::SetBiDiMode(TBiDiMode V) {
  // The flag is cleared before the equality test: setting the direction the panel already has
  // still detaches it from the bar.
  FParentBiDiMode = false;
  if (FBiDiMode == V) return;
  FBiDiMode = V;
  Changed(false);
}
// Switching the flag on adopts the bar's direction at once. Switching it off keeps the current
// direction, because ParentBiDiModeChanged then returns without doing anything.
void TStatusPanel::SetParentBiDiMode(bool V) {
  if (FParentBiDiMode == V) return;
  FParentBiDiMode = V;
  ParentBiDiModeChanged();
}
void TStatusPanel::ParentBiDiModeChanged() {
  if (!FParentBiDiMode) return;
  auto* Panels = dynamic_cast<TStatusPanels*>(Collection());
  // A panel in no collection, or in one without a status bar, reads left to right.
  TBiDiMode M = Panels && Panels->StatusBar() ? Panels->StatusBar()->GetBiDiMode() : bdLeftToRight;
  if (FBiDiMode != M) {
    FBiDiMode = M;
    Changed(false);
  }
}
// Mirrored alignment needs full bdRightToLeft, while right-to-left reading applies to every mode
// but bdLeftToRight. A mode in between therefore changes the reading order and leaves the
// alignment alone.
bool TStatusPanel::UseRightToLeftAlignment() const { return FBiDiMode == bdRightToLeft; }
bool TStatusPanel::UseRightToLeftReading() const { return FBiDiMode != bdLeftToRight; }
void TStatusPanel::SetStyle(TStatusPanelStyle V) {
  if (FStyle == V) return;
  FStyle = V;
  Changed(false);
}
void TStatusPanel::SetText(const String& V) {
  if (FText == V) return;
  FText = V;
  Changed(false);
}
void TStatusPanel::SetWidth(Integer V) {
  if (FWidth == V) return;
  FWidth = V;
  // A new width also shifts the panels that follow, so the change is reported for the whole
  // collection and not just this item.
  Changed(true);
}

// ---------------------------------------------------------------------------
// TStatusPanels
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TStatusPanels, TCollection, nullptr, (void)0)

TStatusPanels::TStatusPanels(TStatusBar* StatusBar) : TCollection(TStatusPanel::StaticClass()), FStatusBar(StatusBar) {}

// Without an Item a new one is added, and a negative Index stands for the last position. The clamp
// comes after the item has joined this collection, so Count() is at least 1 and the range is not
// empty.
TStatusPanel* TStatusPanels::AddItem(TStatusPanel* Item, Integer Index) {
  if (!Item) Item = Add();
  if (Index < 0) Index = Count() - 1;
  if (Item->Collection() != this) Item->SetCollection(this);
  Item->SetIndex(std::clamp(Index, 0, Count() - 1));
  return Item;
}

TPersistent* TStatusPanels::GetOwner() const { return FStatusBar; }

// Item is not used: a change to one panel can move others, so the whole bar is told.
void TStatusPanels::Update(TCollectionItem* Item) {
  if (FStatusBar) FStatusBar->PanelsChanged();
}

// ---------------------------------------------------------------------------
// TStatusBar
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TStatusBar, TCustomControl, &DefaultFactory<TStatusBar>, {
  Published<TStatusBar>(Rec)
      .Redeclare("ParentColor").Default(false)
      .Prop("Align", &TStatusBar::GetAlign, &TStatusBar::SetAlign).Default(alBottom)
      .Prop("AutoHint", &TStatusBar::GetAutoHint, &TStatusBar::SetAutoHint).Default(false)
      .Prop("Panels", &TStatusBar::GetPanels, &TStatusBar::SetPanels)
      .Prop("SimplePanel", &TStatusBar::GetSimplePanel, &TStatusBar::SetSimplePanel).Default(false)
      .Prop("SimpleText", &TStatusBar::GetSimpleText, &TStatusBar::SetSimpleText)
      .Prop("SizeGrip", &TStatusBar::GetSizeGrip, &TStatusBar::SetSizeGrip).Default(true)
      .Prop("UseSystemFont", &TStatusBar::GetUseSystemFont, &TStatusBar::SetUseSystemFont).Default(true)
      .Prop("OnDrawPanel", &TStatusBar::OnDrawPanel)
      .Prop("OnHint", &TStatusBar::OnHint);
})

TStatusBar::TStatusBar(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque, csNoDesignVisible};
  FColor = clBtnFace;
  FParentColor = false;
  FPanels = std::make_unique<TStatusPanels>(this);
  SetBounds(0, 0, 150, 19);
  SetAlign(alBottom);
}

// The window goes while the panels still exist. The panels are then taken out of FPanels and put
// in an update that is not ended, so deleting them sends no reports to the bar.
TStatusBar::~TStatusBar() {
  Destroying();
  if (FHandle) DestroyHandle();
  // The panels report their removal to a status bar that is going away.
  auto* P = FPanels.release();
  P->BeginUpdate();
  delete P;
}

void TStatusBar::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  if (FSizeGrip) Params.Style |= SBARS_SIZEGRIP;
}

void TStatusBar::Loaded() {
  TCustomControl::Loaded();
  // Panels that follow the bar take its direction again now that the bar's own properties have
  // been read. PanelsChanged ignores calls during loading, so the repaint is asked for here.
  for (TCollectionItem* I : *FPanels) static_cast<TStatusPanel*>(I)->ParentBiDiModeChanged();
  PanelsChanged();
}

void TStatusBar::SetSimplePanel(bool V) {
  if (FSimplePanel == V) return;
  FSimplePanel = V;
  Invalidate();
}

void TStatusBar::SetSimpleText(const String& V) {
  if (FSimpleText == V) return;
  FSimpleText = V;
  // The text shows only in simple mode; otherwise it is stored without a repaint.
  if (FSimplePanel) Invalidate();
}

void TStatusBar::SetSizeGrip(bool V) {
  if (FSizeGrip == V) return;
  FSizeGrip = V;
  Invalidate();
}

void TStatusBar::SetUseSystemFont(bool V) {
  if (FUseSystemFont == V) return;
  FUseSystemFont = V;
  Invalidate();
}

void TStatusBar::PanelsChanged() {
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
  Invalidate();
}

void TStatusBar::UpdatePanels() { PanelsChanged(); }

void TStatusBar::FlipChildren(bool AllLevels) {
  // Panels are laid out from the other side: reverse their order.
  const Integer N = FPanels->Count();
  if (N < 2) return;
  FPanels->BeginUpdate();
  for (Integer I = 0; I < N - 1; ++I) FPanels->Items(N - 1)->SetIndex(I);
  FPanels->EndUpdate();
}

// The grip shows only when the bar sits directly on a sizeable form and reaches its bottom-right
// corner. Anywhere else, dragging it could not stand for dragging the form's corner.
bool TStatusBar::SizeGripShowing() {
  if (!FSizeGrip) return false;
  TCustomForm* F = GetParentForm(this);
  if (!F || FParent != F) return false;
  TFormBorderStyle B = F->GetBorderStyle();
  if (B != bsSizeable && B != bsSizeToolWin) return false;
  return Left() + Width() >= F->ClientWidth() && Top() + Height() >= F->ClientHeight();
}

// The grip is a square that follows the bar's height: a height of 19 gives 17, and a very low bar
// still gets 12.
Integer TStatusBar::GripWidth() const { return std::max(12, FHeight - 2); }

// Panels lie side by side with 2-pixel gaps, below a 2-pixel top margin. With widths 50, 80 and 60
// in a client width of 300 and a 17-pixel grip, they span 0 to 50, 52 to 132 and 134 to 283. Right
// to left, each span is mirrored in the full width, so the first becomes 250 to 300.
TRect TStatusBar::PanelRect(Integer Index) {
  const Integer W = ClientWidth(), H = ClientHeight();
  const Integer Right = W - (SizeGripShowing() ? GripWidth() : 0);
  // In simple mode every index gets the whole bar. Without panels only index 0 does, and other
  // indexes get an empty rectangle.
  if (FSimplePanel || FPanels->Count() == 0) return Index == 0 || FSimplePanel ? TRect(0, 2, Right, H) : TRect();
  if (Index < 0 || Index >= FPanels->Count()) return TRect();
  Integer L = 0;
  for (Integer I = 0; I < Index; ++I) L += FPanels->Items(I)->GetWidth() + 2;
  // The last panel ignores its own width and fills the space up to the grip. When earlier panels
  // already overrun the bar, the maximum with L makes it empty instead of inside out.
  Integer R = Index == FPanels->Count() - 1 ? std::max(L, Right) : L + FPanels->Items(Index)->GetWidth();
  TRect Result(L, 2, R, H);
  if (UseRightToLeftAlignment()) Result = TRect(W - Result.Right, 2, W - Result.Left, H);
  return Result;
}

// Returns -1 in simple mode and for points in the gaps or in the top margin, since no panel
// rectangle contains them.
Integer TStatusBar::PanelAt(Integer X, Integer Y) {
  if (FSimplePanel) return -1;
  for (Integer I = 0; I < FPanels->Count(); ++I)
    if (PtInRect(PanelRect(I), TPoint(X, Y))) return I;
  return -1;
}

// R shrinks by one pixel on each side whichever bevel is chosen, so the text starts at the same
// place in framed and unframed panels.
void TStatusBar::DrawBevel(TCanvas* C, TRect& R, TStatusPanelBevel Bevel) {
  switch (Bevel) {
    case pbLowered: Frame3D(C, R, clBtnShadow, clBtnHighlight, 1); break;
    case pbRaised: Frame3D(C, R, clBtnHighlight, clBtnShadow, 1); break;
    default: InflateRect(R, -1, -1); break;
  }
}

void TStatusBar::DrawText(TCanvas* C, const TRect& R, const String& Text, TAlignment Alignment, bool RightToLeft) {
  if (Text.empty()) return;
  TRect TR = R;
  // Two pixels at either end keep the text off the bevel. DT_NOPREFIX below shows an ampersand as
  // itself, and text that is too long ends in an ellipsis.
  InflateRect(TR, -2, 0);
  C->SetFont(GetFont());
  C->Brush()->SetStyle(bsClear);
  Cardinal Flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS | DT_EXPANDTABS;
  switch (Alignment) {
    case taLeftJustify: Flags |= DT_LEFT; break;
    case taRightJustify: Flags |= DT_RIGHT; break;
    case taCenter: Flags |= DT_CENTER; break;
  }
  if (RightToLeft) Flags |= DT_RTLREADING;
  String S = Text;
  C->DC()->DrawText(S, TR, Flags);
}

void TStatusBar::Paint() {
  TCanvas* C = Canvas();
  FillSolid(C, GetClientRect(), GetColor());
  // With neither simple mode nor panels, only the background filled above is seen.
  if (FSimplePanel || FPanels->Count() == 0) {
    TRect R = PanelRect(0);
    if (FSimplePanel) {
      DrawBevel(C, R, pbNone);
      DrawText(C, R, FSimpleText, taLeftJustify, UseRightToLeftReading());
    }
  } else {
    for (Integer I = 0; I < FPanels->Count(); ++I) {
      TStatusPanel* P = FPanels->Items(I);
      TRect R = PanelRect(I);
      if (R.IsEmpty()) continue;
      DrawBevel(C, R, P->GetBevel());
      if (P->GetStyle() == psOwnerDraw) {
        // Owner-drawn panels are painted through CN_DRAWITEM, which arrives in CNDrawItem. The
        // panel index, device context and rectangle travel in the structure, which lives on the
        // stack and is valid only during Perform.
        TDrawItemStruct D;
        D.CtlType = 0;
        D.CtlID = UINT(FHandle);
        D.itemID = UINT(I);
        D.itemAction = ODA_DRAWENTIRE;
        D.hwndItem = FHandle;
        D.hDC = C->GetHandle();
        D.rcItem = R;
        D.itemData = UINT_PTR(P);
        // A handler may change clipping, fonts or colours, so the device state is saved around the
        // call and later panels start from the same state.
        Integer Level = C->DC()->Save();
        Perform(CN_DRAWITEM, WPARAM(FHandle), LPARAM(&D));
        C->DC()->Restore(Level);
      } else {
        TAlignment A = P->GetAlignment();
        // Left and right change places on a mirrored panel; centred text stays centred.
        if (P->UseRightToLeftAlignment()) {
          if (A == taLeftJustify) A = taRightJustify;
          else if (A == taRightJustify) A = taLeftJustify;
        }
        DrawText(C, R, P->GetText(), A, P->UseRightToLeftReading());
      }
    }
  }
  if (SizeGripShowing()) {
    // Three pairs of diagonal lines in the bottom-right corner.
    const Integer W = ClientWidth(), H = ClientHeight();
    for (Integer K = 0; K < 3; ++K) {
      // D takes the values 3, 7 and 11. Each pair is a highlight line at D and a shadow line one
      // pixel further from the corner, at 4, 8 and 12.
      Integer D = 4 * K + 3;
      for (Integer I = 0; I < 2; ++I) {
        C->Pen()->SetColor(I == 0 ? clBtnHighlight : clBtnShadow);
        Integer O = D + I;
        C->Polyline({TPoint(W - 1, H - 1 - O), TPoint(W - 1 - O, H - 1)});
      }
    }
  }
}

void TStatusBar::DrawPanel(TStatusPanel* Panel, const TRect& Rect) {
  if (OnDrawPanel)
    OnDrawPanel(this, Panel, Rect);
  else
    Canvas()->FillRect(Rect);
}

void TStatusBar::CNDrawItem(TMessage& M) {
  auto* D = reinterpret_cast<TDrawItemStruct*>(M.LParam);
  if (!D || Integer(D->itemID) >= FPanels->Count()) return;
  TCanvas* C = Canvas();
  C->Lock();
  // HandleAllocated is asked first so that merely remembering the handle does not create one. When
  // the message carries the canvas's own context, as in Paint, nothing is swapped.
  HDC Saved = C->HandleAllocated() ? C->GetHandle() : nullptr;
  bool Borrowed = Saved != D->hDC;
  if (Borrowed) C->SetHandle(D->hDC);
  Integer Level = C->DC()->Save();
  // Undoes the steps in reverse order: the device state while the borrowed context is still
  // selected, then the handle, then the lock. It runs on both the normal and the exception path.
  auto Restore = [&] {
    C->DC()->Restore(Level);
    if (Borrowed) C->SetHandle(Saved);
    C->Unlock();
  };
  try {
    C->SetFont(GetFont());
    C->Brush()->SetColor(clBtnFace);
    C->Brush()->SetStyle(bsSolid);
    DrawPanel(FPanels->Items(Integer(D->itemID)), D->rcItem);
  } catch (...) {
    Restore();
    throw;
  }
  Restore();
  // A nonzero result reports the item as drawn; it is set only when DrawPanel has returned
  // normally.
  M.Result = 1;
}

void TStatusBar::SBMessage(TMessage& M) {
  switch (M.Msg) {
    case SB_GETRECT: {
      auto* R = reinterpret_cast<TRect*>(M.LParam);
      TRect PR = PanelRect(Integer(M.WParam));
      if (R) *R = PR;
      M.Result = PR.IsEmpty() ? 0 : 1;
      return;
    }
    case SB_GETPARTS: {
      // A bar without panels still counts as one part, in keeping with PanelRect, which gives
      // index 0 the whole bar.
      Integer N = FSimplePanel ? 1 : std::max(1, FPanels->Count());
      auto* Edges = reinterpret_cast<Integer*>(M.LParam);
      // At most WParam entries are written, while the result is the full number of parts. The last
      // edge is -1, meaning up to the end of the bar. Widths 50, 80 and 60 read left to right give
      // 50, 132 and -1.
      if (Edges)
        for (Integer I = 0; I < std::min<Integer>(N, Integer(M.WParam)); ++I)
          Edges[I] = (FSimplePanel || I == N - 1) ? -1 : PanelRect(I).Right;
      M.Result = N;
      return;
    }
    case SB_GETBORDERS: {
      if (auto* B = reinterpret_cast<Integer*>(M.LParam)) {
        // These repeat the spacing PanelRect uses: nothing at the sides, 2 above and 2 between
        // panels. The two places must change together.
        B[0] = 0;
        B[1] = 2;
        B[2] = 2;
      }
      M.Result = 1;
      return;
    }
    case SB_SIMPLE:
      SetSimplePanel(M.WParam != 0);
      return;
    case SB_ISSIMPLE:
      M.Result = FSimplePanel ? 1 : 0;
      return;
    case SB_SETTEXT: {
      // The part number is in the low byte, and 255 addresses the simple text. In simple mode
      // every part number reaches the simple text, since no panel is showing.
      Integer Part = Integer(M.WParam & 0xFF);
      String S = M.LParam ? String(reinterpret_cast<const char*>(M.LParam)) : String();
      if (Part == 255 || FSimplePanel)
        SetSimpleText(S);
      else if (Part < FPanels->Count())
        FPanels->Items(Part)->SetText(S);
      else {
        M.Result = 0;
        return;
      }
      M.Result = 1;
      return;
    }
    case SB_GETTEXT:
    case SB_GETTEXTLENGTH: {
      Integer Part = Integer(M.WParam & 0xFF);
      String S = FSimplePanel ? FSimpleText : Part < FPanels->Count() ? FPanels->Items(Part)->GetText() : String();
      if (M.Msg == SB_GETTEXT && M.LParam) std::memcpy(reinterpret_cast<char*>(M.LParam), S.c_str(), S.size() + 1);
      M.Result = LRESULT(S.size());
      return;
    }
    default:
      inherited::Dispatch(M);
  }
}

void TStatusBar::CMBiDiModeChanged(TMessage& M) {
  inherited::Dispatch(M);
  // The inherited handler runs first so that the bar has its new direction when the panels ask for
  // it. Panels with a direction of their own ignore the call.
  for (TCollectionItem* I : *FPanels) static_cast<TStatusPanel*>(I)->ParentBiDiModeChanged();
  Invalidate();
}

void TStatusBar::CMParentFontChanged(TMessage& M) {
  inherited::Dispatch(M);
  Invalidate();
}

void TStatusBar::WMNCHitTest(TMessage& M) {
  inherited::Dispatch(M);
  // The grip sizes the form: let the form see the point as its corner.
  if (M.Result == HTCLIENT && SizeGripShowing()) {
    // The hit point comes in screen coordinates. In a client area of 300 by 19 the grip is 17
    // wide, so points from X 283 and Y 2 onwards count as the corner.
    TPoint P = ScreenToClient(LParamToPoint(M.LParam));
    if (P.X >= ClientWidth() - GripWidth() && P.Y >= ClientHeight() - GripWidth()) M.Result = HTBOTTOMRIGHT;
  }
}

bool TStatusBar::DoHint() {
  if (OnHint) {
    OnHint(this);
    return true;
  }
  return false;
}

bool TStatusBar::ExecuteAction(TBasicAction* Action) {
  // DoHint comes last in the condition, so OnHint fires only for a hint action with AutoHint on.
  // If a handler took the hint, the bar leaves its text alone and the action goes on to the
  // inherited method.
  if (FAutoHint && Action && Is<THintAction>(Action) && !DoHint()) {
    String Hint = static_cast<THintAction*>(Action)->GetHint();
    if (FSimplePanel || FPanels->Count() == 0)
      SetSimpleText(Hint);
    else
      FPanels->Items(0)->SetText(Hint);
    return true;
  }
  return TCustomControl::ExecuteAction(Action);
}

// ---------------------------------------------------------------------------
// TProgressBar
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TProgressBar, TCustomControl, &DefaultFactory<TProgressBar>, {
  Published<TProgressBar>(Rec)
      .Redeclare("ParentColor").Default(false)
      .Prop("Min", &TProgressBar::GetMin, &TProgressBar::SetMin).Default(0)
      .Prop("Max", &TProgressBar::GetMax, &TProgressBar::SetMax).Default(100)
      .Prop("Orientation", &TProgressBar::GetOrientation, &TProgressBar::SetOrientation).Default(pbHorizontal)
      .Prop("Position", &TProgressBar::GetPosition, &TProgressBar::SetPosition).Default(0)
      .Prop("Smooth", &TProgressBar::GetSmooth, &TProgressBar::SetSmooth).Default(false)
      .Prop("Step", &TProgressBar::GetStep, &TProgressBar::SetStep).Default(10)
      .Prop("BarColor", &TProgressBar::GetBarColor, &TProgressBar::SetBarColor).Type(TypeInfoColor()).Default(Int64(clDefault))
      .Prop("BackgroundColor", &TProgressBar::GetBackgroundColor, &TProgressBar::SetBackgroundColor)
          .Type(TypeInfoColor()).Default(Int64(clDefault));
})

TProgressBar::TProgressBar(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
  FColor = clBtnFace;
  FParentColor = false;
  SetBounds(0, 0, 150, 16);
}

void TProgressBar::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  if (FSmooth) Params.Style |= PBS_SMOOTH;
  if (FOrientation == pbVertical) Params.Style |= PBS_VERTICAL;
}

// Positions outside the range stop at its nearer end. The clamp needs FMin not above FMax, which
// SetRange guarantees.
void TProgressBar::Store(Integer Pos) {
  Pos = std::clamp(Pos, FMin, FMax);
  if (Pos == FPosition) return;
  FPosition = Pos;
  Invalidate();
}

void TProgressBar::SetRange(Integer AMin, Integer AMax) {
  // The check comes before the fields are touched, so a refused range leaves the bar as it was.
  // Equal limits are allowed, and code that divides by the range has to expect zero.
  if (AMax < AMin)
    throw EInvalidOperation(Format("%s property out of range", {ClassName()}));
  if (AMin == FMin && AMax == FMax) return;
  FMin = AMin;
  FMax = AMax;
  // The position follows the new limits: at 80 in 0 to 100, a change to 0 to 50 leaves it at 50.
  FPosition = std::clamp(FPosition, FMin, FMax);
  Invalidate();
}

void TProgressBar::SetMin(Integer V) {
  // While loading, Min may arrive before a larger Max.
  if (ComponentState().Contains(csReading) && V > FMax) {
    FMax = V;
  }
  SetRange(V, FMax);
}

void TProgressBar::SetMax(Integer V) { SetRange(FMin, V); }

void TProgressBar::SetPosition(Integer V) { Store(V); }

// The step is not limited. A negative one moves the bar backwards, and PBM_STEPIT handles passing
// either end.
void TProgressBar::SetStep(Integer V) { FStep = V; }

// Width and height change places, so a bar of 150 by 16 becomes 16 by 150. While the form is being
// read the swap is left out, because the stored bounds already belong to the stored orientation.
void TProgressBar::SetOrientation(TProgressBarOrientation V) {
  if (FOrientation == V) return;
  FOrientation = V;
  // A vertical bar keeps its proportions on turning.
  if (!ComponentState().Contains(csLoading) && !ComponentState().Contains(csReading))
    SetBounds(Left(), Top(), Height(), Width());
  Invalidate();
}

void TProgressBar::SetSmooth(bool V) {
  if (FSmooth == V) return;
  FSmooth = V;
  Invalidate();
}

void TProgressBar::SetBarColor(TColor V) {
  if (FBarColor == V) return;
  FBarColor = V;
  Invalidate();
}

void TProgressBar::SetBackgroundColor(TColor V) {
  if (FBackgroundColor == V) return;
  FBackgroundColor = V;
  Invalidate();
}

// Goes through the message so that calls from code and messages sent to the control share one
// implementation in PBMessage.
void TProgressBar::StepIt() { Perform(PBM_STEPIT); }

// A negative Delta survives the trip through the unsigned WPARAM because PBMessage casts it back
// to Integer.
void TProgressBar::StepBy(Integer Delta) { Perform(PBM_DELTAPOS, WPARAM(Delta)); }

void TProgressBar::PBMessage(TMessage& M) {
  switch (M.Msg) {
    case PBM_SETRANGE:
      // The result is the old range, minimum in the low word, so it must be taken before SetRange.
      // The new limits come as unsigned words and cannot be negative here; PBM_SETRANGE32 carries
      // full integers.
      M.Result = MakeLParam(Word(FMin), Word(FMax));
      SetRange(Integer(LoWord(uintptr_t(M.LParam))), Integer(HiWord(uintptr_t(M.LParam))));
      return;
    case PBM_SETRANGE32:
      M.Result = MakeLParam(Word(FMin), Word(FMax));
      SetRange(Integer(M.WParam), Integer(M.LParam));
      return;
    case PBM_GETRANGE:
      if (auto* R = reinterpret_cast<TPBRange*>(M.LParam)) {
        R->iLow = FMin;
        R->iHigh = FMax;
      }
      // A nonzero WParam asks for the lower limit, zero for the upper one; the structure, when
      // given, gets both.
      M.Result = M.WParam ? FMin : FMax;
      return;
    case PBM_SETPOS:
      M.Result = FPosition;
      Store(Integer(M.WParam));
      return;
    case PBM_GETPOS:
      M.Result = FPosition;
      return;
    case PBM_DELTAPOS:
      // The old position is the result. The sum is clamped by Store and does not go round: 95 plus
      // 10 in 0 to 100 stops at 100.
      M.Result = FPosition;
      Store(Integer(Int64(FPosition) + Integer(M.WParam)));
      return;
    case PBM_SETSTEP:
      M.Result = FStep;
      FStep = Integer(M.WParam);
      return;
    case PBM_STEPIT: {
      M.Result = FPosition;
      // Past either end the bar starts again from the other one.
      Int64 Range = Int64(FMax) - FMin;
      // In 0 to 100, stepping by 10 from 95 gives 105, which becomes 0 + 5 = 5; stepping by -10
      // from 5 gives -5, which becomes 95. Landing exactly on 100 stays there. An empty range is
      // caught first, because the remainder would divide by zero.
      Int64 P = Int64(FPosition) + FStep;
      if (Range <= 0)
        P = FMin;
      else if (P > FMax)
        P = FMin + (P - FMax) % Range;
      else if (P < FMin)
        P = FMax - (FMin - P) % Range;
      Store(Integer(P));
      return;
    }
    case PBM_SETBARCOLOR:
      M.Result = LRESULT(FBarColor);
      SetBarColor(TColor(M.LParam));
      return;
    case PBM_SETBKCOLOR:
      M.Result = LRESULT(FBackgroundColor);
      SetBackgroundColor(TColor(M.LParam));
      return;
    default:
      inherited::Dispatch(M);
  }
}

// Gives the filled part inside a 2-pixel margin. A client area of 150 by 16 leaves 146 by 12, so
// position 25 in 0 to 100 fills 25 * 146 / 100 = 36 pixels, rounded down. The product is formed in
// 64 bits so that large ranges do not overflow. A vertical bar grows from the bottom.
TRect TProgressBar::BarRect() {
  TRect R = GetClientRect();
  InflateRect(R, -2, -2);
  Int64 Range = Int64(FMax) - FMin;
  if (Range <= 0 || R.IsEmpty()) return TRect();
  Int64 Done = Int64(FPosition) - FMin;
  if (FOrientation == pbHorizontal) {
    Integer W = Integer(Done * R.Width() / Range);
    bool RTL = UseRightToLeftAlignment();
    return RTL ? TRect(R.Right - W, R.Top, R.Right, R.Bottom) : TRect(R.Left, R.Top, R.Left + W, R.Bottom);
  }
  Integer H = Integer(Done * R.Height() / Range);
  return TRect(R.Left, R.Bottom - H, R.Right, R.Bottom);
}

void TProgressBar::Paint() {
  TCanvas* C = Canvas();
  TRect R = GetClientRect();
  // clDefault stands for the control's own colour here, and for the highlight colour in the bar
  // below.
  FillSolid(C, R, FBackgroundColor == clDefault ? GetColor() : FBackgroundColor);
  Frame3D(C, R, clBtnShadow, clBtnHighlight, 1);
  TRect Bar = BarRect();
  if (Bar.IsEmpty()) return;
  TColor Col = FBarColor == clDefault ? clHighlight : FBarColor;
  if (FSmooth) {
    FillSolid(C, Bar, Col);
    return;
  }
  // Blocks two thirds as long as the bar is thick, two pixels apart; the
  // last one is cut at the filled length.
  TRect Inner = GetClientRect();
  InflateRect(Inner, -2, -2);
  if (FOrientation == pbHorizontal) {
    // An inner height of 12 gives blocks of 8 every 10 pixels. A filled length of 36 then has
    // blocks at 0, 10, 20 and 30, the last cut to 6. The minimum of 2 keeps blocks visible in a
    // very thin bar.
    Integer Block = std::max(2, Inner.Height() * 2 / 3), Step = Block + 2;
    bool RTL = UseRightToLeftAlignment();
    for (Integer X = 0; X < Bar.Width(); X += Step) {
      Integer W = std::min(Block, Bar.Width() - X);
      TRect B = RTL ? TRect(Inner.Right - X - W, Bar.Top, Inner.Right - X, Bar.Bottom)
                    : TRect(Inner.Left + X, Bar.Top, Inner.Left + X + W, Bar.Bottom);
      FillSolid(C, B, Col);
    }
  } else {
    Integer Block = std::max(2, Inner.Width() * 2 / 3), Step = Block + 2;
    for (Integer Y = 0; Y < Bar.Height(); Y += Step) {
      Integer H = std::min(Block, Bar.Height() - Y);
      // Blocks are counted from the bottom edge upwards, matching the direction in which BarRect
      // grows.
      FillSolid(C, TRect(Bar.Left, Inner.Bottom - Y - H, Bar.Right, Inner.Bottom - Y), Col);
    }
  }
}

// ---------------------------------------------------------------------------
// TCustomHotKey
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TCustomHotKey, TCustomControl, nullptr, {
  Published<TCustomHotKey>(Rec).Redeclare("ParentColor").Default(false).Redeclare("TabStop").Default(true);
})
VCL_CLASS_EX(THotKey, TCustomHotKey, &DefaultFactory<THotKey>, {
  Published<THotKey>(Rec)
      .Prop("BorderStyle", &THotKey::GetBorderStyle, &THotKey::SetBorderStyle).Default(bsSingle)
      .Prop("HotKey", &THotKey::GetHotKey, &THotKey::SetHotKey).Default(Int64(scAlt | 'A'))
      .Prop("InvalidKeys", &THotKey::GetInvalidKeys, &THotKey::SetInvalidKeys).Type(THKInvalidKeysTypeInfo())
          .Default(THKInvalidKeys{hcNone, hcShift})
      .Prop("Modifiers", &THotKey::GetModifiers, &THotKey::SetModifiers).Type(THKModifiersTypeInfo())
          .Default(THKModifiers{hkAlt})
      .Prop("TabStop", &THotKey::GetTabStop, &THotKey::SetTabStop).Default(true)
      .Prop("OnChange", &THotKey::OnChange);
})

namespace {
// Shortcuts and hot-key controls use different bits for the same modifiers, so they are translated
// one by one. The key in the low byte is ignored.
Word ShiftToHotKeyFlags(TShortCut S) {
  Word F = 0;
  if (S & scShift) F |= HOTKEYF_SHIFT;
  if (S & scCtrl) F |= HOTKEYF_CONTROL;
  if (S & scAlt) F |= HOTKEYF_ALT;
  return F;
}
// The reverse of ShiftToHotKeyFlags. HOTKEYF_EXT has no counterpart in a shortcut and is dropped.
TShortCut HotKeyFlagsToShift(Word F) {
  TShortCut S = 0;
  if (F & HOTKEYF_SHIFT) S |= scShift;
  if (F & HOTKEYF_CONTROL) S |= scCtrl;
  if (F & HOTKEYF_ALT) S |= scAlt;
  return S;
}
// The left and right variants are listed beside the general codes, since either kind counts as a
// modifier, and so do the Windows keys.
bool IsModifierKey(Word K) {
  return K == VK_SHIFT || K == VK_CONTROL || K == VK_MENU || K == VK_LSHIFT || K == VK_RSHIFT ||
         K == VK_LCONTROL || K == VK_RCONTROL || K == VK_LMENU || K == VK_RMENU || K == VK_LWIN || K == VK_RWIN;
}
Word CurrentHotKeyFlags() {
  // GetKeyState sets the high bit while a key is down, which makes the returned value negative.
  Word F = 0;
  if (GetKeyState(VK_SHIFT) < 0) F |= HOTKEYF_SHIFT;
  if (GetKeyState(VK_CONTROL) < 0) F |= HOTKEYF_CONTROL;
  if (GetKeyState(VK_MENU) < 0) F |= HOTKEYF_ALT;
  return F;
}
// The invalid-combination bit of a modifier set.
Word CombinationBit(Word Mods) {
  // The mask removes HOTKEYF_EXT, so an extended key falls under the same combination as a plain
  // one.
  switch (Mods & (HOTKEYF_SHIFT | HOTKEYF_CONTROL | HOTKEYF_ALT)) {
    case 0: return HKCOMB_NONE;
    case HOTKEYF_SHIFT: return HKCOMB_S;
    case HOTKEYF_CONTROL: return HKCOMB_C;
    case HOTKEYF_ALT: return HKCOMB_A;
    case HOTKEYF_SHIFT | HOTKEYF_CONTROL: return HKCOMB_SC;
    case HOTKEYF_SHIFT | HOTKEYF_ALT: return HKCOMB_SA;
    case HOTKEYF_CONTROL | HOTKEYF_ALT: return HKCOMB_CA;
    default: return HKCOMB_SCA;
  }
}
Word InvalidKeysToRules(THKInvalidKeys K) {
  Word R = 0;
  // The table is indexed by THKInvalidKey, so its order must match the enumeration. The
  // HKM_SETRULES handler has the same table and has to be kept in step.
  const Word Bits[] = {HKCOMB_NONE, HKCOMB_S, HKCOMB_C, HKCOMB_A, HKCOMB_SC, HKCOMB_SA, HKCOMB_CA, HKCOMB_SCA};
  for (Integer I = hcNone; I <= hcShiftCtrlAlt; ++I)
    if (K.Contains(THKInvalidKey(I))) R |= Bits[I];
  return R;
}
Word ModifiersToFlags(THKModifiers M) {
  Word F = 0;
  if (M.Contains(hkShift)) F |= HOTKEYF_SHIFT;
  if (M.Contains(hkCtrl)) F |= HOTKEYF_CONTROL;
  if (M.Contains(hkAlt)) F |= HOTKEYF_ALT;
  if (M.Contains(hkExt)) F |= HOTKEYF_EXT;
  return F;
}
// Each part ends in " + " so that a key name can follow directly. Ctrl and Alt held alone
// therefore read "Ctrl + Alt + ".
String ModifierText(Word Mods) {
  String S;
  if (Mods & HOTKEYF_CONTROL) S += "Ctrl + ";
  if (Mods & HOTKEYF_SHIFT) S += "Shift + ";
  if (Mods & HOTKEYF_ALT) S += "Alt + ";
  return S;
}
}  // namespace

TCustomHotKey::TCustomHotKey(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque, csFixedHeight};
  FTabStop = true;
  FColor = clWindow;
  FParentColor = false;
  SetBounds(0, 0, 121, 21);
}

// Without a key there is no hot key, whatever modifiers are stored, and the result is 0.
TShortCut TCustomHotKey::GetHotKey() const {
  if (FKey == 0) return 0;
  return TShortCut(HotKeyFlagsToShift(FMods) | (FKey & 0xFF));
}

// Takes the value as given: the InvalidKeys rules are not applied and no change notification is
// sent. A value with modifiers but no key clears the control, which keeps modifiers from being
// stored alone.
void TCustomHotKey::SetHotKey(TShortCut V) {
  Word Key = V & 0xFF;
  Word Mods = ShiftToHotKeyFlags(V);
  if (Key == 0) Mods = 0;
  if (Key == FKey && Mods == FMods) return;
  FKey = Key;
  FMods = Mods;
  FPartial = 0;
  Invalidate();
}

// The rules act on keys typed from now on. The stored hot key is not checked again, so there is
// nothing to repaint.
void TCustomHotKey::SetInvalidKeys(THKInvalidKeys V) {
  if (FInvalidKeys == V) return;
  FInvalidKeys = V;
}

void TCustomHotKey::SetModifiers(THKModifiers V) {
  if (FModifiers == V) return;
  FModifiers = V;
}

void TCustomHotKey::SetBorderStyle(TBorderStyle V) {
  if (FBorderStyle == V) return;
  FBorderStyle = V;
  Invalidate();
}

// Modifiers are added, not replaced. With InvalidKeys {hcNone, hcShift} and Modifiers {hkAlt}, A
// becomes Alt+A and Shift+A becomes Shift+Alt+A, while Ctrl+A is kept as typed.
Word TCustomHotKey::ApplyRules(Word Key, Word Mods) const {
  if (InvalidKeysToRules(FInvalidKeys) & CombinationBit(Mods)) Mods |= ModifiersToFlags(FModifiers);
  return Mods;
}

String TCustomHotKey::HotKeyText() {
  // While modifiers are held before a key, they show alone.
  if (FPartial) return ModifierText(FPartial);
  if (FKey == 0) return "None";
  String Name = ShortCutToText(TShortCut(FKey & 0xFF));
  // A key without a name is shown by its number, so the control does not end in a bare modifier
  // text.
  if (Name.empty()) Name = Format("#%d", {Integer(FKey)});
  return ModifierText(FMods) + Name;
}

void TCustomHotKey::StoreTyped(Word Key, Word Mods) {
  // The rules come before the comparison: when plain A turns into the Alt+A already stored, no
  // change is reported. The repaint is still needed then, because the held modifiers were on
  // display.
  Mods = ApplyRules(Key, Mods);
  FPartial = 0;
  if (Key == FKey && Mods == FMods) {
    Invalidate();
    return;
  }
  FKey = Key;
  FMods = Mods;
  Invalidate();
  NotifyCommand(this, EN_CHANGE);
}

void TCustomHotKey::KeyDown(Word& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  if (Key == 0) return;
  // The modifiers are read from the keyboard state, not from Shift, so that KeyDown and KeyUp
  // judge them in the same way.
  Word Mods = CurrentHotKeyFlags();
  if (IsModifierKey(Key)) {
    // A modifier pressed alone is only displayed; FKey and FMods keep the stored hot key until
    // another key arrives.
    FPartial = Mods;
    Invalidate();
  } else if ((Key == VK_BACK || Key == VK_DELETE || Key == VK_SPACE) && Mods == 0) {
    // These keys alone clear the edit.
    FPartial = 0;
    // Clearing an edit that is already empty sends no notification. With a modifier held, as in
    // Ctrl+Delete, the same keys are recorded like others.
    if (FKey != 0) {
      FKey = 0;
      FMods = 0;
      Invalidate();
      NotifyCommand(this, EN_CHANGE);
    }
  } else {
    StoreTyped(Key, Mods);
  }
  // The key has been used up here, so callers further along see 0 and do not act on it.
  Key = 0;
}

void TCustomHotKey::KeyUp(Word& Key, TShiftState Shift) {
  TCustomControl::KeyUp(Key, Shift);
  if (FPartial) {
    // Releasing one of two held modifiers leaves the other on display. When the last one goes up
    // FPartial becomes 0 and the stored hot key shows again.
    FPartial = CurrentHotKeyFlags();
    Invalidate();
  }
}

void TCustomHotKey::KeyPress(Char& Key) {
  TCustomControl::KeyPress(Key);
  Key = 0;  // characters are taken as keys in KeyDown
}

void TCustomHotKey::WMSysKey(TWMKey& M) {
  // Alt combinations are keys to record, not menu commands.
  if (M.Msg == WM_SYSKEYDOWN) {
    Word Key = M.CharCode;
    TCustomHotKey::KeyDown(Key, KeyDataToShiftState(M.KeyData));
  } else if (M.Msg == WM_SYSKEYUP) {
    Word Key = M.CharCode;
    TCustomHotKey::KeyUp(Key, KeyDataToShiftState(M.KeyData));
  }
  // The message is answered without passing it on, so the default handling that would open a menu
  // does not see it.
  M.Result = 0;
}

void TCustomHotKey::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button == mbLeft && CanFocus() && !Focused()) SetFocus();
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomHotKey::Change() {
  if (OnChange) OnChange(this);
}

void TCustomHotKey::HKMessage(TMessage& M) {
  switch (M.Msg) {
    case HKM_SETHOTKEY: {
      // The low byte is the key and the next byte the modifiers, the layout HKM_GETHOTKEY returns.
      // Like SetHotKey, this skips the rules and sends no notification.
      Word Key = Word(M.WParam & 0xFF);
      Word Mods = Word((M.WParam >> 8) & 0xFF);
      FKey = Key;
      FMods = Key ? Mods : 0;
      FPartial = 0;
      Invalidate();
      return;
    }
    case HKM_GETHOTKEY:
      M.Result = LRESULT(FKey | (FMods << 8));
      return;
    case HKM_SETRULES: {
      // WParam holds the invalid combinations and LParam the modifiers to add. This undoes
      // InvalidKeysToRules and ModifiersToFlags, and both sets are replaced completely.
      Word Rules = Word(M.WParam);
      THKInvalidKeys K;
      const Word Bits[] = {HKCOMB_NONE, HKCOMB_S, HKCOMB_C, HKCOMB_A, HKCOMB_SC, HKCOMB_SA, HKCOMB_CA, HKCOMB_SCA};
      for (Integer I = hcNone; I <= hcShiftCtrlAlt; ++I)
        if (Rules & Bits[I]) K.Include(THKInvalidKey(I));
      FInvalidKeys = K;
      Word F = Word(M.LParam);
      THKModifiers Mo;
      if (F & HOTKEYF_SHIFT) Mo.Include(hkShift);
      if (F & HOTKEYF_CONTROL) Mo.Include(hkCtrl);
      if (F & HOTKEYF_ALT) Mo.Include(hkAlt);
      if (F & HOTKEYF_EXT) Mo.Include(hkExt);
      FModifiers = Mo;
      return;
    }
    default:
      inherited::Dispatch(M);
  }
}

void TCustomHotKey::CNCommand(TWMCommand& M) {
  // The EN_CHANGE sent by NotifyCommand comes back here and ends in OnChange. Nothing is fired
  // while the form is loading.
  if (M.NotifyCode == EN_CHANGE && !ComponentState().Contains(csLoading)) Change();
}

// Without these codes a dialog would use arrow keys and characters for its own navigation. Tab is
// not claimed, so it still moves the focus.
void TCustomHotKey::WMGetDlgCode(TMessage& M) { M.Result = DLGC_WANTCHARS | DLGC_WANTARROWS; }

void TCustomHotKey::WMSetFocus(TWMSetFocus& M) {
  inherited::Dispatch(reinterpret_cast<TMessage&>(M));
  Invalidate();
}

void TCustomHotKey::WMKillFocus(TWMKillFocus& M) {
  inherited::Dispatch(reinterpret_cast<TMessage&>(M));
  // Once the focus has gone, the release of a held modifier is reported elsewhere, so the partial
  // display would otherwise remain.
  FPartial = 0;
  Invalidate();
}

void TCustomHotKey::Paint() {
  TCanvas* C = Canvas();
  TRect R = GetClientRect();
  FillSolid(C, R, GetEnabled() ? GetColor() : clBtnFace);
  if (FBorderStyle == bsSingle) {
    Frame3D(C, R, clBtnShadow, clBtnHighlight, 1);
    Frame3D(C, R, cl3DDkShadow, clBtnFace, 1);
  }
  C->SetFont(GetFont());
  if (!GetEnabled()) C->Font()->SetColor(clGrayText);
  C->Brush()->SetStyle(bsClear);
  TRect TR = R;
  TR.Left += 1;
  String S = HotKeyText();
  C->DC()->DrawText(S, TR, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  if (Focused()) {
    // The caret after the text.
    Integer X = TR.Left + C->TextWidth(HotKeyText());
    FillSolid(C, TRect(X, TR.Top + 1, X + 1, TR.Bottom - 1), clWindowText);
  }
}

// ---------------------------------------------------------------------------
// TCustomUpDown
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TCustomUpDown, TCustomControl, nullptr,
             { Published<TCustomUpDown>(Rec).Redeclare("ParentColor").Default(false); })
VCL_CLASS_EX(TUpDown, TCustomUpDown, &DefaultFactory<TUpDown>, {
  Published<TUpDown>(Rec)
      .Prop("AlignButton", &TUpDown::GetAlignButton, &TUpDown::SetAlignButton).Default(udRight)
      .Prop("ArrowKeys", &TUpDown::GetArrowKeys, &TUpDown::SetArrowKeys).Default(true)
      .Prop("Associate", &TUpDown::GetAssociate, &TUpDown::SetAssociate)
      .Prop("Increment", &TUpDown::GetIncrement, &TUpDown::SetIncrement).Default(1)
      .Prop("Min", &TUpDown::GetMin, &TUpDown::SetMin).Default(0)
      .Prop("Max", &TUpDown::GetMax, &TUpDown::SetMax).Default(100)
      .Prop("Orientation", &TUpDown::GetOrientation, &TUpDown::SetOrientation).Default(udVertical)
      .Prop("Position", &TUpDown::GetPosition, &TUpDown::SetPosition).Default(0)
      .Prop("Thousands", &TUpDown::GetThousands, &TUpDown::SetThousands).Default(true)
      .Prop("Wrap", &TUpDown::GetWrap, &TUpDown::SetWrap).Default(false)
      .Prop("OnChanging", &TUpDown::OnChanging).Type(NamedEventType<TUDChangingEvent>("TUDChangingEvent"))
      .Prop("OnClick", &TUpDown::OnClick);
})

TCustomUpDown::TCustomUpDown(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle = TControlStyle{csCaptureMouse, csDoubleClicks, csOpaque};
  FColor = clBtnFace;
  FParentColor = false;
  SetBounds(0, 0, 17, 25);
}

TCustomUpDown::~TCustomUpDown() {
  Destroying();
  // Gives the associate its own window procedure back before this object goes; otherwise its next
  // message would call into a destroyed control.
  SetAssociate(nullptr);
  if (FHandle) DestroyHandle();
}

void TCustomUpDown::SetMin(SmallInt V) {
  if (FMin == V) return;
  FMin = V;
  // The position is fitted to the new limit at once. During reading this is put off, because the
  // other limit may not have arrived, and Loaded does it instead.
  if (!ComponentState().Contains(csReading)) SetPosition(FPosition);
}

void TCustomUpDown::SetMax(SmallInt V) {
  if (FMax == V) return;
  FMax = V;
  if (!ComponentState().Contains(csReading)) SetPosition(FPosition);
}

void TCustomUpDown::SetPosition(SmallInt V) {
  // Min may lie above Max, so the limits are put in order before clamping. While reading, the
  // value is stored unclamped because the limits may still be defaults.
  SmallInt Lo = std::min(FMin, FMax), Hi = std::max(FMin, FMax);
  if (!ComponentState().Contains(csReading)) V = std::clamp(V, Lo, Hi);
  if (FPosition == V) return;
  FPosition = V;
  UpdateAssociate();
}

void TCustomUpDown::SetOrientation(TUDOrientation V) {
  if (FOrientation == V) return;
  FOrientation = V;
  if (!ComponentState().Contains(csLoading) && !ComponentState().Contains(csReading))
    SetBounds(Left(), Top(), Height(), Width());
  Invalidate();
}

void TCustomUpDown::SetThousands(bool V) {
  if (FThousands == V) return;
  FThousands = V;
  UpdateAssociate();
}

void TCustomUpDown::SetAlignButton(TUDAlignButton V) {
  if (FAlignButton == V) return;
  FAlignButton = V;
  PlaceBesideAssociate();
}

void TCustomUpDown::SetAssociate(TWinControl* V) {
  if (V == FAssociate) return;
  if (V == this) throw EInvalidOperation("An up-down control cannot be its own associate");
  // The old associate is released completely before the new one is hooked, since FAssociateProc
  // can hold only one saved procedure.
  if (FAssociate) {
    FAssociate->WindowProc = FAssociateProc;
    FAssociate->RemoveFreeNotification(this);
  }
  FAssociate = V;
  if (FAssociate) {
    FAssociate->FreeNotification(this);
    // The old procedure must be saved before it is replaced, because AssociateWndProc passes other
    // messages on to it. FreeNotification makes the associate report its destruction, so the
    // pointer can be dropped in time.
    FAssociateProc = FAssociate->WindowProc;
    FAssociate->WindowProc = TWndMethod::Bind<&TCustomUpDown::AssociateWndProc>(this);
    if (!ComponentState().Contains(csLoading)) {
      PlaceBesideAssociate();
      UpdateAssociate();
    }
  }
}

// Sees the associate's messages first. Up and Down act as the two buttons and go no further, so an
// edit does not move its caret; everything else reaches the saved procedure.
void TCustomUpDown::AssociateWndProc(TMessage& M) {
  if (FArrowKeys && M.Msg == WM_KEYDOWN && (M.WParam == VK_UP || M.WParam == VK_DOWN)) {
    Press(M.WParam == VK_UP ? btNext : btPrev);
    return;
  }
  FAssociateProc(M);
}

void TCustomUpDown::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  // The associate is being destroyed, so it is just forgotten; restoring its window procedure
  // would serve nothing.
  if (Operation == opRemove && AComponent == FAssociate) {
    FAssociate = nullptr;
    FAssociateProc = nullptr;
  }
}

void TCustomUpDown::Loaded() {
  TCustomControl::Loaded();
  // Applies the clamp that was left out while reading. SetPosition returns early for an unchanged
  // value, which is why the associate's text is written separately below.
  SetPosition(FPosition);
  // The file holds both controls' bounds as they were placed: placing them
  // again would move the buttons and take their width off the buddy once
  // more on every reading.
  UpdateAssociate();
}

void TCustomUpDown::PlaceBesideAssociate() {
  // Both controls must share a parent, since their bounds are set in the same coordinates.
  if (!FAssociate || FAssociate->Parent() != FParent || ComponentState().Contains(csLoading)) return;
  // The buddy gives up room for the buttons, on the side they align to.
  Integer W = Width();
  TRect B = FAssociate->BoundsRect();
  // For an associate at 10 that is 100 wide and buttons 17 wide, udRight leaves it at 10 with
  // width 83 and puts the buttons at 93. On the other side the buttons stand at 10 and the
  // associate starts at 27. The width stops at 0 when the associate is narrower than the buttons.
  if (FAlignButton == udRight) {
    FAssociate->SetBounds(B.Left, B.Top, std::max(0, B.Width() - W), B.Height());
    SetBounds(FAssociate->Left() + FAssociate->Width(), B.Top, W, B.Height());
  } else {
    FAssociate->SetBounds(B.Left + W, B.Top, std::max(0, B.Width() - W), B.Height());
    SetBounds(B.Left, B.Top, W, B.Height());
  }
}

void TCustomUpDown::UpdateAssociate() {
  if (!FAssociate || ComponentState().Contains(csLoading) || ComponentState().Contains(csReading)) return;
  String S = IntToStr(Integer(FPosition));
  if (FThousands && ThousandSeparator() != 0) {
    // The sign is set aside so that it does not count as a digit. For -12345 a separator goes in
    // where three digits remain, giving -12,345 when the separator is a comma.
    bool Neg = !S.empty() && S[0] == '-';
    String Digits = Neg ? S.substr(1) : S;
    String Out;
    for (size_t I = 0; I < Digits.size(); ++I) {
      if (I > 0 && (Digits.size() - I) % 3 == 0) Out += ThousandSeparator();
      Out += Digits[I];
    }
    S = (Neg ? "-" : "") + Out;
  }
  FAssociate->SetText(S);
}

// Picks up what the user typed into the associate. Separators are skipped, so "1,250" reads as
// 1250 and then stops at a Max of 100. Text that is not a number keeps the old position. The
// associate's text is not rewritten here.
void TCustomUpDown::ReadAssociate() {
  if (!FAssociate) return;
  String S;
  for (char Ch : FAssociate->GetText())
    if (Ch != ThousandSeparator()) S += Ch;
  Integer V;
  if (TryStrToInt(Trim(S), V)) FPosition = SmallInt(std::clamp<Integer>(V, std::min(FMin, FMax), std::max(FMin, FMax)));
}

bool TCustomUpDown::CanChange() {
  // A change is allowed unless an OnChanging handler sets Allow to false.
  bool Allow = true;
  if (OnChanging) OnChanging(this, Allow);
  return Allow;
}

void TCustomUpDown::DoClick(TUDBtnType Button) {
  if (OnClick) OnClick(this, Button);
}

void TCustomUpDown::Press(TUDBtnType Button) {
  // Reading the associate first makes the step start from the number on display, not from the last
  // position set.
  ReadAssociate();
  // Min above Max turns the buttons round, as the OS control does.
  Integer Dir = (Button == btNext ? 1 : -1) * (FMin <= FMax ? 1 : -1);
  Integer Lo = std::min(FMin, FMax), Hi = std::max(FMin, FMax);
  // At 95 in 0 to 100 with an increment of 10, P is 105: with Wrap it becomes 0, without it 100. P
  // is an Integer, so passing a limit does not overflow the SmallInt position.
  Integer P = Integer(FPosition) + Dir * FIncrement;
  if (P > Hi) P = FWrap ? Lo : Hi;
  if (P < Lo) P = FWrap ? Hi : Lo;
  if (P != FPosition && CanChange()) {
    FPosition = SmallInt(P);
    UpdateAssociate();
  }
  // The click is reported even when the position stayed at its limit or OnChanging refused the
  // change.
  DoClick(Button);
}

void TCustomUpDown::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  if (FAssociate && FAssociate->CanFocus()) FAssociate->SetFocus();
  // The upper half, or the right half of a horizontal control, is the btNext button. Paint numbers
  // the halves the same way, so FPressed can be compared with its loop counter.
  bool First = FOrientation == udVertical ? Y < Height() / 2 : X >= Width() / 2;
  FPressed = First ? 0 : 1;
  Invalidate();
  Press(First ? btNext : btPrev);
}

void TCustomUpDown::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  // -1 means that no button is down; the test avoids a repaint when the press did not begin here.
  if (FPressed != -1) {
    FPressed = -1;
    Invalidate();
  }
}

void TCustomUpDown::UDMessage(TMessage& M) {
  switch (M.Msg) {
    case UDM_GETPOS:
    case UDM_GETPOS32:
      // The typed text is read first, so the sender gets the number the user sees and not a stale
      // position.
      ReadAssociate();
      M.Result = FPosition;
      return;
    case UDM_SETPOS:
    case UDM_SETPOS32:
      M.Result = FPosition;
      // The 16-bit form casts the low word to SmallInt to recover its sign, so 0xFFFF means -1.
      SetPosition(SmallInt(M.Msg == UDM_SETPOS ? SmallInt(LoWord(uintptr_t(M.LParam))) : Integer(M.LParam)));
      return;
    case UDM_SETRANGE:
      // Here the maximum is in the low word and the minimum in the high word, the reverse of
      // PBM_SETRANGE. Both fields are stored before SetPosition, so the clamp works with the
      // complete new range.
      FMax = SmallInt(LoWord(uintptr_t(M.LParam)));
      FMin = SmallInt(HiWord(uintptr_t(M.LParam)));
      SetPosition(FPosition);
      return;
    case UDM_SETRANGE32:
      FMin = SmallInt(Integer(M.WParam));
      FMax = SmallInt(Integer(M.LParam));
      SetPosition(FPosition);
      return;
    case UDM_GETRANGE:
      M.Result = MakeLParam(Word(FMax), Word(FMin));
      return;
    case UDM_GETBUDDY:
      // HandleAllocated is tested first so that the question does not create the associate's
      // window.
      M.Result = FAssociate && FAssociate->HandleAllocated() ? LRESULT(FAssociate->Handle()) : 0;
      return;
    default:
      inherited::Dispatch(M);
  }
}

void TCustomUpDown::Paint() {
  TCanvas* C = Canvas();
  TRect R = GetClientRect();
  FillSolid(C, R, clBtnFace);
  for (Integer K = 0; K < 2; ++K) {
    TRect B = FOrientation == udVertical
                  ? (K == 0 ? TRect(0, 0, R.Right, R.Bottom / 2) : TRect(0, R.Bottom / 2, R.Right, R.Bottom))
                  : (K == 0 ? TRect(R.Right / 2, 0, R.Right, R.Bottom) : TRect(0, 0, R.Right / 2, R.Bottom));
    TRect E = B;
    // The pressed half gets a single sunken frame; the other gets a double raised one.
    if (FPressed == K) {
      Frame3D(C, E, clBtnShadow, clBtnHighlight, 1);
    } else {
      Frame3D(C, E, clBtnHighlight, cl3DDkShadow, 1);
      Frame3D(C, E, cl3DLight, clBtnShadow, 1);
    }
    TColor Col = GetEnabled() ? clBtnText : clGrayText;
    Integer CX = (B.Left + B.Right) / 2, CY = (B.Top + B.Bottom) / 2;
    // The arrow is three strips 1, 3 and 5 pixels long. On a vertical control they widen downwards
    // for the upper button, which points up, and upwards for the lower one, which points down.
    for (Integer D = 0; D < 3; ++D) {
      if (FOrientation == udVertical) {
        Integer Y = K == 0 ? CY - 1 + D : CY + 1 - D;
        FillSolid(C, TRect(CX - D, Y, CX + D + 1, Y + 1), Col);
      } else {
        Integer X = K == 0 ? CX - 1 + D : CX + 1 - D;
        FillSolid(C, TRect(X, CY - D, X + 1, CY + D + 1), Col);
      }
    }
  }
}

}  // namespace vcl
