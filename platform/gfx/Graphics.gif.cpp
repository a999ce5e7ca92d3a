// TGIFImage over giflib's record-level reader: only the records up to the
// first image are read, so a long animation costs no more than its first
// frame.
#include "GIFImg.h"

#include <cstring>

#include <gif_lib.h>

#include "Graphics.bitmap.h"

namespace vcl {

using namespace gfx;

// Decodes the first frame of a GIF into a bitmap the size of the logical screen. Decode checks the
// signature, lets giflib pull bytes from memory through ReadGif, and walks the records up to an
// image descriptor, keeping the transparent index that a graphics control block gives on the way.
// The frame's rows are then composed into ARGB pixels, which reach Target only after every row has
// been read. Encode just throws.
VCL_CLASS_EX(TGIFImage, TDecodedGraphic, &DefaultFactory<TGIFImage>, (void)0)

namespace {

struct TGifSource {
  const uint8_t* Data;
  size_t Size, Pos;
};

// Len is cut to the bytes left, so Pos never passes Size and the subtraction cannot wrap: with
// Size 10, Pos 8 and Len 5 it copies 2. At the end it returns 0.
int ReadGif(GifFileType* F, GifByteType* Buf, int Len) {
  auto* S = static_cast<TGifSource*>(F->UserData);
  size_t N = std::min(size_t(std::max(Len, 0)), S->Size - S->Pos);
  std::memcpy(Buf, S->Data + S->Pos, N);
  S->Pos += N;
  return int(N);
}

// Closes the giflib handle however Decode is left, exceptions included.
struct TGifCloser {
  GifFileType* F;
  ~TGifCloser() {
    int E;
    if (F) DGifCloseFile(F, &E);
  }
};

[[noreturn]] void GifFailed(int Code) {
  const char* Why = GifErrorString(Code);
  Invalid(String("GIF image is not valid: ") + (Why ? Why : "unknown error"));
}

}  // namespace

TGIFImage::TGIFImage() = default;

void TGIFImage::Decode(const std::vector<uint8_t>& Data, TBitmap& Target) {
  if (Data.size() < 6 || (std::memcmp(Data.data(), "GIF87a", 6) != 0 && std::memcmp(Data.data(), "GIF89a", 6) != 0))
    Invalid("GIF image is not valid");
  // Declared before Gif so that it outlives the handle, whose UserData points to it.
  TGifSource Src{Data.data(), Data.size(), 0};
  int Err = 0;
  TGifCloser Gif{DGifOpen(&Src, ReadGif, &Err)};
  if (!Gif.F) GifFailed(Err);
  GifFileType* F = Gif.F;
  Integer W = F->SWidth, H = F->SHeight;
  if (W <= 0 || H <= 0) Invalid("GIF image has no size");
  CheckImageSize(W, H);
  // Pixel indexes are 0 to 255, so -1 matches none.
  int Transparent = -1;
  for (;;) {
    GifRecordType Type;
    if (DGifGetRecordType(F, &Type) == GIF_ERROR) GifFailed(F->Error);
    if (Type == TERMINATE_RECORD_TYPE) Invalid("GIF image holds no image");
    if (Type == EXTENSION_RECORD_TYPE) {
      int Code;
      GifByteType* Ext;
      if (DGifGetExtension(F, &Code, &Ext) == GIF_ERROR) GifFailed(F->Error);
      if (Code == GRAPHICS_EXT_FUNC_CODE && Ext && Ext[0] >= 4) {
        GraphicsControlBlock Gcb;
        if (DGifExtensionToGCB(Ext[0], Ext + 1, &Gcb) == GIF_OK) Transparent = Gcb.TransparentColor;
      }
      // The remaining sub-blocks must be consumed before the next record type can be read.
      while (Ext)
        if (DGifGetExtensionNext(F, &Ext) == GIF_ERROR) GifFailed(F->Error);
      continue;
    }
    if (Type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(F) == GIF_ERROR) GifFailed(F->Error);
    const GifImageDesc& D = F->Image;
    const ColorMapObject* Map = D.ColorMap ? D.ColorMap : F->SColorMap;
    if (!Map) Invalid("GIF image has no colour table");
    // Checked apart from the screen size, since a frame may be larger; Int64 keeps the product
    // from overflowing.
    if (D.Width <= 0 || D.Height <= 0 || Int64(D.Width) * D.Height > MaxImagePixels) Invalid("GIF frame size is not valid");
    // The frame sits on the logical screen; what it does not cover stays
    // transparent, like the pixels of the transparent index.
    bool Alpha = Transparent >= 0 || D.Left > 0 || D.Top > 0 || D.Left + D.Width < W || D.Top + D.Height < H;
    std::vector<uint32_t> Px(size_t(W) * H, Alpha ? 0u : 0xFF000000u);
    std::vector<GifPixelType> Line(size_t(D.Width));
    // Clips to the screen: with W 10, Left 8 and Width 4, only X 0 and 1 are stored. Indexes past
    // the colour table become opaque black.
    auto Store = [&](Integer Row) {
      Integer Y = D.Top + Row;
      if (Y < 0 || Y >= H) return;
      for (Integer X = 0; X < D.Width; ++X) {
        Integer SX = D.Left + X;
        int I = Line[size_t(X)];
        if (SX < 0 || SX >= W || I == Transparent) continue;
        GifColorType C = I < Map->ColorCount ? Map->Colors[I] : GifColorType{0, 0, 0};
        Px[size_t(Y) * W + SX] = 0xFF000000u | (uint32_t(C.Red) << 16) | (uint32_t(C.Green) << 8) | C.Blue;
      }
    };
    // Rows come in file order, so even those off the screen must be read.
    auto ReadRow = [&](Integer Row) {
      if (DGifGetLine(F, Line.data(), D.Width) == GIF_ERROR) GifFailed(F->Error);
      Store(Row);
    };
    if (D.Interlace) {
      // For height 10 the passes read rows 0, 8; then 4; then 2, 6; then 1, 3, 5, 7, 9.
      static const Integer Start[] = {0, 4, 2, 1}, Step[] = {8, 8, 4, 2};
      for (int Pass = 0; Pass < 4; ++Pass)
        for (Integer Row = Start[Pass]; Row < D.Height; Row += Step[Pass]) ReadRow(Row);
    } else {
      for (Integer Row = 0; Row < D.Height; ++Row) ReadRow(Row);
    }
    SetPixels(Target, W, H, Alpha ? pf32bit : pf24bit, Alpha ? afDefined : afIgnored, Px);
    SetTransparent(Alpha);
    return;
  }
}

std::vector<uint8_t> TGIFImage::Encode(TBitmap&) {
  throw EInvalidGraphicOperation(
      "GIF encoding is not available here: only a GIF image read from a file can be saved (save as PNG instead)");
}

}  // namespace vcl
