// Settings files in the INI format.
//
//   ; comment (also '#')
//   [Section]
//   Key=Value
//
// Section and key names compare without regard to case (TMemIniFile can be
// made case-sensitive). Names and values are trimmed of surrounding blanks;
// quotes around a value are part of it. When a key appears twice in a
// section the first one counts; a section that appears twice is one section.
// Lines that are not entries (comments, blank lines, text before the first
// section) are kept when the file is written back, and entries keep their
// order. New keys go after the last entry of their section, new sections at
// the end. Text is UTF-8 (a leading byte-order mark is kept); the file's line
// ends are kept.
//
// Files are replaced atomically: the new content goes to a temporary file in
// the same folder that is then renamed over the old one, so a failed write
// leaves the old file whole. A file that cannot be written raises
// EIniFileException naming it. Names with line breaks, sections containing
// ']', keys containing '=' or starting with '[', ';' or '#', and values with
// line breaks cannot be stored in the format and raise EIniFileException
// without changing anything.
//
// Numbers and dates: integers are written in decimal and read in decimal or
// hexadecimal ("$1F", "0x1F"); booleans are written 1/0 and read as any
// integer (0 is false); floats always use '.' as the decimal separator and are
// written with as many digits as they need to read back unchanged; dates and
// times use the global FormatSettings. A value that does not convert reads as
// the default.
#pragma once

#include <memory>

#include "System.h"

namespace vcl {

class TStrings;
class TStream;
class TIniDocument;

class TCustomIniFile : public TObject {
  VCL_DECLARE_CLASS(TCustomIniFile, TObject)
 public:
  explicit TCustomIniFile(const String& FileName) : FFileName(FileName) {}
  ~TCustomIniFile() override;
  const String& FileName() const { return FFileName; }

  // Whoever keeps the object without owning it asks to be told of its end:
  // Handler runs once as the object is destroyed, when only its address is
  // left, and may only forget it. The number returned takes the handler
  // back (a number already used or taken back does nothing).
  using TFreeHandler = std::function<void(TCustomIniFile* Sender)>;
  Integer AddFreeNotification(TFreeHandler Handler);
  void RemoveFreeNotification(Integer Id);

  virtual String ReadString(const String& Section, const String& Ident, const String& Default) = 0;
  virtual void WriteString(const String& Section, const String& Ident, const String& Value) = 0;
  virtual Integer ReadInteger(const String& Section, const String& Ident, Integer Default);
  virtual void WriteInteger(const String& Section, const String& Ident, Integer Value);
  virtual Int64 ReadInt64(const String& Section, const String& Ident, Int64 Default);
  virtual void WriteInt64(const String& Section, const String& Ident, Int64 Value);
  virtual bool ReadBool(const String& Section, const String& Ident, bool Default);
  virtual void WriteBool(const String& Section, const String& Ident, bool Value);
  virtual double ReadFloat(const String& Section, const String& Ident, double Default);
  virtual void WriteFloat(const String& Section, const String& Ident, double Value);
  virtual TDateTime ReadDate(const String& Section, const String& Ident, TDateTime Default);
  virtual void WriteDate(const String& Section, const String& Ident, TDateTime Value);
  virtual TDateTime ReadDateTime(const String& Section, const String& Ident, TDateTime Default);
  virtual void WriteDateTime(const String& Section, const String& Ident, TDateTime Value);
  virtual TDateTime ReadTime(const String& Section, const String& Ident, TDateTime Default);
  virtual void WriteTime(const String& Section, const String& Ident, TDateTime Value);
  // Writes the bytes stored as hexadecimal text into Value at its position
  // and returns their number (0 when the key is missing). A memory stream is
  // left positioned at the start of the new bytes, other streams after them.
  // Text that is not hexadecimal (or of odd length) raises
  // EIniFileException and writes nothing.
  virtual Integer ReadBinaryStream(const String& Section, const String& Name, TStream* Value);
  // Stores Value from its position to its end as hexadecimal text.
  virtual void WriteBinaryStream(const String& Section, const String& Name, TStream* Value);

  // Key names of Section, in file order.
  virtual void ReadSection(const String& Section, TStrings* Strings) = 0;
  // Section names, in file order.
  virtual void ReadSections(TStrings* Strings) = 0;
  // "Key=Value" lines of Section, in file order.
  virtual void ReadSectionValues(const String& Section, TStrings* Strings) = 0;
  virtual void EraseSection(const String& Section) = 0;
  virtual void DeleteKey(const String& Section, const String& Ident) = 0;
  virtual void UpdateFile() = 0;
  // True when Section has at least one key.
  virtual bool SectionExists(const String& Section);
  virtual bool ValueExists(const String& Section, const String& Ident);

 protected:
  String FFileName;

 private:
  std::vector<std::pair<Integer, TFreeHandler>> FFreeHandlers;
  Integer FLastFreeId = 0;
};

// Keeps the whole file in memory; UpdateFile writes it.
class TMemIniFile : public TCustomIniFile {
  VCL_DECLARE_CLASS(TMemIniFile, TCustomIniFile)
 public:
  // Loads FileName when it exists; raises EIniFileException when it exists
  // but cannot be read.
  explicit TMemIniFile(const String& FileName);
  ~TMemIniFile() override;

  String ReadString(const String& Section, const String& Ident, const String& Default) override;
  void WriteString(const String& Section, const String& Ident, const String& Value) override;
  void ReadSection(const String& Section, TStrings* Strings) override;
  void ReadSections(TStrings* Strings) override;
  void ReadSectionValues(const String& Section, TStrings* Strings) override;
  void EraseSection(const String& Section) override;
  void DeleteKey(const String& Section, const String& Ident) override;
  void UpdateFile() override;
  bool SectionExists(const String& Section) override;
  bool ValueExists(const String& Section, const String& Ident) override;

  void Clear();
  // The file's lines as UpdateFile would write them.
  void GetStrings(TStrings* List);
  // Replaces the content with List's lines, read as a file.
  void SetStrings(TStrings* List);
  // Points the object at another file; with Reload, replaces the content
  // with that file's.
  void Rename(const String& FileName, bool Reload);
  bool CaseSensitive() const;
  void SetCaseSensitive(bool Value);
  // True when the content changed since it was loaded or last written.
  bool Modified() const;

 private:
  std::unique_ptr<TIniDocument> FDoc;
};

// Reads the file afresh whenever it changed on disk and writes every change
// through to it at once, so several objects and processes sharing the file
// see each other's settings. A file that is missing or cannot be read
// supplies the defaults.
class TIniFile : public TCustomIniFile {
  VCL_DECLARE_CLASS(TIniFile, TCustomIniFile)
 public:
  explicit TIniFile(const String& FileName);
  ~TIniFile() override;

  String ReadString(const String& Section, const String& Ident, const String& Default) override;
  void WriteString(const String& Section, const String& Ident, const String& Value) override;
  void ReadSection(const String& Section, TStrings* Strings) override;
  void ReadSections(TStrings* Strings) override;
  void ReadSectionValues(const String& Section, TStrings* Strings) override;
  void EraseSection(const String& Section) override;
  void DeleteKey(const String& Section, const String& Ident) override;
  // Everything is written already; nothing to do.
  void UpdateFile() override {}
  bool SectionExists(const String& Section) override;
  bool ValueExists(const String& Section, const String& Ident) override;

 private:
  // Brings the copy in memory up to date with the file. With ForWriting a
  // file that exists but cannot be read raises, as writing would lose it.
  TIniDocument& Current(bool ForWriting);
  void Save();

  std::unique_ptr<TIniDocument> FDoc;
  struct TStamp {
    bool Exists = false;
    uint64_t Dev = 0, Ino = 0, Size = 0;
    int64_t MTimeSec = 0, MTimeNsec = 0;
    bool operator==(const TStamp&) const = default;
  } FStamp;
  bool FLoaded = false;
};

}  // namespace vcl
