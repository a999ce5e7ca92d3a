// A container of pages that shows exactly one of them and draws no tabs:
// the application, a page-list tree view or a navigation pane picks the
// page. Each page fills the container's client area; only the active one is
// visible. IPageList lets tree views and editors drive any page list.
#pragma once

#include <vector>

#include "KxExControls.h"

namespace kx {
using namespace vcl;

// Declared ahead because a page stores a pointer to its list and befriends it, while the list
// class is defined after the page class.
class TKxCustomPageList;

class EPageListError : public Exception {
  VCL_DECLARE_CLASS(EPageListError, Exception)
 public:
  using Exception::Exception;
};

class IPageList : public IInterface {
 public:
  static const TGUID IID;  // {6BB90183-CFB1-4431-9CFD-E9A032E0C94C}
  // The tree view calls this before a selection moves, and by then has checked the index against
  // GetPageCount.
  virtual bool CanChange(Integer AIndex) = 0;
  // The index can be -1: the tree view passes it when neither the node's own index nor its page
  // default lies within the page count. An implementation has to cope with that value.
  virtual void SetActivePageIndex(Integer AIndex) = 0;
  virtual Integer GetPageCount() = 0;
  virtual String GetPageCaption(Integer AIndex) = 0;
  virtual void AddPage(const String& ACaption) = 0;
  virtual void DeletePage(Integer AIndex) = 0;
  virtual void MovePage(Integer CurIndex, Integer NewIndex) = 0;
  virtual void PageCaptionChanged(Integer AIndex, const String& NewCaption) = 0;

 protected:
  // Protected and not virtual, so deleting a page list through this interface does not compile.
  // Whoever holds an IPageList pointer does not own the object behind it.
  ~IPageList() = default;
};

// Type information of IPageList properties.
PTypeInfo GetTypeInfo(IPageList* const*);

using TKxPagePaintEvent = TEvent<void(TObject* Sender, TCanvas* ACanvas, TRect ARect)>;
using TKxPageCanPaintEvent = TEvent<void(TObject* Sender, TCanvas* ACanvas, TRect ARect, bool& DefaultDraw)>;
using TKxPageChangingEvent = TEvent<void(TObject* Sender, Integer PageIndex, bool& AllowChange)>;

enum TKxShowDesignCaption {
  sdcNone, sdcTopLeft, sdcTopCenter, sdcTopRight, sdcLeftCenter, sdcCenter, sdcRightCenter, sdcBottomLeft,
  sdcBottomCenter, sdcBottomRight, sdcRunTime
};
VCL_DECLARE_ENUM(TKxShowDesignCaption)

class TKxCustomPage : public TKxExCustomControl {
  VCL_DECLARE_CLASS(TKxCustomPage, TKxExCustomControl)
 public:
  explicit TKxCustomPage(TComponent* AOwner);
  ~TKxCustomPage() override;

  TKxCustomPageList* GetPageList() const { return FPageList; }
  virtual void SetPageList(TKxCustomPageList* Value);
  virtual Integer GetPageIndex() const;
  virtual void SetPageIndex(Integer Value);

  TKxPageCanPaintEvent OnBeforePaint;
  TKxPagePaintEvent OnPaint;
  TKxPagePaintEvent OnAfterPaint;
  TNotifyEvent OnHide;
  TNotifyEvent OnShow;

 protected:
  // Lets the list reach the page's protected hooks and its FPageList and FPageIndex fields
  // directly. The list grants the same access in return, so a change to the protected part of
  // either class can affect the other.
  friend class TKxCustomPageList;
  virtual void DoPaint(TCanvas* ACanvas, TRect& ARect);
  virtual void DoShow();
  virtual void DoHide();
  virtual bool DoBeforePaint(TCanvas* ACanvas, const TRect& ARect);
  virtual void DoAfterPaint(TCanvas* ACanvas, const TRect& ARect);
  void ReadState(TReader* Reader) override;
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void TextChanged() override;
  void ShowingChanged() override;
  bool DoEraseBackground(TCanvas* Canvas, LPARAM Param) override;

  // Null while the page belongs to no list, so code in the page has to test it before use.
  TKxCustomPageList* FPageList = nullptr;
  // -1 cannot be mistaken for a position, because the first page has index 0.
  Integer FPageIndex = -1;
};

class TKxStandardPage : public TKxCustomPage {
  VCL_DECLARE_CLASS(TKxStandardPage, TKxCustomPage)
 public:
  using TKxCustomPage::TKxCustomPage;
};

class TKxCustomPageList : public TKxExCustomControl, public IPageList {
  VCL_DECLARE_CLASS(TKxCustomPageList, TKxExCustomControl)
 public:
  explicit TKxCustomPageList(TComponent* AOwner);
  ~TKxCustomPageList() override;

  // Both bases bring in a QueryInterface, and this one override serves them both by handing the
  // request to the component's own lookup.
  HRESULT QueryInterface(const TGUID& IID, void** Obj) override { return TComponent::QueryInterface(IID, Obj); }
  // The constant -1 means that references are not counted. Taking or dropping an interface
  // reference does not affect the lifetime of the list, so a holder must learn of its destruction
  // another way; the tree view registers for a free notification and clears its pointer in
  // Notification.
  Integer AddRef() override { return -1; }
  Integer Release() override { return -1; }

  // IPageList
  bool CanChange(Integer AIndex) override;
  void SetActivePageIndex(Integer AIndex) override;
  Integer GetPageCount() override;
  String GetPageCaption(Integer AIndex) override;
  void AddPage(const String& ACaption) override;
  void DeletePage(Integer AIndex) override;
  void MovePage(Integer CurIndex, Integer NewIndex) override;
  void PageCaptionChanged(Integer AIndex, const String& NewCaption) override;

  // Goes through the virtual GetPageCount, so a descendant that overrides the count is respected
  // here too.
  Integer PageCount() { return GetPageCount(); }
  virtual Integer GetActivePageIndex() const;
  TKxCustomPage* GetActivePage() const { return FActivePage; }
  virtual void SetActivePage(TKxCustomPage* Page);
  TKxCustomPage* GetPage(Integer Index) const;
  virtual TKxCustomPage* GetPageFromIndex(Integer Index) const;
  Integer GetVisiblePageCount() const;
  Integer IndexOfPage(const TKxCustomPage* Page) const;
  void NextPage();
  void PrevPage();
  // Not virtual itself: a descendant changes the page class by overriding InternalGetPageClass, as
  // TKxPageList does, and callers of this method get the new class.
  TClass GetPageClass() const { return InternalGetPageClass(); }
  TKxCustomPage* FindNextPage(TKxCustomPage* CurPage, bool GoForward, bool IncludeDisabled) const;
  virtual TKxCustomPage* HidePage(TKxCustomPage* Page);
  virtual TKxCustomPage* ShowPage(TKxCustomPage* Page, Integer PageIndex);
  // Pages taken out by HidePage and not yet put back.
  const std::vector<TKxCustomPage*>& HiddenPages() const { return FHiddenPages; }
  void UpdateEnabled();

  bool GetPropagateEnable() const { return FPropagateEnable; }
  void SetPropagateEnable(bool Value);
  TKxShowDesignCaption GetShowDesignCaption() const { return FShowDesignCaption; }
  void SetShowDesignCaption(TKxShowDesignCaption Value);

  TNotifyEvent OnChange;
  TKxPageChangingEvent OnChanging;

  void GetChildren(TGetChildProc Proc, TComponent* Root) override;

 protected:
  // A page can call InsertPage and RemovePage, which are closed to other callers outside the class
  // family.
  friend class TKxCustomPage;
  virtual TClass InternalGetPageClass() const;
  virtual void InsertPage(TKxCustomPage* Page);
  virtual void RemovePage(TKxCustomPage* Page);
  virtual void Change();
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Paint() override;
  void ShowControl(TControl* AControl);
  void EnabledChanged() override;
  void WndProc(TMessage& Message) override;
  // True while the component is being read from a form file, when properties arrive one after
  // another and related objects may not be there yet.
  bool IsLoading() const { return ComponentState().Contains(csLoading); }
  bool IsDesigning() const { return ComponentState().Contains(csDesigning); }

  std::vector<TKxCustomPage*> FPages;
  // Null when no page is active, so callers of GetActivePage must be ready for that.
  TKxCustomPage* FActivePage = nullptr;
  bool FPropagateEnable = false;
  TKxShowDesignCaption FShowDesignCaption = sdcCenter;
  // Kept apart from FPages, so a position in one vector says nothing about a position in the
  // other.
  std::vector<TKxCustomPage*> FHiddenPages;
};

class TKxPageList : public TKxCustomPageList {
  VCL_DECLARE_CLASS(TKxPageList, TKxCustomPageList)
 public:
  using TKxCustomPageList::TKxCustomPageList;

 protected:
  TClass InternalGetPageClass() const override;
};

}  // namespace kx
