// Notices of a data source whose links' handlers free things (other links,
// the source, the dataset, a second source with its form), attach links,
// or start a notice of their own; with more links than the source keeps
// on the stack as well as with few. The address sanitizer reports any use
// of what was freed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "DBTestDataSet.h"
#include "vcl/ComponentWatch.h"

using namespace vcl;
using namespace vcl::testing;

namespace {

// A link that counts what it hears and hands every notice to a handler,
// which may free the link itself.
class TRsnLink : public TDataLink {
 public:
  explicit TRsnLink(bool Visual = true) { SetVisualControl(Visual); }
  std::function<void(TRsnLink*, const char*)> OnHeard;
  int Scrolls = 0;
  int EditingChanges = 0;

 protected:
  void DataSetScrolled(Integer) override {
    ++Scrolls;
    if (OnHeard) OnHeard(this, "scroll");
  }
  void EditingChanged() override {
    ++EditingChanges;
    if (OnHeard) OnHeard(this, "editing");
  }
};

std::unique_ptr<TTestDataSet> RsnData(Integer Count = 5) {
  auto DS = std::make_unique<TTestDataSet>();
  DS->FieldDefs()->Add("ID", ftInteger);
  DS->Open();
  for (Integer I = 1; I <= Count; ++I) DS->AppendRecord({I});
  DS->First();
  return DS;
}

// Links told newest first; Links[0] is the oldest (told last).
struct TRsnLinks {
  std::vector<TRsnLink*> Items;
  TRsnLinks(TDataSource* S, int Count) {
    for (int I = 0; I < Count; ++I) {
      Items.push_back(new TRsnLink(I % 2 == 0));
      Items.back()->SetDataSource(S);
    }
  }
  ~TRsnLinks() {
    for (TRsnLink* L : Items) delete L;
  }
  // Frees link I (null afterwards).
  void Free(int I) {
    delete Items[size_t(I)];
    Items[size_t(I)] = nullptr;
  }
};

// Links freed or attached by a handler mid-notice, with few links and with
// more than fit the stack copy: the links still there are each told once,
// the freed and the new ones not at all; a nested notice tells everyone
// again.
TEST(ReviewSourceNotice, LinksFreedOrAddedMidNotice) {
  for (int Count : {3, 12}) {
    SCOPED_TRACE(Count);
    auto DS = RsnData();
    TDataSource Source(nullptr);
    Source.SetDataSet(DS.get());
    TRsnLinks L(&Source, Count);
    std::vector<std::unique_ptr<TRsnLink>> Added;
    const int Doer = Count - 2;  // told second among the visual or not
    // The doer frees the oldest link (not told yet) and one told already
    // (the newest), and attaches two new links.
    TRsnLink* DoerLink = L.Items[size_t(Doer)];
    DoerLink->OnHeard = [&](TRsnLink*, const char* What) {
      if (std::string(What) != "scroll" || DoerLink->Scrolls != 1) return;
      L.Free(0);
      L.Free(Count - 1);
      for (int I = 0; I < 2; ++I) {
        Added.push_back(std::make_unique<TRsnLink>(I == 0));
        Added.back()->SetDataSource(&Source);
      }
    };
    DS->Next();
    for (int I = 1; I < Count - 1; ++I) EXPECT_EQ(L.Items[size_t(I)]->Scrolls, 1) << I;
    for (auto& A : Added) EXPECT_EQ(A->Scrolls, 0);
    // A link that starts a notice of its own: the inner one tells all the
    // links, the outer one goes on with those it has not told yet.
    TRsnLink* Nester = L.Items[1];
    Nester->OnHeard = [&](TRsnLink* Self, const char*) {
      if (Self->Scrolls == 2) DS->Next();
    };
    DS->Next();
    EXPECT_EQ(DS->RecNo(), 4);
    for (int I = 1; I < Count - 1; ++I) EXPECT_EQ(L.Items[size_t(I)]->Scrolls, 3) << I;
    for (auto& A : Added) EXPECT_EQ(A->Scrolls, 2);
  }
}

// A handler frees a link not told yet and attaches a new one that the
// allocator happens to put at the freed link's address (built here in the
// same storage, so it happens every time): the new link is not told, as no
// link attached mid-notice is.
TEST(ReviewSourceNotice, NewLinkAtAFreedLinksAddressIsNotTold) {
  for (int Count : {3, 12}) {
    SCOPED_TRACE(Count);
    auto DS = RsnData();
    TDataSource Source(nullptr);
    Source.SetDataSet(DS.get());
    alignas(TRsnLink) unsigned char Room[sizeof(TRsnLink)];
    auto* Oldest = new (Room) TRsnLink(true);  // told last
    Oldest->SetDataSource(&Source);
    TRsnLinks L(&Source, Count - 1);
    TRsnLink* Doer = L.Items.back();  // the newest: told first
    TRsnLink* Reborn = nullptr;
    Doer->OnHeard = [&](TRsnLink*, const char* What) {
      if (std::string(What) != "scroll" || Reborn) return;
      Oldest->~TRsnLink();
      Reborn = new (Room) TRsnLink(true);
      Reborn->SetDataSource(&Source);
    };
    DS->Next();
    EXPECT_NE(Reborn, nullptr);
    TRsnLink* InRoom = Reborn ? Reborn : Oldest;
    EXPECT_EQ(InRoom->Scrolls, 0);
    for (TRsnLink* K : L.Items) EXPECT_EQ(K->Scrolls, 1);
    // The next notice tells it as any other attached link.
    DS->Next();
    EXPECT_EQ(InRoom->Scrolls, 1);
    InRoom->~TRsnLink();
  }
}

// A handler frees the source, the dataset, or a second source of the same
// dataset (as when the form holding it closes): the notice stops or skips
// it, and what is left goes on working.
TEST(ReviewSourceNotice, WhatAHandlerFreesIsLeftAlone) {
  enum TFree { TheSource, TheDataSet, TheOtherSource, BothSources };
  for (int Count : {1, 3, 12}) {
    for (TFree What : {TheSource, TheDataSet, TheOtherSource, BothSources}) {
      SCOPED_TRACE(std::to_string(Count) + " links, case " + std::to_string(int(What)));
      auto DS = RsnData();
      TComponentWatch DataWatch(DS.get());
      auto* A = new TDataSource(nullptr);
      auto* B = new TDataSource(nullptr);
      TComponentWatch AWatch(A), BWatch(B);
      A->SetDataSet(DS.get());
      B->SetDataSet(DS.get());
      int BChanges = 0;
      B->OnDataChange = [&](TObject*, TField*) { ++BChanges; };
      auto LA = std::make_unique<TRsnLinks>(A, Count);
      auto LB = std::make_unique<TRsnLinks>(B, Count);
      TRsnLink* Doer = LA->Items[size_t(Count / 2)];
      Doer->OnHeard = [&](TRsnLink*, const char*) {
        switch (What) {
          case TheSource: delete A; break;
          case TheDataSet: DS.reset(); break;
          case TheOtherSource: delete B; break;
          case BothSources:
            delete B;
            delete A;
            break;
        }
      };
      DS->Next();
      EXPECT_EQ(AWatch.Gone(), What == TheSource || What == BothSources);
      EXPECT_EQ(BWatch.Gone(), What == TheOtherSource || What == BothSources);
      EXPECT_EQ(DataWatch.Gone(), What == TheDataSet);
      Doer->OnHeard = nullptr;
      if (DS) {
        DS->Next();
        EXPECT_EQ(DS->RecNo(), 3);
        if (!BWatch.Gone()) {
          EXPECT_GE(BChanges, 1);
        }
      } else {
        for (TRsnLink* Lk : LA->Items) EXPECT_FALSE(Lk->Active());
        for (TRsnLink* Lk : LB->Items) EXPECT_FALSE(Lk->Active());
      }
      LA.reset();
      LB.reset();
      if (!AWatch.Gone()) delete A;
      if (!BWatch.Gone()) delete B;
    }
  }
}

// The source freed while its dataset posts (the links hear the edit end):
// the record is stored and the dataset goes on browsing.
TEST(ReviewSourceNotice, ASourceFreedWhileItsDataSetPosts) {
  for (int Count : {1, 3, 12}) {
    SCOPED_TRACE(Count);
    auto DS = RsnData();
    auto* Source = new TDataSource(nullptr);
    TComponentWatch Watch(Source);
    Source->SetDataSet(DS.get());
    TRsnLinks L(Source, Count);
    L.Items[0]->OnHeard = [&](TRsnLink* Self, const char* What) {
      if (std::string(What) == "editing" && !Self->Editing()) delete Source;
    };
    DS->Edit();
    DS->FieldByName("ID")->SetAsInteger(42);
    DS->Post();
    EXPECT_TRUE(Watch.Gone());
    EXPECT_EQ(DS->State(), dsBrowse);
    EXPECT_EQ(DS->StoredValue(0, "ID"), Variant(42));
    DS->Next();
    EXPECT_EQ(DS->RecNo(), 2);
  }
}

}  // namespace

#include "ControlsTestSupport.h"
#include "db/DBCtrls.h"

namespace {

using namespace ctltest;

using ReviewSourceNoticeFormsRunner = std::function<TForm*(TDataSet*, int, std::vector<TDBEdit*>&)>;

class ReviewSourceNoticeForms : public ControlsFixture {
 protected:
  // A form with its own source over DS and Count data edits of field ID.
  TForm* MakeForm(TDataSet* DS, int Count, std::vector<TDBEdit*>& Edits) {
    TForm* F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(40, 40, 300, 400);
    auto* S = new TDataSource(F);
    S->SetDataSet(DS);
    for (int I = 0; I < Count; ++I) {
      auto* E = new TDBEdit(F);
      E->SetParent(F);
      E->SetBounds(5, 5 + I * 24, 100, 21);
      E->SetDataSource(S);
      E->SetDataField("ID");
      Edits.push_back(E);
    }
    F->Show();
    return F;
  }
};

// Data edits on two forms over one dataset; an edit's OnChange (run as the
// new record shows, inside the notice) closes a form.
void RsnCloseAFormMidNotice(ReviewSourceNoticeFormsRunner Make, bool OwnForm) {
  for (int Count : {2, 12}) {
    SCOPED_TRACE(std::to_string(Count) + " edits");
    auto DS = RsnData();
    std::vector<TDBEdit*> EA, EB;
    TForm* A = Make(DS.get(), Count, EA);
    TForm* B = Make(DS.get(), Count, EB);
    TComponentWatch AW(A), BW(B);
    Pump();
    EA[size_t(Count / 2)]->OnChange = [&](TObject*) {
      if (OwnForm) delete A;
      else delete B;
    };
    DS->Next();
    Pump();
    EXPECT_EQ(AW.Gone(), OwnForm);
    EXPECT_EQ(BW.Gone(), !OwnForm);
    // The form left shows the record, and goes on following it.
    std::vector<TDBEdit*>& Left = OwnForm ? EB : EA;
    if (!OwnForm) EA[size_t(Count / 2)]->OnChange = nullptr;
    DS->Next();
    Pump();
    for (TDBEdit* E : Left) EXPECT_EQ(E->Text(), "3");
    delete (OwnForm ? B : A);
  }
}

TEST_F(ReviewSourceNoticeForms, AnEditsHandlerClosesTheOtherFormMidNotice) {
  RsnCloseAFormMidNotice([this](TDataSet* DS, int N, std::vector<TDBEdit*>& E) { return MakeForm(DS, N, E); },
                         false);
}

// The edit's OnChange frees its own form while the edit shows the new
// record: the edit stops there, and the other form follows the dataset.
TEST_F(ReviewSourceNoticeForms, AnEditsHandlerClosesItsOwnFormMidNotice) {
  RsnCloseAFormMidNotice([this](TDataSet* DS, int N, std::vector<TDBEdit*>& E) { return MakeForm(DS, N, E); },
                         true);
}

}  // namespace
