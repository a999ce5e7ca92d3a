// TDBRichEdit: a rich edit showing and editing one field of a dataset.
#pragma once

#include <memory>

#include "FlagGuard.h"
#include "db/DB.h"
#include "vcl/ComCtrls.RichEdit.h"
#include "vcl/ComCtrls.RichEdit.extras.h"
#include "vcl/ComponentWatch.h"

namespace vcl {

// The field link of a data-aware rich edit, over any rich edit class (the
// framework's, or a library's own rich edit).
//
// A blob (memo) field is read and written as RTF, or as plain text when
// PlainText; any other field shows its text (PlainText is set for it).
// With AutoDisplay off a blob shows "(label)" until it is double-clicked or
// Enter is pressed. Typing and formatting put the dataset in edit mode;
// leaving the control writes the content to the field; Escape throws the
// change away.
template <class Base>
class TDBRichEditT : public Base {
  static_assert(std::is_base_of_v<TCustomRichEdit, Base>, "a data-aware rich edit needs a rich edit");

 public:
  explicit TDBRichEditT(TComponent* AOwner) : Base(AOwner), FDataLink(std::make_unique<TFieldDataLink>()) {
    this->TCustomEdit::SetReadOnly(true);
    FDataLink->SetControl(this);
    FDataLink->OnDataChange = TNotifyEvent([this](TObject* S) { DataChange(S); });
    FDataLink->OnEditingChange = TNotifyEvent([this](TObject* S) { EditingChange(S); });
    FDataLink->OnUpdateData = TNotifyEvent([this](TObject* S) { UpdateData(S); });
  }
  ~TDBRichEditT() override {
    FDataLink->SetControl(nullptr);
    FDataLink.reset();
  }

  // Puts the link in edit mode; false when the field cannot be changed.
  virtual bool EditCanModify() {
    // Entering edit mode shows the record again, and OnChange may free
    // this control with its form (Edit then answers false).
    TComponentWatch Self(this);
    TWatchedFlag G(Self, FStateChanging);
    if (FDataLink->Editing() || !Field()) return FDataLink->Editing();
    if (!Field()->IsBlob()) return FDataLink->Edit();
    // Entering edit mode re-reads the record; DataChange compares with this.
    FDataSave = Field()->GetAsString();
    bool Result = FDataLink->Edit();
    if (!Self.Gone()) FDataSave.clear();
    return Result;
  }
  // Loads the field's content when it is not shown yet.
  virtual void LoadMemo() {
    if (FMemoLoaded || !IsBlobField()) return;
    // The content shown runs OnChange, which may free this control with
    // its form: the loading stops there.
    TComponentWatch Self(this);
    try {
      TWatchedFlag G(Self, FLoading);
      TMemoryStream S;
      static_cast<TBlobField*>(Field())->SaveToStream(&S);
      S.SetPosition(0);
      this->Lines()->LoadFromStream(&S);
      if (Self.Gone()) return;
      FMemoLoaded = true;
    } catch (EOutOfResources& E) {
      if (Self.Gone()) throw;
      // The message is shown, never taken for the content: the control
      // stays unloaded, so it is neither editable nor written back.
      ShowPlaceholder("(" + E.Message() + ")");
      if (Self.Gone()) return;
    }
    EditingChange(this);
  }
  // Writes the content to the field while editing.
  void UpdateMemo() {
    if (FDataLink->Editing() && FMemoLoaded) UpdateData(this);
  }
  bool MemoLoaded() const { return FMemoLoaded; }
  bool GetAutoDisplay() const { return FAutoDisplay; }
  void SetAutoDisplay(bool V) {
    if (V == FAutoDisplay) return;
    FAutoDisplay = V;
    if (V) LoadMemo();
  }
  bool GetBeepOnError() const { return FBeepOnError; }
  void SetBeepOnError(bool V) { FBeepOnError = V; }
  String GetDataField() const { return FDataLink->FieldName(); }
  void SetDataField(const String& V) { FDataLink->SetFieldName(V); }
  TDataSource* GetDataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* V) {
    FDataLink->SetDataSource(V);
    if (V) V->FreeNotification(this);
  }
  TField* Field() const { return FDataLink->Field(); }
  // The link's read-only flag (the window is read-only whenever the link
  // is not editing).
  bool GetReadOnly() const { return FDataLink->ReadOnly(); }
  void SetReadOnly(bool V) { FDataLink->SetReadOnly(V); }
  void SetPlainText(bool V) override {
    if (V == this->GetPlainText()) return;
    Base::SetPlainText(V);
    if (FMemoLoaded) FDataLink->Reset();
  }
  bool ExecuteAction(TBasicAction* Action) override {
    return Base::ExecuteAction(Action) || FDataLink->ExecuteAction(Action);
  }
  bool UpdateAction(TBasicAction* Action) override {
    return Base::UpdateAction(Action) || FDataLink->UpdateAction(Action);
  }

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_GETDATALINK, CMGetDataLink, TMessage)
    VCL_MESSAGE_HANDLER(WM_LBUTTONDBLCLK, WMLButtonDblClk, TMessage)
    VCL_MESSAGE_HANDLER(EM_SETCHARFORMAT, EMSetFormat, TMessage)
    VCL_MESSAGE_HANDLER(EM_SETPARAFORMAT, EMSetFormat, TMessage)
    VCL_MESSAGE_HANDLER(WM_PASTE, WMModify, TMessage)
    VCL_MESSAGE_HANDLER(WM_CUT, WMModify, TMessage)
    VCL_MESSAGE_HANDLER(WM_UNDO, WMUndo, TMessage)
  VCL_END_MESSAGE_MAP(Base)

 protected:
  void Change() override {
    if (FMemoLoaded) FDataLink->Modified();
    FMemoLoaded = true;
    Base::Change();
  }
  // The edit acts on a key within its own handling, so edit mode is asked
  // for before it; a key that would change a field that cannot change is
  // dropped.
  void KeyDown(Word& Key, TShiftState Shift) override {
    if (!FMemoLoaded) {
      Key = 0;
      return;
    }
    bool Ctrl = Shift.Contains(ssCtrl), ShiftKey = Shift.Contains(ssShift);
    bool Modifies = Key == VK_BACK || Key == VK_DELETE || Key == VK_CLEAR || (Key == VK_INSERT && ShiftKey) ||
                    (Ctrl && (Key == 'V' || Key == 'X' || Key == 'B' || Key == 'I' || Key == 'U')) ||
                    (Ctrl && Key == 'Z' && HasUndoStep(false)) || (Ctrl && Key == 'Y' && HasUndoStep(true));
    if (Modifies && !EditCanModify()) {
      Key = 0;
      return;
    }
    Base::KeyDown(Key, Shift);
  }
  void KeyPress(Char& Key) override {
    Byte K = Byte(Key);
    if (!FMemoLoaded) {
      if (K == VK_RETURN) {
        TComponentWatch Self(this);
        LoadMemo();
        if (Self.Gone()) return;
        if (FMemoLoaded) Key = 0;
      }
      if (Key) Base::KeyPress(Key);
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
    Base::KeyPress(Key);
  }
  void DoEnter() override {
    // The field's text shown for editing runs OnChange, which may free
    // this control with its form.
    TComponentWatch Self(this);
    SetFocused(true);
    if (!Self.Gone()) Base::DoEnter();
  }
  void DoExit() override {
    if (FDataLink->IsModified()) {
      try {
        FDataLink->UpdateRecord();
      } catch (...) {
        if (this->CanFocus()) this->SetFocus();
        throw;
      }
    }
    TComponentWatch Self(this);
    SetFocused(false);
    if (!Self.Gone()) Base::DoExit();
  }
  void Loaded() override {
    Base::Loaded();
    if (this->ComponentState().Contains(csDesigning)) DataChange(this);
  }
  void Notification(TComponent* AComponent, TOperation Operation) override {
    Base::Notification(AComponent, Operation);
    if (Operation == opRemove && FDataLink && AComponent == FDataLink->DataSource()) SetDataSource(nullptr);
  }
  void CMGetDataLink(TMessage& M) { M.Result = LRESULT(FDataLink.get()); }
  void WMLButtonDblClk(TMessage& M) {
    if (FMemoLoaded) Base::Dispatch(M);
    else LoadMemo();
  }
  void EMSetFormat(TMessage& M) {
    // Formatting alone modifies the record; a field that cannot change
    // keeps the control's formatting unchanged too.
    if (FMemoLoaded && !FLoading) {
      if (!EditCanModify()) {
        M.Result = 0;
        return;
      }
      Change();
    }
    Base::Dispatch(M);
  }
  void WMModify(TMessage& M) {
    if (!EditCanModify()) return;
    Base::Dispatch(M);
  }
  void WMUndo(TMessage& M) {
    if (HasUndoStep(false)) WMModify(M);
  }
  // Whether Ctrl+Z (or Ctrl+Y) has a change to take back (or do again):
  // edit mode is asked for only then.
  bool HasUndoStep(bool Redo) const {
    if (RichEditUndoLimit(this) < 0) return !Redo && TCustomEdit::CanUndo();
    return Redo ? RichEditCanRedo(this) : RichEditCanUndo(this);
  }

 private:
  bool IsBlobField() const { return Field() && Field()->IsBlob(); }
  // Raises a flag for the scope; given back its earlier value at the end
  // unless the control was freed meanwhile.
  class TWatchedFlag {
   public:
    TWatchedFlag(const TComponentWatch& Self, bool& Flag) : FSelf(Self), FFlag(Flag), FOld(Flag) { FFlag = true; }
    ~TWatchedFlag() {
      if (!FSelf.Gone()) FFlag = FOld;
    }
    TWatchedFlag(const TWatchedFlag&) = delete;
    TWatchedFlag& operator=(const TWatchedFlag&) = delete;

   private:
    const TComponentWatch& FSelf;
    bool& FFlag;
    bool FOld;
  };
  // Shows Text without it counting as the field's content. OnChange may
  // free this control with its form: the caller watches for that.
  void ShowPlaceholder(const String& Text) {
    TComponentWatch Self(this);
    {
      TWatchedFlag G(Self, FLoading);
      this->SetText(Text);
    }
    if (!Self.Gone()) FMemoLoaded = false;
  }
  void DataChange(TObject*) {
    // Each change of the text runs OnChange, which may free this control
    // with its form: it stops there.
    TComponentWatch Self(this);
    TField* F = Field();
    if (F && F->IsBlob()) {
      if (FAutoDisplay || (FDataLink->Editing() && FMemoLoaded)) {
        // What the user is typing stays when entering edit mode re-read a
        // blob that did not change.
        if (FStateChanging && !FDataSave.empty() && FDataSave == F->GetAsString()) return;
        FMemoLoaded = false;
        // A record whose content cannot be read must not stop the dataset
        // moving (nor keep the controls after this one from hearing of the
        // move): it shows the error instead, unloaded, so it is neither
        // edited nor written back.
        try {
          LoadMemo();
        } catch (Exception& E) {
          if (Self.Gone()) throw;
          ShowPlaceholder("(" + E.Message() + ")");
          if (Self.Gone()) return;
          EditingChange(this);
        }
      } else {
        ShowPlaceholder("(" + F->DisplayLabel() + ")");
      }
    } else if (F) {
      if (!FDataLink->CanModify()) {
        Base::SetPlainText(true);
        if (Self.Gone()) return;
        this->SetText(F->DisplayText());
        if (Self.Gone()) return;
        FMemoLoaded = true;
      } else if (!FStateChanging) {
        Base::SetPlainText(true);
        if (Self.Gone()) return;
        this->SetText(FFocused ? F->Text() : F->DisplayText());
        if (Self.Gone()) return;
        FMemoLoaded = true;
      }
    } else {
      ShowPlaceholder(this->ComponentState().Contains(csDesigning) ? this->GetName() : String());
    }
    if (Self.Gone()) return;
    if (this->HandleAllocated()) this->Invalidate();
  }
  void EditingChange(TObject*) { this->TCustomEdit::SetReadOnly(!(FDataLink->Editing() && FMemoLoaded)); }
  void UpdateData(TObject*) {
    TField* F = Field();
    if (!F || !FDataLink->CanModify() || GetReadOnly()) return;
    if (F->IsBlob()) {
      if (!FMemoLoaded) return;  // a label or an error shows, not the content
      TMemoryStream S;
      this->Lines()->SaveToStream(&S);
      S.SetPosition(0);
      static_cast<TBlobField*>(F)->LoadFromStream(&S);
    } else {
      F->SetAsString(this->GetText());
    }
  }
  void SetFocused(bool V) {
    if (FFocused == V) return;
    FFocused = V;
    if (!IsBlobField()) FDataLink->Reset();
  }

  std::unique_ptr<TFieldDataLink> FDataLink;
  bool FLoading = false;
  bool FStateChanging = false;
  bool FMemoLoaded = false;
  bool FAutoDisplay = true;
  bool FFocused = false;
  String FDataSave;  // the blob while entering edit mode (see DataChange)
  bool FBeepOnError = true;
};

class TDBRichEdit : public TDBRichEditT<TCustomRichEdit> {
  VCL_DECLARE_CLASS(TDBRichEdit, TCustomRichEdit)
 public:
  using TDBRichEditT<TCustomRichEdit>::TDBRichEditT;
};

}  // namespace vcl
