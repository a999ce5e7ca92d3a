// A registry: a tree of keys under a few root keys, each key holding named,
// typed values, reached through TRegistry and its INI-style wrappers.
//
// Keys are paths with '\' between the names. A path that starts with '\' is
// taken from the root key, any other from the open key (or the root when
// none is open). Key and value names compare without regard to case and keep
// the case they were created with; the empty value name is the key's default
// value. Sub-keys list in alphabetical order, values in creation order.
//
// Storage. By default each root key is one text file in the user's
// configuration folder: $XDG_CONFIG_HOME/kx-registry/<ROOT>.kxreg (or
// ~/.config/kx-registry/...), e.g. HKEY_CURRENT_USER.kxreg. The format:
//
//   KxRegistry 1
//   []                                   the root key itself
//   @=sz:"default value"
//
//   [Software\Acme\Editor]               a key, by its path
//   "Caption"=sz:"Text with \"quotes\", \\ and \n"
//   "Path"=expand_sz:"$HOME/acme"
//   "Count"=dword:0000002a
//   "Data"=hex:00,ff,10
//   "Other"=hex(b):01,00,00,00,00,00,00,00
//
// The first line names the format and its version. Every key appears once
// with its values below it, sorted by path; a blank line separates keys.
// Value and string texts are UTF-8 in double quotes with \\, \", \n, \r, \t
// and \xHH escapes. Types: sz (string), expand_sz (string with variables
// that readers may expand), dword (32 bits in hex), hex (binary), and
// hex(N) for any other OS type number N. Lines starting with ';' are
// comments. A file with lines that do not parse is loaded as far as it
// parses and copied to <file>.damaged-<time> before it is first rewritten.
//
// Changes reach the file when the key is closed (CloseKey, another OpenKey,
// the destructor) or, with LazyWrite false, after every change; whatever is
// still unsaved when the process ends is written then. Files are replaced
// atomically (temporary file + rename) under a lock file, and the changes of
// other processes made meanwhile are merged, so two programs sharing the
// registry do not undo each other's work. One process-wide mutex guards it.
//
// RegistryUseMemoryStore(true) (or the environment variable
// KX_REGISTRY_MEMORY=1 at start-up) keeps the registry in this process's
// memory instead, empty at first: what tests and sandboxes use.
#pragma once

#include "IniFiles.h"
#include "System.h"

namespace vcl {

class TStrings;

using HKEY = NativeUInt;

constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;
constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005u;

constexpr Cardinal KEY_QUERY_VALUE = 0x0001;
constexpr Cardinal KEY_SET_VALUE = 0x0002;
constexpr Cardinal KEY_CREATE_SUB_KEY = 0x0004;
constexpr Cardinal KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr Cardinal KEY_NOTIFY = 0x0010;
constexpr Cardinal KEY_CREATE_LINK = 0x0020;
constexpr Cardinal KEY_WOW64_64KEY = 0x0100;
constexpr Cardinal KEY_WOW64_32KEY = 0x0200;
constexpr Cardinal KEY_READ = 0x20019;
constexpr Cardinal KEY_WRITE = 0x20006;
constexpr Cardinal KEY_EXECUTE = KEY_READ;
constexpr Cardinal KEY_ALL_ACCESS = 0xF003F;

constexpr Cardinal REG_NONE = 0;
constexpr Cardinal REG_SZ = 1;
constexpr Cardinal REG_EXPAND_SZ = 2;
constexpr Cardinal REG_BINARY = 3;
constexpr Cardinal REG_DWORD = 4;
constexpr Cardinal REG_MULTI_SZ = 7;
constexpr Cardinal REG_QWORD = 11;

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

struct TRegDataInfo {
  TRegDataType RegData = rdUnknown;
  Integer DataSize = 0;
};

// Selects the store (see the top of this file). Either call drops what the
// process holds in memory; unsaved changes go to the files first.
void RegistryUseMemoryStore(bool UseMemory);
bool RegistryUsesMemoryStore();

class TRegistry : public TObject {
  VCL_DECLARE_CLASS(TRegistry, TObject)
 public:
  TRegistry() : TRegistry(KEY_ALL_ACCESS) {}
  explicit TRegistry(Cardinal AAccess);
  ~TRegistry() override;

  // The root key: one of the HKEY_ constants (in either their 32-bit or
  // sign-extended form); others raise ERegistryException. Closes the key.
  HKEY RootKey() const { return FRootKey; }
  void SetRootKey(HKEY Value);
  String RootKeyName() const;
  // The access OpenKey asks for.
  Cardinal Access() const { return FAccess; }
  void SetAccess(Cardinal Value) { FAccess = Value; }
  bool LazyWrite() const { return FLazyWrite; }
  void SetLazyWrite(bool Value) { FLazyWrite = Value; }
  // The open key's handle (0 when none is open) and path from the root.
  HKEY CurrentKey() const { return FCurrentKey; }
  const String& CurrentPath() const { return FCurrentPath; }

  // Opens Key, creating it (and the keys above it) when CanCreate; false
  // when it does not exist or the name is not valid.
  bool OpenKey(const String& Key, bool CanCreate);
  // Opens an existing key for reading only.
  bool OpenKeyReadOnly(const String& Key);
  // Saves pending changes and closes the open key.
  void CloseKey();
  // Creates Key without opening it; true when it exists afterwards. Raises
  // ERegistryException when it cannot be created.
  bool CreateKey(const String& Key);
  // Deletes Key with everything below it; false when there is no such key.
  bool DeleteKey(const String& Key);
  bool KeyExists(const String& Key);
  bool HasSubKeys();
  // Names of the open key's sub-keys / values (Strings is cleared first).
  void GetKeyNames(TStrings* Strings);
  void GetValueNames(TStrings* Strings);
  // Copies OldName (with its sub-keys) to NewName, both relative to the open
  // key, then deletes OldName when Delete. Does nothing when OldName is
  // missing or NewName exists; moving a key below itself raises.
  void MoveKey(const String& OldName, const String& NewName, bool Delete);

  bool ValueExists(const String& Name);
  bool DeleteValue(const String& Name);
  // Renames a value when OldName exists and NewName does not.
  void RenameValue(const String& OldName, const String& NewName);
  bool GetDataInfo(const String& ValueName, TRegDataInfo& Value);
  // The value's size in bytes (strings: UTF-8 bytes plus the terminating
  // zero); -1 when it does not exist.
  Integer GetDataSize(const String& ValueName);
  TRegDataType GetDataType(const String& ValueName);

  // Reads raise ERegistryException "Invalid data type for 'Name'" when the
  // value has another type and "Failed to get data for 'Name'" when it is
  // missing, except ReadString (missing: empty string) and ReadBinaryData
  // (missing: 0).
  String ReadString(const String& Name);
  Integer ReadInteger(const String& Name);
  bool ReadBool(const String& Name);
  double ReadFloat(const String& Name);
  TDateTime ReadDateTime(const String& Name);
  TDateTime ReadDate(const String& Name);
  TDateTime ReadTime(const String& Name);
  Currency ReadCurrency(const String& Name);
  // Copies the value into Buffer and returns its size; a value larger than
  // BufSize raises without touching Buffer.
  Integer ReadBinaryData(const String& Name, void* Buffer, Integer BufSize);

  // Writes raise ERegistryException "Failed to set data for 'Name'" when no
  // key is open or it was opened without write access.
  void WriteString(const String& Name, const String& Value);
  void WriteExpandString(const String& Name, const String& Value);
  void WriteInteger(const String& Name, Integer Value);
  void WriteBool(const String& Name, bool Value);
  void WriteFloat(const String& Name, double Value);
  void WriteDateTime(const String& Name, TDateTime Value);
  void WriteDate(const String& Name, TDateTime Value);
  void WriteTime(const String& Name, TDateTime Value);
  void WriteCurrency(const String& Name, Currency Value);
  void WriteBinaryData(const String& Name, const void* Buffer, Integer BufSize);

 protected:
  // Path-based forms used by the INI-style wrappers: Path is from the root.
  String PathOf(const String& Key, bool& Valid) const;
  bool ReadRaw(const String& Path, const String& Name, Cardinal& Type, String& Data);
  void WriteRaw(const String& Path, const String& Name, Cardinal Type, const String& Data, bool MayCreate);
  bool DeleteValueAt(const String& Path, const String& Name);
  std::vector<String> KeyNamesAt(const String& Path);
  std::vector<String> ValueNamesAt(const String& Path);
  bool DeleteKeyAt(const String& Path);
  void SaveChanges();

 private:
  bool Open(const String& Key, bool CanCreate, Cardinal Access);
  bool CanQuery() const { return FCurrentKey && (FCurrentAccess & KEY_QUERY_VALUE); }
  bool CanSet() const { return FCurrentKey && (FCurrentAccess & KEY_SET_VALUE); }
  void Put(const String& Name, Cardinal Type, const String& Data);
  String GetBinary8(const String& Name);

  HKEY FRootKey = HKEY_CURRENT_USER;
  Cardinal FAccess = KEY_ALL_ACCESS;
  Cardinal FCurrentAccess = 0;
  HKEY FCurrentKey = 0;
  String FCurrentPath;
  bool FLazyWrite = true;
};

// The registry read and written like an INI file: the key FileName (under
// HKEY_CURRENT_USER unless RootKey changes) holds one sub-key per section and
// one value per entry. Integers and booleans are stored as strings, as an INI
// file would hold them; reads accept strings and integer values alike.
class TRegIniFile : public TRegistry {
  VCL_DECLARE_CLASS(TRegIniFile, TRegistry)
 public:
  explicit TRegIniFile(const String& FileName) : TRegIniFile(FileName, KEY_ALL_ACCESS) {}
  TRegIniFile(const String& FileName, Cardinal AAccess);
  const String& FileName() const { return FFileName; }

  using TRegistry::DeleteKey;
  using TRegistry::ReadBool;
  using TRegistry::ReadInteger;
  using TRegistry::ReadString;
  using TRegistry::WriteBool;
  using TRegistry::WriteInteger;
  using TRegistry::WriteString;

  String ReadString(const String& Section, const String& Ident, const String& Default);
  Integer ReadInteger(const String& Section, const String& Ident, Integer Default);
  bool ReadBool(const String& Section, const String& Ident, bool Default);
  void WriteString(const String& Section, const String& Ident, const String& Value);
  void WriteInteger(const String& Section, const String& Ident, Integer Value);
  void WriteBool(const String& Section, const String& Ident, bool Value);
  void ReadSection(const String& Section, TStrings* Strings);
  void ReadSections(TStrings* Strings);
  void ReadSectionValues(const String& Section, TStrings* Strings);
  void EraseSection(const String& Section);
  void DeleteKey(const String& Section, const String& Ident);

 private:
  friend class TRegistryIniFile;
  String SectionPath(const String& Section) const;
  // A value as text: strings as they are, integers in decimal, other data
  // in hexadecimal.
  bool ReadText(const String& Section, const String& Ident, String& Text);
  String FFileName;
};

// TCustomIniFile over the registry. Values keep their natural registry
// types: integers as dword, floats and dates as 8-byte binary, streams as
// binary; reads also accept them stored as strings.
class TRegistryIniFile : public TCustomIniFile {
  VCL_DECLARE_CLASS(TRegistryIniFile, TCustomIniFile)
 public:
  explicit TRegistryIniFile(const String& FileName, Cardinal AAccess = KEY_ALL_ACCESS);
  ~TRegistryIniFile() override;
  TRegIniFile& RegIniFile() { return *FRegIniFile; }

  String ReadString(const String& Section, const String& Ident, const String& Default) override;
  void WriteString(const String& Section, const String& Ident, const String& Value) override;
  Integer ReadInteger(const String& Section, const String& Ident, Integer Default) override;
  void WriteInteger(const String& Section, const String& Ident, Integer Value) override;
  double ReadFloat(const String& Section, const String& Ident, double Default) override;
  void WriteFloat(const String& Section, const String& Ident, double Value) override;
  TDateTime ReadDate(const String& Section, const String& Ident, TDateTime Default) override;
  void WriteDate(const String& Section, const String& Ident, TDateTime Value) override;
  TDateTime ReadDateTime(const String& Section, const String& Ident, TDateTime Default) override;
  void WriteDateTime(const String& Section, const String& Ident, TDateTime Value) override;
  TDateTime ReadTime(const String& Section, const String& Ident, TDateTime Default) override;
  void WriteTime(const String& Section, const String& Ident, TDateTime Value) override;
  Integer ReadBinaryStream(const String& Section, const String& Name, TStream* Value) override;
  void WriteBinaryStream(const String& Section, const String& Name, TStream* Value) override;
  void ReadSection(const String& Section, TStrings* Strings) override;
  void ReadSections(TStrings* Strings) override;
  void ReadSectionValues(const String& Section, TStrings* Strings) override;
  void EraseSection(const String& Section) override;
  void DeleteKey(const String& Section, const String& Ident) override;
  void UpdateFile() override;
  bool ValueExists(const String& Section, const String& Ident) override;

 private:
  double ReadDouble(const String& Section, const String& Ident, double Default,
                    bool (*Parse)(const String&, double&));
  void WriteDouble(const String& Section, const String& Ident, double Value);
  std::unique_ptr<TRegIniFile> FRegIniFile;
};

}  // namespace vcl
