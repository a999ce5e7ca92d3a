// The form caption painter.
#include "KxcCaption.h"

#include <vector>

#include "Classes.h"
#include "KxSysUtils.h"
#include "KxcUtils.h"
#include "gfx/Regions.h"

namespace kx {

// Paints a form's caption bar over the system's own by putting a window procedure in front of the
// form's that reaches this component through a stub. ParentWindowHookProc lets the previous
// procedure handle the painting messages first and then calls PaintCaption, so the custom drawing
// lands on top. Plain property setters paint through Changed, while the bevel objects go through
// Repaint and so through the hook. PaintCaption records FCloseRect, which the mouse messages later
// test. When the form's window is destroyed but the form lives on, a message posted to a helper
// window hooks the new one.
const String RsEOnlyOneInstanceOfTKxcCaption = "Only one instance of TKxcCaption is allowed on a form";

// A value equal to its Default is not written to the form file, so each Default must agree with
// the member's initial value in the header. Otherwise an omitted property loads with a different
// value.
VCL_CLASS_EX(TKxcCaption, TKxComponent, &DefaultFactory<TKxcCaption>, {
  using C = TKxcCaption;
  Published<C>(Rec)
      .Prop("ExcludeButtons", &C::GetExcludeButtons, &C::SetExcludeButtons).Default(1)
      .Prop("ExcludeIcon", &C::GetExcludeIcon, &C::SetExcludeIcon).Default(0)
      .Prop("CaptionColor", &C::GetCaptionColor, &C::SetCaptionColor).Type(TypeInfoColor()).Default(Int64(clBtnFace))
      .Prop("TextStyle", &C::GetTextStyle, &C::SetTextStyle).Default(fstRaised)
      .Prop("Font", &C::GetFont, &C::SetFont)
      .Prop("CaptBox", &C::GetCaptBox, &C::SetCaptBox)
      .Prop("TextBox", &C::GetTextBox, &C::SetTextBox)
      .Prop("IconBox", &C::GetIconBox, &C::SetIconBox)
      .Prop("Texture", &C::GetTexture, &C::SetTexture)
      .Prop("Image", &C::GetImage, &C::SetImage)
      .Prop("TextureTransparent", &C::GetTextureTransparent, &C::SetTextureTransparent).Default(0)
      .Prop("AutoTransparentColor", &C::GetAutoTransparentColor, &C::SetAutoTransparentColor)
      .Default(ftcLeftBottomPixel)
      .Prop("TransparentColor", &C::GetTransparentColor, &C::SetTransparentColor).Type(TypeInfoColor()).Default(0);
})

namespace {
constexpr UINT CaptionRehookMessage = WM_USER + 0x4B1;

bool CaptionLoading(const TComponent* C) {
  return C->ComponentState().Contains(csLoading) || C->ComponentState().Contains(csReading);
}

// The close button's picture: a cross on a raised face, its bottom-left
// pixel in the colour that stands for "no pixel".
std::unique_ptr<TBitmap> CaptionCloseGlyph() {
  auto B = std::make_unique<TBitmap>();
  B->SetPixelFormat(pf24bit);
  B->SetSize(14, 14);
  TCanvas* C = B->Canvas();
  C->Brush()->SetColor(clBtnFace);
  C->FillRect(TRect(0, 0, 14, 14));
  C->Pen()->SetColor(clBtnHighlight);
  C->MoveTo(0, 12);
  C->LineTo(0, 0);
  C->LineTo(13, 0);
  C->Pen()->SetColor(clBtnShadow);
  C->MoveTo(13, 0);
  C->LineTo(13, 13);
  C->LineTo(0, 13);
  C->Pen()->SetColor(clBlack);
  // The second pass lies one pixel further right, so each diagonal is two pixels wide: the strokes
  // start at (3, 3) and (4, 3), and at (10, 3) and (11, 3).
  for (Integer I = 0; I < 2; ++I) {
    C->MoveTo(3 + I, 3);
    C->LineTo(10 + I, 10);
    C->MoveTo(10 + I, 3);
    C->LineTo(3 + I, 10);
  }
  // This must come last, and in a colour the face, edges and cross do not use: PaintCaption reads
  // this pixel with ftcLeftBottomPixel and passes its colour on as the transparent one.
  C->SetPixel(0, 13, TColor(0x008080));
  return B;
}

// Works once per process, however many forms have a caption. It must run before the constructor's
// LoadFromResourceName, which looks the picture up under the same name.
void CaptionRegisterGlyph() {
  static bool Done = false;
  if (Done) return;
  Done = true;
  TStringStream S;
  CaptionCloseGlyph()->SaveToStream(&S);
  RegisterResourceData(RT_RCDATA, "KxcCaptionCLOSE", S.DataString());
}

}  // namespace

// The window procedure entry point calls the stub, which calls the
// component. A hook that cannot be taken off because another one was set on
// top later loses its component and passes every message on from then on;
// such stubs are kept for the life of the program.
struct TKxcCaption::THookStub {
  TKxcCaption* Owner = nullptr;
  WNDPROC Prev = nullptr;
  HWND Wnd = 0;
  // Handling WM_DESTROY can delete the stub while this call is still running, so nothing of the
  // stub may be used after the owner's procedure returns.
  void Proc(TMessage& M) {
    if (Owner)
      Owner->ParentWindowHookProc(M);
    else
      M.Result = CallWindowProc(Prev, Wnd, M.Msg, M.WParam, M.LParam);
  }
};

namespace {
// The vector is allocated with new and never deleted, so no static destructor frees stubs that a
// window may still call while the program ends.
std::vector<std::unique_ptr<TKxcCaption::THookStub>>& CaptionOrphans() {
  static auto* V = new std::vector<std::unique_ptr<TKxcCaption::THookStub>>;
  return *V;
}
}  // namespace

TKxcCaption::TKxcCaption(TComponent* AOwner)
    : TKxComponent(AOwner),
      FCaptBox(std::make_unique<TKxcBevelOptions>()),
      FTextBox(std::make_unique<TKxcBevelOptions>()),
      FIconBox(std::make_unique<TKxcBevelOptions>()),
      FFont(std::make_unique<TFont>()) {
  // The base constructor has already put this component in the owner's list, hence the test
  // against this. The check comes before the hook is set, so a refused second caption leaves the
  // form's window procedure alone.
  if (AOwner)
    for (Integer I = 0; I < AOwner->ComponentCount(); ++I) {
      TComponent* C = AOwner->Components(I);
      if (C != this && dynamic_cast<TKxcCaption*>(C)) throw Exception(RsEOnlyOneInstanceOfTKxcCaption);
    }
  FTextBox->SetInner(bvRaised);
  FTextBox->KeepStartValues();
  const TNotifyEvent Repaint = TNotifyEvent::Bind<&TKxcCaption::StyleChanged>(this);
  FCaptBox->OnChanged = Repaint;
  FTextBox->OnChanged = Repaint;
  FIconBox->OnChanged = Repaint;
  FForm = dynamic_cast<TCustomForm*>(AOwner);
  if (!FForm) return;
  CaptionRegisterGlyph();
  FCloseBitmap = std::make_unique<TBitmap>();
  FCloseBitmap->LoadFromResourceName(0, "KxcCaptionCLOSE");
  FCaptionHeight = GetSystemMetrics(SM_CYCAPTION);
  FFrameW = GetSystemMetrics(SM_CXFRAME);
  FFrameH = GetSystemMetrics(SM_CYFRAME);
  FSmallIconW = GetSystemMetrics(SM_CXSMICON);
  FSmallIconH = GetSystemMetrics(SM_CYSMICON);
  FIconW = GetSystemMetrics(SM_CXICON);
  FIconH = GetSystemMetrics(SM_CYICON);
  SetParentWindowHook();
}

TKxcCaption::~TKxcCaption() {
  FreeParentWindowHook();
  if (FRehookWnd) DeallocateHWnd(FRehookWnd);
}

// Handles the message posted from WM_DESTROY, when a form that changes its border may have its new
// window. HandleAllocated is asked because Handle would itself create a window. A set FStub means
// the hook is already in place.
void TKxcCaption::RehookProc(TMessage& M) {
  if (M.Msg != CaptionRehookMessage) {
    M.Result = DefWindowProc(FRehookWnd, M.Msg, M.WParam, M.LParam);
    return;
  }
  // A window destroyed for good (not made again) is not brought back.
  if (!FForm || FStub || !FForm->HandleAllocated() || FForm->ComponentState().Contains(csDestroying)) return;
  SetParentWindowHook();
  PaintCaption(false);
}

void TKxcCaption::SetParentWindowHook() {
  if (!FForm) return;
  HWND H = FForm->Handle();
  // Nothing to do when the hook is already on top. If another procedure was put over it, the old
  // stub is retired below and a new one goes on top, so a message still reaches the component
  // once.
  if (FInstance && WNDPROC(GetWindowLong(H, GWL_WNDPROC)) == FInstance) return;
  FreeParentWindowHook();
  FStub = new THookStub;
  FStub->Owner = this;
  FStub->Wnd = H;
  FInstance = KxMakeObjectInstance(TWndMethod::Bind<&THookStub::Proc>(FStub));
  FHookedWnd = H;
  FPrevProc = WNDPROC(SetWindowLong(H, GWL_WNDPROC, LONG_PTR(FInstance)));
  FStub->Prev = FPrevProc;
}

void TKxcCaption::FreeParentWindowHook() {
  if (!FStub) return;
  // Writing FPrevProc back while another procedure is on top would cut that one out of the chain,
  // so the hook is taken off only when the window still points at FInstance. In the other case
  // FInstance is not freed either, because the upper hook goes on calling it.
  if (IsWindow(FHookedWnd) && WNDPROC(GetWindowLong(FHookedWnd, GWL_WNDPROC)) != FInstance) {
    // Another hook sits on top and calls ours: it is left in place.
    FStub->Owner = nullptr;
    CaptionOrphans().emplace_back(FStub);
  } else {
    if (IsWindow(FHookedWnd)) SetWindowLong(FHookedWnd, GWL_WNDPROC, LONG_PTR(FPrevProc));
    KxFreeObjectInstance(FInstance);
    delete FStub;
  }
  FStub = nullptr;
  FInstance = nullptr;
  FPrevProc = nullptr;
  FHookedWnd = 0;
}

LRESULT TKxcCaption::CallPrevious(TMessage& M) {
  M.Result = CallWindowProc(FPrevProc, FHookedWnd, M.Msg, M.WParam, M.LParam);
  return M.Result;
}

void TKxcCaption::ParentWindowHookProc(TMessage& M) {
  TRect WR;
  if (GetWindowRect(FHookedWnd, WR)) FFormWidth = WR.Width();
  switch (M.Msg) {
    case WM_DESTROY: {
      // Both are copied because FreeParentWindowHook clears the fields, and the previous procedure
      // still has to receive WM_DESTROY.
      WNDPROC Prev = FPrevProc;
      HWND H = FHookedWnd;
      // The form lives on (its window is made again for a new border style
      // or new border icons): the new window is hooked once it exists.
      const bool Recreating = FForm && !FForm->ComponentState().Contains(csDestroying) &&
                              !ComponentState().Contains(csDestroying);
      FreeParentWindowHook();
      M.Result = CallWindowProc(Prev, H, M.Msg, M.WParam, M.LParam);
      if (Recreating) {
        // The new window does not exist yet, so the work is posted to a window of the component's
        // own. A message posted to the form's old window would be lost with it.
        if (!FRehookWnd) FRehookWnd = AllocateHWnd(TWndMethod::Bind<&TKxcCaption::RehookProc>(this));
        PostMessage(FRehookWnd, CaptionRehookMessage, 0, 0);
      }
      return;
    }
    case WM_SIZE: case WM_WININICHANGE: case WM_MOUSEACTIVATE: case WM_NCPAINT: case WM_NCACTIVATE:
    case WM_NCLBUTTONDBLCLK:
      CallPrevious(M);
      PaintCaption(false);
      return;
    case WM_NCHITTEST: {
      // Screen coordinates are signed: a monitor left of or above the
      // primary one gives negative values.
      const TPoint P(SmallInt(LoWord(DWORD(M.LParam))) - WR.Left, SmallInt(HiWord(DWORD(M.LParam))) - WR.Top);
      // HTCLIENT makes Windows report clicks here as WM_LBUTTONDOWN and WM_LBUTTONUP, handled
      // below, instead of as a caption drag. P and FCloseRect are both in window coordinates: with
      // the window's left at -1280 and a low word of 0xFB64, read as -1180, P.X is 100.
      if (!FCloseRect.IsEmpty() && FCloseRect.Contains(P)) {
        M.Result = HTCLIENT;
        return;
      }
      CallPrevious(M);
      if (M.Result >= HTLEFT && M.Result <= HTBOTTOMRIGHT) PaintCaption(true);
      return;
    }
    case WM_NCLBUTTONDOWN:
      CallPrevious(M);
      PaintCaption(true);
      return;
    case WM_LBUTTONDOWN: {
      // Only a press that starts on the own close button can close the form.
      TPoint C;
      GetCursorPos(C);
      FClosePressed = !FCloseRect.IsEmpty() && FCloseRect.Contains(TPoint(C.X - WR.Left, C.Y - WR.Top));
      CallPrevious(M);
      return;
    }
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
      FClosePressed = false;
      CallPrevious(M);
      return;
    case WM_LBUTTONUP: {
      // The previous procedure may destroy the form and this component with it. H and Pressed are
      // therefore locals, and no member is read once IsWindow has failed.
      HWND H = FHookedWnd;
      const bool Pressed = FClosePressed;
      FClosePressed = false;
      CallPrevious(M);
      if (!IsWindow(H) || !Pressed) return;
      TPoint C;
      GetCursorPos(C);
      GetWindowRect(H, WR);
      // The window rectangle is read again above because the previous procedure may have moved the
      // form. WM_CLOSE is posted, not sent, so the form closes only after this message has been
      // left.
      if (!FCloseRect.IsEmpty() && FCloseRect.Contains(TPoint(C.X - WR.Left, C.Y - WR.Top)))
        PostMessage(H, WM_CLOSE, 0, 0);
      return;
    }
    default: CallPrevious(M);
  }
}

Integer TKxcCaption::SystemButtonCount() const {
  if (!FForm) return 0;
  const TBorderIcons I = FForm->GetBorderIcons();
  if (!I.Contains(biSystemMenu)) return 0;
  const TFormBorderStyle S = FForm->GetBorderStyle();
  if (S == bsDialog || S == bsToolWindow || S == bsSizeToolWin) return 1;
  // Windows draws the minimize and maximize buttons as a pair and greys the missing one, so either
  // icon means three buttons together with the close button.
  if (I.Contains(biMinimize) || I.Contains(biMaximize)) return 3;
  if (I.Contains(biHelp)) return 2;
  return 1;
}

void TKxcCaption::PaintCaption(bool OuterOnly) {
  if (!FForm || !IsWindow(FHookedWnd) || CaptionLoading(this)) return;
  TRect WR;
  GetWindowRect(FHookedWnd, WR);
  const Integer Buttons = SystemButtonCount();
  if (Buttons == 0 && OuterOnly) return;
  HDC DC = GetWindowDC(FHookedWnd);
  if (!DC) return;
  // With frames of 4, a caption height of 19 and a window 300 wide, R is (3, 3, 296, 21). Each
  // later part is laid out in what the DrawBoxEx call before it returned.
  TRect R(FFrameW - 1, FFrameH - 1, WR.Width() - FFrameW, FFrameH + FCaptionHeight - 2);
  R = DrawBoxEx(DC, R, FCaptBox->GetSides(), FCaptBox->GetInner(), FCaptBox->GetOuter(), FCaptBox->GetBold(),
                FCaptionColor, true);
  if (OuterOnly) {
    ReleaseDC(FHookedWnd, DC);
    return;
  }
  TDeviceContext* D = TDeviceContext::FromHandle(DC);
  if (!FExcludeIcon && FForm->GetBorderIcons().Contains(biSystemMenu)) {
    TRect IB(R.Left, R.Top, R.Left + FSmallIconW + 3, R.Top + FSmallIconH);
    TRect In = DrawBoxEx(DC, IB, FIconBox->GetSides(), FIconBox->GetInner(), FIconBox->GetOuter(),
                         FIconBox->GetBold(), FCaptionColor, false);
    // The icon is first drawn at full size on the caption colour, because the blit copies every
    // pixel, and then stretched to a square as high as the icon box.
    TBitmap Icon;
    Icon.SetSize(FIconW, FIconH);
    Icon.Canvas()->Brush()->SetColor(FCaptionColor);
    Icon.Canvas()->FillRect(TRect(0, 0, FIconW, FIconH));
    TIcon* FI = FForm->Icon();
    if (FI && !FI->Empty()) {
      Icon.Canvas()->StretchDraw(TRect(0, 0, FIconW, FIconH), FI);
    } else {
      // The system's application picture: a small window.
      Icon.Canvas()->Brush()->SetColor(clWindow);
      Icon.Canvas()->Pen()->SetColor(clBlack);
      Icon.Canvas()->Rectangle(3, 6, FIconW - 3, FIconH - 5);
      Icon.Canvas()->Brush()->SetColor(clActiveCaption);
      Icon.Canvas()->FillRect(TRect(4, 7, FIconW - 4, 12));
    }
    const Integer S = std::max(0, In.Height());
    if (D && S > 0)
      D->StretchBlt(TRect(In.Left, In.Top, In.Left + S, In.Top + S),
                    TDeviceContext::FromHandle(Icon.Canvas()->GetHandle()), TRect(0, 0, FIconW, FIconH), SRCCOPY);
    R.Left += FSmallIconW + 4;
  }
  // Keeps the system buttons uncovered: with small icons 16 wide, three buttons take 3 * 17 + 4 =
  // 55 pixels and one takes 21. Without buttons nothing is cut off.
  R.Right -= Buttons * (FSmallIconW + 1) + (Buttons > 0 ? 4 : 0);
  R = DrawBoxEx(DC, R, FTextBox->GetSides(), FTextBox->GetInner(), FTextBox->GetOuter(), FTextBox->GetBold(),
                FCaptionColor, true);
  R.Right += 1;
  R.Bottom += 1;
  if (D) {
    TBrushData B;
    B.Color = ColorToRGB(FCaptionColor);
    D->FillRect(R, B);
  }
  R.Left += 2;
  TBitmap* Tex = EffectiveTexture();
  if (Tex && !Tex->Empty() && Tex->Width() > 0 && Tex->Height() > 0 && D) {
    TDeviceContext* T = TDeviceContext::FromHandle(Tex->Canvas()->GetHandle());
    // Tiling starts at R.Left - 2 to undo the text indent added above. The last column and row are
    // clipped: a texture 64 wide over a span of 150 gives pieces of 64, 64 and 22.
    for (Integer Y = R.Top; Y < R.Bottom; Y += Tex->Height())
      for (Integer X = R.Left - 2; X < R.Right; X += Tex->Width())
        D->BitBlt(X, Y, std::min(Tex->Width(), R.Right - X), std::min(Tex->Height(), R.Bottom - Y),
                  T, 0, 0, SRCCOPY);
  }
  // Cleared on each full paint, so the mouse messages find no button once the form has system
  // buttons or Tag is no longer 1.
  FCloseRect = TRect();
  if (Buttons == 0 && GetTag() == 1 && FCloseBitmap && !FCloseBitmap->Empty()) {
    // The glyph is drawn exactly where its hit rectangle lies.
    const Integer CW = FCloseBitmap->Width(), CH = FCloseBitmap->Height();
    const Integer Top = R.Top + std::max(0, (R.Height() - CH) / 2);
    // With R.Right at 200 and a glyph 14 wide, the button spans 184 to 198 and the text ends at
    // 182.
    FCloseRect = TRect(R.Right - CW - 2, Top, R.Right - 2, Top + CH);
    TRect G = FCloseRect;
    CreateBitmapExt(DC, FCloseBitmap.get(), G, 0, 0, fwoNone, fdsDefault, true,
                    kx::GetTransparentColor(FCloseBitmap.get(), ftcLeftBottomPixel), 0);
    R.Right = FCloseRect.Left - 2;
  }
  DrawTextInRect(DC, R, FForm->GetText(), FTextStyle, FFont.get(), DT_SINGLELINE | DT_VCENTER);
  ReleaseDC(FHookedWnd, DC);
}

void TKxcCaption::Repaint() {
  if (!FForm || !IsWindow(FHookedWnd)) return;
  HRGN Rgn = CreateRectRgn(0, 0, FFormWidth ? FFormWidth : FForm->Width(), FCaptionHeight);
  // SendMessage returns only after the hook has handled the message, so the region stays alive for
  // as long as it is needed and is deleted here by its maker.
  SendMessage(FHookedWnd, WM_NCPAINT, WPARAM(Rgn), 0);
  DeleteRgn(Rgn);
}

void TKxcCaption::StyleChanged(TObject*) { Repaint(); }

void TKxcCaption::Changed() {
  if (!CaptionLoading(this)) PaintCaption(false);
}

void TKxcCaption::Loaded() {
  TKxComponent::Loaded();
  // A texture of its own wins over an image set while loading, in whichever order the two
  // properties were read.
  if (FTexture && !FTexture->Empty()) FEffSource = tsOwn;
}

void TKxcCaption::Notification(TComponent* AComponent, TOperation Operation) {
  TKxComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FImage) {
    FImage = nullptr;
    FEffSource = FTexture && !FTexture->Empty() ? tsOwn : tsNone;
    return;
  }
  // Catches a caption inserted into the same owner after it was built. One still under
  // construction is no TKxcCaption to dynamic_cast while its base constructor runs, so the
  // constructor needs its own check. The newcomer is removed before the throw, so the owner does
  // not keep it.
  if (Operation != opInsert || AComponent == this || !dynamic_cast<TKxcCaption*>(AComponent)) return;
  if (AComponent->Owner() != GetOwner()) return;
  if (TComponent* O = AComponent->Owner()) O->RemoveComponent(AComponent);
  throw Exception(RsEOnlyOneInstanceOfTKxcCaption);
}

void TKxcCaption::SetExcludeButtons(bool V) {
  FExcludeButtons = V;
  Changed();
}
void TKxcCaption::SetExcludeIcon(bool V) {
  FExcludeIcon = V;
  Changed();
}
void TKxcCaption::SetCaptionColor(TColor V) {
  FCaptionColor = V;
  Changed();
}
void TKxcCaption::SetTextStyle(TcrvTextStyle V) {
  FTextStyle = V;
  Changed();
}
void TKxcCaption::SetFont(TFont* V) {
  if (!V) return;
  Repaint();
  FFont->Assign(V);
  Changed();
}
TBitmap* TKxcCaption::EffectiveTexture() const {
  // The image's picture is looked up each time: it may have been given a
  // new bitmap since (the old one is gone then).
  if (FEffSource == tsImage && FImage)
    if (auto* B = dynamic_cast<TBitmap*>(FImage->GetPicture()->GetGraphic())) return B;
  if (FEffSource == tsOwn) return FTexture.get();
  return nullptr;
}

TBitmap* TKxcCaption::GetTexture() const {
  // Merely reading the property creates an empty bitmap, so a non-null FTexture does not mean
  // there is a texture. That is why other methods also test Empty().
  if (!FTexture) FTexture = std::make_unique<TBitmap>();
  return FTexture.get();
}
void TKxcCaption::SetTexture(TBitmap* V) {
  // The copy is complete before FTexture is replaced, so V may be the component's own bitmap, and
  // an Assign that throws leaves the old texture in place.
  auto N = std::make_unique<TBitmap>();
  if (V) N->Assign(V);
  FTexture = std::move(N);
  if (V)
    FEffSource = tsOwn;
  else
    FEffSource = FImage ? tsImage : tsNone;
  Changed();
}
void TKxcCaption::SetImage(TImage* V) {
  FImage = V;
  // The image is not owned. This request brings the opRemove notice on which Notification clears
  // FImage, which would otherwise dangle.
  if (V) V->FreeNotification(this);
  TBitmap* B = V ? dynamic_cast<TBitmap*>(V->GetPicture()->GetGraphic()) : nullptr;
  if (B && !B->Empty())
    FEffSource = tsImage;
  else
    FEffSource = FTexture && !FTexture->Empty() ? tsOwn : tsNone;
  Changed();
}
void TKxcCaption::SetTextureTransparent(bool V) {
  if (V == FTextureTransparent) return;
  FTextureTransparent = V;
  Changed();
}
void TKxcCaption::SetAutoTransparentColor(TcrvAutoTransparentColor V) {
  FAutoTransparentColor = V;
  if (TBitmap* T = EffectiveTexture()) FTransparentColor = kx::GetTransparentColor(T, V);
  Changed();
}
void TKxcCaption::SetTransparentColor(TColor V) {
  if (V == FTransparentColor) return;
  FTransparentColor = V;
  Changed();
}

}  // namespace kx
