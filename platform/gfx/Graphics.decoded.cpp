// TDecodedGraphic: file bytes plus decoded pixels.
#include "Graphics.decoded.h"

#include <cstring>

#include "Graphics.bitmap.h"

namespace vcl {

using namespace gfx;

VCL_CLASS_EX(TDecodedGraphic, TGraphic, nullptr, (void)0)

TDecodedGraphic::TDecodedGraphic() : FBitmap(std::make_unique<TBitmap>()) {}
TDecodedGraphic::~TDecodedGraphic() = default;

bool TDecodedGraphic::GetEmpty() const { return FBitmap->Empty(); }
Integer TDecodedGraphic::GetWidth() const { return FBitmap->Width(); }
Integer TDecodedGraphic::GetHeight() const { return FBitmap->Height(); }

void TDecodedGraphic::SetWidth(Integer V) {
  // Setting the present width is accepted, so copying a size onto a graphic that already has it
  // does not raise.
  if (V == GetWidth()) return;
  throw EInvalidGraphicOperation("Cannot change the size of a " + ClassName() + "; assign a bitmap of the new size");
}

void TDecodedGraphic::SetHeight(Integer V) {
  if (V == GetHeight()) return;
  throw EInvalidGraphicOperation("Cannot change the size of a " + ClassName() + "; assign a bitmap of the new size");
}

void TDecodedGraphic::SetPixels(TBitmap& Target, Integer Width, Integer Height, TPixelFormat Format,
                                TAlphaFormat Alpha, const std::vector<uint32_t>& Pixels) {
  // Pixels must hold at least Width x Height values, since the copy takes that many: 3 x 2 reads
  // 24 bytes. The work is done in a local bitmap, so Target keeps its content if a step raises.
  CheckImageSize(Width, Height);
  TBitmap B;
  B.SetSize(Width, Height);
  if (uint32_t* Px = B.BeginWrite()) std::memcpy(Px, Pixels.data(), size_t(Width) * Height * 4);
  B.SetPixelFormat(Format);
  B.SetAlphaFormat(Alpha);
  Target.Assign(&B);
}

void TDecodedGraphic::LoadFromStream(TStream* Stream) {
  Int64 Start;
  std::vector<uint8_t> Data = ReadRest(Stream, Start);
  // Decode into a fresh bitmap so a damaged file leaves the image as it was.
  auto B = std::make_unique<TBitmap>();
  Decode(Data, *B);
  FData = std::move(Data);
  FBitmap = std::move(B);
  Changed(this);
}

void TDecodedGraphic::SaveToStream(TStream* Stream) {
  if (!Stream) throw EInvalidOperation("No stream to save the " + ClassName() + " to");
  if (GetEmpty()) throw EInvalidGraphicOperation("An empty " + ClassName() + " cannot be saved");
  // Pixels taken from another graphic are encoded at the first save and the bytes kept, so later
  // saves write the same file without encoding again.
  if (FData.empty()) FData = Encode(*FBitmap);
  Stream->WriteBuffer(FData.data(), Int64(FData.size()));
}

void TDecodedGraphic::Redecode() {
  if (FData.empty()) return;
  auto B = std::make_unique<TBitmap>();
  Decode(FData, *B);
  FBitmap = std::move(B);
  Changed(this);
}

void TDecodedGraphic::Reencode() {
  if (GetEmpty()) return;
  std::vector<uint8_t> Data = Encode(*FBitmap);
  FData = std::move(Data);
  // Decoding the new bytes makes the pixels show what the file now holds, including any loss from
  // the encoding.
  Redecode();
}

void TDecodedGraphic::Assign(TPersistent* Source) {
  if (Source == this) return;
  if (!Source) {
    FData.clear();
    FBitmap = std::make_unique<TBitmap>();
    Changed(this);
    return;
  }
  // This test must come before the one for TGraphic, which would match as well but drops the
  // bytes. The same class means the same file format, so the bytes can be copied with the pixels.
  if (Source->ClassType() == ClassType()) {
    auto* S = static_cast<TDecodedGraphic*>(Source);
    FData = S->FData;
    FBitmap->Assign(S->FBitmap.get());
    Changed(this);
    return;
  }
  if (auto* G = dynamic_cast<TGraphic*>(Source)) {
    auto B = std::make_unique<TBitmap>();
    B->Assign(G);
    // The old bytes no longer describe the picture. Leaving FData empty makes SaveToStream encode
    // the new pixels.
    FData.clear();
    FBitmap = std::move(B);
    Changed(this);
    return;
  }
  TGraphic::Assign(Source);
}

void TDecodedGraphic::AssignTo(TPersistent* Dest) {
  if (auto* B = dynamic_cast<TBitmap*>(Dest)) {
    B->Assign(FBitmap.get());
    return;
  }
  TGraphic::AssignTo(Dest);
}

void TDecodedGraphic::Draw(TDeviceContext& DC, const TRect& R, Byte Opacity) {
  if (GetEmpty()) return;
  TPixmap P = FBitmap->Pixels();
  TRect Src(0, 0, P.Width, P.Height);
  // Pixels with a defined alpha are blended by it. Without one, an opacity below 255 still needs a
  // blend, and full opacity is a plain copy.
  if (FBitmap->GetAlphaFormat() == afDefined)
    DC.DrawPixmap(R, P, Src, TBlitKind::AlphaStraight, 0, Opacity);
  else if (Opacity < 255)
    DC.DrawPixmap(R, P, Src, TBlitKind::AlphaPremultiplied, 0, Opacity);
  else
    DC.DrawPixmap(R, P, Src, TBlitKind::Rop, SRCCOPY);
}

}  // namespace vcl
