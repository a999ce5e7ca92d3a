// The cache types and the data family's commit modes share short names; a
// unit that uses both families must compile, and form files keep the names.
#include <gtest/gtest.h>

#include <memory>

#include "KxDBUtils.h"
#include "KxTFManager.h"
#include "vcl/Forms.h"

namespace {
using namespace kx;

TEST(TFCacheTypeNames, BothFamiliesInOneUnitAndFormTextKeepsTheName) {
  static_assert(ctNone == TCommit::ctNone);
  static_assert(TKxTFScheduleManagerCacheType::ctNone != TKxTFScheduleManagerCacheType::ctTimed);

  RegisterClasses({TKxTFScheduleManager::StaticClass()});
  std::unique_ptr<TForm> Src(CreateNewForm<TForm>(nullptr));
  auto* M = new TKxTFScheduleManager(Src.get());
  M->SetName("Manager");
  M->Cache()->SetCacheType(TKxTFScheduleManagerCacheType::ctNone);
  TMemoryStream Bin;
  Bin.WriteComponent(Src.get());
  Bin.SetPosition(0);
  TStringStream Text;
  ObjectBinaryToText(&Bin, &Text);
  EXPECT_NE(Text.DataString().find("Cache.CacheType = ctNone"), String::npos) << Text.DataString();

  Text.SetPosition(0);
  TStringStream Back;
  ObjectTextToBinary(&Text, &Back);
  Back.SetPosition(0);
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  Back.ReadComponent(F.get());
  auto* M2 = dynamic_cast<TKxTFScheduleManager*>(F->FindComponent("Manager"));
  ASSERT_NE(M2, nullptr);
  EXPECT_EQ(M2->Cache()->GetCacheType(), TKxTFScheduleManagerCacheType::ctNone);
}

}  // namespace
