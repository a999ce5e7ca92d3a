// The answer-button list box.
#include "KxcAskListBox.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "KxcConst.h"
#include "KxcUtils.h"
#include "vcl/ComponentWatch.h"

namespace kx {

// Draws a list of questions, each followed by a row of push buttons, and stores the chosen button
// of each question as a number in FAnswers. The item list changes that vector together with the
// items, so an index means the same question in both. RecalcHeights turns client width, border and
// buttons into the width of the text column and one common item height; ButtonRect and DrawItem
// both place the buttons from that width and have to agree. A click runs from MouseDown through
// ButtonRect into FAnswers, then to a repaint and OnButtonClicked. Measuring waits until the box
// is loaded.
VCL_ENUM(TcrvAskLBOption, aloAutoScroll, aloIgnoreMouse, aloShowFocus, aloTransparentButtons, aloWordWrap)
VCL_SET(TcrvAskLBOptions, TcrvAskLBOption)

// The list box's items: every change of their order takes the answers
// along, so an answer stays with its question.
class TKxcAskItems : public TKxcMeasuredItems<TKxcAskListBox> {
 public:
  explicit TKxcAskItems(TKxcAskListBox* Box) : TKxcMeasuredItems(Box) {}
  // The items go first and their answers after them. In between the vector is longer than the
  // list, which the readers bear because they check an index against the item count first.
  void Clear() override {
    TKxcMeasuredItems::Clear();
    FBox->FAnswers.clear();
  }
  // The answers move first: the change notification of the items already
  // sees them in their new places.
  void Delete(Integer Index) override {
    // Brings the vector to the length of the list, so that the iterator arithmetic below stays
    // inside it.
    Fit();
    // The test stands before the erase, since erasing outside a vector is undefined behaviour.
    if (Index < 0 || Index >= Count()) return TControlItems::Delete(Index);  // raises
    const Integer Old = FBox->FAnswers[size_t(Index)];
    // The answers behind the item move up by one: 1, 0, 2 becomes 1, 2 when Index is 1.
    FBox->FAnswers.erase(FBox->FAnswers.begin() + Index);
    try {
      // Forgets the item's height.
      TKxcMeasuredItems::Delete(Index);
    } catch (...) {
      // A failed delete is taken to have left the item in place, so its answer returns to the same
      // index before the exception goes on.
      FBox->FAnswers.insert(FBox->FAnswers.begin() + Index, Old);
      throw;
    }
  }
  // Here the items change first and the answers follow, so an exception from the base call leaves
  // the answers as they were.
  void Exchange(Integer Index1, Integer Index2) override {
    TControlItems::Exchange(Index1, Index2);
    Fit();
    std::swap(FBox->FAnswers[size_t(Index1)], FBox->FAnswers[size_t(Index2)]);
  }
  // NewIndex counts in the list without the moved item. With answers 1, 2, 3 a move from 0 to 2
  // first leaves 2, 3 and then gives 2, 3, 1.
  void Move(Integer CurIndex, Integer NewIndex) override {
    TControlItems::Move(CurIndex, NewIndex);
    Fit();
    auto& A = FBox->FAnswers;
    if (CurIndex == NewIndex) return;
    // The value is copied out because the erase in the next step removes it.
    const Integer V = A[size_t(CurIndex)];
    A.erase(A.begin() + CurIndex);
    A.insert(A.begin() + NewIndex, V);
  }
  // The sort is passed as a lambda so that Reordered can note the text, object and answer of the
  // items before the order changes.
  void CustomSort(const TStringListSortCompare& Compare) override { Reordered([&] { TControlItems::CustomSort(Compare); }); }
  void Sort() override { Reordered([&] { TControlItems::Sort(); }); }

 protected:
  void InsertItem(Integer Index, const String& S, TObject* AObject) override {
    Fit();
    // The answer's place is kept within the list: with three items, 7 becomes 3 (the end) and -1
    // becomes 0. The base call still gets the Index as passed.
    const Integer At = std::clamp<Integer>(Index, 0, Count());
    // A new item starts with 0, no answer. The entry goes in before the item does; otherwise
    // ItemsChanged would find the vector too short and add the zero at its end, giving later items
    // their neighbour's answer.
    FBox->FAnswers.insert(FBox->FAnswers.begin() + At, 0);
    try {
      // Learns the item's height, and forgets it again when the insert fails.
      TKxcMeasuredItems::InsertItem(Index, S, AObject);
    } catch (...) {
      // Takes the entry out again, so the answers behind it return to their items.
      FBox->FAnswers.erase(FBox->FAnswers.begin() + At);
      throw;
    }
  }

 private:
  // Missing entries are filled with 0 (no answer); entries beyond the last item are cut off.
  void Fit() { FBox->FAnswers.resize(size_t(Count()), 0); }
  // The order changed as a whole: each answer goes back to the item with its
  // text and object (items alike in both keep their answers in turn).
  template <class F>
  void Reordered(F Sort) {
    Fit();
    // A multimap, because two items may share both text and object and each brings an answer of
    // its own.
    std::multimap<std::pair<String, TObject*>, Integer> Keep;
    for (Integer I = 0; I < Count(); ++I) Keep.emplace(std::pair{Get(I), GetObject(I)}, FBox->FAnswers[size_t(I)]);
    // The answers are still untouched at this point, so an exception from the sort leaves the
    // vector as it was.
    Sort();
    for (Integer I = 0; I < Count(); ++I) {
      // A used entry is erased below, so two items "A" with the answers 1 and 3 receive both
      // numbers and not the same one twice.
      auto It = Keep.find(std::pair{Get(I), GetObject(I)});
      FBox->FAnswers[size_t(I)] = It == Keep.end() ? 0 : It->second;
      if (It != Keep.end()) Keep.erase(It);
    }
  }
};

TKxcAskListBox::TKxcAskListBox(TComponent* AOwner)
    : TCustomListBox(AOwner),
      FGlyphsAlign(std::make_unique<TKxc2DAlign>()),
      FTextAlign(std::make_unique<TKxc2DAlign>()),
      FItemStyle(std::make_unique<TKxcAskListBoxItemStyle>()),
      FItemSelStyle(std::make_unique<TKxcAskListBoxItemStyle>()),
      FButtons(std::make_unique<TStringList>()),
      FGlyphBitmap(std::make_unique<TBitmap>()) {
  // The list holds a pointer back to this box for its answers and heights, and reports changes
  // through ItemsChanged.
  auto Items = std::make_unique<TKxcAskItems>(this);
  Items->OnItemsChange = [this]() { ItemsChanged(); };
  FItems = std::move(Items);
  // The owner-drawn style is what sends painting to DrawItem. The height in use comes from
  // RecalcHeights.
  SetStyle(lbOwnerDrawVariable);
  FButtons->Add(RsYes);
  FButtons->Add(RsNo);
  if (ComponentState().Contains(csDesigning)) {
    FItemStyle->SetColor(clBtnFace);
    FItemSelStyle->SetColor(clBtnShadow);
  }
  // One handler serves both item styles and both alignments. It is attached after the designer
  // colours are set, so those do not call StyleChanged yet.
  const TNotifyEvent Changed = TNotifyEvent::Bind<&TKxcAskListBox::StyleChanged>(this);
  FItemStyle->SetOnChanged(Changed);
  FItemSelStyle->SetOnChanged(Changed);
  FGlyphsAlign->OnChanged = Changed;
  FTextAlign->OnChanged = Changed;
}

TKxcAskListBox::~TKxcAskListBox() = default;

// --- answers ---------------------------------------------------------------

Integer TKxcAskListBox::GetPushedButtonInLine(Integer Line) const {
  // -1 tells "no such item" apart from 0, "no answer". An item the vector has no entry for yet
  // also reads as 0.
  if (Line < 0 || Line >= Items()->Count()) return -1;
  return size_t(Line) < FAnswers.size() ? FAnswers[size_t(Line)] : 0;
}

bool TKxcAskListBox::SetPushedButtonInLine(Integer Line, Integer Button) {
  // Button numbers start at 1 and 0 releases, so the count itself is still valid: with two buttons
  // 0, 1 and 2 are taken and 3 is refused.
  if (Line < 0 || Line >= Items()->Count() || Button < 0 || Button > FButtons->Count()) return false;
  FAnswers.resize(size_t(Items()->Count()), 0);
  // Setting the answer an item already has counts as success but neither repaints nor moves the
  // selection.
  if (FAnswers[size_t(Line)] != Button) {
    FAnswers[size_t(Line)] = Button;
    InvalidateButtons(Line);
    // Releasing a button (0) leaves the selection where it is, even with aloAutoScroll.
    if (FOptions.Contains(aloAutoScroll) && Button != 0) SetItemIndex(Line);
  }
  return true;
}

Integer TKxcAskListBox::CountPushedButtonsInColon(Integer Column) const {
  Integer N = 0;
  for (Integer I = 0; I < Items()->Count(); ++I) {
    const Integer A = GetPushedButtonInLine(I);
    // The comparison adds 0 or 1. For the answers 1, 0, 2, 1, column 0 counts 3, column 1 counts 2
    // and column 2 counts 1.
    N += Column == 0 ? A != 0 : A == Column;
  }
  return N;
}

bool TKxcAskListBox::IsFilled() const {
  if (Items()->Count() == 0) return false;
  for (Integer I = 0; I < Items()->Count(); ++I)
    if (GetPushedButtonInLine(I) == 0) return false;
  return true;
}

// Must give the same places as DrawItem, or clicks would miss the painted buttons. With the item
// at 0, a text column of 100 and buttons of 30, button 1 covers 103 up to 133 and button 2 starts
// at 134, one pixel further on.
TRect TKxcAskListBox::ButtonRect(Integer Line, Integer Button) {
  TRect R = ItemRect(Line);
  const Integer L = R.Left + 1 + FTextWidth + 2 + (Button - 1) * (FButtonWidth + 1);
  return TRect(L, R.Top + 1, L + FButtonWidth, R.Bottom);
}

void TKxcAskListBox::InvalidateButtons(Integer Line) {
  (void)Line;
  Invalidate();
}

// --- properties ------------------------------------------------------------

void TKxcAskListBox::StyleChanged(TObject*) {
  // The items are not measured again now, but a font change must not be
  // mistaken for the heights measured before it.
  FHeights.Stale = true;
  // The format is built anew on each change. Left and top need no case, because DT_LEFT and DT_TOP
  // are zero.
  FQuestionFormat = DT_WORDBREAK;
  switch (FTextAlign->GetHorizontal()) {
    case fhaCenter: FQuestionFormat |= DT_CENTER; break;
    case fhaRight: FQuestionFormat |= DT_RIGHT; break;
    default: break;
  }
  switch (FTextAlign->GetVertical()) {
    case fvaCenter: FQuestionFormat |= DT_VCENTER; break;
    case fvaBottom: FQuestionFormat |= DT_BOTTOM; break;
    default: break;
  }
  Invalidate();
}

void TKxcAskListBox::SetAutoTransparentColor(TcrvAutoTransparentColor V) {
  if (KxcStore(FAutoTransparentColor, V)) Invalidate();
}

// The bitmap is made on the first request, also for a const box, hence the mutable field. The box
// keeps ownership of it.
TBitmap* TKxcAskListBox::GetWallpaper() const {
  if (!FWallpaper) FWallpaper = std::make_unique<TBitmap>();
  return FWallpaper.get();
}

// Null drops the bitmap, so a pointer got from GetWallpaper earlier is no longer valid afterwards.
void TKxcAskListBox::SetWallpaper(TBitmap* V) {
  if (V)
    GetWallpaper()->Assign(V);
  else
    FWallpaper.reset();
  Invalidate();
}

void TKxcAskListBox::SetWallpaperImage(TImage* V) {
  // The old registration is removed before the new one is made. In the other order, setting the
  // same image again would end without a notification, and its pointer would outlive it.
  if (FWallpaperImage) FWallpaperImage->RemoveFreeNotification(this);
  FWallpaperImage = V;
  if (V) V->FreeNotification(this);
  Invalidate();
}

TBitmap* TKxcAskListBox::EffectiveWallpaper() const {
  // The box's own bitmap wins over the image component. The image counts only when its graphic is
  // a bitmap; another kind of graphic gives no wallpaper.
  if (IsItAFilledBitmap(FWallpaper.get())) return FWallpaper.get();
  if (FWallpaperImage)
    if (auto* B = dynamic_cast<TBitmap*>(FWallpaperImage->GetPicture()->GetGraphic()); IsItAFilledBitmap(B)) return B;
  return nullptr;
}

void TKxcAskListBox::SetWallpaperOption(TcrvWallpaperOption V) {
  if (KxcStore(FWallpaperOption, V)) Invalidate();
}

void TKxcAskListBox::SetNumGlyphs(Word V) {
  if (V == 0) return;
  FNumGlyphs = V;
  Invalidate();
}

void TKxcAskListBox::SetGlyphs(TImageList* V) {
  if (FGlyphs) FGlyphs->RemoveFreeNotification(this);
  FGlyphs = V;
  if (V) V->FreeNotification(this);
  // The glyphs' width narrows the room for the question in MeasureText, so texts may wrap
  // differently now.
  RecalcHeights();
  Invalidate();
}

void TKxcAskListBox::SetAskItemHeight(Word V) {
  // The value is a lower limit that enters the measured height of each item, hence the full new
  // measurement. RecalcHeights repaints on its own.
  if (V <= 6 || V == FAskItemHeight) return;
  FAskItemHeight = V;
  RecalcHeights();
}

void TKxcAskListBox::SetShowText(bool V) {
  FShowText = V;
  Invalidate();
}

void TKxcAskListBox::SetTransparentColor(TColor V) {
  // DrawItem reads this colour only under ftcUser; otherwise it takes the colour from the glyph.
  FTransparentColor = V;
  Invalidate();
}

void TKxcAskListBox::SetSelectedItem(Word V) {
  // Selects the item instead of storing the number; FSelectedItem itself is written by drawing and
  // by clicks.
  if (V < Items()->Count()) SetItemIndex(V);
}

void TKxcAskListBox::SetButtons(TStrings* V) {
  if (!V || V->Count() == 0) return;
  FButtons->Assign(V);
  // Answers beyond the new buttons no longer name a button.
  for (Integer& A : FAnswers)
    if (A > FButtons->Count()) A = 0;
  // The number of buttons decides how much width is left for the text column.
  RecalcHeights();
  Invalidate();
}

void TKxcAskListBox::SetButtonWidth(Word V) {
  if (!KxcStore(FButtonWidth, V)) return;
  RecalcHeights();
  Invalidate();
}

void TKxcAskListBox::SetOptions(TcrvAskLBOptions V) {
  if (!KxcStore(FOptions, V)) return;
  RecalcHeights();
  Invalidate();
}

void TKxcAskListBox::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomListBox::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // Both pointers refer to components the box does not own. Once they are null, drawing goes on
  // without wallpaper image or glyph.
  if (AComponent == FWallpaperImage) FWallpaperImage = nullptr;
  if (AComponent == FGlyphs) FGlyphs = nullptr;
}

// --- heights ---------------------------------------------------------------

void TKxcAskListBox::Loaded() {
  TCustomListBox::Loaded();
  // While loading, RecalcHeights just marks the heights stale. The inherited call ends the loading
  // state, so it has to come first.
  RecalcHeights();
}

void TKxcAskListBox::Resize() {
  // The inherited call may run a resize handler that frees the box; the watch is asked before a
  // member is touched again.
  TComponentWatch Watch(this);
  TCustomListBox::Resize();
  if (!Watch.Gone()) RecalcHeights();
}

void TKxcAskListBox::ItemsChanged() {
  // Grows the vector but does not cut it: during Clear the items are gone before their answers are
  // dropped.
  if (FAnswers.size() < size_t(Items()->Count())) FAnswers.resize(size_t(Items()->Count()), 0);
  TCustomListBox::ItemsChanged();
  // Without a full pass, the heights learned and forgotten for single items are enough, unless
  // they are stale or the text column changed its width.
  RecalcHeights(false);
}

void TKxcAskListBox::MeasureItem(Integer Index, Integer& Height) { Height = MeasureText(Items()->Get(Index)); }

void TKxcAskListBox::LearnHeight(const String& S) {
  // The measurement is passed as a function, so FHeights can decide whether it is needed.
  FHeights.Learn(ComponentState().Contains(csLoading), [&] { return MeasureText(S); });
}

void TKxcAskListBox::ForgetHeight(const String& S) {
  FHeights.Forget(ComponentState().Contains(csLoading), [&] { return MeasureText(S); });
}

Integer TKxcAskListBox::MeasureText(const String& Text) {
  // A one-pixel bitmap lends a canvas to measure on, so the window's own canvas keeps its font.
  TBitmap Scratch(1, 1);
  TCanvas* C = Scratch.Canvas();
  C->SetFont(FItemStyle->GetFont());
  const bool Glyphs = FGlyphs && FGlyphs->Count() > 0;
  // The rectangle whose width wraps the text: with a text column of 100 and glyphs 16 wide it runs
  // from 19 to 95. The limit of 4 keeps the right edge positive while the column has no width.
  TRect R(Glyphs ? FGlyphs->GetWidth() + 3 : 3, 0, std::max(FTextWidth - 5, 4), 0);
  String S = Text;
  // DT_CALCRECT draws nothing; it sets the rectangle to the size of the wrapped text.
  C->DC()->DrawText(S, R, DT_CALCRECT | DT_WORDBREAK);
  // Six pixels are added for the margins: a text 13 high gives 19, one 5 high gives 11 and is
  // raised to the least height, 12 by default.
  return std::max<Integer>(R.Height() + 6, FAskItemHeight);
}

void TKxcAskListBox::RecalcHeights(bool Full) {
  // A call that arrives during another one, or while loading, leaves a mark instead of measuring;
  // the next pass that gets through then measures all items.
  if (FRecalculating || ComponentState().Contains(csLoading)) {
    FHeights.Stale = true;
    return;
  }
  FRecalculating = true;
  // The framework's list holds one height for all items: the tallest
  // question sets it.
  TRect Client = GetClientRect();
  const Integer Border = GetBorderStyle() == bsSingle ? 4 : 0;
  // What border and buttons leave over: a client width of 200 with a single border and two buttons
  // of 30 gives 200 - 4 - 62 - 1 = 133.
  const Integer TextWidth = std::max(0, Client.Width() - Border - FButtons->Count() * (FButtonWidth + 1) - 1);
  // Another width can wrap any question differently, so the known heights no longer hold.
  if (TextWidth != FTextWidth) Full = true;
  FTextWidth = TextWidth;
  if (Full || FHeights.Stale) {
    FHeights.MeasureAll(Items()->Count(), [this](Integer I) {
      Integer Own = FAskItemHeight;
      MeasureItem(I, Own);
      return Own;
    });
  }
  // The least height also holds when no item reaches it.
  const Integer H = std::max<Integer>(FAskItemHeight, FHeights.Tallest());
  SetItemHeight(H);
  FRecalculating = false;
  Invalidate();
}

// --- mouse -----------------------------------------------------------------

void TKxcAskListBox::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TComponentWatch Watch(this);
  TCustomListBox::MouseDown(Button, Shift, X, Y);
  // The inherited handling has run by now, so aloIgnoreMouse protects the answers and not the
  // selection.
  if (Watch.Gone() || Button != mbLeft || FOptions.Contains(aloIgnoreMouse)) return;
  const Integer Line = ItemAtPos(TPoint(X, Y), true);
  if (Line < 0) return;
  for (Integer N = 1; N <= FButtons->Count(); ++N) {
    const TRect B = ButtonRect(Line, N);
    // Right and bottom edges lie outside, so a click in the one-pixel gap between two buttons
    // changes nothing.
    if (X < B.Left || X >= B.Right || Y < B.Top || Y >= B.Bottom) continue;
    // The pushed button of an item is released by a second click.
    FAnswers.resize(size_t(Items()->Count()), 0);
    // With the answer 2, a click on button 2 gives 0 and a click on button 1 gives 1.
    FAnswers[size_t(Line)] = FAnswers[size_t(Line)] == N ? 0 : N;
    // Set before the event, so that its handler can read from SelectedItem which item was clicked.
    FSelectedItem = Word(Line);
    Invalidate();
    // The handler may free the box; no member is used after this call.
    if (OnButtonClicked) OnButtonClicked(this);
    return;
  }
}

// --- drawing ---------------------------------------------------------------

void TKxcAskListBox::DrawWallpaper(TCanvas* C, const TRect& R) {
  TBitmap* W = EffectiveWallpaper();
  if (!W) return;
  TRect T = R;
  // Only stretching and tiling are passed on; other options are drawn as fwoNone.
  const TcrvWallpaperOption O = FWallpaperOption == fwoStretch || FWallpaperOption == fwoTile ? FWallpaperOption : fwoNone;
  CreateBitmapExt(C->GetHandle(), W, T, 0, 0, O, fdsDefault, false, 0, 0);
}

void TKxcAskListBox::DrawStyledText(TCanvas* C, TRect R, const String& Text, TFont* Font, TcrvTextStyle Style,
                                    Cardinal Format, bool Caption) {
  // At most 255 characters are drawn.
  String S = Text.substr(0, 255);
  C->SetFont(Font);
  // A clear brush keeps the background behind the letters. It is set back to solid at the end,
  // because DrawItem fills the next button with the same brush.
  C->Brush()->SetStyle(bsClear);
  InflateRect(R, -1, -1);
  if (Caption) R.Top += 2;
  TDeviceContext* D = C->DC();
  // Save and Restore enclose the changes of text colour and background mode, so they do not leak
  // into later drawing.
  const Integer Level = D->Save();
  D->SetBkMode(TRANSPARENT);
  auto Pass = [&](TColor Col, Integer DX, Integer DY) {
    // Each pass works on copies of rectangle and text, so its offset does not add to that of the
    // pass before.
    TRect P = R;
    OffsetRect(P, DX, DY);
    String T = S;
    D->SetTextColor(ColorToRGB(Col));
    D->DrawText(T, P, Format);
  };
  const TColor Face = Font->GetColor();
  // Later passes cover earlier ones, which is why the font's own colour comes last. fstPushed is
  // built from highlight and shadow alone.
  switch (Style) {
    case fstRaised: Pass(clBtnHighlight, -1, -1), Pass(clBtnShadow, 1, 1), Pass(Face, 0, 0); break;
    case fstRecessed: Pass(clBtnShadow, -1, -1), Pass(clBtnHighlight, 1, 1), Pass(Face, 0, 0); break;
    case fstPushed: Pass(clBtnHighlight, 0, 0), Pass(clBtnShadow, -1, -1); break;
    case fstShadow: Pass(clBtnShadow, 2, 2), Pass(Face, 0, 0); break;
    default: Pass(Face, 0, 0); break;
  }
  D->Restore(Level);
  C->Brush()->SetStyle(bsSolid);
}

void TKxcAskListBox::DrawItem(Integer Index, TRect Rect, TOwnerDrawState State) {
  if (Index < 0 || Index >= Items()->Count()) return;
  TCanvas* C = Canvas();
  HDC DC = C->GetHandle();
  TRect R = Rect;
  C->Brush()->SetColor(GetColor());
  C->FrameRect(R);
  // Keeps the left and top frame lines free; ButtonRect adds the same pixel.
  R.Left += 1, R.Top += 1;
  // Selected: the selected state alone or with the focus (not disabled).
  const bool Selected = (State - TOwnerDrawState{odFocused}) == TOwnerDrawState{odSelected};
  TKxcAskListBoxItemStyle* St = Selected ? FItemSelStyle.get() : FItemStyle.get();
  C->Brush()->SetColor(St->GetColor());
  TRect T = R;
  T.Right = R.Left + FTextWidth;
  const bool Wall = EffectiveWallpaper() != nullptr;
  // With aloTransparentButtons the wallpaper reaches under the buttons too, otherwise it ends with
  // the text column.
  if (Wall)
    DrawWallpaper(C, FOptions.Contains(aloTransparentButtons) ? R : T);
  else
    C->FillRect(T);
  TKxcBevelOptions* Bv = St->GetBevel();
  DrawBoxEx(DC, T, Bv->GetSides(), Bv->GetInner(), Bv->GetOuter(), Bv->GetBold(), 0, true);
  // The selection colour covers wallpaper or fill inside a one-pixel margin.
  if (Selected) {
    TRect S = T;
    InflateRect(S, -1, -1);
    C->Brush()->SetColor(St->GetColor());
    C->FillRect(S);
  }
  const Integer Answer = GetPushedButtonInLine(Index);
  TRect B(R.Left + FTextWidth + 2, R.Top, R.Left + FTextWidth + FButtonWidth + 2, R.Bottom);
  TFont BtnFont;
  for (Integer N = 1; N <= FButtons->Count(); ++N) {
    // The button face is left out just when a wallpaper lies behind it and is meant to show.
    if (!(FOptions.Contains(aloTransparentButtons) && Wall)) {
      C->Brush()->SetColor(St->GetBtnColor());
      C->FillRect(B);
    }
    TRect Cap = B;
    const bool Pushed = Answer == N;
    // A pushed button swaps light and shadow, so it looks sunken.
    const TColor TopLeft = Pushed ? clBtnShadow : clBtnHighlight, BottomRight = Pushed ? clBtnHighlight : clBtnShadow;
    TPenData Pen;
    Pen.Width = 1;
    TDeviceContext* D = C->DC();
    const TPenData Old = D->Pen();
    Pen.Color = ColorToRGB(TopLeft);
    D->SelectPen(Pen);
    D->MoveTo(B.Left, B.Bottom - 1), D->LineTo(B.Left, B.Top), D->LineTo(B.Right - 1, B.Top);
    Pen.Color = ColorToRGB(BottomRight);
    D->SelectPen(Pen);
    // Goes on from the top right corner where the first two lines ended, so the pen position must
    // not change in between.
    D->LineTo(B.Right - 1, B.Bottom - 1), D->LineTo(B.Left, B.Bottom - 1);
    D->SelectPen(Old);
    if (Pushed) OffsetRect(Cap, 1, 1);
    // The weight is changed in a copy; changing the style's own font would alter the property and
    // could call StyleChanged in the middle of painting.
    BtnFont.Assign(St->GetBtnFont());
    TFontStyles FS = BtnFont.GetStyle();
    if (Pushed)
      FS.Include(fsBold);
    else
      FS.Exclude(fsBold);
    BtnFont.SetStyle(FS);
    DrawStyledText(C, Cap, FButtons->Get(N - 1), &BtnFont, Pushed ? fstNone : St->GetBtnTextStyle(),
                   DT_CENTER | DT_VCENTER | DT_SINGLELINE, true);
    OffsetRect(B, FButtonWidth + 1, 0);
  }
  TRect Q = T;
  Q.Left = T.Left + 3 - 1, Q.Top += 1, Q.Bottom -= 1;
  if (FGlyphs && FGlyphs->GetWidth() > 0 && FGlyphs->GetHeight() > 0) {
    Integer G = -1;
    // One glyph serves all items; otherwise items from FNumGlyphs on have none, as have those
    // whose number the image list does not reach.
    if (FNumGlyphs == 1)
      G = 0;
    else if (Index < FNumGlyphs)
      G = Index;
    if (G >= 0 && G < FGlyphs->Count() && FGlyphs->GetBitmap(G, FGlyphBitmap.get())) {
      const Integer GW = FGlyphBitmap->Width(), GH = FGlyphBitmap->Height();
      TRect GR(Q.Left + 1, Q.Top + 1, Q.Left + 1 + FTextWidth - 4, Q.Bottom);
      const Integer Shift = Selected ? 2 : 0;
      // Left and top keep 0. With a text column of 100 and a glyph 16 wide, centred gives (100 -
      // 16 - 5) / 2 = 39 and right gives 79, or 77 when selected.
      Integer X = 0, Y = 0;
      if (FGlyphsAlign->GetHorizontal() == fhaCenter) X = (FTextWidth - GW - 5) / 2;
      if (FGlyphsAlign->GetHorizontal() == fhaRight) X = FTextWidth - GW - Shift - 5;
      if (FGlyphsAlign->GetVertical() == fvaCenter) Y = (GR.Height() - GH) / 2;
      if (FGlyphsAlign->GetVertical() == fvaBottom) Y = GR.Height() - GH - Shift;
      const TColor Clear = FAutoTransparentColor == ftcUser ? FTransparentColor
                                                             : kx::GetTransparentColor(FGlyphBitmap.get(), FAutoTransparentColor);
      TRect Box(0, 0, 100, 100);
      OffsetRect(Box, GR.Left + X, GR.Top + Y);
      CreateBitmapExt(DC, FGlyphBitmap.get(), Box, 0, 0, fwoNone, fdsDefault, true, Clear, 0);
      // Moves the question behind the glyph's width. For 16 pixels the text starts at 2 + 16 + 1 =
      // 19, the left edge MeasureText wraps with.
      Q.Left += GW;
    }
  }
  DrawStyledText(C, Q, Items()->Get(Index), St->GetFont(), St->GetTextStyle(), FQuestionFormat, false);
  if (State.Contains(odFocused) && FOptions.Contains(aloShowFocus)) C->DrawFocusRect(Rect);
  // Records the item drawn last, the value SelectedItem reports.
  FSelectedItem = Word(Index);
}

// ---------------------------------------------------------------------------
// Type information
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxcAskListBox, TCustomListBox, &DefaultFactory<TKxcAskListBox>, {
  using C = TKxcAskListBox;
  Published<C>(Rec)
      .Prop("AutoTransparentColor", &C::GetAutoTransparentColor, &C::SetAutoTransparentColor).Default(ftcLeftBottomPixel)
      .Prop("Wallpaper", &C::GetWallpaper, &C::SetWallpaper)
      .Prop("WallpaperImage", &C::GetWallpaperImage, &C::SetWallpaperImage)
      .Prop("WallpaperOption", &C::GetWallpaperOption, &C::SetWallpaperOption).Default(fwoNone)
      .Prop("NumGlyphs", &C::GetNumGlyphs, &C::SetNumGlyphs).Default(1)
      .Prop("GlyphsAlign", &C::GetGlyphsAlign, &C::SetGlyphsAlign)
      .Prop("ItemStyle", &C::GetItemStyle, &C::SetItemStyle)
      .Prop("ItemSelStyle", &C::GetItemSelStyle, &C::SetItemSelStyle)
      .Prop("Glyphs", &C::GetGlyphs, &C::SetGlyphs)
      .Prop("TextAlign", &C::GetTextAlign, &C::SetTextAlign)
      .Prop("ItemHeight", &C::GetAskItemHeight, &C::SetAskItemHeight).Default(12)
      .Prop("ShowText", &C::GetShowText, &C::SetShowText).Default(1)
      .Prop("TransparentColor", &C::GetTransparentColor, &C::SetTransparentColor).Type(TypeInfoColor()).Default(0x008080)
      .Prop("OnButtonClicked", &C::OnButtonClicked)
      .Prop("SelectedItem", &C::GetSelectedItem, &C::SetSelectedItem).Default(0)
      .Prop("Buttons", &C::GetButtons, &C::SetButtons)
      .Prop("ButtonWidth", &C::GetButtonWidth, &C::SetButtonWidth).Default(30)
      .Prop("Options", &C::GetOptions, &C::SetOptions).Type(TcrvAskLBOptionsTypeInfo()).Default(TcrvAskLBOptions{aloWordWrap})
      .Prop("IntegralHeight", &C::GetIntegralHeight, &C::SetIntegralHeight).Default(0)
      .Prop("Items", &C::GetItems, &C::SetItems)
      .Prop("BorderStyle", &C::GetBorderStyle, &C::SetBorderStyle).Default(bsSingle)
      .Prop("OnClick", &C::OnClick)
      .Prop("OnDblClick", &C::OnDblClick);
})

}  // namespace kx
