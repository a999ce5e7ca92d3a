// Band objects as a shell meets them: created through COM from their
// registered factory, given a site, asked for their band information, shown,
// focused, asked for their context menu and closed.
#include "BandsTestSupport.h"

#include "SysUtils.h"
#include "TypInfo.h"
#include "win/Hooks.h"

using namespace bandtest;

namespace {

// Updates the COM registration before each test, so that CoCreateInstance can find the factory for
// DeskBandID.
class BandObjectTest : public BandFixture {
 protected:
  void SetUp() override {
    BandFixture::SetUp();
    ASSERT_EQ(ComServerUpdateRegistry(true), S_OK);
  }
};

// Goes from the interface pointer back to the implementing object. The static_cast is valid only
// for a band made by this library; the dynamic_cast then gives null if the object has no context
// menu support. No reference is added, so the result lives no longer than the caller's hold on the
// band.
TwContextMenuBandObject* BandOf(IDeskBand* Band) {
  return dynamic_cast<TwContextMenuBandObject*>(static_cast<TwCustomBandObject*>(Band));
}

// Follows one band through the calls in the order a shell makes them. The form exists only between
// SetSite and CloseDW, which is why the same GetBandInfo call is expected to fail at both ends and
// succeed in between.
TEST_F(BandObjectTest, TheShellsLifecycleCreatesShowsAndFreesTheForm) {
  // Taken before the band exists, so the comparison at the end shows whether a reference to it was
  // left over.
  const Integer ObjectsBefore = TComObject::ObjectCount();
  IDeskBand* Band = nullptr;
  ASSERT_EQ(CoCreateInstance(DeskBandID, nullptr, IDeskBand::IID, reinterpret_cast<void**>(&Band)), S_OK);
  TDeskBandInfo Info;
  Info.dwMask = 0x7F;
  EXPECT_EQ(Band->GetBandInfo(7, DBIF_VIEWMODE_NORMAL, Info), E_UNEXPECTED);

  auto* Site = new TBandSite(Shell->Handle());
  // The test's own reference keeps the site alive after the band lets go of it, so its count can
  // still be read at the end.
  Site->AddRef();
  IObjectWithSite* WithSite = nullptr;
  ASSERT_EQ(Band->QueryInterface(IObjectWithSite::IID, reinterpret_cast<void**>(&WithSite)), S_OK);
  ASSERT_EQ(WithSite->SetSite(static_cast<IOleWindow*>(Site)), S_OK);
  TwCustomBandObject* Obj = BandOf(Band);
  ASSERT_NE(Obj->BandForm(), nullptr);
  TKxBandForm* Form = Obj->BandForm();
  EXPECT_EQ(GetParent(Form->Handle()), Shell->Handle());
  EXPECT_EQ(Form->ClientWidth(), 201);
  EXPECT_EQ(Form->ClientHeight(), 31);
  // The message hook comes with the form and goes with it: it is checked again after CloseDW.
  EXPECT_NE(Obj->MessageHook(), HHOOK(0));
  HWND Wnd = 0;
  EXPECT_EQ(Band->GetWindow(Wnd), S_OK);
  EXPECT_EQ(Wnd, Form->Handle());

  // All constraints 0: no minimum, no maximum.
  Form->SetColor(TColor(0x123456));
  // This call also stores the band ID and view mode it is given, which the next two checks read
  // back from the object.
  ASSERT_EQ(Band->GetBandInfo(7, DBIF_VIEWMODE_VERTICAL, Info), S_OK);
  EXPECT_EQ(Obj->BandID(), 7u);
  EXPECT_EQ(Obj->ViewMode(), DBIF_VIEWMODE_VERTICAL);
  EXPECT_EQ(Info.ptMinSize, TPoint(0, 0));
  EXPECT_EQ(Info.ptMaxSize, TPoint(-1, -1));
  EXPECT_EQ(Info.ptIntegral, TPoint(1, 1));
  EXPECT_EQ(Info.ptActual, TPoint(201, 31));
  EXPECT_EQ(WideBufferToString(Info.wszTitle, 256), "Weather band");
  EXPECT_EQ(Info.dwModeFlags, DBIMF_VARIABLEHEIGHT);
  // The background colour is filled in because the mask asks for it, even though the mode flags
  // just checked don't include DBIMF_BKCOLOR.
  EXPECT_EQ(Info.crBkgnd, 0x123456u);

  // Events answer instead of the form's sizes; the mask limits what is filled.
  Form->Constraints()->SetMinWidth(40);
  Form->Constraints()->SetMaxHeight(60);
  Form->SetBandModeFlags(TKxBandModeFlags{bmfDebossed, bmfBkColor});
  Form->OnBandGetIntegral = TwGetPointLEvent([](TObject*) { return TPoint(5, 6); });
  TDeskBandInfo Part;
  Part.dwMask = DBIM_MINSIZE | DBIM_MAXSIZE | DBIM_INTEGRAL | DBIM_MODEFLAGS;
  ASSERT_EQ(Band->GetBandInfo(7, 0, Part), S_OK);
  // An unset constraint is 0 on the form. It stays 0 in the minimum but becomes -1 in the maximum,
  // so a minimum width of 40 alone gives (40, 0) and a maximum height of 60 alone gives (-1, 60).
  EXPECT_EQ(Part.ptMinSize, TPoint(40, 0));
  EXPECT_EQ(Part.ptMaxSize, TPoint(-1, 60));
  // The handler's answer wins over the form's own integral values, which gave (1, 1) above.
  EXPECT_EQ(Part.ptIntegral, TPoint(5, 6));
  // The actual size and the title are not in the mask, so they keep the empty values Part started
  // with.
  EXPECT_EQ(Part.ptActual, TPoint(0, 0));
  EXPECT_EQ(Part.dwModeFlags, DBIMF_DEBOSSED | DBIMF_BKCOLOR);
  EXPECT_EQ(Part.wszTitle[0], 0);

  // Showing tells the site that the band has the focus.
  EXPECT_EQ(Band->ShowDW(true), S_OK);
  EXPECT_TRUE(Form->Visible());
  // (The form's child windows coming up notify it too: each one is a focus gain.)
  ASSERT_FALSE(Site->FocusChanges.empty());
  for (const auto& C : Site->FocusChanges) {
    EXPECT_TRUE(C.SetFocus);
    // The object has several interface bases, each with its own address. The cast goes through
    // IInputObject so that the pointer compared is the one the band hands to the site.
    EXPECT_EQ(C.Object, static_cast<IInterface*>(static_cast<IInputObject*>(Obj)));
  }
  IInputObject* Input = nullptr;
  ASSERT_EQ(Band->QueryInterface(IInputObject::IID, reinterpret_cast<void**>(&Input)), S_OK);
  EXPECT_EQ(Input->HasFocusIO(), S_OK);
  // Deactivating is what clears the focus state: HasFocusIO answers S_OK before it and S_FALSE
  // after it, while the form is still visible.
  EXPECT_EQ(Input->UIActivateIO(false, nullptr), S_OK);
  EXPECT_EQ(Input->HasFocusIO(), S_FALSE);
  EXPECT_EQ(Input->TranslateAcceleratorIO(nullptr), S_FALSE);
  Input->Release();
  EXPECT_EQ(Band->ShowDW(false), S_OK);
  EXPECT_FALSE(Form->Visible());

  IPersistStream* Persist = nullptr;
  ASSERT_EQ(Band->QueryInterface(IPersistStream::IID, reinterpret_cast<void**>(&Persist)), S_OK);
  TCLSID Clsid;
  EXPECT_EQ(Persist->GetClassID(Clsid), S_OK);
  EXPECT_EQ(Clsid, DeskBandID);
  EXPECT_EQ(Persist->IsDirty(), S_FALSE);
  Persist->Release();
  EXPECT_EQ(Band->ResizeBorderDW(TRect(), nullptr, false), E_NOTIMPL);

  // A null site keeps the form; only CloseDW frees it.
  EXPECT_EQ(WithSite->SetSite(nullptr), S_OK);
  EXPECT_EQ(Obj->BandForm(), Form);
  void* Got = nullptr;
  // With the site gone there is nothing to ask for the interface, so the call fails although the
  // form is still there.
  EXPECT_EQ(WithSite->GetSite(IInputObjectSite::IID, &Got), E_FAIL);
  EXPECT_EQ(Band->CloseDW(0), S_OK);
  EXPECT_EQ(Obj->BandForm(), nullptr);
  EXPECT_EQ(Obj->MessageHook(), HHOOK(0));
  EXPECT_EQ(Band->GetBandInfo(7, 0, Info), E_UNEXPECTED);
  // The band is counted once for each interface obtained. Input and Persist were released above,
  // so these two calls drop the last references and the object count returns to its starting
  // value.
  WithSite->Release();
  Band->Release();
  EXPECT_EQ(TComObject::ObjectCount(), ObjectsBefore);
  EXPECT_EQ(Site->RefCount(), 1);
  Site->Release();
}

// The shell skips CloseDW here, so the band's destruction has to free the form, remove the hook
// and release both references to the site.
TEST_F(BandObjectTest, ABandReleasedWithItsFormStillOpenFreesItAndLetsTheSiteGo) {
  TBandSite* Site = nullptr;
  IDeskBand* Band = CreateSitedDeskBand(Site);
  ASSERT_NE(Band, nullptr);
  EXPECT_EQ(Site->RefCount(), 3);  // ours, the band's site and command target
  // The handle is saved now because the form can't be reached through the band once that is
  // released.
  const HWND FormWnd = BandOf(Band)->BandForm()->Handle();
  Band->Release();
  EXPECT_FALSE(IsWindow(FormWnd));
  EXPECT_EQ(Site->RefCount(), 1);
  // The hook went with the object: messages still flow.
  PostMessage(Shell->Handle(), WM_MOUSEMOVE, 0, 0);
  // Fetching the posted message would run any hook still installed, and such a hook would work on
  // a freed object.
  Application->ProcessMessages();
  Site->Release();
}

// Covers the form being deleted directly and the form's parent window disappearing. In both cases
// the band outlives its window and the shell's remaining calls must still be answered.
TEST_F(BandObjectTest, AFormFreedUnderTheBandIsForgotten) {
  TBandSite* Site = nullptr;
  IDeskBand* Band = CreateSitedDeskBand(Site);
  ASSERT_NE(Band, nullptr);
  TwCustomBandObject* Obj = BandOf(Band);
  Band->ShowDW(true);
  // Deleted behind the band's back: the band has to drop its pointer and its hook without CloseDW
  // having been called.
  delete Obj->BandForm();
  EXPECT_EQ(Obj->BandForm(), nullptr);
  EXPECT_EQ(Obj->MessageHook(), HHOOK(0));
  TDeskBandInfo Info;
  EXPECT_EQ(Band->GetBandInfo(1, 0, Info), E_UNEXPECTED);
  // Showing and closing succeed as empty operations without a form; only GetBandInfo reports an
  // error, since it has nothing to describe.
  EXPECT_EQ(Band->ShowDW(true), S_OK);
  EXPECT_EQ(Band->CloseDW(0), S_OK);
  Band->Release();
  // Released before the next part, because CreateSitedDeskBand stores a new site in the same
  // variable.
  Site->Release();

  // The shell's window goes first, the band is closed and released after.
  Band = CreateSitedDeskBand(Site);
  ASSERT_NE(Band, nullptr);
  Band->ShowDW(true);
  // Destroying the shell's window takes its child windows along, the band form's among them. The
  // calls below therefore run on a band whose window no longer exists.
  Shell.reset();
  EXPECT_EQ(Band->ShowDW(false), S_OK);
  EXPECT_EQ(Band->CloseDW(0), S_OK);
  Band->Release();
  Site->Release();
}

TEST_F(BandObjectTest, ASiteWithoutAWindowOrFocusSiteIsRefused) {
  IDeskBand* Band = nullptr;
  ASSERT_EQ(CoCreateInstance(DeskBandID, nullptr, IDeskBand::IID, reinterpret_cast<void**>(&Band)), S_OK);
  IObjectWithSite* WithSite = nullptr;
  ASSERT_EQ(Band->QueryInterface(IObjectWithSite::IID, reinterpret_cast<void**>(&WithSite)), S_OK);
  auto* NoWindow = new TBandSite(0);
  NoWindow->AddRef();
  // The site reports window 0, so there is no parent for a form. The refusal must leave neither a
  // form nor a reference behind, which the count of 1 confirms after the band is gone.
  EXPECT_EQ(WithSite->SetSite(static_cast<IOleWindow*>(NoWindow)), E_FAIL);
  EXPECT_EQ(BandOf(Band)->BandForm(), nullptr);
  WithSite->Release();
  Band->Release();
  EXPECT_EQ(NoWindow->RefCount(), 1);
  NoWindow->Release();
}

TEST_F(BandObjectTest, RequestsToTheShellTravelAsDeskBandCommands) {
  TBandSite* Site = nullptr;
  IDeskBand* Band = CreateSitedDeskBand(Site);
  ASSERT_NE(Band, nullptr);
  TwCustomBandObject* Obj = BandOf(Band);
  TDeskBandInfo Info;
  // Gives the band its ID. The first two requests below carry this 42 back to the shell, so it has
  // to be known before they are sent.
  ASSERT_EQ(Band->GetBandInfo(42, 0, Info), S_OK);
  EXPECT_EQ(Obj->BandInfoChanged(), S_OK);
  EXPECT_EQ(Obj->Maximize(), S_OK);
  EXPECT_EQ(Obj->HideAllBands(), S_OK);
  EXPECT_EQ(Obj->ShowAllBands(), S_OK);
  EXPECT_EQ(Obj->ShowMeOnly(), S_OK);
  // The site's failure is passed on to the caller. The call is still recorded, which makes six
  // entries: five successful requests and this one.
  Site->ExecResult = E_FAIL;
  EXPECT_EQ(Obj->BandInfoChanged(), E_FAIL);
  ASSERT_EQ(Site->ExecCalls.size(), 6u);
  const struct {
    DWORD Cmd;
    Integer Arg;
  } Expected[] = {{DBID_BANDINFOCHANGED, 42}, {DBID_MAXIMIZEBAND, 42}, {DBID_SHOWONLY, 0}, {DBID_SHOWONLY, 1}};
  for (size_t I = 0; I < 4; ++I) {
    SCOPED_TRACE(I);
    EXPECT_EQ(Site->ExecCalls[I].Group, CGID_DeskBand);
    EXPECT_EQ(Site->ExecCalls[I].CmdID, Expected[I].Cmd);
    EXPECT_EQ(Site->ExecCalls[I].In.AsInteger(), Expected[I].Arg);
    // The variant's type matters as well as its value: DBID_SHOWONLY takes an integer for all
    // bands, but an interface pointer when one band is meant, as the fifth call shows.
    EXPECT_EQ(VarType(Site->ExecCalls[I].In), varInteger);
  }
  EXPECT_EQ(Site->ExecCalls[4].CmdID, DBID_SHOWONLY);
  EXPECT_EQ(VarType(Site->ExecCalls[4].In), varUnknown);
  Site->ExecCalls.clear();  // drops the band's reference held by the variant
  Band->Release();
  Site->Release();

  // Without the site's command target every request fails.
  TBandSite* Plain = nullptr;
  Band = CreateSitedDeskBand(Plain, false);
  ASSERT_NE(Band, nullptr);
  Obj = BandOf(Band);
  for (HRESULT R : {Obj->BandInfoChanged(), Obj->Maximize(), Obj->HideAllBands(), Obj->ShowAllBands(), Obj->ShowMeOnly()})
    EXPECT_EQ(R, E_FAIL);
  Band->Release();
  Plain->Release();
}

TEST_F(BandObjectTest, FocusAndBackspaceReachTheFormThroughItsHooks) {
  TBandSite* Site = nullptr;
  IDeskBand* Band = CreateSitedDeskBand(Site);
  ASSERT_NE(Band, nullptr);
  auto* Form = static_cast<TTestBandForm*>(BandOf(Band)->BandForm());
  Band->ShowDW(true);
  // Showing the band has already reported focus gains. They are dropped so that the single entry
  // expected next comes from the simulated click.
  Site->FocusChanges.clear();
  // A click on a child window reaches the form as WM_PARENTNOTIFY, and the band turns it into a
  // focus report to the site.
  SendMessage(Form->Handle(), WM_PARENTNOTIFY, WM_LBUTTONDOWN, 0);
  ASSERT_EQ(Site->FocusChanges.size(), 1u);
  EXPECT_TRUE(Site->FocusChanges[0].SetFocus);

  // The shell's own loop takes Backspace from the queue: the hook has given
  // it to the form's dialog handling already and hands the shell WM_NULL.
  Form->Edit->SetText("abc");
  Form->Edit->SetFocus();
  // With the caret behind the third character, one Backspace turns "abc" into "ab". A key handled
  // twice would leave "a".
  Form->Edit->SetSelStart(3);
  SimulateKeyDown(VK_BACK);
  TMsg M;
  // Stands in for the shell's loop. The hook acts while the message is being taken from the queue,
  // so M already holds the changed message.
  ASSERT_TRUE(PeekMessage(M, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(M.message, WM_NULL);
  DispatchMessage(M);
  SimulateKeyUp(VK_BACK);
  // Drains the queue before the text is read, so that messages resulting from the key have reached
  // the edit.
  Application->ProcessMessages();
  EXPECT_EQ(Form->Edit->GetText(), "ab");
  // Other keys pass untouched; so does Backspace once the band is closed.
  SimulateKeyDown('X');
  ASSERT_TRUE(PeekMessage(M, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(M.message, UINT(WM_KEYDOWN));
  Application->ProcessMessages();
  SimulateKeyUp('X');
  Application->ProcessMessages();
  Band->CloseDW(0);
  SimulateKeyDown(VK_BACK);
  ASSERT_TRUE(PeekMessage(M, 0, 0, 0, PM_REMOVE));
  // Closing the band freed the edit that had the focus. Windows sends key presses as WM_SYSKEYDOWN
  // when no window has the focus, so both messages count as untouched.
  EXPECT_TRUE(M.message == WM_KEYDOWN || M.message == WM_SYSKEYDOWN) << M.message;
  SimulateKeyUp(VK_BACK);
  Application->ProcessMessages();
  Band->Release();
  Site->Release();
}

// A menu with a sub-menu of two items, a plain item, an invisible item and
// a separator, numbered as the shell sees it.
class BandContextMenuTest : public BandObjectTest {
 protected:
  // Builds the menu on the form of a sited band. In the order the shell numbers them, children
  // before their parent, the items are Celsius 0, Fahrenheit 1, Units 2, Refresh 3, the separator
  // 4 and Off 5; Hidden gets no number.
  void SetUp() override {
    BandObjectTest::SetUp();
    Band = CreateSitedDeskBand(Site);
    ASSERT_NE(Band, nullptr);
    Obj = BandOf(Band);
    auto* Form = static_cast<TTestBandForm*>(Obj->BandForm());
    // The form owns each item and frees it. The handler keeps the caption pointer itself, which
    // works because the captions passed in are string literals.
    auto Item = [&](TMenuItem* Parent, const char* Caption, const char* Hint) {
      auto* I = new TMenuItem(Form);
      I->SetCaption(Caption);
      I->SetHint(Hint);
      I->OnClick = TNotifyEvent([this, Caption](TObject*) { Clicked += String(Caption) + ";"; });
      Parent->Add(I);
      return I;
    };
    TMenuItem* Root = Form->Menu->Items();
    TMenuItem* Units = Item(Root, "Units", "Choose the units");
    Item(Units, "Celsius", "Degrees Celsius")->SetRadioItem(true);
    Item(Units, "Fahrenheit", "Degrees Fahrenheit")->SetChecked(true);
    Item(Root, "Hidden", "never")->SetVisible(false);
    TMenuItem* Refresh = Item(Root, "Refresh", "Fetch the weather again");
    Refresh->SetShortCut(ShortCut(VK_F5, TShiftState()));
    Refresh->SetDefault(true);
    Item(Root, "-", "");
    Item(Root, "Off", "Switch off")->SetEnabled(false);
  }
  void TearDown() override {
    // Both pointers can still be null here if an assertion stopped SetUp early.
    if (Band) Band->Release();
    if (Site) Site->Release();
    BandObjectTest::TearDown();
  }
  // Returns a borrowed pointer: the reference QueryInterface added is given back at once, so
  // callers must not release it and may use it only while Band is held.
  IContextMenu* Menu() {
    IContextMenu* M = nullptr;
    EXPECT_EQ(Band->QueryInterface(IContextMenu::IID, reinterpret_cast<void**>(&M)), S_OK);
    M->Release();  // the band holds it
    return M;
  }
  IDeskBand* Band = nullptr;
  TBandSite* Site = nullptr;
  TwContextMenuBandObject* Obj = nullptr;
  String Clicked;
};

TEST_F(BandContextMenuTest, EntriesAreInsertedInPostOrderWithTheirStates) {
  HMENU H = CreatePopupMenu();
  TMenuItemInfo Before;
  Before.fMask = MIIM_ID | MIIM_STRING;
  Before.wID = 1;
  Before.dwTypeData = "Shell entry";
  InsertMenuItem(H, 0, true, Before);
  // Inserted from position 0 on, before the shell's own entry.
  EXPECT_EQ(Menu()->QueryContextMenu(H, 0, 100, 200, CMF_NORMAL), MakeResult(6));
  ASSERT_EQ(GetMenuItemCount(H), 5);
  struct TEntry {
    const char* Text;
    UINT ID, Type, State;
    bool Sub;
  };
  // Entry IDs are the first ID plus the command number, so Refresh is 100 + 3 = 103. Units is the
  // exception: its entry shows 100, the same as its first child, while its command number is 2.
  const TEntry Top[] = {{"Units", 100, MFT_STRING, 0, true},
                        {"Refresh", 103, MFT_STRING, MFS_DEFAULT, false},
                        {"", 104, MFT_SEPARATOR, 0, false},
                        {"Off", 105, MFT_STRING, MFS_GRAYED, false},
                        {"Shell entry", 1, 0, 0, false}};
  for (Integer I = 0; I < 5; ++I) {
    SCOPED_TRACE(I);
    TMenuItemInfo E;
    ASSERT_TRUE(GetMenuItemInfo(H, UINT(I), true, E));
    EXPECT_EQ(E.dwTypeData, Top[I].Text);
    EXPECT_EQ(E.wID, Top[I].ID);
    EXPECT_EQ(E.fType, Top[I].Type);
    EXPECT_EQ(E.fState, Top[I].State);
    EXPECT_EQ(E.hSubMenu != 0, Top[I].Sub);
  }
  HMENU Sub = GetSubMenu(H, 0);
  ASSERT_EQ(GetMenuItemCount(Sub), 2);
  TMenuItemInfo C, F;
  GetMenuItemInfo(Sub, 0, true, C);
  GetMenuItemInfo(Sub, 1, true, F);
  EXPECT_EQ(C.wID, 100u);
  EXPECT_EQ(C.fType, MFT_STRING | MFT_RADIOCHECK);
  EXPECT_EQ(F.wID, 101u);
  EXPECT_EQ(F.fState, MFS_CHECKED);
  // The separator and the disabled item take a place in the list too; the invisible one doesn't.
  EXPECT_EQ(Obj->Commands().size(), 6u);
  DestroyMenu(H);

  // Default-only asks add nothing; a form without a menu adds nothing.
  HMENU Other = CreatePopupMenu();
  EXPECT_EQ(Menu()->QueryContextMenu(Other, 0, 100, 200, CMF_DEFAULTONLY), MakeResult(0));
  // The query also empties the list left by the previous one, so old offsets don't stay valid.
  EXPECT_TRUE(Obj->Commands().empty());
  Obj->BandForm()->SetBandContextMenu(nullptr);
  EXPECT_EQ(Menu()->QueryContextMenu(Other, 0, 100, 200, CMF_NORMAL), MakeResult(1));
  EXPECT_EQ(GetMenuItemCount(Other), 0);
  DestroyMenu(Other);
}

TEST_F(BandContextMenuTest, VerbsHelpTextsAndClicksShareOneNumbering) {
  HMENU H = CreatePopupMenu();
  // Must come first: it builds the command list that the offsets in all later calls refer to.
  Menu()->QueryContextMenu(H, 0, 100, 200, CMF_NORMAL);
  const String F5 = ShortCutToText(ShortCut(VK_F5, TShiftState()));
  // Offsets count from 0, without the 100 given as first ID. The verb is the caption, and for
  // Refresh a tab and the shortcut's text follow, which the loop appends because that text is
  // produced at run time.
  const struct {
    UINT Offset;
    const char* Verb;
    const char* Help;
  } Cases[] = {{0, "Celsius", "Degrees Celsius"},
               {1, "Fahrenheit", "Degrees Fahrenheit"},
               {2, "Units", "Choose the units"},
               {3, "Refresh\t", "Fetch the weather again"},
               {4, "-", ""},
               {5, "Off", "Switch off"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Offset);
    char16_t Buf[64];
    ASSERT_EQ(Menu()->GetCommandString(C.Offset, GCS_VERBW, nullptr, Buf, 64), S_OK);
    String Verb = C.Verb;
    if (C.Offset == 3) Verb += F5;
    EXPECT_EQ(WideBufferToString(Buf, 64), Verb);
    ASSERT_EQ(Menu()->GetCommandString(C.Offset, GCS_HELPTEXTW, nullptr, Buf, 64), S_OK);
    EXPECT_EQ(WideBufferToString(Buf, 64), C.Help);
    // Validation only asks whether the offset exists, so it needs no buffer.
    EXPECT_EQ(Menu()->GetCommandString(C.Offset, GCS_VALIDATEW, nullptr, nullptr, 0), S_OK);
  }
  char16_t Small[4];
  // A buffer of 4 holds three characters and the terminator, so the long help text is cut to "Fet"
  // and the call still succeeds.
  ASSERT_EQ(Menu()->GetCommandString(3, GCS_HELPTEXTW, nullptr, Small, 4), S_OK);
  EXPECT_EQ(WideBufferToString(Small, 4), "Fet");
  char16_t Buf[8];
  // Offset 6 is one past the last command. The next call uses a valid offset but asks for the ANSI
  // form, which is refused as well.
  EXPECT_EQ(Menu()->GetCommandString(6, GCS_VERBW, nullptr, Buf, 8), E_INVALIDARG);
  EXPECT_EQ(Menu()->GetCommandString(0, GCS_VERBA, nullptr, Buf, 8), E_INVALIDARG);

  TCMInvokeCommandInfo Info;
  // The order differs from the menu's, so the log shows that each offset finds its own item.
  // Offset 2 is Units, whose click handler runs although it has a sub-menu.
  for (Word Offset : {Word(3), Word(1), Word(2)}) {
    Info.lpVerb = CommandOffsetVerb(Offset);
    EXPECT_EQ(Menu()->InvokeCommand(Info), S_OK);
  }
  EXPECT_EQ(Clicked, "Refresh;Fahrenheit;Units;");
  Info.lpVerb = CommandOffsetVerb(6);
  EXPECT_EQ(Menu()->InvokeCommand(Info), E_INVALIDARG);
  // A verb given as real text is not looked up among the captions; only offsets are accepted.
  Info.lpVerb = "open";
  EXPECT_EQ(Menu()->InvokeCommand(Info), E_INVALIDARG);
  DestroyMenu(H);

  // The menu freed under the form: no entries, no commands, no crash.
  delete static_cast<TTestBandForm*>(Obj->BandForm())->Menu;
  EXPECT_EQ(Obj->BandForm()->GetBandContextMenu(), nullptr);
  Info.lpVerb = CommandOffsetVerb(0);
  // Offset 0 was valid until the menu was deleted. The command list must not lead to the freed
  // items.
  EXPECT_EQ(Menu()->InvokeCommand(Info), E_INVALIDARG);
  EXPECT_EQ(Menu()->GetCommandString(0, GCS_VERBW, nullptr, Buf, 8), E_INVALIDARG);
}

// Checks the published properties through run-time type information, then writes a form to a
// stream and reads it into a fresh one.
TEST(BandFormTest, PublishesItsPropertiesWithDefaultsAndKeepsThemThroughAFormFile) {
  std::unique_ptr<TKxBandForm> F(CreateNewForm<TKxBandForm>(nullptr));
  struct TBandProp {
    const char* Name;
    TTypeKind Kind;
    Int64 Default;
  };
  // A set's default is its bit mask, so 1 means that only the lowest member is in it. Entries with
  // NoDefault have no value to compare and skip the last check in the loop.
  for (const TBandProp& P : {TBandProp{"BandModeFlags", tkSet, 1}, TBandProp{"BandContextMenu", tkClass, NoDefault},
                             TBandProp{"BandIntegralX", tkInteger, 1}, TBandProp{"BandIntegralY", tkInteger, 1},
                             TBandProp{"OnBandGetMinSize", tkMethod, NoDefault},
                             TBandProp{"OnBandGetMaxSize", tkMethod, NoDefault},
                             TBandProp{"OnBandGetIntegral", tkMethod, NoDefault},
                             TBandProp{"OnBandGetActualSize", tkMethod, NoDefault}}) {
    SCOPED_TRACE(P.Name);
    PPropInfo Info = GetPropInfo(F.get(), P.Name);
    ASSERT_NE(Info, nullptr);
    EXPECT_EQ(Info->Kind(), P.Kind);
    EXPECT_EQ(Info->Default, P.Default);
    if (P.Default != NoDefault) {
      EXPECT_EQ(GetOrdProp(F.get(), Info), P.Default);
    }
  }
  EXPECT_EQ(F->GetBorderStyle(), bsNone);
  EXPECT_TRUE(F->GetBorderIcons() == TBorderIcons());
  EXPECT_FALSE(F->Visible());

  // The reader creates components by class name, so it can make the menu again only if its class
  // is registered.
  RegisterClasses({TKxBandForm::StaticClass(), TPopupMenu::StaticClass(), TMenuItem::StaticClass()});
  F->SetName("Band");
  auto* Menu = new TPopupMenu(F.get());
  // The form's reference to its menu is stored by name, so the menu needs one to be found again on
  // reading.
  Menu->SetName("BandMenu");
  F->SetBandContextMenu(Menu);
  F->SetBandModeFlags(TKxBandModeFlags{bmfDebossed, bmfBkColor});
  F->SetBandIntegralX(3);
  // 40000 lies above 32767, so it would come back changed if the value passed through a signed
  // 16-bit integer.
  F->SetBandIntegralY(40000);
  // The first round reads the binary stream directly. The second converts it to text and back, so
  // both forms of a form file are covered.
  for (bool AsText : {false, true}) {
    SCOPED_TRACE(AsText);
    TMemoryStream Bin, Text, Again;
    Bin.WriteComponent(F.get());
    // Writing leaves the position at the end of the stream; without the rewind there would be
    // nothing to read. The other streams are rewound for the same reason.
    Bin.SetPosition(0);
    TStream* From = &Bin;
    if (AsText) {
      ObjectBinaryToText(&Bin, &Text);
      Text.SetPosition(0);
      ObjectTextToBinary(&Text, &Again);
      Again.SetPosition(0);
      From = &Again;
    }
    std::unique_ptr<TKxBandForm> Copy(CreateNewForm<TKxBandForm>(nullptr));
    From->ReadComponent(Copy.get());
    EXPECT_TRUE(Copy->GetBandModeFlags() == (TKxBandModeFlags{bmfDebossed, bmfBkColor}));
    EXPECT_EQ(Copy->GetBandIntegralX(), 3);
    EXPECT_EQ(Copy->GetBandIntegralY(), 40000);
    EXPECT_EQ(Copy->GetBandContextMenu(), Copy->FindComponent("BandMenu"));
    // Needed beside the comparison above, which would also hold if the menu were missing and both
    // sides were null.
    EXPECT_NE(Copy->GetBandContextMenu(), nullptr);
  }
}

}  // namespace
