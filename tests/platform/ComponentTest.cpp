#include <gtest/gtest.h>

#include "Classes.h"
#include "Units.h"

using namespace vcl;

namespace {
// Records every notification it receives, in order.
class TWatcher : public TComponent {
  VCL_DECLARE_CLASS(TWatcher, TComponent)
 public:
  explicit TWatcher(TComponent* AOwner, std::vector<String>* Log = nullptr) : TComponent(AOwner), FLog(Log) {}
  TComponent* Ref = nullptr;
  void SetRef(TComponent* C) {
    Ref = C;
    if (C) C->FreeNotification(this);
  }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (FLog) FLog->push_back(GetName() + (Operation == opInsert ? "+" : "-") + AComponent->GetName());
    if (Operation == opRemove && AComponent == Ref) Ref = nullptr;
  }

 private:
  std::vector<String>* FLog;
};
VCL_CLASS(TWatcher, TComponent)

const TGUID IID_ISample = TGUID::FromString("{6B1A8F2E-3C4D-4E5F-8A9B-0C1D2E3F4A5B}");
class ISample : public IInterface {
 public:
  static const TGUID IID;
  virtual Integer Answer() = 0;
};
const TGUID ISample::IID = IID_ISample;

class TCounted : public TInterfacedObject, public ISample {
  VCL_DECLARE_CLASS(TCounted, TInterfacedObject)
 public:
  static inline int Alive = 0;
  TCounted() { ++Alive; }
  ~TCounted() override { --Alive; }
  Integer Answer() override { return 42; }
  HRESULT QueryInterface(const TGUID& I, void** O) override { return TInterfacedObject::QueryInterface(I, O); }
  Integer AddRef() override { return TInterfacedObject::AddRef(); }
  Integer Release() override { return TInterfacedObject::Release(); }
};
VCL_CLASS_EX(TCounted, TInterfacedObject, &DefaultFactory<TCounted>, { Published<TCounted>(Rec).Implements<ISample>(); })
}  // namespace

TEST(Component, OwnerFreesChildrenLastFirstAndTellsSiblings) {
  std::vector<String> Log;
  auto* Root = new TWatcher(nullptr, &Log);
  Root->SetName("Root");
  auto* A = new TWatcher(Root, &Log);
  A->SetName("A");
  auto* B = new TWatcher(Root, &Log);
  B->SetName("B");
  EXPECT_EQ(Root->ComponentCount(), 2);
  EXPECT_EQ(Root->FindComponent("b"), B);
  EXPECT_EQ(B->GetComponentIndex(), 1);
  Log.clear();
  delete A;  // owner and remaining siblings hear of it
  EXPECT_EQ(Log, (std::vector<String>{"B-A", "Root-A"}));
  EXPECT_EQ(Root->ComponentCount(), 1);
  delete Root;
}

// A component watching a sibling (same owner) must hear of it when the owner
// frees its components, or it keeps a dangling reference into its own destructor.
namespace {
struct TRefCheck : TComponent {
  TWatcher* W;
  bool* Cleared;
  TRefCheck(TComponent* O, TWatcher* AW, bool* C) : TComponent(O), W(AW), Cleared(C) {}
  ~TRefCheck() override { *Cleared = W->Ref == nullptr; }
};
}  // namespace

TEST(Component, OwnerFreeingItsComponentsTellsSiblingsThatWatch) {
  auto* Root = new TComponent(nullptr);
  auto* Watcher = new TWatcher(Root);
  bool Cleared = false;
  new TRefCheck(Root, Watcher, &Cleared);  // freed between the source and the watcher
  auto* Source = new TWatcher(Root);       // the owner frees last first: this one first
  Watcher->SetRef(Source);
  delete Root;
  EXPECT_TRUE(Cleared);
}

TEST(Component, NamesAreCheckedIdentifiersUniqueInOwner) {
  TComponent Root(nullptr);
  auto* A = new TComponent(&Root);
  auto* B = new TComponent(&Root);
  A->SetName("Edit1");
  EXPECT_THROW(B->SetName("EDIT1"), EComponentError);
  EXPECT_EQ(B->GetName(), "");
  for (const char* Bad : {"1Edit", "Edit 1", "Ed-it", "Édit"}) EXPECT_THROW(B->SetName(Bad), EComponentError) << Bad;
  B->SetName("_Edit2");
  A->SetName("edit1");  // renaming to itself in another case is allowed
  EXPECT_EQ(Root.FindComponent("EDIT1"), A);
  B->SetName("");
  EXPECT_EQ(Root.FindComponent(""), nullptr);
}

TEST(Component, FreeNotificationAcrossOwners) {
  auto* Form1 = new TComponent(nullptr);
  auto* Form2 = new TComponent(nullptr);
  auto* Target = new TComponent(Form1);
  auto* User = new TWatcher(Form2);
  User->SetRef(Target);
  EXPECT_TRUE(Target->ComponentState().Contains(csFreeNotification));
  delete Form1;
  EXPECT_EQ(User->Ref, nullptr);
  // and the other way round: the user goes first, the target must not call it later
  auto* Form3 = new TComponent(nullptr);
  auto* Target2 = new TComponent(Form3);
  User->SetRef(Target2);
  delete Form2;
  delete Form3;
}

TEST(Component, StateAndDesigning) {
  TComponent Root(nullptr);
  auto* Child = new TComponent(&Root);
  Root.SetDesigning(true);
  EXPECT_TRUE(Child->ComponentState().Contains(csDesigning));
  auto* Late = new TComponent(&Root);
  EXPECT_TRUE(Late->ComponentState().Contains(csDesigning));
  Root.SetLoadingState(true);
  Root.Loaded();
  EXPECT_FALSE(Root.ComponentState().Contains(csLoading));
  EXPECT_THROW(Root.Components(5), EListError);
}

TEST(Component, ClassRegistryCreatesByName) {
  EXPECT_EQ(GetClass("TWatcher"), nullptr);
  EXPECT_THROW(FindClass("TWatcher"), EClassNotFound);
  RegisterClass(TWatcher::StaticClass());
  TClass C = FindClass("twatcher");
  TComponent Owner(nullptr);
  TComponent* W = C->CreateComponent(&Owner);
  EXPECT_EQ(W->ClassName(), "TWatcher");
  EXPECT_EQ(W->Owner(), &Owner);
  EXPECT_TRUE(W->InheritsFrom(TComponent::StaticClass()));
  EXPECT_TRUE(Is<TWatcher>(W));
  EXPECT_THROW(As<TWatcher>(&Owner), EInvalidCast);
  UnRegisterClass(TWatcher::StaticClass());
  EXPECT_EQ(GetClass("TWatcher"), nullptr);
}

TEST(Component, AssignWithoutSupportRaises) {
  TPersistent A, B;
  try {
    A.Assign(&B);
    FAIL();
  } catch (EConvertError& E) {
    EXPECT_EQ(E.Message(), "Cannot assign a TPersistent to a TPersistent");
  }
}

TEST(Interfaces, SupportsCountsOnlyKeptReferences) {
  auto* Obj = new TCounted;
  EXPECT_TRUE(Supports(Obj, ISample::IID));  // a bare test must not free it
  EXPECT_EQ(TCounted::Alive, 1);
  ISample* S = nullptr;
  ASSERT_TRUE(Supports(Obj, S));
  EXPECT_EQ(S->Answer(), 42);
  EXPECT_EQ(Obj->RefCount(), 1);
  S->Release();
  EXPECT_EQ(TCounted::Alive, 0);
  TComponent C(nullptr);
  EXPECT_FALSE(Supports(&C, ISample::IID));
  EXPECT_TRUE(Supports(TCounted::StaticClass(), ISample::IID));
}

namespace {
std::vector<String> UnitLog;
void InitA() { UnitLog.push_back("+A"); }
void FinalA() { UnitLog.push_back("-A"); }
void InitB() { UnitLog.push_back("+B"); }
void FinalB() { UnitLog.push_back("-B"); }
void InitC() { UnitLog.push_back("+C"); }
void FinalC() { UnitLog.push_back("-C"); }
void InitBad() { throw Exception("boom"); }
}  // namespace

TEST(Units, DependencyOrderAndSharedUseCounts) {
  RegisterUnit("TestUnitA", "", InitA, FinalA);
  RegisterUnit("TestUnitB", "TestUnitA", InitB, FinalB);
  RegisterUnit("TestUnitC", "TestUnitA, TestUnitB", InitC, FinalC);
  RegisterUnit("TestUnitBad", "TestUnitA", InitBad, nullptr);
  RegisterUnit("TestCycle1", "TestCycle2", nullptr, nullptr);
  RegisterUnit("TestCycle2", "TestCycle1", nullptr, nullptr);
  UnitLog.clear();
  InitializePackage("pkg1", {"TestUnitC"});
  InitializePackage("pkg2", {"TestUnitB"});
  EXPECT_EQ(UnitLog, (std::vector<String>{"+A", "+B", "+C"}));
  EXPECT_EQ(UnitUseCount("TestUnitB"), 2);
  FinalizePackage("pkg1");
  EXPECT_EQ(UnitLog.back(), "-C");
  EXPECT_TRUE(UnitInitialized("TestUnitB"));
  FinalizePackage("pkg2");
  EXPECT_EQ(UnitLog, (std::vector<String>{"+A", "+B", "+C", "-C", "-B", "-A"}));
  EXPECT_THROW(InitializeUnit("TestUnitBad"), Exception);
  EXPECT_FALSE(UnitInitialized("TestUnitA"));  // a failed start gives back what it took
  EXPECT_THROW(InitializeUnit("TestCycle1"), EPackageError);
  EXPECT_THROW(InitializeUnit("NoSuchUnit"), EPackageError);
}

// Children that keep the plain notice are passed over only when it would do
// nothing: a watcher among them, one owned by a plain child, and a plain
// child's free-notification link all still hear of a sibling coming and going.
namespace {
// Frees its victim when told a component named "New" arrives.
struct TKiller : TWatcher {
  TComponent* Victim = nullptr;
  using TWatcher::TWatcher;
 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TWatcher::Notification(AComponent, Operation);
    if (Operation == opInsert && AComponent->GetName() == "New" && Victim) {
      TComponent* V = Victim;
      Victim = nullptr;
      delete V;
    }
  }
};
}  // namespace

TEST(Component, SiblingNoticesReachEveryoneThatActsOnThem) {
  std::vector<String> Log;
  auto* Root = new TComponent(nullptr);
  auto* Plain1 = new TComponent(Root);
  Plain1->SetName("P1");
  (new TWatcher(Root, &Log))->SetName("W");
  auto* Holder = new TComponent(Root);  // plain, but owns a watcher
  (new TWatcher(Holder, &Log))->SetName("G");
  new TComponent(Root);
  auto* K = new TKiller(Root, &Log);
  K->SetName("K");
  K->Victim = Plain1;
  Log.clear();
  auto* X = new TComponent(nullptr);
  X->SetName("New");
  // the killer frees a plain sibling while the insert notice goes round; the
  // walk goes on from the index it had, so the killer, moved down into it,
  // hears the insert again
  Root->InsertComponent(X);
  EXPECT_EQ(Log, (std::vector<String>{"K+New", "K-P1", "G-P1", "W-P1", "K+New", "G+New", "W+New"}));
  EXPECT_EQ(Root->FindComponent("P1"), nullptr);
  Log.clear();
  delete K;  // no longer a watcher by the time its owner tells the others
  EXPECT_EQ(Log, (std::vector<String>{"G-K", "W-K"}));
  delete Root;
}

TEST(Component, PlainSiblingDropsItsFreeNotificationLinkOnRemoval) {
  std::vector<String> Log;
  auto* Root = new TComponent(nullptr);
  auto* Plain = new TComponent(Root);
  Plain->SetName("P");
  auto* W = new TWatcher(nullptr, &Log);  // no owner yet: the link is kept on both sides
  W->SetName("W");
  Plain->FreeNotification(W);
  Root->InsertComponent(W);
  Root->RemoveComponent(W);  // the plain sibling lets go of W with the notice
  Log.clear();
  delete Plain;
  EXPECT_EQ(Log, std::vector<String>{});  // W is no longer told of P's going
  delete W;
  delete Root;
}
