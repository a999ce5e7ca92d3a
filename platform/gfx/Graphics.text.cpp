// Text: font resolution through fontconfig, FreeType metrics in the OS's
// terms, fallback fonts for what the chosen font lacks, shaping through
// HarfBuzz and display order through FriBidi, glyph rendering through Cairo,
// and the DrawText layout engine.
#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <fribidi.h>
#include <ft2build.h>
#include <hb.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string_view>
#include <unordered_map>

#include "Graphics.internal.h"
#include "Graphics.shaping.h"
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
  // The font file, what it covers, and its HarfBuzz face (made when first
  // shaped with).
  String File;
  Integer Index = 0;
  FcCharSet* Charset = nullptr;
  std::vector<bool> Covers;  // the characters below CoverLimit it holds
  // Whether it is made for Chinese or Japanese: some fonts made for Korean
  // alone draw ideographs as their Hangul readings.
  bool ForHan = false;
  hb_face_t* Hb = nullptr;
  // The fonts fontconfig falls back on for characters this one lacks, best
  // first (found when first needed).
  String Request;
  bool Bold = false, Italic = false;
  // Bold made by thickening a regular face's outlines (no bold face of the
  // family): the thickened glyphs' pixels reach past the ink the glyph
  // extents report.
  bool Emboldened = false;
  bool ChainReady = false;
  std::vector<const TFaceInfo*> Chain;

  static constexpr uint32_t CoverLimit = 0x2200;
  bool Has(uint32_t C) const {
    if (C < Covers.size()) return Covers[C];
    return Charset && FcCharSetHasChar(Charset, C);
  }
};

// What a face covers, read from its pattern.
void TakeCoverage(TFaceInfo& I, FcPattern* P) {
  FcChar8* File = nullptr;
  int Index = 0;
  if (FcPatternGetString(P, FC_FILE, 0, &File) == FcResultMatch && File) I.File = reinterpret_cast<const char*>(File);
  if (FcPatternGetInteger(P, FC_INDEX, 0, &Index) == FcResultMatch) I.Index = Index;
  FcCharSet* CS = nullptr;
  if (FcPatternGetCharSet(P, FC_CHARSET, 0, &CS) == FcResultMatch && CS) I.Charset = FcCharSetCopy(CS);
  FcLangSet* Langs = nullptr;
  if (FcPatternGetLangSet(P, FC_LANG, 0, &Langs) == FcResultMatch && Langs)
    for (const char* L : {"zh-cn", "zh-tw", "ja"})
      I.ForHan |= FcLangSetHasLang(Langs, reinterpret_cast<const FcChar8*>(L)) != FcLangDifferentLang;
  I.Covers.assign(TFaceInfo::CoverLimit, false);
  for (uint32_t C = 0; I.Charset && C < TFaceInfo::CoverLimit; ++C) I.Covers[C] = FcCharSetHasChar(I.Charset, C);
}

struct TScaledFont {
  cairo_scaled_font_t* Font = nullptr;
  const TFaceInfo* Info = nullptr;
  Integer Ppem = 12;
  TTextMetric Metric;
  Integer UnderlineY = 1, UnderlineH = 1, StrikeY = 0, StrikeH = 1;
};

std::mutex FontLock;

// Cairo's FreeType fonts are shared by every thread that draws text, and
// concurrent first uses of a scaled font's glyphs have been seen to crash
// inside Cairo: glyph lookups (mapping, extents and showing) take this
// lock, as does making a scaled font (under FontLock). It is never held
// while FontLock is taken.
std::mutex GlyphLock;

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
  I.Request = Family;
  I.Bold = Bold;
  I.Italic = Italic;
  FcBool Thickened = FcFalse;
  I.Emboldened = FcPatternGetBool(M, FC_EMBOLDEN, 0, &Thickened) == FcResultMatch && Thickened;
  TakeCoverage(I, M);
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

// A face at Ppem pixels as the screen draws it.
cairo_scaled_font_t* ScaledFace(cairo_font_face_t* Face, Integer Ppem) {
  cairo_matrix_t FM, CTM;
  cairo_matrix_init_scale(&FM, Ppem, Ppem);
  cairo_matrix_init_identity(&CTM);
  cairo_font_options_t* O = cairo_font_options_create();
  cairo_font_options_set_antialias(O, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(O, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_hint_metrics(O, CAIRO_HINT_METRICS_ON);
  cairo_scaled_font_t* F;
  {
    // Making a scaled font resolves the face and sets its size in
    // FreeType, which glyph lookups on other threads use at the same time.
    std::lock_guard<std::mutex> Glyph(GlyphLock);
    F = cairo_scaled_font_create(Face, &FM, &CTM, O);
  }
  cairo_font_options_destroy(O);
  return F;
}

// Fallback faces by file, index and the style asked for (a bold request
// on a regular-only file is emboldened).
std::map<std::tuple<String, Integer, bool, bool>, TFaceInfo>& FallbackFaces() {
  static auto* M = new std::map<std::tuple<String, Integer, bool, bool>, TFaceInfo>();
  return *M;
}

// The fonts after I that fontconfig offers for the characters I lacks.
const std::vector<const TFaceInfo*>& ChainLocked(TFaceInfo& I) {
  if (I.ChainReady) return I.Chain;
  I.ChainReady = true;
  FcPattern* Pat = FcPatternCreate();
  FcPatternAddString(Pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(I.Request.c_str()));
  FcPatternAddInteger(Pat, FC_WEIGHT, I.Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(Pat, FC_SLANT, I.Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, Pat, FcMatchPattern);
  FcDefaultSubstitute(Pat);
  FcResult R;
  // Trimmed: a font that adds nothing to those before it is left out.
  FcFontSet* Set = FcFontSort(nullptr, Pat, FcTrue, nullptr, &R);
  for (int K = 0; Set && K < Set->nfont; ++K) {
    FcPattern* P = FcFontRenderPrepare(nullptr, Pat, Set->fonts[K]);
    if (!P) continue;
    FcChar8* File = nullptr;
    int Index = 0;
    FcPatternGetString(P, FC_FILE, 0, &File);
    FcPatternGetInteger(P, FC_INDEX, 0, &Index);
    if (!File || (I.File == reinterpret_cast<const char*>(File) && I.Index == Index)) {
      FcPatternDestroy(P);
      continue;
    }
    auto Key = std::make_tuple(String(reinterpret_cast<const char*>(File)), Integer(Index), I.Bold, I.Italic);
    auto It = FallbackFaces().find(Key);
    if (It == FallbackFaces().end()) {
      TFaceInfo F;
      F.Face = cairo_ft_font_face_create_for_pattern(P);
      TakeCoverage(F, P);
      It = FallbackFaces().emplace(Key, std::move(F)).first;
    }
    if (It->second.Charset) I.Chain.push_back(&It->second);
    FcPatternDestroy(P);
  }
  if (Set) FcFontSetDestroy(Set);
  FcPatternDestroy(Pat);
  return I.Chain;
}

// A face's HarfBuzz font at Ppem pixels (positions in 1/64 pixel); fonts
// are immutable, so threads shape with them at once.
hb_font_t* HbFontLocked(const TFaceInfo& I, Integer Ppem) {
  static auto* Fonts = new std::map<std::pair<const TFaceInfo*, Integer>, hb_font_t*>();
  auto Key = std::make_pair(&I, Ppem);
  if (auto It = Fonts->find(Key); It != Fonts->end()) return It->second;
  auto& Face = const_cast<TFaceInfo&>(I);
  if (!Face.Hb) {
    hb_blob_t* Blob = hb_blob_create_from_file_or_fail(Face.File.c_str());
    Face.Hb = Blob ? hb_face_create(Blob, unsigned(Face.Index)) : hb_face_get_empty();
    if (Blob) hb_blob_destroy(Blob);
    hb_face_make_immutable(Face.Hb);
  }
  hb_font_t* F = hb_font_create(Face.Hb);
  hb_font_set_scale(F, Ppem * 64, Ppem * 64);
  hb_font_set_ppem(F, unsigned(Ppem), unsigned(Ppem));
  hb_font_make_immutable(F);
  return (*Fonts)[Key] = F;
}

// A fallback face at Ppem pixels.
cairo_scaled_font_t* FallbackScaledLocked(const TFaceInfo& I, Integer Ppem) {
  static auto* Fonts = new std::map<std::pair<const TFaceInfo*, Integer>, cairo_scaled_font_t*>();
  auto Key = std::make_pair(&I, Ppem);
  if (auto It = Fonts->find(Key); It != Fonts->end()) return It->second;
  return (*Fonts)[Key] = ScaledFace(I.Face, Ppem);
}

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
  S.Ppem = Ppem;
  S.Font = ScaledFace(I.Face, Ppem);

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

// Glyphs of a line laid out from x = 0 on the baseline y = 0, in display
// order, in pieces of one font each.
struct TGlyphPiece {
  cairo_scaled_font_t* Font = nullptr;
  size_t First = 0, Count = 0;
};

struct TGlyphRun {
  std::vector<cairo_glyph_t> Glyphs;
  // The byte offset (in the repaired text) of the character each glyph
  // shows, or of the first of its cluster.
  std::vector<uint32_t> Clusters;
  std::vector<TGlyphPiece> Pieces;
  // Of shaped runs: where each glyph's advance begins and ends, and whether
  // it runs right to left.
  std::vector<double> Pens, Ends;
  std::vector<bool> Rtl;
  double Advance = 0;
  cairo_text_extents_t Ink{};
  // Shaped (fallback fonts, marks, joining, right-to-left) rather than
  // mapped character by character in the chosen font.
  bool Shaped = false;
};

// Decodes the UTF-8 character at I (valid text); Len receives its length.
uint32_t DecodeAt(const String& S, size_t I, size_t& Len) {
  const unsigned char C = S[I];
  Len = C < 0x80 ? 1 : (C >> 5) == 6 ? 2 : (C >> 4) == 14 ? 3 : (C >> 3) == 30 ? 4 : 1;
  if (I + Len > S.size()) Len = 1;
  if (Len == 1) return C;
  uint32_t CP = C & (0x7F >> Len);
  for (size_t K = 1; K < Len; ++K) CP = (CP << 6) | (S[I + K] & 0x3F);
  return CP;
}

// Characters the chosen font maps one to one, left to right, with no
// shaping: Latin, Greek and Cyrillic letters without combining marks, and
// common punctuation.
bool PlainChar(uint32_t C) {
  if (C < 0x300) return true;
  if (C >= 0x370 && C < 0x483) return true;
  if (C >= 0x48A && C < 0x530) return true;
  if (C >= 0x1E00 && C < 0x2000) return true;
  if (C >= 0x2010 && C < 0x2028) return true;
  if (C >= 0x2030 && C < 0x205F) return true;
  if (C >= 0x2070 && C < 0x20D0) return true;
  return C >= 0x2100 && C < 0x2190;
}

hb_unicode_funcs_t* Unicode() {
  static hb_unicode_funcs_t* U = hb_unicode_funcs_get_default();
  return U;
}

bool IsPictographic(uint32_t C) {
  return (C >= 0x1F000 && C < 0x1FB00) || (C >= 0x2600 && C < 0x27C0) || (C >= 0x2B00 && C < 0x2C00);
}

}  // namespace

// Whether C continues the cluster Prev is in: combining marks, joiners,
// variation selectors, emoji modifiers and joined emoji, a consonant after
// a virama, a line feed after a carriage return.
bool text::ExtendsCluster(uint32_t Prev, uint32_t C) {
  if (Prev == '\r') return C == '\n';
  if (C < 0x300) return false;
  if (C == 0x200C || C == 0x200D) return true;
  if ((C >= 0x1F3FB && C <= 0x1F3FF) || (C >= 0xE0020 && C <= 0xE007F)) return true;
  const hb_unicode_general_category_t G = hb_unicode_general_category(Unicode(), C);
  if (G == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK || G == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
      G == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK)
    return true;
  if (Prev == 0x200D && IsPictographic(C)) return true;
  return G == HB_UNICODE_GENERAL_CATEGORY_OTHER_LETTER && Prev >= 0x900 &&
         hb_unicode_combining_class(Unicode(), Prev) == HB_UNICODE_COMBINING_CLASS_VIRAMA;
}

namespace {

// The character before the one at I (a character start, above 0).
uint32_t CharBefore(const String& S, size_t I) {
  size_t P = I - 1;
  while (P > 0 && (static_cast<unsigned char>(S[P]) & 0xC0) == 0x80) --P;
  size_t Len;
  return DecodeAt(S, P, Len);
}

}  // namespace

bool text::IsClusterStart(const String& S, size_t I) {
  if (I == 0 || I >= S.size()) return true;
  if ((static_cast<unsigned char>(S[I]) & 0xC0) == 0x80) return false;
  size_t Len;
  const uint32_t Prev = CharBefore(S, I), C = DecodeAt(S, I, Len);
  auto Regional = [](uint32_t R) { return R >= 0x1F1E6 && R <= 0x1F1FF; };
  if (Regional(Prev) && Regional(C)) {
    // Regional indicators show a flag two by two: I begins one after an
    // even count of them.
    size_t Count = 0;
    for (size_t P = I; P > 0 && Regional(CharBefore(S, P)); ++Count) {
      --P;
      while (P > 0 && (static_cast<unsigned char>(S[P]) & 0xC0) == 0x80) --P;
    }
    return Count % 2 == 0;
  }
  return !ExtendsCluster(Prev, C);
}

size_t text::NextClusterStart(const String& S, size_t I) {
  const size_t N = S.size();
  if (I >= N) return N;
  do ++I;
  while (I < N && !IsClusterStart(S, I));
  return I;
}

size_t text::PrevClusterStart(const String& S, size_t I) {
  if (I > S.size()) I = S.size();
  while (I > 0) {
    --I;
    if (IsClusterStart(S, I)) break;
  }
  return I;
}

namespace {

// The glyphs and advances of the ASCII characters of a font, as cairo maps
// them one by one, kept per thread for the few fonts used last.
struct TAsciiGlyphs {
  const TScaledFont* Font = nullptr;
  unsigned long Index[128];
  double Advance[128];
  bool Known[128];
  bool Usable[128];  // mapped and moving along the baseline only
};

TAsciiGlyphs& AsciiGlyphsOf(const TScaledFont& F) {
  thread_local TAsciiGlyphs Tables[4];
  thread_local size_t Next = 0;
  for (TAsciiGlyphs& T : Tables)
    if (T.Font == &F) return T;
  TAsciiGlyphs& T = Tables[Next];
  Next = (Next + 1) % 4;
  T.Font = &F;
  std::fill(std::begin(T.Known), std::end(T.Known), false);
  return T;
}

// The text as cairo maps it, for ASCII text, from the kept glyphs: the
// same glyphs at the same places (each at the sum of the advances before
// it). False when a character cannot be mapped that way.
bool MapAscii(const TScaledFont& F, const String& Text, TGlyphRun& Run) {
  TAsciiGlyphs& T = AsciiGlyphsOf(F);
  std::lock_guard<std::mutex> Glyph(GlyphLock);
  Run.Glyphs.resize(Text.size());
  double X = 0;
  for (size_t K = 0; K < Text.size(); ++K) {
    const auto C = static_cast<unsigned char>(Text[K]);
    if (!T.Known[C]) {
      T.Known[C] = true;
      T.Usable[C] = false;
      const char One[2] = {char(C), 0};
      cairo_glyph_t* G = nullptr;
      int Count = 0;
      if (cairo_scaled_font_text_to_glyphs(F.Font, 0, 0, One, 1, &G, &Count, nullptr, nullptr, nullptr) ==
              CAIRO_STATUS_SUCCESS &&
          Count == 1) {
        cairo_text_extents_t E;
        cairo_scaled_font_glyph_extents(F.Font, G, 1, &E);
        T.Index[C] = G[0].index;
        T.Advance[C] = E.x_advance;
        T.Usable[C] = E.y_advance == 0;
      }
      cairo_glyph_free(G);
    }
    if (!T.Usable[C]) {
      Run.Glyphs.clear();
      return false;
    }
    Run.Glyphs[K] = cairo_glyph_t{T.Index[C], X, 0};
    X += T.Advance[C];
  }
  Run.Clusters.resize(Text.size());
  for (size_t K = 0; K < Text.size(); ++K) Run.Clusters[K] = uint32_t(K);
  Run.Pieces.push_back(TGlyphPiece{F.Font, 0, Text.size()});
  cairo_scaled_font_glyph_extents(F.Font, Run.Glyphs.data(), int(Run.Glyphs.size()), &Run.Ink);
  Run.Advance = Run.Ink.x_advance;
  return true;
}

// The text as the chosen font maps it, one glyph a character.
bool MapPlain(const TScaledFont& F, const String& Clean, TGlyphRun& Run) {
  size_t Chars = 0;
  for (size_t I = 0, Len; I < Clean.size(); I += Len) {
    const uint32_t C = DecodeAt(Clean, I, Len);
    // Control characters map as they always did, whatever the font holds.
    const bool Control = C < 0x20 || (C >= 0x7F && C < 0xA0);
    if (!PlainChar(C) || (!Control && !F.Info->Has(C))) return false;
    ++Chars;
  }
  cairo_glyph_t* Glyphs = nullptr;
  int Count = 0;
  std::lock_guard<std::mutex> Glyph(GlyphLock);
  if (cairo_scaled_font_text_to_glyphs(F.Font, 0, 0, Clean.data(), int(Clean.size()), &Glyphs, &Count, nullptr,
                                       nullptr, nullptr) != CAIRO_STATUS_SUCCESS)
    return true;
  Run.Glyphs.assign(Glyphs, Glyphs + Count);
  cairo_glyph_free(Glyphs);
  Run.Clusters.assign(size_t(Count), 0);
  if (size_t(Count) == Chars)
    for (size_t I = 0, K = 0, Len; I < Clean.size(); I += Len, ++K) {
      DecodeAt(Clean, I, Len);
      Run.Clusters[K] = uint32_t(I);
    }
  Run.Pieces.push_back(TGlyphPiece{F.Font, 0, size_t(Count)});
  cairo_scaled_font_glyph_extents(F.Font, Run.Glyphs.data(), Count, &Run.Ink);
  Run.Advance = Run.Ink.x_advance;
  return true;
}

// One stretch of text in one font, script and direction.
struct TItem {
  size_t From = 0, To = 0;  // byte offsets
  unsigned Level = 0;
  hb_script_t Script = HB_SCRIPT_COMMON;
  size_t Font = 0;  // index into the fonts used
};

struct TUsedFont {
  const TFaceInfo* Info;
  cairo_scaled_font_t* Font;
  hb_font_t* Hb;
};

// Fallback fonts per run of text, HarfBuzz shaping per run, FriBidi's
// display order of the runs.
void ShapeFull(const TScaledFont& F, const String& Clean, TGlyphRun& Run) {
  Run.Shaped = true;
  std::vector<uint32_t> Chars, Offsets;
  for (size_t I = 0, Len; I < Clean.size(); I += Len) {
    Chars.push_back(DecodeAt(Clean, I, Len));
    Offsets.push_back(uint32_t(I));
  }
  const size_t N = Chars.size();
  Offsets.push_back(uint32_t(Clean.size()));

  // Embedding levels.
  std::vector<FriBidiLevel> Levels(N, 0);
  {
    std::vector<FriBidiChar> U(Chars.begin(), Chars.end());
    std::vector<FriBidiCharType> Types(N);
    fribidi_get_bidi_types(U.data(), FriBidiStrIndex(N), Types.data());
    bool Any = false;
    for (FriBidiCharType T : Types) Any |= FRIBIDI_IS_RTL(T) || FRIBIDI_IS_EXPLICIT(T) || FRIBIDI_IS_ISOLATE(T);
    if (Any) {
      std::vector<FriBidiBracketType> Brackets(N);
      fribidi_get_bracket_types(U.data(), FriBidiStrIndex(N), Types.data(), Brackets.data());
      FriBidiParType Dir = FRIBIDI_PAR_ON;
      if (!fribidi_get_par_embedding_levels_ex(Types.data(), Brackets.data(), FriBidiStrIndex(N), &Dir,
                                               Levels.data()))
        std::fill(Levels.begin(), Levels.end(), 0);
      // Spaces that end the line take the paragraph's level.
      const FriBidiLevel Base = FRIBIDI_IS_RTL(Dir) ? 1 : 0;
      for (size_t K = N; K > 0 && (FRIBIDI_IS_EXPLICIT_OR_BN_OR_WS(Types[K - 1]) || FRIBIDI_IS_ISOLATE(Types[K - 1]));
           --K)
        Levels[K - 1] = Base;
    }
  }

  // Scripts: characters of any script take that of the text around them.
  std::vector<hb_script_t> Scripts(N);
  hb_script_t Last = HB_SCRIPT_INVALID;
  for (size_t K = 0; K < N; ++K) {
    hb_script_t S = hb_unicode_script(Unicode(), Chars[K]);
    if (S == HB_SCRIPT_COMMON || S == HB_SCRIPT_INHERITED || S == HB_SCRIPT_UNKNOWN) S = Last;
    Scripts[K] = Last = S;
  }
  hb_script_t Next = HB_SCRIPT_COMMON;
  for (size_t K = N; K > 0; --K) {
    if (Scripts[K - 1] == HB_SCRIPT_INVALID) Scripts[K - 1] = Next;
    Next = Scripts[K - 1];
  }

  // Fonts: the chosen one where it has the character, else the first
  // fallback that has it; a character that continues a cluster stays in
  // its font.
  std::vector<TUsedFont> Used;
  std::vector<size_t> FontOfChar(N, 0);
  {
    std::lock_guard<std::mutex> G(FontLock);
    std::map<const TFaceInfo*, size_t> Index;
    auto Use = [&](const TFaceInfo* I) {
      auto It = Index.find(I);
      if (It != Index.end()) return It->second;
      cairo_scaled_font_t* SF = I == F.Info ? F.Font : FallbackScaledLocked(*I, F.Ppem);
      Used.push_back(TUsedFont{I, SF, HbFontLocked(*I, F.Ppem)});
      return Index[I] = Used.size() - 1;
    };
    Use(F.Info);
    const std::vector<const TFaceInfo*>* Chain = nullptr;
    for (size_t K = 0; K < N; ++K) {
      const uint32_t C = Chars[K];
      if (K > 0 && text::ExtendsCluster(Chars[K - 1], C)) {
        FontOfChar[K] = FontOfChar[K - 1];
        continue;
      }
      if (F.Info->Has(C) || C < 0x20) continue;
      if (!Chain) Chain = &ChainLocked(const_cast<TFaceInfo&>(*F.Info));
      // An ideograph comes from a font made for it where one has it.
      const TFaceInfo* Pick = nullptr;
      const bool Han = Scripts[K] == HB_SCRIPT_HAN;
      for (const TFaceInfo* I : *Chain)
        if (I->Has(C) && (!Pick || I->ForHan)) {
          if (!Pick) Pick = I;
          if (!Han || I->ForHan) {
            Pick = I;
            break;
          }
        }
      if (Pick) FontOfChar[K] = Use(Pick);
    }
  }

  std::vector<TItem> Items;
  for (size_t K = 0; K < N; ++K) {
    const unsigned Level = unsigned(std::max<int>(0, Levels[K]));
    if (Items.empty() || Items.back().Level != Level || Items.back().Script != Scripts[K] ||
        Items.back().Font != FontOfChar[K])
      Items.push_back(TItem{Offsets[K], Offsets[K], Level, Scripts[K], FontOfChar[K]});
    Items.back().To = Offsets[K + 1];
  }
  // Display order: from the highest level down to the lowest odd one, each
  // stretch at that level or above is reversed.
  unsigned MaxLevel = 0, MinOdd = 1000;
  for (const TItem& I : Items) {
    MaxLevel = std::max(MaxLevel, I.Level);
    if (I.Level % 2) MinOdd = std::min(MinOdd, I.Level);
  }
  for (unsigned L = MaxLevel; L >= MinOdd && L > 0; --L)
    for (size_t K = 0; K < Items.size();) {
      if (Items[K].Level < L) {
        ++K;
        continue;
      }
      size_t E = K;
      while (E < Items.size() && Items[E].Level >= L) ++E;
      std::reverse(Items.begin() + long(K), Items.begin() + long(E));
      K = E;
    }

  struct TBuffer {
    hb_buffer_t* B = hb_buffer_create();
    ~TBuffer() { hb_buffer_destroy(B); }
  };
  thread_local TBuffer Held;
  hb_buffer_t* Buf = Held.B;
  double Pen = 0;
  std::lock_guard<std::mutex> Glyph(GlyphLock);
  for (const TItem& It : Items) {
    const TUsedFont& U = Used[It.Font];
    hb_buffer_clear_contents(Buf);
    hb_buffer_add_utf8(Buf, Clean.data(), int(Clean.size()), unsigned(It.From), int(It.To - It.From));
    hb_buffer_set_direction(Buf, It.Level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(Buf, It.Script);
    hb_buffer_set_language(Buf, hb_language_get_default());
    hb_buffer_set_cluster_level(Buf, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_GRAPHEMES);
    hb_shape(U.Hb, Buf, nullptr, 0);
    unsigned Count = 0;
    const hb_glyph_info_t* Info = hb_buffer_get_glyph_infos(Buf, &Count);
    const hb_glyph_position_t* Pos = hb_buffer_get_glyph_positions(Buf, &Count);
    if (Run.Pieces.empty() || Run.Pieces.back().Font != U.Font)
      Run.Pieces.push_back(TGlyphPiece{U.Font, Run.Glyphs.size(), 0});
    for (unsigned K = 0; K < Count; ++K) {
      // Advances as the screen font hints them, with what shaping adds
      // (kerning, marks that take no room).
      cairo_glyph_t G{Info[K].codepoint, 0, 0};
      cairo_text_extents_t E;
      cairo_scaled_font_glyph_extents(U.Font, &G, 1, &E);
      const double Nominal = hb_font_get_glyph_h_advance(U.Hb, Info[K].codepoint) / 64.0;
      const double Adv = E.x_advance + (Pos[K].x_advance / 64.0 - Nominal);
      G.x = Pen + Pos[K].x_offset / 64.0;
      G.y = -Pos[K].y_offset / 64.0;
      Run.Pens.push_back(Pen);
      Pen += Adv;
      Run.Ends.push_back(Pen);
      Run.Rtl.push_back(It.Level % 2);
      Run.Glyphs.push_back(G);
      Run.Clusters.push_back(Info[K].cluster);
    }
    Run.Pieces.back().Count = Run.Glyphs.size() - Run.Pieces.back().First;
  }
  // The ink of all pieces.
  bool Inked = false;
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  for (const TGlyphPiece& P : Run.Pieces) {
    if (P.Count == 0) continue;
    cairo_text_extents_t E;
    cairo_scaled_font_glyph_extents(P.Font, Run.Glyphs.data() + P.First, int(P.Count), &E);
    if (E.width <= 0 && E.height <= 0) continue;
    if (!Inked) {
      X1 = E.x_bearing, Y1 = E.y_bearing, X2 = E.x_bearing + E.width, Y2 = E.y_bearing + E.height;
      Inked = true;
    } else {
      X1 = std::min(X1, E.x_bearing), Y1 = std::min(Y1, E.y_bearing);
      X2 = std::max(X2, E.x_bearing + E.width), Y2 = std::max(Y2, E.y_bearing + E.height);
    }
  }
  Run.Ink.x_bearing = X1;
  Run.Ink.y_bearing = Y1;
  Run.Ink.width = X2 - X1;
  Run.Ink.height = Y2 - Y1;
  Run.Ink.x_advance = Pen;
  Run.Ink.y_advance = 0;
  Run.Advance = Pen;
}

void Shape(const TScaledFont& F, const String& Text, TGlyphRun& Run) {
  if (Text.empty()) return;
  // Plain ASCII (no NUL) needs no repair and is shaped as it stands.
  const bool Ascii = std::all_of(Text.begin(), Text.end(), [](char C) {
    const auto B = static_cast<unsigned char>(C);
    return B != 0 && B < 0x80;
  });
  if (Ascii) {
    bool Held = true;  // the chosen font holds every character
    for (char C : Text)
      if (C >= 0x20 && C != 0x7F && !F.Info->Has(uint32_t(C))) Held = false;
    if (Held && MapAscii(F, Text, Run)) return;
    if (!MapPlain(F, Text, Run)) ShapeFull(F, Text, Run);
    return;
  }
  String Clean = text::SanitiseUTF8(Text);
  if (!MapPlain(F, Clean, Run)) ShapeFull(F, Clean, Run);
}

// A map of what was used lately, in two generations: when the young one is
// full the old one is dropped and the young one takes its place; what is
// found in the old one moves back to the young one. Values stay put until a
// generation is dropped.
template <class K, class V, class Hash, class Equal = std::equal_to<K>>
class TGenerations {
 public:
  using TEntry = std::pair<const K, V>;
  explicit TGenerations(size_t Limit) : FLimit(Limit) {}
  // The entry kept for Probe, or a new one from MakeKey() and MakeValue().
  template <class P, class MK, class MV>
  TEntry& Get(const P& Probe, MK&& MakeKey, MV&& MakeValue) {
    if (auto It = FYoung.find(Probe); It != FYoung.end()) return *It;
    if (FYoung.size() >= FLimit) {
      FOld = std::move(FYoung);
      FYoung.clear();
    }
    if (auto It = FOld.find(Probe); It != FOld.end()) {
      auto Node = FOld.extract(It);
      return *FYoung.insert(std::move(Node)).position;
    }
    return *FYoung.emplace(MakeKey(), MakeValue()).first;
  }

 private:
  size_t FLimit;
  std::unordered_map<K, V, Hash, Equal> FYoung, FOld;
};

// Painting shows the same strings again and again (a text measured, then
// drawn; the same values in many cells), so each thread keeps the runs it
// shaped last, by font and text. Two generations: when the young one is
// full the old one is dropped and the young one takes its place, so the
// strings of the current paint stay; what is found in the old one moves
// back to the young one. A page scrolled on brings a new text per cell:
// the runs live in slots that are filled again, storage and all, and are
// found through an open index, so once both generations have filled a
// text not kept allocates nothing but what its shaping needs beyond the
// slot's.
class TRunCache {
 public:
  // The reference holds until the next call.
  const TGlyphRun& Get(const TScaledFont& F, const String& Text) {
    // A text is usually measured, then drawn.
    if (FLast && FLastFont == &F && *FLastText == Text) return *FLast;
    FLast = nullptr;  // a lookup may drop the generation it lies in
    if (Text.size() > LongText) {
      // Long texts (a memo's whole line, a pasted page) are not kept: the
      // cache stays small whatever is painted.
      FLong = TGlyphRun();
      Shape(F, Text, FLong);
      FLongText = Text;
      FLast = &FLong;
      FLastText = &FLongText;
    } else {
      const size_t Hash = std::hash<std::string_view>()(Text) ^ (std::hash<const void*>()(&F) * 31);
      TSlot* S = Find(FYoung, &F, Text, Hash);
      if (!S) S = &Add(F, Text, Hash);
      FLast = &S->Run;
      FLastText = &S->Text;
    }
    FLastFont = &F;
    return *FLast;
  }

 private:
  static constexpr size_t LongText = 512;
  static constexpr size_t Limit = 4096;  // runs a generation keeps
  struct TSlot {
    const TScaledFont* Font = nullptr;  // none: the slot holds nothing
    String Text;
    size_t Hash = 0;
    TGlyphRun Run;
  };
  struct TBucket {
    uint32_t Slot = 0;  // the slot's index + 1; 0: empty
    uint32_t Tag = 0;   // the high half of the hash
  };
  // Slots and index grow with use (a thread that measures a few texts
  // keeps little), up to Limit slots and twice as many buckets; a power of
  // two buckets, at most half of them taken.
  struct TGeneration {
    std::vector<TSlot> Slots;
    std::vector<TBucket> Index;
    size_t Used = 0;
  };

  static TSlot* Find(TGeneration& G, const TScaledFont* F, std::string_view Text, size_t Hash) {
    if (G.Index.empty()) return nullptr;
    const size_t Mask = G.Index.size() - 1;
    const uint32_t Tag = uint32_t(uint64_t(Hash) >> 32);
    for (size_t I = Hash & Mask;; I = (I + 1) & Mask) {
      const TBucket B = G.Index[I];
      if (B.Slot == 0) return nullptr;
      if (B.Tag != Tag) continue;
      TSlot& S = G.Slots[B.Slot - 1];
      if (S.Font == F && S.Hash == Hash && S.Text == Text) return &S;
    }
  }

  // A slot of the young generation for a text not found there: the run
  // moved from the old generation, or shaped anew.
  TSlot& Add(const TScaledFont& F, const String& Text, size_t Hash) {
    if (FYoung.Used >= Limit) {
      // The old generation goes; its slots are filled again as the young one.
      std::swap(FYoung, FOld);
      FYoung.Used = 0;
      std::fill(FYoung.Index.begin(), FYoung.Index.end(), TBucket());
    }
    if (FYoung.Index.size() < 2 * (FYoung.Used + 1)) {
      // The slots in use are all indexed afresh in twice the buckets.
      FYoung.Index.assign(std::max<size_t>(16, 2 * FYoung.Index.size()), TBucket());
      const size_t Mask = FYoung.Index.size() - 1;
      for (size_t K = 0; K < FYoung.Used; ++K) {
        const size_t H = FYoung.Slots[K].Hash;
        size_t I = H & Mask;
        while (FYoung.Index[I].Slot != 0) I = (I + 1) & Mask;
        FYoung.Index[I] = TBucket{uint32_t(K + 1), uint32_t(uint64_t(H) >> 32)};
      }
    }
    if (FYoung.Slots.size() == FYoung.Used) FYoung.Slots.emplace_back();
    TSlot& S = FYoung.Slots[FYoung.Used];
    S.Font = nullptr;  // until it holds the run
    if (TSlot* Old = Find(FOld, &F, Text, Hash)) {
      std::swap(S.Run, Old->Run);
      std::swap(S.Text, Old->Text);
      Old->Font = nullptr;
    } else {
      // A slot keeps its storage for the next text, unless it is far
      // larger than this text can need (long texts shaped once must not
      // hold their storage in every slot for good).
      const size_t Room = 4 * (Text.size() + 16);
      if (S.Text.capacity() > Room) S.Text = String();
      S.Text.assign(Text);
      if (S.Run.Glyphs.capacity() > Room || S.Run.Pens.capacity() > Room || S.Run.Clusters.capacity() > Room)
        S.Run = TGlyphRun();
      S.Run.Glyphs.clear();
      S.Run.Clusters.clear();
      S.Run.Pieces.clear();
      S.Run.Pens.clear();
      S.Run.Ends.clear();
      S.Run.Rtl.clear();
      S.Run.Advance = 0;
      S.Run.Ink = cairo_text_extents_t{};
      S.Run.Shaped = false;
      Shape(F, Text, S.Run);
    }
    S.Font = &F;
    S.Hash = Hash;
    const uint32_t Tag = uint32_t(uint64_t(Hash) >> 32);
    const size_t Mask = FYoung.Index.size() - 1;
    size_t I = Hash & Mask;
    while (FYoung.Index[I].Slot != 0) I = (I + 1) & Mask;
    FYoung.Index[I] = TBucket{uint32_t(FYoung.Used + 1), Tag};
    ++FYoung.Used;
    return S;
  }

  TGeneration FYoung, FOld;
  // The run found last and its text (slots are filled again only by a
  // lookup).
  const TGlyphRun* FLast = nullptr;
  const String* FLastText = nullptr;
  TGlyphRun FLong;
  String FLongText;
  const TScaledFont* FLastFont = nullptr;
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

  THeldState() = default;
  THeldState(const THeldState&) = delete;
  THeldState& operator=(const THeldState&) = delete;
  ~THeldState() {
    for (cairo_pattern_t* P : Sources)
      if (P) cairo_pattern_destroy(P);
  }
  // Forgets what the context was left with (the sources stay: they hold
  // nothing of the context).
  void Forget() {
    Valid = false;
    Area = TRect();
    Color = 0;
    Font = nullptr;
  }
  // The solid source of Color, made once: the columns of a list's rows
  // take turns in a few colours, and each change would make a new one.
  cairo_pattern_t* SourceOf(uint32_t Color) {
    for (size_t K = 0; K < SourceCount; ++K)
      if (Sources[K] && SourceColors[K] == Color) return Sources[K];
    const size_t K = NextSource;
    NextSource = (NextSource + 1) % SourceCount;
    if (Sources[K]) cairo_pattern_destroy(Sources[K]);
    Sources[K] = cairo_pattern_create_rgb(((Color >> 16) & 0xFF) / 255.0, ((Color >> 8) & 0xFF) / 255.0,
                                          (Color & 0xFF) / 255.0);
    SourceColors[K] = Color;
    return Sources[K];
  }

 private:
  static constexpr size_t SourceCount = 4;
  cairo_pattern_t* Sources[SourceCount] = {};
  uint32_t SourceColors[SourceCount] = {};
  size_t NextSource = 0;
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
    Loose.Forget();
    return Loose;
  }
  return *H;
}

std::atomic<bool> DeferText{true};
// Surfaces with texts waiting: while none has, a pixel access looks up nothing.
std::atomic<int> SurfacesWithPendingText{0};
// Guards the texts waiting on every surface. A bitmap's pixels are read by
// several threads at once (copies of one picture drawn in parallel), and
// each read draws what waits: one of them draws it, the others find it
// drawn. Taken before GlyphLock, never while it is held.
std::mutex PendingTextLock;
thread_local int PendingTextKept = 0;

bool InkMeets(const TRect& A, const TRect& B) {
  return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

// Texts of one font, colour and clip waiting to be drawn in one call.
struct TTextBatch {
  TRect Area;
  uint32_t Color = 0;
  cairo_scaled_font_t* Font = nullptr;  // referenced while the batch waits
  std::vector<cairo_glyph_t> Glyphs;
  std::vector<TRect> Inks;  // each text's ink box, inside Area
  TRect Bounds;             // the union of Inks
};

// The texts waiting on one surface. No two of them have ink boxes that
// meet: one glyph call composites the union of its glyphs' coverage where
// glyphs overlap, two calls composite twice, so overlapping texts would
// come out different drawn together. Texts whose boxes do not meet touch
// different pixels, so the batches may also be drawn in any order.
struct TPendingTexts {
  static constexpr size_t MaxBatches = 16;
  // Past this many texts the batches are drawn: it bounds the search of
  // their boxes and what is kept.
  static constexpr size_t MaxTexts = 256;
  cairo_t* Cr = nullptr;
  std::vector<TTextBatch> Batches;  // the first Used are waiting; the rest keep their storage
  size_t Used = 0, Texts = 0;

  ~TPendingTexts() { Forget(); }
  bool Meets(const TRect& R) const {
    for (size_t K = 0; K < Used; ++K) {
      const TTextBatch& B = Batches[K];
      if (!InkMeets(B.Bounds, R)) continue;
      for (auto It = B.Inks.rbegin(); It != B.Inks.rend(); ++It)
        if (InkMeets(*It, R)) return true;
    }
    return false;
  }
  void Forget() {
    if (Used == 0) return;
    for (size_t K = 0; K < Used; ++K) {
      TTextBatch& B = Batches[K];
      cairo_scaled_font_destroy(B.Font);
      B.Font = nullptr;
      B.Glyphs.clear();
      B.Inks.clear();
    }
    Used = Texts = 0;
    SurfacesWithPendingText.fetch_sub(1, std::memory_order_relaxed);
  }
  // Draws every batch through the context (it keeps its held state) and
  // empties them.
  void Draw() {
    if (Used == 0) return;
    THeldState& Held = HeldStateOf(Cr);
    {
      std::lock_guard<std::mutex> Glyph(GlyphLock);
      for (size_t K = 0; K < Used; ++K) {
        const TTextBatch& B = Batches[K];
        if (!Held.Valid || Held.Area != B.Area) {
          cairo_reset_clip(Cr);
          cairo_rectangle(Cr, B.Area.Left, B.Area.Top, B.Area.Width(), B.Area.Height());
          cairo_clip(Cr);
          Held.Area = B.Area;
        }
        if (!Held.Valid || Held.Color != B.Color) {
          cairo_set_source(Cr, Held.SourceOf(B.Color));
          Held.Color = B.Color;
        }
        if (!Held.Valid) Held.Font = nullptr;
        Held.Valid = true;
        if (Held.Font != B.Font) {
          cairo_set_scaled_font(Cr, B.Font);
          Held.Font = B.Font;
        }
        cairo_show_glyphs(Cr, B.Glyphs.data(), int(B.Glyphs.size()));
      }
    }
    Forget();
    cairo_surface_flush(cairo_get_target(Cr));
  }
};

const cairo_user_data_key_t PendingTextKey{};

TPendingTexts* PendingTextsOf(cairo_surface_t* S) {
  return static_cast<TPendingTexts*>(cairo_surface_get_user_data(S, &PendingTextKey));
}

// Gathers the glyphs of a one-font run, placed with their origin at X,Y,
// with those waiting on the context's surface; Ink is where they may
// colour pixels. False when nothing can be kept on the surface.
bool DeferGlyphs(cairo_t* Cr, const TRect& Area, uint32_t Color, const TGlyphRun& Run, double X, double Y,
                 const TRect& Ink) {
  std::lock_guard<std::mutex> Guard(PendingTextLock);
  cairo_surface_t* S = cairo_get_target(Cr);
  TPendingTexts* P = PendingTextsOf(S);
  if (!P) {
    P = new TPendingTexts;
    if (cairo_surface_set_user_data(S, &PendingTextKey, P, [](void* D) { delete static_cast<TPendingTexts*>(D); }) !=
        CAIRO_STATUS_SUCCESS) {
      delete P;
      return false;
    }
  }
  if (P->Used && (P->Cr != Cr || P->Texts >= TPendingTexts::MaxTexts || P->Meets(Ink))) P->Draw();
  cairo_scaled_font_t* Font = Run.Pieces.front().Font;
  size_t K = 0;
  while (K < P->Used && !(P->Batches[K].Area == Area && P->Batches[K].Color == Color && P->Batches[K].Font == Font))
    ++K;
  if (K == P->Used) {
    if (P->Used == TPendingTexts::MaxBatches) {
      P->Draw();
      K = 0;
    }
    if (P->Used == 0) SurfacesWithPendingText.fetch_add(1, std::memory_order_relaxed);
    P->Cr = Cr;
    if (P->Batches.size() <= K) P->Batches.resize(K + 1);
    TTextBatch& B = P->Batches[K];
    B.Area = Area;
    B.Color = Color;
    B.Font = cairo_scaled_font_reference(Font);
    B.Bounds = Ink;
    P->Used = K + 1;
  }
  TTextBatch& B = P->Batches[K];
  const size_t First = B.Glyphs.size();
  B.Glyphs.insert(B.Glyphs.end(), Run.Glyphs.begin(), Run.Glyphs.end());
  for (size_t I = First; I < B.Glyphs.size(); ++I) {
    B.Glyphs[I].x += X;
    B.Glyphs[I].y += Y;
  }
  B.Inks.push_back(Ink);
  UnionRect(B.Bounds, B.Bounds, Ink);
  ++P->Texts;
  return true;
}

// Shows Glyphs (those of Run, perhaps moved) piece by piece, each in its
// font; Held, when given, is the font the context has, and is kept up.
void ShowPieces(cairo_t* Cr, const TGlyphRun& Run, const cairo_glyph_t* Glyphs,
                cairo_scaled_font_t** Held = nullptr) {
  std::lock_guard<std::mutex> Glyph(GlyphLock);
  for (const TGlyphPiece& P : Run.Pieces) {
    if (P.Count == 0) continue;
    if (!Held || *Held != P.Font) {
      cairo_set_scaled_font(Cr, P.Font);
      if (Held) *Held = P.Font;
    }
    cairo_show_glyphs(Cr, Glyphs + P.First, int(P.Count));
  }
}

// Where the ink of a run may begin, from the top of its line (0 or less).
Integer InkTopOf(const TScaledFont& F, const TGlyphRun& Run) {
  return std::min(0, F.Metric.tmAscent + Integer(std::floor(Run.Ink.y_bearing)));
}

bool OneRectangle(const TClipRegion& R) { return R.Bands().size() == 1 && R.Bands()[0].Spans.size() == 1; }

// Whether the context draws onto pixels (asked without drawing what waits).
bool HasPixels(const TDeviceContext& DC) {
  const TBitmap* B = DC.SelectedBitmap();
  return B && !B->Empty();
}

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
      !Clip.Intersects(Box) || !HasPixels(DC))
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
    if (!Run.Glyphs.empty()) ShowPieces(Cr, Run, Run.Glyphs.data());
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
  if (!HasPixels(DC)) return;
  uint32_t Color = ColorToPixel(DC.TextColor());
  if (!Run.Glyphs.empty() && OneRectangle(Clip) && !Shortcuts.load(std::memory_order_relaxed)) {
    if (cairo_t* Cr = TRaster::DrawContext(DC)) {
      text::FlushPendingText(cairo_get_target(Cr));
      HeldStateOf(Cr).Valid = false;
      cairo_save(Cr);
      cairo_reset_clip(Cr);
      cairo_rectangle(Cr, Box.Left, Box.Top, Box.Width(), Box.Height());
      cairo_clip(Cr);
      cairo_set_source_rgb(Cr, ((Color >> 16) & 0xFF) / 255.0, ((Color >> 8) & 0xFF) / 255.0, (Color & 0xFF) / 255.0);
      cairo_translate(Cr, X, Y + M.tmAscent);
      ShowPieces(Cr, Run, Run.Glyphs.data());
      cairo_restore(Cr);
      cairo_surface_flush(cairo_get_target(Cr));
    }
  } else if (!Run.Glyphs.empty() && OneRectangle(Clip)) {
    // Inside a one-rectangle clip the text goes straight onto the pixels.
    // The glyphs' pixels lie within their ink box, so clipping to the clip
    // and Limit shows what clipping to Box shows; texts in a row under the
    // same clip and colour (the lines of one box) set up nothing again.
    if (cairo_t* Cr = TRaster::DrawContext(DC)) {
      // A text in the chosen font whose ink lies inside Limit needs no
      // narrowing to it: the texts of neighbouring boxes (the columns of a
      // list's rows) then share the clip's bounds and set up no clip each.
      // Shaped runs are always narrowed: the extents fallback fonts give
      // (scaled picture glyphs) can fall short of what they draw.
      TRect Area = Clip.Bounds();
      const TRect Ink(X + Integer(std::floor(Run.Ink.x_bearing)), Y + Top,
                      X + Integer(std::ceil(Run.Ink.x_bearing + Run.Ink.width)),
                      Y + M.tmAscent + Integer(std::ceil(Run.Ink.y_bearing + Run.Ink.height)));
      // Past that, a text in the chosen font is narrowed only on the sides
      // its ink crosses: the values of a list's rows cut at one column edge
      // then share one clip too.
      // Thickened glyphs can reach past their ink: always narrowed, as
      // shaped runs are.
      const bool Thickened = F.Info && F.Info->Emboldened;
      if (Limit && (Run.Shaped || Thickened)) {
        IntersectRect(Area, Area, *Limit);
      } else if (Limit) {
        if (Ink.Left < Limit->Left) Area.Left = std::max(Area.Left, Limit->Left);
        if (Ink.Top < Limit->Top) Area.Top = std::max(Area.Top, Limit->Top);
        if (Ink.Right > Limit->Right) Area.Right = std::min(Area.Right, Limit->Right);
        if (Ink.Bottom > Limit->Bottom) Area.Bottom = std::min(Area.Bottom, Limit->Bottom);
        if (Area.IsEmpty()) Area = TRect();
      }
      // A run in the chosen font alone waits to be drawn with the texts
      // after it. Its box is its glyphs' ink (as above: their pixels lie
      // within it; a pixel more on each side for how glyph images are
      // placed across), inside the clip. Rows of text one under the other
      // then keep apart however close their lines are.
      bool Done = false;
      // Thickened glyphs are drawn at once: their ink box cannot tell
      // which texts they overlap.
      if (!Run.Shaped && !Thickened && Run.Pieces.size() == 1 && DeferText.load(std::memory_order_relaxed)) {
        TRect Mark(X + Integer(std::floor(Run.Ink.x_bearing)) - 1, Y + M.tmAscent + Integer(std::floor(Run.Ink.y_bearing)),
                   X + Integer(std::ceil(Run.Ink.x_bearing + Run.Ink.width)) + 1,
                   Y + M.tmAscent + Integer(std::ceil(Run.Ink.y_bearing + Run.Ink.height)));
        // Nothing of a run whose ink misses the clip shows.
        Done = !IntersectRect(Mark, Mark, Area) || DeferGlyphs(Cr, Area, Color, Run, X, Y + M.tmAscent, Mark);
      }
      if (!Done) {
        // Drawn now: what waits goes first.
        text::FlushPendingText(cairo_get_target(Cr));
        THeldState& Held = HeldStateOf(Cr);
        if (!Held.Valid || Held.Area != Area) {
          cairo_reset_clip(Cr);
          cairo_rectangle(Cr, Area.Left, Area.Top, Area.Width(), Area.Height());
          cairo_clip(Cr);
          Held.Area = Area;
        }
        if (!Held.Valid || Held.Color != Color) {
          cairo_set_source(Cr, Held.SourceOf(Color));
          Held.Color = Color;
        }
        if (!Held.Valid) Held.Font = nullptr;
        Held.Valid = true;
        // Placed by moving the glyphs, so the context keeps its plain matrix.
        thread_local std::vector<cairo_glyph_t> Placed;
        Placed.assign(Run.Glyphs.begin(), Run.Glyphs.end());
        for (cairo_glyph_t& G : Placed) {
          G.x += X;
          G.y += Y + M.tmAscent;
        }
        ShowPieces(Cr, Run, Placed.data(), &Held.Font);
        cairo_surface_flush(cairo_get_target(Cr));
      }
    }
  } else if (!Run.Glyphs.empty()) {
    thread_local TMaskCanvas Mask;
    if (cairo_t* Cr = Mask.Begin(Box.Width(), Box.Height())) {
      cairo_translate(Cr, X - Box.Left, Y + M.tmAscent - Box.Top);
      ShowPieces(Cr, Run, Run.Glyphs.data());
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

void TRaster::SetDeferredText(bool On) { DeferText.store(On); }

void text::FlushPendingText(cairo_surface_t* S, const TRect* Touch) {
  if (!S || PendingTextKept || SurfacesWithPendingText.load(std::memory_order_relaxed) == 0) return;
  std::lock_guard<std::mutex> Guard(PendingTextLock);
  TPendingTexts* P = PendingTextsOf(S);
  if (!P || P->Used == 0 || (Touch && !P->Meets(*Touch))) return;
  P->Draw();
}

void text::DiscardPendingText(cairo_surface_t* S) {
  if (!S || SurfacesWithPendingText.load(std::memory_order_relaxed) == 0) return;
  std::lock_guard<std::mutex> Guard(PendingTextLock);
  if (TPendingTexts* P = PendingTextsOf(S)) P->Forget();
}

text::TKeepPendingText::TKeepPendingText() { ++PendingTextKept; }
text::TKeepPendingText::~TKeepPendingText() { --PendingTextKept; }

namespace {

// A cluster as shown: its bytes, where it lies across the line, and its
// direction.
struct TShownCluster {
  size_t From, To;
  double Left, Right;
  bool Rtl;
};

// The clusters of a line in logical order, each with its place on the line.
std::vector<TShownCluster> ShownClusters(const TGlyphRun& Run, const String& Clean) {
  std::vector<TShownCluster> Out;
  const size_t N = Run.Glyphs.size();
  if (N == 0) return Out;
  std::map<size_t, TShownCluster> By;
  for (size_t K = 0; K < N; ++K) {
    const double L = Run.Shaped ? Run.Pens[K] : Run.Glyphs[K].x;
    const double R = Run.Shaped ? Run.Ends[K] : K + 1 < N ? Run.Glyphs[K + 1].x : Run.Advance;
    const bool Rtl = Run.Shaped && Run.Rtl[K];
    auto [It, New] = By.try_emplace(Run.Clusters[K], TShownCluster{Run.Clusters[K], 0, L, R, Rtl});
    if (!New) {
      It->second.Left = std::min(It->second.Left, L);
      It->second.Right = std::max(It->second.Right, R);
    }
  }
  for (auto& [From, C] : By) Out.push_back(C);
  for (size_t K = 0; K < Out.size(); ++K) Out[K].To = K + 1 < Out.size() ? Out[K + 1].From : Clean.size();
  return Out;
}

// The place of byte offset O on the line: a cluster's leading edge, or a
// share of a ligature's width by bytes.
double PlaceOf(const std::vector<TShownCluster>& Cs, size_t O) {
  if (Cs.empty()) return 0;
  auto It = std::upper_bound(Cs.begin(), Cs.end(), O, [](size_t V, const TShownCluster& C) { return V < C.From; });
  if (It == Cs.begin()) return Cs.front().Rtl ? Cs.front().Right : Cs.front().Left;
  const TShownCluster& C = *(It - 1);
  if (O >= C.To) return C.Rtl ? C.Left : C.Right;  // the end of the line
  const double Share = double(O - C.From) / double(C.To - C.From) * (C.Right - C.Left);
  return C.Rtl ? C.Right - Share : C.Left + Share;
}

// The length of the well-formed UTF-8 character at I that the repaired text
// keeps, 0 for a byte it replaces.
size_t KeptCharAt(const String& S, size_t I) {
  const unsigned char C = S[I];
  const size_t Len = C < 0x80 ? 1 : (C >> 5) == 6 ? 2 : (C >> 4) == 14 ? 3 : (C >> 3) == 30 ? 4 : 0;
  if (Len == 0 || C == 0 || I + Len > S.size()) return 0;
  for (size_t K = 1; K < Len; ++K)
    if ((static_cast<unsigned char>(S[I + K]) >> 6) != 2) return 0;
  if (Len == 1) return 1;
  uint32_t CP = C & (0x7F >> Len);
  for (size_t K = 1; K < Len; ++K) CP = (CP << 6) | (S[I + K] & 0x3F);
  static constexpr uint32_t Min[] = {0, 0, 0x80, 0x800, 0x10000};
  return CP >= Min[Len] && CP <= 0x10FFFF && (CP < 0xD800 || CP > 0xDFFF) ? Len : 0;
}

// Byte offsets in a text as given and in its repaired form (each byte that
// is not UTF-8 shows as U+FFFD, three bytes): Line's offset O in Clean, or
// (Back) Clean's offset O in Line, the start of a repaired byte for an
// offset inside its replacement.
size_t RepairedOffset(const String& Line, const String& Clean, size_t O, bool Back) {
  if (Line.size() == Clean.size()) return std::min(O, Line.size());  // nothing was repaired
  size_t Raw = 0, Fixed = 0;
  while (Raw < Line.size() && (Back ? Fixed < O : Raw < O)) {
    const size_t Len = KeptCharAt(Line, Raw);
    const size_t Shown = Len ? Len : 3;  // a replaced byte shows as three
    if (Back && Fixed + Shown > O) break;
    Raw += Len ? Len : 1;
    Fixed += Shown;
  }
  return Back ? Raw : Fixed;
}

const TGlyphRun& RunOf(const TFontData& D, const String& Text) {
  const TScaledFont* F;
  {
    std::lock_guard<std::mutex> G(FontLock);
    F = &ScaledLocked(D);
  }
  return ShapedRun(*F, Text);
}

}  // namespace

bool text::IsPlain(const TFontData& D, const String& Text) { return Text.empty() || !RunOf(D, Text).Shaped; }

Integer text::CaretX(const TFontData& D, const String& Line, size_t Offset) {
  if (Line.empty()) return 0;
  const String Clean = SanitiseUTF8(Line);
  const TGlyphRun& Run = RunOf(D, Line);
  return Integer(std::lround(PlaceOf(ShownClusters(Run, Clean), RepairedOffset(Line, Clean, Offset, false))));
}

size_t text::OffsetAtX(const TFontData& D, const String& Line, Integer X) {
  if (Line.empty()) return 0;
  const String Clean = SanitiseUTF8(Line);
  const TGlyphRun& Run = RunOf(D, Line);
  const std::vector<TShownCluster> Cs = ShownClusters(Run, Clean);
  size_t Best = 0;
  double BestGap = 1e300;
  for (size_t O = 0;; O = NextClusterStart(Clean, O)) {
    const double Gap = std::abs(PlaceOf(Cs, O) - X);
    if (Gap < BestGap) BestGap = Gap, Best = O;
    if (O >= Clean.size()) break;
  }
  return RepairedOffset(Line, Clean, Best, true);
}

size_t text::VisualNeighbour(const TFontData& D, const String& Line, size_t Offset, bool Rightwards) {
  const String Clean = SanitiseUTF8(Line);
  const TGlyphRun& Run = RunOf(D, Line);
  bool AnyRtl = false;
  for (bool R : Run.Rtl) AnyRtl |= R;
  if (!AnyRtl) return Rightwards ? NextClusterStart(Line, Offset) : PrevClusterStart(Line, Offset);
  const std::vector<TShownCluster> Cs = ShownClusters(Run, Clean);
  const size_t From = RepairedOffset(Line, Clean, Offset, false);
  const double Here = PlaceOf(Cs, From);
  size_t Best = From;
  double BestX = 0;
  bool Found = false;
  for (size_t O = 0;; O = NextClusterStart(Clean, O)) {
    const double X = PlaceOf(Cs, O);
    if (O != From && (Rightwards ? X > Here + 0.5 : X < Here - 0.5) &&
        (!Found || (Rightwards ? X < BestX : X > BestX))) {
      Best = O;
      BestX = X;
      Found = true;
    }
    if (O >= Clean.size()) break;
  }
  return RepairedOffset(Line, Clean, Best, true);
}

std::vector<std::pair<Integer, Integer>> text::SelectionSpans(const TFontData& D, const String& Line, size_t From,
                                                              size_t To) {
  std::vector<std::pair<Integer, Integer>> Out;
  if (Line.empty() || From >= To) return Out;
  const String Clean = SanitiseUTF8(Line);
  const TGlyphRun& Run = RunOf(D, Line);
  From = RepairedOffset(Line, Clean, From, false);
  To = RepairedOffset(Line, Clean, To, false);
  std::vector<std::pair<double, double>> Spans;
  for (const TShownCluster& C : ShownClusters(Run, Clean)) {
    const size_t A = std::max(From, C.From), B = std::min(To, C.To);
    if (A >= B) continue;
    const double P = PlaceOf({C}, A), Q = B >= C.To ? (C.Rtl ? C.Left : C.Right) : PlaceOf({C}, B);
    Spans.emplace_back(std::min(P, Q), std::max(P, Q));
  }
  std::sort(Spans.begin(), Spans.end());
  for (const auto& [L, R] : Spans) {
    const Integer IL = Integer(std::lround(L)), IR = Integer(std::lround(R));
    if (!Out.empty() && IL <= Out.back().second)
      Out.back().second = std::max(Out.back().second, IR);
    else
      Out.emplace_back(IL, IR);
  }
  return Out;
}

std::vector<double> text::CharAdvanceEnds(const TFontData& D, const String& Text) {
  std::vector<double> Out;
  if (Text.empty()) return Out;
  const String Clean = SanitiseUTF8(Text);
  const std::vector<TShownCluster> Cs = ShownClusters(RunOf(D, Text), Clean);
  bool AnyRtl = false;
  for (const TShownCluster& C : Cs) AnyRtl |= C.Rtl;
  double Pen = 0;
  size_t K = 0;
  for (size_t I = 0, Len; I < Clean.size(); I += Len) {
    DecodeAt(Clean, I, Len);
    while (K + 1 < Cs.size() && Cs[K + 1].From <= I) ++K;
    if (K < Cs.size() && Cs[K].From == I) Pen = AnyRtl ? Pen + (Cs[K].Right - Cs[K].Left) : Cs[K].Right;
    Out.push_back(Pen);
  }
  return Out;
}

bool text::ShapedGlyphs(const TFontData& D, const String& Text, std::vector<TFaceGlyphs>& Out, double& Advance,
                        double& Ppem) {
  Out.clear();
  const TScaledFont* F;
  {
    std::lock_guard<std::mutex> G(FontLock);
    F = &ScaledLocked(D);
  }
  const TGlyphRun& Run = ShapedRun(*F, Text);
  Advance = Run.Advance;
  Ppem = F->Ppem;
  if (!Run.Shaped) return false;
  const String Clean = SanitiseUTF8(Text);
  std::vector<uint32_t> Starts(Run.Clusters);
  std::sort(Starts.begin(), Starts.end());
  Starts.erase(std::unique(Starts.begin(), Starts.end()), Starts.end());
  auto EndOf = [&](uint32_t C) {
    auto It = std::upper_bound(Starts.begin(), Starts.end(), C);
    return It == Starts.end() ? uint32_t(Clean.size()) : *It;
  };
  std::vector<bool> Told(Starts.size(), false);
  for (const TGlyphPiece& P : Run.Pieces) {
    TFaceGlyphs G;
    G.Face = cairo_scaled_font_get_font_face(P.Font);
    G.Glyphs.assign(Run.Glyphs.begin() + long(P.First), Run.Glyphs.begin() + long(P.First + P.Count));
    for (size_t K = P.First; K < P.First + P.Count;) {
      const uint32_t C = Run.Clusters[K];
      size_t E = K;
      while (E < P.First + P.Count && Run.Clusters[E] == C) ++E;
      // A cluster's text goes with its first glyphs; glyphs of it met
      // again carry none.
      const size_t Slot = size_t(std::lower_bound(Starts.begin(), Starts.end(), C) - Starts.begin());
      int Bytes = 0;
      if (Slot < Told.size() && !Told[Slot] && C < Clean.size()) {
        Told[Slot] = true;
        Bytes = int(EndOf(C) - C);
        G.Utf8.append(Clean, C, size_t(Bytes));
      }
      G.Clusters.push_back(cairo_text_cluster_t{Bytes, int(E - K)});
      K = E;
    }
    Out.push_back(std::move(G));
  }
  return true;
}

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

// Lines are cut, and ellipses placed, only between clusters: a base
// character stays with its marks, a conjunct stays whole.
size_t PrevCharStart(const String& S, size_t I) { return text::PrevClusterStart(S, I); }

// I, or the start of the cluster I falls into.
size_t CharStartAt(const String& S, size_t I) {
  if (I == 0 || I >= S.size() || text::IsClusterStart(S, I)) return I;
  return text::PrevClusterStart(S, I);
}

size_t NextCharStart(const String& S, size_t I) { return text::NextClusterStart(S, I); }

// Chinese and Japanese text has no spaces between its words: a line may
// break before or after an ideograph, a kana or a fullwidth form.
bool BreaksAround(uint32_t C) {
  return (C >= 0x2E80 && C < 0xA000 && !(C >= 0x3130 && C < 0x3190)) || (C >= 0xF900 && C < 0xFB00) ||
         (C >= 0xFE30 && C < 0xFE50) || (C >= 0xFF00 && C < 0xFF61) || (C >= 0x20000 && C < 0x40000);
}

// Marks that never begin a line (closing brackets, stops, small kana, the
// length mark) and brackets that never end one.
bool NoLineStart(uint32_t C) {
  static constexpr std::u32string_view Set =
      U"\u3001\u3002\uFF0C\uFF0E\uFF1A\uFF1B\uFF1F\uFF01\uFF09\u300D\u300F\u3011\u3015\u3009\u300B\u3019\u3017"
      U"\uFF5D\uFF3D\u30FC\u3041\u3043\u3045\u3047\u3049\u3063\u3083\u3085\u3087\u308E\u3095\u3096\u30A1"
      U"\u30A3\u30A5\u30A7\u30A9\u30C3\u30E3\u30E5\u30E7\u30EE\u30F5\u30F6\u30FB\u3005\u301C\u309D\u309E"
      U"\u30FD\u30FE)]}.,!?:;%";
  return Set.find(char32_t(C)) != std::u32string_view::npos;
}
bool NoLineEnd(uint32_t C) {
  static constexpr std::u32string_view Set = U"\uFF08\u300C\u300E\u3010\u3014\u3008\u300A\u3018\u3016\uFF5B\uFF3B([{";
  return Set.find(char32_t(C)) != std::u32string_view::npos;
}

// Whether a line may end before byte offset P (a cluster start inside a
// word).
bool BreakBefore(const String& S, size_t P) {
  if (P == 0 || P >= S.size()) return false;
  size_t Len;
  const uint32_t A = CharBefore(S, P), B = DecodeAt(S, P, Len);
  return (BreaksAround(A) || BreaksAround(B)) && !NoLineStart(B) && !NoLineEnd(A);
}

// Whether the word From..To holds a place a line may break at.
bool BreaksInside(const String& S, size_t From, size_t To) {
  for (size_t I = From, Len; I < To; I += Len)
    if (BreaksAround(DecodeAt(S, I, Len))) return true;
  return false;
}

// The last place in (From, To] a line may end at, npos for none; To is
// taken when a break may come before it (or it ends the text).
size_t LastBreak(const String& S, size_t From, size_t To) {
  for (size_t P = CharStartAt(S, To); P > From; P = PrevCharStart(S, P))
    if (P >= S.size() || BreakBefore(S, P)) return P;
  return String::npos;
}

// The first place in (From, To) a line may end at, else To.
size_t FirstBreak(const String& S, size_t From, size_t To) {
  for (size_t P = NextCharStart(S, From); P < To; P = NextCharStart(S, P))
    if (BreakBefore(S, P)) return P;
  return To;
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

  // Right-to-left reading: a line holding right-to-left letters is read
  // from the right whatever it begins with (a right-to-left mark put
  // before it, which shows nothing). Lines without such letters show as
  // they are.
  String Reading(const String& S) const {
    if (!(Format & DT_RTLREADING)) return S;
    for (size_t I = 0, Len; I < S.size(); I += Len) {
      const uint32_t C = DecodeAt(S, I, Len);
      if ((C >= 0x590 && C < 0x900) || (C >= 0xFB1D && C < 0xFE00) || (C >= 0xFE70 && C < 0xFF00) ||
          (C >= 0x10800 && C < 0x11000) || (C >= 0x1E800 && C < 0x1F000))
        return "\xE2\x80\x8F" + S;
    }
    return S;
  }

  // Width with tabs expanded when asked for.
  Integer Width(const String& S) const {
    if (!(Format & DT_EXPANDTABS) || S.find('\t') == String::npos)
      return (Format & DT_RTLREADING) ? WidthOf(F, Reading(S)) : WidthOf(F, S);
    Integer X = 0;
    size_t Start = 0;
    for (;;) {
      size_t Tab = S.find('\t', Start);
      X += WidthOf(F, Reading(S.substr(Start, Tab == String::npos ? String::npos : Tab - Start)));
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
    bool WordBreaks = false;  // whether that word may break inside (ideographs)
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
          WordBreaks = BreaksInside(L.Text, WordFrom, WordTo);
        }
        if ((BreakWords || WordBreaks) && LastFit == String::npos) {
          // The line's first word: measured only as far as it fits.
          const size_t Cut = LongestFit(
              L.Text, Start, WordEnd,
              [&](size_t C) { return Width(L.Text.substr(Start, C - Start)) <= MaxWidth; }, LastPiece);
          if (Cut < WordEnd) {
            // Ideographs break between them, else where the edge cuts the
            // word; with neither, the word overflows as little as it can.
            const size_t B = WordBreaks ? LastBreak(L.Text, Start, Cut) : String::npos;
            End = B != String::npos ? B
                  : BreakWords      ? std::max(Cut, NextCharStart(L.Text, Start))
                                    : FirstBreak(L.Text, Start, WordEnd);
            LastPiece = End - Start;
            break;
          }
        } else if (LastFit != String::npos && Width(L.Text.substr(Start, WordEnd - Start)) > MaxWidth) {
          // A word of ideographs fills the rest of the line.
          if (WordBreaks) {
            const size_t Cut = LongestFit(L.Text, WordFrom, WordEnd, [&](size_t C) {
              return Width(L.Text.substr(Start, C - Start)) <= MaxWidth;
            });
            if (const size_t B = LastBreak(L.Text, WordFrom, Cut); B != String::npos) End = B;
          }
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
    // Looked up by a view of the text, hashed once; the text is copied only
    // into a new entry.
    size_t H = std::hash<std::string_view>()(Text);
    for (size_t V : {size_t(std::hash<const void*>()(&Lay.F)), size_t(Format), size_t(MaxWidth)})
      H = H * 1000003 ^ V;
    const TProbe Probe{&Lay.F, Format, MaxWidth, Text, H};
    return FLayouts
        .Get(Probe, [&] { return TKey{&Lay.F, Format, MaxWidth, Text, H}; },
             [&] { return LayOut(Lay, Text, MaxWidth); })
        .second;
  }

 private:
  static constexpr size_t LongText = 512;
  struct TKey {
    const TScaledFont* Font;
    Cardinal Format;
    Integer Width;
    String Text;
    size_t Hash;
  };
  struct TProbe {
    const TScaledFont* Font;
    Cardinal Format;
    Integer Width;
    std::string_view Text;
    size_t Hash;
  };
  struct THash {
    using is_transparent = void;
    size_t operator()(const TProbe& K) const { return K.Hash; }
    size_t operator()(const TKey& K) const { return K.Hash; }
  };
  struct TEqual {
    using is_transparent = void;
    static TProbe P(const TKey& K) { return {K.Font, K.Format, K.Width, K.Text, K.Hash}; }
    static TProbe P(const TProbe& K) { return K; }
    template <class A, class B>
    bool operator()(const A& L, const B& R) const {
      const TProbe X = P(L), Y = P(R);
      return X.Hash == Y.Hash && X.Font == Y.Font && X.Format == Y.Format && X.Width == Y.Width && X.Text == Y.Text;
    }
  };
  TGenerations<TKey, TLaidOut, THash, TEqual> FLayouts{2048};
  TLaidOut FLong;
};

// A line of ASCII text without line ends, accelerator marks or expanded
// tabs that fits the box (when it would be broken or shortened) shows as it
// stands: it is laid out into Out without breaking, searching or caching
// (cell texts of grids and lists). False for any other text.
bool OneLineAsItStands(const TScaledFont& F, Cardinal Format, const String& Text, Integer MaxWidth, TLaidOut& Out) {
  for (char Ch : Text) {
    const auto B = static_cast<unsigned char>(Ch);
    if (B == 0 || B >= 0x80 || B == '\r' || B == '\n') return false;
    if ((B == '&' && !(Format & DT_NOPREFIX)) || (B == '\t' && (Format & DT_EXPANDTABS))) return false;
  }
  const bool Wraps = (Format & DT_WORDBREAK) && !(Format & DT_SINGLELINE);
  const bool Shortens =
      !(Format & DT_CALCRECT) && (Format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS));
  // Breaking drops the spaces that end a line.
  if (Wraps && !Text.empty() && Text.back() == ' ') return false;
  const TGlyphRun& Run = ShapedRun(F, Text);
  const Integer W = Text.empty() ? 0 : Integer(std::lround(Run.Advance));
  if ((Wraps || Shortens) && W > MaxWidth) return false;
  Out.Lines.resize(1);
  Out.Lines[0].Text = Text;
  Out.Lines[0].Underlines.clear();
  Out.Widths.assign(1, W);
  Out.InkTops.assign(1, Text.empty() ? 0 : InkTopOf(F, Run));
  Out.Shortened = false;
  return true;
}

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
  thread_local TLaidOut OneLine;
  const Integer MaxWidth = std::max(0, R.Width());
  const TLaidOut& Laid =
      OneLineAsItStands(F, Format, Text, MaxWidth, OneLine) ? OneLine : Layouts.Get(Lay, Asked, Text, MaxWidth);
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
          ExtTextOut(X + TX, Y, TextOptions, TextRect, Lay.Reading(Part));
          TX += WidthOf(F, Lay.Reading(Part));
          if (Tab == String::npos) break;
          TX = (TX / Lay.TabWidth + 1) * Lay.TabWidth;
          Start = Tab + 1;
        }
      } else {
        if (Format & DT_RTLREADING)
          ExtTextOut(X, Y, TextOptions, TextRect, Lay.Reading(L.Text));
        else
          ExtTextOut(X, Y, TextOptions, TextRect, L.Text);
      }
    }
    if (Format & DT_HIDEPREFIX) continue;
    for (size_t U : L.Underlines) {
      if (U >= L.Text.size()) continue;
      const size_t Next = NextCharStart(L.Text, U);
      Integer UX1 = X + Lay.Width(L.Text.substr(0, U)), UX2 = X + Lay.Width(L.Text.substr(0, Next));
      // In shaped text (right to left, joined) the marked character lies
      // where its cluster shows, not after the text before it.
      if (Upright && !((Format & DT_EXPANDTABS) && L.Text.find('\t') != String::npos)) {
        const String Shown = Lay.Reading(L.Text);
        if (!text::IsPlain(Font(), Shown)) {
          const size_t Shift = Shown.size() - L.Text.size();
          const auto Spans = text::SelectionSpans(Font(), Shown, U + Shift, Next + Shift);
          if (!Spans.empty()) UX1 = X + Spans.front().first, UX2 = X + Spans.back().second;
        }
      }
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
