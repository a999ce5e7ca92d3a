// Turns one version of a file into another with a stored list of byte
// differences (Differences, which travels in the form), whose changed and
// appended bytes are XOR-combined with a password given to Patch.
//
// The list: line 0 a title, line 1 an optional check line, line 2 the size
// of the start file, line 3 the size of the result, then one entry a line:
// "N|c" copies N - 1 bytes, skips one and writes c; a line of one character
// c copies the rest of the start file and writes c; "xxx%N" copies the
// start file up to offset N. A stored byte above 127 is written as the
// UTF-8 of its Latin-1 character (two bytes), so the list stays valid UTF-8
// through a form file; a single raw byte reads as well. The check line ("CRC32 <start> <result>", eight
// hexadecimal digits each) lets Patch refuse a wrong start file or a wrong
// password; MakeDifferences writes it.
//
// Patch builds the result in memory, checks its size (and check value) and
// only then writes the destination, through a temporary file renamed over
// it: a patch that does not fit leaves every file as it was.
#pragma once

#include <memory>
#include <vector>

#include "KxComponentBase.h"

namespace kx {
using namespace vcl;

class TKxPatchFile : public TKxComponent {
  VCL_DECLARE_CLASS(TKxPatchFile, TKxComponent)
 public:
  explicit TKxPatchFile(TComponent* AOwner);
  ~TKxPatchFile() override;

  // True when the result was written; false (nothing written) when the list
  // is empty or damaged, the start file is missing or does not fit, or the
  // result does not come out as the list says.
  bool Patch(const String& Password);
  bool IsPatchable(const String& FileName);
  bool IsPatched(const String& FileName);
  // Decodes the next stored byte of the current Patch.
  Byte Decrypt(Byte Value);
  // Why the last Patch returned false (empty after a success).
  const String& LastError() const { return FLastError; }

  // Fills List with the differences that turn OldFile into NewFile, bytes
  // encoded with Password.
  static void MakeDifferences(const String& OldFile, const String& NewFile, const String& Password, TStrings* List);
  static Cardinal Crc32(const Byte* Data, size_t Size);

  const String& GetStartFile() const { return FStartFile; }
  void SetStartFile(const String& Value) { FStartFile = Value; }
  const String& GetEndFile() const { return FEndFile; }
  void SetEndFile(const String& Value) { FEndFile = Value; }
  bool GetChangeInFile() const { return FChangeInFile; }
  void SetChangeInFile(bool Value) { FChangeInFile = Value; }
  TStrings* GetDifferences() const;
  void SetDifferences(TStrings* Value);

 private:
  bool Refuse(const String& Why);
  bool FitsSize(const String& FileName, Integer Line);
  String FStartFile;
  String FEndFile;
  bool FChangeInFile = true;
  std::unique_ptr<TStringList> FDifferences;
  String FPassword;
  Integer FKeyPos = -1;
  String FLastError;
};

}  // namespace kx
