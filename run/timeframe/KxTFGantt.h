// The gantt view: a frame with a header of two time scales, two scroll bars
// and an empty client area. It draws one placeholder line per scale and
// leaves the rest to descendants, which fill the view through its drawing
// hooks.
#pragma once

#include <memory>

#include "KxTFDays.h"

namespace kx {

enum TKxTFGanttScale {
  ugsYear, ugsQuarter, ugsMonth, ugsWeek, ugsDay, ugsHour, ugsHalfHour, ugsQuarterHour, ugsMinute
};
VCL_DECLARE_ENUM(TKxTFGanttScale)

// One scale of the header: its unit, date format, font and width. The view
// itself only uses the font.
class TKxTFGanttScaleFormat : public TPersistent {
  VCL_DECLARE_CLASS(TKxTFGanttScaleFormat, TPersistent)
 public:
  TKxTFGanttScaleFormat();
  ~TKxTFGanttScaleFormat() override;

  TKxTFGanttScale GetScale() const { return FScale; }
  void SetScale(TKxTFGanttScale Value) { FScale = Value; }
  const String& GetFormat() const { return FFormat; }
  void SetFormat(const String& Value) { FFormat = Value; }
  TFont* GetFont() const { return FFont.get(); }
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  Integer GetWidth() const { return FWidth; }
  void SetWidth(Integer Value) { FWidth = Value; }
  void Assign(TPersistent* Source) override;

  // The format its owner starts it with: a form file records that the
  // format was emptied, since an empty text is not written.
  void StartWithFormat(const String& Value) { FFormat = FStartFormat = Value; }

 protected:
  void DefineProperties(TFiler* Filer) override;

 private:
  TKxTFGanttScale FScale = ugsYear;
  std::unique_ptr<TFont> FFont;
  String FFormat;
  Integer FWidth = 0;
  String FStartFormat;
};

// The view's scroll bars behave as the day view's.
class TKxTFGanttScrollBar : public TKxTFDaysScrollBar {
  VCL_DECLARE_CLASS(TKxTFGanttScrollBar, TKxTFDaysScrollBar)
 public:
  using TKxTFDaysScrollBar::TKxTFDaysScrollBar;
};

class TKxTFGantt : public TKxTFControl {
  VCL_DECLARE_CLASS(TKxTFGantt, TKxTFControl)
 public:
  explicit TKxTFGantt(TComponent* AOwner);
  ~TKxTFGantt() override;

  virtual TKxTFGanttScaleFormat* GetMajorScale() const { return FMajorScale.get(); }
  virtual void SetMajorScale(TKxTFGanttScaleFormat* Value) { FMajorScale->Assign(Value); }
  virtual TKxTFGanttScaleFormat* GetMinorScale() const { return FMinorScale.get(); }
  virtual void SetMinorScale(TKxTFGanttScaleFormat* Value) { FMinorScale->Assign(Value); }
  TKxTFVisibleScrollBars GetVisibleScrollBars() const { return FVisibleScrollBars; }
  virtual void SetVisibleScrollBars(TKxTFVisibleScrollBars Value);
  TKxTFGanttScrollBar* HorzScrollBar() const { return FHScrollBar; }
  TKxTFGanttScrollBar* VertScrollBar() const { return FVScrollBar; }

  // Height of the two scale lines plus 4; the view's canvas keeps the minor
  // scale's font.
  Integer CalcHeaderHeight();
  virtual void AlignScrollBars();
  // The mouse cursor in client coordinates.
  TPoint ClientCursorPos();
  bool ValidMouseAtDesignTime() const { return false; }

 protected:
  virtual void DrawMajor(TCanvas* ACanvas);
  virtual void DrawMinor(TCanvas* ACanvas);
  virtual void DrawHeader(TCanvas* ACanvas);
  // Runs while the view paints, after the header: draws into PaintBuffer.
  virtual void DrawClientArea() {}
  // The picture being painted, the size of the client area.
  TBitmap* PaintBuffer() const { return FBuffer.get(); }
  virtual void AdjustComponentHeightBasedOnFontChange() {}
  // Copies glyph Index of a bitmap holding Count glyphs side by side to the
  // view's canvas at (Left, Top).
  virtual void DrawCustomGlyph(TBitmap* Bitmap, Integer Left, Integer Top, Integer Index,
                               Integer Count);
  // Loads a bitmap resource into Bitmap in the system's button colours.
  virtual void PrepareBitmaps(TBitmap* Bitmap, const String& ResName);
  void PrepareAllBitmaps() {}

  void Loaded() override;
  void Paint() override;
  void Resize() override;
  void WndProc(TMessage& Message) override;

 private:
  std::unique_ptr<TKxTFGanttScaleFormat> FMajorScale;
  std::unique_ptr<TKxTFGanttScaleFormat> FMinorScale;
  TKxTFGanttScrollBar* FHScrollBar;
  TKxTFGanttScrollBar* FVScrollBar;
  TKxTFVisibleScrollBars FVisibleScrollBars{vsbHorz, vsbVert};
  std::unique_ptr<TBitmap> FGlyphs;  // for descendants; the view draws nothing with it
  std::unique_ptr<TBitmap> FBuffer;
};

}  // namespace kx
