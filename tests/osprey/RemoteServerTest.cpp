// The database component against a private Firebird server reached through
// the network: the server runs from a temporary folder with its own
// configuration and security database, listens on a free loopback port and
// is stopped when the suite ends (and killed with the test program).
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
#include <thread>

#include "ComponentTestSupport.h"

namespace kx::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kServer = "/usr/sbin/firebird";  // package firebird3.0-server
constexpr const char* kIsql = "/usr/bin/isql-fb";      // package firebird3.0-utils
constexpr const char* kUser = "KXREMOTE";
// A quote and a double quote: the password must reach the server unchanged
// through the connection parameters and through CreateDatabase's SQL text.
constexpr const char* kPassword = "Se'cr\"et 7";
// A user whose password starts and ends with blanks, which belong to it.
constexpr const char* kBlankUser = "KXBLANK";
constexpr const char* kBlankPassword = " pad me ";

// The engine's read-only files (messages, plugins, character sets).
fs::path EngineRoot() {
  glob_t G{};
  fs::path Found;
  if (glob("/usr/lib/*/firebird/3.0/firebird.msg", 0, nullptr, &G) == 0 && G.gl_pathc > 0)
    Found = fs::path(G.gl_pathv[0]).parent_path();
  globfree(&G);
  return Found;
}

int FreeLoopbackPort() {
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

bool Listening(int Port) {
  const int S = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  A.sin_port = htons(uint16_t(Port));
  const bool Ok = connect(S, reinterpret_cast<sockaddr*>(&A), sizeof A) == 0;
  close(S);
  return Ok;
}

// Runs Program with the engine pointed at Folder; the child dies with us.
pid_t Spawn(const fs::path& Folder, const std::vector<std::string>& Args, const fs::path& Log) {
  const pid_t Pid = fork();
  if (Pid != 0) return Pid;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  setenv("FIREBIRD", Folder.c_str(), 1);
  setenv("FIREBIRD_LOCK", (Folder / "lock").c_str(), 1);
  setenv("FIREBIRD_TMP", Folder.c_str(), 1);
  setenv("ISC_USER", "SYSDBA", 1);
  const int Fd = open(Log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  dup2(Fd, 1);
  dup2(Fd, 2);
  std::vector<char*> Argv;
  for (const auto& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
  Argv.push_back(nullptr);
  execv(Argv[0], Argv.data());
  _exit(127);
}

std::string ReadFile(const fs::path& P) {
  std::ifstream In(P);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

// The private server: made in SetUp, always stopped in the destructor.
class PrivateServer {
 public:
  // Returns an empty string when running, else what went wrong.
  std::string Start() {
    if (access(kServer, X_OK) != 0) return std::string(kServer) + " missing: install firebird3.0-server";
    if (access(kIsql, X_OK) != 0) return std::string(kIsql) + " missing: install firebird3.0-utils";
    const fs::path Root = EngineRoot();
    if (Root.empty()) return "the engine's files (firebird.msg) were not found";
    char Templ[] = "/tmp/kx-fbserver-XXXXXX";
    if (!mkdtemp(Templ)) return "no temporary folder";
    Folder = Templ;
    for (const char* Name : {"firebird.msg", "plugins.conf", "plugins", "intl", "lib", "UDF"})
      if (fs::exists(Root / Name)) fs::create_directory_symlink(Root / Name, Folder / Name);
    std::ofstream(Folder / "databases.conf");
    // The security database: made by the embedded engine from the private
    // configuration, holding the one user the tests log in as.
    WriteConfig(0);
    std::ofstream(Folder / "security.sql")
        << "CREATE DATABASE '" << (Folder / "security3.fdb").string() << "';\n"
        << "CREATE USER " << kUser << " PASSWORD '" << Doubled(kPassword) << "';\n"
        << "GRANT CREATE DATABASE TO USER " << kUser << ";\n"
        << "CREATE USER " << kBlankUser << " PASSWORD '" << kBlankPassword << "';\n"
        << "GRANT CREATE DATABASE TO USER " << kBlankUser << ";\n"
        << "COMMIT;\n";
    int Status = 0;
    const pid_t Isql = Spawn(Folder, {kIsql, "-q", "-b", "-i", (Folder / "security.sql").string()}, Folder / "isql.log");
    waitpid(Isql, &Status, 0);
    if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
      return "the security database was not made: " + ReadFile(Folder / "isql.log");
    // The port is picked free, then taken by the server: try again should
    // another program take it in between.
    for (int Attempt = 0; Attempt < 3; ++Attempt) {
      Port = FreeLoopbackPort();
      WriteConfig(Port);
      Pid = Spawn(Folder, {kServer}, Folder / "server.log");
      for (int i = 0; i < 200; ++i) {  // up to 10 s for the server to listen
        if (Listening(Port)) return {};
        if (waitpid(Pid, &Status, WNOHANG) == Pid) {
          Pid = 0;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      Stop();
    }
    return "the server did not start: " + ReadFile(Folder / "server.log") + ReadFile(Folder / "firebird.log");
  }
  ~PrivateServer() {
    Stop();
    if (!Folder.empty()) {
      std::error_code E;
      fs::remove_all(Folder, E);
    }
  }
  // The server dies at once, as in a crash: its clients see the connection
  // break.
  void Kill() {
    if (Pid <= 0) return;
    kill(Pid, SIGKILL);
    waitpid(Pid, nullptr, 0);
    Pid = 0;
  }
  void Stop() {
    if (Pid <= 0) return;
    kill(Pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {  // up to 5 s to shut down, then killed
      if (waitpid(Pid, nullptr, WNOHANG) == Pid) {
        Pid = 0;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(Pid, SIGKILL);
    waitpid(Pid, nullptr, 0);
    Pid = 0;
  }
  static std::string Doubled(const std::string& S) {
    std::string R;
    for (char C : S) R += C == '\'' ? std::string("''") : std::string(1, C);
    return R;
  }
  String Remote(const String& File) const {
    return "127.0.0.1/" + std::to_string(Port) + ":" + (Folder / File).string();
  }

  fs::path Folder;
  int Port = 0;
  pid_t Pid = 0;

 private:
  void WriteConfig(int ListenPort) {
    std::ofstream Conf(Folder / "firebird.conf");
    Conf << "SecurityDatabase = " << (Folder / "security3.fdb").string() << "\n"
         << "ServerMode = Super\nAuthServer = Srp\nUserManager = Srp\nWireCrypt = Enabled\n"
         << "RemoteBindAddress = 127.0.0.1\n";
    if (ListenPort) Conf << "RemoteServicePort = " << ListenPort << "\n";
  }
};

class RemoteServerTest : public ComponentTest {
 protected:
  static void SetUpTestSuite() {
    Server = new PrivateServer;
    Failure = Server->Start();
  }
  static void TearDownTestSuite() {
    delete Server;
    Server = nullptr;
  }
  void SetUp() override {
    ComponentTest::SetUp();
    ASSERT_TRUE(Failure.empty()) << Failure;
  }
  // A database component for File on the private server, not connected.
  TKxOspreyDataBase* Remote(const String& File, const String& User, const String& Password) {
    auto* D = new TKxOspreyDataBase(Host.get());
    D->SetDatabaseName(Server->Remote(File));
    D->SetUserName(User);
    D->SetPassWord(Password);
    return D;
  }
  // The first column of Sql's first row, read in a transaction of its own.
  static String Scalar(TKxOspreyDataBase* D, const String& Sql) {
    TKxOspreyTransaction T(nullptr);
    T.SetDataBase(D);
    TKxOspreyQuery Q(nullptr);
    Q.SetTransaction(&T);
    Q.GetSQL()->SetText(Sql);
    Q.Open();
    const String R = Q.GetFields()->GetAsString(0);
    Q.Close(etmCommit);
    return R;
  }
  // The user and network protocol of D's attachment, as the server sees it.
  static String WhoAndHow(TKxOspreyDataBase* D) {
    return Scalar(D, "SELECT TRIM(CURRENT_USER) || ' ' || TRIM(MON$REMOTE_PROTOCOL) FROM MON$ATTACHMENTS "
                     "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
  }

  static PrivateServer* Server;
  static std::string Failure;
};

PrivateServer* RemoteServerTest::Server = nullptr;
std::string RemoteServerTest::Failure;

TEST_F(RemoteServerTest, CreatesAndConnectsThroughTheNetwork) {
  // CreateDatabase hands the credentials over in its parameter block.
  TKxOspreyDataBase* D = Remote("made.fdb", kUser, kPassword);
  D->CreateDatabase(4096);
  ASSERT_TRUE(D->GetConnected());
  EXPECT_TRUE(fs::exists(Server->Folder / "made.fdb"));
  EXPECT_EQ(WhoAndHow(D), String(kUser) + " TCPv4");
  Exec(D, "CREATE TABLE T (A INTEGER)");
  Exec(D, "INSERT INTO T VALUES (42)");
  D->SetConnected(false);
  EXPECT_FALSE(D->GetConnected());

  // Connected again through the parameter block.
  TKxOspreyDataBase* Again = Remote("made.fdb", kUser, kPassword);
  Again->SetConnected(true);
  ASSERT_TRUE(Again->GetConnected());
  EXPECT_EQ(WhoAndHow(Again), String(kUser) + " TCPv4");
  EXPECT_EQ(Scalar(Again, "SELECT A FROM T"), "42");
  Again->SetConnected(false);
}

TEST_F(RemoteServerTest, RefusesWrongCredentials) {
  Remote("login.fdb", kUser, kPassword)->CreateDatabase(4096);
  const struct {
    const char* User;
    const char* Password;
  } Cases[] = {
      {kUser, "se'cr\"et 7"},  // a wrong password: passwords are case sensitive
      {"NOBODY", kPassword},   // unknown user
  };
  for (const auto& C : Cases) {
    TKxOspreyDataBase* D = Remote("login.fdb", C.User, C.Password);
    EXPECT_THROW(D->SetConnected(true), EOspreyError) << C.User << " / " << C.Password;
    EXPECT_FALSE(D->GetConnected());
    EXPECT_EQ(D->DbHandle(), isc_db_handle(0));
  }
  // Nor can a wrong password make a database.
  EXPECT_THROW(Remote("other.fdb", kUser, "wrong")->CreateDatabase(4096), EOspreyError);
  EXPECT_FALSE(fs::exists(Server->Folder / "other.fdb"));
}

// Blanks at either end of a password are part of it: the database
// component hands the password over as it stands.
TEST_F(RemoteServerTest, PasswordWithBlanksAtItsEnds) {
  TKxOspreyDataBase* D = Remote("blank.fdb", kBlankUser, kBlankPassword);
  D->CreateDatabase(4096);
  ASSERT_TRUE(D->GetConnected());
  D->SetConnected(false);
  TKxOspreyDataBase* Again = Remote("blank.fdb", kBlankUser, kBlankPassword);
  Again->SetConnected(true);
  EXPECT_EQ(WhoAndHow(Again), String(kBlankUser) + " TCPv4");
  Again->SetConnected(false);
  // The trimmed text is another password.
  EXPECT_THROW(Remote("blank.fdb", kBlankUser, "pad me")->SetConnected(true), EOspreyError);
}

// A server that dies under a session: the next call fails with the
// network's read or write error, which counts as a lost connection.
TEST_F(RemoteServerTest, ServerKilledUnderASessionLosesTheConnection) {
  PrivateServer Own;  // a server of this test's own, so the others keep theirs
  const std::string Failed = Own.Start();
  ASSERT_TRUE(Failed.empty()) << Failed;
  auto* D = new TKxOspreyDataBase(Host.get());
  D->SetDatabaseName(Own.Remote("lost.fdb"));
  D->SetUserName(kUser);
  D->SetPassWord(kPassword);
  D->CreateDatabase(4096);
  Exec(D, "CREATE TABLE T (A INTEGER)");
  Integer Lost = 0;
  D->OnConnectionLost = TNotifyEvent([&](TObject* Sender) {
    EXPECT_EQ(Sender, D);
    EXPECT_FALSE(D->GetConnected());
    ++Lost;
  });
  auto* Tr = new TKxOspreyTransaction(Host.get());
  Tr->SetDataBase(D);
  auto* Q = new TKxOspreyQuery(Host.get());
  Q->SetTransaction(Tr);
  Q->GetSQL()->SetText("INSERT INTO T VALUES (1)");
  Q->ExecSQL();
  Own.Kill();
  Q->GetSQL()->SetText("INSERT INTO T VALUES (2)");
  EXPECT_THROW(Q->ExecSQL(), EOspreyError);
  EXPECT_EQ(Lost, 1);
  EXPECT_FALSE(D->GetConnected());
  EXPECT_FALSE(Tr->GetInTransaction());
  EXPECT_TRUE(D->Lib()->RaiseOnError);
}

}  // namespace
}  // namespace kx::test
