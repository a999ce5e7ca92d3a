// A database's OnLogin handler fills in the login values for the
// connection; the password it gives is not kept in Params, which form files
// and settings write out.
#include "EngineFixture.h"

namespace engtest {

TEST_F(EngineTest, ThePasswordALoginHandlerGivesIsNotKeptInParams) {
  for (const char* Before : {"PASSWORD=", "PASSWORD=stored"}) {
    SCOPED_TRACE(Before);
    TDatabase D(nullptr);
    D.SetDatabaseName("LoginParams");
    D.SetDirectory(Dir);
    D.SetLoginPrompt(true);
    D.Params()->SetText(String("USER NAME=\n") + Before + "\n");
    int Asked = 0;
    D.OnLogin = [&](TDatabase*, TStrings* Login) {
      ++Asked;
      Login->SetValue("USER NAME", "bärbel");
      Login->SetValue("PASSWORD", "geheim ß");
    };
    D.SetConnected(true);
    EXPECT_TRUE(D.Connected());
    EXPECT_EQ(Asked, 1);
    EXPECT_EQ(D.Params()->Values("USER NAME"), "bärbel");
    EXPECT_EQ(D.Params()->Text().find("geheim"), String::npos) << D.Params()->Text();
    EXPECT_EQ(D.Params()->Get(D.Params()->IndexOfName("PASSWORD")), Before);
    D.SetConnected(false);
  }
}

}  // namespace engtest
