// The connector data source: notifications in order, the interface's
// operations, bulk-update brackets and tearing down with connectors bound.
#include <memory>

#include "DataTestSupport.h"
#include "KxDataSource.h"
#include "KxMemoryDataset.h"

using namespace kx;

namespace {

// A connector that writes down what it is told.
class TRecordingConnector : public TKxDataConnector {
 public:
  using TKxDataConnector::TKxDataConnector;
  // Message numbers in order of arrival. Tests clear it just before the action they look at.
  std::vector<int> Seen;
  // Records before handing on, so a message sent while the base class handles this one is listed
  // after it.
  void Dispatch(TMessage& Message) override {
    Seen.push_back(int(Message.Msg));
    TKxDataConnector::Dispatch(Message);
  }
};

// Binds two connectors to one source over a table that is still closed, so that a test can watch
// the opening itself.
class DataSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Table = std::make_unique<TKxMemoryData>(nullptr);
    Table->FieldDefs()->Add("ID", ftInteger);
    Table->FieldDefs()->Add("Name", ftString, 20);
    Source = new TKxDataSource(nullptr);
    Source->SetDataSet(Table.get());
    A = new TRecordingConnector(nullptr);
    B = new TRecordingConnector(nullptr);
    A->SetDataSource(Source);
    B->SetDataSource(Source);
  }
  // Connectors go before the source they are bound to. Source may already be null here, which
  // delete accepts; the table outlives them all as a member.
  void TearDown() override {
    delete A;
    delete B;
    delete Source;
  }
  // Clears both recordings last, so that opening, appending and rewinding do not show up in what
  // the test checks.
  void Fill(int N) {
    Table->Open();
    for (int I = 1; I <= N; ++I) Table->AppendRecord({I, "n" + IntToStr(I)});
    Table->First();
    A->Seen.clear();
    B->Seen.clear();
  }
  std::unique_ptr<TKxMemoryData> Table;
  TKxDataSource* Source = nullptr;
  TRecordingConnector* A = nullptr;
  TRecordingConnector* B = nullptr;
};

TEST_F(DataSourceTest, ConnectorsHearOpenScrollAndPostInOrder) {
  ASSERT_EQ(Source->DataConnectorCount(), 2);
  EXPECT_EQ(Source->DataConnector(0), A);
  A->Seen.clear();
  Table->Open();
  // Only the first message is pinned down, since others may follow the 100.
  EXPECT_EQ(A->Seen.front(), 100) << "opening sends 100";
  EXPECT_EQ(B->Seen.front(), 100);
  Table->AppendRecord({1, "a"});
  Table->AppendRecord({2, "b"});
  Table->First();
  A->Seen.clear();
  Table->Next();
  EXPECT_EQ(A->Seen, std::vector<int>{101}) << "scrolling sends 101";
  A->Seen.clear();
  Table->Edit();
  Table->FieldByName("Name")->SetAsString("changed");
  // Drops what Edit and the field change sent, leaving only the messages of Post.
  A->Seen.clear();
  Table->Post();
  // At least two messages are needed for the first and last to be different ones; whatever comes
  // between them is left open.
  ASSERT_GE(A->Seen.size(), 2u);
  EXPECT_EQ(A->Seen.front(), 102) << "the update request comes before the post";
  EXPECT_EQ(A->Seen.back(), 101);
}

TEST_F(DataSourceTest, InterfaceWorksOnTheDatasetAndRaisesWithoutOne) {
  Fill(3);
  IKxDataSource* I = A->DataSourceIntf();
  ASSERT_NE(I, nullptr);
  EXPECT_EQ(I->RecordCount(), 3);
  I->Last();
  EXPECT_TRUE(I->Eof() || I->GetRecNo() == 3);
  // Fields travel through the interface as plain TObject handles that are passed back to it. Index
  // 1 is Name, as ID was defined first.
  TObject* Name = I->GetField(1);
  EXPECT_EQ(I->GetFieldName(Name), "Name");
  EXPECT_EQ(I->GetFieldString(Name), "n3");
  I->DataSetEdit();
  // Wide text goes in as three UTF-16 units and comes back as five UTF-8 bytes, because each
  // accented letter takes two.
  I->SetFieldWideString(Name, u"\u00e9t\u00e9");
  EXPECT_EQ(I->GetFieldString(Name), "\xc3\xa9t\xc3\xa9");
  EXPECT_EQ(I->GetFieldWideString(Name), u"\u00e9t\u00e9");
  I->Post();
  EXPECT_TRUE(I->Locate("ID", 2, TLocateOptions()));
  EXPECT_EQ(I->GetFieldInteger(I->FieldByName("ID")), 2);

  // The interface stays usable without a dataset: queries answer false or null, while operations
  // raise.
  Source->SetDataSet(nullptr);
  EXPECT_FALSE(I->CanModify());
  EXPECT_EQ(I->GetDataSet(), nullptr);
  EXPECT_THROW(I->First(), EDatabaseError);
  EXPECT_THROW(I->BeginUpdate(), EDatabaseError);
}

TEST_F(DataSourceTest, NestedUpdateBracketsRestoreThePositionOnceAndSurviveADeletedRecord) {
  Fill(5);
  IKxDataSource* I = A->DataSourceIntf();
  I->MoveBy(2);  // record 3
  I->BeginUpdate();
  // The outer bracket remembers record 3. Last moves to 5, the inner EndUpdate leaves the cursor
  // there and the outer one returns it to 3.
  I->BeginUpdate();
  EXPECT_TRUE(Table->ControlsDisabled());
  I->Last();
  I->EndUpdate();
  EXPECT_EQ(Table->FieldByName("ID")->AsInteger(), 5) << "only the outermost bracket moves back";
  I->EndUpdate();
  EXPECT_EQ(Table->FieldByName("ID")->AsInteger(), 3);
  EXPECT_FALSE(Table->ControlsDisabled());

  I->BeginUpdate();
  // Deletes record 3, the very one this bracket would return to.
  I->Delete();
  EXPECT_NO_THROW(I->EndUpdate()) << "the bracket's record is gone: no failure";
  EXPECT_FALSE(Table->ControlsDisabled());
  EXPECT_NO_THROW(I->EndUpdate()) << "an unmatched EndUpdate does nothing";
  // Had the extra EndUpdate taken the count to -1, this call would only bring it back to 0 and the
  // controls would stay enabled.
  I->BeginUpdate();
  EXPECT_TRUE(Table->ControlsDisabled()) << "the count did not go below zero";
  I->EndUpdate();
}

TEST_F(DataSourceTest, ConnectorsComeAndGoSafely) {
  TDataSource Plain(nullptr);
  // A connector accepts a TKxDataSource but not a plain TDataSource, and the refusal must come
  // before the old binding is given up.
  EXPECT_THROW(A->SetDataSource(&Plain), EKxDataConnectorError);
  EXPECT_EQ(A->GetDataSource(), Source) << "a refused source changes nothing";

  // A connector that leaves while the others are being told is not called.
  struct TLeaver : TRecordingConnector {
    using TRecordingConnector::TRecordingConnector;
    // Null until the test sets it, so binding the connectors does not trigger the unbinding.
    TRecordingConnector* Other = nullptr;
    void Dispatch(TMessage& M) override {
      TRecordingConnector::Dispatch(M);
      if (Other) Other->SetDataSource(nullptr);
    }
  };
  // B is unbound and bound again after L to put it behind L in the list. In its old place it would
  // have been told before L could remove it.
  B->SetDataSource(nullptr);
  auto* L = new TLeaver(nullptr);
  L->SetDataSource(Source);
  B->SetDataSource(Source);
  L->Other = B;
  B->Seen.clear();
  Source->Notify(101);
  EXPECT_TRUE(B->Seen.empty());
  delete L;
  // Only A is left: B was unbound during the notification and L has been deleted.
  EXPECT_EQ(Source->DataConnectorCount(), 1);

  delete Source;
  // Keeps TearDown from deleting the source a second time.
  Source = nullptr;
  EXPECT_EQ(A->GetDataSource(), nullptr) << "a source that goes leaves its connectors without one";
  EXPECT_EQ(A->DataSourceIntf(), nullptr);
}

}  // namespace
