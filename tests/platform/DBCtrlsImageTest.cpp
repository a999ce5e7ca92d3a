// The data-aware image, the navigator, and a form of data-aware controls
// rendered as a whole.
#include "DBCtrlsTestSupport.h"

using namespace dbctltest;

namespace {

// Drives the fixture's dataset and checks what the image, the navigator and a complete form make
// of it. One-colour bitmaps from here are assigned to the Photo field, and the rendered controls
// are then probed pixel by pixel for those colours. The navigator tests click the buttons with the
// mouse and compare a string of enabled flags, the dataset's state and a log of the navigator's
// events. Both fixtures call the base SetUp first, because the form, the dataset and its source
// come from there.
std::unique_ptr<TBitmap> Solid(Integer W, Integer H, TColor Color) {
  auto B = std::make_unique<TBitmap>(W, H);
  B->Canvas()->Brush()->SetColor(Color);
  B->Canvas()->FillRect(TRect(0, 0, W, H));
  return B;
}

class DBImageTest : public DBControlsFixture {
 protected:
  // Leaves the dataset on the first record with a red 8 by 6 picture, while the second has none.
  // The tests rely on both.
  void SetUp() override {
    DBControlsFixture::SetUp();
    Image = Add<TDBImage>(10, 10, 60, 50, "Photo");
    Fill();
    DS->Edit();
    auto Red = Solid(8, 6, clRed);
    DS->FieldByName("Photo")->Assign(Red.get());
    DS->Post();
  }
  // RecNo counts from 1, so Corrupt(2) moves one record on from the first. The text begins with
  // BM, the mark of a bitmap file, but what follows is no bitmap. The dataset stays on the damaged
  // record afterwards.
  void Corrupt(Integer RecNo) {
    DS->First();
    DS->MoveBy(RecNo - 1);
    DS->Edit();
    static_cast<TBlobField*>(DS->FieldByName("Photo"))->SetAsString("BM not a bitmap at all");
    DS->Post();
  }
  // The point (30, 25) is the middle of the 60 by 50 image. ColorToRGB is needed on both sides of
  // a comparison, as clWindow is a system colour and not an RGB value.
  TColor Center() {
    auto B = RenderControl(Image);
    return ColorToRGB(B->Canvas()->GetPixel(30, 25));
  }
  TDBImage* Image = nullptr;
};

TEST_F(DBImageTest, ShowsThePictureOfTheBlobCentred) {
  ASSERT_NE(Image->Picture()->GetGraphic(), nullptr);
  EXPECT_EQ(Image->Picture()->Width(), 8);
  EXPECT_TRUE(Image->PictureLoaded());
  EXPECT_EQ(Center(), ColorToRGB(clRed));
  auto B = RenderControl(Image);
  // Centred, the picture covers about x 26 to 34 and y 22 to 28, so (5, 5) shows the background.
  // Stretched, it reaches that point too.
  EXPECT_EQ(ColorToRGB(B->Canvas()->GetPixel(5, 5)), ColorToRGB(clWindow));
  Image->SetStretch(true);
  B = RenderControl(Image);
  EXPECT_EQ(ColorToRGB(B->Canvas()->GetPixel(5, 5)), ColorToRGB(clRed));
  DS->Next();
  EXPECT_EQ(Image->Picture()->GetGraphic(), nullptr);
  EXPECT_EQ(Center(), ColorToRGB(clWindow));
  // its link is reached through the message
  auto* Link = reinterpret_cast<TFieldDataLink*>(Image->Perform(CM_GETDATALINK));
  ASSERT_NE(Link, nullptr);
  EXPECT_EQ(Link->Field(), DS->FieldByName("Photo"));
}

TEST_F(DBImageTest, ADamagedBlobShowsNoPictureAndLoadingItRaises) {
  // The image follows the dataset to the damaged record. With automatic display the failure does
  // not surface as an exception but is kept in LoadError, until a good record clears it.
  Corrupt(2);
  EXPECT_EQ(Image->Picture()->GetGraphic(), nullptr);
  EXPECT_FALSE(Image->LoadError().empty());
  DS->First();
  EXPECT_EQ(Center(), ColorToRGB(clRed));
  EXPECT_TRUE(Image->LoadError().empty());
  // without AutoDisplay the picture waits for LoadPicture, which reports the damage
  Image->SetAutoDisplay(false);
  DS->Next();
  EXPECT_FALSE(Image->PictureLoaded());
  EXPECT_THROW(Image->LoadPicture(), EInvalidGraphic);
  EXPECT_EQ(Image->Picture()->GetGraphic(), nullptr);
  DS->First();
  // AutoDisplay is still off, so coming back to the good record is not enough and the picture has
  // to be asked for.
  Image->LoadPicture();
  EXPECT_EQ(Image->Picture()->Width(), 8);
}

TEST_F(DBImageTest, ClipboardCopyPasteAndCutGoThroughTheRecord) {
  Focus(Image);
  Press('C', false, true);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
  DS->Next();
  Focus(Image);
  // Pasting into the second record, which has no picture, puts the dataset into edit mode by
  // itself. The picture is stored by the Post that follows.
  Press('V', false, true);
  EXPECT_EQ(StateName(), "Edit");
  EXPECT_EQ(Image->Picture()->Width(), 8);
  DS->Post();
  EXPECT_EQ(Center(), ColorToRGB(clRed));
  EXPECT_FALSE(DS->FieldByName("Photo")->IsNull());
  // Delete cuts the picture; Escape brings the record's picture back
  Press(VK_DELETE);
  EXPECT_EQ(Image->Picture()->GetGraphic(), nullptr);
  Press(VK_ESCAPE);
  EXPECT_EQ(Image->Picture()->Width(), 8);
  // This time the cut is posted instead of undone, and the stored field becomes null.
  Press(VK_DELETE);
  DS->Post();
  EXPECT_TRUE(DS->FieldByName("Photo")->IsNull());
  // a read-only dataset takes no picture
  DS->ReadOnly = true;
  // The clipboard still holds a picture from the steps above, so it is the read-only dataset that
  // makes the paste do nothing.
  Press('V', false, true);
  EXPECT_EQ(Image->Picture()->GetGraphic(), nullptr);
  EXPECT_EQ(StateName(), "Browse");
}

// ---------------------------------------------------------------------------
// TDBNavigator
// ---------------------------------------------------------------------------
class DBNavigatorTest : public DBControlsFixture {
 protected:
  // The dataset is not filled here, so that a test can look at the buttons before there is any
  // data. Both events write to one log, which shows their order.
  void SetUp() override {
    DBControlsFixture::SetUp();
    Nav = new TDBNavigator(Form);
    Nav->SetParent(Form);
    Nav->SetBounds(10, 10, 250, 25);
    Nav->SetDataSource(Source);
    Nav->BeforeAction = [this](TObject*, TNavigateBtn B) { Log.Add("Before:" + String(ButtonName(B))); };
    Nav->OnClick = [this](TObject*, TNavigateBtn B) { Log.Add("Click:" + String(ButtonName(B))); };
  }
  // The button value is the index, so the names must stay in the order of TNavigateBtn.
  static const char* ButtonName(TNavigateBtn B) {
    static const char* const Names[] = {"First", "Prior", "Next", "Last", "Insert",
                                        "Delete", "Edit", "Post", "Cancel", "Refresh"};
    return Names[B];
  }
  // One digit for each button from First to Refresh. "0011111001" is the first record while
  // browsing: First and Prior are off, and so are Post and Cancel.
  String Enabled() {
    String S;
    for (Integer I = nbFirst; I <= nbRefresh; ++I) S += Nav->Buttons(TNavigateBtn(I))->GetEnabled() ? "1" : "0";
    return S;
  }
  // Sends a mouse click to the middle of the button, so a disabled button is tried the way a user
  // would try it.
  void ClickButton(TNavigateBtn B) {
    TNavButton* Btn = Nav->Buttons(B);
    Click(Btn, Btn->Width() / 2, Btn->Height() / 2);
  }
  TDBNavigator* Nav = nullptr;
};

TEST_F(DBNavigatorTest, ButtonsFollowThePositionAndState) {
  //                 F P N L I D E P C R
  EXPECT_EQ(Enabled(), "0000000000");
  Fill();
  EXPECT_EQ(Enabled(), "0011111001");
  DS->Next();
  EXPECT_EQ(Enabled(), "1111111001");
  DS->Last();
  EXPECT_EQ(Enabled(), "1100111001");
  DS->Edit();
  // Editing on the last record turns Edit off and Post and Cancel on, while Next and Last stay
  // off.
  EXPECT_EQ(Enabled(), "1100110111");
  DS->Cancel();
  DS->Close();
  EXPECT_EQ(Enabled(), "0000000000");
  DS->ReadOnly = true;
  DS->Open();
  DS->Last();
  // A read-only dataset leaves just the moves that are possible, and here Refresh is off as well.
  EXPECT_EQ(Enabled(), "1100000000");
  Nav->SetEnabled(false);
  EXPECT_EQ(Enabled(), "0000000000");
  Nav->SetEnabled(true);
  // Enabling the navigator again works the flags out from the dataset and does not simply turn all
  // ten on.
  EXPECT_EQ(Enabled(), "1100000000");
}

TEST_F(DBNavigatorTest, ClicksRunTheButtonsActions) {
  Fill();
  Form->Show();
  ClickButton(nbNext);
  EXPECT_EQ(Value("Name"), "Bob");
  ClickButton(nbLast);
  EXPECT_EQ(Value("Name"), "Cy");
  ClickButton(nbFirst);
  EXPECT_EQ(Value("Name"), "Ann");
  EXPECT_EQ(Log.Text(), "Before:Next Click:Next Before:Last Click:Last Before:First Click:First");
  ClickButton(nbInsert);
  EXPECT_EQ(StateName(), "Insert");
  DS->FieldByName("ID")->SetAsInteger(7);
  DS->FieldByName("Name")->SetAsString("Di");
  ClickButton(nbPost);
  EXPECT_EQ(StateName(), "Browse");
  EXPECT_EQ(DS->StoredCount(), 4);
  ClickButton(nbEdit);
  EXPECT_EQ(StateName(), "Edit");
  ClickButton(nbCancel);
  EXPECT_EQ(StateName(), "Browse");
  // a disabled button does nothing
  DS->First();
  Log.Clear();
  ClickButton(nbPrior);
  // The empty log shows that not even BeforeAction ran.
  EXPECT_EQ(Log.Text(), "");
}

TEST_F(DBNavigatorTest, DeleteAsksFirstUnlessConfirmDeleteIsOff) {
  Fill();
  Form->Show();
  ClearShownDialogs();
  // The answer has to be queued before the click, because the question is asked and answered while
  // the click is being handled.
  QueueMessageAnswer(mrCancel);
  ClickButton(nbDelete);
  ASSERT_EQ(ShownDialogs().size(), 1u);
  EXPECT_EQ(ShownDialogs()[0].Text, "Delete record?");
  EXPECT_EQ(ShownDialogs()[0].DlgType, mtConfirmation);
  EXPECT_EQ(DS->StoredCount(), 3);
  // BeforeAction comes before the question and OnClick after the action, so a refused delete logs
  // the first alone.
  EXPECT_EQ(Log.Text(), "Before:Delete");
  QueueMessageAnswer(mrOk);
  ClickButton(nbDelete);
  EXPECT_EQ(DS->StoredCount(), 2);
  EXPECT_EQ(Value("Name"), "Bob");
  Nav->SetConfirmDelete(false);
  ClickButton(nbDelete);
  EXPECT_EQ(DS->StoredCount(), 1);
  // Three deletes were clicked but two asked. The count went 3, 3, 2, 1.
  EXPECT_EQ(ShownDialogs().size(), 2u);
}

TEST_F(DBNavigatorTest, VisibleButtonsShareTheWidthAndHintsHaveDefaults) {
  Nav->SetVisibleButtons(TButtonSet{nbPrior, nbNext});
  EXPECT_FALSE(Nav->Buttons(nbFirst)->GetVisible());
  EXPECT_EQ(Nav->Buttons(nbPrior)->Left(), 0);
  // Two visible buttons share the width of 250, which gives 125 each.
  EXPECT_EQ(Nav->Buttons(nbPrior)->Width(), 125);
  EXPECT_EQ(Nav->Buttons(nbNext)->Left(), 125);
  EXPECT_EQ(Nav->Buttons(nbNext)->Hint(), "Next record");
  EXPECT_EQ(Nav->Buttons(nbRefresh)->Hint(), "Refresh data");
  // Lines match buttons by position. The empty first line leaves First with its default hint, and
  // the second gives Prior "Back".
  Nav->Hints()->SetText("\nBack\n");
  EXPECT_EQ(Nav->Buttons(nbPrior)->Hint(), "Back");
  EXPECT_EQ(Nav->Buttons(nbFirst)->Hint(), "First record");
  Nav->SetFlat(true);
  EXPECT_TRUE(Nav->Buttons(nbLast)->Flat());
}

// ---------------------------------------------------------------------------
// A rendered form
// ---------------------------------------------------------------------------
TEST_F(DBControlsFixture, AFormOfDataAwareControlsRendersTheRecord) {
  auto* Nav = new TDBNavigator(Form);
  Nav->SetParent(Form);
  Nav->SetBounds(10, 10, 250, 25);
  Nav->SetDataSource(Source);
  auto* Edit = Add<TDBEdit>(10, 45, 150, 21, "Name");
  auto* Box = Add<TDBCheckBox>(10, 75, 100, 17, "Active");
  Box->SetCaption("Active");
  auto* Image = Add<TDBImage>(200, 45, 60, 50, "Photo");
  Fill();
  DS->Edit();
  auto Blue = Solid(20, 20, clBlue);
  DS->FieldByName("Photo")->Assign(Blue.get());
  DS->Post();
  DS->First();
  Form->Show();
  auto Img = RenderControl(Form);
  TRect FR;
  GetWindowRect(Form->Handle(), FR);
  // Goes from client to screen coordinates, then subtracts the window's corner, because the
  // rendered bitmap starts at the corner of the form's window and not of its client area.
  auto Px = [&](TControl* C, Integer X, Integer Y) {
    TPoint P = C->ClientToScreen(TPoint(X, Y));
    return ColorToRGB(Img->Canvas()->GetPixel(P.X - FR.Left, P.Y - FR.Top));
  };
  // Counts pixels whose red, green and blue add up to less than 200. Black counts with 0, while a
  // middle grey of 128 in each adds up to 384 and does not.
  auto Dark = [&](TControl* C, TRect R) {
    Integer N = 0;
    for (Integer Y = R.Top; Y < R.Bottom; ++Y)
      for (Integer X = R.Left; X < R.Right; ++X) {
        TColor P = Px(C, X, Y);
        if (GetRValue(P) + GetGValue(P) + GetBValue(P) < 200) ++N;
      }
    return N;
  };
  // the picture, centred in the image
  EXPECT_EQ(Px(Image, 30, 25), ColorToRGB(clBlue));
  EXPECT_EQ(Px(Image, 5, 5), ColorToRGB(clWindow));
  // the field's text in the edit, the check mark in the box
  EXPECT_GT(Dark(Edit, TRect(3, 3, 40, 18)), 5);
  // The name is short, so the right part of the edit must hold no dark pixel. The rectangles start
  // 3 pixels in to keep clear of the border.
  EXPECT_EQ(Dark(Edit, TRect(80, 3, 145, 18)), 0);
  EXPECT_GT(Dark(Box, TRect(2, 3, 12, 14)), 5);
  // on the first record the first two buttons are grey, the next ones black
  TNavButton* First = Nav->Buttons(nbFirst);
  TNavButton* Next = Nav->Buttons(nbNext);
  // Ten buttons in 250 pixels are 25 wide, so this spans x 7 to 18 around the middle and leaves
  // the button's edges out of the count.
  TRect Glyph(First->Width() / 2 - 5, 6, First->Width() / 2 + 6, 19);
  EXPECT_EQ(Dark(First, Glyph), 0);
  EXPECT_GT(Dark(Next, Glyph), 10);
}

}  // namespace
