// A private Firebird server killed under components that hold a session: a
// dataset under a grid, a handler that frees the database it is handed.
#include <arpa/inet.h>
#include <fcntl.h>
#include <glob.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <thread>

#include "../platform/GridsTestSupport.h"
#include "ComponentTestSupport.h"
#include "KxDBGrid.h"
#include "db/DBGrids.h"

namespace kx::test {
namespace {

namespace fs = std::filesystem;

// Kills a real Firebird server while components hold a session on it, and checks that the loss is
// reported and that dataset and transaction end closed. TLostServer builds a temporary folder with
// its own configuration and security database, starts the server there and kills it on demand. The
// fixture starts it, creates a database as the user named here and fills a table. Each test then
// opens a dataset or runs a statement, calls Kill and goes on using the dead session.
constexpr const char* kLostUser = "KXLOST";
constexpr const char* kLostPassword = "lost pw";

// Binding to port 0 lets the kernel pick a free port, which getsockname reads back. The socket is
// closed so that the server can bind the port itself. The result is 0 if either call fails.
int LostFreePort() {
  const int S = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t L = sizeof A;
  int Port = 0;
  if (bind(S, reinterpret_cast<sockaddr*>(&A), sizeof A) == 0 &&
      getsockname(S, reinterpret_cast<sockaddr*>(&A), &L) == 0)
    Port = ntohs(A.sin_port);
  close(S);
  return Port;
}

bool LostListening(int Port) {
  const int S = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  A.sin_port = htons(uint16_t(Port));
  const bool Ok = connect(S, reinterpret_cast<sockaddr*>(&A), sizeof A) == 0;
  close(S);
  return Ok;
}

// The caller gets the child's process id, or -1 if fork fails. The child does not return from
// here: it becomes the program or exits.
pid_t LostSpawn(const fs::path& Folder, const std::vector<std::string>& Args) {
  const pid_t Pid = fork();
  if (Pid != 0) return Pid;
  // The kernel kills the child when its parent dies, so an aborted test run leaves no server
  // behind. The setting survives execv.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  setenv("FIREBIRD", Folder.c_str(), 1);
  setenv("FIREBIRD_LOCK", (Folder / "lock").c_str(), 1);
  setenv("FIREBIRD_TMP", Folder.c_str(), 1);
  setenv("ISC_USER", "SYSDBA", 1);
  const int Fd = open((Folder / "log.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  dup2(Fd, 1);
  dup2(Fd, 2);
  std::vector<char*> Argv;
  for (const auto& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
  Argv.push_back(nullptr);
  execv(Argv[0], Argv.data());
  // Reached only if execv failed. _exit skips the exit handlers and buffered output the child
  // inherited from the test program.
  _exit(127);
}

// A server of the test's own, killed as in a crash.
class TLostServer {
 public:
  // Gives an empty string on success, otherwise the reason for the failure.
  std::string Start() {
    glob_t G{};
    fs::path Root;
    if (glob("/usr/lib/*/firebird/3.0/firebird.msg", 0, nullptr, &G) == 0 && G.gl_pathc > 0)
      Root = fs::path(G.gl_pathv[0]).parent_path();
    globfree(&G);
    if (Root.empty() || access("/usr/sbin/firebird", X_OK) != 0) return "no Firebird server installed";
    // mkdtemp replaces the X letters in place, so the array must be writable. Folder is set only
    // after it succeeds, and the destructor takes an empty Folder as nothing to remove.
    char Templ[] = "/tmp/kx-lost-XXXXXX";
    if (!mkdtemp(Templ)) return "no folder";
    Folder = Templ;
    for (const char* Name : {"firebird.msg", "plugins.conf", "plugins", "intl", "lib", "UDF"})
      if (fs::exists(Root / Name)) fs::create_directory_symlink(Root / Name, Folder / Name);
    std::ofstream(Folder / "databases.conf");
    // No port yet, since isql opens the security database by its path. The file is written again
    // with the port before the server starts.
    Config(0);
    // The temporary stream closes at the end of the statement, so the script is complete on disk
    // before isql reads it. The grant lets this user create the fixture's database.
    std::ofstream(Folder / "sec.sql") << "CREATE DATABASE '" << (Folder / "security3.fdb").string() << "';\n"
                                      << "CREATE USER " << kLostUser << " PASSWORD '" << kLostPassword << "';\n"
                                      << "GRANT CREATE DATABASE TO USER " << kLostUser << ";\nCOMMIT;\n";
    int Status = 0;
    waitpid(LostSpawn(Folder, {"/usr/bin/isql-fb", "-q", "-b", "-i", (Folder / "sec.sql").string()}), &Status, 0);
    if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0) return "no security database";
    Port = LostFreePort();
    Config(Port);
    Pid = LostSpawn(Folder, {"/usr/sbin/firebird"});
    // Up to 200 tries with 50 ms between them, about 10 seconds in all.
    for (int i = 0; i < 200; ++i) {
      if (LostListening(Port)) return {};
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "the server did not start";
  }
  // waitpid returns once the server is gone, so the next client call meets a dead peer. Pid then
  // becomes 0 and the destructor's call does nothing. The guard matters because kill with 0 or -1
  // would signal many processes.
  void Kill() {
    if (Pid <= 0) return;
    kill(Pid, SIGKILL);
    waitpid(Pid, nullptr, 0);
    Pid = 0;
  }
  ~TLostServer() {
    Kill();
    // The error_code form does not throw out of the destructor. remove_all deletes the links
    // themselves, not the installed files they point to.
    std::error_code E;
    if (!Folder.empty()) fs::remove_all(Folder, E);
  }
  String Remote(const String& File) const {
    return "127.0.0.1/" + std::to_string(Port) + ":" + (Folder / File).string();
  }
  fs::path Folder;
  int Port = 0;
  pid_t Pid = 0;

 private:
  void Config(int ListenPort) {
    std::ofstream Conf(Folder / "firebird.conf");
    Conf << "SecurityDatabase = " << (Folder / "security3.fdb").string() << "\n"
         << "ServerMode = Super\nAuthServer = Srp\nUserManager = Srp\nWireCrypt = Enabled\n"
         << "RemoteBindAddress = 127.0.0.1\n";
    if (ListenPort) Conf << "RemoteServicePort = " << ListenPort << "\n";
  }
};

class ServerDeathTest : public ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    const std::string Failed = Server.Start();
    // After a fatal failure in SetUp googletest skips the test body, so no test runs with D still
    // null.
    ASSERT_TRUE(Failed.empty()) << Failed;
    D = new TKxOspreyDataBase(Host.get());
    D->SetDatabaseName(Server.Remote("lost.fdb"));
    D->SetUserName(kLostUser);
    D->SetPassWord(kLostPassword);
    D->CreateDatabase(4096);
    Exec(D, "CREATE TABLE T (ID INTEGER, PAD CHAR(2000))");
    // Rows wide and many enough that the client fetches them in several
    // round trips.
    Exec(D, "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 3000) DO BEGIN "
            "INSERT INTO T VALUES (:I, 'x'); I = I + 1; END END");
    Tr = new TKxOspreyTransaction(Host.get());
    Tr->SetDataBase(D);
  }
  TLostServer Server;
  TKxOspreyDataBase* D = nullptr;
  TKxOspreyTransaction* Tr = nullptr;
};

// The dataset fetches its rows one by one as a grid scrolls: the server dies
// between two fetches. The fetch fails, the loss is noticed, the dataset is
// closed under the grid, and nothing touches what the close freed.
TEST_F(ServerDeathTest, ServerDiesWhileAGridScrollsTheDataSet) {
  auto* DS = new TKxOspreyDataSet(Host.get());
  DS->SetTransaction(Tr);
  TStringList L;
  L.SetText("SELECT ID FROM T ORDER BY ID");
  DS->SetSQL(&L);
  auto* Source = new TDataSource(Host.get());
  Source->SetDataSet(DS);
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  F->SetBounds(40, 40, 300, 200);
  auto* G = new TKxDBGrid(F.get());
  G->SetParent(F.get());
  G->SetBounds(0, 0, 280, 180);
  G->SetDataSource(Source);
  DS->Open();
  F->Show();
  G->SetFocus();
  ctltest::Pump();
  Integer Lost = 0;
  D->OnConnectionLost = TNotifyEvent([&](TObject*) { ++Lost; });
  Server.Kill();
  std::vector<String> Errors;
  // The bound of 4000 lies above the 3000 rows, so the loop ends even if the dataset stays open.
  // Rows the client already holds are still delivered; the error comes with the first fetch that
  // needs the server.
  for (int i = 0; i < 4000 && DS->Active() && !DS->Eof(); ++i) {
    try {
      DS->Next();
    } catch (const Exception& E) {
      Errors.push_back(E.Message());
    }
  }
  ctltest::Pump();
  if (DS->Active()) std::cout << "recno " << DS->RecNo() << " eof " << DS->Eof() << " count " << DS->RecordCount() << "\n";
  EXPECT_EQ(Lost, 1);
  EXPECT_FALSE(D->GetConnected());
  EXPECT_FALSE(DS->Active());
  EXPECT_EQ(Errors.size(), 1u);
  // The grid still points at the closed dataset, so keys that move the cursor must find nothing to
  // move to.
  for (Word K : {VK_DOWN, VK_NEXT, VK_END}) ctltest::Key(K);
}

// A handler that frees the database it was handed: the binding that
// reported the loss belongs to that database.
TEST_F(ServerDeathTest, HandlerFreesTheDatabaseItWasHanded) {
  auto* Q = new TKxOspreyQuery(Host.get());
  Q->SetTransaction(Tr);
  Q->GetSQL()->SetText("INSERT INTO T (ID) VALUES (0)");
  Q->ExecSQL();
  bool Freed = false;
  // The delete happens while ExecSQL is still on the stack, so the code that called the handler
  // must not touch the database afterwards. D dangles from then on; the checks use only Q and Tr.
  D->OnConnectionLost = TNotifyEvent([&](TObject* Sender) {
    Freed = true;  // before the handler goes with its database
    delete static_cast<TKxOspreyDataBase*>(Sender);
  });
  Server.Kill();
  Q->GetSQL()->SetText("INSERT INTO T (ID) VALUES (-1)");
  EXPECT_THROW(Q->ExecSQL(), Exception);
  EXPECT_TRUE(Freed);
  EXPECT_FALSE(Tr->GetInTransaction());
}

}  // namespace
}  // namespace kx::test
