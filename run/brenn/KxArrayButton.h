// One windowless control showing Rows x Cols push buttons of equal size,
// each with its own caption, face colour, hint and enabled flag; a click on
// a cell is reported with its column and row.
#pragma once

#include <memory>
#include <vector>

#include "KxExControls.h"

namespace kx {

using TArrayButtonClicked = TEvent<void(Integer ACol, Integer ARow)>;

class TKxArrayButton : public TKxExGraphicControl {
  VCL_DECLARE_CLASS(TKxArrayButton, TKxExGraphicControl)
 public:
  explicit TKxArrayButton(TComponent* AOwner);
  ~TKxArrayButton() override;

  // 1 to 10 each; other values are ignored. The enabled flags stay with
  // their cells (column, row) when the grid changes size; new cells are
  // enabled.
  Integer GetRows() const { return FRows; }
  void SetRows(Integer V);
  Integer GetCols() const { return FCols; }
  void SetCols(Integer V);
  TStrings* GetCaptions() const { return FCaptions.get(); }
  void SetCaptions(TStrings* V);
  TStrings* GetColors() const { return FColors.get(); }
  void SetColors(TStrings* V);
  TStrings* GetHints() const { return FHints.get(); }
  void SetHints(TStrings* V);
  bool GetThemed() const { return FThemed; }
  void SetThemed(bool V);
  // The enabled flag of a cell by index (row x Cols + column). An index
  // outside the grid raises EListError.
  bool GetEnableds(Integer Index) const;
  void SetEnableds(Integer Index, bool V);

  TRect CellRect(Integer ACol, Integer ARow) const;
  void MouseToCell(Integer X, Integer Y, Integer& ACol, Integer& ARow) const;
  // For the application's OnShowHint: the cell's hint under the cursor.
  void DoShowHint(String& HintStr, bool& CanShow, THintInfo& HintInfo);

  bool Pushed() const { return FPushed; }
  TPoint PushedCell() const { return FPushedCell; }
  TArrayButtonClicked OnArrayButtonClicked;

 protected:
  void Paint() override;
  void FontChanged() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseEnter(TControl* AControl) override;
  void MouseLeave(TControl* AControl) override;
  virtual void SizeChanged(Integer OldRows, Integer OldCols);

 private:
  bool CellAt(Integer X, Integer Y, Integer& ACol, Integer& ARow) const;
  TPoint FPushedCell;
  bool FPushed = false;
  Integer FRows = 1, FCols = 1;
  std::unique_ptr<TStringList> FCaptions, FColors, FHints;
  std::vector<bool> FCellEnabled;
  TPoint FHotCell{-1, -1};
  bool FThemed = false;
};

}  // namespace kx
