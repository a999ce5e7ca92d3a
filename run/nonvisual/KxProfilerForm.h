// Section timing for an application's own code: name the sections in Names,
// call EnterID/ExitID (or EnterName/ExitName) around each, and ShowReport
// lists total time, calls, average and share per section, sortable by
// column, trimmable and savable as tab-separated text. Time comes from the
// system tick counter in milliseconds.
#pragma once

#include <memory>
#include <vector>

#include "KxComponent.h"

namespace vcl {
class TListView;
class TListColumn;
class TButton;
class TPanel;
}  // namespace vcl

namespace kx {
using namespace vcl;

constexpr Integer KxMaxProfEntries = 1024;
constexpr Integer KxMaxStackSize = 1024;

struct TKxProfEntry {
  Cardinal InTime = 0;   // tick at the last enter
  Integer TimeSpent = 0;  // ms, the section's own time
  Integer Calls = 0;
  String Name;
};
using TKxProfileInfo = std::vector<TKxProfEntry>;  // KxMaxProfEntries entries

class TKxProfiler : public TKxComponent {
  VCL_DECLARE_CLASS(TKxProfiler, TKxComponent)
 public:
  explicit TKxProfiler(TComponent* AOwner);
  ~TKxProfiler() override;

  // Disables the profiler and numbers the non-empty lines of Names from 0;
  // more than KxMaxProfEntries raise EQuillException.
  virtual void Initialize();
  void Start();
  void Stop();
  // An ID outside the numbered sections is ignored. Leaving a section that
  // is not the innermost one entered raises EQuillException and changes
  // nothing, so the totals stay right; leaving one with nothing entered (it
  // was entered before Enabled was switched on) does nothing.
  void EnterID(Integer ID);
  void ExitID(Integer ID);
  // By a section's name (its line in Names, empty lines not counted); an
  // unknown name does nothing.
  void EnterName(const String& Name);
  void ExitName(const String& Name);
  Integer IDOfName(const String& Name) const;
  void ShowReport();

  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  TStrings* GetNames() const;
  void SetNames(TStrings* Value);
  bool GetSorted() const { return FSorted; }
  void SetSorted(bool Value);
  bool Running() const { return FRunning; }
  Integer LastProcID() const { return FLastProc; }
  const TKxProfEntry& Entry(Integer ID) const { return FProfileInfo[size_t(ID)]; }
  Integer StackDepth() const { return FStackSize; }

  TNotifyEvent OnStart;
  TNotifyEvent OnStop;

 protected:
  virtual void DoStart();
  virtual void DoStop();

 private:
  friend class TProfReport;
  TKxProfileInfo FProfileInfo;
  std::unique_ptr<TStringList> FNames;
  std::vector<Integer> FNameIDs;  // per line of Names: its ID or -1
  struct TStackEntry {
    Integer ID = 0;
    Cardinal Tick = 0;
  };
  std::vector<TStackEntry> FStack;
  Integer FStackSize = 0;
  Cardinal FStartTime = 0;
  Cardinal FEndTime = 0;
  Integer FLastProc = -1;
  bool FEnabled = false;
  bool FSorted = false;
  bool FRunning = false;
};

// The report window. Built in code; ShowReport creates one per report.
class TProfReport : public TKxForm {
  VCL_DECLARE_CLASS(TProfReport, TKxForm)
 public:
  explicit TProfReport(TComponent* AOwner);
  // Copies the run of Profiler in.
  void SetData(const TKxProfiler& Profiler);
  // Writes the report's lines (header, credit, column captions, rows).
  void SaveToFile(const String& FileName);

  TListView* lvReport = nullptr;
  TPanel* BottomPanel = nullptr;
  TPanel* OKPanel = nullptr;
  TButton* SaveBtn = nullptr;
  TButton* TrimBtn = nullptr;
  TButton* OKBtn = nullptr;

  void FormShow(TObject* Sender);
  void SaveBtnClick(TObject* Sender);
  void TrimBtnClick(TObject* Sender);
  void OKBtnClick(TObject* Sender);
  void lvReportColumnClick(TObject* Sender, TListColumn* Column);
  bool SortDescending() const { return FSortDescending; }

 private:
  Cardinal FStartTime = 0;
  Cardinal FEndTime = 0;
  Integer FLastProc = -1;
  TKxProfileInfo FProfileInfo;
  bool FSortDescending = true;
};

}  // namespace kx
