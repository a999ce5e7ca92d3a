// The multi-file archive: the entry format read back by Python's zlib and
// written by it, trees packed and unpacked, hostile archives refused before
// anything is written, stop requests, size limits and the archive file kept
// until its replacement is complete.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "../platform/FormTextSupport.h"
#include "KxCryptConst.h"
#include "KxZlibMultiple.h"
#include "StrUtils.h"
#include "SysUtils.h"

using namespace vcl;
using namespace kx;
namespace fs = std::filesystem;

namespace {

// Packs and unpacks trees in a temporary folder and compares them as maps from relative path to
// content. The format is checked from outside by Python scripts that read and write archives on
// their own. Damaged and hostile archives are made by patching bytes of good ones at known
// offsets, after which the target folder is examined for anything changed or left over. The
// fixture supplies a new component and folder for each test, so limits, handlers and stop requests
// do not carry over.
String ZtRead(const fs::path& P) {
  std::ifstream In(P, std::ios::binary);
  return String(std::istreambuf_iterator<char>(In), {});
}

// Makes the parent folders as needed and replaces an existing file.
void ZtWrite(const fs::path& P, const String& Data) {
  fs::create_directories(P.parent_path());
  std::ofstream Out(P, std::ios::binary);
  Out << Data;
}

// Every regular file below Root, by relative path, with its content.
std::map<String, String> ZtTree(const fs::path& Root) {
  std::map<String, String> Files;
  // A missing folder counts as empty; the iterator would throw on it.
  if (!fs::exists(Root)) return Files;
  for (const auto& E : fs::recursive_directory_iterator(Root))
    if (E.is_regular_file()) Files[fs::relative(E.path(), Root).string()] = ZtRead(E.path());
  return Files;
}

// Returns what the command prints to standard output. The exit status is dropped, so a failed
// command shows only in its missing or short output.
String ZtRun(const String& Cmd) {
  String Out;
  FILE* P = popen(Cmd.c_str(), "r");
  if (!P) return Out;
  char Buf[4096];
  size_t N;
  while ((N = fread(Buf, 1, sizeof Buf, P)) > 0) Out.append(Buf, N);
  pclose(P);
  return Out;
}

// Copies the whole buffer from its start, whatever the stream's position is.
String ZtBytes(TMemoryStream* S) {
  return String(static_cast<const char*>(S->Memory()), size_t(S->Size()));
}

// A fixed generator: the same seed gives the same bytes, and they hardly compress, so the packed
// data stays about as long as the input. The byte is taken from bits 16 to 23 because the low bits
// of such a generator repeat quickly.
String ZtNoise(size_t N, unsigned Seed) {
  String S(N, '\0');
  for (size_t I = 0; I < N; ++I) {
    Seed = Seed * 1103515245u + 12345u;
    S[I] = char((Seed >> 16) & 0xFF);
  }
  return S;
}

class ZlibMultipleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char Tmpl[] = "/tmp/kx-zlibm-XXXXXX";
    ASSERT_NE(mkdtemp(Tmpl), nullptr);
    Dir = Tmpl;
    Z = std::make_unique<TKxZlibMultiple>(nullptr);
  }
  void TearDown() override {
    Z.reset();
    fs::remove_all(Dir);
  }
  // An archive of one file "xx/evil" whose stored folder and name are
  // then replaced by ones of the same lengths.
  String Hostile(const String& Folder, const String& Name) {
    // Folder ends in a delimiter, so one x fewer plus the slash gives the same length: "../" is
    // packed as "xx/". Equal lengths keep the length bytes in the entry valid after the
    // replacement.
    ZtWrite(Dir / "h" / String(Folder.size() - 1, 'x') / String(Name.size(), 'n'), "payload");
    TStringList L;
    L.Add((Dir / "h").string() + "/" + String(Folder.size() - 1, 'x') + "/" + String(Name.size(), 'n'));
    // The second file makes h the shared folder, so the x folder is stored with the first entry.
    // It also provides a harmless entry after the hostile one.
    L.Add((Dir / "h" / "keep").string());
    ZtWrite(Dir / "h" / "keep", "k");
    std::unique_ptr<TMemoryStream> S(Z->CompressFiles(&L));
    String A = ZtBytes(S.get());
    // Byte 0 is the folder's length, so the folder starts at 1. The name's length byte follows it
    // and the name starts at 2 plus the folder's size, which is 5 for "../".
    A.replace(1, Folder.size(), Folder);
    A.replace(2 + Folder.size(), Name.size(), Name);
    return A;
  }
  void Unpack(const String& Archive, const fs::path& Target, bool Overwrite = true, bool KeepPaths = true) {
    TStringStream S(Archive);
    Z->DecompressStream(&S, Target.string(), Overwrite, KeepPaths);
  }
  fs::path Dir;
  std::unique_ptr<TKxZlibMultiple> Z;
};

TEST_F(ZlibMultipleTest, EntriesFollowTheFormatAndInflateWithPythonZlib) {
  ZtWrite(Dir / "src" / "a.txt", "alpha alpha alpha");
  ZtWrite(Dir / "src" / "sub" / "b.txt", ZtNoise(70000, 7));
  ZtWrite(Dir / "src" / "sub" / "empty", "");
  Z->SetCompressionLevel(9);
  Z->CompressDirectory((Dir / "src").string(), true, (Dir / "a.kxz").string());
  // Python walks the entries by the documented layout and inflates each.
  String Script =
      "import sys,zlib,struct,hashlib\n"
      "d=open(sys.argv[1],'rb').read();i=0\n"
      "while i<len(d):\n"
      " p=d[i];f=d[i+1:i+1+p];i+=1+p;n=d[i];nm=d[i+1:i+1+n];i+=1+n\n"
      " u,c=struct.unpack('<II',d[i:i+8]);i+=8;z=d[i:i+c];i+=c\n"
      " x=zlib.decompress(z);assert len(x)==u and z[0]==0x78\n"
      " print((f+nm).decode(),u,hashlib.md5(x).hexdigest())\n";
  ZtWrite(Dir / "walk.py", Script);
  String Out = ZtRun("python3 " + (Dir / "walk.py").string() + " " + (Dir / "a.kxz").string());
  std::map<String, String> Seen;
  // Splitting at white space works because none of the packed names contains any.
  std::istringstream Lines(Out);
  String Name, Size, Md5;
  while (Lines >> Name >> Size >> Md5) Seen[Name] = Size + " " + Md5;
  // The expected hash comes from md5sum on the source file, so neither side of the comparison
  // relies on the component.
  auto Md5Of = [&](const fs::path& P) {
    return ZtRun("md5sum < " + P.string() + " | cut -c1-32").substr(0, 32);
  };
  // If an assertion in the script fails, it stops early and lines are missing; the output is
  // printed to show how far it got.
  ASSERT_EQ(Seen.size(), 3u) << Out;
  EXPECT_EQ(Seen["a.txt"], "17 " + Md5Of(Dir / "src" / "a.txt"));
  EXPECT_EQ(Seen["sub/b.txt"], "70000 " + Md5Of(Dir / "src" / "sub" / "b.txt"));
  // An empty file still gets its own entry, with size 0.
  EXPECT_EQ(Seen["sub/empty"], "0 " + Md5Of(Dir / "src" / "sub" / "empty"));
}

TEST_F(ZlibMultipleTest, UnpacksAnArchiveWrittenByPythonWithWindowsFolders) {
  String Script =
      "import sys,zlib,struct\n"
      "o=open(sys.argv[1],'wb')\n"
      "for f,n,x in [(b'',b'top.txt',b'top'),(b'sub\\\\deep\\\\',b'x.bin',bytes(range(256))*40)]:\n"
      " z=zlib.compress(x,9);o.write(bytes([len(f)])+f+bytes([len(n)])+n+struct.pack('<II',len(x),len(z))+z)\n";
  ZtWrite(Dir / "make.py", Script);
  ZtRun("python3 " + (Dir / "make.py").string() + " " + (Dir / "py.kxz").string());
  Z->DecompressFile((Dir / "py.kxz").string(), (Dir / "out").string(), true, true);
  String Pattern;
  // Rebuilds the script's bytes(range(256))*40, 10240 bytes in all.
  for (int I = 0; I < 40; ++I)
    for (int C = 0; C < 256; ++C) Pattern += char(C);
  std::map<String, String> Expect{{"top.txt", "top"}, {"sub/deep/x.bin", Pattern}};
  EXPECT_EQ(ZtTree(Dir / "out"), Expect);
}

TEST_F(ZlibMultipleTest, TreesComeBackWhole) {
  // The set covers an empty file, names outside ASCII, data that hardly compresses and a deep
  // folder chain.
  std::map<String, String> Files{{"empty.txt", ""},
                                 {"größe/naïve – ünïcode.txt", "non-ASCII names"},
                                 {"日本/語.dat", ZtNoise(200000, 3)},
                                 {"a/b/c/d/e/f/g/h/i/j/deep.txt", "deep"},
                                 {"a/sibling", "s"}};
  for (const auto& [Rel, Data] : Files) ZtWrite(Dir / "src" / Rel, Data);
  for (int Level : {-1, 0, 1, 6, 9}) {
    SCOPED_TRACE(Level);
    Z->SetCompressionLevel(Level);
    std::unique_ptr<TMemoryStream> S(Z->CompressDirectory((Dir / "src").string(), true));
    // Adding 1 gives out0 for level -1. Each level gets a new folder, so unpacking without
    // overwriting still writes everything.
    fs::path Out = Dir / ("out" + std::to_string(Level + 1));
    // The stream comes back from packing already at its start and can be unpacked at once.
    Z->DecompressStream(S.get(), Out.string(), false, true);
    EXPECT_EQ(ZtTree(Out), Files);
    EXPECT_EQ(S->Position(), S->Size());
  }
  // A list of files keeps their folders below the folder they share.
  TStringList L;
  L.Add((Dir / "src" / "a" / "sibling").string());
  L.Add((Dir / "src" / "a" / "b" / "c" / "d" / "e" / "f" / "g" / "h" / "i" / "j" / "deep.txt").string());
  Z->CompressFiles(&L, (Dir / "list.kxz").string());
  TStringList Stored;
  // The line put in beforehand must survive, since listing adds to the list and does not clear it.
  Stored.Add("kept");
  Z->ListStoredFiles((Dir / "list.kxz").string(), &Stored);
  EXPECT_EQ(Stored.GetTextStr(), "kept\nsibling\nb/c/d/e/f/g/h/i/j/deep.txt\n");
  // Not recursive: only the top folder's files.
  std::unique_ptr<TMemoryStream> Flat(Z->CompressDirectory((Dir / "src").string(), false));
  Z->DecompressStream(Flat.get(), (Dir / "flat").string(), false, true);
  EXPECT_EQ(ZtTree(Dir / "flat"), (std::map<String, String>{{"empty.txt", ""}}));
}

TEST_F(ZlibMultipleTest, KeepPathsOffUnpacksIntoTheTargetAndEventsCanSkipWriting) {
  ZtWrite(Dir / "src" / "a.txt", "A");
  ZtWrite(Dir / "src" / "sub" / "b.txt", "BBBB");
  std::unique_ptr<TMemoryStream> S(Z->CompressDirectory((Dir / "src").string(), true));
  std::vector<std::pair<String, Int64>> Done;
  // Clearing Write skips only the writing of b.txt. The entry is still processed, so
  // OnDecompressedFile reports it with its 4 bytes.
  Z->OnDecompressingFile = [&](TObject*, const String& Name, bool& Write) { Write = !EndsStr("b.txt", Name); };
  Z->OnDecompressedFile = [&](TObject*, const String& Name, Int64 Size) {
    Done.emplace_back(fs::path(Name).filename().string(), Size);
  };
  // The last argument turns stored paths off, so files would land directly in the target.
  Z->DecompressStream(S.get(), (Dir / "flat").string(), true, false);
  EXPECT_EQ(ZtTree(Dir / "flat"), (std::map<String, String>{{"a.txt", "A"}}));
  // The stored folder is still made when folders are forced.
  EXPECT_TRUE(fs::is_directory(Dir / "flat" / "sub"));
  std::sort(Done.begin(), Done.end());
  EXPECT_EQ(Done, (std::vector<std::pair<String, Int64>>{{"a.txt", 1}, {"b.txt", 4}}));
}

TEST_F(ZlibMultipleTest, OverwriteDecidesAboutExistingFiles) {
  ZtWrite(Dir / "src" / "f.txt", "new");
  std::unique_ptr<TMemoryStream> S(Z->CompressDirectory((Dir / "src").string(), true));
  ZtWrite(Dir / "out" / "f.txt", "old");
  // Without overwriting, an existing file is passed over silently and no error is raised.
  Z->DecompressStream(S.get(), (Dir / "out").string(), false, true);
  EXPECT_EQ(ZtRead(Dir / "out" / "f.txt"), "old");
  // The first pass read the stream to its end, so it has to be rewound or the second would find no
  // entries.
  S->SetPosition(0);
  Z->DecompressStream(S.get(), (Dir / "out").string(), true, true);
  EXPECT_EQ(ZtRead(Dir / "out" / "f.txt"), "new");
}

TEST_F(ZlibMultipleTest, HostileNamesAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* Folder;
    const char* Name;
  } Cases[] = {
      {"../", "evil"}, {"a/../../", "evil"}, {"/tmp/", "evil"}, {"..\\", "evil"}, {"C:\\", "evil"},
      {"x/", ".."},    {"x/", "a/b"},        {"x/", "a\\b"},    {"\\\\s\\", "evil"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(String(C.Folder) + C.Name);
    String A = Hostile(C.Folder, C.Name);
    // The target lies one level below t, so "../evil" would land in t itself, where the tree check
    // sees it.
    fs::path Target = Dir / "t" / "in";
    fs::create_directories(Target);
    EXPECT_THROW(Unpack(A, Target), EKxArchiveError);
    // The good entry after the hostile one was not written either.
    EXPECT_TRUE(ZtTree(Dir / "t").empty());
    fs::remove_all(Dir / "t");
    // The source folder is rebuilt for each case, so that names from one case do not mix with the
    // next.
    fs::remove_all(Dir / "h");
  }
}

TEST_F(ZlibMultipleTest, FoldersLeadingOutThroughLinksAreRefused) {
  fs::create_directories(Dir / "outside");
  fs::create_directories(Dir / "t");
  // The stored folder "ln/" looks harmless as text. Only the file system shows that it leads out
  // of the target.
  fs::create_directory_symlink(Dir / "outside", Dir / "t" / "ln");
  String A = Hostile("ln/", "evil");
  EXPECT_THROW(Unpack(A, Dir / "t"), EKxArchiveError);
  EXPECT_TRUE(fs::is_empty(Dir / "outside"));
  // A link to a file inside the target is replaced, not written through.
  ZtWrite(Dir / "outside" / "victim", "keep me");
  fs::create_directories(Dir / "t2");
  // The entry "keep" meets a link of the same name. Writing through it would change victim, so the
  // link has to give way to a new file.
  fs::create_symlink(Dir / "outside" / "victim", Dir / "t2" / "keep");
  ZtWrite(Dir / "src" / "keep", "new");
  std::unique_ptr<TMemoryStream> S(Z->CompressDirectory((Dir / "src").string(), false));
  Z->DecompressStream(S.get(), (Dir / "t2").string(), true, true);
  EXPECT_EQ(ZtRead(Dir / "outside" / "victim"), "keep me");
  EXPECT_EQ(ZtRead(Dir / "t2" / "keep"), "new");
}

TEST_F(ZlibMultipleTest, DamagedTruncatedAndOversizedEntriesFailAndKeepExistingFiles) {
  // One MiB of zeros packs into very little, so the declared size and the packed size lie far
  // apart.
  ZtWrite(Dir / "src" / "z.bin", String(1 << 20, '\0'));
  std::unique_ptr<TMemoryStream> S(Z->CompressDirectory((Dir / "src").string(), false));
  const String Good = ZtBytes(S.get());
  // The folder length is at 0, the name length at 1 and the name at 2 to 6. The size field thus
  // takes bytes 7 to 10, the packed size 11 to 14, and the data starts at 15.
  const size_t SizeAt = 2 + 5;  // P=0, N=5 "z.bin"
  auto WithSize = [&](uint32_t V) {
    String A = Good;
    // Writes the value little-endian over the size field and leaves the packed size alone.
    for (int I = 0; I < 4; ++I) A[SizeAt + I] = char((V >> (8 * I)) & 0xFF);
    return A;
  };
  String Flipped = Good;
  // Byte 25 of the archive, ten bytes into the packed data.
  Flipped[SizeAt + 8 + 10] ^= 0x55;
  struct Case {
    const char* What;
    String Archive;
  } Cases[] = {
      {"data damaged", Flipped},
      {"cut inside the data", Good.substr(0, Good.size() - 3)},
      {"cut inside the head", Good.substr(0, 5)},
      {"declares less than it inflates", WithSize(1000)},
      {"declares more than it inflates", WithSize((1 << 20) + 1)},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    ZtWrite(Dir / "out" / "z.bin", "precious");
    EXPECT_THROW(Unpack(C.Archive, Dir / "out"), EKxArchiveError);
    // Comparing the whole tree also catches a partial or temporary file left beside z.bin.
    EXPECT_EQ(ZtTree(Dir / "out"), (std::map<String, String>{{"z.bin", "precious"}}));
  }
  // The entry itself is intact, but its 1048576 bytes exceed the limit.
  Z->SetMaxFileSize(1000);
  EXPECT_THROW(Unpack(Good, Dir / "out"), EKxArchiveError);
  EXPECT_EQ(ZtRead(Dir / "out" / "z.bin"), "precious");
  // Both values just outside the permitted range, 0 to MaxEntrySize, are refused.
  EXPECT_THROW(Z->SetMaxFileSize(-1), EKxArchiveError);
  EXPECT_THROW(Z->SetMaxFileSize(TKxZlibMultiple::MaxEntrySize + 1), EKxArchiveError);
}

TEST_F(ZlibMultipleTest, FilesBeyondTheFormatOrTheLimitAreRefusedWhenPacking) {
  // A sparse file one byte past what the 32-bit size field holds.
  {
    std::ofstream Big(Dir / "big.bin", std::ios::binary);
  }
  // truncate sets the length to 2^32 without writing any data. The largest value the size field
  // can hold is 2^32 - 1.
  ASSERT_EQ(truncate((Dir / "big.bin").c_str(), off_t(0x100000000LL)), 0);
  std::unique_ptr<TMemoryStream> Out = std::make_unique<TMemoryStream>();
  EXPECT_THROW(Z->AddFile("big.bin", "", (Dir / "big.bin").string(), Out.get()), EKxArchiveError);
  // A refused file must leave no partial entry in the output stream.
  EXPECT_EQ(Out->Size(), 0);
  ZtWrite(Dir / "small", String(200, 'x'));
  Z->SetMaxFileSize(100);
  EXPECT_THROW(Z->AddFile("small", "", (Dir / "small").string(), Out.get()), EKxArchiveError);
  EXPECT_EQ(Out->Size(), 0);
  EXPECT_THROW(Z->SetCompressionLevel(10), EKxArchiveError);
  // The refused level leaves the old setting in place.
  EXPECT_EQ(Z->GetCompressionLevel(), -1);
}

TEST_F(ZlibMultipleTest, LongNamesFailAndTheOldArchiveStays) {
  String Long(120, 'f');
  ZtWrite(Dir / "src" / "ok.txt", "ok");
  ZtWrite(Dir / "src" / Long / Long / "x.txt", "deep");  // folder of 242 bytes + name: fits
  ZtWrite(Dir / "src" / Long / Long / "y" / "z.txt", "too deep");  // folder of 244 + ... fits
  // 121 + 121 + 21 = 263 bytes with the delimiters, more than the single length byte can express.
  // This one file makes the whole run fail.
  ZtWrite(Dir / "src" / Long / Long / String(20, 'g') / "w.txt", "folder over 255");
  ZtWrite(Dir / "archive.kxz", "the old archive");
  EXPECT_THROW(Z->CompressDirectory((Dir / "src").string(), true, (Dir / "archive.kxz").string()),
               EKxArchiveError);
  EXPECT_EQ(ZtRead(Dir / "archive.kxz"), "the old archive");
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 2);
  std::unique_ptr<TMemoryStream> Out = std::make_unique<TMemoryStream>();
  // The name has its own length byte, so 256 bytes are one too many even without a folder.
  EXPECT_THROW(Z->AddFile(String(256, 'n'), "", (Dir / "src" / "ok.txt").string(), Out.get()), EKxArchiveError);
}

TEST_F(ZlibMultipleTest, ArchiveInsideThePackedFolderIsReplacedNotPacked) {
  ZtWrite(Dir / "src" / "a.txt", "a");
  ZtWrite(Dir / "src" / "self.kxz", "old");
  // The archive being written lies inside the folder being packed. It must not pick up its own old
  // version, and the file is replaced once the new archive is complete.
  Z->CompressDirectory((Dir / "src").string(), true, (Dir / "src" / "self.kxz").string());
  TStringList L;
  Z->ListStoredFiles((Dir / "src" / "self.kxz").string(), &L);
  EXPECT_EQ(L.GetTextStr(), "a.txt\n");
}

TEST_F(ZlibMultipleTest, AStopEndsOnlyTheRunItWasMadeIn) {
  ZtWrite(Dir / "src" / "big.bin", ZtNoise(300000, 11));
  ZtWrite(Dir / "out" / "big.bin", "previous");
  std::unique_ptr<TMemoryStream> S(Z->CompressDirectory((Dir / "src").string(), false));
  // Asks for a stop at the first progress report, when at least part of big.bin is still unwritten
  // or not yet in place.
  Z->OnProgress = [&](TObject*, Int64, Int64) { Z->StopDecompression(); };
  S->SetPosition(0);
  EXPECT_THROW(Z->DecompressStream(S.get(), (Dir / "out").string(), true, true), EAbort);
  EXPECT_EQ(ZtRead(Dir / "out" / "big.bin"), "previous");
  // The next run unpacks the whole file.
  Z->OnProgress = nullptr;
  // The aborted run left the position somewhere inside the archive.
  S->SetPosition(0);
  Z->DecompressStream(S.get(), (Dir / "out").string(), true, true);
  EXPECT_EQ(ZtRead(Dir / "out" / "big.bin"), ZtRead(Dir / "src" / "big.bin"));

  Z->OnProgress = [&](TObject*, Int64, Int64) { Z->StopCompression(); };
  ZtWrite(Dir / "a.kxz", "old archive");
  EXPECT_THROW(Z->CompressDirectory((Dir / "src").string(), false, (Dir / "a.kxz").string()), EAbort);
  EXPECT_EQ(ZtRead(Dir / "a.kxz"), "old archive");
  Z->OnProgress = nullptr;
  // The stop was used up: adding a file on its own works again.
  TMemoryStream One;
  Z->AddFile("big.bin", "", (Dir / "src" / "big.bin").string(), &One);
  // The noise does not shrink, so a result above the input's 300000 bytes shows that the whole
  // file was packed.
  EXPECT_GT(One.Size(), 300000);
  Z->CompressDirectory((Dir / "src").string(), false, (Dir / "a.kxz").string());
  Z->DecompressFile((Dir / "a.kxz").string(), (Dir / "again").string(), true, true);
  EXPECT_EQ(ZtRead(Dir / "again" / "big.bin"), ZtRead(Dir / "src" / "big.bin"));
}

TEST_F(ZlibMultipleTest, EmptyArchivesAndEvents) {
  ZtWrite(Dir / "empty.kxz", "");
  TStringList L;
  // A file of no bytes is a valid archive without entries, and packing an empty list produces the
  // same.
  Z->ListStoredFiles((Dir / "empty.kxz").string(), &L);
  EXPECT_EQ(L.Count(), 0);
  TStringList None;
  std::unique_ptr<TMemoryStream> S(Z->CompressFiles(&None));
  EXPECT_EQ(S->Size(), 0);
  int Completed = 0;
  std::vector<String> Seen;
  Z->OnCompletedAction = [&](TObject*) { ++Completed; };
  Z->OnCompressingFile = [&](TObject*, const String& F) { Seen.push_back("in " + fs::path(F).filename().string()); };
  Z->OnCompressedFile = [&](TObject*, const String& F) { Seen.push_back("out " + fs::path(F).filename().string()); };
  ZtWrite(Dir / "one", "1");
  L.Add((Dir / "one").string());
  Z->CompressFiles(&L, (Dir / "one.kxz").string());
  Z->DecompressFile((Dir / "one.kxz").string(), (Dir / "x").string(), true, true);
  // One completion for the packing run and one for the unpacking run, not one per file.
  EXPECT_EQ(Completed, 2);
  // The two compression events come in pairs around each file and do not fire while unpacking.
  EXPECT_EQ(Seen, (std::vector<String>{"in one", "out one"}));
  EXPECT_EQ(ZtRead(Dir / "x" / "one"), "1");
}

TEST_F(ZlibMultipleTest, PublishedDefaultsAndFormRoundTrip) {
  struct Case {
    const char* Name;
    Int64 Default;
  } Cases[] = {{"StorePaths", 1}, {"IgnoreExclusive", 0}, {"CompressionLevel", -1},
               {"ForceDirectoriesFlag", 1}, {"MaxFileSize", TKxZlibMultiple::MaxEntrySize}};
  for (const Case& C : Cases) {
    PPropInfo P = GetPropInfo(Z.get(), C.Name);
    ASSERT_NE(P, nullptr) << C.Name;
    EXPECT_EQ(P->Default, C.Default) << C.Name;
    // The component is new, so this compares the values set by the constructor with the declared
    // defaults. If they differed, a property omitted from a form file would come back changed.
    EXPECT_TRUE(IsDefaultPropValue(Z.get(), P)) << C.Name;
  }
  for (const char* E : {"OnProgress", "OnCompressingFile", "OnCompressedFile", "OnCompletedAction",
                        "OnDecompressingFile", "OnDecompressedFile"})
    EXPECT_NE(GetPropInfo(Z.get(), E), nullptr) << E;

  RegisterClasses({TKxZlibMultiple::StaticClass()});
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto* A = new TKxZlibMultiple(F.get());
  A->SetName("Archive1");
  // The four values set here all differ from their defaults, so they have to be written to the
  // form text and cannot pass by being left out.
  A->SetStorePaths(false);
  A->SetCompressionLevel(9);
  A->SetForceDirectoriesFlag(false);
  A->SetMaxFileSize(4096);
  auto Back = formtext::ReadForm(formtext::TextOf(F.get()));
  auto* B = dynamic_cast<TKxZlibMultiple*>(Back->FindComponent("Archive1"));
  ASSERT_NE(B, nullptr);
  EXPECT_FALSE(B->GetStorePaths());
  EXPECT_EQ(B->GetCompressionLevel(), 9);
  EXPECT_FALSE(B->GetForceDirectoriesFlag());
  EXPECT_EQ(B->GetMaxFileSize(), 4096);
}

}  // namespace
