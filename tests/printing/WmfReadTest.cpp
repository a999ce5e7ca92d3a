// Windows metafiles with a placeable header: files built record by record
// draw what they hold (checked beside libwmf's own renderer, wmf2gd), object
// slots are reused as the format says, and damaged files are refused without
// losing the picture that was loaded.
#include <cstring>
#include <functional>
#include <memory>

#include "PrintingSupport.h"
#include "rtl/Classes.h"

using namespace vcl;
using namespace printtest;

namespace {

// A placeable file of 2000 x 1000 logical units, 1000 an inch (192 x 96
// pixels at 96 an inch), built record by record.
struct TWmfBuilder {
  std::vector<uint8_t> B;
  uint16_t Objects = 4;

  void U16(uint16_t V) {
    B.push_back(uint8_t(V));
    B.push_back(uint8_t(V >> 8));
  }
  void U32(uint32_t V) {
    U16(uint16_t(V));
    U16(uint16_t(V >> 16));
  }
  void Rec(uint16_t Fn, std::initializer_list<uint16_t> Words) {
    U32(uint32_t(3 + Words.size()));
    U16(Fn);
    for (uint16_t W : Words) U16(W);
  }
  void Bytes(uint16_t Fn, std::initializer_list<uint16_t> Before, const std::string& Text,
             std::initializer_list<uint16_t> After) {
    std::string T = Text;
    if (T.size() % 2) T.push_back('\0');
    U32(uint32_t(3 + Before.size() + T.size() / 2 + After.size()));
    U16(Fn);
    for (uint16_t W : Before) U16(W);
    B.insert(B.end(), T.begin(), T.end());
    for (uint16_t W : After) U16(W);
  }
  static uint16_t Lo(uint32_t C) { return uint16_t(C); }
  static uint16_t Hi(uint32_t C) { return uint16_t(C >> 16); }
  std::vector<uint8_t> Finish(bool Placeable = true, bool BadSum = false) {
    Rec(0, {});
    std::vector<uint8_t> Body;
    std::swap(Body, B);
    if (Placeable) {
      U32(0x9AC6CDD7u);
      U16(0);
      for (uint16_t V : {0, 0, 2000, 1000, 1000}) U16(V);
      U32(0);
      uint16_t Sum = 0;
      for (size_t K = 0; K < 20; K += 2) Sum ^= uint16_t(B[K] | B[K + 1] << 8);
      U16(BadSum ? Sum ^ 1 : Sum);
    }
    // The standard header.
    U16(1);
    U16(9);
    U16(0x0300);
    U32(uint32_t(9 + Body.size() / 2));
    U16(Objects);
    U32(16);
    U16(0);
    B.insert(B.end(), Body.begin(), Body.end());
    return B;
  }
};

// The shapes: a red rectangle, a blue ellipse, a lime triangle made with a
// brush in a slot freed before, and text.
TWmfBuilder Shapes() {
  TWmfBuilder W;
  W.Rec(0x020B, {0, 0});                             // window origin
  W.Rec(0x020C, {1000, 2000});                       // window extent (y, x)
  W.Rec(0x02FC, {0, W.Lo(0x0000FF), W.Hi(0x0000FF), 0});  // red brush: slot 0
  W.Rec(0x012D, {0});
  W.Rec(0x02FA, {0, 0, 0, 0, 0});                    // black pen: slot 1
  W.Rec(0x012D, {1});
  W.Rec(0x041B, {600, 900, 100, 100});               // rectangle: bottom, right, top, left
  W.Rec(0x02FC, {0, W.Lo(0xFF0000), W.Hi(0xFF0000), 0});  // blue brush: slot 2
  W.Rec(0x012D, {2});
  W.Rec(0x0418, {600, 1400, 100, 1000});             // ellipse
  W.Rec(0x01F0, {0});                                // the red brush goes: slot 0 is free
  W.Rec(0x02FC, {0, W.Lo(0x00FF00), W.Hi(0x00FF00), 0});  // lime brush takes slot 0
  W.Rec(0x012D, {0});
  W.Rec(0x0324, {3, 1500, 600, 1900, 600, 1700, 100});  // triangle
  W.Rec(0x0102, {1});                                // transparent text background
  W.Bytes(0x0521, {3}, "Wmf", {650, 100});           // text at 100, 650
  return W;
}

std::unique_ptr<TBitmap> Drawn(TMetafile& M) {
  auto B = std::make_unique<TBitmap>(M.Width(), M.Height());
  B->Canvas()->Brush()->SetColor(clWhite);
  B->Canvas()->FillRect(TRect(0, 0, M.Width(), M.Height()));
  B->Canvas()->Draw(0, 0, &M);
  return B;
}

void Load(TMetafile& M, const std::vector<uint8_t>& Bytes) {
  TStringStream S(String(Bytes.begin(), Bytes.end()));
  M.LoadFromStream(&S);
}

}  // namespace

TEST(WindowsMetafile, PlaceableFileDrawsWhatLibWmfDraws) {
  TTempDir Dir;
  const std::vector<uint8_t> File = Shapes().Finish();
  {
    std::ofstream Out(Dir / "shapes.wmf", std::ios::binary);
    Out.write(reinterpret_cast<const char*>(File.data()), std::streamsize(File.size()));
  }
  TMetafile M;
  M.LoadFromFile(Dir / "shapes.wmf");
  EXPECT_EQ(M.Width(), 192);
  EXPECT_EQ(M.Height(), 96);
  EXPECT_EQ(M.GetMMWidth(), 5080);  // two inches
  auto B = Drawn(M);
  struct {
    double X, Y;  // in logical units of the file
    TColor Want;
  } Points[] = {{500, 350, clRed}, {1200, 350, clBlue}, {1700, 450, clLime}, {1020, 120, clWhite}};
  for (const auto& P : Points) {
    SCOPED_TRACE(P.X);
    EXPECT_EQ(ColorToRGB(B->Canvas()->GetPixel(Integer(P.X * 192 / 2000), Integer(P.Y * 96 / 1000))), P.Want);
  }
  // libwmf's renderer takes the same file for a picture of the same shapes
  // (it places them by its own bounds of the drawing, so only their colours
  // are compared).
  printtest::Run("wmf2gd -o '" + Dir / "shapes.png" + "' '" + Dir / "shapes.wmf" + "' > /dev/null 2>&1");
  ASSERT_TRUE(std::filesystem::exists(Dir / "shapes.png")) << "wmf2gd (Debian libwmf-bin) did not render the file";
  TPicture Theirs;
  Theirs.LoadFromFile(Dir / "shapes.png");
  TBitmap T(Theirs.Width(), Theirs.Height());
  T.Canvas()->Draw(0, 0, Theirs.GetGraphic());
  Integer Red = 0, Lime = 0;
  for (Integer Y = 0; Y < T.Height(); ++Y)
    for (Integer X = 0; X < T.Width(); ++X) {
      TColor C = ColorToRGB(T.Canvas()->GetPixel(X, Y));
      Red += C == clRed;
      Lime += C == clLime;
    }
  EXPECT_GT(Red, T.Width() * T.Height() / 10);
  EXPECT_GT(Lime, T.Width() * T.Height() / 40);
  Integer Dark = 0;  // the text
  for (Integer Y = 60; Y < 96; ++Y)
    for (Integer X = 9; X < 60; ++X) Dark += GetRValue(ColorToRGB(B->Canvas()->GetPixel(X, Y))) < 100;
  EXPECT_GT(Dark, 10);
  // Through a picture, by content.
  TPicture P;
  P.LoadFromFile(Dir / "shapes.wmf");
  EXPECT_TRUE(dynamic_cast<TMetafile*>(P.GetGraphic()) != nullptr);
}

TEST(WindowsMetafile, DamagedFilesRaiseAndKeepThePicture) {
  struct {
    const char* What;
    std::function<std::vector<uint8_t>()> Make;
  } Cases[] = {
      {"no placeable header", [] { return Shapes().Finish(false); }},
      {"cut short", [] {
         auto F = Shapes().Finish();
         F.resize(F.size() - 20);
         return F;
       }},
      {"record size past the end", [] {
         auto F = Shapes().Finish();
         F[22 + 18] = 0xFF;
         F[22 + 18 + 1] = 0xFF;
         return F;
       }},
      {"more objects than the header has room for", [] {
         TWmfBuilder W = Shapes();
         W.Objects = 2;
         return W.Finish();
       }},
      {"object index outside the table", [] {
         TWmfBuilder W;
         W.Rec(0x012D, {40});
         return W.Finish();
       }},
      {"point count beyond the record", [] {
         TWmfBuilder W;
         W.Rec(0x0324, {500, 1, 1});
         return W.Finish();
       }},
      {"region painting (not played here)", [] {
         TWmfBuilder W;
         W.Rec(0x012B, {0});
         return W.Finish();
       }},
      {"unknown record", [] {
         TWmfBuilder W;
         W.Rec(0x7777, {0});
         return W.Finish();
       }},
      {"zero window extent", [] {
         TWmfBuilder W;
         W.Rec(0x020C, {0, 0});
         return W.Finish();
       }},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    TMetafile M;
    M.SetWidth(7);
    EXPECT_THROW(Load(M, C.Make()), EInvalidGraphic);
    EXPECT_EQ(M.Width(), 7);
  }
}
