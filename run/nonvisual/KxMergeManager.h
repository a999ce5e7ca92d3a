// Child forms shown one at a time inside a host control (the merge frame),
// like the pages of a browser: the form in front is active, its main menu
// is merged into the menu of the frame's form, and a history of activated
// forms gives Back and Forward.
#pragma once

#include <memory>
#include <vector>

#include "KxComponentBase.h"
#include "vcl/Controls.h"

namespace vcl {
class TCustomForm;
}  // namespace vcl

namespace kx {
using namespace vcl;

using TFormRequestEvent = TEvent<void(TObject* Sender, TCustomForm* CurrentForm, TCustomForm*& NewForm)>;
using TFormReorderEvent = TEvent<void(TObject* Sender, TCustomForm* Activated, TCustomForm* Deactivated)>;
enum TFormHistoryCommand { fhcNone, fhcAdd, fhcBack, fhcForward, fhcGoto };

// Makes Form a borderless child of Frame with that alignment, shown when
// Show is set (the foundation's form merging).
void MergeForm(TWinControl* Frame, TCustomForm* Form, TAlign Align, bool Show);

// The activated forms, oldest first (not owned).
class TKxFormHistory : public TObject {
  VCL_DECLARE_CLASS(TKxFormHistory, TObject)
 public:
  TKxFormHistory() = default;
  Integer Count() const { return Integer(FItems.size()); }
  Integer Current() const { return FCurrent; }
  void SetCurrent(Integer Index);
  Integer HistoryCapacity() const { return FCapacity; }
  void SetHistoryCapacity(Integer Value);
  // Raises EListError outside 0..Count-1.
  TCustomForm* GetForm(Integer Index) const;
  void AddForm(TCustomForm* Form);
  void DeleteHistoryItem(Integer Index);
  bool RemoveItem(TComponent* Item);
  void ResetHistory();
  bool Contains(TComponent* Item) const;

 private:
  std::vector<TCustomForm*> FItems;
  Integer FCurrent = -1;
  Integer FCapacity = 10;
};

class TKxMergeManager : public TKxComponent {
  VCL_DECLARE_CLASS(TKxMergeManager, TKxComponent)
 public:
  explicit TKxMergeManager(TComponent* AOwner);
  ~TKxMergeManager() override;

  bool Merge(TCustomForm* Form, bool Show);
  bool GotoForm(TCustomForm* Form);
  bool GotoFormClass(TClass FormClass);
  bool GoBack();
  bool GoForward();
  void GotoHistoryIndex(Integer Index);
  TCustomForm* GetActiveForm() const;
  void SetActiveForm(TCustomForm* Value) { GotoForm(Value); }
  void MergeMainMenu(TCustomForm* Form, bool Force);
  void UnmergeMainMenu(TCustomForm* Form);
  TKxFormHistory* History() const { return FHistory.get(); }

  TWinControl* GetMergeFrame() const { return FMergeFrame; }
  void SetMergeFrame(TWinControl* Value);
  bool MergeFrameStored() const;
  bool IsForm() const;

  TFormRequestEvent OnGetBackForm;
  TFormRequestEvent OnGetForwardForm;
  TNotifyEvent OnChange;
  TFormReorderEvent OnReorder;

 protected:
  virtual TCustomForm* GetBackForm();
  virtual TCustomForm* GetForwardForm();
  virtual void DoChange();
  virtual void DoReorder(TCustomForm* Deactivated);
  void DefineProperties(TFiler* Filer) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void ReadForm(TReader* Reader);
  void WriteForm(TWriter* Writer);
  TCustomForm* HostForm() const;
  void WatchForm(TCustomForm* Form);
  bool Activate(TCustomForm* Form, TCustomForm* Old);

  TWinControl* FMergeFrame = nullptr;
  std::unique_ptr<TKxFormHistory> FHistory;
  TFormHistoryCommand FHistoryCommand = fhcAdd;
  std::vector<TCustomForm*> FWatched;
  TCustomForm* FActive = nullptr;  // the form last activated (watched)
  // False once the manager is freed (a handler may free it).
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

}  // namespace kx
