// The day view's attribute objects, its small helper classes and its time
// blocks.
#include "KxTFDays.h"

namespace kx {

namespace {
// A copy of the owner's font (the default font without an owner).
std::unique_ptr<TFont> OwnerFontCopy(TKxTFDays* Owner) {
  auto F = std::make_unique<TFont>();
  if (Owner) F->Assign(Owner->GetFont());
  return F;
}

// Copies Source into Font without telling Font's listener.
void QuietAssign(TFont* Font, TFont* Source) {
  // Font's OnChange would run FontChange, which clears FParentFont. Parking the handler lets the
  // font follow the owner's and keep the flag that says it does.
  TNotifyEvent Keep = Font->OnChange;
  Font->OnChange = nullptr;
  Font->Assign(Source);
  Font->OnChange = Keep;
}
}  // namespace

// ---------------------------------------------------------------------------
// Header and appointment attributes
// ---------------------------------------------------------------------------
TKxTFDaysFontAttr::TKxTFDaysFontAttr(TKxTFDays* Owner)
    : FOwner(Owner),
      FFont(OwnerFontCopy(Owner)),
      FParentFont(Owner != nullptr),
      FInitialParentFont(FParentFont) {
  // Bound only after the font was filled from the owner, so that first copy does not count as a
  // change and FParentFont keeps its starting value.
  BindFont();
}

// The font is destroyed after this body has run; without a listener it cannot call back into an
// attribute that is going away.
TKxTFDaysFontAttr::~TKxTFDaysFontAttr() { FFont->OnChange = nullptr; }

void TKxTFDaysFontAttr::BindFont() {
  FFont->OnChange = TNotifyEvent::Bind<&TKxTFDaysFontAttr::FontChange>(this);
}

void TKxTFDaysFontAttr::SetFont(TFont* Value) {
  if (Value == FFont.get()) return;
  // The copy fires FontChange, which clears FParentFont, so the flag has to be worked out after
  // it.
  FFont->Assign(Value);
  BindFont();
  // Compares the objects, not their looks: passing the owner's own font turns following on, while
  // an equal font held elsewhere turns it off.
  if (FOwner) FParentFont = Value == FOwner->GetFont();
  Change();
}

// Turning it off keeps the font as it is and only stops later owner changes from reaching it.
// Without an owner just the flag changes.
void TKxTFDaysFontAttr::SetParentFont(bool Value) {
  // Must come before the flag is stored: the assignment runs FontChange, which would reset a flag
  // that was already true.
  if (Value && FOwner) FFont->Assign(FOwner->GetFont());
  FParentFont = Value;
}

void TKxTFDaysFontAttr::Change() {
  if (FOwner) FOwner->Invalidate();
}

// Reached when the font is edited directly, for instance by setting its size: an edited font stops
// following the owner's.
void TKxTFDaysFontAttr::FontChange(TObject*) {
  FParentFont = false;
  Change();
}

// Copies quietly, so FParentFont stays true and the next change of the owner's font is followed
// too. No repaint is asked for here.
void TKxTFDaysFontAttr::ParentFontChanged() {
  if (FParentFont && FOwner) QuietAssign(FFont.get(), FOwner->GetFont());
}

// The source's font is copied first and its flag applied last. When the source follows its owner,
// SetParentFont(true) replaces the copied font with the font of this attribute's own owner, which
// may be another view.
void TKxTFDaysFontAttr::AssignFont(TKxTFDaysFontAttr* Source) {
  FFont->Assign(Source->FFont.get());
  BindFont();
  SetParentFont(Source->FParentFont);
}

namespace {
// Runs the attribute's Change when the copy ends, however it ends.
struct TChangeAtEnd {
  TKxTFDaysFontAttr* A;
  ~TChangeAtEnd() { A->Change(); }
};

// An equal value returns early, so setting a property to what it already holds causes no repaint.
template <class T>
void SetAndChange(TKxTFDaysFontAttr* A, T& Field, const T& Value) {
  if (Field == Value) return;
  Field = Value;
  A->Change();
}
}  // namespace

void TKxTFDaysHdrAttr::SetColor(TColor Value) { SetAndChange(this, FColor, Value); }
void TKxTFDaysHdrAttr::SetFrame3D(bool Value) { SetAndChange(this, FFrame3D, Value); }
void TKxTFDaysHdrAttr::SetFrameColor(TColor Value) { SetAndChange(this, FFrameColor, Value); }
void TKxTFDaysHdrAttr::SetTitleRotation(Integer Value) { SetAndChange(this, FTitleRotation, Value); }

void TKxTFDaysHdrAttr::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxTFDaysHdrAttr*>(Source);
  // A null source or one of another class ends up here and is left to the base class.
  if (!S) return TPersistent::Assign(Source);
  // The colour, frame colour and rotation are written straight to their fields, so the guard
  // supplies the repaint once the last of them is in place.
  TChangeAtEnd AtEnd{this};
  SetParentFont(false);
  SetFrame3D(S->FFrame3D);
  FColor = S->FColor;
  AssignFont(S);
  FFrameColor = S->FFrameColor;
  FTitleRotation = S->FTitleRotation;
}

void TKxTFDaysApptAttr::SetColor(TColor Value) { SetAndChange(this, FColor, Value); }
void TKxTFDaysApptAttr::SetFrameColor(TColor Value) { SetAndChange(this, FFrameColor, Value); }
void TKxTFDaysApptAttr::SetFrameWidth(Integer Value) { SetAndChange(this, FFrameWidth, Value); }

void TKxTFDaysApptAttr::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxTFDaysApptAttr*>(Source);
  if (!S) return TPersistent::Assign(Source);
  TChangeAtEnd AtEnd{this};
  SetParentFont(false);
  FFrameWidth = S->FFrameWidth;
  FFrameColor = S->FFrameColor;
  FColor = S->FColor;
  AssignFont(S);
}

// ---------------------------------------------------------------------------
// TKxTFDaysFancyRowHdrAttr
// ---------------------------------------------------------------------------
TKxTFDaysFancyRowHdrAttr::TKxTFDaysFancyRowHdrAttr(TKxTFDays* Owner)
    : FMinorFont(OwnerFontCopy(Owner)), FMajorFont(OwnerFontCopy(Owner)), FOwner(Owner) {
  // A minor font of size 8 gives a major font of size 16. Done before the listeners are bound, so
  // it asks the owner for no repaint during construction.
  FMajorFont->SetSize(FMajorFont->GetSize() * 2);
  BindFonts(true);
}

TKxTFDaysFancyRowHdrAttr::~TKxTFDaysFancyRowHdrAttr() { BindFonts(false); }

// With On false the event stays empty, which detaches both fonts.
void TKxTFDaysFancyRowHdrAttr::BindFonts(bool On) {
  TNotifyEvent E;
  if (On) E = TNotifyEvent::Bind<&TKxTFDaysFancyRowHdrAttr::FontChange>(this);
  FMinorFont->OnChange = E;
  FMajorFont->OnChange = E;
}

void TKxTFDaysFancyRowHdrAttr::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Change();
}

void TKxTFDaysFancyRowHdrAttr::SetHr2400(bool Value) {
  if (Value == FHr2400) return;
  FHr2400 = Value;
  Change();
}

// No call to Change is needed here: the assignment fires the font's OnChange, and FontChange asks
// for the repaint.
void TKxTFDaysFancyRowHdrAttr::SetMinorFont(TFont* Value) { FMinorFont->Assign(Value); }
void TKxTFDaysFancyRowHdrAttr::SetMajorFont(TFont* Value) { FMajorFont->Assign(Value); }

void TKxTFDaysFancyRowHdrAttr::SetTickColor(TColor Value) {
  if (Value == FTickColor) return;
  FTickColor = Value;
  Change();
}

void TKxTFDaysFancyRowHdrAttr::SetOnlyShow00Minutes(bool Value) {
  if (Value == FOnlyShow00Minutes) return;
  FOnlyShow00Minutes = Value;
  Change();
}

void TKxTFDaysFancyRowHdrAttr::Change() {
  if (FOwner) FOwner->Invalidate();
}

void TKxTFDaysFancyRowHdrAttr::FontChange(TObject*) { Change(); }

void TKxTFDaysFancyRowHdrAttr::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxTFDaysFancyRowHdrAttr*>(Source);
  if (!S) return TPersistent::Assign(Source);
  FTickColor = S->FTickColor;
  // Detached for the two copies, so they do not each ask for a repaint; the Change at the end
  // covers everything. The rebinding afterwards is what keeps later font edits visible.
  BindFonts(false);
  FMinorFont->Assign(S->FMinorFont.get());
  FMajorFont->Assign(S->FMajorFont.get());
  BindFonts(true);
  FHr2400 = S->FHr2400;
  FColor = S->FColor;
  FOnlyShow00Minutes = S->FOnlyShow00Minutes;
  Change();
}

// ---------------------------------------------------------------------------
// The small attribute objects
// ---------------------------------------------------------------------------
void TKxTFDaysAttrBase::Change() {
  if (FOwner) FOwner->Invalidate();
}

void TKxTFDaysApptBar::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxTFDaysApptBar*>(Source);
  if (!S) return TPersistent::Assign(Source);
  FColor = S->FColor;
  FVisible = S->FVisible;
  FWidth = S->FWidth;
  FTimeStampStyle = S->FTimeStampStyle;
  FTimeStampColor = S->FTimeStampColor;
  Change();
}

void TKxTFSelCellAttr::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxTFSelCellAttr*>(Source);
  if (!S) return TPersistent::Assign(Source);
  FColor = S->FColor;
  FFrameWidth = S->FFrameWidth;
  FStyle = S->FStyle;
  Change();
}

void TKxTFDaysGrabHandles::SetStyle(TKxTFGrabStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  // The 3D style brings its own height and overwrites one set earlier. Switching to another style
  // afterwards leaves the height at 6.
  if (Value == gs3D) FHeight = 6;
  Change();
}

void TKxTFDaysGrabHandles::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxTFDaysGrabHandles*>(Source);
  if (!S) return TPersistent::Assign(Source);
  // Copied field by field instead of through SetStyle, so a source with the 3D style and a height
  // other than 6 keeps that height.
  FHeight = S->FHeight;
  FColor = S->FColor;
  FStyle = S->FStyle;
  Change();
}

void TKxTFDaysThresholds::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxTFDaysThresholds*>(Source);
  if (!S) return TPersistent::Assign(Source);
  FDetailHeight = S->FDetailHeight;
  FDetailWidth = S->FDetailWidth;
  FEditHeight = S->FEditHeight;
  FEditWidth = S->FEditWidth;
  FTextHeight = S->FTextHeight;
  FTextWidth = S->FTextWidth;
  FDropTextFirst = S->FDropTextFirst;
  FPicsAllOrNone = S->FPicsAllOrNone;
  FWholePicsOnly = S->FWholePicsOnly;
  Change();
}

// ---------------------------------------------------------------------------
// TKxTFDaysPrimeTime
// ---------------------------------------------------------------------------
TKxTFDaysFillPic::TKxTFDaysFillPic() : FBitmap(std::make_unique<TBitmap>()) {
  // Sized before the listener is attached, so this does not mark the picture as drawn on.
  FBitmap->SetSize(16, 16);
  FBitmap->OnChange = TNotifyEvent([this](TObject*) {
    // A change that does not come from Fill means someone drew into the picture: from then on
    // PaintCell shows the bitmap instead of a plain colour.
    if (!FFilling) FPlain = false;
  });
}

void TKxTFDaysFillPic::Fill(TColor Color) {
  // Keeps the bitmap's listener from taking this fill for a drawing by the application.
  FFilling = true;
  TCanvas* C = FBitmap->Canvas();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(Color);
  C->FillRect(TRect{0, 0, 16, 16});
  FFilling = false;
  // A fill also ends an earlier custom drawing: the picture counts as plain again.
  FPlain = true;
}

void TKxTFDaysFillPic::PaintCell(TCanvas* C, const TRect& R, TColor Color) const {
  // A picture that was drawn on is stretched over the cell and Color is ignored; a plain one is
  // never stretched, the cell is simply filled with the Color passed in.
  if (!FPlain) {
    C->StretchDraw(R, FBitmap.get());
    return;
  }
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(Color);
  C->FillRect(R);
}

TKxTFDaysPrimeTime::TKxTFDaysPrimeTime(TKxTFDays* Owner)
    : TKxTFDaysAttrBase(Owner),
      FStartTime(EncodeTime(8, 0, 0, 0)),
      FEndTime(EncodeTime(17, 0, 0, 0)) {
  // The picture starts out in FColor and counts as plain.
  PaintFillPic();
}

TKxTFDaysPrimeTime::~TKxTFDaysPrimeTime() = default;

// While a form loads, start and end arrive one after the other. A stored 18:00 to 22:00 would fail
// at its start against the default end of 17:00, so the order is not checked then, nor without an
// owner.
bool TKxTFDaysPrimeTime::Validating() const { return FOwner && !FOwner->Loading(); }

void TKxTFDaysPrimeTime::SetStartTime(TDateTime Value) {
  // Start and end may not be equal either. To move 8:00-17:00 to 18:00-22:00, set the end first;
  // the start alone would be refused.
  if (Validating() && Value >= FEndTime)
    throw EKxTFDaysError(RsEInvalidPrimeTimeStartTime);
  FStartTime = Value;
  Change();
}

void TKxTFDaysPrimeTime::SetEndTime(TDateTime Value) {
  // The mirror case: to move 8:00-17:00 to 5:00-7:00, set the start first, because an end of 7:00
  // is refused while the start is still 8:00.
  if (Validating() && Value <= FStartTime) throw EKxTFDaysError(RsEInvalidPrimeTimeEndTime);
  FEndTime = Value;
  Change();
}

void TKxTFDaysPrimeTime::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  PaintFillPic();
  Change();
}

// Replaces whatever was drawn into the picture, so setting a new colour also drops a custom
// picture.
void TKxTFDaysPrimeTime::PaintFillPic() { FFillPic.Fill(FColor); }

void TKxTFDaysPrimeTime::Change() {
  if (FOwner && !FOwner->Loading()) FOwner->Invalidate();
}

void TKxTFDaysPrimeTime::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxTFDaysPrimeTime*>(Source);
  if (!S) return TPersistent::Assign(Source);
  // Both times are copied directly: through the setters, a valid pair could be refused halfway,
  // depending on the times held before.
  FStartTime = S->FStartTime;
  FEndTime = S->FEndTime;
  FColor = S->FColor;
  PaintFillPic();
  Change();
}

// ---------------------------------------------------------------------------
// Scroll bar, in-place editor, name list and text routines
// ---------------------------------------------------------------------------
TKxTFDaysScrollBar::TKxTFDaysScrollBar(TComponent* AOwner) : TScrollBar(AOwner) {
  ControlStyle.Include(csNoDesignVisible);
  SetCtl3D(false);
  SetParentCtl3D(false);
  SetLargeChange(1);
}

void TKxTFDaysScrollBar::SetLargeChangeValue(Integer Value) {
  SetLargeChange(Value);
  UpdateRange();
}

// With Min 0 and Max 10 the limit is min(11, 10) = 10, so a LargeChange of 20 gives a page of 10.
// With Max 0 the page is 0.
void TKxTFDaysScrollBar::UpdateRange() {
  // The page cannot be longer than the range it pages through.
  SetPageSize(std::clamp(GetLargeChange(), 0, std::min(GetMax() - GetMin() + 1, GetMax())));
}

void TKxTFDaysScrollBar::SetRange(Integer Position, Integer Max) {
  // The page of the old range may be longer than the new Max allows, so it is dropped before the
  // range changes and worked out again afterwards.
  SetPageSize(0);
  // A position beyond the new end is pulled back: 15 with a Max of 10 becomes 10.
  SetParams(std::clamp(Position, 0, Max), 0, Max);
  UpdateRange();
}

void TKxTFDaysScrollBar::CreateWnd() {
  TScrollBar::CreateWnd();
  UpdateRange();
}

void TKxTFDaysScrollBar::WndProc(TMessage& Message) {
  // A nonzero result lets the scroll bar itself take the mouse in the form designer, so it can be
  // scrolled there.
  if (Message.Msg == CM_DESIGNHITTEST) {
    Message.Result = 1;
    return;
  }
  TScrollBar::WndProc(Message);
}

TKxTFInPlaceApptEditor::TKxTFInPlaceApptEditor(TComponent* AOwner) : TMemo(AOwner) {
  ControlStyle.Include(csNoDesignVisible);
  SetBorderStyle(bsNone);
  SetParentCtl3D(false);
  SetCtl3D(false);
}

void TKxTFInPlaceApptEditor::KeyDown(Word& Key, TShiftState Shift) {
  // The inherited handling comes first: if it sets Key to 0, neither Enter nor Escape is acted on
  // below.
  TMemo::KeyDown(Key, Shift);
  if (Key == VK_RETURN && !Shift.Contains(ssShift) && !Shift.Contains(ssCtrl)) {
    // Enter commits the text (Shift+Enter or Ctrl+Enter starts a new line).
    auto* View = dynamic_cast<TKxTFDays*>(GetParent());
    if (!View) return;
    // Consumed before the edit is finished, because after a false result no member of this editor
    // may be touched.
    Key = 0;
    if (!View->FinishEditApptKept()) return;  // the store's handler freed the view (and this editor)
    if (View->Showing() && View->CanFocus()) View->SetFocus();
    return;
  }
  if (Key != VK_ESCAPE) return;
  // Hiding a focused editor runs DoExit, which would otherwise commit the text; the flag sends it
  // down the discarding branch.
  FCancelled = true;
  Key = 0;
  // What was typed is dropped: a later click or scroll, which finishes an
  // open edit, finds nothing to write.
  if (!QuickEntry) Appt = nullptr;
  Hide();  // leaving the editor frees a quick-entry appointment
  if (QuickEntry && Appt) {
    // The editor never had the focus, so it did not leave it.
    TKxTFAppt* A = Appt;
    // Cleared before the delete, so nothing that runs during it finds a pointer to the dying
    // appointment.
    Appt = nullptr;
    QuickEntry = false;
    delete A;
  }
  // DoExit resets the flag only if it ran; without this, a hidden editor that never had the focus
  // would discard its next edit.
  FCancelled = false;
  auto* View = dynamic_cast<TKxTFDays*>(GetParent());
  if (View && !View->Focused() && View->Showing() && View->CanFocus()) View->SetFocus();
}

void TKxTFInPlaceApptEditor::DoExit() {
  TMemo::DoExit();
  auto* View = dynamic_cast<TKxTFDays*>(GetParent());
  // Runs on every way out of DoExit, exceptions included: the cancel flag never outlives one exit,
  // and the focus returns to the view if it can take it.
  struct TReset {
    TKxTFInPlaceApptEditor* E;
    TKxTFDays* V;
    bool Gone = false;  // the store's handler freed the view and this editor
    ~TReset() {
      if (Gone) return;
      E->FCancelled = false;
      if (V && V->Showing() && V->CanFocus()) V->SetFocus();
    }
  } Reset{this, View};
  if (!FCancelled) {
    if (View) Reset.Gone = !View->FinishEditApptKept();
  } else if (QuickEntry && Appt) {
    TKxTFAppt* A = Appt;
    // Also tells KeyDown, which continues after its Hide, that the appointment is already gone;
    // otherwise it would delete it a second time.
    Appt = nullptr;
    delete A;
  }
}

void TKxTFCompNamesList::Move(Integer CurIndex, Integer NewIndex) {
  TStringList::Move(CurIndex, NewIndex);
  // Raised after the move, so a handler sees the list in its new order.
  if (OnMove) OnMove(this, CurIndex, NewIndex);
}

// Breaks are removed, not turned into spaces: "one\r\ntwo" becomes "onetwo".
String RemoveLineBreaks(const String& S) {
  String R;
  R.reserve(S.size());
  for (char C : S)
    if (C != '\r' && C != '\n') R += C;
  return R;
}

// The two codes differ: HAlign 1 is right and 2 is centred, while VAlign 1 is centred and 2 is
// bottom. Other values mean left and top.
void DrawAlignedText(TCanvas* Canvas, const TRect& R, const String& Text, Integer HAlign,
                     Integer VAlign) {
  // The height comes from a fixed sample, so the vertical position does not depend on which
  // letters Text has.
  const Integer W = Canvas->TextWidth(Text), H = Canvas->TextHeight("Wq");
  Integer X = R.Left, Y = R.Top;
  if (HAlign == 1) X = R.Right - W;
  // A rectangle starting at 10 and 100 wide with text 40 wide gives X = 10 + 50 - 20 = 40.
  if (HAlign == 2) X = R.Left + RectWidth(R) / 2 - W / 2;
  if (VAlign == 1) Y = R.Top + RectHeight(R) / 2 - H / 2;
  if (VAlign == 2) Y = R.Bottom - H;
  Canvas->TextRect(R, X, Y, Text);
}

// ---------------------------------------------------------------------------
// Time blocks
// ---------------------------------------------------------------------------
TKxTFDaysTimeBlock::TKxTFDaysTimeBlock(TCollection* Collection) : TCollectionItem(Collection) {
  // A default name no other block has: "Block<index>", or the next free number.
  auto* Blocks = dynamic_cast<TKxTFDaysTimeBlocks*>(Collection);
  // An item outside a collection has index -1 and starts from 0. At index 2, with "Block2" already
  // taken, the search below settles on "Block3".
  Integer N = std::max(GetIndex(), 0);
  while (Blocks && Blocks->FindBlock("Block" + IntToStr(N))) ++N;
  FName = "Block" + IntToStr(N);
  FTitle = FName;
}

TKxTFDays* TKxTFDaysTimeBlock::View() const {
  auto* Blocks = dynamic_cast<TKxTFDaysTimeBlocks*>(GetCollection());
  return Blocks ? Blocks->View() : nullptr;
}

void TKxTFDaysTimeBlock::Change() {
  // A block reaches its view through its collection, so one without a collection changes silently.
  if (TKxTFDays* V = View()) V->Invalidate();
}

void TKxTFDaysTimeBlock::SetLength(Integer Value) {
  // Zero and negative lengths become 1, so a block takes up at least one unit.
  Value = std::max(Value, 1);
  if (Value == FLength) return;
  FLength = Value;
  Change();
}

void TKxTFDaysTimeBlock::SetTitle(const String& Value) {
  if (Value == FTitle) return;
  FTitle = Value;
  Change();
}

void TKxTFDaysTimeBlock::SetName(const String& Value) {
  if (Value.empty()) throw EKxTFDaysError(RsEATimeBlockNameCannotBeNull);
  // Has to precede the search for duplicates, which would find this very block under its own name.
  if (Value == FName) return;
  if (auto* Blocks = dynamic_cast<TKxTFDaysTimeBlocks*>(GetCollection()))
    if (Blocks->FindBlock(Value))
      throw EKxTFDaysError(Format(RsEAnotherTimeBlockWithTheName, {Value}));
  // The title follows the name as long as the two are equal; a title set separately survives a
  // rename.
  if (FTitle == FName) FTitle = Value;
  FName = Value;
  Change();
}

// Length in grid rows. With a length of 3, 60-minute units and a grid of 15 minutes, each unit has
// 60 / 15 = 4 rows and the block 12. Without a view the plain length is returned.
Integer TKxTFDaysTimeBlock::GridLength() const {
  TKxTFDays* V = View();
  if (!V) return FLength;
  // In 64 bits, held at the Integer maximum: a length near it times the
  // rows per unit does not wrap to a negative count.
  const Int64 Rows =
      Int64(FLength) * (V->GetTimeBlockProps()->GetBlockGran() / std::max(V->GetGranularity(), 1));
  return Integer(std::min<Int64>(Rows, MaxInt));
}

void TKxTFDaysTimeBlock::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxTFDaysTimeBlock*>(Source);
  if (!S) return TCollectionItem::Assign(Source);
  // The name is not copied: names are unique within a collection, and a copy there would break
  // that.
  FLength = S->FLength;
  FTitle = S->FTitle;
  FAllowAppts = S->FAllowAppts;
  Change();
}

String TKxTFDaysTimeBlock::GetDisplayName() const {
  return FName.empty() ? TCollectionItem::GetDisplayName() : FName;
}

TKxTFDaysTimeBlocks::TKxTFDaysTimeBlocks(TKxTFDays* View)
    : TCollection(TKxTFDaysTimeBlock::StaticClass()), FView(View) {}

TPersistent* TKxTFDaysTimeBlocks::GetOwner() const { return FView; }

TKxTFDaysTimeBlock* TKxTFDaysTimeBlocks::FindBlock(const String& Name) const {
  for (TCollectionItem* I : *this) {
    // The collection is created with TKxTFDaysTimeBlock as its item class, which is what this cast
    // relies on.
    auto* B = static_cast<TKxTFDaysTimeBlock*>(I);
    if (B->GetName() == Name) return B;
  }
  return nullptr;
}

TKxTFDaysTimeBlock* TKxTFDaysTimeBlocks::BlockByName(const String& Name) const {
  // For callers that need the block to exist: a missing name raises an error here, where FindBlock
  // returns null.
  TKxTFDaysTimeBlock* B = FindBlock(Name);
  if (!B) throw EKxTFDaysError(Format(RsEATimeBlockWithTheNamesDoesNotExist, {Name}));
  return B;
}

TKxTFDaysBlockProps::TKxTFDaysBlockProps(TKxTFDays* Owner)
    : FOwner(Owner),
      FBlockHdrAttr(std::make_unique<TKxTFDaysHdrAttr>(Owner)),
      FSelBlockHdrAttr(std::make_unique<TKxTFDaysHdrAttr>(Owner)) {
  // Where this changes the colour, it runs FontChange, and the selected header's font stops
  // following the view's font.
  FSelBlockHdrAttr->GetFont()->SetColor(clBlack);
  FSelBlockHdrAttr->KeepAsInitial();
}

TKxTFDaysBlockProps::~TKxTFDaysBlockProps() = default;

void TKxTFDaysBlockProps::Repaint() {
  if (FOwner) FOwner->Invalidate();
}

void TKxTFDaysBlockProps::SetBlockGran(Integer Value) {
  // During loading the value is stored as it comes, without rounding or rule check, since the
  // settings it is checked against may not have been read yet.
  if (FOwner && FOwner->Loading()) {
    FBlockGran = Value;
    return;
  }
  // Only lengths that divide the hour tile the day: 17 becomes 15, 50 becomes 30.
  Value = std::clamp(Value, 1, 60);
  while (60 % Value != 0) --Value;
  // Compared after rounding: asking for 17 while 15 is set changes nothing.
  if (Value == FBlockGran) return;
  // Checked with the new length before it is stored, so an exception from the check leaves the old
  // one in force.
  if (FOwner) FOwner->EnsureBlockRules(FOwner->GetGranularity(), Value, FDayStart);
  FBlockGran = Value;
  Repaint();
}

void TKxTFDaysBlockProps::SetDayStart(TDateTime Value) {
  if (Value == FDayStart) return;
  // The new start is checked together with the current lengths, again before anything is stored.
  if (FOwner) FOwner->EnsureBlockRules(FOwner->GetGranularity(), FBlockGran, Value);
  FDayStart = Value;
  Repaint();
}

void TKxTFDaysBlockProps::SetBlockHdrAttr(TKxTFDaysHdrAttr* Value) {
  FBlockHdrAttr->Assign(Value);
  Repaint();
}

void TKxTFDaysBlockProps::SetSelBlockHdrAttr(TKxTFDaysHdrAttr* Value) {
  FSelBlockHdrAttr->Assign(Value);
  Repaint();
}

void TKxTFDaysBlockProps::SetBlockHdrWidth(Integer Value) {
  if (Value == FBlockHdrWidth) return;
  FBlockHdrWidth = Value;
  Repaint();
}

void TKxTFDaysBlockProps::SetOffTimeColor(TColor Value) {
  if (Value == FOffTimeColor) return;
  FOffTimeColor = Value;
  Repaint();
}

void TKxTFDaysBlockProps::SetDataDivColor(TColor Value) {
  if (Value == FDataDivColor) return;
  FDataDivColor = Value;
  Repaint();
}

void TKxTFDaysBlockProps::SetDrawOffTime(bool Value) {
  if (Value == FDrawOffTime) return;
  FDrawOffTime = Value;
  Repaint();
}

void TKxTFDaysBlockProps::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxTFDaysBlockProps*>(Source);
  if (!S) return TPersistent::Assign(Source);
  FBlockGran = S->FBlockGran;
  FDayStart = S->FDayStart;
  // The header attributes are copied by content; each block-props object keeps its own two, tied
  // to its own view.
  FBlockHdrAttr->Assign(S->FBlockHdrAttr.get());
  FSelBlockHdrAttr->Assign(S->FSelBlockHdrAttr.get());
  FBlockHdrWidth = S->FBlockHdrWidth;
  FOffTimeColor = S->FOffTimeColor;
  FDataDivColor = S->FDataDivColor;
  FSnapMove = S->FSnapMove;
  FDrawOffTime = S->FDrawOffTime;
  Repaint();
}

}  // namespace kx
