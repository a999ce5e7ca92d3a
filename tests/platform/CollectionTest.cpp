/*
 * Checks how collections number, order, own, copy and report on their items, with no form or
 * simulated input. TNamedItem carries the name the tests compare and counts its living instances,
 * while TLogCollection writes notifications and updates as text lines into Events. A typical test
 * fills a collection with AddNamed, clears Events, performs one operation, and then compares the
 * whole log and the order given by Names. Because the log holds IDs and not positions, it still
 * identifies an item after it has moved.
 */
#include <gtest/gtest.h>

#include "Classes.h"
#include "SysUtils.h"

using namespace vcl;

namespace {
using EventLog = std::vector<String>;

// An item with state set by its own constructor, so a notification that
// arrives too early would see Weight still 0.
class TNamedItem : public TCollectionItem {
  VCL_DECLARE_CLASS(TNamedItem, TCollectionItem)
 public:
  // Shared by all tests in the program, so a test that counts sets it to 0 first.
  static inline int Alive = 0;
  explicit TNamedItem(TCollection* Collection) : TCollectionItem(Collection), Weight(7) { ++Alive; }
  ~TNamedItem() override { --Alive; }
  void Assign(TPersistent* Source) override {
    if (auto* S = dynamic_cast<TNamedItem*>(Source)) {
      // Thrown before Name is touched. It lets a test make an Assign fail partway through a
      // collection.
      if (S->Name == "refuse") throw EConvertError("cannot copy");
      Name = S->Name;
      return;
    }
    TCollectionItem::Assign(Source);
  }
  String GetDisplayName() const override { return Name.empty() ? TCollectionItem::GetDisplayName() : Name; }
  void SetDisplayName(const String& Value) override {
    // Stored before the base call, which reports the change, so an Update handler already sees the
    // new name.
    Name = Value;
    TCollectionItem::SetDisplayName(Value);
  }
  String Name;
  int Weight = 0;
};
VCL_CLASS(TNamedItem, TCollectionItem)

class TOtherItem : public TCollectionItem {
  VCL_DECLARE_CLASS(TOtherItem, TCollectionItem)
 public:
  using TCollectionItem::TCollectionItem;
};
VCL_CLASS(TOtherItem, TCollectionItem)

// An item whose constructor fails after the collection has taken it in.
class TFailingItem : public TCollectionItem {
  VCL_DECLARE_CLASS(TFailingItem, TCollectionItem)
 public:
  // The base constructor has finished when this throws, so C++ runs the base destructor, and the
  // item can leave the collection there.
  explicit TFailingItem(TCollection* Collection) : TCollectionItem(Collection) { throw EAbort("no"); }
};
VCL_CLASS(TFailingItem, TCollectionItem)

class TLogCollection : public TOwnedCollection {
  VCL_DECLARE_CLASS(TLogCollection, TOwnedCollection)
 public:
  explicit TLogCollection(TPersistent* AOwner = nullptr, TClass ItemClass = TNamedItem::StaticClass())
      : TOwnedCollection(AOwner, ItemClass) {}
  // The unchecked cast holds only while the item class is TNamedItem; collections made with
  // another class must not use it.
  TNamedItem* Item(Integer I) const { return static_cast<TNamedItem*>(GetItem(I)); }
  EventLog Events;

 protected:
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override {
    // Indexed by the notification value, so the order of the strings has to match the enumeration.
    static const char* Names[] = {"added", "extracting", "deleting"};
    String E = String(Names[Action]) + ":" + IntToStr(Item->ID());
    // Weight is read for additions only. When an item is deleted directly, "extracting" comes from
    // the base destructor, after the TNamedItem part is gone; ID belongs to the base and can still
    // be read.
    if (Action == cnAdded) E += " weight " + IntToStr(static_cast<TNamedItem*>(Item)->Weight);
    Events.push_back(E);
  }
  void Update(TCollectionItem* Item) override {
    // A null item means that the collection changed as a whole.
    Events.push_back(Item ? "update:" + IntToStr(Item->ID()) : String("update:all"));
  }
};
VCL_CLASS_EX(TLogCollection, TOwnedCollection, nullptr, (void)0)

// A component that publishes a collection, as controls do.
class TPanelOwner : public TComponent {
  VCL_DECLARE_CLASS(TPanelOwner, TComponent)
 public:
  explicit TPanelOwner(TComponent* AOwner) : TComponent(AOwner), FPanels(this, TNamedItem::StaticClass()) {}
  TOwnedCollection* GetPanels() const { return const_cast<TOwnedCollection*>(&FPanels); }
  // Copies the items into the existing member; the collection object itself is not replaced, so
  // pointers from GetPanels stay valid.
  void SetPanels(TOwnedCollection* Value) { FPanels.Assign(Value); }

 private:
  TOwnedCollection FPanels;
};
// The name published here is the one that turns up in the items' name paths, as in
// "Bar.Panels[1]".
VCL_CLASS_EX(TPanelOwner, TComponent, &DefaultFactory<TPanelOwner>, {
  Published<TPanelOwner>(Rec).Prop("Panels", &TPanelOwner::GetPanels, &TPanelOwner::SetPanels);
})

std::vector<String> Names(const TLogCollection& C) {
  std::vector<String> R;
  for (TCollectionItem* I : C) R.push_back(static_cast<TNamedItem*>(I)->Name);
  return R;
}

TNamedItem* AddNamed(TLogCollection& C, const String& Name) {
  auto* I = static_cast<TNamedItem*>(C.Add());
  // Written straight to the field after Add has returned, so naming an item adds no event to the
  // log.
  I->Name = Name;
  return I;
}

template <class F>
String ItemErrorOf(F&& Fn) {
  try {
    Fn();
  } catch (EListError& E) {
    // Only EListError is turned into text; any other exception leaves the helper and fails the
    // test.
    return E.Message();
  }
  return "no error";
}
}  // namespace

TEST(Collection, AddGivesIdsAndAnnouncesFinishedItems) {
  TLogCollection C;
  TNamedItem* A = AddNamed(C, "a");
  AddNamed(C, "b");
  EXPECT_EQ(A->Collection(), &C);
  EXPECT_EQ(C.Item(1)->ID(), 1);
  EXPECT_EQ(C.NextID(), 2);
  EXPECT_EQ(C.Events, (EventLog{"added:0 weight 7", "update:all", "added:1 weight 7", "update:all"}));

  // created through the class record, as streaming does
  C.Events.clear();
  // The new item must join C and be announced just as with Add, although the caller only has the
  // class record.
  TObject* O = C.ItemClass()->Create(&C);
  EXPECT_EQ(static_cast<TNamedItem*>(O)->Index(), 2);
  EXPECT_EQ(C.Events, (EventLog{"added:2 weight 7", "update:all"}));

  // an item whose constructor fails leaves no trace
  TLogCollection Failing(nullptr, TFailingItem::StaticClass());
  EXPECT_THROW(Failing.Add(), EAbort);
  EXPECT_EQ(Failing.Count(), 0);
  // The item was not announced as added, so its removal is not reported either.
  EXPECT_EQ(Failing.Events, EventLog{});

  EXPECT_THROW(TCollection(TComponent::StaticClass()), EInvalidCast);
  EXPECT_THROW(TNamedItem::StaticClass()->Create(A), EInvalidCast);  // not a collection
}

TEST(Collection, IndexMovesItemsAndIdsStay) {
  TLogCollection C;
  for (const char* N : {"a", "b", "c", "d"}) AddNamed(C, N);
  // The index is the final position, counted with the item already taken out: "a" ends up at 2,
  // behind "b" and "c".
  C.Item(0)->SetIndex(2);
  EXPECT_EQ(Names(C), (std::vector<String>{"b", "c", "a", "d"}));
  C.Item(3)->SetIndex(0);
  EXPECT_EQ(Names(C), (std::vector<String>{"d", "b", "c", "a"}));
  EXPECT_EQ(C.Item(0)->ID(), 3);
  // Exchanging the ends of d, b, c, a gives a, b, c, d; moving index 3 to 1 then gives a, d, b, c.
  C.Exchange(0, 3);
  C.Move(3, 1);
  EXPECT_EQ(Names(C), (std::vector<String>{"a", "d", "b", "c"}));

  // The ID comes from the running counter and not from the position: four items used 0 to 3, so
  // this one gets 4.
  auto* X = static_cast<TNamedItem*>(C.Insert(1));
  X->Name = "x";
  EXPECT_EQ(X->ID(), 4);
  EXPECT_EQ(Names(C), (std::vector<String>{"a", "x", "d", "b", "c"}));
  EXPECT_EQ(ItemErrorOf([&] { C.Insert(6); }), "List index out of bounds (6)");
  EXPECT_EQ(ItemErrorOf([&] { C.Item(0)->SetIndex(5); }), "List index out of bounds (5)");
  EXPECT_EQ(ItemErrorOf([&] { C.GetItem(-1); }), "List index out of bounds (-1)");
  EXPECT_EQ(ItemErrorOf([&] { C.Delete(5); }), "List index out of bounds (5)");
  // The refused Insert left no stray item behind.
  EXPECT_EQ(C.Count(), 5);

  C.Delete(0);              // ID 0
  // Deleting "a" left x, d, b, c. Freeing "d" leaves x, b, c, which puts X at index 0.
  delete C.FindItemID(3);   // d
  EXPECT_EQ(C.FindItemID(0), nullptr);
  EXPECT_EQ(C.FindItemID(3), nullptr);
  EXPECT_EQ(static_cast<TNamedItem*>(C.FindItemID(2))->Name, "c");
  EXPECT_EQ(C.FindItemID(4), X);
  EXPECT_EQ(X->Index(), 0);

  C.Clear();
  // IDs 0 to 4 were given out and the refused Insert used none, so the next is 5 even after Clear.
  EXPECT_EQ(AddNamed(C, "e")->ID(), 5);  // IDs are not reused
  C.ClearAndResetID();
  EXPECT_EQ(AddNamed(C, "f")->ID(), 0);
}

TEST(Collection, ItemsBelongToTheirCollection) {
  TNamedItem::Alive = 0;
  {
    TLogCollection C;
    for (const char* N : {"a", "b", "c", "d"}) AddNamed(C, N);
    C.Events.clear();
    // Delete first announces "deleting" and then takes the item out. Freeing an item directly, as
    // below, logs only "extracting".
    C.Delete(1);
    EXPECT_EQ(C.Events, (EventLog{"deleting:1", "extracting:1", "update:all"}));
    EXPECT_EQ(TNamedItem::Alive, 3);
    C.Events.clear();
    delete C.Item(0);  // freeing an item takes it out
    EXPECT_EQ(C.Events, (EventLog{"extracting:0", "update:all"}));
    EXPECT_EQ(Names(C), (std::vector<String>{"c", "d"}));
    C.Events.clear();
    // Items go from the last to the first, with a single update at the end.
    C.Clear();
    EXPECT_EQ(C.Events, (EventLog{"extracting:3", "extracting:2", "update:all"}));
    EXPECT_EQ(TNamedItem::Alive, 0);
    // These two are left in place for the collection's destructor to free.
    AddNamed(C, "e");
    AddNamed(C, "f");
  }
  EXPECT_EQ(TNamedItem::Alive, 0);  // the collection frees what is left

  TNamedItem Free(nullptr);  // an item needs no collection
  EXPECT_EQ(Free.Index(), -1);
  EXPECT_EQ(Free.GetNamePath(), "TNamedItem");
}

TEST(Collection, UpdateOnceAfterEndUpdate) {
  TLogCollection C;
  AddNamed(C, "a");
  C.Events.clear();
  C.Item(0)->SetDisplayName("renamed");  // one item changed
  EXPECT_EQ(C.Events, EventLog{"update:0"});

  C.Events.clear();
  C.BeginUpdate();
  C.BeginUpdate();
  AddNamed(C, "b");
  C.Item(0)->SetDisplayName("again");
  // Puts "b", with ID 1, in front of "a", so Delete(0) removes "b" and the log names ID 1.
  C.Item(1)->SetIndex(0);
  C.Delete(0);
  // Brings the count from 2 to 1, so the update is still held back.
  C.EndUpdate();
  EXPECT_EQ(C.UpdateCount(), 1);
  EXPECT_EQ(C.Events, (EventLog{"added:1 weight 7", "deleting:1", "extracting:1"}));
  C.EndUpdate();
  EXPECT_EQ(C.Events.back(), "update:all");
  EXPECT_EQ(std::count(C.Events.begin(), C.Events.end(), "update:all"), 1);

  C.Events.clear();
  // The count must not fall below zero; the Add that follows shows that updates still arrive.
  C.EndUpdate();  // unbalanced: ignored
  EXPECT_EQ(C.Events, EventLog{});
  AddNamed(C, "c");
  EXPECT_EQ(C.Events.back(), "update:all");
}

TEST(Collection, ItemsMoveBetweenCollections) {
  TLogCollection A, B, Other(nullptr, TOtherItem::StaticClass());
  AddNamed(A, "a0");
  AddNamed(B, "b0");
  AddNamed(B, "b1");
  TNamedItem* Moving = AddNamed(A, "a1");
  A.Events.clear();
  B.Events.clear();
  // B has given out IDs 0 and 1, so the item's old ID 1 is replaced by 2. A logs the old ID and B
  // the new one.
  Moving->SetCollection(&B);
  EXPECT_EQ(A.Count(), 1);
  EXPECT_EQ(Names(B), (std::vector<String>{"b0", "b1", "a1"}));
  EXPECT_EQ(Moving->ID(), 2);  // the new collection's next ID
  EXPECT_EQ(A.Events, (EventLog{"extracting:1", "update:all"}));
  EXPECT_EQ(B.Events, (EventLog{"added:2 weight 7", "update:all"}));

  // a collection of another item class refuses it, and it stays where it was
  EXPECT_EQ(ItemErrorOf([&] { Moving->SetCollection(&Other); }), "Invalid property value");
  EXPECT_EQ(Moving->Collection(), &B);
  EXPECT_EQ(B.Count(), 3);

  // Without a collection the item belongs to the caller, who has to free it.
  Moving->SetCollection(nullptr);
  EXPECT_EQ(B.Count(), 2);
  delete Moving;
  EXPECT_EQ(B.Count(), 2);
}

TEST(Collection, AssignCopiesItemsOrKeepsTheOldOnes) {
  TLogCollection Src, Dest;
  AddNamed(Src, "x");
  AddNamed(Src, "y");
  AddNamed(Dest, "old");
  Dest.Events.clear();
  Dest.Assign(&Src);
  EXPECT_EQ(Names(Dest), (std::vector<String>{"x", "y"}));
  EXPECT_EQ(std::count(Dest.Events.begin(), Dest.Events.end(), "update:all"), 1);
  // Clearing the target before copying would empty the source too, as they are the same object
  // here.
  Dest.Assign(&Dest);
  EXPECT_EQ(Names(Dest), (std::vector<String>{"x", "y"}));

  // The first item copies and the second throws, so Dest has to get back the items it had before
  // the call.
  Src.Item(1)->Name = "refuse";
  EXPECT_THROW(Dest.Assign(&Src), EConvertError);
  EXPECT_EQ(Names(Dest), (std::vector<String>{"x", "y"}));

  Dest.SetItem(0, Src.Item(0));
  EXPECT_EQ(Dest.Item(0)->Name, "x");
  TStringList NotACollection;
  EXPECT_THROW(Dest.Assign(&NotACollection), EConvertError);
}

TEST(Collection, NamePathsUseTheOwnersProperty) {
  TPanelOwner Owner(nullptr);
  Owner.SetName("Bar");
  TOwnedCollection* Panels = Owner.GetPanels();
  Panels->Add();
  auto* Second = static_cast<TNamedItem*>(Panels->Add());
  EXPECT_EQ(Panels->Owner(), &Owner);
  EXPECT_EQ(Panels->GetNamePath(), "Bar.Panels");
  EXPECT_EQ(Second->GetNamePath(), "Bar.Panels[1]");
  EXPECT_EQ(Second->DisplayName(), "TNamedItem");
  Second->SetDisplayName("Status");
  EXPECT_EQ(Second->DisplayName(), "Status");

  // With no owner to supply a property name, the path starts from the class name.
  TCollection Loose(TNamedItem::StaticClass());
  Loose.Add();
  EXPECT_EQ(Loose.GetNamePath(), "TCollection");
  EXPECT_EQ(Loose.Items(0)->GetNamePath(), "TCollection[0]");
}
