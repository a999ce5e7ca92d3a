// Text, line, SQL and INI routines; resources, text files and folders.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "KxZEBUtils.h"
#include "Masks.h"
#include "SysUtils.internal.h"

namespace kx {

VCL_CLASS(EKxNotSupported, EQuillException)

void KxNotSupported(const String& Routine, const String& Why) {
  throw EKxNotSupported(Routine + " is not available on this system: " + Why);
}

namespace {

// Byte offsets of the characters of S, plus S.size() at the end. Stray
// continuation bytes at the very start make a character of their own (they
// must not fall outside every character and be lost).
std::vector<size_t> CharStarts(const String& S) {
  std::vector<size_t> Starts;
  for (size_t I = 0; I < S.size(); ++I)
    if (I == 0 || (static_cast<unsigned char>(S[I]) & 0xC0) != 0x80) Starts.push_back(I);
  Starts.push_back(S.size());
  return Starts;
}

Integer CharLength(const String& S) { return Integer(CharStarts(S).size()) - 1; }

bool IsWordByte(unsigned char C) { return C >= 0x80 || std::isalnum(C) || C == '_'; }

String ListItem(TStrings* L, Integer I) { return L && I < L->Count() ? L->Get(I) : String(); }

}  // namespace

namespace {

// The key a caseless comparison (AnsiSameText) gives the character at S[I],
// I moved past it; Valid false for a byte that starts no well-formed
// character.
char32_t RasKey(const String& S, size_t& I, bool& Valid) {
  const unsigned char B = static_cast<unsigned char>(S[I]);
  Valid = true;
  if (B < 0x80) {
    ++I;
    return B >= 'A' && B <= 'Z' ? char32_t(B + 32) : char32_t(B);
  }
  char32_t C;
  I += vcl::detail::DecodeUtf8(S.data(), S.size(), I, C, Valid);
  return Valid ? vcl::detail::FoldCp(C) : 0x110000 + C;
}

// Whether the characters of S from I on have the keys Keys; End is then
// just past them.
bool RasMatchAt(const String& S, size_t I, const std::vector<char32_t>& Keys, size_t& End) {
  bool Valid;
  for (char32_t K : Keys) {
    if (I >= S.size() || RasKey(S, I, Valid) != K) return false;
  }
  End = I;
  return true;
}

bool RasWellFormed(const String& S) {
  bool Valid = true;
  for (size_t I = 0; I < S.size() && Valid;) RasKey(S, I, Valid);
  return Valid;
}

// The replacement character by character with AnsiSameText, for a text
// that is no well-formed UTF-8 (whose characters, counted by their lead
// bytes, are not those the comparison reads).
String RasByCharacters(const String& S, const std::vector<String>& W, const std::vector<String>& Ph) {
  std::vector<Integer> WLen;
  for (const String& Wd : W) WLen.push_back(CharLength(Wd));
  const std::vector<size_t> Starts = CharStarts(S);
  const Integer N = Integer(Starts.size()) - 1;
  String Out;
  Integer P = 0;
  while (P < N) {
    bool Hit = false;
    for (size_t K = 0; K < W.size() && !Hit; ++K) {
      if (WLen[K] == 0 || P + WLen[K] > N) continue;
      const String Piece = S.substr(Starts[size_t(P)], Starts[size_t(P + WLen[K])] - Starts[size_t(P)]);
      if (AnsiSameText(Piece, W[K])) {
        Out += Ph[K];
        P += WLen[K];
        Hit = true;
      }
    }
    if (!Hit) {
      Out.append(S, Starts[size_t(P)], Starts[size_t(P + 1)] - Starts[size_t(P)]);
      ++P;
    }
  }
  return Out;
}

}  // namespace

String ReplaceAllStrings(const String& S, TStrings* Words, TStrings* Phrases) {
  if (!Words || Words->Count() == 0) return S;
  std::vector<String> W, Ph;
  for (Integer I = 0; I < Words->Count(); ++I) {
    W.push_back(Words->Get(I));
    Ph.push_back(ListItem(Phrases, I));
  }
  if (!RasWellFormed(S)) return RasByCharacters(S, W, Ph);
  // A well-formed text is read once: at each character every word's keys
  // are compared with the keys of the text there, as AnsiSameText compares
  // them, without making strings (a mismatch mostly shows at the first key).
  std::vector<std::vector<char32_t>> Keys(W.size());
  for (size_t K = 0; K < W.size(); ++K) {
    bool Valid;
    for (size_t I = 0; I < W[K].size();) Keys[K].push_back(RasKey(W[K], I, Valid));
  }
  String Out;
  Out.reserve(S.size());
  size_t I = 0, Kept = 0;  // S[Kept, I) is text still to be copied
  while (I < S.size()) {
    bool Valid, Hit = false;
    size_t Next = I, End = I;
    const char32_t First = RasKey(S, Next, Valid);
    for (size_t K = 0; K < W.size() && !Hit; ++K) {
      if (Keys[K].empty() || Keys[K][0] != First || !RasMatchAt(S, I, Keys[K], End)) continue;
      Out.append(S, Kept, I - Kept);
      Out += Ph[K];
      I = Kept = End;
      Hit = true;
    }
    if (!Hit) I = Next;
  }
  Out.append(S, Kept, String::npos);
  return Out;
}

String ReplaceStrings(const String& S, Integer PosBeg, Integer Len, TStrings* Words, TStrings* Phrases,
                      Integer& NewSelStart) {
  // Positions far past the text stay where they are: the sum is kept in
  // the integer's range rather than wrapped.
  NewSelStart = Integer(std::min<Int64>(Int64(PosBeg) + std::max(Len, 0), MaxInt));
  const std::vector<size_t> Starts = CharStarts(S);
  const Integer N = Integer(Starts.size()) - 1;
  if (!Words || PosBeg < 1 || PosBeg > N + 1 || Len < 0 || Int64(PosBeg) - 1 + Len > N) return S;
  Integer First = PosBeg - 1, Last = PosBeg - 1 + Len;  // character range [First, Last)
  if (Len == 0) {
    while (First > 0 && IsWordByte(static_cast<unsigned char>(S[Starts[size_t(First - 1)]]))) --First;
    if (First == Last) return S;
  }
  const size_t B = Starts[size_t(First)], E = Starts[size_t(Last)];
  const String Word = S.substr(B, E - B);
  for (Integer I = 0; I < Words->Count(); ++I) {
    if (!AnsiSameText(Words->Get(I), Word)) continue;
    const String Phrase = ListItem(Phrases, I);
    NewSelStart = First + 1 + CharLength(Phrase);
    return S.substr(0, B) + Phrase + S.substr(E);
  }
  return S;
}

Integer CountOfLines(const String& S) {
  Integer Lines = 0;
  size_t I = 0;
  while (I < S.size()) {
    ++Lines;
    while (I < S.size() && S[I] != '\r' && S[I] != '\n') ++I;
    if (I < S.size() && S[I] == '\r') {
      ++I;
      if (I < S.size() && S[I] == '\n') ++I;
    } else if (I < S.size()) {
      ++I;
    }
  }
  return Lines;
}

void DeleteEmptyLines(TStrings* Lines) {
  if (!Lines) return;
  Lines->BeginUpdate();
  try {
    for (Integer I = Lines->Count() - 1; I >= 0; --I)
      if (Trim(Lines->Get(I)).empty()) Lines->Delete(I);
  } catch (...) {
    Lines->EndUpdate();
    throw;
  }
  Lines->EndUpdate();
}

namespace {

// A keyword of a statement at the outermost level: where it starts and
// which it is.
struct TClause {
  size_t Pos;
  String Word;
};

// The keywords of Text outside brackets, quotes and comments, in order.
std::vector<TClause> TopLevelWords(const String& Text) {
  std::vector<TClause> Found;
  Integer Depth = 0;
  size_t I = 0;
  while (I < Text.size()) {
    char C = Text[I];
    if (C == '\'' || C == '"' || C == '`') {
      size_t J = I + 1;
      while (J < Text.size()) {
        if (Text[J] == C) {
          if (J + 1 < Text.size() && Text[J + 1] == C) {
            J += 2;
            continue;
          }
          break;
        }
        ++J;
      }
      I = J + 1;
    } else if (C == '-' && I + 1 < Text.size() && Text[I + 1] == '-') {
      while (I < Text.size() && Text[I] != '\n') ++I;
    } else if (C == '/' && I + 1 < Text.size() && Text[I + 1] == '*') {
      size_t J = Text.find("*/", I + 2);
      I = J == String::npos ? Text.size() : J + 2;
    } else if (C == '[') {  // a bracketed name
      size_t J = Text.find(']', I + 1);
      I = J == String::npos ? Text.size() : J + 1;
    } else if (C == ';') {  // the end of the statement
      if (Depth <= 0) Found.push_back({I, ";"});
      ++I;
    } else if (C == '(') {
      ++Depth, ++I;
    } else if (C == ')') {
      --Depth, ++I;
    } else if (IsWordByte(static_cast<unsigned char>(C))) {
      size_t J = I;
      while (J < Text.size() && IsWordByte(static_cast<unsigned char>(Text[J]))) ++J;
      if (Depth == 0) Found.push_back({I, UpperCase(Text.substr(I, J - I))});
      I = J;
    } else {
      ++I;
    }
  }
  return Found;
}

// Whether the end of Text lies inside a line comment ("--" outside quotes
// and block comments, with no line break after it).
bool EndsInLineComment(const String& Text) {
  size_t I = 0;
  while (I < Text.size()) {
    char C = Text[I];
    if (C == '\'' || C == '"' || C == '`') {
      size_t J = Text.find(C, I + 1);
      if (J == String::npos) return false;
      I = J + 1;
    } else if (C == '/' && I + 1 < Text.size() && Text[I + 1] == '*') {
      size_t J = Text.find("*/", I + 2);
      if (J == String::npos) return false;
      I = J + 2;
    } else if (C == '-' && I + 1 < Text.size() && Text[I + 1] == '-') {
      size_t J = Text.find('\n', I);
      if (J == String::npos) return true;
      I = J + 1;
    } else {
      ++I;
    }
  }
  return false;
}

// A clause that follows the WHERE clause. Only words after the statement's
// FROM (or WHERE) count: before it, "plan", "rows" or "limit" name columns.
bool EndsWhere(const String& W) {
  return W == "GROUP" || W == "HAVING" || W == "ORDER" || W == "UNION" || W == "LIMIT" || W == "PLAN" ||
         W == "ROWS" || W == "WINDOW" || W == "INTERSECT" || W == "EXCEPT" || W == "FOR" || W == "OFFSET" ||
         W == "FETCH";
}

}  // namespace

void SQLAddWhere(TStrings* SQL, const String& Where) {
  if (!SQL || Trim(Where).empty()) return;
  String Text = SQL->Text();
  while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r')) Text.pop_back();
  const std::vector<TClause> Words = TopLevelWords(Text);
  size_t WherePos = String::npos, EndPos = Text.size();
  bool InTables = false;
  for (const TClause& C : Words) {
    if (C.Word == "FROM") InTables = true;
    if (WherePos == String::npos && C.Word == "WHERE") {
      WherePos = C.Pos + 5;
      InTables = true;
    } else if (C.Word == ";" || (InTables && EndsWhere(C.Word))) {
      EndPos = C.Pos;
      break;
    }
  }
  const String Cond = Trim(Where);
  String Result;
  if (WherePos != String::npos) {
    String Old = Trim(Text.substr(WherePos, EndPos - WherePos));
    String Tail = Text.substr(EndPos);
    bool TailOnOwnLine = EndPos > 0 && EndPos < Text.size() && Text[EndPos - 1] == '\n';
    if (EndsInLineComment(Old)) Old += "\n";
    Result = Text.substr(0, WherePos) + " (" + Old + ") and (" + Cond + ")" +
             (Tail.empty() || Tail[0] == ';' ? "" : TailOnOwnLine ? "\n" : " ") + Tail;
  } else {
    String Head = Text.substr(0, EndPos);
    String Tail = Text.substr(EndPos);
    while (!Head.empty() && (Head.back() == ' ' || Head.back() == '\t')) Head.pop_back();
    bool OwnLine = Head.empty() || Head.back() == '\n' || EndsInLineComment(Head);
    if (!Head.empty() && Head.back() == '\n') Head.pop_back();
    Result = Head + (OwnLine ? "\n" : " ") + "where " + Cond +
             (Tail.empty() || Tail[0] == ';' ? "" : OwnLine ? "\n" : " ") + Tail;
  }
  SQL->SetText(Result);
}

bool IniReadSection(const String& IniFileName, const String& Section, TStrings* Lines) {
  if (Lines) Lines->Clear();
  if (!FileExists(IniFileName)) return false;
  std::unique_ptr<TStringList> File(new TStringList);
  File->SetText(LoadTextFile(IniFileName));
  // A section head as the platform's INI files take it: '[' first, the
  // name up to the last ']' (a comment after it is no part of the name).
  auto IsHead = [](const String& T) { return !T.empty() && T.front() == '['; };
  auto HeadName = [](const String& T) {
    size_t Close = T.rfind(']');
    return Trim(Close == String::npos || Close == 0 ? T.substr(1) : T.substr(1, Close - 1));
  };
  Integer I = 0;
  for (; I < File->Count(); ++I) {
    String L = Trim(File->Get(I));
    if (IsHead(L) && AnsiSameText(HeadName(L), Section)) break;
  }
  if (I >= File->Count()) return false;
  std::vector<String> Found;
  for (++I; I < File->Count(); ++I) {
    String L = File->Get(I);
    if (IsHead(Trim(L))) break;
    Found.push_back(L);
  }
  while (!Found.empty() && Trim(Found.back()).empty()) Found.pop_back();
  if (Lines) Lines->AddStrings(Found);
  return true;
}

void PrepareIniSection(TStrings* Lines) {
  if (!Lines) return;
  std::vector<String> Kept;
  for (Integer I = 0; I < Lines->Count(); ++I) {
    String L = Trim(Lines->Get(I));
    if (L.empty() || L.front() == ';' || L.front() == '#') continue;
    size_t Eq = L.find('=');
    if (Eq != String::npos) L = Trim(L.substr(0, Eq)) + "=" + Trim(L.substr(Eq + 1));
    Kept.push_back(L);
  }
  Lines->BeginUpdate();
  Lines->Clear();
  Lines->AddStrings(Kept);
  Lines->EndUpdate();
}

// ---------------------------------------------------------------------------
// Resources
// ---------------------------------------------------------------------------

PResourceId ResourceTypeId(const String& ResType) {
  static const std::pair<const char*, int> Known[] = {
      {"CURSOR", 1}, {"BITMAP", 2}, {"ICON", 3}, {"MENU", 4}, {"DIALOG", 5}, {"STRING", 6}, {"FONTDIR", 7},
      {"FONT", 8}, {"ACCELERATOR", 9}, {"RCDATA", 10}, {"MESSAGETABLE", 11}, {"GROUP_CURSOR", 12},
      {"GROUP_ICON", 14}, {"VERSION", 16}};
  String T = UpperCase(Trim(ResType));
  if (T.rfind("RT_", 0) == 0) T = T.substr(3);
  for (const auto& K : Known)
    if (T == K.first) return MAKEINTRESOURCE(K.second);
  if (T.size() > 1 && T[0] == '#') {
    Integer N = 0;
    if (TryStrToInt(T.substr(1), N) && N > 0 && N < 0x10000) return MAKEINTRESOURCE(N);
  }
  return nullptr;  // a type name of its own: the caller passes the text
}

std::string LZExpandData(const std::string& Data) {
  static const unsigned char Magic[8] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};
  if (Data.size() < 14 || std::memcmp(Data.data(), Magic, 8) != 0 || Data[8] != 'A')
    KxNotSupported("LZ expansion", "the data is not in the LZ expander's format (no SZDD header)");
  const auto* In = reinterpret_cast<const unsigned char*>(Data.data());
  const uint32_t Size = uint32_t(In[10]) | uint32_t(In[11]) << 8 | uint32_t(In[12]) << 16 | uint32_t(In[13]) << 24;
  std::string Out;
  Out.reserve(std::min<size_t>(Size, Data.size() * 8));
  unsigned char Window[4096];
  std::memset(Window, ' ', sizeof Window);
  unsigned Pos = 4096 - 16;
  size_t I = 14;
  while (I < Data.size() && Out.size() < Size) {
    unsigned Control = In[I++];
    for (int Bit = 0; Bit < 8 && I < Data.size() && Out.size() < Size; ++Bit) {
      if (Control & (1u << Bit)) {
        unsigned char C = In[I++];
        Out.push_back(char(C));
        Window[Pos] = C;
        Pos = (Pos + 1) & 4095;
      } else {
        if (I + 1 >= Data.size()) break;
        unsigned From = In[I] | ((In[I + 1] & 0xF0u) << 4);
        unsigned Count = (In[I + 1] & 0x0Fu) + 3;
        I += 2;
        for (unsigned K = 0; K < Count && Out.size() < Size; ++K) {
          unsigned char C = Window[(From + K) & 4095];
          Out.push_back(char(C));
          Window[Pos] = C;
          Pos = (Pos + 1) & 4095;
        }
      }
    }
  }
  if (Out.size() != Size) throw EReadError("The LZ-compressed data ends before its stated size");
  return Out;
}

namespace {

bool FindRes(const char* ResName, const char* ResType, std::string& Bytes) {
  if (!ResName || !ResType) return false;
  PResourceId Type = IS_INTRESOURCE(ResType) ? ResType : ResourceTypeId(ResType);
  if (!Type) Type = ResType;
  const void* Data = nullptr;
  size_t Size = 0;
  if (!FindResourceData(Type, ResName, Data, Size)) return false;
  Bytes.assign(static_cast<const char*>(Data), Size);
  return true;
}

// Refuses a name that no file can be written to, before anything is written.
void CheckWritableName(const String& Routine, const String& FileName) {
  if (FileName.empty()) throw EInOutError(Routine + ": the file name is empty");
  if (DirectoryExists(FileName)) throw EInOutError(Routine + ": \"" + FileName + "\" is a folder, not a file");
  String Dir = ExtractFileDir(FileName);
  if (!Dir.empty() && !DirectoryExists(Dir))
    throw EInOutError(Routine + ": the folder \"" + Dir + "\" does not exist");
}

// Writes Bytes to FileName through a new file that then takes its place.
void WriteWhole(const String& Routine, const String& FileName, const std::string& Bytes) {
  CheckWritableName(Routine, FileName);
  String Target = FileName;
  char Resolved[PATH_MAX];
  if (realpath(FileName.c_str(), Resolved)) {
    Target = Resolved;  // through symbolic links
  } else {
    // A link to a file that is not there yet: the file it names is made,
    // and the link stays a link.
    struct stat Link {};
    for (int Hops = 0; lstat(Target.c_str(), &Link) == 0 && S_ISLNK(Link.st_mode); ++Hops) {
      ssize_t N = Hops < 40 ? readlink(Target.c_str(), Resolved, sizeof Resolved - 1) : -1;
      if (N < 0) throw EInOutError(Routine + ": cannot follow the link \"" + FileName + "\"");
      String To(Resolved, size_t(N));
      String LinkDir = ExtractFileDir(Target);
      Target = !To.empty() && To[0] == '/' ? To : LinkDir.empty() ? To : IncludeTrailingPathDelimiter(LinkDir) + To;
    }
    if (Target != FileName) CheckWritableName(Routine, Target);
  }
  struct stat Old {};
  const bool Existed = stat(Target.c_str(), &Old) == 0;
  // The new file takes the old one's place, so only a plain file is
  // replaced: a pipe or a device is no file to put text into this way.
  if (Existed && !S_ISREG(Old.st_mode))
    throw EInOutError(Routine + ": \"" + FileName + "\" is not a regular file");
  // A file that may not be written stays as it is.
  if (Existed && access(Target.c_str(), W_OK) != 0)
    throw EInOutError(Routine + ": cannot write \"" + FileName + "\": " + SysErrorMessage(errno));
  // A short name of its own beside the target, so that a target name near
  // the system's limit still gets one.
  const String TargetDir = ExtractFileDir(Target);
  String Temp = (TargetDir.empty() ? String() : IncludeTrailingPathDelimiter(TargetDir)) + ".~kx-XXXXXX";
  std::vector<char> Name(Temp.begin(), Temp.end());
  Name.push_back('\0');
  int Fd = mkstemp(Name.data());
  if (Fd < 0)
    throw EInOutError(Routine + ": cannot write \"" + FileName + "\": " + SysErrorMessage(errno));
  auto Fail = [&](int Err) {
    close(Fd);
    unlink(Name.data());
    throw EInOutError(Routine + ": cannot write \"" + FileName + "\": " + SysErrorMessage(Err));
  };
  size_t Done = 0;
  while (Done < Bytes.size()) {
    ssize_t N = write(Fd, Bytes.data() + Done, Bytes.size() - Done);
    if (N < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    Done += size_t(N);
  }
  if (fchmod(Fd, Existed ? (Old.st_mode & 07777) : (0666 & ~[] {
        mode_t M = umask(0);
        umask(M);
        return M;
      }())) != 0)
    Fail(errno);
  // The file keeps its owner as well, where the system lets us give it.
  if (Existed && fchown(Fd, Old.st_uid, Old.st_gid) != 0) {
  }
  // On the disk before it takes the old file's place: a crash just after
  // the rename must not leave an empty file where the old one was.
  if (fsync(Fd) != 0) Fail(errno);
  if (close(Fd) != 0) {
    int Err = errno;
    unlink(Name.data());
    throw EInOutError(Routine + ": cannot write \"" + FileName + "\": " + SysErrorMessage(Err));
  }
  if (rename(Name.data(), Target.c_str()) != 0) {
    int Err = errno;
    unlink(Name.data());
    throw EInOutError(Routine + ": cannot write \"" + FileName + "\": " + SysErrorMessage(Err));
  }
}

}  // namespace

bool ResSaveToFileEx(HINST, const char* ResName, const char* ResType, bool Compressed, const String& FileName) {
  CheckWritableName("ResSaveToFile", FileName);
  std::string Bytes;
  if (!FindRes(ResName, ResType, Bytes)) return false;
  if (Compressed) Bytes = LZExpandData(Bytes);
  WriteWhole("ResSaveToFile", FileName, Bytes);
  return true;
}

bool ResSaveToFile(const String& ResName, const String& ResType, bool Compressed, const String& FileName) {
  return ResSaveToFileEx(0, ResName.c_str(), ResType.c_str(), Compressed, FileName);
}

bool ResSaveToString(HINST, const String& ResName, const String& ResType, String& Text) {
  std::string Bytes;
  if (!FindRes(ResName.c_str(), ResType.c_str(), Bytes)) return false;
  Text = Bytes;
  return true;
}

// ---------------------------------------------------------------------------
// Text files and folders
// ---------------------------------------------------------------------------

void SaveTextFile(const String& FileName, const String& Text) { WriteWhole("SaveTextFile", FileName, Text); }

namespace {

Integer ListFolder(const String& Folder, bool Folders, const String& Mask, TStrings* List) {
  if (List) List->Clear();
  DIR* D = opendir((Folder.empty() ? String(".") : Folder).c_str());
  if (!D) return errno;
  std::vector<String> Masks;
  for (size_t S = 0; S <= Mask.size();) {
    size_t E = Mask.find(';', S);
    if (E == String::npos) E = Mask.size();
    String M = Trim(Mask.substr(S, E - S));
    if (!M.empty()) Masks.push_back(M);
    S = E + 1;
  }
  std::vector<String> Names;
  const String Base = IncludeTrailingPathDelimiter(Folder.empty() ? String(".") : Folder);
  while (dirent* E = readdir(D)) {
    String Name = E->d_name;
    if (Name == "." || Name == "..") continue;
    struct stat St {};
    if (stat((Base + Name).c_str(), &St) != 0) continue;  // a dangling link names nothing
    if (S_ISDIR(St.st_mode) != Folders) continue;
    bool Match = Masks.empty();
    for (const String& M : Masks)
      if (MatchesMask(Name, M)) Match = true;
    if (Match) Names.push_back(Name);
  }
  closedir(D);
  std::sort(Names.begin(), Names.end());
  if (List) List->AddStrings(Names);
  return 0;
}

}  // namespace

Integer ReadFolder(const String& Folder, const String& Mask, TStrings* FileList) {
  return ListFolder(Folder, false, Mask, FileList);
}

Integer ReadFolders(const String& Folder, TStrings* FolderList) { return ListFolder(Folder, true, "", FolderList); }

}  // namespace kx
