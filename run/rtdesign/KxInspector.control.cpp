// The inspector control: the list of shown rows, their layout in one column
// or in bands, the divider, scroll bars, selection and update locking.
#include <algorithm>
#include <cmath>

#include "KxInspector.h"
#include "KxInspectorConst.h"
#include "SysUtils.h"
#include "win/Windows.h"
#include "vcl/Controls.internal.h"

namespace kx {

VCL_ENUM(TKxInspectorStyle, isBorland, isDotNet, isItemPainter)

VCL_CLASS_EX(TKxCustomInspector, TKxExCustomControl, nullptr, {
  // What the constructor sets is what a form file leaves out.
  Published<TKxCustomInspector>(Rec)
      .RedeclareDefaults({{"BevelKind", bkTile}, {"BevelInner", bvNone}, {"BevelOuter", bvLowered},
                          {"TabStop", true}, {"DoubleBuffered", true}});
})

VCL_CLASS_EX(TKxInspector, TKxCustomInspector, &DefaultFactory<TKxInspector>, {
  using I = TKxInspector;
  Published<I>(Rec)
      .Prop("Style", &I::GetStyle, &I::SetStyle).Default(isBorland)
      .Prop("AutoComplete", &I::GetAutoComplete, &I::SetAutoComplete).Default(true)
      .Prop("AutoDropDown", &I::GetAutoDropDown, &I::SetAutoDropDown).Default(false)
      .Prop("BandWidth", &I::GetBandWidth, &I::SetBandWidth).Default(150)
      .Prop("CollapseButton", &I::GetCollapseButton, &I::SetCollapseButton)
      .Prop("RelativeDivider", &I::GetRelativeDivider, &I::SetRelativeDivider).Default(false)
      .Prop("Divider", &I::GetDivider, &I::SetDivider).Default(75)
      .Prop("ExpandButton", &I::GetExpandButton, &I::SetExpandButton)
      .Prop("ItemHeight", &I::GetItemHeight, &I::SetItemHeight)
      .Prop("Painter", &I::GetPainter, &I::SetPainter)
      .Prop("ReadOnly", &I::GetReadOnly, &I::SetReadOnly).Default(false)
      .Prop("UseBands", &I::GetUseBands, &I::SetUseBands).Default(false)
      .Prop("WantTabs", &I::GetWantTabs, &I::SetWantTabs).Default(false)
      .Prop("AfterDataCreate", &I::AfterDataCreate)
      .Prop("AfterItemCreate", &I::AfterItemCreate)
      .Prop("BeforeItemCreate", &I::BeforeItemCreate)
      .Prop("BeforeSelection", &I::BeforeSelection)
      .Prop("OnDataValueChanged", &I::OnDataValueChanged)
      .Prop("OnItemSelected", &I::OnItemSelected)
      .Prop("OnItemValueChanged", &I::OnItemValueChanged)
      .Prop("OnItemValueChanging", &I::OnItemValueChanging)
      .Prop("OnItemValueError", &I::OnItemValueError)
      .Prop("OnItemDoubleClicked", &I::OnItemDoubleClicked)
      .Prop("OnItemEdit", &I::OnItemEdit)
      .Prop("BeforeEdit", &I::BeforeEdit)
      .Prop("OnEditorContextPopup", &I::OnEditorContextPopup)
      .Prop("OnEditorKeyDown", &I::OnEditorKeyDown)
      .Prop("OnEditorKeyUp", &I::OnEditorKeyUp)
      .Prop("OnEditorKeyPress", &I::OnEditorKeyPress)
      .Prop("OnEditorMouseDown", &I::OnEditorMouseDown);
})

namespace {
Integer ScrollBarHeight() { return GetSystemMetrics(SM_CYHSCROLL); }
}  // namespace

// Tells a selection lost while the list was laid out again by a call that
// runs no handler.
constexpr UINT CM_KXINSPLOSTSELECTION = WM_USER + 0x4B3;

// ---------------------------------------------------------------------------
// Life
// ---------------------------------------------------------------------------
TKxCustomInspector::TKxCustomInspector(TComponent* AOwner) : TKxExCustomControl(AOwner) {
  ControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
  FCollapseButton = std::make_unique<TBitmap>();
  FExpandButton = std::make_unique<TBitmap>();
  FBandStartsHBar = {0};
  FBandStartsNoHBar = {0};
  SetDoubleBuffered(true);
  FRoot = new TKxCustomInspectorItem(nullptr, nullptr);
  FRoot->SetInspector(this);
  FRoot->SetFlags(TInspectorItemFlags{iifReadonly, iifHidden, iifExpanded, iifVisible});
  SetBevelKind(bkTile);
  SetBevelInner(bvNone);
  SetBevelOuter(bvLowered);
  SetTabStop(true);
  SetBounds(GetLeft(), GetTop(), 300, 100);
  FDivider = -1;
  SetDivider(75);
  FBandWidth = 0;
  SetBandWidth(150);
  FStyle = isItemPainter;
  SetStyle(isBorland);
  if (!ComponentState().Contains(csDesigning))
    RegisterLiveInspector(this);
  else
    AddComponent(this, RsKxInspCategoryTest, true);
}

void TKxCustomInspector::BeforeDestruction() {
  TKxExCustomControl::BeforeDestruction();
  FDestroying = true;
  UnregisterLiveInspector(this);
}

TKxCustomInspector::~TKxCustomInspector() {
  if (!FDestroying) BeforeDestruction();
  SetPainter(nullptr);
  FSelectedIndex = -1;
  delete FRoot;
  FRoot = nullptr;
  FreeDisposed();
  if (FStylePainter) FStylePainter->SetInspector(nullptr);
  FStylePainter.reset();
  FreeRetiredPainters();
}

void TKxCustomInspector::FreeRetiredPainters() {
  std::vector<std::unique_ptr<TKxInspectorPainter>> L;
  L.swap(FRetiredPainters);
  for (auto& P : L) P->SetInspector(nullptr);
}

void TKxCustomInspector::EndPaintHold() {
  if (--FPaintDepth > 0) return;
  FreeRetiredPainters();
  QueueReleaseIfDue();
}

void TKxCustomInspector::QueueReleaseIfDue() {
  if (!FReleaseAfterPaint || FPaintDepth > 0 || FMessageDepth > 0) return;
  FReleaseAfterPaint = false;
  // Without a window, the next one made queues it (CreateWnd).
  if (HandleAllocated()) PostMessage(WindowHandle(), CM_RELEASE, 0, 0);
}

void TKxCustomInspector::ReleaseInspector() {
  if (!HandleAllocated()) throw EKxInspector(RsEKxInspReleaseNoWindow);
  FReleasing = true;
  PostMessage(WindowHandle(), CM_RELEASE, 0, 0);
}

void TKxCustomInspector::CMRelease() {
  // A paint, or another message to this inspector further up (this one is
  // the release itself): queued again when the outermost of them ends.
  if (FPaintDepth > 0 || FMessageDepth > 1) {
    FReleaseAfterPaint = true;
    return;
  }
  // A message to one of its editors still being handled further up (a
  // handler that released it, then ran a modal loop): the platform queues
  // the release again once that has returned.
  if (vcl::detail::DispatchRunsWithin(WindowHandle())) {
    vcl::detail::HoldRelease(WindowHandle());
    return;
  }
  delete this;
}

void TKxCustomInspector::CreateWnd() {
  TKxExCustomControl::CreateWnd();
  UpdateScrollBars();
  // A loss found while there was no window is told from the queue.
  PostLostSelection();
  // A release queued to an earlier window went with it.
  if (FReleasing) PostMessage(WindowHandle(), CM_RELEASE, 0, 0);
}

void TKxCustomInspector::PostLostSelection() {
  if (!FLostSelection || IsDestroying() || !HandleAllocated()) return;
  // Posted to an earlier window, the news went with it.
  if (FLostSelectionPostedTo == WindowHandle()) return;
  FLostSelectionPostedTo = WindowHandle();
  PostMessage(WindowHandle(), CM_KXINSPLOSTSELECTION, 0, 0);
}

bool TKxCustomInspector::HandleLostSelectionMessage(TMessage& M) {
  if (M.Msg != CM_KXINSPLOSTSELECTION) return false;
  FLostSelectionPostedTo = 0;
  // Nothing of this inspector is touched afterwards: the handler may free it.
  AnnounceLostSelection();
  return true;
}

// ---------------------------------------------------------------------------
// Style and painter
// ---------------------------------------------------------------------------
TKxInspectorPainter* TKxCustomInspector::GetActivePainter() const {
  return FStyle == isItemPainter ? FPainter : FStylePainter.get();
}

void TKxCustomInspector::SetStyle(TKxInspectorStyle Value) {
  if (Value == FStyle) return;
  FInStyleChange = true;
  try {
    if (Value != isItemPainter || FPainter) FStyle = Value;
    if (FStylePainter && FPaintDepth > 0) {
      // A handler of the paint changed the look: the paint still runs in
      // the old painter, which stays alive (and tied to this inspector)
      // until the paint ends.
      FRetiredPainters.push_back(std::move(FStylePainter));
    } else if (FStylePainter) {
      FStylePainter->SetInspector(nullptr);
      FStylePainter.reset();
    }
    if (FStyle != isItemPainter || !FPainter) {
      SetPainter(nullptr);
      if (FStyle == isDotNet)
        FStylePainter = std::make_unique<TKxInspectorDotNETPainter>(nullptr);
      else
        FStylePainter = std::make_unique<TKxInspectorBorlandPainter>(nullptr);
      FStylePainter->SetInspector(this);
      if (HandleAllocated()) UpdateScrollBars();
    }
  } catch (...) {
    FInStyleChange = false;
    throw;
  }
  FInStyleChange = false;
}

void TKxCustomInspector::SetPainter(TKxInspectorPainter* Value) {
  if (Value == FPainter) return;
  if (Value && Value->GetInspector() && Value->GetInspector() != this) throw EKxInspector(RsEKxInspPaintOnlyUsedOnce);
  if (FPainter) {
    FPainter->RemoveFreeNotification(this);
    FPainter->SetInspector(nullptr);
  }
  FPainter = Value;
  if (Value) {
    SetStyle(isItemPainter);
    Value->SetInspector(this);
    Value->FreeNotification(this);
    if (HandleAllocated()) UpdateScrollBars();
  } else if (!FInStyleChange) {
    SetStyle(isBorland);
  }
}

void TKxCustomInspector::Notification(TComponent* AComponent, TOperation Operation) {
  TKxExCustomControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FPainter) {
    FPainter = nullptr;
    if (!IsDestroying() && FStyle == isItemPainter) SetStyle(isBorland);
  }
  if (AComponent == FStylePainter.get()) FStylePainter.release();
  if (AComponent == FInspectObject) FInspectObject = nullptr;
}

void TKxCustomInspector::SetCollapseButton(TBitmap* Value) {
  if (Value == FCollapseButton.get()) return;
  FCollapseButton->Assign(Value);
  if (HandleAllocated()) UpdateScrollBars();
}

void TKxCustomInspector::SetExpandButton(TBitmap* Value) {
  if (Value == FExpandButton.get()) return;
  FExpandButton->Assign(Value);
  if (HandleAllocated()) UpdateScrollBars();
}

void TKxCustomInspector::Paint() {
  TKxInspectorPainter* P = GetActivePainter();
  if (!P) {
    Canvas()->Brush()->SetColor(GetColor());
    Canvas()->FillRect(GetClientRect());
    if (ComponentState().Contains(csDesigning)) Canvas()->TextOut(10, 10, GetName() + ":" + ClassName());
    return;
  }
  if (FReleasing) return;
  // A handler of the paint may free the inspector: nothing of it is touched
  // once its token has expired.
  const TPaintHold Hold(this);
  const std::weak_ptr<void>& Alive = Hold.Alive();
  // A handler the look calls may change the look: the replaced painter
  // stops after the row it draws, and the new look draws the whole frame
  // again, so a paint never shows two looks. A look changed again in that
  // second pass shows from the next paint.
  for (Integer Pass = 0; P; ++Pass) {
    if (Pass == 2) {
      Invalidate();
      break;
    }
    // A paint runs no handler: a selection the new layout loses is told
    // through the queue.
    if (FListStale) {
      RebuildVisible();
      SetTopIndex(FTopIndex);
      UpdateScrollBars();
    }
    EnsureList();
    IncPaintGeneration();
    P->Setup(Canvas());
    P->Paint();
    if (Alive.expired() || FReleasing) return;
    TKxInspectorPainter* Now = GetActivePainter();
    if (Now == P) break;
    P = Now;
  }
}

// ---------------------------------------------------------------------------
// Visible list and layout
// ---------------------------------------------------------------------------
void TKxCustomInspector::AddRows(TKxCustomInspectorItem* Parent) {
  TKxInspectorItemInstances L;
  Parent->BuildDisplayableList(L);
  std::stable_sort(L.begin(), L.end(), [](TKxCustomInspectorItem* A, TKxCustomInspectorItem* B) {
    return A->GetDisplayIndex() < B->GetDisplayIndex();
  });
  for (TKxCustomInspectorItem* I : L) {
    FVisible.push_back(I);
    if (I->GetExpanded() && I->GetVisible()) AddRows(I);
  }
}

void TKxInspRowIndex::Assign(const std::vector<TKxCustomInspectorItem*>& Rows) {
  size_t Size = 0;
  if (!Rows.empty()) {
    Size = 16;
    while (Size < 2 * Rows.size()) Size *= 2;
  }
  // A table much larger than the rows need is given back, unless it is of
  // a size kept for the next fill.
  if (FSlots.capacity() > 4 * Size + 64 && FSlots.capacity() > (size_t(1) << 18)) std::vector<TSlot>().swap(FSlots);
  FSlots.assign(Size, TSlot{nullptr, -1});
  for (size_t I = 0; I < Rows.size(); ++I)
    for (size_t K = Home(Rows[I]);; K = (K + 1) & (Size - 1))
      if (!FSlots[K].Item || FSlots[K].Item == Rows[I]) {
        FSlots[K] = TSlot{Rows[I], Integer(I)};
        break;
      }
}

Integer TKxInspRowIndex::Find(const TKxCustomInspectorItem* Item) const {
  if (FSlots.empty() || !Item) return -1;
  for (size_t K = Home(Item);; K = (K + 1) & (FSlots.size() - 1)) {
    if (FSlots[K].Item == Item) return FSlots[K].Index;
    if (!FSlots[K].Item) return -1;
  }
}

void TKxCustomInspector::RebuildVisible() {
  TKxCustomInspectorItem* Sel =
      FSelectedIndex >= 0 && FSelectedIndex < Integer(FVisible.size()) ? FVisible[size_t(FSelectedIndex)] : nullptr;
  FVisible.clear();
  FVisibleIndex.Clear();
  FRowTops.clear();
  if (FRoot) AddRows(FRoot);
  FVisibleIndex.Assign(FVisible);
  FListStale = false;
  // The selection follows its item to its new row; an item no longer shown
  // leaves the selection. Its edit ends and the change is told once the
  // caller can bear handlers: getters and paints lay the list out too, and
  // a handler freeing the inspector under them would leave them on freed
  // memory.
  const Integer SelRow = Sel ? FVisibleIndex.Find(Sel) : -1;
  TKxCustomInspectorItem* LostEditor = nullptr;
  if (SelRow >= 0) {
    FSelectedIndex = SelRow;
  } else if (Sel || FSelectedIndex >= 0) {
    LostEditor = Sel;
    FSelectedIndex = -1;
    if (!FLostSelection) {
      FLostSelection = true;
      FLostRow = Sel;
      FLostRowLife = Sel ? Sel->GetLife() : std::weak_ptr<void>();
    }
    // Told when the queue comes back here, unless a public call that may
    // run handlers tells it first.
    PostLostSelection();
  }
  CalcImageHeight();
  // The lost row's editor would stand over whatever row now lies under it
  // until the news is told: it leaves the screen now, keeping its text.
  if (LostEditor) LostEditor->HideEditorOfLostRow();
}

bool TKxCustomInspector::TellLostSelectionBefore(const TKxCustomInspectorItem* Row) {
  if (!Row) return true;
  auto Holds = [Row](const TKxCustomInspectorItem* Lost) {
    for (const TKxCustomInspectorItem* P = Lost; P; P = P->GetParent())
      if (P == Row) return true;
    return false;
  };
  if (FLostSelection && FLostRow && !FLostRowLife.expired() && Holds(FLostRow)) return AnnounceLostSelection();
  if (FAnnouncedRow && !FAnnouncedRowLife.expired() && FAnnouncedRow->GetEditing() && Holds(FAnnouncedRow)) {
    std::weak_ptr<void> Alive = FAlive;
    FAnnouncedRow->DoneEdit(false);
    return !Alive.expired();
  }
  return true;
}

bool TKxCustomInspector::AnnounceLostSelection() {
  if (!FLostSelection || IsDestroying()) return true;
  FLostSelection = false;
  TKxCustomInspectorItem* Row = FLostRowLife.expired() ? nullptr : FLostRow;
  std::weak_ptr<void> RowLife = FLostRowLife;
  FLostRow = nullptr;
  FLostRowLife.reset();
  std::weak_ptr<void> Alive = FAlive;
  // BeforeSelection hears of the change to no row as it hears of a user's;
  // the row is no longer shown, so its answer cannot keep it.
  if (!GetSelected()) {
    // Rows the handler deletes end the lost row's edit first.
    FAnnouncedRow = Row;
    FAnnouncedRowLife = RowLife;
    try {
      DoBeforeItemSelect(nullptr);
    } catch (...) {
      if (!Alive.expired()) {
        FAnnouncedRow = nullptr;
        FAnnouncedRowLife.reset();
      }
      throw;
    }
    if (Alive.expired()) return false;
    FAnnouncedRow = nullptr;
    FAnnouncedRowLife.reset();
    if (RowLife.expired()) Row = nullptr;
  }
  // The row may have been selected again meanwhile: its edit stays, and
  // its editor shows again.
  if (Row && Row == GetSelected()) {
    if (Row->GetEditing()) Row->ShowEditorAgain();
  } else if (Row && Row->GetEditing()) {
    Row->DoneEdit(false);
    if (Alive.expired()) return false;
  }
  DoItemSelected();
  return !Alive.expired();
}

void TKxCustomInspector::EnsureList() {
  if (FListStale) RebuildVisible();
  if (FRowTops.empty()) CalcImageHeight();
}

Integer TKxCustomInspector::VisibleCount() {
  EnsureList();
  return Integer(FVisible.size());
}

TKxCustomInspectorItem* TKxCustomInspector::VisibleItems(Integer I) {
  EnsureList();
  return I >= 0 && I < Integer(FVisible.size()) ? FVisible[size_t(I)] : nullptr;
}

Integer TKxCustomInspector::VisibleIndex(const TKxCustomInspectorItem* Item) {
  EnsureList();
  return FVisibleIndex.Find(Item);
}

Integer TKxCustomInspector::CalcImageHeight() {
  if (FListStale) RebuildVisible();
  FRowTops.assign(FVisible.size() + 1, 0);
  FBandStartsHBar.assign(1, 0);
  FBandStartsNoHBar.assign(1, 0);
  // Only bands depend on the client height: a list without them is laid
  // out without asking for the window (whose form may be going).
  Integer WithBar = 0, WithoutBar = 0;
  bool HasBar = FUseBands && HandleAllocated() && (GetWindowLong(WindowHandle(), GWL_STYLE) & WS_HSCROLL);
  if (!FUseBands) {
  } else if (HasBar) {
    WithBar = ClientHeight();
    WithoutBar = ClientHeight() + ScrollBarHeight();
  } else {
    WithoutBar = ClientHeight();
    WithBar = ClientHeight() - ScrollBarHeight();
  }
  Integer SumBar = 0, SumNoBar = 0;
  Int64 Total = 0;
  for (size_t I = 0; I < FVisible.size(); ++I) {
    Integer H = std::max(0, FVisible[I]->GetHeight());
    FRowTops[I] = Integer(std::min<Int64>(Total, INT32_MAX));
    Total += H;
    if (FUseBands) {
      if (SumBar + H > WithBar && SumBar > 0) {
        FBandStartsHBar.push_back(Integer(I));
        SumBar = 0;
      }
      if (SumNoBar + H > WithoutBar && SumNoBar > 0) {
        FBandStartsNoHBar.push_back(Integer(I));
        SumNoBar = 0;
      }
      SumBar += H;
      SumNoBar += H;
    }
  }
  FRowTops.back() = Integer(std::min<Int64>(Total, INT32_MAX));
  return FRowTops.back();
}

Integer TKxCustomInspector::GetImageHeight() {
  EnsureList();
  return FRowTops.back();
}

void TKxCustomInspector::InvalidateHeight() {
  FRowTops.clear();
  // While locked the closing EndUpdate lays the rows out once.
  if (!FBandResize && FLockCount == 0 && !IsDestroying()) SetTopIndex(FTopIndex);
}

Integer TKxCustomInspector::IdxToY(Integer Index) {
  EnsureList();
  Index = std::clamp<Integer>(Index, 0, Integer(FVisible.size()));
  return FRowTops[size_t(Index)];
}

Integer TKxCustomInspector::YToIdx(Integer Y) {
  EnsureList();
  if (FVisible.empty()) return -1;
  // The first row whose bottom reaches Y.
  auto It = std::lower_bound(FRowTops.begin() + 1, FRowTops.end(), Y);
  if (It == FRowTops.end()) return -1;
  return Integer(It - FRowTops.begin()) - 1;
}

const std::vector<Integer>& TKxCustomInspector::GetBandStarts() {
  EnsureList();
  Integer Fit = FBandWidth > 0 ? ClientWidth() / FBandWidth : 0;
  return Fit < Integer(FBandStartsNoHBar.size()) ? FBandStartsHBar : FBandStartsNoHBar;
}

Integer TKxCustomInspector::GetBandFor(Integer ItemIdx) {
  const auto& B = GetBandStarts();
  auto It = std::upper_bound(B.begin(), B.end(), ItemIdx);
  return Integer(It - B.begin()) - 1;
}

Integer TKxCustomInspector::BandPosition(Integer Index) {
  const auto& B = GetBandStarts();
  auto It = std::lower_bound(B.begin(), B.end(), Index);
  return It != B.end() && *It == Index ? Integer(It - B.begin()) : -1;
}

TRect TKxCustomInspector::ViewRect() { return GetClientRect(); }

double TKxCustomInspector::ScrollFactorV() {
  // The scroll range is 32-bit, but a bar position travels in 16 bits.
  Integer H = GetImageHeight();
  return H <= 32767 ? 1.0 : double(H) / 32767.0;
}

void TKxCustomInspector::UpdateScrollBars() {
  if (IsDestroying() || !HandleAllocated()) return;
  HWND W = WindowHandle();
  if (FUseBands) {
    ShowScrollBar(W, SB_VERT, false);
    Integer N = Integer(GetBandStarts().size());
    Integer P = FBandWidth > 0 ? ClientWidth() / FBandWidth : 0;
    if (P < N) {
      TScrollInfo SI;
      SI.fMask = SIF_ALL;
      SI.nMin = 0;
      SI.nMax = N - 1;
      SI.nPage = UINT(std::max(P, 0));
      SI.nPos = GetBandFor(FTopIndex);
      SetScrollInfo(W, SB_HORZ, SI, true);
    }
    ShowScrollBar(W, SB_HORZ, P < N);
  } else {
    ShowScrollBar(W, SB_HORZ, false);
    double F = ScrollFactorV();
    Integer Image = GetImageHeight();
    bool Need = Image > ClientHeight();
    if (Need) {
      TScrollInfo SI;
      SI.fMask = SIF_ALL;
      SI.nMin = 0;
      SI.nMax = Integer(std::lround(Image / F)) - 1;
      SI.nPage = UINT(std::lround(ClientHeight() / F));
      SI.nPos = Integer(std::lround(IdxToY(FTopIndex) / F));
      SetScrollInfo(W, SB_VERT, SI, true);
    }
    ShowScrollBar(W, SB_VERT, Need);
  }
  Invalidate();
}

void TKxCustomInspector::SetTopIndex(Integer Value) {
  EnsureList();
  Integer Max;
  if (FUseBands) {
    const auto& B = GetBandStarts();
    Integer N = Integer(B.size());
    Integer Fit = FBandWidth > 0 ? ClientWidth() / FBandWidth : 0;
    Integer Pos = std::min(std::max(0, N - Fit), N - 1);
    Max = B[size_t(Pos)];
  } else {
    Integer Excess = GetImageHeight() - ClientHeight();
    // The first row that lets the last row end at the bottom; 0 when all fit.
    if (Excess <= 0) {
      Max = 0;
    } else {
      Integer I = YToIdx(Excess);
      Max = I < 0 ? 0 : (FRowTops[size_t(I)] < Excess ? I + 1 : I);
      Max = std::min(Max, std::max(0, VisibleCount() - 1));
    }
  }
  Value = std::max(std::min(Value, Max), 0);
  if (FUseBands) {
    Integer Band = GetBandFor(Value);
    if (Band < 0) throw EKxInspector(RsEKxAssertSetTopIndex);
    Value = GetBandStarts()[size_t(Band)];
  }
  if (Value != FTopIndex) {
    FTopIndex = Value;
    if (HandleAllocated()) UpdateScrollBars();
  }
}

Integer TKxCustomInspector::GetLastFullVisible() {
  Integer Y0 = IdxToY(FTopIndex);
  Integer N = YToIdx(Y0 + ClientHeight() - 1);
  if (N < 0) return VisibleCount() - 1;
  while (N > FTopIndex && FRowTops[size_t(N) + 1] - Y0 > ClientHeight()) --N;
  return N;
}

void TKxCustomInspector::WMHScroll(TMessage& M) {
  const auto& B = GetBandStarts();
  Integer I = std::max(0, BandPosition(FTopIndex));
  Integer Page = FBandWidth > 0 ? ClientWidth() / FBandWidth : 1;
  Integer Code = Integer(M.WParam & 0xFFFF), Pos = Integer((M.WParam >> 16) & 0xFFFF);
  Integer D = 0;
  switch (Code) {
    case SB_LINEUP: D = -1; break;
    case SB_LINEDOWN: D = 1; break;
    case SB_PAGEUP: D = -Page; break;
    case SB_PAGEDOWN: D = Page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: D = Pos - I; break;
    case SB_TOP: D = -I; break;
    case SB_BOTTOM: D = Integer(B.size()) - I - 1; break;
    default: break;
  }
  I = std::clamp<Integer>(I + D, 0, Integer(B.size()) - 1);
  SetTopIndex(B[size_t(I)]);
}

void TKxCustomInspector::WMVScroll(TMessage& M) {
  Integer Code = Integer(M.WParam & 0xFFFF), Pos = Integer((M.WParam >> 16) & 0xFFFF);
  if (Code == SB_LINEUP) return SetTopIndex(FTopIndex - 1);
  if (Code == SB_LINEDOWN) return SetTopIndex(FTopIndex + 1);
  Integer Top = IdxToY(FTopIndex);
  Integer D = 0;
  switch (Code) {
    case SB_PAGEUP: D = -ClientHeight(); break;
    case SB_PAGEDOWN: D = ClientHeight(); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: D = Integer(std::lround(ScrollFactorV() * Pos)) - Top; break;
    case SB_TOP: D = -Top; break;
    case SB_BOTTOM: D = GetImageHeight() - ClientHeight() - Top; break;
    default: break;
  }
  if (D == 0) return;
  Integer I = YToIdx(std::max(0, Top + D));
  // Past the end: the last page.
  SetTopIndex(I < 0 ? VisibleCount() : (D > 0 && I < VisibleCount() && FRowTops[size_t(I)] < Top + D ? I + 1 : I));
}

void TKxCustomInspector::BoundsChanged() {
  TKxExCustomControl::BoundsChanged();
  if (ComponentState().Contains(csLoading) || !FRoot) return;
  if (!FBandResize) {
    FRowTops.clear();
    if (GetImageHeight() <= ClientHeight() && FUseBands)
      SetTopIndex(0);
    else
      SetTopIndex(FTopIndex);
  }
  if (HandleAllocated()) UpdateScrollBars();
}

// ---------------------------------------------------------------------------
// Divider and bands
// ---------------------------------------------------------------------------
Integer TKxCustomInspector::ReferenceWidth() const {
  if (FUseBands) return FBandWidth;
  auto* Self = const_cast<TKxCustomInspector*>(this);
  return HandleAllocated() ? Self->ClientWidth() : GetWidth();
}

Integer TKxCustomInspector::GetDividerAbs() const {
  if (!FRelativeDivider) return FDivider;
  return FDivider * ReferenceWidth() / 100;
}

void TKxCustomInspector::SetDividerAbs(Integer Value) {
  Integer Ref = ReferenceWidth();
  Value = std::min(Value, Ref - 2 * FItemHeight);
  Value = std::max(Value, 2 * FItemHeight);
  FDivider = FRelativeDivider ? (Ref > 0 ? Value * 100 / Ref : 0) : Value;
  if (HandleAllocated()) UpdateScrollBars();
}

void TKxCustomInspector::SetDivider(Integer Value) {
  if (Value == FDivider) return;
  if (!FRelativeDivider)
    SetDividerAbs(Value);
  else
    SetDividerAbs(Value * ReferenceWidth() / 100);
}

void TKxCustomInspector::SetRelativeDivider(bool Value) {
  if (Value == FRelativeDivider) return;
  Integer Old = GetDividerAbs();
  FRelativeDivider = Value;
  SetDividerAbs(Old);
}

void TKxCustomInspector::SetBandWidth(Integer Value) {
  if (Value == FBandWidth) return;
  FBandWidth = Value;
  if (!FRelativeDivider && FDivider >= 0) SetDividerAbs(GetDividerAbs());
  if (HandleAllocated()) {
    CalcImageHeight();
    UpdateScrollBars();
  }
}

void TKxCustomInspector::SetUseBands(bool Value) {
  if (Value == FUseBands) return;
  FUseBands = Value;
  if (!FRelativeDivider) SetDividerAbs(GetDividerAbs());
  FRowTops.clear();
  if (HandleAllocated()) UpdateScrollBars();
}

void TKxCustomInspector::HandleBandResize(Integer X) { SetBandWidth(std::max(100, X / (FBandResizeIndex + 1))); }

void TKxCustomInspector::SetItemHeight(Integer Value) {
  if (Value == FItemHeight) return;
  FItemHeight = Value;
  FRowTops.clear();
  if (HandleAllocated()) UpdateScrollBars();
}

void TKxCustomInspector::SetWantTabs(bool Value) {
  if (Value == FWantTabs) return;
  FWantTabs = Value;
  if (HandleAllocated()) RecreateWnd();
}

// ---------------------------------------------------------------------------
// Selection
// ---------------------------------------------------------------------------
// Asking for the selection rebuilds nothing: the row at the selected index
// stays the selected item while the list is stale (a selected row that goes
// clears the index), so deleting many rows, or rows of a form being freed,
// does not lay the list out again for each one.
TKxCustomInspectorItem* TKxCustomInspector::GetSelected() {
  return FSelectedIndex >= 0 && FSelectedIndex < Integer(FVisible.size()) ? FVisible[size_t(FSelectedIndex)] : nullptr;
}

bool TKxCustomInspector::CanRebuildList() {
  if (IsDestroying()) return false;
  for (TWinControl* P = GetParent(); P; P = P->GetParent())
    if (P->ComponentState().Contains(csDestroying)) return false;
  return true;
}

// An open editor ends (dropping what was typed) when the inspector becomes
// read-only; the selected row edits again once it is writable.
void TKxCustomInspector::SetReadOnly(bool Value) {
  if (Value == FReadOnly) return;
  FReadOnly = Value;
  TKxCustomInspectorItem* S = FocusedItem();
  if (!S || IsDestroying()) return;
  // The editor's handlers may free the row or this inspector.
  std::weak_ptr<void> Alive = FAlive;
  if (Value) {
    if (S->GetEditing()) S->DoneEdit(true);
  } else if (!S->GetEditing()) {
    S->InitEdit();
  }
  if (Alive.expired()) return;
  InvalidateItem();
}

void TKxCustomInspector::SetSelected(TKxCustomInspectorItem* Item) {
  Integer I = Item ? VisibleIndex(Item) : -1;
  if (!Item || I >= 0) SetSelectedIndex(I);
}

void TKxCustomInspector::SetSelectedIndex(Integer Index) { ChangeSelection(Index, true); }

bool TKxCustomInspector::LoseSelectionOf(const TKxCustomInspectorItem* Row) {
  std::weak_ptr<void> Alive = FAlive;
  if (Row && GetSelected() == Row) ChangeSelection(-1, false);
  return !Alive.expired();
}

void TKxCustomInspector::ChangeSelection(Integer Index, bool MayRefuse) {
  // The handlers below (the selection's, also when laying the list out
  // again drops the selected row, and those of the value the old row
  // stores) may free the inspector.
  std::weak_ptr<void> Alive = FAlive;
  EnsureList();
  if (!AnnounceLostSelection()) return;
  Index = std::max(std::min(Index, VisibleCount() - 1), -1);
  if (Index == FSelectedIndex) return;
  TKxCustomInspectorItem* New = VisibleItems(Index);
  if (IsDestroying()) return;
  // BeforeSelection may free the row it is offered (inspecting the object
  // anew, clearing): its life is taken first.
  std::weak_ptr<void> NewLife = New ? New->GetLife() : std::weak_ptr<void>();
  const bool Allowed = DoBeforeItemSelect(New);
  if (Alive.expired() || (MayRefuse && !Allowed)) return;
  if (New && NewLife.expired()) return;
  if (TKxCustomInspectorItem* Old = GetSelected()) Old->DoneEdit(false);
  if (Alive.expired()) return;
  // Applying the old row's edit may have changed the list, or freed the
  // row that was to be selected.
  EnsureList();
  if (!AnnounceLostSelection()) return;
  if (New && NewLife.expired()) New = nullptr;
  Index = New ? VisibleIndex(New) : -1;
  FSelectedIndex = Index;
  if (New && Index >= 0) {
    New->ScrollInView();
    // A row lost before and selected again while the news of its loss is
    // still to come keeps its edit and what was typed.
    if (New->GetEditing() && New->GetEditCtrl())
      New->ShowEditorAgain();
    else
      New->InitEdit();
    // The editor's OnEnter (or BeforeEdit) may have freed the inspector.
    if (Alive.expired()) return;
  }
  DoItemSelected();
  // The handler may have freed the inspector.
  if (Alive.expired()) return;
  InvalidateItem();
}

TKxCustomInspectorItem* TKxCustomInspector::FocusedItem() { return GetSelected(); }

void TKxCustomInspectorItem::ScrollInView() {
  TKxCustomInspector* I = GetInspector();
  if (!I || I->IsDestroying()) return;
  Integer Row = -1;
  for (const TKxCustomInspectorItem* A = this; A && Row < 0; A = A->GetParent()) Row = I->VisibleIndex(A);
  if (Row < 0) return;
  if (I->GetUseBands()) {
    const auto& B = I->GetBandStarts();
    Integer Band = I->GetBandFor(Row);
    Integer Fit = std::max(1, I->GetBandWidth() > 0 ? I->ClientWidth() / I->GetBandWidth() : 1);
    Integer TopBand = I->GetBandFor(I->GetTopIndex());
    if (Band < TopBand)
      I->SetTopIndex(B[size_t(Band)]);
    else if (Band >= TopBand + Fit)
      I->SetTopIndex(B[size_t(std::max(0, Band - Fit + 1))]);
    return;
  }
  if (Row < I->GetTopIndex()) {
    I->SetTopIndex(Row);
    return;
  }
  // Move down the fewest rows that bring this row's bottom into view.
  Integer Bottom = I->IdxToY(Row + 1);
  Integer Top = I->IdxToY(I->GetTopIndex());
  if (Bottom - Top <= I->ClientHeight()) return;
  Integer NewTop = I->YToIdx(Bottom - I->ClientHeight());
  if (NewTop >= 0 && I->IdxToY(NewTop) < Bottom - I->ClientHeight()) ++NewTop;
  I->SetTopIndex(std::min(NewTop, Row));
}

// ---------------------------------------------------------------------------
// Update locking and invalidation
// ---------------------------------------------------------------------------
void TKxCustomInspector::BeginUpdate() { ++FLockCount; }

void TKxCustomInspector::EndUpdate() {
  if (FLockCount <= 0) return;
  if (--FLockCount > 0) return;
  FLockCount = -1;
  bool Had = !FPendingSortAt.empty();
  try {
    // Sorting may ask for more sorts (they join the end of the list) or
    // free items (their entries become null).
    for (size_t K = 0; K < FPendingSorts.size(); ++K) {
      TKxCustomInspectorItem* I = FPendingSorts[K];
      if (!I) continue;
      FPendingSorts[K] = nullptr;
      FPendingSortAt.erase(I);
      I->InvalidateSort();
    }
    FPendingSorts.clear();
    FPendingSortAt.clear();
  } catch (...) {
    FLockCount = 0;
    FPendingSorts.clear();
    FPendingSortAt.clear();
    InvalidateList();
    throw;
  }
  FLockCount = 0;
  if (Had) FListStale = true;
  if (FListStale) {
    InvalidateList();
    return;
  }
  InvalidateItem();
  // A loss found meanwhile by a call that only asked is told now, last.
  AnnounceLostSelection();
}

void TKxCustomInspector::SetLockCount(Integer Value) {
  if (Value == FLockCount) return;
  FLockCount = Value;
  if (Value == 0) {
    if (FListStale) {
      InvalidateList();
      return;
    }
    InvalidateItem();
    AnnounceLostSelection();
  }
}

void TKxCustomInspector::NotifySort(TKxCustomInspectorItem* Item) {
  if (!Item) return;
  if (FLockCount == 0) {
    Item->Sort();
    return;
  }
  if (FPendingSortAt.emplace(Item, FPendingSorts.size()).second) FPendingSorts.push_back(Item);
}

void TKxCustomInspector::RemoveNotifySort(TKxCustomInspectorItem* Item) {
  if (FPendingSortAt.empty()) return;
  auto It = FPendingSortAt.find(Item);
  if (It == FPendingSortAt.end()) return;
  FPendingSorts[It->second] = nullptr;
  FPendingSortAt.erase(It);
}

void TKxCustomInspector::RemoveVisible(TKxCustomInspectorItem* Item) {
  // The list is rebuilt at its next use; a whole tree going costs one
  // rebuild, not one per row.
  if (FSelectedIndex >= 0 && FSelectedIndex < Integer(FVisible.size()) && FVisible[size_t(FSelectedIndex)] == Item)
    FSelectedIndex = -1;
  // A row whose height is being dragged may go before the button comes up.
  if (Item == FRowSizingItem) {
    FRowSizing = false;
    FRowSizingItem = nullptr;
  }
  if (FListStale) return;
  FListStale = true;
  FRowTops.clear();
  if (!IsDestroying()) Invalidate();
}

void TKxCustomInspector::InvalidateList() {
  if (IsDestroying() || FLockCount != 0 || !HandleAllocated()) {
    FListStale = true;
    FRowTops.clear();
    // Without a window a loss a getter found is told here, once unlocked.
    if (FLockCount == 0) AnnounceLostSelection();
    return;
  }
  RebuildVisible();
  SetTopIndex(FTopIndex);
  UpdateScrollBars();
  // Last: the selection handler told of a row no longer shown may free the
  // inspector (or its form).
  AnnounceLostSelection();
}

void TKxCustomInspector::InvalidateItem(TKxCustomInspectorItem*) {
  if (FLockCount == 0 && HandleAllocated() && !IsDestroying()) UpdateScrollBars();
}

Integer TKxCustomInspector::GetNameHeight() const {
  if (TKxInspectorPainter* P = GetActivePainter()) return P->GetNameHeight(nullptr);
  return std::abs(GetFont()->GetHeight());
}

Integer TKxCustomInspector::GetValueHeight() const {
  if (TKxInspectorPainter* P = GetActivePainter()) return P->GetValueHeight(nullptr);
  return std::abs(GetFont()->GetHeight());
}

// ---------------------------------------------------------------------------
// Hit testing
// ---------------------------------------------------------------------------
Integer TKxCustomInspector::CalcItemIndex(Integer X, Integer Y, TRect& Rect) {
  EnsureList();
  Integer Row = FTopIndex;
  Integer End = VisibleCount();
  if (FUseBands) {
    const auto& B = GetBandStarts();
    Integer Pos = std::max(0, BandPosition(FTopIndex)) + (FBandWidth > 0 ? X / FBandWidth : 0);
    if (Pos < 0 || Pos >= Integer(B.size())) return -1;
    Row = B[size_t(Pos)];
    if (Pos + 1 < Integer(B.size())) End = B[size_t(Pos) + 1];
  }
  // Rows painted in this paint generation hold their rectangles; the rows
  // below the view hold none, so the walk stops at the first stale one.
  for (Integer I = Row; I < End; ++I) {
    TKxCustomInspectorItem* Item = FVisible[size_t(I)];
    TRect R = Item->GetRects(iprItem);
    if (R == TRect()) break;
    if (X >= R.Left && X < R.Right && Y >= R.Top && Y <= R.Bottom) {
      Rect = R;
      return I;
    }
  }
  return -1;
}

TRect TKxCustomInspector::CalcItemRect(TKxCustomInspectorItem* Item) { return Item->GetRects(iprItem); }

TRect TKxCustomInspector::GetButtonRect(Integer ItemIndex) {
  TKxCustomInspectorItem* I = VisibleItems(ItemIndex);
  if (I && (I->GetExpanded() || I->HasViewableItems())) return I->GetRects(iprBtnDstRect);
  return TRect();
}

// ---------------------------------------------------------------------------
// Content
// ---------------------------------------------------------------------------
namespace {
TTypeKinds ListedKinds() { return tkAny - TTypeKinds{tkUnknown, tkMethod}; }
}  // namespace

void TKxCustomInspector::SetInspectObject(TObject* Obj) {
  // The selection's handlers and those told of the rows that go may free
  // the inspector (or its form): nothing is touched after that.
  std::weak_ptr<void> Alive = FAlive;
  BeginUpdate();
  try {
    // Every row goes: the selection is lost, not asked to move.
    LoseSelectionOf(GetSelected());
    if (Alive.expired()) return;
    FRoot->Clear();
    if (Alive.expired()) return;
    if (Obj) TKxInspectorPropData::New(FRoot, Obj, ListedKinds());
  } catch (...) {
    if (!Alive.expired()) EndUpdate();
    throw;
  }
  if (Alive.expired()) return;
  // A component inspected is followed, so the inspector never hands out
  // one that went.
  if (auto* C = dynamic_cast<TComponent*>(FInspectObject); C && C != Obj) C->RemoveFreeNotification(this);
  FInspectObject = Obj;
  if (auto* C = dynamic_cast<TComponent*>(Obj)) C->FreeNotification(this);
  EndUpdate();
}

void TKxCustomInspector::AddComponent(TObject* Obj, const String& CategoryName, bool Expanded) {
  BeginUpdate();
  try {
    if (Obj) {
      TKxCustomInspectorItem* Parent = FRoot;
      if (!CategoryName.empty()) {
        auto* Cat = new TKxInspectorCustomCategoryItem(FRoot, nullptr);
        Cat->SetDisplayName(CategoryName);
        Parent = Cat;
      }
      TKxInspectorPropData::New(Parent, Obj, ListedKinds());
      if (Parent != FRoot) Parent->SetExpanded(Expanded);
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TKxCustomInspector::Clear() {
  // A handler run meanwhile may free the inspector (or its form).
  std::weak_ptr<void> Alive = FAlive;
  BeginUpdate();
  try {
    LoseSelectionOf(GetSelected());
    if (!Alive.expired()) FRoot->Clear();
  } catch (...) {
    if (!Alive.expired()) EndUpdate();
    throw;
  }
  if (!Alive.expired()) EndUpdate();
}

// Ends the selected row's edit and starts it anew. The editor's handlers
// (its OnExit as the focus comes back here) may free the row or this
// inspector; a row that went starts nothing.
void TKxCustomInspector::RestartEdit(bool CancelEdits) {
  TKxCustomInspectorItem* S = GetSelected();
  if (!S || !S->GetEditing()) return;
  std::weak_ptr<void> Alive = FAlive;
  std::weak_ptr<void> Life = S->GetLife();
  S->DoneEdit(CancelEdits);
  if (Alive.expired() || Life.expired()) return;
  S->InitEdit();
}

void TKxCustomInspector::RefreshValues() {
  std::weak_ptr<void> Alive = FAlive;
  RestartEdit(true);
  if (!Alive.expired()) Invalidate();
}

void TKxCustomInspector::SaveValues() {
  std::weak_ptr<void> Alive = FAlive;
  RestartEdit(false);
  if (!Alive.expired()) Invalidate();
}

// ---------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------
void TKxCustomInspector::DoAfterDataCreate(TKxCustomInspectorData* Data) {
  if (AfterDataCreate) AfterDataCreate(this, Data);
}

void TKxCustomInspector::DoBeforeItemCreate(TKxCustomInspectorData* Data, TClass& ItemClass) {
  if (BeforeItemCreate) BeforeItemCreate(this, Data, ItemClass);
}

void TKxCustomInspector::DoAfterItemCreate(TKxCustomInspectorItem* Item) {
  if (AfterItemCreate) AfterItemCreate(this, Item);
}

void TKxCustomInspector::DoDataValueChanged(TKxCustomInspectorData* Data) {
  if (OnDataValueChanged) OnDataValueChanged(this, Data);
}

bool TKxCustomInspector::DoBeforeItemSelect(TKxCustomInspectorItem* NewItem) {
  bool Allow = true;
  if (BeforeSelection) BeforeSelection(this, NewItem, Allow);
  return Allow;
}

void TKxCustomInspector::DoItemSelected() {
  if (OnItemSelected) OnItemSelected(this);
}

void TKxCustomInspector::DoItemValueChanged(TKxCustomInspectorItem* Item) {
  if (OnItemValueChanged) OnItemValueChanged(this, Item);
}

bool TKxCustomInspector::DoItemValueChanging(TKxCustomInspectorItem* Item, String& NewValue) {
  bool Allow = true;
  if (OnItemValueChanging) OnItemValueChanging(this, Item, NewValue, Allow);
  return Allow;
}

bool TKxCustomInspector::DoItemValueError(TKxCustomInspectorItem* Item, Exception* E) {
  if (!OnItemValueError) return false;
  OnItemValueError(this, Item, E);
  return true;
}

void TKxCustomInspector::CMActivate(TMessage&) { Invalidate(); }

void TKxCustomInspector::CMDeactivate(TMessage& M) {
  DefaultHandler(M);
  if (TKxCustomInspectorItem* S = GetSelected()) S->Deactivate();
  Invalidate();
}

}  // namespace kx
