// Region handles over TClipRegion.
#include <memory>
#include <mutex>
#include <unordered_map>

#include "Regions.h"

namespace vcl {

namespace {
// Gives out handles for heap-allocated regions and carries out the region calls on them. One
// table, guarded by its mutex, owns each region from its creation until DeleteRgn erases it. The
// creating functions build a TClipRegion and store it through KeepRegion; the others look the
// handle up first and report 0, false or null when it is not in the table. The geometry itself is
// left to TClipRegion.
struct TRegionTable {
  std::mutex Lock;
  std::unordered_map<HRGN, std::unique_ptr<TClipRegion>> Map;
};
TRegionTable& RegionTable() {
  static TRegionTable* T = new TRegionTable();  // handles may be freed during exit
  return *T;
}

HRGN KeepRegion(TClipRegion R) {
  auto P = std::make_unique<TClipRegion>(std::move(R));
  // The handle is the region's own address. Moving the unique_ptr into the map does not move the
  // region, so the handle stays right for as long as the entry lives.
  HRGN H = reinterpret_cast<HRGN>(P.get());
  TRegionTable& T = RegionTable();
  std::lock_guard<std::mutex> G(T.Lock);
  T.Map.emplace(H, std::move(P));
  return H;
}
}  // namespace

HRGN CreatePolygonRgn(const TPoint* Points, Integer Count, Integer FillMode) {
  if (!Points || Count < 3) return nullptr;
  // Any fill mode other than WINDING is taken as ALTERNATE.
  return KeepRegion(TClipRegion::Polygon(Points, size_t(Count), FillMode == WINDING ? WINDING : ALTERNATE));
}

HRGN CreateEllipticRgn(Integer Left, Integer Top, Integer Right, Integer Bottom) {
  return KeepRegion(TClipRegion::Ellipse(TRect(Left, Top, Right, Bottom)));
}

HRGN CreateEllipticRgnIndirect(const TRect& R) { return CreateEllipticRgn(R.Left, R.Top, R.Right, R.Bottom); }

HRGN CreateRectRgn(Integer Left, Integer Top, Integer Right, Integer Bottom) {
  return KeepRegion(TClipRegion(TRect(Left, Top, Right, Bottom)));
}

const TClipRegion* RegionOfHandle(HRGN Rgn) {
  TRegionTable& T = RegionTable();
  std::lock_guard<std::mutex> G(T.Lock);
  // The handle is only compared as a key and never dereferenced, so a null or deleted one gives
  // null. The pointer returned still belongs to the table and must not be used after DeleteRgn.
  auto It = T.Map.find(Rgn);
  return It == T.Map.end() ? nullptr : It->second.get();
}

bool PtInRegion(HRGN Rgn, Integer X, Integer Y) {
  const TClipRegion* R = RegionOfHandle(Rgn);
  return R && R->Contains(X, Y);
}

bool DeleteRgn(HRGN Rgn) {
  TRegionTable& T = RegionTable();
  std::lock_guard<std::mutex> G(T.Lock);
  // Erasing the entry destroys the region, so deleting the same handle a second time returns
  // false.
  return T.Map.erase(Rgn) > 0;
}

Integer SelectClipRgn(HDC DC, HRGN Rgn) {
  TDeviceContext* D = TDeviceContext::FromHandle(DC);
  if (!D) return 0;
  // A null handle is a request of its own, while a handle that is not in the table returns 0 below
  // and leaves the device context's clip as it was.
  if (!Rgn) {
    D->SelectClipRegion(nullptr);
    return SIMPLEREGION;
  }
  const TClipRegion* R = RegionOfHandle(Rgn);
  if (!R) return 0;
  TClipRegion Copy = *R;
  D->SelectClipRegion(&Copy);
  return Copy.Kind();
}

namespace {
TClipRegion* WritableRegion(HRGN Rgn) { return const_cast<TClipRegion*>(RegionOfHandle(Rgn)); }
}  // namespace

HRGN CreateRoundRectRgn(Integer Left, Integer Top, Integer Right, Integer Bottom, Integer CornerWidth,
                        Integer CornerHeight) {
  return KeepRegion(TClipRegion::RoundRect(TRect(Left, Top, Right, Bottom), CornerWidth, CornerHeight));
}

HRGN CreateRectRgnIndirect(const TRect& R) { return CreateRectRgn(R.Left, R.Top, R.Right, R.Bottom); }

HRGN CreateRgnFromClipRegion(const TClipRegion& R) { return KeepRegion(R); }

Integer CombineRgn(HRGN Dest, HRGN Src1, HRGN Src2, Integer Mode) {
  TClipRegion* D = WritableRegion(Dest);
  const TClipRegion* A = RegionOfHandle(Src1);
  if (!D || !A || Mode < RGN_AND || Mode > RGN_COPY) return 0;
  // Handled before Src2 is looked up, so a copy works with a null second source.
  if (Mode == RGN_COPY) {
    TClipRegion Copy = *A;
    *D = std::move(Copy);
    return D->Kind();
  }
  const TClipRegion* B = RegionOfHandle(Src2);
  if (!B) return 0;
  // The result is complete before Dest is written, so Dest may be the same handle as Src1 or Src2.
  TClipRegion R = TClipRegion::Combine(*A, *B, Mode);
  *D = std::move(R);
  return D->Kind();
}

Integer OffsetRgn(HRGN Rgn, Integer DX, Integer DY) {
  TClipRegion* R = WritableRegion(Rgn);
  if (!R) return 0;
  R->Offset(DX, DY);
  return R->Kind();
}

Integer GetRgnBox(HRGN Rgn, TRect& Box) {
  const TClipRegion* R = RegionOfHandle(Rgn);
  if (!R) return 0;
  // Bounds are not read for an empty region, because Offset passes them to OffsetRect even when
  // there are no bands.
  Box = R->IsEmpty() ? TRect() : R->Bounds();
  return R->Kind();
}

bool EqualRgn(HRGN A, HRGN B) {
  const TClipRegion* RA = RegionOfHandle(A);
  const TClipRegion* RB = RegionOfHandle(B);
  // A handle that is not in the table equals nothing, not even itself.
  return RA && RB && *RA == *RB;
}

HRGN CreateRgnFromBitmap(TBitmap* Bitmap, TColor Key, Integer X, Integer Y) {
  if (!Bitmap) return nullptr;
  const Integer W = Bitmap->Width(), H = Bitmap->Height();
  const TColor K = ColorToRGB(Key);
  std::vector<TClipRegion::Band> Bands;
  TCanvas* C = Bitmap->Canvas();
  // Each row becomes a band of the runs whose pixels equal the key colour. Col stops one past a
  // run, which is the exclusive end a span needs: with X = 10, matching columns 2 to 4 give
  // 12..15. Rows without a match add no band, and FromBands joins equal neighbouring rows.
  for (Integer Row = 0; Row < H; ++Row) {
    TClipRegion::Band B;
    B.Top = Y + Row;
    B.Bottom = Y + Row + 1;
    Integer Col = 0;
    while (Col < W) {
      while (Col < W && C->GetPixel(Col, Row) != K) ++Col;
      if (Col >= W) break;
      const Integer Start = Col;
      while (Col < W && C->GetPixel(Col, Row) == K) ++Col;
      B.Spans.emplace_back(X + Start, X + Col);
    }
    if (!B.Spans.empty()) Bands.push_back(std::move(B));
  }
  return KeepRegion(TClipRegion::FromBands(std::move(Bands)));
}

Integer LiveRegionCount() {
  TRegionTable& T = RegionTable();
  std::lock_guard<std::mutex> G(T.Lock);
  return Integer(T.Map.size());
}

}  // namespace vcl
