/*
 * Keeps trees of keys and typed values, one per root key, in memory and, unless the memory store
 * is on, in one text file per root under the user's configuration folder. A registry call turns
 * its key into a path from the root, takes the store's mutex, gets the up-to-date document from
 * Doc and looks the path up. Changes go through Mutate, which applies them and queues them; Flush
 * then takes a lock between processes, replays the queue over a file changed meanwhile, and
 * writes. The ini-style classes map sections to subkeys and identifiers to values on top of the
 * same calls.
 */
#include "Registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>

#include "Classes.Lists.h"
#include "Classes.Streams.h"
#include "IniFiles.internal.h"
#include "SysUtils.h"

namespace vcl {

namespace {

// ---------------------------------------------------------------------------
// The tree
// ---------------------------------------------------------------------------
struct TNameLess {
  // Gives the map of children the same case-blind view of names that SameText gives values:
  // "Software" and "SOFTWARE" are one entry.
  bool operator()(const String& A, const String& B) const { return CompareText(A, B) < 0; }
};

// The default value of a key has an empty Name, and the text format writes it as '@'.
struct TRegValue {
  String Name;
  Cardinal Type = REG_NONE;
  String Data;  // strings: UTF-8 without terminator; dword: 4 bytes little-endian
};

// Values stay in the order they were added, while children are sorted by name without regard to
// case. A node owns its children, so erasing one from the map frees its whole subtree.
struct TRegNode {
  String Name;
  std::vector<TRegValue> Values;
  std::map<String, std::unique_ptr<TRegNode>, TNameLess> Children;

  // The pointer goes into the Values vector, so adding or erasing a value may leave it dangling.
  // Use it before the next change.
  TRegValue* FindValue(const String& N) {
    for (auto& V : Values)
      if (SameText(V.Name, N)) return &V;
    return nullptr;
  }
  // Copies the whole subtree. The new name goes to the top node alone; the nodes below keep their
  // own names.
  std::unique_ptr<TRegNode> Clone(const String& NewName) const {
    auto C = std::make_unique<TRegNode>();
    C->Name = NewName;
    C->Values = Values;
    for (auto& [K, Child] : Children) C->Children.emplace(K, Child->Clone(Child->Name));
    return C;
  }
};

using TPath = std::vector<String>;

// Splits a key path at '\'; false when a name is too long or holds control
// characters, which the OS refuses too.
bool SplitKey(const String& Key, TPath& Out) {
  // Empty parts are dropped, so "\Software\\Kx\" gives the two parts Software and Kx. The length
  // limit counts bytes, not characters. After a false result Out holds just the parts before the
  // bad one.
  Out.clear();
  size_t Start = 0;
  while (Start <= Key.size()) {
    size_t End = Key.find('\\', Start);
    if (End == String::npos) End = Key.size();
    String Part = Key.substr(Start, End - Start);
    if (!Part.empty()) {
      if (Part.size() > 255) return false;
      for (unsigned char C : Part)
        if (C < 0x20 || C == 0x7F) return false;
      Out.push_back(Part);
    }
    Start = End + 1;
  }
  return true;
}

// For paths that PathOf has already checked: the verdict of SplitKey is ignored here, so a bad
// part would quietly cut the path short.
TPath Split(const String& Path) {
  TPath P;
  SplitKey(Path, P);
  return P;
}

// The result has no leading backslash, and the root itself is the empty string.
String Join(const TPath& P) {
  String S;
  for (auto& C : P) S += (S.empty() ? "" : "\\") + C;
  return S;
}

// Count limits how many parts are followed. With P = {A, B, C} and Count = 2 the result is the
// node A\B, which is how callers reach the parent of a key. An empty path gives Root; a missing
// part gives null.
TRegNode* Resolve(TRegNode& Root, const TPath& P, size_t Count = String::npos) {
  TRegNode* N = &Root;
  for (size_t I = 0; I < P.size() && I < Count; ++I) {
    auto It = N->Children.find(P[I]);
    if (It == N->Children.end()) return nullptr;
    N = It->second.get();
  }
  return N;
}

// Walks like Resolve but creates what is missing. A key that exists keeps its first spelling,
// since Name is set just when the node is made.
TRegNode& Ensure(TRegNode& Root, const TPath& P, size_t Count = String::npos) {
  TRegNode* N = &Root;
  for (size_t I = 0; I < P.size() && I < Count; ++I) {
    auto& Slot = N->Children[P[I]];
    if (!Slot) {
      Slot = std::make_unique<TRegNode>();
      Slot->Name = P[I];
    }
    N = Slot.get();
  }
  return *N;
}

// Also true when both paths are equal. {A, B, C} is below {A, B}, but {A, BC} is not, because
// whole parts are compared.
bool IsBelow(const TPath& Inner, const TPath& Outer) {
  if (Inner.size() < Outer.size()) return false;
  for (size_t I = 0; I < Outer.size(); ++I)
    if (!SameText(Inner[I], Outer[I])) return false;
  return true;
}

// ---------------------------------------------------------------------------
// The text format
// ---------------------------------------------------------------------------
const char* const Signature = "KxRegistry";
// Written in the first line of a file; Parse refuses a file whose number is higher than this.
const int FormatVersion = 1;

// Escapes line ends and other control characters so that a name or value stays on one line, which
// Parse depends on. Bytes from 0x80 up pass unchanged, so UTF-8 text stays as it is; a byte 0x01
// becomes \x01.
String Quote(const String& S) {
  String Out = "\"";
  for (unsigned char C : S) {
    switch (C) {
      case '\\': Out += "\\\\"; break;
      case '"': Out += "\\\""; break;
      case '\n': Out += "\\n"; break;
      case '\r': Out += "\\r"; break;
      case '\t': Out += "\\t"; break;
      default:
        if (C < 0x20 || C == 0x7F) {
          char Buf[8];
          std::snprintf(Buf, sizeof Buf, "\\x%02x", C);
          Out += Buf;
        } else {
          Out += char(C);
        }
    }
  }
  return Out + "\"";
}

// The -1 for a character that is no hex digit must be tested before the result is shifted or
// added.
int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// Reverses Quote. Pos must stand on the opening quote and ends just behind the closing one, so the
// caller can go on from there. A missing closing quote or an unknown escape gives false.
bool Unquote(const String& Line, size_t& Pos, String& Out) {
  Out.clear();
  if (Pos >= Line.size() || Line[Pos] != '"') return false;
  for (++Pos; Pos < Line.size(); ++Pos) {
    char C = Line[Pos];
    if (C == '"') {
      ++Pos;
      return true;
    }
    if (C != '\\') {
      Out += C;
      continue;
    }
    if (++Pos >= Line.size()) return false;
    switch (Line[Pos]) {
      case '\\': Out += '\\'; break;
      case '"': Out += '"'; break;
      case 'n': Out += '\n'; break;
      case 'r': Out += '\r'; break;
      case 't': Out += '\t'; break;
      case 'x': {
        // Both digits must lie inside the line: with Pos on the 'x', the last one read is at Pos +
        // 2.
        if (Pos + 2 >= Line.size()) return false;
        int Hi = HexValue(Line[Pos + 1]), Lo = HexValue(Line[Pos + 2]);
        if (Hi < 0 || Lo < 0) return false;
        Out += char(Hi << 4 | Lo);
        Pos += 2;
        break;
      }
      default: return false;
    }
  }
  return false;
}

// The bytes 0A FF give "0a,ff" with commas, the form used in the file, and "0aff" without.
String HexBytes(const String& Data, bool Commas = true) {
  String Out;
  char Buf[4];
  for (unsigned char C : Data) {
    std::snprintf(Buf, sizeof Buf, "%02x", C);
    if (Commas && !Out.empty()) Out += ',';
    Out += Buf;
  }
  return Out;
}

// Takes one or two digits per byte with blanks around them: "1, ff" gives 01 FF. Empty text is
// valid and means no data, but a trailing comma fails because an empty part follows it.
bool ParseHexBytes(const String& Text, String& Out) {
  Out.clear();
  String T = Trim(Text);
  if (T.empty()) return true;
  size_t Start = 0;
  while (Start <= T.size()) {
    size_t End = T.find(',', Start);
    if (End == String::npos) End = T.size();
    String B = Trim(T.substr(Start, End - Start));
    if (B.empty() || B.size() > 2) return false;
    int V = 0;
    for (char C : B) {
      int D = HexValue(C);
      if (D < 0) return false;
      V = V * 16 + D;
    }
    Out += char(V);
    Start = End + 1;
  }
  return true;
}

// Fixes the byte order whatever the machine's own is: 0x12345678 is stored as 78 56 34 12.
String DwordBytes(uint32_t V) {
  String D(4, '\0');
  for (int I = 0; I < 4; ++I) D[size_t(I)] = char((V >> (8 * I)) & 0xFF);
  return D;
}

// D must hold at least four bytes; the callers check the size first.
uint32_t BytesDword(const String& D) {
  uint32_t V = 0;
  for (int I = 3; I >= 0; --I) V = (V << 8) | uint8_t(D[size_t(I)]);
  return V;
}

// Produces one line that ParseValueLine can read back. A type without a keyword of its own is
// written with its number: type 7 with the bytes 61 00 gives "hex(7):61,00".
String FormatValue(const TRegValue& V) {
  String Out = V.Name.empty() ? "@" : Quote(V.Name);
  Out += '=';
  char Buf[32];
  switch (V.Type) {
    case REG_SZ: return Out + "sz:" + Quote(V.Data);
    case REG_EXPAND_SZ: return Out + "expand_sz:" + Quote(V.Data);
    case REG_BINARY: return Out + "hex:" + HexBytes(V.Data);
    case REG_DWORD:
      // Dword data of another length cannot be written as one number, so it drops to the numbered
      // hex form below, which keeps both the type and the bytes.
      if (V.Data.size() == 4) {
        std::snprintf(Buf, sizeof Buf, "dword:%08x", BytesDword(V.Data));
        return Out + Buf;
      }
      break;
  }
  std::snprintf(Buf, sizeof Buf, "hex(%x):", V.Type);
  return Out + Buf + HexBytes(V.Data);
}

// A key gets its header line even when it has no values, otherwise an empty key would vanish on
// the next load. The root is written as "[]", and its children start their paths without a
// backslash.
void WriteNode(String& Out, const TRegNode& N, const String& Path) {
  Out += "[" + Path + "]\n";
  for (auto& V : N.Values) Out += FormatValue(V) + "\n";
  Out += "\n";
  for (auto& [K, Child] : N.Children) WriteNode(Out, *Child, Path.empty() ? Child->Name : Path + "\\" + Child->Name);
}

String Serialize(const TRegNode& Root) {
  String Out = String(Signature) + " " + std::to_string(FormatVersion) + "\n";
  WriteNode(Out, Root, "");
  return Out;
}

// Line must not be empty, as its first character is read unchecked. V may be partly filled when
// the result is false.
bool ParseValueLine(const String& Line, TRegValue& V) {
  size_t Pos = 0;
  if (Line[0] == '@') {
    V.Name.clear();
    Pos = 1;
  } else if (!Unquote(Line, Pos, V.Name)) {
    return false;
  }
  if (Pos >= Line.size() || Line[Pos] != '=') return false;
  // The search starts behind the name, so a colon inside the quoted name does no harm, and it
  // takes the first colon, so later ones belong to the data.
  size_t Colon = Line.find(':', Pos);
  if (Colon == String::npos) return false;
  String Type = Line.substr(Pos + 1, Colon - Pos - 1);
  String Rest = Line.substr(Colon + 1);
  if (Type == "sz" || Type == "expand_sz") {
    V.Type = Type == "sz" ? REG_SZ : REG_EXPAND_SZ;
    // After the closing quote just blanks may follow; anything else makes the line bad.
    size_t P = 0;
    return Unquote(Rest, P, V.Data) && Trim(Rest.substr(P)).empty();
  }
  if (Type == "dword") {
    String T = Trim(Rest);
    // Eight hex digits are 32 bits, so the sum below cannot overflow.
    if (T.empty() || T.size() > 8) return false;
    uint32_t X = 0;
    for (char C : T) {
      int D = HexValue(C);
      if (D < 0) return false;
      X = X * 16 + uint32_t(D);
    }
    V.Type = REG_DWORD;
    V.Data = DwordBytes(X);
    return true;
  }
  if (Type == "hex") {
    V.Type = REG_BINARY;
    return ParseHexBytes(Rest, V.Data);
  }
  if (Type.size() > 5 && Type.compare(0, 4, "hex(") == 0 && Type.back() == ')') {
    char* End = nullptr;
    // Cuts the number out of the brackets: "hex(7)" has six characters, so one is taken from
    // position 4, giving "7".
    String Num = Type.substr(4, Type.size() - 5);
    unsigned long T = std::strtoul(Num.c_str(), &End, 16);
    // A character left over after the number, or a number beyond 32 bits, makes the line bad;
    // unsigned long may be wider than the Cardinal it goes into.
    if (Num.empty() || *End || T > 0xFFFFFFFFul) return false;
    V.Type = Cardinal(T);
    return ParseHexBytes(Rest, V.Data);
  }
  return false;
}

// Fills Root from Text; returns the number of lines that did not parse.
int Parse(const String& Text, const String& FileName, TRegNode& Root) {
  // A damaged line is counted and skipped, so the rest of the file still loads. A first line
  // without the signature counts as bad too, but is then read like the others, since it may
  // already hold a key.
  int Bad = 0;
  TRegNode* Current = nullptr;
  size_t Start = 0;
  bool First = true;
  while (Start < Text.size()) {
    size_t End = Text.find('\n', Start);
    if (End == String::npos) End = Text.size();
    String Line = Text.substr(Start, End - Start);
    Start = End + 1;
    // Accepts files whose lines end in CR LF.
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    if (First) {
      First = false;
      String T = Trim(Line);
      String Sig = String(Signature) + " ";
      if (T.compare(0, Sig.size(), Sig) == 0) {
        // A number that does not parse counts as 0 and is accepted. For a higher version the
        // exception stops the load, and so also a Flush that was about to write over that file.
        if (StrToIntDef(T.substr(Sig.size()), 0) > FormatVersion)
          throw ERegistryException("The registry file " + FileName + " was written by a newer version (" + T + ")");
        continue;
      }
      ++Bad;
    }
    // Blank lines and ';' lines are not errors, but the tree has no place for them, so the next
    // write leaves them out.
    if (Trim(Line).empty() || Line[0] == ';') continue;
    if (Line[0] == '[') {
      // Searches from the end because a key name may itself contain ']': "[a]b]" is the key "a]b".
      size_t Close = Line.rfind(']');
      TPath P;
      if (Close == String::npos || !SplitKey(Line.substr(1, Close - 1), P)) {
        ++Bad;
        // Without this the values under a bad header would land in the key before it. Now they
        // count as bad as well.
        Current = nullptr;
        continue;
      }
      // Missing parents are created too, so a file need not list them first. "[]" has no parts and
      // selects the root.
      Current = &Ensure(Root, P);
      continue;
    }
    TRegValue V;
    if (!Current || (Line[0] != '"' && Line[0] != '@') || !ParseValueLine(Line, V)) {
      ++Bad;
      continue;
    }
    // For a name that occurs twice the later line wins and keeps the place of the first.
    if (TRegValue* Old = Current->FindValue(V.Name))
      *Old = std::move(V);
    else
      Current->Values.push_back(std::move(V));
  }
  return Bad;
}

// ---------------------------------------------------------------------------
// The store
// ---------------------------------------------------------------------------
struct TStamp {
  // Two stamps of a missing file are equal, so a file that does not exist yet does not look
  // changed.
  bool Exists = false;
  uint64_t Dev = 0, Ino = 0, Size = 0;
  int64_t Sec = 0, Nsec = 0;
  bool operator==(const TStamp&) const = default;
};

// A failing stat of whatever kind gives the stamp of a missing file.
TStamp StampOf(const String& File) {
  TStamp S;
  struct stat St;
  if (::stat(File.c_str(), &St) != 0) return S;
  S.Exists = true;
  S.Dev = St.st_dev;
  S.Ino = St.st_ino;
  S.Size = uint64_t(St.st_size);
  S.Sec = St.st_mtim.tv_sec;
  S.Nsec = St.st_mtim.tv_nsec;
  return S;
}

using TOp = std::function<void(TRegNode&)>;

// With files in use, Tree is the content seen at Stamp with the Pending changes already applied to
// it. In memory mode File, Stamp and Pending stay unused.
struct TRootDoc {
  String File;  // empty in memory
  std::unique_ptr<TRegNode> Tree = std::make_unique<TRegNode>();
  TStamp Stamp;
  // Changes not yet in the file, replayed over the file's newer content
  // when another process wrote it meanwhile.
  std::vector<TOp> Pending;
};

// Lock guards the documents, their trees and Memory. It is not recursive: code that holds it must
// not call a function that takes it, such as FlushAll or SaveChanges.
struct TStore {
  std::mutex Lock;
  bool Memory = false;
  std::map<HKEY, TRootDoc> Docs;
};

TStore& Store() {
  // Lives for the whole process: the exit flush below still needs it.
  static TStore* S = [] {
    auto* St = new TStore;
    const char* Env = std::getenv("KX_REGISTRY_MEMORY");
    // A non-empty setting other than "0" selects the memory store.
    St->Memory = Env && *Env && std::strcmp(Env, "0") != 0;
    return St;
  }();
  return *S;
}

// Serves as the check for a valid root key, where empty means unknown, and as the base of the
// file's name.
String RootName(HKEY Root) {
  switch (Root) {
    case HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER: return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS: return "HKEY_USERS";
    case HKEY_CURRENT_CONFIG: return "HKEY_CURRENT_CONFIG";
  }
  return String();
}

// A relative XDG_CONFIG_HOME is ignored. After that come HOME, the home folder from the user
// database, and /tmp as the last resort.
String ConfigDir() {
  const char* Xdg = std::getenv("XDG_CONFIG_HOME");
  if (Xdg && Xdg[0] == '/') return String(Xdg) + "/kx-registry";
  const char* Home = std::getenv("HOME");
  if (!Home || !*Home) {
    const passwd* Pw = ::getpwuid(::getuid());
    Home = Pw ? Pw->pw_dir : "/tmp";
  }
  return String(Home) + "/.config/kx-registry";
}

[[noreturn]] void RaiseStoreError(const String& What, const String& File, int Err) {
  throw ERegistryException(What + " " + File + ": " + std::strerror(Err));
}

// Creates the folders from the top down: "/a/b" tries "/a", then "/a/b". Dir must be absolute, as
// the search starts behind the first slash. A folder that exists already is fine, also when
// another process made it a moment ago. New ones are open to the owner alone.
void MakeDirs(const String& Dir) {
  TPath Parts;
  size_t Start = 1;
  String Path;
  while (Start <= Dir.size()) {
    size_t End = Dir.find('/', Start);
    if (End == String::npos) End = Dir.size();
    Path = Dir.substr(0, End);
    if (End > Start && ::mkdir(Path.c_str(), 0700) != 0 && errno != EEXIST)
      RaiseStoreError("Unable to create the registry folder", Path, errno);
    Start = End + 1;
  }
}

// A missing file is an empty tree, not an error, whereas a file that cannot be read raises. If
// that gave an empty tree too, the next write would replace the user's data.
std::unique_ptr<TRegNode> LoadTree(const String& File) {
  auto Tree = std::make_unique<TRegNode>();
  String Text;
  int Err;
  switch (detail::ReadWholeFile(File, Text, Err)) {
    case detail::TReadResult::Missing: return Tree;
    case detail::TReadResult::Failed: RaiseStoreError("Unable to read the registry file", File, Err);
    case detail::TReadResult::Ok: break;
  }
  if (Parse(Text, File, *Tree) > 0) {
    // Keep the file as it was: what did not parse would be lost on rewrite.
    String Copy = File + ".damaged-" + std::to_string(std::time(nullptr));
    detail::WriteFileAtomically(Copy, Text, 0600);
  }
  return Tree;
}

void Reload(TRootDoc& D) {
  // The stamp is taken before reading. If the file changes in between, the stamp is too old and
  // the next Doc call loads again; taken afterwards, it would pass old content off as current.
  TStamp Before = StampOf(D.File);
  D.Tree = LoadTree(D.File);
  D.Stamp = Before;
}

// The document of a root key, brought up to date with its file. Under Lock.
TRootDoc& Doc(HKEY Root) {
  TStore& S = Store();
  auto [It, Added] = S.Docs.try_emplace(Root);
  TRootDoc& D = It->second;
  // In memory mode the document starts empty and lives until the store is switched.
  if (S.Memory) return D;
  if (Added) {
    D.File = ConfigDir() + "/" + RootName(Root) + ".kxreg";
    try {
      Reload(D);
    } catch (...) {
      // Otherwise later calls would find a document whose tree did not come from its file.
      S.Docs.erase(It);
      throw;
    }
  } else if (D.Pending.empty() && !(StampOf(D.File) == D.Stamp)) {
    // Reached just when nothing is pending. A reload with changes queued would drop them from the
    // tree, so in that case merging with a newer file is left to Flush.
    Reload(D);
  }
  return D;
}

// The caller holds the store's Lock. Throws when saving fails, and the changes then stay queued.
void Flush(TRootDoc& D) {
  if (Store().Memory || D.Pending.empty()) return;
  String Dir = ExtractFileDir(D.File);
  MakeDirs(Dir);
  // One lock file serves the whole folder, so processes saving different roots wait for each other
  // too.
  String LockName = Dir + "/.lock";
  int LockFd = ::open(LockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (LockFd < 0) RaiseStoreError("Unable to lock the registry in", Dir, errno);
  struct TUnlock {
    int Fd;
    // Closing the descriptor releases the flock, also when an exception leaves the function.
    ~TUnlock() { ::close(Fd); }
  } Unlock{LockFd};
  // A signal can interrupt the wait; that is no failure and the wait starts again.
  while (::flock(LockFd, LOCK_EX) != 0)
    if (errno != EINTR) RaiseStoreError("Unable to lock the registry in", Dir, errno);
  // Compared under the file lock, so no other process that takes this lock can write between the
  // check and the save below.
  if (!(StampOf(D.File) == D.Stamp)) {
    auto Fresh = LoadTree(D.File);
    // Replayed in their original order, since a later change may build on an earlier one, such as
    // a value written and then deleted.
    for (auto& Op : D.Pending) Op(*Fresh);
    D.Tree = std::move(Fresh);
  }
  if (int Err = detail::WriteFileAtomically(D.File, Serialize(*D.Tree), 0600))
    RaiseStoreError("Unable to save the registry to", D.File, Err);
  // Stamp and Pending change just after a successful write. The new stamp keeps the next Doc call
  // from taking our own write for a foreign one.
  D.Stamp = StampOf(D.File);
  D.Pending.clear();
}

// Op runs now and perhaps again in Flush on a different tree. It must therefore hold its data by
// value, look its nodes up by path and cope with keys that are gone; a captured node pointer would
// dangle.
void Mutate(TRootDoc& D, TOp Op) {
  Op(*D.Tree);
  if (!Store().Memory) D.Pending.push_back(std::move(Op));
}

// Takes Lock itself, so the caller must not hold it.
void FlushAll() {
  std::lock_guard<std::mutex> G(Store().Lock);
  for (auto& [Root, D] : Store().Docs) Flush(D);
}

// Saves what lazy writing left pending when the process ends normally. The catch is needed because
// an exception leaving a destructor ends the program.
struct TExitFlush {
  ~TExitFlush() {
    try {
      FlushAll();
    } catch (...) {
      // nowhere left to report it
    }
  }
} ExitFlush;

// Starts at 1 because 0 means that no key is open. The number is a mere mark: nodes are found by
// root and path.
std::atomic<HKEY> NextKeyHandle{1};

TRegDataType DataTypeOf(Cardinal Type) {
  switch (Type) {
    case REG_SZ: return rdString;
    case REG_EXPAND_SZ: return rdExpandString;
    case REG_DWORD: return rdInteger;
    case REG_BINARY: return rdBinary;
  }
  return rdUnknown;
}

// For a value that is there but has the wrong type or size; GetDataError is for one that cannot be
// read at all.
[[noreturn]] void ReadError(const String& Name) {
  throw ERegistryException("Invalid data type for '" + Name + "'");
}
[[noreturn]] void GetDataError(const String& Name) {
  throw ERegistryException("Failed to get data for '" + Name + "'");
}
[[noreturn]] void SetDataError(const String& Name) {
  throw ERegistryException("Failed to set data for '" + Name + "'");
}

// Items are a finished copy and the store's Lock is free by now, so code run by the list's update
// may use the registry. EndUpdate has to follow BeginUpdate on both ways out.
void FillStrings(TStrings* Strings, const std::vector<String>& Items) {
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

// P must point to eight readable bytes. The explicit length keeps zero bytes, which would end a
// plain C string. The bytes are stored in the machine's own order.
String Binary8(const void* P) { return String(static_cast<const char*>(P), 8); }

}  // namespace

void RegistryUseMemoryStore(bool UseMemory) {
  // Comes before the guard because FlushAll takes the same lock. If saving throws, the mode and
  // the documents stay as they were.
  FlushAll();
  std::lock_guard<std::mutex> G(Store().Lock);
  // What a memory store held is gone after this. Open TRegistry objects keep a path rather than a
  // node, so they look it up in the new store.
  Store().Docs.clear();
  Store().Memory = UseMemory;
}

bool RegistryUsesMemoryStore() {
  std::lock_guard<std::mutex> G(Store().Lock);
  return Store().Memory;
}

// ---------------------------------------------------------------------------
// TRegistry
// ---------------------------------------------------------------------------
VCL_CLASS(TRegistry, TObject)

TRegistry::TRegistry(Cardinal AAccess) : FAccess(AAccess) {}

TRegistry::~TRegistry() {
  try {
    CloseKey();
  } catch (...) {
    // the changes stay pending and are saved at the next chance or at exit
  }
}

void TRegistry::SetRootKey(HKEY Value) {
  // For example 0xFFFFFFFF80000001 becomes 0x80000001.
  HKEY Root = HKEY(uint32_t(Value));  // accept the sign-extended spelling too
  if (RootName(Root).empty()) throw ERegistryException("Invalid root key " + std::to_string(Value));
  // Must come before the new root is set: CloseKey saves the document of FRootKey, which still has
  // to be the old one.
  CloseKey();
  FRootKey = Root;
}

String TRegistry::RootKeyName() const { return RootName(FRootKey); }

// With Software\Kx open, "Forms" means Software\Kx\Forms and "\Forms" means Forms at the root; an
// empty Key is the open key itself. With no key open, names count from the root. The result must
// not be used when Valid is false, as it may be cut short.
String TRegistry::PathOf(const String& Key, bool& Valid) const {
  TPath Parts;
  Valid = SplitKey(Key, Parts);
  const bool Relative = Key.empty() || Key[0] != '\\';
  TPath Full = Relative && FCurrentKey ? Split(FCurrentPath) : TPath();
  Full.insert(Full.end(), Parts.begin(), Parts.end());
  return Join(Full);
}

// The path is worked out before the old key is closed, because it may be relative to it. When the
// new key cannot be opened the old one stays open.
bool TRegistry::Open(const String& Key, bool CanCreate, Cardinal Access) {
  bool Valid;
  const String Path = PathOf(Key, Valid);
  if (!Valid) return false;
  {
    std::lock_guard<std::mutex> G(Store().Lock);
    TRootDoc& D = Doc(FRootKey);
    const TPath P = Split(Path);
    if (!Resolve(*D.Tree, P)) {
      const bool Relative = Key.empty() || Key[0] != '\\';
      // The right to create is asked of the open key when the name is relative to it; an absolute
      // name has no such check.
      if (!CanCreate || (Relative && FCurrentKey && !(FCurrentAccess & KEY_CREATE_SUB_KEY))) return false;
      Mutate(D, [P](TRegNode& R) { Ensure(R, P); });
    }
  }
  // Takes the store's Lock through SaveChanges, so the block above must have ended. This also
  // saves a key just created, even with lazy writing.
  CloseKey();
  FCurrentKey = NextKeyHandle.fetch_add(1);
  FCurrentPath = Path;
  FCurrentAccess = Access;
  return true;
}

bool TRegistry::OpenKey(const String& Key, bool CanCreate) { return Open(Key, CanCreate, FAccess); }

bool TRegistry::OpenKeyReadOnly(const String& Key) { return Open(Key, false, KEY_READ); }

// Looks the document up without Doc, as a root not loaded yet has nothing to save. The document is
// shared, so changes queued by other TRegistry objects on this root are saved too.
void TRegistry::SaveChanges() {
  std::lock_guard<std::mutex> G(Store().Lock);
  auto It = Store().Docs.find(FRootKey);
  if (It != Store().Docs.end()) Flush(It->second);
}

void TRegistry::CloseKey() {
  // The fields are cleared before saving, so the key counts as closed even if SaveChanges throws.
  FCurrentKey = 0;
  FCurrentPath.clear();
  FCurrentAccess = 0;
  SaveChanges();
}

// Does not open the key. One that exists already is a success and writes nothing.
bool TRegistry::CreateKey(const String& Key) {
  bool Valid;
  const String Path = PathOf(Key, Valid);
  const bool Relative = Key.empty() || Key[0] != '\\';
  if (!Valid || (Relative && FCurrentKey && !(FCurrentAccess & KEY_CREATE_SUB_KEY)))
    throw ERegistryException("Failed to create key " + Key);
  std::lock_guard<std::mutex> G(Store().Lock);
  TRootDoc& D = Doc(FRootKey);
  const TPath P = Split(Path);
  if (Resolve(*D.Tree, P)) return true;
  Mutate(D, [P](TRegNode& R) { Ensure(R, P); });
  if (!FLazyWrite) Flush(D);
  return true;
}

// Path counts from the root. The key goes with its values and whole subtree; false means it was
// not there.
bool TRegistry::DeleteKeyAt(const String& Path) {
  const TPath P = Split(Path);
  if (P.empty()) return false;  // a root key cannot go
  std::lock_guard<std::mutex> G(Store().Lock);
  TRootDoc& D = Doc(FRootKey);
  if (!Resolve(*D.Tree, P)) return false;
  Mutate(D, [P](TRegNode& R) {
    // P is not empty here, so the parent's length cannot wrap below zero. In a replay the key may
    // be gone already, and then nothing happens.
    if (TRegNode* Parent = Resolve(R, P, P.size() - 1)) Parent->Children.erase(P.back());
  });
  if (!FLazyWrite) Flush(D);
  return true;
}

// An empty Key names the open key itself. Once it is deleted, writes through Put fail, because Put
// does not let WriteRaw create the key again.
bool TRegistry::DeleteKey(const String& Key) {
  bool Valid;
  const String Path = PathOf(Key, Valid);
  return Valid && DeleteKeyAt(Path);
}

// Needs neither an open key nor an access right.
bool TRegistry::KeyExists(const String& Key) {
  bool Valid;
  const String Path = PathOf(Key, Valid);
  if (!Valid) return false;
  std::lock_guard<std::mutex> G(Store().Lock);
  return Resolve(*Doc(FRootKey).Tree, Split(Path)) != nullptr;
}

// Returns copies, so the names stay valid after the Lock is released. They come sorted without
// regard to case; ValueNamesAt keeps the order of adding.
std::vector<String> TRegistry::KeyNamesAt(const String& Path) {
  std::vector<String> Out;
  std::lock_guard<std::mutex> G(Store().Lock);
  if (TRegNode* N = Resolve(*Doc(FRootKey).Tree, Split(Path)))
    for (auto& [K, Child] : N->Children) Out.push_back(Child->Name);
  return Out;
}

std::vector<String> TRegistry::ValueNamesAt(const String& Path) {
  std::vector<String> Out;
  std::lock_guard<std::mutex> G(Store().Lock);
  if (TRegNode* N = Resolve(*Doc(FRootKey).Tree, Split(Path)))
    for (auto& V : N->Values) Out.push_back(V.Name);
  return Out;
}

bool TRegistry::HasSubKeys() {
  return FCurrentKey && (FCurrentAccess & KEY_ENUMERATE_SUB_KEYS) && !KeyNamesAt(FCurrentPath).empty();
}

// Without an open key or the right to enumerate, the list is emptied rather than left alone.
void TRegistry::GetKeyNames(TStrings* Strings) {
  FillStrings(Strings, FCurrentKey && (FCurrentAccess & KEY_ENUMERATE_SUB_KEYS) ? KeyNamesAt(FCurrentPath)
                                                                                 : std::vector<String>());
}

void TRegistry::GetValueNames(TStrings* Strings) {
  FillStrings(Strings, CanQuery() ? ValueNamesAt(FCurrentPath) : std::vector<String>());
}

// Returns without a word when a name is invalid, the source is missing or the target exists. With
// Delete false the source stays, which makes it a copy.
void TRegistry::MoveKey(const String& OldName, const String& NewName, bool Delete) {
  bool ValidOld, ValidNew;
  const TPath From = Split(PathOf(OldName, ValidOld)), To = Split(PathOf(NewName, ValidNew));
  if (!ValidOld || !ValidNew || From.empty()) return;
  std::lock_guard<std::mutex> G(Store().Lock);
  TRootDoc& D = Doc(FRootKey);
  // A target equal to the source ends here because it exists, so the check below throws just for
  // targets deeper inside the source. An empty target is the root, which exists too, so To has at
  // least one part from here on.
  if (!Resolve(*D.Tree, From) || Resolve(*D.Tree, To)) return;
  if (IsBelow(To, From)) throw ERegistryException("Cannot move key " + OldName + " below itself");
  Mutate(D, [From, To](TRegNode& R) {
    TRegNode* Source = Resolve(R, From);
    // Checked again because in a replay the tree comes from another process's file.
    if (!Source || Resolve(R, To)) return;
    auto Copy = Source->Clone(To.back());
    // Creates missing parents of the target on the way.
    Ensure(R, To, To.size() - 1).Children[To.back()] = std::move(Copy);
  });
  if (Delete)
    Mutate(D, [From](TRegNode& R) {
      if (TRegNode* Parent = Resolve(R, From, From.size() - 1)) Parent->Children.erase(From.back());
    });
  if (!FLazyWrite) Flush(D);
}

// False means the key or the value is missing, and Type and Data are then untouched.
bool TRegistry::ReadRaw(const String& Path, const String& Name, Cardinal& Type, String& Data) {
  std::lock_guard<std::mutex> G(Store().Lock);
  TRegNode* N = Resolve(*Doc(FRootKey).Tree, Split(Path));
  TRegValue* V = N ? N->FindValue(Name) : nullptr;
  if (!V) return false;
  Type = V->Type;
  Data = V->Data;
  return true;
}

// MayCreate tells the two kinds of caller apart: Put works on an open key that must still exist,
// while the ini classes expect a section to appear with its first value. A value that exists keeps
// its place and the spelling of its name.
void TRegistry::WriteRaw(const String& Path, const String& Name, Cardinal Type, const String& Data,
                         bool MayCreate) {
  std::lock_guard<std::mutex> G(Store().Lock);
  TRootDoc& D = Doc(FRootKey);
  const TPath P = Split(Path);
  if (!MayCreate && !Resolve(*D.Tree, P)) SetDataError(Name);  // the key was deleted meanwhile
  Mutate(D, [P, Name, Type, Data](TRegNode& R) {
    // In a replay this brings the key back if another process deleted it in the meantime.
    TRegNode& N = Ensure(R, P);
    if (TRegValue* V = N.FindValue(Name)) {
      V->Type = Type;
      V->Data = Data;
    } else {
      N.Values.push_back(TRegValue{Name, Type, Data});
    }
  });
  if (!FLazyWrite) Flush(D);
}

// A missing key or value gives false and queues nothing.
bool TRegistry::DeleteValueAt(const String& Path, const String& Name) {
  std::lock_guard<std::mutex> G(Store().Lock);
  TRootDoc& D = Doc(FRootKey);
  const TPath P = Split(Path);
  TRegNode* N = Resolve(*D.Tree, P);
  if (!N || !N->FindValue(Name)) return false;
  Mutate(D, [P, Name](TRegNode& R) {
    if (TRegNode* K = Resolve(R, P))
      std::erase_if(K->Values, [&](const TRegValue& V) { return SameText(V.Name, Name); });
  });
  if (!FLazyWrite) Flush(D);
  return true;
}

bool TRegistry::ValueExists(const String& Name) {
  Cardinal Type;
  String Data;
  return CanQuery() && ReadRaw(FCurrentPath, Name, Type, Data);
}

bool TRegistry::DeleteValue(const String& Name) { return CanSet() && DeleteValueAt(FCurrentPath, Name); }

// Keeps the value's place and data. A missing old name or a taken new one leaves everything as it
// is.
void TRegistry::RenameValue(const String& OldName, const String& NewName) {
  if (!CanSet()) return;
  std::lock_guard<std::mutex> G(Store().Lock);
  TRootDoc& D = Doc(FRootKey);
  const TPath P = Split(FCurrentPath);
  TRegNode* N = Resolve(*D.Tree, P);
  if (!N || !N->FindValue(OldName) || N->FindValue(NewName)) return;
  Mutate(D, [P, OldName, NewName](TRegNode& R) {
    TRegNode* K = Resolve(R, P);
    TRegValue* V = K ? K->FindValue(OldName) : nullptr;
    if (V && !K->FindValue(NewName)) V->Name = NewName;
  });
  if (!FLazyWrite) Flush(D);
}

bool TRegistry::GetDataInfo(const String& ValueName, TRegDataInfo& Value) {
  Cardinal Type;
  String Data;
  Value = TRegDataInfo();
  if (!CanQuery() || !ReadRaw(FCurrentPath, ValueName, Type, Data)) return false;
  Value.RegData = DataTypeOf(Type);
  // Strings are stored without their terminator but counted with it: "abc" reports 4, an empty
  // string 1.
  Value.DataSize = Integer(Data.size()) + (Type == REG_SZ || Type == REG_EXPAND_SZ ? 1 : 0);
  return true;
}

// The -1 tells a missing value from one with empty data.
Integer TRegistry::GetDataSize(const String& ValueName) {
  TRegDataInfo Info;
  return GetDataInfo(ValueName, Info) ? Info.DataSize : -1;
}

TRegDataType TRegistry::GetDataType(const String& ValueName) {
  TRegDataInfo Info;
  return GetDataInfo(ValueName, Info) ? Info.RegData : rdUnknown;
}

// A missing value reads as an empty string, while the readers for numbers raise. The text of an
// expandable string comes back unexpanded.
String TRegistry::ReadString(const String& Name) {
  Cardinal Type;
  String Data;
  if (!CanQuery() || !ReadRaw(FCurrentPath, Name, Type, Data)) return String();
  if (Type != REG_SZ && Type != REG_EXPAND_SZ) ReadError(Name);
  return Data;
}

Integer TRegistry::ReadInteger(const String& Name) {
  Cardinal Type;
  String Data;
  if (!CanQuery() || !ReadRaw(FCurrentPath, Name, Type, Data)) GetDataError(Name);
  // BytesDword reads four bytes unchecked, so the length has to be tested here.
  if (Type != REG_DWORD || Data.size() != 4) ReadError(Name);
  return Integer(BytesDword(Data));
}

bool TRegistry::ReadBool(const String& Name) { return ReadInteger(Name) != 0; }

// Guarantees exactly eight bytes, which ReadFloat and ReadCurrency copy without a check of their
// own.
String TRegistry::GetBinary8(const String& Name) {
  Cardinal Type;
  String Data;
  if (!CanQuery() || !ReadRaw(FCurrentPath, Name, Type, Data)) GetDataError(Name);
  if (Type != REG_BINARY || Data.size() != 8) ReadError(Name);
  return Data;
}

double TRegistry::ReadFloat(const String& Name) {
  double V;
  std::memcpy(&V, GetBinary8(Name).data(), 8);
  return V;
}

TDateTime TRegistry::ReadDateTime(const String& Name) { return ReadFloat(Name); }
TDateTime TRegistry::ReadDate(const String& Name) { return ReadFloat(Name); }
TDateTime TRegistry::ReadTime(const String& Name) { return ReadFloat(Name); }

// Currency is kept as its scaled integer, not as a double. ReadFloat would accept the same eight
// bytes but give a different number.
Currency TRegistry::ReadCurrency(const String& Name) {
  Int64 V;
  std::memcpy(&V, GetBinary8(Name).data(), 8);
  return Currency::FromScaled(V);
}

// Returns 0 for a missing value as well as for an empty one. Data larger than the buffer raises
// instead of being cut, and strings and dwords are refused.
Integer TRegistry::ReadBinaryData(const String& Name, void* Buffer, Integer BufSize) {
  Cardinal Type;
  String Data;
  if (!CanQuery() || !ReadRaw(FCurrentPath, Name, Type, Data)) return 0;
  TRegDataType T = DataTypeOf(Type);
  if ((T != rdBinary && T != rdUnknown) || Integer(Data.size()) > BufSize) ReadError(Name);
  if (!Data.empty()) std::memcpy(Buffer, Data.data(), Data.size());
  return Integer(Data.size());
}

// The false makes WriteRaw raise when the open key has been deleted, rather than create it anew.
void TRegistry::Put(const String& Name, Cardinal Type, const String& Data) {
  if (!CanSet()) SetDataError(Name);
  WriteRaw(FCurrentPath, Name, Type, Data, false);
}

void TRegistry::WriteString(const String& Name, const String& Value) { Put(Name, REG_SZ, Value); }
void TRegistry::WriteExpandString(const String& Name, const String& Value) { Put(Name, REG_EXPAND_SZ, Value); }
// Negative numbers keep their bits: -1 is stored as FF FF FF FF and ReadInteger turns it back into
// -1.
void TRegistry::WriteInteger(const String& Name, Integer Value) { Put(Name, REG_DWORD, DwordBytes(uint32_t(Value))); }
void TRegistry::WriteBool(const String& Name, bool Value) { WriteInteger(Name, Value ? 1 : 0); }
void TRegistry::WriteFloat(const String& Name, double Value) { Put(Name, REG_BINARY, Binary8(&Value)); }
void TRegistry::WriteDateTime(const String& Name, TDateTime Value) { WriteFloat(Name, Value); }
void TRegistry::WriteDate(const String& Name, TDateTime Value) { WriteFloat(Name, Value); }
void TRegistry::WriteTime(const String& Name, TDateTime Value) { WriteFloat(Name, Value); }
void TRegistry::WriteCurrency(const String& Name, Currency Value) { Put(Name, REG_BINARY, Binary8(&Value.Value)); }

void TRegistry::WriteBinaryData(const String& Name, const void* Buffer, Integer BufSize) {
  // A null Buffer is accepted with a size of 0 and stores an empty value.
  if (BufSize < 0 || (BufSize > 0 && !Buffer)) SetDataError(Name);
  Put(Name, REG_BINARY, BufSize ? String(static_cast<const char*>(Buffer), size_t(BufSize)) : String());
}

// ---------------------------------------------------------------------------
// TRegIniFile
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TRegIniFile, TRegistry, nullptr, (void)0)

TRegIniFile::TRegIniFile(const String& FileName, Cardinal AAccess) : TRegistry(AAccess), FFileName(FileName) {
  // Creates the key when needed. If it cannot be opened no exception comes from here: CurrentKey
  // stays 0, reads give their defaults and writes raise.
  OpenKey(FileName, true);
}

// An empty Section is the open key itself. One that starts with a backslash counts from the root,
// not from the open key.
String TRegIniFile::SectionPath(const String& Section) const {
  bool Valid;
  String Path = PathOf(Section, Valid);
  if (!Valid) throw ERegistryException("Failed to create key " + Section);
  return Path;
}

// Turns a value of whatever type into text: a dword becomes a signed decimal number, and other
// data becomes hex digits, so the bytes 0A FF give "0AFF".
bool TRegIniFile::ReadText(const String& Section, const String& Ident, String& Text) {
  Cardinal Type;
  String Data;
  if (!CurrentKey() || !ReadRaw(SectionPath(Section), Ident, Type, Data)) return false;
  if (Type == REG_SZ || Type == REG_EXPAND_SZ)
    Text = Data;
  else if (Type == REG_DWORD && Data.size() == 4)
    Text = IntToStr(Integer(BytesDword(Data)));
  else
    Text = UpperCase(HexBytes(Data, false));
  return true;
}

// Default stands in for a missing value; one that exists but is empty is returned as empty.
String TRegIniFile::ReadString(const String& Section, const String& Ident, const String& Default) {
  String Text;
  return ReadText(Section, Ident, Text) ? Text : Default;
}

Integer TRegIniFile::ReadInteger(const String& Section, const String& Ident, Integer Default) {
  String Text;
  if (!ReadText(Section, Ident, Text)) return Default;
  // Rewrites the C spelling to the one StrToIntDef knows: "0x1F" becomes "$1F" and reads as 31.
  if (Text.size() > 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X')) Text = "$" + Text.substr(2);
  return StrToIntDef(Text, Default);
}

bool TRegIniFile::ReadBool(const String& Section, const String& Ident, bool Default) {
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TRegIniFile::WriteString(const String& Section, const String& Ident, const String& Value) {
  if (!CurrentKey()) SetDataError(Ident);
  WriteRaw(SectionPath(Section), Ident, REG_SZ, Value, true);
}

// Stores decimal text, unlike TRegistryIniFile, which stores a dword. ReadText understands both,
// so either class can read what the other wrote.
void TRegIniFile::WriteInteger(const String& Section, const String& Ident, Integer Value) {
  WriteString(Section, Ident, IntToStr(Value));
}

void TRegIniFile::WriteBool(const String& Section, const String& Ident, bool Value) {
  WriteString(Section, Ident, Value ? "1" : "0");
}

void TRegIniFile::ReadSection(const String& Section, TStrings* Strings) {
  FillStrings(Strings, CurrentKey() ? ValueNamesAt(SectionPath(Section)) : std::vector<String>());
}

void TRegIniFile::ReadSections(TStrings* Strings) {
  FillStrings(Strings, CurrentKey() ? KeyNamesAt(CurrentPath()) : std::vector<String>());
}

void TRegIniFile::ReadSectionValues(const String& Section, TStrings* Strings) {
  std::vector<String> Lines;
  if (CurrentKey())
    for (const String& Name : ValueNamesAt(SectionPath(Section))) {
      String Text;
      // The names were copied earlier and each read locks the store anew, so a value deleted in
      // between is simply left out.
      if (ReadText(Section, Name, Text)) Lines.push_back(Name + "=" + Text);
    }
  FillStrings(Strings, Lines);
}

void TRegIniFile::EraseSection(const String& Section) {
  if (!CurrentKey()) return;
  String Path = SectionPath(Section);
  // the empty section is the key itself, which is not a section to erase
  if (Path != CurrentPath()) DeleteKeyAt(Path);
}

// Removes a single value, not a registry key: Ident plays the part of the key in an ini file.
void TRegIniFile::DeleteKey(const String& Section, const String& Ident) {
  if (CurrentKey()) DeleteValueAt(SectionPath(Section), Ident);
}

// ---------------------------------------------------------------------------
// TRegistryIniFile
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TRegistryIniFile, TCustomIniFile, nullptr, (void)0)

TRegistryIniFile::TRegistryIniFile(const String& FileName, Cardinal AAccess)
    : TCustomIniFile(FileName), FRegIniFile(std::make_unique<TRegIniFile>(FileName, AAccess)) {}

TRegistryIniFile::~TRegistryIniFile() = default;

String TRegistryIniFile::ReadString(const String& Section, const String& Ident, const String& Default) {
  return FRegIniFile->ReadString(Section, Ident, Default);
}

void TRegistryIniFile::WriteString(const String& Section, const String& Ident, const String& Value) {
  FRegIniFile->WriteString(Section, Ident, Value);
}

Integer TRegistryIniFile::ReadInteger(const String& Section, const String& Ident, Integer Default) {
  return FRegIniFile->ReadInteger(Section, Ident, Default);
}

// Bypasses the text form of TRegIniFile to store a real dword, and creates the section if it is
// missing.
void TRegistryIniFile::WriteInteger(const String& Section, const String& Ident, Integer Value) {
  TRegIniFile& R = *FRegIniFile;
  if (!R.CurrentKey()) SetDataError(Ident);
  R.WriteRaw(R.SectionPath(Section), Ident, REG_DWORD, DwordBytes(uint32_t(Value)), true);
}

// Takes eight binary bytes as a double and hands text to ParseText, so values entered as strings
// work too. Other types, other lengths and text that does not parse give Default.
double TRegistryIniFile::ReadDouble(const String& Section, const String& Ident, double Default,
                                    bool (*ParseText)(const String&, double&)) {
  TRegIniFile& R = *FRegIniFile;
  Cardinal Type;
  String Data;
  if (!R.CurrentKey() || !R.ReadRaw(R.SectionPath(Section), Ident, Type, Data)) return Default;
  double V;
  if (Type == REG_BINARY && Data.size() == 8) {
    std::memcpy(&V, Data.data(), 8);
    return V;
  }
  if ((Type == REG_SZ || Type == REG_EXPAND_SZ) && ParseText(Trim(Data), V)) return V;
  return Default;
}

void TRegistryIniFile::WriteDouble(const String& Section, const String& Ident, double Value) {
  TRegIniFile& R = *FRegIniFile;
  if (!R.CurrentKey()) SetDataError(Ident);
  R.WriteRaw(R.SectionPath(Section), Ident, REG_BINARY, Binary8(&Value), true);
}

namespace {
// Sets '.' in a copy of the settings, so "1.5" reads the same under every locale and the global
// settings stay untouched.
bool ParseFloatText(const String& S, double& V) {
  TFormatSettings Point = FormatSettings;
  Point.DecimalSeparator = '.';
  return TryStrToFloat(S, V, Point);
}
bool ParseDateText(const String& S, double& V) { return TryStrToDate(S, V); }
bool ParseDateTimeText(const String& S, double& V) { return TryStrToDateTime(S, V); }
bool ParseTimeText(const String& S, double& V) { return TryStrToTime(S, V); }
}  // namespace

double TRegistryIniFile::ReadFloat(const String& Section, const String& Ident, double Default) {
  return ReadDouble(Section, Ident, Default, ParseFloatText);
}
void TRegistryIniFile::WriteFloat(const String& Section, const String& Ident, double Value) {
  WriteDouble(Section, Ident, Value);
}
TDateTime TRegistryIniFile::ReadDate(const String& Section, const String& Ident, TDateTime Default) {
  return ReadDouble(Section, Ident, Default, ParseDateText);
}
// The number is stored whole: a time of day in Value is not cut off, and ReadDate hands it back.
void TRegistryIniFile::WriteDate(const String& Section, const String& Ident, TDateTime Value) {
  WriteDouble(Section, Ident, Value);
}
TDateTime TRegistryIniFile::ReadDateTime(const String& Section, const String& Ident, TDateTime Default) {
  return ReadDouble(Section, Ident, Default, ParseDateTimeText);
}
void TRegistryIniFile::WriteDateTime(const String& Section, const String& Ident, TDateTime Value) {
  WriteDouble(Section, Ident, Value);
}
TDateTime TRegistryIniFile::ReadTime(const String& Section, const String& Ident, TDateTime Default) {
  return ReadDouble(Section, Ident, Default, ParseTimeText);
}
void TRegistryIniFile::WriteTime(const String& Section, const String& Ident, TDateTime Value) {
  WriteDouble(Section, Ident, Value);
}

// Text values go to the inherited method, which reads through the ini interface; other types are
// copied byte for byte. Returns 0 for a missing or an empty value.
Integer TRegistryIniFile::ReadBinaryStream(const String& Section, const String& Name, TStream* Value) {
  TRegIniFile& R = *FRegIniFile;
  Cardinal Type;
  String Data;
  if (!R.CurrentKey() || !R.ReadRaw(R.SectionPath(Section), Name, Type, Data)) return 0;
  if (Type == REG_SZ || Type == REG_EXPAND_SZ) return TCustomIniFile::ReadBinaryStream(Section, Name, Value);
  const Int64 Start = Value->Position();
  Value->WriteBuffer(Data.data(), Int64(Data.size()));
  // Puts a memory stream back to where it stood before the write, which need not be 0, so the
  // caller can read the data at once. Other streams stay behind the data.
  if (Is<TCustomMemoryStream>(Value)) Value->SetPosition(Start);
  return Integer(Data.size());
}

void TRegistryIniFile::WriteBinaryStream(const String& Section, const String& Name, TStream* Value) {
  TRegIniFile& R = *FRegIniFile;
  if (!R.CurrentKey()) SetDataError(Name);
  String Data;
  char Buf[4096];
  // Reads from the stream's current position to its end: 10000 bytes arrive as 4096, 4096 and 1808
  // when the reads are full. The store is not locked until WriteRaw, so a slow stream holds up
  // nobody.
  for (Integer N; (N = Value->Read(Buf, Integer(sizeof Buf))) > 0;) Data.append(Buf, size_t(N));
  R.WriteRaw(R.SectionPath(Section), Name, REG_BINARY, Data, true);
}

void TRegistryIniFile::ReadSection(const String& Section, TStrings* Strings) {
  FRegIniFile->ReadSection(Section, Strings);
}
void TRegistryIniFile::ReadSections(TStrings* Strings) { FRegIniFile->ReadSections(Strings); }
void TRegistryIniFile::ReadSectionValues(const String& Section, TStrings* Strings) {
  FRegIniFile->ReadSectionValues(Section, Strings);
}
void TRegistryIniFile::EraseSection(const String& Section) { FRegIniFile->EraseSection(Section); }
void TRegistryIniFile::DeleteKey(const String& Section, const String& Ident) {
  FRegIniFile->DeleteKey(Section, Ident);
}
// Matters with lazy writing, where changes wait in the queue; otherwise the writes have been saved
// one by one.
void TRegistryIniFile::UpdateFile() { FRegIniFile->SaveChanges(); }

bool TRegistryIniFile::ValueExists(const String& Section, const String& Ident) {
  String Text;
  return FRegIniFile->ReadText(Section, Ident, Text);
}

}  // namespace vcl
