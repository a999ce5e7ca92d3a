// The 102 words of the turtle language, one handler each. A handler reads its
// arguments from the script, acts, and clears the message, or leaves an
// error message there, which ends the run.
#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdint>

#include "KxTurtle.h"
#include "SysUtils.h"

namespace kx {

namespace {

// 32-bit signed arithmetic: a result outside the range is refused.
inline bool TurtleFits(int64_t V, Integer& R) {
  // The test is made on the 64-bit value, before the cast could lose anything. R stays untouched
  // on failure, which VarWord relies on to keep a variable's old value.
  if (V < INT32_MIN || V > INT32_MAX) return false;
  R = Integer(V);
  return true;
}

String TurtleFmt(const String& F, const char* Name) { return Format(F, {String(Name)}); }

}  // namespace

// DoCom searches this table by halves, so a new word must go in at its place in byte order: signs
// before letters, "{" after them. Names must be in lower case, since tokens are lowered before the
// search.
const std::vector<std::pair<const char*, TKxTurtle::THandler>>& TKxTurtle::Words() {
  using T = TKxTurtle;
  static const std::vector<std::pair<const char*, THandler>> Table = {
      {"*", &T::txMul}, {"+", &T::txAdd}, {"-", &T::txSub}, {".and", &T::txAnd}, {".eq", &T::txEq},
      {".ge", &T::txGe}, {".gt", &T::txGt}, {".le", &T::txLe}, {".lt", &T::txLt}, {".ne", &T::txNe},
      {".not", &T::txNot}, {".or", &T::txOr}, {"/", &T::txDiv}, {"=angle", &T::tx_Angle},
      {"=bottom", &T::tx_Bottom}, {"=brushcolor", &T::tx_BrushColor}, {"=left", &T::tx_Left},
      {"=loop", &T::tx_Loop}, {"=markx", &T::tx_MarkX}, {"=marky", &T::tx_MarkY},
      {"=pencolor", &T::tx_PenColor}, {"=pensize", &T::tx_PenSize}, {"=posx", &T::tx_PosX},
      {"=posy", &T::tx_PosY}, {"=right", &T::tx_Right}, {"=textcolor", &T::tx_TextColor},
      {"=textsize", &T::tx_TextSize}, {"=top", &T::tx_Top}, {"[", &T::txBlock}, {"]", &T::txReturn},
      {"abs", &T::txAbs}, {"addbrushcolor", &T::txAddBrushColor}, {"addpencolor", &T::txAddPenColor},
      {"angle", &T::txAngle}, {"area", &T::txArea}, {"background", &T::txBackground}, {"bold", &T::txTextBold},
      {"brushcolor", &T::txBrushColor}, {"bsclear", &T::txBsClear}, {"bssolid", &T::txBsSolid},
      {"copy", &T::txCopy}, {"copymode", &T::txCopyMode}, {"curve", &T::txCurve}, {"dec", &T::txDec},
      {"default", &T::txDefault}, {"diamond", &T::txDiamond}, {"do", &T::txDo}, {"down", &T::txDown},
      {"drop", &T::txDrop}, {"dup", &T::txDup}, {"ellipse", &T::txEllipse}, {"filter", &T::txFilter},
      {"flood", &T::txFlood}, {"go", &T::txGo}, {"gobottom", &T::txGoBottom}, {"gocenter", &T::txGoCenter},
      {"goleft", &T::txGoLeft}, {"gomark", &T::txGoMark}, {"gomarkangle", &T::txGoMarkAngle},
      {"goright", &T::txGoRight}, {"gotop", &T::txGoTop}, {"if", &T::txIf}, {"in", &T::txIn},
      {"inadd", &T::txInAdd}, {"inc", &T::txInc}, {"indec", &T::txInDec}, {"indiv", &T::txInDiv},
      {"ininc", &T::txInInc}, {"inmul", &T::txInMult}, {"insub", &T::txInSub}, {"italic", &T::txTextItalic},
      {"left", &T::txLeft}, {"lineto", &T::txLineTo}, {"loop", &T::txLoop}, {"mark", &T::txMark},
      {"markangle", &T::txMarkAngle}, {"max", &T::txMax}, {"min", &T::txMin}, {"move", &T::txMove},
      {"neg", &T::txNeg}, {"normal", &T::txTextNormal}, {"pencolor", &T::txPenColor},
      {"penmode", &T::txPenMode}, {"pensize", &T::txPenSize}, {"polygon", &T::txPolygon}, {"pos", &T::txPos},
      {"rectangle", &T::txRectangle}, {"right", &T::txRight}, {"roundrect", &T::txRoundRect},
      {"sqr", &T::txSqr}, {"sqrt", &T::txSqrt}, {"star", &T::txStar}, {"swap", &T::txSwap},
      {"text", &T::txText}, {"textcolor", &T::txTextColor}, {"textfont", &T::txTextFont},
      {"textout", &T::txTextOut}, {"textsize", &T::txTextSize}, {"turn", &T::txTurn},
      {"underline", &T::txTextUnderline}, {"up", &T::txUp}, {"{", &T::txComment},
  };
  return Table;
}

// Numbers are consumed from the script, or from the number stack for "=", as they are read. A
// failure at the third therefore leaves the first two used up, which does no harm since the
// message ends the run.
bool TKxTurtle::Nums(String& Msg, Integer* N, Integer Count, const String& Fail, const char* Name) {
  for (Integer I = 0; I < Count; ++I) {
    if (!GetNum(N[I])) {
      Msg = TurtleFmt(Fail, Name);
      return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Movement
// ---------------------------------------------------------------------------
#define KX_TURTLE_ONE(Handler, Name, Body)                          \
  void TKxTurtle::Handler(String& Msg) {                            \
    Integer N[1];                                                   \
    if (!Nums(Msg, N, 1, RsInvalidIntegerIns, Name)) return;        \
    Body;                                                           \
    Msg.clear();                                                    \
  }

void TKxTurtle::txGo(String& Msg) {
  Integer N[1];
  if (!Nums(Msg, N, 1, RsInvalidIntegerIns, "go")) return;
  // MoveForward returns nothing and only ever raises this flag, so it has to be lowered first or a
  // failure from an earlier move would be reported here.
  FOutOfRange = false;
  MoveForward(N[0]);
  if (FOutOfRange) {
    Msg = TurtleFmt(RsNumberOutOfRangeIns, "go");
    return;
  }
  Msg.clear();
}
// The heading is not wrapped: from 90, "right 120" gives -30, and repeated turns can pass 360.
// Sine and cosine do not mind, and the words that need a whole number round and check it
// themselves.
KX_TURTLE_ONE(txTurn, "turn", Turn(N[0]))
KX_TURTLE_ONE(txLeft, "left", Turn(N[0]))
KX_TURTLE_ONE(txRight, "right", Right(N[0]))
KX_TURTLE_ONE(txAngle, "angle", FHeading = N[0])
KX_TURTLE_ONE(txPenSize, "pensize", SetPenWidth(N[0]))
KX_TURTLE_ONE(txTextSize, "fontsize", if (FCanvas) FCanvas->Font()->SetSize(N[0]))

void TKxTurtle::txPos(String& Msg) {
  Integer N[2];
  if (!Nums(Msg, N, 2, RsInvalidIntegerIns, "pos")) return;
  // The position is set outright and nothing is drawn, even with the pen down.
  FPosition = TPoint(N[0], N[1]);
  Msg.clear();
}

// The turtle's position moved by (DX, DY); false (and the message) when it
// would leave the integer range.
static bool TurtleOffset(const TPoint& P, Integer DX, Integer DY, TPoint& E, String& Msg, const char* Name) {
  // The sums are made in 64 bits, so they cannot overflow before the check. E.X may already be
  // written when Y fails; callers therefore pass a point of their own and use it only on success.
  if (!TurtleFits(int64_t(P.X) + DX, E.X) || !TurtleFits(int64_t(P.Y) + DY, E.Y)) {
    Msg = TurtleFmt(RsNumberOutOfRangeIns, Name);
    return false;
  }
  return true;
}

void TKxTurtle::txMove(String& Msg) {
  Integer N[2];
  if (!Nums(Msg, N, 2, RsInvalidIntegerIns, "move")) return;
  TPoint E;
  if (!TurtleOffset(FPosition, N[0], N[1], E, Msg, "move")) return;
  // The numbers are an offset, not a place: at (10, 20), "move 5 -5" leads to (15, 15). Nothing is
  // drawn, whatever the pen's state.
  FPosition = E;
  Msg.clear();
}

void TKxTurtle::txLineTo(String& Msg) {
  Integer N[2];
  if (!Nums(Msg, N, 2, RsInvalidIntegerIns, "lineto")) return;
  TPoint E;
  if (!TurtleOffset(FPosition, N[0], N[1], E, Msg, "lineto")) return;
  if (FCanvas) {
    // The line is drawn whether the pen is up or down, unlike "go", which asks FPenDown through
    // DoGo. The end point is again relative to the turtle.
    FCanvas->MoveTo(FPosition.X, FPosition.Y);
    FCanvas->LineTo(E.X, E.Y);
  }
  FPosition = E;
  Msg.clear();
}

void TKxTurtle::txUp(String& Msg) {
  FPenDown = false;
  Msg.clear();
}
void TKxTurtle::txDown(String& Msg) {
  FPenDown = true;
  Msg.clear();
}
void TKxTurtle::txMark(String& Msg) {
  FMark = FPosition;
  Msg.clear();
}
void TKxTurtle::txGoMark(String& Msg) {
  // Going through DoGo means that a line is drawn to the mark when the pen is down.
  DoGo(FMark);
  Msg.clear();
}
void TKxTurtle::txMarkAngle(String& Msg) {
  // The mark keeps a whole number of degrees, so a heading of 154.29 comes back as 154 from
  // "gomarkangle".
  if (!TurtleFits(Round(FHeading), FMarkAngle)) {
    Msg = TurtleFmt(RsNumberOutOfRangeIns, "markangle");
    return;
  }
  Msg.clear();
}
void TKxTurtle::txGoMarkAngle(String& Msg) {
  FHeading = FMarkAngle;
  Msg.clear();
}

// The event is asked on each use, so FImageRect is fresh for the word that called, even if the
// picture changed size during the run. A handler that frees the turtle makes the request throw,
// and this does not return.
bool TKxTurtle::ImageRect(String& Msg, const char* Name) {
  if (!DoRequestImageSize()) {
    Msg = TurtleFmt(RsErrorIns, Name);
    return false;
  }
  return true;
}

void TKxTurtle::txGoLeft(String& Msg) {
  if (!ImageRect(Msg, "goleft")) return;
  // Only one coordinate changes; the other is the turtle's own, so with the pen down the line
  // drawn is level, or upright for the top and bottom words.
  DoGo(TPoint(FImageRect.Left, FPosition.Y));
  Msg.clear();
}
void TKxTurtle::txGoRight(String& Msg) {
  if (!ImageRect(Msg, "goright")) return;
  DoGo(TPoint(FImageRect.Right, FPosition.Y));
  Msg.clear();
}
void TKxTurtle::txGoTop(String& Msg) {
  if (!ImageRect(Msg, "gotop")) return;
  DoGo(TPoint(FPosition.X, FImageRect.Top));
  Msg.clear();
}
void TKxTurtle::txGoBottom(String& Msg) {
  if (!ImageRect(Msg, "gobottom")) return;
  DoGo(TPoint(FPosition.X, FImageRect.Bottom));
  Msg.clear();
}
void TKxTurtle::txGoCenter(String& Msg) {
  if (!ImageRect(Msg, "gocenter")) return;
  // Half of any width fits the integer range, the width itself need not.
  DoGo(TPoint(Integer((int64_t(FImageRect.Right) - FImageRect.Left) / 2),
              Integer((int64_t(FImageRect.Bottom) - FImageRect.Top) / 2)));
  Msg.clear();
}

void TKxTurtle::txDefault(String& Msg) {
  FHeading = 0;
  FPosition = TPoint(0, 0);
  FPenDown = false;
  // Interpret runs this at the start of each program, so colours and copy mode left by an earlier
  // program do not carry over.
  if (FCanvas) {
    FCanvas->Pen()->SetColor(clWindowText);
    FCanvas->Font()->SetColor(clWindowText);
    FCanvas->Brush()->SetColor(clWindow);
    FCanvas->SetCopyMode(cmSrcCopy);
  }
  // This must follow the reset of the position, so that the mark lands on (0, 0) too.
  FMark = FPosition;
  FArea = TRect(0, 0, 0, 0);
  Msg.clear();
}

// ---------------------------------------------------------------------------
// Shapes and pictures
// ---------------------------------------------------------------------------
void TKxTurtle::txEllipse(String& Msg) {
  Integer N[2];
  if (!Nums(Msg, N, 2, RsInvalidIntegerIns, "ellipse")) return;
  // E is the corner opposite the turtle. The turtle itself stays where it is, so several shapes
  // can be drawn from one corner.
  TPoint E;
  if (!TurtleOffset(FPosition, N[0], N[1], E, Msg, "ellipse")) return;
  if (FCanvas) FCanvas->Ellipse(FPosition.X, FPosition.Y, E.X, E.Y);
  Msg.clear();
}

void TKxTurtle::txRectangle(String& Msg) {
  Integer N[2];
  if (!Nums(Msg, N, 2, RsInvalidIntegerIns, "rectangle")) return;
  TPoint E;
  if (!TurtleOffset(FPosition, N[0], N[1], E, Msg, "rectangle")) return;
  if (FCanvas) FCanvas->Rectangle(FPosition.X, FPosition.Y, E.X, E.Y);
  Msg.clear();
}

void TKxTurtle::txRoundRect(String& Msg) {
  Integer N[4];
  if (!Nums(Msg, N, 4, RsInvalidIntegerIns, "roundrect")) return;
  TPoint E;
  if (!TurtleOffset(FPosition, N[0], N[1], E, Msg, "roundrect")) return;
  // The last two numbers are the width and height of the ellipse that rounds the corners. They are
  // sizes and go to the canvas as read, without the offset added to the first pair.
  if (FCanvas) FCanvas->RoundRect(FPosition.X, FPosition.Y, E.X, E.Y, N[2], N[3]);
  Msg.clear();
}

void TKxTurtle::txCurve(String& Msg) {
  Integer N[6];
  if (!Nums(Msg, N, 6, RsInvalidParameterIns, "curve")) return;
  // All three points are offsets from the place where the curve starts, not from one another. From
  // (10, 10), "curve 0 20 30 20 30 0" has its control points at (10, 30) and (40, 30) and ends at
  // (40, 10), where the turtle then stands.
  const TPoint P = FPosition;
  TPoint C1, C2, E;
  if (!TurtleOffset(P, N[0], N[1], C1, Msg, "curve") || !TurtleOffset(P, N[2], N[3], C2, Msg, "curve") ||
      !TurtleOffset(P, N[4], N[5], E, Msg, "curve"))
    return;
  if (FCanvas) FCanvas->PolyBezier({P, C1, C2, E});
  FPosition = E;
  Msg.clear();
}

void TKxTurtle::Shape(String& Msg, bool Star) {
  const char* Name = Star ? "star" : "polygon";
  Integer N[2];
  if (!Nums(Msg, N, 2, RsInvalidIntegerIns, Name)) return;
  const Integer Sides = N[0], Side = N[1];
  // Each message is put in place before its test, so a plain return reports it. The order matters:
  // zero gets the first message, and one, two or a negative number of sides the second.
  Msg = TurtleFmt(RsNotAllowedIns, Name);
  if (Sides == 0 || Side == 0) return;
  Msg = TurtleFmt(RsNeedMinimumOfSidesIns, Name);
  if (Sides < 3) return;
  if (Star) {
    Msg = TurtleFmt(RsMaximumSidesExceededIns, Name);
    if (Sides > 12) return;
  }
  // A polygon of a very great many sides would take as long to draw as it
  // has sides; it is drawn all the same, as the word asks.
  const TPoint Start = FPosition;
  const Double Heading = FHeading;
  const bool Pen = FPenDown;
  FPenDown = true;
  // The outer angle at each corner. A polygon of 4 turns by 90. A star of 5 turns by 2 * 360 / 5 =
  // 144, which leads to every second corner. The star's division is done in floating point, so 7
  // gives about 154.29 instead of a cut value.
  const Double Step = Star ? Double((Sides / 2) * 360) / Sides : 360.0 / Sides;
  FOutOfRange = false;
  // One side fewer than asked is walked; the last is drawn by DoGo straight to the start. That
  // closes the figure exactly, although each corner was rounded to whole pixels.
  for (Integer I = 0; I < Sides - 1 && !FOutOfRange; ++I) {
    MoveForward(Side);
    Turn(Step);
  }
  // A corner outside the integer range ends the figure there.
  if (!FOutOfRange) DoGo(Start);
  // Pen, heading and position go back to what they were on both paths, so a figure leaves the
  // turtle as it found it even when it fails.
  FPenDown = Pen;
  FHeading = Heading;
  FPosition = Start;
  if (FOutOfRange) {
    Msg = TurtleFmt(RsNumberOutOfRangeIns, Name);
    return;
  }
  Msg.clear();
}

void TKxTurtle::txPolygon(String& Msg) { Shape(Msg, false); }
void TKxTurtle::txStar(String& Msg) { Shape(Msg, true); }

void TKxTurtle::txDiamond(String& Msg) {
  Integer S[1];
  if (!Nums(Msg, S, 1, RsInvalidIntegerIns, "diamond")) return;
  const bool Pen = FPenDown;
  const TPoint Start = FPosition;
  FPenDown = true;
  // The first side goes up and to the right of the heading, and each corner then turns 90
  // clockwise. With heading 0 at (0, 0) and size 10 the corners are (7, -7), (14, 0), (7, 7) and
  // (0, 0).
  Turn(45);
  FOutOfRange = false;
  for (int I = 0; I < 4; ++I) {
    if (!FOutOfRange) MoveForward(S[0]);
    // The turns are made even after a move has failed, so that the heading ends the same either
    // way.
    Turn(-90);
  }
  Turn(-45);
  FPenDown = Pen;
  if (FOutOfRange) {
    // A corner outside the integer range ends the figure there.
    FPosition = Start;
    Msg = TurtleFmt(RsNumberOutOfRangeIns, "diamond");
    return;
  }
  Msg.clear();
}

void TKxTurtle::txFlood(String& Msg) {
  Integer N[2];
  if (!Nums(Msg, N, 2, RsInvalidIntegerIns, "flood")) return;
  TPoint P;
  if (!TurtleOffset(FPosition, N[0], N[1], P, Msg, "flood")) return;
  // The colour to replace is read from the target pixel itself, and fsSurface fills the connected
  // area of that colour with the brush.
  if (FCanvas) FCanvas->FloodFill(P.X, P.Y, FCanvas->GetPixel(P.X, P.Y), fsSurface);
  Msg.clear();
}

void TKxTurtle::txArea(String& Msg) {
  Integer N[4];
  if (!Nums(Msg, N, 4, RsInvalidIntegerIns, "area")) return;
  // These are two corners in canvas coordinates, not offsets from the turtle. They are only stored
  // here; "copy" reads them later and checks their size.
  FArea = TRect(N[0], N[1], N[2], N[3]);
  Msg.clear();
}

void TKxTurtle::txCopy(String& Msg) {
  // The area's size and the rectangle it goes to must lie in the integer range.
  Integer W, H;
  TPoint E;
  if (!TurtleFits(int64_t(FArea.Right) - FArea.Left, W) || !TurtleFits(int64_t(FArea.Bottom) - FArea.Top, H) ||
      !TurtleOffset(FPosition, W, H, E, Msg, "copy")) {
    Msg = TurtleFmt(RsNumberOutOfRangeIns, "copy");
    return;
  }
  if (FCanvas) {
    // Only the destination's overlap with the canvas's clip box is
    // copied: the same pixels, without a buffer the size of an area reaching
    // far beyond the picture. Both rectangles are taken normalised, since a
    // reversed area reverses the destination too.
    const auto Norm = [](const TRect& R) {
      return TRect(std::min(R.Left, R.Right), std::min(R.Top, R.Bottom), std::max(R.Left, R.Right),
                   std::max(R.Top, R.Bottom));
    };
    const TRect D = Norm(TRect(FPosition.X, FPosition.Y, E.X, E.Y));
    const TRect S = Norm(FArea);
    TRect V;
    if (IntersectRect(V, D, FCanvas->ClipRect())) {
      // The shift from destination to source. With area (10, 10, 30, 30), turtle at (100, 50) and
      // clip box (0, 0, 110, 200), D is (100, 50, 120, 70) and V is cut to (100, 50, 110, 70). The
      // shift is (-90, -40), so From is (10, 10, 20, 30), the same size as V, and nothing is
      // stretched.
      const int64_t DX = int64_t(S.Left) - D.Left, DY = int64_t(S.Top) - D.Top;
      TRect From;
      if (!TurtleFits(V.Left + DX, From.Left) || !TurtleFits(V.Top + DY, From.Top) ||
          !TurtleFits(V.Right + DX, From.Right) || !TurtleFits(V.Bottom + DY, From.Bottom)) {
        Msg = TurtleFmt(RsNumberOutOfRangeIns, "copy");
        return;
      }
      FCanvas->CopyRect(V, FCanvas, From);
    }
  }
  Msg.clear();
}

void TKxTurtle::txText(String& Msg) {
  String T;
  if (!GetTex(T)) {
    Msg = TurtleFmt(RsInvalidTextIns, "text");
    return;
  }
  // Whole turns dropped first, so that any heading gives its angle.
  if (FCanvas) TextRotate(FPosition.X, FPosition.Y, Integer(Round(std::fmod(FHeading, 360.0))), T, FCanvas->Font());
  // The request comes after the drawing, so a handler that repaints finds the text already on the
  // canvas. If the handler frees the turtle, this call throws and the next line is not run.
  DoRepaintRequest();
  Msg.clear();
}

void TKxTurtle::txTextOut(String& Msg) {
  String T;
  if (!GetTex(T)) {
    Msg = TurtleFmt(RsInvalidTextIns, "textout");
    return;
  }
  if (FCanvas) FCanvas->TextOut(FPosition.X, FPosition.Y, T);
  Msg.clear();
}

void TKxTurtle::txBackground(String& Msg) {
  String T;
  if (!GetTex(T)) {
    Msg = TurtleFmt(RsInvalidTextIns, "background");
    return;
  }
  // The name is kept in the member before the event is raised, so a handler can also read it
  // through Background(), and it stays readable after the run.
  FBackground = T;
  DoRequestBackground();
  Msg.clear();
}

void TKxTurtle::txFilter(String& Msg) {
  String T;
  if (!GetTex(T)) {
    Msg = TurtleFmt(RsInvalidTextIns, "filter");
    return;
  }
  FFilter = T;
  DoRequestFilter();
  Msg.clear();
}

// ---------------------------------------------------------------------------
// Canvas settings
// ---------------------------------------------------------------------------
void TKxTurtle::SetColour(String& Msg, const char* Name, void (*Apply)(TCanvas*, TColor, bool), bool Add) {
  // The steps shared by the colour words: read the colour, then let Apply put it on the pen, brush
  // or font. Apply is a plain function pointer, so the lambdas passed in cannot capture anything
  // and get the canvas as an argument.
  TColor C;
  if (!GetCol(C)) {
    Msg = TurtleFmt(RsInvalidColorIns, Name);
    return;
  }
  if (FCanvas) Apply(FCanvas, C, Add);
  Msg.clear();
}

void TKxTurtle::txPenColor(String& Msg) {
  SetColour(Msg, "pencolor", [](TCanvas* C, TColor V, bool) { C->Pen()->SetColor(V); }, false);
}
void TKxTurtle::txBrushColor(String& Msg) {
  SetColour(Msg, "brushcolor", [](TCanvas* C, TColor V, bool) { C->Brush()->SetColor(V); }, false);
}
void TKxTurtle::txTextColor(String& Msg) {
  SetColour(Msg, "textcolor", [](TCanvas* C, TColor V, bool) { C->Font()->SetColor(V); }, false);
}
// The sum of two colour values as integers, kept within the integer range
// (a colour value never needs more).
static TColor TurtleColourSum(TColor A, TColor B) {
  // The values are added as whole numbers, not channel by channel, so a channel that passes 255
  // carries into the next: 0x0000FF plus 0x000001 gives 0x000100. The clamp keeps the cast within
  // range.
  const int64_t S = int64_t(A) + int64_t(B);
  return TColor(Integer(std::clamp<int64_t>(S, INT32_MIN, INT32_MAX)));
}

void TKxTurtle::txAddPenColor(String& Msg) {
  SetColour(
      Msg, "addpencolor",
      [](TCanvas* C, TColor V, bool) { C->Pen()->SetColor(TurtleColourSum(C->Pen()->GetColor(), V)); }, true);
}
void TKxTurtle::txAddBrushColor(String& Msg) {
  SetColour(
      Msg, "addbrushcolor",
      [](TCanvas* C, TColor V, bool) { C->Brush()->SetColor(TurtleColourSum(C->Brush()->GetColor(), V)); }, true);
}

void TKxTurtle::txPenMode(String& Msg) {
  String M;
  TPenMode Mode;
  // The program writes the mode without its prefix: "penmode xor" looks up "pmxor". The token is
  // already in lower case, as the table needs. Mode has no value until the lookup succeeds, so it
  // is used only after this test.
  if (!GetToken(M) || !StrToPenMode(Mode, "pm" + M)) {
    Msg = RsInvalidPenMode;
    return;
  }
  if (FCanvas) FCanvas->Pen()->SetMode(Mode);
  Msg.clear();
}

void TKxTurtle::txCopyMode(String& Msg) {
  String M;
  TCopyMode Mode;
  if (!GetToken(M) || !StrToCopyMode(Mode, "cm" + M)) {
    Msg = RsInvalidCopyMode;
    return;
  }
  if (FCanvas) FCanvas->SetCopyMode(Mode);
  Msg.clear();
}

void TKxTurtle::txBsClear(String& Msg) {
  if (FCanvas) FCanvas->Brush()->SetStyle(bsClear);
  Msg.clear();
}
void TKxTurtle::txBsSolid(String& Msg) {
  if (FCanvas) FCanvas->Brush()->SetStyle(bsSolid);
  Msg.clear();
}

void TKxTurtle::txTextFont(String& Msg) {
  String T;
  if (!GetTex(T)) {
    Msg = RsMissingFontname;
    return;
  }
  if (FCanvas) FCanvas->Font()->SetName(T);
  Msg.clear();
}

// GetStyle returns a set that is changed as a copy and then put back whole, since changing the
// copy alone would not reach the font.
#define KX_TURTLE_STYLE(Handler, Body)             \
  void TKxTurtle::Handler(String& Msg) {           \
    if (FCanvas) {                                 \
      TFontStyles S = FCanvas->Font()->GetStyle(); \
      Body;                                        \
      FCanvas->Font()->SetStyle(S);                \
    }                                              \
    Msg.clear();                                   \
  }
// The first three add to the styles already set, so "bold italic" gives both. "normal" is the way
// back, as it replaces the set with an empty one.
KX_TURTLE_STYLE(txTextBold, S.Include(fsBold))
KX_TURTLE_STYLE(txTextItalic, S.Include(fsItalic))
KX_TURTLE_STYLE(txTextUnderline, S.Include(fsUnderline))
KX_TURTLE_STYLE(txTextNormal, S = TFontStyles())
#undef KX_TURTLE_STYLE

// ---------------------------------------------------------------------------
// Number stack
// ---------------------------------------------------------------------------
template <class F>
void TKxTurtle::Binary(String& Msg, const char* Name, F Fn) {
  // The right operand is on top, so it comes off first: "10 3 -" pops B = 3, then A = 10, and
  // pushes 7. Operands are not put back when the word fails.
  Integer A, B;
  if (!NPop(Msg, B) || !NPop(Msg, A)) return;
  int64_t R;
  // Fn sets its own message when it refuses the operands, and that message has to reach the caller
  // unchanged.
  if (!Fn(A, B, R, Msg)) return;
  Integer V;
  if (!TurtleFits(R, V)) {
    Msg = TurtleFmt(RsNumberOutOfRangeIns, Name);
    return;
  }
  if (NPush(Msg, V)) Msg.clear();
}

template <class F>
void TKxTurtle::Unary(String& Msg, const char* Name, F Fn) {
  // The same course as Binary with one operand. The result is worked out in 64 bits and checked
  // before it is pushed.
  Integer V;
  if (!NPop(Msg, V)) return;
  int64_t R;
  if (!Fn(V, R, Msg)) return;
  Integer W;
  if (!TurtleFits(R, W)) {
    Msg = TurtleFmt(RsNumberOutOfRangeIns, Name);
    return;
  }
  if (NPush(Msg, W)) Msg.clear();
}

// The operands arrive as 64-bit values, so the expression itself cannot overflow: even the product
// of two 32-bit numbers fits. Binary then refuses what does not go back into 32 bits.
#define KX_TURTLE_BIN(Handler, Name, Expr) \
  void TKxTurtle::Handler(String& Msg) { \
    Binary(Msg, Name, [](int64_t A, int64_t B, int64_t& R, String&) { R = (Expr); return true; }); \
  }
// Comparisons and the logical words push 1 for true and 0 for false, which is what "if" tests. The
// logical words take any number other than 0 as true, so "5 -2 .and" gives 1.
KX_TURTLE_BIN(txAdd, "+", A + B)
KX_TURTLE_BIN(txSub, "-", A - B)
KX_TURTLE_BIN(txMul, "*", A * B)
KX_TURTLE_BIN(txEq, ".eq", A == B)
KX_TURTLE_BIN(txNe, ".ne", A != B)
KX_TURTLE_BIN(txGt, ".gt", A > B)
KX_TURTLE_BIN(txGe, ".ge", A >= B)
KX_TURTLE_BIN(txLt, ".lt", A < B)
KX_TURTLE_BIN(txLe, ".le", A <= B)
KX_TURTLE_BIN(txAnd, ".and", A != 0 && B != 0)
KX_TURTLE_BIN(txOr, ".or", A != 0 || B != 0)
KX_TURTLE_BIN(txMax, "max", A > B ? A : B)
KX_TURTLE_BIN(txMin, "min", A < B ? A : B)
#undef KX_TURTLE_BIN

void TKxTurtle::txDiv(String& Msg) {
  Binary(Msg, "/", [](int64_t A, int64_t B, int64_t& R, String& M) {
    if (B == 0) {
      M = RsDivisionByZero;
      return false;
    }
    // The quotient is cut towards zero: -7 / 2 gives -3. The lowest integer divided by -1 is one
    // too large for 32 bits; in 64 bits it is computed without trouble and then refused by the
    // range check.
    R = A / B;
    return true;
  });
}

#define KX_TURTLE_UN(Handler, Name, Expr) \
  void TKxTurtle::Handler(String& Msg) { \
    Unary(Msg, Name, [](int64_t V, int64_t& R, String&) { R = (Expr); return true; }); \
  }
// Negating the lowest integer gives 2147483648, which "abs" and "neg" report as out of range
// instead of wrapping round. "inc" and "dec" are refused in the same way at the ends of the range.
KX_TURTLE_UN(txNot, ".not", V == 0)
KX_TURTLE_UN(txAbs, "abs", V < 0 ? -V : V)
KX_TURTLE_UN(txNeg, "neg", -V)
KX_TURTLE_UN(txSqr, "sqr", V * V)
KX_TURTLE_UN(txInc, "inc", V + 1)
KX_TURTLE_UN(txDec, "dec", V - 1)
#undef KX_TURTLE_UN

void TKxTurtle::txSqrt(String& Msg) {
  Unary(Msg, "sqrt", [](int64_t V, int64_t& R, String& M) {
    if (V <= 0) {
      M = RsCanNotTakeSqrtOf;
      return false;
    }
    // The root is rounded, not cut: 8 gives 3, as its root is about 2.83.
    R = Round(std::sqrt(Double(V)));
    return true;
  });
}

void TKxTurtle::txSwap(String& Msg) {
  Integer A, B;
  if (!NPop(Msg, B) || !NPop(Msg, A)) return;
  // The former top goes back first and so ends below: 1 2 becomes 2 1. Two places were just freed,
  // so these pushes find room.
  if (NPush(Msg, B) && NPush(Msg, A)) Msg.clear();
}

void TKxTurtle::txDup(String& Msg) {
  Integer V;
  if (!NPop(Msg, V)) return;
  // The pop frees one place, and the two pushes need two. On a full stack the second push fails
  // and leaves the overflow message.
  if (NPush(Msg, V) && NPush(Msg, V)) Msg.clear();
}

void TKxTurtle::txDrop(String& Msg) {
  Integer V;
  // The result needs no test: NPop clears Msg when it succeeds and sets the underflow message when
  // it does not.
  NPop(Msg, V);
}

// ---------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------
#define KX_TURTLE_QUERY(Handler, Expr) \
  void TKxTurtle::Handler(String& Msg) { \
    if (NPush(Msg, Integer(Expr))) Msg.clear(); \
  }
// These words push a value of the turtle or the canvas for "=" or the arithmetic words to use:
// "=posx 10 +" leaves the x coordinate plus 10 on the stack.
KX_TURTLE_QUERY(tx_PosX, FPosition.X)
KX_TURTLE_QUERY(tx_PosY, FPosition.Y)
KX_TURTLE_QUERY(tx_MarkX, FMark.X)
KX_TURTLE_QUERY(tx_MarkY, FMark.Y)
KX_TURTLE_QUERY(tx_PenColor, FCanvas ? FCanvas->Pen()->GetColor() : clWindowText)
KX_TURTLE_QUERY(tx_BrushColor, FCanvas ? FCanvas->Brush()->GetColor() : clWindow)
KX_TURTLE_QUERY(tx_TextColor, FCanvas ? FCanvas->Font()->GetColor() : clWindowText)
KX_TURTLE_QUERY(tx_PenSize, GetWidth())
KX_TURTLE_QUERY(tx_TextSize, FCanvas ? FCanvas->Font()->GetSize() : 0)
#undef KX_TURTLE_QUERY

// The heading rounded; one beyond the integer range is refused.
void TKxTurtle::tx_Angle(String& Msg) {
  Integer A;
  if (!TurtleFits(Round(FHeading), A)) {
    Msg = TurtleFmt(RsNumberOutOfRangeIns, "=angle");
    return;
  }
  if (NPush(Msg, A)) Msg.clear();
}

// Each use asks the application for the picture's rectangle again through ImageRect, so it fails
// when no handler is assigned.
#define KX_TURTLE_EDGE(Handler, Name, Edge) \
  void TKxTurtle::Handler(String& Msg) { \
    if (!ImageRect(Msg, Name)) return; \
    if (NPush(Msg, FImageRect.Edge)) Msg.clear(); \
  }
KX_TURTLE_EDGE(tx_Left, "=left", Left)
KX_TURTLE_EDGE(tx_Top, "=top", Top)
KX_TURTLE_EDGE(tx_Right, "=right", Right)
KX_TURTLE_EDGE(tx_Bottom, "=bottom", Bottom)
#undef KX_TURTLE_EDGE

// ---------------------------------------------------------------------------
// Flow of control
// ---------------------------------------------------------------------------
void TKxTurtle::txComment(String& Msg) {
  // The comment ends at the first "}", which need not stand apart from other text, and comments do
  // not nest. Reading goes on right after it.
  const size_t E = FScript.find('}', size_t(FPos));
  if (E == String::npos) {
    FPos = Integer(FScript.size());
    Msg = RsMissingAfterComment;
    return;
  }
  FPos = Integer(E + 1);
  Msg.clear();
}

void TKxTurtle::txBlock(String& Msg) {
  // Reached in normal reading, a block is only a definition and is stepped over; its body runs
  // when txUser jumps behind the name. The first "]" ends the block, so blocks cannot be nested.
  const size_t E = FScript.find(']', size_t(FPos));
  if (E == String::npos) {
    FPos = Integer(FScript.size());
    Msg = RsMissingAfterBlock;
    return;
  }
  FPos = Integer(E + 1);
  Msg.clear();
}

// A popped entry that is no place in the script (a loop count) is refused
// like an empty stack.
void TKxTurtle::txReturn(String& Msg) {
  // The place popped is the one txUser pushed, just after the calling word, so nested calls return
  // in reverse order. The range test keeps FPos within the script for the searches that start from
  // it.
  Integer P;
  if (!Pop(P) || P < 0 || P > Integer(FScript.size())) {
    Msg = RsStackUnderflow;
    return;
  }
  FPos = P;
  Msg.clear();
}

void TKxTurtle::txDo(String& Msg) {
  Integer N;
  if (!GetNum(N)) {
    Msg = TurtleFmt(RsNumberExpectedIns, "do");
    return;
  }
  // The count has already been read, so the place pushed is the start of the body. Place first and
  // count on top is the order that "loop" pops and "=loop" reads.
  if (!Push(FPos) || !Push(N)) {
    Msg = RsStackOverflow;
    return;
  }
  Msg.clear();
}

// The body has run once when "loop" is reached; a count of 1 or less (also
// a "do" of 0 or below) ends the loop there.
void TKxTurtle::txLoop(String& Msg) {
  Integer Count, Place;
  if (!Pop(Count) || !Pop(Place)) {
    Msg = RsStackUnderflow;
    return;
  }
  if (Place < 0 || Place > Integer(FScript.size())) {
    Msg = RsStackUnderflow;
    return;
  }
  // With "do 3" the count is 3 at the first "loop", which jumps back with 2, then with 1, and then
  // goes on: the body has run three times. When the loop ends both entries are gone, so an outer
  // loop's pair is on top again.
  if (Count > 1) {
    FPos = Place;
    // Two entries have just been popped, so these pushes cannot reach the limit and their results
    // need no test.
    Push(Place);
    Push(Count - 1);
  }
  Msg.clear();
}

void TKxTurtle::tx_Loop(String& Msg) {
  if (FControl.empty()) {
    Msg = TurtleFmt(RsStackUnderflowIns, "=loop");
    return;
  }
  // The count is read without being popped. It runs downwards: directly in the body of "do 3" the
  // word gives 3, 2, 1.
  if (NPush(Msg, FControl.back())) Msg.clear();
}

void TKxTurtle::txIf(String& Msg) {
  Integer V;
  if (!NPop(Msg, V)) return;
  // Only one word is skipped, not its arguments: after a 0, "if go 10" passes over "go" and then
  // pushes 10 on the number stack. A choice over several words is best put in a user word.
  if (V == 0) {
    String Skipped;
    if (!GetToken(Skipped)) {
      Msg = RsSymbolExpectedAfterIf;
      return;
    }
  }
  Msg.clear();
}

// ---------------------------------------------------------------------------
// Variables
// ---------------------------------------------------------------------------
template <class F>
void TKxTurtle::VarWord(String& Msg, bool Pops, F Fn) {
  Integer V = 0;
  // The value is taken from the stack before the name is read. Words that do not pop leave V at 0,
  // and their functions ignore it.
  if (Pops && !NPop(Msg, V)) return;
  String Name;
  if (!GetToken(Name)) {
    Msg = RsTokenExpected;
    return;
  }
  // The variable must already exist; only "in" creates one. A misspelt name thus ends the run
  // instead of starting from 0.
  auto It = FVariables.find(Name);
  if (It == FVariables.end()) {
    Msg = Format(RssDoesNotExist, {Name});
    return;
  }
  // The result goes straight into the map entry, but only if it fits, so a failed word leaves the
  // old value. After "5 in x", "3 inadd x" stores 8.
  if (!TurtleFits(Fn(int64_t(It->second), int64_t(V)), It->second)) {
    Msg = Format(RsNumberOutOfRangeIns, {Name});
    return;
  }
  Msg.clear();
}

void TKxTurtle::txIn(String& Msg) {
  Integer V;
  if (!NPop(Msg, V)) return;
  String Name;
  if (!GetToken(Name)) {
    Msg = RsTokenExpected;
    return;
  }
  // Creates the variable or replaces its value. Any token is taken as a name, but one that is also
  // a built-in word, a number or a colour is not read as the variable when it stands alone.
  FVariables[Name] = V;
  Msg.clear();
}

// The variable is the left operand and the popped value the right one, which matters for "insub":
// with x = 10, "3 insub x" stores 7.
void TKxTurtle::txInAdd(String& Msg) { VarWord(Msg, true, [](int64_t X, int64_t V) { return X + V; }); }
void TKxTurtle::txInSub(String& Msg) { VarWord(Msg, true, [](int64_t X, int64_t V) { return X - V; }); }
void TKxTurtle::txInMult(String& Msg) { VarWord(Msg, true, [](int64_t X, int64_t V) { return X * V; }); }
void TKxTurtle::txInInc(String& Msg) { VarWord(Msg, false, [](int64_t X, int64_t) { return X + 1; }); }
void TKxTurtle::txInDec(String& Msg) { VarWord(Msg, false, [](int64_t X, int64_t) { return X - 1; }); }

void TKxTurtle::txInDiv(String& Msg) {
  Integer V;
  if (!NPop(Msg, V)) return;
  // Zero is caught before the name is read, since the function handed to VarWord has no way to
  // report an error.
  if (V == 0) {
    Msg = RsDivisionByZeroNotAllowedInIn;
    return;
  }
  // The place was freed by the pop above, so this push cannot pass the stack's limit and goes in
  // without NPush.
  FNumbers.push_back(V);  // VarWord takes it again
  VarWord(Msg, true, [](int64_t X, int64_t D) { return X / D; });
}

}  // namespace kx
