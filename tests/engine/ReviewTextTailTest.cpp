// Rows appended in place to a text table past the bytes read back before
// each append (lines of several-byte characters crossing that edge), and
// the record of an append the file refused: still being inserted, with the
// values the user gave, posted again once the file takes it.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "EngineFixture.h"

namespace engtest {

class ReviewTextTailTest : public EngineTest {
 protected:
  String RttSlurp(const String& Name) {
    std::ifstream In(Dir + "/" + Name, std::ios::binary);
    if (!In) return "<missing>";
    std::ostringstream S;
    S << In.rdbuf();
    return S.str();
  }
  void RttPut(const String& Name, const String& Text) {
    std::ofstream Out(Dir + "/" + Name, std::ios::binary | std::ios::trunc);
    Out << Text;
  }
  ino_t RttInode(const String& Name) {
    struct stat St {};
    EXPECT_EQ(stat((Dir + "/" + Name).c_str(), &St), 0);
    return St.st_ino;
  }
  static void RttAdd(TTable* T, int Id, const String& Name) {
    T->Append();
    T->FieldByName("Id")->SetAsInteger(Id);
    T->FieldByName("Name")->SetAsString(Name);
    T->Post();
  }
  std::unique_ptr<TTable> RttOpen() {
    RttPut("t.sch", "[t]\r\nFiletype=VARYING\r\nDelimiter=\"\r\nSeparator=,\r\nField1=Id,LONGINT,11\r\nField2=Name,CHAR,40\r\n");
    RttPut("t.txt", "");
    auto T = NewTable("t.txt");
    T->SetTableType(ttASCII);
    T->Open();
    return T;
  }
};

// Lines of one- to four-byte characters, of lengths that put the edge of
// the bytes read back inside a character as often as not: every row after
// the first still goes to the end of the same file, and the file holds what
// a whole write of the rows gives.
TEST_F(ReviewTextTailTest, RowsCrossingTheReadBackEdgeStayAppendedInPlace) {
  auto T = RttOpen();
  const char* const Pieces[] = {"a", "\xC3\xA4", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
  String Expected, All;
  RttAdd(T.get(), 0, "first");
  Expected = "0,\"first\"\r\n";
  All = "first";
  const ino_t File = RttInode("t.txt");
  for (int N = 1; N <= 40; ++N) {
    String Name;
    for (int K = 0; K < 1 + N % 9; ++K) Name += Pieces[(N + K) % 4];
    RttAdd(T.get(), N, Name);
    Expected += std::to_string(N) + ",\"" + Name + "\"\r\n";
    All += "," + Name;
    ASSERT_EQ(RttInode("t.txt"), File) << "row " << N << " was not appended in place";
  }
  ASSERT_GT(Expected.size(), 512u);
  EXPECT_EQ(RttSlurp("t.txt"), Expected);
  T->Close();
  T->Open();
  EXPECT_EQ(Names(T.get()), All);
}

// An append the file cannot take (room for part of the line, or none): the
// error says so, the record stays in insert mode with its values, the table
// shows no such row, and posting it again once the file has room writes it
// once, behind the rows before.
TEST_F(ReviewTextTailTest, ARefusedAppendKeepsTheRecordToPostAgain) {
  for (size_t Room : {size_t(4), size_t(0)}) {
    SCOPED_TRACE(Room);
    auto T = RttOpen();
    RttAdd(T.get(), 1, "Ann");
    RttAdd(T.get(), 2, "Bob");
    const String Before = RttSlurp("t.txt");
    struct rlimit Old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &Old), 0);
    void (*OldSignal)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit Small = Old;
    Small.rlim_cur = Before.size() + Room;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &Small), 0);
    Word Code = 0;
    T->Append();
    T->FieldByName("Id")->SetAsInteger(3);
    T->FieldByName("Name")->SetAsString("Cid, with a longer name");
    try {
      T->Post();
    } catch (EDBEngineError& E) {
      Code = E.Errors(0)->ErrorCode();
    }
    setrlimit(RLIMIT_FSIZE, &Old);
    signal(SIGXFSZ, OldSignal);
    EXPECT_EQ(Code, EngGeneralSQL);
    EXPECT_EQ(RttSlurp("t.txt"), Before);
    ASSERT_EQ(T->State(), dsInsert);
    EXPECT_EQ(T->FieldByName("Name")->GetAsString(), "Cid, with a longer name");
    T->Post();
    EXPECT_EQ(RttSlurp("t.txt"), Before + "3,\"Cid, with a longer name\"\r\n");
    EXPECT_EQ(Names(T.get()), "Ann,Bob,Cid, with a longer name");
    T->Close();
    T->Open();
    EXPECT_EQ(Names(T.get()), "Ann,Bob,Cid, with a longer name");
    T->Close();
  }
}

}  // namespace engtest
