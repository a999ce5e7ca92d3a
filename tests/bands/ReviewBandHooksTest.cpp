// Band objects among other hooks and hosts that let them go at awkward
// moments: hooks that remove themselves while they run, a band released by
// a message its own hook processes or by one of its context-menu commands,
// a host that peeks before it takes, focus requests for a band that is not
// shown, the shell's command range, registration that must leave the store
// as it was, and errors of other kinds at the COM entry points.
#include <stdexcept>

#include "BandsTestSupport.h"

#include "win/Hooks.h"

using namespace bandtest;

namespace {

class ReviewBandHooks : public BandFixture {
 protected:
  void SetUp() override {
    BandFixture::SetUp();
    ASSERT_EQ(ComServerUpdateRegistry(true), S_OK);
    Band = CreateSitedDeskBand(Site);
    ASSERT_NE(Band, nullptr);
    Obj = dynamic_cast<TwContextMenuBandObject*>(static_cast<TwCustomBandObject*>(Band));
    Form = static_cast<TTestBandForm*>(Obj->BandForm());
  }
  void TearDown() override {
    if (Band) Band->Release();
    if (Site) Site->Release();
    BandFixture::TearDown();
  }
  // What the shell does when it drops the band.
  void CloseAndRelease() {
    Band->CloseDW(0);
    IObjectWithSite* WithSite = nullptr;
    Band->QueryInterface(IObjectWithSite::IID, reinterpret_cast<void**>(&WithSite));
    WithSite->SetSite(nullptr);
    WithSite->Release();
    Band->Release();
    Band = nullptr;
  }
  // Backspace typed into the band's edit, the way the shell's loop takes it.
  UINT BackspaceAsRetrieved() {
    Form->Edit->SetText("abc");
    Form->Edit->SetFocus();
    Form->Edit->SetSelStart(3);
    SimulateKeyDown(VK_BACK);
    TMsg M;
    EXPECT_TRUE(PeekMessage(M, 0, 0, 0, PM_REMOVE));
    DispatchMessage(M);
    SimulateKeyUp(VK_BACK);
    Application->ProcessMessages();
    return M.message;
  }
  IDeskBand* Band = nullptr;
  TBandSite* Site = nullptr;
  TwContextMenuBandObject* Obj = nullptr;
  TTestBandForm* Form = nullptr;
};

TEST_F(ReviewBandHooks, AHookThatRemovesItselfStillPassesMessagesToTheBand) {
  Band->ShowDW(true);
  // A host hook set after the band's: it removes itself on its first
  // message and passes the message on as hooks do.
  int Calls = 0;
  HHOOK Own = 0;
  Own = SetWindowsHookEx(
      WH_GETMESSAGE,
      THookFunction([&](Integer Code, WPARAM W, LPARAM L) {
        ++Calls;
        UnhookWindowsHookEx(Own);
        return CallNextHookEx(Own, Code, W, L);
      }),
      0);
  ASSERT_NE(Own, HHOOK(0));
  EXPECT_EQ(BackspaceAsRetrieved(), UINT(WM_NULL));
  EXPECT_EQ(Form->Edit->GetText(), "ab");
  EXPECT_EQ(Calls, 1);
}

TEST_F(ReviewBandHooks, ABandReleasedByAMessageItsHookProcessesIsNotTouchedAgain) {
  Band->ShowDW(true);
  // Hooks set before the band's still see every message afterwards.
  int OlderCalls = 0;
  Band->CloseDW(0);
  Band->Release();
  Band = nullptr;
  Site->Release();
  Site = nullptr;
  HHOOK Older = SetWindowsHookEx(
      WH_GETMESSAGE,
      THookFunction([&](Integer Code, WPARAM W, LPARAM L) {
        ++OlderCalls;
        return CallNextHookEx(0, Code, W, L);
      }),
      0);
  Band = CreateSitedDeskBand(Site);
  ASSERT_NE(Band, nullptr);
  Band->ShowDW(true);
  // The shell drops the band when it handles its own message; the band's
  // hook handles that message while it looks at a mouse move.
  const UINT DropBand = WM_USER + 77;
  TWndMethod ShellProc = Shell->WindowProc;
  Shell->WindowProc = TWndMethod([&](TMessage& M) {
    if (M.Msg == DropBand)
      CloseAndRelease();
    else
      ShellProc(M);
  });
  SimulateMouseMove(Shell->ClientToScreen(TPoint(150, 10)));
  PostMessage(Shell->Handle(), DropBand, 0, 0);
  TMsg M;
  OlderCalls = 0;
  while (PeekMessage(M, 0, 0, 0, PM_REMOVE)) DispatchMessage(M);
  Shell->WindowProc = ShellProc;
  EXPECT_EQ(Band, nullptr);
  EXPECT_GE(OlderCalls, 2);
  UnhookWindowsHookEx(Older);
}

TEST_F(ReviewBandHooks, ACommandOfTheContextMenuMayCloseAndReleaseTheBand) {
  auto* Item = new TMenuItem(Form->Menu);
  Item->SetCaption("Close band");
  Item->OnClick = TNotifyEvent([this](TObject*) { CloseAndRelease(); });
  Form->Menu->Items()->Add(Item);
  HMENU H = CreatePopupMenu();
  IContextMenu* Menu = nullptr;
  ASSERT_EQ(Band->QueryInterface(IContextMenu::IID, reinterpret_cast<void**>(&Menu)), S_OK);
  Menu->Release();  // the band holds it
  EXPECT_EQ(Menu->QueryContextMenu(H, 0, 100, 200, CMF_NORMAL), MakeResult(1));
  TCMInvokeCommandInfo Info;
  Info.lpVerb = CommandOffsetVerb(0);
  EXPECT_EQ(Menu->InvokeCommand(Info), S_OK);
  EXPECT_EQ(Band, nullptr);
  DestroyMenu(H);
}

TEST_F(ReviewBandHooks, ActivatingABandWhoseFormIsHiddenRaisesNothing) {
  IInputObject* Input = nullptr;
  ASSERT_EQ(Band->QueryInterface(IInputObject::IID, reinterpret_cast<void**>(&Input)), S_OK);
  HRESULT R = E_FAIL;
  EXPECT_NO_THROW(R = Input->UIActivateIO(true, nullptr));
  EXPECT_EQ(R, S_OK);
  EXPECT_EQ(Input->HasFocusIO(), S_OK);
  // Shown, it takes the focus.
  Band->ShowDW(true);
  EXPECT_NO_THROW(R = Input->UIActivateIO(true, nullptr));
  Input->Release();
}

}  // namespace

namespace {

// Every key and value below Key of Root, one a line.
void ReviewDumpKeys(HKEY Root, const String& Key, std::vector<String>& Out) {
  TRegistry R(KEY_READ);
  R.SetRootKey(Root);
  if (!R.OpenKeyReadOnly(Key)) return;
  TStringList Names;
  R.GetValueNames(&Names);
  for (Integer I = 0; I < Names.Count(); ++I) Out.push_back(Key + " = " + Names.Strings(I));
  TStringList Subs;
  R.GetKeyNames(&Subs);
  R.CloseKey();
  for (Integer I = 0; I < Subs.Count(); ++I) {
    const String Sub = Key.empty() ? Subs.Strings(I) : Key + "\\" + Subs.Strings(I);
    Out.push_back(Sub);
    ReviewDumpKeys(Root, Sub, Out);
  }
}

std::vector<String> ReviewRegistryStore() {
  std::vector<String> Out;
  for (HKEY Root : {HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    Out.push_back("root " + IntToStr(Integer(NativeUInt(Root) & 0xFF)));
    ReviewDumpKeys(Root, "", Out);
  }
  return Out;
}

class ReviewBandRegistration : public BandFixture {};

TEST_F(ReviewBandRegistration, UnregisteringLeavesTheStoreAsItWas) {
  // A store where the shell's own keys already exist, as on a real system.
  {
    TRegistry R;
    R.SetRootKey(HKEY_CLASSES_ROOT);
    R.OpenKey("CLSID", true);
    R.CloseKey();
    R.SetRootKey(HKEY_LOCAL_MACHINE);
    R.OpenKey("Software\\Microsoft\\Internet Explorer\\Toolbar", true);
    R.CloseKey();
    R.SetRootKey(HKEY_CURRENT_USER);
    R.OpenKey("Software\\Microsoft\\Internet Explorer\\Explorer Bars", true);
    R.CloseKey();
  }
  InfoFactory->Url = "https://example.org/weather";
  InfoFactory->Width = 300;
  const std::vector<String> Before = ReviewRegistryStore();
  for (int Round = 0; Round < 2; ++Round) {
    ASSERT_EQ(ComServerUpdateRegistry(true), S_OK);
    EXPECT_NE(ReviewRegistryStore(), Before);
    ASSERT_EQ(ComServerUpdateRegistry(false), S_OK);
    EXPECT_EQ(ReviewRegistryStore(), Before);
  }
  // Unregistering what was never registered changes nothing either.
  ASSERT_EQ(ComServerUpdateRegistry(false), S_OK);
  EXPECT_EQ(ReviewRegistryStore(), Before);
}

}  // namespace

namespace {

TEST_F(ReviewBandHooks, ALookAtTheQueueDoesNotTypeBackspaceTwice) {
  Band->ShowDW(true);
  Form->Edit->SetText("abc");
  Form->Edit->SetFocus();
  Form->Edit->SetSelStart(3);
  SimulateKeyDown(VK_BACK);
  TMsg M;
  // A host that looks first and takes the message afterwards.
  ASSERT_TRUE(PeekMessage(M, 0, 0, 0, PM_NOREMOVE));
  ASSERT_TRUE(PeekMessage(M, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(M.message, UINT(WM_NULL));
  DispatchMessage(M);
  SimulateKeyUp(VK_BACK);
  Application->ProcessMessages();
  EXPECT_EQ(Form->Edit->GetText(), "ab");
}

TEST_F(ReviewBandHooks, CloseFreesTheFormEvenWhenHidingItFails) {
  bool Freed = false;
  Form->OnDestroy = TNotifyEvent([&](TObject*) { Freed = true; });
  Band->ShowDW(true);
  Form->OnHide = TNotifyEvent([](TObject*) { throw EInvalidOperation("cannot hide now"); });
  EXPECT_EQ(Band->CloseDW(0), S_OK);
  EXPECT_TRUE(Freed);
  EXPECT_EQ(Obj->BandForm(), nullptr);
  EXPECT_EQ(Obj->MessageHook(), HHOOK(0));
}

TEST_F(ReviewBandHooks, ContextMenuEntriesStayInsideTheShellsCommandRange) {
  // The shell gives the band the identifiers 100 to 102: a menu of five
  // commands puts in only what fits, so no entry takes another handler's
  // identifier.
  for (const char* Caption : {"One", "Two", "Three", "Four", "Five"}) {
    auto* Item = new TMenuItem(Form->Menu);
    Item->SetCaption(Caption);
    Form->Menu->Items()->Add(Item);
  }
  HMENU H = CreatePopupMenu();
  IContextMenu* Menu = nullptr;
  ASSERT_EQ(Band->QueryInterface(IContextMenu::IID, reinterpret_cast<void**>(&Menu)), S_OK);
  Menu->Release();
  EXPECT_EQ(Menu->QueryContextMenu(H, 0, 100, 102, CMF_NORMAL), MakeResult(3));
  ASSERT_EQ(GetMenuItemCount(H), 3);
  for (Integer I = 0; I < 3; ++I) EXPECT_EQ(GetMenuItemID(H, I), UINT(100 + I));
  DestroyMenu(H);
}

TEST_F(ReviewBandHooks, AMenuFreedBeforeTheBandFillsItIsRefused) {
  // A sub-menu and an item: with the shell's menu gone, nothing is made and
  // the band says so instead of counting entries it could not make.
  auto* Parent = new TMenuItem(Form->Menu);
  Parent->SetCaption("Units");
  Form->Menu->Items()->Add(Parent);
  auto* Sub = new TMenuItem(Form->Menu);
  Sub->SetCaption("Celsius");
  Parent->Add(Sub);
  HMENU H = CreatePopupMenu();
  DestroyMenu(H);
  IContextMenu* Menu = nullptr;
  ASSERT_EQ(Band->QueryInterface(IContextMenu::IID, reinterpret_cast<void**>(&Menu)), S_OK);
  Menu->Release();
  const HRESULT R = Menu->QueryContextMenu(H, 0, 100, 200, CMF_NORMAL);
  EXPECT_TRUE(Failed(R)) << R;
  // The next menu handle shows that no sub-menu was left behind either.
  HMENU Next = CreatePopupMenu();
  EXPECT_FALSE(IsMenu(HMENU(Next - 1)));
  DestroyMenu(Next);
}

}  // namespace

namespace {

// A factory of the tests whose registration fails with a standard error.
class TReviewFailingFactory : public TwDeskBandObjectFactory {
 public:
  using TwDeskBandObjectFactory::TwDeskBandObjectFactory;
  void UpdateRegistry(bool) override { throw std::logic_error("no rights"); }
};

TComObject* ReviewThrowingCreator(TComObjectFactory*) { throw std::runtime_error("out of handles"); }

// A band whose form cannot be made.
class TReviewFormlessBand : public TwDeskBandObject {
 public:
  using TwDeskBandObject::TwDeskBandObject;
  TKxBandForm* CreateBandForm(HWND) override { throw std::runtime_error("no form today"); }
};

TEST_F(ReviewBandRegistration, ErrorsOfOtherKindsStayInsideTheComEntryPoints) {
  const TGUID FailingID = TGUID::FromString("{6A1C3E40-5B7D-4E11-9C0A-1B2C3D4E5F60}");
  const TGUID ThrowingID = TGUID::FromString("{6A1C3E41-5B7D-4E11-9C0A-1B2C3D4E5F60}");
  const TGUID FormlessID = TGUID::FromString("{6A1C3E42-5B7D-4E11-9C0A-1B2C3D4E5F60}");
  TReviewFailingFactory Failing(&ComObjectCreator<TTestDeskBand>, FailingID, "Failing", "Failing band",
                                ciMultiInstance, TThreadingModel::tmApartment);
  TwDeskBandObjectFactory Throwing(&ReviewThrowingCreator, ThrowingID, "Throwing", "Throwing band", ciMultiInstance,
                                   TThreadingModel::tmApartment);
  TwDeskBandObjectFactory Formless(&ComObjectCreator<TReviewFormlessBand>, FormlessID, "Formless", "Formless band",
                                   ciMultiInstance, TThreadingModel::tmApartment);
  // Registration reports the failure and handles the other factories.
  std::vector<String> Errors;
  HRESULT R = S_OK;
  EXPECT_NO_THROW(R = ComServerUpdateRegistry(true, nullptr, &Errors));
  EXPECT_EQ(R, SELFREG_E_CLASS);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_NE(Errors[0].find("no rights"), String::npos) << Errors[0];
  EXPECT_TRUE(RegKeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + ClassIDToString(ThrowingID)));

  // An object that cannot be made is a failed result, not an error thrown
  // at the shell.
  IDeskBand* Band = nullptr;
  EXPECT_NO_THROW(R = CoCreateInstance(ThrowingID, nullptr, IDeskBand::IID, reinterpret_cast<void**>(&Band)));
  EXPECT_TRUE(Failed(R));
  EXPECT_EQ(Band, nullptr);

  ASSERT_EQ(CoCreateInstance(FormlessID, nullptr, IDeskBand::IID, reinterpret_cast<void**>(&Band)), S_OK);
  auto* Site = new TBandSite(Shell->Handle());
  Site->AddRef();
  IObjectWithSite* WithSite = nullptr;
  ASSERT_EQ(Band->QueryInterface(IObjectWithSite::IID, reinterpret_cast<void**>(&WithSite)), S_OK);
  EXPECT_NO_THROW(R = WithSite->SetSite(static_cast<IOleWindow*>(Site)));
  EXPECT_EQ(R, E_FAIL);
  WithSite->Release();
  Band->Release();
  Site->Release();
}

}  // namespace

namespace {

TEST(ReviewMenuHandles, AMenuCannotBecomeItsOwnSubMenu) {
  // Put below itself, directly or through a sub-menu, a menu would have no
  // end for a search by command.
  HMENU Top = CreatePopupMenu();
  HMENU Sub = CreatePopupMenu();
  TMenuItemInfo Info;
  Info.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_TYPE;
  Info.wID = 5;
  Info.dwTypeData = "Sub";
  Info.hSubMenu = Sub;
  ASSERT_TRUE(InsertMenuItem(Top, 0, true, Info));
  Info.hSubMenu = Top;
  EXPECT_FALSE(InsertMenuItem(Sub, 0, true, Info));
  EXPECT_FALSE(InsertMenuItem(Top, 1, true, Info));
  TMenuItemInfo Found;
  EXPECT_FALSE(GetMenuItemInfo(Top, 99, false, Found));
  EXPECT_EQ(GetMenuItemCount(Sub), 0);
  DestroyMenu(Top);
  EXPECT_FALSE(IsMenu(Sub));
}

}  // namespace
