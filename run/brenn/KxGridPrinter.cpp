// The grid printer component and its print options.
#include "KxGridPrinter.h"

#include "KxBrennConst.h"
#include "KxGridPreviewForm.h"
#include "SysUtils.h"
#include "TypInfo.h"

namespace kx {

// Registers the published properties of the print options and the grid printer for streaming, and
// implements how their values are copied, stored and checked. The printer owns its options object
// but merely points at the grid, so it relies on free notifications to drop that pointer when the
// grid is destroyed. Texts with a filled start value get an extra boolean when empty, so that a
// cleared one survives saving and loading. Preview hands printer and grid to a form and waits
// until it closes.
VCL_ENUM(TKxPrintMode, "pmPrint", "pmPreview", "pmPageCount")

VCL_CLASS_EX(TKxPrintOptions, TPersistent, &DefaultFactory<TKxPrintOptions>, {
  using C = TKxPrintOptions;
  Published<C>(Rec)
      .Prop("Orientation", &C::GetOrientation, &C::SetOrientation).Default(poPortrait)
      .Prop("JobTitle", &C::GetJobTitle, &C::SetJobTitle)
      .Prop("PageTitle", &C::GetPageTitle, &C::SetPageTitle)
      .Prop("Logo", &C::GetLogo, &C::SetLogo)
      .Prop("PageTitleMargin", &C::GetPageTitleMargin, &C::SetPageTitleMargin).Default(0)
      .Prop("PageFooter", &C::GetPageFooter, &C::SetPageFooter)
      .Prop("HeaderSize", &C::GetHeaderSize, &C::SetHeaderSize).Default(14)
      .Prop("FooterSize", &C::GetFooterSize, &C::SetFooterSize).Default(8)
      .Prop("DateFormat", &C::GetDateFormat, &C::SetDateFormat)
      .Prop("TimeFormat", &C::GetTimeFormat, &C::SetTimeFormat)
      .Prop("Copies", &C::GetCopies, &C::SetCopies).Default(1)
      .Prop("PreviewPage", &C::GetPreviewPage, &C::SetPreviewPage).Default(1)
      .Prop("BorderStyle", &C::GetBorderStyle, &C::SetBorderStyle).Default(bsNone)
      .Prop("Leftpadding", &C::GetLeftpadding, &C::SetLeftpadding).Default(0)
      .Prop("MarginBottom", &C::GetMarginBottom, &C::SetMarginBottom).Default(0)
      .Prop("MarginLeft", &C::GetMarginLeft, &C::SetMarginLeft).Default(0)
      .Prop("MarginTop", &C::GetMarginTop, &C::SetMarginTop).Default(0)
      .Prop("MarginRight", &C::GetMarginRight, &C::SetMarginRight).Default(0);
})

VCL_CLASS_EX(TKxGridPrinter, TComponent, &DefaultFactory<TKxGridPrinter>, {
  using C = TKxGridPrinter;
  Published<C>(Rec)
      .Prop("PrintOptions", &C::GetPrintOptions, &C::SetPrintOptions)
      .Prop("Grid", &C::GetGrid, &C::SetGrid)
      .Prop("WordWrap", &C::GetWordWrap, &C::SetWordWrap).Default(true)
      .Prop("NumbersAlright", &C::GetNumbersAlright, &C::SetNumbersAlright).Default(true)
      .Prop("NumberFormat", &C::GetNumberFormat, &C::SetNumberFormat);
})

TKxPrintOptions::TKxPrintOptions()
    {
  D.FPageFooter = RsPrintOptionsPageFooter;
  D.FDateFormat = RsPrintOptionsDateFormat;
  D.FTimeFormat = RsPrintOptionsTimeFormat;
}

// Copies the whole of D in one assignment, so a field added to TData needs no change here. A null
// source or one of another class goes to the inherited Assign.
void TKxPrintOptions::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxPrintOptions*>(Source);
  if (!S) {
    TPersistent::Assign(Source);
    return;
  }
  if (S != this) D = S->D;
}

namespace {
// Writes the flag Name when V is empty; reading it empties the text.
template <class C>
void GridPrinterEmptyText(TFiler* Filer, const char* Name, C* Obj, void (C::*Set)(const String&), const String& V) {
  // The last argument decides whether the flag is written at all, so a filled text leaves no trace
  // of it. With an empty footer, EmptyPageFooter is stored as true, and loading then clears the
  // text the constructor had set.
  Filer->DefineProperty(
      Name,
      [Obj, Set](TReader* R) {
        // The boolean has to be consumed even when it is false, or the reader would stand at the
        // wrong place for the next value.
        if (R->ReadBoolean()) (Obj->*Set)(String());
      },
      [](TWriter* W) { W->WriteBoolean(true); }, V.empty());
}
}  // namespace

void TKxPrintOptions::DefineProperties(TFiler* Filer) {
  TPersistent::DefineProperties(Filer);
  GridPrinterEmptyText(Filer, "EmptyPageFooter", this, &TKxPrintOptions::SetPageFooter, D.FPageFooter);
  GridPrinterEmptyText(Filer, "EmptyDateFormat", this, &TKxPrintOptions::SetDateFormat, D.FDateFormat);
  GridPrinterEmptyText(Filer, "EmptyTimeFormat", this, &TKxPrintOptions::SetTimeFormat, D.FTimeFormat);
}

void TKxGridPrinter::DefineProperties(TFiler* Filer) {
  TComponent::DefineProperties(Filer);
  GridPrinterEmptyText(Filer, "EmptyNumberFormat", this, &TKxGridPrinter::SetNumberFormat, FNumberFormat);
}

TKxGridPrinter::TKxGridPrinter(TComponent* AOwner)
    : TComponent(AOwner), FPrintOptions(std::make_unique<TKxPrintOptions>()) {}

TKxGridPrinter::~TKxGridPrinter() {
  // The grid is not owned and may outlive the printer, so it must not keep a destroyed object on
  // its notification list.
  if (FGrid) FGrid->RemoveFreeNotification(this);
}

void TKxGridPrinter::SetGrid(TStringGrid* V) {
  if (V == FGrid) return;
  if (FGrid) FGrid->RemoveFreeNotification(this);
  // The old grid has to be released before this assignment, while FGrid still points at it; null
  // simply detaches the printer.
  FGrid = V;
  if (FGrid) FGrid->FreeNotification(this);
}

void TKxGridPrinter::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent && AComponent == FGrid) FGrid = nullptr;
}

void TKxGridPrinter::SetNumberFormat(const String& V) {
  // Tried on a number first: a format that takes no number raises here,
  // not halfway through a print job.
  Format(V, {Extended(1.5)});
  // Reached only if the trial raised nothing, so a rejected format leaves the old one in place.
  // "%.2f" turns 1.5 into "1.50" and is kept.
  FNumberFormat = V;
}

bool TKxGridPrinter::Preview() {
  if (!FGrid) return false;
  // The pointer frees the form on return, also when ShowModal raises, although Application is its
  // owner.
  std::unique_ptr<TKxGridPreviewForm> F(new TKxGridPreviewForm(Application));
  F->SetGridPrinter(this);
  F->SetGrid(FGrid);
  F->ShowModal();
  return true;
}

}  // namespace kx
