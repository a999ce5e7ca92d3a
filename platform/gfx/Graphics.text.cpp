// Text: font resolution through fontconfig, FreeType metrics in the OS's
// terms, glyph rendering through Cairo, and the DrawText layout engine.
#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string_view>
#include <unordered_map>

#include "Graphics.internal.h"
#include "SysUtils.h"

namespace vcl {

// ---------------------------------------------------------------------------
// Font resolution
// ---------------------------------------------------------------------------
namespace {

struct TFamilyAlias {
  const char* Name;
  const char* Family;
};

// The framework's customary faces, mapped to metric-compatible families.
constexpr TFamilyAlias Aliases[] = {
    {"Tahoma", "Liberation Sans"},       {"MS Sans Serif", "Liberation Sans"},
    {"Microsoft Sans Serif", "Liberation Sans"}, {"MS Shell Dlg", "Liberation Sans"},
    {"MS Shell Dlg 2", "Liberation Sans"}, {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},    {"Segoe UI", "Liberation Sans"},
    {"Verdana", "DejaVu Sans"},          {"System", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"}, {"Times", "Liberation Serif"},
    {"MS Serif", "Liberation Serif"},    {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},      {"Lucida Console", "Liberation Mono"},
    {"Consolas", "Liberation Mono"},     {"Fixedsys", "Liberation Mono"},
    {"Terminal", "Liberation Mono"},
};

String FcFamilyOf(FcPattern* P) {
  FcChar8* F = nullptr;
  if (FcPatternGetString(P, FC_FAMILY, 0, &F) == FcResultMatch && F) return reinterpret_cast<const char*>(F);
  return String();
}

FcPattern* MatchPattern(const String& Family, bool Bold, bool Italic) {
  FcPattern* Pat = FcPatternCreate();
  FcPatternAddString(Pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(Family.c_str()));
  FcPatternAddInteger(Pat, FC_WEIGHT, Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(Pat, FC_SLANT, Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, Pat, FcMatchPattern);
  FcDefaultSubstitute(Pat);
  FcResult R;
  FcPattern* M = FcFontMatch(nullptr, Pat, &R);
  FcPatternDestroy(Pat);
  return M;
}

// What a face tells about its design, in font units.
struct TFaceInfo {
  cairo_font_face_t* Face = nullptr;
  double Units = 2048;
  double WinAscent = 0, WinDescent = 0, HheaAscent = 0, HheaDescent = 0, LineGap = 0;
  double AvgWidth = 0, MaxAdvance = 0, UnderlinePos = 0, UnderlineSize = 0, StrikePos = 0,
         StrikeSize = 0;
  bool FixedPitch = false;
  Integer Family = 0x20;
};

struct TScaledFont {
  cairo_scaled_font_t* Font = nullptr;
  const TFaceInfo* Info = nullptr;
  TTextMetric Metric;
  Integer UnderlineY = 1, UnderlineH = 1, StrikeY = 0, StrikeH = 1;
};

std::mutex FontLock;

std::map<String, String>& ResolvedNames() {
  static auto* M = new std::map<String, String>();
  return *M;
}

std::map<std::tuple<String, bool, bool>, TFaceInfo>& Faces() {
  static auto* M = new std::map<std::tuple<String, bool, bool>, TFaceInfo>();
  return *M;
}

std::map<std::tuple<const TFaceInfo*, Integer, bool, bool>, TScaledFont>& ScaledFonts() {
  static auto* M = new std::map<std::tuple<const TFaceInfo*, Integer, bool, bool>, TScaledFont>();
  return *M;
}

String ResolveLocked(const String& Name) {
  String Key = LowerCase(Name);
  auto It = ResolvedNames().find(Key);
  if (It != ResolvedNames().end()) return It->second;
  String Family;
  for (const auto& A : Aliases)
    if (SameText(Name, A.Name)) Family = A.Family;
  if (Family.empty()) {
    FcPattern* M = MatchPattern(Name, false, false);
    if (M) {
      Family = FcFamilyOf(M);
      FcPatternDestroy(M);
    }
  }
  if (Family.empty()) Family = "DejaVu Sans";
  ResolvedNames()[Key] = Family;
  return Family;
}

const TFaceInfo& FaceLocked(const String& Family, bool Bold, bool Italic) {
  auto Key = std::make_tuple(Family, Bold, Italic);
  auto It = Faces().find(Key);
  if (It != Faces().end()) return It->second;
  TFaceInfo I;
  FcPattern* M = MatchPattern(Family, Bold, Italic);
  I.Face = cairo_ft_font_face_create_for_pattern(M);
  FcChar8* File = nullptr;
  Integer Index = 0;
  FcPatternGetString(M, FC_FILE, 0, &File);
  FcPatternGetInteger(M, FC_INDEX, 0, &Index);
  FT_Library Lib;
  FT_Face F;
  if (File && FT_Init_FreeType(&Lib) == 0) {
    if (FT_New_Face(Lib, reinterpret_cast<const char*>(File), Index, &F) == 0) {
      I.Units = F->units_per_EM ? F->units_per_EM : 2048;
      I.HheaAscent = F->ascender;
      I.HheaDescent = -F->descender;
      I.LineGap = F->height - (F->ascender - F->descender);
      I.MaxAdvance = F->max_advance_width;
      I.UnderlinePos = -F->underline_position;
      I.UnderlineSize = F->underline_thickness;
      I.FixedPitch = FT_IS_FIXED_WIDTH(F);
      I.WinAscent = I.HheaAscent;
      I.WinDescent = I.HheaDescent;
      I.StrikePos = I.HheaAscent * 0.3;
      I.StrikeSize = I.UnderlineSize;
      if (auto* OS2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(F, FT_SFNT_OS2)); OS2 && OS2->version != 0xFFFF) {
        if (OS2->usWinAscent + OS2->usWinDescent > 0) {
          I.WinAscent = OS2->usWinAscent;
          I.WinDescent = OS2->usWinDescent;
        }
        I.AvgWidth = OS2->xAvgCharWidth;
        I.StrikePos = OS2->yStrikeoutPosition;
        I.StrikeSize = OS2->yStrikeoutSize;
        Byte FamilyClass = Byte(OS2->sFamilyClass >> 8);
        I.Family = FamilyClass >= 1 && FamilyClass <= 7 ? 0x10 : 0x20;
      }
      if (auto* HH = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(F, FT_SFNT_HHEA)))
        I.LineGap = HH->Line_Gap;
      if (I.FixedPitch) I.Family = 0x30;
      FT_Done_Face(F);
    }
    FT_Done_FreeType(Lib);
  }
  FcPatternDestroy(M);
  if (I.AvgWidth <= 0) I.AvgWidth = I.MaxAdvance / 2;
  return Faces().emplace(Key, I).first->second;
}

Integer CeilPx(double V) { return Integer(std::ceil(V - 1e-6)); }

const TScaledFont& ScaledLocked(const TFontData& D) {
  String Family = ResolveLocked(D.Name);
  bool Bold = D.Style.Contains(fsBold), Italic = D.Style.Contains(fsItalic);
  const TFaceInfo& I = FaceLocked(Family, Bold, Italic);
  double Cell = I.WinAscent + I.WinDescent;
  Integer Ppem = D.Height < 0 ? -D.Height : D.Height > 0 ? Integer(std::lround(D.Height * I.Units / Cell)) : 12;
  Ppem = std::clamp(Ppem, 1, 2000);
  // A cell height is an upper bound, as the OS treats it.
  while (D.Height > 0 && Ppem > 1 &&
         CeilPx(I.WinAscent * Ppem / I.Units) + CeilPx(I.WinDescent * Ppem / I.Units) > D.Height)
    --Ppem;
  bool Under = D.Style.Contains(fsUnderline), Strike = D.Style.Contains(fsStrikeOut);
  auto Key = std::make_tuple(&I, Ppem, Under, Strike);
  auto It = ScaledFonts().find(Key);
  if (It != ScaledFonts().end()) return It->second;

  TScaledFont S;
  S.Info = &I;
  cairo_matrix_t FM, CTM;
  cairo_matrix_init_scale(&FM, Ppem, Ppem);
  cairo_matrix_init_identity(&CTM);
  cairo_font_options_t* O = cairo_font_options_create();
  cairo_font_options_set_antialias(O, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(O, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_hint_metrics(O, CAIRO_HINT_METRICS_ON);
  S.Font = cairo_scaled_font_create(I.Face, &FM, &CTM, O);
  cairo_font_options_destroy(O);

  double K = Ppem / I.Units;
  TTextMetric& M = S.Metric;
  M.tmAscent = CeilPx(I.WinAscent * K);
  M.tmDescent = CeilPx(I.WinDescent * K);
  M.tmHeight = M.tmAscent + M.tmDescent;
  M.tmInternalLeading = std::max(0, M.tmHeight - Ppem);
  double Gap = I.LineGap - ((I.WinAscent + I.WinDescent) - (I.HheaAscent + I.HheaDescent));
  M.tmExternalLeading = std::max(0, Integer(std::lround(Gap * K)));
  M.tmAveCharWidth = std::max(1, Integer(std::lround(I.AvgWidth * K)));
  M.tmMaxCharWidth = std::max(1, Integer(std::lround(I.MaxAdvance * K)));
  M.tmWeight = Bold ? 700 : 400;
  M.tmItalic = Italic;
  M.tmUnderlined = Under;
  M.tmStruckOut = Strike;
  M.tmPitchAndFamily = Byte((I.FixedPitch ? 0 : 1) | 2 | 4 | I.Family);
  M.tmCharSet = D.Charset == DEFAULT_CHARSET ? ANSI_CHARSET : D.Charset;
  S.UnderlineY = std::max(1, Integer(std::lround(I.UnderlinePos * K)));
  S.UnderlineH = std::max(1, Integer(std::lround(I.UnderlineSize * K)));
  S.StrikeY = Integer(std::lround(I.StrikePos * K));
  S.StrikeH = std::max(1, Integer(std::lround(I.StrikeSize * K)));
  return ScaledFonts().emplace(Key, S).first->second;
}

// Glyphs of a line laid out from x = 0 on the baseline y = 0.
struct TGlyphRun {
  std::vector<cairo_glyph_t> Glyphs;
  double Advance = 0;
  cairo_text_extents_t Ink{};
};

void Shape(const TScaledFont& F, const String& Text, TGlyphRun& Run) {
  if (Text.empty()) return;
  String Clean = text::SanitiseUTF8(Text);
  cairo_glyph_t* Glyphs = nullptr;
  int Count = 0;
  if (cairo_scaled_font_text_to_glyphs(F.Font, 0, 0, Clean.data(), int(Clean.size()), &Glyphs, &Count, nullptr,
                                       nullptr, nullptr) != CAIRO_STATUS_SUCCESS)
    return;
  Run.Glyphs.assign(Glyphs, Glyphs + Count);
  cairo_glyph_free(Glyphs);
  cairo_scaled_font_glyph_extents(F.Font, Run.Glyphs.data(), Count, &Run.Ink);
  Run.Advance = Run.Ink.x_advance;
}

// A map of what was used lately, in two generations: when the young one is
// full the old one is dropped and the young one takes its place; what is
// found in the old one moves back to the young one. Values stay put until a
// generation is dropped.
template <class K, class V, class Hash, class Equal = std::equal_to<K>>
class TGenerations {
 public:
  explicit TGenerations(size_t Limit) : FLimit(Limit) {}
  // The value kept for Probe, or a new one from MakeKey() and MakeValue().
  template <class P, class MK, class MV>
  V& Get(const P& Probe, MK&& MakeKey, MV&& MakeValue) {
    if (auto It = FYoung.find(Probe); It != FYoung.end()) return It->second;
    if (FYoung.size() >= FLimit) {
      FOld = std::move(FYoung);
      FYoung.clear();
    }
    if (auto It = FOld.find(Probe); It != FOld.end()) {
      auto Node = FOld.extract(It);
      return FYoung.insert(std::move(Node)).position->second;
    }
    return FYoung.emplace(MakeKey(), MakeValue()).first->second;
  }

 private:
  size_t FLimit;
  std::unordered_map<K, V, Hash, Equal> FYoung, FOld;
};

// Painting shows the same strings again and again (a text measured, then
// drawn; the same values in many cells), so each thread keeps the runs it
// shaped last, by font and text. Two generations: when the young one is
// full the old one is dropped and the young one takes its place, so the
// strings of the current paint stay.
class TRunCache {
 public:
  // The reference holds until the next call.
  const TGlyphRun& Get(const TScaledFont& F, const String& Text) {
    // A text is usually measured, then drawn.
    if (FLast && FLastFont == &F && FLastText == Text) return *FLast;
    if (Text.size() > LongText) {
      // Long texts (a memo's whole line, a pasted page) are not kept: the
      // cache stays small whatever is painted.
      FLong = TGlyphRun();
      Shape(F, Text, FLong);
      FLast = &FLong;
    } else {
      FLast = &Find(F, Text);
    }
    FLastFont = &F;
    FLastText = Text;
    return *FLast;
  }

 private:
  const TGlyphRun& Find(const TScaledFont& F, const String& Text) {
    return FRuns.Get(TProbe{&F, Text}, [&] { return TKey{&F, Text}; },
                     [&] {
                       TGlyphRun Run;
                       Shape(F, Text, Run);
                       return Run;
                     });
  }

  static constexpr size_t LongText = 512;
  struct TKey {
    const TScaledFont* Font;
    String Text;
  };
  struct TProbe {
    const TScaledFont* Font;
    std::string_view Text;
  };
  struct THash {
    using is_transparent = void;
    size_t operator()(const TProbe& K) const {
      return std::hash<std::string_view>()(K.Text) ^ (std::hash<const void*>()(K.Font) * 31);
    }
    size_t operator()(const TKey& K) const { return (*this)(TProbe{K.Font, K.Text}); }
  };
  struct TEqual {
    using is_transparent = void;
    static TProbe P(const TKey& K) { return {K.Font, K.Text}; }
    static TProbe P(const TProbe& K) { return K; }
    template <class A, class B>
    bool operator()(const A& L, const B& R) const {
      return P(L).Font == P(R).Font && P(L).Text == P(R).Text;
    }
  };
  TGenerations<TKey, TGlyphRun, THash, TEqual> FRuns{4096};
  // The run found last (nodes stay put until a generation is dropped, and
  // only Find drops one).
  const TGlyphRun* FLast = nullptr;
  TGlyphRun FLong;
  const TScaledFont* FLastFont = nullptr;
  String FLastText;
};

const TGlyphRun& ShapedRun(const TScaledFont& F, const String& Text) {
  thread_local TRunCache Cache;
  return Cache.Get(F, Text);
}

Integer WidthOf(const TScaledFont& F, const String& Text) {
  if (Text.empty()) return 0;
  return Integer(std::lround(ShapedRun(F, Text).Advance));
}

}  // namespace

String text::SanitiseUTF8(const String& S) {
  String Out;
  Out.reserve(S.size());
  size_t I = 0, N = S.size();
  while (I < N) {
    unsigned char C = S[I];
    size_t Len = C < 0x80 ? 1 : (C >> 5) == 6 ? 2 : (C >> 4) == 14 ? 3 : (C >> 3) == 30 ? 4 : 0;
    bool Ok = Len > 0 && I + Len <= N;
    for (size_t K = 1; Ok && K < Len; ++K) Ok = (static_cast<unsigned char>(S[I + K]) >> 6) == 2;
    if (Ok && Len > 1) {
      uint32_t CP = C & (0x7F >> Len);
      for (size_t K = 1; K < Len; ++K) CP = (CP << 6) | (S[I + K] & 0x3F);
      static constexpr uint32_t Min[] = {0, 0, 0x80, 0x800, 0x10000};
      Ok = CP >= Min[Len] && CP <= 0x10FFFF && (CP < 0xD800 || CP > 0xDFFF);
    }
    if (Ok && C != 0) {
      Out.append(S, I, Len);
      I += Len;
    } else {
      Out += "\xEF\xBF\xBD";
      I += 1;
    }
  }
  return Out;
}

String ResolveFontFamily(const String& Name) {
  std::lock_guard<std::mutex> G(FontLock);
  return ResolveLocked(Name);
}

std::vector<String> InstalledFontFamilies() {
  std::vector<String> R;
  FcPattern* Pat = FcPatternCreate();
  FcObjectSet* OS = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* FS = FcFontList(nullptr, Pat, OS);
  for (int I = 0; FS && I < FS->nfont; ++I) {
    String F = FcFamilyOf(FS->fonts[I]);
    if (!F.empty()) R.push_back(F);
  }
  if (FS) FcFontSetDestroy(FS);
  FcObjectSetDestroy(OS);
  FcPatternDestroy(Pat);
  std::sort(R.begin(), R.end());
  R.erase(std::unique(R.begin(), R.end()), R.end());
  return R;
}

// ---------------------------------------------------------------------------
// Device context text calls
// ---------------------------------------------------------------------------
namespace {

// The font of the last lookup on this thread: a paint selects the same few
// fonts over and over.
const TScaledFont& FontOf(const TDeviceContext& DC) {
  thread_local TFontData Last;
  thread_local const TScaledFont* LastFont = nullptr;
  if (LastFont && DC.Font() == Last) return *LastFont;
  std::lock_guard<std::mutex> G(FontLock);
  LastFont = &ScaledLocked(DC.Font());
  Last = DC.Font();
  return *LastFont;
}

// The coverage mask texts are rendered into: one per thread, grown as
// needed; each text clears and uses only its own box of it.
class TMaskCanvas {
 public:
  ~TMaskCanvas() { Release(); }
  // The mask's context, clipped to W x H at its top-left; null when no
  // surface can be made.
  cairo_t* Begin(Integer W, Integer H) {
    if (!Fit(W, H)) return nullptr;
    cairo_surface_flush(FSurface);
    uint8_t* Data = cairo_image_surface_get_data(FSurface);
    const Integer Stride = cairo_image_surface_get_stride(FSurface);
    for (Integer Y = 0; Y < H; ++Y) std::memset(Data + size_t(Y) * Stride, 0, size_t(W));
    cairo_surface_mark_dirty_rectangle(FSurface, 0, 0, W, H);
    cairo_save(FCr);
    cairo_rectangle(FCr, 0, 0, W, H);
    cairo_clip(FCr);
    return FCr;
  }
  // The rendered coverage (null on failure); ends what Begin started.
  const uint8_t* End() {
    cairo_restore(FCr);
    cairo_surface_flush(FSurface);
    if (cairo_status(FCr) != CAIRO_STATUS_SUCCESS) {
      Release();
      return nullptr;
    }
    return cairo_image_surface_get_data(FSurface);
  }
  Integer Stride() const { return cairo_image_surface_get_stride(FSurface); }

 private:
  // Masks past this size are made for the one text and freed after it.
  static constexpr Int64 KeepLimit = Int64(1) << 22;

  bool Fit(Integer W, Integer H) {
    if (FSurface && W <= FWidth && H <= FHeight && !FTemporary) return true;
    Release();
    FTemporary = Int64(W) * H > KeepLimit;
    FWidth = FTemporary ? W : std::max({W, FWidth, Integer(512)});
    FHeight = FTemporary ? H : std::max({H, FHeight, Integer(64)});
    FSurface = cairo_image_surface_create(CAIRO_FORMAT_A8, FWidth, FHeight);
    FCr = cairo_create(FSurface);
    if (cairo_surface_status(FSurface) == CAIRO_STATUS_SUCCESS && cairo_status(FCr) == CAIRO_STATUS_SUCCESS)
      return true;
    Release();
    return false;
  }
  void Release() {
    if (FCr) cairo_destroy(FCr);
    if (FSurface) cairo_surface_destroy(FSurface);
    FCr = nullptr;
    FSurface = nullptr;
    FWidth = FHeight = 0;
  }

  cairo_surface_t* FSurface = nullptr;
  cairo_t* FCr = nullptr;
  Integer FWidth = 0, FHeight = 0;
  bool FTemporary = false;
};

std::atomic<bool> Shortcuts{true};

// What a bitmap's drawing context was left with by the last text drawn
// through it; kept on the context, so it goes with it.
struct THeldState {
  bool Valid = false;
  TRect Area;
  uint32_t Color = 0;
  cairo_scaled_font_t* Font = nullptr;
};

THeldState& HeldStateOf(cairo_t* Cr) {
  static const cairo_user_data_key_t Key{};
  if (auto* H = static_cast<THeldState*>(cairo_get_user_data(Cr, &Key))) return *H;
  auto* H = new THeldState;
  if (cairo_set_user_data(Cr, &Key, H, [](void* P) { delete static_cast<THeldState*>(P); }) !=
      CAIRO_STATUS_SUCCESS) {
    // Not kept: a fresh state each time sets everything up.
    thread_local THeldState Loose;
    delete H;
    Loose = THeldState();
    return Loose;
  }
  return *H;
}

// Where the ink of a run may begin, from the top of its line (0 or less).
Integer InkTopOf(const TScaledFont& F, const TGlyphRun& Run) {
  return std::min(0, F.Metric.tmAscent + Integer(std::floor(Run.Ink.y_bearing)));
}

bool OneRectangle(const TClipRegion& R) { return R.Bands().size() == 1 && R.Bands()[0].Spans.size() == 1; }

// The turn of a font in radians (counter-clockwise on the screen); 0 for
// upright text.
double TurnOf(const TFontData& D) {
  Integer A = D.Orientation % 3600;
  return A == 0 ? 0.0 : A * M_PI / 1800.0;
}

// Draws one run of text turned by Turn about X,Y (bitmap pixels), its
// unturned top-left, through a coverage mask; with Back the turned text
// cell is first filled with the background colour.
void RenderTurnedRun(TDeviceContext& DC, const TScaledFont& F, double Turn, Integer X, Integer Y,
                     const String& Text, const TRect* Limit, bool Back) {
  const TGlyphRun& Run = ShapedRun(F, Text);
  const TTextMetric& M = F.Metric;
  double Adv = std::round(Run.Advance);
  double L = std::min(0.0, Run.Ink.x_bearing) - 1, R = std::max(Adv, Run.Ink.x_bearing + Run.Ink.width) + 1;
  double T = std::min(0.0, M.tmAscent + Run.Ink.y_bearing), B = std::max<double>(M.tmHeight, M.tmAscent + Run.Ink.y_bearing + Run.Ink.height);
  const double C = std::cos(Turn), S = std::sin(Turn);
  double MinX = 1e18, MinY = 1e18, MaxX = -1e18, MaxY = -1e18;
  for (double PX : {L, R})
    for (double PY : {T, B}) {  // y grows downwards: a counter-clockwise turn
      double RX = PX * C + PY * S, RY = -PX * S + PY * C;
      MinX = std::min(MinX, RX), MaxX = std::max(MaxX, RX);
      MinY = std::min(MinY, RY), MaxY = std::max(MaxY, RY);
    }
  TRect Full(X + Integer(std::floor(MinX)) - 1, Y + Integer(std::floor(MinY)) - 1, X + Integer(std::ceil(MaxX)) + 1,
             Y + Integer(std::ceil(MaxY)) + 1),
      Box;
  const TClipRegion& Clip = TRaster::Clip(DC);
  if (!IntersectRect(Box, Full, Clip.Bounds()) || (Limit && !IntersectRect(Box, Box, *Limit)) ||
      !Clip.Intersects(Box) || !TRaster::Target(DC).Bits)
    return;
  thread_local TMaskCanvas Mask;
  auto Paint = [&](TColor Colour, auto&& Draw) {
    cairo_t* Cr = Mask.Begin(Box.Width(), Box.Height());
    if (!Cr) return;
    cairo_translate(Cr, X - Box.Left, Y - Box.Top);
    cairo_rotate(Cr, -Turn);
    Draw(Cr);
    if (const uint8_t* Data = Mask.End())
      TRaster::PaintMask(DC, Box.Left, Box.Top, Box.Width(), Box.Height(), Data, Mask.Stride(), ColorToPixel(Colour));
  };
  if (Back)
    Paint(DC.BkColor(), [&](cairo_t* Cr) {
      cairo_rectangle(Cr, 0, 0, Adv, M.tmHeight);
      cairo_fill(Cr);
    });
  Paint(DC.TextColor(), [&](cairo_t* Cr) {
    cairo_translate(Cr, 0, M.tmAscent);
    if (!Run.Glyphs.empty()) {
      cairo_set_scaled_font(Cr, F.Font);
      cairo_show_glyphs(Cr, Run.Glyphs.data(), int(Run.Glyphs.size()));
    }
    if (DC.Font().Style.Contains(fsUnderline)) cairo_rectangle(Cr, 0, F.UnderlineY, Adv, F.UnderlineH);
    if (DC.Font().Style.Contains(fsStrikeOut)) cairo_rectangle(Cr, 0, -F.StrikeY, Adv, F.StrikeH);
    cairo_fill(Cr);
  });
}

// Draws one run of text with its top-left at X,Y (bitmap pixels), inside
// the clip and Limit when given.
void RenderRun(TDeviceContext& DC, const TScaledFont& F, Integer X, Integer Y, const String& Text,
               const TRect* Limit) {
  if (Text.empty()) return;
  const TGlyphRun& Run = ShapedRun(F, Text);
  const TTextMetric& M = F.Metric;
  Integer Adv = Integer(std::lround(Run.Advance));
  Integer Left = std::min(0, Integer(std::floor(Run.Ink.x_bearing))) - 1;
  Integer Right = std::max(Adv, Integer(std::ceil(Run.Ink.x_bearing + Run.Ink.width))) + 1;
  Integer Top = InkTopOf(F, Run);
  Integer Bottom = std::max(M.tmHeight, M.tmAscent + Integer(std::ceil(Run.Ink.y_bearing + Run.Ink.height)));
  TRect Full(X + Left, Y + Top, X + Right, Y + Bottom), Box;
  const TClipRegion& Clip = TRaster::Clip(DC);
  // Only the visible part of the text is rendered.
  if (!IntersectRect(Box, Full, Clip.Bounds()) || (Limit && !IntersectRect(Box, Box, *Limit)) ||
      !Clip.Intersects(Box))
    return;
  if (!TRaster::Target(DC).Bits) return;
  uint32_t Color = ColorToPixel(DC.TextColor());
  if (!Run.Glyphs.empty() && OneRectangle(Clip) && !Shortcuts.load(std::memory_order_relaxed)) {
    if (cairo_t* Cr = TRaster::DrawContext(DC)) {
      HeldStateOf(Cr).Valid = false;
      cairo_save(Cr);
      cairo_reset_clip(Cr);
      cairo_rectangle(Cr, Box.Left, Box.Top, Box.Width(), Box.Height());
      cairo_clip(Cr);
      cairo_set_source_rgb(Cr, ((Color >> 16) & 0xFF) / 255.0, ((Color >> 8) & 0xFF) / 255.0, (Color & 0xFF) / 255.0);
      cairo_set_scaled_font(Cr, F.Font);
      cairo_translate(Cr, X, Y + M.tmAscent);
      cairo_show_glyphs(Cr, Run.Glyphs.data(), int(Run.Glyphs.size()));
      cairo_restore(Cr);
      cairo_surface_flush(cairo_get_target(Cr));
    }
  } else if (!Run.Glyphs.empty() && OneRectangle(Clip)) {
    // Inside a one-rectangle clip the text goes straight onto the pixels.
    // The glyphs' pixels lie within their ink box, so clipping to the clip
    // and Limit shows what clipping to Box shows; texts in a row under the
    // same clip and colour (the lines of one box) set up nothing again.
    if (cairo_t* Cr = TRaster::DrawContext(DC)) {
      TRect Area = Clip.Bounds();
      if (Limit) IntersectRect(Area, Area, *Limit);
      THeldState& Held = HeldStateOf(Cr);
      if (!Held.Valid || Held.Area != Area) {
        cairo_reset_clip(Cr);
        cairo_rectangle(Cr, Area.Left, Area.Top, Area.Width(), Area.Height());
        cairo_clip(Cr);
        Held.Area = Area;
      }
      if (!Held.Valid || Held.Color != Color) {
        cairo_set_source_rgb(Cr, ((Color >> 16) & 0xFF) / 255.0, ((Color >> 8) & 0xFF) / 255.0,
                             (Color & 0xFF) / 255.0);
        Held.Color = Color;
      }
      if (!Held.Valid || Held.Font != F.Font) {
        cairo_set_scaled_font(Cr, F.Font);
        Held.Font = F.Font;
      }
      Held.Valid = true;
      // Placed by moving the glyphs, so the context keeps its plain matrix.
      thread_local std::vector<cairo_glyph_t> Placed;
      Placed.assign(Run.Glyphs.begin(), Run.Glyphs.end());
      for (cairo_glyph_t& G : Placed) {
        G.x += X;
        G.y += Y + M.tmAscent;
      }
      cairo_show_glyphs(Cr, Placed.data(), int(Placed.size()));
      cairo_surface_flush(cairo_get_target(Cr));
    }
  } else if (!Run.Glyphs.empty()) {
    thread_local TMaskCanvas Mask;
    if (cairo_t* Cr = Mask.Begin(Box.Width(), Box.Height())) {
      cairo_set_scaled_font(Cr, F.Font);
      cairo_translate(Cr, X - Box.Left, Y + M.tmAscent - Box.Top);
      cairo_show_glyphs(Cr, Run.Glyphs.data(), int(Run.Glyphs.size()));
      if (const uint8_t* Data = Mask.End())
        TRaster::PaintMask(DC, Box.Left, Box.Top, Box.Width(), Box.Height(), Data, Mask.Stride(), Color);
    }
  }
  TPaintSpec Line = TRaster::SolidPaint(DC.TextColor(), R2_COPYPEN);
  if (DC.Font().Style.Contains(fsUnderline)) {
    Integer UY = Y + M.tmAscent + F.UnderlineY;
    TRaster::PaintRect(DC, TRect(X, UY, X + Adv, UY + F.UnderlineH), Line, Limit);
  }
  if (DC.Font().Style.Contains(fsStrikeOut)) {
    Integer SY = Y + M.tmAscent - F.StrikeY;
    TRaster::PaintRect(DC, TRect(X, SY, X + Adv, SY + F.StrikeH), Line, Limit);
  }
}

}  // namespace

void TRaster::SetTextShortcuts(bool On) { Shortcuts.store(On); }

TTextMetric TDeviceContext::GetTextMetrics() const { return FontOf(*this).Metric; }

TSize TDeviceContext::TextExtent(const String& Text) const {
  const TScaledFont& F = FontOf(*this);
  return TSize(WidthOf(F, Text), F.Metric.tmHeight);
}

void TDeviceContext::TextOut(Integer X, Integer Y, const String& Text) { ExtTextOut(X, Y, 0, nullptr, Text); }

void TDeviceContext::ExtTextOut(Integer X, Integer Y, Cardinal Options, const TRect* R, const String& Text) {
  const TScaledFont& F = FontOf(*this);
  Integer W = WidthOf(F, Text);
  if (FState.TextAlign & TA_UPDATECP) {
    X = FState.CurrentPos.X;
    Y = FState.CurrentPos.Y;
  }
  TPoint Ref(X, Y);
  Cardinal A = FState.TextAlign;
  if ((A & TA_CENTER) == TA_CENTER)
    X -= W / 2;
  else if (A & TA_RIGHT)
    X -= W;
  if ((A & TA_BASELINE) == TA_BASELINE)
    Y -= F.Metric.tmAscent;
  else if (A & TA_BOTTOM)
    Y -= F.Metric.tmHeight;
  const double Turn = TurnOf(FState.Font);
  if (Turn != 0) {  // the alignment moves along the turned baseline
    double DX = X - Ref.X, DY = Y - Ref.Y;
    X = Ref.X + Integer(std::lround(DX * std::cos(Turn) + DY * std::sin(Turn)));
    Y = Ref.Y + Integer(std::lround(-DX * std::sin(Turn) + DY * std::cos(Turn)));
  }
  if (A & TA_UPDATECP) FState.CurrentPos.X = (A & TA_RIGHT) && (A & TA_CENTER) != TA_CENTER ? Ref.X - W : Ref.X + W;
  if (FRecorder) {
    TMetafileOp Op{moExtTextOut};
    TPoint D = LogicalToDevice(TPoint(X, Y));
    TRect DR = R ? LogicalToDevice(*R) : TRect();
    Op.Ints = {D.X, D.Y, R ? Integer(Options & (ETO_OPAQUE | ETO_CLIPPED)) : 0, DR.Left, DR.Top, DR.Right, DR.Bottom};
    Op.Text = Text;
    TRect Ext(D.X, D.Y, D.X + W, D.Y + F.Metric.tmHeight);
    if (R && (Options & ETO_OPAQUE)) UnionRect(Ext, Ext, DR);
    UnionRect(FRecorder->Extent, FRecorder->Extent, Ext);
    // The recorded position is already aligned.
    Cardinal Saved = FState.TextAlign;
    FState.TextAlign = TA_LEFT | TA_TOP;
    Record(std::move(Op));
    FState.TextAlign = Saved;
    return;
  }
  // A clipped text narrows what it paints to R; the clip itself stays.
  const bool Clipped = R && (Options & ETO_CLIPPED);
  TRect Limit;
  if (Clipped) {
    TRect P = ToPixels(*R);
    Limit = TRect(std::min(P.Left, P.Right), std::min(P.Top, P.Bottom), std::max(P.Left, P.Right),
                  std::max(P.Top, P.Bottom));
  }
  const TRect* L = Clipped ? &Limit : nullptr;
  const bool Back = !(R && (Options & ETO_OPAQUE)) && FState.BkMode == OPAQUE && W > 0;
  if (R && (Options & ETO_OPAQUE))
    TRaster::PaintRect(*this, ToPixels(*R), TRaster::SolidPaint(FState.BkColor, R2_COPYPEN), L);
  else if (Back && Turn == 0)
    TRaster::PaintRect(*this, ToPixels(Bounds(X, Y, W, F.Metric.tmHeight)),
                       TRaster::SolidPaint(FState.BkColor, R2_COPYPEN), L);
  TPoint P = ToPixels(TPoint(X, Y));
  if (Turn != 0) {
    if (!Text.empty()) RenderTurnedRun(*this, F, Turn, P.X, P.Y, Text, L, Back);
    return;
  }
  RenderRun(*this, F, P.X, P.Y, Text, L);
}

// ---------------------------------------------------------------------------
// DrawText
// ---------------------------------------------------------------------------
namespace {

size_t PrevCharStart(const String& S, size_t I) {
  while (I > 0) {
    --I;
    if ((static_cast<unsigned char>(S[I]) & 0xC0) != 0x80) break;
  }
  return I;
}

// I, or the start of the character I falls into.
size_t CharStartAt(const String& S, size_t I) {
  while (I > 0 && I < S.size() && (static_cast<unsigned char>(S[I]) & 0xC0) == 0x80) --I;
  return I;
}

size_t NextCharStart(const String& S, size_t I) {
  if (I >= S.size()) return S.size();
  ++I;
  while (I < S.size() && (static_cast<unsigned char>(S[I]) & 0xC0) == 0x80) ++I;
  return I;
}

// The longest cut of S from From (a character boundary) up to Limit (one
// too) for which Fits(cut) holds, taking From to fit: the cut is found by
// steps that double, then by halving between the last cut that fitted and
// the first that did not, so a line costs a few measurements of about the
// length that fits, however long the text. Guess (bytes after From, 0 for
// none) is tried first, then its neighbours: the lines a long word is
// broken into are about equally long.
template <class F>
size_t LongestFit(const String& S, size_t From, size_t Limit, F&& Fits, size_t Guess = 0) {
  size_t Lo = From, Hi = Limit + 1;  // Hi: the first cut known not to fit
  size_t Step = 16;
  if (Guess > 0 && Guess < Limit - From) {
    const size_t Cut = std::max(CharStartAt(S, From + Guess), NextCharStart(S, From));
    if (Fits(Cut)) {
      Lo = Cut;
      Step = 1;  // most likely the next character no longer fits
    } else {
      // Back from the guess in doubling steps to a cut that fits.
      Hi = Cut;
      for (size_t Back = 1;; Back *= 2) {
        const size_t Try = Back >= Hi - From ? From : CharStartAt(S, Hi - Back);
        if (Try <= From) break;
        if (Fits(Try)) {
          Lo = Try;
          break;
        }
        Hi = Try;
      }
    }
  }
  for (; Hi > Limit; Step *= 2) {
    size_t Cut = Step >= Limit - Lo ? Limit : CharStartAt(S, Lo + Step);
    if (Cut <= Lo) Cut = NextCharStart(S, Lo);
    if (Cut > Limit) Cut = Limit;
    if (!Fits(Cut)) {
      Hi = Cut;
      break;
    }
    Lo = Cut;
    if (Lo >= Limit) return Limit;
  }
  for (;;) {
    size_t Mid = CharStartAt(S, Lo + (Hi - Lo) / 2);
    if (Mid <= Lo) Mid = NextCharStart(S, Lo);
    if (Mid >= Hi) return Lo;
    if (Fits(Mid))
      Lo = Mid;
    else
      Hi = Mid;
  }
}

struct TLayoutLine {
  String Text;
  std::vector<size_t> Underlines;  // byte offsets of accelerator characters
};

struct TLayout {
  const TScaledFont& F;
  Cardinal Format;
  Integer TabWidth;

  // Width with tabs expanded when asked for.
  Integer Width(const String& S) const {
    if (!(Format & DT_EXPANDTABS) || S.find('\t') == String::npos) return WidthOf(F, S);
    Integer X = 0;
    size_t Start = 0;
    for (;;) {
      size_t Tab = S.find('\t', Start);
      X += WidthOf(F, S.substr(Start, Tab == String::npos ? String::npos : Tab - Start));
      if (Tab == String::npos) return X;
      X = (X / TabWidth + 1) * TabWidth;
      Start = Tab + 1;
    }
  }

  // Removes accelerator marks: "&&" is "&", "&x" underlines x.
  TLayoutLine StripPrefix(const String& S) const {
    TLayoutLine L;
    if (Format & DT_NOPREFIX) {
      L.Text = S;
      return L;
    }
    for (size_t I = 0; I < S.size(); ++I) {
      if (S[I] != '&') {
        L.Text += S[I];
        continue;
      }
      if (I + 1 >= S.size()) break;
      if (S[I + 1] == '&') {
        L.Text += '&';
        ++I;
        continue;
      }
      L.Underlines.push_back(L.Text.size());
    }
    return L;
  }

  std::vector<TLayoutLine> Split(const TLayoutLine& All) const {
    std::vector<TLayoutLine> Lines;
    TLayoutLine Cur;
    size_t U = 0;
    for (size_t I = 0; I <= All.Text.size(); ++I) {
      while (U < All.Underlines.size() && All.Underlines[U] == I) {
        Cur.Underlines.push_back(Cur.Text.size());
        ++U;
      }
      if (I == All.Text.size()) break;
      char C = All.Text[I];
      if (C == '\r' || C == '\n') {
        if (!(Format & DT_SINGLELINE)) {
          Lines.push_back(std::move(Cur));
          Cur = TLayoutLine();
        }
        if (C == '\r' && I + 1 < All.Text.size() && All.Text[I + 1] == '\n') ++I;
        continue;
      }
      Cur.Text += C;
    }
    Lines.push_back(std::move(Cur));
    return Lines;
  }

  // Breaks a line at spaces so each part fits MaxWidth. A word longer than
  // a line overflows it, or, with edit-control line breaking, is broken
  // where it reaches the edge (at least one character to a line).
  void Wrap(const TLayoutLine& L, Integer MaxWidth, std::vector<TLayoutLine>& Out) const {
    size_t Start = 0, N = L.Text.size();
    const bool BreakWords = Format & DT_EDITCONTROL;
    // The end of the word scanned last: a word broken over many lines is
    // scanned once, not once a line.
    size_t WordFrom = String::npos, WordTo = 0;
    size_t LastPiece = 0;  // the length of the last piece of a broken word
    while (Start < N || Start == 0) {
      size_t End = Start, LastFit = String::npos;
      while (End < N) {
        size_t WordEnd = End;
        while (WordEnd < N && L.Text[WordEnd] == ' ') ++WordEnd;
        if (WordFrom <= WordEnd && WordEnd < WordTo) {
          WordEnd = WordTo;
        } else {
          WordFrom = WordEnd;
          while (WordEnd < N && L.Text[WordEnd] != ' ') ++WordEnd;
          WordTo = WordEnd;
        }
        if (BreakWords && LastFit == String::npos) {
          // The line's first word: measured only as far as it fits.
          const size_t Cut = LongestFit(
              L.Text, Start, WordEnd,
              [&](size_t C) { return Width(L.Text.substr(Start, C - Start)) <= MaxWidth; }, LastPiece);
          if (Cut < WordEnd) {
            End = std::max(Cut, NextCharStart(L.Text, Start));
            LastPiece = End - Start;
            break;
          }
        } else if (Width(L.Text.substr(Start, WordEnd - Start)) > MaxWidth && LastFit != String::npos) {
          break;
        }
        LastFit = WordEnd;
        End = WordEnd;
      }
      TLayoutLine Part;
      Part.Text = L.Text.substr(Start, End - Start);
      while (!Part.Text.empty() && Part.Text.back() == ' ') Part.Text.pop_back();
      for (size_t U : L.Underlines)
        if (U >= Start && U < Start + Part.Text.size()) Part.Underlines.push_back(U - Start);
      Out.push_back(std::move(Part));
      Start = End;
      while (Start < N && L.Text[Start] == ' ') ++Start;
      if (Start >= N) break;
    }
  }

  // Shortens a line to MaxWidth with "..." as the format asks; true if changed.
  bool Ellipsis(TLayoutLine& L, Integer MaxWidth) const {
    if (Width(L.Text) <= MaxWidth) return false;
    const String Dots = "...";
    String Result;
    if (Format & DT_PATH_ELLIPSIS) {
      size_t Sep = L.Text.find_last_of("\\/");
      String Tail = Sep == String::npos ? L.Text : L.Text.substr(Sep);
      String Head = Sep == String::npos ? String() : L.Text.substr(0, Sep);
      const size_t Len = LongestFit(Head, 0, Head.size(), [&](size_t C) {
        return Width(Head.substr(0, C) + Dots + Tail) <= MaxWidth;
      });
      Result = Head.substr(0, Len) + Dots + Tail;
      L.Text = Result;
      L.Underlines.clear();
      if (Width(Result) <= MaxWidth || !(Format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS))) return true;
    }
    // End (or word) ellipsis: the longest prefix that fits with the dots
    // (for a word ellipsis, one that ends before a space or the end).
    size_t Len = LongestFit(L.Text, 0, L.Text.size(), [&](size_t C) {
      return Width(L.Text.substr(0, C) + Dots) <= MaxWidth;
    });
    if ((Format & DT_WORD_ELLIPSIS) && Len < L.Text.size()) {
      while (Len > 0 && L.Text[Len] != ' ') Len = PrevCharStart(L.Text, Len);
    }
    String Kept = L.Text.substr(0, Len);
    while ((Format & DT_WORD_ELLIPSIS) && !Kept.empty() && Kept.back() == ' ') Kept.pop_back();
    L.Text = Kept + Dots;
    std::erase_if(L.Underlines, [&](size_t U) { return U >= Kept.size(); });
    return true;
  }
};

// A text laid out in a box: its lines with their widths.
struct TLaidOut {
  std::vector<TLayoutLine> Lines;
  std::vector<Integer> Widths;
  // Where each line's ink may begin above its top (0 or less); NoInkTop for
  // a line drawn in parts (expanded tabs), which is never passed over.
  std::vector<Integer> InkTops;
  bool Shortened = false;  // an ellipsis changed a line
  static constexpr Integer NoInkTop = std::numeric_limits<Integer>::min();
};

TLaidOut LayOut(const TLayout& Lay, const String& Text, Integer MaxWidth) {
  TLaidOut Out;
  const bool Single = Lay.Format & DT_SINGLELINE;
  for (TLayoutLine& L : Lay.Split(Lay.StripPrefix(Text))) {
    if ((Lay.Format & DT_WORDBREAK) && !Single)
      Lay.Wrap(L, MaxWidth, Out.Lines);
    else
      Out.Lines.push_back(std::move(L));
  }
  if (!(Lay.Format & DT_CALCRECT) && (Lay.Format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)))
    for (auto& L : Out.Lines) Out.Shortened |= Lay.Ellipsis(L, MaxWidth);
  Out.Widths.reserve(Out.Lines.size());
  Out.InkTops.reserve(Out.Lines.size());
  for (const auto& L : Out.Lines) {
    Out.Widths.push_back(Lay.Width(L.Text));
    if ((Lay.Format & DT_EXPANDTABS) && L.Text.find('\t') != String::npos)
      Out.InkTops.push_back(TLaidOut::NoInkTop);
    else
      Out.InkTops.push_back(L.Text.empty() ? 0 : InkTopOf(Lay.F, ShapedRun(Lay.F, L.Text)));
  }
  return Out;
}

// A view lays out the same texts in the same boxes on every paint (word
// breaking and ellipses measure many candidate lines), so each thread keeps
// the layouts it made last, by font, format, width and text; two
// generations, as the glyph runs. Long texts are laid out each time.
class TLayoutCache {
 public:
  // The reference holds until the next call.
  const TLaidOut& Get(const TLayout& Lay, Cardinal Format, const String& Text, Integer MaxWidth) {
    if (Text.size() > LongText) {
      FLong = LayOut(Lay, Text, MaxWidth);
      return FLong;
    }
    const TKey Key{&Lay.F, Format, MaxWidth, Text};
    return FLayouts.Get(Key, [&] { return Key; }, [&] { return LayOut(Lay, Text, MaxWidth); });
  }

 private:
  static constexpr size_t LongText = 512;
  struct TKey {
    const TScaledFont* Font;
    Cardinal Format;
    Integer Width;
    String Text;
    bool operator==(const TKey&) const = default;
  };
  struct THash {
    size_t operator()(const TKey& K) const {
      size_t H = std::hash<String>()(K.Text);
      for (size_t V : {size_t(std::hash<const void*>()(K.Font)), size_t(K.Format), size_t(K.Width)})
        H = H * 1000003 ^ V;
      return H;
    }
  };
  TGenerations<TKey, TLaidOut, THash> FLayouts{2048};
  TLaidOut FLong;
};

}  // namespace

Integer TDeviceContext::DrawText(String& Text, TRect& R, Cardinal Format) {
  const Cardinal Asked = Format;
  const TScaledFont& F = FontOf(*this);
  Integer TabChars = 8;
  if (Format & DT_TABSTOP) {
    TabChars = Integer((Format >> 8) & 0xFF);
    if (TabChars == 0) TabChars = 8;
    Format &= ~Cardinal(0xFF00);
  }
  TLayout Lay{F, Format, std::max(1, TabChars * F.Metric.tmAveCharWidth)};
  Integer LineH = F.Metric.tmHeight + ((Format & DT_EXTERNALLEADING) ? F.Metric.tmExternalLeading : 0);
  if (Text.empty()) {
    if (Format & DT_CALCRECT) {
      R.Right = R.Left;
      R.Bottom = R.Top;
    }
    return 0;
  }
  thread_local TLayoutCache Layouts;
  const TLaidOut& Laid = Layouts.Get(Lay, Asked, Text, std::max(0, R.Width()));
  const std::vector<TLayoutLine>& Lines = Laid.Lines;
  bool Single = Format & DT_SINGLELINE;
  bool Calc = Format & DT_CALCRECT;
  if (Laid.Shortened && (Format & DT_MODIFYSTRING)) {
    String Joined;
    for (size_t I = 0; I < Lines.size(); ++I) Joined += (I ? "\n" : "") + Lines[I].Text;
    Text = Joined;
  }
  Integer Total = LineH * Integer(Lines.size());
  if (Calc) {
    Integer MaxW = 0;
    for (Integer W : Laid.Widths) MaxW = std::max(MaxW, W);
    R.Right = R.Left + MaxW;
    R.Bottom = R.Top + Total;
    return Total;
  }
  Integer Top = R.Top;
  if (Single && (Format & DT_VCENTER))
    Top = R.Top + (R.Height() - LineH) / 2;
  else if (Single && (Format & DT_BOTTOM))
    Top = R.Bottom - LineH;
  bool Clip = !(Format & DT_NOCLIP);
  // Drawing on pixels, each text is narrowed to R as it is drawn; a
  // recording keeps the clip as a state change.
  const bool Narrow = Clip && !FRecorder;
  const TRect Within(std::min(R.Left, R.Right), std::min(R.Top, R.Bottom), std::max(R.Left, R.Right),
                     std::max(R.Top, R.Bottom));
  const Cardinal TextOptions = Narrow ? ETO_CLIPPED : 0;
  const TRect* TextRect = Narrow ? &Within : nullptr;
  if (Clip && !Narrow) {
    Save();
    IntersectClipRect(R);
  }
  Cardinal SavedAlign = SetTextAlign(TA_LEFT | TA_TOP);
  TBrushData Under;
  Under.Color = FState.TextColor;
  // A line whose ink begins below the box leaves nothing in it (its
  // background and underlines lie lower still): it is passed over.
  const bool Upright = TurnOf(FState.Font) == 0;
  // As a multi-line edit control shows it: a line after the first that the
  // bottom of the box cuts is not drawn, nor any after it.
  const bool WholeLines = (Format & DT_EDITCONTROL) && !Single && Clip;
  for (size_t I = 0; I < Lines.size(); ++I) {
    const TLayoutLine& L = Lines[I];
    Integer W = Laid.Widths[I];
    Integer X = (Format & DT_CENTER) ? R.Left + (R.Width() - W) / 2 : (Format & DT_RIGHT) ? R.Right - W : R.Left;
    Integer Y = Top + LineH * Integer(I);
    if (WholeLines && I > 0 && Y + LineH > Within.Bottom) break;
    if (Narrow && Upright && Shortcuts.load(std::memory_order_relaxed) && Laid.InkTops[I] != TLaidOut::NoInkTop && Y + Laid.InkTops[I] >= Within.Bottom)
      continue;
    if (!(Format & DT_PREFIXONLY)) {
      if ((Format & DT_EXPANDTABS) && L.Text.find('\t') != String::npos) {
        size_t Start = 0;
        Integer TX = 0;
        for (;;) {
          size_t Tab = L.Text.find('\t', Start);
          String Part = L.Text.substr(Start, Tab == String::npos ? String::npos : Tab - Start);
          ExtTextOut(X + TX, Y, TextOptions, TextRect, Part);
          TX += WidthOf(F, Part);
          if (Tab == String::npos) break;
          TX = (TX / Lay.TabWidth + 1) * Lay.TabWidth;
          Start = Tab + 1;
        }
      } else {
        ExtTextOut(X, Y, TextOptions, TextRect, L.Text);
      }
    }
    if (Format & DT_HIDEPREFIX) continue;
    for (size_t U : L.Underlines) {
      if (U >= L.Text.size()) continue;
      size_t Next = U + 1;
      while (Next < L.Text.size() && (static_cast<unsigned char>(L.Text[Next]) & 0xC0) == 0x80) ++Next;
      Integer UX1 = X + Lay.Width(L.Text.substr(0, U)), UX2 = X + Lay.Width(L.Text.substr(0, Next));
      Integer UY = Y + F.Metric.tmAscent + F.UnderlineY;
      TRect Line(UX1, UY, UX2, UY + F.UnderlineH);
      if (!Narrow || IntersectRect(Line, Line, Within)) FillRect(Line, Under);
    }
  }
  SetTextAlign(SavedAlign);
  if (Clip && !Narrow) Restore(-1);
  if (Single && (Format & (DT_VCENTER | DT_BOTTOM))) return Top - R.Top + LineH;
  return Total;
}

}  // namespace vcl

#ifdef __SANITIZE_ADDRESS__
// fontconfig's configuration parser drops a block it allocates while loading
// the system configuration; the leak checker should not report it against
// every program that draws text.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
