// The dataset navigator.
#include "db/DBCtrls.internal.h"

#include "vcl/ComponentWatch.h"
#include "vcl/Dialogs.h"

namespace vcl {

VCL_ENUM(TNavigateBtn, nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh)
VCL_SET(TButtonSet, TNavigateBtn)

namespace {

const String* const DefaultHints[] = {&SFirstRecord, &SPriorRecord, &SNextRecord,  &SLastRecord, &SInsertRecord,
                                      &SDeleteRecord, &SEditRecord,  &SPostEdit,    &SCancelEdit, &SRefreshRecord};
const char* const ButtonNames[] = {"First", "Prior", "Next", "Last", "Insert",
                                   "Delete", "Edit", "Post", "Cancel", "Refresh"};

}  // namespace

// ---------------------------------------------------------------------------
// TNavButton
// ---------------------------------------------------------------------------
VCL_CLASS(TNavButton, TSpeedButton)

TNavButton::TNavButton(TComponent* AOwner) : TSpeedButton(AOwner) {}

// The symbols are drawn rather than loaded: triangles for moving, bars for
// the ends, plus and minus for insert and delete, a triangle up for edit, a
// check mark for post, a cross for cancel and a ring for refresh.
void TNavButton::Paint() {
  TSpeedButton::Paint();
  TCanvas* C = Canvas();
  TRect R = GetClientRect();
  Integer CX = R.Width() / 2, CY = R.Height() / 2;
  if (State() == bsDown || State() == bsExclusive) {
    ++CX;
    ++CY;
  }
  TColor Ink = GetEnabled() ? clBlack : clGrayText;
  C->Pen()->SetColor(Ink);
  C->Pen()->SetWidth(1);
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(Ink);
  auto Left = [&](Integer X) { C->Polygon({TPoint(X, CY), TPoint(X + 4, CY - 4), TPoint(X + 4, CY + 4)}); };
  auto Right = [&](Integer X) { C->Polygon({TPoint(X + 4, CY), TPoint(X, CY - 4), TPoint(X, CY + 4)}); };
  auto Bar = [&](Integer X) { C->FillRect(TRect(X, CY - 4, X + 2, CY + 5)); };
  switch (Index) {
    case nbFirst: Bar(CX - 4); Left(CX - 1); break;
    case nbPrior: Left(CX - 2); break;
    case nbNext: Right(CX - 2); break;
    case nbLast: Right(CX - 3); Bar(CX + 2); break;
    case nbInsert:
      C->FillRect(TRect(CX - 4, CY - 1, CX + 5, CY + 1));
      C->FillRect(TRect(CX - 1, CY - 4, CX + 1, CY + 5));
      break;
    case nbDelete: C->FillRect(TRect(CX - 4, CY - 1, CX + 5, CY + 1)); break;
    case nbEdit: C->Polygon({TPoint(CX, CY - 4), TPoint(CX - 4, CY + 3), TPoint(CX + 4, CY + 3)}); break;
    case nbPost:
      C->Polyline({TPoint(CX - 4, CY), TPoint(CX - 1, CY + 3), TPoint(CX + 4, CY - 3)});
      C->Polyline({TPoint(CX - 4, CY + 1), TPoint(CX - 1, CY + 4), TPoint(CX + 4, CY - 2)});
      break;
    case nbCancel:
      C->Polyline({TPoint(CX - 4, CY - 4), TPoint(CX + 4, CY + 4)});
      C->Polyline({TPoint(CX + 4, CY - 4), TPoint(CX - 4, CY + 4)});
      break;
    case nbRefresh:
      C->Brush()->SetStyle(bsClear);
      C->Ellipse(CX - 4, CY - 4, CX + 5, CY + 5);
      C->Brush()->SetStyle(bsSolid);
      C->Polygon({TPoint(CX + 2, CY - 6), TPoint(CX + 5, CY - 3), TPoint(CX + 1, CY - 2)});
      break;
  }
  C->Brush()->SetColor(clBtnFace);
}

// ---------------------------------------------------------------------------
// TNavDataLink
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TNavDataLink, TDataLink, nullptr, (void)0)

void TNavDataLink::EditingChanged() {
  if (FNavigator) FNavigator->EditingChanged();
}

void TNavDataLink::DataSetChanged() {
  if (FNavigator) FNavigator->DataChanged();
}

void TNavDataLink::ActiveChanged() {
  if (FNavigator) FNavigator->ActiveChanged();
}

// ---------------------------------------------------------------------------
// TDBNavigator
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TDBNavigator, TCustomPanel, &DefaultFactory<TDBNavigator>, {
  Published<TDBNavigator>(Rec)
      .Redeclare("TabStop").Default(true)
      .Prop("ConfirmDelete", &TDBNavigator::GetConfirmDelete, &TDBNavigator::SetConfirmDelete).Default(true)
      .Prop("DataSource", &TDBNavigator::GetDataSource, &TDBNavigator::SetDataSource)
      .Prop("Flat", &TDBNavigator::GetFlat, &TDBNavigator::SetFlat).Default(false)
      .Prop("Hints", &TDBNavigator::GetHints, &TDBNavigator::SetHints)
      .Prop("VisibleButtons", &TDBNavigator::GetVisibleButtons, &TDBNavigator::SetVisibleButtons);
})

TDBNavigator::TDBNavigator(TComponent* AOwner)
    : TCustomPanel(AOwner), FDataLink(std::make_unique<TNavDataLink>(this)), FHints(std::make_unique<TStringList>()) {
  ControlStyle.Exclude(csAcceptsControls);
  ControlStyle.Exclude(csSetCaption);
  SetBevelOuter(bvNone);
  FTabStop = true;
  for (Integer I = nbFirst; I <= nbRefresh; ++I) {
    auto* B = new TNavButton(this);
    B->Index = TNavigateBtn(I);
    B->SetName(String("Nav") + ButtonNames[I]);
    B->SetCaption(String());
    B->SetFlat(FFlat);
    B->SetEnabled(false);
    B->SetParent(this);
    B->OnClick = TNotifyEvent::Bind<&TDBNavigator::ClickHandler>(this);
    FButtons[I] = B;
  }
  FHints->SetOnChange(TNotifyEvent::Bind<&TDBNavigator::HintsChanged>(this));
  InitHints();
  SetBounds(0, 0, 241, 25);
  ArrangeButtons();
}

TDBNavigator::~TDBNavigator() {
  FHints->SetOnChange(nullptr);
  FDataLink.reset();
}

void TDBNavigator::SetDataSource(TDataSource* Value) {
  FDataLink->SetDataSource(Value);
  if (Value) Value->FreeNotification(this);
  if (!ComponentState().Contains(csLoading)) ActiveChanged();
}

void TDBNavigator::GetChildren(TGetChildProc Proc, TComponent* Root) {
  for (Integer I = 0; I < ControlCount(); ++I) {
    TControl* C = Controls(I);
    if (C->Owner() == Root && C->Owner() != this) Proc(C);
  }
}

void TDBNavigator::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomPanel::Notification(AComponent, Operation);
  if (Operation == opRemove && FDataLink && AComponent == FDataLink->DataSource()) SetDataSource(nullptr);
}

void TDBNavigator::Loaded() {
  TCustomPanel::Loaded();
  ArrangeButtons();
  ActiveChanged();
}

void TDBNavigator::InitHints() {
  for (Integer I = nbFirst; I <= nbRefresh; ++I) {
    String H = I < FHints->Count() ? FHints->Get(I) : String();
    FButtons[I]->SetHint(H.empty() ? *DefaultHints[I] : H);
  }
}

void TDBNavigator::HintsChanged(TObject*) { InitHints(); }

void TDBNavigator::SetVisibleButtons(TButtonSet Value) {
  FVisibleButtons = Value;
  for (Integer I = nbFirst; I <= nbRefresh; ++I) FButtons[I]->SetVisible(Value.Contains(TNavigateBtn(I)));
  ArrangeButtons();
  Invalidate();
}

void TDBNavigator::SetFlat(bool Value) {
  if (FFlat == Value) return;
  FFlat = Value;
  for (TNavButton* B : FButtons) B->SetFlat(Value);
}

void TDBNavigator::Resize() {
  TCustomPanel::Resize();
  ArrangeButtons();
}

// The visible buttons share the width; what does not divide evenly goes to
// the first ones, a pixel each.
void TDBNavigator::ArrangeButtons() {
  if (!FButtons[0]) return;
  Integer Count = 0;
  for (Integer I = nbFirst; I <= nbRefresh; ++I)
    if (FVisibleButtons.Contains(TNavigateBtn(I))) ++Count;
  if (Count == 0) return;
  Integer W = Width() / Count, Extra = Width() % Count, X = 0;
  for (Integer I = nbFirst; I <= nbRefresh; ++I) {
    if (!FVisibleButtons.Contains(TNavigateBtn(I))) {
      FButtons[I]->SetBounds(Width() + 1, 0, W, Height());
      continue;
    }
    Integer BW = W + (Extra > 0 ? 1 : 0);
    if (Extra > 0) --Extra;
    FButtons[I]->SetBounds(X, 0, BW, Height());
    X += BW;
  }
}

void TDBNavigator::ClickHandler(TObject* Sender) {
  auto* B = static_cast<TNavButton*>(Sender);
  FFocusedButton = B->Index;
  BtnClick(B->Index);
}

void TDBNavigator::BtnClick(TNavigateBtn Index) {
  TDataSource* S = FDataLink->DataSource();
  if (!S || S->State() == dsInactive) return;
  // A handler may free the dataset, or the navigator with its form.
  TComponentWatch Self(this);
  if (BeforeAction) {
    BeforeAction(this, Index);
    if (Self.Gone() || !FDataLink->Active()) return;
  }
  TDataSet* DS = FDataLink->DataSet();
  switch (Index) {
    case nbFirst: DS->First(); break;
    case nbPrior: DS->Prior(); break;
    case nbNext: DS->Next(); break;
    case nbLast: DS->Last(); break;
    case nbInsert: DS->Insert(); break;
    case nbEdit: DS->Edit(); break;
    case nbPost: DS->Post(); break;
    case nbCancel: DS->Cancel(); break;
    case nbRefresh: DS->Refresh(); break;
    case nbDelete:
      if (FConfirmDelete && MessageDlg(SDeleteRecordQuestion, mtConfirmation, mbOKCancel, 0) == mrCancel) return;
      DS->Delete();
      break;
  }
  if (Self.Gone()) return;
  if (OnClick) OnClick(this, Index);
}

void TDBNavigator::DataChanged() {
  bool On = GetEnabled() && FDataLink->Active();
  TDataSet* DS = FDataLink->DataSet();
  bool Up = On && !DS->Bof();
  bool Down = On && !DS->Eof();
  FButtons[nbFirst]->SetEnabled(Up);
  FButtons[nbPrior]->SetEnabled(Up);
  FButtons[nbNext]->SetEnabled(Down);
  FButtons[nbLast]->SetEnabled(Down);
  FButtons[nbDelete]->SetEnabled(On && DS->CanModify() && !(DS->Bof() && DS->Eof()));
}

void TDBNavigator::EditingChanged() {
  bool CanModify = GetEnabled() && FDataLink->Active() && FDataLink->DataSet()->CanModify();
  bool Editing = FDataLink->Editing();
  FButtons[nbInsert]->SetEnabled(CanModify);
  FButtons[nbEdit]->SetEnabled(CanModify && !Editing);
  FButtons[nbPost]->SetEnabled(CanModify && Editing);
  FButtons[nbCancel]->SetEnabled(CanModify && Editing);
  FButtons[nbRefresh]->SetEnabled(CanModify);
}

void TDBNavigator::ActiveChanged() {
  if (!(GetEnabled() && FDataLink->Active())) {
    for (TNavButton* B : FButtons) B->SetEnabled(false);
    return;
  }
  DataChanged();
  EditingChanged();
}

void TDBNavigator::CMEnabledChanged(TMessage& M) {
  TCustomPanel::Dispatch(M);
  if (!ComponentState().Contains(csLoading)) ActiveChanged();
}

void TDBNavigator::KeyDown(Word& Key, TShiftState Shift) {
  // OnKeyDown may free the navigator with its form.
  TComponentWatch Self(this);
  TCustomPanel::KeyDown(Key, Shift);
  if (Self.Gone()) return;
  auto Move = [&](Integer Step) {
    Integer I = FFocusedButton;
    for (Integer N = 0; N <= nbRefresh; ++N) {
      I += Step;
      if (I < nbFirst || I > nbRefresh) return;
      if (FButtons[I]->GetVisible() && FButtons[I]->GetEnabled()) {
        FFocusedButton = TNavigateBtn(I);
        Invalidate();
        return;
      }
    }
  };
  switch (Key) {
    case VK_RIGHT: Move(1); break;
    case VK_LEFT: Move(-1); break;
    case VK_SPACE:
      if (FButtons[FFocusedButton]->GetEnabled()) FButtons[FFocusedButton]->Click();
      break;
    default: return;
  }
  Key = 0;
}

}  // namespace vcl
