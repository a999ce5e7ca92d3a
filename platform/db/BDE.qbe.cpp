// Query by example: the example-table texts of the engine's QBE language,
// translated to SQLite's SQL.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>

#include "SysUtils.h"
#include "db/BDE.h"

namespace vcl {

namespace {

// Turns a QBE text into one SQL statement, a SELECT or a DELETE, in two passes. The constructor of
// TQbeTranslator parses the lines into skeletons, each a table with its fields and its rows of
// cells. Sql then walks the cells in reading order: Cell splits a cell into conditions, Atom turns
// one condition into SQL and Value writes its literal. FElements carries example elements from the
// cell that binds them to the cells that use them, so the order of the walk matters. A text that
// is refused ends in the exception thrown here, so no partial statement is returned.
[[noreturn]] void QbeError(const String& What) { throw EDBEngineError(DBIERR_QBESYNTAX, "QBE syntax error: " + What); }

// Splits Line at '|' outside double-quoted texts.
std::vector<String> QbeSplitCells(const String& Line) {
  // Starts with one empty cell, so back() is valid from the first character on. The text after the
  // last bar is a cell too: "Cust | Name |" gives "Cust", "Name" and "", and Parse takes that
  // empty last cell as proof of the closing bar.
  std::vector<String> Cells(1);
  bool Quoted = false;
  for (size_t I = 0; I < Line.size(); ++I) {
    Char C = Line[I];
    // An escaped character is copied together with its backslash, so that \" does not end the
    // quoted text here. QbeName and Value remove the backslash later.
    if (Quoted && C == '\\' && I + 1 < Line.size()) {
      Cells.back() += C;
      Cells.back() += Line[++I];
      continue;
    }
    if (C == '"') Quoted = !Quoted;
    if (C == '|' && !Quoted) Cells.emplace_back();
    else Cells.back() += C;
  }
  if (Quoted) QbeError("unclosed quote in \"" + Line + "\"");
  for (String& S : Cells) S = Trim(S);
  return Cells;
}

// Splits Text at Sep (a character, or a word when Word) outside quotes.
std::vector<String> QbeSplitOutside(const String& Text, const String& Sep, bool Word) {
  std::vector<String> Parts(1);
  bool Quoted = false;
  for (size_t I = 0; I < Text.size(); ++I) {
    Char C = Text[I];
    if (Quoted && C == '\\' && I + 1 < Text.size()) {
      Parts.back() += C;
      Parts.back() += Text[++I];
      continue;
    }
    if (C == '"') Quoted = !Quoted;
    // SameText ignores case, so "or" splits as well as "OR". With Word set, the separator needs a
    // space or an end of the text on both sides: "Oregon OR Ohio" gives two parts, and the "Or" of
    // "Oregon" is left alone.
    if (!Quoted && I + Sep.size() <= Text.size() && SameText(Text.substr(I, Sep.size()), Sep) &&
        (!Word || ((I == 0 || Text[I - 1] == ' ') && (I + Sep.size() == Text.size() || Text[I + Sep.size()] == ' ')))) {
      Parts.emplace_back();
      I += Sep.size() - 1;
      continue;
    }
    Parts.back() += C;
  }
  for (String& S : Parts) S = Trim(S);
  return Parts;
}

// A table or field name of a skeleton line: one in double quotes loses
// them, \" and \\ inside standing for a quote and a backslash.
String QbeName(const String& Cell) {
  if (Cell.size() < 2 || Cell.front() != '"' || Cell.back() != '"') return Cell;
  String R;
  for (size_t I = 1; I + 1 < Cell.size(); ++I) {
    // A backslash directly before the closing quote escapes nothing and is kept, so the closing
    // quote is never taken into the name.
    if (Cell[I] == '\\' && I + 2 < Cell.size()) ++I;
    R += Cell[I];
  }
  return R;
}

bool QbeStartsWord(const String& Text, const char* Word, String& Rest) {
  size_t N = std::strlen(Word);
  if (Text.size() < N || !SameText(Text.substr(0, N), Word)) return false;
  // The word must end where the match ends: "NOTE" does not start with NOT, nor "CheckPlus" with
  // Check. Rest is written only on success and may come back empty, which callers test.
  if (Text.size() > N && (std::isalnum(static_cast<unsigned char>(Text[N])) || Text[N] == '_')) return false;
  Rest = Trim(Text.substr(N));
  return true;
}

String QbeSqlText(const String& S) {
  String R = "'";
  // Doubling the apostrophe keeps it inside the SQL text: O'Hara becomes 'O''Hara'.
  for (Char C : S) R += C == '\'' ? String("''") : String(1, C);
  return R + "'";
}

bool QbeIsNumber(const String& S) {
  if (S.empty()) return false;
  char* End = nullptr;
  std::strtod(S.c_str(), &End);
  // strtod must use up the whole text, and the character set then shuts out forms that it also
  // reads, such as "0x10", "inf" or leading spaces.
  return End == S.c_str() + S.size() && S.find_first_not_of("+-0123456789.eE") == String::npos;
}

// The words of the language this translation does not take.
bool QbeUnsupported(const String& Word) {
  static const char* const Words[] = {"CALC", "SUM", "COUNT", "AVERAGE", "MAX", "MIN", "AS", "ALL", "UNIQUE",
                                      "TODAY", "INSERT", "CHANGETO", "SET", "FIND", "ONLY", "EVERY", "EXACTLY",
                                      "NO", "GROUPBY"};
  // Compares whole words, ignoring case: a bare Max is refused while Maxwell is not. Value gets
  // here only for unquoted text, so "Max" in quotes can still be searched for.
  for (const char* W : Words)
    if (SameText(Word, W)) return true;
  return false;
}

struct TQbeColumn {
  String Ref;   // the qualified column
  String Name;  // its name in the answer
};

// One table of the query. Parse makes sure that each row has one cell more than there are fields,
// so the cell of field F is at index F + 1.
struct TQbeSkeleton {
  String Table, Alias;
  std::vector<String> Fields;
  std::vector<std::vector<String>> Rows;  // cells per row (0: the row's operator)
};

// Holds one parsed query. Sql fills FElements as it goes and nothing empties the map, so an object
// serves for one call of Sql.
class TQbeTranslator {
 public:
  explicit TQbeTranslator(const String& Text) { Parse(Text); }
  String Sql();

 private:
  void Parse(const String& Text);
  // The SQL condition of one cell of a column, "" for none; sets Check.
  String Cell(const String& Cell, const String& Column, Integer& Check, size_t Row, size_t Skel);
  String Atom(const String& Atom, const String& Column, size_t Row, size_t Skel);
  // The SQL literal of V; Pattern tells that it is a LIKE pattern (with
  // its ESCAPE clause), which it always is when ForLike.
  String Value(const String& V, bool& Pattern, bool ForLike = false);
  std::vector<TQbeSkeleton> FSkeletons;
  // The place where an example element was first met: its column in SQL form, and the skeleton and
  // row, which Atom needs to refuse links between rows of one table.
  struct TElement {
    String Column;
    size_t Skel, Row;
  };
  // Keyed by the upper-case name with its underscore, so _c and _C are the same element.
  std::map<String, TElement> FElements;
};

void TQbeTranslator::Parse(const String& Text) {
  std::vector<String> Lines;
  {
    String L;
    // The added newline makes the loop store the last line even when the text does not end with
    // one.
    for (Char C : Text + "\n") {
      if (C == '\n' || C == '\r') {
        Lines.push_back(TrimRight(L));
        L.clear();
      } else {
        L += C;
      }
    }
  }
  size_t I = 0;
  auto SkipBlank = [&] {
    while (I < Lines.size() && Trim(Lines[I]).empty()) ++I;
  };
  SkipBlank();
  if (I == Lines.size() || !SameText(Trim(Lines[I]), "Query")) QbeError("a QBE text begins with \"Query\"");
  ++I;
  bool Ended = false;
  while (true) {
    SkipBlank();
    if (I == Lines.size()) break;
    String L = Trim(Lines[I]);
    if (SameText(L, "EndQuery")) {
      Ended = true;
      ++I;
      break;
    }
    String Rest;
    // The colon tells the answer line from a table that is named ANSWER: "ANSWER | Name |" leaves
    // a bar at the start of Rest and goes on as a skeleton.
    if (QbeStartsWord(L, "ANSWER", Rest) && !Rest.empty() && Rest[0] == ':') {
      ++I;  // the answer is the cursor
      continue;
    }
    if (L.find('|') == String::npos) QbeError("\"" + L + "\" is not taken here");
    // A skeleton: its header line, then its rows up to a blank line.
    TQbeSkeleton S;
    std::vector<String> Head = QbeSplitCells(L);
    // The bar found above may lie inside quotes; then the split gives a single cell and the line
    // is refused here.
    if (Head.size() < 2 || Head[0].empty()) QbeError("a table skeleton begins with the table's name");
    S.Table = QbeName(Head[0]);
    // Drops the file extension: "customer.db" becomes "customer". A dot in first place is kept, as
    // cutting there would leave no name.
    if (size_t Dot = S.Table.rfind('.'); Dot != String::npos && Dot > 0) S.Table.erase(Dot);
    if (!Head.back().empty()) QbeError("a skeleton line ends with \"|\"");
    Head.pop_back();
    for (size_t J = 1; J < Head.size(); ++J) {
      String F = QbeName(Head[J]);
      if (F.empty()) QbeError("a field of " + S.Table + " has no name");
      S.Fields.push_back(F);
    }
    ++I;
    while (I < Lines.size() && !Trim(Lines[I]).empty()) {
      std::vector<String> Row = QbeSplitCells(Lines[I]);
      if (!Row.back().empty()) QbeError("a skeleton line ends with \"|\"");
      Row.pop_back();
      // Cells and fields are matched by position alone, so a row with a cell missing or added is
      // refused rather than shifted onto the wrong fields.
      if (Row.size() != S.Fields.size() + 1)
        QbeError("a row of " + S.Table + " has " + IntToStr(Integer(Row.size()) - 1) + " cells for " +
                 IntToStr(Integer(S.Fields.size())) + " fields");
      if (!Row[0].empty() && !SameText(Row[0], "Delete")) QbeError("the row operator \"" + Row[0] + "\" is not taken");
      S.Rows.push_back(Row);
      ++I;
    }
    if (S.Rows.empty()) QbeError("the skeleton of " + S.Table + " has no rows");
    // Numbered before the push, so the first skeleton is T1. The alias keeps columns apart even if
    // the same table appears twice.
    S.Alias = "T" + IntToStr(Integer(FSkeletons.size()) + 1);
    FSkeletons.push_back(std::move(S));
  }
  if (!Ended) QbeError("a QBE text ends with \"EndQuery\"");
  SkipBlank();
  if (I != Lines.size()) QbeError("text after \"EndQuery\"");
  if (FSkeletons.empty()) QbeError("the query has no table skeleton");
}

// Tries the forms in order: quoted text, number, text with wildcards, plain text. Smith gives
// 'Smith', "12" without quotes gives 12, and Sm..h gives 'Sm%h' with Pattern set, which tells Atom
// to compare with LIKE.
String TQbeTranslator::Value(const String& V, bool& Pattern, bool ForLike) {
  Pattern = ForLike;
  // In a LIKE pattern only the language's wildcards match many or one
  // character: SQL's own wildcards and the escape character stand for
  // themselves.
  auto LikeChar = [](Char C) { return C == '%' || C == '_' || C == '\\' ? String(1, '\\') + C : String(1, C); };
  // SQLite's LIKE has no escape character unless the statement names one, so the backslashes that
  // LikeChar adds depend on this clause.
  auto LikeText = [](const String& P) { return QbeSqlText(P) + " ESCAPE '\\'"; };
  String Text = V;
  bool Quoted = Text.size() >= 2 && Text.front() == '"' && Text.back() == '"';
  if (Quoted) {
    // A quoted text stands as it is: no wildcards; \" and \\ are a quote
    // and a backslash.
    String Lit;
    for (size_t I = 1; I + 1 < V.size(); ++I) {
      if (V[I] == '\\' && I + 2 < V.size()) ++I;
      else if (V[I] == '"') QbeError("misplaced quote in " + V);
      Lit += V[I];
    }
    if (!ForLike) return QbeSqlText(Lit);
    String P;
    for (Char C : Lit) P += LikeChar(C);
    return LikeText(P);
  } else {
    if (Text.find('"') != String::npos) QbeError("misplaced quote in \"" + V + "\"");
    // A number SQL would write back in another form ("007", "1.50", "+3")
    // is given as text, so that a text field compares it as written and a
    // number field by its value; a plain whole number stands as it is.
    if (!ForLike && QbeIsNumber(Text) && Text.find("..") == String::npos) {
      size_t Digits = Text[0] == '-' ? 1 : 0;
      // Plain means digits after an optional minus, no leading zero except for 0 itself, and at
      // most 18 digits, which fit a 64-bit integer. So -5 and 120 stay numbers, while 007 becomes
      // '007'.
      bool Plain = Text.size() > Digits && Text.find_first_not_of("0123456789", Digits) == String::npos &&
                   (Text[Digits] != '0' || Text.size() == Digits + 1) && Text.size() - Digits <= 18;
      return Plain ? Text : QbeSqlText(Text);
    }
    // A bare text holding a word of the language this engine does not take
    // (CALC, COUNT, ...) is refused rather than read as a text.
    for (const String& W : QbeSplitOutside(Text, " ", false))
      if (QbeUnsupported(W)) QbeError("\"" + W + "\" is not taken by this engine");
  }
  if (ForLike || Text.find("..") != String::npos || Text.find('@') != String::npos) {
    Pattern = true;
    String P;
    for (size_t I = 0; I < Text.size(); ++I) {
      // Two dots make one wildcard and a single dot stays a dot: "a.b..@" becomes 'a.b%_'. The
      // extra step skips the second dot.
      if (Text[I] == '.' && I + 1 < Text.size() && Text[I + 1] == '.') {
        P += '%';
        ++I;
      } else if (Text[I] == '@') {
        P += '_';
      } else {
        P += LikeChar(Text[I]);
      }
    }
    return LikeText(P);
  }
  return QbeSqlText(Text);
}

String TQbeTranslator::Atom(const String& A, const String& Column, size_t Row, size_t Skel) {
  String Rest;
  // Needs IS NULL, as a comparison with NULL by = is not true in SQL for any row.
  if (SameText(A, "BLANK")) return Column + " IS NULL";
  if (QbeStartsWord(A, "NOT", Rest)) {
    if (SameText(Rest, "BLANK")) return Column + " IS NOT NULL";
    if (Rest.empty()) QbeError("NOT needs a value");
    bool Pattern;
    String V = Value(Rest, Pattern);
    return Pattern ? Column + " NOT LIKE " + V : Column + " <> " + V;
  }
  if (QbeStartsWord(A, "LIKE", Rest)) {
    if (Rest.empty()) QbeError("LIKE needs a value");
    bool Pattern;
    return Column + " LIKE " + Value(Rest, Pattern, true);
  }
  // The two-character operators come first; otherwise ">=5" would match ">" and leave "=5" as the
  // value.
  static const char* const Ops[] = {">=", "<=", "<>", ">", "<", "="};
  String Op;
  for (const char* O : Ops)
    if (A.compare(0, std::strlen(O), O) == 0) {
      Op = O;
      break;
    }
  String V = Trim(A.substr(Op.size()));
  if (V.empty()) QbeError("\"" + A + "\" needs a value");
  if (V[0] == '_') {
    // An example element: the first one bare binds it, others compare.
    String Name = UpperCase(V);
    if (V.size() < 2 || V.find_first_of(" ,\"") != String::npos) QbeError("bad example element \"" + V + "\"");
    auto It = FElements.find(Name);
    if (It == FElements.end()) {
      if (!Op.empty() && Op != "=") QbeError("the example element " + V + " is compared before it is bound");
      // Binding gives no condition of its own. With _c under CustNo in the first table and again
      // in the second, the second cell yields T2."CustNo" = T1."CustNo", which joins them.
      FElements[Name] = {Column, Skel, Row};
      return String();
    }
    // The rows of one skeleton share one alias and are joined with OR, so a link between two of
    // them could not be put in SQL this way.
    if (It->second.Skel == Skel && It->second.Row != Row)
      QbeError("the example element " + V + " links rows of one skeleton");
    return Column + " " + (Op.empty() ? String("=") : Op) + " " + It->second.Column;
  }
  bool Pattern;
  String Lit = Value(V, Pattern);
  if (Pattern) {
    if (!Op.empty() && Op != "=") QbeError("wildcards are taken only in equality");
    return Column + " LIKE " + Lit;
  }
  return Column + " " + (Op.empty() ? String("=") : Op) + " " + Lit;
}

String TQbeTranslator::Cell(const String& C, const String& Column, Integer& Check, size_t Row, size_t Skel) {
  String Rest = C;
  // Check codes: 0 not shown, 1 shown ascending, 2 shown with duplicates kept, 3 shown descending.
  // What follows the check word is still read as conditions.
  Check = 0;
  String R;
  if (QbeStartsWord(C, "CheckPlus", R)) Check = 2, Rest = R;
  else if (QbeStartsWord(C, "CheckDescending", R)) Check = 3, Rest = R;
  else if (QbeStartsWord(C, "CheckGroup", R)) QbeError("CheckGroup is not taken by this engine");
  else if (QbeStartsWord(C, "Check", R)) Check = 1, Rest = R;
  if (Rest.empty()) return String();
  String And;
  // A comma means AND and binds looser than OR: ">5, <10 OR BLANK" becomes (X > 5) AND (X < 10 OR
  // X IS NULL), with X for the column.
  for (const String& Part : QbeSplitOutside(Rest, ",", false)) {
    if (Part.empty()) QbeError("an empty condition in \"" + C + "\"");
    String Or;
    for (const String& A : QbeSplitOutside(Part, "OR", true)) {
      if (A.empty()) QbeError("an empty condition in \"" + C + "\"");
      String X = Atom(A, Column, Row, Skel);
      // An empty result means that the atom only bound an example element.
      if (X.empty()) continue;
      Or += (Or.empty() ? "" : " OR ") + X;
    }
    if (!Or.empty()) And += (And.empty() ? "(" : " AND (") + Or + ")";
  }
  return And;
}

String TQbeTranslator::Sql() {
  bool Delete = false;
  for (auto& S : FSkeletons)
    for (auto& Row : S.Rows)
      if (!Row[0].empty()) Delete = true;
  // With several tables the rows are joined by AND into one condition, which leaves no place for
  // alternative rows.
  if (FSkeletons.size() > 1)
    for (auto& S : FSkeletons)
      if (S.Rows.size() > 1) QbeError("several rows are taken only in a query of one table");
  if (Delete && FSkeletons.size() > 1) QbeError("a delete query names one table");
  auto Quote = [](const String& N) {
    String R = "\"";
    for (Char C : N) R += C == '"' ? String("\"\"") : String(1, C);
    return R + "\"";
  };
  // Bind the example elements first (in reading order), then build.
  std::vector<TQbeColumn> Shown;
  std::vector<String> Order;
  bool Plus = false;
  std::vector<String> RowConds;
  std::vector<String> Names;
  for (size_t K = 0; K < FSkeletons.size(); ++K) {
    auto& S = FSkeletons[K];
    for (size_t RI = 0; RI < S.Rows.size(); ++RI) {
      auto& Row = S.Rows[RI];
      if (Delete && Row[0].empty()) QbeError("every row of a delete query is a Delete row");
      String Cond;
      for (size_t F = 0; F < S.Fields.size(); ++F) {
        // The DELETE statement declares no alias, so its columns stand unqualified.
        String Col = Delete ? Quote(S.Fields[F]) : S.Alias + "." + Quote(S.Fields[F]);
        Integer Check = 0;
        String X = Cell(Row[F + 1], Col, Check, RI, K);
        if (!X.empty()) Cond += (Cond.empty() ? "" : " AND ") + X;
        if (Check) {
          if (Delete) QbeError("a delete query shows no fields");
          // A field checked in several rows is shown once; its first check decides the order and
          // the direction of sorting.
          bool Known = std::any_of(Shown.begin(), Shown.end(), [&](const TQbeColumn& C) { return C.Ref == Col; });
          if (!Known) {
            String Name = S.Fields[F];
            // Answer names must differ, ignoring case. If two tables both show Name, the second
            // becomes Name_1, and the number goes up until the name is free.
            for (Integer N = 1; std::any_of(Names.begin(), Names.end(), [&](const String& X) { return SameText(X, Name); }); ++N)
              Name = S.Fields[F] + "_" + IntToStr(N);
            Names.push_back(Name);
            Shown.push_back({Col, Name});
            // One CheckPlus drops DISTINCT for the whole answer, and its own column takes no part
            // in the sorting.
            if (Check == 2) Plus = true;
            else Order.push_back(Col + (Check == 3 ? " DESC" : ""));
          }
        }
      }
      RowConds.push_back(Cond);
    }
  }
  String Where;
  // A row without conditions matches each record, so the OR of the rows is true throughout and
  // WHERE is left out. In a delete query the statement then covers the whole table.
  bool AnyEmpty = std::any_of(RowConds.begin(), RowConds.end(), [](const String& C) { return C.empty(); });
  if (FSkeletons.size() == 1 && RowConds.size() > 1) {
    if (!AnyEmpty)
      for (const String& C : RowConds) Where += (Where.empty() ? "(" : " OR (") + C + ")";
  } else {
    // The OR parts are already in parentheses inside each condition, so the conditions can be
    // strung together with AND.
    for (const String& C : RowConds)
      if (!C.empty()) Where += (Where.empty() ? "" : " AND ") + C;
  }
  if (Delete)
    return "DELETE FROM " + Quote(FSkeletons[0].Table) + (Where.empty() ? String() : " WHERE " + Where);
  if (Shown.empty()) QbeError("the query checks no field");
  String Sql = Plus ? "SELECT " : "SELECT DISTINCT ";
  for (size_t I = 0; I < Shown.size(); ++I) Sql += (I ? ", " : "") + Shown[I].Ref + " AS " + Quote(Shown[I].Name);
  Sql += " FROM ";
  for (size_t K = 0; K < FSkeletons.size(); ++K)
    Sql += (K ? ", " : "") + Quote(FSkeletons[K].Table) + " AS " + FSkeletons[K].Alias;
  if (!Where.empty()) Sql += " WHERE " + Where;
  if (!Order.empty()) {
    Sql += " ORDER BY ";
    for (size_t I = 0; I < Order.size(); ++I) Sql += (I ? ", " : "") + Order[I];
  }
  return Sql;
}

}  // namespace

// For a table Cust with Check under Name and Paris under City the result is SELECT DISTINCT
// T1."Name" AS "Name" FROM "Cust" AS T1 WHERE (T1."City" = 'Paris') ORDER BY T1."Name".
String QBEToSQL(const String& Qbe) { return TQbeTranslator(Qbe).Sql(); }

}  // namespace vcl
