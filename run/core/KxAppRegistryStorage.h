// Application storage in the registry.
//
// Layout. The storage's root folder is the key Root below the hive RegRoot
// (HKEY_CURRENT_USER unless set otherwise); every folder is a sub-key and
// every value a registry value of the key of its folder. Integers are
// written as DWORD values, texts as strings, byte blocks as binary values and
// floats as 8-byte binary values (or as texts with the FloatAsString option);
// Booleans, enumerations, sets and dates as the storage options say. Reads
// also accept numbers kept as texts and texts kept as numbers.
//
// Key names cannot hold control characters or be longer than 255 bytes;
// writing under such a name raises EKxAppStorageError.
#pragma once

#include "KxAppStorage.h"
#include "Registry.h"

namespace kx {

class TKxAppRegistryStorage : public TKxCustomAppStorage {
  VCL_DECLARE_CLASS(TKxAppRegistryStorage, TKxCustomAppStorage)
 public:
  explicit TKxAppRegistryStorage(TComponent* AOwner);

  HKEY GetRegRoot() const { return FRegRoot; }
  void SetRegRoot(HKEY Value) { FRegRoot = Value; }
  // The key of the storage's root folder, below the hive.
  const String& GetRoot() const { return FRoot; }
  void SetRoot(const String& Value) { FRoot = Value; }

  void EnumFolders(const String& Path, TStrings* Strings) override;
  void EnumValues(const String& Path, TStrings* Strings) override;

 protected:
  bool IsFolderInt(const String& Path) override;
  bool PathExistsInt(const String& Path) override;
  bool ValueStoredInt(const String& Path) override;
  void DeleteValueInt(const String& Path) override;
  void DeleteSubTreeInt(const String& Path) override;
  Integer DoReadInteger(const String& Path, Integer Default) override;
  void DoWriteInteger(const String& Path, Integer Value) override;
  Extended DoReadFloat(const String& Path, Extended Default) override;
  void DoWriteFloat(const String& Path, Extended Value) override;
  String DoReadString(const String& Path, const String& Default) override;
  void DoWriteString(const String& Path, const String& Value) override;
  Integer DoReadBinary(const String& Path, void* Buf, Integer BufSize) override;
  void DoWriteBinary(const String& Path, const void* Buf, Integer BufSize) override;

 private:
  // The registry key (from the hive) of a folder below the root.
  String KeyOf(const String& Folder) const;
  // Opens the key of Path's folder for reading; false when it is missing or
  // the value is not there.
  bool OpenValue(TRegistry& Reg, const String& Path, String& Name);
  // Opens (creating) the key of Path's folder for writing; raises when it
  // cannot be made.
  void OpenForWrite(TRegistry& Reg, const String& Path, String& Name);

  HKEY FRegRoot = HKEY_CURRENT_USER;
  String FRoot;
};

}  // namespace kx
