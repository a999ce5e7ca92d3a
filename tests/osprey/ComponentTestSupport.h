// Components over the embedded engine: a database file in the test folder,
// a host that streams the components it owns like a data module, and form
// file round trips.
#pragma once

#include "KxOsprey.h"
#include "KxOspreyDataSet.h"
#include "OspreyTestSupport.h"

namespace kx::test {

// Owns components and writes them as its children.
class TOspreyHost : public TComponent {
  VCL_DECLARE_CLASS(TOspreyHost, TComponent)
 public:
  explicit TOspreyHost(TComponent* AOwner) : TComponent(AOwner) {}
  void GetChildren(TGetChildProc Proc, TComponent* Root) override {
    for (Integer i = 0; i < ComponentCount(); ++i) Proc(Components(i));
  }
  TComponent* GetChildOwner() override { return this; }
};

// Writes Host and reads it back into a fresh host, through the binary form
// or (Text) the text form; returns the copy.
std::unique_ptr<TOspreyHost> RoundTrip(TOspreyHost* Host, bool Text, String* FormText = nullptr);
String FormTextOf(TComponent* C);

class ComponentTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A new database file made by the component's CreateDatabase.
  TKxOspreyDataBase* MakeDatabase(const String& Name = "db");
  // Runs DDL or DML in its own committed transaction.
  void Exec(TKxOspreyDataBase* D, const String& Sql);
  String PathOf(const String& Name) const;

  std::unique_ptr<TOspreyHost> Host;
  std::vector<String> Files;
};

// A database made by the test, a transaction on it and a dataset on that
// transaction, named "db", "Tr" and "DS"; Tables fills the database first.
class DataSetTest : public ComponentTest {
 protected:
  void SetUp() override;
  virtual void Tables() {}
  void Sql(const String& Text);

  TKxOspreyDataBase* D = nullptr;
  TKxOspreyTransaction* Tr = nullptr;
  TKxOspreyDataSet* DS = nullptr;
};

}  // namespace kx::test
