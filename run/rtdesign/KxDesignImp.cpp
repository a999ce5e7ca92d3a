/*
 * Lets controls be selected, moved, sized and created with mouse and keys while the program runs.
 * A messenger passes messages meant for the designed controls to the design side, the controller
 * turns them into surface actions or a drag, and the selector frames each selected control with
 * four strips. A drag uses one mouse tool from MouseDown through MouseMove to MouseUp, unless
 * CancelDrag ends it. The tools count on a second paint of a rubber band removing the first, so
 * paints must stay paired. Since the program may free a control at any moment, references are
 * backed by free notifications and looked up again before use.
 */
#include "KxDesignImp.h"

#include <algorithm>

#include "KxDesignConst.h"
#include "gfx/Graphics.bitmap.h"
#include "win/Windows.h"

namespace kx {

VCL_ENUM(TKxDesignDragMode, dmNone, dmMove, dmResize, dmSelect, dmCreate)

namespace {

// The strips' fill: a 4 x 2 dither of grey on button face.
TBitmap* HandlePattern() {
  // Made on first use and shared by all strips until the program ends. Callers get a plain pointer
  // and must not delete it.
  static std::unique_ptr<TBitmap> Pattern;
  if (!Pattern) {
    Pattern = std::make_unique<TBitmap>();
    Pattern->SetSize(4, 2);
    TCanvas* C = Pattern->Canvas();
    for (Integer Y = 0; Y < 2; ++Y)
      for (Integer X = 0; X < 4; ++X) C->SetPixel(X, Y, clBtnFace);
    // One grey pixel per row, the second row shifted by two, so the tiled brush gives staggered
    // dots instead of vertical lines.
    C->SetPixel(0, 0, TColor(0x808080));
    C->SetPixel(2, 1, TColor(0x808080));
  }
  return Pattern.get();
}

// Holds the container's alignment while strips come, go or move: each would
// otherwise realign every control of the design.
class TKxHandleAlignHold {
 public:
  // A null container, or one already being destroyed, makes the hold do nothing. The framework
  // counts DisableAlign calls, so holds may nest.
  explicit TKxHandleAlignHold(TWinControl* AContainer)
      : FContainer(AContainer && !AContainer->ComponentState().Contains(csDestroying) ? AContainer : nullptr) {
    if (FContainer) FContainer->DisableAlign();
  }
  ~TKxHandleAlignHold() {
    // Tested again because the container may have started its destruction since the constructor
    // ran.
    if (FContainer && !FContainer->ComponentState().Contains(csDestroying)) FContainer->EnableAlign();
  }
  // A copy would call EnableAlign a second time for a single DisableAlign.
  TKxHandleAlignHold(const TKxHandleAlignHold&) = delete;
  TKxHandleAlignHold& operator=(const TKxHandleAlignHold&) = delete;

 private:
  TWinControl* FContainer;
};

}  // namespace

// ---------------------------------------------------------------------------
// Handle strips
// ---------------------------------------------------------------------------
VCL_CLASS(TKxDesignHandle, TCustomControl)

TKxDesignHandle::TKxDesignHandle(TComponent* AOwner) : TCustomControl(AOwner) {}

// The width is kept once, in the selector, and reaches the strip through its owner. The 8 applies
// when the owner is something else.
Integer TKxDesignHandle::HandleWidth() {
  auto* H = dynamic_cast<TKxDesignHandles*>(Owner());
  return H ? H->GetHandleWidth() : 8;
}

// Squares 0 to 2 are the left, middle and right of a wide strip, and 3 is the middle of a tall
// one. With a width of 116 and W of 8, square 1 spans 54 to 62. Other indices give an empty
// rectangle, which contains no point.
TRect TKxDesignHandle::HandleRect(Integer Index) {
  const Integer W = HandleWidth();
  switch (Index) {
    case 0: return TRect(0, 0, W, W);
    case 1: return TRect((Width() - W) / 2, 0, (Width() + W) / 2, W);
    case 2: return TRect(Width() - W, 0, Width(), W);
    case 3: return TRect(0, (Height() - W) / 2, W, (Height() + W) / 2);
    default: return TRect();
  }
}

// Returns the square's index, or -1 for none. On a wide strip exactly W high, square 3 covers the
// same area as square 0, so the last test adds no hit there.
Integer TKxDesignHandle::HitRect(const TPoint& P) {
  if (Height() < Width())
    for (Integer I = 0; I < 3; ++I)
      if (HandleRect(I).Contains(P)) return I;
  return HandleRect(3).Contains(P) ? 3 : -1;
}

void TKxDesignHandle::Paint() {
  TCanvas* C = Canvas();
  C->Brush()->SetBitmap(HandlePattern());
  C->FillRect(GetClientRect());
  // The pattern is shared, so the brush lets go of it here and can then be used as a solid white
  // one for the squares.
  C->Brush()->SetBitmap(nullptr);
  // With several controls selected the strips show the pattern alone, as a sign that they mark the
  // selection and offer no sizing.
  if (!FResizeable) return;
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(clWhite);
  C->Pen()->SetStyle(psSolid);
  C->Pen()->SetMode(pmCopy);
  C->Pen()->SetColor(clBlack);
  if (Height() < Width())
    for (Integer I = 0; I < 3; ++I) C->Rectangle(HandleRect(I));
  else
    C->Rectangle(HandleRect(3));
}

// ---------------------------------------------------------------------------
// Handles of one selected control
// ---------------------------------------------------------------------------
VCL_CLASS(TKxDesignHandles, TComponent)

TKxDesignHandles::TKxDesignHandles(TComponent* AOwner) : TComponent(AOwner) {
  // The strips are owned by this object but get the container as their parent later, in
  // SetContainer. Until then they have no place to show.
  for (auto& S : FStrips) S = new TKxDesignHandle(this);
  SetResizeable(true);
}

// The owned strips are still child controls of the container, so deleting them here also takes
// them off the design. A strip the container has already freed is null, and deleting null does
// nothing.
TKxDesignHandles::~TKxDesignHandles() {
  Destroying();
  if (FSelected) FSelected->RemoveFreeNotification(this);
  for (auto& S : FStrips) {
    delete S;
    S = nullptr;
  }
}

void TKxDesignHandles::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // The container frees its child controls, the strips among them.
  for (auto& S : FStrips)
    if (S == AComponent) S = nullptr;
  // Slots and references are nulled, not removed, which is why the loops over FStrips test each
  // strip first.
  if (AComponent == FSelected) FSelected = nullptr;
  if (AComponent == FContainer) FContainer = nullptr;
}

Integer TKxDesignHandles::GetHandleWidth() {
  auto* S = dynamic_cast<TKxDesignSelector*>(Owner());
  return S ? S->HandleWidth() : 8;
}

void TKxDesignHandles::SetContainer(TWinControl* Value) {
  if (FContainer) FContainer->RemoveFreeNotification(this);
  FContainer = Value;
  if (FContainer) FContainer->FreeNotification(this);
  for (auto* S : FStrips)
    if (S) {
      // Hidden before the parent changes, so a strip does not appear in the new container at its
      // old bounds. UpdateHandles shows it again once it is placed.
      S->SetVisible(false);
      S->SetParent(Value);
    }
}

void TKxDesignHandles::SetSelected(TControl* Value) {
  if (Value == FSelected) return;
  // A strip cannot be selected itself. Asking for it clears the selection of this object instead.
  if (dynamic_cast<TKxDesignHandle*>(Value)) Value = nullptr;
  if (FSelected) FSelected->RemoveFreeNotification(this);
  FSelected = Value;
  if (FSelected) FSelected->FreeNotification(this);
  UpdateHandles();
}

void TKxDesignHandles::SetResizeable(bool Value) {
  FResizeable = Value;
  for (auto* S : FStrips)
    if (S) S->SetResizeable(Value);
}

void TKxDesignHandles::UpdateHandles() {
  // The container gets no strips even when selected: they are its children and would have to lie
  // outside its own area.
  if (FSelected && FContainer && FSelected != FContainer) {
    SetHandleRects(GetSelectionRect());
    ShowHideHandles(true);
  } else {
    ShowHideHandles(false);
  }
}

void TKxDesignHandles::ShowHideHandles(bool AShow) {
  for (auto* S : FStrips) {
    if (!S) continue;
    S->SetVisible(AShow);
    // Sibling controls could otherwise cover the strip and take its mouse clicks.
    if (AShow) S->BringToFront();
    S->Repaint();
  }
}

void TKxDesignHandles::RepaintHandles() {
  for (auto* S : FStrips)
    if (S) S->Repaint();
}

// Adds the offset of each parent below the container. A control at (10, 20) in a panel at (30, 40)
// gives (40, 60). FSelected must not be null.
TPoint TKxDesignHandles::SelectedToContainer(const TPoint& P) {
  TPoint R = P;
  for (TControl* C = FSelected->Parent(); C && C != FContainer; C = C->Parent()) {
    R.X += C->Left();
    R.Y += C->Top();
  }
  return R;
}

TRect TKxDesignHandles::SelectedToScreenRect(const TRect& R) {
  // Bounds are relative to the parent, so the parent does the conversion. The container's own
  // rectangle starts at (0, 0) and is converted by the container itself.
  TControl* Through = FSelected == FContainer ? static_cast<TControl*>(FContainer) : FSelected->Parent();
  TPoint TL = Through->ClientToScreen(R.TopLeft());
  TPoint BR = Through->ClientToScreen(R.BottomRight());
  return TRect(TL.X, TL.Y, BR.X, BR.Y);
}

// Gives the inner edge of the frame, half a handle inside the control, so that the strips straddle
// its border. A control at (100, 50) of 80 x 40 with W of 8 gives (104, 54, 176, 86).
TRect TKxDesignHandles::GetSelectionRect() {
  const Integer W = GetHandleWidth();
  TPoint O = FSelected == FContainer ? TPoint(0, 0) : SelectedToContainer(TPoint(FSelected->Left(), FSelected->Top()));
  TRect R(O.X, O.Y, O.X + FSelected->Width(), O.Y + FSelected->Height());
  InflateRect(R, -(W / 2), -(W / 2));
  return R;
}

// Order is top, left, right, bottom, and HitRect's table depends on it. Top and bottom strips
// include the corners, while the side strips fill the gap between them. For R of (104, 54, 176,
// 86) and W of 8 the top strip is (96, 46, 184, 54) and the left one (96, 54, 104, 86).
void TKxDesignHandles::SetHandleRects(const TRect& R) {
  const Integer W = GetHandleWidth();
  const TRect Rects[4] = {TRect(R.Left - W, R.Top - W, R.Right + W, R.Top),
                          TRect(R.Left - W, R.Top, R.Left, R.Bottom),
                          TRect(R.Right, R.Top, R.Right + W, R.Bottom),
                          TRect(R.Left - W, R.Bottom, R.Right + W, R.Bottom + W)};
  for (Integer I = 0; I < 4; ++I)
    if (FStrips[I]) FStrips[I]->SetBoundsRect(Rects[I]);
}

TKxDesignHandleId TKxDesignHandles::HitRect(Integer X, Integer Y) {
  // The row is the strip and the column is the square its HitRect reports. Side strips report
  // square 3, hence their single entry in the last column.
  static const TKxDesignHandleId Map[4][4] = {
      {dhLeftTop, dhMiddleTop, dhRightTop, dhNone},
      {dhNone, dhNone, dhNone, dhLeftMiddle},
      {dhNone, dhNone, dhNone, dhRightMiddle},
      {dhLeftBottom, dhMiddleBottom, dhRightBottom, dhNone}};
  for (Integer I = 0; I < 4; ++I) {
    TKxDesignHandle* S = FStrips[I];
    if (!S) continue;
    // X and Y are container coordinates, and each strip expects them relative to its own corner.
    Integer Square = S->HitRect(TPoint(X - S->Left(), Y - S->Top()));
    if (Square >= 0) return Map[I][Square];
  }
  return dhNone;
}

// ---------------------------------------------------------------------------
// Selector
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDesignSelector, TKxDesignCustomSelector,
             [](TObject* A) -> TObject* { return new TKxDesignSelector(dynamic_cast<TKxDesignSurface*>(A)); }, {
               Published<TKxDesignSelector>(Rec)
                   .Prop("HandleWidth", &TKxDesignSelector::HandleWidth, &TKxDesignSelector::SetHandleWidth)
                   .Default(8);
             })

TKxDesignSelector::TKxDesignSelector(TKxDesignSurface* ASurface) : TKxDesignCustomSelector(ASurface) {}

// With a selection left, clearing it asks the surface for its container, so the surface must still
// be usable at this point.
TKxDesignSelector::~TKxDesignSelector() {
  Destroying();
  ClearSelection();
}

void TKxDesignSelector::SetHandleWidth(Integer Value) {
  FHandleWidth = Value;
  Update();
}

Integer TKxDesignSelector::GetCount() { return Integer(FHandles.size()); }

// An index out of range throws std::out_of_range. A negative one turns into a huge size_t and is
// caught the same way.
TKxDesignHandles* TKxDesignSelector::Handles(Integer Index) const { return FHandles.at(size_t(Index)); }

TControl* TKxDesignSelector::GetSelection(Integer Index) { return Handles(Index)->Selected(); }

// The selector registers with the control in addition to the handles object, because both hold on
// to it and each must hear of its removal.
void TKxDesignSelector::SetSelection(Integer Index, TControl* Value) {
  TKxDesignHandles* H = Handles(Index);
  if (H->Selected()) H->Selected()->RemoveFreeNotification(this);
  H->SetSelected(Value);
  if (Value) Value->FreeNotification(this);
}

// Null matches an entry whose control has already gone, so callers looking for a real control must
// not pass null.
TKxDesignHandles* TKxDesignSelector::FindHandles(TControl* AValue) {
  for (auto* H : FHandles)
    if (H->Selected() == AValue) return H;
  return nullptr;
}

bool TKxDesignSelector::IsSelected(TControl* AValue) { return FindHandles(AValue) != nullptr; }

void TKxDesignSelector::AddToSelection(TControl* AValue) {
  if (!AValue) throw EQuillException(RsEDesignCannotSelect);
  if (IsSelected(AValue)) return;
  TKxHandleAlignHold Hold(FSurface->Container());
  auto* H = new TKxDesignHandles(this);
  H->SetContainer(FSurface->Container());
  // Must run before the push: an empty list means that this is the first selected control, which
  // alone gets sizing squares.
  H->SetResizeable(FHandles.empty());
  FHandles.push_back(H);
  H->SetSelected(AValue);
  AValue->FreeNotification(this);
  // The second control is the one addition that changes earlier handles, since the first control
  // then loses its squares. A third starts without them and needs no pass over the others.
  if (FHandles.size() == 2)
    ShowHideResizeHandles();
  else
    H->UpdateHandles();
  // The strips are windows created after the messenger took on the container's children, so they
  // have to be handed to it one by one for their mouse messages to reach the design.
  if (TKxDesignCustomMessenger* M = FSurface->Messenger())
    for (Integer I = 0; I < 4; ++I)
      if (H->Strip(I)) M->DesignComponent(H->Strip(I), true);
}

void TKxDesignSelector::ShowHideResizeHandles() {
  for (auto* H : FHandles) {
    H->SetResizeable(FHandles.size() == 1);
    H->RepaintHandles();
  }
}

void TKxDesignSelector::RemoveFromSelection(TControl* AValue) {
  TKxDesignHandles* H = FindHandles(AValue);
  if (!H) return;
  FHandles.erase(std::find(FHandles.begin(), FHandles.end(), H));
  // SetSelection can put one control into two entries. The notification is kept while another
  // entry still refers to it.
  if (AValue && !IsSelected(AValue)) AValue->RemoveFreeNotification(this);
  {
    TKxHandleAlignHold Hold(FSurface->Container());
    delete H;
  }
  FSurface->SelectionChange();
}

void TKxDesignSelector::ClearSelection() {
  std::vector<TKxDesignHandles*> Gone;
  // The list is emptied before anything is deleted, so a Notification arriving during the deletes
  // finds no entry to delete a second time.
  Gone.swap(FHandles);
  if (Gone.empty()) return;
  TKxHandleAlignHold Hold(FSurface->Container());
  for (auto* H : Gone) {
    if (H->Selected()) H->Selected()->RemoveFreeNotification(this);
    delete H;
  }
}

void TKxDesignSelector::Notification(TComponent* AComponent, TOperation Operation) {
  TKxDesignCustomSelector::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // A selected control freed by someone else leaves the selection quietly.
  for (size_t I = FHandles.size(); I-- > 0;) {
    // Going backwards keeps the indices still to be visited valid after an erase. A handles object
    // that is itself being freed is only dropped from the list; deleting it here would free it
    // twice.
    TKxDesignHandles* H = FHandles[I];
    if (H == AComponent) {
      FHandles.erase(FHandles.begin() + Integer(I));
    } else if (H->Selected() == AComponent || !H->Selected()) {
      // Erased before the delete, which notifies this selector in turn. The null test covers
      // handles that heard of the removal first and have already cleared their control.
      FHandles.erase(FHandles.begin() + Integer(I));
      delete H;
    }
  }
}

// Makes a strip stand for the control it frames, and returns every other control unchanged.
TControl* TKxDesignSelector::GetClientControl(TControl* AControl) {
  if (auto* S = dynamic_cast<TKxDesignHandle*>(AControl))
    if (auto* H = dynamic_cast<TKxDesignHandles*>(S->Owner())) return H->Selected();
  return AControl;
}

void TKxDesignSelector::Update() {
  if (FHandles.empty()) return;
  TKxHandleAlignHold Hold(FSurface->Container());
  for (auto* H : FHandles) H->UpdateHandles();
}

// Tests the handles of the first selected control, the same one the controller takes for sizing
// through Selection(0).
TKxDesignHandleId TKxDesignSelector::GetHitHandle(Integer X, Integer Y) {
  return FHandles.empty() ? dhNone : FHandles.front()->HitRect(X, Y);
}

TCursor TKxDesignSelector::GetCursor(Integer X, Integer Y) {
  switch (GetHitHandle(X, Y)) {
    case dhLeftTop:
    case dhRightBottom: return crSizeNWSE;
    case dhMiddleTop:
    case dhMiddleBottom: return crSizeNS;
    case dhRightTop:
    case dhLeftBottom: return crSizeNESW;
    case dhLeftMiddle:
    case dhRightMiddle: return crSizeWE;
    default: return crHandPoint;
  }
}

// ---------------------------------------------------------------------------
// Mouse tools
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDesignCustomMouseTool, TObject, nullptr, (void)0)
VCL_CLASS_EX(TKxDesignMouseTool, TKxDesignCustomMouseTool, nullptr, (void)0)
VCL_CLASS_EX(TKxDesignMover, TKxDesignMouseTool, nullptr, (void)0)
VCL_CLASS_EX(TKxDesignBander, TKxDesignMouseTool, nullptr, (void)0)
VCL_CLASS_EX(TKxDesignSizer, TKxDesignBander, nullptr, (void)0)

TPoint TKxDesignMouseTool::GetMouseDelta() {
  // Rounds towards zero to a multiple of 4 in both directions: 10 gives 8, -10 gives -8, and 3
  // gives 0.
  auto Step = [](Integer D) { return D - D % 4; };
  return TPoint(Step(FLastMousePoint.X - FPressPoint.X), Step(FLastMousePoint.Y - FPressPoint.Y));
}

TKxDesignMover::TKxDesignMover(TKxDesignSurface* ASurface)
    : TKxDesignMouseTool(ASurface), FDragRects(size_t(ASurface->Count())) {}

void TKxDesignMover::CalcDragRects() {
  const TPoint D = GetMouseDelta();
  // The program may free or add selected controls while the mouse is down.
  FDragRects.resize(size_t(FSurface->Count()));
  for (size_t I = 0; I < FDragRects.size(); ++I) {
    // Bounds relative to the control's own parent, ready to be set again. The rubber bands need
    // the screen positions that CalcPaintRects makes of them.
    TRect R = FSurface->Selection(Integer(I))->BoundsRect();
    OffsetRect(R, D.X, D.Y);
    FDragRects[I] = R;
  }
}

// Leaves FDragRects in screen coordinates, so the rectangles cannot be applied as bounds until
// CalcDragRects has run again.
void TKxDesignMover::CalcPaintRects() {
  CalcDragRects();
  for (size_t I = 0; I < FDragRects.size(); ++I) {
    TWinControl* P = FSurface->Selection(Integer(I))->Parent();
    if (!P) continue;
    TPoint O = P->ClientOrigin();
    OffsetRect(FDragRects[I], O.X, O.Y);
  }
}

void TKxDesignMover::PaintDragRects() {
  for (const TRect& R : FDragRects) DesignPaintRubberbandRect(R, psDot);
}

void TKxDesignMover::ApplyDragRects() {
  const TPoint D = GetMouseDelta();
  // A click, or a drag of less than 4 pixels each way, changes nothing and does not report a
  // change.
  if (D.X == 0 && D.Y == 0) return;
  CalcDragRects();
  // The container hosts the design: a program that selected it still
  // cannot drag it around its host.
  for (size_t I = 0; I < FDragRects.size(); ++I)
    if (TControl* C = FSurface->Selection(Integer(I)); C != FSurface->Container()) C->SetBoundsRect(FDragRects[I]);
  FSurface->UpdateDesigner();
  FSurface->Change();
}

void TKxDesignMover::MouseDown(TMouseButton, TShiftState, Integer X, Integer Y) {
  FPressPoint = FLastMousePoint = TPoint(X, Y);
  CalcPaintRects();
  PaintDragRects();
}

void TKxDesignMover::MouseMove(TShiftState, Integer X, Integer Y) {
  // The old band has to be taken off while FDragRects still holds the rectangles it was drawn
  // with. Recalculating first would leave its outline on the screen.
  PaintDragRects();
  FLastMousePoint = TPoint(X, Y);
  CalcPaintRects();
  PaintDragRects();
}

void TKxDesignMover::MouseUp(TMouseButton, TShiftState, Integer X, Integer Y) {
  PaintDragRects();
  FLastMousePoint = TPoint(X, Y);
  ApplyDragRects();
}

TControl* TKxDesignBander::GetClient() { return FSurface->Container(); }

// A drag up or to the left gives a rectangle with swapped sides: a press at (50, 60) with a delta
// of (-20, 8) makes (50, 60, 30, 68). The controller passes it through DesignValidateRect when the
// button is released.
void TKxDesignBander::CalcDragRect() {
  const TPoint D = GetMouseDelta();
  DragRect = TRect(0, 0, D.X, D.Y);
  OffsetRect(DragRect, FPressPoint.X, FPressPoint.Y);
}

void TKxDesignBander::PaintDragRect() {
  TControl* C = GetClient();
  if (!C) return;
  TRect R = DragRect;
  TPoint O = C->ClientOrigin();
  OffsetRect(R, O.X, O.Y);
  DesignPaintRubberbandRect(R, psDot);
}

void TKxDesignBander::MouseDown(TMouseButton, TShiftState, Integer X, Integer Y) {
  FPressPoint = FLastMousePoint = TPoint(X, Y);
  CalcDragRect();
  PaintDragRect();
}

void TKxDesignBander::MouseMove(TShiftState, Integer X, Integer Y) {
  PaintDragRect();
  FLastMousePoint = TPoint(X, Y);
  CalcDragRect();
  PaintDragRect();
}

// The release point is not used. The final rectangle comes from the last point MouseMove stored.
void TKxDesignBander::MouseUp(TMouseButton, TShiftState, Integer, Integer) {
  PaintDragRect();
  CalcDragRect();
}

// Returns the control only while it is still the first selected one. The pointers are compared
// without touching FControl, so the test also works after the control was freed and dropped from
// the selection.
TControl* TKxDesignSizer::Sized() {
  return FControl && FSurface->Count() > 0 && FSurface->Selection(0) == FControl ? FControl : nullptr;
}

// The rectangle is in the parent's coordinates, so the parent is the right origin for painting.
// Null makes PaintDragRect skip the band.
TControl* TKxDesignSizer::GetClient() {
  TControl* C = Sized();
  return C ? C->Parent() : nullptr;
}

void TKxDesignSizer::CalcDragRect() {
  TControl* C = Sized();
  if (!C) return;
  const TPoint D = GetMouseDelta();
  TRect R = C->BoundsRect();
  // Vertical and horizontal edges are handled by separate switches, so a corner takes part in
  // both. For dhRightBottom a delta of (8, 4) turns (10, 10, 50, 30) into (10, 10, 58, 34).
  switch (FHandle) {
    case dhLeftTop: case dhMiddleTop: case dhRightTop: R.Top += D.Y; break;
    case dhLeftBottom: case dhMiddleBottom: case dhRightBottom: R.Bottom += D.Y; break;
    default: break;
  }
  switch (FHandle) {
    case dhLeftTop: case dhLeftMiddle: case dhLeftBottom: R.Left += D.X; break;
    case dhRightTop: case dhRightMiddle: case dhRightBottom: R.Right += D.X; break;
    default: break;
  }
  DragRect = DesignValidateRect(R);
}

void TKxDesignSizer::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // Runs first because it removes the band and brings DragRect up to date for SetBoundsRect below.
  TKxDesignBander::MouseUp(Button, Shift, X, Y);
  // Freed or let go of during the drag: the size is not handed to another.
  TControl* C = Sized();
  if (!C) return;
  C->SetBoundsRect(DragRect);
  FSurface->UpdateDesigner();
  FSurface->Change();
}

// ---------------------------------------------------------------------------
// Controller
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDesignController, TKxDesignCustomController,
             [](TObject* A) -> TObject* { return new TKxDesignController(dynamic_cast<TKxDesignSurface*>(A)); },
             (void)0)

// Forgets the clicked control or the parent whose alignment the drag holds
// off when the program frees either while the mouse is down.
class TKxDesignDragWatch : public TComponent {
 public:
  explicit TKxDesignDragWatch(TKxDesignController* AController) : TComponent(nullptr), FController(AController) {}
  ~TKxDesignDragWatch() override {
    Destroying();
    Watch();
  }
  // Follows the controller's clicked control and align parent as they are now.
  void Watch() {
    // The old registrations go before the new ones are made, so a control from an earlier drag no
    // longer reports here. The entries may be null.
    for (TComponent* C : FWatched)
      if (C) C->RemoveFreeNotification(this);
    FWatched = {FController->FClicked, FController->FAlignParent};
    for (TComponent* C : FWatched)
      if (C) C->FreeNotification(this);
  }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == FController->FClicked) FController->FClicked = nullptr;
    if (AComponent == FController->FAlignParent) FController->FAlignParent = nullptr;
    // Clearing the entry keeps the next Watch call from touching the freed component.
    for (TComponent*& C : FWatched)
      if (C == AComponent) C = nullptr;
  }

 private:
  TKxDesignController* FController;
  std::vector<TComponent*> FWatched;
};

TKxDesignController::TKxDesignController(TKxDesignSurface* ASurface)
    : TKxDesignCustomController(ASurface), FWatch(std::make_unique<TKxDesignDragWatch>(this)) {}

TKxDesignController::~TKxDesignController() {
  // Both references are cleared first because the watcher's destructor calls Watch, which would
  // otherwise register with them again.
  FClicked = nullptr;
  FAlignParent = nullptr;
  FWatch.reset();
}

void TKxDesignController::Action(TKxDesignAction AAction) {
  TKxDesignSurface* S = FSurface;
  switch (AAction) {
    case daSelectParent: S->SelectParent(); break;
    case daDelete: S->DeleteComponents(); break;
    case daCopy: S->CopyComponents(); break;
    case daCut: S->CutComponents(); break;
    case daPaste: S->PasteComponents(); break;
    case daNudgeLeft: S->NudgeComponents(-1, 0); break;
    case daNudgeRight: S->NudgeComponents(1, 0); break;
    case daNudgeUp: S->NudgeComponents(0, -1); break;
    case daNudgeDown: S->NudgeComponents(0, 1); break;
    case daGrowWidth: S->GrowComponents(1, 0); break;
    case daShrinkWidth: S->GrowComponents(-1, 0); break;
    case daGrowHeight: S->GrowComponents(0, 1); break;
    case daShrinkHeight: S->GrowComponents(0, -1); break;
  }
  S->UpdateDesigner();
}

bool TKxDesignController::KeyDown(Cardinal AKeycode) {
  // Kept for KeyUp, where the clipboard keys act. The modifiers may be released before the letter
  // is.
  FKeyModifiers = GetShift();
  const Integer Key = Integer(AKeycode);
  // Ctrl is tested first and returns in each case, so Ctrl and Shift with an arrow key nudges and
  // does not resize.
  if (FKeyModifiers.Contains(ssCtrl)) {
    switch (Key) {
      case VK_LEFT: Action(daNudgeLeft); return true;
      case VK_RIGHT: Action(daNudgeRight); return true;
      case VK_UP: Action(daNudgeUp); return true;
      case VK_DOWN: Action(daNudgeDown); return true;
      default: return false;
    }
  }
  if (FKeyModifiers.Contains(ssShift)) {
    switch (Key) {
      case VK_LEFT: Action(daShrinkWidth); return true;
      case VK_RIGHT: Action(daGrowWidth); return true;
      case VK_UP: Action(daShrinkHeight); return true;
      case VK_DOWN: Action(daGrowHeight); return true;
      default: return false;
    }
  }
  return false;
}

bool TKxDesignController::KeyUp(Cardinal AKeycode) {
  const Integer Code = Integer(AKeycode);
  // Letting go of a modifier first must not forget it: Ctrl, C, release
  // Ctrl, release C is still a copy.
  if (Code == VK_SHIFT || Code == VK_CONTROL || Code == VK_MENU) return false;
  // Joins the modifiers seen at key down with those held now. They are then reset, so the next key
  // does not inherit them.
  FKeyModifiers = FKeyModifiers + GetShift();
  const TShiftState Mods = FKeyModifiers;
  FKeyModifiers = TShiftState();
  const Integer Key = Integer(AKeycode);
  if (Mods.Contains(ssCtrl)) {
    switch (Key) {
      case 'C': Action(daCopy); return true;
      case 'X': Action(daCut); return true;
      case 'V': Action(daPaste); return true;
      default: return false;
    }
  }
  // Shift with Escape or Delete is left unhandled, so the key goes on to whoever else wants it.
  if (Mods.Contains(ssShift)) return false;
  switch (Key) {
    case VK_ESCAPE: Action(daSelectParent); return true;
    case VK_DELETE: Action(daDelete); return true;
    default: return false;
  }
}

bool TKxDesignController::MouseDown(TMouseButton Button, Integer X, Integer Y) {
  TWinControl* Container = FSurface->Container();
  // The container takes the focus through its form, which keeps the focus of
  // controls under design to itself but not the container's: the form then
  // knows its active control, and a control that loses the focus meanwhile
  // (an inspector's editor ending its edit) does not hand it to the form.
  if (!Container->Focused() && Container->CanFocus()) {
    if (GetParentForm(Container))
      Container->SetFocus();
    else
      ::vcl::SetFocus(Container->Handle());
  }
  // A press while a drag is still open (its release went elsewhere) ends
  // that drag's hold on the alignment first.
  if (FDragInProgress && FAlignParent)
    while (FAlignParent->AlignDisabled()) FAlignParent->EnableAlign();
  FDragInProgress = true;
  // With the capture, moves and the release reach the container even when the pointer leaves it
  // during the drag.
  SetCaptureControl(Container);
  const TShiftState Shift = GetShift();
  TKxDesignHandleId Hit = dhNone;
  FClicked = nullptr;
  // Ctrl starts a band anywhere, even on top of a control, where a plain press would begin a move.
  if (Shift.Contains(ssCtrl)) {
    FDragMode = dmSelect;
  } else {
    // Strips are tested before controls, because they overlap the edge of the control they frame.
    Hit = FSurface->GetHitHandle(X, Y);
    if (Hit != dhNone) {
      FClicked = FSurface->Selection(0);
      FDragMode = dmResize;
    } else {
      FClicked = FSurface->FindControl(X, Y);
      if (FClicked == Container || dynamic_cast<TKxDesignHandle*>(FClicked)) FClicked = nullptr;
      FSurface->GetAddClass();
      if (!FSurface->AddClass.empty())
        FDragMode = dmCreate;
      else
        FDragMode = FClicked ? dmMove : dmSelect;
    }
  }
  // A press on empty ground counts as one on the container. In create mode MouseUp selects it
  // before the new component is added.
  if (!FClicked) FClicked = Container;
  FAlignParent = FClicked->Parent();
  // Held off for the whole drag and released again by MouseUp, CancelDrag or the next press.
  if (FAlignParent) FAlignParent->DisableAlign();
  // Has to follow the two assignments above, since it registers with whatever the fields hold at
  // that moment.
  FWatch->Watch();
  switch (FDragMode) {
    case dmMove:
      // Shift adds to the selection. A plain press on a control that is already selected keeps the
      // group, so all of it moves together.
      if (Shift.Contains(ssShift))
        FSurface->Selector()->AddToSelection(FClicked);
      else if (!FSurface->Selector()->IsSelected(FClicked))
        FSurface->Select(FClicked);
      // Created after the selection is settled, because the mover sizes its list by the number of
      // selected controls.
      FMouseTool = std::make_unique<TKxDesignMover>(FSurface);
      break;
    case dmResize:
      if (!FSurface->Selector()->IsSelected(FClicked)) FSurface->Select(FClicked);
      FMouseTool = std::make_unique<TKxDesignSizer>(FSurface, Hit);
      break;
    default:
      FSurface->ClearSelection();
      FMouseTool = std::make_unique<TKxDesignBander>(FSurface);
      break;
  }
  FMouseTool->MouseDown(Button, Shift, X, Y);
  return true;
}

bool TKxDesignController::MouseMove(Integer X, Integer Y) {
  if (FDragInProgress) {
    if (FMouseTool) FMouseTool->MouseMove(GetShift(), X, Y);
  } else {
    SetCursor(Screen->Cursors(FSurface->GetCursor(X, Y)));
  }
  return true;
}

void TKxDesignController::CancelDrag() {
  if (!FDragInProgress) return;
  // Cleared before ReleaseCapture, which makes Windows send WM_CAPTURECHANGED at once. A nested
  // call to this method then returns at the test above.
  FDragInProgress = false;
  ReleaseCapture();
  // A parent on its way out (its container goes with it) is left alone.
  if (FAlignParent && !FAlignParent->ComponentState().Contains(csDestroying))
    while (FAlignParent->AlignDisabled()) FAlignParent->EnableAlign();
  // Taken out of the member first, so no tool is current while Cancel runs. The tool itself lives
  // until the method returns.
  std::unique_ptr<TKxDesignCustomMouseTool> Tool = std::move(FMouseTool);
  FClicked = nullptr;
  FAlignParent = nullptr;
  FWatch->Watch();
  if (Tool) Tool->Cancel();
}

bool TKxDesignController::MouseUp(TMouseButton Button, Integer X, Integer Y) {
  if (!FDragInProgress) return true;
  FDragInProgress = false;
  ReleaseCapture();
  if (FAlignParent)
    while (FAlignParent->AlignDisabled()) FAlignParent->EnableAlign();
  std::unique_ptr<TKxDesignCustomMouseTool> Tool = std::move(FMouseTool);
  // Clears the references on every way out, exceptions included. It waits until then because
  // FClicked is still needed below as the place for a new component.
  struct TClearClicked {
    TKxDesignController* C;
    ~TClearClicked() {
      C->FClicked = nullptr;
      C->FAlignParent = nullptr;
      C->FWatch->Watch();
    }
  } Clear{this};
  if (!Tool) return true;
  Tool->MouseUp(Button, GetShift(), X, Y);
  // Stored before AddComponent is called, so the rectangle drawn is available while the component
  // is being made.
  FDragRect = DesignValidateRect(Tool->DragRect);
  if (FDragMode == dmCreate) {
    FSurface->Select(FClicked);
    FSurface->AddComponent();
  } else {
    FSurface->SelectionChange();
  }
  return true;
}

// ---------------------------------------------------------------------------
// Window-procedure messenger
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDesignMessageHookList, TComponent, nullptr, (void)0)

TKxDesignMessageHookList::TKxDesignMessageHookList(TKxDesignCustomMessenger* AUser)
    : TComponent(nullptr), FUser(AUser) {}

TKxDesignMessageHookList::~TKxDesignMessageHookList() {
  Destroying();
  Clear();
}

// The list is swapped out first, so it is already empty while the hooks are taken down. The hooks
// are destroyed when Gone goes out of scope, after the notifications have been removed.
void TKxDesignMessageHookList::Clear() {
  std::vector<std::unique_ptr<TKxDesignMessageHook>> Gone;
  Gone.swap(FHooks);
  for (auto& H : Gone)
    if (H->Client()) H->Client()->RemoveFreeNotification(this);
}

// Does not look for an existing hook, and Unhook drops one entry per call, so each Hook needs its
// own Unhook. IsHooked tells whether a control is in the list.
void TKxDesignMessageHookList::Hook(TWinControl* AClient) {
  AClient->FreeNotification(this);
  FHooks.push_back(std::make_unique<TKxDesignMessageHook>(FUser, AClient));
}

void TKxDesignMessageHookList::Unhook(TComponent* AComponent) {
  auto It = std::find_if(FHooks.begin(), FHooks.end(), [AComponent](const auto& H) { return H->Client() == AComponent; });
  if (It == FHooks.end()) return;
  FHooks.erase(It);
}

bool TKxDesignMessageHookList::IsHooked(TComponent* AComponent) const {
  return std::any_of(FHooks.begin(), FHooks.end(), [AComponent](const auto& H) { return H->Client() == AComponent; });
}

void TKxDesignMessageHookList::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // Told while the control's own parts are already gone: its window
  // procedure is not written back, only the hook dropped.
  for (auto& H : FHooks)
    if (H->Client() == AComponent) H->Forget();
  // Finds the forgotten hook by its client, which is null by now.
  Unhook(nullptr);
}

VCL_CLASS(TKxDesignWinControlHookMessenger, TKxDesignCustomMessenger)

TKxDesignWinControlHookMessenger::TKxDesignWinControlHookMessenger()
    : FHookList(std::make_unique<TKxDesignMessageHookList>(this)) {}

TKxDesignWinControlHookMessenger::~TKxDesignWinControlHookMessenger() = default;

void TKxDesignWinControlHookMessenger::Clear() { FHookList->Clear(); }

void TKxDesignWinControlHookMessenger::DesignComponent(TComponent* AComponent, bool ADesigning) {
  auto* W = dynamic_cast<TWinControl*>(AComponent);
  // Controls without a window have no window procedure to hook and are passed over, as is null.
  if (!W) return;
  if (ADesigning)
    HookWinControl(W);
  else
    UnhookWinControl(W);
}

void TKxDesignWinControlHookMessenger::HookWinControl(TWinControl* AWinControl) {
  FHookList->Hook(AWinControl);
  DesignChildren(AWinControl, true);
}

void TKxDesignWinControlHookMessenger::UnhookWinControl(TWinControl* AWinControl) {
  FHookList->Unhook(AWinControl);
  DesignChildren(AWinControl, false);
}

void TKxDesignWinControlHookMessenger::SetContainer(TWinControl* Value) {
  TKxDesignCustomMessenger::SetContainer(Value);
  // The container itself is not hooked here, just its children. A null container is stored by the
  // base and needs nothing more.
  if (Value) DesignChildren(Value, true);
}

// ---------------------------------------------------------------------------
// Designer-hook messenger
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDesignDesigner, TComponent, nullptr, (void)0)

TKxDesignDesigner::TKxDesignDesigner(TKxDesignCustomMessenger* AMessenger)
    : TComponent(nullptr), FMessenger(AMessenger) {}

bool TKxDesignDesigner::IsDesignMsg(TControl* Sender, TMessage& Message) {
  TWinControl* Container = FMessenger->Container();
  bool Ours = Container != nullptr;
  // A message belongs to this design when it is for the container or for something inside it. A
  // null sender counts as foreign and goes to the previous hook, so several designs can share one
  // form.
  if (Ours && Sender != Container) Ours = Sender && Container->ContainsControl(Sender);
  if (Ours) return FMessenger->IsDesignMessage(Sender, Message);
  return Previous && Previous->IsDesignMsg(Sender, Message);
}

VCL_CLASS(TKxDesignDesignerMessenger, TKxDesignCustomMessenger)

TKxDesignDesignerMessenger::TKxDesignDesignerMessenger() : FDesigner(std::make_unique<TKxDesignDesigner>(this)) {}

TKxDesignDesignerMessenger::~TKxDesignDesignerMessenger() {
  // Done while the hook is still in the form's chain, and skipped when SetContainer failed, since
  // that leaves FContainer null.
  if (FContainer) DesignChildren(FContainer, false);
  // A form on its way out (its controls going with it) is not touched: its
  // own part of the object is already gone.
  if (!FDesignedForm || FDesignedForm->ComponentState().Contains(csDestroying)) return;
  // Out of the form's chain of hooks, wherever this one stands in it.
  if (FDesignedForm->Designer == FDesigner.get()) {
    FDesignedForm->SetDesigner(FDesigner->Previous);
    return;
  }
  for (auto* D = dynamic_cast<TKxDesignDesigner*>(FDesignedForm->Designer); D;
       D = dynamic_cast<TKxDesignDesigner*>(D->Previous))
    if (D->Previous == FDesigner.get()) {
      // Closes the gap: in a chain B, this one, old hook, B is made to point to the old hook. The
      // walk stops at the first hook of another class, whose link cannot be read here.
      D->Previous = FDesigner->Previous;
      break;
    }
}

void TKxDesignDesignerMessenger::SetContainer(TWinControl* Value) {
  TKxDesignCustomMessenger::SetContainer(Value);
  if (!Value) return;
  TWinControl* Top = Value;
  while (Top->Parent()) Top = Top->Parent();
  auto* Form = dynamic_cast<TCustomForm*>(Top);
  if (!Form) {
    // Undoes what the base just stored, so the destructor does not treat the refused container as
    // a designed one.
    FContainer = nullptr;
    throw EQuillException(Format(RsEOldestFmt, {ClassName()}));
  }
  FDesignedForm = Form;
  // When this hook is already the form's designer, linking it again would make it its own
  // predecessor, and IsDesignMsg would call itself without end for foreign messages.
  if (Form->Designer != FDesigner.get()) FDesigner->Previous = Form->Designer;
  Form->SetDesigner(FDesigner.get());
  DesignChildren(Value, true);
}

void TKxDesignDesignerMessenger::DesignComponent(TComponent* AComponent, bool ADesigning) {
  SetComponentDesigning(AComponent, ADesigning);
}

void TKxDesignDesignerMessenger::SetComponentDesigning(TComponent* AComponent, bool ADesigning) {
  // The second argument extends the design state to the component's children.
  AComponent->SetDesigning(ADesigning, true);
}

}  // namespace kx
