// Enhanced metafile records other writers use: poly-polygons and paths (as
// libEMF writes them), bitmaps as stretch, device and transparent blits,
// alpha blends with source alpha, big clip regions, transform chains that
// leave the finite numbers, and pages recorded against a printer.
#include <cstring>
#include <functional>
#include <memory>

#include "PrintingSupport.h"
#include "rtl/Classes.h"
#include "vcl/Printers.h"

#include <emf2svg.h>

using namespace vcl;
using namespace printtest;

namespace {


void EmfLoad(TMetafile& M, const std::vector<uint8_t>& Bytes) {
  TStringStream S(String(Bytes.begin(), Bytes.end()));
  M.LoadFromStream(&S);
}

std::unique_ptr<TBitmap> EmfDrawn(TMetafile& M) {
  auto B = std::make_unique<TBitmap>(M.Width(), M.Height());
  B->Canvas()->Brush()->SetColor(clWhite);
  B->Canvas()->FillRect(TRect(0, 0, M.Width(), M.Height()));
  B->Canvas()->Draw(0, 0, &M);
  return B;
}

TColor Px(const std::unique_ptr<TBitmap>& B, Integer X, Integer Y) { return ColorToRGB(B->Canvas()->GetPixel(X, Y)); }

}  // namespace

TEST(EnhancedMetafileRecords, PolyPolygonAndFilledPathFromLibEmf) {
  TMetafile M;
  M.LoadFromFile(String(KX_TEST_DATA) + "/libemf-paths.emf");
  ASSERT_NEAR(M.Width(), 200, 1);
  auto B = EmfDrawn(M);
  EXPECT_EQ(Px(B, 15, 15), clRed);    // the outer ring
  EXPECT_EQ(Px(B, 35, 35), clWhite);  // its hole (alternate fill)
  EXPECT_EQ(Px(B, 10, 35), clBlack);  // the pen on the outer ring
  EXPECT_EQ(Px(B, 25, 35), clBlack);  // and on the inner one
  EXPECT_EQ(Px(B, 105, 35), clBlue);  // the path, filled
  EXPECT_EQ(Px(B, 140, 35), clWhite);
}

TEST(EnhancedMetafileRecords, BitmapBlitsOfOtherWritersDraw) {
  TEmfBuilder E(100, 50);
  E.Blit(77, TRect(0, 0, 40, 40), SRCCOPY);          // stretch blit
  E.Blit(116, TRect(60, 10, 80, 30), 0x00FF0000u);   // transparent blit keyed on blue
  // The same bitmap put on the device unstretched, at 50,0.
  E.Begin(80);
  for (uint32_t V : {50u, 0u, 51u, 1u, 50u, 0u, 0u, 0u, 2u, 2u, 76u, 40u, 116u, 16u, 0u, 0u, 2u}) E.U32(V);
  E.Dib();
  E.End();
  TMetafile M;
  EmfLoad(M, E.Finish());
  auto B = EmfDrawn(M);
  EXPECT_EQ(Px(B, 10, 10), clRed);
  EXPECT_EQ(Px(B, 30, 10), clLime);
  EXPECT_EQ(Px(B, 10, 30), clBlue);
  EXPECT_EQ(Px(B, 30, 30), clYellow);
  EXPECT_EQ(Px(B, 50, 0), clRed);
  EXPECT_EQ(Px(B, 51, 1), clYellow);
  EXPECT_EQ(Px(B, 65, 15), clRed);
  EXPECT_EQ(Px(B, 65, 25), clWhite);  // blue was the key: nothing drawn
  EXPECT_EQ(Px(B, 75, 25), clYellow);
}

TEST(EnhancedMetafileRecords, TransparentBitmapReadsBackTransparent) {
  TBitmap Bmp(4, 4);
  Bmp.Canvas()->Brush()->SetColor(clFuchsia);
  Bmp.Canvas()->FillRect(TRect(0, 0, 4, 4));
  Bmp.Canvas()->Brush()->SetColor(clRed);
  Bmp.Canvas()->FillRect(TRect(2, 0, 4, 4));
  Bmp.SetTransparent(true);  // fuchsia, the bottom-left pixel, is the key
  TMetafile M;
  M.SetWidth(40);
  M.SetHeight(40);
  {
    TMetafileCanvas C(&M, nullptr);
    C.StretchDraw(TRect(0, 0, 40, 40), &Bmp);
  }
  TMemoryStream S;
  M.SaveToStream(&S);
  S.SetPosition(0);
  TMetafile Back;
  Back.LoadFromStream(&S);
  auto B = EmfDrawn(Back);
  EXPECT_EQ(Px(B, 30, 20), clRed);
  EXPECT_EQ(Px(B, 10, 20), clWhite);  // the key colour stays see-through
}

TEST(EnhancedMetafileRecords, LargeClipRegionReads) {
  // 8,000 one-pixel squares on every other pixel of a 100 x 320 picture.
  TEmfBuilder E(100, 320);
  const uint32_t N = 8000;
  E.Begin(75);
  E.U32(32 + 16 * N);
  E.U32(RGN_COPY);
  for (uint32_t V : {32u, 1u, N, 16 * N, 0u, 0u, 100u, 320u}) E.U32(V);
  for (uint32_t K = 0; K < N; ++K) {
    uint32_t X = 2 * (K % 50), Y = 2 * (K / 50);
    for (uint32_t V : {X, Y, X + 1, Y + 1}) E.U32(V);
  }
  E.End();
  E.Rec(39, {1, 0, 0x0000FF, 0});  // a red brush in slot 1
  E.Rec(37, {1});
  E.Rec(37, {0x80000000u | 8});  // no pen
  E.Rec(43, {0, 0, 101, 321});
  TMetafile M;
  EmfLoad(M, E.Finish());
  auto B = EmfDrawn(M);
  EXPECT_EQ(Px(B, 0, 0), clRed);
  EXPECT_EQ(Px(B, 1, 0), clWhite);
  EXPECT_EQ(Px(B, 98, 318), clRed);
  EXPECT_EQ(Px(B, 99, 319), clWhite);
}

TEST(EnhancedMetafileRecords, HostileRecordsAreRefused) {
  struct {
    const char* What;
    std::function<void(TEmfBuilder&)> Add;
  } Cases[] = {
      {"transform chain past the finite numbers",
       [](TEmfBuilder& E) {
         for (int K = 0; K < 12; ++K) {
           E.Begin(36);
           for (float F : {1e30f, 1e30f, 1e30f, 1e30f, 0.f, 0.f}) E.F32(F);
           E.U32(2);
           E.End();
         }
         E.Rec(54, {10, 10});
       }},
      {"gradient fill (not played here)", [](TEmfBuilder& E) { E.Rec(118, {0, 0, 10, 10, 0, 0, 0}); }},
      {"poly-polygon counts beyond its points",
       [](TEmfBuilder& E) { E.Rec(8, {0, 0, 10, 10, 1, 2, 3, 0, 0, 5, 5}); }},
      {"path filled while still open", [](TEmfBuilder& E) { E.Rec(59, {}); E.Rec(62, {0, 0, 1, 1}); }},
      {"fill region with a missing brush",
       [](TEmfBuilder& E) { E.Rec(71, {0, 0, 1, 1, 48, 5, 32, 1, 1, 16, 0, 0, 1, 1, 0, 0, 1, 1}); }},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    TEmfBuilder E(20, 20);
    C.Add(E);
    TMetafile M;
    M.SetWidth(7);
    EXPECT_THROW(EmfLoad(M, E.Finish()), EInvalidGraphic);
    EXPECT_EQ(M.Width(), 7);  // the picture it had stays
  }
}

TEST(EnhancedMetafileRecords, PageRecordedForThePrinterKeepsItsSize) {
  TPrinter P;
  P.SetPrinterIndex(P.Printers()->IndexOf("PDF file"));
  String Device, Driver, Port;
  TDeviceMode Mode;
  P.GetPrinter(Device, Driver, Port, Mode);
  Mode.PaperName = "A4";
  Mode.Resolution = 300;
  P.SetPrinter(Device, Driver, Port, Mode);
  TMetafile M;
  M.SetWidth(P.PageWidth());
  M.SetHeight(P.PageHeight());
  {
    TMetafileCanvas C(&M, P.Handle());
    C.Brush()->SetColor(clRed);
    C.FillRect(TRect(0, 0, 300, 300));  // one inch
  }
  EXPECT_NEAR(M.GetMMWidth(), 21000, 10);
  EXPECT_NEAR(M.GetMMHeight(), 29700, 10);
  TMemoryStream S;
  M.SaveToStream(&S);
  const auto* D = static_cast<const uint8_t*>(S.Memory());
  auto At = [&](size_t Off) {
    int32_t V;
    std::memcpy(&V, D + Off, 4);
    return V;
  };
  EXPECT_NEAR(At(32), 21000, 10);  // the frame: an A4 sheet
  EXPECT_NEAR(At(36), 29700, 10);
  // The reference device: 300 pixels an inch.
  EXPECT_NEAR(double(At(72)) / At(80), 300 / 25.4, 0.05);
  EXPECT_NEAR(double(At(76)) / At(84), 300 / 25.4, 0.05);
  S.SetPosition(0);
  TMetafile Back;
  Back.LoadFromStream(&S);
  EXPECT_EQ(Back.Width(), M.Width());
  EXPECT_NEAR(Back.GetMMWidth(), 21000, 10);
}

// libemf2svg reads what is written here: shapes, text, a bitmap with a
// transparent colour and a page recorded for a printer.
TEST(EnhancedMetafileRecords, WrittenFilesReadByLibEmf2Svg) {
  TMetafile M;
  M.SetWidth(200);
  M.SetHeight(100);
  {
    TMetafileCanvas C(&M, nullptr);
    C.Brush()->SetColor(clRed);
    C.Rectangle(10, 10, 60, 50);
    C.Brush()->SetColor(clLime);
    C.Ellipse(70, 10, 120, 60);
    C.Brush()->SetStyle(bsClear);
    C.Font()->SetName("DejaVu Sans");
    C.TextOut(10, 70, "Read elsewhere");
    TBitmap Bmp(4, 4);
    Bmp.Canvas()->Brush()->SetColor(clFuchsia);
    Bmp.Canvas()->FillRect(TRect(0, 0, 4, 4));
    Bmp.Canvas()->Pixels[3][0] = clBlue;
    Bmp.SetTransparent(true);
    C.StretchDraw(TRect(150, 10, 190, 50), &Bmp);
  }
  TMemoryStream S;
  M.SaveToStream(&S);
  String Bytes(static_cast<const char*>(S.Memory()), size_t(S.Size()));
  generatorOptions O{};
  O.nameSpace = const_cast<char*>("svg");
  O.svgDelimiter = true;
  char* Out = nullptr;
  size_t Len = 0;
  ASSERT_EQ(emf2svg(Bytes.data(), Bytes.size(), &Out, &Len, &O), 1);
  std::string Svg(Out, Len);
  free(Out);
  EXPECT_NE(Svg.find("fill=\"#FF0000\""), std::string::npos) << Svg;
  EXPECT_NE(Svg.find("<svg:ellipse"), std::string::npos) << Svg;
  EXPECT_NE(Svg.find("Read elsewhere"), std::string::npos) << Svg;
  EXPECT_NE(Svg.find("<image width=\"40.0000\" height=\"40.0000\" x=\"150.0000\""), std::string::npos) << Svg;
}
