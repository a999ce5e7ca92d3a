// A clear lets go of the components whose rows went all together at its
// end. A component freed by a handler during the clear, after its rows went,
// is not touched again; the components are followed afresh when shown again,
// and freeing one then tells its rows.
#include "InspectorControlSupport.h"

namespace insptest::clearunfollow {

class InspectorClearUnfollow : public TypedInspectorUiFixture {};

TEST_F(InspectorClearUnfollow, AComponentFreedWhileTheRowsGoAndTheOthersShownAgain) {
  auto* A = new TButton(Form);
  A->SetName("ClearUnfollowA");
  A->SetParent(Form);
  auto* B = new TEdit(Form);
  B->SetName("ClearUnfollowB");
  B->SetParent(Form);
  Insp->AddComponent(A, "A", true);
  Insp->AddComponent(B, "B", true);
  Pump();
  // The rows go from the last up: B's before A's. A's category row is
  // selected, so the selection moves off it (and the handler runs) once
  // B's rows have gone.
  TKxCustomInspectorItem* ARow = Row("A");
  ASSERT_NE(ARow, nullptr);
  Insp->SetSelected(ARow);
  ASSERT_EQ(Insp->GetSelected(), ARow);
  Integer Told = 0;
  Insp->OnItemSelected = TNotifyEvent([&](TObject*) {
    ++Told;
    if (B) {
      delete B;
      B = nullptr;
    }
  });
  Insp->GetRoot()->Clear();
  Pump();
  EXPECT_GE(Told, 1);
  EXPECT_EQ(B, nullptr);
  EXPECT_EQ(Insp->GetRoot()->GetCount(), 0);
  Insp->OnItemSelected = nullptr;
  // Shown again, A is followed again: freeing it tells its rows.
  Insp->AddComponent(A, "A", true);
  Pump();
  TKxCustomInspectorItem* Width = nullptr;
  for (Integer K = 0; K < Row("A")->GetCount(); ++K)
    if (Row("A")->GetItems(K)->GetDisplayName() == "Width") Width = Row("A")->GetItems(K);
  ASSERT_NE(Width, nullptr);
  ASSERT_TRUE(Width->GetData()->IsInitialized());
  EXPECT_EQ(Width->GetValueText(), IntToStr(A->GetWidth()));
  delete A;
  Pump();
  EXPECT_FALSE(Width->GetData()->IsInitialized());
  Insp->GetRoot()->Clear();
  Pump();
}

}  // namespace insptest::clearunfollow
