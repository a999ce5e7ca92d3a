// Data sources and the links of controls, grids and detail datasets: what
// they hear, in which order, and what they may do to the dataset.
#include <gtest/gtest.h>

#include "DBTestDataSet.h"

using namespace vcl;
using namespace vcl::testing;

namespace {

// Runs the callable and returns the message of the Exception it throws, or "no error", so that
// success and failure are both checked with one string comparison. An exception of another type
// passes through to the test.
template <class F>
String LinkErrorOf(F&& Fn) {
  try {
    Fn();
  } catch (Exception& E) {
    return E.Message();
  }
  return "no error";
}

// The dataset starts closed, with the source already attached, so a test can hook up links before
// it opens. Both are given names because the expected error messages begin with them, as in
// "DataSource1: ..." and "Table1: ...". The source is declared after the dataset and is therefore
// destroyed before it.
class DataLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DS = std::make_unique<TTestDataSet>();
    DS->SetName("Table1");
    DS->FieldDefs()->Add("ID", ftInteger, 0, true);
    DS->FieldDefs()->Add("Name", ftString, 20);
    Source = std::make_unique<TDataSource>(nullptr);
    Source->SetName("DataSource1");
    Source->SetDataSet(DS.get());
  }
  // Opens the dataset, appends records 1 to N named "N1", "N2" and so on, and goes back to the
  // first. Links attached beforehand hear all of these steps, which is why tests clear the log or
  // take a baseline count afterwards.
  void Fill(int N) {
    DS->Open();
    for (int I = 1; I <= N; ++I) DS->AppendRecord({I, "N" + IntToStr(I)});
    DS->First();
  }
  // Sends the source's own events to the same log as the links, marked "S:", so their relative
  // order can be read from one string. A null field is logged as "nil": the change is not tied to
  // one field.
  void LogSource() {
    Source->OnStateChange = [this](TObject*) { Log.Add("S:State"); };
    Source->OnDataChange = [this](TObject*, TField* F) { Log.Add("S:Data(" + (F ? F->FieldName() : "nil") + ")"); };
    Source->OnUpdateData = [this](TObject*) { Log.Add("S:UpdateData"); };
  }
  std::unique_ptr<TTestDataSet> DS;
  std::unique_ptr<TDataSource> Source;
  TEventLog Log;
};

// Details (non-visual links) hear each notification before the controls;
// within each group the link added last hears first; the data source's own
// events follow its links.
TEST_F(DataLinkTest, NotificationsReachDetailsFirstThenControlsNewestFirst) {
  // D is the non-visual link. It is attached between the two visual ones, so its first place in
  // the log can only come from its group and not from the order of attachment.
  TLogLink C1(Log, "C1:"), C2(Log, "C2:"), D(Log, "D:", false);
  C1.SetDataSource(Source.get());
  D.SetDataSource(Source.get());
  C2.SetDataSource(Source.get());
  LogSource();
  DS->Open();
  EXPECT_EQ(Log.Text(), "D:Active C2:Active C1:Active S:State S:Data(nil)");
  DS->AppendRecord({1, "a"});
  DS->AppendRecord({2, "b"});
  DS->First();
  Log.Clear();
  // Each notification makes a full round before the next begins: all three links get
  // CheckBrowseMode before the first one hears Scrolled.
  DS->Next();
  EXPECT_EQ(Log.Text(),
            "D:CheckBrowseMode C2:CheckBrowseMode C1:CheckBrowseMode D:Scrolled(1) C2:Scrolled(1) C1:Scrolled(1) "
            "S:Data(nil)");
  Log.Clear();
  C1.SetDataSource(nullptr);
  C2.SetDataSource(nullptr);
  // Discards whatever detaching the two controls logged; from here on only D and the source's
  // events are heard.
  Log.Clear();
  DS->Edit();
  EXPECT_EQ(Log.Text(), "D:CheckBrowseMode D:Editing S:State D:RecordChanged(nil) S:Data(nil)");
  Log.Clear();
  DS->FieldByName("Name")->SetAsString("x");
  EXPECT_EQ(Log.Text(), "D:RecordChanged(Name) S:Data(Name)");
  Log.Clear();
  // UpdateData comes before NotEditing, so links can still write their pending text into the
  // record before the edit state ends.
  DS->Post();
  EXPECT_EQ(Log.Text(),
            "D:UpdateData S:UpdateData D:CheckBrowseMode D:NotEditing S:State D:DataSetChanged S:Data(nil)");
  Log.Clear();
  DS->Close();
  EXPECT_EQ(Log.Text(), "D:Inactive S:State");
}

TEST_F(DataLinkTest, DisabledSourceDeactivatesItsLinks) {
  Fill(2);
  TLogLink L(Log, "");
  L.SetDataSource(Source.get());
  EXPECT_TRUE(L.Active());
  // Only the source is switched off. The dataset stays open, yet the source reports dsInactive and
  // its links become inactive with it.
  Source->SetEnabled(false);
  EXPECT_FALSE(L.Active());
  EXPECT_EQ(Source->State(), dsInactive);
  Log.Clear();
  DS->Next();
  EXPECT_EQ(Log.Text(), "");
  Source->SetEnabled(true);
  EXPECT_TRUE(L.Active());
  // The link counts the records in its own buffer, here one, and not the two the dataset holds.
  EXPECT_EQ(L.RecordCount(), 1);
}

TEST_F(DataLinkTest, SourcesAndLinksLetGoOfWhatIsDestroyed) {
  Fill(1);
  TLogLink L(Log, "");
  L.SetDataSource(Source.get());
  // The dataset goes first and the source second, so each survivor is checked for a pointer that
  // was cleared: first the source's, then the link's.
  DS.reset();
  EXPECT_EQ(Source->DataSet(), nullptr);
  EXPECT_FALSE(L.Active());
  Source.reset();
  EXPECT_EQ(L.DataSource(), nullptr);
}

TEST_F(DataLinkTest, CircularLinksAndFixedSourcesAreRefused) {
  // a detail dataset fed by the source
  struct TDetail : TTestDataSet {
    TDataSource* Master = nullptr;
    // This makes Detail take its master records from Source. Pointing Source at Detail would then
    // make the detail its own master, which is the circle refused below.
    TDataSource* GetDataSource() const override { return Master; }
  } Detail;
  Detail.Master = Source.get();
  EXPECT_EQ(LinkErrorOf([&] { Source->SetDataSet(&Detail); }), "DataSource1: Circular datalinks are not allowed");
  // The refused assignment leaves the earlier dataset in place.
  EXPECT_EQ(Source->DataSet(), DS.get());
  // DS counts as linked because the source reads from it, whereas Detail only hangs below the
  // source.
  EXPECT_TRUE(DS->IsLinkedTo(Source.get()));
  EXPECT_FALSE(Detail.IsLinkedTo(Source.get())) << "a detail of the source closes no circle";

  TLogLink L(Log, "");
  L.SetDataSource(Source.get());
  // While fixed, a link refuses even to be detached with null, and it keeps its source.
  L.SetDataSourceFixed(true);
  EXPECT_EQ(LinkErrorOf([&] { L.SetDataSource(nullptr); }), "DataSource cannot be changed");
  EXPECT_EQ(L.DataSource(), Source.get());
  L.SetDataSourceFixed(false);
}

TEST_F(DataLinkTest, LinksEditThroughTheSourceOnlyWhenAllowed) {
  Fill(1);
  TLogLink L(Log, "");
  L.SetDataSource(Source.get());
  // Edit() has to pass two gates, AutoEdit on the source and ReadOnly on the link. Each is closed
  // alone in turn, and a refusal returns false without throwing and leaves the dataset browsing.
  Source->SetAutoEdit(false);
  EXPECT_FALSE(L.Edit());
  EXPECT_EQ(DS->State(), dsBrowse);
  Source->SetAutoEdit(true);
  L.SetReadOnly(true);
  EXPECT_FALSE(L.Edit());
  L.SetReadOnly(false);
  EXPECT_TRUE(L.Edit());
  EXPECT_EQ(DS->State(), dsEdit);
  EXPECT_TRUE(L.Editing());
  L.SetReadOnly(true);
  EXPECT_FALSE(L.Editing()) << "a read-only link is never editing";
}

// ---------------------------------------------------------------------------
// Field links: what a data-aware edit control does
// ---------------------------------------------------------------------------
class FieldLinkTest : public DataLinkTest {
 protected:
  // The handlers, the control and the field name are in place before the source is attached, and
  // the dataset is still closed. The name is therefore resolved only when a test opens the
  // dataset, and the handlers hear that opening.
  void SetUp() override {
    DataLinkTest::SetUp();
    Control = std::make_unique<TComponent>(nullptr);
    Control->SetName("Edit1");
    Link.SetControl(Control.get());
    Link.OnDataChange = [this](TObject*) {
      Shown = Link.Field() ? Link.Field()->AsString() : String("<none>");
      Log.Add("DataChange");
    };
    Link.OnEditingChange = [this](TObject*) { Log.Add(Link.Editing() ? "Editing" : "NotEditing"); };
    Link.OnActiveChange = [this](TObject*) { Log.Add("ActiveChange"); };
    // Plays the part of an edit control handing over its text: when the link asks for the data,
    // Typed is written into the field.
    Link.OnUpdateData = [this](TObject*) {
      Log.Add("UpdateData");
      Link.Field()->SetAsString(Typed);
    };
    Link.SetFieldName("Name");
    Link.SetDataSource(Source.get());
  }
  std::unique_ptr<TComponent> Control;
  // Declared after Control, so the link is destroyed before the control it points to, and before
  // the base fixture's source and dataset.
  TFieldDataLink Link;
  String Shown, Typed;
};

TEST_F(FieldLinkTest, ShowsItsFieldAndWritesTypedTextOnPost) {
  Fill(2);
  EXPECT_EQ(Link.Field(), DS->FieldByName("Name"));
  EXPECT_EQ(Shown, "N1");
  DS->Next();
  EXPECT_EQ(Shown, "N2");
  Log.Clear();
  ASSERT_TRUE(Link.Edit());
  EXPECT_EQ(Log.Text(), "Editing DataChange");
  Typed = "typed";
  // Marks the control's text as changed. Without this mark Post would not ask for the data, as the
  // next test shows.
  Link.Modified();
  Log.Clear();
  DS->Post();
  EXPECT_EQ(Log.Text(), "UpdateData NotEditing DataChange");
  // Stored records are counted from 0, so index 1 is the second record, which held "N2".
  EXPECT_EQ(DS->StoredValue(1, "Name").AsString(), "typed");
  Log.Clear();
  DS->FieldByName("ID")->FocusControl();
  EXPECT_EQ(Log.Text(), "") << "nothing happens without a focus hook";
}

TEST_F(FieldLinkTest, UnmodifiedControlWritesNothing) {
  Fill(1);
  Link.Edit();
  Log.Clear();
  DS->Post();
  EXPECT_EQ(Log.Text(), "NotEditing DataChange");
  Link.Edit();
  Typed = "discarded";
  Link.Modified();
  // Reset drops the modified mark, so the Post that follows never fetches "discarded" and the
  // record keeps "N1".
  Link.Reset();
  DS->Post();
  EXPECT_EQ(DS->StoredValue(0, "Name").AsString(), "N1");
}

TEST_F(FieldLinkTest, ReadOnlyFieldsAndDatasetsCannotBeEdited) {
  Fill(1);
  DS->FieldByName("Name")->SetReadOnly(true);
  EXPECT_FALSE(Link.CanModify());
  EXPECT_FALSE(Link.Edit());
  EXPECT_EQ(DS->State(), dsBrowse);
  DS->FieldByName("Name")->SetReadOnly(false);
  DS->ReadOnly = true;
  EXPECT_FALSE(Link.Edit());
  DS->ReadOnly = false;
  // The edit is started on the dataset and not through the link, yet the link reports it as well.
  DS->Edit();
  EXPECT_TRUE(Link.Editing());
}

TEST_F(FieldLinkTest, MissingFieldIsReportedInTheControlsName) {
  Fill(1);
  EXPECT_EQ(LinkErrorOf([&] { Link.SetFieldName("Nope"); }), "Edit1: Field 'Nope' not found");
  // the link keeps the field it had
  EXPECT_EQ(Link.FieldName(), "Name");
  EXPECT_EQ(Link.Field(), DS->FieldByName("Name"));
  // a name kept while the dataset is closed does not stop it opening
  DS->Close();
  // With the dataset closed there are no fields to check the name against, so it is accepted.
  // Opening then leaves Field() null instead of throwing.
  Link.SetFieldName("Nope");
  EXPECT_EQ(LinkErrorOf([&] { DS->Open(); }), "no error");
  EXPECT_EQ(Link.Field(), nullptr);
}

TEST_F(FieldLinkTest, FocusGoesToTheControlOfTheField) {
  std::vector<TComponent*> Focused;
  struct TRestoreHook {
    // Saves the global hook on construction and puts it back on destruction, so it is restored
    // even when an ASSERT leaves the test early.
    bool (*Saved)(TComponent*) = DataLinkFocusControlHook;
    ~TRestoreHook() { DataLinkFocusControlHook = Saved; }
  } Restore;
  // The hook is a plain function pointer, so its lambda cannot capture anything; this static
  // pointer is how it reaches the local vector.
  static std::vector<TComponent*>* Seen;
  Seen = &Focused;
  DataLinkFocusControlHook = [](TComponent* C) {
    Seen->push_back(C);
    return true;
  };
  Fill(1);
  // No link is bound to ID, so the hook is not called.
  DS->FieldByName("ID")->FocusControl();
  EXPECT_TRUE(Focused.empty());
  DS->FieldByName("Name")->FocusControl();
  ASSERT_EQ(Focused.size(), 1u);
  EXPECT_EQ(Focused[0], Control.get());
  // a required field left empty sends the user to its control
  DS->FieldByName("Name")->SetRequired(true);
  DS->Append();
  // ID is required too. Filling it leaves Name as the only empty required field, so the failed
  // Post adds exactly one entry, taking the count from 1 to 2.
  DS->FieldByName("ID")->SetAsInteger(5);
  EXPECT_THROW(DS->Post(), EDatabaseError);
  EXPECT_EQ(Focused.size(), 2u);
}

TEST_F(FieldLinkTest, ClosingTheDatasetDropsTheField) {
  Fill(1);
  Log.Clear();
  DS->Close();
  EXPECT_EQ(Link.Field(), nullptr);
  EXPECT_EQ(Shown, "<none>");
  EXPECT_EQ(Log.Text(), "DataChange ActiveChange");
}

// ---------------------------------------------------------------------------
// Master-detail
// ---------------------------------------------------------------------------
TEST_F(DataLinkTest, MasterLinkReportsChangesOfItsKeyFields) {
  TTestDataSet Detail;
  Detail.FieldDefs()->Add("X", ftInteger);
  Detail.Open();
  // Declared after Detail, so the link is destroyed before the dataset it refers to.
  TMasterDataLink Master(&Detail);
  Master.SetFieldNames("ID");
  int Changes = 0, Disables = 0;
  Master.OnMasterChange = [&](TObject*) { ++Changes; };
  Master.OnMasterDisable = [&](TObject*) { ++Disables; };
  Master.SetDataSource(Source.get());
  Fill(3);
  EXPECT_EQ(Master.Fields().size(), 1u);
  EXPECT_EQ(Master.DetailDataSet(), &Detail);
  // Opening and filling may report several changes, so their number is only a baseline; what
  // counts is that one Next adds exactly one.
  int AfterOpen = Changes;
  EXPECT_GE(AfterOpen, 1);
  DS->Next();
  EXPECT_EQ(Changes, AfterOpen + 1);
  DS->Edit();
  // A fresh baseline, taken after Edit, so that only the two field assignments are measured: Name
  // adds nothing and the key field ID adds one.
  int BeforeEdits = Changes;
  DS->FieldByName("Name")->SetAsString("not a key");
  EXPECT_EQ(Changes, BeforeEdits);
  DS->FieldByName("ID")->SetAsInteger(9);
  EXPECT_EQ(Changes, BeforeEdits + 1);
  DS->Cancel();
  DS->Close();
  // Counted over the whole test: attaching to a source whose dataset was still closed reported no
  // disable, and only Close did.
  EXPECT_EQ(Disables, 1);
  EXPECT_TRUE(Master.Fields().empty());
}

// ---------------------------------------------------------------------------
// Grid links
// ---------------------------------------------------------------------------
struct TFakeGrid : TGridDataLinkClient {
  // Refers to the fixture's log, so calls relayed by the grid link can be compared as one string.
  TEventLog& Log;
  explicit TFakeGrid(TEventLog& L) : Log(L) {}
  void LinkActive(bool Value) override { Log.Add(Value ? "LinkActive" : "LinkInactive"); }
  void DataChanged() override { Log.Add("DataChanged"); }
  void EditingChanged() override { Log.Add("EditingChanged"); }
  void LayoutChanged() override { Log.Add("LayoutChanged"); }
  void RecordChanged(TField* Field) override { Log.Add("RecordChanged"); }
  void Scroll(Integer Distance) override { Log.Add("Scroll(" + IntToStr(Distance) + ")"); }
  void UpdateData() override { Log.Add("UpdateData"); }
  bool FocusField(TField* Field) override {
    Log.Add("Focus " + Field->FieldName());
    return true;
  }
};

TEST_F(DataLinkTest, GridLinkMapsColumnsAndRelaysNotifications) {
  Fill(6);
  TFakeGrid Grid(Log);
  TGridDataLink Link(&Grid);
  Link.SetDataSource(Source.get());
  // Gives the link a window of three records. The log checked next still holds the single
  // LinkActive, so resizing the window notified nobody.
  Link.SetBufferCount(3);
  EXPECT_EQ(Log.Text(), "LinkActive");
  EXPECT_TRUE(Link.AddMapping("Name"));
  EXPECT_EQ(LinkErrorOf([&] { Link.AddMapping("Nope"); }), "Table1: Field 'Nope' not found");
  // A sparse map accepts an unknown name as a column without a field. The columns become Name,
  // Nope and ID; the earlier refused attempt left no column behind, hence the count of 3.
  Link.SetSparseMap(true);
  EXPECT_TRUE(Link.AddMapping("Nope"));
  EXPECT_TRUE(Link.AddMapping("ID"));
  ASSERT_EQ(Link.FieldCount(), 3);
  EXPECT_EQ(Link.Fields(0)->FieldName(), "Name");
  EXPECT_EQ(Link.Fields(1), nullptr);
  EXPECT_EQ(Link.GetMappedIndex(0), 2) << "ID, field 0, sits in column 2";
  Log.Clear();
  // The window covers records 1 to 3. Moving by 3 from record 1 reaches record 4, so the window
  // shifts by one to records 2 to 4 and the active row is the last, index 2.
  DS->MoveBy(3);
  EXPECT_EQ(Log.Text(), "Scroll(1)") << "the window of three rows moved by one";
  EXPECT_EQ(Link.ActiveRecord(), 2);
  Log.Clear();
  DS->Edit();
  // Without this mark, Post would not be expected to relay UpdateData to the grid.
  Link.Modified();
  DS->Post();
  EXPECT_EQ(Log.Text(), "EditingChanged RecordChanged UpdateData EditingChanged DataChanged");
  Log.Clear();
  DS->FieldByName("Name")->FocusControl();
  EXPECT_EQ(Log.Text(), "Focus Name");
  Log.Clear();
  DS->Edit();
  Link.Reset();
  EXPECT_EQ(DS->State(), dsBrowse) << "resetting an unmodified grid cancels the edit";
}

}  // namespace
