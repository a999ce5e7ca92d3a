// The inspector's painters: each row laid out into named rectangles kept on
// its item, then drawn from them in the bevelled or the flat look.
#include <algorithm>
#include <iterator>

#include "Classes.Streaming.h"
#include "KxInspector.h"
#include "KxInspector.internal.h"
#include "KxInspectorConst.h"
#include "vcl/StdCtrls.h"

namespace kx {

VCL_CLASS_EX(TKxInspectorPainter, TComponent, nullptr, {
  using P = TKxInspectorPainter;
  Published<P>(Rec)
      .Prop("BackgroundColor", &P::GetBackgroundColor, &P::SetBackgroundColor)
      .Prop("CategoryColor", &P::GetCategoryColor, &P::SetCategoryColor)
      .Prop("DividerColor", &P::GetDividerColor, &P::SetDividerColor)
      .Prop("CategoryFont", &P::GetCategoryFont, &P::SetCategoryFont)
      .Prop("NameFont", &P::GetNameFont, &P::SetNameFont)
      .Prop("ValueFont", &P::GetValueFont, &P::SetValueFont)
      .Prop("DrawNameEndEllipsis", &P::GetDrawNameEndEllipsis, &P::SetDrawNameEndEllipsis);
})
VCL_CLASS_EX(TKxInspectorBorlandNETBasePainter, TKxInspectorPainter, nullptr, {
  Published<TKxInspectorBorlandNETBasePainter>(Rec)
      .RedeclareDefaults({{"BackgroundColor", clWindow}, {"CategoryColor", clBtnFace}});
})
VCL_CLASS_EX(TKxInspectorBorlandPainter, TKxInspectorBorlandNETBasePainter,
             &DefaultFactory<TKxInspectorBorlandPainter>, {
  using P = TKxInspectorBorlandPainter;
  Published<P>(Rec).RedeclareDefaults({{"BackgroundColor", clBtnFace}, {"DividerColor", clBtnShadow}});
  Published<P>(Rec)
      .Prop("DividerLightColor", &P::GetDividerLightColor, &P::SetDividerLightColor).Default(clBtnHighlight)
      .Prop("OnSetItemColors", &P::OnSetItemColors);
})
VCL_CLASS_EX(TKxInspectorDotNETPainter, TKxInspectorBorlandNETBasePainter,
             &DefaultFactory<TKxInspectorDotNETPainter>, {
  using P = TKxInspectorDotNETPainter;
  Published<P>(Rec).RedeclareDefaults({{"DividerColor", clBtnFace}});
  Published<P>(Rec)
      .Prop("HideSelectColor", &P::GetHideSelectColor, &P::SetHideSelectColor).Default(clBtnFace)
      .Prop("HideSelectFont", &P::GetHideSelectFont, &P::SetHideSelectFont)
      .Prop("SelectedColor", &P::GetSelectedColor, &P::SetSelectedColor).Default(clHighlight)
      .Prop("SelectedFont", &P::GetSelectedFont, &P::SetSelectedFont)
      .Prop("OnSetItemColors", &P::OnSetItemColors);
})

namespace {
void MakeButtonImage(TBitmap* B, bool Plus) {
  B->SetSize(9, 9);
  TCanvas* C = B->Canvas();
  C->Brush()->SetColor(clWhite);
  C->Pen()->SetColor(clBlack);
  C->Rectangle(0, 0, 9, 9);
  C->MoveTo(2, 4);
  C->LineTo(7, 4);
  if (Plus) {
    C->MoveTo(4, 2);
    C->LineTo(4, 7);
  }
}

Integer MaxTextHeight(TCanvas* C) { return C->GetTextMetrics().tmHeight; }
}  // namespace

// ---------------------------------------------------------------------------
// Base painter
// ---------------------------------------------------------------------------
TKxInspectorPainter::TKxInspectorPainter(TComponent* AOwner) : TComponent(AOwner) {
  FCollapseImage = std::make_unique<TBitmap>();
  MakeButtonImage(FCollapseImage.get(), false);
  FExpandImage = std::make_unique<TBitmap>();
  MakeButtonImage(FExpandImage.get(), true);
  FCategoryFont.reset(MakeFont());
  FNameFont.reset(MakeFont());
  FValueFont.reset(MakeFont());
  FSelectedFont.reset(MakeFont());
  // Colours of the actual class come from InitializeColors, which the
  // concrete constructors run once their own members exist.
}

TKxInspectorPainter::~TKxInspectorPainter() {
  if (FInspector) {
    TKxCustomInspector* I = FInspector;
    FInspector = nullptr;
    (void)I;
  }
}

TFont* TKxInspectorPainter::MakeFont() {
  auto* F = new TFont();
  F->OnChange = TNotifyEvent([this](TObject* S) { FontChange(S); });
  return F;
}

void TKxInspectorPainter::ResetColorsToDefaults(std::initializer_list<const char*> Names) {
  for (const char* N : Names) {
    PPropInfo P = GetPropInfo(ClassType(), N);
    if (P && P->Default != NoDefault) SetOrdProp(this, P, P->Default);
  }
}

void TKxInspectorPainter::InitializeColors() {
  ResetColorsToDefaults({"BackgroundColor", "DividerColor", "CategoryColor", "SelectedColor"});
}

void TKxInspectorPainter::Repaint() {
  if (!FInitializing && !Loading() && FInspector) FInspector->Invalidate();
}

void TKxInspectorPainter::FontChange(TObject*) { Repaint(); }

#define KX_PAINTER_COLOR_SETTER(Name_, Field_) \
  void TKxInspectorPainter::Name_(TColor Value) { \
    if (Value == Field_) return;                 \
    Field_ = Value;                              \
    Repaint();                                   \
  }
KX_PAINTER_COLOR_SETTER(SetBackgroundColor, FBackgroundColor)
KX_PAINTER_COLOR_SETTER(SetCategoryColor, FCategoryColor)
KX_PAINTER_COLOR_SETTER(SetDividerColor, FDividerColor)
KX_PAINTER_COLOR_SETTER(SetSelectedColor, FSelectedColor)
#undef KX_PAINTER_COLOR_SETTER

void TKxInspectorPainter::SetDrawNameEndEllipsis(bool Value) {
  if (Value == FDrawNameEndEllipsis) return;
  FDrawNameEndEllipsis = Value;
  Repaint();
}

void TKxInspectorPainter::ReadFontColor(TReader* Reader, TFont* Font) { Font->SetColor(StringToColor(Reader->ReadIdent())); }

void TKxInspectorPainter::DefineProperties(TFiler* Filer) {
  TComponent::DefineProperties(Filer);
  // Colours that older streams kept beside the fonts land in the fonts.
  Filer->DefineProperty("CategoryTextColor", [this](TReader* R) { ReadFontColor(R, GetCategoryFont()); }, nullptr, false);
  Filer->DefineProperty("NameColor", [this](TReader* R) { ReadFontColor(R, GetNameFont()); }, nullptr, false);
  Filer->DefineProperty("ValueColor", [this](TReader* R) { ReadFontColor(R, GetValueFont()); }, nullptr, false);
  Filer->DefineProperty("SelectedTextColor", [this](TReader* R) { ReadFontColor(R, GetSelectedFont()); }, nullptr,
                        false);
  Filer->DefineProperty("HideSelectTextColor", [this](TReader* R) { ReadFontColor(R, GetHideSelectFont()); },
                        nullptr, false);
}

TBitmap* TKxInspectorPainter::GetCollapseImage() const {
  if (FInspector && !FInspector->GetCollapseButton()->GetEmpty()) return FInspector->GetCollapseButton();
  return FCollapseImage.get();
}

TBitmap* TKxInspectorPainter::GetExpandImage() const {
  if (FInspector && !FInspector->GetExpandButton()->GetEmpty()) return FInspector->GetExpandButton();
  return FExpandImage.get();
}

TRect TKxInspectorPainter::GetRects(TInspectorPaintRect RectKind) const {
  return FItem ? FItem->GetRects(RectKind) : TRect();
}

void TKxInspectorPainter::SetRects(TInspectorPaintRect RectKind, const TRect& Value) {
  if (FItem) FItem->SetRects(RectKind, Value);
}

void TKxInspectorPainter::SetInspector(TKxCustomInspector* Value) {
  if (Value && Value->GetActivePainter() != this) throw EKxInspector(RsEKxInspPaintNotActive);
  if (Value == FInspector) return;
  if (FInspector && Value) throw EKxInspector(RsEKxInspPaintOnlyUsedOnce);
  FInspector = Value;
}

void TKxInspectorPainter::Setup(TCanvas* ACanvas) {
  FCanvas = ACanvas;
  FCanvas->Brush()->SetColor(GetBackgroundColor());
}

void TKxInspectorPainter::ApplyNameFont() {
  FCanvas->SetFont(FItem && FItem->IsCategory() ? GetCategoryFont() : GetNameFont());
}

void TKxInspectorPainter::ApplyValueFont() { FCanvas->SetFont(GetValueFont()); }

namespace {
// The canvas fonts are measured on outside the paint canvas. Making a bitmap
// and its context for each measurement cost more than the measurement, so
// each thread keeps one 1x1 bitmap and lends it out; a measurement started
// while it is lent (an Apply that measures again) gets a bitmap of its own.
class TMeasureCanvas {
 public:
  explicit TMeasureCanvas(TFont* Start) {
    thread_local TKept Kept;
    if (!Kept.Busy) {
      Kept.Busy = true;
      FKept = &Kept;
      FCanvas = Kept.Bitmap().Canvas();
    } else {
      FOwn = std::make_unique<TBitmap>();
      FOwn->SetSize(1, 1);
      FCanvas = FOwn->Canvas();
    }
    // Each measurement starts from the same font whatever the last one left.
    FCanvas->SetFont(Start ? Start : &Kept.Default);
  }
  ~TMeasureCanvas() {
    if (FKept) FKept->Busy = false;
  }
  TMeasureCanvas(const TMeasureCanvas&) = delete;
  TMeasureCanvas& operator=(const TMeasureCanvas&) = delete;
  TCanvas* Canvas() const { return FCanvas; }

 private:
  struct TKept {
    bool Busy = false;
    TFont Default;
    std::unique_ptr<TBitmap> Made;
    TBitmap& Bitmap() {
      if (!Made) {
        Made = std::make_unique<TBitmap>();
        Made->SetSize(1, 1);
      }
      return *Made;
    }
  };
  TKept* FKept = nullptr;
  std::unique_ptr<TBitmap> FOwn;
  TCanvas* FCanvas = nullptr;
};
}  // namespace

Integer TKxInspectorPainter::MeasureFont(void (TKxInspectorPainter::*Apply)(), TFont* Start) {
  TMeasureCanvas M(Start ? Start : FInspector ? FInspector->GetFont() : nullptr);
  TCanvas* Saved = FCanvas;
  FCanvas = M.Canvas();
  Integer H;
  try {
    (this->*Apply)();
    H = MaxTextHeight(FCanvas);
  } catch (...) {
    FCanvas = Saved;
    throw;
  }
  FCanvas = Saved;
  return H;
}

Integer TKxInspectorPainter::GetNameHeight(TKxCustomInspectorItem*) { return MeasureFont(&TKxInspectorPainter::ApplyNameFont); }

Integer TKxInspectorPainter::GetValueHeight(TKxCustomInspectorItem*) {
  return MeasureFont(&TKxInspectorPainter::ApplyValueFont);
}

bool TKxInspectorPainter::NameBoxFilled(TCanvas* ACanvas, const TRect& Box) const {
  if (!FFilledName.Valid || !ACanvas || ACanvas != FFilledName.Canvas) return false;
  const TBrush* B = ACanvas->Brush();
  if (B->GetStyle() != bsSolid || B->GetBitmap() || B->GetColor() != FFilledName.Color) return false;
  const TRect& A = FFilledName.Area;
  return Box.Left >= A.Left && Box.Top >= A.Top && Box.Right <= A.Right && Box.Bottom <= A.Bottom;
}

bool TKxInspectorPainter::TextBoxFilled(TCanvas* ACanvas, const TRect& Box) {
  if (NameBoxFilled(ACanvas, Box)) return true;
  TFilledRow& F = FFilledRow;
  if (!F.Valid || F.Pending || !FViewFill.Valid || !ACanvas || ACanvas != FViewFill.Canvas) return false;
  const TBrush* B = ACanvas->Brush();
  if (B->GetStyle() != bsSolid || B->GetBitmap() || B->GetColor() != FViewFill.Color) return false;
  if (Box.IsEmpty() || F.TextCount >= Integer(std::size(F.Texts))) return false;
  const auto Inside = [&Box](const TRect& A) {
    return Box.Left >= A.Left && Box.Top >= A.Top && Box.Right <= A.Right && Box.Bottom <= A.Bottom;
  };
  const auto Meets = [&Box](const TRect& A) {
    return Box.Left < A.Right && A.Left < Box.Right && Box.Top < A.Bottom && A.Top < Box.Bottom;
  };
  if (!Inside(FViewFill.Rect) || !Inside(F.Row) || Meets(F.Lines)) return false;
  for (Integer K = 0; K < F.TextCount; ++K)
    if (Meets(F.Texts[K])) return false;
  F.Texts[F.TextCount++] = Box;
  F.Pending = true;
  return true;
}

TKxInspectorPainter::TOwnRowDrawing::TOwnRowDrawing(const TKxCustomInspectorItem* Item)
    : FPainter(Item && Item->GetInspector() ? Item->GetInspector()->GetActivePainter() : nullptr) {
  if (!FPainter) return;
  FLook = FPainter->FAlive;
  ++FPainter->FOwnRowDrawing;
}

TKxInspectorPainter::TOwnRowDrawing::~TOwnRowDrawing() {
  if (FPainter && !FLook.expired()) --FPainter->FOwnRowDrawing;
}

TKxInspectorPainter::TPaintLife::TPaintLife(const TKxInspectorPainter* P)
    : FLook(P->FAlive),
      FInspector(P->FInspector ? P->FInspector->GetAliveToken() : std::weak_ptr<void>()),
      FHadInspector(P->FInspector != nullptr),
      FOwnCanvas(P->FInspector && P->FCanvas == P->FInspector->Canvas()) {}

namespace {

// Hears every drawing call on a canvas while it stands (Heard runs before
// the handler that stood there, which still hears it) and puts that handler
// back at its end, after Ended, unless something else was put in meanwhile.
// A look freed meanwhile (by a handler) is not told; a canvas freed with
// its inspector is not touched.
template <class THeard, class TEnded>
class TCanvasDrawWatch {
 public:
  TCanvasDrawWatch(TCanvas* C, const TKxInspectorPainter::TPaintLife& Life, THeard Heard, TEnded Ended)
      : FCanvas(C),
        FLife(Life),
        FChained(C->OnChanging),
        // A handler that freed the look may still draw on the canvas: the
        // watch asks the look's token (a copy: the watch may be chained on
        // by another) before telling it.
        FWatch([Heard, Life, Chained = FChained](TObject* Sender) {
          if (!Life.Gone()) Heard();
          if (Chained) Chained(Sender);
        }),
        FEnded(Ended) {
    C->OnChanging = FWatch;
  }
  ~TCanvasDrawWatch() {
    if (!FLife.Gone()) FEnded();
    if (!FLife.CanvasGone() && FCanvas->OnChanging == FWatch) FCanvas->OnChanging = FChained;
  }
  TCanvasDrawWatch(const TCanvasDrawWatch&) = delete;
  TCanvasDrawWatch& operator=(const TCanvasDrawWatch&) = delete;

 private:
  TCanvas* FCanvas;
  const TKxInspectorPainter::TPaintLife& FLife;
  const TNotifyEvent FChained;
  const TNotifyEvent FWatch;
  TEnded FEnded;
};

}  // namespace

void TKxInspectorPainter::DrawNameOnFilledArea(const TRect& Area) {
  // Any drawing call on the canvas after the fill (an overriding DrawName
  // painting first) ends what the fill vouches for: the canvas tells each
  // call before it draws.
  TCanvas* C = FCanvas;
  const TPaintLife Life(this);
  const TCanvasDrawWatch W(C, Life, [this] { FFilledName.Valid = false; }, [this] { FFilledName.Valid = false; });
  FFilledName = TFilledNameArea{true, C, Area, C->Brush()->GetColor()};
  FItem->DrawName(C);
}

void TKxInspectorPainter::HideEditor() {
  if (TKxCustomInspectorItem* S = FInspector ? FInspector->GetSelected() : nullptr) {
    S->SetRects(iprEditValue, TRect());
    S->DrawEditor(FCanvas);
  }
}

void TKxInspectorPainter::Paint() {
  // Each row starts from the canvas state the paint starts with and ends
  // with it put back: that state is saved once here, not once per row.
  // The slot is only dropped at the end: what the paint leaves on the
  // canvas (the band lines' pen) stays as it did before.
  const Integer State = SaveCanvasState(FCanvas);
  FRowStartState = State;
  const TPaintLife Life(this);
  struct TDrop {
    TKxInspectorPainter* P;
    Integer State;
    const TPaintLife& Life;
    ~TDrop() {
      if (!Life.Gone()) P->FRowStartState = -1;
      InspectorUnit().CanvasTop() = State - 1;
    }
  } Drop{this, State, Life};
  PaintRows();
}

void TKxInspectorPainter::PaintRows() {
  TKxCustomInspector* I = FInspector;
  TRect R = I->ViewRect();
  FCanvas->FillRect(R);
  // The rows drawn one under the other over the fill: a look may leave out
  // filling a text box again where its row drew nothing yet.
  const TBrush* Fill = FCanvas->Brush();
  FViewFill = TViewFill{!I->GetUseBands() && Fill->GetStyle() == bsSolid && !Fill->GetBitmap(), FCanvas, R,
                        Fill->GetColor(), FViewFill.Serial + 1};
  // A handler freeing this look or its inspector ends the rows at once.
  const TPaintLife Life(this);
  struct TEnd {
    TViewFill& F;
    const TPaintLife& Life;
    ~TEnd() {
      if (!Life.Gone()) F.Valid = false;
    }
  } End{FViewFill, Life};
  Integer Row = I->GetTopIndex();
  Integer Count = I->VisibleCount();
  Integer Sel = I->GetSelectedIndex();
  bool SelPainted = false;
  FRowFreed = false;
  // A row freed by a handler (the rows cleared), or none left at the next
  // place (rows collapsed above it), ends the rows; the next paint shows the
  // rows as they are now.
  const auto Stop = [&] {
    if (Life.Gone()) return true;
    if (FRowFreed) {
      FRowFreed = false;
      I->Invalidate();
      return true;
    }
    return I->GetActivePainter() != this || I->GetReleasing();
  };
  if (!I->GetUseBands()) {
    for (; R.Top < R.Bottom && Row < Count; ++Row) {
      if (Row == Sel) SelPainted = true;
      PaintItem(R, Row);
      if (Stop()) return;  // replaced, let go or its row freed
    }
  } else {
    const std::vector<Integer> Starts = I->GetBandStarts();
    auto Pos = std::upper_bound(Starts.begin(), Starts.end(), Row) - Starts.begin() - 1;
    R.Right = R.Left + I->GetBandWidth() - 4;
    while (Row < Count && I->ClientWidth() > R.Left) {
      ++Pos;
      Integer End = Pos < Integer(Starts.size()) ? Starts[size_t(Pos)] : Count;
      for (; R.Top < R.Bottom && Row < End; ++Row) {
        if (Row == Sel) SelPainted = true;
        PaintItem(R, Row);
        if (Stop()) return;  // replaced, let go or its row freed
      }
      Row = End;
      Integer X = R.Right + 4;
      R = I->GetClientRect();
      R.Left = X;
      R.Right = X + I->GetBandWidth() - 4;
      FCanvas->Pen()->SetColor(clBtnShadow);
      FCanvas->MoveTo(X - 3, R.Top);
      FCanvas->LineTo(X - 3, R.Bottom);
      FCanvas->MoveTo(X - 1, R.Top);
      FCanvas->LineTo(X - 1, R.Bottom);
      // The next band's rows start with the band lines' pen.
      if (FRowStartState >= 0 && FRowStartState == InspectorUnit().CanvasTop()) {
        InspectorUnit().CanvasTop() = FRowStartState - 1;
        FRowStartState = SaveCanvasState(FCanvas);
      }
    }
  }
  if (!SelPainted && Sel >= 0) HideEditor();
}

void TKxInspectorPainter::PaintItem(TRect& ARect, Integer AItemIndex) {
  // Within Paint the state to return to is saved already; the row's own
  // saves stack above it.
  const bool Shared = FRowStartState >= 0 && FRowStartState == InspectorUnit().CanvasTop();
  const Integer State = Shared ? FRowStartState : SaveCanvasState(FCanvas);
  const auto Restore = [&] {
    if (Shared)
      ApplyCanvasState(FCanvas, State);
    else
      RestoreCanvasState(FCanvas, State);
  };
  // Freed by a handler: the state slot is dropped without touching the
  // canvas (Paint drops the shared one).
  const TPaintLife Life(this);
  const auto Drop = [&] {
    if (!Shared) InspectorUnit().CanvasTop() = State - 1;
  };
  // A handler freeing the row (the rows cleared) ends it, and the paint:
  // the rows after it are gone too, or no longer where they were.
  std::weak_ptr<void> RowLife;
  const auto RowFreed = [&] {
    if (!FItem || !RowLife.expired()) return false;
    FItem = nullptr;
    FItemIndex = -1;
    FRowFreed = true;
    return true;
  };
  try {
    FItemRect = ARect;
    FItemIndex = AItemIndex;
    SetupItem();
    if (!FItem) {
      // No row at that place any more (the rows changed under the paint).
      FItemIndex = -1;
      FRowFreed = true;
      Restore();
      return;
    }
    RowLife = FItem->GetLife();
    DoPaint();
    if (Life.Gone()) {
      Drop();
      return;
    }
    if (RowFreed()) {
      Restore();
      return;
    }
    TeardownItem();
    ARect = FItemRect;
  } catch (...) {
    if (Life.Gone()) {
      Drop();
      throw;
    }
    RowFreed();
    FItem = nullptr;
    FItemIndex = -1;
    Restore();
    throw;
  }
  Restore();
}

void TKxInspectorPainter::PaintItem(TKxCustomInspectorItem* Item) {
  if (!FCanvas || !Item) return;
  // The row is drawn as a paint of the inspector: a look a handler replaces
  // meanwhile stays alive (and this row is drawn to its end) until the hold
  // ends, last of all.
  const TKxCustomInspector::TPaintHold Hold(FInspector);
  const TPaintLife Life(this);
  Integer State = SaveCanvasState(FCanvas);
  const std::weak_ptr<void> RowLife = Item->GetLife();
  try {
    FItemIndex = -1;
    FItem = Item;
    FItemRect = Item->GetRects(iprItem);
    SetupItem();
    DoPaint();
    if (Life.Gone()) {
      InspectorUnit().CanvasTop() = State - 1;
      return;
    }
    if (RowLife.expired()) {
      // Freed by a handler (the rows cleared): nothing of it is touched.
      FItem = nullptr;
      RestoreCanvasState(FCanvas, State);
      return;
    }
    TeardownItem();
  } catch (...) {
    if (Life.Gone()) {
      InspectorUnit().CanvasTop() = State - 1;
      throw;
    }
    FItem = nullptr;
    RestoreCanvasState(FCanvas, State);
    throw;
  }
  RestoreCanvasState(FCanvas, State);
}

void TKxInspectorPainter::SetupItem() {
  if (FItemIndex >= 0) FItem = FInspector->VisibleItems(FItemIndex);
  if (!FItem)
    FButtonImage = nullptr;
  else if (FItem->GetExpanded())
    FButtonImage = GetCollapseImage();
  else if (FItem->HasViewableItems())
    FButtonImage = GetExpandImage();
  else
    FButtonImage = nullptr;
  if (FItemIndex >= 0 && FItem) SetupRects();
}

void TKxInspectorPainter::SetupRects() {
  SetRects(iprItem, TRect(FItemRect.Left, FItemRect.Top, FItemRect.Right, FItemRect.Top + FItem->GetHeight() - 1));
}

void TKxInspectorPainter::TeardownItem() {
  FItemRect.Top = GetRects(iprItem).Bottom + 1;
  FItem = nullptr;
  FItemIndex = -1;
}

// ---------------------------------------------------------------------------
// Shared layout of the two looks
// ---------------------------------------------------------------------------
void TKxInspectorBorlandNETBasePainter::InitializeColors() {
  TKxInspectorPainter::InitializeColors();
  GetCategoryFont()->SetColor(clBtnText);
  GetNameFont()->SetColor(clWindowText);
  GetValueFont()->SetColor(clWindowText);
}

void TKxInspectorBorlandNETBasePainter::ApplyNameFont() {
  TKxInspectorPainter::ApplyNameFont();
  if (FItem && FItem->IsCategory()) FCanvas->Font()->SetStyle(FCanvas->Font()->GetStyle() + TFontStyles{fsBold});
}

void TKxInspectorBorlandNETBasePainter::ApplyValueFont() {
  TKxInspectorPainter::ApplyValueFont();
  if (FItem && FItem->IsCategory()) FCanvas->Font()->SetStyle(FCanvas->Font()->GetStyle() + TFontStyles{fsBold});
}

void TKxInspectorBorlandNETBasePainter::SetupRects() {
  TKxInspectorPainter::SetupRects();
  TRect R = GetRects(iprItem);
  const Integer L = FItemRect.Left;
  const Integer Level = FItem->GetLevel();
  const Integer H = FInspector->GetItemHeight();
  const Integer D = L + FInspector->GetDividerAbs();
  const Integer DW = DividerWidth();
  TRect Btn(L + Level * H, R.Top, L + (Level + 1) * H, R.Bottom);
  FButtonWidth = Btn.Width();
  if (!FItem->IsCategory()) {
    if (Btn.Left > D - 1) {
      Btn.Left = 0;
      Btn.Right = 0;
    } else if (Btn.Right > D - 1) {
      Btn.Right = D - 1;
    }
  }
  SetRects(iprButtonArea, Btn);
  TRect Name = R;
  Name.Left = L + (Level + 1) * H;
  if (FItem->IsCategory()) {
    SetRects(iprNameArea, Name);
    SetRects(iprValueArea, TRect());
  } else {
    if (Name.Left > D - 1)
      Name = TRect();
    else
      Name.Right = D - 1;
    SetRects(iprNameArea, Name);
    TRect Value = R;
    Value.Left = D + DW;
    SetRects(iprValueArea, Value);
  }
  CalcButtonBasedRects();
  CalcNameBasedRects();
  CalcValueBasedRects();
}

void TKxInspectorBorlandNETBasePainter::CalcButtonBasedRects() {
  TRect Area = GetRects(iprButtonArea);
  if (!FButtonImage || Area.Width() <= 0) {
    SetRects(iprBtnSrcRect, TRect());
    SetRects(iprBtnDstRect, TRect());
    return;
  }
  TRect S(0, 0, FButtonImage->GetWidth(), FButtonImage->GetHeight());
  TRect T(0, 0, FButtonWidth, Area.Height());
  const Integer H = FInspector->GetItemHeight();
  if (T.Right < S.Right) {
    S.Left = (S.Right - T.Right) / 2;
    S.Right = S.Left + T.Right;
  }
  if (T.Bottom < S.Bottom) {
    S.Top = (S.Bottom - T.Bottom) / 2;
    S.Bottom = S.Top + T.Bottom;
  }
  if (S.Width() < T.Width()) {
    T.Left = (T.Right - S.Width()) / 2;
    T.Right = T.Left + S.Width();
  }
  if (S.Height() < T.Height()) {
    // A tall row keeps the image beside its first line.
    T.Top = GetRects(iprItem).Height() + 1 >= 2 * H ? (H - S.Height()) / 2 : (T.Height() - S.Height()) / 2;
    T.Bottom = T.Top + S.Height();
  }
  T.Left += Area.Left;
  T.Right += Area.Left;
  T.Top += Area.Top;
  T.Bottom += Area.Top;
  IntersectRect(T, T, Area);
  SetRects(iprBtnSrcRect, S);
  SetRects(iprBtnDstRect, T);
}

namespace {
// The text box of one line, TextHeight high, inside Area.
TRect TextBox(Integer TextHeight, TRect Area, Integer ShiftLeft) {
  Integer H = std::max(1, TextHeight);
  TRect N = Area;
  N.Left += ShiftLeft;
  if (N.Height() / H >= 2) {
    N.Top += 1;
    N.Bottom -= 1;
  } else {
    Integer Off = (N.Height() - H) / 2;
    N.Top += Off;
    N.Bottom += Off;
  }
  TRect Out;
  IntersectRect(Out, N, Area);
  return Out;
}
}  // namespace

// The fonts are measured as the look would set them on the paint canvas,
// on the scratch canvas: the paint canvas needs no saving and restoring.
void TKxInspectorBorlandNETBasePainter::CalcNameBasedRects() {
  const Integer H = MeasureFont(&TKxInspectorPainter::ApplyNameFont, FCanvas->Font());
  SetRects(iprName, TextBox(H, GetRects(iprNameArea), FItem->GetLevel() == 0 ? 2 : 0));
}

void TKxInspectorBorlandNETBasePainter::CalcValueBasedRects() {
  const Integer H = MeasureFont(&TKxInspectorPainter::ApplyValueFont, FCanvas->Font());
  SetRects(iprValue, TextBox(H, GetRects(iprValueArea), 0));
  CalcEditBasedRects();
}

void TKxInspectorBorlandNETBasePainter::CalcEditBasedRects() {
  TInspectorItemFlags F = FItem->GetFlags();
  if (F.Contains(iifValueList) || F.Contains(iifEditButton)) {
    const Integer H = FInspector->GetItemHeight();
    TRect V = GetRects(iprValue);
    V.Right -= H;
    SetRects(iprEditValue, V);
    TRect B = GetRects(iprValueArea);
    B.Left = B.Right - H;
    SetRects(iprEditButton, B);
  } else {
    SetRects(iprEditValue, GetRects(iprValue));
    SetRects(iprEditButton, TRect());
  }
}

// ---------------------------------------------------------------------------
// Bevelled look
// ---------------------------------------------------------------------------
TKxInspectorBorlandPainter::TKxInspectorBorlandPainter(TComponent* AOwner)
    : TKxInspectorBorlandNETBasePainter(AOwner) {
  FInitializing = true;
  InitializeColors();
  FInitializing = false;
}

void TKxInspectorBorlandPainter::InitializeColors() {
  TKxInspectorBorlandNETBasePainter::InitializeColors();
  ResetColorsToDefaults({"DividerLightColor"});
  GetValueFont()->SetColor(clNavy);
}

void TKxInspectorBorlandPainter::SetDividerLightColor(TColor Value) {
  if (Value == FDividerLightColor) return;
  FDividerLightColor = Value;
  Repaint();
}

void TKxInspectorBorlandPainter::Setup(TCanvas* ACanvas) {
  TKxInspectorBorlandNETBasePainter::Setup(ACanvas);
  FCanvas->Brush()->SetColor(clBtnFace);
}

void TKxInspectorBorlandPainter::PaintDivider(Integer X, Integer YTop, Integer YBottom) {
  FCanvas->Pen()->SetColor(GetDividerColor());
  FCanvas->MoveTo(X, YTop);
  FCanvas->LineTo(X, YBottom);
  FCanvas->Pen()->SetColor(GetDividerLightColor());
  FCanvas->MoveTo(X + 1, YBottom);
  FCanvas->LineTo(X + 1, YTop);
}

namespace {
void DrawButtonImage(TCanvas* C, TKxInspectorPainter* P) {
  if (TBitmap* Img = P->GetButtonImage())
    C->CopyRect(P->GetRects(iprBtnDstRect), Img->Canvas(), P->GetRects(iprBtnSrcRect));
}
}  // namespace

void TKxInspectorBorlandPainter::PaintRowSeparator(Integer Left, Integer Right, Integer Y) {
  const Integer Width = Right - Left;
  if (Width <= 0) return;
  // A grey dot on every second pixel from Left; the pixels between keep
  // what lies under them (white is the bitmap's transparent colour).
  // Rows share their width: the bitmap is made again only when it changes.
  if (!FSeparatorDots || FSeparatorDots->Width() != Width) {
    auto Dots = std::make_unique<TBitmap>();
    Dots->SetSize(Width, 1);
    for (Integer X = 0; X < Width; ++X) Dots->Canvas()->SetPixel(X, 0, X % 2 ? clWhite : TColor(0x808080));
    Dots->SetTransparentColor(clWhite);
    Dots->SetTransparent(true);
    FSeparatorDots = std::move(Dots);
  }
  FCanvas->Draw(Left, Y, FSeparatorDots.get());
}

void TKxInspectorBorlandPainter::DrawDividersAhead() {
  FDividersAhead = TDividersAhead{FViewFill.Serial, FItemIndex, {}, {}, {}, FInspector->GetSelected()};
  // Only the look's own layout is known to put the rows where they are
  // foreseen here, and only a thin solid pen draws a long line as the
  // rows' short ones together.
  const TPen* Pen = FCanvas->Pen();
  if (ClassType() != TKxInspectorBorlandPainter::StaticClass() || Pen->GetWidth() != 1 ||
      Pen->GetStyle() != psSolid || Pen->GetMode() != pmCopy)
    return;
  // The rows as Paint lays them out: each as high as its item, the next
  // right under it.
  TKxCustomInspector* I = FInspector;
  const Integer Bottom = FViewFill.Rect.Bottom;
  const Integer Count = I->VisibleCount();
  const Integer D = FItemRect.Left + I->GetDividerAbs();
  TKxCustomInspectorItem* Sel = I->GetSelected();
  std::vector<std::pair<Integer, Integer>> Runs;  // dark line rows Top - 1 .. Bottom - 1
  Integer Top = FItemRect.Top;
  for (Integer Row = FItemIndex; Top < Bottom && Row < Count; ++Row) {
    TKxCustomInspectorItem* It = I->VisibleItems(Row);
    const Integer H = It->GetHeight();
    FDividersAhead.Tops.push_back(Top);
    FDividersAhead.Bottoms.push_back(Top + H - 1);
    FDividersAhead.Items.push_back(It);
    // The separators first, as each row draws its own before its divider.
    if (It != Sel) PaintRowSeparator(FItemRect.Left, FItemRect.Right, Top + H - 1);
    if (!It->IsCategory()) {
      if (!Runs.empty() && Runs.back().second == Top - 1)
        Runs.back().second = Top + H - 1;
      else
        Runs.emplace_back(Top - 1, Top + H - 1);
    }
    Top += H;
  }
  // A row's dark line runs from the line above it to its last but one, the
  // light one from its first line to its last (the separator's).
  FCanvas->Pen()->SetColor(GetDividerColor());
  for (const auto& [From, To] : Runs) {
    FCanvas->MoveTo(D, From);
    FCanvas->LineTo(D, To);
  }
  FCanvas->Pen()->SetColor(GetDividerLightColor());
  for (const auto& [From, To] : Runs) {
    FCanvas->MoveTo(D + 1, To);
    FCanvas->LineTo(D + 1, From);
  }
}

void TKxInspectorBorlandPainter::DoPaint() {
  TRect R = GetRects(iprItem);
  const Integer D = FItemRect.Left + FInspector->GetDividerAbs();
  TKxCustomInspectorItem* Sel = FInspector->GetSelected();
  const bool Selected = Sel == FItem;
  bool LinesDrawn = false, DividerDrawn = false;
  // A row of Paint, drawn while no row before it drew what the painter
  // cannot place. Only this look's own rows are known to draw nothing
  // before their lines and texts: a subclass may draw first (in its
  // DoPaint or SetupItem), and its rows fill their boxes as before.
  const bool InPaint = FViewFill.Valid && !FViewFill.Tainted && FViewFill.Canvas == FCanvas && FItemIndex >= 0 &&
                       ClassType() == TKxInspectorBorlandPainter::StaticClass();
  if (InPaint) {
    // The separators and dividers of all rows are drawn before the first
    // row's frame and texts, which lie over them.
    if (FDividersAhead.Serial != FViewFill.Serial) DrawDividersAhead();
    const Integer K = FItemIndex - FDividersAhead.First;
    const TDividersAhead& A = FDividersAhead;
    LinesDrawn = K >= 0 && K < Integer(A.Tops.size()) && A.Tops[size_t(K)] == R.Top &&
                 A.Items[size_t(K)] == FItem && A.Bottoms[size_t(K)] == R.Bottom && A.Selected == Sel;
    if (!LinesDrawn && !A.Tops.empty()) {
      // The rows are not where they were foreseen (a handler changed a
      // row's height, the rows or the selection): below this row's top the
      // view holds only the fill and the lines drawn ahead, which are wiped
      // so that the rest draws as when each row paints alone.
      const TColor Saved = FCanvas->Brush()->GetColor();
      const TBrushStyle Style = FCanvas->Brush()->GetStyle();
      FCanvas->Brush()->SetColor(FViewFill.Color);
      FCanvas->Brush()->SetStyle(bsSolid);
      const TRect& V = FViewFill.Rect;
      FCanvas->FillRect(TRect(V.Left, std::max(V.Top, R.Top), V.Right, V.Bottom));
      FCanvas->Brush()->SetStyle(Style);
      FCanvas->Brush()->SetColor(Saved);
      FViewFill.Tainted = true;
    }
    // The selected row's frame covers its own divider and the top of the
    // next row's: those two rows draw their dividers again.
    DividerDrawn = LinesDrawn && !Selected && !(FItemIndex > 0 && Sel && FInspector->VisibleItems(FItemIndex - 1) == Sel);
  }
  if (Selected) {
    R.Top -= 2;
    R.Bottom += 1;
    R.Right += 1;
    Frame3D(FCanvas, R, TColor(0x808080), TColor(0xFFFFFF), 1);
    Frame3D(FCanvas, R, TColor(0x808080), cl3DLight, 1);
  } else if (!LinesDrawn) {
    PaintRowSeparator(R.Left, R.Right, R.Bottom);
  }
  if (!FItem->IsCategory() && !DividerDrawn) {
    R = GetRects(iprItem);
    PaintDivider(D, R.Top - 1, R.Bottom);
  }
  // A row of Paint other than the selected one (whose frame reaches into
  // its boxes) has only the separator under it and the divider's columns
  // drawn over the view's fill so far: its texts need not fill their boxes
  // again. Any other drawing call of the row ends that. A drawing call that
  // is not the library's own (a handler's, an overriding item's) may reach
  // past the row: the rows after it then draw as when each paints alone.
  if (!InPaint || FFilledRow.Valid) {
    DrawItemTexts();
    return;
  }
  R = GetRects(iprItem);
  FFilledRow = Selected ? TFilledRow()
                        : TFilledRow{true, false, R,
                                     FItem->IsCategory() ? TRect() : TRect(D, R.Top - 1, D + 2, R.Bottom + 1)};
  const TPaintLife Life(this);
  const TCanvasDrawWatch W(
      FCanvas, Life,
      [this] {
        if (FFilledRow.Pending) {
          FFilledRow.Pending = false;
        } else {
          FFilledRow.Valid = false;
          if (FOwnRowDrawing == 0) FViewFill.Tainted = true;
        }
      },
      [this] { FFilledRow = TFilledRow(); });
  DrawItemTexts();
}

void TKxInspectorBorlandPainter::DrawItemTexts() {
  // A handler freeing this look or its inspector, or the row itself (the
  // rows cleared), ends the row here.
  const TPaintLife Life(this);
  const std::weak_ptr<void> RowLife = FItem->GetLife();
  const auto Gone = [&] { return Life.Gone() || RowLife.expired(); };
  ApplyNameFont();
  FItem->DrawName(FCanvas);
  if (Gone()) return;
  ApplyValueFont();
  if (OnSetItemColors) {
    OnSetItemColors(FItem, FCanvas);
    if (Gone()) return;
  }
  FItem->DrawValue(FCanvas);
  if (Gone()) return;
  TOwnRowDrawing Own(FItem);
  DrawButtonImage(FCanvas, this);
}

// ---------------------------------------------------------------------------
// Flat look
// ---------------------------------------------------------------------------
TKxInspectorDotNETPainter::TKxInspectorDotNETPainter(TComponent* AOwner)
    : TKxInspectorBorlandNETBasePainter(AOwner) {
  FHideSelectFont.reset(MakeFont());
  FInitializing = true;
  InitializeColors();
  FInitializing = false;
}

TKxInspectorDotNETPainter::~TKxInspectorDotNETPainter() = default;

void TKxInspectorDotNETPainter::InitializeColors() {
  TKxInspectorBorlandNETBasePainter::InitializeColors();
  ResetColorsToDefaults({"HideSelectColor"});
  FHideSelectFont->SetColor(clHighlightText);
  GetSelectedFont()->SetColor(clHighlightText);
}

void TKxInspectorDotNETPainter::SetHideSelectColor(TColor Value) {
  if (Value == FHideSelectColor) return;
  FHideSelectColor = Value;
  Repaint();
}

void TKxInspectorDotNETPainter::ApplyNameFont() {
  TKxInspectorBorlandNETBasePainter::ApplyNameFont();
  if (!FItem) return;
  if (FInspector && FInspector->GetSelected() == FItem && !FItem->GetIsCompoundColumn()) {
    bool F = FInspector->Focused();
    FCanvas->Brush()->SetColor(F ? GetSelectedColor() : GetHideSelectColor());
    TFontStyles Style = FCanvas->Font()->GetStyle();
    FCanvas->SetFont(F ? GetSelectedFont() : GetHideSelectFont());
    FCanvas->Font()->SetStyle(Style);
  } else {
    FCanvas->Brush()->SetColor(FItem->IsCategory() && FItem->GetLevel() == 0 ? GetCategoryColor()
                                                                              : GetBackgroundColor());
  }
}

void TKxInspectorDotNETPainter::PaintDivider(Integer X, Integer YTop, Integer YBottom) {
  FCanvas->Pen()->SetColor(GetDividerColor());
  FCanvas->MoveTo(X, YTop);
  FCanvas->LineTo(X, YBottom);
}

void TKxInspectorDotNETPainter::DoPaint() {
  const Integer B = FButtonWidth;
  const Integer L = FItemRect.Left;
  const Integer H = FInspector->GetItemHeight();
  const Integer D = L + FInspector->GetDividerAbs();
  const Integer Level = FItem->GetLevel();
  TRect R = GetRects(iprItem);
  TKxCustomInspectorItem* Base = FItem->GetBaseCategory();
  Integer State1 = SaveCanvasState(FCanvas);
  // The last row, or the last row of a category's block.
  Integer Row = FItemIndex >= 0 ? FItemIndex : FInspector->VisibleIndex(FItem);
  bool Last = Row == FInspector->VisibleCount() - 1;
  bool BlockEnd;
  if (Last) {
    BlockEnd = Base != nullptr;
  } else {
    TKxCustomInspectorItem* Next = FInspector->VisibleItems(Row + 1);
    BlockEnd = Base && (!Next || Next->GetBaseCategory() != Base);
  }
  TRect A;
  A.Left = L + Level * H + B;
  if (A.Left > D - 1) {
    A = TRect();
  } else {
    A.Right = std::min(A.Left + B, D - 1);
    A.Top = R.Top;
    A.Bottom = R.Bottom;
  }
  A.Right += 1;
  TRect G = R;
  G.Right = L + B;
  G.Bottom = R.Bottom + 1;
  if (Base) {
    FCanvas->Brush()->SetColor(GetCategoryColor());
    FCanvas->FillRect(G);
    ApplyCanvasState(FCanvas, State1);
  }
  if (!FItem->IsCategory()) PaintDivider(D, R.Top - 1, R.Bottom);
  if (FItem->IsCategory() && Level == 0) FCanvas->Brush()->SetColor(GetCategoryColor());
  if (FInspector->GetSelected() == FItem && !FItem->GetIsCompoundColumn() && (Level > 0 || !FItem->IsCategory()))
    FCanvas->Brush()->SetColor(FInspector->Focused() ? GetSelectedColor() : GetHideSelectColor());
  FCanvas->FillRect(A);
  ApplyNameFont();
  const TRect NameArea = GetRects(iprNameArea);
  FCanvas->FillRect(NameArea);
  // A handler freeing this look or its inspector, or the row itself (the
  // rows cleared), ends the row here.
  const TPaintLife Life(this);
  const std::weak_ptr<void> RowLife = FItem->GetLife();
  const auto Gone = [&] {
    if (!Life.Gone() && !RowLife.expired()) return false;
    InspectorUnit().CanvasTop() = State1 - 1;
    return true;
  };
  DrawNameOnFilledArea(NameArea);
  if (Gone()) return;
  ApplyCanvasState(FCanvas, State1);
  ApplyValueFont();
  if (OnSetItemColors) {
    OnSetItemColors(FItem, FCanvas);
    if (Gone()) return;
  }
  FItem->DrawValue(FCanvas);
  if (Gone()) return;
  RestoreCanvasState(FCanvas, State1);
  DrawButtonImage(FCanvas, this);
  Integer State2 = SaveCanvasState(FCanvas);
  FCanvas->Pen()->SetColor(BlockEnd || (FItem->IsCategory() && Level == 0) ? clBtnShadow : clBtnFace);
  Integer X = Last || BlockEnd ? R.Left : R.Left + B;
  FCanvas->MoveTo(R.Right, R.Bottom);
  FCanvas->LineTo(X - 1, R.Bottom);
  if (FItem != Base) {
    FCanvas->Pen()->SetColor(Base ? clBtnShadow : GetCategoryColor());
    FCanvas->MoveTo(L + B, R.Top);
    FCanvas->LineTo(L + B, R.Bottom + 1);
  }
  RestoreCanvasState(FCanvas, State2);
}

}  // namespace kx
