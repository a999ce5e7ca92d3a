// The service, backup and restore components.
#include "KxOspreyService.h"

#include "SysUtils.h"

namespace kx {

// Registers the service components' published properties and carries out backup and restore
// through the database client library. A run loads the library, attaches to the service manager
// with a parameter block built from the login, and sends a second block that the concrete
// component builds in its CreateStartSPB override. With a verbose handler set, it then polls the
// server for text until an empty reply. The blocks are plain byte strings of item codes, lengths
// and values, low byte first. FHandle is the state they share: zero means not attached, and
// BeginService must have set it before a start or a query.
VCL_ENUM(TOspreyProtocol, proLocalHost, proTCPIP, proNetBEUI)
VCL_ENUM(TBackupOption, boIgnoreChecksums, boIgnoreLimbo, boMetadataOnly, boNoGarbageCollection, boOldMetadataDesc,
         boNonTransportable, boConvertExtTables, boExpand)
VCL_SET(TBackupOptions, TBackupOption)
VCL_ENUM(TRestoreOption, roDeactivateIndexes, roNoShadow, roNoValidityCheck, roOneRelationAtATime, roReplace,
         roCreateNewDB, roUseAllSpace)
VCL_SET(TRestoreOptions, TRestoreOption)

VCL_CLASS_EX(TKxOspreyService, TKxOspreyComponent, &DefaultFactory<TKxOspreyService>, {
  using C = TKxOspreyService;
  Published<C>(Rec)
      .Prop("UserName", &C::GetUserName, &C::SetUserName)
      // Never written into a form; a stored one is still read.
      .Prop("PassWord", &C::GetPassWord, &C::SetPassWord).Stored(false)
      .Prop("Host", &C::GetHost, &C::SetHost)
      .Prop("Protocol", &C::GetProtocol, &C::SetProtocol).Default(proLocalHost)
      .Prop("LibraryName", &C::GetLibraryName, &C::SetLibraryName);
})
VCL_CLASS_EX(TKxOspreyBackupRestore, TKxOspreyService, nullptr, {
  using C = TKxOspreyBackupRestore;
  Published<C>(Rec)
      .Prop("BackupFiles", &C::GetBackupFiles, &C::SetBackupFiles)
      .Prop("Database", &C::GetDatabase, &C::SetDatabase)
      .Prop("OnVerbose", &C::OnVerbose);
})
VCL_CLASS_EX(TKxOspreyBackup, TKxOspreyBackupRestore, &DefaultFactory<TKxOspreyBackup>, {
  using C = TKxOspreyBackup;
  Published<C>(Rec).Prop("Options", &C::Options).Type(TBackupOptionsTypeInfo()).Default(TBackupOptions{});
})
VCL_CLASS_EX(TKxOspreyRestore, TKxOspreyBackupRestore, &DefaultFactory<TKxOspreyRestore>, {
  using C = TKxOspreyRestore;
  Published<C>(Rec)
      .Prop("Options", &C::Options).Type(TRestoreOptionsTypeInfo()).Default(TRestoreOptions{roCreateNewDB})
      .Prop("PageSize", &C::PageSize).Default(0);
})

namespace {

// Low byte first, whatever the host's byte order: a length of 300 (0x012C) is appended as 2C 01.
void PutWord(String& B, size_t V) {
  B += char(V & 0xFF);
  B += char((V >> 8) & 0xFF);
}
// Four bytes, lowest first: 2048 (0x0800) becomes 00 08 00 00.
void PutLong(String& B, uint32_t V) {
  for (int i = 0; i < 4; ++i) B += char((V >> (8 * i)) & 0xFF);
}
// An item with a two-byte length; longer texts are refused, never cut.
void PutItem2(String& B, Byte Code, const String& Text) {
  // Checked before anything is appended, so a refused text leaves B as it was.
  if (Text.size() > 0xFFFF) throw EOspreyError(Format(EOsprey_VALUETOOLONG, {Integer(Text.size())}));
  B += char(Code);
  PutWord(B, Text.size());
  B += Text;
}

}  // namespace

TKxOspreyService::TKxOspreyService(TComponent* AOwner)
    : TKxOspreyComponent(AOwner), FLibrary(new TOspreyLibrary()), FLibraryName(GetClientLibrary()) {}

TKxOspreyService::~TKxOspreyService() {
  // The detach calls through FLibrary, so it has to come before the delete.
  if (FHandle) {
    try {
      EndService();
    } catch (...) {
      // No one to report a failed detach to; the handle goes with the binding.
    }
  }
  delete FLibrary;
}

void TKxOspreyService::SetLibraryName(const String& Value) {
  // Executable code picked by name: a bare file name found by the system's
  // loader, or an absolute path; never one relative to the working folder.
  if (Value.find('/') != String::npos && (Value.empty() || Value[0] != '/'))
    throw Exception(Format(EOsprey_CANTLOADLIB, {Value}));
  // Setting the same name again keeps a loaded library; a new name unloads it, and the next
  // BeginService loads the new one.
  if (Value == FLibraryName) return;
  FLibrary->Unload();
  FLibraryName = Value;
}

String TKxOspreyService::ServiceName() const {
  // With FHost "db1", TCP/IP gives "db1:service_mgr"; the local protocol ignores the host.
  switch (FProtocol) {
    case proTCPIP: return FHost + ":service_mgr";
    case proNetBEUI:
      // Named pipes of that network exist only on another system.
      throw EOspreyError("The NetBEUI protocol is not available on this system.");
    default: return "service_mgr";
  }
}

String TKxOspreyService::CreateSPB() const {
  // Two lead bytes, then code, one-byte length and text for each non-empty value: user "bob"
  // without a password gives 2, 2, 28, 3, 'b', 'o', 'b'.
  String B{char(2), char(2)};
  auto Item = [&](Byte Code, const String& Text) {
    if (Text.empty()) return;
    // The length has one byte here: 256 would be stored as 0 and the text read as further items.
    if (Text.size() > 255) throw EOspreyError(Format(EOsprey_DPBTOOLONG, {String(Code == 28 ? "user_name" : "password")}));
    B += char(Code);
    B += char(Text.size());
    B += Text;
  };
  Item(28, FUserName);
  Item(29, FPassWord);
  return B;
}

void TKxOspreyService::BeginService() {
  if (!FLibrary->Loaded() && !FLibrary->Load(FLibraryName)) throw Exception(Format(EOsprey_CANTLOADLIB, {FLibraryName}));
  const String Name = ServiceName();
  isc_svc_handle H = 0;
  FLibrary->ServiceAttach(Name, H, CreateSPB());
  // Set only once the attach has returned, so a throwing attach leaves no handle to detach.
  FHandle = H;
}

void TKxOspreyService::EndService() {
  if (!FHandle) return;
  isc_svc_handle H = FHandle;
  // Cleared before the call: if the detach throws, neither a second call nor the destructor tries
  // the same handle again.
  FHandle = 0;
  FLibrary->ServiceDetach(H);
}

TKxOspreyBackupRestore::TKxOspreyBackupRestore(TComponent* AOwner)
    : TKxOspreyService(AOwner), FBackupFiles(new TStringList()) {}

TKxOspreyBackupRestore::~TKxOspreyBackupRestore() { delete FBackupFiles; }

void TKxOspreyBackupRestore::Run() {
  BeginService();
  try {
    // The start block is built inside the try, so a value it refuses still leads to a detach.
    FLibrary->ServiceStart(FHandle, CreateStartSPB());
    if (OnVerbose) {
      const String Request(1, char(62));
      for (;;) {
        String Buffer(1024, '\0');
        FLibrary->ServiceQuery(FHandle, String(), Request, Buffer);
        if (Byte(Buffer[0]) != 62) throw EOspreyError(EOsprey_UNEXPECTEDERROR);
        // The reply is the echoed request code, a two-byte length and the text from offset 3. The
        // Byte casts keep values above 127 from turning negative.
        const size_t Len = Byte(Buffer[1]) | (size_t(Byte(Buffer[2])) << 8);
        if (Len == 0) break;
        // At most 1021 of the 1024 bytes can be text; a larger length would point past the buffer.
        if (Len > Buffer.size() - 3) throw EOspreyError(EOsprey_UNEXPECTEDERROR);
        OnVerbose(this, Buffer.substr(3, Len));
      }
    }
  } catch (...) {
    // A failing detach is swallowed here so that the first exception is the one rethrown.
    try {
      EndService();
    } catch (...) {
    }
    throw;
  }
  EndService();
}

String TKxOspreyBackup::CreateStartSPB() const {
  String B(1, char(1));
  PutItem2(B, 106, FDatabase);
  // A line is "name" or "name=length": "a.bk=1000" gives item 5 with "a.bk", then code 7 and E8 03
  // 00 00. Lines with an empty name are skipped.
  for (Integer i = 0; i < FBackupFiles->Count(); ++i) {
    const String Line = FBackupFiles->Get(i);
    const size_t Eq = Line.find('=');
    const String Name = Eq == String::npos ? Line : Line.substr(0, Eq);
    if (Name.empty()) continue;
    PutItem2(B, 5, Name);
    if (Eq == String::npos) continue;
    // A length the server cannot take is refused: dropping it would write
    // the whole backup into this one file.
    Integer Size = 0;
    if (!TryStrToInt(Line.substr(Eq + 1), Size) || Size < 0)
      throw EOspreyError(Format("Invalid length of backup file %s: %s.", {Name, Line.substr(Eq + 1)}));
    B += char(7);
    PutLong(B, uint32_t(Size));
  }
  if (OnVerbose) B += char(107);
  if (!Options.Empty()) {
    B += char(108);
    PutLong(B, uint32_t(Options.ToInt() & 0xFF));
  }
  return B;
}

String TKxOspreyRestore::CreateStartSPB() const {
  String B(1, char(2));
  // Unlike in a backup, each line is a whole file name; an '=' in it is not split off.
  for (Integer i = 0; i < FBackupFiles->Count(); ++i)
    if (!FBackupFiles->Get(i).empty()) PutItem2(B, 5, FBackupFiles->Get(i));
  PutItem2(B, 106, FDatabase);
  if (OnVerbose) B += char(107);
  if (!Options.Empty()) {
    B += char(108);
    // Restore options sit one byte higher than backup options: the default set with roCreateNewDB,
    // bit 5, is sent as 0x2000.
    PutLong(B, uint32_t((Options.ToInt() & 0xFF) << 8));
  }
  if (PageSize != 0) {
    B += char(10);
    PutLong(B, PageSize);
  }
  return B;
}

}  // namespace kx
