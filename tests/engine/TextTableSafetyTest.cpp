// Rows appended to a text table in place: a change of the same size that
// another program made, its modification time set back to what it was, is
// still seen (the next row writes every row), and a program that dies
// while appending leaves no half line behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "EngineFixture.h"

namespace engtest {

class TextTableSafetyTest : public EngineTest {
 protected:
  String TtsSlurp(const String& Name) {
    std::ifstream In(Dir + "/" + Name, std::ios::binary);
    if (!In) return "<missing>";
    std::ostringstream S;
    S << In.rdbuf();
    return S.str();
  }
  void TtsPut(const String& Name, const String& Text) {
    std::ofstream Out(Dir + "/" + Name, std::ios::binary | std::ios::trunc);
    Out << Text;
  }
  static void TtsAdd(TTable* T, int Id, const String& Name) {
    T->Append();
    T->FieldByName("Id")->SetAsInteger(Id);
    T->FieldByName("Name")->SetAsString(Name);
    T->Post();
  }
  // A text table t with rows Ann and Bob, the second appended in place.
  std::unique_ptr<TTable> TtsAnnAndBob() {
    TtsPut("t.sch", "[t]\r\nFiletype=VARYING\r\nDelimiter=\"\r\nSeparator=,\r\nField1=Id,LONGINT,11\r\nField2=Name,CHAR,40\r\n");
    TtsPut("t.txt", "");
    auto T = NewTable("t.txt");
    T->SetTableType(ttASCII);
    T->Open();
    TtsAdd(T.get(), 1, "Ann");
    TtsAdd(T.get(), 2, "Bob");
    return T;
  }
};

// Another program overwrites bytes of the file in place (its size stays)
// and sets the modification time back, as a change within the same tick
// of the clock leaves it: the next row is not appended behind the change
// but writes every row of the table.
TEST_F(TextTableSafetyTest, ASameSizeChangeWithItsTimeSetBackIsSeen) {
  struct {
    const char* Name;
    off_t At;
    const char* Bytes;
  } const Cases[] = {
      {"the last line", 12, "Bab"},  // 1,"Ann"\r\n2,"Bob"\r\n
      {"the first line", 3, "Axe"},
      {"the line end", 16, "\n\n"},  // the append relies on a whole last line
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto T = TtsAnnAndBob();
    const String Path = Dir + "/t.txt";
    ASSERT_EQ(TtsSlurp("t.txt"), "1,\"Ann\"\r\n2,\"Bob\"\r\n");
    struct stat Before {};
    ASSERT_EQ(stat(Path.c_str(), &Before), 0);
    {
      int Fd = open(Path.c_str(), O_WRONLY);
      ASSERT_GE(Fd, 0);
      const size_t Len = std::strlen(C.Bytes);
      EXPECT_EQ(pwrite(Fd, C.Bytes, Len, C.At), ssize_t(Len));
      const struct timespec Times[2] = {Before.st_atim, Before.st_mtim};
      EXPECT_EQ(futimens(Fd, Times), 0);
      close(Fd);
    }
    struct stat Changed {};
    ASSERT_EQ(stat(Path.c_str(), &Changed), 0);
    ASSERT_EQ(Changed.st_size, Before.st_size);
    ASSERT_EQ(Changed.st_mtim.tv_nsec, Before.st_mtim.tv_nsec);
    TtsAdd(T.get(), 3, "Cid");
    EXPECT_EQ(TtsSlurp("t.txt"), "1,\"Ann\"\r\n2,\"Bob\"\r\n3,\"Cid\"\r\n");
    struct stat Whole {};
    ASSERT_EQ(stat(Path.c_str(), &Whole), 0);
    EXPECT_NE(Whole.st_ino, Changed.st_ino);  // a new file put in place
    // Known again: the next row goes to the end in place.
    TtsAdd(T.get(), 4, "Dan");
    struct stat Now {};
    ASSERT_EQ(stat(Path.c_str(), &Now), 0);
    EXPECT_EQ(Now.st_ino, Whole.st_ino);
    EXPECT_EQ(TtsSlurp("t.txt"), "1,\"Ann\"\r\n2,\"Bob\"\r\n3,\"Cid\"\r\n4,\"Dan\"\r\n");
    T->Close();
    T->Open();
    EXPECT_EQ(Names(T.get()), "Ann,Bob,Cid,Dan");
    T->Close();
  }
}

// The program dies at its next write once the file has taken part of the
// line (here: killed by its file size limit): the line is written in one
// piece, so the part is cut back and not carried on, and the file keeps
// its rows whole for the next open.
TEST_F(TextTableSafetyTest, AProgramDyingWhileAppendingLeavesNoHalfLine) {
  auto T = TtsAnnAndBob();
  const String Before = TtsSlurp("t.txt");
  std::fflush(nullptr);
  pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    struct rlimit NoCore {0, 0};
    setrlimit(RLIMIT_CORE, &NoCore);
    struct rlimit Small {rlim_t(Before.size() + 6), rlim_t(Before.size() + 6)};
    signal(SIGXFSZ, SIG_DFL);
    setrlimit(RLIMIT_FSIZE, &Small);
    int Code = 1;
    try {
      TtsAdd(T.get(), 3, "a name too long for the room left");
    } catch (EDBEngineError& E) {
      Code = E.Errors(0)->ErrorCode() == EngGeneralSQL ? 0 : 2;
    } catch (...) {
      Code = 3;
    }
    _exit(Code);
  }
  int Status = 0;
  ASSERT_EQ(waitpid(Child, &Status, 0), Child);
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << "status " << Status;
  EXPECT_EQ(TtsSlurp("t.txt"), Before);
  T->Close();
  T->Open();
  EXPECT_EQ(Names(T.get()), "Ann,Bob");
  TtsAdd(T.get(), 3, "Cid");
  T->Close();
  T->Open();
  EXPECT_EQ(Names(T.get()), "Ann,Bob,Cid");
}

}  // namespace engtest
