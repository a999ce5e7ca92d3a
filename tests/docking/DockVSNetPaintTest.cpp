// The auto-hide channels painted on every side: the active tab writes its
// caption inside the tab, along the bar.
#include <gtest/gtest.h>

#include "DockVSNetFixture.h"

using namespace dockserver;

namespace {

using DockVSNetPaint = DockVSNet;

TEST_F(DockVSNetPaint, EachSideWritesTheActiveCaptionInsideItsTab) {
  for (TKxDockPosition Pos : {dpLeft, dpRight, dpTop, dpBottom}) {
    SCOPED_TRACE(Pos);
    TForm* F = Hidden(("F" + std::to_string(Pos)).c_str(), Pos);
    F->SetText("WWWWWWWW");
    TKxDockVSChannel* C = Channel(Pos);
    C->SetTabColor(TColor(RGB(150, 230, 150)));
    C->GetBlock(0)->ResetActiveBlockWidth();
    TBitmap Bmp(C->Width(), C->Height());
    C->PaintTo(Bmp.Canvas()->GetHandle(), 0, 0);
    const bool Across = Pos == dpTop || Pos == dpBottom;
    const Integer Start = C->BlockStartOffset, Len = C->GetBlock(0)->ActiveBlockWidth;
    // Dark pixels of the caption: past the icon's room, within the tab.
    Integer Inside = 0, Outside = 0;
    for (Integer X = 0; X < Bmp.Width(); ++X)
      for (Integer Y = 0; Y < Bmp.Height(); ++Y) {
        const TColor P = Bmp.Canvas()->GetPixel(X, Y);
        if (GetRValue(P) + GetGValue(P) + GetBValue(P) > 200) continue;  // the bar, tabs and their grey frames
        const Integer Along = Across ? X : Y;
        (Along > Start + 24 && Along < Start + Len ? Inside : Outside) += 1;
      }
    EXPECT_GT(Inside, 20) << "the caption is written in the tab";
    EXPECT_EQ(Outside, 0) << "nothing dark beyond it";
  }
}

}  // namespace
