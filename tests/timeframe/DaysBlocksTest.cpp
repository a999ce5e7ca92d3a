// Time blocks of the day view: their rows, the rules that keep them on the
// grid, and their names.
#include "DaysTestSupport.h"

using namespace tftest;

namespace {

// Tests how blocks map to grid rows, when a granularity or day start is refused, and how blocks
// are named. Block length counts units of the block granularity, while rows follow the grid
// granularity, so most expected rows come from the ratio of the two.
class DaysBlocksTest : public DaysFixture {
 protected:
  void Blocks(std::initializer_list<Integer> Lengths) {
    for (Integer L : Lengths) V->GetTimeBlocks()->Add()->SetLength(L);
  }
  TKxTFDaysBlockProps* Props() { return V->GetTimeBlockProps(); }
  // Returns the message of a block granularity error, or "none" if Fn succeeds. Other exception
  // types are not caught here and so fail the test.
  template <class F>
  String ErrorOf(F Fn) {
    try {
      Fn();
    } catch (EKxTFBlockGranError& E) {
      return E.Message();
    }
    return "none";
  }
};

TEST_F(DaysBlocksTest, BlocksFollowEachOtherFromTheDayStart) {
  Props()->SetDayStart(Hm(8));
  Blocks({1, 2, 1});
  struct Case { Integer Row, Block, Start, End; };
  // With 30-minute rows 08:00 is row 16, and one unit of block length is 60 minutes, or two rows.
  // Lengths 1, 2 and 1 thus cover rows 16-17, 18-21 and 22-23, end rows included. Rows outside the
  // blocks give -1 for block, start and end.
  const Case Cases[] = {{15, -1, -1, -1}, {16, 0, 16, 17}, {17, 0, 16, 17}, {18, 1, 18, 21},
                        {21, 1, 18, 21},  {22, 2, 22, 23}, {24, -1, -1, -1}};
  for (const auto& C : Cases) {
    Integer S, E;
    EXPECT_EQ(V->RowToTimeBlock(C.Row), C.Block) << C.Row;
    V->GetBlockStartEndRows(C.Row, S, E);
    EXPECT_EQ(S, C.Start) << C.Row;
    EXPECT_EQ(E, C.End) << C.Row;
  }
  Integer S, E;
  EXPECT_THROW(V->GetTimeBlockStartEnd(3, S, E), Exception);
  EXPECT_EQ(V->GetTimeBlocks()->Items(1)->GridLength(), 4);

  // The block header band: one rectangle per block, beside the row headers.
  EXPECT_EQ(V->CalcBlockHdrWidth(), 50);
  // Row 19 lies inside the second block, yet the rectangle spans the whole block, rows 18 to 21.
  TRect R = V->VirtualBlockHdrRect(19);
  EXPECT_EQ(R.Top, V->VirtualCellRect(-1, 18).Top);
  EXPECT_EQ(R.Bottom, V->VirtualCellRect(-1, 21).Bottom);
  EXPECT_EQ(R.Right, 50);

  // The focus moves only onto rows that lie in a block.
  Form->Show();
  V->SetFocusedRow(19);
  V->SetFocusedRow(24);
  EXPECT_EQ(V->GetFocusedRow(), 19);

  // At 15 minutes 08:00 becomes row 32. The first block takes rows 32-35 and the second, 09:00 to
  // 11:00, rows 36-43, which include row 40.
  V->SetGranularity(15);  // rows halve, blocks keep their times
  V->GetBlockStartEndRows(40, S, E);
  EXPECT_EQ(S, 36);
  EXPECT_EQ(E, 43);
}

TEST_F(DaysBlocksTest, BlockGranularityIsCheckedAgainstTheGrid) {
  Blocks({1});
  struct Case { Integer Gran, Asked, Stored; const String* Error; };
  // The asked value is first brought to a divisor of 60, and that result is then checked against
  // the grid: 50 becomes 30, which 20-minute rows do not divide, so the old 60 stays. 0 becomes 1
  // and is refused as finer than the 5-minute grid.
  const Case Cases[] = {
      {30, 15, 60, &RsEGridGranularityCannotBeGreater},
      {30, 45, 30, nullptr},
      {20, 50, 60, &RsETimeBlockGranularityMustBeEvenly},  // 50 becomes 30
      {20, 40, 60, &RsETimeBlockGranularityMustBeEvenly},  // 40 becomes 30
      {5, 17, 15, nullptr},                                // never 8: 15 divides the hour
      {5, 0, 1, &RsEGridGranularityCannotBeGreater},
      {10, 600, 60, nullptr},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Asked);
    // Back to 60 before the grid changes: the 30 stored by the second case would not fit the
    // 20-minute grid of the third.
    Props()->SetBlockGran(60);
    V->SetGranularity(C.Gran);
    String Err = ErrorOf([&] { Props()->SetBlockGran(C.Asked); });
    EXPECT_EQ(Err, C.Error ? *C.Error : String("none"));
    EXPECT_EQ(Props()->GetBlockGran(), C.Error ? 60 : C.Stored);
    EXPECT_EQ(60 % Props()->GetBlockGran(), 0);
  }
  V->SetGranularity(30);
  // A grid equal to the block granularity is allowed; the last case left that at 60.
  EXPECT_EQ(ErrorOf([&] { V->SetGranularity(60); }), "none");
  // A grid coarser than the blocks is refused before anything changes.
  V->SetGranularity(30);
  Props()->SetBlockGran(30);
  EXPECT_EQ(ErrorOf([&] { V->SetGranularity(60); }), RsEGridGranularityCannotBeGreater);
  EXPECT_EQ(V->GetGranularity(), 30);
}

TEST_F(DaysBlocksTest, TheDayStartMustLieOnARowOfTheGranularityInForce) {
  Props()->SetDayStart(Hm(8, 10));  // no blocks: anything goes
  Blocks({1});                      // adding blocks checks nothing
  EXPECT_NEAR(Props()->GetDayStart(), Hm(8, 10), 1e-9);
  // Once a block exists the start must fall on a 30-minute row. 09:20 does not, and the refusal
  // keeps the old value, even though that one is off the rows itself.
  EXPECT_EQ(ErrorOf([&] { Props()->SetDayStart(Hm(9, 20)); }), RsETimeBlocksMustBeginExactlyOn);
  EXPECT_NEAR(Props()->GetDayStart(), Hm(8, 10), 1e-9);
  Props()->SetDayStart(Hm(8, 30));
  // The arguments are grid, block granularity and day start. 08:30 is 510 minutes: 17 rows of 30,
  // but eight and a half of 60.
  EXPECT_TRUE(V->ValidateBlockRules(30, 60, Hm(8, 30)));
  EXPECT_FALSE(V->ValidateBlockRules(60, 60, Hm(8, 30)));
  // A coarser grid would start the blocks between two rows.
  EXPECT_EQ(ErrorOf([&] { V->SetGranularity(60); }), RsETimeBlocksMustBeginExactlyOn);
  EXPECT_EQ(V->GetGranularity(), 30);
  V->GetTimeBlocks()->Clear();
  // Without blocks no rule applies, so even a granularity of 7 and a start at 08:31 pass.
  EXPECT_TRUE(V->ValidateBlockRules(60, 7, Hm(8, 31)));
}

TEST_F(DaysBlocksTest, NamesAreUniqueAndTitlesFollowUnchangedNames) {
  TKxTFDaysTimeBlocks* B = V->GetTimeBlocks();
  B->Add();
  B->Add();
  EXPECT_EQ(B->Items(0)->GetName(), "Block0");
  EXPECT_EQ(B->Items(1)->GetTitle(), "Block1");
  // One block is left, so a name built from the count alone would be Block1 again and clash with
  // the survivor.
  B->Delete(0);
  TKxTFDaysTimeBlock* Fresh = B->Add();
  EXPECT_NE(Fresh->GetName(), "Block1");  // the survivor keeps Block1
  EXPECT_EQ(B->FindBlock(Fresh->GetName()), Fresh);

  TKxTFDaysTimeBlock* First = B->Items(0);
  // The title still equals the old name and so follows the new one. After SetTitle gives it a text
  // of its own, renaming leaves it alone.
  First->SetName("Morning");
  EXPECT_EQ(First->GetTitle(), "Morning");
  First->SetTitle("Early hours");
  First->SetName("Dawn");
  EXPECT_EQ(First->GetTitle(), "Early hours");
  EXPECT_EQ(First->GetDisplayName(), "Dawn");
  EXPECT_THROW(First->SetName(""), EKxTFDaysError);
  // A duplicate name is refused with a message that contains it, and the block keeps the name
  // Dawn.
  try {
    First->SetName(Fresh->GetName());
    ADD_FAILURE();
  } catch (EKxTFDaysError& E) {
    EXPECT_NE(E.Message().find(Fresh->GetName()), String::npos);
  }
  EXPECT_EQ(First->GetName(), "Dawn");
  EXPECT_EQ(B->FindBlock("dawn"), nullptr);  // exact comparison
  // For an unknown name BlockByName raises an error naming it, where FindBlock returns null.
  EXPECT_EQ(B->BlockByName("Dawn"), First);
  try {
    B->BlockByName("Dusk");
    ADD_FAILURE();
  } catch (EKxTFDaysError& E) {
    EXPECT_NE(E.Message().find("Dusk"), String::npos);
  }
  First->SetLength(0);
  EXPECT_EQ(First->GetLength(), 1);

  // A copied collection carries lengths and titles under default names.
  First->SetLength(3);
  First->SetAllowAppts(false);
  TKxTFDaysTimeBlocks Copy(nullptr);
  Copy.Assign(B);
  ASSERT_EQ(Copy.Count(), 2);
  EXPECT_EQ(Copy.Items(0)->GetLength(), 3);
  EXPECT_EQ(Copy.Items(0)->GetTitle(), "Early hours");
  EXPECT_FALSE(Copy.Items(0)->GetAllowAppts());
  EXPECT_EQ(Copy.Items(0)->GetName(), "Block0");
}

}  // namespace
