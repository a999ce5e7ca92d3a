// Components freed by their owner's DestroyComponents tell the owner and
// their siblings exactly as a component freed alone does.
#include <gtest/gtest.h>

#include <algorithm>

#include "Classes.h"

using namespace vcl;

namespace {

// Keeps a reference to a sibling the way components of one owner may: without
// asking for a free notification, relying on the owner to pass the removal on.
// Its destructor reads the reference, as a component unhooking itself would.
class TSiblingUser : public TComponent {
 public:
  TSiblingUser(TComponent* AOwner, const String& Name, std::vector<String>* Log)
      : TComponent(AOwner), FLog(Log) {
    SetName(Name);
  }
  ~TSiblingUser() override {
    if (Ref) FLog->push_back(GetName() + " still holds " + Ref->GetName());
  }
  TComponent* Ref = nullptr;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    // (a component removed by its owner hears of itself too, unless it is
    // already past its own destructor: not a notice to others)
    if (Operation != opRemove || AComponent == this) return;
    FLog->push_back(GetName() + "-" + AComponent->GetName());
    if (AComponent == Ref) Ref = nullptr;
  }

 private:
  std::vector<String>* FLog;
};

// Owner with components A, B (watching C) and C.
struct TFamily {
  std::vector<String> Log;
  TSiblingUser* Owner = new TSiblingUser(nullptr, "Owner", &Log);
  TSiblingUser* A = new TSiblingUser(Owner, "A", &Log);
  TSiblingUser* B = new TSiblingUser(Owner, "B", &Log);
  TSiblingUser* C = new TSiblingUser(Owner, "C", &Log);
  TFamily() { B->Ref = C; }
  ~TFamily() { delete Owner; }
};

TEST(ComponentFreeNotice, DestroyComponentsNotifiesAsFreeingEachAlone) {
  // The owner watches A as well.
  TFamily Alone;
  Alone.Owner->Ref = Alone.A;
  delete Alone.C;  // last first, as DestroyComponents goes
  delete Alone.B;
  delete Alone.A;
  TFamily Emptied;
  Emptied.Owner->Ref = Emptied.A;
  Emptied.Owner->DestroyComponents();
  EXPECT_EQ(Emptied.Log, Alone.Log);
  EXPECT_EQ(Emptied.Owner->Ref, nullptr);
  EXPECT_EQ(Emptied.Owner->ComponentCount(), 0);
}

// The owner's own destruction frees C before B: B must have let go of C by
// the time its destructor runs (under AddressSanitizer a missed notice is a
// use after free here).
TEST(ComponentFreeNotice, SiblingLetsGoBeforeItsOwnDestructorRuns) {
  TFamily F;
  delete F.Owner;
  F.Owner = nullptr;
  for (const String& L : F.Log) EXPECT_EQ(L.find("still holds"), String::npos) << L;
  EXPECT_NE(std::find(F.Log.begin(), F.Log.end(), "B-C"), F.Log.end());
}

}  // namespace
