// Grammar of SQL scripts: the server's data-definition, data-manipulation,
// transaction and procedure language plus the script's own commands. Each
// statement builds one node; only the statements the script component runs
// itself carry children and values.
%require "3.5"
%define api.pure full
%define api.prefix {kxsql}
%define api.token.prefix {KXSQL_}
%define parse.error simple
%parse-param {kx::TOspreyGrammar& G}
%lex-param {kx::TOspreyGrammar& G}

%code requires {
#include "KxOspreySQLParser.h"
}

%code {
#define YYMAXDEPTH 1024
#define YYINITDEPTH 64
using kx::TSQLNodeType;
using NT = kx::TSQLNodeType;
// A scanner error ends the parse as an invalid token, so that the parser
// frees the nodes on its stack; yyparse raises the error afterwards.
static int kxsqllex(KXSQLSTYPE*, kx::TOspreyGrammar& G) {
  try {
    return G.Lexer.NextToken();
  } catch (...) {
    G.LexerError = std::current_exception();
    return kx::TOspreyLexer::InvalidToken();
  }
}
#define K(X) static_cast<int>(NT::X)
static void kxsqlerror(kx::TOspreyGrammar& G, const char* Msg) { G.LastMessage = Msg; }
}

%union {
  kx::TSQLNode* node;
  int kind;
}
%destructor { delete $$; } <node>

%token STRING IDENT NUMBER DECIMAL
%token NOT_LESS NOT_EQUAL NOT_GREATER LESS_EQ GREATER_EQ CONCAT
%token INVALID

/* Conflicts resolved on purpose (bison's defaults), each accepting the
   same texts either way or preferring the procedure language's reading:
   - EXECUTE PROCEDURE p (v): a list in parentheses or a parenthesised
     first value (shift);
   - READ COMMITTED NO ...: the option's own NO (shift);
   - ( INSERTING ), ( UPDATING ), ( DELETING ): trigger conditions, not
     columns (the earlier rule). */
%left KW_OR
%left KW_AND
%precedence KW_NOT
%left CONCAT
%left '+' '-'
%left '*' '/'
%precedence UMINUS
%precedence KW_COLLATE
%precedence KW_THEN
%precedence KW_ELSE
%token KW_SQL KW_DIALECT KW_AUTODDL KW_CONNECT KW_ACTION KW_ACTIVE
%token KW_ADD KW_ADMIN KW_AFTER KW_ALL KW_ALTER KW_AND
%token KW_ANY KW_AS KW_ASC KW_AT KW_AUTO KW_AVG
%token KW_BACKUP KW_BASE_NAME KW_BEFORE KW_BEGIN KW_BETWEEN KW_BIGINT
%token KW_BLOB KW_BREAK KW_BY KW_CACHE KW_CASCADE KW_CASE
%token KW_CAST KW_CHAR KW_CHARACTER KW_CHECK KW_CHECK_POINT_LENGTH KW_COALESCE
%token KW_COLLATE KW_COLUMN KW_COMMIT KW_COMMITTED KW_COMPUTED KW_CONDITIONAL
%token KW_CONSTRAINT KW_CONTAINING KW_COUNT KW_CREATE KW_CSTRING KW_CURRENT
%token KW_CURRENT_CONNECTION KW_CURRENT_DATE KW_CURRENT_ROLE KW_CURRENT_TIME KW_CURRENT_TIMESTAMP KW_CURRENT_TRANSACTION
%token KW_CURRENT_USER KW_CURSOR KW_DATABASE KW_DATE KW_DAY KW_DEBUG
%token KW_DEC KW_DECIMAL KW_DECLARE KW_DEFAULT KW_DELETE KW_DELETING
%token KW_DESC KW_DESCRIPTOR KW_DIFFERENCE KW_DISTINCT KW_DO KW_DOMAIN
%token KW_DOUBLE KW_DROP KW_ELSE KW_END KW_ENTRY_POINT KW_ESCAPE
%token KW_EXCEPTION KW_EXECUTE KW_EXISTS KW_EXIT KW_EXTERNAL KW_EXTRACT
%token KW_FILE KW_FILTER KW_FIRST KW_FLOAT KW_FOR KW_FOREIGN
%token KW_FREE_IT KW_FROM KW_FULL KW_FUNCTION KW_GDSCODE KW_GENERATOR
%token KW_GEN_ID KW_GRANT KW_GROUP KW_GROUP_COMMIT_WAIT_TIME KW_HAVING KW_HOUR
%token KW_IF KW_IN KW_INACTIVE KW_INDEX KW_INNER KW_INPUT_TYPE
%token KW_INSERT KW_INSERTING KW_INT KW_INTEGER KW_INTO KW_IS
%token KW_ISOLATION KW_JOIN KW_KEY KW_LAST KW_LEAVE KW_LEFT
%token KW_LENGTH KW_LEVEL KW_LIKE KW_LOGFILE KW_LOG_BUFFER_SIZE KW_LONG
%token KW_MANUAL KW_MAX KW_MAXIMUM_SEGMENT KW_MERGE KW_MESSAGE KW_MIN
%token KW_MINUTE KW_MODULE_NAME KW_MONTH KW_NAMES KW_NATIONAL KW_NATURAL
%token KW_NCHAR KW_NO KW_NOT KW_NULLIF KW_NULL KW_NULLS
%token KW_LOCK KW_NUMERIC KW_NUM_LOG_BUFFERS KW_OF KW_ON KW_ONLY
%token KW_OPTION KW_OR KW_ORDER KW_OUTER KW_OUTPUT_TYPE KW_OVERFLOW
%token KW_PAGE KW_PAGES KW_PAGE_SIZE KW_PARAMETER KW_PASSWORD KW_PLAN
%token KW_POSITION KW_POST_EVENT KW_PRECISION KW_PRIMARY KW_PRIVILEGES KW_PROCEDURE
%token KW_PROTECTED KW_RAW_PARTITIONS KW_RDB_DB_KEY KW_READ KW_REAL KW_RECORD_VERSION
%token KW_RECREATE KW_REFERENCES KW_RELEASE KW_RESERVING KW_RESTRICT KW_RETAIN
%token KW_RETURNING_VALUES KW_RETURNS KW_REVOKE KW_RIGHT KW_ROLE KW_ROLLBACK
%token KW_ROW_COUNT KW_SAVEPOINT KW_SECOND KW_SEGMENT KW_SELECT KW_SET
%token KW_SHADOW KW_SHARED KW_SINGULAR KW_SIZE KW_SKIP KW_SMALLINT
%token KW_SNAPSHOT KW_SOME KW_SORT KW_SQLCODE KW_STABILITY KW_STARTING
%token KW_STATEMENT KW_STATISTICS KW_SUBSTRING KW_SUB_TYPE KW_SUM KW_SUSPEND
%token KW_TABLE KW_THEN KW_TIME KW_TIMESTAMP KW_TO KW_TRANSACTION
%token KW_TRIGGER KW_TYPE KW_UNCOMMITTED KW_UNION KW_UNIQUE KW_UPDATE
%token KW_UPDATING KW_UPPER KW_USER KW_USING KW_VALUE KW_VALUES
%token KW_VARCHAR KW_VARIABLE KW_VARYING KW_VIEW KW_WAIT KW_WEEKDAY
%token KW_WHEN KW_WHERE KW_WHILE KW_WITH KW_WORK KW_WRITE
%token KW_YEAR KW_YEARDAY
/* Firebird 3's Boolean type and its values. */
%token KW_BOOLEAN KW_TRUE KW_FALSE KW_UNKNOWN
/* Firebird 2's IIF, SIMILAR TO, UPDATE OR INSERT ... MATCHING and RETURNING. */
%token KW_IIF KW_SIMILAR KW_MATCHING KW_RETURNING


%type <node> statements statement node_stmt name_leaf string_leaf number_leaf db_option db_options
%type <kind> simple_stmt trigger_events trigger_event_kind

%%

script
  : %empty
  | statements { G.RootNode.reset($1); }
  ;

statements
  : statement { $$ = G.MakeNode(NT::NodeList, {$1}); }
  /* The list grows in place: the same tree as a new list over the old one
     and the statement, without copying the list at every statement. */
  | statements statement { $$ = $1; $$->Add($2); G.Stamp($$); }
  ;

/* The statement's node is made once its semicolon is read, before the
   next token: its position is the end of the line holding the semicolon. */
statement
  : simple_stmt ';' { $$ = G.MakeNode(static_cast<TSQLNodeType>($1), {}); $$->TextEnd = G.Lexer.TokenEnd(); }
  | node_stmt ';' { $$ = $1; G.Stamp($$); $$->TextEnd = G.Lexer.TokenEnd(); }
  ;

node_stmt
  : KW_CONNECT string_leaf KW_USER string_leaf KW_PASSWORD string_leaf
      { $4->NodeType = NT::NodeUsername; $6->NodeType = NT::NodePassWord;
        $$ = G.MakeNode(NT::NodeConnect, {$2, $4, $6}); }
  | KW_CREATE KW_DATABASE string_leaf db_options db_file_options
      { $$ = G.MakeNode(NT::NodeCreateDatabase, {G.MakeNode(NT::NodeList, {$3, $4})}); }
  | KW_SAVEPOINT name_leaf { $$ = G.MakeNode(NT::NodeSavepointSet, {$2}); }
  | KW_RELEASE KW_SAVEPOINT name_leaf opt_only { $$ = G.MakeNode(NT::NodeSavepointRelease, {$3}); }
  | KW_ROLLBACK opt_work KW_TO opt_savepoint name_leaf { $$ = G.MakeNode(NT::NodeSavepointUndo, {$5}); }
  | KW_SET KW_NAMES IDENT { $$ = G.MakeNode(NT::NodeSetNames, {}, G.Lexer.Text()); }
  | KW_SET KW_SQL KW_DIALECT NUMBER { $$ = G.MakeNode(NT::NodeSetSqlDialect, {}, G.Lexer.Text()); }
  | KW_SET KW_AUTODDL autoddl_word { $$ = G.MakeNode(NT::NodeSetAutoDDL, {}, G.Lexer.Text()); }
  ;

autoddl_word : IDENT | KW_ON ;
opt_only : %empty | KW_ONLY ;
opt_work : %empty | KW_WORK ;
opt_savepoint : %empty | KW_SAVEPOINT ;

name_leaf : name { $$ = G.MakeNode(NT::NodeName, {}, G.Lexer.Text()); } ;
string_leaf : STRING { $$ = G.MakeNode(NT::NodeName, {}, G.Lexer.Text()); } ;
number_leaf : NUMBER { $$ = G.MakeNode(NT::NodeName, {}, G.Lexer.Text()); } ;

db_options
  : %empty { $$ = G.MakeNode(NT::NodeList, {}); }
  | db_options db_option { $$ = $1; $$->Add($2); G.Stamp($$); }
  ;

db_option
  : KW_PAGE_SIZE opt_eq number_leaf { $$ = $3; $$->NodeType = NT::NodePageSize; }
  | KW_LENGTH opt_eq NUMBER opt_pages { $$ = G.MakeNode(NT::NodeLength, {}, G.Lexer.Text()); }
  | KW_USER string_leaf { $$ = $2; $$->NodeType = NT::NodeUsername; }
  | KW_PASSWORD string_leaf { $$ = $2; $$->NodeType = NT::NodePassWord; }
  | KW_SET KW_NAMES string_leaf { $$ = $3; $$->NodeType = NT::NodeCreateDatabase; }
  ;

db_file_options : %empty | db_file_options db_file_option ;
db_file_option
  : file_spec
  | KW_LOGFILE
  | KW_LOGFILE '(' log_files ')' KW_OVERFLOW log_file
  | KW_LOGFILE KW_BASE_NAME log_file
  | log_setting
  | KW_DEFAULT KW_CHARACTER KW_SET name
  | KW_DIFFERENCE KW_FILE STRING
  ;
log_setting
  : KW_GROUP_COMMIT_WAIT_TIME opt_eq NUMBER
  | KW_CHECK_POINT_LENGTH opt_eq NUMBER
  | KW_NUM_LOG_BUFFERS opt_eq NUMBER
  | KW_LOG_BUFFER_SIZE opt_eq NUMBER
  ;
log_settings : log_setting | log_settings ',' log_setting ;
file_spec : KW_FILE STRING file_spec_opts ;
file_specs : file_spec | file_specs file_spec ;
file_spec_opts : %empty | file_spec_opts file_spec_opt ;
file_spec_opt : KW_STARTING opt_at NUMBER | length_opt ;
length_opt : KW_LENGTH opt_eq NUMBER opt_pages ;
opt_length : %empty | length_opt ;
opt_at : %empty | KW_AT | KW_AT KW_PAGE ;
opt_eq : %empty | '=' ;
opt_pages : %empty | KW_PAGE | KW_PAGES ;
log_files : log_file | log_files ',' log_file ;
log_file : STRING log_sizes ;
log_sizes : %empty | log_sizes KW_SIZE opt_eq NUMBER ;

simple_stmt
  : KW_ALTER KW_EXCEPTION name STRING { $$ = K(NOdeAlterException); }
  | KW_ALTER KW_TABLE name table_alterations { $$ = K(NodeAlterTable); }
  | KW_ALTER KW_TRIGGER name opt_active opt_trigger_event opt_position opt_trigger_body { $$ = K(NodeAlterTrigger); }
  | KW_ALTER KW_PROCEDURE procedure_def { $$ = K(NodeAlterProcedure); }
  | KW_ALTER KW_DATABASE db_alterations { $$ = K(NodeAlterDatabase); }
  | KW_ALTER KW_DOMAIN domain_name domain_alterations { $$ = K(NodeAlterDomain); }
  | KW_ALTER KW_INDEX name KW_ACTIVE { $$ = K(NodeAlterIndex); }
  | KW_ALTER KW_INDEX name KW_INACTIVE { $$ = K(NodeAlterIndex); }
  | KW_READ KW_BLOB name KW_FROM name opt_blob_filter opt_max_segment { $$ = K(NodeReadBlob); }
  | KW_INSERT KW_BLOB name KW_INTO name opt_blob_filter opt_max_segment { $$ = K(NodeInsertBlob); }
  | KW_COMMIT opt_work opt_retain { $$ = K(NodeCommit); }
  | KW_ROLLBACK opt_work { $$ = K(NodeRollback); }
  | KW_CREATE KW_EXCEPTION name STRING { $$ = K(NodeCreateException); }
  | KW_CREATE opt_unique opt_direction KW_INDEX name KW_ON name index_key { $$ = K(NodeCreateIndex); }
  | KW_CREATE KW_PROCEDURE procedure_def { $$ = K(NodeCreateProcedure); }
  | KW_CREATE KW_FUNCTION function_def { $$ = K(NodeCreateFunction); }
  | KW_ALTER KW_FUNCTION function_def { $$ = K(NodeAlterFunction); }
  | KW_CREATE KW_TABLE table_def { $$ = K(NodeCreateTable); }
  /* CREATE GLOBAL TEMPORARY TABLE: the words are no keywords. */
  | KW_CREATE name name KW_TABLE table_def opt_on_commit { $$ = K(NodeCreateTable); }
  | KW_CREATE KW_TRIGGER trigger_def { $$ = K(NodeCreateTrigger); }
  | KW_CREATE KW_VIEW view_def { $$ = K(NodeCreateView); }
  | KW_CREATE KW_GENERATOR name opt_sequence_options { $$ = K(NodeCreateGenerator); }
  | KW_CREATE KW_DOMAIN domain_def { $$ = K(NodeCreateDomain); }
  | KW_CREATE KW_SHADOW NUMBER opt_shadow_mode opt_conditional STRING opt_length file_spec_list { $$ = K(NodeCreateShadow); }
  | KW_CREATE KW_ROLE name { $$ = K(NodeCreateRole); }
  /* COMMENT ON kind name[.name] IS 'text' or NULL: COMMENT, and the kinds
     that are no keywords (COLLATION, PACKAGE, SEQUENCE), stay names. */
  | name KW_ON comment_object KW_IS comment_text { $$ = K(NodeComment); }
  /* CREATE COLLATION: the word is no keyword, so that it stays a name. */
  | KW_CREATE name name KW_FOR name KW_FROM collation_base collation_words opt_collation_attributes
      { $$ = K(NodeCreateCollation); }
  /* CREATE PACKAGE and CREATE PACKAGE BODY: the words are no keywords. */
  | KW_CREATE name name KW_AS KW_BEGIN package_items KW_END { $$ = K(NodeCreatePackage); }
  | KW_CREATE name name name KW_AS KW_BEGIN package_body_items KW_END { $$ = K(NodeCreatePackageBody); }
  | KW_RECREATE KW_PROCEDURE procedure_def { $$ = K(NodeRecreateProcedure); }
  | KW_RECREATE KW_TABLE table_def { $$ = K(NodeRecreateTable); }
  | KW_RECREATE name name KW_TABLE table_def opt_on_commit { $$ = K(NodeRecreateTable); }
  | KW_RECREATE KW_VIEW view_def { $$ = K(NodeRecreateView); }
  | KW_CREATE KW_OR KW_ALTER KW_PROCEDURE procedure_def { $$ = K(NodeReplace); }
  | KW_CREATE KW_OR KW_ALTER KW_TRIGGER trigger_def { $$ = K(NodeReplace); }
  | KW_DECLARE KW_FILTER name KW_INPUT_TYPE blob_subtype KW_OUTPUT_TYPE blob_subtype
      KW_ENTRY_POINT STRING KW_MODULE_NAME STRING { $$ = K(NodeDeclareFilter); }
  | KW_DECLARE KW_EXTERNAL KW_FUNCTION IDENT opt_function_args KW_RETURNS function_result
      KW_ENTRY_POINT STRING KW_MODULE_NAME STRING { $$ = K(NodeDeclareFunction); }
  | delete_searched { $$ = K(NodeDeleteSearched); }
  | delete_positioned { $$ = K(NodeDeletePositioned); }
  | KW_DROP KW_EXCEPTION name { $$ = K(NodeDropException); }
  | KW_DROP KW_INDEX name { $$ = K(NodeDropIndex); }
  | KW_DROP KW_PROCEDURE name { $$ = K(NodeDropProcedure); }
  | KW_DROP KW_TABLE name { $$ = K(NodeDropTable); }
  | KW_DROP KW_TRIGGER name { $$ = K(NodeDropTrigger); }
  | KW_DROP KW_VIEW name { $$ = K(NodeDropView); }
  | KW_DROP KW_FILTER name { $$ = K(NodeDropFilter); }
  | KW_DROP KW_DOMAIN name { $$ = K(NodeDropDomain); }
  | KW_DROP KW_ROLE name { $$ = K(NodeDropRole); }
  | KW_DROP KW_GENERATOR name { $$ = K(NodeDropGenerator); }
  | KW_DROP KW_EXTERNAL KW_FUNCTION IDENT { $$ = K(NodeDropExternal); }
  | KW_DROP KW_SHADOW NUMBER { $$ = K(NodeDropShadow); }
  | KW_EXECUTE KW_PROCEDURE name opt_procedure_values { $$ = K(NodeInvokeProcedure); }
  | grant { $$ = K(NodeGrant); }
  | revoke { $$ = K(NodeRevoke); }
  | insert { $$ = K(NodeInsert); }
  | update_or_insert { $$ = K(NodeInsert); }
  | update_searched { $$ = K(NodeUpdateSearched); }
  | update_positioned { $$ = K(NodeUpdatePositioned); }
  | select_statement { $$ = K(NodeSelect); }
  | KW_SET KW_TRANSACTION transaction_options { $$ = K(NodeSetTransaction); }
  | KW_SET KW_GENERATOR name KW_TO signed_number { $$ = K(NodeSetGenerator); }
  | KW_SET KW_STATISTICS KW_INDEX name { $$ = K(NodeSetStatistics); }
  | KW_DEBUG signed_number { $$ = K(NodeDebug); }
  ;

/* Search conditions come before names: in parentheses the trigger's
   INSERTING, UPDATING and DELETING are conditions, not columns. */
search_condition
  : predicate
  | KW_NOT search_condition
  | search_condition KW_OR search_condition
  | search_condition KW_AND search_condition
  | '(' search_condition ')'
  | KW_INSERTING
  | KW_UPDATING
  | KW_DELETING
  ;
/* ---- names ---- */
name : IDENT | keyword_name ;
keyword_name
  : KW_BREAK | KW_DESCRIPTOR | KW_SUBSTRING | KW_COALESCE | KW_LAST | KW_LEAVE | KW_LOCK
  | KW_NULLIF | KW_NULLS | KW_STATEMENT | KW_USING | KW_INSERTING | KW_UPDATING | KW_DELETING
  | KW_BACKUP | KW_DIFFERENCE | KW_SQL | KW_DIALECT | KW_AUTODDL | KW_MATCHING
  ;
domain_name
  : name | KW_COLUMN | KW_TYPE | KW_EXTRACT | time_part | KW_TIME | KW_TIMESTAMP | KW_CURRENT_DATE
  | KW_CURRENT_TIME | KW_CURRENT_TIMESTAMP | KW_CURRENT_USER | KW_CURRENT_ROLE | KW_CURRENT_CONNECTION
  | KW_CURRENT_TRANSACTION | KW_ROW_COUNT | KW_SAVEPOINT
  ;
time_part : KW_YEAR | KW_MONTH | KW_DAY | KW_HOUR | KW_MINUTE | KW_SECOND | KW_WEEKDAY | KW_YEARDAY ;
names : name | names ',' name ;
opt_column_list : %empty | '(' names ')' ;
column_ref : name | name '.' name ;
column_refs : column_ref | column_refs ',' column_ref ;
signed_number : NUMBER | '-' NUMBER ;
opt_by : %empty | KW_BY ;
opt_all : %empty | KW_ALL ;
opt_not : %empty | KW_NOT ;
opt_table : %empty | KW_TABLE ;
opt_direction : %empty | KW_ASC | KW_DESC ;
opt_unique : %empty | KW_UNIQUE ;

/* ---- data types ---- */
scalar_type
  : KW_SMALLINT | KW_INTEGER | KW_INT | KW_BIGINT | KW_DATE | KW_TIME | KW_TIMESTAMP | KW_BOOLEAN
  | numeric_word opt_precision
  | KW_FLOAT opt_size | KW_LONG KW_FLOAT opt_size | KW_REAL | KW_DOUBLE KW_PRECISION
  ;
numeric_word : KW_NUMERIC | KW_DECIMAL | KW_DEC ;
opt_precision : %empty | '(' signed_number ')' | '(' signed_number ',' signed_number ')' ;
opt_size : %empty | '(' NUMBER ')' ;
char_type
  : KW_CHARACTER opt_size | KW_CHAR opt_size
  | KW_VARCHAR '(' NUMBER ')' | KW_CHARACTER KW_VARYING '(' NUMBER ')' | KW_CHAR KW_VARYING '(' NUMBER ')'
  ;
nchar_type : nchar_word opt_size | nchar_word KW_VARYING '(' NUMBER ')' ;
nchar_word : KW_NCHAR | KW_NATIONAL KW_CHARACTER | KW_NATIONAL KW_CHAR ;
opt_charset : %empty | KW_CHARACTER KW_SET name ;
blob_type
  : KW_BLOB blob_subtype opt_segment opt_charset
  | KW_BLOB '(' NUMBER ')'
  | KW_BLOB '(' NUMBER ',' signed_number ')'
  | KW_BLOB '(' ',' signed_number ')'
  ;
blob_subtype : %empty | KW_SUB_TYPE signed_number | KW_SUB_TYPE name | signed_number ;
opt_segment : %empty | KW_SEGMENT KW_SIZE NUMBER ;
simple_type : scalar_type | char_type opt_charset | nchar_type | blob_type ;
data_type
  : simple_type
  | scalar_type '[' dimensions ']'
  | char_type '[' dimensions ']' opt_charset
  | nchar_type '[' dimensions ']' opt_charset
  ;
dimensions : dimension | dimensions ',' dimension ;
dimension : signed_number | signed_number ':' signed_number ;

/* ---- tables and domains ---- */
table_def : name opt_external '(' table_elements ')' ;
/* ON COMMIT DELETE ROWS | ON COMMIT PRESERVE ROWS */
opt_on_commit : %empty | KW_ON KW_COMMIT KW_DELETE name | KW_ON KW_COMMIT name name ;
opt_external : %empty | KW_EXTERNAL STRING | KW_EXTERNAL KW_FILE STRING ;
table_elements : table_element | table_elements ',' table_element ;
table_element : column_def | table_constraint ;
column_def
  : name data_type opt_default column_constraints opt_collate
  | name name opt_default column_constraints opt_collate
  | name simple_type computed
  | name computed
  /* GENERATED {BY DEFAULT | ALWAYS} AS IDENTITY [(START WITH n [INCREMENT [BY] n])]:
     the words GENERATED, ALWAYS, IDENTITY, START and INCREMENT are no keywords. */
  | name data_type name identity_kind KW_AS name opt_sequence_options_list column_constraints
  ;
identity_kind : KW_BY KW_DEFAULT | name ;
opt_sequence_options_list : %empty | '(' sequence_options ')' ;
sequence_options : sequence_option | sequence_options sequence_option ;
sequence_option : name KW_WITH signed_number | name KW_BY signed_number | name signed_number ;
opt_sequence_options : %empty | sequence_options ;
computed : KW_COMPUTED opt_by '(' value ')' | KW_COMPUTED opt_by '(' KW_NULL ')' ;
opt_default : %empty | KW_DEFAULT default_value ;
default_value
  : literal | '-' NUMBER | KW_USER | KW_CURRENT_USER | KW_CURRENT_ROLE | KW_CURRENT_CONNECTION
  | KW_CURRENT_TRANSACTION | KW_GDSCODE | KW_SQLCODE | KW_ROW_COUNT | KW_NULL | KW_CURRENT_DATE
  | KW_CURRENT_TIME | KW_CURRENT_TIMESTAMP
  ;
opt_collate : %empty | KW_COLLATE name ;
column_constraints : %empty | column_constraints column_constraint ;
opt_constraint_name : %empty | KW_CONSTRAINT name ;
column_constraint
  : opt_constraint_name KW_NOT KW_NULL
  | opt_constraint_name KW_REFERENCES name opt_column_list referential_actions opt_using_index
  | opt_constraint_name KW_CHECK '(' search_condition ')'
  | opt_constraint_name KW_UNIQUE opt_using_index
  | opt_constraint_name KW_PRIMARY KW_KEY opt_using_index
  ;
table_constraint
  : opt_constraint_name KW_UNIQUE '(' names ')' opt_using_index
  | opt_constraint_name KW_PRIMARY KW_KEY '(' names ')' opt_using_index
  | opt_constraint_name KW_FOREIGN KW_KEY '(' names ')' KW_REFERENCES name opt_column_list
      referential_actions opt_using_index
  | opt_constraint_name KW_CHECK '(' search_condition ')'
  ;
referential_actions
  : %empty
  | KW_ON KW_UPDATE referential_action
  | KW_ON KW_DELETE referential_action
  | KW_ON KW_UPDATE referential_action KW_ON KW_DELETE referential_action
  | KW_ON KW_DELETE referential_action KW_ON KW_UPDATE referential_action
  ;
referential_action : KW_CASCADE | KW_SET KW_DEFAULT | KW_SET KW_NULL | KW_NO KW_ACTION ;
opt_using_index : %empty | KW_USING opt_direction KW_INDEX name ;
table_alterations : table_alteration | table_alterations ',' table_alteration ;
table_alteration
  : KW_DROP name opt_restrict
  | KW_DROP KW_CONSTRAINT name
  | KW_ADD column_def
  | KW_ADD table_constraint
  | KW_ALTER column_alteration
  | KW_ALTER KW_COLUMN column_alteration
  ;
column_alteration
  : name KW_POSITION NUMBER
  | domain_name KW_TO name
  | name KW_TYPE simple_type
  | name KW_TYPE name
  | name KW_TYPE simple_type computed
  ;
opt_restrict : %empty | KW_RESTRICT | KW_CASCADE ;
domain_def : name opt_as data_type opt_default domain_constraints opt_collate ;
opt_as : %empty | KW_AS ;
domain_constraints
  : %empty
  | domain_constraints KW_NOT KW_NULL
  | domain_constraints KW_CHECK '(' search_condition ')'
  ;
domain_alterations : domain_alteration | domain_alterations domain_alteration ;
domain_alteration
  : KW_SET KW_DEFAULT default_value
  | KW_ADD KW_CHECK '(' search_condition ')'
  | KW_ADD KW_CONSTRAINT KW_CHECK '(' search_condition ')'
  | KW_DROP KW_DEFAULT
  | KW_DROP KW_CONSTRAINT
  | KW_TO name
  | KW_TYPE simple_type
  ;
index_key : names | '(' names ')' | KW_COMPUTED opt_by '(' value ')' ;

/* ---- database files and shadows ---- */
db_alterations : db_alteration | db_alterations db_alteration ;
db_alteration
  : KW_ADD file_specs
  | KW_DROP KW_LOGFILE
  | KW_SET log_settings
  | KW_ADD KW_LOGFILE
  | KW_ADD KW_LOGFILE '(' log_files ')' KW_OVERFLOW log_file
  | KW_ADD KW_LOGFILE KW_BASE_NAME log_file
  | KW_ADD KW_DIFFERENCE KW_FILE STRING
  | KW_DROP KW_DIFFERENCE KW_FILE
  | KW_BEGIN KW_BACKUP
  | KW_END KW_BACKUP
  ;
opt_shadow_mode : %empty | KW_MANUAL | KW_AUTO ;
opt_conditional : %empty | KW_CONDITIONAL ;
file_spec_list : %empty | file_spec_list file_spec ;

/* ---- blobs, filters and functions ---- */
opt_blob_filter
  : %empty
  | KW_FILTER KW_FROM filter_subtype KW_TO filter_subtype
  | KW_FILTER KW_TO filter_subtype
  ;
filter_subtype : blob_subtype | '?' ;
opt_max_segment : %empty | KW_MAXIMUM_SEGMENT NUMBER | KW_MAXIMUM_SEGMENT '?' ;
opt_function_args : %empty | function_args | '(' function_args ')' ;
function_args : function_arg | function_args ',' function_arg ;
function_arg : function_type | function_type KW_BY KW_DESCRIPTOR ;
function_type
  : scalar_type | char_type opt_charset | nchar_type | KW_BLOB
  | KW_CSTRING '(' NUMBER ')' opt_charset
  ;
function_result : result_item | '(' result_item ')' ;
result_item
  : function_type
  | function_type KW_FREE_IT
  | function_type KW_BY KW_VALUE
  | function_type KW_BY KW_DESCRIPTOR
  | KW_PARAMETER NUMBER
  ;

package_items : %empty | package_items package_item ;
package_item
  : KW_PROCEDURE name opt_input_params opt_returns ';'
  | KW_FUNCTION name opt_input_params KW_RETURNS sql_function_type opt_param_not_null opt_collate opt_function_word ';'
  ;
package_body_items : %empty | package_body_items package_body_item ;
package_body_item : package_item | KW_PROCEDURE procedure_def | KW_FUNCTION function_def ;
collation_base : name | KW_EXTERNAL '(' STRING ')' ;
comment_object : KW_DATABASE | comment_kind name | comment_kind name '.' name ;
comment_kind
  : name | KW_TABLE | KW_VIEW | KW_PROCEDURE | KW_TRIGGER | KW_EXCEPTION | KW_FUNCTION | KW_ROLE | KW_INDEX
  | KW_DOMAIN | KW_GENERATOR | KW_COLUMN | KW_PARAMETER | KW_EXTERNAL KW_FUNCTION
  | KW_PROCEDURE KW_PARAMETER | KW_FUNCTION KW_PARAMETER
  ;
comment_text : STRING | KW_NULL ;
/* NO PAD, PAD SPACE, CASE and ACCENT [IN]SENSITIVE */
collation_words : %empty | collation_words collation_word ;
collation_word : name | KW_NO | KW_CASE ;
opt_collation_attributes : %empty | STRING ;

/* ---- privileges ---- */
grant
  : KW_GRANT privileges KW_ON opt_table name KW_TO grantees
  | KW_GRANT KW_EXECUTE KW_ON KW_PROCEDURE name KW_TO grantees
  | KW_GRANT KW_EXECUTE KW_ON KW_FUNCTION name KW_TO grantees
  | KW_GRANT KW_EXECUTE KW_ON name name KW_TO grantees
  /* USAGE on generators and exceptions */
  | KW_GRANT name KW_ON KW_GENERATOR name KW_TO grantees
  | KW_GRANT name KW_ON KW_EXCEPTION name KW_TO grantees
  | KW_GRANT names KW_TO user_list opt_admin_option
  /* Making, altering and dropping a kind of object (ANY is a keyword;
     PACKAGE, SEQUENCE, COLLATION and FILTER are names). */
  | KW_GRANT KW_CREATE object_kind KW_TO grantees
  | KW_GRANT KW_ALTER KW_ANY object_kind KW_TO grantees
  | KW_GRANT KW_DROP KW_ANY object_kind KW_TO grantees
  | KW_GRANT KW_ALTER KW_DATABASE KW_TO grantees
  ;
object_kind
  : KW_TABLE | KW_VIEW | KW_PROCEDURE | KW_FUNCTION | KW_GENERATOR | KW_DOMAIN | KW_EXCEPTION | KW_ROLE
  | KW_CHARACTER KW_SET | KW_DATABASE | name
  ;
revoke
  : KW_REVOKE opt_grant_option_for privileges KW_ON opt_table name KW_FROM revoke_grantees
  | KW_REVOKE opt_grant_option_for KW_EXECUTE KW_ON KW_PROCEDURE name KW_FROM revoke_grantees
  | KW_REVOKE names KW_FROM user_list
  ;
opt_grant_option_for : %empty | KW_GRANT KW_OPTION KW_FOR ;
grantees
  : plain_grantees | plain_grantees KW_WITH KW_GRANT KW_OPTION
  | object_grantees | object_grantees KW_WITH KW_GRANT KW_OPTION
  ;
revoke_grantees : plain_grantees | object_grantees ;
plain_grantees : plain_grantee | plain_grantees ',' plain_grantee ;
object_grantees
  : object_grantee
  | plain_grantees ',' object_grantee
  | object_grantees ',' plain_grantee
  | object_grantees ',' object_grantee
  ;
plain_grantee : name | KW_USER name | KW_GROUP name ;
object_grantee
  : KW_PROCEDURE name | KW_FUNCTION name | KW_TRIGGER name | KW_VIEW name | KW_ROLE name
  /* PACKAGE, no keyword */
  | IDENT name
  ;
user_list : user_item | user_list ',' user_item ;
user_item : name | KW_USER name ;
opt_admin_option : %empty | KW_WITH KW_ADMIN KW_OPTION ;
privileges : KW_ALL | KW_ALL KW_PRIVILEGES | privilege_list ;
privilege_list : privilege | privilege_list ',' privilege ;
privilege
  : KW_SELECT | KW_INSERT | KW_DELETE
  | KW_UPDATE opt_column_list
  | KW_REFERENCES opt_column_list
  ;

/* ---- transactions ---- */
transaction_options : %empty | transaction_options transaction_option ;
transaction_option
  : KW_READ KW_ONLY
  | KW_READ KW_WRITE
  | KW_WAIT
  | KW_NO KW_WAIT
  | snapshot
  | KW_ISOLATION KW_LEVEL snapshot
  | read_isolation
  | read_isolation KW_RECORD_VERSION
  | read_isolation KW_NO KW_RECORD_VERSION
  | read_isolation KW_NO KW_WAIT
  | KW_RESERVING reservations
  ;
snapshot : KW_SNAPSHOT | KW_SNAPSHOT KW_TABLE | KW_SNAPSHOT KW_TABLE KW_STABILITY ;
read_isolation
  : KW_READ KW_UNCOMMITTED | KW_READ KW_COMMITTED
  | KW_ISOLATION KW_LEVEL KW_READ KW_UNCOMMITTED | KW_ISOLATION KW_LEVEL KW_READ KW_COMMITTED
  ;
reservations : reservation | reservations ',' reservation ;
reservation : name | name KW_FOR lock_mode ;
lock_mode
  : KW_READ | KW_WRITE | KW_SHARED KW_READ | KW_SHARED KW_WRITE | KW_PROTECTED KW_READ | KW_PROTECTED KW_WRITE
  ;
opt_retain : %empty | KW_RETAIN | KW_RETAIN KW_SNAPSHOT ;

/* ---- procedures, triggers, views ---- */
procedure_def : name opt_input_params opt_returns KW_AS local_declarations block ;
/* A function written in SQL; DETERMINISTIC is no keyword. */
function_def : name opt_input_params KW_RETURNS sql_function_type opt_param_not_null opt_collate opt_function_word KW_AS local_declarations block ;
/* A type, a domain, TYPE OF a domain, or TYPE OF COLUMN a table's column. */
sql_function_type : simple_type | name | KW_TYPE KW_OF name | KW_TYPE KW_OF KW_COLUMN name '.' name ;
opt_function_word : %empty | name ;
opt_input_params : %empty | '(' params ')' ;
opt_returns : %empty | KW_RETURNS | KW_RETURNS '(' params ')' ;
params : param | params ',' param ;
param
  : name simple_type opt_param_not_null opt_collate opt_param_default
  /* a domain, TYPE OF a domain, or TYPE OF COLUMN a table's column */
  | name name opt_param_not_null opt_collate opt_param_default
  | name KW_TYPE KW_OF name opt_param_not_null opt_collate opt_param_default
  | name KW_TYPE KW_OF KW_COLUMN name '.' name opt_param_not_null opt_collate opt_param_default
  ;
opt_param_not_null : %empty | KW_NOT KW_NULL ;
opt_param_default : %empty | '=' default_value | KW_DEFAULT default_value ;
local_declarations : %empty | local_declarations local_declaration ;
/* A variable of a type, a domain, TYPE OF a domain or TYPE OF COLUMN, or a
   named cursor (DECLARE name CURSOR FOR (query)). */
local_declaration
  : KW_DECLARE opt_variable name local_type opt_param_not_null opt_collate ';'
  | KW_DECLARE opt_variable name local_type opt_param_not_null opt_collate '=' default_value ';'
  | KW_DECLARE opt_variable name local_type opt_param_not_null opt_collate KW_DEFAULT default_value ';'
  | KW_DECLARE opt_variable name KW_CURSOR KW_FOR '(' select_statement ')' ';'
  ;
local_type : simple_type | name | KW_TYPE KW_OF name | KW_TYPE KW_OF KW_COLUMN name '.' name ;
opt_variable : %empty | KW_VARIABLE ;
/* A table's or view's trigger, or a database's (ON CONNECT, ON DISCONNECT,
   ON TRANSACTION START, COMMIT or ROLLBACK; the words after ON that are no
   keywords are names, which the server judges). */
trigger_def
  : name KW_FOR name opt_active trigger_event opt_position KW_AS local_declarations block
  | name opt_active KW_ON database_event opt_position KW_AS local_declarations block
  ;
database_event : KW_CONNECT | name | KW_TRANSACTION name | KW_TRANSACTION KW_COMMIT | KW_TRANSACTION KW_ROLLBACK ;
opt_active : %empty | KW_ACTIVE | KW_INACTIVE ;
opt_position : %empty | KW_POSITION NUMBER ;
opt_trigger_event : %empty | trigger_event ;
opt_trigger_body : %empty | KW_AS local_declarations block ;
trigger_event : KW_BEFORE trigger_events | KW_AFTER trigger_events ;
/* Two or three different events joined by OR. */
trigger_events
  : trigger_event_kind { $$ = $1; }
  | trigger_events KW_OR trigger_event_kind
      { if ($1 & $3) YYERROR; if ($1 == 7) YYERROR; $$ = $1 | $3; }
  ;
trigger_event_kind : KW_INSERT { $$ = 1; } | KW_UPDATE { $$ = 2; } | KW_DELETE { $$ = 4; } ;
/* A view reads what a query reads: procedure calls, derived tables, common
   table expressions. */
view_def
  : name opt_column_list KW_AS view_select
  | name opt_column_list KW_AS view_select KW_WITH KW_CHECK KW_OPTION
  ;
view_select : select_expression opt_order | with_clause select_expression opt_order ;

/* ---- blocks ---- */
block : KW_BEGIN KW_END | KW_BEGIN psql_statements when_handlers KW_END ;
psql_statements : psql_statement | psql_statements psql_statement ;
when_handlers : %empty | when_handlers when_handler ;
when_handler : KW_WHEN error_codes KW_DO psql_statement ;
error_codes : error_code | error_codes ',' error_code ;
error_code : KW_SQLCODE signed_number | KW_GDSCODE name | KW_EXCEPTION name | KW_ANY ;
psql_statement
  : block
  | column_ref '=' value_or_null ';'
  | delete_searched ';'
  | delete_positioned ';'
  | update_searched ';'
  | update_positioned ';'
  | insert ';'
  | update_or_insert ';'
  | KW_IN name KW_TRANSACTION KW_DO psql_statement
  | KW_EXCEPTION name ';'
  | KW_EXCEPTION name value ';'
  | KW_EXCEPTION ';'
  | KW_EXECUTE KW_PROCEDURE name opt_procedure_values opt_returning_values ';'
  | KW_EXECUTE dynamic_word value ';'
  | KW_EXECUTE dynamic_word value KW_INTO targets ';'
  | opt_label KW_FOR select_statement KW_INTO targets opt_cursor KW_DO psql_statement
  | opt_label KW_FOR KW_EXECUTE dynamic_word value KW_INTO targets KW_DO psql_statement
  | opt_label KW_WHILE '(' search_condition ')' KW_DO psql_statement
  | KW_IF '(' search_condition ')' KW_THEN psql_statement %prec KW_THEN
  | KW_IF '(' search_condition ')' KW_THEN psql_statement KW_ELSE psql_statement
  | KW_POST_EVENT value ';'
  | select_statement KW_INTO targets ';'
  | KW_SUSPEND ';'
  | KW_EXIT ';'
  | KW_BREAK ';'
  | KW_LEAVE ';'
  | KW_LEAVE name ';'
  /* RETURN of a function, OPEN and CLOSE of a cursor: the words are no
     keywords */
  | IDENT value_or_null ';'
  /* FETCH cursor INTO targets */
  | IDENT name KW_INTO targets ';'
  ;
/* IDENT apart, so that after a word a colon may also open a RETURN's
   parameter value. */
opt_label : %empty | IDENT ':' | keyword_name ':' ;
dynamic_word : KW_VARCHAR | KW_STATEMENT ;
opt_cursor : %empty | KW_AS KW_CURSOR name ;
targets : target | targets ',' target ;
target : ':' name | column_ref ;
opt_procedure_values : %empty | values_or_null | '(' values_or_null ')' ;
opt_returning_values : %empty | KW_RETURNING_VALUES targets | KW_RETURNING_VALUES '(' targets ')' ;

/* ---- data manipulation ---- */
delete_searched : KW_DELETE KW_FROM name opt_alias opt_where opt_returning ;
delete_positioned : KW_DELETE KW_FROM name opt_alias KW_WHERE KW_CURRENT KW_OF name ;
update_searched : KW_UPDATE name opt_alias KW_SET assignments opt_where opt_returning ;
update_positioned : KW_UPDATE name opt_alias KW_SET assignments KW_WHERE KW_CURRENT KW_OF name ;
assignments : assignment | assignments ',' assignment ;
assignment : column_ref '=' value_or_null ;
opt_alias : %empty | name ;
insert
  : KW_INSERT KW_INTO name opt_insert_columns KW_VALUES '(' values_or_null ')' opt_returning
  | KW_INSERT KW_INTO name opt_insert_columns query opt_order opt_returning
  | KW_INSERT KW_INTO name KW_DEFAULT KW_VALUES opt_returning
  ;
update_or_insert
  : KW_UPDATE KW_OR KW_INSERT KW_INTO name opt_insert_columns KW_VALUES '(' values_or_null ')' opt_matching
      opt_returning
  ;
opt_matching : %empty | KW_MATCHING '(' column_refs ')' ;
/* RETURNING values [INTO targets]: the targets in procedure language. */
opt_returning : %empty | KW_RETURNING select_items | KW_RETURNING select_items KW_INTO targets ;
opt_insert_columns : %empty | '(' column_refs ')' ;

select_statement
  : select_expression opt_order opt_for_update opt_with_lock
  | with_clause select_expression opt_order opt_for_update opt_with_lock
  ;
/* WITH [RECURSIVE] name [(columns)] AS (query), ...: RECURSIVE is no keyword. */
with_clause : KW_WITH ctes | KW_WITH IDENT ctes ;
ctes : cte | ctes ',' cte ;
cte : name opt_column_list KW_AS '(' select_expression opt_order ')' ;
select_expression : query | select_expression KW_UNION opt_all query ;
query
  : KW_SELECT opt_first opt_skip opt_distinct select_list KW_FROM sources opt_where opt_group opt_having opt_plan
  ;
single_select
  : KW_SELECT opt_first opt_skip opt_distinct value_or_null KW_FROM sources opt_where opt_group opt_having
      opt_plan opt_order
  ;
opt_first : %empty | KW_FIRST limit ;
opt_skip : %empty | KW_SKIP limit ;
limit : NUMBER | '(' value ')' | '?' ;
opt_distinct : %empty | KW_DISTINCT | KW_ALL ;
select_list : '*' | select_items ;
select_items : select_item | select_items ',' select_item ;
select_item : value_or_null | value_or_null name | value_or_null KW_AS name ;
sources : source | sources ',' source ;
source
  : source_primary
  | source join_type KW_JOIN source_primary KW_ON search_condition
  ;
source_primary
  : name opt_source_alias
  | name '(' values_or_null ')' opt_source_alias
  | '(' source join_type KW_JOIN source_primary KW_ON search_condition ')'
  | '(' select_statement ')' opt_source_alias opt_alias_list
  ;
opt_source_alias : %empty | name | KW_AS name ;
opt_alias_list : %empty | '(' names ')' ;
join_type
  : %empty | KW_INNER | KW_LEFT | KW_LEFT KW_OUTER | KW_RIGHT | KW_RIGHT KW_OUTER | KW_FULL | KW_FULL KW_OUTER
  ;
opt_where : %empty | KW_WHERE search_condition ;
opt_group : %empty | KW_GROUP KW_BY values ;
opt_having : %empty | KW_HAVING search_condition ;
opt_plan : %empty | KW_PLAN plan ;
plan : plan_kind '(' plan_items ')' ;
plan_kind : %empty | KW_JOIN | KW_SORT KW_MERGE | KW_MERGE | KW_SORT ;
plan_items : plan_item | plan_items ',' plan_item ;
plan_item
  : plan_names KW_NATURAL
  | plan_names KW_INDEX '(' names ')'
  | plan_names KW_ORDER name
  | plan_names KW_ORDER name KW_INDEX '(' names ')'
  | plan
  ;
plan_names : name | plan_names name ;
opt_order : %empty | KW_ORDER KW_BY order_items ;
order_items : order_item | order_items ',' order_item ;
order_item : value opt_direction opt_nulls ;
opt_nulls : %empty | KW_NULLS KW_FIRST | KW_NULLS KW_LAST ;
opt_for_update : %empty | KW_FOR KW_UPDATE | KW_FOR KW_UPDATE KW_OF names ;
opt_with_lock : %empty | KW_WITH KW_LOCK ;

/* ---- conditions and values ---- */
predicate
  : value comparison value
  | value comparison quantifier '(' single_select ')'
  | value opt_not KW_BETWEEN value KW_AND value
  | value opt_not KW_LIKE value
  | value opt_not KW_LIKE value KW_ESCAPE value
  | value opt_not KW_IN '(' single_select ')'
  | value opt_not KW_IN '(' values ')'
  | value opt_not KW_CONTAINING value
  | value opt_not KW_STARTING value
  | value opt_not KW_STARTING KW_WITH value
  | KW_EXISTS '(' query opt_order ')'
  | KW_SINGULAR '(' query opt_order ')'
  | value KW_IS opt_not KW_NULL
  | value KW_IS opt_not KW_DISTINCT KW_FROM value
  | value opt_not KW_SIMILAR KW_TO value
  | value opt_not KW_SIMILAR KW_TO value KW_ESCAPE value
  | value KW_IS opt_not KW_TRUE
  | value KW_IS opt_not KW_FALSE
  | value KW_IS opt_not KW_UNKNOWN
  ;
comparison : '=' | '<' | '>' | GREATER_EQ | LESS_EQ | NOT_GREATER | NOT_LESS | NOT_EQUAL ;
quantifier : KW_ALL | KW_SOME | KW_ANY ;
values : value | values ',' value ;
value_or_null : value | KW_NULL ;
values_or_null : value_or_null | values_or_null ',' value_or_null ;
value
  : column_ref
  | column_ref '[' values ']'
  | name '.' '*'
  | literal
  | '?'
  | ':' name
  | '-' value %prec UMINUS
  | '+' value %prec UMINUS
  | value '+' value
  | value '-' value
  | value '*' value
  | value '/' value
  | value CONCAT value
  | value KW_COLLATE name
  | '(' value ')'
  | '(' single_select ')'
  | KW_COUNT '(' '*' ')'
  | KW_COUNT '(' opt_all value ')'
  | KW_COUNT '(' KW_DISTINCT value ')'
  | aggregate '(' opt_all value ')'
  | aggregate '(' KW_DISTINCT value ')'
  | KW_GEN_ID '(' name ',' value ')'
  | KW_EXTRACT '(' time_part KW_FROM value ')'
  | KW_UPPER '(' value ')'
  | KW_SUBSTRING '(' value KW_FROM value ')'
  | KW_SUBSTRING '(' value KW_FROM value KW_FOR value ')'
  | IDENT '(' ')'
  | IDENT '(' values ')'
  | KW_CAST '(' value_or_null KW_AS data_type ')'
  | KW_NULLIF '(' value ',' value ')'
  | KW_IIF '(' search_condition ',' value_or_null ',' value_or_null ')'
  | KW_COALESCE '(' value_or_null ',' values_or_null ')'
  | KW_CASE value simple_whens opt_case_else KW_END
  | KW_CASE searched_whens opt_case_else KW_END
  | KW_USER | KW_CURRENT_USER | KW_CURRENT_ROLE | KW_CURRENT_CONNECTION | KW_CURRENT_TRANSACTION
  | KW_GDSCODE | KW_SQLCODE | KW_ROW_COUNT | KW_RDB_DB_KEY | name '.' KW_RDB_DB_KEY | KW_VALUE
  | KW_CURRENT_DATE | KW_CURRENT_TIME | KW_CURRENT_TIMESTAMP
  ;
aggregate : KW_SUM | KW_AVG | KW_MIN | KW_MAX ;
simple_whens : KW_WHEN value KW_THEN value_or_null | simple_whens KW_WHEN value KW_THEN value_or_null ;
searched_whens
  : KW_WHEN search_condition KW_THEN value_or_null
  | searched_whens KW_WHEN search_condition KW_THEN value_or_null
  ;
opt_case_else : %empty | KW_ELSE value_or_null ;
literal
  : NUMBER | DECIMAL | STRING | KW_DATE STRING | KW_TIME STRING | KW_TIMESTAMP STRING
  | KW_TRUE | KW_FALSE | KW_UNKNOWN
  ;

%%
