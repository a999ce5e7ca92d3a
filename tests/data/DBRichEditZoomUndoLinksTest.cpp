// The data-aware rich edit's zoom, undo history and web links, set by a
// form file and driven by simulated input against a memory table.
#include "Classes.Streaming.h"
#include "FieldCtrlsTestSupport.h"
#include "KxDBRichEdit.h"
#include "TypInfo.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace kx;
using namespace fieldtest;

namespace {

class TRichLinksHost : public TForm {
  VCL_DECLARE_CLASS(TRichLinksHost, TForm)
 public:
  using TForm::TForm;
  void UrlClicked(TObject* Sender, const String& Url, TMouseButton Button) {
    Clicks.push_back(Url + (Button == mbLeft ? " left" : " other"));
    if (FreeOnClick) delete Sender;
  }
  std::vector<String> Clicks;
  bool FreeOnClick = false;
};
VCL_CLASS_EX(TRichLinksHost, TForm, &DefaultFactory<TRichLinksHost>, {
  Published<TRichLinksHost>(Rec).Method<&TRichLinksHost::UrlClicked>("UrlClicked");
})

const char* const RichSettingsForm =
    "object Host: TRichLinksHost\n"
    "  Left = 100\n"
    "  Top = 100\n"
    "  Width = 640\n"
    "  Height = 420\n"
    "  object Plain: TKxDBRichEdit\n"
    "    Left = 10\n"
    "    Top = 10\n"
    "    Width = 600\n"
    "    Height = 90\n"
    "    AutoURLDetect = False\n"
    "    OnURLClick = UrlClicked\n"
    "  end\n"
    "  object Zoomed: TKxDBRichEdit\n"
    "    Left = 10\n"
    "    Top = 110\n"
    "    Width = 600\n"
    "    Height = 90\n"
    "    Zoom = 200\n"
    "    UndoLimit = 2\n"
    "    OnURLClick = UrlClicked\n"
    "  end\n"
    "  object Other: TEdit\n"
    "    Left = 10\n"
    "    Top = 300\n"
    "  end\n"
    "end\n";

class DBRichSettingsTest : public FieldFixture {
 protected:
  void SetUp() override {
    FieldFixture::SetUp();
    RegisterClasses({TRichLinksHost::StaticClass(), TKxDBRichEdit::StaticClass(), TEdit::StaticClass()});
    TStringStream S(RichSettingsForm);
    TMemoryStream Bin;
    ObjectTextToBinary(&S, &Bin);
    Bin.SetPosition(0);
    Host.reset(CreateNewForm<TRichLinksHost>(nullptr));
    Bin.ReadComponent(Host.get());
    Plain = static_cast<TKxDBRichEdit*>(Host->FindComponent("Plain"));
    Zoomed = static_cast<TKxDBRichEdit*>(Host->FindComponent("Zoomed"));
    for (auto* R : {Plain, Zoomed}) {
      R->SetDataSource(Source);
      R->SetDataField("Notes");
    }
    Host->Show();
    Pump();
  }
  void TearDown() override {
    Host.reset();
    Pump();
    FieldFixture::TearDown();
  }
  // The columns [first, last] holding ink (pixels darker than the
  // background) in a control's client area, from a rendering of the host.
  std::pair<Integer, Integer> InkColumns(TBitmap* Img, TControl* C) {
    TPoint P = C->ClientToScreen(TPoint(0, 0));
    TPoint O(P.X - Host->Left(), P.Y - Host->Top());
    Integer First = -1, Last = -1;
    for (Integer X = 3; X < C->ClientWidth() - 3; ++X)
      for (Integer Y = 3; Y < C->ClientHeight() - 3; ++Y)
        if (Luma(Img->Canvas()->GetPixel(O.X + X, O.Y + Y)) < 128) {
          if (First < 0) First = X;
          Last = X;
          break;
        }
    return {First, Last};
  }
  // Whether a pixel of the control's client area is strongly blue.
  bool HasBlue(TBitmap* Img, TControl* C) {
    TPoint P = C->ClientToScreen(TPoint(0, 0));
    TPoint O(P.X - Host->Left(), P.Y - Host->Top());
    for (Integer X = 3; X < C->ClientWidth() - 3; ++X)
      for (Integer Y = 3; Y < C->ClientHeight() - 3; ++Y) {
        TColor Px = ColorToRGB(Img->Canvas()->GetPixel(O.X + X, O.Y + Y));
        Integer R = Px & 0xFF, B = (Px >> 16) & 0xFF;
        if (B > 150 && R < 100) return true;
      }
    return false;
  }
  void Type(TKxDBRichEdit* R, const String& Text) {
    SimulateText(Text);
    Pump();
    (void)R;
  }
  std::unique_ptr<TRichLinksHost> Host;
  TKxDBRichEdit* Plain = nullptr;
  TKxDBRichEdit* Zoomed = nullptr;
};

TEST_F(DBRichSettingsTest, ZoomFromTheFormFileDrawsTheTextLargerAndBadZoomsAreRefused) {
  EXPECT_EQ(Plain->GetZoom(), 100);
  EXPECT_EQ(Zoomed->GetZoom(), 200);
  ASSERT_EQ(Zoomed->GetText(), "Note of Adams");
  auto Img = RenderControl(Host.get());
  auto [P0, P1] = InkColumns(Img.get(), Plain);
  auto [Z0, Z1] = InkColumns(Img.get(), Zoomed);
  ASSERT_GT(P1, P0);
  double Ratio = double(Z1 - Z0) / double(P1 - P0);
  EXPECT_GT(Ratio, 1.7) << P0 << ".." << P1 << " vs " << Z0 << ".." << Z1;
  EXPECT_LT(Ratio, 2.3);

  // The zoomed text is hit at its zoomed place: a click past the plain
  // text's end but inside the zoomed one lands inside the word.
  Zoomed->SetFocus();
  Pump();
  SimulateClick(At(Zoomed, P1 + 4, 20));
  Pump();
  EXPECT_LT(Zoomed->GetSelStart(), Zoomed->GetTextLen());

  for (Integer Bad : {0, 1, -100, 6401}) {
    EXPECT_THROW(SetOrdProp(Zoomed, "Zoom", Bad), ERichEditError) << Bad;
    EXPECT_EQ(Zoomed->GetZoom(), 200);
  }
  Zoomed->SetZoom(6400);
  EXPECT_EQ(Zoomed->GetZoom(), 6400);
}

TEST_F(DBRichSettingsTest, UndoLimitFromTheFormFileBoundsCtrlZAndEachRecordStartsANewHistory) {
  EXPECT_EQ(Plain->GetUndoLimit(), 100);
  EXPECT_EQ(Zoomed->GetUndoLimit(), 2);
  Zoomed->SetFocus();
  Pump();
  Zoomed->SetSelStart(Zoomed->GetTextLen());
  Type(Zoomed, "1");  // one step
  SimulateKeyPress(VK_HOME);
  Pump();
  Type(Zoomed, "2");  // a second step: the caret moved
  SimulateKeyPress(VK_END);
  Pump();
  Type(Zoomed, "345");  // one run of typing, one step
  EXPECT_EQ(Zoomed->GetText(), "2Note of Adams1345");
  Table->Cancel();  // the record gives up its change; the edit shows the field again
  Pump();
  EXPECT_EQ(Zoomed->GetText(), "Note of Adams");
  // A new record's content starts a new history: Ctrl+Z brings back none
  // of the text typed before.
  SimulateKeyPress('Z', false, true);
  Pump();
  EXPECT_EQ(Zoomed->GetText(), "Note of Adams");
  EXPECT_EQ(Table->State(), dsBrowse);

  Zoomed->SetSelStart(Zoomed->GetTextLen());
  Type(Zoomed, "1");
  SimulateKeyPress(VK_HOME);
  Pump();
  Type(Zoomed, "2");
  SimulateKeyPress(VK_END);
  Pump();
  Type(Zoomed, "345");
  // Only the two last steps are taken back.
  SimulateKeyPress('Z', false, true);
  Pump();
  EXPECT_EQ(Zoomed->GetText(), "2Note of Adams1");
  SimulateKeyPress('Z', false, true);
  SimulateKeyPress('Z', false, true);
  Pump();
  EXPECT_EQ(Zoomed->GetText(), "Note of Adams1");
  SimulateKeyPress('Y', false, true);
  Pump();
  EXPECT_EQ(Zoomed->GetText(), "2Note of Adams1");
  static_cast<TWinControl*>(Host->FindComponent("Other"))->SetFocus();
  Pump();
  Table->Post();
  EXPECT_EQ(Table->FieldByName("Notes")->GetAsString().find("2Note of Adams1") != String::npos, true);
}

TEST_F(DBRichSettingsTest, FormattingIsUndoneAndNoLimitMeansNoUndo) {
  Plain->SetFocus();
  Pump();
  Plain->SelectAll();
  SimulateKeyPress('B', false, true);
  Pump();
  Plain->SetSelStart(2);
  EXPECT_TRUE(Plain->CharFormatAt(2).Style.Contains(fsBold));
  SimulateKeyPress('Z', false, true);
  Pump();
  EXPECT_FALSE(Plain->CharFormatAt(2).Style.Contains(fsBold));
  EXPECT_EQ(Plain->GetText(), "Note of Adams");
  // WM_UNDO goes the same way.
  SimulateKeyPress('Y', false, true);
  Pump();
  EXPECT_TRUE(Plain->CharFormatAt(2).Style.Contains(fsBold));
  Plain->Perform(WM_UNDO, 0, 0);
  EXPECT_FALSE(Plain->CharFormatAt(2).Style.Contains(fsBold));

  SetOrdProp(Plain, "UndoLimit", 0);
  Plain->SetSelStart(0);
  Type(Plain, "x");
  SimulateKeyPress('Z', false, true);
  Pump();
  EXPECT_EQ(Plain->GetText(), "xNote of Adams");
  EXPECT_THROW(SetOrdProp(Plain, "UndoLimit", -1), ERichEditError);
  EXPECT_EQ(Plain->GetUndoLimit(), 0);
}

TEST_F(DBRichSettingsTest, WebAddressesAreDrawnAsLinksAndAClickReportsThem) {
  Table->Edit();
  Table->FieldByName("Notes")->SetAsString("see www.example.com/a?b=1, then stop");
  Table->Post();
  Pump();
  ASSERT_EQ(Zoomed->GetText(), "see www.example.com/a?b=1, then stop");
  auto Img = RenderControl(Host.get());
  EXPECT_TRUE(HasBlue(Img.get(), Zoomed));
  EXPECT_FALSE(HasBlue(Img.get(), Plain));  // detection off

  // Clicks on the word before, on the address and (detection off) on the
  // other edit's address.
  Zoomed->SetZoom(100);
  Pump();
  TBitmap Probe(1, 1);
  Probe.Canvas()->Font()->Assign(Zoomed->GetFont());
  Integer See = Probe.Canvas()->TextWidth("see ");
  Integer Addr = Probe.Canvas()->TextWidth("www.example");
  SimulateClick(At(Zoomed, 4 + See / 2, 10));
  Pump();
  EXPECT_TRUE(Host->Clicks.empty());
  SimulateClick(At(Zoomed, 3 + See + Addr / 2, 10));
  Pump();
  ASSERT_EQ(Host->Clicks.size(), 1u);
  EXPECT_EQ(Host->Clicks[0], "www.example.com/a?b=1 left");
  SimulateClick(At(Plain, 3 + See + Addr / 2, 10));
  Pump();
  EXPECT_EQ(Host->Clicks.size(), 1u);

  // A handler that frees the edit it is handed.
  Host->FreeOnClick = true;
  SimulateClick(At(Zoomed, 3 + See + Addr / 2, 10));
  Pump();
  EXPECT_EQ(Host->Clicks.size(), 2u);
  EXPECT_EQ(Host->FindComponent("Zoomed"), nullptr);
}

}  // namespace
