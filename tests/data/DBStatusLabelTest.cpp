// The dataset status label (state captions and glyphs, record number and
// count, record size) and the transparent navigator.
#include "DBControlsTestSupport.h"
#include "KxDBControls.h"
#include "KxDBControlsConst.h"

using namespace dbctl;

namespace {

// A label bound to the fixture's dataset is taken through opening, editing, moving, filtering and
// closing, and its caption is read after each step. The style picks what the caption tells: the
// state, the record position or the record size. State captions pass through a kind shared by
// several states, which also selects the user's own caption line. The glyph tests check the
// picture and the margin reserved for it, and the last test covers the navigator's transparency.
class DBStatusLabelTest : public DBControlsFixture {
 protected:
  TKxDBStatusLabel* Label(TDBLabelStyle Style) {
    auto* L = new TKxDBStatusLabel(Form);
    L->SetParent(Form);
    L->SetBounds(10, 10, 200, 20);
    L->SetStyle(Style);
    L->SetDataSource(Source);
    return L;
  }
};

TEST_F(DBStatusLabelTest, StateCaptionFollowsTheDataset) {
  auto* L = Label(lsState);
  // The dataset is not open yet, but the label already has a source, so it shows the inactive
  // caption after the dataset's name.
  EXPECT_EQ(L->GetLabelCaption(), "People: " + RsInactiveData);
  Fill();
  EXPECT_EQ(L->GetLabelCaption(), "People: " + RsBrowseData);
  DS->Edit();
  EXPECT_EQ(L->GetLabelCaption(), "People: " + RsEditData);
  DS->Cancel();
  DS->Append();
  EXPECT_EQ(L->GetLabelCaption(), "People: " + RsInsertData);
  DS->Cancel();
  L->SetDataSetName("Staff");
  EXPECT_EQ(L->GetLabelCaption(), "Staff: " + RsBrowseData);
  // The handler wins over the name set before, and an empty answer drops the colon along with the
  // name.
  L->OnGetDataName = TGetStringEvent([](TObject*) { return String(); });
  EXPECT_EQ(L->GetLabelCaption(), RsBrowseData);
  // With no source the caption is empty, which differs from the inactive caption of a closed
  // dataset.
  L->SetDataSource(nullptr);
  EXPECT_EQ(L->GetLabelCaption(), "");
}

TEST_F(DBStatusLabelTest, EveryStateHasItsKind) {
  auto* L = Label(lsState);
  struct Case {
    TDataSetState State;
    const String& Caption;
  };
  // Ten states share six captions: dsFilter uses the one for dsSetKey, and the new, old and
  // current value states use the one for editing.
  const Case Cases[] = {{dsInactive, RsInactiveData}, {dsBrowse, RsBrowseData},     {dsEdit, RsEditData},
                        {dsInsert, RsInsertData},     {dsSetKey, RsSetKeyData},     {dsCalcFields, RsCalcFieldsData},
                        {dsFilter, RsSetKeyData},     {dsNewValue, RsEditData},     {dsOldValue, RsEditData},
                        {dsCurValue, RsEditData}};
  for (const Case& C : Cases) EXPECT_EQ(L->GetCaption(C.State), C.Caption) << Integer(C.State);
  // A state without a kind gives -1, and GetCaption must turn that into an empty text rather than
  // use it as an index.
  EXPECT_EQ(DBStatusKind(dsOpening), -1);
  EXPECT_EQ(L->GetCaption(dsOpening), "");
}

TEST_F(DBStatusLabelTest, CaptionsOverrideDefaultsAndKeepSixLines) {
  auto* L = Label(lsState);
  // Lines are matched by kind, starting with inactive, browse and edit. Eight are given, and the
  // last two are cut off.
  L->GetCaptions()->SetText("Shut\n\nChanging\nAdding\nKey\nCalc\nSeven\nEight");
  EXPECT_EQ(L->GetCaptions()->Count(), 6);
  EXPECT_EQ(L->GetCaption(dsInactive), "Shut");
  EXPECT_EQ(L->GetCaption(dsBrowse), RsBrowseData);  // an empty line keeps the default
  EXPECT_EQ(L->GetCaption(dsNewValue), "Changing");
}

TEST_F(DBStatusLabelTest, RecordNumberAndCount) {
  Fill();
  auto* L = Label(lsRecordNo);
  EXPECT_EQ(L->GetLabelCaption(), "1:3");  // the memory dataset is sequenced
  DS->Next();
  EXPECT_EQ(L->GetLabelCaption(), "2:3");
  DS->Last();
  EXPECT_EQ(L->GetLabelCaption(), "3:3");
  // An unsequenced dataset shows only the number, unless asked to count.
  DS->SetFiltered(true);
  DS->First();
  EXPECT_EQ(L->GetLabelCaption(), "1");
  // Counting brings the total back while the filter is still on, so "1" becomes "1:3".
  L->SetCalcRecCount(true);
  EXPECT_EQ(L->GetLabelCaption(), "1:3");
  // Handlers supply both.
  L->SetCalcRecCount(false);
  L->OnGetRecordCount = TDataValueEvent([](TObject*, TDataSet*, Integer& V) { V = 120; });
  L->OnGetRecNo = TDataValueEvent([](TObject*, TDataSet*, Integer& V) { V = 5; });
  // The label takes its numbers anew here; the count handler's 120 is shown although CalcRecCount
  // is off.
  L->UpdateData();
  EXPECT_EQ(L->GetLabelCaption(), "5:120");
  // A negative record number means unknown, so only the count is shown, in brackets.
  L->OnGetRecNo = TDataValueEvent([](TObject*, TDataSet*, Integer& V) { V = -1; });
  L->UpdateData();
  EXPECT_EQ(L->GetLabelCaption(), "( 120 )");
  // A closed dataset empties the caption even though both handlers are still assigned.
  DS->Close();
  EXPECT_EQ(L->GetLabelCaption(), "");
}

TEST_F(DBStatusLabelTest, RecordNumberOfAnEmptyDatasetIsUnknown) {
  // The dataset is opened without Fill, so it has no records: the number is -1 and the count 0.
  DS->Open();
  auto* L = Label(lsRecordNo);
  EXPECT_EQ(L->RecordNo(), -1);
  EXPECT_EQ(L->GetLabelCaption(), "( 0 )");
}

TEST_F(DBStatusLabelTest, RecordSizeAndDesignCaption) {
  Fill();
  auto* L = Label(lsRecordSize);
  EXPECT_EQ(L->GetLabelCaption(), IntToStr(DS->RecordSize()));
  L->SetStyle(lsState);
  L->SetName("StatusLbl");
  // While designing, the label shows its own name in brackets, although the open dataset has a
  // state to report.
  L->SetDesigning(true);
  EXPECT_EQ(L->GetLabelCaption(), "(StatusLbl)");
}

TEST_F(DBStatusLabelTest, GlyphCellFollowsTheStateAndTheSide) {
  Fill();
  auto* L = Label(lsState);
  EXPECT_EQ(L->Cell(), nullptr);
  L->SetShowOptions(doGlyph);
  ASSERT_NE(L->Cell(), nullptr);
  EXPECT_EQ(L->Cell()->Width(), 16);
  // The margin is the 16 pixel cell plus a gap of 4, kept only on the side where the glyph stands.
  EXPECT_EQ(L->GetLeftMargin(), 20);
  EXPECT_EQ(L->GetRightMargin(), 0);
  EXPECT_EQ(L->GetLabelCaption(), "");
  L->SetGlyphAlign(glGlyphRight);
  EXPECT_EQ(L->GetLeftMargin(), 0);
  EXPECT_EQ(L->GetRightMargin(), 20);
  // The browse cell and the edit cell differ.
  auto Pixels = [](TBitmap* B) {
    // The colours are copied out because the comparison is about what is drawn, before and after
    // Edit, and not about which bitmap object Cell returns.
    std::vector<TColor> P;
    for (Integer Y = 0; Y < B->Height(); ++Y)
      for (Integer X = 0; X < B->Width(); ++X) P.push_back(B->Canvas()->Pixels[X][Y]);
    return P;
  };
  auto Browse = Pixels(L->Cell());
  DS->Edit();
  EXPECT_NE(Pixels(L->Cell()), Browse);
  L->SetShowOptions(doCaption);
  EXPECT_EQ(L->Cell(), nullptr);
  EXPECT_EQ(L->GetLeftMargin(), 0);
}

TEST_F(DBStatusLabelTest, NavigatorIsTransparentByDefault) {
  auto* N = new TKxDBNavigator(Form);
  N->SetParent(Form);
  EXPECT_TRUE(N->GetTransparent());
  EXPECT_FALSE(N->ControlStyle.Contains(csOpaque));
  EXPECT_TRUE(N->GetParentBackground());
  EXPECT_TRUE(N->Buttons(nbFirst)->GetTransparent());
  // The setting must reach both the control style and the navigator's buttons, or the two would
  // paint differently.
  N->SetTransparent(false);
  EXPECT_TRUE(N->ControlStyle.Contains(csOpaque));
  EXPECT_FALSE(N->Buttons(nbNext)->GetTransparent());
}

}  // namespace
