// TDBRichEdit: the field link of the data-aware rich edit.
#include "db/DBCtrls.RichEdit.h"

#include "SysUtils.h"

namespace vcl {

VCL_CLASS_EX(TDBRichEdit, TCustomRichEdit, &DefaultFactory<TDBRichEdit>, {
  Published<TDBRichEdit>(Rec)
      .Prop("AutoDisplay", &TDBRichEdit::GetAutoDisplay, &TDBRichEdit::SetAutoDisplay).Default(true)
      .Prop("BeepOnError", &TDBRichEdit::GetBeepOnError, &TDBRichEdit::SetBeepOnError).Default(true)
      .Prop("DataField", &TDBRichEdit::GetDataField, &TDBRichEdit::SetDataField)
      .Prop("DataSource", &TDBRichEdit::GetDataSource, &TDBRichEdit::SetDataSource)
      .Prop("PlainText", &TDBRichEdit::GetPlainText, &TDBRichEdit::SetPlainText).Default(false)
      .Prop("ReadOnly", &TDBRichEdit::GetReadOnly, &TDBRichEdit::SetReadOnly).Default(false)
      .Prop("OnChange", &TDBRichEdit::OnChange)
      .Prop("OnSelectionChange", &TDBRichEdit::OnSelectionChange);
})

namespace {

// Runs F with Flag set, clearing it however F ends.
template <class Fn>
auto WithFlag(bool& Flag, Fn&& F) {
  struct TReset {
    bool& B;
    ~TReset() { B = false; }
  } Reset{Flag};
  Flag = true;
  return F();
}

}  // namespace

TDBRichEdit::TDBRichEdit(TComponent* AOwner) : TCustomRichEdit(AOwner), FDataLink(std::make_unique<TFieldDataLink>()) {
  TCustomEdit::SetReadOnly(true);
  FDataLink->SetControl(this);
  FDataLink->OnDataChange = TNotifyEvent([this](TObject* S) { DataChange(S); });
  FDataLink->OnEditingChange = TNotifyEvent([this](TObject* S) { EditingChange(S); });
  FDataLink->OnUpdateData = TNotifyEvent([this](TObject* S) { UpdateData(S); });
}

TDBRichEdit::~TDBRichEdit() { FDataLink.reset(); }

void TDBRichEdit::SetDataSource(TDataSource* V) {
  FDataLink->SetDataSource(V);
  if (V) V->FreeNotification(this);
}

void TDBRichEdit::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomRichEdit::Notification(AComponent, Operation);
  if (Operation == opRemove && FDataLink && AComponent == FDataLink->DataSource()) SetDataSource(nullptr);
}

void TDBRichEdit::Loaded() {
  TCustomRichEdit::Loaded();
  if (ComponentState().Contains(csDesigning)) DataChange(this);
}

bool TDBRichEdit::IsBlobField() const { return Field() && Field()->IsBlob(); }

void TDBRichEdit::SetAutoDisplay(bool V) {
  if (V == FAutoDisplay) return;
  FAutoDisplay = V;
  if (V) LoadMemo();
}

void TDBRichEdit::SetPlainText(bool V) {
  if (V == GetPlainText()) return;
  TCustomRichEdit::SetPlainText(V);
  if (FMemoLoaded) FDataLink->Reset();
}

void TDBRichEdit::LoadMemo() {
  if (FMemoLoaded || !IsBlobField()) return;
  try {
    WithFlag(FLoading, [&] {
      TStringStream S(Field()->GetAsString());
      Lines()->LoadFromStream(&S);
    });
    FMemoLoaded = true;
  } catch (EOutOfResources& E) {
    Lines()->SetTextStr("(" + E.Message() + ")");
  }
  EditingChange(this);
}

void TDBRichEdit::DataChange(TObject*) {
  TField* F = Field();
  if (F && F->IsBlob()) {
    if (FAutoDisplay || (FDataLink->Editing() && FMemoLoaded)) {
      // Entering edit mode re-reads the record; what the user is typing
      // stays when the blob did not change.
      if (FStateChanging && !FDataSave.empty() && FDataSave == F->GetAsString()) return;
      FMemoLoaded = false;
      LoadMemo();
    } else {
      SetText("(" + F->DisplayLabel() + ")");
      FMemoLoaded = false;
    }
  } else if (F) {
    if (!FDataLink->CanModify()) {
      TCustomRichEdit::SetPlainText(true);
      SetText(F->DisplayText());
      FMemoLoaded = true;
    } else if (!FStateChanging) {
      TCustomRichEdit::SetPlainText(true);
      SetText(FFocused ? F->Text() : F->DisplayText());
      FMemoLoaded = true;
    }
  } else {
    SetText(ComponentState().Contains(csDesigning) ? GetName() : String());
    FMemoLoaded = false;
  }
  if (HandleAllocated()) Invalidate();
}

void TDBRichEdit::EditingChange(TObject*) {
  TCustomEdit::SetReadOnly(!(FDataLink->Editing() && FMemoLoaded));
}

bool TDBRichEdit::EditCanModify() {
  return WithFlag(FStateChanging, [&] {
    if (FDataLink->Editing() || !Field()) return FDataLink->Editing();
    if (!Field()->IsBlob()) return FDataLink->Edit();
    FDataSave = Field()->GetAsString();
    struct TClear {
      String& S;
      ~TClear() { S.clear(); }
    } Clear{FDataSave};
    return FDataLink->Edit();
  });
}

void TDBRichEdit::UpdateData(TObject*) {
  TField* F = Field();
  if (!F || !FDataLink->CanModify() || GetReadOnly()) return;
  if (F->IsBlob()) {
    TStringStream S;
    Lines()->SaveToStream(&S);
    F->SetAsString(S.DataString());
  } else {
    F->SetAsString(GetText());
  }
}

void TDBRichEdit::Change() {
  if (FMemoLoaded) FDataLink->Modified();
  FMemoLoaded = true;
  TCustomRichEdit::Change();
}

void TDBRichEdit::KeyDown(Word& Key, TShiftState Shift) {
  if (!FMemoLoaded) {
    Key = 0;
    return;
  }
  bool Ctrl = Shift.Contains(ssCtrl), ShiftKey = Shift.Contains(ssShift);
  bool Modifies = Key == VK_DELETE || Key == VK_CLEAR || (Key == VK_INSERT && ShiftKey) ||
                  (Ctrl && (Key == 'V' || Key == 'X' || Key == 'B' || Key == 'I' || Key == 'U'));
  if (Modifies && !EditCanModify()) {
    Key = 0;
    return;
  }
  TCustomRichEdit::KeyDown(Key, Shift);
}

void TDBRichEdit::KeyPress(Char& Key) {
  Byte K = Byte(Key);
  if (!FMemoLoaded) {
    if (K == VK_RETURN) {
      LoadMemo();
      if (FMemoLoaded) Key = 0;
    }
    if (Key) TCustomRichEdit::KeyPress(Key);
    return;
  }
  if (K == VK_ESCAPE) {
    FDataLink->Reset();
    Key = 0;
    return;
  }
  TField* F = Field();
  if (K >= 32 && F && !F->IsValidChar(Key)) {
    if (FBeepOnError) MessageBeep(0);
    Key = 0;
    return;
  }
  bool Modifies = K >= 32 || K == VK_BACK || K == VK_TAB || K == '\n' || K == VK_RETURN || K == 0x16 || K == 0x18;
  if (Modifies && !EditCanModify()) {
    Key = 0;
    return;
  }
  TCustomRichEdit::KeyPress(Key);
}

void TDBRichEdit::SetFocused(bool V) {
  if (FFocused == V) return;
  FFocused = V;
  if (!IsBlobField()) FDataLink->Reset();
}

void TDBRichEdit::DoEnter() {
  SetFocused(true);
  TCustomRichEdit::DoEnter();
}

void TDBRichEdit::DoExit() {
  if (FDataLink->IsModified()) {
    try {
      FDataLink->UpdateRecord();
    } catch (...) {
      if (CanFocus()) SetFocus();
      throw;
    }
  }
  SetFocused(false);
  TCustomRichEdit::DoExit();
}

void TDBRichEdit::CMGetDataLink(TMessage& M) { M.Result = LRESULT(FDataLink.get()); }

void TDBRichEdit::WMLButtonDblClk(TMessage& M) {
  if (FMemoLoaded) {
    TCustomRichEdit::Dispatch(M);
    return;
  }
  LoadMemo();
}

void TDBRichEdit::EMSetFormat(TMessage& M) {
  // Formatting alone modifies the record; a field that cannot change keeps
  // the control's formatting unchanged too.
  if (FMemoLoaded && !FLoading) {
    if (!EditCanModify()) {
      M.Result = 0;
      return;
    }
    Change();
  }
  TCustomRichEdit::Dispatch(M);
}

void TDBRichEdit::WMModify(TMessage& M) {
  if (!EditCanModify()) return;
  TCustomRichEdit::Dispatch(M);
}

}  // namespace vcl
