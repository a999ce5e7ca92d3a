// The turtle interpreter and its words: messages with where reading stopped,
// the number and control stacks, variables, user words, and the picture the
// words draw, checked at telling pixels of a bitmap canvas.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "KxTurtle.h"
#include "SysUtils.h"
#include "TurtleTestSupport.h"
#include "gfx/Graphics.h"

using namespace kx;

namespace {

// A turtle drawing on a white 200 x 200 bitmap.
struct TurtleRig : brenntest::TTurtleOnBitmap {
  TurtleRig() : TTurtleOnBitmap(200) {}
  // The number stack from the bottom, emptied.
  std::vector<Integer> Numbers() {
    // The last number pushed is popped first, so filling from the end puts the bottom of the stack
    // at index 0: after "1 2" the result is {1, 2}. Testing before the decrement keeps the
    // unsigned index from wrapping on an empty stack.
    std::vector<Integer> V(size_t(T.NumberCount()));
    String Msg;
    for (size_t I = V.size(); I-- > 0;) T.NPop(Msg, V[I]);
    return V;
  }
  // The bounds of the pixels that are not white.
  TRect Inked() {
    // The rectangle starts inside out, so the first inked pixel sets all four sides. Right and
    // Bottom lie one past the last inked pixel, and a blank bitmap returns these starting values
    // unchanged.
    TRect R(200, 200, -1, -1);
    for (Integer Y = 0; Y < 200; ++Y)
      for (Integer X = 0; X < 200; ++X)
        if (At(X, Y) != clWhite) {
          R.Left = std::min(R.Left, X);
          R.Top = std::min(R.Top, Y);
          R.Right = std::max(R.Right, X + 1);
          R.Bottom = std::max(R.Bottom, Y + 1);
        }
    return R;
  }
};

// Fills the word's name into a message that has a place for it.
String TurtleIns(const String& F, const char* Name) { return Format(F, {String(Name)}); }

}  // namespace

TEST(TurtleWordTableTest, AllWordsAreSortedForTheSearch) {
  const auto& W = TKxTurtle::Words();
  ASSERT_EQ(W.size(), 102u);
  // Strictly less, so a word entered twice fails as well as one out of order. strcmp goes by byte
  // values, which puts "=" words before those starting with a letter.
  for (size_t I = 1; I < W.size(); ++I) EXPECT_LT(std::strcmp(W[I - 1].first, W[I].first), 0) << W[I].first;
}

TEST(TurtleRunTest, MessagesOfPrograms) {
  // The range cases sit at the edges of a 32-bit Integer. "-2147483647 1 -" builds the lowest
  // value, -2147483648, whose abs and whose quotient by -1 would be 2147483648, one too many;
  // 65536 squared is 4294967296. Other pairs keep messages apart: polygon answers 0 sides
  // differently from 2, and textsize reports its error under the name "fontsize".
  struct TCase {
    const char* Program;
    String Message;
  } Cases[] = {
      {"   ", "ready"},
      {"GO 10 Turn 5", "ready"},
      {"3 0 /", RsDivisionByZero},
      {"0 sqrt", RsCanNotTakeSqrtOf},
      {"frob", Format(RsSymbolsIsNotDefined, {"frob"})},
      {"polygon 2 10", TurtleIns(RsNeedMinimumOfSidesIns, "polygon")},
      {"polygon 0 10", TurtleIns(RsNotAllowedIns, "polygon")},
      {"polygon 5 x", TurtleIns(RsInvalidIntegerIns, "polygon")},
      {"star 13 10", TurtleIns(RsMaximumSidesExceededIns, "star")},
      {"penmode nosuch", RsInvalidPenMode},
      {"penmode", RsInvalidPenMode},
      {"copymode srcpaint", RsInvalidCopyMode},
      {"text \"\"", TurtleIns(RsInvalidTextIns, "text")},
      {"textout", TurtleIns(RsInvalidTextIns, "textout")},
      {"addpencolor zz", TurtleIns(RsInvalidColorIns, "addpencolor")},
      {"textfont \"\"", RsMissingFontname},
      {"textsize zz", TurtleIns(RsInvalidIntegerIns, "fontsize")},
      {"curve 1 2 3", TurtleIns(RsInvalidParameterIns, "curve")},
      {"go =", TurtleIns(RsInvalidIntegerIns, "go")},
      {"goleft", TurtleIns(RsErrorIns, "goleft")},
      {"=bottom", TurtleIns(RsErrorIns, "=bottom")},
      {"]", RsStackUnderflow},
      {"loop", RsStackUnderflow},
      {"=loop", TurtleIns(RsStackUnderflowIns, "=loop")},
      {"do x", TurtleIns(RsNumberExpectedIns, "do")},
      {"{ never closed", RsMissingAfterComment},
      {"[ never closed", RsMissingAfterBlock},
      {"if", RsNumberStackUnderflow},
      {"0 if", RsSymbolExpectedAfterIf},
      {"+", RsNumberStackUnderflow},
      {"0 indiv x", RsDivisionByZeroNotAllowedInIn},
      {"1 inadd y", Format(RssDoesNotExist, {"y"})},
      {"ininc y", Format(RssDoesNotExist, {"y"})},
      {"1 in", RsTokenExpected},
      {"[ r r ] r", RsStackOverflow},
      {"2147483647 1 +", TurtleIns(RsNumberOutOfRangeIns, "+")},
      {"-2147483647 1 - -1 /", TurtleIns(RsNumberOutOfRangeIns, "/")},
      {"-2147483647 1 - abs", TurtleIns(RsNumberOutOfRangeIns, "abs")},
      {"65536 sqr", TurtleIns(RsNumberOutOfRangeIns, "sqr")},
      {"2147483647 in v ininc v", Format(RsNumberOutOfRangeIns, {"v"})},
      {"pos 2147483647 0 move 1 0", TurtleIns(RsNumberOutOfRangeIns, "move")},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Program);
    // A new rig for each program, since numbers left on the stack would carry over into the next
    // run.
    TurtleRig R;
    EXPECT_EQ(R.Run(C.Program), C.Message);
  }
}

TEST(TurtleRunTest, NumberStackWords) {
  // Division cuts toward zero: 7 2 / gives 3 and -7 2 / gives -3. The variable row goes 5, 7, 6,
  // 24, 8, 9 and back to 8. Words are found whatever their case, so "twice" runs the block named
  // "Twice".
  struct TCase {
    // A false "if" skips just the next symbol: "0 if go 10" passes over go and still pushes 10. In
    // a loop =loop counts down, 3, 2, 1, and a count of 0 still runs the body once.
    const char* Program;
    std::vector<Integer> Left;
  } Cases[] = {
      {"5 3 - 7 2 / -7 2 / 2 3 *", {2, 3, -3, 6}},
      {"10 sqrt 3 sqr 4 neg abs 5 inc 5 dec", {3, 9, 4, 6, 4}},
      {"1 2 swap 3 dup 4 drop", {2, 1, 3, 3}},
      {"3 5 max 3 5 min 3 5 .lt 3 5 .gt 5 5 .eq 5 5 .ne 5 5 .ge 4 5 .le", {5, 3, 1, 0, 1, 0, 1, 1}},
      {"1 0 .and 1 0 .or 0 .not 7 .not", {0, 1, 1, 0}},
      {"$1A clRed 5 in x x", {26, 255, 5}},
      {"-2147483647 1 - 2147483647 -1 *", {-2147483647 - 1, -2147483647}},
      {"0 if go 10", {10}},
      {"1 if 7", {7}},
      {"do 3 =loop loop", {3, 2, 1}},
      {"do 0 1 loop", {1}},
      {"5 in v 2 inadd v 1 insub v 4 inmul v 3 indiv v ininc v indec v v", {8}},
      {"{ sq } [ sq 1 ] sq sq", {1, 1}},
      {"[ Twice 2 * ] 3 twice", {6}},
      {"pos 3 4 =posx =posy mark =markx angle 45 =angle pensize 3 =pensize", {3, 4, 3, 45, 3}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Program);
    TurtleRig R;
    EXPECT_EQ(R.Run(C.Program), "ready");
    EXPECT_EQ(R.Numbers(), C.Left);
  }
}

TEST(TurtleRunTest, WhereReadingStopped) {
  TurtleRig R;
  EXPECT_EQ(R.Run("frob"), Format(RsSymbolsIsNotDefined, {"frob"}));
  // Lines count from 0, and the column is 4 because all four letters of "frob" had been read.
  EXPECT_EQ(R.Line, 0);
  EXPECT_EQ(R.Column, 4);
  // Seven characters of the third line: on later lines the column is one fewer.
  EXPECT_EQ(R.Run(std::vector<String>{"go 10", "turn 5", "pos 1 x go 5"}), TurtleIns(RsInvalidIntegerIns, "pos"));
  EXPECT_EQ(R.Line, 2);
  EXPECT_EQ(R.Column, 6);
  EXPECT_EQ(R.Run(std::vector<String>{"go 10", ""}), "ready");
  EXPECT_EQ(R.Line, 1);
  EXPECT_EQ(R.Column, 0);

  TStringList Empty;
  EXPECT_EQ(R.T.Interpret(R.Line, R.Column, &Empty), RsEmptyScript);
  // This turtle lacks a canvas and its script is empty too; the message shows that the canvas is
  // checked first.
  TKxTurtle NoCanvas(nullptr);
  EXPECT_EQ(NoCanvas.Interpret(R.Line, R.Column, &Empty), RsErrorCanvasNotAssigned);
  // The last run that worked left Line at 1, so 0 shows that a refused run resets the position.
  EXPECT_EQ(R.Line, 0);
  EXPECT_EQ(R.Column, 0);
}

TEST(TurtleRunTest, RunsStartFromTheDefaultsButKeepTheNumbers) {
  TurtleRig R;
  EXPECT_EQ(R.Run("5 6 in v pos 10 10 angle 30 down pencolor clRed"), "ready");
  EXPECT_EQ(R.Run("=posx =angle"), "ready");
  // The 5 is left over from the first run, where 6 went into v. The zeros are the position and
  // heading of the second run, back at their defaults.
  EXPECT_EQ(R.Numbers(), (std::vector<Integer>{5, 0, 0}));
  EXPECT_FALSE(R.T.GetPenDown());
}

TEST(TurtlePictureTest, MovesAndLines) {
  TurtleRig R;
  EXPECT_EQ(R.Run("pos 100 100 angle 90 pencolor clRed down go 10"), "ready");
  // Heading 90 points up the bitmap, where Y gets smaller: 100 - 10 = 90.
  EXPECT_EQ(R.T.GetPosition(), TPoint(100, 90));
  EXPECT_EQ(R.At(100, 95), clRed);
  EXPECT_EQ(R.At(100, 100), clRed);
  EXPECT_EQ(R.At(101, 95), clWhite);
  // Up, a move draws nothing; lineto draws whatever the pen state.
  EXPECT_EQ(R.Run("pencolor clBlue pos 10 150 go 50 move 0 10 lineto 50 0"), "ready");
  EXPECT_EQ(R.At(30, 150), clWhite);
  EXPECT_EQ(R.At(80, 160), clBlue);
  // The arguments of move and lineto are offsets. From (10, 150), go 50 leads to (60, 150), move 0
  // 10 to (60, 160) and lineto 50 0 to (110, 160).
  EXPECT_EQ(R.T.GetPosition(), TPoint(110, 160));
  // A loop of three steps moves thirty pixels.
  EXPECT_EQ(R.Run("pos 0 40 do 3 go 10 loop =posx"), "ready");
  EXPECT_EQ(R.Numbers(), std::vector<Integer>{30});
}

TEST(TurtlePictureTest, PolygonStarAndDiamondLeaveTheTurtleWhereItWas) {
  TurtleRig R;
  // With heading 0 the first side runs right from (50, 150) to (90, 150) and the square is built
  // upward, with its top edge at Y = 110.
  EXPECT_EQ(R.Run("pos 50 150 angle 10 pencolor clRed angle 0 polygon 4 40 =posx =posy =angle"), "ready");
  EXPECT_EQ(R.Numbers(), (std::vector<Integer>{50, 150, 0}));
  EXPECT_EQ(R.At(70, 150), clRed);   // bottom edge
  EXPECT_EQ(R.At(90, 130), clRed);   // right edge
  EXPECT_EQ(R.At(70, 110), clRed);   // top edge
  EXPECT_EQ(R.At(50, 130), clRed);   // left edge
  EXPECT_EQ(R.At(70, 130), clWhite);  // inside
  // The polygon was drawn with the pen up, and it stays up afterwards.
  EXPECT_FALSE(R.T.GetPenDown());

  EXPECT_EQ(R.Run("pos 150 50 pencolor clBlue star 5 40 =posx =posy"), "ready");
  EXPECT_EQ(R.Numbers(), (std::vector<Integer>{150, 50}));
  EXPECT_EQ(R.At(170, 50), clBlue);

  EXPECT_EQ(R.Run("pos 100 60 angle 0 pencolor clLime diamond 20 =posx =posy =angle"), "ready");
  // The heading comes back as -360 and not 0: the same direction, but the turns add up without
  // being brought back into one circle.
  EXPECT_EQ(R.Numbers(), (std::vector<Integer>{100, 60, -360}));
  EXPECT_EQ(R.At(107, 53), clLime);  // on the first side, up and right
  // Straight above the start, where a first side drawn at 90 degrees would have left ink.
  EXPECT_EQ(R.At(100, 50), clWhite);
}

TEST(TurtlePictureTest, ShapesFillAndCopy) {
  TurtleRig R;
  // The area is given by its corners in bitmap coordinates, and copy puts it at the turtle: the
  // red pixel at (15, 15) lands at (55, 15). The second copy reuses the same area. notsrccopy
  // inverts the colours, so red $0000FF becomes $FFFF00, which is clAqua.
  EXPECT_EQ(R.Run("pos 10 10 pencolor clRed brushcolor clRed rectangle 10 10 "
                  "pos 50 10 copymode srccopy area 10 10 20 20 copy "
                  "pos 80 10 copymode notsrccopy copy "
                  "pos 10 60 pencolor clBlack brushcolor clBlue ellipse 40 20"),
            "ready");
  EXPECT_EQ(R.At(15, 15), clRed);
  EXPECT_EQ(R.At(55, 15), clRed);
  EXPECT_EQ(R.At(85, 15), clAqua);
  EXPECT_EQ(R.At(30, 70), clBlue);
  EXPECT_EQ(R.At(11, 61), clWhite);  // outside the ellipse's curve

  TurtleRig F;
  // bsclear leaves the rectangle hollow. The flood starts at an offset from the turtle, at (30,
  // 30) inside the outline, and the black border keeps it from reaching (10, 10).
  EXPECT_EQ(F.Run("pos 20 20 pencolor clBlack bsclear rectangle 40 40 brushcolor clLime flood 10 10"), "ready");
  EXPECT_EQ(F.At(40, 40), clLime);
  EXPECT_EQ(F.At(20, 30), clBlack);
  EXPECT_EQ(F.At(10, 10), clWhite);

  TurtleRig C;
  // The three pairs are offsets from (10, 100): control points (30, 60) and (70, 140), end point
  // (90, 100). Halfway along, the curve is at X = (10 + 90 + 210 + 90) / 8 = 50 and Y = (100 + 180
  // + 420 + 100) / 8 = 100. Unlike a polygon, a curve leaves the turtle at its end.
  EXPECT_EQ(C.Run("pos 10 100 pencolor clRed curve 20 -40 60 40 80 0 =posx =posy"), "ready");
  EXPECT_EQ(C.Numbers(), (std::vector<Integer>{90, 100}));
  EXPECT_EQ(C.At(50, 100), clRed);  // the curve crosses its chord in the middle
}

TEST(TurtlePictureTest, PenModesAndColours) {
  TurtleRig R;
  // The same line is drawn twice: in xor mode the paper is white afterwards, while in copy mode
  // below the black stays.
  EXPECT_EQ(R.Run("pos 10 10 down pencolor clBlack penmode xor go 50 pos 10 10 go 50"), "ready");
  EXPECT_EQ(R.At(30, 10), clWhite);
  EXPECT_EQ(R.Run("pos 10 20 down pencolor clBlack penmode copy go 50 pos 10 20 go 50"), "ready");
  EXPECT_EQ(R.At(30, 20), clBlack);
  EXPECT_EQ(R.Run("pencolor $0000FF addpencolor $00FF00 =pencolor pensize 3 =pensize"), "ready");
  // Adding green $00FF00 to red $0000FF gives $00FFFF.
  EXPECT_EQ(R.Numbers(), (std::vector<Integer>{0x00FFFF, 3}));
  EXPECT_EQ(R.T.GetWidth(), 3);
  EXPECT_EQ(R.Run("textsize 14 bold italic =textsize"), "ready");
  EXPECT_EQ(R.Numbers(), std::vector<Integer>{14});
  EXPECT_TRUE(R.Bmp.Canvas()->Font()->GetStyle().Contains(fsItalic));
  EXPECT_EQ(R.Run("normal"), "ready");
  EXPECT_TRUE(R.Bmp.Canvas()->Font()->GetStyle().Contains(fsItalic) == false);
}

TEST(TurtlePictureTest, TextTurnsWithTheHeading) {
  TurtleRig R;
  Integer Repaints = 0;
  R.T.OnRepaintRequest = TNotifyEvent([&Repaints](TObject*) { ++Repaints; });
  EXPECT_EQ(R.Run("pos 20 180 angle 90 textcolor clBlack textsize 14 text \"Turtle\""), "ready");
  const TRect Up = R.Inked();
  // Text turned to heading 90 is much taller than it is wide. The factor of two leaves room for
  // differences between fonts.
  EXPECT_GT(Up.Bottom - Up.Top, 2 * (Up.Right - Up.Left));
  EXPECT_LE(Up.Bottom, 181);
  EXPECT_EQ(Repaints, 1);

  // A second rig, so that Inked measures this text alone. textout ignores the heading of 90 and
  // stays level.
  TurtleRig O;
  EXPECT_EQ(O.Run("pos 20 20 angle 90 textsize 14 textout \"Turtle\""), "ready");
  const TRect Flat = O.Inked();
  EXPECT_GT(Flat.Right - Flat.Left, 2 * (Flat.Bottom - Flat.Top));
}

TEST(TurtleEventTest, TheApplicationGivesSizeBackgroundAndFilter) {
  TurtleRig R;
  std::vector<String> Log;
  R.T.OnRequestImageSize = TRequestImageSizeEvent([](TObject*, TRect& A) { A = TRect(10, 20, 110, 220); });
  R.T.OnRequestBackground = TRequestBackgroundEvent([&Log](TObject*, String B) { Log.push_back("b:" + B); });
  R.T.OnRequestFilter = TRequestFilterEvent([&Log](TObject*, String F) { Log.push_back("f:" + F); });
  EXPECT_EQ(R.Run("gocenter =posx =posy goleft =posx gobottom =posy =right =top "
                  "background \"sky.bmp\" filter \"blur\""),
            "ready");
  // The sides come from the rectangle that the size handler fills in: left 10, bottom 220, right
  // 110, top 20. The centre is half the width of 100 and half the height of 200.
  EXPECT_EQ(R.Numbers(), (std::vector<Integer>{50, 100, 10, 220, 110, 20}));
  EXPECT_EQ(Log, (std::vector<String>{"b:sky.bmp", "f:blur"}));
  EXPECT_EQ(R.T.Background(), "sky.bmp");
}

TEST(TurtleEventTest, AHandlerThatFreesTheTurtleEndsTheRun) {
  TBitmap Bmp(50, 50);
  for (int Which = 0; Which < 3; ++Which) {
    SCOPED_TRACE(Which);
    // Held by a plain pointer because the handler deletes it; an owner here would free it a second
    // time.
    auto* T = new TKxTurtle(nullptr);
    T->SetCanvas(Bmp.Canvas());
    // Taking any arguments lets one lambda serve three events with different signatures. The
    // pointer is captured by value, so it does not depend on the local T.
    auto Free = [T](auto&&...) { delete T; };
    T->OnRepaintRequest = TNotifyEvent(Free);
    T->OnRequestImageSize = TRequestImageSizeEvent(Free);
    T->OnRequestFilter = TRequestFilterEvent(Free);
    // Each program sets off one of the three events, then has a "go 5" that must not run, because
    // the turtle is gone by then.
    const char* Programs[] = {"text \"x\" go 5", "gocenter go 5", "filter \"f\" go 5"};
    TStringList L;
    L.Add(Programs[Which]);
    // Starting at -1 shows that Interpret itself sets both to 0 when the turtle is freed. From
    // that call on T dangles, so the checks after it read only these locals.
    Integer Line = -1, Column = -1;
    EXPECT_EQ(T->Interpret(Line, Column, &L), RsTurtleFreedWhileRunning);
    EXPECT_EQ(Line, 0);
    EXPECT_EQ(Column, 0);
  }
}
