// The zone tree that lays out the forms docked in one dock site, the dock
// style options every tree follows, and the tree's stream format.
//
// A leaf zone holds one docked control; an inner zone splits its length
// among its children top to bottom (doHorizontal) or left to right
// (doVertical), with a splitter bar after every child but the last. Every
// position is a ZoneLimit: where the zone ends along its parent's axis, in
// the site's client coordinates; a zone begins where its closest visible
// previous sibling ends.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "KxComponentBase.h"
#include "KxDockGlobals.h"
#include "vcl/ComCtrls.Pages.h"

namespace kx {

class TKxDockTree;
class TKxDockObservableStyle;

constexpr Integer HT_DOCK_SPLITTER = 30;
constexpr Integer HT_DOCK_EXPAND = 31;
constexpr Integer TreeStreamEndFlag = -1;

enum TKxDockTreeScanKind { tskForward, tskMiddle, tskBackward };
enum TKxDockTreeScanPriority { tspSibling, tspChild };
enum TKxDockGrabbersPosition { gpTop, gpBottom, gpLeft, gpRight };

class TKxDockZone;
using TKxDockForEachZoneProc = void (TKxDockTree::*)(TKxDockZone* Zone);
// The zone class a tree makes its zones with.
using TKxDockZoneClass = TKxDockZone* (*)(TKxDockTree* Tree);
template <class Z>
TKxDockZone* KxMakeZone(TKxDockTree* Tree) {
  return new Z(Tree);
}

// Orientation and insert-after tables indexed by TAlign.
extern const TDockOrientation KxDockAlignOrientation[7];
extern const bool KxDockAlignInsertAfter[7];

class TKxDockZone : public TObject {
  VCL_DECLARE_CLASS(TKxDockZone, TObject)
 public:
  explicit TKxDockZone(TKxDockTree* ATree);
  ~TKxDockZone() override = default;

  TControl* ChildControl = nullptr;
  TKxDockZone* ChildZones = nullptr;
  TKxDockZone* NextSibling = nullptr;
  TDockOrientation Orientation = doNoOrient;
  TKxDockZone* ParentZone = nullptr;
  TKxDockZone* PrevSibling = nullptr;
  TKxDockTree* Tree;
  Integer ZoneLimit = 0;
  Integer VisibleSize = 0;
  bool ControlVisibled = true;
  bool IsInside = true;

  bool GetVisibled() const { return FVisibled; }
  void SetVisibled(bool Value);

  // Counts and neighbours (all computed).
  Integer ChildCount() const;
  Integer VisibleChildCount() const;
  Integer ChildTotal() const;
  Integer VisibleChildTotal() const;
  Integer NextSiblingCount() const;
  Integer PrevSiblingCount() const;
  Integer VisibleNextSiblingCount() const;
  Integer VisiblePrevSiblingCount() const;
  Integer VisibleNextSiblingTotal() const;
  TKxDockZone* FirstSibling();
  TKxDockZone* LastSibling();
  TKxDockZone* FirstChild() const { return ChildZones; }
  TKxDockZone* LastChild() const;
  TKxDockZone* AfterClosestVisibleZone() const;
  TKxDockZone* BeforeClosestVisibleZone() const;
  TKxDockZone* FirstVisibleChildZone() const;
  // The last child of the visible run that starts at the first child.
  TKxDockZone* LastVisibleChildZone() const;
  String GetControlName() const;

  // Geometry in the site's client coordinates.
  Integer TopLeft(TDockOrientation O) const;
  Integer HeightWidth(TDockOrientation O) const;
  Integer LimitBegin() const;
  Integer LimitSize() const;
  TRect ZoneRect() const;

  virtual void AdjustZoneLimit(Integer Value);
  virtual void LButtonDblClkMethod();
  virtual Integer GetSplitterLimit(bool IsMin);
  virtual void DoGetSplitterLimit(TDockOrientation Orient, bool IsMin, Integer& LimitResult);
  virtual void DoCustomSetControlName() {}
  virtual void SetChildControlVisible(TControl* Client, bool AVisible);
  virtual void Insert(Integer DockSize, bool Hide);
  virtual void Remove(Integer DockSize, bool Hide);
  virtual void InsertOrRemove(Integer DockSize, bool Insert, bool Hide) {}
  virtual void ResetChildren(TKxDockZone* Fresh);
  virtual void Update();
  virtual TRect GetFrameRect() const;
  virtual void SetZoneSize(Integer Size, bool Show) { InsertOrRemove(Size, Show, false); }
  // Resolves a stored control name through the dock site; false when no
  // control of that name exists.
  bool SetControlName(const String& Name);

 private:
  bool FVisibled = true;
};

// The link through which a tree (or any dock control) follows its style.
class TKxDockStyleLink : public TObject {
  VCL_DECLARE_CLASS(TKxDockStyleLink, TObject)
 public:
  ~TKxDockStyleLink() override;
  TKxDockObservableStyle* GetDockStyle() const { return FDockStyle; }
  void SetDockStyle(TKxDockObservableStyle* Value);
  void StyleChanged();
  TNotifyEvent OnStyleChanged;

 private:
  TKxDockObservableStyle* FDockStyle = nullptr;
};

class TKxDockBasicServerOption : public TPersistent {
  VCL_DECLARE_CLASS(TKxDockBasicServerOption, TPersistent)
 public:
  explicit TKxDockBasicServerOption(TKxDockObservableStyle* ADockStyle) : FDockStyle(ADockStyle) {}
  void Assign(TPersistent* Source) override;
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  virtual void Changed();
  TKxDockObservableStyle* DockStyle() const { return FDockStyle; }

 protected:
  // Runs Work inside an update: its changes make one notification at most.
  void InUpdate(const std::function<void()>& Work);

 private:
  TKxDockObservableStyle* FDockStyle;
  Integer FUpdateCount = 0;
  bool FChangePending = false;
};

class TKxDockBasicConjoinServerOption : public TKxDockBasicServerOption {
  VCL_DECLARE_CLASS(TKxDockBasicConjoinServerOption, TKxDockBasicServerOption)
 public:
  using TKxDockBasicServerOption::TKxDockBasicServerOption;
  void Assign(TPersistent* Source) override;
  Integer GetGrabbersSize() const { return FGrabbersSize; }
  void SetGrabbersSize(Integer Value);
  Integer GetSplitterWidth() const { return FSplitterWidth; }
  void SetDockSplitterWidth(Integer Value);

 private:
  Integer FGrabbersSize = 12;
  Integer FSplitterWidth = 4;
};

class TKxDockBasicTabServerOption : public TKxDockBasicServerOption {
  VCL_DECLARE_CLASS(TKxDockBasicTabServerOption, TKxDockBasicServerOption)
 public:
  using TKxDockBasicServerOption::TKxDockBasicServerOption;
  void Assign(TPersistent* Source) override;
  TTabPosition GetTabPosition() const { return FTabPosition; }
  virtual void SetTabPosition(TTabPosition Value);
  bool GetHotTrack() const { return FHotTrack; }
  virtual void SetHotTrack(bool Value);

 private:
  TTabPosition FTabPosition = tpTop;
  bool FHotTrack = false;
};

using TKxDockOptionFactory = TKxDockBasicServerOption* (*)(TKxDockObservableStyle* Style);

class TKxDockObservableStyle : public TKxComponent {
  VCL_DECLARE_CLASS(TKxDockObservableStyle, TKxComponent)
 public:
  explicit TKxDockObservableStyle(TComponent* AOwner);
  ~TKxDockObservableStyle() override;
  void AfterConstruction() override;
  virtual void CreateServerOption();
  virtual void FreeServerOption();
  void AddLink(TKxDockStyleLink* Link) { FLinks.push_back(Link); }
  void RemoveLink(TKxDockStyleLink* Link);
  Integer LinkCount() const { return Integer(FLinks.size()); }
  void Changed() { SendStyleEvent(); }
  void SendStyleEvent();
  // The options are made on first use when AfterConstruction has not made
  // them yet, so a style made with a bare new has them too.
  TKxDockBasicConjoinServerOption* ConjoinServerOption() const {
    if (!FConjoinServerOption) const_cast<TKxDockObservableStyle*>(this)->CreateServerOption();
    return FConjoinServerOption;
  }
  TKxDockBasicTabServerOption* TabServerOption() const {
    if (!FTabServerOption) const_cast<TKxDockObservableStyle*>(this)->CreateServerOption();
    return FTabServerOption;
  }
  void SetConjoinServerOption(TKxDockBasicConjoinServerOption* Value);
  void SetTabServerOption(TKxDockBasicTabServerOption* Value);

 protected:
  // Style constructors replace these before the options are made.
  TKxDockOptionFactory ConjoinServerOptionClass;
  TKxDockOptionFactory TabServerOptionClass;

 private:
  TKxDockBasicConjoinServerOption* FConjoinServerOption = nullptr;
  TKxDockBasicTabServerOption* FTabServerOption = nullptr;
  std::vector<TKxDockStyleLink*> FLinks;
};

// The dock-manager interface of the framework's dock sites.
class IKxDockManager : public IDockManager {
 public:
  static const TGUID IID;
  virtual TControl* GetActiveControl() = 0;
  virtual void SetActiveControl(TControl* Value) = 0;
  virtual Integer GetGrabberSize() = 0;
  virtual void SetGrabberSize(Integer Value) = 0;
  virtual Integer GetDockSplitterWidth() = 0;
  virtual void SetDockSplitterWidth(Integer Value) = 0;
  virtual Integer GetBorderWidth() = 0;
  virtual void SetBorderWidth(Integer Value) = 0;
  virtual TRect GetDockRect() = 0;
  virtual void SetDockRect(const TRect& Value) = 0;
  virtual Integer GetDockSiteSize() = 0;
  virtual void SetDockSiteSize(Integer Value) = 0;
  virtual Integer GetMinSize() = 0;
  virtual void BeginResizeDockSite() = 0;
  virtual void EndResizeDockSite() = 0;
  virtual TControl* GetDockEdge(const TRect& DockRect, const TPoint& MousePos, TAlign& DropAlign,
                                TControl* Control) = 0;
  virtual Integer GetHTFlag(const TPoint& MousePos) = 0;
  virtual void GetSiteInfo(TControl* Client, TRect& InfluenceRect, TPoint MousePos, bool& CanDock) = 0;
  virtual void ShowControl(TControl* Control) = 0;
  virtual void HideControl(TControl* Control) = 0;
  virtual void ShowAllControl() = 0;
  virtual void HideAllControl() = 0;
  virtual void ShowSingleControl(TControl* Control) = 0;
  virtual void HideSingleControl(TControl* Control) = 0;
  virtual void ReplaceZoneChild(TControl* OldControl, TControl* NewControl) = 0;
  virtual bool HasZoneWithControl(TControl* Control) = 0;
  virtual Integer GetDockClientLimit(TDockOrientation Orient, bool IsMin) = 0;
  virtual TRect GetFrameRect(TControl* Control) = 0;
  virtual TRect GetFrameRectEx(TControl* Control) = 0;
  virtual void ControlQuery(TWinControl* DockSite, TList* List) = 0;

 protected:
  ~IKxDockManager() = default;
};

class TKxDockTree : public TObject, public IKxDockManager {
  VCL_DECLARE_CLASS(TKxDockTree, TObject)
 public:
  TKxDockTree(TWinControl* ADockSite, TKxDockZoneClass ADockZoneClass, TKxDockObservableStyle* ADockStyle);
  ~TKxDockTree() override;
  void AfterConstruction() override;

  // IInterface: the site holds the tree as a counted reference.
  HRESULT QueryInterface(const TGUID& IID, void** Obj) override;
  Integer AddRef() override { return ++FRefCount; }
  Integer Release() override;

  // IDockManager
  void BeginUpdate() override { ++FUpdateCount; }
  void EndUpdate() override;
  void GetControlBounds(TControl* Control, TRect& CtlBounds) override;
  void InsertControl(TControl* Control, TAlign InsertAt, TControl* DropCtl) override;
  void LoadFromStream(TStream* Stream) override;
  // Reads the stream as LoadFromStream does and raises where it would,
  // leaving the tree as it is.
  void CheckStream(TStream* Stream);
  void PaintSite(HDC DC) override;
  void PositionDockRect(TControl* Client, TControl* DropCtl, TAlign DropAlign, TRect& DockRect) override;
  void RemoveControl(TControl* Control) override;
  void ResetBounds(bool Force) override;
  void SaveToStream(TStream* Stream) override;
  void SetReplacingControl(TControl* Control) override;

  // IKxDockManager
  TControl* GetActiveControl() override;
  void SetActiveControl(TControl*) override {}
  Integer GetGrabberSize() override { return FGrabberSize; }
  void SetGrabberSize(Integer Value) override;
  Integer GetDockSplitterWidth() override { return FDockSplitterWidth; }
  void SetDockSplitterWidth(Integer Value) override;
  Integer GetBorderWidth() override { return FBorderWidth; }
  void SetBorderWidth(Integer Value) override;
  TRect GetDockRect() override { return FDockRect; }
  void SetDockRect(const TRect& Value) override { FDockRect = Value; }
  Integer GetDockSiteSize() override;
  void SetDockSiteSize(Integer Value) override;
  Integer GetMinSize() override { return FMinSize; }
  void BeginResizeDockSite() override { ++FResizeCount; }
  void EndResizeDockSite() override { FResizeCount = std::max(0, FResizeCount - 1); }
  TControl* GetDockEdge(const TRect& DockRect, const TPoint& MousePos, TAlign& DropAlign, TControl* Control) override;
  Integer GetHTFlag(const TPoint& MousePos) override;
  void GetSiteInfo(TControl* Client, TRect& InfluenceRect, TPoint MousePos, bool& CanDock) override;
  void ShowControl(TControl* Control) override;
  void HideControl(TControl* Control) override;
  void ShowAllControl() override;
  void HideAllControl() override;
  void ShowSingleControl(TControl* Control) override;
  void HideSingleControl(TControl* Control) override;
  void ReplaceZoneChild(TControl* OldControl, TControl* NewControl) override;
  bool HasZoneWithControl(TControl* Control) override { return FindControlZone(Control, true) != nullptr; }
  Integer GetDockClientLimit(TDockOrientation Orient, bool IsMin) override;
  TRect GetFrameRect(TControl* Control) override;
  TRect GetFrameRectEx(TControl* Control) override;
  void ControlQuery(TWinControl* DockSite, TList* List) override;

  // Structure and layout.
  TWinControl* DockSite() const { return FDockSite; }
  TKxDockZone* TopZone() const { return FTopZone; }
  void SetTopZone(TKxDockZone* Value) { FTopZone = Value; }
  Integer TopXYLimit() const { return FTopXYLimit; }
  void SetTopXYLimit(Integer Value) { FTopXYLimit = Value; }
  Integer UpdateCount() const { return FUpdateCount; }
  Integer Version() const { return FVersion; }
  void SetVersion(Integer Value) { FVersion = Value; }
  void SetMinSize(Integer Value) { FMinSize = Value; }
  TKxDockZoneClass DockZoneClass() const { return FDockZoneClass; }
  void SetDockZoneClass(TKxDockZoneClass Value) { FDockZoneClass = Value; }
  TKxDockZone* ReplacementZone() const { return FReplacementZone; }
  void SetReplacementZone(TKxDockZone* Z) { FReplacementZone = Z; }
  TKxDockObservableStyle* GetDockStyle() const { return FStyleLink->GetDockStyle(); }
  TKxDockStyleLink* StyleLink() const { return FStyleLink.get(); }
  TKxDockZone* SizingZone() const { return FSizingZone; }

  void UpdateAll();
  void UpdateChild(TKxDockZone* Zone);
  void UpdateZone(TKxDockZone* Zone);
  virtual TKxDockZone* FindControlZone(TControl* Control, bool WithHidden = false);
  virtual TKxDockZone* FindControlZoneAndLevel(TControl* Control, Integer& CtlLevel, bool WithHidden = false);
  virtual void ForEachAt(TKxDockZone* Zone, TKxDockForEachZoneProc Proc, TKxDockTreeScanKind ScanKind = tskForward,
                         TKxDockTreeScanPriority ScanPriority = tspSibling);
  virtual TAlign GetDockAlign(TControl* Client, TControl*& DropCtl);
  virtual void InsertNewParent(TKxDockZone* NewZone, TKxDockZone* SiblingZone, TDockOrientation ParentOrientation,
                               bool InsertLast, bool Update);
  virtual void InsertSibling(TKxDockZone* NewZone, TKxDockZone* SiblingZone, bool InsertLast, bool Update);
  virtual void PruneZone(TKxDockZone* Zone);
  virtual void RemoveZone(TKxDockZone* Zone, bool Hide = false);
  virtual void SetNewBounds(TKxDockZone* Zone);
  // One step of a scaling or shifting pass over the zones whose parent has
  // ShiftScaleOrientation; style trees stop or bound the pass.
  virtual void ScaleZone(TKxDockZone* Zone);
  virtual void ScaleChildZone(TKxDockZone* Zone);
  virtual void ScaleSiblingZone(TKxDockZone* Zone) { ScaleChildZone(Zone); }
  virtual void ShiftZone(TKxDockZone* Zone);
  // The settings of the pass those steps run in.
  TDockOrientation ShiftScaleOrientation() const { return FShiftScaleOrientation; }
  void SetShiftScaleOrientation(TDockOrientation O) { FShiftScaleOrientation = O; }
  double ScaleBy() const { return FScaleBy; }
  void SetScaleBy(double Value) { FScaleBy = Value; }
  Integer ShiftBy() const { return FShiftBy; }
  void SetShiftBy(Integer Value) { FShiftBy = Value; }
  Integer ParentLimit() const { return FParentLimit; }
  void SetParentLimit(Integer Value) { FParentLimit = Value; }
  // Above zero while the site is resized through its splitter.
  Integer ResizeCount() const { return FResizeCount; }
  Integer GetDockSiteSizeWithOrientation(TDockOrientation Orient);
  void SetDockSiteSizeWithOrientation(TDockOrientation Orient, Integer Value);
  virtual void ControlVisibilityChanged(TControl* Control, bool Visible);

  // Grabbers, splitters, painting and hit tests.
  virtual TKxDockGrabbersPosition GetDockGrabbersPosition();
  virtual void AdjustDockRect(TControl* Control, TRect& ARect);
  virtual TRect GetSplitterRect(TKxDockZone* Zone);
  virtual TControl* HitTest(const TPoint& MousePos, Integer& HTFlag);
  virtual TKxDockZone* InternalHitTest(const TPoint& MousePos, Integer& HTFlag);
  virtual TKxDockZone* DoFindZone(const TPoint& MousePos, Integer& HTFlag, TKxDockZone* Zone);
  virtual TKxDockZone* GetTopGrabbersHTFlag(const TPoint& MousePos, Integer& HTFlag, TKxDockZone* Zone);
  virtual TKxDockZone* GetLeftGrabbersHTFlag(const TPoint& MousePos, Integer& HTFlag, TKxDockZone* Zone);
  virtual TKxDockZone* GetBottomGrabbersHTFlag(const TPoint&, Integer&, TKxDockZone*) { return nullptr; }
  virtual TKxDockZone* GetRightGrabbersHTFlag(const TPoint&, Integer&, TKxDockZone*) { return nullptr; }
  virtual TKxDockZone* GetBorderHTFlag(const TPoint& MousePos, Integer& HTFlag, TKxDockZone* Zone);
  virtual void PaintDockSite();
  void DrawZone(TKxDockZone* Zone);
  virtual void DrawZoneGrabber(TKxDockZone* Zone);
  virtual void DrawZoneSplitter(TKxDockZone* Zone);
  virtual void DrawSplitterRect(const TRect& R);
  virtual void DrawDockGrabber(TControl* Control, const TRect& ARect);
  // The part of a grabber rectangle R that holds a caption; styles with
  // captions narrow it, this tree has none (an empty rectangle).
  virtual void GetCaptionRect(TRect& R) { R = TRect(); }
  void DrawCloseButton(TControl* Control, Integer X, Integer Y);
  TCanvas* Canvas() const { return FCanvas.get(); }
  bool GrabberShowLines = true;
  TColor GrabberBgColor = clBtnFace;
  TColor GrabberBottomEdgeColor = clBtnShadow;

  // The site's window procedure goes through the tree first.
  virtual void WindowProc(TMessage& Message);
  virtual bool DoLButtonDown(TMessage& Msg, TKxDockZone*& Zone, Integer& HTFlag);
  virtual void DoLButtonUp(TMessage& Msg, TKxDockZone*& Zone, Integer& HTFlag);
  virtual void DoLButtonDbClk(TMessage& Msg, TKxDockZone*& Zone, Integer& HTFlag);
  virtual void DoMouseMove(TMessage& Msg, TKxDockZone*& Zone, Integer& HTFlag);
  virtual void DoOtherButton(TMessage& Msg, TMouseButton Button, bool Down);
  virtual void DoSetCursor(TMessage& Msg);
  virtual void DoHintShow(TMessage& Msg);
  // The hint over a hit code the tree itself does not name.
  virtual void DoOtherHint(TKxDockZone*, Integer, String&) {}
  virtual void DoHideZoneChild(TKxDockZone* Zone);
  virtual void BeginDrag(TControl* Control, bool Immediate, Integer Threshold = -1);
  virtual void SplitterMouseDown(TKxDockZone* OnZone, const TPoint& MousePos);
  virtual void SplitterMouseUp();
  virtual void CalcSplitterPos();
  virtual void DrawSizeSplitter();
  virtual Integer GetSplitterLimit(TKxDockZone* AZone, bool IsCurrent);
  TPoint SizePos() const { return FSizePos; }
  void SetSizePos(const TPoint& P) { FSizePos = P; }

  // Stream records.
  virtual void DoSaveZone(TStream* Stream, TKxDockZone* Zone, Integer Level);
  virtual void CustomSaveZone(TStream* Stream, TKxDockZone* Zone);
  // Trees whose records start with a byte of their own name its largest
  // value here (a larger one marks the stream damaged); -1: no such byte.
  virtual Integer CustomZoneByteLimit() const { return -1; }
  // That byte, given to the zone made from the record.
  virtual void CustomLoadZone(TKxDockZone*, Byte) {}
  // Trees that store bytes of their own after each zone's record: how many,
  // the largest value byte K may have (a larger one refuses the stream),
  // and what to do with them once the zone has found its control.
  virtual Integer ZoneExtraSize() const { return 0; }
  virtual Byte ZoneExtraMax(Integer) const { return 255; }
  virtual void CustomLoadZoneExtra(TKxDockZone*, const std::vector<Byte>&) {}
  // Whether a stream may name forms kept outside the site (not docked in
  // it): only a site that keeps the zones of forms floated out of it (and
  // watches those forms) may hold one.
  bool KeepsOutsideForms() const;
  static void WriteControlName(TStream* Stream, const String& Name);

 protected:
  virtual void SyncWithStyle();
  void DockStyleChanged(TObject* Sender);
  TKxDockZone* NewZone() { return FDockZoneClass(this); }
  void InvalidateSite();

 private:
  struct TZoneRecord;
  void ReadRecords(TStream* Stream, std::vector<TZoneRecord>& Records);
  Integer ReadCheckedStream(TStream* Stream, std::vector<TZoneRecord>& Records);
  void BuildFromRecords(std::vector<TZoneRecord>& Records);
  void DoForEach(TKxDockZone* Zone, TKxDockForEachZoneProc Proc, TKxDockTreeScanKind Kind,
                 TKxDockTreeScanPriority Priority);
  void HideOrShow(TKxDockZone* Zone, bool Show, bool SetControl);
  void FinishVisibilityChange();
  void UnlinkZone(TKxDockZone* Zone);
  // Frees the zones below the top left without a form and without children
  // (with InnerOnly only those with an orientation); true when one went.
  bool DropEmptyZones(bool InnerOnly);

  std::atomic<Integer> FRefCount{0};
  TKxDockZoneClass FDockZoneClass;
  Integer FBorderWidth = 0;
  Integer FDockSplitterWidth = 4;
  TWinControl* FDockSite;
  TRect FOldRect;
  TRect FDockRect;
  TWndMethod FOldWndProc;
  bool FHooked = false;
  TKxDockZone* FReplacementZone = nullptr;
  Integer FResizeCount = 0;
  double FScaleBy = 1;
  TDockOrientation FShiftScaleOrientation = doNoOrient;
  Integer FShiftBy = 0;
  TPoint FSizePos;
  HDC FSizingDC = nullptr;
  TKxDockZone* FSizingZone = nullptr;
  TKxDockZone* FTopZone = nullptr;
  Integer FTopXYLimit = 0;
  Integer FUpdateCount = 0;
  Integer FVersion = 0x00040000;
  Integer FOldHTFlag = 0;
  Integer FParentLimit = 0;
  Integer FMinSize = 12;
  std::unique_ptr<TCanvas> FCanvas;
  std::unique_ptr<TKxDockStyleLink> FStyleLink;
  Integer FGrabberSize = 18;
  // The zone of the last grabber press, for a double click that follows.
  IKxDockClient* FPressedClient = nullptr;

  friend class TKxDockZone;
};

using TKxDockTreeClass = TKxDockTree* (*)(TWinControl* Site, TKxDockZoneClass ZoneClass,
                                          TKxDockObservableStyle* Style);
// The tree class T as a style's tree factory.
template <class T>
TKxDockTree* KxMakeTree(TWinControl* Site, TKxDockZoneClass Zone, TKxDockObservableStyle* Style) {
  auto* Tree = new T(Site, Zone, Style);
  Tree->AfterConstruction();
  return Tree;
}

}  // namespace kx
