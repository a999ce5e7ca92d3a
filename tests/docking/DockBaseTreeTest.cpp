// The generic zone tree: links made by the add operations, the three scan
// orders, freeing on removal and destruction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KxDockSupportClass.h"

using namespace vcl;
using namespace kx;

namespace {

// Receives the names of freed zones. It is null except in the removal test, so zones destroyed by
// the other tests record nothing.
std::vector<std::string>* Log;

struct NamedZone : TKxDockBaseZone {
  explicit NamedZone(TKxDockBaseTree* T) : TKxDockBaseZone(T) {}
  ~NamedZone() override {
    if (Log) Log->push_back("~" + Name);
  }
  std::string Name;
};

// The tree makes its zones through this function, the top zone included. That is what allows the
// casts to NamedZone in these tests.
TKxDockBaseZone* MakeNamed(TKxDockBaseTree* T) { return new NamedZone(T); }

std::string NameOf(TKxDockBaseZone* Z) { return Z ? static_cast<NamedZone*>(Z)->Name : "-"; }

// Top(A(A1, A2), B, C(C1))
struct Fixture {
  TKxDockBaseTree Tree{MakeNamed};
  TKxDockBaseZone *A, *A1, *A2, *B, *C, *C1;
  TKxDockBaseZone* Add(TKxDockBaseZone* Parent, const char* N) {
    // A new child goes behind the existing ones, so the order of the calls in the constructor is
    // the order of the siblings. The name is set afterwards because the factory takes none.
    auto* Z = static_cast<NamedZone*>(Tree.AddChildZone(Parent, nullptr));
    Z->Name = N;
    return Z;
  }
  Fixture() {
    static_cast<NamedZone*>(Tree.TopZone())->Name = "Top";
    A = Add(Tree.TopZone(), "A");
    B = Add(Tree.TopZone(), "B");
    C = Add(Tree.TopZone(), "C");
    A1 = Add(A, "A1");
    A2 = Add(A, "A2");
    C1 = Add(C, "C1");
  }
};

std::vector<std::string> Visited;
void Visit(TKxDockBaseZone* Z) { Visited.push_back(NameOf(Z)); }

TEST(DockBaseTree, LinksAndCounts) {
  Fixture F;
  EXPECT_EQ(F.Tree.TopZone()->GetChildCount(), 3);
  EXPECT_EQ(NameOf(F.Tree.TopZone()->GetChildZone(2)), "C");
  // An index one past the last child, or any index on a zone without children, gives null.
  EXPECT_EQ(F.Tree.TopZone()->GetChildZone(3), nullptr);
  EXPECT_EQ(F.B->GetChildZone(0), nullptr);
  EXPECT_EQ(F.B->GetNextSibingCount(), 1);
  EXPECT_EQ(F.B->GetPrevSibingCount(), 1);
  // A later sibling finds its parent through the ones before it.
  F.C->ParentZone = nullptr;
  EXPECT_EQ(F.C->GetParentZone(), F.Tree.TopZone());

  // A zone put before the first child also has to become the parent's ChildZone, besides being
  // linked to A in both directions.
  auto* P = F.Tree.AddPrevSibling(F.A, nullptr);
  static_cast<NamedZone*>(P)->Name = "P";
  EXPECT_EQ(F.Tree.TopZone()->ChildZone, P);
  EXPECT_EQ(P->NextSibling, F.A);
  EXPECT_EQ(F.A->PrevSibling, P);
}

TEST(DockBaseTree, ScanOrders) {
  Fixture F;
  F.Tree.ScanProc = Visit;
  // Forward visits a zone, then its children, then its later siblings. Middle visits the children,
  // the zone, then the siblings. Backward visits children and siblings before the zone itself, so
  // from A it gives A2, A1, then C1, C, B, and A last.
  const struct {
    void (TKxDockBaseTree::*Scan)(TKxDockBaseZone*);
    std::vector<std::string> Order;
  } Cases[] = {
      {&TKxDockBaseTree::ForwardScanTree, {"A", "A1", "A2", "B", "C", "C1"}},
      {&TKxDockBaseTree::MiddleScanTree, {"A1", "A2", "A", "B", "C1", "C"}},
      {&TKxDockBaseTree::BackwardScanTree, {"A2", "A1", "C1", "C", "B", "A"}},
  };
  for (const auto& Case : Cases) {
    Visited.clear();
    (F.Tree.*Case.Scan)(F.A);  // from A: also its later siblings
    EXPECT_EQ(Visited, Case.Order);
  }
  F.Tree.ScanProc = nullptr;
}

TEST(DockBaseTree, RemovalsFreeOnceAndClearTheLinks) {
  std::vector<std::string> Freed;
  Log = &Freed;
  {
    Fixture F;
    F.Tree.RemoveChildZone(F.A);
    // The later sibling goes first. A itself stays and must not keep a link to the freed children.
    EXPECT_EQ(Freed, (std::vector<std::string>{"~A2", "~A1"}));
    EXPECT_EQ(F.A->ChildZone, nullptr);
    EXPECT_EQ(F.A->GetChildCount(), 0);

    Freed.clear();
    F.Tree.RemoveNextSibling(F.A);
    // All siblings behind A go, each after its own children, so C1 comes before C.
    EXPECT_EQ(Freed, (std::vector<std::string>{"~C1", "~C", "~B"}));
    EXPECT_EQ(F.A->NextSibling, nullptr);
    EXPECT_EQ(F.Tree.TopZone()->GetChildCount(), 1);

    auto* Q = static_cast<NamedZone*>(F.Tree.AddChildZone(F.Tree.TopZone(), nullptr));
    Q->Name = "Q";
    Freed.clear();
    F.Tree.RemovePrevSibling(Q);
    // A lost its children above, so only its own name appears. Q has to take its place as the
    // first child.
    EXPECT_EQ(Freed, (std::vector<std::string>{"~A"}));
    EXPECT_EQ(F.Tree.TopZone()->ChildZone, Q);
    EXPECT_EQ(Q->PrevSibling, nullptr);
    Freed.clear();
  }
  // Destroying the tree frees every remaining zone once, children first.
  EXPECT_EQ(Freed, (std::vector<std::string>{"~Q", "~Top"}));
  // Freed ends with this test, so a zone destroyed later must not write into it.
  Log = nullptr;
}

TEST(DockBaseTree, AddParentWrapsTheChain) {
  Fixture F;
  // The call names the second child, but the new parent takes the whole chain: A keeps W as its
  // first child, and W holds A1 and A2.
  auto* W = F.Tree.AddParentZone(F.A2, nullptr);
  EXPECT_EQ(F.A->ChildZone, W);
  EXPECT_EQ(W->ParentZone, F.A);
  EXPECT_EQ(W->ChildZone, F.A1);
  EXPECT_EQ(F.A2->GetParentZone(), W);
  EXPECT_EQ(W->GetChildCount(), 2);
}

}  // namespace
