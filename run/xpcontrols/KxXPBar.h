// The collapsible task-pane bar: a gradient header with caption, icon and
// roll button over a list of one-line items (caption, image, action). A
// header click rolls the list open or closed on a worker thread that hands
// every step to the GUI thread.
#pragma once

#include <memory>
#include <vector>

#include "KxXPCore.h"
#include "gfx/ImgList.h"
#include "vcl/ActnList.h"

namespace kx {
using namespace vcl;

enum TKxXPBarRollDirection { rdExpand, rdCollapse };
VCL_DECLARE_ENUM(TKxXPBarRollDirection)
enum TKxXPBarRollMode { rmFixed, rmShrink };
VCL_DECLARE_ENUM(TKxXPBarRollMode)
enum TKxXPBarHitTest { htNone, htHeader, htRollButton };
VCL_DECLARE_ENUM(TKxXPBarHitTest)
using TKxXPBarRollDelay = Integer;  // 1..200 ms between steps
using TKxXPBarRollStep = Integer;   // 1..50 pixels a step

// Forward declarations let the event signatures and pointer members below name these types early.
// TKxXPFadeThread stays incomplete throughout this header, so code that deletes one needs its full
// definition.
class TKxXPBarItem;
class TKxXPCustomWinXPBar;
class TKxXPFadeThread;

using TKxXPBarOnCanChangeEvent = TEvent<void(TObject* Sender, TKxXPBarItem* Item, bool& AllowChange)>;
using TKxXPBarOnCollapsedChangeEvent = TEvent<void(TObject* Sender, bool Collapsing)>;
using TKxXPBarOnDrawItemEvent = TEvent<void(TObject* Sender, TCanvas* ACanvas, TRect Rect, TKxXPDrawState State,
                                            TKxXPBarItem* Item, TBitmap* Bitmap)>;
using TKxXPBarOwnerDrawEvent = TEvent<void(TObject* Sender, TCanvas* ACanvas, TRect& ARect)>;
using TKxXPBarOnItemClickEvent = TEvent<void(TObject* Sender, TKxXPBarItem* Item)>;

// Window messages of the bar.
constexpr UINT WM_XPBARAFTERCOLLAPSE = WM_USER + 303;  // 1327
// Values from WM_USER (1024) up are private to a window class, so a descendant of the bar must not
// reuse 1327 or 1328 for messages of its own.
constexpr UINT WM_XPBARAFTEREXPAND = WM_USER + 304;    // 1328

// Carries property changes from an action to one bar item. By VCL convention each Set method
// passes its value on only while the matching Is...Linked test holds, so a property the item has
// overridden is left alone.
class TKxXPBarItemActionLink : public TActionLink {
  VCL_DECLARE_CLASS(TKxXPBarItemActionLink, TActionLink)
 public:
  // The client arrives as a plain TObject but is kept as a TKxXPBarItem pointer, so the argument
  // has to be a bar item.
  explicit TKxXPBarItemActionLink(TObject* AClient);
  bool IsCaptionLinked() override;
  bool IsCheckedLinked() override;
  bool IsEnabledLinked() override;
  bool IsHintLinked() override;
  bool IsImageIndexLinked() override;
  bool IsVisibleLinked() override;
  bool IsOnExecuteLinked() override;
  // Introduced here as a new virtual, unlike the overriding tests above it, whereas SetAutoCheck
  // does override a base method.
  virtual bool IsAutoCheckLinked();
  void SetAutoCheck(bool Value) override;
  void SetCaption(const String& Value) override;
  void SetChecked(bool Value) override;
  void SetEnabled(bool Value) override;
  void SetHint(const String& Value) override;
  void SetImageIndex(Integer Value) override;
  void SetVisible(bool Value) override;
  // Lets the action build the hint; with shortcuts shown in hints, the
  // action's shortcut is added.
  virtual bool DoShowHint(String& HintStr);

 protected:
  TCustomAction* Custom() const;
  // Back pointer, not ownership: the item owns this link through its FActionLink.
  TKxXPBarItem* FClient;
};

class TKxXPBarItem : public TCollectionItem {
  VCL_DECLARE_CLASS(TKxXPBarItem, TCollectionItem)
 public:
  explicit TKxXPBarItem(TCollection* Collection);
  ~TKxXPBarItem() override;
  void Assign(TPersistent* Source) override;
  String GetDisplayName() const override;
  TKxXPCustomWinXPBar* Bar() const { return FBar; }

  TBasicAction* GetAction() const;
  void SetAction(TBasicAction* Value);
  bool GetAutoCheck() const { return FAutoCheck; }
  // Only stores the flag; neither the bar nor the action link is told. SetHint and SetTag work the
  // same way.
  void SetAutoCheck(bool V) { FAutoCheck = V; }
  String GetCaption() const { return FCaption; }
  void SetCaption(const String& V);
  bool GetChecked() const { return FChecked; }
  void SetChecked(bool V);
  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool V);
  Integer GetGroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(Integer V);
  String GetHint() const { return FHint; }
  void SetHint(const String& V) { FHint = V; }
  Integer GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer V);
  // The item's own list only, null by default. Code that draws needs GetImages, which applies the
  // fallbacks.
  TCustomImageList* GetImageList() const { return FImageList; }
  void SetImageList(TCustomImageList* V);
  String GetName() const { return FName; }
  // Refused (the name stays) when another item of the collection has it.
  void SetName(const String& V);
  Integer GetTag() const { return FTag; }
  void SetTag(Integer V) { FTag = V; }
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool V);
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  void* UserData = nullptr;
  TObject* UserObject = nullptr;

  // Null until a link has been created, so test the result before using it. The item keeps
  // ownership.
  TKxXPBarItemActionLink* ActionLink() const { return FActionLink.get(); }
  // The item's images: its own list, else its action list's, else the bar's.
  TCustomImageList* GetImages() const;
  virtual void DrawItem(TKxXPCustomWinXPBar* ABar, TCanvas* ACanvas, TRect ARect, TKxXPDrawState State,
                        bool ShowItemFrame, TBitmap* Bitmap);
  // A collection item is not a component and gets no free notifications itself, so its owner has
  // to forward them here. Without that, FImageList could keep pointing at a destroyed list.
  virtual void Notification(TComponent* AComponent);
  // By VCL convention, CheckDefaults true means that only properties still at their default values
  // are taken from the action, while false overwrites them all.
  virtual void ActionChange(TObject* Sender, bool CheckDefaults);

  // The Is...Stored functions follow the VCL streaming convention: a property whose function
  // returns false is not written to the form file.
  bool IsAutoCheckStored() const;
  bool IsCaptionStored() const;
  bool IsCheckedStored() const;
  bool IsEnabledStored() const;
  bool IsHintStored() const;
  bool IsImageIndexStored() const;
  bool IsVisibleStored() const;
  bool IsOnClickStored() const;
  // Reads the same public OnClick member that SetOnClick writes, so going through the accessor or
  // the field makes no difference. OnDblClick is paired the same way.
  TNotifyEvent GetOnClick() const { return OnClick; }
  void SetOnClick(const TNotifyEvent& V) { OnClick = V; }
  TNotifyEvent GetOnDblClick() const { return OnDblClick; }
  void SetOnDblClick(const TNotifyEvent& V) { OnDblClick = V; }

 protected:
  // Lets a descendant supply its own link class. Because FActionLink is typed, the class returned
  // must be TKxXPBarItemActionLink or derive from it.
  virtual TClass GetActionLinkClass() const;

 private:
  friend class TKxXPBarItems;
  void DoActionChange(TObject* Sender);
  void UncheckSiblings();
  void BarRedraw();
  // Not owned: the bar owns the collection that holds this item. It starts out null.
  TKxXPCustomWinXPBar* FBar = nullptr;
  std::unique_ptr<TKxXPBarItemActionLink> FActionLink;
  bool FAutoCheck = false;
  String FCaption;
  bool FChecked = false;
  bool FEnabled = true;
  Integer FGroupIndex = 0;
  String FHint;
  Integer FImageIndex = -1;
  // Not owned; the list belongs to whoever created it.
  TCustomImageList* FImageList = nullptr;
  String FName;
  Integer FTag = 0;
  bool FVisible = true;
};

class TKxXPBarItems : public TOwnedCollection {
  VCL_DECLARE_CLASS(TKxXPBarItems, TOwnedCollection)
 public:
  explicit TKxXPBarItems(TKxXPCustomWinXPBar* ABar);
  TKxXPBarItem* Add();
  TKxXPBarItem* Add(TBasicAction* Action);
  // Overloads are chosen by static type. An action held in a TObject variable lands here as a data
  // object, while one typed as TBasicAction or a descendant takes the action overload. A bare
  // nullptr is ambiguous and does not compile. The Insert overloads behave alike.
  TKxXPBarItem* Add(TObject* DataObject);
  TKxXPBarItem* Insert(Integer Index);
  TKxXPBarItem* Insert(Integer Index, TBasicAction* Action);
  TKxXPBarItem* Insert(Integer Index, TObject* DataObject);
  TKxXPBarItem* Items(Integer Index) const;
  TKxXPBarItem* Find(const String& AName) const;
  TKxXPBarItem* Find(TBasicAction* Action) const;
  TKxXPBarItem* Find(TObject* DataObject) const;
  TKxXPCustomWinXPBar* Bar() const { return FBar; }

 protected:
  // In the VCL, a null Item means that the collection as a whole changed, and a non-null one that
  // just this item did.
  void Update(TCollectionItem* Item) override;
  // Runs as items join or leave. The bar's visible list stores raw item pointers, so an item has
  // to be out of that list before it is freed.
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override;

 private:
  TKxXPCustomWinXPBar* FBar;
};

// The bar's visible items in collection order.
class TKxXPBarVisibleItems {
 public:
  explicit TKxXPBarVisibleItems(TKxXPCustomWinXPBar* ABar) : FBar(ABar) {}
  // Index counts visible items only and differs from the collection index. With items A, B and C
  // where B is hidden, index 1 here is C, but TKxXPBarItems gives B for index 1.
  TKxXPBarItem* Items(Integer Index) const;
  Integer Count() const { return Integer(FItems.size()); }
  bool Exists(TKxXPBarItem* Item) const;
  void Add(TKxXPBarItem* Item);
  void Delete(TKxXPBarItem* Item);
  void Sort();

 private:
  TKxXPCustomWinXPBar* FBar;
  // Borrowed pointers; the items belong to the collection.
  std::vector<TKxXPBarItem*> FItems;
};

class TKxXPBarColors : public TPersistent {
  VCL_DECLARE_CLASS(TKxXPBarColors, TPersistent)
 public:
  TKxXPBarColors();
  // Copies every colour but BorderColor and BodyBorderColor.
  void Assign(TPersistent* Source) override;
// Generates a getter and setter per colour: KX_XPBAR_COLOR(BodyColor) yields GetBodyColor and
// SetBodyColor over FBodyColor. Setters go through Store, so a new colour needs just its field and
// one more use of the macro.
#define KX_XPBAR_COLOR(N) \
  TColor Get##N() const { return F##N; } \
  void Set##N(TColor V) { Store(F##N, V); }
  KX_XPBAR_COLOR(BorderColor) KX_XPBAR_COLOR(CheckedColor) KX_XPBAR_COLOR(FocusedColor)
  KX_XPBAR_COLOR(CheckedFrameColor) KX_XPBAR_COLOR(FocusedFrameColor) KX_XPBAR_COLOR(BodyColor)
  KX_XPBAR_COLOR(BodyBorderColor) KX_XPBAR_COLOR(GradientFrom) KX_XPBAR_COLOR(GradientTo)
  KX_XPBAR_COLOR(SeparatorColor)
#undef KX_XPBAR_COLOR
  TNotifyEvent OnChange;

 private:
  // The field is written before OnChange fires, so a handler already reads the new colour. Storing
  // an equal value returns early: setting BodyColor to its default 0xF7DFD6 on a fresh object
  // raises no event.
  void Store(TColor& Field, TColor V) {
    if (Field == V) return;
    Field = V;
    if (OnChange) OnChange(this);
  }
  // TColor literals are in blue, green, red order: 0xF7DFD6 is red D6, green DF, blue F7, a light
  // blue. clHighlight and clHotLight are system colour codes rather than RGB values, so convert
  // them with ColorToRGB before doing channel arithmetic.
  TColor FBorderColor = clWhite, FCheckedColor = TColor(0xD9C1BB), FFocusedColor = TColor(0xD8ACB0),
         FCheckedFrameColor = clHighlight, FFocusedFrameColor = clHotLight, FBodyColor = TColor(0xF7DFD6),
         FBodyBorderColor = TColor(0xF7DFD6), FGradientFrom = clWhite, FGradientTo = TColor(0xF7D7C6),
         FSeparatorColor = TColor(0xF7D7C6);
};

class TKxXPCustomWinXPBar : public TKxXPCustomControl {
  VCL_DECLARE_CLASS(TKxXPCustomWinXPBar, TKxXPCustomControl)
 public:
  explicit TKxXPCustomWinXPBar(TComponent* AOwner);
  // Has to be defined where TKxXPFadeThread is complete, because FRollThread deletes one. The
  // thread calls back into the bar, so it must have ended before the members it reaches are
  // destroyed. Members left to automatic destruction go in reverse order of declaration,
  // FVisibleItems before FItems.
  ~TKxXPCustomWinXPBar() override;

  void WndProc(TMessage& Message) override;
  void Click() override;
  void DblClick() override;
  void EndUpdate() override;
  void InitiateAction() override;

  // Still the old state while a roll runs. After a click on an open bar this stays false until the
  // roll ends, while CollapseTarget already returns true.
  bool GetCollapsed() const { return FCollapsed; }
  // At run time a change starts a roll (Collapsed follows at its end); a
  // request while a roll runs turns that roll round instead of starting
  // another.
  void SetCollapsed(bool Value);
  // True while a roll thread steps the bar.
  bool RollRunning() const;
  // The state the bar is heading for: the running roll's, else Collapsed.
  bool CollapseTarget() const;
  TKxXPBarColors* GetColors() const { return FColors.get(); }
  // Copies the values and leaves V with the caller. BorderColor and BodyBorderColor keep their
  // present values, since Assign skips them.
  void SetColors(TKxXPBarColors* V) { FColors->Assign(V); }
  TKxXPBarItems* GetItems() const { return FItems.get(); }
  // Copies the items. In the VCL, assigning a collection clears the target first, so item pointers
  // obtained earlier become invalid.
  void SetItems(TKxXPBarItems* V) { FItems->Assign(V); }
  TCustomImageList* GetRollImages() const { return FRollImages; }
  void SetRollImages(TCustomImageList* V);
  TFont* GetHeaderFont() const { return FHeaderFont.get(); }
  void SetHeaderFont(TFont* V);
  bool GetGrouped() const { return FGrouped; }
  void SetGrouped(bool V);
  Integer GetHeaderHeight() const { return FHeaderHeight; }
  void SetHeaderHeight(Integer V);
  bool GetHeaderRounded() const { return FHeaderRounded; }
  void SetHeaderRounded(bool V);
  bool GetHotTrack() const { return FHotTrack; }
  void SetHotTrack(bool V);
  TColor GetHotTrackColor() const { return FHotTrackColor; }
  void SetHotTrackColor(TColor V);
  bool GetOwnerDraw() const { return FOwnerDraw; }
  void SetOwnerDraw(bool V);
  TIcon* GetIcon() const { return FIcon.get(); }
  void SetIcon(TIcon* V);
  TCustomImageList* GetImageList() const { return FImageList; }
  void SetImageList(TCustomImageList* V);
  Integer GetItemHeight() const { return FItemHeight; }
  void SetItemHeight(Integer V);
  TKxXPBarRollDelay GetRollDelay() const { return FRollDelay; }
  // TKxXPBarRollDelay is a plain Integer alias, so the compiler does not enforce its 1..200 range.
  // The same holds for the roll step and its 1..50.
  void SetRollDelay(TKxXPBarRollDelay V);
  TKxXPBarRollMode GetRollMode() const { return FRollMode; }
  void SetRollMode(TKxXPBarRollMode V) { FRollMode = V; }
  TKxXPBarRollStep GetRollStep() const { return FRollStep; }
  void SetRollStep(TKxXPBarRollStep V);
  bool GetShowLinkCursor() const { return FShowLinkCursor; }
  void SetShowLinkCursor(bool V) { FShowLinkCursor = V; }
  bool GetShowRollButton() const { return FShowRollButton; }
  void SetShowRollButton(bool V);
  bool GetShowItemFrame() const { return FShowItemFrame; }
  // Only stores the flag and requests no repaint, so a change shows when the bar is next painted.
  // SetRoundedItemFrame does the same.
  void SetShowItemFrame(bool V) { FShowItemFrame = V; }
  Integer GetRoundedItemFrame() const { return FRoundedItemFrame; }
  void SetRoundedItemFrame(Integer V) { FRoundedItemFrame = V; }
  Integer GetTopSpace() const { return FTopSpace; }
  void SetTopSpace(Integer V);
  Integer GetRollOffset() const { return FRollOffset; }
  void SetRollOffset(Integer V);
  bool Rolling() const { return FRolling; }
  TKxXPBarHitTest HitTest() const { return FHitTest; }
  Integer HoverIndex() const { return FHoverIndex; }
  // The const reference keeps callers from adding, deleting or sorting, though the items it
  // returns can still be modified. It is valid only as long as the bar.
  const TKxXPBarVisibleItems& VisibleItems() const { return *FVisibleItems; }
  bool IsFontStored() const;

  void ResizeToMaxHeight();
  void SortVisibleItems(bool Redraw);
  void GroupMessage();
  TKxXPBarHitTest GetHitTestAt(Integer X, Integer Y);
  TRect GetHitTestRect(TKxXPBarHitTest Test);
  Integer GetItemAt(Integer X, Integer Y);
  Integer GetRollHeight() const;
  Integer GetRollWidth() const;
  // Lets a descendant choose the collection class, which must derive from TKxXPBarItems to fit
  // FItems. A call made from this class's constructor would reach this version, not a descendant's
  // override.
  virtual TClass GetBarItemsClass() const;
  virtual void GetItemRect(Integer Index, TRect& Rect);
  virtual void DoDrawItem(Integer Index, TKxXPDrawState State);
  virtual void ItemVisibilityChanged(TKxXPBarItem* Item);

  TKxXPBarOnCollapsedChangeEvent AfterCollapsedChange, BeforeCollapsedChange, OnCollapsedChange;
  TKxXPBarOnCanChangeEvent OnCanChange;
  TKxXPBarOnDrawItemEvent OnDrawItem;
  TKxXPBarOwnerDrawEvent OnDrawBackground, OnDrawHeader;
  TKxXPBarOnItemClickEvent OnItemClick;

 protected:
  // The roll thread needs friendship to reach the protected step methods below.
  friend class TKxXPFadeThread;
  friend class TKxXPBarItem;
  friend class TKxXPBarItems;
  // FImageList and FRollImages are borrowed pointers. opRemove is the cue to drop them before they
  // dangle, and also to tell the items, which are not components.
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void AdjustClientRect(TRect& Rect) override;
  void Paint() override;
  bool DialogChar(TMessage& Message) override;
  void HookMouseDown() override;
  void HookMouseEnter() override;
  void HookMouseLeave() override;
  void HookMouseMove(Integer X, Integer Y) override;
  void HookParentFontChanged() override;
  void HookResized() override;
  void FontChange(TObject* Sender);
  void DoColorsChange(TObject* Sender);
  void WMAfterXPBarCollapse(TMessage& Message);
  void WMAfterXPBarExpand(TMessage& Message);
  // Roll steps, run in the GUI thread for the roll thread.
  void DoWinXPBarSetRollOffset(Integer Offset);
  void DoWinXPBarInternalRedraw();

 private:
  void StartRoll(TKxXPBarRollDirection Direction);
  // FRollThread holds one thread at a time, and storing another deletes the previous object, so
  // that thread must be finished by then.
  void ReapRollThread();
  void ImageListChange(TObject* Sender);
  bool HintShow(THintInfo& HintInfo) override;
  void RedrawItem(Integer Index);

  bool FCollapsed = false;
  std::unique_ptr<TKxXPBarColors> FColors;
  std::unique_ptr<TKxXPBarItems> FItems;
  std::unique_ptr<TKxXPBarVisibleItems> FVisibleItems;
  TCustomImageList* FRollImages = nullptr;
  TCustomImageList* FImageList = nullptr;
  std::unique_ptr<TFont> FHeaderFont;
  bool FGrouped = false;
  Integer FHeaderHeight = 28;
  bool FHeaderRounded = true;
  bool FHotTrack = true;
  // Blue comes first here as well: red 35, green 7C, blue FF.
  TColor FHotTrackColor = TColor(0xFF7C35);
  bool FOwnerDraw = false;
  std::unique_ptr<TIcon> FIcon;
  Integer FItemHeight = 20;
  TKxXPBarRollDelay FRollDelay = 25;
  TKxXPBarRollMode FRollMode = rmShrink;
  // With the default step of 3 pixels and delay of 25 ms, a roll over 100 pixels takes about 34
  // steps, or roughly 850 ms plus drawing time.
  TKxXPBarRollStep FRollStep = 3;
  bool FShowLinkCursor = true;
  bool FShowRollButton = true;
  bool FShowItemFrame = false;
  Integer FRoundedItemFrame = 1;
  Integer FTopSpace = 5;
  Integer FRollOffset = 20;
  // A plain bool with no lock, so it should be touched in the GUI thread only.
  bool FRolling = false;
  TKxXPBarHitTest FHitTest = htNone;
  Integer FHoverIndex = -1;
  // Where the left button went down (htHeader also for the roll button).
  TKxXPBarHitTest FPressedHit = htNone;
  // Goes with FPressedHit, with -1 for no item. Click and DblClick receive no coordinates, so the
  // place of the press has to be remembered.
  Integer FPressedIndex = -1;
  // VCL hints separate short and long text with this character, so on its own it means two empty
  // halves, yet it differs from an empty string.
  String FSavedHint = "|";
  bool FFontLock = false;
  std::unique_ptr<TBitmap> FHeaderBitmap;
  // Null until a thread is stored, so check it before use.
  std::unique_ptr<TKxXPFadeThread> FRollThread;
  // A TChangeLink is registered with one image list at a time, hence one each for the item images
  // and the roll images. Destroying a link unregisters it from its list.
  std::unique_ptr<TChangeLink> FImageChangeLink, FRollChangeLink;
};

// The concrete control. It adds no behaviour and inherits the constructors, following the VCL
// habit of keeping the logic in a TCustom-style base from which other variants can derive.
class TKxXPBar : public TKxXPCustomWinXPBar {
  VCL_DECLARE_CLASS(TKxXPBar, TKxXPCustomWinXPBar)
 public:
  using TKxXPCustomWinXPBar::TKxXPCustomWinXPBar;
};

// Draws the octagon of a chamfered frame in AColor with the current brush.
void RoundedFrame(TCanvas* ACanvas, TRect ARect, TColor AColor, Integer R);

}  // namespace kx
