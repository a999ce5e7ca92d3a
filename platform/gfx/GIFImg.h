// GIF images through giflib: the first frame of a file.
#pragma once

#include "Graphics.decoded.h"

namespace vcl {

// Reads the first image of a GIF file (87a or 89a, interlaced or not) placed
// on the file's logical screen; a transparent colour index makes those
// pixels transparent. Saving writes the file as it was read; an image made
// from other pixels cannot be written, because there is no GIF encoder here
// (EInvalidGraphicOperation says so).
class TGIFImage : public TDecodedGraphic {
  VCL_DECLARE_CLASS(TGIFImage, TDecodedGraphic)
 public:
  TGIFImage();

 protected:
  void Decode(const std::vector<uint8_t>& Data, TBitmap& Target) override;
  std::vector<uint8_t> Encode(TBitmap& Source) override;
};

}  // namespace vcl
