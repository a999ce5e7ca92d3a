// Rows built in bulk: their order by name (ASCII and accented names side by
// side), sorts asked for inside an update lock by rows freed before it ends,
// and the dotted line under each row when the inspector changes width.
#include "InspectorControlSupport.h"

namespace insptest {

namespace {

TKxCustomInspectorItem* AddNamedRow(TKxCustomInspectorItem* Parent, const String& Name) {
  auto* It = new TKxCustomInspectorItem(Parent, nullptr);
  It->SetDisplayName(Name);
  return It;
}

std::vector<String> ShownNames(TKxCustomInspector* I) {
  std::vector<String> Names;
  for (Integer K = 0; K < I->VisibleCount(); ++K) Names.push_back(I->VisibleItems(K)->GetDisplayName());
  return Names;
}

}  // namespace

using InspectorRowOrder = InspectorUiFixture;

TEST_F(InspectorRowOrder, NamesSortAsTheLocaleComparisonOrdersThem) {
  // Case differences, prefixes, punctuation, accents and a name that only
  // differs from another by case (which keeps its place).
  const std::vector<String> Names = {"beta",  "Alpha", "alpha", "B", "Ärger", "Zulu", "ab",  "A_b",
                                     "a-b",   "Öl",    "oz",    "a", "Écu",   "ecu",  "A1",  "a10",
                                     "a9",    "",      "é",     "E", "Alphabet", "ALPHA"};
  Insp->BeginUpdate();
  for (const String& N : Names) AddNamedRow(Insp->GetRoot(), N);
  Insp->EndUpdate();
  std::vector<String> Expected = Names;
  std::stable_sort(Expected.begin(), Expected.end(),
                   [](const String& A, const String& B) { return AnsiCompareText(A, B) < 0; });
  EXPECT_EQ(ShownNames(Insp), Expected);
}

TEST_F(InspectorRowOrder, RowsFreedInsideTheLockDropTheirPendingSorts) {
  Insp->BeginUpdate();
  auto* Kept = AddNamedRow(Insp->GetRoot(), "Kept");
  Kept->SetExpanded(true);
  auto* Gone = AddNamedRow(Insp->GetRoot(), "Gone");
  Gone->SetExpanded(true);
  // Children make each parent ask for a sort when the lock ends.
  for (const char* N : {"z", "m", "a"}) {
    AddNamedRow(Kept, N);
    AddNamedRow(Gone, N);
  }
  delete Gone;
  // A parent freed after a later one asked: the list keeps its order.
  auto* Late = AddNamedRow(Insp->GetRoot(), "Late");
  Late->SetExpanded(true);
  AddNamedRow(Late, "y");
  AddNamedRow(Late, "b");
  Insp->EndUpdate();
  EXPECT_EQ(ShownNames(Insp), (std::vector<String>{"Kept", "a", "m", "z", "Late", "b", "y"}));
  // Another round in the same inspector starts from a clean list.
  Insp->BeginUpdate();
  AddNamedRow(Late, "c");
  delete Kept;
  Insp->EndUpdate();
  EXPECT_EQ(ShownNames(Insp), (std::vector<String>{"Late", "b", "c", "y"}));
}

TEST_F(InspectorRowOrder, DottedLineFollowsTheInspectorsWidth) {
  Insp->BeginUpdate();
  std::vector<TKxCustomInspectorItem*> Rows;
  for (const char* N : {"R0", "R1", "R2"}) Rows.push_back(AddNamedRow(Insp->GetRoot(), N));
  Insp->EndUpdate();
  for (Integer Width : {300, 200, 420}) {
    SCOPED_TRACE(Width);
    Insp->SetWidth(Width);
    Pump();
    Shoot();
    const TRect R = Rows[2]->GetRects(iprItem);
    ASSERT_GT(R.Width(), 20);
    // Dots on every second pixel from the row's left edge to its right
    // edge; the face shows between them.
    for (Integer X : {R.Left, R.Left + 8, R.Right - 2 - (R.Width() % 2), R.Left + 1, R.Right - 1 - (R.Width() % 2)}) {
      const bool Dot = (X - R.Left) % 2 == 0;
      EXPECT_EQ(Pixel(X, R.Bottom), Dot ? 0x808080u : Rgb(clBtnFace)) << X;
    }
  }
}

}  // namespace insptest
