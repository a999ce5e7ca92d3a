// The database component: its parameter list, the password kept out of it
// and out of form files, connecting and disconnecting, form files that
// connect while loading, and the exception table.
#include "ComponentTestSupport.h"

namespace kx::test {
namespace {

// Adds nothing to its base but a type of its own, so a test can tell by the raised or caught class
// whether a registration was used.
class TUserError : public EOspreyException {
 public:
  using EOspreyException::EOspreyException;
};

TEST(DatabaseParamsTest, DefaultsAndParameterLines) {
  TKxOspreyDataBase D(nullptr);
  EXPECT_EQ(D.GetParams()->Text(), "sql_dialect=3\nlc_ctype=NONE\nsql_role_name=\n");
  EXPECT_EQ(D.GetLibraryName(), GetClientLibrary());
  EXPECT_EQ(D.GetSegmentSize(), 16384);
  D.SetUserName("ann");
  D.SetUserName("bob");
  // Setting the user name twice replaces its line instead of adding a second: three default lines
  // plus user_name make 4.
  EXPECT_EQ(D.GetParams()->Count(), 4);
  EXPECT_EQ(D.GetUserName(), "bob");

  struct {
    const char* Line;
    TCharacterSet Set;
  } Sets[] = {{" win1252 ", csWIN1252}, {"klingon", csNONE}, {"iso8859_1", csISO8859_1}};
  // Blanks around the name and its letter case don't matter, and an unknown name such as klingon
  // reads as csNONE instead of raising.
  for (const auto& S : Sets) {
    D.WriteParamString("lc_ctype", S.Line);
    EXPECT_EQ(D.GetCharacterSet(), S.Set) << S.Line;
  }

  D.WriteParamString("sql_dialect", "three");
  // The failed conversion raises and also puts the entry back to 3, so the order of these two
  // checks matters. The second looks the name up in capitals, which must find the same line.
  EXPECT_THROW(D.GetSQLDialect(), EConvertError);
  EXPECT_EQ(D.ReadParamString("SQL_DIALECT", ""), "3");
}

// The password, plain or encrypted, lives apart from the listed settings: a
// line that reaches the list moves out of it, and no form file holds it.
TEST(DatabaseParamsTest, PasswordNeverListedNorStreamed) {
  TOspreyHost Host(nullptr);
  Host.SetName("Host");
  auto* D = new TKxOspreyDataBase(&Host);
  D->SetName("Db");
  D->SetPassWord("s3cret'x");
  EXPECT_EQ(D->GetParams()->IndexOfName("password"), -1);
  TStringList Given;
  Given.Add("user_name=ann");
  Given.Add("Password=fromlist");
  Given.Add("password_enc=encfromlist");
  // The new list replaces the old one, defaults included, so user_name is the one line left. The
  // password lines go to their own storage whatever the case of their name, and fromlist takes the
  // place of the earlier password.
  D->SetParams(&Given);
  EXPECT_EQ(D->GetPassWord(), "fromlist");
  EXPECT_EQ(D->GetParams()->Text(), "user_name=ann\n");
  EXPECT_EQ(D->ReadParamString("password", ""), "fromlist");
  EXPECT_EQ(D->ReadParamString("PASSWORD_ENC", ""), "encfromlist");
  // Adding to the list directly goes around WriteParamString, yet the line must not stay. The
  // value written afterwards wins, and neither shows in Text.
  D->GetParams()->Add("password_enc=added");
  D->WriteParamString("password_enc", "written");
  EXPECT_EQ(D->GetParams()->Text(), "user_name=ann\n");
  EXPECT_EQ(D->ReadParamString("password_enc", ""), "written");

  String Text;
  auto Copy = RoundTrip(&Host, true, &Text);
  EXPECT_EQ(Text.find("fromlist"), String::npos) << Text;
  EXPECT_EQ(Text.find("written"), String::npos) << Text;
  EXPECT_EQ(static_cast<TKxOspreyDataBase*>(Copy->FindComponent("Db"))->GetPassWord(), "");

  // A form written with a password line still reads it (into the password).
  const String Old =
      "object Host: TOspreyHost\n  object Db: TKxOspreyDataBase\n    Params.Strings = (\n"
      "      'user_name=ann'\n      'password=old'\n      'password_enc=oldenc')\n  end\nend\n";
  TStringStream Src(Old);
  TMemoryStream Bin;
  ObjectTextToBinary(&Src, &Bin);
  Bin.SetPosition(0);
  TOspreyHost Read(nullptr);
  Bin.ReadComponent(&Read);
  auto* R = static_cast<TKxOspreyDataBase*>(Read.FindComponent("Db"));
  EXPECT_EQ(R->GetPassWord(), "old");
  EXPECT_EQ(R->ReadParamString("password_enc", ""), "oldenc");
  EXPECT_EQ(R->GetParams()->Text(), "user_name=ann\n");
}

TEST(DatabaseParamsTest, LibraryNameOnlyBareOrAbsolute) {
  TKxOspreyDataBase D(nullptr);
  for (const char* Bad : {"", "./libfbclient.so", "lib/libfbclient.so", "../x.so"})
    EXPECT_THROW(D.SetLibraryName(Bad), Exception) << Bad;
  EXPECT_EQ(D.GetLibraryName(), GetClientLibrary());
  D.SetLibraryName("/usr/lib/x86_64-linux-gnu/libfbclient.so.2");
  EXPECT_EQ(D.GetLibraryName(), "/usr/lib/x86_64-linux-gnu/libfbclient.so.2");
}

TEST(DatabaseParamsTest, ExceptionTable) {
  TKxOspreyDataBase D(nullptr);
  EOspreyExceptionClass C = nullptr;
  D.DoOnGetDBExceptionClass(7, C);
  EXPECT_EQ(C, &RaiseOspreyException<EOspreyException>);
  D.RegisterException(&RaiseOspreyException<TUserError>, 7);
  // A number takes one class: a second registration for 7 is refused, even of another class.
  // Removing TUserError frees its number, and the lookup falls back to EOspreyException.
  EXPECT_THROW(D.RegisterException(&RaiseOspreyException<EOspreyException>, 7), Exception);
  D.DoOnGetDBExceptionClass(7, C);
  EXPECT_EQ(C, &RaiseOspreyException<TUserError>);
  D.UnRegisterExceptions(&RaiseOspreyException<TUserError>);
  D.DoOnGetDBExceptionClass(7, C);
  EXPECT_EQ(C, &RaiseOspreyException<EOspreyException>);
  EXPECT_THROW(D.GetTransactions(0), EListError);
}

using DatabaseComponentTest = ComponentTest;

TEST_F(DatabaseComponentTest, ConnectAndDisconnectFireEventsOnce) {
  auto* D = MakeDatabase();
  EXPECT_TRUE(D->GetConnected());
  String Log;
  D->BeforeConnect = TNotifyEvent([&](TObject*) { Log += "bc "; });
  D->AfterConnect = TNotifyEvent([&](TObject*) { Log += "ac "; });
  D->BeforeDisconnect = TNotifyEvent([&](TObject*) { Log += "bd "; });
  D->AfterDisconnect = TNotifyEvent([&](TObject*) { Log += "ad "; });
  // MakeDatabase left it connected, so this call changes nothing and fires nothing, as does the
  // second false below. The two real changes give four events, one before and one after each.
  D->SetConnected(true);
  D->SetConnected(false);
  D->SetConnected(false);
  D->SetConnected(true);
  EXPECT_EQ(Log, "bd ad bc ac ");
  // The handlers hold a reference to Log, which dies with this function, while TearDown frees the
  // connected database later. They are cleared so that none runs then.
  D->BeforeConnect = D->AfterConnect = D->BeforeDisconnect = D->AfterDisconnect = TNotifyEvent();
  // This component opened its own attachment, so a foreign handle is refused; in
  // SharedHandleIsNeverDetached the handle is borrowed and may be replaced.
  EXPECT_THROW(D->SetDbHandle(5), Exception);
}

// The page size, the dialect and the character set reach the new database;
// a quote in its name is data.
TEST_F(DatabaseComponentTest, CreateDatabaseTakesItsSettingsAndConnects) {
  auto* D = new TKxOspreyDataBase(Host.get());
  D->SetDatabaseName(PathOf("it's"));
  Files.push_back(D->GetDatabaseName());
  std::filesystem::remove(D->GetDatabaseName());
  D->SetUserName("SYSDBA");
  D->SetCharacterSet(csWIN1252);
  D->CreateDatabase(8192);
  EXPECT_TRUE(D->GetConnected());
  EXPECT_TRUE(std::filesystem::exists(D->GetDatabaseName()));
  TKxOspreyTransaction T(nullptr);
  T.SetDataBase(D);
  TKxOspreyQuery Q(nullptr);
  Q.SetTransaction(&T);
  // The settings are read back from the engine itself. Both tables hold one row, so the join gives
  // one; TRIM removes the blanks that pad the system name column. The dialect was not set here and
  // must be the default 3.
  Q.GetSQL()->SetText("SELECT M.MON$PAGE_SIZE, M.MON$SQL_DIALECT, TRIM(R.RDB$CHARACTER_SET_NAME) "
                      "FROM MON$DATABASE M CROSS JOIN RDB$DATABASE R");
  Q.Open();
  EXPECT_EQ(Q.GetFields()->GetAsInteger(0), 8192);
  EXPECT_EQ(Q.GetFields()->GetAsInteger(1), 3);
  EXPECT_EQ(Q.GetFields()->GetAsString(2), "WIN1252");
}

// A server exception registered by name raises the registered class.
TEST_F(DatabaseComponentTest, ServerExceptionsByName) {
  auto* D = MakeDatabase();
  // Exec commits each statement, so the procedure can refer to the exception created before it.
  Exec(D, "CREATE EXCEPTION E_NEG 'negative'");
  Exec(D, "CREATE PROCEDURE CHECKIT AS BEGIN EXCEPTION E_NEG; END");
  // The server gives the exception its number at creation, so registering by name has to look it
  // up; e_neg finds E_NEG. N is compared below with the number the error carries.
  const Integer N = D->RegisterException(&RaiseOspreyException<TUserError>, "e_neg");
  EXPECT_GT(N, 0);
  EXPECT_THROW(D->RegisterException(&RaiseOspreyException<TUserError>, "none'here"), Exception);
  TKxOspreyTransaction T(nullptr);
  T.SetDataBase(D);
  TKxOspreyQuery Q(nullptr);
  Q.SetTransaction(&T);
  Q.GetSQL()->SetText("EXECUTE PROCEDURE CHECKIT");
  try {
    Q.ExecSQL();
    ADD_FAILURE() << "no exception";
  } catch (TUserError& E) {
    EXPECT_EQ(E.Number, N);
  }
  // The failing statement must also have ended the transaction it ran in.
  EXPECT_FALSE(T.GetInTransaction());
}

TEST_F(DatabaseComponentTest, SharedHandleIsNeverDetached) {
  auto* Owner = MakeDatabase();
  TKxOspreyDataBase D(nullptr);
  D.SetDbHandle(Owner->GetDbHandle());
  EXPECT_TRUE(D.GetConnected());
  D.SetDbHandle(Owner->GetDbHandle());  // a shared handle may be replaced
  // Disconnecting drops the borrowed handle without detaching it; Owner still uses the same
  // attachment.
  D.SetConnected(false);
  EXPECT_FALSE(D.GetConnected());
  // The owner's attachment still works.
  Exec(Owner, "CREATE TABLE T (A INTEGER)");
}

// A stored Connected connects while the form loads, after Params and
// DatabaseName; the transactions and statements wire up again by name.
TEST_F(DatabaseComponentTest, FormFilesKeepEveryValueAndConnectWhileLoading) {
  auto* D = MakeDatabase();
  // A value equal to its default is left out of the form, so a test of streaming needs others,
  // such as a segment size of 512 instead of 16384.
  D->SetSegmentSize(512);
  D->GetMetaDataOptions()->SysInfos = true;
  D->GetMetaDataOptions()->Views = TOIDViews{OIDViewFields};
  auto* T = new TKxOspreyTransaction(Host.get());
  T->SetName("Tr");
  T->SetDataBase(D);
  T->SetOptions(TTransParams{tpReadCommitted, tpLockRead});
  T->SetLockRead("A;B");
  T->SetAutoRetain(true);
  T->AutoStart = false;
  T->SetDefaultAction(etmRollback);
  auto* Q = new TKxOspreyQuery(Host.get());
  Q->SetName("Q");
  Q->SetTransaction(T);
  Q->GetSQL()->SetText("SELECT 1 FROM RDB$DATABASE");
  Q->OnError = etmStayIn;
  Q->CachedFetch = false;
  Q->FetchBlobs = true;
  Q->BufferChunks = 7;
  Q->SetQuickScript(true);
  for (bool Text : {false, true}) {
    auto Copy = RoundTrip(Host.get(), Text);
    auto* D2 = static_cast<TKxOspreyDataBase*>(Copy->FindComponent("db"));
    auto* T2 = static_cast<TKxOspreyTransaction*>(Copy->FindComponent("Tr"));
    auto* Q2 = static_cast<TKxOspreyQuery*>(Copy->FindComponent("Q"));
    EXPECT_TRUE(D2->GetConnected());
    EXPECT_EQ(D2->GetUserName(), "SYSDBA");
    EXPECT_EQ(D2->GetSegmentSize(), 512);
    EXPECT_TRUE(D2->GetMetaDataOptions()->SysInfos);
    EXPECT_TRUE(D2->GetMetaDataOptions()->Views == TOIDViews{OIDViewFields});
    // Links must lead to the copy's own components; a pointer to D or T of Host would also look
    // connected.
    EXPECT_EQ(T2->GetDataBase(), D2);
    EXPECT_TRUE(T2->GetOptions() == (TTransParams{tpReadCommitted, tpLockRead}));
    EXPECT_EQ(T2->GetLockRead(), "A;B");
    EXPECT_TRUE(T2->GetAutoRetain());
    EXPECT_FALSE(T2->AutoStart);
    EXPECT_EQ(T2->GetDefaultAction(), etmRollback);
    EXPECT_EQ(Q2->GetTransaction(), T2);
    EXPECT_EQ(Q2->GetSQL()->Text(), "SELECT 1 FROM RDB$DATABASE\n");
    EXPECT_EQ(Q2->OnError, etmStayIn);
    EXPECT_FALSE(Q2->CachedFetch);
    EXPECT_TRUE(Q2->FetchBlobs);
    EXPECT_EQ(Q2->BufferChunks, 7u);
    EXPECT_TRUE(Q2->GetQuickScript());
  }
  // Another library, read after Connected, connects again through it.
  const String Other = "/usr/lib/x86_64-linux-gnu/libfbclient.so.2";
  D->SetLibraryName(Other);
  // Changing the library drops the connection, so it must be opened again for Connected to be
  // stored as true.
  EXPECT_FALSE(D->GetConnected());
  D->SetConnected(true);
  auto Copy = RoundTrip(Host.get(), true);
  auto* D3 = static_cast<TKxOspreyDataBase*>(Copy->FindComponent("db"));
  EXPECT_EQ(D3->GetLibraryName(), Other);
  EXPECT_TRUE(D3->GetConnected());
  Exec(D3, "CREATE TABLE LOADED (A INTEGER)");
}

TEST_F(DatabaseComponentTest, DefaultsAreDeclared) {
  TKxOspreyDataBase D(nullptr);
  TKxOspreyTransaction T(nullptr);
  TKxOspreyQuery Q(nullptr);
  for (TObject* O : std::initializer_list<TObject*>{&D, &T, &Q})
    for (PPropInfo P : GetPropList(O->ClassType(), tkOrdinal))
      if (P->Default != vcl::NoDefault) {
        EXPECT_TRUE(IsDefaultPropValue(O, P)) << P->Name;
      }
  // With no name and its properties at their defaults, the form text holds just the object line
  // and its end.
  EXPECT_EQ(FormTextOf(&T), "object TKxOspreyTransaction\nend\n");
}

}  // namespace
}  // namespace kx::test
