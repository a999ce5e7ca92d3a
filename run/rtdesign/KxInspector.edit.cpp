// In-place editing: the editor over the selected row's value, the
// drop-down list of values, the edit button, and the inspector's keys and
// mouse.
#include <algorithm>

#include "KxInspector.h"
#include "KxInspector.classes.h"
#include "KxInspector.internal.h"
#include "KxInspectorConst.h"
#include "SysUtils.h"
#include "win/Windows.h"
#include "vcl/Forms.h"

namespace kx {

VCL_CLASS_EX(TKxInspectorEdit, TEdit, nullptr, (void)0)
VCL_CLASS_EX(TKxInspectorMemo, TMemo, nullptr, (void)0)
VCL_CLASS_EX(TKxInspectorListBox, TKxPopupListBox, nullptr, (void)0)

namespace {
const TShiftState NoShift;
const TShiftState EditCtrlOnly{ssCtrl};
const TShiftState ShiftOnly{ssShift};

bool IsKeyMessage(UINT M) { return M == WM_KEYDOWN || M == WM_CHAR || M == WM_SYSKEYDOWN; }

// The item whose editor, list and edit button a row shows: a compound
// row's selected column.
TKxCustomInspectorItem* EditPart(TKxCustomInspectorItem* Row) {
  while (auto* C = dynamic_cast<TKxInspectorCustomCompoundItem*>(Row)) {
    TKxInspectorCompoundColumn* Col = C->GetSelectedColumn();
    if (!Col || !Col->GetItem()) break;
    Row = Col->GetItem();
  }
  return Row;
}

// A key the editor passes on to the inspector. It is posted, so it arrives
// after the keys held with it may have been let go: it carries Shift and
// Ctrl as they were (bits 16 and 17 of WParam beside the key).
constexpr UINT CM_KXINSPEDITORKEY = WM_USER + 0x4B2;
constexpr WPARAM EditorKeyShift = WPARAM(1) << 16, EditorKeyCtrl = WPARAM(1) << 17;

// The inspector handling such a key, and the Shift and Ctrl it came with
// (GUI thread only).
struct TEditorKey {
  const TKxCustomInspector* Inspector = nullptr;
  TShiftState Held;
};
TEditorKey GEditorKey;

// A text width measured with a font, outside any paint.
Integer TextWidthIn(TFont* Font, const String& S) {
  TBitmap B;
  B.SetSize(1, 1);
  B.Canvas()->SetFont(Font);
  return B.Canvas()->TextWidth(S);
}

Integer TextHeightIn(TFont* Font) {
  TBitmap B;
  B.SetSize(1, 1);
  B.Canvas()->SetFont(Font);
  return B.Canvas()->GetTextMetrics().tmHeight;
}
}  // namespace

void TKxInspectorEdit::WndProc(TMessage& M) {
  TEdit::WndProc(M);
  if (M.Msg == WM_KILLFOCUS && OnKillFocus) OnKillFocus(this);
}

void TKxInspectorMemo::WndProc(TMessage& M) {
  TMemo::WndProc(M);
  if (M.Msg == WM_KILLFOCUS && OnKillFocus) OnKillFocus(this);
}

// ---------------------------------------------------------------------------
// The drop-down list's keys and mouse
// ---------------------------------------------------------------------------
namespace {
// The control a press outside the open list went on to, and the release
// message of that press: the release, when it still comes to the list,
// follows it there. The release may instead go straight to that control (it
// took the mouse on the press): a list opened later starts with none passed
// on, so that no later release of its own goes astray.
HWND GPressPassedTo = HWND(0);
UINT GPressPassedRelease = 0;
// The release of a right press outside the list that went to no control
// (it fell on the inspector): that release is dropped too.
UINT GPressDroppedRelease = 0;

UINT ReleaseOfPress(UINT Press) {
  switch (Press) {
    case WM_LBUTTONDOWN: return WM_LBUTTONUP;
    case WM_RBUTTONDOWN: return WM_RBUTTONUP;
    case WM_MBUTTONDOWN: return WM_MBUTTONUP;
    default: return 0;
  }
}
}  // namespace

void TKxInspectorListBox::WndProc(TMessage& M) {
  // A handler run from the list (a value picked with the mouse) may release
  // the inspector and then run a loop of its own: the release waits until
  // this message has been handled, as for a message to the inspector.
  TKxCustomInspector* Insp = FItem ? FItem->GetInspector() : nullptr;
  if (!Insp) {
    HandleMessage(M);
    return;
  }
  const TKxCustomInspector::TPaintHold Hold(Insp);
  HandleMessage(M);
}

void TKxInspectorListBox::HandleMessage(TMessage& M) {
  // The open list holds the mouse, so the keys' first round (the one that
  // moves the focus with Tab) comes here rather than to the editor, which
  // has the focus: Tab goes on to the editor, as it would with the list
  // closed.
  if (M.Msg == CN_KEYDOWN && Word(M.WParam) == VK_TAB && FItem && FItem->GetEditCtrl() &&
      FItem->GetEditCtrl()->HandleAllocated()) {
    M.Result = SendMessage(FItem->GetEditCtrl()->Handle(), M.Msg, M.WParam, M.LParam);
    return;
  }
  const bool Release = M.Msg == WM_LBUTTONUP || M.Msg == WM_RBUTTONUP || M.Msg == WM_MBUTTONUP;
  if (Release && GPressDroppedRelease && M.Msg == GPressDroppedRelease) {
    GPressDroppedRelease = 0;
    return;
  }
  if (Release && GPressPassedTo && M.Msg == GPressPassedRelease) {
    HWND Target = GPressPassedTo;
    GPressPassedTo = HWND(0);
    GPressPassedRelease = 0;
    if (IsWindow(Target)) {
      TPoint P = ClientToScreen(LParamToPoint(M.LParam));
      ::vcl::ScreenToClient(Target, P);
      PostMessage(Target, M.Msg, M.WParam, PointToLParam(P));
      return;
    }
  }
  const bool Press = M.Msg == WM_LBUTTONDOWN || M.Msg == WM_RBUTTONDOWN || M.Msg == WM_MBUTTONDOWN;
  if (Press) {
    GPressPassedTo = HWND(0);
    GPressPassedRelease = 0;
    GPressDroppedRelease = 0;
  }
  HWND Inspector = Press && FItem && FItem->GetInspector() && FItem->GetInspector()->HandleAllocated()
                       ? FItem->GetInspector()->Handle()
                       : HWND(0);
  TPoint Screen = Press ? ClientToScreen(LParamToPoint(M.LParam)) : TPoint();
  TRect Own;
  const bool Outside = Inspector && GetWindowRect(Handle(), Own) && !Own.Contains(Screen);
  // A right press outside leaves the list open, as the combo box's list
  // stays open when something else is right clicked (a right press takes
  // no focus there). The press and its release go on to the control under
  // the mouse; on the inspector itself they are dropped, so that no row
  // moves under the open list.
  if (Outside && M.Msg == WM_RBUTTONDOWN) {
    HWND Target = WindowFromPoint(Screen);
    if (!Target || Target == Handle() || Target == Inspector || IsChild(Inspector, Target)) {
      GPressDroppedRelease = WM_RBUTTONUP;
      return;
    }
    TPoint P = Screen;
    ::vcl::ScreenToClient(Target, P);
    GPressPassedTo = Target;
    GPressPassedRelease = WM_RBUTTONUP;
    PostMessage(Target, M.Msg, M.WParam, PointToLParam(P));
    return;
  }
  TKxPopupListBox::WndProc(M);
  // A press outside the list closes it; one on another control then goes
  // on to that control (which takes the focus, ending the edit), as with
  // the platform's combo box, whose list holds no mouse. A press on the
  // inspector itself (its rows, the button that opened the list) only
  // closes the list.
  if (!Outside || !IsWindow(Inspector) || (HandleAllocated() && GetCapture() == Handle())) return;
  HWND Target = WindowFromPoint(Screen);
  if (!Target || Target == Inspector || IsChild(Inspector, Target)) return;
  TPoint P = Screen;
  ::vcl::ScreenToClient(Target, P);
  GPressPassedTo = Target;
  GPressPassedRelease = ReleaseOfPress(M.Msg);
  PostMessage(Target, M.Msg, M.WParam, PointToLParam(P));
}

void TKxInspectorListBox::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TRect Outer(-1, -1, GetWidth() - 1, GetHeight() - 1);
  if (!Outer.Contains(TPoint(X, Y))) {
    FPressed = FPressedOnFrame = false;
    if (OnDeactivate) OnDeactivate(this);
    return;
  }
  FPressed = true;
  TRect Client = GetClientRect();
  FPressedOnFrame = !Client.Contains(TPoint(X, Y));
  TKxExCustomListBox::MouseDown(Button, Shift, X, Y);
}

void TKxInspectorListBox::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  bool Frame = FPressedOnFrame, Pressed = FPressed;
  FPressed = FPressedOnFrame = false;
  if (Frame) {
    TKxExCustomListBox::MouseUp(Button, Shift, X, Y);
  } else if (Pressed) {
    TKxExCustomListBox::MouseUp(Button, Shift, X, Y);
    if (GetClientRect().Contains(TPoint(X, Y))) {
      Integer I = ItemAtPos(TPoint(X, Y), true);
      if (I >= 0) SetItemIndex(I);
      if (OnValueSelect) OnValueSelect(this);
    } else if (OnDeactivate) {
      OnDeactivate(this);
    }
  } else if (FItem && FItem->GetInspector()) {
    // The press began on the edit button and went on in the list.
    TPoint P = FItem->GetInspector()->ScreenToClient(ClientToScreen(TPoint(X, Y)));
    FItem->MouseUp(Button, Shift, P.X, P.Y);
  }
}

// ---------------------------------------------------------------------------
// Editor life
// ---------------------------------------------------------------------------
void TKxCustomInspectorItem::InitEdit() {
  FEditing = CanEdit();
  if (!FEditing || FApplying != 0 || !FInspector) return;
  TKxCustomInspector* I = FInspector;
  TCustomEdit* E;
  if (GetMultiline()) {
    auto* M = new TKxInspectorMemo(I);
    M->SetWordWrap(true);
    M->SetWantReturns(false);
    M->SetScrollBars(ssVertical);
    M->OnKillFocus = TNotifyEvent([this](TObject* S) { EditKillFocus(S); });
    E = M;
  } else {
    auto* Ed = new TKxInspectorEdit(I);
    Ed->OnKillFocus = TNotifyEvent([this](TObject* S) { EditKillFocus(S); });
    E = Ed;
  }
  // Tab goes past the editor: it belongs to the inspector's own tab stop.
  E->SetTabStop(false);
  E->OnContextPopup = I->OnEditorContextPopup;
  E->OnKeyUp = TKeyEvent([this](TObject* S, Word& K, TShiftState Sh) { EditKeyUp(S, K, Sh); });
  E->OnExit = TNotifyEvent([this](TObject* S) { EditFocusLost(S); });
  SetEditCtrl(E);
  if (I->BeforeEdit) {
    // The handler may free this row or the inspector (the editor goes with
    // either), or end the edit. The editor holds the stored value
    // meanwhile, so that an edit ended here writes nothing.
    LoadEditor();
    EditState().LastEditValue = E->GetText();
    std::weak_ptr<void> Life = GetLife();
    I->BeforeEdit(I, this, E);
    if (Life.expired() || FEditCtrl != E) return;
  }
  if (HasFlag(iifEditFixed)) {
    E->SetReadOnly(true);
    E->SetTabStop(false);
    E->SetColor(I->Canvas()->Brush()->GetColor());
  } else {
    E->SetColor(clWindow);
  }
  EditState().SavedEditWndProc = E->WindowProc;
  E->WindowProc = TWndMethod([this](TMessage& M) { Edit_WndProc(M); });
  E->SetAutoSize(false);
  if (HasFlag(iifValueList)) {
    FListBox = new TKxInspectorListBox(I);
    FListBox->SetVisible(false);
    FListBox->SetIntegralHeight(!HasFlag(iifOwnerDrawListVariable));
    FListBox->OnValueSelect = TNotifyEvent([this](TObject* S) { ListValueSelect(S); });
    FListBox->OnDeactivate = TNotifyEvent([this](TObject* S) { ListDeactivate(S); });
    FListBox->SetItem(this);
    FListBox->SetItemHeight(11);
    if (HasFlag(iifOwnerDrawListFixed) || HasFlag(iifOwnerDrawListMaxHeight))
      FListBox->SetStyle(lbOwnerDrawFixed);
    else if (HasFlag(iifOwnerDrawListVariable))
      FListBox->SetStyle(lbOwnerDrawVariable);
    else
      FListBox->SetStyle(lbStandard);
    FListBox->OnDrawItem = TDrawItemEvent(
        [this](TWinControl* C, Integer Ix, TRect R, TOwnerDrawState St) { DoDrawListItem(C, Ix, R, St); });
    FListBox->OnMeasureItem =
        TMeasureItemEvent([this](TWinControl* C, Integer Ix, Integer& H) { DoMeasureListItem(C, Ix, H); });
    FListBox->OnExit = TNotifyEvent([this](TObject* S) { ListExit(S); });
  }
  E->SetFont(I->GetFont());
  E->SetBoundsRect(GetRects(iprEditValue));
  E->OnKeyDown = TKeyEvent([this](TObject* S, Word& K, TShiftState Sh) { EditKeyDown(S, K, Sh); });
  E->OnKeyPress = TKeyPressEvent([this](TObject* S, char32_t& K) { EditKeyPress(S, K); });
  E->OnMouseDown = TMouseEvent(
      [this](TObject* S, TMouseButton B, TShiftState Sh, Integer X, Integer Y) { EditMouseDown(S, B, Sh, X, Y); });
  E->OnMouseMove =
      TMouseMoveEvent([this](TObject* S, TShiftState Sh, Integer X, Integer Y) { EditMouseMove(S, Sh, X, Y); });
  E->OnMouseUp = TMouseEvent(
      [this](TObject* S, TMouseButton B, TShiftState Sh, Integer X, Integer Y) { EditMouseUp(S, B, Sh, X, Y); });
  E->OnChange = TNotifyEvent([this](TObject* S) { EditChange(S); });
  E->SetVisible(true);
  LoadEditor();
  EditState().LastEditValue = E->GetText();
  E->SetModified(false);
  E->SelectAll();
  if (E->CanFocus() && I->Focused()) E->SetFocus();
}

void TKxCustomInspectorItem::LoadEditor() {
  if (!FEditCtrl) return;
  TNotifyEvent Change = FEditCtrl->OnChange;
  FEditCtrl->OnChange = TNotifyEvent();
  try {
    // A stored value the row cannot read (a damaged file, a number out of
    // its type's range) shows as empty text: the user may type a valid one.
    String Text;
    try {
      if (FData && FData->IsInitialized() && FData->IsAssigned()) Text = GetDisplayValue();
    } catch (Exception&) {
      Text.clear();
    }
    FEditCtrl->SetText(Text);
  } catch (...) {
    FEditCtrl->OnChange = Change;
    throw;
  }
  FEditCtrl->OnChange = Change;
}

// Whether the editor's text T is to be written. An unassigned value, and a
// stored value the row cannot read, are written only when the user changed
// the text the editor was loaded with: walking over such rows writes nothing.
// Nor does an editor left as it was loaded overwrite a value stored since
// from elsewhere (another inspector showing the same object).
bool TKxCustomInspectorItem::EditorTextDiffers(const String& T) const {
  const bool Typed = T != (FEditState ? FEditState->LastEditValue : String());
  if (!FData || !FData->IsInitialized()) return true;
  if (!FData->IsAssigned()) return Typed;
  try {
    if (GetDisplayValue() != T) return Typed || (FEditCtrl && FEditCtrl->GetModified());
  } catch (Exception&) {
    return Typed;
  }
  return GetAutoUpdate() && Typed;
}

namespace {
// An editor that goes lives on until its queued messages are over; it must
// not call back into the row, which may be gone by then.
void DetachEditor(TCustomEdit* E) {
  E->OnKeyDown = TKeyEvent();
  E->OnKeyPress = TKeyPressEvent();
  E->OnKeyUp = TKeyEvent();
  E->OnExit = TNotifyEvent();
  E->OnChange = TNotifyEvent();
  E->OnMouseDown = TMouseEvent();
  E->OnMouseMove = TMouseMoveEvent();
  E->OnMouseUp = TMouseEvent();
  E->OnContextPopup = TContextPopupEvent();
  if (auto* Ed = dynamic_cast<TKxInspectorEdit*>(E)) Ed->OnKillFocus = TNotifyEvent();
  if (auto* M = dynamic_cast<TKxInspectorMemo*>(E)) M->OnKillFocus = TNotifyEvent();
}

void DetachList(TKxInspectorListBox* L) {
  L->SetItem(nullptr);
  L->OnValueSelect = TNotifyEvent();
  L->OnDeactivate = TNotifyEvent();
  L->OnDrawItem = TDrawItemEvent();
  L->OnMeasureItem = TMeasureItemEvent();
  L->OnExit = TNotifyEvent();
}
}  // namespace

void TKxCustomInspectorItem::SetEditCtrl(TCustomEdit* Value) {
  if (Value == FEditCtrl) return;
  if (TCustomEdit* Old = FEditCtrl) {
    // Moving the focus runs the editor's exit handlers, which may free this
    // row (its destructor then lets go of the editor itself), or end the
    // edit and let go of the editor meanwhile.
    // (In the row's own destructor its life is over already.)
    std::weak_ptr<void> Life = GetLife();
    const bool Lives = !Life.expired();
    const bool WasDestroying = FEditCtrlDestroying;
    auto LetGo = [&] {
      if (FEditCtrl != Old) return;
      if (FEditState && FEditState->SavedEditWndProc) Old->WindowProc = FEditState->SavedEditWndProc;
      DetachEditor(Old);
      FEditCtrl = nullptr;
      if (FInspector)
        FInspector->DisposeControl(Old);
      else
        delete Old;
    };
    FEditCtrlDestroying = true;
    try {
      if (FInspector && !FFocusLeaving && !FInspector->IsDestroying() && !InspectorUnitEnding() &&
          FInspector->CanFocus() && Old->Focused()) {
        FInspector->SetFocus();
        if (Lives && Life.expired()) return;
      } else if (FFocusLeaving && Old->OnExit && Lives && !(FInspector && FInspector->IsDestroying()) &&
                 !InspectorUnitEnding()) {
        // The focus went past the inspector (Tab, a click on another
        // control): the form tells the editor it was left only after this,
        // when its handlers are gone. Its OnExit runs now, as it does when
        // the focus comes back to the inspector; it may free this row (whose
        // destructor lets go of the editor again: the handler is taken off
        // first, so it runs once). A row or inspector being freed meanwhile
        // (a handler run as the value was stored) takes its editor along
        // untold: no program code runs inside their destructors.
        TNotifyEvent Exit = Old->OnExit;
        Old->OnExit = TNotifyEvent();
        try {
          Exit(Old);
        } catch (...) {
          // A handler that raises still ends the edit: the editor goes
          // (else it would stay on show, taking text that no edit stores)
          // and the error reaches the caller.
          if (!Lives || !Life.expired()) LetGo();
          throw;
        }
        if (Lives && Life.expired()) return;
      }
      LetGo();
    } catch (...) {
      if (!Lives || !Life.expired()) FEditCtrlDestroying = WasDestroying;
      throw;
    }
    FEditCtrlDestroying = WasDestroying;
  }
  FEditCtrl = Value;
  if (Value) {
    Value->SetCtl3D(false);
    Value->SetBorderStyle(bsNone);
    Value->SetParent(static_cast<TWinControl*>(Value->GetOwner()));
  }
}

void TKxCustomInspectorItem::DoneEdit(bool CancelEdits) {
  if (FEditing && FApplying == 0) {
    CloseUp(false);
    // When the object behind the value went during the edit there is
    // nothing left to write to: the edit ends without applying.
    if (!CancelEdits && FEditCtrl && FData && FData->IsInitialized()) {
      if (EditorTextDiffers(FEditCtrl->GetText())) {
        std::weak_ptr<void> Life = GetLife();
        Apply();
        if (Life.expired()) return;
        InvalidateItem();
      }
    }
    std::weak_ptr<void> Life = GetLife();
    const bool Lives = !Life.expired();  // not so in the row's destructor
    // The edit is over: a handler run while the editor goes (its OnExit,
    // losing this row meanwhile) finds nothing left to store or drop.
    FEditing = false;
    ReleaseEditor();
    if (Lives && Life.expired()) return;
  }
  FEditing = false;
}

void TKxCustomInspectorItem::HideEditorOfLostRow() {
  // An inspector (or form) that goes takes its editor and list along.
  if (!FInspector || !FInspector->CanRebuildList() || InspectorUnitEnding()) return;
  if (FDroppedDown && FListBox) {
    if (FListBox->HandleAllocated() && GetCapture() == FListBox->Handle()) ReleaseCapture();
    FListBox->CloseUp();
    FDroppedDown = false;
  }
  if (!FEditCtrl || !FEditCtrl->GetVisible()) return;
  // The focus goes back to the inspector first, as when the editor is
  // freed: a hidden window keeps no focus. The editor's losing it ends
  // nothing now (the edit ends when the loss is told).
  FEditCtrlDestroying = true;
  try {
    if (FInspector->CanFocus() && FEditCtrl->Focused()) FInspector->SetFocus();
    FEditCtrl->SetVisible(false);
  } catch (...) {
    FEditCtrlDestroying = false;
    throw;
  }
  FEditCtrlDestroying = false;
}

void TKxCustomInspectorItem::ShowEditorAgain() {
  if (!FEditCtrl || FEditCtrl->GetVisible()) return;
  FEditCtrl->SetVisible(true);
  if (FInspector && FEditCtrl->CanFocus() && FInspector->Focused()) FEditCtrl->SetFocus();
}

void TKxCustomInspectorItem::ReleaseEditor() {
  if (FListBox) {
    FListBox->CloseUp();
    DetachList(FListBox);
    if (FInspector)
      FInspector->DisposeControl(FListBox);
    else
      delete FListBox;
    FListBox = nullptr;
    if (FEditState) FEditState->AutoComplete.reset();
  }
  std::weak_ptr<void> Life = GetLife();
  const bool Lives = !Life.expired();  // not so in the row's destructor
  SetEditCtrl(nullptr);
  if (Lives && Life.expired()) return;
  if (FEditState && FEditState->SavedEditWndProc) FEditState->SavedEditWndProc = TWndMethod();
}

void TKxCustomInspectorItem::Apply() {
  if (!FEditing || !FEditCtrl || !FInspector) return;
  TKxCustomInspector* I = FInspector;
  std::weak_ptr<void> Life = GetLife();
  auto Finish = [this, &Life] {
    if (Life.expired() || !FEditCtrl) return;
    FEditCtrl->SelectAll();
    FEditCtrl->SetModified(false);
    FEditCtrl->ClearUndo();
  };
  try {
    String T = FEditCtrl->GetText();
    if (FData && FData->IsInitialized() && !EditorTextDiffers(T)) {
      Finish();
      return;
    }
    if (!I->DoItemValueChanging(this, T)) {
      Finish();
      return;
    }
    if (Life.expired()) return;
    ++FApplying;
    try {
      // A row (or inspector) made read-only while its editor was open
      // takes nothing; data that went raises its own error below.
      if (FData && FData->IsInitialized() && !CanEdit()) throw EKxInspector(RsEKxInspItemReadOnly);
      SetDisplayValue(T);
    } catch (Exception& E) {
      if (Life.expired()) throw;
      --FApplying;
      if (!I->DoItemValueError(this, &E)) throw;
      if (Life.expired()) return;
      ++FApplying;
    }
    if (Life.expired()) return;
    --FApplying;
    // An edit ended by a handler while the value was stored lets go of its
    // editor now that the value is in.
    if (!FEditing) ReleaseEditor();
    InvalidateItem();
    LoadEditor();
    if (FEditCtrl) EditState().LastEditValue = FEditCtrl->GetText();
    I->DoItemValueChanged(this);
  } catch (...) {
    Finish();
    throw;
  }
  Finish();
}

void TKxCustomInspectorItem::Undo() {
  if (!FEditing || !FEditCtrl) return;
  LoadEditor();
  FEditCtrl->SetModified(false);
  FEditCtrl->SelectAll();
}

void TKxCustomInspectorItem::EditChange(TObject*) {
  if (!GetAutoUpdate() || !FEditCtrl || FApplying) return;
  if (FData && FData->IsInitialized() && !CanEdit()) throw EKxInspector(RsEKxInspItemReadOnly);
  std::weak_ptr<void> Life = GetLife();
  ++FApplying;
  try {
    SetDisplayValue(FEditCtrl->GetText());
  } catch (...) {
    if (!Life.expired()) --FApplying;
    throw;
  }
  if (Life.expired()) return;
  --FApplying;
  if (!FEditing) ReleaseEditor();
  InvalidateItem();
}

void TKxCustomInspectorItem::EditKillFocus(TObject*) {
  // An inspector that goes takes its editor along; focus moving meanwhile
  // must not start anything.
  if (!FInspector || FInspector->IsDestroying() || FEditCtrlDestroying) return;
  // The focus is on its way elsewhere: ending the edit must not pull it
  // back to the inspector.
  FFocusLeaving = true;
  std::weak_ptr<void> Life = GetLife();
  try {
    CloseUp(false);
    DoneEdit(false);
  } catch (...) {
    if (!Life.expired()) FFocusLeaving = false;
    throw;
  }
  if (!Life.expired()) FFocusLeaving = false;
}

void TKxCustomInspectorItem::EditFocusLost(TObject*) {
  if (FInspector && FInspector->HandleAllocated() && !FInspector->Focused()) FInspector->Invalidate();
}

bool TKxCustomInspectorItem::EditFocused() { return FEditCtrl && FEditCtrl->Focused(); }

void TKxCustomInspectorItem::SetFocus() {
  if (FEditCtrl && FEditCtrl->CanFocus()) {
    if (!FEditCtrl->Focused()) FEditCtrl->SetFocus();
  } else if (FInspector && FInspector->CanFocus()) {
    FInspector->SetFocus();
  }
}

String TKxCustomInspectorItem::GetEditorText() const { return FEditCtrl ? FEditCtrl->GetText() : String(); }

// ---------------------------------------------------------------------------
// Keys in the editor
// ---------------------------------------------------------------------------
void TKxCustomInspectorItem::Edit_WndProc(TMessage& Msg) {
  TKxCustomInspector* I = FInspector;
  std::weak_ptr<void> Life = GetLife();
  if (Msg.Msg == CN_KEYDOWN && Word(Msg.WParam) == VK_TAB && I && !I->GetWantTabs() && TabLeavesInspector()) {
    Msg.Result = 1;
    return;
  }
  bool Pass = true;
  // The key as the drop-down list left it: 0 once the list used it.
  Word Key = Word(Msg.WParam);
  if (IsKeyMessage(Msg.Msg) && I) {
    TShiftState Shift = KeyDataToShiftState(Integer(Msg.LParam));
    if (HasFlag(iifValueList)) {
      if (Key == VK_F4 && Msg.Msg != WM_CHAR) {
        // F4 toggles the list whatever modifier is held, as the combo box's
        // F4 does, and closing it so takes nothing. Only as a key: the
        // typed 's' has the same code.
        if (FDroppedDown)
          CloseUp(false);
        else
          DropDown();
        Key = 0;
      } else {
        DoDropDownKeys(Key, Shift);
      }
      if (Life.expired()) return;
      if (Key != 0) {
        if (FDroppedDown && FListBox) SendMessage(FListBox->Handle(), Msg.Msg, Msg.WParam, Msg.LParam);
        if (Life.expired()) return;
        if (!HasFlag(iifAllowNonListValues)) {
          Pass = false;
          // Only list entries can be typed, but Backspace and Delete empty
          // the editor of a reference or an event, whose empty text clears
          // it; on other lists (Booleans, enumerations) it means nothing.
          const bool EmptyClears = dynamic_cast<TKxInspectorComponentItem*>(this) != nullptr ||
                                   dynamic_cast<TKxInspectorTMethodItem*>(this) != nullptr;
          if (EmptyClears && Msg.Msg == WM_KEYDOWN && (Key == VK_BACK || Key == VK_DELETE) && !Shift.Contains(ssAlt) &&
              FEditCtrl && !FEditCtrl->GetReadOnly() && CanEdit() && !FDroppedDown) {
            FEditCtrl->SetText(String());
            if (Life.expired()) return;
          }
        } else if (Msg.Msg == WM_KEYDOWN && (Key == VK_UP || Key == VK_DOWN))
          Pass = false;
      } else {
        Pass = false;
      }
    }
    // The row keys go on to the inspector; with the list open they are the
    // list's (they move its highlight, as in the combo box), not the rows'.
    bool Forward = Msg.Msg == WM_KEYDOWN && Shift == NoShift && !FDroppedDown &&
                   (Key == VK_PRIOR || Key == VK_NEXT || Key == VK_UP || Key == VK_DOWN);
    if (Msg.Msg == WM_KEYDOWN && I->GetWantTabs() && Key == VK_TAB) Forward = true;
    if (Forward && I->HandleAllocated()) {
      const WPARAM Held = (Shift.Contains(ssShift) ? EditorKeyShift : 0) | (Shift.Contains(ssCtrl) ? EditorKeyCtrl : 0);
      PostMessage(I->Handle(), CM_KXINSPEDITORKEY, (Msg.WParam & 0xFFFF) | Held, Msg.LParam);
      Msg.Result = 1;
      Pass = false;
    }
  }
  // A key kept from the editor still reaches the item's key handlers, as
  // the framework's key events run before the editor sees the message; a
  // key the open list used is spent.
  if (!Pass && Msg.Result == 0 && FEditCtrl && Key != 0 && IsKeyMessage(Msg.Msg)) {
    if (Msg.Msg == WM_CHAR) {
      // A character of several bytes reaches the handlers once, whole.
      String Typed;
      char32_t C = TakeTypedChar(EditState().KeptBytes, Char(Byte(Key)), Typed) ? TypedCharCode(Typed) : 0;
      if (C) EditKeyPress(FEditCtrl, C);
    } else {
      EditKeyDown(FEditCtrl, Key, KeyDataToShiftState(Integer(Msg.LParam)));
    }
    if (Life.expired()) return;
  }
  if (Msg.Msg == WM_CHAR && Msg.WParam == VK_RETURN) {
    if (FEditCtrl) FEditCtrl->SelectAll();
    Pass = false;
  }
  if (Msg.Msg == WM_MOUSEWHEEL) {
    // The inspector scrolls its rows, or the open list.
    if (I && I->HandleAllocated()) PostMessage(I->Handle(), Msg.Msg, Msg.WParam, Msg.LParam);
    Msg.Result = 1;
    Pass = false;
  }
  if (Pass && FEditState && FEditState->SavedEditWndProc) {
    // The editor's own handling runs the key events, and so may end this
    // edit or free this row.
    TWndMethod Saved = FEditState->SavedEditWndProc;
    Saved(Msg);
    if (Life.expired()) return;
  }
  if (Msg.Msg == WM_SETFOCUS && FEditCtrl) SetFocus();
  if (Msg.Msg == WM_GETDLGCODE && I && I->GetWantTabs()) Msg.Result |= DLGC_WANTTAB;
}

bool TKxCustomInspectorItem::TabLeavesInspector() {
  // Ctrl+Tab and Alt+Tab are no focus keys here.
  if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return false;
  TCustomForm* F = GetParentForm(FInspector);
  if (!F || !FEditCtrl) return false;
  const bool Forward = GetKeyState(VK_SHIFT) >= 0;
  // An open list closes without taking its highlighted entry, as the combo
  // box's does when Tab takes the focus away; the edit then ends as the
  // focus leaves (the typed text stored, OnExit run).
  std::weak_ptr<void> Life = GetLife();
  std::weak_ptr<void> InspAlive = FInspector->GetAliveToken();
  CloseUp(false);
  if (Life.expired() || InspAlive.expired() || !FEditCtrl) return true;
  // The editor lies inside the inspector in the tab order: going backward
  // from the editor would land on the inspector, which hands the focus back
  // to a new editor. Backward goes on from the inspector itself.
  TWinControl* From = Forward ? static_cast<TWinControl*>(FEditCtrl) : FInspector;
  F->SelectNext(From, Forward, true);
  return true;
}

void TKxCustomInspectorItem::EditKeyDown(TObject*, Word& Key, TShiftState Shift) {
  TKxCustomInspector* I = FInspector;
  if (!I) return;
  if (I->OnEditorKeyDown) {
    std::weak_ptr<void> Life = GetLife();
    I->OnEditorKeyDown(I, Key, Shift);
    if (Life.expired()) return;
  }
  if (Shift == NoShift) {
    if (Key == VK_RETURN) {
      Apply();
      Key = VK_RIGHT;
    } else if (Key == VK_ESCAPE) {
      Undo();
      Key = VK_RIGHT;
    }
  } else if (Shift == EditCtrlOnly) {
    bool Handled = true;
    if (Key == VK_RETURN && HasFlag(iifValueList))
      SelectValue(1);
    else if (Key == VK_RETURN && HasFlag(iifEditButton))
      ButtonClick(this);
    else if (Key == VK_UP && HasFlag(iifValueList))
      SelectValue(-1);
    else if (Key == VK_DOWN && HasFlag(iifValueList))
      SelectValue(1);
    else
      Handled = false;
    if (Handled) Key = 0;
  }
}

void TKxCustomInspectorItem::EditKeyUp(TObject*, Word& Key, TShiftState Shift) {
  if (FInspector && FInspector->OnEditorKeyUp) FInspector->OnEditorKeyUp(FInspector, Key, Shift);
}

void TKxCustomInspectorItem::EditKeyPress(TObject*, char32_t& Key) {
  TKxCustomInspector* I = FInspector;
  if (!I) return;
  if (I->OnEditorKeyPress) {
    std::weak_ptr<void> Life = GetLife();
    I->OnEditorKeyPress(I, Key);
    if (Life.expired()) return;
  }
  if (I->GetAutoComplete() && HasFlag(iifValueList) && !GetReadOnly() && FEditCtrl) {
    std::unique_ptr<TKxEditListBoxAutoComplete>& Auto = EditState().AutoComplete;
    if (!Auto) Auto = std::make_unique<TKxEditListBoxAutoComplete>(FEditCtrl, FListBox);
    Auto->SetEdit(FEditCtrl);
    Auto->SetListBox(FListBox);
    Auto->OnAutoCompleteStart = TNotifyEvent([this](TObject* S) { AutoCompleteStart(S); });
    Auto->AutoComplete(Key);
  }
}

void TKxCustomInspectorItem::AutoCompleteStart(TObject*) {
  if (!FListBox) return;
  if (!FInspector->GetAutoDropDown() || FDroppedDown) {
    FListBox->Items()->Clear();
    GetValueList(FListBox->Items());
  } else {
    DropDown();
  }
}

void TKxCustomInspectorItem::DoDropDownKeys(Word& Key, TShiftState Shift) {
  bool Alt = Shift.Contains(ssAlt);
  if ((Key == VK_RETURN || Key == VK_ESCAPE) && FDroppedDown && !Alt) {
    CloseUp(Key == VK_RETURN);
    Key = 0;
  } else if ((Key == VK_UP || Key == VK_DOWN) && Alt) {
    // Alt+Up (or Alt+Down again) closes the list taking the highlighted
    // entry, as Enter does; F4 and Escape close it without.
    if (FDroppedDown)
      CloseUp(true);
    else
      DropDown();
    Key = 0;
  }
}

void TKxCustomInspectorItem::EditMouseDown(TObject*, TMouseButton Button, TShiftState Shift, Integer, Integer) {
  if (Button == mbLeft && Shift.Contains(ssDouble) && HasFlag(iifValueList)) SelectValue(1);
}

void TKxCustomInspectorItem::EditMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  auto* C = dynamic_cast<TControl*>(Sender);
  if (!C || !FInspector) return;
  TPoint P = FInspector->ScreenToClient(C->ClientToScreen(TPoint(X, Y)));
  FInspector->MouseUp(Button, Shift, P.X, P.Y);
}

// ---------------------------------------------------------------------------
// Values list
// ---------------------------------------------------------------------------
void TKxCustomInspectorItem::GetValueList(TStrings* Strings) { DoGetValueList(Strings); }

void TKxCustomInspectorItem::DoGetValueList(TStrings* Strings) {
  if (OnGetValueList) OnGetValueList.Call(this, Strings);
}

void TKxCustomInspectorItem::SelectValue(Integer Delta) {
  // Data whose object was freed has nothing to step; one without a value
  // steps from before the first entry.
  if (!FEditCtrl || !FData || !FData->IsInitialized()) return;
  TStringList L;
  GetValueList(&L);
  Integer N = L.Count();
  if (N == 0) return;
  const bool Known = FData->HasValue() && FData->IsAssigned();
  // A stored value the row cannot read steps from before the first entry too.
  Integer At = -1;
  if (Known) {
    try {
      At = L.IndexOf(GetDisplayValue());
    } catch (Exception&) {
      At = -1;
    }
  }
  Integer I = At + Delta;
  while (I < 0) I += N;
  while (I >= N) I -= N;
  FEditCtrl->SetText(L.Get(I));
  Apply();
}

void TKxCustomInspectorItem::DropDown() {
  if (FDroppedDown || !FListBox || !FEditCtrl || !FInspector) return;
  TKxCustomInspector* I = FInspector;
  TKxInspectorListBox* LB = FListBox;
  TRect VA = GetRects(iprValueArea);
  LB->SetWidth(VA.Width());
  LB->SetFont(FEditCtrl->GetFont());
  LB->Items()->Clear();
  GetValueList(LB->Items());
  Integer Count = LB->Items()->Count();
  if (HasFlag(iifOwnerDrawListFixed) || HasFlag(iifOwnerDrawListVariable) || HasFlag(iifOwnerDrawListMaxHeight)) {
    Integer H = TextHeightIn(LB->GetFont());
    if (HasFlag(iifOwnerDrawListFixed)) {
      DoMeasureListItem(LB, -1, H);
    } else if (HasFlag(iifOwnerDrawListMaxHeight)) {
      Integer Max = H;
      for (Integer K = 0; K < Count; ++K) {
        DoMeasureListItem(LB, K, H);
        Max = std::max(Max, H);
      }
      H = Max;
    }
    LB->SetItemHeight(H);
  }
  Integer IH = std::max(1, LB->GetItemHeight());
  Integer ScreenH = GetSystemMetrics(SM_CYSCREEN), ScreenW = GetSystemMetrics(SM_CXSCREEN);
  Integer Rows = std::max(1, std::min(Count, FDropDownCount));
  Integer Height = Rows * IH + 4;
  if (Height > ScreenH) {
    Rows = (ScreenH - 4) / IH;
    Height = Rows * IH + 4;
  }
  LB->SetHeight(Height);
  LB->SetItemIndex(LB->Items()->IndexOf(FEditCtrl->GetText()));
  Integer VBar = GetSystemMetrics(SM_CXVSCROLL);
  Integer Frame = LB->GetWidth() - LB->ClientWidth();
  Integer W = LB->ClientWidth() - (Rows < Count ? VBar : 0);
  for (Integer K = 0; K < Count; ++K) {
    Integer TW = TextWidthIn(LB->GetFont(), LB->Items()->Get(K)) + 4;
    if (LB->GetStyle() != lbStandard) DoMeasureListItemWidth(LB, K, TW);
    W = std::max(W, TW);
  }
  if (Rows < Count) W += VBar;
  LB->SetWidth(std::min(W + Frame, ScreenW));
  TPoint P = I->ClientToScreen(TPoint(VA.Right - LB->GetWidth(), FEditCtrl->GetTop()));
  if (P.X < 0) P = I->ClientToScreen(TPoint(VA.Left, FEditCtrl->GetTop()));
  Integer Y = P.Y + VA.Height();
  if (Y + LB->GetHeight() > ScreenH) Y = P.Y - LB->GetHeight();
  Integer X = P.X;
  if (X + LB->GetWidth() > ScreenW) X = ScreenW - LB->GetWidth();
  GPressPassedTo = HWND(0);
  GPressPassedRelease = 0;
  GPressDroppedRelease = 0;
  LB->Popup(TPoint(X, Y));
  // The list shows from its first row unless the selected entry lies below
  // the rows shown.
  Integer Sel = LB->GetItemIndex();
  LB->SetTopIndex(std::max(0, std::min(Sel, Count - Rows)));
  InvalidateItem();
  if (FEditCtrl->CanFocus()) FEditCtrl->SetFocus();
  FDroppedDown = true;
  I->EndRowSelectDrag();
}

void TKxCustomInspectorItem::CloseUp(bool Accept) {
  if (!FDroppedDown || !FListBox) return;
  if (FListBox->HandleAllocated() && GetCapture() == FListBox->Handle()) ReleaseCapture();
  if (FInspector && FInspector->HandleAllocated()) {
    ShowScrollBar(FInspector->Handle(), SB_BOTH, false);
    if (HWND C = GetCapture()) SendMessage(C, WM_CANCELMODE, 0, 0);
  }
  Integer Sel = FListBox->GetItemIndex();
  String Text = Sel >= 0 && Sel < FListBox->Items()->Count() ? FListBox->Items()->Get(Sel) : String();
  FListBox->CloseUp();
  FDroppedDown = false;
  InvalidateItem();
  if (Accept && FEditCtrl) {
    // The editor's change handlers may free this row or end the edit.
    std::weak_ptr<void> Life = GetLife();
    FEditCtrl->SetText(Text);
    if (Life.expired() || !FEditCtrl) return;
    Apply();
  }
}

void TKxCustomInspectorItem::Deactivate() { CloseUp(false); }
void TKxCustomInspectorItem::ListExit(TObject*) { CloseUp(false); }
void TKxCustomInspectorItem::ListDeactivate(TObject*) { CloseUp(false); }
void TKxCustomInspectorItem::ListValueSelect(TObject*) { CloseUp(true); }

void TKxCustomInspectorItem::DoDrawListItem(TWinControl* Control, Integer Index, TRect Rect, TOwnerDrawState) {
  auto* LB = dynamic_cast<TCustomListBox*>(Control);
  if (!LB) return;
  DoDefaultDrawListItem(LB->Canvas(), Rect, LB->Items()->Get(Index));
}

void TKxCustomInspectorItem::DoDefaultDrawListItem(TCanvas* Canvas, const TRect& Rect, const String& Text) {
  Canvas->FillRect(Rect);
  Canvas->TextRect(Rect, Rect.Left + 2, Rect.Top + (Rect.Height() - Canvas->TextHeight(Text)) / 2, Text);
}

// ---------------------------------------------------------------------------
// Edit button and the item's mouse
// ---------------------------------------------------------------------------
void TKxCustomInspectorItem::ButtonClick(TObject*) { Edit(); }

void TKxCustomInspectorItem::Edit() {
  TKxCustomInspector* I = FInspector;
  if (!I || !I->OnItemEdit || !FData) return;
  std::weak_ptr<void> Life = GetLife();
  if (FEditCtrl && FEditCtrl->GetText() != FData->GetAsString()) Apply();
  if (Life.expired()) return;
  String S = FData->GetAsString();
  I->OnItemEdit(I, this, S);
  if (Life.expired()) return;
  if (S != FData->GetAsString()) FData->SetAsString(S);
}

void TKxCustomInspectorItem::TrackButton(Integer X, Integer Y) {
  TRect B = GetRects(iprEditButton);
  bool P = B.Contains(TPoint(X, Y));
  if (P == FPressed) return;
  FPressed = P;
  if (FInspector && FInspector->HandleAllocated()) InvalidateRect(FInspector->Handle(), &B, false);
}

void TKxCustomInspectorItem::StopTracking() {
  if (!FTracking) return;
  TrackButton(-1, -1);
  FTracking = false;
  if (FInspector) FInspector->SetMouseCapture(false);
}

void TKxCustomInspectorItem::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TPoint P(X, Y);
  if (Button == mbLeft && !Shift.Contains(ssDouble) && GetRects(iprEditButton).Contains(P)) {
    if (FDroppedDown) {
      CloseUp(false);
      return;
    }
    FTracking = true;
    TrackButton(X, Y);
    if (HasFlag(iifValueList))
      DropDown();
    else if (FInspector)
      FInspector->SetMouseCapture(true);
    return;
  }
  if (Button != mbLeft || !Shift.Contains(ssDouble)) return;
  if (HasFlag(iifValueList) && GetRects(iprValueArea).Contains(P)) {
    SelectValue(1);
  } else if (!FEditing && InheritsFrom(TKxInspectorClassItem::StaticClass()) && FInspector &&
             FInspector->OnItemDoubleClicked) {
    FInspector->OnItemDoubleClicked(FInspector, this);
  }
}

void TKxCustomInspectorItem::MouseMove(TShiftState, Integer X, Integer Y) {
  if (!FTracking) return;
  TrackButton(X, Y);
  if (FDroppedDown && FListBox && FInspector) {
    TPoint P = FListBox->ScreenToClient(FInspector->ClientToScreen(TPoint(X, Y)));
    if (FListBox->GetClientRect().Contains(P)) {
      StopTracking();
      SendMessage(FListBox->Handle(), WM_LBUTTONDOWN, 0, PointToLParam(P));
    }
  }
}

void TKxCustomInspectorItem::MouseUp(TMouseButton Button, TShiftState, Integer, Integer) {
  bool WasPressed = FPressed;
  StopTracking();
  if (Button == mbLeft && WasPressed && HasFlag(iifEditButton)) ButtonClick(this);
}

// ---------------------------------------------------------------------------
// The inspector's keys, mouse and focus
// ---------------------------------------------------------------------------
bool TKxCustomInspector::Focused() {
  if (TWinControl::Focused()) return true;
  TKxCustomInspectorItem* S = GetSelected();
  return S && S->EditFocused();
}

void TKxCustomInspector::GetDlgCode(TDlgCodes& Code) {
  Code -= TDlgCodes{dgcNative};
  Code += TDlgCodes{dgcArrows};
  if (FWantTabs) Code += TDlgCodes{dgcTab};
}

void TKxCustomInspector::FocusSet(HWND PreviousWindow) {
  // The focus coming here tells the control that had it (an editor whose
  // exit handler may free this inspector, or the selected row).
  std::weak_ptr<void> Alive = FAlive;
  TKxExCustomControl::FocusSet(PreviousWindow);
  if (Alive.expired()) return;
  TKxCustomInspectorItem* S = GetSelected();
  // An edit that ended when the focus left starts again when it comes back,
  // so the selected row always has its editor. Its BeforeEdit and OnEnter
  // handlers may free the row or this inspector.
  std::weak_ptr<void> Life = S ? S->GetLife() : std::weak_ptr<void>();
  if (S && !S->GetEditing() && !S->GetEditCtrlDestroying()) S->InitEdit();
  if (Alive.expired()) return;
  if (S && !Life.expired() && !S->GetEditCtrlDestroying()) S->SetFocus();
  if (Alive.expired()) return;
  Invalidate();
}

void TKxCustomInspector::FocusKilled(HWND NextWindow) {
  TKxExCustomControl::FocusKilled(NextWindow);
  Invalidate();
}

void TKxCustomInspector::MoveSelection(Integer Index) {
  if (Index >= 0 && Index < VisibleCount()) SetSelectedIndex(Index);
}

void TKxCustomInspector::ExpandSelected(bool Expand) {
  TKxCustomInspectorItem* S = GetSelected();
  if (!S) return;
  if (Expand && S->HasViewableItems() && !S->GetExpanded())
    S->SetExpanded(true);
  else if (!Expand && S->GetExpanded())
    S->SetExpanded(false);
}

void TKxCustomInspector::NextColumnOrRow(bool Forward) {
  // Compound items (several values in one row) move between their shown
  // columns first; plain rows have one column.
  const Integer Step = Forward ? 1 : -1;
  if (auto* C = dynamic_cast<TKxInspectorCustomCompoundItem*>(GetSelected())) {
    Integer Next = C->NextShownColumn(C->GetSelectedColumnIndex(), Step);
    if (Next >= 0) {
      C->SetSelectedColumnIndex(Next);
      return;
    }
  }
  const Integer Target = FSelectedIndex + Step;
  if (Target < 0 || Target >= VisibleCount()) return;
  // A compound row entered from above starts at its first column, from
  // below at its last.
  if (auto* C = dynamic_cast<TKxInspectorCustomCompoundItem*>(VisibleItems(Target))) {
    Integer Entry = C->NextShownColumn(Forward ? -1 : C->GetColumnCount(), Step);
    if (Entry >= 0) C->SetSelectedColumnIndex(Entry);
  }
  MoveSelection(Target);
}

void TKxCustomInspector::KeyDown(Word& Key, TShiftState Shift) {
  if (GEditorKey.Inspector == this) {
    const bool Alt = Shift.Contains(ssAlt);  // from the key's own data
    Shift = GEditorKey.Held;
    if (Alt) Shift.Include(ssAlt);
  }
  const Integer Sel = FSelectedIndex;
  bool Clear = true;
  // Moving the selection or folding rows runs handlers that may free this
  // inspector; so may the inherited key handling (OnKeyDown).
  std::weak_ptr<void> Alive = FAlive;
  if (Shift == NoShift) {
    switch (Key) {
      case VK_TAB:
        if (FWantTabs) NextColumnOrRow(true);
        break;
      case VK_PRIOR:
        if (FTopIndex < Sel)
          MoveSelection(FTopIndex);
        else if (Sel >= 1) {
          Integer Above = VisibleItems(Sel - 1)->GetHeight();
          MoveSelection(std::max(0, YToIdx(std::max(0, Above + IdxToY(Sel) - ClientHeight()))));
        }
        break;
      case VK_NEXT:
        if (Sel < GetLastFullVisible())
          MoveSelection(GetLastFullVisible());
        else if (Sel < VisibleCount() - 1) {
          Integer H = Sel >= 0 ? VisibleItems(Sel)->GetHeight() : 0;
          Integer I = YToIdx(H + IdxToY(std::max(Sel, 0)) + ClientHeight());
          MoveSelection(I < 0 ? VisibleCount() - 1 : I);
        }
        break;
      case VK_LEFT: NextColumnOrRow(false); break;
      case VK_UP:
        if (Sel > 0) MoveSelection(Sel - 1);
        break;
      case VK_RIGHT: NextColumnOrRow(true); break;
      case VK_DOWN:
        if (Sel < VisibleCount() - 1) MoveSelection(Sel + 1);
        break;
      case VK_ADD: ExpandSelected(true); break;
      case VK_SUBTRACT: ExpandSelected(false); break;
      default: Clear = false; break;
    }
  } else if (Shift == ShiftOnly && Key == VK_TAB) {
    if (FWantTabs) NextColumnOrRow(false);
  } else if (Shift == EditCtrlOnly && (Key == VK_RETURN || Key == VK_LEFT || Key == VK_RIGHT)) {
    TKxCustomInspectorItem* S = GetSelected();
    if (Key == VK_RETURN && S)
      ExpandSelected(!(S->HasViewableItems() && !S->GetExpanded()) ? false : true);
    else if (Key == VK_LEFT)
      ExpandSelected(false);
    else if (Key == VK_RIGHT)
      ExpandSelected(true);
  } else {
    Clear = false;
  }
  if (Clear) Key = 0;
  if (Alive.expired()) return;
  TKxExCustomControl::KeyDown(Key, Shift);
  if (Alive.expired()) return;
  if (TKxCustomInspectorItem* S = GetSelected(); S && S->GetEditing()) {
    S->ScrollInView();
    S->EditKeyDown(this, Key, Shift);
  }
}

void TKxCustomInspector::KeyUp(Word& Key, TShiftState Shift) {
  if (Shift == NoShift && (Key == VK_UP || Key == VK_DOWN || Key == VK_ADD || Key == VK_SUBTRACT ||
                           Key == VK_PRIOR || Key == VK_NEXT))
    Key = 0;
  if (Key == VK_TAB && FWantTabs) Key = 0;
  TKxExCustomControl::KeyUp(Key, Shift);
}

Integer TKxCustomInspector::BandAt(Integer X) {
  if (!FUseBands || FBandWidth <= 0) return -1;
  return std::max(0, BandPosition(FTopIndex)) + X / FBandWidth;
}

bool TKxCustomInspector::OverDivider(Integer X) {
  Integer W = FUseBands ? FBandWidth : ClientWidth();
  Integer XL = W > 0 ? X % W : X;
  Integer D = GetDividerAbs();
  return XL >= D - 1 && XL <= D + 1;
}

bool TKxCustomInspector::OverBandEdge(Integer X) {
  if (!FUseBands || FBandWidth <= 0) return false;
  Integer B = BandAt(X);
  return X % FBandWidth >= FBandWidth - 3 && B >= 0 && B < Integer(GetBandStarts().size());
}

bool TKxCustomInspector::OverRowBottom(Integer Y, TKxCustomInspectorItem* Item, const TRect& R) {
  if (!Item || Y < R.Bottom - 1 || Y > R.Bottom + 1) return false;
  TKxInspectorItemSizing* S = Item->GetRowSizing();
  return S->GetSizingFactor() != irsNoReSize && S->GetSizable();
}

void TKxCustomInspector::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TKxExCustomControl::MouseDown(Button, Shift, X, Y);
  TRect R;
  Integer Row = CalcItemIndex(X, Y, R);
  TKxCustomInspectorItem* Item = VisibleItems(Row);
  {
    // Taking the focus starts the selected row's edit again and tells its
    // editor; their handlers (BeforeEdit, OnEnter) may free the row under
    // the press or this inspector: the press then lands on nothing.
    std::weak_ptr<void> Alive = FAlive;
    std::weak_ptr<void> Life = Item ? Item->GetLife() : std::weak_ptr<void>();
    if (!Focused() && !(Item && Item->GetEditing())) {
      if (CanFocus()) SetFocus();
    } else if (Item && Item->GetEditing()) {
      Item->SetFocus();
    }
    if (Alive.expired() || (Item && Life.expired())) return;
  }
  const Integer XL = FUseBands && FBandWidth > 0 ? X % FBandWidth : (ClientWidth() > 0 ? X % ClientWidth() : X);
  if (Button == mbLeft) {
    bool Drag = false;
    if (OverDivider(X)) {
      FDividerDrag = Drag = true;
      if (FUseBands && FBandWidth > 0) FDividerDragOrigin = (X / FBandWidth) * FBandWidth;
    } else if (Item && OverRowBottom(Y, Item, R)) {
      FRowSizing = Drag = true;
      FRowSizingItem = Item;
    } else if (OverBandEdge(X)) {
      FBandResize = Drag = true;
      FBandResizeIndex = BandAt(X) - std::max(0, BandPosition(FTopIndex));
    } else if (Item) {
      std::weak_ptr<void> Life = Item->GetLife();
      std::weak_ptr<void> Alive = FAlive;
      if (VisibleIndex(Item) != FSelectedIndex) SetSelectedIndex(VisibleIndex(Item));
      if (Alive.expired()) return;
      // Selecting applies the old row's edit, whose handlers may have
      // rebuilt the list or freed this row.
      Row = Life.expired() ? -1 : VisibleIndex(Item);
      Item = VisibleItems(Row);
    }
    if (!Drag) FRowSelect = true;
  }
  if (!Item) return;
  if ((Button == mbLeft || Button == mbRight) && (Item->HasViewableItems() || Item->GetExpanded())) {
    TPoint P(X, Y);
    bool OnButton = Item->GetRects(iprBtnDstRect).Contains(P);
    bool Dbl = Shift.Contains(ssDouble) && (Item->IsCategory() || XL < GetDividerAbs() - 1);
    if (OnButton || Dbl) {
      bool Expand = !Item->GetExpanded();
      FRowSelect = false;
      // Folding away the selected row runs the selection handler, which
      // may free the row or this inspector.
      std::weak_ptr<void> Life = Item->GetLife();
      Item->SetExpanded(Expand);
      if (Button == mbRight && !Life.expired()) Item->ExpandItems(Expand);
      return;
    }
  }
  if (Button == mbLeft) {
    TPoint P(X, Y);
    if (Item->GetRects(iprNameArea).Contains(P) || Item->GetRects(iprValueArea).Contains(P))
      Item->MouseDown(Button, Shift, X, Y);
  }
  if (OnEditorMouseDown) OnEditorMouseDown(this, Item, Button, Shift, X, Y);
}

void TKxCustomInspector::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TKxExCustomControl::MouseMove(Shift, X, Y);
  Integer X2 = X;
  if (FDividerDrag && FUseBands)
    X2 = X - FDividerDragOrigin;
  else if (!FDividerDrag && FUseBands && FBandWidth > 0)
    X2 = X % FBandWidth;
  if (FDividerDrag) {
    SetDividerAbs(X2);
    return;
  }
  if (FBandResize) {
    HandleBandResize(X);
    return;
  }
  if (OverDivider(X) || OverBandEdge(X)) {
    SetCursor(crHSplit);
    return;
  }
  SetCursor(crDefault);
  TRect R;
  Integer Row = CalcItemIndex(X, Y, R);
  if (FRowSizing && FRowSizingItem) {
    FRowSizingItem->SetHeight(Y - FRowSizingItem->GetRects(iprItem).Top);
  } else if (FRowSelect) {
    if (Row < 0) Row = FSelectedIndex;
    if (Row != FSelectedIndex) {
      // The selection handler may free this inspector.
      std::weak_ptr<void> Alive = FAlive;
      SetSelectedIndex(Row);
      if (Alive.expired()) return;
    }
    if (TKxCustomInspectorItem* I = VisibleItems(Row)) I->MouseMove(Shift, X, Y);
  } else if (OverRowBottom(Y, VisibleItems(Row), R)) {
    SetCursor(crVSplit);
  }
}

void TKxCustomInspector::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TKxExCustomControl::MouseUp(Button, Shift, X, Y);
  if (Button == mbLeft) {
    if (FDividerDrag)
      FDividerDrag = false;
    else if (FRowSizing) {
      FRowSizing = false;
      FRowSizingItem = nullptr;
    } else if (FBandResize) {
      FBandResize = false;
      SetTopIndex(FTopIndex);
    } else
      FRowSelect = false;
  }
  TRect R;
  Integer Row = CalcItemIndex(X, Y, R);
  if (TKxCustomInspectorItem* I = VisibleItems(Row)) {
    TPoint P(X, Y);
    if (I->GetRects(iprNameArea).Contains(P) || I->GetRects(iprValueArea).Contains(P)) {
      I->MouseUp(Button, Shift, X, Y);
      return;
    }
  }
  if (TKxCustomInspectorItem* S = EditPart(GetSelected()); S && S->GetTracking() && !GetClientRect().Contains(TPoint(X, Y)))
    S->StopTracking();
}

bool TKxCustomInspector::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
  (void)Shift;
  TKxCustomInspectorItem* S = EditPart(GetSelected());
  if (S && S->GetDroppedDown() && S->GetListBox()) {
    TPoint P = S->GetListBox()->ScreenToClient(MousePos);
    SendMessage(S->GetListBox()->Handle(), WM_MOUSEWHEEL, WPARAM(WheelDelta) << 16, PointToLParam(P));
    return true;
  }
  if (FUseBands || GetImageHeight() <= ClientHeight()) return true;
  SetTopIndex(std::max(0, FTopIndex + (-WheelDelta / 24)));
  return true;
}

// Editors and lists that go while one of their own messages may still be
// running are hidden now and freed once the queue comes back here.
constexpr UINT CM_KXINSPDISPOSE = WM_USER + 0x4B1;

void TKxCustomInspector::DisposeControl(TControl* C) {
  if (!C) return;
  // The program ends with this inspector alive: the control stays with it.
  if (InspectorUnitEnding()) {
    FDisposed.push_back(C);
    return;
  }
  if (!IsDestroying()) C->SetVisible(false);
  FDisposed.push_back(C);
  // Without a window the destructor frees what is left.
  if (!IsDestroying() && HandleAllocated()) PostMessage(WindowHandle(), CM_KXINSPDISPOSE, 0, 0);
}

void TKxCustomInspector::FreeDisposed() {
  std::vector<TControl*> L;
  L.swap(FDisposed);
  for (TControl* C : L) delete C;
}

void TKxCustomInspector::WndProc(TMessage& M) {
  // A handler may free the inspector, or release it and run a loop of its
  // own: the release waits for the outermost message to return.
  const std::weak_ptr<void> Alive = FAlive;
  ++FMessageDepth;
  struct TDepth {
    TKxCustomInspector* I;
    const std::weak_ptr<void>& Alive;
    ~TDepth() {
      if (Alive.expired()) return;
      --I->FMessageDepth;
      I->QueueReleaseIfDue();
    }
  } Depth{this, Alive};
  HandleMessage(M);
}

void TKxCustomInspector::HandleMessage(TMessage& M) {
  if (M.Msg == WM_ERASEBKGND) {
    // Paint covers the whole client area, with or without a painter: an
    // erase first would only fill it twice.
    M.Result = 1;
    return;
  }
  if (M.Msg == CM_KXINSPDISPOSE) {
    FreeDisposed();
    return;
  }
  if (M.Msg == CM_RELEASE && FReleasing) {
    CMRelease();
    return;
  }
  if (HandleLostSelectionMessage(M)) return;
  if (M.Msg == CM_KXINSPEDITORKEY) {
    // Goes where the key itself would go (shortcuts first), with the Shift
    // and Ctrl it was typed with. Nothing of this inspector is touched
    // afterwards: a handler may have freed it.
    TEditorKey Key{this, TShiftState()};
    if (M.WParam & EditorKeyShift) Key.Held.Include(ssShift);
    if (M.WParam & EditorKeyCtrl) Key.Held.Include(ssCtrl);
    struct TRestore {
      TEditorKey Outer = GEditorKey;
      ~TRestore() { GEditorKey = Outer; }
    } Restore;
    GEditorKey = Key;
    const WPARAM VK = M.WParam & 0xFFFF;
    if (Perform(CN_KEYDOWN, VK, M.LParam) == 0) Perform(WM_KEYDOWN, VK, M.LParam);
    return;
  }
  TKxExCustomControl::WndProc(M);
}

}  // namespace kx

namespace kx {

// The editor's image at its place in the row, and the drop-down or
// ellipsis button beside it.
void TKxCustomInspectorItem::DrawEditor(TCanvas* ACanvas) {
  if (FEditCtrl) {
    TRect E = GetRects(iprEditValue);
    if (FEditCtrl->BoundsRect() != E) FEditCtrl->SetBoundsRect(E);
    if (!E.IsEmpty()) {
      ACanvas->Lock();
      try {
        FEditCtrl->PaintTo(ACanvas, E.Left, E.Top);
      } catch (...) {
        ACanvas->Unlock();
        throw;
      }
      ACanvas->Unlock();
    }
  }
  TRect B = GetRects(iprEditButton);
  if (B.IsEmpty()) return;
  Integer State = SaveCanvasState(ACanvas);
  TRect F = B;
  bool Down = FPressed;
  if (Down) {
    Frame3D(ACanvas, F, clBtnShadow, clBtnShadow, 1);
  } else {
    Frame3D(ACanvas, F, clBtnHighlight, cl3DDkShadow, 1);
  }
  ACanvas->Brush()->SetColor(clBtnFace);
  ACanvas->FillRect(F);
  const Integer P = Down ? 1 : 0;
  if (HasFlag(iifValueList)) {
    // A small arrow pointing down, dimmed when the editor is disabled.
    bool Inactive = FEditCtrl && !FEditCtrl->GetEnabled();
    TColor C = Inactive ? clBtnShadow : clBtnText;
    Integer CX = (B.Left + B.Right) / 2 + P, CY = (B.Top + B.Bottom) / 2 - 1 + P;
    for (Integer Row = 0; Row < 3; ++Row)
      for (Integer X = CX - 2 + Row; X <= CX + 2 - Row; ++X) ACanvas->SetPixel(X, CY + Row, C);
  } else if (HasFlag(iifEditButton)) {
    const Integer W = B.Width();
    Integer S = 2, G = (W - 2 * P - 3 * S) / 4;
    if (G < 1) {
      S = 1;
      G = (W - 2 * P - 3) / 4;
    }
    G = std::clamp(G, 1, 3);
    Integer X0 = (W - 3 * S - 2 * G) / 2 + B.Left + P;
    Integer Y = (B.Height() - S) / 2 + B.Top;
    ACanvas->Brush()->SetColor(clBlack);
    for (Integer K = 0; K < 3; ++K) ACanvas->FillRect(TRect(X0 + K * (S + G), Y, X0 + K * (S + G) + S, Y + S));
  }
  RestoreCanvasState(ACanvas, State);
}

}  // namespace kx
