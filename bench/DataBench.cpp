// The memory dataset and the CSV dataset at 100,000 and 1,000,000 rows:
// appending, loading, sorting, locating, filtering, and reading and writing
// a CSV file. Each case runs only a few iterations; the set-up (filling the
// table) stays outside the timed part.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "KxCsvData.h"
#include "KxMemoryDataset.h"
#include "SysUtils.h"

using namespace kx;

namespace {

// Measures bulk work on two datasets, one in memory and one backed by a CSV file, with the same
// three columns and the same generated rows. Helpers create, fill or open a table; each case then
// times one operation in its loop and keeps preparation outside the loop or between PauseTiming
// and ResumeTiming. The CSV cases write their own input file first, and release the dataset before
// deleting it. A macro at the end registers every case at both sizes with this fixed iteration
// count, which stops the library from choosing a larger one.
constexpr int Iterations = 2;

// A pseudo-random but repeatable sequence.
Integer Scramble(Integer I) { return Integer((uint32_t(I) * 2654435761u) % 1000003u); }

// The fields have to be defined before Open. The table comes back open and empty, owned by the
// caller; 20 characters are ample, as the longest name at 1,000,000 rows is "name999999".
std::unique_ptr<TKxMemoryData> NewMemTable() {
  auto T = std::make_unique<TKxMemoryData>(nullptr);
  T->FieldDefs()->Add("ID", ftInteger);
  T->FieldDefs()->Add("Name", ftString, 20);
  T->FieldDefs()->Add("Amount", ftFloat);
  T->Open();
  return T;
}

// Appends Rows records to an open table. The fields are looked up once before the loop, so the
// cost per row is that of append, three assignments and post.
void FillMem(TKxMemoryData* T, Integer Rows) {
  TDisableControls Disable(T);
  TField* Id = T->FieldByName("ID");
  TField* Name = T->FieldByName("Name");
  TField* Amount = T->FieldByName("Amount");
  for (Integer I = 0; I < Rows; ++I) {
    T->Append();
    // The IDs start 0, 427799 and stay below 1000003, so they do not arrive in sorted order;
    // nothing makes them unique.
    Id->SetAsInteger(Scramble(I));
    Name->SetAsString("name" + IntToStr(I));
    Amount->SetAsFloat(I * 0.25);
    T->Post();
  }
}

std::unique_ptr<TKxMemoryData> FilledMem(Integer Rows) {
  auto T = NewMemTable();
  FillMem(T.get(), Rows);
  return T;
}

// The tag keeps the cases' files apart. The name is the same at both sizes, so each case deletes
// its file at the end.
String TempCsv(const char* Tag) {
  return (std::filesystem::temp_directory_path() / (String("kxdatabench-") + Tag + ".csv")).string();
}

// Writes a CSV file of Rows rows directly (not timed by the callers).
void WriteCsvFile(const String& File, Integer Rows) {
  TStringList Lines;
  // The fields are found as ID, Name and Amount, without the suffixes after the colon. With Rows
  // at 0 this header is the whole file, which is what BM_CsvAppend starts from.
  Lines.Add("ID:%,Name,Amount:&");
  for (Integer I = 0; I < Rows; ++I)
    Lines.Add(IntToStr(Scramble(I)) + ",name" + IntToStr(I) + "," + FloatToStr(I * 0.25));
  Lines.SaveToFile(File);
}

std::unique_ptr<TKxCsvDataSet> OpenCsv(const String& File) {
  auto D = std::make_unique<TKxCsvDataSet>(nullptr);
  D->SetFileName(File);
  D->SetExtendedHeaderInfo(true);
  D->SetSavesChanges(false);
  D->Open();
  return D;
}

// --- Memory dataset ---

void BM_MemAppend(benchmark::State& State) {
  const Integer Rows = Integer(State.range(0));
  for (auto _ : State) {
    // Creating the empty table and, below, destroying the full one are kept off the clock.
    State.PauseTiming();
    auto T = NewMemTable();
    State.ResumeTiming();
    FillMem(T.get(), Rows);
    State.PauseTiming();
    T.reset();
    State.ResumeTiming();
  }
  State.SetItemsProcessed(State.iterations() * Rows);
}

void BM_MemLoadFromDataSet(benchmark::State& State) {
  const Integer Rows = Integer(State.range(0));
  auto Source = FilledMem(Rows);
  for (auto _ : State) {
    // The target is given no field definitions and is not opened here. Its construction and
    // destruction fall inside the timed part.
    TKxMemoryData Copy(nullptr);
    benchmark::DoNotOptimize(Copy.LoadFromDataSet(Source.get(), 0, lmCopy));
  }
  State.SetItemsProcessed(State.iterations() * Rows);
}

void BM_MemSortInteger(benchmark::State& State) {
  auto T = FilledMem(Integer(State.range(0)));
  bool Descending = false;
  for (auto _ : State) {
    T->SortOnFields("ID", false, Descending);
    // Flipping the direction keeps the second pass from sorting rows that are already in the
    // requested order: the first goes from scrambled to ascending, the second from ascending to
    // descending.
    Descending = !Descending;
  }
}

// Names were added by row number, which is not their text order: "name10" sorts before "name2".
// The direction alternates as in the integer case.
void BM_MemSortString(benchmark::State& State) {
  auto T = FilledMem(Integer(State.range(0)));
  bool Descending = false;
  for (auto _ : State) {
    T->SortOnFields("Name", true, Descending);
    Descending = !Descending;
  }
}

void BM_MemLocate(benchmark::State& State) {
  const Integer Rows = Integer(State.range(0));
  auto T = FilledMem(Rows);
  // The name of the last row added, "name99999" at 100,000 rows, is the match farthest from First.
  const String Last = "name" + IntToStr(Rows - 1);
  for (auto _ : State) {
    T->First();
    benchmark::DoNotOptimize(T->Locate("Name", Last, {}));
  }
}

void BM_MemFilter(benchmark::State& State) {
  auto T = FilledMem(Integer(State.range(0)));
  // The handler looks the field up by name on each call, so that lookup is part of the measured
  // cost.
  T->SetOnFilterRecord([](TDataSet* D, bool& Accept) { Accept = D->FieldByName("ID")->AsInteger() % 10 == 0; });
  for (auto _ : State) {
    T->SetFiltered(true);
    Integer Seen = 0;
    for (T->First(); !T->Eof(); T->Next()) ++Seen;
    benchmark::DoNotOptimize(Seen);
    // Switched off again so that the next iteration pays for turning the filter on.
    T->SetFiltered(false);
  }
}

// --- CSV dataset ---

void BM_CsvRead(benchmark::State& State) {
  const Integer Rows = Integer(State.range(0));
  const String File = TempCsv("read");
  WriteCsvFile(File, Rows);
  for (auto _ : State) {
    auto D = OpenCsv(File);
    benchmark::DoNotOptimize(D->RecordCount());
    // Only opening and counting are timed; freeing the rows is not.
    State.PauseTiming();
    D.reset();
    State.ResumeTiming();
  }
  State.SetItemsProcessed(State.iterations() * Rows);
  DeleteFile(File);
}

void BM_CsvWrite(benchmark::State& State) {
  const Integer Rows = Integer(State.range(0));
  const String File = TempCsv("write");
  WriteCsvFile(File, Rows);
  auto D = OpenCsv(File);
  const String Out = TempCsv("written");
  // Each pass exports to the same second file, so the input opened above is not touched.
  for (auto _ : State) D->ExportCsvFile(Out);
  State.SetItemsProcessed(State.iterations() * Rows);
  D.reset();
  DeleteFile(File);
  DeleteFile(Out);
}

void BM_CsvAppend(benchmark::State& State) {
  const Integer Rows = Integer(State.range(0));
  const String File = TempCsv("append");
  for (auto _ : State) {
    State.PauseTiming();
    // Rewriting the file with its header alone gives each iteration an empty dataset.
    WriteCsvFile(File, 0);
    auto D = OpenCsv(File);
    // Each iteration opens a new dataset, so field pointers from the one before cannot be reused.
    TField* Id = D->FieldByName("ID");
    TField* Name = D->FieldByName("Name");
    TField* Amount = D->FieldByName("Amount");
    State.ResumeTiming();
    {
      // The inner block ends this guard, which refers to the dataset, before D.reset() destroys
      // it.
      TDisableControls Disable(D.get());
      for (Integer I = 0; I < Rows; ++I) {
        D->Append();
        Id->SetAsInteger(Scramble(I));
        Name->SetAsString("name" + IntToStr(I));
        Amount->SetAsFloat(I * 0.25);
        D->Post();
      }
    }
    State.PauseTiming();
    D.reset();
    State.ResumeTiming();
  }
  State.SetItemsProcessed(State.iterations() * Rows);
  DeleteFile(File);
}

void BM_CsvSort(benchmark::State& State) {
  const String File = TempCsv("sort");
  WriteCsvFile(File, Integer(State.range(0)));
  auto D = OpenCsv(File);
  bool Ascending = true;
  for (auto _ : State) {
    D->Sort("ID", Ascending);
    // Alternates the order for the same reason as the memory sorts.
    Ascending = !Ascending;
  }
  D.reset();
  DeleteFile(File);
}

void BM_CsvLocate(benchmark::State& State) {
  const Integer Rows = Integer(State.range(0));
  const String File = TempCsv("locate");
  WriteCsvFile(File, Rows);
  auto D = OpenCsv(File);
  const String Last = "name" + IntToStr(Rows - 1);
  for (auto _ : State) benchmark::DoNotOptimize(D->Locate("Name", Last, {}));
  D.reset();
  DeleteFile(File);
}

void BM_CsvFilter(benchmark::State& State) {
  const String File = TempCsv("filter");
  WriteCsvFile(File, Integer(State.range(0)));
  auto D = OpenCsv(File);
  for (auto _ : State) {
    // The pattern is upper case while the file's names are lower case. Read as a prefix match that
    // ignores case, it selects 11,111 of 100,000 rows: 1, 10 to 19, 100 to 199 and so on.
    D->SetFilter("Name", "NAME1%");
    Integer Seen = 0;
    for (D->First(); !D->Eof(); D->Next()) ++Seen;
    benchmark::DoNotOptimize(Seen);
    D->ClearFilter();
  }
  D.reset();
  DeleteFile(File);
}

}  // namespace

// Registers Fn at 100,000 and 1,000,000 rows, the value each case reads with range(0). A new case
// needs a line below, or it will not run.
#define KX_DATA_BENCH(Fn) \
  BENCHMARK(Fn)->Arg(100000)->Arg(1000000)->Iterations(Iterations)->Unit(benchmark::kMillisecond)

KX_DATA_BENCH(BM_MemAppend);
KX_DATA_BENCH(BM_MemLoadFromDataSet);
KX_DATA_BENCH(BM_MemSortInteger);
KX_DATA_BENCH(BM_MemSortString);
KX_DATA_BENCH(BM_MemLocate);
KX_DATA_BENCH(BM_MemFilter);
KX_DATA_BENCH(BM_CsvRead);
KX_DATA_BENCH(BM_CsvWrite);
KX_DATA_BENCH(BM_CsvAppend);
KX_DATA_BENCH(BM_CsvSort);
KX_DATA_BENCH(BM_CsvLocate);
KX_DATA_BENCH(BM_CsvFilter);
