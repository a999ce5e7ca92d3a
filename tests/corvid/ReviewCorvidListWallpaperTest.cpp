// The wallpaper of the styled list box where no item is: below the last
// item of a wallpaper aligned with the control, and over an empty list.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../support/FormSupport.h"
#include "CrvSupport.h"
#include "KxcListBox.h"
#include "vcl/Forms.h"

using namespace crvtest;
using namespace kx;
using testsupport::Pump;

namespace {

TEST(ReviewCorvidListWallpaper, WallpaperShowsWhereNoItemIs) {
  std::unique_ptr<TForm> Form(CreateNewForm<TForm>(nullptr));
  Form->SetBounds(40, 40, 320, 260);
  auto* L = new TKxcListBox(Form.get());
  L->SetParent(Form.get());
  L->SetBounds(10, 10, 200, 150);
  L->GetItemStyle()->SetColor(clWhite);
  L->GetItemSelStyle()->SetColor(clWhite);
  L->SetWallpaperOption(fwlGlobal);
  auto Paper = Filled(300, 300, clLime);
  L->SetWallpaper(Paper.get());
  for (Integer I = 0; I < 3; ++I) L->Items()->Add("Item " + std::to_string(I));
  Form->Show();
  Pump();
  auto Shot = [&] {
    auto B = std::make_unique<TBitmap>(L->GetWidth(), L->GetHeight());
    L->PaintTo(B->Canvas(), 0, 0);
    return B;
  };
  const TRect Last = L->ItemRect(2);
  {
    auto B = Shot();
    // Behind the items (they are transparent over it) and below the last.
    EXPECT_EQ(Px(*B, 150, (Last.Top + Last.Bottom) / 2), Rgb(clLime));
    EXPECT_EQ(Px(*B, 100, Last.Bottom + 20), Rgb(clLime));
    EXPECT_EQ(Px(*B, 100, L->GetHeight() - 4), Rgb(clLime));
    // The border stays.
    EXPECT_NE(Px(*B, 100, L->GetHeight() - 1), Rgb(clLime));
  }
  L->Items()->Clear();
  Pump();
  {
    auto B = Shot();
    EXPECT_EQ(Px(*B, 100, 20), Rgb(clLime));
    EXPECT_EQ(Px(*B, 100, L->GetHeight() - 4), Rgb(clLime));
    EXPECT_NE(Px(*B, 0, 0), Rgb(clLime));
  }
}

}  // namespace
