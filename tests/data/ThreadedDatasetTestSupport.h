// A memory table that routes its open, close, refresh and move to the last
// record through a threaded dataset handler and "fetches" its rows in
// batches when opened, asking the handler after each batch whether to go on.
#pragma once

#include <atomic>
#include <functional>
#include <vector>

#include "DataTestSupport.h"
#include "KxBaseDBThreadedDataset.h"
#include "KxMemoryDataset.h"

namespace kxtest {

using namespace kx;

VCL_DECLARE_EXCEPTION(EServerGone, Exception)

class TFetchingTable : public TKxMemoryData, public IKxThreadedDatasetInterface {
  VCL_DECLARE_CLASS(TFetchingTable, TKxMemoryData)
 public:
  explicit TFetchingTable(TComponent* AOwner) : TKxMemoryData(AOwner) {
    FieldDefs()->Add("ID", ftInteger);
    FieldDefs()->Add("CUSTOMER_FIRST$NAME", ftString, 20);
    Handler = new TKxBaseDatasetThreadHandler(this, this);
  }
  // Closes through the handler, which stops a running worker first.
  ~TFetchingTable() override { SetActive(false); }
  HRESULT QueryInterface(const TGUID& IID, void** Obj) override { return TComponent::QueryInterface(IID, Obj); }
  Integer AddRef() override { return -1; }
  Integer Release() override { return -1; }

  TKxBaseDatasetThreadHandler* Handler;
  Integer Total = 5000, Batch = 500;
  bool FailOpen = false;
  std::function<void(Integer)> OnBatch;  // after each batch, in the fetching thread
  std::vector<TKxThreadedDatasetContinueCheckResult> Answers;
  std::atomic<int> CancelCalls{0};
  // Set by CancelCurrentFetch: the fetch stops at the next batch.
  std::atomic<bool> Cancelled{false};
  std::atomic<bool> FetchAll{false};
  // Rows that arrive while the handler's fetch step has the fetch running
  // (a cursor that fetches as it moves) instead of before it.
  bool FetchLate = false;

  void SetActive(bool Value) override { Handler->SetActive(Value); }
  // The dataset's refresh and move to the last record, routed.
  void RefreshRows() { Handler->InternalRefresh(); }
  void GoLast() { Handler->InternalLast(); }

  // IKxThreadedDatasetInterface
  void CancelCurrentFetch() override {
    ++CancelCalls;
    Cancelled = true;
  }
  TKxBaseDatasetThreadHandler* GetDatasetThreadHandler() override { return Handler; }
  bool IsThreadAllowed() override { return true; }
  void RunBaseLast() override { TKxMemoryData::Last(); }
  void RunBaseRefresh() override { TKxMemoryData::Refresh(); }
  void RunBaseSetActive(bool Value) override {
    if (!Value) return TKxMemoryData::SetActive(false);
    if (FailOpen) throw EServerGone("connection lost");
    TKxMemoryData::SetActive(true);
  }
  void ReopenDataset() override { TKxMemoryData::SetActive(true); }
  bool RefreshInThreadAllowed() override { return true; }
  bool ThreadIsActive() override { return Handler->ThreadIsActive(); }
  void RunBaseBeforeOpen() override { TKxMemoryData::DoBeforeOpen(); }
  void RunBaseAfterOpen() override { TKxMemoryData::DoAfterOpen(); }
  void RunBaseBeforeRefresh() override { TKxMemoryData::DoBeforeRefresh(); }
  void RunBaseAfterRefresh() override { TKxMemoryData::DoAfterRefresh(); }
  bool IsFetchAllRecordsActive() override { return FetchAll; }
  bool GetFetchAllRecords() override { return FetchAll; }
  void SetFetchAllRecords(bool Value) override { FetchAll = Value; }

 protected:
  void DoBeforeOpen() override {
    Cancelled = false;
    Handler->BeforeOpen();
  }
  void DoAfterOpen() override {
    if (FetchLate) Handler->AfterOpen();
    // The rows come in now, batch by batch.
    for (Integer Done = 0; Done < Total && !Cancelled;) {
      for (Integer I = 0; I < Batch && Done < Total; ++I) AppendRecord({++Done, "n"});
      if (OnBatch) OnBatch(Done);
      TKxThreadedDatasetContinueCheckResult R = Handler->CheckContinueRecordFetch();
      Answers.push_back(R);
      if (R == tdccrStop || R == tdccrCancel) break;
    }
    if (!FetchLate) Handler->AfterOpen();
  }
  void DoBeforeRefresh() override { Handler->BeforeRefresh(); }
  void DoAfterRefresh() override { Handler->AfterRefresh(); }
};

}  // namespace kxtest
