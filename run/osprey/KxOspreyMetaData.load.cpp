// Loading the metadata tree from a database's system tables.
#include <algorithm>
#include <functional>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "KxOsprey.h"
#include "KxOspreyMetaData.h"
#include "SysUtils.h"

namespace kx {

// The state of one load: the character sets, the objects by name, and the
// statements of the catalogue. Each kind of object and each kind of child is
// read by one statement for all objects at once.
struct TMetaQueries {
  explicit TMetaQueries(TKxOspreyTransaction* T) : Transaction(T) {}
  TKxOspreyTransaction* Transaction;
  // The character sets: id, trimmed name, bytes per character.
  std::vector<std::tuple<Integer, String, SmallInt>> Charsets;
  // Bounds of array columns, read only for the fields that have them.
  std::unique_ptr<TKxOspreyStatement> Dims;
  String Dimensions(const String& FieldSource);
  TMetaDataBase* Root = nullptr;
  // The loaded objects by name, and the domains' numbers.
  std::unordered_map<String, TMetaTable*> Tables;
  std::unordered_map<String, TMetaView*> Views;
  std::unordered_map<String, Integer> Domains;
  // Collation names by character set and collation id.
  std::unordered_map<Integer, String> Collations;
  // Gives a text field the collation of its row (the character set in
  // column 4, the collation in column Column) unless it is the default.
  void SetCollation(TMetaBaseField* F, TKxOspreyStatement* S, Word Column) const;
  Integer DomainIndex(const String& AName) const {
    const auto It = Domains.find(AName);
    return It != Domains.end() ? It->second : Root->FindDomainIndex(AName);
  }

  std::unique_ptr<TKxOspreyStatement> Make(bool Cached, const String& Sql) {
    auto S = std::make_unique<TKxOspreyStatement>(nullptr);
    S->SetTransaction(Transaction);
    S->CachedFetch = Cached;
    if (!Sql.empty()) S->GetSQL()->SetText(Sql);
    return S;
  }
};

namespace {

// Every statement below reads one kind of child for all objects at once,
// with the owner's name in its last column and its rows ordered by owner.
const char* const TriggerColumns =
    "SELECT T.RDB$TRIGGER_NAME, T.RDB$TRIGGER_SOURCE, T.RDB$TRIGGER_SEQUENCE, T.RDB$TRIGGER_TYPE, "
    "T.RDB$TRIGGER_INACTIVE, T.RDB$SYSTEM_FLAG, T.RDB$RELATION_NAME FROM RDB$TRIGGERS T ";
const char* const UserTriggersWhere =
    "left join RDB$CHECK_CONSTRAINTS C ON C.RDB$TRIGGER_NAME = T.RDB$TRIGGER_NAME where ((T.RDB$SYSTEM_FLAG = 0) "
    "or (T.RDB$SYSTEM_FLAG is null)) and (c.rdb$trigger_name is null) and (T.RDB$RELATION_NAME IS NOT NULL) "
    "order by T.RDB$RELATION_NAME, T.RDB$TRIGGER_NAME";
const char* const AllTriggersWhere =
    "WHERE (T.RDB$RELATION_NAME IS NOT NULL) ORDER BY T.RDB$RELATION_NAME, T.RDB$TRIGGER_NAME";
const char* const CharsetSql =
    "SELECT RDB$CHARACTER_SET_ID, RDB$CHARACTER_SET_NAME, RDB$BYTES_PER_CHARACTER FROM RDB$CHARACTER_SETS";
// The fields of tables (views when Views is set).
String RelationFieldSql(bool Views) {
  return String(
             "SELECT FLD.RDB$FIELD_TYPE, FLD.RDB$FIELD_SCALE, FLD.RDB$FIELD_LENGTH, FLD.RDB$FIELD_PRECISION, "
             "FLD.RDB$CHARACTER_SET_ID, FLD.RDB$FIELD_SUB_TYPE, RFR.RDB$FIELD_NAME, FLD.RDB$SEGMENT_LENGTH, "
             "RFR.RDB$NULL_FLAG, RFR.RDB$DEFAULT_SOURCE, RFR.RDB$FIELD_SOURCE , FLD.RDB$COMPUTED_SOURCE, "
             "FLD.RDB$DIMENSIONS, RFR.RDB$RELATION_NAME, COALESCE(RFR.RDB$COLLATION_ID, FLD.RDB$COLLATION_ID), "
             // An identity column's kind, start and step.
             "RFR.RDB$IDENTITY_TYPE, GEN.RDB$INITIAL_VALUE, GEN.RDB$GENERATOR_INCREMENT FROM RDB$RELATIONS REL JOIN "
             "RDB$RELATION_FIELDS RFR ON RFR.RDB$RELATION_NAME = REL.RDB$RELATION_NAME JOIN RDB$FIELDS FLD ON "
             "RFR.RDB$FIELD_SOURCE = FLD.RDB$FIELD_NAME LEFT JOIN RDB$GENERATORS GEN ON GEN.RDB$GENERATOR_NAME = "
             "RFR.RDB$GENERATOR_NAME WHERE REL.RDB$VIEW_BLR IS ") +
         (Views ? "NOT NULL" : "NULL") + " ORDER BY RFR.RDB$RELATION_NAME, RFR.RDB$FIELD_POSITION, RFR.RDB$FIELD_NAME";
}
// Primary keys and unique constraints; the segments of one constraint stay together.
const char* const ConstraintSql =
    "SELECT RC.RDB$CONSTRAINT_NAME, IDX.RDB$FIELD_NAME, RC.RDB$CONSTRAINT_TYPE, RC.RDB$RELATION_NAME, "
    "RC.RDB$INDEX_NAME, I.RDB$INDEX_TYPE FROM RDB$RELATION_CONSTRAINTS RC JOIN RDB$INDEX_SEGMENTS IDX ON "
    "IDX.RDB$INDEX_NAME = RC.RDB$INDEX_NAME JOIN RDB$INDICES I ON I.RDB$INDEX_NAME = RC.RDB$INDEX_NAME WHERE "
    "RC.RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY', 'UNIQUE') ORDER BY RC.RDB$RELATION_NAME, RC.RDB$CONSTRAINT_TYPE, "
    "RC.RDB$CONSTRAINT_NAME, IDX.RDB$FIELD_POSITION";
const char* const IndexSql =
    "SELECT IDX.RDB$INDEX_NAME, ISG.RDB$FIELD_NAME, IDX.RDB$UNIQUE_FLAG, IDX.RDB$INDEX_INACTIVE, "
    "IDX.RDB$INDEX_TYPE, IDX.RDB$RELATION_NAME, IDX.RDB$EXPRESSION_SOURCE FROM RDB$INDICES IDX LEFT JOIN "
    "RDB$INDEX_SEGMENTS ISG ON "
    "ISG.RDB$INDEX_NAME = IDX.RDB$INDEX_NAME LEFT JOIN RDB$RELATION_CONSTRAINTS C ON IDX.RDB$INDEX_NAME = "
    "C.RDB$INDEX_NAME WHERE (C.RDB$CONSTRAINT_NAME IS NULL) ORDER BY IDX.RDB$RELATION_NAME, IDX.RDB$INDEX_NAME, "
    "ISG.RDB$FIELD_POSITION";
const char* const ForeignSql =
    "SELECT A.RDB$CONSTRAINT_NAME, B.RDB$UPDATE_RULE, B.RDB$DELETE_RULE, C.RDB$RELATION_NAME AS FK_TABLE, "
    "D.RDB$FIELD_NAME AS FK_FIELD, E.RDB$FIELD_NAME AS ONFIELD, A.RDB$RELATION_NAME, A.RDB$INDEX_NAME, "
    "(SELECT I.RDB$INDEX_TYPE FROM RDB$INDICES I WHERE I.RDB$INDEX_NAME = A.RDB$INDEX_NAME) FROM RDB$RELATION_CONSTRAINTS A "
    "LEFT JOIN RDB$REF_CONSTRAINTS B ON A.RDB$CONSTRAINT_NAME = B.RDB$CONSTRAINT_NAME "
    "LEFT JOIN RDB$RELATION_CONSTRAINTS C ON B.RDB$CONST_NAME_UQ = C.RDB$CONSTRAINT_NAME "
    "LEFT JOIN RDB$INDEX_SEGMENTS E ON A.RDB$INDEX_NAME = E.RDB$INDEX_NAME "
    "LEFT JOIN RDB$INDEX_SEGMENTS D ON C.RDB$INDEX_NAME = D.RDB$INDEX_NAME AND D.RDB$FIELD_POSITION = "
    "E.RDB$FIELD_POSITION WHERE (A.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY') "
    "ORDER BY A.RDB$RELATION_NAME, A.RDB$CONSTRAINT_NAME, D.RDB$FIELD_POSITION";
// In the order the server keeps them, as a table's checks were made.
const char* const CheckSql =
    "SELECT A.RDB$CONSTRAINT_NAME, C.RDB$TRIGGER_SOURCE, A.RDB$RELATION_NAME FROM RDB$RELATION_CONSTRAINTS A, "
    "RDB$CHECK_CONSTRAINTS B, RDB$TRIGGERS C WHERE (A.RDB$CONSTRAINT_TYPE = 'CHECK') AND (A.RDB$CONSTRAINT_NAME = "
    "B.RDB$CONSTRAINT_NAME) AND (B.RDB$TRIGGER_NAME = C.RDB$TRIGGER_NAME) AND (C.RDB$TRIGGER_TYPE = 1)";

const char* const DomainColumns =
    "select RDB$FIELD_TYPE, RDB$FIELD_SCALE, RDB$FIELD_LENGTH, RDB$FIELD_PRECISION, RDB$CHARACTER_SET_ID, "
    "RDB$FIELD_SUB_TYPE, RDB$FIELD_NAME, RDB$SEGMENT_LENGTH, RDB$NULL_FLAG, RDB$DEFAULT_SOURCE, "
    "RDB$COMPUTED_SOURCE, RDB$FIELD_NAME, RDB$DIMENSIONS, RDB$COLLATION_ID, RDB$VALIDATION_SOURCE ";
// The server's own domains do not all start with RDB$ (SEC$, MON$): its
// system flag tells them apart.
const char* const UserDomainsWhere =
    "FROM RDB$FIELDS WHERE NOT (RDB$FIELD_NAME STARTING WITH 'RDB$') AND (RDB$SYSTEM_FLAG IS NULL OR "
    "RDB$SYSTEM_FLAG = 0)";
const char* const GeneratorSql =
    "SELECT RDB$GENERATOR_NAME, RDB$GENERATOR_INCREMENT, RDB$INITIAL_VALUE FROM RDB$GENERATORS GEN WHERE (NOT GEN.RDB$GENERATOR_NAME STARTING WITH 'RDB$') "
    "AND (NOT GEN.RDB$GENERATOR_NAME STARTING WITH 'SQL$') AND ((GEN.RDB$SYSTEM_FLAG IS NULL) OR "
    "(GEN.RDB$SYSTEM_FLAG <> 1)) ORDER BY GEN.RDB$GENERATOR_NAME";
// With each table its kind (RDB$RELATION_TYPE: 4 and 5 are the global
// temporary tables that keep and drop their rows at a commit).
const char* const AllTablesSql =
    "SELECT REL.RDB$RELATION_NAME, REL.RDB$RELATION_TYPE FROM RDB$RELATIONS REL WHERE REL.RDB$VIEW_BLR IS NULL ORDER BY "
    "REL.RDB$RELATION_NAME";
const char* const UserTablesSql =
    "SELECT REL.RDB$RELATION_NAME, REL.RDB$RELATION_TYPE FROM RDB$RELATIONS REL WHERE (REL.RDB$SYSTEM_FLAG <> 1 OR REL.RDB$SYSTEM_FLAG "
    "IS NULL) AND (NOT REL.RDB$FLAGS IS NULL) AND (REL.RDB$VIEW_BLR IS NULL) AND (REL.RDB$SECURITY_CLASS "
    "STARTING WITH 'SQL$') ORDER BY REL.RDB$RELATION_NAME";
const char* const ViewsSql =
    "SELECT REL.RDB$RELATION_NAME, REL.RDB$VIEW_SOURCE FROM RDB$RELATIONS REL WHERE (REL.RDB$SYSTEM_FLAG <> 1 OR "
    "REL.RDB$SYSTEM_FLAG IS NULL) AND (NOT REL.RDB$FLAGS IS NULL) AND (NOT REL.RDB$VIEW_BLR IS NULL) AND "
    "(REL.RDB$SECURITY_CLASS STARTING WITH 'SQL$') ORDER BY REL.RDB$RELATION_NAME";
// Packaged procedures belong to their package, not to the schema's
// procedures.
const char* const ProceduresSql =
    "SELECT RDB$PROCEDURE_NAME, RDB$PROCEDURE_SOURCE FROM  RDB$PROCEDURES WHERE RDB$PACKAGE_NAME IS NULL "
    "ORDER BY RDB$PROCEDURE_NAME";
// Parameters of procedures outside packages (a packaged procedure may bear
// the name of another).
const char* const ProcFieldSql =
    "SELECT FS.RDB$FIELD_TYPE, FS.RDB$FIELD_SCALE, FS.RDB$FIELD_LENGTH, FS.RDB$FIELD_PRECISION, "
    "FS.RDB$CHARACTER_SET_ID, FS.RDB$FIELD_SUB_TYPE, PP.RDB$PARAMETER_NAME, FS.RDB$SEGMENT_LENGTH, "
    "PP.RDB$PARAMETER_TYPE, PP.RDB$PROCEDURE_NAME, COALESCE(PP.RDB$COLLATION_ID, FS.RDB$COLLATION_ID), "
    "PP.RDB$FIELD_SOURCE, PP.RDB$NULL_FLAG, PP.RDB$PARAMETER_MECHANISM, PP.RDB$RELATION_NAME, PP.RDB$FIELD_NAME, "
    "PP.RDB$DEFAULT_SOURCE "
    "FROM RDB$PROCEDURE_PARAMETERS PP LEFT JOIN RDB$FIELDS FS ON "
    "FS.RDB$FIELD_NAME = PP.RDB$FIELD_SOURCE WHERE PP.RDB$PACKAGE_NAME IS NULL ORDER BY PP.RDB$PROCEDURE_NAME, "
    "PP.RDB$PARAMETER_TYPE, PP.RDB$PARAMETER_NUMBER";
// Named NOT NULL constraints (the field in the trigger-name column).
const char* const NotNullSql =
    "SELECT RC.RDB$CONSTRAINT_NAME, CC.RDB$TRIGGER_NAME, RC.RDB$RELATION_NAME FROM RDB$RELATION_CONSTRAINTS RC JOIN "
    "RDB$CHECK_CONSTRAINTS CC ON CC.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME WHERE RC.RDB$CONSTRAINT_TYPE = "
    "'NOT NULL' AND NOT RC.RDB$CONSTRAINT_NAME STARTING WITH 'INTEG_' ORDER BY RC.RDB$RELATION_NAME";
// Which views a view reads (object type 1 is a view, 0 a table).
const char* const ViewDependenciesSql =
    "SELECT DISTINCT D.RDB$DEPENDENT_NAME, D.RDB$DEPENDED_ON_NAME FROM RDB$DEPENDENCIES D WHERE "
    "D.RDB$DEPENDENT_TYPE = 1 AND D.RDB$DEPENDED_ON_TYPE IN (0, 1)";
const char* const ExceptionsSql =
    "SELECT RDB$EXCEPTION_NAME, RDB$MESSAGE, RDB$EXCEPTION_NUMBER FROM RDB$EXCEPTIONS ORDER BY RDB$EXCEPTION_NAME";
// The server marks its own functions with a system flag of 1 (older ones
// left it empty); functions written in SQL have no module and are not
// external functions.
const char* const UDFSql =
    "SELECT RDB$FUNCTION_NAME, RDB$MODULE_NAME, RDB$ENTRYPOINT, RDB$RETURN_ARGUMENT FROM RDB$FUNCTIONS WHERE "
    "(RDB$SYSTEM_FLAG IS NULL OR RDB$SYSTEM_FLAG = 0) AND (RDB$MODULE_NAME IS NOT NULL) ORDER BY "
    "RDB$FUNCTION_NAME";
const char* const UDFFieldSql =
    "SELECT RDB$FIELD_TYPE, RDB$FIELD_SCALE, RDB$FIELD_LENGTH, RDB$FIELD_PRECISION, RDB$CHARACTER_SET_ID, "
    "RDB$FIELD_SUB_TYPE, RDB$ARGUMENT_POSITION, RDB$MECHANISM, RDB$FUNCTION_NAME FROM RDB$FUNCTION_ARGUMENTS "
    "WHERE RDB$PACKAGE_NAME IS NULL ORDER BY RDB$FUNCTION_NAME, RDB$ARGUMENT_POSITION";
const char* const CollationNamesSql =
    "SELECT RDB$CHARACTER_SET_ID, RDB$COLLATION_ID, RDB$COLLATION_NAME FROM RDB$COLLATIONS";
// Collations the database made; their character set's name joined in.
const char* const UserCollationsSql =
    "SELECT CO.RDB$COLLATION_NAME, CS.RDB$CHARACTER_SET_NAME, CO.RDB$BASE_COLLATION_NAME, "
    "CO.RDB$COLLATION_ATTRIBUTES, CO.RDB$SPECIFIC_ATTRIBUTES FROM RDB$COLLATIONS CO JOIN RDB$CHARACTER_SETS CS ON "
    "CS.RDB$CHARACTER_SET_ID = CO.RDB$CHARACTER_SET_ID WHERE CO.RDB$SYSTEM_FLAG IS NULL OR CO.RDB$SYSTEM_FLAG = 0 "
    "ORDER BY CO.RDB$COLLATION_NAME";
// Privileges someone granted to another: an owner's own privileges (granted
// by and to the same user) and the server's (no grantor) are left out, and so
// are privileges on or for kinds of object the tree does not hold.
const char* const GrantsSql =
    "SELECT RDB$RELATION_NAME, RDB$PRIVILEGE, RDB$OBJECT_TYPE, RDB$FIELD_NAME, RDB$USER, RDB$USER_TYPE, "
    "RDB$GRANT_OPTION FROM RDB$USER_PRIVILEGES WHERE RDB$GRANTOR IS NOT NULL AND RDB$USER <> RDB$GRANTOR AND "
    "RDB$USER_TYPE IN (1, 2, 5, 8, 13, 15, 18) AND ((RDB$OBJECT_TYPE IN (0, 1, 5, 7, 13, 14, 15, 18) AND "
    "RDB$PRIVILEGE IN ('S', 'I', 'U', 'D', 'R', 'X', 'G', 'M')) OR (RDB$PRIVILEGE IN ('C', 'L', 'O') AND "
    "RDB$RELATION_NAME IN ('SQL$TABLES', 'SQL$VIEWS', 'SQL$PROCEDURES', 'SQL$FUNCTIONS', 'SQL$PACKAGES', "
    "'SQL$GENERATORS', 'SQL$DOMAINS', 'SQL$EXCEPTIONS', 'SQL$ROLES', 'SQL$CHARSETS', 'SQL$COLLATIONS', 'SQL$FILTERS', "
    "'SQL$DATABASE'))) ORDER BY RDB$RELATION_NAME, RDB$USER, RDB$PRIVILEGE, RDB$FIELD_NAME";
// The database's own triggers: types 8192 to 8196 run at a connection's or
// a transaction's events (the tree holds them), those with bit 14 on DDL
// statements (it does not).
const char* const DbTriggersSql =
    "SELECT RDB$TRIGGER_NAME, RDB$TRIGGER_SOURCE, RDB$TRIGGER_SEQUENCE, RDB$TRIGGER_TYPE, RDB$TRIGGER_INACTIVE FROM "
    "RDB$TRIGGERS WHERE RDB$RELATION_NAME IS NULL AND RDB$TRIGGER_TYPE BETWEEN 8192 AND 8196 AND "
    "(RDB$SYSTEM_FLAG IS NULL OR RDB$SYSTEM_FLAG = 0) ORDER BY RDB$TRIGGER_NAME";
const char* const OmittedSql =
    "SELECT 'TRIGGER', RDB$TRIGGER_NAME FROM RDB$TRIGGERS WHERE RDB$RELATION_NAME IS NULL AND "
    "(RDB$SYSTEM_FLAG IS NULL OR RDB$SYSTEM_FLAG = 0)";
// The descriptions of objects: the kind (TMetaDescription::TKind), the
// object's name, the column's or parameter's, the text. Those of objects
// the tree does not hold are passed over.
const char* const DescriptionsSql =
    "SELECT 0, NULL, NULL, RDB$DESCRIPTION FROM RDB$DATABASE WHERE RDB$DESCRIPTION IS NOT NULL "
    "UNION ALL SELECT IIF(RDB$VIEW_BLR IS NULL, 1, 2), RDB$RELATION_NAME, NULL, RDB$DESCRIPTION FROM RDB$RELATIONS "
    "WHERE RDB$DESCRIPTION IS NOT NULL "
    "UNION ALL SELECT 3, RDB$RELATION_NAME, RDB$FIELD_NAME, RDB$DESCRIPTION FROM RDB$RELATION_FIELDS WHERE "
    "RDB$DESCRIPTION IS NOT NULL "
    "UNION ALL SELECT 4, RDB$FIELD_NAME, NULL, RDB$DESCRIPTION FROM RDB$FIELDS WHERE RDB$DESCRIPTION IS NOT NULL "
    "UNION ALL SELECT 5, RDB$PROCEDURE_NAME, NULL, RDB$DESCRIPTION FROM RDB$PROCEDURES WHERE RDB$DESCRIPTION IS "
    "NOT NULL AND RDB$PACKAGE_NAME IS NULL "
    "UNION ALL SELECT 6, RDB$PROCEDURE_NAME, RDB$PARAMETER_NAME, RDB$DESCRIPTION FROM RDB$PROCEDURE_PARAMETERS "
    "WHERE RDB$DESCRIPTION IS NOT NULL AND RDB$PACKAGE_NAME IS NULL "
    "UNION ALL SELECT 7, RDB$TRIGGER_NAME, NULL, RDB$DESCRIPTION FROM RDB$TRIGGERS WHERE RDB$DESCRIPTION IS NOT NULL "
    "UNION ALL SELECT 8, RDB$EXCEPTION_NAME, NULL, RDB$DESCRIPTION FROM RDB$EXCEPTIONS WHERE RDB$DESCRIPTION IS "
    "NOT NULL "
    "UNION ALL SELECT 9, RDB$GENERATOR_NAME, NULL, RDB$DESCRIPTION FROM RDB$GENERATORS WHERE RDB$DESCRIPTION IS "
    "NOT NULL "
    "UNION ALL SELECT IIF(RDB$MODULE_NAME IS NULL, 11, 10), RDB$FUNCTION_NAME, NULL, RDB$DESCRIPTION FROM "
    "RDB$FUNCTIONS WHERE RDB$DESCRIPTION IS NOT NULL AND RDB$PACKAGE_NAME IS NULL "
    "UNION ALL SELECT 12, RDB$ROLE_NAME, NULL, RDB$DESCRIPTION FROM RDB$ROLES WHERE RDB$DESCRIPTION IS NOT NULL "
    "UNION ALL SELECT 13, RDB$INDEX_NAME, NULL, RDB$DESCRIPTION FROM RDB$INDICES WHERE RDB$DESCRIPTION IS NOT NULL "
    "UNION ALL SELECT 14, RDB$COLLATION_NAME, NULL, RDB$DESCRIPTION FROM RDB$COLLATIONS WHERE RDB$DESCRIPTION IS "
    "NOT NULL "
    "UNION ALL SELECT 15, RDB$PACKAGE_NAME, NULL, RDB$DESCRIPTION FROM RDB$PACKAGES WHERE RDB$DESCRIPTION IS NOT "
    "NULL "
    "UNION ALL SELECT 16, RDB$FUNCTION_NAME, RDB$ARGUMENT_NAME, RDB$DESCRIPTION FROM RDB$FUNCTION_ARGUMENTS WHERE "
    "RDB$DESCRIPTION IS NOT NULL AND RDB$PACKAGE_NAME IS NULL";
const char* const OmittedDdlTriggersOnly = " AND NOT (RDB$TRIGGER_TYPE BETWEEN 8192 AND 8196)";
// Functions written in SQL, outside packages.
const char* const FunctionsSql =
    "SELECT RDB$FUNCTION_NAME, RDB$FUNCTION_SOURCE, RDB$DETERMINISTIC_FLAG FROM RDB$FUNCTIONS WHERE RDB$MODULE_NAME "
    "IS NULL AND RDB$PACKAGE_NAME IS NULL AND (RDB$SYSTEM_FLAG IS NULL OR RDB$SYSTEM_FLAG = 0) ORDER BY "
    "RDB$FUNCTION_NAME";
// Their arguments, position 0 the result; the types are in the fields the
// arguments are based on.
const char* const FunctionArgsSql =
    "SELECT FS.RDB$FIELD_TYPE, FS.RDB$FIELD_SCALE, FS.RDB$FIELD_LENGTH, FS.RDB$FIELD_PRECISION, "
    "FS.RDB$CHARACTER_SET_ID, FS.RDB$FIELD_SUB_TYPE, FA.RDB$ARGUMENT_NAME, FS.RDB$SEGMENT_LENGTH, "
    "FA.RDB$ARGUMENT_POSITION, FA.RDB$FUNCTION_NAME, COALESCE(FA.RDB$COLLATION_ID, FS.RDB$COLLATION_ID), "
    "FA.RDB$FIELD_SOURCE, FA.RDB$NULL_FLAG, FA.RDB$ARGUMENT_MECHANISM, FA.RDB$RELATION_NAME, FA.RDB$FIELD_NAME, "
    "FA.RDB$DEFAULT_SOURCE "
    "FROM RDB$FUNCTION_ARGUMENTS FA LEFT JOIN RDB$FIELDS FS ON FS.RDB$FIELD_NAME = FA.RDB$FIELD_SOURCE WHERE "
    "FA.RDB$PACKAGE_NAME IS NULL ORDER BY FA.RDB$FUNCTION_NAME, FA.RDB$ARGUMENT_POSITION";
const char* const PackagesSql =
    "SELECT RDB$PACKAGE_NAME, RDB$PACKAGE_HEADER_SOURCE, RDB$PACKAGE_BODY_SOURCE FROM RDB$PACKAGES WHERE "
    "RDB$SYSTEM_FLAG IS NULL OR RDB$SYSTEM_FLAG = 0 ORDER BY RDB$PACKAGE_NAME";
const char* const AllRolesSql = "SELECT RDB$ROLE_NAME, RDB$OWNER_NAME FROM RDB$ROLES";
// The server's own roles (RDB$ADMIN) exist in every database.
const char* const UserRolesSql =
    "SELECT RDB$ROLE_NAME, RDB$OWNER_NAME FROM RDB$ROLES WHERE RDB$SYSTEM_FLAG IS NULL OR RDB$SYSTEM_FLAG = 0";

TSQLResult* Row(TKxOspreyStatement* Q) { return Q->GetFields(); }
String Col(TKxOspreyStatement* Q, Word I) { return Row(Q)->GetIsNull(I) ? String() : Row(Q)->GetAsString(I); }
// The catalogue pads names with blanks on the right; a quoted name may start
// with blanks of its own, which are part of it.
String TrimCol(TKxOspreyStatement* Q, Word I) { return TrimRight(Col(Q, I)); }
Integer IntCol(TKxOspreyStatement* Q, Word I) { return Row(Q)->GetIsNull(I) ? 0 : Row(Q)->GetAsInteger(I); }
SmallInt SmallCol(TKxOspreyStatement* Q, Word I) { return Row(Q)->GetIsNull(I) ? 0 : Row(Q)->GetAsSmallint(I); }
String BlobCol(TKxOspreyStatement* Q, Word I) {
  String S;
  if (!Row(Q)->GetIsNull(I)) Q->ReadBlob(I, S);
  return S;
}

// A parameter of a catalogue query: a name or a small number.
struct TArg {
  TArg(const String& S) : Text(S), IsText(true) {}
  TArg(SmallInt N) : Number(N) {}
  String Text;
  SmallInt Number = 0;
  bool IsText = false;
};

thread_local TMetaQueries* CurrentMetaLoad = nullptr;

// Opens S with the parameters and walks its rows; S stays prepared.
template <class F>
void ForEachRow(TKxOspreyStatement* S, std::initializer_list<TArg> Params, F Body) {
  S->CloseCursor();
  S->Prepare();
  Word i = 0;
  for (const TArg& P : Params) {
    if (P.IsText)
      S->Params()->SetAsString(i, P.Text);
    else
      S->Params()->SetAsSmallint(i, P.Number);
    ++i;
  }
  S->Open();
  while (!S->GetEof()) {
    Body();
    S->Next();
  }
}

// The index of a key as the tree keeps it: empty when it is the one the
// server gives such a key (named after a named key, RDB$... for a key it
// named itself) and ascending.
String KeyIndexName(const String& Key, const String& Index, bool Descending) {
  const bool Default = Index == Key || (Key.compare(0, 6, "INTEG_") == 0 && Index.compare(0, 4, "RDB$") == 0);
  return Default && !Descending ? String() : Index;
}

// A parameter declared with a user domain (not one the server made for a
// plain type), whether TYPE OF it, and its NOT NULL: the field source, the
// null flag and the mechanism in columns From, From + 1 and From + 2. One
// declared TYPE OF COLUMN names the table and column in From + 3 and
// From + 4 (its field source is the column's). Its default is in From + 5.
void SetParameterDomain(TMetaField* F, TKxOspreyStatement* S, Word From) {
  F->ParamDomain.clear();
  F->ParamTypeOf = false;
  F->ParamRelation = TrimCol(S, Word(From + 3));
  F->ParamColumn = F->ParamRelation.empty() ? String() : TrimCol(S, Word(From + 4));
  if (F->ParamColumn.empty()) F->ParamRelation.clear();
  const String Source = TrimCol(S, From);
  if (F->ParamRelation.empty() && !Source.empty() && Source.compare(0, 4, "RDB$") != 0) {
    F->ParamDomain = Source;
    F->ParamTypeOf = IntCol(S, Word(From + 2)) == 1;
  }
  F->ParamNotNull = IntCol(S, Word(From + 1)) == 1;
  F->ParamDefault = Trim(BlobCol(S, Word(From + 5)));
}

TUpdateRule RuleOf(const String& Text, const String& Key) {
  // NO ACTION and RESTRICT both refuse the change: neither is written.
  if (Text == "RESTRICT" || Text == "NO ACTION") return Restrict;
  if (Text == "CASCADE") return Cascade;
  if (Text == "SET NULL") return SetNull;
  if (Text == "SET DEFAULT") return SetDefault;
  throw EOspreyError(Format("Unknown rule \"%s\" of foreign key %s.", {Text, Key}));
}

}  // namespace

// ---------------------------------------------------------------------------
// Field rows
// ---------------------------------------------------------------------------
void TMetaBaseField::LoadFromQuery(TKxOspreyStatement* Q, TKxOspreyStatement* C) {
  const Integer Code = IntCol(Q, 0);
  const Integer RawScale = IntCol(Q, 1);
  Scale = Word(RawScale < 0 ? -RawScale : RawScale);
  Length = SmallCol(Q, 2);
  Precision = SmallCol(Q, 3);
  CharSet.clear();
  BytesPerCharacter = 1;
  if (Scale > 0) {
    FieldType = uftNumeric;
    if (Precision == 0) switch (Code) {
        case 7: Precision = 4; break;
        case 8: Precision = 7; break;
        case 9: case 16: case 27: Precision = 15; break;
        default: throw EOspreyError(EOsprey_UNEXPECTEDERROR);
      }
  } else {
    switch (Code) {
      case 7: FieldType = uftSmallint; break;
      case 8: FieldType = uftInteger; break;
      case 9: FieldType = uftQuad; break;
      case 10: case 11: FieldType = uftFloat; break;
      case 12: FieldType = uftDate; break;
      case 13: FieldType = uftTime; break;
      case 14: case 15: FieldType = uftChar; break;
      case 16: FieldType = uftInt64; break;
      case 23: FieldType = uftBoolean; break;
      case 27: FieldType = uftDoublePrecision; break;
      case 35: FieldType = uftTimestamp; break;
      case 37: case 38: FieldType = uftVarchar; break;
      case 40: case 41: FieldType = uftCstring; break;
      case 45: FieldType = uftBlobId; break;
      case 261: FieldType = uftBlob; break;
      default: FieldType = uftUnKnown; break;
    }
  }
  if ((FieldType == uftChar || FieldType == uftVarchar || FieldType == uftCstring) && !Row(Q)->GetIsNull(4)) {
    const Integer Id = IntCol(Q, 4);
    if (CurrentMetaLoad) {
      for (const auto& [CsId, CsName, Bpc] : CurrentMetaLoad->Charsets)
        if (CsId == Id) {
          CharSet = CsName;
          BytesPerCharacter = Bpc > 0 ? Bpc : 1;
          break;
        }
    } else if (C && C->GetFields()) {
      // Outside a load: the rows the character-set statement has cached.
      TSQLResult* R = C->GetFields();
      for (Integer i = 0; i < R->GetRecordCount(); ++i) {
        R->GetRecord(i);
        if (IntCol(C, 0) == Id) {
          CharSet = TrimCol(C, 1);
          BytesPerCharacter = std::max<SmallInt>(SmallCol(C, 2), 1);
          break;
        }
      }
    }
  }
  SubType = SmallCol(Q, 5);
}

void TMetaField::LoadFromQuery(TKxOspreyStatement* Q, TKxOspreyStatement* C) {
  TMetaBaseField::LoadFromQuery(Q, C);
  Name = TrimCol(Q, 6);
  SegmentLength = SmallCol(Q, 7);
}

void TMetaTableField::LoadFromQuery(TKxOspreyStatement* Q, TKxOspreyStatement* C) {
  TMetaField::LoadFromQuery(Q, C);
  NotNull = IntCol(Q, 8) == 1;
  DefaultValue.clear();
  if (!Row(Q)->GetIsNull(9)) {
    DefaultValue = Trim(BlobCol(Q, 9));
    if (!DefaultValue.empty()) DefaultValue = Trim(DefaultValue.substr(std::min<size_t>(8, DefaultValue.size())));
  }
  DomainIndex = -1;
  Dimensions.clear();
  // Array bounds: column 12 of a table field's row (its source in 10),
  // column 12 of a domain's (its name in 11).
  const bool IsDomain = NodeType() == MetaDomain;
  if (CurrentMetaLoad && Row(Q)->GetActualFields() > 12 && IntCol(Q, 12) > 0)
    Dimensions = CurrentMetaLoad->Dimensions(TrimCol(Q, IsDomain ? 11 : 10));
  if (IsDomain) return;
  TMetaDataBase* D = MetaDataBaseOf(this);
  if (D && D->Objects.Contains(OIDDomain) && !Row(Q)->GetIsNull(10)) {
    const String Source = TrimCol(Q, 10);
    if (Source.compare(0, 4, "RDB$") != 0)
      DomainIndex = CurrentMetaLoad ? CurrentMetaLoad->DomainIndex(Source) : D->FindDomainIndex(Source);
  }
  ComputedSource = BlobCol(Q, 11);
}

void TMetaUDFField::LoadFromQuery(TKxOspreyStatement* Q, TKxOspreyStatement* C) {
  TMetaBaseField::LoadFromQuery(Q, C);
  Position = SmallCol(Q, 6);
  Mechanism = SmallCol(Q, 7);
  Name = "Field " + IntToStr(Integer(Position));
}

void TMetaQueries::SetCollation(TMetaBaseField* F, TKxOspreyStatement* S, Word Column) const {
  F->Collation.clear();
  const bool Text = F->FieldType == uftChar || F->FieldType == uftVarchar || F->FieldType == uftCstring ||
                    (F->FieldType == uftBlob && F->SubType == 1);
  if (!Text || Row(S)->GetIsNull(4) || Row(S)->GetIsNull(Column) || IntCol(S, Column) == 0) return;
  const auto It = Collations.find(IntCol(S, 4) << 16 | IntCol(S, Column));
  if (It != Collations.end()) F->Collation = It->second;
}

String TMetaQueries::Dimensions(const String& FieldSource) {
  if (!Dims)
    Dims = Make(false,
                "SELECT RDB$LOWER_BOUND, RDB$UPPER_BOUND FROM RDB$FIELD_DIMENSIONS WHERE RDB$FIELD_NAME = ? "
                "ORDER BY RDB$DIMENSION");
  String R;
  ForEachRow(Dims.get(), {FieldSource}, [&] {
    R += (R.empty() ? "[" : ",") + IntToStr(IntCol(Dims.get(), 0)) + ":" + IntToStr(IntCol(Dims.get(), 1));
  });
  return R.empty() ? R : R + "]";
}

// ---------------------------------------------------------------------------
// Objects
// ---------------------------------------------------------------------------
namespace {
// A generator's name as gen_id takes it. The name comes from the database:
// it enters the statement as one quoted identifier, never as text of its own.
String GeneratorIdent(TKxOspreyTransaction* Transaction, const String& AName) {
  if (Transaction->SQLDialect() < 3) {
    const String Ident = MetaQuotedName(AName);
    if (Ident[0] == '"') throw EOspreyError(Format(EOsprey_NOGENERATOR, {AName}));
    return Ident;
  }
  String Ident = "\"";
  for (char C : AName) Ident += C == '"' ? String("\"\"") : String(1, C);
  return Ident + "\"";
}
}  // namespace

void TMetaGenerator::LoadFromDataBase(TKxOspreyTransaction* Transaction, const String& AName) {
  CheckTransaction(Transaction);
  Name = AName;
  TKxOspreyStatement S(nullptr);
  S.SetTransaction(Transaction);
  S.CachedFetch = false;
  S.GetSQL()->SetText("select gen_id(" + GeneratorIdent(Transaction, AName) + ", 0) from rdb$database");
  S.Open();
  if (S.GetEof()) throw EOspreyError(Format(EOsprey_NOGENERATOR, {AName}));
  Value = S.GetFields()->GetAsInt64(0);
  S.Close(etmStayIn);
}

void TMetaTrigger::LoadFromQuery(TKxOspreyStatement* Q) {
  Name = TrimCol(Q, 0);
  Source = BlobCol(Q, 1);
  Position = SmallCol(Q, 2);
  Prefix = DecodePrefix(IntCol(Q, 3));
  Suffix = DecodeSuffixes(IntCol(Q, 3));
  Active = IntCol(Q, 4) == 0;
}

void TMetaException::LoadFromQuery(TKxOspreyStatement* Q) {
  Name = TrimCol(Q, 0);
  Message = Col(Q, 1);
  Number = IntCol(Q, 2);
}

void TMetaRole::LoadFromQuery(TKxOspreyStatement* Q) {
  Name = TrimCol(Q, 0);
  OwnerName = Col(Q, 1);
}

void TMetaView::LoadFromQuery(TKxOspreyStatement* Q) {
  Name = TrimCol(Q, 0);
  Source = Trim(BlobCol(Q, 1));
}

void TMetaProcedure::LoadFromQuery(TKxOspreyStatement* Q) {
  Name = TrimCol(Q, 0);
  Source = BlobCol(Q, 1);
}

void TMetaUDF::LoadFromQuery(TKxOspreyStatement* Q) {
  Name = TrimCol(Q, 0);
  Module = Col(Q, 1);
  Entry = TrimCol(Q, 2);
  Return = SmallCol(Q, 3);
}

// ---------------------------------------------------------------------------
// Database
// ---------------------------------------------------------------------------
namespace {

// Runs Sql once and hands each row to Body with the node its owner column
// names; rows of owners that were not loaded are passed over.
template <class TOwner, class F>
void ForEachChild(TMetaQueries& Q, const String& Sql, Word OwnerColumn,
                  const std::unordered_map<String, TOwner*>& Owners, F Body) {
  if (Owners.empty()) return;
  auto S = Q.Make(false, Sql);
  ForEachRow(S.get(), {}, [&] {
    const auto It = Owners.find(TrimCol(S.get(), OwnerColumn));
    if (It != Owners.end()) Body(S.get(), It->second);
  });
  S->Close(etmStayIn);
}

// Appends the rows of one owner to the constraint of the same name that the
// last row began, or to a new one that Make creates.
template <class TNode>
struct TGrouper {
  const TMetaNode* Owner = nullptr;
  String Name;
  TNode* Node = nullptr;
  template <class FMake>
  TNode* For(const TMetaNode* AOwner, const String& AName, FMake Make) {
    if (!Node || Owner != AOwner || Name != AName) {
      Node = Make();
      Owner = AOwner;
      Name = AName;
    }
    return Node;
  }
};

}  // namespace

// Views in an order their DDL can run in: each after the views it reads,
// otherwise in name order.
void TMetaDataBase::OrderViewsByDependency(TMetaQueries& Q) {
  if (GetViewsCount() < 2) return;
  std::unordered_map<String, std::vector<String>> Reads;
  auto D = Q.Make(false, ViewDependenciesSql);
  ForEachRow(D.get(), {}, [&] {
    const String Reader = TrimCol(D.get(), 0), Read = TrimCol(D.get(), 1);
    if (Reader != Read && Q.Views.count(Reader) && Q.Views.count(Read)) Reads[Reader].push_back(Read);
  });
  D->Close(etmStayIn);
  auto& Group = FNodeItems[size_t(OIDView)].Childs;
  std::vector<std::unique_ptr<TMetaNode>> Sorted;
  std::unordered_map<String, int> State;  // 1 being placed, 2 placed
  std::unordered_map<String, size_t> At;
  for (size_t i = 0; i < Group.size(); ++i) At.emplace(Group[i]->Name, i);
  std::function<void(const String&)> Place = [&](const String& N) {
    int& St = State[N];
    if (St != 0) return;  // placed, or a cycle the server would not allow
    St = 1;
    for (const String& R : Reads[N]) Place(R);
    St = 2;
    Sorted.push_back(std::move(Group[At[N]]));
  };
  std::vector<String> Names;
  for (const auto& V : Group) Names.push_back(V->Name);
  for (const String& N : Names) Place(N);
  Group = std::move(Sorted);
}

// The descriptions of the objects the tree holds, in the order of their
// kinds and names.
void TMetaDataBase::LoadDescriptions(TMetaQueries& Q) {
  using D = TMetaDescription;
  // "kind name" and "kind name.part" of every object held.
  std::unordered_set<String> Held{"0 "};
  auto Hold = [&](D::TKind K, const String& N, const String& Part = String()) {
    Held.insert(std::to_string(Integer(K)) + " " + N + (Part.empty() ? String() : "\x01" + Part));
  };
  auto HoldAll = [&](Integer Group, D::TKind K) {
    for (const auto& C : GetNodes(Group).Childs) Hold(K, C->Name);
  };
  HoldAll(OIDDomain, D::dkDomain);
  HoldAll(OIDGenerator, D::dkGenerator);
  HoldAll(OIDException, D::dkException);
  HoldAll(OIDUDF, D::dkExternalFunction);
  HoldAll(OIDRole, D::dkRole);
  HoldAll(OIDCollation, D::dkCollation);
  HoldAll(OIDFunction, D::dkFunction);
  for (const auto& F : GetNodes(OIDFunction).Childs)
    for (const auto& A : F->GetNodes(OIDProcFieldIn).Childs) Hold(D::dkFunctionParameter, F->Name, A->Name);
  HoldAll(OIDPackage, D::dkPackage);
  HoldAll(OIDDbTrigger, D::dkTrigger);
  for (const auto& T : GetNodes(OIDTable).Childs) {
    Hold(D::dkTable, T->Name);
    for (const auto& F : T->GetNodes(OIDTableField).Childs) Hold(D::dkColumn, T->Name, F->Name);
    for (const auto& G : T->GetNodes(OIDTableTrigger).Childs) Hold(D::dkTrigger, G->Name);
    for (const auto& I : T->GetNodes(OIDIndex).Childs) Hold(D::dkIndex, I->Name);
    for (Integer g : {Integer(OIDPrimary), Integer(OIDForeign), Integer(OIDUnique)})
      for (const auto& K : T->GetNodes(g).Childs) {
        const auto* C = static_cast<const TMetaConstraint*>(K.get());
        if (!C->IndexName.empty()) Hold(D::dkIndex, C->IndexName);
      }
  }
  for (const auto& V : GetNodes(OIDView).Childs) {
    Hold(D::dkView, V->Name);
    for (const auto& F : V->GetNodes(OIDViewFields).Childs) Hold(D::dkColumn, V->Name, F->Name);
    for (const auto& G : V->GetNodes(OIDViewTrigers).Childs) Hold(D::dkTrigger, G->Name);
  }
  for (const auto& P : GetNodes(OIDProcedure).Childs) {
    Hold(D::dkProcedure, P->Name);
    for (Integer g : {Integer(OIDProcFieldIn), Integer(OIDProcFieldOut)})
      for (const auto& F : P->GetNodes(g).Childs) Hold(D::dkParameter, P->Name, F->Name);
  }
  ClearGroup(OIDDescription);
  std::vector<std::tuple<Integer, String, String, String>> Found;  // kind, name, part, text
  auto S = Q.Make(false, DescriptionsSql);
  ForEachRow(S.get(), {}, [&] {
    const Integer K = std::clamp<Integer>(IntCol(S.get(), 0), 0, D::dkFunctionParameter);
    const String N = TrimCol(S.get(), 1), Part = TrimCol(S.get(), 2);
    if (Held.count(std::to_string(K) + " " + N + (Part.empty() ? String() : "\x01" + Part)))
      Found.emplace_back(K, N, Part, BlobCol(S.get(), 3));
  });
  S->Close(etmStayIn);
  std::sort(Found.begin(), Found.end());
  for (const auto& [K, N, Part, Text] : Found) {
    auto* Node = new D(this, OIDDescription);
    Node->Kind = D::TKind(K);
    Node->Name = N;
    Node->Part = Part;
    Node->Text = Text;
  }
}

void TMetaDataBase::LoadFromDatabase(TKxOspreyTransaction* Transaction) {
  CheckTransaction(Transaction);
  Name = Transaction->GetDataBase()->GetDatabaseName();
  Omitted.clear();
  TMetaQueries Q(Transaction);
  Q.Root = this;
  struct TCurrent {
    explicit TCurrent(TMetaQueries* Q) { CurrentMetaLoad = Q; }
    ~TCurrent() { CurrentMetaLoad = nullptr; }
  } Current(&Q);
  {
    auto C = Q.Make(true, CharsetSql);
    ForEachRow(C.get(), {}, [&] { Q.Charsets.emplace_back(IntCol(C.get(), 0), TrimCol(C.get(), 1), SmallCol(C.get(), 2)); });
    C->Close(etmStayIn);
    auto N = Q.Make(false, CollationNamesSql);
    ForEachRow(N.get(), {}, [&] { Q.Collations.emplace(IntCol(N.get(), 0) << 16 | IntCol(N.get(), 1), TrimCol(N.get(), 2)); });
    N->Close(etmStayIn);
  }
  // The objects of one kind: one statement, one node a row.
  auto Walk = [&](Integer Group, const String& Sql, auto Body) {
    ClearGroup(Group);
    auto O = Q.Make(false, Sql);
    ForEachRow(O.get(), {}, [&] { Body(O.get()); });
    O->Close(etmStayIn);
  };
  if (Objects.Contains(OIDDomain)) {
    Walk(OIDDomain, String(DomainColumns) + (SysInfos ? "from RDB$FIELDS" : UserDomainsWhere),
         [&](TKxOspreyStatement* O) {
           auto* D = new TMetaDomain(this, OIDDomain);
           D->LoadFromQuery(O, nullptr);
           Q.SetCollation(D, O, 13);
           D->Check = Trim(BlobCol(O, 14));
         });
    for (Integer i = 0; i < GetDomainsCount(); ++i) Q.Domains.emplace(GetDomains(i)->Name, i);
  }
  if (Objects.Contains(OIDGenerator)) {
    Walk(OIDGenerator, GeneratorSql, [&](TKxOspreyStatement* O) {
      auto* G = new TMetaGenerator(this, OIDGenerator);
      G->Name = TrimCol(O, 0);
      G->Increment = Row(O)->GetIsNull(1) ? 1 : IntCol(O, 1);
      G->InitialValue = Row(O)->GetIsNull(2) ? 0 : Row(O)->GetAsInt64(2);
    });
    // The values, many generators a statement.
    constexpr Integer Batch = 100;
    for (Integer First = 0; First < GetGeneratorsCount(); First += Batch) {
      const Integer Last = std::min(GetGeneratorsCount(), First + Batch);
      String Sql = "select ";
      for (Integer i = First; i < Last; ++i)
        Sql += (i > First ? ", gen_id(" : "gen_id(") + GeneratorIdent(Transaction, GetGenerators(i)->Name) + ", 0)";
      auto S = Q.Make(false, Sql + " from rdb$database");
      S->Open();
      if (S->GetEof()) throw EOspreyError(Format(EOsprey_NOGENERATOR, {GetGenerators(First)->Name}));
      for (Integer i = First; i < Last; ++i) GetGenerators(i)->Value = S->GetFields()->GetAsInt64(Word(i - First));
      S->Close(etmStayIn);
    }
  }
  if (Objects.Contains(OIDTable))
    Walk(OIDTable, SysInfos ? AllTablesSql : UserTablesSql, [&](TKxOspreyStatement* O) {
      auto* T = new TMetaTable(this, OIDTable);
      T->Name = TrimCol(O, 0);
      const Integer Kind = Row(O)->GetIsNull(1) ? 0 : IntCol(O, 1);
      T->Temporary = Kind == 4 ? TMetaTable::ttPreserveRows : Kind == 5 ? TMetaTable::ttDeleteRows : TMetaTable::ttNone;
      Q.Tables.emplace(T->Name, T);
    });
  if (Objects.Contains(OIDView)) {
    Walk(OIDView, ViewsSql, [&](TKxOspreyStatement* O) {
      auto* V = new TMetaView(this, OIDView);
      V->LoadFromQuery(O);
      Q.Views.emplace(V->Name, V);
    });
    OrderViewsByDependency(Q);
  }
  if (Tables.Contains(OIDTableField)) {
    ForEachChild(Q, RelationFieldSql(false), 13, Q.Tables, [&](TKxOspreyStatement* S, TMetaTable* T) {
      auto* F = new TMetaTableField(T, OIDTableField);
      F->LoadFromQuery(S, nullptr);
      Q.SetCollation(F, S, 14);
      F->NotNullName.clear();
      F->IdentityType = Row(S)->GetIsNull(15) ? SmallInt(-1) : SmallCol(S, 15);
      F->IdentityStart = Row(S)->GetIsNull(16) ? 0 : Row(S)->GetAsInt64(16);
      F->IdentityStep = Row(S)->GetIsNull(17) ? 1 : IntCol(S, 17);
      // A field that takes its set's own collation back from a domain with
      // another keeps that collation's name: the DDL must write it.
      const TMetaDomain* D = F->Domain();
      if (F->Collation.empty() && D && !D->Collation.empty() && !Row(S)->GetIsNull(4) && !Row(S)->GetIsNull(14) &&
          IntCol(S, 14) == 0) {
        const auto It = Q.Collations.find(IntCol(S, 4) << 16);
        if (It != Q.Collations.end()) F->Collation = It->second;
      }
    });
    ForEachChild(Q, NotNullSql, 2, Q.Tables, [&](TKxOspreyStatement* S, TMetaTable* T) {
      T->FindFieldName(TrimCol(S, 1))->NotNullName = TrimCol(S, 0);
    });
    if (Tables.Contains(OIDPrimary) || Tables.Contains(OIDUnique)) {
      TGrouper<TMetaConstraint> G;
      ForEachChild(Q, ConstraintSql, 3, Q.Tables, [&](TKxOspreyStatement* S, TMetaTable* T) {
        const bool Primary = TrimCol(S, 2) == "PRIMARY KEY";
        if (!Tables.Contains(Primary ? OIDPrimary : OIDUnique)) return;
        // A table has one primary key: its segments all go to it.
        const String Key = Primary ? String("PRIMARY KEY") : TrimCol(S, 0);
        G.For(T, Key, [&]() -> TMetaConstraint* {
           TMetaConstraint* C = Primary ? static_cast<TMetaConstraint*>(new TMetaPrimary(T, OIDPrimary))
                                        : new TMetaUnique(T, OIDUnique);
           C->Name = TrimCol(S, 0);
           C->IndexDescending = IntCol(S, 5) == 1;
           C->IndexName = KeyIndexName(C->Name, TrimCol(S, 4), C->IndexDescending);
           return C;
         })->AddField(TrimCol(S, 1));
      });
    }
    if (Tables.Contains(OIDIndex)) {
      TGrouper<TMetaIndex> G;
      ForEachChild(Q, IndexSql, 5, Q.Tables, [&](TKxOspreyStatement* S, TMetaTable* T) {
        TMetaIndex* I = G.For(T, TrimCol(S, 0), [&] {
          auto* N = new TMetaIndex(T, OIDIndex);
          N->Name = TrimCol(S, 0);
          N->Unique = IntCol(S, 2) == 1;
          N->Active = IntCol(S, 3) == 0;
          N->Order = IntCol(S, 4) == 0 ? IoAscending : IoDescending;
          return N;
        });
        // An index on an expression has no segments.
        if (Row(S)->GetIsNull(1))
          I->Expression = Trim(BlobCol(S, 6));
        else
          I->AddField(TrimCol(S, 1));
      });
    }
  }
  if (Tables.Contains(OIDCheck))
    ForEachChild(Q, CheckSql, 2, Q.Tables, [&](TKxOspreyStatement* S, TMetaTable* T) {
      auto* C = new TMetaCheck(T, OIDCheck);
      C->Name = TrimCol(S, 0);
      C->Constraint = BlobCol(S, 1);
    });
  {
    // The triggers of tables and views in one pass.
    std::unordered_map<String, TMetaNode*> Owners;
    if (Tables.Contains(OIDTableTrigger))
      for (const auto& [N, T] : Q.Tables) Owners.emplace(N, T);
    if (Views.Contains(OIDViewTrigers))
      for (const auto& [N, V] : Q.Views) Owners.emplace(N, V);
    ForEachChild(Q, String(TriggerColumns) + (SysInfos ? AllTriggersWhere : UserTriggersWhere), 6, Owners,
                 [&](TKxOspreyStatement* S, TMetaNode* O) {
                   const Integer Group = O->NodeType() == MetaTable ? Integer(OIDTableTrigger) : Integer(OIDViewTrigers);
                   (new TMetaTrigger(O, Group))->LoadFromQuery(S);
                 });
  }
  if (Tables.Contains(OIDTableField) && Tables.Contains(OIDForeign)) {
    // Once every table exists: a key may refer to any of them.
    TGrouper<TMetaForeign> G;
    ForEachChild(Q, ForeignSql, 6, Q.Tables, [&](TKxOspreyStatement* S, TMetaTable* T) {
      TMetaForeign* F = G.For(T, TrimCol(S, 0), [&] {
        auto* N = new TMetaForeign(T, OIDForeign);
        N->Name = TrimCol(S, 0);
        N->ForTable = FindTableIndex(TrimCol(S, 3));
        N->OnUpdate = RuleOf(TrimCol(S, 1), N->Name);
        N->OnDelete = RuleOf(TrimCol(S, 2), N->Name);
        N->IndexDescending = IntCol(S, 8) == 1;
        N->IndexName = KeyIndexName(N->Name, TrimCol(S, 7), N->IndexDescending);
        return N;
      });
      F->AddField(TrimCol(S, 5));
      F->FForFields.push_back(F->GetForTable()->FindFieldIndex(TrimCol(S, 4)));
    });
  }
  if (Views.Contains(OIDViewFields))
    ForEachChild(Q, RelationFieldSql(true), 13, Q.Views, [&](TKxOspreyStatement* S, TMetaView* V) {
      (new TMetaField(V, OIDViewFields))->LoadFromQuery(S, nullptr);
    });
  if (Objects.Contains(OIDProcedure)) {
    std::unordered_map<String, TMetaProcedure*> Procs;
    Walk(OIDProcedure, ProceduresSql, [&](TKxOspreyStatement* O) {
      auto* P = new TMetaProcedure(this, OIDProcedure);
      P->LoadFromQuery(O);
      Procs.emplace(P->Name, P);
    });
    if (!Procedures.Empty())
      ForEachChild(Q, ProcFieldSql, 9, Procs, [&](TKxOspreyStatement* S, TMetaProcedure* P) {
        TMetaField* F = nullptr;
        if (IntCol(S, 8) == 0 && Procedures.Contains(OIDProcFieldIn)) F = new TMetaProcInField(P, OIDProcFieldIn);
        else if (IntCol(S, 8) == 1 && Procedures.Contains(OIDProcFieldOut)) F = new TMetaProcOutField(P, OIDProcFieldOut);
        if (!F) return;
        F->LoadFromQuery(S, nullptr);
        Q.SetCollation(F, S, 10);
        SetParameterDomain(F, S, 11);
      });
  }
  if (Objects.Contains(OIDException))
    Walk(OIDException, ExceptionsSql, [&](TKxOspreyStatement* O) { (new TMetaException(this, OIDException))->LoadFromQuery(O); });
  if (Objects.Contains(OIDUDF)) {
    std::unordered_map<String, TMetaUDF*> Funcs;
    Walk(OIDUDF, UDFSql, [&](TKxOspreyStatement* O) {
      auto* F = new TMetaUDF(this, OIDUDF);
      F->LoadFromQuery(O);
      Funcs.emplace(F->Name, F);
    });
    if (UDFs.Contains(OIDUDFField))
      ForEachChild(Q, UDFFieldSql, 8, Funcs, [&](TKxOspreyStatement* S, TMetaUDF* F) {
        (new TMetaUDFField(F, OIDUDFField))->LoadFromQuery(S, nullptr);
      });
  }
  if (Objects.Contains(OIDRole))
    Walk(OIDRole, SysInfos ? AllRolesSql : UserRolesSql, [&](TKxOspreyStatement* O) { (new TMetaRole(this, OIDRole))->LoadFromQuery(O); });
  {
    String Sql = String(OmittedSql) + (Extras.Contains(OIDDbTrigger) ? OmittedDdlTriggersOnly : "");
    auto O = Q.Make(false, Sql);
    ForEachRow(O.get(), {}, [&] { Omitted.push_back(TrimCol(O.get(), 0) + " " + TrimCol(O.get(), 1)); });
    O->Close(etmStayIn);
  }
  if (Extras.Contains(OIDCollation))
    Walk(OIDCollation, UserCollationsSql, [&](TKxOspreyStatement* O) {
      auto* C = new TMetaCollation(this, OIDCollation);
      C->Name = TrimCol(O, 0);
      C->CharSet = TrimCol(O, 1);
      C->Base = TrimCol(O, 2);
      C->Attributes = SmallCol(O, 3);
      C->SpecificAttributes = BlobCol(O, 4);
    });
  if (Extras.Contains(OIDFunction)) {
    std::unordered_map<String, TMetaFunction*> Funcs;
    Walk(OIDFunction, FunctionsSql, [&](TKxOspreyStatement* O) {
      auto* F = new TMetaFunction(this, OIDFunction);
      F->Name = TrimCol(O, 0);
      F->Source = BlobCol(O, 1);
      F->Deterministic = IntCol(O, 2) != 0;
      Funcs.emplace(F->Name, F);
    });
    ForEachChild(Q, FunctionArgsSql, 9, Funcs, [&](TKxOspreyStatement* S, TMetaFunction* F) {
      TMetaField* A = IntCol(S, 8) == 0 ? static_cast<TMetaField*>(new TMetaProcOutField(F, OIDProcFieldOut))
                                        : new TMetaProcInField(F, OIDProcFieldIn);
      A->LoadFromQuery(S, nullptr);
      Q.SetCollation(A, S, 10);
      SetParameterDomain(A, S, 11);
    });
  }
  if (Extras.Contains(OIDPackage))
    Walk(OIDPackage, PackagesSql, [&](TKxOspreyStatement* O) {
      auto* P = new TMetaPackage(this, OIDPackage);
      P->Name = TrimCol(O, 0);
      P->Header = BlobCol(O, 1);
      P->Body = BlobCol(O, 2);
    });
  if (Extras.Contains(OIDDbTrigger))
    Walk(OIDDbTrigger, DbTriggersSql, [&](TKxOspreyStatement* O) {
      auto* T = new TMetaDbTrigger(this, OIDDbTrigger);
      T->LoadFromQuery(O);
      T->Event = TMetaDbTrigger::TEvent(std::clamp<Integer>(IntCol(O, 3) - 8192, 0, 4));
      T->Prefix = Before;
      T->Suffix = {};
    });
  if (Extras.Contains(OIDDescription)) LoadDescriptions(Q);
  if (Extras.Contains(OIDGrant))
    Walk(OIDGrant, GrantsSql, [&](TKxOspreyStatement* O) {
      auto* G = new TMetaGrant(this, OIDGrant);
      G->Name = TrimCol(O, 0);
      const String P = TrimCol(O, 1);
      G->Privilege = P.empty() ? 'S' : P[0];
      G->ObjectType = SmallCol(O, 2);
      G->Field = TrimCol(O, 3);
      G->Grantee = TrimCol(O, 4);
      G->GranteeType = SmallCol(O, 5);
      G->Option = SmallInt(std::clamp<Integer>(IntCol(O, 6), 0, 2));
    });
}

// ---------------------------------------------------------------------------
// The database component's tree
// ---------------------------------------------------------------------------
TMetaDataBase* TKxOspreyDataBase::GetMetadata(bool Refresh) {
  TKxOspreyGuard G(this);
  if (FMetadata && !Refresh) return FMetadata.get();
  FMetadata.reset();
  auto Tree = std::make_shared<TMetaDataBase>();
  Tree->Objects = FMetaDataOptions->Objects;
  Tree->Tables = FMetaDataOptions->Tables;
  Tree->Views = FMetaDataOptions->Views;
  Tree->Procedures = FMetaDataOptions->Procedures;
  Tree->UDFs = FMetaDataOptions->UDFs;
  Tree->SysInfos = FMetaDataOptions->SysInfos;
  Tree->Extras = FMetaDataOptions->Extras;
  TKxOspreyTransaction T(nullptr);
  T.SetDataBase(this);
  T.StartTransaction();
  Tree->LoadFromDatabase(&T);
  T.Commit();
  FMetadata = Tree;
  return FMetadata.get();
}

}  // namespace kx
