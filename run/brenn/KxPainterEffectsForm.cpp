/*
 * Lets the user pick an effect from a tree, tune it with scroll bars and take over the result.
 * Each tree node carries an effect number as its image index. Selecting a node looks up the bar
 * range for that number and sets the main bar, whose change handler passes the number to RunEffect
 * of the draw control. RunEffect reads all the bars, applies the effect to a copy of the picture
 * and hands the result to Preview; the Use button of the preview form draws its image on the
 * control. The numbers tie the tree table, the range table and the switch in RunEffect together,
 * so the three must change as one.
 */
#include "KxPainterEffectsForm.h"

#include <cmath>
#include <memory>

#include "KxDrawImage.h"
#include "KxDrawImage.internal.h"
#include "KxPaintFX.h"
#include "vcl/Clipbrd.h"
#include "win/Windows.h"

namespace kx {

using namespace drawimage;

// VCL streaming leaves out a property that equals its declared default, so these defaults have to
// agree with the styles that the constructors set.
VCL_CLASS_EX(TPainterEffectsForm, TKxForm, &DefaultFactory<TPainterEffectsForm>, {
  Published<TPainterEffectsForm>(Rec)
      .Redeclare("BorderStyle").Default(bsToolWindow)
      .Redeclare("FormStyle").Default(fsStayOnTop);
})
VCL_CLASS_EX(TQuickPreviewForm, TKxForm, &DefaultFactory<TQuickPreviewForm>, {
  Published<TQuickPreviewForm>(Rec)
      .Redeclare("BorderStyle").Default(bsSizeToolWin)
      .Redeclare("FormStyle").Default(fsStayOnTop);
})

namespace {

// Indexed by effect number, in the order of the cases in RunEffect. Putting an effect in the
// middle shifts the numbers of all later ones here, in TreeEntries and in the switch.
const TKxEffectBarSetting BarSettings[KxEffectCount] = {
    {100, 0, 0},  {255, 0, 0},   {100, 0, 0},   {20, 0, 0},    {30, 0, 0},    {200, 0, 0},   {200, 0, 0},
    {20, 0, 0},   {15, 3, 5},    {30, 2, 15},   {50, 1, 10},   {100, 55, 60}, {200, 1, 15},  {200, 1, 15},
    {10, 1, 1},   {360, 0, 0},   {10, 1, 1},    {400, 1, 1},   {400, 1, 1},   {400, 1, 1},   {400, 1, 1},
    {400, 1, 1},  {400, 1, 1},   {400, 1, 1},   {400, 1, 1},   {100, 0, 0},   {255, 0, 128}, {255, 0, 128},
    {255, 0, 128}, {255, 0, 128}, {255, 0, 128}, {255, 0, 128}, {255, 0, 0},  {255, 0, 0},   {255, 0, 0},
    {255, 0, 0},  {255, 0, 0},   {255, 0, 0},   {255, 0, 0},   {255, 0, 0},   {255, 0, 0},   {100, 0, 0},
    {100, 1, 1},  {100, 0, 0},   {100, 0, 0},   {127, 5, 19},  {100, 3, 3},   {100, 3, 3},   {100, 3, 3},
    {100, 3, 3},  {100, 3, 3},   {100, 1, 1},   {100, 0, 0},   {255, 0, 1},   {255, 1, 1}};

// The tree: text, effect number (-1 for a group), level.
struct TTreeEntry {
  const char* Text;
  Integer Index;
  bool Child;
};
// The order counts: a child entry is hung under the nearest entry before it that is not a child.
const TTreeEntry TreeEntries[] = {
    {"Contrast", 0, false},     {"Saturation", 1, false}, {"Brightness", 2, false},  {"Blur", -1, false},
    {"Gaussian Blur", 3, true}, {"Split Blur", 4, true},  {"Noise", -1, false},      {"Color", 5, true},
    {"Mono", 6, true},          {"Smooth", 7, false},     {"Seamless", 8, false},    {"Mosaic", 9, false},
    {"Twist", 10, false},       {"Fisheye", 11, false},   {"Wave", -1, false},       {"Normal", 12, true},
    {"Extra", 13, true},        {"Inference", 14, true},  {"Rotate", 15, false},     {"Split Light", 16, false},
    {"Wings", -1, false},       {"Deep", 17, true},       {"Down", 18, true},        {"Up", 19, true},
    {"Fold", 20, true},         {"Touche", 21, true},     {"Flyer", 22, true},       {"Flipover", 23, true},
    {"Wavy", 24, true},         {"Emboss", 25, false},    {"Colors", -1, false},     {"Red", 26, true},
    {"Green", 27, true},        {"Blue", 28, true},       {"XRed", 29, true},        {"XGreen", 30, true},
    {"XBlue", 31, true},        {"Squeeze", -1, false},   {"Horizontal", 32, true},  {"Top", 33, true},
    {"Bottom", 34, true},       {"Diamond", 35, true},    {"Waste", 36, true},       {"Round", 37, true},
    {"Double Round", 38, true}, {"Split", -1, false},     {"Round", 39, true},       {"Waste", 40, true},
    {"Shear", 41, false},       {"Plasma", 42, false},    {"MandelBrot", 43, false}, {"Julia", 44, false},
    {"Triangles", 45, false},   {"Ripple", 0, false},     {"Tooth", 46, true},       {"Triangle", 47, true},
    {"Random", 48, true},       {"Texturize", 0, false},  {"Tile", 49, true},        {"Overlap", 50, true},
    {"Map", 51, false},         {"Blend", 52, false},     {"Solarize", 53, false},   {"Posterize", 54, false}};

// Owner frees the control, while Parent is the window it appears in; the bounds are relative to
// Parent.
template <class T>
T* Part(TComponent* Owner, TWinControl* Parent, const char* Name, Integer L, Integer T0, Integer W, Integer H) {
  T* C = new T(Owner);
  C->SetName(Name);
  C->SetParent(Parent);
  C->SetBounds(L, T0, W, H);
  return C;
}

// Each row y moves right by amount / 100 of its index and the row is
// squeezed back into the width.
void Shear(TBitmap* B, Integer Amount) {
  const Integer W = B->GetWidth(), H = B->GetHeight();
  // A second bitmap is needed because pixels move within their row, and writing in place would
  // overwrite some before they are read.
  std::unique_ptr<TBitmap> D(new TBitmap());
  D->SetSize(W, H);
  Make24(D.get());
  const double F = Amount / 100.0;
  for (Integer Y = 0; Y < H; ++Y) {
    const Byte* Src = Row24(B, Y);
    Byte* Dst = Row24(D.get(), Y);
    const Integer Bo = RoundEven(F * Y);
    for (Integer X = 0; X < W; ++X) {
      // For a 100 by 100 picture and Amount 50 the factor is 100 / 150. Row 0 fills columns 0 to
      // 66, and row 90, with Bo = 45, fills columns 30 to 96. Several source columns can share a
      // target, and the last one stays.
      const Integer TX = RoundEven(W / (F * H + W) * (Bo + X));
      // Rounding can reach W itself: W = 10, H = 1000 and Amount 100 give 9.98 for the last pixel,
      // which becomes 10.
      if (TX < 0 || TX >= W) continue;
      Dst[3 * TX] = Src[3 * X];
      Dst[3 * TX + 1] = Src[3 * X + 1];
      Dst[3 * TX + 2] = Src[3 * X + 2];
    }
  }
  B->Assign(D.get());
}

}  // namespace

// Index is not checked; it must lie between 0 and KxEffectCount - 1.
const TKxEffectBarSetting& EffectBarSetting(Integer Index) { return BarSettings[Index]; }

// Reports only children that the form does not own. The constructor builds its own parts each
// time, so streaming them as well would create them twice on loading.
void TPainterEffectsForm::GetChildren(TGetChildProc Proc, TComponent* Root) {
  TKxForm::GetChildren([&](TComponent* C) { if (C->Owner() != this) Proc(C); }, Root);
}

void TQuickPreviewForm::GetChildren(TGetChildProc Proc, TComponent* Root) {
  TKxForm::GetChildren([&](TComponent* C) { if (C->Owner() != this) Proc(C); }, Root);
}

// ---------------------------------------------------------------------------
// TPainterEffectsForm
// ---------------------------------------------------------------------------
TPainterEffectsForm::TPainterEffectsForm(TComponent* AOwner) : TKxForm(AOwner, 0) {
  SetName("PainterEffectsForm");
  SetCaption("Painter Effects");
  SetBorderStyle(bsToolWindow);
  SetFormStyle(fsStayOnTop);
  SetClientWidth(180);
  SetClientHeight(303);
  SetColor(clBtnFace);
  GetFont()->SetName("MS Sans Serif");
  GetFont()->SetHeight(-11);
  EffectsPanel = new TPanel(this);
  EffectsPanel->SetName("EffectsPanel");
  EffectsPanel->SetParent(this);
  EffectsPanel->SetAlign(alClient);
  EffectsPanel->SetCaption(String());
  ETree = Part<TTreeView>(this, EffectsPanel, "ETree", 13, 7, 131, 228);
  ETree->SetColor(clBlack);
  ETree->GetFont()->SetColor(clYellow);
  ETree->SetHideSelection(false);
  ETree->SetHotTrack(true);
  ETree->SetIndent(19);
  TTreeNode* Group = nullptr;
  for (const TTreeEntry& E : TreeEntries) {
    TTreeNode* N = E.Child ? ETree->Items()->AddChild(Group, E.Text) : ETree->Items()->Add(nullptr, E.Text);
    // The image index is the only place where a node keeps its effect number; the click and bar
    // handlers read it from there.
    N->SetImageIndex(E.Index);
    if (!E.Child) Group = N;
  }
  ETree->OnClick = [this](TObject* S) { ETreeClick(S); };
  // A selection made with the keys (or from code) sets up its effect as a
  // click does; a click's own selection is left to the click that follows.
  ETree->OnChange = [this](TObject* S, TTreeNode*) {
    // GetKeyState is negative while the key is down, so this passes only when the left button is
    // up. Without the test a mouse click would run the effect twice.
    if (GetKeyState(VK_LBUTTON) >= 0) ETreeClick(S);
  };
  EBar = Part<TScrollBar>(this, EffectsPanel, "EBar", 152, 7, 16, 176);
  EBar->SetKind(sbVertical);
  ExtraBar = Part<TScrollBar>(this, EffectsPanel, "ExtraBar", 13, 247, 118, 12);
  // The minimum of 1 matters: the marble effects take this bar as their scale and raise an error
  // on 0. The range is set before OnChange is attached, so no effect runs here.
  ExtraBar->SetParams(1, 1, 300);
  CXBar = Part<TScrollBar>(this, EffectsPanel, "CXBar", 13, 267, 118, 12);
  CYBar = Part<TScrollBar>(this, EffectsPanel, "CYBar", 13, 284, 118, 13);
  for (TScrollBar* B : {EBar, ExtraBar, CXBar, CYBar}) {
    B->SetPageSize(0);
    // All four bars share one handler, so moving any of them runs the selected effect again with
    // the values of all.
    B->OnChange = [this](TObject* S) { EBarChange(S); };
  }
  Label3 = Part<TLabel>(this, EffectsPanel, "Label3", 137, 247, 30, 13);
  Label3->SetCaption("turb");
  Label1 = Part<TLabel>(this, EffectsPanel, "Label1", 137, 267, 30, 13);
  Label1->SetCaption("rot cx");
  Label2 = Part<TLabel>(this, EffectsPanel, "Label2", 137, 284, 30, 13);
  Label2->SetCaption("rot cy");
}

// Text alone is not enough, because "Round" and "Waste" each occur under both Squeeze and Split;
// the effect number tells them apart. Returns null if no node matches both.
TTreeNode* TPainterEffectsForm::EffectNode(const String& Text, Integer Index) const {
  for (TTreeNode* N = ETree->Items()->GetFirstNode(); N; N = N->GetNext())
    if (N->GetText() == Text && N->GetImageIndex() == Index) return N;
  return nullptr;
}

void TPainterEffectsForm::Bar(Integer AMax, Integer AMin, Integer APosition) {
  // One call sets the range, so that a new maximum below the old minimum is
  // never refused; the effect runs once whether or not the position moved.
  const Integer Before = FChanges;
  EBar->SetParams(APosition, AMin, AMax);
  // FChanges is unchanged when the bar already stood at the new position and so sent no change
  // event, as when going from one effect that starts at 0 to another. The effect must still run,
  // because the selection is new.
  if (FChanges == Before) EBarChange(EBar);
}

// Entries with index -1 only group others and stop here. The same test keeps the read of
// BarSettings in range.
void TPainterEffectsForm::ETreeClick(TObject*) {
  TTreeNode* N = ETree->GetSelected();
  if (!N || N->GetImageIndex() < 0 || N->GetImageIndex() >= KxEffectCount) return;
  const TKxEffectBarSetting& S = BarSettings[N->GetImageIndex()];
  Bar(S.Max, S.Min, S.Position);
}

void TPainterEffectsForm::EBarChange(TObject*) {
  // Counted before the early return, because Bar compares the counter to learn whether this
  // handler ran, even if there was nothing to run.
  ++FChanges;
  TTreeNode* N = ETree->GetSelected();
  if (!N || !FDrawImage) return;
  // A bar can also be moved while a group node is selected; RunEffect turns down its -1.
  FDrawImage->RunEffect(N->GetImageIndex());
}

// ---------------------------------------------------------------------------
// TQuickPreviewForm
// ---------------------------------------------------------------------------
TQuickPreviewForm::TQuickPreviewForm(TComponent* AOwner) : TKxForm(AOwner, 0) {
  SetName("QuickPreviewForm");
  SetCaption("Painter Preview");
  SetBorderStyle(bsSizeToolWin);
  SetFormStyle(fsStayOnTop);
  SetClientWidth(304);
  SetClientHeight(320);
  ScrollBox1 = new TScrollBox(this);
  ScrollBox1->SetName("ScrollBox1");
  ScrollBox1->SetParent(this);
  ScrollBox1->SetAlign(alClient);
  PreviewImage = new TImage(this);
  PreviewImage->SetName("PreviewImage");
  PreviewImage->SetParent(ScrollBox1);
  PreviewImage->SetBounds(0, 0, 208, 208);
  // The image takes the size of its picture, so the bounds above are only a start and a larger
  // preview scrolls inside ScrollBox1.
  PreviewImage->SetAutoSize(true);
  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetAlign(alBottom);
  Panel1->SetHeight(22);
  Panel1->SetBevelOuter(bvNone);
  Panel1->SetCaption(String());
  BtnUse = new TSpeedButton(this);
  BtnUse->SetName("BtnUse");
  BtnUse->SetParent(Panel1);
  BtnUse->SetBounds(0, 0, 60, 22);
  BtnUse->SetFlat(true);
  BtnUse->SetCaption("Use");
  BtnUse->OnClick = [this](TObject* S) { BtnUseClick(S); };
}

// Draws the previewed result at the top left of the control's canvas. With no control, or no
// picture in the preview, nothing is drawn, but the form closes all the same.
void TQuickPreviewForm::BtnUseClick(TObject*) {
  if (FDrawImage) {
    TGraphic* G = PreviewImage->Picture()->GetGraphic();
    if (G && !G->Empty()) FDrawImage->DrawCanvas()->Draw(0, 0, G);
  }
  Close();
}

// ---------------------------------------------------------------------------
// The effects, run by the control on a copy of its picture
// ---------------------------------------------------------------------------
void TKxDrawImage::RunEffect(Integer Index) {
  // Each run starts again from the picture, so moving a bar replaces the last result instead of
  // adding to it. Effects either change Clip in place or write to D, and ToD records which of the
  // two goes to Preview.
  if (Index < 0 || Index >= KxEffectCount || !FEffectsForm) return;
  TPainterEffectsForm* F = FEffectsForm;
  const Integer E = F->EBar->GetPosition(), X = F->ExtraBar->GetPosition();
  const Integer CX = F->CXBar->GetPosition(), CY = F->CYBar->GetPosition();
  ClipAll();
  // Has to come before the switch: the code below walks rows three bytes per pixel, and
  // RippleTriangle and Plasma raise an error on any other format.
  Make24(FClip);
  TBitmap* Clip = FClip;
  std::unique_ptr<TBitmap> D(new TBitmap());
  D->SetSize(Clip->GetWidth(), Clip->GetHeight());
  Make24(D.get());
  // A plain pointer is needed because the marble functions take the destination by reference and
  // may replace it.
  TBitmap* DP = D.get();
  bool ToD = false;
  switch (Index) {
    case 0: TKxPaintFX::Contrast(Clip, E); break;
    case 1: TKxPaintFX::Saturation(Clip, E); break;
    case 2: TKxPaintFX::Lightness(Clip, E); break;
    case 3: TKxPaintFX::GaussianBlur(Clip, E); break;
    case 4: TKxPaintFX::SplitBlur(Clip, E); break;
    case 5: TKxPaintFX::AddColorNoise(Clip, E); break;
    case 6: TKxPaintFX::AddMonoNoise(Clip, E); break;
    case 7: TKxPaintFX::Smooth(Clip, E); break;
    case 8: TKxPaintFX::MakeSeamlessClip(Clip, E); break;
    case 9: TKxPaintFX::Mosaic(Clip, E); break;
    case 10: TKxPaintFX::Twist(Clip, DP, E); ToD = true; break;
    // The bar holds whole hundredths, so 60 stands for 0.6; Blend scales its bar the same way.
    case 11: TKxPaintFX::FishEye(Clip, DP, E / 100.0f); ToD = true; break;
    case 12: TKxPaintFX::Wave(Clip, E, 0, 0); break;
    case 13: TKxPaintFX::Wave(Clip, E, 0, 1); break;
    // Here the extra bar supplies the argument that the main bar supplies in the two cases above,
    // and the main bar moves to the next one.
    case 14: TKxPaintFX::Wave(Clip, X, E, 2); break;
    case 15: TKxPaintFX::SmoothRotate(Clip, DP, CX, CY, float(E)); ToD = true; break;
    // Sends every colour byte through the FSinPixs table E times, each pass working on the result
    // of the one before. E = 0 leaves the picture as it is.
    case 16:
      for (Integer Pass = 0; Pass < E; ++Pass)
        for (Integer Y = 0; Y < Clip->GetHeight(); ++Y) {
          Byte* Row = Row24(Clip, Y);
          for (Integer I = 0; I < 3 * Clip->GetWidth(); ++I) Row[I] = FSinPixs[Row[I]];
        }
      break;
    // For all eight marble effects the extra bar is the scale and the main bar the turbulence;
    // both must be other than 0.
    case 17: TKxPaintFX::Marble(Clip, DP, float(X), E); ToD = true; break;
    case 18: TKxPaintFX::Marble2(Clip, DP, float(X), E); ToD = true; break;
    case 19: TKxPaintFX::Marble3(Clip, DP, float(X), E); ToD = true; break;
    case 20: TKxPaintFX::Marble4(Clip, DP, float(X), E); ToD = true; break;
    case 21: TKxPaintFX::Marble5(Clip, DP, float(X), E); ToD = true; break;
    case 22: TKxPaintFX::Marble6(Clip, DP, float(X), E); ToD = true; break;
    case 23: TKxPaintFX::Marble7(Clip, DP, float(X), E); ToD = true; break;
    case 24: TKxPaintFX::Marble8(Clip, DP, float(X), E); ToD = true; break;
    case 25: TKxPaintFX::Emboss(Clip); break;
    case 26: TKxPaintFX::FilterRed(Clip, X, E); break;
    case 27: TKxPaintFX::FilterGreen(Clip, X, E); break;
    case 28: TKxPaintFX::FilterBlue(Clip, X, E); break;
    case 29: TKxPaintFX::FilterXRed(Clip, X, E); break;
    case 30: TKxPaintFX::FilterXGreen(Clip, X, E); break;
    case 31: TKxPaintFX::FilterXBlue(Clip, X, E); break;
    case 32: case 33: case 34: case 35: case 36: case 37: case 38:
      // Effects 32 to 38 stand for seven consecutive TLightBrush values from mbHor on, so 35 gives
      // mbHor + 3. The enum and the effect numbers have to keep the same order.
      TKxPaintFX::SqueezeHor(Clip, DP, E, TLightBrush(Integer(mbHor) + Index - 32));
      ToD = true;
      break;
    case 39: TKxPaintFX::SplitRound(Clip, DP, E, mbSplitRound); ToD = true; break;
    case 40: TKxPaintFX::SplitRound(Clip, DP, E, mbSplitWaste); ToD = true; break;
    case 41: Shear(Clip, E); break;
    case 42: {
      Integer Period = X;
      // Plasma would raise a smaller period to 10 itself; doing it here makes the bar show the
      // value in use. Setting the bar runs this method again from inside, but that run reads 10
      // and does not set the bar a second time.
      if (Period < 10) {
        F->ExtraBar->SetPosition(10);
        Period = 10;
      }
      std::unique_ptr<TBitmap> C1(new TBitmap()), C2(new TBitmap());
      // Both sources are copies of the same picture, so it is displaced by its own blue channel.
      C1->Assign(Clip);
      C2->Assign(Clip);
      Make24(C1.get());
      Make24(C2.get());
      // The bar's own change may have run the effect meanwhile; start again
      // from the picture.
      ClipAll();
      Clip = FClip;
      TKxPaintFX::Plasma(C1.get(), C2.get(), Clip, float(E), float(Period));
      break;
    }
    // The bars move the upper left corner while the lower right stays at (0.75, 1.5). E = 0 puts
    // the left edge at -2.25 and E = 100 at 0.55, so higher values zoom in towards that corner.
    case 43: TKxPaintFX::DrawMandelJulia(Clip, E * 0.028f - 2.25f, X * 0.009f - 1.5f, 0.75f, 1.5f, 16, true); break;
    case 44: TKxPaintFX::DrawMandelJulia(Clip, E * 0.028f - 2.25f, X * 0.009f - 1.5f, 0.75f, 1.5f, 16, false); break;
    case 45: TKxPaintFX::Triangles(Clip, E); break;
    case 46: TKxPaintFX::RippleTooth(Clip, E); break;
    case 47: TKxPaintFX::RippleTriangle(Clip, E); break;
    case 48: TKxPaintFX::RippleRandom(Clip, E); break;
    case 49: TKxPaintFX::TexturizeTile(Clip, E); break;
    case 50: TKxPaintFX::TexturizeOverlap(Clip, E); break;
    case 51: TKxPaintFX::HeightMap(Clip, E); break;
    case 52: {
      // With no bitmap on the clipboard, or one of another size, the method ends without calling
      // Preview; D frees itself.
      if (!Clipboard()->HasFormat(CF_BITMAP)) return;
      std::unique_ptr<TBitmap> CB(new TBitmap());
      CB->Assign(Clipboard());
      Make24(CB.get());
      if (CB->GetWidth() != Clip->GetWidth() || CB->GetHeight() != Clip->GetHeight()) return;
      TKxPaintFX::Blend(Clip, CB.get(), DP, E / 100.0f);
      ToD = true;
      break;
    }
    case 53: TKxPaintFX::Solarize(Clip, DP, E); ToD = true; break;
    case 54: TKxPaintFX::Posterize(Clip, DP, E); ToD = true; break;
  }
  // If the effect put another bitmap in DP, D takes it over and frees the one it held, so the
  // result lives until Preview has returned and is then freed.
  if (DP != D.get()) D.reset(DP);  // an operation that made its own destination
  Preview(ToD ? DP : Clip);
}

}  // namespace kx
