// Scripts drawing with the framework's graphics objects.
#include <gtest/gtest.h>

#include "AdapterKit.h"
#include "KxInterpreter_Graphics.h"
#include "gfx/Graphics.h"

namespace {
using namespace kx;
using namespace kxtest;

// Runs a program whose Result is an object it made; the caller owns it.
template <class T>
std::unique_ptr<T> Made(const String& Source) {
  Variant V = RunScript(Source);
  EXPECT_EQ(V.Data().VType, varObject()) << Source.c_str();
  // The returned pointer goes into a unique_ptr below, so a script passed here must leave its
  // Result object unfreed.
  TObject* O = V2O(V);
  EXPECT_TRUE(O && O->InheritsFrom(T::StaticClass()));
  return std::unique_ptr<T>(static_cast<T*>(O));
}

String Outcome(const String& Source) { return ScriptOutcome(Source); }

// A script that sees the host's bitmap as Host.
struct THostScript : TUnitsScript {
  TBitmap Bitmap;
  // The hook captures this and hands out the address of the Bitmap member, so the object must stay
  // where it was built, and scripts must not free Host. Setting Done marks the name as answered;
  // other names leave it alone and go on to the usual lookup.
  THostScript(Integer W, Integer H) {
    Bitmap.SetSize(W, H);
    SetOnGetValue([this](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
      if (SameText(Id, "Host")) V = O2V(&Bitmap), Done = true;
    });
  }
  using TUnitsScript::Run;
  // Declaring this overload would hide the inherited Run without the using line above. The scan
  // line test calls that one, with no arguments, to run a source already set.
  String Run(const String& Source) { return OutcomeOf(*this, Source); }
};

TEST(ScriptGraphics, DrawsOnABitmapCanvas) {
  THostScript P(40, 20);
  EXPECT_EQ(P.Run("var C: TCanvas; begin"
                  " C := Host.Canvas; C.Brush.Color := clRed; C.FillRect(Rect(0, 0, 40, 20));"
                  " C.Pen.Color := clBlue; C.Pen.Width := 1; C.MoveTo(0, 10); C.LineTo(40, 10);"
                  " C.Brush.Color := clLime; C.Pen.Color := clLime; C.Rectangle(30, 0, 40, 5);"
                  " Result := 'drawn'; end"),
            "drawn");
  TCanvas* C = P.Bitmap.Canvas();
  // The three points are chosen so that no later drawing covers them: 5, 2 is above the line at y
  // = 10 and left of the rectangle that starts at x = 30. Colours read with red in the lowest
  // byte, so 0x0000FF is red.
  EXPECT_EQ(C->GetPixel(5, 2), TColor(0x0000FF));    // red fill
  EXPECT_EQ(C->GetPixel(5, 10), TColor(0xFF0000));   // blue line
  EXPECT_EQ(C->GetPixel(35, 2), TColor(0x00FF00));   // lime rectangle
  // LineTo ended at x = 40, and drawing the rectangle afterwards must not move the pen.
  EXPECT_EQ(C->GetPenPos().X, 40);
}

TEST(ScriptGraphics, TextAndPenPosition) {
  THostScript H(100, 30);
  // Text written at x = 2 should leave the pen at 2 + w. P is a copy of the position, so changing
  // P.X must not reach the canvas; only assigning PenPos as a whole does. Either raise replaces
  // the expected 'ok'.
  EXPECT_EQ(H.Run(
      "var B: TBitmap; P: TPoint; w: Integer; begin B := Host;"
      " B.Canvas.Brush.Color := clWhite; B.Canvas.FillRect(Rect(0, 0, 100, 30));"
      " B.Canvas.Font.Color := clBlack; B.Canvas.Font.Size := 14;"
      " w := B.Canvas.TextWidth('Hello'); B.Canvas.TextOut(2, 2, 'Hello');"
      " P := B.Canvas.PenPos; if P.X <> 2 + w then raise Exception.Create('pen after text');"
      " P.X := 0; if B.Canvas.PenPos.X <> 2 + w then raise Exception.Create('copy moved the pen');"
      " B.Canvas.PenPos := Point(7, 8); Result := 'ok'; end"), "ok");
  TBitmap* B = &H.Bitmap;
  EXPECT_EQ(B->Canvas()->GetPenPos(), TPoint(7, 8));
  // Counts the pixels whose red byte is under 0x80, where white gives 0xFF and black 0. The limit
  // is a loose one because the exact number depends on how the font is rendered.
  int Dark = 0;
  for (int Y = 0; Y < 30; ++Y)
    for (int X = 0; X < 100; ++X) Dark += (B->Canvas()->GetPixel(X, Y) & 0xFF) < 0x80;
  EXPECT_GT(Dark, 20);
}

TEST(ScriptGraphics, FontPropertiesAndSets) {
  auto F = Made<TFont>(
      "var F: TFont; begin F := TFont.Create; F.Name := 'DejaVu Sans'; F.Size := 13;"
      " F.Style := [fsBold, fsUnderline]; Result := F; end");
  EXPECT_EQ(F->GetName(), "DejaVu Sans");
  EXPECT_EQ(F->GetSize(), 13);
  EXPECT_EQ(F->GetStyle(), (TFontStyles{fsBold, fsUnderline}));

  // A number is stored, yet a set must be read back, with the same bits: 3 is 1 + 2, members 0 and
  // 1.
  Variant S = RunScript("var F: TFont; begin F := TFont.Create; F.Style := 3; Result := F.Style; F.Free; end");
  EXPECT_EQ(S.Data().VType, varSet());
  EXPECT_EQ(S.Data().VInteger, 3);  // the integer 3 is the set of the first two members
  EXPECT_EQ(RunScript("var F, G: TFont; begin F := TFont.Create; F.Size := 21; G := TFont.Create;"
                 " G.Assign(F); Result := G.Size; F.Free; G.Free; end").AsInteger(), 21);
}

// Every failure is raised before the framework is called, and raised clearly.
TEST(ScriptGraphics, RefusedCalls) {
  const String Pre = "var B: TBitmap; begin B := Host; ";
  const String Post = "; end";
  // Outcomes are matched as parts, since the full text may say more. The Polygon rows show the
  // order of the checks: no argument gives error 182 and two give 181, while one passes the count
  // and only then meets "not implemented". ScanLine in brackets also gives 182, as its index
  // belongs in parentheses.
  struct TCase {
    const char* Body;
    const char* Outcome;  // part of the outcome text
  } Cases[] = {
      {"B.Canvas.Polygon(1)", "error 2: Internal interpreter error: TCanvas.Polygon not implemented"},
      {"B.Canvas.Polygon", "error 182"},
      {"B.Canvas.Polygon(1, 2)", "error 181"},
      {"B.ScanLine[0]", "error 182"},
      {"B.Canvas.Pen.Style := 99", "ERangeError"},
      {"B.Canvas.Draw(0, 0, 12345)", "EInvalidCast"},          // a number is no object
      {"B.Canvas.Draw(0, 0, B.Canvas.Font)", "EInvalidCast"},  // a font is no graphic
      {"B.Canvas.Draw(0, 0, B.ScanLine(0))", "EInvalidCast"},  // nor is a pixel row
      {"B.Canvas.FillRect(Point(1, 2))", "error 109"},         // a point is no rectangle
      {"B.Canvas.FillRect(5)", "error 109"},
      {"B.Canvas.Font.Handle", "error 2: Internal interpreter error: TFont.Handle: there are no GDI handles"},
      {"B.Handle := 1", "error 2: Internal interpreter error: TBitmap.Handle"},
      {"B.Canvas.Handle := 12345", "EInvalidOperation"},
      {"B.LoadFromClipboardFormat(2, 4242, 0)", "EInvalidOperation"},
  };
  for (const TCase& C : Cases) {
    // Each case gets its own program and bitmap, so a failed call leaves nothing behind for the
    // next.
    THostScript P(4, 4);
    String Got = P.Run(Pre + C.Body + Post);
    EXPECT_NE(Got.find(C.Outcome), String::npos) << C.Body << " gave " << Got.c_str();
  }
}

TEST(ScriptGraphics, ClipboardFormatsByReference) {
  // With variables the format and data handle come back and load into another bitmap.
  THostScript H(6, 3);
  // P starts at 7 and must come back as 0, which shows that the third argument is written too. A
  // is freed before Host takes over B's picture, so B has to stand on its own by then.
  String Done = H.Run(
      "var A, B: TBitmap; F, D, P: Integer; begin A := TBitmap.Create; A.Assign(Host);"
      " A.Canvas.Brush.Color := clTeal; A.Canvas.FillRect(Rect(0, 0, 6, 3));"
      " F := 0; D := 0; P := 7; A.SaveToClipboardFormat(F, D, P);"
      " if (F = 0) or (D = 0) or (P <> 0) then raise Exception.Create('not returned');"
      " B := TBitmap.Create; B.LoadFromClipboardFormat(F, D, P); A.Free; Host.Assign(B); B.Free; Result := 'ok'; end");
  TBitmap* B = &H.Bitmap;
  EXPECT_EQ(B->Width(), 6);
  // Host was 6 wide from the start, so the colour is the telling check: teal, with green and blue
  // at 0x80 and no red, can only have come through A and B.
  EXPECT_EQ(B->Canvas()->GetPixel(1, 1), TColor(0x808000));
  EXPECT_EQ(Done, "ok");
  // A constant where the parameter is var is the interpreter's error 191.
  EXPECT_NE(H.Run("begin Host.SaveToClipboardFormat(0, 0, 0); end").find("error 191"), String::npos);
}

TEST(ScriptGraphics, ScanLineIsAnOpaqueToken) {
  THostScript P(3, 3);
  TBitmap& B = P.Bitmap;
  P.SetSource("begin Result := Host.ScanLine(1); end");
  P.Run();
  // R keeps the first run's value, as the second run below replaces the program's own.
  Variant R = P.Value();
  EXPECT_EQ(R.Data().VType, varPointer());
  // The script must get something other than the row's real address in memory.
  EXPECT_NE(V2P(R), B.ScanLine(1));
  P.Run();
  EXPECT_EQ(V2P(P.Value()), V2P(R));  // the same row gives the same token
}

TEST(ScriptGraphics, ResourceLoadEmptiesFirst) {
  THostScript P(5, 5);
  // The bitmap starts as 5 by 5, so Empty can be True only if the load cleared it. The bare except
  // swallows an error from the load, letting the script go on to read Empty.
  EXPECT_EQ(P.Run("begin try Host.LoadFromResourceID(0, 31999); except end; Result := Host.Empty; end"), "True");
}

TEST(ScriptGraphics, PictureHoldsItsFormats) {
  THostScript H(9, 4);
  // Result is built before P.Free, and the size must be Host's 9 by 4.
  EXPECT_EQ(H.Run("var P: TPicture; begin P := TPicture.Create; P.Bitmap := Host;"
                  " Result := IntToStr(P.Width) + 'x' + IntToStr(P.Height); P.Free; end"),
            "9x4");
  // The first 12 characters are exactly the length of EInvalidCast, so the outcome must begin with
  // that class name. The finally part frees both objects while the error passes through.
  EXPECT_EQ(Outcome("var P: TPicture; F: TFont; begin P := TPicture.Create; F := TFont.Create;"
                    " try P.Icon := F; finally P.Free; F.Free; end; end").substr(0, 12),
            "EInvalidCast");
  EXPECT_EQ(Outcome("var P: TPicture; begin P := TPicture.Create; try P.PictureAdapter := nil;"
                    " finally P.Free; end; end"),
            "error 2: Internal interpreter error: TPicture.PictureAdapter not implemented");
}

TEST(ScriptGraphics, ColourConstants) {
  // Values such as 0xFF00001A do not fit a signed 32-bit Integer as they stand, so the cast turns
  // them negative, here to -16777190, to match what AsInteger returns.
  const std::pair<const char*, Integer> Cases[] = {
      {"clHotLight", Integer(0xFF00001A)}, {"clInfoBk", Integer(0xFF000018)},
      {"clMenuBar", Integer(0xFF00001E)},  {"clSkyBlue", 0xF0CAA6},
      {"clNone", 0x1FFFFFFF},              {"clDefault", 0x20000000},
      {"pmNotXor", 15},                    {"pfCustom", 8},
  };
  // The bare constant name is the whole source, so RunScript is given an expression here and not a
  // begin and end block.
  for (const auto& C : Cases) EXPECT_EQ(RunScript(C.first).AsInteger(), C.second) << C.first;
}

}  // namespace
