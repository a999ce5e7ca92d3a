// The gantt view: its published settings, a form file round trip, what it
// paints and where its scroll bars go, and its link to a schedule manager.
#include "KxTFGantt.h"
#include "KxSysUtils.h"
#include "TimeframeTestSupport.h"

#include "TypInfo.h"
#include "../formfiles/FormStreamSupport.h"

using namespace tftest;

namespace {

class GanttTest : public ::testing::Test {
 protected:
  // The form owns the view and frees it, so G is a plain pointer. The size of 400 by 200 is what
  // the painting tests count on: the centre lies at x = 200 and the last pixel at (399, 199).
  GanttTest() {
    Form.reset(CreateNewForm<TForm>(nullptr));
    Form->SetBounds(0, 0, 700, 500);
    G = new TKxTFGantt(Form.get());
    G->SetName("Gantt");
    G->SetParent(Form.get());
    G->SetBounds(0, 0, 400, 200);
  }

  void Show() {
    Form->Show();
    Application->ProcessMessages();
  }

  // The view's own picture, without its scroll bars.
  void Shot() {
    // PaintTo would draw the bars too, as they are children of the view. Nothing here shows them
    // again, so a test of the bars' places should not take a shot first.
    G->HorzScrollBar()->SetVisible(false);
    G->VertScrollBar()->SetVisible(false);
    // Each call replaces the bitmap, so Px and Ink read the latest picture only. Before the first
    // call Painted is null and neither may be used.
    Painted = std::make_unique<TBitmap>(G->ClientWidth(), G->ClientHeight());
    G->PaintTo(Painted->Canvas(), 0, 0);
  }
  // Both sides of a comparison must be plain RGB: clWhite already is, while system colours such as
  // clBtnShadow have to go through ColorToRGB as well.
  TColor Px(Integer X, Integer Y) { return ColorToRGB(Painted->Canvas()->GetPixel(X, Y)); }

  // Bounds of the pixels that differ from Back within rows [Y0, Y1).
  TRect Ink(Integer Y0, Integer Y1, TColor Back) {
    // The start values lose against the first pixel found. With no such pixel Right stays -1,
    // which callers use as the sign for nothing drawn. Right and Bottom are exclusive: a single
    // pixel at (5, 7) gives (5, 7, 6, 8). Y1 is not clipped and must not exceed the bitmap's
    // height.
    TRect R(INT_MAX, INT_MAX, -1, -1);
    for (Integer Y = Y0; Y < Y1; ++Y)
      for (Integer X = 0; X < Painted->Width(); ++X)
        if (Px(X, Y) != Back) {
          R.Left = std::min(R.Left, X);
          R.Top = std::min(R.Top, Y);
          R.Right = std::max(R.Right, X + 1);
          R.Bottom = std::max(R.Bottom, Y + 1);
        }
    return R;
  }

  // Height of one text line in the font.
  static Integer LineHeight(TFont* F) {
    // The bitmap only lends a canvas to measure on, so one pixel is enough.
    TBitmap B(1, 1);
    B.Canvas()->SetFont(F);
    return CanvasMaxTextHeight(B.Canvas());
  }

  std::unique_ptr<TForm> Form;
  TKxTFGantt* G;
  std::unique_ptr<TBitmap> Painted;
};

TEST_F(GanttTest, PublishesItsSettingsWithTheirDefaults) {
  PPropInfo P = GetPropInfo(G, "VisibleScrollBars");
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->Default, Int64(TKxTFVisibleScrollBars{vsbHorz, vsbVert}.ToInt()));
  // The form writer leaves out a value equal to the declared default, so a new view must start
  // with exactly that value; otherwise the setting would change on a write and read.
  EXPECT_EQ(GetOrdProp(G, P), P->Default);
  for (const char* Name : {"MajorScale", "MinorScale", "ScheduleManager", "Align", "Anchors"})
    EXPECT_NE(GetPropInfo(G, Name), nullptr) << Name;
  EXPECT_EQ(G->GetAlign(), alNone);
  EXPECT_EQ(G->GetAnchors(), (TAnchors{akLeft, akTop}));

  struct Case {
    TKxTFGanttScaleFormat* F;
    TKxTFGanttScale Scale;
    const char* Format;
  };
  TKxTFGanttScaleFormat Plain;
  // The third case is a scale format outside any view. It starts as year with an empty format, so
  // month with "mmmm" and day with "dd" are set by the view itself.
  for (const Case& C : {Case{G->GetMajorScale(), ugsMonth, "mmmm"},
                        Case{G->GetMinorScale(), ugsDay, "dd"}, Case{&Plain, ugsYear, ""}}) {
    SCOPED_TRACE(C.Format);
    EXPECT_EQ(C.F->GetScale(), C.Scale);
    EXPECT_EQ(C.F->GetFormat(), C.Format);
    EXPECT_EQ(C.F->GetWidth(), 0);
    // Comparing with a new TFont keeps the test free of fixed font names and sizes.
    TFont Default;
    EXPECT_EQ(C.F->GetFont()->GetName(), Default.GetName());
    EXPECT_EQ(C.F->GetFont()->GetSize(), Default.GetSize());
  }
  EXPECT_EQ(GetPropInfo(&Plain, "Width")->Default, 0);

  // The bars belong to the view, take no tab stop and are shown.
  for (TKxTFGanttScrollBar* B : {G->HorzScrollBar(), G->VertScrollBar()}) {
    // Being owned by the view, the bars are freed with it and count among its components, which
    // the form file test relies on.
    EXPECT_EQ(B->GetOwner(), G);
    EXPECT_EQ(B->GetParent(), G);
    EXPECT_FALSE(B->GetTabStop());
    EXPECT_TRUE(B->GetVisible());
    EXPECT_EQ(B->GetLargeChange(), 1);
  }
  // The view leaves the mouse to the designer; its bars take it there.
  EXPECT_EQ(G->Perform(CM_DESIGNHITTEST, 0, 0), 0);
  EXPECT_EQ(G->VertScrollBar()->Perform(CM_DESIGNHITTEST, 0, 0), 1);
  EXPECT_EQ(G->VertScrollBar()->GetKind(), sbVertical);
  EXPECT_EQ(G->HorzScrollBar()->GetKind(), sbHorizontal);
}

TEST_F(GanttTest, ScaleFormatsAreCopiedNotShared) {
  TKxTFGanttScaleFormat S;
  S.SetScale(ugsQuarterHour);
  S.SetFormat("hh:nn – ü");
  S.SetWidth(42);
  S.GetFont()->SetSize(17);
  S.GetFont()->SetStyle(TFontStyles{fsBold});
  G->SetMajorScale(&S);
  TKxTFGanttScaleFormat* M = G->GetMajorScale();
  EXPECT_NE(M, &S);
  EXPECT_EQ(M->GetScale(), ugsQuarterHour);
  EXPECT_EQ(M->GetFormat(), "hh:nn – ü");
  EXPECT_EQ(M->GetWidth(), 42);
  EXPECT_EQ(M->GetFont()->GetSize(), 17);
  EXPECT_EQ(M->GetFont()->GetStyle(), TFontStyles{fsBold});
  S.GetFont()->SetSize(9);  // the copy keeps its own font
  EXPECT_EQ(M->GetFont()->GetSize(), 17);

  TFont F;
  F.SetSize(23);
  G->GetMinorScale()->SetFont(&F);
  EXPECT_NE(G->GetMinorScale()->GetFont(), &F);
  EXPECT_EQ(G->GetMinorScale()->GetFont()->GetSize(), 23);
  // A view is no scale format, so Assign has nothing to copy from it and must raise instead of
  // passing silently.
  EXPECT_THROW(M->Assign(G), Exception);
}

// Adds a bool parameter to the plain fixture; the test hands it to ReadBack to choose the form
// file's format.
class GanttFormFileTest : public GanttTest, public ::testing::WithParamInterface<bool> {};

TEST_P(GanttFormFileTest, SettingsComeBack) {
  RegisterClasses({TKxTFScheduleManager::StaticClass(), TKxTFGantt::StaticClass()});
  // The form owns the manager, so it is written to the same file and the view's link to it can be
  // resolved by name on reading.
  auto* M = new TKxTFScheduleManager(Form.get());
  M->SetName("Manager");
  G->SetScheduleManager(M);
  G->SetVisibleScrollBars(TKxTFVisibleScrollBars{vsbVert});
  G->SetAlign(alBottom);
  G->GetMajorScale()->SetScale(ugsWeek);
  G->GetMajorScale()->SetFormat("ww – é");
  G->GetMajorScale()->SetWidth(30);
  G->GetMajorScale()->GetFont()->SetSize(15);
  // An emptied format and the unit a plain scale starts with.
  G->GetMinorScale()->SetFormat("");
  G->GetMinorScale()->SetScale(ugsYear);

  auto Copy = formfiles::ReadBack<TForm>(Form.get(), GetParam());
  auto* W = static_cast<TKxTFGantt*>(Copy->FindComponent("Gantt"));
  ASSERT_NE(W, nullptr);
  EXPECT_EQ(W->GetScheduleManager(), Copy->FindComponent("Manager"));
  EXPECT_EQ(W->GetVisibleScrollBars(), TKxTFVisibleScrollBars{vsbVert});
  EXPECT_EQ(W->GetAlign(), alBottom);
  EXPECT_EQ(W->GetMajorScale()->GetScale(), ugsWeek);
  EXPECT_EQ(W->GetMajorScale()->GetFormat(), "ww – é");
  EXPECT_EQ(W->GetMajorScale()->GetWidth(), 30);
  EXPECT_EQ(W->GetMajorScale()->GetFont()->GetSize(), 15);
  EXPECT_EQ(W->GetMinorScale()->GetFormat(), "");
  EXPECT_EQ(W->GetMinorScale()->GetScale(), ugsYear);
  EXPECT_FALSE(W->HorzScrollBar()->GetVisible());
  EXPECT_TRUE(W->VertScrollBar()->GetVisible());
  // The bars themselves are not written: the copy holds two, not four.
  Integer Bars = 0;
  // Each comparison adds 1 for a scroll bar and 0 for any other component.
  for (Integer I = 0; I < W->ComponentCount(); ++I)
    Bars += dynamic_cast<TKxTFGanttScrollBar*>(W->Components(I)) != nullptr;
  EXPECT_EQ(Bars, 2);

  // Untouched scales keep the view's own start.
  auto Fresh = std::make_unique<TKxTFGantt>(nullptr);
  G->SetMajorScale(Fresh->GetMajorScale());
  G->SetMinorScale(Fresh->GetMinorScale());
  // This assignment frees the first copy and the view W points to, so W has to be looked up again
  // before its next use.
  Copy = formfiles::ReadBack<TForm>(Form.get(), GetParam());
  W = static_cast<TKxTFGantt*>(Copy->FindComponent("Gantt"));
  EXPECT_EQ(W->GetMajorScale()->GetFormat(), "mmmm");
  EXPECT_EQ(W->GetMinorScale()->GetFormat(), "dd");
  EXPECT_EQ(W->GetMinorScale()->GetScale(), ugsDay);
}

INSTANTIATE_TEST_SUITE_P(BinaryAndText, GanttFormFileTest, ::testing::Values(false, true));

TEST_F(GanttTest, PaintsItsColourAndTwoCentredScaleLines) {
  G->SetColor(clWhite);
  Show();
  Shot();
  const Integer H1 = LineHeight(G->GetMajorScale()->GetFont());
  const Integer H2 = LineHeight(G->GetMinorScale()->GetFont());
  // With line heights of 13 and 13 the header is 30 and the minor line starts at 30 / 2 + 2 = 17.
  // The major text then fills 2 to 15 and the minor text 17 to 30, ending with the header.
  const Integer Header = H1 + H2 + 4;
  EXPECT_EQ(G->CalcHeaderHeight(), Header);
  const Integer MinorTop = Header / 2 + 2;

  // Major text from y = 2, minor from half the header down; both centred
  // on the control's width.
  TRect Major = Ink(0, MinorTop, clWhite);
  TRect Minor = Ink(MinorTop, G->ClientHeight(), clWhite);
  // Without ink the bounds would be INT_MAX and -1, and the checks below would mean nothing.
  ASSERT_GE(Major.Right, 0);
  ASSERT_GE(Minor.Right, 0);
  EXPECT_GE(Major.Top, 2);
  EXPECT_LT(Major.Bottom, 2 + H1 + 1);
  EXPECT_GE(Minor.Top, MinorTop);
  EXPECT_LE(Minor.Bottom, MinorTop + H2);
  // Half of 400 is 200. The few pixels of tolerance allow for rounding and for the blank space at
  // the sides of the letters.
  EXPECT_NEAR((Major.Left + Major.Right) / 2.0, 200, 3);
  EXPECT_NEAR((Minor.Left + Minor.Right) / 2.0, 200, 3);
  // Below the header nothing is drawn, whatever the manager holds.
  EXPECT_EQ(Px(0, 0), clWhite);
  EXPECT_EQ(Px(399, 199), clWhite);

  // A bigger major font moves the minor line down.
  G->GetMajorScale()->GetFont()->SetSize(20);
  G->GetMinorScale()->SetFormat("zzz");  // unit, format and width draw nothing
  G->GetMinorScale()->SetWidth(80);
  Shot();
  const Integer MinorTop2 = G->CalcHeaderHeight() / 2 + 2;
  EXPECT_GT(MinorTop2, MinorTop);
  TRect Minor2 = Ink(MinorTop2, G->ClientHeight(), clWhite);
  // With line heights of 32 and 13 the header is 49, the minor line starts at 26 and the major
  // line reaches down to 34, so the top of this band can hold major ink. The bottom edges are
  // compared instead: the same text in the same font must move by exactly as much as its line.
  EXPECT_EQ(Minor2.Bottom - Minor.Bottom, MinorTop2 - MinorTop);
}

TEST_F(GanttTest, ADisabledViewShowsTheSamePictureInTheDisabledStyle) {
  G->SetColor(clWhite);
  Show();
  Shot();
  TRect Enabled = Ink(0, G->ClientHeight(), clWhite);
  // Only the emboss colours remain of the text when disabled.
  const std::set<TColor> Emboss{ColorToRGB(clWhite), ColorToRGB(clBtnShadow),
                                ColorToRGB(clBtnHighlight)};
  // Counts the pixels in R that have none of the emboss colours. It reads the current picture, so
  // the enabled count must be taken before the next Shot.
  auto Others = [&](const TRect& R) {
    Integer N = 0;
    for (Integer Y = R.Top; Y < R.Bottom; ++Y)
      for (Integer X = R.Left; X < R.Right; ++X) N += !Emboss.count(Px(X, Y));
    return N;
  };
  // Proves that enabled text does use other colours; otherwise the count of 0 further down would
  // show nothing.
  ASSERT_GT(Others(Enabled), 0);

  G->SetEnabled(false);
  Shot();
  TRect Disabled = Ink(0, G->ClientHeight(), clWhite);
  // One pixel of tolerance leaves room for the shifted second copy of the text that makes up the
  // emboss.
  EXPECT_NEAR(Disabled.Left, Enabled.Left, 1);
  EXPECT_NEAR(Disabled.Top, Enabled.Top, 1);
  EXPECT_EQ(Others(Disabled), 0);
  // A picture without any text would also have no other colours, so some shadow pixel must be
  // found as well.
  bool Shadow = false;
  for (Integer Y = Disabled.Top; Y < Disabled.Bottom; ++Y)
    for (Integer X = Disabled.Left; X < Disabled.Right; ++X)
      Shadow = Shadow || Px(X, Y) == ColorToRGB(clBtnShadow);
  EXPECT_TRUE(Shadow);
}

// A descendant fills the client area through the drawing hooks.
class FilledGantt : public TKxTFGantt {
 public:
  using TKxTFGantt::TKxTFGantt;
  void DrawClientArea() override {
    // Drawing goes to the paint buffer's canvas, and the block starts right below the header so
    // that it stays clear of the scale lines.
    TCanvas* C = PaintBuffer()->Canvas();
    C->Brush()->SetColor(clRed);
    C->FillRect(TRect(0, CalcHeaderHeight(), 50, CalcHeaderHeight() + 10));
  }
  // An empty override removes the minor line; the major line is still drawn by the base class.
  void DrawMinor(TCanvas*) override {}
  void AdjustComponentHeightBasedOnFontChange() override { ++FontChanges; }
  Integer FontChanges = 0;
};

TEST_F(GanttTest, DescendantsDrawThroughTheHooks) {
  // Deleting a component takes it off its owner's list, so the form will free only the
  // replacement.
  delete G;
  G = new FilledGantt(Form.get());
  G->SetParent(Form.get());
  G->SetBounds(0, 0, 400, 200);
  G->SetColor(clWhite);
  Show();
  Shot();
  const Integer Header = G->CalcHeaderHeight();
  EXPECT_EQ(Px(10, Header), ColorToRGB(clRed));
  // FillRect leaves out the right and bottom edges: 49 and Header + 9 are the last red pixels, and
  // column 50 is white again.
  EXPECT_EQ(Px(49, Header + 9), ColorToRGB(clRed));
  EXPECT_EQ(Px(50, Header), clWhite);
  EXPECT_EQ(Ink(Header / 2 + 2, Header, clWhite).Right, -1);  // no minor line
  // A change of the view's font reaches the descendant.
  auto* F = static_cast<FilledGantt*>(G);
  // Setting up and showing the view may already have raised the counter, so the difference is
  // checked and not the total.
  const Integer Before = F->FontChanges;
  G->GetFont()->SetSize(G->GetFont()->GetSize() + 3);
  EXPECT_EQ(F->FontChanges, Before + 1);
}

// The two helpers the view offers descendants for their glyphs.
class GlyphGantt : public TKxTFGantt {
 public:
  using TKxTFGantt::TKxTFGantt;
  using TKxTFGantt::DrawCustomGlyph;
  using TKxTFGantt::PrepareBitmaps;
};

TEST_F(GanttTest, GlyphsAreRecolouredAndCopiedOneByOne) {
  // Stripes of the five colours that take the button colours, and green.
  const TColor Source[] = {TColor(0x00FFFF), TColor(0xC0C0C0), TColor(0x808080),
                           TColor(0xFFFFFF), TColor(0x0000FF), clLime};
  TBitmap Strip(6 * 4, 3);
  for (Integer I = 0; I < 6; ++I) {
    Strip.Canvas()->Brush()->SetColor(Source[I]);
    Strip.Canvas()->FillRect(TRect(I * 4, 0, I * 4 + 4, 3));
  }
  TMemoryStream S;
  Strip.SaveToStream(&S);
  // The size is passed along because bitmap data contains zero bytes, at which a plain C string
  // would end.
  RegisterResourceData(RT_RCDATA, "KXGANTTPROBE",
                       String(static_cast<const char*>(S.Memory()), size_t(S.Size())));
  GlyphGantt View(nullptr);
  View.SetParent(Form.get());
  // Starts at one pixel, so a size of 24 by 3 afterwards can only come from the loaded resource.
  TBitmap B(1, 1);
  View.PrepareBitmaps(&B, "KXGANTTPROBE");
  // The name is withdrawn at once so that no other test finds it; B keeps its own pixels, as the
  // checks below show.
  UnregisterResource(RT_RCDATA, "KXGANTTPROBE");
  ASSERT_EQ(B.Width(), 24);
  ASSERT_EQ(B.Height(), 3);
  // Each colour replaced in turn, a later step seeing what an earlier one made.
  auto Step = [](TColor C) {
    const std::pair<TColor, TColor> Steps[] = {{TColor(0x00FFFF), clBtnHighlight},
                                               {TColor(0xC0C0C0), clBtnFace},
                                               {TColor(0x808080), clBtnShadow},
                                               {TColor(0xFFFFFF), clWindow},
                                               {TColor(0x0000FF), clWindowText}};
    for (auto& [From, To] : Steps)
      if (ColorToRGB(C) == ColorToRGB(From)) C = To;
    return ColorToRGB(C);
  };
  for (Integer I = 0; I < 6; ++I) {
    SCOPED_TRACE(I);
    // Samples the second column and middle row of each stripe: for I = 2 that is x = 9, within
    // columns 8 to 11.
    EXPECT_EQ(ColorToRGB(B.Canvas()->GetPixel(I * 4 + 1, 1)), Step(Source[I]));
  }
  EXPECT_EQ(ColorToRGB(B.Canvas()->GetPixel(21, 1)), ColorToRGB(clLime));
  EXPECT_THROW(View.PrepareBitmaps(&B, "KXNOSUCHBITMAP"), EResNotFound);
  // The failed load has left the earlier picture in place.
  EXPECT_EQ(B.Width(), 24);

  // Glyph 2 of six lands at the given point, in its own size; a count of 0
  // takes the whole strip as one glyph.
  G->SetColor(clWhite);
  Show();
  auto* Own = new GlyphGantt(Form.get());
  Own->SetParent(Form.get());
  Own->SetBounds(0, 0, 100, 60);
  // Handles the pending paint first; coming after the glyphs, it would wipe them off the view's
  // canvas.
  Application->ProcessMessages();
  // Six glyphs in 24 pixels are 4 wide each, so glyph 2 is taken from columns 8 to 11 and covers
  // (10, 20) to (13, 22).
  Own->DrawCustomGlyph(&Strip, 10, 20, 2, 6);
  EXPECT_EQ(ColorToRGB(Own->Canvas()->GetPixel(10, 20)), ColorToRGB(TColor(0x808080)));
  EXPECT_EQ(ColorToRGB(Own->Canvas()->GetPixel(13, 22)), ColorToRGB(TColor(0x808080)));
  EXPECT_NE(ColorToRGB(Own->Canvas()->GetPixel(14, 20)), ColorToRGB(TColor(0x0000FF)));
  // The whole strip covers 40 + 24 columns and 40 + 3 rows, so its last pixel is at (63, 42), in
  // the green stripe.
  Own->DrawCustomGlyph(&Strip, 40, 40, 0, 0);
  EXPECT_EQ(ColorToRGB(Own->Canvas()->GetPixel(40, 40)), ColorToRGB(TColor(0x00FFFF)));
  EXPECT_EQ(ColorToRGB(Own->Canvas()->GetPixel(63, 42)), ColorToRGB(clLime));
}

TEST_F(GanttTest, ScrollBarsRunBetweenHeaderBottomAndRightEdges) {
  Show();
  TKxTFGanttScrollBar *V = G->VertScrollBar(), *H = G->HorzScrollBar();
  const Integer CW = G->ClientWidth(), CH = G->ClientHeight();
  // Checks both bars on every call, also the hidden one, whose place is still kept up to date.
  // VBottom and HRight are the ends that depend on the other bar: a visible bar shortens its
  // neighbour by its own thickness, so that the two never overlap in the corner.
  auto Expect = [&](bool VVis, bool HVis, Integer VBottom, Integer HRight) {
    EXPECT_EQ(V->GetVisible(), VVis);
    EXPECT_EQ(H->GetVisible(), HVis);
    EXPECT_EQ(V->GetLeft() + V->GetWidth(), CW);
    EXPECT_EQ(V->GetTop(), G->CalcHeaderHeight());
    EXPECT_EQ(V->GetTop() + V->GetHeight(), VBottom);
    EXPECT_EQ(H->GetLeft(), 0);
    EXPECT_EQ(H->GetTop() + H->GetHeight(), CH);
    EXPECT_EQ(H->GetLeft() + H->GetWidth(), HRight);
  };
  {
    SCOPED_TRACE("both");
    Expect(true, true, CH - H->GetHeight(), CW - V->GetWidth());
  }
  {
    SCOPED_TRACE("vertical only");
    G->SetVisibleScrollBars(TKxTFVisibleScrollBars{vsbVert});
    Expect(true, false, CH, CW - V->GetWidth());
  }
  {
    SCOPED_TRACE("horizontal only");
    G->SetVisibleScrollBars(TKxTFVisibleScrollBars{vsbHorz});
    Expect(false, true, CH - H->GetHeight(), CW);
  }
  G->SetVisibleScrollBars(TKxTFVisibleScrollBars{});
  EXPECT_FALSE(V->GetVisible());
  EXPECT_FALSE(H->GetVisible());

  // A bigger scale font lowers the vertical bar at the next alignment.
  G->SetVisibleScrollBars(TKxTFVisibleScrollBars{vsbHorz, vsbVert});
  const Integer Top = V->GetTop();
  G->GetMinorScale()->GetFont()->SetSize(24);
  // The size has to change here, since setting the same bounds again would not align the bars
  // anew.
  G->SetBounds(0, 0, 420, 260);
  EXPECT_GT(V->GetTop(), Top);
  EXPECT_EQ(V->GetTop(), G->CalcHeaderHeight());
  EXPECT_EQ(H->GetTop() + H->GetHeight(), G->ClientHeight());
}

TEST_F(GanttTest, AManagerFreedUnderTheViewLeavesItWorking) {
  ManualClock Clock(At(2023, 3, 27, 9));
  auto M = std::make_unique<TKxTFScheduleManager>(nullptr);
  G->SetScheduleManager(M.get());
  EXPECT_EQ(G->GetScheduleManager(), M.get());
  // Gives the view a live link to a schedule, so that freeing the manager has more to undo than
  // the manager pointer alone.
  TKxTFSched* S = G->RetrieveSchedule("Room", Day10);
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(G->ScheduleCount(), 1);
  Show();
  // S belongs to the freed manager's world and must not be used from here on; the view has to drop
  // both its manager and its schedules.
  M.reset();
  EXPECT_EQ(G->GetScheduleManager(), nullptr);
  EXPECT_EQ(G->ScheduleCount(), 0);
  G->SetColor(clWhite);
  Shot();  // still paints
  EXPECT_EQ(Px(0, 0), clWhite);
  // And a view freed first leaves the manager without it.
  M = std::make_unique<TKxTFScheduleManager>(nullptr);
  G->SetScheduleManager(M.get());
  // Without a retrieved schedule the manager could have no connection to lose, and the final count
  // of 0 would show little.
  G->RetrieveSchedule("Room", Day10);
  // G dangles after this. The fixture does not touch it again, and the form no longer lists the
  // view.
  delete G;
  EXPECT_EQ(M->ConControlCount(), 0);
}

}  // namespace
