// Text tables: a data file ("name.txt") and its schema file ("name.sch", an
// INI file) in the database's directory. While a text table is open its
// rows live in a table of the connection's temporary store named after the
// data file, so keys, filters, posts and batch moves work as on any table;
// a change is written back to the data file when it commits (at once
// outside a transaction), through a new file renamed over the old one.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>

#include "SysUtils.h"
#include "db/DBTables.h"
#include "db/DBTables.internal.h"

namespace vcl {

// Helpers of this unit, named apart so that no unit compiled with it meets them.
namespace texttable {

struct TTextField {
  String Name;
  TFieldType Type = ftString;
  Integer Width = 0, Decimals = 0, Offset = 0;
};

struct TTextSchema {
  bool Fixed = false;
  char Delimiter = '"';
  char Separator = ',';
  String CharSet = "ascii";
  std::vector<TTextField> Fields;
};

// The schema's name of a field type, its field type back, and the width a
// value of the type takes in a fixed-width file.
struct TTextType {
  const char* Name;
  TFieldType Type;
  Integer Width;
};
const TTextType TextTypes[] = {
    {"CHAR", ftString, 0},      {"BOOL", ftBoolean, 1},     {"SHORTINT", ftSmallint, 6},
    {"WORD", ftWord, 5},        {"LONGINT", ftInteger, 11}, {"BIGINT", ftLargeint, 20},
    {"FLOAT", ftFloat, 24},     {"MONEY", ftCurrency, 24},  {"BCD", ftBCD, 0},
    {"DATE", ftDate, 10},       {"TIME", ftTime, 12},       {"TIMESTAMP", ftDateTime, 23},
};

const TTextType* TextTypeOf(TFieldType T) {
  if (T == ftFixedChar || T == ftWideString) T = ftString;
  if (T == ftAutoInc) T = ftInteger;
  for (const TTextType& X : TextTypes)
    if (X.Type == T) return &X;
  return nullptr;
}

// A pending change of a text table of a database.
struct TTextPending {
  TDatabase* Db = nullptr;
  String Stored;             // the temporary table's name
  String DataPath, SchemaPath;
  String NewSchema;          // the schema of a table made in the transaction
  bool Dirty = false;        // rows changed
  bool Gone = false;         // deleted in the transaction
  bool Ready = false;        // its new files are written, for a commit to put in place
  String Text;               // the new data file's text, while Ready
};
// The text tables' state is shared by the databases of every thread.
std::recursive_mutex& TextMutex() {
  static std::recursive_mutex M;
  return M;
}
using TTextGuard = std::lock_guard<std::recursive_mutex>;

std::vector<TTextPending>& Pendings() {
  static std::vector<TTextPending> P;
  return P;
}
TTextPending NewPending(TDatabase* Db, const String& Stored, const String& DataPath, const String& SchemaPath) {
  TTextPending P;
  P.Db = Db;
  P.Stored = Stored;
  P.DataPath = DataPath;
  P.SchemaPath = SchemaPath;
  return P;
}
TTextPending* FindPending(TDatabase* Db, const String& Stored) {
  for (TTextPending& P : Pendings())
    if (P.Db == Db && SameText(P.Stored, Stored)) return &P;
  return nullptr;
}

[[noreturn]] void BadSchema(const String& Path, const String& Why) {
  EngineError(EngInvalidFieldValue, "schema file " + Path + ": " + Why);
}

bool ValidUtf8(const String& T) {
  size_t I = 0, N = T.size();
  while (I < N) {
    unsigned char C = static_cast<unsigned char>(T[I]);
    size_t More = C < 0x80 ? 0 : (C & 0xE0) == 0xC0 ? 1 : (C & 0xF0) == 0xE0 ? 2 : (C & 0xF8) == 0xF0 ? 3 : 9;
    if (More == 9 || C > 0xF4 || (More == 1 && C < 0xC2) || (More && I + More >= N)) return false;
    for (size_t K = 1; K <= More; ++K)
      if ((static_cast<unsigned char>(T[I + K]) & 0xC0) != 0x80) return false;
    if (More == 2) {
      unsigned char D = static_cast<unsigned char>(T[I + 1]);
      if ((C == 0xE0 && D < 0xA0) || (C == 0xED && D > 0x9F)) return false;  // overlong, surrogates
    }
    if (More == 3) {
      unsigned char D = static_cast<unsigned char>(T[I + 1]);
      if ((C == 0xF0 && D < 0x90) || (C == 0xF4 && D > 0x8F)) return false;  // overlong, beyond U+10FFFF
    }
    I += More + 1;
  }
  return true;
}

// Widths and offsets count characters (UTF-8 sequences), not bytes.
size_t CharCount(const String& T) {
  size_t N = 0;
  for (char C : T)
    if ((static_cast<unsigned char>(C) & 0xC0) != 0x80) ++N;
  return N;
}
// The byte position of character From of T (T.size() past its end).
size_t BytePos(const String& T, size_t From) {
  size_t I = 0;
  for (; I < T.size(); ++I)
    if ((static_cast<unsigned char>(T[I]) & 0xC0) != 0x80 && From-- == 0) return I;
  return I;
}
String CharSub(const String& T, size_t From, size_t Count) {
  size_t B = BytePos(T, From);
  if (B >= T.size()) return String();
  size_t E = B + BytePos(T.substr(B), Count);
  return T.substr(B, E - B);
}

// Text of a file that is not UTF-8 is taken as Windows-1252 (what other
// programs of the ANSI character sets write) and made UTF-8.
String FromAnsi(const String& T) {
  static const uint16_t High[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                    0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  String R;
  R.reserve(T.size() + T.size() / 8);
  for (char Ch : T) {
    unsigned char C = static_cast<unsigned char>(Ch);
    uint32_t U = C >= 0x80 && C < 0xA0 ? High[C - 0x80] : C;
    if (U < 0x80) {
      R += char(U);
    } else if (U < 0x800) {
      R += char(0xC0 | (U >> 6));
      R += char(0x80 | (U & 0x3F));
    } else {
      R += char(0xE0 | (U >> 12));
      R += char(0x80 | ((U >> 6) & 0x3F));
      R += char(0x80 | (U & 0x3F));
    }
  }
  return R;
}

// The text of a file as UTF-8 (a byte-order mark dropped).
bool ReadFile(const String& Path, String& Text) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) return false;
  std::ostringstream S;
  S << In.rdbuf();
  Text = S.str();
  if (Text.compare(0, 3, "\xEF\xBB\xBF") == 0) Text.erase(0, 3);
  if (!ValidUtf8(Text)) Text = FromAnsi(Text);
  return true;
}

// Writes Text to Path through a new file renamed over the old one, so that
// a failed write leaves the old file.
// The two steps: the new file, then the rename.
void WriteNew(const String& Path, const String& Text) {
  String Tmp = Path + ".new";
  std::ofstream Out(Tmp, std::ios::binary | std::ios::trunc);
  bool Made = Out.is_open();  // what stands in the way is not ours to remove
  Out.write(Text.data(), std::streamsize(Text.size()));
  Out.close();
  if (!Out) {
    if (Made) std::remove(Tmp.c_str());
    EngineError(EngGeneralSQL, "cannot write " + Path);
  }
}
void PutNew(const String& Path) {
  String Tmp = Path + ".new";
  if (std::rename(Tmp.c_str(), Path.c_str()) != 0) {
    std::remove(Tmp.c_str());
    EngineError(EngGeneralSQL, "cannot write " + Path);
  }
}
void WriteFileWhole(const String& Path, const String& Text) {
  WriteNew(Path, Text);
  PutNew(Path);
}

std::vector<String> Lines(const String& Text) {
  std::vector<String> R;
  size_t P = 0;
  while (P < Text.size()) {
    size_t E = Text.find('\n', P);
    if (E == String::npos) E = Text.size();
    String L = Text.substr(P, E - P);
    if (!L.empty() && L.back() == '\r') L.pop_back();
    R.push_back(L);
    P = E + 1;
  }
  return R;
}

TTextSchema ParseSchema(const String& Text, const String& Section, const String& Path) {
  TTextSchema S;
  // The values of the table's own section (or of the first one when none
  // has the table's name).
  std::vector<std::pair<String, String>> Values, First;
  int Where = 0;  // 0 before any section, 1 in the first, 2 in the table's, 3 elsewhere
  bool Found = false;
  for (const String& Raw : Lines(Text)) {
    String L = Trim(Raw);
    if (L.empty() || L[0] == ';') continue;
    if (L[0] == '[') {
      size_t E = L.find(']');
      String Name = L.substr(1, E == String::npos ? String::npos : E - 1);
      bool Mine = SameText(Name, Section) && !Found;
      Where = Mine ? 2 : Where == 0 ? 1 : 3;
      if (Mine) Found = true;
      continue;
    }
    // The value as written: a blank or a tab may be the separator.
    size_t Eq = Raw.find('=');
    if (Eq == String::npos) continue;
    std::pair<String, String> KV(Trim(Raw.substr(0, Eq)), Raw.substr(Eq + 1));
    if (Where == 2) Values.push_back(KV);
    else if (Where == 1) First.push_back(KV);
  }
  if (!Found) Values = First;
  for (auto& [Key, Value] : Values) {
    if (SameText(Key, "Filetype") || SameText(Key, "CharSet")) Value = Trim(Value);
    if (SameText(Key, "Filetype")) {
      String V = UpperCase(Trim(Value));
      if (V == "FIXED") S.Fixed = true;
      else if (V == "VARYING") S.Fixed = false;
      else BadSchema(Path, "Filetype must be FIXED or VARYING, not " + Value);
    } else if (SameText(Key, "Delimiter")) {
      if (Value.size() != 1) BadSchema(Path, "Delimiter must be one character");
      S.Delimiter = Value[0];
    } else if (SameText(Key, "Separator")) {
      if (Value.size() != 1) BadSchema(Path, "Separator must be one character");
      S.Separator = Value[0];
    } else if (SameText(Key, "CharSet")) {
      S.CharSet = Trim(Value);
    } else if (Key.size() > 5 && SameText(Key.substr(0, 5), "Field")) {
      // FieldN=Name,Type,Width,Decimals,Offset
      std::vector<String> Parts;
      size_t P = 0;
      while (true) {
        size_t C = Value.find(',', P);
        Parts.push_back(Trim(Value.substr(P, C == String::npos ? String::npos : C - P)));
        if (C == String::npos) break;
        P = C + 1;
      }
      if (Parts.size() < 3 || Parts[0].empty()) BadSchema(Path, Key + " needs a name, a type and a width");
      TTextField F;
      F.Name = Parts[0];
      const TTextType* T = nullptr;
      for (const TTextType& X : TextTypes)
        if (SameText(X.Name, Parts[1])) T = &X;
      if (!T) BadSchema(Path, Key + ": unknown type " + Parts[1]);
      F.Type = T->Type;
      F.Width = StrToIntDef(Parts[2], -1);
      F.Decimals = Parts.size() > 3 ? StrToIntDef(Parts[3], -1) : 0;
      F.Offset = Parts.size() > 4 ? StrToIntDef(Parts[4], -1) : 0;
      if (F.Width <= 0 || F.Decimals < 0 || F.Offset < 0) BadSchema(Path, Key + ": bad width, decimals or offset");
      size_t N = size_t(StrToIntDef(Key.substr(5), 0));
      if (N != S.Fields.size() + 1) BadSchema(Path, Key + " out of order");
      S.Fields.push_back(F);
    }
  }
  if (S.Fields.empty()) BadSchema(Path, "no fields for " + Section);
  if (S.Delimiter == S.Separator) BadSchema(Path, "Delimiter and Separator are the same");
  return S;
}

String SchemaText(const String& Section, const TTextSchema& S) {
  String R = "[" + Section + "]\r\nFiletype=" + (S.Fixed ? "FIXED" : "VARYING") + "\r\nDelimiter=" + S.Delimiter +
             "\r\nSeparator=" + S.Separator + "\r\nCharSet=" + S.CharSet + "\r\n";
  for (size_t I = 0; I < S.Fields.size(); ++I) {
    const TTextField& F = S.Fields[I];
    char Buf[64];
    std::snprintf(Buf, sizeof Buf, ",%d,%02d,%02d", int(F.Width), int(F.Decimals), int(F.Offset));
    R += "Field" + std::to_string(I + 1) + "=" + F.Name + "," + TextTypeOf(F.Type)->Name + Buf + "\r\n";
  }
  return R;
}

// The field definitions of a schema, for the temporary table.
void SchemaToDefs(const TTextSchema& S, TFieldDefs* Defs) {
  Defs->Clear();
  for (const TTextField& F : S.Fields) {
    TFieldDef* D = Defs->AddFieldDef();
    D->SetName(F.Name);
    D->SetDataType(F.Type);
    if (F.Type == ftString) D->SetSize(F.Width);
    if (F.Type == ftBCD) {
      D->SetPrecision(std::max<Integer>(1, F.Width - 2));
      D->SetSize(F.Decimals);
    }
  }
}

// Splits one line of a varying file into its values (null: none).
std::vector<std::optional<String>> SplitVarying(const String& L, const TTextSchema& S, size_t LineNo, const String& Path) {
  std::vector<std::optional<String>> R;
  size_t P = 0;
  while (true) {
    // Blanks around a delimited text (as in "1, 'Ann'") are not part of it.
    size_t Q = P;
    while (Q < L.size() && (L[Q] == ' ' || L[Q] == '\t') && L[Q] != S.Separator) ++Q;
    if (Q < L.size() && L[Q] == S.Delimiter) P = Q;
    if (P < L.size() && L[P] == S.Delimiter) {
      String V;
      ++P;
      bool Closed = false;
      while (P < L.size()) {
        if (L[P] == S.Delimiter) {
          if (P + 1 < L.size() && L[P + 1] == S.Delimiter) {
            V += S.Delimiter;
            P += 2;
            continue;
          }
          ++P;
          Closed = true;
          break;
        }
        V += L[P++];
      }
      if (!Closed) EngineError(EngInvalidFieldValue, Path + " line " + std::to_string(LineNo) + ": text not closed");
      R.emplace_back(V);
      while (P < L.size() && (L[P] == ' ' || L[P] == '\t') && L[P] != S.Separator) ++P;
      if (P < L.size() && L[P] != S.Separator)
        EngineError(EngInvalidFieldValue, Path + " line " + std::to_string(LineNo) + ": text goes on after its delimiter");
    } else {
      size_t E = L.find(S.Separator, P);
      String V = Trim(L.substr(P, E == String::npos ? String::npos : E - P));
      if (V.empty()) R.emplace_back(std::nullopt);
      else R.emplace_back(V);
      P = E == String::npos ? L.size() : E;
    }
    if (P >= L.size()) break;
    ++P;  // the separator
    if (P == L.size()) {
      R.emplace_back(std::nullopt);
      break;
    }
  }
  return R;
}

bool ParseBool(const String& V, bool& B) {
  String U = UpperCase(V);
  if (U == "T" || U == "TRUE" || U == "Y" || U == "YES" || U == "1") B = true;
  else if (U == "F" || U == "FALSE" || U == "N" || U == "NO" || U == "0") B = false;
  else return false;
  return true;
}

// Binds the text V of field F to parameter Param; false when V is not a
// value of the field's type.
bool BindText(sqlite3_stmt* St, int Param, const TTextField& F, const String& V) {
  switch (F.Type) {
    case ftString:
      sqlite3_bind_text(St, Param, V.data(), int(V.size()), SQLITE_TRANSIENT);
      return Integer(CharCount(V)) <= F.Width;
    case ftBoolean: {
      bool B;
      if (!ParseBool(V, B)) return false;
      sqlite3_bind_int(St, Param, B);
      return true;
    }
    case ftSmallint: case ftWord: case ftInteger: case ftLargeint: {
      Int64 X = 0;
      auto [End, Ec] = std::from_chars(V.data(), V.data() + V.size(), X);
      if (Ec != std::errc() || End != V.data() + V.size()) return false;
      if (F.Type == ftSmallint && (X < -32768 || X > 32767)) return false;
      if (F.Type == ftWord && (X < 0 || X > 65535)) return false;
      if (F.Type == ftInteger && (X < INT32_MIN || X > INT32_MAX)) return false;
      sqlite3_bind_int64(St, Param, X);
      return true;
    }
    case ftFloat: case ftCurrency: {
      char* End = nullptr;
      double X = std::strtod(V.c_str(), &End);
      if (End != V.c_str() + V.size()) return false;
      sqlite3_bind_double(St, Param, X);
      return true;
    }
    case ftBCD: {
      TBcd B;
      if (!engine::TextBcd(V, B)) return false;
      String T = engine::BcdText(B);
      sqlite3_bind_text(St, Param, T.data(), int(T.size()), SQLITE_TRANSIENT);
      return true;
    }
    case ftDate: case ftTime: case ftDateTime: {
      Integer I;
      double D;
      bool Ok = F.Type == ftDate   ? engine::ParseDate(V.c_str(), I)
                : F.Type == ftTime ? engine::ParseTime(V.c_str(), I)
                                   : engine::ParseDateTime(V.c_str(), D);
      if (!Ok) return false;
      sqlite3_bind_text(St, Param, V.data(), int(V.size()), SQLITE_TRANSIENT);
      return true;
    }
    default: return false;
  }
}

String ShortestDouble(double X) {
  char Buf[40];
  auto [End, Ec] = std::to_chars(Buf, Buf + sizeof Buf, X);
  return String(Buf, End);
}

// The text of a value of the temporary table, as the data file keeps it.
String ValueText(sqlite3_stmt* St, int Col, const TTextField& F) {
  switch (F.Type) {
    case ftBoolean: return sqlite3_column_int(St, Col) ? "T" : "F";
    case ftFloat: case ftCurrency: return ShortestDouble(sqlite3_column_double(St, Col));
    default: {
      const unsigned char* T = sqlite3_column_text(St, Col);
      return T ? String(reinterpret_cast<const char*>(T), size_t(sqlite3_column_bytes(St, Col))) : String();
    }
  }
}

// The data file's text of the rows of temporary table Stored (of row
// OnlyRow alone when it is not 0).
String DataText(TDatabase* Db, const String& Stored, const TTextSchema& S, const String& Path, Int64 OnlyRow = 0) {
  String Sql = "SELECT ";
  for (size_t I = 0; I < S.Fields.size(); ++I) Sql += (I ? ", " : "") + engine::QuoteName(S.Fields[I].Name);
  Sql += " FROM temp." + engine::QuoteName(Stored) + (OnlyRow ? " WHERE rowid = ?" : " ORDER BY rowid");
  sqlite3_stmt* St = Db->Prepare(Sql);
  if (OnlyRow) sqlite3_bind_int64(St, 1, OnlyRow);
  String Out;
  try {
    int Rc;
    while ((Rc = sqlite3_step(St)) == SQLITE_ROW) {
      String Line;
      for (size_t I = 0; I < S.Fields.size(); ++I) {
        const TTextField& F = S.Fields[I];
        bool Null = sqlite3_column_type(St, int(I)) == SQLITE_NULL;
        String V = Null ? String() : ValueText(St, int(I), F);
        // A value the file's layout cannot keep would come back otherwise.
        if (V.find_first_of("\r\n") != String::npos ||
            (!S.Fixed && F.Type != ftString && V.find_first_of(String{S.Separator, S.Delimiter}) != String::npos))
          EngineError(EngInvalidFieldValue, Path + ": " + F.Name + " \"" + V + "\" cannot be kept in this text file");
        if (S.Fixed) {
          size_t Chars = CharCount(V);
          if (Integer(Chars) > F.Width)
            EngineError(EngInvalidFieldValue, Path + ": " + F.Name + " \"" + V + "\" is wider than " + std::to_string(F.Width));
          size_t LineChars = CharCount(Line);
          if (Integer(LineChars) < F.Offset) Line.append(size_t(F.Offset) - LineChars, ' ');
          bool Right = F.Type != ftString && !Null;
          String Pad(size_t(F.Width) - Chars, ' ');
          Line += Right ? Pad + V : V + Pad;
        } else {
          if (I) Line += S.Separator;
          if (F.Type == ftString && !Null) {
            Line += S.Delimiter;
            for (char C : V) {
              if (C == S.Delimiter) Line += C;
              Line += C;
            }
            Line += S.Delimiter;
          } else {
            Line += V;
          }
        }
      }
      if (S.Fixed) {
        while (!Line.empty() && Line.back() == ' ') Line.pop_back();
      }
      Out += Line + "\r\n";
    }
    if (Rc != SQLITE_DONE) Db->RaiseSQLite(Rc, Stored);
  } catch (...) {
    sqlite3_finalize(St);
    throw;
  }
  sqlite3_finalize(St);
  return Out;
}

bool TempTableExists(TDatabase* Db, const String& Stored) {
  sqlite3_stmt* St = Db->Prepare("SELECT 1 FROM sqlite_temp_schema WHERE type = 'table' AND name = ? COLLATE NOCASE");
  sqlite3_bind_text(St, 1, Stored.c_str(), -1, SQLITE_TRANSIENT);
  bool R = sqlite3_step(St) == SQLITE_ROW;
  sqlite3_finalize(St);
  return R;
}

void MakeTempTable(TDatabase* Db, const String& Stored, const TTextSchema& S) {
  TFieldDefs Defs(nullptr);
  SchemaToDefs(S, &Defs);
  String Sql = "CREATE TEMP TABLE " + engine::QuoteName(Stored) + " (";
  for (Integer I = 0; I < Defs.Count(); ++I)
    Sql += (I ? ", " : "") + engine::QuoteName(Defs.Items(I)->Name()) + " " + engine::DeclOfType(Defs.Items(I));
  Db->Execute("DROP TABLE IF EXISTS temp." + engine::QuoteName(Stored));
  Db->Execute(Sql + ")");
}

String SectionOf(const String& DataPath) { return ChangeFileExt(ExtractFileName(DataPath), ""); }

// What each data file was after this program's last write to it, while
// its rows stay open: a row added behind all others is then appended to
// the file in place, without writing every row again. A file another
// program changed or put in its place since differs in its size, device,
// inode, modification or change time (nanoseconds where the file system
// keeps them; the change time cannot be set back by a program), or in the
// last bytes this program wrote, which are read back before each append:
// a change of the same size made within one tick of the file system's
// clock keeps every time as it was, and is still seen when it touches the
// end of the file, which is also where the append relies on a whole last
// line. (A change of the same size, within the same tick, to bytes before
// the last ones stays unseen: seeing it would mean reading the whole file
// before every append.)
//
// The state belongs to the database that wrote: another database of the
// program holds rows of its own for the file (read before that write, or
// kept by a transaction rolled back), so a file it wrote last does not end
// in this database's rows, and this database writes every row instead of
// appending to the other one's file.
struct TWrittenFile {
  static constexpr size_t TailSize = 256;
  const TDatabase* Writer = nullptr;
  std::uintmax_t Size = 0;
  dev_t Dev = 0;
  ino_t Ino = 0;
  struct timespec Modified {};
  struct timespec Changed {};
  String Tail;  // the file's last bytes (up to TailSize) as written
  static TWrittenFile Of(const TDatabase* Writer, const struct stat& St, String Tail) {
    TWrittenFile W;
    W.Writer = Writer;
    W.Size = std::uintmax_t(St.st_size);
    W.Dev = St.st_dev;
    W.Ino = St.st_ino;
    W.Modified = St.st_mtim;
    W.Changed = St.st_ctim;
    if (Tail.size() > TailSize) Tail.erase(0, Tail.size() - TailSize);
    W.Tail = std::move(Tail);
    return W;
  }
  bool Is(const struct stat& St) const {
    auto Same = [](const struct timespec& A, const struct timespec& B) {
      return A.tv_sec == B.tv_sec && A.tv_nsec == B.tv_nsec;
    };
    return S_ISREG(St.st_mode) && std::uintmax_t(St.st_size) == Size && St.st_dev == Dev && St.st_ino == Ino &&
           Same(St.st_mtim, Modified) && Same(St.st_ctim, Changed);
  }
  // True when the file open as Fd ends in the bytes written last.
  bool EndsAsWritten(int Fd) const {
    if (Tail.empty()) return Size == 0;
    String Now(Tail.size(), '\0');
    size_t Got = 0;
    const off_t From = off_t(Size - Tail.size());
    while (Got < Now.size()) {
      ssize_t N = ::pread(Fd, Now.data() + Got, Now.size() - Got, From + off_t(Got));
      if (N < 0 && errno == EINTR) continue;
      if (N <= 0) return false;
      Got += size_t(N);
    }
    return Now == Tail;
  }
};
std::map<String, TWrittenFile>& WrittenFiles() {
  static std::map<String, TWrittenFile> W;
  return W;
}
// Notes Path as just written whole with Text by Db (forgotten when the file
// found there is not of its size).
void NoteWritten(const TDatabase* Db, const String& Path, const String& Text) {
  struct stat St {};
  if (::stat(Path.c_str(), &St) == 0 && S_ISREG(St.st_mode) && std::uintmax_t(St.st_size) == Text.size())
    WrittenFiles()[Path] =
        TWrittenFile::Of(Db, St, Text.substr(Text.size() - std::min(Text.size(), TWrittenFile::TailSize)));
  else
    WrittenFiles().erase(Path);
}

// Writes row Row, just added behind every other row of Stored, as the
// file's last line, appended in place; a write that fails cuts the file
// back to what it was and raises. The line goes to the file in one write:
// a program that dies while appending leaves the line whole or not at all
// (no half line for the next open to refuse; only a kill in the moment the
// kernel copies a line spanning two pages of the file can cut it); a write the file takes only
// part of (it is full, or may grow no more) is cut back and not carried on,
// as the program could die between the two parts. False when the file must
// be written from all rows: this database did not write it last, another
// program changed it or put another file in its place, the row is not the
// last, or something stands where a whole write puts its new file (which
// that write then reports).
bool AppendRow(TDatabase* Db, const String& Stored, const String& DataPath, const String& SchemaPath, Int64 Row) {
  auto It = WrittenFiles().find(DataPath);
  if (It == WrittenFiles().end() || It->second.Writer != Db) return false;
  struct stat St {};
  if (::stat(DataPath.c_str(), &St) != 0 || !It->second.Is(St)) return false;
  const std::uintmax_t Size = It->second.Size;
  std::error_code Ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(DataPath + ".new", Ec))) return false;
  sqlite3_stmt* Max = Db->Prepare("SELECT max(rowid) FROM temp." + engine::QuoteName(Stored));
  bool IsLast = sqlite3_step(Max) == SQLITE_ROW && sqlite3_column_int64(Max, 0) == Row;
  sqlite3_finalize(Max);
  if (!IsLast) return false;
  String SchemaSource;
  if (!ReadFile(SchemaPath, SchemaSource)) EngineError(EngNoSuchTable, "the schema file " + SchemaPath + " is missing");
  TTextSchema S = ParseSchema(SchemaSource, SectionOf(DataPath), SchemaPath);
  String Line = DataText(Db, Stored, S, DataPath, Row);
  const int Fd = ::open(DataPath.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
  if (Fd < 0) EngineError(EngGeneralSQL, "cannot write " + DataPath);
  // The file opened is the one checked above (not one put in its place
  // since), and still ends in the bytes written last.
  struct stat Opened {};
  if (::fstat(Fd, &Opened) != 0 || !It->second.Is(Opened) || !It->second.EndsAsWritten(Fd)) {
    ::close(Fd);
    return false;
  }
  ssize_t N;
  do N = ::write(Fd, Line.data(), Line.size());
  while (N < 0 && errno == EINTR);  // interrupted before a byte was written
  bool Written = N == ssize_t(Line.size());
  // The file as this write left it, for the next append to know it by.
  struct stat After {};
  bool Known = Written && ::fstat(Fd, &After) == 0 && std::uintmax_t(After.st_size) == Size + Line.size();
  if (Written && ::close(Fd) != 0) {
    // The file system reported the write lost only now.
    Written = false;
    std::filesystem::resize_file(DataPath, Size, Ec);
  } else if (!Written) {
    // Nothing of the line stays behind: the file is as it was.
    if (N > 0 && ::ftruncate(Fd, off_t(Size)) != 0) std::filesystem::resize_file(DataPath, Size, Ec);
    ::close(Fd);
  }
  if (!Written) {
    WrittenFiles().erase(DataPath);
    EngineError(EngGeneralSQL, "cannot write " + DataPath);
  }
  if (Known) It->second = TWrittenFile::Of(Db, After, It->second.Tail + Line);
  else WrittenFiles().erase(DataPath);
  return true;
}

// Writes what is pending for P (puts its new files in place when Ready).
void Flush(TTextPending& P) {
  if (P.Ready) {
    P.Ready = false;
    WrittenFiles().erase(P.DataPath);
    if (!P.NewSchema.empty()) PutNew(P.SchemaPath);
    PutNew(P.DataPath);
    if (TempTableExists(P.Db, P.Stored)) NoteWritten(P.Db, P.DataPath, P.Text);
    P.Text.clear();
    return;
  }
  if (P.Gone) {
    WrittenFiles().erase(P.DataPath);
    std::remove(P.DataPath.c_str());
    std::remove(P.SchemaPath.c_str());
    return;
  }
  String SchemaSource = P.NewSchema;
  if (SchemaSource.empty() && !ReadFile(P.SchemaPath, SchemaSource))
    EngineError(EngNoSuchTable, "the schema file " + P.SchemaPath + " is missing");
  TTextSchema S = ParseSchema(SchemaSource, SectionOf(P.DataPath), P.SchemaPath);
  String Data = TempTableExists(P.Db, P.Stored) ? DataText(P.Db, P.Stored, S, P.DataPath) : String();
  if (!P.NewSchema.empty()) WriteFileWhole(P.SchemaPath, P.NewSchema);
  WrittenFiles().erase(P.DataPath);
  WriteFileWhole(P.DataPath, Data);
  if (TempTableExists(P.Db, P.Stored)) NoteWritten(P.Db, P.DataPath, Data);
}

}  // namespace texttable

// A rolled-back transaction takes the temporary tables it made with it:
// open text tables that had theirs made in it read their files again.
struct TTextAccess {
  static void Restore(TDatabase* Db) {
    if (!Db->Connected()) return;
    for (Integer I = 0; I < Db->DataSetCount(); ++I) {
      auto* T = dynamic_cast<TTable*>(Db->DataSets(I));
      if (!T || !T->Active() || T->TableType() != ttASCII || texttable::TempTableExists(Db, T->StoredName())) continue;
      try {
        T->OpenText();
      } catch (EDatabaseError&) {
        // The file cannot be read now: the dataset closes when it reads again.
      }
    }
  }
};

namespace engine {

void TextTablesUnprepared(TDatabase* Db) {
  texttable::TTextGuard Guard(texttable::TextMutex());
  for (texttable::TTextPending& P : texttable::Pendings())
    if (P.Db == Db && P.Ready) {
      P.Ready = false;
      P.Text.clear();
      if (!P.NewSchema.empty()) std::remove((P.SchemaPath + ".new").c_str());
      std::remove((P.DataPath + ".new").c_str());
    }
}

void TextTablesPrepare(TDatabase* Db) {
  texttable::TTextGuard Guard(texttable::TextMutex());
  try {
    for (texttable::TTextPending& P : texttable::Pendings()) {
      if (P.Db != Db || P.Gone) continue;
      String SchemaSource = P.NewSchema;
      if (SchemaSource.empty() && !texttable::ReadFile(P.SchemaPath, SchemaSource))
        EngineError(EngNoSuchTable, "the schema file " + P.SchemaPath + " is missing");
      texttable::TTextSchema S = texttable::ParseSchema(SchemaSource, texttable::SectionOf(P.DataPath), P.SchemaPath);
      String Data = texttable::TempTableExists(Db, P.Stored) ? texttable::DataText(Db, P.Stored, S, P.DataPath) : String();
      if (!P.NewSchema.empty()) texttable::WriteNew(P.SchemaPath, P.NewSchema);
      try {
        texttable::WriteNew(P.DataPath, Data);
      } catch (...) {
        if (!P.NewSchema.empty()) std::remove((P.SchemaPath + ".new").c_str());
        throw;
      }
      P.Ready = true;
      P.Text = std::move(Data);
    }
  } catch (...) {
    TextTablesUnprepared(Db);
    throw;
  }
}

void TextTablesCommitted(TDatabase* Db, bool KeepFailed) {
  texttable::TTextGuard Guard(texttable::TextMutex());
  auto& All = texttable::Pendings();
  std::vector<texttable::TTextPending> Mine;
  for (size_t I = 0; I < All.size();)
    if (All[I].Db == Db) {
      Mine.push_back(All[I]);
      All.erase(All.begin() + std::ptrdiff_t(I));
    } else {
      ++I;
    }
  std::exception_ptr First;
  for (texttable::TTextPending& P : Mine) {
    try {
      texttable::Flush(P);
    } catch (...) {
      if (!First) First = std::current_exception();
      P.Ready = false;
      P.Text.clear();
      if (KeepFailed) All.push_back(P);
    }
  }
  if (First) std::rethrow_exception(First);
}

TTextSavepoint::TTextSavepoint(TDatabase* Db, bool On) : FDb(Db), FOn(On) {
  if (FOn) FDb->Execute("SAVEPOINT kx_text_write");
}

TTextSavepoint::~TTextSavepoint() {
  if (FOn) sqlite3_exec(FDb->Handle(), "ROLLBACK TO kx_text_write; RELEASE kx_text_write", nullptr, nullptr, nullptr);
}

void TTextSavepoint::Release() {
  if (!FOn) return;
  FOn = false;
  FDb->Execute("RELEASE kx_text_write");
}

void TextTablesDropped(TDatabase* Db) {
  texttable::TTextGuard Guard(texttable::TextMutex());
  std::erase_if(texttable::Pendings(), [Db](const texttable::TTextPending& P) { return P.Db == Db; });
  // A connection that closed wrote its last (a database made later at the
  // same address must not take its writes for its own).
  if (!Db->Connected())
    std::erase_if(texttable::WrittenFiles(), [Db](const auto& W) { return W.second.Writer == Db; });
  TTextAccess::Restore(Db);
}

}  // namespace engine

String TTable::TextPath(const char* Ext) {
  String Name = FTableName;
  if (ExtractFileExt(Name).empty()) Name += ".txt";
  if (Name[0] != '/') {  // a relative name: in the database's directory
    String Dir = ExtractFileDir(Db()->FileName());
    if (!Dir.empty()) Name = IncludeTrailingPathDelimiter(Dir) + Name;
  }
  return Ext ? ChangeFileExt(Name, Ext) : Name;
}

bool TTable::TextExists() {
  texttable::TTextGuard Guard(texttable::TextMutex());
  if (texttable::TTextPending* P = texttable::FindPending(Db(), StoredName())) return !P->Gone;
  return FileExists(TextPath()) && FileExists(TextPath(".sch"));
}

void TTable::OpenText() {
  texttable::TTextGuard Guard(texttable::TextMutex());
  TDatabase* D = Db();
  String Stored = StoredName();
  // Another open dataset of the database, or a change not yet written,
  // holds the rows already.
  texttable::TTextPending* Pending = texttable::FindPending(D, Stored);
  if (Pending && Pending->DataPath != TextPath())
    EngineError(EngTableLocked, FTableName + ": a text table of the same name in another folder is in use");
  bool InUse = Pending != nullptr;
  for (Integer I = 0; I < D->DataSetCount(); ++I) {
    auto* T = dynamic_cast<TTable*>(D->DataSets(I));
    if (!T || T == this || !T->Active() || T->TableType() != ttASCII || !SameText(T->StoredName(), Stored)) continue;
    // The rows of one temporary table stand for one file only.
    if (T->TextPath() != TextPath())
      EngineError(EngTableLocked, FTableName + ": a text table of the same name in another folder is open");
    InUse = true;
  }
  if (InUse && texttable::TempTableExists(D, Stored)) return;
  String DataPath = TextPath(), SchemaPath = TextPath(".sch");
  String SchemaSource, Data;
  if (!texttable::ReadFile(SchemaPath, SchemaSource)) EngineError(EngNoSuchTable, FTableName + ": no schema file " + SchemaPath);
  if (!texttable::ReadFile(DataPath, Data)) EngineError(EngNoSuchTable, FTableName + ": no data file " + DataPath);
  texttable::WrittenFiles().erase(DataPath);
  texttable::TTextSchema S = texttable::ParseSchema(SchemaSource, texttable::SectionOf(DataPath), SchemaPath);
  // The rows go in in one step: a bad line leaves no half-read table.
  D->Execute("SAVEPOINT kx_text_open");
  sqlite3_stmt* Ins = nullptr;
  try {
    texttable::MakeTempTable(D, Stored, S);
    String Sql = "INSERT INTO temp." + engine::QuoteName(Stored) + " VALUES (";
    for (size_t I = 0; I < S.Fields.size(); ++I) Sql += I ? ", ?" : "?";
    Ins = D->Prepare(Sql + ")");
    std::vector<String> All = texttable::Lines(Data);
    for (size_t L = 0; L < All.size(); ++L) {
      const String& Line = All[L];
      if (Trim(Line).empty()) continue;
      std::vector<std::optional<String>> Values;
      if (S.Fixed) {
        size_t End = 0;
        for (const texttable::TTextField& F : S.Fields) {
          String V = Trim(texttable::CharSub(Line, size_t(F.Offset), size_t(F.Width)));
          if (V.empty()) Values.emplace_back(std::nullopt);
          else Values.emplace_back(V);
          End = std::max(End, size_t(F.Offset + F.Width));
        }
        // Text behind the last field would be lost at the next write.
        if (!Trim(texttable::CharSub(Line, End, Line.size())).empty())
          EngineError(EngInvalidFieldValue, DataPath + " line " + std::to_string(L + 1) + ": text behind the last field");
      } else {
        Values = texttable::SplitVarying(Line, S, L + 1, DataPath);
      }
      if (Values.size() != S.Fields.size())
        EngineError(EngInvalidFieldValue, DataPath + " line " + std::to_string(L + 1) + ": " +
                                              std::to_string(Values.size()) + " values for " +
                                              std::to_string(S.Fields.size()) + " fields");
      for (size_t I = 0; I < Values.size(); ++I) {
        if (!Values[I]) {
          sqlite3_bind_null(Ins, int(I + 1));
        } else if (!texttable::BindText(Ins, int(I + 1), S.Fields[I], *Values[I])) {
          EngineError(EngInvalidFieldValue, DataPath + " line " + std::to_string(L + 1) + ": " + S.Fields[I].Name +
                                                " cannot be \"" + *Values[I] + "\"");
        }
      }
      int Rc = sqlite3_step(Ins);
      sqlite3_reset(Ins);
      if (Rc != SQLITE_DONE) D->RaiseSQLite(Rc, FTableName);
    }
    sqlite3_finalize(Ins);
    Ins = nullptr;
    D->Execute("RELEASE kx_text_open");
  } catch (...) {
    if (Ins) sqlite3_finalize(Ins);
    sqlite3_exec(D->Handle(), "ROLLBACK TO kx_text_open; RELEASE kx_text_open", nullptr, nullptr, nullptr);
    throw;
  }
}

void TTable::CloseText() {
  texttable::TTextGuard Guard(texttable::TextMutex());
  TDatabase* D = FDatabase;
  if (!D || !D->Connected()) return;
  String Stored = StoredName();
  if (texttable::FindPending(D, Stored)) return;
  for (Integer I = 0; I < D->DataSetCount(); ++I) {
    auto* T = dynamic_cast<TTable*>(D->DataSets(I));
    if (T && T != this && T->Active() && T->TableType() == ttASCII && SameText(T->StoredName(), Stored)) return;
  }
  // Read afresh at the next open (another program may change the file).
  texttable::WrittenFiles().erase(TextPath());
  sqlite3_exec(D->Handle(), ("DROP TABLE IF EXISTS temp." + engine::QuoteName(Stored)).c_str(), nullptr, nullptr, nullptr);
}

void TTable::TextChanged(Int64 Row, bool Appended) {
  texttable::TTextGuard Guard(texttable::TextMutex());
  TDatabase* D = Db();
  String Stored = StoredName();
  texttable::TTextPending* P = texttable::FindPending(D, Stored);
  if (Row && D->InTransaction()) {
    // A value the file cannot keep is refused now (the caller's savepoint
    // takes the row back), not when the commit comes to write it.
    String SchemaSource = P ? P->NewSchema : String();
    if (SchemaSource.empty() && !texttable::ReadFile(TextPath(".sch"), SchemaSource))
      EngineError(EngNoSuchTable, FTableName + ": no schema file " + TextPath(".sch"));
    String DataPath = TextPath();
    texttable::DataText(D, Stored, texttable::ParseSchema(SchemaSource, texttable::SectionOf(DataPath), TextPath(".sch")),
                        DataPath, Row);
  }
  if (Appended && !P && !D->InTransaction() && texttable::AppendRow(D, Stored, TextPath(), TextPath(".sch"), Row))
    return;
  if (!P) {
    texttable::Pendings().push_back(texttable::NewPending(D, Stored, TextPath(), TextPath(".sch")));
    P = &texttable::Pendings().back();
  }
  P->Dirty = true;
  // Outside a transaction the caller's savepoint takes a failed change back.
  if (!D->InTransaction()) engine::TextTablesCommitted(D, false);
}

void TTable::EmptyText() {
  texttable::TTextGuard Guard(texttable::TextMutex());
  TDatabase* D = Db();
  if (!TextExists()) EngineError(EngNoSuchTable, FTableName);
  // Rows another dataset holds go too; without one the file is written empty.
  if (texttable::TempTableExists(D, StoredName())) D->Execute("DELETE FROM temp." + engine::QuoteName(StoredName()));
  TextChanged();
}

void TTable::CreateText() {
  texttable::TTextGuard Guard(texttable::TextMutex());
  if (FIndexDefs->Count() > 0) EngineNotBuilt("Indexes on text tables");
  TDatabase* D = OpenDatabase();
  FDatabaseHold Hold(this, D);
  if (TextExists()) EngineError(EngTableExists, FTableName);
  texttable::TTextSchema S;
  Integer Offset = 0;
  for (Integer I = 0; I < FieldDefs()->Count(); ++I) {
    TFieldDef* Def = FieldDefs()->Items(I);
    const texttable::TTextType* T = texttable::TextTypeOf(Def->DataType());
    // (An auto-increment field would stay empty: a text file counts nothing.)
    if (!T || Def->DataType() == ftAutoInc)
      EngineError(EngInvalidFieldType, Def->Name() + " (" + FieldTypeNames[Def->DataType()] + ") in a text table");
    if (Def->Name().find_first_of(",\r\n[]=") != String::npos || Trim(Def->Name()) != Def->Name())
      EngineError(EngInvalidFieldValue, "a text table cannot have a field named \"" + Def->Name() + "\"");
    texttable::TTextField F;
    F.Name = Def->Name();
    F.Type = T->Type;
    F.Width = T->Type == ftString ? std::max<Integer>(1, Def->Size())
              : T->Type == ftBCD  ? std::max<Integer>(1, Def->Precision()) + 2
                                  : T->Width;
    F.Decimals = T->Type == ftBCD ? Def->Size() : 0;
    F.Offset = Offset;
    Offset += F.Width;
    S.Fields.push_back(F);
  }
  String Section = texttable::SectionOf(TextPath());
  String Schema = texttable::SchemaText(Section, S);
  String Stored = StoredName();
  std::erase_if(texttable::Pendings(), [&](const texttable::TTextPending& P) { return P.Db == D && SameText(P.Stored, Stored); });
  texttable::TTextPending P = texttable::NewPending(D, Stored, TextPath(), TextPath(".sch"));
  P.NewSchema = Schema;
  P.Dirty = true;
  if (D->InTransaction()) {
    // Made in the transaction's temporary table; the files follow at commit.
    texttable::MakeTempTable(D, Stored, S);
    texttable::Pendings().push_back(P);
  } else {
    texttable::Flush(P);
  }
}

void TTable::DeleteText() {
  texttable::TTextGuard Guard(texttable::TextMutex());
  TDatabase* D = OpenDatabase();
  FDatabaseHold Hold(this, D);
  if (!TextExists()) EngineError(EngNoSuchTable, FTableName);
  // Another database's copy of the rows would write the file back.
  CheckNoOtherUse("delete the table", false);
  String Stored = StoredName();
  D->Execute("DROP TABLE IF EXISTS temp." + engine::QuoteName(Stored));
  std::erase_if(texttable::Pendings(), [&](const texttable::TTextPending& P) { return P.Db == D && SameText(P.Stored, Stored); });
  texttable::TTextPending P = texttable::NewPending(D, Stored, TextPath(), TextPath(".sch"));
  P.Gone = true;
  if (D->InTransaction()) texttable::Pendings().push_back(P);
  else texttable::Flush(P);
  D->TableChanged(Stored, this);
}

}  // namespace vcl
