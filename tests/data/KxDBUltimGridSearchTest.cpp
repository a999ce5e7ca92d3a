// The multi-sort grid's search over data a user meets: matches in fixed
// columns, text in other scripts, an empty dataset.
#include "GridTestSupport.h"
#include "KxDBUltimGrid.h"

using namespace kx;
using namespace kxtest;
using namespace ctltest;

namespace {

// Drives the grid's Search and SearchNext, which look through the fields named in SearchFields and
// hand back the column and field of a match through Col and Fld. Each test opens or fills the
// dataset, shows the grid and names one search field before searching. It then checks both the
// result and where the dataset has come to rest, since a search moves the current record.
class KxDBUltimGridSearchTest : public GridFixture<TKxDBUltimGrid> {
 protected:
  Integer Col = -1;
  TField* Fld = nullptr;
};

TEST_F(KxDBUltimGridSearchTest, AMatchInAFixedColumnMovesTheRecordNotTheCursor) {
  Fill(3);
  G->SetFixedCols(2);  // ID and NAME
  ShowFocused();
  G->SearchFields()->Add("NAME");
  const Integer Before = G->Col();
  ASSERT_NO_THROW(EXPECT_TRUE(G->Search(Variant("P2"), Col, Fld, true, true, true)));
  EXPECT_EQ(DS->RecNo(), 2);
  EXPECT_EQ(Col, ColOf("NAME"));
  EXPECT_EQ(G->Col(), Before) << "the cursor stays out of the fixed columns";
  EXPECT_TRUE(G->Focused());
}

TEST_F(KxDBUltimGridSearchTest, CaseIsIgnoredInAnyScript) {
  Fill(3);
  DS->Edit();
  DS->FieldByName("CITY")->SetAsString("Ørsta");
  DS->Post();
  ShowFocused();
  G->SearchFields()->Add("CITY");
  struct Case {
    const char* Value;
    bool CaseSensitive, WholeField, Found;
  } const Cases[] = {
      {"ørsta", false, true, true},
      {"ØRSTA", false, true, true},
      {"ørsta", true, true, false},
      {"ørs", false, false, true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Value);
    // Starting on record 3 tells the outcomes apart: a match has to move to record 1, a miss has
    // to end on 3 again. "ørs" is only part of "Ørsta" and matches because WholeField is false.
    DS->Last();
    EXPECT_EQ(G->Search(Variant(C.Value), Col, Fld, C.CaseSensitive, C.WholeField, true), C.Found);
    EXPECT_EQ(DS->RecNo(), C.Found ? 1 : 3);
  }
}

TEST_F(KxDBUltimGridSearchTest, AnEmptyDatasetFindsNothingAndStaysPut) {
  DS->Open();
  ShowFocused();
  G->SearchFields()->Add("NAME");
  EXPECT_FALSE(G->Search(Variant("P1"), Col, Fld, false, false, true));
  EXPECT_FALSE(G->SearchNext(Col, Fld, false, false, true));
  EXPECT_TRUE(DS->IsEmpty());
  EXPECT_EQ(DS->State(), dsBrowse);
}

}  // namespace
