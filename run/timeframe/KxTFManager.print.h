// The base of the scheduling printers: a document of pages recorded as
// metafiles against the host printer, drawn in three bands (header, body,
// footer) inside margins measured in a chosen unit.
#pragma once

#include <type_traits>

#include "KxTFManager.h"

namespace vcl {
class TMetafile;
class TPrinter;
}  // namespace vcl

namespace kx {

class EKxTFPrinterError : public Exception {
 public:
  using Exception::Exception;
  Exception* Clone() const override { return new EKxTFPrinterError(*this); }
  [[noreturn]] void Raise() const override { throw *this; }
};

// Raised by a document call (Prepare, FinishDoc, Print) whose printer one of
// the application's handlers freed while the call ran: freeing a component
// inside its own event is a misuse, reported as it is elsewhere.
class EKxTFPrinterFreed : public EInvalidOperation {
 public:
  using EInvalidOperation::EInvalidOperation;
  Exception* Clone() const override { return new EKxTFPrinterFreed(*this); }
  [[noreturn]] void Raise() const override { throw *this; }
};

// pmInches counts hundredths of an inch, pmMM tenths of a millimetre.
enum TKxTFPrinterMeasure { pmPixels, pmInches, pmMM };
VCL_DECLARE_ENUM(TKxTFPrinterMeasure)
enum TKxTFPrinterState { spsNoDoc, spsCreating, spsAssembling, spsFinished };
VCL_DECLARE_ENUM(TKxTFPrinterState)

using TKxTFPrinterDrawEvent =
    TEvent<void(TObject* Sender, TCanvas* aCanvas, TRect ARect, Integer PageNum)>;
using TKxTFProgressEvent = TEvent<void(TObject* Sender, Integer Current, Integer Total)>;

class TKxTFPrinter;

// Margins (index 1 left, 2 top, 3 right, 4 bottom) and the header and
// footer heights of a printer's pages, in the printer's Measure.
class TKxTFPrinterPageLayout : public TPersistent {
  VCL_DECLARE_CLASS(TKxTFPrinterPageLayout, TPersistent)
 public:
  explicit TKxTFPrinterPageLayout(TKxTFPrinter* aPrinter);
  void Assign(TPersistent* Source) override;
  virtual void Change() {}
  TKxTFPrinter* Printer() const { return FPrinter; }
  Integer GetFooterHeight() const { return FFooterHeight; }
  void SetFooterHeight(Integer Value);
  Integer GetHeaderHeight() const { return FHeaderHeight; }
  void SetHeaderHeight(Integer Value);
  Integer GetMargin(Integer Index) const;
  void SetMargin(Integer Index, Integer Value);
  Integer GetMarginLeft() const { return FMarginLeft; }
  void SetMarginLeft(Integer Value) { SetMargin(1, Value); }
  Integer GetMarginTop() const { return FMarginTop; }
  void SetMarginTop(Integer Value) { SetMargin(2, Value); }
  Integer GetMarginRight() const { return FMarginRight; }
  void SetMarginRight(Integer Value) { SetMargin(3, Value); }
  Integer GetMarginBottom() const { return FMarginBottom; }
  void SetMarginBottom(Integer Value) { SetMargin(4, Value); }
  template <Integer I>
  Integer GetMarginOf() const { return GetMargin(I); }
  template <Integer I>
  void SetMarginOf(Integer Value) { SetMargin(I, Value); }

 private:
  friend class TKxTFPrinter;
  Integer& MarginField(Integer Index);
  void SetHeight(Integer& Field, Integer Value, const String& Error);
  Integer FFooterHeight = 0, FHeaderHeight = 0;
  Integer FMarginLeft = 0, FMarginTop = 0, FMarginRight = 0, FMarginBottom = 0;
  TKxTFPrinter* FPrinter;
};

class TKxTFPrinter : public TKxTFComponent {
  VCL_DECLARE_CLASS(TKxTFPrinter, TKxTFComponent)
 public:
  explicit TKxTFPrinter(TComponent* AOwner);
  ~TKxTFPrinter() override;
  // Sets up what the constructor cannot reach through virtual calls: the
  // page layout of the class and the initial margins. Called once by every
  // concrete printer's constructor.
  void InitPrinter();

  // Units and the device.
  Integer ConvertMeasure(Integer Value, TKxTFPrinterMeasure FromMeasure,
                         TKxTFPrinterMeasure ToMeasure, bool Horizontal) const;
  Integer PrinterToScreen(Integer Value, bool Horizontal) const;
  Integer ScreenToPrinter(Integer Value, bool Horizontal) const;
  TRect GetUnprintable() const;
  Integer GetMarginOffset(Integer Index) const;
  void SetMarginOffset(Integer Index, Integer Value);
  Integer GetBodyLeft() const;
  Integer GetBodyTop() const;
  Integer GetBodyWidth() const;
  Integer GetBodyHeight() const;
  void GetHeaderFooterRects(TRect& HeaderRect, TRect& FooterRect) const;

  // The document.
  virtual void CreateDoc();
  virtual void NewPage();
  virtual void FinishDoc();
  virtual void NewDoc();
  virtual void FreeDoc();
  virtual void Print();
  void AbortPrint();
  TMetafile* GetPage(Integer Index) const;
  Integer GetPageCount() const;
  TDateTime GetDocDateTime() const;
  void SaveDocToFiles(const String& BaseFileName);
  TKxTFPrinterState State() const { return FState; }
  bool Aborted() const { return FAborted; }

  virtual void DrawBody(TCanvas* aCanvas, TRect ARect, Integer PageNum);
  virtual void DrawHeader(TCanvas* aCanvas, TRect ARect, Integer PageNum);
  virtual void DrawFooter(TCanvas* aCanvas, TRect ARect, Integer PageNum);
  virtual void MarginError();
  virtual void SetPropertyCheck();

  const String& GetTitle() const { return FTitle; }
  virtual void SetTitle(const String& Value) { FTitle = Value; }
  TKxTFPrinterMeasure GetMeasure() const { return FMeasure; }
  virtual void SetMeasure(TKxTFPrinterMeasure Value);
  bool GetDirectPrint() const { return FDirectPrint; }
  void SetDirectPrint(bool Value);
  TKxTFPrinterPageLayout* GetPageLayout() const { return FPageLayout.get(); }
  void SetPageLayout(TKxTFPrinterPageLayout* Value);
  bool ConvertingProps() const { return FConvertingProps; }

  TKxTFPrinterDrawEvent OnDrawBody, OnDrawHeader, OnDrawFooter;
  TKxTFProgressEvent OnPrintProgress, OnAssembleProgress;
  TNotifyEvent OnMarginError;

 protected:
  virtual TKxTFPrinterPageLayout* CreateLayout();
  // Lets the application handle pending messages (an abort button).
  void ProcessAppMessages();
  // Runs Fn, which calls out to the application (an event handler). When the
  // printer is freed meanwhile, nothing of it is touched any more: the work
  // under way ends with EKxTFPrinterFreed. Frames between the handler and
  // the caller let that exception pass without touching the printer.
  template <class F>
  auto CallOut(F&& Fn) -> decltype(Fn()) {
    const std::weak_ptr<const char> Life = FLife;
    try {
      if constexpr (std::is_void_v<decltype(Fn())>) {
        Fn();
        if (Life.expired()) FreedByHandler();
      } else {
        auto R = Fn();
        if (Life.expired()) FreedByHandler();
        return R;
      }
    } catch (const EKxTFPrinterFreed&) {
      throw;
    } catch (...) {
      // A handler that freed the printer and then failed: the failure must
      // not reach frames that would clean up the freed printer.
      if (Life.expired()) FreedByHandler();
      throw;
    }
  }
  // Whether the printer is still there, asked without touching it.
  std::weak_ptr<const char> LifeToken() const { return FLife; }
  // Runs Fn with ConvertingProps set, cleared again also on an exception.
  template <class F>
  void Converting(F Fn) {
    const bool Old = FConvertingProps;
    FConvertingProps = true;
    struct TReset {
      bool& B;
      bool V;
      ~TReset() { B = V; }
    } Reset{FConvertingProps, Old};
    Fn();
  }

 private:
  friend class TKxTFPrinterPageLayout;
  static vcl::TPrinter* Device();
  Integer Caps(Integer Index) const;
  [[noreturn]] static void FreedByHandler();
  void InitializeMargins();
  void DrawHeaderFooter(TCanvas* aCanvas, Integer PageNum);
  std::vector<std::unique_ptr<TMetafile>> FPages;
  // Canvases of the pages being drawn; null for the host printer's canvas.
  std::vector<std::unique_ptr<TCanvas>> FBodies;
  Integer FMarginOffsets[4] = {0, 0, 0, 0};
  TKxTFPrinterMeasure FMeasure = pmInches;
  String FTitle;
  bool FDirectPrint = false;
  std::unique_ptr<TKxTFPrinterPageLayout> FPageLayout;
  TKxTFPrinterState FState = spsNoDoc;
  TDateTime FDocDateTime = 0;
  Integer FFrozenPageCount = 0;
  bool FConvertingProps = false;
  bool FAborted = false;
  // The page currently being printed by Print, so that AbortPrint can tell
  // a running print from document building.
  bool FPrinting = false;
  // Expires with the printer (see CallOut).
  std::shared_ptr<const char> FLife = std::make_shared<const char>('\0');
};

// A printer whose pages the application draws itself in the three events.
class TKxTFUniversalPrinter : public TKxTFPrinter {
  VCL_DECLARE_CLASS(TKxTFUniversalPrinter, TKxTFPrinter)
 public:
  explicit TKxTFUniversalPrinter(TComponent* AOwner) : TKxTFPrinter(AOwner) { InitPrinter(); }
};

}  // namespace kx
