// The flat look and the button pictures (image lists, several glyphs) of
// the data-aware edits with a button, set by a form file and seen in the
// rendered picture.
#include "Classes.Streaming.h"
#include "FieldCtrlsTestSupport.h"
#include "ImgList.h"
#include "KxDBControls.h"
#include "KxDBDatePickerEdit.h"
#include "TypInfo.h"

using namespace vcl;
using namespace kx;
using namespace fieldtest;

namespace {

const char* const EditLookForm =
    "object Host: TForm\n"
    "  Left = 100\n"
    "  Top = 100\n"
    "  Width = 400\n"
    "  Height = 300\n"
    "  object Images1: TImageList\n"
    "    Width = 12\n"
    "    Height = 12\n"
    "  end\n"
    "  object Sunken: TKxDBComboEdit\n"
    "    Left = 10\n"
    "    Top = 10\n"
    "    Width = 150\n"
    "    Height = 24\n"
    "  end\n"
    "  object Flat1: TKxDBComboEdit\n"
    "    Left = 10\n"
    "    Top = 50\n"
    "    Width = 150\n"
    "    Height = 24\n"
    "    Flat = True\n"
    "    Images = Images1\n"
    "    ImageIndex = 0\n"
    "  end\n"
    "  object Glyphs: TKxDBDateEdit\n"
    "    Left = 10\n"
    "    Top = 90\n"
    "    Width = 150\n"
    "    Height = 24\n"
    "    ImageKind = ikCustom\n"
    "    NumGlyphs = 2\n"
    "  end\n"
    "  object Picker: TKxDBDatePickerEdit\n"
    "    Left = 10\n"
    "    Top = 130\n"
    "    Width = 150\n"
    "    Height = 24\n"
    "    Flat = True\n"
    "  end\n"
    "end\n";

class DBEditLookTest : public FieldFixture {
 protected:
  void SetUp() override {
    FieldFixture::SetUp();
    RegisterClasses({TImageList::StaticClass(), TKxDBComboEdit::StaticClass(), TKxDBDateEdit::StaticClass(),
                     TKxDBDatePickerEdit::StaticClass()});
    TStringStream S(EditLookForm);
    TMemoryStream Bin;
    ObjectTextToBinary(&S, &Bin);
    Bin.SetPosition(0);
    Host.reset(CreateNewForm<TForm>(nullptr));
    Bin.ReadComponent(Host.get());
    Images = static_cast<TImageList*>(Host->FindComponent("Images1"));
    TBitmap Red(12, 12);
    Red.Canvas()->Brush()->SetColor(clRed);
    Red.Canvas()->FillRect(TRect(0, 0, 12, 12));
    Images->Add(&Red, nullptr);
    // Two glyphs side by side: green for up, blue for disabled.
    TBitmap Two(24, 12);
    Two.Canvas()->Brush()->SetColor(clLime);
    Two.Canvas()->FillRect(TRect(0, 0, 12, 12));
    Two.Canvas()->Brush()->SetColor(clBlue);
    Two.Canvas()->FillRect(TRect(12, 0, 24, 12));
    // The bottom-left pixel names the glyph's transparent colour.
    Two.Canvas()->SetPixel(0, 11, clFuchsia);
    Edit("Glyphs")->SetGlyph(&Two);
    Host->Show();
    Pump();
  }
  void TearDown() override {
    Host.reset();
    Pump();
    FieldFixture::TearDown();
  }
  TKxCustomComboEdit* Edit(const char* Name) { return static_cast<TKxCustomComboEdit*>(Host->FindComponent(Name)); }
  TColor PixelOf(TBitmap* Img, TControl* C, Integer X, Integer Y) {
    TPoint P = C->ClientToScreen(TPoint(X, Y));
    return ColorToRGB(Img->Canvas()->GetPixel(P.X - Host->Left(), P.Y - Host->Top()));
  }
  // Whether the button of an edit shows a pixel close to Colour.
  bool ButtonShows(TBitmap* Img, TKxCustomComboEdit* E, TColor Colour) {
    TRect B = E->ButtonRect();
    for (Integer Y = B.Top; Y < B.Bottom; ++Y)
      for (Integer X = B.Left; X < B.Right; ++X) {
        TColor P = PixelOf(Img, E, X, Y);
        bool Near = true;
        for (Integer Shift : {0, 8, 16})
          Near = Near && std::abs(Integer((P >> Shift) & 0xFF) - Integer((ColorToRGB(Colour) >> Shift) & 0xFF)) < 40;
        if (Near) return true;
      }
    return false;
  }
  std::unique_ptr<TForm> Host;
  TImageList* Images = nullptr;
};

TEST_F(DBEditLookTest, FlatEditsDrawOneBorderLineWhereSunkenOnesDrawTwo) {
  auto Img = RenderControl(Host.get());
  for (const char* Name : {"Sunken", "Flat1", "Picker"}) {
    SCOPED_TRACE(Name);
    auto* E = Edit(Name);
    bool Flat = String(Name) != "Sunken";
    EXPECT_EQ(E->GetFlat(), Flat);
    // The outer line is drawn either way; the second line is the window
    // colour only when flat.
    Integer Mid = E->ClientHeight() / 2;
    EXPECT_LT(Luma(PixelOf(Img.get(), E, 0, Mid)), 200);
    if (Flat) {
      EXPECT_GT(Luma(PixelOf(Img.get(), E, 1, Mid)), 200);
    } else {
      EXPECT_LT(Luma(PixelOf(Img.get(), E, 1, Mid)), 100);
    }
  }
  // Written back as read: Flat only where it is the edit's own.
  TMemoryStream Bin, Text;
  Bin.WriteComponent(Host.get());
  Bin.SetPosition(0);
  ObjectBinaryToText(&Bin, &Text);
  String Out(static_cast<const char*>(Text.Memory()), size_t(Text.Size()));
  size_t Sunken = Out.find("object Sunken"), Flat = Out.find("object Flat1");
  ASSERT_NE(Flat, String::npos);
  EXPECT_EQ(Out.substr(Sunken, Flat - Sunken).find("Flat"), String::npos);
  EXPECT_NE(Out.find("Flat = True", Flat), String::npos);
  EXPECT_NE(Out.find("ParentFlat = False", Flat), String::npos);
}

TEST_F(DBEditLookTest, ButtonsShowTheirImageListImageOrTheGlyphOfTheirState) {
  auto Img = RenderControl(Host.get());
  EXPECT_TRUE(ButtonShows(Img.get(), Edit("Flat1"), clRed));
  EXPECT_FALSE(ButtonShows(Img.get(), Edit("Sunken"), clRed));
  EXPECT_TRUE(ButtonShows(Img.get(), Edit("Glyphs"), clLime));
  EXPECT_FALSE(ButtonShows(Img.get(), Edit("Glyphs"), clBlue));

  Edit("Glyphs")->SetEnabled(false);
  Img = RenderControl(Host.get());
  EXPECT_TRUE(ButtonShows(Img.get(), Edit("Glyphs"), clBlue));
  EXPECT_FALSE(ButtonShows(Img.get(), Edit("Glyphs"), clLime));

  // An index beyond the list falls back to the default picture; a freed
  // list is let go.
  SetOrdProp(Edit("Flat1"), "ImageIndex", 5);
  Img = RenderControl(Host.get());
  EXPECT_FALSE(ButtonShows(Img.get(), Edit("Flat1"), clRed));
  SetOrdProp(Edit("Flat1"), "ImageIndex", 0);
  delete Images;
  EXPECT_EQ(GetObjectProp(Edit("Flat1"), "Images"), nullptr);
  Img = RenderControl(Host.get());
  EXPECT_FALSE(ButtonShows(Img.get(), Edit("Flat1"), clRed));

  for (Integer Bad : {0, 5, -1}) EXPECT_THROW(SetOrdProp(Edit("Glyphs"), "NumGlyphs", Bad), EInvalidOperation);
  EXPECT_EQ(GetOrdProp(Edit("Glyphs"), "NumGlyphs"), 2);
}

}  // namespace
