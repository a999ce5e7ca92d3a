// INI files: a file read, written back by UpdateFile and read again must give
// the same sections, keys and values.
#include <memory>

#include "FuzzSupport.h"
#include "IniFiles.h"
#include "IniFiles.internal.h"

using namespace kxfuzz;

namespace {
// Flattens the file into one text, fetching each listed key a second time through ReadString, so
// that listing and lookup are both compared. The default marks a key that is listed but not found.
String Contents(TMemIniFile& Ini) {
  auto Sections = std::make_unique<TStringList>();
  auto Values = std::make_unique<TStringList>();
  Ini.ReadSections(Sections.get());
  String R = Dump(Sections.get());
  for (Integer I = 0; I < Sections->Count(); ++I) {
    Ini.ReadSectionValues(Sections->Strings(I), Values.get());
    R += Dump(Values.get());
    for (Integer K = 0; K < Values->Count(); ++K) {
      String Key = Values->Names(K);
      R += "<" + Ini.ReadString(Sections->Strings(I), Key, "\x01missing") + ">";
    }
  }
  return R;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const String Name = TempDir() + "fuzz.ini";
  if (detail::WriteFileAtomically(Name, Input(Data, Size), 0600) != 0) std::abort();
  String First;
  try {
    TMemIniFile Ini(Name);
    // Taken before UpdateFile, so it shows what the input itself was read as.
    First = Contents(Ini);
    Ini.UpdateFile();
  } catch (Exception&) {
    return 0;
  }
  // Outside the try block: an exception while reading the rewritten file is not swallowed but ends
  // the run.
  TMemIniFile Again(Name);
  ExpectSame("ini file -> UpdateFile -> ini file", First, Contents(Again));
  return 0;
}
