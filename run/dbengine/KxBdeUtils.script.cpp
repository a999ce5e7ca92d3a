// The multi-statement script runner of the engine utilities.
#include <memory>

#include "KxBdeUtils.h"
#include "KxDbEngineConst.h"
#include "SysUtils.h"
#include "vcl/Forms.h"

namespace kx {

namespace {
bool IsSpace(char C) { return C == ' ' || C == '\r' || C == '\n' || C == '\t'; }

// Reads one statement from Pos (0-based): up to a terminator outside block
// comments, line comments and quoted texts ('...' and "...", a doubled
// quote staying inside). Pos ends behind the terminator; AtEnd tells that
// the script ended before one.
String ReadStatement(const String& S, size_t& Pos, char Term, bool& AtEnd) {
  String R;
  bool Comment = false, LineComment = false;
  char Quote = 0;
  AtEnd = false;
  while (Pos < S.size()) {
    char C = S[Pos++];
    char Next = Pos < S.size() ? S[Pos] : '\0';
    if (Comment) {
      if (C == '*' && Next == '/') {
        Comment = false;
        R += C;
        C = S[Pos++];
      }
    } else if (LineComment) {
      if (C == '\n' || C == '\r') LineComment = false;
    } else if (Quote) {
      if (C == Quote) Quote = 0;  // a doubled quote closes and opens again
    } else if (C == Term) {
      return R;
    } else if (C == '/' && Next == '*') {
      Comment = true;
      R += C;
      C = S[Pos++];
    } else if (C == '-' && Next == '-') {
      LineComment = true;
    } else if (C == '\'' || C == '"') {
      Quote = C;
    }
    R += C;
  }
  AtEnd = true;
  return R;
}

// The statement from its first character that is neither blank nor inside
// a leading block or line comment.
size_t SkipLead(const String& S) {
  size_t I = 0;
  for (;;) {
    while (I < S.size() && IsSpace(S[I])) ++I;
    if (S.compare(I, 2, "/*") == 0) {
      size_t E = S.find("*/", I + 2);
      I = E == String::npos ? S.size() : E + 2;
    } else if (S.compare(I, 2, "--") == 0) {
      size_t E = S.find_first_of("\r\n", I);
      I = E == String::npos ? S.size() : E;
    } else {
      return I;
    }
  }
}

bool StartsWithText(const String& S, size_t At, const char* Word) {
  size_t N = std::char_traits<char>::length(Word);
  return S.size() - At >= N && SameText(S.substr(At, N), Word);
}
}  // namespace

void ExecuteSQLScript(TDatabase* Base, const String& Script, TCommit Commit, const TKxDBProgressEvent& OnProgress,
                      Integer UserData) {
  const bool Transactions = Commit == ctStep || Commit == ctAll;
  if (Transactions) Base->StartTransaction();
  std::unique_ptr<TQuery> Query(new TQuery(Application));
  Query->SetSessionName(Base->SessionName());
  Query->SetDatabaseName(Base->DatabaseName());
  Query->SetParamCheck(false);
  Integer StartPos = 1;
  // The line of a position, counted as GetXYByPos counts it, going on from
  // the position asked before (positions only grow): a long script is
  // read once, not once a statement.
  Integer CountedTo = 0, LineAt = 0;
  auto LineOf = [&](Integer P) -> Integer {
    if (P < 0 || P > Integer(Script.size())) return -1;
    if (P < CountedTo) CountedTo = LineAt = 0;
    for (Integer I = CountedTo + 1; I <= P; ++I) {
      char C = Script[size_t(I - 1)];
      if (C == '\r' || (C == '\n' && (I == 1 || Script[size_t(I - 2)] != '\r'))) ++LineAt;
    }
    CountedTo = P;
    return LineAt;
  };
  try {
    size_t Pos = 0;
    char Term = ';';
    bool AtEnd = false;
    while (!AtEnd) {
      StartPos = Integer(Pos) + 1;
      String Statement = ReadStatement(Script, Pos, Term, AtEnd);
      size_t Lead = SkipLead(Statement);
      if (Lead >= Statement.size()) continue;  // an empty statement or only comments
      if (StartsWithText(Statement, Lead, "set term")) {
        String Arg = Trim(Statement.substr(Lead + 8, 1024));
        if (Arg.size() != 1) DatabaseError(RsEBadTerm);
        Term = Arg[0];
        continue;
      }
      if (StartsWithText(Statement, Lead, "commit work")) {
        Base->Commit();
        Base->StartTransaction();
        continue;
      }
      if (OnProgress) {
        Integer Blanks = 0;
        while (size_t(Blanks) < Statement.size() && IsSpace(Statement[size_t(Blanks)])) ++Blanks;
        bool Cancel = false;
        OnProgress(UserData, Cancel, LineOf(StartPos + Blanks));
        if (Cancel) Abort();
      }
      Query->SQL()->SetText(Statement);
      Query->ExecSQL();
      if (Commit == ctStep) {
        Base->Commit();
        Base->StartTransaction();
      }
      Query->Close();
    }
    if (Transactions) Base->Commit();
  } catch (const EAbort&) {
    if (Transactions && Base->InTransaction()) Base->Rollback();
    throw;
  } catch (const EKxScriptError&) {
    if (Transactions && Base->InTransaction()) Base->Rollback();
    throw;
  } catch (const EDatabaseError& E) {
    if (Transactions && Base->InTransaction()) Base->Rollback();
    throw EKxScriptError(E.Message(), StartPos, 0);
  } catch (const Exception&) {
    if (Transactions && Base->InTransaction()) Base->Rollback();
    throw;
  }
}

}  // namespace kx
