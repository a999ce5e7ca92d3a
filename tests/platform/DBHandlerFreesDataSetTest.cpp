// Handlers that free the dataset they are handed, or links of the data
// source that is telling them of a change: the dataset and the source stop
// there (the address sanitizer reports any later use), and every link still
// attached hears of each change once.
#include <gtest/gtest.h>

#include <map>

#include "DBTestDataSet.h"
#include "vcl/ComponentWatch.h"

using namespace vcl;
using namespace vcl::testing;

namespace {

// A data link that counts the scrolls it hears of and runs a handler on
// each scroll or change of the dataset.
class THfdLink : public TDataLink {
 public:
  explicit THfdLink(bool Visual = true) { SetVisualControl(Visual); }
  std::function<void(THfdLink*)> OnScrolled;
  int Scrolls = 0;

 protected:
  void DataSetScrolled(Integer) override {
    ++Scrolls;
    if (OnScrolled) OnScrolled(this);
  }
  void DataSetChanged() override {
    if (OnScrolled) OnScrolled(this);
  }
  void ActiveChanged() override {
    if (!Active() && OnInactive) OnInactive(this);
  }

 public:
  std::function<void(THfdLink*)> OnInactive;
};

// A dataset of four records on which links are attached.
std::unique_ptr<TTestDataSet> HfdDataSet() {
  auto DS = std::make_unique<TTestDataSet>();
  DS->FieldDefs()->Add("ID", ftInteger, 0, true);
  DS->FieldDefs()->Add("Name", ftString, 20);
  DS->Open();
  for (Integer I = 1; I <= 4; ++I) DS->AppendRecord({I, "N" + IntToStr(I)});
  DS->First();
  return DS;
}

// The links of one source, one of which frees or attaches links while it
// is told of a scroll. The source tells the links in turn from the last one
// attached; "earlier" are those it has told already.
TEST(DBHandlerFreesLinksTest, EachLinkStillAttachedIsToldOnce) {
  enum TWhat { FreesOneToldLater, FreesOneToldEarlier, FreesItself, FreesTwoOthers, AttachesOne };
  struct {
    const char* Name;
    TWhat What;
  } Cases[] = {
      {"frees a link told later", FreesOneToldLater},
      {"frees a link told earlier", FreesOneToldEarlier},
      {"frees itself", FreesItself},
      {"frees the links on both sides", FreesTwoOthers},
      {"attaches a link", AttachesOne},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto DS = HfdDataSet();
    TDataSource Source(nullptr);
    Source.SetDataSet(DS.get());
    // Visual and not: the source tells the non-visual ones first.
    std::map<THfdLink*, bool> Alive;
    std::vector<THfdLink*> Links;
    for (int I = 0; I < 5; ++I) {
      auto* L = new THfdLink(I != 1);
      L->SetDataSource(&Source);
      Links.push_back(L);
      Alive[L] = true;
    }
    THfdLink* Added = nullptr;
    auto Free = [&](THfdLink* L) {
      Alive[L] = false;
      delete L;
    };
    // Links[3] is told second (after Links[4]).
    bool Done = false;
    Links[3]->OnScrolled = [&](THfdLink* Self) {
      if (Done) return;
      Done = true;
      switch (C.What) {
        case FreesOneToldLater: Free(Links[2]); break;
        case FreesOneToldEarlier: Free(Links[4]); break;
        case FreesItself: Free(Self); break;
        case FreesTwoOthers: Free(Links[4]); Free(Links[2]); break;
        case AttachesOne:
          Added = new THfdLink;
          Added->SetDataSource(&Source);
          break;
      }
    };
    DS->Next();
    for (THfdLink* L : Links) {
      if (Alive[L]) {
        EXPECT_EQ(L->Scrolls, 1);
      }
    }
    if (Added) {
      EXPECT_EQ(Added->Scrolls, 0);
    }
    // The next scroll reaches exactly the links attached now.
    DS->Next();
    for (THfdLink* L : Links) {
      if (Alive[L]) {
        EXPECT_EQ(L->Scrolls, 2);
      }
    }
    if (Added) {
      EXPECT_EQ(Added->Scrolls, 1);
    }
    for (THfdLink* L : Links)
      if (Alive[L]) delete L;
    delete Added;
  }
}

// A link of one of the dataset's sources frees the dataset while it is told
// of a scroll: the dataset tells no other source and stops.
TEST(DBHandlerFreesLinksTest, ALinkFreeingTheDataSetEndsTheNotice) {
  auto* DS = HfdDataSet().release();
  TComponentWatch Watch(DS);
  TDataSource A(nullptr), B(nullptr), C(nullptr);
  THfdLink LA, LB, LC;
  TDataSource* Sources[] = {&A, &B, &C};
  THfdLink* Links[] = {&LA, &LB, &LC};
  for (int I = 0; I < 3; ++I) {
    Sources[I]->SetDataSet(DS);
    Links[I]->SetDataSource(Sources[I]);
  }
  int AfterScrolls = 0;
  DS->AfterScroll = [&](TDataSet*) { ++AfterScrolls; };
  LB.OnScrolled = [&](THfdLink*) { delete DS; };
  DS->Next();
  EXPECT_TRUE(Watch.Gone());
  EXPECT_EQ(AfterScrolls, 0);
  EXPECT_EQ(LB.Scrolls, 1);
  EXPECT_EQ(LA.Scrolls, 1);
  EXPECT_EQ(LC.Scrolls, 0) << "the source after the freeing one is not told";
  for (TDataSource* S : {&A, &B, &C}) EXPECT_EQ(S->DataSet(), nullptr);
  EXPECT_FALSE(LA.Active() || LB.Active() || LC.Active());
}

// A source moved to another dataset: a link's handler, told that the old
// dataset went, frees the old dataset, the new one or the source itself.
TEST(DBHandlerFreesLinksTest, ALinkFreeingWhileItsSourceChangesDataSetsEndsTheChange) {
  enum TWhat { FreesOld, FreesNew, FreesSource };
  for (TWhat What : {FreesOld, FreesNew, FreesSource}) {
    SCOPED_TRACE(int(What));
    auto* Old = HfdDataSet().release();
    auto* New = HfdDataSet().release();
    auto* Source = new TDataSource(nullptr);
    TComponentWatch OldWatch(Old), NewWatch(New), SourceWatch(Source);
    Source->SetDataSet(Old);
    THfdLink L;
    L.SetDataSource(Source);
    bool Done = false;
    L.OnInactive = [&](THfdLink*) {
      if (Done) return;
      Done = true;
      if (What == FreesOld) delete Old;
      else if (What == FreesNew) delete New;
      else delete Source;
    };
    Source->SetDataSet(New);
    EXPECT_EQ(OldWatch.Gone(), What == FreesOld);
    EXPECT_EQ(NewWatch.Gone(), What == FreesNew);
    EXPECT_EQ(SourceWatch.Gone(), What == FreesSource);
    if (What == FreesOld) {
      EXPECT_EQ(Source->DataSet(), New);
      EXPECT_TRUE(L.Active());
    }
    if (What == FreesNew) {
      EXPECT_EQ(Source->DataSet(), nullptr);
    }
    if (What == FreesSource) {
      EXPECT_EQ(L.DataSource(), nullptr);
    }
    L.SetDataSource(nullptr);
    if (!SourceWatch.Gone()) delete Source;
    if (!OldWatch.Gone()) delete Old;
    if (!NewWatch.Gone()) delete New;
  }
}

// A link's handler that frees its own data source while the dataset
// refreshes, resyncs or enables its controls: the other source is told, and
// the dataset finishes.
TEST(DBHandlerFreesLinksTest, ALinkFreeingItsSourceLeavesTheDataSetWhole) {
  enum TWay { Refresh, Resync, EnableControls };
  for (TWay Way : {Refresh, Resync, EnableControls}) {
    SCOPED_TRACE(int(Way));
    auto DS = HfdDataSet();
    auto* Doomed = new TDataSource(nullptr);
    TDataSource Other(nullptr);
    TComponentWatch Watch(Doomed);
    THfdLink L1, L2;
    Doomed->SetDataSet(DS.get());
    Other.SetDataSet(DS.get());
    L1.SetDataSource(Doomed);
    L2.SetDataSource(&Other);
    DS->Next();
    int Changes = 0, AfterRefreshes = 0;
    bool Done = false;
    L1.OnScrolled = [&](THfdLink*) {
      if (Done) return;
      Done = true;
      delete Doomed;
    };
    L2.OnScrolled = [&](THfdLink*) { ++Changes; };
    DS->AfterRefresh = [&](TDataSet*) { ++AfterRefreshes; };
    if (Way == EnableControls) DS->DisableControls();
    switch (Way) {
      case Refresh: DS->Refresh(); break;
      case Resync: DS->Resync({}); break;
      case EnableControls: DS->EnableControls(); break;
    }
    EXPECT_TRUE(Watch.Gone());
    EXPECT_EQ(L1.DataSource(), nullptr);
    EXPECT_GE(Changes, 1);
    EXPECT_EQ(AfterRefreshes, Way == Refresh ? 1 : 0);
    EXPECT_EQ(DS->RecNo(), 2);
    L2.SetDataSource(nullptr);
  }
}

// The dataset's own events (and its data links' handlers) that free it in
// the middle of the operation that ran them: the operation stops there.
enum THfdEvent {
  hfdBeforeOpen, hfdAfterOpen, hfdBeforeClose, hfdBeforePost, hfdBeforeCancel, hfdAfterCancel,
  hfdBeforeDelete, hfdAfterDelete, hfdBeforeInsert, hfdAfterInsert, hfdNewRecord, hfdBeforeScroll,
  hfdBeforeEdit, hfdCalcFields, hfdBeforeRefresh, hfdEditError, hfdLinkUpdate,
};

// What the user does.
enum THfdWay {
  hfdOpen, hfdClose, hfdPost, hfdCancel, hfdCancelInsert, hfdDelete, hfdInsert, hfdAppend, hfdNext,
  hfdNextWhileEditing, hfdEdit, hfdRefresh, hfdLocate, hfdEnableControls, hfdInsertRecord,
};

struct THfdCase {
  const char* Name;
  THfdEvent Event;
  THfdWay Way;
};

class DBHandlerFreesDataSetTest : public ::testing::TestWithParam<THfdCase> {};

TEST_P(DBHandlerFreesDataSetTest, TheOperationStops) {
  const THfdCase& C = GetParam();
  auto* DS = new TTestDataSet;
  DS->FieldDefs()->Add("ID", ftInteger, 0, true);
  DS->FieldDefs()->Add("Name", ftString, 20);
  for (const char* N : {"ID", "Name"}) DS->FieldDefs()->Find(N)->CreateField(DS);
  auto* Calc = new TIntegerField(DS);
  Calc->SetFieldName("Twice");
  Calc->SetFieldKind(fkCalculated);
  Calc->SetDataSet(DS);
  DS->Open();
  for (Integer I = 1; I <= 4; ++I) DS->AppendRecord({I, "N" + IntToStr(I)});
  DS->First();
  if (C.Way == hfdOpen) DS->Close();
  if (C.Way == hfdPost || C.Way == hfdCancel || C.Way == hfdNextWhileEditing) {
    DS->Edit();
    DS->FieldByName("Name")->SetAsString("typed");
  }
  if (C.Way == hfdCancelInsert) DS->Insert();
  if (C.Event == hfdEditError) DS->FailEdit = true;
  // Two sources with a link each, so that the dataset's notices go round.
  TDataSource S1(nullptr), S2(nullptr);
  THfdLink L1, L2;
  S1.SetDataSet(DS);
  S2.SetDataSet(DS);
  L1.SetDataSource(&S1);
  L2.SetDataSource(&S2);
  if (C.Way == hfdEnableControls) DS->DisableControls();

  TComponentWatch Watch(DS);
  int Fired = 0;
  auto Free = [&](TDataSet* D) {
    ++Fired;
    EXPECT_EQ(D, DS);
    delete D;
  };
  // Any event that runs after the one that freed the dataset would be a use
  // of it: each of them counts.
  int Later = 0;
  auto Count = [&](TDataSet*) { Later += Fired; };
  for (TDataSetNotifyEvent* E : {&DS->BeforeOpen, &DS->AfterOpen, &DS->BeforeClose, &DS->AfterClose,
                                 &DS->BeforePost, &DS->AfterPost, &DS->BeforeCancel, &DS->AfterCancel,
                                 &DS->BeforeDelete, &DS->AfterDelete, &DS->BeforeInsert, &DS->AfterInsert,
                                 &DS->BeforeScroll, &DS->AfterScroll, &DS->BeforeEdit, &DS->AfterEdit,
                                 &DS->BeforeRefresh, &DS->AfterRefresh, &DS->OnNewRecord})
    *E = Count;
  switch (C.Event) {
    case hfdBeforeOpen: DS->BeforeOpen = Free; break;
    case hfdAfterOpen: DS->AfterOpen = Free; break;
    case hfdBeforeClose: DS->BeforeClose = Free; break;
    case hfdBeforePost: DS->BeforePost = Free; break;
    case hfdBeforeCancel: DS->BeforeCancel = Free; break;
    case hfdAfterCancel: DS->AfterCancel = Free; break;
    case hfdBeforeDelete: DS->BeforeDelete = Free; break;
    case hfdAfterDelete: DS->AfterDelete = Free; break;
    case hfdBeforeInsert: DS->BeforeInsert = Free; break;
    case hfdAfterInsert: DS->AfterInsert = Free; break;
    case hfdNewRecord: DS->OnNewRecord = Free; break;
    case hfdBeforeScroll: DS->BeforeScroll = Free; break;
    case hfdBeforeEdit: DS->BeforeEdit = Free; break;
    case hfdCalcFields: DS->OnCalcFields = Free; break;
    case hfdBeforeRefresh: DS->BeforeRefresh = Free; break;
    case hfdEditError:
      DS->OnEditError = [&](TDataSet* D, EDatabaseError*, TDataAction& Action) {
        Action = daRetry;
        Free(D);
      };
      break;
    case hfdLinkUpdate:
      L1.OnScrolled = [&](THfdLink*) { Free(DS); };
      break;
  }
  // A freed dataset ends the operation silently (an abort where it was
  // fetching records) or with the error the handler was told of.
  try {
    switch (C.Way) {
      case hfdOpen: DS->Open(); break;
      case hfdClose: DS->Close(); break;
      case hfdPost: DS->Post(); break;
      case hfdCancel: case hfdCancelInsert: DS->Cancel(); break;
      case hfdDelete: DS->Delete(); break;
      case hfdInsert: DS->Insert(); break;
      case hfdAppend: DS->Append(); break;
      case hfdNext: case hfdNextWhileEditing: DS->Next(); break;
      case hfdEdit: DS->Edit(); break;
      case hfdRefresh: DS->Refresh(); break;
      case hfdLocate: DS->Locate("ID", 3, {}); break;
      case hfdEnableControls: DS->EnableControls(); break;
      case hfdInsertRecord: DS->InsertRecord({9, "N9"}); break;
    }
  } catch (EAbort&) {
  }
  EXPECT_EQ(Fired, 1);
  EXPECT_TRUE(Watch.Gone());
  EXPECT_EQ(Later, 0);
  // The sources and links are left detached and working.
  EXPECT_EQ(S1.DataSet(), nullptr);
  EXPECT_EQ(S2.DataSet(), nullptr);
  EXPECT_FALSE(L1.Active() || L2.Active());
}

const THfdCase HfdCases[] = {
    {"BeforeOpen", hfdBeforeOpen, hfdOpen},
    {"AfterOpen", hfdAfterOpen, hfdOpen},
    {"BeforeClose", hfdBeforeClose, hfdClose},
    {"BeforePost", hfdBeforePost, hfdPost},
    {"BeforePostOnLeavingTheRecord", hfdBeforePost, hfdNextWhileEditing},
    {"BeforeCancel", hfdBeforeCancel, hfdCancel},
    {"AfterCancelOfAnInsert", hfdAfterCancel, hfdCancelInsert},
    {"BeforeDelete", hfdBeforeDelete, hfdDelete},
    {"AfterDelete", hfdAfterDelete, hfdDelete},
    {"BeforeInsert", hfdBeforeInsert, hfdInsert},
    {"BeforeAppend", hfdBeforeInsert, hfdAppend},
    {"AfterInsert", hfdAfterInsert, hfdInsert},
    {"NewRecord", hfdNewRecord, hfdInsert},
    {"NewRecordOfInsertRecord", hfdNewRecord, hfdInsertRecord},
    {"BeforeScroll", hfdBeforeScroll, hfdNext},
    {"BeforeScrollOfLocate", hfdBeforeScroll, hfdLocate},
    {"BeforeEdit", hfdBeforeEdit, hfdEdit},
    {"CalcFieldsOnEdit", hfdCalcFields, hfdEdit},
    {"CalcFieldsOnNext", hfdCalcFields, hfdNext},
    {"CalcFieldsOnRefresh", hfdCalcFields, hfdRefresh},
    {"BeforeRefresh", hfdBeforeRefresh, hfdRefresh},
    {"EditError", hfdEditError, hfdEdit},
    {"LinkOnNext", hfdLinkUpdate, hfdNext},
    {"LinkOnEnableControls", hfdLinkUpdate, hfdEnableControls},
};

INSTANTIATE_TEST_SUITE_P(Events, DBHandlerFreesDataSetTest, ::testing::ValuesIn(HfdCases),
                         [](const ::testing::TestParamInfo<THfdCase>& I) { return std::string(I.param.Name); });

}  // namespace
