// A form of data-aware controls bound to one dataset, rendered and checked
// at the pixels that tell whether each control shows its field.
#include <cstdio>

#include "DBControlsTestSupport.h"
#include "KxDBCheckBox.h"
#include "KxDBCombobox.h"
#include "KxDBControls.h"
#include "KxDBDateTimePicker.h"
#include "KxDBRadioPanel.h"

using namespace dbctl;

namespace {

Integer Luma(TColor C) {
  Cardinal V = Cardinal(ColorToRGB(C));
  return Integer((V & 0xFF) * 30 + ((V >> 8) & 0xFF) * 59 + ((V >> 16) & 0xFF) * 11) / 100;
}

class DBFormRenderTest : public DBControlsFixture {
 protected:
  TPoint InImage(TControl* C) {
    TPoint P = C->ClientToScreen(TPoint(0, 0));
    return TPoint(P.X - Form->Left(), P.Y - Form->Top());
  }
  // Counts the pixels of R (the control's coordinates) that Pred accepts.
  template <class P>
  Integer Count(TBitmap* Img, TControl* C, TRect R, P Pred) {
    TPoint O = InImage(C);
    Integer N = 0;
    for (Integer Y = R.Top; Y < R.Bottom; ++Y)
      for (Integer X = R.Left; X < R.Right; ++X) N += Pred(ColorToRGB(Img->Canvas()->GetPixel(O.X + X, O.Y + Y)));
    return N;
  }
  Integer Dark(TBitmap* Img, TControl* C, TRect R) {
    return Count(Img, C, R, [](TColor K) { return Luma(K) < 90; });
  }
  std::vector<TColor> Area(TBitmap* Img, TControl* C, TRect R) {
    std::vector<TColor> V;
    Count(Img, C, R, [&](TColor K) {
      V.push_back(K);
      return false;
    });
    return V;
  }
};

bool Reddish(TColor C) { return (C & 0xFF) > 150 && ((C >> 8) & 0xFF) < 90 && ((C >> 16) & 0xFF) < 90; }
bool Yellowish(TColor C) { return (C & 0xFF) > 200 && ((C >> 8) & 0xFF) > 200 && ((C >> 16) & 0xFF) < 90; }

TEST_F(DBFormRenderTest, FormOfDataControlsShowsTheRecord) {
  Fill();
  auto* Name = Add<TKxDBMaskEdit>(10, 10, 140, 22, "Name");
  auto* Salary = Add<TKxDBCalcEdit>(160, 10, 140, 22, "Salary");
  auto* Born = Add<TKxDBDateEdit>(10, 40, 140, 22, "Born");
  auto* Sex = Add<TKxDBComboBox>(160, 40, 140, 22);
  Sex->GetItems()->SetText("Male\nFemale");
  Sex->GetValues()->SetText("M\nF");
  Sex->SetDataField("Sex");
  auto* Picker = Add<TKxDBDateTimePicker>(310, 40, 150, 22, "Born");
  auto* Colour = Add<TKxDBRadioPanel>(10, 70, 200, 90);
  Colour->GetItems()->SetText("Red\nGreen\nBlue");
  Colour->SetDataField("Phone");
  auto* Active = Add<TKxDBCheckBox>(220, 70, 100, 20, "Active");
  auto* State = new TKxDBStatusLabel(Form);
  State->SetParent(Form);
  State->SetBounds(10, 170, 200, 20);
  State->SetShowOptions(doBoth);
  State->SetDataSource(Source);
  auto* RecNo = new TKxDBStatusLabel(Form);
  RecNo->SetParent(Form);
  RecNo->SetBounds(220, 170, 80, 20);
  RecNo->SetStyle(lsRecordNo);
  RecNo->SetDataSource(Source);
  auto* Nav = new TKxDBNavigator(Form);
  Nav->SetParent(Form);
  Nav->SetBounds(10, 200, 240, 25);
  Nav->SetDataSource(Source);
  DS->Edit();
  DS->FieldByName("Phone")->SetAsString("Green");
  Form->Show();
  Pump();

  String File = "dbcontrols-form.png";
  SaveControlToPNG(Form, File);
  ASSERT_TRUE(FileExists(File));
  std::remove(File.c_str());
  std::unique_ptr<TBitmap> Img = RenderControl(Form);
  TBitmap* I = Img.get();

  // Texts stand where their alignment puts them: names left, numbers right.
  EXPECT_GT(Dark(I, Name, TRect(3, 4, 30, 18)), 0);
  TRect SB = Salary->ButtonRect();
  EXPECT_GT(Dark(I, Salary, TRect(SB.Left - 30, 4, SB.Left - 1, 18)), 0);
  EXPECT_EQ(Dark(I, Salary, TRect(3, 4, 40, 18)), 0);
  EXPECT_GT(Dark(I, Born, TRect(3, 4, 60, 18)), 0);
  EXPECT_GT(Dark(I, Sex, TRect(3, 4, 40, 18)), 0);
  EXPECT_GT(Dark(I, Picker, TRect(3, 4, 60, 18)), 0);
  // Only the checked radio button differs from its unchecked neighbours.
  TRect Circle(0, 0, 16, Colour->Buttons(0)->Height());
  auto R0 = Area(I, Colour->Buttons(0), Circle), R1 = Area(I, Colour->Buttons(1), Circle),
       R2 = Area(I, Colour->Buttons(2), Circle);
  EXPECT_EQ(R0, R2);
  EXPECT_NE(R0, R1);
  EXPECT_GT(Dark(I, Active, TRect(0, 0, 16, 20)), 0);
  // The edited dataset: the state caption in the edit colour beside the
  // edit glyph (a yellow pencil), and the record number.
  EXPECT_GT(Count(I, State, TRect(20, 0, State->Width(), State->Height()), Reddish), 0);
  EXPECT_GT(Count(I, State, TRect(0, 0, 20, State->Height()), Yellowish), 0);
  EXPECT_GT(Dark(I, RecNo, TRect(0, 0, RecNo->Width(), RecNo->Height())), 0);
  // Browsing again: black text, a green arrow and no pencil.
  DS->Cancel();
  Pump();
  Img = RenderControl(Form);
  I = Img.get();
  EXPECT_EQ(Count(I, State, TRect(20, 0, State->Width(), State->Height()), Reddish), 0);
  EXPECT_EQ(Count(I, State, TRect(0, 0, 20, State->Height()), Yellowish), 0);
  (void)Nav;
}

TEST_F(DBFormRenderTest, NumberInAMaskEditStandsRightUntilFocused) {
  Fill();
  auto* Id = Add<TKxDBMaskEdit>(10, 10, 140, 22, "ID");
  Form->Show();
  Pump();
  auto Img = RenderControl(Form);
  Integer W = Id->ClientWidth();
  EXPECT_GT(Dark(Img.get(), Id, TRect(W - 20, 4, W - 4, 18)), 0);
  EXPECT_EQ(Dark(Img.get(), Id, TRect(4, 4, 30, 18)), 0);
  Id->SetFocus();
  Pump();
  Img = RenderControl(Form);
  EXPECT_GT(Dark(Img.get(), Id, TRect(4, 4, 30, 18)), 0);
  EXPECT_EQ(Dark(Img.get(), Id, TRect(W - 20, 4, W - 4, 18)), 0);
}

TEST_F(DBFormRenderTest, TransparentNavigatorShowsItsParent) {
  const TColor Back = TColor(0x30C0F0);
  Form->SetColor(Back);
  auto* Nav = new TKxDBNavigator(Form);
  Nav->SetParent(Form);
  Nav->SetBounds(10, 10, 240, 26);
  Nav->SetDataSource(Source);
  Nav->SetFlat(true);  // flat buttons leave their background unpainted
  Nav->SetColor(clRed);  // a colour of its own, which must not show
  auto* Opaque = new TKxDBNavigator(Form);
  Opaque->SetParent(Form);
  Opaque->SetBounds(10, 50, 240, 26);
  Opaque->SetFlat(true);
  Opaque->SetColor(clRed);
  Opaque->SetTransparent(false);
  Form->Show();
  Pump();
  auto Img = RenderControl(Form);
  auto BackIn = [&](TControl* C) {
    return Count(Img.get(), C, TRect(0, 0, C->Width(), C->Height()), [&](TColor K) { return K == Back; });
  };
  // Behind the transparent buttons the form's colour shows; the opaque
  // navigator covers it with its own.
  EXPECT_GT(BackIn(Nav), Nav->Width() * Nav->Height() / 2);
  EXPECT_EQ(BackIn(Opaque), 0);
}

}  // namespace
