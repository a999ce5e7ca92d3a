// The service components: the blocks they send, and a backup and restore
// through the embedded engine's service manager.
#include "KxOspreyService.h"
#include "MetaTestSupport.h"

namespace kx::test {
namespace {

// Compares the parameter blocks that the service components build with exact expected bytes, then
// makes a real backup, restores it and compares the two databases. The block tests only build
// strings and start no service. Expected blocks are put together byte by byte from numbers, so
// zero bytes stay part of the string, with names and paths added between them. The run test takes
// its steps in a fixed order, as the restore reads the file the backup wrote.
String Bytes(std::initializer_list<int> B) {
  String R;
  for (int b : B) R += char(b);
  return R;
}

TEST(ServiceBlocks, AttachBlockAndServiceName) {
  TKxOspreyService S(nullptr);
  EXPECT_EQ(S.CreateSPB(), Bytes({2, 2}));
  S.SetUserName("SYSDBA");
  S.SetPassWord("pw");
  // The byte before each text is its length, 6 for SYSDBA and 2 for pw. One byte counts to 255,
  // which is why 256 characters are refused.
  EXPECT_EQ(S.CreateSPB(), Bytes({2, 2, 28, 6}) + "SYSDBA" + Bytes({29, 2}) + "pw");
  S.SetPassWord(String(256, 'p'));  // refused rather than cut
  EXPECT_THROW(S.CreateSPB(), EOspreyError);
  EXPECT_EQ(S.ServiceName(), "service_mgr");
  S.SetProtocol(proTCPIP);
  S.SetHost("db.example");
  EXPECT_EQ(S.ServiceName(), "db.example:service_mgr");
  S.SetProtocol(proNetBEUI);
  EXPECT_THROW(S.ServiceName(), EOspreyError);
  // A refused library name must leave the previous one in place.
  EXPECT_THROW(S.SetLibraryName("./libfbclient.so.2"), Exception);
  EXPECT_EQ(S.GetLibraryName(), GetClientLibrary());
}

TEST(ServiceBlocks, BackupAndRestoreStartBlocks) {
  TKxOspreyBackup B(nullptr);
  B.SetDatabase("/db/x.fdb");
  B.GetBackupFiles()->SetText("/b/one.fbk=2048\n/b/two.fbk\n=5\n");
  B.Options = TBackupOptions{boMetadataOnly, boNoGarbageCollection};
  // Text lengths take two bytes and numbers four, low byte first: 2048 is 0, 8, 0, 0. The file
  // without a length gets no length entry, and the line with no name before its equals sign adds
  // nothing.
  EXPECT_EQ(B.CreateStartSPB(), Bytes({1, 106, 9, 0}) + "/db/x.fdb" + Bytes({5, 10, 0}) + "/b/one.fbk" +
                                    Bytes({7, 0, 8, 0, 0, 5, 10, 0}) + "/b/two.fbk" + Bytes({108, 12, 0, 0, 0}));
  B.OnVerbose = [](TObject*, const String&) {};
  B.Options = TBackupOptions{};
  EXPECT_EQ(B.CreateStartSPB().back(), char(107));
  // A length that is no whole number of bytes the server takes is refused,
  // not left out.
  for (const char* Line : {"/b/one.fbk=2GB", "/b/one.fbk=-5", "/b/one.fbk=", "/b/one.fbk=9999999999"}) {
    // The last value does not fit the four length bytes, which end at 4294967295.
    B.GetBackupFiles()->SetText(Line);
    EXPECT_THROW(B.CreateStartSPB(), EOspreyError) << Line;
  }

  TKxOspreyRestore R(nullptr);
  R.SetDatabase("/db/y.fdb");
  R.GetBackupFiles()->SetText("/b/one.fbk\n\n");
  // The files come before the database here, the reverse of the backup, and the blank line is
  // skipped. With no PageSize set, the block ends with the options.
  EXPECT_EQ(R.CreateStartSPB(),
            Bytes({2, 5, 10, 0}) + "/b/one.fbk" + Bytes({106, 9, 0}) + "/db/y.fdb" + Bytes({108, 0, 0x20, 0, 0}));
  R.PageSize = 4096;
  EXPECT_EQ(R.CreateStartSPB().substr(R.CreateStartSPB().size() - 5), Bytes({10, 0, 0x10, 0, 0}));
}

TEST(ServiceBlocks, PasswordIsNotWrittenIntoForms) {
  TKxOspreyBackup B(nullptr);
  B.SetName("Backup");
  B.SetUserName("SYSDBA");
  B.SetPassWord("secret");
  const String Form = FormTextOf(&B);
  EXPECT_EQ(Form.find("secret"), String::npos) << Form;
  // Finding the user name shows that properties were written, so the missing password is not due
  // to an empty form.
  EXPECT_NE(Form.find("SYSDBA"), String::npos);
}

class ServiceRunTest : public ComponentTest {};

TEST_F(ServiceRunTest, BackupAndRestoreThroughTheServiceManager) {
  TKxOspreyDataBase* Src = MakeDatabase("svcsrc");
  for (const String& S : EveryKindSchema()) Exec(Src, S);
  Exec(Src, "INSERT INTO DEPT (ID, CODE, NAME, BUDGET) VALUES (1, 'ABC', 'Sales', 12.5)");
  Exec(Src, "INSERT INTO EMP (ID, DEPT_ID, TS) VALUES (7, 1, '2020-01-02 03:04:05')");
  auto Tree = LoadTree(Src);
  // The tree needs the connection, so it is loaded first; then the file is released for the
  // service.
  Src->SetConnected(false);
  const String Backup = PathOf("svc") + ".fbk";
  const String Restored = PathOf("svcdst");
  Files.push_back(Backup);
  Files.push_back(Restored);
  std::filesystem::remove(Restored);

  TKxOspreyBackup B(nullptr);
  B.SetUserName("SYSDBA");
  B.SetDatabase(Src->GetDatabaseName());
  B.GetBackupFiles()->Add(Backup);
  std::vector<String> Lines;
  B.OnVerbose = [&](TObject*, const String& M) { Lines.push_back(M); };
  B.Run();
  EXPECT_FALSE(Lines.empty());
  EXPECT_EQ(B.Handle(), 0u);
  ASSERT_TRUE(std::filesystem::exists(Backup));

  TKxOspreyRestore R(nullptr);
  R.SetUserName("SYSDBA");
  R.SetDatabase(Restored);
  R.GetBackupFiles()->Add(Backup);
  R.PageSize = 8192;
  // Cleared so that lines left from the backup cannot pass for output of the restore.
  Lines.clear();
  R.OnVerbose = [&](TObject*, const String& M) { Lines.push_back(M); };
  R.Run();
  EXPECT_FALSE(Lines.empty());

  TKxOspreyDataBase* Dst = new TKxOspreyDataBase(Host.get());
  Dst->SetDatabaseName(Restored);
  Dst->SetUserName("SYSDBA");
  Dst->SetConnected(true);
  TKxOspreyTransaction T(nullptr);
  T.SetDataBase(Dst);
  TKxOspreyQuery Q(nullptr);
  Q.SetTransaction(&T);
  Q.GetSQL()->SetText("SELECT D.NAME, D.BUDGET, E.TWICE, E.TS FROM EMP E JOIN DEPT D ON D.ID = E.DEPT_ID");
  Q.Open();
  ASSERT_FALSE(Q.GetEof());
  EXPECT_EQ(Q.GetFields()->GetAsString(0), "Sales");
  EXPECT_EQ(Q.GetFields()->GetAsInteger(2), 14);
  Q.Close(etmCommit);
  auto Copy = LoadTree(Dst);
  TStringStream A, C;
  // The names would differ between the two databases and so would the streams; without them the
  // schemas must match byte for byte.
  Tree->Name.clear();
  Copy->Name.clear();
  Tree->SaveToStream(&A);
  Copy->SaveToStream(&C);
  EXPECT_EQ(C.DataString(), A.DataString());

  // A restore onto an existing database without roReplace is refused by the
  // server, and the database stays.
  Dst->SetConnected(false);
  // The same component runs again unchanged, but now its target exists. The handle must be
  // released after a failed run too.
  EXPECT_THROW(R.Run(), EOspreyError);
  EXPECT_EQ(R.Handle(), 0u);
  EXPECT_TRUE(std::filesystem::exists(Restored));
}

}  // namespace
}  // namespace kx::test
