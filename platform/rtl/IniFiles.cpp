/*
 * Reads and writes INI files while keeping comments, blank lines and unknown text as they were.
 * TIniDocument holds the file as lines grouped by section and marks those that are key entries.
 * TCustomIniFile converts numbers, dates and binary data to and from strings through the virtual
 * ReadString and WriteString. TMemIniFile edits the document in memory and touches the disk again
 * only in UpdateFile or a reloading Rename. TIniFile checks the file before each access, reloads
 * it if it changed and saves after each edit. Both save through a temporary file that is renamed
 * over the target.
 */
#include "IniFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Classes.Lists.h"
#include "Classes.Streams.h"
#include "IniFiles.internal.h"
#include "SysUtils.h"

namespace vcl {

// ---------------------------------------------------------------------------
// File helpers
// ---------------------------------------------------------------------------
namespace detail {

// A missing file has its own result, so callers can treat it as empty while other failures can
// raise. Error holds the errno value and is 0 on success.
TReadResult ReadWholeFile(const String& Path, String& Data, int& Error) {
  Data.clear();
  Error = 0;
  int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0) {
    Error = errno;
    return Error == ENOENT ? TReadResult::Missing : TReadResult::Failed;
  }
  struct stat St;
  // A directory can be opened read-only, so it is caught here and reported as EISDIR.
  if (::fstat(Fd, &St) == 0 && S_ISDIR(St.st_mode)) {
    ::close(Fd);
    Error = EISDIR;
    return TReadResult::Failed;
  }
  char Buf[65536];
  for (;;) {
    ssize_t N = ::read(Fd, Buf, sizeof Buf);
    if (N == 0) break;
    if (N < 0) {
      // A signal interrupted the read before any data arrived, so it is simply repeated.
      if (errno == EINTR) continue;
      Error = errno;
      ::close(Fd);
      // A partly read file must not pass for a whole one.
      Data.clear();
      return TReadResult::Failed;
    }
    Data.append(Buf, size_t(N));
  }
  ::close(Fd);
  return TReadResult::Ok;
}

// Returns 0 or an errno value. The data goes to a new file beside the target, is flushed and then
// renamed over it, so a reader sees either the old content or the new, never half of it. The
// temporary file must be in the target's directory because rename cannot cross file systems.
int WriteFileAtomically(const String& Path, const String& Data, mode_t NewMode) {
  String Target = Path;
  struct stat St;
  if (::lstat(Path.c_str(), &St) == 0 && S_ISLNK(St.st_mode)) {
    // Replacing the link itself would cut it loose from the file it names.
    if (char* Real = ::realpath(Path.c_str(), nullptr)) {
      Target = Real;
      std::free(Real);
    }
  }
  const bool Exists = ::stat(Target.c_str(), &St) == 0;
  if (Exists && S_ISDIR(St.st_mode)) return EISDIR;

  static std::atomic<unsigned> Counter{0};
  String Temp;
  int Fd = -1;
  for (int Attempt = 0; Fd < 0; ++Attempt) {
    Temp = Target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(Counter.fetch_add(1));
    // O_EXCL refuses a name that exists, in which case the next counter value is tried. Other
    // errors, or more than a hundred collisions, end the attempt. The file starts with the
    // target's permissions, so its content is not open to more users while it is written.
    Fd = ::open(Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, Exists ? (St.st_mode & 0777) : NewMode);
    if (Fd < 0 && (errno != EEXIST || Attempt > 100)) return errno;
  }
  // For errors while the descriptor is open. Callers pass errno by value, so close and unlink
  // cannot change the code that is returned.
  auto Fail = [&](int Err) {
    ::close(Fd);
    ::unlink(Temp.c_str());
    return Err;
  };
  // The umask may have removed bits from the mode given to open, so the old file's mode is set
  // again in full.
  if (Exists) ::fchmod(Fd, St.st_mode & 07777);
  // write may accept only part of the data, so the loop continues from what is done.
  for (size_t Done = 0; Done < Data.size();) {
    ssize_t N = ::write(Fd, Data.data() + Done, Data.size() - Done);
    if (N < 0) {
      if (errno == EINTR) continue;
      return Fail(errno);
    }
    Done += size_t(N);
  }
  // The content must be on disk before the rename. Otherwise a crash could leave the target's name
  // on an incomplete file.
  if (::fsync(Fd) != 0) return Fail(errno);
  // close can report a late write error. Fail is not used from here on because the descriptor must
  // not be closed twice.
  if (::close(Fd) != 0) {
    int Err = errno;
    ::unlink(Temp.c_str());
    return Err;
  }
  if (::rename(Temp.c_str(), Target.c_str()) != 0) {
    int Err = errno;
    ::unlink(Temp.c_str());
    return Err;
  }
  // Flushing the directory makes the rename itself last through a crash. The new file is already
  // in place, so a failure here is not reported.
  String Dir = ExtractFileDir(Target);
  int DirFd = ::open(Dir.empty() ? "." : Dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (DirFd >= 0) {
    ::fsync(DirFd);
    ::close(DirFd);
  }
  return 0;
}

}  // namespace detail

// ---------------------------------------------------------------------------
// The document: the file's lines, with entries understood
// ---------------------------------------------------------------------------
class TIniDocument {
 public:
  // Comments, blank lines and unreadable lines keep IsEntry false and are written back from Text.
  struct TLine {
    String Text;  // as in the file
    bool IsEntry = false;
    String Key, Value;  // trimmed, for entries
  };
  struct TSection {
    String Name;
    // The header line as read, so its spacing and anything after the bracket are kept.
    String Header;
    std::vector<TLine> Lines;
  };

  bool CaseSensitive = false;
  // Set by changes to the content. TIniFile::Save skips writing when it is false.
  bool Modified = false;

  // Counts as a change, so Modified becomes true and Parse has to reset it. CaseSensitive is a
  // setting, not content, and stays.
  void Clear() {
    FProlog.clear();
    FSections.clear();
    FBom = false;
    FLineBreak = "\n";
    Modified = true;
  }

  void Parse(const String& Text) {
    Clear();
    size_t Start = 0;
    // The UTF-8 byte order mark is remembered and put back by Text, and left out of the first
    // line, where it would hide a section header.
    if (Text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
      FBom = true;
      Start = 3;
    }
    size_t FirstBreak = Text.find('\n', Start);
    // The first line break decides the style for the whole file, so a file with mixed breaks is
    // saved with one kind.
    if (FirstBreak != String::npos && FirstBreak > Start && Text[FirstBreak - 1] == '\r') FLineBreak = "\r\n";
    std::vector<String> Lines;
    // A break at the end of the text starts no further line: "a\nb\n" and "a\nb" both give two
    // lines.
    while (Start < Text.size()) {
      size_t End = Text.find('\n', Start);
      if (End == String::npos) End = Text.size();
      size_t Len = End - Start;
      if (Len > 0 && Text[Start + Len - 1] == '\r') --Len;
      Lines.push_back(Text.substr(Start, Len));
      Start = End + 1;
    }
    ParseLines(Lines);
    Modified = false;
  }

  // Adds to what is there, so callers clear the document first. Lines before the first header go
  // to the prolog and are never entries, even with a '=' in them.
  void ParseLines(const std::vector<String>& Lines) {
    TSection* Current = nullptr;
    for (const String& Raw : Lines) {
      String T = Trim(Raw);
      if (!T.empty() && T[0] == '[') {
        size_t Close = T.rfind(']');
        // Without a closing bracket the rest of the line is the name: "[Main" gives "Main".
        String Name = Trim(Close == String::npos || Close == 0 ? T.substr(1) : T.substr(1, Close - 1));
        // A repeated section continues the first one: its lines are added there and its second
        // header is dropped.
        Current = Find(Name);
        if (!Current) {
          FSections.push_back(TSection{Name, Raw, {}});
          // push_back may move all sections in memory, so the pointer is taken afresh after it.
          Current = &FSections.back();
        }
        continue;
      }
      TLine L;
      L.Text = Raw;
      size_t Eq = T.find('=');
      // Finding a '=' also ensures that T is not empty, so T[0] can be read.
      if (Current && Eq != String::npos && T[0] != ';' && T[0] != '#') {
        // The first '=' separates: "Path = a=b" gives the key "Path" and the value "a=b". With
        // nothing before the '=', the line is kept as plain text.
        L.Key = Trim(T.substr(0, Eq));
        L.Value = Trim(T.substr(Eq + 1));
        L.IsEntry = !L.Key.empty();
      }
      if (Current)
        Current->Lines.push_back(std::move(L));
      else
        FProlog.push_back(Raw);
    }
  }

  std::vector<String> Lines() const {
    std::vector<String> Out(FProlog);
    for (auto& S : FSections) {
      Out.push_back(S.Header);
      for (auto& L : S.Lines) Out.push_back(L.Text);
    }
    return Out;
  }

  // Each line gets a break, so a file whose last line had none gains one when saved.
  String Text() const {
    String Out = FBom ? "\xEF\xBB\xBF" : "";
    for (auto& L : Lines()) {
      Out += L;
      Out += FLineBreak;
    }
    return Out;
  }

  bool Same(const String& A, const String& B) const { return CaseSensitive ? A == B : SameText(A, B); }

  // The pointer is valid only until a section is added or removed.
  TSection* Find(const String& Name) {
    for (auto& S : FSections)
      if (Same(S.Name, Name)) return &S;
    return nullptr;
  }

  const TLine* FindEntry(const String& Section, const String& Key) {
    TSection* S = Find(Section);
    if (!S) return nullptr;
    for (auto& L : S->Lines)
      if (L.IsEntry && Same(L.Key, Key)) return &L;
    return nullptr;
  }

  void Write(const String& Section, const String& Key, const String& Value) {
    TSection* S = Find(Section);
    if (!S) {
      // keep sections apart with a blank line
      if (!EndsWithBlank()) AppendBlank();
      FSections.push_back(TSection{Section, "[" + Section + "]", {}});
      S = &FSections.back();
    }
    // The line keeps the value's outer spaces, but Value is trimmed, so a read now gives the same
    // as a read after reloading.
    TLine NewLine{Key + "=" + Value, true, Key, Trim(Value)};
    for (auto& L : S->Lines)
      if (L.IsEntry && Same(L.Key, Key)) {
        // Compared before the move empties NewLine. Writing 5 over "Size=5" changes nothing, while
        // over "Size = 5" it changes the spacing and counts as a change.
        if (L.Text != NewLine.Text) Modified = true;
        L = std::move(NewLine);
        return;
      }
    S->Lines.insert(S->Lines.begin() + InsertPosition(*S), std::move(NewLine));
    Modified = true;
  }

  bool DeleteKey(const String& Section, const String& Key) {
    TSection* S = Find(Section);
    if (!S) return false;
    // every copy: a duplicate must not surface once the first is gone
    auto It = std::remove_if(S->Lines.begin(), S->Lines.end(),
                             [&](const TLine& L) { return L.IsEntry && Same(L.Key, Key); });
    if (It == S->Lines.end()) return false;
    S->Lines.erase(It, S->Lines.end());
    Modified = true;
    return true;
  }

  bool EraseSection(const String& Section) {
    // Several sections can match if they were parsed as distinct with CaseSensitive on and it was
    // then turned off. All of them go.
    auto It = std::remove_if(FSections.begin(), FSections.end(),
                             [&](const TSection& S) { return Same(S.Name, Section); });
    if (It == FSections.end()) return false;
    FSections.erase(It, FSections.end());
    Modified = true;
    return true;
  }

  // Keys (or "Key=Value" lines) of a section, first occurrence of each.
  std::vector<String> Entries(const String& Section, bool WithValues) {
    std::vector<String> Out;
    TSection* S = Find(Section);
    if (!S) return Out;
    // Points at keys inside the section, which holds because the loop does not change its lines.
    std::vector<const String*> Seen;
    for (auto& L : S->Lines) {
      if (!L.IsEntry) continue;
      bool Dup = false;
      for (const String* K : Seen)
        if (Same(*K, L.Key)) Dup = true;
      if (Dup) continue;
      Seen.push_back(&L.Key);
      Out.push_back(WithValues ? L.Key + "=" + L.Value : L.Key);
    }
    return Out;
  }

  std::vector<String> SectionNames() const {
    std::vector<String> Out;
    for (auto& S : FSections) Out.push_back(S.Name);
    return Out;
  }

 private:
  bool EndsWithBlank() const {
    if (FSections.empty()) return FProlog.empty() || Trim(FProlog.back()).empty();
    const TSection& S = FSections.back();
    return !S.Lines.empty() && Trim(S.Lines.back().Text).empty();
  }
  void AppendBlank() {
    if (FSections.empty())
      FProlog.push_back(String());
    else
      FSections.back().Lines.push_back(TLine{});
  }
  // After the last entry; in a section without entries, before the blank
  // lines that end it.
  static size_t InsertPosition(const TSection& S) {
    // For the lines "A=1", "; note" and a blank one this returns 1, just below "A=1". Without the
    // entry, the lines "; note" and a blank one also give 1, below the comment.
    for (size_t I = S.Lines.size(); I > 0; --I)
      if (S.Lines[I - 1].IsEntry) return I;
    size_t I = S.Lines.size();
    while (I > 0 && Trim(S.Lines[I - 1].Text).empty()) --I;
    return I;
  }

  std::vector<String> FProlog;
  std::vector<TSection> FSections;
  bool FBom = false;
  String FLineBreak = "\n";
};

namespace {

[[noreturn]] void RaiseBadName(const String& What, const String& Name, const String& Reason) {
  throw EIniFileException("Cannot store " + What + " '" + Name + "' in an INI file: " + Reason);
}

bool HasLineBreak(const String& S) { return S.find_first_of("\r\n") != String::npos; }

// What the format cannot hold raises before anything changes.
void CheckWritable(const String& Section, const String& Ident, const String& Value) {
  // Expects names that are already trimmed, since the parser trims too: the first character tested
  // below is then the one that a later read will see.
  if (HasLineBreak(Section)) RaiseBadName("section", Section, "it contains a line break");
  // Readers end a section header at its first ']'.
  if (Section.find(']') != String::npos) RaiseBadName("section", Section, "it contains ']'");
  // Must come before the test of Ident[0].
  if (Ident.empty()) RaiseBadName("key", Ident, "the name is empty");
  if (HasLineBreak(Ident)) RaiseBadName("key", Ident, "it contains a line break");
  if (Ident.find('=') != String::npos) RaiseBadName("key", Ident, "it contains '='");
  if (Ident[0] == '[' || Ident[0] == ';' || Ident[0] == '#')
    RaiseBadName("key", Ident, "it would read back as a section or a comment");
  if (HasLineBreak(Value)) RaiseBadName("the value of key", Ident, "it contains a line break");
}

[[noreturn]] void RaiseWriteError(const String& FileName, int Err) {
  throw EIniFileException("Unable to write to " + FileName + " (" + std::strerror(Err) + ")");
}

[[noreturn]] void RaiseReadError(const String& FileName, int Err) {
  throw EIniFileException("Unable to read " + FileName + " (" + std::strerror(Err) + ")");
}

void FillStrings(TStrings* Strings, const std::vector<String>& Items) {
  // One update bracket spares listeners a notification per line. EndUpdate also runs when an Add
  // throws, or the list would stay locked.
  Strings->BeginUpdate();
  try {
    Strings->Clear();
    for (auto& S : Items) Strings->Add(S);
  } catch (...) {
    Strings->EndUpdate();
    throw;
  }
  Strings->EndUpdate();
}

TFormatSettings PointSettings() {
  // A copy of the global settings with fixed separators, so a number written under a locale with a
  // decimal comma reads back under another.
  TFormatSettings S = FormatSettings;
  S.DecimalSeparator = '.';
  S.ThousandSeparator = ',';
  return S;
}

int HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// TCustomIniFile
// ---------------------------------------------------------------------------
VCL_CLASS(TCustomIniFile, TObject)

TCustomIniFile::~TCustomIniFile() {
  // One at a time from the live list: a handler may take others back.
  while (!FFreeHandlers.empty()) {
    // The handler is moved out and its entry removed before the call, so it may call
    // RemoveFreeNotification without disturbing the loop. The last one added runs first. The
    // derived object and its document are already gone, so a handler must not use the file to read
    // or write keys.
    TFreeHandler H = std::move(FFreeHandlers.back().second);
    FFreeHandlers.pop_back();
    if (H) H(this);
  }
}

Integer TCustomIniFile::AddFreeNotification(TFreeHandler Handler) {
  // Ids count up and are stored with the handler, so removing one leaves the others valid.
  FFreeHandlers.emplace_back(++FLastFreeId, std::move(Handler));
  return FLastFreeId;
}

void TCustomIniFile::RemoveFreeNotification(Integer Id) {
  // An unknown id is ignored, for instance one whose handler has already been taken out by the
  // destructor.
  for (auto It = FFreeHandlers.begin(); It != FFreeHandlers.end(); ++It)
    if (It->first == Id) {
      FFreeHandlers.erase(It);
      return;
    }
}

Integer TCustomIniFile::ReadInteger(const String& Section, const String& Ident, Integer Default) {
  // Read as 64 bits so that a number too large for Integer, such as 3000000000, gives the default
  // instead of a wrapped value.
  Int64 V = ReadInt64(Section, Ident, Default);
  return V >= INT32_MIN && V <= INT32_MAX ? Integer(V) : Default;
}

void TCustomIniFile::WriteInteger(const String& Section, const String& Ident, Integer Value) {
  WriteString(Section, Ident, IntToStr(Value));
}

Int64 TCustomIniFile::ReadInt64(const String& Section, const String& Ident, Int64 Default) {
  String S = ReadString(Section, Ident, "");
  // Turns the C form into the Pascal form that the conversion reads: "0x1F" becomes "$1F", which
  // is 31. A missing key or invalid text gives the default.
  if (S.size() > 2 && S[0] == '0' && (S[1] == 'x' || S[1] == 'X')) S = "$" + S.substr(2);
  return StrToInt64Def(S, Default);
}

void TCustomIniFile::WriteInt64(const String& Section, const String& Ident, Int64 Value) {
  WriteString(Section, Ident, IntToStr(Value));
}

bool TCustomIniFile::ReadBool(const String& Section, const String& Ident, bool Default) {
  // Any non-zero integer is true. Words such as "yes" are not integers and give the default.
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const String& Section, const String& Ident, bool Value) {
  WriteString(Section, Ident, Value ? "1" : "0");
}

double TCustomIniFile::ReadFloat(const String& Section, const String& Ident, double Default) {
  String S = ReadString(Section, Ident, "");
  double V;
  return !S.empty() && TryStrToFloat(S, V, PointSettings()) ? V : Default;
}

void TCustomIniFile::WriteFloat(const String& Section, const String& Ident, double Value) {
  const TFormatSettings Point = PointSettings();
  String S = FloatToStr(Value, Point);
  // Each pass first reads S back and stops once it matches. 0.1 keeps its short form. The sum 0.1
  // + 0.2 reads back wrongly as 0.3 with 15 and 16 digits and needs 17: 0.30000000000000004.
  // Values that are not finite skip the loop.
  double Back;
  // The usual 15 digits lose the last bits of some values; use as many as
  // the value needs to come back unchanged.
  for (int Digits = 16; Digits <= 17 && std::isfinite(Value) &&
                        !(TryStrToFloat(S, Back, Point) && Back == Value);
       ++Digits)
    S = FloatToStrF(Value, ffGeneral, Digits, 0, Point);
  WriteString(Section, Ident, S);
}

TDateTime TCustomIniFile::ReadDate(const String& Section, const String& Ident, TDateTime Default) {
  String S = ReadString(Section, Ident, "");
  TDateTime V;
  // Dates and times use the global format settings, unlike floats, so a file must be read under
  // the date format it was written with.
  return !S.empty() && TryStrToDate(S, V) ? V : Default;
}

void TCustomIniFile::WriteDate(const String& Section, const String& Ident, TDateTime Value) {
  WriteString(Section, Ident, DateToStr(Value));
}

TDateTime TCustomIniFile::ReadDateTime(const String& Section, const String& Ident, TDateTime Default) {
  String S = ReadString(Section, Ident, "");
  TDateTime V;
  return !S.empty() && TryStrToDateTime(S, V) ? V : Default;
}

void TCustomIniFile::WriteDateTime(const String& Section, const String& Ident, TDateTime Value) {
  WriteString(Section, Ident, DateTimeToStr(Value));
}

TDateTime TCustomIniFile::ReadTime(const String& Section, const String& Ident, TDateTime Default) {
  String S = ReadString(Section, Ident, "");
  TDateTime V;
  return !S.empty() && TryStrToTime(S, V) ? V : Default;
}

void TCustomIniFile::WriteTime(const String& Section, const String& Ident, TDateTime Value) {
  WriteString(Section, Ident, TimeToStr(Value));
}

Integer TCustomIniFile::ReadBinaryStream(const String& Section, const String& Name, TStream* Value) {
  String Text = ReadString(Section, Name, "");
  if (Text.empty()) return 0;
  // Two hex digits make one byte, so an odd length cannot be valid.
  if (Text.size() % 2) throw EIniFileException("Invalid binary value for '" + Name + "' in section [" + Section + "]");
  String Bytes(Text.size() / 2, '\0');
  for (size_t I = 0; I < Bytes.size(); ++I) {
    int Hi = HexDigit(Text[2 * I]), Lo = HexDigit(Text[2 * I + 1]);
    if (Hi < 0 || Lo < 0)
      throw EIniFileException("Invalid binary value for '" + Name + "' in section [" + Section + "]");
    // All digits are decoded before anything is written, so a bad one leaves the stream untouched.
    // '4' and 'F' give 4 << 4 | 15 = 79.
    Bytes[I] = char(Hi << 4 | Lo);
  }
  const Int64 Start = Value->Position();
  Value->WriteBuffer(Bytes.data(), Int64(Bytes.size()));
  // A memory stream is put back to where the data begins, ready for reading. Other streams stay
  // behind the data.
  if (Is<TCustomMemoryStream>(Value)) Value->SetPosition(Start);
  return Integer(Bytes.size());
}

void TCustomIniFile::WriteBinaryStream(const String& Section, const String& Name, TStream* Value) {
  static const char Digits[] = "0123456789ABCDEF";
  String Text;
  unsigned char Buf[4096];
  for (;;) {
    // Starts at the stream's current position, so a caller who wants the whole stream must rewind
    // it first.
    Integer N = Value->Read(Buf, Integer(sizeof Buf));
    if (N <= 0) break;
    for (Integer I = 0; I < N; ++I) {
      Text += Digits[Buf[I] >> 4];
      Text += Digits[Buf[I] & 15];
    }
  }
  WriteString(Section, Name, Text);
}

bool TCustomIniFile::SectionExists(const String& Section) {
  TStringList Keys;
  ReadSection(Section, &Keys);
  // A section that has a header but no keys counts as absent.
  return Keys.Count() > 0;
}

bool TCustomIniFile::ValueExists(const String& Section, const String& Ident) {
  TStringList Keys;
  ReadSection(Section, &Keys);
  for (Integer I = 0; I < Keys.Count(); ++I)
    if (SameText(Keys[I], Ident)) return true;
  return false;
}

// ---------------------------------------------------------------------------
// TMemIniFile
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TMemIniFile, TCustomIniFile, nullptr, (void)0)

TMemIniFile::TMemIniFile(const String& FileName)
    : TCustomIniFile(FileName), FDoc(std::make_unique<TIniDocument>()) {
  // A missing file gives an empty document. One that exists but cannot be read makes the
  // constructor throw.
  Rename(FileName, true);
}

TMemIniFile::~TMemIniFile() = default;

String TMemIniFile::ReadString(const String& Section, const String& Ident, const String& Default) {
  const auto* L = FDoc->FindEntry(Trim(Section), Trim(Ident));
  // The default stands in only for a missing key. A key with nothing after the '=' returns an
  // empty string.
  return L ? L->Value : Default;
}

void TMemIniFile::WriteString(const String& Section, const String& Ident, const String& Value) {
  String S = Trim(Section), K = Trim(Ident);
  // Checked before the document is touched, so a rejected name or value leaves it unchanged.
  CheckWritable(S, K, Value);
  FDoc->Write(S, K, Value);
}

void TMemIniFile::ReadSection(const String& Section, TStrings* Strings) {
  FillStrings(Strings, FDoc->Entries(Trim(Section), false));
}

void TMemIniFile::ReadSections(TStrings* Strings) { FillStrings(Strings, FDoc->SectionNames()); }

void TMemIniFile::ReadSectionValues(const String& Section, TStrings* Strings) {
  FillStrings(Strings, FDoc->Entries(Trim(Section), true));
}

void TMemIniFile::EraseSection(const String& Section) { FDoc->EraseSection(Trim(Section)); }

void TMemIniFile::DeleteKey(const String& Section, const String& Ident) {
  FDoc->DeleteKey(Trim(Section), Trim(Ident));
}

void TMemIniFile::UpdateFile() {
  // Writes even when nothing changed. Edits reach the disk only through this call, as the
  // destructor does not save. Modified is cleared only after the write succeeded.
  if (int Err = detail::WriteFileAtomically(FFileName, FDoc->Text(), 0666)) RaiseWriteError(FFileName, Err);
  FDoc->Modified = false;
}

bool TMemIniFile::SectionExists(const String& Section) { return !FDoc->Entries(Trim(Section), false).empty(); }

bool TMemIniFile::ValueExists(const String& Section, const String& Ident) {
  return FDoc->FindEntry(Trim(Section), Trim(Ident)) != nullptr;
}

void TMemIniFile::Clear() { FDoc->Clear(); }

void TMemIniFile::GetStrings(TStrings* List) { FillStrings(List, FDoc->Lines()); }

void TMemIniFile::SetStrings(TStrings* List) {
  std::vector<String> Lines;
  for (Integer I = 0; I < List->Count(); ++I) Lines.push_back(List->Get(I));
  // ParseLines only adds, so the old content goes first. Modified stays true, because the new
  // lines are not in the file yet.
  FDoc->Clear();
  FDoc->ParseLines(Lines);
}

void TMemIniFile::Rename(const String& FileName, bool Reload) {
  FFileName = FileName;
  // Without a reload the document stays as it is, and the next UpdateFile writes it under the new
  // name.
  if (!Reload) return;
  String Text;
  int Err;
  if (detail::ReadWholeFile(FileName, Text, Err) == detail::TReadResult::Failed) RaiseReadError(FileName, Err);
  FDoc->Parse(Text);
}

bool TMemIniFile::CaseSensitive() const { return FDoc->CaseSensitive; }
// Affects later comparisons only. Sections already merged while parsing are not split again.
void TMemIniFile::SetCaseSensitive(bool Value) { FDoc->CaseSensitive = Value; }
bool TMemIniFile::Modified() const { return FDoc->Modified; }

// ---------------------------------------------------------------------------
// TIniFile
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TIniFile, TCustomIniFile, nullptr, (void)0)

TIniFile::TIniFile(const String& FileName) : TCustomIniFile(FileName), FDoc(std::make_unique<TIniDocument>()) {}

TIniFile::~TIniFile() = default;

// Returns the document in step with the file. Device and inode reveal a file replaced by a rename,
// size and modification time one changed in place.
TIniDocument& TIniFile::Current(bool ForWriting) {
  TStamp Now;
  struct stat St;
  if (::stat(FFileName.c_str(), &St) == 0) {
    Now.Exists = true;
    Now.Dev = St.st_dev;
    Now.Ino = St.st_ino;
    Now.Size = uint64_t(St.st_size);
    Now.MTimeSec = St.st_mtim.tv_sec;
    Now.MTimeNsec = St.st_mtim.tv_nsec;
  }
  if (FLoaded && Now == FStamp) return *FDoc;
  String Text;
  int Err;
  if (detail::ReadWholeFile(FFileName, Text, Err) == detail::TReadResult::Failed) {
    // An edit must not go on from an empty document, since saving it would replace the file's
    // content with the single new key. A read goes on with an empty document and gets its
    // defaults.
    if (ForWriting) RaiseReadError(FFileName, Err);
    FDoc->Parse(String());
    // Makes the next call try the file again even if its stamp is the same.
    FLoaded = false;
    return *FDoc;
  }
  FDoc->Parse(Text);
  // The stamp was taken before the read. If the file changes in between, the stored stamp is
  // already out of date and the next call reloads.
  FStamp = Now;
  FLoaded = true;
  return *FDoc;
}

void TIniFile::Save() {
  // Writing an equal value or deleting a missing key leaves the file untouched.
  if (!FDoc->Modified) return;
  if (int Err = detail::WriteFileAtomically(FFileName, FDoc->Text(), 0666)) {
    FLoaded = false;  // the copy in memory holds a change the file does not
    RaiseWriteError(FFileName, Err);
  }
  FDoc->Modified = false;
  // The rename gave the file a new inode and time, so the old stamp no longer fits. Current reads
  // the file again and stores the new one.
  FLoaded = false;
  Current(false);
}

String TIniFile::ReadString(const String& Section, const String& Ident, const String& Default) {
  const auto* L = Current(false).FindEntry(Trim(Section), Trim(Ident));
  return L ? L->Value : Default;
}

void TIniFile::WriteString(const String& Section, const String& Ident, const String& Value) {
  String S = Trim(Section), K = Trim(Ident);
  CheckWritable(S, K, Value);
  // Loads the latest content first, so changes that other programs saved since the last access are
  // kept.
  Current(true).Write(S, K, Value);
  Save();
}

void TIniFile::ReadSection(const String& Section, TStrings* Strings) {
  FillStrings(Strings, Current(false).Entries(Trim(Section), false));
}

void TIniFile::ReadSections(TStrings* Strings) { FillStrings(Strings, Current(false).SectionNames()); }

void TIniFile::ReadSectionValues(const String& Section, TStrings* Strings) {
  FillStrings(Strings, Current(false).Entries(Trim(Section), true));
}

void TIniFile::EraseSection(const String& Section) {
  Current(true).EraseSection(Trim(Section));
  Save();
}

void TIniFile::DeleteKey(const String& Section, const String& Ident) {
  Current(true).DeleteKey(Trim(Section), Trim(Ident));
  Save();
}

bool TIniFile::SectionExists(const String& Section) {
  return !Current(false).Entries(Trim(Section), false).empty();
}

bool TIniFile::ValueExists(const String& Section, const String& Ident) {
  return Current(false).FindEntry(Trim(Section), Trim(Ident)) != nullptr;
}

}  // namespace vcl
