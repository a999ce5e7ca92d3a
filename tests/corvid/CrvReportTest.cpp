// Reports: report text read into boxes, parameters filled in and printed to
// PDF (checked with pdftotext and a page image), picture links, and boxes
// sized with the mouse on the design surface.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "../support/FormSupport.h"
#include "KxcConst.h"
#include "KxcReport.h"
#include "vcl/Printers.h"
#include "win/Windows.h"

#include <gtest/gtest.h>

using namespace kx;
using testsupport::At;
using testsupport::Luma;
using testsupport::Pump;

namespace {

namespace fs = std::filesystem;

// The sample covers what the reader must cope with: an item without a CompName, a named block
// between two items, a string joined from two quoted parts, and properties such as Font.Style and
// Anchors that must pass without a message. The coordinates of the first box, 40, 30, 420 by 80,
// are used again in the checks of the printed page and of PaintTo.
const char* const CrvReportText = R"(object Panel1: TPanel
  Left = 0
  Width = 600
  object TKxcReportItem
    Left = 40
    Top = 30
    Width = 420
    Height = 80
    Text = 'Dear {#Name,"Your name",Guest}, you chose <#Plan> with [#Extra].'
    FName = 'Sans'
    FSize = 14
    FColor = 0
    FStyle = 1
  end
  object Named1: TKxcReportItem
    Text = 'a named block is no box'
  end
  object TKxcReportItem
    Left = 40
    Top = 140
    Text = 'Edit {#} alone, then ' +
      'end #'
    CompName = 'Component3'
    Font.Style = [fsBold]
    Anchors = [akLeft, akTop]
  end
end
)";

// Message boxes say what they would show instead of waiting.
struct TCrvReportMessages {
  std::vector<String> Texts;
  // The hook keeps a pointer to this object, so the object must not move, and the destructor has
  // to take the hook away before Texts is gone. The tests declare it first, so it outlives their
  // forms and reports and still catches a message raised while those are destroyed.
  TCrvReportMessages() {
    Application->SetMessageBoxHook([this](const String& Text, const String&, UINT) {
      Texts.push_back(Text);
      return IDOK;
    });
  }
  ~TCrvReportMessages() { Application->SetMessageBoxHook(nullptr); }
};

// Only the text is set here. No boxes or parameters exist until PreviewTo or CreateReport reads
// it.
std::unique_ptr<TKxcReport> CrvReportOf(const String& Text) {
  auto R = std::make_unique<TKxcReport>(nullptr);
  R->GetReport()->SetText(Text);
  return R;
}

TEST(CrvReport, TextReadIntoBoxesWithParameters) {
  TCrvReportMessages Messages;
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto* Surface = new TKxcReportScrollBox(F.get());
  Surface->SetParent(F.get());
  auto R = CrvReportOf(CrvReportText);
  R->PreviewTo(Surface);
  ASSERT_EQ(R->Items().size(), 2u);  // the named block builds no box
  EXPECT_EQ(R->Items()[0]->GetParent(), Surface);
  // This item has no CompName in the text, so the report generates one.
  EXPECT_EQ(R->Items()[0]->GetCompName(), "Component1");
  EXPECT_EQ(R->Items()[0]->GetFSize(), 14);
  EXPECT_EQ(R->Items()[0]->GetFStyle(), 1);
  // The two quoted parts become one string, and a '#' outside any brackets remains ordinary text.
  EXPECT_EQ(R->Items()[1]->GetText(), "Edit {#} alone, then end #");
  // Names, captions and values; the empty edit parameter takes the CompName.
  EXPECT_EQ(R->ParamNames()->CommaText(), "Name,Plan,Extra,Component3");
  EXPECT_EQ(R->ParamCaptions()->Strings(0), "Your name");
  EXPECT_EQ(R->ParamValues()->Strings(0), "Guest");
  // The brackets choose the kind: {#...} is an edit field, <#...> a radio choice and [#...] a
  // check mark.
  EXPECT_EQ(R->ParamKinds(), (std::vector<TKxcReportParamKind>{gptEdit, gptRadio, gptCheck, gptEdit}));
  EXPECT_TRUE(Messages.Texts.empty());

  // An unknown name is refused and reported by the result instead of being added as a new
  // parameter.
  EXPECT_FALSE(R->SetParam("Nobody", "x"));
  ASSERT_TRUE(R->SetParam("Plan", "Gold"));
  ASSERT_TRUE(R->SetParam("Extra", "fries"));
  ASSERT_TRUE(R->SetParam("Component3", "seven"));
  String V;
  ASSERT_TRUE(R->GetParam("Name", V));
  // Nobody set this parameter, so the value written in its markup still applies.
  EXPECT_EQ(V, "Guest");
  // Built again, every known parameter of a text is in place, the edit
  // parameter with caption and value too.
  R->CreateReport(Surface, true);
  ASSERT_EQ(R->Items().size(), 2u);
  EXPECT_EQ(R->Items()[0]->GetSubstitutedText(), "Dear Guest, you chose Gold with fries.");
  EXPECT_EQ(R->Items()[1]->GetSubstitutedText(), "Edit seven alone, then end #");
  // Building again replaces the boxes. If the earlier ones stayed, the surface would now hold four
  // controls.
  EXPECT_EQ(Surface->ControlCount(), 2);

  // Saved from the surface, the text builds the same boxes again.
  R->Save();
  const String Saved = R->GetReport()->Text();
  EXPECT_NE(Saved.find("object TKxcReportItem"), String::npos) << Saved;
  R->PreviewTo(Surface);
  ASSERT_EQ(R->Items().size(), 2u) << Saved;
  // The markup is still there although the parameters were filled in before saving: values go into
  // the substituted text only, never into the text that is saved.
  EXPECT_EQ(R->Items()[0]->GetText(), "Dear {#Name,\"Your name\",Guest}, you chose <#Plan> with [#Extra].");
  EXPECT_EQ(R->Items()[0]->Left(), 40);
  EXPECT_EQ(R->Items()[1]->GetCompName(), "Component3");
  const String File = (fs::temp_directory_path() / ("crvreport" + std::to_string(::getpid()) + ".bin")).string();
  R->SaveToFile(File);
  auto FromFile = CrvReportOf("");
  FromFile->LoadFromFile(File);
  fs::remove(File);
  EXPECT_EQ(FromFile->GetReport()->Text(), Saved);
  // Loading a file brings in the text alone; the boxes are built later, as after SetText.
  EXPECT_TRUE(FromFile->Items().empty());

  // Long texts keep every character.
  const String Long(400, 'x');
  // The quoted string is 806 characters long, 400 + 6 + 400, so a limit of 255 anywhere in reading
  // or substituting would show.
  auto L = CrvReportOf("object P: TPanel\n object TKxcReportItem\n  Text = '" + Long + " <#P> " + Long + "'\n end\nend\n");
  L->PreviewTo(Surface);
  L->SetParam("P", "mid");
  L->CreateReport(Surface, true);
  ASSERT_EQ(L->Items().size(), 1u);
  EXPECT_EQ(L->Items()[0]->GetSubstitutedText(), Long + " mid " + Long);
  EXPECT_EQ(R->Items().size(), 0u) << "the other report's boxes were on the same surface and went with it";
}

TEST(CrvReport, BadTextIsReportedAndReadingGoesOn) {
  TCrvReportMessages Messages;
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto R = CrvReportOf(
      "object P: TPanel\n"
      "  object TKxcReportItem\n    Left = 'not a number'\n    Text = 'first'\n  end\n"
      "  object TKxcReportItem\n    Text = 'second'\n  end\n"
      "end\n");
  R->PreviewTo(F.get());
  // Only the first message and the last box are pinned down. Whether the box with the bad Left
  // survives is left open.
  ASSERT_FALSE(Messages.Texts.empty());
  EXPECT_EQ(Messages.Texts[0], RsErrorReadingComponent);
  ASSERT_FALSE(R->Items().empty());
  EXPECT_EQ(R->Items().back()->GetText(), "second");

  // Generated names fill the gaps.
  auto G = CrvReportOf("object P: TPanel\n object TKxcReportItem\n  CompName = 'Component1'\n end\n"
                       " object TKxcReportItem\n  CompName = 'Component3'\n end\nend\n");
  G->PreviewTo(F.get());
  // Component1 and Component3 are taken, so the lowest free number is 2. That name then counts as
  // taken as well, which makes the next one 4.
  EXPECT_EQ(G->AddComponent()->GetCompName(), "Component2");
  EXPECT_EQ(G->AddComponent()->GetCompName(), "Component4");
}

TEST(CrvReport, PictureLinksLoadOnlyBitmaps) {
  TCrvReportMessages Messages;
  const fs::path Dir = fs::temp_directory_path() / ("crvreport" + std::to_string(::getpid()));
  fs::create_directories(Dir);
  TBitmap B;
  B.SetSize(12, 8);
  B.Canvas()->Brush()->SetColor(clRed);
  B.Canvas()->FillRect(TRect(0, 0, 12, 8));
  B.SaveToFile((Dir / "pic.bmp").string());
  // The copy has the same bytes as pic.bmp, so only the case of its extension can decide that it
  // is not loaded.
  fs::copy_file(Dir / "pic.bmp", Dir / "pic.BMP");
  // If the script were ever started it would create the file "ran", which is looked for after the
  // loop. It is made executable so that a missing permission cannot be what keeps it from running.
  std::ofstream(Dir / "run.sh") << "#!/bin/sh\ntouch " << (Dir / "ran").string() << "\n";
  fs::permissions(Dir / "run.sh", fs::perms::owner_all);
  struct Case {
    const char* File;
    bool Picture;
  } Cases[] = {{"pic.bmp", true}, {"pic.BMP", false}, {"run.sh", false}, {"missing.bmp", false}};
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.File);
    Messages.Texts.clear();
    auto R = CrvReportOf("object P: TPanel\n object TKxcReportItem\n  OLELinkToFile = '" + (Dir / C.File).string() +
                         "'\n end\nend\n");
    R->PreviewTo(F.get());
    ASSERT_EQ(R->Items().size(), 1u);
    TKxcReportItem* It = R->Items()[0];
    // The link alone marks the box as containing an object, even when no picture could be loaded
    // from it.
    EXPECT_TRUE(It->GetContainOLE());
    EXPECT_EQ(It->LinkedPicture() != nullptr, C.Picture);
    // A failed link gives exactly one message, the same for a missing file as for one of the wrong
    // type, and a loaded picture gives none.
    EXPECT_EQ(Messages.Texts, C.Picture ? std::vector<String>{} : std::vector<String>{RsOLELinkedObjectNotFound});
    TBitmap Out;
    Out.SetSize(60, 60);
    It->PaintTo(Out.Canvas());
    // Three pixels in from the corner lies past the frame and still inside the 12 by 8 picture, so
    // it is red only if the picture was really drawn.
    EXPECT_EQ(Out.Canvas()->Pixels[It->Left() + 3][It->Top() + 3] == clRed, C.Picture);
  }
  EXPECT_FALSE(fs::exists(Dir / "ran"));
  fs::remove_all(Dir);
}

TEST(CrvReport, PrintedToPdfWithParameters) {
  TCrvReportMessages Messages;
  const fs::path Dir = fs::temp_directory_path() / ("crvprint" + std::to_string(::getpid()));
  fs::create_directories(Dir);
  // SetPrinter hands back the printer it replaces. The old one is kept and put back at the end,
  // where the same call returns this test's printer for deletion.
  TPrinter* Old = SetPrinter(new TPrinter);
  Printer()->SetPrinterIndex(Printer()->Printers()->IndexOf("PDF file"));
  Printer()->FileName = (Dir / "report.pdf").string();
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto R = CrvReportOf(CrvReportText);
  Integer Before = 0;
  R->BeforePrint = [&](TKxcReport*) { ++Before; };
  R->PreviewTo(F.get());
  // Parameters can be set only after PreviewTo, because reading the text is what creates the list
  // that SetParam searches.
  R->SetParam("Name", "Ada");
  R->SetParam("Plan", "Gold");
  R->SetParam("Extra", "fries");
  R->Print();
  EXPECT_EQ(Before, 1);
  EXPECT_EQ(R->Items().size(), 2u) << "the preview keeps its boxes";
  ASSERT_TRUE(fs::exists(Dir / "report.pdf"));
  // The output is read until the pipe ends. If the command cannot be started, the result is an
  // empty string and the text checks below fail.
  auto Run = [](const String& Cmd) {
    FILE* P = popen(Cmd.c_str(), "r");
    String Out;
    char Buf[4096];
    for (size_t N; P && (N = fread(Buf, 1, sizeof Buf, P)) > 0;) Out.append(Buf, N);
    if (P) pclose(P);
    return Out;
  };
  const String Text = Run("pdftotext -layout '" + (Dir / "report.pdf").string() + "' -");
  String Flat;
  // The sentence may wrap inside the 420 pixel box, so line breaks are turned into blanks before
  // searching. Its last word is looked for separately, since the layout may put more than one
  // blank at the break.
  for (char C : Text) Flat += C == '\n' ? ' ' : C;
  EXPECT_NE(Flat.find("Dear Ada, you chose Gold with"), String::npos) << Text;
  EXPECT_NE(Flat.find("fries."), String::npos) << Text;
  // The second box's {#} was given no value, yet its markup must not be printed either.
  EXPECT_EQ(Text.find("{#"), String::npos);
  // The page image: the box's frame lines lie where the box was placed,
  // scaled from screen to printer (40, 30 screen pixels at 96 per inch).
  Run("pdftoppm -gray -r 48 '" + (Dir / "report.pdf").string() + "' '" + (Dir / "page").string() + "'");
  std::ifstream Pgm(Dir / "page-1.pgm", std::ios::binary);
  ASSERT_TRUE(Pgm.good());
  String Magic;
  Integer W = 0, H = 0, Max = 0;
  Pgm >> Magic >> W >> H >> Max;
  // Exactly one whitespace byte separates the header from the pixels. Left unread, it would shift
  // the whole image by one.
  Pgm.get();
  std::vector<unsigned char> Px(size_t(W) * size_t(H));
  Pgm.read(reinterpret_cast<char*>(Px.data()), std::streamsize(Px.size()));
  // Ranges are half open, and the pixel index assumes one byte per pixel without row padding, as
  // in a binary PGM with a maximum of at most 255.
  auto Dark = [&](Integer X0, Integer Y0, Integer X1, Integer Y1) {
    Integer N = 0;
    for (Integer Y = Y0; Y < Y1; ++Y)
      for (Integer X = X0; X < X1; ++X) N += Px[size_t(Y * W + X)] < 128;
    return N;
  };
  // At 48 dpi the box spans about x 20..230, y 15..55.
  EXPECT_GT(Dark(15, 10, 240, 60), 200);
  // The lower right quarter must stay blank, which would catch a page printed at too large a
  // scale.
  EXPECT_EQ(Dark(W / 2, H / 2, W - 5, H - 5), 0);
  // Nothing to print: no document.
  fs::remove(Dir / "report.pdf");
  auto Empty = CrvReportOf("");
  Empty->Print();
  EXPECT_FALSE(fs::exists(Dir / "report.pdf"));
  delete SetPrinter(Old);
  fs::remove_all(Dir);
}

TEST(CrvReport, HandlesSizeTheBoxAndFlipIt) {
  // Mouse state is shared by the tests of the process, so it is cleared before this test and again
  // at its end.
  ResetInputState();
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  F->SetBounds(40, 40, 400, 300);
  auto* Surface = new TKxcReportScrollBox(F.get());
  Surface->SetParent(F.get());
  Surface->SetBounds(0, 0, 380, 280);
  TKxcReport R(nullptr);
  // The report has no text, so this builds no box. It only gives the report the surface on which
  // AddComponent places one.
  R.CreateReport(Surface, true);
  TKxcReportItem* It = R.AddComponent();
  It->SetBounds(100, 50, 60, 40);
  It->SetSelected(true);
  F->Show();
  Pump();
  // Left handle (7) dragged 90 pixels right, past the right edge.
  SimulateMouseMove(At(It, 2, 20));
  Pump();
  EXPECT_EQ(It->GetCursor(), crSizeWE);
  EXPECT_EQ(It->ActiveHandle(), 7);
  SimulateMouseDown(At(It, 2, 20));
  Pump();
  // The target is given in surface coordinates because the box itself moves during the drag. The 2
  // keeps the grip offset of the press, so the edge travels exactly 90 pixels.
  SimulateMouseMove(At(Surface, 100 + 2 + 90, 70));
  Pump();
  SimulateMouseUp(At(Surface, 100 + 2 + 90, 70));
  Pump();
  // The box spanned 100 to 160. Its left edge goes to 190, past the right edge, so the two change
  // roles and the box now spans 160 to 190, which is 30 wide.
  EXPECT_EQ(It->Left(), 160);
  EXPECT_EQ(It->Width(), 30);
  EXPECT_EQ(It->ActiveHandle(), 8) << "the drag goes on with the right handle";
  // A fixed box never shows sizing cursors.
  It->SetFixed(1);
  SimulateMouseMove(At(It, 2, 20));
  Pump();
  EXPECT_EQ(It->GetCursor(), crDefault);
  // The surface's dot grid shows through a transparent box.
  It->SetFixed(0);
  It->SetTransparent(1);
  // Selection marks, text and the four sides are all switched off, so that black pixels inside the
  // box can come only from the grid.
  It->SetSelected(false);
  It->SetText("");
  It->SetSideLeft(0);
  It->SetSideTop(0);
  It->SetSideRight(0);
  It->SetSideBottom(0);
  Surface->Repaint();
  Pump();
  TBitmap Shot;
  Shot.SetSize(380, 280);
  Surface->PaintTo(Shot.Canvas()->GetHandle(), 0, 0);
  Integer Dots = 0;
  // Two pixels are left out along each edge, so only the inside of the box is counted.
  for (Integer Y = It->Top() + 2; Y < It->Top() + It->Height() - 2; ++Y)
    for (Integer X = It->Left() + 2; X < It->Left() + It->Width() - 2; ++X) Dots += Shot.Canvas()->Pixels[X][Y] == clBlack;
  EXPECT_GT(Dots, 0);
  ResetInputState();
}

TEST(CrvReport, PaintToLeavesThePreviewAlone) {
  TCrvReportMessages Messages;
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto R = CrvReportOf(CrvReportText);
  R->PreviewTo(F.get());
  R->SetParam("Plan", "Gold");
  TBitmap Out;
  Out.SetSize(600, 300);
  R->PaintTo(Out.Canvas());
  // Painting to a canvas must neither replace the boxes of the preview nor move the report to
  // another parent.
  EXPECT_EQ(R->Items().size(), 2u);
  EXPECT_EQ(R->ParentControl(), F.get());
  Integer Dark = 0;
  // The range is the first box's rectangle, x 40 to 460 and y 30 to 110, because the canvas is
  // painted at screen scale. Dark pixels there come from its text and frame.
  for (Integer Y = 30; Y < 110; ++Y)
    for (Integer X = 40; X < 460; ++X) Dark += Luma(Out.Canvas()->Pixels[X][Y]) < 100;
  EXPECT_GT(Dark, 50);
  // The preview freed under the report: its boxes leave the report's list.
  F.reset();
  // The form destroyed the boxes, so the report must have dropped its pointers to them and to the
  // parent, or the next call would use freed objects.
  EXPECT_TRUE(R->Items().empty());
  EXPECT_EQ(R->ParentControl(), nullptr);
  // With no preview left, painting has to manage without boxes or parent from before. The check is
  // simply that the call returns.
  R->PaintTo(Out.Canvas());
}

}  // namespace
