/*
 * Checks the pointer list, its thread-safe wrapper, the bit set and the lookup of classes by name.
 * List items are addresses within one static array, and small helpers turn them into numbers and
 * back, so expected contents can be written as plain integer vectors. A logging descendant records
 * the notifications a list sends, and another helper turns a raised list error into its text for
 * comparison. The tests share no list; each builds its own.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Classes.h"

using namespace vcl;

namespace {
// Items are addresses of these cells; the tests speak of them by number.
int Cells[10];
void* P(int I) { return &Cells[I]; }
// The reverse of P, with -1 for null. Other pointers must point into Cells, since the number comes
// from pointer subtraction.
int N(void* Ptr) { return Ptr ? int(static_cast<int*>(Ptr) - Cells) : -1; }

std::vector<int> Items(const TList& L) {
  std::vector<int> R;
  for (void* Ptr : L) R.push_back(N(Ptr));
  return R;
}

// A negative number adds a null, matching the -1 that N gives back for it.
void Fill(TList& L, std::initializer_list<int> Ids) {
  for (int I : Ids) L.Add(I < 0 ? nullptr : P(I));
}

// Records what the list tells its descendants.
class TLoggingList : public TList {
 public:
  // The list is cleared here, while Notify still resolves to this class and Log still exists. In
  // the base destructor the override would no longer be reached.
  ~TLoggingList() override { Clear(); }
  std::vector<std::pair<int, TListNotification>> Log;

 protected:
  void Notify(void* Ptr, TListNotification Action) override { Log.emplace_back(N(Ptr), Action); }
};

// Runs Fn and returns the message of the EListError it raised. Other exceptions pass through and
// fail the test.
template <class F>
String ListErrorOf(F&& Fn) {
  try {
    Fn();
  } catch (EListError& E) {
    return E.Message();
  }
  return "no error";
}
}  // namespace

TEST(List, EditingOperationsKeepOrder) {
  TList L;
  Fill(L, {1, 2, 3});
  L.Insert(0, P(0));
  // An index equal to the count is allowed and appends.
  L.Insert(4, P(4));
  EXPECT_EQ(Items(L), (std::vector<int>{0, 1, 2, 3, 4}));
  // The target index counts after the item has been taken out: without 0 the list is 1, 2, 3, 4,
  // and position 3 is just before the 4.
  L.Move(0, 3);
  EXPECT_EQ(Items(L), (std::vector<int>{1, 2, 3, 0, 4}));
  L.Move(4, 1);
  EXPECT_EQ(Items(L), (std::vector<int>{1, 4, 2, 3, 0}));
  L.Exchange(0, 4);
  EXPECT_EQ(Items(L), (std::vector<int>{0, 4, 2, 3, 1}));
  L.Delete(1);
  // After the deletion the list is 0, 2, 3, 1. Remove returns the index the item had, or -1 if it
  // is not there.
  EXPECT_EQ(L.Remove(P(3)), 2);
  EXPECT_EQ(L.Remove(P(9)), -1);
  EXPECT_EQ(L.Extract(P(0)), P(0));
  EXPECT_EQ(L.Extract(P(9)), nullptr);
  EXPECT_EQ(Items(L), (std::vector<int>{2, 1}));
  EXPECT_EQ(L.First(), P(2));
  EXPECT_EQ(L.Last(), P(1));
  EXPECT_EQ(L.IndexOf(P(1)), 1);
  L.Put(0, P(7));
  EXPECT_EQ(L[0], P(7));
}

TEST(List, BadIndexesRaiseWithTheIndexAndChangeNothing) {
  TList L;
  Fill(L, {1, 2, 3});
  struct Case {
    const char* Name;
    std::function<void()> Op;
    const char* Message;
  };
  // All cases run on the same three items, so a call that changed the list before raising would
  // show up in the check after it. Insert accepts 3, the count, which makes 4 its first bad index.
  const Case Cases[] = {
      {"Get", [&] { L.Get(3); }, "List index out of bounds (3)"},
      {"Get negative", [&] { L.Get(-1); }, "List index out of bounds (-1)"},
      {"Put", [&] { L.Put(5, P(0)); }, "List index out of bounds (5)"},
      {"Delete", [&] { L.Delete(3); }, "List index out of bounds (3)"},
      {"Insert past end", [&] { L.Insert(4, P(0)); }, "List index out of bounds (4)"},
      {"Exchange", [&] { L.Exchange(0, 7); }, "List index out of bounds (7)"},
      {"Move to bad index", [&] { L.Move(0, 3); }, "List index out of bounds (3)"},
      {"Move from bad index", [&] { L.Move(-2, 0); }, "List index out of bounds (-2)"},
      {"Capacity below count", [&] { L.SetCapacity(2); }, "List capacity out of bounds (2)"},
      {"Negative count", [&] { L.SetCount(-1); }, "List count out of bounds (-1)"},
      {"Huge count", [&] { L.SetCount(MaxListSize + 1); }, "List count out of bounds (134217728)"},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(ListErrorOf(C.Op), C.Message) << C.Name;
    EXPECT_EQ(Items(L), (std::vector<int>{1, 2, 3})) << C.Name;
  }
  TList Empty;
  EXPECT_EQ(ListErrorOf([&] { Empty.First(); }), "List index out of bounds (0)");
  // Last asks for index Count - 1, which is -1 in an empty list.
  EXPECT_EQ(ListErrorOf([&] { Empty.Last(); }), "List index out of bounds (-1)");
}

TEST(List, CountAndCapacity) {
  TList L;
  EXPECT_EQ(L.Capacity(), 0);
  L.Add(P(1));
  EXPECT_GE(L.Capacity(), 1);
  L.SetCount(4);  // new slots are null
  EXPECT_EQ(Items(L), (std::vector<int>{1, -1, -1, -1}));
  L.SetCapacity(100);
  EXPECT_EQ(L.Capacity(), 100);
  EXPECT_EQ(L.Expand(), &L);
  L.SetCount(1);
  L.SetCount(3);  // slots cut off earlier come back empty
  EXPECT_EQ(Items(L), (std::vector<int>{1, -1, -1}));
  // Clear gives up the storage as well as the items.
  L.Clear();
  EXPECT_EQ(L.Count(), 0);
  EXPECT_EQ(L.Capacity(), 0);
}

TEST(List, NotifiesNonNullItemsEnteringAndLeaving) {
  TLoggingList L;
  L.Add(P(1));
  L.Add(nullptr);
  L.Insert(0, P(2));
  L.Put(0, P(3));  // 2 leaves, 3 enters
  L.Put(0, P(3));  // the same item: nothing happens
  L.Extract(P(1));
  L.Add(P(4));
  L.Remove(P(3));
  L.SetCount(0);  // deletes what is left (null and 4)
  using V = std::vector<std::pair<int, TListNotification>>;
  // Adding the null left no entry. Before SetCount(0) the list is null and 4, so only the 4 is
  // reported.
  EXPECT_EQ(L.Log, (V{{1, lnAdded},
                      {2, lnAdded},
                      {2, lnDeleted},
                      {3, lnAdded},
                      {1, lnExtracted},
                      {4, lnAdded},
                      {3, lnDeleted},
                      {4, lnDeleted}}));
  L.Log.clear();
  Fill(L, {5, 6});
  L.Move(0, 1);  // moving and exchanging are not notified
  L.Exchange(0, 1);
  L.Log.clear();
  L.Clear();
  // Move and Exchange cancel out, so the list is 5, 6 again, and Clear reports from the end to the
  // start.
  EXPECT_EQ(L.Log, (V{{6, lnDeleted}, {5, lnDeleted}}));
}

TEST(List, PackRemovesNullsInOrder) {
  TList L;
  Fill(L, {-1, 1, -1, -1, 2, 3, -1});
  L.Pack();
  EXPECT_EQ(Items(L), (std::vector<int>{1, 2, 3}));
  L.Add(nullptr);
  EXPECT_EQ(L.Count(), 4);
  EXPECT_EQ(L[3], nullptr);
}

TEST(List, SortKeepsEqualItemsInOrderAndSurvivesFailingCompare) {
  // items 0..7 compared by their value modulo 3
  TList L;
  Fill(L, {7, 3, 5, 1, 6, 2, 4, 0});
  L.Sort([](void* A, void* B) { return N(A) % 3 - N(B) % 3; });
  // Remainder 0 gives 3, 6, 0, remainder 1 gives 7, 1, 4 and remainder 2 gives 5, 2, each group in
  // its original order.
  EXPECT_EQ(Items(L), (std::vector<int>{3, 6, 0, 7, 1, 4, 5, 2}));
  int Calls = 0;
  EXPECT_THROW(L.Sort([&](void* A, void* B) -> Integer {
    if (++Calls == 5) throw EAbort("stop");
    return N(A) - N(B);
  }),
               EAbort);
  // The exception on the fifth comparison must leave the former order, not a half-sorted one.
  EXPECT_EQ(Items(L), (std::vector<int>{3, 6, 0, 7, 1, 4, 5, 2}));
}

TEST(ListAssign, CombinesWithAnotherList) {
  struct Case {
    TListAssignOp Op;
    std::vector<int> Expected;
  };
  // "12345" combined with "346"
  const Case Cases[] = {
      {laCopy, {3, 4, 6}},  {laAnd, {3, 4}},        {laOr, {1, 2, 3, 4, 5, 6}},
      {laXor, {1, 2, 5, 6}}, {laSrcUnique, {1, 2, 5}}, {laDestUnique, {6}},
  };
  for (const Case& C : Cases) {
    TList Dest, Src;
    Fill(Dest, {1, 2, 3, 4, 5});
    Fill(Src, {3, 4, 6});
    // Dest is the left operand and takes the result. laSrcUnique keeps what only Dest had, 1, 2,
    // 5, and laDestUnique what only Src had, 6.
    Dest.Assign(&Src, C.Op);
    EXPECT_EQ(Items(Dest), C.Expected) << int(C.Op);
    EXPECT_EQ(Items(Src), (std::vector<int>{3, 4, 6}));
  }
}

TEST(ListAssign, TwoSourcesAndItself) {
  TList Dest, A, B;
  Fill(Dest, {9});
  Fill(A, {1, 2, 3});
  Fill(B, {2, 3, 4, 5});
  // The old 9 is lost, and B adds only 4 and 5, as 2 and 3 are already there.
  Dest.Assign(&A, laOr, &B);  // Dest = A, then combined with B
  EXPECT_EQ(Items(Dest), (std::vector<int>{1, 2, 3, 4, 5}));
  // Copying a list onto itself must not empty it before it is read.
  Dest.Assign(&Dest, laCopy);
  EXPECT_EQ(Items(Dest), (std::vector<int>{1, 2, 3, 4, 5}));
  Dest.Assign(&Dest, laOr);
  EXPECT_EQ(Items(Dest), (std::vector<int>{1, 2, 3, 4, 5}));
  Dest.Assign(&Dest, laXor);
  EXPECT_EQ(Dest.Count(), 0);
}

TEST(ListThread, DuplicatesAndLocking) {
  TThreadList L;
  L.Add(P(1));
  L.Add(P(1));  // dupIgnore by default
  L.SetDuplicates(dupAccept);
  L.Add(P(1));
  // The second Add was ignored and the third accepted, so there are two. LockList keeps the lock
  // until UnlockList, so each call needs its partner.
  EXPECT_EQ(L.LockList()->Count(), 2);
  L.UnlockList();
  L.SetDuplicates(dupError);
  try {
    L.Add(P(1));
    FAIL() << "no error";
  } catch (EListError& E) {
    // The message goes on with the item's address, which varies, so only its beginning is
    // compared.
    EXPECT_EQ(E.Message().rfind("List does not allow duplicates ($0", 0), 0u) << E.Message();
  }
  // Only one of the two equal entries goes.
  L.Remove(P(1));
  EXPECT_EQ(L.LockList()->Count(), 1);
  L.UnlockList();
  L.Clear();

  // Each thread adds the same pointer 1000 times, so duplicates must be accepted to reach 4 * 1000
  // entries.
  L.SetDuplicates(dupAccept);
  std::vector<std::thread> Threads;
  for (int T = 0; T < 4; ++T)
    Threads.emplace_back([&, T] {
      for (int I = 0; I < 1000; ++I) L.Add(P(T));
    });
  for (auto& T : Threads) T.join();
  TList* Locked = L.LockList();
  EXPECT_EQ(Locked->Count(), 4000);
  L.LockList();  // the lock may be taken again by the same thread
  L.UnlockList();
  L.UnlockList();
}

TEST(Bits, GrowsOnSetAndChecksReads) {
  TBits B;
  EXPECT_EQ(B.Size(), 0);
  EXPECT_EQ(B.OpenBit(), 0);
  // Writing past the end grows the set to index + 1 bits, with the new ones in between clear.
  B.SetBit(70, true);
  EXPECT_EQ(B.Size(), 71);
  EXPECT_TRUE(B[70]);
  EXPECT_FALSE(B[69]);
  for (int I = 0; I < 70; ++I) B.SetBit(I, true);
  EXPECT_EQ(B.OpenBit(), 71);  // all set: the size
  B.SetBit(3, false);
  EXPECT_EQ(B.OpenBit(), 3);
  B.SetSize(2);
  B.SetSize(80);  // bits cut off come back clear
  EXPECT_FALSE(B[70]);
  EXPECT_TRUE(B[1]);
  // Unlike a write, a read past the end raises; 80 is the first index outside the set.
  for (auto Bad : {-1, 80, 1000}) {
    try {
      B.GetBit(Bad);
      FAIL() << Bad;
    } catch (EBitsError& E) {
      EXPECT_EQ(E.Message(), "Bits index out of range");
    }
  }
  EXPECT_THROW(B.SetBit(-1, true), EBitsError);
  EXPECT_THROW(B.SetSize(-5), EBitsError);
  EXPECT_EQ(B.Size(), 80);
}

TEST(List, ClassesAreFoundByName) {
  for (const char* Name : {"TList", "TStringList", "TCollection", "TCollectionItem", "TObjectList",
                           "TComponentList", "TBits", "TObjectQueue"}) {
    TClass C = FindClass(Name);
    EXPECT_EQ(C->Name, Name);
  }
  TObject* O = FindClass("TStringList")->Create();
  EXPECT_EQ(O->ClassName(), "TStringList");
  delete O;
  // The abstract class can be found by name, but creating an object from it raises.
  EXPECT_THROW(FindClass("TStrings")->Create(), EAbstractError);
}
