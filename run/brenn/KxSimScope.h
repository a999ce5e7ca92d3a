// A strip-chart recorder: on each tick of its own timer the scope scrolls
// its picture left by one step, samples the current Position of every trace
// line, draws the new piece of each trace and of the grid at the right edge
// and fires OnUpdate. The samples are kept in a ring buffer per line, so a
// full redraw (a resize, a changed setting) rebuilds the picture from them.
#pragma once

#include <memory>
#include <vector>

#include "vcl/Controls.h"
#include "vcl/ExtCtrls.h"

namespace kx {
using namespace vcl;

enum TKxScopeLineUnit : Byte { jluPercent, jluAbsolute };
VCL_DECLARE_ENUM(TKxScopeLineUnit)
enum TKxSimScopeDisplayUnit : Byte { jduPixels, jduLogical };
VCL_DECLARE_ENUM(TKxSimScopeDisplayUnit)

// A ring buffer of samples: once full, each new sample overwrites the
// oldest. Its storage grows with the samples taken, up to the capacity.
class TKxScopeLineValues {
 public:
  void Add(Integer Value);
  // The I-th oldest sample (0 .. Count - 1; another index raises
  // EKxSimError).
  Integer GetItem(Integer I) const;
  Integer Count() const { return FCount; }
  // Empties the buffer and adds two zeros.
  void Clear();
  Integer GetCapacity() const { return FCapacity; }
  // Keeps the samples in their order (the newest ones when the buffer
  // shrinks below its count); a negative capacity raises EKxSimError.
  void SetCapacity(Integer Value);
  void Assign(const TKxScopeLineValues& Source);

 private:
  std::vector<Integer> FValues;
  Integer FCapacity = 0, FCount = 0, FStart = 0;
};

class TKxSimScope;

class TKxScopeLine : public TCollectionItem {
  VCL_DECLARE_CLASS(TKxScopeLine, TCollectionItem)
 public:
  explicit TKxScopeLine(TCollection* Collection);
  ~TKxScopeLine() override;
  void Assign(TPersistent* Source) override;
  String GetDisplayName() const override;

  const String& GetName() const { return FName; }
  void SetName(const String& V) { FName = V; }
  TColor GetColor() const { return FColor; }
  void SetColor(TColor V) { FColor = V; }
  // The line's current value, sampled on each tick.
  Integer GetPosition() const { return FPosition; }
  void SetPosition(Integer V) { FPosition = V; }
  TKxScopeLineUnit GetPositionUnit() const { return FPositionUnit; }
  void SetPositionUnit(TKxScopeLineUnit V) { FPositionUnit = V; }

  TKxScopeLineValues& Values() { return *FValues; }
  const TKxScopeLineValues& Values() const { return *FValues; }
  void Clear() { FValues->Clear(); }

 private:
  std::unique_ptr<TKxScopeLineValues> FValues;
  String FName;
  TColor FColor = clLime;
  Integer FPosition = 50;
  TKxScopeLineUnit FPositionUnit = jluPercent;
};

class TKxScopeLines : public TOwnedCollection {
  VCL_DECLARE_CLASS(TKxScopeLines, TOwnedCollection)
 public:
  explicit TKxScopeLines(TKxSimScope* AOwner);
  TKxScopeLine* Add() { return static_cast<TKxScopeLine*>(TCollection::Add()); }
  TKxScopeLine* GetItem(Integer Index) const { return static_cast<TKxScopeLine*>(TCollection::GetItem(Index)); }
  TKxScopeLine* Items(Integer Index) const { return GetItem(Index); }
  void SetItem(Integer Index, TKxScopeLine* Value) { TCollection::SetItem(Index, Value); }
  // The first line of that name (case-sensitive), or -1.
  Integer IndexOfName(const String& Name) const;
  void ClearValues();
  TKxSimScope* Scope() const { return FScope; }

 protected:
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override;

 private:
  TKxSimScope* FScope;
};

class TKxSimScope : public TGraphicControl {
  VCL_DECLARE_CLASS(TKxSimScope, TGraphicControl)
 public:
  explicit TKxSimScope(TComponent* AOwner);
  ~TKxSimScope() override;

  bool GetActive() const { return FActive; }
  void SetActive(bool V);
  TColor GetBaseColor() const { return FBaseColor; }
  void SetBaseColor(TColor V);
  Integer GetBaseLine() const { return FBaseLine; }
  void SetBaseLine(Integer V);
  TKxScopeLineUnit GetBaseLineUnit() const { return FBaseLineUnit; }
  void SetBaseLineUnit(TKxScopeLineUnit V);
  TKxSimScopeDisplayUnit GetDisplayUnits() const { return FDisplayUnits; }
  void SetDisplayUnits(TKxSimScopeDisplayUnit V);
  TColor GetGridColor() const { return FGridColor; }
  void SetGridColor(TColor V);
  // The common grid size, or -1 when the two differ; values above 0 set both.
  Integer GetGridSize() const { return FHorizontalGridSize == FVerticalGridSize ? FHorizontalGridSize : -1; }
  void SetGridSize(Integer V);
  Integer GetHorizontalGridSize() const { return FHorizontalGridSize; }
  void SetHorizontalGridSize(Integer V);
  // The tick period in units of 10 ms; below 1 or above 429496729 (the
  // timer's range) raises EKxSimError.
  Integer GetInterval() const { return FInterval; }
  void SetInterval(Integer V);
  TKxScopeLines* GetLines() const { return FLines.get(); }
  void SetLines(TKxScopeLines* V);
  // Settable with logical units only (pixel units follow the size).
  Integer GetMinimum() const { return FMinimum; }
  void SetMinimum(Integer V);
  Integer GetMaximum() const { return FMaximum; }
  void SetMaximum(Integer V);
  // Below 1 raises EKxSimError.
  Integer GetTotalTimeSteps() const { return FTotalTimeSteps; }
  void SetTotalTimeSteps(Integer V);
  Integer GetUpdateTimeSteps() const { return FUpdateTimeSteps; }
  void SetUpdateTimeSteps(Integer V);
  Integer GetVerticalGridSize() const { return FVerticalGridSize; }
  void SetVerticalGridSize(Integer V);
  TNotifyEvent OnUpdate;

  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
  // Full redraw of the picture from the stored samples.
  void Clear();
  // Empties every line's samples (two zeros each).
  void ClearValues();
  // One tick (the timer's handler runs it).
  void UpdateScope();
  void UpdateDisplay(bool Redraw);
  void UpdateComputedValues();
  // The pixel row of Value for Line's unit.
  Integer GetLinePixelPosition(const TKxScopeLine* Line, Integer Value) const;

  // The picture as drawn so far, the timer, and the figures worked out from
  // the settings.
  TBitmap* Picture() const { return FBitmap.get(); }
  TTimer* Timer() const { return FTimer.get(); }
  Integer BaseLineRow() const { return FBaseLineRow; }
  double PixelsPerStep() const { return FPixelsPerStep; }
  bool Ready() const { return FReady; }

 protected:
  void Loaded() override;
  void Paint() override;

 private:
  void DrawTimerTimer(TObject* Sender);
  Integer ValueRow(TKxScopeLineUnit Unit, Integer Value) const;
  bool CanDraw() const;
  void HorizontalGrid(Integer FromX, Integer ToX);
  bool Logical() const { return FDisplayUnits == jduLogical; }

  std::unique_ptr<TBitmap> FBitmap;
  std::unique_ptr<TTimer> FTimer;
  std::unique_ptr<TKxScopeLines> FLines;
  bool FReady = false, FActive = false;
  TColor FBaseColor = clRed, FGridColor = clGreen;
  Integer FBaseLine = 50;
  TKxScopeLineUnit FBaseLineUnit = jluPercent;
  TKxSimScopeDisplayUnit FDisplayUnits = jduPixels;
  Integer FHorizontalGridSize = 16, FVerticalGridSize = 16;
  Integer FInterval = 50;
  Integer FMinimum = 0, FMaximum = 120, FTotalTimeSteps = 208, FUpdateTimeSteps = 2;
  Integer FBaseLineRow = 0;
  double FPixelsPerStep = 1;
  double FTicksSinceGrid = 1;
};

}  // namespace kx
