// A header control above a grid: each section spans one or more
// consecutive grid columns, and whenever a section or the header is resized
// the columns under each section are sized to fill exactly its width.
#pragma once

#include <memory>

#include "KxTypes.h"
#include "vcl/ComCtrls.Header.h"
#include "vcl/Grids.h"

namespace kx {

class TKxcGridHeaderControl : public THeaderControl {
  VCL_DECLARE_CLASS(TKxcGridHeaderControl, THeaderControl)
 public:
  explicit TKxcGridHeaderControl(TComponent* AOwner);
  ~TKxcGridHeaderControl() override;

  // Sizes the grid's columns to the sections.
  void ResizeColumns();
  // The span of section Index as last parsed (1 for a line that is no
  // decimal integer).
  Integer SpanOf(Integer Index) const;

  TQuillAboutInfo GetAboutQuill() const { return qaiAbout; }
  void SetAboutQuill(TQuillAboutInfo) {}
  TCustomGrid* GetGrid() const { return FGrid; }
  void SetGrid(TCustomGrid* V);
  TStrings* GetJoinColumns() const { return FJoinColumns.get(); }
  void SetJoinColumns(TStrings* V);
  bool GetEqualSize() const { return FEqualSize; }
  void SetEqualSize(bool V);

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Resize() override;
  void SectionResize(THeaderSection* Section) override;

 private:
  TCustomGrid* FGrid = nullptr;
  std::unique_ptr<TStringList> FJoinColumns;
  bool FEqualSize = true;
  bool FResizing = false;
};

}  // namespace kx
