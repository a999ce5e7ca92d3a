// The version check: the check flow, the choice dialog, the download thread,
// the signature check and the start of the installer.
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "KxComponent.h"
#include "KxNetConst.h"
#include "KxProgramVersionCheck.h"
#include "KxThread.h"
#include "Process.h"
#include "SysUtils.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace kx {

// The choice dialog adds its radio items in this same order and maps index 1 to rvoCopy and index
// 2 to rvoCopyInstall. Everything else, a cancelled dialog included, ends as rvoIgnore.
VCL_ENUM(TKxRemoteVersionOperation, rvoIgnore, rvoCopy, rvoCopyInstall)
VCL_ENUM(TKxProgramVersionLocationType, pvltNetwork, pvltDatabase, pvltFTP, pvltHTTP)
VCL_SET(TKxProgramVersionLocationTypes, TKxProgramVersionLocationType)
VCL_ENUM(TKxProgramVersionUserOption, uoCheckFrequency, uoLocalDirectory, uoAllowedReleaseType, uoLocationType,
         uoLocationNetwork, uoLocationHTTP, uoLocationFTP, uoLocationDatabase)
VCL_SET(TKxProgramVersionUserOptions, TKxProgramVersionUserOption)

namespace {

// Serves both as the constructor's start value and as the declared default of UserOptions. The two
// must stay equal, because a property that equals its default is left out when a form is saved.
const TKxProgramVersionUserOptions AllUserOptions{uoCheckFrequency,  uoLocalDirectory, uoAllowedReleaseType,
                                                  uoLocationType,    uoLocationNetwork, uoLocationHTTP,
                                                  uoLocationFTP,     uoLocationDatabase};

// Indexed by the ordinal of TKxProgramVersionUserOption, so both lists must keep the same order:
// uoLocationHTTP is 5 and finds "LocationHTTP". A new option needs its name at the same place
// here.
const char* const UserOptionProperty[] = {"CheckFrequency",  "LocalDirectory", "AllowedReleaseType",
                                          "LocationType",    "LocationNetwork", "LocationHTTP",
                                          "LocationFTP",     "LocationDatabase"};

// The words of an installer's parameter text: blanks separate them, double
// quotes group blanks into one word.
std::vector<String> SplitParameters(const String& S) {
  // The text /S "/D=a b" gives two words, /S and /D=a b. The quotes themselves are dropped, and
  // there is no escape for a quote inside a word.
  std::vector<String> R;
  String Word;
  bool InWord = false, Quoted = false;
  for (char C : S) {
    if (C == '"') {
      Quoted = !Quoted;
      // A quote opens a word even if nothing follows it, so "" yields one empty word instead of
      // vanishing.
      InWord = true;
    } else if (!Quoted && (C == ' ' || C == '\t' || C == '\r' || C == '\n')) {
      // InWord keeps a run of several blanks from producing empty words between them.
      if (InWord) R.push_back(Word);
      Word.clear();
      InWord = false;
    } else {
      Word += C;
      InWord = true;
    }
  }
  // The last word has no blank behind it to close it. A quote left open also ends here, with all
  // the rest of the text in that word.
  if (InWord) R.push_back(Word);
  return R;
}

// Reads the whole file into memory. A file that cannot be opened gives false, while an empty one
// gives true and an empty Out, which VerifySignedBytes then refuses if it is the signature.
bool ReadBytes(const String& FileName, std::string& Out) {
  // Binary mode keeps the bytes as they are on disk; a signature covers exact bytes, so no
  // conversion may come between.
  std::ifstream In(FileName, std::ios::binary);
  if (!In) return false;
  Out.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
  return !In.bad();
}

}  // namespace

// Each Default belongs to the Prop just before it in the chain, so a new property must not be put
// between the two. LocalVersionInfoFileName has NoDefault because the constructor starts it with a
// text that is not empty; DefineProperties handles the case of a cleared name.
VCL_CLASS_EX(TKxProgramVersionCheck, TKxCustomPropertyStore, &DefaultFactory<TKxProgramVersionCheck>, {
  using C = TKxProgramVersionCheck;
  Published<C>(Rec)
      .Prop("AllowedReleaseType", &C::GetAllowedReleaseType, &C::SetAllowedReleaseType)
      .Default(prtProduction)
      .Prop("AppStorage", &C::GetAppStorage, &C::SetAppStorage)
      .Prop("AppStoragePath", &C::GetAppStoragePathSetting, &C::SetAppStoragePathSetting)
      .Prop("CheckFrequency", &C::GetCheckFrequency, &C::SetCheckFrequency)
      .Default(0)
      .Prop("LocalDirectory", &C::GetLocalDirectory, &C::SetLocalDirectory)
      .Prop("LocalInstallerFileName", &C::GetLocalInstallerFileName, &C::SetLocalInstallerFileName)
      .Prop("LocalVersionInfoFileName", &C::GetLocalVersionInfoFileName, &C::SetLocalVersionInfoFileName)
      .NoDefault()
      .Prop("LocationDatabase", &C::GetLocationDatabase, &C::SetLocationDatabase)
      .Prop("LocationFTP", &C::GetLocationFTP, &C::SetLocationFTP)
      .Prop("LocationHTTP", &C::GetLocationHTTP, &C::SetLocationHTTP)
      .Prop("LocationNetwork", &C::GetLocationNetwork, &C::SetLocationNetwork)
      .Prop("LocationType", &C::GetLocationType, &C::SetLocationType)
      .Default(pvltNetwork)
      .Prop("UserOptions", &C::GetUserOptions, &C::SetUserOptions)
      .Default(AllUserOptions)
      .Prop("VersionHistoryFileOptions", &C::GetVersionHistoryFileOptions, &C::SetVersionHistoryFileOptions);
})

TKxProgramVersionCheck::TKxProgramVersionCheck(TComponent* AOwner)
    : TKxCustomPropertyStore(AOwner),
      FLocalVersionInfoFileName(RsPVDefaultVersioninfoFileName),
      FUserOptions(AllUserOptions),
      FFileOptions(std::make_unique<TKxProgramVersionHistoryAppStorageOptions>()) {
  // These names go on the ignore list, so they are not kept with the user's stored settings. The
  // flag works as in SetUserOptions: false ignores the name, true takes it off the list.
  for (const char* N : {"LocalInstallerFileName", "LocalVersionInfoFileName", "VersionHistoryAppStorage",
                        "UserOptions", "VersionHistoryFileOptions"})
    GetIgnoreProperties()->AddDelete(N, false);
  // The helpers are owned by this component, yet the destructor deletes them itself, since their
  // order of going matters there.
  FHistory = new TKxProgramVersionHistory(this);
  FThread = new TKxThread(this);
  FThreadDialog = new TKxThreadSimpleDialog(this);
  FThreadDialog->Options()->SetShowDialog(true);
  // Not modal, so the rest of the program can be used while the installer is fetched. This is also
  // why the check can be freed during a download.
  FThreadDialog->Options()->SetShowModal(false);
  FThreadDialog->Options()->SetShowCancelButton(true);
  FThreadDialog->Options()->SetShowElapsedTime(true);
  FThread->SetThreadDialog(FThreadDialog);
}

// Clearing FAlive comes first: Execute and the finish handler hold their own shared copy of the
// flag and read it after a dialog or location call to learn whether this object still exists.
TKxProgramVersionCheck::~TKxProgramVersionCheck() {
  *FAlive = false;
  // A download still running ends before what it uses goes; its end is
  // not reported any more.
  if (FThread) FThread->OnFinish = nullptr;
  if (FThread && !FThread->Terminated()) {
    // Terminate only asks the thread to stop; WaitFor then blocks until it has. Nothing may escape
    // from a destructor, so an exception from the wait is swallowed.
    FThread->Terminate();
    try {
      FThread->WaitFor();
    } catch (...) {
    }
  }
  // The thread goes before the dialog it reports to. The pointer is cleared at once, so that
  // notifications from the deletes below do not compare against a dead address.
  delete FThread;
  FThread = nullptr;
  delete FThreadDialog;
  delete FHistory;
}

// Adds a mark that is written only when the local file name is empty. Without it a cleared name
// would be lost on loading, because the constructor has already put versioninfo.ini there and an
// empty string leaves no trace of its own in the stream.
void TKxProgramVersionCheck::DefineProperties(TFiler* Filer) {
  TKxCustomPropertyStore::DefineProperties(Filer);
  Filer->DefineProperty(
      "LocalVersionInfoFileNameEmpty",
      [this](TReader* R) {
        if (R->ReadBoolean()) FLocalVersionInfoFileName.clear();
      },
      [](TWriter* W) { W->WriteBoolean(true); }, FLocalVersionInfoFileName.empty());
}

// Drops each pointer to a component that is being freed, the own helpers included. That is why
// other methods test FThread, FThreadDialog and the locations for null before use.
void TKxProgramVersionCheck::Notification(TComponent* AComponent, TOperation Operation) {
  TKxCustomPropertyStore::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FLocationDatabase) FLocationDatabase = nullptr;
  if (AComponent == FLocationFTP) FLocationFTP = nullptr;
  if (AComponent == FLocationHTTP) FLocationHTTP = nullptr;
  if (AComponent == FLocationNetwork) FLocationNetwork = nullptr;
  if (AComponent == FSelected) FSelected = nullptr;
  if (AComponent == FThread) FThread = nullptr;
  if (AComponent == FThreadDialog) FThreadDialog = nullptr;
  if (AComponent == FHistory) FHistory = nullptr;
}

// An option in the set takes its property off the ignore list, and a missing one puts it there.
// Leaving out uoLocationHTTP, for example, calls AddDelete("LocationHTTP", false), so that
// location is no longer loaded or stored with the settings.
void TKxProgramVersionCheck::SetUserOptions(TKxProgramVersionUserOptions Value) {
  FUserOptions = Value;
  for (Integer I = uoCheckFrequency; I <= uoLocationDatabase; ++I)
    GetIgnoreProperties()->AddDelete(UserOptionProperty[I], Value.Contains(TKxProgramVersionUserOption(I)));
}

// Gives null when no component is assigned for the chosen type, even if another type has one. The
// callers turn that into an empty result.
TKxCustomProgramVersionLocation* TKxProgramVersionCheck::GetSelectedLocation() const {
  switch (FLocationType) {
    case pvltNetwork: return FLocationNetwork;
    case pvltDatabase: return FLocationDatabase;
    case pvltFTP: return FLocationFTP;
    case pvltHTTP: return FLocationHTTP;
  }
  return nullptr;
}

// Tells which locations are assigned, without regard to LocationType. With the type set to network
// and only an HTTP location assigned, Execute passes its test for an empty set, then gets an empty
// file name from the load and stops there.
TKxProgramVersionLocationTypes TKxProgramVersionCheck::GetLocationTypesSupported() const {
  TKxProgramVersionLocationTypes R;
  if (FLocationNetwork) R.Include(pvltNetwork);
  if (FLocationDatabase) R.Include(pvltDatabase);
  if (FLocationFTP) R.Include(pvltFTP);
  if (FLocationHTTP) R.Include(pvltHTTP);
  return R;
}

// The error text lives in the location, not here, so it is the text of whichever location is
// selected at the time of the call.
String TKxProgramVersionCheck::GetDownloadError() const {
  TKxCustomProgramVersionLocation* L = GetSelectedLocation();
  return L ? L->GetDownloadError() : String();
}

// Passes no thread, so the load runs within the caller's own call. An empty result means that
// there is no file to read.
String TKxProgramVersionCheck::LoadRemoteVersionInfoFile(const String& ALocalDirectory,
                                                         const String& ALocalVersionInfoFileName) {
  TKxCustomProgramVersionLocation* L = GetSelectedLocation();
  return L ? L->LoadVersionInfoFromRemote(ALocalDirectory, ALocalVersionInfoFileName, nullptr) : String();
}

// The remote path and name come from the version record and the local ones from the caller. A
// missing location or record gives an empty result, the same as a failed load.
String TKxProgramVersionCheck::LoadRemoteInstallerFile(const String& ALocalDirectory,
                                                       const String& ALocalInstallerFileName, TKxThread* AThread,
                                                       TKxProgramVersionInfo* AVersionInfo) {
  TKxCustomProgramVersionLocation* L = GetSelectedLocation();
  if (!L || !AVersionInfo) return String();
  return L->LoadInstallerFileFromRemote(AVersionInfo->GetProgramLocationPath(),
                                        AVersionInfo->GetProgramLocationFileName(), ALocalDirectory,
                                        ALocalInstallerFileName, AThread);
}

// The caller must delete the result and does so through a unique_ptr; ownership by this component
// is only a second net. The storage starts read-only and does not flush when destroyed, so reading
// a version list can never rewrite the file.
TKxCustomAppMemoryFileStorage* TKxProgramVersionCheck::CreateVersionHistoryAppstorage(
    TkxProgramVersionHistoryFileFormat AFileFormat) {
  TKxCustomAppMemoryFileStorage* S;
  if (AFileFormat == hffXML) {
    auto* X = new TKxAppXMLFileStorage(this);
    X->SetStorageOptions(FFileOptions->GetXMLOptions());
    S = X;
  } else {
    auto* I = new TKxAppIniFileStorage(this);
    I->SetStorageOptions(FFileOptions->GetINIOptions());
    // The version count is read by a bare name with no path, and an INI file needs a section for
    // it; this names that section.
    I->SetDefaultSection("Version");
    S = I;
  }
  S->SetLocation(flCustom);
  S->SetReadOnly(true);
  S->SetFlushOnDestroy(false);
  return S;
}

bool TKxProgramVersionCheck::LoadRemoteVersionHistoryFromFile(TkxProgramVersionHistoryFileFormat AFileFormat,
                                                              const String& AFileName) {
  // Declared before Fresh and so destroyed after it: if loading throws, the list goes while the
  // storage it is attached to still exists.
  std::unique_ptr<TKxCustomAppMemoryFileStorage> S(CreateVersionHistoryAppstorage(AFileFormat));
  if (AFileName.empty() || !FileExists(AFileName)) return false;
  // Read into a new list first: a file that does not read leaves the list
  // as it was.
  std::unique_ptr<TKxProgramVersionHistory> Fresh(new TKxProgramVersionHistory(this));
  try {
    S->SetFileName(AFileName);
    // A file without a list of versions is no version list.
    if (!S->ValueStored("Program Version Count")) return false;
    // Every counted record must be there: a count beyond the records would
    // make that many empty ones.
    const Integer Count = S->ReadInteger("Program Version Count", 0);
    // Records are numbered from 0. A count of 3 needs "Program Version 0" to "Program Version 2",
    // and one missing record refuses the whole file. A count of 0 passes and gives an empty list.
    for (Integer I = 0; I < Count; ++I)
      if (!S->PathExists("Program Version " + IntToStr(I))) return false;
    Fresh->SetAppStorage(S.get());
    Fresh->LoadProperties();
    // Detached before Fresh is copied from, since the storage ends with this method.
    Fresh->SetAppStorage(nullptr);
  } catch (Exception&) {
    return false;
  }
  // Reached only when everything was read, so the live list is replaced in one go or not at all.
  FHistory->Assign(Fresh.get());
  return true;
}

// Writes the list through a short-lived storage. Exceptions pass to the caller; Execute catches
// those of type Exception and goes on.
void TKxProgramVersionCheck::StoreRemoteVersionHistoryToFile(TkxProgramVersionHistoryFileFormat AFileFormat,
                                                             const String& AFileName) {
  std::unique_ptr<TKxCustomAppMemoryFileStorage> S(CreateVersionHistoryAppstorage(AFileFormat));
  if (AFileName.empty()) return;
  S->SetFileName(AFileName);
  S->SetReadOnly(false);
  // Detaches the history on every way out, also when storing or flushing throws. It is declared
  // after S and so runs before S is deleted; otherwise FHistory would be left pointing to a dead
  // storage.
  struct TDetach {
    TKxProgramVersionHistory* H;
    ~TDetach() {
      if (H) H->SetAppStorage(nullptr);
    }
  } Detach{FHistory};
  FHistory->SetAppStorage(S.get());
  FHistory->StoreProperties();
  // The storage does not flush when destroyed, so without this call nothing would reach the file.
  S->Flush();
}

// Empty when the list has no version for the allowed release type; callers need not tell that
// apart from a version without a number.
String TKxProgramVersionCheck::GetAllowedRemoteProgramVersion() const {
  TKxProgramVersionInfo* V = FHistory->AllowedCurrentProgramVersion(FAllowedReleaseType);
  return V ? V->GetProgramVersion() : String();
}

String TKxProgramVersionCheck::GetAllowedRemoteProgramVersionReleaseType() const {
  TKxProgramVersionInfo* V = FHistory->AllowedCurrentProgramVersion(FAllowedReleaseType);
  return V ? V->ProgramVersionReleaseType() : String();
}

// The running version goes first, and a positive result is read as the remote one being newer, so
// swapping the arguments would reverse the answer. No version in the list means not newer.
bool TKxProgramVersionCheck::IsRemoteProgramVersionNewer() const {
  TKxProgramVersionInfo* V = FHistory->AllowedCurrentProgramVersion(FAllowedReleaseType);
  return V && CompareVersions(CurrentFileVersion(), V->GetProgramVersion()) > 0;
}

// Looks at the newest version of exactly this release type and leaves AllowedReleaseType aside;
// the dialog applies that limit itself.
bool TKxProgramVersionCheck::IsRemoteProgramVersionReleaseTypeNewer(TKxProgramReleaseType T) const {
  TKxProgramVersionInfo* V = FHistory->GetCurrentProgramVersion(T);
  return V && CompareVersions(CurrentFileVersion(), V->GetProgramVersion()) > 0;
}

void TKxProgramVersionCheck::SetApplicationVersionInfo(const String& AName, const String& AVersion) {
  FAppName = AName;
  FAppVersion = AVersion;
  FAppInfoSet = true;
}

String TKxProgramVersionCheck::CurrentApplicationName() const {
  // An empty name falls back to the program file, so /opt/demo.bin gives "demo". An empty version
  // set by SetApplicationVersionInfo has no such fallback and stays empty.
  if (FAppInfoSet && !FAppName.empty()) return FAppName;
  // No version resources here: the program file's name.
  return ChangeFileExt(ExtractFileName(Application->ExeName()), "");
}

String TKxProgramVersionCheck::CurrentFileVersion() const { return FAppInfoSet ? FAppVersion : String(); }

// Leaves either an existing directory or an empty text, never a path that could not be created. An
// exception from ForceDirectories counts as a failure to create it.
void TKxProgramVersionCheck::CheckLocalDirectory() {
  FLocalDirectory = Trim(FLocalDirectory);
  if (!FLocalDirectory.empty() && !DirectoryExists(FLocalDirectory)) {
    bool Made = false;
    try {
      Made = ForceDirectories(FLocalDirectory);
    } catch (Exception&) {
    }
    if (!Made) FLocalDirectory.clear();
  }
}

void TKxProgramVersionCheck::SetThreadInfo(const String& Info) {
  if (FThreadDialog) FThreadDialog->Options()->SetInfoText(Info);
}

void TKxProgramVersionCheck::LoadData() {
  TKxCustomPropertyStore::LoadData();
  // LastCheck is not a published property, so it is read by hand, under the same path that
  // StoreData writes. The present value serves as the default, so a storage without the entry
  // changes nothing.
  FLastCheck = GetAppStorage()->ReadDateTime(TKxCustomAppStorage::ConcatPaths({GetAppStoragePath(), "LastCheck"}),
                                             FLastCheck);
}

void TKxProgramVersionCheck::StoreData() {
  TKxCustomPropertyStore::StoreData();
  GetAppStorage()->WriteDateTime(TKxCustomAppStorage::ConcatPaths({GetAppStoragePath(), "LastCheck"}), FLastCheck);
}

// Runs one check from settings to download. It returns quietly at each point where there is
// nothing to do, leaving FOperation at rvoIgnore unless the user chose otherwise in the dialog.
void TKxProgramVersionCheck::Execute() {
  FSelected = nullptr;
  FOperation = rvoIgnore;
  if (!FThread || !FThread->Terminated()) return;  // a download still runs
  // On the first run the storage has no entry yet, so the present settings are written before they
  // are loaded.
  if (GetAppStorage() && !GetAppStorage()->PathExists(GetAppStoragePath())) StoreProperties();
  LoadProperties();
  // A TDateTime counts days: with a frequency of 7, the check runs only when more than 7 days have
  // passed since the last one. With 0, any later moment will do.
  if (!(Now() - FCheckFrequency > FLastCheck) || GetLocationTypesSupported().Empty()) return;
  // Set now but stored only by StoreProperties further down. If the version list cannot be loaded,
  // the storage keeps the old time, and the next Execute that loads from it tries again.
  FLastCheck = Now();
  // Has to follow LoadProperties, which can bring in another directory.
  CheckLocalDirectory();
  TkxProgramVersionHistoryFileFormat Fmt = FFileOptions->GetFileFormat();
  // The locations' handlers and the dialogs may free the check.
  const std::shared_ptr<bool> Alive = FAlive;
  String File = LoadRemoteVersionInfoFile(FLocalDirectory, FLocalVersionInfoFileName);
  if (!*Alive || !LoadRemoteVersionHistoryFromFile(Fmt, File)) return;
  StoreProperties();
  File = LoadRemoteVersionInfoFile(FLocalDirectory, FLocalVersionInfoFileName);
  if (!*Alive) return;
  try {
    StoreRemoteVersionHistoryToFile(Fmt, File);
  } catch (Exception&) {
    // The local copy is information only; the check goes on without it.
  }
  if (!IsRemoteProgramVersionNewer()) return;
  TKxProgramReleaseType T = prtProduction;
  // T is handed over by reference and comes back as the release type the user picked. The result
  // waits in a local variable, because writing FOperation before the test of Alive could touch a
  // freed object.
  TKxRemoteVersionOperation Operation = GetRemoteVersionOperation(T);
  if (!*Alive) return;
  FOperation = Operation;
  if (FOperation == rvoIgnore) return;
  FSelected = FHistory->GetCurrentProgramVersion(T);
  DownloadInstallerFromRemote();
}

// ---------------------------------------------------------------------------
// Dialogs
// ---------------------------------------------------------------------------
namespace {
// The form F owns the control and frees it; Parent only decides where it is shown, which may be a
// group box within the form.
template <class T>
T* MakeControl(TForm* F, TWinControl* Parent, const String& Name, Integer L, Integer Top, Integer W, Integer H) {
  auto* C = new T(F);
  C->SetName(Name);
  C->SetParent(Parent);
  C->SetBounds(L, Top, W, H);
  return C;
}

// Places both buttons from the right edge, so Width must be the form's client width. For 460, OK
// spans 280 to 360 and Cancel 368 to 448. The client height becomes Top + 35, the button's 25 and
// a margin of 10.
void AddDialogButtons(TForm* F, Integer Top, Integer Width, const String& OkCaption) {
  auto* Ok = MakeControl<TButton>(F, F, "ButtonOK", Width - 180, Top, 80, 25);
  Ok->SetCaption(OkCaption);
  Ok->SetModalResult(mrOk);
  Ok->SetDefault(true);
  auto* Cancel = MakeControl<TButton>(F, F, "ButtonCancel", Width - 92, Top, 80, 25);
  Cancel->SetCaption("Cancel");
  Cancel->SetModalResult(mrCancel);
  Cancel->SetCancel(true);
  F->SetClientHeight(Top + 35);
}
}  // namespace

// Builds the dialog anew for each call and lets it grow with the number of versions on offer.
// ReleaseType is changed only after OK; a cancelled dialog leaves it as it was.
TKxRemoteVersionOperation TKxProgramVersionCheck::GetRemoteVersionOperation(TKxProgramReleaseType& ReleaseType) {
  std::unique_ptr<TForm> F(CreateNewForm<TKxForm>(nullptr));
  F->SetName("ProgramVersionCheckDialog");
  F->SetCaption(Format(RsPVCDialogCaption, {CurrentApplicationName()}));
  F->SetClientWidth(460);
  auto* Label = MakeControl<TLabel>(F.get(), F.get(), "NewVersionLabel", 10, 10, 350, 45);
  // The text wraps within the label's 350, not within the first word.
  Label->SetAutoSize(false);
  Label->SetWordWrap(true);
  Label->SetCaption(Format(RsPVCNewVersionAvailable, {GetAllowedRemoteProgramVersionReleaseType(), CurrentApplicationName()}));
  auto* Box = MakeControl<TGroupBox>(F.get(), F.get(), "GroupBox", 10, 60, 350, 10);
  Box->SetCaption(RsPVCChooseWhichVersion);
  // Indexed by release type, which relies on the values from prtProduction to prtAlpha being 0 to
  // 2. An entry stays null when its type is not offered.
  TRadioButton* Radio[3] = {nullptr, nullptr, nullptr};
  Integer Y = 18;
  bool First = true;
  // Runs from alpha down to production, so the first button made, which is the one checked, is the
  // least settled release that is both allowed and newer. With beta allowed, alpha is skipped.
  for (Integer T = prtAlpha; T >= prtProduction; --T) {
    if (T > Integer(FAllowedReleaseType)) continue;
    if (!IsRemoteProgramVersionReleaseTypeNewer(TKxProgramReleaseType(T))) continue;
    TKxProgramVersionInfo* V = FHistory->GetCurrentProgramVersion(TKxProgramReleaseType(T));
    auto* R = MakeControl<TRadioButton>(F.get(), Box, "RadioButton" + IntToStr(T), 8, Y, 250, 21);
    R->SetCaption(V->ProgramVersionInfo());
    R->SetChecked(First);
    First = false;
    Radio[T] = R;
    auto* B = MakeControl<TButton>(F.get(), Box, "VersionButtonInfo" + IntToStr(T), 262, Y, 80, 21);
    B->SetCaption(RsPVInfoButtonCaption);
    // The tag carries the release type to VersionInfoButtonClick, which serves all the info
    // buttons.
    B->SetTag(T);
    B->OnClick = TNotifyEvent([this](TObject* S) { VersionInfoButtonClick(S); });
    Y += 25;
  }
  // Y has moved 25 per version from 18: two versions leave it at 68 and make the box 78 high. The
  // operation group then starts at 60 + 78 + 8 = 146.
  Box->SetHeight(10 + Y);
  auto* Op = MakeControl<TRadioGroup>(F.get(), F.get(), "Operation", 10, Box->Top() + Box->Height() + 8, 350, 79);
  Op->SetCaption(RsPVCChooseOperation);
  Op->Items()->Add(RsPVCOperationIgnore);
  Op->Items()->Add(RsPVCOperationDownloadOnly);
  Op->Items()->Add(RsPVCOperationDownloadInstall);
  Op->SetItemIndex(2);
  AddDialogButtons(F.get(), Op->Top() + Op->Height() + 10, 460, RsPVCDialogExecuteButton);
  if (F->ShowModal() != mrOk) return rvoIgnore;
  TKxRemoteVersionOperation Result = rvoIgnore;
  if (Op->ItemIndex() == 1) Result = rvoCopy;
  if (Op->ItemIndex() == 2) Result = rvoCopyInstall;
  // Production stands unless a checked button says otherwise.
  ReleaseType = prtProduction;
  for (Integer T = prtAlpha; T >= prtProduction; --T)
    if (Radio[T] && Radio[T]->GetChecked() && IsRemoteProgramVersionReleaseTypeNewer(TKxProgramReleaseType(T))) {
      ReleaseType = TKxProgramReleaseType(T);
      break;
    }
  return Result;
}

void TKxProgramVersionCheck::VersionInfoButtonClick(TObject* Sender) {
  auto* B = dynamic_cast<TComponent*>(Sender);
  // Tests the tag's range before it is cast to a release type, so that a sender with a foreign tag
  // is ignored.
  if (!B || B->GetTag() < prtProduction || B->GetTag() > prtAlpha) return;
  if (TKxProgramVersionInfo* V = FHistory->GetCurrentProgramVersion(TKxProgramReleaseType(B->GetTag())))
    ShowProgramVersionsDescription(CurrentFileVersion(), V->GetProgramVersion());
}

// Shows the collected descriptions between two versions, read from the history in memory; nothing
// is fetched. Both buttons merely close the form, as the result of ShowModal is not used.
void TKxProgramVersionCheck::ShowProgramVersionsDescription(const String& AFromVersion, const String& AToVersion) {
  std::unique_ptr<TForm> F(CreateNewForm<TKxForm>(nullptr));
  F->SetName("ProgramVersionsDescriptionDialog");
  F->SetCaption(Format(RsPVCWhatNewInS, {CurrentApplicationName()}));
  F->SetClientWidth(360);
  auto* L = MakeControl<TLabel>(F.get(), F.get(), "MemoLabel", 10, 8, 340, 16);
  L->SetCaption(Format(RsPVCChangesBetween, {AFromVersion, AToVersion}));
  auto* M = MakeControl<TMemo>(F.get(), F.get(), "Memo", 10, 28, 340, 200);
  M->SetScrollBars(ssBoth);
  M->SetReadOnly(true);
  M->Lines()->SetText(FHistory->GetVersionsDescription(AFromVersion, AToVersion));
  AddDialogButtons(F.get(), 236, 360, "OK");
  F->ShowModal();
}

// ---------------------------------------------------------------------------
// Download and installer
// ---------------------------------------------------------------------------
void TKxProgramVersionCheck::DownloadInstallerFromRemote() {
  // A running download is never restarted: the worker reads FDownloadVersion, which is replaced
  // just below.
  if (!FSelected || !FThread || !FThread->Terminated()) return;
  FDownloadedFile.clear();
  FInstallerPid = 0;
  // The worker gets its own copy of the record, so that a change to the history or the loss of
  // FSelected does not reach it. It has no owner, which leaves the unique_ptr alone to free it.
  FDownloadVersion = std::make_unique<TKxProgramVersionInfo>(nullptr);
  FDownloadVersion->Assign(FSelected);
  // Both handlers must be in place before the thread starts.
  FThread->OnExecute = TKxNotifyParamsEvent([this](TObject* S, void* P) { DownloadThreadOnExecute(S, P); });
  FThread->OnFinish = TNotifyEvent([this](TObject* S) { DownloadThreadOnFinishAll(S); });
  FThread->ExecuteWithDialog(this);
}

// Does the thread's work: fetches the installer, then its signature, and sets FDownloadedFile as
// the result the finish handler looks at.
void TKxProgramVersionCheck::DownloadThreadOnExecute(TObject*, void*) {
  TKxProgramVersionInfo* V = FDownloadVersion.get();
  String Installer = LoadRemoteInstallerFile(FLocalDirectory, FLocalInstallerFileName, FThread, V);
  if (Installer.empty() || !FileExists(Installer)) {
    FDownloadedFile.clear();
    return;
  }
  // The signature beside it, under the installer's local name + ".sig".
  String LocalName = ExtractFileName(Installer);
  TKxCustomProgramVersionLocation* L = GetSelectedLocation();
  // Keeps the installer's own error text, since the signature's transfer below may overwrite it.
  String Error = L ? L->GetDownloadError() : String();
  if (L) {
    // A remote setup.run stored locally as kx.run gets its signature from setup.run.sig, saved as
    // kx.run.sig. StartInstaller builds the same local name, so the two must change together.
    L->LoadInstallerFileFromRemote(V->GetProgramLocationPath(), V->GetProgramLocationFileName() + ".sig",
                                   FLocalDirectory, LocalName + ".sig", FThread);
    // A missing signature shows when installing, not as a failed download.
    L->SetDownloadError(Error);
  }
  FDownloadedFile = Installer;
}

// The order of the tests matters: a cancelled transfer can also leave an error text or no file, so
// cancelling is tested first, and the general failure text comes only when no better one exists.
void TKxProgramVersionCheck::DownloadThreadOnFinishAll(TObject*) {
  String Error = GetDownloadError();
  // Cancelled by the user: said so plainly, not as a failed transfer, and
  // nothing is installed.
  if (FThread && FThread->Terminating()) {
    MessageDlg(RsPVCDownloadCancelled, mtInformation, {mbOK}, 0);
  } else if (!Error.empty()) {
    MessageDlg(Error, mtError, {mbOK}, 0);
  } else if (FDownloadedFile.empty()) {
    MessageDlg(RsPVCFileDownloadNotSuccessful, mtError, {mbOK}, 0);
  } else if (FOperation == rvoCopy) {
    MessageDlg(Format(RsPVCDownloadSuccessfulInstallManually, {FDownloadedFile}), mtInformation, {mbOK}, 0);
  } else if (const std::shared_ptr<bool> Alive = FAlive;
             MessageDlg(RsPVCDownloadSuccessfullInstallNow, mtWarning, mbYesNo, 0) == mrYes && *Alive) {
    // The flag was copied before the question was asked and tested after it, so the installer is
    // not started through a check that was freed while the box was open.
    if (StartInstaller()) {
      // HandleAllocated is tested first, because asking for Handle would create a window that does
      // not exist yet. The message is posted, not sent, so this handler returns before the form
      // closes.
      if (Application->MainForm() && Application->MainForm()->HandleAllocated())
        PostMessage(Application->MainForm()->Handle(), WM_CLOSE);
    } else {
      MessageDlg(RsPVCErrorStartingSetup, mtError, {mbOK}, 0);
    }
  }
}

namespace {

bool VerifySignedBytes(const std::string& Data, const std::string& Sig, const String& PublicKeyPem) {
  if (PublicKeyPem.empty() || Sig.empty()) return false;
  // The BIO reads the text in place without copying it, so PublicKeyPem must stay unchanged until
  // the key is parsed.
  BIO* Bio = BIO_new_mem_buf(PublicKeyPem.data(), int(PublicKeyPem.size()));
  if (!Bio) return false;
  // Expects a PEM public key block; any other text gives null, which counts as not verified.
  EVP_PKEY* Key = PEM_read_bio_PUBKEY(Bio, nullptr, nullptr, nullptr);
  BIO_free(Bio);
  if (!Key) return false;
  EVP_MD_CTX* Ctx = EVP_MD_CTX_new();
  bool Ok = false;
  if (Ctx) {
    // Ed25519 signs the message itself; the other kinds a SHA-256 digest.
    const EVP_MD* Md = EVP_PKEY_get_id(Key) == EVP_PKEY_ED25519 ? nullptr : EVP_sha256();
    // Compared with 1 on purpose: the verify call gives 0 for a wrong signature and may give a
    // negative value for other errors, which a plain truth test would take as success.
    Ok = EVP_DigestVerifyInit(Ctx, nullptr, Md, nullptr, Key) == 1 &&
         EVP_DigestVerify(Ctx, reinterpret_cast<const unsigned char*>(Sig.data()), Sig.size(),
                          reinterpret_cast<const unsigned char*>(Data.data()), Data.size()) == 1;
    EVP_MD_CTX_free(Ctx);
  }
  EVP_PKEY_free(Key);
  return Ok;
}

// Writes Data as Name into a new folder only this process's user can
// enter (mode 0700, under the runtime folder or else the temporary one);
// empty on failure. Whoever can write the download folder cannot reach it.
String PrivateInstallerCopy(const String& Name, const std::string& Data) {
  std::vector<String> Bases;
  // A variable that is unset or empty is skipped; /tmp is tried last.
  for (const char* Var : {"XDG_RUNTIME_DIR", "TMPDIR"})
    if (const char* V = std::getenv(Var); V && *V) Bases.push_back(V);
  Bases.push_back("/tmp");
  for (const String& Base : Bases) {
    std::string Templ = Base + "/kx-installer-XXXXXX";
    // mkdtemp replaces the six X in place with a unique ending and creates the folder with mode
    // 0700. If it fails, the next base is tried.
    if (!::mkdtemp(Templ.data())) continue;
    const String File = Templ + "/" + Name;
    // O_EXCL insists on creating the file, and O_CLOEXEC keeps the descriptor from passing to a
    // program started meanwhile.
    const int Fd = ::open(File.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0700);
    if (Fd < 0) {
      ::rmdir(Templ.c_str());
      continue;
    }
    // The umask can take bits away from the mode given to open: 0177 would leave 0600, a file that
    // cannot be run. fchmod is not subject to it.
    bool Ok = ::fchmod(Fd, 0700) == 0;
    for (size_t Done = 0; Ok && Done < Data.size();) {
      // write may take fewer bytes than asked. If 4096 of 10000 are taken, the next round starts
      // at 4096; an interrupted call is simply repeated.
      const ssize_t N = ::write(Fd, Data.data() + Done, Data.size() - Done);
      if (N < 0 && errno == EINTR) continue;
      // Zero counts as a failure too, or the loop would never end.
      if (N <= 0) Ok = false;
      else Done += size_t(N);
    }
    // close can report a write error that came late. The file must also be closed before it is
    // run, as the system refuses to execute a file still open for writing.
    if (::close(Fd) != 0) Ok = false;
    if (Ok) return File;
    ::unlink(File.c_str());
    ::rmdir(Templ.c_str());
  }
  return String();
}

}  // namespace

// Answers for the bytes on disk at the moment of reading. StartInstaller does not use it, because
// it needs to keep the very bytes that were verified.
bool TKxProgramVersionCheck::VerifyFileSignature(const String& FileName, const String& SignatureFile,
                                                 const String& PublicKeyPem) {
  if (PublicKeyPem.empty()) return false;
  std::string Data, Sig;
  if (!ReadBytes(FileName, Data) || !ReadBytes(SignatureFile, Sig)) return false;
  return VerifySignedBytes(Data, Sig, PublicKeyPem);
}

bool TKxProgramVersionCheck::StartInstaller() {
  if (FDownloadedFile.empty() || !FDownloadVersion) return false;
  // The bytes are read once: those verified are the ones started, from a
  // private copy, so a swap of the file in the download folder after the
  // check changes nothing.
  std::string Data, Sig;
  // The tests run from left to right and stop at the first failure, so without a public key no
  // file is read and no installer is ever started.
  if (FSignaturePublicKey.empty() || !ReadBytes(FDownloadedFile, Data) ||
      !ReadBytes(FDownloadedFile + ".sig", Sig) || !VerifySignedBytes(Data, Sig, FSignaturePublicKey))
    return false;
  const String Copy = PrivateInstallerCopy(ExtractFileName(FDownloadedFile), Data);
  if (Copy.empty()) return false;
  // The program comes first, then one entry for each word of the version record's parameter text,
  // so a quoted part with blanks stays one argument.
  std::vector<String> Args{Copy};
  for (const String& W : SplitParameters(FDownloadVersion->GetLocalInstallerParams())) Args.push_back(W);
  try {
    TProcess P(Args);
    P.Start();
    // Kept in a field because P ends with this block; Detach comes after the number has been read.
    FInstallerPid = P.ProcessID();
    P.Detach();
  } catch (Exception&) {
    return false;
  }
  return true;
}

}  // namespace kx
