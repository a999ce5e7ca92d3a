#include "KxPatchFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "KxNonVisualConst.h"
#include "SysUtils.h"

namespace kx {

VCL_CLASS_EX(TKxPatchFile, TKxComponent, &DefaultFactory<TKxPatchFile>, {
  using P = TKxPatchFile;
  Published<P>(Rec)
      .Prop("StartFile", &P::GetStartFile, &P::SetStartFile)
      .Prop("EndFile", &P::GetEndFile, &P::SetEndFile)
      .Prop("ChangeInFile", &P::GetChangeInFile, &P::SetChangeInFile).Default(1)
      .Prop("Differences", &P::GetDifferences, &P::SetDifferences);
})

namespace {

std::vector<Byte> ReadWholeFile(const String& FileName) {
  TFileStream F(FileName, fmOpenRead | fmShareDenyWrite);
  std::vector<Byte> Data(size_t(F.Size()));
  if (!Data.empty()) F.ReadBuffer(Data.data(), Integer(Data.size()));
  return Data;
}

// Reads "CRC32 <start> <result>"; false when the line is no check line.
bool ParseCheckLine(const String& Line, Cardinal& Start, Cardinal& Result) {
  unsigned A = 0, B = 0;
  char Tail = 0;
  if (std::sscanf(Line.c_str(), "CRC32 %8x %8x%c", &A, &B, &Tail) != 2) return false;
  Start = A;
  Result = B;
  return true;
}

// A stored byte at L[At]: the byte itself, or a byte above 127 written as
// the two UTF-8 bytes of its Latin-1 character, which is how such a byte
// comes back from a form file (whose strings are UTF-8) and how
// MakeDifferences writes it. Len is the number of bytes it takes.
Byte StoredByte(const String& L, size_t At, size_t& Len) {
  const Byte B = Byte(L[At]);
  if ((B == 0xC2 || B == 0xC3) && At + 1 < L.size() && (Byte(L[At + 1]) & 0xC0) == 0x80) {
    Len = 2;
    return Byte(((B & 0x1F) << 6) | (Byte(L[At + 1]) & 0x3F));
  }
  Len = 1;
  return B;
}

// A byte as list text: plain up to 127, above it the UTF-8 of its Latin-1
// character, so the list is valid UTF-8 and survives a form file.
String ByteText(Byte B) {
  if (B < 0x80) return String(1, Char(B));
  return String{Char(0xC0 | (B >> 6)), Char(0x80 | (B & 0x3F))};
}

// A line that holds just one stored byte (an append entry).
bool IsOneStoredByte(const String& L) {
  if (L.size() == 1) return true;
  size_t Len = 0;
  return L.size() == 2 && (StoredByte(L, 0, Len), Len == 2);
}

}  // namespace

Cardinal TKxPatchFile::Crc32(const Byte* Data, size_t Size) {
  Cardinal C = 0xFFFFFFFFu;
  for (size_t I = 0; I < Size; ++I) {
    C ^= Data[I];
    for (int K = 0; K < 8; ++K) C = (C >> 1) ^ (0xEDB88320u & (0u - (C & 1u)));
  }
  return ~C;
}

TKxPatchFile::TKxPatchFile(TComponent* AOwner) : TKxComponent(AOwner), FDifferences(new TStringList) {}

TKxPatchFile::~TKxPatchFile() = default;

TStrings* TKxPatchFile::GetDifferences() const { return FDifferences.get(); }
void TKxPatchFile::SetDifferences(TStrings* Value) { FDifferences->Assign(Value); }

Byte TKxPatchFile::Decrypt(Byte Value) {
  if (FPassword.empty()) return Value;
  if (++FKeyPos >= Integer(FPassword.size())) FKeyPos = 0;
  return Byte(Value ^ Byte(FPassword[size_t(FKeyPos)]));
}

bool TKxPatchFile::Refuse(const String& Why) {
  FLastError = Format(RsEPatchDoesNotFit, {FStartFile, Why});
  return false;
}

bool TKxPatchFile::Patch(const String& Password) {
  FKeyPos = -1;
  FPassword = Password;
  FLastError.clear();
  if (FDifferences->Count() == 0) return Refuse("the difference list is empty");
  if (FStartFile.empty() || !FileExists(FStartFile)) return Refuse("the file does not exist");
  const std::vector<Byte> Src = ReadWholeFile(FStartFile);
  if (FDifferences->Count() < 4) return Refuse("the difference list has no sizes");
  if (StrToInt(FDifferences->Strings(2)) != Int64(Src.size())) return Refuse("its size differs from the list's");
  const Int64 ResultSize = StrToInt(FDifferences->Strings(3));
  Cardinal StartCheck = 0, ResultCheck = 0;
  const bool Checked = ParseCheckLine(FDifferences->Strings(1), StartCheck, ResultCheck);
  if (Checked && Crc32(Src.data(), Src.size()) != StartCheck) return Refuse("its check value differs from the list's");

  std::vector<Byte> Out;
  Out.reserve(size_t(ResultSize > 0 ? ResultSize : 0));
  size_t Pos = 0;
  for (Integer I = 4; I < FDifferences->Count(); ++I) {
    const String L = FDifferences->Strings(I);
    const size_t Bar = L.find('|');
    if (L.size() > 2 && Bar != String::npos) {
      const Int64 N = StrToInt(L.substr(0, Bar));
      if (N < 1 || Bar + 1 >= L.size() || Pos + size_t(N) > Src.size())
        return Refuse(Format("entry %d reaches past the end of the file", {I}));
      Out.insert(Out.end(), Src.begin() + Pos, Src.begin() + Pos + size_t(N - 1));
      Pos += size_t(N);
      size_t Len = 0;
      Out.push_back(Decrypt(StoredByte(L, Bar + 1, Len)));
    } else if (IsOneStoredByte(L)) {
      if (Out.size() < Src.size()) Out.insert(Out.end(), Src.begin() + Out.size(), Src.end());
      Pos = Src.size();
      size_t Len = 0;
      Out.push_back(Decrypt(StoredByte(L, 0, Len)));
    } else if (L.size() > 3 && L.find('%') == 3) {
      const Int64 N = StrToInt(L.substr(4));
      if (N < Int64(Pos) || N > Int64(Src.size()))
        return Refuse(Format("entry %d copies up to an offset outside the file", {I}));
      Out.insert(Out.end(), Src.begin() + Pos, Src.begin() + size_t(N));
      Pos = size_t(N);
    }
  }
  if (Int64(Out.size()) != ResultSize) return Refuse("the result does not have the size the list gives");
  if (Checked && Crc32(Out.data(), Out.size()) != ResultCheck)
    return Refuse("the result does not have the list's check value (a wrong password?)");

  // Written beside the destination and renamed over it, so the destination
  // is either the old file or the whole result.
  String Dest = FChangeInFile ? FStartFile : FEndFile;
  if (Dest.empty()) return Refuse("there is no file to write the result to");
  // Through a symbolic link the file it names is replaced, not the link.
  if (char* Real = realpath(Dest.c_str(), nullptr)) {
    Dest = Real;
    free(Real);
  }
  const String Temp = Dest + ".kxpatch-" + IntToStr(Integer(getpid()));
  try {
    {
      TFileStream F(Temp, fmCreate);
      if (!Out.empty()) F.WriteBuffer(Out.data(), Integer(Out.size()));
    }
    // The result keeps the permissions of the file it replaces (or of the
    // start file), so a patched program still runs.
    struct stat St {};
    if (stat(Dest.c_str(), &St) == 0 || stat(FStartFile.c_str(), &St) == 0) chmod(Temp.c_str(), St.st_mode & 07777);
  } catch (...) {
    DeleteFile(Temp);
    throw;
  }
  if (std::rename(Temp.c_str(), Dest.c_str()) != 0) {
    DeleteFile(Temp);
    throw EInOutError(Format("Cannot replace %s", {Dest}));
  }
  return true;
}

bool TKxPatchFile::FitsSize(const String& FileName, Integer Line) {
  if (!FileExists(FileName) || FDifferences->Count() < 4) return false;
  Int64 Size;
  {
    TFileStream F(FileName, fmOpenRead | fmShareDenyNone);
    Size = F.Size();
  }
  return StrToInt(FDifferences->Strings(Line)) == Size;
}

bool TKxPatchFile::IsPatchable(const String& FileName) { return FitsSize(FileName, 2); }
bool TKxPatchFile::IsPatched(const String& FileName) { return FitsSize(FileName, 3); }

void TKxPatchFile::MakeDifferences(const String& OldFile, const String& NewFile, const String& Password,
                                   TStrings* List) {
  const std::vector<Byte> A = ReadWholeFile(OldFile), B = ReadWholeFile(NewFile);
  Integer Key = -1;
  auto Encode = [&](Byte C) {
    if (Password.empty()) return ByteText(C);
    if (++Key >= Integer(Password.size())) Key = 0;
    return ByteText(Byte(C ^ Byte(Password[size_t(Key)])));
  };
  TStringsUpdate U(List);
  List->Clear();
  List->Add("Differences of " + ExtractFileName(OldFile) + " and " + ExtractFileName(NewFile));
  char Check[40];
  std::snprintf(Check, sizeof Check, "CRC32 %.8X %.8X", unsigned(Crc32(A.data(), A.size())),
                unsigned(Crc32(B.data(), B.size())));
  List->Add(Check);
  List->Add(IntToStr(Int64(A.size())));
  List->Add(IntToStr(Int64(B.size())));
  const size_t Common = std::min(A.size(), B.size());
  size_t Pos = 0;
  for (size_t I = 0; I < Common; ++I) {
    if (A[I] == B[I]) continue;
    List->Add(IntToStr(Int64(I - Pos + 1)) + "|" + Encode(B[I]));
    Pos = I + 1;
  }
  if (B.size() > A.size()) {
    for (size_t I = A.size(); I < B.size(); ++I) List->Add(Encode(B[I]));
  } else if (Pos < B.size()) {
    List->Add("CPY%" + IntToStr(Int64(B.size())));
  }
}

}  // namespace kx
