// Draws a recording with Cairo's vector operations (the printer's pages):
// text stays text and shapes stay paths. Raster operations that have no
// meaning on paper (inversions, flood fills, xor pens) are left out; other
// pen mixes draw with the pen's colour.
#include <cairo.h>

#include <cmath>
#include <optional>

#include "gfx/Graphics.internal.h"
#include "gfx/Graphics.shaping.h"
#include "rtl/SysUtils.internal.h"
#include "vcl/Printers.h"
#include "win/Windows.h"

namespace vcl {

namespace {

struct TCairoPlayer {
  explicit TCairoPlayer(cairo_t* C) : Cr(C) {}
  ~TCairoPlayer() {
    if (Face) cairo_font_face_destroy(Face);
  }
  TCairoPlayer(const TCairoPlayer&) = delete;
  TCairoPlayer& operator=(const TCairoPlayer&) = delete;

  cairo_t* Cr;
  const TDeviceContext::TState* S = nullptr;
  TDeviceContext::TState Default;
  // The clip last set on the context (states that only change a pen or a
  // brush keep it).
  bool ClipSet = false;
  const TDeviceContext::TState* ClipOf = nullptr;
  // The font of the last text: what measuring it gave, and its Cairo face.
  // Records change their state far more often than their font.
  std::optional<TFontData> TextFont;
  TDeviceContext Meter;
  TTextMetric Metric;
  double Ppem = 0;
  cairo_font_face_t* Face = nullptr;
  // Lines recorded one after another with the same state (a grid) are
  // stroked together, each its own subpath: the same lines in fewer
  // strokes.
  bool LinesPending = false;

  const TDeviceContext::TState& St() const { return S ? *S : Default; }

  void Rgb(TColor C) {
    TColor R = ColorToRGB(C);
    cairo_set_source_rgb(Cr, GetRValue(R) / 255.0, GetGValue(R) / 255.0, GetBValue(R) / 255.0);
  }

  cairo_surface_t* Surface(const uint32_t* Px, Integer W, Integer H, Integer Stride, bool Opaque) {
    cairo_surface_t* Img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    auto* Row = cairo_image_surface_get_data(Img);
    Integer RowStride = cairo_image_surface_get_stride(Img);
    for (Integer Y = 0; Y < H; ++Y) {
      auto* Out = reinterpret_cast<uint32_t*>(Row + size_t(Y) * size_t(RowStride));
      for (Integer X = 0; X < W; ++X) {
        uint32_t P = Px[size_t(Y) * size_t(Stride) + size_t(X)];
        Out[X] = Opaque ? P | 0xFF000000u : P;
      }
    }
    cairo_surface_mark_dirty(Img);
    return Img;
  }

  // Pixels repeated over the page as the source.
  void Tile(const uint32_t* Px, Integer W, Integer H, bool Opaque) {
    cairo_surface_t* Img = Surface(Px, W, H, W, Opaque);
    cairo_pattern_t* P = cairo_pattern_create_for_surface(Img);
    cairo_pattern_set_extend(P, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(P, CAIRO_FILTER_NEAREST);
    cairo_set_source(Cr, P);
    cairo_pattern_destroy(P);
    cairo_surface_destroy(Img);
  }

  // Sets the brush as the source; false for a hollow brush.
  bool Brush(const TBrushData& B) {
    if (B.Pattern) {
      Tile(B.Pattern->Pixels.data(), B.Pattern->Width, B.Pattern->Height, true);
      return true;
    }
    if (B.Style == bsClear) return false;
    if (B.Style == bsSolid) {
      Rgb(B.Color);
      return true;
    }
    // Hatches: an 8x8 tile with the lines in the brush colour over the
    // background (opaque mode) or nothing (transparent).
    std::vector<uint32_t> Px(64, 0);
    uint32_t Line = ColorToPixel(B.Color);
    uint32_t Bk = St().BkMode == OPAQUE ? ColorToPixel(St().BkColor) : 0;
    for (Integer Y = 0; Y < 8; ++Y)
      for (Integer X = 0; X < 8; ++X) {
        bool On = false;
        switch (B.Style) {
          case bsHorizontal: On = Y == 7; break;
          case bsVertical: On = X == 7; break;
          case bsFDiagonal: On = X == Y; break;
          case bsBDiagonal: On = X == 7 - Y; break;
          case bsCross: On = X == 7 || Y == 7; break;
          case bsDiagCross: On = X == Y || X == 7 - Y; break;
          default: break;
        }
        Px[size_t(Y * 8 + X)] = On ? Line : Bk;
      }
    Tile(Px.data(), 8, 8, false);
    return true;
  }

  // Sets the pen (its lengths times Scale); false for an invisible pen.
  bool Pen(double Scale = 1) {
    const TPenData& P = St().Pen;
    if (P.Style == psClear || St().Rop2 == R2_NOP) return false;
    Rgb(St().Rop2 == R2_BLACK ? clBlack : St().Rop2 == R2_WHITE ? clWhite : P.Color);
    double W = std::max(1, P.Width) * Scale;
    cairo_set_line_width(Cr, W);
    cairo_set_line_cap(Cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(Cr, CAIRO_LINE_JOIN_MITER);
    std::vector<double> D;
    switch (P.Style) {
      case psDash: D = {6 * W, 2 * W}; break;
      case psDot: D = {W, W}; break;
      case psDashDot: D = {6 * W, 2 * W, W, 2 * W}; break;
      case psDashDotDot: D = {6 * W, 2 * W, W, 2 * W, W, 2 * W}; break;
      default: break;
    }
    cairo_set_dash(Cr, D.data(), int(D.size()), 0);
    return true;
  }

  // Strokes the current path with the pen. Under an upright, uniform scale
  // (a page drawn at the printer's resolution) the pen is scaled instead
  // and the stroke made in device space: the same line, which the PDF
  // surface writes without a transformation of its own around it.
  void StrokePath() {
    cairo_matrix_t M;
    cairo_get_matrix(Cr, &M);
    if (M.xy == 0 && M.yx == 0 && M.xx == M.yy && M.xx > 0) {
      cairo_identity_matrix(Cr);
      if (Pen(M.xx)) cairo_stroke(Cr);
      cairo_set_matrix(Cr, &M);
    } else if (Pen()) {
      cairo_stroke(Cr);
    }
    cairo_new_path(Cr);
  }

  // Fills and strokes the current path as a closed shape.
  void Shape() {
    if (Brush(St().Brush)) cairo_fill_preserve(Cr);
    if (Pen()) cairo_stroke_preserve(Cr);
    cairo_new_path(Cr);
  }

  // The rectangle a shape's outline runs on (pen centred inside R).
  static void Inset(const TRect& R, double W, double& L, double& T, double& Rr, double& B) {
    double H = W / 2;
    L = R.Left + H;
    T = R.Top + H;
    Rr = std::max(L, R.Right - H);
    B = std::max(T, R.Bottom - H);
  }

  void EllipsePath(double L, double T, double R, double B) {
    cairo_save(Cr);
    cairo_translate(Cr, (L + R) / 2, (T + B) / 2);
    cairo_scale(Cr, std::max(0.01, (R - L) / 2), std::max(0.01, (B - T) / 2));
    cairo_arc(Cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(Cr);
  }

  void ApplyClip() {
    if (ClipOf && ClipSet == St().HasClip && (!ClipSet || ClipOf->Clip == St().Clip)) {
      ClipOf = &St();
      return;
    }
    ClipOf = &St();
    ClipSet = St().HasClip;
    cairo_reset_clip(Cr);
    if (!St().HasClip) return;
    for (const TRect& R : St().Clip.Rects()) cairo_rectangle(Cr, R.Left, R.Top, R.Width(), R.Height());
    if (St().Clip.Rects().empty()) cairo_rectangle(Cr, 0, 0, 0, 0);
    cairo_clip(Cr);
  }

  void Points(const std::vector<Integer>& I, double Offset) {
    for (Integer K = 0; K < I[0]; ++K) {
      double X = I[1 + 2 * size_t(K)] + Offset, Y = I[2 + 2 * size_t(K)] + Offset;
      if (K == 0)
        cairo_move_to(Cr, X, Y);
      else
        cairo_line_to(Cr, X, Y);
    }
  }

  void ArcShape(const std::vector<Integer>& I, int Kind) {  // 0 arc, 1 chord, 2 pie
    TRect R(I[0], I[1], I[2], I[3]);
    double W = std::max(1, St().Pen.Width), L, T, Rr, B;
    Inset(R, W, L, T, Rr, B);
    double CX = (L + Rr) / 2, CY = (T + B) / 2, RX = std::max(0.01, (Rr - L) / 2), RY = std::max(0.01, (B - T) / 2);
    double A1 = std::atan2((I[5] - CY) / RY, (I[4] - CX) / RX), A2 = std::atan2((I[7] - CY) / RY, (I[6] - CX) / RX);
    cairo_save(Cr);
    cairo_translate(Cr, CX, CY);
    cairo_scale(Cr, RX, RY);
    if (Kind == 2) cairo_move_to(Cr, 0, 0);
    // Counter-clockwise on the page is the negative direction with y down.
    cairo_arc_negative(Cr, 0, 0, 1, A1, A2 >= A1 ? A2 - 2 * M_PI : A2);
    if (Kind) cairo_close_path(Cr);
    cairo_restore(Cr);
    if (Kind == 0) {
      if (Pen()) cairo_stroke(Cr);
      cairo_new_path(Cr);
    } else {
      Shape();
    }
  }

  // Measures the state's font once for the texts that use it.
  void UseFont() {
    const TFontData& F = St().Font;
    if (TextFont && *TextFont == F) return;
    TextFont = F;
    Meter.SelectFont(F);
    Metric = Meter.GetTextMetrics();
    Ppem = F.Height < 0 ? -F.Height : std::max(1, Metric.tmHeight - Metric.tmInternalLeading);
    if (Face) cairo_font_face_destroy(Face);
    Face = cairo_toy_font_face_create(ResolveFontFamily(F.Name).c_str(),
                                      F.Style.Contains(fsItalic) ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                                      F.Style.Contains(fsBold) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  }

  void Text(const TMetafileOp& Op) {
    const auto& I = Op.Ints;
    UseFont();
    const TTextMetric& TM = Metric;
    const TFontData& F = St().Font;
    Cardinal Options = Cardinal(I[2]);
    TRect R(I[3], I[4], I[5], I[6]);
    const bool Opaque = !(Options & ETO_OPAQUE) && St().BkMode == OPAQUE && !Op.Text.empty();
    // Cairo refuses text that is not UTF-8 and then draws nothing more.
    const String Text = detail::RepairUtf8(Op.Text);
    // The width the canvas measured: the glyphs are spread to end there, so
    // text fitted with TextWidth fits on paper too.
    const Integer Width = Text.empty() ? 0 : Meter.TextExtent(Text).cx;
    const Integer Turn = F.Orientation % 3600;
    // A clip or a turn is undone afterwards; a plain text needs neither.
    // The background fills R, which its clip would not change: filled
    // first, it leaves the clip to the text alone, which the PDF surface
    // then drops when the glyphs lie inside it.
    if (Options & ETO_OPAQUE) {
      Rgb(St().BkColor);
      cairo_rectangle(Cr, R.Left, R.Top, R.Width(), R.Height());
      cairo_fill(Cr);
    }
    const bool Own = (Options & ETO_CLIPPED) || Turn;
    if (Own) cairo_save(Cr);
    if (Options & ETO_CLIPPED) {
      cairo_rectangle(Cr, R.Left, R.Top, R.Width(), R.Height());
      cairo_clip(Cr);
    }
    // From here on the text's own frame: its top-left, turned with the font.
    double X0 = I[0], Y0 = I[1];
    if (Turn) {
      cairo_translate(Cr, X0, Y0);
      cairo_rotate(Cr, -Turn * M_PI / 1800.0);
      X0 = Y0 = 0;
    }
    if (Opaque) {
      Rgb(St().BkColor);
      cairo_rectangle(Cr, X0, Y0, Width, TM.tmHeight);
      cairo_fill(Cr);
    }
    if (!Text.empty()) {
      cairo_set_font_face(Cr, Face);
      cairo_set_font_size(Cr, Ppem);
      Rgb(St().TextColor);
      double Base = Y0 + TM.tmAscent;
      ShowText(Text, X0, Base, Width);
      double Thick = std::max(1.0, Ppem / 14);
      if (F.Style.Contains(fsUnderline)) {
        cairo_rectangle(Cr, X0, Base + Ppem / 10, Width, Thick);
        cairo_fill(Cr);
      }
      if (F.Style.Contains(fsStrikeOut)) {
        cairo_rectangle(Cr, X0, Base - Ppem * 0.3, Width, Thick);
        cairo_fill(Cr);
      }
    }
    if (Own) cairo_restore(Cr);
  }

  // The glyphs of Text from X, Y (the baseline), their places scaled so
  // that the text ends Width further on.
  void ShowText(const String& Text, double X, double Y, Integer Width) {
    if (ShowShaped(Text, X, Y, Width)) return;
    cairo_scaled_font_t* Font = cairo_get_scaled_font(Cr);
    cairo_glyph_t* Glyphs = nullptr;
    int Count = 0;
    if (cairo_scaled_font_text_to_glyphs(Font, X, Y, Text.c_str(), int(Text.size()), &Glyphs, &Count, nullptr,
                                         nullptr, nullptr) != CAIRO_STATUS_SUCCESS) {
      cairo_new_path(Cr);
      return;
    }
    cairo_text_extents_t E;
    cairo_scaled_font_glyph_extents(Font, Glyphs, Count, &E);
    if (E.x_advance > 0 && Width > 0) {
      double K = Width / E.x_advance;
      for (int I = 0; I < Count; ++I) Glyphs[I].x = X + (Glyphs[I].x - X) * K;
    }
    cairo_show_glyphs(Cr, Glyphs, Count);
    cairo_glyph_free(Glyphs);
    cairo_new_path(Cr);
  }

  // Text the screen shapes (fallback fonts, joined or right-to-left
  // scripts, marks) goes on paper in the same glyphs, faces and order: the
  // fallback faces are embedded with the page. False for text the chosen
  // face maps character by character.
  bool ShowShaped(const String& Text, double X, double Y, Integer Width) {
    std::vector<text::TFaceGlyphs> Faces;
    double Advance = 0, ScreenPpem = 0;
    if (!text::ShapedGlyphs(St().Font, Text, Faces, Advance, ScreenPpem)) return false;
    const double Size = ScreenPpem > 0 ? Ppem / ScreenPpem : 1;
    const double K = Advance > 0 && Width > 0 ? Width / Advance : Size;
    for (const text::TFaceGlyphs& F : Faces) {
      if (F.Glyphs.empty()) continue;
      std::vector<cairo_glyph_t> G(F.Glyphs);
      for (cairo_glyph_t& One : G) {
        One.x = X + One.x * K;
        One.y = Y + One.y * Size;
      }
      cairo_set_font_face(Cr, F.Face);
      cairo_set_font_size(Cr, Ppem);
      cairo_show_text_glyphs(Cr, F.Utf8.data(), int(F.Utf8.size()), G.data(), int(G.size()), F.Clusters.data(),
                             int(F.Clusters.size()), cairo_text_cluster_flags_t(0));
    }
    cairo_new_path(Cr);
    return true;
  }

  void Pixmap(const TMetafileOp& Op) {
    const auto& I = Op.Ints;
    if (!Op.Pixels || Op.PixWidth <= 0 || Op.PixHeight <= 0) return;
    auto Kind = TBlitKind(std::clamp(I[4], 0, Integer(TBlitKind::AlphaPremultiplied)));
    std::vector<uint32_t> Px(*Op.Pixels);
    uint32_t Key = ColorToPixel(TColor(I[5])) & 0xFFFFFFu;
    for (auto& P : Px) {
      switch (Kind) {
        case TBlitKind::Rop: P |= 0xFF000000u; break;
        case TBlitKind::Transparent: P = (P & 0xFFFFFFu) == Key ? 0 : P | 0xFF000000u; break;
        case TBlitKind::AlphaStraight: {
          uint32_t A = P >> 24;
          auto Ch = [&](int Sh) { return (((P >> Sh) & 0xFF) * A + 127) / 255 << Sh; };
          P = (A << 24) | Ch(16) | Ch(8) | Ch(0);
          break;
        }
        default: break;
      }
    }
    TRect D(I[0], I[1], I[2], I[3]);
    if (D.Width() == 0 || D.Height() == 0) return;
    cairo_surface_t* Img = Surface(Px.data(), Op.PixWidth, Op.PixHeight, Op.PixWidth, false);
    cairo_save(Cr);
    cairo_rectangle(Cr, std::min(D.Left, D.Right), std::min(D.Top, D.Bottom), std::abs(D.Width()), std::abs(D.Height()));
    cairo_clip(Cr);
    cairo_translate(Cr, D.Left, D.Top);
    cairo_scale(Cr, double(D.Width()) / Op.PixWidth, double(D.Height()) / Op.PixHeight);
    cairo_set_source_surface(Cr, Img, 0, 0);
    // Stretched as the canvas stretches: each pixel a sharp block.
    cairo_pattern_set_filter(cairo_get_source(Cr), CAIRO_FILTER_NEAREST);
    cairo_paint_with_alpha(Cr, std::clamp(I[6], 0, 255) / 255.0);
    cairo_restore(Cr);
    cairo_surface_destroy(Img);
  }

  void FlushLines() {
    if (!LinesPending) return;
    LinesPending = false;
    StrokePath();
  }

  void Play(const TMetafileOp& Op) {
    const auto& I = Op.Ints;
    if (Op.Code == moPolyline) {
      Points(I, 0.5);
      LinesPending = true;
      return;
    }
    FlushLines();
    switch (Op.Code) {
      case moState:
        if (Op.State) {
          S = Op.State.get();
          ApplyClip();
          cairo_set_fill_rule(Cr, St().PolyFillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        }
        break;
      case moPolyBezier:
        if (I[0] >= 4) {
          cairo_move_to(Cr, I[1] + 0.5, I[2] + 0.5);
          for (Integer K = 1; K + 2 < I[0]; K += 3) {
            size_t A = 1 + 2 * size_t(K);
            cairo_curve_to(Cr, I[A] + 0.5, I[A + 1] + 0.5, I[A + 2] + 0.5, I[A + 3] + 0.5, I[A + 4] + 0.5,
                           I[A + 5] + 0.5);
          }
          StrokePath();
        }
        break;
      case moPolygon:
        Points(I, 0.5);
        cairo_close_path(Cr);
        Shape();
        break;
      case moRectangle:
      case moEllipse:
      case moRoundRect: {
        TRect R(I[0], I[1], I[2], I[3]);
        double W = St().Pen.Style == psClear ? 0 : std::max(1, St().Pen.Width), L, T, Rr, B;
        Inset(R, W, L, T, Rr, B);
        if (Op.Code == moRectangle)
          cairo_rectangle(Cr, L, T, Rr - L, B - T);
        else if (Op.Code == moEllipse)
          EllipsePath(L, T, Rr, B);
        else {
          double RX = std::min((Rr - L) / 2, I[4] / 2.0), RY = std::min((B - T) / 2, I[5] / 2.0);
          cairo_new_sub_path(Cr);
          for (int K = 0; K < 4; ++K) {
            double CX = K == 0 || K == 3 ? Rr - RX : L + RX, CY = K < 2 ? B - RY : T + RY;
            cairo_save(Cr);
            cairo_translate(Cr, CX, CY);
            cairo_scale(Cr, std::max(RX, 0.01), std::max(RY, 0.01));
            cairo_arc(Cr, 0, 0, 1, K * M_PI / 2, (K + 1) * M_PI / 2);
            cairo_restore(Cr);
          }
          cairo_close_path(Cr);
        }
        Shape();
        break;
      }
      case moArc: ArcShape(I, 0); break;
      case moChord: ArcShape(I, 1); break;
      case moPie: ArcShape(I, 2); break;
      case moFillRect:
      case moFrameRect: {
        TRect R(I[0], I[1], I[2], I[3]);
        if (R.IsEmpty() || !Brush(Op.Brush)) break;
        cairo_rectangle(Cr, R.Left, R.Top, R.Width(), R.Height());
        if (Op.Code == moFrameRect) {
          cairo_rectangle(Cr, R.Left + 1, R.Top + 1, std::max(0, R.Width() - 2), std::max(0, R.Height() - 2));
          cairo_set_fill_rule(Cr, CAIRO_FILL_RULE_EVEN_ODD);
        }
        cairo_fill(Cr);
        cairo_set_fill_rule(Cr, St().PolyFillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        break;
      }
      case moPatBlt: {
        TRect R(I[0], I[1], I[2], I[3]);
        Cardinal Rop = Cardinal(I[4]);
        bool Drawn = Rop == PATCOPY ? Brush(St().Brush) : Rop == BLACKNESS || Rop == WHITENESS;
        if (Rop == BLACKNESS) Rgb(clBlack);
        if (Rop == WHITENESS) Rgb(clWhite);
        if (Drawn) {
          cairo_rectangle(Cr, R.Left, R.Top, R.Width(), R.Height());
          cairo_fill(Cr);
        }
        break;
      }
      case moSetPixel:
        Rgb(TColor(I[2]));
        cairo_rectangle(Cr, I[0], I[1], 1, 1);
        cairo_fill(Cr);
        break;
      case moExtTextOut: Text(Op); break;
      case moDrawPixmap: Pixmap(Op); break;
      default: break;  // inversions and flood fills have no meaning on paper
    }
  }
};

}  // namespace

void RenderRecordToCairo(void* CairoContext, const TMetafileRecord& Record) {
  auto* Cr = static_cast<cairo_t*>(CairoContext);
  cairo_save(Cr);
  cairo_set_antialias(Cr, CAIRO_ANTIALIAS_DEFAULT);
  TCairoPlayer P(Cr);
  for (const TMetafileOp& Op : Record.Ops) P.Play(Op);
  P.FlushLines();
  cairo_restore(Cr);
}

}  // namespace vcl
