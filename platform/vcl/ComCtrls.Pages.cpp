// Tab controls, tab sheets and page controls.
#include "vcl/ComCtrls.Pages.h"

#include <algorithm>
#include <cstring>

#include "vcl/ComCtrls.internal.h"
#include "vcl/ComponentWatch.h"
#include "vcl/StdCtrls.h"

namespace vcl {

// Lays out, paints and runs a strip of tabs, and switches pages on top of it. The items sit in one
// vector, changed largely through the TCM_ messages, which the string list, the properties and the
// input code send. Layout works as if the strip were on top; ToClient and ToCanonical convert for
// the other sides, so painting, hit testing and the display rectangle agree. A choice by the user
// asks OnChanging, moves the selection, then reports OnChange. A page control keeps its sheets in
// a second list, where a sheet without a tab still counts.
VCL_ENUM(TTabPosition, tpTop, tpBottom, tpLeft, tpRight)
VCL_ENUM(TTabStyle, tsTabs, tsButtons, tsFlatButtons)
VCL_ENUM(THitTest, htAbove, htBelow, htNowhere, htOnItem, htOnButton, htOnIcon, htOnIndent, htOnLabel, htOnRight,
         htOnStateIcon, htToLeft, htToRight)

namespace {

// The single instance below registers both event type names from its constructor, during static
// initialisation, so no explicit call is needed.
struct TPagesEventNames {
  TPagesEventNames() {
    RegisterEventType("TDrawTabEvent", TDrawTabEvent::Signature());
    RegisterEventType("TTabGetImageEvent", TTabGetImageEvent::Signature());
  }
} PagesEventNames;

// Along with the button gap, these feed Layout, HitTest and the drawing code alike. Changing one
// moves the painted tabs and their click areas together.
constexpr Integer TabMargin = 2;      // space before the first tab and above the tabs
constexpr Integer TabPadding = 6;     // space left and right of a tab's caption
constexpr Integer ButtonGap = 3;      // space between buttons
constexpr Integer ScrollButtonSize = 16;

// The caption without its accelerator marks ("&&" stays one "&").
String StripAccel(const String& S) {
  // "Save && &Exit" becomes "Save & Exit": the first "&" of a pair is kept and the second skipped
  // by the extra ++I, while a single "&" is dropped, even at the end of the string.
  String R;
  for (size_t I = 0; I < S.size(); ++I) {
    if (S[I] == '&') {
      if (I + 1 < S.size() && S[I + 1] == '&') {
        R += '&';
        ++I;
      }
      continue;
    }
    R += S[I];
  }
  return R;
}

}  // namespace

// ---------------------------------------------------------------------------
// TTabStrings: the Tabs list, a view of the control's items
// ---------------------------------------------------------------------------
class TTabStrings : public TStrings {
 public:
  // FControl is a plain back pointer. The control owns this list through its FTabs member, so the
  // pointer needs no clean-up here.
  explicit TTabStrings(TCustomTabControl* Control) : FControl(Control) {}

  void Clear() override {
    FControl->Perform(TCM_DELETEALLITEMS);
    FControl->TabsChanged();
  }
  void Delete(Integer Index) override {
    // The index is checked before the message goes out, so a bad one raises EListError instead of
    // the 0 that TCM_DELETEITEM would return unnoticed.
    CheckIndex(Index);
    FControl->Perform(TCM_DELETEITEM, WPARAM(Index));
    FControl->TabsChanged();
  }
  String Get(Integer Index) const override {
    CheckIndex(Index);
    return FControl->FItems[size_t(Index)].Text;
  }
  Integer GetCount() const override { return Integer(FControl->FItems.size()); }
  TObject* GetObject(Integer Index) const override {
    CheckIndex(Index);
    // Param holds the address of a TObject, so it has to be read back as that type first. Callers
    // that want a derived class, such as the page control, cast down from there.
    return reinterpret_cast<TObject*>(FControl->FItems[size_t(Index)].Param);
  }
  void Put(Integer Index, const String& S) override {
    CheckIndex(Index);
    TTCItem Item;
    // TCIF_PARAM is left out of the mask, so the object attached to the tab survives a change of
    // caption. The image is asked for again at the same time, which TPageControl::UpdateTab relies
    // on to refresh a sheet's icon.
    Item.mask = TCIF_TEXT | TCIF_IMAGE;
    // The cast is harmless because TCM_SETITEM copies from pszText into the item and never writes
    // through it.
    Item.pszText = const_cast<char*>(S.c_str());
    Item.iImage = FControl->GetImageIndex(Index);
    if (FControl->Perform(TCM_SETITEM, WPARAM(Index), LPARAM(&Item)) == 0)
      throw EListError(Format("Failed to set tab \"%s\" at index %d", {S, Index}));
    FControl->TabsChanged();
  }
  void PutObject(Integer Index, TObject* AObject) override {
    CheckIndex(Index);
    TTCItem Item;
    Item.mask = TCIF_PARAM;
    Item.lParam = LPARAM(AObject);
    FControl->Perform(TCM_SETITEM, WPARAM(Index), LPARAM(&Item));
  }
  void Insert(Integer Index, const String& S) override { InsertObject(Index, S, nullptr); }
  void InsertObject(Integer Index, const String& S, TObject* AObject) override {
    // Index may equal the count, which appends. CheckIndex would reject that value, hence the
    // separate test.
    if (Index < 0 || Index > GetCount()) throw EListError(Format("List index out of bounds (%d)", {Index}));
    TTCItem Item;
    Item.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM;
    Item.pszText = const_cast<char*>(S.c_str());
    // Asked before the item exists, with the index it is about to get. A page control answers this
    // correctly because the new sheet is already marked as showing its tab by then.
    Item.iImage = FControl->GetImageIndex(Index);
    Item.lParam = LPARAM(AObject);
    if (FControl->Perform(TCM_INSERTITEM, WPARAM(Index), LPARAM(&Item)) < 0)
      throw EListError(Format("Failed to insert tab \"%s\" at index %d", {S, Index}));
    FControl->TabsChanged();
  }
  // Moves an item keeping the selection on the same tab.
  void Move(Integer CurIndex, Integer NewIndex) override {
    if (CurIndex == NewIndex) return;
    CheckIndex(CurIndex);
    CheckIndex(NewIndex);
    // Works on the vector directly rather than by delete and insert messages, since deleting the
    // selected item would reset the selection to -1.
    auto& L = FControl->FItems;
    auto Item = L[size_t(CurIndex)];
    Integer Sel = FControl->FCurSel;
    L.erase(L.begin() + CurIndex);
    L.insert(L.begin() + NewIndex, Item);
    // FCurSel must follow its tab. With C selected in A B C D E (index 2), moving A from 0 to 3
    // gives B C D A E: 0 < 2 and 3 >= 2, so the selection drops to 1, where C now is.
    if (Sel == CurIndex)
      Sel = NewIndex;
    else if (Sel >= 0) {
      if (CurIndex < Sel && NewIndex >= Sel) --Sel;
      else if (CurIndex > Sel && NewIndex <= Sel) ++Sel;
    }
    FControl->FCurSel = Sel;
    FControl->TabsChanged();
  }

 protected:
  void SetUpdateState(bool Updating) override {
    // While the flag is set TabsChanged returns at once, so a batch of edits causes no realignment
    // for each item. The call after the flag is cleared catches up once for the whole batch.
    FControl->FUpdating = Updating;
    if (!Updating) FControl->TabsChanged();
  }

 private:
  void CheckIndex(Integer Index) const {
    if (Index < 0 || Index >= GetCount()) throw EListError(Format("List index out of bounds (%d)", {Index}));
  }
  TCustomTabControl* FControl;
};

// ---------------------------------------------------------------------------
// TCustomTabControl
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TCustomTabControl, TCustomControl, nullptr, {
  Published<TCustomTabControl>(Rec).Redeclare("ParentColor").Default(false).Redeclare("TabStop").Default(true);
})
VCL_CLASS_EX(TTabControl, TCustomTabControl, &DefaultFactory<TTabControl>, {
  Published<TTabControl>(Rec)
      .Prop("HotTrack", &TTabControl::GetHotTrack, &TTabControl::SetHotTrack).Default(false)
      .Prop("Images", &TTabControl::GetImages, &TTabControl::SetImages)
      .Prop("MultiLine", &TTabControl::GetMultiLine, &TTabControl::SetMultiLine).Default(false)
      .Prop("MultiSelect", &TTabControl::GetMultiSelect, &TTabControl::SetMultiSelect).Default(false)
      .Prop("OwnerDraw", &TTabControl::GetOwnerDraw, &TTabControl::SetOwnerDraw).Default(false)
      .Prop("RaggedRight", &TTabControl::GetRaggedRight, &TTabControl::SetRaggedRight).Default(false)
      .Prop("ScrollOpposite", &TTabControl::GetScrollOpposite, &TTabControl::SetScrollOpposite).Default(false)
      .Prop("Style", &TTabControl::GetStyle, &TTabControl::SetStyle).Default(tsTabs)
      .Prop("TabHeight", &TTabControl::GetTabHeight, &TTabControl::SetTabHeight).Default(0)
      .Prop("TabPosition", &TTabControl::GetTabPosition, &TTabControl::SetTabPosition).Default(tpTop)
      .Prop("TabStop", &TTabControl::GetTabStop, &TTabControl::SetTabStop).Default(true)
      .Prop("TabWidth", &TTabControl::GetTabWidth, &TTabControl::SetTabWidth).Default(0)
      .Prop("Tabs", &TTabControl::GetTabs, &TTabControl::SetTabs)
      .Prop("TabIndex", &TTabControl::GetTabIndexProp, &TTabControl::SetTabIndex).Default(-1)
      .Prop("OnChange", &TTabControl::OnChange)
      .Prop("OnChanging", &TTabControl::OnChanging).Type(NamedEventType<TTabChangingEvent>("TTabChangingEvent"))
      .Prop("OnDrawTab", &TTabControl::OnDrawTab)
      .Prop("OnGetImageIndex", &TTabControl::OnGetImageIndex);
})

TCustomTabControl::TCustomTabControl(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle = TControlStyle{csAcceptsControls, csDoubleClicks, csCaptureMouse, csClickEvents, csOpaque};
  SetBounds(0, 0, 289, 193);
  // The starting values of TabStop and ParentColor match the defaults published above. Change them
  // in both places, because a property equal to its declared default is normally left out of the
  // stream.
  FTabStop = true;
  FColor = clBtnFace;
  FParentColor = false;
  FTabs = std::make_unique<TTabStrings>(this);
}

TCustomTabControl::~TCustomTabControl() {
  Destroying();
  if (FHandle) DestroyHandle();
}

void TCustomTabControl::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // WS_CLIPCHILDREN keeps the strip's own painting from drawing over child windows, such as the
  // pages.
  Params.Style |= WS_CLIPCHILDREN | TabStyleBits();
}

DWORD TCustomTabControl::TabStyleBits() const {
  // Translates the properties into the native style bits for window creation. Layout and painting
  // read the fields themselves, not these bits.
  DWORD S = 0;
  switch (FTabPosition) {
    case tpTop: break;
    case tpBottom: S |= TCS_BOTTOM; break;
    case tpLeft: S |= TCS_VERTICAL; break;
    case tpRight: S |= TCS_VERTICAL | TCS_RIGHT; break;
  }
  if (FStyle == tsButtons) S |= TCS_BUTTONS;
  // TCS_FLATBUTTONS modifies the button look, so it is set together with TCS_BUTTONS and not
  // instead of it.
  if (FStyle == tsFlatButtons) S |= TCS_BUTTONS | TCS_FLATBUTTONS;
  if (FRaggedRight) S |= TCS_RAGGEDRIGHT;
  if (!FTabStop) S |= TCS_FOCUSNEVER;
  if (FMultiLine) S |= TCS_MULTILINE;
  if (FMultiSelect) S |= TCS_MULTISELECT;
  if (FOwnerDraw) S |= TCS_OWNERDRAWFIXED;
  if (FTabWidth != 0) S |= TCS_FIXEDWIDTH;
  if (FHotTrack && !ComponentState().Contains(csDesigning)) S |= TCS_HOTTRACK;
  if (FScrollOpposite) S |= TCS_SCROLLOPPOSITE;
  return S;
}

// --- properties ------------------------------------------------------------

void TCustomTabControl::SetHotTrack(bool V) {
  if (FHotTrack == V) return;
  FHotTrack = V;
  // The hot index is dropped so that no tab keeps its hot colour from before the switch; the next
  // mouse move finds it again.
  FHotTab = -1;
  Invalidate();
}

void TCustomTabControl::SetImages(TCustomImageList* V) {
  if (FImages == V) return;
  // Each FreeNotification is paired with a RemoveFreeNotification on the old list. Notification
  // clears FImages when the list is destroyed, so the pointer never outlives it.
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = V;
  if (FImages) FImages->FreeNotification(this);
  TabsChanged();
}

void TCustomTabControl::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FImages) {
    FImages = nullptr;
    TabsChanged();
  }
}

void TCustomTabControl::SetMultiLine(bool V) {
  if (FMultiLine == V) return;
  // Side tabs are laid out in rows only, so MultiLine can't be turned off while they are in use.
  // SetTabPosition keeps the same rule from the other end by turning MultiLine on.
  if (!V && IsVertical()) throw EListError("MultiLine must be True when TabPosition is tpLeft or tpRight");
  FMultiLine = V;
  // ScrollOpposite implies MultiLine, and SetScrollOpposite turns it on; leaving multi-line mode
  // therefore has to clear it.
  if (!V) FScrollOpposite = false;
  FFirstVisible = 0;
  TabsChanged();
}

void TCustomTabControl::SetMultiSelect(bool V) {
  if (FMultiSelect == V) return;
  FMultiSelect = V;
  // The pressed marks belong to multiple selection. Left in place, they would keep buttons painted
  // as pushed in.
  if (!V)
    for (auto& It : FItems) It.State &= ~TCIS_BUTTONPRESSED;
  Invalidate();
}

void TCustomTabControl::SetOwnerDraw(bool V) {
  if (FOwnerDraw == V) return;
  FOwnerDraw = V;
  Invalidate();
}

void TCustomTabControl::SetRaggedRight(bool V) {
  if (FRaggedRight == V) return;
  FRaggedRight = V;
  TabsChanged();
}

void TCustomTabControl::SetScrollOpposite(bool V) {
  if (FScrollOpposite == V) return;
  FScrollOpposite = V;
  if (V) FMultiLine = true;
  TabsChanged();
}

void TCustomTabControl::SetStyle(TTabStyle V) {
  if (FStyle == V) return;
  // Button styles are allowed with tabs on top only. SetTabPosition makes the mirror-image check,
  // so the two properties can't reach a forbidden pair in either order.
  if (V != tsTabs && FTabPosition != tpTop)
    throw EInvalidOperation("Tab style incompatible with the current tab position");
  FStyle = V;
  TabsChanged();
}

void TCustomTabControl::SetTabHeight(SmallInt V) {
  if (FTabHeight == V) return;
  // Zero is valid and means automatic: Layout then derives the height from the font and the
  // images.
  if (V < 0) throw EInvalidOperation(Format("%s property out of range", {ClassName() + ".TabHeight"}));
  FTabHeight = V;
  TabsChanged();
}

void TCustomTabControl::SetTabWidth(SmallInt V) {
  if (FTabWidth == V) return;
  if (V < 0) throw EInvalidOperation(Format("%s property out of range", {ClassName() + ".TabWidth"}));
  FTabWidth = V;
  TabsChanged();
}

void TCustomTabControl::SetTabPosition(TTabPosition V) {
  if (FTabPosition == V) return;
  if (V != tpTop && FStyle != tsTabs)
    throw EInvalidOperation("Tab position incompatible with the current tab style");
  FTabPosition = V;
  if (IsVertical()) FMultiLine = true;
  // A scroll offset from the single-line strip has no meaning on another side, so the strip starts
  // again from its first tab.
  FFirstVisible = 0;
  TabsChanged();
}

void TCustomTabControl::SetTabs(TStrings* V) { FTabs->Assign(V); }

Integer TCustomTabControl::GetTabIndex() { return Integer(Perform(TCM_GETCURSEL)); }

void TCustomTabControl::SetTabIndex(Integer V) {
  if (ComponentState().Contains(csReading) || ComponentState().Contains(csLoading)) {
    // The tabs may come after the index in the stream.
    FLoadedTabIndex = V;
    if (V < Integer(FItems.size())) Perform(TCM_SETCURSEL, WPARAM(V));
    return;
  }
  Perform(TCM_SETCURSEL, WPARAM(V));
}

void TCustomTabControl::Loaded() {
  TCustomControl::Loaded();
  // -2 means that no index is waiting. -1 can't serve for that, because it is a legal value for
  // "no tab selected". The reset makes sure the index is applied once.
  if (FLoadedTabIndex != -2) {
    Perform(TCM_SETCURSEL, WPARAM(FLoadedTabIndex));
    FLoadedTabIndex = -2;
  }
  if (FImages) UpdateTabImages();
  TabsChanged();
}

// --- notifications ---------------------------------------------------------

bool TCustomTabControl::CanChange() {
  // Without a handler the change is allowed. The handler receives Allow by reference and refuses
  // by setting it to false.
  bool Allow = true;
  if (OnChanging) OnChanging(this, Allow);
  return Allow;
}

void TCustomTabControl::Change() {
  if (OnChange) OnChange(this);
}

void TCustomTabControl::DrawTab(Integer TabIndex, const TRect& Rect, bool Active) {
  if (OnDrawTab)
    OnDrawTab(this, TabIndex, Rect, Active);
  else
    Canvas()->FillRect(Rect);
}

Integer TCustomTabControl::GetImageIndex(Integer TabIndex) {
  // By default tab N shows image N; a handler may replace that. TPageControl overrides this to use
  // the sheet's own ImageIndex.
  Integer Result = TabIndex;
  if (OnGetImageIndex) OnGetImageIndex(this, TabIndex, Result);
  return Result;
}

void TCustomTabControl::UpdateTabImages() {
  for (Integer I = 0; I < Integer(FItems.size()); ++I) {
    TTCItem Item;
    Item.mask = TCIF_IMAGE;
    Item.iImage = GetImageIndex(I);
    if (Perform(TCM_SETITEM, WPARAM(I), LPARAM(&Item)) == 0)
      throw EListError(Format("Failed to set tab \"%s\" at index %d", {FItems[size_t(I)].Text, I}));
  }
  TabsChanged();
}

void TCustomTabControl::TabsChanged() {
  // This is the common follow-up to a change in the tabs or their metrics. It realigns as well as
  // repaints, because the height of the strip decides how much room the child controls get.
  if (FUpdating) return;
  // Removing tabs may leave the first visible index past the end. With three tabs left and an
  // offset of 5, it becomes 2; with none left, 0.
  if (FFirstVisible >= Integer(FItems.size())) FFirstVisible = std::max(0, Integer(FItems.size()) - 1);
  Realign();
  Invalidate();
}

void TCustomTabControl::SendNotify(Integer Code, LRESULT* Result) {
  TNMHdr H;
  H.hwndFrom = FHandle;
  H.idFrom = FHandle;
  H.code = Code;
  LRESULT R;
  // When both windows exist the notification goes to the parent's window as WM_NOTIFY. Otherwise
  // it is handed straight to this control as CN_NOTIFY, so the events also work before a handle
  // has been created.
  if (FParent && FParent->HandleAllocated() && HandleAllocated())
    R = SendMessage(FParent->Handle(), WM_NOTIFY, WPARAM(FHandle), LPARAM(&H));
  else
    R = Perform(CN_NOTIFY, WPARAM(FHandle), LPARAM(&H));
  if (Result) *Result = R;
}

bool TCustomTabControl::UserSelectTab(Integer Index) {
  // The path for mouse and arrow keys, and the one that raises events: TCM_SETCURSEL alone changes
  // the selection silently. Choosing the current tab again counts as no change.
  if (Index < 0 || Index >= Integer(FItems.size()) || Index == FCurSel) return false;
  LRESULT Refused = 0;
  // CNNotify turns this into OnChanging and answers 1 for a refusal. That has to happen before the
  // selection moves, since nothing here would move it back.
  SendNotify(TCN_SELCHANGING, &Refused);
  if (Refused) return false;
  if (Index >= Integer(FItems.size())) return false;  // the handler removed it
  Perform(TCM_SETCURSEL, WPARAM(Index));
  FCurFocus = Index;
  MakeTabVisible(Index);
  SendNotify(TCN_SELCHANGE, nullptr);
  return true;
}

void TCustomTabControl::CNNotify(TMessage& M) {
  auto* H = reinterpret_cast<TNMHdr*>(M.LParam);
  if (!H) return inherited::Dispatch(M);
  switch (H->code) {
    case TCN_SELCHANGING:
      M.Result = CanChange() ? 0 : 1;
      return;
    case TCN_SELCHANGE:
      Change();
      return;
    default:
      inherited::Dispatch(M);
  }
}

void TCustomTabControl::CNDrawItem(TMessage& M) {
  auto* D = reinterpret_cast<TDrawItemStruct*>(M.LParam);
  if (!D) return;
  TCanvas* C = Canvas();
  C->Lock();
  // HandleAllocated is asked first so that GetHandle isn't called on a canvas without a device
  // context. When DrawTabFace sends this message the handle is the canvas's own, and nothing is
  // borrowed.
  HDC Saved = C->HandleAllocated() ? C->GetHandle() : nullptr;
  bool Borrowed = Saved != D->hDC;
  Integer Level = 0;
  if (Borrowed) C->SetHandle(D->hDC);
  // The state is saved on the context being drawn to, so it must be restored before the old handle
  // is put back. Both exits keep the order restore, handle, unlock; otherwise an exception in
  // OnDrawTab would leave the canvas locked or on a foreign context.
  Level = C->DC()->Save();
  try {
    C->SetFont(GetFont());
    C->Brush()->Assign(Brush());
    DrawTab(Integer(D->itemID), D->rcItem, (D->itemState & ODS_SELECTED) != 0);
  } catch (...) {
    C->DC()->Restore(Level);
    if (Borrowed) C->SetHandle(Saved);
    C->Unlock();
    throw;
  }
  C->DC()->Restore(Level);
  if (Borrowed) C->SetHandle(Saved);
  C->Unlock();
  M.Result = 1;
}

void TCustomTabControl::CMDialogChar(TMessage& M) {
  auto& K = MsgAs<TWMKey>(M);
  // The first tab whose accelerator matches, and that can be shown, takes the key. It counts as
  // handled even when that tab is already selected or OnChanging refuses, so no other control
  // reacts to it.
  for (Integer I = 0; I < Integer(FItems.size()); ++I) {
    if (IsAccel(K.CharCode, FItems[size_t(I)].Text) && CanShowTab(I) && CanFocus()) {
      M.Result = 1;
      // SetTabIndex raises no events, so CanChange and Change are called around it by hand.
      if (I != FCurSel && CanChange()) {
        SetTabIndex(I);
        MakeTabVisible(I);
        Change();
      }
      return;
    }
  }
  inherited::Dispatch(M);
}

void TCustomTabControl::CMFontChanged(TMessage& M) {
  inherited::Dispatch(M);
  TabsChanged();
}

void TCustomTabControl::CMMouseLeave(TMessage& M) {
  inherited::Dispatch(M);
  if (FHotTab != -1) {
    FHotTab = -1;
    Invalidate();
  }
}

// Without this a dialog would use the arrow keys to move between controls, and KeyDown would not
// see them.
void TCustomTabControl::WMGetDlgCode(TMessage& M) { M.Result = DLGC_WANTARROWS; }

void TCustomTabControl::WMSize(TWMSize& M) {
  inherited::Dispatch(reinterpret_cast<TMessage&>(M));
  Invalidate();
}

// --- the item store (TCM_ messages) ----------------------------------------

void TCustomTabControl::TCMMessage(TMessage& M) {
  // Holds the tab items and their indexes in step. Inserting and deleting here shifts the indexes
  // and repaints but doesn't realign; the string list follows up with TabsChanged, which a batch
  // update can hold back.
  const Integer Count = Integer(FItems.size());
  auto ValidIndex = [&](WPARAM W) { return Integer(W) >= 0 && Integer(W) < Count; };
  switch (M.Msg) {
    case TCM_GETIMAGELIST:
      M.Result = LRESULT(FImages);
      return;
    case TCM_SETIMAGELIST: {
      M.Result = LRESULT(FImages);
      auto* L = reinterpret_cast<TCustomImageList*>(M.LParam);
      if (L != FImages) {
        if (FImages) FImages->RemoveFreeNotification(this);
        FImages = L;
        if (FImages) FImages->FreeNotification(this);
      }
      Invalidate();
      return;
    }
    case TCM_GETITEMCOUNT:
      M.Result = Count;
      return;
    case TCM_GETITEM: {
      auto* It = reinterpret_cast<TTCItem*>(M.LParam);
      if (!It || !ValidIndex(M.WParam)) {
        M.Result = 0;
        return;
      }
      const TTabItem& S = FItems[M.WParam];
      if ((It->mask & TCIF_TEXT) && It->pszText && It->cchTextMax > 0) {
        // Room is kept for the terminating zero: with cchTextMax 4, "Pages" is copied as "Pag"
        // plus the zero.
        size_t N = std::min(S.Text.size(), size_t(It->cchTextMax - 1));
        std::memcpy(It->pszText, S.Text.data(), N);
        It->pszText[N] = 0;
      }
      if (It->mask & TCIF_IMAGE) It->iImage = S.Image;
      if (It->mask & TCIF_PARAM) It->lParam = S.Param;
      // The caller gets just the state bits it asked for in dwStateMask.
      if (It->mask & TCIF_STATE) It->dwState = S.State & It->dwStateMask;
      M.Result = 1;
      return;
    }
    case TCM_SETITEM:
    case TCM_INSERTITEM: {
      auto* It = reinterpret_cast<TTCItem*>(M.LParam);
      if (!It) {
        M.Result = M.Msg == TCM_INSERTITEM ? -1 : 0;
        return;
      }
      TTabItem New;
      // Both messages share the field copying below. Target is the stored item for TCM_SETITEM and
      // a fresh one for an insertion, and fields outside the mask keep their value or their
      // default.
      TTabItem* Target = &New;
      Integer Index = Integer(M.WParam);
      if (M.Msg == TCM_SETITEM) {
        if (!ValidIndex(M.WParam)) {
          M.Result = 0;
          return;
        }
        Target = &FItems[size_t(Index)];
      }
      if ((It->mask & TCIF_TEXT) && It->pszText) Target->Text = It->pszText;
      if (It->mask & TCIF_IMAGE) Target->Image = It->iImage;
      if (It->mask & TCIF_PARAM) Target->Param = It->lParam;
      if (It->mask & TCIF_STATE)
        Target->State = (Target->State & ~It->dwStateMask) | (It->dwState & It->dwStateMask);
      if (M.Msg == TCM_INSERTITEM) {
        if (Index < 0) {
          M.Result = -1;
          return;
        }
        // An index past the end appends instead of failing.
        Index = std::min(Index, Count);
        FItems.insert(FItems.begin() + Index, New);
        // The first tab of an empty control becomes the selected one.
        if (FCurSel < 0 && Count == 0)
          FCurSel = 0;
        else if (FCurSel >= Index)
          ++FCurSel;
        if (FCurFocus >= Index) ++FCurFocus;
        M.Result = Index;
      } else {
        M.Result = 1;
      }
      Invalidate();
      return;
    }
    case TCM_DELETEITEM: {
      if (!ValidIndex(M.WParam)) {
        M.Result = 0;
        return;
      }
      Integer Index = Integer(M.WParam);
      FItems.erase(FItems.begin() + Index);
      // Deleting the selected tab leaves nothing selected; choosing a successor is up to the
      // caller, as TPageControl::DeleteTab does. With tab 2 selected, deleting tab 0 makes the
      // selection 1.
      if (FCurSel == Index)
        FCurSel = -1;
      else if (FCurSel > Index)
        --FCurSel;
      if (FCurFocus == Index)
        FCurFocus = -1;
      else if (FCurFocus > Index)
        --FCurFocus;
      if (FHotTab >= Integer(FItems.size())) FHotTab = -1;
      M.Result = 1;
      Invalidate();
      return;
    }
    case TCM_DELETEALLITEMS:
      FItems.clear();
      FCurSel = FCurFocus = FHotTab = -1;
      FFirstVisible = 0;
      M.Result = 1;
      Invalidate();
      return;
    case TCM_GETITEMRECT: {
      auto* R = reinterpret_cast<TRect*>(M.LParam);
      if (!R || !ValidIndex(M.WParam)) {
        M.Result = 0;
        return;
      }
      TLayout L = Layout();
      *R = ToClient(L.Tabs[M.WParam]);
      M.Result = 1;
      return;
    }
    case TCM_GETCURSEL:
      M.Result = FCurSel;
      return;
    case TCM_SETCURSEL: {
      // The answer is the previous index. It is -1 both when nothing was selected before and when
      // the new index is out of range, so callers can't tell these apart from the result.
      M.Result = FCurSel;
      Integer V = Integer(M.WParam);
      if (V >= Count || V < -1) {
        M.Result = -1;
        return;
      }
      if (V != FCurSel) {
        FCurSel = V;
        if (V >= 0) {
          FCurFocus = V;
          MakeTabVisible(V);
        }
        // A multi-line strip moves the selected row next to the display area.
        if (FMultiLine) Realign();
        Invalidate();
      }
      return;
    }
    case TCM_HITTEST: {
      auto* H = reinterpret_cast<TTCHitTestInfo*>(M.LParam);
      if (!H) {
        M.Result = -1;
        return;
      }
      UINT Flags = 0;
      M.Result = HitTest(H->pt, Flags);
      H->flags = Flags;
      return;
    }
    case TCM_ADJUSTRECT: {
      auto* R = reinterpret_cast<TRect*>(M.LParam);
      if (!R) return;
      TLayout L = Layout();
      Integer Side = FStyle == tsTabs ? 4 : 0;
      Integer Near = L.Strip + (FStyle == tsTabs ? 2 : 0);
      // A zero WParam shrinks the control's rectangle to the display area; any other value grows a
      // display rectangle to the control's size by the same amounts.
      Integer Sign = M.WParam ? -1 : 1;
      Integer DL = Side, DT = Side, DR = Side, DB = Side;
      // Near is the side that carries the strip. With tabs on top, one row and a tab height of 20,
      // Strip is 22 and Near 24, so a 289 by 193 client area becomes 4, 24, 285, 189.
      switch (FTabPosition) {
        case tpTop: DT = Near; break;
        case tpBottom: DB = Near; break;
        case tpLeft: DL = Near; break;
        case tpRight: DR = Near; break;
      }
      R->Left += Sign * DL;
      R->Top += Sign * DT;
      R->Right -= Sign * DR;
      R->Bottom -= Sign * DB;
      M.Result = 1;
      return;
    }
    case TCM_SETITEMSIZE: {
      // The old size is returned, packed like the new one: width in the low word, height in the
      // high word.
      M.Result = MakeLParam(Word(FTabWidth), Word(FTabHeight));
      FTabWidth = SmallInt(LoWord(uintptr_t(M.LParam)));
      FTabHeight = SmallInt(HiWord(uintptr_t(M.LParam)));
      TabsChanged();
      return;
    }
    case TCM_GETROWCOUNT:
      M.Result = Layout().Rows;
      return;
    case TCM_GETCURFOCUS:
      M.Result = FCurFocus >= 0 ? FCurFocus : FCurSel;
      return;
    case TCM_SETCURFOCUS:
      if (ValidIndex(M.WParam)) {
        FCurFocus = Integer(M.WParam);
        Invalidate();
      }
      return;
    case TCM_HIGHLIGHTITEM:
      if (!ValidIndex(M.WParam)) {
        M.Result = 0;
        return;
      }
      if (LoWord(uintptr_t(M.LParam)))
        FItems[M.WParam].State |= TCIS_HIGHLIGHTED;
      else
        FItems[M.WParam].State &= ~TCIS_HIGHLIGHTED;
      M.Result = 1;
      Invalidate();
      return;
    case TCM_DESELECTALL:
      // A nonzero WParam spares the selected tab; zero clears the pressed mark on every tab.
      for (size_t I = 0; I < FItems.size(); ++I)
        if (M.WParam == 0 || Integer(I) != FCurSel) FItems[I].State &= ~TCIS_BUTTONPRESSED;
      Invalidate();
      return;
    default:
      inherited::Dispatch(M);
  }
}

// --- layout ----------------------------------------------------------------

Integer TCustomTabControl::StripLength() const { return IsVertical() ? FHeight : FWidth; }

// Length of a tab along the strip, whichever side the strip is on. A fixed TabWidth overrides the
// measurement; otherwise it is the caption without accelerator marks, the padding at both ends,
// and the image with 3 pixels after it.
Integer TCustomTabControl::TabTextExtent(Integer Index) {
  if (FTabWidth > 0) return FTabWidth;
  // Measuring on a bitmap's canvas leaves the control's own canvas and its font as they are.
  TBitmap B(1, 1);
  B.Canvas()->SetFont(GetFont());
  const TTabItem& It = FItems[size_t(Index)];
  Integer W = B.Canvas()->TextWidth(StripAccel(It.Text)) + 2 * TabPadding;
  if (FImages && It.Image >= 0) W += FImages->GetWidth() + 3;
  return std::max(W, 2 * TabPadding);
}

TCustomTabControl::TLayout TCustomTabControl::Layout() {
  // Computes the whole strip afresh on each call, in canonical coordinates: X runs along the strip
  // and Y from the outer edge towards the display area. Results must go through ToClient before
  // they are drawn or returned to a caller. It isn't a pure query, since it may correct
  // FFirstVisible.
  TLayout L;
  const Integer N = Integer(FItems.size());
  L.Tabs.assign(size_t(N), TRect());
  L.RowOf.assign(size_t(N), 0);
  {
    TBitmap B(1, 1);
    B.Canvas()->SetFont(GetFont());
    Integer H = B.Canvas()->TextHeight("Wg");
    if (FImages) H = std::max(H, FImages->GetHeight());
    L.TabHeight = FTabHeight > 0 ? FTabHeight : H + 6;
  }
  const bool Buttons = FStyle != tsTabs;
  const Integer Gap = Buttons ? ButtonGap : 0;
  const Integer Margin = Buttons ? 0 : TabMargin;
  const Integer Top = Buttons ? 0 : TabMargin;
  const Integer RowStep = L.TabHeight + (Buttons ? ButtonGap : 0);
  const Integer Len = StripLength();
  // At least 1, so that a control narrower than its margins still gives the row code a usable
  // width.
  const Integer Avail = std::max(1, Len - 2 * Margin);
  std::vector<Integer> Ext(static_cast<size_t>(N));
  for (Integer I = 0; I < N; ++I) Ext[size_t(I)] = TabTextExtent(I);

  if (!FMultiLine) {
    L.Rows = N > 0 ? 1 : 0;
    Integer Total = 0;
    for (Integer I = 0; I < N; ++I) Total += Ext[size_t(I)] + Gap;
    // The gap after the last tab doesn't count. With a length of 289, Avail is 285, and tabs of
    // 100, 120 and 90 make 310, so the strip scrolls. It also counts as scrolling while the first
    // tabs are scrolled out, or the buttons to bring them back would vanish.
    L.Scrolling = N > 0 && (Total - Gap > Avail || FFirstVisible > 0);
    if (FFirstVisible >= N) FFirstVisible = std::max(0, N - 1);
    Integer X = Margin;
    // Tabs before the first visible one keep their empty rectangle. Painting and hit testing take
    // an empty rectangle to mean "not shown".
    for (Integer I = FFirstVisible; I < N; ++I) {
      L.Tabs[size_t(I)] = TRect(X, Top, X + Ext[size_t(I)], Top + L.TabHeight);
      X += Ext[size_t(I)] + Gap;
    }
    if (L.Scrolling) {
      Integer BH = std::min(ScrollButtonSize, L.TabHeight);
      // Two buttons side by side at the far end. With a length of 289 they run from 255 to 287,
      // and tabs may extend beneath them; the users of this layout have to cut them off there.
      L.ScrollButtons = TRect(Len - 2 * ScrollButtonSize - Margin, Top + L.TabHeight - BH, Len - Margin,
                              Top + L.TabHeight);
    }
    // Without tabs, the tab style still reserves one row, while the button styles give the space
    // up entirely.
    L.Strip = N > 0 ? Top + L.TabHeight + (Buttons ? ButtonGap : 0) : (Buttons ? 0 : Top + L.TabHeight);
    return L;
  }

  // Rows filled in order; each row is stretched across unless RaggedRight.
  std::vector<std::vector<Integer>> Rows;
  Integer Used = 0;
  for (Integer I = 0; I < N; ++I) {
    Integer W = Ext[size_t(I)];
    // A tab that doesn't fit starts a new row. One wider than the whole strip gets a row of its
    // own. Tabs of 100, 120 and 90 in 285 pixels give two rows, since 220 + 90 is too much.
    if (Rows.empty() || (Used + W > Avail && !Rows.back().empty())) {
      Rows.emplace_back();
      Used = 0;
    }
    Rows.back().push_back(I);
    Used += W + Gap;
  }
  L.Rows = Integer(Rows.size());
  Integer SelRow = 0;
  for (Integer R = 0; R < L.Rows; ++R)
    for (Integer I : Rows[size_t(R)])
      if (I == FCurSel) SelRow = R;
  for (Integer R = 0; R < L.Rows; ++R) {
    auto& Row = Rows[size_t(R)];
    // The selected row sits next to the display area; the others keep their
    // cyclic order behind it.
    Integer Pos = (R - SelRow - 1 + 2 * L.Rows) % L.Rows;
    Integer RowW = 0;
    for (Integer I : Row) RowW += Ext[size_t(I)] + Gap;
    RowW -= Gap;
    // A single row is never stretched, and neither are tabs of fixed width.
    Integer Extra = (!FRaggedRight && L.Rows > 1 && FTabWidth == 0) ? std::max(0, Avail - RowW) : 0;
    Integer X = Margin;
    Integer Y = Top + Pos * RowStep;
    for (size_t K = 0; K < Row.size(); ++K) {
      Integer I = Row[K];
      // The remainder goes to the first tabs one pixel each, so that the row ends exactly at the
      // margin. In a row of 100 and 120 within 285, the spare 65 pixels are split into 33 and 32.
      Integer Add = Row.empty() ? 0 : Extra / Integer(Row.size()) + (Integer(K) < Extra % Integer(Row.size()) ? 1 : 0);
      Integer W = Ext[size_t(I)] + Add;
      L.Tabs[size_t(I)] = TRect(X, Y, X + W, Y + L.TabHeight);
      // The row in reading order, not the position on screen, which changes with the selection.
      L.RowOf[size_t(I)] = R;
      X += W + Gap;
    }
  }
  L.Strip = Top + std::max(1, L.Rows) * RowStep;
  return L;
}

TRect TCustomTabControl::ToClient(const TRect& R) const {
  // An empty rectangle must stay empty at the origin; mirroring it would give a hidden tab a place
  // at the far edge.
  if (R.IsEmpty()) return TRect();
  switch (FTabPosition) {
    case tpTop: return R;
    case tpBottom: return TRect(R.Left, FHeight - R.Bottom, R.Right, FHeight - R.Top);
    case tpLeft: return TRect(R.Top, R.Left, R.Bottom, R.Right);
    // On the right the axes are swapped and the depth is mirrored. In a control 289 wide, the
    // canonical rectangle 2, 2, 102, 24 becomes 265, 2, 287, 102.
    case tpRight: return TRect(FWidth - R.Bottom, R.Left, FWidth - R.Top, R.Right);
  }
  return R;
}

TPoint TCustomTabControl::ToCanonical(const TPoint& P) const {
  // The inverse of ToClient, for single pixels. The extra -1 is there because the right and bottom
  // sides of a rectangle are exclusive: in a control 289 wide with tabs on the right, X 265 maps
  // to 23, the last row of a tab that ends at 24.
  switch (FTabPosition) {
    case tpTop: return P;
    case tpBottom: return TPoint(P.X, FHeight - 1 - P.Y);
    case tpLeft: return TPoint(P.Y, P.X);
    case tpRight: return TPoint(P.Y, FWidth - 1 - P.X);
  }
  return P;
}

Integer TCustomTabControl::HitTest(const TPoint& P, UINT& Flags) {
  Flags = TCHT_NOWHERE;
  TLayout L = Layout();
  TPoint CP = ToCanonical(P);
  // The scroll buttons win over the tabs that run beneath them.
  if (L.Scrolling && PtInRect(L.ScrollButtons, CP)) return -1;
  // The selected tab is drawn raised over its neighbours: test it first.
  auto Test = [&](Integer I) {
    TRect R = L.Tabs[size_t(I)];
    if (R.IsEmpty()) return false;
    if (L.Scrolling && R.Right > L.ScrollButtons.Left) R.Right = L.ScrollButtons.Left;
    // Grown by the same 2 pixels as in DrawTabFace, so that clicks match what is painted.
    if (I == FCurSel && FStyle == tsTabs) R = TRect(R.Left - 2, R.Top - 2, R.Right + 2, R.Bottom);
    return PtInRect(R, CP);
  };
  Integer Found = -1;
  if (FCurSel >= 0 && FCurSel < Integer(FItems.size()) && Test(FCurSel))
    Found = FCurSel;
  else
    for (Integer I = 0; I < Integer(FItems.size()); ++I)
      if (Test(I)) {
        Found = I;
        break;
      }
  if (Found < 0) return -1;
  // Icon and label parts, in the tab's own (client) rectangle.
  TRect CR = ToClient(L.Tabs[size_t(Found)]);
  const TTabItem& It = FItems[size_t(Found)];
  Flags = TCHT_ONITEM;
  // Side tabs report just the item as a whole; icon and label are told apart for horizontal
  // strips.
  if (!IsVertical()) {
    Integer X = CR.Left + TabPadding;
    if (FImages && It.Image >= 0) {
      TRect IR(X, CR.Top, X + FImages->GetWidth(), CR.Bottom);
      if (PtInRect(IR, P)) {
        Flags = TCHT_ONITEMICON;
        return Found;
      }
      X += FImages->GetWidth() + 3;
    }
    TBitmap B(1, 1);
    B.Canvas()->SetFont(GetFont());
    Integer TW = B.Canvas()->TextWidth(StripAccel(It.Text));
    Integer TH = B.Canvas()->TextHeight("Wg");
    // The caption is centred in the room left after the icon. For a tab from 2 to 102 without an
    // icon, X is 8 and Room 88, so a caption 40 wide starts at 8 + 24 = 32.
    Integer Room = CR.Right - TabPadding - X;
    Integer TX = X + std::max(0, (Room - TW) / 2);
    Integer TY = CR.Top + (CR.Height() - TH) / 2;
    if (TW > 0 && PtInRect(TRect(TX, TY, TX + TW, TY + TH), P)) Flags = TCHT_ONITEMLABEL;
  }
  return Found;
}

Integer TCustomTabControl::IndexOfTabAt(Integer X, Integer Y) {
  if (!PtInRect(GetClientRect(), TPoint(X, Y))) return -1;
  TTCHitTestInfo H;
  H.pt = TPoint(X, Y);
  return Integer(Perform(TCM_HITTEST, 0, LPARAM(&H)));
}

THitTests TCustomTabControl::GetHitTestInfoAt(Integer X, Integer Y) {
  THitTests Result;
  if (!PtInRect(GetClientRect(), TPoint(X, Y))) return Result;
  TTCHitTestInfo H;
  H.pt = TPoint(X, Y);
  if (Perform(TCM_HITTEST, 0, LPARAM(&H)) < 0) {
    Result.Include(htNowhere);
    return Result;
  }
  if (H.flags & TCHT_NOWHERE) Result.Include(htNowhere);
  if (H.flags & TCHT_ONITEM) Result.Include(htOnItem);
  // TCHT_ONITEM is the icon and label bits together. When both are set the point is on the tab but
  // on neither part; when one is set, htOnItem has already been added by the test above.
  if ((H.flags & TCHT_ONITEM) != TCHT_ONITEM) {
    if (H.flags & TCHT_ONITEMICON) Result.Include(htOnIcon);
    if (H.flags & TCHT_ONITEMLABEL) Result.Include(htOnLabel);
  }
  return Result;
}

TRect TCustomTabControl::TabRect(Integer Index) {
  TRect R;
  // An invalid index gives an empty rectangle, and so does a tab that is scrolled out before the
  // first visible one.
  if (Perform(TCM_GETITEMRECT, WPARAM(Index), LPARAM(&R)) == 0) return TRect();
  return R;
}

Integer TCustomTabControl::RowCount() { return Integer(Perform(TCM_GETROWCOUNT)); }

void TCustomTabControl::ScrollTabs(Integer Delta) {
  if (FMultiLine || FItems.empty()) return;
  TLayout L = Layout();
  if (!L.Scrolling) return;
  // Stops with the last tab as the first visible one, so at least one tab remains in view.
  Integer Next = std::clamp(FFirstVisible + Delta, 0, Integer(FItems.size()) - 1);
  if (Next == FFirstVisible) return;
  FFirstVisible = Next;
  Invalidate();
}

void TCustomTabControl::MakeTabVisible(Integer Index) {
  if (FMultiLine || Index < 0 || Index >= Integer(FItems.size())) return;
  if (Index < FFirstVisible) {
    FFirstVisible = Index;
    Invalidate();
    return;
  }
  // Scrolls on one tab at a time until the end of the tab clears the scroll buttons. With tabs of
  // 100, 120 and 90 and the buttons at 255, tab 2 ends at 312; after one step it ends at 212 and
  // the loop stops. It ends in any case once the tab itself is the first visible one.
  for (;;) {
    TLayout L = Layout();
    if (!L.Scrolling) return;
    const TRect& R = L.Tabs[size_t(Index)];
    if (R.Right <= L.ScrollButtons.Left || FFirstVisible >= Index) return;
    ++FFirstVisible;
    Invalidate();
  }
}

TRect TCustomTabControl::GetDisplayRect() {
  TRect R = GetClientRect();
  Perform(TCM_ADJUSTRECT, 0, LPARAM(&R));
  return R;
}

void TCustomTabControl::AdjustClientRect(TRect& Rect) {
  // The incoming rectangle is replaced, not narrowed: aligned children always get the area beside
  // the strip. This is why a change in the strip's height must be followed by Realign.
  Rect = GetDisplayRect();
  TCustomControl::AdjustClientRect(Rect);
}

// --- input ---------------------------------------------------------------

void TCustomTabControl::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button == mbLeft) {
    TLayout L = Layout();
    TPoint CP = ToCanonical(TPoint(X, Y));
    if (L.Scrolling && PtInRect(L.ScrollButtons, CP)) {
      // The first 16 pixels are the back button, the rest the one that scrolls on.
      ScrollTabs(CP.X < L.ScrollButtons.Left + ScrollButtonSize ? -1 : 1);
    } else {
      UINT Flags = 0;
      Integer I = HitTest(TPoint(X, Y), Flags);
      if (I >= 0) {
        if (FTabStop && FStyle == tsTabs && CanFocus() && !Focused()) SetFocus();
        // Ctrl and a click toggles the pressed mark of a button and leaves the selection alone, so
        // no change events are raised.
        if (FMultiSelect && FStyle != tsTabs && Shift.Contains(ssCtrl)) {
          FItems[size_t(I)].State ^= TCIS_BUTTONPRESSED;
          Invalidate();
        } else {
          // OnChanging or OnChange may free the control (closing its form).
          TComponentWatch Watch(this);
          UserSelectTab(I);
          if (Watch.Gone()) return;
        }
      }
    }
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomTabControl::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if (FHotTrack) {
    UINT Flags = 0;
    Integer I = HitTest(TPoint(X, Y), Flags);
    if (I != FHotTab) {
      FHotTab = I;
      Invalidate();
    }
  }
  TCustomControl::MouseMove(Shift, X, Y);
}

void TCustomTabControl::DoEnter() {
  // The focus rectangle is drawn while the control has the focus, so gaining or losing the focus
  // needs a repaint.
  Invalidate();
  TCustomControl::DoEnter();
}

void TCustomTabControl::DoExit() {
  Invalidate();
  TCustomControl::DoExit();
}

void TCustomTabControl::KeyDown(Word& Key, TShiftState Shift) {
  // The inherited handler runs first and may set Key to 0 to keep the key for itself. Combinations
  // with Shift, Ctrl or Alt are left alone.
  TCustomControl::KeyDown(Key, Shift);
  if (Key == 0 || FItems.empty() || !Shift.Empty()) return;
  Integer Cur = FCurSel;
  Integer Next = Cur;
  const bool Vert = IsVertical();
  switch (Key) {
    case VK_LEFT: if (!Vert) Next = Cur - 1; break;
    case VK_RIGHT: if (!Vert) Next = Cur + 1; break;
    case VK_UP: if (Vert) Next = Cur - 1; break;
    case VK_DOWN: if (Vert) Next = Cur + 1; break;
    case VK_HOME: Next = 0; break;
    case VK_END: Next = Integer(FItems.size()) - 1; break;
    default: return;
  }
  // With nothing selected, any of the handled keys picks the first tab, VK_END included.
  if (Cur < 0) Next = 0;
  // No wrapping at the ends: on the last of three tabs, VK_RIGHT gives 3, which is cut back to 2
  // and changes nothing.
  Next = std::clamp(Next, 0, Integer(FItems.size()) - 1);
  if (Next != Cur) UserSelectTab(Next);
  // The key is used up even if the selection didn't move or the arrow runs across the strip.
  Key = 0;
}

// --- painting --------------------------------------------------------------

void TCustomTabControl::Paint() {
  TCanvas* C = Canvas();
  TLayout L = Layout();
  const TRect Client = GetClientRect();
  FillSolid(C, Client, GetColor());
  const Integer Len = StripLength();
  const Integer Depth = IsVertical() ? FWidth : FHeight;

  if (FStyle == tsTabs) {
    // The raised border of the display area.
    TRect F = ToClient(TRect(0, L.Strip, Len, Depth));
    if (!F.IsEmpty()) {
      // Frame3D shrinks the rectangle it is given, so the second call draws its line just inside
      // the first.
      Frame3D(C, F, clBtnHighlight, cl3DDkShadow, 1);
      Frame3D(C, F, cl3DLight, clBtnShadow, 1);
    }
  }
  const Integer N = Integer(FItems.size());
  Integer Level = C->DC()->Save();
  // Tabs may run beneath the scroll buttons, so that area is clipped out while they are painted.
  // The clip has to be undone before the buttons themselves are drawn.
  if (L.Scrolling) C->ExcludeClipRect(ToClient(L.ScrollButtons));
  for (Integer I = 0; I < N; ++I)
    if (I != FCurSel && !L.Tabs[size_t(I)].IsEmpty()) DrawTabFace(C, I, L.Tabs[size_t(I)], false);
  // The selected tab comes last, because its raised face overlaps its neighbours and the border of
  // the display area.
  if (FCurSel >= 0 && FCurSel < N && !L.Tabs[size_t(FCurSel)].IsEmpty())
    DrawTabFace(C, FCurSel, L.Tabs[size_t(FCurSel)], true);
  C->DC()->Restore(Level);
  if (L.Scrolling) DrawScrollButtons(C, L.ScrollButtons);
}

void TCustomTabControl::DrawScrollButtons(TCanvas* C, const TRect& Canonical) {
  TRect R = ToClient(Canonical);
  for (Integer K = 0; K < 2; ++K) {
    TRect B(R.Left + K * ScrollButtonSize, R.Top, R.Left + (K + 1) * ScrollButtonSize, R.Bottom);
    if (IsVertical()) B = TRect(R.Left, R.Top + K * ScrollButtonSize, R.Right, R.Top + (K + 1) * ScrollButtonSize);
    FillSolid(C, B, clBtnFace);
    TRect E = B;
    Frame3D(C, E, clBtnHighlight, cl3DDkShadow, 1);
    Frame3D(C, E, cl3DLight, clBtnShadow, 1);
    // A small triangle pointing back (first button) or on (second).
    bool Enabled = K == 0 ? FFirstVisible > 0 : FFirstVisible < Integer(FItems.size()) - 1;
    TColor Col = Enabled ? clBtnText : clGrayText;
    C->Pen()->SetColor(Col);
    C->Brush()->SetColor(Col);
    Integer CX = (B.Left + B.Right) / 2, CY = (B.Top + B.Bottom) / 2;
    for (Integer D = 0; D < 4; ++D) {
      // Four strips of 1, 3, 5 and 7 pixels build the triangle from its tip. The back arrow starts
      // at CX - 2 and grows to the right, the other starts at CX + 1 and grows to the left.
      Integer X = K == 0 ? CX - 2 + D : CX + 1 - D;
      C->FillRect(TRect(X, CY - D, X + 1, CY + D + 1));
    }
  }
}

void TCustomTabControl::DrawTabFace(TCanvas* C, Integer Index, const TRect& T, bool Selected) {
  const TTabItem& It = FItems[size_t(Index)];
  const bool Pressed = Selected || (It.State & TCIS_BUTTONPRESSED);
  TRect Face = T;
  if (FStyle == tsTabs) {
    // Raised by 2 pixels on three sides. The extra pixel at the bottom covers the border line of
    // the display area, so the tab and its page look joined.
    if (Selected) Face = TRect(T.Left - 2, T.Top - 2, T.Right + 2, T.Bottom + 1);
    TRect CF = ToClient(Face);
    FillSolid(C, CF, (It.State & TCIS_HIGHLIGHTED) ? clHighlight : GetColor());
    // Edges in the strip's frame: inclusive canonical coordinates.
    auto Edge = [&](Integer X0, Integer Y0, Integer X1, Integer Y1, TColor Col) {
      // The ends may come in either order, as the first edge below runs from bottom to top. The +
      // 1 turns inclusive ends into the exclusive ones a rectangle needs.
      TRect R(std::min(X0, X1), std::min(Y0, Y1), std::max(X0, X1) + 1, std::max(Y0, Y1) + 1);
      FillSolid(C, ToClient(R), Col);
    };
    // Light falls from the top left. The outer edge of tabs on top or on the left is therefore
    // bright, and on the other two sides dark with a second shadow line inside it.
    const bool OuterLight = FTabPosition == tpTop || FTabPosition == tpLeft;
    const TColor Outer = OuterLight ? clBtnHighlight : cl3DDkShadow;
    const Integer Bottom = Face.Bottom - 1;
    Edge(Face.Left, Bottom, Face.Left, Face.Top + 2, clBtnHighlight);
    Edge(Face.Left + 1, Face.Top + 1, Face.Left + 1, Face.Top + 1, clBtnHighlight);
    Edge(Face.Left + 2, Face.Top, Face.Right - 3, Face.Top, Outer);
    if (!OuterLight) Edge(Face.Left + 2, Face.Top + 1, Face.Right - 3, Face.Top + 1, clBtnShadow);
    Edge(Face.Right - 2, Face.Top + 1, Face.Right - 2, Face.Top + 1, cl3DDkShadow);
    Edge(Face.Right - 1, Face.Top + 2, Face.Right - 1, Bottom, cl3DDkShadow);
    Edge(Face.Right - 2, Face.Top + 2, Face.Right - 2, Bottom, clBtnShadow);
  } else {
    TRect CF = ToClient(Face);
    FillSolid(C, CF, (It.State & TCIS_HIGHLIGHTED) ? clHighlight : GetColor());
    TRect E = CF;
    if (FStyle == tsButtons) {
      if (Pressed) {
        Frame3D(C, E, cl3DDkShadow, clBtnHighlight, 1);
        Frame3D(C, E, clBtnShadow, cl3DLight, 1);
      } else {
        Frame3D(C, E, clBtnHighlight, cl3DDkShadow, 1);
        Frame3D(C, E, cl3DLight, clBtnShadow, 1);
      }
    } else {
      if (Pressed) Frame3D(C, E, clBtnShadow, clBtnHighlight, 1);
      // The etched separator after each flat button.
      TRect S = ToClient(TRect(T.Right + 1, T.Top + 2, T.Right + 2, T.Bottom - 2));
      FillSolid(C, S, clBtnShadow);
      S = ToClient(TRect(T.Right + 2, T.Top + 2, T.Right + 3, T.Bottom - 2));
      FillSolid(C, S, clBtnHighlight);
    }
  }
  // Contents: owner drawn or caption and image.
  TRect Inner = ToClient(FStyle == tsTabs ? TRect(Face.Left + 2, Face.Top + 2, Face.Right - 2, Face.Bottom - (Selected ? 1 : 0))
                                          : TRect(Face.Left + 2, Face.Top + 2, Face.Right - 2, Face.Bottom - 2));
  if (Selected && FStyle == tsTabs) {
    // The caption of the selected tab sits where it would when not raised.
    Inner = ToClient(TRect(T.Left + 1, T.Top, T.Right - 1, T.Bottom));
  }
  if (FOwnerDraw) {
    TDrawItemStruct D;
    D.CtlType = ODT_TAB;
    D.CtlID = UINT(FHandle);
    D.itemID = UINT(Index);
    D.itemAction = ODA_DRAWENTIRE;
    D.itemState = (Selected ? ODS_SELECTED : 0) | (GetEnabled() ? 0 : ODS_DISABLED) |
                  (Selected && Focused() ? ODS_FOCUS : 0);
    D.hwndItem = FHandle;
    D.hDC = C->GetHandle();
    D.rcItem = Inner;
    D.itemData = UINT_PTR(It.Param);
    // A handler can leave any pen, brush or clip region behind; restoring the context keeps that
    // away from the tabs painted after this one.
    Integer Level = C->DC()->Save();
    Perform(CN_DRAWITEM, WPARAM(FHandle), LPARAM(&D));
    C->DC()->Restore(Level);
  } else {
    DrawTabText(C, Index, Inner, Selected);
  }
  if (Selected && Focused() && FStyle == tsTabs) {
    TRect FR = Inner;
    InflateRect(FR, -1, -1);
    C->Brush()->SetColor(GetColor());
    C->DrawFocusRect(FR);
  }
}

void TCustomTabControl::DrawTabText(TCanvas* C, Integer Index, const TRect& R, bool Selected) {
  const TTabItem& It = FItems[size_t(Index)];
  C->SetFont(GetFont());
  TColor TextColor = GetFont()->GetColor();
  // The later tests win: a disabled control is grey whatever the tab's state, and a hot tab
  // overrides the highlight colour.
  if (It.State & TCIS_HIGHLIGHTED) TextColor = clHighlightText;
  if (FHotTrack && Index == FHotTab && !Selected) TextColor = clHotLight;
  if (!GetEnabled()) TextColor = clGrayText;
  C->Font()->SetColor(TextColor);
  // An index beyond the end of the image list draws no image.
  const bool HasImage = FImages && It.Image >= 0 && It.Image < FImages->Count();
  if (!IsVertical()) {
    TRect TR = R;
    TR.Left += TabPadding - 2;
    TR.Right -= TabPadding - 2;
    if (HasImage) {
      Integer IY = R.Top + (R.Height() - FImages->GetHeight()) / 2;
      FImages->Draw(C, TR.Left, IY, It.Image, GetEnabled());
      TR.Left += FImages->GetWidth() + 3;
    }
    C->Brush()->SetStyle(bsClear);
    String S = It.Text;
    C->DC()->DrawText(S, TR, DrawTextBiDiModeFlags(DT_SINGLELINE | DT_VCENTER | DT_CENTER));
    return;
  }
  // Vertical tabs: the caption is drawn across on a bitmap and turned.
  String Shown = StripAccel(It.Text);
  // Width and height are swapped, since the caption runs along the tab. The minimum of 1 avoids a
  // bitmap without pixels for a very small tab.
  TBitmap Across(std::max(1, R.Height()), std::max(1, R.Width()));
  TCanvas* AC = Across.Canvas();
  AC->Brush()->SetColor((It.State & TCIS_HIGHLIGHTED) ? clHighlight : GetColor());
  AC->FillRect(TRect(0, 0, Across.GetWidth(), Across.GetHeight()));
  AC->SetFont(GetFont());
  AC->Font()->SetColor(TextColor);
  Integer X = TabPadding - 2;
  if (HasImage) {
    FImages->Draw(AC, X, (Across.GetHeight() - FImages->GetHeight()) / 2, It.Image, GetEnabled());
    X += FImages->GetWidth() + 3;
  }
  AC->Brush()->SetStyle(bsClear);
  TRect TR(X, 0, Across.GetWidth() - (TabPadding - 2), Across.GetHeight());
  AC->DC()->DrawText(Shown, TR, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
  TBitmap Turned(Across.GetHeight(), Across.GetWidth());
  TCanvas* TC = Turned.Canvas();
  const Integer W = Across.GetWidth(), H = Across.GetHeight();
  const bool Left = FTabPosition == tpLeft;  // reads upwards on the left, downwards on the right
  for (Integer Y = 0; Y < H; ++Y)
    for (Integer XX = 0; XX < W; ++XX) {
      TColor P = AC->GetPixel(XX, Y);
      // With W 60 and H 18, the first pixel of the caption, 0, 0, goes to 0, 59 on the left, so
      // the text starts at the bottom. On the right it goes to 17, 0 and starts at the top.
      if (Left)
        TC->SetPixel(Y, W - 1 - XX, P);
      else
        TC->SetPixel(H - 1 - Y, XX, P);
    }
  C->Draw(R.Left, R.Top, &Turned);
}

// ---------------------------------------------------------------------------
// TTabSheet
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TTabSheet, TCustomControl, &DefaultFactory<TTabSheet>, {
  Published<TTabSheet>(Rec)
      .Prop("Left", &TTabSheet::GetLeft, &TTabSheet::SetLeft).Stored(false)
      .Prop("Top", &TTabSheet::GetTop, &TTabSheet::SetTop).Stored(false)
      .Prop("Width", &TTabSheet::GetWidth, &TTabSheet::SetWidth).Stored(false)
      .Prop("Height", &TTabSheet::GetHeight, &TTabSheet::SetHeight).Stored(false)
      .Prop("Visible", &TTabSheet::GetVisible, &TTabSheet::SetVisible).Stored(false)
      .Prop("Align", &TTabSheet::GetAlign, &TTabSheet::SetAlign).Default(alClient).Stored(false)
      .Prop("Highlighted", &TTabSheet::GetHighlighted, &TTabSheet::SetHighlighted).Default(false)
      .Prop("ImageIndex", &TTabSheet::GetImageIndex, &TTabSheet::SetImageIndex).Default(-1)
      .Prop("PageIndex", &TTabSheet::GetPageIndex, &TTabSheet::SetPageIndex).Stored(false)
      .Prop("TabVisible", &TTabSheet::GetTabVisible, &TTabSheet::SetTabVisible).Default(true)
      .Prop("OnHide", &TTabSheet::OnHide)
      .Prop("OnShow", &TTabSheet::OnShow);
})

TTabSheet::TTabSheet(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque,
                               csNoDesignVisible, csParentBackground};
  FAlign = alClient;
  // A sheet starts hidden; SwitchPageFocus shows it when it becomes the active page. Until then a
  // new sheet must not cover the current one.
  FVisible = false;
  SetBounds(0, 0, 200, 150);
}

TTabSheet::~TTabSheet() {
  Destroying();
  // The page control still holds a pointer to this sheet in its list and on its tab, so the sheet
  // has to leave while it is still whole. FPageControl is null when the page control is the one
  // being destroyed.
  if (FPageControl) FPageControl->RemovePage(this);
  if (FHandle) DestroyHandle();
}

void TTabSheet::SetParent(TWinControl* AParent) {
  if (AParent == FParent) return TCustomControl::SetParent(AParent);
  // A page control as parent means joining its list of pages, so the call is passed on. With any
  // other parent, or null, the sheet first gives up its page and its tab.
  if (auto* P = dynamic_cast<TPageControl*>(AParent)) {
    SetPageControl(P);
    return;
  }
  if (FPageControl) FPageControl->RemovePage(this);
  TCustomControl::SetParent(AParent);
}

void TTabSheet::SetPageControl(TPageControl* V) {
  if (FPageControl == V) return;
  if (FPageControl) FPageControl->RemovePage(this);
  // The inherited SetParent is called on purpose: this class's own version would come straight
  // back here. The parent has to be set before InsertPage, which may activate the sheet and show
  // it at once.
  TCustomControl::SetParent(V);
  if (V) V->InsertPage(this);
}

Integer TTabSheet::GetPageIndex() const {
  if (!FPageControl) return -1;
  auto& L = FPageControl->FPages;
  auto It = std::find(L.begin(), L.end(), this);
  return It == L.end() ? -1 : Integer(It - L.begin());
}

void TTabSheet::SetPageIndex(Integer V) {
  if (!FPageControl) return;
  auto& L = FPageControl->FPages;
  Integer Max = Integer(L.size()) - 1;
  if (V < 0 || V > Max)
    throw EListError(Format("%d is an invalid PageIndex value.  PageIndex must be between 0 and %d", {V, Max}));
  Integer Cur = GetPageIndex();
  if (Cur == V) return;
  // The tab index is read before the list changes and again afterwards. Take sheets A, B and C
  // where B shows no tab: moving C to page 0 moves its tab from 1 to 0, although its page index
  // went from 2 to 0.
  Integer OldTab = GetTabIndex();
  L.erase(L.begin() + Cur);
  // V is the final position, as the sheet has already been taken out. Moving A to 2 in A B C
  // leaves B C, and inserting at 2 gives B C A.
  L.insert(L.begin() + V, this);
  if (OldTab >= 0) FPageControl->MoveTab(OldTab, GetTabIndex());
}

// Counts the sheets before this one that show a tab. It differs from the page index as soon as an
// earlier sheet hides its tab, so the two must not be mixed up.
Integer TTabSheet::GetTabIndex() const {
  if (!FTabShowing || !FPageControl) return -1;
  Integer Result = 0;
  for (TTabSheet* P : FPageControl->FPages) {
    if (P == this) return Result;
    if (P->FTabShowing) ++Result;
  }
  return -1;
}

void TTabSheet::SetTabVisible(bool V) {
  if (FTabVisible == V) return;
  FTabVisible = V;
  UpdateTabShowing();
}

void TTabSheet::SetImageIndex(Integer V) {
  if (FImageIndex == V) return;
  FImageIndex = V;
  if (FTabShowing) FPageControl->UpdateTab(this);
}

void TTabSheet::SetHighlighted(bool V) {
  if (FHighlighted == V) return;
  FHighlighted = V;
  // While the sheet is being read the flag is just stored; TPageControl::Loaded sends the message
  // later.
  if (!ComponentState().Contains(csReading) && FTabShowing)
    FPageControl->Perform(TCM_HIGHLIGHTITEM, WPARAM(GetTabIndex()), MakeLParam(V ? 1 : 0, 0));
}

void TTabSheet::UpdateTabShowing() { SetTabShowing(FPageControl && FTabVisible); }

void TTabSheet::SetTabShowing(bool V) {
  if (FTabShowing == V) return;
  if (V) {
    // The flag is set before the tab is inserted, because GetTabIndex, which supplies the insert
    // position, answers -1 for a sheet that doesn't show its tab.
    FTabShowing = true;
    FPageControl->InsertTab(this);
  } else {
    // The index must be fetched while the flag is still set, for the same reason.
    Integer Index = GetTabIndex();
    FTabShowing = false;
    FPageControl->DeleteTab(this, Index);
  }
}

void TTabSheet::DoHide() {
  if (OnHide) OnHide(this);
}

void TTabSheet::DoShow() {
  if (OnShow) OnShow(this);
}

void TTabSheet::CMTextChanged(TMessage& M) {
  inherited::Dispatch(M);
  if (FTabShowing) FPageControl->UpdateTab(this);
}

void TTabSheet::CMShowingChanged(TMessage& M) {
  inherited::Dispatch(M);
  // An exception from OnShow or OnHide is reported here and goes no further, so it can't break off
  // a page switch halfway.
  try {
    if (Showing())
      DoShow();
    else
      DoHide();
  } catch (Exception&) {
    Application->HandleException(this);
  }
}

void TTabSheet::Paint() { FillSolid(Canvas(), GetClientRect(), GetColor()); }

// ---------------------------------------------------------------------------
// TPageControl
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TPageControl, TCustomTabControl, &DefaultFactory<TPageControl>, {
  Published<TPageControl>(Rec)
      .Prop("ActivePage", &TPageControl::GetActivePage, &TPageControl::SetActivePage)
      .Prop("HotTrack", &TPageControl::GetHotTrack, &TPageControl::SetHotTrack).Default(false)
      .Prop("Images", &TPageControl::GetImages, &TPageControl::SetImages)
      .Prop("MultiLine", &TPageControl::GetMultiLine, &TPageControl::SetMultiLine).Default(false)
      .Prop("OwnerDraw", &TPageControl::GetOwnerDraw, &TPageControl::SetOwnerDraw).Default(false)
      .Prop("RaggedRight", &TPageControl::GetRaggedRight, &TPageControl::SetRaggedRight).Default(false)
      .Prop("ScrollOpposite", &TPageControl::GetScrollOpposite, &TPageControl::SetScrollOpposite).Default(false)
      .Prop("Style", &TPageControl::GetStyle, &TPageControl::SetStyle).Default(tsTabs)
      .Prop("TabHeight", &TPageControl::GetTabHeight, &TPageControl::SetTabHeight).Default(0)
      .Prop("TabPosition", &TPageControl::GetTabPosition, &TPageControl::SetTabPosition).Default(tpTop)
      .Prop("TabStop", &TPageControl::GetTabStop, &TPageControl::SetTabStop).Default(true)
      .Prop("TabWidth", &TPageControl::GetTabWidth, &TPageControl::SetTabWidth).Default(0)
      .Prop("OnChange", &TPageControl::OnChange)
      .Prop("OnChanging", &TPageControl::OnChanging).Type(NamedEventType<TTabChangingEvent>("TTabChangingEvent"))
      .Prop("OnDrawTab", &TPageControl::OnDrawTab)
      .Prop("OnGetImageIndex", &TPageControl::OnGetImageIndex)
      .Prop("DockSite", &TPageControl::GetDockSite, &TPageControl::SetDockSite).Default(false)
      .Prop("OnDockDrop", &TPageControl::OnDockDrop)
      .Prop("OnDockOver", &TPageControl::OnDockOver)
      .Prop("OnGetSiteInfo", &TPageControl::OnGetSiteInfo)
      .Prop("OnUnDock", &TPageControl::OnUnDock);
})

TPageControl::TPageControl(TComponent* AOwner) : TCustomTabControl(AOwner) {
  // csAcceptsControls, which the base constructor set, is left out here: the sheets are the
  // containers for controls, not the page control.
  ControlStyle = TControlStyle{csDoubleClicks, csCaptureMouse, csClickEvents, csOpaque};
}

TPageControl::~TPageControl() {
  Destroying();
  // The sheets are freed with the other children; they must not call back.
  for (TTabSheet* P : FPages) P->FPageControl = nullptr;
  FPages.clear();
  FActivePage = nullptr;
}

TTabSheet* TPageControl::GetPage(Integer Index) const {
  if (Index < 0 || Index >= Integer(FPages.size()))
    throw EListError(Format("List index out of bounds (%d)", {Index}));
  return FPages[size_t(Index)];
}

Integer TPageControl::GetActivePageIndex() const { return FActivePage ? FActivePage->GetPageIndex() : -1; }

void TPageControl::SetActivePageIndex(Integer V) {
  if (V >= 0 && V < Integer(FPages.size()))
    SetActivePage(FPages[size_t(V)]);
  else
    SetActivePage(nullptr);
}

void TPageControl::SetActivePage(TTabSheet* Page) {
  // A sheet that belongs to another page control is ignored without an error.
  if (Page && Page->FPageControl != this) return;
  ChangeActivePage(Page);
  if (!Page)
    SetTabIndex(-1);
  else if (Page == FActivePage)
    SetTabIndex(Page->GetTabIndex());
}

// Switches from Old to New without losing the form's focus; either may be null. The caller passes
// SetActive to record the new page at the right moment. False means that the old page kept the
// focus and nothing was changed.
bool SwitchPageFocus(TWinControl* Control, TWinControl* Old, TWinControl* New, const std::function<void()>& SetActive) {
  TCustomForm* Form = GetParentForm(Control);
  if (Form && Old && Form->ActiveControl() && Old->ContainsControl(Form->ActiveControl())) {
    // The focus leaves the old page first; an OnExit that keeps it there
    // keeps the page too.
    try {
      Form->SetActiveControl(Old);
    } catch (EInvalidOperation&) {
    }
    // Decides by the result and not by the exception: whatever went wrong, the switch goes on only
    // if the old page itself now has the focus.
    if (Form->ActiveControl() != Old) return false;
  }
  if (New) {
    // New is shown before Old is hidden, so that the focus has somewhere to go. If New can't take
    // it, the page control does.
    New->BringToFront();
    New->SetVisible(true);
    if (Form && Old && Form->ActiveControl() == Old) {
      if (New->CanFocus())
        Form->SetActiveControl(New);
      else if (Control->CanFocus())
        Form->SetActiveControl(Control);
    }
  }
  if (Old) Old->SetVisible(false);
  // Recorded before SelectFirst moves the focus into the new page, so handlers that run then
  // already see the new page as active.
  SetActive();
  if (Form && New && Form->ActiveControl() == New) New->SelectFirst();
  return true;
}

void TPageControl::ChangeActivePage(TTabSheet* Page) {
  if (FActivePage == Page) return;
  // On a refusal the selected tab is set back to the page that stayed. FActivePage can't be null
  // there, as SwitchPageFocus refuses only when there is an old page.
  if (!SwitchPageFocus(this, FActivePage, Page, [&] { FActivePage = Page; })) SetTabIndex(FActivePage->GetTabIndex());
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* CurPage, bool GoForward, bool CheckTabVisible) {
  const Integer N = Integer(FPages.size());
  if (N == 0) return nullptr;
  Integer Start = CurPage ? CurPage->GetPageIndex() : -1;
  // Without a current page, the search starts so that its first step lands on page 0 going
  // forward, or on the last page going back.
  if (Start < 0) Start = GoForward ? N - 1 : 0;
  // Goes round once and tests the starting page last. The result may therefore be CurPage itself
  // when no other page qualifies, and callers have to check for that.
  Integer I = Start;
  do {
    if (GoForward) {
      if (++I == N) I = 0;
    } else {
      if (I == 0) I = N;
      --I;
    }
    TTabSheet* P = FPages[size_t(I)];
    if (!CheckTabVisible || P->GetTabVisible()) return P;
  } while (I != Start);
  return nullptr;
}

void TPageControl::SelectNextPage(bool GoForward, bool CheckTabVisible) {
  TTabSheet* Page = FindNextPage(FActivePage, GoForward, CheckTabVisible);
  if (Page && Page != FActivePage && CanChange()) {
    // For a sheet with a tab, moving the selection is enough, since Change then activates the
    // matching page. A sheet without one has to be activated directly.
    if (Page->FTabShowing)
      SetTabIndex(Page->GetTabIndex());
    else
      SetActivePage(Page);
    MakeTabVisible(FCurSel);
    Change();
  }
}

void TPageControl::InsertPage(TTabSheet* Page) {
  // The order matters: UpdateTabShowing tests FPageControl, and the tab's position is found by
  // searching FPages, so both must be in place first.
  FPages.push_back(Page);
  Page->FPageControl = this;
  Page->UpdateTabShowing();
}

void TPageControl::RemovePage(TTabSheet* Page) {
  const bool WasActive = Page == FActivePage;
  TTabSheet* Next = nullptr;
  if (WasActive && !ComponentState().Contains(csDestroying)) {
    // The successor is looked up while the page is still in the list, because the search starts
    // from its position. At design time sheets with hidden tabs qualify too.
    Next = FindNextPage(Page, true, !ComponentState().Contains(csDesigning));
    if (Next == Page) Next = nullptr;
  }
  // Needs FPageControl, so it comes before the pointer is cleared. Deleting the tab may already
  // activate a neighbour; SetActivePage below then settles on the chosen successor.
  Page->SetTabShowing(false);
  Page->FPageControl = nullptr;
  FPages.erase(std::remove(FPages.begin(), FPages.end(), Page), FPages.end());
  // Removing a page in the background leaves the active page as it is.
  if (WasActive) {
    if (FActivePage == Page) FActivePage = nullptr;
    if (!ComponentState().Contains(csDestroying)) SetActivePage(Next);
  } else if (FActivePage) {
    SetTabIndex(FActivePage->GetTabIndex());
  }
}

void TPageControl::InsertTab(TTabSheet* Page) {
  // The sheet itself is attached to the tab as its object. UpdateActivePage and CanShowTab depend
  // on this when they cast the object back to a sheet.
  Tabs()->InsertObject(Page->GetTabIndex(), Page->GetText(), Page);
  UpdateActivePage();
}

void TPageControl::DeleteTab(TTabSheet* Page, Integer Index) {
  const bool UpdateIndex = Page == FActivePage;
  Tabs()->Delete(Index);
  if (UpdateIndex) {
    // The tab that moved into the gap is selected, or the new last one. Deleting index 2 of three
    // tabs selects index 1; deleting the only tab gives -1 and leaves no active page.
    if (Index >= Tabs()->Count()) Index = Tabs()->Count() - 1;
    SetTabIndex(Index);
  }
  UpdateActivePage();
}

void TPageControl::MoveTab(Integer CurIndex, Integer NewIndex) { Tabs()->Move(CurIndex, NewIndex); }

void TPageControl::UpdateTab(TTabSheet* Page) {
  Integer I = Page->GetTabIndex();
  if (I >= 0) Tabs()->Put(I, Page->GetText());
}

void TPageControl::UpdateActivePage() {
  if (ComponentState().Contains(csDestroying)) return;
  // Makes the page follow the selected tab, the opposite direction to SetActivePage. The two don't
  // call each other endlessly, because setting the tab index raises no change event.
  Integer I = GetTabIndex();
  if (I >= 0 && I < Tabs()->Count())
    SetActivePage(static_cast<TTabSheet*>(Tabs()->GetObject(I)));
  else
    SetActivePage(nullptr);
}

bool TPageControl::CanShowTab(Integer TabIndex) {
  if (TabIndex < 0 || TabIndex >= Tabs()->Count()) return false;
  auto* P = static_cast<TTabSheet*>(Tabs()->GetObject(TabIndex));
  // A disabled sheet can't be reached by its accelerator key.
  return P && P->GetEnabled();
}

void TPageControl::Change() {
  // With no tab selected, the active page may be a sheet without a tab, which SelectNextPage has
  // just set. UpdateActivePage would clear it, so it is skipped.
  if (GetTabIndex() >= 0) UpdateActivePage();
  if (ComponentState().Contains(csDesigning)) {
    TCustomForm* Form = GetParentForm(this);
    if (Form && Form->Designer) Form->Designer->Modified();
  }
  TCustomTabControl::Change();
}

Integer TPageControl::GetImageIndex(Integer TabIndex) {
  if (OnGetImageIndex) return TCustomTabControl::GetImageIndex(TabIndex);
  // TabIndex counts visible tabs, so sheets without one are passed over. If the first of A, B and
  // C hides its tab, index 0 gives the image of B.
  Integer Seen = 0;
  for (TTabSheet* P : FPages) {
    if (!P->FTabShowing) continue;
    if (Seen == TabIndex) return P->GetImageIndex();
    ++Seen;
  }
  return -1;
}

void TPageControl::Loaded() {
  TCustomTabControl::Loaded();
  // Catches up on the highlight marks that SetHighlighted held back during reading.
  for (TTabSheet* P : FPages)
    if (P->FTabShowing && P->FHighlighted)
      Perform(TCM_HIGHLIGHTITEM, WPARAM(P->GetTabIndex()), MakeLParam(1, 0));
}

void TPageControl::GetChildren(TGetChildProc Proc, TComponent* Root) {
  // The sheets come first and in page order. PageIndex isn't stored, so it is this order that
  // carries the arrangement of the pages.
  for (TTabSheet* P : FPages)
    if (P->Owner() == Root) Proc(P);
  for (Integer I = 0; I < ControlCount(); ++I) {
    TControl* C = Controls(I);
    auto* S = dynamic_cast<TTabSheet*>(C);
    if (S && S->FPageControl == this) continue;
    if (C->Owner() == Root) Proc(C);
  }
}

void TPageControl::SetChildOrder(TComponent* Child, Integer Order) {
  if (auto* S = dynamic_cast<TTabSheet*>(Child); S && S->FPageControl == this) {
    // An order beyond the last page is cut to it, where SetPageIndex would raise an error. The
    // list can't be empty here, as it holds S at least.
    S->SetPageIndex(std::clamp(Order, 0, Integer(FPages.size()) - 1));
    return;
  }
  TCustomTabControl::SetChildOrder(Child, Order);
}

void TPageControl::ShowControl(TControl* AControl) {
  // Climbs from the control to the sheet of this page control that contains it, however deeply it
  // is nested, and brings that sheet up. A control outside the sheets changes nothing.
  for (TControl* C = AControl; C; C = C->Parent())
    if (auto* S = dynamic_cast<TTabSheet*>(C); S && S->FPageControl == this) {
      SetActivePage(S);
      return;
    }
}

bool IsPageSwitchKey(TWinControl* Control, TMessage& M, bool& GoForward) {
  auto& K = MsgAs<TWMKey>(M);
  // GetKeyState is negative while a key is held down, so >= 0 means that Ctrl is up. The focus
  // must be on the control or inside it, so that Ctrl+Tab doesn't turn pages elsewhere on the
  // form.
  if (K.CharCode != VK_TAB || GetKeyState(VK_CONTROL) >= 0 || !Control->HandleAllocated() ||
      !(Control->Focused() || IsChild(Control->Handle(), GetFocus())))
    return false;
  // Ctrl+Tab goes forward, and with Shift held it goes back.
  GoForward = GetKeyState(VK_SHIFT) >= 0;
  return true;
}

void TPageControl::CMDialogKey(TMessage& M) {
  bool GoForward;
  if (IsPageSwitchKey(this, M, GoForward)) {
    SelectNextPage(GoForward, true);
    // The key is used up even if there is no other page or OnChanging refuses, so it isn't taken
    // for ordinary Tab navigation.
    M.Result = 1;
    return;
  }
  inherited::Dispatch(M);
}

}  // namespace vcl
