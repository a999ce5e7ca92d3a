// TMetafile: recorded drawing calls, their scaled playback and their file
// format (described in Graphics.h).
#include <cmath>
#include <limits>

#include "Graphics.bitmap.h"
#include "Graphics.emf.h"
#include "win/DeviceCaps.h"

namespace vcl {

using namespace gfx;

// Keeps a picture as a list of drawing calls instead of pixels and plays it back scaled to a given
// rectangle. A TMetafileCanvas records into a record of its own and hands it to the metafile only
// when it is destroyed, so until then the metafile shows its earlier content. Loading takes
// enhanced metafiles, placeable WMF files and the older stream parsed by TIn, while saving writes
// EMF. Draw passes the list to a TPlayer, in which each state record prepares the context for the
// calls that follow it.
VCL_CLASS(TMetafile, TGraphic)
VCL_CLASS_EX(TMetafileCanvas, TCanvas, nullptr, (void)0)

namespace {

constexpr char Magic[4] = {'K', 'X', 'M', 'F'};
constexpr uint16_t Version = 1;

// The platform's earlier metafile stream (read only: stored data may hold it).

// ---------------------------------------------------------------------------
// Serialisation
// ---------------------------------------------------------------------------
struct TIn {
  const uint8_t* P;
  // Pos never exceeds N, because every advance is preceded by a call to Need; the subtraction in
  // Need relies on that.
  size_t N, Pos = 0;
  void Need(size_t Count) const {
    // Compares against the bytes left instead of adding Count to Pos, so a huge count from the
    // file cannot overflow the test.
    if (Count > N - Pos) Invalid("Metafile is truncated");
  }
  uint32_t U32() {
    Need(4);
    uint32_t V = uint32_t(P[Pos]) | (uint32_t(P[Pos + 1]) << 8) | (uint32_t(P[Pos + 2]) << 16) |
                 (uint32_t(P[Pos + 3]) << 24);
    Pos += 4;
    return V;
  }
  uint16_t U16() {
    Need(2);
    uint16_t V = uint16_t(P[Pos] | (P[Pos + 1] << 8));
    Pos += 2;
    return V;
  }
  Integer I32() { return Integer(U32()); }
  String Str() {
    uint32_t L = U32();
    Need(L);
    String S(reinterpret_cast<const char*>(P + Pos), L);
    Pos += L;
    return S;
  }
  // The pixel limit and the remaining bytes are both checked before the vector is allocated, so a
  // damaged size cannot request a huge block. A side of zero is accepted and gives an empty block.
  std::shared_ptr<std::vector<uint32_t>> Block(Integer& W, Integer& H) {
    W = I32();
    H = I32();
    if (W < 0 || H < 0 || (W > 0 && H > 0 && Int64(W) * H > MaxImagePixels)) Invalid("Metafile image block is not valid");
    size_t Count = size_t(W) * size_t(H);
    Need(Count * 4);
    auto V = std::make_shared<std::vector<uint32_t>>(Count);
    for (auto& X : *V) X = U32();
    return V;
  }
  TBrushData Brush() {
    TBrushData Br;
    Br.Color = I32();
    Br.Style = TBrushStyle(std::clamp(I32(), 0, Integer(bsDiagCross)));
    Integer W, H;
    auto Px = Block(W, H);
    if (W > 0 && H > 0) {
      auto Pat = std::make_shared<TBrushPattern>();
      Pat->Width = W;
      Pat->Height = H;
      Pat->Pixels = std::move(*Px);
      Br.Pattern = std::move(Pat);
    }
    return Br;
  }
};

// The order of these reads is the file format, so it must not change. Numbers outside an
// enumeration or range are pulled to the nearest valid one, whereas a malformed clip region makes
// the whole load fail.
std::shared_ptr<TDeviceContext::TState> ReadState(TIn& R) {
  auto S = std::make_shared<TDeviceContext::TState>();
  S->Pen.Color = R.I32();
  S->Pen.Style = TPenStyle(std::clamp(R.I32(), 0, Integer(psInsideFrame)));
  S->Pen.Width = std::clamp(R.I32(), 1, 10000);
  S->Brush = R.Brush();
  S->Font.Name = R.Str();
  S->Font.Height = R.I32();
  S->Font.Style = TFontStyles::FromInt(uint64_t(R.I32()) & 15);
  S->Font.Charset = TFontCharset(R.I32());
  S->Font.Pitch = TFontPitch(std::clamp(R.I32(), 0, Integer(fpFixed)));
  S->Rop2 = std::clamp(R.I32(), R2_BLACK, R2_WHITE);
  S->BkMode = R.I32() == TRANSPARENT ? TRANSPARENT : OPAQUE;
  S->BkColor = R.I32();
  S->TextColor = R.I32();
  S->TextAlign = Cardinal(R.I32());
  S->BrushOrigin.X = R.I32();
  S->BrushOrigin.Y = R.I32();
  S->PolyFillMode = R.I32() == WINDING ? WINDING : ALTERNATE;
  S->HasClip = R.I32() != 0;
  // The clip comes as the rectangles of a region: bands top to bottom, each
  // with its runs left to right.
  uint32_t Count = R.U32();
  // A rectangle takes 16 bytes, so a false count fails here instead of part way through the loop.
  R.Need(size_t(Count) * 16);
  std::vector<TClipRegion::Band> Bands;
  for (uint32_t K = 0; K < Count; ++K) {
    Integer L = R.I32(), T = R.I32(), Rt = R.I32(), Bt = R.I32();
    if (L >= Rt || T >= Bt) Invalid("Metafile clip region is not valid");
    // A rectangle with a different top or bottom opens a new band, which may not start above the
    // end of the last one. Within a band the runs must leave a gap: after a run from 0 to 10 the
    // next has to start at 11 or later, as touching runs are refused too.
    if (Bands.empty() || Bands.back().Top != T || Bands.back().Bottom != Bt) {
      if (!Bands.empty() && T < Bands.back().Bottom) Invalid("Metafile clip region is not valid");
      Bands.push_back({T, Bt, {}});
    } else if (L <= Bands.back().Spans.back().second) {
      Invalid("Metafile clip region is not valid");
    }
    Bands.back().Spans.emplace_back(L, Rt);
  }
  S->Clip = TClipRegion::FromBands(std::move(Bands));
  return S;
}

// How many integers an opcode carries (-1: a point list, 0: unknown).
Integer IntCount(uint16_t Code) {
  switch (Code) {
    case moPolyline:
    case moPolygon:
    case moPolyBezier: return -1;
    case moRectangle:
    case moEllipse:
    case moInvertRect:
    case moDrawFocusRect:
    case moFillRect:
    case moFrameRect:
    case moFloodFill: return 4;
    case moPatBlt: return 5;
    case moRoundRect: return 6;
    case moArc:
    case moChord:
    case moPie: return 8;
    case moSetPixel: return 3;
    case moExtTextOut:
    case moDrawPixmap: return 7;
    default: return 0;
  }
}

// ---------------------------------------------------------------------------
// Playback
// ---------------------------------------------------------------------------
struct TPlayer {
  TDeviceContext& DC;
  double SX, SY;
  TRect Dest;
  Byte Opacity;

  // The limit of 2^28 leaves room for sums and differences of two coordinates in 32 bits.
  static Integer Clamp(double V) { return Integer(std::clamp(V, -double(1 << 28), double(1 << 28))); }
  // Positions are scaled and rounded, not widths, so shapes that share an edge in the recording
  // still share it after scaling. With Dest.Left 10 and a scale of 1.5, position 3 becomes 10 +
  // floor(4.5 + 0.5) = 15.
  Integer X(Integer V) const { return Clamp(Dest.Left + std::floor(V * SX + 0.5)); }
  Integer Y(Integer V) const { return Clamp(Dest.Top + std::floor(V * SY + 0.5)); }
  TPoint Pt(const std::vector<Integer>& I, size_t At) const { return TPoint(X(I[At]), Y(I[At + 1])); }
  TRect Rc(const std::vector<Integer>& I, size_t At) const {
    return TRect(X(I[At]), Y(I[At + 1]), X(I[At + 2]), Y(I[At + 3]));
  }
  // For sizes such as corner radii and font heights: scaled like a position, but without the
  // destination's offset.
  Integer Len(Integer V, double S) const { return Integer(std::clamp(std::lround(V * S), -100000L, 100000L)); }

  // Goes back to the caller's context before each state and saves it again for the next one.
  // Without this, the clip of each state would be intersected with those of the states before it.
  void ApplyState(const TDeviceContext::TState& S, Integer Base) {
    DC.Restore(Base);
    DC.Save();
    TPenData Pen = S.Pen;
    // Pens of width 1 stay as they are at every scale. Wider ones follow the mean of the two
    // factors, so width 4 at scales 1 and 2 becomes 6.
    if (Pen.Width > 1) Pen.Width = std::max<Integer>(1, Len(Pen.Width, (SX + SY) / 2));
    DC.SelectPen(Pen);
    DC.SelectBrush(S.Brush);
    TFontData F = S.Font;
    F.Height = Len(F.Height, SY);
    // Strong reduction can round the height to zero. One unit with the recorded sign is used
    // instead, so the font keeps a height and the sign's meaning.
    if (F.Height == 0 && S.Font.Height != 0) F.Height = S.Font.Height < 0 ? -1 : 1;
    DC.SelectFont(F);
    DC.SetROP2(S.Rop2);
    DC.SetBkMode(S.BkMode);
    DC.SetBkColor(S.BkColor);
    DC.SetTextColor(S.TextColor);
    // Each text record carries its own position, which the current-position flag would make the
    // context ignore.
    DC.SetTextAlign(S.TextAlign & ~TA_UPDATECP);
    DC.SetBrushOrigin(TPoint(X(S.BrushOrigin.X), Y(S.BrushOrigin.Y)));
    DC.SetPolyFillMode(S.PolyFillMode);
    if (S.HasClip) {
      // Dest is in logical coordinates but the clip region is applied in device coordinates, so
      // the device position of the logical origin is added.
      TPoint O = DC.LogicalToDevice(TPoint());
      DC.IntersectClipRegion(S.Clip.Transformed(SX, SY, Dest.Left + O.X, Dest.Top + O.Y));
    }
  }

  // Reads Ints at fixed positions without checking, so a record must hold as many as IntCount
  // gives for its code. LoadFromStream reads exactly that number; a point list starts with its
  // count.
  void Play(const TMetafileOp& Op) {
    const auto& I = Op.Ints;
    switch (Op.Code) {
      case moPolyline:
      case moPolygon:
      case moPolyBezier: {
        std::vector<TPoint> P;
        for (Integer K = 0; K < I[0]; ++K) P.push_back(Pt(I, 1 + 2 * size_t(K)));
        if (Op.Code == moPolyline)
          DC.Polyline(P.data(), P.size());
        else if (Op.Code == moPolygon)
          DC.Polygon(P.data(), P.size());
        else
          DC.PolyBezier(P.data(), P.size());
        break;
      }
      case moRectangle: DC.Rectangle(Rc(I, 0)); break;
      case moEllipse: DC.Ellipse(Rc(I, 0)); break;
      case moRoundRect: DC.RoundRect(Rc(I, 0), Len(I[4], SX), Len(I[5], SY)); break;
      case moArc: DC.Arc(Rc(I, 0), Pt(I, 4), Pt(I, 6)); break;
      case moChord: DC.Chord(Rc(I, 0), Pt(I, 4), Pt(I, 6)); break;
      case moPie: DC.Pie(Rc(I, 0), Pt(I, 4), Pt(I, 6)); break;
      case moFillRect: DC.FillRect(Rc(I, 0), Op.Brush); break;
      case moFrameRect: DC.FrameRect(Rc(I, 0), Op.Brush); break;
      case moInvertRect: DC.InvertRect(Rc(I, 0)); break;
      case moDrawFocusRect: DC.DrawFocusRect(Rc(I, 0)); break;
      case moPatBlt: DC.PatBlt(Rc(I, 0), Cardinal(I[4])); break;
      case moSetPixel: {
        TBrushData B;
        B.Color = I[2];
        // A recorded pixel fills its scaled cell but at least one pixel, so it does not vanish
        // when shrunk. With the destination at 0, position 2 covers 6 to 9 at scale 3; at scale
        // 0.25 both edges round to 1, and it covers 1 to 2.
        DC.FillRect(TRect(X(I[0]), Y(I[1]), std::max(X(I[0] + 1), X(I[0]) + 1), std::max(Y(I[1] + 1), Y(I[1]) + 1)), B);
        break;
      }
      case moExtTextOut: {
        TRect R = Rc(I, 3);
        DC.ExtTextOut(X(I[0]), Y(I[1]), Cardinal(I[2]), &R, Op.Text);
        break;
      }
      case moDrawPixmap: {
        if (!Op.Pixels || Op.PixWidth <= 0 || Op.PixHeight <= 0) break;
        TPixmap P{Op.Pixels->data(), Op.PixWidth, Op.PixHeight, Op.PixWidth};
        Integer Kind = std::clamp(I[4], 0, Integer(TBlitKind::AlphaPremultiplied));
        // The recorded opacity is multiplied by the caller's with rounding: 128 and 128 give
        // (16384 + 127) / 255 = 64.
        Byte Op8 = Byte((std::clamp(I[6], 0, 255) * Opacity + 127) / 255);
        DC.DrawPixmap(Rc(I, 0), P, TRect(0, 0, Op.PixWidth, Op.PixHeight), TBlitKind(Kind), Cardinal(I[5]), Op8);
        break;
      }
      case moFloodFill: DC.FloodFill(X(I[0]), Y(I[1]), I[2], I[3] ? fsBorder : fsSurface); break;
      default: break;
    }
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// TMetafile
// ---------------------------------------------------------------------------
TMetafile::TMetafile() = default;
TMetafile::~TMetafile() = default;

// Depends on the record alone: a canvas on which nothing was drawn still leaves one, and the
// metafile then no longer counts as empty.
bool TMetafile::GetEmpty() const { return !FRecord; }

Integer TMetafile::RecordCount() const { return FRecord ? Integer(FRecord->Ops.size()) : 0; }

void TMetafile::Clear() {
  FRecord.reset();
  FWidth = FHeight = FMMWidth = FMMHeight = 0;
  Changed(this);
}

// Clearing the millimetre width makes GetMMWidth derive it from the new pixel width instead of
// returning the old one.
void TMetafile::SetWidth(Integer V) {
  if (V == FWidth) return;
  FWidth = std::max(0, V);
  FMMWidth = 0;
  Changed(this);
}

void TMetafile::SetHeight(Integer V) {
  if (V == FHeight) return;
  FHeight = std::max(0, V);
  FMMHeight = 0;
  Changed(this);
}

namespace {
// Pixels at 96 per inch in 0.01 mm, as far as the 32-bit fields reach.
Integer PixelsToMM(Integer Pixels) {
  // Multiplies in 64 bits before dividing, so 96 pixels give exactly 2540, and caps a result too
  // large for Integer.
  return Integer(std::min<Int64>(Int64(Pixels) * 2540 / 96, std::numeric_limits<Integer>::max()));
}
}  // namespace

// A recording made for a reference device measures its pixels at that
// device's resolution; others at the screen's.
Integer TMetafile::GetMMWidth() const {
  // A stored size wins, and zero means none is stored. Next comes the reference device: a width of
  // 1200 on a device of 4800 pixels and 203 mm gives 1200 * 203 * 100 / 4800 = 5075, in hundredths
  // of a millimetre.
  if (FMMWidth) return FMMWidth;
  if (FRecord && FRecord->RefPixels.cx > 0 && FRecord->RefMM.cx > 0)
    return Integer(std::min<Int64>(Int64(FWidth) * FRecord->RefMM.cx * 100 / FRecord->RefPixels.cx,
                                   std::numeric_limits<Integer>::max()));
  return PixelsToMM(FWidth);
}
Integer TMetafile::GetMMHeight() const {
  if (FMMHeight) return FMMHeight;
  if (FRecord && FRecord->RefPixels.cy > 0 && FRecord->RefMM.cy > 0)
    return Integer(std::min<Int64>(Int64(FHeight) * FRecord->RefMM.cy * 100 / FRecord->RefPixels.cy,
                                   std::numeric_limits<Integer>::max()));
  return PixelsToMM(FHeight);
}

// The pixel width is derived at 96 per inch and cut to whole pixels: 1000 gives 96000 / 2540 = 37.
// The exact millimetre value is kept beside it.
void TMetafile::SetMMWidth(Integer V) {
  FMMWidth = std::max(0, V);
  FWidth = Integer(Int64(FMMWidth) * 96 / 2540);
  Changed(this);
}

void TMetafile::SetMMHeight(Integer V) {
  FMMHeight = std::max(0, V);
  FHeight = Integer(Int64(FMMHeight) * 96 / 2540);
  Changed(this);
}

void TMetafile::Assign(TPersistent* Source) {
  if (!Source) {
    Clear();
    return;
  }
  if (auto* M = dynamic_cast<TMetafile*>(Source)) {
    if (M == this) return;
    // The record is shared, not copied. It is held as const once a metafile owns it, so neither
    // metafile can change the other's picture through it.
    FRecord = M->FRecord;
    FWidth = M->FWidth;
    FHeight = M->FHeight;
    FMMWidth = M->FMMWidth;
    FMMHeight = M->FMMHeight;
    Enhanced = M->Enhanced;
    Changed(this);
    return;
  }
  TGraphic::Assign(Source);
}

void TMetafile::Draw(TDeviceContext& DC, const TRect& R, Byte Opacity) {
  if (!FRecord || FWidth <= 0 || FHeight <= 0) return;
  // Recorded at its own size and place into another recording (a page going
  // to the printer): playing it back would record the same calls again, so
  // they are taken over as they are.
  const TRect Own(0, 0, FWidth, FHeight);
  // Copying is allowed only if playback would change nothing: full opacity, the picture's own
  // rectangle, no shift or scale in the context and no clip.
  if (TMetafileRecord* Into = DC.Recorder();
      Into && Opacity == 255 && R == Own && DC.LogicalToDevice(R) == Own && !DC.State().HasClip) {
    Into->Ops.insert(Into->Ops.end(), FRecord->Ops.begin(), FRecord->Ops.end());
    UnionRect(Into->Extent, Into->Extent, FRecord->Extent);
    // Searches backwards for the last state copied, because that is the one in force at the end of
    // the target's list.
    for (auto It = FRecord->Ops.rbegin(); It != FRecord->Ops.rend(); ++It)
      if (It->Code == moState && It->State) {
        Into->LastState = It->State;
        break;
      }
    return;
  }
  TPlayer P{DC, double(R.Width()) / FWidth, double(R.Height()) / FHeight, R, Opacity};
  // Marks the caller's context. ApplyState returns to it before every state, and the last Restore
  // removes whatever playback has set.
  Integer Base = DC.Save();
  DC.Save();
  for (const TMetafileOp& Op : FRecord->Ops) {
    if (Op.Code == moState && Op.State)
      P.ApplyState(*Op.State, Base);
    else
      P.Play(Op);
  }
  DC.Restore(Base);
}

// Written as an enhanced metafile (EMF), which other programs read.
void TMetafile::SaveToStream(TStream* Stream) {
  if (!Stream) throw EInvalidOperation("No stream to save the metafile to");
  // The getters are used for the millimetre sizes because the fields themselves are zero when no
  // size was set.
  std::vector<uint8_t> B = WriteEmf(FRecord.get(), FWidth, FHeight, GetMMWidth(), GetMMHeight());
  Stream->WriteBuffer(B.data(), Int64(B.size()));
}

bool gfx::IsWindowsMetafile(const std::vector<uint8_t>& D) {
  // A signature matches only if the data is long enough to hold it at that place, so short input
  // is never read past its end.
  auto At = [&](size_t P, std::initializer_list<uint8_t> Bytes) {
    return D.size() >= P + Bytes.size() && std::equal(Bytes.begin(), Bytes.end(), D.begin() + std::ptrdiff_t(P));
  };
  return At(0, {0xD7, 0xCD, 0xC6, 0x9A}) || At(0, {0x01, 0x00, 0x09, 0x00}) || At(0, {0x02, 0x00, 0x09, 0x00}) ||
         (At(0, {0x01, 0x00, 0x00, 0x00}) && At(40, {' ', 'E', 'M', 'F'}));
}

void TMetafile::LoadFromStream(TStream* Stream) {
  Int64 Start;
  std::vector<uint8_t> B = ReadRest(Stream, Start);
  TIn R{B.data(), B.size()};
  // The comparison with Magic further down reads four bytes without a check of its own.
  R.Need(4);
  if (IsEnhancedMetafile(B.data(), B.size())) {
    TEmfPicture E = ReadEmf(B.data(), B.size());
    // An EMF header holds the file's total size at offset 48. The stream is left there, but never
    // beyond the bytes that were really read.
    Stream->SetPosition(Start + Int64(std::min<size_t>(B.size(), TByteReader(B.data(), B.size()).U32(48))));
    FRecord = std::move(E.Record);
    FWidth = E.Width;
    FHeight = E.Height;
    FMMWidth = E.MMWidth;
    FMMHeight = E.MMHeight;
    Enhanced = true;
    Changed(this);
    return;
  }
  if (IsPlaceableWmf(B.data(), B.size())) {
    TEmfPicture E = ReadWmf(B.data(), B.size());
    Stream->SetPosition(Start + Int64(B.size()));
    FRecord = std::move(E.Record);
    FWidth = E.Width;
    FHeight = E.Height;
    FMMWidth = E.MMWidth;
    FMMHeight = E.MMHeight;
    Enhanced = false;
    Changed(this);
    return;
  }
  // Has to come after the two readers above, since this test also matches enhanced and placeable
  // files and would refuse them.
  if (IsWindowsMetafile(B))
    Invalid("Windows metafiles (WMF) without a placeable header are not supported here: they do not give their size");
  // The platform's earlier metafile stream, as stored data may hold it.
  if (std::memcmp(B.data(), Magic, 4) != 0) Invalid("Metafile is not valid");
  R.Pos = 4;
  uint16_t Ver = R.U16(), Flags = R.U16();
  if (Ver == 0 || Ver > Version) Invalid("Metafile version is not supported");
  Integer W = R.I32(), H = R.I32(), MMW = R.I32(), MMH = R.I32();
  if (W < 0 || H < 0 || MMW < 0 || MMH < 0) Invalid("Metafile size is not valid");
  uint32_t Count = R.U32();
  // The record is built aside and the fields are set at the very end, so a damaged stream leaves
  // the present picture as it was.
  auto Rec = std::make_shared<TMetafileRecord>();
  for (uint32_t K = 0; K < Count; ++K) {
    uint16_t Code = R.U16();
    uint32_t Size = R.U32();
    R.Need(Size);
    // Each record gets a reader limited to its own bytes, so bad content cannot run into the next
    // record, and bytes left over at its end are skipped.
    TIn P{B.data() + R.Pos, Size};
    R.Pos += Size;
    TMetafileOp Op;
    Op.Code = Code;
    if (Code == moState) {
      Op.State = ReadState(P);
    } else {
      Integer N = IntCount(Code);
      if (N == 0) continue;  // a record of a later version
      if (N < 0) {
        Integer Points = P.I32();
        // Size is at least 4 here, as the count has just been read from it. A point takes 8 bytes,
        // so a record of 28 bytes can hold (28 - 4) / 8 = 3 points.
        if (Points < 0 || size_t(Points) > (Size - 4) / 8) Invalid("Metafile record is not valid");
        N = 1 + 2 * Points;
        Op.Ints.push_back(Points);
        for (Integer I = 1; I < N; ++I) Op.Ints.push_back(P.I32());
      } else {
        for (Integer I = 0; I < N; ++I) Op.Ints.push_back(P.I32());
      }
      if (Code == moFillRect || Code == moFrameRect) Op.Brush = P.Brush();
      if (Code == moExtTextOut) Op.Text = P.Str();
      if (Code == moDrawPixmap) Op.Pixels = P.Block(Op.PixWidth, Op.PixHeight);
    }
    Rec->Ops.push_back(std::move(Op));
  }
  // Drawing records need a state before them.
  bool HaveState = false;
  for (const auto& Op : Rec->Ops) {
    if (Op.Code == moState) HaveState = true;
    if (Op.Code != moState && !HaveState) Invalid("Metafile record has no drawing state");
  }
  Stream->SetPosition(Start + Int64(R.Pos));
  FRecord = std::move(Rec);
  FWidth = W;
  FHeight = H;
  FMMWidth = MMW;
  FMMHeight = MMH;
  Enhanced = Flags & 1;
  Changed(this);
}

// ---------------------------------------------------------------------------
// TMetafileCanvas
// ---------------------------------------------------------------------------
TMetafileCanvas::TMetafileCanvas(TMetafile* AMetafile, HDC ReferenceDevice)
    : FMetafile(AMetafile), FRecord(std::make_unique<TMetafileRecord>()) {
  if (!FMetafile) throw EInvalidGraphicOperation("A metafile canvas needs a metafile");
  // A printer (or another device that is not the screen) as the reference:
  // the picture is measured in its pixels.
  if (ReferenceDevice && GetDeviceCaps(ReferenceDevice, TECHNOLOGY) != DT_RASDISPLAY) {
    Integer Ppx = GetDeviceCaps(ReferenceDevice, LOGPIXELSX), Ppy = GetDeviceCaps(ReferenceDevice, LOGPIXELSY);
    Integer W = GetDeviceCaps(ReferenceDevice, PHYSICALWIDTH), H = GetDeviceCaps(ReferenceDevice, PHYSICALHEIGHT);
    // Falls back to the printable area when the device gives no physical page size.
    if (W <= 0 || H <= 0) {
      W = GetDeviceCaps(ReferenceDevice, HORZRES);
      H = GetDeviceCaps(ReferenceDevice, VERTRES);
    }
    if (Ppx > 0 && Ppy > 0 && W > 0 && H > 0) {
      FRecord->RefPixels = TSize(W, H);
      // Pixels become millimetres through the resolution: 4960 pixels at 600 per inch give 209.97,
      // rounded to 210. The minimum is 1 because zero would mean that there is no reference
      // device.
      FRecord->RefMM = TSize(std::max<Integer>(1, Integer(std::lround(W * 25.4 / Ppx))),
                             std::max<Integer>(1, Integer(std::lround(H * 25.4 / Ppy))));
    }
  }
  auto DC = std::make_unique<TDeviceContext>();
  // The context gets a plain pointer to a record this canvas owns, which is why the destructor
  // detaches it before giving the record away.
  DC->SetRecorder(FRecord.get());
  SetOwnedDC(std::move(DC));
}

// This is where the recording reaches the metafile, which must therefore outlive its canvas. The
// recorder is detached and the context freed before the record moves, so no later call can write
// into it.
TMetafileCanvas::~TMetafileCanvas() {
  DC()->SetRecorder(nullptr);
  FreeHandle();
  TRect E = FRecord->Extent;
  FMetafile->FRecord = std::shared_ptr<const TMetafileRecord>(std::move(FRecord));
  // The size is taken from the drawing only if neither side was set. It is measured from the
  // origin, not from the drawing's left edge: content from 20 to 120 gives a width of 120.
  if (FMetafile->FWidth == 0 && FMetafile->FHeight == 0) {
    FMetafile->FWidth = std::max(0, E.Right);
    FMetafile->FHeight = std::max(0, E.Bottom);
  }
  FMetafile->Changed(FMetafile);
}

}  // namespace vcl
