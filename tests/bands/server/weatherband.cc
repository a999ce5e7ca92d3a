// A band library as a band project builds it: one desk band with its form,
// its factory made at load and freed at unload, and the standard COM entry
// points.
#include <memory>

#include "KxBandObject.h"

using namespace kx;

namespace {

class TWeatherForm : public TKxBandForm {
  VCL_DECLARE_CLASS(TWeatherForm, TKxBandForm)
 public:
  explicit TWeatherForm(TComponent* AOwner) : TKxBandForm(AOwner) { SetCaption("Weather from a library"); }
};
VCL_CLASS(TWeatherForm, TKxBandForm)

class TWeatherBand : public TwDeskBandObject {
  VCL_DECLARE_CLASS(TWeatherBand, TwDeskBandObject)
 public:
  using TwDeskBandObject::TwDeskBandObject;
  TKxBandForm* CreateBandForm(HWND ParentWnd) override {
    return TKxBandForm::CreateBandForm<TWeatherForm>(ParentWnd, this);
  }
};
VCL_CLASS_EX(TWeatherBand, TwDeskBandObject, nullptr, (void)0)

const TGUID WeatherBandID = TGUID::FromString("{6A1C3E30-5B7D-4E11-9C0A-1B2C3D4E5F60}");

std::unique_ptr<TwDeskBandObjectFactory> Factory = std::make_unique<TwDeskBandObjectFactory>(
    &ComObjectCreator<TWeatherBand>, WeatherBandID, "WeatherBand", "Weather from a library", ciMultiInstance,
    TThreadingModel::tmApartment);

}  // namespace

extern "C" HRESULT DllGetClassObject(const TCLSID& ClassID, const TGUID& IID, void** Obj) {
  return ComServerGetClassObject(ClassID, IID, Obj);
}
extern "C" HRESULT DllCanUnloadNow() { return ComServerCanUnloadNow(); }
extern "C" HRESULT DllRegisterServer() {
  return ComServerUpdateRegistry(true, reinterpret_cast<const void*>(&DllRegisterServer));
}
extern "C" HRESULT DllUnregisterServer() {
  return ComServerUpdateRegistry(false, reinterpret_cast<const void*>(&DllRegisterServer));
}
