// The date edit's group, year digits and calendar colour as a form file sets
// them, and a date edit freed while its calendar dialog or accept handler runs.
#include "Classes.Streaming.h"
#include "FieldCtrlsTestSupport.h"
#include "KxDBControls.h"
#include "TypInfo.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace kx;
using namespace fieldtest;

namespace {

const char* const ReviewGroupDigitsForm =
    "object Host: TForm\n"
    "  Left = 100\n"
    "  Top = 100\n"
    "  Width = 400\n"
    "  Height = 300\n"
    "  object First1: TKxDBDateEdit\n"
    "    Left = 10\n"
    "    Top = 10\n"
    "    Width = 150\n"
    "    Height = 24\n"
    "    ButtonWidth = 30\n"
    "    GroupIndex = 2\n"
    "    PopupColor = clYellow\n"
    "    YearDigits = dyTwo\n"
    "  end\n"
    "  object Second1: TKxDBDateEdit\n"
    "    Left = 10\n"
    "    Top = 60\n"
    "    Width = 150\n"
    "    Height = 24\n"
    "    ButtonWidth = 40\n"
    "    GroupIndex = 2\n"
    "    YearDigits = dyFour\n"
    "  end\n"
    "  object Other1: TKxDBDateEdit\n"
    "    Left = 10\n"
    "    Top = 110\n"
    "    Width = 150\n"
    "    Height = 24\n"
    "    GroupIndex = 3\n"
    "  end\n"
    "end\n";

class ReviewDateGroupDigitsTest : public FieldFixture {
 protected:
  void SetUp() override {
    FieldFixture::SetUp();
    RegisterClasses({TKxDBDateEdit::StaticClass()});
    LoadHost();
  }
  void LoadHost() {
    TStringStream S(ReviewGroupDigitsForm);
    TMemoryStream Bin;
    ObjectTextToBinary(&S, &Bin);
    Bin.SetPosition(0);
    Host.reset(CreateNewForm<TForm>(nullptr));
    Bin.ReadComponent(Host.get());
    for (const char* N : {"First1", "Second1", "Other1"}) {
      Edit(N)->SetDataSource(Source);
      Edit(N)->SetDataField("Born");
    }
    Host->Show();
    Pump();
  }
  void TearDown() override {
    Application->SetModalHook(nullptr);
    Host.reset();
    Pump();
    FieldFixture::TearDown();
  }
  TKxDBDateEdit* Edit(const char* Name) { return static_cast<TKxDBDateEdit*>(Host->FindComponent(Name)); }
  void ClickButton(TKxDBDateEdit* E) {
    const TRect B = E->ButtonRect();
    SimulateClick(At(E, (B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2));
    Pump();
  }
  std::unique_ptr<TForm> Host;
};

TEST_F(ReviewDateGroupDigitsTest, TheFormFileValuesActAndComeBack) {
  auto* A = Edit("First1");
  auto* B = Edit("Second1");
  auto* C = Edit("Other1");
  // Loading keeps each width; a width set later goes to the group only.
  EXPECT_EQ(A->GetButtonWidth(), 30);
  EXPECT_EQ(B->GetButtonWidth(), 40);
  A->SetButtonWidth(25);
  EXPECT_EQ(B->GetButtonWidth(), 25);
  EXPECT_EQ(C->GetButtonWidth(), 21);
  C->SetButtonWidth(35);
  EXPECT_EQ(A->GetButtonWidth(), 25);

  // Two-digit years: shown, typed and read back by the century window.
  EXPECT_EQ(A->GetText(), FormatDateTime(A->GetDateFormat(), EncodeDate(1950, 3, 4)));
  EXPECT_EQ(A->GetDateFormat().find("yyyy"), String::npos) << A->GetDateFormat();
  EXPECT_NE(A->GetDateFormat().find("yy"), String::npos) << A->GetDateFormat();
  EXPECT_NE(B->GetDateFormat().find("yyyy"), String::npos) << B->GetDateFormat();
  EXPECT_LT(A->GetText().size(), B->GetText().size());
  A->SetDate(EncodeDate(2026, 7, 9));
  EXPECT_EQ(A->GetDate(), EncodeDate(2026, 7, 9));
  EXPECT_THROW(SetOrdProp(A, "YearDigits", 3), ERangeError);
  EXPECT_EQ(GetEnumProp(A, "YearDigits"), "dyTwo");

  // The calendar's page shows in the popup colour.
  Table->First();
  Pump();
  ClickButton(A);
  auto* P = dynamic_cast<TKxPopupCalendar*>(A->Popup());
  ASSERT_TRUE(P && P->IsShowing());
  auto Img = RenderControl(P);
  // A day of the month shown other than the chosen one.
  auto PageDay = [](TKxPopupCalendar* Cal) {
    Word Y, M, D;
    DecodeDate(Cal->Calendar()->GetDate(), Y, M, D);
    return Cal->DayRect(EncodeDate(Y, M, D == 15 ? 16 : 15));
  };
  const TRect Day = PageDay(P);
  EXPECT_EQ(ColorToRGB(Img->Canvas()->GetPixel(Day.Left + 1, Day.Top + 1)), ColorToRGB(clYellow));
  SimulateKeyPress(VK_ESCAPE);
  Pump();
  ClickButton(B);
  auto* PB = dynamic_cast<TKxPopupCalendar*>(B->Popup());
  ASSERT_TRUE(PB && PB->IsShowing());
  auto ImgB = RenderControl(PB);
  const TRect DayB = PageDay(PB);
  EXPECT_EQ(ColorToRGB(ImgB->Canvas()->GetPixel(DayB.Left + 1, DayB.Top + 1)), ColorToRGB(clMenu));
  SimulateKeyPress(VK_ESCAPE);
  Pump();

  // A round trip keeps every value.
  TMemoryStream Out;
  Out.WriteComponent(Host.get());
  Out.SetPosition(0);
  TMemoryStream Text;
  ObjectBinaryToText(&Out, &Text);
  const String T(static_cast<const char*>(Text.Memory()), size_t(Text.Size()));
  for (const char* Want : {"GroupIndex = 2", "GroupIndex = 3", "PopupColor = clYellow", "YearDigits = dyTwo",
                           "YearDigits = dyFour"})
    EXPECT_NE(T.find(Want), String::npos) << Want << "\n" << T;
}

// A glyph's background (the colour of its bottom-left pixel) is left out on
// the button, as buttons draw glyphs; its ink shows.
TEST_F(ReviewDateGroupDigitsTest, TheButtonGlyphsBackgroundIsTransparent) {
  auto* E = Edit("Other1");
  TBitmap Glyph(12, 12);
  Glyph.Canvas()->Brush()->SetColor(clFuchsia);
  Glyph.Canvas()->FillRect(TRect(0, 0, 12, 12));
  Glyph.Canvas()->Brush()->SetColor(clBlack);
  Glyph.Canvas()->FillRect(TRect(4, 4, 8, 8));
  E->SetImageKind(ikCustom);
  E->SetGlyph(&Glyph);
  Pump();
  auto Img = RenderControl(Host.get());
  const TRect B = E->ButtonRect();
  Integer Fuchsia = 0, Black = 0;
  for (Integer Y = B.Top; Y < B.Bottom; ++Y)
    for (Integer X = B.Left; X < B.Right; ++X) {
      const TPoint P = E->ClientToScreen(TPoint(X, Y));
      const TColor C = ColorToRGB(Img->Canvas()->GetPixel(P.X - Host->Left(), P.Y - Host->Top()));
      Fuchsia += C == ColorToRGB(clFuchsia);
      Black += C == ColorToRGB(clBlack);
    }
  EXPECT_EQ(Fuchsia, 0);
  EXPECT_GE(Black, 16);
}

// A handler of the calendar dialog, or of the accepted date, that frees the
// form of the edit: nothing touches the freed edit afterwards.
TEST_F(ReviewDateGroupDigitsTest, AnEditFreedUnderItsCalendarIsLeftAlone) {
  enum TWay { ByDialog, ByEnter, ByDayClick };
  for (TWay Way : {ByDialog, ByEnter, ByDayClick}) {
    SCOPED_TRACE(Way);
    if (!Host) LoadHost();
    auto* E = Edit("Second1");
    E->SetFocus();
    Pump();
    if (Way == ByDialog) {
      SetOrdProp(E, "CalendarStyle", 1);
      Application->SetModalHook([&](TCustomForm* Dlg) {
        Host.reset();
        Dlg->SetModalResult(mrCancel);
      });
    } else {
      E->OnAcceptDate = [&](TObject*, TDateTime&, bool&) { Host.reset(); };
    }
    ClickButton(E);
    if (Way == ByEnter) {
      SimulateKeyPress(VK_RETURN);
      Pump();
    } else if (Way == ByDayClick) {
      auto* P = dynamic_cast<TKxPopupCalendar*>(E->Popup());
      ASSERT_TRUE(P && P->IsShowing());
      const TRect R = P->DayRect(DateOf(P->Calendar()->GetDate()) + 1);
      SimulateClick(At(P, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2));
      Pump();
    }
    EXPECT_FALSE(Host);
    Application->SetModalHook(nullptr);
  }
}

}  // namespace
