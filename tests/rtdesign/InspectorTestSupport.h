// Shared fixtures of the inspector tests: a form with an edit, a data-aware
// edit and a memory dataset under an inspector, and a component whose
// published properties cover the kinds the standard controls lack.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "db/DB.h"
#include "db/DBCtrls.h"
#include "vcl/Forms.h"
#include "KxInspector.h"
#include "KxMemoryDataset.h"
#include "vcl/StdCtrls.h"

namespace kxtest {
using namespace kx;

class IProbe : public IInterface {
 public:
  static const TGUID IID;
};

// Published properties of every kind the inspector reaches, with the
// declared types the register tells apart.
class TInspectorProbe : public TComponent {
  VCL_DECLARE_CLASS(TInspectorProbe, TComponent)
 public:
  explicit TInspectorProbe(TComponent* AOwner);
  ~TInspectorProbe() override;
  Int64 GetBig() const { return FBig; }
  void SetBig(Int64 V) { FBig = V; }
  Double GetRatio() const { return FRatio; }
  void SetRatio(Double V) { FRatio = V; }
  Currency GetPrice() const { return FPrice; }
  void SetPrice(Currency V) { FPrice = V; }
  Variant GetTag2() const { return FTag2; }
  void SetTag2(const Variant& V) { FTag2 = V; }
  Byte GetSmall() const { return FSmall; }
  void SetSmall(Byte V) { FSmall = V; }
  Cardinal GetUnsigned() const { return FUnsigned; }
  void SetUnsigned(Cardinal V) { FUnsigned = V; }
  Integer GetFixed() const { return 7; }
  TStringList* GetList() const { return FList.get(); }
  void SetList(TStringList* V) { FList->Assign(V); }
  IProbe* GetProbe() const { return nullptr; }
  void SetProbe(IProbe*) {}
  TDateTime GetWhen() const { return FWhen; }
  void SetWhen(TDateTime V) { FWhen = V; }

 private:
  Int64 FBig = 0;
  Double FRatio = 0;
  Currency FPrice;
  Variant FTag2;
  Byte FSmall = 0;
  Cardinal FUnsigned = 0;
  std::unique_ptr<TStringList> FList;
  TDateTime FWhen = 0;
};

// A form holding an edit, a data-aware edit over a memory dataset and the
// probe, and an inspector whose root the tests hang items on.
class InspectorFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  TKxCustomInspectorItem* Root() const { return Inspector->GetRoot(); }
  // The item made for a published property of Instance under the root.
  TKxCustomInspectorItem* ItemFor(TObject* Instance, const char* Prop, TKxCustomInspector* Insp = nullptr);

  TForm* Form = nullptr;
  TEdit* Edit = nullptr;
  TDBEdit* DBEdit = nullptr;
  TDataSource* Source = nullptr;
  TKxMemoryData* Data = nullptr;
  TInspectorProbe* Probe = nullptr;
  TKxCustomInspector* Inspector = nullptr;
};

}  // namespace kxtest
