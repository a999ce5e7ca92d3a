// A data-aware control told to show a field its dataset lacks.
#include "DBCtrlsTestSupport.h"

using namespace dbctltest;

namespace {

class DBFieldLinkNameTest : public DBControlsFixture {
 protected:
  void SetUp() override {
    DBControlsFixture::SetUp();
    Edit = Add<TDBEdit>(10, 10, 150, 21, "Name");
    Peer = Add<TDBEdit>(10, 40, 150, 21, "ID");
    Fill();
  }
  TDBEdit* Edit = nullptr;
  TDBEdit* Peer = nullptr;
};

TEST_F(DBFieldLinkNameTest, OpenDatasetRefusesAMissingFieldAndKeepsTheLink) {
  try {
    Edit->SetDataField("Nope");
    ADD_FAILURE() << "a missing field was taken";
  } catch (Exception& E) {
    EXPECT_NE(E.Message().find("Nope"), String::npos) << E.Message();
  }
  EXPECT_EQ(Edit->GetDataField(), "Name");
  EXPECT_EQ(Edit->Field(), DS->FieldByName("Name"));
  EXPECT_EQ(Edit->Text(), "Ann");
  // the dataset still closes and opens, and the edit still follows it
  DS->Close();
  DS->Open();
  DS->AppendRecord({7, "Dee", true, "R", nullptr, nullptr, 1});
  EXPECT_EQ(Edit->Text(), "Dee");
}

TEST_F(DBFieldLinkNameTest, ClosedDatasetKeepsTheNameAndOpensWithNoField) {
  DS->Close();
  Edit->SetDataField("Nope");
  EXPECT_EQ(Edit->GetDataField(), "Nope");
  EXPECT_NO_THROW(DS->Open());
  EXPECT_TRUE(DS->Active());
  EXPECT_EQ(Edit->Field(), nullptr);
  EXPECT_EQ(Edit->Text(), "");
  // the other control bound through the same source works as before
  DS->AppendRecord({7, "Dee", true, "R", nullptr, nullptr, 1});
  EXPECT_EQ(Peer->Text(), "7");
  // and a name the dataset has binds again
  Edit->SetDataField("Name");
  EXPECT_EQ(Edit->Text(), "Dee");
  EXPECT_TRUE(Errors.empty());
}

}  // namespace
