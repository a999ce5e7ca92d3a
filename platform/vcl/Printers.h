// Printing: the printers of the system and the global Printer.
//
// The printers are the CUPS destinations (through libcups) and one printer
// that is always there, "PDF file", which writes the document to a PDF file
// (TPrinter::FileName, or the file name given in the job). A document is
// drawn page by page on the printer's canvas, in pixels of the printer's
// resolution; each finished page is drawn with Cairo's PDF surface, so text
// stays text and lines stay vectors. A finished document goes to the CUPS
// destination as a PDF job.
//
//   Printer()->BeginDoc();
//   Printer()->Canvas()->TextOut(100, 100, "Page 1");
//   Printer()->NewPage();
//   ...
//   Printer()->EndDoc();
//
// GetDeviceCaps on Printer()->Handle() answers the printable area in pixels
// (HORZRES/VERTRES, also PageWidth/PageHeight), the sheet (PHYSICALWIDTH/
// HEIGHT), the unprintable margin (PHYSICALOFFSETX/Y: the paper's margins as
// CUPS gives them, turned with the orientation; 0 for the PDF printer) and
// the resolution (LOGPIXELSX/Y). The canvas's 0,0 is the printable area's
// top-left corner.
#pragma once

#include <memory>
#include <vector>

#include "gfx/Graphics.h"

namespace vcl {

VCL_DECLARE_EXCEPTION(EPrinter, Exception)

enum TPrinterOrientation { poPortrait, poLandscape };
VCL_DECLARE_ENUM(TPrinterOrientation)
enum TPrinterState { psNoHandle, psHandleIC, psHandleDC };
VCL_DECLARE_ENUM(TPrinterState)

// The OS's device mode, reduced to what printing here uses.
constexpr Integer DMORIENT_PORTRAIT = 1;
constexpr Integer DMORIENT_LANDSCAPE = 2;
struct TDeviceMode {
  String PaperName;             // a PWG media name ("iso_a4_210x297mm") or its short name ("A4")
  Integer PaperWidth = 0;       // 0.1 mm, portrait
  Integer PaperLength = 0;      // 0.1 mm, portrait
  Integer Orientation = DMORIENT_PORTRAIT;
  Integer Copies = 1;
  Integer Resolution = 0;       // pixels per inch
};

// A paper a printer offers, with the margins the printer cannot print on.
struct TPrinterPaper {
  String Name;                  // PWG media name
  Integer Width = 0, Length = 0;  // 0.01 mm, portrait
  Integer Left = 0, Top = 0, Right = 0, Bottom = 0;  // 0.01 mm, portrait
};

class TPrinter : public TObject {
  VCL_DECLARE_CLASS(TPrinter, TObject)
 public:
  TPrinter();
  ~TPrinter() override;

  // Names of the printers: the CUPS destinations, then "PDF file".
  TStrings* Printers();
  // Reads the CUPS destinations again.
  void Refresh();
  // -1 selects the default printer (the CUPS default, else "PDF file").
  Integer GetPrinterIndex();
  void SetPrinterIndex(Integer Value);
  bool IsPdfPrinter();
  // Papers and resolutions the selected printer offers.
  std::vector<TPrinterPaper> Papers();
  std::vector<Integer> Resolutions();

  void BeginDoc();
  void EndDoc();
  void NewPage();
  void Abort();
  bool Printing() const { return FPrinting; }
  bool Aborted() const { return FAborted; }
  TCanvas* Canvas();
  HDC Handle();
  TPrinterState State() const { return FPrinting ? psHandleDC : psHandleIC; }

  String Title;
  // Where the "PDF file" printer writes (empty: "<Title or document>.pdf"
  // in the current folder).
  String FileName;
  Integer PageWidth();
  Integer PageHeight();
  Integer PageNumber() const { return FPageNumber; }
  TPrinterOrientation GetOrientation() const { return FOrientation; }
  void SetOrientation(TPrinterOrientation Value);
  Integer GetCopies() const { return FCopies; }
  void SetCopies(Integer Value);
  // Copies of a CUPS job come out as whole sets (collated) or page by page.
  bool GetCollate() const { return FCollate; }
  void SetCollate(bool Value);
  // Pixels per inch: the one set, else the selected printer's default.
  Integer GetResolution() const;
  // Families of the installed fonts.
  TStrings* Fonts();

  // The selected printer and its settings. Device is a printer name;
  // Driver and Port are kept for the OS's shape.
  void GetPrinter(String& Device, String& Driver, String& Port, TDeviceMode& Mode);
  void SetPrinter(const String& Device, const String& Driver, const String& Port, const TDeviceMode& Mode);

  // Everything the printer's settings hold, to put back after a change that
  // was refused halfway.
  struct TSettings {
    Integer PrinterIndex = -1;
    TPrinterPaper Paper;
    bool PaperSet = false;
    Integer Resolution = 0;  // 0: the printer's default
    TPrinterOrientation Orientation = poPortrait;
    Integer Copies = 1;
    bool Collate = false;
    String FileName;
  };
  TSettings GetSettings() const;
  void SetSettings(const TSettings& Settings);

  // The output of the last finished document: the PDF file written, or the
  // CUPS job id ("<printer>-<id>").
  String LastOutput() const { return FLastOutput; }

 private:
  struct TDest;
  void CheckPrinting(const char* Member) const;
  void CheckNotPrinting(const char* Member) const;
  TDest& Selected();
  void LoadDests();
  void FinishPage();
  void UpdateDeviceCaps();
  Integer Resolution() const;
  const TPrinterPaper& Paper();
  TRect Margins();  // in pixels, turned with the orientation
  Integer SheetWidth();
  Integer SheetHeight();
  std::vector<TDest> FDests;
  bool FLoaded = false;
  std::unique_ptr<TStrings> FPrinters, FFonts;
  Integer FPrinterIndex = -1;
  bool FPrinting = false, FAborted = false;
  Integer FPageNumber = 0;
  TPrinterOrientation FOrientation = poPortrait;
  Integer FCopies = 1;
  bool FCollate = false;
  Integer FResolution = 0;  // 0: the selected printer's default
  TPrinterPaper FPaper;
  bool FPaperSet = false;
  std::unique_ptr<TDeviceContext> FDC;
  std::unique_ptr<TCanvas> FCanvas;
  struct TJob;
  std::unique_ptr<TJob> FJob;
  String FLastOutput;
};

// The global printer (created on first use).
TPrinter* Printer();
// Replaces the global printer (the old one is returned, not freed).
TPrinter* SetPrinter(TPrinter* NewPrinter);

// Draws a recording onto a Cairo context (one unit a pixel of the recording).
struct TMetafileRecord;
void RenderRecordToCairo(void* CairoContext, const TMetafileRecord& Record);

}  // namespace vcl
