// The align routine, the font fixers and the transparent memo.
#include "KxcAlignFunction.h"

#include <vector>

#include "KxcUtils.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/Grids.h"

namespace kx {

// Lines up a window's child controls and supplies three components that adjust fonts or painting.
// AlignControlsInWindow measures the chosen controls first and then places them one axis at a
// time. The two font components start from their owner but walk differently: TKxcFixFont follows
// ownership through Components, TKxcSmallFontsDefense follows parentage through Controls. The memo
// composes its picture off screen, so that the parent shows through behind the text.
const String RsTKxcSmallFontsDefenseCannotBeUsedWi =
    "The small-fonts defense cannot be used with large fonts";

VCL_ENUM(TcrvSmallFontsDefenseOption, fdoExcludeGrids)
VCL_SET(TcrvSmallFontsDefenseOptions, TcrvSmallFontsDefenseOption)

// ---------------------------------------------------------------------------
// The align routine
// ---------------------------------------------------------------------------
namespace {
// Sorts by the key, exchanging neighbours that stand the wrong way round
// until a pass exchanges nothing: equal keys keep their order.
template <class Key>
void AlignBubbleSort(std::vector<TControl*>& L, Key K) {
  bool Swapped = true;
  while (Swapped) {
    Swapped = false;
    for (size_t I = 1; I < L.size(); ++I)
      if (K(L[I]) < K(L[I - 1])) {
        std::swap(L[I], L[I - 1]);
        Swapped = true;
      }
  }
}
}  // namespace

// An empty CheckProc accepts every child. The bounding box and size totals are taken before
// anything moves, and both axes use them.
void AlignControlsInWindow(TWinControl* Wnd, const TKxcAlignCheckProc& CheckProc, TcrvHComponentAlign HAlign,
                           TcrvVComponentAlign VAlign) {
  if (!Wnd) return;
  std::vector<TControl*> List;
  Int64 SumW = 0, SumH = 0;
  Integer L = 0, T = 0, R = 0, B = 0;
  for (Integer I = 0; I < Wnd->ControlCount(); ++I) {
    TControl* C = Wnd->Controls(I);
    if (CheckProc && !CheckProc(C)) continue;
    // The first accepted control seeds the box; starting from zeros would stretch it to the
    // window's origin.
    if (List.empty()) {
      L = C->Left();
      T = C->Top();
      R = C->Left() + C->Width();
      B = C->Top() + C->Height();
    } else {
      L = std::min(L, C->Left());
      T = std::min(T, C->Top());
      R = std::max(R, C->Left() + C->Width());
      B = std::max(B, C->Top() + C->Height());
    }
    SumW += C->Width();
    SumH += C->Height();
    List.push_back(C);
  }
  const Integer N = Integer(List.size());
  if (N == 0) return;
  // One axis: Pos/Size read and write a control's place on it.
  auto Arrange = [&](bool Horz, Integer Kind, Integer Lo, Integer Hi, Int64 Total, Integer ParentSize) {
    auto Pos = [Horz](TControl* C) { return Horz ? C->Left() : C->Top(); };
    auto Size = [Horz](TControl* C) { return Horz ? C->Width() : C->Height(); };
    auto Move = [Horz](TControl* C, Integer P) {
      if (Horz)
        C->SetLeft(P);
      else
        C->SetTop(P);
    };
    // Sorted anew for each axis, because kinds 4 and 6 place controls by the summed sizes of those
    // before them.
    AlignBubbleSort(List, Pos);
    Int64 Before = 0;
    for (Integer I = 0; I < N; ++I) {
      TControl* C = List[I];
      const Integer S = Size(C);
      switch (Kind) {
        case 1: Move(C, Lo); break;
        // Centres in the group's box: with Lo 10, Hi 110 and size 40 the control goes to 40.
        case 2: Move(C, Lo + (Hi - Lo - S) / 2); break;
        case 3: Move(C, Hi - S); break;
        // Equal gaps: three controls of size 20 in a box 0..100 leave 40 free, so each gap is 20
        // and the middle one lands at 40. Controls larger in total than the box give a negative
        // gap and overlap. Skipping the last one also avoids dividing by zero when N is 1.
        case 4:
          // The last control keeps its place; a single one stays too.
          if (I < N - 1)
            Move(C, Integer(Lo + Before + Int64((double(Hi - Lo) - double(Total)) / double(N - 1) * I)));
          break;
        // Centres each control in the parent's client area, regardless of the group's box.
        case 5: Move(C, (ParentSize - S) / 2); break;
        // Packs without gaps: sizes 30, 20 and 40 from Lo 10 start at 10, 40 and 60.
        case 6: Move(C, Integer(Lo + Before)); break;
        default: break;
      }
      Before += S;
    }
  };
  Arrange(true, HAlign, L, R, SumW, Wnd->ClientWidth());
  Arrange(false, VAlign, T, B, SumH, Wnd->ClientHeight());
}

// ---------------------------------------------------------------------------
// Font fixer
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxcFixFont, TKxComponent, &DefaultFactory<TKxcFixFont>, {
  using C = TKxcFixFont;
  Published<C>(Rec).Prop("Font", &C::GetFont, &C::SetFont);
})

TKxcFixFont::TKxcFixFont(TComponent* AOwner) : TKxComponent(AOwner), FFont(std::make_unique<TFont>()) {}
TKxcFixFont::~TKxcFixFont() = default;

// Copies into the component's own font, so the caller keeps V; null is ignored.
void TKxcFixFont::SetFont(TFont* V) {
  if (V) FFont->Assign(V);
}

// Sets the font on the control and on what it owns, recursing into owned windows. A child that is
// only parented here, with another owner, is not reached.
void TKxcFixFont::FixFont(TWinControl* Control) {
  if (!Control) return;
  Control->GetFont()->Assign(FFont.get());
  for (Integer I = 0; I < Control->ComponentCount(); ++I) {
    TComponent* C = Control->Components(I);
    if (auto* W = dynamic_cast<TWinControl*>(C))
      FixFont(W);
    else if (auto* Ctl = dynamic_cast<TControl*>(C))
      Ctl->GetFont()->Assign(FFont.get());
  }
}

// Applied after loading, when the Font property has been read from the form file; an owner that is
// no window is left alone.
void TKxcFixFont::Loaded() {
  TKxComponent::Loaded();
  if (auto* W = dynamic_cast<TWinControl*>(GetOwner())) FixFont(W);
}

// ---------------------------------------------------------------------------
// Small-fonts defense
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxcSmallFontsDefense, TKxComponent, &DefaultFactory<TKxcSmallFontsDefense>, {
  using C = TKxcSmallFontsDefense;
  Published<C>(Rec)
      .Prop("Options", &C::GetOptions, &C::SetOptions)
      .Type(TcrvSmallFontsDefenseOptionsTypeInfo())
      .Default(TcrvSmallFontsDefenseOptions{});
})

TKxcSmallFontsDefense::TKxcSmallFontsDefense(TComponent* AOwner) : TKxComponent(AOwner) {}

void TKxcSmallFontsDefense::SetOptions(TcrvSmallFontsDefenseOptions V) {
  FOptions = V;
  if (auto* F = dynamic_cast<TCustomForm*>(GetOwner())) UpdateFonts(F);
}

// The warning shows only in the designer; at run time with large fonts, UpdateFonts simply
// returns.
void TKxcSmallFontsDefense::Loaded() {
  TKxComponent::Loaded();
  if (auto* F = dynamic_cast<TForm*>(GetOwner())) F->Scaled = false;
  if (ComponentState().Contains(csDesigning) && !IsSmallFonts()) ShowMessage(RsTKxcSmallFontsDefenseCannotBeUsedWi);
}

namespace {
// Replaces only the face name, compared without regard to case; other fonts stay as they are.
void SmallFontsDefendFont(TFont* F) {
  if (F && SameText(F->GetName(), "MS Sans Serif")) F->SetName("Arial");
}
}  // namespace

void TKxcSmallFontsDefense::UpdateFonts(TWinControl* Control) {
  if (!Control || IsSmallFonts()) return;
  if (FOptions.Contains(fdoExcludeGrids) && dynamic_cast<TCustomGrid*>(Control)) return;
  SmallFontsDefendFont(Control->GetFont());
  for (Integer I = 0; I < Control->ControlCount(); ++I) {
    TControl* C = Control->Controls(I);
    SmallFontsDefendFont(C->GetFont());
    if (auto* W = dynamic_cast<TWinControl*>(C)) UpdateFonts(W);
  }
}

// ---------------------------------------------------------------------------
// Transparent memo
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxcTransparentMemo, TMemo, &DefaultFactory<TKxcTransparentMemo>, {})

void TKxcTransparentMemo::CreateParams(TCreateParams& Params) {
  TMemo::CreateParams(Params);
  // Added after the inherited call has filled Params. The style lets sibling windows beneath paint
  // first.
  Params.ExStyle |= WS_EX_TRANSPARENT;
}

// A result of 1 reports the background as erased, so no default fill happens; Paint supplies the
// whole picture.
void TKxcTransparentMemo::WMEraseBkgnd(TMessage& M) { M.Result = 1; }

void TKxcTransparentMemo::Paint() {
  TCanvas* C = Canvas();
  const HDC Target = C->GetHandle();
  const Integer W = ClientWidth(), H = ClientHeight();
  if (W <= 0 || H <= 0) return;
  TBitmap Back, Face;
  Back.SetSize(W, H);
  Face.SetSize(W, H);
  // The flat colour stays visible wherever the parent's image draws nothing.
  Back.Canvas()->Brush()->SetColor(Parent() ? Parent()->GetColor() : clBtnFace);
  Back.Canvas()->FillRect(TRect(0, 0, W, H));
  if (Parent()) GetParentImageRect(this, BoundsRect(), Back.Canvas()->GetHandle());
  // Redirects the memo's canvas so the inherited painting lands in Face. The old handle must
  // return on both paths, since Face is destroyed when this method ends.
  C->SetHandle(Face.Canvas()->GetHandle());
  try {
    TMemo::Paint();
  } catch (...) {
    C->SetHandle(Target);
    throw;
  }
  C->SetHandle(Target);
  // Pixels in the memo's own colour become see-through, so text of that same colour would vanish
  // too. ColorToRGB turns a system colour into the actual value found in the bitmap.
  Face.SetTransparentColor(ColorToRGB(GetColor()));
  Face.SetTransparent(true);
  Back.Canvas()->Draw(0, 0, &Face);
  C->Draw(0, 0, &Back);
}

}  // namespace kx
