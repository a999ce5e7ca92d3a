// The property inspector's model: items (the rows and their tree), the data
// objects that reach the values behind them, the registers that choose an
// item class for each value, and the unit services they share (the data
// register, the canvas-state stack, type information by name, the list of
// live inspectors).
#pragma once

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "Classes.h"
#include "KxExControls.h"
#include "KxListBox.h"
#include "vcl/StdCtrls.h"
#include "TypInfo.h"
#include "gfx/Graphics.h"

namespace kx {

VCL_DECLARE_EXCEPTION(EKxInspector, EQuillException)
VCL_DECLARE_EXCEPTION(EKxInspectorItem, EKxInspector)
VCL_DECLARE_EXCEPTION(EKxInspectorData, EKxInspector)
VCL_DECLARE_EXCEPTION(EKxInspectorReg, EKxInspector)

enum TInspectorItemFlag {
  iifReadonly, iifHidden, iifExpanded, iifVisible, iifQualifiedNames, iifAutoUpdate,
  iifMultiLine, iifValueList, iifAllowNonListValues, iifOwnerDrawListFixed,
  iifOwnerDrawListVariable, iifEditButton, iifEditFixed, iifOwnerDrawListMaxHeight
};
VCL_DECLARE_ENUM(TInspectorItemFlag)
using TInspectorItemFlags = Set<TInspectorItemFlag>;

enum TInspectorItemSortKind { iskNone, iskName, iskManual, iskCustom };
VCL_DECLARE_ENUM(TInspectorItemSortKind)

enum TInspectorPaintRect {
  iprItem, iprButtonArea, iprBtnSrcRect, iprBtnDstRect, iprNameArea, iprName, iprValueArea,
  iprValue, iprEditValue, iprEditButton, iprUser1, iprUser2, iprUser3, iprUser4, iprUser5, iprUser6
};
VCL_DECLARE_ENUM(TInspectorPaintRect)

// A row height rule: one of the named values below, or a pixel count.
using TItemRowSizing = Integer;
constexpr TItemRowSizing irsNoReSize = 0;
constexpr TItemRowSizing irsNameHeight = 0x10000000;
constexpr TItemRowSizing irsValueHeight = 0x20000000;
constexpr TItemRowSizing irsItemHeight = 0x40000000;
// The type of row-sizing properties: streams the named values by name.
PTypeInfo TypeInfoItemRowSizing();

class TKxCustomInspector;
class TKxCustomInspectorItem;
class TKxCustomInspectorData;
class TKxInspectorRegister;
class TKxCustomInspectorRegItem;
class TKxInspectorListBox;
class TKxInspectorPainter;
class TKxInspInstanceWatch;

using TKxInspectorItemInstances = std::vector<TKxCustomInspectorItem*>;
using TKxInspectorDataInstances = std::vector<TKxCustomInspectorData*>;
using TInspectorItemSortCompare = TEvent<Integer(TKxCustomInspectorItem* Item1, TKxCustomInspectorItem* Item2)>;
using TInspectorItemGetValueListEvent = TEvent<void(TKxCustomInspectorItem* Item, TStrings* Values)>;
using TInspectorDataEvent = TEvent<void(TObject* Sender, TKxCustomInspectorData* Data)>;
using TInspectorItemEvent = TEvent<void(TObject* Sender, TKxCustomInspectorItem* Item)>;
using TInspectorItemBeforeCreateEvent =
    TEvent<void(TObject* Sender, TKxCustomInspectorData* Data, TClass& ItemClass)>;

// ---------------------------------------------------------------------------
// Storage of rows and data objects
// ---------------------------------------------------------------------------
// Rows, data objects and their short lists come from the unit's pool of
// equal-sized slots carved out of larger blocks: freeing one only puts its
// slot back, and the blocks of a size go together once none of its slots is
// in use, so a clear of thousands of rows costs no heap call per row. Builds
// under the address sanitizer take each object from the heap on its own, so
// that a row used after it was freed is still caught.
void* InspectorPoolAllocate(size_t Size);
void InspectorPoolRelease(void* P, size_t Size) noexcept;

template <class T>
class TKxInspPoolAllocator {
 public:
  using value_type = T;
  TKxInspPoolAllocator() = default;
  template <class U>
  TKxInspPoolAllocator(const TKxInspPoolAllocator<U>&) {}
  T* allocate(size_t N) { return static_cast<T*>(InspectorPoolAllocate(N * sizeof(T))); }
  void deallocate(T* P, size_t N) noexcept { InspectorPoolRelease(P, N * sizeof(T)); }
  template <class U>
  bool operator==(const TKxInspPoolAllocator<U>&) const {
    return true;
  }
};
// The items of a row or of a data object, in pooled storage.
using TKxInspItemList = std::vector<TKxCustomInspectorItem*, TKxInspPoolAllocator<TKxCustomInspectorItem*>>;

// The rows of a data object: the first is held in place, as most data
// objects show one row, which then costs no storage of its own. Stays where
// it was made (never copied or moved).
class TKxInspItemRefs {
 public:
  using value_type = TKxCustomInspectorItem*;
  using iterator = value_type*;
  using const_iterator = const value_type*;
  using reverse_iterator = std::reverse_iterator<iterator>;
  TKxInspItemRefs() = default;
  TKxInspItemRefs(const TKxInspItemRefs&) = delete;
  TKxInspItemRefs& operator=(const TKxInspItemRefs&) = delete;
  ~TKxInspItemRefs() {
    if (FAt != &FOne) InspectorPoolRelease(FAt, FCap * sizeof(value_type));
  }
  bool empty() const { return FSize == 0; }
  size_t size() const { return FSize; }
  value_type& operator[](size_t I) { return FAt[I]; }
  value_type operator[](size_t I) const { return FAt[I]; }
  value_type& back() { return FAt[FSize - 1]; }
  void pop_back() { --FSize; }
  void push_back(value_type V) {
    if (FSize == FCap) Grow();
    FAt[FSize++] = V;
  }
  iterator erase(iterator It) {
    std::copy(It + 1, end(), It);
    --FSize;
    return It;
  }
  iterator begin() { return FAt; }
  iterator end() { return FAt + FSize; }
  const_iterator begin() const { return FAt; }
  const_iterator end() const { return FAt + FSize; }
  reverse_iterator rbegin() { return reverse_iterator(end()); }
  reverse_iterator rend() { return reverse_iterator(begin()); }

 private:
  void Grow() {
    const uint32_t N = 2 * FCap;
    auto* P = static_cast<value_type*>(InspectorPoolAllocate(N * sizeof(value_type)));
    std::copy(FAt, FAt + FSize, P);
    if (FAt != &FOne) InspectorPoolRelease(FAt, FCap * sizeof(value_type));
    FAt = P;
    FCap = N;
  }
  value_type FOne = nullptr;
  value_type* FAt = &FOne;
  uint32_t FSize = 0, FCap = 1;
};

// Class-wide allocation of a pooled class and its descendants (the size the
// deleting destructor passes is that of the object's own class).
#define KX_INSPECTOR_POOLED_STORAGE                                                        \
  static void* operator new(size_t Size) { return InspectorPoolAllocate(Size); }          \
  static void* operator new(size_t, void* Place) noexcept { return Place; }               \
  static void operator delete(void* P, size_t Size) noexcept { InspectorPoolRelease(P, Size); }

// An event member seldom given a handler: the handler is kept out of line,
// made when one is first set, so an object without one holds a null pointer
// (small to keep, nothing to destroy). Set, tested and read as the event
// type itself; a call runs on a copy, so a handler may set another handler
// (or none) while it runs.
template <class E>
class TKxRareEvent {
 public:
  TKxRareEvent() = default;
  TKxRareEvent(const TKxRareEvent& O) { *this = O.Get(); }
  TKxRareEvent& operator=(const TKxRareEvent& O) { return *this = O.Get(); }
  TKxRareEvent& operator=(const E& Value) {
    if (!Value)
      FEvent.reset();
    else if (FEvent)
      *FEvent = Value;
    else
      FEvent = std::make_unique<E>(Value);
    return *this;
  }
  TKxRareEvent& operator=(std::nullptr_t) {
    FEvent.reset();
    return *this;
  }
  template <class F, class = std::enable_if_t<std::is_constructible_v<E, F&&> &&
                                              !std::is_same_v<std::decay_t<F>, E> &&
                                              !std::is_same_v<std::decay_t<F>, TKxRareEvent> &&
                                              !std::is_same_v<std::decay_t<F>, std::nullptr_t>>>
  TKxRareEvent& operator=(F&& Fn) {
    return *this = E(std::forward<F>(Fn));
  }
  const E& Get() const {
    static const E None;
    return FEvent ? *FEvent : None;
  }
  operator const E&() const { return Get(); }
  explicit operator bool() const { return FEvent && bool(*FEvent); }
  bool Assigned() const { return bool(*this); }
  bool operator==(const E& O) const { return Get() == O; }
  bool operator!=(const E& O) const { return !(Get() == O); }
  bool operator==(std::nullptr_t) const { return !*this; }
  bool operator!=(std::nullptr_t) const { return bool(*this); }
  // Runs the handler (there must be one). No call operator: that would make
  // this a callable, which an event made from it would wrap.
  template <class... A>
  decltype(auto) Call(A&&... Args) const {
    const E Keep = *FEvent;
    return Keep(std::forward<A>(Args)...);
  }

 private:
  std::unique_ptr<E> FEvent;
};

// ---------------------------------------------------------------------------
// Row sizing
// ---------------------------------------------------------------------------
class TKxInspectorItemSizing : public TPersistent {
  VCL_DECLARE_CLASS(TKxInspectorItemSizing, TPersistent)
 public:
  explicit TKxInspectorItemSizing(TKxCustomInspectorItem* AItem) : FItem(AItem) {}
  void Assign(TPersistent* Source) override;
  TItemRowSizing GetMinHeight() const { return FMinHeight; }
  void SetMinHeight(TItemRowSizing Value);
  TItemRowSizing GetSizingFactor() const { return FSizingFactor; }
  void SetSizingFactor(TItemRowSizing Value);
  bool GetSizable() const { return FSizable; }
  void SetSizable(bool Value) { FSizable = Value; }

 private:
  TItemRowSizing FMinHeight = irsNoReSize;
  TItemRowSizing FSizingFactor = irsNoReSize;
  bool FSizable = false;
  TKxCustomInspectorItem* FItem;
};

// ---------------------------------------------------------------------------
// Items
// ---------------------------------------------------------------------------
// Item classes are class references; each one registers how it is built
// (KX_INSPECTOR_ITEM_CLASS) so the data layer can make an item of any of them.
using TKxInspectorItemCreator = TKxCustomInspectorItem* (*)(TKxCustomInspectorItem* AParent,
                                                            TKxCustomInspectorData* AData);
void RegisterInspectorItemClass(TClass ItemClass, TKxInspectorItemCreator Create);
// Builds an item of the class (through the nearest registered ancestor's
// creator when the class itself has none registered).
TKxCustomInspectorItem* CreateInspectorItem(TClass ItemClass, TKxCustomInspectorItem* AParent,
                                            TKxCustomInspectorData* AData);

class TKxCustomInspectorItem : public TPersistent {
  VCL_DECLARE_CLASS(TKxCustomInspectorItem, TPersistent)
 public:
  TKxCustomInspectorItem(TKxCustomInspectorItem* AParent, TKxCustomInspectorData* AData);
  void BeforeDestruction() override;
  ~TKxCustomInspectorItem() override;
  KX_INSPECTOR_POOLED_STORAGE

  // Tree
  Integer Add(TKxCustomInspectorItem* Item);
  void Insert(Integer Index, TKxCustomInspectorItem* Item);
  virtual void Delete(Integer Index);
  virtual void Delete(TKxCustomInspectorItem* Item);
  virtual void Delete(TKxCustomInspectorData* Data);
  void Clear();
  virtual Integer IndexOf(const TKxCustomInspectorItem* Item) const;
  virtual Integer IndexOf(const TKxCustomInspectorData* Data) const;
  virtual Integer GetCount() const { return Integer(FItems.size()); }
  virtual TKxCustomInspectorItem* GetItems(Integer I) const;
  virtual TKxCustomInspectorItem* GetParent() const { return FParent; }
  virtual void SetParent(TKxCustomInspectorItem* Value);
  virtual TKxCustomInspectorItem* GetNextSibling() const;
  virtual Integer GetLevel() const;
  virtual TKxCustomInspectorItem* GetDisplayParent() const;
  virtual TKxCustomInspectorItem* GetCategory() const;
  virtual TKxCustomInspectorItem* GetBaseCategory() const;
  virtual bool GetIsCompoundColumn() const;
  virtual bool HasViewableItems() const;
  void ExpandItems(bool Expand);
  virtual bool IsCategory() const { return false; }

  // Owner and data
  virtual TKxCustomInspector* GetInspector() const { return FInspector; }
  virtual void SetInspector(TKxCustomInspector* Value);
  virtual TKxCustomInspectorData* GetData() const { return FData; }

  // Names
  virtual String GetName() const;
  String GetFullName() const;
  virtual String GetDisplayName() const;
  virtual void SetDisplayName(const String& Value);
  virtual String GetSortName() const;

  // Flags and their Boolean views
  virtual TInspectorItemFlags GetFlags() const { return TInspectorItemFlags::FromInt(FFlags); }
  virtual void SetFlags(TInspectorItemFlags Value);
  virtual bool GetReadOnly() const { return HasFlag(iifReadonly); }
  virtual void SetReadOnly(bool Value) { SetFlag(iifReadonly, Value); }
  virtual bool GetHidden() const { return HasFlag(iifHidden); }
  virtual void SetHidden(bool Value) { SetFlag(iifHidden, Value); }
  virtual bool GetExpanded() const { return HasFlag(iifExpanded); }
  virtual void SetExpanded(bool Value) { SetFlag(iifExpanded, Value); }
  virtual bool GetVisible() const { return HasFlag(iifVisible); }
  virtual void SetVisible(bool Value) { SetFlag(iifVisible, Value); }
  virtual bool GetQualifiedNames() const { return HasFlag(iifQualifiedNames); }
  virtual void SetQualifiedNames(bool Value) { SetFlag(iifQualifiedNames, Value); }
  virtual bool GetAutoUpdate() const { return HasFlag(iifAutoUpdate); }
  virtual void SetAutoUpdate(bool Value) { SetFlag(iifAutoUpdate, Value); }
  virtual bool GetMultiline() const { return HasFlag(iifMultiLine); }
  virtual void SetMultiline(bool Value) { SetFlag(iifMultiLine, Value); }

  // Display order
  virtual Integer GetDisplayIndex() const { return FDisplayIndex; }
  virtual void SetDisplayIndex(Integer Value);
  virtual void SetDisplayIndexValue(Integer Value) { FDisplayIndex = Value; }
  virtual TInspectorItemSortKind GetSortKind() const { return FSortKind; }
  virtual void SetSortKind(TInspectorItemSortKind Value);
  virtual void SetOnCompare(const TInspectorItemSortCompare& Value);
  TInspectorItemSortCompare GetOnCompare() const {
    return FOnCompare ? *FOnCompare : TInspectorItemSortCompare();
  }
  virtual Integer DoCompare(TKxCustomInspectorItem* Item);
  virtual void BuildDisplayableList(TKxInspectorItemInstances& ItemList);
  virtual void ApplyDisplayIndices(const TKxInspectorItemInstances& ItemList);
  virtual void UpdateDisplayOrder(TKxCustomInspectorItem* Item, Integer NewIndex);
  void AlphaSort();
  void DataSort();
  void NaturalSort();
  void Sort();

  // Row height
  virtual Integer GetHeight() const;
  virtual void SetHeight(Integer Value);
  virtual Integer GetHeightFactor() const { return FHeightFactor; }
  virtual void SetHeightFactor(Integer Value);
  virtual TKxInspectorItemSizing* GetRowSizing() const { return const_cast<TKxInspectorItemSizing*>(&FRowSizing); }
  virtual void SetRowSizing(TKxInspectorItemSizing* Value);

  // Rectangles of the current paint
  virtual TRect GetRects(TInspectorPaintRect Kind) const;
  virtual void SetRects(TInspectorPaintRect Kind, const TRect& Value);
  Integer GetInspectorPaintGeneration() const;
  void UpdateLastPaintGeneration();

  // Value
  virtual bool CanEdit() const;
  virtual String GetDisplayValue() const { return String(); }
  virtual void SetDisplayValue(const String&) {}
  // The text DrawValue shows: the value, or why there is none.
  String GetValueText() const;
  virtual void DrawName(TCanvas* ACanvas);
  virtual void DrawValue(TCanvas* ACanvas);
  virtual void DrawEditor(TCanvas* ACanvas);
  // A text of one line at the top left of R, clipped to R, on the brush
  // (the box is not filled again where the painter vouches it holds the
  // brush's colour already).
  void DrawBoxedText(TCanvas* ACanvas, const TRect& R, const String& Text);

  // Notifications
  virtual void InvalidateItem();
  virtual void InvalidateList();
  virtual void InvalidateSort();
  virtual void InvalidateMetaData();
  virtual void InvalidateValue();
  virtual void DoValueChanged();
  virtual void DoAfterItemCreate();

  // In-place editing: the editor over the value column, the drop-down list
  // of values and the edit button.
  virtual bool GetEditing() const { return FEditing; }
  virtual void InitEdit();
  virtual void DoneEdit(bool CancelEdits);
  virtual void Apply();
  virtual void Undo();
  virtual void SelectValue(Integer Delta);
  virtual void GetValueList(TStrings* Strings);
  virtual void DoGetValueList(TStrings* Strings);
  virtual void DropDown();
  virtual void CloseUp(bool Accept);
  virtual void Deactivate();
  virtual void ButtonClick(TObject* Sender);
  virtual void Edit();
  virtual void EditChange(TObject* Sender);
  virtual void EditKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  virtual void EditKeyPress(TObject* Sender, char32_t& Key);
  virtual void EditKeyUp(TObject* Sender, Word& Key, TShiftState Shift);
  virtual void EditMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  virtual void EditMouseMove(TObject*, TShiftState, Integer, Integer) {}
  virtual void EditMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  virtual void Edit_WndProc(TMessage& Msg);
  // Tab or Shift+Tab in the editor: the focus goes on past the inspector in
  // that direction (false for a key with Ctrl or Alt, or no form to go on in).
  bool TabLeavesInspector();
  virtual void DoDropDownKeys(Word& Key, TShiftState Shift);
  virtual void AutoCompleteStart(TObject* Sender);
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  virtual void MouseMove(TShiftState Shift, Integer X, Integer Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  virtual void StopTracking();
  virtual void TrackButton(Integer X, Integer Y);
  virtual bool EditFocused();
  virtual void SetFocus();
  virtual void DoDrawListItem(TWinControl* Control, Integer Index, TRect Rect, TOwnerDrawState State);
  virtual void DoDefaultDrawListItem(TCanvas* Canvas, const TRect& Rect, const String& Text);
  virtual void DoMeasureListItem(TWinControl*, Integer, Integer&) {}
  virtual void DoMeasureListItemWidth(TWinControl*, Integer, Integer&) {}
  void EditKillFocus(TObject* Sender);
  void EditFocusLost(TObject* Sender);
  void ListValueSelect(TObject* Sender);
  void ListDeactivate(TObject* Sender);
  void ListExit(TObject* Sender);
  // Scrolls the inspector so this row shows whole.
  void ScrollInView();
  String GetEditorText() const;
  // Expires when the item goes; editing code holds it across calls that run
  // handlers, which may free the row (a new object inspected, say).
  std::weak_ptr<void> GetLife() const {
    // Made on first use: most rows never hand theirs out.
    if (!FLife && !FDestroying) FLife = std::make_shared<char>();
    return FLife;
  }
  virtual TCustomEdit* GetEditCtrl() const { return FEditCtrl; }
  // Takes the editor and a dropped-down list off the screen at once, for a
  // row that lost the selection before its edit can end: nothing is
  // written or told, and the text typed stays for the edit's end. Runs no
  // handler of the application.
  virtual void HideEditorOfLostRow();
  // Shows that editor again, for the row selected again before its edit
  // ended; it takes the focus when the inspector has it.
  virtual void ShowEditorAgain();
  TKxInspectorListBox* GetListBox() const { return FListBox; }
  bool GetDroppedDown() const { return FDroppedDown; }
  bool GetTracking() const { return FTracking; }
  virtual bool GetEditCtrlDestroying() const { return FEditCtrlDestroying; }
  bool GetPressed() const { return FPressed; }
  Integer GetDropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(Integer Value) { FDropDownCount = Value; }

  TKxRareEvent<TInspectorItemGetValueListEvent> OnGetValueList;
  TKxRareEvent<TNotifyEvent> OnValueChanged;

 protected:
  bool HasFlag(TInspectorItemFlag F) const { return GetFlags().Contains(F); }
  virtual void SetEditCtrl(TCustomEdit* Value);
  // Frees the editor and the list (once their messages are over).
  void ReleaseEditor();
  // The editor's text := the value's display text (empty when unassigned
  // or when the stored value cannot be read).
  void LoadEditor();
  // Whether the editor's text T is to be applied when the edit ends.
  bool EditorTextDiffers(const String& T) const;
  void SetFlag(TInspectorItemFlag F, bool On);
  // Enters or leaves the editing state alone, for items edited without an
  // editor control.
  void SetEditingState(bool Value) { FEditing = Value; }
  // Value of a row-sizing rule in pixels.
  Integer SizingValue(TItemRowSizing Rule) const;

 private:
  friend class TKxCustomInspectorData;
  friend class TKxInspectorItemSizing;
  friend class TKxInspectorCustomCompoundItem;  // keeps its columns' items out of its rows
  // Frees the row at Index, moving the selection off it first (onto DP, the
  // row's display parent); the caller sorts DP again. False when a handler
  // run meanwhile freed this item.
  bool DeleteRow(Integer Index, TKxCustomInspectorItem* DP);
  // Pointers first, then the numbers and flags packed together: a row is
  // kept small, as a clear of many rows is bound by the memory it touches.
  TKxCustomInspectorData* FData = nullptr;
  TKxCustomInspector* FInspector = nullptr;
  TKxCustomInspectorItem* FParent = nullptr;
  TKxInspItemList FItems;  // owned
  String FDisplayName;
  std::unique_ptr<TInspectorItemSortCompare> FOnCompare;  // made when a handler is set
  // The rectangles of the last paint, made when the row is first painted:
  // most rows never are, and rows without them are small to keep and quick
  // to free.
  struct TPaintRects {
    TRect R[iprUser6 + 1];
    KX_INSPECTOR_POOLED_STORAGE
  };
  std::unique_ptr<TPaintRects> FRects;
  TCustomEdit* FEditCtrl = nullptr;
  TKxInspectorListBox* FListBox = nullptr;
  TKxInspectorItemSizing FRowSizing{this};
  Integer FDisplayIndex = -1;
  Integer FHeightFactor = 0;
  Integer FLastPaintGeneration = -1;
  Integer FDropDownCount = 8;
  Integer FApplying = 0;
  TInspectorItemSortKind FSortKind = iskName;
  uint16_t FFlags = 0;  // the bits of the flags set (its members are below 16)
  bool FEditing = false;
  bool FDestroying = false;
  bool FHasColumns = false;  // a compound row, which keeps its columns' items
  bool FEditCtrlDestroying = false;
  bool FFocusLeaving = false;
  bool FDroppedDown = false;
  bool FPressed = false;
  bool FTracking = false;
  // What only a row that was edited holds, made with its first editor.
  struct TEditState {
    TWndMethod SavedEditWndProc;
    String LastEditValue;
    std::unique_ptr<TKxEditListBoxAutoComplete> AutoComplete;
    String KeptBytes;  // the first bytes of a character kept from the editor
  };
  std::unique_ptr<TEditState> FEditState;
  TEditState& EditState() {
    if (!FEditState) FEditState = std::make_unique<TEditState>();
    return *FEditState;
  }
  mutable std::shared_ptr<char> FLife;
};

// A header row that groups items; never editable.
class TKxInspectorCustomCategoryItem : public TKxCustomInspectorItem {
  VCL_DECLARE_CLASS(TKxInspectorCustomCategoryItem, TKxCustomInspectorItem)
 public:
  using TKxCustomInspectorItem::TKxCustomInspectorItem;
  String GetName() const override { return FName; }
  void SetName(const String& Value) { FName = Value; }
  bool IsCategory() const override { return true; }
  void SetFlags(TInspectorItemFlags Value) override;

 private:
  String FName;
};

// The item classes the default registrations name. Each kind's own editing
// and display behaviour is built on these classes by the typed items.
#define KX_DECLARE_INSPECTOR_ITEM(Name_, Parent_)  \
  class Name_ : public Parent_ {                   \
    VCL_DECLARE_CLASS(Name_, Parent_)              \
   public:                                         \
    using Parent_::Parent_;                        \
  };

enum TKxInspectorStyle { isBorland, isDotNet, isItemPainter };
VCL_DECLARE_ENUM(TKxInspectorStyle)

using TInspectorItemBeforeSelectEvent = TEvent<void(TObject* Sender, TKxCustomInspectorItem* NewItem, bool& Allow)>;
using TInspectorValueErrorEvent = TEvent<void(TObject* Sender, TKxCustomInspectorItem* Item, Exception* ExceptObject)>;
using TInspectorValueChangingEvent =
    TEvent<void(TObject* Sender, TKxCustomInspectorItem* Item, String& NewValue, bool& AllowChange)>;
using TInspectorBeforeEditEvent = TEvent<void(TObject* Sender, TKxCustomInspectorItem* Item, TCustomEdit* Edit)>;
using TOnKxInspectorMouseDown = TEvent<void(TKxCustomInspector* Sender, TKxCustomInspectorItem* Item,
                                            TMouseButton Button, TShiftState Shift, Integer X, Integer Y)>;
using TOnKxInspectorItemEdit = TEvent<void(TKxCustomInspector* Sender, TKxCustomInspectorItem* Item, String& DisplayStr)>;

// Rows' places in the list of shown rows, by the row's address: an
// open-addressed table filled with the list, so that emptying it (as a
// clear does) is one step and never a free per row. Addresses are compared,
// never followed.
class TKxInspRowIndex {
 public:
  void Clear() { FSlots.clear(); }
  void Assign(const std::vector<TKxCustomInspectorItem*>& Rows);
  Integer Find(const TKxCustomInspectorItem* Item) const;

 private:
  struct TSlot {
    const TKxCustomInspectorItem* Item;
    Integer Index;
  };
  size_t Home(const TKxCustomInspectorItem* Item) const {
    return size_t((uint64_t(reinterpret_cast<uintptr_t>(Item)) * 0x9E3779B97F4A7C15ull) >> 24) & (FSlots.size() - 1);
  }
  std::vector<TSlot> FSlots;  // a power of two long, at most half full
};

// The inspector control: owns the root of the item tree and keeps the flat
// list of rows currently shown (parents before their children, each level in
// display order), lays the rows out one under the other or in side-by-side
// bands, scrolls, keeps one row selected and lets a painter draw.
class TKxCustomInspector : public TKxExCustomControl {
  VCL_DECLARE_CLASS(TKxCustomInspector, TKxExCustomControl)
  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(CM_ACTIVATE, CMActivate, TMessage)
    VCL_MESSAGE_HANDLER(CM_DEACTIVATE, CMDeactivate, TMessage)
    VCL_MESSAGE_HANDLER(WM_HSCROLL, WMHScroll, TMessage)
    VCL_MESSAGE_HANDLER(WM_VSCROLL, WMVScroll, TMessage)
  VCL_END_MESSAGE_MAP(TKxExCustomControl)
 public:
  explicit TKxCustomInspector(TComponent* AOwner);
  ~TKxCustomInspector() override;
  void BeforeDestruction() override;

  TKxCustomInspectorItem* GetRoot() const { return FRoot; }
  Integer GetItemHeight() const { return FItemHeight; }
  void SetItemHeight(Integer Value);
  bool GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  Integer GetLockCount() const { return FLockCount; }
  void SetLockCount(Integer Value);
  void BeginUpdate();
  void EndUpdate();

  // Look
  TKxInspectorStyle GetStyle() const { return FStyle; }
  void SetStyle(TKxInspectorStyle Value);
  TKxInspectorPainter* GetPainter() const { return FPainter; }
  void SetPainter(TKxInspectorPainter* Value);
  // The painter that draws now: the assigned one for isItemPainter, else the
  // control's own (either may be null).
  TKxInspectorPainter* GetActivePainter() const;
  TBitmap* GetCollapseButton() const { return FCollapseButton.get(); }
  void SetCollapseButton(TBitmap* Value);
  TBitmap* GetExpandButton() const { return FExpandButton.get(); }
  void SetExpandButton(TBitmap* Value);

  // Divider and bands
  Integer GetDivider() const { return FDivider; }
  void SetDivider(Integer Value);
  Integer GetDividerAbs() const;
  void SetDividerAbs(Integer Value);
  bool GetRelativeDivider() const { return FRelativeDivider; }
  void SetRelativeDivider(bool Value);
  Integer GetBandWidth() const { return FBandWidth; }
  void SetBandWidth(Integer Value);
  bool GetUseBands() const { return FUseBands; }
  void SetUseBands(bool Value);
  const std::vector<Integer>& GetBandStarts();
  Integer GetBandFor(Integer ItemIdx);
  void HandleBandResize(Integer X);

  bool GetWantTabs() const { return FWantTabs; }
  void SetWantTabs(bool Value);
  bool GetAutoComplete() const { return FAutoComplete; }
  void SetAutoComplete(bool Value) { FAutoComplete = Value; }
  bool GetAutoDropDown() const { return FAutoDropDown; }
  void SetAutoDropDown(bool Value) { FAutoDropDown = Value; }

  // Rows shown
  Integer VisibleCount();
  TKxCustomInspectorItem* VisibleItems(Integer I);
  Integer VisibleIndex(const TKxCustomInspectorItem* Item);
  TKxCustomInspectorItem* GetSelected();
  // Whether the visible list may be rebuilt now: not while the control or
  // a control it sits on is being destroyed.
  bool CanRebuildList();
  // A row about to go that is (or holds) the row whose loss of the
  // selection is still to be told: the news is told now, its edit ending
  // with what was typed; while the news is being told (a handler of it
  // deleting rows), the edit ends with what was typed. False when a handler
  // freed this inspector.
  bool TellLostSelectionBefore(const TKxCustomInspectorItem* Row);
  bool HasLostRow() const { return FLostRow || FAnnouncedRow; }
  // The selected row Row is about to go: the selection leaves it for none,
  // BeforeSelection told (its answer cannot keep the row), the row's edit
  // ending with what was typed and OnItemSelected told. False when a
  // handler freed this inspector.
  bool LoseSelectionOf(const TKxCustomInspectorItem* Row);
  void SetSelected(TKxCustomInspectorItem* Item);
  Integer GetSelectedIndex() const { return FSelectedIndex; }
  void SetSelectedIndex(Integer Index);
  TKxCustomInspectorItem* FocusedItem();
  TKxCustomInspectorItem* GetFocusedItem() { return FocusedItem(); }
  Integer GetTopIndex() const { return FTopIndex; }
  void SetTopIndex(Integer Value);
  Integer GetLastFullVisible();
  Integer GetImageHeight();
  TRect GetButtonRect(Integer ItemIndex);

  // Layout: row positions come from running sums kept with the list, so
  // each step costs the rows it touches, not the rows above them.
  Integer IdxToY(Integer Index);
  Integer YToIdx(Integer Y);
  Integer CalcItemIndex(Integer X, Integer Y, TRect& Rect);
  TRect CalcItemRect(TKxCustomInspectorItem* Item);
  TRect ViewRect();
  Integer ViewHeight() { return ViewRect().Height(); }
  Integer ViewWidth() { return ViewRect().Width(); }
  void UpdateScrollBars();
  double ScrollFactorV();
  // Whether the control or the selected row's editor has the focus.
  bool Focused();

  // Content
  void SetInspectObject(TObject* Obj);
  TObject* GetInspectObject() const { return FInspectObject; }
  void AddComponent(TObject* Obj, const String& CategoryName, bool Expanded);
  void Clear();
  void RefreshValues();
  void SaveValues();

  // Called by the items
  virtual void InvalidateList();
  virtual void InvalidateItem(TKxCustomInspectorItem* Item = nullptr);
  virtual void InvalidateHeight();
  virtual Integer CalcImageHeight();
  void NotifySort(TKxCustomInspectorItem* Item);
  void RemoveNotifySort(TKxCustomInspectorItem* Item);
  void RemoveVisible(TKxCustomInspectorItem* Item);
  Integer GetPaintGeneration() const { return FPaintGeneration; }
  // Starts a new paint: every item's rectangles go stale.
  void NextPaintGeneration() { ++FPaintGeneration; }
  void IncPaintGeneration() { ++FPaintGeneration; }
  virtual Integer GetNameHeight() const;
  virtual Integer GetValueHeight() const;
  bool IsDestroying() const { return ComponentState().Contains(csDestroying) || FDestroying; }
  // Expires when the inspector is freed: code that calls a handler which
  // may free the inspector checks it before touching the inspector again.
  std::weak_ptr<void> GetAliveToken() const { return FAlive; }
  // Frees the inspector from the message queue once no paint of it and no
  // message to it, to its editors or to a row's open value list is being
  // handled any more, as a form's ReleaseForm does (a window made again
  // meanwhile queues it anew): a handler the inspector calls (a row's colour
  // handler, an editor's) may let go of it this way. The rows are not drawn
  // again meanwhile. Raises EKxInspector without a window to queue it to.
  void ReleaseInspector();
  bool GetReleasing() const { return FReleasing; }
  bool GetRowSelectDrag() const { return FRowSelect; }
  void EndRowSelectDrag() { FRowSelect = false; }
  // Hides a control of an in-place edit and frees it once its own messages
  // are over.
  void DisposeControl(TControl* C);
  void WndProc(TMessage& M) override;

  virtual void DoAfterDataCreate(TKxCustomInspectorData* Data);
  virtual void DoBeforeItemCreate(TKxCustomInspectorData* Data, TClass& ItemClass);
  virtual void DoAfterItemCreate(TKxCustomInspectorItem* Item);
  virtual void DoDataValueChanged(TKxCustomInspectorData* Data);
  virtual bool DoBeforeItemSelect(TKxCustomInspectorItem* NewItem);
  virtual void DoItemSelected();
  virtual void DoItemValueChanged(TKxCustomInspectorItem* Item);
  virtual bool DoItemValueChanging(TKxCustomInspectorItem* Item, String& NewValue);
  // Called while an exception is handled: true when OnItemValueError took it.
  virtual bool DoItemValueError(TKxCustomInspectorItem* Item, Exception* E);

  TInspectorDataEvent AfterDataCreate;
  TInspectorItemBeforeCreateEvent BeforeItemCreate;
  TInspectorItemEvent AfterItemCreate;
  TInspectorItemBeforeSelectEvent BeforeSelection;
  TInspectorDataEvent OnDataValueChanged;
  TNotifyEvent OnItemSelected;
  TInspectorItemEvent OnItemValueChanged;
  TInspectorValueChangingEvent OnItemValueChanging;
  TInspectorValueErrorEvent OnItemValueError;
  TInspectorItemEvent OnItemDoubleClicked;
  TOnKxInspectorItemEdit OnItemEdit;
  TInspectorBeforeEditEvent BeforeEdit;
  TContextPopupEvent OnEditorContextPopup;
  TKeyEvent OnEditorKeyDown;
  TKeyPressEvent OnEditorKeyPress;
  TKeyEvent OnEditorKeyUp;
  TOnKxInspectorMouseDown OnEditorMouseDown;

  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;

 protected:
  void Paint() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void BoundsChanged() override;
  void GetDlgCode(TDlgCodes& Code) override;
  void FocusSet(HWND PreviousWindow) override;
  void FocusKilled(HWND NextWindow) override;
  void CreateWnd() override;
  void CMActivate(TMessage& M);
  void CMDeactivate(TMessage& M);
  void WMHScroll(TMessage& M);
  void WMVScroll(TMessage& M);

 private:
  // Lays the shown rows out again without running any handler: a selected
  // row no longer shown only leaves the selection, and the change is
  // announced by AnnounceLostSelection (see there).
  void RebuildVisible();
  // Moves the selection to the row at Index (-1: none). With MayRefuse a
  // BeforeSelection handler may keep the selection where it is; without,
  // the selected row is being lost (it goes, or is no longer shown): the
  // handler is told all the same, but its answer cannot keep the row.
  void ChangeSelection(Integer Index, bool MayRefuse);
  void AddRows(TKxCustomInspectorItem* Parent);
  void EnsureList();
  // Announces a selection the list lost while laid out again: the row's
  // edit ends (applying what was typed) and OnItemSelected fires. Called
  // only where handlers may run: the public calls that change the list or
  // the selection, and the message posted when a getter or a paint found
  // the loss. False when a handler freed the inspector.
  bool AnnounceLostSelection();
  bool HandleLostSelectionMessage(TMessage& M);
  void PostLostSelection();
  Integer ReferenceWidth() const;
  Integer BandPosition(Integer Index);
  Integer BandAt(Integer X);
  bool OverDivider(Integer X);
  bool OverBandEdge(Integer X);
  bool OverRowBottom(Integer Y, TKxCustomInspectorItem* Item, const TRect& R);
  void MoveSelection(Integer Index);
  void NextColumnOrRow(bool Forward);
  void ExpandSelected(bool Expand);
  void RestartEdit(bool CancelEdits);

  TKxCustomInspectorItem* FRoot = nullptr;
  Integer FItemHeight = 16;
  bool FReadOnly = false;
  Integer FLockCount = 0;
  bool FListStale = true;
  // Items to sort when the update lock ends, in the order they asked (a
  // removed item leaves a null entry), and each one's place in that list.
  std::vector<TKxCustomInspectorItem*> FPendingSorts;
  std::unordered_map<const TKxCustomInspectorItem*, size_t> FPendingSortAt;
  std::vector<TKxCustomInspectorItem*> FVisible;
  TKxInspRowIndex FVisibleIndex;
  // FRowTops[i] is the top of row i measured from row 0; one entry more
  // than rows, the last being the image height. Empty when stale.
  std::vector<Integer> FRowTops;
  std::vector<Integer> FBandStartsHBar, FBandStartsNoHBar;
  Integer FSelectedIndex = -1;
  // A selection lost while the list was laid out again, not yet announced,
  // and the row it was on (followed by its life token).
  bool FLostSelection = false;
  // The window the news was posted to: one made again meanwhile never
  // gets it.
  HWND FLostSelectionPostedTo = 0;
  TKxCustomInspectorItem* FLostRow = nullptr;
  std::weak_ptr<void> FLostRowLife;
  // The lost row while its news is being told (its edit still open).
  TKxCustomInspectorItem* FAnnouncedRow = nullptr;
  std::weak_ptr<void> FAnnouncedRowLife;
  Integer FTopIndex = 0;
  std::shared_ptr<char> FAlive = std::make_shared<char>();
  Integer FPaintGeneration = 0;
  bool FDestroying = false;
  TKxInspectorStyle FStyle = isItemPainter;
  TKxInspectorPainter* FPainter = nullptr;
  std::unique_ptr<TKxInspectorPainter> FStylePainter;
  // Looks replaced while a paint runs: the paint still draws with them, so
  // they are freed when the outermost paint ends.
  std::vector<std::unique_ptr<TKxInspectorPainter>> FRetiredPainters;
  Integer FPaintDepth = 0;
  void FreeRetiredPainters();
  // A paint, a look drawing a row on its own, or a message to a row's open
  // value list (a window of its own, not a child of the inspector) is
  // running (see ReleaseInspector).
  friend class TKxInspectorPainter;
  friend class TKxInspectorListBox;
  void BeginPaintHold() { ++FPaintDepth; }
  void EndPaintHold();
  // A paint hold for one scope: it ends with the scope unless the inspector
  // was freed meanwhile (Alive tells which).
  class TPaintHold {
   public:
    explicit TPaintHold(TKxCustomInspector* I) : FI(I) {
      if (!FI) return;
      FAlive = FI->FAlive;
      FI->BeginPaintHold();
    }
    ~TPaintHold() {
      if (FI && !FAlive.expired()) FI->EndPaintHold();
    }
    TPaintHold(const TPaintHold&) = delete;
    TPaintHold& operator=(const TPaintHold&) = delete;
    const std::weak_ptr<void>& Alive() const { return FAlive; }

   private:
    TKxCustomInspector* FI;
    std::weak_ptr<void> FAlive;
  };
  // The queued release: frees the inspector, or puts it off while a paint
  // or a message of its own runs.
  void CMRelease();
  // Queues the release put off, once no paint and no message of this
  // inspector runs any more.
  void QueueReleaseIfDue();
  void HandleMessage(TMessage& M);
  // ReleaseInspector was called: no further row is drawn. The queued
  // release came during a paint or a message: queued again once they end.
  bool FReleasing = false, FReleaseAfterPaint = false;
  // Messages to this inspector being handled (counted by the object, not
  // by its window: a window made again meanwhile has another handle).
  Integer FMessageDepth = 0;
  bool FInStyleChange = false;
  std::unique_ptr<TBitmap> FCollapseButton, FExpandButton;
  Integer FDivider = 75;
  bool FRelativeDivider = false;
  Integer FBandWidth = 150;
  bool FUseBands = false;
  bool FWantTabs = false;
  bool FAutoComplete = true;
  bool FAutoDropDown = false;
  TObject* FInspectObject = nullptr;
  // Drags
  bool FDividerDrag = false;
  Integer FDividerDragOrigin = 0;
  bool FBandResize = false;
  Integer FBandResizeIndex = 0;
  bool FRowSizing = false;
  TKxCustomInspectorItem* FRowSizingItem = nullptr;
  bool FRowSelect = false;
  std::vector<TControl*> FDisposed;
  void FreeDisposed();
};

class TKxInspector : public TKxCustomInspector {
  VCL_DECLARE_CLASS(TKxInspector, TKxCustomInspector)
 public:
  using TKxCustomInspector::TKxCustomInspector;
};

// ---------------------------------------------------------------------------
// In-place editors
// ---------------------------------------------------------------------------
class TKxInspectorEdit : public TEdit {
  VCL_DECLARE_CLASS(TKxInspectorEdit, TEdit)
 public:
  using TEdit::TEdit;
  TNotifyEvent OnKillFocus;
  void WndProc(TMessage& M) override;
};

class TKxInspectorMemo : public TMemo {
  VCL_DECLARE_CLASS(TKxInspectorMemo, TMemo)
 public:
  using TMemo::TMemo;
  TNotifyEvent OnKillFocus;
  void WndProc(TMessage& M) override;
};

class TKxInspectorListBox : public TKxPopupListBox {
  VCL_DECLARE_CLASS(TKxInspectorListBox, TKxPopupListBox)
 public:
  using TKxPopupListBox::TKxPopupListBox;
  TKxCustomInspectorItem* GetItem() const { return FItem; }
  void SetItem(TKxCustomInspectorItem* Value) { FItem = Value; }
  void WndProc(TMessage& M) override;

 protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

 private:
  void HandleMessage(TMessage& M);
  TKxCustomInspectorItem* FItem = nullptr;
  bool FPressedOnFrame = false;
  bool FPressed = false;
};

// ---------------------------------------------------------------------------
// Painters
// ---------------------------------------------------------------------------
using TOnKxInspectorSetItemColors = TEvent<void(TKxCustomInspectorItem* Item, TCanvas* Canvas)>;

class TKxInspectorPainter : public TComponent {
  VCL_DECLARE_CLASS(TKxInspectorPainter, TComponent)
 public:
  explicit TKxInspectorPainter(TComponent* AOwner);
  ~TKxInspectorPainter() override;

  virtual void ApplyNameFont();
  virtual void ApplyValueFont();
  virtual void CalcButtonBasedRects() {}
  virtual void CalcEditBasedRects() {}
  virtual void CalcNameBasedRects() {}
  virtual void CalcValueBasedRects() {}
  virtual Integer DividerWidth() { return 1; }
  virtual void DoPaint() {}
  virtual TColor GetBackgroundColor() const { return FBackgroundColor; }
  virtual TColor GetCategoryColor() const { return FCategoryColor; }
  virtual TFont* GetCategoryFont() const { return FCategoryFont.get(); }
  virtual TFont* GetHideSelectFont() const { return GetSelectedFont(); }
  virtual TFont* GetNameFont() const { return FNameFont.get(); }
  virtual TFont* GetSelectedFont() const { return FSelectedFont.get(); }
  virtual TFont* GetValueFont() const { return FValueFont.get(); }
  virtual TBitmap* GetCollapseImage() const;
  virtual TBitmap* GetExpandImage() const;
  virtual TColor GetDividerColor() const { return FDividerColor; }
  virtual TColor GetHideSelectColor() const { return GetSelectedColor(); }
  virtual TColor GetSelectedColor() const { return FSelectedColor; }
  virtual bool GetDrawNameEndEllipsis() const { return FDrawNameEndEllipsis; }
  virtual Integer GetNameHeight(TKxCustomInspectorItem* Item);
  virtual Integer GetValueHeight(TKxCustomInspectorItem* Item);
  virtual TRect GetRects(TInspectorPaintRect RectKind) const;
  virtual void SetRects(TInspectorPaintRect RectKind, const TRect& Value);
  virtual void HideEditor();
  virtual void InitializeColors();
  virtual void Paint();
  virtual void PaintDivider(Integer, Integer, Integer) {}
  virtual void PaintItem(TRect& ARect, Integer AItemIndex);
  virtual void PaintItem(TKxCustomInspectorItem* Item);
  virtual void SetBackgroundColor(TColor Value);
  virtual void SetCategoryColor(TColor Value);
  virtual void SetCategoryFont(TFont* Value) { FCategoryFont->Assign(Value); }
  virtual void SetDividerColor(TColor Value);
  virtual void SetHideSelectColor(TColor) {}
  virtual void SetHideSelectFont(TFont*) {}
  virtual void SetNameFont(TFont* Value) { FNameFont->Assign(Value); }
  virtual void SetSelectedColor(TColor Value);
  virtual void SetSelectedFont(TFont* Value) { FSelectedFont->Assign(Value); }
  virtual void Setup(TCanvas* ACanvas);
  virtual void SetupItem();
  virtual void SetupRects();
  virtual void SetValueFont(TFont* Value) { FValueFont->Assign(Value); }
  virtual void SetDrawNameEndEllipsis(bool Value);
  virtual void TeardownItem();
  virtual void SetInspector(TKxCustomInspector* Value);

  TKxCustomInspector* GetInspector() const { return FInspector; }
  TCanvas* GetCanvas() const { return FCanvas; }
  TKxCustomInspectorItem* GetItem() const { return FItem; }
  TBitmap* GetButtonImage() const { return FButtonImage; }
  void FontChange(TObject* Sender);
  // Whether Box, where an item is about to draw its name on ACanvas, lies
  // inside the name area the look has just filled with the canvas's present
  // brush (solid, of the same colour) with nothing drawn since: filling the
  // box again would change no pixel.
  bool NameBoxFilled(TCanvas* ACanvas, const TRect& Box) const;
  // Whether Box, where an item is about to draw a text of one line on
  // ACanvas, holds nothing but the colour of the canvas's present brush
  // (solid): the look filled it (the name area above, or the whole view in
  // the bevelled look, where the painter keeps track of what the row drew
  // since) and nothing was drawn there since, so drawing the text with a
  // clear brush gives the pixels of the opaque box. Answering true for the
  // view's fill, the painter takes the next drawing call on the canvas as
  // that text, inside Box. Items are taken to draw inside their own rows.
  bool TextBoxFilled(TCanvas* ACanvas, const TRect& Box);
  // Held while the library's own code draws an item (its name, value,
  // editor or button), which stays inside the item's row. Any other drawing
  // call while a row of Paint draws its texts (a handler's, an overriding
  // DrawName's or DrawValue's) may reach into the rows below: those then
  // draw their own lines and fill their boxes, as when each row paints alone.
  class TOwnRowDrawing {
   public:
    explicit TOwnRowDrawing(const TKxCustomInspectorItem* Item);
    ~TOwnRowDrawing();
    TOwnRowDrawing(const TOwnRowDrawing&) = delete;
    TOwnRowDrawing& operator=(const TOwnRowDrawing&) = delete;

   private:
    TKxInspectorPainter* FPainter;
    std::weak_ptr<void> FLook;  // the painter may be freed by a handler meanwhile
  };

 protected:
  void DefineProperties(TFiler* Filer) override;
  bool Loading() const { return ComponentState().Contains(csLoading); }
  // Sets each named colour property to its published default.
  void ResetColorsToDefaults(std::initializer_list<const char*> Names);
  void Repaint();
  TFont* MakeFont();
  // The text height of the font Apply puts on a scratch canvas that starts
  // with Start (null: the inspector's font); the painter's canvas is left
  // as it is.
  Integer MeasureFont(void (TKxInspectorPainter::*Apply)(), TFont* Start = nullptr);
  TColor FBackgroundColor = clWindow;
  TColor FCategoryColor = clBtnFace;
  TColor FDividerColor = clBtnShadow;
  TColor FSelectedColor = clHighlight;
  bool FInitializing = false;
  TBitmap* FButtonImage = nullptr;
  TCanvas* FCanvas = nullptr;
  TKxCustomInspector* FInspector = nullptr;
  TKxCustomInspectorItem* FItem = nullptr;
  Integer FItemIndex = -1;
  TRect FItemRect;
  bool FDrawNameEndEllipsis = false;
  std::unique_ptr<TBitmap> FCollapseImage, FExpandImage;
  std::unique_ptr<TFont> FCategoryFont, FValueFont, FNameFont, FSelectedFont;

  // Draws the item's name after the look has filled Area with the canvas's
  // brush: until anything is drawn on the canvas, NameBoxFilled answers for
  // boxes inside Area.
  void DrawNameOnFilledArea(const TRect& Area);

 public:
  // What a handler called while a row is drawn (a colour handler, an
  // overriding item) may free: this look, its inspector (the look then
  // stands without one) and, with the inspector, the inspector's own canvas.
  // Taken before the call and asked after it; a paint that finds either gone
  // touches neither again and stops.
  class TPaintLife {
   public:
    explicit TPaintLife(const TKxInspectorPainter* P);
    bool Gone() const { return FLook.expired() || (FHadInspector && FInspector.expired()); }
    bool CanvasGone() const { return FOwnCanvas && FInspector.expired(); }

   private:
    std::weak_ptr<void> FLook, FInspector;
    bool FHadInspector = false, FOwnCanvas = false;
  };

 private:
  friend class TKxInspectorCustomCompoundItem;  // lays out its columns' editors
  // Expires when the look is freed.
  std::shared_ptr<char> FAlive = std::make_shared<char>();
  // A handler freed the row being drawn (the rows cleared): the rows stop.
  bool FRowFreed = false;
  // The name area just filled and its colour; Valid only from the fill
  // until the next drawing call on the canvas.
  struct TFilledNameArea {
    bool Valid = false;
    TCanvas* Canvas = nullptr;
    TRect Area;
    TColor Color = clNone;
  } FFilledName;
  void ReadFontColor(TReader* Reader, TFont* Font);
  // The rows of Paint, after the canvas state is saved.
  void PaintRows();
  // The view's fill of the running Paint (rows only, no bands): its canvas,
  // rectangle and colour.
  struct TViewFill {
    bool Valid = false;
    TCanvas* Canvas = nullptr;
    TRect Rect;
    TColor Color = clNone;
    Integer Serial = 0;  // counts the paints
    // A row drew what the painter cannot place: the rows after it do not
    // rely on the lines drawn ahead or on the fill.
    bool Tainted = false;
  } FViewFill;
  // How many TOwnRowDrawing are held.
  Integer FOwnRowDrawing = 0;
  // The row being drawn over the view's fill: Valid while nothing but the
  // painter's known lines (Lines: columns Lines.Left..Lines.Right of the
  // row) and the texts TextBoxFilled answered for (Texts) were drawn in the
  // row since the fill; Pending while the next drawing call is such a text.
  struct TFilledRow {
    bool Valid = false;
    bool Pending = false;
    TRect Row;
    TRect Lines;
    TRect Texts[2];
    Integer TextCount = 0;
  } FFilledRow;
  friend class TKxInspectorBorlandPainter;
  // The canvas state slot every row of the running Paint returns to; -1
  // outside Paint.
  Integer FRowStartState = -1;
};

class TKxInspectorBorlandNETBasePainter : public TKxInspectorPainter {
  VCL_DECLARE_CLASS(TKxInspectorBorlandNETBasePainter, TKxInspectorPainter)
 public:
  explicit TKxInspectorBorlandNETBasePainter(TComponent* AOwner) : TKxInspectorPainter(AOwner) {}
  void ApplyNameFont() override;
  void ApplyValueFont() override;
  void CalcButtonBasedRects() override;
  void CalcEditBasedRects() override;
  void CalcNameBasedRects() override;
  void CalcValueBasedRects() override;
  void InitializeColors() override;
  void SetupRects() override;

 protected:
  Integer FButtonWidth = 0;
};

class TKxInspectorBorlandPainter : public TKxInspectorBorlandNETBasePainter {
  VCL_DECLARE_CLASS(TKxInspectorBorlandPainter, TKxInspectorBorlandNETBasePainter)
 public:
  explicit TKxInspectorBorlandPainter(TComponent* AOwner);
  Integer DividerWidth() override { return 2; }
  void DoPaint() override;
  TFont* GetSelectedFont() const override { return GetNameFont(); }
  TColor GetSelectedColor() const override { return GetBackgroundColor(); }
  void InitializeColors() override;
  void PaintDivider(Integer X, Integer YTop, Integer YBottom) override;
  void Setup(TCanvas* ACanvas) override;
  virtual TColor GetDividerLightColor() const { return FDividerLightColor; }
  virtual void SetDividerLightColor(TColor Value);
  TOnKxInspectorSetItemColors OnSetItemColors;

 private:
  // The dotted line under a row, from Left to Right on row Y.
  void PaintRowSeparator(Integer Left, Integer Right, Integer Y);
  // The row's name, value and button image.
  void DrawItemTexts();
  // At the first row of a Paint: the separators and dividers of every row
  // the paint will draw (the dividers as one line of each colour per run of
  // rows that have one), under what the rows draw after them.
  void DrawDividersAhead();
  // The paint the dividers were drawn ahead for, its first row, the rows'
  // tops, bottoms (their separators' lines) and items, and the selected
  // item (a row found otherwise draws its own).
  struct TDividersAhead {
    Integer Serial = -1;
    Integer First = 0;
    std::vector<Integer> Tops, Bottoms;
    std::vector<TKxCustomInspectorItem*> Items;
    TKxCustomInspectorItem* Selected = nullptr;
  } FDividersAhead;

  TColor FDividerLightColor = clBtnHighlight;
  // One row of the dots, drawn with its gaps transparent.
  std::unique_ptr<TBitmap> FSeparatorDots;
};

class TKxInspectorDotNETPainter : public TKxInspectorBorlandNETBasePainter {
  VCL_DECLARE_CLASS(TKxInspectorDotNETPainter, TKxInspectorBorlandNETBasePainter)
 public:
  explicit TKxInspectorDotNETPainter(TComponent* AOwner);
  ~TKxInspectorDotNETPainter() override;
  void ApplyNameFont() override;
  void DoPaint() override;
  TFont* GetHideSelectFont() const override { return FHideSelectFont.get(); }
  TColor GetHideSelectColor() const override { return FHideSelectColor; }
  void InitializeColors() override;
  void PaintDivider(Integer X, Integer YTop, Integer YBottom) override;
  void SetHideSelectColor(TColor Value) override;
  void SetHideSelectFont(TFont* Value) override { FHideSelectFont->Assign(Value); }
  TOnKxInspectorSetItemColors OnSetItemColors;

 private:
  TColor FHideSelectColor = clBtnFace;
  std::unique_ptr<TFont> FHideSelectFont;
};

// ---------------------------------------------------------------------------
// Data layer
// ---------------------------------------------------------------------------
// Which register serves a data class; data classes without their own
// register inherit their parent's.
using TKxItemRegisterGetter = TKxInspectorRegister* (*)();
void RegisterDataClassRegister(TClass DataClass, TKxItemRegisterGetter Getter);
TKxInspectorRegister* ItemRegisterOf(TClass DataClass);

class TKxCustomInspectorData : public TPersistent {
  VCL_DECLARE_CLASS(TKxCustomInspectorData, TPersistent)
 public:
  ~TKxCustomInspectorData() override;
  KX_INSPECTOR_POOLED_STORAGE

  virtual void CheckReadAccess();
  virtual void CheckWriteAccess();
  virtual Extended GetAsFloat();
  virtual Int64 GetAsInt64();
  virtual TMethod GetAsMethod();
  virtual Int64 GetAsOrdinal();
  virtual String GetAsString();
  virtual Variant GetAsVariant();
  // Fills Buffer (at least 32 bytes) with the set's bytes.
  virtual void GetAsSet(void* Buffer);
  virtual void SetAsFloat(Extended Value);
  virtual void SetAsInt64(Int64 Value);
  virtual void SetAsMethod(const TMethod& Value);
  virtual void SetAsOrdinal(Int64 Value);
  virtual void SetAsString(const String& Value);
  virtual void SetAsVariant(const Variant& Value);
  virtual void SetAsSet(const void* Buffer);
  virtual String GetName() const { return FName; }
  virtual void SetName(const String& Value);
  virtual PTypeInfo GetTypeInfo() const { return FTypeInfo; }
  virtual void SetTypeInfo(PTypeInfo Value);
  virtual void Invalidate();
  virtual void InvalidateData();
  virtual bool IsEqualReference(TKxCustomInspectorData* Ref);
  virtual void NotifyRemoveData(TKxCustomInspectorData*) {}
  // Whether NotifyRemoveData does anything for this class: the register
  // tells only the objects that listen, so a class that overrides
  // NotifyRemoveData answers true here.
  virtual bool ListensForRemovals() const { return false; }
  // The one object whose removal a listener cares about (nil: every
  // removal). The register tells such a listener of that object alone.
  virtual TKxCustomInspectorData* RemovalSubject() const { return nullptr; }
  // Hash of what IsEqualReference compares; equal references hash alike.
  virtual size_t ReferenceKey() const { return std::hash<const void*>()(this); }
  virtual bool SupportsMethodPointers() const { return false; }
  virtual bool HasValue();
  virtual bool IsAssigned();
  virtual bool IsInitialized();
  virtual bool IsReadOnlyProperty();
  // The register of this object's class.
  virtual TKxInspectorRegister* GetItemRegister() const { return ItemRegisterOf(ClassType()); }
  static TKxInspectorRegister* ItemRegister();
  virtual TKxCustomInspectorItem* NewItem(TKxCustomInspectorItem* AParent);

  void InitEdits();
  void DoneEdits(bool CancelEdits);
  void RefreshEdits();
  void RemoveItem(TKxCustomInspectorItem* Item);
  Integer GetItemCount() const { return Integer(FItems.size()); }
  TKxCustomInspectorItem* GetItems(Integer I) const;
  bool IsRegistered() const { return FRegistered; }

  TKxRareEvent<TNotifyEvent> OnDataChanged;

 protected:
  TKxCustomInspectorData(const String& AName, PTypeInfo ATypeInfo);
  // Hands a fresh object to the data register; returns the object to use.
  static TKxCustomInspectorData* RegisterInstance(TKxCustomInspectorData* Data);
  virtual void DoDataChanged();
  [[noreturn]] void NoAccessAs(const char* TypeWord) const;
  // After a successful write: notifies (InvalidateData) and repaints.
  void Changed();
  bool ShowsItem(const TKxCustomInspectorItem* Item) const;
  // Re-files this object in the data register after its identity changed.
  void Rekey();
  // Held while outside code runs (an application's handler, a dataset's
  // events): rows cleared meanwhile free this object only when it ends.
  class TKeepAlive;

 private:
  friend class TKxInspDataReg;
  friend TKxCustomInspectorItem* NewItemOrDrop(TKxCustomInspectorData* Data, TKxCustomInspectorItem* AParent);
  PTypeInfo FTypeInfo = nullptr;
  TKxInspItemRefs FItems;
  String FName;
  bool FRegistered = false;
  bool FDestroying = false;
  Integer FBusy = 0;          // notifications running
  bool FFreePending = false;  // the last item went while notifying
  size_t FRegKey = 0;
  uint64_t FRegSeq = 0;
  const TKxCustomInspectorData* FRegSubject = nullptr;  // filed under as a listener of one object
  bool FRegListenedTo = false;  // a listener of this object alone was filed
};

// The typed accessors a concrete data class provides.
#define KX_INSPECTOR_DATA_ACCESSORS                     \
  Extended GetAsFloat() override;                       \
  Int64 GetAsInt64() override;                          \
  TMethod GetAsMethod() override;                       \
  Int64 GetAsOrdinal() override;                        \
  String GetAsString() override;                        \
  Variant GetAsVariant() override;                      \
  void GetAsSet(void* Buffer) override;                 \
  void SetAsFloat(Extended Value) override;             \
  void SetAsInt64(Int64 Value) override;                \
  void SetAsMethod(const TMethod& Value) override;      \
  void SetAsOrdinal(Int64 Value) override;              \
  void SetAsString(const String& Value) override;       \
  void SetAsVariant(const Variant& Value) override;     \
  void SetAsSet(const void* Buffer) override;

// A variable at an address, described by type information.
class TKxInspectorVarData : public TKxCustomInspectorData {
  VCL_DECLARE_CLASS(TKxInspectorVarData, TKxCustomInspectorData)
 public:
  static TKxCustomInspectorItem* New(TKxCustomInspectorItem* AParent, const String& AName,
                                     PTypeInfo ATypeInfo, void* AAddress);
  static TKxInspectorRegister* ItemRegister();
  virtual void* GetAddress() const { return FAddress; }
  virtual void SetAddress(void* Value);

  KX_INSPECTOR_DATA_ACCESSORS
  bool IsEqualReference(TKxCustomInspectorData* Ref) override;
  size_t ReferenceKey() const override { return std::hash<const void*>()(FAddress); }
  bool SupportsMethodPointers() const override { return true; }
  bool HasValue() override;
  bool IsAssigned() override;
  bool IsInitialized() override;

 protected:
  TKxInspectorVarData(const String& AName, PTypeInfo ATypeInfo, void* AAddress);

 private:
  void* FAddress = nullptr;
};

// A published property of an object.
class TKxInspectorPropData : public TKxCustomInspectorData {
  VCL_DECLARE_CLASS(TKxInspectorPropData, TKxCustomInspectorData)
 public:
  ~TKxInspectorPropData() override;
  static TKxCustomInspectorItem* New(TKxCustomInspectorItem* AParent, TObject* AInstance, PPropInfo AProp);
  static TKxCustomInspectorItem* New(TKxCustomInspectorItem* AParent, TObject* AInstance,
                                     const String& PropName);
  static TKxInspectorItemInstances New(TKxCustomInspectorItem* AParent, TObject* AInstance,
                                       TTypeKinds TypeKinds);
  static TKxInspectorItemInstances New(TKxCustomInspectorItem* AParent, TObject* AInstance,
                                       const std::vector<PPropInfo>& Props);
  static TKxInspectorItemInstances NewByNames(TKxCustomInspectorItem* AParent, TObject* AInstance,
                                              const std::vector<String>& Names, bool Exclude,
                                              TTypeKinds TypeKinds);
  static void AddTypeMapping(PTypeInfo Target, PTypeInfo Source, TClass ObjectClass, const String& PropName);
  static TKxInspectorRegister* ItemRegister();
  static TKxInspectorRegister* TypeInfoMapRegister();

  virtual TObject* GetInstance() const { return FInstance; }
  virtual PPropInfo GetProp() const { return FProp; }
  virtual void SetInstance(TObject* Value);
  virtual void SetProp(PPropInfo Value);

  KX_INSPECTOR_DATA_ACCESSORS
  bool IsEqualReference(TKxCustomInspectorData* Ref) override;
  size_t ReferenceKey() const override;
  bool SupportsMethodPointers() const override { return true; }
  bool HasValue() override { return IsInitialized(); }
  bool IsAssigned() override { return IsInitialized(); }
  bool IsInitialized() override { return FInstance && FProp; }
  bool IsReadOnlyProperty() override;
  // The instance went away: the data keeps its items and reports itself
  // uninitialised from now on.
  void InstanceFreed();

 protected:
  TKxInspectorPropData(const String& AName, TObject* AInstance, PPropInfo AProp);

 private:
  friend class TKxInspInstanceWatch;
  void BeginWrite(TTypeKinds Kinds, const char* TypeWord);
  void Follow(TObject* Instance, bool On);
  TObject* FInstance = nullptr;
  PPropInfo FProp = nullptr;
  bool FFollowed = false;  // the instance is a component that reports its end
  uint32_t FWatchAt = 0;   // its place in the list of the objects that follow it
};

// One member of a set, shown as a Boolean under the set's item.
class TKxInspectorSetMemberData : public TKxCustomInspectorData {
  VCL_DECLARE_CLASS(TKxInspectorSetMemberData, TKxCustomInspectorData)
 public:
  static TKxCustomInspectorItem* New(TKxCustomInspectorItem* AParent, Integer Ordinal,
                                     TKxCustomInspectorData* ASetData);
  Integer GetBitOffset() const { return FBitOffset; }
  TKxCustomInspectorData* GetSetData() const { return FDataParent; }

  KX_INSPECTOR_DATA_ACCESSORS
  bool IsEqualReference(TKxCustomInspectorData* Ref) override;
  size_t ReferenceKey() const override;
  void NotifyRemoveData(TKxCustomInspectorData* Data) override;
  bool ListensForRemovals() const override { return true; }
  TKxCustomInspectorData* RemovalSubject() const override { return FDataParent; }
  bool HasValue() override { return true; }
  bool IsAssigned() override { return true; }
  // A member reads through its set: it lives as long as the set's data does.
  bool IsInitialized() override { return FDataParent && FDataParent->IsInitialized(); }

 protected:
  TKxInspectorSetMemberData(const String& AName, Integer ABitOffset, TKxCustomInspectorData* ASetData);

 private:
  Integer FBitOffset;
  TKxCustomInspectorData* FDataParent;
};

// Bytes a value of the set type occupies, and the ordinal of its bit 0.
Integer SetTypeByteCount(PTypeInfo SetType);
Integer SetTypeFirstOrdinal(PTypeInfo SetType);

// ---------------------------------------------------------------------------
// Item registers
// ---------------------------------------------------------------------------
class TKxCustomInspectorRegItem : public TPersistent {
  VCL_DECLARE_CLASS(TKxCustomInspectorRegItem, TPersistent)
 public:
  explicit TKxCustomInspectorRegItem(TClass AItemClass) : FItemClass(AItemClass) {}
  virtual Integer CompareTo(TKxCustomInspectorData* ADataObj, TKxCustomInspectorRegItem* Item);
  virtual TClass GetItemClass() const { return FItemClass; }
  virtual void SetItemClass(TClass Value) { FItemClass = Value; }
  virtual void ApplyDefaults(TKxCustomInspectorItem*) {}
  virtual Integer Compare(TKxCustomInspectorData* ADataObj, TKxCustomInspectorRegItem* Item);
  virtual bool IsMatch(TKxCustomInspectorData* ADataObj) { return MatchValue(ADataObj) != 0; }
  virtual Integer MatchValue(TKxCustomInspectorData* ADataObj) = 0;
  virtual Integer MatchPercent(TKxCustomInspectorData* ADataObj) = 0;

 protected:
  // The raw-value rule: a tie keeps this registration.
  Integer CompareValues(TKxCustomInspectorData* ADataObj, TKxCustomInspectorRegItem* Item);

 private:
  TClass FItemClass;
};

class TKxInspectorTypeInfoRegItem : public TKxCustomInspectorRegItem {
  VCL_DECLARE_CLASS(TKxInspectorTypeInfoRegItem, TKxCustomInspectorRegItem)
 public:
  TKxInspectorTypeInfoRegItem(TClass AItemClass, PTypeInfo ATypeInfo)
      : TKxCustomInspectorRegItem(AItemClass), FTypeInfo(ATypeInfo) {}
  virtual PTypeInfo GetTypeInfo() const { return FTypeInfo; }
  virtual void SetTypeInfo(PTypeInfo Value) { FTypeInfo = Value; }
  Integer MatchValue(TKxCustomInspectorData* ADataObj) override;
  Integer MatchPercent(TKxCustomInspectorData* ADataObj) override { return MatchValue(ADataObj); }

 private:
  PTypeInfo FTypeInfo;
};

// Text of a control: edited in a multi-line editor whose row can be sized.
class TKxInspectorTCaptionRegItem : public TKxInspectorTypeInfoRegItem {
  VCL_DECLARE_CLASS(TKxInspectorTCaptionRegItem, TKxInspectorTypeInfoRegItem)
 public:
  using TKxInspectorTypeInfoRegItem::TKxInspectorTypeInfoRegItem;
  void ApplyDefaults(TKxCustomInspectorItem* Item) override;
};

class TKxInspectorTypeKindRegItem : public TKxCustomInspectorRegItem {
  VCL_DECLARE_CLASS(TKxInspectorTypeKindRegItem, TKxCustomInspectorRegItem)
 public:
  TKxInspectorTypeKindRegItem(TClass AItemClass, TTypeKind AKind)
      : TKxCustomInspectorRegItem(AItemClass), FTypeKind(AKind) {}
  virtual TTypeKind GetTypeKind() const { return FTypeKind; }
  virtual void SetTypeKind(TTypeKind Value) { FTypeKind = Value; }
  Integer CompareTo(TKxCustomInspectorData* ADataObj, TKxCustomInspectorRegItem* Item) override;
  Integer Compare(TKxCustomInspectorData* ADataObj, TKxCustomInspectorRegItem* Item) override;
  Integer MatchValue(TKxCustomInspectorData* ADataObj) override;
  Integer MatchPercent(TKxCustomInspectorData* ADataObj) override { return MatchValue(ADataObj) / 2; }

 private:
  TTypeKind FTypeKind;
};

class TKxInspectorPropRegItem : public TKxCustomInspectorRegItem {
  VCL_DECLARE_CLASS(TKxInspectorPropRegItem, TKxCustomInspectorRegItem)
 public:
  TKxInspectorPropRegItem(TClass AItemClass, TClass AObjectClass, const String& AName, PTypeInfo ATypeInfo)
      : TKxCustomInspectorRegItem(AItemClass), FObjectClass(AObjectClass), FName(AName), FTypeInfo(ATypeInfo) {}
  Integer Compare(TKxCustomInspectorData* ADataObj, TKxCustomInspectorRegItem* Item) override;
  Integer MatchValue(TKxCustomInspectorData* ADataObj) override;
  Integer MatchPercent(TKxCustomInspectorData* ADataObj) override;

 private:
  TClass FObjectClass;
  String FName;
  PTypeInfo FTypeInfo;
};

class TKxInspectorTypeInfoMapperRegItem : public TKxCustomInspectorRegItem {
  VCL_DECLARE_CLASS(TKxInspectorTypeInfoMapperRegItem, TKxCustomInspectorRegItem)
 public:
  TKxInspectorTypeInfoMapperRegItem(TClass AObjectClass, const String& AName, PTypeInfo ASource, PTypeInfo ATarget)
      : TKxCustomInspectorRegItem(nullptr), FObjectClass(AObjectClass), FName(AName), FSource(ASource),
        FTarget(ATarget) {}
  PTypeInfo GetNewTypeInfo() const { return FTarget; }
  Integer Compare(TKxCustomInspectorData* ADataObj, TKxCustomInspectorRegItem* Item) override;
  Integer MatchValue(TKxCustomInspectorData* ADataObj) override;
  Integer MatchPercent(TKxCustomInspectorData* ADataObj) override;

 private:
  TClass FObjectClass;
  String FName;
  PTypeInfo FSource;
  PTypeInfo FTarget;
};

class TKxInspectorRegister : public TPersistent {
  VCL_DECLARE_CLASS(TKxInspectorRegister, TPersistent)
 public:
  explicit TKxInspectorRegister(TClass ADataClass) : FDataClass(ADataClass) {}
  ~TKxInspectorRegister() override;
  void Add(TKxCustomInspectorRegItem* RegItem);
  void Delete(TKxCustomInspectorRegItem* RegItem);
  void Delete(TClass ItemClass);
  void Delete(Integer Index);
  Integer IndexOf(const TKxCustomInspectorRegItem* RegItem) const;
  Integer IndexOf(TClass ItemClass) const;
  Integer Compare(TKxCustomInspectorData* ADataObj, TKxCustomInspectorRegItem* Item1,
                  TKxCustomInspectorRegItem* Item2);
  TKxCustomInspectorRegItem* FindMatch(TKxCustomInspectorData* ADataObj);
  Integer GetCount() const { return Integer(FItems.size()); }
  TKxCustomInspectorRegItem* GetItems(Integer I) const;
  TClass GetDataClass() const { return FDataClass; }

 private:
  TClass FDataClass;
  std::vector<TKxCustomInspectorRegItem*> FItems;  // owned
};

// ---------------------------------------------------------------------------
// Unit services
// ---------------------------------------------------------------------------
// Data objects by the hash of their reference, several under one hash
// allowed: an open-addressed table, so emptying it frees one block.
class TKxInspKeyTable {
 public:
  void Insert(size_t Key, TKxCustomInspectorData* Data);
  // Takes out the entry of Data under Key (if filed there).
  void Erase(size_t Key, const TKxCustomInspectorData* Data);
  template <class F>
  void ForEach(size_t Key, F&& Fn) const {
    if (FSlots.empty()) return;
    for (size_t I = Home(Key);; I = (I + 1) & (FSlots.size() - 1)) {
      const TSlot& S = FSlots[I];
      const unsigned char St = StateOf(S);
      if (St == Empty) return;
      if (St == Full && S.Key == Key) Fn(S.Data);
    }
  }
  // Takes out every entry whose object is in Gone (compared, never used).
  template <class TSet>
  void EraseObjects(const TSet& Gone) {
    for (TSlot& S : FSlots)
      if (StateOf(S) == Full && Gone.count(S.Data)) {
        S.State = Deleted;
        --FCount;
      }
  }
  // Empties the table at once; its slots stay for the next fill.
  void Clear();

 private:
  enum : unsigned char { Empty, Full, Deleted };
  struct TSlot {
    size_t Key = 0;
    TKxCustomInspectorData* Data = nullptr;
    uint32_t Generation = 0;  // a slot of an earlier one is empty
    unsigned char State = Empty;
  };
  static constexpr size_t MaxKeptSlots = size_t(1) << 19;
  unsigned char StateOf(const TSlot& S) const {
    return S.Generation == FGeneration ? S.State : static_cast<unsigned char>(Empty);
  }
  size_t Home(size_t Key) const { return size_t((uint64_t(Key) * 0x9E3779B97F4A7C15ull) >> 20) & (FSlots.size() - 1); }
  void Grow();
  std::vector<TSlot> FSlots;  // a power of two long
  size_t FCount = 0, FUsed = 0;  // full slots; full and deleted ones
  uint32_t FGeneration = 1;
};

// Shares one data object among all items that show the same value.
class TKxInspDataReg : public TPersistent {
  VCL_DECLARE_CLASS(TKxInspDataReg, TPersistent)
 public:
  TKxInspDataReg() = default;
  ~TKxInspDataReg() override;
  Integer GetCount() const { return FOrderCount - Integer(FGone.size()); }
  TKxCustomInspectorData* GetItems(Integer I) const;
  TKxCustomInspectorData* Add(TKxCustomInspectorData* Data);
  void Clear();
  Integer Locate(TKxCustomInspectorData* Data) const;
  void Remove(TKxCustomInspectorData* Data);
  // A teardown of many rows at once (nestable): while it runs, the objects
  // that go are not taken out of the lookup tables one by one; the tables
  // drop them together when the teardown ends (or before anything looks
  // something up or files a new object). Listeners are still told.
  void BeginTeardown();
  void EndTeardown();
  bool InTeardown() const { return FTeardown > 0; }

 private:
  friend class TKxCustomInspectorData;
  // Takes the objects gone during a teardown out of the tables.
  void DropGone();
  TKxCustomInspectorData* Find(TKxCustomInspectorData* Data) const;
  // Takes Data out and tells the listening objects it left.
  void Unfile(TKxCustomInspectorData* Data);
  // Files Data under its new reference, keeping its place in the order.
  void Rekey(TKxCustomInspectorData* Data);
  void UnfileKey(TKxCustomInspectorData* Data);
  void File(TKxCustomInspectorData* Data);
  // Registration order (oldest first) by running number; an object taken
  // out leaves a hole (null) until the holes are packed.
  std::vector<std::pair<uint64_t, TKxCustomInspectorData*>> FByOrder;
  Integer FOrderCount = 0;  // filled places of FByOrder
  void PackOrder();
  void UnfileOrder(TKxCustomInspectorData* Data);
  TKxInspKeyTable FByKey;
  // Listeners of every removal, and those told of one object's only (by the
  // object they listen to), each keyed by its running number.
  std::map<uint64_t, TKxCustomInspectorData*> FListeners;
  // A subject's listeners are sorted by running number (they mostly come
  // and go at the end); the list last looked up is kept at hand, as the
  // members of one set go one after another.
  using TListenerList = std::vector<std::pair<uint64_t, TKxCustomInspectorData*>,
                                    TKxInspPoolAllocator<std::pair<uint64_t, TKxCustomInspectorData*>>>;
  std::unordered_map<const TKxCustomInspectorData*, TListenerList> FSubjectListeners;
  const TKxCustomInspectorData* FLastSubject = nullptr;
  TListenerList* FLastSubjectList = nullptr;
  TListenerList* SubjectListeners(const TKxCustomInspectorData* Subject);
  void ForgetSubject(const TKxCustomInspectorData* Subject);
  uint64_t FNextSeq = 1;
  bool FClearing = false;
  Integer FTeardown = 0;
  // Gone during the teardown, still in FByOrder and FByKey (never looked at
  // through these pointers: the objects are freed).
  std::vector<const TKxCustomInspectorData*> FGone;
};
TKxInspDataReg* DataRegister();

// Saved brush, pen and font of a canvas.
Integer SaveCanvasState(TCanvas* Canvas);
void ApplyCanvasState(TCanvas* Canvas, Integer Index);
void RestoreCanvasState(TCanvas* Canvas, Integer Index = -1);
// Slots the canvas-state stack holds now (it grows as saves nest).
Integer CanvasStateSlots();

// Type information of a type by its name ("unsigned int", "Double"); null
// when no helper class publishes a property named after it.
PTypeInfo TypeInfoFromName(const String& Name);
void RegisterTypeInfoHelper(TClass HelperClass);

// Inspectors alive outside the form designer; they follow the activation of
// the application's main window.
void RegisterLiveInspector(TKxCustomInspector* Inspector);
void UnregisterLiveInspector(TKxCustomInspector* Inspector);
Integer LiveInspectorCount();

}  // namespace kx

// The typed items (integer, enumeration, float, set, character, string,
// variant, Boolean) and the kinds built on them.
#include "KxInspector.items.h"
// The object, component, font, string-list and method items.
#include "KxInspector.classes.h"
