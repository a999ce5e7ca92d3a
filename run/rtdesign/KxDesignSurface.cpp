#include "KxDesignSurface.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "KxDesignClip.h"
#include "KxDesignConst.h"
#include "KxDesignImp.h"
#include "vcl/ExtCtrls.h"
#include "win/Windows.h"

namespace kx {

namespace {

// The container windows whose drawing a hold below has turned off.
thread_local std::vector<HWND> GHeldDrawing;

// Holds the container's alignment and drawing over a run of changes (many
// pasted or selected controls, each with four handle strips): one
// realignment and one redraw at the end instead of one per change.
class TKxSurfaceAlignHold {
 public:
  explicit TKxSurfaceAlignHold(TWinControl* AContainer)
      : FContainer(AContainer && !AContainer->ComponentState().Contains(csDestroying) ? AContainer : nullptr) {
    if (!FContainer) return;
    FContainer->DisableAlign();
    if (FContainer->HandleAllocated() &&
        std::find(GHeldDrawing.begin(), GHeldDrawing.end(), FContainer->Handle()) == GHeldDrawing.end()) {
      FDrawing = FContainer->Handle();
      GHeldDrawing.push_back(FDrawing);
      SendMessage(FDrawing, WM_SETREDRAW, 0, 0);
    }
  }
  ~TKxSurfaceAlignHold() { Release(); }
  void Release() {
    if (FContainer && !FContainer->ComponentState().Contains(csDestroying)) FContainer->EnableAlign();
    FContainer = nullptr;
    if (FDrawing) {
      GHeldDrawing.erase(std::find(GHeldDrawing.begin(), GHeldDrawing.end(), FDrawing));
      // Drawn again whole (a window gone meanwhile takes nothing).
      if (IsWindow(FDrawing)) SendMessage(FDrawing, WM_SETREDRAW, 1, 0);
      FDrawing = 0;
    }
  }
  TKxSurfaceAlignHold(const TKxSurfaceAlignHold&) = delete;
  TKxSurfaceAlignHold& operator=(const TKxSurfaceAlignHold&) = delete;

 private:
  TWinControl* FContainer;
  HWND FDrawing = 0;
};

}  // namespace

VCL_ENUM(TKxDesignHandleId, dhNone, dhLeftTop, dhMiddleTop, dhRightTop, dhLeftMiddle, dhRightMiddle, dhLeftBottom,
         dhMiddleBottom, dhRightBottom)

// ---------------------------------------------------------------------------
// Abstract delegates
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDesignCustomSelector, TComponent, nullptr, (void)0)

TKxDesignCustomSelector::TKxDesignCustomSelector(TKxDesignSurface* ASurface)
    : TComponent(nullptr), FSurface(ASurface) {}

void TKxDesignCustomSelector::ToggleSelection(TControl* AValue) {
  if (IsSelected(AValue))
    RemoveFromSelection(AValue);
  else
    AddToSelection(AValue);
}

VCL_CLASS_EX(TKxDesignCustomController, TObject, nullptr, (void)0)

TShiftState TKxDesignCustomController::GetShift() {
  Byte State[256];
  GetKeyboardState(State);
  return KeyboardStateToShiftState(State);
}

VCL_CLASS_EX(TKxDesignCustomMessenger, TObject, nullptr, (void)0)

void TKxDesignCustomMessenger::DesignChildren(TWinControl* AContainer, bool ADesigning) {
  for (Integer I = 0; I < AContainer->ControlCount(); ++I) DesignComponent(AContainer->Controls(I), ADesigning);
}

bool TKxDesignCustomMessenger::IsDesignMessage(TControl* ASender, TMessage& AMessage) {
  if (!OnDesignMessage) return false;
  switch (AMessage.Msg) {
    case WM_GETDLGCODE:
      // The design wants arrows, Escape and Delete for itself: the form
      // would otherwise take them to move the focus.
      if (ASender != FContainer) return false;
      AMessage.Result = DLGC_WANTARROWS | DLGC_WANTALLKEYS;
      return true;
    case WM_PAINT:
    case WM_ERASEBKGND:
    case WM_KEYDOWN:
    case WM_KEYUP:
      return OnDesignMessage(ASender, AMessage, TPoint(0, 0));
    default:
      break;
  }
  if (AMessage.Msg >= WM_MOUSEMOVE && AMessage.Msg <= WM_MOUSEWHEEL) {
    TPoint P(Integer(int16_t(AMessage.LParam & 0xFFFF)), Integer(int16_t((AMessage.LParam >> 16) & 0xFFFF)));
    return OnDesignMessage(ASender, AMessage, DesignClientToParent(P, ASender, FContainer));
  }
  return false;
}

VCL_CLASS_EX(TKxDesignMessageHook, TObject, nullptr, (void)0)

TKxDesignMessageHook::TKxDesignMessageHook(TKxDesignCustomMessenger* AUser, TWinControl* AClient)
    : FUser(AUser), FClient(AClient), FOldProc(AClient->WindowProc) {
  AClient->WindowProc = TWndMethod::Bind<&TKxDesignMessageHook::HookProc>(this);
}

TKxDesignMessageHook::~TKxDesignMessageHook() { Unhook(); }

void TKxDesignMessageHook::Unhook() {
  if (FClient) FClient->WindowProc = FOldProc;
}

void TKxDesignMessageHook::HookProc(TMessage& AMessage) {
  // The messenger may end this hook while it handles the message; the saved
  // procedure is taken first so the message still reaches the control.
  TWndMethod Old = FOldProc;
  if (FUser && FUser->IsDesignMessage(FClient, AMessage)) return;
  Old(AMessage);
}

// ---------------------------------------------------------------------------
// Surface
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDesignSurface, TComponent, &DefaultFactory<TKxDesignSurface>, {
  using S = TKxDesignSurface;
  Published<S>(Rec)
      .Prop("Container", &S::Container, &S::SetContainer)
      .Prop("OnChange", &S::OnChange)
      .Prop("OnGetAddClass", &S::OnGetAddClass)
      .Prop("OnSelectionChange", &S::OnSelectionChange);
})

TKxDesignSurface::TKxDesignSurface(TComponent* AOwner)
    : TComponent(AOwner),
      ControllerClass(TKxDesignController::StaticClass()),
      MessengerClass(TKxDesignDesignerMessenger::StaticClass()),
      SelectorClass(TKxDesignSelector::StaticClass()) {
  FAllowed = {TButton::StaticClass(),   TLabel::StaticClass(),      TEdit::StaticClass(),
              TMemo::StaticClass(),     TCheckBox::StaticClass(),   TRadioButton::StaticClass(),
              TListBox::StaticClass(),  TComboBox::StaticClass(),   TGroupBox::StaticClass(),
              TPanel::StaticClass(),    TRadioGroup::StaticClass(), TBevel::StaticClass(),
              TShape::StaticClass(),    TStaticText::StaticClass(), TScrollBar::StaticClass()};
}

TKxDesignSurface::~TKxDesignSurface() {
  Destroying();
  if (FActive) Deactivate();
  delete FController;
  delete FSelector;
}

void TKxDesignSurface::SetContainer(TWinControl* Value) {
  if (FContainer) FContainer->RemoveFreeNotification(this);
  FContainer = Value;
  if (FContainer) FContainer->FreeNotification(this);
}

void TKxDesignSurface::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove || AComponent != FContainer || !FContainer) return;
  // The container is being destroyed: its controls go with it, so nothing
  // of it may be touched while the surface lets go.
  if (FContainerHook) FContainerHook->Forget();
  if (FMessenger) FMessenger->SetContainer(nullptr);
  FContainer = nullptr;
  if (FActive) Deactivate();
}

void TKxDesignSurface::NilError(const char* Item) {
  throw EQuillException(Format(RsEDesignNilFmt, {ClassName(), String(Item)}));
}

void TKxDesignSurface::NeedContainer() {
  if (!FContainer)
    if (auto* W = dynamic_cast<TWinControl*>(Owner())) SetContainer(W);
  if (!FContainer) NilError("Container");
}

void TKxDesignSurface::NeedController() {
  if (!FController && ControllerClass)
    FController = dynamic_cast<TKxDesignCustomController*>(ControllerClass->Create(this));
  if (!FController) NilError("Controller");
}

void TKxDesignSurface::NeedSelector() {
  if (!FSelector && SelectorClass) FSelector = dynamic_cast<TKxDesignCustomSelector*>(SelectorClass->Create(this));
  if (!FSelector) NilError("Selector");
}

void TKxDesignSurface::NeedMessenger() {
  if (!FMessenger && MessengerClass) {
    FMessenger = dynamic_cast<TKxDesignCustomMessenger*>(MessengerClass->Create(nullptr));
    if (FMessenger)
      FMessenger->OnDesignMessage = [this](TControl* S, TMessage& M, const TPoint& P) {
        return IsDesignMessage(S, M, P);
      };
  }
  if (!FMessenger) NilError("Messenger");
}

void TKxDesignSurface::SetActive(bool Value) {
  if (FActive == Value) return;
  if (Value) {
    NeedContainer();
    NeedController();
    NeedSelector();
    NeedMessenger();
    try {
      FMessenger->SetContainer(FContainer);
    } catch (...) {
      delete FMessenger;
      FMessenger = nullptr;
      throw;
    }
    FContainerHook = new TKxDesignMessageHook(FMessenger, FContainer);
    FActive = true;
  } else {
    Deactivate();
  }
  SelectionChange();
  if (FContainer) FContainer->Invalidate();
}

void TKxDesignSurface::Deactivate() {
  if (FController) FController->CancelDrag();
  delete FContainerHook;
  FContainerHook = nullptr;
  if (FSelector) FSelector->ClearSelection();
  delete FMessenger;
  FMessenger = nullptr;
  FActive = false;
}

void TKxDesignSurface::AllowClass(TClass AClass) {
  if (AClass && !IsClassAllowed(AClass)) FAllowed.push_back(AClass);
}

void TKxDesignSurface::DisallowClass(TClass AClass) {
  FAllowed.erase(std::remove(FAllowed.begin(), FAllowed.end(), AClass), FAllowed.end());
}

bool TKxDesignSurface::IsClassAllowed(TClass AClass) const {
  return std::find(FAllowed.begin(), FAllowed.end(), AClass) != FAllowed.end();
}

TKxDesignClassCheck TKxDesignSurface::ClassCheck() {
  return [this](TClass C) { return IsClassAllowed(C); };
}

bool TKxDesignSurface::IsDesignMessage(TControl*, TMessage& AMsg, const TPoint& APt) {
  if (!FActive || !FController) return false;
  switch (AMsg.Msg) {
    case WM_KEYDOWN: return FController->KeyDown(Cardinal(AMsg.WParam));
    case WM_KEYUP: return FController->KeyUp(Cardinal(AMsg.WParam));
    case WM_MOUSEMOVE: return FController->MouseMove(APt.X, APt.Y);
    case WM_LBUTTONDOWN: return FController->MouseDown(mbLeft, APt.X, APt.Y);
    case WM_LBUTTONUP: return FController->MouseUp(mbLeft, APt.X, APt.Y);
    default: return false;
  }
}

// ---------------------------------------------------------------------------
// Selection services
// ---------------------------------------------------------------------------
Integer TKxDesignSurface::Count() { return FSelector ? FSelector->GetCount() : 0; }

// Before the first activation the selection services make the selector
// (or say why they cannot) instead of reaching through a null one.
TControl* TKxDesignSurface::Selection(Integer Index) {
  NeedSelector();
  return FSelector->GetSelection(Index);
}

void TKxDesignSurface::SetSelection(Integer Index, TControl* Value) {
  NeedSelector();
  FSelector->SetSelection(Index, Value);
}

void TKxDesignSurface::ClearSelection() {
  if (FSelector) FSelector->ClearSelection();
}

void TKxDesignSurface::Select(TControl* AControl) {
  NeedSelector();
  ClearSelection();
  if (AControl) FSelector->AddToSelection(AControl);
}

TKxDesignObjectArray TKxDesignSurface::GetSelected() {
  TKxDesignObjectArray R;
  for (Integer I = 0; I < Count(); ++I) R.push_back(Selection(I));
  return R;
}

void TKxDesignSurface::SetSelected(const std::vector<TObject*>& Value) {
  NeedSelector();
  TKxSurfaceAlignHold Hold(FContainer);
  ClearSelection();
  for (TObject* O : Value)
    if (auto* C = dynamic_cast<TControl*>(O)) FSelector->AddToSelection(C);
}

void TKxDesignSurface::SelectParent() {
  if (Count() == 0) return;
  // The walk stops at the container's children: the container and what lies
  // above it host the surface and are never designed.
  TControl* First = Selection(0);
  TWinControl* Up = First->Parent();
  if (!Up || Protected(Up) || !FContainer || !FContainer->ContainsControl(Up)) return;
  Select(Up);
  SelectionChange();
}

void TKxDesignSurface::SelectionChange() {
  if (!ComponentState().Contains(csDestroying) && OnSelectionChange) OnSelectionChange(this);
}

void TKxDesignSurface::Change() {
  if (OnChange) OnChange(this);
}

void TKxDesignSurface::UpdateDesigner() {
  if (FSelector) FSelector->Update();
}

TWinControl* TKxDesignSurface::GetSelectedContainer() {
  if (Count() != 1) return FContainer;
  TControl* C = Selection(0);
  if (auto* W = dynamic_cast<TWinControl*>(C); W && W->ControlStyle.Contains(csAcceptsControls)) return W;
  return C->Parent();
}

TPoint TKxDesignSurface::ContainerToSelectedContainer(const TPoint& APt) {
  TPoint R = APt;
  for (TControl* C = GetSelectedContainer(); C && C != FContainer; C = C->Parent()) {
    R.X -= C->Left();
    R.Y -= C->Top();
  }
  return R;
}

TControl* TKxDesignSurface::FindControl(Integer X, Integer Y) {
  NeedContainer();
  NeedSelector();
  TPoint P(X, Y);
  TControl* Found = FContainer->ControlAtPos(P, true, true);
  while (auto* W = dynamic_cast<TWinControl*>(Found)) {
    TPoint Q(P.X - W->Left(), P.Y - W->Top());
    TControl* Inner = W->ControlAtPos(Q, true, true);
    if (!Inner || Inner->Owner() != W->Owner()) break;
    Found = Inner;
    P = Q;
  }
  if (!Found) Found = FContainer;
  return FSelector->GetClientControl(Found);
}

TKxDesignHandleId TKxDesignSurface::GetHitHandle(Integer X, Integer Y) {
  return FSelector ? FSelector->GetHitHandle(X, Y) : dhNone;
}

TCursor TKxDesignSurface::GetCursor(Integer X, Integer Y) {
  if (Count() == 0 || FindControl(X, Y) != Selection(0)) return crDefault;
  return FSelector->GetCursor(X, Y);
}

// ---------------------------------------------------------------------------
// Creating, changing and removing
// ---------------------------------------------------------------------------
void TKxDesignSurface::GetAddClass() {
  if (OnGetAddClass) OnGetAddClass(this, AddClass);
}

TRect TKxDesignSurface::GetAddBounds() {
  NeedController();
  TRect R = FController->GetDragRect();
  TPoint TL = ContainerToSelectedContainer(R.TopLeft());
  TPoint BR = ContainerToSelectedContainer(R.BottomRight());
  return TRect(TL.X, TL.Y, BR.X, BR.Y);
}

void TKxDesignSurface::AddComponent() {
  TClass Cls = GetClass(AddClass);
  TWinControl* Target = GetSelectedContainer();
  if (!Cls || !Target) return;
  if (!IsClassAllowed(Cls)) {
    const String Refused = AddClass;
    AddClass.clear();
    throw EQuillException(Format(RsEDesignClassRefusedFmt, {Refused}));
  }
  TComponent* Made = Cls->CreateComponent(FContainer);
  Made->SetName(DesignUniqueName(FContainer, AddClass));
  if (auto* C = dynamic_cast<TControl*>(Made)) {
    C->SetParent(Target);
    TRect R = GetAddBounds();
    Integer W = DesignRectWidth(R) == 0 ? C->Width() : DesignRectWidth(R);
    Integer H = DesignRectHeight(R) == 0 ? C->Height() : DesignRectHeight(R);
    C->SetBounds(R.Left, R.Top, W, H);
    Select(C);
  }
  if (FMessenger) FMessenger->DesignComponent(Made, FActive);
  SelectionChange();
  Change();
  AddClass.clear();
}

void TKxDesignSurface::NudgeComponents(Integer DX, Integer DY) {
  for (Integer I = 0; I < Count(); ++I) {
    TControl* C = Selection(I);
    if (Protected(C)) continue;
    C->SetBounds(C->Left() + DX, C->Top() + DY, C->Width(), C->Height());
  }
  Change();
}

void TKxDesignSurface::GrowComponents(Integer DX, Integer DY) {
  for (Integer I = 0; I < Count(); ++I) {
    TControl* C = Selection(I);
    if (Protected(C)) continue;
    C->SetBounds(C->Left(), C->Top(), DesignMax(1, C->Width() + DX), DesignMax(1, C->Height() + DY));
  }
  Change();
}

bool TKxDesignSurface::Protected(TControl* C) {
  // Never the container or anything it sits in: those host the surface.
  for (TControl* P = FContainer; P; P = P->Parent())
    if (P == C) return true;
  return C == Owner();
}

void TKxDesignSurface::DeleteComponents() {
  if (Count() == 0) return;
  std::vector<TControl*> Doomed;
  for (Integer I = 0; I < Count(); ++I)
    if (!Protected(Selection(I))) Doomed.push_back(Selection(I));
  // The handle strips go as well as the controls: one redraw at the end.
  TKxSurfaceAlignHold Hold(FContainer);
  ClearSelection();
  // A control whose ancestor goes too is freed with that ancestor.
  auto HasDoomedAncestor = [&Doomed](TControl* C) {
    for (TControl* P = C->Parent(); P; P = P->Parent())
      if (std::find(Doomed.begin(), Doomed.end(), P) != Doomed.end()) return true;
    return false;
  };
  std::vector<TControl*> Roots;
  for (TControl* C : Doomed)
    if (!HasDoomedAncestor(C)) Roots.push_back(C);
  for (TControl* C : Roots) delete C;
  Hold.Release();
  SelectionChange();
  Change();
}

void TKxDesignSurface::CopyComponents() {
  // Nothing selected: what the clipboard holds (from any program) stays.
  if (Count() == 0) return;
  TKxDesignComponentClipboard Clip;
  Clip.OpenWrite();
  for (Integer I = 0; I < Count(); ++I) Clip.SetComponent(Selection(I));
  Clip.CloseWrite();
}

void TKxDesignSurface::CutComponents() {
  CopyComponents();
  // What was copied is read back once, as a paste reads it, before anything
  // goes: a cut whose paste would fail raises and keeps the controls.
  {
    TKxDesignComponentClipboard Clip;
    Clip.ClassCheck = ClassCheck();
    Clip.OpenRead();
    std::vector<std::unique_ptr<TComponent>> Trial;
    while (TComponent* Made = Clip.GetComponent()) Trial.emplace_back(Made);
    Clip.CloseRead();
  }
  DeleteComponents();
}

void TKxDesignSurface::PasteComponents() {
  NeedContainer();
  NeedSelector();
  // Every record is read before any is pasted: a refused class or a damaged
  // record further on pastes nothing at all.
  std::vector<std::unique_ptr<TComponent>> Read;
  std::vector<std::vector<TComponent*>> Named;
  {
    TKxDesignComponentClipboard Clip;
    Clip.ClassCheck = ClassCheck();
    Clip.OpenRead();
    while (TComponent* Made = Clip.GetComponent()) {
      Read.emplace_back(Made);
      Named.push_back(Clip.LastNamed());
    }
    Clip.CloseRead();
  }
  if (Read.empty()) return;
  TWinControl* Target = GetSelectedContainer();
  TKxSurfaceAlignHold Hold(FContainer);
  ClearSelection();
  TComponent* NameOwner = Owner();
  for (size_t K = 0; K < Read.size(); ++K) {
    TComponent* Made = Read[K].get();
    auto& Item = Read[K];
    // Named while the component has no owner, then taken in.
    Made->SetName(DesignUniqueName(NameOwner, Made->ClassName()));
    if (NameOwner) NameOwner->InsertComponent(Made);
    // What the record held inside the component (a panel's controls) joins
    // the design as well, freshly named, as a loaded design owns it.
    std::vector<TComponent*> Inner;
    if (NameOwner)
      for (Integer I = 0; I < Made->ComponentCount(); ++I)
        if (std::find(Named[K].begin(), Named[K].end(), Made->Components(I)) != Named[K].end())
          Inner.push_back(Made->Components(I));
    for (TComponent* In : Inner) {
      Made->RemoveComponent(In);
      In->SetName(DesignUniqueName(NameOwner, In->ClassName()));
      NameOwner->InsertComponent(In);
    }
    auto* C = dynamic_cast<TControl*>(Made);
    if (C) {
      if (Target->ClientWidth() < C->Left()) C->SetLeft(Target->ClientWidth() - C->Width());
      if (Target->ClientHeight() < C->Top()) C->SetTop(Target->ClientHeight() - C->Height());
      C->SetParent(Target);
    }
    // Held by its owner or its parent from here on.
    if (NameOwner || (C && C->Parent())) Item.release();
    if (C) FSelector->AddToSelection(C);
    if (FMessenger) {
      FMessenger->DesignComponent(Made, FActive);
      for (TComponent* In : Inner) FMessenger->DesignComponent(In, FActive);
    }
  }
  Hold.Release();
  SelectionChange();
  Change();
}

// ---------------------------------------------------------------------------
// Saving and loading
// ---------------------------------------------------------------------------
void TKxDesignSurface::BeginUpdate() {
  SetActive(false);
  FUpdateOwner = Owner();
  FUpdating = true;
  if (FUpdateOwner) FUpdateOwner->RemoveComponent(this);
}

void TKxDesignSurface::EndUpdate() {
  if (FUpdateOwner) FUpdateOwner->InsertComponent(this);
  FUpdateOwner = nullptr;
  FUpdating = false;
  SetActive(true);
}

namespace {
// Ends the update on every path; a failure to reactivate is raised unless
// another error is already on its way.
struct TUpdateGuard {
  TKxDesignSurface* S;
  int Pending;
  explicit TUpdateGuard(TKxDesignSurface* AS) : S(AS), Pending(std::uncaught_exceptions()) { S->BeginUpdate(); }
  ~TUpdateGuard() noexcept(false) {
    if (std::uncaught_exceptions() == Pending) {
      S->EndUpdate();
      return;
    }
    try {
      S->EndUpdate();
    } catch (...) {
    }
  }
};
}  // namespace

void TKxDesignSurface::Clear() {
  NeedContainer();
  TUpdateGuard G(this);
  FContainer->DestroyComponents();
}

void TKxDesignSurface::SaveToStream(TStream* S) {
  NeedContainer();
  TUpdateGuard G(this);
  DesignSaveComponentToStream(FContainer, S);
}

void TKxDesignSurface::SaveToFile(const String& FileName) {
  NeedContainer();
  TUpdateGuard G(this);
  DesignSaveComponentToFile(FContainer, FileName);
}

void TKxDesignSurface::ReaderError(TReader*, const String& Message, bool& Handled) {
  FLoadErrors.push_back(Message);
  Handled = true;
}

void TKxDesignSurface::LoadWith(const std::function<void(TComponent*, TKxDesignClassCheck)>& Read) {
  NeedContainer();
  // A trial read into a scratch panel first: a stream that fails or names a
  // refused class leaves the current design as it was. The panel sits on a
  // hidden form of its own, as the container sits on one, so that controls
  // needing a window for their parts (a radio group's buttons) read alike.
  {
    std::unique_ptr<TForm> Host(CreateNewForm<TForm>(nullptr));
    auto* Scratch = new TPanel(nullptr);
    std::unique_ptr<TPanel> Held(Scratch);
    Scratch->SetParent(Host.get());
    Read(Scratch, ClassCheck());
  }
  FLoadErrors.clear();
  TUpdateGuard G(this);
  const String Name = FContainer->GetName();
  struct TRestoreName {
    TWinControl* C;
    String N;
    ~TRestoreName() { C->SetName(N); }
  } Restore{FContainer, Name};
  FContainer->DestroyComponents();
  Read(FContainer, ClassCheck());
  FContainer->SetName(Name);
}

void TKxDesignSurface::LoadFromStream(TStream* S) {
  const Int64 Start = S->Position();
  LoadWith([this, S, Start](TComponent* Root, TKxDesignClassCheck Check) {
    S->SetPosition(Start);
    DesignLoadComponentFromStream(Root, S, TReaderError::Bind<&TKxDesignSurface::ReaderError>(this), Check,
                                  true);
  });
}

void TKxDesignSurface::LoadFromFile(const String& FileName) {
  LoadWith([this, &FileName](TComponent* Root, TKxDesignClassCheck Check) {
    DesignLoadComponentFromFile(Root, FileName, TReaderError::Bind<&TKxDesignSurface::ReaderError>(this), Check,
                                true);
  });
}

// ---------------------------------------------------------------------------
// Hosts
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDesignPanel, TPanel, &DefaultFactory<TKxDesignPanel>, {
  using P = TKxDesignPanel;
  Published<P>(Rec)
      .Prop("DrawRules", &P::DrawRules, &P::SetDrawRules).Default(1)
      .Prop("OnPaint", &P::OnPaint)
      .Prop("OnChange", &P::GetOnChange, &P::SetOnChange)
      .Prop("OnGetAddClass", &P::GetOnGetAddClass, &P::SetOnGetAddClass)
      .Prop("OnSelectionChange", &P::GetOnSelectionChange, &P::SetOnSelectionChange);
})

TKxDesignPanel::TKxDesignPanel(TComponent* AOwner) : TPanel(AOwner) {
  FSurface = new TKxDesignSurface(this);
  FSurface->SetName("Surface");
  FSurface->SetContainer(this);
}

TKxDesignPanel::~TKxDesignPanel() {
  // The surface lets go of the panel while the panel is still whole.
  delete FSurface;
}

TKxDesignSurface* TKxDesignPanel::Surface() const {
  if (!FSurface) throw EQuillException(Format(RsEDesignNilFmt, {ClassName(), String("Surface")}));
  return FSurface;
}

void TKxDesignPanel::Notification(TComponent* AComponent, TOperation Operation) {
  TPanel::Notification(AComponent, Operation);
  // Taken out of the panel's components during a save or load, the surface
  // stays; otherwise it is going (DestroyComponents detaches it first).
  if (Operation == opRemove && AComponent == FSurface && !FSurface->Updating()) FSurface = nullptr;
}

void TKxDesignPanel::SetDrawRules(bool Value) {
  if (FDrawRules == Value) return;
  FDrawRules = Value;
  Invalidate();
}

void TKxDesignPanel::Paint() {
  TPanel::Paint();
  if (!Active() && !ComponentState().Contains(csDesigning)) return;
  if (FDrawRules) DesignPaintRules(Canvas(), GetClientRect(), 32, true);
  if (OnPaint) OnPaint(this);
}

VCL_CLASS_EX(TKxDesignScrollBox, TScrollBox, &DefaultFactory<TKxDesignScrollBox>, (void)0)

}  // namespace kx
