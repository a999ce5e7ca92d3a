// Message dialogs and the common dialogs (open, save, font, colour).
//
// Answering dialogs
// There is no person in front of a headless run, so every dialog takes its
// answer from the dialog answer queue (or from a handler installed with
// SetDialogHandler, which goes first):
//
//   QueueMessageAnswer(mrYes);               // the next message dialog says Yes
//   QueueFileAnswer("/tmp/out.txt");         // the next open/save dialog picks a file
//   QueueCancelAnswer();                     // the next common or input dialog is cancelled
//   if (MessageDlg("Delete?", mtConfirmation, {mbYes, mbNo}, 0) == mrYes) ...
//
// Answers are taken in order; each dialog takes the first one. A dialog with
// no answer queued raises EDialogError naming the dialog, and an answer of
// the wrong kind (a file for a message dialog, a button the dialog does not
// show) raises EDialogError and stays queued, so nothing ever waits. Every
// dialog shown is recorded (ShownDialogs) for tests to inspect.
#pragma once

#include <functional>
#include <vector>

#include "vcl/Forms.h"

namespace vcl {

VCL_DECLARE_EXCEPTION(EDialogError, Exception)

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
VCL_DECLARE_ENUM(TMsgDlgType)
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };
VCL_DECLARE_ENUM(TMsgDlgBtn)
using TMsgDlgButtons = Set<TMsgDlgBtn>;
VCL_DECLARE_SET(TMsgDlgButtons)
inline const TMsgDlgButtons mbYesNo{mbYes, mbNo};
inline const TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline const TMsgDlgButtons mbYesAllNoAllCancel{mbYes, mbYesToAll, mbNo, mbNoToAll, mbCancel};
inline const TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline const TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};
inline const TMsgDlgButtons mbAbortIgnore{mbAbort, mbIgnore};

// The modal result a button gives, and the caption it shows.
TModalResult MsgDlgButtonResult(TMsgDlgBtn Button);
String MsgDlgButtonCaption(TMsgDlgBtn Button);

// ---------------------------------------------------------------------------
// The answer hook
// ---------------------------------------------------------------------------
enum class TDialogKind { Message, OpenFile, SaveFile, Font, Color, Input, Directory, Print, PrinterSetup, PageSetup };

// What a dialog shows.
struct TDialogRequest {
  TDialogKind Kind = TDialogKind::Message;
  String Title;
  String Text;                    // message, prompt or initial file name
  TMsgDlgType DlgType = mtCustom;
  TMsgDlgButtons Buttons;         // message dialogs
  TMsgDlgBtn DefaultButton = mbOK;
  // Message dialogs with buttons of their own: the captions and the results
  // they give, in order (Buttons is then empty), and which of them is the
  // default and the cancel button (-1: none).
  std::vector<String> ButtonCaptions;
  std::vector<TModalResult> ButtonResults;
  Integer DefaultIndex = -1;
  Integer CancelIndex = -1;
  String Filter;                  // file dialogs
  String InitialDir;
  TObject* Dialog = nullptr;      // the common dialog object, when there is one
};

// How it is answered.
struct TDialogAnswer {
  TDialogKind Kind = TDialogKind::Message;
  bool Accepted = true;           // false: cancelled
  TModalResult ModalResult = mrNone;
  std::vector<String> Files;
  Integer FilterIndex = 0;        // 0: keep the dialog's
  TColor Color = clBlack;
  String FontName;
  Integer FontSize = 0;
  TFontStyles FontStyle;
  TColor FontColor = clWindowText;
  String Text;                    // input dialogs, directory dialogs
  // Print, printer setup and page setup dialogs: what the user chose. A
  // printer index of -2 or an empty paper name keeps the printer's.
  Integer PrinterIndex = -2;
  Integer PrintRange = 0;         // TPrintRange
  Integer FromPage = 0, ToPage = 0;
  Integer Copies = 1;
  bool Collate = false;
  bool PrintToFile = false;
  String PaperName;
  Integer Orientation = -1;       // TPrinterOrientation; -1 keeps the printer's
  TRect Margins;                  // page setup, in the dialog's units
};

void QueueDialogAnswer(const TDialogAnswer& Answer);
// A message dialog (or message box) answer: the modal result of a button.
void QueueMessageAnswer(TModalResult Result);
// An open or save dialog picking files (several for multi-select).
void QueueFileAnswer(const String& FileName, Integer FilterIndex = 0);
void QueueFilesAnswer(const std::vector<String>& FileNames);
void QueueColorAnswer(TColor Color);
void QueueFontAnswer(const String& Name, Integer Size, TFontStyles Style = TFontStyles(), TColor Color = clWindowText);
// An input dialog (InputBox / InputQuery) or directory dialog accepting Text.
void QueueInputAnswer(const String& Text);
// The next common, input or directory dialog is cancelled.
void QueueCancelAnswer(TDialogKind Kind = TDialogKind::OpenFile);
Integer PendingDialogAnswers();
void ClearDialogAnswers();

// A handler that answers instead of the queue: it returns false to leave the
// dialog to the queue.
using TDialogHandler = std::function<bool(const TDialogRequest& Request, TDialogAnswer& Answer)>;
TDialogHandler SetDialogHandler(const TDialogHandler& Handler);

// The dialogs shown since the last ClearShownDialogs, oldest first.
const std::vector<TDialogRequest>& ShownDialogs();
void ClearShownDialogs();

// Shows a dialog through the hook: the answer, checked to be of its kind.
TDialogAnswer RunDialog(const TDialogRequest& Request);

// ---------------------------------------------------------------------------
// Message dialogs
// ---------------------------------------------------------------------------
Integer MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, Integer HelpCtx);
Integer MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, Integer HelpCtx,
                   TMsgDlgBtn DefaultButton);
Integer MessageDlgPos(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, Integer HelpCtx, Integer X,
                      Integer Y);
Integer MessageDlgPosHelp(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, Integer HelpCtx,
                          Integer X, Integer Y, const String& HelpFileName);
void ShowMessage(const String& Msg);
void ShowMessageFmt(const String& Msg, std::initializer_list<TVarRec> Params);
void ShowMessagePos(const String& Msg, Integer X, Integer Y);
// The OS message box: MB_ button and icon flags in, IDOK... out.
Integer MessageBox(HWND Wnd, const String& Text, const String& Caption, UINT Flags);
// Input dialogs: InputBox gives Default when cancelled.
String InputBox(const String& ACaption, const String& APrompt, const String& ADefault);
bool InputQuery(const String& ACaption, const String& APrompt, String& Value);
// A form showing the message and the buttons (each a TButton with its
// ModalResult), for callers that show it themselves.
TForm* CreateMessageDialog(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                           TMsgDlgBtn DefaultButton = mbOK);

// Chooses a folder, starting at Directory; True (and Directory set) when one
// was chosen. Answered through the dialog hook (TDialogKind::Directory) like
// every dialog here.
bool SelectDirectory(String& Directory, Integer HelpCtx = 0);

// ---------------------------------------------------------------------------
// Common dialogs
// ---------------------------------------------------------------------------
class TCommonDialog : public TComponent {
  VCL_DECLARE_CLASS(TCommonDialog, TComponent)
 public:
  explicit TCommonDialog(TComponent* AOwner) : TComponent(AOwner) {}
  // Shows the dialog; true when the user accepted it.
  virtual bool Execute() = 0;
  bool GetCtl3D() const { return FCtl3D; }
  void SetCtl3D(bool V) { FCtl3D = V; }
  Integer GetHelpContext() const { return FHelpContext; }
  void SetHelpContext(Integer V) { FHelpContext = V; }
  TNotifyEvent OnShow;
  TNotifyEvent OnClose;

 protected:
  virtual void DoShow() {
    if (OnShow) OnShow(this);
  }
  virtual void DoClose() {
    if (OnClose) OnClose(this);
  }
  bool FCtl3D = true;
  Integer FHelpContext = 0;
};

enum TOpenOption {
  ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate, ofAllowMultiSelect,
  ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt, ofShareAware, ofNoReadOnlyReturn,
  ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames, ofOldStyleDialog, ofNoDereferenceLinks,
  ofEnableIncludeNotify, ofEnableSizing, ofDontAddToRecent, ofForceShowHidden
};
VCL_DECLARE_ENUM(TOpenOption)
using TOpenOptions = Set<TOpenOption>;
VCL_DECLARE_SET(TOpenOptions)
using TCloseQueryEventDlg = TEvent<void(TObject* Sender, bool& CanClose)>;

class TOpenDialog : public TCommonDialog {
  VCL_DECLARE_CLASS(TOpenDialog, TCommonDialog)
 public:
  explicit TOpenDialog(TComponent* AOwner);
  ~TOpenDialog() override;
  // Takes a file answer. A relative name is taken in InitialDir; a name
  // without extension gets DefaultExt. The options are enforced as the
  // dialog would: ofFileMustExist / ofPathMustExist reject a missing file
  // or folder (EDialogError: the answer was one the dialog refuses), and a
  // save dialog with ofOverwritePrompt asks (a message answer) before
  // replacing an existing file.
  bool Execute() override;
  String GetDefaultExt() const { return FDefaultExt; }
  void SetDefaultExt(const String& V);
  String GetFileName() const { return FFileName; }
  void SetFileName(const String& V) { FFileName = V; }
  String FileName() const { return FFileName; }
  TStrings* Files() const { return FFiles.get(); }
  String GetFilter() const { return FFilter; }
  void SetFilter(const String& V) { FFilter = V; }
  Integer GetFilterIndex() const { return FFilterIndex; }
  void SetFilterIndex(Integer V) { FFilterIndex = V; }
  String GetInitialDir() const { return FInitialDir; }
  void SetInitialDir(const String& V) { FInitialDir = V; }
  TOpenOptions GetOptions() const { return FOptions; }
  void SetOptions(TOpenOptions V) { FOptions = V; }
  TOpenOptions Options() const { return FOptions; }
  String GetTitle() const { return FTitle; }
  void SetTitle(const String& V) { FTitle = V; }
  TCloseQueryEventDlg OnCanClose;
  TNotifyEvent OnTypeChange;

 protected:
  virtual TDialogKind Kind() const { return TDialogKind::OpenFile; }
  String FDefaultExt, FFileName, FFilter, FInitialDir, FTitle;
  Integer FFilterIndex = 1;
  TOpenOptions FOptions{ofHideReadOnly, ofEnableSizing};
  std::unique_ptr<TStrings> FFiles;
};

class TSaveDialog : public TOpenDialog {
  VCL_DECLARE_CLASS(TSaveDialog, TOpenDialog)
 public:
  using TOpenDialog::TOpenDialog;

 protected:
  TDialogKind Kind() const override { return TDialogKind::SaveFile; }
};

enum TFontDialogDevice { fdScreen, fdPrinter, fdBoth };
VCL_DECLARE_ENUM(TFontDialogDevice)
enum TFontDialogOption {
  fdAnsiOnly, fdTrueTypeOnly, fdEffects, fdFixedPitchOnly, fdForceFontExist, fdNoFaceSel, fdNoOEMFonts,
  fdNoSimulations, fdNoSizeSel, fdNoStyleSel, fdNoVectorFonts, fdShowHelp, fdWysiwyg, fdLimitSize,
  fdScalableOnly, fdApplyButton
};
VCL_DECLARE_ENUM(TFontDialogOption)
using TFontDialogOptions = Set<TFontDialogOption>;
VCL_DECLARE_SET(TFontDialogOptions)

class TFontDialog : public TCommonDialog {
  VCL_DECLARE_CLASS(TFontDialog, TCommonDialog)
 public:
  explicit TFontDialog(TComponent* AOwner);
  ~TFontDialog() override;
  // A font answer sets Font. With fdLimitSize a size outside
  // MinFontSize..MaxFontSize is refused (EDialogError).
  bool Execute() override;
  TFont* GetFont() const { return FFont.get(); }
  void SetFont(TFont* V) { FFont->Assign(V); }
  TFont* Font() const { return FFont.get(); }
  TFontDialogDevice GetDevice() const { return FDevice; }
  void SetDevice(TFontDialogDevice V) { FDevice = V; }
  TFontDialogOptions GetOptions() const { return FOptions; }
  void SetOptions(TFontDialogOptions V) { FOptions = V; }
  Integer GetMinFontSize() const { return FMinFontSize; }
  void SetMinFontSize(Integer V) { FMinFontSize = V; }
  Integer GetMaxFontSize() const { return FMaxFontSize; }
  void SetMaxFontSize(Integer V) { FMaxFontSize = V; }
  TEvent<void(TObject* Sender, HWND Wnd)> OnApply;

 private:
  std::unique_ptr<TFont> FFont;
  TFontDialogDevice FDevice = fdScreen;
  TFontDialogOptions FOptions{fdEffects};
  Integer FMinFontSize = 0, FMaxFontSize = 0;
};

enum TColorDialogOption { cdFullOpen, cdPreventFullOpen, cdShowHelp, cdSolidColor, cdAnyColor };
VCL_DECLARE_ENUM(TColorDialogOption)
using TColorDialogOptions = Set<TColorDialogOption>;
VCL_DECLARE_SET(TColorDialogOptions)

class TColorDialog : public TCommonDialog {
  VCL_DECLARE_CLASS(TColorDialog, TCommonDialog)
 public:
  explicit TColorDialog(TComponent* AOwner);
  ~TColorDialog() override;
  bool Execute() override;
  TColor GetColor() const { return FColor; }
  void SetColor(TColor V) { FColor = V; }
  TColor Color() const { return FColor; }
  // "ColorA=808022" lines, as the dialog keeps its custom colours.
  TStrings* CustomColors() const { return FCustomColors.get(); }
  TColorDialogOptions GetOptions() const { return FOptions; }
  void SetOptions(TColorDialogOptions V) { FOptions = V; }

 private:
  TColor FColor = clBlack;
  std::unique_ptr<TStrings> FCustomColors;
  TColorDialogOptions FOptions;
};

// ---------------------------------------------------------------------------
// Printing dialogs: answered like the other dialogs (TDialogKind::Print,
// PrinterSetup, PageSetup); an accepted answer sets the global Printer()
// (printer, paper, orientation, copies) as the dialogs do.
// ---------------------------------------------------------------------------
enum TPrintRange { prAllPages, prSelection, prPageNums };
VCL_DECLARE_ENUM(TPrintRange)
enum TPrintDialogOption { poPrintToFile, poPageNums, poSelection, poWarning, poHelp, poDisablePrintToFile };
VCL_DECLARE_ENUM(TPrintDialogOption)
using TPrintDialogOptions = Set<TPrintDialogOption>;
VCL_DECLARE_SET(TPrintDialogOptions)

class TPrintDialog : public TCommonDialog {
  VCL_DECLARE_CLASS(TPrintDialog, TCommonDialog)
 public:
  using TCommonDialog::TCommonDialog;
  // A page range outside MinPage..MaxPage, or a range or print-to-file
  // choice the options do not offer, is refused (EDialogError).
  bool Execute() override;
  bool GetCollate() const { return FCollate; }
  void SetCollate(bool V) { FCollate = V; }
  Integer GetCopies() const { return FCopies; }
  void SetCopies(Integer V) { FCopies = V; }
  Integer GetFromPage() const { return FFromPage; }
  void SetFromPage(Integer V) { FFromPage = V; }
  Integer GetToPage() const { return FToPage; }
  void SetToPage(Integer V) { FToPage = V; }
  Integer GetMinPage() const { return FMinPage; }
  void SetMinPage(Integer V) { FMinPage = V; }
  Integer GetMaxPage() const { return FMaxPage; }
  void SetMaxPage(Integer V) { FMaxPage = V; }
  TPrintDialogOptions GetOptions() const { return FOptions; }
  void SetOptions(TPrintDialogOptions V) { FOptions = V; }
  TPrintRange GetPrintRange() const { return FPrintRange; }
  void SetPrintRange(TPrintRange V) { FPrintRange = V; }
  bool GetPrintToFile() const { return FPrintToFile; }
  void SetPrintToFile(bool V) { FPrintToFile = V; }

 private:
  bool FCollate = false, FPrintToFile = false;
  Integer FCopies = 0, FFromPage = 0, FToPage = 0, FMinPage = 0, FMaxPage = 0;
  TPrintDialogOptions FOptions;
  TPrintRange FPrintRange = prAllPages;
};

class TPrinterSetupDialog : public TCommonDialog {
  VCL_DECLARE_CLASS(TPrinterSetupDialog, TCommonDialog)
 public:
  using TCommonDialog::TCommonDialog;
  bool Execute() override;
};

enum TPageMeasureUnits { pmDefault, pmMillimeters, pmInches };
VCL_DECLARE_ENUM(TPageMeasureUnits)
enum TPageSetupDialogOption {
  psoDefaultMinMargins, psoDisableMargins, psoDisableOrientation, psoDisablePagePainting, psoDisablePaper,
  psoDisablePrinter, psoMargins, psoMinMargins, psoShowHelp, psoWarning, psoNoNetworkButton
};
VCL_DECLARE_ENUM(TPageSetupDialogOption)
using TPageSetupDialogOptions = Set<TPageSetupDialogOption>;
VCL_DECLARE_SET(TPageSetupDialogOptions)

class TPageSetupDialog : public TCommonDialog {
  VCL_DECLARE_CLASS(TPageSetupDialog, TCommonDialog)
 public:
  using TCommonDialog::TCommonDialog;
  // Margins and page sizes are in hundredths of a millimetre (pmMillimeters,
  // pmDefault) or thousandths of an inch (pmInches). Negative margins or
  // margins that leave no page are refused (EDialogError).
  bool Execute() override;
  Integer GetMarginLeft() const { return FMargins.Left; }
  void SetMarginLeft(Integer V) { FMargins.Left = V; }
  Integer GetMarginTop() const { return FMargins.Top; }
  void SetMarginTop(Integer V) { FMargins.Top = V; }
  Integer GetMarginRight() const { return FMargins.Right; }
  void SetMarginRight(Integer V) { FMargins.Right = V; }
  Integer GetMarginBottom() const { return FMargins.Bottom; }
  void SetMarginBottom(Integer V) { FMargins.Bottom = V; }
  Integer GetPageWidth() const { return FPageWidth; }
  void SetPageWidth(Integer V) { FPageWidth = V; }
  Integer GetPageHeight() const { return FPageHeight; }
  void SetPageHeight(Integer V) { FPageHeight = V; }
  TPageMeasureUnits GetUnits() const { return FUnits; }
  void SetUnits(TPageMeasureUnits V) { FUnits = V; }
  TPageSetupDialogOptions GetOptions() const { return FOptions; }
  void SetOptions(TPageSetupDialogOptions V) { FOptions = V; }

 private:
  TRect FMargins;
  Integer FPageWidth = 0, FPageHeight = 0;
  TPageMeasureUnits FUnits = pmDefault;
  TPageSetupDialogOptions FOptions{psoDefaultMinMargins};
};

}  // namespace vcl
