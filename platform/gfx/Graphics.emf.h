// Enhanced metafile (EMF) files: writing a recording as EMF records and
// reading EMF files (internal to the graphics layer).
#pragma once

#include "Graphics.internal.h"

namespace vcl::gfx {

// A recording with the picture's size: pixels of the reference device and
// 0.01 mm.
struct TEmfPicture {
  std::shared_ptr<TMetafileRecord> Record;
  Integer Width = 0, Height = 0, MMWidth = 0, MMHeight = 0;
};

bool IsEnhancedMetafile(const uint8_t* Data, size_t Size);
// The records of a recording as an EMF file at 96 pixels per inch.
std::vector<uint8_t> WriteEmf(const TMetafileRecord* Record, Integer Width, Integer Height, Integer MMWidth,
                              Integer MMHeight);
// Plays an EMF file into a recording; a damaged file raises EInvalidGraphic.
TEmfPicture ReadEmf(const uint8_t* Data, size_t Size);
// A Windows metafile (WMF) with its placeable header; ReadWmf plays it into a
// recording at 96 pixels per inch (EInvalidGraphic for a damaged file or
// one without the placeable header, which alone gives its size).
bool IsPlaceableWmf(const uint8_t* Data, size_t Size);
TEmfPicture ReadWmf(const uint8_t* Data, size_t Size);

}  // namespace vcl::gfx
