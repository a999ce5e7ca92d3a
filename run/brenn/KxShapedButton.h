// A push button in one of fourteen shapes. Its window is clipped to the
// shape (a window region), so painting and the mouse stop at the outline;
// clicks, keys and focus are the framework button's. It draws its face in
// the shape with a bevel, a flat look, a hot caption colour and optional
// anti-aliasing.
#pragma once

#include <memory>
#include <vector>

#include "KxExStdCtrls.h"

namespace kx {

enum TKxButtonShapes : Byte {
  kxSLeftArrow, kxSRightArrow, kxSRound, kxSHex, kxSOctagon, kxSPar, kxSDiamond, kxSTriangleUp,
  kxSTriangleDown, kxSTriangleLeft, kxSTriangleRight, kxSPentagon, kxSRevPentagon, kxSRing
};
VCL_DECLARE_ENUM(TKxButtonShapes)

class TKxShapedButton : public TKxExButton, public IKxNoSubclassMarker {
  VCL_DECLARE_CLASS(TKxShapedButton, TKxExButton)
 public:
  explicit TKxShapedButton(TComponent* AOwner);
  ~TKxShapedButton() override;

  bool GetInterface(const TGUID& IID, void** Obj) override;
  HRESULT QueryInterface(const TGUID& IID, void** Obj) override { return TKxExButton::QueryInterface(IID, Obj); }
  Integer AddRef() override { return TKxExButton::AddRef(); }
  Integer Release() override { return TKxExButton::Release(); }

  TKxButtonShapes GetButtonShape() const { return FShape; }
  void SetButtonShape(TKxButtonShapes V);
  bool GetAntiAlias() const { return FAntiAlias; }
  void SetAntiAlias(bool V);
  TColor GetHotColor() const { return FHotColor; }
  void SetHotColor(TColor V) { FHotColor = V; }
  bool GetFlat() const { return FFlat; }
  void SetFlat(bool V);
  TColor GetFlatBorderColor() const { return FFlatBorderColor; }
  void SetFlatBorderColor(TColor V) { FFlatBorderColor = V; }
  bool GetFlatArrow() const { return FFlatArrow; }
  void SetFlatArrow(bool V);
  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;

  bool Hot() const { return FHot; }
  // The window region of a shape on a W x H button (window coordinates);
  // the caller owns the handle. PentagonX and PentagonY receive the
  // pentagon insets.
  static HRGN ShapeRegion(TKxButtonShapes Shape, Integer W, Integer H, bool FlatArrow, Integer& PentagonX,
                          Integer& PentagonY);
  // The pentagon insets of a W x H button.
  static void CalcPentagon(Integer W, Integer H, Integer& PentagonX, Integer& PentagonY);

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(WM_LBUTTONDBLCLK, WMLButtonDblClk, TMessage)
  VCL_END_MESSAGE_MAP(TKxExButton)

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Paint() override;
  bool DoEraseBackground(TCanvas* Canvas, LPARAM Param) override;
  void MouseEnter(TControl* AControl) override;
  void MouseLeave(TControl* AControl) override;
  void FontChanged() override;
  void EnabledChanged() override;
  void WMLButtonDblClk(TMessage& M);

 private:
  void SetButton(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight);
  void DoAntiAlias(TBitmap* Bitmap);
  void PaintPolygon(TCanvas* C, TRect R, bool Down);
  void PaintRound(TCanvas* C, TRect R, bool Down);
  void PaintRing(TCanvas* C, bool Down);
  bool FlatLook(bool Down) const;
  std::vector<TPoint> Vertices(const TRect& R, std::vector<Integer>& LowerRight, std::vector<Integer>& UpperLeft) const;

  std::unique_ptr<TBitmap> FWorkBitmap;
  bool FHot = false;
  TKxButtonShapes FShape = kxSTriangleUp;
  bool FAntiAlias = false;
  TColor FHotColor = clBlue;
  bool FFlat = false;
  TColor FFlatBorderColor = clWhite;
  bool FFlatArrow = false;
  Integer FPentagonX = 0, FPentagonY = 0;
};

}  // namespace kx
