// The global printer replaced by the PDF file printer for the life of a
// test, and put back afterwards.
#pragma once

#include <string>

#include "vcl/Printers.h"

namespace tftest {

// An A4 sheet at 72 pixels per inch: 595 x 842 pixels, a pixel a point.
inline vcl::TDeviceMode A4At72() {
  vcl::TDeviceMode Mode;
  Mode.PaperName = "A4";
  Mode.Resolution = 72;
  return Mode;
}

class PdfPrinterScope {
 public:
  explicit PdfPrinterScope(const std::string& Pdf, const vcl::TDeviceMode& Mode = A4At72())
      : FPdf(Pdf) {
    FOld = vcl::SetPrinter(Make(Mode));
  }
  ~PdfPrinterScope() { delete vcl::SetPrinter(FOld); }
  PdfPrinterScope(const PdfPrinterScope&) = delete;
  PdfPrinterScope& operator=(const PdfPrinterScope&) = delete;

  // Another sheet on the same file.
  void Replace(const vcl::TDeviceMode& Mode) { delete vcl::SetPrinter(Make(Mode)); }

 private:
  vcl::TPrinter* Make(const vcl::TDeviceMode& Mode) {
    auto* P = new vcl::TPrinter();
    P->SetPrinter("PDF file", "", FPdf, Mode);
    return P;
  }
  std::string FPdf;
  vcl::TPrinter* FOld = nullptr;
};

}  // namespace tftest
