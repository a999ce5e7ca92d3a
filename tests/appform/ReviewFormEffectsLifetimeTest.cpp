// Form effects whose form goes away while they run.
#include "AppFormTestSupport.h"
#include "KxFormAnimation.h"
#include "gfx/Regions.h"

namespace appformtest {
namespace {

class ReviewFormEffectsLifetimeTest : public AppFormFixture {};

// The form (and with it the effect component it owns) is freed by a paint
// handler in the middle of an effect: the effect stops there, touches
// neither of them again and leaves no region behind.
TEST_F(ReviewFormEffectsLifetimeTest, FormFreedMidwayStopsTheEffect) {
  struct TCase {
    const char* Name;
    void (TKxFormAnimation::*Run)();
  } Cases[] = {{"disappear ellipse", &TKxFormAnimation::DisappearEllipse},
               {"appear ellipse", &TKxFormAnimation::AppearEllipse},
               {"disappear television", &TKxFormAnimation::DisappearTelevision},
               {"appear to top", &TKxFormAnimation::AppearToTop}};
  for (const TCase& K : Cases) {
    const Integer Regions = LiveRegionCount();
    TForm* F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(50, 50, 200, 120);
    auto* Anim = new TKxFormAnimation(F);
    Integer Paints = 0;
    F->OnPaint = TNotifyEvent([&](TObject*) {
      if (++Paints == 5) delete F;
    });
    F->Show();
    Pump();
    Paints = 0;
    (Anim->*K.Run)();
    EXPECT_EQ(Paints, 5) << K.Name;
    EXPECT_EQ(LiveRegionCount(), Regions) << K.Name;
  }
}

// The effect component alone freed midway (its owner is another form).
TEST_F(ReviewFormEffectsLifetimeTest, ComponentFreedMidwayStopsTheEffect) {
  const Integer Regions = LiveRegionCount();
  std::unique_ptr<TForm> Holder(CreateNewForm<TForm>(nullptr));
  auto* Anim = new TKxFormAnimation(Form.get());
  Integer Paints = 0;
  Form->OnPaint = TNotifyEvent([&](TObject*) {
    if (++Paints == 3) delete Anim;
  });
  Form->Show();
  Pump();
  Paints = 0;
  Anim->DisappearRectangle();
  EXPECT_EQ(Paints, 3);
  EXPECT_EQ(LiveRegionCount(), Regions);
  // The form is given its whole window back.
  HRGN R = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(Form->Handle(), R), 0);
  DeleteRgn(R);
}

}  // namespace
}  // namespace appformtest
