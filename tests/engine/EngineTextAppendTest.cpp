// Rows added behind the others of a text table go to the end of its data
// file in place (the file is not written again for each of them), in the
// same bytes a whole write gives; a line the file cannot take leaves it as
// it was.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "EngineFixture.h"

namespace engtest {

class TextAppendTest : public EngineTest {
 protected:
  String TapSlurp(const String& Name) {
    std::ifstream In(Dir + "/" + Name, std::ios::binary);
    if (!In) return "<missing>";
    std::ostringstream S;
    S << In.rdbuf();
    return S.str();
  }
  void TapPut(const String& Name, const String& Text) {
    std::ofstream Out(Dir + "/" + Name, std::ios::binary | std::ios::trunc);
    Out << Text;
  }
  ino_t TapInode(const String& Name) {
    struct stat St {};
    EXPECT_EQ(stat((Dir + "/" + Name).c_str(), &St), 0);
    return St.st_ino;
  }
  static void TapAdd(TTable* T, int Id, const String& Name) {
    T->Append();
    T->FieldByName("Id")->SetAsInteger(Id);
    if (!Name.empty()) T->FieldByName("Name")->SetAsString(Name);
    T->Post();
  }
};

// Both layouts: after the first write of the open table, each added row
// is appended to the same file (a reader holding it open sees the lines
// come), and the bytes are those a whole write of every row gives.
TEST_F(TextAppendTest, AddedRowsAreAppendedInPlaceInTheFilesOwnFormat) {
  struct TCase {
    const char* Schema;
    const char* Expected;  // rows 1 to 4 as the file holds them
  };
  const TCase Cases[] = {
      {"[t]\r\nFiletype=VARYING\r\nDelimiter=\"\r\nSeparator=,\r\nCharSet=ascii\r\n"
       "Field1=Id,LONGINT,11\r\nField2=Name,CHAR,8\r\n",
       "1,\"Ann\"\r\n2,\"B\"\"o\"\r\n3,\r\n4,\"D\xC3\xA4n\"\r\n"},
      {"[t]\r\nFiletype=FIXED\r\nField1=Name,CHAR,5,00,00\r\nField2=Id,LONGINT,3,00,05\r\n",
       "Ann    1\r\nB\"o    2\r\n       3\r\nD\xC3\xA4n    4\r\n"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Schema);
    TapPut("t.sch", C.Schema);
    TapPut("t.txt", "");
    auto T = NewTable("t.txt");
    T->SetTableType(ttASCII);
    T->Open();
    TapAdd(T.get(), 1, "Ann");  // the first write of the open table: all rows
    const ino_t File = TapInode("t.txt");
    std::ifstream Reader(Dir + "/t.txt", std::ios::binary);
    TapAdd(T.get(), 2, "B\"o");
    TapAdd(T.get(), 3, "");
    TapAdd(T.get(), 4, "D\xC3\xA4n");
    EXPECT_EQ(TapInode("t.txt"), File);
    std::ostringstream Seen;
    Seen << Reader.rdbuf();
    EXPECT_EQ(Seen.str(), C.Expected);
    EXPECT_EQ(TapSlurp("t.txt"), C.Expected);
    // An edit writes every row again; rows added after it are appended.
    T->First();
    T->Edit();
    T->FieldByName("Name")->SetAsString("Anna");
    T->Post();
    const ino_t Rewritten = TapInode("t.txt");
    TapAdd(T.get(), 5, "Eve");
    EXPECT_EQ(TapInode("t.txt"), Rewritten);
    const String Appended = TapSlurp("t.txt");
    // The same rows written whole (a delete of a new last row writes all).
    TapAdd(T.get(), 6, "Gus");
    T->Last();
    T->Delete();
    EXPECT_EQ(TapSlurp("t.txt"), Appended);
    T->Close();
    T->Open();
    EXPECT_EQ(Names(T.get()), "Anna,B\"o,,D\xC3\xA4n,Eve");
  }
}

// A change another program made to the file (its size differs from what
// this program wrote last) is not appended to: the next added row writes
// every row, as before.
TEST_F(TextAppendTest, AFileChangedByAnotherProgramIsWrittenWhole) {
  TapPut("t.sch", "[t]\r\nFiletype=VARYING\r\nDelimiter=\"\r\nSeparator=,\r\nField1=Id,LONGINT,11\r\nField2=Name,CHAR,8\r\n");
  TapPut("t.txt", "");
  auto T = NewTable("t.txt");
  T->SetTableType(ttASCII);
  T->Open();
  TapAdd(T.get(), 1, "Ann");
  TapAdd(T.get(), 2, "Bob");
  {
    std::ofstream Out(Dir + "/t.txt", std::ios::binary | std::ios::app);
    Out << "99,\"theirs\"\r\n";
  }
  TapAdd(T.get(), 3, "Cid");
  EXPECT_EQ(TapSlurp("t.txt"), "1,\"Ann\"\r\n2,\"Bob\"\r\n3,\"Cid\"\r\n");
  TapAdd(T.get(), 4, "Dan");
  EXPECT_EQ(TapSlurp("t.txt"), "1,\"Ann\"\r\n2,\"Bob\"\r\n3,\"Cid\"\r\n4,\"Dan\"\r\n");
}

// A line the file cannot take in full (the process may not make files
// larger) is refused: the row is taken back and the file keeps its bytes,
// with no piece of the line behind them; the next row goes in as usual.
TEST_F(TextAppendTest, ALineTheFileCannotTakeLeavesItAsItWas) {
  TapPut("t.sch", "[t]\r\nFiletype=VARYING\r\nDelimiter=\"\r\nSeparator=,\r\nField1=Id,LONGINT,11\r\nField2=Name,CHAR,30\r\n");
  TapPut("t.txt", "");
  auto T = NewTable("t.txt");
  T->SetTableType(ttASCII);
  T->Open();
  TapAdd(T.get(), 1, "Ann");
  TapAdd(T.get(), 2, "Bob");
  const String Before = TapSlurp("t.txt");
  struct rlimit Old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &Old), 0);
  void (*OldSignal)(int) = signal(SIGXFSZ, SIG_IGN);
  struct rlimit Small = Old;
  Small.rlim_cur = Before.size() + 4;  // room for a few bytes of the line only
  Word Code = 0;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &Small), 0);
  try {
    TapAdd(T.get(), 3, "a name longer than the room");
  } catch (EDBEngineError& E) {
    Code = E.Errors(0)->ErrorCode();
  }
  setrlimit(RLIMIT_FSIZE, &Old);
  signal(SIGXFSZ, OldSignal);
  EXPECT_EQ(Code, EngGeneralSQL);
  if (T->State() == dsInsert) T->Cancel();
  EXPECT_EQ(TapSlurp("t.txt"), Before);
  EXPECT_EQ(T->RecordCount(), 2);
  TapAdd(T.get(), 4, "Dan");
  EXPECT_EQ(TapSlurp("t.txt"), Before + "4,\"Dan\"\r\n");
  T->Close();
  T->Open();
  EXPECT_EQ(Names(T.get()), "Ann,Bob,Dan");
}

}  // namespace engtest
