// Host forms built around client forms dropped onto each other: the conjoin
// host shows its forms side by side in a conjoin panel, the tab host as the
// pages of a tab page control. A host carries its own dock client, so it can
// be docked itself, and closes once it is down to one form.
#pragma once

#include <vector>

#include "KxDockControlForm.h"

namespace kx {

class TKxDockableForm;
class TKxDockConjoinHostForm;
class TKxDockTabHostForm;

// The panel of a conjoin host: a dock site with a zone tree.
class TKxDockConjoinPanel : public TKxDockCustomPanel {
  VCL_DECLARE_CLASS(TKxDockConjoinPanel, TKxDockCustomPanel)
 public:
  explicit TKxDockConjoinPanel(TComponent* AOwner);
  // The forms still docked here are set free first.
  ~TKxDockConjoinPanel() override;
  // The host form, or null when the panel sits elsewhere.
  TKxDockableForm* GetParentForm() const;
  // The host form's own dock client.
  TKxDockClient* GetDockClient() const;

  void CustomStartDock(TKxDockDragDockObject*& Source) override;
  void CustomGetSiteInfo(TKxDockDragDockObject* Source, TControl* Client, TRect& InfluenceRect, TPoint MousePos,
                         bool& CanDock) override;
  void CustomDockOver(TKxDockDragDockObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) override;
  void CustomDockDrop(TKxDockDragDockObject* Source, Integer X, Integer Y) override;
  bool CustomUnDock(TKxDockDragDockObject* Source, TWinControl* NewTarget, TControl* Client) override;
  void UpdateCaption(TControl* Exclude) override;
  void DockDrop(TDragDockObject* Source, Integer X, Integer Y) override;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_UNDOCKCLIENT, CMUnDockClient, TCMUnDockClient)
  VCL_END_MESSAGE_MAP(TKxDockCustomPanel)

  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  IDockManager* CreateDockManager() override;
  bool DoUnDock(TWinControl* NewTarget, TControl* Client) override;
  void DoAddDockClient(TControl* Client, const TRect& ARect) override;
  void DoRemoveDockClient(TControl* Client) override;
  // The host itself, or a form holding it, is left out like a missing form.
  void ReloadDockedControl(const String& AControlName, TControl*& AControl) override;
  void CMUnDockClient(TCMUnDockClient& M);

 private:
  // The forms docked here, watched so that one freed while docked is seen
  // to leave.
  std::vector<TComponent*> FDocked;
};

// The page control of a tab host: one docked form per page.
class TKxDockTabPageControl : public TKxDockPageControl {
  VCL_DECLARE_CLASS(TKxDockTabPageControl, TKxDockPageControl)
 public:
  explicit TKxDockTabPageControl(TComponent* AOwner);
  ~TKxDockTabPageControl() override;
  void AfterConstruction() override;

  virtual void SyncWithStyle();
  // The tab layout: version, page count, per page the form's name and
  // visibility, the active page and an end mark (-10).
  virtual void SaveToStream(TStream* Stream);
  // Reads and checks the whole stream before any form docks; a damaged one
  // raises EKxDockError and nothing changes. Forms no longer found are
  // skipped.
  virtual void LoadFromStream(TStream* Stream);
  // Reads the stream as LoadFromStream does and raises where it would.
  static void CheckStream(TStream* Stream);

  TForm* GetDockForm(Integer Index) const;
  TForm* GetActiveDockForm() const { return GetDockForm(GetActivePageIndex()); }
  TKxDockBasicStyle* GetDockStyle() const;
  TKxDockTabHostForm* GetParentForm() const;
  void DockStyleChanged(TObject* Sender);
  Integer StreamVersion() const { return FVersion; }

  void CustomGetSiteInfo(TKxDockDragDockObject* Source, TControl* Client, TRect& InfluenceRect, TPoint MousePos,
                         bool& CanDock) override;
  void CustomDockOver(TKxDockDragDockObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) override;
  void CustomGetDockEdge(TKxDockDragDockObject* Source, TPoint MousePos, TAlign& DropAlign) override;
  void CustomDockDrop(TKxDockDragDockObject* Source, Integer X, Integer Y) override;
  bool CustomUnDock(TKxDockDragDockObject* Source, TWinControl* NewTarget, TControl* Client) override;
  void UpdateCaption(TControl* Exclude) override;
  void DockDrop(TDragDockObject* Source, Integer X, Integer Y) override;

  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  void AdjustClientRect(TRect& Rect) override;
  // Whether the tab option's left and right positions reach this control
  // (page controls whose strip has no such tabs leave them out).
  virtual bool TakesSideTabs() const { return true; }
  bool DoUnDock(TWinControl* NewTarget, TControl* Client) override;
  void ReloadDockedControl(const String& AControlName, TControl*& AControl) override;
  void DoAddDockClient(TControl* Client, const TRect& ARect) override;
  void DoRemoveDockClient(TControl* Client) override;

 private:
  std::vector<TComponent*> FDocked;
  Integer FVersion = 0x00040000;
  TKxDockStyleLink* FStyleLink = nullptr;
};

// The page control class T as a style's tab dock factory.
template <class T>
TKxDockTabPageControl* KxMakeTabs(TComponent* Owner) {
  auto* P = new T(Owner);
  P->AfterConstruction();
  return P;
}

// A floating form that hosts other client forms.
class TKxDockableForm : public TForm {
  VCL_DECLARE_CLASS(TKxDockableForm, TForm)
 public:
  explicit TKxDockableForm(TComponent* AOwner);
  ~TKxDockableForm() override;

  TKxDockClient* DockClient() const { return FDockClient; }
  TWinControl* GetDockableControl() const { return FDockableControl; }
  void SetDockableControl(TWinControl* Value);
  TControl* GetUnDockControl() const { return FUnDockControl; }
  void SetUnDockControl(TControl* Value);
  // The form this host floated when it closed with one form left.
  TControl* FloatingChild() const { return FFloatingChild; }

 protected:
  void DoClose(TCloseAction& Action) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void SetFloatingChildLink(TControl* Value);
  TKxDockClient* FDockClient = nullptr;
  TWinControl* FDockableControl = nullptr;
  TControl* FUnDockControl = nullptr;
  TControl* FFloatingChild = nullptr;
  bool FReleasing = false;
};

class TKxDockConjoinHostForm : public TKxDockableForm {
  VCL_DECLARE_CLASS(TKxDockConjoinHostForm, TKxDockableForm)
 public:
  explicit TKxDockConjoinHostForm(TComponent* AOwner);
  TKxDockConjoinPanel* Panel = nullptr;
};

class TKxDockTabHostForm : public TKxDockableForm {
  VCL_DECLARE_CLASS(TKxDockTabHostForm, TKxDockableForm)
 public:
  explicit TKxDockTabHostForm(TComponent* AOwner);
  // Brings Control's page to the front and takes its caption.
  virtual void ShowDockedControl(TControl* Control);
  // Copies Control's caption to its tab, and to the host when the page is
  // the active one.
  virtual void UpdateCaption(TControl* Control);
  TForm* GetActiveDockForm() const;
  TKxDockTabPageControl* PageControl = nullptr;
};

// The drop of a form onto client form of Client, as the styles decide it:
// an edge of the form joins the two in a conjoin host, its middle makes a
// tab host (or, with TabHostTakesForm, a dropped tab host takes the form as
// its first page); a form in a side panel shares the panel. Without
// ConjoinHostDocks a new conjoin host cannot be docked itself.
void KxDockDropOnForm(TKxDockClient* Client, TKxDockDragDockObject* Source, Integer X, Integer Y,
                      bool TabHostTakesForm, bool ConjoinHostDocks);

// Public routines on hosts.
// Form2 joins Form1 on its top side in a new conjoin host, docked into
// DockSite (null: floating).
TKxDockConjoinHostForm* ManualConjoinDock(TWinControl* DockSite, TForm* Form1, TForm* Form2);
// Form1 and Form2 become the pages of a new tab host, docked into DockSite.
TKxDockTabHostForm* ManualTabDock(TWinControl* DockSite, TForm* Form1, TForm* Form2);
// AForm becomes the next page of TabHost.
void ManualTabDockAddPage(TKxDockTabHostForm* TabHost, TForm* AForm);
// Frees every host whose dockable control holds no form.
void FreeAllDockableForm();
void SetConjoinDockHostBorderStyle(TFormBorderStyle Value);
void SetTabDockHostBorderStyle(TFormBorderStyle Value);
void SetDockPageControlHotTrack(bool Value);
void SetDockPageControlPopupMenu(TPopupMenu* Value);
TFormBorderStyle ConjoinDockHostBorderStyle();
TFormBorderStyle TabDockHostBorderStyle();

}  // namespace kx
