// Database client demo: builds the employee database of the Firebird
// examples in the output folder with the embedded engine, shows the
// employees in a data grid with a navigator, and renders the form to
// ospreydemo.png (in the folder given as the argument).
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "KxDBGrid.h"
#include "KxOspreyDataSet.h"
#include "db/DBCtrls.h"
#include "vcl/Forms.h"

using namespace vcl;
using namespace kx;

// The embedded engine keeps ICU's caches until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libicuuc.so\nleak:libfontconfig.so\nleak:libglib-2.0.so\n"; }

namespace {

const char* const EmployeeScript = "/usr/share/doc/firebird3.0-examples/examples/employee.sql.gz";

// Unpacks the script through a pipe from zcat and returns it whole. If the pipe can't be opened
// the result is an empty string, from which Statements makes an empty list.
String ReadScript() {
  String Text;
  if (FILE* P = popen((String("zcat ") + EmployeeScript).c_str(), "r")) {
    char Buf[4096];
    size_t N;
    while ((N = fread(Buf, 1, sizeof Buf, P)) > 0) Text.append(Buf, N);
    pclose(P);
  }
  return Text;
}

// Splits an isql script into its statements: comments dropped, quoted text
// kept whole, the terminator changed by SET TERM.
std::vector<String> Statements(const String& S) {
  std::vector<String> Out;
  String Term = ";", Cur;
  // The loop header has no increment: each branch moves i past what it has read. The order of the
  // tests matters, as quotes are tried before the terminator, so the semicolon in 'a;b' doesn't
  // end a statement.
  for (size_t i = 0; i < S.size();) {
    if (S.compare(i, 2, "/*") == 0) {
      const size_t E = S.find("*/", i + 2);
      i = E == String::npos ? S.size() : E + 2;
    } else if (S.compare(i, 2, "--") == 0) {
      const size_t E = S.find('\n', i);
      // Stops on the line break, not after it, so the break still goes into Cur and separates the
      // words on both sides of the comment.
      i = E == String::npos ? S.size() : E;
    } else if (S[i] == '\'' || S[i] == '"') {
      // A doubled quote needs no case of its own: 'it''s' is read as two quoted pieces in a row,
      // and both are appended unchanged. A quote that isn't closed takes the rest of the text.
      const size_t E = S.find(S[i], i + 1);
      const size_t End = E == String::npos ? S.size() : E + 1;
      Cur += S.substr(i, End - i);
      i = End;
    } else if (S.compare(i, Term.size(), Term) == 0) {
      const String Stmt = Trim(Cur);
      Cur.clear();
      i += Term.size();
      // With ";" in force, "SET TERM ^ ;" arrives here as "SET TERM ^" and makes "^" the
      // terminator; a later "SET TERM ; ^" sets ";" again. Stmt is trimmed, so a match has at
      // least one character after the ninth and Term can't become empty, which would stop i from
      // advancing.
      if (SameText(Stmt.substr(0, 9), "SET TERM ")) {
        Term = Trim(Stmt.substr(9));
        continue;
      }
      if (!Stmt.empty()) Out.push_back(Stmt);
    } else {
      Cur += S[i++];
    }
  }
  return Out;
}

}  // namespace

int main(int argc, char** argv) {
  String Folder = argc > 1 ? IncludeTrailingPathDelimiter(String(argv[1])) : String();
  const std::filesystem::path Work = std::filesystem::absolute(Folder.empty() ? "." : Folder) / "ospreydemo-engine";
  std::filesystem::create_directories(Work);
  setenv("FIREBIRD_LOCK", Work.c_str(), 1);
  setenv("FIREBIRD_TMP", Work.c_str(), 1);
  const String DbFile = (Work / "employee.fdb").string();
  // Creating a database fails when its file exists, so one left by an earlier run goes first.
  // Removing a file that isn't there is no error.
  std::filesystem::remove(DbFile);

  auto* Form = CreateNewForm<TForm>(nullptr);
  Form->SetCaption("Employees");
  Form->SetBounds(40, 40, 760, 420);
  auto* Db = new TKxOspreyDataBase(Form);
  Db->SetDatabaseName(DbFile);
  Db->SetUserName("SYSDBA");
  Db->CreateDatabase(4096);
  auto* Tr = new TKxOspreyTransaction(Form);
  Tr->SetDataBase(Db);
  {
    TKxOspreyQuery Q(nullptr);
    Q.SetTransaction(Tr);
    Integer Failed = 0;
    for (const String& Stmt : Statements(ReadScript())) {
      // Both prefixes tested next are 15 characters long, so 16 are enough. Those statements are
      // skipped because CreateDatabase has already made and opened the database.
      const String Head = UpperCase(Stmt.substr(0, 16));
      if (Head.rfind("SET SQL DIALECT", 0) == 0 || Head.rfind("CREATE DATABASE", 0) == 0) continue;
      if (Head.rfind("COMMIT", 0) == 0) {
        Tr->Commit();
        continue;
      }
      // Each statement is committed by itself, since Firebird makes new tables usable by later
      // statements only after a commit. A failing statement is counted and reported, and the loop
      // goes on.
      try {
        Q.GetSQL()->SetText(Stmt);
        Q.ExecSQL();
        Tr->Commit();
      } catch (Exception& E) {
        ++Failed;
        std::fprintf(stderr, "ospreydemo: %s\n", E.Message().c_str());
      }
    }
    if (Failed) std::fprintf(stderr, "ospreydemo: %d statements of the script failed\n", Failed);
  }

  auto* DS = new TKxOspreyDataSet(Form);
  DS->SetTransaction(Tr);
  TStringList Sql;
  Sql.Add("SELECT EMP_NO, FIRST_NAME, LAST_NAME, DEPT_NO, JOB_COUNTRY, SALARY");
  Sql.Add("FROM EMPLOYEE ORDER BY LAST_NAME");
  DS->SetSQL(&Sql);
  auto* Src = new TDataSource(Form);
  Src->SetDataSet(DS);
  auto* Nav = new TDBNavigator(Form);
  Nav->SetParent(Form);
  Nav->SetBounds(8, 8, 240, 25);
  Nav->SetDataSource(Src);
  auto* Grid = new TKxDBGrid(Form);
  Grid->SetParent(Form);
  Grid->SetBounds(8, 40, 740, 370);
  Grid->SetDataSource(Src);
  DS->Open();
  DS->MoveBy(3);
  Form->Show();
  Application->ProcessMessages();
  SaveControlToPNG(Form, Folder + "ospreydemo.png");
  std::printf("ospreydemo: %d employees shown\n", DS->RecordCount());
  // The form owns the database, transaction and dataset, so deleting it frees them before the
  // folder with the database file is removed.
  delete Form;
  std::filesystem::remove_all(Work);
  return 0;
}
