// The styled string grid: every cell a bevelled box (optionally filled with
// a gradient), caption cells over a tiled wallpaper, hot tracking of the
// caption under the mouse, and editing in a borderless memo laid over the
// cell instead of the framework's in-place editor. GetCellStyle and
// GetCellGradientParams let descendants and applications choose the look of
// each cell.
#pragma once

#include <memory>

#include "KxTypes.h"
#include "KxcCommClasses.h"
#include "vcl/Grids.h"

namespace vcl {
class TImage;
class TTimer;
}

namespace kx {

enum TcrvStringGridExtOption {
  fsgVertCaptions, fsgHottrack, fsgMemoEditor, fsgWordWrap, fsgCellHeightAutoSize, fsgTabThroughCells
};
VCL_DECLARE_ENUM(TcrvStringGridExtOption)
using TcrvStringGridExtOptions = Set<TcrvStringGridExtOption>;
VCL_DECLARE_SET(TcrvStringGridExtOptions)

inline const TcrvStringGridExtOptions crvDefaultStringGridExtOptions{
    fsgHottrack, fsgMemoEditor, fsgWordWrap, fsgCellHeightAutoSize, fsgTabThroughCells};

// How one cell is drawn; the grid fills it before asking GetCellStyle.
struct TcrvGridCellStyle {
  bool Hot = false;
  bool GradientFill = false;
  bool DoDraw = true;
  TRect CellRect;
  TcrvSides BevelSides = crvAllSides;
  TBevelCut BevelInner = bvNone;
  TBevelCut BevelOuter = bvNone;
  bool BevelBold = false;
  TFontStyles FontStyle;
  TColor TextColor = clBlack;
  TColor BackColor = clWindow;
  Integer Interspace = 2;
};

using TcrvOnGetCellStyleEvent =
    TEvent<void(TObject* Sender, Integer ACol, Integer ARow, TcrvGridCellStyle& Style)>;
using TcrvOnGetCellGradientParamsEvent =
    TEvent<void(TObject* Sender, Integer ACol, Integer ARow, TRect& CellRect, TKxcGradient*& Gradient)>;

class TKxcStringGrid : public TStringGrid {
  VCL_DECLARE_CLASS(TKxcStringGrid, TStringGrid)
 public:
  explicit TKxcStringGrid(TComponent* AOwner);
  ~TKxcStringGrid() override;

  // Opens the memo editor on a data cell (with fsgMemoEditor only).
  void ShowEditorAtCell(Integer ACol, Integer ARow);
  // The next data cell in reading order, wrapping from the last cell to the
  // first data cell.
  void GetNextCell(Integer& ACol, Integer& ARow);
  // The data cell before, wrapping from the first data cell to the last.
  void GetPriorCell(Integer& ACol, Integer& ARow);
  // Collapses the selection to the first data cell.
  void ClearSelection();
  void SetHottrack(bool Value);
  void SetMemoEditor(bool Value);
  void SetWordWrap(bool Value);
  void SetVertCaptions(bool Value);

  // The memo editor (null in design mode) and the cell it edits.
  TMemo* Editor() const { return FMemo; }
  Integer EditCol() const { return FEditCol; }
  Integer EditRow() const { return FEditRow; }
  Integer HotCol() const { return FHotCol; }
  Integer HotRow() const { return FHotRow; }
  // The wallpaper drawn behind caption cells (null when none).
  TBitmap* EffectiveWallpaper() const;

  TQuillAboutInfo GetAboutQuill() const { return qaiAbout; }
  void SetAboutQuill(TQuillAboutInfo) {}
  TAlignment GetCaptionTextAlignment() const { return FCaptionTextAlignment; }
  void SetCaptionTextAlignment(TAlignment V);
  TAlignment GetTextAlignment() const { return FTextAlignment; }
  void SetTextAlignment(TAlignment V);
  TFont* GetCaptionFont() const { return FCaptionFont.get(); }
  void SetCaptionFont(TFont* V);
  TStrings* GetCaptions() const { return FCaptions.get(); }
  void SetCaptions(TStrings* V);
  TBitmap* GetBitmap() const;
  void SetBitmap(TBitmap* V);
  TImage* GetImage() const { return FImage; }
  void SetImage(TImage* V);
  TcrvStringGridExtOptions GetExtOptions() const { return FExtOptions; }
  void SetExtOptions(TcrvStringGridExtOptions V) { FExtOptions = V; }
  TColor GetEditorColor() const { return FEditorColor; }
  void SetEditorColor(TColor V) { FEditorColor = V; }
  TFont* GetEditorFont() const { return FEditorFont.get(); }
  void SetEditorFont(TFont* V) { FEditorFont->Assign(V); }

  // Default drawing stays on in design mode only: a form file written
  // there does not carry it into a running program.
  bool IsDefaultDrawingStored() const { return !ComponentState().Contains(csDesigning); }

  TcrvOnGetCellStyleEvent OnGetCellStyle;
  TcrvOnGetCellGradientParamsEvent OnGetCellGradientParams;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_MOUSELEAVE, CMMouseLeave, TMessage)
    VCL_MESSAGE_HANDLER(CM_CHILDKEY, CMChildKey, TMessage)
  VCL_END_MESSAGE_MAP(TStringGrid)

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  bool CanEditShow() override;
  void DrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void KeyPress(Char& Key) override;
  void Resize() override;
  void Paint() override;
  // The open memo follows its cell when the grid scrolls or a column or
  // row is sized, and closes when the cell scrolls out of view or goes.
  void SizeChanged(Integer OldColCount, Integer OldRowCount) override;
  void TopLeftChanged() override;
  void ColWidthsChanged() override;
  void RowHeightsChanged() override;
  virtual void GetCellStyle(TObject* Sender, Integer& ACol, Integer& ARow, TcrvGridCellStyle& Style);
  virtual void GetCellGradientParams(TObject* Sender, Integer ACol, Integer ARow, TRect& CellRect,
                                     TKxcGradient*& Gradient);
  void CMMouseLeave(TMessage& M);
  void CMChildKey(TMessage& M);
  // Writes the caption lines into the first row (or column).
  void ApplyCaptions();
  // The memo's text into the edited cell, when the memo has the focus.
  void StoreMemoText();
  bool IsCaptionCell(Integer ACol, Integer ARow) const { return ACol < FixedCols() || ARow < FixedRows(); }
  bool IsDataCell(Integer ACol, Integer ARow) const {
    return ACol >= FixedCols() && ARow >= FixedRows() && ACol < ColCount() && ARow < RowCount();
  }
  // The memo's text reaches the cell through SetEditText, as the framework's
  // editor hands its text over, so descendants see every edit there.
  void StoreEditedText(Integer ACol, Integer ARow, const String& Text);
  // Whether the memo may open on a data cell.
  virtual bool CanEditCell(Integer ACol, Integer ARow) { return true; }

 private:
  void CaptionsChanged(TObject* Sender);
  void MemoChange(TObject* Sender);
  void MemoExit(TObject* Sender);
  void TimerTick(TObject* Sender);
  void DrawWallpaper(HDC DC, const TRect& R, Integer ARow);
  void PlaceMemo();

  TAlignment FCaptionTextAlignment = taCenter;
  std::unique_ptr<TFont> FCaptionFont;
  std::unique_ptr<TBitmap> FBitmap;
  TImage* FImage = nullptr;
  std::unique_ptr<TStringList> FCaptions;
  Integer FHotCol = -1, FHotRow = 0;
  TMemo* FMemo = nullptr;
  Integer FEditCol = 0, FEditRow = 0;
  std::unique_ptr<TKxcGradient> FGradient;
  TcrvStringGridExtOptions FExtOptions = crvDefaultStringGridExtOptions;
  TAlignment FTextAlignment = taLeftJustify;
  TColor FEditorColor = TColor(0x00FEE392);
  std::unique_ptr<TFont> FEditorFont;
  std::unique_ptr<TTimer> FTimer;
  TColor FHotTextColor = clHighlight;
  bool FApplyingCaptions = false;
  // The wallpaper tiled over a sheet as large as a cell needs.
  std::unique_ptr<TBitmap> FWallTiles;
};

}  // namespace kx
