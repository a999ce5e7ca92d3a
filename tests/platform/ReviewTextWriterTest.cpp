// A text table's file after its writer went: a database closed and opened
// again, or freed while another one goes on writing the same file, leaves
// a file holding the rows of the database that wrote it last, whole.
#include <fstream>
#include <sstream>

#include "../support/TempDatabase.h"

namespace {
using namespace vcl;

class ReviewTextWriterTest : public testsupport::TempDatabaseTest {
 protected:
  ReviewTextWriterTest() : TempDatabaseTest("rvtextwriter", "RvtwDb") {}
  void SetUp() override {
    TempDatabaseTest::SetUp();
    RvtwPut("t.sch", "[t]\r\nFiletype=VARYING\r\nDelimiter=\"\r\nSeparator=,\r\nCharSet=ascii\r\n"
                     "Field1=Id,LONGINT,11\r\nField2=Name,CHAR,8\r\n");
    RvtwPut("t.txt", "1,\"Ann\"\r\n");
  }
  String RvtwSlurp() {
    std::ifstream In(Dir + "/t.txt", std::ios::binary);
    std::ostringstream S;
    S << In.rdbuf();
    return S.str();
  }
  void RvtwPut(const String& Name, const String& Text) {
    std::ofstream Out(Dir + "/" + Name, std::ios::binary | std::ios::trunc);
    Out << Text;
  }
  std::unique_ptr<TTable> RvtwTable(TDatabase* In) {
    auto T = NewTable("t", In);
    T->SetTableType(ttASCII);
    return T;
  }
  static void RvtwAdd(TTable* T, int Id, const char* Name) {
    T->Append();
    T->FieldByName("Id")->SetAsInteger(Id);
    T->FieldByName("Name")->SetAsString(Name);
    T->Post();
  }
};

TEST_F(ReviewTextWriterTest, AWriterClosedOrFreedLeavesTheFileWholeForTheNextWrite) {
  // Closed and opened again: its next row goes behind the rows it wrote.
  {
    auto T = RvtwTable(Db.get());
    T->Open();
    RvtwAdd(T.get(), 2, "Bob");
    T->Close();
    Db->Close();
    Db->Open();
    T->Open();
    RvtwAdd(T.get(), 3, "Cy");
    RvtwAdd(T.get(), 4, "Dee");
    EXPECT_EQ(RvtwSlurp(), "1,\"Ann\"\r\n2,\"Bob\"\r\n3,\"Cy\"\r\n4,\"Dee\"\r\n");
    EXPECT_EQ(T->RecordCount(), 4);
  }
  // Freed after its write; another database reading the file afterwards
  // goes on from what the file holds.
  {
    auto Gone = OpenDb("RvtwGone" + std::to_string(++Counter()), Dir);
    auto T = RvtwTable(Gone.get());
    T->Open();
    RvtwAdd(T.get(), 5, "Eve");
    T.reset();
    Gone.reset();
  }
  auto Later = OpenDb("RvtwLater" + std::to_string(++Counter()), Dir);
  auto T = RvtwTable(Later.get());
  T->Open();
  EXPECT_EQ(T->RecordCount(), 5);
  RvtwAdd(T.get(), 6, "Fay");
  EXPECT_EQ(RvtwSlurp(), "1,\"Ann\"\r\n2,\"Bob\"\r\n3,\"Cy\"\r\n4,\"Dee\"\r\n5,\"Eve\"\r\n6,\"Fay\"\r\n");
  T->Close();
  T->Open();
  EXPECT_EQ(T->RecordCount(), 6);
}

}  // namespace
