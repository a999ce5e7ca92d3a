// The day view at the limits of its rows: grid times shorter than one row,
// reversed grid times in a form file, and time blocks of any length.
#include <gtest/gtest.h>

#include "DaysTestSupport.h"

using namespace kx;
using namespace tftest;

namespace {

class DaysRowLimitsTest : public DaysFixture {
 protected:
  void SetUp() override {
    V->SetBounds(0, 0, 400, 300);
    V->SetBorderStyle(bsNone);
    Form->Show();
    Application->ProcessMessages();
  }
  void PressKey(Integer VK, bool Ctrl = false) {
    SimulateKeyPress(VK, false, Ctrl, false);
    Application->ProcessMessages();
  }
};

TEST_F(DaysRowLimitsTest, AGridShorterThanARowKeepsOneRowForPaintingAndKeys) {
  Appt("a", 9, 0, 9, 20);
  Column();
  V->SetGridStartTime(Hm(9));
  V->SetGridEndTime(Hm(9, 30));
  ASSERT_EQ(V->RowCount(), 1);
  V->SetFocus();
  V->SetFocusedCol(0);
  V->SetFocusedRow(0);
  PressKey(VK_DELETE, true);  // Ctrl+Delete: a coarser granularity, 60 minutes
  ASSERT_EQ(V->GetGranularity(), 60);
  EXPECT_EQ(V->RowCount(), 1);
  EXPECT_EQ(V->RowToTime(0), Hm(9));
  EXPECT_NO_THROW(Shot());
  for (Integer VK : {VK_DOWN, VK_UP, VK_NEXT, VK_PRIOR, VK_END, VK_HOME}) {
    SCOPED_TRACE(VK);
    EXPECT_NO_THROW(PressKey(VK));
    EXPECT_EQ(V->GetFocusedRow(), 0);
  }
  TRect R;
  EXPECT_TRUE(V->TryGetApptRect(0, Find("a"), R));
  V->SetGridEndTime(Hm(9, 10));  // shorter than a row of 60 minutes
  EXPECT_EQ(V->RowCount(), 1);
  EXPECT_NO_THROW(Shot());
}

TEST_F(DaysRowLimitsTest, AFormFileWithReversedGridTimesIsRefused) {
  RegisterClasses({TKxTFDays::StaticClass()});
  V->SetName("Days");
  V->SetGridStartTime(Hm(7));
  V->SetGridEndTime(Hm(19));
  TMemoryStream Bin;
  Bin.WriteComponent(Form.get());
  Bin.SetPosition(0);
  TStringStream Text;
  ObjectBinaryToText(&Bin, &Text);
  String T = Text.DataString();
  const size_t S = T.find("GridStartTime = "), E = T.find("GridEndTime = ");
  ASSERT_NE(S, String::npos) << T;
  ASSERT_NE(E, String::npos) << T;
  auto ValueAt = [&T](size_t At) {
    const size_t From = T.find('=', At) + 2;
    return T.substr(From, T.find('\n', From) - From);
  };
  const String Start = ValueAt(S), End = ValueAt(E);
  // The end put before the start.
  T.replace(E, 14 + End.size(), "GridEndTime = " + Start);
  T.replace(S, 16 + Start.size(), "GridStartTime = " + End);
  TStringStream Edited(T), Again;
  ObjectTextToBinary(&Edited, &Again);
  Again.SetPosition(0);
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  EXPECT_THROW(Again.ReadComponent(F.get()), EKxTFDaysError);
}

// Lengths up to the largest Integer: rows are counted in 64 bits and a block
// that runs past the day ends at the row after the last.
TEST_F(DaysRowLimitsTest, TimeBlocksOfAnyLengthEndWithTheDay) {
  V->GetTimeBlockProps()->SetDayStart(Hm(8));
  for (Integer L : {2, MaxInt, 3}) V->GetTimeBlocks()->Add()->SetLength(L);
  V->SetGranularity(15);  // four rows per block unit of an hour
  ASSERT_EQ(V->RowCount(), 96);
  Integer S, E;
  V->GetTimeBlockStartEnd(1, S, E);
  EXPECT_EQ(S, 40);
  EXPECT_EQ(E, 96);
  V->GetTimeBlockStartEnd(2, S, E);
  EXPECT_EQ(S, 96);
  EXPECT_EQ(E, 96);
  EXPECT_EQ(V->RowToTimeBlock(39), 0);
  EXPECT_EQ(V->RowToTimeBlock(95), 1);
  EXPECT_NO_THROW(Shot());
}

}  // namespace
