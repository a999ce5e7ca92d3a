// A wizard over a notebook: Prior and Next buttons move between its pages
// (in page order or along a history of visited pages), one page proxy per
// page hears when its page is entered, left, shown and hidden.
#pragma once

#include <memory>

#include "Classes.h"

namespace vcl {
// The header uses these two through pointers alone, so forward declarations are enough.
class TControl;
class TNotebook;
}  // namespace vcl

namespace kx {
using namespace vcl;

using TPageNotifyEvent = TEvent<void(bool Next)>;
using TPageRequestEvent = TEvent<void(Integer CurrentPage, Integer& NewPage)>;
enum TKxPageHistoryCommand { hcNone, hcAdd, hcBack, hcForward, hcGoto };
VCL_DECLARE_ENUM(TKxPageHistoryCommand)

class TKxPageManager;

// As a component with a parent it follows the VCL streaming scheme: a form file stores it beneath
// the manager, which lists it in GetChildren, and on loading the reader hands the parent back
// through SetParentComponent.
class TKxPageProxy : public TComponent {
  VCL_DECLARE_CLASS(TKxPageProxy, TComponent)
 public:
  explicit TKxPageProxy(TComponent* AOwner);
  ~TKxPageProxy() override;
  const String& GetPageName() const { return FPageName; }
  // A name the manager's notebook does not know becomes empty.
  void SetPageName(const String& Value);
  // Null until a manager is attached, so callers have to allow for a proxy that stands alone.
  TKxPageManager* PageManager() const { return FPageManager; }
  void SetPageManager(TKxPageManager* Value);
  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* Value) override;
  // These four call a local copy of the event, so a handler may reassign the event, or even free
  // the proxy, while it runs. Nothing of the proxy is touched after the call. An unassigned event
  // is skipped.
  void PageEnter(bool Next) { if (auto Handler = OnEnter) Handler(Next); }
  void PageLeave(bool Next) { if (auto Handler = OnLeave) Handler(Next); }
  void PageShow(bool Next) { if (auto Handler = OnShow) Handler(Next); }
  void PageHide(bool Next) { if (auto Handler = OnHide) Handler(Next); }

  TPageNotifyEvent OnEnter;
  TPageNotifyEvent OnLeave;
  TPageNotifyEvent OnShow;
  TPageNotifyEvent OnHide;

 private:
  // The manager can set FPageManager and FPageName directly, without passing through the setters.
  friend class TKxPageManager;
  TKxPageManager* FPageManager = nullptr;
  String FPageName;
};

// The pages visited, oldest first; Current is the entry of the page shown.
class TKxPageHistory : public TObject {
  VCL_DECLARE_CLASS(TKxPageHistory, TObject)
 public:
  TKxPageHistory() = default;
  Integer Count() const { return Integer(FItems.size()); }
  Integer Current() const { return FCurrent; }
  void SetCurrent(Integer Index);
  Integer HistoryCapacity() const { return FCapacity; }
  void SetHistoryCapacity(Integer Value);
  // Raises EListError outside 0..Count-1.
  Integer GetPageIndex(Integer Index) const;
  void AddPageIndex(Integer PageIndex);
  void DeleteHistoryItem(Integer Index);
  void ResetHistory();

 private:
  // Holds page indexes, not names. An entry's position in the history and the page index stored
  // there are two different numbers.
  std::vector<Integer> FItems;
  // Indexes FItems; -1 stands for no entry, which is the state of a new, empty history.
  Integer FCurrent = -1;
  Integer FCapacity = 10;
};

// The list of proxies and the history belong to the manager and go with it. The notebook and the
// two buttons are plain pointers to controls it does not own, so they must not be used after those
// controls are freed.
class TKxPageManager : public TComponent {
  VCL_DECLARE_CLASS(TKxPageManager, TComponent)
 public:
  explicit TKxPageManager(TComponent* AOwner);
  ~TKxPageManager() override;

  // Both directions run through the virtual ChangePage, so a descendant that overrides it changes
  // both buttons' moves in one place.
  void NextPage() { ChangePage(true); }
  void PriorPage() { ChangePage(false); }
  void GotoHistoryPage(Integer Index);
  void Resync();
  Integer GetProxyIndex(const String& PageName) const;
  void AddProxy(TKxPageProxy* Proxy);
  void RemoveProxy(TKxPageProxy* Proxy);
  void DestroyProxies();
  Integer GetPageCount() const;
  String GetPageName(Integer Index) const;
  String FindFreePage() const;
  Integer GetPageIndex() const;
  void SetPageIndex(Integer Index);
  bool GetPriorEnabled();
  bool GetNextEnabled();
  // The manager keeps ownership; callers must not delete the result.
  TKxPageHistory* History() const { return FHistory.get(); }
  // The cast is unchecked because a TList stores untyped pointers: whatever is put into
  // FPageProxies has to be a TKxPageProxy.
  TKxPageProxy* Proxy(Integer Index) const { return static_cast<TKxPageProxy*>(FPageProxies->Get(Index)); }
  Integer ProxyCount() const { return FPageProxies->Count(); }

  TNotebook* GetPageOwner() const { return FPageOwner; }
  void SetPageOwner(TNotebook* Value);
  TList* GetPageProxies() const { return FPageProxies.get(); }
  // Assigning the list has no effect; the list object stays the manager's own.
  void SetPageProxies(TList*) {}
  // Slot 1 is the Next button and slot 0 the Prior button, here and in each method that takes a
  // button index.
  TControl* GetNextBtn() const { return FButtons[1]; }
  void SetNextBtn(TControl* Value) { SetButton(1, Value); }
  TControl* GetPriorBtn() const { return FButtons[0]; }
  void SetPriorBtn(TControl* Value) { SetButton(0, Value); }
  bool GetSetStartPage() const { return FSetStartPage; }
  void SetSetStartPage(bool Value) { FSetStartPage = Value; }
  bool GetDestroyHandles() const { return FDestroyHandles; }
  void SetDestroyHandles(bool Value);
  bool GetUseHistory() const { return FUseHistory; }
  void SetUseHistory(bool Value) { FUseHistory = Value; }

  // NewPage is passed by reference, so a handler answers by writing the page index into it.
  TPageRequestEvent OnGetPriorPage;
  TPageRequestEvent OnGetNextPage;
  TNotifyEvent OnCheckButtons;
  TNotifyEvent OnPageChanged;
  TNotifyEvent OnNameProxy;
  bool AutoHelpContext = true;

  void GetChildren(TGetChildProc Proc, TComponent* Root) override;

 protected:
  virtual void ChangePage(bool Next);
  virtual Integer GetPriorPageIndex(Integer CurrentPage);
  virtual Integer GetNextPageIndex(Integer CurrentPage);
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void SetPage(Integer NewIndex, bool Next);
  void PageEnter(Integer Page, bool Next);
  void PageLeave(Integer Page, bool Next);
  void PageShow(Integer Page, bool Next);
  void PageHide(Integer Page, bool Next);
  void PageChanged();
  void CheckBtnEnabled();
  void SyncBtnClick(Integer Index, bool Attach);
  void BtnClick(TObject* Sender);
  // Index is not checked and must be 0 or 1.
  TControl* GetButton(Integer Index) const { return FButtons[Index]; }
  void SetButton(Integer Index, TControl* Control);
  void DormantPages();

 private:
  TKxPageProxy* ProxyOfPage(Integer Page) const;
  TNotebook* FPageOwner = nullptr;
  // Freeing a TList does not free the objects it points to, so the proxies' lifetime has to be
  // handled separately from the list's.
  std::unique_ptr<TList> FPageProxies;
  TControl* FButtons[2] = {nullptr, nullptr};
  TNotifyEvent FSaveBtnClick[2];
  bool FSetStartPage = true;
  bool FDestroyHandles = false;
  bool FUseHistory = false;
  std::unique_ptr<TKxPageHistory> FHistory;
  TKxPageHistoryCommand FHistoryCommand = hcAdd;
  // False once the manager is freed: a handler may free it (or its form)
  // in the middle of a page change.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

}  // namespace kx
