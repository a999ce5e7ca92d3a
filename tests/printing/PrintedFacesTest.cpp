// Printed text where the canvas measured it, checked with poppler: faces
// other than the plain one, names the system lacks, and turned text.
#include <cmath>
#include <cstring>
#include <sstream>

#include "PrintingSupport.h"
#include "vcl/Printers.h"

using namespace vcl;
using namespace printtest;

namespace {

// Boxes of the words poppler finds on the first page (points).
struct TFaceBox {
  std::string Word;
  double X0, Y0, X1, Y1;
};
std::vector<TFaceBox> FaceBoxes(const std::string& Pdf) {
  std::vector<TFaceBox> Out;
  std::istringstream In(Run("pdftotext -bbox -f 1 -l 1 '" + Pdf + "' -"));
  std::string L;
  while (std::getline(In, L)) {
    if (L.find("<word") == std::string::npos) continue;
    auto Num = [&](const char* K) { return std::stod(L.substr(L.find(K) + std::strlen(K) + 2)); };
    size_t A = L.find('>') + 1, B = L.find("</word>");
    Out.push_back({L.substr(A, B - A), Num("xMin"), Num("yMin"), Num("xMax"), Num("yMax")});
  }
  return Out;
}

}  // namespace

// One word per line in each face at 150 pixels an inch: poppler's box of
// the word ends where TextWidth said (within a point), also for a face the
// system lacks and for bold italic.
TEST(PrintedFaces, WordsEndWhereTheCanvasMeasuredThem) {
  struct {
    const char* Name;
    TFontStyles Style;
  } Faces[] = {{"DejaVu Sans", {}},         {"DejaVu Sans", {fsBold}},   {"DejaVu Serif", {fsItalic}},
               {"DejaVu Sans", {fsBold, fsItalic}}, {"Arial", {}},        {"Courier New", {}},
               {"MS Sans Serif", {}},        {"DejaVu Sans Mono", {fsBold}}};
  TTempDir Dir;
  TPrinter P;
  TDeviceMode M;
  M.PaperName = "A4";
  M.Resolution = 150;
  P.SetPrinter("PDF file", "", Dir / "faces.pdf", M);
  P.BeginDoc();
  TCanvas* C = P.Canvas();
  std::vector<double> Ends;
  Integer Y = 20;
  for (size_t K = 0; K < std::size(Faces); ++K) {
    C->Font()->SetName(Faces[K].Name);
    C->Font()->SetStyle(Faces[K].Style);
    C->Font()->SetSize(14);
    const String W = "Wandering" + std::to_string(K) + "mmmWWW";
    C->TextOut(30, Y, W);
    Ends.push_back((30 + C->TextWidth(W)) * 72.0 / 150);
    Y += C->TextHeight(W) + 10;
  }
  P.EndDoc();
  auto Boxes = FaceBoxes(Dir / "faces.pdf");
  for (size_t K = 0; K < std::size(Faces); ++K) {
    SCOPED_TRACE(Faces[K].Name + std::string(Faces[K].Style.Contains(fsBold) ? " bold" : "") +
                 (Faces[K].Style.Contains(fsItalic) ? " italic" : ""));
    const std::string W = "Wandering" + std::to_string(K) + "mmmWWW";
    auto It = std::find_if(Boxes.begin(), Boxes.end(), [&](const TFaceBox& B) { return B.Word == W; });
    ASSERT_NE(It, Boxes.end());
    EXPECT_NEAR(It->X0, 30 * 72.0 / 150, 1.0);
    EXPECT_NEAR(It->X1, Ends[K], 1.0);
  }
}
