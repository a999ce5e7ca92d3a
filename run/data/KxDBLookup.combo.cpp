// The lookup combo and its drop-down list.
#include <algorithm>
#include "KxDBPublished.internal.h"

#include "KxDBLookup.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace kx {

// The result is in screen coordinates. The list goes under the combo, or above it when its bottom
// would pass the work area: with the combo's top at 700, its height 21, a list 200 high and a work
// area ending at 768, 721 + 200 is too low, so Y becomes 500.
TPoint DropDownOrigin(TControl* Combo, Integer Width, Integer Height, TDropDownAlign Align) {
  TRect Work = GetWorkArea();
  TPoint TopLeft = Combo->ClientToScreen(TPoint(0, 0));
  TPoint Origin(TopLeft.X, TopLeft.Y + Combo->Height());
  if (Origin.Y + Height > Work.Bottom) Origin.Y = TopLeft.Y - Height;
  // A list 200 wide on a combo of 145 moves 55 pixels left to line up the right edges, or 27 to be
  // centred. A list narrower than the combo gives a negative difference and moves right.
  if (Align == daRight) Origin.X -= Width - Combo->Width();
  else if (Align == daCenter) Origin.X -= (Width - Combo->Width()) / 2;
  if (Origin.X + Width > Work.Right) Origin.X = Work.Right - Width;
  // The left and top limits come last, so a list larger than the work area still shows its top
  // left corner.
  Origin.X = std::max(Origin.X, Work.Left);
  Origin.Y = std::max(Origin.Y, Work.Top);
  return Origin;
}

void PaintLookupButton(TCanvas* C, const TRect& R, bool Pressed, bool Active) {
  C->Brush()->SetColor(clBtnFace);
  C->FillRect(R);
  // Frame3D shrinks the rectangle it is given, so it gets a copy and the arrow is still centred on
  // the whole of R.
  TRect F = R;
  if (Pressed) Frame3D(C, F, clBtnShadow, clBtnShadow, 1);
  else Frame3D(C, F, clBtnHighlight, clBtnShadow, 1);
  Integer Shift = Pressed ? 1 : 0;
  Integer CX = (R.Left + R.Right) / 2 + Shift, CY = (R.Top + R.Bottom) / 2 + Shift;
  TColor Arrow = Active ? clBtnText : clGrayText;
  C->Brush()->SetColor(Arrow);
  C->Pen()->SetColor(Arrow);
  // For a button 17 by 21 at the origin the centre is (8, 10), which gives the corners (5, 9),
  // (11, 9) and (8, 12). A pressed button moves all three by one pixel right and down.
  C->Polygon({TPoint(CX - 3, CY - 1), TPoint(CX + 3, CY - 1), TPoint(CX, CY + 2)});
}

// ---------------------------------------------------------------------------
// TKxPopupDataList
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxPopupDataList, TKxDBLookupList, nullptr, (void)0)

TKxPopupDataList::TKxPopupDataList(TComponent* AOwner) : TKxDBLookupList(AOwner) {
  FCombo = dynamic_cast<TKxDBLookupCombo*>(AOwner);
  // With FPopup set, the shared list code takes clicks without asking for the focus, draws the
  // focus frame without having it, and lets a search go on without a time limit.
  FPopup = true;
  FTabStop = false;
  FVisible = false;
  SetShowHint(false);
}

void TKxPopupDataList::CreateParams(TCreateParams& P) {
  TKxDBLookupList::CreateParams(P);
  // The style is replaced, not added to: a popup window takes screen coordinates, which is what
  // DropDownOrigin delivers. GetBorderSize reads these same styles, so a change of the border here
  // also changes the list's height for a given number of rows.
  P.Style = WS_POPUP | WS_BORDER | WS_VSCROLL;
  P.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  P.WndParent = 0;
}

void TKxPopupDataList::WndProc(TMessage& M) {
  // The combo keeps the activation and the focus while the list is used.
  if (M.Msg == WM_MOUSEACTIVATE) {
    // MA_NOACTIVATE does not throw the click away: the button message still comes and chooses a
    // row.
    M.Result = MA_NOACTIVATE;
    return;
  }
  if (M.Msg == CM_HINTSHOW) {
    // A nonzero result turns the hint down.
    M.Result = 1;
    return;
  }
  TKxDBLookupList::WndProc(M);
}

void TKxPopupDataList::ShowAt(const TPoint& Origin) {
  // The list's own SetBounds rounds the height to whole rows, so the size is read back for
  // SetWindowPos and not taken from the caller.
  TKxDBLookupList::SetBounds(Origin.X, Origin.Y, Width(), Height());
  FVisible = true;
  UpdateShowing();
  // SWP_NOACTIVATE leaves the focus in the combo, which goes on receiving the keys and passes them
  // to the list.
  SetWindowPos(Handle(), HWND_TOPMOST, Origin.X, Origin.Y, Width(), Height(), SWP_SHOWWINDOW | SWP_NOACTIVATE);
  FShown = true;
  Invalidate();
}

void TKxPopupDataList::HidePopup() {
  // FShown is set by ShowAt alone, so hiding a list that is not open does nothing.
  if (!FShown) return;
  FShown = false;
  FVisible = false;
  if (HandleAllocated()) SetWindowPos(Handle(), 0, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  UpdateShowing();
}

// ---------------------------------------------------------------------------
// TKxDBLookupCombo
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDBLookupCombo, TKxLookupControl, &DefaultFactory<TKxDBLookupCombo>, {
  PublishLookupControl<TKxDBLookupCombo>(Rec);
  Published<TKxDBLookupCombo>(Rec)
      .Prop("DisplayAllFields", &TKxDBLookupCombo::GetDisplayAllFields, &TKxDBLookupCombo::SetDisplayAllFields)
      .Default(false)
      .Prop("DropDownAlign", &TKxDBLookupCombo::GetDropDownAlign, &TKxDBLookupCombo::SetDropDownAlign)
      .Default(daLeft)
      .Prop("DropDownCount", &TKxDBLookupCombo::GetDropDownCount, &TKxDBLookupCombo::SetDropDownCount)
      .Default(8)
      .Prop("DropDownWidth", &TKxDBLookupCombo::GetDropDownWidth, &TKxDBLookupCombo::SetDropDownWidth)
      .Default(0)
      .Prop("EscapeClear", &TKxDBLookupCombo::GetEscapeClear, &TKxDBLookupCombo::SetEscapeClear)
      .Default(true)
      .Prop("OnChange", &TKxDBLookupCombo::OnChange)
      .Prop("OnCloseUp", &TKxDBLookupCombo::OnCloseUp)
      .Prop("OnDropDown", &TKxDBLookupCombo::OnDropDown);
  Published<TKxDBLookupCombo> PD(Rec);
  dbctl::PublishPopupAndDock(PD);
})

TKxDBLookupCombo::TKxDBLookupCombo(TComponent* AOwner) : TKxLookupControl(AOwner) {
  // Without csDoubleClicks the second press of a quick pair comes in as a plain press, so
  // MouseDown can use it to close the list that the first one opened.
  ControlStyle = TControlStyle{csOpaque, csCaptureMouse, csClickEvents, csReplicatable};
  FTabStop = true;
  FColor = clWindow;
  FParentColor = false;
  FButtonWidth = GetSystemMetrics(SM_CXVSCROLL);
  FSelImage = std::make_unique<TPicture>();
  // The combo owns the list as a component. The list's constructor finds its combo by casting the
  // owner, so the owner has to be this control.
  FDataList = new TKxPopupDataList(this);
  FDataList->OnMouseUp = TMouseEvent::Bind<&TKxDBLookupCombo::ListMouseUp>(this);
  // This goes through the SetBounds below, so a tall font can already make the control higher than
  // 21.
  SetBounds(Left(), Top(), 145, 21);
}

TKxDBLookupCombo::~TKxDBLookupCombo() {
  // The handler points into this combo, so it is taken off before the combo's parts start to go.
  // The list itself is still alive here, as owned components are freed later by the base.
  FDataList->OnMouseUp = TMouseEvent();
  // An open drop-down reads the private lookup source, which the base frees.
  FDataList->SetLookupSource(nullptr);
}

void TKxDBLookupCombo::CreateParams(TCreateParams& P) {
  TKxLookupControl::CreateParams(P);
  P.ExStyle |= WS_EX_CLIENTEDGE;
}

void TKxDBLookupCombo::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  // A stored height is taken as it stands while the form is being read. After that the control
  // cannot be made lower than one line of text needs.
  if (!Reading()) AHeight = std::max(AHeight, GetMinHeight());
  TKxLookupControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TKxDBLookupCombo::FontChanged() {
  TKxLookupControl::FontChanged();
  // The height grows with the font but does not shrink again: a control that is already high
  // enough is left alone.
  if (!Reading() && Height() < GetMinHeight()) SetHeight(GetMinHeight());
}

void TKxDBLookupCombo::RowHeightChanged() {
  if (!Reading() && Height() < GetMinHeight()) SetHeight(GetMinHeight());
}

// Asking for all keys brings Enter and Escape to KeyPress, which then has to hand the unused ones
// to the form itself.
void TKxDBLookupCombo::GetDlgCode(TDlgCodes& Code) { Code = TDlgCodes{dgcAllKeys, dgcArrows, dgcChars, dgcButton}; }

String TKxDBLookupCombo::GetDisplayValues(Integer Index) const {
  // FDisplayValues is filled just for the fixed-column style with all fields shown. In the other
  // cases, and for an index out of range such as -1, the single display value is the answer.
  if (Index >= 0 && Index < static_cast<Integer>(FDisplayValues.size())) return FDisplayValues[Index].Text;
  return FDisplayValue;
}

void TKxDBLookupCombo::SetDisplayAllFields(bool V) {
  // In lookup mode the text comes from the data field and no columns are built, so the setting is
  // held at false whatever is asked for.
  bool Stored = FLookupMode ? false : V;
  if (Stored == FDisplayAllFields) return;
  FDisplayAllFields = Stored;
  if (Reading() || FLookupMode) Invalidate();
  else KeyValueChanged();
}

void TKxDBLookupCombo::SetListStyle(TLookupListStyle V) {
  if (V == FListStyle) return;
  FListStyle = V;
  // The columns exist for lsFixed alone, so a change of style has to build the text and columns
  // anew.
  if (GetDisplayAllFields() && !Reading()) KeyValueChanged();
  Invalidate();
}

void TKxDBLookupCombo::SetFieldsDelimiter(Char V) {
  if (V == FFieldsDelimiter) return;
  FFieldsDelimiter = V;
  // The delimiter is part of the finished FText, so a repaint alone would show the old one.
  if (GetDisplayAllFields() && !Reading()) KeyValueChanged();
}

void TKxDBLookupCombo::UpdateFieldText() {
  // The lookup dataset must stand on the chosen record here, as the field texts are read from it.
  // Both callers locate the record first. The texts are kept as strings, so later moves of the
  // cursor do not change what is painted.
  FDisplayValues.clear();
  if (GetDisplayAllFields()) {
    FText = DoFormatLine();
    if (FListStyle == lsFixed)
      for (TField* F : FListFields) FDisplayValues.push_back({F->DisplayText(), F->DisplayWidth(), F->Alignment()});
    // A format or field list that yields nothing falls back on the display field.
    if (FText.empty() && FDisplayField) FText = FDisplayField->DisplayText();
  } else {
    FText = FDisplayField ? FDisplayField->DisplayText() : String();
  }
  FAlignment = FDisplayField ? FDisplayField->Alignment() : taLeftJustify;
}

void TKxDBLookupCombo::KeyValueChanged() {
  // In lookup mode the data field already has the text to show, so the list is not searched and
  // its cursor stays where it is.
  if (FLookupMode) {
    FDisplayValues.clear();
    FAlignment = taLeftJustify;
    if (!FDataLink->Active() || !FDataField) {
      FText.clear();
    } else if (ValueIsEmpty(FValue)) {
      FText = FDisplayEmpty;
    } else {
      FText = FDataField->DisplayText();
      FAlignment = FDataField->Alignment();
    }
  } else if (FListActive && LocateKey()) {
    UpdateFieldText();
  } else if (FListActive) {
    // A key that the list does not hold is dropped from the control but not from the data field,
    // since nothing is written here.
    FValue = FEmptyValue;
    FText = FDisplayEmpty;
    FDisplayValues.clear();
    FAlignment = taLeftJustify;
  } else {
    // With no active list FValue is kept, so the key can still be found once a list is attached.
    FText = Designing() ? FDisplayEmpty : String();
    FDisplayValues.clear();
  }
  // Both calls depend on the search above: the display value and the picture belong to the record
  // the list now stands on.
  UpdateDisplayValue();
  UpdateCurrentImage();
  Invalidate();
}

void TKxDBLookupCombo::DisplayValueChanged() {
  // This is KeyValueChanged the other way round, from text to key. A text that is not found
  // empties the key, and UpdateDisplayValue then clears the text as well.
  if (FListActive && LocateDisplay()) {
    FValue = FKeyField->AsString();
    UpdateFieldText();
  } else {
    FValue = FEmptyValue;
    FText = FDisplayEmpty;
    FDisplayValues.clear();
    FAlignment = taLeftJustify;
  }
  UpdateDisplayValue();
  UpdateCurrentImage();
  Invalidate();
}

void TKxDBLookupCombo::ListLinkActiveChanged() {
  TKxLookupControl::ListLinkActiveChanged();
  // A bound combo reads its key from the master field again, because a former list without that
  // key may have emptied FValue.
  if (FListActive && FMasterField) UpdateKeyValue();
  else KeyValueChanged();
}

void TKxDBLookupCombo::ListLinkDataChanged() {
  // When the data set is itself a detail of the lookup source, moving in the list can change the
  // data record, so the key is read anew.
  if (FDataLink->Active() && FDataLink->DataSet()->IsLinkedTo(FLookupLink->DataSource()) && FListActive)
    DataLinkRecordChanged(nullptr);
}

void TKxDBLookupCombo::UpdateDisplayEmpty(const String& NewText) {
  // SetDisplayEmpty calls this before it stores the new text, so FDisplayEmpty is still the old
  // one and shows whether the empty text is on display.
  if (FText == FDisplayEmpty) FText = NewText;
}

void TKxDBLookupCombo::ResetField() {
  // Closing without accepting keeps the list's row from being chosen over the value that is about
  // to be emptied.
  if (FListVisible) CloseUp(false);
  TKxLookupControl::ResetField();
  FText = FDisplayEmpty;
  FDisplayValues.clear();
  UpdateCurrentImage();
  Invalidate();
}

void TKxDBLookupCombo::Click() {
  TKxLookupControl::Click();
  // SelectKeyValue and ResetField end in Click, so this is where a choice by key, wheel or list
  // raises OnChange.
  Change();
}

void TKxDBLookupCombo::UpdateCurrentImage() {
  // The picture is asked for when the key changes, while the list stands on its record, and is
  // kept for later painting. The old one goes first, so a handler that gives none leaves none.
  FSelImage->SetGraphic(nullptr);
  FSelMargin = 0;
  TGraphic* G = TKxLookupControl::GetPicture(false, ValueIsEmpty(FValue), FSelMargin);
  if (G) FSelImage->SetGraphic(G);
}

TGraphic* TKxDBLookupCombo::GetPicture(bool Current, bool Empty, Integer& TextMargin) {
  if (!Current) return TKxLookupControl::GetPicture(Current, Empty, TextMargin);
  TGraphic* G = FSelImage->GetGraphic();
  if (!G || G->Empty()) {
    // With no picture the margin is zero too, even if the handler set one, so the text starts at
    // the edge.
    TextMargin = 0;
    return nullptr;
  }
  TextMargin = FSelMargin;
  return G;
}

void TKxDBLookupCombo::InvalidateText() {
  if (!HandleAllocated()) return;
  const Integer Shift = UseRightToLeftAlignment() ? FButtonWidth : 0;
  // With a client width of 141 and a button of 17 this covers 1 to 123, or 18 to 140 when the
  // button is on the left.
  TRect R(1 + Shift, 1, ClientWidth() - FButtonWidth - 1 + Shift, ClientHeight() - 1);
  InvalidateRect(Handle(), &R, false);
}

TRect TKxDBLookupCombo::ButtonArea() {
  // Right-to-left: the button sits on the left.
  if (UseRightToLeftAlignment()) return TRect(0, 0, FButtonWidth, ClientHeight());
  return TRect(ClientWidth() - FButtonWidth, 0, ClientWidth(), ClientHeight());
}

// --- Opening and closing ---
void TKxDBLookupCombo::DropDown() {
  if (FListVisible || !CanModify()) return;
  // The handler runs before any setting is copied, so changes it makes to the combo still count
  // for this opening.
  if (OnDropDown) OnDropDown(this);
  TKxPopupDataList* L = FDataList;
  L->SetColor(GetColor());
  L->SetFont(GetFont());
  // The list reads the way its combo does.
  L->SetBiDiMode(GetBiDiMode());
  L->SetItemHeight(FItemHeight);
  // The list gets no data source. What is chosen in it stays in its own value until CloseUp passes
  // the key to SelectKeyValue.
  L->SetReadOnly(false);
  L->SetEmptyValue(FEmptyValue);
  L->SetDisplayEmpty(FDisplayEmpty);
  L->SetEmptyItemColor(FEmptyItemColor);
  L->SetUseRecordCount(FUseRecordCount);
  Integer Rows = FDropDownCount;
  if (FUseRecordCount) {
    // Three records and an empty row give 4, so a DropDownCount of 8 is cut to 4 rows. Zero is
    // possible here and SetRowCount raises it to 1.
    Integer N = ListDataSet()->RecordCount() + (FDisplayEmpty.empty() ? 0 : 1);
    Rows = std::min(Rows, N);
  }
  L->SetRowCount(Rows);
  // CloseUp has detached the list, so the settings from here on are made while it has no source,
  // and it is set up for use when the source is attached below.
  L->SetLookupField(FLookupFieldName);
  L->SetLookupFormat(FLookupFormat);
  L->SetListStyle(FListStyle);
  L->SetFieldsDelimiter(FFieldsDelimiter);
  L->SetIgnoreCase(FIgnoreCase);
  L->SetIndexSwitch(FIndexSwitch);
  L->OnGetImage = OnGetImage;
  String Names;
  Integer DisplayPos = 0;
  for (size_t I = 0; I < FListFields.size(); ++I) {
    if (FListFields[I] == FDisplayField) DisplayPos = static_cast<Integer>(I);
    // The names come from the fields in use, for example "Name;City;", and not from the property,
    // because lookup mode may have put the result field in front.
    Names += FListFields[I]->FieldName() + ";";
  }
  L->SetLookupDisplay(Names);
  L->SetLookupDisplayIndex(DisplayPos);
  L->SetLookupSource(FLookupLink->DataSource());
  // Attaching the source leaves an unbound list at the empty value, so the key has to follow it.
  // Setting the key also moves the list to its row.
  L->SetValueKey(FValue);

  // A positive DropDownWidth is taken in pixels and zero means the combo's width. A negative one
  // fits the columns but is not narrower than the combo; it needs the list's fields, hence the
  // place after the source is set.
  Integer W = FDropDownWidth > 0 ? FDropDownWidth
              : FDropDownWidth < 0 ? std::max(Width(), L->GetWindowWidth())
                                   : Width();
  L->SetWidth(W);
  L->ShowAt(DropDownOrigin(this, W, L->Height(), FDropDownAlign));
  FListVisible = true;
  InvalidateText();
  Invalidate();
}

void TKxDBLookupCombo::CloseUp(bool Accept) {
  if (!FListVisible) return;
  // Whichever control of this thread holds the mouse is told to let go, such as the list in the
  // middle of a drag.
  if (GetCapture()) SendMessage(GetCapture(), WM_CANCELMODE, 0, 0);
  if (CanFocus()) SetFocus();
  String Key = FDataList->GetValue();
  FDataList->HidePopup();
  // Cleared before the choice is written, so a handler that closes the list again finds it closed
  // already.
  FListVisible = false;
  FDataList->SetLookupSource(nullptr);
  Invalidate();
  FSearchText.clear();
  FDataList->ClearSearchText();
  // Choosing the key that is already there writes nothing, so the data set is not put into edit
  // mode for it. OnCloseUp comes after this and sees the final value.
  if (Accept && CanModify() && Key != FValue) SelectKeyValue(Key);
  if (OnCloseUp) OnCloseUp(this);
}

void TKxDBLookupCombo::FocusKilled(HWND NextWindow) {
  if (FListVisible && NextWindow != FDataList->Handle()) CloseUp(false);
  TKxLookupControl::FocusKilled(NextWindow);
}

// --- Keyboard ---
void TKxDBLookupCombo::StepRecord(bool Down) {
  TDataSet* DS = ListDataSet();
  if (DS->IsEmpty()) return;  // nothing to step to: the key stays
  // LocateKey does more than test: it puts the cursor on the current key, from which the step is
  // taken. With no key, or one not in the list, both directions start at the first record.
  if (!LocateKey()) DS->First();
  else if (Down) DS->Next();
  else DS->Prior();
  SelectKeyValue(FKeyField->AsString());
}

void TKxDBLookupCombo::KeyDown(Word& Key, TShiftState Shift) {
  if (FListActive && (Key == VK_UP || Key == VK_DOWN)) {
    if (Shift.Contains(ssAlt)) {
      // Alt with an arrow closes the list as Enter does and takes its row.
      if (FListVisible) CloseUp(true);
      else DropDown();
      Key = 0;
    } else if (!FListVisible && !GetReadOnly()) {
      StepRecord(Key == VK_DOWN);
      Key = 0;
    }
  }
  // The list sets Key to zero for a key it has used, and the inherited handler then sees that
  // zero.
  if (Key != 0 && FListVisible) FDataList->KeyDown(Key, Shift);
  TKxLookupControl::KeyDown(Key, Shift);
}

void TKxDBLookupCombo::KeyPress(Char& Key) {
  if (FListVisible) {
    if (Key == '\r' || Key == 27) {
      // Enter takes the row and Escape leaves the old key. Clearing Key keeps the form's default
      // and cancel buttons from acting on it as well.
      CloseUp(Key == '\r');
      Key = 0;
    } else {
      FDataList->KeyPress(Key);
    }
  } else if (static_cast<unsigned char>(Key) >= 32) {
    // The character that opens the list is also the first one of the search. DropDown may refuse,
    // hence the second look at FListVisible.
    DropDown();
    if (FListVisible) FDataList->KeyPress(Key);
  } else if (Key == 27 && FEscapeClear && !ValueIsEmpty(FValue) && CanModify()) {
    ResetField();
    // ResetField can be refused by the data set. Escape then stays unused and goes on to the form.
    if (ValueIsEmpty(FValue)) Key = 0;
  }
  TKxLookupControl::KeyPress(Key);
  if (Key == '\r' || Key == 27) {
    TCustomForm* F = GetParentForm(this);
    // GetDlgCode kept these keys from the form, so they are sent on as the dialog key it would
    // have had.
    if (F) F->Perform(CM_DIALOGKEY, Key == '\r' ? VK_RETURN : VK_ESCAPE, 0);
    Key = 0;
  }
}

// --- Mouse ---
void TKxDBLookupCombo::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button == mbLeft) {
    if (CanFocus() && !Focused()) SetFocus();
    // Another control may refuse to give up the focus, and then the press does nothing.
    if (!Focused()) return;
    if (FListVisible) {
      CloseUp(false);
    } else if (CanModify()) {
      // The capture is taken before the list opens, so a drag that starts on the combo can go on
      // into the list.
      SetMouseCapture(true);
      FTracking = true;
      TrackButton(X, Y);
      DropDown();
    }
  }
  TKxLookupControl::MouseDown(Button, Shift, X, Y);
}

void TKxDBLookupCombo::TrackButton(Integer X, Integer Y) {
  TRect R = ButtonArea();
  bool Now = FTracking && PtInRect(R, TPoint(X, Y));
  if (Now == FPressed) return;
  FPressed = Now;
  Invalidate();
}

void TKxDBLookupCombo::StopTracking() {
  if (!FTracking) return;
  // A point outside the client area lets the button come up.
  TrackButton(-1, -1);
  FTracking = false;
  SetMouseCapture(false);
}

void TKxDBLookupCombo::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if (FTracking) {
    TrackButton(X, Y);
    if (FListVisible) {
      TPoint P = FDataList->ScreenToClient(ClientToScreen(TPoint(X, Y)));
      if (PtInRect(FDataList->GetClientRect(), P)) {
        // The combo has to give up the mouse before the list is pressed, because the list's
        // MouseDown takes the capture for itself.
        StopTracking();
        // The position is packed as Windows sends it, X in the low word and Y in the high one:
        // (10, 20) becomes 20 * 65536 + 10 = 1310730.
        SendMessage(FDataList->Handle(), WM_LBUTTONDOWN, 0, LPARAM((P.X & 0xFFFF) | ((P.Y & 0xFFFF) << 16)));
        return;
      }
    }
  }
  TKxLookupControl::MouseMove(Shift, X, Y);
}

void TKxDBLookupCombo::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  StopTracking();
  TKxLookupControl::MouseUp(Button, Shift, X, Y);
}

void TKxDBLookupCombo::ListMouseUp(TObject*, TMouseButton Button, TShiftState, Integer X, Integer Y) {
  // The list has already selected the row under the mouse when this comes, so letting go inside
  // accepts it and letting go outside drops it.
  if (Button == mbLeft) CloseUp(PtInRect(FDataList->GetClientRect(), TPoint(X, Y)));
}

bool TKxDBLookupCombo::WheelStep(bool Down, TShiftState Shift) {
  if (!ListDataSet()) return false;
  if (FListActive && Shift.Contains(ssAlt)) {
    if (FListVisible) CloseUp(true);
    else DropDown();
    return true;
  }
  if (FListActive && !FListVisible && !GetReadOnly()) {
    StepRecord(Down);
    return true;
  }
  // An open list just scrolls with the wheel. The key stays until a row is chosen.
  if (FListVisible) return Down ? FDataList->WheelDown(Shift) : FDataList->WheelUp(Shift);
  return false;
}

bool TKxDBLookupCombo::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  return TKxLookupControl::DoMouseWheelDown(Shift, MousePos) || WheelStep(true, Shift);
}

bool TKxDBLookupCombo::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  return TKxLookupControl::DoMouseWheelUp(Shift, MousePos) || WheelStep(false, Shift);
}

void TKxDBLookupCombo::WndProc(TMessage& M) {
  switch (M.Msg) {
    case CM_CANCELMODE: {
      auto* Sender = reinterpret_cast<TControl*>(M.LParam);
      // The message names the control that was pressed. Presses on the combo or its list are left
      // to their own handlers.
      if (Sender != this && Sender != FDataList && FListVisible) CloseUp(false);
      return;
    }
    case WM_CANCELMODE: StopTracking(); break;
    case CM_HINTSHOW:
      if (FListVisible) {
        M.Result = 1;
        return;
      }
      break;
    // The caller gets a plain pointer; the combo goes on owning the link.
    case CM_GETDATALINK: M.Result = LRESULT(FDataLink.get()); return;
    case CM_ENABLEDCHANGED: Invalidate(); break;
    default: break;
  }
  TKxLookupControl::WndProc(M);
}

// --- Painting ---
void TKxDBLookupCombo::PaintColumns(TCanvas* C, const TRect& R, Integer Margin) {
  Integer M = C->TextWidth("M");
  Integer X = R.Left + Margin;
  Integer TY = R.Top + (R.Height() - C->TextHeight("Wg")) / 2;
  TColor Line = ColorToRGB(GetColor()) == ColorToRGB(clBtnFace) ? clBtnShadow : clBtnFace;
  for (size_t J = 0; J < FDisplayValues.size(); ++J) {
    const TDisplayValue& V = FDisplayValues[J];
    bool Last = J + 1 == FDisplayValues.size();
    // A column of 10 characters with an M of 8 pixels is 84 wide. The last one takes what is left.
    Integer W = Last ? R.Right - X : V.Width * M + 4;
    Integer TW = C->TextWidth(V.Text);
    Integer Start = V.Alignment == taRightJustify ? W - TW - 3 : V.Alignment == taCenter ? (W - TW) / 2 : 2;
    // A text wider than its column would start to the left of it when right-aligned or centred; it
    // is cut at its end instead.
    Start = std::max(Start, 0);
    C->TextRect(TRect(X, R.Top, X + W, R.Bottom), X + Start, TY, V.Text);
    if (!Last) {
      C->Pen()->SetColor(Line);
      C->MoveTo(X + W, R.Top);
      C->LineTo(X + W, R.Bottom);
    }
    X += W + 1;
    if (X >= R.Right) break;
  }
}

void TKxDBLookupCombo::Paint() {
  TCanvas* C = Canvas();
  C->SetFont(GetFont());
  C->Brush()->SetColor(GetColor());
  bool Highlight = FFocused && !FListVisible;
  if (Highlight) {
    C->Font()->SetColor(clHighlightText);
    C->Brush()->SetColor(clHighlight);
  } else if (!GetEnabled()) {
    C->Font()->SetColor(clGrayText);
  }
  String Text = FText;
  TAlignment Align = FAlignment;
  bool Columns = GetDisplayAllFields() && FListStyle == lsFixed && !FDisplayValues.empty();
  bool SearchShown = false;
  Integer Margin = 0;
  TGraphic* Pic = nullptr;
  // While the list is open the combo mirrors it: first the search text, then the empty text, then
  // the display value of the list's row. FValue itself has not changed yet.
  if (FListVisible) {
    Columns = false;
    if (!FDataList->SearchTextNow().empty()) {
      Text = FDataList->SearchTextNow();
      SearchShown = true;
    } else if (FDataList->ValueIsEmpty(FDataList->GetValue())) {
      Text = FDisplayEmpty;
      Pic = TKxLookupControl::GetPicture(false, true, Margin);
    } else if (FDataList->DisplayField()) {
      Text = FDataList->GetDisplayValue();
      Pic = GetPicture(true, false, Margin);
    }
  } else {
    Pic = GetPicture(true, ValueIsEmpty(FValue), Margin);
  }
  const Integer CW = ClientWidth(), CH = ClientHeight();
  // Right-to-left: the text area moves right by the button's width.
  const Integer Shift = UseRightToLeftAlignment() ? FButtonWidth : 0;
  if (CW - FButtonWidth > 4) {
    TRect R(1 + Shift, 1, CW - FButtonWidth - 1 + Shift, CH - 1);
    C->FillRect(TRect(Shift, 0, CW - FButtonWidth + Shift, CH));
    if (Margin > 0) ++Margin;
    Integer TW = C->TextWidth(Text);
    Integer X = Margin;
    if (!SearchShown && !Columns) {
      // A client width of 141, a button of 17 and a text 50 wide start the text at 68. Search text
      // stays on the left so that it grows in place.
      if (Align == taRightJustify) X = CW - FButtonWidth - TW - 6;
      else if (Align == taCenter) X = (CW - FButtonWidth + Margin - TW) / 2;
    }
    // Text and picture are put together in a bitmap the size of the text area and drawn in one go,
    // which also cuts them off at its edges.
    TBitmap B(R.Width(), R.Height());
    TCanvas* BC = B.Canvas();
    BC->SetFont(C->Font());
    BC->Brush()->SetColor(C->Brush()->GetColor());
    BC->FillRect(TRect(0, 0, R.Width(), R.Height()));
    TRect Local(0, 0, R.Width(), R.Height());
    // An empty value has no columns to show, so its text is drawn across the whole area.
    if (Columns && !ValueIsEmpty(FValue)) {
      PaintColumns(BC, Local, Margin);
    } else {
      Integer TY = (R.Height() - BC->TextHeight("Wg")) / 2;
      BC->TextRect(Local, X + 1, TY, Text);
    }
    if (Margin > 0) DrawPicture(BC, TRect(0, 0, Margin, R.Height()), Pic);
    C->Draw(R.Left, R.Top, &B);
    if (Highlight) C->DrawFocusRect(R);
  }
  bool Active = FListActive && GetEnabled() && !GetReadOnly();
  PaintLookupButton(C, ButtonArea(), FPressed, Active);
}

}  // namespace kx
