// Styled hints.
#include "KxcHint.h"

#include <algorithm>
#include <vector>

#include "Classes.h"
#include "KxcUtils.h"

namespace kx {

// Draws application hints as bevelled boxes with a glyph and wrapped text, styled by a hint
// component. Installing a component at run time saves the application's hint handlers in it, puts
// its own in their place and sets it on top of a chain; uninstalling restores or hands on the
// saved pair. A hint window takes its component from a global when it is constructed, so that
// global must be set before a window is made. The window then measures, places and paints itself
// from that component's style, glyph and alignment.
const String RsEOnlyOneInstanceOfTKxcHint = "Only one instance of TKxcHint is allowed on an owner";

namespace {
// Read by the window constructor, which has no parameter for a source; ShowHintAt swaps it for a
// moment for the same reason.
TKxcHint* GHintSource = nullptr;

// The hint components installed at run time, oldest first; the last one is
// the style source and holds the application's hint handlers. Each keeps
// the handlers that were in place before it was installed.
std::vector<TKxcHint*>& HintInstalled() {
  // Allocated and never deleted, so the list is still there for components destroyed while the
  // program's static objects go down.
  static auto* V = new std::vector<TKxcHint*>;
  return *V;
}

// The built-in help glyph: a question mark in a blue disc.
void HintRegisterGlyph() {
  static bool Done = false;
  if (Done) return;
  Done = true;
  TBitmap B;
  B.SetPixelFormat(pf24bit);
  B.SetSize(14, 15);
  TCanvas* C = B.Canvas();
  // The disc ends at row 13 of 15, so the bottom-left pixel keeps this background colour; Paint
  // derives the glyph's transparent colour from that pixel.
  C->Brush()->SetColor(TColor(0x008080));
  C->FillRect(TRect(0, 0, 14, 15));
  C->Brush()->SetColor(TColor(0xC06020));
  C->Pen()->SetColor(TColor(0x803000));
  C->Ellipse(0, 0, 14, 14);
  C->Font()->SetColor(clWhite);
  C->Font()->SetStyle(TFontStyles{fsBold});
  C->Font()->SetHeight(-11);
  C->Brush()->SetStyle(bsClear);
  C->TextOut(4, 0, "?");
  TStringStream S;
  B.SaveToStream(&S);
  RegisterResourceData(RT_RCDATA, "KxcHintHELP", S.DataString());
}
}  // namespace

TKxcHint* TKxcHint::Current() { return GHintSource; }

// ---------------------------------------------------------------------------
// The hint window
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxcHintWindow, THintWindow, &DefaultFactory<TKxcHintWindow>, {})

TKxcHintWindow::TKxcHintWindow(TComponent* AOwner) : THintWindow(AOwner) {
  // Fixed for the window's life unless the component's destructor moves it: a component installed
  // later does not restyle a window that already exists.
  FHint = GHintSource;
  if (FHint) {
    FHint->FLastWindow = this;
    try {
      Canvas()->SetFont(FHint->GetStyle()->GetFont());
    } catch (Exception&) {
    }
  }
}

// The component holds plain pointers to its windows; clearing them here keeps it from using or
// deleting a window that is gone.
TKxcHintWindow::~TKxcHintWindow() {
  if (FHint && FHint->FLastWindow == this) FHint->FLastWindow = nullptr;
  if (FHint && FHint->FOwnWindow == this) FHint->FOwnWindow = nullptr;
}

void TKxcHintWindow::CreateParams(TCreateParams& Params) {
  THintWindow::CreateParams(Params);
  // Paint draws the edge itself from the style's bevels, so the system's border would come on top
  // of it.
  Params.Style &= ~WS_BORDER;
}

void TKxcHintWindow::WMActivate(TMessage& M) {
  THintWindow::Dispatch(M);
  // WA_INACTIVE is zero, so this runs on activation by mouse or otherwise. The base handler goes
  // first because the handle is gone afterwards.
  if (LoWord(M.WParam) != WA_INACTIVE && HandleAllocated()) ReleaseHandle();
}

// The style's font is selected before the base class measures the text. A text of 100 by 13 with a
// glyph of 14 by 15 and a spacing of 4 gives 118 by 15, and the bevels are added to that.
TRect TKxcHintWindow::CalcHintRect(Integer MaxWidth, const String& AHint, void* AData) {
  if (FHint) Canvas()->SetFont(FHint->GetStyle()->GetFont());
  TRect R = THintWindow::CalcHintRect(MaxWidth, AHint, AData);
  if (!FHint) return R;
  TBitmap* G = FHint->GetGlyph();
  if (G && !G->Empty() && G->Width() > 0) {
    R.Bottom = std::max(R.Bottom, R.Top + G->Height());
    R.Right += G->Width() + FHint->GetSpacing();
  }
  R.Bottom += FHint->GetStyle()->GetBevel()->BordersHeight();
  R.Right += FHint->GetStyle()->GetBevel()->BordersWidth();
  return R;
}

void TKxcHintWindow::ActivateHint(TRect Rect, const String& AHint) {
  SetTag(1);
  Rect.Right += 20;
  Rect.Bottom += 1;
  // Kept on the screen: never below or right of it, never above or left.
  const Integer SW = GetSystemMetrics(SM_CXSCREEN), SH = GetSystemMetrics(SM_CYSCREEN);
  // Right and bottom are settled first, left and top last, so a hint larger than the screen keeps
  // its upper left corner visible. On a screen 1920 wide, a box 2000 wide is first moved to -80
  // and then back to 0.
  if (Rect.Bottom > SH) OffsetRect(Rect, 0, SH - Rect.Bottom);
  if (Rect.Right > SW) OffsetRect(Rect, SW - Rect.Right, 0);
  if (Rect.Left < 0) OffsetRect(Rect, -Rect.Left, 0);
  if (Rect.Top < 0) OffsetRect(Rect, 0, -Rect.Top);
  SetText(AHint);
  SetBounds(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
  HWND H = GetHandle();
  // Shown without activation: the focus stays where it is, and WMActivate would drop the handle of
  // an activated window.
  vcl::SetWindowPos(H, HWND_TOPMOST, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), SWP_SHOWWINDOW | SWP_NOACTIVATE);
  SetVisible(true);
  Invalidate();
  // Paints at once instead of waiting for the message loop.
  Update();
}

void TKxcHintWindow::Paint() {
  TCanvas* C = Canvas();
  const HDC DC = C->GetHandle();
  TRect R = GetClientRect();
  R.Right -= 1;
  R.Bottom -= 1;
  C->Brush()->SetColor(clWhite);
  C->Pen()->SetColor(clBlack);
  // Without a component there is no style to draw from, so the text goes on a plain white box.
  if (!FHint) {
    C->FillRect(GetClientRect());
    C->TextOut(2, 2, GetText());
    return;
  }
  TKxcHintStyle* S = FHint->GetStyle();
  TKxcBevelOptions* B = S->GetBevel();
  TKxcGradient* Gr = S->GetGradient();
  R = DrawBoxEx(DC, R, B->GetSides(), B->GetInner(), B->GetOuter(), B->GetBold(), S->GetColor(), Gr->GetActive());
  if (Gr->GetActive()) {
    // R was made one pixel short at the right and bottom for the box; the gradient gets that pixel
    // back.
    TRect GR = R;
    GR.Right += 1;
    GR.Bottom += 1;
    GradientBox(DC, GR, Gr, psSolid, 1);
  }
  TRect TextR = R;
  TBitmap* G = FHint->GetGlyph();
  if (G && !G->Empty() && G->Width() > 0) {
    TKxc2DAlign* A = FHint->GetGlyphAlign();
    Integer Y = 0, X = 1;
    switch (A->GetVertical()) {
      case fvaTop: Y = 0; break;
      case fvaCenter: Y = (R.Height() - G->Height()) / 2; break;
      default: Y = R.Height() - G->Height(); break;
    }
    switch (A->GetHorizontal()) {
      case fhaLeft: X = 1; break;
      case fhaCenter: X = (R.Width() - G->Width()) / 2; break;
      default: X = R.Width() - G->Width() - 2; break;
    }
    TRect GR = R;
    CreateBitmapExt(DC, G, GR, X, Y, fwoNone, fdsDefault, true, kx::GetTransparentColor(G, ftcLeftBottomPixel), 0);
    // Only a glyph at the left or right takes room from the text; with a centred one the text
    // keeps the whole width.
    if (A->GetHorizontal() == fhaLeft) TextR.Left += G->Width() + FHint->GetSpacing();
    if (A->GetHorizontal() == fhaRight) TextR.Right -= G->Width() + FHint->GetSpacing();
  }
  C->Brush()->SetStyle(bsClear);
  C->SetFont(S->GetFont());
  InflateRect(TextR, -1, -1);
  const Cardinal Align = FHint->GetAlignment() == taRightJustify ? DT_RIGHT
                         : FHint->GetAlignment() == taCenter     ? DT_CENTER
                                                                 : DT_LEFT;
  String T = GetText();
  if (2 * C->TextHeight("Y") < ClientHeight()) {
    // Word-wrapped, centred as a block.
    TRect M = TextR;
    // DT_VCENTER works only with DT_SINGLELINE, so a wrapped block is measured first and moved
    // down by half the spare height: 26 in 60 starts 17 lower. Text taller than the room starts at
    // the top.
    TDeviceContext::FromHandle(DC)->DrawText(T, M, DT_WORDBREAK | DT_CALCRECT | Align);
    TRect D = TextR;
    D.Top += std::max(0, (TextR.Height() - M.Height()) / 2);
    TDeviceContext::FromHandle(DC)->DrawText(T, D, DT_WORDBREAK | Align);
  } else {
    TDeviceContext::FromHandle(DC)->DrawText(T, TextR, DT_SINGLELINE | DT_VCENTER | Align);
  }
}

// ---------------------------------------------------------------------------
// The hint component
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxcHint, TKxComponent, &DefaultFactory<TKxcHint>, {
  using C = TKxcHint;
  Published<C>(Rec)
      .Prop("Active", &C::GetActive, &C::SetActive).Default(0)
      // False in the designer, where nothing is installed, is not written:
      // read at run time the installation's True stands. A False chosen at
      // run time is written and read back.
      .Prop("ShowHint", &C::GetShowHint, &C::SetShowHint).Stored(&C::IsShowHintStored)
      .Prop("Glyph", &C::GetGlyph, &C::SetGlyph).Stored(&C::IsGlyphStored)
      .Prop("Style", &C::GetStyle, &C::SetStyle)
      .Prop("Spacing", &C::GetSpacing, &C::SetSpacing).Default(0)
      .Prop("GlyphAlign", &C::GetGlyphAlign, &C::SetGlyphAlign)
      .Prop("Alignment", &C::GetAlignment, &C::SetAlignment).Default(taLeftJustify)
      .Prop("OnShowHint", &C::OnShowHint)
      .Prop("OnHint", &C::OnHint);
})

TKxcHint::TKxcHint(TComponent* AOwner)
    : TKxComponent(AOwner),
      FGlyph(std::make_unique<TBitmap>()),
      FStyle(std::make_unique<TKxcHintStyle>()),
      FGlyphAlign(std::make_unique<TKxc2DAlign>()) {
  // The base constructor has already entered this object in the owner's list, hence the test
  // against this. The check stands before InitHint because a throwing constructor runs no
  // destructor, and an installed component would stay in the chain.
  if (AOwner)
    for (Integer I = 0; I < AOwner->ComponentCount(); ++I) {
      TComponent* C = AOwner->Components(I);
      if (C != this && dynamic_cast<TKxcHint*>(C)) throw Exception(RsEOnlyOneInstanceOfTKxcHint);
    }
  FStyle->SetColor(clWindow);
  FStyle->GetBevel()->SetInner(bvRaised);
  FStyle->GetBevel()->SetOuter(bvLowered);
  FStyle->KeepStartValues();
  FStyle->GetBevel()->KeepStartValues();
  HintRegisterGlyph();
  FGlyph->LoadFromResourceName(0, "KxcHintHELP");
  if (!ComponentState().Contains(csDesigning)) {
    InitHint();
    // Switching hints off and on makes the application build its hint window anew, now of the
    // class and with the source that InitHint has just set.
    Application->SetShowHint(false);
    Application->SetShowHint(true);
  }
}

// The own window goes first, as its destructor still writes to this object. Uninstall comes before
// the last step, which needs the new value of GHintSource; when that is null the window paints
// plainly.
TKxcHint::~TKxcHint() {
  delete FOwnWindow;
  Uninstall();
  // The application's hint window stops taking its style from us.
  if (auto* W = dynamic_cast<TKxcHintWindow*>(Application->HintWindow()); W && W->FHint == this)
    W->FHint = GHintSource;
}

// With A, B and C installed in that order, removing B hands C the pair B had saved, which is A's,
// so C later restores A and not a dead B. Only the top component touches the application's
// handlers. A component that is not in the chain returns at once.
void TKxcHint::Uninstall() {
  auto& L = HintInstalled();
  auto It = std::find(L.begin(), L.end(), this);
  if (It == L.end()) return;
  if (It + 1 != L.end()) {
    // One installed later took our handlers for its own saved pair: it
    // gets the pair we found, and stays in charge.
    (*(It + 1))->FOldOnHint = FOldOnHint;
    (*(It + 1))->FOldOnShowHint = FOldOnShowHint;
    L.erase(It);
    return;
  }
  L.erase(It);
  Application->OnHint = FOldOnHint;
  Application->OnShowHint = FOldOnShowHint;
  GHintSource = L.empty() ? nullptr : L.back();
  if (!GHintSource) Application->HintWindowClass = THintWindow::StaticClass();
}

void TKxcHint::InitHint() {
  auto& L = HintInstalled();
  // A component already on top must not save again: it would store its own handlers as the old
  // ones, and Uninstall would put them back after its end.
  if (L.empty() || L.back() != this) {
    // Installed again while another one is on top: it leaves its place in
    // the chain first, then goes on top.
    if (std::find(L.begin(), L.end(), this) != L.end()) Uninstall();
    FOldOnHint = Application->OnHint;
    FOldOnShowHint = Application->OnShowHint;
    FSaved = true;
    L.push_back(this);
  }
  Application->OnHint = TNotifyEvent::Bind<&TKxcHint::NewHint>(this);
  Application->OnShowHint = TShowHintEvent::Bind<&TKxcHint::NewShowHint>(this);
  Application->HintWindowClass = TKxcHintWindow::StaticClass();
  GHintSource = this;
  FShowHint = true;
}

// The constructor has installed the component already; an Active one goes to the top of the chain
// again here and passes its ShowHint on to the application.
void TKxcHint::Loaded() {
  TKxComponent::Loaded();
  if (!ComponentState().Contains(csDesigning) && FActive) {
    // Installing turns ShowHint on; the value read from the file stands.
    const bool Stored = FShowHint;
    InitHint();
    FShowHint = Stored;
    Application->SetShowHint(false);
    Application->SetShowHint(FShowHint);
  }
  if (FGlyph->Empty()) {
    HintRegisterGlyph();
    FGlyph->LoadFromResourceName(0, "KxcHintHELP");
  }
}

void TKxcHint::Notification(TComponent* AComponent, TOperation Operation) {
  TKxComponent::Notification(AComponent, Operation);
  // Arrives through the FreeNotification asked for in NewShowHint, so LastHintControl does not
  // return a destroyed control.
  if (Operation == opRemove && AComponent == FHintControl) FHintControl = nullptr;
  if (Operation != opInsert || AComponent == this || !dynamic_cast<TKxcHint*>(AComponent)) return;
  if (AComponent->Owner() != GetOwner()) return;
  // Taken out of the owner before the throw, so the refused component does not stay in its list.
  if (TComponent* O = AComponent->Owner()) O->RemoveComponent(AComponent);
  throw Exception(RsEOnlyOneInstanceOfTKxcHint);
}

namespace {
bool HintSameBitmap(TBitmap* A, TBitmap* B) {
  // Sizes are compared first, so the loops read no pixel outside B.
  if (A->Width() != B->Width() || A->Height() != B->Height()) return false;
  for (Integer Y = 0; Y < A->Height(); ++Y)
    for (Integer X = 0; X < A->Width(); ++X)
      if (A->Canvas()->GetPixel(X, Y) != B->Canvas()->GetPixel(X, Y)) return false;
  return true;
}
}  // namespace

bool TKxcHint::IsShowHintStored() const {
  auto& L = HintInstalled();
  return FShowHint || std::find(L.begin(), L.end(), this) != L.end();
}

bool TKxcHint::IsGlyphStored() const {
  // An empty glyph is not written, so a cleared one comes back from the form file as the help
  // glyph.
  if (FGlyph->Empty()) return false;
  TBitmap Help;
  Help.LoadFromResourceName(0, "KxcHintHELP");
  return !HintSameBitmap(FGlyph.get(), &Help);
}

void TKxcHint::SetGlyph(TBitmap* V) {
  if (V)
    FGlyph->Assign(V);
  else
    FGlyph->Assign(nullptr);
}

// Handlers receive the component as the sender, not the object the application passed.
void TKxcHint::NewHint(TObject*) {
  if (OnHint) OnHint(this);
}

// The control is recorded before the user's handler runs, so that handler can already read
// LastHintControl. Text, permission and hint data go by reference, and its changes reach the
// application.
void TKxcHint::NewShowHint(String& HintStr, bool& CanShow, THintInfo& HintInfo) {
  FHintControl = HintInfo.HintControl;
  if (FHintControl) FHintControl->FreeNotification(this);
  if (OnShowHint) OnShowHint(HintStr, CanShow, HintInfo);
  // The application shows the hint in its one hint window, which is of the
  // class installed here: no second window is made for it.
}

void TKxcHint::ShowHintAt(Integer X, Integer Y, const String& Text) {
  if (!FOwnWindow) {
    // The window takes its source from the global, so this component stands in while it is made,
    // even when another one is on top; the chain itself is untouched.
    TKxcHint* Was = GHintSource;
    GHintSource = this;
    // Made without an owner: this component's destructor deletes it.
    FOwnWindow = new TKxcHintWindow(nullptr);
    GHintSource = Was;
  }
  // Measured as the application measures its hints, so that the glyph,
  // the bevels and every line have room.
  TRect R = FOwnWindow->CalcHintRect(GetSystemMetrics(SM_CXSCREEN) / 2, Text, nullptr);
  OffsetRect(R, X - R.Left, Y - R.Top);
  FOwnWindow->ActivateHint(R, Text);
}

}  // namespace kx
