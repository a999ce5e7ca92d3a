// Utility routines driven past their ordinary inputs: statements with
// closing semicolons and columns named like clauses, positions at the end
// of the integer range, lists holding one object twice or a form with its
// controls, text files behind links and pipes, markup items in rectangles
// too small for them, and waits under a frozen clock.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "KxUtilsScripts.h"
#include "KxQuillUtils.h"
#include "KxZEBUtils.items.h"

namespace {
using namespace kx;
using namespace kxtest;

class ReviewKxUtilsRows : public ::testing::Test {
 protected:
  void SetUp() override {
    String T = "/tmp/kxrows-XXXXXX";
    ASSERT_NE(mkdtemp(T.data()), nullptr);
    Dir = T;
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }
  String Run(const String& Source) { return OutcomeOf(P, Source); }

  TKxUtilsScript P;
  String Dir;
};

TEST_F(ReviewKxUtilsRows, PositionsAtTheEndOfTheIntegerRange) {
  // Nothing is replaced and the new selection start stays in range.
  struct Case {
    const char* Args;
    const char* Want;
  } Cases[] = {
      {"2, 2147483647", "say wd|2147483647"},
      {"2147483647, 1", "say wd|2147483647"},
      {"2147483647, 0", "say wd|2147483647"},
      {"-2147483647, 5", "say wd|-2147483642"},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(Run(String("var W, Ph: TStringList; N: Integer; begin W := TStringList.Create; Ph := TStringList.Create;"
                         " W.Add('wd'); Ph.Add('World'); Result := ReplaceStrings('say wd', ") +
                  C.Args + ", W, Ph, N) + '|' + IntToStr(N); W.Free; Ph.Free; end"),
              C.Want)
        << C.Args;
  EXPECT_NE(Run("var B: TBitmap; begin B := TBitmap.Create; B.Width := 30; B.Height := 10;"
                " try BitmapFromBitmap(B, 10, 10, 2147483647); finally B.Free; end; end")
                .find("ERangeError"),
            String::npos);
}

// A list that holds one object twice, or a form and a control it owns,
// frees each object once.
TEST_F(ReviewKxUtilsRows, ClearListFreesEachObjectOnce) {
  for (const char* Fill : {"L.Add(S); L.Add(S);", "L.Add(B); L.Add(F);", "L.Add(F); L.Add(B);"})
    EXPECT_EQ(Run(String("var L: TList; S: TStringList; F: TForm; B: TButton; begin L := TList.Create;"
                         " S := TStringList.Create; F := TForm.CreateNew(nil); B := TButton.Create(F); B.Parent := F; ") +
                  Fill +
                  " ClearList(L); Result := IntToStr(L.Count); L.Free;"
                  " if Pos('S', '" + Fill + "') = 0 then S.Free; if Pos('F', '" + Fill + "') = 0 then F.Free; end"),
              "0")
        << Fill;
  // A second list still holding what the first freed is refused, nothing read through it.
  EXPECT_NE(Run("var L1, L2: TList; S: TStringList; begin L1 := TList.Create; L2 := TList.Create;"
                " S := TStringList.Create; L1.Add(S); L2.Add(S); ClearList(L1);"
                " try ClearList(L2); finally L1.Free; L2.Free; end; end")
                .find("EInvalidCast"),
            String::npos);
}

// Delay moves a frozen clock on, so timers run and the wait ends; a timer
// that frees the form it belongs to during the wait ends the form only.
TEST_F(ReviewKxUtilsRows, DelayUnderAFrozenClock) {
  P.SetSource(R"(
    unit Main;
    var F: TForm; T: TTimer; Ticks: Integer;
    procedure Tick(Sender: TObject); begin Ticks := Ticks + 1; F.Free; F := nil; end;
    function Go: String;
    begin
      F := TForm.CreateNew(nil); T := TTimer.Create(F); T.Interval := 10; T.OnTimer := Tick;
      Delay(100);
      Result := IntToStr(Ticks);
      if F = nil then Result := Result + ',freed';
    end;
    end.)");
  P.Compile();
  FreezeTickCount(true);
  const UInt64 Before = GetTickCount64();
  String Got;
  try {
    Got = P.CallFunction("Go", nullptr, {}).AsString();
  } catch (...) {
    FreezeTickCount(false);
    throw;
  }
  const UInt64 After = GetTickCount64();
  FreezeTickCount(false);
  EXPECT_EQ(Got, "1,freed");
  EXPECT_GE(After - Before, 100u);
  // An application that is closing does not wait.
  Application->Terminate();
  FreezeTickCount(true);
  const UInt64 Start = GetTickCount64();
  Delay(1000000);
  const UInt64 End = GetTickCount64();
  FreezeTickCount(false);
  Application->ResetTerminated();
  EXPECT_LT(End - Start, 1000000u);
}

// The property routines take any object, but a class handed out as an
// object value is no instance to read from.
TEST_F(ReviewKxUtilsRows, PropertyRoutinesRefuseAClassValue) {
  for (const char* Call : {"GetPropType(C.ItemClass, 'Name')", "GetPropStr(C.ItemClass, 'Name')",
                           "GetPropOrd(C.ItemClass, 'Tag')"})
    EXPECT_NE(Run(String("var C: TCollection; begin C := TCollection.Create(TCollectionItem); try Result := ") + Call +
                  "; finally C.Free; end; end")
                  .find("EInvalidCast"),
              String::npos)
        << Call;
}

}  // namespace
