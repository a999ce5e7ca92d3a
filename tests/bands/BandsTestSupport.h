// A desk band, a tool band and an explorer bar of the tests, with their
// factories, and a shell window to host them in.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "KxBandObject.h"
#include "Registry.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"
#include "win/ShellHost.h"
#include "win/Windows.h"

namespace bandtest {

using namespace kx;

class TTestBandForm : public TKxBandForm {
  VCL_DECLARE_CLASS(TTestBandForm, TKxBandForm)
 public:
  explicit TTestBandForm(TComponent* AOwner);
  TEdit* Edit;
  TPopupMenu* Menu;
};

class TTestDeskBand : public TwDeskBandObject {
  VCL_DECLARE_CLASS(TTestDeskBand, TwDeskBandObject)
 public:
  using TwDeskBandObject::TwDeskBandObject;
  TKxBandForm* CreateBandForm(HWND ParentWnd) override;
};

class TTestToolBand : public TwToolBandObject {
  VCL_DECLARE_CLASS(TTestToolBand, TwToolBandObject)
 public:
  using TwToolBandObject::TwToolBandObject;
  TKxBandForm* CreateBandForm(HWND ParentWnd) override;
};

class TTestExplorerBarFactory : public TwInfoBandObjectFactory {
  VCL_DECLARE_CLASS(TTestExplorerBarFactory, TwInfoBandObjectFactory)
 public:
  using TwInfoBandObjectFactory::TwInfoBandObjectFactory;
  String GetURL() const override { return Url; }
  Integer GetBarWidth() const override { return Width; }
  Integer GetBarHeight() const override { return Height; }
  String Url;
  Integer Width = 0, Height = 0;
};

extern const TGUID DeskBandID;
extern const TGUID ToolBandID;
extern const TGUID InfoBandID;

// The registry in memory, emptied for each test, COM initialised, the
// three bands' factories (unregistered), and a shell window of 200 x 30
// client pixels.
class BandFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A band of the desk band class created through COM and given a site.
  IDeskBand* CreateSitedDeskBand(TBandSite*& Site, bool WithCommandTarget = true);
  std::unique_ptr<TForm> Shell;
  std::unique_ptr<TwDeskBandObjectFactory> DeskFactory;
  std::unique_ptr<TwToolBandObjectFactory> ToolFactory;
  std::unique_ptr<TTestExplorerBarFactory> InfoFactory;
};

String RegValue(HKEY Root, const String& Key, const String& Name);
bool RegKeyExists(HKEY Root, const String& Key);

}  // namespace bandtest
