// TIcon: ICO and CUR files with several images (DIB or PNG entries).
#include "Graphics.bitmap.h"

namespace vcl {

using namespace gfx;

// Holds the images of an icon or cursor file as premultiplied pixels and shows one of them at a
// time. LoadFromStream decodes each entry but also keeps its raw bytes, then SelectImage picks the
// entry nearest the requested size. Size, pixels and drawing follow that current index, which is
// -1 while nothing is selected. SetPixels replaces the whole list with one image that has no raw
// bytes. SaveToStream writes raw bytes back where there are some and encodes the other images as
// 32-bit DIBs.
VCL_CLASS(TIcon, TGraphic)

namespace {

// Premultiplied pixels of an icon entry.
void EntryPixels(const uint8_t* Data, size_t Size, Integer& W, Integer& H, Integer& Bits, std::vector<uint32_t>& Out) {
  TImageData D;
  if (IsPng(Data, Size)) {
    DecodePng(Data, Size, D);
    Bits = 32;
    Out = std::move(D.Pixels);
    W = D.Width;
    H = D.Height;
    for (auto& P : Out) P = D.Alpha == afIgnored ? P | 0xFF000000u : Premultiply(P);
    return;
  }
  std::vector<uint8_t> AndMask;
  DecodeDib(Data, Size, size_t(-1), D, true, &AndMask);
  W = D.Width;
  H = D.Height;
  Bits = BitsPerPixel(D.Format);
  Out = std::move(D.Pixels);
  for (size_t I = 0; I < Out.size(); ++I) {
    uint32_t P = Out[I];
    // A DIB with defined alpha supplies its own. Otherwise the AND mask decides: a set entry gives
    // 0, a clear one 255, and without a mask the pixel is opaque.
    uint32_t A = D.Alpha == afDefined ? P >> 24 : (AndMask.empty() || !AndMask[I] ? 255 : 0);
    Out[I] = Premultiply((A << 24) | (P & 0xFFFFFF));
  }
}

// A 32-bit DIB with an AND mask from premultiplied pixels.
std::vector<uint8_t> EncodeEntry(Integer W, Integer H, const std::vector<uint32_t>& Px) {
  std::vector<uint8_t> B;
  Integer MaskStride = RowBytes(W, 1);
  PutU32(B, 40);
  PutU32(B, uint32_t(W));
  // The height field of an icon DIB counts the colour rows and the mask rows together, so a 32 by
  // 32 image states 64.
  PutU32(B, uint32_t(H * 2));
  PutU16(B, 1);
  PutU16(B, 32);
  PutU32(B, 0);
  PutU32(B, uint32_t(W * H * 4 + MaskStride * H));
  for (int I = 0; I < 4; ++I) PutU32(B, 0);
  // DIB rows are stored bottom up, so the last row goes first; the mask rows further down must
  // follow the same order.
  for (Integer Y = H - 1; Y >= 0; --Y)
    for (Integer X = 0; X < W; ++X) {
      uint32_t P = Px[size_t(Y) * W + X], A = P >> 24;
      // Undoes the premultiplication with rounding: channel 64 at alpha 128 gives (64 * 255 + 64)
      // / 128 = 128. The cap at 255 covers a channel larger than its alpha, and alpha 0 gives 0
      // instead of a division by zero.
      auto Un = [&](int Sh) { return uint8_t(A ? std::min<uint32_t>(255, (((P >> Sh) & 0xFF) * 255 + A / 2) / A) : 0); };
      B.insert(B.end(), {Un(0), Un(8), Un(16), uint8_t(A)});
    }
  for (Integer Y = H - 1; Y >= 0; --Y) {
    std::vector<uint8_t> Row(size_t(MaskStride), 0);
    for (Integer X = 0; X < W; ++X)
      if ((Px[size_t(Y) * W + X] >> 24) == 0) Row[X / 8] |= uint8_t(0x80 >> (X % 8));
    B.insert(B.end(), Row.begin(), Row.end());
  }
  return B;
}

}  // namespace

TIcon::TIcon() { SetTransparent(true); }

void TIcon::Assign(TPersistent* Source) {
  if (auto* I = dynamic_cast<TIcon*>(Source)) {
    if (I == this) return;
    FImages = I->FImages;
    FCurrent = I->FCurrent;
    FRequestedWidth = I->FRequestedWidth;
    FRequestedHeight = I->FRequestedHeight;
    FResourceType = I->FResourceType;
    Changed(this);
    return;
  }
  if (!Source) {
    FImages.clear();
    FCurrent = -1;
    Changed(this);
    return;
  }
  TGraphic::Assign(Source);
}

Integer TIcon::GetWidth() const { return FCurrent >= 0 ? FImages[size_t(FCurrent)].Width : 0; }
Integer TIcon::GetHeight() const { return FCurrent >= 0 ? FImages[size_t(FCurrent)].Height : 0; }

// Stores a wish rather than resizing anything: SelectImage compares it with the entries at the
// next load.
void TIcon::SetWidth(Integer V) {
  if (!GetEmpty()) throw EInvalidGraphicOperation("Cannot change the size of an icon");
  FRequestedWidth = V;
}

void TIcon::SetHeight(Integer V) {
  if (!GetEmpty()) throw EInvalidGraphicOperation("Cannot change the size of an icon");
  FRequestedHeight = V;
}

// Distance is the width difference plus the height difference. For a request of 32 by 32, square
// entries of 16 and 48 are both 32 away, so the higher bit count wins; on a full tie the earlier
// entry stays.
void TIcon::SelectImage() {
  FCurrent = -1;
  Integer BestD = 0, BestBits = 0;
  for (size_t I = 0; I < FImages.size(); ++I) {
    const TImage& M = FImages[I];
    Integer D = std::abs(M.Width - FRequestedWidth) + std::abs(M.Height - FRequestedHeight);
    if (FCurrent < 0 || D < BestD || (D == BestD && M.BitCount > BestBits)) {
      FCurrent = Integer(I);
      BestD = D;
      BestBits = M.BitCount;
    }
  }
}

// The result points into the current image's own storage, so it must not be used after FImages
// changes.
TPixmap TIcon::Pixels() const {
  if (FCurrent < 0) return TPixmap();
  const TImage& M = FImages[size_t(FCurrent)];
  return TPixmap{M.Pixels.data(), M.Width, M.Height, M.Width};
}

void TIcon::SetPixels(Integer W, Integer H, const std::vector<uint32_t>& Premultiplied) {
  CheckImageSize(W, H);
  if (Premultiplied.size() != size_t(W) * H) throw EInvalidGraphicOperation("Icon pixels do not match its size");
  TImage M;
  M.Width = W;
  M.Height = H;
  M.Pixels = Premultiplied;
  FImages = {std::move(M)};
  FCurrent = 0;
  FResourceType = 1;
  Changed(this);
}

void TIcon::LoadFromStream(TStream* Stream) {
  Int64 Start;
  std::vector<uint8_t> B = ReadRest(Stream, Start);
  TByteReader In(B.data(), B.size());
  uint16_t Type = In.U16(2), Count = In.U16(4);
  if (In.U16(0) != 0 || (Type != 1 && Type != 2) || Count == 0) Invalid("Icon image is not valid");
  In.Need(6, size_t(Count) * 16);
  std::vector<TImage> Images;
  size_t End = 6 + size_t(Count) * 16;
  for (uint16_t I = 0; I < Count; ++I) {
    size_t E = 6 + size_t(I) * 16;
    uint32_t Bytes = In.U32(E + 8), Offset = In.U32(E + 12);
    // Image data may not start inside the header or directory: with two entries, any offset below
    // 38 is refused.
    if (Offset < 6 + size_t(Count) * 16) Invalid("Icon image is not valid");
    In.Need(Offset, Bytes);
    TImage M;
    M.Raw.assign(B.begin() + Offset, B.begin() + Offset + Bytes);
    M.Entry.assign(B.begin() + E, B.begin() + E + 8);
    EntryPixels(M.Raw.data(), M.Raw.size(), M.Width, M.Height, M.BitCount, M.Pixels);
    // Entries may lie in any order, so the furthest end is tracked; the stream is later left just
    // behind the icon.
    End = std::max(End, size_t(Offset) + Bytes);
    Images.push_back(std::move(M));
  }
  Stream->SetPosition(Start + Int64(End));
  FImages = std::move(Images);
  FResourceType = Type;
  SelectImage();
  Changed(this);
}

void TIcon::SaveToStream(TStream* Stream) {
  if (!Stream) throw EInvalidOperation("No stream to save the icon to");
  if (GetEmpty()) throw EInvalidGraphicOperation("An empty icon cannot be saved");
  std::vector<std::vector<uint8_t>> Data;
  for (const TImage& M : FImages) Data.push_back(M.Raw.empty() ? EncodeEntry(M.Width, M.Height, M.Pixels) : M.Raw);
  std::vector<uint8_t> B;
  PutU16(B, 0);
  PutU16(B, FResourceType);
  PutU16(B, uint16_t(FImages.size()));
  // Image data starts after the 6-byte header and 16 bytes per entry, so with three images the
  // first lies at 54.
  uint32_t Offset = 6 + uint32_t(FImages.size()) * 16;
  for (size_t I = 0; I < FImages.size(); ++I) {
    const TImage& M = FImages[I];
    if (M.Entry.size() == 8 && !M.Raw.empty()) {
      // As read: keeps a cursor's hot spot, which shares these fields.
      B.insert(B.end(), M.Entry.begin(), M.Entry.end());
    } else {
      // The directory has one byte for each side, and 0 stands for 256.
      B.push_back(uint8_t(M.Width >= 256 ? 0 : M.Width));
      B.push_back(uint8_t(M.Height >= 256 ? 0 : M.Height));
      B.push_back(uint8_t(M.BitCount <= 4 ? 1 << M.BitCount : 0));
      B.push_back(0);
      PutU16(B, 1);
      PutU16(B, uint16_t(M.BitCount));
    }
    PutU32(B, uint32_t(Data[I].size()));
    PutU32(B, Offset);
    Offset += uint32_t(Data[I].size());
  }
  for (const auto& D : Data) B.insert(B.end(), D.begin(), D.end());
  Stream->WriteBuffer(B.data(), Int64(B.size()));
}

void TIcon::Draw(TDeviceContext& DC, const TRect& R, Byte Opacity) {
  TPixmap P = Pixels();
  if (!P.Bits) return;
  DC.DrawPixmap(R, P, TRect(0, 0, P.Width, P.Height), TBlitKind::AlphaPremultiplied, 0, Opacity);
}

}  // namespace vcl
