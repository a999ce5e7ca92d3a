// The form's main menu bar, actions sent to the active form, and the
// floating dock form.
//
// The menu bar lives in the form's non-client area, between the caption and
// the client area: WM_NCCALCSIZE makes room for it, WM_NCPAINT draws it and
// WM_NCHITTEST answers HTMENU over it. A press on a top-level item (or
// Alt + its accelerator letter, or F10 for the first item) drops the item's
// sub-items down as a popup menu; Left and Right in the drop-down move along
// the bar.
#include <algorithm>

#include "SysUtils.h"
#include "vcl/ActnList.h"
#include "vcl/Controls.internal.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"

namespace vcl {

namespace {

// Space on each side of a caption: one 30 pixels wide makes an item 30 + 2 * 7 = 44 wide.
constexpr Integer BarItemPadding = 7;

// The bar's height, layout and keyboard handling all take their items from here, so they agree on
// what is shown. A null menu gives an empty list, which callers treat as no bar.
std::vector<TMenuItem*> ShownTopItems(TMainMenu* Menu) {
  std::vector<TMenuItem*> R;
  if (!Menu) return R;
  for (TMenuItem* I : Menu->VisibleTopItems())
    if (I->GetVisible()) R.push_back(I);
  return R;
}

// The client area's rectangle in window coordinates, and the window's
// screen rectangle.
bool ClientInWindow(HWND H, TRect& Client, TRect& Window) {
  if (!H) return false;
  GetWindowRect(H, Window);
  TPoint CO;
  ClientToScreen(H, CO);
  TRect C;
  GetClientRect(H, C);
  // Both corners are in screen coordinates, so their difference is the client's offset in the
  // window: a window at (100, 100) whose client starts at (104, 150) gives (4, 50).
  Client = Bounds(CO.X - Window.Left, CO.Y - Window.Top, C.Width(), C.Height());
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Menu
// ---------------------------------------------------------------------------
void TCustomForm::SetMenu(TMainMenu* Value) {
  if (Value == FMenu) return;
  if (Value) {
    // This check runs before anything changes, so when it throws the form still has its old menu.
    // Without a Screen there are no forms to compare and it is skipped.
    for (Integer I = 0; Screen && I < Screen->CustomFormCount(); ++I) {
      TCustomForm* F = Screen->CustomForms(I);
      if (F != this && F->FMenu == Value)
        throw EInvalidOperation(Format("Menu '%s' is already being used by another form", {Value->GetName()}));
    }
  }
  if (FMenu) {
    // The handle is cleared only if it is still this form's, so a menu tied to another window
    // keeps its link.
    if (FMenu->GetWindowHandle() == FHandle) FMenu->SetWindowHandle(0);
    FMenu->RemoveFreeNotification(this);
  }
  FMenu = Value;
  if (FMenu) {
    FMenu->FreeNotification(this);
    // A form without a window yet leaves this to CreateWnd, which hands the menu the new handle.
    if (FHandle) FMenu->SetWindowHandle(FHandle);
  }
  Perform(CM_MENUCHANGED);
}

// Zero means there is no bar, and the layout, painting, hit test and frame code all test for it. A
// form placed inside a parent has none, nor does one whose menu shows no items.
Integer TCustomForm::MenuBarHeight() const {
  if (FParent || FParentWindow || ShownTopItems(FMenu).empty()) return 0;
  return GetSystemMetrics(SM_CYMENU);
}

void TCustomForm::CreateWnd() {
  TScrollingWinControl::CreateWnd();
  if (FMenu) FMenu->SetWindowHandle(FHandle);
  if (FAlphaBlend) ApplyAlphaBlend();
}

void TCustomForm::DestroyWnd() {
  // Done before the base class destroys the window, while FHandle can still be compared with the
  // menu's handle.
  if (FMenu && FMenu->GetWindowHandle() == FHandle) FMenu->SetWindowHandle(0);
  // A context the canvas took outside painting goes back with the window.
  if (auto* C = dynamic_cast<TControlCanvas*>(FCanvas.get())) C->FreeHandle();
  TScrollingWinControl::DestroyWnd();
}

void TCustomForm::CMMenuChanged(TMessage&) {
  if (!FHandle) return;
  // The bar may appear, go or change: the frame is recomputed and redrawn.
  SetWindowPos(FHandle, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  RedrawWindow(FHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
}

void TCustomForm::WMNCCalcSize(TMessage& M) {
  // The base runs first, so the rectangle already has the frame and caption taken off and the
  // bar's height comes off what remains.
  inherited::Dispatch(M);
  auto* P = reinterpret_cast<TNCCalcSizeParams*>(M.LParam);
  Integer H = MenuBarHeight();
  if (!P || !H) return;
  TRect& R = P->rgrc[0];
  // The limit keeps a very low window from getting an inverted client area: with Top 30, Bottom 40
  // and H 20 the top becomes 40, not 50.
  R.Top = std::min(R.Bottom, R.Top + H);
}

// Places the items from left to right in window coordinates. Nothing is cached: painting, mouse
// presses and drop-downs each compute it afresh, so it follows changes to captions, visibility and
// font.
std::vector<std::pair<TMenuItem*, TRect>> TCustomForm::MenuBarLayout() {
  std::vector<std::pair<TMenuItem*, TRect>> L;
  Integer H = MenuBarHeight();
  TRect Client, Window;
  if (!H || !ClientInWindow(FHandle, Client, Window)) return L;
  // The tiny bitmap only supplies a canvas for measuring text, so no window context is needed.
  TBitmap B(1, 1);
  B.Canvas()->SetFont(Screen ? Screen->MenuFont() : GetFont());
  Integer X = Client.Left;
  const Integer Top = Client.Top - H;
  for (TMenuItem* I : ShownTopItems(FMenu)) {
    Integer W = B.Canvas()->TextWidth(StripHotkey(I->GetCaption())) + 2 * BarItemPadding;
    // Items stop one row short of the client area, leaving it for the line PaintMenuBar draws.
    // With Client.Top 50 and H 20, items span 30 to 49 and the line is row 49.
    L.emplace_back(I, TRect(X, Top, X + W, Top + H - 1));
    X += W;
  }
  return L;
}

// Converts the layout's window coordinates to the screen coordinates a popup needs. The result is
// an empty rectangle if there is no window or the item is not on the bar.
TRect TCustomForm::MenuBarItemRect(TMenuItem* Item) {
  TRect Window;
  if (!FHandle) return TRect();
  GetWindowRect(FHandle, Window);
  for (auto& [I, R] : MenuBarLayout())
    if (I == Item) {
      TRect S = R;
      OffsetRect(S, Window.Left, Window.Top);
      return S;
    }
  return TRect();
}

void TCustomForm::PaintMenuBar(HDC DC) {
  Integer H = MenuBarHeight();
  TRect Client, Window;
  TDeviceContext* D = TDeviceContext::FromHandle(DC);
  if (!H || !D || !ClientInWindow(FHandle, Client, Window)) return;
  TCanvas C;
  C.SetHandle(DC);
  C.Brush()->SetColor(clMenu);
  C.FillRect(TRect(Client.Left, Client.Top - H, Client.Right, Client.Top - 1));
  C.Brush()->SetColor(clBtnFace);
  C.FillRect(TRect(Client.Left, Client.Top - 1, Client.Right, Client.Top));
  C.SetFont(Screen ? Screen->MenuFont() : GetFont());
  for (auto& [I, R] : MenuBarLayout()) {
    const bool Hot = I == FMenuBarHot;
    if (Hot) {
      C.Brush()->SetColor(clHighlight);
      C.FillRect(R);
    }
    // A clear brush keeps the text from painting over the highlight; it goes back to solid for the
    // next item's fill.
    C.Brush()->SetStyle(bsClear);
    C.Font()->SetColor(!I->GetEnabled() ? clGrayText : Hot ? clHighlightText : clMenuText);
    TRect T = R;
    String Cap = I->GetCaption();
    C.TextRect(T, Cap, TTextFormat{tfSingleLine, tfVerticalCenter, tfCenter});
    C.Brush()->SetStyle(bsSolid);
  }
  // The context belongs to the caller, so the canvas lets go of it before it is destroyed.
  C.SetHandle(nullptr);
}

void TCustomForm::WMNCPaint(TMessage& M) {
  // The base paints the frame first, and the bar is then drawn over it.
  inherited::Dispatch(M);
  if (!MenuBarHeight() || !FHandle) return;
  HDC DC = GetWindowDC(FHandle);
  PaintMenuBar(DC);
  ReleaseDC(FHandle, DC);
}

void TCustomForm::WMNCHitTest(TMessage& M) {
  inherited::Dispatch(M);
  // Only these three answers may turn into HTMENU; others, such as a sizing edge, stay as the base
  // gave them.
  if (!MenuBarHeight() || (M.Result != HTBORDER && M.Result != HTNOWHERE && M.Result != HTCAPTION)) return;
  TRect Client, Window;
  if (!ClientInWindow(FHandle, Client, Window)) return;
  TPoint P = LParamToPoint(M.LParam) - Window.TopLeft();
  TRect Bar(Client.Left, Client.Top - MenuBarHeight(), Client.Right, Client.Top);
  if (Bar.Contains(P)) M.Result = HTMENU;
}

void TCustomForm::WMNCLButtonDown(TMessage& M) {
  // A dockable form is dragged by its caption.
  if (M.WParam == WPARAM(HTCAPTION) && FDragKind == dkDock && FDragMode == dmAutomatic &&
      !ComponentState().Contains(csDesigning)) {
    // The press point is offered to BeginDrag through these globals and withdrawn right after, so
    // a later drag does not start from it.
    detail::GDragStart = LParamToPoint(M.LParam);
    detail::GHasDragStart = true;
    BeginDrag(false);
    detail::GHasDragStart = false;
    return;
  }
  if (M.WParam != WPARAM(HTMENU)) return inherited::Dispatch(M);
  TRect Window;
  GetWindowRect(FHandle, Window);
  TPoint P = LParamToPoint(M.LParam) - Window.TopLeft();
  // A press on the empty part of the bar matches no item and does nothing.
  for (auto& [I, R] : MenuBarLayout())
    if (R.Contains(P)) return DropDownMenuItem(I);
}

// A set FMenuBarHot means a drop-down is already open, so a nested call returns at once. An item
// without sub-items is clicked directly.
void TCustomForm::DropDownMenuItem(TMenuItem* Item) {
  if (!Item || !FMenu || !Item->GetEnabled() || FMenuBarHot) return;
  std::vector<TMenuItem*> Items = ShownTopItems(FMenu);
  auto It = std::find(Items.begin(), Items.end(), Item);
  if (It == Items.end()) return;
  if (Item->Count() == 0) {
    Item->Click();
    return;
  }
  if (!FMenuDropDown) FMenuDropDown = std::make_unique<TPopupMenu>(nullptr);
  TPopupMenu* Drop = FMenuDropDown.get();
  Drop->SetPopupComponent(this);
  Drop->SetImages(FMenu->GetImages());
  // Left / Right in a drop-down move along the bar until it closes otherwise.
  for (TMenuItem* Cur = Item; Cur;) {
    FMenuBarHot = Cur;
    RedrawWindow(FHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
    TRect R = MenuBarItemRect(Cur);
    // The guard's destructor runs at the end of each pass, also on break or an exception, so the
    // highlight is cleared before the next item sets it. The handle is tested because the window
    // may be gone by then.
    struct TGuard {
      TCustomForm* F;
      ~TGuard() {
        F->FMenuBarHot = nullptr;
        if (F->FHandle) RedrawWindow(F->FHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
      }
    } Guard{this};
    // The item's rectangle ends one row above the client area, so the extra pixel puts the popup
    // at the client's top edge.
    Drop->PopupItems(Cur, R.Left, R.Bottom + 1);
    const Integer Step = Drop->BarStep();
    TMenuItem* Was = Cur;
    Cur = nullptr;
    if (Step == 0) break;
    // The items are read again because the bar may have changed while the popup was open; if the
    // last item is gone, the walk ends.
    Items = ShownTopItems(FMenu);
    auto Pos = std::find(Items.begin(), Items.end(), Was);
    if (Pos == Items.end()) break;
    const Integer N = Integer(Items.size()), K = Integer(Pos - Items.begin());
    // Tries stops short of N, so the item just closed is not chosen again; if no other is enabled
    // with sub-items, Cur stays null and the loop ends.
    for (Integer Tries = 1; Tries < N; ++Tries) {
      // Adding N before the second remainder keeps the index from going negative: with N = 4, K =
      // 0 and Step = -1, -1 becomes 3, the last item.
      TMenuItem* Next = Items[size_t(((K + Step * Tries) % N + N) % N)];
      if (Next->GetEnabled() && Next->Count() > 0) {
        Cur = Next;
        break;
      }
    }
  }
}

// Key 0 picks the first enabled item; any other key is matched against the captions' accelerators.
// True means an item matched, even a disabled one, which DropDownMenuItem then ignores.
bool TCustomForm::MenuKey(Word Key) {
  std::vector<TMenuItem*> Items = ShownTopItems(FMenu);
  if (Items.empty() || !MenuBarHeight() || ComponentState().Contains(csDesigning)) return false;
  TMenuItem* Target = nullptr;
  if (Key == 0) {
    for (TMenuItem* I : Items)
      if (I->GetEnabled()) {
        Target = I;
        break;
      }
  } else {
    Integer VK = 0;
    bool Shift = false;
    // A character with no virtual key is compared as it is.
    if (!CharToVirtualKey(Char(Key), VK, Shift)) VK = Key;
    for (TMenuItem* I : Items)
      if (IsAccel(Word(VK), I->GetCaption())) {
        Target = I;
        break;
      }
  }
  if (!Target) return false;
  DropDownMenuItem(Target);
  return true;
}

// ---------------------------------------------------------------------------
// Actions sent to the active form: the active control, the form, then the
// other controls may handle an action as its target.
// ---------------------------------------------------------------------------
namespace {

// Walks the controls depth first, asking each one before its children and stopping at the first
// that takes the action. A hidden control is skipped along with everything on it.
bool TraverseTargets(TWinControl* W, TBasicAction* A, bool Execute) {
  for (Integer I = 0; I < W->ControlCount(); ++I) {
    TControl* C = W->Controls(I);
    if (!C->GetVisible()) continue;
    if (Execute ? C->ExecuteAction(A) : C->UpdateAction(A)) return true;
    if (auto* CW = dynamic_cast<TWinControl*>(C); CW && TraverseTargets(CW, A, Execute)) return true;
  }
  return false;
}

bool FormTarget(TCustomForm* F, TBasicAction* A, bool Execute) {
  if (!A || F->ComponentState().Contains(csDesigning) || !F->GetVisible()) return false;
  TWinControl* Active = F->ActiveControl();
  if (Active && (Execute ? Active->ExecuteAction(A) : Active->UpdateAction(A))) return true;
  if (Execute ? F->ExecuteAction(A) : F->UpdateAction(A)) return true;
  return TraverseTargets(F, A, Execute);
}

}  // namespace

void TCustomForm::CMActionExecute(TMessage& M) {
  // LParam carries the action's pointer, and a result of 1 tells the sender that a target was
  // found.
  M.Result = FormTarget(this, reinterpret_cast<TBasicAction*>(M.LParam), true) ? 1 : 0;
}

void TCustomForm::CMActionUpdate(TMessage& M) {
  M.Result = FormTarget(this, reinterpret_cast<TBasicAction*>(M.LParam), false) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// TCustomDockForm
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TCustomDockForm, TCustomForm, &DefaultFactory<TCustomDockForm>, (void)0)

TCustomDockForm::TCustomDockForm(TComponent* AOwner) : TCustomForm(AOwner) {
  FBorderStyle = bsSizeToolWin;
  FFormStyle = fsStayOnTop;
  SetAutoScroll(false);
  SetDockSite(true);
}

void TCustomDockForm::DoAddDockClient(TControl* Client, const TRect& ARect) {
  TCustomForm::DoAddDockClient(Client, ARect);
  Client->SetAlign(alClient);
  // The host appears with its first visible client, but not during loading.
  if (!FVisible && Client->GetVisible() && !ComponentState().Contains(csLoading)) Show();
}

void TCustomDockForm::DoRemoveDockClient(TControl* Client) {
  TCustomForm::DoRemoveDockClient(Client);
  // Undoes only the alignment set on docking; a client that has since been given another one keeps
  // it.
  if (Client->GetAlign() == alClient) Client->SetAlign(alNone);
  // An empty floating host has done its job.
  if (DockClientCount() == 0 && !ComponentState().Contains(csDestroying)) {
    Hide();
    if (FHandle) ReleaseForm();
  }
}

void TCustomDockForm::GetSiteInfo(TControl* Client, TRect& InfluenceRect, TPoint MousePos, bool& CanDock) {
  // A floating host holds its one client; it takes no others.
  CanDock = DockClientCount() == 0;
  // The base receives CanDock by reference, so it starts from the answer above and may still
  // change it.
  TCustomForm::GetSiteInfo(Client, InfluenceRect, MousePos, CanDock);
}

void TCustomDockForm::CMDockNotification(TCMDockNotification& M) {
  TMessage* Inner = M.NotifyRec;
  auto* Client = static_cast<TControl*>(M.Client);
  if (Inner && Client) {
    // The host mirrors its client's caption and visibility, so it looks like the control it holds.
    if (Inner->Msg == WM_SETTEXT) SetText(Client->GetText());
    if (Inner->Msg == CM_VISIBLECHANGED) SetVisible(Client->GetVisible());
  }
  inherited::Dispatch(reinterpret_cast<TMessage&>(M));
}

}  // namespace vcl
