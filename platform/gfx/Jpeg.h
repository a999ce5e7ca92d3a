// JPEG images through libjpeg(-turbo).
#pragma once

#include "Graphics.decoded.h"

namespace vcl {

enum TJPEGQualityRange : Byte { JPEGQualityMin = 1, JPEGQualityMax = 100 };
enum TJPEGPerformance { jpBestQuality, jpBestSpeed };
VCL_DECLARE_ENUM(TJPEGPerformance)
enum TJPEGScale { jsFullSize, jsHalf, jsQuarter, jsEighth };
VCL_DECLARE_ENUM(TJPEGScale)
enum TJPEGPixelFormat { jf24Bit, jf8Bit };
VCL_DECLARE_ENUM(TJPEGPixelFormat)

// A JPEG file (baseline or progressive, colour or grey). Loading keeps the
// file and decodes it at Scale; assigning a bitmap (or any graphic) makes
// the image encode those pixels at CompressionQuality when it is saved.
// Damaged or truncated files raise EInvalidGraphic.
class TJPEGImage : public TDecodedGraphic {
  VCL_DECLARE_CLASS(TJPEGImage, TDecodedGraphic)
 public:
  TJPEGImage();
  void Assign(TPersistent* Source) override;
  // 1..100; used by the next encoding (assignment or Compress).
  Integer GetCompressionQuality() const { return FCompressionQuality; }
  void SetCompressionQuality(Integer V);
  // Decoding and encoding options; changing one decodes the file again.
  bool GetGrayscale() const { return FGrayscale; }
  void SetGrayscale(bool V);
  TJPEGScale GetScale() const { return FScale; }
  void SetScale(TJPEGScale V);
  TJPEGPerformance GetPerformance() const { return FPerformance; }
  void SetPerformance(TJPEGPerformance V);
  bool GetProgressiveEncoding() const { return FProgressiveEncoding; }
  void SetProgressiveEncoding(bool V) { FProgressiveEncoding = V; }
  TJPEGPixelFormat GetPixelFormat() const { return FPixelFormat; }
  void SetPixelFormat(TJPEGPixelFormat V);
  bool GetSmoothing() const { return FSmoothing; }
  void SetSmoothing(bool V) { FSmoothing = V; }
  // Encodes the pixels again at the current quality and options.
  void Compress();
  void JPEGNeeded();
  void DIBNeeded() {}

 protected:
  void Decode(const std::vector<uint8_t>& Data, TBitmap& Target) override;
  std::vector<uint8_t> Encode(TBitmap& Source) override;

 private:
  Integer FCompressionQuality = 90;
  bool FGrayscale = false;
  TJPEGScale FScale = jsFullSize;
  TJPEGPerformance FPerformance = jpBestQuality;
  bool FProgressiveEncoding = false;
  TJPEGPixelFormat FPixelFormat = jf24Bit;
  bool FSmoothing = true;
};

}  // namespace vcl
