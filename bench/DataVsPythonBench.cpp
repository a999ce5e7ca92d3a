// The CSV dataset and the memory dataset against Python 3 on the same work,
// in one run: a 1,000,000-row CSV file is read by the dataset and by the
// `csv` module; 1,000,000 records are appended, sorted and searched in the
// memory dataset and in an in-memory SQLite table (`sqlite3` module). Every
// measurement runs in a process of its own, so that each peak memory figure
// belongs to that work alone; the memory dataset's run in a new run of this
// program, whose peak counts its libraries as python's counts the
// interpreter. Locate (unsorted, and sorted on the located field) runs in
// this process against SQLite scanning the table and using an index on the
// column. Prints the times, the ratios and the peaks.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KxCsvData.h"
#include "KxMemoryDataset.h"
#include "SysUtils.h"

using namespace kx;

namespace {

constexpr Integer CsvRows = 1000000;
constexpr Integer MemRecords = 1000000;

struct TFigure {
  double Seconds = -1;
  long PeakKB = -1;
  double CpuSeconds = -1;  // user and system time of the whole run, where known
};

double CpuClock() {
  rusage U;
  getrusage(RUSAGE_SELF, &U);
  return double(U.ru_utime.tv_sec + U.ru_stime.tv_sec) + 1e-6 * double(U.ru_utime.tv_usec + U.ru_stime.tv_usec);
}

double Clock() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

long PeakKB() {
  std::ifstream F("/proc/self/status");
  std::string Line;
  while (std::getline(F, Line))
    if (Line.rfind("VmHWM:", 0) == 0) return std::atol(Line.c_str() + 6);
  return -1;
}

// Runs Work in a child process; Work returns the seconds it measured. The
// child's peak memory is read when the work is done.
TFigure InChild(const std::function<double()>& Work) {
  int Fd[2];
  if (pipe(Fd) != 0) return {};
  const pid_t Pid = fork();
  if (Pid == 0) {
    close(Fd[0]);
    TFigure F;
    const double Cpu0 = CpuClock();
    try {
      F.Seconds = Work();
      F.CpuSeconds = CpuClock() - Cpu0;
    } catch (const std::exception& E) {
      std::fprintf(stderr, "failed: %s\n", E.what());
    }
    F.PeakKB = PeakKB();
    (void)!write(Fd[1], &F, sizeof F);
    _exit(0);
  }
  close(Fd[1]);
  TFigure F;
  if (read(Fd[0], &F, sizeof F) != sizeof F) F = {};
  close(Fd[0]);
  int Status = 0;
  waitpid(Pid, &Status, 0);
  return F;
}

// Runs a Python script that prints "<seconds> <peak KB>".
TFigure Python(const std::string& Script) {
  const std::string File = (std::filesystem::temp_directory_path() / "kx-vs-python.py").string();
  {
    std::ofstream Out(File);
    Out << "import sys, time, resource\n"
        << Script << "\n"
        << "print(f'{elapsed} {resource.getrusage(resource.RUSAGE_SELF).ru_maxrss} {globals().get(\"cpu\", -1)}')\n";
  }
  TFigure F;
  if (FILE* P = popen(("python3 " + File).c_str(), "r")) {
    if (std::fscanf(P, "%lf %ld %lf", &F.Seconds, &F.PeakKB, &F.CpuSeconds) != 3) F = {};
    pclose(P);
  }
  std::filesystem::remove(File);
  return F;
}

const char* Names[] = {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf", "Hotel"};

// Integers, names, floats and dates.
void WriteBigCsv(const std::string& File, Integer Rows) {
  std::ofstream Out(File, std::ios::binary);
  Out << "ID:%,Name,Price:&,Day:/,Qty:%,City\r\n";
  char Line[256];
  for (Integer I = 0; I < Rows; ++I) {
    const unsigned H = unsigned(I) * 2654435761u;
    const int N = std::snprintf(Line, sizeof Line, "%d,%s %u,%u.%02u,20%02u-%02u-%02u,%u,%s\r\n", I,
                                Names[H % 8], H % 100000, H % 10000, (H >> 8) % 100, 10 + (H >> 4) % 15,
                                1 + (H >> 9) % 12, 1 + (H >> 13) % 28, (H >> 3) % 1000, Names[(H >> 5) % 8]);
    Out.write(Line, N);
  }
}

// A file of Columns integer columns.
void WriteWideCsv(const std::string& File, Integer Columns, Integer Rows) {
  std::ofstream Out(File, std::ios::binary);
  for (Integer C = 0; C < Columns; ++C) Out << (C ? "," : "") << "C" << C << ":%";
  Out << "\r\n";
  for (Integer R = 0; R < Rows; ++R) {
    for (Integer C = 0; C < Columns; ++C) Out << (C ? "," : "") << (R * 7 + C) % 100000;
    Out << "\r\n";
  }
}

std::unique_ptr<TKxCsvDataSet> OpenCsv(const std::string& File) {
  auto Ds = std::make_unique<TKxCsvDataSet>(nullptr);
  Ds->SetFileName(File);
  Ds->SetSavesChanges(false);
  Ds->Open();
  return Ds;
}

// Seconds to read every field of every row AsString.
double ReadAllFields(TKxCsvDataSet* Ds, size_t& Sink) {
  const double T0 = Clock();
  TDisableControls Disable(Ds);
  const Integer N = Ds->Fields()->Count();
  std::vector<TField*> Fields;
  for (Integer I = 0; I < N; ++I) Fields.push_back(Ds->Fields()->FieldByNumber(I + 1));
  for (Ds->First(); !Ds->Eof(); Ds->Next())
    for (TField* F : Fields) Sink += F->AsString().size();
  return Clock() - T0;
}

void Ratio(const char* What, const TFigure& Lib, const TFigure& Py, double Goal) {
  const double R = Py.Seconds > 0 ? Lib.Seconds / Py.Seconds : -1;
  std::printf("%-44s %8.3f s  python %8.3f s  ratio %5.2f (goal <= %.2f) %s\n", What, Lib.Seconds, Py.Seconds, R,
              Goal, R >= 0 && R <= Goal ? "ok" : "MISSED");
  if (Lib.CpuSeconds > 0 && Py.CpuSeconds > 0)
    std::printf("%-44s %8.3f s  python %8.3f s  ratio %5.2f (processor time)\n", "", Lib.CpuSeconds, Py.CpuSeconds,
                Lib.CpuSeconds / Py.CpuSeconds);
}

void CsvComparison() {
  const std::string File = (std::filesystem::temp_directory_path() / "kx-vs-python.csv").string();
  WriteBigCsv(File, CsvRows);
  const double FileMB = double(std::filesystem::file_size(File)) / (1024 * 1024);
  std::printf("CSV file: %d rows, 6 columns, %.1f MB\n", CsvRows, FileMB);

  const TFigure Py = Python(
      "import csv\n"
      "t = time.perf_counter()\n"
      "c = time.process_time()\n"
      "n = 0\n"
      "with open('" + File + "', newline='') as f:\n"
      "    for row in csv.reader(f):\n"
      "        for v in row: n += len(v)\n"
      "elapsed = time.perf_counter() - t\n"
      "cpu = time.process_time() - c\n");
  // The dataset is left to the child's exit: the processor time, like the
  // clock, covers the work and not the freeing.
  const TFigure Open = InChild([&] {
    const double T0 = Clock();
    auto Ds = OpenCsv(File);
    const double Seconds = Clock() - T0;
    Ds.release();
    return Seconds;
  });
  size_t Sink = 0;
  const TFigure OpenRead = InChild([&] {
    const double T0 = Clock();
    auto Ds = OpenCsv(File);
    ReadAllFields(Ds.get(), Sink);
    const double Seconds = Clock() - T0;
    Ds.release();
    return Seconds;
  });
  Ratio("CSV open", Open, Py, 0.5);
  Ratio("CSV open and read every field AsString", OpenRead, Py, 0.35);
  const double MemRatio = double(Open.PeakKB) / 1024 / FileMB;
  std::printf("%-44s %8.1f MB  (%.2fx the file; goal <= 2) %s   python csv peak %.1f MB\n",
              "CSV peak memory with the file open", double(Open.PeakKB) / 1024, MemRatio,
              MemRatio <= 2 ? "ok" : "MISSED", double(Py.PeakKB) / 1024);
  const double ReadMemRatio = double(OpenRead.PeakKB) / 1024 / FileMB;
  std::printf("%-44s %8.1f MB  (%.2fx the file; goal <= 2) %s\n", "CSV peak memory after reading every field",
              double(OpenRead.PeakKB) / 1024, ReadMemRatio, ReadMemRatio <= 2 ? "ok" : "MISSED");
  std::filesystem::remove(File);

  // The cost of one field read at 6 and at 120 columns.
  double PerField[2] = {0, 0};
  const Integer Widths[2] = {6, 120};
  for (int W = 0; W < 2; ++W) {
    const std::string Wide = (std::filesystem::temp_directory_path() / "kx-vs-python-wide.csv").string();
    WriteWideCsv(Wide, Widths[W], 20000);
    auto Ds = OpenCsv(Wide);
    size_t S = 0;
    const double Secs = ReadAllFields(Ds.get(), S);
    PerField[W] = Secs / (20000.0 * Widths[W]);
    std::filesystem::remove(Wide);
  }
  const double WidthRatio = PerField[1] / PerField[0];
  std::printf("%-44s %6.1f ns at 6 columns, %6.1f ns at 120 (ratio %.2f; goal <= 1.5) %s\n",
              "CSV cost of reading one field", PerField[0] * 1e9, PerField[1] * 1e9, WidthRatio,
              WidthRatio <= 1.5 ? "ok" : "MISSED");
}

std::unique_ptr<TKxMemoryData> NewMemTable() {
  auto T = std::make_unique<TKxMemoryData>(nullptr);
  T->FieldDefs()->Add("ID", ftInteger);
  T->FieldDefs()->Add("Name", ftString, 30);
  T->FieldDefs()->Add("Amount", ftFloat);
  T->Open();
  return T;
}

String MemName(Integer I) {
  const unsigned H = unsigned(I) * 2654435761u;
  return String(Names[H % 8]) + " " + std::to_string(H % 1000003u);
}

double FillMem(TKxMemoryData* T) {
  const double T0 = Clock();
  TDisableControls Disable(T);
  TField* Id = T->FieldByName("ID");
  TField* Name = T->FieldByName("Name");
  TField* Amount = T->FieldByName("Amount");
  for (Integer I = 0; I < MemRecords; ++I) {
    T->Append();
    Id->SetAsInteger(I);
    Name->SetAsString(MemName(I));
    Amount->SetAsFloat(I * 0.25);
    T->Post();
  }
  return Clock() - T0;
}

// Work of the memory comparison, run in a process of its own (see Fresh).
double MemoryWork(const std::string& What) {
  if (What == "idle") return 0;
  auto T = NewMemTable();
  const double Append = FillMem(T.get());
  if (What == "append") return Append;
  const double T0 = Clock();
  if (What == "sort-peak") T->SortOnFields("Name", false, false);
  return Clock() - T0;
}

// Runs MemoryWork in a new run of this program, so that its peak memory
// counts the libraries it loads as the python figure counts the
// interpreter: a forked child would leave out the pages its parent loaded.
TFigure Fresh(const std::string& What) {
  TFigure F;
  if (FILE* P = popen(("/proc/" + std::to_string(getpid()) + "/exe --memory-work " + What).c_str(), "r")) {
    if (std::fscanf(P, "%lf %ld", &F.Seconds, &F.PeakKB) != 2) F = {};
    pclose(P);
  }
  return F;
}

// Python lines that make the SQLite table and the rows the memory dataset
// gets (not yet inserted).
std::string SqliteSetup() {
  return "import sqlite3\n"
         "names = ['Alpha', 'Bravo', 'Charlie', 'Delta', 'Echo', 'Foxtrot', 'Golf', 'Hotel']\n"
         "def name(i):\n"
         "    h = (i * 2654435761) % 4294967296\n"
         "    return names[h % 8] + ' ' + str(h % 1000003)\n"
         "db = sqlite3.connect(':memory:')\n"
         "db.execute('CREATE TABLE t (id INTEGER, name VARCHAR(30), amount REAL)')\n"
         "rows = ((i, name(i), i * 0.25) for i in range(" +
         std::to_string(MemRecords) + "))\n";
}

void MemoryComparison() {
  std::printf("Memory dataset: %d records (Integer, String(30), Float)\n", MemRecords);
  const std::string Setup = SqliteSetup();
  const TFigure PyAppend = Python(Setup +
                                  "t = time.perf_counter()\n"
                                  "db.executemany('INSERT INTO t VALUES (?, ?, ?)', rows)\n"
                                  "db.commit()\n"
                                  "elapsed = time.perf_counter() - t\n");
  const TFigure PyIndex = Python(Setup +
                                 "db.executemany('INSERT INTO t VALUES (?, ?, ?)', rows)\n"
                                 "db.commit()\n"
                                 "t = time.perf_counter()\n"
                                 "db.execute('CREATE INDEX ix ON t (name)')\n"
                                 "elapsed = time.perf_counter() - t\n");

  const TFigure Append = Fresh("append");
  const TFigure Sort = Fresh("sort-peak");
  Ratio("Memory dataset append", Append, PyAppend, 1.0);
  Ratio("Memory dataset sort vs CREATE INDEX", Sort, PyIndex, 1.5);
  const double MemRatio = PyIndex.PeakKB > 0 ? double(Sort.PeakKB) / double(PyIndex.PeakKB) : -1;
  std::printf("%-44s %8.1f MB  python+sqlite with index %8.1f MB  ratio %.2f (goal <= 1) %s\n",
              "Memory dataset peak memory", double(Sort.PeakKB) / 1024, double(PyIndex.PeakKB) / 1024, MemRatio,
              MemRatio >= 0 && MemRatio <= 1 ? "ok" : "MISSED");
  // What each process holds before its work: the libraries it loaded (ours)
  // or the interpreter with the sqlite3 module (python).
  const TFigure Idle = Fresh("idle");
  const TFigure PyIdle = Python("import sqlite3\nelapsed = 0\n");
  std::printf("%-44s %8.1f MB  python+sqlite idle      %8.1f MB\n", "Memory dataset process before the work",
              double(Idle.PeakKB) / 1024, double(PyIdle.PeakKB) / 1024);
}

// Runs a Python script that prints its figures, one number a line.
std::vector<double> PythonFigures(const std::string& Script) {
  const std::string File = (std::filesystem::temp_directory_path() / "kx-vs-python-figures.py").string();
  {
    std::ofstream Out(File);
    Out << "import sys, time\n" << Script << "\n";
  }
  std::vector<double> Figures;
  if (FILE* P = popen(("python3 " + File).c_str(), "r")) {
    double V;
    while (std::fscanf(P, "%lf", &V) == 1) Figures.push_back(V);
    pclose(P);
  }
  std::filesystem::remove(File);
  return Figures;
}

// The searches compared: the key, the options, and the same search in SQL
// (a WHERE clause on name with one parameter).
struct TSearch {
  const char* What;
  std::string Key;
  TLocateOptions Options;
  const char* Where;
  std::string Param;
};

// Seconds per search: Rounds searches, the keys taken in turn.
double TimeLocates(TKxMemoryData* T, const std::vector<String>& Keys, TLocateOptions Options, Integer Rounds) {
  const double T0 = Clock();
  for (Integer I = 0; I < Rounds; ++I) T->Locate("Name", Variant(Keys[size_t(I) % Keys.size()]), Options);
  return (Clock() - T0) / Rounds;
}

void Ratio2(const char* What, double Lib, double Peer, const char* PeerName, double Goal) {
  const double R = Peer > 0 ? Lib / Peer : -1;
  std::printf("%-50s %10.6f s  %-14s %10.6f s  ratio %5.2f (goal <= %.2f) %s\n", What, Lib, PeerName, Peer, R, Goal,
              R >= 0 && R <= Goal ? "ok" : "MISSED");
}

// Locate on the memory dataset, unsorted and sorted on the located field,
// against SQLite scanning the table and using an index on the column.
void LocateComparison() {
  std::printf("Locate: %d records; SQLite scans the table, or uses an index on name\n", MemRecords);
  const String NearEnd = MemName(MemRecords - 10);
  const std::vector<TSearch> Scans = {
      {"absent name", "Nobody", {}, "name = ?", "Nobody"},
      {"name near the end", NearEnd, {}, "name = ?", NearEnd},
      {"case-insensitive, absent", "NOBODY", {loCaseInsensitive}, "name = ? COLLATE NOCASE", "NOBODY"},
      {"partial key, absent", "Nobody", {loPartialKey}, "name GLOB ?", "Nobody*"},
      {"case-insensitive partial, absent", "NOBODY", {loCaseInsensitive, loPartialKey}, "name LIKE ?", "NOBODY%"},
  };
  // Keys for the sorted runs: names that are there, and some that are not.
  std::vector<String> Present, Prefixes, Upper;
  for (Integer I = 0; I < 1000; ++I) {
    const String Name = MemName((I * 7919) % MemRecords);
    Present.push_back(I % 4 ? Name : Name + "x");
    Prefixes.push_back(Name.substr(0, Name.size() - 1));
    Upper.push_back(UpperCase(Present.back()));
  }
  auto PyList = [](const std::vector<String>& V) {
    std::string S = "[";
    for (const String& X : V) S += "'" + X + "',";
    return S + "]";
  };
  std::string Script = SqliteSetup() +
                       "db.execute('PRAGMA case_sensitive_like = OFF')\n"
                       "db.executemany('INSERT INTO t VALUES (?, ?, ?)', rows)\n"
                       "db.commit()\n"
      "def scan(where, p):\n"
      "    t = time.perf_counter()\n"
      "    db.execute('SELECT * FROM t WHERE ' + where + ' LIMIT 1', (p,)).fetchall()\n"
      "    print(time.perf_counter() - t)\n";
  for (const TSearch& S : Scans) Script += "scan('" + std::string(S.Where) + "', '" + S.Param + "')\n";
  Script +=
      "db.execute('CREATE INDEX ix ON t (name)')\n"
      "db.execute('CREATE INDEX ixn ON t (name COLLATE NOCASE)')\n"
      "def each(sql, keys):\n"
      "    t = time.perf_counter()\n"
      "    for k in keys: db.execute(sql, k).fetchall()\n"
      "    print((time.perf_counter() - t) / len(keys))\n"
      "each('SELECT * FROM t WHERE name = ? LIMIT 1', [(k,) for k in " + PyList(Present) + "])\n"
      "each('SELECT * FROM t WHERE name = ? COLLATE NOCASE LIMIT 1', [(k,) for k in " + PyList(Upper) + "])\n"
      "each('SELECT * FROM t WHERE name >= ? AND name < ? LIMIT 1', [(k, k + '\\uffff') for k in " +
      PyList(Prefixes) + "])\n";
  const std::vector<double> Py = PythonFigures(Script);
  auto PyAt = [&](size_t I) { return I < Py.size() ? Py[I] : -1.0; };

  auto T = NewMemTable();
  FillMem(T.get());
  T->First();
  for (size_t I = 0; I < Scans.size(); ++I) {
    const double T0 = Clock();
    T->Locate("Name", Variant(String(Scans[I].Key)), Scans[I].Options);
    Ratio2(("Locate unsorted, " + std::string(Scans[I].What)).c_str(), Clock() - T0, PyAt(I), "SQLite scan", 1.0);
  }
  T->SortOnFields("Name", true, false);
  const size_t At = Scans.size();
  Ratio2("Locate sorted, exact", TimeLocates(T.get(), Present, {}, 20000), PyAt(At), "SQLite index", 1.0);
  Ratio2("Locate sorted, case-insensitive", TimeLocates(T.get(), Upper, {loCaseInsensitive}, 20000), PyAt(At + 1),
         "SQLite index", 1.0);
  Ratio2("Locate sorted, partial key", TimeLocates(T.get(), Prefixes, {loPartialKey}, 20000), PyAt(At + 2),
         "SQLite index", 1.0);
  std::vector<String> Lookups(Present.begin(), Present.end());
  const double T0 = Clock();
  for (Integer I = 0; I < 20000; ++I) T->Lookup("Name", Variant(Lookups[size_t(I) % Lookups.size()]), "ID");
  Ratio2("Lookup sorted, exact", (Clock() - T0) / 20000, PyAt(At), "SQLite index", 1.0);
}

}  // namespace

// Without an argument both comparisons run; "csv" or "memory" runs one, and
// "sort" only times the memory dataset's sort (for profiling).
int main(int argc, char** argv) {
  const std::string Only = argc > 1 ? argv[1] : "";
  if (Only == "--memory-work" && argc > 2) {
    const double Seconds = MemoryWork(argv[2]);
    std::printf("%f %ld\n", Seconds, PeakKB());
    return 0;
  }
  if (Only.empty() || Only == "csv") CsvComparison();
  if (Only.empty() || Only == "memory") MemoryComparison();
  if (Only.empty() || Only == "locate") LocateComparison();
  if (Only == "csvread") {  // the CSV open and full read alone, for profiling
    const Integer Rows = argc > 2 ? Integer(std::atoi(argv[2])) : 100000;
    const std::string File = (std::filesystem::temp_directory_path() / "kx-csvread-profile.csv").string();
    WriteBigCsv(File, Rows);
    size_t Sink = 0;
    const double T0 = Clock();
    auto Ds = OpenCsv(File);
    const double Opened = Clock() - T0;
    const double Read = ReadAllFields(Ds.get(), Sink);
    std::printf("open %.3f s, read %.3f s (%zu bytes of text)\n", Opened, Read, Sink);
    std::filesystem::remove(File);
  }
  if (Only == "sort") {  // the library's sort alone, for profiling
    auto T = NewMemTable();
    FillMem(T.get());
    const double T0 = Clock();
    T->SortOnFields("Name", false, false);
    std::printf("sort %.3f s\n", Clock() - T0);
  }
  return 0;
}
