// Prints a string grid as a table on the printer, page by page: a title
// (and a logo), the grid's row 0 as the header row of every page and a
// footer of up to three parts with date, time and page placeholders.
// Columns that do not fit across one page go on further strips of pages.
// Column 0 of the grid is not printed. The layout values are screen pixels,
// scaled to the printer's resolution when printing.
#pragma once

#include "KxTypes.h"
#include "vcl/Forms.h"
#include "vcl/Grids.h"
#include "vcl/Printers.h"

namespace kx {

enum TKxPrintMode { pmPrint, pmPreview, pmPageCount };
VCL_DECLARE_ENUM(TKxPrintMode)

class TKxPrintOptions : public TPersistent {
  VCL_DECLARE_CLASS(TKxPrintOptions, TPersistent)
 public:
  TKxPrintOptions();
  void Assign(TPersistent* Source) override;

  TPrinterOrientation GetOrientation() const { return D.FOrientation; }
  void SetOrientation(TPrinterOrientation V) { D.FOrientation = V; }
  const String& GetJobTitle() const { return D.FJobTitle; }
  void SetJobTitle(const String& V) { D.FJobTitle = V; }
  const String& GetPageTitle() const { return D.FPageTitle; }
  void SetPageTitle(const String& V) { D.FPageTitle = V; }
  const String& GetLogo() const { return D.FLogo; }
  void SetLogo(const String& V) { D.FLogo = V; }
  Cardinal GetPageTitleMargin() const { return D.FPageTitleMargin; }
  void SetPageTitleMargin(Cardinal V) { D.FPageTitleMargin = V; }
  // Up to three parts separated by "|": left, centre, right. In each part
  // the first "date", "time" and "page" are replaced.
  const String& GetPageFooter() const { return D.FPageFooter; }
  void SetPageFooter(const String& V) { D.FPageFooter = V; }
  Cardinal GetHeaderSize() const { return D.FHeaderSize; }
  void SetHeaderSize(Cardinal V) { D.FHeaderSize = V; }
  Cardinal GetFooterSize() const { return D.FFooterSize; }
  void SetFooterSize(Cardinal V) { D.FFooterSize = V; }
  const String& GetDateFormat() const { return D.FDateFormat; }
  void SetDateFormat(const String& V) { D.FDateFormat = V; }
  const String& GetTimeFormat() const { return D.FTimeFormat; }
  void SetTimeFormat(const String& V) { D.FTimeFormat = V; }
  Cardinal GetCopies() const { return D.FCopies; }
  void SetCopies(Cardinal V) { D.FCopies = V; }
  Cardinal GetPreviewPage() const { return D.FPreviewPage; }
  void SetPreviewPage(Cardinal V) { D.FPreviewPage = V; }
  TBorderStyle GetBorderStyle() const { return D.FBorderStyle; }
  void SetBorderStyle(TBorderStyle V) { D.FBorderStyle = V; }
  Cardinal GetLeftpadding() const { return D.FLeftpadding; }
  void SetLeftpadding(Cardinal V) { D.FLeftpadding = V; }
  Cardinal GetMarginBottom() const { return D.FMarginBottom; }
  void SetMarginBottom(Cardinal V) { D.FMarginBottom = V; }
  Cardinal GetMarginLeft() const { return D.FMarginLeft; }
  void SetMarginLeft(Cardinal V) { D.FMarginLeft = V; }
  Cardinal GetMarginTop() const { return D.FMarginTop; }
  void SetMarginTop(Cardinal V) { D.FMarginTop = V; }
  Cardinal GetMarginRight() const { return D.FMarginRight; }
  void SetMarginRight(Cardinal V) { D.FMarginRight = V; }

 protected:
  // A form file writes no empty text: emptied texts that start out filled
  // (the footer and the two formats) are stored as flags.
  void DefineProperties(TFiler* Filer) override;

 private:
  // The values, copied whole by Assign.
  struct TData {
    TPrinterOrientation FOrientation = poPortrait;
    String FJobTitle, FPageTitle, FLogo;
    Cardinal FPageTitleMargin = 0;
    String FPageFooter;
    Cardinal FHeaderSize = 14, FFooterSize = 8;
    String FDateFormat, FTimeFormat;
    Cardinal FCopies = 1, FPreviewPage = 1;
    TBorderStyle FBorderStyle = bsNone;
    Cardinal FLeftpadding = 0, FMarginBottom = 0, FMarginLeft = 0, FMarginTop = 0, FMarginRight = 0;
  } D;
};

class TKxGridPrinter : public TComponent {
  VCL_DECLARE_CLASS(TKxGridPrinter, TComponent)
 public:
  explicit TKxGridPrinter(TComponent* AOwner);
  ~TKxGridPrinter() override;

  TKxPrintOptions* GetPrintOptions() const { return FPrintOptions.get(); }
  void SetPrintOptions(TKxPrintOptions* V) { FPrintOptions->Assign(V); }
  TStringGrid* GetGrid() const { return FGrid; }
  void SetGrid(TStringGrid* V);
  bool GetWordWrap() const { return FWordWrap; }
  void SetWordWrap(bool V) { FWordWrap = V; }
  // Cells that read as numbers are printed with NumberFormat, right-aligned.
  bool GetNumbersAlright() const { return FNumbersAlright; }
  void SetNumbersAlright(bool V) { FNumbersAlright = V; }
  const String& GetNumberFormat() const { return FNumberFormat; }
  // A format that cannot format a number raises EConvertError and is not taken.
  void SetNumberFormat(const String& V);

  // Shows the preview form modally; false without a grid.
  bool Preview();

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // An emptied NumberFormat is stored as a flag (a form file writes no
  // empty text).
  void DefineProperties(TFiler* Filer) override;

 private:
  std::unique_ptr<TKxPrintOptions> FPrintOptions;
  TStringGrid* FGrid = nullptr;
  bool FWordWrap = true, FNumbersAlright = true;
  String FNumberFormat = "%.2f";
};

}  // namespace kx
