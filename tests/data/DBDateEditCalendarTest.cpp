// The data-aware date edit's calendar as a form file sets it: weekend days
// in their colour, hints on the arrows, and the calendar as a dialog.
#include "Classes.Streaming.h"
#include "FieldCtrlsTestSupport.h"
#include "KxDBControls.h"
#include "TypInfo.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace kx;
using namespace fieldtest;

namespace {

// Two date edits that differ in how the calendar opens: Popup1 keeps the default style, which
// drops down, and Dialog1 asks for csDialog. The tests find them by these names. No data source is
// named here, so SetUp() links both edits after reading.
const char* const DateCalendarForm =
    "object Host: TForm\n"
    "  Left = 100\n"
    "  Top = 100\n"
    "  Width = 400\n"
    "  Height = 300\n"
    "  object Popup1: TKxDBDateEdit\n"
    "    Left = 10\n"
    "    Top = 10\n"
    "    Width = 150\n"
    "    Height = 24\n"
    "    Weekends = [Sun, Sat]\n"
    "    WeekendColor = clBlue\n"
    "    CalendarHints.Strings = (\n"
    "      'Month before'\n"
    "      'Month after')\n"
    "  end\n"
    "  object Dialog1: TKxDBDateEdit\n"
    "    Left = 10\n"
    "    Top = 60\n"
    "    Width = 150\n"
    "    Height = 24\n"
    "    CalendarStyle = csDialog\n"
    "    DialogTitle = 'Pick a day'\n"
    "  end\n"
    "end\n";

class DBDateCalendarTest : public FieldFixture {
 protected:
  // The class must be registered before the form is read, because the reader creates Popup1 and
  // Dialog1 from the class name in the stream. The text is first turned into the binary form that
  // ReadComponent takes.
  void SetUp() override {
    FieldFixture::SetUp();
    RegisterClasses({TKxDBDateEdit::StaticClass()});
    TStringStream S(DateCalendarForm);
    TMemoryStream Bin;
    ObjectTextToBinary(&S, &Bin);
    // The conversion leaves the position at the end of what it wrote; without the rewind
    // ReadComponent would find nothing to read.
    Bin.SetPosition(0);
    Host.reset(CreateNewForm<TForm>(nullptr));
    Bin.ReadComponent(Host.get());
    for (const char* N : {"Popup1", "Dialog1"}) {
      Edit(N)->SetDataSource(Source);
      Edit(N)->SetDataField("Born");
    }
    Host->Show();
    Pump();
  }
  // The form goes before the base tear-down, as its edits are linked to the Source that the base
  // fixture supplies.
  void TearDown() override {
    Host.reset();
    Pump();
    FieldFixture::TearDown();
  }
  // The cast is unchecked, so the name must be that of a TKxDBDateEdit in the form text.
  TKxDBDateEdit* Edit(const char* Name) { return static_cast<TKxDBDateEdit*>(Host->FindComponent(Name)); }
  void ClickButton(TKxDBDateEdit* E) {
    const TRect B = E->ButtonRect();
    SimulateClick(At(E, (B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2));
    Pump();
  }
  std::unique_ptr<TForm> Host;
};

TEST_F(DBDateCalendarTest, WeekendDaysShowInTheirColourAndTheArrowsHaveTheirHints) {
  auto* E = Edit("Popup1");
  EXPECT_EQ(GetSetProp(E, "Weekends"), "Sun,Sat");
  ClickButton(E);
  auto* P = dynamic_cast<TKxPopupCalendar*>(E->Popup());
  ASSERT_TRUE(P && P->IsShowing());
  auto Img = RenderControl(P);
  // 4 March 1950 is chosen; 11 and 12 are a Saturday and a Sunday, 13 a
  // Monday.
  auto Blue = [&](Integer Day) {
    const TRect R = P->DayRect(EncodeDate(1950, 3, Word(Day)));
    for (Integer Y = R.Top; Y < R.Bottom; ++Y)
      for (Integer X = R.Left; X < R.Right; ++X) {
        // Pure clBlue (0, 0, 255) passes the test below, and so do somewhat blended edge pixels. A
        // white background fails on its red of 255, black text on its blue of 0.
        const TColor C = ColorToRGB(Img->Canvas()->GetPixel(X, Y));
        if (GetBValue(C) > 150 && GetRValue(C) < 100 && GetGValue(C) < 100) return true;
      }
    return false;
  };
  EXPECT_TRUE(Blue(11));
  EXPECT_TRUE(Blue(12));
  EXPECT_FALSE(Blue(13));

  TMonthCalendar* Cal = P->Calendar();
  auto HintAt = [&](const TRect& R) {
    THintInfo Info;
    Info.HintControl = Cal;
    Info.CursorPos = TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
    Info.HintStr = Cal->GetHint();
    // The message carries the address of Info, so the calendar can replace HintStr according to
    // CursorPos. It starts as the calendar's own hint, as it would for a real hint.
    Cal->Perform(CM_HINTSHOW, 0, LPARAM(&Info));
    return Info.HintStr;
  };
  EXPECT_EQ(HintAt(Cal->PrevButtonRect()), "Month before");
  EXPECT_EQ(HintAt(Cal->NextButtonRect()), "Month after");
  EXPECT_EQ(HintAt(Cal->DayRect(EncodeDate(1950, 3, 13))), "");
  // A hint list changed later reaches the calendar.
  E->GetCalendarHints()->Clear();
  EXPECT_TRUE(Cal->GetHint().empty());
  SimulateKeyPress(VK_ESCAPE);
  Pump();
}

TEST_F(DBDateCalendarTest, TheDialogStyleTakesTheDayChosenWithOkOnly) {
  auto* E = Edit("Dialog1");
  E->SetFocus();
  Pump();
  struct TRun {
    bool Ok;
    String Title;
  } Run{true, ""};
  // The hook plays the user while the dialog is up. It holds Run by reference, so one hook serves
  // both runs and Run.Ok picks the button.
  Application->SetModalHook([&](TCustomForm* Dlg) {
    Run.Title = Dlg->GetText();
    TMonthCalendar* Cal = nullptr;
    TButton *Ok = nullptr, *Cancel = nullptr;
    for (Integer I = 0; I < Dlg->ControlCount(); ++I) {
      if (auto* C = dynamic_cast<TMonthCalendar*>(Dlg->Controls(I))) Cal = C;
      // A button whose modal result is not mrOk is taken for Cancel.
      if (auto* B = dynamic_cast<TButton*>(Dlg->Controls(I))) (B->GetModalResult() == mrOk ? Ok : Cancel) = B;
    }
    // A failed assertion here leaves only the hook, not the test.
    ASSERT_TRUE(Cal && Ok && Cancel);
    // The calendar starts at the field's date; the user clicks the 20th.
    EXPECT_EQ(DateOf(Cal->GetDate()), EncodeDate(1950, 3, 4));
    const TRect R = Cal->DayRect(EncodeDate(1950, 3, 20));
    SimulateClick(At(Cal, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2));
    TButton* Press = Run.Ok ? Ok : Cancel;
    SimulateClick(At(Press, 10, 10));
  });
  ClickButton(E);
  EXPECT_EQ(Run.Title, "Pick a day");
  EXPECT_EQ(E->Popup() ? E->GetPopupVisible() : false, false) << "no drop-down with the dialog style";
  EXPECT_EQ(Table->State(), dsEdit);
  EXPECT_EQ(E->GetDate(), EncodeDate(1950, 3, 20));

  // Cancel keeps what the edit shows.
  Table->Cancel();
  Pump();
  Run.Ok = false;
  ClickButton(E);
  EXPECT_EQ(E->GetDate(), EncodeDate(1950, 3, 4));
  EXPECT_EQ(Table->FieldByName("Born")->GetAsDateTime(), EncodeDate(1950, 3, 4));
  // The hook refers to locals of this test, so it must not outlive them.
  Application->SetModalHook(nullptr);
  // The value 2 is refused as out of range, and the style set before stays.
  EXPECT_THROW(SetOrdProp(E, "CalendarStyle", 2), ERangeError);
  EXPECT_EQ(GetEnumProp(E, "CalendarStyle"), "csDialog");
}

}  // namespace
