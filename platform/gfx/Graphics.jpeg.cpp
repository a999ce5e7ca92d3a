// TJPEGImage over libjpeg. libjpeg reports fatal errors through a callback
// that must not return; it jumps back to the decoding call, which turns the
// message into EInvalidGraphic once no libjpeg frame is left on the stack.
#include "Jpeg.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include "Graphics.bitmap.h"

namespace vcl {

using namespace gfx;

// Decodes JPEG data into a bitmap and encodes a bitmap back into JPEG data through libjpeg. Decode
// and Encode wrap two plain functions that return false on failure and leave the message in a
// TJpegError, so exceptions are thrown only after those functions have returned. Changing the
// greyscale, scale, performance or pixel format setting asks for a new decoding at once, whereas
// the compression quality is just stored until the next encoding. JPEGNeeded encodes only when
// there is a picture but no data yet.
VCL_ENUM(TJPEGPerformance, jpBestQuality, jpBestSpeed)
VCL_ENUM(TJPEGScale, jsFullSize, jsHalf, jsQuarter, jsEighth)
VCL_ENUM(TJPEGPixelFormat, jf24Bit, jf8Bit)

VCL_CLASS_EX(TJPEGImage, TDecodedGraphic, &DefaultFactory<TJPEGImage>, {
  Published<TJPEGImage>(Rec)
      .Prop("CompressionQuality", &TJPEGImage::GetCompressionQuality, &TJPEGImage::SetCompressionQuality).Default(90)
      .Prop("Grayscale", &TJPEGImage::GetGrayscale, &TJPEGImage::SetGrayscale).Default(false)
      .Prop("Performance", &TJPEGImage::GetPerformance, &TJPEGImage::SetPerformance).Default(jpBestQuality)
      .Prop("ProgressiveEncoding", &TJPEGImage::GetProgressiveEncoding, &TJPEGImage::SetProgressiveEncoding)
      .Default(false)
      .Prop("Scale", &TJPEGImage::GetScale, &TJPEGImage::SetScale).Default(jsFullSize)
      .Prop("Smoothing", &TJPEGImage::GetSmoothing, &TJPEGImage::SetSmoothing).Default(true);
})

namespace {

// Mgr must stay the first member: libjpeg hands back a pointer to the jpeg_error_mgr alone, and
// FailJpeg casts it to the whole struct to reach Jump and Message.
struct TJpegError {
  jpeg_error_mgr Mgr;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

// The message is formatted before the jump, while the libjpeg object that holds its parameters is
// still intact. The functions below call setjmp before their first libjpeg call that can fail, so
// Jump is set by then.
[[noreturn]] void FailJpeg(j_common_ptr Info) {
  auto* E = reinterpret_cast<TJpegError*>(Info->err);
  (*Info->err->format_message)(Info, E->Message);
  std::longjmp(E->Jump, 1);
}

// Warnings mean damaged data (bad Huffman codes, missing markers); an image
// decoded from them would be partly invented, so they count as errors.
void WarnJpeg(j_common_ptr Info, int Level) {
  // libjpeg passes -1 for a warning and 0 or more for trace messages, which are dropped here.
  if (Level < 0) FailJpeg(Info);
}

// jpeg_std_error fills in the whole callback table, so the two replacements have to come after it
// or they would be overwritten.
void InitError(TJpegError& E) {
  jpeg_std_error(&E.Mgr);
  E.Mgr.error_exit = FailJpeg;
  E.Mgr.emit_message = WarnJpeg;
  E.Message[0] = 0;
}

// A source over memory that treats running out of data as an error, where
// libjpeg's own memory source would pad the image with grey.
void SourceInit(j_decompress_ptr) {}
// All the data is in the buffer from the start, so a request for more means the file is cut short.
// error_exit jumps away; the return only satisfies the signature.
boolean SourceFill(j_decompress_ptr Info) {
  Info->err->msg_code = JERR_INPUT_EOF;
  (*Info->err->error_exit)(reinterpret_cast<j_common_ptr>(Info));
  return FALSE;
}
// A skip beyond the remaining bytes ends in SourceFill, which does not come back, so the
// subtraction below cannot wrap. Skipping exactly what is left is allowed.
void SourceSkip(j_decompress_ptr Info, long Count) {
  jpeg_source_mgr* S = Info->src;
  if (Count <= 0) return;
  if (size_t(Count) > S->bytes_in_buffer) SourceFill(Info);
  S->next_input_byte += Count;
  S->bytes_in_buffer -= size_t(Count);
}
void SourceTerm(j_decompress_ptr) {}

struct TDecodeResult {
  Integer Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;
};

// Plain C-style body: nothing with a destructor lives in this frame across
// the jump except what the caller owns.
bool DecodeJpeg(const std::vector<uint8_t>& Data, bool Grayscale, Integer Denom, bool Fast, TDecodeResult& Out,
                TJpegError& Err) {
  jpeg_decompress_struct Info;
  jpeg_source_mgr Src;
  // Volatile: it changes after setjmp and is read when libjpeg jumps back.
  std::vector<JSAMPLE>* volatile Row = nullptr;
  InitError(Err);
  Info.err = &Err.Mgr;
  // Errors raised inside libjpeg arrive here as a second return of setjmp. Row may still be null
  // then, which delete accepts.
  if (setjmp(Err.Jump)) {
    jpeg_destroy_decompress(&Info);
    delete Row;
    return false;
  }
  jpeg_create_decompress(&Info);
  Src.init_source = SourceInit;
  Src.fill_input_buffer = SourceFill;
  Src.skip_input_data = SourceSkip;
  Src.resync_to_restart = jpeg_resync_to_restart;
  Src.term_source = SourceTerm;
  Src.next_input_byte = Data.data();
  Src.bytes_in_buffer = Data.size();
  Info.src = &Src;
  jpeg_read_header(&Info, TRUE);
  // libjpeg does not turn CMYK into RGB; that is done below.
  bool Cmyk = Info.jpeg_color_space == JCS_CMYK || Info.jpeg_color_space == JCS_YCCK;
  bool Inverted = Cmyk && Info.saw_Adobe_marker;
  // YCCK is also requested as CMYK, so both reach the loop below as four samples per pixel.
  Info.out_color_space = Cmyk ? JCS_CMYK : Grayscale ? JCS_GRAYSCALE : JCS_RGB;
  Info.scale_num = 1;
  Info.scale_denom = unsigned(Denom);
  Info.dct_method = Fast ? JDCT_IFAST : JDCT_ISLOW;
  // Works out the scaled size before any decoding, so the limits apply to the result and not to
  // the stored image, and are checked before pixel memory is requested. libjpeg rounds up: 101
  // pixels at half scale become 51.
  jpeg_calc_output_dimensions(&Info);
  if (Info.output_width > unsigned(MaxImageSide) || Info.output_height > unsigned(MaxImageSide) ||
      Int64(Info.output_width) * Info.output_height > MaxImagePixels) {
    std::snprintf(Err.Message, sizeof Err.Message, "JPEG image is too large (%ux%u)", Info.output_width,
                  Info.output_height);
    jpeg_destroy_decompress(&Info);
    return false;
  }
  jpeg_start_decompress(&Info);
  Out.Width = Integer(Info.output_width);
  Out.Height = Integer(Info.output_height);
  Out.Pixels.assign(size_t(Out.Width) * Out.Height, 0);
  Row = new std::vector<JSAMPLE>(size_t(Info.output_width) * unsigned(Info.output_components));
  while (Info.output_scanline < Info.output_height) {
    // The row number is taken before the read, because jpeg_read_scanlines advances
    // output_scanline.
    size_t Y = Info.output_scanline;
    JSAMPROW P = Row->data();
    jpeg_read_scanlines(&Info, &P, 1);
    uint32_t* D = Out.Pixels.data() + Y * size_t(Out.Width);
    for (unsigned X = 0; X < Info.output_width; ++X) {
      const JSAMPLE* S = P + X * unsigned(Info.output_components);
      uint32_t R = S[0], G = Info.output_components >= 3 ? S[1] : S[0], B = Info.output_components >= 3 ? S[2] : S[0];
      if (Cmyk) {
        // Adobe's files store CMYK inverted (255 is no ink).
        auto Ink = [&](int I) { return uint32_t(Inverted ? S[I] : 255 - S[I]); };
        // Each channel is scaled by the black ink's value, where 255 means no ink: 200 with a
        // black value of 128 gives 200 * 128 / 255 = 100. Greyscale has to be worked out here as
        // well, since libjpeg was asked for CMYK.
        R = Ink(0) * Ink(3) / 255;
        G = Ink(1) * Ink(3) / 255;
        B = Ink(2) * Ink(3) / 255;
        if (Grayscale) R = G = B = (R * 299 + G * 587 + B * 114 + 500) / 1000;
      }
      D[X] = 0xFF000000u | (R << 16) | (G << 8) | B;
    }
  }
  jpeg_finish_decompress(&Info);
  jpeg_destroy_decompress(&Info);
  delete Row;
  return true;
}

bool EncodeJpeg(const TPixmap& Px, Integer Quality, bool Grayscale, bool Progressive, unsigned char** Buf,
                unsigned long* Size, TJpegError& Err) {
  jpeg_compress_struct Info;
  // Volatile: it changes after setjmp and is read when libjpeg jumps back.
  std::vector<JSAMPLE>* volatile Row = nullptr;
  InitError(Err);
  Info.err = &Err.Mgr;
  if (setjmp(Err.Jump)) {
    jpeg_destroy_compress(&Info);
    delete Row;
    return false;
  }
  jpeg_create_compress(&Info);
  jpeg_mem_dest(&Info, Buf, Size);
  Info.image_width = JDIMENSION(Px.Width);
  Info.image_height = JDIMENSION(Px.Height);
  Info.input_components = Grayscale ? 1 : 3;
  Info.in_color_space = Grayscale ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults depend on in_color_space, so that is set first; quality and progression change
  // the defaults and therefore come after.
  jpeg_set_defaults(&Info);
  jpeg_set_quality(&Info, Quality, TRUE);
  if (Progressive) jpeg_simple_progression(&Info);
  jpeg_start_compress(&Info, TRUE);
  Row = new std::vector<JSAMPLE>(size_t(Px.Width) * unsigned(Info.input_components));
  while (Info.next_scanline < Info.image_height) {
    Integer Y = Integer(Info.next_scanline);
    for (Integer X = 0; X < Px.Width; ++X) {
      uint32_t P = Px.At(X, Y);
      // Alpha is dropped. The grey weights add up to 1000 and the 500 rounds: pure red gives (255
      // * 299 + 500) / 1000 = 76.
      Byte R = Byte(P >> 16), G = Byte(P >> 8), B = Byte(P);
      if (Grayscale)
        (*Row)[size_t(X)] = Byte((R * 299 + G * 587 + B * 114 + 500) / 1000);
      else {
        (*Row)[size_t(X) * 3] = R;
        (*Row)[size_t(X) * 3 + 1] = G;
        (*Row)[size_t(X) * 3 + 2] = B;
      }
    }
    JSAMPROW P = Row->data();
    jpeg_write_scanlines(&Info, &P, 1);
  }
  jpeg_finish_compress(&Info);
  jpeg_destroy_compress(&Info);
  delete Row;
  return true;
}

}  // namespace

TJPEGImage::TJPEGImage() = default;

// The settings are copied straight into the fields, which avoids a decoding per setter, and before
// the base class takes over the picture. Self-assignment skips the copying.
void TJPEGImage::Assign(TPersistent* Source) {
  if (auto* J = dynamic_cast<TJPEGImage*>(Source); J && J != this) {
    FCompressionQuality = J->FCompressionQuality;
    FGrayscale = J->FGrayscale;
    FScale = J->FScale;
    FPerformance = J->FPerformance;
    FProgressiveEncoding = J->FProgressiveEncoding;
    FPixelFormat = J->FPixelFormat;
    FSmoothing = J->FSmoothing;
  }
  TDecodedGraphic::Assign(Source);
}

void TJPEGImage::SetCompressionQuality(Integer V) {
  if (V < JPEGQualityMin || V > JPEGQualityMax)
    throw EInvalidGraphicOperation(Format("JPEG compression quality must be 1 to 100, not %d", {V}));
  FCompressionQuality = V;
}

void TJPEGImage::SetGrayscale(bool V) {
  if (V == FGrayscale) return;
  FGrayscale = V;
  Redecode();
}

void TJPEGImage::SetScale(TJPEGScale V) {
  if (V == FScale) return;
  FScale = V;
  Redecode();
}

void TJPEGImage::SetPerformance(TJPEGPerformance V) {
  if (V == FPerformance) return;
  FPerformance = V;
  Redecode();
}

void TJPEGImage::SetPixelFormat(TJPEGPixelFormat V) {
  if (V == FPixelFormat) return;
  FPixelFormat = V;
  Redecode();
}

void TJPEGImage::Compress() { Reencode(); }

void TJPEGImage::JPEGNeeded() {
  if (FData.empty() && !GetEmpty()) FData = Encode(*FBitmap);
}

void TJPEGImage::Decode(const std::vector<uint8_t>& Data, TBitmap& Target) {
  if (Data.size() < 3 || Data[0] != 0xFF || Data[1] != 0xD8) Invalid("JPEG image is not valid");
  TDecodeResult R;
  TJpegError Err;
  // The scale's ordinal serves as a power of two, so ordinal 2 gives a denominator of 4.
  if (!DecodeJpeg(Data, FGrayscale, 1 << Integer(FScale), FPerformance == jpBestSpeed, R, Err))
    Invalid(String("JPEG image is not valid: ") + Err.Message);
  SetPixels(Target, R.Width, R.Height, FPixelFormat == jf8Bit ? pf8bit : pf24bit, afIgnored, R.Pixels);
}

std::vector<uint8_t> TJPEGImage::Encode(TBitmap& Source) {
  TPixmap Px = Source.Pixels();
  if (!Px.Bits) throw EInvalidGraphicOperation("An empty JPEG image cannot be encoded");
  unsigned char* Buf = nullptr;
  unsigned long Size = 0;
  TJpegError Err;
  bool Ok = EncodeJpeg(Px, FCompressionQuality, FGrayscale, FProgressiveEncoding, &Buf, &Size, Err);
  std::vector<uint8_t> Out;
  // jpeg_finish_compress has set the final size by now. The bytes are copied out because the
  // buffer was allocated with malloc and has to go back through free.
  if (Ok) Out.assign(Buf, Buf + Size);
  std::free(Buf);
  if (!Ok) throw EInvalidGraphicOperation(String("JPEG image could not be written: ") + Err.Message);
  return Out;
}

}  // namespace vcl
