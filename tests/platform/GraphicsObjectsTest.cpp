/*
 * Checks the value side of drawing without much drawing: colour numbers and names, fonts, pens and
 * brushes as objects, and clip regions as sets of pixels. The objects raise a change event only
 * when a value really changes, which the tests count. Fonts, pens and brushes are also reached by
 * property name, as streaming does. Bitmaps appear only where a brush has to show how it tiles or
 * hatches.
 */
#include <gtest/gtest.h>

#include "Graphics.h"

using namespace vcl;

TEST(Color, SystemColorsResolveFromTheClassicPalette) {
  const std::pair<TColor, TColor> Cases[] = {
      {clBtnFace, TColor(RGB(212, 208, 200))}, {clWindow, clWhite},
      {clWindowText, clBlack},                  {clHighlight, TColor(RGB(10, 36, 106))},
      {clHighlightText, clWhite},               {clBtnShadow, TColor(RGB(128, 128, 128))},
      {clBtnHighlight, clWhite},                {cl3DDkShadow, TColor(RGB(64, 64, 64))},
      {clInfoBk, TColor(RGB(255, 255, 225))},   {clGrayText, TColor(RGB(128, 128, 128))},
      {clRed, clRed},                           {TColor(0x02123456), TColor(0x123456)},
  };
  // A system colour is looked up in the palette, while a plain one passes through. The last case
  // shows that the top byte is dropped: 0x02123456 gives 0x123456.
  for (const auto& [In, Out] : Cases) EXPECT_EQ(ColorToRGB(In), Out) << ColorToString(In);
  EXPECT_EQ(clBtnFace, TColor(0xFF00000F));
  EXPECT_EQ(clNone, 0x1FFFFFFF);
  EXPECT_EQ(clDefault, 0x20000000);
  // Red sits in the lowest byte: 1 + 2 * 256 + 3 * 65536 = 0x030201.
  EXPECT_EQ(RGB(1, 2, 3), 0x030201u);
  EXPECT_EQ(GetRValue(RGB(1, 2, 3)), 1);
  EXPECT_EQ(GetGValue(RGB(1, 2, 3)), 2);
  EXPECT_EQ(GetBValue(RGB(1, 2, 3)), 3);
}

TEST(Color, NamesAndNumbers) {
  const std::pair<TColor, const char*> Cases[] = {
      {clRed, "clRed"},           {clBtnFace, "clBtnFace"},   {clNone, "clNone"},
      {clDefault, "clDefault"},   {clMoneyGreen, "clMoneyGreen"}, {TColor(0x00123456), "$00123456"},
      {TColor(0xFF000099), "$FF000099"},
  };
  // Each case runs both ways. A colour without a name is written as a dollar sign and eight hex
  // digits, which read back to the same number.
  for (const auto& [C, Name] : Cases) {
    EXPECT_EQ(ColorToString(C), Name);
    EXPECT_EQ(StringToColor(Name), C);
  }
  EXPECT_EQ(StringToColor("CLWHITE"), clWhite);
  // Decimal text works too: 255 fills the lowest byte, which is red.
  EXPECT_EQ(StringToColor("255"), clRed);
  EXPECT_THROW(StringToColor("clPlaid"), EConvertError);
  Integer C = 0;
  // The name must carry its prefix, and this function reports failure by its result where
  // StringToColor throws.
  EXPECT_FALSE(IdentToColor("Red", C));
  int Names = 0;
  GetColorValues([&](const String&) { ++Names; });
  EXPECT_GT(Names, 40);
  EXPECT_EQ(TypeInfoColor()->Name, "TColor");
  String Ident;
  ASSERT_NE(FindIntToIdent(TypeInfoColor()), nullptr);
  EXPECT_TRUE(FindIntToIdent(TypeInfoColor())(clBtnFace, Ident));
  EXPECT_EQ(Ident, "clBtnFace");
}

TEST(Font, ChangeEventsAndAssign) {
  TFont F;
  int Changes = 0;
  F.OnChange = TNotifyEvent([&](TObject*) { ++Changes; });
  F.SetSize(8);  // the default already
  EXPECT_EQ(Changes, 0);
  F.SetSize(12);
  // Height is in pixels and negative for a size given in points: 12 * 96 / 72 = 16.
  EXPECT_EQ(F.GetHeight(), -16);
  EXPECT_EQ(F.GetSize(), 12);
  F.SetStyle({fsBold, fsItalic});
  F.SetColor(clRed);
  F.SetName("Arial");
  F.SetName("");  // ignored
  // Size, style, colour and name count one each; the empty name changes nothing and raises no
  // event.
  EXPECT_EQ(Changes, 4);
  EXPECT_EQ(F.GetName(), "Arial");

  TFont G;
  int GChanges = 0;
  G.OnChange = TNotifyEvent([&](TObject*) { ++GChanges; });
  G.Assign(&F);
  // Assign takes over several values but raises a single event, and none when the values are equal
  // already.
  EXPECT_EQ(GChanges, 1);
  EXPECT_EQ(G.GetName(), "Arial");
  EXPECT_EQ(G.GetHeight(), -16);
  EXPECT_EQ(G.GetColor(), clRed);
  EXPECT_EQ(G.GetStyle(), TFontStyles({fsBold, fsItalic}));
  G.Assign(&F);
  EXPECT_EQ(GChanges, 1);
  // Another resolution keeps the point size.
  TFont H;
  H.PixelsPerInch = 144;
  H.Assign(&F);
  EXPECT_EQ(H.GetSize(), 12);
  // The size stays at 12 points and the height is worked out again: 12 * 144 / 72 = 24.
  EXPECT_EQ(H.GetHeight(), -24);
  TPen P;
  EXPECT_THROW(G.Assign(&P), EConvertError);
}

TEST(Font, PublishedForStreaming) {
  TFont F;
  EXPECT_EQ(GetEnumProp(&F, "Pitch"), "fpDefault");
  SetSetProp(&F, "Style", "[fsBold,fsUnderline]");
  EXPECT_TRUE(F.GetStyle().Contains(fsUnderline));
  SetOrdProp(&F, "Color", clBtnFace);
  EXPECT_EQ(F.GetColor(), clBtnFace);
  EXPECT_EQ(GetPropInfo(&F, "Color")->PropType->Name, "TColor");
  // Size is published, so it can be reached by name, but it is not written to a stream.
  EXPECT_FALSE(IsStoredProp(&F, GetPropInfo(&F, "Size")));
  TPen P;
  EXPECT_TRUE(IsDefaultPropValue(&P, GetPropInfo(&P, "Width")));
  SetEnumProp(&P, "Mode", "pmXor");
  EXPECT_EQ(P.GetMode(), pmXor);
  TBrush B;
  EXPECT_TRUE(IsDefaultPropValue(&B, GetPropInfo(&B, "Color")));
}

TEST(GraphicsPen, ValuesAndEvents) {
  TPen P;
  int Changes = 0;
  P.OnChange = TNotifyEvent([&](TObject*) { ++Changes; });
  P.SetWidth(0);
  // Width 0 is raised to 1, which the pen has already, so only the three settings after it count
  // as changes.
  EXPECT_EQ(P.GetWidth(), 1);
  P.SetWidth(3);
  P.SetStyle(psDash);
  P.SetMode(pmNotXor);
  EXPECT_EQ(Changes, 3);
  EXPECT_EQ(PenModeToROP2(pmNotXor), R2_NOTXORPEN);
  EXPECT_EQ(PenModeToROP2(pmCopy), R2_COPYPEN);
  TPen Q;
  Q.Assign(&P);
  EXPECT_EQ(Q.GetWidth(), 3);
  EXPECT_EQ(Q.GetMode(), pmNotXor);
}

TEST(GraphicsBrush, ColorMakesAClearBrushSolid) {
  TBrush B;
  B.SetStyle(bsClear);
  B.SetColor(clRed);
  EXPECT_EQ(B.GetStyle(), bsSolid);
  B.SetStyle(bsCross);
  B.SetColor(clBlue);
  EXPECT_EQ(B.GetStyle(), bsCross);
  TBitmap Pattern(2, 2);
  Pattern.Canvas()->Pixels[0][0] = clRed;
  B.SetBitmap(&Pattern);
  TBrushData D = B.Data();
  // ASSERT stops the test here, since the next line dereferences the pattern.
  ASSERT_TRUE(D.Pattern);
  EXPECT_EQ(D.Pattern->Width, 2);
  // A pattern brush tiles from the brush origin.
  TBitmap Dst(4, 4);
  Dst.Canvas()->Brush()->Assign(&B);
  Dst.Canvas()->FillRect(TRect(0, 0, 4, 4));
  // Coordinates wrap at the pattern size: (2,2) falls on pattern pixel (0,0), red, and (1,2) on
  // (1,0), white.
  EXPECT_EQ(Dst.Canvas()->Pixels[2][2], clRed);
  EXPECT_EQ(Dst.Canvas()->Pixels[1][2], clWhite);
  // Hatches draw lines in the brush colour over a transparent background.
  Dst.Canvas()->Brush()->SetBitmap(nullptr);
  Dst.Canvas()->Brush()->SetStyle(bsHorizontal);
  Dst.Canvas()->Brush()->SetColor(clLime);
  Dst.Canvas()->FillRect(TRect(0, 0, 4, 4));
  EXPECT_EQ(Dst.Canvas()->Pixels[1][0], clLime);
  EXPECT_EQ(Dst.Canvas()->Pixels[1][1], clWhite);
  // This red is left from the pattern fill: the hatch paints only its lines and leaves the pixels
  // between them alone.
  EXPECT_EQ(Dst.Canvas()->Pixels[2][2], clRed);
}

TEST(GraphicsRegion, SetOperationsAndShapes) {
  TClipRegion A(TRect(0, 0, 10, 10)), B(TRect(5, 5, 15, 15));
  EXPECT_EQ((A * B).Bounds(), TRect(5, 5, 10, 10));
  // The overlap is a single rectangle, while the union has steps and needs several.
  EXPECT_EQ((A * B).Kind(), SIMPLEREGION);
  EXPECT_EQ((A + B).Kind(), COMPLEXREGION);
  EXPECT_TRUE((A + B).Contains(12, 12));
  EXPECT_FALSE((A + B).Contains(12, 2));
  EXPECT_FALSE((A - B).Contains(7, 7));
  TClipRegion X = TClipRegion::Combine(A, B, RGN_XOR);
  EXPECT_TRUE(X.Contains(2, 2));
  EXPECT_FALSE(X.Contains(7, 7));
  EXPECT_EQ(X, (A + B) - (A * B));
  EXPECT_EQ(TClipRegion::Combine(A, TClipRegion(), RGN_AND).Kind(), NULLREGION);
  // Union of touching rectangles is one rectangle again.
  EXPECT_EQ(TClipRegion::FromRects({TRect(0, 0, 5, 5), TRect(5, 0, 10, 5)}), TClipRegion(TRect(0, 0, 10, 5)));
  TClipRegion E = TClipRegion::Ellipse(TRect(0, 0, 10, 10));
  EXPECT_TRUE(E.Contains(5, 5));
  EXPECT_FALSE(E.Contains(0, 0));
  EXPECT_EQ(E.Bounds(), TRect(0, 0, 10, 10));
  TPoint Tri[] = {{0, 0}, {10, 0}, {0, 10}};
  TClipRegion T = TClipRegion::Polygon(Tri, 3);
  EXPECT_TRUE(T.Contains(1, 1));
  EXPECT_FALSE(T.Contains(8, 8));
  TPoint Star[] = {{5, 0}, {8, 10}, {0, 3}, {10, 3}, {2, 10}};
  // A line from the centre to the right crosses two edges, both running downwards. The count of
  // two is even, so ALTERNATE leaves the centre out; WINDING keeps it because the sum is not zero.
  EXPECT_FALSE(TClipRegion::Polygon(Star, 5, ALTERNATE).Contains(5, 5));
  EXPECT_TRUE(TClipRegion::Polygon(Star, 5, WINDING).Contains(5, 5));
  TClipRegion O = A;
  O.Offset(3, 4);
  EXPECT_EQ(O.Bounds(), TRect(3, 4, 13, 14));
  // Scale comes first, then the shift: x runs from 0 * 2 + 1 to 10 * 2 + 1. A still starts at 0,
  // so moving the copy O left it alone.
  EXPECT_EQ(A.Transformed(2, 2, 1, 0).Bounds(), TRect(1, 0, 21, 20));
}
