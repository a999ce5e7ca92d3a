/*
 * Keeps each value directly in the registry, with no copy in memory and nothing to flush. Every
 * operation makes its own TRegistry, sets the hive, and turns the folder into a key with KeyOf.
 * Value reads go through OpenValue, which leaves the key open for the typed read that follows, and
 * writes go through OpenForWrite, which creates missing keys. If the stored type is not the one
 * asked for, the number and binary reads fall back on DoReadString and parse its text.
 */
#include "KxAppRegistryStorage.h"

#include "SysUtils.h"
#include "TypInfo.h"

namespace kx {

VCL_CLASS_EX(TKxAppRegistryStorage, TKxCustomAppStorage, &DefaultFactory<TKxAppRegistryStorage>, {
  using S = TKxAppRegistryStorage;
  Published<S>(Rec)
      .Prop("RegRoot", &S::GetRegRoot, &S::SetRegRoot).Default(Int64(HKEY_CURRENT_USER))
      .Prop("Root", &S::GetRoot, &S::SetRoot)
      .Prop("ReadOnly", &S::GetReadOnly, &S::SetReadOnly).Default(0)
      .Prop("StorageOptions", &S::GetStorageOptions, &S::SetStorageOptions);
})

TKxAppRegistryStorage::TKxAppRegistryStorage(TComponent* AOwner) : TKxCustomAppStorage(AOwner) {}

String TKxAppRegistryStorage::KeyOf(const String& Folder) const {
  // The leading delimiter makes the key count from the hive and not from a key already open. With
  // Root "Software\App" and folder "Forms" the result is "\Software\App\Forms"; ConcatPaths skips
  // whichever of the two is empty.
  return "\\" + ConcatPaths({FRoot, Folder});
}

bool TKxAppRegistryStorage::OpenValue(TRegistry& Reg, const String& Path, String& Name) {
  String Folder;
  SplitKeyPath(Path, Folder, Name);
  Reg.SetRootKey(FRegRoot);
  // On success Reg stays open at the folder's key, so the caller can read Name straight away.
  return Reg.OpenKeyReadOnly(KeyOf(Folder)) && Reg.ValueExists(Name);
}

void TKxAppRegistryStorage::OpenForWrite(TRegistry& Reg, const String& Path, String& Name) {
  String Folder;
  SplitKeyPath(Path, Folder, Name);
  Reg.SetRootKey(FRegRoot);
  if (!Reg.OpenKey(KeyOf(Folder), true))
    throw EKxAppStorageError("Registry key '" + KeyOf(Folder) + "' cannot be created");
}

bool TKxAppRegistryStorage::PathExistsInt(const String& Path) {
  TRegistry Reg(KEY_READ);
  Reg.SetRootKey(FRegRoot);
  // Only keys are looked at, so the path of a value does not count as existing unless a key has
  // the same name.
  return Reg.KeyExists(KeyOf(GetAbsPath(Path).substr(1)));
}

bool TKxAppRegistryStorage::IsFolderInt(const String& Path) { return PathExistsInt(Path); }

bool TKxAppRegistryStorage::ValueStoredInt(const String& Path) {
  TRegistry Reg(KEY_READ);
  String Name;
  return OpenValue(Reg, Path, Name);
}

void TKxAppRegistryStorage::DeleteValueInt(const String& Path) {
  TRegistry Reg;
  String Folder, Name;
  SplitKeyPath(Path, Folder, Name);
  Reg.SetRootKey(FRegRoot);
  // Opening without creating means that deleting a value from a missing folder does nothing and
  // leaves no new key behind.
  if (Reg.OpenKey(KeyOf(Folder), false)) Reg.DeleteValue(Name);
}

void TKxAppRegistryStorage::DeleteSubTreeInt(const String& Path) {
  String Folder = GetAbsPath(Path).substr(1);
  TRegistry Reg;
  Reg.SetRootKey(FRegRoot);
  if (!Folder.empty()) {
    Reg.DeleteKey(KeyOf(Folder));
    return;
  }
  // The root key itself stays (it may be the hive).
  if (!Reg.OpenKey(KeyOf(Folder), false)) return;
  // The names are collected before the first delete, since removing keys while enumerating them
  // would shift the ones still to come.
  TStringList Names;
  Reg.GetKeyNames(&Names);
  for (const String& N : Names) Reg.DeleteKey(N);
  Reg.GetValueNames(&Names);
  for (const String& N : Names) Reg.DeleteValue(N);
}

Integer TKxAppRegistryStorage::DoReadInteger(const String& Path, Integer Default) {
  TRegistry Reg(KEY_READ);
  String Name;
  if (!OpenValue(Reg, Path, Name)) return Default;
  if (Reg.GetDataType(Name) == rdInteger) return Reg.ReadInteger(Name);
  // This reopens the value through DoReadString, so a text " 12 " reads as 12. A blank text counts
  // as not stored. Other text raises EConvertError, the type that Convert can turn into the
  // default.
  String S = Trim(DoReadString(Path, String()));
  if (S.empty()) return Default;
  Integer V;
  if (!TryStrToInt(S, V)) throw EConvertError(Format(RsEKxAppStorageInvalidNumber, {Path, S}));
  return V;
}

void TKxAppRegistryStorage::DoWriteInteger(const String& Path, Integer Value) {
  TRegistry Reg;
  String Name;
  OpenForWrite(Reg, Path, Name);
  Reg.WriteInteger(Name, Value);
}

Extended TKxAppRegistryStorage::DoReadFloat(const String& Path, Extended Default) {
  TRegistry Reg(KEY_READ);
  String Name;
  if (!OpenValue(Reg, Path, Name)) return Default;
  if (Reg.GetDataType(Name) == rdBinary) {
    // A float is stored as 8 bytes; a block of any other size is refused before ReadFloat sees it.
    if (Reg.GetDataSize(Name) != Integer(sizeof(double)))
      throw EConvertError(Format(RsEKxAppStorageInvalidNumber, {Path, String("(binary)")}));
    return Reg.ReadFloat(Name);
  }
  String S = Trim(DoReadString(Path, String()));
  return S.empty() ? Default : TextToFloat(Path, S);
}

void TKxAppRegistryStorage::DoWriteFloat(const String& Path, Extended Value) {
  TRegistry Reg;
  String Name;
  OpenForWrite(Reg, Path, Name);
  if (GetStorageOptions()->GetFloatAsString())
    Reg.WriteString(Name, FloatToText(Value));
  else
    Reg.WriteFloat(Name, double(Value));
}

String TKxAppRegistryStorage::DoReadString(const String& Path, const String& Default) {
  TRegistry Reg(KEY_READ);
  String Name;
  if (!OpenValue(Reg, Path, Name)) return Default;
  switch (Reg.GetDataType(Name)) {
    case rdString:
    case rdExpandString:
      return Reg.ReadString(Name);
    case rdInteger:
      return IntToStr(Reg.ReadInteger(Name));
    default: {
      Integer N = Reg.GetDataSize(Name);
      // A negative size would turn into a huge size_t, so it is cut to 0. N is then replaced by
      // the count really read, and the bytes 0A FF come back as the text "0AFF".
      std::vector<char> Buf(size_t(std::max(N, 0)));
      N = Reg.ReadBinaryData(Name, Buf.data(), N);
      return BinaryToText(Buf.data(), N);
    }
  }
}

void TKxAppRegistryStorage::DoWriteString(const String& Path, const String& Value) {
  TRegistry Reg;
  String Name;
  OpenForWrite(Reg, Path, Name);
  Reg.WriteString(Name, Value);
}

Integer TKxAppRegistryStorage::DoReadBinary(const String& Path, void* Buf, Integer BufSize) {
  TRegistry Reg(KEY_READ);
  String Name;
  if (!OpenValue(Reg, Path, Name)) return 0;
  if (Reg.GetDataType(Name) != rdBinary) return TextToBinary(Path, Trim(DoReadString(Path, String())), Buf, BufSize);
  Integer N = Reg.GetDataSize(Name);
  // Checked before reading so that a block is not delivered in part. This is no EConvertError, so
  // the option for conversion errors does not hide it.
  if (N > BufSize) throw EKxAppStorageError(Format(RsEKxAppStorageBufferTooSmall, {Path, N, BufSize}));
  return Reg.ReadBinaryData(Name, Buf, BufSize);
}

void TKxAppRegistryStorage::DoWriteBinary(const String& Path, const void* Buf, Integer BufSize) {
  TRegistry Reg;
  String Name;
  OpenForWrite(Reg, Path, Name);
  Reg.WriteBinaryData(Name, Buf, BufSize);
}

void TKxAppRegistryStorage::EnumFolders(const String& Path, TStrings* Strings) {
  // Cleared first, so a folder without a key gives an empty list and no error.
  Strings->Clear();
  TRegistry Reg(KEY_READ);
  Reg.SetRootKey(FRegRoot);
  if (Reg.OpenKeyReadOnly(KeyOf(GetAbsPath(Path).substr(1)))) Reg.GetKeyNames(Strings);
}

void TKxAppRegistryStorage::EnumValues(const String& Path, TStrings* Strings) {
  Strings->Clear();
  TRegistry Reg(KEY_READ);
  Reg.SetRootKey(FRegRoot);
  if (Reg.OpenKeyReadOnly(KeyOf(GetAbsPath(Path).substr(1)))) Reg.GetValueNames(Strings);
}

}  // namespace kx
