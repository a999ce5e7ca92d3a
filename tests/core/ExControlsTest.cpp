// The message-dispatch layer: routing of each message to its operation and
// on to the framework, dialog codes, hint colours, mouse enter and leave,
// the no-subclass query and the focus border.
#include <set>
#include <string>
#include <vector>

#include "ExTestSupport.h"
#include "KxExCheckLst.h"
#include "KxExComCtrls.h"
#include "KxExControls.h"
#include "KxExExtCtrls.h"
#include "KxExForms.h"
#include "KxExMask.h"
#include "KxExStdCtrls.h"

using namespace kx;
using namespace extest;

namespace {

// Records which operations of the layer run and what reaches the framework's
// own dispatcher; the operations named in Swallow do not call inherited.
template <class B>
class TProbeT : public B {
 public:
  using B::B;
  // Names of the operations in call order. An operation is logged even when Swallow stops its
  // inherited call.
  std::vector<std::string> Calls;
  // Copies taken on arrival, so Result holds the value from before the framework handled the
  // message.
  std::vector<TMessage> Seen;
  std::set<std::string> Swallow;
  // Borrowed list that the enter and leave event handlers also write to, so the order between
  // events and framework handling shows up. Null switches this off.
  std::vector<std::string>* Trace = nullptr;

  // Stands where a default operation hands its message on to the framework. The message is
  // recorded first, so one that then throws or gets the canned dialog code still counts as having
  // reached the framework.
  void Dispatch(TMessage& M) override {
    Seen.push_back(M);
    if (Trace && (M.Msg == CM_MOUSEENTER || M.Msg == CM_MOUSELEAVE))
      Trace->push_back(M.Msg == CM_MOUSEENTER ? "framework enter" : "framework leave");
    if (ThrowOn == M.Msg) throw Exception("framework failed");
    // Answers in place of the framework and skips B::Dispatch, which lets a test choose the exact
    // bits that come back to the layer.
    if (M.Msg == WM_GETDLGCODE && FrameworkDlgc >= 0) {
      M.Result = FrameworkDlgc;
      return;
    }
    B::Dispatch(M);
  }
  // Messages of this number that reached the framework's dispatcher.
  std::vector<TMessage> SeenOf(UINT Msg) const {
    // Returns copies in arrival order, so the result stays valid after Seen is cleared or grows.
    std::vector<TMessage> R;
    for (const TMessage& M : Seen)
      if (M.Msg == Msg) R.push_back(M);
    return R;
  }
  // Message number on which Dispatch throws, used to test clean-up on the failure path.
  UINT ThrowOn = 0;
  // Canned answer to WM_GETDLGCODE. Any negative value means the real framework answers, since 0
  // is itself a possible answer.
  LRESULT FrameworkDlgc = -1;
  using B::MouseInside;

 protected:
  // Logs the operation and tells the caller whether to go on to the inherited one. The name must
  // match the spelling used in Swallow and in the Routes table, because the link between them is
  // plain string comparison.
  bool Pass(const char* Name) {
    Calls.push_back(Name);
    return Swallow.count(Name) == 0;
  }
  void TextChanged() override {
    if (Pass("TextChanged")) B::TextChanged();
  }
  // The text is stored before Pass is asked, so a swallowed key still leaves its text behind.
  // Swallowing answers false, which the sender sees as 0.
  bool WantKey(Integer Key, TShiftState Shift, const WideString& KeyText) override {
    LastKeyText = KeyText;
    return Pass("WantKey") ? B::WantKey(Key, Shift, KeyText) : false;
  }
  // Stores the unpacked point first, for the same reason as WantKey, so tests can check how the
  // coordinates were decoded.
  bool HitTest(Integer X, Integer Y) override {
    LastHit = TPoint(X, Y);
    return Pass("HitTest") ? B::HitTest(X, Y) : false;
  }
  void FocusChanged(TWinControl* C) override {
    if (Pass("FocusChanged")) B::FocusChanged(C);
  }
  void VisibleChanged() override {
    if (Pass("VisibleChanged")) B::VisibleChanged();
  }
  void EnabledChanged() override {
    if (Pass("EnabledChanged")) B::EnabledChanged();
  }
  void ColorChanged() override {
    if (Pass("ColorChanged")) B::ColorChanged();
  }
  void FontChanged() override {
    if (Pass("FontChanged")) B::FontChanged();
  }
  void ParentFontChanged() override {
    if (Pass("ParentFontChanged")) B::ParentFontChanged();
  }
  void ParentColorChanged() override {
    if (Pass("ParentColorChanged")) B::ParentColorChanged();
  }
  void ParentShowHintChanged() override {
    if (Pass("ParentShowHintChanged")) B::ParentShowHintChanged();
  }
  bool HintShow(THintInfo& Info) override { return Pass("HintShow") ? B::HintShow(Info) : false; }
  void MouseEnter(TControl* C) override {
    if (Pass("MouseEnter")) B::MouseEnter(C);
  }
  void MouseLeave(TControl* C) override {
    if (Pass("MouseLeave")) B::MouseLeave(C);
  }

 public:
  WideString LastKeyText;
  TPoint LastHit;
};

using TGraphicProbe = TProbeT<TKxExGraphicControl>;

// Adds the operations that exist only on a control with its own window. BoundsChanged and
// GetDlgCode do not go through Pass, so putting their names in Swallow has no effect, and neither
// calls the inherited operation.
class TWinProbe : public TProbeT<TKxExCustomControl> {
 public:
  using TProbeT<TKxExCustomControl>::TProbeT;
  // Optional hook that edits the code set as an override of GetDlgCode would.
  std::function<void(TDlgCodes&)> OnDlgCode;
  TDlgCodes CodesSeen;
  std::vector<std::string> ListTrace;

 protected:
  void BoundsChanged() override {
    Calls.push_back("BoundsChanged");
    SizeSeenBeforeBounds = !SeenOf(WM_SIZE).empty();
  }
  // CodesSeen is copied before the hook runs, so it shows what the layer decoded from the
  // framework's answer and not what the test made of it.
  void GetDlgCode(TDlgCodes& Code) override {
    Calls.push_back("GetDlgCode");
    CodesSeen = Code;
    if (OnDlgCode) OnDlgCode(Code);
  }
  void FocusSet(HWND Prev) override {
    if (Pass("FocusSet")) TProbeT::FocusSet(Prev);
  }
  void FocusKilled(HWND Next) override {
    if (Pass("FocusKilled")) TProbeT::FocusKilled(Next);
  }
  // A swallowed erase answers false and never reaches the inherited operation, so the framework
  // does not see it.
  bool DoEraseBackground(TCanvas* C, LPARAM P) override {
    return Pass("DoEraseBackground") ? TProbeT::DoEraseBackground(C, P) : false;
  }
  void CursorChanged() override {
    if (Pass("CursorChanged")) TProbeT::CursorChanged();
  }
  void ShowingChanged() override {
    if (Pass("ShowingChanged")) TProbeT::ShowingChanged();
  }
  void ShowHintChanged() override {
    if (Pass("ShowHintChanged")) TProbeT::ShowHintChanged();
  }
  // The trace notes whether the child already has this control as its parent at the moment of the
  // call. That tells "before the change" from "after the change" without looking at the order of
  // messages.
  void ControlsListChanging(TControl* C, bool Inserting) override {
    ListTrace.push_back(std::string("changing ") + (Inserting ? "+" : "-") + (C->Parent() == this ? " in" : " out"));
    if (Pass("ControlsListChanging")) TProbeT::ControlsListChanging(C, Inserting);
  }
  void ControlsListChanged(TControl* C, bool Inserting) override {
    ListTrace.push_back(std::string("changed ") + (Inserting ? "+" : "-") + (C->Parent() == this ? " in" : " out"));
    if (Pass("ControlsListChanged")) TProbeT::ControlsListChanged(C, Inserting);
  }

 public:
  // Overwritten by each BoundsChanged call, so it describes the latest one.
  bool SizeSeenBeforeBounds = false;
};

// One message, the operation it runs and what the framework must see.
struct TRoute {
  // Must equal the string the probe passes to Pass for this operation, as it serves both as the
  // expected log entry and as the Swallow key.
  const char* Op;
  UINT Msg;
  bool ControlInLParam;  // LParam carries the probe itself
  // Set for operations that the graphic probe does not have. CheckRoutes skips these rows for it.
  bool WindowedOnly;
};

// A new row is enough to cover a new operation with a plain message, provided that the probe
// overrides it through Pass. Operations that need special arguments or results, such as WantKey
// and HitTest, have tests of their own below.
const TRoute Routes[] = {
    {"VisibleChanged", CM_VISIBLECHANGED, false, false},
    {"EnabledChanged", CM_ENABLEDCHANGED, false, false},
    {"TextChanged", CM_TEXTCHANGED, false, false},
    {"FontChanged", CM_FONTCHANGED, false, false},
    {"ColorChanged", CM_COLORCHANGED, false, false},
    {"ParentFontChanged", CM_PARENTFONTCHANGED, false, false},
    {"ParentColorChanged", CM_PARENTCOLORCHANGED, false, false},
    {"ParentShowHintChanged", CM_PARENTSHOWHINTCHANGED, false, false},
    {"FocusChanged", CM_FOCUSCHANGED, true, false},
    {"MouseEnter", CM_MOUSEENTER, true, false},
    {"MouseLeave", CM_MOUSELEAVE, true, false},
    {"CursorChanged", CM_CURSORCHANGED, false, true},
    {"ShowingChanged", CM_SHOWINGCHANGED, false, true},
    {"ShowHintChanged", CM_SHOWHINTCHANGED, false, true},
    {"FocusSet", WM_SETFOCUS, false, true},
    {"FocusKilled", WM_KILLFOCUS, false, true},
};

// Sends the message of each route twice, first with the default running and then with it
// swallowed. For MouseEnter, both rounds must log exactly "MouseEnter". The first must show one
// CM_MOUSEENTER at the framework with the probe in LParam, and the second must show none.
template <class P>
void CheckRoutes(P& Probe, bool Windowed) {
  for (const TRoute& R : Routes) {
    if (R.WindowedOnly && !Windowed) continue;
    SCOPED_TRACE(R.Op);
    // The cast to TControl* comes before the conversion to an integer, because the number carries
    // no type and the receiver takes it as a TControl*. With several base classes, a derived
    // pointer may hold a different address.
    LPARAM L = R.ControlInLParam ? LPARAM(static_cast<TControl*>(&Probe)) : 0;
    for (bool Swallowed : {false, true}) {
      // Everything recorded is reset for each round, so entries from an earlier route or from
      // construction cannot satisfy the checks.
      Probe.Calls.clear();
      Probe.Seen.clear();
      Probe.Swallow.clear();
      if (Swallowed) Probe.Swallow.insert(R.Op);
      Probe.Perform(R.Msg, 0, L);
      // Comparing the whole list also proves that no second operation ran and that this one did
      // not run twice.
      EXPECT_EQ(Probe.Calls, std::vector<std::string>{R.Op});
      auto Seen = Probe.SeenOf(R.Msg);
      if (Swallowed) {
        EXPECT_TRUE(Seen.empty()) << "the framework must not see a message the override kept";
      } else {
        // Has to be an ASSERT, since the next lines index the first element.
        ASSERT_EQ(Seen.size(), 1u);
        EXPECT_EQ(Seen[0].WParam, 0u);
        EXPECT_EQ(Seen[0].LParam, L);
      }
    }
  }
}

// Runs the shared table against both variants: a control without a window and one with its own
// window.
TEST(ExControlsRouting, EachDefaultPassesItsMessageToTheFrameworkAndAnOverrideCanKeepIt) {
  TGraphicProbe G(nullptr);
  CheckRoutes(G, false);
  TWinProbe W(nullptr);
  CheckRoutes(W, true);
  // The graphic variant has no windowed operations: those messages go
  // straight to the framework.
  G.Calls.clear();
  // Calls was just cleared, so an empty list afterwards means that neither message was routed to
  // an operation.
  G.Perform(CM_SHOWINGCHANGED);
  G.Perform(CM_CURSORCHANGED);
  EXPECT_TRUE(G.Calls.empty());
}

// Covers the operations that return a value or work on a record. Arguments must come out decoded
// in the operation, go back packed unchanged to the framework, and the answer must return as the
// message result.
TEST(ExControlsRouting, KeysHitTestsAndHintsCarryTheirArgumentsBothWays) {
  TWinProbe W(nullptr);
  // Alt+A: the key in WParam, the Alt bit in the key data.
  EXPECT_EQ(W.Perform(CM_DIALOGCHAR, 'A', 0x20000000), 0);
  EXPECT_EQ(W.LastKeyText, WideString(u"A"));
  auto Keys = W.SeenOf(CM_DIALOGCHAR);
  ASSERT_EQ(Keys.size(), 1u);
  EXPECT_EQ(Keys[0].WParam, WPARAM('A'));
  EXPECT_EQ(Keys[0].LParam, 0x20000000);

  // Negative coordinates survive the 16-bit packing; the framework answers
  // HTCLIENT (non-zero), which becomes True and then 1.
  LPARAM XY = SmallPointToLong({-3, 7});
  EXPECT_EQ(W.Perform(CM_HITTEST, 0, XY), 1);
  // X travels in the low word and Y in the high word, so (-3, 7) is packed as 0x0007FFFD. Reading
  // the low word without its sign would give 65533 instead of -3.
  EXPECT_EQ(W.LastHit, TPoint(-3, 7));
  ASSERT_EQ(W.SeenOf(CM_HITTEST).size(), 1u);
  EXPECT_EQ(W.SeenOf(CM_HITTEST)[0].LParam, XY);

  THintInfo Info;
  // The record starts with a colour other than the control's, so the lime found afterwards can
  // only have been written during the call.
  Info.HintColor = clRed;
  W.HintColor = clLime;
  W.Perform(CM_HINTSHOW, 0, LPARAM(&Info));
  EXPECT_EQ(Info.HintColor, clLime);
  ASSERT_EQ(W.SeenOf(CM_HINTSHOW).size(), 1u);
  EXPECT_EQ(W.SeenOf(CM_HINTSHOW)[0].LParam, LPARAM(&Info)) << "the framework works on the caller's record";

  // Suppressed key and hit test answer 0 without asking the framework.
  W.Seen.clear();
  // Assignment replaces the whole set, so exactly these two operations are swallowed from here on.
  W.Swallow = {"WantKey", "HitTest"};
  EXPECT_EQ(W.Perform(CM_HITTEST, 0, XY), 0);
  EXPECT_EQ(W.Perform(CM_DIALOGCHAR, 'A', 0), 0);
  EXPECT_TRUE(W.Seen.empty());
}

// Puts a child in and takes it out again. "Changing" must run while the old parent still applies
// and "changed" once the new one does, so insertion reads out then in, and removal reads in then
// out.
TEST(ExControlsRouting, ChildListChangesBracketTheChangeInBothDirections) {
  // The form owns the controls created with it as their owner, so deleting the form at the end
  // frees them as well.
  TForm* F = CreateNewForm<TForm>(nullptr);
  auto* W = new TWinProbe(F);
  W->SetParent(F);
  auto* Child = new TKxExGraphicControl(F);
  Child->SetParent(W);
  Child->SetParent(nullptr);
  EXPECT_EQ(W->ListTrace, (std::vector<std::string>{"changing + out", "changed + in", "changing - in", "changed - out"}));
  // The framework still sees the messages it sent, unchanged.
  auto L = W->SeenOf(CM_CONTROLLISTCHANGE);
  auto C = W->SeenOf(CM_CONTROLCHANGE);
  ASSERT_EQ(L.size(), 2u);
  ASSERT_EQ(C.size(), 2u);
  // LParam tells the direction: 1 for the insertion and 0 for the removal that followed. The two
  // message numbers are checked separately here, so their order relative to each other is covered
  // by ListTrace alone.
  EXPECT_EQ(L[0].LParam, 1);
  EXPECT_EQ(L[1].LParam, 0);
  EXPECT_EQ(C[0].LParam, 1);
  EXPECT_EQ(C[1].LParam, 0);
  EXPECT_EQ(L[0].WParam, WPARAM(static_cast<TControl*>(Child)));
  // Deleting an owned component first is fine, because it takes itself off its owner's list, so
  // the form does not free it a second time.
  delete Child;
  delete F;
}

TEST(ExControlsRouting, SizeReachesTheFrameworkBeforeBoundsChanged) {
  TForm* F = CreateNewForm<TForm>(nullptr);
  auto* W = new TWinProbe(F);
  W->SetParent(F);
  // The window must exist before the resize, because WM_SIZE is a window message and a control
  // without a handle would not receive it.
  W->HandleNeeded();
  W->Calls.clear();
  W->SetBounds(0, 0, 50, 40);
  // Counts one name instead of comparing the whole list, as a resize may run other operations too.
  ASSERT_EQ(std::count(W->Calls.begin(), W->Calls.end(), "BoundsChanged"), 1);
  EXPECT_TRUE(W->SizeSeenBeforeBounds);
  delete F;
}

// Checks the device context from outside the layer. The save level must be the same before and
// after the message, which shows that each saved state was restored, on the normal path and when
// an exception passes through.
TEST(ExControlsRouting, EraseBackgroundWrapsTheDCAndRestoresItsStateAlsoOnFailure) {
  TBitmap Bmp(20, 20);
  HDC DC = Bmp.Canvas()->GetHandle();
  TDeviceContext* D = TDeviceContext::FromHandle(DC);
  const Integer Level = D->SaveLevel();
  TWinProbe W(nullptr);
  W.SetColor(clRed);
  W.SetBounds(0, 0, 20, 20);
  // Setting the colour and bounds can log operations of its own, and the next check compares the
  // complete list.
  W.Calls.clear();
  W.Perform(WM_ERASEBKGND, WPARAM(DC), 77);
  EXPECT_EQ(W.Calls, std::vector<std::string>{"DoEraseBackground"});
  auto Seen = W.SeenOf(WM_ERASEBKGND);
  ASSERT_EQ(Seen.size(), 1u);
  EXPECT_EQ(HDC(Seen[0].WParam), DC) << "the temporary canvas draws on the caller's DC";
  EXPECT_EQ(Seen[0].LParam, 77);
  EXPECT_EQ(D->SaveLevel(), Level);
  // A red pixel in the bitmap shows that the framework's fill really arrived on the device context
  // that was passed in.
  EXPECT_EQ(Bmp.Canvas()->GetPixel(5, 5), clRed);

  W.ThrowOn = WM_ERASEBKGND;
  // Dispatch throws in the middle of the inherited erase, while the temporary canvas is in use.
  // The restore must therefore happen during unwinding.
  EXPECT_THROW(W.Perform(WM_ERASEBKGND, WPARAM(DC), 0), Exception);
  EXPECT_EQ(D->SaveLevel(), Level);
  // The hint's message record is released on the way out too (the leak
  // checker watches this one).
  W.ThrowOn = CM_HINTSHOW;
  THintInfo Info;
  EXPECT_THROW(W.Perform(CM_HINTSHOW, 0, LPARAM(&Info)), Exception);
}

// First lets the default run, then swallows it. Both the new colour and the event come from the
// default, so keeping the message must stop both together.
TEST(ExControlsRouting, AParentColourChangeKeptByAnOverrideLeavesTheColourAlone) {
  TForm* F = CreateNewForm<TForm>(nullptr);
  auto* W = new TWinProbe(F);
  W->SetParent(F);
  Integer Fired = 0;
  TColor ColourAtEvent = clNone;
  W->OnParentColorChange = TNotifyEvent([&](TObject*) {
    ++Fired;
    // Reads the colour inside the event, because reading it afterwards could not show whether the
    // event came before or after the framework's change.
    ColourAtEvent = W->GetColor();
  });
  F->SetColor(clYellow);
  EXPECT_EQ(W->GetColor(), clYellow);
  EXPECT_EQ(Fired, 1);
  EXPECT_EQ(ColourAtEvent, clYellow) << "the event follows the framework's handling";

  W->Swallow.insert("ParentColorChanged");
  F->SetColor(clAqua);
  // The form is aqua by now, but the control keeps the yellow from the first change and the
  // counter stays at 1.
  EXPECT_EQ(W->GetColor(), clYellow);
  EXPECT_EQ(Fired, 1);
  delete F;
}

// ---------------------------------------------------------------------------
// Dialog codes
// ---------------------------------------------------------------------------
TEST(ExDialogCodes, EachCodeMapsToItsBitAndOtherBitsAreDropped) {
  const std::pair<TDlgCode, Integer> Map[] = {
      {dgcAllKeys, 0x0004}, {dgcArrows, 0x0001},    {dgcChars, 0x0080},
      {dgcButton, 0x2000},  {dgcHasSetSel, 0x0008}, {dgcTab, 0x0002},
  };
  // Checks both conversions with the same pair, so the two functions cannot drift apart for a
  // single code.
  for (auto [Code, Bit] : Map) {
    EXPECT_EQ(DlgCodesToDlgc(TDlgCodes{Code}), Bit);
    EXPECT_EQ(DlgcToDlgCodes(Bit), TDlgCodes{Code});
  }
  // dgcNative is a marker for the layer and has no bit in the window message, so it adds nothing
  // to the number.
  EXPECT_EQ(DlgCodesToDlgc(TDlgCodes{dgcNative}), 0);
  EXPECT_EQ(DlgcToDlgCodes(DLGC_DEFPUSHBUTTON | DLGC_STATIC | DLGC_RADIOBUTTON), TDlgCodes());
  // The combined value is 0x2081, which must split into exactly these three codes.
  EXPECT_EQ(DlgcToDlgCodes(0x2000 | 0x0080 | 0x0001), (TDlgCodes{dgcButton, dgcChars, dgcArrows}));
}

TEST(ExDialogCodes, TheFrameworkAnswerStandsUnlessNativeIsRemoved) {
  TWinProbe W(nullptr);
  // Mixes a bit that has a code (arrows) with two that have none. The value is 0x0111, and the
  // last check shows what happens to the two without a code.
  const LRESULT Framework = DLGC_WANTARROWS | DLGC_DEFPUSHBUTTON | DLGC_STATIC;
  W.FrameworkDlgc = Framework;

  EXPECT_EQ(W.Perform(WM_GETDLGCODE), Framework);
  // The layer adds dgcNative to the decoded codes before calling GetDlgCode. An override has to
  // take it out to have its own set used.
  EXPECT_EQ(W.CodesSeen, (TDlgCodes{dgcArrows, dgcNative}));

  W.OnDlgCode = [](TDlgCodes& C) { C.Include(dgcTab); };
  EXPECT_EQ(W.Perform(WM_GETDLGCODE), Framework) << "with dgcNative kept, changes are ignored";

  W.OnDlgCode = [](TDlgCodes& C) {
    C.Exclude(dgcNative);
    C.Include(dgcTab);
  };
  // The answer is now built from the set alone: arrows 0x0001 and tab 0x0002 give 0x0003. The
  // 0x0110 part of the framework's answer had no code to carry it.
  EXPECT_EQ(W.Perform(WM_GETDLGCODE), DLGC_WANTARROWS | DLGC_WANTTAB)
      << "bits without a code are lost once the answer is replaced";
}

// Groups the small helpers that build message arguments: key data, packed points and message
// records.
TEST(ExDialogCodes, ShiftStatesBecomeKeyDataBits) {
  EXPECT_EQ(ShiftStateToKeyData(TShiftState{ssAlt}), 0x20000000);
  EXPECT_EQ(ShiftStateToKeyData(TShiftState{ssCtrl}), 0x10000000);
  EXPECT_EQ(ShiftStateToKeyData(TShiftState{ssShift}), 0x08000000);
  // The three key bits add up to 0x38000000. ssLeft and ssDouble describe the mouse and must leave
  // no trace in the key data.
  EXPECT_EQ(ShiftStateToKeyData(TShiftState{ssAlt, ssCtrl, ssShift, ssLeft, ssDouble}), 0x38000000);
  EXPECT_EQ(SmallPointToLong({1, 2}), 0x00020001);
  // -1 becomes 0xFFFF in the low word and -2 becomes 0xFFFE in the high word. The sign of X must
  // not spill over into Y, which would turn the high word into 0xFFFF.
  EXPECT_EQ(uint32_t(SmallPointToLong({-1, -2})), 0xFFFEFFFFu);
  TMessage M = CreateWMMessage(CM_HITTEST, 3, static_cast<TControl*>(nullptr));
  EXPECT_EQ(M.Msg, CM_HITTEST);
  EXPECT_EQ(M.WParam, 3u);
  EXPECT_EQ(M.LParam, 0);
  EXPECT_EQ(M.Result, 0);
}

// ---------------------------------------------------------------------------
// Hint colours
// ---------------------------------------------------------------------------
TEST(ExHintColor, DefaultAsksTheParentsAndNoneTakesTheApplications) {
  // Read from the application instead of written out here, so the expectation holds whatever
  // colour it is set to.
  const TColor AppColor = Application->HintColor;
  struct TCase {
    const char* Name;
    TColor Outer, Inner, Own;  // grandparent, parent, control
    TColor Expected;
  };
  const TColor Start = clRed;  // what the hint record holds before
  // The search starts at the control and goes outward until it meets something other than
  // clDefault. In "parent with none", the control defers, the inner panel says clNone, and the
  // search ends there with the application's colour. The outer panel's blue is never reached.
  const TCase Cases[] = {
      {"own colour", clDefault, clDefault, clLime, clLime},
      {"parent decides", clDefault, TColor(0x00FFFF), clDefault, TColor(0x00FFFF)},
      {"nearest ancestor decides", clBlue, clDefault, clDefault, clBlue},
      {"none means the application's", clBlue, TColor(0x00FFFF), clNone, AppColor},
      {"parent with none", clBlue, clNone, clDefault, AppColor},
      {"no colour anywhere keeps the record", clDefault, clDefault, clDefault, Start},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TForm* F = CreateNewForm<TForm>(nullptr);
    auto* Outer = new TKxExCustomPanel(F);
    Outer->SetParent(F);
    auto* Inner = new TKxExCustomPanel(F);
    Inner->SetParent(Outer);
    auto* Ctl = new TKxExCustomLabel(F);
    Ctl->SetParent(Inner);
    Outer->HintColor = C.Outer;
    Inner->HintColor = C.Inner;
    Ctl->HintColor = C.Own;
    THintInfo Info;
    Info.HintColor = Start;
    // Goes through the message and not straight to GetHintColor, so the routing and the colour
    // search are tested together.
    Ctl->Perform(CM_HINTSHOW, 0, LPARAM(&Info));
    EXPECT_EQ(Info.HintColor, C.Expected);
    delete F;
  }
  THintInfo Info;
  Info.HintColor = clRed;
  // With no control to ask and clDefault as the colour there is nothing to decide, so the record
  // must stay as it was and the null pointer must not be followed.
  GetHintColor(Info, nullptr, clDefault);
  EXPECT_EQ(Info.HintColor, clRed);
}

class ExHintTest : public ExFixture {};

// Follows the colour all the way to the hint window: the label defers to the panel, and the window
// that appears must carry the panel's colour.
TEST_F(ExHintTest, AControlInsideAYellowParentShowsAYellowHint) {
  TForm* F = CreateNewForm<TForm>(nullptr);
  F->SetBounds(100, 100, 300, 200);
  auto* Panel = new TKxExCustomPanel(F);
  Panel->SetBounds(0, 0, 200, 100);
  Panel->SetParent(F);
  Panel->HintColor = TColor(0x00FFFF);
  auto* Ctl = new TKxExCustomLabel(F);
  Ctl->SetBounds(10, 10, 80, 30);
  Ctl->SetParent(Panel);
  Ctl->SetHint("Hello");
  Ctl->SetShowHint(true);
  F->Show();
  Pump();
  SimulateMouseMove(At(Ctl, 5, 5));
  Pump();
  // Moves the test clock past the hint delay, so the next pump can show the hint without real
  // waiting. The mouse move must be pumped before this, since it starts the delay.
  AdvanceTickCount(Application->HintPause);
  Pump();
  // Stops the test here if no hint came up, because the next line uses the hint window.
  ASSERT_TRUE(Application->HintActive());
  EXPECT_EQ(Application->HintWindow()->GetColor(), TColor(0x00FFFF));
  // Takes the hint down before the form and the label it belongs to are deleted.
  Application->CancelHint();
  delete F;
}

// ---------------------------------------------------------------------------
// Mouse enter and leave
// ---------------------------------------------------------------------------
class ExMouseTest : public ExFixture {
 protected:
  void SetUp() override {
    ExFixture::SetUp();
    Form = CreateNewForm<TForm>(nullptr);
    Form->SetBounds(100, 100, 300, 200);
  }
  void TearDown() override {
    // The form goes first, while the environment set up by the base fixture still exists.
    delete Form;
    ExFixture::TearDown();
  }
  template <class P>
  void CheckEnterLeave(P* Probe) {
    // Collects entries from the two event handlers and from the probe's Dispatch in one list, so
    // their order can be compared in a single check.
    std::vector<std::string> Trace;
    Probe->Trace = &Trace;
    Probe->OnMouseEnter = TNotifyEvent([&](TObject*) {
      // The flag is read inside the handler. It must already be set when the enter event fires and
      // already cleared when the leave event fires.
      Trace.push_back(std::string("OnMouseEnter inside=") + (Probe->MouseInside() ? "1" : "0"));
    });
    Probe->OnMouseLeave = TNotifyEvent([&](TObject*) {
      Trace.push_back(std::string("OnMouseLeave inside=") + (Probe->MouseInside() ? "1" : "0"));
    });
    EXPECT_FALSE(Probe->MouseInside());
    SimulateMouseMove(At(Probe, 5, 5));
    Pump();
    EXPECT_TRUE(Probe->MouseInside());
    // A second move within the same control. It must not produce another enter, which the exact
    // comparison of the trace below would reveal.
    SimulateMouseMove(At(Probe, 8, 6));
    Pump();
    // This point lies on the bare form, outside the probes placed by the tests, so moving there is
    // a plain leave.
    SimulateMouseMove(At(Form, 250, 150));
    Pump();
    EXPECT_FALSE(Probe->MouseInside());
    EXPECT_EQ(Trace, (std::vector<std::string>{"OnMouseEnter inside=1", "framework enter", "framework leave",
                                               "OnMouseLeave inside=0"}));
    // The list is local to this function, so the probe must not keep a pointer to it.
    Probe->Trace = nullptr;
  }
  TForm* Form = nullptr;
};

TEST_F(ExMouseTest, EnterFiresBeforeTheFrameworkAndLeaveAfterItOnceEach) {
  auto* W = new TWinProbe(Form);
  W->SetBounds(10, 10, 60, 40);
  W->SetParent(Form);
  // A graphic control has no window of its own, so its enter and leave reach it by another way
  // than those of the windowed probe. Both must give the same trace.
  auto* G = new TGraphicProbe(Form);
  G->SetBounds(100, 10, 60, 40);
  G->SetParent(Form);
  Form->Show();
  Pump();
  CheckEnterLeave(W);
  CheckEnterLeave(G);
}

// MouseInside and the event both depend on the default operation. When an override keeps the
// message, neither changes, even though the pointer is over the control.
TEST_F(ExMouseTest, AnEnterOverrideWithoutInheritedFiresNothing) {
  auto* G = new TGraphicProbe(Form);
  G->SetBounds(10, 10, 60, 40);
  G->SetParent(Form);
  G->Swallow = {"MouseEnter"};
  Integer Fired = 0;
  G->OnMouseEnter = TNotifyEvent([&](TObject*) { ++Fired; });
  Form->Show();
  Pump();
  SimulateMouseMove(At(G, 5, 5));
  Pump();
  EXPECT_EQ(Fired, 0);
  EXPECT_FALSE(G->MouseInside());
  EXPECT_TRUE(G->SeenOf(CM_MOUSEENTER).empty());
  EXPECT_FALSE(G->MouseInClient) << "the framework's own handling was suppressed too";
}

// ---------------------------------------------------------------------------
// Markers and the no-subclass query
// ---------------------------------------------------------------------------
class TNoSubclassPanel : public TKxExCustomPanel, public IKxNoSubclassMarker {
  VCL_DECLARE_CLASS(TNoSubclassPanel, TKxExCustomPanel)
 public:
  using TKxExCustomPanel::TKxExCustomPanel;
  // Both bases declare the three interface methods. Forwarding them to the panel gives the object
  // one implementation whichever base it is reached through.
  HRESULT QueryInterface(const TGUID& IID, void** Obj) override { return TKxExCustomPanel::QueryInterface(IID, Obj); }
  Integer AddRef() override { return TKxExCustomPanel::AddRef(); }
  Integer Release() override { return TKxExCustomPanel::Release(); }
};

}  // namespace

// Registers the class together with the marker interface. It stands outside the unnamed namespace,
// which is closed before it and opened again after it.
VCL_CLASS_EX(TNoSubclassPanel, TKxExCustomPanel, &DefaultFactory<TNoSubclassPanel>,
             { Published<TNoSubclassPanel>(Rec).Implements<IKxNoSubclassMarker>(); })

namespace {

// Checks the marker twice for each class, on the class record and on a live instance. A new class
// of the layer should be added to this list, since nothing here finds it by itself.
TEST(ExMarkers, EveryExClassIsMarkedAndAnswersTheNoSubclassQueryWithZero) {
  for (TClass Cls : {TKxExGraphicControl::StaticClass(), TKxExPubGraphicControl::StaticClass(),
                     TKxExCustomControl::StaticClass(), TKxExWinControl::StaticClass(),
                     TKxExCustomEdit::StaticClass(), TKxExCustomMemo::StaticClass(),
                     TKxExCustomComboBox::StaticClass(), TKxExCustomListBox::StaticClass(),
                     TKxExButton::StaticClass(), TKxExCustomLabel::StaticClass(),
                     TKxExCustomPanel::StaticClass(), TKxExForm::StaticClass(), TKxForm::StaticClass(),
                     TKxGraphicControl::StaticClass(), TKxCustomControl::StaticClass(),
                     TKxExSplitter::StaticClass(), TKxExScrollBox::StaticClass(),
                     TKxExCustomMaskEdit::StaticClass(), TKxExCheckListBox::StaticClass(),
                     TKxExCustomTreeView::StaticClass(), TKxExTreeView::StaticClass(),
                     TKxExListView::StaticClass(),
                     TKxExHotKey::StaticClass(), TKxExProgressBar::StaticClass(),
                     TKxExDateTimePicker::StaticClass()}) {
    SCOPED_TRACE(Cls->Name);
    EXPECT_TRUE(Supports(Cls, IKxExControlMarker::IID));
    // Built through the class record without an owner, so the smart pointer is the only one to
    // free it. This also shows that each listed class can be created by its registered factory.
    std::unique_ptr<TComponent> C(Cls->CreateComponent(nullptr));
    auto* Ctl = dynamic_cast<TControl*>(C.get());
    ASSERT_NE(Ctl, nullptr);
    EXPECT_EQ(Ctl->Perform(CM_KXNOSUBCLASSQUERY), 0);
    EXPECT_TRUE(Supports(C.get(), IKxExControlMarker::IID));
    EXPECT_NE(GetPropInfo(C.get(), "AboutQuill"), nullptr);
  }
  TNoSubclassPanel P(nullptr);
  // The counterpart to the loop: a class that declares the marker must answer 1 to the same query.
  EXPECT_EQ(P.Perform(CM_KXNOSUBCLASSQUERY), 1);
  TCustomControl Plain(nullptr);
  // A plain framework control must not carry the marker, otherwise the positive checks above would
  // prove nothing.
  EXPECT_FALSE(Supports(&Plain, IKxExControlMarker::IID));
}

TEST(ExMarkers, ConstructionLeavesTheDocumentedDefaults) {
  TKxExCustomEdit E(nullptr);
  EXPECT_EQ(E.HintColor, clDefault);
  EXPECT_FALSE(E.MouseInside());
  EXPECT_FALSE(E.DotNetHighlighting);
  PPropInfo About = GetPropInfo(&E, "AboutQuill");
  ASSERT_NE(About, nullptr);
  // The property is visible to the designer but must not be written to form files.
  EXPECT_FALSE(IsStoredProp(&E, About));
  EXPECT_NE(GetPropInfo(&E, "DotNetHighlighting"), nullptr);
  TKxExPubGraphicControl G(nullptr);
  EXPECT_EQ(G.HintColor, clDefault);
  EXPECT_NE(GetPropInfo(&G, "HintColor"), nullptr);
  EXPECT_NE(GetPropInfo(&G, "OnParentColorChange"), nullptr);
  // The graphic variant publishes the hint colour and the parent colour event but not the focus
  // border setting.
  EXPECT_EQ(GetPropInfo(&G, "DotNetHighlighting"), nullptr);
}

// ---------------------------------------------------------------------------
// Design-time messages
// ---------------------------------------------------------------------------
class TTakeAllDesigner : public IDesignerHook {
 public:
  std::vector<UINT> Offered;
  // Claims whatever it is offered. A false result from DispatchIsDesignMsg therefore means that
  // the message was held back before it got to the designer.
  bool IsDesignMsg(TControl*, TMessage& M) override {
    Offered.push_back(M.Msg);
    return true;
  }
};

TEST(ExDesign, TheDesignerTakesComponentMessagesButNeverFocusKeyOrMouseMessages) {
  TForm* F = CreateNewForm<TForm>(nullptr);
  TTakeAllDesigner Designer;
  auto* W = new TWinProbe(F);
  W->SetParent(F);
  // The function takes the message by non-const reference, which a temporary cannot bind to.
  // Dereferencing the smart pointer gives a usable object that lives until the end of the
  // statement.
  EXPECT_FALSE(DispatchIsDesignMsg(W, *std::make_unique<TMessage>(CreateWMMessage(CM_TEXTCHANGED, 0, 0))))
      << "no designer, no design state";
  F->Designer = &Designer;
  W->SetDesigning(true);
  // Drops what parenting logged, so an empty list after Perform means that TextChanged was not
  // run.
  W->Calls.clear();
  W->Perform(CM_TEXTCHANGED);
  EXPECT_TRUE(W->Calls.empty()) << "the designer took the message";
  EXPECT_EQ(Designer.Offered, std::vector<UINT>{CM_TEXTCHANGED});
  // The key and mouse messages are tested at the first and last number of their ranges, where an
  // off-by-one in a range check would show.
  for (UINT Msg : {WM_SETFOCUS, WM_KILLFOCUS, WM_CANCELMODE, WM_NCHITTEST, WM_KEYDOWN, WM_KEYLAST, WM_MOUSEMOVE,
                   WM_MOUSELAST}) {
    TMessage M = CreateWMMessage(Msg, 0, 0);
    EXPECT_FALSE(DispatchIsDesignMsg(W, M)) << Msg;
  }
  EXPECT_FALSE(DispatchIsDesignMsg(nullptr, *std::make_unique<TMessage>()));
  // The designer is a local object, so it is detached before the form is destroyed and cannot be
  // called during the teardown.
  F->Designer = nullptr;
  delete F;
}

// ---------------------------------------------------------------------------
// The focus border
// ---------------------------------------------------------------------------
class ExBorderTest : public ExFixture {
 protected:
  void SetUp() override {
    ExFixture::SetUp();
    Form = CreateNewForm<TForm>(nullptr);
    Form->SetBounds(100, 100, 300, 200);
    // Iterates by reference to the pointer, so the assignment fills the array itself.
    for (TKxExCustomControl*& C : Boxes) {
      C = new TKxExCustomControl(Form);
      C->SetBevelKind(bkTile);  // a two-pixel frame the client never paints over
      C->SetTabStop(true);
      C->SetColor(clWhite);
      C->SetParent(Form);
    }
    Boxes[0]->SetBounds(10, 10, 80, 40);
    Boxes[1]->SetBounds(10, 100, 80, 40);
    // Only the first box gets the border at the start. The second serves as a place to move the
    // focus to and as the unhighlighted comparison.
    Boxes[0]->DotNetHighlighting = true;
    Form->Show();
    Pump();
  }
  void TearDown() override {
    delete Form;
    ExFixture::TearDown();
  }
  // The two outer pixel rings of a box as the screen shows them.
  std::pair<TColor, TColor> Rings(TWinControl* C, bool Uniform = true) {
    TBitmap Shot(C->Width(), C->Height());
    // Captures the whole window including its frame, since the border lies outside the client
    // area. The bitmap is therefore as large as the control's full bounds.
    EXPECT_TRUE(CaptureWindow(C->Handle(), Shot.Canvas()->GetHandle()));
    TCanvas* K = Shot.Canvas();
    // Every pixel of each ring has the same colour (the framework's bevel
    // has two colours per ring).
    for (Integer X = 0; Uniform && X < C->Width(); X += 7) {
      EXPECT_EQ(K->GetPixel(X, 0), K->GetPixel(0, 0));
      EXPECT_EQ(K->GetPixel(X, C->Height() - 1), K->GetPixel(0, 0));
    }
    if (Uniform) {
      // Samples the inner ring on the right side against its top left corner. For an 80 by 40 box
      // this compares (78, 20) with (1, 1).
      EXPECT_EQ(K->GetPixel(C->Width() - 2, C->Height() / 2), K->GetPixel(1, 1));
    }
    // The outer ring comes first and the inner ring second. With Uniform off, these are just two
    // corner samples.
    return {K->GetPixel(0, 0), K->GetPixel(1, 1)};
  }
  TForm* Form = nullptr;
  TKxExCustomControl* Boxes[2] = {};
};

TEST_F(ExBorderTest, FocusAndHoverDrawTheHighlightAndIdleTheGreyLine) {
  // Converted to plain RGB, because a colour constant may be symbolic while a captured pixel is
  // not.
  const TColor Grey = ColorToRGB(DotNetBorderColor), High = ColorToRGB(DotNetHighlightColor);
  TKxExCustomControl* B = Boxes[0];
  // Focus goes to the other box first, so the tested one starts idle: a grey outer line and an
  // inner ring in its own white.
  Boxes[1]->SetFocus();
  Pump();
  EXPECT_EQ(Rings(B), std::make_pair(Grey, ColorToRGB(clWhite)));

  B->SetFocus();
  Pump();
  EXPECT_EQ(Rings(B), std::make_pair(High, High));

  // Hovering keeps the highlight; leaving keeps it while the box is focused.
  SimulateMouseMove(At(B, 10, 10));
  Pump();
  EXPECT_EQ(Rings(B), std::make_pair(High, High));
  SimulateMouseMove(At(Form, 250, 150));
  Pump();
  EXPECT_EQ(Rings(B), std::make_pair(High, High));

  Boxes[1]->SetFocus();
  Pump();
  // Back to idle, because the pointer had already left the box and the focus is now gone too.
  // Either of the two alone would keep the highlight.
  EXPECT_EQ(Rings(B), std::make_pair(Grey, ColorToRGB(clWhite)));

  // Hover alone highlights; leaving returns to idle.
  SimulateMouseMove(At(B, 10, 10));
  Pump();
  EXPECT_EQ(Rings(B), std::make_pair(High, High));
  SimulateMouseMove(At(Form, 250, 150));
  Pump();
  EXPECT_EQ(Rings(B), std::make_pair(Grey, ColorToRGB(clWhite)));
}

TEST_F(ExBorderTest, ChangedColourSettingsApplyAndNothingIsDrawnAtDesignTime) {
  // Both colours are shared by all controls in the program, so they are saved here and put back at
  // the end for the tests that follow.
  const TColor SavedBorder = DotNetBorderColor, SavedHigh = DotNetHighlightColor;
  DotNetBorderColor = clRed;
  DotNetHighlightColor = clLime;
  TKxExCustomControl* B = Boxes[0];
  Boxes[1]->SetFocus();
  Pump();
  B->SetFocus();
  Pump();
  EXPECT_EQ(Rings(B), std::make_pair(ColorToRGB(clLime), ColorToRGB(clLime)));
  Boxes[1]->SetFocus();
  Pump();
  EXPECT_EQ(Rings(B), std::make_pair(ColorToRGB(clRed), ColorToRGB(clWhite)));

  // A box without highlighting keeps the framework's frame.
  auto Plain = Rings(Boxes[1], false);
  EXPECT_NE(Plain.first, ColorToRGB(clRed));
  EXPECT_NE(Plain.first, ColorToRGB(clLime));

  // Being designed: the frame message draws no border.
  Boxes[1]->DotNetHighlighting = true;
  Boxes[1]->SetDesigning(true);
  // A WParam of 1 asks for the entire frame to be repainted, so the check does not depend on which
  // part was out of date.
  Boxes[1]->Perform(WM_NCPAINT, 1);
  EXPECT_EQ(Rings(Boxes[1], false), Plain);
  Boxes[1]->SetDesigning(false);
  // The same message with design mode off now draws the border, which shows that the mode made the
  // difference and not the message.
  Boxes[1]->Perform(WM_NCPAINT, 1);
  EXPECT_EQ(Rings(Boxes[1]).first, ColorToRGB(clLime)) << "Boxes[1] holds the focus";
  DotNetBorderColor = SavedBorder;
  DotNetHighlightColor = SavedHigh;
}

// ---------------------------------------------------------------------------
// The splitter's neighbour fix
// ---------------------------------------------------------------------------
class ExSplitterTest : public ExFixture {
 protected:
  // The form is not shown here. The tests add their aligned controls first and then call ShowForm.
  void SetUp() override {
    ExFixture::SetUp();
    Form = CreateNewForm<TForm>(nullptr);
    Form->SetBounds(100, 100, 300, 200);
  }
  void TearDown() override {
    delete Form;
    ExFixture::TearDown();
  }
  void ShowForm() {
    Form->Show();
    Pump();
  }
  // Presses and releases without moving, so nothing is resized. The neighbour is read while the
  // button is still down, because the press is what makes the splitter look for it.
  TControl* Press(TKxExSplitter* S) {
    SimulateMouseDown(At(S, 1, 1));
    Pump();
    TControl* Found = S->ResizeControl();
    SimulateMouseUp(At(S, 1, 1));
    Pump();
    return Found;
  }
  TForm* Form = nullptr;
};

TEST_F(ExSplitterTest, ACollapsedNeighbourBehindTheSplitterIsPutBackBeforeIt) {
  for (TAlign A : {alLeft, alTop}) {
    SCOPED_TRACE(A == alLeft ? "left" : "top");
    auto* S = new TKxExSplitter(Form);
    S->SetAlign(A);
    S->SetParent(Form);
    // Aligned after the splitter and closed to nothing: it sits behind it.
    auto* Closed = new TKxExCustomPanel(Form);
    Closed->SetAlign(A);
    if (A == alLeft)
      Closed->SetBounds(20, 0, 0, 10);
    else
      Closed->SetBounds(0, 20, 10, 0);
    Closed->SetParent(Form);
    ShowForm();
    // Confirms the starting position: the closed panel must really lie behind the splitter, or the
    // checks after the press would pass without testing anything.
    ASSERT_GT(A == alLeft ? Closed->Left() : Closed->Top(), A == alLeft ? S->Left() : S->Top());
    EXPECT_EQ(Press(S), Closed) << "the splitter resizes the neighbour it found again";
    // Equality is allowed because a panel of zero size takes up no room, so it and the splitter
    // can share the same position.
    EXPECT_LE(A == alLeft ? Closed->Left() : Closed->Top(), A == alLeft ? S->Left() : S->Top());
    // Clears the form for the second round, where the leftover left-aligned controls would disturb
    // the top-aligned layout.
    delete S;
    delete Closed;
  }
}

TEST_F(ExSplitterTest, AnOrdinaryNeighbourStaysWhereItIs) {
  auto* Before = new TKxExCustomPanel(Form);
  Before->SetAlign(alLeft);
  Before->SetWidth(80);
  Before->SetParent(Form);
  auto* S = new TKxExSplitter(Form);
  S->SetAlign(alLeft);
  // Controls with the same alignment are laid out by position, so 100 places the splitter after
  // the first panel and the 200 below places the last panel after the splitter.
  S->SetLeft(100);
  S->SetParent(Form);
  auto* After = new TKxExCustomPanel(Form);
  After->SetAlign(alLeft);
  After->SetWidth(50);
  After->SetLeft(200);
  After->SetParent(Form);
  ShowForm();
  // Recorded after the layout has settled, so any later difference comes from the press.
  const TRect AfterBounds = After->BoundsRect();
  // The splitter must pick the visible panel before it, and the panel behind it must not be moved.
  EXPECT_EQ(Press(S), Before);
  EXPECT_EQ(After->BoundsRect(), AfterBounds);
}

}  // namespace
