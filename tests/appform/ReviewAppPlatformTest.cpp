// What the application components lean on in the platform: a bare form
// painting itself, the application minimising, restoring and asking for
// help, and the frame painting only the part of itself it is asked to.
#include "AppFormTestSupport.h"
#include "KxAppEvent.h"
#include "gfx/Regions.h"
#include "vcl/AppExtras.h"
#include "vcl/StdCtrls.h"
#include "win/Help.h"

namespace appformtest {
namespace {

class ReviewAppPlatformTest : public AppFormFixture {
 protected:
  void TearDown() override {
    SetHelpHook(nullptr);
    ApplicationExtras().OnHelp = nullptr;
    ApplicationExtras().OnMinimize = nullptr;
    ApplicationExtras().OnRestore = nullptr;
    Application->Restore();
    Application->HelpFile.clear();
    AppFormFixture::TearDown();
  }
};

TEST_F(ReviewAppPlatformTest, FormPaintsItselfWithAndWithoutControls) {
  Integer Paints = 0;
  TColor Seen = clNone;
  Form->OnPaint = TNotifyEvent([&](TObject*) {
    ++Paints;
    Form->Canvas()->Brush()->SetColor(clRed);
    Form->Canvas()->FillRect(TRect(0, 0, 20, 20));
  });
  Form->Show();
  Pump();
  EXPECT_GT(Paints, 0) << "a form without controls never ran OnPaint";
  TBitmap B;
  TRect R;
  GetWindowRect(Form->Handle(), R);
  B.SetSize(R.Width(), R.Height());
  ASSERT_TRUE(CaptureWindow(Form->Handle(), B.Canvas()->GetHandle()));
  TPoint C = Form->ClientToScreen(TPoint(5, 5));
  Seen = B.Canvas()->GetPixel(C.X - R.Left, C.Y - R.Top);
  EXPECT_EQ(ColorToRGB(Seen), ColorToRGB(clRed));

  // With a control the form still paints (the path that already worked).
  TLabel* L = new TLabel(Form.get());
  L->SetParent(Form.get());
  L->SetBounds(100, 100, 40, 20);
  const Integer Before = Paints;
  Form->Invalidate();
  Form->Update();
  Pump();
  EXPECT_GT(Paints, Before);
}

TEST_F(ReviewAppPlatformTest, MinimizeAndRestoreActOnTheFormsOnceAndFireTheEvents) {
  std::unique_ptr<TForm> Second(CreateNewForm<TForm>(nullptr));
  std::unique_ptr<TForm> Hidden(CreateNewForm<TForm>(nullptr));
  Second->SetBounds(520, 100, 200, 150);
  Form->Show();
  Second->Show();
  Pump();
  String Log;
  ApplicationExtras().OnMinimize = TNotifyEvent([&](TObject* S) {
    EXPECT_EQ(S, Application);
    Log += "m";
  });
  ApplicationExtras().OnRestore = TNotifyEvent([&](TObject*) { Log += "r"; });

  Application->Minimize();
  Pump();
  EXPECT_TRUE(IsIconic(Form->Handle()));
  EXPECT_TRUE(IsIconic(Second->Handle()));
  EXPECT_FALSE(Hidden->GetVisible());
  Application->Minimize();  // already minimised: nothing more
  EXPECT_EQ(Log, "m");

  // A form freed while the application is minimised is skipped.
  Second.reset();
  Application->Restore();
  Pump();
  EXPECT_FALSE(IsIconic(Form->Handle()));
  EXPECT_TRUE(IsWindowVisible(Form->Handle()));
  EXPECT_EQ(Form->GetWindowState(), wsNormal);
  EXPECT_FALSE(Hidden->GetVisible()) << "a hidden form was shown by Restore";
  Application->Restore();
  EXPECT_EQ(Log, "mr");
}

TEST_F(ReviewAppPlatformTest, HelpContextAsksTheEventThenTheHelpEngine) {
  struct TCall {
    String File;
    UINT Command;
    UINT_PTR Data;
  };
  std::vector<TCall> Calls;
  SetHelpHook([&](HWND, const String& File, UINT Command, UINT_PTR Data) {
    Calls.push_back({File, Command, Data});
    return true;
  });
  Application->HelpFile = "guide.hlp";

  // No handler: the engine gets the context for the application's file.
  EXPECT_TRUE(Application->HelpContext(42));
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0].File, "guide.hlp");
  EXPECT_EQ(Calls[0].Command, HELP_CONTEXT);
  EXPECT_EQ(Calls[0].Data, UINT_PTR(42));

  // A handler that answers itself keeps the engine out; its result counts.
  struct TCase {
    bool CallHelp, Answer;
    size_t EngineCalls;
    bool Result;
  } Cases[] = {{false, true, 1, true}, {false, false, 1, false}, {true, false, 2, true}};
  for (const TCase& K : Cases) {
    Word Command = 0;
    NativeInt Data = 0;
    ApplicationExtras().OnHelp = THelpEvent([&](Word C, NativeInt D, bool& CallHelp) {
      Command = C;
      Data = D;
      CallHelp = K.CallHelp;
      return K.Answer;
    });
    EXPECT_EQ(Application->HelpContext(7), K.Result);
    EXPECT_EQ(Command, Word(HELP_CONTEXT));
    EXPECT_EQ(Data, 7);
    EXPECT_EQ(Calls.size(), K.EngineCalls);
  }

  // A refusing engine is reported as no help.
  ApplicationExtras().OnHelp = nullptr;
  SetHelpHook([](HWND, const String&, UINT, UINT_PTR) { return false; });
  EXPECT_FALSE(Application->HelpContext(3));
}

TEST_F(ReviewAppPlatformTest, ApplicationEventsSeeMinimizeRestoreAndHelpFromTheApplication) {
  std::unique_ptr<TKxAppEvents> Events(new TKxAppEvents(nullptr));
  String Log;
  Events->OnMinimize = TNotifyEvent([&](TObject*) { Log += "m"; });
  Events->OnRestore = TNotifyEvent([&](TObject*) { Log += "r"; });
  Events->OnHelp = THelpEvent([&](Word, NativeInt D, bool& CallHelp) {
    Log += "h" + IntToStr(Integer(D));
    CallHelp = false;
    return true;
  });
  Form->Show();
  Pump();
  Application->Minimize();
  Application->Restore();
  EXPECT_TRUE(Application->HelpContext(5));
  EXPECT_EQ(Log, "mrh5");
}

TEST_F(ReviewAppPlatformTest, FramePaintsOnlyTheRegionItIsGiven) {
  Form->Show();
  Pump();
  TRect W;
  GetWindowRect(Form->Handle(), W);
  // Paint the whole window a marker colour, then ask the frame to paint the
  // left half of itself only.
  HDC DC = GetWindowDC(Form->Handle());
  TDeviceContext::FromHandle(DC)->FillRect(TRect(0, 0, W.Width(), W.Height()), [] {
    TBrushData B;
    B.Color = ColorToRGB(clFuchsia);
    return B;
  }());
  ReleaseDC(Form->Handle(), DC);
  HRGN Left = CreateRectRgn(W.Left, W.Top, W.Left + W.Width() / 2, W.Bottom);
  SendMessage(Form->Handle(), WM_NCPAINT, WPARAM(Left), 0);
  DeleteRgn(Left);

  TBitmap B;
  B.SetSize(W.Width(), W.Height());
  ASSERT_TRUE(CaptureWindow(Form->Handle(), B.Canvas()->GetHandle()));
  const Integer Y = GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
  const TColor Marker = ColorToRGB(clFuchsia);
  EXPECT_NE(ColorToRGB(B.Canvas()->GetPixel(W.Width() / 4, Y)), Marker) << "the asked part was not painted";
  EXPECT_EQ(ColorToRGB(B.Canvas()->GetPixel(W.Width() * 3 / 4 - 40, Y)), Marker) << "painted outside the region";
  EXPECT_EQ(ColorToRGB(B.Canvas()->GetPixel(W.Width() - 2, W.Height() / 2)), Marker);

  // WPARAM 1 still paints the whole frame.
  SendMessage(Form->Handle(), WM_NCPAINT, 1, 0);
  ASSERT_TRUE(CaptureWindow(Form->Handle(), B.Canvas()->GetHandle()));
  EXPECT_NE(ColorToRGB(B.Canvas()->GetPixel(W.Width() * 3 / 4 - 40, Y)), Marker);
}

}  // namespace
}  // namespace appformtest
