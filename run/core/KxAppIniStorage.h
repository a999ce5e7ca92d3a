// Application storage in an INI file.
//
// Layout. Every folder is one section, named by the folder's path below the
// storage's root with '\' between the parts; its values are the section's
// entries. Values in the root folder go into DefaultSection (writing one
// without a default section raises EKxAppStorageError). Example, for the
// values "\Forms\Main\Left" = 10, "\Forms\Main\Caption" = " Editor " and
// "\Count" = 2 with the default section "Version":
//
//   [Forms\Main]
//   Left=10
//   Caption=" Editor "
//
//   [Version]
//   Count=2
//
// Numbers are written in decimal, floats with '.' and as many digits as they
// need to read back unchanged, byte blocks as upper-case hexadecimal pairs,
// Booleans, enumerations, sets and dates as the storage options say.
//
// Texts that the format would change are written in double quotes: those
// with blanks at either end, those starting with '"' and those holding
// control characters. Inside the quotes \\, \", \n, \r, \t and \xHH stand
// for the backslash, the quote, the line breaks, the tab and any other byte;
// any other backslash is itself. A text without quotes is read as it stands.
//
// Names (section parts and entry names) may hold any character: the ones the
// format cannot keep are written as %HH (the byte in hexadecimal): '%'
// itself, control characters, '[' and ']' in section names, '=' in entry
// names, ';', '#' or '[' at the start of an entry name, and blanks at either
// end of a name. Names compare without regard to case.
//
// Comments and the order of what is in the file are kept when it is written
// back. The file is UTF-8 text.
#pragma once

#include "KxAppStorage.h"

namespace vcl {
class TMemIniFile;
}

namespace kx {

class TKxAppIniStorageOptions : public TKxCustomAppStorageOptions {
  VCL_DECLARE_CLASS(TKxAppIniStorageOptions, TKxCustomAppStorageOptions)
 public:
  TKxAppIniStorageOptions() = default;
};

class TKxCustomAppIniStorage : public TKxCustomAppMemoryFileStorage {
  VCL_DECLARE_CLASS(TKxCustomAppIniStorage, TKxCustomAppMemoryFileStorage)
 public:
  explicit TKxCustomAppIniStorage(TComponent* AOwner);
  ~TKxCustomAppIniStorage() override;

  // The section of the values in the root folder.
  const String& GetDefaultSection() const { return FDefaultSection; }
  void SetDefaultSection(const String& Value) { FDefaultSection = Value; }

  void EnumFolders(const String& Path, TStrings* Strings) override;
  void EnumValues(const String& Path, TStrings* Strings) override;

 protected:
  TKxAppStorageOptionsClass GetStorageOptionsClass() const override;
  bool IsFolderInt(const String& Path) override;
  bool PathExistsInt(const String& Path) override;
  bool ValueStoredInt(const String& Path) override;
  void DeleteValueInt(const String& Path) override;
  void DeleteSubTreeInt(const String& Path) override;
  String DoReadString(const String& Path, const String& Default) override;
  void DoWriteString(const String& Path, const String& Value) override;
  void ClearContent() override;
  void LoadContent(const String& Text) override;
  String SaveContent() override;

 private:
  // The encoded section and entry name of an absolute value path; false
  // when the value lies in the root and there is no default section.
  bool Locate(const String& Path, String& Section, String& Key) const;
  // The encoded section of an absolute folder path (empty for the root).
  String FolderSection(const String& Path) const;
  std::vector<String> Sections() const;
  // The section or key of the file that the storage's own spelling names: a
  // file written elsewhere may escape its names differently.
  String ActualSection(const String& Section) const;
  String ActualKey(const String& Section, const String& Key) const;

  std::unique_ptr<TMemIniFile> FIniFile;
  String FDefaultSection;
};

class TKxAppIniFileStorage : public TKxCustomAppIniStorage {
  VCL_DECLARE_CLASS(TKxAppIniFileStorage, TKxCustomAppIniStorage)
 public:
  explicit TKxAppIniFileStorage(TComponent* AOwner) : TKxCustomAppIniStorage(AOwner) {}
};

}  // namespace kx
