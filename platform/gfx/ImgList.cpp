// Image lists.
#include "ImgList.h"

#include <algorithm>

#include "Graphics.bitmap.h"
#include "Graphics.internal.h"

namespace vcl {

VCL_ENUM(TDrawingStyle, dsFocus, dsSelected, dsNormal, dsTransparent)
VCL_ENUM(TImageType, itImage, itMask)

VCL_CLASS(TCustomImageList, TComponent)
VCL_CLASS_EX(TImageList, TCustomImageList, &DefaultFactory<TImageList>, {
  Published<TImageList>(Rec)
      .Prop("AllocBy", &TImageList::AllocBy).Default(4)
      .Prop("BkColor", &TImageList::GetBkColor, &TImageList::SetBkColor).Type(TypeInfoColor()).Default(clNone)
      .Prop("BlendColor", &TImageList::GetBlendColor, &TImageList::SetBlendColor).Type(TypeInfoColor()).Default(clNone)
      .Prop("DrawingStyle", &TImageList::GetDrawingStyle, &TImageList::SetDrawingStyle).Default(dsNormal)
      .Prop("Height", &TImageList::GetHeight, &TImageList::SetHeight).Default(16)
      .Prop("ImageType", &TImageList::GetImageType, &TImageList::SetImageType).Default(itImage)
      .Prop("Masked", &TImageList::GetMasked, &TImageList::SetMasked).Default(1)
      .Prop("Width", &TImageList::GetWidth, &TImageList::SetWidth).Default(16)
      .Prop("OnChange", &TImageList::OnChange);
})

TCustomImageList::TCustomImageList(TComponent* AOwner) : TComponent(AOwner) {}

// Goes through the setters for their range check, so a bad size throws. The list is still empty,
// so clearing it notifies nobody.
TCustomImageList::TCustomImageList(Integer AWidth, Integer AHeight) : TComponent(nullptr) {
  SetWidth(AWidth);
  SetHeight(AHeight);
}

// Each call removes the link from FClients, which ends the loop, and clears its sender, so a link
// that outlives the list does not call back into it.
TCustomImageList::~TCustomImageList() {
  while (!FClients.empty()) UnRegisterChanges(FClients.back());
}

void TCustomImageList::RegisterChanges(TChangeLink* Value) {
  if (!Value) return;
  // A link belongs to one list at a time. Leaving the old list first keeps that list from calling
  // it or clearing its new sender later. Registering twice with the same list adds no second
  // entry.
  if (Value->GetSender() && Value->GetSender() != this) Value->GetSender()->UnRegisterChanges(Value);
  Value->SetSender(this);
  if (std::find(FClients.begin(), FClients.end(), Value) == FClients.end()) FClients.push_back(Value);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* Value) {
  auto It = std::find(FClients.begin(), FClients.end(), Value);
  // A link that is not registered here keeps its sender, which may be another list.
  if (It == FClients.end()) return;
  FClients.erase(It);
  Value->SetSender(nullptr);
}

void TCustomImageList::Change() {
  // Inside an update the change is only noted. EndUpdate then sends one notification, however many
  // changes were made.
  if (FUpdateCount > 0) {
    FChanged = true;
    return;
  }
  // A link's handler may unregister links (its own or others): each link
  // still registered when its turn comes is told once.
  const std::vector<TChangeLink*> Clients = FClients;
  for (TChangeLink* L : Clients)
    if (std::find(FClients.begin(), FClients.end(), L) != FClients.end()) L->Change();
  if (OnChange) OnChange(this);
}

TChangeLink::~TChangeLink() {
  // Leaves the list before the link goes away, since the list holds a bare pointer to it.
  if (FSender) FSender->UnRegisterChanges(this);
}

void TChangeLink::Change() {
  if (OnChange) OnChange(FSender);
}

void TCustomImageList::EndUpdate() {
  // Only the outermost EndUpdate notifies, and one without a matching start does nothing. The flag
  // is cleared before Change, so that a handler can start an update of its own.
  if (FUpdateCount > 0 && --FUpdateCount == 0 && FChanged) {
    FChanged = false;
    Change();
  }
}

void TCustomImageList::SetWidth(Integer V) {
  if (V == FWidth) return;
  if (V < 1 || V > 32767) throw EInvalidOperation("Invalid image size");
  FWidth = V;
  // Stored images are flat arrays laid out for the old width, so they cannot be kept. Setting the
  // same width returns earlier and keeps them.
  Clear();
}

void TCustomImageList::SetHeight(Integer V) {
  if (V == FHeight) return;
  if (V < 1 || V > 32767) throw EInvalidOperation("Invalid image size");
  FHeight = V;
  // As with the width, images of the old height are dropped, and an empty list sends no
  // notification.
  Clear();
}

void TCustomImageList::SetBkColor(TColor V) {
  if (V == FBkColor) return;
  // The stored pixels stay as they are, since Rendered applies the colour when an image is drawn.
  FBkColor = V;
  Change();
}

void TCustomImageList::SetBlendColor(TColor V) {
  if (V == FBlendColor) return;
  FBlendColor = V;
  Change();
}

void TCustomImageList::SetDrawingStyle(TDrawingStyle V) {
  if (V == FDrawingStyle) return;
  FDrawingStyle = V;
  Change();
}

void TCustomImageList::SetImageType(TImageType V) {
  if (V == FImageType) return;
  FImageType = V;
  Change();
}

void TCustomImageList::SetMasked(bool V) {
  if (V == FMasked) return;
  // Slice reads this while cutting, so images already in the list keep the transparency they were
  // given.
  FMasked = V;
  Change();
}

void TCustomImageList::CheckIndex(Integer Index) const {
  if (Index < 0 || Index >= Count()) throw EInvalidOperation("Invalid image list index " + std::to_string(Index));
}

// Cuts a bitmap into images lying side by side, each FWidth wide and taken from the top rows. With
// FWidth 16, a bitmap 50 wide gives 3 images and the last 2 columns are dropped; one 10 wide gives
// a single image with a transparent right side. The results have premultiplied alpha.
std::vector<TCustomImageList::TImage> TCustomImageList::Slice(TBitmap* Image, TBitmap* Mask, TColor MaskColor,
                                                             bool UseColor) const {
  std::vector<TImage> Out;
  if (!Image || Image->Empty()) return Out;
  TPixmap P = Image->Pixels();
  std::vector<uint32_t> Px(P.Bits, P.Bits + size_t(P.Width) * P.Height);
  TPixmap M = Mask && !Mask->Empty() ? Mask->Pixels() : TPixmap();
  bool Alpha = Image->GetPixelFormat() == pf32bit && Image->GetAlphaFormat() != afIgnored;
  // clDefault stands for the bitmap's own transparent colour. The top byte is masked off so that
  // only the colour is compared.
  uint32_t Key = UseColor ? ColorToPixel(MaskColor == clDefault ? Image->GetTransparentColor() : MaskColor) & 0xFFFFFF : 0;
  Integer N = std::max(1, P.Width / FWidth);
  for (Integer K = 0; K < N; ++K) {
    TImage Img(size_t(FWidth) * FHeight, 0);
    for (Integer Y = 0; Y < FHeight && Y < P.Height; ++Y)
      for (Integer X = 0; X < FWidth; ++X) {
        Integer SX = K * FWidth + X;
        if (SX >= P.Width) break;
        uint32_t C = Px[size_t(Y) * P.Width + SX];
        bool Clear = false;
        // With UseColor the key colour decides and the mask is not looked at. Otherwise white in
        // the mask means transparent, and pixels beyond the mask's edge stay visible.
        if (FMasked) {
          if (UseColor)
            Clear = (C & 0xFFFFFF) == Key;
          else if (M.Bits && SX < M.Width && Y < M.Height)
            Clear = (M.At(SX, Y) & 0xFFFFFF) == 0xFFFFFF;
        }
        if (Clear) continue;
        // Straight alpha is multiplied in here, and already premultiplied pixels pass unchanged. A
        // bitmap without alpha becomes opaque, as its top byte says nothing.
        if (Alpha && Image->GetAlphaFormat() == afDefined) {
          C = gfx::Premultiply(C);
        } else if (!Alpha) {
          C |= 0xFF000000u;
        }
        Img[size_t(Y) * FWidth + X] = C;
      }
    Out.push_back(std::move(Img));
  }
  return Out;
}

Integer TCustomImageList::Add(TBitmap* Image, TBitmap* Mask) {
  Integer First = Count();
  for (auto& I : Slice(Image, Mask, clNone, false)) FImages.push_back(std::move(I));
  // A wide bitmap may add several images, and the index of the first is returned: 4 images added
  // to a list of 3 give 3. A null or empty bitmap adds none and gives -1.
  if (Count() == First) return -1;
  Change();
  return First;
}

Integer TCustomImageList::AddMasked(TBitmap* Image, TColor MaskColor) {
  Integer First = Count();
  for (auto& I : Slice(Image, nullptr, MaskColor, true)) FImages.push_back(std::move(I));
  if (Count() == First) return -1;
  Change();
  return First;
}

namespace {
// An icon's pixels stretched to the list's size.
std::vector<uint32_t> IconPixels(TIcon* Icon, Integer W, Integer H) {
  // Starts out transparent, which is also the result for an icon without pixels. The stretch picks
  // the nearest source pixel: from 32 to 16 wide, column 5 takes column 10.
  std::vector<uint32_t> Out(size_t(W) * H, 0);
  TPixmap P = Icon ? Icon->Pixels() : TPixmap();
  if (!P.Bits) return Out;
  for (Integer Y = 0; Y < H; ++Y)
    for (Integer X = 0; X < W; ++X) Out[size_t(Y) * W + X] = P.At(X * P.Width / W, Y * P.Height / H);
  return Out;
}
}  // namespace

Integer TCustomImageList::AddIcon(TIcon* Image) {
  if (!Image || Image->Empty()) return -1;
  // An icon makes one image whatever its size, stretched rather than cut up.
  FImages.push_back(IconPixels(Image, FWidth, FHeight));
  Change();
  return Count() - 1;
}

void TCustomImageList::Insert(Integer Index, TBitmap* Image, TBitmap* Mask) {
  // Unlike CheckIndex, this allows Index == Count(), which appends.
  if (Index < 0 || Index > Count()) throw EInvalidOperation("Invalid image list index " + std::to_string(Index));
  auto New = Slice(Image, Mask, clNone, false);
  FImages.insert(FImages.begin() + Index, New.begin(), New.end());
  Change();
}

void TCustomImageList::InsertMasked(Integer Index, TBitmap* Image, TColor MaskColor) {
  if (Index < 0 || Index > Count()) throw EInvalidOperation("Invalid image list index " + std::to_string(Index));
  auto New = Slice(Image, nullptr, MaskColor, true);
  FImages.insert(FImages.begin() + Index, New.begin(), New.end());
  Change();
}

void TCustomImageList::Replace(Integer Index, TBitmap* Image, TBitmap* Mask) {
  CheckIndex(Index);
  auto New = Slice(Image, Mask, clNone, false);
  // Nothing to cut leaves the old image in place without a notification. Of a wide bitmap only the
  // first image is used.
  if (New.empty()) return;
  FImages[size_t(Index)] = std::move(New.front());
  Change();
}

void TCustomImageList::ReplaceMasked(Integer Index, TBitmap* NewImage, TColor MaskColor) {
  CheckIndex(Index);
  auto New = Slice(NewImage, nullptr, MaskColor, true);
  if (New.empty()) return;
  FImages[size_t(Index)] = std::move(New.front());
  Change();
}

void TCustomImageList::ReplaceIcon(Integer Index, TIcon* Image) {
  CheckIndex(Index);
  if (!Image || Image->Empty()) return;
  FImages[size_t(Index)] = IconPixels(Image, FWidth, FHeight);
  Change();
}

void TCustomImageList::Delete(Integer Index) {
  CheckIndex(Index);
  FImages.erase(FImages.begin() + Index);
  Change();
}

void TCustomImageList::Move(Integer CurIndex, Integer NewIndex) {
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  if (CurIndex == NewIndex) return;
  TImage I = std::move(FImages[size_t(CurIndex)]);
  FImages.erase(FImages.begin() + CurIndex);
  // NewIndex is the place after the removal: moving 0 to 2 in A B C D gives B C A D.
  FImages.insert(FImages.begin() + NewIndex, std::move(I));
  Change();
}

void TCustomImageList::Clear() {
  if (FImages.empty()) return;
  FImages.clear();
  Change();
}

// Works on a copy in a fixed order: a mask is returned at once, otherwise the background is
// filled, then the focus or selection blend or the disabled look is applied. The stored image is
// left unchanged.
TCustomImageList::TImage TCustomImageList::Rendered(const TImage& Img, TDrawingStyle Style, TImageType Type,
                                                   bool Enabled) const {
  TImage Out = Img;
  if (Type == itMask) {
    // Black where the image has any opacity and white where it is clear, the same convention Slice
    // reads.
    for (auto& P : Out) P = (P >> 24) ? 0xFF000000u : 0xFFFFFFFFu;
    return Out;
  }
  if (FBkColor != clNone && Style != dsTransparent) {
    uint32_t Bk = ColorToPixel(FBkColor);
    for (auto& P : Out) {
      uint32_t A = P >> 24, Rest = 255 - A, R = P;
      // The pixel is premultiplied, so only the background needs weighting by what the alpha
      // leaves over. A channel of 128 at alpha 128 over a background of 255 gives 128 + 127 = 255.
      // The minimum keeps rounding from spilling into the next channel.
      for (int Sh = 0; Sh < 24; Sh += 8)
        R = (R & ~(0xFFu << Sh)) | (std::min<uint32_t>(255, ((P >> Sh) & 0xFF) + (((Bk >> Sh) & 0xFF) * Rest + 127) / 255) << Sh);
      P = R | 0xFF000000u;
    }
  }
  if (Enabled && (Style == dsFocus || Style == dsSelected)) {
    TColor Blend = FBlendColor == clNone || FBlendColor == clDefault ? clHighlight : FBlendColor;
    uint32_t B = ColorToPixel(Blend);
    // Parts of 256: focus mixes in a quarter of the blend colour, selection a half.
    uint32_t Part = Style == dsFocus ? 64 : 128;
    for (auto& P : Out) {
      uint32_t A = P >> 24;
      if (!A) continue;
      uint32_t R = P & 0xFF000000u;
      for (int Sh = 0; Sh < 24; Sh += 8) {
        // The blend colour is multiplied by the pixel's alpha to match its premultiplied channels,
        // so soft edges keep their opacity. On an opaque pixel, 200 blended by half with 100 gives
        // 150.
        uint32_t C = (P >> Sh) & 0xFF, BC = (((B >> Sh) & 0xFF) * A + 127) / 255;
        R |= ((C * (256 - Part) + BC * Part) >> 8) << Sh;
      }
      P = R;
    }
  }
  if (!Enabled) {
    // The classic disabled look: the image's darker parts embossed in the 3D
    // colours, light parts left to the background.
    TImage Shape(Out.size(), 0);
    for (size_t I = 0; I < Out.size(); ++I) {
      uint32_t P = Out[I];
      uint32_t Luma = (299 * ((P >> 16) & 0xFF) + 587 * ((P >> 8) & 0xFF) + 114 * (P & 0xFF)) / 1000;
      // Marks pixels that are at least half opaque and not too light: mid-grey 128 counts, white
      // does not.
      Shape[I] = (P >> 24) >= 128 && Luma < 192;
    }
    uint32_t Hi = ColorToPixel(clBtnHighlight), Sh = ColorToPixel(clBtnShadow);
    std::fill(Out.begin(), Out.end(), 0);
    for (Integer Y = 0; Y < FHeight; ++Y)
      for (Integer X = 0; X < FWidth; ++X) {
        size_t I = size_t(Y) * FWidth + X;
        // Shape pixels take the shadow colour, and the highlight goes one pixel right and down of
        // them where no shape pixel lies. The tests on X and Y keep the lookup from wrapping into
        // the row above or leaving the array.
        if (Shape[I])
          Out[I] = Sh;
        else if (X > 0 && Y > 0 && Shape[I - FWidth - 1])
          Out[I] = Hi;
      }
  }
  return Out;
}

void TCustomImageList::Draw(TCanvas* Canvas, Integer X, Integer Y, Integer Index, bool Enabled) {
  Draw(Canvas, X, Y, Index, FDrawingStyle, FImageType, Enabled);
}

void TCustomImageList::Draw(TCanvas* Canvas, Integer X, Integer Y, Integer Index, TDrawingStyle ADrawingStyle,
                            TImageType AImageType, bool Enabled) {
  // A bad index draws nothing here, where the editing methods throw.
  if (!Canvas || Index < 0 || Index >= Count()) return;
  TIcon Icon;
  Icon.SetPixels(FWidth, FHeight, Rendered(FImages[size_t(Index)], ADrawingStyle, AImageType, Enabled));
  Canvas->Draw(X, Y, &Icon);
}

bool TCustomImageList::GetBitmap(Integer Index, TBitmap* Image) {
  if (!Image || Index < 0 || Index >= Count()) return false;
  Image->SetSize(FWidth, FHeight);
  // Drawn with the list's own style and image type, so the bitmap shows the image as Draw would on
  // a canvas.
  Draw(Image->Canvas(), 0, 0, Index);
  return true;
}

void TCustomImageList::GetIcon(Integer Index, TIcon* Image) {
  CheckIndex(Index);
  // Hands over the stored pixels without background, blend or mask. A bad index throws, unlike in
  // GetBitmap.
  if (Image) Image->SetPixels(FWidth, FHeight, FImages[size_t(Index)]);
}

}  // namespace vcl
