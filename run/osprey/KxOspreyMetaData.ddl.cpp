// Data-definition text of the metadata tree: each node's statement and the
// whole schema script of a database node.
#include <unordered_set>

#include "KxOspreyMetaData.h"
#include "KxOspreySQLGrammar.hpp"
#include "KxOspreySQLParser.h"
#include "SysUtils.h"

namespace kx {

namespace {

// A lone carriage return. In braces, String{NL} is one character and String{NL, NL} two.
// EndsInLineComment counts it as a line end, which lets Src close a comment with it.
const char NL = '\r';

// Indexed straight by FieldType in TypeText, so the order must follow that enumeration. A new type
// needs its name at the matching place.
const char* const FieldTypeNames[] = {"",          "NUMERIC", "CHAR",      "VARCHAR",          "CSTRING",
                                      "SMALLINT",  "INTEGER", "QUAD",      "FLOAT",            "DOUBLE PRECISION",
                                      "TIMESTAMP", "BLOB",    "BLOBID",    "DATE",             "TIME",
                                      // The server's name of a 64-bit integer column.
                                      "BIGINT",
                                      "BOOLEAN"};
// Indexed by a trigger's Prefix, as SuffixNames is by its TTriggerSuffix: both lists must keep the
// order of their enumerations.
const char* const PrefixNames[] = {"BEFORE", "AFTER"};
const char* const SuffixNames[] = {"INSERT", "UPDATE", "DELETE"};

// Words the server reserves that the script scanner takes as names.
const std::unordered_set<std::string_view>& ServerReserved() {
  // Built once, on the first call. The views point at string literals, which live as long as the
  // program. The lookup is by exact case, which is enough since PlainName has turned away
  // lower-case letters before it asks.
  static const std::unordered_set<std::string_view> Words = {
      "BIT_LENGTH", "BOOLEAN", "BOTH", "CHAR_LENGTH", "CHARACTER_LENGTH", "CLOSE", "CORR", "COVAR_POP",
      "COVAR_SAMP", "CROSS", "DETERMINISTIC", "DISCONNECT", "FALSE", "FETCH", "GLOBAL", "INSENSITIVE",
      "LEADING", "LOWER", "OCTET_LENGTH", "OFFSET", "OPEN", "OVER", "POSITION", "POST_EVENT", "PRECISION",
      "PRIMARY", "REAL", "RECORD_VERSION", "RECREATE", "RECURSIVE", "REFERENCES", "REGR_AVGX", "REGR_AVGY",
      "REGR_COUNT", "REGR_INTERCEPT", "REGR_R2", "REGR_SLOPE", "REGR_SXX", "REGR_SXY", "REGR_SYY", "RELEASE",
      "RETURN", "RETURNING_VALUES", "RETURNS", "REVOKE", "RIGHT", "ROW", "ROW_COUNT", "ROWS", "SAVEPOINT",
      "SCROLL", "SECOND", "SENSITIVE", "SIMILAR", "SOME", "SQLCODE", "SQLSTATE", "START", "STDDEV_POP",
      "STDDEV_SAMP", "SUM", "TABLE", "THEN", "TRAILING", "TRIM", "TRUE", "UNION", "UNKNOWN", "VAR_POP",
      "VAR_SAMP", "VARIABLE", "VARYING", "WHILE", "WITH", "YEAR", "RDB$DB_KEY", "RDB$RECORD_VERSION"};
  return Words;
}

// Tells whether a name can stand in a statement without quotes. "Orders" fails at its "r", "2ND"
// at its first character, and "TABLE" passes the character tests but is in the reserved set.
bool PlainName(const String& Name) {
  // The empty test must come first: Name[0] is read on the next line. A name longer than the
  // scanner's token limit is quoted too.
  if (Name.empty() || Name.size() > TOspreyLexer::MaxTokenLength) return false;
  if (!(Name[0] >= 'A' && Name[0] <= 'Z')) return false;
  for (char C : Name)
    if (!((C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_' || C == '$')) return false;
  if (ServerReserved().count(Name)) return false;
  // A keyword of the script language stands in quotes.
  TOspreyLexer L(Name);
  // The whole name must scan as one identifier with the end of input right after it. A keyword
  // gives another token code and so fails the first test.
  return L.yylex() == KXSQL_IDENT && L.yylex() == 0;
}

// Makes a quoted SQL string, doubling each quote inside it so that the text cannot end the literal
// early: it's becomes 'it''s'.
String Literal(const String& S) {
  String R = "'";
  for (char C : S) {
    R += C;
    if (C == '\'') R += '\'';
  }
  return R + "'";
}

// Whether a source from the database ends inside a line comment, which
// would take in whatever is written after it on that line.
bool EndsInLineComment(const String& Source) {
  // Each state looks only for its own end, so marks of one kind have no effect inside another. "x
  // -- note" ends in Line and gives true. "x = '--'" ends in Code and gives false, and so does "x
  // -- note" with a line break after it.
  enum { Code, Text, Ident, Block, Line } State = Code;
  for (size_t i = 0; i < Source.size(); ++i) {
    const char C = Source[i];
    // The last character is paired with a zero, so a two-character mark cannot match past the end
    // of the source.
    const char N = i + 1 < Source.size() ? Source[i + 1] : '\0';
    switch (State) {
      case Code:
        if (C == '\'') State = Text;
        else if (C == '"') State = Ident;
        else if (C == '/' && N == '*') State = Block, ++i;
        else if (C == '-' && N == '-') State = Line, ++i;
        break;
      // A doubled quote needs no case of its own: the first one leaves Text and the second enters
      // it again at once. The same holds for Ident.
      case Text: if (C == '\'') State = Code; break;
      case Ident: if (C == '"') State = Code; break;
      case Block: if (C == '*' && N == '/') State = Code, ++i; break;
      case Line: if (C == '\n' || C == '\r') State = Code; break;
    }
  }
  return State == Line;
}

// A source as the statement takes it: a line break ends a trailing line
// comment, so that the text after the source stays code.
String Src(const String& Source) { return EndsInLineComment(Source) ? Source + NL : Source; }

// Tells a constraint name the server made up from one a user gave. A name shorter than six
// characters compares as different, so it needs no length test.
bool AutoNamed(const String& Name) { return Name.compare(0, 6, "INTEG_") == 0; }

String Q(const String& Name) { return MetaQuotedName(Name); }

void Put(TStringStream* S, const String& Text) { S->WriteString(Text); }

}  // namespace

// Gives a name as it must be written in a statement: unchanged if PlainName takes it, otherwise in
// double quotes with inner ones doubled, so a"b becomes "a""b". The statements here write object
// names through this, by way of Q.
String MetaQuotedName(const String& Name) {
  if (PlainName(Name)) return Name;
  String R = "\"";
  for (char C : Name) {
    R += C;
    if (C == '"') R += '"';
  }
  return R + "\"";
}

// A node type that does not override this has no statement of its own and writes nothing.
void TMetaNode::SaveToDDLNode(TStringStream*) const {}

// Writes the children of one group, each through its SaveToDDL. A blank line always goes before
// the first child, whatever Separator is; Separator stands only between children. An empty group
// writes nothing at all, not even the blank line.
void TMetaNode::SaveNode(TStringStream* Stream, Integer ClassIndex, const String& Separator) const {
  const TNodeItem& G = GetNodes(ClassIndex);
  for (size_t i = 0; i < G.Childs.size(); ++i) {
    Put(Stream, i == 0 ? String{NL, NL} : Separator);
    G.Childs[i]->SaveToDDL(Stream);
  }
}

// ---------------------------------------------------------------------------
// Fields
// ---------------------------------------------------------------------------
String TMetaBaseField::TypeText(bool WithCharSet) const {
  // FieldType is used as an index without a range check, so it must hold a value FieldTypeNames
  // has a place for.
  const String TypeName = FieldTypeNames[FieldType];
  // WithCharSet chooses between the full type for a statement and the short one. The short form
  // drops the character set of text types and the sub-type and segment size of a blob.
  switch (FieldType) {
    case uftNumeric:
      // The server keeps DECIMAL apart from NUMERIC in the sub-type.
      return Format("%s(%d,%d)", {SubType == 2 ? String("DECIMAL") : TypeName, Integer(Precision), Integer(Scale)});
    case uftChar: case uftVarchar: case uftCstring: {
      // Length is in bytes, while the declaration counts characters: 40 bytes at 4 bytes per
      // character give VARCHAR(10). Zero or fewer bytes per character counts as 1, which also
      // keeps the division from failing.
      String R = Format("%s(%d)", {TypeName, Integer(Length / (BytesPerCharacter > 0 ? BytesPerCharacter : 1))});
      if (WithCharSet && !CharSet.empty()) R += " CHARACTER SET " + CharSet;
      return R;
    }
    case uftBlob:
      if (!WithCharSet) return TypeName;
      return Format("%s SUB_TYPE %d SEGMENT SIZE %d", {TypeName, Integer(SubType), Integer(SegmentLength)});
    default: return TypeName;
  }
}

String TMetaBaseField::ShortFieldType() const { return TypeText(false); }

void TMetaBaseField::SaveToDDLNode(TStringStream* Stream) const { Put(Stream, TypeText(true)); }

// Writes a parameter's type by the most specific source known: a table column first, then a
// domain, then the plain type. With ParamTypeOf the domain is written as TYPE OF D, otherwise as D
// alone. The function result uses this too, as it has a type but no name.
void TMetaField::SaveParamTypeToDDL(TStringStream* Stream) const {
  if (!ParamColumn.empty())
    Put(Stream, "TYPE OF COLUMN " + Q(ParamRelation) + "." + Q(ParamColumn));
  else if (!ParamDomain.empty())
    Put(Stream, (ParamTypeOf ? "TYPE OF " : "") + Q(ParamDomain));
  else
    SaveToDDLNode(Stream);
}

// Writes a field as it stands in a list: name, type, then the clauses that follow the type. What
// SaveToDDLNode writes depends on the class, so a table field brings its own default and NOT NULL
// through it.
void TMetaField::SaveToDDL(TStringStream* Stream) const {
  Put(Stream, Q(Name) + " ");
  if (IsParameter())
    SaveParamTypeToDDL(Stream);
  else
    SaveToDDLNode(Stream);
  // Only parameters get their NOT NULL here. A table field writes it inside its own SaveToDDLNode,
  // and would otherwise have it twice.
  if (IsParameter() && ParamNotNull) Put(Stream, " NOT NULL");
  // Table fields and domains write their collation after their defaults.
  if (!Collation.empty() && NodeType() != MetaTableField && NodeType() != MetaDomain)
    Put(Stream, " COLLATE " + Q(Collation));
  // The default is written as stored with no keyword added, so the stored text must bring its own.
  if (IsParameter() && !ParamDefault.empty()) Put(Stream, " " + Src(ParamDefault));
}

namespace {
// The bounds go after the type and its length, before a character set.
String WithDimensions(const String& Type, TOspreyFieldType Kind, const String& Dims) {
  // With bounds of [1:3], INTEGER becomes INTEGER [1:3], since the bounds go at the end.
  // VARCHAR(10) CHARACTER SET UTF8 is cut after its bracket and becomes VARCHAR(10) [1:3]
  // CHARACTER SET UTF8.
  size_t At = Type.size();
  if (Kind == uftChar || Kind == uftVarchar || Kind == uftCstring) At = Type.find(')') + 1;
  return Type.substr(0, At) + " " + Dims + Type.substr(At);
}
}  // namespace

// The placeholder a computed field is created with. It is empty for a field that is not computed
// and for a domain. The type is spelled out, and SaveComputedToDDL repeats it beside the real
// expression.
String TMetaTableField::ComputedStub() const {
  if (ComputedSource.empty() || NodeType() == MetaDomain) return String();
  return TypeText(true) + " COMPUTED BY (NULL)";
}

// Second half of making a computed field: replaces the NULL of ComputedStub by the real
// expression. It must run after the table's CREATE and after whatever the expression reads. A
// field without an owner writes nothing, as the statement needs the table's name.
void TMetaTableField::SaveComputedToDDL(TStringStream* Stream) const {
  if (ComputedSource.empty() || !FOwner) return;
  Put(Stream, "ALTER TABLE " + Q(FOwner->Name) + " ALTER " + Q(Name) + " TYPE " + TypeText(true) + " COMPUTED BY " +
                  Src(ComputedSource) + ";");
}

// The first branch that fits gives the type: a domain's name goes before any computed expression,
// bounds or plain type. Identity, default, NOT NULL and collation are then added whichever branch
// ran. TMetaDomain writes its own definition through this method as well, hence the tests for
// MetaDomain.
void TMetaTableField::SaveToDDLNode(TStringStream* Stream) const {
  // A computed field is made with a NULL expression first: its expression
  // may read objects made after the table (see SaveComputedToDDL).
  if (TMetaDomain* D = Domain())
    Put(Stream, Q(D->Name));
  else if (!ComputedSource.empty() && NodeType() != MetaDomain)
    Put(Stream, ComputedStub());
  else if (!ComputedSource.empty())
    Put(Stream, "COMPUTED BY " + Src(ComputedSource));
  else if (Dimensions.empty())
    TMetaBaseField::SaveToDDLNode(Stream);
  else
    Put(Stream, WithDimensions(TypeText(true), FieldType, Dimensions));
  // A negative IdentityType means the column is no identity; 0 is ALWAYS and any higher value BY
  // DEFAULT.
  if (IdentityType >= 0) {
    Put(Stream, IdentityType == 0 ? " GENERATED ALWAYS AS IDENTITY" : " GENERATED BY DEFAULT AS IDENTITY");
    String Options;
    // Only a start other than 0 and a step other than 1 are written. Start 10 and step 5 give
    // (START WITH 10 INCREMENT BY 5); start 0 and step 1 leave out the brackets too.
    if (IdentityStart != 0) Options += "START WITH " + IntToStr(IdentityStart);
    if (IdentityStep != 1) Options += String(Options.empty() ? "" : " ") + "INCREMENT BY " + IntToStr(Int64(IdentityStep));
    if (!Options.empty()) Put(Stream, " (" + Options + ")");
  }
  // DefaultValue is the bare value: the keyword is added here, unlike a parameter's default, which
  // brings its own.
  if (!DefaultValue.empty()) Put(Stream, " DEFAULT " + Src(DefaultValue));
  // A named NOT NULL keeps its name.
  if (NotNull && !NotNullName.empty())
    Put(Stream, " CONSTRAINT " + Q(NotNullName) + " NOT NULL");
  else if (NotNull)
    Put(Stream, " NOT NULL");
  // A field of a domain names its collation only where it differs.
  const TMetaDomain* D = Domain();
  // Without a domain, a collation that is set is always written. With one, a collation equal to
  // the domain's is left out, since the field takes it from there.
  if (!Collation.empty() && (!D || D->Collation != Collation)) Put(Stream, " COLLATE " + Q(Collation));
}

// Adds the check to a domain that already exists. The stored text follows ADD as it is, so it must
// bring its own CHECK keyword.
void TMetaDomain::SaveCheckToDDL(TStringStream* Stream) const {
  if (!Check.empty()) Put(Stream, "ALTER DOMAIN " + Q(Name) + " ADD " + Src(Check) + ";");
}

void TMetaCollation::SaveToDDLNode(TStringStream* Stream) const {
  String R = "CREATE COLLATION " + Q(Name) + " FOR " + Q(CharSet) + " FROM EXTERNAL (" + Literal(Base) + ")";
  // Attributes is a set of bits: 1 for padding, 2 for case, 4 for accents. The value 3 gives PAD
  // SPACE CASE INSENSITIVE, and 0 gives NO PAD alone. Only the padding bit writes a clause when it
  // is off.
  R += Attributes & 1 ? " PAD SPACE" : " NO PAD";
  if (Attributes & 2) R += " CASE INSENSITIVE";
  if (Attributes & 4) R += " ACCENT INSENSITIVE";
  if (!SpecificAttributes.empty()) R += " " + Literal(SpecificAttributes);
  Put(Stream, R + ";");
}

// Writes one of three forms, chosen by Privilege: membership in a role, a right to create, alter
// or drop a kind of object, or a right on a single object. The first two return early, so the code
// after them handles only object rights.
void TMetaGrant::SaveToDDLNode(TStringStream* Stream) const {
  String Who;
  switch (GranteeType) {
    case 1: Who = "VIEW " + Q(Grantee); break;
    case 2: Who = "TRIGGER " + Q(Grantee); break;
    case 5: Who = "PROCEDURE " + Q(Grantee); break;
    case 15: Who = "FUNCTION " + Q(Grantee); break;
    case 18: Who = "PACKAGE " + Q(Grantee); break;
    case 13: Who = "ROLE " + Q(Grantee); break;
    // PUBLIC must stay bare: with USER before it, it would be read as the name of a user.
    default: Who = Grantee == "PUBLIC" ? Grantee : "USER " + Q(Grantee); break;
  }
  // For a membership, Name is the role being granted. The grantee goes without the kind word held
  // in Who, and the option is ADMIN, not GRANT.
  if (Privilege == 'M') {
    Put(Stream, "GRANT " + Q(Name) + " TO " + Q(Grantee) + (Option ? " WITH ADMIN OPTION;" : ";"));
    return;
  }
  // For these three letters Name is not an object but the pseudo-table that stands for a whole
  // kind of object.
  if (Privilege == 'C' || Privilege == 'L' || Privilege == 'O') {
    // The kinds by the names of their pseudo-tables.
    static const char* const Kinds[][2] = {
        {"SQL$TABLES", "TABLE"},         {"SQL$VIEWS", "VIEW"},         {"SQL$PROCEDURES", "PROCEDURE"},
        {"SQL$FUNCTIONS", "FUNCTION"},   {"SQL$PACKAGES", "PACKAGE"},   {"SQL$GENERATORS", "GENERATOR"},
        {"SQL$DOMAINS", "DOMAIN"},       {"SQL$EXCEPTIONS", "EXCEPTION"}, {"SQL$ROLES", "ROLE"},
        {"SQL$CHARSETS", "CHARACTER SET"}, {"SQL$COLLATIONS", "COLLATION"}, {"SQL$FILTERS", "FILTER"},
        {"SQL$DATABASE", "DATABASE"}};
    const char* Kind = nullptr;
    for (const auto& K : Kinds)
      if (Name == K[0]) Kind = K[1];
    // A name outside the table stops the whole extraction with an exception, since without Kind
    // there is no statement to write. Text written before it stays in the stream.
    if (!Kind) throw EOspreyError(Format("Unknown kind of object %s in a privilege", {Name}));
    const bool Database = Name == "SQL$DATABASE";
    // Altering and dropping apply to every object of the kind and take ANY, but there is only one
    // database: L on SQL$TABLES gives ALTER ANY TABLE, on SQL$DATABASE it gives ALTER DATABASE.
    // Creating never takes ANY.
    const String What = Privilege == 'C' ? "CREATE " : Privilege == 'L' ? (Database ? "ALTER " : "ALTER ANY ")
                                                                        : (Database ? "DROP " : "DROP ANY ");
    Put(Stream, "GRANT " + What + Kind + " TO " + Who + (Option ? " WITH GRANT OPTION;" : ";"));
    return;
  }
  String What;
  switch (Privilege) {
    case 'S': What = "SELECT"; break;
    case 'I': What = "INSERT"; break;
    case 'U': What = "UPDATE"; break;
    case 'D': What = "DELETE"; break;
    case 'R': What = "REFERENCES"; break;
    case 'X': What = "EXECUTE"; break;
    // Every letter not handled above ends up as USAGE, so a new kind of privilege needs its own
    // case.
    default: What = "USAGE"; break;
  }
  // A right on one column names it in brackets after the verb, as in UPDATE (PRICE).
  if (!Field.empty()) What += " (" + Q(Field) + ")";
  // The object types tested below need their kind before the name. Any other type is written by
  // its name alone.
  String On = Q(Name);
  if (ObjectType == 5) On = "PROCEDURE " + On;
  if (ObjectType == 15) On = "FUNCTION " + On;
  if (ObjectType == 18) On = "PACKAGE " + On;
  if (ObjectType == 7) On = "EXCEPTION " + On;
  if (ObjectType == 14) On = "GENERATOR " + On;
  Put(Stream, "GRANT " + What + " ON " + On + " TO " + Who + (Option ? " WITH GRANT OPTION;" : ";"));
}

// Reuses the table field's text for the type, default and NOT NULL, as in CREATE DOMAIN D AS
// VARCHAR(20) NOT NULL. The check is not included: SaveCheckToDDL adds it later.
void TMetaDomain::SaveToDDLNode(TStringStream* Stream) const {
  Put(Stream, "CREATE DOMAIN " + Q(Name) + " AS ");
  TMetaTableField::SaveToDDLNode(Stream);
  Put(Stream, ";");
}

void TMetaUDFField::SaveToDDLNode(TStringStream* Stream) const {
  Put(Stream, FieldType == uftBlob ? String("BLOB") : TypeText(true));
  // Mechanisms without a case here, such as 1, add no clause.
  switch (Mechanism) {
    case -1: Put(Stream, " FREE_IT"); break;
    case 0: Put(Stream, " BY VALUE"); break;
    case 2: Put(Stream, " BY DESCRIPTOR"); break;
    default: break;
  }
}

// ---------------------------------------------------------------------------
// Objects
// ---------------------------------------------------------------------------
void TMetaRole::SaveToDDLNode(TStringStream* Stream) const {
  // The owner's name is the server's and is kept out of the comment's end.
  String Who = Trim(OwnerName);
  for (size_t p; (p = Who.find("*/")) != String::npos;) Who.erase(p, 2);
  Put(Stream, "CREATE ROLE " + Q(Name) + " /* By user " + Who + " */;");
}

void TMetaUDF::SaveToDDLNode(TStringStream* Stream) const {
  Put(Stream, "DECLARE EXTERNAL FUNCTION " + Q(Name));
  bool First = true;
  // Writes one argument on a line of its own. The comma goes before every argument but the first,
  // so the callers need not know which one is last.
  auto Arg = [&](const TMetaUDFField* F) {
    Put(Stream, First ? String{NL} + "  " : String(",") + NL + "  ");
    First = false;
    F->SaveToDDLNode(Stream);
  };
  // A nonzero Return names the argument that carries the result back, so all fields are listed and
  // the result is given by its number. With zero, the first field at Position 0 is the result: it
  // is kept out of the argument list and written after RETURNS.
  if (Return != 0) {
    for (Integer i = 0; i < GetFieldsCount(); ++i) Arg(GetFields(i));
    Put(Stream, String{NL} + "  " + Format("RETURNS PARAMETER %d", {Integer(Return)}));
  } else {
    const TMetaUDFField* Result = nullptr;
    for (Integer i = 0; i < GetFieldsCount(); ++i) {
      if (GetFields(i)->Position != 0)
        Arg(GetFields(i));
      else if (!Result)
        Result = GetFields(i);
    }
    Put(Stream, String{NL} + "  RETURNS ");
    if (Result) Result->SaveToDDLNode(Stream);
  }
  Put(Stream, String{NL} + "  ENTRY_POINT " + Literal(Entry) + " MODULE_NAME " + Literal(Module) + ";");
}

// Always writes two statements, the SET even when the value is 0. WriteSchema counts two for each
// generator, so a change in their number must be made there as well.
void TMetaGenerator::SaveToDDLNode(TStringStream* Stream) const {
  String Options;
  if (InitialValue != 0) Options += " START WITH " + IntToStr(InitialValue);
  if (Increment != 1) Options += " INCREMENT BY " + IntToStr(Int64(Increment));
  Put(Stream, "CREATE GENERATOR " + Q(Name) + Options + ";" + NL + "SET GENERATOR " + Q(Name) + " TO " + IntToStr(Value) +
                  ";");
}

void TMetaException::SaveToDDLNode(TStringStream* Stream) const {
  Put(Stream, "CREATE EXCEPTION " + Q(Name) + " " + Literal(Message) + ";");
}

namespace {
// A source put after AS: kept as it is, but never joined to the keyword.
String AfterAs(const String& Source) {
  // "BEGIN" set right after "AS" would read as the one word ASBEGIN, so it gets a line break in
  // front. A source that starts with white space keeps its own layout. The empty test guards the
  // reads of Source[0].
  if (!Source.empty() && !(Source[0] == ' ' || Source[0] == '\t' || Source[0] == '\r' || Source[0] == '\n'))
    return String{NL} + Source;
  return Source;
}

// Puts each item on its own indented line, with a comma after all but the last. The caller writes
// the brackets; a Count of 0 writes nothing.
template <class F>
void FieldLines(TStringStream* Stream, Integer Count, F Item) {
  for (Integer i = 0; i < Count; ++i) {
    Put(Stream, String{NL} + "   ");
    Item(i);
    if (i + 1 < Count) Put(Stream, ",");
  }
}
}  // namespace

// The header shared by the CREATE, the stub and the ALTER, so that all three declare the same
// parameters. A procedure without inputs gets no brackets, and one without outputs no RETURNS
// clause.
void TMetaProcedure::InternalSaveToDDL(TStringStream* Stream, const String& Verb) const {
  Put(Stream, Verb + " PROCEDURE " + Q(Name));
  if (GetInputFieldsCount() > 0) {
    Put(Stream, " (");
    FieldLines(Stream, GetInputFieldsCount(), [&](Integer i) { GetInputFields(i)->SaveToDDL(Stream); });
    Put(Stream, ")");
  }
  if (GetOutputFieldsCount() > 0) {
    Put(Stream, String{NL} + "RETURNS (");
    FieldLines(Stream, GetOutputFieldsCount(), [&](Integer i) { GetOutputFields(i)->SaveToDDL(Stream); });
    Put(Stream, ")");
  }
}

// Creates the procedure with its real body in one statement. WriteSchema goes another way, because
// bodies may call each other in any order: SaveToPostDDL first for all procedures, SaveToAlterDDL
// later.
void TMetaProcedure::SaveToDDLNode(TStringStream* Stream) const {
  InternalSaveToDDL(Stream, "CREATE");
  Put(Stream, String{NL} + "AS" + AfterAs(Src(Source)) + ";");
}

// Creates the procedure with its full header but an empty body, so that whatever calls it can
// compile against its parameters. SaveToAlterDDL must follow to put in the real body.
void TMetaProcedure::SaveToPostDDL(TStringStream* Stream) const {
  InternalSaveToDDL(Stream, "CREATE");
  // A stub with results suspends, so that procedures selecting from it
  // compile before its real body arrives.
  Put(Stream, String{NL} + "AS" + NL + "BEGIN" + NL + (GetOutputFieldsCount() > 0 ? "  SUSPEND;" : "  EXIT;") + NL +
                  "END;");
}

// Replaces the stub's body. The header is repeated in full, since ALTER PROCEDURE sets the
// parameters anew along with the body.
void TMetaProcedure::SaveToAlterDDL(TStringStream* Stream) const {
  InternalSaveToDDL(Stream, "ALTER");
  Put(Stream, String{NL} + "AS" + AfterAs(Src(Source)) + ";");
}

// Shared header of the function's three statements, as in TMetaProcedure, but with a single
// unnamed result in place of an output list.
void TMetaFunction::InternalSaveToDDL(TStringStream* Stream, const String& Verb) const {
  Put(Stream, Verb + " FUNCTION " + Q(Name));
  if (GetInputFieldsCount() > 0) {
    Put(Stream, " (");
    FieldLines(Stream, GetInputFieldsCount(), [&](Integer i) { GetInputFields(i)->SaveToDDL(Stream); });
    Put(Stream, ")");
  }
  Put(Stream, String{NL} + "RETURNS ");
  // The result goes through SaveParamTypeToDDL because SaveToDDL would write a name before the
  // type. Its NOT NULL and collation, which SaveToDDL would have added, are therefore written
  // here.
  if (const TMetaProcOutField* R = GetResult()) {
    R->SaveParamTypeToDDL(Stream);
    if (R->ParamNotNull) Put(Stream, " NOT NULL");
    if (!R->Collation.empty()) Put(Stream, " COLLATE " + Q(R->Collation));
  }
  if (Deterministic) Put(Stream, " DETERMINISTIC");
}

void TMetaFunction::SaveToDDLNode(TStringStream* Stream) const {
  InternalSaveToDDL(Stream, "CREATE");
  Put(Stream, String{NL} + "AS" + AfterAs(Src(Source)) + ";");
}

// The stub only has to compile until SaveToAlterDDL brings the real body; returning NULL serves
// whatever type the result has.
void TMetaFunction::SaveToPostDDL(TStringStream* Stream) const {
  InternalSaveToDDL(Stream, "CREATE");
  Put(Stream, String{NL} + "AS" + NL + "BEGIN" + NL + "  RETURN NULL;" + NL + "END;");
}

void TMetaFunction::SaveToAlterDDL(TStringStream* Stream) const {
  InternalSaveToDDL(Stream, "ALTER");
  Put(Stream, String{NL} + "AS" + AfterAs(Src(Source)) + ";");
}

// Writes the header alone. That is enough for other objects to refer to the package, so the body
// can wait until everything it uses exists.
void TMetaPackage::SaveToDDLNode(TStringStream* Stream) const {
  Put(Stream, "CREATE PACKAGE " + Q(Name) + NL + "AS" + AfterAs(Src(Header)) + ";");
}

// Writes nothing for a package without a body. WriteSchema tests the same condition before it
// calls this, so that no statement is counted where none was written.
void TMetaPackage::SaveBodyToDDL(TStringStream* Stream) const {
  if (!Body.empty()) Put(Stream, "CREATE PACKAGE BODY " + Q(Name) + NL + "AS" + AfterAs(Src(Body)) + ";");
}

// Writes the columns only. Keys, checks, indices and triggers are added by later statements,
// either in SaveToDDL or in the sections of WriteSchema.
void TMetaTable::SaveToDDLNode(TStringStream* Stream) const {
  Put(Stream, String(Temporary == ttNone ? "CREATE TABLE " : "CREATE GLOBAL TEMPORARY TABLE ") + Q(Name) + " (");
  FieldLines(Stream, GetFieldsCount(), [&](Integer i) { GetFields(i)->SaveToDDL(Stream); });
  Put(Stream, String{NL} + ")");
  if (Temporary != ttNone) Put(Stream, Temporary == ttDeleteRows ? " ON COMMIT DELETE ROWS" : " ON COMMIT PRESERVE ROWS");
  Put(Stream, ";");
}

// Gives one table complete with its children, for use on its own. WriteSchema calls SaveToDDLNode
// instead and spreads the children over its sections, since they may need other tables.
void TMetaTable::SaveToDDL(TStringStream* Stream) const {
  SaveToDDLNode(Stream);
  const String One{NL}, Two{NL, NL};
  for (Integer i = 0; i < GetFieldsCount(); ++i)
    if (!GetFields(i)->ComputedSource.empty()) {
      Put(Stream, One);
      GetFields(i)->SaveComputedToDDL(Stream);
    }
  // Primary and unique keys come before the foreign keys, because a foreign key that points back
  // to this same table needs its key to exist.
  SaveNode(Stream, OIDPrimary, One);
  SaveNode(Stream, OIDUnique, One);
  SaveNode(Stream, OIDIndex, One);
  SaveNode(Stream, OIDForeign, One);
  SaveNode(Stream, OIDCheck, One);
  SaveNode(Stream, OIDTableTrigger, Two);
}

// Only names are listed for the columns: their types follow from the query in Source. Src matters
// here, as a query ending in a line comment would swallow the closing semicolon.
void TMetaView::SaveToDDLNode(TStringStream* Stream) const {
  Put(Stream, "CREATE VIEW " + Q(Name) + " (");
  FieldLines(Stream, GetFieldsCount(), [&](Integer i) { Put(Stream, Q(GetFields(i)->Name)); });
  Put(Stream, String{NL} + ")" + NL + "AS" + NL + Src(Source) + ";");
}

void TMetaView::SaveToDDL(TStringStream* Stream) const {
  SaveToDDLNode(Stream);
  SaveNode(Stream, OIDViewTrigers, String{NL, NL});
}

// ---------------------------------------------------------------------------
// Constraints and triggers
// ---------------------------------------------------------------------------
String TMetaConstraint::FieldList() const {
  String R;
  for (size_t i = 0; i < FFields.size(); ++i) R += (i ? ", " : "") + Q(GetFields(Word(i))->Name);
  return R;
}

// Gives the USING clause, or nothing where the server would choose the same index by itself. A key
// PK_A with index PK_A, or INTEG_5 with RDB$PRIMARY1, gives nothing; PK_A with index IX_A gives
// USING INDEX IX_A. A descending index is always written, under the constraint's name if it has
// none of its own.
String TMetaConstraint::UsingIndex() const {
  if (IndexName.empty() && !IndexDescending) return String();
  // The server names a key's index after a named key, and RDB$... for one
  // it named itself; an index of another name, or a descending one, is
  // named in the DDL.
  const bool Default = IndexName.empty() || IndexName == Name || (AutoNamed(Name) && IndexName.compare(0, 4, "RDB$") == 0);
  if (Default && !IndexDescending) return String();
  return String(" USING ") + (IndexDescending ? "DESCENDING " : "") + "INDEX " + Q(IndexName.empty() ? Name : IndexName);
}

namespace {
// "ALTER TABLE t ADD [CONSTRAINT name] " with the name unless the server chose it.
String AddConstraint(const String& Table, const String& Name) {
  // A name such as INTEG_7 is left out so that the server picks a free one again; written out, it
  // could clash with a name the server gives to another constraint.
  String R = "ALTER TABLE " + Q(Table) + " ADD ";
  if (!AutoNamed(Name)) R += "CONSTRAINT " + Q(Name) + " ";
  return R;
}
}  // namespace

void TMetaPrimary::SaveToDDLNode(TStringStream* Stream) const {
  Put(Stream, AddConstraint(Table()->Name, Name) + "PRIMARY KEY (" + FieldList() + ")" + UsingIndex() + ";");
}

// The statement is written in SaveToDDL itself, which is what both SaveNode and WriteSchema call
// on a table's children.
void TMetaUnique::SaveToDDL(TStringStream* Stream) const {
  Put(Stream, AddConstraint(Table()->Name, Name) + "UNIQUE (" + FieldList() + ")" + UsingIndex() + ";");
}

void TMetaForeign::SaveToDDLNode(TStringStream* Stream) const {
  const TMetaTable* Ref = GetForTable();
  String R = AddConstraint(Table()->Name, Name) + "FOREIGN KEY (" + FieldList() + ") REFERENCES " + Q(Ref->Name) + " (";
  // The referenced columns pair up with those of FieldList by position, so both lists must keep
  // their order.
  for (size_t i = 0; i < FForFields.size(); ++i) R += (i ? ", " : "") + Q(GetForFields(Word(i))->Name);
  R += ")";
  // Indexed by OnDelete and OnUpdate, so the order must follow their enumeration. Restrict writes
  // no clause at all.
  const char* const Rules[] = {"", " CASCADE", " SET NULL", " SET DEFAULT"};
  if (OnDelete != Restrict) R += String(" ON DELETE") + Rules[OnDelete];
  if (OnUpdate != Restrict) R += String(" ON UPDATE") + Rules[OnUpdate];
  Put(Stream, R + UsingIndex() + ";");
}

void TMetaIndex::SaveToDDLNode(TStringStream* Stream) const {
  String R = "CREATE";
  if (Unique) R += " UNIQUE";
  if (Order == IoDescending) R += " DESCENDING";
  R += " INDEX " + Q(Name) + " ON " + Q(Table()->Name);
  if (!Expression.empty())
    R += " COMPUTED BY " + Src(Expression) + ";";
  else
    R += " (" + FieldList() + ");";
  // An inactive index takes a second statement after its CREATE. WriteSchema counts two for it by
  // the same test of Active, and the two places must agree.
  if (!Active) R += String{NL} + "ALTER INDEX " + Q(Name) + " INACTIVE;";
  Put(Stream, R);
}

// Like a domain's check, the stored text must bring its own CHECK keyword.
void TMetaCheck::SaveToDDLNode(TStringStream* Stream) const {
  Put(Stream, AddConstraint(FOwner ? FOwner->Name : String(), Name) + Src(Constraint) + ";");
}

void TMetaTrigger::SaveToDDLNode(TStringStream* Stream) const {
  String R = "CREATE TRIGGER " + Q(Name) + " FOR " + Q(FOwner ? FOwner->Name : String()) + NL;
  // An inactive trigger says so: the server's default is active.
  R += Active ? "ACTIVE " : "INACTIVE ";
  R += String(PrefixNames[Prefix]) + " ";
  bool First = true;
  // Walks the events in the order of the enumeration, which must run without gaps from Insert to
  // Delete. A trigger on insert and delete gives INSERT OR DELETE; First keeps OR away from the
  // first event found.
  for (int s = Insert; s <= Delete; ++s)
    if (Suffix.Contains(TTriggerSuffix(s))) {
      R += String(First ? "" : " OR ") + SuffixNames[s];
      First = false;
    }
  // No AS is added here, unlike for procedures: the source of a trigger must bring its own.
  R += Format(" POSITION %d", {Integer(Position)}) + NL + Src(Source) + ";";
  Put(Stream, R);
}

// A database trigger names an event where a table trigger names a table. EventNames is indexed by
// Event and must keep its order.
void TMetaDbTrigger::SaveToDDLNode(TStringStream* Stream) const {
  static const char* const EventNames[] = {"CONNECT", "DISCONNECT", "TRANSACTION START", "TRANSACTION COMMIT",
                                           "TRANSACTION ROLLBACK"};
  Put(Stream, "CREATE TRIGGER " + Q(Name) + NL + (Active ? "ACTIVE" : "INACTIVE") + " ON " + EventNames[Event] +
                  Format(" POSITION %d", {Integer(Position)}) + NL + Src(Source) + ";");
}

void TMetaDescription::SaveToDDLNode(TStringStream* Stream) const {
  // The server takes an external function's description as a function's.
  static const char* const KindNames[] = {
      "DATABASE",  "TABLE",    "VIEW", "COLUMN", "DOMAIN",    "PROCEDURE", "PROCEDURE PARAMETER", "TRIGGER", "EXCEPTION",
      "GENERATOR", "FUNCTION", "FUNCTION", "ROLE", "INDEX", "COLLATION", "PACKAGE", "FUNCTION PARAMETER"};
  // KindNames is indexed by Kind, so FUNCTION must stay in it twice: an external function and an
  // SQL function are separate kinds with the same word.
  String R = String("COMMENT ON ") + KindNames[Kind];
  // The database is described without a name. Columns and parameters need two parts, as in COMMENT
  // ON COLUMN T.C.
  if (Kind != dkDatabase) R += " " + Q(Name);
  if (Kind == dkColumn || Kind == dkParameter || Kind == dkFunctionParameter) R += "." + Q(Part);
  Put(Stream, R + " IS " + Literal(Text) + ";");
}

// ---------------------------------------------------------------------------
// Whole schema
// ---------------------------------------------------------------------------
void TMetaDataBase::SaveToDDL(TStringStream* Stream) const {
  // The stream may already hold text. Only what is written from here on is parsed, and the
  // positions in Ends, which count from the stream's beginning, are reduced by Start before they
  // are compared.
  const Int64 Start = Stream->Position();
  std::vector<TStatementEnd> Ends;
  WriteSchema(Stream, Ends);
  // The sources come from the database as they stand. A source that ends
  // its statement and starts others would have them run as this database's
  // own statements: such a script is refused here. (A script the parser
  // refuses runs nowhere, and is still given for reading.)
  const String Text = Stream->DataString().substr(size_t(Start));
  std::unique_ptr<TSQLNode> Root;
  try {
    Root = ParseSQLScript(Text);
  } catch (const EOspreyParser&) {
    return;
  }
  // Every object's text must end exactly where the parser ends that
  // object's last statement: a source may neither add statements nor, by
  // opening a comment or a quote another source closes, take in the text of
  // the statements after it.
  size_t Statement = 0;
  // Statement is the running number of statements the objects should have used. A table followed
  // by a generator takes it to 1 and then 3, so the ends of nodes 0 and 2 are compared with the
  // two recorded positions. The count is tested before the node is fetched, so a script with too
  // few statements fails instead of reading past the last one.
  bool Kept = true;
  for (const TStatementEnd& E : Ends) {
    Statement += size_t(E.Count);
    Kept = Kept && Statement <= size_t(Root->GetNodCount()) &&
           Int64(Root->GetNodeArg(Integer(Statement - 1))->TextEnd) == E.Position - Start;
  }
  // The totals must agree too, or statements after the last object's end would go unnoticed. By
  // this point the text is already in Stream, so a caller that catches the exception must not use
  // what was written.
  if (!Kept || Statement != size_t(Root->GetNodCount()))
    throw EOspreyError("The schema's sources do not keep to their own statements: the DDL is refused.");
}

// Writes the script in an order where each statement finds what it refers to. Objects come first,
// with stubs for routines and NULL for computed fields; then the expressions, checks, keys and
// triggers; then the real routine bodies. Each object's end is recorded in Ends, in the order
// written, for SaveToDDL to check.
void TMetaDataBase::WriteSchema(TStringStream* Stream, std::vector<TStatementEnd>& Ends) const {
  const String One{NL}, Two{NL, NL};
  // Where each object's text ends, and how many statements it holds.
  auto Ended = [&](const TMetaNode* N) {
    // Every node counts as one statement unless it is listed here. A node type that starts to
    // write more must be added, or SaveToDDL will refuse the script.
    Integer Count = 1;
    if (N->NodeType() == MetaGenerator) Count = 2;  // CREATE and SET GENERATOR
    if (N->NodeType() == MetaIndex && !static_cast<const TMetaIndex*>(N)->Active) Count = 2;
    // Must be called right after the node's text and before any separator or title, since the
    // position has to be the end of its last statement.
    Ends.push_back({Stream->Position(), Count});
  };
  struct TSection {
    const char* Title;
    Integer Group;
    const String* Separator;
  };
  // The list goes out as a comment, so nothing is recorded in Ends for it. End marks inside the
  // names are taken out, or they would close the comment early and leave the rest as code.
  if (!Omitted.empty()) {
    String List;
    for (const String& O : Omitted) List += (List.empty() ? "" : ", ") + O;
    for (size_t p; (p = List.find("*/")) != String::npos;) List.erase(p, 2);
    Put(Stream, Two + "/* NOT EXTRACTED: " + List + " */");
  }
  // Routine headers after the tables (a parameter may be TYPE OF COLUMN of
  // one) and before the views (which may read them); whatever else in a
  // table reads a routine (computed fields, checks) comes later.
  const TSection Main[] = {{"ROLES", OIDRole, &Two},           {"FUNCTIONS", OIDUDF, &Two},
                           {"COLLATIONS", OIDCollation, &Two},
                           {"DOMAINS", OIDDomain, &One},       {"GENERATORS", OIDGenerator, &Two},
                           {"EXEPTIONS", OIDException, &One},  {"TABLES", OIDTable, &Two},
                           {"PROCEDURES", OIDProcedure, &Two}, {"SQL FUNCTIONS", OIDFunction, &Two},
                           {"PACKAGES", OIDPackage, &Two},     {"VIEWS", OIDView, &Two}};
  for (const TSection& S : Main) {
    const TNodeItem& G = GetNodes(S.Group);
    // A group without nodes leaves no title in the script.
    if (G.Childs.empty()) continue;
    Put(Stream, Two + "/* " + S.Title + " */");
    for (size_t i = 0; i < G.Childs.size(); ++i) {
      Put(Stream, i == 0 ? Two : *S.Separator);
      // Routines are written as stubs here and get their bodies near the end. Other nodes write
      // only their own statement through SaveToDDLNode, so a table comes without its constraints
      // and triggers. The casts rely on each group holding nodes of a single type.
      if (S.Group == OIDProcedure)
        static_cast<const TMetaProcedure*>(G.Childs[i].get())->SaveToPostDDL(Stream);
      else if (S.Group == OIDFunction)
        static_cast<const TMetaFunction*>(G.Childs[i].get())->SaveToPostDDL(Stream);
      else
        G.Childs[i]->SaveToDDLNode(Stream);
      Ended(G.Childs[i].get());
    }
  }
  // A section of the nodes of a group that Write writes (those Has takes):
  // its title before the first, Sep between them; nothing when none.
  auto Tail = [&](const char* Title, Integer Group, const String& Sep, auto Has, auto Write) {
    // A flag rather than the index tells the first node, because Has may pass over the nodes at
    // the start of the group.
    bool First = true;
    for (const auto& C : GetNodes(Group).Childs) {
      if (!Has(C.get())) continue;
      Put(Stream, First ? Two + "/* " + Title + " */" + Two : Sep);
      First = false;
      Write(C.get());
      Ended(C.get());
    }
  };
  const auto Any = [](const TMetaNode*) { return true; };
  // The expressions of computed fields, once every table and view stands.
  {
    // Tail cannot serve here, as the fields lie one level deeper, under their tables. One flag
    // spans all tables, so the title is written once.
    bool First = true;
    for (const auto& T : GetNodes(OIDTable).Childs)
      for (const auto& F : T->GetNodes(OIDTableField).Childs) {
        const auto* TF = static_cast<const TMetaTableField*>(F.get());
        if (TF->ComputedSource.empty()) continue;
        Put(Stream, First ? Two + "/* COMPUTED FIELDS */" + Two : One);
        First = false;
        TF->SaveComputedToDDL(Stream);
        Ended(TF);
      }
  }
  // Domain checks may query tables and views: they come after them.
  Tail("DOMAIN CHECKS", OIDDomain, One, [](const TMetaNode* N) { return !static_cast<const TMetaDomain*>(N)->Check.empty(); },
       [&](const TMetaNode* N) { static_cast<const TMetaDomain*>(N)->SaveCheckToDDL(Stream); });
  if (GetTablesCount() > 0) {
    // The keys of all tables come before any foreign key, because a foreign key may point to a
    // table that stands later in the list. Checks and triggers follow once the tables are
    // complete.
    const TSection Children[] = {{"UNIQUE", OIDUnique, &One},       {"PRIMARY", OIDPrimary, &One},
                                 {"FOREIGN", OIDForeign, &One},     {"INDICES", OIDIndex, &One},
                                 {"CHECKS", OIDCheck, &Two},        {"TRIGGERS", OIDTableTrigger, &Two}};
    auto Section = [&](const char* Title, Integer Owners, Integer Group, const String& Sep) {
      // Unlike Tail, this writes the title even when no owner has such a child, and puts Sep
      // before every child, the first included.
      Put(Stream, Two + "/* " + Title + " */" + One);
      for (const auto& O : GetNodes(Owners).Childs)
        for (const auto& C : O->GetNodes(Group).Childs) {
          Put(Stream, Sep);
          C->SaveToDDL(Stream);
          Ended(C.get());
        }
    };
    for (const TSection& S : Children) Section(S.Title, OIDTable, S.Group, *S.Separator);
    Section("TRIGGERS (Views)", OIDView, OIDViewTrigers, Two);
  }
  // All tables, views and stubs exist by now, so the bodies can be put in whatever order the
  // procedures stand in, even where two of them call each other.
  Tail("PROCEDURES", OIDProcedure, Two, Any,
       [&](const TMetaNode* N) { static_cast<const TMetaProcedure*>(N)->SaveToAlterDDL(Stream); });
  Tail("SQL FUNCTIONS", OIDFunction, Two, Any,
       [&](const TMetaNode* N) { static_cast<const TMetaFunction*>(N)->SaveToAlterDDL(Stream); });
  // Has repeats the test inside SaveBodyToDDL. Without it a package with no body would be recorded
  // as a statement that was never written, and the check in SaveToDDL would fail.
  Tail("PACKAGE BODIES", OIDPackage, Two, [](const TMetaNode* N) { return !static_cast<const TMetaPackage*>(N)->Body.empty(); },
       [&](const TMetaNode* N) { static_cast<const TMetaPackage*>(N)->SaveBodyToDDL(Stream); });
  // The database's triggers may call any routine: after all bodies.
  Tail("DATABASE TRIGGERS", OIDDbTrigger, Two, Any, [&](const TMetaNode* N) { N->SaveToDDLNode(Stream); });
  // Descriptions and then grants come last, as they name objects of the sections above and nothing
  // in the script depends on them.
  Tail("DESCRIPTIONS", OIDDescription, One, Any, [&](const TMetaNode* N) { N->SaveToDDLNode(Stream); });
  Tail("GRANTS", OIDGrant, One, Any, [&](const TMetaNode* N) { N->SaveToDDLNode(Stream); });
}

}  // namespace kx
