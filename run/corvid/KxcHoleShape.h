// The hole shape: cuts a hole (rectangle, square, rounded, ellipse, circle
// or the key-coloured pixels of a bitmap) into the window of its owner,
// normally a form, through the window region, and paints bevels round it.
// All hole shapes of one owner combine into one region.
#pragma once

#include <memory>

#include "KxExControls.h"
#include "KxcCommClasses.h"

namespace kx {

enum THoleShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };
VCL_DECLARE_ENUM(THoleShapeType)
// How a hole combines into the owner's region: and, copy (the hole alone),
// difference, or, exclusive or.
enum TRGNCombineMode { cmAND, cmCOPY, cmDIFF, cmOR, cmXOR };
VCL_DECLARE_ENUM(TRGNCombineMode)

class TKxcHoleShape : public TKxExGraphicControl {
  VCL_DECLARE_CLASS(TKxcHoleShape, TKxExGraphicControl)
 public:
  explicit TKxcHoleShape(TComponent* AOwner);
  ~TKxcHoleShape() override;

  void SetEnabled(bool V) override;
  // A moved or resized hole moves in the owner's region at once, so that
  // no painting goes through the old one.
  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
  bool GetEnabledAllInDesignTime() const { return FEnabledAllInDesignTime; }
  void SetEnabledAllInDesignTime(bool V);
  THoleShapeType GetShape() const { return FShape; }
  void SetShape(THoleShapeType V);
  TBevelCut GetBevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut V);
  TBevelCut GetBevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut V);
  bool GetBevelInnerBold() const { return FBevelInnerBold; }
  void SetBevelInnerBold(bool V);
  bool GetBevelOuterBold() const { return FBevelOuterBold; }
  void SetBevelOuterBold(bool V);
  TRGNCombineMode GetCombineMode() const { return FCombineMode; }
  void SetCombineMode(TRGNCombineMode V);
  Integer GetBevelOffset() const { return FBevelOffset; }
  // Negative values are ignored; more than the shape allows becomes
  // min(width, height) - 2.
  void SetBevelOffset(Integer V);
  TKxcPointClass* GetRectEllipse() const { return FRectEllipse.get(); }
  void SetRectEllipse(TKxcPointClass* V) { FRectEllipse->Assign(V); }
  TBitmap* GetShapeBitmap() const { return FShapeBitmap.get(); }
  // Copies the bitmap and takes its size.
  void SetShapeBitmap(TBitmap* V);

  // Rebuilds the owner window's region from every hole shape of the owner.
  void UpdateRGN();
  // This shape's hole in the owner window's coordinates (a new handle the
  // caller frees).
  HRGN HoleRegion();

 protected:
  void Loaded() override;
  void Paint() override;

 private:
  void InternalUpdate();
  void PointChanged(TObject* Sender);
  bool TakesPart() const;
  TWinControl* OwnerWindow() const;
  TRect ShapeRect() const;
  // Where the owner's client area starts in its window.
  TPoint OwnerClientOffset() const;
  bool OwnerWindowChanged() const;

  std::unique_ptr<TKxcPointClass> FRectEllipse;
  std::unique_ptr<TBitmap> FShapeBitmap;
  THoleShapeType FShape = stEllipse;
  TBevelCut FBevelInner = bvNone, FBevelOuter = bvLowered;
  bool FBevelInnerBold = true, FBevelOuterBold = true;
  TRGNCombineMode FCombineMode = cmDIFF;
  Integer FBevelOffset = 0;
  bool FEnabledAllInDesignTime = false;
  bool FNeedRecalc = true;
  TRect FLastBounds;
  HWND FLastWnd = 0;
  TPoint FLastOffset;
};

}  // namespace kx
