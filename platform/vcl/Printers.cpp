// The printers: CUPS destinations and the PDF file printer; documents drawn
// through Cairo's PDF surface.
#include "vcl/Printers.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <cups/cups.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "gfx/Graphics.internal.h"
#include "rtl/SysUtils.internal.h"
#include "win/Windows.h"

namespace vcl {

// Offers the CUPS destinations plus a built-in PDF file entry as one list of printers, and turns
// what is drawn on a canvas into a PDF document. Selection, paper, resolution and orientation
// decide the sheet size in pixels, and the device caps and the PDF page size are derived from
// that. BeginDoc starts a job and points the device context at a recorder; NewPage and EndDoc
// replay the recorded page into the PDF surface, and EndDoc then saves the bytes or hands them to
// CUPS. Most settings are refused while a job runs, because the open job depends on them.
VCL_CLASS(EPrinter, Exception)
VCL_CLASS(TPrinter, TObject)
VCL_ENUM(TPrinterOrientation, poPortrait, poLandscape)
VCL_ENUM(TPrinterState, psNoHandle, psHandleIC, psHandleDC)

namespace {
const char* const PdfPrinterName = "PDF file";
// Sizes are in hundredths of a millimetre, the unit CUPS uses for media, so 21000 is 210 mm.
const TPrinterPaper A4{"iso_a4_210x297mm", 21000, 29700};

// Short paper names as users write them.
String PwgName(const String& Name) {
  static const std::pair<const char*, const char*> Short[] = {
      {"A3", "iso_a3_297x420mm"}, {"A4", "iso_a4_210x297mm"}, {"A5", "iso_a5_148x210mm"},
      {"Letter", "na_letter_8.5x11in"}, {"Legal", "na_legal_8.5x14in"}};
  for (const auto& [S, P] : Short)
    if (SameText(Name, S)) return P;
  // A name outside the table passes through unchanged, so full names such as iso_a4_210x297mm also
  // work.
  return Name;
}

TPrinterPaper PaperOf(const cups_size_t& S) {
  // Negative margins become 0, so the printable area cannot grow beyond the sheet.
  auto M = [](int V) { return std::max(0, V); };
  return {S.media, S.width, S.length, M(S.left), M(S.top), M(S.right), M(S.bottom)};
}
}  // namespace

// One selectable printer. Its position in FDests equals the position of its name in FPrinters, so
// an index found in one is used in the other. The defaults here stand when CUPS reports nothing
// better.
struct TPrinter::TDest {
  String Name;
  bool Pdf = false, Default = false;
  std::vector<TPrinterPaper> Papers;
  std::vector<Integer> Resolutions;
  TPrinterPaper DefaultPaper = A4;
  Integer DefaultResolution = 300;
};

// A document being printed: the PDF being written and the current page.
struct TPrinter::TJob {
  String Pdf;  // the PDF bytes
  cairo_surface_t* Surface = nullptr;
  std::unique_ptr<TMetafileRecord> Page;
  // Destroying an unfinished surface can still write to Pdf. That works because members outlive
  // the destructor body.
  ~TJob() {
    if (Surface) cairo_surface_destroy(Surface);
  }
};

TPrinter::TPrinter() : FPrinters(std::make_unique<TStringList>()), FFonts(std::make_unique<TStringList>()) {}

TPrinter::~TPrinter() {
  if (FPrinting) {
    try {
      Abort();
    } catch (...) {
    }
  }
  if (FDC) UnregisterDeviceCaps(FDC->Handle());
}

// Rebuilds FDests and FPrinters together. References returned by Selected are invalid afterwards.
void TPrinter::LoadDests() {
  FDests.clear();
  // The environment (CUPS_SERVER) names the scheduler; read it again.
  cupsSetServer(nullptr);
  cups_dest_t* Dests = nullptr;
  int Count = cupsGetDests2(CUPS_HTTP_DEFAULT, &Dests);
  for (int I = 0; I < Count; ++I) {
    cups_dest_t* D = &Dests[I];
    // An instance is a second set of saved options for the same queue; skipping it keeps one entry
    // per printer name.
    if (D->instance) continue;
    TDest T;
    T.Name = D->name;
    T.Default = D->is_default;
    // Null when the printer's details cannot be fetched. The printer stays in the list with A4 and
    // 300 ppi.
    cups_dinfo_t* Info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, D);
    if (Info) {
      int N = cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, D, Info, 0);
      for (int K = 0; K < N; ++K) {
        cups_size_t S;
        if (cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, D, Info, K, 0, &S)) T.Papers.push_back(PaperOf(S));
      }
      cups_size_t S;
      if (cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, D, Info, 0, &S)) T.DefaultPaper = PaperOf(S);
      ipp_attribute_t* Res = cupsFindDestSupported(CUPS_HTTP_DEFAULT, D, Info, "printer-resolution");
      for (int K = 0; Res && K < ippGetCount(Res); ++K) {
        ipp_res_t Units;
        int Y;
        int X = ippGetResolution(Res, K, &Y, &Units);
        // Dots per centimetre are converted to dots per inch: 118 per cm gives 299.72, stored as
        // 300.
        if (X > 0) T.Resolutions.push_back(Units == IPP_RES_PER_CM ? Integer(std::lround(X * 2.54)) : X);
      }
      ipp_attribute_t* Def = cupsFindDestDefault(CUPS_HTTP_DEFAULT, D, Info, "printer-resolution");
      if (Def) {
        ipp_res_t Units;
        int Y;
        int X = ippGetResolution(Def, 0, &Y, &Units);
        if (X > 0) T.DefaultResolution = Units == IPP_RES_PER_CM ? Integer(std::lround(X * 2.54)) : X;
      }
      cupsFreeDestInfo(Info);
    }
    // Papers and Resolutions are never left empty: a printer that lists none offers its default.
    if (T.Papers.empty()) T.Papers.push_back(T.DefaultPaper);
    if (T.Resolutions.empty()) T.Resolutions.push_back(T.DefaultResolution);
    FDests.push_back(std::move(T));
  }
  cupsFreeDests(Count, Dests);
  TDest Pdf;
  Pdf.Name = PdfPrinterName;
  Pdf.Pdf = true;
  Pdf.Papers = {A4, {"iso_a3_297x420mm", 29700, 42000}, {"iso_a5_148x210mm", 14800, 21000},
                {"na_letter_8.5x11in", 21590, 27940}, {"na_legal_8.5x14in", 21590, 35560}};
  Pdf.Resolutions = {72, 96, 150, 300, 600};
  // The PDF entry goes last, so the list always has at least one entry and GetPrinterIndex can
  // fall back to it.
  FDests.push_back(std::move(Pdf));
  FPrinters->Clear();
  for (const TDest& D : FDests) FPrinters->Add(D.Name);
  FLoaded = true;
}

TStrings* TPrinter::Printers() {
  if (!FLoaded) LoadDests();
  return FPrinters.get();
}

void TPrinter::Refresh() {
  CheckNotPrinting("Refresh");
  // The selection is carried over by name, since the same printer may have another index in the
  // new list. If it is gone, IndexOf gives -1 and the default printer applies again.
  String Name = FPrinterIndex >= 0 && FLoaded ? FDests[size_t(FPrinterIndex)].Name : String();
  LoadDests();
  FPrinterIndex = Name.empty() ? -1 : FPrinters->IndexOf(Name);
}

// FPrinterIndex of -1 means no explicit choice. The result is then the first destination CUPS
// marks as default, or else the last entry, the PDF printer. The fallback is not stored, so a
// later Refresh can change it.
Integer TPrinter::GetPrinterIndex() {
  Printers();
  if (FPrinterIndex >= 0) return FPrinterIndex;
  for (size_t I = 0; I < FDests.size(); ++I)
    if (FDests[I].Default) return Integer(I);
  return FDests.empty() ? -1 : Integer(FDests.size() - 1);
}

void TPrinter::SetPrinterIndex(Integer Value) {
  CheckNotPrinting("PrinterIndex");
  Printers();
  if (Value < -1 || Value >= FPrinters->Count())
    throw EPrinter("Printer index out of range: " + std::to_string(Value));
  // Selecting the same index again keeps the chosen paper and resolution; a different one drops
  // them, so the new printer's own defaults apply.
  if (Value == FPrinterIndex) return;
  FPrinterIndex = Value;
  FPaperSet = false;
  FResolution = 0;
}

// Loads the list on first use through GetPrinterIndex. The reference is valid only until the next
// LoadDests.
TPrinter::TDest& TPrinter::Selected() {
  Integer I = GetPrinterIndex();
  if (I < 0) throw EPrinter("There is no default printer currently selected");
  return FDests[size_t(I)];
}

bool TPrinter::IsPdfPrinter() { return Selected().Pdf; }
std::vector<TPrinterPaper> TPrinter::Papers() { return Selected().Papers; }
std::vector<Integer> TPrinter::Resolutions() { return Selected().Resolutions; }

void TPrinter::CheckPrinting(const char* Member) const {
  if (!FPrinting) throw EPrinter(String("Printer is not currently printing (") + Member + ")");
}

void TPrinter::CheckNotPrinting(const char* Member) const {
  if (FPrinting) throw EPrinter(String("Printing in progress: ") + Member + " cannot change now");
}

void TPrinter::SetOrientation(TPrinterOrientation Value) {
  // Setting the current value again is accepted even during a document; only a real change is
  // refused.
  if (Value == FOrientation) return;
  CheckNotPrinting("Orientation");
  FOrientation = Value;
}

void TPrinter::SetCopies(Integer Value) {
  CheckNotPrinting("Copies");
  if (Value < 1) throw EPrinter("Copies must be at least 1");
  FCopies = Value;
}

void TPrinter::SetCollate(bool Value) {
  CheckNotPrinting("Collate");
  FCollate = Value;
}

TPrinter::TSettings TPrinter::GetSettings() const {
  // The values are matched by position, so this order must follow the member order of TSettings.
  // The raw index is saved, so "no explicit choice" survives as -1.
  return {FPrinterIndex, FPaper, FPaperSet, FResolution, FOrientation, FCopies, FCollate, FileName};
}

void TPrinter::SetSettings(const TSettings& S) {
  CheckNotPrinting("SetSettings");
  if (S.PrinterIndex < -1 || (FLoaded && S.PrinterIndex >= Integer(FDests.size())))
    throw EPrinter("Printer index out of range: " + std::to_string(S.PrinterIndex));
  if (S.Copies < 1) throw EPrinter("Copies must be at least 1");
  // Assignment starts only after the checks, so a rejected set leaves the printer as it was.
  FPrinterIndex = S.PrinterIndex;
  FPaper = S.Paper;
  FPaperSet = S.PaperSet;
  FResolution = S.Resolution;
  FOrientation = S.Orientation;
  FCopies = S.Copies;
  FCollate = S.Collate;
  FileName = S.FileName;
}

TStrings* TPrinter::Fonts() {
  // The list is filled once, on first use, and kept after that.
  if (FFonts->Count() == 0)
    for (const String& F : InstalledFontFamilies()) FFonts->Add(F);
  return FFonts.get();
}

namespace {
// 2540 hundredths of a millimetre make an inch: A4 width 21000 at 300 ppi is 2480.3, rounded to
// 2480.
Integer MM100ToPixels(Integer V, Integer Ppi) { return Integer(std::lround(V * double(Ppi) / 2540.0)); }

// A font moved to another resolution keeps its size in points.
void KeepPointSize(TFont* F, Integer Ppi) {
  if (F->PixelsPerInch == Ppi || F->PixelsPerInch <= 0 || Ppi <= 0) return;
  // Scales the pixel height by the ratio of resolutions and keeps its sign: -13 at 96 ppi becomes
  // -40.6, so -41, at 300 ppi.
  Integer H = Integer(std::lround(double(F->GetHeight()) * Ppi / F->PixelsPerInch));
  F->PixelsPerInch = Ppi;
  F->SetHeight(H);
}
}  // namespace

Integer TPrinter::Resolution() const {
  if (FResolution > 0) return FResolution;
  // The cast is needed because Selected may load the printer list, which a const method could not
  // do. An explicit FResolution avoids that lookup.
  return const_cast<TPrinter*>(this)->Selected().DefaultResolution;
}

Integer TPrinter::GetResolution() const { return Resolution(); }

const TPrinterPaper& TPrinter::Paper() { return FPaperSet ? FPaper : Selected().DefaultPaper; }

Integer TPrinter::SheetWidth() {
  // Landscape swaps the sides: A4 at 300 ppi is 2480 wide in portrait and 3508 in landscape.
  return MM100ToPixels(FOrientation == poPortrait ? Paper().Width : Paper().Length, Resolution());
}

Integer TPrinter::SheetHeight() {
  return MM100ToPixels(FOrientation == poPortrait ? Paper().Length : Paper().Width, Resolution());
}

// Landscape pages are the portrait sheet turned a quarter counter-clockwise:
// the sheet's left edge is the page's top.
TRect TPrinter::Margins() {
  const TPrinterPaper& P = Paper();
  Integer Ppi = Resolution();
  TRect M(P.Left, P.Top, P.Right, P.Bottom);
  // The edges move round with the sheet: portrait margins left 1, top 2, right 3, bottom 4 become
  // left 4, top 1, right 2, bottom 3.
  if (FOrientation == poLandscape) M = TRect(P.Bottom, P.Left, P.Top, P.Right);
  return TRect(MM100ToPixels(M.Left, Ppi), MM100ToPixels(M.Top, Ppi), MM100ToPixels(M.Right, Ppi),
               MM100ToPixels(M.Bottom, Ppi));
}

Integer TPrinter::PageWidth() {
  TRect M = Margins();
  // With 4.23 mm margins on A4 at 300 ppi this is 2480 - 50 - 50 = 2380. The floor of 1 keeps the
  // width positive when margins exceed the sheet.
  return std::max(1, SheetWidth() - M.Left - M.Right);
}

Integer TPrinter::PageHeight() {
  TRect M = Margins();
  return std::max(1, SheetHeight() - M.Top - M.Bottom);
}

// Publishes the current page geometry under the device context's handle. FDC must exist already;
// Handle and BeginDoc see to that.
void TPrinter::UpdateDeviceCaps() {
  TDeviceCaps C;
  TRect M = Margins();
  C.PixelsX = PageWidth();
  C.PixelsY = PageHeight();
  C.PhysicalWidth = SheetWidth();
  C.PhysicalHeight = SheetHeight();
  C.OffsetX = M.Left;
  C.OffsetY = M.Top;
  C.LogPixelsX = C.LogPixelsY = Resolution();
  RegisterDeviceCaps(FDC->Handle(), C);
}

HDC TPrinter::Handle() {
  if (!FDC) {
    // Called only for its exception: without a printer, no device context is made.
    Selected();
    FDC = std::make_unique<TDeviceContext>();
  }
  // Done on each call, so a paper or orientation changed since the last call shows up in the caps.
  UpdateDeviceCaps();
  return FDC->Handle();
}

TCanvas* TPrinter::Canvas() {
  HDC H = Handle();
  if (!FCanvas) {
    FCanvas = std::make_unique<TCanvas>();
    FCanvas->SetHandle(H);
  }
  // The resolution may have changed since the canvas was last used, so the font is rescaled each
  // time.
  KeepPointSize(FCanvas->Font(), Resolution());
  return FCanvas.get();
}

void TPrinter::GetPrinter(String& Device, String& Driver, String& Port, TDeviceMode& Mode) {
  TDest& D = Selected();
  Device = D.Name;
  Driver = D.Pdf ? "pdf" : "cups";
  Port = D.Pdf ? FileName : D.Name;
  const TPrinterPaper& P = Paper();
  Mode.PaperName = P.Name;
  // The mode holds tenths of a millimetre, so 21000 becomes 2100. SetPrinter multiplies by 10 on
  // the way back.
  Mode.PaperWidth = P.Width / 10;
  Mode.PaperLength = P.Length / 10;
  Mode.Orientation = FOrientation == poPortrait ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
  Mode.Copies = FCopies;
  Mode.Resolution = Resolution();
}

void TPrinter::SetPrinter(const String& Device, const String& Driver, const String& Port, const TDeviceMode& Mode) {
  CheckNotPrinting("SetPrinter");
  Integer I = Printers()->IndexOf(Device);
  if (I < 0) throw EPrinter("Printer not found: " + Device);
  if (Mode.Copies < 1) throw EPrinter("Copies must be at least 1");
  TDest& D = FDests[size_t(I)];
  TPrinterPaper Paper = D.DefaultPaper;
  // A paper name wins over a size and must be one the printer lists. A size alone makes a custom
  // paper: 2100 by 2970 is named custom_210x297mm. With neither, the printer's default paper is
  // used.
  if (!Mode.PaperName.empty()) {
    String Want = PwgName(Mode.PaperName);
    auto It = std::find_if(D.Papers.begin(), D.Papers.end(), [&](const TPrinterPaper& P) { return SameText(P.Name, Want); });
    if (It == D.Papers.end()) throw EPrinter("Printer \"" + D.Name + "\" has no paper " + Mode.PaperName);
    Paper = *It;
  } else if (Mode.PaperWidth > 0 && Mode.PaperLength > 0) {
    Paper = {"custom_" + std::to_string(Mode.PaperWidth / 10) + "x" + std::to_string(Mode.PaperLength / 10) + "mm",
             Mode.PaperWidth * 10, Mode.PaperLength * 10};
  }
  Integer Res = Mode.Resolution > 0 ? Mode.Resolution : D.DefaultResolution;
  if (Res < 36 || Res > 2400) throw EPrinter("Printer resolution out of range: " + std::to_string(Res));
  // Everything that can be rejected has been checked by now, so a failed call changes no setting.
  FPrinterIndex = I;
  FPaper = Paper;
  FPaperSet = true;
  FResolution = Res;
  FOrientation = Mode.Orientation == DMORIENT_LANDSCAPE ? poLandscape : poPortrait;
  FCopies = Mode.Copies;
  // For the PDF printer the port is the output file; an empty one keeps the current FileName.
  if (D.Pdf && !Port.empty()) FileName = Port;
  (void)Driver;
}

// ---------------------------------------------------------------------------
// Documents
// ---------------------------------------------------------------------------
namespace {
// Cairo calls this with each piece of output. Closure is the Pdf string of the heap-allocated job,
// whose address stays the same when EndDoc moves the owning pointer.
cairo_status_t AppendPdf(void* Closure, const unsigned char* Data, unsigned int Length) {
  static_cast<String*>(Closure)->append(reinterpret_cast<const char*>(Data), Length);
  return CAIRO_STATUS_SUCCESS;
}
}  // namespace

void TPrinter::BeginDoc() {
  if (FPrinting) throw EPrinter("Printing already in progress");
  Selected();
  // Makes sure FDC and FCanvas exist, since the steps below use both directly.
  Canvas();
  FJob = std::make_unique<TJob>();
  // The PDF page is the whole sheet; the canvas draws on its printable area.
  double W = SheetWidth() * 72.0 / Resolution(), H = SheetHeight() * 72.0 / Resolution();
  FJob->Surface = cairo_pdf_surface_create_for_stream(AppendPdf, &FJob->Pdf, W, H);
  // Cairo reports a failed creation through the status, not a null pointer. FPrinting is still
  // false here, so the printer stays usable.
  if (cairo_surface_status(FJob->Surface) != CAIRO_STATUS_SUCCESS) {
    FJob.reset();
    throw EPrinter("Cannot create the PDF surface of the document");
  }
  if (!Title.empty())
    cairo_pdf_surface_set_metadata(FJob->Surface, CAIRO_PDF_METADATA_TITLE, detail::RepairUtf8(Title).c_str());
  FPrinting = true;
  FAborted = false;
  FPageNumber = 1;
  // Each document starts with a fresh device context.
  FCanvas->SetHandle(nullptr);
  UnregisterDeviceCaps(FDC->Handle());
  FDC = std::make_unique<TDeviceContext>();
  UpdateDeviceCaps();
  FCanvas->SetHandle(FDC->Handle());
  KeepPointSize(FCanvas->Font(), Resolution());
  // The printable area bounds what the canvas reaches (its ClipBox).
  TClipRegion Sheet(TRect(0, 0, PageWidth(), PageHeight()));
  FDC->SetSystemClip(&Sheet);
  FJob->Page = std::make_unique<TMetafileRecord>();
  // From here drawing is collected in the page record; it reaches the PDF only when FinishPage
  // replays it.
  FDC->SetRecorder(FJob->Page.get());
}

void TPrinter::FinishPage() {
  FDC->SetRecorder(nullptr);
  cairo_t* Cr = cairo_create(FJob->Surface);
  // PDF units are 1/72 inch, so at 300 ppi a pixel is 0.24 units. The translation comes after the
  // scale and is therefore in pixels; it puts the canvas origin at the corner of the printable
  // area.
  cairo_scale(Cr, 72.0 / Resolution(), 72.0 / Resolution());
  TRect M = Margins();
  cairo_translate(Cr, M.Left, M.Top);
  RenderRecordToCairo(Cr, *FJob->Page);
  cairo_status_t St = cairo_status(Cr);
  cairo_destroy(Cr);
  if (St == CAIRO_STATUS_SUCCESS) {
    cairo_surface_show_page(FJob->Surface);
    St = cairo_surface_status(FJob->Surface);
  }
  if (St != CAIRO_STATUS_SUCCESS) {
    // A page that did not draw whole ends the document: nothing is printed.
    Integer Page = FPageNumber;
    Abort();
    throw EPrinter("Printing page " + std::to_string(Page) + " failed: " + cairo_status_to_string(St));
  }
  FJob->Page = std::make_unique<TMetafileRecord>();
  FDC->SetRecorder(FJob->Page.get());
}

void TPrinter::NewPage() {
  CheckPrinting("NewPage");
  FinishPage();
  // Not reached when FinishPage throws, so the count stays at 0 after an aborted document.
  ++FPageNumber;
}

void TPrinter::Abort() {
  CheckPrinting("Abort");
  // The recorder is detached before the job that owns the page record is freed.
  FDC->SetRecorder(nullptr);
  FJob.reset();
  FPrinting = false;
  FAborted = true;
  FPageNumber = 0;
}

void TPrinter::EndDoc() {
  CheckPrinting("EndDoc");
  // Ends the current page even if nothing was drawn on it, so a document has at least one page.
  FinishPage();
  FDC->SetRecorder(nullptr);
  // Finishing writes the rest of the PDF to the job's string; the bytes are complete only after
  // this.
  cairo_surface_finish(FJob->Surface);
  cairo_status_t St = cairo_surface_status(FJob->Surface);
  // The job moves to a local and the printing state is cleared before anything below can throw. A
  // failed save or submission thus leaves the printer ready for another BeginDoc.
  std::unique_ptr<TJob> Job = std::move(FJob);
  FPrinting = false;
  FPageNumber = 0;
  if (St != CAIRO_STATUS_SUCCESS) throw EPrinter(String("Writing the PDF failed: ") + cairo_status_to_string(St));
  TDest& D = Selected();
  if (D.Pdf) {
    // A name made from the title stays in the current folder: the title is
    // the document's, not a path.
    String Name = FileName;
    if (Name.empty()) {
      Name = Title.empty() ? String("document") : Title;
      // Slashes and control characters become underscores: "a/b" is saved as a_b.pdf. The C >= 0
      // test leaves UTF-8 bytes alone where char is signed.
      for (char& C : Name)
        if (C == '/' || (C >= 0 && C < ' ')) C = '_';
      Name += ".pdf";
    }
    std::unique_ptr<TFileStream> F;
    try {
      F = std::make_unique<TFileStream>(Name, fmCreate);
    } catch (const Exception& E) {
      throw EPrinter("Cannot write the PDF file " + Name + ": " + E.Message());
    }
    // One file holds the document once, whatever Copies says.
    F->WriteBuffer(Job->Pdf.data(), Int64(Job->Pdf.size()));
    FLastOutput = Name;
    return;
  }
  // CUPS takes the document from a file.
  char Temp[] = "/tmp/kx-print-XXXXXX";
  // Creates the file and replaces the X's in Temp with its actual name. The paths below remove the
  // file again.
  int Fd = mkstemp(Temp);
  if (Fd < 0) throw EPrinter("Cannot create a temporary file for the print job");
  // A partial write counts as failure, so a truncated PDF is not submitted.
  bool Ok = write(Fd, Job->Pdf.data(), Job->Pdf.size()) == ssize_t(Job->Pdf.size());
  close(Fd);
  if (!Ok) {
    unlink(Temp);
    throw EPrinter("Cannot write the temporary file of the print job");
  }
  cups_option_t* Options = nullptr;
  int NumOptions = 0;
  NumOptions = cupsAddOption("copies", std::to_string(FCopies).c_str(), NumOptions, &Options);
  if (FCopies > 1)
    NumOptions = cupsAddOption("multiple-document-handling",
                               FCollate ? "separate-documents-collated-copies" : "separate-documents-uncollated-copies",
                               NumOptions, &Options);
  NumOptions = cupsAddOption("document-format", "application/pdf", NumOptions, &Options);
  int Id = cupsPrintFile2(CUPS_HTTP_DEFAULT, D.Name.c_str(), Temp, Title.empty() ? "document" : Title.c_str(),
                          NumOptions, Options);
  cupsFreeOptions(NumOptions, Options);
  unlink(Temp);
  // CUPS returns the job number, or 0 on failure. On success FLastOutput becomes the printer name
  // and that number, such as Office-17.
  if (Id <= 0) throw EPrinter("Printer \"" + D.Name + "\" refused the job: " + cupsLastErrorString());
  FLastOutput = D.Name + "-" + std::to_string(Id);
}

// ---------------------------------------------------------------------------
// The global printer
// ---------------------------------------------------------------------------
namespace {
// Freed at exit, before the statics its canvas and device context use: those
// are made (by drawing once) while this holder is made, so they are
// destroyed after it.
std::unique_ptr<TPrinter>& GlobalPrinter() {
  static std::unique_ptr<TPrinter> P = [] {
    TBitmap B(1, 1);
    B.Canvas()->TextExtent("x");
    (void)GetDeviceCaps(B.Canvas()->GetHandle(), LOGPIXELSY);
    return std::unique_ptr<TPrinter>();
  }();
  return P;
}
// Guards only the global pointer, not the use of the printer it leads to.
std::mutex GlobalLock;
}  // namespace

TPrinter* Printer() {
  std::lock_guard<std::mutex> G(GlobalLock);
  if (!GlobalPrinter()) GlobalPrinter() = std::make_unique<TPrinter>();
  return GlobalPrinter().get();
}

TPrinter* SetPrinter(TPrinter* NewPrinter) {
  std::lock_guard<std::mutex> G(GlobalLock);
  // The old printer is released, not deleted: the caller now owns it, while NewPrinter belongs to
  // the holder. Passing null makes the next Printer() call create a fresh one.
  TPrinter* Old = GlobalPrinter().release();
  GlobalPrinter().reset(NewPrinter);
  return Old;
}

}  // namespace vcl
