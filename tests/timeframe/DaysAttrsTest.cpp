// The day view's attribute objects and small helpers.
#include "DaysTestSupport.h"

using namespace tftest;

namespace {

// Tests the values the view's attribute objects end up with after being set: clamped numbers, a
// checked pair of times, fonts tied to the view's own font, and copies made through Assign. A name
// list's move event and the in-place editor's Escape key are tested too. The fixture adds nothing
// to DaysFixture, whose view V and model M the tests use directly.
class DaysAttrsTest : public DaysFixture {};

TEST_F(DaysAttrsTest, SettersClampWhatTheyMust) {
  struct Case { const char* Name; std::function<void(Integer)> Set; std::function<Integer()> Get;
                Integer In, Out; };
  TKxTFDaysApptBar* Bar = V->GetApptBar();
  TKxTFDaysGrabHandles* Grab = V->GetGrabHandles();
  TKxTFDaysThresholds* T = V->GetThresholds();
  // Each row pairs a setter with its getter; In lies below the allowed range except for text
  // height, where 0 is itself allowed. A minimum row height of 2, for instance, has to read back
  // as 5.
  const Case Cases[] = {
      {"bar width", [&](Integer X) { Bar->SetWidth(X); }, [&] { return Bar->GetWidth(); }, -3, 0},
      {"grab height", [&](Integer X) { Grab->SetHeight(X); }, [&] { return Grab->GetHeight(); }, 0, 1},
      {"detail height", [&](Integer X) { T->SetDetailHeight(X); }, [&] { return T->GetDetailHeight(); }, 0, 1},
      {"detail width", [&](Integer X) { T->SetDetailWidth(X); }, [&] { return T->GetDetailWidth(); }, -2, 1},
      {"text height", [&](Integer X) { T->SetTextHeight(X); }, [&] { return T->GetTextHeight(); }, 0, 0},
      {"edit width", [&](Integer X) { T->SetEditWidth(X); }, [&] { return T->GetEditWidth(); }, -1, 0},
      {"appt buffer", [&](Integer X) { V->SetApptBuffer(X); }, [&] { return V->GetApptBuffer(); }, -1, 0},
      {"min row height", [&](Integer X) { V->SetMinRowHeight(X); }, [&] { return V->GetMinRowHeight(); }, 2, 5},
      {"min col width", [&](Integer X) { V->SetMinColWidth(X); }, [&] { return V->GetMinColWidth(); }, 0, 5},
      {"row hdr width", [&](Integer X) { V->SetRowHdrWidth(X); }, [&] { return V->GetRowHdrWidth(); }, 0, 1},
      {"group hdr height", [&](Integer X) { V->SetGroupHdrHeight(X); }, [&] { return V->GetGroupHdrHeight(); }, -4, 0},
  };
  for (const auto& C : Cases) {
    C.Set(C.In);
    EXPECT_EQ(C.Get(), C.Out) << C.Name;
  }
  // The 3D height rule acts when the style is set: 12 drops to 6 on the change to gs3D. A height
  // set afterwards is kept, so the second 12 is still there once the style is flat again.
  Grab->SetHeight(12);
  Grab->SetStyle(gs3D);
  EXPECT_EQ(Grab->GetHeight(), 6);
  Grab->SetHeight(12);
  Grab->SetStyle(gsFlat);
  EXPECT_EQ(Grab->GetHeight(), 12);
  TKxTFDaysGrabHandles Copy(nullptr);
  // Style first, then height: the other way round, setting gs3D would apply its height rule to the
  // 9 and the copy would prove nothing.
  Grab->SetStyle(gs3D);
  Grab->SetHeight(9);
  Copy.Assign(Grab);  // copied as is, without the 3D height rule
  EXPECT_EQ(Copy.GetHeight(), 9);
  EXPECT_EQ(Copy.GetStyle(), gs3D);
}

TEST_F(DaysAttrsTest, PrimeTimeMustStartBeforeItEnds) {
  TKxTFDaysPrimeTime* P = V->GetPrimeTime();
  // Equal times are refused as well: the range starts out as 08:00 to 17:00, and each call tries
  // to make it empty. The refused value must not be stored.
  EXPECT_THROW(P->SetStartTime(Hm(17)), EKxTFDaysError);
  EXPECT_THROW(P->SetEndTime(Hm(8)), EKxTFDaysError);
  EXPECT_NEAR(P->GetStartTime(), Hm(8), 1e-9);
  EXPECT_NEAR(P->GetEndTime(), Hm(17), 1e-9);
  // One minute after the start is enough to be accepted.
  P->SetEndTime(Hm(8, 1));
  P->SetColor(clRed);
  EXPECT_EQ(TColor(P->FillPic()->Canvas()->Pixels[3][3]), clRed);
  // A printer's copy (no owner) takes any order.
  TKxTFDaysPrimeTime Free(nullptr);
  Free.SetStartTime(Hm(20));
  Free.SetEndTime(Hm(6));
  EXPECT_NEAR(Free.GetEndTime(), Hm(6), 1e-9);
  // Assign skips the order check too: the view's own object takes 20:00 to 06:00, which its
  // setters would refuse.
  P->Assign(&Free);
  EXPECT_NEAR(P->GetStartTime(), Hm(20), 1e-9);
}

TEST_F(DaysAttrsTest, HeaderFontsFollowTheViewWhileParentFontIsSet) {
  TKxTFDaysHdrAttr* H = V->GetHdrAttr();
  TKxTFDaysApptAttr* A = V->GetApptAttr();
  ASSERT_TRUE(H->GetParentFont());
  EXPECT_FALSE(V->GetSelHdrAttr()->GetParentFont());  // its font colour was set
  // One change to the view's font reaches both attributes and leaves their parent link set.
  V->GetFont()->SetSize(17);
  EXPECT_EQ(H->GetFont()->GetSize(), 17);
  EXPECT_EQ(A->GetFont()->GetSize(), 17);
  EXPECT_TRUE(H->GetParentFont());

  TFont Other;
  Other.SetSize(5);
  // Setting a different font breaks the link, so the view's later change to 11 must leave this one
  // at 5.
  H->SetFont(&Other);
  EXPECT_FALSE(H->GetParentFont());
  V->GetFont()->SetSize(11);
  EXPECT_EQ(H->GetFont()->GetSize(), 5);
  H->SetFont(V->GetFont());  // the view's own font object
  EXPECT_TRUE(H->GetParentFont());
  // Editing the attribute's font in place also breaks the link, without any call to SetFont.
  // Setting ParentFont again takes the view's style back, and the bold is lost.
  A->GetFont()->SetStyle(TFontStyles{fsBold});
  EXPECT_FALSE(A->GetParentFont());
  A->SetParentFont(true);
  EXPECT_TRUE(A->GetParentFont());
  EXPECT_EQ(A->GetFont()->GetStyle(), V->GetFont()->GetStyle());

  // Without an owner there is no view to follow, so ParentFont reads false from the start.
  TKxTFDaysHdrAttr Loose(nullptr);
  EXPECT_FALSE(Loose.GetParentFont());
  EXPECT_EQ(V->GetFancyRowHdrAttr()->GetMajorFont()->GetSize(),
            2 * V->GetFancyRowHdrAttr()->GetMinorFont()->GetSize());
}

TEST_F(DaysAttrsTest, AssignCopiesTheSameClassOnly) {
  TKxTFDaysHdrAttr Src(nullptr);
  Src.SetColor(clRed);
  Src.SetFrame3D(false);
  Src.SetTitleRotation(900);
  V->SetGroupHdrAttr(&Src);
  EXPECT_EQ(V->GetGroupHdrAttr()->GetColor(), clRed);
  EXPECT_FALSE(V->GetGroupHdrAttr()->GetFrame3D());
  EXPECT_EQ(V->GetGroupHdrAttr()->GetTitleRotation(), 900);
  // A source of another class raises EConvertError, even between two kinds of view attributes, and
  // the bar keeps its width of 5.
  EXPECT_THROW(V->GetApptBar()->Assign(V->GetSelCellAttr()), EConvertError);
  EXPECT_THROW(V->GetHdrAttr()->Assign(V->GetApptAttr()), EConvertError);
  EXPECT_EQ(V->GetApptBar()->GetWidth(), 5);
}

TEST_F(DaysAttrsTest, NameListTellsOfMovesAfterTheyHappen) {
  TKxTFCompNamesList L;
  L.Add("A");
  L.Add("B");
  L.Add("C");
  String Seen;
  // The handler reads the list at To: it finds A there only if the move is already done, since
  // before it index 2 holds C.
  L.OnMove = TKxTFListMoveEvent([&](TObject*, Integer From, Integer To) {
    Seen = IntToStr(From) + ">" + IntToStr(To) + ":" + L.Get(To);
  });
  L.Move(0, 2);
  EXPECT_EQ(Seen, "0>2:A");
  // CR and LF are dropped singly or as a pair, with no space put in their place; other characters,
  // the accented one included, stay.
  EXPECT_EQ(RemoveLineBreaks("a\r\nb\nc\rd é"), "abcd é");
}

TEST_F(DaysAttrsTest, EscapeAfterQuickEntryDiscardsTheNewAppointment) {
  // The form has to be showing, because the editor and later the view must be able to take the
  // focus.
  Form->Show();
  TKxTFInPlaceApptEditor* E = V->Editor();
  E->SetVisible(true);
  E->SetFocus();
  E->Appt = M->dbNewAppt("quick");
  // QuickEntry marks the appointment as just created by typing, so Escape removes it from the
  // model instead of only closing the editor.
  E->QuickEntry = true;
  Word Key = VK_ESCAPE;
  E->Perform(WM_KEYDOWN, Key, 0);
  EXPECT_FALSE(E->GetVisible());
  EXPECT_EQ(M->FindAppt("quick"), nullptr);
  EXPECT_FALSE(E->Cancelled());
  EXPECT_TRUE(V->Focused());

  // An appointment freed elsewhere while it is being edited is not freed again.
  E->SetVisible(true);
  E->SetFocus();
  E->Appt = M->dbNewAppt("gone");
  E->QuickEntry = true;
  // Deleting the appointment must clear the editor's pointer to it; the Escape that follows then
  // only has to hide the editor.
  delete M->FindAppt("gone");
  EXPECT_EQ(E->Appt, nullptr);
  Key = VK_ESCAPE;
  E->Perform(WM_KEYDOWN, Key, 0);
  EXPECT_FALSE(E->GetVisible());
}

}  // namespace
