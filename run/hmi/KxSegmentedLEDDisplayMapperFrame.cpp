/*
 * Edits the segment pattern of one character at a time on a single large digit and puts it into
 * the mapper of the display being edited. A change passes through two stages: it stays on the edit
 * digit until EditApply writes it to the mapper, and in the mapper until SaveMapping writes a
 * file. FCharModified and FMappingModified track these stages, and CheckCharacter and CheckMapping
 * ask about them before work is replaced. The display can change its digit class or be freed
 * meanwhile, so the edit methods call FollowDigitClass before they trust a pattern. UpdateActions
 * derives the enabled state of the commands from the same fields.
 */
#include "KxSegmentedLEDDisplayMapperFrame.h"

#include "KxHMIResources.h"
#include "vcl/ComponentWatch.h"
#include "vcl/ActnList.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"

namespace kx {

TfmeKxSegmentedLEDDisplayMapper::TfmeKxSegmentedLEDDisplayMapper(TComponent* AOwner) : TCustomControl(AOwner) {
  SetName("fmeKxSegmentedLEDDisplayMapper");
  SetBounds(0, 0, 105, 135);
  SetColor(clBlack);
  SetParentColor(false);

  sldEdit = new TKxSegmentedLEDDisplay(this);
  sldEdit->SetName("sldEdit");
  sldEdit->SetAutoSize(false);
  // A starting class only. SetDisplay replaces it with the class of the display to edit.
  sldEdit->SetDigitClassName("TKx7SegmentedLEDDigit");
  sldEdit->SetDigitHeight(90);
  sldEdit->SetDigitWidth(60);
  sldEdit->SetDotSize(12);
  sldEdit->SetSegmentLitColor(clRed);
  sldEdit->SetSegmentSpacing(4);
  sldEdit->SetSegmentThickness(8);
  sldEdit->SetSegmentUnlitColor(clMaroon);
  sldEdit->SetSlant(10);
  sldEdit->SetBounds(5, 5, 95, 125);
  sldEdit->SetParent(this);
  // The click event carries no position, so the mouse-down handler stores one for EditClick to
  // use.
  sldEdit->OnMouseDown = TMouseEvent::Bind<&TfmeKxSegmentedLEDDisplayMapper::EditMouseDown>(this);
  sldEdit->OnClick = TNotifyEvent::Bind<&TfmeKxSegmentedLEDDisplayMapper::EditClick>(this);

  // The list must exist before the first MakeAction, which attaches each action to it. BuildMenus
  // in turn needs the finished actions.
  alCharMapEditor = new TActionList(this);
  alCharMapEditor->SetName("alCharMapEditor");
  alCharMapEditor->OnUpdate = TActionEvent::Bind<&TfmeKxSegmentedLEDDisplayMapper::ActionListUpdate>(this);
  using F = TfmeKxSegmentedLEDDisplayMapper;
  aiFileOpen = MakeAction("aiFileOpen", "&Open...", ShortCut('O', {ssCtrl}), &F::FileOpen);
  aiFileSave = MakeAction("aiFileSave", "&Save...", ShortCut('S', {ssCtrl}), &F::FileSave);
  aiFileLoadDefault = MakeAction("aiFileLoadDefault", "&Default", 0, &F::FileLoadDefault);
  aiFileClose = MakeAction("aiFileClose", "&Close", ShortCut(VK_F4, {ssAlt}), &F::FileClose);
  aiEditCopy = MakeAction("aiEditCopy", "&Copy", ShortCut('C', {ssCtrl}), &F::EditCopy);
  aiEditPaste = MakeAction("aiEditPaste", "&Paste", ShortCut('V', {ssCtrl}), &F::EditPaste);
  aiEditClear = MakeAction("aiEditClear", "&Empty segments", 0, &F::EditClear);
  aiEditSetAll = MakeAction("aiEditSetAll", "&Set all segments", 0, &F::EditSetAll);
  aiEditInvert = MakeAction("aiEditInvert", "&Invert segments", 0, &F::EditInvert);
  aiEditSelectChar = MakeAction("aiEditSelectChar", "Select c&har...", 0, &F::EditSelectChar);
  aiEditRevert = MakeAction("aiEditRevert", "&Revert", 0, &F::EditRevert);
  aiEditApply = MakeAction("aiEditApply", "&Apply", 0, &F::EditApply);
  BuildMenus();
  sldEdit->SetPopupMenu(pmDigit);
  SetPopupMenu(pmDigit);
  // With no display assigned yet, this disables every command except Close.
  UpdateActions();
}

// A Key of 0 leaves the action without a shortcut. The frame owns the action, so the handler's
// captured pointer to the frame does not outlive it.
TAction* TfmeKxSegmentedLEDDisplayMapper::MakeAction(const char* Name, const char* Caption, TShortCut Key,
                                                     void (TfmeKxSegmentedLEDDisplayMapper::*Fn)(TObject*)) {
  auto* A = new TAction(this);
  A->SetName(Name);
  A->SetCaption(Caption);
  A->SetShortCut(Key);
  A->SetActionList(alCharMapEditor);
  A->SetOnExecute([this, Fn](TObject* Sender) { (this->*Fn)(Sender); });
  return A;
}

void TfmeKxSegmentedLEDDisplayMapper::BuildMenus() {
  // A null action gives a separator line. An action may stand behind several items, as the segment
  // commands do in the main and popup menus, so enabling or disabling it there reaches both.
  auto Item = [this](TAction* A) {
    auto* M = new TMenuItem(this);
    if (A)
      M->SetAction(A);
    else
      M->SetCaption("-");
    return M;
  };
  mnuCharMapEdit = new TMainMenu(this);
  mnuCharMapEdit->SetName("mnuCharMapEdit");
  auto* File = new TMenuItem(this);
  File->SetCaption("&File");
  File->Add({Item(aiFileOpen), Item(aiFileSave), Item(nullptr), Item(aiFileLoadDefault), Item(nullptr),
             Item(aiFileClose)});
  auto* Edit = new TMenuItem(this);
  Edit->SetCaption("&Edit");
  Edit->Add({Item(aiEditCopy), Item(aiEditPaste), Item(nullptr), Item(aiEditSelectChar), Item(aiEditApply),
             Item(aiEditRevert), Item(nullptr), Item(aiEditSetAll), Item(aiEditClear), Item(aiEditInvert)});
  mnuCharMapEdit->Items()->Add(File);
  mnuCharMapEdit->Items()->Add(Edit);
  pmDigit = new TPopupMenu(this);
  pmDigit->SetName("pmDigit");
  pmDigit->Items()->Add({Item(aiEditSetAll), Item(aiEditClear), Item(aiEditInvert)});
}

void TfmeKxSegmentedLEDDisplayMapper::Paint() {
  Canvas()->Brush()->SetColor(GetColor());
  Canvas()->FillRect(GetClientRect());
}

void TfmeKxSegmentedLEDDisplayMapper::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  // The edited display freed under the editor: edit nothing from now on.
  if (Operation == opRemove && AComponent == FDisplay) {
    FDisplay = nullptr;
    // Pending edits are dropped without a question, since their mapper goes away with the display.
    // The flags are cleared before the event, so its handler already sees an editor with nothing
    // selected.
    FCharSelected = FCharModified = FMappingModified = false;
    if (OnDisplayChanged) OnDisplayChanged(this);
    UpdateActions();
  }
}

void TfmeKxSegmentedLEDDisplayMapper::SetDisplay(TKxCustomSegmentedLEDDisplay* Value) {
  if (Value == FDisplay) return;
  if (FDisplay) FDisplay->RemoveFreeNotification(this);
  FDisplay = Value;
  if (FDisplay) {
    // Asks the display to report its destruction to Notification, which clears the pointer. The
    // registration with the previous display is removed first.
    FDisplay->FreeNotification(this);
    TakeDigitClass();
    if (OnDisplayChanged) OnDisplayChanged(this);
  }
  UpdateActions();
}

// Requires FDisplay. It also makes sure that the edit display has a digit, because EditDigit
// returns the one at index 0.
void TfmeKxSegmentedLEDDisplayMapper::TakeDigitClass() {
  sldEdit->SetDigitClass(FDisplay->GetDigitClass());
  if (sldEdit->GetDigits()->Count() == 0) sldEdit->GetDigits()->Add();
  EditDigit()->EnableAllSegs();
}

// The edited display's digit class changed under the editor (its mapper then
// holds the new class's table): the edit digit takes the new class, and a
// character edited in the old one is dropped. False when that happened.
bool TfmeKxSegmentedLEDDisplayMapper::FollowDigitClass() {
  // Without a display there is nothing to follow, and that counts as unchanged.
  if (!FDisplay || sldEdit->GetDigitClass() == FDisplay->GetDigitClass()) return true;
  // The class is taken over before anything else. A handler of OnDisplayChanged that leads back
  // here then finds equal classes and does not start a second round.
  TakeDigitClass();
  FCharModified = false;
  // The mask is read again from the mapper because the old pattern's bits refer to segments of the
  // old class.
  if (FCharSelected && EditDigit()) EditDigit()->SetSegmentStates(GetMapper()->GetCharMapping(FCurrentChar));
  if (OnDisplayChanged) OnDisplayChanged(this);
  return false;
}

TKxSegmentedLEDCharacterMapper* TfmeKxSegmentedLEDDisplayMapper::GetMapper() const {
  return FDisplay ? FDisplay->Mapper() : nullptr;
}

TClass TfmeKxSegmentedLEDDisplayMapper::GetDigitClass() const { return FDisplay ? FDisplay->GetDigitClass() : nullptr; }

TKxCustomSegmentedLEDDigit* TfmeKxSegmentedLEDDisplayMapper::EditDigit() const {
  return sldEdit->GetDigits()->Count() > 0 ? sldEdit->GetDigits()->GetItem(0) : nullptr;
}

UInt64 TfmeKxSegmentedLEDDisplayMapper::AllSegments() const {
  const TKxCustomSegmentedLEDDigit* P = DigitClassPrototype(GetDigitClass());
  Integer N = P ? P->SegmentCount() : 0;
  // Shifting a 64-bit value by 64 is undefined, hence the separate case. Seven segments give 0x7F
  // and ten give 0x3FF.
  return N >= 64 ? ~UInt64(0) : (UInt64(1) << N) - 1;
}

// States is computed by the caller before the class is checked here, so a class change discards
// it. EditClear, EditSetAll and EditInvert therefore call FollowDigitClass first, and their edit
// then applies to the new class instead of being lost.
void TfmeKxSegmentedLEDDisplayMapper::MarkModified(UInt64 States) {
  if (!FollowDigitClass()) return;  // States were of the old class
  if (!EditDigit()) return;
  EditDigit()->SetSegmentStates(States);
  FCharModified = true;
  UpdateActions();
}

void TfmeKxSegmentedLEDDisplayMapper::UpdateActions() {
  // Must come first, since it can clear FCharModified, on which Apply and Revert depend below.
  FollowDigitClass();
  const bool HasDisplay = FDisplay != nullptr;
  aiFileOpen->SetEnabled(HasDisplay);
  aiEditSelectChar->SetEnabled(HasDisplay);
  aiFileLoadDefault->SetEnabled(aiFileOpen->GetEnabled());
  aiFileSave->SetEnabled(HasDisplay && FMappingModified);
  aiEditApply->SetEnabled(HasDisplay && FCharModified);
  aiEditRevert->SetEnabled(aiEditApply->GetEnabled());
  // A buffer with all 64 bits set stands for nothing copied, and EditPaste makes the same test.
  aiEditPaste->SetEnabled(HasDisplay && FCharSelected && FBuffer != ~UInt64(0));
  aiEditClear->SetEnabled(HasDisplay && FCharSelected);
  aiEditInvert->SetEnabled(aiEditClear->GetEnabled());
  aiEditSetAll->SetEnabled(aiEditClear->GetEnabled());
  aiEditCopy->SetEnabled(aiEditClear->GetEnabled());
  aiFileClose->SetEnabled(true);
  if (OnInfoUpdate) OnInfoUpdate(this);
}

void TfmeKxSegmentedLEDDisplayMapper::ActionListUpdate(TBasicAction* Action, bool& Handled) {
  // The list raises this event for its actions one by one. Reacting to a single one of them
  // refreshes the whole set once per round instead of once per action.
  if (Action != aiFileClose) return;
  UpdateActions();
  Handled = true;
}

// ---------------------------------------------------------------------------
// Segments by mouse
// ---------------------------------------------------------------------------
void TfmeKxSegmentedLEDDisplayMapper::EditMouseDown(TObject*, TMouseButton, TShiftState, Integer X, Integer Y) {
  FMouseDown = TPoint(X, Y);
}

void TfmeKxSegmentedLEDDisplayMapper::EditClick(TObject*) {
  // Clear is enabled exactly when a display is assigned and a character selected, which is also
  // what toggling a segment needs.
  if (!aiEditClear->GetEnabled()) return;
  TKxCustomSegmentedLEDDigit* Digit = nullptr;
  Integer Segment = -1;
  if (sldEdit->GetHitInfo(FMouseDown.X, FMouseDown.Y, Digit, Segment) != shiDigitSegment || !Digit) return;
  // XOR toggles just the segment that was hit: 0x06 with segment 6 becomes 0x46, and a second
  // click restores 0x06.
  MarkModified(Digit->GetSegmentStates() ^ (UInt64(1) << Segment));
}

// ---------------------------------------------------------------------------
// Edit actions
// ---------------------------------------------------------------------------
void TfmeKxSegmentedLEDDisplayMapper::EditCopy(TObject*) {
  // If the class has changed, the copy takes the pattern reloaded for the new class rather than
  // the stale one.
  FollowDigitClass();
  if (EditDigit()) FBuffer = EditDigit()->GetSegmentStates();
  UpdateActions();
}

void TfmeKxSegmentedLEDDisplayMapper::EditPaste(TObject*) {
  if (FBuffer != ~UInt64(0)) MarkModified(FBuffer);
}

void TfmeKxSegmentedLEDDisplayMapper::EditClear(TObject*) {
  FollowDigitClass();
  MarkModified(0);
}

void TfmeKxSegmentedLEDDisplayMapper::EditSetAll(TObject*) {
  FollowDigitClass();
  MarkModified(AllSegments());
}

void TfmeKxSegmentedLEDDisplayMapper::EditInvert(TObject*) {
  FollowDigitClass();
  // XOR with the existing segments keeps the bits beyond them at zero, which a plain complement
  // would set. With seven segments 0x06 becomes 0x79.
  if (EditDigit()) MarkModified(EditDigit()->GetSegmentStates() ^ AllSegments());
}

void TfmeKxSegmentedLEDDisplayMapper::EditSelectChar(TObject*) {
  if (!FDisplay || !CheckCharacter()) return;
  String Value;
  if (FCharSelected) {
    // Only an ASCII code fits into a single byte of UTF-8 text. Others are offered in the numeric
    // form that the dialog also accepts, such as "#176".
    if (FCurrentChar < 0x80)
      Value = String(1, char(FCurrentChar));
    else
      Value = "#" + IntToStr(FCurrentChar);
  }
  Integer Ch = 0;
  // An empty answer asks again, starting from the same suggestion. Cancelling leaves the method
  // with the earlier selection intact.
  for (;;) {
    String Answer = Value;
    if (!InputQuery(RsSelectCharacter, RsSpecifyANewCharacter, Answer)) return;
    if (Answer.empty()) continue;
    // A lone "#" is the character itself; only with something behind it is it read as a code.
    if (Answer.size() > 1 && Answer[0] == '#') {
      Ch = StrToInt(Answer.substr(1));
      if (Ch < 0 || Ch >= TKxSegmentedLEDCharacterMapper::TableSize)
        throw ERangeError(Format("Character code %d is out of range", {Ch}));
    } else {
      // The first character of the answer, decoded from UTF-8; the table
      // holds U+0000..U+FFFF, and a broken sequence names no character.
      const auto* U = reinterpret_cast<const unsigned char*>(Answer.c_str());
      // Need is the number of continuation bytes, or -1 for a byte that cannot lead a character.
      // This is stricter than the decoder of the mapper: 0xC0 and 0xC1 are refused, because they
      // could only encode ASCII in a longer form.
      const Integer Need = U[0] < 0x80 ? 0 : U[0] >= 0xC2 && U[0] < 0xE0 ? 1 : U[0] >= 0xE0 && U[0] < 0xF0 ? 2
                                       : U[0] >= 0xF0 && U[0] <= 0xF4 ? 3 : -1;
      // The length is checked before the continuation bytes are read. "C2 B0" passes with two
      // bytes against a Need of 1, and the steps below make 176 of it.
      if (Need < 0 || Integer(Answer.size()) <= Need)
        throw EConvertError("The character typed is no valid UTF-8");
      Ch = Need == 0 ? U[0] : U[0] & (0x3F >> Need);
      for (Integer I = 1; I <= Need; ++I) {
        if ((U[I] & 0xC0) != 0x80) throw EConvertError("The character typed is no valid UTF-8");
        Ch = (Ch << 6) | (U[I] & 0x3F);
      }
      if (Ch >= TKxSegmentedLEDCharacterMapper::TableSize)
        throw ERangeError(Format("Character code %d is out of range", {Ch}));
    }
    break;
  }
  // The selection changes only here, after every check, so an exception above leaves the previous
  // character in place.
  FCurrentChar = Ch;
  FCharSelected = true;
  // Shows the stored pattern of the new character and clears FCharModified. The sender is not
  // used, so null will do.
  EditRevert(nullptr);
}

void TfmeKxSegmentedLEDDisplayMapper::EditRevert(TObject*) {
  FollowDigitClass();
  // Also serves to reload the digit after a file or the default table has been read, since the
  // mapper's mask for the current character may then differ.
  if (FDisplay && EditDigit()) EditDigit()->SetSegmentStates(GetMapper()->GetCharMapping(FCurrentChar));
  FCharModified = false;
  UpdateActions();
}

void TfmeKxSegmentedLEDDisplayMapper::EditApply(TObject*) {
  if (!FDisplay || !EditDigit()) return;
  // After a class change the edited pattern is already gone and the digit shows the new table's
  // mask, so there is nothing to apply.
  if (!FollowDigitClass()) {
    UpdateActions();
    return;
  }
  // SetCharMapping makes the edited display map its text again, so the change is visible there at
  // once, before any file is written.
  GetMapper()->SetCharMapping(FCurrentChar, EditDigit()->GetSegmentStates());
  FCharModified = false;
  FMappingModified = true;
  UpdateActions();
  // Raised last, so a handler sees the change already counted as one of the mapping and not of the
  // character.
  if (OnMappingChanged) OnMappingChanged(this);
}

// ---------------------------------------------------------------------------
// Keeping changes
// ---------------------------------------------------------------------------
bool TfmeKxSegmentedLEDDisplayMapper::CheckCharacter() {
  // True means that the caller may go on and false that the user cancelled. Without a pending edit
  // no question is asked.
  if (!FCharModified) return true;
  switch (MessageDlg(RsTheCurrentCharacterHasBeenModifiedA, mtConfirmation, mbYesNoCancel, 0)) {
    case mrYes:
      EditApply(nullptr);
      return true;
    case mrNo:
      // Only the flag is dropped. The edited pattern stays on the digit until something loads
      // another one.
      FCharModified = false;
      UpdateActions();
      return true;
    default:
      return false;
  }
}

bool TfmeKxSegmentedLEDDisplayMapper::CheckMapping() {
  if (!FMappingModified) return true;
  switch (MessageDlg(RsTheCurrentMappingHasBeenModifiedSav, mtConfirmation, mbYesNoCancel, 0)) {
    case mrYes:
      // Cancelling the file dialog counts as cancelling the whole operation, so unsaved changes
      // stay marked.
      return SaveMapping();
    case mrNo:
      // The applied patterns remain in the mapper; they just no longer count as unsaved.
      FMappingModified = false;
      UpdateActions();
      return true;
    default:
      return false;
  }
}

// The order matters: answering Yes to the character question applies it and sets FMappingModified,
// which the second check must then see.
bool TfmeKxSegmentedLEDDisplayMapper::CanClose() { return CheckCharacter() && CheckMapping(); }

bool TfmeKxSegmentedLEDDisplayMapper::SaveMapping() {
  if (!FDisplay) return false;
  TSaveDialog Dialog(Application);
  Dialog.SetInitialDir(LastSaveFolder);
  Dialog.SetFileName(LastSaveFileName);
  Dialog.SetOptions({ofOverwritePrompt, ofNoChangeDir, ofNoValidate, ofPathMustExist, ofShareAware,
                     ofNoReadOnlyReturn, ofNoTestFileCreate, ofEnableSizing});
  Dialog.SetFilter(RsSegmentedLEDDisplayMappingFilessdms);
  Dialog.SetFilterIndex(1);
  // The edited display may be freed while the dialog is up.
  if (!Dialog.Execute() || !FDisplay) return false;
  LastSaveFolder = ExtractFilePath(Dialog.GetFileName());
  LastSaveFileName = ExtractFileName(Dialog.GetFileName());
  // If writing throws, FMappingModified stays set and the mapping still counts as unsaved. The
  // folder and name are remembered even so, as the next suggestion.
  GetMapper()->SaveToFile(Dialog.GetFileName());
  FMappingModified = false;
  UpdateActions();
  return true;
}

// ---------------------------------------------------------------------------
// File actions
// ---------------------------------------------------------------------------
void TfmeKxSegmentedLEDDisplayMapper::FileSave(TObject*) {
  // The file is written from the mapper, so a pattern still on the edit digit has to be applied or
  // given up first.
  if (!CheckCharacter()) return;
  SaveMapping();
}

void TfmeKxSegmentedLEDDisplayMapper::FileOpen(TObject*) {
  // Each question may end with the edited display freed under the editor.
  if (!FDisplay || !CheckCharacter() || !CheckMapping() || !FDisplay) return;
  TOpenDialog Dialog(Application);
  Dialog.SetInitialDir(LastOpenFolder);
  Dialog.SetOptions({ofNoChangeDir, ofPathMustExist, ofFileMustExist, ofShareAware, ofNoNetworkButton,
                     ofNoLongNames, ofEnableSizing});
  Dialog.SetFilter(RsSegmentedLEDDisplayMappingFilessdms);
  Dialog.SetFilterIndex(1);
  if (!Dialog.Execute() || !FDisplay) return;
  // A file that is refused throws here. The table, the edit digit and the remembered folder then
  // stay as they were.
  GetMapper()->LoadFromFile(Dialog.GetFileName());
  // Reading leaves the text to the caller: show it with the table just read.
  FDisplay->RemapText();
  LastOpenFolder = ExtractFilePath(Dialog.GetFileName());
  EditRevert(nullptr);
}

void TfmeKxSegmentedLEDDisplayMapper::FileLoadDefault(TObject*) {
  if (!FDisplay || !CheckCharacter() || !CheckMapping() || !FDisplay) return;
  // CheckMapping has left FMappingModified false, so the default table starts out as having
  // nothing to save.
  GetMapper()->LoadDefaultMapping();
  FDisplay->RemapText();
  EditRevert(nullptr);
}

void TfmeKxSegmentedLEDDisplayMapper::FileClose(TObject* Sender) {
  if (OnClose) {
    // The handler may free the frame (its host taking it down): then there
    // is no parent form of it left to close.
    TComponentWatch Watch(this);
    OnClose(this, Sender);
    if (Watch.Gone()) return;
  }
  // Reached with no handler assigned as well, so the command closes the parent form by itself. A
  // frame without a parent form has nothing to close.
  if (TCustomForm* F = GetParentForm(this)) F->Close();
}

// The redeclared defaults repeat the colour settings of the constructor and must change with them.
// A property equal to its declared default is left out when the component is stored, and would
// come back with whatever the constructor sets.
VCL_CLASS_EX(TfmeKxSegmentedLEDDisplayMapper, TCustomControl, &DefaultFactory<TfmeKxSegmentedLEDDisplayMapper>, {
  using T = TfmeKxSegmentedLEDDisplayMapper;
  Published<T>(Rec)
      .RedeclareDefaults({{"ParentColor", 0}, {"Color", Int64(clBlack)}})
      .Prop("Display", &T::GetDisplay, &T::SetDisplay)
      .Prop("OnDisplayChanged", &T::OnDisplayChanged)
      .Prop("OnClose", &T::OnClose)
      .Prop("OnInfoUpdate", &T::OnInfoUpdate)
      .Prop("OnMappingChanged", &T::OnMappingChanged);
})

}  // namespace kx
