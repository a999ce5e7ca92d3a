/*
 * Runs a timer on a window of its own, a splitter that resizes the control beside it, a notebook
 * that shows one of its pages at a time, and a header with section widths the user can drag. The
 * timer's setters all lead to one method that stops it and decides whether to start it again. The
 * splitter and the header keep their drag state in fields from mouse down to mouse up, and the
 * splitter also borrows the focused control's window procedure meanwhile, which it has to give
 * back. The notebook and its pages share one page list, which is edited when a page changes its
 * parent, is moved or is destroyed.
 */
#include "vcl/ExtCtrls.h"

#include "vcl/Forms.h"

namespace vcl {

VCL_CLASS_EX(TTimer, TComponent, &DefaultFactory<TTimer>, {
  Published<TTimer>(Rec)
      .Prop("Enabled", &TTimer::GetEnabled, &TTimer::SetEnabled).Default(true)
      .Prop("Interval", &TTimer::GetInterval, &TTimer::SetInterval).Default(1000)
      .Prop("OnTimer", &TTimer::GetOnTimer, &TTimer::SetOnTimer);
})

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
  FWindowHandle = AllocateHWnd(TWndMethod::Bind<&TTimer::WndProc>(this));
}

TTimer::~TTimer() {
  // Clearing FEnabled first makes UpdateTimer stop the timer without starting it again; the window
  // must still exist for that, so it is freed last.
  FEnabled = false;
  UpdateTimer();
  DeallocateHWnd(FWindowHandle);
}

void TTimer::UpdateTimer() {
  // The timer is stopped before the conditions are looked at, so each call that leaves it on
  // starts a full interval. Changing 1000 to 500 after 900 ms gives the next tick 500 ms after the
  // change.
  if (FRunning) KillTimer(FWindowHandle, 1);
  FRunning = false;
  if (FInterval != 0 && FEnabled && FOnTimer && !ComponentState().Contains(csLoading) &&
      !ComponentState().Contains(csDesigning))
    FRunning = SetTimer(FWindowHandle, 1, FInterval) != 0;
}

void TTimer::SetEnabled(bool V) {
  if (FEnabled == V) return;
  FEnabled = V;
  UpdateTimer();
}

void TTimer::SetInterval(Cardinal V) {
  if (FInterval == V) return;
  FInterval = V;
  UpdateTimer();
}

void TTimer::SetOnTimer(const TNotifyEvent& V) {
  // There is no test for an equal handler here, so assigning the same one again also restarts the
  // interval.
  FOnTimer = V;
  UpdateTimer();
}

void TTimer::Loaded() {
  TComponent::Loaded();
  // While the component is loading, UpdateTimer starts nothing, whatever the setters are given.
  // The inherited call ends that state, so the timer can start here with all its properties read.
  UpdateTimer();
}

void TTimer::Timer() {
  if (FOnTimer) FOnTimer(this);
}

void TTimer::WndProc(TMessage& M) {
  if (M.Msg != WM_TIMER) {
    M.Result = DefWindowProc(FWindowHandle, M.Msg, M.WParam, M.LParam);
    return;
  }
  try {
    Timer();
  } catch (...) {
    // An exception from the handler goes to the application, so that it does not pass through the
    // window procedure; without an application object it is thrown on.
    if (Application) Application->HandleException(this);
    else throw;
  }
}

}  // namespace vcl

namespace vcl {

// ---------------------------------------------------------------------------
// TSplitter
// ---------------------------------------------------------------------------
VCL_ENUM(TResizeStyle, rsNone, rsLine, rsUpdate, rsPattern)

VCL_CLASS_EX(TSplitter, TGraphicControl, &DefaultFactory<TSplitter>, {
  Published<TSplitter>(Rec)
      .Redeclare("Cursor").Default(crHSplit)
      .Prop("Align", &TSplitter::GetAlign, &TSplitter::SetAlign).Default(alLeft)
      .Prop("AutoSnap", &TSplitter::GetAutoSnap, &TSplitter::SetAutoSnap).Default(true)
      .Prop("Beveled", &TSplitter::GetBeveled, &TSplitter::SetBeveled).Default(false)
      .Prop("MinSize", &TSplitter::GetMinSize, &TSplitter::SetMinSize).Default(30)
      .Prop("ResizeStyle", &TSplitter::GetResizeStyle, &TSplitter::SetResizeStyle).Default(rsPattern)
      .Prop("OnCanResize", &TSplitter::OnCanResize)
      .Prop("OnMoved", &TSplitter::OnMoved)
      .Prop("OnPaint", &TSplitter::OnPaint);
})

TSplitter::TSplitter(TComponent* AOwner) : TGraphicControl(AOwner) {
  // csCaptureMouse keeps the mouse moves coming while the pointer is off the narrow strip, which a
  // drag depends on.
  ControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks};
  SetAlign(alLeft);
  FWidth = 3;
  FHeight = 100;
  FCursor = crHSplit;
}

TSplitter::~TSplitter() {
  if (FActiveControl) {
    // The borrowed window procedure is bound to this splitter, so it must be put back before the
    // splitter is gone.
    FActiveControl->WindowProc = FOldKeyDown;
    FActiveControl->RemoveFreeNotification(this);
    FActiveControl = nullptr;
  }
}

void TSplitter::SetBeveled(bool V) {
  if (FBeveled == V) return;
  FBeveled = V;
  Invalidate();
}

void TSplitter::SetMinSize(NaturalNumber V) {
  if (V < 1) throw ERangeError("Splitter MinSize must be at least 1");
  FMinSize = V;
}

void TSplitter::RequestAlign() {
  TGraphicControl::RequestAlign();
  // A cursor that is neither of the two split cursors was chosen by the program and is kept;
  // otherwise the cursor follows the alignment.
  if (FCursor != crVSplit && FCursor != crHSplit) return;
  SetCursor(FAlign == alTop || FAlign == alBottom ? crVSplit : crHSplit);
}

void TSplitter::Paint() {
  TCanvas* C = Canvas();
  TRect R = GetClientRect();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(GetColor());
  C->FillRect(R);
  if (FBeveled) {
    // The frame is made longer than the splitter, so that its short sides fall outside. For a 3 by
    // 100 splitter aligned left, the rectangle becomes column 1, then the offsets draw the
    // highlight in column 2 and the shadow in column 0.
    if (FAlign == alLeft || FAlign == alRight) InflateRect(R, -1, 2);
    else InflateRect(R, 2, -1);
    OffsetRect(R, 1, 1);
    C->Brush()->SetColor(clBtnHighlight);
    C->FrameRect(R);
    OffsetRect(R, -2, -2);
    C->Brush()->SetColor(clBtnShadow);
    C->FrameRect(R);
  }
  if (ComponentState().Contains(csDesigning)) {
    C->Pen()->SetStyle(psDot);
    C->Pen()->SetColor(clBlack);
    C->Brush()->SetStyle(bsClear);
    C->Rectangle(0, 0, FWidth, FHeight);
  }
  if (OnPaint) OnPaint(this);
}

TControl* SplitterFindControl(TControl* Splitter, TAlign Align) {
  TWinControl* P = Splitter->Parent();
  if (!P) return nullptr;
  // The neighbour is found by a point just outside the splitter's top left corner, on the side it
  // is aligned to. A splitter with Left 100 and alLeft looks at x 99; with alRight and a width of
  // 3 it looks at x 103.
  TPoint Pt(Splitter->Left(), Splitter->Top());
  switch (Align) {
    case alLeft: --Pt.X; break;
    case alRight: Pt.X += Splitter->Width(); break;
    case alTop: --Pt.Y; break;
    case alBottom: Pt.Y += Splitter->Height(); break;
    default: return nullptr;
  }
  for (Integer I = 0; I < P->ControlCount(); ++I) {
    TControl* C = P->Controls(I);
    if (C == Splitter || !C->GetVisible() || !C->GetEnabled()) continue;
    TRect R = C->BoundsRect();
    // A control shrunk to nothing still counts on the splitter's side.
    if (R.Width() == 0) {
      if (Align == alTop || Align == alLeft) --R.Left;
      else ++R.Right;
    }
    if (R.Height() == 0) {
      if (Align == alTop || Align == alLeft) --R.Top;
      else ++R.Bottom;
    }
    if (PtInRect(R, Pt)) return C;
  }
  return nullptr;
}

Integer SplitterMaxSize(TControl* Control, TAlign Align, Integer MinSize) {
  // The parent less the other visible controls aligned along the same axis,
  // less MinSize for the one that gives way.
  TWinControl* P = Control->Parent();
  const bool LeftRight = Align == alLeft || Align == alRight;
  Integer Room = (LeftRight ? P->ClientWidth() : P->ClientHeight()) - MinSize;
  for (Integer I = 0; I < P->ControlCount(); ++I) {
    TControl* C = P->Controls(I);
    if (!C->GetVisible()) continue;
    const TAlign A = C->Align();
    if (LeftRight && (A == alLeft || A == alRight)) Room -= C->Width();
    if (!LeftRight && (A == alTop || A == alBottom)) Room -= C->Height();
  }
  // The loop also took off the control's own size, so it is added back. In a parent 400 wide with
  // MinSize 30, a control of 100 and a splitter of 3, both aligned left, leave 267, and the result
  // is 367: with the splitter that makes 370 and leaves 30.
  return Room + (LeftRight ? Control->Width() : Control->Height());
}

void SplitterResizeControl(TControl* Control, TAlign Align, Integer NewSize) {
  TWinControl* P = Control->Parent();
  switch (Align) {
    case alLeft: Control->SetWidth(NewSize); break;
    case alTop: Control->SetHeight(NewSize); break;
    case alRight:
    case alBottom: {
      // These controls keep their far edge, so position and size change together: from Left 300
      // and width 100, a new width of 120 gives Left 280 and the edge stays at 400. Aligning is
      // held off meanwhile and let go on an exception too, to keep the calls paired.
      P->DisableAlign();
      try {
        if (Align == alRight) Control->SetBounds(Control->Left() + Control->Width() - NewSize, Control->Top(), NewSize, Control->Height());
        else Control->SetBounds(Control->Left(), Control->Top() + Control->Height() - NewSize, Control->Width(), NewSize);
      } catch (...) {
        P->EnableAlign();
        throw;
      }
      P->EnableAlign();
      break;
    }
    default: break;
  }
}

TControl* TSplitter::FindControl() { return SplitterFindControl(this, FAlign); }

bool TSplitter::CanResize(Integer& NewSize) {
  bool Accept = true;
  // The handler can refuse the size or replace it, as NewSize goes on to the caller by reference.
  if (OnCanResize) OnCanResize(this, NewSize, Accept);
  return Accept;
}

bool TSplitter::DoCanResize(Integer& NewSize) {
  bool Result = CanResize(NewSize);
  // CalcSplitSize never gives less than the minimum, so reaching the minimum is what snaps the
  // control shut. With MinSize 30, a drag to 30 or below ends at 0.
  if (Result && NewSize <= FMinSize && FAutoSnap) NewSize = 0;
  return Result;
}

void TSplitter::CalcSplitSize(Integer X, Integer Y, Integer& NewSize, Integer& Split) {
  bool Horz = FAlign == alLeft || FAlign == alRight;
  // X and Y are in the splitter's own coordinates. With rsUpdate the splitter moves along with the
  // control, so the distance is counted from where both are now, not from the start of the drag.
  Split = Horz ? X - FDownPos.X : Y - FDownPos.Y;
  Integer S = 0;
  switch (FAlign) {
    case alLeft: S = FControl->Width() + Split; break;
    case alRight: S = FControl->Width() - Split; break;
    case alTop: S = FControl->Height() + Split; break;
    case alBottom: S = FControl->Height() - Split; break;
    default: break;
  }
  NewSize = S;
  if (S < FMinSize) NewSize = FMinSize;
  else if (S > FMaxSize) NewSize = FMaxSize;
  if (S != NewSize) {
    // The line stops where the size does.
    S = (FAlign == alRight || FAlign == alBottom) ? S - NewSize : NewSize - S;
    Split += S;
  }
}

void TSplitter::UpdateSize(Integer X, Integer Y) { CalcSplitSize(X, Y, FNewSize, FSplit); }

void TSplitter::UpdateControlSize() {
  // An unchanged size neither resizes the control nor calls OnMoved. With rsUpdate the event can
  // come several times during one drag.
  if (FNewSize == FOldSize || !FControl) return;
  SplitterResizeControl(FControl, FAlign, FNewSize);
  Update();
  FOldSize = FNewSize;
  if (OnMoved) OnMoved(this);
}

void TSplitter::DrawLine() {
  TWinControl* P = Parent();
  if (!P || !P->HandleAllocated()) return;
  // Draws and erases with the same call: inverting the same pixels twice restores them. FSplit
  // must therefore not change between a draw and the call that erases it, and FLineVisible tells
  // which of the two comes next.
  FLineVisible = !FLineVisible;
  TRect R = BoundsRect();
  if (FAlign == alLeft || FAlign == alRight) OffsetRect(R, FSplit, 0);
  else OffsetRect(R, 0, FSplit);
  FLineRect = R;
  HDC DC = GetDC(P->Handle());
  if (TDeviceContext* D = TDeviceContext::FromHandle(DC)) {
    TBrush B;
    TBitmap Pattern(8, 8);
    // With PATINVERT a white brush pixel inverts the screen and a black one leaves it, so
    // rsPattern gives a checkered line and the plain white brush a solid one.
    if (FResizeStyle == rsPattern) {
      for (Integer J = 0; J < 8; ++J)
        for (Integer I = 0; I < 8; ++I) Pattern.Canvas()->SetPixel(I, J, (I + J) % 2 ? clWhite : clBlack);
      B.SetBitmap(&Pattern);
    } else {
      B.SetColor(clWhite);
    }
    D->SelectBrush(B.Data());
    D->PatBlt(R, PATINVERT);
  }
  ReleaseDC(P->Handle(), DC);
}

void TSplitter::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  // A set FControl marks a drag in progress, so a further press does not start another one.
  if (Button != mbLeft || FControl) return;
  FControl = FindControl();
  FDownPos = TPoint(X, Y);
  if (!FControl) return;
  FControl->FreeNotification(this);
  FMaxSize = SplitterMaxSize(FControl, FAlign, FMinSize);
  // Taken at the press point itself, so the split is 0 and the new size is the present one, as
  // long as that lies within the limits.
  UpdateSize(X, Y);
  // Keys go to the focused control and not to the splitter, so its window procedure is replaced
  // for the length of the drag to catch Escape.
  if (TCustomForm* F = GetParentForm(this); F && F->ActiveControl()) {
    FActiveControl = F->ActiveControl();
    FActiveControl->FreeNotification(this);
    FOldKeyDown = FActiveControl->WindowProc;
    FActiveControl->WindowProc = TWndMethod::Bind<&TSplitter::FocusKeyDown>(this);
  }
  if (FResizeStyle == rsLine || FResizeStyle == rsPattern) DrawLine();
}

void TSplitter::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TGraphicControl::MouseMove(Shift, X, Y);
  if (!FControl || !Shift.Contains(ssLeft)) return;
  // Worked out in locals, so that a size refused by DoCanResize leaves the last accepted size and
  // its line in place.
  Integer NewSize = 0, Split = 0;
  CalcSplitSize(X, Y, NewSize, Split);
  if (!DoCanResize(NewSize)) return;
  bool Line = FResizeStyle == rsLine || FResizeStyle == rsPattern;
  // The old line has to be erased before FSplit takes its new value, or it would be inverted at
  // the wrong place and stay on the screen.
  if (Line && FLineVisible) DrawLine();
  FNewSize = NewSize;
  FSplit = Split;
  if (FResizeStyle == rsUpdate) UpdateControlSize();
  if (Line) DrawLine();
}

void TSplitter::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (!FControl || Button != mbLeft) return;
  // The line is erased before the resize, since its place is worked out from the splitter's
  // bounds, which move with the control.
  if (FLineVisible) DrawLine();
  UpdateControlSize();
  StopSizing();
}

// The shared end of a drag, for mouse up and Escape. It does not resize, so MouseUp calls
// UpdateControlSize first, and FControl goes to null so that later mouse moves are ignored.
void TSplitter::StopSizing() {
  if (!FControl) return;
  if (FLineVisible) DrawLine();
  FControl->RemoveFreeNotification(this);
  FControl = nullptr;
  if (FActiveControl) {
    FActiveControl->WindowProc = FOldKeyDown;
    FActiveControl->RemoveFreeNotification(this);
    FActiveControl = nullptr;
  }
  if (GetMouseCapture()) SetMouseCapture(false);
}

void TSplitter::FocusKeyDown(TMessage& M) {
  // A copy, so that the procedure being called is not affected if handling the message changes the
  // field.
  TWndMethod Old = FOldKeyDown;
  if (M.Msg == WM_KEYDOWN && M.WParam == VK_ESCAPE) {
    // Escape drops the drag; the size stays as it was.
    StopSizing();
    return;
  }
  Old(M);
}

void TSplitter::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // A control being removed is just forgotten; its window procedure needs no restoring.
  if (AComponent == FActiveControl) FActiveControl = nullptr;
  if (AComponent == FControl) {
    if (FLineVisible) DrawLine();
    FControl = nullptr;
  }
}

}  // namespace vcl

namespace vcl {

// ---------------------------------------------------------------------------
// TPage, TNotebook
// ---------------------------------------------------------------------------
// The notebook's pages seen as their names.
class TNotebookPages : public TStrings {
 public:
  // Keeps no strings of its own: names and count are read from the notebook's page list, so
  // changes made there by the pages themselves show here at once.
  explicit TNotebookPages(TNotebook* N) : FNotebook(N) {}
  Integer GetCount() const override { return FNotebook->PageCount(); }
  String Get(Integer Index) const override {
    Check(Index);
    return FNotebook->FPageList[size_t(Index)]->GetText();
  }
  void Put(Integer Index, const String& S) override {
    Check(Index);
    FNotebook->FPageList[size_t(Index)]->SetText(S);
  }
  TObject* GetObject(Integer Index) const override {
    Check(Index);
    return FNotebook->FPageList[size_t(Index)];
  }
  void Insert(Integer Index, const String& S) override {
    if (Index < 0 || Index > GetCount()) Error(SListIndexError, Index);
    auto* P = new TPage(FNotebook);
    P->SetText(S);
    P->SetParent(FNotebook);
    auto& L = FNotebook->FPageList;
    // SetParent has already put the new page at the end of the list, so it is taken out and placed
    // at Index. Inserting P at 0 into A, B goes through A, B, P to P, A, B.
    L.erase(std::remove(L.begin(), L.end(), P), L.end());
    L.insert(L.begin() + Index, P);
    if (!FNotebook->ComponentState().Contains(csLoading)) FNotebook->SetPageIndex(Index);
  }
  void Delete(Integer Index) override {
    Check(Index);
    TPage* P = FNotebook->FPageList[size_t(Index)];
    Integer Active = FNotebook->FPageIndex;
    // The page's destructor takes it out of FPageList, so the count read next is already the
    // smaller one.
    delete P;
    Integer N = GetCount();
    // The page after the deleted one takes its place when it was shown.
    FNotebook->FPageIndex = -1;
    // The index was set to -1 so that SetPageIndex does not take an equal number for no change.
    // With three pages, deleting the shown page 1 shows the former page 2 at index 1; deleting
    // page 0 while 2 is shown gives 1. OnPageChanged is called even if the same page stays in
    // view.
    if (N > 0) FNotebook->SetPageIndex(std::min(Active > Index ? Active - 1 : Active, N - 1));
  }
  void Clear() override {
    while (GetCount() > 0) Delete(GetCount() - 1);
  }
  void Move(Integer CurIndex, Integer NewIndex) override {
    Check(CurIndex);
    Check(NewIndex);
    auto& L = FNotebook->FPageList;
    TPage* P = L[size_t(CurIndex)];
    // The shown page is remembered by pointer and looked up again after the move. With A, B, C and
    // B shown, moving 0 to 2 gives B, C, A and the index goes from 1 to 0, without a page change
    // event.
    TPage* Shown = FNotebook->FPageIndex >= 0 ? L[size_t(FNotebook->FPageIndex)] : nullptr;
    L.erase(L.begin() + CurIndex);
    L.insert(L.begin() + NewIndex, P);
    if (Shown) FNotebook->FPageIndex = Integer(std::find(L.begin(), L.end(), Shown) - L.begin());
  }

 private:
  void Check(Integer Index) const {
    if (Index < 0 || Index >= GetCount()) Error(SListIndexError, Index);
  }
  TNotebook* FNotebook;
};

// A page fills its notebook and shows while it is the active one.
VCL_CLASS_EX(TPage, TCustomControl, &DefaultFactory<TPage>,
             { Published<TPage>(Rec).Redeclare("Align").Default(alClient).Redeclare("Visible").Default(false); })

TPage::TPage(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  // Visible and Align must agree with the defaults registered above, because a property equal to
  // its default is left out of the stream and then comes from this constructor.
  FVisible = false;
  FAlign = alClient;
  FColor = clBtnFace;
}

TPage::~TPage() {
  // Done while FParent is still set, as Notebook() finds the list through it.
  if (TNotebook* N = Notebook()) {
    auto& L = N->FPageList;
    L.erase(std::remove(L.begin(), L.end(), this), L.end());
  }
  // Leaves the parent while still whole: the focus moves off the page first.
  if (FParent) {
    RemoveFocus(true);
    FParent->RemoveControl(this);
  }
}

// Null when the page has no parent or another kind of parent. The cast still succeeds for pages
// deleted in the notebook's destructor, because its body is then still running.
TNotebook* TPage::Notebook() const { return dynamic_cast<TNotebook*>(FParent); }

void TPage::SetParent(TWinControl* AParent) {
  if (TNotebook* Old = Notebook(); Old && Old != AParent) {
    auto& L = Old->FPageList;
    L.erase(std::remove(L.begin(), L.end(), this), L.end());
  }
  TCustomControl::SetParent(AParent);
  if (TNotebook* N = Notebook()) {
    auto& L = N->FPageList;
    // A page new to the notebook goes to the end, so pages read from a stream keep the stream's
    // order. The test prevents a second entry when the same parent is set again.
    if (std::find(L.begin(), L.end(), this) == L.end()) L.push_back(this);
  }
}

void TPage::Paint() {
  TCanvas* C = Canvas();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(GetColor());
  C->FillRect(GetClientRect());
  if (ComponentState().Contains(csDesigning)) {
    C->Pen()->SetStyle(psDash);
    C->Pen()->SetColor(clBlack);
    C->Brush()->SetStyle(bsClear);
    C->Rectangle(0, 0, FWidth, FHeight);
  }
}

VCL_CLASS_EX(TNotebook, TCustomControl, &DefaultFactory<TNotebook>, {
  Published<TNotebook>(Rec)
      .Prop("ActivePage", &TNotebook::GetActivePage, &TNotebook::SetActivePage)
      .Prop("PageIndex", &TNotebook::GetPageIndex, &TNotebook::SetPageIndex).Default(0)
      // The pages are written as the notebook's children.
      .Prop("Pages", &TNotebook::GetPages, &TNotebook::SetPages).Stored(false)
      .Prop("OnPageChanged", &TNotebook::OnPageChanged);
})

TNotebook::TNotebook(TComponent* AOwner) : TCustomControl(AOwner), FAccess(std::make_unique<TNotebookPages>(this)) {
  ControlStyle = TControlStyle{csDoubleClicks};
  SetBounds(0, 0, 150, 150);
  FColor = clBtnFace;
  // A new notebook starts with this one page; ReadState removes it again before the streamed pages
  // arrive.
  FAccess->Add("Default");
  SetPageIndex(0);
}

// The loop walks a copy, because each deleted page takes itself out of FPageList.
TNotebook::~TNotebook() {
  // The pages go first, so that they find the notebook whole.
  for (TPage* P : std::vector<TPage*>(FPageList)) delete P;
  FPageList.clear();
}

// Assign clears the old strings first, and here that deletes the pages themselves, even where a
// new name equals an old one.
void TNotebook::SetPages(TStrings* V) { FAccess->Assign(V); }

TPage* TNotebook::Page(Integer Index) const {
  if (Index < 0 || Index >= PageCount()) throw EListError(Format(SListIndexError, {Index}));
  return FPageList[size_t(Index)];
}

String TNotebook::GetActivePage() const {
  if (FPageIndex < 0 || FPageIndex >= PageCount()) return String();
  return FPageList[size_t(FPageIndex)]->GetText();
}

void TNotebook::SetActivePage(const String& V) {
  Integer I = FAccess->IndexOf(V);
  // An unknown name leaves the shown page as it is; of several pages with the same name the first
  // is taken.
  if (I >= 0) SetPageIndex(I);
}

// The new page is brought to the front and shown before the others are hidden, so the notebook is
// not left without a visible page in between.
void TNotebook::ShowPage(Integer Index) {
  for (Integer I = 0; I < PageCount(); ++I) {
    TPage* P = FPageList[size_t(I)];
    if (I == Index) {
      P->BringToFront();
      P->SetVisible(true);
    }
  }
  for (Integer I = 0; I < PageCount(); ++I)
    if (I != Index) FPageList[size_t(I)]->SetVisible(false);
}

void TNotebook::SetPageIndex(Integer V) {
  // While loading, the number is stored unchecked, as the pages may not have been read yet; Loaded
  // brings it into range.
  if (ComponentState().Contains(csLoading)) {
    FPageIndex = V;
    return;
  }
  if (V == FPageIndex || V < 0 || V >= PageCount()) return;
  // The focus leaves a page that is hidden.
  if (FPageIndex >= 0 && FPageIndex < PageCount()) {
    TPage* Old = FPageList[size_t(FPageIndex)];
    if (TCustomForm* F = GetParentForm(this); F && F->ActiveControl() && Old->ContainsControl(F->ActiveControl()))
      F->SetActiveControl(this->CanFocus() ? this : nullptr);
  }
  // Set before the pages are switched and the event is called, so a handler already reads the new
  // index.
  FPageIndex = V;
  ShowPage(V);
  if (OnPageChanged) OnPageChanged(this);
}

void TNotebook::GetChildren(TGetChildProc Proc, TComponent* Root) {
  // Goes by the page list and not by the stacking order, which ShowPage changes with BringToFront.
  // So the pages are written in their own order whichever was shown last.
  for (TPage* P : FPageList) Proc(P);
}

void TNotebook::ReadState(TReader* Reader) {
  // The stream brings its own pages.
  FAccess->Clear();
  TCustomControl::ReadState(Reader);
}

void TNotebook::Loaded() {
  TCustomControl::Loaded();
  Integer I = FPageIndex;
  // Without this SetPageIndex would find the streamed number already set and show nothing. A
  // stored index of 5 with three pages is brought down to 2.
  FPageIndex = -1;
  if (PageCount() > 0) SetPageIndex(std::clamp(I, 0, PageCount() - 1));
}

void TNotebook::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation == opRemove) {
    // Covers a page that is removed while still listed; one that has already taken itself out is
    // simply not found.
    auto It = std::find(FPageList.begin(), FPageList.end(), AComponent);
    if (It != FPageList.end()) FPageList.erase(It);
  }
}

// ---------------------------------------------------------------------------
// THeader
// ---------------------------------------------------------------------------
VCL_CLASS_EX(THeader, TCustomControl, &DefaultFactory<THeader>, {
  Published<THeader>(Rec)
      .Redeclare("ParentColor").Default(false)
      .Prop("AllowResize", &THeader::GetAllowResize, &THeader::SetAllowResize).Default(true)
      .Prop("BorderStyle", &THeader::GetBorderStyle, &THeader::SetBorderStyle).Default(bsSingle)
      .Prop("Sections", &THeader::GetSections, &THeader::SetSections)
      .Prop("OnSized", &THeader::OnSized)
      .Prop("OnSizing", &THeader::OnSizing);
})

THeader::THeader(TComponent* AOwner) : TCustomControl(AOwner), FSections(std::make_unique<TControlItems>()) {
  ControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
  SetBounds(0, 0, 250, 25);
  FColor = clBtnFace;
  FParentColor = false;
  FSections->OnItemsChange = [this]() { SectionsChanged(); };
}

// The handler refers to this header, so it is taken off before the sections are freed.
THeader::~THeader() { FSections->OnItemsChange = nullptr; }

void THeader::SectionsChanged() {
  // New sections start as wide as their caption with some room.
  size_t N = size_t(FSections->Count());
  size_t Old = FWidths.size();
  // Widths belong to positions, not to captions. A section inserted in the middle takes the width
  // its position had, and the newly measured width goes to the last one.
  FWidths.resize(N);
  if (N > Old) {
    // The small bitmap lends a canvas for measuring, so the header needs no window of its own yet.
    // A caption of 40 pixels gets the minimum of 64, one of 100 gets 108.
    TBitmap B(1, 1);
    B.Canvas()->SetFont(GetFont());
    for (size_t I = Old; I < N; ++I) FWidths[I] = std::max(64, B.Canvas()->TextWidth(FSections->Get(Integer(I))) + 8);
  }
  Invalidate();
}

Integer THeader::GetSectionWidth(Integer Index) const {
  if (Index < 0 || Index >= Integer(FWidths.size())) throw EListError(Format(SListIndexError, {Index}));
  return FWidths[size_t(Index)];
}

void THeader::SetSectionWidth(Integer Index, Integer V) {
  if (Index < 0 || Index >= Integer(FWidths.size())) throw EListError(Format(SListIndexError, {Index}));
  // A negative width counts as 0. OnSizing and OnSized are not called from here; the mouse methods
  // do that.
  V = std::max(0, V);
  if (FWidths[size_t(Index)] == V) return;
  FWidths[size_t(Index)] = V;
  Invalidate();
}

void THeader::SetBorderStyle(TBorderStyle V) {
  if (V != bsNone && V != bsSingle) throw EInvalidOperation("A header's border style is bsNone or bsSingle");
  if (FBorderStyle == V) return;
  FBorderStyle = V;
  Invalidate();
}

Integer THeader::EdgeAt(Integer X) {
  // Starts where Paint starts the first section, inside the border. With a single border and
  // widths 64 and 100 the edges are at 65 and 165, and x 63 to 67 gives section 0. Where two edges
  // are in reach, the left one wins.
  Integer Right = FBorderStyle == bsSingle ? 1 : 0;
  for (Integer I = 0; I < Integer(FWidths.size()); ++I) {
    Right += FWidths[size_t(I)];
    if (std::abs(X - Right) <= 2) return I;
  }
  return -1;
}

void THeader::Paint() {
  TCanvas* C = Canvas();
  TRect R = GetClientRect();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(GetColor());
  C->FillRect(R);
  if (FBorderStyle == bsSingle) {
    C->Brush()->SetColor(clWindowFrame);
    C->FrameRect(R);
    InflateRect(R, -1, -1);
  }
  C->SetFont(GetFont());
  Integer X = R.Left;
  for (Integer I = 0; I < Integer(FWidths.size()) && X < R.Right; ++I) {
    // The last visible section is cut at the right edge, while X moves on by the full width, which
    // ends the loop.
    TRect S(X, R.Top, std::min(X + FWidths[size_t(I)], R.Right), R.Bottom);
    X += FWidths[size_t(I)];
    if (S.Width() <= 0) continue;
    TRect F = S;
    Frame3D(C, F, clBtnHighlight, clBtnShadow, 1);
    String T = FSections->Get(I);
    C->Brush()->SetStyle(bsClear);
    if (!GetEnabled()) C->Font()->SetColor(clGrayText);
    InflateRect(F, -2, 0);
    // F was narrowed by the frame and the margin, so the text stays inside them. A caption that is
    // too long ends in dots, and an ampersand is drawn as it is.
    C->DC()->DrawText(T, F, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS | DT_NOPREFIX);
  }
}

void THeader::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || !FAllowResize) return;
  FSizing = EdgeAt(X);
  // Keeps the distance that turns a mouse position into a width. A press at 66 on a section 64
  // wide gives 2, so moving to 96 makes the width 94 and the edge does not jump to the pointer.
  if (FSizing >= 0) FSizeStart = X - FWidths[size_t(FSizing)];
}

void THeader::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if (FSizing >= 0) {
    Integer W = std::max(0, X - FSizeStart);
    // Called before the width is stored, so a handler that asks for the section's width still gets
    // the old one.
    if (OnSizing) OnSizing(this, FSizing, W);
    SetSectionWidth(FSizing, W);
    return;
  }
  // The sizing cursor over the edges.
  bool Edge = FAllowResize && EdgeAt(X) >= 0;
  if (Edge && FCursor != crHSplit) {
    // The cursor is saved just on reaching an edge, when it is not yet the sizing one; saving it
    // on each move would overwrite it with crHSplit.
    FSavedCursor = FCursor;
    SetCursor(crHSplit);
  } else if (!Edge && FCursor == crHSplit) {
    SetCursor(FSavedCursor);
  }
}

void THeader::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (Button != mbLeft || FSizing < 0) return;
  Integer I = FSizing;
  FSizing = -1;
  if (OnSized) OnSized(this, I, FWidths[size_t(I)]);
}

}  // namespace vcl
