// Graphics held both as the bytes of their file and as decoded pixels.
#pragma once

#include <memory>
#include <vector>

#include "Graphics.h"

namespace vcl {

// Drawing and conversion to a bitmap use the decoded pixels; saving writes
// the file bytes as they were read, so a file that is only loaded and saved
// again loses nothing to re-encoding. Descendants decode and encode.
class TDecodedGraphic : public TGraphic {
  VCL_DECLARE_CLASS(TDecodedGraphic, TGraphic)
 public:
  TDecodedGraphic();
  ~TDecodedGraphic() override;
  // Accepts a graphic of the same class (a copy), a bitmap or any other
  // graphic (drawn into pixels, encoded when saved), or null (empties).
  void Assign(TPersistent* Source) override;
  bool GetEmpty() const override;
  Integer GetWidth() const override;
  Integer GetHeight() const override;
  // The pixels come from a file: resizing raises EInvalidGraphicOperation.
  void SetWidth(Integer V) override;
  void SetHeight(Integer V) override;
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;
  // The decoded pixels; changes made through it are not written back.
  const TBitmap* Bitmap() const { return FBitmap.get(); }

 protected:
  void AssignTo(TPersistent* Dest) override;
  void Draw(TDeviceContext& DC, const TRect& R, Byte Opacity) override;
  // Decodes a whole file into Target; raises EInvalidGraphic when damaged.
  virtual void Decode(const std::vector<uint8_t>& Data, TBitmap& Target) = 0;
  // Encodes the current pixels as a file.
  virtual std::vector<uint8_t> Encode(TBitmap& Source) = 0;
  // Decodes FData again (after a decoding option changed).
  void Redecode();
  // Replaces the file bytes by an encoding of the pixels.
  void Reencode();
  // Fills Target with Width x Height ARGB32 pixels, top-down.
  static void SetPixels(TBitmap& Target, Integer Width, Integer Height, TPixelFormat Format, TAlphaFormat Alpha,
                        const std::vector<uint32_t>& Pixels);
  std::vector<uint8_t> FData;  // the file; empty when pixels came from elsewhere
  std::unique_ptr<TBitmap> FBitmap;
};

}  // namespace vcl
