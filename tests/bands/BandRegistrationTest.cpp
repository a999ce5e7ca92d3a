// Self-registration of band factories into the registry store, and what a
// host can create through COM once (and only while) a class is registered.
#include <cstdlib>

#include "BandsTestSupport.h"
#include "DynLibs.h"
#include "SysUtils.h"

using namespace bandtest;

namespace {

using BandRegistrationTest = BandFixture;

// Tool bands are listed here as values, not subkeys: the value name is the class id and its data
// is the band's description.
const String ToolbarKey = "Software\\Microsoft\\Internet Explorer\\Toolbar";

// SetUp creates the three factories but registers none, so the first CoCreateInstance fails
// although DeskFactory already exists. What can be created therefore depends on the registry
// entries and not on the factory objects.
TEST_F(BandRegistrationTest, OnlyRegisteredClassesCanBeCreated) {
  IDeskBand* Band = nullptr;
  EXPECT_EQ(CoCreateInstance(DeskBandID, nullptr, IDeskBand::IID, reinterpret_cast<void**>(&Band)), REGDB_E_CLASSNOTREG);
  ASSERT_EQ(ComServerUpdateRegistry(true), S_OK);
  const String Clsid = "CLSID\\" + DeskFactory->GetClassIDString();
  EXPECT_EQ(DeskFactory->GetClassIDString(), "{6A1C3E20-5B7D-4E11-9C0A-1B2C3D4E5F60}");
  EXPECT_EQ(RegValue(HKEY_CLASSES_ROOT, Clsid, ""), "Weather desk band");
  EXPECT_EQ(RegValue(HKEY_CLASSES_ROOT, Clsid + "\\InprocServer32", "ThreadingModel"), "Apartment");
  EXPECT_EQ(RegValue(HKEY_CLASSES_ROOT, Clsid + "\\InprocServer32", ""), DeskFactory->ServerFileName());
  EXPECT_TRUE(RegKeyExists(HKEY_CLASSES_ROOT, Clsid + "\\Implemented Categories\\{00021492-0000-0000-C000-000000000046}"));

  ASSERT_EQ(CoCreateInstance(DeskBandID, nullptr, IDeskBand::IID, reinterpret_cast<void**>(&Band)), S_OK);
  IContextMenu* Menu = nullptr;
  EXPECT_EQ(Band->QueryInterface(IContextMenu::IID, reinterpret_cast<void**>(&Menu)), S_OK);
  // The desk band answered the IContextMenu query with its own reference, so Menu and Band are
  // each released. Menu is then reused for the tool band, whose query must fail and so leaves
  // nothing to release.
  Menu->Release();
  Band->Release();
  // A tool band has no context menu of its own.
  IDeskBand* Tool = nullptr;
  ASSERT_EQ(CoCreateInstance(ToolBandID, nullptr, IDeskBand::IID, reinterpret_cast<void**>(&Tool)), S_OK);
  EXPECT_EQ(Tool->QueryInterface(IContextMenu::IID, reinterpret_cast<void**>(&Menu)), E_NOINTERFACE);
  void* Unknown = nullptr;
  EXPECT_EQ(Tool->QueryInterface(IClassFactory::IID, &Unknown), E_NOINTERFACE);
  Tool->Release();
  // Every reference taken above has been given back by now. One missed Release on a band or its
  // menu would keep an object alive, and the server could not report S_OK here.
  EXPECT_EQ(ComServerCanUnloadNow(), S_OK);

  ASSERT_EQ(ComServerUpdateRegistry(false), S_OK);
  EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, Clsid));
  EXPECT_EQ(CoCreateInstance(DeskBandID, nullptr, IDeskBand::IID, reinterpret_cast<void**>(&Band)), REGDB_E_CLASSNOTREG);
  // Without COM the same call must fail with CO_E_NOTINITIALIZED, not with the unregistered-class
  // error seen just before. CoInitialize below restores the balance, because TearDown calls
  // CoUninitialize once more.
  CoUninitialize();
  EXPECT_EQ(CoCreateInstance(DeskBandID, nullptr, IDeskBand::IID, reinterpret_cast<void**>(&Band)), CO_E_NOTINITIALIZED);
  CoInitialize();
}

TEST_F(BandRegistrationTest, AToolBandIsListedOnceUnderTheToolbarKey) {
  ToolFactory->UpdateRegistry(true);
  // Registering again must overwrite the value named by the class id, not add a second one, so the
  // count below stays at 1.
  ToolFactory->UpdateRegistry(true);
  TRegistry R(KEY_READ);
  R.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(R.OpenKeyReadOnly(ToolbarKey));
  TStringList Names;
  R.GetValueNames(&Names);
  ASSERT_EQ(Names.Count(), 1);
  EXPECT_EQ(Names.Strings(0), ToolFactory->GetClassIDString());
  EXPECT_EQ(R.ReadString(Names.Strings(0)), "Weather tool band");
  R.CloseKey();
  EXPECT_TRUE(RegKeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + ToolFactory->GetClassIDString() + "\\InprocServer32"));
  ToolFactory->UpdateRegistry(false);
  // "<no value>" rather than "<no key>" shows that unregistering removes the band's own value and
  // leaves the shared Toolbar key in place.
  EXPECT_EQ(RegValue(HKEY_LOCAL_MACHINE, ToolbarKey, ToolFactory->GetClassIDString()), "<no value>");
  EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + ToolFactory->GetClassIDString()));
}

TEST_F(BandRegistrationTest, ExplorerBarsWriteTheirPageAndSizeOnlyWhenTheyHaveThem) {
  const String Clsid = "CLSID\\" + InfoFactory->GetClassIDString();
  const String BarKey = "Software\\Microsoft\\Internet Explorer\\Explorer Bars\\" + InfoFactory->GetClassIDString();
  const String Category = Clsid + "\\Implemented Categories\\{00021493-0000-0000-C000-000000000046}";
  // Url is still unset and Width and Height are 0, so registration writes the class and its
  // category but neither the Instance subtree nor the per-user bar key.
  InfoFactory->UpdateRegistry(true);
  EXPECT_TRUE(RegKeyExists(HKEY_CLASSES_ROOT, Category));
  EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, Clsid + "\\Instance"));
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, BarKey));

  InfoFactory->Url = "file:///usr/share/weather/index.html";
  InfoFactory->Width = 300;
  // Registering over the existing entries, with no unregistration between, is enough to add the
  // page and the size.
  InfoFactory->UpdateRegistry(true);
  EXPECT_EQ(RegValue(HKEY_CLASSES_ROOT, Clsid + "\\Instance\\CLSID", ""), "{4D5C8C2A-D075-11D0-B416-00C04FB90376}");
  EXPECT_EQ(RegValue(HKEY_CLASSES_ROOT, Clsid + "\\Instance\\InitPropertyBag\\Url", ""), InfoFactory->Url);
  // 300 is 0x012C, which gives 2C,01 with the low byte first. The height is 0, and so are the
  // remaining bytes.
  EXPECT_EQ(RegValue(HKEY_CURRENT_USER, BarKey, "BarSize"), "2C,01,00,00,00,00,00,00");

  // The entries lie under two roots, HKEY_CLASSES_ROOT and HKEY_CURRENT_USER, and unregistering
  // has to clear both.
  InfoFactory->UpdateRegistry(false);
  EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, Clsid));
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, BarKey));
}

// Width and height take two bytes each, followed by four zero bytes. 4097 is 0x1001 and gives
// 01,10. Larger values keep only their low 16 bits: 70000 is 0x11170 and gives 70,11, while -1
// gives FF,FF.
TEST(BandBarSizeTest, BarSizeGivesTheBytesOfWidthAndHeightLowFirst) {
  const struct {
    Integer W, H;
    const char* Text;
  } Cases[] = {{300, 0, "2C,01,00,00,00,00,00,00"},
               {0, 0, "00,00,00,00,00,00,00,00"},
               {255, 4097, "FF,00,01,10,00,00,00,00"},
               {70000, -1, "70,11,FF,FF,00,00,00,00"}};
  for (const auto& C : Cases) {
    TTestExplorerBarFactory F(&ComObjectCreator<TTestDeskBand>, TGUID::FromString("{6A1C3E2F-5B7D-4E11-9C0A-1B2C3D4E5F60}"),
                              "Sized", "Sized bar", ciMultiInstance);
    F.Width = C.W;
    F.Height = C.H;
    EXPECT_EQ(F.BarSize(), C.Text) << C.W << " x " << C.H;
  }
}

// A registry store that cannot be written: every factory's failure is
// reported, none is taken for success.
TEST_F(BandRegistrationTest, RegistrationReportsEveryFailureOfTheStore) {
  const char* Old = std::getenv("XDG_CONFIG_HOME");
  // The text is copied because setenv may invalidate the pointer getenv returned. After that, Old
  // only tells whether the variable was set at all.
  const String Saved = Old ? Old : "";
  // The process id keeps test runs that go on at the same time from sharing one blocker file.
  const String Blocker = IncludeTrailingPathDelimiter(GetEnvironmentVariable("TMPDIR").empty() ? "/tmp" : GetEnvironmentVariable("TMPDIR")) +
                         "kx-bands-not-a-folder-" + IntToStr(Integer(getpid()));
  // A plain file stands where a configuration folder is expected, so nothing can be created below
  // it, whatever rights the user has.
  FILE* F = std::fopen(Blocker.c_str(), "w");
  ASSERT_NE(F, nullptr);
  std::fclose(F);
  setenv("XDG_CONFIG_HOME", Blocker.c_str(), 1);
  RegistryUseMemoryStore(false);
  std::vector<String> Errors;
  const HRESULT R = ComServerUpdateRegistry(true, nullptr, &Errors);
  // The memory store, the environment variable and the temporary file are all put back before the
  // first check on the result. A failing ASSERT returns at once and would otherwise leave later
  // tests with the broken store.
  RegistryUseMemoryStore(true);
  if (Old)
    setenv("XDG_CONFIG_HOME", Saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  std::remove(Blocker.c_str());
  EXPECT_EQ(R, SELFREG_E_CLASS);
  // One message for each factory proves that the loop goes on after a failure instead of stopping
  // at the first.
  ASSERT_EQ(Errors.size(), ComFactories().size());
  for (const String& E : Errors) EXPECT_NE(E.find("registry"), String::npos) << E;
}

}  // namespace

namespace {

using HRESULTFn = HRESULT (*)();

// The library is loaded only to register itself and is then freed. The later CoCreateInstance has
// to find it through the path stored under InprocServer32.
TEST_F(BandRegistrationTest, ABandLibraryRegistersItselfAndIsLoadedByItsRegisteredPath) {
  const TGUID Weather = TGUID::FromString("{6A1C3E30-5B7D-4E11-9C0A-1B2C3D4E5F60}");
  const String Server = KX_TEST_BAND_SERVER;
  {
    HMODULE Lib = LoadLibrary(Server);
    ASSERT_NE(Lib, HMODULE(0)) << DynLibErrorText();
    auto Register = reinterpret_cast<HRESULTFn>(GetProcAddress(Lib, "DllRegisterServer"));
    ASSERT_NE(Register, nullptr);
    EXPECT_EQ(Register(), S_OK);
    FreeLibrary(Lib);
  }
  // Only the library's own band was registered, with the library's path.
  const String Clsid = "CLSID\\" + ClassIDToString(Weather);
  // The stored path is the expanded one, so loading the library does not depend on the current
  // folder.
  EXPECT_EQ(RegValue(HKEY_CLASSES_ROOT, Clsid + "\\InprocServer32", ""), ExpandFileName(Server));
  EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + DeskFactory->GetClassIDString()));

  IDeskBand* Band = nullptr;
  ASSERT_EQ(CoCreateInstance(Weather, nullptr, IDeskBand::IID, reinterpret_cast<void**>(&Band)), S_OK);
  auto* Site = new TBandSite(Shell->Handle());
  // The test holds its own reference to the site, so Site stays valid until the last Release
  // below, whatever the band does with its own.
  Site->AddRef();
  IObjectWithSite* WithSite = nullptr;
  ASSERT_EQ(Band->QueryInterface(IObjectWithSite::IID, reinterpret_cast<void**>(&WithSite)), S_OK);
  ASSERT_EQ(WithSite->SetSite(static_cast<IOleWindow*>(Site)), S_OK);
  WithSite->Release();
  TDeskBandInfo Info;
  // The mask asks for the title alone, and only that field is checked.
  Info.dwMask = DBIM_TITLE;
  ASSERT_EQ(Band->GetBandInfo(1, 0, Info), S_OK);
  EXPECT_EQ(WideBufferToString(Info.wszTitle, 256), "Weather from a library");
  Band->CloseDW(0);
  Band->Release();
  Site->Release();

  HMODULE Again = LoadLibrary(Server);
  ASSERT_NE(Again, HMODULE(0));
  auto Unregister = reinterpret_cast<HRESULTFn>(GetProcAddress(Again, "DllUnregisterServer"));
  EXPECT_EQ(Unregister(), S_OK);
  // The band was released above, so the library must report that no object of its own is left
  // before FreeLibrary drops it.
  EXPECT_EQ(reinterpret_cast<HRESULTFn>(GetProcAddress(Again, "DllCanUnloadNow"))(), S_OK);
  FreeLibrary(Again);
  EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, Clsid));
  EXPECT_EQ(CoCreateInstance(Weather, nullptr, IDeskBand::IID, reinterpret_cast<void**>(&Band)), REGDB_E_CLASSNOTREG);
}

}  // namespace
