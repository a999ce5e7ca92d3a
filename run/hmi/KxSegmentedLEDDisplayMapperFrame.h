// The character-mapping editor: one large digit of the edited display's
// digit class; pick a character, click segments on and off, apply, and open,
// save or reset whole mapping files. Embedded by the run-time dialog and the
// design-time editor.
#pragma once

#include "KxSegmentedLEDDisplay.h"

namespace vcl {
class TAction;
class TActionList;
class TMainMenu;
class TPopupMenu;
}  // namespace vcl

namespace kx {

using TKxMapperCloseEvent = TEvent<void(TObject* Sender, TObject* ClosingSender)>;

class TfmeKxSegmentedLEDDisplayMapper : public TCustomControl {
  VCL_DECLARE_CLASS(TfmeKxSegmentedLEDDisplayMapper, TCustomControl)
 public:
  explicit TfmeKxSegmentedLEDDisplayMapper(TComponent* AOwner);

  TKxCustomSegmentedLEDDisplay* GetDisplay() const { return FDisplay; }
  void SetDisplay(TKxCustomSegmentedLEDDisplay* Value);
  TKxSegmentedLEDCharacterMapper* GetMapper() const;
  TClass GetDigitClass() const;
  // The character check, then the mapping check.
  bool CanClose();
  // Runs the enabling rules of the actions (what the action list's update does).
  void UpdateActions();

  Integer CurrentChar() const { return FCurrentChar; }
  bool CharSelected() const { return FCharSelected; }
  bool CharModified() const { return FCharModified; }
  bool MappingModified() const { return FMappingModified; }
  TKxCustomSegmentedLEDDigit* EditDigit() const;

  String LastOpenFolder, LastSaveFolder, LastSaveFileName;

  TKxSegmentedLEDDisplay* sldEdit = nullptr;
  TActionList* alCharMapEditor = nullptr;
  TAction *aiFileOpen = nullptr, *aiFileSave = nullptr, *aiFileLoadDefault = nullptr, *aiFileClose = nullptr;
  TAction *aiEditCopy = nullptr, *aiEditPaste = nullptr, *aiEditClear = nullptr, *aiEditSetAll = nullptr;
  TAction *aiEditInvert = nullptr, *aiEditSelectChar = nullptr, *aiEditRevert = nullptr, *aiEditApply = nullptr;
  TMainMenu* mnuCharMapEdit = nullptr;
  TPopupMenu* pmDigit = nullptr;

  TNotifyEvent OnDisplayChanged;
  TKxMapperCloseEvent OnClose;
  TNotifyEvent OnInfoUpdate;
  TNotifyEvent OnMappingChanged;

 protected:
  void Paint() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TAction* MakeAction(const char* Name, const char* Caption, TShortCut Key, void (TfmeKxSegmentedLEDDisplayMapper::*Fn)(TObject*));
  void BuildMenus();
  void TakeDigitClass();
  bool FollowDigitClass();
  bool CheckCharacter();
  bool CheckMapping();
  bool SaveMapping();
  UInt64 AllSegments() const;
  void MarkModified(UInt64 States);

  void EditMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  void EditClick(TObject* Sender);
  void ActionListUpdate(TBasicAction* Action, bool& Handled);
  void FileOpen(TObject*);
  void FileSave(TObject*);
  void FileLoadDefault(TObject*);
  void FileClose(TObject*);
  void EditCopy(TObject*);
  void EditPaste(TObject*);
  void EditClear(TObject*);
  void EditSetAll(TObject*);
  void EditInvert(TObject*);
  void EditSelectChar(TObject*);
  void EditRevert(TObject*);
  void EditApply(TObject*);

  TKxCustomSegmentedLEDDisplay* FDisplay = nullptr;
  TPoint FMouseDown;
  Integer FCurrentChar = 0;
  UInt64 FBuffer = ~UInt64(0);
  bool FCharSelected = false;
  bool FCharModified = false;
  bool FMappingModified = false;
};

}  // namespace kx
