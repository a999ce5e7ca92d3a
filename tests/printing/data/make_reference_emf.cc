// Makes tests/printing/data/libemf-shapes.emf with libEMF (Debian libemf-dev):
//   g++ make_reference_emf.cc -I/usr/include/libEMF -lEMF -o make_reference_emf
//   ./make_reference_emf libemf-shapes.emf
// A 200x100 picture: a red filled rectangle with a black pen, a blue line,
// a green ellipse and the text "libEMF text" in Arial.
#include <libEMF/emf.h>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  HDC Ref = 0;
  // 0.01 mm: 200x100 pixels of libEMF's reference device (1024x768 pixels
  // on 320x240 mm, 3.2 pixels a millimetre).
  RECT Frame = {0, 0, 6250, 3125};
  HDC Dc = CreateEnhMetaFileA(Ref, argv[1], &Frame, "reference\0shapes\0");
  if (!Dc) return 1;
  HPEN Pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HBRUSH Red = CreateSolidBrush(RGB(255, 0, 0));
  SelectObject(Dc, Pen);
  SelectObject(Dc, Red);
  Rectangle(Dc, 10, 10, 60, 50);
  HPEN Blue = CreatePen(PS_SOLID, 3, RGB(0, 0, 255));
  SelectObject(Dc, Blue);
  MoveToEx(Dc, 70, 20, 0);
  LineTo(Dc, 190, 20);
  HBRUSH Green = CreateSolidBrush(RGB(0, 255, 0));
  SelectObject(Dc, Pen);
  SelectObject(Dc, Green);
  Ellipse(Dc, 80, 30, 140, 90);
  HFONT Font = CreateFontA(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Arial");
  SelectObject(Dc, Font);
  SetTextColor(Dc, RGB(0, 0, 0));
  SetBkMode(Dc, TRANSPARENT);
  TextOutA(Dc, 10, 60, "libEMF text", 11);
  HENHMETAFILE M = CloseEnhMetaFile(Dc);
  DeleteEnhMetaFile(M);
  return 0;
}
