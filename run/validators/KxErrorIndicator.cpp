/*
 * Keeps one icon per control in FControls and runs the blinking of those whose error text is new.
 * SetError finds or makes the entry, stores the text as the icon's hint, sets a countdown and
 * starts a worker; the worker passes its steps through Synchronize to DoBlink, which calls
 * DrawImage on the icons. The setters for images, rate and style stop the worker first and then
 * call ResumeBlinking, which starts a new one if a countdown is unfinished. An icon's destructor
 * reports to IconGone, so deleting an icon is also what takes it off the list.
 */
#include "KxErrorIndicator.h"

#include <algorithm>

#include "KxValidatorsConst.h"
#include "gfx/ImgList.h"

namespace kx {

const TGUID IKxErrorIndicator::IID = TGUID::FromString("{5BCB5404-9C17-4CC6-96EC-46567CA19A12}");
const TGUID IKxErrorIndicatorClient::IID = TGUID::FromString("{9871F250-631E-4119-B073-71B28711C9B8}");

VCL_ENUM(TKxErrorBlinkStyle, ebsAlwaysBlink, ebsBlinkIfDifferentError, ebsNeverBlink)
VCL_ENUM(TKxErrorImageAlignment, eiaBottomLeft, eiaBottomRight, eiaMiddleLeft, eiaMiddleRight, eiaTopLeft,
         eiaTopRight)

namespace {

// The built-in icon: a red disc with a white exclamation mark, drawn on
// a magenta key colour that the image list makes transparent.
void AddDefaultErrorIcon(TCustomImageList* List) {
  TBitmap B(16, 16);
  TCanvas* C = B.Canvas();
  C->Brush()->SetColor(clFuchsia);
  C->FillRect(TRect(0, 0, 16, 16));
  // A TColor holds red in its low byte, so 0x1C1CD8 is red D8 with a little green and blue.
  C->Brush()->SetColor(TColor(0x1C1CD8));
  C->Pen()->SetColor(TColor(0x10108C));
  C->Ellipse(0, 0, 16, 16);
  C->Brush()->SetColor(clWhite);
  // Right and bottom edges are exclusive: the bar is 2 pixels wide and 7 high, the dot below it 2
  // by 2.
  C->FillRect(TRect(7, 3, 9, 10));
  C->FillRect(TRect(7, 11, 9, 13));
  List->AddMasked(&B, clFuchsia);
}

}  // namespace

// ---------------------------------------------------------------------------
// TKxErrorControl
// ---------------------------------------------------------------------------
VCL_CLASS(TKxErrorControl, TGraphicControl)

TKxErrorControl::TKxErrorControl(TKxErrorIndicator* AIndicator) : TGraphicControl(AIndicator), FIndicator(AIndicator) {
  SetBounds(0, 0, 16, 16);
  SetShowHint(true);
  // Hidden until SetError or a blink step shows it, so an entry made just to hold an alignment or
  // padding stays unseen.
  SetVisible(false);
}

TKxErrorControl::~TKxErrorControl() {
  // Takes this icon off the control's notification list before the indicator drops its pointer;
  // otherwise the control would later notify a freed icon.
  SetControl(nullptr);
  if (FIndicator) FIndicator->IconGone(this);
}

void TKxErrorControl::SetControl(TControl* Value) {
  if (Value == FControl) return;
  if (FControl) FControl->RemoveFreeNotification(this);
  FControl = Value;
  if (FControl) {
    FControl->FreeNotification(this);
    // A graphic control is drawn by its parent, so the icon must share the parent of the control
    // it marks.
    SetParent(FControl->Parent());
  }
}

void TKxErrorControl::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  if (Operation != opRemove || AComponent != FControl) return;
  // The control goes before the indicator hears of it: the entry goes now.
  FControl = nullptr;
  if (FIndicator) FIndicator->DropIcon(this);  // frees this icon
}

void TKxErrorControl::SetImages(TCustomImageList* Value) {
  if (Value == FImages) return;
  FImages = Value;
  // The icon's size comes from the image list, so a new list can change its bounds.
  PlaceIcon();
}

void TKxErrorControl::SetImageIndex(Integer Value) {
  if (Value == FImageIndex) return;
  FImageIndex = Value;
  Invalidate();
}

void TKxErrorControl::PlaceIcon() {
  if (!FImages || !FControl) return;  // keeps its place at 16 x 16
  // The control may have been given (another) parent since the icon came.
  if (FControl->Parent() && Parent() != FControl->Parent()) SetParent(FControl->Parent());
  TRect R = CalcBoundsRect();
  SetBounds(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
}

TRect TKxErrorControl::CalcBoundsRect() const {
  if (!FControl || !FImages) return TRect(0, 0, 0, 0);
  const Integer W = FImages->GetWidth(), H = FImages->GetHeight();
  const Integer CL = FControl->Left(), CT = FControl->Top(), CW = FControl->Width(), CH = FControl->Height();
  const bool Left = FImageAlignment == eiaBottomLeft || FImageAlignment == eiaMiddleLeft || FImageAlignment == eiaTopLeft;
  TRect R;
  // For a control at left 10 and 100 wide, with padding 2 and a 16 pixel icon, the right side
  // gives 10 + 100 + 1 + 2 = 113 to 129; the left side gives -9 to 7.
  if (Left) {
    R.Right = CL - 1 - FImagePadding;
    R.Left = R.Right - W;
  } else {
    R.Left = CL + CW + 1 + FImagePadding;
    R.Right = R.Left + W;
  }
  switch (FImageAlignment) {
    case eiaBottomLeft:
    case eiaBottomRight:
      R.Bottom = CT + CH;
      R.Top = R.Bottom - H;
      break;
    case eiaMiddleLeft:
    case eiaMiddleRight:
      // A control at top 20 and 25 high with a 16 pixel icon gives 20 + 9 / 2 = 24. If the control
      // is only 13 high, -3 / 2 is -1 and the icon starts one pixel above it.
      R.Top = CT + (CH - H) / 2;  // C++ division truncates towards zero
      R.Bottom = R.Top + H;
      break;
    default:
      R.Top = CT;
      R.Bottom = CT + H;
      break;
  }
  return R;
}

void TKxErrorControl::DrawImage(bool Erase) {
  if (!FControl || !FControl->Parent() || !FImages) return;
  // Erasing steps hide the icon and count down as long as the count is above 1. From 5 it is
  // hidden four times, the count going 4, 3, 2, 1; after that an erasing step leaves it shown. An
  // empty hint keeps it hidden at any count.
  const bool Show = !GetHint().empty() && !(Erase && FBlinkCount > 1);
  SetVisible(Show);
  if (!Show && FBlinkCount > 1) --FBlinkCount;
  // Placed again at each showing, so the icon follows a control that was moved or resized.
  if (Show) PlaceIcon();
}

void TKxErrorControl::Paint() {
  if (FImages && GetVisible()) FImages->Draw(Canvas(), 0, 0, FImageIndex, dsTransparent, itImage, true);
}

// ---------------------------------------------------------------------------
// TKxBlinkThread
// ---------------------------------------------------------------------------
VCL_CLASS(TKxBlinkThread, TThread)

TKxBlinkThread::TKxBlinkThread(Integer ABlinkRate) : TThread(true), FBlinkRate(ABlinkRate), FStart(GetTickCount64()) {}

// Returns true once the deadline is reached and false when the thread is told to end. The naps of
// at most 2 ms also keep the wait in StopThread short.
bool TKxBlinkThread::WaitForTick(UInt64 Deadline) {
  while (!Terminated()) {
    const UInt64 Now = GetTickCount64();
    if (Now >= Deadline) return true;
    // Short real naps: a frozen clock only moves when a test advances it.
    Sleep(Cardinal(std::min<UInt64>(Deadline - Now, 2)));
  }
  return false;
}

void TKxBlinkThread::DoBlinkStep() {
  if (OnBlink) OnBlink(this, FErase);
}

void TKxBlinkThread::Execute() {
  // The first step shows the icon, one blink rate after the thread was made; the second is the
  // first to erase.
  FErase = false;
  UInt64 Deadline = FStart + UInt64(std::max(FBlinkRate, 0));
  while (!Terminated()) {
    if (!WaitForTick(Deadline)) break;
    // Synchronize holds the worker until the step is done, so FErase does not change while the GUI
    // thread reads it.
    Synchronize(TThreadMethod([this] { DoBlinkStep(); }));
    // A rate of zero gives one showing step and ends the worker.
    if (FBlinkRate <= 0) break;
    FErase = !FErase;
    Deadline += UInt64(FBlinkRate);
    // Far behind (the GUI thread was busy): go on from now, not in a burst.
    const UInt64 Now = GetTickCount64();
    // With rate 250, deadline 1250 and the clock at 1600, 1500 is already past, so the next step
    // runs at 1600 and later ones count from there. At 1400 the deadline stays, and the late step
    // is made up at once.
    if (Deadline + UInt64(FBlinkRate) < Now) Deadline = Now;
  }
}

// ---------------------------------------------------------------------------
// TKxErrorIndicator
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxErrorIndicator, TKxComponent, &DefaultFactory<TKxErrorIndicator>, {
  Published<TKxErrorIndicator>(Rec)
      .Implements<IKxErrorIndicator>()
      .Prop("BlinkRate", &TKxErrorIndicator::GetBlinkRate, &TKxErrorIndicator::SetBlinkRate)
      .Default(250)
      .Prop("BlinkStyle", &TKxErrorIndicator::GetBlinkStyle, &TKxErrorIndicator::SetBlinkStyle)
      .Default(ebsBlinkIfDifferentError)
      .Prop("Images", &TKxErrorIndicator::GetImages, &TKxErrorIndicator::SetImages)
      .Prop("ImageIndex", &TKxErrorIndicator::GetImageIndex, &TKxErrorIndicator::SetImageIndex)
      .Default(0);
})

TKxErrorIndicator::TKxErrorIndicator(TComponent* AOwner) : TKxComponent(AOwner) {
  FDefaultImages = new TImageList(16, 16);
  AddDefaultErrorIcon(FDefaultImages);
  // Reports changes inside the assigned list, such as a new size or picture, to ImageListChange.
  FChangeLink = new TChangeLink;
  FChangeLink->OnChange = TNotifyEvent([this](TObject* S) { ImageListChange(S); });
}

TKxErrorIndicator::~TKxErrorIndicator() {
  // The worker goes first because its steps call into this object. The icons go next, while the
  // image lists they point to still exist, and the change link is unregistered before it is freed.
  StopThread();
  ClearErrors();
  if (FImages) FImages->UnRegisterChanges(FChangeLink);
  delete FChangeLink;
  delete FDefaultImages;
}

TCustomImageList* TKxErrorIndicator::CurrentImages() const { return FImages ? FImages : FDefaultImages; }

void TKxErrorIndicator::StartThread() {
  if (FThread || FBlinkStyle == ebsNeverBlink) return;
  FThread = new TKxBlinkThread(FBlinkRate);
  // The handler must be in place before Start, as the worker reads it from its own thread.
  FThread->OnBlink = TKxBlinkEvent([this](TObject* S, bool E) { DoBlink(S, E); });
  FThread->Start();
}

void TKxErrorIndicator::StopThread() {
  if (!FThread) return;
  TKxBlinkThread* T = FThread;
  T->Terminate();
  // The wait serves a blink step the worker has already handed over; a
  // step of a terminated worker does nothing (see DoBlink).
  T->WaitFor();
  // Cleared only after the wait: until then DoBlink must still find this worker in FThread to see
  // that it is terminated.
  FThread = nullptr;
  delete T;
}

void TKxErrorIndicator::ResumeBlinking() {
  // During an update nothing is shown or started; EndUpdate calls this again.
  if (FUpdateCount > 0 || FThread) return;
  const bool Design = ComponentState().Contains(csDesigning);
  bool Pending = false;
  for (TKxErrorControl* E : FControls) {
    if (E->GetError().empty()) continue;
    // A countdown above 1 needs a worker. An icon that was stopped while erased with its count
    // already at 1 needs no more steps and is shown here directly. At design time nothing waits
    // for a worker.
    if (E->GetBlinkCount() > 1 && !Design) Pending = true;
    else if (!E->GetVisible() && E->GetControl() && E->GetControl()->Parent()) E->DrawImage(false);
  }
  if (!Pending) return;
  if (FBlinkStyle != ebsNeverBlink && FBlinkRate > 0) {
    StartThread();
    return;
  }
  // No worker will come: show every icon as it will stay.
  for (TKxErrorControl* E : FControls) {
    E->SetBlinkCount(0);
    if (!E->GetError().empty()) E->DrawImage(false);
  }
}

void TKxErrorIndicator::DoBlink(TObject* Sender, bool Erase) {
  // A step handed over by a worker that is being stopped is dropped: the
  // stopping call is about to change the icons.
  if (Sender != FThread || FThread->Terminated()) return;
  ++FBlinkSteps;
  // Goes through a copy and looks each icon up again, because showing one may change FControls and
  // free another.
  for (TKxErrorControl* E : std::vector<TKxErrorControl*>(FControls))
    if (std::find(FControls.begin(), FControls.end(), E) != FControls.end()) E->DrawImage(Erase);
}

void TKxErrorIndicator::WatchControl(TControl* AControl) { AControl->FreeNotification(this); }

Integer TKxErrorIndicator::IndexOf(TControl* AControl) const {
  // Without this test, null would match an icon that has no control.
  if (!AControl) return -1;
  for (size_t I = 0; I < FControls.size(); ++I)
    if (FControls[I]->GetControl() == AControl) return Integer(I);
  return -1;
}

TKxErrorControl* TKxErrorIndicator::IconOf(TControl* AControl) const {
  Integer I = IndexOf(AControl);
  return I < 0 ? nullptr : FControls[size_t(I)];
}

Integer TKxErrorIndicator::Add(TControl* AControl) {
  if (!AControl) return -1;
  Integer I = IndexOf(AControl);
  // A control has at most one entry; Notification relies on this when it stops at the first match.
  if (I >= 0) return I;
  auto* E = new TKxErrorControl(this);
  try {
    E->SetImages(CurrentImages());
    // The built-in list holds a single picture, so its index is 0 whatever ImageIndex says.
    E->SetImageIndex(FImages ? FImageIndex : 0);
    E->SetControl(AControl);
  } catch (...) {
    // The icon is not in FControls yet, so its destructor finds nothing to take off the list.
    delete E;
    throw;
  }
  WatchControl(AControl);
  FControls.push_back(E);
  return Integer(FControls.size()) - 1;
}

void TKxErrorIndicator::Delete(Integer Index) {
  if (Index < 0 || Index >= GetCount()) return;
  delete FControls[size_t(Index)];  // its destructor takes it off the list
}

void TKxErrorIndicator::IconGone(TKxErrorControl* Icon) {
  auto It = std::find(FControls.begin(), FControls.end(), Icon);
  // This is the case of an icon that Add gives up before listing it.
  if (It == FControls.end()) return;
  TControl* C = Icon->GetControl();
  FControls.erase(It);
  if (C && IndexOf(C) < 0 && !ComponentState().Contains(csDestroying)) C->RemoveFreeNotification(this);
}

void TKxErrorIndicator::Notification(TComponent* AComponent, TOperation Operation) {
  TKxComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FImages) {
    // Cleared before UpdateImages, so that the icons switch to the built-in list and keep no
    // pointer to the one being destroyed.
    FImages = nullptr;  // the list is going: no unregistering with it
    StopThread();
    UpdateImages();
    ResumeBlinking();
    return;
  }
  for (TKxErrorControl* E : FControls)
    if (E->GetControl() == AComponent) {
      DropIcon(E);
      // DropIcon has changed FControls, so the loop must not go on.
      return;
    }
}

void TKxErrorIndicator::DropIcon(TKxErrorControl* Icon) {
  // The worker must not step icons while the list changes.
  const bool Was = FThread != nullptr;
  StopThread();
  delete Icon;
  // Blinking is taken up again only if it was running, now for the icons that are left.
  if (Was) ResumeBlinking();
}

void TKxErrorIndicator::UpdateImages() {
  TCustomImageList* L = CurrentImages();
  const Integer Index = FImages ? FImageIndex : 0;
  for (TKxErrorControl* E : FControls) {
    E->SetImages(L);
    E->SetImageIndex(Index);
  }
}

void TKxErrorIndicator::ImageListChange(TObject*) {
  const bool Was = FThread != nullptr;
  StopThread();
  for (TKxErrorControl* E : FControls) {
    E->PlaceIcon();
    // The bounds may come out the same although the picture has changed, so a repaint is asked for
    // in any case.
    E->Invalidate();
  }
  if (Was) ResumeBlinking();
}

void TKxErrorIndicator::SetError(TControl* AControl, const String& ErrorMessage) {
  StopThread();
  if (!AControl) {
    // A null control stands for the existing entries: an empty text removes them, any other text
    // is set on them, and no entry is added.
    if (ErrorMessage.empty()) {
      ClearErrors();
      return;
    }
    for (TKxErrorControl* E : FControls) {
      if (FBlinkStyle == ebsAlwaysBlink || (FBlinkStyle == ebsBlinkIfDifferentError && E->GetError() != ErrorMessage))
        E->SetBlinkCount(5);
      else if (FBlinkStyle == ebsNeverBlink)
        E->SetBlinkCount(0);
      // Set after the comparison above, because GetError reads the hint; the other way round no
      // text would ever count as different.
      E->SetHint(ErrorMessage);
    }
    ResumeBlinking();
    return;
  }
  const Integer Index = Add(AControl);
  if (Index < 0) throw EQuillException(RsEUnableToAddControlInSetError);
  TKxErrorControl* E = FControls[size_t(Index)];
  if (ErrorMessage.empty()) {
    // An empty text removes the entry, even one that Add has just made, and the remaining icons go
    // on blinking.
    Delete(Index);
    ResumeBlinking();
    return;
  }
  const bool Design = ComponentState().Contains(csDesigning);
  if (FBlinkStyle == ebsAlwaysBlink || (FBlinkStyle == ebsBlinkIfDifferentError && E->GetError() != ErrorMessage)) {
    E->SetHint(ErrorMessage);
    E->SetBlinkCount(5);
    // At run time the icon stays hidden until the worker's first step; at design time it is shown
    // at once.
    E->SetVisible(Design);
    if (Design) E->PlaceIcon();
    // Inside BeginUpdate and EndUpdate the countdown is only stored, and the outermost EndUpdate
    // starts the worker.
    if (FUpdateCount == 0) StartThread();
  } else if (FBlinkStyle == ebsNeverBlink) {
    E->SetBlinkCount(0);
    E->SetHint(ErrorMessage);
    // Without blinking no step will come to show the icon, so it is shown and placed here.
    E->SetVisible(true);
    E->PlaceIcon();
  }
  UpdateImages();
  // The same error again must not leave other icons stopped half-way.
  ResumeBlinking();
}

String TKxErrorIndicator::GetError(TControl* AControl) const {
  TKxErrorControl* E = IconOf(AControl);
  if (!E) throw EQuillException(RsEControlNotFoundInGetError);
  return E->GetError();
}

void TKxErrorIndicator::SetImageAlignment(TControl* AControl, TKxErrorImageAlignment Value) {
  // Null sets the value on the entries that exist now; icons added later start with
  // eiaMiddleRight. For a given control an entry is made if needed, so the alignment can be set
  // before there is an error.
  if (!AControl) {
    for (TKxErrorControl* E : FControls) E->SetImageAlignment(Value);
    return;
  }
  const Integer Index = Add(AControl);
  if (Index < 0) throw EQuillException(RsEUnableToAddControlInSetImageAlignme);
  FControls[size_t(Index)]->SetImageAlignment(Value);
}

TKxErrorImageAlignment TKxErrorIndicator::GetImageAlignment(TControl* AControl) const {
  TKxErrorControl* E = IconOf(AControl);
  if (!E) throw EQuillException(RsEControlNotFoundInGetImageAlignment);
  return E->GetImageAlignment();
}

void TKxErrorIndicator::SetImagePadding(TControl* AControl, Integer Value) {
  if (!AControl) {
    for (TKxErrorControl* E : FControls) E->SetImagePadding(Value);
    return;
  }
  const Integer Index = Add(AControl);
  if (Index < 0) throw EQuillException(RsEUnableToAddControlInSetImagePadding);
  FControls[size_t(Index)]->SetImagePadding(Value);
}

Integer TKxErrorIndicator::GetImagePadding(TControl* AControl) const {
  TKxErrorControl* E = IconOf(AControl);
  if (!E) throw EQuillException(RsEControlNotFoundInGetImagePadding);
  return E->GetImagePadding();
}

void TKxErrorIndicator::ClearErrors() {
  // The loop below ends because each deleted icon erases itself from FControls through IconGone.
  StopThread();
  while (!FControls.empty()) delete FControls.back();
}

void TKxErrorIndicator::BeginUpdate() {
  // Calls may be nested; the count must return to zero before blinking starts again.
  ++FUpdateCount;
  StopThread();
}

void TKxErrorIndicator::EndUpdate() {
  // An EndUpdate without its BeginUpdate is ignored, so the count does not go below zero.
  if (FUpdateCount <= 0) return;
  if (--FUpdateCount > 0) return;
  UpdateImages();
  StartThread();
  // With ebsNeverBlink StartThread makes no worker, and this call is what shows the icons; if a
  // worker was started, it returns at once.
  ResumeBlinking();
}

void TKxErrorIndicator::IndicatorSetError(TControl* AControl, const String& ErrorMessage) {
  SetError(AControl, ErrorMessage);
}

void TKxErrorIndicator::SetClientError(IKxErrorIndicatorClient* AClient) {
  // A client whose control is null reaches the entries as a whole, as SetError with a null control
  // does.
  if (AClient) SetError(AClient->GetControl(), AClient->GetErrorMessage());
}

void TKxErrorIndicator::SetBlinkRate(Integer Value) {
  if (Value <= 0) Value = 0;
  if (Value == FBlinkRate) return;
  // The worker keeps its own copy of the rate, so a new rate needs a new worker.
  StopThread();
  FBlinkRate = Value;
  // A rate of zero or less also switches the style; a positive rate set later leaves the style as
  // it is.
  if (Value == 0) FBlinkStyle = ebsNeverBlink;
  UpdateImages();
  ResumeBlinking();
}

void TKxErrorIndicator::SetBlinkStyle(TKxErrorBlinkStyle Value) {
  if (Value == FBlinkStyle) return;
  StopThread();
  FBlinkStyle = Value;
  UpdateImages();
  ResumeBlinking();
}

void TKxErrorIndicator::SetImages(TCustomImageList* Value) {
  if (Value == FImages) return;
  StopThread();
  if (FImages) {
    // The old list must lose both links before its pointer is replaced, or it would go on
    // notifying this indicator. A null Value brings back the built-in icon.
    FImages->UnRegisterChanges(FChangeLink);
    FImages->RemoveFreeNotification(this);
  }
  FImages = Value;
  if (FImages) {
    FImages->RegisterChanges(FChangeLink);
    FImages->FreeNotification(this);
  }
  UpdateImages();
  ResumeBlinking();
}

void TKxErrorIndicator::SetImageIndex(Integer Value) {
  if (Value == FImageIndex) return;
  StopThread();
  FImageIndex = Value;
  UpdateImages();
  ResumeBlinking();
}

}  // namespace kx
