// Turtle graphics demo: a turtle program draws stars, diamonds, a sun, a
// curve and turned text on a bitmap, written to turtledemo.png in the folder
// given as the argument (the current folder without one). The run's message
// is printed with the line and column where reading stopped.
#include <cstdio>

#include "KxTurtle.h"
#include "SysUtils.h"
#include "gfx/Graphics.h"

using namespace kx;

int main(int argc, char** argv) {
  const String Dir = argc > 1 ? IncludeTrailingPathDelimiter(String(argv[1])) : String();
  TBitmap Picture(400, 300);
  Picture.SetPixelFormat(pf24bit);
  Picture.Canvas()->Brush()->SetColor(clWhite);
  Picture.Canvas()->FillRect(TRect(0, 0, 400, 300));

  TKxTurtle Turtle(nullptr);
  Turtle.SetCanvas(Picture.Canvas());
  Turtle.OnRequestImageSize = TRequestImageSizeEvent([](TObject*, TRect& R) { R = TRect(0, 0, 400, 300); });
  TStringList Program;
  Program.SetText(
      "{ a frame, then the picture inside it }\n"
      "pencolor clNavy brushcolor $F4ECE0 pos 10 10 rectangle 380 280\n"
      "[ spoke star 5 55 turn 30 ]\n"
      "gocenter pencolor clRed pensize 2 do 12 spoke loop\n"
      "pensize 1 pencolor clGreen pos 40 262 angle 0\n"
      "do 8 diamond 12 move 40 0 loop\n"
      "pos 310 30 pencolor clOlive brushcolor clYellow ellipse 50 50\n"
      "pos 30 140 pencolor clBlue curve 30 -80 90 80 120 0\n"
      "pos 30 70 angle 20 textcolor clMaroon textsize 16 bold text \"Turtle\"\n"
      "normal angle 0 pos 250 230 brushcolor $F4ECE0 textsize 9 textout \"do 12 spoke loop\"\n");
  Integer Line = 0, Column = 0;
  const String Result = Turtle.Interpret(Line, Column, &Program);
  std::printf("turtle: %s (line %d, column %d)\n", Result.c_str(), int(Line), int(Column));
  const String Out = Dir + "turtledemo.png";
  Picture.SaveToPNGFile(Out);
  std::printf("wrote %s\n", Out.c_str());
  return Result == "ready" ? 0 : 1;
}
