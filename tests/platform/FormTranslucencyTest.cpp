// A translucent form: AlphaBlend and AlphaBlendValue through form text, and
// the layered window with its opacity that the display reads.
#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "FormTextSupport.h"

using namespace vcl;
using namespace ctltest;
using namespace formtext;

namespace {

bool LayeredWithOpacity(HWND H, NativeUInt Opacity) {
  return (GetWindowLong(H, GWL_EXSTYLE) & WS_EX_LAYERED) && GetProp(H, "#opacity") == Opacity;
}

}  // namespace

class FormTranslucency : public ControlsFixture {};

TEST_F(FormTranslucency, ValuesRoundTripAndReachTheWindow) {
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  F->SetName("Glass");
  const String Plain = TextOf(F.get());
  EXPECT_EQ(Plain.find("AlphaBlend"), String::npos) << "defaults are not written";

  F->SetAlphaBlend(true);
  F->SetAlphaBlendValue(140);
  const String Text = TextOf(F.get());
  EXPECT_NE(Text.find("AlphaBlend = True"), String::npos) << Text;
  EXPECT_NE(Text.find("AlphaBlendValue = 140"), String::npos) << Text;

  auto Back = ReadForm(Text);
  EXPECT_TRUE(Back->GetAlphaBlend());
  EXPECT_EQ(Back->GetAlphaBlendValue(), 140);
  // Read before its window exists; the window made afterwards is translucent.
  EXPECT_TRUE(LayeredWithOpacity(Back->Handle(), 140));
}

TEST_F(FormTranslucency, WindowFollowsEachChange) {
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  const HWND H = F->Handle();
  EXPECT_FALSE(GetWindowLong(H, GWL_EXSTYLE) & WS_EX_LAYERED);
  F->SetAlphaBlendValue(60);  // kept, not yet used
  EXPECT_FALSE(GetWindowLong(H, GWL_EXSTYLE) & WS_EX_LAYERED);
  F->SetAlphaBlend(true);
  EXPECT_TRUE(LayeredWithOpacity(H, 60));
  F->SetAlphaBlendValue(255);  // fully opaque: no layered window
  EXPECT_FALSE(GetWindowLong(H, GWL_EXSTYLE) & WS_EX_LAYERED);
  F->SetAlphaBlendValue(10);
  EXPECT_TRUE(LayeredWithOpacity(H, 10));
  F->SetAlphaBlend(false);
  EXPECT_FALSE(GetWindowLong(H, GWL_EXSTYLE) & WS_EX_LAYERED);
  EXPECT_EQ(F->GetAlphaBlendValue(), 10);
}
