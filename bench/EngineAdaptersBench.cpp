// A script searching an engine table through the engine bindings against
// the same loop in C++ on the same table: 100,000 FindKey calls on the
// primary index of a table of 100,000 records, each followed by a read of a
// text field, and a range of ten keys set and counted 20,000 times. Prints
// both times and the ratios (script / C++, processor time).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "CpuClock.h"
#include "KxInterpreter.h"
#include "KxInterpreter_DBTables.h"
#include "KxInterpreter_Db.h"
#include "KxInterpreter_all.h"
#include "db/DBTables.h"

using namespace kx;

namespace {

// Not constants, because main may replace them from the command line before the table is filled
// and the scripts are built.
int Records = 100000;
int Finds = 100000;
int Ranges = 20000;

// Creates Id values 0 to Records - 1 without gaps, which lets both loops compute keys that exist.
// Names repeat every 977 records: record 1000 gets "N23". One transaction spans all the appends,
// so they are not committed one by one.
void Fill(TTable& T) {
  T.FieldDefs()->Add("Id", ftInteger, 0, true);
  T.FieldDefs()->Add("Name", ftString, 20);
  T.IndexDefs()->Add("", "Id", {ixPrimary, ixUnique});
  T.CreateTable();
  T.Open();
  T.Database()->StartTransaction();
  for (int I = 0; I < Records; ++I) T.AppendRecord({I, "N" + std::to_string(I % 977)});
  T.Database()->Commit();
}

// The stride scatters the lookups instead of walking the index in order: I = 13 gives 102,947 mod
// 100,000 = 2,947. With the default counts the product peaks at 791,892,081, which fits an int.
// The summed text lengths are the result checked against the script's.
Int64 CppFinds(TTable& T) {
  Int64 S = 0;
  for (int I = 0; I < Finds; ++I)
    if (T.FindKey({Variant(Integer((I * 7919) % Records))})) S += Int64(T.FieldByName("Name")->GetAsString().size());
  return S;
}

Int64 CppRanges(TTable& T) {
  Int64 S = 0;
  for (int I = 0; I < Ranges; ++I) {
    Integer Lo = (I * 97) % Records;
    // Both ends are inclusive, so a range holds ten keys, or fewer at the end of the table: Lo =
    // 99,995 would match five.
    T.SetRange({Variant(Lo)}, {Variant(Lo + 9)});
    S += T.RecordCount();
  }
  // The table is shared with the script run that follows, so the last range must not stay on it.
  T.CancelRange();
  return S;
}

// Runs Source on the caller's own table object, so script and C++ search the same data. Only Run
// is timed; creating the program and setting its source are not.
double ScriptSeconds(TTable& T, const String& Source, Int64& Result) {
  TKxInterpreterProgram P(nullptr);
  P.SetOnGetValue([&](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
    // Answers the one name the host supplies, ignoring case; for other names Done is left as it
    // came.
    if (SameText(Id, "HostTable")) V = O2V(&T), Done = true;
  });
  P.SetSource(Source);
  double S = Seconds([&] { P.Run(); }, 2);
  Result = P.Value().AsInt64();
  return S;
}

}  // namespace

// Optional arguments: the record count, the FindKey count and the range count.
int main(int Argc, char** Argv) {
  if (Argc > 1) Records = std::atoi(Argv[1]);
  if (Argc > 2) Finds = std::atoi(Argv[2]);
  if (Argc > 3) Ranges = std::atoi(Argv[3]);
  // The adapters must be registered before a script runs, since the sources use TTable and its
  // methods.
  RegisterKxInterpreterAdapters(GlobalKxInterpreterAdapter());
  KxInterpreter_Db::RegisterKxInterpreterAdapter(GlobalKxInterpreterAdapter());
  KxInterpreter_DBTables::RegisterKxInterpreterAdapter(GlobalKxInterpreterAdapter());

  // mkdtemp overwrites the X's in place, so Dir holds the real directory name afterwards.
  std::string Dir = "/tmp/kx-engineadapters-XXXXXX";
  if (!mkdtemp(Dir.data())) return 1;
  {
    // The enclosing block destroys the table, then the database, before their directory is
    // removed.
    TDatabase Db(nullptr);
    Db.SetDatabaseName("EngineAdaptersBench");
    Db.SetDirectory(Dir);
    Db.Open();
    TTable T(nullptr);
    T.SetDatabaseName("EngineAdaptersBench");
    T.SetTableName("items");
    Fill(T);

    // The counts are pasted into the scripts as literals, so the loops match the C++ ones: by
    // default the first reads "for I := 0 to 100000 - 1".
    const String N = IntToStr(Records), F = IntToStr(Finds), R = IntToStr(Ranges);
    struct TCase {
      const char* Name;
      Int64 (*Cpp)(TTable&);
      String Source;
    } const Cases[] = {
        {"FindKey + FieldByName('Name').AsString", &CppFinds,
         "var T: TTable; I: Integer; S: Int64; begin T := HostTable; S := 0;"
         " for I := 0 to " + F + " - 1 do if T.FindKey([(I * 7919) mod " + N + "]) then"
         " S := S + Length(T.FieldByName('Name').AsString); Result := S; end"},
        {"SetRange + RecordCount", &CppRanges,
         "var T: TTable; I, Lo: Integer; S: Int64; begin T := HostTable; S := 0;"
         " for I := 0 to " + R + " - 1 do begin Lo := (I * 97) mod " + N + "; T.SetRange([Lo], [Lo + 9]);"
         " S := S + T.RecordCount; end; T.CancelRange; Result := S; end"},
    };
    std::printf("%d records\n%-40s %12s %12s %8s\n", Records, "", "script (s)", "C++ (s)", "ratio");
    for (const TCase& C : Cases) {
      Int64 CppSum = 0, Sum = 0;
      const double Cpp = Seconds([&] { CppSum = C.Cpp(T); }, 2);
      const double S = ScriptSeconds(T, C.Source, Sum);
      // A C++ time of zero prints a ratio of 0.00 instead of dividing by it.
      std::printf("%-40s %12.4f %12.4f %8.2f\n", C.Name, S, Cpp, Cpp > 0 ? S / Cpp : 0.0);
      // Different sums mean the two sides did different work, so the ratio says nothing; this is
      // reported, but the exit code stays 0.
      if (Sum != CppSum)
        std::printf("  results differ: script %lld, C++ %lld\n", static_cast<long long>(Sum),
                    static_cast<long long>(CppSum));
      std::fflush(stdout);
    }
  }
  std::filesystem::remove_all(Dir);
  return 0;
}
