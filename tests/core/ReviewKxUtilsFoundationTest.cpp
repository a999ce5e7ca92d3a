// Foundation utility routines past their ordinary inputs: statements with
// closing semicolons and columns named like clauses, text files behind
// links and pipes or with names at the system's limit, INI section heads
// with comments, and markup items in rectangles too small for them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "KxQuillUtils.h"
#include "KxZEBUtils.items.h"
#include "vcl/StdCtrls.h"

namespace {
using namespace kx;

String ReviewFoundationReadAll(const String& Name) {
  std::ifstream In(Name, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

class ReviewKxUtilsFoundation : public ::testing::Test {
 protected:
  void SetUp() override {
    String T = "/tmp/kxfound-XXXXXX";
    ASSERT_NE(mkdtemp(T.data()), nullptr);
    Dir = T;
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }
  String Dir;
};

TEST_F(ReviewKxUtilsFoundation, ConditionsLandInsideTheStatement) {
  struct Case {
    const char* Sql;
    const char* Want;
  } Cases[] = {
      // A closing semicolon stays the statement's end.
      {"select * from T;", "select * from T where a = 1;"},
      {"select * from T where b = 2;", "select * from T where (b = 2) and (a = 1);"},
      // Columns named like clauses, before FROM, are no clauses.
      {"select plan, rows from T", "select plan, rows from T where a = 1"},
      {"select limit from T where x = 1", "select limit from T where (x = 1) and (a = 1)"},
      // A bracketed name is a name.
      {"select * from [order by]", "select * from [order by] where a = 1"},
      {"select * from T for update", "select * from T where a = 1 for update"},
      {"select * from T where b = 2 order by plan", "select * from T where (b = 2) and (a = 1) order by plan"},
  };
  for (const Case& C : Cases) {
    TStringList L;
    L.SetText(C.Sql);
    SQLAddWhere(&L, "a = 1");
    EXPECT_EQ(TrimRight(L.Text()), C.Want) << C.Sql;
  }
}

TEST_F(ReviewKxUtilsFoundation, TextFilesBehindLinksPipesAndLongNames) {
  // A name at the system's limit is a name like any other.
  const String Long = Dir + "/" + String(250, 'n');
  SaveTextFile(Long, "long");
  EXPECT_EQ(ReviewFoundationReadAll(Long), "long");
  // A link to a file that is not there yet: the file is made, the link stays.
  ASSERT_EQ(symlink("made.txt", (Dir + "/ahead").c_str()), 0);
  SaveTextFile(Dir + "/ahead", "through");
  EXPECT_EQ(LoadTextFile(Dir + "/ahead"), "through");
  EXPECT_TRUE(std::filesystem::is_symlink(Dir + "/ahead"));
  EXPECT_EQ(ReviewFoundationReadAll(Dir + "/made.txt"), "through");
  // A pipe is refused and stays a pipe.
  ASSERT_EQ(mkfifo((Dir + "/pipe").c_str(), 0666), 0);
  EXPECT_THROW(SaveTextFile(Dir + "/pipe", "x"), EInOutError);
  struct stat St {};
  ASSERT_EQ(lstat((Dir + "/pipe").c_str(), &St), 0);
  EXPECT_TRUE(S_ISFIFO(St.st_mode));
  // A file of another user stays that user's (where the test may give files away).
  const String Theirs = Dir + "/theirs.txt";
  std::ofstream(Theirs) << "old";
  if (chown(Theirs.c_str(), 4242, 4242) == 0) {
    SaveTextFile(Theirs, "new");
    ASSERT_EQ(stat(Theirs.c_str(), &St), 0);
    EXPECT_EQ(St.st_uid, 4242u);
    EXPECT_EQ(ReviewFoundationReadAll(Theirs), "new");
  }
  std::filesystem::remove(Theirs.c_str());
  // Nothing else was left behind.
  size_t Files = 0;
  for (auto& E : std::filesystem::directory_iterator(Dir.c_str())) (void)E, ++Files;
  EXPECT_EQ(Files, 4u);
}

TEST_F(ReviewKxUtilsFoundation, IniSectionHeadsReadAsThePlatformReadsThem) {
  std::ofstream(Dir + "/odd.ini") << "[A] ; first\nx=1\n[B]\ny=2\n";
  TStringList L;
  EXPECT_TRUE(IniReadSection(Dir + "/odd.ini", "a", &L));
  EXPECT_EQ(L.CommaText(), "x=1");
}

TEST_F(ReviewKxUtilsFoundation, MarkupItemsStayInsideTheirRectangle) {
  struct Case {
    TRect R;
    TOwnerDrawState State;
  } Cases[] = {{TRect(10, 10, 20, 14), {}}, {TRect(10, 10, 20, 14), {odSelected}}, {TRect(20, 20, 10, 10), {odSelected}}};
  for (const Case& C : Cases) {
    TBitmap B;
    B.SetSize(60, 30);
    B.Canvas()->GetBrush()->SetColor(clWhite);
    B.Canvas()->FillRect(TRect(0, 0, 60, 30));
    EXPECT_EQ(ItemHtDraw(B.Canvas(), C.R, C.State, "<b>WWW</b><c:clRed>WWW</c>", false), "WWWWWW");
    Integer Outside = 0;
    for (Integer Y = 0; Y < 30; ++Y)
      for (Integer X = 0; X < 60; ++X)
        if (!(X >= std::min(C.R.Left, C.R.Right) && X < std::max(C.R.Left, C.R.Right) &&
              Y >= std::min(C.R.Top, C.R.Bottom) && Y < std::max(C.R.Top, C.R.Bottom)) &&
            ColorToRGB(B.Canvas()->Pixels[X][Y]) != ColorToRGB(clWhite))
          ++Outside;
    EXPECT_EQ(Outside, 0) << C.R.Left << "," << C.R.Top << "," << C.R.Right << "," << C.R.Bottom;
  }
}

// A grip in a rectangle one pixel across keeps its dots inside it.
TEST_F(ReviewKxUtilsFoundation, GripDotsStayInsideANarrowRectangle) {
  struct Case {
    TRect R;
    bool Vertical;
  } Cases[] = {{TRect(10, 0, 11, 30), true}, {TRect(0, 10, 30, 11), false}, {TRect(10, 0, 12, 30), true}};
  for (const Case& C : Cases) {
    TBitmap B;
    B.SetSize(40, 40);
    B.Canvas()->GetBrush()->SetColor(clFuchsia);
    B.Canvas()->FillRect(TRect(0, 0, 40, 40));
    Roughed(B.Canvas(), C.R, C.Vertical);
    Integer Outside = 0;
    for (Integer Y = 0; Y < 40; ++Y)
      for (Integer X = 0; X < 40; ++X)
        if (!(X >= C.R.Left && X < C.R.Right && Y >= C.R.Top && Y < C.R.Bottom) &&
            ColorToRGB(B.Canvas()->Pixels[X][Y]) != ColorToRGB(clFuchsia))
          ++Outside;
    EXPECT_EQ(Outside, 0) << C.R.Right - C.R.Left << "x" << C.R.Bottom - C.R.Top;
  }
}

// The control that is to take the focus after the dialog is freed while the
// dialog shows: the dialog's answer comes back all the same.
TEST_F(ReviewKxUtilsFoundation, MessageDialogWhoseControlGoesWhileItShows) {
  std::unique_ptr<TForm> F(new TForm(nullptr));
  auto* E = new TEdit(F.get());
  E->SetParent(F.get());
  F->Show();
  TDialogHandler Old = SetDialogHandler([&](const TDialogRequest&, TDialogAnswer& A) {
    delete E;
    A.ModalResult = mrNo;
    return true;
  });
  Integer Got = mrNone;
  try {
    Got = MsgDlg2("Keep?", "Editor", mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0, E);
  } catch (...) {
    SetDialogHandler(Old);
    throw;
  }
  SetDialogHandler(Old);
  EXPECT_EQ(Got, mrNo);
  EXPECT_EQ(F->ControlCount(), 0);
}
}  // namespace
