// Text tables: a data file and its schema file in the database's folder,
// read and written through TTable and batch moves.
#include <fstream>
#include <sstream>

#include "EngineFixture.h"

namespace engtest {

class TextTableTest : public EngineTest {
 protected:
  String Slurp(const String& Name) {
    std::ifstream In(Dir + "/" + Name, std::ios::binary);
    if (!In) return "<missing>";
    std::ostringstream S;
    S << In.rdbuf();
    return S.str();
  }
  void Put(const String& Name, const String& Text) {
    std::ofstream Out(Dir + "/" + Name, std::ios::binary | std::ios::trunc);
    Out << Text;
  }
  std::unique_ptr<TTable> Text(const String& Name) {
    auto T = NewTable(Name);
    T->SetTableType(ttASCII);
    return T;
  }
};

TEST_F(TextTableTest, ATextTableIsWrittenAndReadBackThroughItsSchema) {
  auto T = Text("export.txt");
  T->FieldDefs()->Add("Id", ftInteger);
  T->FieldDefs()->Add("Name", ftString, 12);
  T->FieldDefs()->Add("Amount", ftFloat);
  T->FieldDefs()->Add("Born", ftDate);
  T->FieldDefs()->Add("Ok", ftBoolean);
  T->CreateTable();
  EXPECT_EQ(Slurp("export.txt"), "");
  EXPECT_EQ(Slurp("export.sch"),
            "[export]\r\nFiletype=VARYING\r\nDelimiter=\"\r\nSeparator=,\r\nCharSet=ascii\r\n"
            "Field1=Id,LONGINT,11,00,00\r\nField2=Name,CHAR,12,00,11\r\nField3=Amount,FLOAT,24,00,23\r\n"
            "Field4=Born,DATE,10,00,47\r\nField5=Ok,BOOL,1,00,57\r\n");
  T->Open();
  auto Add = [&](int Id, const char* Name, double Amount, TDateTime Born, bool Ok) {
    T->Append();
    T->FieldByName("Id")->SetAsInteger(Id);
    if (Name) T->FieldByName("Name")->SetAsString(Name);
    T->FieldByName("Amount")->SetAsFloat(Amount);
    if (Born != 0) T->FieldByName("Born")->SetAsDateTime(Born);
    T->FieldByName("Ok")->SetAsBoolean(Ok);
    T->Post();
  };
  Add(1, "Ann", 2.5, EncodeDate(2024, 2, 29), true);
  Add(2, "O\"Neil, Jr", -0.1, 0, false);
  // Posted outside a transaction: the file has it at once.
  EXPECT_EQ(Slurp("export.txt"), "1,\"Ann\",2.5,2024-02-29,T\r\n2,\"O\"\"Neil, Jr\",-0.1,,F\r\n");
  Add(3, nullptr, 1e300, EncodeDate(1999, 12, 31), true);
  T->First();
  T->Edit();
  T->FieldByName("Name")->SetAsString("Anna");
  T->Post();
  T->Next();
  T->Delete();
  EXPECT_EQ(Slurp("export.txt"), "1,\"Anna\",2.5,2024-02-29,T\r\n3,,1e+300,1999-12-31,T\r\n");

  // Another dataset sees the rows while the first is open; a fresh one
  // reads them back from the file with their types and nulls.
  auto Other = Text("export");
  Other->Open();
  EXPECT_EQ(Names(Other.get()), "Anna,");
  Other->Close();
  T->Close();
  auto Back = Text("export.txt");
  Back->Open();
  ASSERT_EQ(Back->RecordCount(), 2);
  EXPECT_EQ(Back->FieldByName("Born")->DataType(), ftDate);
  EXPECT_EQ(Back->FieldByName("Ok")->DataType(), ftBoolean);
  Back->Last();
  EXPECT_TRUE(Back->FieldByName("Name")->IsNull());
  EXPECT_EQ(Back->FieldByName("Amount")->GetAsFloat(), 1e300);
  EXPECT_EQ(Back->FieldByName("Born")->GetAsDateTime(), EncodeDate(1999, 12, 31));
  EXPECT_TRUE(Back->FieldByName("Ok")->GetAsBoolean());
  Back->Close();

  // Emptying and deleting reach the files.
  Back->EmptyTable();
  EXPECT_EQ(Slurp("export.txt"), "");
  Back->DeleteTable();
  EXPECT_EQ(Slurp("export.txt"), "<missing>");
  EXPECT_EQ(Slurp("export.sch"), "<missing>");
  EXPECT_FALSE(Back->Exists());
}

TEST_F(TextTableTest, SchemasWrittenElsewhereGiveTheirFormat) {
  struct TCase {
    const char* Schema;
    const char* Data;
    const char* Names;    // read back
    const char* Written;  // after appending Id 9, Name "Zed"
  };
  const TCase Cases[] = {
      {"[other]\r\nField1=X,CHAR,1\r\n[list]\r\nFiletype=FIXED\r\nField1=Id,SHORTINT,4,00,00\r\nField2=Name,CHAR,6,00,4\r\n",
       "   1Ann\n  22Bo    \n", "Ann,Bo", "   1Ann\r\n  22Bo\r\n   9Zed\r\n"},
      {"[list]\r\nSeparator=\t\r\nField1=Id,LONGINT,11\r\nField2=Name,CHAR,10\r\n", "5\t\"x y\"\r\n", "x y",
       "5\t\"x y\"\r\n9\t\"Zed\"\r\n"},
      {"[list]\r\nFiletype=VARYING\r\nDelimiter='\r\nSeparator=;\r\nCharSet=ascii\r\n"
       "Field1=Id,LONGINT,11\r\nField2=Name,CHAR,10\r\n",
       "1;'It''s'\r\n2;'a;b'\r\n", "It's,a;b", "1;'It''s'\r\n2;'a;b'\r\n9;'Zed'\r\n"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Schema);
    Put("list.sch", C.Schema);
    Put("list.txt", C.Data);
    auto T = Text("list.txt");
    T->Open();
    EXPECT_EQ(Names(T.get()), C.Names);
    T->Append();
    T->FieldByName("Id")->SetAsInteger(9);
    T->FieldByName("Name")->SetAsString("Zed");
    T->Post();
    EXPECT_EQ(Slurp("list.txt"), C.Written);
    // The schema file is the user's: writing rows leaves it alone.
    EXPECT_EQ(Slurp("list.sch"), C.Schema);
  }

  // A file that cannot be written, or a value its layout cannot keep: the
  // change is refused, and neither the file nor the rows of the table take
  // it.
  auto T = Text("list.txt");
  T->Open();
  std::filesystem::create_directory(Dir + "/list.txt.new");  // in the way of the new file
  const String Before = Slurp("list.txt");
  const std::function<void()> Changes[] = {
      [&] {
        T->Append();
        T->FieldByName("Id")->SetAsInteger(10);
        T->Post();
      },
      [&] {  // a line break would split the record in two
        T->Edit();
        T->FieldByName("Name")->SetAsString("a\nb");
        T->Post();
      },
      [&] { T->Delete(); },
      [&] { T->EmptyTable(); },
  };
  Word Codes[] = {EngGeneralSQL, EngInvalidFieldValue, EngGeneralSQL, EngGeneralSQL};
  for (size_t I = 0; I < std::size(Changes); ++I) {
    auto& Change = Changes[I];
    if (I == 1) std::filesystem::remove(Dir + "/list.txt.new");
    if (I == 2) std::filesystem::create_directory(Dir + "/list.txt.new");
    EXPECT_EQ(EngineCode(Change), Codes[I]);
    if (T->State() != dsBrowse) T->Cancel();
    EXPECT_EQ(Slurp("list.txt"), Before);
    T->Refresh();
    EXPECT_EQ(T->RecordCount(), 3);
  }
  std::filesystem::remove(Dir + "/list.txt.new");
  T->First();
  T->Delete();
  EXPECT_EQ(T->RecordCount(), 2);
  EXPECT_EQ(Slurp("list.txt"), "2;'a;b'\r\n9;'Zed'\r\n");
}

TEST_F(TextTableTest, BadFilesAndFieldsAreRefusedAndChangeNothing) {
  const String Schema = "[bad]\r\nField1=Id,LONGINT,11\r\nField2=Name,CHAR,3\r\n";
  struct TCase {
    const char* Schema;
    const char* Data;
    Word Code;
    const char* InMessage;
  };
  const TCase Cases[] = {
      {nullptr, "1,\"a\"\r\n", EngNoSuchTable, "schema"},
      {Schema.c_str(), nullptr, EngNoSuchTable, "data file"},
      {Schema.c_str(), "1,\"a\"\r\nx,\"b\"\r\n", EngInvalidFieldValue, "line 2"},
      {Schema.c_str(), "1,\"abcd\"\r\n", EngInvalidFieldValue, "line 1"},
      {Schema.c_str(), "1\r\n", EngInvalidFieldValue, "1 values for 2 fields"},
      {Schema.c_str(), "1,\"open\r\n", EngInvalidFieldValue, "not closed"},
      {"[bad]\r\nField1=Id,WHATEVER,11\r\n", "", EngInvalidFieldValue, "unknown type"},
      {"[bad]\r\nFiletype=FIXED\r\nField2=Id,LONGINT,11\r\n", "", EngInvalidFieldValue, "out of order"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.InMessage);
    std::filesystem::remove(Dir + "/bad.sch");
    std::filesystem::remove(Dir + "/bad.txt");
    if (C.Schema) Put("bad.sch", C.Schema);
    if (C.Data) Put("bad.txt", C.Data);
    auto T = Text("bad");
    String Message;
    EXPECT_EQ(EngineCode([&] { T->Open(); }, &Message), C.Code);
    EXPECT_NE(Message.find(C.InMessage), String::npos) << Message;
    EXPECT_FALSE(T->Active());
    EXPECT_EQ(Slurp("bad.txt"), C.Data ? C.Data : "<missing>");
  }
  // Fields a text file cannot hold, and a table that is there already.
  auto Blob = Text("blob.txt");
  Blob->FieldDefs()->Add("Data", ftBlob);
  EXPECT_EQ(EngineCode([&] { Blob->CreateTable(); }), EngInvalidFieldType);
  EXPECT_EQ(Slurp("blob.sch"), "<missing>");
  auto Twice = Text("bad.txt");
  Twice->FieldDefs()->Add("Id", ftInteger);
  EXPECT_EQ(EngineCode([&] { Twice->CreateTable(); }), EngTableExists);
  EXPECT_EQ(Slurp("bad.txt"), "");
  // A text file keeps no index: asking for one is refused, not forgotten.
  auto Keyed = Text("keyed.txt");
  Keyed->FieldDefs()->Add("Id", ftInteger);
  Keyed->IndexDefs()->Add("", "Id", {ixPrimary});
  EXPECT_EQ(EngineCode([&] { Keyed->CreateTable(); }), EngNotSupported);
  EXPECT_EQ(Slurp("keyed.sch"), "<missing>");
  Keyed->IndexDefs()->Clear();
  Keyed->CreateTable();
  Keyed->Open();
  EXPECT_EQ(EngineCode([&] { Keyed->AddIndex("ById", "Id", {}); }), EngNotSupported);

  // One file open through two databases, or two files of one name through
  // one database, would overwrite each other's rows: refused.
  TDatabase Second(nullptr);
  Second.SetDatabaseName(Db->DatabaseName() + "Second");
  Second.SetDirectory(Dir);
  Second.Open();
  TTable Elsewhere(nullptr);
  Elsewhere.SetDatabaseName(Second.DatabaseName());
  Elsewhere.SetTableName("keyed.txt");
  Elsewhere.SetTableType(ttASCII);
  EXPECT_EQ(EngineCode([&] { Elsewhere.Open(); }), EngTableLocked);
  std::filesystem::create_directory(Dir + "/sub");
  Put("sub/keyed.sch", "[keyed]\r\nField1=Id,LONGINT,11\r\n");
  Put("sub/keyed.txt", "7\r\n");
  auto SameName = Text(Dir + "/sub/keyed.txt");
  EXPECT_EQ(EngineCode([&] { SameName->Open(); }), EngTableLocked);
  Keyed->Close();
  Elsewhere.Open();
  EXPECT_EQ(Elsewhere.RecordCount(), 0);
  SameName->Open();
  EXPECT_EQ(SameName->FieldByName("Id")->GetAsInteger(), 7);
}

TEST_F(TextTableTest, BatchMovesFillTextTablesAndARolledBackMoveLeavesTheFiles) {
  auto P = People({{1, "Ann", "Oslo"}, {2, "Bob", nullptr}, {3, "Cid", "Rome"}});
  auto Out = Text("OUT.TXT");
  TBatchMove Move(nullptr);
  Move.SetSource(P.get());
  Move.SetDestination(Out.get());
  Move.SetMode(batCopy);
  Move.Execute();
  EXPECT_EQ(Move.MovedCount(), 3);
  EXPECT_EQ(Slurp("OUT.TXT"), "1,\"Ann\",\"Oslo\"\r\n2,\"Bob\",\r\n3,\"Cid\",\"Rome\"\r\n");
  EXPECT_NE(Slurp("OUT.sch").find("Field3=Town,CHAR,20,00,31"), String::npos) << Slurp("OUT.sch");

  // An export's way: the schema gets other format values, the data file is
  // made empty and the records are appended again.
  String Sch = Slurp("OUT.sch");
  Sch.replace(Sch.find("Delimiter=\""), 11, "Delimiter='");
  Sch.replace(Sch.find("Separator=,"), 11, "Separator=|");
  Put("OUT.sch", Sch);
  Put("OUT.TXT", "");
  Move.SetMode(batAppend);
  Move.SetRecordCount(2);  // from the source's current record
  P->First();
  Move.Execute();
  EXPECT_EQ(Slurp("OUT.TXT"), "1|'Ann'|'Oslo'\r\n2|'Bob'|\r\n");
  EXPECT_EQ(Slurp("OUT.sch"), Sch);
  Move.SetRecordCount(0);

  // Inside a transaction nothing reaches the files before the commit; a
  // rollback leaves them as they were, also after a copy over them.
  const String Before = Slurp("OUT.TXT");
  for (bool Commit : {false, true}) {
    SCOPED_TRACE(Commit);
    Db->StartTransaction();
    Move.SetMode(batCopy);
    Move.Execute();
    EXPECT_EQ(Slurp("OUT.TXT"), Before);
    EXPECT_EQ(Slurp("OUT.sch"), Sch);
    if (Commit) Db->Commit();
    else Db->Rollback();
  }
  EXPECT_EQ(Slurp("OUT.TXT"), "1,\"Ann\",\"Oslo\"\r\n2,\"Bob\",\r\n3,\"Cid\",\"Rome\"\r\n");
  EXPECT_NE(Slurp("OUT.sch").find("Separator=,"), String::npos);

  // Posts and deletes of a transaction follow the same way.
  Out->Open();
  const String Copied = Slurp("OUT.TXT");
  Db->StartTransaction();
  Out->First();
  Out->Delete();
  EXPECT_EQ(Slurp("OUT.TXT"), Copied);
  Db->Rollback();
  EXPECT_EQ(Slurp("OUT.TXT"), Copied);
  EXPECT_EQ(Out->RecordCount(), 3);
  Db->StartTransaction();
  Out->First();
  Out->Delete();
  Db->Commit();
  EXPECT_EQ(Slurp("OUT.TXT"), "2,\"Bob\",\r\n3,\"Cid\",\"Rome\"\r\n");
  Out->Close();

  // Opened inside a transaction that rolls back: the table stays open with
  // the file's rows.
  Db->StartTransaction();
  Out->Open();
  Out->First();
  Out->Delete();
  Db->Rollback();
  ASSERT_TRUE(Out->Active());
  EXPECT_EQ(Names(Out.get()), "Bob,Cid");
  Out->Close();

  // A move that fails half way into a new text table leaves no files.
  auto Fresh = Text("fresh.txt");
  TBatchMove Fail(nullptr);
  Fail.SetSource(P.get());
  Fail.SetDestination(Fresh.get());
  Fail.SetMode(batCopy);
  P->BeforeScroll = TDataSetNotifyEvent([](TDataSet* D) {
    if (D->FieldByName("Id")->GetAsInteger() == 2) Abort();
  });
  EXPECT_THROW(Fail.Execute(), EAbort);
  P->BeforeScroll = TDataSetNotifyEvent();
  EXPECT_FALSE(Fresh->Active());
  EXPECT_EQ(Slurp("fresh.txt"), "<missing>");
  EXPECT_EQ(Slurp("fresh.sch"), "<missing>");
  EXPECT_FALSE(Fresh->Exists());
}

}  // namespace engtest
