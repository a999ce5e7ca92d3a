/*
 * Builds the form that the inspector tests work on and registers the probe component's published
 * properties, so that the inspector can reach them by name. SetUp creates the form without an
 * owner and makes it the owner of everything else, so deleting the form in TearDown is the whole
 * cleanup. Tests then call ItemFor to hang property rows under an inspector's root.
 */
#include "InspectorTestSupport.h"

namespace kxtest {

const TGUID IProbe::IID = TGUID::FromString("{6B1E3D2A-44C0-4F7B-9A51-0C2E8D7F3B19}");

PTypeInfo GetTypeInfo(IProbe* const*) {
  // Built at the first call and kept, so later calls return the same pointer.
  static PTypeInfo Info = NewInterfaceTypeInfo("IProbe", IProbe::IID);
  return Info;
}

// Fixed is given no setter, which makes it the read-only case. When names its type info explicitly
// instead of taking it from the getter.
VCL_CLASS_EX(TInspectorProbe, TComponent, &DefaultFactory<TInspectorProbe>, {
  Published<TInspectorProbe>(Rec)
      .Prop("Big", &TInspectorProbe::GetBig, &TInspectorProbe::SetBig)
      .Prop("Ratio", &TInspectorProbe::GetRatio, &TInspectorProbe::SetRatio)
      .Prop("Price", &TInspectorProbe::GetPrice, &TInspectorProbe::SetPrice)
      .Prop("Tag2", &TInspectorProbe::GetTag2, &TInspectorProbe::SetTag2)
      .Prop("Small", &TInspectorProbe::GetSmall, &TInspectorProbe::SetSmall)
      .Prop("Unsigned", &TInspectorProbe::GetUnsigned, &TInspectorProbe::SetUnsigned)
      .Prop("Fixed", &TInspectorProbe::GetFixed, nullptr)
      .Prop("List", &TInspectorProbe::GetList, &TInspectorProbe::SetList)
      .Prop("Probe", &TInspectorProbe::GetProbe, &TInspectorProbe::SetProbe)
      .Prop("When", &TInspectorProbe::GetWhen, &TInspectorProbe::SetWhen).Type(TypeInfoDateTime());
})

TInspectorProbe::TInspectorProbe(TComponent* AOwner) : TComponent(AOwner), FList(std::make_unique<TStringList>()) {}
TInspectorProbe::~TInspectorProbe() = default;

void InspectorFixture::SetUp() {
  Form = CreateNewForm<TForm>(nullptr);
  Form->SetName("Form1");
  Edit = new TEdit(Form);
  Edit->SetName("Edit1");
  Edit->SetParent(Form);
  Data = new TKxMemoryData(Form);
  Data->SetName("Data1");
  Source = new TDataSource(Form);
  Source->SetName("Source1");
  Source->SetDataSet(Data);
  DBEdit = new TDBEdit(Form);
  DBEdit->SetName("DBEdit1");
  DBEdit->SetParent(Form);
  DBEdit->SetDataSource(Source);
  Probe = new TInspectorProbe(Form);
  Probe->SetName("Probe1");
  Inspector = new TKxCustomInspector(Form);
  Inspector->SetParent(Form);
}

// The other pointers aren't reset and must not be used after this.
void InspectorFixture::TearDown() {
  delete Form;
  Form = nullptr;
}

// A null Insp means the fixture's own inspector.
TKxCustomInspectorItem* InspectorFixture::ItemFor(TObject* Instance, const char* Prop, TKxCustomInspector* Insp) {
  return TKxInspectorPropData::New((Insp ? Insp : Inspector)->GetRoot(), Instance, Prop);
}

}  // namespace kxtest
