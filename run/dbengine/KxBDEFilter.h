// Filters of an engine dataset at the level of the engine's cursor,
// beside the dataset's own filter: an expression filter built from the
// lines of Filter and a callback filter asking OnFiltering about each
// record. Several filter components may act on one dataset, in the order
// of their priorities. In capture mode the user types the wanted values
// into the ordinary data-aware controls; posting turns them into filter
// lines.
#pragma once

#include <memory>

#include "Classes.h"
#include "KxComponentBase.h"
#include "db/BDE.h"
#include "db/DBTables.h"

namespace kx {
using namespace vcl;

enum TFilterLogicCond { flAnd, flOr };
VCL_DECLARE_ENUM(TFilterLogicCond)

VCL_DECLARE_EXCEPTION(EQuillFilterError, EQuillException)

class TKxDBFilter;
using TFilterEvent = TEvent<bool(TObject* Sender, TDataSet* DataSet)>;

class TKxFilterDataLink : public TDataLink {
 public:
  explicit TKxFilterDataLink(TKxDBFilter* Filter) : FFilter(Filter) {}

 protected:
  void ActiveChanged() override;

 private:
  TKxDBFilter* FFilter;
};

// Drops every engine filter of an open dataset's cursor and switches the
// dataset's own filtering off.
void DropAllFilters(TDataSet* DataSet);

class TKxDBFilter : public TKxComponent {
  VCL_DECLARE_CLASS(TKxDBFilter, TKxComponent)
 public:
  explicit TKxDBFilter(TComponent* AOwner = nullptr);
  ~TKxDBFilter() override;

  void Activate() { SetActive(true); }
  void Deactivate() { SetActive(false); }
  void SetCapture();
  void ReleaseCapture();
  void ReadCaptureControls();
  virtual void Update();
  void UpdateFuncFilter();
  // Every non-empty line of Filter followed by one blank.
  String GetFilterText() const;
  bool Captured() const { return FCaptured; }

  bool Active() const { return FActive; }
  bool GetActive() const { return FActive; }
  void SetActive(bool Value);
  TDataSource* DataSource() const { return FDataLink->DataSource(); }
  TDataSource* GetDataSource() const { return DataSource(); }
  void SetDataSource(TDataSource* Value);
  TStrings* Filter() const { return FFilter.get(); }
  TStrings* GetFilter() const { return FFilter.get(); }
  void SetFilter(TStrings* Value) { FFilter->Assign(Value); }
  TFilterLogicCond LogicCond() const { return FLogicCond; }
  TFilterLogicCond GetLogicCond() const { return FLogicCond; }
  void SetLogicCond(TFilterLogicCond Value) { FLogicCond = Value; }
  TFilterOptions Options() const { return FOptions; }
  TFilterOptions GetOptions() const { return FOptions; }
  void SetOptions(TFilterOptions Value);
  Word Priority() const { return FPriority; }
  Word GetPriority() const { return FPriority; }
  void SetPriority(Word Value);
  const TFilterEvent& GetOnFiltering() const { return FOnFiltering; }
  void SetOnFiltering(const TFilterEvent& Value);

  TNotifyEvent OnActivate, OnDeactivate, OnSetCapture, OnReleaseCapture;
  TFilterEvent FOnFiltering;

 protected:
  friend class TKxFilterDataLink;
  virtual void ActiveChanged();
  virtual void DoActivate();
  virtual void DoDeactivate();
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TDataSet* DataSet() const { return FDataLink->DataSet(); }
  TBDEDataSet* EngineSet() const;
  bool DataSetOpen() const { return DataSet() && DataSet()->Active(); }
  hDBIFilter CreateExprFilter();
  hDBIFilter CreateFuncFilter();
  void SetFilterHandle(hDBIFilter& Slot, hDBIFilter Value);
  void RecreateExprFilter();
  void RecreateFuncFilter();
  void FilterChanged(TObject* Sender);
  void DropFilters();
  void DeactivateFilters();
  void CapturePost(TDataSet* DataSet);
  void CaptureCancel(TDataSet* DataSet);
  void CaptureRefused(TDataSet* DataSet);
  static Integer RecordFilter(std::uintptr_t ClientData, TRecordBuffer RecBuf, Integer PhyRecNum);

  std::unique_ptr<TKxFilterDataLink> FDataLink;
  std::unique_ptr<TStringList> FFilter;
  hDBIFilter FExprHandle = nullptr;
  hDBIFilter FFuncHandle = nullptr;
  hDBICur FCursor = nullptr;  // the cursor the filters were added to
  TFilterOptions FOptions;
  TFilterLogicCond FLogicCond = flAnd;
  Word FPriority = 0;
  bool FActive = false;
  bool FStreamedActive = false;
  bool FActivating = false;
  bool FIgnoreLinkEvents = false;
  bool FCaptured = false;
  // The dataset in capture mode (told when it goes) and how it was before.
  TDataSet* FCaptureSet = nullptr;
  bool FSavedBOF = false, FSavedEOF = false;
  TDataSetState FSavedState = dsInactive;
  TDataSetNotifyEvent FSavedBeforePost, FSavedBeforeCancel, FSavedBeforeInsert, FSavedBeforeEdit;
};

}  // namespace kx
