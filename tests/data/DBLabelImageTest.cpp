// The field markup label, the data-aware image with its signature registry,
// and a form of the data-aware controls rendered and checked at telling
// pixels.
#include <cstdio>

#include "FieldCtrlsTestSupport.h"
#include "KxDBFieldCtrlsConst.h"
#include "KxDBHTLabel.h"
#include "KxDBImage.h"
#include "KxDBProgressBar.h"
#include "KxDBRichEdit.h"
#include "KxDBSpinEdit.h"
#include "gfx/GIFImg.h"
#include "gfx/Jpeg.h"
#include "vcl/Grids.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace kx;
using namespace fieldtest;

namespace {

// ---------------------------------------------------------------------------
// Markup label
// ---------------------------------------------------------------------------
class DBHTLabelTest : public FieldFixture {};

// The mask is kept and expanded again whenever source, record or content changes, so no step here
// touches the label itself. Without an open dataset a tag shows its field name in parentheses; the
// double ones around Qty are the mask's own pair plus that placeholder.
TEST_F(DBHTLabelTest, TagsBecomeLabelsAndValuesOfTheCurrentRecord) {
  auto* L = Add<TKxDBHTLabel>(10, 10);
  L->SetMask("<b><FIELDLABEL=\"Name\"></b>: <FIELD=\"Name\"> (<FIELD=\"Qty\">)");
  EXPECT_EQ(L->GetText(), "<b>(Name)</b>: (Name) ((Qty))");  // no source yet
  L->SetDataSource(Source);
  EXPECT_EQ(L->GetText(), "<b>Customer</b>: Adams (5)");
  EXPECT_EQ(L->PlainText(), "Customer: Adams (5)");
  Table->Next();
  EXPECT_EQ(L->GetText(), "<b>Customer</b>: Baker (12)");
  Table->Edit();
  Fld("Name")->SetAsString("Booker");
  Table->Post();
  EXPECT_EQ(L->GetText(), "<b>Customer</b>: Booker (12)");
  Table->Close();
  EXPECT_EQ(L->GetText(), "<b>(Name)</b>: (Name) ((Qty))");
}

// An unknown field yields its name in parentheses, just as a missing dataset does, and an unquoted
// one yields an empty name. Adjacent tags are replaced separately: ID is 1 in the current record,
// so two of them give "11".
TEST_F(DBHTLabelTest, TemplateEdgeCases) {
  struct Case {
    const char* Mask;
    const char* Shown;
  };
  const Case Cases[] = {
      {"<field=\"Name\"> stays", "<field=\"Name\"> stays"},  // tags are written in capitals
      {"<FIELD=\"Nme\">", "(Nme)"},
      {"a <FIELD=\"Name\" and the rest", "a Adams"},  // no closing '>' takes the rest
      {"<FIELD=Name>!", "()!"},                         // no quotes, no name
      {"<FIELD=\"ID\"><FIELD=\"ID\">", "11"},
  };
  for (const Case& C : Cases) EXPECT_EQ(TKxDBHTLabel::ReplaceFieldTags(C.Mask, Table.get()), C.Shown) << C.Mask;
}

TEST_F(DBHTLabelTest, AutoSizeIsRefusedInsideAGridAndTheSourceCanGo) {
  auto* L = Add<TKxDBHTLabel>(10, 10);
  L->SetAutoSize(false);
  L->SetDataSource(Source);
  L->SetMask("<FIELD=\"Name\">");
  // The message returns the control's data link as an integer, which is how a grid gets at it.
  // Fixing the link's source marks the control as living inside a grid.
  auto* Link = reinterpret_cast<TFieldDataLink*>(L->Perform(CM_GETDATALINK, 0, 0));
  ASSERT_NE(Link, nullptr);
  Link->SetDataSourceFixed(true);
  // The failed call must not leave the property half set, so AutoSize is read back afterwards.
  EXPECT_THROW(L->SetAutoSize(true), EDatabaseError);
  EXPECT_FALSE(L->GetAutoSize());
  Link->SetDataSourceFixed(false);
  L->SetAutoSize(true);
  EXPECT_TRUE(L->GetAutoSize());
  delete Source;
  // Cleared so that the fixture does not keep a pointer to the deleted source. The label has to
  // drop its own reference and fall back to the placeholder.
  Source = nullptr;
  EXPECT_EQ(L->GetDataSource(), nullptr);
  EXPECT_EQ(L->GetText(), "(Name)");
}

// ---------------------------------------------------------------------------
// Signature registry and image
// ---------------------------------------------------------------------------
String StreamBytes(TGraphic* G) {
  TMemoryStream M;
  G->SaveToStream(&M);
  String S(size_t(M.Size()), '\0');
  // Saving left the position at the end, and reading starts from the current one.
  M.SetPosition(0);
  M.ReadBuffer(S.data(), Integer(S.size()));
  return S;
}

std::unique_ptr<TBitmap> Solid(Integer W, Integer H, TColor C) {
  auto B = std::make_unique<TBitmap>(W, H);
  B->Canvas()->Brush()->SetColor(C);
  B->Canvas()->FillRect(TRect(0, 0, W, H));
  return B;
}

// A one-image icon file of W x H 32-bit pixels of one colour.
String IconFile(Integer W, Integer H, Cardinal Argb) {
  String S;
  auto Put16 = [&](Integer V) { S += char(V & 0xFF); S += char((V >> 8) & 0xFF); };
  auto Put32 = [&](Cardinal V) { for (int I = 0; I < 4; ++I) S += char((V >> (8 * I)) & 0xFF); };
  // Four bytes per pixel, and a one-bit mask whose rows are padded to 32 bits. For 2 x 2 that is
  // 16 bytes of pixels and 4 x 2 = 8 bytes of mask.
  const Integer Pixels = W * H * 4, Mask = ((W + 31) / 32) * 4 * H;
  Put16(0); Put16(1); Put16(1);
  // Width and height get one byte each, so an icon can be at most 256 pixels a side, where the
  // byte becomes 0.
  S += char(W); S += char(H); S += char(0); S += char(0);
  // The image size is header plus pixels plus mask, 40 + 16 + 8 = 64 for 2 x 2. The data begins at
  // 22, right after the 6-byte file header and one 16-byte directory entry.
  Put16(1); Put16(32); Put32(Cardinal(40 + Pixels + Mask)); Put32(22);
  // The height is doubled because the header counts the colour rows and the mask rows together.
  Put32(40); Put32(Cardinal(W)); Put32(Cardinal(H * 2)); Put16(1); Put16(32); Put32(0);
  Put32(Cardinal(Pixels + Mask)); Put32(0); Put32(0); Put32(0); Put32(0);
  for (Integer I = 0; I < W * H; ++I) Put32(Argb);
  S += String(size_t(Mask), '\0');
  return S;
}

TGraphicClass ClassOf(const String& Bytes) {
  TStringStream S(Bytes);
  return GetGraphicClass(&S);
}

TEST(GraphicSignatureTest, BuiltInsRegistrationOrderAndBadEntries) {
  auto Bmp = Solid(4, 4, clRed);
  String Jpeg = StreamBytes([&] {
    // Static, because the lambda returns its address and StreamBytes uses the object after the
    // lambda has ended.
    static TJPEGImage J;
    J.Assign(Bmp.get());
    return &J;
  }());
  String Exif = Jpeg;
  // Bytes 6 to 9 of the saved file hold the JFIF identifier; overwriting them gives the other
  // common kind of JPEG start.
  Exif.replace(6, 4, "Exif");
  EXPECT_EQ(ClassOf(StreamBytes(Bmp.get())), TBitmap::StaticClass());
  EXPECT_EQ(ClassOf(IconFile(2, 2, 0xFF0000FF)), TIcon::StaticClass());
  EXPECT_EQ(ClassOf(Jpeg), TJPEGImage::StaticClass());
  EXPECT_EQ(ClassOf(Exif), TJPEGImage::StaticClass());
  EXPECT_EQ(ClassOf(String("\xD7\xCD\xC6\x9A", 4)), TMetafile::StaticClass());
  // GIF is not among the built-in entries; it is recognised further down, once it is registered.
  EXPECT_EQ(ClassOf("GIF89a"), nullptr);
  EXPECT_EQ(ClassOf(""), nullptr);
  EXPECT_EQ(ClassOf("xx"), nullptr);  // shorter than the JPEG patterns' reach

  // A later entry for the same pattern loses to the built-in one until that goes.
  RegisterGraphicSignature("BM", 0, TIcon::StaticClass());
  EXPECT_EQ(ClassOf("BMxxxx"), TBitmap::StaticClass());
  // Removing by class drops the bitmap entry and uncovers the later one for the same bytes. The
  // removal below goes by pattern and offset instead and takes that one away too.
  UnregisterGraphicSignature(TBitmap::StaticClass());
  EXPECT_EQ(ClassOf("BMxxxx"), TIcon::StaticClass());
  UnregisterGraphicSignature("BM", 0);
  EXPECT_EQ(ClassOf("BMxxxx"), nullptr);
  // The registry is shared by the whole program and not tied to this test, so the bitmap entry has
  // to return for the image tests that load bitmaps. This call also uses the byte list form of the
  // pattern.
  RegisterGraphicSignature({'B', 'M'}, 0, TBitmap::StaticClass());
  EXPECT_EQ(ClassOf("BMxxxx"), TBitmap::StaticClass());
  RegisterGraphicSignature({0x47, 0x49, 0x46}, 0, TGIFImage::StaticClass());
  EXPECT_EQ(ClassOf("GIF89a"), TGIFImage::StaticClass());
  // Takes the GIF entry out again, leaving the same kinds registered as at the start.
  UnregisterGraphicSignature({0x47, 0x49, 0x46}, 0);
  EXPECT_EQ(ClassOf("GIF89a"), nullptr);

  // An empty pattern, a negative offset and a missing class are refused with the same message.
  for (auto Bad : {std::make_tuple(String(), 0, TBitmap::StaticClass()), std::make_tuple(String("BM"), -1, TBitmap::StaticClass()),
                   std::make_tuple(String("BM"), 0, TGraphicClass(nullptr))}) {
    try {
      RegisterGraphicSignature(std::get<0>(Bad), std::get<1>(Bad), std::get<2>(Bad));
      ADD_FAILURE() << "registered a bad signature";
    } catch (Exception& E) {
      EXPECT_EQ(E.Message(), RsEBadGraphicSignature);
    }
  }
}

class DBImageTest : public FieldFixture {
 protected:
  void PutPic(const String& Bytes) {
    Table->Edit();
    Fld("Pic")->SetAsString(Bytes);
    Table->Post();
  }
  TKxDBImage* Image(const char* Field = "Pic") {
    auto* I = Bound<TKxDBImage>(Field, 10, 10, 120, 90);
    return I;
  }
};

// The class comes from the first bytes of the content, then from the picture's own recognition,
// and OnGetGraphicClass can set it. Showing a picture must leave the dataset in browse state.
TEST_F(DBImageTest, BlobsLoadByTheirSignatureAndTheEventMayChooseAnother) {
  auto Bmp = Solid(8, 6, clLime);
  TJPEGImage J;
  J.Assign(Bmp.get());
  String Exif = StreamBytes(&J);
  Exif.replace(6, 4, "Exif");
  PutPic(Exif);
  auto* I = Image();
  ASSERT_NE(I->Picture()->GetGraphic(), nullptr);
  EXPECT_TRUE(Is<TJPEGImage>(I->Picture()->GetGraphic()));
  EXPECT_EQ(I->Picture()->Width(), 8);
  EXPECT_EQ(Table->State(), dsBrowse);

  Table->Next();
  PutPic(IconFile(2, 2, 0xFF0000FF));
  EXPECT_TRUE(Is<TIcon>(I->Picture()->GetGraphic()));

  // Content with no signature falls back to the picture's own recognition.
  Table->Next();
  std::vector<String> Errors;
  I->OnPictureError = TKxPictureErrorEvent([&](TObject*, const String& M) { Errors.push_back(M); });
  PutPic("not a picture at all");
  EXPECT_EQ(I->Picture()->GetGraphic(), nullptr);
  EXPECT_FALSE(Errors.empty());
  I->OnGetGraphicClass = TKxGetGraphicClassEvent([&](TObject*, TMemoryStream* S, TGraphicClass& C) {
    // The event is given the content to look at, so the stream may not arrive empty.
    EXPECT_NE(S->Size(), 0);
    C = TBitmap::StaticClass();
  });
  PutPic(StreamBytes(Bmp.get()));
  EXPECT_TRUE(Is<TBitmap>(I->Picture()->GetGraphic()));
}

TEST_F(DBImageTest, DamagedBlobShowsEmptyWhileMovingAndRaisesWhenLoadedOnPurpose) {
  auto Good = Solid(10, 10, clBlue);
  // Thirty bytes keep the signature but end inside the bitmap's headers, so the class is
  // recognised and the loading itself fails.
  String Damaged = StreamBytes(Good.get()).substr(0, 30);
  Table->Edit();
  Fld("Pic")->SetAsString(StreamBytes(Good.get()));
  Table->Post();
  Table->Next();
  Table->Edit();
  Fld("Pic")->SetAsString(Damaged);
  Table->Post();
  // Back to the intact record before binding, so that moving on is the first meeting with the
  // damaged content.
  Table->First();
  auto* I = Image();
  std::vector<String> Errors;
  I->OnPictureError = TKxPictureErrorEvent([&](TObject*, const String& M) { Errors.push_back(M); });
  EXPECT_TRUE(I->PictureLoaded());
  // While moving, the failure goes to OnPictureError and the image empties; an exception here
  // would break off the move.
  EXPECT_NO_THROW(Table->Next());
  EXPECT_FALSE(I->PictureLoaded());
  EXPECT_EQ(I->Picture()->GetGraphic(), nullptr);
  EXPECT_EQ(Errors.size(), 1u);
  I->SetAutoDisplay(false);
  // A direct call has a caller who asked for the picture, so the same failure is raised. Neither
  // way alters the stored bytes.
  EXPECT_THROW(I->LoadPicture(), EInvalidGraphic);
  EXPECT_EQ(I->Picture()->GetGraphic(), nullptr);
  EXPECT_EQ(Fld("Pic")->GetAsString(), Damaged);
}

TEST_F(DBImageTest, ChangedPictureIsWrittenBackInItsOwnFormatAndLoadingAloneChangesNothing) {
  auto Bmp = Solid(6, 6, clRed);
  // Bytes the control would not write itself: a rewrite would show.
  const String Stored = StreamBytes(Bmp.get()) + String("\0trailer", 8);
  PutPic(Stored);
  auto* I = Image();
  I->SetAutoDisplay(false);
  // Leaving and returning with AutoDisplay off drops the picture loaded at binding, so the record
  // is current but nothing is shown yet.
  Table->Next();
  Table->Prior();
  EXPECT_FALSE(I->PictureLoaded());
  Table->Edit();
  Fld("Qty")->SetAsInteger(1);
  Focus(I);
  // Enter loads the picture in the middle of an edit. Taking that for a change would make Post
  // rewrite the field without the trailer.
  SimulateKeyPress(VK_RETURN);  // shown while the record is being edited
  Pump();
  EXPECT_TRUE(I->PictureLoaded());
  Table->Post();
  EXPECT_EQ(Fld("Pic")->GetAsString(), Stored);

  TJPEGImage J;
  J.Assign(Bmp.get());
  Table->Edit();
  // Assigning a picture does count as a change, and Post stores it as the JPEG it is and does not
  // convert it to the bitmap format held before.
  I->Picture()->Assign(&J);
  Table->Post();
  EXPECT_EQ(Fld("Pic")->GetAsString(), StreamBytes(&J));
  I->SetAutoDisplay(true);
  Table->Edit();
  // No graphic is stored as Null and not as an empty value.
  I->Picture()->SetGraphic(nullptr);
  Table->Post();
  EXPECT_TRUE(Fld("Pic")->IsNull());
}

TEST_F(DBImageTest, NonBlobFieldIsATypeMismatch) {
  auto* I = Image("Name");
  // Binding to a string field raises nothing; the mismatch shows when loading is asked for. The
  // message names the field by its display label, Customer, and gives the type that was expected.
  I->SetAutoDisplay(false);
  try {
    I->LoadPicture();
    ADD_FAILURE() << "a string field loaded as a picture";
  } catch (EDatabaseError& E) {
    EXPECT_NE(E.Message().find("'Customer'"), String::npos) << E.Message();
    EXPECT_NE(E.Message().find(FieldTypeNames[ftBlob]), String::npos) << E.Message();
  }
}

TEST_F(DBImageTest, DestinationRectangleAndAutoSize) {
  auto* I = Image();
  struct Case {
    bool Stretch, Proportional, Center;
    Integer W, H;
    TRect Want;
  };
  // The client area is 100 x 80. A 200 x 100 picture shrinks to width 100 and height 100 * 100 /
  // 200 = 50; centred, it leaves (80 - 50) / 2 = 15 above. A 100 x 400 one is bounded by the
  // height, giving width 80 * 100 / 400 = 20. Proportional alone shrinks but does not enlarge;
  // together with Stretch, 10 x 10 grows to 80 x 80.
  const Case Cases[] = {
      {false, false, false, 50, 40, TRect(0, 0, 50, 40)},
      {false, false, true, 50, 40, TRect(25, 20, 75, 60)},
      {false, true, false, 50, 40, TRect(0, 0, 50, 40)},     // smaller: own size
      {false, true, false, 200, 100, TRect(0, 0, 100, 50)},  // landscape, bounded by the width
      {false, true, false, 100, 400, TRect(0, 0, 20, 80)},   // portrait, bounded by the height
      {false, true, true, 200, 100, TRect(0, 15, 100, 65)},
      {true, false, false, 10, 10, TRect(0, 0, 100, 80)},
      {true, true, false, 10, 10, TRect(0, 0, 80, 80)},
  };
  for (const Case& C : Cases) {
    I->SetStretch(C.Stretch);
    I->SetProportional(C.Proportional);
    I->SetCenter(C.Center);
    EXPECT_EQ(I->DestRect(C.W, C.H, 100, 80), C.Want) << C.W << "x" << C.H;
  }
  auto Bmp = Solid(100, 50, clRed);
  PutPic(StreamBytes(Bmp.get()));
  // The picture and the single border fit exactly.
  I->SetAutoSize(true);
  I->Picture()->Assign(Bmp.get());
  // The border takes two pixels on each side: 100 + 4 and 50 + 4.
  EXPECT_EQ(I->Width(), 104);
  EXPECT_EQ(I->Height(), 54);
  // The zeros passed in must be replaced by the computed size.
  Integer W = 0, H = 0;
  EXPECT_TRUE(I->CanAutoSize(W, H));
  EXPECT_EQ(W, 104);
  EXPECT_EQ(H, 54);
}

// ---------------------------------------------------------------------------
// A form of the controls, rendered
// ---------------------------------------------------------------------------
class FieldControlsRenderTest : public FieldFixture {};

TEST_F(FieldControlsRenderTest, FormOfDataAwareControlsRendersTheRecord) {
  auto Pic = Solid(40, 30, clRed);

  // The record is complete and posted before any control is bound, so the controls show it from
  // their first read.
  Table->Edit();
  Fld("Pic")->SetAsString(StreamBytes(Pic.get()));
  Fld("Qty")->SetAsInteger(50);
  Table->Post();
  auto* Label = Add<TKxDBHTLabel>(10, 8);
  Label->SetDataSource(Source);
  Label->SetMask("<b><FIELD=\"Name\"></b>");
  auto* Rich = Bound<TKxDBRichEdit>("Notes", 10, 30, 240, 60);
  auto* Spin = Bound<TKxDBSpinEdit>("Qty", 260, 30, 80, 22);
  auto* Bar = Add<TKxDBProgressBar>(10, 100, 200, 14);
  Bar->SetSmooth(true);
  Bar->SetDataSource(Source);
  Bar->SetDataField("Qty");
  auto* Img = Add<TKxDBImage>(260, 60, 80, 60);
  Img->SetCenter(true);
  Img->SetDataSource(Source);
  Img->SetDataField("Pic");
  auto* Empty = Bound<TKxDBImage>("Notes", 350, 60, 120, 60);
  // With AutoDisplay off the image loads nothing and paints the field's name instead, which the
  // last check looks for.
  Empty->SetAutoDisplay(false);
  F->Show();
  Pump();

  String File = "dbctrls-fields.png";
  SaveControlToPNG(F, File);
  ASSERT_TRUE(FileExists(File));
  std::unique_ptr<TBitmap> Shot = RenderControl(F);
  TBitmap* S = Shot.get();
  EXPECT_TRUE(DarkIn(S, Label, TRect(0, 0, Label->Width(), Label->Height())));
  EXPECT_TRUE(DarkIn(S, Rich, TRect(3, 3, 120, 20)));
  // The note fills one line, so the area below it has to be free of dark pixels.
  EXPECT_FALSE(DarkIn(S, Rich, TRect(40, 30, 230, 55)));
  EXPECT_TRUE(DarkIn(S, Spin, TRect(3, 3, 40, 19)));
  // The bar is half full.
  TPoint BO = InImage(Bar);
  EXPECT_EQ(S->Canvas()->GetPixel(BO.X + 60, BO.Y + 7), ColorToRGB(clHighlight));
  EXPECT_NE(S->Canvas()->GetPixel(BO.X + 160, BO.Y + 7), ColorToRGB(clHighlight));
  // The picture sits in the middle of the image; its margins are the window colour.
  TPoint IO = InImage(Img);
  EXPECT_EQ(S->Canvas()->GetPixel(IO.X + 40, IO.Y + 30), ColorToRGB(clRed));
  EXPECT_EQ(S->Canvas()->GetPixel(IO.X + 8, IO.Y + 30), ColorToRGB(clWindow));
  // An image with nothing loaded names its field.
  EXPECT_TRUE(DarkIn(S, Empty, TRect(10, 20, 110, 40)));
  std::remove(File.c_str());
}

}  // namespace
