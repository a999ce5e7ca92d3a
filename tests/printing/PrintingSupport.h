// Helpers of the printing tests: temporary folders, running poppler's tools
// and reading the pages they render.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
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

}  // namespace printtest
