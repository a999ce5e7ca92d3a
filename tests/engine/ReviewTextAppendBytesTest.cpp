// Rows appended to a text table in place hold the bytes a whole write of
// the rows gives, for fields of every type a text table keeps, nulls,
// quotes, separators and text beyond ASCII; a file another program put in
// place of the one written last is not appended to.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "EngineFixture.h"

namespace engtest {

class ReviewTextAppendBytesTest : public EngineTest {
 protected:
  String RtaSlurp(const String& Name) {
    std::ifstream In(Dir + "/" + Name, std::ios::binary);
    if (!In) return "<missing>";
    std::ostringstream S;
    S << In.rdbuf();
    return S.str();
  }
  void RtaPut(const String& Name, const String& Text) {
    std::ofstream Out(Dir + "/" + Name, std::ios::binary | std::ios::trunc);
    Out << Text;
  }
};

// The fields of the schemas below, and the rows appended: each row sets
// the fields of its mask (the others stay null).
const char* const RtaFields =
    "Field1=S,CHAR,12\r\nField2=B,BOOL,1\r\nField3=SI,SHORTINT,6\r\nField4=W,WORD,5\r\n"
    "Field5=L,LONGINT,11\r\nField6=BI,BIGINT,20\r\nField7=F,FLOAT,24\r\nField8=M,MONEY,24\r\n"
    "Field9=D,DATE,10\r\nField10=T,TIME,12\r\nField11=TS,TIMESTAMP,23\r\n";
const char* const RtaFixedFields =
    "Field1=S,CHAR,12,00,00\r\nField2=B,BOOL,1,00,12\r\nField3=SI,SHORTINT,6,00,13\r\n"
    "Field4=W,WORD,5,00,19\r\nField5=L,LONGINT,11,00,24\r\nField6=BI,BIGINT,20,00,35\r\n"
    "Field7=F,FLOAT,24,00,55\r\nField8=M,MONEY,24,00,79\r\nField9=D,DATE,10,00,103\r\n"
    "Field10=T,TIME,12,00,113\r\nField11=TS,TIMESTAMP,23,00,125\r\n";

void RtaAddRow(TTable* T, int N, bool Fixed) {
  // Texts with the delimiter, the separators of both schemas, blanks and
  // letters beyond ASCII (fixed widths count characters).
  const char* const Texts[] = {"plain", "it's; a,b", "\"q\"", " lead", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", ""};
  T->Append();
  auto Set = [&](int Bit, const char* Name, auto&& Fn) {
    if ((N + Bit) % 3) Fn(T->FieldByName(Name));  // every field null in some rows
  };
  Set(0, "S", [&](TField* F) { F->SetAsString(Fixed && N % 6 == 3 ? "lead" : Texts[N % 6]); });
  Set(1, "B", [&](TField* F) { F->SetAsBoolean(N % 2); });
  Set(2, "SI", [&](TField* F) { F->SetAsInteger(N % 2 ? -32768 : 32767); });
  Set(3, "W", [&](TField* F) { F->SetAsInteger(N % 2 ? 0 : 65535); });
  Set(4, "L", [&](TField* F) { F->SetAsInteger(N % 2 ? -2147483647 - 1 : N); });
  Set(5, "BI", [&](TField* F) { F->SetAsLargeInt(N % 2 ? INT64_MIN : INT64_MAX); });
  Set(6, "F", [&](TField* F) { F->SetAsFloat(N % 2 ? -1.0 / 3 : 1e300); });
  Set(7, "M", [&](TField* F) { F->SetAsCurrency(N % 2 ? 12.34 : -0.5); });
  Set(8, "D", [&](TField* F) { F->SetAsDateTime(EncodeDate(Word(1999 + N), 12, 31)); });
  Set(9, "T", [&](TField* F) { F->SetAsDateTime(EncodeTime(23, 59, 58, 999)); });
  Set(10, "TS", [&](TField* F) { F->SetAsDateTime(EncodeDate(2024, 2, 29) + EncodeTime(Word(N % 24), 1, 2, 3)); });
  T->Post();
}

// Each row appended in place, then every row written whole by an edit
// that changes nothing: the bytes agree, and the rows read back.
TEST_F(ReviewTextAppendBytesTest, AppendedRowsMatchAWholeWriteForEveryFieldType) {
  struct TCase {
    const char* Head;
    bool Fixed;
  };
  const TCase Cases[] = {
      {"[t]\r\nFiletype=VARYING\r\nDelimiter=\"\r\nSeparator=,\r\nCharSet=ascii\r\n", false},
      {"[t]\r\nFiletype=VARYING\r\nDelimiter='\r\nSeparator=;\r\nCharSet=ascii\r\n", false},
      {"[t]\r\nFiletype=FIXED\r\nCharSet=ascii\r\n", true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Head);
    RtaPut("t.sch", String(C.Head) + (C.Fixed ? RtaFixedFields : RtaFields));
    RtaPut("t.txt", "");
    auto T = NewTable("t.txt");
    T->SetTableType(ttASCII);
    T->Open();
    for (int N = 0; N < 12; ++N) RtaAddRow(T.get(), N, C.Fixed);
    const String Appended = RtaSlurp("t.txt");
    T->First();
    T->Edit();
    T->FieldByName("L")->SetAsInteger(T->FieldByName("L")->GetAsInteger() + 1);
    T->Post();
    T->Edit();
    T->FieldByName("L")->SetAsInteger(T->FieldByName("L")->GetAsInteger() - 1);
    T->Post();
    EXPECT_EQ(RtaSlurp("t.txt"), Appended);
    const String Before = Column(T.get(), "S") + "|" + Column(T.get(), "BI") + "|" + Column(T.get(), "TS");
    T->Close();
    T->Open();
    EXPECT_EQ(Column(T.get(), "S") + "|" + Column(T.get(), "BI") + "|" + Column(T.get(), "TS"), Before);
    EXPECT_EQ(T->RecordCount(), 12);
  }
}

// Another program puts a file of the same size in place of the one this
// program wrote last (as an editor saves): the next added row writes every
// row, as it does for a file whose size changed, so the file holds the
// table's rows and no line of the other file stays with them.
TEST_F(ReviewTextAppendBytesTest, AFileReplacedWithTheSameSizeIsWrittenWhole) {
  RtaPut("t.sch", "[t]\r\nFiletype=VARYING\r\nDelimiter=\"\r\nSeparator=,\r\nField1=Id,LONGINT,11\r\nField2=Name,CHAR,8\r\n");
  RtaPut("t.txt", "");
  auto T = NewTable("t.txt");
  T->SetTableType(ttASCII);
  T->Open();
  for (auto [Id, Name] : {std::pair{1, "Ann"}, std::pair{2, "Bob"}}) {
    T->Append();
    T->FieldByName("Id")->SetAsInteger(Id);
    T->FieldByName("Name")->SetAsString(Name);
    T->Post();
  }
  const String Ours = RtaSlurp("t.txt");
  ASSERT_EQ(Ours, "1,\"Ann\"\r\n2,\"Bob\"\r\n");
  RtaPut("t.txt.tmp", "7,\"Xyz\"\r\n8,\"Qrs\"\r\n");
  ASSERT_EQ(RtaSlurp("t.txt.tmp").size(), Ours.size());
  ASSERT_EQ(std::rename((Dir + "/t.txt.tmp").c_str(), (Dir + "/t.txt").c_str()), 0);
  T->Append();
  T->FieldByName("Id")->SetAsInteger(3);
  T->FieldByName("Name")->SetAsString("Cid");
  T->Post();
  EXPECT_EQ(RtaSlurp("t.txt"), "1,\"Ann\"\r\n2,\"Bob\"\r\n3,\"Cid\"\r\n");
}

// An append the file takes only part of (here: the program's file size
// limit is reached inside the line) is cut back and raises instead of
// going on to write the rest: the file keeps the rows before it, whole,
// and opens again with nothing of the refused row.
TEST_F(ReviewTextAppendBytesTest, AnAppendCutShortByACrashLeavesTheRowsBeforeIt) {
  RtaPut("t.sch", "[t]\r\nFiletype=VARYING\r\nDelimiter=\"\r\nSeparator=,\r\nField1=Id,LONGINT,11\r\nField2=Name,CHAR,40\r\n");
  RtaPut("t.txt", "");
  auto T = NewTable("t.txt");
  T->SetTableType(ttASCII);
  T->Open();
  auto Add = [&](int Id, const char* Name) {
    T->Append();
    T->FieldByName("Id")->SetAsInteger(Id);
    T->FieldByName("Name")->SetAsString(Name);
    T->Post();
  };
  Add(1, "Ann");
  Add(2, "Bob");
  const String Before = RtaSlurp("t.txt");
  std::fflush(nullptr);
  pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    struct rlimit NoCore {0, 0};
    setrlimit(RLIMIT_CORE, &NoCore);
    struct rlimit Small {rlim_t(Before.size() + 6), rlim_t(Before.size() + 6)};
    signal(SIGXFSZ, SIG_DFL);
    setrlimit(RLIMIT_FSIZE, &Small);
    try {
      Add(3, "a name too long for the room left");
    } catch (...) {
    }
    _exit(0);
  }
  int Status = 0;
  ASSERT_EQ(waitpid(Child, &Status, 0), Child);
  EXPECT_TRUE(WIFEXITED(Status)) << Status;
  EXPECT_EQ(RtaSlurp("t.txt"), Before);
  T->Close();
  T->Open();
  EXPECT_EQ(Names(T.get()), "Ann,Bob");
}

}  // namespace engtest
