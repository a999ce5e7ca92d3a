// The version records, the version list and its file, and the locations.
// The check component itself is in KxProgramVersionCheck.check.cpp.
#include "KxProgramVersionCheck.h"

#include <curl/curl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "KxNetConst.h"
#include "KxThread.h"
#include "SysUtils.h"

namespace kx {

// Orders program versions, keeps version records sorted newest first, and fetches version lists
// and installers from folders, internet servers or a database. The history caches the newest
// record of each release type, so that cache is rebuilt after records are added, copied or loaded.
// Loads go through LoadFileFromRemote, which has the concrete location fetch under a temporary
// name and then moves the result to its final one. During a load a thread-local pointer lets the
// transfer notice a stop request, and a shared flag tells whether the location was destroyed
// meanwhile. The numeric order of the release types matters, as it indexes tables and limits
// searches.
VCL_ENUM(TKxProgramReleaseType, prtProduction, prtBeta, prtAlpha)
VCL_ENUM(TkxProgramVersionHistoryFileFormat, hffIni, hffXML)

namespace {

// The next number of a version text, removed from it with its '.'; -1 for an
// empty or non-numeric part.
Integer TakeVersionNumber(String& S) {
  // "1.2.3" gives 1 and leaves "2.3". The last part leaves an empty text, which is what ends the
  // loop in CompareVersions.
  size_t Dot = S.find('.');
  String Part = Dot == String::npos ? S : S.substr(0, Dot);
  S = Dot == String::npos ? String() : S.substr(Dot + 1);
  Integer N;
  // The digit check comes on top of TryStrToInt because that also accepts signs: "-3" counts as
  // non-numeric here. Blanks around the digits are allowed.
  if (Part.empty() || !TryStrToInt(Trim(Part), N) || Trim(Part).find_first_not_of("0123456789") != String::npos)
    return -1;
  return N;
}

// Folder and name with one '/' between.
String JoinPath(const String& Folder, const String& Name) {
  // An empty folder leaves the name untouched, a leading '/' included, so an absolute name stays
  // absolute.
  if (Folder.empty()) return Name;
  if (Name.empty()) return Folder;
  String F = Folder;
  while (F.size() > 1 && F.back() == '/') F.pop_back();
  size_t I = 0;
  while (I < Name.size() && Name[I] == '/') ++I;
  // The root folder already ends in the separator and must not get a second one: "/" and "a" give
  // "/a", while "/srv//" and "/a" give "/srv/a".
  return F + (F == "/" ? "" : "/") + Name.substr(I);
}

// True for an existing regular file only. A folder gives false, which LoadFileFromRemoteInt relies
// on when it tries names that may join to the bare folder path. Links are followed, since stat
// looks at their target.
bool IsFile(const String& Name) {
  struct stat St;
  return !Name.empty() && stat(Name.c_str(), &St) == 0 && S_ISREG(St.st_mode);
}

bool IsFolder(const String& Name) {
  struct stat St;
  return stat(Name.c_str(), &St) == 0 && S_ISDIR(St.st_mode);
}

// Copies into a ".part" file beside the target and renames it at the end, so a copy that breaks
// off halfway never leaves a truncated file under the name To. The rename stays within one folder
// and replaces an existing To.
bool CopyWholeFile(const String& From, const String& To) {
  FILE* In = fopen(From.c_str(), "rb");
  if (!In) return false;
  String Temp = To + ".part";
  FILE* Out = fopen(Temp.c_str(), "wb");
  if (!Out) {
    fclose(In);
    return false;
  }
  char Buf[65536];
  bool Ok = true;
  size_t N;
  while ((N = fread(Buf, 1, sizeof Buf, In)) > 0)
    if (fwrite(Buf, 1, N, Out) != N) {
      Ok = false;
      break;
    }
  // fread returns 0 both at the end of the file and on a read error; only ferror tells them apart.
  // Without this a half-read source would pass as a full copy.
  if (ferror(In)) Ok = false;
  fclose(In);
  // Buffered data may reach the disk only here, so a full disk can show up as a failing fclose
  // after every fwrite succeeded.
  if (fclose(Out) != 0) Ok = false;
  if (Ok) Ok = rename(Temp.c_str(), To.c_str()) == 0;
  if (!Ok) remove(Temp.c_str());
  return Ok;
}

// Pairs libcurl's global setup with its cleanup. The cleanup runs only if the setup succeeded, and
// Ok stays readable so that DownloadUrl can refuse to start without it.
struct TCurlStart {
  TCurlStart() { Ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }
  ~TCurlStart() {
    if (Ok) curl_global_cleanup();
  }
  bool Ok = false;
};
// The local static is built on the first call, and the language guarantees that threads calling at
// the same time wait for that one construction. The cleanup therefore comes at program exit, not
// after each transfer.
const TCurlStart& CurlStart() {
  static TCurlStart S;
  return S;
}

// The download thread whose transfer runs in this thread (nil outside
// LoadFileFromRemote): a transfer ends when that thread is asked to stop.
thread_local TKxThread* TransferThread = nullptr;

// With no thread set, as in a load called with a nil thread, this is false and the transfer runs
// to its end.
bool TransferStopped() { return TransferThread && TransferThread->Terminating(); }

}  // namespace

// Positive when B is newer, negative when A is newer, 0 when equal; mind the sign, which is the
// reverse of strcmp. Parts compare as numbers: for "1.2" and "1.10" the second parts are 2 and 10,
// so the result is 1. A text that has run out yields -1, which is below 0, so "1.0" is newer than
// "1".
Integer CompareVersions(const String& A, const String& B) {
  String X = A, Y = B;
  while (!X.empty() || !Y.empty()) {
    Integer NX = TakeVersionNumber(X), NY = TakeVersionNumber(Y);
    if (NX < NY) return 1;
    if (NY < NX) return -1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Version record
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxProgramVersionInfo, TKxCustomPropertyStore, &DefaultFactory<TKxProgramVersionInfo>, {
  using C = TKxProgramVersionInfo;
  Published<C>(Rec)
      .Prop("DownloadPasswordRequired", &C::GetDownloadPasswordRequired, &C::SetDownloadPasswordRequired)
      .Default(false)
      .Prop("LocalInstallerParams", &C::GetLocalInstallerParams, &C::SetLocalInstallerParams)
      .Prop("ProgramLocationPath", &C::GetProgramLocationPath, &C::SetProgramLocationPath)
      .Prop("ProgramLocationFileName", &C::GetProgramLocationFileName, &C::SetProgramLocationFileName)
      .Prop("ProgramVersion", &C::GetProgramVersion, &C::SetProgramVersion)
      .Prop("VersionDescription", &C::GetVersionDescription, &C::SetVersionDescription)
      .Prop("ProgramReleaseType", &C::GetProgramReleaseType, &C::SetProgramReleaseType)
      .Default(prtProduction)
      .Prop("ProgramSize", &C::GetProgramSize, &C::SetProgramSize)
      .Default(0)
      .Prop("ProgramReleaseDate", &C::GetProgramReleaseDate, &C::SetProgramReleaseDate);
})

TKxProgramVersionInfo::TKxProgramVersionInfo(TComponent* AOwner)
    : TKxCustomPropertyStore(AOwner), FVersionDescription(std::make_unique<TStringList>()) {
}

TKxProgramVersionInfo::~TKxProgramVersionInfo() = default;

// Copies field by field, with the description lines going into the existing string list, so the
// two records never share one. Any other kind of source is left to the inherited Assign.
void TKxProgramVersionInfo::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxProgramVersionInfo*>(Source);
  if (!S) {
    TKxCustomPropertyStore::Assign(Source);
    return;
  }
  if (S == this) return;
  FDownloadPasswordRequired = S->FDownloadPasswordRequired;
  FLocalInstallerParams = S->FLocalInstallerParams;
  FProgramLocationPath = S->FProgramLocationPath;
  FProgramLocationFileName = S->FProgramLocationFileName;
  FProgramVersion = S->FProgramVersion;
  FVersionDescription->Assign(S->FVersionDescription.get());
  FProgramReleaseType = S->FProgramReleaseType;
  FProgramSize = S->FProgramSize;
  FProgramReleaseDate = S->FProgramReleaseDate;
}

void TKxProgramVersionInfo::Clear() {
  FVersionDescription->Clear();
  FProgramVersion.clear();
  FProgramReleaseType = prtProduction;
}

String TKxProgramVersionInfo::ProgramVersionReleaseType() const {
  // Indexed by the release type, so the entries must stay in the order of the enumeration. The
  // table holds addresses, which means the texts are read at each call and not copied when the
  // table is built.
  static const String* const Names[] = {&RsPVCReleaseTypeProduction, &RsPVCReleaseTypeBeta, &RsPVCReleaseTypeAlpha};
  // Trim removes the leading blank that an empty version number would leave before the release
  // type name.
  return Trim(FProgramVersion + " " + *Names[FProgramReleaseType]);
}

String TKxProgramVersionInfo::ProgramSizeString() const {
  // Zero or less counts as an unknown size and gives no text at all.
  if (FProgramSize <= 0) return String();
  // The division is done in floating point to keep the fraction: 1536 bytes pass the tests below
  // and reach the last line as 1.5. Integer division would give 1.
  double S = FProgramSize;
  if (FProgramSize >= 1073741824) return Format(RsPVSiceGB, {S / 1024 / 1024 / 1024});
  if (FProgramSize >= 1048576) return Format(RsPVSiceMB, {S / 1024 / 1024});
  // Plain bytes are passed as the integer and not as S, unlike the other units, because a byte
  // count has no fraction.
  if (FProgramSize < 1024) return Format(RsPVSiceB, {FProgramSize});
  return Format(RsPVSiceKB, {S / 1024});
}

String TKxProgramVersionInfo::ProgramVersionInfo() const {
  String R = ProgramVersionReleaseType();
  // The same limit as in ProgramSizeString, so that a record of unknown size does not end in empty
  // brackets.
  if (FProgramSize > 0) R += " (" + ProgramSizeString() + ")";
  return R;
}

String TKxProgramVersionInfo::GetObjectDescription() { return RSProgramVersionInfo_ObjectHint; }

String TKxProgramVersionInfo::GetPropertyDescription(const String& PropertyName) {
  static const std::pair<const char*, const String*> Hints[] = {
      {"DownloadPasswordRequired", &RSProgramVersionInfo_PropertyHint_DownloadPassword},
      {"LocalInstallerParams", &RSProgramVersionInfo_PropertyHint_LocalInstallerParams},
      {"ProgramLocationPath", &RSProgramVersionInfo_PropertyHint_ProgramLocationPath},
      {"ProgramLocationFileName", &RSProgramVersionInfo_PropertyHint_ProgramLocationFileName},
      {"ProgramVersion", &RSProgramVersionInfo_PropertyHint_ProgramVersion},
      {"VersionDescription", &RSProgramVersionInfo_PropertyHint_VersionDescription},
      {"ProgramReleaseType", &RSProgramVersionInfo_PropertyHint_ProgramReleaseType},
      {"ProgramSize", &RSProgramVersionInfo_PropertyHint_ProgramSize},
      {"ProgramReleaseDate", &RSProgramVersionInfo_PropertyHint_ProgramReleaseDate}};
  // Names are matched without regard to case. One that is not in the table gives an empty text.
  for (const auto& [Name, Hint] : Hints)
    if (SameText(PropertyName, Name)) return *Hint;
  return String();
}

// ---------------------------------------------------------------------------
// Version list
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxProgramVersionsStringList, TStringList, nullptr, (void)0)

void TKxProgramVersionsStringList::Sort() {
  struct TEntry {
    String Key;
    TObject* Object;
    String Version;
  };
  // Text, object and version are all copied out first, because writing the sorted order back
  // overwrites the very entries it is read from.
  std::vector<TEntry> E;
  for (Integer I = 0; I < Count(); ++I) {
    // An entry whose object is not a version record gets an empty version, which compares as older
    // than any numbered one and so moves to the end.
    auto* V = dynamic_cast<TKxProgramVersionInfo*>(GetObject(I));
    E.push_back({Get(I), GetObject(I), V ? V->GetProgramVersion() : String()});
  }
  // A negative result means A is newer, so this sorts newest first: "1.10", "1.9", "1.2". The
  // order comes from the record's version and not from the entry's text. Equal versions keep their
  // previous order because the sort is stable.
  std::stable_sort(E.begin(), E.end(),
                   [](const TEntry& A, const TEntry& B) { return CompareVersions(A.Version, B.Version) < 0; });
  TStringsUpdate U(this);
  for (Integer I = 0; I < Count(); ++I) {
    // Text and object must be written back together, or an entry would show one version and carry
    // the record of another.
    Put(I, E[size_t(I)].Key);
    PutObject(I, E[size_t(I)].Object);
  }
}

VCL_CLASS_EX(TKxProgramVersionHistory, TKxCustomPropertyListStore, &DefaultFactory<TKxProgramVersionHistory>, {
  using C = TKxProgramVersionHistory;
  Published<C>(Rec)
      .Prop("CurrentProductionProgramVersion", &C::GetCurrentProductionProgramVersion,
            &C::SetCurrentProductionProgramVersion)
      .Prop("CurrentBetaProgramVersion", &C::GetCurrentBetaProgramVersion, &C::SetCurrentBetaProgramVersion)
      .Prop("CurrentAlphaProgramVersion", &C::GetCurrentAlphaProgramVersion, &C::SetCurrentAlphaProgramVersion);
})

TKxProgramVersionHistory::TKxProgramVersionHistory(TComponent* AOwner) : TKxCustomPropertyListStore(AOwner) {
  SetItemName("Program Version ");
  SetDeleteBeforeStore(true);
  SetClearBeforeLoad(true);
}

Integer TKxProgramVersionHistory::AddVersion(TKxProgramVersionInfo* Info) {
  // A record without an owner is given to the list, which then frees it along with itself. A
  // record that already has an owner stays with that owner.
  if (!Info->Owner()) InsertComponent(Info);
  Integer I = AddObject(Info->GetProgramVersion(), Info);
  RecalculateCurrentProgramVersions();
  return I;
}

// Nil when the entry's object is missing or of another class; the loops over the list test for
// that.
TKxProgramVersionInfo* TKxProgramVersionHistory::GetProgramVersion(Integer Index) const {
  return dynamic_cast<TKxProgramVersionInfo*>(GetObject(Index));
}

TKxProgramVersionInfo* TKxProgramVersionHistory::SearchCurrentProgramVersion(TKxProgramReleaseType T) const {
  TKxProgramVersionInfo* Best = nullptr;
  for (Integer I = 0; I < GetCount(); ++I) {
    TKxProgramVersionInfo* V = GetProgramVersion(I);
    if (!V || V->GetProgramReleaseType() != T) continue;
    // A positive result means V is newer than the best so far. On equal versions the earlier entry
    // stays.
    if (!Best || CompareVersions(Best->GetProgramVersion(), V->GetProgramVersion()) > 0) Best = V;
  }
  return Best;
}

// Must run after each change to the records, since the FCurrent pointers are not updated by
// themselves. A release type without any record gets nil. AddVersion, Assign and LoadData call it
// as their last step on the list.
void TKxProgramVersionHistory::RecalculateCurrentProgramVersions() {
  GetItems()->Sort();
  for (auto T : {prtProduction, prtBeta, prtAlpha}) FCurrent[T] = SearchCurrentProgramVersion(T);
}

TKxProgramVersionInfo* TKxProgramVersionHistory::AllowedCurrentProgramVersion(TKxProgramReleaseType Allowed) const {
  TKxProgramVersionInfo* Best = nullptr;
  // Counts up from production to the allowed type, so allowing beta also considers production but
  // leaves alpha out. With production 2.0, beta 2.1 and alpha 3.0, allowing beta gives 2.1. On
  // equal versions the lower type wins, because only a newer version replaces Best.
  for (Integer T = prtProduction; T <= Integer(Allowed); ++T) {
    TKxProgramVersionInfo* V = FCurrent[T];
    if (V && (!Best || CompareVersions(Best->GetProgramVersion(), V->GetProgramVersion()) > 0)) Best = V;
  }
  return Best;
}

String TKxProgramVersionHistory::GetVersionsDescription(const String& FromVersion, const String& ToVersion) const {
  String R;
  for (Integer I = 0; I < GetCount(); ++I) {
    TKxProgramVersionInfo* V = GetProgramVersion(I);
    if (!V) continue;
    // From <= V <= To.
    if (CompareVersions(FromVersion, V->GetProgramVersion()) < 0 ||
        CompareVersions(V->GetProgramVersion(), ToVersion) < 0)
      continue;
    R += V->ProgramVersionReleaseType();
    // A date of 0 stands for no release date and is left out of the heading.
    if (V->GetProgramReleaseDate() > 0) R += " - " + DateTimeToStr(V->GetProgramReleaseDate());
    if (V->GetVersionDescription()->Count() > 0) {
      R += sLineBreak;
      for (Integer L = 0; L < V->GetVersionDescription()->Count(); ++L) {
        if (L > 0) R += sLineBreak;
        R += V->GetVersionDescription()->Strings(L);
      }
    }
    R += sLineBreak;
    R += sLineBreak;
  }
  return R;
}

void TKxProgramVersionHistory::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxProgramVersionHistory*>(Source);
  if (!S) {
    TKxCustomPropertyListStore::Assign(Source);
    return;
  }
  // Without this test, assigning a list to itself would clear the source before anything was
  // copied from it.
  if (S == this) return;
  Clear();
  for (Integer I = 0; I < S->GetCount(); ++I)
    if (TKxProgramVersionInfo* V = S->GetProgramVersion(I)) {
      // Each record is copied, so the two lists can be changed and freed independently. The copies
      // belong to this list's owner if it has one, otherwise to the list itself. AddObject is used
      // here instead of AddVersion, so the sorting and searching happen once at the end and not
      // per record.
      auto* Copy = new TKxProgramVersionInfo(Owner() ? Owner() : this);
      Copy->Assign(V);
      AddObject(Copy->GetProgramVersion(), Copy);
    }
  RecalculateCurrentProgramVersions();
}

void TKxProgramVersionHistory::Clear() {
  // The cached pointers go first, so that none of them still points to a record while the
  // inherited Clear empties the list.
  for (auto& C : FCurrent) C = nullptr;
  TKxCustomPropertyListStore::Clear();
}

void TKxProgramVersionHistory::LoadData() {
  // Loading may replace the records, so the old pointers are dropped before it and looked up again
  // after it.
  for (auto& C : FCurrent) C = nullptr;
  TKxCustomPropertyListStore::LoadData();
  RecalculateCurrentProgramVersions();
}

void TKxProgramVersionHistory::Notification(TComponent* AComponent, TOperation Operation) {
  TKxCustomPropertyListStore::Notification(AComponent, Operation);
  // A record being destroyed elsewhere must not stay in the cache as a dangling pointer. No
  // replacement is searched for here: that release type has no current version until the next
  // recalculation.
  if (Operation == opRemove)
    for (auto& C : FCurrent)
      if (C == AComponent) C = nullptr;
}

String TKxProgramVersionHistory::GetVisibleObjectName() { return RSProgramVersionHistory; }
String TKxProgramVersionHistory::GetObjectDescription() { return RSProgramVersionHistory_ObjectHint; }
String TKxProgramVersionHistory::GetPropertyDescription(const String& PropertyName) {
  if (SameText(PropertyName, "CurrentProductionProgramVersion")) return RSProgramVersionHistory_PropertyHint_Production;
  if (SameText(PropertyName, "CurrentBetaProgramVersion")) return RSProgramVersionHistory_PropertyHint_beta;
  if (SameText(PropertyName, "CurrentAlphaProgramVersion")) return RSProgramVersionHistory_PropertyHint_alpha;
  // Properties not introduced by this class are described by the inherited one.
  return TKxCustomPropertyListStore::GetPropertyDescription(PropertyName);
}

// ---------------------------------------------------------------------------
// File options
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxProgramVersionHistoryAppStorageOptions, TPersistent,
             &DefaultFactory<TKxProgramVersionHistoryAppStorageOptions>, {
               using C = TKxProgramVersionHistoryAppStorageOptions;
               Published<C>(Rec)
                   .Prop("FileFormat", &C::GetFileFormat, &C::SetFileFormat)
                   .Default(hffIni)
                   .Prop("INIOptions", &C::GetINIOptions, &C::SetINIOptions)
                   .Prop("XMLOptions", &C::GetXMLOptions, &C::SetXMLOptions);
             })

namespace {
// One routine for both formats, so that INI and XML treat booleans, enumerations, dates and
// unreadable values alike. A setting changed for only one of them would make the same list read
// differently depending on its file format.
void VersionListOptions(TKxCustomAppStorageOptions* O) {
  O->SetBooleanAsString(true);
  O->SetEnumerationAsString(true);
  O->SetDateTimeAsString(true);
  O->SetDefaultIfReadConvertError(true);
}
}  // namespace

TKxProgramVersionHistoryAppStorageOptions::TKxProgramVersionHistoryAppStorageOptions()
    : FINIOptions(std::make_unique<TKxAppIniStorageOptions>()),
      FXMLOptions(std::make_unique<TKxAppXMLStorageOptions>()) {
  // XML element names cannot contain blanks, and the item name of the history, "Program Version ",
  // does.
  FXMLOptions->SetWhiteSpaceReplacement("_");
  VersionListOptions(FINIOptions.get());
  VersionListOptions(FXMLOptions.get());
  FINIStart.Keep();
  FXMLStart.Keep();
}

TKxProgramVersionHistoryAppStorageOptions::~TKxProgramVersionHistoryAppStorageOptions() = default;

void TKxProgramVersionHistoryAppStorageOptions::Assign(TPersistent* Source) {
  // The format options are copied into the existing objects, so pointers to this object's INI and
  // XML options stay valid.
  if (auto* S = dynamic_cast<TKxProgramVersionHistoryAppStorageOptions*>(Source)) {
    FFileFormat = S->FFileFormat;
    FINIOptions->Assign(S->FINIOptions.get());
    FXMLOptions->Assign(S->FXMLOptions.get());
    return;
  }
  TPersistent::Assign(Source);
}

// ---------------------------------------------------------------------------
// Locations
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxCustomProgramVersionLocation, TKxCustomPropertyStore, nullptr, (void)0)
VCL_CLASS_EX(TKxCustomProgramVersionFileBasedLocation, TKxCustomProgramVersionLocation, nullptr, (void)0)
VCL_CLASS_EX(TKxProgramVersionNetworkLocation, TKxCustomProgramVersionFileBasedLocation,
             &DefaultFactory<TKxProgramVersionNetworkLocation>, {
               using C = TKxProgramVersionNetworkLocation;
               Published<C>(Rec)
                   .Prop("VersionInfoLocationPathList", &C::GetVersionInfoLocationPathList,
                         &C::SetVersionInfoLocationPathList)
                   .Prop("VersionInfoFileName", &C::GetVersionInfoFileName, &C::SetVersionInfoFileName);
             })
VCL_CLASS_EX(TKxProgramVersionProxySettings, TPersistent, &DefaultFactory<TKxProgramVersionProxySettings>, {
  using C = TKxProgramVersionProxySettings;
  Published<C>(Rec)
      .Prop("Server", &C::GetServer, &C::SetServer)
      .Prop("Port", &C::GetPort, &C::SetPort)
      .Default(80)
      .Prop("UserName", &C::GetUserName, &C::SetUserName)
      .Prop("Password", &C::GetPassword, &C::SetPassword)
      .Stored(false);
})
VCL_CLASS_EX(TKxCustomProgramVersionInternetLocation, TKxCustomProgramVersionFileBasedLocation, nullptr, (void)0)
VCL_CLASS_EX(TKxProgramVersionHTTPLocation, TKxCustomProgramVersionInternetLocation,
             &DefaultFactory<TKxProgramVersionHTTPLocation>, {
               using C = TKxProgramVersionHTTPLocation;
               Published<C>(Rec)
                   .Prop("OnLoadFileFromRemote", &C::OnLoadFileFromRemote)
                   .Prop("ProxySettings", &C::GetProxySettings, &C::SetProxySettings)
                   .Prop("UserName", &C::GetUserName, &C::SetUserName)
                   .Prop("Password", &C::GetPassword, &C::SetPassword)
                   .Stored(false)
                   .Prop("PasswordRequired", &C::GetPasswordRequired, &C::SetPasswordRequired)
                   .Default(false)
                   .Prop("Port", &C::GetPort, &C::SetPort)
                   .Default(80)
                   .Prop("VersionInfoLocationPathList", &C::GetVersionInfoLocationPathList,
                         &C::SetVersionInfoLocationPathList)
                   .Prop("VersionInfoFileName", &C::GetVersionInfoFileName, &C::SetVersionInfoFileName);
             })
VCL_CLASS_EX(TKxProgramVersionFTPLocation, TKxCustomProgramVersionInternetLocation,
             &DefaultFactory<TKxProgramVersionFTPLocation>, {
               using C = TKxProgramVersionFTPLocation;
               Published<C>(Rec)
                   .Prop("OnLoadFileFromRemote", &C::OnLoadFileFromRemote)
                   .Prop("ProxySettings", &C::GetProxySettings, &C::SetProxySettings);
             })
VCL_CLASS_EX(TKxProgramVersionDatabaseLocation, TKxCustomProgramVersionLocation,
             &DefaultFactory<TKxProgramVersionDatabaseLocation>, {
               using C = TKxProgramVersionDatabaseLocation;
               Published<C>(Rec)
                   .Prop("ServerName", &C::GetServerName, &C::SetServerName)
                   .Prop("UserName", &C::GetUserName, &C::SetUserName)
                   .Prop("Password", &C::GetPassword, &C::SetPassword)
                   .Stored(false)
                   .Prop("SelectStatementVersion", &C::GetSelectStatementVersion, &C::SetSelectStatementVersion)
                   .Prop("OnLoadFileFromRemote", &C::OnLoadFileFromRemote);
             })

TKxCustomProgramVersionLocation::TKxCustomProgramVersionLocation(TComponent* AOwner)
    : TKxCustomPropertyStore(AOwner) {
  // Passwords never go to the user's settings.
  GetIgnoreProperties()->AddDelete("Password", false);
}

// Running loads hold their own reference to this flag, so it outlives the location and they can
// still read it after the call that destroyed it.
TKxCustomProgramVersionLocation::~TKxCustomProgramVersionLocation() { *FAlive = false; }

String TKxCustomProgramVersionLocation::GetDownloadError() const {
  // Error and status share one lock, and the getters return a copy made under it. Another thread
  // can therefore read the texts while a transfer is setting them.
  std::lock_guard<std::mutex> L(FTextLock);
  return FDownloadError;
}
void TKxCustomProgramVersionLocation::SetDownloadError(const String& AError) {
  std::lock_guard<std::mutex> L(FTextLock);
  FDownloadError = AError;
}
String TKxCustomProgramVersionLocation::GetDownloadStatus() const {
  std::lock_guard<std::mutex> L(FTextLock);
  return FDownloadStatus;
}
void TKxCustomProgramVersionLocation::SetDownloadStatus(const String& Value) {
  std::lock_guard<std::mutex> L(FTextLock);
  FDownloadStatus = Value;
}

// Gives the full path of the loaded file, or an empty text on any failure. The target name is the
// local one, or the remote one if that is empty. The actual fetching is left to
// LoadFileFromRemoteInt, which is handed the temporary name and not the final one.
String TKxCustomProgramVersionLocation::LoadFileFromRemote(const String& ARemotePath, const String& ARemoteFileName,
                                                           const String& ALocalPath, const String& ALocalFileName,
                                                           TKxThread* AThread) {
  SetDownloadStatus(RsPVCDownloading);
  SetDownloadError(String());
  // Sets the thread for the length of this call. Old is initialized before the constructor body
  // runs and thus holds the previous value, which the destructor puts back on every way out, so a
  // load nested in another one does not disturb it.
  struct TTransferThread {
    TKxThread* Old = TransferThread;
    explicit TTransferThread(TKxThread* T) { TransferThread = T; }
    ~TTransferThread() { TransferThread = Old; }
  } InThread(AThread);
  String Target = ALocalFileName.empty() ? ARemoteFileName : ALocalFileName;
  // A name that would leave the local folder is refused.
  if (Target.empty() || Target.find('/') != String::npos || Target == "." || Target == "..") return String();
  String Temp = Target + RsPVTempFileNameExtension;
  String TempFull = JoinPath(ALocalPath, Temp);
  // A leftover from an earlier attempt has to go, or the IsFile test after the fetch could take it
  // for the new file.
  if (IsFile(TempFull)) DeleteFile(TempFull);
  // Taken before the fetch, because an event handler called there may free this location.
  // Afterwards only this local copy can tell whether members may still be used.
  const std::shared_ptr<bool> Alive = AliveFlag();
  String Fetched = LoadFileFromRemoteInt(ARemotePath, ARemoteFileName, ALocalPath, Temp, AThread);
  // The returned path is checked on disk and not taken on its word. It need not be TempFull: a
  // handler may have stored the file under another name.
  if (!*Alive || !IsFile(Fetched)) return String();
  String TargetFull = JoinPath(ALocalPath, Target);
  // The file was fetched straight to its final place. Going on would delete the target, which is
  // the very file just loaded.
  if (Fetched == TargetFull) return TargetFull;
  // The usual way: no old target, or one that can be deleted, then a plain rename.
  if (!FileExists(TargetFull) || DeleteFile(TargetFull)) return RenameFile(Fetched, TargetFull) ? TargetFull : String();
  // The target cannot be deleted: move it aside first.
  String Backup = JoinPath(ALocalPath, Temp + ".bak");
  if (FileExists(Backup)) DeleteFile(Backup);
  if (!RenameFile(TargetFull, Backup)) return String();
  // If the new file cannot take the name, the old one is moved back, so the target name does not
  // stay empty.
  if (!RenameFile(Fetched, TargetFull)) {
    RenameFile(Backup, TargetFull);
    return String();
  }
  // Only now, with the new file in place, is the old one given up.
  DeleteFile(Backup);
  return TargetFull;
}

TKxCustomProgramVersionFileBasedLocation::TKxCustomProgramVersionFileBasedLocation(TComponent* AOwner)
    : TKxCustomProgramVersionLocation(AOwner), FVersionInfoLocationPathList(std::make_unique<TStringList>()) {}

TKxCustomProgramVersionFileBasedLocation::~TKxCustomProgramVersionFileBasedLocation() = default;

String TKxCustomProgramVersionFileBasedLocation::LoadVersionInfoFromRemote(const String& ALocalDirectory,
                                                                           const String& ALocalVersionInfoFileName,
                                                                           TKxThread* AThread) {
  // LoadFileFromRemote returns an empty text both for a failed load and for a destroyed location.
  // The flag separates the two, and it has to be tested before the next access to a member.
  const std::shared_ptr<bool> Alive = AliveFlag();
  for (Integer I = 0; I < FVersionInfoLocationPathList->Count(); ++I) {
    String Folder = FVersionInfoLocationPathList->Strings(I);
    String R = LoadFileFromRemote(Folder, FVersionInfoFileName, ALocalDirectory, ALocalVersionInfoFileName, AThread);
    if (!*Alive) return String();
    if (!R.empty()) {
      // The first folder that delivers wins, and it is remembered for LoadInstallerFileFromRemote,
      // which uses it as a prefix.
      FValidLocationPath = Folder;
      return R;
    }
  }
  // Last attempt, with no folder at all: the file name itself may hold the full location. Success
  // here clears the remembered folder, as none was needed.
  String R = LoadFileFromRemote(String(), FVersionInfoFileName, ALocalDirectory, ALocalVersionInfoFileName, AThread);
  if (!*Alive) return String();
  if (!R.empty()) FValidLocationPath.clear();
  return R;
}

String TKxCustomProgramVersionFileBasedLocation::LoadInstallerFileFromRemote(const String& ARemotePath,
                                                                             const String& ARemoteFileName,
                                                                             const String& ALocalPath,
                                                                             const String& ALocalFileName,
                                                                             TKxThread* AThread) {
  const std::shared_ptr<bool> Alive = AliveFlag();
  String R = LoadFileFromRemote(ARemotePath, ARemoteFileName, ALocalPath, ALocalFileName, AThread);
  if (!*Alive) return String();
  // Second attempt, relative to the folder the version list came from. The two are joined as they
  // are, so one of them has to bring the separator: "/srv/app" and "/setup" give "/srv/app/setup".
  if (R.empty()) R = LoadFileFromRemote(FValidLocationPath + ARemotePath, ARemoteFileName, ALocalPath, ALocalFileName, AThread);
  return R;
}

TKxProgramVersionNetworkLocation::TKxProgramVersionNetworkLocation(TComponent* AOwner)
    : TKxCustomProgramVersionFileBasedLocation(AOwner) {}

String TKxProgramVersionNetworkLocation::LoadFileFromRemoteInt(const String& ARemotePath,
                                                               const String& ARemoteFileName,
                                                               const String& ALocalPath,
                                                               const String& ALocalFileName, TKxThread*) {
  // An empty path is accepted and means the file name is used by itself. A path that is given must
  // be an existing folder; the local one is not created here.
  if (!(ALocalPath.empty() || IsFolder(ALocalPath)) || !(ARemotePath.empty() || IsFolder(ARemotePath)))
    return String();
  String Source = JoinPath(ARemotePath, ARemoteFileName);
  if (!IsFile(Source)) return String();
  // Source and target are the same file, so there is nothing to copy.
  if (ARemotePath == ALocalPath && ARemoteFileName == ALocalFileName) return Source;
  if (!CopyWholeFile(Source, JoinPath(ALocalPath, ALocalFileName))) return String();
  String LastPart = ARemotePath;
  while (LastPart.size() > 1 && LastPart.back() == '/') LastPart.pop_back();
  // The trailing slashes had to go first, since the name after a final '/' is empty.
  // "/srv/releases/" gives "releases".
  LastPart = ExtractFileName(LastPart);
  // After a successful copy the first name normally matches. The remote name and the last folder
  // name are tried after it.
  for (const String& N : {ALocalFileName, ARemoteFileName, LastPart})
    if (IsFile(JoinPath(ALocalPath, N))) return JoinPath(ALocalPath, N);
  return String();
}

void TKxProgramVersionProxySettings::Assign(TPersistent* Source) {
  // The password is copied as well, although its published property is marked as not stored.
  if (auto* S = dynamic_cast<TKxProgramVersionProxySettings*>(Source)) {
    FServer = S->FServer;
    FPort = S->FPort;
    FUserName = S->FUserName;
    FPassword = S->FPassword;
    return;
  }
  TPersistent::Assign(Source);
}

TKxCustomProgramVersionInternetLocation::TKxCustomProgramVersionInternetLocation(TComponent* AOwner)
    : TKxCustomProgramVersionFileBasedLocation(AOwner),
      FProxySettings(std::make_unique<TKxProgramVersionProxySettings>()) {}

TKxCustomProgramVersionInternetLocation::~TKxCustomProgramVersionInternetLocation() = default;

// Loads one address into a local file and returns its path, or an empty text with the reason in
// the download error. Called from a handler inside LoadFileFromRemote, it also obeys that load's
// stop request, provided it runs in the same thread.
String TKxCustomProgramVersionInternetLocation::DownloadUrl(const String& ARemotePath, const String& ARemoteFileName,
                                                            const String& ALocalPath, const String& ALocalFileName) {
  if (!CurlStart().Ok) {
    SetDownloadError(RsENoTransferLayer);
    return String();
  }
  String Url = ARemotePath;
  // With no file name, the remote path is taken as the complete address. Otherwise a '/' is added
  // only if the path does not already end in one.
  if (!ARemoteFileName.empty()) {
    if (!Url.empty() && Url.back() != '/') Url += '/';
    Url += ARemoteFileName;
  }
  String Local = JoinPath(ALocalPath, ALocalFileName.empty() ? ARemoteFileName : ALocalFileName);
  FILE* Out = fopen(Local.c_str(), "wb");
  if (!Out) {
    SetDownloadError(Format(RsETransferFailedFmt, {String(strerror(errno))}));
    return String();
  }
  CURL* E = curl_easy_init();
  // libcurl writes its message here during the transfer, so the buffer must live until after
  // curl_easy_perform. It starts empty because libcurl may leave it untouched; the general text
  // for the result code is used then.
  char ErrorText[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(E, CURLOPT_URL, Url.c_str());
  // Keeps libcurl from using signals for its timeouts, which does not work in a program with
  // several threads.
  curl_easy_setopt(E, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(E, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
  // Redirects have their own protocol list. Both are limited, so neither the address nor a
  // server's answer can lead to another scheme such as a local file.
  curl_easy_setopt(E, CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp");
  curl_easy_setopt(E, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(E, CURLOPT_MAXREDIRS, 5L);
  // Turns HTTP answers of 400 and above into errors. Otherwise the server's error page would be
  // saved as if it were the requested file.
  curl_easy_setopt(E, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(E, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(E, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(E, CURLOPT_ERRORBUFFER, ErrorText);
  curl_easy_setopt(E, CURLOPT_WRITEDATA, Out);
  // The plus sign turns the lambda into a plain function pointer, which the variadic
  // curl_easy_setopt needs. libcurl passes 1 for S, so the item count from fwrite equals the byte
  // count; any smaller number makes libcurl abort with a write error.
  curl_easy_setopt(E, CURLOPT_WRITEFUNCTION, +[](char* P, size_t S, size_t N, void* F) {
    return fwrite(P, S, N, static_cast<FILE*>(F));
  });
  if (!FUserName.empty()) {
    // libcurl copies the strings given to it, so they need not outlive these calls.
    curl_easy_setopt(E, CURLOPT_USERNAME, FUserName.c_str());
    curl_easy_setopt(E, CURLOPT_PASSWORD, FPassword.c_str());
  }
  if (!FProxySettings->GetServer().empty()) {
    curl_easy_setopt(E, CURLOPT_PROXY, FProxySettings->GetServer().c_str());
    // The cast is needed: the option is read as a long from a variable argument list, where
    // nothing converts it.
    curl_easy_setopt(E, CURLOPT_PROXYPORT, long(FProxySettings->GetPort()));
    if (!FProxySettings->GetUserName().empty()) {
      curl_easy_setopt(E, CURLOPT_PROXYUSERNAME, FProxySettings->GetUserName().c_str());
      curl_easy_setopt(E, CURLOPT_PROXYPASSWORD, FProxySettings->GetPassword().c_str());
    }
  }
  // Cancelled, or its check going: the transfer stops at once.
  curl_easy_setopt(E, CURLOPT_NOPROGRESS, 0L);
  // libcurl calls this regularly, also while no data arrives, and aborts on a nonzero result. That
  // lets a stop request get through on a stalled connection.
  curl_easy_setopt(E, CURLOPT_XFERINFOFUNCTION, +[](void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return TransferStopped() ? 1 : 0;
  });
  // A stop requested before the start is reported with the code an aborted transfer would give,
  // without connecting first.
  CURLcode Rc = TransferStopped() ? CURLE_ABORTED_BY_CALLBACK : curl_easy_perform(E);
  curl_easy_cleanup(E);
  // The file is closed before the result is judged, since the last buffered bytes may fail to be
  // written only here.
  bool Closed = fclose(Out) == 0;
  if (Rc != CURLE_OK || !Closed) {
    // Removes the incomplete file, so that a later check for its existence does not take it for a
    // finished download.
    remove(Local.c_str());
    SetDownloadError(Format(RsETransferFailedFmt, {String(*ErrorText ? ErrorText : curl_easy_strerror(Rc))}));
    return String();
  }
  return Local;
}

TKxProgramVersionHTTPLocation::TKxProgramVersionHTTPLocation(TComponent* AOwner)
    : TKxCustomProgramVersionInternetLocation(AOwner) {}

String TKxProgramVersionHTTPLocation::LoadFileFromRemoteInt(const String& ARemotePath, const String& ARemoteFileName,
                                                            const String& ALocalPath, const String& ALocalFileName,
                                                            TKxThread*) {
  // The event does the transfer and returns the path of the file it wrote. The local name it
  // receives is the temporary one from LoadFileFromRemote. Without a handler the empty result
  // counts as a failed load.
  return OnLoadFileFromRemote ? OnLoadFileFromRemote(this, ARemotePath, ARemoteFileName, ALocalPath, ALocalFileName)
                              : String();
}

TKxProgramVersionFTPLocation::TKxProgramVersionFTPLocation(TComponent* AOwner)
    : TKxCustomProgramVersionInternetLocation(AOwner) {}

String TKxProgramVersionFTPLocation::LoadFileFromRemoteInt(const String& ARemotePath, const String& ARemoteFileName,
                                                           const String& ALocalPath, const String& ALocalFileName,
                                                           TKxThread*) {
  return OnLoadFileFromRemote ? OnLoadFileFromRemote(this, ARemotePath, ARemoteFileName, ALocalPath, ALocalFileName)
                              : String();
}

TKxProgramVersionDatabaseLocation::TKxProgramVersionDatabaseLocation(TComponent* AOwner)
    : TKxCustomProgramVersionLocation(AOwner) {}

String TKxProgramVersionDatabaseLocation::LoadFileFromRemoteInt(const String& ARemotePath,
                                                                const String& ARemoteFileName,
                                                                const String& ALocalPath,
                                                                const String& ALocalFileName, TKxThread*) {
  return OnLoadFileFromRemote ? OnLoadFileFromRemote(this, ARemotePath, ARemoteFileName, ALocalPath, ALocalFileName)
                              : String();
}

// The select statement travels in the place of the remote path, and there is no remote file name.
// The local file name must therefore be given, because LoadFileFromRemote has nothing to fall back
// on and returns an empty text without calling the handler.
String TKxProgramVersionDatabaseLocation::LoadVersionInfoFromRemote(const String& ALocalDirectory,
                                                                    const String& ALocalVersionInfoFileName,
                                                                    TKxThread* AThread) {
  return LoadFileFromRemote(FSelectStatementVersion, String(), ALocalDirectory, ALocalVersionInfoFileName, AThread);
}

}  // namespace kx
