// Region handles over TClipRegion.
#include <memory>
#include <mutex>
#include <unordered_map>

#include "Regions.h"

namespace vcl {

namespace {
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
  HRGN H = reinterpret_cast<HRGN>(P.get());
  TRegionTable& T = RegionTable();
  std::lock_guard<std::mutex> G(T.Lock);
  T.Map.emplace(H, std::move(P));
  return H;
}
}  // namespace

HRGN CreatePolygonRgn(const TPoint* Points, Integer Count, Integer FillMode) {
  if (!Points || Count < 3) return nullptr;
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
  return T.Map.erase(Rgn) > 0;
}

Integer SelectClipRgn(HDC DC, HRGN Rgn) {
  TDeviceContext* D = TDeviceContext::FromHandle(DC);
  if (!D) return 0;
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

Integer LiveRegionCount() {
  TRegionTable& T = RegionTable();
  std::lock_guard<std::mutex> G(T.Lock);
  return Integer(T.Map.size());
}

}  // namespace vcl
