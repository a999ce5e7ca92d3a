// The base of the scheduling printers: page layout, units, the document's
// states, printing and saving the pages.
#include "KxTFManager.print.h"

#include <cmath>

#include "SysUtils.h"
#include "vcl/Forms.h"
#include "vcl/Printers.h"
#include "win/Windows.h"

namespace kx {

// Builds a print document page by page, either recorded as metafiles or sent straight to the host
// printer, and prints or saves the recorded pages. CreateDoc, NewPage for each page and then
// FinishDoc carry the document through its states, and Print accepts only a finished, recorded
// one. NewPage draws the body; headers and footers follow in FinishDoc, or at once when printing
// directly. The layout holds lengths in the chosen unit while the printer holds matching pixel
// offsets, and SetMargin updates both. Drawing and progress handlers run through CallOut, because
// a handler may free the printer.
VCL_ENUM(TKxTFPrinterMeasure, pmPixels, pmInches, pmMM)
VCL_ENUM(TKxTFPrinterState, spsNoDoc, spsCreating, spsAssembling, spsFinished)

VCL_CLASS_EX(TKxTFPrinterPageLayout, TPersistent, nullptr, {
  using L = TKxTFPrinterPageLayout;
  Published<L>(Rec)
      .Prop("FooterHeight", &L::GetFooterHeight, &L::SetFooterHeight).Default(0)
      .Prop("HeaderHeight", &L::GetHeaderHeight, &L::SetHeaderHeight).Default(0)
      .Prop("MarginLeft", &L::GetMarginOf<1>, &L::SetMarginOf<1>).NoDefault()
      .Prop("MarginTop", &L::GetMarginOf<2>, &L::SetMarginOf<2>).NoDefault()
      .Prop("MarginRight", &L::GetMarginOf<3>, &L::SetMarginOf<3>).NoDefault()
      .Prop("MarginBottom", &L::GetMarginOf<4>, &L::SetMarginOf<4>).NoDefault();
})

VCL_CLASS_EX(TKxTFPrinter, TKxTFComponent, nullptr, {
  using P = TKxTFPrinter;
  Published<P>(Rec)
      .Prop("Measure", &P::GetMeasure, &P::SetMeasure).Default(pmInches)
      .Prop("Title", &P::GetTitle, &P::SetTitle)
      .Prop("PageLayout", &P::GetPageLayout, &P::SetPageLayout)
      .Prop("OnDrawBody", &P::OnDrawBody)
      .Prop("OnDrawHeader", &P::OnDrawHeader)
      .Prop("OnDrawFooter", &P::OnDrawFooter)
      .Prop("OnPrintProgress", &P::OnPrintProgress)
      .Prop("OnAssembleProgress", &P::OnAssembleProgress)
      .Prop("OnMarginError", &P::OnMarginError);
})

VCL_CLASS_EX(TKxTFUniversalPrinter, TKxTFPrinter, &DefaultFactory<TKxTFUniversalPrinter>, {
  using P = TKxTFUniversalPrinter;
  Published<P>(Rec).Prop("DirectPrint", &P::GetDirectPrint, &P::SetDirectPrint).Default(0);
})

namespace {
// A direct-printed document went to the printer while it was built.
const String RsEDirectPrintedDocumentIsPrinted =
    "A document printed directly has already gone to the printer";
}  // namespace

// ---------------------------------------------------------------------------
// TKxTFPrinterPageLayout
// ---------------------------------------------------------------------------
TKxTFPrinterPageLayout::TKxTFPrinterPageLayout(TKxTFPrinter* aPrinter) : FPrinter(aPrinter) {
  // The setters use the printer without testing it, so a layout cannot exist without one.
  if (!aPrinter) throw EKxTFPrinterError(RsECouldNotCreateTKxTFPrinterPageLayou);
}

// Returns a reference so that SetMargin and InitializeMargins can write through it. An index other
// than 1 to 3 selects the bottom margin, the same fallback GetMarginOffset and SetMarginOffset
// use.
Integer& TKxTFPrinterPageLayout::MarginField(Integer Index) {
  switch (Index) {
    case 1: return FMarginLeft;
    case 2: return FMarginTop;
    case 3: return FMarginRight;
    default: return FMarginBottom;
  }
}

Integer TKxTFPrinterPageLayout::GetMargin(Integer Index) const {
  return const_cast<TKxTFPrinterPageLayout*>(this)->MarginField(Index);
}

// Keeps two values in step: the margin in the printer's unit, and its offset in pixels from the
// edge of the printable area, where the canvas origin lies. At 600 pixels per inch with 100
// unprintable pixels, a margin of 50 hundredths of an inch is 300 pixels and gives an offset of
// 200.
void TKxTFPrinterPageLayout::SetMargin(Integer Index, Integer Value) {
  FPrinter->SetPropertyCheck();
  if (Index < 1 || Index > 4) Index = 4;
  if (Value == GetMargin(Index)) return;
  const bool Horizontal = Index == 1 || Index == 3;
  const TRect U = FPrinter->GetUnprintable();
  const Integer Unprintable = Index == 1 ? U.Left : Index == 2 ? U.Top : Index == 3 ? U.Right : U.Bottom;
  const TKxTFPrinterMeasure M = FPrinter->GetMeasure();
  const Integer Offset = FPrinter->ConvertMeasure(Value, M, pmPixels, Horizontal) - Unprintable;
  if (Offset >= 0) {
    FPrinter->SetMarginOffset(Index, Offset);
    MarginField(Index) = Value;
  } else {
    // Inside the unprintable area: the margin becomes that area.
    FPrinter->SetMarginOffset(Index, 0);
    // The stored value now differs from the one asked for. With 100 unprintable pixels at 600 per
    // inch, a request for 10 hundredths is 60 pixels, 40 too few, so the margin becomes 16.67,
    // rounded to 17.
    MarginField(Index) = FPrinter->ConvertMeasure(Unprintable, pmPixels, M, Horizontal);
    FPrinter->UpdateDesigner();
    FPrinter->MarginError();
  }
  Change();
}

// Field must be one of this layout's own heights: GetBodyHeight reads it back, so the new value is
// stored first, tested, and put back if less than one pixel of body remains. With 6000 pixels
// between the margins at 600 per inch and no footer, a header of 999 hundredths leaves 6 pixels
// and passes, while 1000 leaves none and throws.
void TKxTFPrinterPageLayout::SetHeight(Integer& Field, Integer Value, const String& Error) {
  FPrinter->SetPropertyCheck();
  Value = std::max(Value, 0);
  if (Value == Field) return;
  const Integer Old = Field;
  Field = Value;
  if (FPrinter->GetBodyHeight() < 1) {
    Field = Old;
    throw EKxTFPrinterError(Format(Error, {Value}));
  }
  Change();
}

void TKxTFPrinterPageLayout::SetHeaderHeight(Integer Value) {
  SetHeight(FHeaderHeight, Value, RsEInvalidHeaderHeightd);
}

void TKxTFPrinterPageLayout::SetFooterHeight(Integer Value) {
  SetHeight(FFooterHeight, Value, RsEInvalidFooterHeightd);
}

// Copies by way of the setters, so their checks apply and an existing document makes it throw. A
// source that is not a page layout is left to the base class.
void TKxTFPrinterPageLayout::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxTFPrinterPageLayout*>(Source);
  if (!S) return TPersistent::Assign(Source);
  if (!S->FPrinter || !FPrinter) return;
  const TKxTFPrinterMeasure From = S->FPrinter->GetMeasure(), To = FPrinter->GetMeasure();
  auto Conv = [&](Integer V, bool Horizontal) { return FPrinter->ConvertMeasure(V, From, To, Horizontal); };
  // Margins go first, so that the heights are then tested against the new body height.
  for (Integer I = 1; I <= 4; ++I) SetMargin(I, Conv(S->GetMargin(I), I == 1 || I == 3));
  SetHeaderHeight(Conv(S->FHeaderHeight, false));
  SetFooterHeight(Conv(S->FFooterHeight, false));
}

// ---------------------------------------------------------------------------
// TKxTFPrinter: units and geometry
// ---------------------------------------------------------------------------
TKxTFPrinter::TKxTFPrinter(TComponent* AOwner) : TKxTFComponent(AOwner) { InitPrinter(); }

// FLife is a member and expires only after this body, so CallOut notices the loss once the handler
// returns.
TKxTFPrinter::~TKxTFPrinter() {
  // Freed by a handler while Print runs: the job is dropped.
  if (FPrinting && Device()->Printing()) Device()->Abort();
  FreeDoc();
}

// Static, because the printer no longer exists when this is called.
void TKxTFPrinter::FreedByHandler() {
  throw EKxTFPrinterFreed("The printer was freed by an event handler while it was printing");
}

// Replaces any earlier layout. In the base constructor the virtual CreateLayout still resolves to
// this class, so a derived constructor calls InitPrinter again to get the layout of its own class.
void TKxTFPrinter::InitPrinter() {
  FPageLayout.reset(CreateLayout());
  InitializeMargins();
}

TKxTFPrinterPageLayout* TKxTFPrinter::CreateLayout() { return new TKxTFPrinterPageLayout(this); }

vcl::TPrinter* TKxTFPrinter::Device() { return vcl::Printer(); }

Integer TKxTFPrinter::Caps(Integer Index) const { return GetDeviceCaps(Device()->Handle(), Index); }

// Rounds to a whole unit, so converting there and back can lose a little. At 600 pixels per inch,
// 300 pixels become 50 hundredths of an inch and then 127 tenths of a millimetre. The resolution
// can differ by axis, hence Horizontal.
Integer TKxTFPrinter::ConvertMeasure(Integer Value, TKxTFPrinterMeasure FromMeasure,
                                     TKxTFPrinterMeasure ToMeasure, bool Horizontal) const {
  if (FromMeasure == ToMeasure) return Value;
  const double PPI = Caps(Horizontal ? LOGPIXELSX : LOGPIXELSY);
  double R = Value;
  // Through hundredths of an inch.
  if (FromMeasure == pmPixels) R = R / PPI * 100;
  else if (FromMeasure == pmMM) R = R / 2.54;
  if (ToMeasure == pmPixels) R = R / 100 * PPI;
  else if (ToMeasure == pmMM) R = R * 2.54;
  return Integer(std::nearbyint(R));  // halves to even
}

// Truncates toward zero, unlike ConvertMeasure. With 600 printer and 96 screen pixels per inch,
// 1003 becomes 160.48 and returns 160.
Integer TKxTFPrinter::PrinterToScreen(Integer Value, bool Horizontal) const {
  const double P = Caps(Horizontal ? LOGPIXELSX : LOGPIXELSY);
  return Integer(std::trunc(double(Screen->PixelsPerInch()) / P * Value));
}

Integer TKxTFPrinter::ScreenToPrinter(Integer Value, bool Horizontal) const {
  const double P = Caps(Horizontal ? LOGPIXELSX : LOGPIXELSY);
  return Integer(std::trunc(P / double(Screen->PixelsPerInch()) * Value));
}

// The result is four border widths in pixels, not a rectangle. A sheet 5100 wide with 4900
// printable and a left offset of 100 has 100 left over on the right.
TRect TKxTFPrinter::GetUnprintable() const {
  vcl::TPrinter* P = Device();
  const Integer OX = Caps(PHYSICALOFFSETX), OY = Caps(PHYSICALOFFSETY);
  return TRect(OX, OY, Caps(PHYSICALWIDTH) - P->PageWidth() - OX,
               Caps(PHYSICALHEIGHT) - P->PageHeight() - OY);
}

Integer TKxTFPrinter::GetMarginOffset(Integer Index) const {
  return FMarginOffsets[(Index >= 1 && Index <= 4 ? Index : 4) - 1];
}

void TKxTFPrinter::SetMarginOffset(Integer Index, Integer Value) {
  FMarginOffsets[(Index >= 1 && Index <= 4 ? Index : 4) - 1] = Value;
}

// Starts with the smallest margins the device allows. The fields are written directly, so neither
// the document check nor MarginError comes into play.
void TKxTFPrinter::InitializeMargins() {
  const TRect U = GetUnprintable();
  const Integer Widths[4] = {U.Left, U.Top, U.Right, U.Bottom};
  for (Integer I = 1; I <= 4; ++I) {
    SetMarginOffset(I, 0);
    FPageLayout->MarginField(I) = ConvertMeasure(Widths[I - 1], pmPixels, FMeasure, I == 1 || I == 3);
  }
}

Integer TKxTFPrinter::GetBodyLeft() const { return GetMarginOffset(1); }

// The body starts one pixel below the header's bottom edge. The position counts from the printable
// area, whereas the body's size is worked out from the whole sheet less the margins.
Integer TKxTFPrinter::GetBodyTop() const {
  return ConvertMeasure(FPageLayout->FHeaderHeight, FMeasure, pmPixels, false) + GetMarginOffset(2) + 1;
}

Integer TKxTFPrinter::GetBodyWidth() const {
  return Caps(PHYSICALWIDTH) - ConvertMeasure(FPageLayout->FMarginLeft, FMeasure, pmPixels, true) -
         ConvertMeasure(FPageLayout->FMarginRight, FMeasure, pmPixels, true);
}

Integer TKxTFPrinter::GetBodyHeight() const {
  auto V = [&](Integer X) { return ConvertMeasure(X, FMeasure, pmPixels, false); };
  const TKxTFPrinterPageLayout& L = *FPageLayout;
  return Caps(PHYSICALHEIGHT) - V(L.FMarginTop) - V(L.FMarginBottom) - V(L.FHeaderHeight) -
         V(L.FFooterHeight);
}

void TKxTFPrinter::GetHeaderFooterRects(TRect& HeaderRect, TRect& FooterRect) const {
  const Integer Left = GetMarginOffset(1), Right = Left + GetBodyWidth();
  const Integer Top = GetMarginOffset(2);
  HeaderRect = TRect(Left, Top, Right, Top + ConvertMeasure(FPageLayout->FHeaderHeight, FMeasure, pmPixels, false));
  const Integer FooterTop = GetBodyTop() + GetBodyHeight();
  FooterRect = TRect(Left, FooterTop, Right,
                     FooterTop + ConvertMeasure(FPageLayout->FFooterHeight, FMeasure, pmPixels, false));
}

// ---------------------------------------------------------------------------
// Properties
// ---------------------------------------------------------------------------
void TKxTFPrinter::MarginError() {
  if (OnMarginError) OnMarginError(this);
}

// Layout lengths must stay fixed while a document exists, since its pages are drawn to them.
// Converting lifts the ban for a change of unit.
void TKxTFPrinter::SetPropertyCheck() {
  if (FState != spsNoDoc && !FConvertingProps) throw EKxTFPrinterError(RsEThisPropertyCannotBeChangedIfA);
}

// Fixed for the life of a document, because the page lists hold null entries in direct mode and
// real objects otherwise.
void TKxTFPrinter::SetDirectPrint(bool Value) {
  SetPropertyCheck();
  FDirectPrint = Value;
}

void TKxTFPrinter::SetPageLayout(TKxTFPrinterPageLayout* Value) { FPageLayout->Assign(Value); }

// Allowed while a document exists. The pixel offsets are left alone, as only the unit of the
// stored lengths changes.
void TKxTFPrinter::SetMeasure(TKxTFPrinterMeasure Value) {
  Converting([&] {
    if (Value == FMeasure) return;
    // Lengths read from a form file are already in the unit read with them.
    if (ComponentState().Contains(csLoading)) {
      FMeasure = Value;
      return;
    }
    TKxTFPrinterPageLayout& L = *FPageLayout;
    auto Conv = [&](Integer& F, bool Horizontal) { F = ConvertMeasure(F, FMeasure, Value, Horizontal); };
    Conv(L.FHeaderHeight, false);
    Conv(L.FFooterHeight, false);
    Conv(L.FMarginLeft, true);
    Conv(L.FMarginRight, true);
    Conv(L.FMarginTop, false);
    Conv(L.FMarginBottom, false);
    // Set last: Conv reads FMeasure as the unit to convert from, and would change nothing if it
    // already held the new one.
    FMeasure = Value;
  });
}

// ---------------------------------------------------------------------------
// The document
// ---------------------------------------------------------------------------
void TKxTFPrinter::ProcessAppMessages() {
  if (Application) CallOut([] { Application->ProcessMessages(); });
}

// The state changes last, so a BeginDoc that throws leaves no document behind.
void TKxTFPrinter::CreateDoc() {
  if (FState != spsNoDoc) throw EKxTFPrinterError(RsECouldNotCreateADocumentBecauseA);
  FAborted = false;
  FDocDateTime = Now();
  if (FDirectPrint) {
    Device()->Title = FTitle;
    Device()->BeginDoc();
  }
  FState = spsCreating;
}

void TKxTFPrinter::NewPage() {
  if (FAborted) return;
  TCanvas* C;
  if (FDirectPrint) {
    // BeginDoc has already opened the first sheet, so only later pages ask for a new one. The null
    // entries added below keep the page count right.
    if (!FBodies.empty()) Device()->NewPage();
    FPages.emplace_back();
    FBodies.emplace_back();
    C = Device()->Canvas();
  } else {
    auto Page = std::make_unique<TMetafile>();
    Page->SetWidth(Caps(PHYSICALWIDTH));
    Page->SetHeight(Caps(PHYSICALHEIGHT));
    // The metafile's physical size is in hundredths of a millimetre: 5100 pixels at 600 per inch
    // give 21590, or 215.9 mm.
    Page->SetMMWidth(Integer(std::lround(Caps(PHYSICALWIDTH) * 2540.0 / Caps(LOGPIXELSX))));
    Page->SetMMHeight(Integer(std::lround(Caps(PHYSICALHEIGHT) * 2540.0 / Caps(LOGPIXELSY))));
    auto Canvas = std::make_unique<TMetafileCanvas>(Page.get(), Device()->Handle());
    C = Canvas.get();
    FPages.push_back(std::move(Page));
    FBodies.push_back(std::move(Canvas));
  }
  // Point sizes set by the drawing handlers then come out at the printer's resolution.
  C->Font()->PixelsPerInch = Caps(LOGPIXELSX);
  const Integer PageNum = Integer(FBodies.size());
  // The body is drawn with the origin at its top-left corner, so it gets
  // the rectangle of its own size at the origin.
  C->DC()->SetViewportOrg(TPoint(GetBodyLeft(), GetBodyTop()));
  try {
    // If the handler frees the printer, a recorded page's canvas goes with it, so that exception
    // passes on without resetting the origin.
    DrawBody(C, TRect(0, 0, GetBodyWidth(), GetBodyHeight()), PageNum);
  } catch (const EKxTFPrinterFreed&) {
    throw;
  } catch (...) {
    C->DC()->SetViewportOrg(TPoint(0, 0));
    throw;
  }
  C->DC()->SetViewportOrg(TPoint(0, 0));
  // A sheet sent to the printer cannot be revisited, so its header and footer are drawn now.
  // Recorded pages wait for FinishDoc, when GetPageCount gives the final total and a footer can
  // show "1 of 5".
  if (FDirectPrint) DrawHeaderFooter(C, Integer(FBodies.size()));
}

void TKxTFPrinter::DrawHeaderFooter(TCanvas* aCanvas, Integer PageNum) {
  TRect H, F;
  GetHeaderFooterRects(H, F);
  DrawHeader(aCanvas, H, PageNum);
  DrawFooter(aCanvas, F, PageNum);
}

void TKxTFPrinter::FinishDoc() {
  if (FAborted) {
    // An aborted document is given up as a whole, so that nothing is left
    // half built and the next document can start.
    FreeDoc();
    return;
  }
  if (FState != spsCreating) throw EKxTFPrinterError(RsECouldNotFinishDocumentBecauseNo);
  // Taken before the state changes, because GetPageCount answers with it during assembly.
  FFrozenPageCount = Integer(FBodies.size());
  FState = spsAssembling;
  struct TDone {
    TKxTFPrinter* P;
    std::weak_ptr<const char> Life;
    ~TDone() {
      if (Life.expired()) return;
      P->FBodies.clear();
      P->FState = spsFinished;
    }
  } Done{this, FLife};
  const Integer Count = FFrozenPageCount;
  if (OnAssembleProgress) CallOut([&] { OnAssembleProgress(this, 0, Count); });
  // Headers and footers are already on paper, and the canvas entries are null, so the loop below
  // must not run.
  if (FDirectPrint) {
    Device()->EndDoc();
    return;
  }
  TRect H, F;
  GetHeaderFooterRects(H, F);
  for (Integer I = 0; I < Count && !FAborted; ++I) {
    TCanvas* C = FBodies[size_t(I)].get();
    DrawHeader(C, H, I + 1);
    DrawFooter(C, F, I + 1);
    // Freeing the canvas completes the page's metafile.
    FBodies[size_t(I)].reset();
    if (OnAssembleProgress) CallOut([&] { OnAssembleProgress(this, I + 1, Count); });
    // Gives an abort button the chance to call AbortPrint, which the loop condition then sees.
    ProcessAppMessages();
  }
  if (FAborted) {
    FBodies.clear();
    FreeDoc();
  }
}

// Discards any current document first, since CreateDoc refuses to replace one.
void TKxTFPrinter::NewDoc() {
  FreeDoc();
  CreateDoc();
}

void TKxTFPrinter::FreeDoc() {
  if (FDirectPrint && FState != spsNoDoc && Device()->Printing()) Device()->Abort();
  // Canvases go before pages, because releasing a metafile canvas writes its recording into the
  // metafile.
  FBodies.clear();
  FPages.clear();
  FFrozenPageCount = 0;
  FState = spsNoDoc;
}

void TKxTFPrinter::AbortPrint() {
  // Aborted stops the loops that build the document as well as a running
  // print, whichever is under way.
  FAborted = true;
  // The host printer is shared, so a job is left running when this printer is neither in Print nor
  // set to print directly.
  if (Device()->Printing() && (FPrinting || FDirectPrint)) Device()->Abort();
}

void TKxTFPrinter::Print() {
  if (FState != spsFinished) throw EKxTFPrinterError(RsEOnlyAFinishedDocumentCanBePrinted);
  if (FDirectPrint) throw EKxTFPrinterError(RsEDirectPrintedDocumentIsPrinted);
  const Integer Count = Integer(FPages.size());
  if (Count == 0) throw EKxTFPrinterError(RsEThereAreNoPagesToPrint);
  FAborted = false;
  vcl::TPrinter* P = Device();
  // Progress 0 and pending messages are handled before BeginDoc, so an abort at this point has no
  // job to cancel.
  if (OnPrintProgress) CallOut([&] { OnPrintProgress(this, 0, Count); });
  ProcessAppMessages();
  if (FAborted) return;
  P->Title = FTitle;
  FPrinting = true;
  struct TReset {
    bool& B;
    std::weak_ptr<const char> Life;
    ~TReset() {
      if (!Life.expired()) B = false;
    }
  } Reset{FPrinting, FLife};
  P->BeginDoc();
  try {
    // BeginDoc has opened the first sheet, so page one is drawn without NewPage.
    P->Canvas()->Draw(0, 0, FPages[0].get());
    if (OnPrintProgress) CallOut([&] { OnPrintProgress(this, 1, Count); });
    for (Integer I = 1; I < Count; ++I) {
      ProcessAppMessages();
      if (FAborted || !P->Printing()) break;
      P->NewPage();
      P->Canvas()->Draw(0, 0, FPages[size_t(I)].get());
      if (OnPrintProgress) CallOut([&] { OnPrintProgress(this, I + 1, Count); });
    }
  } catch (...) {
    // P is the host printer and not part of this object, so it can still be used after a handler
    // has freed this one. The destructor may already have aborted the job, hence the test.
    if (P->Printing()) P->Abort();
    throw;
  }
  if (FAborted) {
    if (P->Printing()) P->Abort();
    return;
  }
  if (P->Printing()) P->EndDoc();
}

// Index counts from 0, while the drawing handlers receive page numbers from 1, so their page 1 is
// GetPage(0). The metafile stays owned by the document and is gone after FreeDoc.
TMetafile* TKxTFPrinter::GetPage(Integer Index) const {
  if (FDirectPrint) throw EKxTFPrinterError(RsEDocumentPagesCannotBeAccessedIf);
  if (FState != spsFinished) throw EKxTFPrinterError(RsEDocumentPagesAreInaccessibleUntil);
  if (Index < 0 || Index >= Integer(FPages.size()))
    throw EKxTFPrinterError(Format(SListIndexError, {Index}));
  return FPages[size_t(Index)].get();
}

// During creation the count includes the page being drawn. A finished direct document still
// reports its pages, through the null entries in FPages.
Integer TKxTFPrinter::GetPageCount() const {
  switch (FState) {
    case spsNoDoc: throw EKxTFPrinterError(RsECouldNotRetrievePageCount);
    case spsCreating: return Integer(FBodies.size());
    case spsAssembling: return FFrozenPageCount;
    default: return Integer(FPages.size());
  }
}

// The moment CreateDoc ran, not the time of printing.
TDateTime TKxTFPrinter::GetDocDateTime() const {
  if (FState == spsNoDoc) throw EKxTFPrinterError(RsEDocumentDoesNotExist);
  return FDocDateTime;
}

// Writes one file per page, numbered from 1: the base name "Plan" gives Plan_1.emf, Plan_2.emf and
// so on.
void TKxTFPrinter::SaveDocToFiles(const String& BaseFileName) {
  if (FState != spsFinished) throw EKxTFPrinterError(RsEDocumentMustBeFinishedToSaveToFile);
  if (FDirectPrint) throw EKxTFPrinterError(RsEDocumentPagesCannotBeAccessedIf);
  for (size_t I = 0; I < FPages.size(); ++I)
    FPages[I]->SaveToFile(BaseFileName + "_" + IntToStr(Integer(I + 1)) + ".emf");
}

// An override that calls application code should also go through CallOut, since NewPage relies on
// EKxTFPrinterFreed to learn that the printer is gone.
void TKxTFPrinter::DrawBody(TCanvas* aCanvas, TRect ARect, Integer PageNum) {
  if (OnDrawBody) CallOut([&] { OnDrawBody(this, aCanvas, ARect, PageNum); });
}

void TKxTFPrinter::DrawHeader(TCanvas* aCanvas, TRect ARect, Integer PageNum) {
  if (OnDrawHeader) CallOut([&] { OnDrawHeader(this, aCanvas, ARect, PageNum); });
}

void TKxTFPrinter::DrawFooter(TCanvas* aCanvas, TRect ARect, Integer PageNum) {
  if (OnDrawFooter) CallOut([&] { OnDrawFooter(this, aCanvas, ARect, PageNum); });
}

}  // namespace kx
