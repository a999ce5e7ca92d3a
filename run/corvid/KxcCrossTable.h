// The cross-table printer: the distinct values of one dataset field become
// the columns, those of another the rows, and a third field fills the
// cells; the table is split into pages across and down, printed or drawn
// on a canvas, with intermediate results per page and totals.
#pragma once

#include <memory>
#include <vector>

#include "KxComponentBase.h"
#include "db/DB.h"
#include "gfx/Graphics.h"

namespace kx {
using namespace vcl;

// Describes a printable cross-table as one component with three settings objects for indents,
// fonts and colours. A caller picks a dataset and three field names, adjusts options and sizes,
// then starts a run with Print or PreviewTo. The inline setters just store or copy their value, so
// a change neither lays out nor draws anything by itself, and the page counts stay as the last run
// left them. The events pass some arguments by reference, which lets a handler answer back during
// a run.
enum TPCTOption {
  fcoIntermediateColResults, fcoIntermediateRowResults, fcoColResults, fcoRowResults,
  fcoIntermediateColCaptions, fcoIntermediateRowCaptions, fcoIntermediateLeftIndent,
  fcoIntermediateTopIndent, fcoIntermediateRightIndent, fcoIntermediateBottomIndent,
  fcoShowPageNumbers, fcoVertColCaptionsFont
};
VCL_DECLARE_ENUM(TPCTOption)
using TPCTOptions = Set<TPCTOption>;
VCL_DECLARE_SET(TPCTOptions)
enum TcrvPrintingStatus { fpsContinue, fpsResume, fpsAbort };
VCL_DECLARE_ENUM(TcrvPrintingStatus)
enum TPCTableElement { teTitle, teCell, teColCapt, teRowCapt, teColIRes, teRowIRes, teColRes, teRowRes };
VCL_DECLARE_ENUM(TPCTableElement)

using TPrintQueryEvent = TEvent<void(TObject* Sender, Cardinal ColPageCount, Cardinal RowPageCount, bool& CanPrint)>;
using TPrintNewPageEvent = TEvent<void(TObject* Sender, Cardinal ColPageNo, Cardinal RowPageNo, TcrvPrintingStatus& PrintingStatus)>;
using TPrintTableElement = TEvent<void(TObject* Sender, String& Text, Integer ColNo, Integer RowNo,
                                       TPCTableElement TableElement, TFont*& Font, TColor& Color, Word& AlignFlags,
                                       bool& CanPrint)>;
using TCalcResultEvent = TEvent<void(TObject* Sender, Cardinal ColNo, Cardinal RowNo, const String& CellValue,
                                     Single IntermediateColResult, Single IntermediateRowResult, Single ColResult,
                                     Single RowResult)>;
using TDuplicateCellValueEvent = TEvent<void(TObject* Sender, Cardinal ColNo, Cardinal RowNo, const String& Value,
                                             bool& UseDuplicateValue)>;

// The setters keep values as given, zero and negative included, so a sensible range is up to the
// caller.
class TKxcPrintCrossTableIndents : public TPersistent {
  VCL_DECLARE_CLASS(TKxcPrintCrossTableIndents, TPersistent)
 public:
  TKxcPrintCrossTableIndents() = default;
  // SetIndentsInSantim goes through this override, so a newly added indent must be copied here as
  // well or it is lost when the whole property is assigned.
  void Assign(TPersistent* Source) override;
  Single GetLeft() const { return FLeft; }
  void SetLeft(Single V) { FLeft = V; }
  Single GetTop() const { return FTop; }
  void SetTop(Single V) { FTop = V; }
  Single GetRight() const { return FRight; }
  void SetRight(Single V) { FRight = V; }
  Single GetBottom() const { return FBottom; }
  void SetBottom(Single V) { FBottom = V; }

 private:
  Single FLeft = 1, FTop = 1, FRight = 1, FBottom = 1;
};

class TKxcPrintCrossTableFonts : public TPersistent {
  VCL_DECLARE_CLASS(TKxcPrintCrossTableFonts, TPersistent)
 public:
  // Has to fill all six slots, because the setters below dereference them without a null check.
  TKxcPrintCrossTableFonts();
  ~TKxcPrintCrossTableFonts() override;
  void Assign(TPersistent* Source) override;
  TFont* GetTitles() const { return FFonts[0].get(); }
  // Copies the settings of V into the font already held. The caller keeps ownership of V, and
  // pointers handed out earlier by the getter stay valid.
  void SetTitles(TFont* V) { FFonts[0]->Assign(V); }
  TFont* GetColCaptions() const { return FFonts[1].get(); }
  void SetColCaptions(TFont* V) { FFonts[1]->Assign(V); }
  TFont* GetRowCaptions() const { return FFonts[2].get(); }
  void SetRowCaptions(TFont* V) { FFonts[2]->Assign(V); }
  TFont* GetCells() const { return FFonts[3].get(); }
  void SetCells(TFont* V) { FFonts[3]->Assign(V); }
  TFont* GetResults() const { return FFonts[4].get(); }
  void SetResults(TFont* V) { FFonts[4]->Assign(V); }
  TFont* GetIntermediateResults() const { return FFonts[5].get(); }
  void SetIntermediateResults(TFont* V) { FFonts[5]->Assign(V); }

 private:
  // The index is the only link between a slot and its purpose: 0 titles, 1 column captions, 2 row
  // captions, 3 cells, 4 results, 5 intermediate results. Reordering means changing the accessors
  // too.
  std::unique_ptr<TFont> FFonts[6];
};

// Coarser than the fonts: column and row captions share one colour, and the title has none of its
// own.
class TKxcPrintCrossTableColors : public TPersistent {
  VCL_DECLARE_CLASS(TKxcPrintCrossTableColors, TPersistent)
 public:
  TKxcPrintCrossTableColors() = default;
  void Assign(TPersistent* Source) override;
  TColor GetCaptions() const { return FCaptions; }
  void SetCaptions(TColor V) { FCaptions = V; }
  TColor GetCells() const { return FCells; }
  void SetCells(TColor V) { FCells = V; }
  TColor GetResults() const { return FResults; }
  void SetResults(TColor V) { FResults = V; }
  TColor GetIntermediateResults() const { return FIntermediateResults; }
  void SetIntermediateResults(TColor V) { FIntermediateResults = V; }

 private:
  TColor FCaptions = TColor(0xFFF2D2), FCells = clWhite, FResults = TColor(12967621),
         FIntermediateResults = TColor(11259121);
};

class TKxcPrintCrossTable : public TKxComponent {
  VCL_DECLARE_CLASS(TKxcPrintCrossTable, TKxComponent)
 public:
  explicit TKxcPrintCrossTable(TComponent* AOwner);
  ~TKxcPrintCrossTable() override;

  void Print();
  void PreviewTo(TCanvas* Canvas, Integer Width, Integer Height);
  Integer CalcColNo(Integer ColPage) const;
  Integer CalcRowNo(Integer RowPage) const;
  // The page counts of the last layout.
  Integer ColPageCount() const { return FColPages; }
  // Reads 0 until a run has stored a layout. Changing the page size or column width afterwards
  // does not update it.
  Integer RowPageCount() const { return FRowPages; }

  TDataSet* GetDataSet() const { return FDataSet; }
  void SetDataSet(TDataSet* V);
  const String& GetColumnFieldName() const { return FColumnFieldName; }
  void SetColumnFieldName(const String& V) { FColumnFieldName = V; }
  const String& GetRowFieldName() const { return FRowFieldName; }
  void SetRowFieldName(const String& V) { FRowFieldName = V; }
  const String& GetValueFieldName() const { return FValueFieldName; }
  void SetValueFieldName(const String& V) { FValueFieldName = V; }
  TPCTOptions GetOptions() const { return FOptions; }
  // Replaces the whole set. To switch on one option, read the set, add the member and write it
  // back, or the defaults are dropped.
  void SetOptions(TPCTOptions V) { FOptions = V; }
  Integer GetPageWidth() const { return FPageWidth; }
  void SetPageWidth(Integer V) { FPageWidth = V; }
  Integer GetPageHeight() const { return FPageHeight; }
  void SetPageHeight(Integer V) { FPageHeight = V; }
  Single GetColWidthInSantim() const { return FColWidth; }
  void SetColWidthInSantim(Single V) { FColWidth = V; }
  Single GetRowHeightInSantim() const { return FRowHeight; }
  void SetRowHeightInSantim(Single V) { FRowHeight = V; }
  Single GetCaptColWidthInSantim() const { return FCaptColWidth; }
  void SetCaptColWidthInSantim(Single V) { FCaptColWidth = V; }
  Single GetCaptRowHeightInSantim() const { return FCaptRowHeight; }
  void SetCaptRowHeightInSantim(Single V) { FCaptRowHeight = V; }
  // Hands out the live object, so GetIndentsInSantim()->SetLeft(2) changes this table directly,
  // without a call to the setter.
  TKxcPrintCrossTableIndents* GetIndentsInSantim() const { return FIndents.get(); }
  void SetIndentsInSantim(TKxcPrintCrossTableIndents* V) { FIndents->Assign(V); }
  TKxcPrintCrossTableFonts* GetFonts() const { return FFonts.get(); }
  void SetFonts(TKxcPrintCrossTableFonts* V) { FFonts->Assign(V); }
  TKxcPrintCrossTableColors* GetColors() const { return FColors.get(); }
  void SetColors(TKxcPrintCrossTableColors* V) { FColors->Assign(V); }
  const String& GetTitle() const { return FTitle; }
  void SetTitle(const String& V) { FTitle = V; }
  TAlignment GetTitleAlignment() const { return FTitleAlignment; }
  void SetTitleAlignment(TAlignment V) { FTitleAlignment = V; }

  TPrintQueryEvent OnPrintQuery;
  // PrintingStatus is a reference, so the handler's answer travels back to the run through it.
  TPrintNewPageEvent OnPrintNewPage;
  // Font is a reference to a pointer: a handler can point it at another font for one element,
  // whereas altering the object behind it changes that font for every user of it.
  TPrintTableElement OnPrintTableElement;
  // The totals arrive as Single, which holds whole numbers exactly up to 16777216; 16777217
  // already rounds to 16777216.
  TCalcResultEvent OnCalcResult;
  TDuplicateCellValueEvent OnDuplicateCellValue;

 protected:
  // The place where the component learns that another component, such as the dataset, is being
  // removed.
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  // Declared but not defined here, so the state of a run can change without touching the users of
  // this header.
  struct TRun;
  // The Printing flag lets one routine serve both a printer and a canvas supplied by a caller.
  void Run(TCanvas* Canvas, bool Printing);

  // A plain pointer: the dataset belongs to someone else and is not freed through this field.
  TDataSet* FDataSet = nullptr;
  String FColumnFieldName, FRowFieldName, FValueFieldName;
  // Results, intermediate results and page numbers start switched on; intermediate captions, the
  // four intermediate indents and the vertical caption font start off.
  TPCTOptions FOptions{fcoIntermediateColResults, fcoIntermediateRowResults, fcoColResults, fcoRowResults,
                       fcoShowPageNumbers};
  Integer FPageWidth = 0, FPageHeight = 0;
  Single FColWidth = 0.9f, FRowHeight = 0.5f, FCaptColWidth = 0, FCaptRowHeight = 0;
  // Owned helpers that live as long as the component. Their setters copy into them, so the objects
  // themselves are not swapped.
  std::unique_ptr<TKxcPrintCrossTableIndents> FIndents;
  std::unique_ptr<TKxcPrintCrossTableFonts> FFonts;
  std::unique_ptr<TKxcPrintCrossTableColors> FColors;
  String FTitle;
  TAlignment FTitleAlignment = taLeftJustify;
  // Layout of the last run: columns and rows on the first and the
  // following pages, and the page counts.
  Integer FColsFirst = 0, FColsNext = 0, FRowsFirst = 0, FRowsNext = 0;
  Integer FColPages = 0, FRowPages = 0;
};

}  // namespace kx
