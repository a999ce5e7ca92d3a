// Helpers of the printing tests: temporary folders, running poppler's tools
// and reading the pages they render.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Graphics.h"

namespace printtest {

// A folder removed with everything in it when the test ends.
struct TTempDir {
  std::filesystem::path Path;
  TTempDir() {
    char Name[] = "/tmp/kx-print-test-XXXXXX";
    Path = mkdtemp(Name);
  }
  ~TTempDir() {
    std::error_code E;
    std::filesystem::remove_all(Path, E);
  }
  std::string operator/(const std::string& Name) const { return (Path / Name).string(); }
};

// Runs a shell command; its standard output (and exit status in Status).
inline std::string Run(const std::string& Command, int* Status = nullptr) {
  std::string Out;
  FILE* P = popen(Command.c_str(), "r");
  if (!P) return Out;
  char Buf[4096];
  size_t N;
  while ((N = fread(Buf, 1, sizeof Buf, P)) > 0) Out.append(Buf, N);
  int S = pclose(P);
  if (Status) *Status = S;
  return Out;
}

inline std::string PageText(const std::string& Pdf, int Page) {
  return Run("pdftotext -layout -f " + std::to_string(Page) + " -l " + std::to_string(Page) + " '" + Pdf + "' -");
}

// The line "Key: value" of pdfinfo's report.
inline std::string PdfInfo(const std::string& Pdf, const std::string& Key) {
  std::istringstream In(Run("pdfinfo '" + Pdf + "'"));
  std::string Line;
  while (std::getline(In, Line))
    if (Line.rfind(Key + ":", 0) == 0) {
      std::string V = Line.substr(Key.size() + 1);
      return V.substr(V.find_first_not_of(' '));
    }
  return {};
}

// One page rendered by pdftoppm at Dpi, as RGB pixels.
struct TRenderedPage {
  int Width = 0, Height = 0;
  std::vector<unsigned char> Rgb;
  vcl::TColor At(int X, int Y) const {
    size_t I = (size_t(Y) * size_t(Width) + size_t(X)) * 3;
    return vcl::TColor(vcl::RGB(Rgb[I], Rgb[I + 1], Rgb[I + 2]));
  }
};

inline TRenderedPage RenderPage(const std::string& Pdf, int Page, int Dpi, const std::string& Prefix) {
  Run("pdftoppm -r " + std::to_string(Dpi) + " -f " + std::to_string(Page) + " -l " + std::to_string(Page) +
      " -singlefile '" + Pdf + "' '" + Prefix + "'");
  TRenderedPage P;
  std::ifstream In(Prefix + ".ppm", std::ios::binary);
  std::string Magic;
  int Max = 0;
  In >> Magic >> P.Width >> P.Height >> Max;
  In.get();
  if (Magic != "P6" || Max != 255) return TRenderedPage();
  P.Rgb.resize(size_t(P.Width) * size_t(P.Height) * 3);
  In.read(reinterpret_cast<char*>(P.Rgb.data()), std::streamsize(P.Rgb.size()));
  return P;
}

// Colours within a small distance (anti-aliasing, colour management).
inline bool Near(vcl::TColor A, vcl::TColor B, int Tolerance = 40) {
  A = vcl::ColorToRGB(A);
  B = vcl::ColorToRGB(B);
  return std::abs(vcl::GetRValue(A) - vcl::GetRValue(B)) <= Tolerance &&
         std::abs(vcl::GetGValue(A) - vcl::GetGValue(B)) <= Tolerance &&
         std::abs(vcl::GetBValue(A) - vcl::GetBValue(B)) <= Tolerance;
}

inline std::string ReadFile(const std::string& Name) {
  std::ifstream In(Name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

// Builds a file record by record: a picture of W x H pixels on a reference
// device of ten pixels a millimetre.
struct TEmfBuilder {
  std::vector<uint8_t> B;
  uint32_t Records = 0;
  size_t Start = 0;

  void U32(uint32_t V) {
    for (int K = 0; K < 4; ++K) B.push_back(uint8_t(V >> (8 * K)));
  }
  void F32(float F) {
    uint32_t U;
    std::memcpy(&U, &F, 4);
    U32(U);
  }
  void Begin(uint32_t Type) {
    Start = B.size();
    U32(Type);
    U32(0);
    ++Records;
  }
  void End() {
    while (B.size() % 4) B.push_back(0);
    uint32_t Size = uint32_t(B.size() - Start);
    std::memcpy(&B[Start + 4], &Size, 4);
  }
  void Rec(uint32_t Type, std::initializer_list<uint32_t> Values) {
    Begin(Type);
    for (uint32_t V : Values) U32(V);
    End();
  }
  TEmfBuilder(int W, int H) {
    Begin(1);
    for (uint32_t V : {0u, 0u, uint32_t(W - 1), uint32_t(H - 1)}) U32(V);  // bounds
    for (uint32_t V : {0u, 0u, uint32_t(W * 10), uint32_t(H * 10)}) U32(V);  // frame, 0.01 mm
    U32(0x464D4520);
    U32(0x10000);
    U32(0);  // bytes
    U32(0);  // records
    U32(8);  // handles
    U32(0);  // no description
    U32(0);
    U32(0);  // no palette
    for (uint32_t V : {1000u, 1000u, 100u, 100u}) U32(V);  // device pixels and millimetres
    for (uint32_t V : {0u, 0u, 0u, 100000u, 100000u}) U32(V);
    End();
  }
  // A 2x2 24-bit bitmap: red, lime over blue, yellow (stored bottom row first).
  void Dib() {
    for (uint32_t V : {40u, 2u, 2u}) U32(V);
    B.push_back(1);
    B.push_back(0);
    B.push_back(24);
    B.push_back(0);
    for (int K = 0; K < 6; ++K) U32(0);
    for (uint8_t V : {255, 0, 0, 0, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0}) B.push_back(V);
  }
  // A blit record of the stretch layout (stretch, transparent) onto Dest.
  void Blit(uint32_t Type, vcl::TRect Dest, uint32_t RopOrKey) {
    Begin(Type);
    for (vcl::Integer V : {Dest.Left, Dest.Top, Dest.Right, Dest.Bottom}) U32(uint32_t(V));
    for (vcl::Integer V : {Dest.Left, Dest.Top, Dest.Width(), Dest.Height()}) U32(uint32_t(V));
    U32(RopOrKey);
    U32(0);
    U32(0);
    for (float F : {1.f, 0.f, 0.f, 1.f, 0.f, 0.f}) F32(F);
    U32(0);             // background colour
    U32(0);             // DIB_RGB_COLORS
    for (uint32_t V : {108u, 40u, 148u, 16u, 2u, 2u}) U32(V);
    Dib();
    End();
  }
  std::vector<uint8_t> Finish() {
    Rec(14, {0, 16, 20});
    uint32_t Bytes = uint32_t(B.size());
    std::memcpy(&B[48], &Bytes, 4);
    std::memcpy(&B[52], &Records, 4);
    return B;
  }
};

}  // namespace printtest
