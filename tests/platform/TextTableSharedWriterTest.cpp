// Two databases of one program on the same text file: a row added behind
// the others goes to the end of the file in place only when the database
// adding it wrote the file last; after the other one wrote it, every row of
// the adding database is written, so the file holds what that database
// holds, as a whole write gives.
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "../support/TempDatabase.h"

namespace {
using namespace vcl;

class TextTableSharedWriterTest : public testsupport::TempDatabaseTest {
 protected:
  TextTableSharedWriterTest() : TempDatabaseTest("textshared", "TtsDb") {}

  void SetUp() override {
    TempDatabaseTest::SetUp();
    TtsPut("t.sch", "[t]\r\nFiletype=VARYING\r\nDelimiter=\"\r\nSeparator=,\r\nCharSet=ascii\r\n"
                    "Field1=Id,LONGINT,11\r\nField2=Name,CHAR,8\r\n");
    TtsPut("t.txt", "1,\"Ann\"\r\n");
    Other = OpenDb("TtsOther" + std::to_string(++Counter()), Dir);
  }
  void TearDown() override {
    Other.reset();
    TempDatabaseTest::TearDown();
  }

  String TtsSlurp() {
    std::ifstream In(Dir + "/t.txt", std::ios::binary);
    std::ostringstream S;
    S << In.rdbuf();
    return S.str();
  }
  void TtsPut(const String& Name, const String& Text) {
    std::ofstream Out(Dir + "/" + Name, std::ios::binary | std::ios::trunc);
    Out << Text;
  }
  ino_t TtsInode() {
    struct stat St {};
    EXPECT_EQ(stat((Dir + "/t.txt").c_str(), &St), 0);
    return St.st_ino;
  }
  std::unique_ptr<TTable> TtsTable(TDatabase* In) {
    auto T = NewTable("t", In);
    T->SetTableType(ttASCII);
    return T;
  }
  static void TtsAdd(TTable* T, int Id, const char* Name) {
    T->Append();
    T->FieldByName("Id")->SetAsInteger(Id);
    T->FieldByName("Name")->SetAsString(Name);
    T->Post();
  }
  static void TtsRename(TTable* T, int Id, const char* Name) {
    ASSERT_TRUE(T->Locate("Id", Id, {}));
    T->Edit();
    T->FieldByName("Name")->SetAsString(Name);
    T->Post();
  }

  std::unique_ptr<TDatabase> Other;
};

TEST_F(TextTableSharedWriterTest, AnAppendAfterAnotherDatabaseWroteTheFileWritesThisDatabasesRows) {
  // The first database writes the file, then keeps its rows in a
  // transaction while its table is closed.
  auto Mine = TtsTable(Db.get());
  Mine->Open();
  TtsAdd(Mine.get(), 2, "Bob");
  ASSERT_EQ(TtsSlurp(), "1,\"Ann\"\r\n2,\"Bob\"\r\n");
  Db->StartTransaction();
  TtsRename(Mine.get(), 1, "Anna");
  Mine->Close();

  // The other database reads the file, adds a row (its write is the file's
  // last) and keeps its own rows in a transaction too.
  auto Theirs = TtsTable(Other.get());
  Theirs->Open();
  TtsAdd(Theirs.get(), 3, "Cy");
  ASSERT_EQ(TtsSlurp(), "1,\"Ann\"\r\n2,\"Bob\"\r\n3,\"Cy\"\r\n");
  Other->StartTransaction();
  TtsRename(Theirs.get(), 2, "Bobby");
  Theirs->Close();

  // Back in the first database: its rows are those it read (the rename
  // taken back), without the other database's row.
  Mine->Open();
  Db->Rollback();
  ASSERT_TRUE(Mine->Active());
  TtsAdd(Mine.get(), 4, "Dee");
  EXPECT_EQ(TtsSlurp(), "1,\"Ann\"\r\n2,\"Bob\"\r\n4,\"Dee\"\r\n");

  // Having written the file itself, it appends in place again.
  const ino_t Before = TtsInode();
  TtsAdd(Mine.get(), 5, "Eve");
  EXPECT_EQ(TtsSlurp(), "1,\"Ann\"\r\n2,\"Bob\"\r\n4,\"Dee\"\r\n5,\"Eve\"\r\n");
  EXPECT_EQ(TtsInode(), Before);
  Mine->Close();
  Other->Rollback();
}

}  // namespace
