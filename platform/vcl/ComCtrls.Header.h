// Header controls with their sections, track bars, and the animation
// control (which has no clip player on this platform).
#pragma once

#include <memory>
#include <vector>

#include "vcl/Controls.h"

namespace vcl {

// ---------------------------------------------------------------------------
// Track bar
// ---------------------------------------------------------------------------
enum TTrackBarOrientation { trHorizontal, trVertical };
VCL_DECLARE_ENUM(TTrackBarOrientation)
enum TTickMark { tmBottomRight, tmTopLeft, tmBoth };
VCL_DECLARE_ENUM(TTickMark)
enum TTickStyle { tsNone, tsAuto, tsManual };
VCL_DECLARE_ENUM(TTickStyle)

// A thumb on a channel between Min and Max. Arrow keys move it by LineSize,
// Page Up and Page Down by PageSize, Home and End to the ends; a click on
// the channel moves it by PageSize towards the click, and dragging the thumb
// follows the pointer. Every change of the position fires OnChange.
class TTrackBar : public TCustomControl {
  VCL_DECLARE_CLASS(TTrackBar, TCustomControl)
 public:
  explicit TTrackBar(TComponent* AOwner);

  Integer GetMin() const { return FMin; }
  void SetMin(Integer V);
  Integer GetMax() const { return FMax; }
  void SetMax(Integer V);
  Integer GetPosition() const { return FPosition; }
  // Kept inside Min..Max.
  void SetPosition(Integer V);
  Integer GetFrequency() const { return FFrequency; }
  void SetFrequency(Integer V);
  Integer GetLineSize() const { return FLineSize; }
  void SetLineSize(Integer V);
  Integer GetPageSize() const { return FPageSize; }
  void SetPageSize(Integer V);
  TTrackBarOrientation GetOrientation() const { return FOrientation; }
  void SetOrientation(TTrackBarOrientation V);
  TTickMark GetTickMarks() const { return FTickMarks; }
  void SetTickMarks(TTickMark V);
  TTickStyle GetTickStyle() const { return FTickStyle; }
  void SetTickStyle(TTickStyle V);
  // A tick at Value (shown with the manual tick style); outside Min..Max it
  // is ignored.
  void SetTick(Integer Value);
  // The ticks drawn, in increasing order (the ends always among them).
  std::vector<Integer> Ticks() const;
  // The thumb's rectangle in client coordinates.
  TRect ThumbRect() const;

  TNotifyEvent OnChange;

  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(WM_GETDLGCODE, WMGetDlgCode, TMessage)
    VCL_MESSAGE_HANDLER(WM_CAPTURECHANGED, WMCaptureLost, TMessage)
    VCL_MESSAGE_HANDLER(WM_CANCELMODE, WMCaptureLost, TMessage)
  VCL_END_MESSAGE_MAP(TCustomControl)

 protected:
  void WMGetDlgCode(TMessage& M);
  void WMCaptureLost(TMessage& M);
  void Paint() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  virtual void Changed();

 private:
  void Store(Integer Pos);
  Integer Span() const;               // pixels of the channel's length
  Integer PixelOf(Integer Pos) const;  // centre of the thumb at Pos
  Integer PosAt(Integer X, Integer Y) const;
  Integer FMin = 0, FMax = 10, FPosition = 0, FFrequency = 1, FLineSize = 1, FPageSize = 2;
  TTrackBarOrientation FOrientation = trHorizontal;
  TTickMark FTickMarks = tmBottomRight;
  TTickStyle FTickStyle = tsAuto;
  std::vector<Integer> FManualTicks;
  bool FDragging = false;
};

// ---------------------------------------------------------------------------
// Header control
// ---------------------------------------------------------------------------
enum THeaderSectionStyle { hsText, hsOwnerDraw };
VCL_DECLARE_ENUM(THeaderSectionStyle)
enum TSectionTrackState { tsTrackBegin, tsTrackMove, tsTrackEnd };
VCL_DECLARE_ENUM(TSectionTrackState)

class THeaderControl;
class THeaderSection;
using TDrawSectionEvent =
    TEvent<void(THeaderControl* HeaderControl, THeaderSection* Section, const TRect& Rect, bool Pressed)>;
using TSectionNotifyEvent = TEvent<void(THeaderControl* HeaderControl, THeaderSection* Section)>;
using TSectionTrackEvent =
    TEvent<void(THeaderControl* HeaderControl, THeaderSection* Section, Integer Width, TSectionTrackState State)>;

class THeaderSection : public TCollectionItem {
  VCL_DECLARE_CLASS(THeaderSection, TCollectionItem)
 public:
  explicit THeaderSection(TCollection* Collection);
  void Assign(TPersistent* Source) override;
  String GetDisplayName() const override;
  String GetText() const { return FText; }
  void SetText(const String& V);
  // Kept between MinWidth and MaxWidth.
  Integer GetWidth() const { return FWidth; }
  void SetWidth(Integer V);
  Integer GetMinWidth() const { return FMinWidth; }
  void SetMinWidth(Integer V);
  Integer GetMaxWidth() const { return FMaxWidth; }
  void SetMaxWidth(Integer V);
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment V);
  THeaderSectionStyle GetStyle() const { return FStyle; }
  void SetStyle(THeaderSectionStyle V);
  bool GetAllowClick() const { return FAllowClick; }
  void SetAllowClick(bool V) { FAllowClick = V; }
  // Client coordinates of the section's edges.
  Integer Left() const;
  Integer Right() const { return Left() + FWidth; }

 private:
  String FText;
  Integer FWidth = 50, FMinWidth = 0, FMaxWidth = 10000;
  TAlignment FAlignment = taLeftJustify;
  THeaderSectionStyle FStyle = hsText;
  bool FAllowClick = true;
};

class THeaderSections : public TCollection {
  VCL_DECLARE_CLASS(THeaderSections, TCollection)
 public:
  explicit THeaderSections(THeaderControl* HeaderControl);
  THeaderSection* Add() { return static_cast<THeaderSection*>(TCollection::Add()); }
  THeaderSection* Items(Integer Index) const { return static_cast<THeaderSection*>(TCollection::GetItem(Index)); }
  void SetItem(Integer Index, THeaderSection* Value) { TCollection::SetItem(Index, Value); }
  TPersistent* GetOwner() const override;
  THeaderControl* HeaderControl() const { return FHeaderControl; }

 protected:
  void Update(TCollectionItem* Item) override;

 private:
  THeaderControl* FHeaderControl;
};

// Sections side by side. Dragging a section's right edge resizes it
// (OnSectionTrack at the start, for each move and at the end, then
// OnSectionResize); a click on a section that allows clicks fires
// OnSectionClick. Owner-drawn sections are drawn by OnDrawSection.
class THeaderControl : public TCustomControl {
  VCL_DECLARE_CLASS(THeaderControl, TCustomControl)
 public:
  explicit THeaderControl(TComponent* AOwner);
  ~THeaderControl() override;
  THeaderSections* GetSections() const { return FSections.get(); }
  void SetSections(THeaderSections* V) { FSections->Assign(V); }
  using TCustomControl::Canvas;
  // The section at X, or null; Edge is set when X is on its right edge.
  THeaderSection* SectionAt(Integer X, bool& Edge) const;

  TDrawSectionEvent OnDrawSection;
  TSectionNotifyEvent OnSectionClick;
  TSectionNotifyEvent OnSectionResize;
  TSectionTrackEvent OnSectionTrack;

 protected:
  friend class THeaderSections;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  virtual void SectionClick(THeaderSection* Section);
  virtual void SectionResize(THeaderSection* Section);
  virtual void SectionTrack(THeaderSection* Section, Integer Width, TSectionTrackState State);
  virtual void DrawSection(THeaderSection* Section, const TRect& Rect, bool Pressed);

 private:
  std::unique_ptr<THeaderSections> FSections;
  THeaderSection* FTracking = nullptr;
  THeaderSection* FPressed = nullptr;
};

// ---------------------------------------------------------------------------
// Animation control
// ---------------------------------------------------------------------------
enum TCommonAVI {
  aviNone, aviFindFolder, aviFindFile, aviFindComputer, aviCopyFiles, aviCopyFile, aviRecycleFile,
  aviEmptyRecycle, aviDeleteFile
};
VCL_DECLARE_ENUM(TCommonAVI)

// The settings of a clip player. There is no video clip player on this
// platform: opening a clip (Open, Active, Play, Seek) raises
// EInvalidOperation saying so, and with nothing open the frame counts and
// sizes are 0.
class TAnimate : public TWinControl {
  VCL_DECLARE_CLASS(TAnimate, TWinControl)
 public:
  explicit TAnimate(TComponent* AOwner);
  bool GetActive() const { return false; }
  void SetActive(bool V);
  bool GetAutoSize() const { return FAutoSize; }
  void SetAutoSize(bool V) { FAutoSize = V; }
  bool GetCenter() const { return FCenter; }
  void SetCenter(bool V) { FCenter = V; }
  TCommonAVI GetCommonAVI() const { return FCommonAVI; }
  void SetCommonAVI(TCommonAVI V) { FCommonAVI = V; }
  String GetFileName() const { return FFileName; }
  void SetFileName(const String& V) { FFileName = V; }
  Integer GetRepetitions() const { return FRepetitions; }
  void SetRepetitions(Integer V) { FRepetitions = V; }
  bool GetTimers() const { return FTimers; }
  void SetTimers(bool V) { FTimers = V; }
  bool GetTransparent() const { return FTransparent; }
  void SetTransparent(bool V) { FTransparent = V; }
  Integer GetStartFrame() const { return FStartFrame; }
  void SetStartFrame(Integer V) { FStartFrame = V; }
  Integer GetStopFrame() const { return FStopFrame; }
  void SetStopFrame(Integer V) { FStopFrame = V; }
  Cardinal GetResHandle() const { return FResHandle; }
  void SetResHandle(Cardinal V) { FResHandle = V; }
  Integer GetResId() const { return FResId; }
  void SetResId(Integer V) { FResId = V; }
  String GetResName() const { return FResName; }
  void SetResName(const String& V) { FResName = V; }
  bool GetOpen() const { return false; }
  void SetOpen(bool V);
  Integer FrameCount() const { return 0; }
  Integer FrameHeight() const { return 0; }
  Integer FrameWidth() const { return 0; }
  void Play(Integer FromFrame, Integer ToFrame, Integer Count);
  void Reset();
  void Seek(Integer Frame);
  void Stop();

  TNotifyEvent OnClose, OnOpen, OnStart, OnStop;

 private:
  [[noreturn]] void NoPlayer() const;
  bool FAutoSize = true, FCenter = true, FTimers = false, FTransparent = true;
  TCommonAVI FCommonAVI = aviNone;
  String FFileName, FResName;
  Integer FRepetitions = 0, FStartFrame = 1, FStopFrame = 0, FResId = 0;
  Cardinal FResHandle = 0;
};

}  // namespace vcl
