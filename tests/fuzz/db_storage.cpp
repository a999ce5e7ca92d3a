// The dataset storage against the INI storage: the same random writes,
// reads, tests and deletions on both must give the same answers. A setting
// the dataset's fields cannot hold must be refused (and only such a one),
// leaving the table as it was.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <type_traits>
#include <vector>

#include "FuzzSupport.h"
#include "KxAppDBStorage.h"
#include "KxAppIniStorage.h"
#include "KxMemoryDataset.h"

using namespace kxfuzz;
using namespace kx;

namespace {

constexpr size_t SectionSize = 30, KeySize = 12, ValueSize = 40;
const String Missing = "\x01" "missing";  // the default of reads

// Names that meet: case variants, prefixes of each other, blanks, letters
// beyond ASCII; now and then one made of the input's bytes.
const char* const Parts[] = {"A", "a", "B", "Grid", "GRID", "GridX", "Cols", "x y", "ü", "Ü", "_", "1"};

String Name(FuzzedDataProvider& P) {
  if (P.ConsumeIntegralInRange(0, 7) == 0) return P.ConsumeRandomLengthString(16);
  return Parts[P.ConsumeIntegralInRange<size_t>(0, std::size(Parts) - 1)];
}

// Folder parts (Min to 3) joined by the path delimiter.
String Folder(FuzzedDataProvider& P, int Min) {
  String R;
  const int N = P.ConsumeIntegralInRange(Min, 3);
  for (int I = 0; I < N; ++I) R += (I ? "\\" : "") + Name(P);
  return R;
}

struct TPair {
  TKxAppIniFileStorage Ini{nullptr};
  TKxMemoryData Table{nullptr};
  TDataSource Source{nullptr};
  TKxAppDBStorage Db{nullptr};
  TPair() {
    Ini.SetFlushOnDestroy(false);
    Db.SetFlushOnDestroy(false);
    Table.FieldDefs()->Add("Section", ftString, Integer(SectionSize));
    Table.FieldDefs()->Add("KeyName", ftString, Integer(KeySize));
    Table.FieldDefs()->Add("Value", ftString, Integer(ValueSize));
    Table.Open();
    Source.SetDataSet(&Table);
    Db.SetDataSource(&Source);
    Db.SetSectionField("Section");
    Db.SetKeyField("KeyName");
    Db.SetValueField("Value");
  }
};

String TableText(TKxMemoryData& T) {
  String R;
  for (T.First(); !T.Eof(); T.Next())
    R += "[" + T.Fields()->Fields(0)->AsString() + "|" + T.Fields()->Fields(1)->AsString() + "|" +
         T.Fields()->Fields(2)->AsString() + "]\n";
  return R;
}

void Same(const char* What, const String& Path, const String& Ini, const String& Db) {
  if (Ini != Db) Mismatch((String(What) + " " + Path).c_str(), Ini, Db);
}

// The parts of a path as storages split it: parts between delimiters, "."
// and empty ones dropped, ".." going up.
std::vector<String> Split(const String& Path) {
  std::vector<String> Parts;
  size_t I = 0;
  while (I <= Path.size()) {
    size_t J = Path.find('\\', I);
    if (J == String::npos) J = Path.size();
    const String Part = Path.substr(I, J - I);
    if (Part == "..") {
      if (!Parts.empty()) Parts.pop_back();
    } else if (!Part.empty() && Part != ".") {
      Parts.push_back(Part);
    }
    I = J + 1;
  }
  return Parts;
}

// Whether the dataset's fields hold a setting: no part longer than its
// field or holding a NUL.
bool FitsTable(const String& Path, const String& Value) {
  const std::vector<String> Parts = Split(Path);
  String Section;
  const String Key = Parts.empty() ? String() : Parts.back();
  for (size_t K = 0; K + 1 < Parts.size(); ++K) Section += (K ? "\\" : "") + Parts[K];
  auto Fits = [](const String& T, size_t Size) { return T.find('\0') == String::npos && T.size() <= Size; };
  return Fits(Section, SectionSize) && Fits(Key, KeySize) && Fits(Value, ValueSize);
}

// Writes to both; the dataset storage must refuse exactly what its fields
// cannot hold (Text: the value as stored), and leave the table as it was.
bool Write(TPair& S, const String& Path, const String& Text, const std::function<void(TKxCustomAppStorage&)>& W) {
  const String Before = TableText(S.Table);
  bool Refused = false;
  try {
    W(S.Db);
  } catch (EKxAppDBStorageError&) {
    Refused = true;
  }
  const bool Fits = FitsTable(Path, Text);
  if (Refused && Fits) Fail("a setting that fits was refused", Path + " = " + Text);
  if (!Refused && !Fits) Fail("a setting that does not fit was stored", Path + " = " + Text);
  if (Refused) {
    ExpectSame("the table after a refused write", Before, TableText(S.Table));
    return false;
  }
  W(S.Ini);
  return true;
}

// A typed read of the INI storage as text; one that cannot convert what is
// stored answers the default, as the dataset storage does.
template <class T, class F>
String Read(F R, T Default) {
  T V;
  try {
    V = R();
  } catch (EConvertError&) {
    V = Default;
  }
  if constexpr (std::is_integral_v<T>)
    return IntToStr(V);
  else
    return FloatToStr(V);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  FuzzedDataProvider P(Data, Size);
  TPair S;
  std::set<String> Paths;
  while (P.remaining_bytes() > 0) {
    const int Op = P.ConsumeIntegralInRange(0, 9);
    const String Path = Folder(P, 1) + "\\" + Name(P);
    const String Dir = Folder(P, 0);
    // A value in the root needs the INI storage's default section: left out.
    if (Split(Path).size() < 2) continue;
    switch (Op) {
      case 0:
      case 1: {
        const String Value = P.ConsumeRandomLengthString(ValueSize + 8);
        Write(S, Path, Value, [&](TKxCustomAppStorage& St) { St.WriteString(Path, Value); });
        Paths.insert(Path);
        break;
      }
      case 2: {
        const Integer V = P.ConsumeIntegral<Integer>();
        Write(S, Path, IntToStr(V), [&](TKxCustomAppStorage& St) { St.WriteInteger(Path, V); });
        Paths.insert(Path);
        break;
      }
      case 3: {
        const Integer Def = P.ConsumeIntegral<Integer>();
        // Text that is no integer: the INI storage raises, the dataset
        // storage gives the default.
        // The INI storage reads an integer after blanks and control
        // characters around it ("\x04 1"), the dataset storage takes no
        // such text for one: compared only without them.
        const String Text = S.Db.ReadString(Path, Missing);
        if (Text != Trim(Text)) break;
        Same(("ReadInteger of [" + S.Ini.ReadString(Path, Missing) + "] [" + Text + "]").c_str(), Path,
             Read([&] { return S.Ini.ReadInteger(Path, Def); }, Def), IntToStr(S.Db.ReadInteger(Path, Def)));
        break;
      }
      case 4:
        S.Db.DeleteValue(Path);
        S.Ini.DeleteValue(Path);
        break;
      case 5:
        if (Dir.empty() && P.ConsumeBool()) break;  // the root now and then only
        S.Db.DeleteSubTree(Dir);
        S.Ini.DeleteSubTree(Dir);
        break;
      case 6:
        Same("ValueStored", Path, S.Ini.ValueStored(Path) ? "yes" : "no", S.Db.ValueStored(Path) ? "yes" : "no");
        break;
      case 7:
        Same("PathExists", Dir, S.Ini.PathExists(Dir) ? "yes" : "no", S.Db.PathExists(Dir) ? "yes" : "no");
        break;
      case 8: {
        const double V = P.ConsumeFloatingPoint<double>();
        if (!Write(S, Path, "0", [&](TKxCustomAppStorage& St) { St.WriteFloat(Path, V); })) break;
        Paths.insert(Path);
        // The dataset storage keeps a float exactly; the INI storage's text
        // holds 15 significant digits.
        const double Db = double(S.Db.ReadFloat(Path, 0));
        double Ini = 0;
        try {
          Ini = double(S.Ini.ReadFloat(Path, 0));
        } catch (EConvertError&) {
        }
        if (Db != V && !(std::isnan(Db) && std::isnan(V)))
          Mismatch(("ReadFloat from the dataset " + Path).c_str(), FloatToStrF(V, ffGeneral, 18, 0),
                   FloatToStrF(Db, ffGeneral, 18, 0));
        if (std::isfinite(V) && !(std::fabs(Ini - V) <= 1e-14 * std::fabs(V)))
          Mismatch(("ReadFloat from the INI storage " + Path).c_str(), FloatToStrF(V, ffGeneral, 18, 0),
                   FloatToStrF(Ini, ffGeneral, 18, 0));
        break;
      }
      default:
        Same("ReadString", Path, S.Ini.ReadString(Path, Missing), S.Db.ReadString(Path, Missing));
        break;
    }
  }
  for (const String& Path : Paths)
    Same("ReadString at the end", Path, S.Ini.ReadString(Path, Missing), S.Db.ReadString(Path, Missing));
  return 0;
}
