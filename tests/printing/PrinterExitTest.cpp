// The global printer is freed when the process ends, after a document, in a
// process whose first drawing was on the printer (so the graphics statics
// are made after the printer is asked for).
#include <unistd.h>

#include <cstdlib>

#include "PrintingSupport.h"
#include "vcl/Printers.h"

using namespace vcl;
using namespace printtest;

TEST(PrinterAtExit, FirstUseInAFreshProcess) {
  if (!std::getenv("KX_PRINTER_AT_EXIT")) GTEST_SKIP() << "run by PrinterAtExit.GlobalPrinterIsFreedCleanly";
  TPrinter* P = Printer();
  P->SetPrinterIndex(P->Printers()->IndexOf("PDF file"));
  P->FileName = std::getenv("KX_PRINTER_AT_EXIT");
  P->BeginDoc();
  P->Canvas()->TextOut(100, 100, "Printed, then the process ends");
  P->EndDoc();
  P->BeginDoc();  // left unfinished: aborted when the printer is freed
  P->Canvas()->TextOut(100, 100, "Never printed");
}

TEST(PrinterAtExit, GlobalPrinterIsFreedCleanly) {
  TTempDir Dir;
  int Status = 0;
  std::string Out = printtest::Run("KX_PRINTER_AT_EXIT='" + Dir / "exit.pdf" +
                            "' /proc/" + std::to_string(getpid()) +
                            "/exe --gtest_filter=PrinterAtExit.FirstUseInAFreshProcess 2>&1",
                        &Status);
  EXPECT_EQ(Status, 0) << Out;
  EXPECT_EQ(PdfInfo(Dir / "exit.pdf", "Pages"), "1");
}
