// Points, sizes and rectangles with the framework's helper routines.
//
// Rectangles follow the OS convention: Left/Top are inside, Right/Bottom are
// one past the last column/row, so Width() == Right - Left.
#pragma once

#include <algorithm>

#include "System.h"

namespace vcl {

struct TPoint {
  Integer X = 0, Y = 0;
  constexpr TPoint() = default;
  constexpr TPoint(Integer AX, Integer AY) : X(AX), Y(AY) {}
  constexpr bool operator==(const TPoint& O) const { return X == O.X && Y == O.Y; }
  constexpr bool operator!=(const TPoint& O) const { return !(*this == O); }
  constexpr TPoint operator+(const TPoint& O) const { return {X + O.X, Y + O.Y}; }
  constexpr TPoint operator-(const TPoint& O) const { return {X - O.X, Y - O.Y}; }
};
using PPoint = TPoint*;

// Holds extents, with cx along X and cy along Y, and accepts zero or negative values as they come.
struct TSize {
  Integer cx = 0, cy = 0;
  constexpr TSize() = default;
  constexpr TSize(Integer ACx, Integer ACy) : cx(ACx), cy(ACy) {}
  constexpr bool operator==(const TSize& O) const { return cx == O.cx && cy == O.cy; }
  constexpr bool operator!=(const TSize& O) const { return !(*this == O); }
};

// The edges are stored as given and never put in order, so Width() and Height() turn negative when
// Right is below Left or Bottom above Top. Call IsEmpty() before using them as sizes.
struct TRect {
  Integer Left = 0, Top = 0, Right = 0, Bottom = 0;
  constexpr TRect() = default;
  constexpr TRect(Integer L, Integer T, Integer R, Integer B) : Left(L), Top(T), Right(R), Bottom(B) {}
  constexpr TRect(const TPoint& TL, const TPoint& BR) : Left(TL.X), Top(TL.Y), Right(BR.X), Bottom(BR.Y) {}
  constexpr Integer Width() const { return Right - Left; }
  constexpr Integer Height() const { return Bottom - Top; }
  constexpr TPoint TopLeft() const { return {Left, Top}; }
  constexpr TPoint BottomRight() const { return {Right, Bottom}; }
  // No area: Right <= Left or Bottom <= Top.
  constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  // Rect(0, 0, 10, 10) holds (9, 9) but not (10, 9). An empty rectangle holds no point, because no
  // value can be at least Left and below a Right that is not larger.
  constexpr bool Contains(const TPoint& P) const {
    return P.X >= Left && P.X < Right && P.Y >= Top && P.Y < Bottom;
  }
  // Edges are compared, not areas: two empty rectangles at different places are unequal.
  constexpr bool operator==(const TRect& O) const {
    return Left == O.Left && Top == O.Top && Right == O.Right && Bottom == O.Bottom;
  }
  constexpr bool operator!=(const TRect& O) const { return !(*this == O); }
};
using PRect = TRect*;

constexpr TPoint Point(Integer X, Integer Y) { return {X, Y}; }
constexpr TSize Size(Integer cx, Integer cy) { return {cx, cy}; }
constexpr TRect Rect(Integer Left, Integer Top, Integer Right, Integer Bottom) {
  return {Left, Top, Right, Bottom};
}
// Takes a size where Rect takes the far corner: Bounds(10, 20, 30, 40) ends at Right 40, Bottom
// 60.
constexpr TRect Bounds(Integer Left, Integer Top, Integer Width, Integer Height) {
  return {Left, Top, Left + Width, Top + Height};
}
constexpr bool PtInRect(const TRect& R, const TPoint& P) { return R.Contains(P); }
constexpr bool IsRectEmpty(const TRect& R) { return R.IsEmpty(); }
constexpr bool EqualRect(const TRect& A, const TRect& B) { return A == B; }
// Adds half the extent to the near edge, so large coordinates are not summed and cannot overflow
// that way. Odd extents round toward Left and Top: Rect(0, 0, 5, 5) gives (2, 2).
constexpr TPoint CenterPoint(const TRect& R) {
  return {R.Left + (R.Right - R.Left) / 2, R.Top + (R.Bottom - R.Top) / 2};
}
// Dest receives the overlap; false (and an all-zero Dest) when there is none.
inline bool IntersectRect(TRect& Dest, const TRect& A, const TRect& B) {
  // Worked out in a local, so Dest may be the same object as A or B. Rectangles that merely touch
  // do not overlap: columns 0..10 and 10..20 give Left = Right = 10, which is empty.
  TRect R(std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
          std::min(A.Bottom, B.Bottom));
  if (R.IsEmpty()) {
    Dest = TRect();
    return false;
  }
  Dest = R;
  return true;
}
// Dest receives the smallest rectangle holding both; empty inputs are ignored.
inline bool UnionRect(TRect& Dest, const TRect& A, const TRect& B) {
  if (A.IsEmpty()) {
    Dest = B.IsEmpty() ? TRect() : B;
  } else if (B.IsEmpty()) {
    Dest = A;
  } else {
    // The new value is complete before it is assigned, so Dest may be A or B here too.
    Dest = TRect(std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
                 std::max(A.Bottom, B.Bottom));
  }
  return !Dest.IsEmpty();
}
inline bool OffsetRect(TRect& R, Integer DX, Integer DY) {
  R.Left += DX;
  R.Right += DX;
  R.Top += DY;
  R.Bottom += DY;
  return true;
}
// Moves every edge outward, so the width grows by twice DX. Negative amounts shrink and can make
// the edges cross: Rect(0, 0, 4, 4) by -3 becomes (3, 3, 1, 1), which counts as empty.
inline bool InflateRect(TRect& R, Integer DX, Integer DY) {
  R.Left -= DX;
  R.Right += DX;
  R.Top -= DY;
  R.Bottom += DY;
  return true;
}
inline bool SetRect(TRect& R, Integer Left, Integer Top, Integer Right, Integer Bottom) {
  R = TRect(Left, Top, Right, Bottom);
  return true;
}
inline bool SetRectEmpty(TRect& R) {
  R = TRect();
  return true;
}

}  // namespace vcl
