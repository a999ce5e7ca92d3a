// Pictures and glyphs in form files: the binary Data property (the class
// name, then the graphic's stream), the hexadecimal form of earlier files,
// and the bitmap settings written beside the image.
#include <gtest/gtest.h>

#include <memory>

#include "FormTextSupport.h"
#include "TypInfo.h"
#include "vcl/Buttons.h"
#include "vcl/ExtCtrls.h"

using namespace vcl;
using namespace formtext;

namespace {

// Gives each test a form named Values that holds one TImage. The tests fill the image, write the
// form out and read it back into a second form.
class GraphicFormData : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reading a form back creates its components by class name, so both classes must be known
    // first.
    RegisterClasses({TImage::StaticClass(), TSpeedButton::StaticClass()});
    Form.reset(CreateNewForm<TForm>(nullptr));
    Form->SetName("Values");
    Image = new TImage(Form.get());
    Image->SetName("Image");
    Image->SetParent(Form.get());
  }
  // The form owns the image, so Image is a plain pointer that is valid only while Form lives.
  std::unique_ptr<TForm> Form;
  TImage* Image = nullptr;
};

// One red pixel off the edges of a white 5 by 3 picture: a flipped, shifted or lost image shows at
// (1, 1).
void PaintSample(TBitmap* B) {
  B->SetSize(5, 3);
  B->Canvas()->Brush()->SetColor(clWhite);
  B->Canvas()->FillRect(TRect(0, 0, 5, 3));
  B->Canvas()->SetPixel(1, 1, clRed);
}

// Returns null when the picture holds no graphic or one that is not a bitmap. The form must
// contain a component named Image, since the result of FindComponent is used unchecked.
TBitmap* PictureOf(TForm* F) {
  auto* G = static_cast<TImage*>(F->FindComponent("Image"))->Picture()->GetGraphic();
  return dynamic_cast<TBitmap*>(G);
}

TEST_F(GraphicFormData, PicturesAreWrittenAsBinaryDataAndEarlierHexDataStillRead) {
  TBitmap Sample;
  PaintSample(&Sample);
  Image->Picture()->Assign(&Sample);
  const String Text = TextOf(Form.get());
  // Binary data: a short string "TBitmap" (length 7), then a BMP file.
  const size_t At = Text.find("Picture.Data = {");
  ASSERT_NE(At, String::npos) << Text;
  // The searched text is 16 characters long, so the scan starts right after the brace and skips
  // the line break and indentation before the digits.
  const size_t Digits = Text.find_first_not_of(" \n", At + 16);
  // Twenty digits are ten bytes: 07 for the length, seven for the letters of TBitmap, and 42 4D,
  // the BM that opens a BMP file.
  EXPECT_EQ(Text.substr(Digits, 20), "07544269746D6170424D") << Text;
  auto BackForm = ReadForm(Text);
  TBitmap* Back = PictureOf(BackForm.get());
  ASSERT_NE(Back, nullptr);
  EXPECT_EQ(ColorToRGB(Back->Canvas()->GetPixel(1, 1)), ColorToRGB(clRed));

  // The earlier form: a string of the class name, a colon and hex digits.
  TMemoryStream Bmp;
  Sample.SaveToStream(&Bmp);
  const String Hex = BinToHex(String(static_cast<const char*>(Bmp.Memory()), size_t(Bmp.Size())));
  auto Old = ReadForm("object Values: TForm\n  object Image: TImage\n    Picture.Data = 'TBitmap:" + Hex +
                      "'\n  end\nend\n");
  ASSERT_NE(PictureOf(Old.get()), nullptr);
  EXPECT_EQ(ColorToRGB(PictureOf(Old.get())->Canvas()->GetPixel(1, 1)), ColorToRGB(clRed));
}

TEST_F(GraphicFormData, DamagedBinaryDataRaiseAndNameTheProperty) {
  // Data is the hexadecimal text put into the form. In the second case, 09 announces a name of
  // nine characters but only four follow.
  const struct {
    const char* Data;
    const char* Says;
  } Cases[] = {
      {"{}", "name a graphic class"},               // not even the name's length
      {"{0954426974}", ""},                         // the name cut short
      {"{03466F6F424D}", "unknown graphic class"},  // "Foo"
      {"{07544269746D6170424D00}", ""},             // a bitmap cut short
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Data);
    try {
      ReadForm(String("object Values: TForm\n  object Image: TImage\n    Picture.Data = ") + C.Data +
               "\n  end\nend\n");
      // Reached only if ReadForm returns. It records the failure without leaving the loop, so the
      // remaining cases still run.
      ADD_FAILURE() << "damaged data were read";
    } catch (Exception& E) {
      // The path to the property must be in the message, so a user can find the damaged place in a
      // form file.
      EXPECT_NE(E.Message().find("Image.Picture.Data"), String::npos) << E.Message();
      EXPECT_NE(E.Message().find(C.Says), String::npos) << E.Message();
    }
  }
}

TEST_F(GraphicFormData, BitmapSettingsComeBackBesideTheImage) {
  auto* Speed = new TSpeedButton(Form.get());
  Speed->SetName("Speed");
  Speed->SetParent(Form.get());
  const struct {
    TPixelFormat Format;
    TTransparentMode Mode;
    TColor Color;
    bool Transparent;
  } Cases[] = {
      {pf8bit, tmFixed, clRed, true},
      {pf24bit, tmAuto, clDefault, true},
      {pfDevice, tmFixed, clWhite, false},
      {pf1bit, tmAuto, clDefault, false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(int(C.Format));
    for (TBitmap* B : {Image->Picture()->Bitmap(), Speed->GetGlyph()}) {
      PaintSample(B);
      B->SetPixelFormat(C.Format);
      B->SetTransparentMode(C.Mode);
      // Setting a transparent colour also switches the mode to tmFixed, so doing it for the tmAuto
      // cases would spoil the mode just set.
      if (C.Mode == tmFixed) B->SetTransparentColor(C.Color);
      B->SetTransparent(C.Transparent);
    }
    for (bool AsText : {true, false}) {
      std::unique_ptr<TForm> Back;
      if (AsText) {
        Back = ReadForm(TextOf(Form.get()));
      } else {
        TMemoryStream S;
        S.WriteComponent(Form.get());
        // Writing leaves the position at the end; without the reset there would be nothing to
        // read.
        S.SetPosition(0);
        Back.reset(CreateNewForm<TForm>(nullptr));
        S.ReadComponent(Back.get());
      }
      for (TBitmap* B : {PictureOf(Back.get()), static_cast<TSpeedButton*>(Back->FindComponent("Speed"))->GetGlyph()}) {
        ASSERT_NE(B, nullptr);
        EXPECT_EQ(B->GetPixelFormat(), C.Format);
        EXPECT_EQ(B->GetTransparentMode(), C.Mode);
        // Compared with the source bitmap and not with C.Color, because in tmAuto the colour is
        // derived from the picture.
        EXPECT_EQ(B->GetTransparentColor(), Image->Picture()->Bitmap()->GetTransparentColor());
        EXPECT_EQ(B->GetTransparent(), C.Transparent);
        EXPECT_EQ(B->Width(), 5);
      }
    }
  }
}

}  // namespace
