// The DDL of a tree against what Firebird's own isql -x extracts from the
// same database, statement by statement. Both texts are brought to one form
// (comments, blanks, name quotes and letter case set aside), and the
// differences the two tools have by design are listed and applied here:
//
// - isql writes primary keys and unique constraints inside CREATE TABLE; the
//   tree writes them as ALTER TABLE ... ADD statements after the tables.
// - Both write a computed field as COMPUTED BY (NULL) with a type and the
//   expression later in ALTER TABLE ... ALTER ... TYPE, each at a place of
//   its own: the expression is put back into CREATE TABLE for both.
// - isql writes function stubs as CREATE OR ALTER with an empty body, the
//   tree as CREATE with a body that returns NULL.
// - isql writes procedure stubs as CREATE OR ALTER, the tree as CREATE; the
//   stub's body suspends in isql when the procedure is selectable, in the
//   tree when it has output parameters.
// - isql writes array bounds from 1 as the upper bound alone.
// - isql writes the rules of a foreign key as ON UPDATE before ON DELETE,
//   the tree the other way round, and isql writes NO ACTION, which the tree
//   leaves out as the rule a key has when it names none; isql writes blob
//   sub-types 0 and 1 by name.
// - isql grants several privileges in one statement, the tree one privilege
//   a statement; isql writes USAGE ON SEQUENCE, the tree ON GENERATOR; isql
//   names a domain's check ADD CONSTRAINT CHECK, the tree ADD CHECK.
// - The tree keeps character set NONE written out where isql leaves it.
// - Only the tree writes a generator's value (SET GENERATOR) and that an
//   index is inactive (ALTER INDEX ... INACTIVE).
// - isql's SET TERM, SET AUTODDL, COMMIT WORK and SET SQL DIALECT are
//   commands of isql and are left out.
// - isql writes a sequence's step as INCREMENT n, the tree INCREMENT BY n.
// - isql leaves out the USING INDEX of a foreign key whose index has a name
//   of its own (the database keeps it, and the tree writes it).
//
// A database built from the tree's DDL gives isql -x the original's text in
// the same form, with no differences at all.
#include <regex>
#include <set>

#include "KxOspreyScript.h"
#include "MetaTestSupport.h"

namespace kx::test {
namespace {

// Comments out, blanks collapsed and dropped next to punctuation, double
// quotes of names out, upper case outside string literals, no terminator.
String Canonical(const String& S) {
  String R;
  bool Blank = false;
  for (size_t i = 0; i < S.size(); ++i) {
    const char C = S[i];
    if (C == '/' && i + 1 < S.size() && S[i + 1] == '*') {
      const size_t E = S.find("*/", i + 2);
      i = E == String::npos ? S.size() : E + 1;
      Blank = true;
    } else if (C == '\'') {
      const size_t E = S.find('\'', i + 1);
      const size_t End = E == String::npos ? S.size() : E + 1;
      if (Blank && !R.empty()) R += ' ';
      Blank = false;
      R += S.substr(i, End - i);
      i = End - 1;
    } else if (isspace(static_cast<unsigned char>(C))) {
      Blank = true;
    } else if (C != '"') {
      const bool Punct = strchr("(),;=[", C) != nullptr;
      if (Blank && !R.empty() && !Punct && !strchr("(,", R.back())) R += ' ';
      Blank = false;
      R += char(toupper(static_cast<unsigned char>(C)));
    }
  }
  while (!R.empty() && (R.back() == ';' || R.back() == '^' || R.back() == ' ')) R.pop_back();
  R = std::regex_replace(R, std::regex(" CHARACTER SET NONE"), "");
  R = std::regex_replace(R, std::regex("^(ALTER DOMAIN \\S+ ADD) CONSTRAINT CHECK"), "$1 CHECK");
  R = std::regex_replace(R, std::regex("^(GRANT USAGE ON) SEQUENCE"), "$1 GENERATOR");
  R = std::regex_replace(R, std::regex("SUB_TYPE TEXT"), "SUB_TYPE 1");
  R = std::regex_replace(R, std::regex("SUB_TYPE BINARY"), "SUB_TYPE 0");
  R = std::regex_replace(R, std::regex("^CREATE OR ALTER PROCEDURE"), "CREATE PROCEDURE");
  R = std::regex_replace(R, std::regex("^CREATE OR ALTER FUNCTION(.*)AS BEGIN END$"), "CREATE FUNCTION$1AS BEGIN RETURN NULL; END");
  R = std::regex_replace(R, std::regex("\\[1:(\\d+)\\]"), "[$1]");
  R = std::regex_replace(R, std::regex("^(CREATE GENERATOR .*) INCREMENT (-?\\d+)$"), "$1 INCREMENT BY $2");
  if (R.find(" FOREIGN KEY") != String::npos) R = std::regex_replace(R, std::regex(" USING (DESCENDING )?INDEX \\S+"), "");
  if (R.rfind("CREATE PROCEDURE", 0) == 0) R = std::regex_replace(R, std::regex("AS BEGIN SUSPEND; END$"), "AS BEGIN EXIT; END");
  // The rules of a foreign key in one order.
  std::smatch M;
  if (std::regex_search(R, M, std::regex("( ON (DELETE|UPDATE) (CASCADE|SET NULL|SET DEFAULT|NO ACTION))+$"))) {
    String Del, Upd;
    std::smatch Rule;
    String Rest = M.str(0);
    while (std::regex_search(Rest, Rule, std::regex(" ON (DELETE|UPDATE) (CASCADE|SET NULL|SET DEFAULT|NO ACTION)"))) {
      (Rule.str(1) == "DELETE" ? Del : Upd) = Rule.str(0);
      Rest = Rule.suffix();
    }
    // NO ACTION is the rule a key has when it names none.
    if (Del.find("NO ACTION") != String::npos) Del.clear();
    if (Upd.find("NO ACTION") != String::npos) Upd.clear();
    R = R.substr(0, size_t(M.position(0))) + Del + Upd;
  }
  return R;
}

// Splits top-level commas of a parenthesised list.
std::vector<String> Elements(const String& Inner) {
  std::vector<String> R(1);
  int Depth = 0;
  bool Quote = false;
  for (char C : Inner) {
    if (C == '\'') Quote = !Quote;
    if (!Quote && C == '(') ++Depth;
    if (!Quote && C == ')') --Depth;
    if (!Quote && Depth == 0 && C == ',')
      R.emplace_back();
    else
      R.back() += C;
  }
  return R;
}

// Statements in canonical form, with the expression of each computed field
// (given later in ALTER TABLE ... ALTER ... TYPE ... COMPUTED BY) put back
// into its CREATE TABLE, keys written inside CREATE TABLE taken out as ALTER
// TABLE ... ADD, and one privilege a grant.
std::multiset<String> MergedStatements(const std::vector<String>& Canon0) {
  std::map<String, String> Computed;  // "TABLE.FIELD" -> expression
  std::vector<String> Canon;
  for (const String& C : Canon0) {
    std::smatch M;
    if (std::regex_match(C, M, std::regex("ALTER TABLE (\\S+) ALTER (\\S+) TYPE .*? (COMPUTED BY.*)")))
      Computed[M.str(1) + "." + M.str(2)] = M.str(3);
    else
      Canon.push_back(C);
  }
  std::multiset<String> Out;
  for (const String& C : Canon) {
    if (C.rfind("SET ", 0) == 0 || C == "COMMIT WORK") continue;
    std::smatch M;
    if (std::regex_match(C, M, std::regex("GRANT (.*?) ON (.*)"))) {
      for (String P : Elements(M.str(1))) Out.insert("GRANT " + Trim(P) + " ON " + M.str(2));
    } else if (std::regex_match(C, M, std::regex("CREATE TABLE (\\S+) ?\\((.*)\\)"))) {
      const String Table = M.str(1);
      String Fields;
      for (String E : Elements(M.str(2))) {
        if (E.rfind("CONSTRAINT ", 0) == 0 || E.rfind("PRIMARY KEY", 0) == 0 || E.rfind("UNIQUE", 0) == 0) {
          Out.insert("ALTER TABLE " + Table + " ADD " + E);
          continue;
        }
        const String Name = E.substr(0, E.find(' '));
        if (Computed.count(Table + "." + Name)) E = Name + " " + Computed[Table + "." + Name];
        Fields += (Fields.empty() ? "" : ",") + E;
      }
      Out.insert("CREATE TABLE " + Table + "(" + Fields + ")");
    } else {
      Out.insert(C);
    }
  }
  return Out;
}

// isql's statements (split at its terminator, which SET TERM changes),
// brought to the tree's form.
std::multiset<String> IsqlStatements(const String& Text) {
  std::vector<String> Raw;
  String Term = ";", Cur;
  for (size_t i = 0; i < Text.size();) {
    if (Text.compare(i, 2, "/*") == 0) {
      const size_t E = Text.find("*/", i + 2);
      i = E == String::npos ? Text.size() : E + 2;
    } else if (Text[i] == '\'') {
      const size_t E = Text.find('\'', i + 1);
      const size_t End = E == String::npos ? Text.size() : E + 1;
      Cur += Text.substr(i, End - i);
      i = End;
    } else if (Text.compare(i, Term.size(), Term) == 0) {
      const String S = Trim(Cur);
      Cur.clear();
      i += Term.size();
      if (SameText(S.substr(0, 9), "SET TERM ")) Term = Trim(S.substr(9));
      else if (!S.empty()) Raw.push_back(S);
    } else {
      Cur += Text[i++];
    }
  }
  std::vector<String> Canon;
  for (const String& S : Raw) Canon.push_back(Canonical(S));
  return MergedStatements(Canon);
}

// The tree's statements in the same form, without what only the tree writes.
std::multiset<String> TreeStatements(const String& Ddl) {
  std::vector<String> Canon;
  for (const String& S : SplitSQLScript(Ddl).Texts) {
    const String C = Canonical(S);
    // A generator's value and an index's inactivity.
    if (C.rfind("SET GENERATOR ", 0) == 0 || std::regex_match(C, std::regex("ALTER INDEX \\S+ INACTIVE"))) continue;
    Canon.push_back(C);
  }
  return MergedStatements(Canon);
}

class MetaIsqlTest : public ComponentTest {
 protected:
  // isql -x of the database, which is disconnected first: isql opens the
  // file with the engine of its own.
  static String Extract(TKxOspreyDataBase* Db) {
    Db->SetConnected(false);
    int Status = 0;
    const String Isql = Shell("ISC_USER=SYSDBA " + String(kIsqlProgram) + " -x " + Db->GetDatabaseName(), &Status);
    EXPECT_EQ(Status, 0) << Isql;
    return Isql;
  }
  static void ExpectSame(const std::multiset<String>& Ours, const std::multiset<String>& Theirs, const char* OurName,
                         const char* TheirName) {
    std::vector<String> OnlyOurs, OnlyTheirs;
    std::set_difference(Ours.begin(), Ours.end(), Theirs.begin(), Theirs.end(), std::back_inserter(OnlyOurs));
    std::set_difference(Theirs.begin(), Theirs.end(), Ours.begin(), Ours.end(), std::back_inserter(OnlyTheirs));
    for (const String& S : OnlyOurs) ADD_FAILURE() << "only in " << OurName << ": " << S;
    for (const String& S : OnlyTheirs) ADD_FAILURE() << "only in " << TheirName << ": " << S;
    EXPECT_GT(Ours.size(), 10u);
  }
  void Compare(TKxOspreyDataBase* Db) {
    const String Ddl = LoadTree(Db)->GetAsDDL();
    ExpectSame(TreeStatements(Ddl), IsqlStatements(Extract(Db)), "the tree's DDL", "isql -x");
  }
  TKxOspreyDataBase* EveryKindDatabase(const String& Name) {
    TKxOspreyDataBase* Db = MakeDatabase(Name);
    for (const String& S : EveryKindSchema()) Exec(Db, S);
    for (const String& S : Firebird3Schema()) Exec(Db, S);
    return Db;
  }
};

TEST_F(MetaIsqlTest, EveryKindSchemaMatchesIsql) { Compare(EveryKindDatabase("isqlcmp")); }

// The tree's DDL run into a fresh database recreates the schema: isql -x
// extracts the same statements from both.
TEST_F(MetaIsqlTest, DdlRecreatesTheSchemaIsqlExtracts) {
  TKxOspreyDataBase* Src = EveryKindDatabase("isqlsrc");
  const String Ddl = LoadTree(Src)->GetAsDDL();
  TKxOspreyDataBase* Dst = MakeDatabase("isqldst");
  RunDdlInto(Dst, Ddl);
  ExpectSame(IsqlStatements(Extract(Dst)), IsqlStatements(Extract(Src)), "the copy", "the original");
}

TEST_F(MetaIsqlTest, EmployeeDatabaseMatchesIsql) {
  TKxOspreyDataBase* Db = new TKxOspreyDataBase(Host.get());
  Db->SetDatabaseName(PathOf("isqlemp"));
  Files.push_back(Db->GetDatabaseName());
  ASSERT_EQ(CopyEmployeeDatabase(Db->GetDatabaseName()), "");
  Db->SetUserName("SYSDBA");
  Db->SetConnected(true);
  Compare(Db);
}

}  // namespace
}  // namespace kx::test
