/*
 * Turns script text into token codes, each token kept as a view of its source bytes rather than a
 * copy. Get hands out characters and loads lines, Peek looks one character ahead within the loaded
 * line, and yylex drops blanks and comments and chooses a rule by the first character, passing
 * words to Word and quoted text to Quoted. These methods share the reader's offsets, the line and
 * column counters and the text of the last token, so that text must be used before the next yylex
 * call replaces it. Input that fits no rule comes back as KXSQL_INVALID, while a token over the
 * length limit raises EOspreyParser.
 */
#include <unordered_map>

#include "KxOspreySQLGrammar.hpp"
#include "KxOspreySQLParser.h"

namespace kx {

namespace {

// Text must be upper case: Word folds the scanned word to capitals before the lookup, so an entry
// with small letters would never match.
struct TKeyword {
  const char* Text;
  int Code;
};

// Keywords with their token codes; synonyms share a code.
const TKeyword Keywords[] = {
    {"SQL", KXSQL_KW_SQL},
    {"DIALECT", KXSQL_KW_DIALECT},
    {"AUTODDL", KXSQL_KW_AUTODDL},
    {"CONNECT", KXSQL_KW_CONNECT},
    {"ACTION", KXSQL_KW_ACTION},
    {"ACTIVE", KXSQL_KW_ACTIVE},
    {"ADD", KXSQL_KW_ADD},
    {"ADMIN", KXSQL_KW_ADMIN},
    {"AFTER", KXSQL_KW_AFTER},
    {"ALL", KXSQL_KW_ALL},
    {"ALTER", KXSQL_KW_ALTER},
    {"AND", KXSQL_KW_AND},
    {"ANY", KXSQL_KW_ANY},
    {"AS", KXSQL_KW_AS},
    {"ASC", KXSQL_KW_ASC},
    {"ASCENDING", KXSQL_KW_ASC},
    {"AT", KXSQL_KW_AT},
    {"AUTO", KXSQL_KW_AUTO},
    {"AVG", KXSQL_KW_AVG},
    {"BACKUP", KXSQL_KW_BACKUP},
    {"BASE_NAME", KXSQL_KW_BASE_NAME},
    {"BEFORE", KXSQL_KW_BEFORE},
    {"BEGIN", KXSQL_KW_BEGIN},
    {"BETWEEN", KXSQL_KW_BETWEEN},
    {"BIGINT", KXSQL_KW_BIGINT},
    {"BLOB", KXSQL_KW_BLOB},
    {"BOOLEAN", KXSQL_KW_BOOLEAN},
    {"BREAK", KXSQL_KW_BREAK},
    {"BY", KXSQL_KW_BY},
    {"CACHE", KXSQL_KW_CACHE},
    {"CASCADE", KXSQL_KW_CASCADE},
    {"CASE", KXSQL_KW_CASE},
    {"CAST", KXSQL_KW_CAST},
    {"CHAR", KXSQL_KW_CHAR},
    {"CHARACTER", KXSQL_KW_CHARACTER},
    {"CHECK", KXSQL_KW_CHECK},
    {"CHECK_POINT_LENGTH", KXSQL_KW_CHECK_POINT_LENGTH},
    {"COALESCE", KXSQL_KW_COALESCE},
    {"COLLATE", KXSQL_KW_COLLATE},
    {"COLUMN", KXSQL_KW_COLUMN},
    {"COMMIT", KXSQL_KW_COMMIT},
    {"COMMITTED", KXSQL_KW_COMMITTED},
    {"COMPUTED", KXSQL_KW_COMPUTED},
    {"CONDITIONAL", KXSQL_KW_CONDITIONAL},
    {"CONSTRAINT", KXSQL_KW_CONSTRAINT},
    {"CONTAINING", KXSQL_KW_CONTAINING},
    {"COUNT", KXSQL_KW_COUNT},
    {"CREATE", KXSQL_KW_CREATE},
    {"CSTRING", KXSQL_KW_CSTRING},
    {"CURRENT", KXSQL_KW_CURRENT},
    {"CURRENT_CONNECTION", KXSQL_KW_CURRENT_CONNECTION},
    {"CURRENT_DATE", KXSQL_KW_CURRENT_DATE},
    {"CURRENT_ROLE", KXSQL_KW_CURRENT_ROLE},
    {"CURRENT_TIME", KXSQL_KW_CURRENT_TIME},
    {"CURRENT_TIMESTAMP", KXSQL_KW_CURRENT_TIMESTAMP},
    {"CURRENT_TRANSACTION", KXSQL_KW_CURRENT_TRANSACTION},
    {"CURRENT_USER", KXSQL_KW_CURRENT_USER},
    {"CURSOR", KXSQL_KW_CURSOR},
    {"DATABASE", KXSQL_KW_DATABASE},
    {"DATE", KXSQL_KW_DATE},
    {"DAY", KXSQL_KW_DAY},
    {"DEBUG", KXSQL_KW_DEBUG},
    {"DEC", KXSQL_KW_DEC},
    {"DECIMAL", KXSQL_KW_DECIMAL},
    {"DECLARE", KXSQL_KW_DECLARE},
    {"DEFAULT", KXSQL_KW_DEFAULT},
    {"DELETE", KXSQL_KW_DELETE},
    {"DELETING", KXSQL_KW_DELETING},
    {"DESC", KXSQL_KW_DESC},
    {"DESCENDING", KXSQL_KW_DESC},
    {"DESCRIPTOR", KXSQL_KW_DESCRIPTOR},
    {"DIFFERENCE", KXSQL_KW_DIFFERENCE},
    {"DISTINCT", KXSQL_KW_DISTINCT},
    {"DO", KXSQL_KW_DO},
    {"DOMAIN", KXSQL_KW_DOMAIN},
    {"DOUBLE", KXSQL_KW_DOUBLE},
    {"DROP", KXSQL_KW_DROP},
    {"ELSE", KXSQL_KW_ELSE},
    {"END", KXSQL_KW_END},
    {"ENTRY_POINT", KXSQL_KW_ENTRY_POINT},
    {"ESCAPE", KXSQL_KW_ESCAPE},
    {"EXCEPTION", KXSQL_KW_EXCEPTION},
    {"EXECUTE", KXSQL_KW_EXECUTE},
    {"EXISTS", KXSQL_KW_EXISTS},
    {"EXIT", KXSQL_KW_EXIT},
    {"EXTERNAL", KXSQL_KW_EXTERNAL},
    {"EXTRACT", KXSQL_KW_EXTRACT},
    {"FALSE", KXSQL_KW_FALSE},
    {"FILE", KXSQL_KW_FILE},
    {"FILTER", KXSQL_KW_FILTER},
    {"FIRST", KXSQL_KW_FIRST},
    {"FLOAT", KXSQL_KW_FLOAT},
    {"FOR", KXSQL_KW_FOR},
    {"FOREIGN", KXSQL_KW_FOREIGN},
    {"FREE_IT", KXSQL_KW_FREE_IT},
    {"FROM", KXSQL_KW_FROM},
    {"FULL", KXSQL_KW_FULL},
    {"FUNCTION", KXSQL_KW_FUNCTION},
    {"GDSCODE", KXSQL_KW_GDSCODE},
    {"GENERATOR", KXSQL_KW_GENERATOR},
    {"GEN_ID", KXSQL_KW_GEN_ID},
    {"GRANT", KXSQL_KW_GRANT},
    {"GROUP", KXSQL_KW_GROUP},
    {"GROUP_COMMIT_WAIT_TIME", KXSQL_KW_GROUP_COMMIT_WAIT_TIME},
    {"HAVING", KXSQL_KW_HAVING},
    {"HOUR", KXSQL_KW_HOUR},
    {"IF", KXSQL_KW_IF},
    {"IIF", KXSQL_KW_IIF},
    {"IN", KXSQL_KW_IN},
    {"INACTIVE", KXSQL_KW_INACTIVE},
    {"INDEX", KXSQL_KW_INDEX},
    {"INNER", KXSQL_KW_INNER},
    {"INPUT_TYPE", KXSQL_KW_INPUT_TYPE},
    {"INSERT", KXSQL_KW_INSERT},
    {"INSERTING", KXSQL_KW_INSERTING},
    {"INT", KXSQL_KW_INT},
    {"INTEGER", KXSQL_KW_INTEGER},
    {"INTO", KXSQL_KW_INTO},
    {"IS", KXSQL_KW_IS},
    {"ISOLATION", KXSQL_KW_ISOLATION},
    {"JOIN", KXSQL_KW_JOIN},
    {"KEY", KXSQL_KW_KEY},
    {"LAST", KXSQL_KW_LAST},
    {"LEAVE", KXSQL_KW_LEAVE},
    {"LEFT", KXSQL_KW_LEFT},
    {"LENGTH", KXSQL_KW_LENGTH},
    {"LEVEL", KXSQL_KW_LEVEL},
    {"LIKE", KXSQL_KW_LIKE},
    {"LOGFILE", KXSQL_KW_LOGFILE},
    {"LOG_BUFFER_SIZE", KXSQL_KW_LOG_BUFFER_SIZE},
    {"LONG", KXSQL_KW_LONG},
    {"MANUAL", KXSQL_KW_MANUAL},
    {"MAX", KXSQL_KW_MAX},
    {"MATCHING", KXSQL_KW_MATCHING},
    {"MAXIMUM_SEGMENT", KXSQL_KW_MAXIMUM_SEGMENT},
    {"MERGE", KXSQL_KW_MERGE},
    {"MESSAGE", KXSQL_KW_MESSAGE},
    {"MIN", KXSQL_KW_MIN},
    {"MINUTE", KXSQL_KW_MINUTE},
    {"MODULE_NAME", KXSQL_KW_MODULE_NAME},
    {"MONTH", KXSQL_KW_MONTH},
    {"NAMES", KXSQL_KW_NAMES},
    {"NATIONAL", KXSQL_KW_NATIONAL},
    {"NATURAL", KXSQL_KW_NATURAL},
    {"NCHAR", KXSQL_KW_NCHAR},
    {"NO", KXSQL_KW_NO},
    {"NOT", KXSQL_KW_NOT},
    {"NULLIF", KXSQL_KW_NULLIF},
    {"NULL", KXSQL_KW_NULL},
    {"NULLS", KXSQL_KW_NULLS},
    {"LOCK", KXSQL_KW_LOCK},
    {"NUMERIC", KXSQL_KW_NUMERIC},
    {"NUM_LOG_BUFFERS", KXSQL_KW_NUM_LOG_BUFFERS},
    {"OF", KXSQL_KW_OF},
    {"ON", KXSQL_KW_ON},
    {"ONLY", KXSQL_KW_ONLY},
    {"OPTION", KXSQL_KW_OPTION},
    {"OR", KXSQL_KW_OR},
    {"ORDER", KXSQL_KW_ORDER},
    {"OUTER", KXSQL_KW_OUTER},
    {"OUTPUT_TYPE", KXSQL_KW_OUTPUT_TYPE},
    {"OVERFLOW", KXSQL_KW_OVERFLOW},
    {"PAGE", KXSQL_KW_PAGE},
    {"PAGES", KXSQL_KW_PAGES},
    {"PAGE_SIZE", KXSQL_KW_PAGE_SIZE},
    {"PARAMETER", KXSQL_KW_PARAMETER},
    {"PASSWORD", KXSQL_KW_PASSWORD},
    {"PLAN", KXSQL_KW_PLAN},
    {"POSITION", KXSQL_KW_POSITION},
    {"POST_EVENT", KXSQL_KW_POST_EVENT},
    {"PRECISION", KXSQL_KW_PRECISION},
    {"PRIMARY", KXSQL_KW_PRIMARY},
    {"PRIVILEGES", KXSQL_KW_PRIVILEGES},
    {"PROCEDURE", KXSQL_KW_PROCEDURE},
    {"PROTECTED", KXSQL_KW_PROTECTED},
    {"RAW_PARTITIONS", KXSQL_KW_RAW_PARTITIONS},
    {"RDB$DB_KEY", KXSQL_KW_RDB_DB_KEY},
    {"READ", KXSQL_KW_READ},
    {"REAL", KXSQL_KW_REAL},
    {"RECORD_VERSION", KXSQL_KW_RECORD_VERSION},
    {"RECREATE", KXSQL_KW_RECREATE},
    {"REFERENCES", KXSQL_KW_REFERENCES},
    {"RELEASE", KXSQL_KW_RELEASE},
    {"RESERV", KXSQL_KW_RESERVING},
    {"RESERVING", KXSQL_KW_RESERVING},
    {"RESTRICT", KXSQL_KW_RESTRICT},
    {"RETAIN", KXSQL_KW_RETAIN},
    {"RETURNING_VALUES", KXSQL_KW_RETURNING_VALUES},
    {"RETURNING", KXSQL_KW_RETURNING},
    {"RETURNS", KXSQL_KW_RETURNS},
    {"REVOKE", KXSQL_KW_REVOKE},
    {"RIGHT", KXSQL_KW_RIGHT},
    {"ROLE", KXSQL_KW_ROLE},
    {"ROLLBACK", KXSQL_KW_ROLLBACK},
    {"ROW_COUNT", KXSQL_KW_ROW_COUNT},
    {"SAVEPOINT", KXSQL_KW_SAVEPOINT},
    {"SCHEMA", KXSQL_KW_DATABASE},
    {"SECOND", KXSQL_KW_SECOND},
    {"SEGMENT", KXSQL_KW_SEGMENT},
    {"SELECT", KXSQL_KW_SELECT},
    {"SET", KXSQL_KW_SET},
    {"SHADOW", KXSQL_KW_SHADOW},
    {"SHARED", KXSQL_KW_SHARED},
    {"SIMILAR", KXSQL_KW_SIMILAR},
    {"SINGULAR", KXSQL_KW_SINGULAR},
    {"SIZE", KXSQL_KW_SIZE},
    {"SKIP", KXSQL_KW_SKIP},
    {"SMALLINT", KXSQL_KW_SMALLINT},
    {"SNAPSHOT", KXSQL_KW_SNAPSHOT},
    {"SOME", KXSQL_KW_SOME},
    {"SORT", KXSQL_KW_SORT},
    {"SQLCODE", KXSQL_KW_SQLCODE},
    {"STABILITY", KXSQL_KW_STABILITY},
    {"STARTING", KXSQL_KW_STARTING},
    {"STARTS", KXSQL_KW_STARTING},
    {"STATEMENT", KXSQL_KW_STATEMENT},
    {"STATISTICS", KXSQL_KW_STATISTICS},
    {"SUBSTRING", KXSQL_KW_SUBSTRING},
    {"SUB_TYPE", KXSQL_KW_SUB_TYPE},
    {"SUM", KXSQL_KW_SUM},
    {"SUSPEND", KXSQL_KW_SUSPEND},
    {"TABLE", KXSQL_KW_TABLE},
    {"THEN", KXSQL_KW_THEN},
    {"TIME", KXSQL_KW_TIME},
    {"TIMESTAMP", KXSQL_KW_TIMESTAMP},
    {"TO", KXSQL_KW_TO},
    {"TRANSACTION", KXSQL_KW_TRANSACTION},
    {"TRIGGER", KXSQL_KW_TRIGGER},
    {"TRUE", KXSQL_KW_TRUE},
    {"TYPE", KXSQL_KW_TYPE},
    {"UNCOMMITTED", KXSQL_KW_UNCOMMITTED},
    {"UNION", KXSQL_KW_UNION},
    {"UNIQUE", KXSQL_KW_UNIQUE},
    {"UNKNOWN", KXSQL_KW_UNKNOWN},
    {"UPDATE", KXSQL_KW_UPDATE},
    {"UPDATING", KXSQL_KW_UPDATING},
    {"UPPER", KXSQL_KW_UPPER},
    {"USER", KXSQL_KW_USER},
    {"USING", KXSQL_KW_USING},
    {"VALUE", KXSQL_KW_VALUE},
    {"VALUES", KXSQL_KW_VALUES},
    {"VARCHAR", KXSQL_KW_VARCHAR},
    {"VARIABLE", KXSQL_KW_VARIABLE},
    {"VARYING", KXSQL_KW_VARYING},
    {"VIEW", KXSQL_KW_VIEW},
    {"WAIT", KXSQL_KW_WAIT},
    {"WEEKDAY", KXSQL_KW_WEEKDAY},
    {"WHEN", KXSQL_KW_WHEN},
    {"WHERE", KXSQL_KW_WHERE},
    {"WHILE", KXSQL_KW_WHILE},
    {"WITH", KXSQL_KW_WITH},
    {"WORK", KXSQL_KW_WORK},
    {"WRITE", KXSQL_KW_WRITE},
    {"YEAR", KXSQL_KW_YEAR},
    {"YEARDAY", KXSQL_KW_YEARDAY},
};

// Length of GROUP_COMMIT_WAIT_TIME. It sizes the buffer in Word and gates the lookup there, so it
// must grow with any longer keyword; otherwise that keyword would be read as an identifier.
constexpr size_t LongestKeyword = 22;

// Keyword codes by upper-case text.
const std::unordered_map<std::string_view, int>& KeywordMap() {
  // Built once, on the first call, and never freed, so it stays usable while other static objects
  // are destroyed. The keys are views of the literals in Keywords, which live as long as the
  // program.
  static const auto* Map = [] {
    auto* M = new std::unordered_map<std::string_view, int>();
    // emplace keeps the first entry when a text occurs twice, so a later entry with another code
    // would have no effect.
    for (const TKeyword& K : Keywords) M->emplace(K.Text, K.Code);
    return M;
  }();
  return *Map;
}

// Plain ASCII ranges, whatever the locale. A byte of 128 or more is no word character, so outside
// quotes and comments it becomes KXSQL_INVALID.
bool IsWordStart(int C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_' || C == '$'; }
bool IsDigit(int C) { return C >= '0' && C <= '9'; }
// Digits may follow but not start a word: T1 is one word, while 1T is the number 1 and then the
// word T.
bool IsWordChar(int C) { return IsWordStart(C) || IsDigit(C); }

}  // namespace

// The class header does not include the grammar's token codes, so callers that see only that
// header get this one here.
int TOspreyLexer::InvalidToken() { return KXSQL_INVALID; }

TOspreyLexer::TOspreyLexer(std::string_view Source) : FSource(Source) {}

// Next character; loads the next line when the loaded one is used up. A line
// ends at LF, CR, CR LF or character 0 and reads as its characters then LF.
int TOspreyLexer::Get() {
  if (FLineStart + FTaken < FLineEnd) {
    ++FColumn;
    // Goes through unsigned char so that bytes of 128 and up stay positive where char is signed.
    return static_cast<unsigned char>(FSource[FLineStart + FTaken++]);
  }
  // Each loaded line gives one LF, even a last line that has no line end in the source: a script
  // of just "a" reads as a, LF, then 0.
  if (!FEolTaken) {
    FEolTaken = true;
    ++FColumn;
    return '\n';
  }
  // 0 can only mean the end of the input, because a character 0 in the source ends a line and
  // reads as LF. Nothing changes here, so further calls answer 0 again.
  if (FNextLine >= FSource.size()) return 0;
  size_t End = FNextLine;
  while (End < FSource.size() && FSource[End] != '\n' && FSource[End] != '\r' && FSource[End] != '\0') ++End;
  FLineStart = FNextLine;
  FLineEnd = End;
  FTaken = 0;
  FEolTaken = false;
  // The next line starts behind the whole line end: for "a", CR, LF, "b" End is 1 and FNextLine 3,
  // with a lone CR it is 2. Taking CR LF as two ends would count an extra empty line.
  if (End >= FSource.size())
    FNextLine = End;
  else if (FSource[End] == '\r' && End + 1 < FSource.size() && FSource[End + 1] == '\n')
    FNextLine = End + 2;
  else
    FNextLine = End + 1;
  ++FLine;
  // Starts at 1 and grows with each character taken, so it is 2 after the first character of a
  // line. Stamp takes the extra 1 off.
  FColumn = 1;
  // Goes one level deep at most: the new line has a character left or at least its line end.
  return Get();
}

// The character Get would answer, without taking it; never loads a line (a
// token never continues past the line end).
int TOspreyLexer::Peek() {
  if (FLineStart + FTaken < FLineEnd) return static_cast<unsigned char>(FSource[FLineStart + FTaken]);
  // After the line end is taken this line has nothing left, and 0 matches none of the characters
  // the callers test for.
  return FEolTaken ? 0 : '\n';
}

// The values are matched to TReader's fields by order, so both lists must change together.
TOspreyLexer::TReader TOspreyLexer::Save() const {
  return TReader{FLineStart, FLineEnd, FTaken, FNextLine, FEolTaken, FLine, FColumn};
}

// Puts the counters back along with the offsets, so a position reported afterwards is that of the
// saved place. FText is not part of the saved state; the caller sets it.
void TOspreyLexer::Restore(const TReader& R) {
  FLineStart = R.LineStart;
  FLineEnd = R.LineEnd;
  FTaken = R.Taken;
  FNextLine = R.NextLine;
  FEolTaken = R.EolTaken;
  FLine = R.Line;
  FColumn = R.Column;
}

// The column is one more than the characters taken: a word that starts a line and runs too long
// fails at its 1024th character with Char 1025.
void TOspreyLexer::TooLong() const {
  EOspreyParser E(FLine, FColumn);
  E.SetMessage(Format("Token too long Line %d, Char %d", {FLine, FColumn}));
  throw E;
}

// Identifier or keyword starting at From; the first character is taken.
int TOspreyLexer::Word(size_t From) {
  size_t Len = 1;
  while (IsWordChar(Peek())) {
    Skip();
    // Checked at each character, so the scan stops at the first one over the limit; a word of
    // exactly 1023 still passes.
    if (++Len > MaxTokenLength) TooLong();
  }
  // The view keeps the letters as written; only the copy in Upper is folded.
  FText = FSource.substr(From, Len);
  if (Len <= LongestKeyword) {
    char Upper[LongestKeyword];
    for (size_t I = 0; I < Len; ++I) {
      char C = FText[I];
      // ASCII small letters lie 32 above the capitals, 'a' being 97 and 'A' 65. So asc, Asc and
      // ASC all find KXSQL_KW_ASC.
      Upper[I] = (C >= 'a' && C <= 'z') ? char(C - 32) : C;
    }
    const auto& Map = KeywordMap();
    auto It = Map.find(std::string_view(Upper, Len));
    if (It != Map.end()) return It->second;
  }
  return KXSQL_IDENT;
}

// Quoted text starting at From, the opening quote taken. Runs across lines
// to the closing quote; two quotes in a row stand for one. A quote never
// closed is an invalid token at the opening quote.
int TOspreyLexer::Quoted(char Quote, int Code, size_t From) {
  // Saved just behind the opening quote, so that after a failure the scan resumes with the next
  // character instead of at the end of the input.
  TReader AtQuote = Save();
  size_t Len = 1;
  for (;;) {
    int C = Get();
    if (C == 0) {
      Restore(AtQuote);
      FText = FSource.substr(From, 1);
      return KXSQL_INVALID;
    }
    if (C == Quote) {
      // In 'it''s' the quote after the t is followed by another, so both are taken and the loop
      // goes on to the s. A quote at the end of a line sees LF here and closes the text.
      if (Peek() != Quote) break;
      Skip();
    }
    // String literals have no length limit. For a quoted identifier Len counts the opening quote
    // but not the closing one, and a doubled quote once, which leaves room for 1022 characters
    // between the quotes.
    if (Code != KXSQL_STRING && ++Len > MaxTokenLength) TooLong();
  }
  // The literal's text in the source, with its line ends as they stand.
  size_t End = FLineStart + FTaken;
  // From may lie on an earlier line than End. Both are offsets into the whole source, so the view
  // spans the lines between them.
  FText = FSource.substr(From, End - From);
  return Code;
}

int TOspreyLexer::yylex() {
  for (;;) {
    int C = Get();
    // Offset of C itself. It means nothing when C is the LF of a line end or 0, since those do not
    // advance FTaken, and neither case uses it.
    size_t From = FLineStart + FTaken - 1;
    switch (C) {
      // The empty view has a null data pointer, for which TokenEnd answers 0.
      case 0: FText = {}; return 0;
      case ' ': case '\t': case '\n': case '\f': case '\b': continue;
      case '\'': return Quoted('\'', KXSQL_STRING, From);
      // Quoted names bypass the keyword lookup in Word, so "DATE" in double quotes is an
      // identifier.
      case '"': return Quoted('"', KXSQL_IDENT, From);
      case '-':
        if (Peek() == '-') {
          // The first Get takes the second dash; the loop then eats the rest of the line with its
          // end.
          for (int D = Get(); D != '\n' && D != 0; D = Get()) {}
          continue;
        }
        break;
      case '/':
        if (Peek() == '*') {
          Skip();
          for (int D = Get(); D != 0; D = Get())
            if (D == '*' && Peek() == '/') {
              Skip();
              break;
            }
          continue;
        }
        break;
      default: break;
    }
    // A character that forms a token alone is answered as its own code unless a rule below
    // replaces it.
    int Code = C;
    size_t Len = 1;
    if (IsWordStart(C)) return Word(From);
    if (IsDigit(C)) {
      Code = KXSQL_NUMBER;
      for (; IsDigit(Peek()); ++Len) Skip();
      // A full stop makes a decimal number only when digits follow it.
      if (Peek() == '.' && FLineStart + FTaken + 1 < FLineEnd && IsDigit(FSource[FLineStart + FTaken + 1])) {
        // For 12.5 Len goes from 2 to 3 with the full stop and to 4 with the last digit. "1."
        // stays the number 1, with the full stop left for the next token.
        Code = KXSQL_DECIMAL;
        Skip();
        for (++Len; IsDigit(Peek()); ++Len) Skip();
      }
      if (Len > MaxTokenLength) TooLong();
    } else {
      int N = Peek();
      // Takes the second character and widens the token to cover it. Call it only once N has
      // matched, or it swallows the start of the next token.
      auto Pair = [&](int Result) {
        Skip();
        Len = 2;
        return Result;
      };
      switch (C) {
        // !=, ^= and ~= share one code with <> below. Alone, none of the three characters is a
        // token.
        case '!': case '^': case '~':
          if (N == '<') Code = Pair(KXSQL_NOT_LESS);
          else if (N == '=') Code = Pair(KXSQL_NOT_EQUAL);
          else if (N == '>') Code = Pair(KXSQL_NOT_GREATER);
          else Code = KXSQL_INVALID;
          break;
        // Peek does not cross lines, so < at the end of a line and = on the next are two tokens.
        case '<':
          if (N == '=') Code = Pair(KXSQL_LESS_EQ);
          else if (N == '>') Code = Pair(KXSQL_NOT_EQUAL);
          break;
        case '>':
          if (N == '=') Code = Pair(KXSQL_GREATER_EQ);
          break;
        case '|': Code = N == '|' ? Pair(KXSQL_CONCAT) : KXSQL_INVALID; break;
        case ';': case '(': case ')': case ',': case '[': case ']': case ':': case '+': case '-':
        case '*': case '/': case '.': case '?': case '=':
          break;
        default: Code = KXSQL_INVALID; break;
      }
    }
    FText = FSource.substr(From, Len);
    return Code;
  }
}

int TOspreyLexer::NextToken() { return yylex(); }

String TOspreyLexer::Text() const {
  String R;
  // Enough for the result, which is never longer than the source text: CR LF shrinks to one
  // character and the rest map one to one.
  R.reserve(FText.size());
  for (size_t I = 0; I < FText.size(); ++I) {
    char C = FText[I];
    if (C == '\r') {
      if (I + 1 < FText.size() && FText[I + 1] == '\n') ++I;
      C = '\n';
    } else if (C == '\0') {
      C = '\n';
    }
    R += C;
  }
  return R;
}

}  // namespace kx
