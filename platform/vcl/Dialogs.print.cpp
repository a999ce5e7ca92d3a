// The printing dialogs: print, printer setup and page setup.
#include <memory>

#include "vcl/Dialogs.h"
#include "vcl/Dialogs.internal.h"
#include "vcl/Forms.h"
#include "vcl/Printers.h"
#include "vcl/StdCtrls.h"
#include "win/DeviceCaps.h"

namespace vcl {

// CheckPrintAnswer takes prAllPages and prPageNums as the two ends of the valid values, so the
// order of this enumeration matters there.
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
// On a display, without a hook or a queued answer, OnDisplay shows its form.
TDialogAnswer Show(TCommonDialog* D, TDialogKind Kind, const String& Title, const std::function<void()>& OnShow,
                   const std::function<void()>& OnClose, const std::function<void(TDialogAnswer&)>& OnDisplay) {
  TDialogRequest R;
  R.Kind = Kind;
  R.Title = Title;
  R.Dialog = D;
  // OnShow runs before Close exists, so an exception from it leaves Show without a call of
  // OnClose.
  OnShow();
  // From here on OnClose runs on both ways out, the normal return and an exception from
  // RunDialogOrForm. On a return the answer is already made, and the caller looks at it after
  // OnClose has run.
  struct TClose {
    const std::function<void()>& F;
    ~TClose() { F(); }
  } Close{OnClose};
  return RunDialogOrForm(R, OnDisplay);
}

// ---------------------------------------------------------------------------
// The dialogs' forms on a display: rows of labelled fields, an error line and
// OK and Cancel. OK runs the same checks as an answer given through the hook;
// a refused answer keeps the form open with the reason shown.
// ---------------------------------------------------------------------------
class TPrintForm {
 public:
  // The fixed parts hang from the bottom edge: with a Height of 250 the error line starts at 188
  // and the buttons at 214. The rows a dialog adds must therefore end above Height - 62.
  TPrintForm(const String& Caption, Integer Height) : F(CreateNewForm<TForm>(nullptr)) {
    F->SetCaption(Caption);
    F->SetBorderStyle(bsDialog);
    F->SetPosition(poScreenCenter);
    F->SetClientWidth(360);
    F->SetClientHeight(Height);
    Error = Add<TLabel>(10, Height - 62, 340, 18);
    Error->Font()->SetColor(clRed);
    Ok = Add<TButton>(180, Height - 36, 80, 26);
    Ok->SetCaption("OK");
    Ok->SetDefault(true);
    Cancel = Add<TButton>(270, Height - 36, 80, 26);
    Cancel->SetCaption("Cancel");
    Cancel->SetCancel(true);
    // Cancel closes the form through its modal result. OK gets none here, because it would then
    // close the form even when the check refuses; Run sets mrOk on the form instead.
    Cancel->SetModalResult(mrCancel);
  }
  // The form is both owner and parent of the new control, so the returned pointer is good for as
  // long as F lives and must not be deleted by the caller.
  template <class T>
  T* Add(Integer L, Integer Top, Integer W, Integer H) {
    auto* C = new T(F.get());
    C->SetParent(F.get());
    C->SetBounds(L, Top, W, H);
    return C;
  }
  // The label sits 3 lower than Top, so a caller passes the same Top for a caption and for the
  // field beside it.
  TLabel* Caption(Integer L, Integer Top, const String& Text) {
    auto* C = Add<TLabel>(L, Top + 3, 70, 18);
    C->SetCaption(Text);
    return C;
  }
  TEdit* Edit(Integer L, Integer Top, Integer W, const String& Text) {
    auto* C = Add<TEdit>(L, Top, W, 22);
    C->SetText(Text);
    return C;
  }
  template <class T>
  T* Choice(Integer L, Integer Top, Integer W, const String& Text, bool Checked) {
    auto* C = Add<T>(L, Top, W, 20);
    C->SetCaption(Text);
    C->SetChecked(Checked);
    return C;
  }
  // The items are copied in their order, so an index in the list is also an index in Items. Null
  // Items leave the list empty for a later fill, and an Index of -1 selects nothing.
  TComboBox* List(Integer L, Integer Top, Integer W, TStrings* Items, Integer Index) {
    auto* C = Add<TComboBox>(L, Top, W, 22);
    C->SetStyle(csDropDownList);
    if (Items) C->Items()->Assign(Items);
    C->SetItemIndex(Index);
    return C;
  }
  // The number in an edit, or EDialogError naming the field.
  static Integer Number(TEdit* E, const String& What) {
    // Blanks around the number are dropped first; an empty field or a text such as 2.5 fails the
    // conversion and is refused by name.
    Integer V;
    if (!TryStrToInt(Trim(E->GetText()), V)) throw EDialogError(What + " must be a whole number");
    return V;
  }
  // Shows the form until OK passes Check or the user cancels.
  bool Run(TWinControl* First, const std::function<void()>& Check) {
    // Check refuses by throwing. That skips the line setting mrOk, so the form stays up with the
    // message in the error line. Check is captured by reference, which holds because ShowModal
    // does not return before the form is closed.
    Ok->OnClick = TNotifyEvent([this, &Check](TObject*) {
      try {
        Check();
        F->SetModalResult(mrOk);
      } catch (const Exception& E) {
        Error->SetCaption(E.Message());
      }
    });
    F->SetActiveControl(First);
    return F->ShowModal() == mrOk;
  }

  std::unique_ptr<TForm> F;
  TLabel* Error;
  TButton* Ok;
  TButton* Cancel;
};

// The papers a printer offers, by name, without changing the selection.
std::vector<TPrinterPaper> PapersOf(Integer Index) {
  TPrinter* P = Printer();
  // Papers() takes no printer, so the global printer is switched to Index for the call. The whole
  // settings are kept and put back, not just the index, so that the paper and orientation chosen
  // before survive.
  const TPrinter::TSettings Keep = P->GetSettings();
  P->SetPrinterIndex(Index);
  std::vector<TPrinterPaper> Papers = P->Papers();
  P->SetSettings(Keep);
  return Papers;
}

// A paper list and the orientation, as the setup dialogs show them.
struct TPaperRows {
  TComboBox* Paper = nullptr;
  TRadioButton* Portrait = nullptr;
  TRadioButton* Landscape = nullptr;
  // Runs parallel to the items of the Paper list: the item at index 2 is Papers[2]. Fill renews
  // both together, and Answer relies on it.
  std::vector<TPrinterPaper> Papers;

  // Lists the papers of printer Index but preselects by the paper name the global printer has now,
  // ignoring case. So a paper that both printers know stays chosen when the user switches
  // printers.
  void Fill(Integer Index) {
    String Device, Driver, Port;
    TDeviceMode M;
    Printer()->GetPrinter(Device, Driver, Port, M);
    Papers = PapersOf(Index);
    Paper->Items()->Clear();
    Integer At = -1;
    for (const TPrinterPaper& P : Papers) {
      // The count before the Add is the index this paper is about to get. With A4 and Letter
      // listed and Letter current, At becomes 1; without a match it stays -1 and the first paper
      // is selected.
      if (SameText(P.Name, M.PaperName)) At = Paper->Items()->Count();
      Paper->Items()->Add(P.Name);
    }
    Paper->SetItemIndex(At >= 0 ? At : 0);
  }
  void Answer(TDialogAnswer& A) const {
    Integer I = Paper->GetItemIndex();
    // Without a valid selection the name stays empty, which ApplyToPrinter reads as leaving the
    // paper alone.
    A.PaperName = I >= 0 && size_t(I) < Papers.size() ? Papers[size_t(I)].Name : String();
    A.Orientation = Landscape->GetChecked() ? poLandscape : poPortrait;
  }
};

// Takes two rows of the form, the paper at Top and the orientation 30 below. Rows that are
// switched off still show and answer the current values, so the caller has to drop them from the
// answer, as ApplyPageSetup does. The returned copy points to controls that belong to the form.
TPaperRows AddPaperRows(TPrintForm& W, Integer Top, Integer PrinterIndex, bool PaperOn, bool OrientationOn) {
  TPaperRows R;
  W.Caption(10, Top, "Paper:");
  R.Paper = W.List(90, Top, 260, nullptr, -1);
  R.Paper->SetEnabled(PaperOn);
  bool Land = Printer()->GetOrientation() == poLandscape;
  R.Portrait = W.Choice<TRadioButton>(90, Top + 30, 120, "Portrait", !Land);
  R.Landscape = W.Choice<TRadioButton>(220, Top + 30, 130, "Landscape", Land);
  R.Portrait->SetEnabled(OrientationOn);
  R.Landscape->SetEnabled(OrientationOn);
  R.Fill(PrinterIndex);
  return R;
}

// Applies a printer, paper and orientation choice to the global printer;
// EDialogError when the printer refuses it (nothing changes then: a choice
// refused halfway puts back what the first half changed).
void ApplyToPrinter(const TDialogAnswer& A, Integer Copies, const bool* Collate = nullptr) {
  TPrinter* P = Printer();
  const TPrinter::TSettings Before = P->GetSettings();
  try {
    // An index of -2 keeps the selected printer; other values, -1 included, go to SetPrinterIndex.
    if (A.PrinterIndex != -2) P->SetPrinterIndex(A.PrinterIndex);
    // An empty paper name, a negative orientation and 0 copies each mean no change. When all three
    // hold, the device settings are not written at all.
    if (!A.PaperName.empty() || A.Orientation >= 0 || Copies > 0) {
      String Device, Driver, Port;
      TDeviceMode M;
      // Read after the printer switch, so that Device and M belong to the newly chosen printer.
      // Read earlier, they would make SetPrinter bring back the old one.
      P->GetPrinter(Device, Driver, Port, M);
      if (!A.PaperName.empty()) M.PaperName = A.PaperName;
      if (A.Orientation >= 0) M.Orientation = A.Orientation == poLandscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
      if (Copies > 0) M.Copies = Copies;
      P->SetPrinter(Device, Driver, Port, M);
    }
    // A null Collate leaves the setting alone; the setup dialogs rely on this, while the print
    // dialog passes its answer.
    if (Collate) P->SetCollate(*Collate);
  } catch (const EPrinter& E) {
    // A printer in the middle of a document changed nothing to put back.
    if (!P->Printing()) P->SetSettings(Before);
    throw EDialogError("The printer refused the dialog's answer: " + E.Message());
  }
}

}  // namespace

namespace {

// What the print dialog refuses of an answer (EDialogError).
void CheckPrintAnswer(const TPrintDialog& D, const TDialogAnswer& A) {
  const TPrintDialogOptions O = D.GetOptions();
  // The cast checks nothing, so the ends of the enumeration are tested before the options are
  // looked at.
  auto Range = TPrintRange(A.PrintRange);
  if (Range < prAllPages || Range > prPageNums) throw EDialogError("The print dialog has no such page range");
  if (Range == prSelection && !O.Contains(poSelection))
    throw EDialogError("The print dialog does not offer printing the selection");
  if (Range == prPageNums) {
    if (!O.Contains(poPageNums)) throw EDialogError("The print dialog does not offer page numbers");
    // Both ends count: with pages 1 to 10 allowed, 3 to 5 and 4 to 4 pass, while 5 to 3 and 8 to
    // 12 are refused. With MinPage and MaxPage both at their default of 0 just 0 to 0 passes, so a
    // program that offers page numbers has to set them.
    if (A.FromPage > A.ToPage || A.FromPage < D.GetMinPage() || A.ToPage > D.GetMaxPage())
      throw EDialogError("Pages " + std::to_string(A.FromPage) + " to " + std::to_string(A.ToPage) +
                         " are outside " + std::to_string(D.GetMinPage()) + " to " + std::to_string(D.GetMaxPage()));
  }
  if (A.Copies < 1) throw EDialogError("The print dialog needs at least one copy");
  // poDisablePrintToFile wins over poPrintToFile when both are set.
  if (A.PrintToFile && (!O.Contains(poPrintToFile) || O.Contains(poDisablePrintToFile)))
    throw EDialogError("The print dialog does not offer printing to a file");
  if (A.PrintToFile && (A.Files.empty() || Trim(A.Files[0]).empty()))
    throw EDialogError("Printing to a file needs the file's name");
}

// A change to the printer tried and taken back: whether the printer takes it.
void TryOnPrinter(const std::function<void()>& Change) {
  TPrinter* P = Printer();
  const TPrinter::TSettings Keep = P->GetSettings();
  try {
    Change();
  } catch (...) {
    if (!P->Printing()) P->SetSettings(Keep);
    throw;
  }
  // The settings go back after a success too. The form uses this just to learn whether the printer
  // agrees; the lasting change is made by Execute once the form has closed.
  P->SetSettings(Keep);
}

void PrintForm(const TPrintDialog& D, TDialogAnswer& A) {
  const TPrintDialogOptions O = D.GetOptions();
  TPrintForm W("Print", 250);
  W.Caption(10, 10, "Printer:");
  TComboBox* Printers = W.List(90, 10, 260, Printer()->Printers(), Printer()->GetPrinterIndex());
  W.Caption(10, 44, "Copies:");
  // Copies defaults to 0, which CheckPrintAnswer refuses, so the field starts at 1 at the least.
  TEdit* Copies = W.Edit(90, 44, 60, std::to_string(std::max<Integer>(1, D.GetCopies())));
  TCheckBox* Collate = W.Choice<TCheckBox>(170, 44, 180, "Collate", D.GetCollate());
  TRadioButton* All = W.Choice<TRadioButton>(10, 78, 110, "All pages", D.GetPrintRange() == prAllPages);
  TRadioButton* Sel = W.Choice<TRadioButton>(120, 78, 100, "Selection", D.GetPrintRange() == prSelection);
  Sel->SetEnabled(O.Contains(poSelection));
  TRadioButton* Pages = W.Choice<TRadioButton>(10, 106, 70, "Pages", D.GetPrintRange() == prPageNums);
  Pages->SetEnabled(O.Contains(poPageNums));
  TEdit* From = W.Edit(90, 104, 60, std::to_string(D.GetFromPage()));
  TEdit* To = W.Edit(170, 104, 60, std::to_string(D.GetToPage()));
  From->SetEnabled(O.Contains(poPageNums));
  To->SetEnabled(O.Contains(poPageNums));
  TCheckBox* ToFile = W.Choice<TCheckBox>(10, 138, 120, "Print to file", D.GetPrintToFile());
  ToFile->SetVisible(O.Contains(poPrintToFile));
  ToFile->SetEnabled(!O.Contains(poDisablePrintToFile));
  TEdit* File = W.Edit(130, 136, 220, Printer()->FileName);
  File->SetVisible(O.Contains(poPrintToFile));
  (void)All;
  // Reads the form into an answer. It runs on a scratch answer at each press of OK and once more
  // on the real one after the form was accepted, so a refused or cancelled form leaves nothing but
  // Accepted behind in A.
  auto Fill = [&](TDialogAnswer& R) {
    // The list was filled from the printer's own list, so the item index serves as the printer
    // index.
    R.PrinterIndex = Printers->GetItemIndex() >= 0 ? Printers->GetItemIndex() : -2;
    R.Copies = TPrintForm::Number(Copies, "Copies");
    R.Collate = Collate->GetChecked();
    // All pages is what remains when neither of the other two buttons is checked, which is why its
    // button is not read.
    R.PrintRange = Pages->GetChecked() ? prPageNums : Sel->GetChecked() ? prSelection : prAllPages;
    // The page fields are converted just for a page range, so a bad text in them does not stop the
    // user from printing all pages.
    if (R.PrintRange == prPageNums) {
      R.FromPage = TPrintForm::Number(From, "The first page");
      R.ToPage = TPrintForm::Number(To, "The last page");
    }
    R.PrintToFile = ToFile->GetVisible() && ToFile->GetChecked();
    R.Files.clear();
    if (R.PrintToFile) R.Files.push_back(Trim(File->GetText()));
  };
  A.Accepted = W.Run(Copies, [&] {
    TDialogAnswer R;
    Fill(R);
    CheckPrintAnswer(D, R);
    // What the printer refuses keeps the form open too.
    TDialogAnswer Applied = R;
    // Printing to a file is tried on the printer named PDF file instead of the one selected in the
    // list. Execute makes the same swap, and the two must stay alike for the trial to mean
    // anything.
    if (R.PrintToFile) Applied.PrinterIndex = Printer()->Printers()->IndexOf("PDF file");
    TryOnPrinter([&] { ApplyToPrinter(Applied, R.Copies, &R.Collate); });
  });
  if (A.Accepted) Fill(A);
}

}  // namespace

bool TPrintDialog::Execute() {
  TDialogAnswer A = Show(this, TDialogKind::Print, "Print", [this] { DoShow(); }, [this] { DoClose(); },
                         [this](TDialogAnswer& R) { PrintForm(*this, R); });
  if (!A.Accepted) return false;
  // An answer from the hook has not passed through the form's OK, so the check is made here for
  // both.
  CheckPrintAnswer(*this, A);
  auto Range = TPrintRange(A.PrintRange);
  TDialogAnswer Applied = A;
  if (A.PrintToFile) Applied.PrinterIndex = Printer()->Printers()->IndexOf("PDF file");
  // The printer comes before the dialog's own fields: if it refuses, the exception leaves FCopies,
  // FPrintRange and the others as they were.
  ApplyToPrinter(Applied, A.Copies, &A.Collate);
  if (A.PrintToFile) Printer()->FileName = A.Files[0];
  FPrintRange = Range;
  // For the other ranges the page numbers of an earlier run are kept.
  if (Range == prPageNums) {
    FFromPage = A.FromPage;
    FToPage = A.ToPage;
  }
  FCopies = A.Copies;
  FCollate = A.Collate;
  FPrintToFile = A.PrintToFile;
  return true;
}

namespace {
void SetupForm(TDialogAnswer& A) {
  TPrintForm W("Print Setup", 190);
  W.Caption(10, 10, "Printer:");
  TComboBox* Printers = W.List(90, 10, 260, Printer()->Printers(), Printer()->GetPrinterIndex());
  TPaperRows Rows = AddPaperRows(W, 44, Printer()->GetPrinterIndex(), true, true);
  // The papers differ from printer to printer, so a new choice refills the paper list. The handler
  // refers to Printers and Rows on this stack frame, which last until Run has returned.
  Printers->OnChange = TNotifyEvent([&](TObject*) {
    if (Printers->GetItemIndex() >= 0) Rows.Fill(Printers->GetItemIndex());
  });
  auto Fill = [&](TDialogAnswer& R) {
    R.PrinterIndex = Printers->GetItemIndex() >= 0 ? Printers->GetItemIndex() : -2;
    Rows.Answer(R);
  };
  A.Accepted = W.Run(Printers, [&] {
    TDialogAnswer R;
    Fill(R);
    // The 0 stands for no change to the copies, as this dialog does not ask for them.
    TryOnPrinter([&] { ApplyToPrinter(R, 0); });
  });
  if (A.Accepted) Fill(A);
}
}  // namespace

bool TPrinterSetupDialog::Execute() {
  TDialogAnswer A = Show(this, TDialogKind::PrinterSetup, "Print Setup", [this] { DoShow(); }, [this] { DoClose(); },
                         SetupForm);
  if (!A.Accepted) return false;
  // The form's trial was taken back, so the accepted answer is applied here for good.
  ApplyToPrinter(A, 0);
  return true;
}

namespace {
// Check refuses an answer by throwing; it gets the same values that are handed back in A after OK.
void PageSetupForm(const TPageSetupDialog& D, TDialogAnswer& A, const std::function<void(const TDialogAnswer&)>& Check) {
  const TPageSetupDialogOptions O = D.GetOptions();
  TPrintForm W("Page Setup", 230);
  TPaperRows Rows = AddPaperRows(W, 10, Printer()->GetPrinterIndex(), !O.Contains(psoDisablePaper),
                                 !O.Contains(psoDisableOrientation));
  // Anything but pmInches, pmDefault included, counts in hundredths of a millimetre. A margin of
  // one inch is 1000 in the first unit and 2540 in the second.
  const String Unit = D.GetUnits() == pmInches ? " (0.001 in)" : " (0.01 mm)";
  W.Caption(10, 74, "Margins:");
  W.Add<TLabel>(90, 74, 260, 18)->SetCaption("left, top, right, bottom" + Unit);
  TEdit* M[4];
  // The order left, top, right, bottom is shared by Values, M, the label above and the TRect built
  // in Fill; change them together.
  Integer Values[4] = {D.GetMarginLeft(), D.GetMarginTop(), D.GetMarginRight(), D.GetMarginBottom()};
  for (int K = 0; K < 4; ++K) {
    // The four fields start at 90, 156, 222 and 288, so the last one ends at 348 within the form's
    // width of 360.
    M[K] = W.Edit(90 + 66 * K, 98, 60, std::to_string(Values[K]));
    M[K]->SetEnabled(!O.Contains(psoDisableMargins));
  }
  auto Fill = [&](TDialogAnswer& R) {
    Rows.Answer(R);
    R.PrinterIndex = -2;
    R.Margins = TRect(TPrintForm::Number(M[0], "The left margin"), TPrintForm::Number(M[1], "The top margin"),
                      TPrintForm::Number(M[2], "The right margin"), TPrintForm::Number(M[3], "The bottom margin"));
  };
  // A disabled control cannot take the focus, so the first margin field gets it when the paper
  // list is off. The cast gives the two pointer types a common one, which the conditional operator
  // needs.
  A.Accepted = W.Run(Rows.Paper->GetEnabled() ? static_cast<TWinControl*>(Rows.Paper) : M[0], [&] {
    TDialogAnswer R;
    Fill(R);
    TryOnPrinter([&] { Check(R); });
  });
  if (A.Accepted) Fill(A);
}
}  // namespace

namespace {
// What the page setup dialog does with an answer: the printer takes the
// paper and orientation, the margins must leave room on the page (refused:
// the printer and the dialog stay as they were).
void ApplyPageSetup(TPageSetupDialog& D, const TDialogAnswer& A) {
  const TPageSetupDialogOptions O = D.GetOptions();
  const TRect& M = A.Margins;
  // Negative margins are refused even when psoDisableMargins keeps them from being stored.
  if (M.Left < 0 || M.Top < 0 || M.Right < 0 || M.Bottom < 0)
    throw EDialogError("The page setup dialog refuses negative margins");
  TDialogAnswer Applied = A;
  // What the options switch off is turned into the value that ApplyToPrinter takes as no change.
  Applied.PrinterIndex = O.Contains(psoDisablePrinter) ? -2 : A.PrinterIndex;
  if (O.Contains(psoDisablePaper)) Applied.PaperName.clear();
  if (O.Contains(psoDisableOrientation)) Applied.Orientation = -1;
  // The page in the dialog's units, from the printer's pixels.
  TPrinter* P = Printer();
  // ApplyToPrinter undoes its own failures, but the margin test below comes after it has
  // succeeded, so that refusal needs its own copy of the settings to go back to.
  const TPrinter::TSettings Before = P->GetSettings();
  ApplyToPrinter(Applied, 0);
  Integer Ppi = P->GetResolution();
  // At 600 pixels per inch a page of 4960 pixels gives 8266 thousandths of an inch or 20997
  // hundredths of a millimetre, rounded down. The product is made in 64 bits, as it would pass the
  // 32-bit range on large pages.
  auto Units = [&](Integer Px) {
    return D.GetUnits() == pmInches ? Integer(Int64(Px) * 1000 / Ppi) : Integer(Int64(Px) * 2540 / Ppi);
  };
  // The paper, not its printable part: the margins are measured from its edges.
  HDC H0 = P->Handle();
  // Measured after the new paper and orientation are applied, since the margins have to fit that
  // page and not the former one.
  Integer W = Units(GetDeviceCaps(H0, PHYSICALWIDTH)), H = Units(GetDeviceCaps(H0, PHYSICALHEIGHT));
  // Margins that add up to exactly the page are refused too: on a width of 21000, 10500 and 10500
  // fail while 10500 and 10499 pass. The 64-bit sums keep very large entries from overflowing.
  if (!O.Contains(psoDisableMargins) && (Int64(M.Left) + M.Right >= W || Int64(M.Top) + M.Bottom >= H)) {
    if (!P->Printing()) P->SetSettings(Before);
    throw EDialogError("The margins leave no room on the page");
  }
  if (!O.Contains(psoDisableMargins)) {
    D.SetMarginLeft(M.Left);
    D.SetMarginTop(M.Top);
    D.SetMarginRight(M.Right);
    D.SetMarginBottom(M.Bottom);
  }
  // The page size is stored even when the margins are disabled.
  D.SetPageWidth(W);
  D.SetPageHeight(H);
}
}  // namespace

bool TPageSetupDialog::Execute() {
  TDialogAnswer A = Show(this, TDialogKind::PageSetup, "Page Setup", [this] { DoShow(); }, [this] { DoClose(); },
                         [this](TDialogAnswer& R) {
                           PageSetupForm(*this, R, [this](const TDialogAnswer& Try) {
                             // Tried on a copy of the dialog: the form's check changes nothing.
                             TPageSetupDialog Trial(nullptr);
                             // Options and units are all that ApplyPageSetup reads from the
                             // dialog, so the trial copy needs nothing else. If it comes to read
                             // more, copy that here as well. What it does to the printer is taken
                             // back by TryOnPrinter.
                             Trial.SetOptions(GetOptions());
                             Trial.SetUnits(GetUnits());
                             ApplyPageSetup(Trial, Try);
                           });
                         });
  if (!A.Accepted) return false;
  ApplyPageSetup(*this, A);
  return true;
}

}  // namespace vcl
