/*
 * Checks who frees an object in each container through a live-instance count that constructors
 * raise and destructors lower, compared as entries come and go. The counts are static and shared
 * between tests, so a test that reads one sets it to zero first. The remaining tests cover search
 * by class, order of removal and creation through the class registry.
 */
#include <gtest/gtest.h>

#include "Classes.h"
#include "Contnrs.h"

using namespace vcl;

namespace {
class TListedShape : public TObject {
  VCL_DECLARE_CLASS(TListedShape, TObject)
 public:
  static inline int Alive = 0;
  TListedShape() { ++Alive; }
  ~TListedShape() override { --Alive; }
};
VCL_CLASS(TListedShape, TObject)

class TCircle : public TListedShape {
  // Derives from TListedShape so that an exact class match and an inherited one can give different
  // answers.
  VCL_DECLARE_CLASS(TCircle, TListedShape)
};
VCL_CLASS(TCircle, TListedShape)

class TCountedComponent : public TComponent {
  VCL_DECLARE_CLASS(TCountedComponent, TComponent)
 public:
  static inline int Alive = 0;
  explicit TCountedComponent(TComponent* AOwner) : TComponent(AOwner) { ++Alive; }
  ~TCountedComponent() override { --Alive; }
};
VCL_CLASS(TCountedComponent, TComponent)
}  // namespace

TEST(Contnrs, ObjectListFreesWhatLeavesUnlessExtracted) {
  TListedShape::Alive = 0;
  {
    TObjectList L;
    EXPECT_TRUE(L.OwnsObjects());
    for (int I = 0; I < 6; ++I) L.Add(new TListedShape);
    TObject* Second = L[1];
    // Delete frees index 0 and leaves 5 alive. Second has then moved to index 0, which is what
    // Remove returns. Extract hands the object back unfreed, so the count stays 4 until the
    // explicit delete.
    L.Delete(0);
    EXPECT_EQ(TListedShape::Alive, 5);
    EXPECT_EQ(L.Remove(Second), 0);
    EXPECT_EQ(TListedShape::Alive, 4);
    TObject* Out = L.Extract(L.First());
    EXPECT_EQ(TListedShape::Alive, 4);
    delete Out;
    L.SetItem(0, new TListedShape);  // the replaced one goes
    EXPECT_EQ(TListedShape::Alive, 3);
    L.SetCount(2);
    EXPECT_EQ(TListedShape::Alive, 2);
    L.Clear();
    EXPECT_EQ(TListedShape::Alive, 0);
    L.Add(new TListedShape);
    L.Insert(0, new TListedShape);
  }
  EXPECT_EQ(TListedShape::Alive, 0);

  // Kept lives on the stack, so a list that freed it would destroy it twice. Both Delete and the
  // list's destructor are tried.
  TListedShape Kept;
  {
    TObjectList L(false);
    L.Add(&Kept);
    L.Delete(0);
    L.Add(&Kept);
  }
  EXPECT_EQ(TListedShape::Alive, 1);
}

TEST(Contnrs, FindInstanceOf) {
  TObjectList L;
  L.Add(new TListedShape);
  L.Add(new TCircle);
  L.Add(new TListedShape);
  L.Add(new TCircle);
  struct Case {
    TClass Class;
    bool Exact;
    Integer StartAt;
    Integer Expected;
  };
  // StartAt is inclusive. From index 1, an exact search for TListedShape skips the circle and
  // gives 2, while the inexact one accepts the circle at 1. Starting at 4, the count, gives -1
  // rather than an error.
  for (const Case& C : {Case{TCircle::StaticClass(), true, 0, 1}, Case{TListedShape::StaticClass(), true, 1, 2},
                        Case{TListedShape::StaticClass(), false, 1, 1}, Case{TCircle::StaticClass(), true, 2, 3},
                        Case{TCircle::StaticClass(), true, 4, -1}, Case{TComponent::StaticClass(), false, 0, -1}})
    EXPECT_EQ(L.FindInstanceOf(C.Class, C.Exact, C.StartAt), C.Expected);
}

TEST(Contnrs, ComponentListDropsComponentsDestroyedElsewhere) {
  TCountedComponent::Alive = 0;
  auto* Owner = new TComponent(nullptr);
  auto* A = new TCountedComponent(Owner);
  auto* B = new TCountedComponent(nullptr);
  auto* C = new TCountedComponent(nullptr);
  {
    TComponentList L(false);
    L.Add(A);
    L.Add(B);
    L.Add(A);  // twice: both entries must go
    L.Add(C);
    delete Owner;  // frees A
    // The entries A, B, A, C become B, C even though this list does not own its components.
    ASSERT_EQ(L.Count(), 2);
    EXPECT_EQ(L[0], B);
    EXPECT_EQ(L[1], C);
    EXPECT_EQ(L.Extract(B), B);
    delete B;  // no longer listed: nothing to drop
    EXPECT_EQ(L.Count(), 1);
    L.Remove(C);
    delete C;
    EXPECT_EQ(L.Count(), 0);
  }
  EXPECT_EQ(TCountedComponent::Alive, 0);

  auto* D = new TCountedComponent(nullptr);
  auto* E = new TCountedComponent(nullptr);
  {
    TComponentList Owning;  // owns its components by default
    Owning.Add(D);
    Owning.Add(E);
    // The owning list must drop D without freeing it again.
    delete D;
    EXPECT_EQ(Owning.Count(), 1);
    Owning.Delete(0);  // frees E
    EXPECT_EQ(TCountedComponent::Alive, 0);
    Owning.Add(new TCountedComponent(nullptr));
  }
  EXPECT_EQ(TCountedComponent::Alive, 0);
}

TEST(Contnrs, ClassList) {
  TClassList L;
  L.Add(TListedShape::StaticClass());
  L.Add(TCircle::StaticClass());
  L.Insert(0, TComponent::StaticClass());
  EXPECT_EQ(L.IndexOf(TCircle::StaticClass()), 2);
  EXPECT_EQ(L.First(), TComponent::StaticClass());
  EXPECT_EQ(L.Last()->Name, "TCircle");
  EXPECT_EQ(L.Extract(TListedShape::StaticClass()), TListedShape::StaticClass());
  EXPECT_EQ(L.Remove(TComponent::StaticClass()), 0);
  EXPECT_EQ(L[0], TCircle::StaticClass());
}

TEST(Contnrs, StacksAndQueues) {
  int V[3];
  TStack S;
  TQueue Q;
  for (int& X : V) {
    EXPECT_EQ(S.Push(&X), &X);
    Q.Push(&X);
  }
  EXPECT_EQ(S.Count(), 3);
  EXPECT_TRUE(Q.AtLeast(3));
  EXPECT_FALSE(Q.AtLeast(4));
  EXPECT_EQ(S.Peek(), &V[2]);
  EXPECT_EQ(Q.Peek(), &V[0]);
  for (int I = 2; I >= 0; --I) EXPECT_EQ(S.Pop(), &V[I]);
  for (int I = 0; I < 3; ++I) EXPECT_EQ(Q.Pop(), &V[I]);
  // An empty stack reports index -1, its count minus one.
  try {
    S.Pop();
    FAIL() << "no error";
  } catch (EListError& E) {
    EXPECT_EQ(E.Message(), "List index out of bounds (-1)");
  }
  EXPECT_THROW(Q.Peek(), EListError);

  TListedShape::Alive = 0;
  TListedShape A, B;
  {
    TObjectStack OS;
    TObjectQueue OQ;
    OS.Push(&A);
    OS.Push(&B);
    OQ.Push(&A);
    OQ.Push(&B);
    // One object is left in each container, so their destructors run with something still inside.
    EXPECT_EQ(OS.Pop(), &B);
    EXPECT_EQ(OQ.Pop(), &A);
  }
  EXPECT_EQ(TListedShape::Alive, 2);  // they do not own their objects
}

TEST(Contnrs, CreatedByNameWithTheirDefaults) {
  std::unique_ptr<TObject> Objects(FindClass("TObjectList")->Create());
  EXPECT_TRUE(static_cast<TObjectList*>(Objects.get())->OwnsObjects());
  std::unique_ptr<TObject> Components(FindClass("TComponentList")->Create());
  EXPECT_TRUE(static_cast<TComponentList*>(Components.get())->OwnsObjects());
  std::unique_ptr<TObject> Strings(FindClass("TStringList")->Create());
  EXPECT_FALSE(static_cast<TStringList*>(Strings.get())->OwnsObjects());
  // The class can be found by name, but creating an instance raises because it is abstract.
  EXPECT_THROW(FindClass("TOrderedList")->Create(), EAbstractError);
}
