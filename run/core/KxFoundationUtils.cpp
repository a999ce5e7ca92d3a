/*
 * Derives storage sections from component ownership, reads numbers with fixed separators, and
 * locates and loads files. The routines share no state.
 */
#include "KxFoundationUtils.h"

#include "KxAppStorage.h"
#include "SysUtils.h"
#include "vcl/Forms.h"

namespace kx {

String GetDefaultSection(TComponent* Component) {
  if (!Component) return String();
  String Name = Component->GetName();
  if (Name.empty()) Name = Component->ClassName();
  // A form ends the chain even when it has an owner. A component Grid owned by form Main gives
  // Main, the delimiter, then Grid.
  if (dynamic_cast<TCustomForm*>(Component)) return Name;
  TComponent* Owner = Component->GetOwner();
  if (!Owner || Owner == Application) return Name;
  String Section = GetDefaultSection(Owner);
  return Section.empty() ? Name : Section + KxAppStoragePathDelimiter + Name;
}

namespace {
// Value is written only on success, so both callers read their uninitialized V only after a true
// result.
bool TryStrToFloatUS(const String& S, Double& Value) {
  TFormatSettings FS;
  FS.DecimalSeparator = '.';
  FS.ThousandSeparator = ',';
  Extended E;
  if (!TryStrToFloat(Trim(S), E, FS)) return false;
  Value = Double(E);
  return true;
}
}  // namespace

Double StrToFloatUS(const String& S) {
  Double V;
  if (!TryStrToFloatUS(S, V)) throw EConvertError("'" + S + "' is not a valid floating point value");
  return V;
}

Double StrToFloatUSDef(const String& S, Double Default) {
  Double V;
  return TryStrToFloatUS(S, V) ? V : Default;
}

String FindInPath(const String& FileName, const String& Paths) {
  if (FileName.empty() || FileExists(FileName)) return FileName;
  // Any folder part is dropped for the search: sub/a.txt is looked up as a.txt in each folder.
  String Name = ExtractFileName(FileName);
  size_t Start = 0;
  while (Start <= Paths.size()) {
    size_t End = Paths.find_first_of(";:", Start);
    if (End == String::npos) End = Paths.size();
    String Dir = Trim(Paths.substr(Start, End - Start));
    if (!Dir.empty()) {
      String Candidate = IncludeTrailingPathDelimiter(Dir) + Name;
      if (FileExists(Candidate)) return Candidate;
    }
    // Steps past the separator; after the last folder Start becomes size + 1, which ends the loop.
    Start = End + 1;
  }
  return FileName;
}

String LoadTextFile(const String& FileName) {
  TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
  String Text;
  Int64 Size = Stream.Size();
  // An empty file skips the read and gives an empty text.
  if (Size > 0) {
    Text.resize(size_t(Size));
    Stream.ReadBuffer(Text.data(), Size);
  }
  return Text;
}

}  // namespace kx
