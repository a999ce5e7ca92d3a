// Parsing a generated 20 MB SQL script of table definitions, inserts,
// updates, queries and procedure bodies: the full parse against the scanner
// alone over the same text (the floor), in one run. Reports MB/s of each and
// their ratio (goal: the parse costs at most 3 times the scan).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "KxOspreySQLParser.h"

using namespace kx;

namespace {

String MakeScript(size_t Bytes) {
  String S;
  S.reserve(Bytes + 4096);
  for (int I = 0; S.size() < Bytes; ++I) {
    String N = std::to_string(I);
    S += "CREATE TABLE T" + N + " (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40) CHARACTER SET UTF8, "
         "PRICE NUMERIC(18, 2) DEFAULT 0, CREATED TIMESTAMP);\n";
    S += "INSERT INTO T" + N + " (ID, NAME, PRICE) VALUES (" + N + ", 'name ''" + N + "''', 12.50);\n";
    S += "UPDATE T" + N + " SET PRICE = PRICE * 1.1 WHERE ID = " + N + " AND NAME LIKE 'n%';\n";
    S += "-- totals\nSELECT A.ID, SUM(B.PRICE) FROM T" + N + " A LEFT JOIN T" + N +
         " B ON A.ID = B.ID WHERE A.CREATED > CURRENT_DATE GROUP BY A.ID ORDER BY 2 DESC;\n";
    S += "CREATE PROCEDURE P" + N + " (X INTEGER) RETURNS (Y INTEGER) AS\nDECLARE VARIABLE V INTEGER;\nBEGIN\n"
         "  V = 0;\n  FOR SELECT ID FROM T" + N + " WHERE ID > :X INTO :Y DO\n  BEGIN\n"
         "    IF (Y > 10) THEN V = V + Y; ELSE SUSPEND;\n  END\n  WHEN ANY DO EXIT;\nEND;\n";
  }
  return S;
}

double Seconds(std::chrono::steady_clock::time_point From) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - From).count();
}

void BM_SQLScriptParse(benchmark::State& State) {
  const String Script = MakeScript(20u << 20);
  const double MB = Script.size() / 1048576.0;
  for (auto _ : State) {
    auto T0 = std::chrono::steady_clock::now();
    size_t Tokens = 0;
    TOspreyLexer L(Script);
    while (L.yylex() != 0) ++Tokens;
    double Scan = Seconds(T0);
    T0 = std::chrono::steady_clock::now();
    auto Root = ParseSQLScript(Script);
    double Parse = Seconds(T0);
    benchmark::DoNotOptimize(Root.get());
    std::printf("script %.1f MB, %zu tokens, %d statements; scanner %.1f MB/s; full parse %.1f MB/s; "
                "parse/scan %.2f\n",
                MB, Tokens, Root->GetNodCount(), MB / Scan, MB / Parse, Parse / Scan);
  }
}
BENCHMARK(BM_SQLScriptParse)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
