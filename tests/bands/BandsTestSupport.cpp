/*
 * Builds the surroundings the band tests run in: a memory registry, COM, three factories and a
 * visible shell window. SetUp leaves the factories unregistered, so a test must register them
 * before CreateSitedDeskBand can succeed. That call goes through COM to a test band, which makes a
 * TTestBandForm when a form is asked of it. RegValue and RegKeyExists read back what registration
 * wrote, each through its own read-only TRegistry.
 */
#include "BandsTestSupport.h"

namespace bandtest {

const TGUID DeskBandID = TGUID::FromString("{6A1C3E20-5B7D-4E11-9C0A-1B2C3D4E5F60}");
const TGUID ToolBandID = TGUID::FromString("{6A1C3E21-5B7D-4E11-9C0A-1B2C3D4E5F60}");
const TGUID InfoBandID = TGUID::FromString("{6A1C3E22-5B7D-4E11-9C0A-1B2C3D4E5F60}");

VCL_CLASS(TTestBandForm, TKxBandForm)
VCL_CLASS_EX(TTestDeskBand, TwDeskBandObject, nullptr, (void)0)
VCL_CLASS_EX(TTestToolBand, TwToolBandObject, nullptr, (void)0)
VCL_CLASS_EX(TTestExplorerBarFactory, TwInfoBandObjectFactory, nullptr, (void)0)

TTestBandForm::TTestBandForm(TComponent* AOwner) : TKxBandForm(AOwner) {
  SetCaption("Weather band");
  // The form owns both the edit and the menu, which are freed with it, so no destructor is needed.
  Edit = new TEdit(this);
  Edit->SetParent(this);
  Edit->SetBounds(2, 2, 120, 20);
  Menu = new TPopupMenu(this);
  SetBandContextMenu(Menu);
}

TKxBandForm* TTestDeskBand::CreateBandForm(HWND ParentWnd) {
  return TKxBandForm::CreateBandForm<TTestBandForm>(ParentWnd, this);
}
TKxBandForm* TTestToolBand::CreateBandForm(HWND ParentWnd) {
  return TKxBandForm::CreateBandForm<TTestBandForm>(ParentWnd, this);
}

void BandFixture::SetUp() {
  RegistryUseMemoryStore(true);
  CoInitialize();
  DeskFactory = std::make_unique<TwDeskBandObjectFactory>(&ComObjectCreator<TTestDeskBand>, DeskBandID, "TestDeskBand",
                                                          "Weather desk band", ciMultiInstance, TThreadingModel::tmApartment);
  ToolFactory = std::make_unique<TwToolBandObjectFactory>(&ComObjectCreator<TTestToolBand>, ToolBandID, "TestToolBand",
                                                          "Weather tool band", ciMultiInstance, TThreadingModel::tmApartment);
  InfoFactory = std::make_unique<TTestExplorerBarFactory>(&ComObjectCreator<TTestDeskBand>, InfoBandID, "TestInfoBand",
                                                          "Weather bar", ciMultiInstance, TThreadingModel::tmApartment);
  Shell.reset(CreateNewForm<TForm>(nullptr));
  Shell->SetBounds(0, 0, 260, 80);
  // The client size is set after the bounds and replaces the outer 260 x 80, so the client area is
  // 200 x 30 whatever the borders take.
  Shell->SetClientWidth(200);
  Shell->SetClientHeight(30);
  Shell->Show();
}

void BandFixture::TearDown() {
  // The window and the factories go before CoUninitialize, in the reverse order of SetUp.
  Shell.reset();
  InfoFactory.reset();
  ToolFactory.reset();
  DeskFactory.reset();
  CoUninitialize();
  RegistryUseMemoryStore(true);
}

// The caller owns one reference to the returned band and one to Site, and must release both. If
// creation fails the result is nullptr and Site is left unchanged.
IDeskBand* BandFixture::CreateSitedDeskBand(TBandSite*& Site, bool WithCommandTarget) {
  IDeskBand* Band = nullptr;
  EXPECT_EQ(CoCreateInstance(DeskBandID, nullptr, IDeskBand::IID, reinterpret_cast<void**>(&Band)), S_OK);
  if (!Band) return nullptr;
  Site = new TBandSite(Shell->Handle(), WithCommandTarget);
  Site->AddRef();
  IObjectWithSite* WithSite = nullptr;
  EXPECT_EQ(Band->QueryInterface(IObjectWithSite::IID, reinterpret_cast<void**>(&WithSite)), S_OK);
  EXPECT_EQ(WithSite->SetSite(static_cast<IOleWindow*>(Site)), S_OK);
  WithSite->Release();
  return Band;
}

String RegValue(HKEY Root, const String& Key, const String& Name) {
  TRegistry R(KEY_READ);
  R.SetRootKey(Root);
  if (!R.OpenKeyReadOnly(Key)) return "<no key>";
  // Checked before reading, so that a missing value is told apart from one that holds empty text.
  if (!R.ValueExists(Name)) return "<no value>";
  return R.ReadString(Name);
}

bool RegKeyExists(HKEY Root, const String& Key) {
  TRegistry R(KEY_READ);
  R.SetRootKey(Root);
  return R.KeyExists(Key);
}

}  // namespace bandtest
