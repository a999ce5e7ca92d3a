// The styled data grid: the framework's data grid with drawn column titles
// (a raised box, a glyph per column from an image list, word-wrapped and
// vertically centred captions), a wallpaper behind the title row and the
// indicator column, a fixed or automatic title height, and column widths
// fitted to the client width.
#pragma once

#include <memory>

#include "KxTypes.h"
#include "db/DBGrids.h"
#include "gfx/ImgList.h"

namespace vcl {
class TImage;
}

namespace kx {

class TKxcDBGrid : public TDBGrid {
  VCL_DECLARE_CLASS(TKxcDBGrid, TDBGrid)
 public:
  explicit TKxcDBGrid(TComponent* AOwner);
  ~TKxcDBGrid() override;

  // Fits the columns without the framework's own size handling.
  void UpdateSize();
  // The wallpaper drawn behind titles and the indicator (null when none).
  TBitmap* EffectiveWallpaper() const;

  TQuillAboutInfo GetAboutQuill() const { return qaiAbout; }
  void SetAboutQuill(TQuillAboutInfo) {}
  bool GetAutoColumnSize() const { return FAutoColumnSize; }
  void SetAutoColumnSize(bool V);
  TBitmap* GetBitmap() const { return FBitmap.get(); }
  void SetBitmap(TBitmap* V);
  Integer GetCaptionHeight() const { return FCaptionHeight; }
  void SetCaptionHeight(Integer V);
  TAlignment GetCaptionTextAlignment() const { return FCaptionTextAlignment; }
  void SetCaptionTextAlignment(TAlignment V);
  Integer GetFixedWidthCols() const { return FFixedWidthCols; }
  void SetFixedWidthCols(Integer V) { FFixedWidthCols = V; }
  TImageList* GetGlyphs() const { return FGlyphs; }
  void SetGlyphs(TImageList* V);
  TImage* GetImage() const { return FImage; }
  void SetImage(TImage* V);
  bool GetSingleGlyph() const { return FSingleGlyph; }
  void SetSingleGlyph(bool V);

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void DrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState) override;
  void Resize() override;
  // The title row takes CaptionHeight, or with a negative one the height of
  // the tallest wrapped caption.
  void Paint() override;
  // New, removed, shown or hidden columns (a dataset opened, columns added)
  // are fitted too; a width change alone is not.
  void LayoutChanged() override;

 private:
  void GlyphsChanged(TObject* Sender);
  void FitColumns();
  Integer TitleHeight();
  void TileWallpaper(TBitmap* W, const TRect& R);
  void DrawTitleCell(Integer ACol, const TRect& ARect);

  bool FAutoColumnSize = true;
  std::unique_ptr<TBitmap> FBitmap;
  Integer FCaptionHeight = 17;
  TAlignment FCaptionTextAlignment = taCenter;
  Integer FFixedWidthCols = 0;
  TImageList* FGlyphs = nullptr;
  TImage* FImage = nullptr;
  bool FSingleGlyph = false;
  std::unique_ptr<TChangeLink> FChangeLink;
  std::unique_ptr<TBitmap> FGlyphBitmap;
  bool FFitting = false;
  // The columns (fields and visibility) the last fit was made for: a layout
  // change re-fits only when they differ, so widths set by the user (a
  // dragged title edge, a grid header) stay.
  String ColumnShape() const;
  String FFittedShape;
  // The client width of the last fit: a size message that leaves it (a
  // scroll bar shown or hidden below) does not fit again.
  Integer FFittedWidth = -1;
};

}  // namespace kx
