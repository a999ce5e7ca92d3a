// Statement parameters: parsing named parameters and the typed setters.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <charconv>

#include "KxOspreyLib.h"
#include "KxOspreyLib.internal.h"
#include "SysUtils.h"

namespace kx {

using namespace osprey_detail;

VCL_CLASS(TSQLParams, TSQLDA)

namespace {

bool IsIdentChar(char C) {
  return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_';
}

// The key of a parameter name: names compare ignoring the case of ASCII letters.
String NameKey(const String& Name) {
  String K = Name;
  for (char& C : K)
    if (C >= 'a' && C <= 'z') C = char(C - 'a' + 'A');
  return K;
}

// The characters of a word: identifier characters and the dollar sign (RDB$...).
bool IsWordChar(char C) { return IsIdentChar(C) || C == '$'; }

// Whether a statement that starts with the words Lead (in capitals) defines
// a routine whose header ends at its first AS outside parentheses: an
// EXECUTE BLOCK, or the definition of a procedure, function, trigger or
// package.
bool IsRoutine(const std::vector<String>& Lead) {
  if (Lead.size() >= 2 && Lead[0] == "EXECUTE" && Lead[1] == "BLOCK") return true;
  if (Lead.empty() || (Lead[0] != "CREATE" && Lead[0] != "ALTER" && Lead[0] != "RECREATE")) return false;
  size_t K = Lead.size() >= 3 && Lead[0] == "CREATE" && Lead[1] == "OR" && Lead[2] == "ALTER" ? 3 : 1;
  if (K >= Lead.size()) return false;
  const String& Kind = Lead[K];
  return Kind == "PROCEDURE" || Kind == "FUNCTION" || Kind == "TRIGGER" || Kind == "PACKAGE";
}

// The character that closes a q'...' literal opened with Open.
char QuoteClose(char Open) {
  switch (Open) {
    case '(': return ')';
    case '[': return ']';
    case '{': return '}';
    case '<': return '>';
    default: return Open;
  }
}

// Decimal text (sign, digits, one point, an exponent) times D, rounded half
// away from zero (as the server rounds a literal cast to a scale) or cut
// toward zero. False when Text is no such number.
bool ScaleDecimal(const String& Text, Int64 D, bool Truncate, Int64& Result) {
  size_t i = 0;
  bool Neg = false;
  if (i < Text.size() && (Text[i] == '-' || Text[i] == '+')) Neg = Text[i++] == '-';
  String Digits;
  Integer Exp = 0;
  bool Point = false, Any = false;
  for (; i < Text.size(); ++i) {
    char C = Text[i];
    if (C >= '0' && C <= '9') {
      Any = true;
      if (Digits.empty() && C == '0') {
        if (Point) --Exp;
        continue;
      }
      if (Digits.size() >= 36) {  // digits past any precision only move the point
        if (!Point) ++Exp;
        continue;
      }
      Digits += C;
      if (Point) --Exp;
    } else if (C == '.' && !Point) {
      Point = true;
    } else {
      break;
    }
  }
  if (!Any) return false;
  if (i < Text.size()) {
    if (Text[i] != 'e' && Text[i] != 'E') return false;
    char* End = nullptr;
    long E = std::strtol(Text.c_str() + i + 1, &End, 10);
    if (End == Text.c_str() + i + 1 || *End != '\0' || E > 1000 || E < -1000) return false;
    Exp += Integer(E);
  }
  for (Int64 P = D; P > 1; P /= 10) ++Exp;
  // A negative value reaches one further than a positive one.
  const __int128 Limit = __int128(INT64_MAX) + (Neg ? 1 : 0);
  __int128 N = 0;
  for (char C : Digits) N = N * 10 + (C - '0');
  if (Exp >= 0) {
    for (Integer k = 0; k < Exp && N != 0; ++k) {
      N *= 10;
      if (N > Limit) CastError();
    }
  } else if (-Exp > 37) {
    N = 0;
  } else {
    __int128 Div = 1;
    for (Integer k = 0; k < -Exp; ++k) Div *= 10;
    __int128 Q = N / Div, R = N % Div;
    N = Q + (!Truncate && R * 2 >= Div ? 1 : 0);
  }
  if (N > Limit) CastError();
  Result = Int64(Neg ? -N : N);
  return true;
}

// V × D rounded half away from zero. V is taken as the shortest decimal that
// reads back as the same double, so 0.285 at two places is 29 although its
// binary value lies just below.
Int64 RoundScaled(Extended V, Int64 D) {
  double X = double(V);
  if (!std::isfinite(X)) CastError();
  char Buf[64];
  auto Res = std::to_chars(Buf, Buf + sizeof Buf, X);
  Int64 N = 0;
  ScaleDecimal(String(Buf, Res.ptr), D, false, N);
  return N;
}

// A parameter the server only tests for null: the server takes any type for it.
bool IsNullOnly(const XSQLVAR& V) { return (Word(V.sqltype) & ~Word(1)) == Word(SQL_NULL_TYPE); }

// N cut to the width of an integer column; a value that does not fit is an error.
Int64 Fit(Int64 N, Word T) {
  if (T == SQL_SHORT && (N < INT16_MIN || N > INT16_MAX)) CastError();
  if (T == SQL_LONG && (N < INT32_MIN || N > INT32_MAX)) CastError();
  return N;
}

// V as the floating type F; "Cast error." for a finite value beyond F's
// range, which would otherwise be stored as an infinity.
template <class F>
F Fitting(Extended V) {
  F R = F(V);
  if (std::isfinite(V) && !std::isfinite(R)) CastError();
  return R;
}

// Stores N in an integer column of type T; false for any other type.
bool WriteWhole(XSQLVAR& V, Word T, Int64 N) {
  switch (T) {
    case SQL_INT64:
    case SQL_QUAD: Write<int64_t>(V.sqldata, N); return true;
    case SQL_LONG: Write<int32_t>(V.sqldata, int32_t(Fit(N, T))); return true;
    case SQL_SHORT: Write<int16_t>(V.sqldata, int16_t(Fit(N, T))); return true;
    default: return false;
  }
}

}  // namespace

TSQLParams::TSQLParams() { ResizeArea(0); }

TSQLParams::~TSQLParams() { Clear(); }

void TSQLParams::Clear() {
  // Every identifier's storage once, through its first entry.
  for (const std::vector<Word>& Entries : FOccurrences) {
    if (Entries.empty()) continue;
    std::free(Var(Entries.front()).sqldata);
    std::free(Var(Entries.front()).sqlind);
  }
  FInfo.clear();
  FFirstByName.clear();
  FOccurrences.clear();
  ResizeArea(0);
  std::memset(FXSQLDA, 0, size_t(XSQLDA_LENGTH(0)));
  FXSQLDA->version = SQLDA_VERSION1;
  FParamCount = 0;
}

String TSQLParams::Parse(const String& SQL) {
  Clear();
  String Out;
  Out.reserve(SQL.size());
  const char* S = SQL.c_str();  // the text ends at its first zero character
  size_t i = 0;
  auto At = [&](size_t k) { return S[k]; };
  std::vector<String> Lead;  // the statement's first words, in capitals
  Integer Depth = 0;         // parentheses open outside quotes and comments
  while (At(i) != '\0') {
    char C = At(i);
    if ((C == 'q' || C == 'Q') && At(i + 1) == '\'' && At(i + 2) != '\0' && (i == 0 || !IsIdentChar(At(i - 1)))) {
      // q'<c>...<c>': nothing inside is examined, apostrophes included.
      char Close = QuoteClose(At(i + 2));
      size_t End = i + 3;
      while (At(End) != '\0' && !(At(End) == Close && At(End + 1) == '\'')) ++End;
      End = At(End) == '\0' ? End : End + 2;
      Out.append(S + i, End - i);
      i = End;
    } else if (C == '"' || C == '\'') {
      Out += C;
      ++i;
      while (At(i) != '\0' && At(i) != C) Out += At(i++);
      if (At(i) != '\0') Out += At(i++);
    } else if (C == '-' && At(i + 1) == '-') {
      while (At(i) != '\0' && At(i) != '\r' && At(i) != '\n') ++i;
    } else if (C == '/' && At(i + 1) == '*') {
      // An unclosed comment would hide the rest of the statement from the
      // server, which would run what stands before it.
      size_t Start = i;
      i += 2;
      while (At(i) != '\0' && !(At(i) == '*' && At(i + 1) == '/')) ++i;
      if (At(i) == '\0') {
        Clear();
        throw Exception(Format(EOsprey_UNCLOSEDCOMMENT, {Integer(Start + 1)}));
      }
      i += 2;
      Out += ' ';  // the comment still parts what stands on its two sides
    } else if (C == ':') {
      Out += '?';
      size_t Start = ++i;
      while (IsIdentChar(At(i))) ++i;
      AddField(SQL.substr(Start, i - Start));
    } else if (C == '?') {
      AddField(String());
      Out += C;
      ++i;
    } else if (IsWordChar(C) && (i == 0 || !IsWordChar(At(i - 1)))) {
      size_t End = i;
      while (IsWordChar(At(End))) ++End;
      const String W = NameKey(SQL.substr(i, End - i));
      // A block body keeps its colons: they name its own variables. So do a
      // routine's declarations, from the AS that ends its header on.
      if (W == "BEGIN" || (W == "AS" && Depth == 0 && IsRoutine(Lead))) {
        Out.append(S + i);
        break;
      }
      if (Lead.size() < 4) Lead.push_back(W);
      Out.append(S + i, End - i);
      i = End;
    } else {
      if (C == '(') ++Depth;
      if (C == ')' && Depth > 0) --Depth;
      Out += C;
      ++i;
    }
  }
  return Out;
}

Word TSQLParams::AddField(const String& Name) {
  if (Name.size() >= 126) throw Exception(Format(EOsprey_SIZENAME, {Name}));
  // The entry count of an area is a signed 16-bit number.
  if (FXSQLDA->sqln >= 32767) throw Exception(EOsprey_TOOMANYPARAMS);
  Word Found = 0;
  bool Shared = !Name.empty() && FindParam(Name, Found);
  Word Index = Word(FXSQLDA->sqln);
  ResizeArea(Word(Index + 1));
  if (Shared) {
    Var(Index) = Var(Found);
    FInfo.push_back(FInfo[Found]);
    FInfo.back().Name = Name;
    FOccurrences[FInfo[Found].Identifier - 1].push_back(Index);
    return Index;
  }
  ++FParamCount;
  XSQLVAR& V = Var(Index);
  V = XSQLVAR{};
  V.sqltype = SQL_TEXT + 1;
  V.sqlind = static_cast<int16_t*>(std::malloc(sizeof(int16_t)));
  *V.sqlind = -1;
  FInfo.push_back({true, FParamCount, Name});
  FOccurrences.push_back({Index});
  FFirstByName.emplace(NameKey(Name), Index);  // the first of a name only
  return Index;
}

void TSQLParams::AddFieldType(const String& Name, TOspreyFieldType FieldType, TScale Scale, Byte Precision) {
  SmallInt Code;
  Integer Size;
  switch (FieldType) {
    case uftNumeric:
      if (Precision < 5) {
        Code = 501, Size = 2;
      } else if (Precision < 8) {
        Code = 497, Size = 4;
      } else {
        Code = 581, Size = 8;
      }
      break;
    case uftChar:
    case uftVarchar:
    case uftCstring: Code = 453, Size = 0; break;
    case uftSmallint: Code = 501, Size = 2; break;
    case uftInteger: Code = 497, Size = 4; break;
    case uftQuad: Code = 551, Size = 8; break;
    case uftFloat: Code = 483, Size = 4; break;
    case uftDoublePrecision: Code = 481, Size = 8; break;
    case uftTimestamp: Code = 511, Size = 8; break;
    case uftBlob:
    case uftBlobId: Code = 521, Size = 8; break;
    case uftDate: Code = 571, Size = 4; break;
    case uftTime: Code = 561, Size = 4; break;
    case uftInt64: Code = 581, Size = 8; break;
    case uftBoolean: Code = SQL_BOOLEAN + 1, Size = 1; break;
    default: return;
  }
  SetFieldType(AddField(Name), Size, Code, FieldType == uftNumeric ? SmallInt(-Scale) : SmallInt(0));
}

void TSQLParams::ShareSettings(Word Index) {
  if (FInfo[Index].Name.empty()) return;
  for (Word i : FOccurrences[FInfo[Index].Identifier - 1]) {
    if (i == Index) continue;
    XSQLVAR& D = Var(i);
    const XSQLVAR& S = Var(Index);
    D.sqltype = S.sqltype;
    D.sqlscale = S.sqlscale;
    D.sqlsubtype = S.sqlsubtype;
    D.sqllen = S.sqllen;
    D.sqldata = S.sqldata;
    D.sqlind = S.sqlind;
    FInfo[i].Untyped = FInfo[Index].Untyped;
  }
}

void TSQLParams::SetFieldType(Word Index, Integer Size, SmallInt Code, SmallInt Scale) {
  CheckRange(Index);
  // The type the server gives an occurrence it only tests for null (the
  // first one of ":p IS NULL OR X = :p") yields to that of an occurrence
  // that carries the value, or of the value set, so that the value reaches
  // the server and no setter fails on a type that holds nothing.
  bool NullOnly = IsNullOnly(Var(Index)) && (Code & ~1) != SQL_NULL_TYPE;
  if (!FInfo[Index].Untyped && !NullOnly) return;
  if (Size > 32767) throw EOspreyConvertError(Format(EOsprey_VALUETOOLONG, {Size}));
  XSQLVAR& V = Var(Index);
  FInfo[Index].Untyped = false;
  V.sqltype = Code;
  V.sqlscale = Scale;
  V.sqllen = int16_t(std::max(Size, 0));
  // Varying text keeps its length word in front of the sqllen characters.
  Integer Bytes = Size + ((Code & ~1) == SQL_VARYING ? 2 : 0);
  std::free(V.sqldata);
  V.sqldata = Bytes > 0 ? static_cast<char*>(std::calloc(size_t(Bytes), 1)) : nullptr;
  ShareSettings(Index);
}

void TSQLParams::TakeDescription(Word Index, Integer Size, SmallInt Code, SmallInt Scale) {
  CheckRange(Index);
  for (Word i : FOccurrences[FInfo[Index].Identifier - 1]) FInfo[i].TypedByTruth = false;
  XSQLVAR& V = Var(Index);
  if (FInfo[Index].Untyped || IsNullOnly(V)) return SetFieldType(Index, Size, Code, Scale);
  const Word T = Word(V.sqltype) & ~Word(1);
  if ((Word(Code) & ~Word(1)) != SQL_BOOLEAN || V.sqlscale != 0 || (T != SQL_SHORT && T != SQL_LONG && T != SQL_INT64))
    return;
  const Int64 N = GetIsNull(Index) ? 0 : ReadInt(V, T);
  if (N != 0 && N != 1) return;  // no truth value: the server's refusal stands
  char* Data = static_cast<char*>(std::calloc(size_t(std::max(Size, 1)), 1));
  if (!Data) throw EOutOfMemory("Out of memory");
  Data[0] = char(N);
  std::free(V.sqldata);
  V.sqldata = Data;
  V.sqltype = SmallInt(SQL_BOOLEAN | 1);
  V.sqlscale = Scale;
  V.sqllen = int16_t(std::max(Size, 1));
  ShareSettings(Index);
}

bool TSQLParams::HoldsUndescribedTruths() const {
  return std::any_of(FInfo.begin(), FInfo.end(), [](const TParamInfo& I) { return I.TypedByTruth; });
}

bool TSQLParams::FindParam(const String& Name, Word& Index) const {
  auto It = FFirstByName.find(NameKey(Name));
  if (It == FFirstByName.end()) return false;
  Index = It->second;
  return true;
}

Word TSQLParams::GetFieldIndex(const String& Name) const {
  Word Index = 0;
  if (!FindParam(Name, Index)) throw Exception(Format(EOsprey_PARAMSTRNOTFOUND, {Name}));
  return Index;
}

Word TSQLParams::ByName(const String& Name) const {
  Word Index = 0;
  if (Name.empty() || !FindParam(Name, Index)) throw Exception(Format(EOsprey_PARAMSTRNOTFOUND, {Name}));
  return Index;
}

String TSQLParams::GetFieldName(Word Index) const {
  CheckRange(Index);
  return FInfo[Index].Name;
}

Word TSQLParams::GetIdentifier(Word Index) const {
  CheckRange(Index);
  return FInfo[Index].Identifier;
}

bool TSQLParams::GetUntyped(Word Index) const {
  CheckRange(Index);
  return FInfo[Index].Untyped;
}

TOspreyFieldType TSQLParams::GetFieldType(Word Index) const {
  CheckRange(Index);
  if (FInfo[Index].Untyped && GetIsNull(Index)) return uftUnKnown;
  return TSQLDA::GetFieldType(Index);
}

void TSQLParams::SetIsNull(Word Index, bool Value) {
  CheckRange(Index);
  if (Var(Index).sqlind) *Var(Index).sqlind = Value ? -1 : 0;
}

void TSQLParams::MarkNotNull(Word Index) { SetIsNull(Index, false); }

// ---------------------------------------------------------------------------
// Text storage
// ---------------------------------------------------------------------------
void TSQLParams::StoreBytes(Word Index, const void* Bytes, Integer Size, Integer Current) {
  XSQLVAR& V = Var(Index);
  // Same size: the data stays where every occurrence points.
  if (Size != Current || !V.sqldata) {
    char* P = static_cast<char*>(std::realloc(V.sqldata, size_t(std::max(Size, 4))));
    if (!P) throw EOutOfMemory("Out of memory");
    V.sqldata = P;
  }
  if (Size > 0) std::memcpy(V.sqldata, Bytes, size_t(Size));
}

void TSQLParams::EncodeString(SmallInt Code, Word Index, const String& Str) {
  XSQLVAR& V = Var(Index);
  Integer L = Integer(Str.size());
  // A length is 16-bit: varying text keeps two of its bytes for the length word.
  if (L > (Code == SQL_VARYING ? 32765 : 32767)) throw EOspreyConvertError(Format(EOsprey_VALUETOOLONG, {L}));
  if (Code == SQL_VARYING) {
    // sqllen counts the characters; the length word comes in front of them.
    String Data(2, '\0');
    Write<uint16_t>(Data.data(), uint16_t(L));
    Data += Str;
    StoreBytes(Index, Data.data(), L + 2, V.sqllen + 2);
    V.sqllen = int16_t(L);
  } else {
    StoreBytes(Index, Str.data(), L, V.sqllen);
    V.sqllen = int16_t(L);
  }
  ShareSettings(Index);
}

void TSQLParams::EncodeWideString(SmallInt Code, Word Index, const WideString& Str) {
  EncodeString(Code, Index, Utf16ToUtf8(Str));
}

// ---------------------------------------------------------------------------
// Setters
// ---------------------------------------------------------------------------
void TSQLParams::StoreFloat(Word Index, Extended Value) {
  XSQLVAR& V = Var(Index);
  Word T = Word(V.sqltype) & ~Word(1);
  if (V.sqlscale < 0) {
    if (T == SQL_DOUBLE) {
      Write<double>(V.sqldata, Fitting<double>(Value));
    } else if (T != SQL_INT64 && T != SQL_QUAD && T != SQL_LONG && T != SQL_SHORT) {
      JoinedCastError();
    } else {
      WriteWhole(V, T, RoundScaled(Value, Divisor(V.sqlscale)));
    }
    return;
  }
  if (T == SQL_INT64 || T == SQL_LONG || T == SQL_SHORT) {
    Extended Whole = std::truncl(Value);
    if (!(Whole >= -9223372036854775808.0L && Whole < 9223372036854775808.0L)) CastError();
    WriteWhole(V, T, Int64(Whole));
    return;
  }
  switch (T) {
    case SQL_BOOLEAN:
      if (Value != 0 && Value != 1) CastError();  // no other number is a truth value
      Write<uint8_t>(V.sqldata, Value != 0 ? 1 : 0);
      return;
    case SQL_TYPE_TIME: {
      // The time of day is the fraction's magnitude, before 1899-12-30 too.
      Extended F = std::fabs(Value - std::truncl(Value));
      Write<uint32_t>(V.sqldata, uint32_t(std::fmod(RoundEven(F * 864000000.0L), 864000000.0L)));
      return;
    }
    case SQL_TIMESTAMP: Write(V.sqldata, EncodeTimeStamp(TDateTime(Value))); return;
    case SQL_TYPE_DATE: Write<int32_t>(V.sqldata, EncodeSQLDate(TDateTime(Value))); return;
    case SQL_DOUBLE: Write<double>(V.sqldata, Fitting<double>(Value)); return;
    case SQL_FLOAT:
    case SQL_D_FLOAT: Write<float>(V.sqldata, Fitting<float>(Value)); return;
    default: CastError();
  }
}

void TSQLParams::StoreInteger(Word Index, Int64 Value) {
  XSQLVAR& V = Var(Index);
  Word T = Word(V.sqltype) & ~Word(1);
  bool Scaled = V.sqlscale < 0;
  if (T == SQL_DOUBLE) {
    Write<double>(V.sqldata, double(Value));
  } else if (!Scaled && (T == SQL_FLOAT || T == SQL_D_FLOAT)) {
    Write<float>(V.sqldata, float(Value));
  } else if (T == SQL_QUAD && !Scaled) {
    CastError();
  } else if (T == SQL_BOOLEAN && !Scaled) {
    if (Value != 0 && Value != 1) CastError();
    Write<uint8_t>(V.sqldata, Byte(Value));
  } else if (!WriteWhole(V, T, Scaled ? MulChecked(Value, Divisor(V.sqlscale)) : Value)) {
    Scaled ? JoinedCastError() : CastError();
  }
}

namespace {
bool IsText(Word T) { return T == SQL_TEXT || T == SQL_VARYING; }
// What an integer-valued setter holds, for the targets that tell them apart.
enum TIntKind { ikInteger, ikDate, ikTime, ikBoolean };
}  // namespace

#define KX_PARAM_TYPE(Index_) (Word(Var(Index_).sqltype) & ~Word(1))

void TSQLParams::SetFloatLike(Word Index, Extended Value, Integer Size, SmallInt Code) {
  SetFieldType(Index, Size, Code, 0);
  Word T = KX_PARAM_TYPE(Index);
  if (T == SQL_BOOLEAN && Code == 511) {
    CastError();  // a date names no truth value
  } else if (IsText(T) && Var(Index).sqlscale >= 0) {
    EncodeString(SmallInt(T), Index, Code == 511 ? DateTimeToStr(TDateTime(Value)) : FloatToStr(Value));
  } else {
    StoreFloat(Index, Value);
  }
  MarkNotNull(Index);
}

void TSQLParams::SetAsDouble(Word Index, Double Value) { SetFloatLike(Index, Value, 8, 481); }
void TSQLParams::SetAsSingle(Word Index, Single Value) { SetFloatLike(Index, Value, 4, 483); }
void TSQLParams::SetAsDateTime(Word Index, TDateTime Value) { SetFloatLike(Index, Value, 8, 511); }

void TSQLParams::SetAsCurrency(Word Index, Currency Value) {
  SetFieldType(Index, 8, 581, -4);
  XSQLVAR& V = Var(Index);
  Word T = KX_PARAM_TYPE(Index);
  Extended AsFloat = Extended(Value.Value) / 10000.0L;
  if (V.sqlscale < 0 && (T == SQL_INT64 || T == SQL_QUAD || T == SQL_LONG || T == SQL_SHORT)) {
    // Exact: count × D / 10 000, rounded half away from zero.
    Int64 D = Divisor(V.sqlscale);
    Int64 N;
    if (D >= 10000) {
      N = MulChecked(Value.Value, D / 10000);
    } else {
      Int64 Q = 10000 / D, R = Value.Value % Q;
      N = Value.Value / Q + (2 * std::llabs(R) >= Q ? (Value.Value < 0 ? -1 : 1) : 0);
    }
    WriteWhole(V, T, N);
  } else if (IsText(T) && V.sqlscale >= 0) {
    EncodeString(SmallInt(T), Index, FloatToStr(AsFloat));
  } else {
    StoreFloat(Index, AsFloat);
  }
  MarkNotNull(Index);
}

void TSQLParams::SetIntegerLike(Word Index, Int64 N, Integer Kind, Integer Size, SmallInt Code) {
  SetFieldType(Index, Size, Code, 0);
  XSQLVAR& V = Var(Index);
  Word T = Word(V.sqltype) & ~Word(1);
  if (V.sqlscale < 0) {
    StoreInteger(Index, N);
  } else if (T == SQL_BOOLEAN && (Kind == ikDate || Kind == ikTime)) {
    CastError();
  } else if (T == SQL_TYPE_TIME || T == SQL_TIMESTAMP || T == SQL_TYPE_DATE) {
    if (Kind == ikBoolean) CastError();
    if (T == SQL_TYPE_TIME) {
      Write<uint32_t>(V.sqldata, Kind == ikTime ? uint32_t(N) : 0u);
    } else if (T == SQL_TIMESTAMP) {
      Write(V.sqldata, Kind == ikTime ? EncodeTimeStampFromTime(Cardinal(N)) : EncodeTimeStampFromDays(N));
    } else {
      Write<int32_t>(V.sqldata, Kind == ikTime ? 0 : EncodeSQLDateFromDays(N));
    }
  } else if (IsText(T)) {
    String Text = Kind == ikDate   ? DateToStr(TDateTime(N))
                  : Kind == ikTime ? TimeToStr(N / 864000000.0)
                                   : IntToStr((long long)N);
    EncodeString(SmallInt(T), Index, Text);
  } else {
    StoreInteger(Index, N);
  }
  MarkNotNull(Index);
}

void TSQLParams::SetAsInteger(Word Index, Integer Value) { SetIntegerLike(Index, Value, ikInteger, 4, 497); }
void TSQLParams::SetAsSmallint(Word Index, SmallInt Value) { SetIntegerLike(Index, Value, ikInteger, 2, 501); }
void TSQLParams::SetAsInt64(Word Index, Int64 Value) { SetIntegerLike(Index, Value, ikInteger, 8, 581); }
void TSQLParams::SetAsDate(Word Index, Integer Value) { SetIntegerLike(Index, Value, ikDate, 4, 571); }
void TSQLParams::SetAsTime(Word Index, Cardinal Value) { SetIntegerLike(Index, Value, ikTime, 4, 561); }
void TSQLParams::SetAsBoolean(Word Index, bool Value) {
  CheckRange(Index);
  const bool Typing = FInfo[Index].Untyped || IsNullOnly(Var(Index));
  SetIntegerLike(Index, Value ? 1 : 0, ikBoolean, 2, 501);
  if (Typing) FInfo[Index].TypedByTruth = true;
}

void TSQLParams::SetAsString(Word Index, const String& Value) {
  SetFieldType(Index, Integer(Value.size()), 453, 0);
  XSQLVAR& V = Var(Index);
  Word T = KX_PARAM_TYPE(Index);
  if (IsText(T) && V.sqlscale >= 0) {
    EncodeString(SmallInt(T), Index, Value);
  } else if (T == SQL_BOOLEAN && V.sqlscale >= 0) {
    // The server's texts of the values, and the digits the getters of a Boolean give.
    String Text = Trim(Value);
    if (SameText(Text, "TRUE") || Text == "1") {
      Write<uint8_t>(V.sqldata, 1);
    } else if (SameText(Text, "FALSE") || Text == "0") {
      Write<uint8_t>(V.sqldata, 0);
    } else {
      CastError();
    }
  } else if (T == SQL_SHORT || T == SQL_LONG || T == SQL_INT64 || T == SQL_QUAD) {
    // Decimal text goes in exactly: no detour through a double.
    String Text = Trim(Value);
    if (FormatSettings.DecimalSeparator != '.') std::replace(Text.begin(), Text.end(), FormatSettings.DecimalSeparator, '.');
    Int64 N = 0;
    if (!ScaleDecimal(Text, V.sqlscale < 0 ? Divisor(V.sqlscale) : 1, V.sqlscale >= 0, N)) {
      StoreFloat(Index, StrToFloat(Value));  // any other form the framework reads
    } else {
      WriteWhole(V, T, N);
    }
  } else if (V.sqlscale >= 0 && T == SQL_TYPE_TIME) {
    StoreFloat(Index, StrToTime(Value));
  } else if (V.sqlscale >= 0 && T == SQL_TIMESTAMP) {
    StoreFloat(Index, StrToDateTime(Value));
  } else if (V.sqlscale >= 0 && T == SQL_TYPE_DATE) {
    StoreFloat(Index, StrToDate(Value));
  } else {
    StoreFloat(Index, StrToFloat(Value));
  }
  MarkNotNull(Index);
}

void TSQLParams::SetAsWideString(Word Index, const WideString& Value) { SetAsString(Index, Utf16ToUtf8(Value)); }

void TSQLParams::SetAsQuad(Word Index, const GDS_QUAD& Value) {
  SetFieldType(Index, 8, 551, 0);
  switch (KX_PARAM_TYPE(Index)) {
    case SQL_DOUBLE:
    case SQL_BLOB:
    case SQL_ARRAY:
    case SQL_QUAD:
    case SQL_INT64: Write(Var(Index).sqldata, Value); break;
    default: JoinedCastError();
  }
  SetIsNull(Index, Value.gds_quad_high == 0 && Value.gds_quad_low == 0);
}
#undef KX_PARAM_TYPE

}  // namespace kx
