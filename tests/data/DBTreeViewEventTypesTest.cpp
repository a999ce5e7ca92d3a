// The data tree views publish each event under its own type name: scripts
// and form files bind a handler by that name, and a bare "TMethod" binds
// nothing.
#include <gtest/gtest.h>

#include "KxDBLookupTreeView.h"
#include "KxDBTreeView.h"
#include "TypInfo.h"

using namespace vcl;
using namespace kx;

namespace {

// Looks up published events of the data tree views through their class information and compares
// the type names. A table of rows checks chosen events by exact name, then a sweep over all
// properties of the three classes catches any event still typed as a bare method.
TEST(DBTreeViewEvents, ArePublishedUnderTheirOwnTypeNames) {
  struct TRow {
    TClass Class;
    const char* Prop;
    const char* Type;
  };
  // OnGetImageIndex shares TTVExpandedEvent, as in the VCL's own tree view, so the last row is no
  // slip.
  const TRow Rows[] = {
      {TKxDBTreeView::StaticClass(), "OnChange", "TTVChangedEvent"},
      {TKxDBTreeView::StaticClass(), "OnChanging", "TTVChangingEvent"},
      {TKxDBTreeView::StaticClass(), "OnCollapsing", "TTVCollapsingEvent"},
      {TKxDBTreeView::StaticClass(), "OnCompare", "TTVCompareEvent"},
      {TKxDBTreeView::StaticClass(), "OnCustomDrawItem", "TTVCustomDrawItemEvent"},
      {TKxDBTreeView::StaticClass(), "OnEdited", "TTVEditedEvent"},
      {TKxDBTreeView::StaticClass(), "OnExpanded", "TTVExpandedEvent"},
      {TKxDBLookupTreeView::StaticClass(), "OnCustomDraw", "TTVCustomDrawEvent"},
      {TKxDBLookupTreeViewCombo::StaticClass(), "OnGetImageIndex", "TTVExpandedEvent"},
  };
  for (const TRow& R : Rows) {
    PPropInfo P = R.Class->FindProp(R.Prop);
    // The assertion stops the test before a missing property or type is dereferenced below.
    ASSERT_TRUE(P && P->PropType) << R.Class->Name << "." << R.Prop;
    EXPECT_EQ(P->PropType->Name, R.Type) << R.Class->Name << "." << R.Prop;
  }
  for (TClass C : {TKxDBTreeView::StaticClass(), TKxDBLookupTreeView::StaticClass(),
                   TKxDBLookupTreeViewCombo::StaticClass()})
    for (PPropInfo P : C->AllProps())
      if (P->PropType && P->PropType->Kind == tkMethod) {
        EXPECT_NE(P->PropType->Name, "TMethod") << C->Name << "." << P->Name;
      }
}

}  // namespace
