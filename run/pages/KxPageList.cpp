/*
 * Implements a tabless page container: a list control holds page controls, at most one of which it
 * treats as active, and shows that one while hiding the others. A page joins or leaves through its
 * SetPageList, which sets the parent and then has the list update its page vector. Switches go
 * through SetActivePage, which asks OnChanging, moves the focus, flips visibility and then reports
 * OnChange. The list keeps plain pointers to its pages, so both destructors must cut the links.
 * Event handlers may free the list in mid-switch, which is why watches are tested after them.
 */
#include "KxPageList.h"

#include <algorithm>

#include "KxThemes.h"
#include "KxZEBUtils.h"
#include "vcl/ComponentWatch.h"
#include "vcl/Forms.h"

namespace kx {

const TGUID IPageList::IID = TGUID::FromString("{6BB90183-CFB1-4431-9CFD-E9A032E0C94C}");

// The argument is never read; its type alone selects this overload. The type info is built on the
// first call and shared by later ones.
PTypeInfo GetTypeInfo(IPageList* const*) {
  static PTypeInfo T = NewInterfaceTypeInfo("IPageList", IPageList::IID);
  return T;
}

VCL_ENUM(TKxShowDesignCaption, sdcNone, sdcTopLeft, sdcTopCenter, sdcTopRight, sdcLeftCenter, sdcCenter, sdcRightCenter,
         sdcBottomLeft, sdcBottomCenter, sdcBottomRight, sdcRunTime)

VCL_CLASS_EX(EPageListError, Exception, nullptr, {})

// ---------------------------------------------------------------------------
// Pages
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxCustomPage, TKxExCustomControl, &DefaultFactory<TKxCustomPage>, {
  Published<TKxCustomPage>(Rec)
      .RedeclareDefaults({{"ParentBackground", 0}, {"BorderWidth", 0}, {"Visible", 0}, {"Align", alClient},
                          {"DoubleBuffered", 1}, {"ParentColor", 0}, {"Color", clWindow}})
      .Prop("PageIndex", &TKxCustomPage::GetPageIndex, &TKxCustomPage::SetPageIndex)
      .Stored(false)
      .Prop("OnBeforePaint", &TKxCustomPage::OnBeforePaint)
      .Prop("OnPaint", &TKxCustomPage::OnPaint)
      .Prop("OnAfterPaint", &TKxCustomPage::OnAfterPaint)
      .Prop("OnHide", &TKxCustomPage::OnHide)
      .Prop("OnShow", &TKxCustomPage::OnShow);
})
VCL_CLASS_EX(TKxStandardPage, TKxCustomPage, &DefaultFactory<TKxStandardPage>, {
  (void)Rec;
})

TKxCustomPage::TKxCustomPage(TComponent* AOwner) : TKxExCustomControl(AOwner) {
  ControlStyle = ControlStyle + TControlStyle{csAcceptsControls, csOpaque, csNoDesignVisible};
  // Alignment, visibility, double buffering and colours repeat the defaults published above.
  // Streaming omits a property equal to its declared default, so a value changed in one place must
  // be changed in the other. The page starts hidden until the list activates it.
  SetAlign(alClient);
  SetVisible(false);
  SetDoubleBuffered(true);
  SetParentColor(false);
  SetColor(clWindow);
}

// Detaches while the object is still a complete page, so the list can hide it, drop its pointer
// and pick a successor. With no list this does nothing.
TKxCustomPage::~TKxCustomPage() { SetPageList(nullptr); }

void TKxCustomPage::CreateParams(TCreateParams& Params) {
  TKxExCustomControl::CreateParams(Params);
  // Without these class styles a resize does not invalidate the whole window, which cuts flicker.
  Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TKxCustomPage::SetPageList(TKxCustomPageList* Value) {
  if (Value == FPageList) return;
  if (FPageList) {
    // Off the old list's controls first: a handler run by the page switch
    // may free that list, and with it every control it still holds.
    SetParent(nullptr);
    FPageList->RemovePage(this);
  }
  // The link is set before SetParent, so code run by the parent change already sees the new list.
  // The page enters the vector last.
  FPageList = Value;
  SetParent(Value);
  if (FPageList) FPageList->InsertPage(this);
}

// Inside a list the index is the live position in the vector; FPageIndex counts only for a
// detached page, where HidePage keeps the old position.
Integer TKxCustomPage::GetPageIndex() const {
  return FPageList ? FPageList->IndexOfPage(this) : FPageIndex;
}

// An index outside the current range moves nothing but is still remembered in FPageIndex. The
// active page is held by pointer, so reordering does not change which page is active.
void TKxCustomPage::SetPageIndex(Integer Value) {
  if (Value == GetPageIndex()) return;
  if (FPageList && Value >= 0 && Value < FPageList->GetPageCount()) {
    auto& P = FPageList->FPages;
    P.erase(P.begin() + FPageList->IndexOfPage(this));
    P.insert(P.begin() + Value, this);
  }
  FPageIndex = Value;
}

void TKxCustomPage::ReadState(TReader* Reader) {
  // Joins the list before the page's own content is read. Pages are appended as they arrive, so
  // their order in the stream becomes their page order.
  if (auto* L = dynamic_cast<TKxCustomPageList*>(Reader->Parent())) SetPageList(L);
  TKxExCustomControl::ReadState(Reader);
}

void TKxCustomPage::DoShow() {
  if (OnShow) OnShow(this);
}

void TKxCustomPage::DoHide() {
  if (OnHide) OnHide(this);
}

// Painting goes ahead unless a handler clears Result; with no handler it stays true.
bool TKxCustomPage::DoBeforePaint(TCanvas* ACanvas, const TRect& ARect) {
  bool Result = true;
  if (OnBeforePaint) OnBeforePaint(this, ACanvas, ARect, Result);
  return Result;
}

void TKxCustomPage::DoAfterPaint(TCanvas* ACanvas, const TRect& ARect) {
  if (OnAfterPaint) OnAfterPaint(this, ACanvas, ARect);
}

namespace {
Integer DesignCaptionFlags(TKxShowDesignCaption V) {
  switch (V) {
    case sdcTopCenter: return DT_CENTER | DT_TOP;
    case sdcTopRight: return DT_RIGHT | DT_TOP;
    case sdcLeftCenter: return DT_LEFT | DT_VCENTER;
    case sdcCenter: return DT_CENTER | DT_VCENTER;
    case sdcRightCenter: return DT_RIGHT | DT_VCENTER;
    case sdcBottomLeft: return DT_LEFT | DT_BOTTOM;
    case sdcBottomCenter: return DT_CENTER | DT_BOTTOM;
    case sdcBottomRight: return DT_RIGHT | DT_BOTTOM;
    // Takes sdcTopLeft and also sdcRunTime, which has no position of its own. The caller has
    // already ruled out sdcNone.
    default: return DT_LEFT | DT_TOP;
  }
}
}  // namespace

void TKxCustomPage::DoPaint(TCanvas* ACanvas, TRect& ARect) {
  ACanvas->Font()->Assign(GetFont());
  ACanvas->Brush()->SetStyle(bsSolid);
  ACanvas->Brush()->SetColor(GetColor());
  DrawThemedBackground(this, ACanvas, ARect);
  // The dotted frame and the caption exist only in the designer; at run time just the background
  // and OnPaint remain.
  if (ComponentState().Contains(csDesigning)) {
    ACanvas->Pen()->SetColor(clBlack);
    ACanvas->Pen()->SetStyle(psDot);
    ACanvas->Brush()->SetStyle(bsClear);
    ACanvas->Rectangle(ARect);
    ACanvas->Pen()->SetStyle(psSolid);
    ACanvas->Brush()->SetStyle(bsSolid);
    ACanvas->Brush()->SetColor(GetColor());
    if (FPageList && FPageList->GetShowDesignCaption() != sdcNone) {
      String S = GetText();
      // A page without a caption shows its component name, so it can still be told apart in the
      // designer.
      if (S.empty()) S = Name();
      InflateRect(ARect, -4, -4);
      // DrawText honours vertical centring and bottom alignment only for single-line text, hence
      // DT_SINGLELINE.
      const Integer Flags = DesignCaptionFlags(FPageList->GetShowDesignCaption()) | DT_SINGLELINE;
      // A disabled caption is drawn twice for an etched look: a highlight copy first, then a gray
      // one a pixel up and to the left. With the text rectangle at 4,4 the gray copy starts at
      // 3,3.
      if (!GetEnabled()) {
        ACanvas->Brush()->SetStyle(bsClear);
        ACanvas->Font()->SetColor(clHighlightText);
        DrawText(ACanvas, S, -1, ARect, Flags);
        OffsetRect(ARect, -1, -1);
        ACanvas->Font()->SetColor(clGrayText);
      }
      DrawText(ACanvas, S, -1, ARect, Flags);
      InflateRect(ARect, 4, 4);
    }
  }
  if (OnPaint) OnPaint(this, ACanvas, ARect);
}

void TKxCustomPage::Paint() {
  TRect R = GetClientRect();
  // A veto from OnBeforePaint skips DoPaint, and OnPaint with it, but OnAfterPaint still runs.
  if (DoBeforePaint(Canvas(), R)) DoPaint(Canvas(), R);
  DoAfterPaint(Canvas(), R);
}

void TKxCustomPage::TextChanged() {
  TKxExCustomControl::TextChanged();
  // The caption is painted only in the designer, so a run-time change needs no repaint.
  if (ComponentState().Contains(csDesigning)) Invalidate();
}

void TKxCustomPage::ShowingChanged() {
  TKxExCustomControl::ShowingChanged();
  // An exception from OnShow or OnHide is reported here instead of escaping into the visibility
  // change that caused it, which would leave a page switch half done.
  try {
    if (Showing()) DoShow();
    else DoHide();
  } catch (Exception&) {
    Application->HandleException(this);
  }
}

bool TKxCustomPage::DoEraseBackground(TCanvas* ACanvas, LPARAM) {
  if (ThemeServices()->ThemesEnabled())
    DrawThemedBackground(this, ACanvas, GetClientRect(), GetColor(), GetParentBackground());
  return true;
}

// ---------------------------------------------------------------------------
// The page list
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxCustomPageList, TKxExCustomControl, nullptr, {
  Published<TKxCustomPageList>(Rec)
      .RedeclareDefaults({{"ParentBackground", 0}, {"BorderWidth", 0}})
      .Prop("ActivePage", &TKxCustomPageList::GetActivePage, &TKxCustomPageList::SetActivePage)
      .Prop("PropagateEnable", &TKxCustomPageList::GetPropagateEnable, &TKxCustomPageList::SetPropagateEnable)
      .Default(false)
      .Prop("ShowDesignCaption", &TKxCustomPageList::GetShowDesignCaption, &TKxCustomPageList::SetShowDesignCaption)
      .Default(sdcCenter)
      .Prop("OnChange", &TKxCustomPageList::OnChange)
      .Prop("OnChanging", &TKxCustomPageList::OnChanging)
      .Implements<IPageList>();
})
VCL_CLASS_EX(TKxPageList, TKxCustomPageList, &DefaultFactory<TKxPageList>, {})

TKxCustomPageList::TKxCustomPageList(TComponent* AOwner) : TKxExCustomControl(AOwner) {
  ControlStyle.Include(csAcceptsControls);
  SetHeight(200);
  SetWidth(300);
  SetActivePageIndex(-1);
}

TKxCustomPageList::~TKxCustomPageList() {
  // With the link cleared, a page freed later finds no list in its own destructor and does not
  // call back into this one. Hidden pages are merely forgotten here, not freed.
  for (auto It = FPages.rbegin(); It != FPages.rend(); ++It) (*It)->FPageList = nullptr;
  FPages.clear();
  FHiddenPages.clear();
  FActivePage = nullptr;
}

TClass TKxCustomPageList::InternalGetPageClass() const { return TKxCustomPage::StaticClass(); }
TClass TKxPageList::InternalGetPageClass() const { return TKxStandardPage::StaticClass(); }

Integer TKxCustomPageList::IndexOfPage(const TKxCustomPage* Page) const {
  auto It = std::find(FPages.begin(), FPages.end(), Page);
  return It == FPages.end() ? -1 : Integer(It - FPages.begin());
}

// An index out of range is refused without raising OnChanging. A null page has index -1, so
// outside loading SetActivePage turns it down at this point.
bool TKxCustomPageList::CanChange(Integer AIndex) {
  if (AIndex < 0 || AIndex >= GetPageCount()) return false;
  bool Allow = true;
  if (OnChanging) OnChanging(this, AIndex, Allow);
  return Allow;
}

Integer TKxCustomPageList::GetActivePageIndex() const { return FActivePage ? IndexOfPage(FActivePage) : -1; }

void TKxCustomPageList::SetActivePageIndex(Integer AIndex) {
  if (AIndex < 0 || AIndex >= GetPageCount()) SetActivePage(nullptr);
  else SetActivePage(FPages[size_t(AIndex)]);
}

Integer TKxCustomPageList::GetPageCount() { return Integer(FPages.size()); }

TKxCustomPage* TKxCustomPageList::GetPage(Integer Index) const {
  return Index >= 0 && Index < Integer(FPages.size()) ? FPages[size_t(Index)] : nullptr;
}

TKxCustomPage* TKxCustomPageList::GetPageFromIndex(Integer Index) const { return GetPage(Index); }

Integer TKxCustomPageList::GetVisiblePageCount() const {
  return Integer(std::count_if(FPages.begin(), FPages.end(), [](TKxCustomPage* P) { return P->GetVisible(); }));
}

String TKxCustomPageList::GetPageCaption(Integer AIndex) {
  TKxCustomPage* P = GetPage(AIndex);
  return P ? P->GetText() : String();
}

void TKxCustomPageList::PageCaptionChanged(Integer AIndex, const String& NewCaption) {
  if (TKxCustomPage* P = GetPage(AIndex)) P->SetText(NewCaption);
}

void TKxCustomPageList::AddPage(const String& ACaption) {
  TClass C = GetPageClass();
  // The new page belongs to the list's owner, not to the list, and its name has to be unique
  // within that owner.
  TComponent* PageOwner = Owner();
  auto* Page = dynamic_cast<TKxCustomPage*>(C->Factory(PageOwner));
  if (!Page) throw EPageListError("The page class " + C->Name + " cannot be created");
  Page->SetText(ACaption);
  // Drops the first letter of the class name and appends a number: TKxStandardPage gives
  // KxStandardPage1, or KxStandardPage2 if that is taken. Without an owner the first candidate is
  // used.
  const String Base = C->Name.substr(1);
  for (Integer N = 1;; ++N) {
    const String Candidate = Base + std::to_string(N);
    if (!PageOwner || !PageOwner->FindComponent(Candidate)) {
      Page->SetName(Candidate);
      break;
    }
  }
  // The page joins last, with caption and name already set. It goes to the end of the list and is
  // not activated.
  Page->SetPageList(this);
}

void TKxCustomPageList::DeletePage(Integer AIndex) {
  // The page's destructor takes it out of the vector, so nothing is erased here. A bad index is
  // ignored.
  if (TKxCustomPage* P = GetPage(AIndex)) delete P;
}

// Raises a list index error for either bad index. NewIndex is the final position, because the page
// is erased before it is inserted: moving 0 to 2 in A, B, C, D gives B, C, A, D.
void TKxCustomPageList::MovePage(Integer CurIndex, Integer NewIndex) {
  const Integer N = GetPageCount();
  if (CurIndex < 0 || CurIndex >= N) throw EListError(Format(SListIndexError, {CurIndex}));
  if (NewIndex < 0 || NewIndex >= N) throw EListError(Format(SListIndexError, {NewIndex}));
  TKxCustomPage* P = FPages[size_t(CurIndex)];
  FPages.erase(FPages.begin() + CurIndex);
  FPages.insert(FPages.begin() + NewIndex, P);
}

// Wraps from the last page to the first, so three pages run 0, 1, 2, 0. With no active page the
// index is -1 and the step lands on 0. Disabled pages are not skipped.
void TKxCustomPageList::NextPage() {
  const Integer I = GetActivePageIndex();
  if (I < GetPageCount() - 1 && GetPageCount() >= 2) SetActivePageIndex(I + 1);
  else SetActivePageIndex(GetPageCount() > 0 ? 0 : -1);
}

void TKxCustomPageList::PrevPage() {
  const Integer I = GetActivePageIndex();
  // Covers both the first page and no active page; each goes to the last page.
  if (I < 1) SetActivePageIndex(GetPageCount() - 1);
  else SetActivePageIndex(I - 1);
}

// Walks the ring once from CurPage and tests CurPage itself last, so the result can be CurPage
// when no other page qualifies. Returns null if the list is empty or no page qualifies.
TKxCustomPage* TKxCustomPageList::FindNextPage(TKxCustomPage* CurPage, bool GoForward, bool IncludeDisabled) const {
  const Integer N = Integer(FPages.size());
  if (N == 0) return nullptr;
  Integer Start = IndexOfPage(CurPage);
  // For an unknown page the start is chosen so that the first step wraps: forward begins at index
  // 0, backward at N - 1.
  if (Start < 0) Start = GoForward ? N - 1 : 0;
  Integer I = Start;
  do {
    if (GoForward) {
      if (++I == N) I = 0;
    } else {
      I = I == 0 ? N - 1 : I - 1;
    }
    TKxCustomPage* P = FPages[size_t(I)];
    if (IncludeDisabled || P->GetEnabled()) return P;
  } while (I != Start);
  return nullptr;
}

void TKxCustomPageList::InsertPage(TKxCustomPage* Page) {
  if (IndexOfPage(Page) < 0) FPages.push_back(Page);
}

void TKxCustomPageList::RemovePage(TKxCustomPage* Page) {
  if (ComponentState().Contains(csDestroying)) {
    // A list being freed lets its pages go without asking or telling.
    Page->FPageList = nullptr;
    if (const Integer I = IndexOfPage(Page); I >= 0) FPages.erase(FPages.begin() + I);
    if (FActivePage == Page) FActivePage = nullptr;
    return;
  }
  // The successor must be found while the page still has its place in the vector; afterwards its
  // neighbours could not be worked out.
  TKxCustomPage* Next = FindNextPage(Page, true, !IsDesigning());
  if (Next == Page) Next = nullptr;
  Page->SetVisible(false);
  Page->FPageList = nullptr;
  const Integer I = IndexOfPage(Page);
  if (I >= 0) FPages.erase(FPages.begin() + I);
  {
    // The switch runs event handlers that may free this list, so no member may be touched until
    // the watch has been checked.
    TComponentWatch Self(this);
    SetActivePage(Next);
    if (Self.Gone()) return;
  }
  if (FActivePage == Page || !FActivePage) {
    // The switch was refused (or nothing followed): the first page left
    // takes over, and it is shown so the list never shows no page while
    // it has one.
    FActivePage = FPages.empty() ? nullptr : FPages.front();
    if (FActivePage && !ComponentState().Contains(csDestroying)) FActivePage->SetVisible(true);
  }
}

void TKxCustomPageList::SetActivePage(TKxCustomPage* Page) {
  // OnChanging may free the list or the page asked about.
  TComponentWatch Self(this), Asked(Page);
  // Loading restores a stored state, so OnChanging is not asked then, and OnChange below is not
  // raised either.
  if (!IsLoading() && !CanChange(IndexOfPage(Page))) return;
  if (Self.Gone() || (Page && Asked.Gone())) return;
  if (FPages.empty()) {
    FActivePage = nullptr;
  }
  if (!Page || Page->GetPageList() != this) return;
  TCustomForm* Form = GetParentForm(this);
  // The focus sits inside the page about to be hidden, so it is first moved to that page itself.
  // The block after the switch recognises this state and passes the focus on.
  if (Form && FActivePage && Form->ActiveControl() && FActivePage->ContainsControl(Form->ActiveControl())) {
    Form->SetActiveControl(FActivePage);
    if (Form->ActiveControl() != FActivePage) {
      SetActivePage(GetPageFromIndex(IndexOfPage(FActivePage)));
      return;
    }
  }
  for (TKxCustomPage* P : FPages)
    if (P != Page) P->SetVisible(false);
  Page->SetVisible(true);
  // Only a focus parked on the old page is handed over; focus elsewhere on the form stays put. The
  // list takes it when the new page cannot.
  if (Form && FActivePage && Form->ActiveControl() == FActivePage) {
    if (Page->CanFocus()) Form->SetActiveControl(Page);
    else Form->SetActiveControl(this);
  }
  Page->Refresh();
  // RemovePage calls in with the old page already out of FPages, where the loop above does not
  // reach it.
  if (FActivePage && FActivePage != Page) FActivePage->SetVisible(false);
  if (Page != FActivePage) {
    // Assigned before Change so that an OnChange handler already sees the new page. Activating the
    // current page again raises no OnChange.
    FActivePage = Page;
    if (!IsLoading()) Change();
    if (Self.Gone()) return;
  }
  // Moves the focus from the page itself to its first control.
  if (Form && FActivePage && Form->ActiveControl() == FActivePage) FActivePage->SelectFirst();
}

TKxCustomPage* TKxCustomPageList::HidePage(TKxCustomPage* Page) {
  if (!Page || Page->GetPageList() != this) return nullptr;
  if (Page == FActivePage) {
    NextPage();
    if (Page == FActivePage) SetActivePage(nullptr);
  }
  // Read before detaching, while it is still the real position, and stored afterwards so that
  // ShowPage can put the page back.
  const Integer I = Page->GetPageIndex();
  Page->SetPageList(nullptr);
  Page->FPageIndex = I;
  FHiddenPages.push_back(Page);
  // A hidden page freed by the application leaves the hidden pages.
  Page->FreeNotification(this);
  return Page;
}

// Accepts only a page that is in no list. A negative PageIndex means the remembered position: B
// hidden from A, B, C is appended after C and then moved back to 1. If that position no longer
// exists, the page stays last. The page is not activated.
TKxCustomPage* TKxCustomPageList::ShowPage(TKxCustomPage* Page, Integer PageIndex) {
  if (!Page || Page->GetPageList()) return nullptr;
  const Integer Stored = Page->FPageIndex;
  Page->SetPageList(this);
  if (PageIndex >= 0 || Stored >= 0) Page->SetPageIndex(PageIndex >= 0 ? PageIndex : Stored);
  FHiddenPages.erase(std::remove(FHiddenPages.begin(), FHiddenPages.end(), Page), FHiddenPages.end());
  return Page;
}

void TKxCustomPageList::UpdateEnabled() {
  // Switching propagation off therefore leaves the child controls as they are.
  if (!FPropagateEnable) return;
  const bool E = GetEnabled();
  // Held in a std::function so that the lambda can call itself for nested controls. Each control's
  // Enabled is overwritten, so states set individually before are not restored.
  std::function<void(TWinControl*)> Walk = [&](TWinControl* W) {
    for (Integer I = 0; I < W->ControlCount(); ++I) {
      TControl* C = W->Controls(I);
      C->SetEnabled(E);
      if (auto* CW = dynamic_cast<TWinControl*>(C)) Walk(CW);
    }
  };
  Walk(this);
}

void TKxCustomPageList::SetPropagateEnable(bool Value) {
  if (Value == FPropagateEnable) return;
  FPropagateEnable = Value;
  UpdateEnabled();
}

void TKxCustomPageList::EnabledChanged() {
  TKxExCustomControl::EnabledChanged();
  UpdateEnabled();
}

void TKxCustomPageList::SetShowDesignCaption(TKxShowDesignCaption Value) {
  if (Value == FShowDesignCaption) return;
  FShowDesignCaption = Value;
  if (IsDesigning() && HandleAllocated()) {
    Invalidate();
    // Each page draws its own caption, so invalidating the list alone would not update them.
    for (TKxCustomPage* P : FPages) P->Invalidate();
    Repaint();
  }
}

void TKxCustomPageList::Change() {
  if (OnChange) OnChange(this);
}

void TKxCustomPageList::Loaded() {
  TKxExCustomControl::Loaded();
  // Falls back to the first page when the stream named no active page.
  if (!FPages.empty() && !FActivePage) SetActivePage(FPages.front());
}

void TKxCustomPageList::Notification(TComponent* AComponent, TOperation Operation) {
  TKxExCustomControl::Notification(AComponent, Operation);
  if (Operation == opRemove && !FHiddenPages.empty())
    FHiddenPages.erase(std::remove(FHiddenPages.begin(), FHiddenPages.end(), AComponent), FHiddenPages.end());
}

void TKxCustomPageList::Paint() {
  // The dotted outline marks an empty list in the designer; once there are pages, they fill the
  // client area.
  if (!IsDesigning() || !FPages.empty()) return;
  TCanvas* C = Canvas();
  C->Pen()->SetColor(clBlack);
  C->Pen()->SetStyle(psDot);
  C->Brush()->SetStyle(bsClear);
  C->Rectangle(GetClientRect());
}

void TKxCustomPageList::ShowControl(TControl* AControl) {
  if (auto* P = dynamic_cast<TKxCustomPage*>(AControl); P && P->GetPageList() == this) SetActivePage(P);
}

void TKxCustomPageList::GetChildren(TGetChildProc Proc, TComponent* Root) {
  // Pages go first and in vector order, because PageIndex is not stored and the order written is
  // what restores it. Other controls follow only if Root owns them.
  for (TKxCustomPage* P : FPages) Proc(P);
  for (Integer I = 0; I < ControlCount(); ++I) {
    TControl* C = Controls(I);
    if (!dynamic_cast<TKxCustomPage*>(C) && C->Owner() == Root) Proc(C);
  }
}

void TKxCustomPageList::WndProc(TMessage& Message) {
  // The inherited handler runs first so that it cannot overwrite the result set below.
  TKxExCustomControl::WndProc(Message);
  if (Message.Msg == CM_DESIGNHITTEST && FActivePage) {
    // The position is packed as x in the low word and y in the high word. The signed casts keep
    // negative coordinates: a low word of 0xFFFF is -1, not 65535.
    const TPoint P(int16_t(Message.LParam & 0xFFFF), int16_t((Message.LParam >> 16) & 0xFFFF));
    if (PtInRect(FActivePage->BoundsRect(), P)) Message.Result = 1;
  }
}

}  // namespace kx
