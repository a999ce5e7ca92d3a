// An appointment's text typed in the in-place editor is written when the
// edit ends (Enter, the wheel); the store's post handler may close the form
// and free the view with its editor: the view and the editor stop there,
// and the text reached the store.
#include <gtest/gtest.h>

#include "DaysTestSupport.h"

using namespace kx;
using namespace tftest;

namespace {

class ReviewDaysEditCommitTest : public DaysFixture {
 protected:
  void Lay() {
    ShowView(500, 300, 14);
    Store.Table->First();
    while (!Store.Table->Eof()) Store.Table->Delete();
    Appt("a", 9, 0, 10, 0);
    Appt("b", 12, 0, 13, 0);
    Column();
    V->TimeToTop(Hm(8));
  }
  TPoint ReviewOnAppt(const String& ID) {
    const TRect R = V->GetApptRect(0, Find(ID));
    return V->ClientToScreen(TPoint(R.Left + RectWidth(R) / 2, R.Top + 8));
  }
};

TEST_F(ReviewDaysEditCommitTest, APostHandlerFreeingTheViewWhileAnEditEndsStopsTheView) {
  enum TEnd { reEnter, reWheel };
  struct {
    const char* Name;
    TEnd End;
  } Cases[] = {
      {"Enter", reEnter},
      {"the wheel", reWheel},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Build();
    Lay();
    SimulateClick(ReviewOnAppt("a"));
    Application->ProcessMessages();
    SimulateText("zz");
    Application->ProcessMessages();
    bool Fired = false;
    auto Saved = M->OnPostAppt;
    M->OnPostAppt = TKxTFApptEvent([this, Saved, &Fired](TObject* S, TKxTFAppt* A) {
      Saved(S, A);
      if (Fired) return;
      Fired = true;
      Form.reset();
    });
    switch (C.End) {
      case reEnter: SimulateKeyPress(VK_RETURN); break;
      case reWheel: SimulateMouseWheel(ReviewOnAppt("b"), -120); break;
    }
    Application->ProcessMessages();
    EXPECT_TRUE(Fired);
    EXPECT_EQ(Form, nullptr);
    EXPECT_NE(Store.Field("a", "Descr").find("zz"), String::npos);
    SimulateKeyPress(VK_DOWN);  // the next key goes nowhere
    Application->ProcessMessages();
  }
}

}  // namespace
