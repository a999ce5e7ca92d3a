/*
 * Registers the data-aware wrapper classes with the class system, supplies the choosers behind the
 * file and folder edits, and sets up the engine that maps control kinds to wrappers. Both choosers
 * share one contract: they return true and write the choice to their last argument, or return
 * false and leave it untouched. Unit start creates one engine and makes it the default; unit end
 * withdraws it, deletes it and clears the pointer kept in UnitEngine.
 */
#include "KxDynControlEngineVCLDB.h"

#include <memory>

#include "Units.h"
#include "db/DBCtrls.RichEdit.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtDlgs.h"

namespace kx {

// The variadic part follows Published<Class_>(Rec) with no comma between them, so it has to be a
// chain of member calls written side by side. A comma between two KX_I entries would break the
// chain.
#define KX_DB_WRAPPER(Class_, Base_, ...) \
  VCL_CLASS_EX(Class_, Base_, &DefaultFactory<Class_>, Published<Class_>(Rec) __VA_ARGS__)

#define KX_I(I_) .Implements<I_>()
// The composite edits sit on a panel without a bevel.
#define KX_COMPOSITE                                                                             \
  .Redeclare("BevelOuter").Default(bvNone) KX_I(IKxDynControlCommon) KX_I(IKxDynControlDatabase) \
      KX_I(IKxDynControlReadOnlyFlag) KX_I(IKxDynControlData)
// The interface lists repeat what the classes derive from in the header, and the base repeats the
// one given to VCL_DECLARE_CLASS; a change there has to be made here too.
KX_DB_WRAPPER(TKxDynControlVCLDBEdit, TDBEdit, KX_I(IKxDynControlCommon) KX_I(IKxDynControlDatabase)
                  KX_I(IKxDynControlEditSettings) KX_I(IKxDynControlReadOnlyFlag) KX_I(IKxDynControlData))
KX_DB_WRAPPER(TKxDynControlVCLDBButtonEdit, TPanel, KX_COMPOSITE KX_I(IKxDynControlPushButton)
                  KX_I(IKxDynControlEditButton) KX_I(IKxDynControlEditSettings))
KX_DB_WRAPPER(TKxDynControlVCLDBFileNameEdit, TPanel, KX_COMPOSITE KX_I(IKxDynControlFileDialogSettings))
KX_DB_WRAPPER(TKxDynControlVCLDBDirectoryEdit, TPanel, KX_COMPOSITE KX_I(IKxDynControlFolderDialogSettings))
KX_DB_WRAPPER(TKxDynControlVCLDBCheckBox, TDBCheckBox, KX_I(IKxDynControlCommon) KX_I(IKxDynControlDatabase)
                  KX_I(IKxDynControlDBCheckbox) KX_I(IKxDynControlData))
KX_DB_WRAPPER(TKxDynControlVCLDBMemo, TDBMemo, KX_I(IKxDynControlCommon) KX_I(IKxDynControlDatabase)
                  KX_I(IKxDynControlReadOnlyFlag) KX_I(IKxDynControlMemoSettings) KX_I(IKxDynControlItems)
                      KX_I(IKxDynControlData))
KX_DB_WRAPPER(TKxDynControlVCLDBRadioGroup, TDBRadioGroup, KX_I(IKxDynControlCommon) KX_I(IKxDynControlDatabase)
                  KX_I(IKxDynControlColumnCount) KX_I(IKxDynControlItems) KX_I(IKxDynControlData))
KX_DB_WRAPPER(TKxDynControlVCLDBListBox, TDBListBox, KX_I(IKxDynControlCommon) KX_I(IKxDynControlDatabase)
                  KX_I(IKxDynControlDoubleClick) KX_I(IKxDynControlItems) KX_I(IKxDynControlData))
KX_DB_WRAPPER(TKxDynControlVCLDBComboBox, TDBComboBox, KX_I(IKxDynControlCommon) KX_I(IKxDynControlDatabase)
                  KX_I(IKxDynControlFreeEntry) KX_I(IKxDynControlItems) KX_I(IKxDynControlData))
KX_DB_WRAPPER(TKxDynControlVCLDBImage, TDBImage, KX_I(IKxDynControlCommon) KX_I(IKxDynControlDatabase)
                  KX_I(IKxDynControlPicture))
KX_DB_WRAPPER(TKxDynControlVCLDBText, TDBText, KX_I(IKxDynControlCommon) KX_I(IKxDynControlDatabase))
KX_DB_WRAPPER(TKxDynControlVCLDBGrid, TDBGrid, KX_I(IKxDynControlCommon) KX_I(IKxDynControlDatabase))
KX_DB_WRAPPER(TKxDynControlVCLDBNavigator, TDBNavigator, KX_I(IKxDynControlCommon) KX_I(IKxDynControlDatabase))
#undef KX_COMPOSITE
#undef KX_I
#undef KX_DB_WRAPPER

void KxDynSelectItem(TStrings* Items, const Variant& Value, const std::function<void(Integer)>& Select) {
  // Booleans count as ordinal, so they are excluded here and looked up by their text instead. The
  // integer 2 selects index 2, while the string "2" selects the item whose text is "2"; text that
  // matches no item gives -1, which means no selection.
  if (VarIsOrdinal(Value) && !VarIsType(Value, varBoolean))
    Select(Value.AsInteger());
  else
    Select(Items->IndexOf(VarToStr(Value)));
}

// ---------------------------------------------------------------------------
// The choosers of the composite edits
// ---------------------------------------------------------------------------
bool KxDynChooseFile(TComponent* Owner, TKxDynControlFileNameDialogKind Kind, TOpenOptions Options,
                     const String& Title, const String& Filter, Integer FilterIndex, const String& InitialDir,
                     const String& DefaultExt, String& FileName) {
  // The pointer destroys the dialog on every way out, so dialogs do not pile up under Owner until
  // it is freed.
  std::unique_ptr<TOpenDialog> D;
  switch (Integer(Kind)) {
    case 0: D = std::make_unique<TOpenDialog>(Owner); break;
    case 1: D = std::make_unique<TOpenPictureDialog>(Owner); break;
    case 2: D = std::make_unique<TSaveDialog>(Owner); break;
    case 3: D = std::make_unique<TSavePictureDialog>(Owner); break;
    // An unknown kind counts as a cancelled dialog: nothing is shown and FileName keeps its value.
    default: return false;
  }
  D->SetOptions(Options);
  D->SetTitle(Title);
  D->SetFilter(Filter);
  D->SetFilterIndex(FilterIndex);
  D->SetInitialDir(InitialDir);
  D->SetDefaultExt(DefaultExt);
  D->SetFileName(FileName);
  if (!D->Execute()) return false;
  FileName = D->FileName();
  return true;
}

// Constants at namespace scope have internal linkage unless declared extern first. The extern
// declarations in the header, included above, are what make these three visible to other units.
const String RsEDirectoryDoesNotExist = "The folder \"%s\" does not exist.";
const String RsCreateDirectoryQuestion = "The folder \"%s\" does not exist. Create it?";
const String RsECannotCreateDirectory = "The folder \"%s\" could not be created.";

bool KxDynChooseDirectory(const String& InitialDir, TSelectDirOpts Options, Integer HelpContext, String& Dir) {
  // The file system's root stands where a missing folder was named.
  String D = Dir;
  // The start folder is the current value, then InitialDir, then the root. An empty Dir with
  // InitialDir "/data" starts in "/data".
  if (D.empty()) D = InitialDir.empty() ? String(1, PathDelim) : InitialDir;
  // A named folder that is missing goes straight to the root; InitialDir is not tried as a second
  // choice.
  if (!DirectoryExists(D)) D = String(1, PathDelim);
  // The selection overwrites D, which is a copy, so Dir still holds the old folder if any later
  // step refuses the choice.
  if (!SelectDirectory(D, HelpContext)) return false;
  if (!DirectoryExists(D)) {
    // A folder that is not there is taken only where creating one is
    // allowed, after asking when that is wanted.
    if (!Options.Contains(sdAllowCreate)) {
      MessageDlg(Format(RsEDirectoryDoesNotExist, {D}), mtError, TMsgDlgButtons{mbOK}, HelpContext);
      return false;
    }
    // Without sdPrompt the question is skipped and the choice goes on to the next test.
    if (Options.Contains(sdPrompt) &&
        MessageDlg(Format(RsCreateDirectoryQuestion, {D}), mtConfirmation, mbYesNo, HelpContext) != mrYes)
      return false;
    // ForceDirectories also creates missing parent folders. Without sdPerformCreate nothing is
    // created and the path is returned as chosen, so the caller can receive a folder that does not
    // exist yet.
    if (Options.Contains(sdPerformCreate) && !ForceDirectories(D)) {
      MessageDlg(Format(RsECannotCreateDirectory, {D}), mtError, TMsgDlgButtons{mbOK}, HelpContext);
      return false;
    }
  }
  Dir = D;
  return true;
}

// ---------------------------------------------------------------------------
// The engine and its unit
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDynControlEngineVCLDB, TKxDynControlEngineDB, &DefaultFactory<TKxDynControlEngineVCLDB>, (void)0)

void TKxDynControlEngineVCLDB::RegisterControls() {
  RegisterControlType(kxctDBText, TKxDynControlVCLDBText::StaticClass());
  RegisterControlType(kxctDBEdit, TKxDynControlVCLDBEdit::StaticClass());
  RegisterControlType(kxctDBImage, TKxDynControlVCLDBImage::StaticClass());
  RegisterControlType(kxctDBCheckBox, TKxDynControlVCLDBCheckBox::StaticClass());
  RegisterControlType(kxctDBComboBox, TKxDynControlVCLDBComboBox::StaticClass());
  RegisterControlType(kxctDBListBox, TKxDynControlVCLDBListBox::StaticClass());
  RegisterControlType(kxctDBRadioGroup, TKxDynControlVCLDBRadioGroup::StaticClass());
  // Date, time and combined values have no control of their own here: all three kinds use the
  // plain data edit and are therefore read and written as text.
  RegisterControlType(kxctDBDateTimeEdit, TKxDynControlVCLDBEdit::StaticClass());
  RegisterControlType(kxctDBTimeEdit, TKxDynControlVCLDBEdit::StaticClass());
  RegisterControlType(kxctDBDateEdit, TKxDynControlVCLDBEdit::StaticClass());
  RegisterControlType(kxctDBDirectoryEdit, TKxDynControlVCLDBDirectoryEdit::StaticClass());
  RegisterControlType(kxctDBFileNameEdit, TKxDynControlVCLDBFileNameEdit::StaticClass());
  RegisterControlType(kxctDBMemo, TKxDynControlVCLDBMemo::StaticClass());
  RegisterControlType(kxctDBButtonEdit, TKxDynControlVCLDBButtonEdit::StaticClass());
  RegisterControlType(kxctDBGrid, TKxDynControlVCLDBGrid::StaticClass());
  RegisterControlType(kxctDBNavigator, TKxDynControlVCLDBNavigator::StaticClass());
}

// Tries the known data controls one cast after another and leaves the rest to the inherited
// method. The composite edits are panels, so no cast here matches them and they take that last
// path.
TDataSource* TKxDynControlEngineVCLDB::GetDataSourceFromDataComponent(TComponent* C) {
  if (!C) return nullptr;
  if (auto* G = dynamic_cast<TCustomDBGrid*>(C)) return G->GetDataSource();
  if (auto* E = dynamic_cast<TDBEdit*>(C)) return E->GetDataSource();
  if (auto* N = dynamic_cast<TDBNavigator*>(C)) return N->GetDataSource();
  if (auto* L = dynamic_cast<TDBListBox*>(C)) return L->GetDataSource();
  if (auto* K = dynamic_cast<TDBLookupControl*>(C)) return K->GetDataSource();
  if (auto* I = dynamic_cast<TDBImage*>(C)) return I->GetDataSource();
  if (auto* M = dynamic_cast<TDBMemo*>(C)) return M->GetDataSource();
  if (auto* R = dynamic_cast<TDBRadioGroup*>(C)) return R->GetDataSource();
  if (auto* RE = dynamic_cast<TDBRichEdit*>(C)) return RE->GetDataSource();
  if (auto* T = dynamic_cast<TDBText*>(C)) return T->GetDataSource();
  if (auto* B = dynamic_cast<TDBCheckBox*>(C)) return B->GetDataSource();
  if (dynamic_cast<TDBComboBox*>(C)) return nullptr;
  return TKxDynControlEngineDB::GetDataSourceFromDataComponent(C);
}

namespace {
// Returning a reference to the static pointer lets the unit's start and end code assign it through
// the same function that readers use.
TKxDynControlEngineVCLDB*& UnitEngine() {
  static TKxDynControlEngineVCLDB* E = nullptr;
  return E;
}
}  // namespace

TKxDynControlEngineVCLDB* DynControlEngineVCLDB() { return UnitEngine(); }

namespace {
void InitVCLDBUnit() {
  // The engine has to exist before it is handed over as the default.
  UnitEngine() = new TKxDynControlEngineVCLDB;
  SetDefaultDynControlEngineDB(UnitEngine());
}
void FinalVCLDBUnit() {
  // The order matters: the default is withdrawn while the engine still exists, then the engine is
  // deleted, and the pointer is cleared last so that DynControlEngineVCLDB returns null instead of
  // a dead object.
  ClearDefaultDynControlEngineDB(UnitEngine());
  delete UnitEngine();
  UnitEngine() = nullptr;
}
}  // namespace

VCL_UNIT(KxDynControlEngineVCLDB, "KxDynControlEngine", InitVCLDBUnit, FinalVCLDBUnit)

}  // namespace kx
