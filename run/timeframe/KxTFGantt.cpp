/*
 * Draws the frame of a gantt view: a header with one text line per scale and two scroll bars on
 * the right and bottom edges. Painting builds the whole picture in an off-screen bitmap
 * (background, header, then the client area hook) and copies it to the screen in one step, through
 * an image list when the view is disabled. The header height follows from the two scale fonts and
 * fixes where the vertical bar starts, so the bars are aligned again after loading, resizing or a
 * change of the visible set.
 */
#include "KxTFGantt.h"

#include "KxSysUtils.h"
#include "gfx/ImgList.h"

namespace kx {

VCL_ENUM(TKxTFGanttScale, ugsYear, ugsQuarter, ugsMonth, ugsWeek, ugsDay, ugsHour, ugsHalfHour,
         ugsQuarterHour, ugsMinute)

VCL_CLASS_EX(TKxTFGanttScaleFormat, TPersistent, nullptr, {
  using F = TKxTFGanttScaleFormat;
  Published<F>(Rec)
      .Prop("Format", &F::GetFormat, &F::SetFormat)
      .Prop("Font", &F::GetFont, &F::SetFont)
      // The view starts its two scales at different units: always written.
      .Prop("Scale", &F::GetScale, &F::SetScale).NoDefault()
      .Prop("Width", &F::GetWidth, &F::SetWidth).Default(0);
})

VCL_CLASS_EX(TKxTFGanttScrollBar, TKxTFDaysScrollBar, &DefaultFactory<TKxTFGanttScrollBar>, (void)0)

VCL_CLASS_EX(TKxTFGantt, TKxTFControl, &DefaultFactory<TKxTFGantt>, {
  using G = TKxTFGantt;
  Published<G>(Rec)
      .Prop("ScheduleManager", &G::GetScheduleManager, &G::SetScheduleManager)
      .Prop("MajorScale", &G::GetMajorScale, &G::SetMajorScale)
      .Prop("MinorScale", &G::GetMinorScale, &G::SetMinorScale)
      .Prop("VisibleScrollBars", &G::GetVisibleScrollBars, &G::SetVisibleScrollBars)
      .Default(TKxTFVisibleScrollBars{vsbHorz, vsbVert});
})

// ---------------------------------------------------------------------------
// Scale format
// ---------------------------------------------------------------------------
TKxTFGanttScaleFormat::TKxTFGanttScaleFormat() : FFont(std::make_unique<TFont>()) {}

TKxTFGanttScaleFormat::~TKxTFGanttScaleFormat() = default;

// The start format is left alone: it tells what this object's own owner began with and is no value
// to copy. The font is copied by content, so both objects keep a TFont of their own.
void TKxTFGanttScaleFormat::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TKxTFGanttScaleFormat*>(Source);
  if (!S) return TPersistent::Assign(Source);
  FScale = S->FScale;
  FFormat = S->FFormat;
  FWidth = S->FWidth;
  FFont->Assign(S->FFont.get());
}

// A major scale starts as "mmmm". Once emptied, it writes EmptyFormat as True, and reading that
// clears the "mmmm" the constructor has put back. A format that still has text, or one that had no
// start value, writes nothing here.
void TKxTFGanttScaleFormat::DefineProperties(TFiler* Filer) {
  TPersistent::DefineProperties(Filer);
  Filer->DefineProperty(
      "EmptyFormat",
      [this](TReader* R) {
        if (R->ReadBoolean()) FFormat.clear();
      },
      [](TWriter* W) { W->WriteBoolean(true); }, FFormat.empty() && !FStartFormat.empty());
}

// ---------------------------------------------------------------------------
// View
// ---------------------------------------------------------------------------
TKxTFGantt::TKxTFGantt(TComponent* AOwner)
    : TKxTFControl(AOwner),
      FMajorScale(std::make_unique<TKxTFGanttScaleFormat>()),
      FMinorScale(std::make_unique<TKxTFGanttScaleFormat>()),
      FGlyphs(std::make_unique<TBitmap>()),
      FBuffer(std::make_unique<TBitmap>()) {
  // The view owns the bars as components, which is why the destructor deletes neither.
  // AlignScrollBars does all the placing, so they carry no anchors.
  auto MakeBar = [this](TScrollBarKind Kind) {
    auto* B = new TKxTFGanttScrollBar(this);
    B->SetKind(Kind);
    B->SetTabStop(false);
    B->SetAnchors(TAnchors{});
    B->SetParent(this);
    return B;
  };
  FVScrollBar = MakeBar(sbVertical);
  FHScrollBar = MakeBar(sbHorizontal);
  FMajorScale->SetScale(ugsMonth);
  FMajorScale->StartWithFormat("mmmm");
  FMinorScale->SetScale(ugsDay);
  FMinorScale->StartWithFormat("dd");
  PrepareAllBitmaps();
}

TKxTFGantt::~TKxTFGantt() = default;

// Measures on the view's own canvas, so it also works outside painting, as AlignScrollBars needs.
// Text heights of 13 and 13 give 30.
Integer TKxTFGantt::CalcHeaderHeight() {
  TCanvas* C = Canvas();
  C->SetFont(FMajorScale->GetFont());
  const Integer A = CanvasMaxTextHeight(C);
  C->SetFont(FMinorScale->GetFont());
  const Integer B = CanvasMaxTextHeight(C);
  return A + B + 4;
}

void TKxTFGantt::DrawHeader(TCanvas* ACanvas) {
  DrawMajor(ACanvas);
  DrawMinor(ACanvas);
}

void TKxTFGantt::DrawMajor(TCanvas* ACanvas) {
  ACanvas->SetFont(FMajorScale->GetFont());
  const String& T = RsThisIsTheMajorScale;
  ACanvas->TextOut(GetWidth() / 2 - ACanvas->TextWidth(T) / 2, 2, T);
}

void TKxTFGantt::DrawMinor(TCanvas* ACanvas) {
  // With two lines of 13 the header is 30 high and Y is 17, two pixels below the major line, which
  // covers 2 to 15.
  const Integer Y = CalcHeaderHeight() / 2 + 2;
  ACanvas->SetFont(FMinorScale->GetFont());
  const String& T = RsThisIsTheMinorScale;
  ACanvas->TextOut(GetWidth() / 2 - ACanvas->TextWidth(T) / 2, Y, T);
}

void TKxTFGantt::SetVisibleScrollBars(TKxTFVisibleScrollBars Value) {
  if (Value == FVisibleScrollBars) return;
  // Stored before aligning, because AlignScrollBars reads the set to decide how far each bar
  // reaches.
  FVisibleScrollBars = Value;
  AlignScrollBars();
  FVScrollBar->SetVisible(Value.Contains(vsbVert));
  FHScrollBar->SetVisible(Value.Contains(vsbHorz));
}

// Each bar needs the other's position, so the vertical height is set again once the horizontal bar
// is placed. With a 200 by 100 client, a header of 30 and bars 16 thick, the vertical bar lies at
// (184, 30) and the horizontal at (0, 84). The vertical height ends as 54, or 70 when the
// horizontal bar is hidden.
void TKxTFGantt::AlignScrollBars() {
  TKxTFGanttScrollBar *V = FVScrollBar, *H = FHScrollBar;
  const Integer CW = ClientWidth(), CH = ClientHeight();
  V->SetBounds(CW - V->GetWidth(), CalcHeaderHeight(), V->GetWidth(), V->GetHeight());
  V->SetHeight(H->GetTop() - V->GetTop());
  H->SetBounds(0, CH - H->GetHeight(), V->GetLeft(), H->GetHeight());
  V->SetHeight(FVisibleScrollBars.Contains(vsbHorz) ? H->GetTop() - V->GetTop() : CH - V->GetTop());
  H->SetWidth(FVisibleScrollBars.Contains(vsbVert) ? V->GetLeft() - H->GetLeft() : CW - H->GetLeft());
}

TPoint TKxTFGantt::ClientCursorPos() { return ScreenToClient(Mouse->GetCursorPos()); }

void TKxTFGantt::DrawCustomGlyph(TBitmap* Bitmap, Integer Left, Integer Top, Integer Index,
                                 Integer Count) {
  // Zero glyphs count as one, which avoids a division by zero. For a bitmap 64 wide with four
  // glyphs, index 2 copies columns 32 to 48.
  if (Count == 0) Count = 1;
  const Integer W = Bitmap->Width() / Count, H = Bitmap->Height();
  Canvas()->CopyRect(TRect(Left, Top, Left + W, Top + H), Bitmap->Canvas(),
                     TRect(Index * W, 0, Index * W + W, H));
}

void TKxTFGantt::PrepareBitmaps(TBitmap* Bitmap, const String& ResName) {
  auto Temp = std::make_unique<TBitmap>();
  Temp->LoadFromResourceName(0, ResName);
  Bitmap->SetSize(Temp->Width(), Temp->Height());
  const TRect R(0, 0, Temp->Width(), Temp->Height());
  // Each copy replaces one colour of the source by the target's brush.
  struct Step {
    TColor From, To;
    bool ToBitmap;
  };
  // The steps alternate between the two bitmaps, each reading what the one before has written. The
  // last step must write to Bitmap, so a step added here has to keep both the alternation and that
  // ending.
  const Step Steps[] = {{TColor(0x00FFFF), clBtnHighlight, true},
                        {TColor(0xC0C0C0), clBtnFace, false},
                        {TColor(0x808080), clBtnShadow, true},
                        {TColor(0xFFFFFF), clWindow, false},
                        {TColor(0x0000FF), clWindowText, true}};
  for (const Step& S : Steps) {
    TBitmap* Dst = S.ToBitmap ? Bitmap : Temp.get();
    TBitmap* Src = S.ToBitmap ? Temp.get() : Bitmap;
    Dst->Canvas()->Brush()->SetColor(S.To);
    Dst->Canvas()->BrushCopy(R, Src, R, S.From);
  }
}

void TKxTFGantt::Loaded() {
  TKxTFControl::Loaded();
  AlignScrollBars();
}

void TKxTFGantt::Resize() {
  TKxTFControl::Resize();
  AlignScrollBars();
}

void TKxTFGantt::Paint() {
  TKxTFControl::Paint();
  const Integer W = ClientWidth(), H = ClientHeight();
  // A minimised or fully shrunk view has no pixels to buffer.
  if (W <= 0 || H <= 0) return;
  FBuffer->SetSize(W, H);
  TCanvas* C = FBuffer->Canvas();
  // The buffer's canvas lives on between paints, so a brush left behind by a drawing hook is reset
  // first.
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(GetColor());
  C->FillRect(TRect(0, 0, W, H));
  DrawHeader(C);
  DrawClientArea();
  if (GetEnabled()) {
    Canvas()->Draw(0, 0, FBuffer.get());
    return;
  }
  // The disabled look the system gives a picture.
  TCustomImageList Disabled(W, H);
  Disabled.Add(FBuffer.get(), nullptr);
  Disabled.Draw(Canvas(), 0, 0, 0, false);
}

void TKxTFGantt::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    // A result of 0 leaves the mouse to the form designer.
    case CM_DESIGNHITTEST: Message.Result = ValidMouseAtDesignTime() ? 1 : 0; return;
    case CM_FONTCHANGED:
      // The base class goes first, so the hook below runs with the new font in effect.
      TKxTFControl::WndProc(Message);
      AdjustComponentHeightBasedOnFontChange();
      return;
    case CM_SYSCOLORCHANGE:
      TKxTFControl::WndProc(Message);
      PrepareAllBitmaps();
      return;
    default: TKxTFControl::WndProc(Message);
  }
}

}  // namespace kx
