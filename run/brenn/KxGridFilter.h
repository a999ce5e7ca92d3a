// Hides the rows of a string grid that do not match a filter expression.
//
// Row 0 holds the column names. An expression is a sequence of conditions
// [column] operator "value", all of which must hold; text before each "["
// (such as "and") is skipped. The operators compare the cell's text with
// the value: "=", "<>", ">" and "<" by character codes (so "9" > "10"),
// "like" finds the value inside the cell, both with A to Z lower-cased.
// Rows are hidden by a height of 0; ShowRows gives every row the grid's
// default height again.
#pragma once

#include <vector>

#include "KxTypes.h"
#include "vcl/Grids.h"

namespace kx {

class TKxGridFilter : public TComponent {
  VCL_DECLARE_CLASS(TKxGridFilter, TComponent)
 public:
  using TCompare = bool (*)(const String& Cell, const String& Value);
  struct TGridFieldFilter {
    TCompare Compare;
    Integer Column;
    String Value;
  };

  explicit TKxGridFilter(TComponent* AOwner);
  ~TKxGridFilter() override;

  TStringGrid* GetGrid() const { return FGrid; }
  void SetGrid(TStringGrid* Value);

  // Parses Value and, when that succeeds and a grid is set, applies it.
  void Filter(const String& Value);
  // Replaces the conditions; false for an empty or malformed expression.
  bool ParseFilter(const String& Value);
  // Hides every data row that fails a condition; visible rows stay as they are.
  void ApplyFilter();
  void ShowRows();
  const std::vector<TGridFieldFilter>& Conditions() const { return FConditions; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TStringGrid* FGrid = nullptr;
  std::vector<TGridFieldFilter> FConditions;
};

}  // namespace kx
