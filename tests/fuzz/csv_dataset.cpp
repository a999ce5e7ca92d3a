// The CSV dataset: a file opened (with its header defining the fields),
// exported and opened again must give the same fields and values. The first
// byte picks the options.
#include <memory>

#include "FuzzSupport.h"
#include "IniFiles.internal.h"
#include "KxCsvData.h"

using namespace kxfuzz;
using namespace kx;

namespace {
// Checks that a CSV dataset survives export and reopening. The input after the first byte becomes
// a file, which is opened, dumped to text and exported; the copy is opened with the same options
// and its dump must match. Bits 0, 1 and 2 of Flags select extended headers, the ';' separator and
// case-insensitivity, so 5 sets the first and last.
std::unique_ptr<TKxCsvDataSet> OpenFile(const String& Name, uint8_t Flags, const String& FieldDef) {
  auto D = std::make_unique<TKxCsvDataSet>(nullptr);
  D->SetFileName(Name);
  D->SetSavesChanges(false);
  D->SetExtendedHeaderInfo(Flags & 1);
  if (Flags & 2) D->SetSeparator(';');
  D->SetCaseInsensitive(Flags & 4);
  if (!FieldDef.empty()) D->SetCsvFieldDef(FieldDef);
  D->Open();
  return D;
}

String Contents(TKxCsvDataSet& D) {
  String R = "def " + D.GetCsvFieldDef() + "\n";
  TFields* F = D.Fields();
  for (Integer I = 0; I < F->Count(); ++I) R += F->Fields(I)->FieldName() + "|";
  R += "\n";
  // Nulls print without brackets, so a null, an empty string "[]" and the literal text "[<null>]"
  // stay distinct.
  for (D.First(); !D.Eof(); D.Next()) {
    for (Integer I = 0; I < F->Count(); ++I) {
      TField* Fd = F->Fields(I);
      R += Fd->IsNull() ? String("<null>") : "[" + Fd->AsString() + "]";
    }
    R += "\n";
  }
  return R;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  const uint8_t Flags = Data[0];
  const String Name = TempDir() + "in.csv", Copy = TempDir() + "out.csv";
  if (detail::WriteFileAtomically(Name, Input(Data + 1, Size - 1), 0600) != 0) std::abort();
  String First, Def;
  try {
    auto D = OpenFile(Name, Flags, String());
    First = Contents(*D);
    Def = D->GetCsvFieldDef();
    D->ExportCsvFile(Copy);
  } catch (Exception&) {
    return 0;
  }
  std::unique_ptr<TKxCsvDataSet> Again;
  try {
    // Without extended headers, the copy is given the first dataset's field definition.
    Again = OpenFile(Copy, Flags, (Flags & 1) ? String() : Def);
  } catch (Exception& E) {
    Fail("an exported file does not open again", E.Message());
  }
  ExpectSame("csv file -> export -> csv file", First, Contents(*Again));
  return 0;
}
