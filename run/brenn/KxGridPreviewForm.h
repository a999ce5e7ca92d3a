// The grid printer's preview: one page of the printed layout at screen
// resolution, the options that shape it (titles, margins, font sizes,
// borders), a page picker, a full-width view and a zoom, and the button
// that prints.
#pragma once

#include <memory>
#include <vector>

#include "KxComponent.h"
#include "KxGridPrinter.h"
#include "vcl/Buttons.h"
#include "vcl/ComCtrls.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtDlgs.h"
#include "vcl/StdCtrls.h"

namespace kx {

class TKxGridPreviewForm : public TKxForm {
  VCL_DECLARE_CLASS(TKxGridPreviewForm, TKxForm)
 public:
  explicit TKxGridPreviewForm(TComponent* AOwner);
  ~TKxGridPreviewForm() override;

  TKxGridPrinter* GetGridPrinter() const { return FGridPrinter; }
  void SetGridPrinter(TKxGridPrinter* V);
  TStringGrid* GetGrid() const { return FGrid; }
  void SetGrid(TStringGrid* V);

  TScrollBox* ScrollBox1;
  TImage* PreviewImage;
  TPanel* Panel1;
  TEdit* Header;
  TSpeedButton* btnpic;
  TListBox* Headers;
  TEdit* Edit1;
  TUpDown* Margin;
  TCheckBox* ckborders;
  TListBox* Margins;
  TCheckBox* cklive;
  TSpeedButton* btnshow;
  TSpeedButton* btnfull;
  TSpeedButton* btnsetup;
  TSpeedButton* btnprint;
  TEdit* Edit2;
  TUpDown* PreviewPage;
  TLabel* lblpages;
  TPrinterSetupDialog* PrinterSetupDialog1;
  TOpenPictureDialog* OpenPictureDialog1;

  // The printed height of every grid row (screen pixels); 0 for a row the
  // grid hides, which is not printed.
  void UpdateRowHeights();
  const std::vector<Integer>& RowHeights() const { return FRowHeights; }
  // Lays out rows FirstRow .. LastRow page by page: prints them (pmPrint),
  // draws page PreviewPage into the preview bitmap (pmPreview) or only
  // counts the pages (pmPageCount, Canvas nil).
  void DrawToCanvas(TCanvas* Canvas, TKxPrintMode Mode, Integer FirstRow, Integer LastRow);
  Integer PageCount();
  void UpdatePreview(TCanvas* Canvas);
  void Print();
  void FullSize();
  void Zoom(Extended Factor);
  TBitmap* PreviewBitmap() const { return FPreview.get(); }

  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormDestroy(TObject* Sender);
  void btnshowClick(TObject* Sender);
  void HeadersClick(TObject* Sender);
  void HeaderChange(TObject* Sender);
  void btnpicClick(TObject* Sender);
  void MarginsClick(TObject* Sender);
  void MarginClick(TObject* Sender, TUDBtnType Button);
  void ckbordersClick(TObject* Sender);
  void ckliveClick(TObject* Sender);
  void btnfullClick(TObject* Sender);
  void btnsetupClick(TObject* Sender);
  void btnprintClick(TObject* Sender);
  void PreviewPageClick(TObject* Sender, TUDBtnType Button);
  void PreviewImageClick(TObject* Sender);

  // The window's own parts are made by the constructor, not by a form file.
  void GetChildren(TGetChildProc Proc, TComponent* Root) override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  struct TLayout;
  void ShowResized(Integer W, Integer H);
  void Changed();
  bool SelectedMargin(Cardinal& Value, Integer& Lo, Integer& Hi);
  TKxGridPrinter* FGridPrinter = nullptr;
  TStringGrid* FGrid = nullptr;
  std::unique_ptr<TBitmap> FPreview;
  std::vector<Integer> FRowHeights;
  Integer FPageCounter = 0;
  bool FShowing = false;  // FormShow fills the controls: no live redraws
};

}  // namespace kx
