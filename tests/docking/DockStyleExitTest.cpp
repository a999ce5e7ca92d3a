// A program that ends while a dock style is alive ends cleanly: what the
// styles set up for themselves is taken down in an order that holds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "KxDockVCStyle.h"
#include "KxDockVIDStyle.h"
#include "KxDockVIDVCStyle.h"
#include "KxDockVSNetStyle.h"
#include "vcl/Forms.h"

namespace {

using namespace vcl;
using namespace kx;

TEST(DockStyleExit, AProgramEndsCleanlyWithEachStyleAlive) {
  // A fresh process per style: the end of the program is what is tested.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* Name;
    std::function<TKxDockBasicStyle*(TComponent*)> Make;
  } Cases[] = {
      {"VID", [](TComponent* O) { return new TKxDockVIDStyle(O); }},
      {"VSNet", [](TComponent* O) { return new TKxDockVSNetStyle(O); }},
      {"VIDVC", [](TComponent* O) { return new TKxDockVIDVCStyle(O); }},
      {"VC", [](TComponent* O) { return new TKxDockVCStyle(O); }},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EXIT(
        {
          // Owned by the application, which lives to the end.
          TKxDockBasicStyle* S = C.Make(Application);
          S->AfterConstruction();
          Application->ProcessMessages();
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
