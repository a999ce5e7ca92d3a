// The text engine's shaped glyphs and cluster boundaries, for the parts of
// the platform that draw or edit text themselves (printed pages, edit
// controls). Not part of the public surface.
#pragma once

#include <cairo.h>

#include <vector>

#include "Graphics.h"

namespace vcl::text {

// Whether C continues the cluster that Prev is in (a combining mark, a
// joiner, a variation selector, an emoji modifier, a consonant after a
// virama): a caret never stops and a line is never cut between them.
bool ExtendsCluster(uint32_t Prev, uint32_t C);
// Whether byte offset I of the UTF-8 text S starts a cluster (0 and the end
// do; a byte inside a character does not).
bool IsClusterStart(const String& S, size_t I);
// The start of the next / previous cluster from byte offset I.
size_t NextClusterStart(const String& S, size_t I);
size_t PrevClusterStart(const String& S, size_t I);

// Whether the text shows in the chosen font character by character, left
// to right (no fallback font, shaping or right-to-left run).
bool IsPlain(const TFontData& D, const String& Text);
// Where the caret stands at byte offset Offset of a line drawn from x = 0:
// the leading edge of the cluster that starts there (its right edge in a
// right-to-left run), the trailing edge of the last one at the end.
Integer CaretX(const TFontData& D, const String& Line, size_t Offset);
// The cluster boundary whose caret place is nearest X.
size_t OffsetAtX(const TFontData& D, const String& Line, Integer X);
// The offset the caret moves to with the Right (or Left) key: the nearest
// caret place to that side on the screen. Lines with no right-to-left run
// step to the next (previous) cluster.
size_t VisualNeighbour(const TFontData& D, const String& Line, size_t Offset, bool Rightwards);
// The stretches of the line (from x = 0, left to right, apart) that show
// the bytes From..To: one for left-to-right text, more where the
// selection crosses a change of direction.
std::vector<std::pair<Integer, Integer>> SelectionSpans(const TFontData& D, const String& Line, size_t From,
                                                        size_t To);

// Where the advance of each character of Text ends on the line, counted
// in the text's own order from its start: a cluster's whole width goes to
// its first character (the others add nothing). Characters are those of
// the repaired text (each byte that is not UTF-8 is one replacement mark).
// Left-to-right lines read the cluster edges off the line as drawn, so the
// rounded ends match the widths of the text's prefixes; lines with a
// right-to-left run add each cluster's own width.
std::vector<double> CharAdvanceEnds(const TFontData& D, const String& Text);

// Glyphs of one font face, placed from the text's origin on its baseline
// (pixels at the font's size).
struct TFaceGlyphs {
  cairo_font_face_t* Face = nullptr;  // held by the engine for good
  std::vector<cairo_glyph_t> Glyphs;
  // The text the glyphs show, cluster by cluster in the glyphs' order, and
  // the clusters (for cairo_show_text_glyphs: a PDF reader reads the text
  // back, not the joined forms).
  String Utf8;
  std::vector<cairo_text_cluster_t> Clusters;
};

// The glyphs Text shows in font D, as the screen shapes and orders them, in
// faces (the chosen font and the fallbacks it needed). Advance receives the
// width, Ppem the pixel size the glyphs are placed at. False when the text
// needs no shaping: the chosen face maps it character by character, left to
// right, and Out is left empty.
bool ShapedGlyphs(const TFontData& D, const String& Text, std::vector<TFaceGlyphs>& Out, double& Advance,
                  double& Ppem);

}  // namespace vcl::text
