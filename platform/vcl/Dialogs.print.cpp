// The printing dialogs: print, printer setup and page setup.
#include "vcl/Dialogs.h"
#include "vcl/Printers.h"

namespace vcl {

VCL_ENUM(TPrintRange, prAllPages, prSelection, prPageNums)
VCL_ENUM(TPrintDialogOption, poPrintToFile, poPageNums, poSelection, poWarning, poHelp, poDisablePrintToFile)
VCL_SET(TPrintDialogOptions, TPrintDialogOption)
VCL_ENUM(TPageMeasureUnits, pmDefault, pmMillimeters, pmInches)
VCL_ENUM(TPageSetupDialogOption, psoDefaultMinMargins, psoDisableMargins, psoDisableOrientation,
         psoDisablePagePainting, psoDisablePaper, psoDisablePrinter, psoMargins, psoMinMargins, psoShowHelp,
         psoWarning, psoNoNetworkButton)
VCL_SET(TPageSetupDialogOptions, TPageSetupDialogOption)

VCL_CLASS_EX(TPrintDialog, TCommonDialog, &DefaultFactory<TPrintDialog>, {
  Published<TPrintDialog>(Rec)
      .Prop("Collate", &TPrintDialog::GetCollate, &TPrintDialog::SetCollate).Default(false)
      .Prop("Copies", &TPrintDialog::GetCopies, &TPrintDialog::SetCopies).Default(0)
      .Prop("FromPage", &TPrintDialog::GetFromPage, &TPrintDialog::SetFromPage).Default(0)
      .Prop("MinPage", &TPrintDialog::GetMinPage, &TPrintDialog::SetMinPage).Default(0)
      .Prop("MaxPage", &TPrintDialog::GetMaxPage, &TPrintDialog::SetMaxPage).Default(0)
      .Prop("Options", &TPrintDialog::GetOptions, &TPrintDialog::SetOptions).Type(TPrintDialogOptionsTypeInfo())
          .Default(TPrintDialogOptions{})
      .Prop("PrintRange", &TPrintDialog::GetPrintRange, &TPrintDialog::SetPrintRange).Default(prAllPages)
      .Prop("PrintToFile", &TPrintDialog::GetPrintToFile, &TPrintDialog::SetPrintToFile).Default(false)
      .Prop("ToPage", &TPrintDialog::GetToPage, &TPrintDialog::SetToPage).Default(0);
})

VCL_CLASS_EX(TPrinterSetupDialog, TCommonDialog, &DefaultFactory<TPrinterSetupDialog>, (void)0)

VCL_CLASS_EX(TPageSetupDialog, TCommonDialog, &DefaultFactory<TPageSetupDialog>, {
  Published<TPageSetupDialog>(Rec)
      .Prop("MarginBottom", &TPageSetupDialog::GetMarginBottom, &TPageSetupDialog::SetMarginBottom).Default(0)
      .Prop("MarginLeft", &TPageSetupDialog::GetMarginLeft, &TPageSetupDialog::SetMarginLeft).Default(0)
      .Prop("MarginRight", &TPageSetupDialog::GetMarginRight, &TPageSetupDialog::SetMarginRight).Default(0)
      .Prop("MarginTop", &TPageSetupDialog::GetMarginTop, &TPageSetupDialog::SetMarginTop).Default(0)
      .Prop("Options", &TPageSetupDialog::GetOptions, &TPageSetupDialog::SetOptions)
          .Type(TPageSetupDialogOptionsTypeInfo()).Default(TPageSetupDialogOptions{psoDefaultMinMargins})
      .Prop("PageHeight", &TPageSetupDialog::GetPageHeight, &TPageSetupDialog::SetPageHeight).Default(0)
      .Prop("PageWidth", &TPageSetupDialog::GetPageWidth, &TPageSetupDialog::SetPageWidth).Default(0)
      .Prop("Units", &TPageSetupDialog::GetUnits, &TPageSetupDialog::SetUnits).Default(pmDefault);
})

namespace {

// Shows a printing dialog: the answer, with OnShow and OnClose around it.
TDialogAnswer Show(TCommonDialog* D, TDialogKind Kind, const String& Title, const std::function<void()>& OnShow,
                   const std::function<void()>& OnClose) {
  TDialogRequest R;
  R.Kind = Kind;
  R.Title = Title;
  R.Dialog = D;
  OnShow();
  struct TClose {
    const std::function<void()>& F;
    ~TClose() { F(); }
  } Close{OnClose};
  return RunDialog(R);
}

// Applies a printer, paper and orientation choice to the global printer;
// EDialogError when the printer refuses it (nothing changes then).
void ApplyToPrinter(const TDialogAnswer& A, Integer Copies) {
  TPrinter* P = Printer();
  try {
    if (A.PrinterIndex != -2) P->SetPrinterIndex(A.PrinterIndex);
    if (!A.PaperName.empty() || A.Orientation >= 0 || Copies > 0) {
      String Device, Driver, Port;
      TDeviceMode M;
      P->GetPrinter(Device, Driver, Port, M);
      if (!A.PaperName.empty()) M.PaperName = A.PaperName;
      if (A.Orientation >= 0) M.Orientation = A.Orientation == poLandscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
      if (Copies > 0) M.Copies = Copies;
      P->SetPrinter(Device, Driver, Port, M);
    }
  } catch (const EPrinter& E) {
    throw EDialogError("The printer refused the dialog's answer: " + E.Message());
  }
}

}  // namespace

bool TPrintDialog::Execute() {
  TDialogAnswer A = Show(this, TDialogKind::Print, "Print", [this] { DoShow(); }, [this] { DoClose(); });
  if (!A.Accepted) return false;
  auto Range = TPrintRange(A.PrintRange);
  if (Range < prAllPages || Range > prPageNums) throw EDialogError("The print dialog has no such page range");
  if (Range == prSelection && !FOptions.Contains(poSelection))
    throw EDialogError("The print dialog does not offer printing the selection");
  if (Range == prPageNums) {
    if (!FOptions.Contains(poPageNums)) throw EDialogError("The print dialog does not offer page numbers");
    if (A.FromPage > A.ToPage || A.FromPage < FMinPage || A.ToPage > FMaxPage)
      throw EDialogError("Pages " + std::to_string(A.FromPage) + " to " + std::to_string(A.ToPage) +
                         " are outside " + std::to_string(FMinPage) + " to " + std::to_string(FMaxPage));
  }
  if (A.Copies < 1) throw EDialogError("The print dialog needs at least one copy");
  if (A.PrintToFile && (!FOptions.Contains(poPrintToFile) || FOptions.Contains(poDisablePrintToFile)))
    throw EDialogError("The print dialog does not offer printing to a file");
  if (A.PrintToFile && A.Files.empty()) throw EDialogError("Printing to a file needs the file's name");
  TDialogAnswer Applied = A;
  if (A.PrintToFile) Applied.PrinterIndex = Printer()->Printers()->IndexOf("PDF file");
  ApplyToPrinter(Applied, A.Copies);
  if (A.PrintToFile) Printer()->FileName = A.Files[0];
  FPrintRange = Range;
  if (Range == prPageNums) {
    FFromPage = A.FromPage;
    FToPage = A.ToPage;
  }
  FCopies = A.Copies;
  FCollate = A.Collate;
  FPrintToFile = A.PrintToFile;
  return true;
}

bool TPrinterSetupDialog::Execute() {
  TDialogAnswer A = Show(this, TDialogKind::PrinterSetup, "Print Setup", [this] { DoShow(); }, [this] { DoClose(); });
  if (!A.Accepted) return false;
  ApplyToPrinter(A, 0);
  return true;
}

bool TPageSetupDialog::Execute() {
  TDialogAnswer A = Show(this, TDialogKind::PageSetup, "Page Setup", [this] { DoShow(); }, [this] { DoClose(); });
  if (!A.Accepted) return false;
  const TRect& M = A.Margins;
  if (M.Left < 0 || M.Top < 0 || M.Right < 0 || M.Bottom < 0)
    throw EDialogError("The page setup dialog refuses negative margins");
  TDialogAnswer Applied = A;
  Applied.PrinterIndex = FOptions.Contains(psoDisablePrinter) ? -2 : A.PrinterIndex;
  if (FOptions.Contains(psoDisablePaper)) Applied.PaperName.clear();
  if (FOptions.Contains(psoDisableOrientation)) Applied.Orientation = -1;
  // The page in the dialog's units, from the printer's pixels.
  TPrinter* P = Printer();
  String Device, Driver, Port;
  TDeviceMode Before;
  P->GetPrinter(Device, Driver, Port, Before);
  ApplyToPrinter(Applied, 0);
  Integer Ppi = P->GetResolution();
  auto Units = [&](Integer Px) {
    return FUnits == pmInches ? Integer(Int64(Px) * 1000 / Ppi) : Integer(Int64(Px) * 2540 / Ppi);
  };
  Integer W = Units(P->PageWidth()), H = Units(P->PageHeight());
  if (!FOptions.Contains(psoDisableMargins) && (Int64(M.Left) + M.Right >= W || Int64(M.Top) + M.Bottom >= H)) {
    P->SetPrinter(Device, Driver, Port, Before);
    throw EDialogError("The margins leave no room on the page");
  }
  if (!FOptions.Contains(psoDisableMargins)) FMargins = M;
  FPageWidth = W;
  FPageHeight = H;
  return true;
}

}  // namespace vcl
