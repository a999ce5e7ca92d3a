// Shell bands demo: a host plays the task bar, registers a desk band in the
// registry store (kept in memory), creates it through COM, gives it a site
// and shows it; the task bar with the band is written to bandsdemo.png in
// the folder given as the argument (the current folder without one), and
// the band's context menu as the shell would list it goes to the output.
#include <cstdio>
#include <memory>
#include <string>

#include "KxBandObject.h"
#include "Registry.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"
#include "gfx/Graphics.h"
#include "win/ShellHost.h"
#include "win/Windows.h"

using namespace kx;

namespace {

// The label, edit and popup menu are owned by the form and so are freed with it.
class TDemoBandForm : public TKxBandForm {
  VCL_DECLARE_CLASS(TDemoBandForm, TKxBandForm)
 public:
  explicit TDemoBandForm(TComponent* AOwner) : TKxBandForm(AOwner) {
    SetCaption("Weather");
    SetColor(TColor(0x704820));
    auto* L = new TLabel(this);
    L->SetParent(this);
    L->SetBounds(6, 8, 120, 16);
    L->GetFont()->SetColor(clWhite);
    // The literal is split because C is also a hex digit: unsplit, the escape would read \xB0C,
    // which does not fit a char. The two bytes are the degree sign in UTF-8.
    L->SetCaption("Weather: 12 \xC2\xB0" "C");
    auto* E = new TEdit(this);
    E->SetParent(this);
    E->SetBounds(130, 5, 110, 22);
    E->SetText("Berlin");
    auto* M = new TPopupMenu(this);
    for (const char* C : {"Refresh", "-", "Celsius", "Fahrenheit"}) {
      auto* I = new TMenuItem(this);
      I->SetCaption(C);
      I->SetHint(String("Weather: ") + C);
      M->Items()->Add(I);
    }
    // Index 2 counts the separator too: 0 is Refresh, 1 the line, 2 Celsius.
    M->Items()->Items(2)->SetChecked(true);
    SetBandContextMenu(M);
  }
};
VCL_CLASS(TDemoBandForm, TKxBandForm)

class TDemoBand : public TwDeskBandObject {
  VCL_DECLARE_CLASS(TDemoBand, TwDeskBandObject)
 public:
  using TwDeskBandObject::TwDeskBandObject;
  TKxBandForm* CreateBandForm(HWND ParentWnd) override {
    return TKxBandForm::CreateBandForm<TDemoBandForm>(ParentWnd, this);
  }
};
VCL_CLASS_EX(TDemoBand, TwDeskBandObject, nullptr, (void)0)

}  // namespace

int main(int argc, char** argv) {
  const std::string Dir = argc > 1 ? argv[1] : ".";
  // This has to come before ComServerUpdateRegistry, so that the registration goes to the memory
  // store.
  RegistryUseMemoryStore(true);
  CoInitialize();
  const TGUID BandID = TGUID::FromString("{6A1C3E40-5B7D-4E11-9C0A-1B2C3D4E5F60}");
  // The factory ties BandID to TDemoBand. It stays in scope until main returns, so it is still
  // there for the unregistering at the end.
  TwDeskBandObjectFactory Factory(&ComObjectCreator<TDemoBand>, BandID, "DemoBand", "Weather desk band",
                                  ciMultiInstance, TThreadingModel::tmApartment);
  if (ComServerUpdateRegistry(true) != S_OK) return 1;

  std::unique_ptr<TForm> Bar(CreateNewForm<TForm>(nullptr));
  Bar->SetBorderStyle(bsNone);
  Bar->SetBounds(0, 0, 520, 34);
  Bar->SetColor(TColor(0x303030));
  auto* Start = new TButton(Bar.get());
  Start->SetParent(Bar.get());
  Start->SetBounds(2, 2, 60, 30);
  Start->SetCaption("Start");
  // The panel is the band's place on the bar: 260 + 258 = 518 leaves a 2 pixel margin in the 520
  // wide bar. Its handle is given to the site below.
  auto* Slot = new TPanel(Bar.get());
  Slot->SetParent(Bar.get());
  Slot->SetBounds(260, 1, 258, 32);
  Slot->SetBevelOuter(bvNone);
  Bar->Show();

  IDeskBand* Band = nullptr;
  if (CoCreateInstance(BandID, nullptr, IDeskBand::IID, reinterpret_cast<void**>(&Band)) != S_OK) return 1;
  auto* Site = new TBandSite(Slot->Handle());
  // This reference is the demo's own and is given back by Site->Release() at the end, after the
  // band has let go of the site.
  Site->AddRef();
  IObjectWithSite* WithSite = nullptr;
  Band->QueryInterface(IObjectWithSite::IID, reinterpret_cast<void**>(&WithSite));
  WithSite->SetSite(static_cast<IOleWindow*>(Site));
  TDeskBandInfo Info;
  // The mask names the members wanted from GetBandInfo, and only the title and the actual size are
  // read afterwards.
  Info.dwMask = DBIM_TITLE | DBIM_ACTUAL;
  Band->GetBandInfo(1, DBIF_VIEWMODE_NORMAL, Info);
  std::printf("band \"%s\", %d x %d\n", WideBufferToString(Info.wszTitle, 256).c_str(), Info.ptActual.X,
              Info.ptActual.Y);
  Band->ShowDW(true);

  IContextMenu* Menu = nullptr;
  Band->QueryInterface(IContextMenu::IID, reinterpret_cast<void**>(&Menu));
  HMENU H = CreatePopupMenu();
  // Entries go in from position 0, with command ids taken from the range 100 to 200.
  Menu->QueryContextMenu(H, 0, 100, 200, CMF_NORMAL);
  for (Integer I = 0; I < GetMenuItemCount(H); ++I) {
    char16_t Help[64];
    // GetCommandString expects an offset from the first command id, not the id itself.
    Menu->GetCommandString(UINT(I), GCS_HELPTEXTW, nullptr, Help, 64);
    TMenuItemInfo E;
    GetMenuItemInfo(H, UINT(I), true, E);
    std::printf("  menu %d: %s%s  (%s)\n", E.wID, E.fType & MFT_SEPARATOR ? "----" : E.dwTypeData.c_str(),
                E.fState & MFS_CHECKED ? " [checked]" : "", WideBufferToString(Help, 64).c_str());
  }
  DestroyMenu(H);
  Menu->Release();

  Application->ProcessMessages();
  Bar->Repaint();
  Application->ProcessMessages();
  const std::string Out = Dir + "/bandsdemo.png";
  // What the bar's window shows, the band's window in it included.
  TBitmap Shot;
  Shot.SetSize(Bar->Width(), Bar->Height());
  CaptureWindow(Bar->Handle(), Shot.Canvas()->GetHandle());
  Shot.SaveToFile(Out);
  std::printf("wrote %s\n", Out.c_str());

  // Teardown runs backwards: the band's window closes, the site is cleared while the demo still
  // holds its reference, and then the interface pointers are released. Unregistering follows while
  // COM is still initialised.
  Band->CloseDW(0);
  WithSite->SetSite(nullptr);
  WithSite->Release();
  Band->Release();
  Site->Release();
  ComServerUpdateRegistry(false);
  CoUninitialize();
  return 0;
}
