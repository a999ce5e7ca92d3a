// Fixtures of the metadata tests: a schema holding every kind of object,
// the employee example database, loading trees, and Firebird's own isql.
#pragma once

#include <cstdio>
#include <functional>

#include "ComponentTestSupport.h"
#include "KxOspreyMetaData.h"
#include "KxOspreyScript.h"

namespace kx::test {

// A schema made for the tests: domains, tables with every constraint kind,
// indices (descending, unique, inactive), views, triggers active and
// inactive (on a table and on a view), procedures, generators, exceptions,
// roles, grants of every kind the tree holds, an external function
// declaration, a function written in SQL, a package, a collation made by the database, text fields with
// collations, domains with checks, triggers of the database (active and
// inactive), descriptions of each kind of object, parameter defaults and
// indices on expressions, and privileges to make, alter and drop objects of
// a kind.
inline const std::vector<String>& EveryKindSchema() {
  static const std::vector<String> S = {
      "CREATE DOMAIN D_NAME AS VARCHAR(20) CHARACTER SET UTF8 DEFAULT 'x' NOT NULL",
      "CREATE DOMAIN D_AMOUNT AS NUMERIC(9,2) DEFAULT 0 CHECK (VALUE >= 0)",
      "CREATE COLLATION C_NUM FOR UTF8 FROM UNICODE CASE INSENSITIVE 'NUMERIC-SORT=1'",
      "CREATE DOMAIN D_LABEL AS VARCHAR(8) CHARACTER SET WIN1252 CHECK (VALUE <> '') COLLATE PXW_INTL",
      "CREATE GENERATOR G_ID",
      "SET GENERATOR G_ID TO 42",
      "CREATE EXCEPTION E_BAD 'It''s bad'",
      "CREATE ROLE R_READER",
      "CREATE TABLE DEPT (ID INTEGER NOT NULL, CODE CHAR(3) CHARACTER SET OCTETS NOT NULL, NAME D_NAME, "
      "BUDGET D_AMOUNT, TAG D_LABEL, TAG2 D_LABEL COLLATE WIN_PTBR, "
      "SORTED VARCHAR(12) CHARACTER SET UTF8 COLLATE C_NUM, CONSTRAINT PK_DEPT PRIMARY KEY (ID), CONSTRAINT UQ_DEPT_CODE UNIQUE (CODE))",
      "CREATE TABLE EMP (ID INTEGER NOT NULL, DEPT_ID INTEGER, \"Mixed Name\" VARCHAR(10), \"POSITION\" INTEGER, "
      "BIGV BIGINT, D DECIMAL(10,3), PRICE NUMERIC(4,2), F FLOAT, DP DOUBLE PRECISION, TS TIMESTAMP, DT DATE, "
      "TM TIME, NOTES BLOB SUB_TYPE 1 SEGMENT SIZE 80, BIN BLOB SUB_TYPE 0 SEGMENT SIZE 100, SM SMALLINT DEFAULT 1, "
      "TWICE COMPUTED BY (ID * 2), PRIMARY KEY (ID), "
      "CONSTRAINT FK_EMP_DEPT FOREIGN KEY (DEPT_ID) REFERENCES DEPT (ID) ON DELETE CASCADE ON UPDATE SET NULL, "
      "CONSTRAINT CK_EMP_SM CHECK (SM >= 0), CHECK (ID > 0))",
      "CREATE TABLE PAIR (A INTEGER NOT NULL, B INTEGER NOT NULL, C INTEGER, CONSTRAINT PK_PAIR PRIMARY KEY (A, B))",
      "CREATE TABLE PAIR_REF (X INTEGER, Y INTEGER, "
      "CONSTRAINT FK_PAIR FOREIGN KEY (X, Y) REFERENCES PAIR (A, B) ON DELETE SET DEFAULT ON UPDATE NO ACTION)",
      "CREATE DESCENDING INDEX IX_EMP_TS ON EMP (TS, DT)",
      "CREATE UNIQUE INDEX IX_EMP_BIG ON EMP (BIGV)",
      "ALTER INDEX IX_EMP_BIG INACTIVE",
      "CREATE UNIQUE DESCENDING INDEX IX_EMP_UPPER ON EMP COMPUTED BY (UPPER(\"Mixed Name\") || ID)",
      "CREATE INDEX IX_DEPT_HALF ON DEPT COMPUTED BY (ID / 2)",
      "ALTER INDEX IX_DEPT_HALF INACTIVE",
      "CREATE VIEW V_EMP (ID, DEPT_NAME) AS SELECT E.ID, D.NAME FROM EMP E JOIN DEPT D ON D.ID = E.DEPT_ID",
      "CREATE TRIGGER T_EMP_BI FOR EMP ACTIVE BEFORE INSERT POSITION 0 AS\n"
      "BEGIN\n  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(G_ID, 1);\nEND",
      "CREATE TRIGGER T_EMP_BUD FOR EMP INACTIVE AFTER UPDATE OR DELETE POSITION 5 AS\nBEGIN\n  EXIT;\nEND",
      "CREATE TRIGGER T_V_EMP FOR V_EMP ACTIVE BEFORE INSERT POSITION 0 AS\n"
      "BEGIN\n  INSERT INTO EMP (ID) VALUES (NEW.ID);\nEND",
      "CREATE PROCEDURE P_COUNT (DEPT INTEGER, LABEL VARCHAR(5) CHARACTER SET UTF8 COLLATE UNICODE_CI) RETURNS (N INTEGER, M NUMERIC(15,2)) AS\n"
      "BEGIN\n  SELECT COUNT(*) FROM EMP WHERE DEPT_ID = :DEPT INTO :N;\n  M = 1.5;\n  SUSPEND;\nEND",
      "CREATE PROCEDURE P_RAISE (TIMES INTEGER = 1, WHY VARCHAR(10) DEFAULT 'none') AS\nBEGIN\n  EXCEPTION E_BAD;\nEND",
      "DECLARE EXTERNAL FUNCTION F_ABS DOUBLE PRECISION RETURNS DOUBLE PRECISION BY VALUE "
      "ENTRY_POINT 'IB_UDF_abs' MODULE_NAME 'ib_udf'",
      "CREATE FUNCTION F_TWICE (A INTEGER, S VARCHAR(5) CHARACTER SET UTF8) RETURNS NUMERIC(9,2) DETERMINISTIC AS\n"
      "BEGIN\n  RETURN :A * 2;\nEND",
      "GRANT EXECUTE ON FUNCTION F_TWICE TO ROLE R_READER",
      "CREATE PACKAGE PK_UTIL AS\nBEGIN\n  FUNCTION HALF (A INTEGER) RETURNS INTEGER;\n  PROCEDURE TOUCH;\nEND",
      "CREATE PACKAGE BODY PK_UTIL AS\nBEGIN\n  FUNCTION HALF (A INTEGER) RETURNS INTEGER AS\n  BEGIN\n    RETURN A / 2;\n"
      "  END\n  PROCEDURE TOUCH AS\n  BEGIN\n    EXIT;\n  END\nEND",
      "GRANT EXECUTE ON PACKAGE PK_UTIL TO USER JOE",
      "GRANT SELECT ON EMP TO PACKAGE PK_UTIL",
      "GRANT SELECT ON DEPT TO FUNCTION F_TWICE",
      "GRANT SELECT ON DEPT TO ROLE R_READER",
      "GRANT UPDATE (NAME), INSERT ON DEPT TO USER JOE WITH GRANT OPTION",
      "GRANT SELECT ON V_EMP TO PUBLIC",
      "GRANT EXECUTE ON PROCEDURE P_COUNT TO ROLE R_READER",
      "GRANT SELECT ON EMP TO PROCEDURE P_COUNT",
      "GRANT R_READER TO ANN WITH ADMIN OPTION",
      "GRANT USAGE ON GENERATOR G_ID TO USER JOE",
      "GRANT USAGE ON EXCEPTION E_BAD TO ROLE R_READER",
      "GRANT CREATE TABLE TO USER JOE",
      "GRANT ALTER ANY PROCEDURE TO ROLE R_READER WITH GRANT OPTION",
      "GRANT DROP ANY GENERATOR TO USER ANN",
      "CREATE TRIGGER T_DB_CONNECT ACTIVE ON CONNECT POSITION 3 AS\nBEGIN\n  EXIT;\nEND",
      "CREATE TRIGGER T_DB_COMMIT INACTIVE ON TRANSACTION COMMIT POSITION 0 AS\nBEGIN\n  EXIT;\nEND",
      "COMMENT ON DATABASE IS 'The test''s schema'",
      "COMMENT ON TABLE EMP IS 'People\nand their posts'",
      "COMMENT ON COLUMN EMP.\"Mixed Name\" IS 'Mixed'",
      "COMMENT ON DOMAIN D_NAME IS 'A name'",
      "COMMENT ON PROCEDURE P_COUNT IS 'Counts'",
      "COMMENT ON PROCEDURE PARAMETER P_COUNT.DEPT IS 'The department'",
      "COMMENT ON TRIGGER T_EMP_BI IS 'Numbers'",
      "COMMENT ON TRIGGER T_DB_CONNECT IS 'On connect'",
      "COMMENT ON VIEW V_EMP IS 'Joined'",
      "COMMENT ON COLUMN V_EMP.DEPT_NAME IS 'Of the department'",
      "COMMENT ON INDEX IX_EMP_TS IS 'By time'",
      "COMMENT ON INDEX IX_EMP_UPPER IS 'By name'",
      "COMMENT ON EXCEPTION E_BAD IS 'Bad'",
      "COMMENT ON GENERATOR G_ID IS 'Ids'",
      "COMMENT ON EXTERNAL FUNCTION F_ABS IS 'abs'",
      "COMMENT ON FUNCTION F_TWICE IS 'twice'",
      "COMMENT ON FUNCTION PARAMETER F_TWICE.S IS 'A text'",
      "COMMENT ON ROLE R_READER IS 'Readers'",
      "COMMENT ON COLLATION C_NUM IS 'Numbers sort'",
      "COMMENT ON PACKAGE PK_UTIL IS 'Utilities'",
  };
  return S;
}

// What Firebird 3 adds, and objects that read others later in name order:
// BOOLEAN domains, columns and parameters, an identity column, a sequence
// with a start and a step, DECIMAL, a named NOT NULL, keys on indices of
// their own (one descending), procedure parameters of a domain and TYPE OF
// a domain with NOT NULL (and a function's), a view reading a later view and a computed column
// reading a later table. Statements in the order that makes them.
inline const std::vector<String>& Firebird3Schema() {
  static const std::vector<String> S = {
      "CREATE DOMAIN D_FLAG AS BOOLEAN DEFAULT FALSE NOT NULL",
      "CREATE SEQUENCE S_STEP START WITH 100 INCREMENT BY 10",
      "CREATE TABLE Z_LATER (N INTEGER, M INTEGER, CONSTRAINT UQ_LATER UNIQUE (N) USING INDEX IX_LATER_N)",
      "CREATE TABLE A_ITEMS (ID INTEGER GENERATED BY DEFAULT AS IDENTITY (START WITH 10) CONSTRAINT PK_ITEMS "
      "PRIMARY KEY USING DESCENDING INDEX IX_ITEMS_PK, IS_ON BOOLEAN DEFAULT TRUE, FLAG D_FLAG, PRICE DECIMAL(4,2), "
      "CODE VARCHAR(10) CONSTRAINT NN_ITEMS_CODE NOT NULL, TOTAL COMPUTED BY ((SELECT COUNT(*) FROM Z_LATER)))",
      "ALTER TABLE Z_LATER ADD CONSTRAINT FK_LATER FOREIGN KEY (M) REFERENCES A_ITEMS (ID) USING INDEX IX_LATER_FK",
      "CREATE VIEW Z_VIEW (N) AS SELECT N FROM Z_LATER",
      "CREATE VIEW A_VIEW (N) AS SELECT N FROM Z_VIEW",
      "CREATE PROCEDURE P_FLAG (F D_FLAG, G TYPE OF D_FLAG, N INTEGER NOT NULL) RETURNS (R BOOLEAN) AS\n"
      "BEGIN\n  R = F;\n  SUSPEND;\nEND",
      "CREATE FUNCTION F_FLAG (F D_FLAG, N INTEGER NOT NULL) RETURNS TYPE OF D_FLAG AS\nBEGIN\n  RETURN F;\nEND",
  };
  return S;
}

// A tree of the database's schema, loaded in a transaction of its own with
// the options Options sets.
inline std::unique_ptr<TMetaDataBase> LoadTree(TKxOspreyDataBase* D,
                                               std::function<void(TMetaDataBase&)> Options = nullptr) {
  auto Tree = std::make_unique<TMetaDataBase>();
  if (Options) Options(*Tree);
  TKxOspreyTransaction T(nullptr);
  T.SetDataBase(D);
  T.StartTransaction();
  Tree->LoadFromDatabase(&T);
  T.Commit();
  return Tree;
}

// Runs Ddl through the script component into the database Dst; the tree of
// Dst after it.
inline std::unique_ptr<TMetaDataBase> RunDdlInto(TKxOspreyDataBase* Dst, const String& Ddl) {
  TKxOspreyTransaction Tr(nullptr);
  Tr.SetDataBase(Dst);
  TKxOspreyScript Script(nullptr);
  Script.SetTransaction(&Tr);
  Script.GetScript()->SetText(Ddl);
  Script.ExecuteScript();
  if (Tr.GetInTransaction()) Tr.Commit();
  return LoadTree(Dst);
}

// Output of a shell command (with the engine's environment of the tests).
inline String Shell(const String& Command, int* Status = nullptr) {
  String Out;
  if (FILE* P = popen((Command + " 2>&1").c_str(), "r")) {
    char Buf[4096];
    size_t N;
    while ((N = fread(Buf, 1, sizeof Buf, P)) > 0) Out.append(Buf, N);
    const int S = pclose(P);
    if (Status) *Status = S;
  }
  return Out;
}

constexpr const char* kIsqlProgram = "/usr/bin/isql-fb";  // package firebird3.0-utils
constexpr const char* kEmployeeScript = "/usr/share/doc/firebird3.0-examples/examples/employee.sql.gz";

// Builds the employee example database at Path with isql; empty when done,
// else what went wrong.
inline String MakeEmployeeDatabase(const String& Path) {
  const String Script = Path + ".sql";
  int Status = 0;
  String Out = Shell("zcat " + String(kEmployeeScript) + " | sed \"s|create database 'employee.fdb'|create database '" +
                         Path + "'|\" > " + Script,
                     &Status);
  if (Status != 0) return "the employee script was not read: " + Out;
  Out = Shell("ISC_USER=SYSDBA " + String(kIsqlProgram) + " -q -b -i " + Script, &Status);
  std::remove(Script.c_str());
  return Status == 0 ? String() : "isql failed: " + Out;
}

// A copy of the employee example database at Path, for the test to use as
// its own. isql builds the database once per test program (that takes many
// seconds); every later test gets a file copy of it. Empty when done, else
// what went wrong.
inline String CopyEmployeeDatabase(const String& Path) {
  static const struct TMaster {
    String File, Problem;
    TMaster() : File((EngineFolder() / ("employee-master" + std::to_string(getpid()) + ".fdb")).string()) {
      std::filesystem::remove(File);
      Problem = MakeEmployeeDatabase(File);
    }
    ~TMaster() { std::filesystem::remove(File); }
  } Master;
  if (!Master.Problem.empty()) return Master.Problem;
  std::error_code Error;
  std::filesystem::copy_file(Master.File, Path, std::filesystem::copy_options::overwrite_existing, Error);
  return Error ? "the employee database was not copied: " + Error.message() : String();
}

}  // namespace kx::test
