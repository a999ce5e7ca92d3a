// The in-process COM, message hooks, menus by handle and the data module.
#include <gtest/gtest.h>

#include "ComObj.h"
#include "DataModules.h"
#include "Registry.h"
#include "TypInfo.h"
#include "vcl/Forms.h"
#include "win/Hooks.h"
#include "win/MenuHandles.h"
#include "win/Windows.h"

using namespace vcl;

namespace {

// Tests an in-process platform layer in four areas: creating COM objects by class ID, message
// hooks, popup menus addressed by handle, and a data module read from a text resource. Two probe
// classes supply the evidence, one through a static count of live objects and the other through a
// static event log, so both can still be read once the object itself is gone. The COM and data
// module tests register their subjects under global names first and remove them again before
// ending.
class IComHookProbe : public IInterface {
 public:
  static const TGUID IID;
  virtual Integer Answer() = 0;

 protected:
  // Protected and non-virtual, so nobody can delete through the interface pointer; callers give an
  // object up with Release.
  ~IComHookProbe() = default;
};
const TGUID IComHookProbe::IID = TGUID::FromString("{9E0F4C11-3D2A-4B5C-8D6E-7F8091A2B3C4}");

class TComHookProbe : public TComObject, public IComHookProbe {
  VCL_DECLARE_CLASS(TComHookProbe, TComObject)
 public:
  // Paired with the destructor, this lets the test see real destruction rather than trust the
  // number Release returns.
  explicit TComHookProbe(TComObjectFactory* F) : TComObject(F) { ++Alive; }
  ~TComHookProbe() override { --Alive; }
  KX_COM_INTERFACE_FORWARDS
  Integer Answer() override { return 42; }
  static inline int Alive = 0;
};
VCL_CLASS_EX(TComHookProbe, TComObject, nullptr, { Published<TComHookProbe>(Rec).Implements<IComHookProbe>(); })

const TGUID ComHookProbeID = TGUID::FromString("{9E0F4C12-3D2A-4B5C-8D6E-7F8091A2B3C4}");

TEST(ComSubstituteTest, ObjectsAreCountedAndCreatedOnlyWhenRegistered) {
  RegistryUseMemoryStore(true);
  CoInitialize();
  {
    // The factory lives in an inner block because the lookup after the block must no longer find
    // it.
    TComObjectFactory F(&ComObjectCreator<TComHookProbe>, ComHookProbeID, "Probe", "Probe object", ciMultiInstance,
                        TThreadingModel::tmApartment);
    IComHookProbe* P = nullptr;
    // The factory object already exists here, yet creation must fail until UpdateRegistry(true)
    // has run.
    EXPECT_EQ(CoCreateInstance(ComHookProbeID, nullptr, IComHookProbe::IID, reinterpret_cast<void**>(&P)),
              REGDB_E_CLASSNOTREG);
    F.UpdateRegistry(true);
    ASSERT_EQ(CoCreateInstance(ComHookProbeID, nullptr, IComHookProbe::IID, reinterpret_cast<void**>(&P)), S_OK);
    EXPECT_EQ(P->Answer(), 42);
    IInterface* Unk = nullptr;
    ASSERT_EQ(P->QueryInterface(IInterface::IID, reinterpret_cast<void**>(&Unk)), S_OK);
    // Creation gave one reference and QueryInterface a second, so this leaves 1 and the object
    // lives on through Unk. P must not be used from here on.
    EXPECT_EQ(P->Release(), 1);
    EXPECT_EQ(TComHookProbe::Alive, 1);
    EXPECT_EQ(ComServerCanUnloadNow(), S_FALSE);
    EXPECT_EQ(Unk->Release(), 0);
    EXPECT_EQ(TComHookProbe::Alive, 0);
    // An interface the class lacks: the object made for the call goes again.
    void* X = nullptr;
    EXPECT_EQ(CoCreateInstance(ComHookProbeID, nullptr, IClassFactory::IID, &X), E_NOINTERFACE);
    EXPECT_EQ(TComHookProbe::Alive, 0);
    // A non-null outer object asks for aggregation, which has to be refused.
    EXPECT_EQ(CoCreateInstance(ComHookProbeID, reinterpret_cast<IInterface*>(&F), IComHookProbe::IID, &X),
              CLASS_E_NOAGGREGATION);
    F.UpdateRegistry(false);
    TRegistry R(KEY_READ);
    R.SetRootKey(HKEY_CLASSES_ROOT);
    EXPECT_FALSE(R.KeyExists("CLSID\\" + ClassIDToString(ComHookProbeID)));
  }
  EXPECT_EQ(FindComFactory(ComHookProbeID), nullptr);
  CoUninitialize();
  RegistryUseMemoryStore(true);
}

TEST(MessageHookTest, HooksRunNewestFirstAndMayChangeTheMessage) {
  std::vector<String> Seen;
  HHOOK First = 0, Second = 0;
  // The lambda captures First by reference because the handle is only known once this call
  // returns; the hook runs later, when First is set.
  First = SetWindowsHookEx(WH_GETMESSAGE, THookFunction([&](Integer C, WPARAM W, LPARAM L) {
                             Seen.push_back("first " + IntToStr(Integer(reinterpret_cast<TMsg*>(L)->message)));
                             return CallNextHookEx(First, C, W, L);
                           }), 0);
  Second = SetWindowsHookEx(WH_GETMESSAGE, THookFunction([&](Integer C, WPARAM W, LPARAM L) {
                              auto* M = reinterpret_cast<TMsg*>(L);
                              Seen.push_back("second " + IntToStr(Integer(M->message)));
                              // The older hook runs after this one and sees the changed message:
                              // posting WM_USER + 1 (1025) logs "second 1025", then "first 0".
                              if (M->message == WM_USER + 1) M->message = WM_NULL;
                              return CallNextHookEx(Second, C, W, L);
                            }), 0);
  ASSERT_NE(First, HHOOK(0));
  EXPECT_EQ(SetWindowsHookEx(99, THookFunction([](Integer, WPARAM, LPARAM) { return LRESULT(0); }), 0), HHOOK(0));
  PostThreadMessage(GetCurrentThreadId(), WM_USER + 1, 0, 0);
  TMsg M;
  // The filter matches the number as posted, although the hook has turned the message into WM_NULL
  // by the time it is returned.
  ASSERT_TRUE(PeekMessage(M, 0, WM_USER + 1, WM_USER + 1, PM_REMOVE));
  EXPECT_EQ(M.message, WM_NULL);
  EXPECT_EQ(Seen, (std::vector<String>{"second " + IntToStr(WM_USER + 1), "first 0"}));
  EXPECT_TRUE(UnhookWindowsHookEx(Second));
  EXPECT_FALSE(UnhookWindowsHookEx(Second));
  Seen.clear();
  PostThreadMessage(GetCurrentThreadId(), WM_USER + 1, 0, 0);
  ASSERT_TRUE(PeekMessage(M, 0, WM_USER + 1, WM_USER + 1, PM_REMOVE));
  EXPECT_EQ(M.message, UINT(WM_USER + 1));
  // Only the older hook is left, so there is one entry and the message arrives unchanged.
  EXPECT_EQ(Seen.size(), 1u);
  UnhookWindowsHookEx(First);
}

TEST(MenuHandleTest, EntriesGoWhereTheyAreInsertedAndSubMenusGoWithTheirMenu) {
  HMENU M = CreatePopupMenu();
  HMENU Sub = CreatePopupMenu();
  auto Entry = [](UINT Id, const char* Text) {
    TMenuItemInfo I;
    I.fMask = MIIM_ID | MIIM_STRING;
    I.wID = Id;
    I.dwTypeData = Text;
    return I;
  };
  ASSERT_TRUE(InsertMenuItem(M, 0, true, Entry(1, "one")));
  // Position 9 is past the end of a one-entry menu, so the entry is appended.
  ASSERT_TRUE(InsertMenuItem(M, 9, true, Entry(3, "three")));
  ASSERT_TRUE(InsertMenuItem(M, 3, false, Entry(2, "two")));  // before command 3
  ASSERT_TRUE(InsertMenuItem(Sub, 0, true, Entry(7, "inner")));
  TMenuItemInfo Parent = Entry(8, "outer");
  // The mask says which fields count, so the sub-menu handle needs its own flag.
  Parent.fMask |= MIIM_SUBMENU;
  Parent.hSubMenu = Sub;
  ASSERT_TRUE(InsertMenuItem(M, 0, true, Parent));
  EXPECT_EQ(GetMenuItemCount(M), 4);
  const char* Order[] = {"outer", "one", "two", "three"};
  for (UINT I = 0; I < 4; ++I) {
    TMenuItemInfo E;
    ASSERT_TRUE(GetMenuItemInfo(M, I, true, E));
    EXPECT_EQ(E.dwTypeData, Order[I]);
  }
  TMenuItemInfo Inner;
  ASSERT_TRUE(GetMenuItemInfo(M, 7, false, Inner));  // found in the sub-menu
  EXPECT_EQ(Inner.dwTypeData, "inner");
  // An entry that opens a sub-menu reports -1, even though it was given ID 8.
  EXPECT_EQ(GetMenuItemID(M, 0), UINT(-1));
  EXPECT_EQ(GetMenuItemID(M, 1), 1u);
  EXPECT_FALSE(InsertMenuItem(12345, 0, true, Entry(1, "x")));
  // -1 sets an invalid handle apart from an empty menu, which would count 0.
  EXPECT_EQ(GetMenuItemCount(12345), -1);
  EXPECT_TRUE(DestroyMenu(M));
  EXPECT_FALSE(IsMenu(M));
  // Sub was attached to M and went with it, so it needs no DestroyMenu of its own.
  EXPECT_FALSE(IsMenu(Sub));
}

class TDataModuleProbe : public TDataModule {
  VCL_DECLARE_CLASS(TDataModuleProbe, TDataModule)
 public:
  using TDataModule::TDataModule;
  void Created(TObject*) { Log += "create;"; }
  static inline String Log;
};
// Publishing the method under "Created" lets the resource's OnCreate line find it by name.
VCL_CLASS_EX(TDataModuleProbe, TDataModule, &DefaultFactory<TDataModuleProbe>,
             { Published<TDataModuleProbe>(Rec).Method<&TDataModuleProbe::Created>("Created"); })

TEST(DataModuleTest, ReadsItsResourceAndFiresCreateAndDestroyOnce) {
  static const char Form[] =
      "object Probe: TDataModuleProbe\n  OldCreateOrder = True\n  OnCreate = Created\n  Height = 120\n  Width = 90\nend\n";
  // The size leaves out the terminating zero of the string literal.
  RegisterResource(RT_RCDATA, "TDATAMODULEPROBE", Form, sizeof Form - 1);
  TDataModuleProbe::Log.clear();
  {
    TDataModuleProbe M(nullptr);
    ASSERT_TRUE(M.ReadModuleResource(TDataModule::StaticClass()));
    M.AfterConstruction();
    EXPECT_EQ(TDataModuleProbe::Log, "create;");
    // Width comes first in the point, although the resource lists Height before Width.
    EXPECT_EQ(M.GetDesignSize(), TPoint(90, 120));
    // Runs when M leaves the block; the log is static, so the entry can be checked afterwards.
    M.OnDestroy = TNotifyEvent([](TObject*) { TDataModuleProbe::Log += "destroy;"; });
  }
  EXPECT_EQ(TDataModuleProbe::Log, "create;destroy;");
  UnregisterResource(RT_RCDATA, "TDATAMODULEPROBE");
}

}  // namespace
