// Loading the metadata tree from a database's system tables.
#include <tuple>

#include "KxOsprey.h"
#include "KxOspreyMeta.h"
#include "SysUtils.h"

namespace kx {

// The statements of one load, prepared once and re-opened per object.
struct TMetaQueries {
  explicit TMetaQueries(TKxOspreyTransaction* T) : Transaction(T) {}
  // The load borrows this transaction: every statement built by Make runs in it, so it has to stay
  // alive until the last statement here is gone.
  TKxOspreyTransaction* Transaction;
  // Object walks the top-level rows while the others run nested queries for the row it stands on.
  // They are separate statements because a nested query run on the walking statement would close
  // the cursor being walked.
  std::unique_ptr<TKxOspreyStatement> Object, Trigger, Field, Constraint, Index, Foreign, Check;
  // The character sets: id, trimmed name, bytes per character.
  std::vector<std::tuple<Integer, String, SmallInt>> Charsets;
  // Bounds of array columns, read only for the fields that have them.
  std::unique_ptr<TKxOspreyStatement> Dims;
  String Dimensions(const String& FieldSource);
  TMetaDataBase* Root = nullptr;

  // Builds a statement bound to the load's transaction but does not prepare it; ForEachRow does
  // that. An empty Sql leaves the text to a later SetSql, which is how Object starts, since its
  // query changes with every group.
  std::unique_ptr<TKxOspreyStatement> Make(bool Cached, const String& Sql) {
    auto S = std::make_unique<TKxOspreyStatement>(nullptr);
    S->SetTransaction(Transaction);
    S->CachedFetch = Cached;
    if (!Sql.empty()) SetSql(S.get(), Sql);
    return S;
  }
  // Closes the statement before replacing its text, so that one statement can serve several
  // queries in turn. The Field statement goes through this when the load moves from tables to
  // procedures and then to UDFs.
  static void SetSql(TKxOspreyStatement* S, const String& Sql) {
    S->Close(etmStayIn);
    S->GetSQL()->SetText(Sql);
  }
};

namespace {

// Triggers that implement a check constraint are dropped by the outer join together with the test
// for a null joined name; the check query picks up their source instead.
// TMetaTrigger::LoadFromQuery reads the six columns by position, so their order is fixed.
const char* const UserTriggers =
    "SELECT T.RDB$TRIGGER_NAME, T.RDB$TRIGGER_SOURCE, T.RDB$TRIGGER_SEQUENCE, T.RDB$TRIGGER_TYPE, "
    "T.RDB$TRIGGER_INACTIVE, T.RDB$SYSTEM_FLAG from RDB$TRIGGERS T left join RDB$CHECK_CONSTRAINTS C ON "
    "C.RDB$TRIGGER_NAME = T.RDB$TRIGGER_NAME where ((T.RDB$SYSTEM_FLAG = 0) or (T.RDB$SYSTEM_FLAG is null)) and "
    "(c.rdb$trigger_name is null) and (T.RDB$RELATION_NAME = ?) order by T.RDB$TRIGGER_NAME";
// Must return the same six columns in the same order as UserTriggers, because either text can end
// up in the Trigger statement. Here the system triggers and those of check constraints stay in.
const char* const AllTriggers =
    "SELECT T.RDB$TRIGGER_NAME, T.RDB$TRIGGER_SOURCE, T.RDB$TRIGGER_SEQUENCE, T.RDB$TRIGGER_TYPE, "
    "T.RDB$TRIGGER_INACTIVE, T.RDB$SYSTEM_FLAG FROM RDB$TRIGGERS T LEFT JOIN RDB$CHECK_CONSTRAINTS C ON "
    "C.RDB$TRIGGER_NAME = T.RDB$TRIGGER_NAME WHERE (T.RDB$RELATION_NAME = ?) ORDER BY T.RDB$TRIGGER_NAME";
const char* const CharsetSql =
    "SELECT RDB$CHARACTER_SET_ID, RDB$CHARACTER_SET_NAME, RDB$BYTES_PER_CHARACTER FROM RDB$CHARACTER_SETS";
// The readers take columns by number. Columns 0 to 7 are shared with the domain and procedure
// queries, and 0 to 5 with the UDF query as well; 8 to 12 are read by TMetaTableField. The sort
// decides each field's index in its table, which is what constraints store.
const char* const TableFieldSql =
    "SELECT FLD.RDB$FIELD_TYPE, FLD.RDB$FIELD_SCALE, FLD.RDB$FIELD_LENGTH, FLD.RDB$FIELD_PRECISION, "
    "FLD.RDB$CHARACTER_SET_ID, FLD.RDB$FIELD_SUB_TYPE, RFR.RDB$FIELD_NAME, FLD.RDB$SEGMENT_LENGTH, "
    "RFR.RDB$NULL_FLAG, RFR.RDB$DEFAULT_SOURCE, RFR.RDB$FIELD_SOURCE , FLD.RDB$COMPUTED_SOURCE, FLD.RDB$DIMENSIONS FROM "
    "RDB$RELATIONS REL, RDB$RELATION_FIELDS RFR, RDB$FIELDS FLD WHERE (RFR.RDB$FIELD_SOURCE = FLD.RDB$FIELD_NAME) "
    "AND (RFR.RDB$RELATION_NAME = REL.RDB$RELATION_NAME) AND (REL.RDB$RELATION_NAME = ?) ORDER BY "
    "RFR.RDB$FIELD_POSITION, RFR.RDB$FIELD_NAME";
// One text serves both primary keys and unique constraints: the first parameter is the constraint
// type, the second the table name.
const char* const ConstraintSql =
    "SELECT RC.RDB$CONSTRAINT_NAME, IDX.RDB$FIELD_NAME FROM RDB$RELATION_CONSTRAINTS RC, RDB$INDEX_SEGMENTS IDX "
    "WHERE (IDX.RDB$INDEX_NAME = RC.RDB$INDEX_NAME) AND (RC.RDB$CONSTRAINT_TYPE = ?) AND (RC.RDB$RELATION_NAME = ?) "
    // Ordered by constraint too, so that the segments of one constraint stay together.
    "ORDER BY RC.RDB$RELATION_NAME, RC.RDB$CONSTRAINT_NAME, IDX.RDB$FIELD_POSITION";
// Indices that back a constraint are filtered out by the null constraint name, since they are
// described by the constraint nodes. The order keeps the segments of one index together, in key
// order, and the grouping in TMetaTable::LoadFromDataBase depends on that.
const char* const IndexSql =
    "SELECT IDX.RDB$INDEX_NAME, ISG.RDB$FIELD_NAME, IDX.RDB$UNIQUE_FLAG, IDX.RDB$INDEX_INACTIVE, "
    "IDX.RDB$INDEX_TYPE FROM RDB$INDICES IDX LEFT JOIN RDB$INDEX_SEGMENTS ISG ON ISG.RDB$INDEX_NAME = "
    "IDX.RDB$INDEX_NAME LEFT JOIN RDB$RELATION_CONSTRAINTS C ON IDX.RDB$INDEX_NAME = C.RDB$INDEX_NAME WHERE "
    "(C.RDB$CONSTRAINT_NAME IS NULL) AND (IDX.RDB$RELATION_NAME = ?) ORDER BY IDX.RDB$RELATION_NAME, "
    "IDX.RDB$INDEX_NAME, ISG.RDB$FIELD_POSITION";
// Outer joins from the table's own constraints keep the server to its
// indices: joined plainly, it scans every referential constraint for every
// table.
const char* const ForeignSql =
    "SELECT A.RDB$CONSTRAINT_NAME, B.RDB$UPDATE_RULE, B.RDB$DELETE_RULE, C.RDB$RELATION_NAME AS FK_TABLE, "
    "D.RDB$FIELD_NAME AS FK_FIELD, E.RDB$FIELD_NAME AS ONFIELD FROM RDB$RELATION_CONSTRAINTS A "
    "LEFT JOIN RDB$REF_CONSTRAINTS B ON A.RDB$CONSTRAINT_NAME = B.RDB$CONSTRAINT_NAME "
    "LEFT JOIN RDB$RELATION_CONSTRAINTS C ON B.RDB$CONST_NAME_UQ = C.RDB$CONSTRAINT_NAME "
    "LEFT JOIN RDB$INDEX_SEGMENTS E ON A.RDB$INDEX_NAME = E.RDB$INDEX_NAME "
    "LEFT JOIN RDB$INDEX_SEGMENTS D ON C.RDB$INDEX_NAME = D.RDB$INDEX_NAME AND D.RDB$FIELD_POSITION = "
    "E.RDB$FIELD_POSITION WHERE (A.RDB$RELATION_NAME = ?) AND (A.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY') "
    "ORDER BY A.RDB$CONSTRAINT_NAME, D.RDB$FIELD_POSITION";
// The server implements a check with one trigger for insert and another for update. Taking type 1
// only, the one before insert, yields each check once.
const char* const CheckSql =
    "SELECT A.RDB$CONSTRAINT_NAME, C.RDB$TRIGGER_SOURCE FROM RDB$RELATION_CONSTRAINTS A, RDB$CHECK_CONSTRAINTS "
    "B, RDB$TRIGGERS C WHERE (A.RDB$CONSTRAINT_TYPE = 'CHECK') AND (A.RDB$CONSTRAINT_NAME = "
    "B.RDB$CONSTRAINT_NAME) AND (B.RDB$TRIGGER_NAME = C.RDB$TRIGGER_NAME) AND (C.RDB$TRIGGER_TYPE = 1) AND "
    "(A.RDB$RELATION_NAME = ?)";

// The field name is selected twice, as column 6 and column 11. The second copy puts the dimension
// count in column 12, where table fields have it too, and gives the bounds lookup its key. The
// trailing blank matters because a FROM clause is appended.
const char* const DomainColumns =
    "select RDB$FIELD_TYPE, RDB$FIELD_SCALE, RDB$FIELD_LENGTH, RDB$FIELD_PRECISION, RDB$CHARACTER_SET_ID, "
    "RDB$FIELD_SUB_TYPE, RDB$FIELD_NAME, RDB$SEGMENT_LENGTH, RDB$NULL_FLAG, RDB$DEFAULT_SOURCE, "
    "RDB$COMPUTED_SOURCE, RDB$FIELD_NAME, RDB$DIMENSIONS ";
// The server's own domains do not all start with RDB$ (SEC$, MON$): its
// system flag tells them apart.
const char* const UserDomainsWhere =
    "FROM RDB$FIELDS WHERE NOT (RDB$FIELD_NAME STARTING WITH 'RDB$') AND (RDB$SYSTEM_FLAG IS NULL OR "
    "RDB$SYSTEM_FLAG = 0)";
// Server generators are excluded both by name prefix and by system flag; a null flag counts as a
// user's generator.
const char* const GeneratorSql =
    "SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS GEN WHERE (NOT GEN.RDB$GENERATOR_NAME STARTING WITH 'RDB$') "
    "AND (NOT GEN.RDB$GENERATOR_NAME STARTING WITH 'SQL$') AND ((GEN.RDB$SYSTEM_FLAG IS NULL) OR "
    "(GEN.RDB$SYSTEM_FLAG <> 1)) ORDER BY GEN.RDB$GENERATOR_NAME";
// A relation without view BLR is a table, so this lists the system tables along with the user's.
const char* const AllTablesSql =
    "SELECT REL.RDB$RELATION_NAME FROM RDB$RELATIONS REL WHERE REL.RDB$VIEW_BLR IS NULL ORDER BY "
    "REL.RDB$RELATION_NAME";
// A user table must have a system flag other than 1, non-null flags and a security class beginning
// with SQL$. A relation that fails one of these tests gets no node, and a foreign key pointing at
// it cannot be resolved later.
const char* const UserTablesSql =
    "SELECT REL.RDB$RELATION_NAME FROM RDB$RELATIONS REL WHERE (REL.RDB$SYSTEM_FLAG <> 1 OR REL.RDB$SYSTEM_FLAG "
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
// Replaces the text of the Field statement while procedures are loaded. Its first eight columns
// line up with those of the table field query, so TMetaField::LoadFromQuery reads both. The second
// parameter picks the direction: 0 for input, 1 for output.
const char* const ProcFieldSql =
    "SELECT FS.RDB$FIELD_TYPE, FS.RDB$FIELD_SCALE, FS.RDB$FIELD_LENGTH, FS.RDB$FIELD_PRECISION, "
    "FS.RDB$CHARACTER_SET_ID, FS.RDB$FIELD_SUB_TYPE, PP.RDB$PARAMETER_NAME, FS.RDB$SEGMENT_LENGTH FROM "
    "RDB$PROCEDURES PR LEFT JOIN RDB$PROCEDURE_PARAMETERS PP ON PP.RDB$PROCEDURE_NAME = PR.RDB$PROCEDURE_NAME "
    "LEFT JOIN RDB$FIELDS FS ON FS.RDB$FIELD_NAME = PP.RDB$FIELD_SOURCE LEFT JOIN RDB$CHARACTER_SETS CR ON "
    "FS.RDB$CHARACTER_SET_ID = CR.RDB$CHARACTER_SET_ID LEFT JOIN RDB$COLLATIONS CO ON ((FS.RDB$COLLATION_ID = "
    "CO.RDB$COLLATION_ID) AND (FS.RDB$CHARACTER_SET_ID = CO.RDB$CHARACTER_SET_ID)) WHERE (PR.RDB$PROCEDURE_NAME "
    "= ?) AND (PP.RDB$PARAMETER_TYPE = ?) ORDER BY PP.RDB$PARAMETER_TYPE, PP.RDB$PARAMETER_NUMBER";
const char* const ExceptionsSql =
    "SELECT RDB$EXCEPTION_NAME, RDB$MESSAGE, RDB$EXCEPTION_NUMBER FROM RDB$EXCEPTIONS ORDER BY RDB$EXCEPTION_NAME";
// The server marks its own functions with a system flag of 1 (older ones
// left it empty); functions written in SQL have no module and are not
// external functions.
const char* const UDFSql =
    "SELECT RDB$FUNCTION_NAME, RDB$MODULE_NAME, RDB$ENTRYPOINT, RDB$RETURN_ARGUMENT FROM RDB$FUNCTIONS WHERE "
    "(RDB$SYSTEM_FLAG IS NULL OR RDB$SYSTEM_FLAG = 0) AND (RDB$MODULE_NAME IS NOT NULL) ORDER BY "
    "RDB$FUNCTION_NAME";
// Columns 0 to 5 match the other field queries, but 6 and 7 are the argument position and the
// passing mechanism here, not a name and a segment length. TMetaUDFField therefore has its own
// reader.
const char* const UDFFieldSql =
    "SELECT RDB$FIELD_TYPE, RDB$FIELD_SCALE, RDB$FIELD_LENGTH, RDB$FIELD_PRECISION, RDB$CHARACTER_SET_ID, "
    "RDB$FIELD_SUB_TYPE, RDB$ARGUMENT_POSITION, RDB$MECHANISM FROM RDB$FUNCTION_ARGUMENTS WHERE "
    "RDB$FUNCTION_NAME = ? ORDER BY RDB$ARGUMENT_POSITION";
const char* const AllRolesSql = "SELECT RDB$ROLE_NAME, RDB$OWNER_NAME FROM RDB$ROLES";
// The server's own roles (RDB$ADMIN) exist in every database.
const char* const UserRolesSql =
    "SELECT RDB$ROLE_NAME, RDB$OWNER_NAME FROM RDB$ROLES WHERE RDB$SYSTEM_FLAG IS NULL OR RDB$SYSTEM_FLAG = 0";

TSQLResult* Row(TKxOspreyStatement* Q) { return Q->GetFields(); }
// This and the following helpers read a column of the current row by its zero-based number and
// turn null into an empty string or 0. Callers that must tell null from a real zero ask GetIsNull
// themselves.
String Col(TKxOspreyStatement* Q, Word I) { return Row(Q)->GetIsNull(I) ? String() : Row(Q)->GetAsString(I); }
// Catalogue names can come back padded with blanks, and the lookups compare names exactly, so
// names are read through this helper.
String TrimCol(TKxOspreyStatement* Q, Word I) { return Trim(Col(Q, I)); }
Integer IntCol(TKxOspreyStatement* Q, Word I) { return Row(Q)->GetIsNull(I) ? 0 : Row(Q)->GetAsInteger(I); }
SmallInt SmallCol(TKxOspreyStatement* Q, Word I) { return Row(Q)->GetIsNull(I) ? 0 : Row(Q)->GetAsSmallint(I); }
// Blob columns need a separate read through the statement; a null blob gives an empty string
// without one.
String BlobCol(TKxOspreyStatement* Q, Word I) {
  String S;
  if (!Row(Q)->GetIsNull(I)) Q->ReadBlob(I, S);
  return S;
}

// A parameter of a catalogue query: a name or a small number.
struct TArg {
  // Both constructors are implicit, so that a braced list can mix names and numbers. A literal has
  // to be wrapped in String first, because the language applies only one user-defined conversion
  // implicitly.
  TArg(const String& S) : Text(S), IsText(true) {}
  TArg(SmallInt N) : Number(N) {}
  String Text;
  SmallInt Number = 0;
  bool IsText = false;
};

// Lets the field readers reach the character sets and the array bounds of the running load without
// an extra parameter. It is null outside a load, and being per thread it keeps simultaneous loads
// on different threads apart.
thread_local TMetaQueries* CurrentMetaLoad = nullptr;

// Opens S with the parameters and walks its rows; S stays prepared.
template <class F>
void ForEachRow(TKxOspreyStatement* S, std::initializer_list<TArg> Params, F Body) {
  // The cursor may still be open from the previous object, so it is closed before the statement is
  // used again. Parameters are then bound by position, in the order of the list, before the open.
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
  // Body runs with the cursor open on the current row, so it must not run another query on S. An
  // empty result never calls Body. The cursor is left open at the end, for the next call or the
  // caller to close.
  while (!S->GetEof()) {
    Body();
    S->Next();
  }
}

TUpdateRule RuleOf(const String& Text, const String& Key) {
  // NO ACTION and RESTRICT both refuse the change: neither is written.
  if (Text == "RESTRICT" || Text == "NO ACTION") return Restrict;
  // Text that is none of the known rules raises an error naming the key. That includes the empty
  // string that a null column turns into.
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
  // Expects the type code, scale, length, precision, character set and subtype in columns 0 to 5.
  // The queries for table fields, domains, procedure parameters and UDF arguments keep to that
  // layout.
  const Integer Code = IntCol(Q, 0);
  const Integer RawScale = IntCol(Q, 1);
  // The catalogue stores decimal scales as negative numbers, while the tree keeps the digit count:
  // -2 becomes 2.
  Scale = Word(RawScale < 0 ? -RawScale : RawScale);
  Length = SmallCol(Q, 2);
  Precision = SmallCol(Q, 3);
  CharSet.clear();
  BytesPerCharacter = 1;
  // A scaled column is numeric whatever integer or floating type stores it. With a recorded
  // precision the type code is not looked at. Without one, the precision comes from the storage
  // type: code 8 with scale -2 and precision 0 gives a precision of 7 and a scale of 2.
  if (Scale > 0) {
    FieldType = uftNumeric;
    if (Precision == 0) switch (Code) {
        case 7: Precision = 4; break;
        case 8: Precision = 7; break;
        case 9: case 16: case 27: Precision = 15; break;
        // Reached only for a scaled field that has no precision and a storage type for which none
        // can be derived.
        default: throw EOspreyError(EOsprey_UNEXPECTEDERROR);
      }
  } else {
    // Without a scale the type code alone decides. Unlike the branch above, an unlisted code
    // raises no error: the field is kept as uftUnKnown and the load goes on.
    switch (Code) {
      case 7: FieldType = uftSmallint; break;
      case 8: FieldType = uftInteger; break;
      case 9: FieldType = uftQuad; break;
      case 10: case 11: FieldType = uftFloat; break;
      case 12: FieldType = uftDate; break;
      case 13: FieldType = uftTime; break;
      case 14: case 15: FieldType = uftChar; break;
      case 16: FieldType = uftInt64; break;
      case 27: FieldType = uftDoublePrecision; break;
      case 35: FieldType = uftTimestamp; break;
      case 37: case 38: FieldType = uftVarchar; break;
      case 40: case 41: FieldType = uftCstring; break;
      case 45: FieldType = uftBlobId; break;
      case 261: FieldType = uftBlob; break;
      default: FieldType = uftUnKnown; break;
    }
  }
  // Only text types carry a character set. For other types, or when the id is null, CharSet stays
  // empty and one byte per character stands.
  if ((FieldType == uftChar || FieldType == uftVarchar || FieldType == uftCstring) && !Row(Q)->GetIsNull(4)) {
    const Integer Id = IntCol(Q, 4);
    if (CurrentMetaLoad) {
      // During a load the sets were read into memory beforehand, so no query is needed per field.
      // An id that is not in the list leaves the defaults set above.
      for (const auto& [CsId, CsName, Bpc] : CurrentMetaLoad->Charsets)
        if (CsId == Id) {
          CharSet = CsName;
          // A missing or zero width is raised to 1, so that the value never falls below one byte
          // per character.
          BytesPerCharacter = Bpc > 0 ? Bpc : 1;
          break;
        }
    } else if (C && C->GetFields()) {
      // Outside a load: the rows the character-set statement has cached.
      TSQLResult* R = C->GetFields();
      // Searching moves the current record of C, and IntCol and TrimCol then read from that
      // record. The caller should not count on the position of C afterwards.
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
  // Columns 6 and 7 follow the shared block. View columns and procedure parameters need no more
  // than these, so this reader can also take the longer row of the table field query.
  Name = TrimCol(Q, 6);
  SegmentLength = SmallCol(Q, 7);
}

void TMetaTableField::LoadFromQuery(TKxOspreyStatement* Q, TKxOspreyStatement* C) {
  TMetaField::LoadFromQuery(Q, C);
  // A null flag reads as 0 and therefore means that the column accepts nulls.
  NotNull = IntCol(Q, 8) == 1;
  DefaultValue.clear();
  if (!Row(Q)->GetIsNull(9)) {
    DefaultValue = Trim(BlobCol(Q, 9));
    // The catalogue keeps the whole clause, keyword included. Dropping eight characters removes
    // DEFAULT and the blank after it, so "DEFAULT 0" becomes "0". The min keeps substr from
    // throwing when the text is shorter than that.
    if (!DefaultValue.empty()) DefaultValue = Trim(DefaultValue.substr(std::min<size_t>(8, DefaultValue.size())));
  }
  // -1 stands for a field without a named domain; Domain() then returns null.
  DomainIndex = -1;
  Dimensions.clear();
  // Array bounds: column 12 of a table field's row (its source in 10),
  // column 12 of a domain's (its name in 11).
  const bool IsDomain = NodeType() == MetaDomain;
  // The column count is tested first, so a row without a column 12 is never asked for it. A null
  // or zero count means that the field is not an array, which saves the extra query.
  if (CurrentMetaLoad && Row(Q)->GetActualFields() > 12 && IntCol(Q, 12) > 0)
    Dimensions = CurrentMetaLoad->Dimensions(TrimCol(Q, IsDomain ? 11 : 10));
  // Columns 10 and 11 mean something else in a domain's row: the computed source and the repeated
  // name. Going on would take the one for a domain and the other for a computed expression.
  if (IsDomain) return;
  TMetaDataBase* D = MetaDataBaseOf(this);
  // The index can only be found if domains are part of this tree and were loaded before the
  // tables, which is the order LoadFromDatabase keeps.
  if (D && D->Objects.Contains(OIDDomain) && !Row(Q)->GetIsNull(10)) {
    const String Source = TrimCol(Q, 10);
    // A column declared with a plain type gets a domain named RDB$ and a number from the server.
    // The user domain list leaves those out, so looking one up would throw; such a column keeps
    // -1. Another name that is not in the list still throws.
    if (Source.compare(0, 4, "RDB$") != 0) DomainIndex = D->FindDomainIndex(Source);
  }
  ComputedSource = BlobCol(Q, 11);
}

void TMetaUDFField::LoadFromQuery(TKxOspreyStatement* Q, TKxOspreyStatement* C) {
  TMetaBaseField::LoadFromQuery(Q, C);
  Position = SmallCol(Q, 6);
  Mechanism = SmallCol(Q, 7);
  // The query returns no argument names, so one is made from the position: the argument at
  // position 1 becomes "Field 1".
  Name = "Field " + IntToStr(Integer(Position));
}

// Builds the bounds text of an array column, one pair per dimension in order. Bounds 1 to 10 and 0
// to 4 give "[1:10,0:4]"; a source without rows gives an empty string. The statement is created on
// first use and kept for the rest of the load, and it leaves the open cursor of the field query
// alone.
String TMetaQueries::Dimensions(const String& FieldSource) {
  if (!Dims)
    Dims = Make(false,
                "SELECT RDB$LOWER_BOUND, RDB$UPPER_BOUND FROM RDB$FIELD_DIMENSIONS WHERE RDB$FIELD_NAME = ? "
                "ORDER BY RDB$DIMENSION");
  String R;
  ForEachRow(Dims.get(), {FieldSource}, [&] {
    // R is empty only for the first row, so that row opens the bracket and later rows add a comma.
    R += (R.empty() ? "[" : ",") + IntToStr(IntCol(Dims.get(), 0)) + ":" + IntToStr(IntCol(Dims.get(), 1));
  });
  return R.empty() ? R : R + "]";
}

// ---------------------------------------------------------------------------
// Objects
// ---------------------------------------------------------------------------
void TMetaGenerator::LoadFromDataBase(TKxOspreyTransaction* Transaction, const String& AName) {
  CheckTransaction(Transaction);
  Name = AName;
  TKxOspreyStatement S(nullptr);
  S.SetTransaction(Transaction);
  S.CachedFetch = false;
  // The name comes from the database: it enters the statement as one
  // quoted identifier, never as text of its own.
  String Ident = "\"";
  // A quote inside the name is doubled, as SQL requires: A"B becomes "A""B".
  for (char C : AName) Ident += C == '"' ? String("\"\"") : String(1, C);
  Ident += "\"";
  // Below dialect 3 double quotes do not delimit identifiers. A name that comes back quoted cannot
  // be written in such a statement at all, so it is reported as a missing generator.
  if (Transaction->SQLDialect() < 3) {
    Ident = MetaQuotedName(AName);
    if (Ident[0] == '"') throw EOspreyError(Format(EOsprey_NOGENERATOR, {AName}));
  }
  // gen_id with a step of 0 returns the current value without advancing the generator.
  // RDB$DATABASE serves as a one-row table.
  S.GetSQL()->SetText("select gen_id(" + Ident + ", 0) from rdb$database");
  S.Open();
  if (S.GetEof()) throw EOspreyError(Format(EOsprey_NOGENERATOR, {AName}));
  Value = S.GetFields()->GetAsInt64(0);
  S.Close(etmStayIn);
}

void TMetaTrigger::LoadFromQuery(TKxOspreyStatement* Q) {
  Name = TrimCol(Q, 0);
  Source = BlobCol(Q, 1);
  Position = SmallCol(Q, 2);
  // The type number packs both the moment and the events of the trigger, so column 3 is decoded
  // twice.
  Prefix = DecodePrefix(IntCol(Q, 3));
  Suffix = DecodeSuffixes(IntCol(Q, 3));
  // The column says inactive, so the test is turned round; a null counts as active.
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

void TMetaTable::LoadFromDataBase(TMetaQueries& Q, TOIDTables Kinds) {
  // The name comes from the row on which the Object cursor stands; the other queries are then run
  // with that name as a parameter.
  Name = TrimCol(Q.Object.get(), 0);
  if (Kinds.Contains(OIDTableField)) {
    // The new node is not lost: its constructor puts it into this table's group, which owns it
    // from then on. Fields come before keys and indices because AddField turns names into indices
    // of fields already loaded. That is also why those groups are skipped when fields are not
    // requested.
    ForEachRow(Q.Field.get(), {Name}, [&] { (new TMetaTableField(this, OIDTableField))->LoadFromQuery(Q.Field.get(), nullptr); });
    if (Kinds.Contains(OIDPrimary)) {
      // A table has at most one primary key, so the node is created on the first row and later
      // rows only add fields. Without rows no node appears.
      TMetaPrimary* P = nullptr;
      ForEachRow(Q.Constraint.get(), {String("PRIMARY KEY"), Name}, [&] {
        if (!P) {
          P = new TMetaPrimary(this, OIDPrimary);
          P->Name = TrimCol(Q.Constraint.get(), 0);
        }
        P->AddField(TrimCol(Q.Constraint.get(), 1));
      });
    }
    if (Kinds.Contains(OIDIndex)) {
      // Each row is one segment, and a change of name starts a new index. The rows (A, X), (A, Y),
      // (B, X) give index A over X and Y, and index B over X.
      String Last;
      TMetaIndex* I = nullptr;
      ForEachRow(Q.Index.get(), {Name}, [&] {
        TKxOspreyStatement* S = Q.Index.get();
        if (!I || TrimCol(S, 0) != Last) {
          I = new TMetaIndex(this, OIDIndex);
          I->Name = Last = TrimCol(S, 0);
          I->Unique = IntCol(S, 2) == 1;
          I->Active = IntCol(S, 3) == 0;
          // A null type reads as 0 and so counts as ascending, like an explicit 0.
          I->Order = IntCol(S, 4) == 0 ? IoAscending : IoDescending;
        }
        I->AddField(TrimCol(S, 1));
      });
    }
    if (Kinds.Contains(OIDUnique)) {
      // Same grouping by name as for the indices, since a table can have several unique
      // constraints. The statement that read the primary key is run again with another type.
      String Last;
      TMetaUnique* U = nullptr;
      ForEachRow(Q.Constraint.get(), {String("UNIQUE"), Name}, [&] {
        if (!U || TrimCol(Q.Constraint.get(), 0) != Last) {
          U = new TMetaUnique(this, OIDUnique);
          U->Name = Last = TrimCol(Q.Constraint.get(), 0);
        }
        U->AddField(TrimCol(Q.Constraint.get(), 1));
      });
    }
  }
  if (Kinds.Contains(OIDCheck))
    ForEachRow(Q.Check.get(), {Name}, [&] {
      // Checks hold only their text and refer to no field node, so they are loaded even when
      // fields are not requested.
      auto* C = new TMetaCheck(this, OIDCheck);
      C->Name = TrimCol(Q.Check.get(), 0);
      C->Constraint = BlobCol(Q.Check.get(), 1);
    });
  if (Kinds.Contains(OIDTableTrigger))
    ForEachRow(Q.Trigger.get(), {Name}, [&] { (new TMetaTrigger(this, OIDTableTrigger))->LoadFromQuery(Q.Trigger.get()); });
}

void TMetaTable::LoadForeignKeys(TMetaQueries& Q) {
  // Runs in a pass of its own once every table has its fields: a key may point to a table that
  // sorts later, and both the table and its fields are looked up in the tree.
  TMetaDataBase* D = MetaDataBaseOf(this);
  String Last;
  TMetaForeign* F = nullptr;
  ForEachRow(Q.Foreign.get(), {Name}, [&] {
    TKxOspreyStatement* S = Q.Foreign.get();
    if (!F || TrimCol(S, 0) != Last) {
      F = new TMetaForeign(this, OIDForeign);
      F->Name = Last = TrimCol(S, 0);
      // Only the index of the referenced table is kept. A table that is not in the tree makes the
      // lookup throw, which ends the load.
      F->ForTable = D->FindTableIndex(TrimCol(S, 3));
      F->OnUpdate = RuleOf(TrimCol(S, 1), F->Name);
      F->OnDelete = RuleOf(TrimCol(S, 2), F->Name);
    }
    F->AddField(TrimCol(S, 5));
    // Column 5 is this table's field and column 4 the referenced one. Adding both for each row
    // keeps the two lists parallel, so position i in one belongs to position i in the other.
    F->FForFields.push_back(F->GetForTable()->FindFieldIndex(TrimCol(S, 4)));
  });
}

void TMetaView::LoadFromDataBase(TMetaQueries& Q, TOIDViews Kinds) {
  // View columns sit in the same system table as table columns, so the Field and Trigger
  // statements still hold the texts used for tables. Views must be loaded before the Field
  // statement is given another query.
  Name = TrimCol(Q.Object.get(), 0);
  Source = Trim(BlobCol(Q.Object.get(), 1));
  if (Kinds.Contains(OIDViewFields))
    ForEachRow(Q.Field.get(), {Name}, [&] { (new TMetaField(this, OIDViewFields))->LoadFromQuery(Q.Field.get(), nullptr); });
  if (Kinds.Contains(OIDViewTrigers))
    ForEachRow(Q.Trigger.get(), {Name}, [&] { (new TMetaTrigger(this, OIDViewTrigers))->LoadFromQuery(Q.Trigger.get()); });
}

void TMetaProcedure::LoadFromQuery(TMetaQueries& Q, TOIDProcedures Kinds) {
  // Expects the Field statement to hold the procedure parameter query already. It runs twice for
  // each procedure, once for each direction.
  Name = TrimCol(Q.Object.get(), 0);
  Source = BlobCol(Q.Object.get(), 1);
  if (Kinds.Contains(OIDProcFieldIn))
    ForEachRow(Q.Field.get(), {Name, SmallInt(0)}, [&] {
      (new TMetaProcInField(this, OIDProcFieldIn))->LoadFromQuery(Q.Field.get(), nullptr);
    });
  if (Kinds.Contains(OIDProcFieldOut))
    ForEachRow(Q.Field.get(), {Name, SmallInt(1)}, [&] {
      (new TMetaProcOutField(this, OIDProcFieldOut))->LoadFromQuery(Q.Field.get(), nullptr);
    });
}

void TMetaUDF::LoadFromQuery(TMetaQueries& Q, TOIDUDFs Kinds) {
  // Expects the Field statement to hold the UDF argument query, which LoadFromDatabase sets just
  // before the walk.
  Name = TrimCol(Q.Object.get(), 0);
  Module = Col(Q.Object.get(), 1);
  Entry = TrimCol(Q.Object.get(), 2);
  Return = SmallCol(Q.Object.get(), 3);
  if (Kinds.Contains(OIDUDFField))
    ForEachRow(Q.Field.get(), {Name}, [&] { (new TMetaUDFField(this, OIDUDFField))->LoadFromQuery(Q.Field.get(), nullptr); });
}

// ---------------------------------------------------------------------------
// Database
// ---------------------------------------------------------------------------
void TMetaDataBase::LoadFromDatabase(TKxOspreyTransaction* Transaction) {
  // Fills the requested groups one after another; a group that is not requested is neither cleared
  // nor read. The order matters: domains before the tables that refer to them, all tables before
  // foreign keys, and views before the Field statement changes its text.
  CheckTransaction(Transaction);
  Name = Transaction->GetDataBase()->GetDatabaseName();
  TMetaQueries Q(Transaction);
  Q.Root = this;
  // Resets the thread's pointer even when the load throws; otherwise it would go on pointing at a
  // destroyed local. It resets to null rather than to an earlier value, so loads must not be
  // nested on one thread.
  struct TCurrent {
    explicit TCurrent(TMetaQueries* Q) { CurrentMetaLoad = Q; }
    ~TCurrent() { CurrentMetaLoad = nullptr; }
  } Current(&Q);
  Q.Object = Q.Make(false, "");
  Q.Trigger = Q.Make(false, SysInfos ? AllTriggers : UserTriggers);
  Q.Field = Q.Make(false, TableFieldSql);
  Q.Constraint = Q.Make(true, ConstraintSql);
  Q.Index = Q.Make(false, IndexSql);
  Q.Foreign = Q.Make(false, ForeignSql);
  Q.Check = Q.Make(false, CheckSql);
  {
    // The character sets are copied into memory once and the statement is released at the end of
    // the block. Fields then resolve their set without a query each.
    auto C = Q.Make(true, CharsetSql);
    ForEachRow(C.get(), {}, [&] { Q.Charsets.emplace_back(IntCol(C.get(), 0), TrimCol(C.get(), 1), SmallCol(C.get(), 2)); });
    C->Close(etmStayIn);
  }
  TKxOspreyStatement* O = Q.Object.get();
  // Empties the group before filling it, so that loading again does not double its nodes. Body
  // runs while O is open and may read O's row, but must use other statements for its own queries.
  auto Walk = [&](Integer Group, const String& Sql, auto Body) {
    ClearGroup(Group);
    TMetaQueries::SetSql(O, Sql);
    ForEachRow(O, {}, Body);
    O->Close(etmStayIn);
  };
  if (Objects.Contains(OIDDomain))
    Walk(OIDDomain, String(DomainColumns) + (SysInfos ? "from RDB$FIELDS" : UserDomainsWhere),
         [&] { (new TMetaDomain(this, OIDDomain))->LoadFromQuery(O, nullptr); });
  if (Objects.Contains(OIDGenerator)) {
    // The names first: each value is read by a statement of its own.
    std::vector<String> Names;
    Walk(OIDGenerator, GeneratorSql, [&] { Names.push_back(TrimCol(O, 0)); });
    for (const String& N : Names) (new TMetaGenerator(this, OIDGenerator))->LoadFromDataBase(Transaction, N);
  }
  if (Objects.Contains(OIDTable)) {
    Walk(OIDTable, SysInfos ? AllTablesSql : UserTablesSql,
         [&] { (new TMetaTable(this, OIDTable))->LoadFromDataBase(Q, Tables); });
    // Both kinds are needed: without fields neither side of a key could be resolved to an index.
    if (Tables.Contains(OIDTableField) && Tables.Contains(OIDForeign))
      for (Integer i = 0; i < GetTablesCount(); ++i) GetTables(i)->LoadForeignKeys(Q);
  }
  if (Objects.Contains(OIDView))
    Walk(OIDView, ViewsSql, [&] { (new TMetaView(this, OIDView))->LoadFromDataBase(Q, Views); });
  if (Objects.Contains(OIDProcedure)) {
    // From here on the Field statement no longer serves tables and views, so a block that needs
    // TableFieldSql has to stay above this line.
    TMetaQueries::SetSql(Q.Field.get(), ProcFieldSql);
    Walk(OIDProcedure, ProceduresSql, [&] { (new TMetaProcedure(this, OIDProcedure))->LoadFromQuery(Q, Procedures); });
  }
  if (Objects.Contains(OIDException))
    Walk(OIDException, ExceptionsSql, [&] { (new TMetaException(this, OIDException))->LoadFromQuery(O); });
  if (Objects.Contains(OIDUDF)) {
    // The third and last text of the Field statement. It is set outside the walk because it stays
    // the same for every function.
    TMetaQueries::SetSql(Q.Field.get(), UDFFieldSql);
    Walk(OIDUDF, UDFSql, [&] { (new TMetaUDF(this, OIDUDF))->LoadFromQuery(Q, UDFs); });
  }
  if (Objects.Contains(OIDRole))
    Walk(OIDRole, SysInfos ? AllRolesSql : UserRolesSql, [&] { (new TMetaRole(this, OIDRole))->LoadFromQuery(O); });
}

// ---------------------------------------------------------------------------
// The database component's tree
// ---------------------------------------------------------------------------
TMetaDataBase* TKxOspreyDataBase::GetMetadata(bool Refresh) {
  TKxOspreyGuard G(this);
  // The tree belongs to the component and the caller gets a plain pointer. The pointer ends with
  // the component's tree, so it must not be kept across a refresh.
  if (FMetadata && !Refresh) return FMetadata.get();
  // The old tree is dropped before the new one is read. If the load throws, no tree remains and
  // the next call tries again.
  FMetadata.reset();
  auto Tree = std::make_shared<TMetaDataBase>();
  // The options are copied into the tree, which then decides by itself what to load. Later changes
  // to the options show only after a refresh.
  Tree->Objects = FMetaDataOptions->Objects;
  Tree->Tables = FMetaDataOptions->Tables;
  Tree->Views = FMetaDataOptions->Views;
  Tree->Procedures = FMetaDataOptions->Procedures;
  Tree->UDFs = FMetaDataOptions->UDFs;
  Tree->SysInfos = FMetaDataOptions->SysInfos;
  TKxOspreyTransaction T(nullptr);
  T.SetDataBase(this);
  T.StartTransaction();
  Tree->LoadFromDatabase(&T);
  T.Commit();
  // Stored only after the load and the commit, so a tree read in part is never handed out.
  FMetadata = Tree;
  return FMetadata.get();
}

}  // namespace kx
