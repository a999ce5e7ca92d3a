// Filter expressions of engine datasets: parsed once against the dataset's
// fields, evaluated on the values the fields read (the record being
// filtered). Nothing here reaches SQL: names and constants stay in memory.
#include <cmath>
#include <cstring>

#include "SysUtils.h"
#include "db/BDE.h"
#include "db/DBTables.internal.h"

namespace vcl {

// Token kinds produced by Tokenize. Keywords such as AND, NOT or NULL have no kind of their own:
// they arrive as fxName and are recognised by text in the parser, while a bracketed name is
// fxField and so can never be taken for a keyword.
enum TFxTok { fxEnd, fxName, fxField, fxString, fxNumber, fxOp, fxLParen, fxRParen, fxComma };

// The default kind matters: Tokenize pushes an untouched token as the end mark. Pos is a
// zero-based offset into the filter text, and Fail adds one for display.
struct TFxToken {
  TFxTok Kind = fxEnd;
  String Text;
  double Number = 0;
  size_t Pos = 0;
};

namespace {

// The cast is needed because isalpha is undefined for negative values, which a plain char above
// 127 can have.
bool FxIsNameStart(char C) { return std::isalpha(static_cast<unsigned char>(C)) || C == '_'; }
// The dot is accepted inside a name, so Orders.Total is one token and is looked up as a whole.
bool FxIsNameChar(char C) { return std::isalnum(static_cast<unsigned char>(C)) || C == '_' || C == '.'; }

}  // namespace

// One node of the expression tree.
struct TFilterExpr::TNode {
  enum TKind { nkConst, nkField, nkAnd, nkOr, nkNot, nkCompare, nkIsNull, nkArith, nkNeg, nkUpper, nkLower };
  TKind Kind = nkConst;
  TFilterExpr::TValue Value;  // nkConst
  // Borrowed from the dataset, so the tree can only be evaluated while the fields it was parsed
  // against still exist.
  TField* Field = nullptr;    // nkField
  String Op;                  // nkCompare, nkArith
  bool Partial = false;       // nkCompare: the constant ends in '*'
  bool Negate = false;        // nkIsNull: IS NOT NULL
  // Unary nodes (not, is null, neg, upper, lower) use only A; Eval dereferences B without a check
  // for and, or, compare and arith nodes, so the parser must set both there.
  std::unique_ptr<TNode> A, B;
};

TFilterExpr::TFilterExpr(TDataSet* DataSet, const String& Text, TFilterOptions Options)
    : FDataSet(DataSet), FText(Text), FOptions(Options) {
  // Tokens come first, then one recursive descent from the loosest binding to the tightest: or,
  // and, not, comparison, sum, product, unary minus, primary.
  Tokenize();
  if (FTokens.size() == 1) Fail("the expression is empty", 0);
  FRoot = ParseOr();
  // ParseOr stops at the first token it cannot use, so anything left over is an error. "A = 1 2"
  // stops at the 2, and so does a chained "A < B < C" at its second operator.
  if (Peek().Kind != fxEnd) Fail("unexpected \"" + Peek().Text + "\"", Peek().Pos);
}

// Defined here because the unique_ptr to TNode can only be destroyed where TNode is a complete
// type.
TFilterExpr::~TFilterExpr() = default;

// Callers count on DatabaseError not returning: ParsePrimary, for one, uses the field pointer
// right after the null check that calls this.
void TFilterExpr::Fail(const String& What, size_t Pos) const {
  DatabaseError("Filter expression incorrectly formatted: " + What + " at position " + std::to_string(Pos + 1) +
                    " of \"" + FText + "\"",
                FDataSet);
}

void TFilterExpr::Tokenize() {
  const String& S = FText;
  size_t I = 0;
  while (true) {
    while (I < S.size() && static_cast<unsigned char>(S[I]) <= ' ') ++I;
    // A fresh token per round keeps text and number of the previous one from leaking in.
    TFxToken T;
    T.Pos = I;
    if (I >= S.size()) {
      FTokens.push_back(T);
      return;
    }
    char C = S[I];
    if (C == '\'' || C == '"') {
      T.Kind = fxString;
      ++I;
      while (true) {
        if (I >= S.size()) Fail("unterminated text constant", T.Pos);
        if (S[I] == C) {
          // A doubled quote stands for one quote character: 'it''s' gives it's. The other kind of
          // quote needs no doubling inside the constant.
          if (I + 1 < S.size() && S[I + 1] == C) {
            T.Text += C;
            I += 2;
            continue;
          }
          ++I;
          break;
        }
        T.Text += S[I++];
      }
    } else if (C == '[') {
      T.Kind = fxField;
      size_t E = S.find(']', I + 1);
      if (E == String::npos) Fail("missing \"]\"", T.Pos);
      // Everything up to the first closing bracket is taken verbatim, spaces included, which
      // allows field names such as [Unit Price].
      T.Text = S.substr(I + 1, E - I - 1);
      I = E + 1;
    } else if (std::isdigit(static_cast<unsigned char>(C)) ||
               (C == '.' && I + 1 < S.size() && std::isdigit(static_cast<unsigned char>(S[I + 1])))) {
      // A sign is never part of the number. "A-5" therefore yields a name, an operator and a
      // number, and a leading minus is left to ParseUnary.
      T.Kind = fxNumber;
      size_t B = I;
      while (I < S.size() && (std::isdigit(static_cast<unsigned char>(S[I])) || S[I] == '.')) ++I;
      if (I < S.size() && (S[I] == 'e' || S[I] == 'E')) {
        size_t J = I + 1;
        if (J < S.size() && (S[J] == '+' || S[J] == '-')) ++J;
        // The exponent is consumed only if a digit follows: "1e+5" is one number, while "2e"
        // becomes the number 2 followed by the name e.
        if (J < S.size() && std::isdigit(static_cast<unsigned char>(S[J]))) {
          I = J;
          while (I < S.size() && std::isdigit(static_cast<unsigned char>(S[I]))) ++I;
        }
      }
      T.Text = S.substr(B, I - B);
      char* End = nullptr;
      T.Number = std::strtod(T.Text.c_str(), &End);
      // The scan above accepts any run of digits and dots, so strtod has to reach the end of the
      // text: "1.2.3" stops at the second dot and is refused.
      if (!End || *End) Fail("bad number \"" + T.Text + "\"", T.Pos);
    } else if (FxIsNameStart(C)) {
      T.Kind = fxName;
      size_t B = I;
      while (I < S.size() && FxIsNameChar(S[I])) ++I;
      T.Text = S.substr(B, I - B);
    } else if (C == '(') {
      T.Kind = fxLParen, T.Text = "(", ++I;
    } else if (C == ')') {
      T.Kind = fxRParen, T.Text = ")", ++I;
    } else if (C == ',') {
      T.Kind = fxComma, T.Text = ",", ++I;
    } else {
      // Two-character operators stand before their one-character prefixes; otherwise "<=" would be
      // read as "<" followed by "=".
      static const char* Ops[] = {"<>", "<=", ">=", "!=", "=", "<", ">", "+", "-", "*", "/"};
      for (const char* Op : Ops) {
        size_t L = std::strlen(Op);
        if (S.compare(I, L, Op) == 0) {
          T.Kind = fxOp;
          T.Text = Op;
          break;
        }
      }
      if (T.Kind != fxOp) Fail("unexpected character \"" + String(1, C) + "\"", I);
      // Both spellings of "not equal" become one, so the parser and Eval need to know only "<>".
      if (T.Text == "!=") T.Text = "<>";
      I += T.Text.size() == 2 || S.compare(I, 2, "!=") == 0 ? 2 : 1;
    }
    FTokens.push_back(T);
  }
}

const TFxToken& TFilterExpr::Peek() const { return FTokens[FPos]; }
// The end token is returned but never stepped over, so FPos stays in range and Peek is valid
// however often this is called.
TFxToken TFilterExpr::Take() { return FTokens[FPos < FTokens.size() - 1 ? FPos++ : FPos]; }
bool TFilterExpr::IsWord(const char* Word) const {
  return Peek().Kind == fxName && CompareText(Peek().Text, Word) == 0;
}

std::unique_ptr<TFilterExpr::TNode> TFilterExpr::ParseOr() {
  auto L = ParseAnd();
  // The loop builds a left-leaning tree: "A or B or C" becomes (A or B) or C. ParseAnd supplies
  // the operands, so AND binds tighter.
  while (IsWord("or")) {
    Take();
    auto N = std::make_unique<TNode>();
    N->Kind = TNode::nkOr;
    N->A = std::move(L);
    N->B = ParseAnd();
    L = std::move(N);
  }
  return L;
}

std::unique_ptr<TFilterExpr::TNode> TFilterExpr::ParseAnd() {
  auto L = ParseNot();
  while (IsWord("and")) {
    Take();
    auto N = std::make_unique<TNode>();
    N->Kind = TNode::nkAnd;
    N->A = std::move(L);
    N->B = ParseNot();
    L = std::move(N);
  }
  return L;
}

std::unique_ptr<TFilterExpr::TNode> TFilterExpr::ParseNot() {
  if (IsWord("not")) {
    Take();
    auto N = std::make_unique<TNode>();
    N->Kind = TNode::nkNot;
    // The operand is parsed by this method again, which allows "not not A". As the chain ends in
    // ParseCompare, "not A = 1" means not (A = 1).
    N->A = ParseNot();
    return N;
  }
  return ParseCompare();
}

namespace {
bool FxIsTextField(TField* F) {
  switch (F->DataType()) {
    case ftString: case ftFixedChar: case ftWideString: case ftMemo: case ftFmtMemo: case ftFixedWideChar:
    case ftWideMemo: case ftGuid:
      return true;
    default: return false;
  }
}
bool FxIsDateField(TField* F) {
  switch (F->DataType()) {
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp: return true;
    default: return false;
  }
}
}  // namespace

// A text constant compared with a typed field becomes a constant of the
// field's kind.
void TFilterExpr::ConvertConstant(TNode& Const, TField* Field, size_t Pos) {
  // Only text is converted. Numbers, booleans and null keep their kind, and a text field is
  // compared as text.
  if (Const.Value.Kind != TValue::vkText || FxIsTextField(Field)) return;
  const String& S = Const.Value.Text;
  TValue V;
  if (Field->DataType() == ftBoolean) {
    if (CompareText(S, "true") == 0) V.Kind = TValue::vkBool, V.Bool = true;
    else if (CompareText(S, "false") == 0) V.Kind = TValue::vkBool, V.Bool = false;
    else Fail("\"" + S + "\" is no Boolean value for field " + Field->FieldName(), Pos);
  } else if (FxIsDateField(Field)) {
    TDateTime D = 0;
    bool Ok = Field->DataType() == ftTime ? TryStrToTime(S, D) : TryStrToDateTime(S, D);
    // The forms are tried in turn and the first success wins; the engine's own forms come last.
    if (!Ok) Ok = TryStrToDate(S, D);
    if (!Ok) {
      // ISO forms, as the engine stores them.
      Integer Days = 0, MSecs = 0;
      double Stamp = 0;
      // The parsed stamp is in milliseconds and a TDateTime in days, hence the division and then
      // the shift of the day origin. A time alone needs no shift: 43200000 ms gives 0.5, which is
      // noon.
      if (engine::ParseDateTime(S.c_str(), Stamp)) Ok = true, D = Stamp / 86400000.0 - 693594.0;
      else if (engine::ParseDate(S.c_str(), Days)) Ok = true, D = double(Days) - 693594.0;
      else if (engine::ParseTime(S.c_str(), MSecs)) Ok = true, D = MSecs / 86400000.0;
    }
    if (!Ok) Fail("\"" + S + "\" is no date or time for field " + Field->FieldName(), Pos);
    V.Kind = TValue::vkNumber, V.Number = D;
  } else {
    double D = 0;
    if (!TryStrToFloat(S, D)) {
      char* End = nullptr;
      D = std::strtod(S.c_str(), &End);
      // The empty check is needed because strtod leaves End on the terminator of an empty text,
      // which would otherwise pass as 0.
      if (S.empty() || !End || *End) Fail("\"" + S + "\" is no number for field " + Field->FieldName(), Pos);
    }
    V.Kind = TValue::vkNumber, V.Number = D;
  }
  Const.Value = V;
}

std::unique_ptr<TFilterExpr::TNode> TFilterExpr::ParseCompare() {
  size_t Pos = Peek().Pos;
  auto L = ParseSum();
  if (IsWord("is")) {
    Take();
    auto N = std::make_unique<TNode>();
    N->Kind = TNode::nkIsNull;
    if (IsWord("not")) Take(), N->Negate = true;
    if (!IsWord("null")) Fail("NULL expected", Peek().Pos);
    Take();
    N->A = std::move(L);
    return N;
  }
  // Without a comparison the operand itself is the condition, so a Boolean field can stand alone
  // as in "Active and Total > 5".
  if (Peek().Kind != fxOp) return L;
  String Op = Peek().Text;
  if (Op != "=" && Op != "<>" && Op != "<" && Op != ">" && Op != "<=" && Op != ">=") return L;
  Take();
  size_t RPos = Peek().Pos;
  auto R = ParseSum();
  auto N = std::make_unique<TNode>();
  N->Kind = TNode::nkCompare;
  N->Op = Op;
  // "= NULL" and "<> NULL" test for null.
  for (auto* Side : {&L, &R}) {
    TNode& S = **Side;
    if (S.Kind == TNode::nkConst && S.Value.Kind == TValue::vkNull) {
      if (Op != "=" && Op != "<>") Fail("NULL compares only with = or <>", Pos);
      auto Null = std::make_unique<TNode>();
      Null->Kind = TNode::nkIsNull;
      Null->Negate = Op == "<>";
      Null->A = std::move(Side == &L ? R : L);
      return Null;
    }
  }
  // Only a bare field against a bare constant is converted, once at parse time, so a malformed
  // constant fails here and not during filtering. With a computed operand, as in "Total + 1 =
  // '5'", the text stays and Number reads it on evaluation.
  if (L->Kind == TNode::nkField && R->Kind == TNode::nkConst) ConvertConstant(*R, L->Field, RPos);
  if (R->Kind == TNode::nkField && L->Kind == TNode::nkConst) ConvertConstant(*L, R->Field, Pos);
  // A text constant ending in '*' matches the texts that begin with it.
  if (!FOptions.Contains(foNoPartialCompare) && (Op == "=" || Op == "<>") && R->Kind == TNode::nkConst &&
      R->Value.Kind == TValue::vkText && !R->Value.Text.empty() && R->Value.Text.back() == '*') {
    R->Value.Text.pop_back();
    N->Partial = true;
  }
  N->A = std::move(L);
  N->B = std::move(R);
  return N;
}

std::unique_ptr<TFilterExpr::TNode> TFilterExpr::ParseSum() {
  auto L = ParseProduct();
  // Left to right: "10 - 3 - 2" becomes (10 - 3) - 2 = 5.
  while (Peek().Kind == fxOp && (Peek().Text == "+" || Peek().Text == "-")) {
    auto N = std::make_unique<TNode>();
    N->Kind = TNode::nkArith;
    N->Op = Take().Text;
    N->A = std::move(L);
    N->B = ParseProduct();
    L = std::move(N);
  }
  return L;
}

std::unique_ptr<TFilterExpr::TNode> TFilterExpr::ParseProduct() {
  auto L = ParseUnary();
  // Operands of a sum come from here, so "2 + 3 * 4" gives 14; equal operators again group from
  // the left, so "12 / 3 / 2" gives 2.
  while (Peek().Kind == fxOp && (Peek().Text == "*" || Peek().Text == "/")) {
    auto N = std::make_unique<TNode>();
    N->Kind = TNode::nkArith;
    N->Op = Take().Text;
    N->A = std::move(L);
    N->B = ParseUnary();
    L = std::move(N);
  }
  return L;
}

std::unique_ptr<TFilterExpr::TNode> TFilterExpr::ParseUnary() {
  if (Peek().Kind == fxOp && Peek().Text == "-") {
    Take();
    auto N = std::make_unique<TNode>();
    N->Kind = TNode::nkNeg;
    N->A = ParseUnary();
    return N;
  }
  return ParsePrimary();
}

std::unique_ptr<TFilterExpr::TNode> TFilterExpr::ParsePrimary() {
  TFxToken T = Take();
  auto N = std::make_unique<TNode>();
  switch (T.Kind) {
    case fxString:
      N->Value.Kind = TValue::vkText;
      N->Value.Text = T.Text;
      return N;
    case fxNumber:
      N->Value.Kind = TValue::vkNumber;
      N->Value.Number = T.Number;
      return N;
    case fxLParen: {
      // Parentheses restart at the loosest level, so a whole condition can serve as an operand, as
      // in "(A = 1) = true".
      auto E = ParseOr();
      if (Peek().Kind != fxRParen) Fail("\")\" expected", Peek().Pos);
      Take();
      return E;
    }
    case fxName:
      // The node is returned as created: this relies on a default TValue being null, as Eval does
      // for its own results.
      if (CompareText(T.Text, "null") == 0) return N;
      if (CompareText(T.Text, "true") == 0 || CompareText(T.Text, "false") == 0) {
        N->Value.Kind = TValue::vkBool;
        N->Value.Bool = CompareText(T.Text, "true") == 0;
        return N;
      }
      // The parenthesis is part of the test, so a field called Upper can still be used by its
      // plain name.
      if ((CompareText(T.Text, "upper") == 0 || CompareText(T.Text, "lower") == 0) && Peek().Kind == fxLParen) {
        Take();
        N->Kind = CompareText(T.Text, "upper") == 0 ? TNode::nkUpper : TNode::nkLower;
        N->A = ParseOr();
        if (Peek().Kind != fxRParen) Fail("\")\" expected", Peek().Pos);
        Take();
        return N;
      }
      // Any other name is a field. A field whose name is null or true can be reached only in
      // brackets.
      [[fallthrough]];
    case fxField: {
      TField* F = FDataSet->FindField(T.Text);
      if (!F) Fail("no field named \"" + T.Text + "\"", T.Pos);
      // Memo kinds pass because they are read as text; other blobs are refused while parsing.
      if (F->IsBlob() && !FxIsTextField(F)) Fail("field " + F->FieldName() + " cannot be compared", T.Pos);
      N->Kind = TNode::nkField;
      N->Field = F;
      return N;
    }
    case fxEnd: Fail("the expression ends early", T.Pos);
    default: Fail("unexpected \"" + T.Text + "\"", T.Pos);
  }
}

TFilterExpr::TValue TFilterExpr::Eval(const TNode& N) const {
  TValue R;
  switch (N.Kind) {
    case TNode::nkConst: return N.Value;
    case TNode::nkField: {
      TField* F = N.Field;
      // R is still null here, and this is how a null field enters the evaluation.
      if (F->IsNull()) return R;
      if (FxIsTextField(F)) R.Kind = TValue::vkText, R.Text = F->GetAsString();
      else if (F->DataType() == ftBoolean) R.Kind = TValue::vkBool, R.Bool = F->GetAsBoolean();
      else if (FxIsDateField(F)) R.Kind = TValue::vkNumber, R.Number = F->GetAsDateTime();
      else if (F->DataType() == ftBytes || F->DataType() == ftVarBytes) R.Kind = TValue::vkText, R.Text = F->GetAsString();
      else R.Kind = TValue::vkNumber, R.Number = F->GetAsFloat();
      return R;
    }
    // The C++ operators short-circuit, so the right side is not evaluated once the left one
    // decides. A null operand counts as false and the result is never null.
    case TNode::nkAnd: return Bool(Truth(Eval(*N.A)) && Truth(Eval(*N.B)));
    case TNode::nkOr: return Bool(Truth(Eval(*N.A)) || Truth(Eval(*N.B)));
    case TNode::nkNot: {
      TValue V = Eval(*N.A);
      // Null stays null under NOT, so neither "Active" nor "not Active" matches a record whose
      // Active is null.
      if (V.Kind == TValue::vkNull) return V;
      return Bool(!Truth(V));
    }
    case TNode::nkIsNull: return Bool((Eval(*N.A).Kind == TValue::vkNull) != N.Negate);
    case TNode::nkUpper:
    case TNode::nkLower: {
      TValue V = Eval(*N.A);
      if (V.Kind != TValue::vkText) return V;
      V.Text = N.Kind == TNode::nkUpper ? UpperCase(V.Text) : LowerCase(V.Text);
      return V;
    }
    case TNode::nkNeg: {
      TValue V = Eval(*N.A);
      if (V.Kind != TValue::vkNumber) return TValue();
      V.Number = -V.Number;
      return V;
    }
    case TNode::nkArith: {
      TValue A = Eval(*N.A), B = Eval(*N.B);
      if (A.Kind == TValue::vkNull || B.Kind == TValue::vkNull) return R;
      if (N.Op == "+" && A.Kind == TValue::vkText && B.Kind == TValue::vkText) {
        R.Kind = TValue::vkText, R.Text = A.Text + B.Text;
        return R;
      }
      // Apart from joining two texts, arithmetic needs two numbers; a mix such as a text plus a
      // number gives null, which then fails any comparison.
      if (A.Kind != TValue::vkNumber || B.Kind != TValue::vkNumber) return R;
      R.Kind = TValue::vkNumber;
      if (N.Op == "+") R.Number = A.Number + B.Number;
      else if (N.Op == "-") R.Number = A.Number - B.Number;
      else if (N.Op == "*") R.Number = A.Number * B.Number;
      else if (B.Number == 0) return TValue();  // division by zero: no value
      else R.Number = A.Number / B.Number;
      return R;
    }
    case TNode::nkCompare: {
      TValue A = Eval(*N.A), B = Eval(*N.B);
      // The result is false and not null, whatever the operator. A null A fails both "A = 1" and
      // "A <> 1", while "not (A = 1)" accepts it.
      if (A.Kind == TValue::vkNull || B.Kind == TValue::vkNull) return Bool(false);
      int C = 0;
      if (A.Kind == TValue::vkText && B.Kind == TValue::vkText) {
        String X = A.Text, Y = B.Text;
        // The value is cut to the length of the prefix: "Smithson" against 'Smith*' compares as
        // "Smith" and matches. A shorter value such as "Smi" is left alone and stays unequal.
        if (N.Partial && X.size() > Y.size()) X.resize(Y.size());
        C = FOptions.Contains(foCaseInsensitive) ? CompareText(X, Y) : X.compare(Y);
      } else if (A.Kind == TValue::vkBool && B.Kind == TValue::vkBool) {
        C = int(A.Bool) - int(B.Bool);
      } else {
        double X = 0, Y = 0;
        // Mixed kinds are compared as numbers, so true equals 1 and the text '5' equals 5. If one
        // side has no number the operator is not consulted: "'abc' <> 5" is false too.
        if (!Number(A, X) || !Number(B, Y)) return Bool(false);  // values of no common kind
        C = X < Y ? -1 : X > Y ? 1 : 0;
      }
      const String& Op = N.Op;
      // The last branch stands for ">=", which holds because ParseCompare lets only these six
      // operators into a compare node.
      bool Res = Op == "=" ? C == 0 : Op == "<>" ? C != 0 : Op == "<" ? C < 0 : Op == ">" ? C > 0 : Op == "<=" ? C <= 0 : C >= 0;
      return Bool(Res);
    }
  }
  return R;
}

TFilterExpr::TValue TFilterExpr::Bool(bool B) {
  TValue V;
  V.Kind = TValue::vkBool;
  V.Bool = B;
  return V;
}

// Text and null are both false, so a filter that yields only a text matches no record, even if
// that text is 'true'.
bool TFilterExpr::Truth(const TValue& V) {
  switch (V.Kind) {
    case TValue::vkBool: return V.Bool;
    case TValue::vkNumber: return V.Number != 0;
    default: return false;
  }
}

// The whole text must be numeric: "12abc" and the empty text are refused. D may have been
// overwritten even then, so it counts only when the result is true.
bool TFilterExpr::Number(const TValue& V, double& D) {
  if (V.Kind == TValue::vkNumber) return D = V.Number, true;
  if (V.Kind == TValue::vkBool) return D = V.Bool ? 1 : 0, true;
  if (V.Kind == TValue::vkText) {
    char* End = nullptr;
    D = std::strtod(V.Text.c_str(), &End);
    return !V.Text.empty() && End && !*End;
  }
  return false;
}

// The fields must already read the record to be tested, since Eval takes its values from them. A
// null result does not match; a number matches unless it is zero.
bool TFilterExpr::Matches() const { return Truth(Eval(*FRoot)); }

}  // namespace vcl
