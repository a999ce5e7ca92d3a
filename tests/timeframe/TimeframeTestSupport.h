// Shared fixtures of the scheduling tests: a clock driven by hand, an
// appointment store in a memory dataset fed through the manager's data
// events, and views that record what the manager tells them.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "db/DB.h"
#include "vcl/Forms.h"
#include "KxMemoryDataset.h"
#include "KxTFManager.h"

namespace tftest {
using namespace kx;

// The platform clock stands still and moves only when a test moves it.
class ManualClock {
 public:
  // The hook and the time it reads are shared by the whole program, so only one ManualClock should
  // be alive at a time: the destructor of either would release the clock for both.
  explicit ManualClock(TDateTime Start) {
    Set(Start);
    NowHook = [] { return Current(); };
    FreezeTickCount(true);
  }
  ~ManualClock() {
    NowHook = nullptr;
    FreezeTickCount(false);
  }
  // Moves both clocks and lets due timers fire.
  void Advance(Cardinal Ms) {
    // The time is worked out from the base and the total elapsed milliseconds, so rounding errors
    // do not pile up over many small steps. Both clocks move before messages are processed, so
    // that timers firing there see the new time.
    Elapsed() += Ms;
    Current() = Base() + double(Elapsed()) / 86400000.0;
    AdvanceTickCount(Ms);
    Application->ProcessMessages();
  }
  // Jumps the date and time only. The tick count stays put and no messages are processed, so no
  // timer fires.
  void Set(TDateTime T) {
    Base() = Current() = T;
    Elapsed() = 0;
  }
  // Being static, it can be read by the hook's lambda, which captures nothing.
  static TDateTime& Current() {
    static TDateTime C = 0;
    return C;
  }

 private:
  static TDateTime& Base() {
    static TDateTime B = 0;
    return B;
  }
  static UInt64& Elapsed() {
    static UInt64 E = 0;
    return E;
  }
};

// A fixed day the schedule tests book on: 2023-03-25.
constexpr TDateTime Day10 = 45010;

// Adds the day number and the fraction of the day: noon on 2023-03-25 is 45010.5.
inline TDateTime At(Word Y, Word M, Word D, Word H = 0, Word N = 0, Word S = 0) {
  return EncodeDate(Y, M, D) + EncodeTime(H, N, S, 0);
}

// Appointments stored as records: ID, schedule names joined by '|', start,
// end and description. The manager loads and writes them through its events.
class ApptStore {
 public:
  ApptStore() : Table(std::make_unique<TKxMemoryData>(nullptr)) {
    Table->FieldDefs()->Add("ID", ftString, 60);
    Table->FieldDefs()->Add("Names", ftString, 200);
    Table->FieldDefs()->Add("StartAt", ftFloat, 0);
    Table->FieldDefs()->Add("EndAt", ftFloat, 0);
    Table->FieldDefs()->Add("Descr", ftString, 200);
    Table->Open();
  }

  // The handlers keep references to this store and to M, so both must exist whenever an event
  // fires.
  void Bind(TKxTFScheduleManager& M) {
    M.OnNeedAppts = TKxTFSchedEvent([this, &M](TObject*, TKxTFSched* S) {
      ++NeedCalls;
      Load(M, S->SchedName(), S->SchedDate(), S->SchedDate());
    });
    M.OnLoadBatch = TKxTFLoadBatchEvent(
        [this, &M](TObject*, const String& Name, TDateTime From, TDateTime To) {
          // Records the request as text, with times cut off the dates, for example "R
          // 45010..45012".
          Batches.push_back(Name + " " + IntToStr(Int64(From)) + ".." + IntToStr(Int64(To)));
          Load(M, Name, From, To);
        });
    M.OnPostAppt = TKxTFApptEvent([this](TObject*, TKxTFAppt* A) { Save(A); });
    M.OnDeleteAppt = TKxTFApptEvent([this](TObject*, TKxTFAppt* A) {
      if (Table->Locate("ID", Variant(A->ID()), {})) Table->Delete();
    });
  }

  // Writes straight to the table without telling the manager, so a record shows up only with a
  // later load.
  void Add(const String& ID, const String& Names, TDateTime Start, TDateTime End,
           const String& Descr = "") {
    Table->Append();
    Table->FieldByName("ID")->SetAsString(ID);
    Table->FieldByName("Names")->SetAsString(Names);
    Table->FieldByName("StartAt")->SetAsFloat(Start);
    Table->FieldByName("EndAt")->SetAsFloat(End);
    Table->FieldByName("Descr")->SetAsString(Descr);
    Table->Post();
  }

  String Field(const String& ID, const String& Name) {
    // The marker lets a test tell a missing record from an empty field.
    if (!Table->Locate("ID", Variant(ID), {})) return "<missing>";
    return Table->FieldByName(Name)->AsString();
  }

  std::unique_ptr<TKxMemoryData> Table;
  Integer NeedCalls = 0;
  std::vector<String> Batches;

 private:
  static std::vector<String> Split(const String& S) {
    std::vector<String> R;
    size_t P = 0;
    // Empty pieces are dropped: "A||B" gives A and B, and an empty string gives no names.
    while (P <= S.size()) {
      size_t Q = S.find('|', P);
      if (Q == String::npos) Q = S.size();
      if (Q > P) R.push_back(S.substr(P, Q - P));
      P = Q + 1;
    }
    return R;
  }

  // Matches names in any letter case and compares whole days, so a record from 45009.9 to 45010.3
  // is loaded for day 45010. The walk moves the table's own cursor and relies on the setters not
  // posting during a load, since Save would move that cursor.
  void Load(TKxTFScheduleManager& M, const String& Name, TDateTime From, TDateTime To) {
    for (Table->First(); !Table->Eof(); Table->Next()) {
      auto Names = Split(Table->FieldByName("Names")->AsString());
      bool Has = false;
      for (auto& N : Names) Has = Has || AnsiSameText(N, Name);
      TDateTime S = Table->FieldByName("StartAt")->AsFloat();
      TDateTime E = Table->FieldByName("EndAt")->AsFloat();
      if (!Has || std::trunc(S) > std::trunc(To) || std::trunc(E) < std::trunc(From)) continue;
      bool New;
      TKxTFAppt* A = M.RequestAppt(Table->FieldByName("ID")->AsString(), New);
      // Splits each stored value into day and time: 45010.375 becomes 45010 and 0.375.
      A->SetStartEnd(std::trunc(S), S - std::trunc(S), std::trunc(E), E - std::trunc(E));
      A->AssignSchedules(Names);
      A->SetDescription(Table->FieldByName("Descr")->AsString());
    }
  }

  // Edits the record if the ID is already there and appends one otherwise, so repeated posts do
  // not pile up records. The names are joined in the form that Split takes apart.
  void Save(TKxTFAppt* A) {
    if (Table->Locate("ID", Variant(A->ID()), {}))
      Table->Edit();
    else
      Table->Append();
    String Names;
    for (Integer I = 0; I < A->ScheduleCount(); ++I) Names += (I ? "|" : "") + A->GetSchedule(I);
    Table->FieldByName("ID")->SetAsString(A->ID());
    Table->FieldByName("Names")->SetAsString(Names);
    Table->FieldByName("StartAt")->SetAsFloat(A->StartDateTime());
    Table->FieldByName("EndAt")->SetAsFloat(A->EndDateTime());
    Table->FieldByName("Descr")->SetAsString(A->GetDescription());
    Table->Post();
  }
};

// A non-visual client that records the manager's notifications.
class RecordingClient : public TKxTFComponent {
 public:
  using TKxTFComponent::TKxTFComponent;
  void RefreshComponent() override { ++Refreshes; }
  // Keeps bare pointers to appointments that are going away. Count or compare them, but do not
  // follow them later.
  void DestroyApptNotification(TKxTFAppt* A) override { DestroyedAppts.push_back(A); }
  void DestroySchedNotification(TKxTFSched* S) override { DestroyedScheds.push_back(S); }
  Integer Refreshes = 0;
  std::vector<TKxTFAppt*> DestroyedAppts;
  std::vector<TKxTFSched*> DestroyedScheds;
};

// A view that counts its repaint requests.
class RecordingView : public TKxTFControl {
 public:
  using TKxTFControl::TKxTFControl;
  void RefreshControl() override {
    // Counts first, then passes the call on so that the view still does its normal refresh.
    ++Refreshes;
    TKxTFControl::RefreshControl();
  }
  Integer Refreshes = 0;
};

}  // namespace tftest
