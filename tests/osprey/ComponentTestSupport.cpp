/*
 * Builds the component tree the engine tests run on and passes it through form streams. Host owns
 * the databases, transactions and datasets, so freeing it ends them and leaves no use for raw
 * pointers such as D, Tr and DS. DataSetTest::SetUp extends the base SetUp, then runs Tables
 * before the transaction exists, as Exec brings its own. RoundTrip writes Host, converts through
 * text on request and reads the result into a second host.
 */
#include "ComponentTestSupport.h"

#include "KxOspreyDataSet.h"

#include <unistd.h>

namespace kx::test {

VCL_CLASS_EX(TOspreyHost, TComponent, &DefaultFactory<TOspreyHost>, (void)0)

std::unique_ptr<TOspreyHost> RoundTrip(TOspreyHost* Host, bool Text, String* FormText) {
  // The reader creates components by the class name in the stream, so these classes must be
  // registered before ReadComponent runs.
  RegisterClasses({TKxOspreyDataBase::StaticClass(), TKxOspreyTransaction::StaticClass(),
                   TKxOspreyStatement::StaticClass(), TKxOspreyQuery::StaticClass(), TKxOspreyDataSet::StaticClass(), TOspreyHost::StaticClass()});
  TMemoryStream Bin;
  Bin.WriteComponent(Host);
  Bin.SetPosition(0);
  TMemoryStream In;
  if (Text) {
    TMemoryStream Txt;
    ObjectBinaryToText(&Bin, &Txt);
    Txt.SetPosition(0);
    if (FormText) FormText->assign(static_cast<const char*>(Txt.Memory()), size_t(Txt.Size()));
    ObjectTextToBinary(&Txt, &In);
  } else {
    // A count of 0 copies the whole source from its start.
    In.CopyFrom(&Bin, 0);
  }
  In.SetPosition(0);
  auto Copy = std::make_unique<TOspreyHost>(nullptr);
  In.ReadComponent(Copy.get());
  return Copy;
}

String FormTextOf(TComponent* C) {
  TMemoryStream Bin, Txt;
  Bin.WriteComponent(C);
  Bin.SetPosition(0);
  ObjectBinaryToText(&Bin, &Txt);
  return String(static_cast<const char*>(Txt.Memory()), size_t(Txt.Size()));
}

void ComponentTest::SetUp() {
  EngineFolder();
  Host = std::make_unique<TOspreyHost>(nullptr);
  Host->SetName("Host");
}

void ComponentTest::TearDown() {
  // Host goes first: its databases are freed, and with them their connections, before their files
  // are removed.
  Host.reset();
  for (const auto& F : Files) std::filesystem::remove(F);
}

String ComponentTest::PathOf(const String& Name) const {
  return (EngineFolder() / (Name + std::to_string(getpid()) + ".fdb")).string();
}

TKxOspreyDataBase* ComponentTest::MakeDatabase(const String& Name) {
  auto* D = new TKxOspreyDataBase(Host.get());
  D->SetName(Name);
  D->SetDatabaseName(PathOf(Name));
  std::filesystem::remove(D->GetDatabaseName());
  Files.push_back(D->GetDatabaseName());
  D->SetUserName("SYSDBA");
  D->CreateDatabase(4096);
  return D;
}

void ComponentTest::Exec(TKxOspreyDataBase* D, const String& Sql) {
  TKxOspreyTransaction T(nullptr);
  T.SetDataBase(D);
  T.StartTransaction();
  D->Lib()->DSQLExecuteImmediate(D->DbHandle(), T.TrHandle(), Sql, 3);
  T.Commit();
}

void DataSetTest::SetUp() {
  ComponentTest::SetUp();
  D = MakeDatabase();
  Tables();
  Tr = new TKxOspreyTransaction(Host.get());
  Tr->SetName("Tr");
  Tr->SetDataBase(D);
  DS = new TKxOspreyDataSet(Host.get());
  DS->SetName("DS");
  DS->SetTransaction(Tr);
}

void DataSetTest::Sql(const String& Text) {
  TStringList L;
  L.SetText(Text);
  DS->SetSQL(&L);
}

}  // namespace kx::test
