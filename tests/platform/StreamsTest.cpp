/*
 * Exercises the stream classes through their public calls: memory, string, file and resource
 * streams, each test building its own. Most tests write bytes, move the position and then compare
 * contents, because reads and writes share one position that each call advances. File tests work
 * inside a StreamTempDir, which deletes its directory when the test ends. Resource tests register
 * data under a type and name, open streams on it and unregister it afterwards, since a
 * registration outlives the stream reading it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "Classes.h"

using namespace vcl;

namespace {

// The length comes from Size, not from a terminator, so zero bytes inside the data are compared
// too. The stream position plays no part.
String Bytes(TCustomMemoryStream& M) { return String(static_cast<const char*>(M.Memory()), size_t(M.Size())); }

// Only E and its descendants are caught. Another exception type leaves the helper and fails the
// test by itself.
template <class E, class F>
void ExpectThrowContaining(F&& Fn, const String& Part) {
  try {
    Fn();
    ADD_FAILURE() << "no exception, expected one containing: " << Part;
  } catch (E& Ex) {
    EXPECT_NE(Ex.Message().find(Part), String::npos) << Ex.Message();
  }
}

class StreamTempDir {
 public:
  StreamTempDir() {
    // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char T[] = "/tmp/kxstreamsXXXXXX";
    Path = mkdtemp(T);
  }
  ~StreamTempDir() { std::filesystem::remove_all(Path); }
  String File(const String& Name) const { return Path + "/" + Name; }
  String Path;
};

}  // namespace

TEST(StreamMemory, SeekPastEndThenWriteFillsGapWithZeros) {
  TMemoryStream M;
  M.WriteBuffer("ab", 2);
  // Seeking past the end moves the position but not the size. The later write at 5 makes the size
  // 6 and zeroes bytes 2 to 4.
  EXPECT_EQ(M.Seek(5, soBeginning), 5);
  char C;
  EXPECT_EQ(M.Read(&C, 1), 0);  // nothing to read out there
  EXPECT_EQ(M.Size(), 2);
  M.WriteBuffer("z", 1);
  EXPECT_EQ(Bytes(M), String("ab\0\0\0z", 6));
  EXPECT_EQ(M.Seek(-1, soEnd), 5);
  EXPECT_EQ(M.Seek(-2, soCurrent), 3);
}

TEST(StreamMemory, SetSizeClearAndGrowth) {
  TMemoryStream M;
  String Big(100000, 'x');
  for (int I = 0; I < 10; ++I) M.WriteBuffer(Big.data(), Int64(Big.size()));
  EXPECT_EQ(M.Size(), 1000000);
  EXPECT_GE(M.Capacity(), M.Size());
  M.SetSize(3);
  EXPECT_EQ(M.Position(), 3);  // pulled back to the new end
  // Bytes 3 to 5 held 'x' before the shrink, so this also shows that growing again clears them
  // instead of bringing old data back.
  M.SetSize(6);
  EXPECT_EQ(Bytes(M), String("xxx\0\0\0", 6));
  M.Clear();
  EXPECT_EQ(M.Size(), 0);
  EXPECT_EQ(M.Memory(), nullptr);
}

TEST(StreamMemory, ReadBufferRaisesOnShortRead) {
  TMemoryStream M;
  M.WriteBuffer("abc", 3);
  // From position 1 only two of the three bytes remain, so asking for 3 falls short.
  M.SetPosition(1);
  char Buf[8];
  ExpectThrowContaining<EReadError>([&] { M.ReadBuffer(Buf, 3); }, "Stream read error");
  TResourceStream* R = nullptr;
  RegisterResourceData(RT_RCDATA, "STREAMS_RO", "data");
  R = new TResourceStream(0, "streams_ro", RT_RCDATA);  // names ignore case
  ExpectThrowContaining<EStreamError>([&] { R->WriteBuffer("x", 1); }, "read-only");
  delete R;
  UnregisterResource(RT_RCDATA, "STREAMS_RO");
}

TEST(StreamMemory, CopyFromZeroCopiesWholeSourceFromItsStart) {
  TStringStream Src("hello world");
  // Starting at 6 tells the two modes apart: count 0 goes back and copies all 11 bytes, while
  // count 3 copies from here and gives "wor".
  Src.SetPosition(6);
  TMemoryStream Dst;
  EXPECT_EQ(Dst.CopyFrom(&Src, 0), 11);
  EXPECT_EQ(Bytes(Dst), "hello world");
  Src.SetPosition(6);
  TMemoryStream Part;
  EXPECT_EQ(Part.CopyFrom(&Src, 3), 3);
  EXPECT_EQ(Bytes(Part), "wor");
  EXPECT_THROW(Part.CopyFrom(&Src, 10), EReadError);  // only "ld" left
}

TEST(StreamMemory, LoadAndSaveThroughFiles) {
  StreamTempDir D;
  TMemoryStream M;
  M.WriteBuffer("payload", 7);
  M.SaveToFile(D.File("m.bin"));
  TMemoryStream L;
  L.WriteBuffer("old", 3);
  EXPECT_THROW(L.LoadFromFile(D.File("missing.bin")), EFOpenError);
  EXPECT_EQ(Bytes(L), "old");  // a failed load keeps what was there
  L.LoadFromFile(D.File("m.bin"));
  EXPECT_EQ(Bytes(L), "payload");
  EXPECT_EQ(L.Position(), 0);
}

TEST(StreamString, ReadAndWriteStringsInPlace) {
  TStringStream S("abcdef");
  // Reading two characters leaves the position at 2, so "XY" replaces "cd". The next read stops at
  // the end, where "!" is appended.
  EXPECT_EQ(S.ReadString(2), "ab");
  S.WriteString("XY");
  EXPECT_EQ(S.DataString(), "abXYef");  // overwrites, keeps the rest
  EXPECT_EQ(S.ReadString(100), "ef");
  S.WriteString("!");
  EXPECT_EQ(S.DataString(), "abXYef!");
  S.SetSize(2);
  EXPECT_EQ(S.DataString(), "ab");
  EXPECT_EQ(S.Position(), 2);
}

TEST(StreamFile, CreateWriteReopenAndRead) {
  StreamTempDir D;
  String Name = D.File("a.dat");
  {
    // The inner scope closes the writer before the file is opened again with writers denied.
    TFileStream F(Name, fmCreate);
    F.WriteBuffer("0123456789", 10);
    F.SetSize(4);
    EXPECT_EQ(F.Size(), 4);
  }
  TFileStream F(Name, fmOpenRead | fmShareDenyWrite);
  // Zero-filled, so the four bytes read are followed by a terminator when Buf becomes a String.
  char Buf[8] = {};
  EXPECT_EQ(F.Read(Buf, 8), 4);
  EXPECT_EQ(String(Buf), "0123");
  EXPECT_EQ(F.FileName(), Name);
  EXPECT_EQ(F.Write("x", 1), 0);  // opened for reading only
}

TEST(StreamFile, OpenErrorsNameTheFileAndTheReason) {
  StreamTempDir D;
  String Missing = D.File("nope.txt");
  ExpectThrowContaining<EFOpenError>([&] { TFileStream F(Missing, fmOpenRead); },
                              "Cannot open file \"" + Missing + "\". No such file or directory");
  String BadDir = D.File("no/such/dir.txt");
  // The system's reason after the full stop is left unchecked here.
  ExpectThrowContaining<EFCreateError>([&] { TFileStream F(BadDir, fmCreate); }, "Cannot create file \"" + BadDir + "\".");
  ExpectThrowContaining<EFOpenError>([&] { TFileStream F(D.Path, fmOpenReadWrite); }, D.Path);
}

TEST(StreamFile, ShareModesExcludeConflictingOpens) {
  StreamTempDir D;
  String Name = D.File("locked.dat");
  { TFileStream F(Name, fmCreate); F.WriteBuffer("keep", 4); }
  {
    TFileStream Excl(Name, fmOpenReadWrite | fmShareExclusive);
    EXPECT_THROW(TFileStream(Name, fmOpenRead | fmShareDenyNone), EFOpenError);
    // Creating over a file held exclusively fails without truncating it.
    EXPECT_THROW(TFileStream(Name, fmCreate), EFCreateError);
  }
  // Still four bytes: the refused fmCreate did not empty the file.
  EXPECT_EQ(FileSizeByName(Name), 4);
  TFileStream R1(Name, fmOpenRead | fmShareDenyWrite);
  TFileStream R2(Name, fmOpenRead | fmShareDenyWrite);  // readers share
  // R1 and R2 are still open, so an exclusive open has to fail.
  EXPECT_THROW(TFileStream(Name, fmOpenWrite | fmShareExclusive), EFOpenError);
}

TEST(StreamResource, RegisteredBlobsByNameOrId) {
  static const unsigned char Blob[] = {1, 2, 3};
  RegisterResource(RT_RCDATA, "STREAMS_BLOB", Blob, sizeof Blob);
  RegisterResourceData(MAKEINTRESOURCE(77), MAKEINTRESOURCE(5), "five");
  EXPECT_TRUE(ResourceExists(RT_RCDATA, "Streams_Blob"));
  {
    TResourceStream R(0, "STREAMS_BLOB", RT_RCDATA);
    EXPECT_EQ(R.Size(), 3);
    unsigned char B[3];
    R.ReadBuffer(B, 3);
    EXPECT_EQ(B[2], 3);
    // The caller owns the returned stream. The id is passed as a plain number, but the type still
    // needs MAKEINTRESOURCE.
    std::unique_ptr<TResourceStream> ById(TResourceStream::CreateFromID(0, 5, MAKEINTRESOURCE(77)));
    EXPECT_EQ(Bytes(*ById), "five");
  }
  UnregisterResource(RT_RCDATA, "STREAMS_BLOB");
  EXPECT_FALSE(ResourceExists(RT_RCDATA, "STREAMS_BLOB"));
  ExpectThrowContaining<EResNotFound>([] { TResourceStream R(0, "STREAMS_BLOB", RT_RCDATA); },
                               "Resource STREAMS_BLOB not found");
  UnregisterResource(MAKEINTRESOURCE(77), MAKEINTRESOURCE(5));
}

TEST(StreamResource, HeaderRoundTripAndDamagedHeader) {
  TMemoryStream M;
  Int64 Fix = 0;
  M.WriteResourceHeader("tForm1", Fix);
  M.WriteBuffer("DATA", 4);
  // The data size is unknown when the header is written, so it is filled in afterwards at the
  // place Fix remembers.
  M.FixupResourceHeader(Fix);
  // The name is stored in upper case. The last four header bytes hold 4, the length of "DATA", low
  // byte first; the header takes 16 bytes in all.
  const unsigned char Expected[] = {0xFF, 10, 0, 'T', 'F', 'O', 'R', 'M', '1', 0, 0x30, 0x10, 4, 0, 0, 0, 'D', 'A', 'T', 'A'};
  EXPECT_EQ(Bytes(M), String(reinterpret_cast<const char*>(Expected), sizeof Expected));
  M.SetPosition(0);
  M.ReadResHeader();
  EXPECT_EQ(M.Position(), 16);
  // The explicit length keeps the zero byte and leaves no terminator after NAME.
  TStringStream Bad(String("\xFF\x0A\x00NAME", 7));  // name runs off the end
  EXPECT_THROW(Bad.ReadResHeader(), EInvalidImage);
}
