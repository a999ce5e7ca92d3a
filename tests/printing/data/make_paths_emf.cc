// Makes tests/printing/data/libemf-paths.emf with libEMF (Debian libemf-dev):
//   g++ make_paths_emf.cc -I/usr/include/libEMF -lEMF -o make_paths_emf
//   ./make_paths_emf libemf-paths.emf
// A 200x100 picture: a red square with a square hole (a poly-polygon under
// the alternate fill mode) and a blue square filled as a path.
#include <libEMF/emf.h>
#include <cstring>
int main(int argc, char** argv) {
  if (argc != 2) return 2;
  RECT Frame = {0, 0, 6250, 3125};
  HDC Dc = CreateEnhMetaFileA(0, argv[1], &Frame, "reference\0paths\0");
  if (!Dc) return 1;
  HPEN Pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HBRUSH Red = CreateSolidBrush(RGB(255, 0, 0));
  HBRUSH Blue = CreateSolidBrush(RGB(0, 0, 255));
  SelectObject(Dc, Pen);
  SelectObject(Dc, Red);
  SetPolyFillMode(Dc, ALTERNATE);
  POINT Rings[] = {{10, 10}, {60, 10}, {60, 60}, {10, 60}, {25, 25}, {45, 25}, {45, 45}, {25, 45}};
  INT Counts[] = {4, 4};
  PolyPolygon(Dc, Rings, Counts, 2);
  SelectObject(Dc, Blue);
  BeginPath(Dc);
  MoveToEx(Dc, 80, 10, 0);
  LineTo(Dc, 130, 10);
  LineTo(Dc, 130, 60);
  LineTo(Dc, 80, 60);
  CloseFigure(Dc);
  EndPath(Dc);
  FillPath(Dc);
  HENHMETAFILE M = CloseEnhMetaFile(Dc);
  DeleteEnhMetaFile(M);
  return 0;
}
